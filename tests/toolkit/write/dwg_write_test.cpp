// The DWG writer of releases AC1012, AC1014 and AC1015 over the shared test data: every drawing
// saved in each release reopens in this toolkit with the same tables, entities per layout and
// block, and header values; a second save of the reopened drawing gives the same bytes. Also
// the file's frame (header, locators, CRCs, object map end) checked on a small drawing of each
// release. Skipped where the test data is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/save_fixture.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/crc16.h"
#include "toolkit/write/save.h"

namespace {

using dxf_test::Counts;

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<unsigned char> bytes;
  vvtest::ReadWholeFile(path, bytes);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class DwgWriteTest : public write_test::SaveFixture {
 protected:
  void SetUp() override { write_test::start_toolkit_in_folder("vv-dwgwrite", &dir); }
};

// Top-level entities per kind of a list, without the SHAPEs the writer leaves out (one whose
// shape name no font resolves is dropped). Entities of the classes the toolkit does not read go
// to the file as proxy entities, named by their class only where the release keeps it: they
// count as proxies, whatever their class.
// An R13 file holds a light polyline as a POLYLINE with its vertices (r13 set).
Counts writable_counts(TkDrawing* d, const TkList* list, bool r13 = false) {
  Counts c = dxf_test::count_entities(d, list);
  static const std::set<std::string> read = {"LWPOLYLINE", "HATCH", "IMAGE", "WIPEOUT",
                                             "OLE2FRAME", "RTEXT", "ARCALIGNEDTEXT"};
  Counts out;
  for (auto& [k, n] : c) {
    if (k == "SHAPE") continue;
    // An R14 proxy entity names no class: it comes back without a name.
    bool fixed = false;
    for (uint16_t kind = 1; kind <= TK_LAST_FIXED_KIND && !fixed && !k.empty(); ++kind)
      fixed = tk_entity_kind_name(kind) && k == tk_entity_kind_name(kind);
    std::string kind = fixed || read.count(k) ? k : "(proxy)";
    out[kind == "3DLINE" ? "LINE" : r13 && kind == "LWPOLYLINE" ? "POLYLINE" : kind] += n;
  }
  return out;
}

// The entity counts of every block definition but the spaces and layouts, in an order of their
// own (names of anonymous blocks change before R2000).
std::multiset<Counts> block_counts(TkDrawing* d, bool r13 = false) {
  std::multiset<Counts> out;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->entities == &d->model_entities || b->entities == &d->paper_entities) continue;
    // Spaces and layouts ("*P" names the layouts' blocks before R2000).
    if (!tk_name_compare(b->name, "*MODEL_SPACE") || (b->name[0] == '*' && toupper(b->name[1]) == 'P'))
      continue;
    out.insert(b->entities ? writable_counts(d, b->entities, r13) : Counts{});
  }
  return out;
}

std::set<std::string> layer_names(TkDrawing* d, bool fold) {
  std::set<std::string> out;
  // Releases before R2000 keep names in upper case, with '_' for blanks and brackets.
  for (std::string n : dxf_test::table_names<TkLayerRecord>(&d->layers)) {
    if (fold)
      for (char& c : n)
        if (c == ' ' || c == '(' || c == ')') c = '_';
    out.insert(fold ? upper(n) : n);
  }
  return out;
}

TEST_F(DwgWriteTest, EveryTestDrawingRoundTripsInEachRelease) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  int saved = 0;
  for (const std::string& file : files) {
    TkDrawing* src = tk_open_drawing(vvtest::TestDataPath(file).c_str(), 1, 0);
    if (!src) continue;  // the readers' own tests say why
    for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      SCOPED_TRACE(file + " as version " + std::to_string(v));
      std::string out = dir + "/a.dwg", again = dir + "/b.dwg";
      int16_t source_version = src->version;
      int16_t ok = tk_save_drawing(src, out.c_str(), TK_FILE_DWG, v, 0, 16, 0, 0);
      if (source_version < TK_VERSION_AC1015 && v == TK_VERSION_AC1015) {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(tk_get_last_error(), TK_ERR_INCOMPATIBLE_SAVE);
        continue;
      }
      ASSERT_EQ(ok, 1) << tk_error_text(tk_get_last_error());
      ++saved;
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      bool fold = v < TK_VERSION_AC1015;  // older releases keep names in upper case
      EXPECT_EQ(layer_names(back, fold), layer_names(src, fold));
      bool r13 = v == TK_VERSION_AC1012;
      EXPECT_EQ(writable_counts(back, &back->model_entities, r13),
                writable_counts(src, &src->model_entities, r13));
      EXPECT_EQ(writable_counts(back, &back->paper_entities, r13),
                writable_counts(src, &src->paper_entities, r13));
      EXPECT_EQ(block_counts(back, r13), block_counts(src, r13));
      EXPECT_EQ(back->header->ltscale, src->header->ltscale);
      EXPECT_EQ(back->header->extmin[0], src->header->extmin[0]);
      EXPECT_EQ(back->header->insunits, v >= TK_VERSION_AC1015 ? src->header->insunits
                                                               : back->header->insunits);
      // A file this writer made reproduces itself: saved again from its reopened drawing it
      // gives the same bytes (the first save may still settle values another writer left,
      // such as an arc's end angle below its start).
      ASSERT_EQ(tk_save_drawing(back, again.c_str(), TK_FILE_DWG, v, 0, 16, 0, 0), 1);
      tk_close_drawing(back);
      {
        std::string third = dir + "/c.dwg";
        back = tk_open_drawing(again.c_str(), 1, 0);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(tk_save_drawing(back, third.c_str(), TK_FILE_DWG, v, 0, 16, 0, 0), 1);
        tk_close_drawing(back);
        EXPECT_TRUE(read_file(again) == read_file(third)) << "a save of the writer's own file differs";
      }
    }
    tk_close_drawing(src);
  }
  EXPECT_GT(saved, 0);
}

// File header, locators and CRCs of a new drawing in each release.
// A DXF file of a later release may leave out its OBJECTS section; the drawing then gets the
// dictionaries every such drawing has, and a DWG saved from it opens again with its entities.
TEST_F(DwgWriteTest, ADxfWithoutObjectsSavesAsADwgThatOpensAgain) {
  const std::string in = dir + "/no_objects.dxf";
  std::ofstream(in, std::ios::binary)
      << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n5.0\n21\n3.0\n31\n0.0\n"
         "0\nENDSEC\n0\nEOF\n";
  TkDrawing* src = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  TkHandle group;
  EXPECT_EQ(tk_dict_lookup(src, &src->named_objects, "ACAD_GROUP", &group), 1);
  for (TkVersion version : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
    SCOPED_TRACE(version);
    const std::string out = dir + "/no_objects_" + std::to_string(version) + ".dwg";
    ASSERT_EQ(tk_save_drawing(src, out.c_str(), TK_FILE_DWG, version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(list_count(&back->model_entities), 1);
    tk_close_drawing(back);
  }
  tk_close_drawing(src);
}

TEST_F(DwgWriteTest, FileFrameOfEachRelease) {
  struct Case {
    TkVersion version;
    const char* name;
    int records;
    uint16_t crc_xor;
    size_t header_sentinel;
  };
  const Case cases[] = {{TK_VERSION_AC1012, "AC1012", 4, 0x8101, 79},
                        {TK_VERSION_AC1014, "AC1014", 5, 0x3CC4, 88},
                        {TK_VERSION_AC1015, "AC1015", 6, 0x8461, 220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(c.version));
    ASSERT_NE(d, nullptr);
    std::string path = dir + "/new.dwg";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_DWG, c.version, 0, 16, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    std::vector<uint8_t> f = read_file(path);
    ASSERT_GT(f.size(), 300u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), c.name);
    EXPECT_EQ(f[21], c.records);
    size_t n = 25 + 9 * size_t(c.records);
    uint16_t crc = uint16_t(crc16(0, f.data(), n) ^ c.crc_xor);
    EXPECT_EQ(f[n] | f[n + 1] << 8, crc);
    const uint8_t header_start[4] = {0xCF, 0x7B, 0x1F, 0x23};
    EXPECT_TRUE(std::equal(header_start, header_start + 4, f.begin() + long(c.header_sentinel)));
    auto rl = [&](size_t at) {
      return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
    };
    EXPECT_EQ(rl(26), c.header_sentinel);  // locator 0
    // The object map ends with an empty section.
    uint32_t map = rl(26 + 18), map_size = rl(30 + 18);
    ASSERT_LE(size_t(map) + map_size, f.size());
    const uint8_t end[4] = {0x00, 0x02, 0x01, 0xD0};
    EXPECT_TRUE(std::equal(end, end + 4, f.begin() + long(map + map_size - 4)));
    if (c.records == 6) {
      EXPECT_EQ(rl(25 + 9 * 5 + 1), 97u);
      EXPECT_EQ(rl(25 + 9 * 5 + 5), 123u);
    }
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    tk_close_drawing(back);
  }
}

}  // namespace

namespace {

// The layer names and feature counts ogrinfo gives of a DWG file, and its exit status.
struct Ogr {
  int status;
  std::string text;
  std::vector<std::string> layers;
};

Ogr ogrinfo(const std::string& path) {
  Ogr r{-1, {}, {}};
  std::string cmd = "ogrinfo -ro -al -so '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.text.append(buf, n);
  r.status = pclose(p);
  size_t at = 0;
  while (at < r.text.size()) {
    size_t end = r.text.find('\n', at);
    if (end == std::string::npos) end = r.text.size();
    std::string line = r.text.substr(at, end - at);
    if (line.rfind("Layer name:", 0) == 0 || line.rfind("Feature Count:", 0) == 0)
      r.layers.push_back(line);
    at = end + 1;
  }
  return r;
}

// Debian's gdal-bin reads DWG R2000 through its CAD driver: every AC1015 file written from the
// test drawings must open there, and one written from an R2000 DWG shows the layers and the
// per-layer feature counts that the driver shows of the source.
TEST_F(DwgWriteTest, AnIndependentReaderOpensTheR2000Files) {
  if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ogrinfo";
  const std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  int checked = 0, compared = 0;
  for (const std::string& file : files) {
    std::string source = vvtest::TestDataPath(file);
    TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
    if (!src) continue;
    bool r2000_dwg = !src->is_dxf && src->version == TK_VERSION_AC1015;
    std::string out = dir + "/gdal.dwg";
    bool saved = tk_save_drawing(src, out.c_str(), TK_FILE_DWG, TK_VERSION_AC1015, 0, 16, 0, 0);
    tk_close_drawing(src);
    if (!saved) continue;  // a source older than R2000
    SCOPED_TRACE(file);
    Ogr written = ogrinfo(out);
    EXPECT_EQ(written.status, 0) << written.text;
    ++checked;
    if (!r2000_dwg) continue;
    Ogr original = ogrinfo(source);
    if (original.status != 0) continue;  // the driver cannot read the source itself
    EXPECT_EQ(written.layers, original.layers);
    ++compared;
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(compared, 0);
}

}  // namespace

namespace {

// An R2000 dimension style's handles stand where the object's frame says its data ends: its
// reactor and text style are read from there, and written back as read.
TEST_F(DwgWriteTest, R2000DimensionStyleHandlesSurviveASave) {
  std::string source = vvtest::TestDataPath("dwg/2000_Leader.dwg");
  if (source.empty()) GTEST_SKIP() << "no shared test data";
  auto check = [](TkDrawing* d) {
    TkDimStyleRecord r{};
    bool found = false;
    tk_dimstyle_rewind(d);
    while (!found && tk_dimstyle_next(d, &r)) found = tk_name_compare(r.name, "Annotative") == 0;
    ASSERT_TRUE(found);
    ASSERT_EQ(r.reactor_count, 1u);
    TkBlob* blob = blob_open_read(r.reactors);
    ASSERT_NE(blob, nullptr);
    TkHandle reactor{};
    EXPECT_TRUE(blob_read(blob, reactor.bytes, 8));
    blob_close(blob);
    EXPECT_EQ(reactor.bytes[6], 0x07);
    EXPECT_EQ(reactor.bytes[7], 0x2E);
    EXPECT_EQ(r.dimtxsty.bytes[7], 0x11);
  };
  TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(d, nullptr);
  check(d);
  std::string out = dir + "/dimstyle.dwg";
  ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, TK_VERSION_AC1015, 0, 16, 0, 0), 1);
  tk_close_drawing(d);
  d = tk_open_drawing(out.c_str(), 1, 0);
  ASSERT_NE(d, nullptr);
  check(d);
  tk_close_drawing(d);
}

}  // namespace

namespace {

std::vector<uint8_t> preview_bmp(TkDrawing* d) {
  const Dwg13File* f = dwg13_file(d);
  std::vector<uint8_t> bytes;
  if (!f || !f->preview.bmp) return bytes;
  TkBlob* r = blob_open_read(f->preview.bmp);
  if (!r) return bytes;
  bytes.resize(size_t(blob_length(f->preview.bmp)));
  if (!bytes.empty() && !blob_read(r, bytes.data(), bytes.size())) bytes.clear();
  blob_close(r);
  return bytes;
}

// The preview images of the block definitions, by block name.
std::map<std::string, std::vector<uint8_t>> block_previews(TkDrawing* d) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (!b->first_blob) continue;
    TkBlob* r = blob_open_read(b->first_blob);
    std::vector<uint8_t> bytes(size_t(blob_length(r)));
    if (!bytes.empty() && !blob_read(r, bytes.data(), bytes.size())) bytes.clear();
    blob_close(r);
    out[b->name] = bytes;
  }
  return out;
}

// A block's preview image goes out with it in the R2000 DWG and DXF files.
TEST_F(DwgWriteTest, ABlocksPreviewImageIsWrittenBack) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkBlockRecord b;
  tk_init_block_record(&b);
  std::strcpy(b.name, "WITH_PREVIEW");
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &b.handle), 1);
  b.first_blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(b.first_blob);
  std::vector<uint8_t> image(700);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
  blob_write(w, image.data(), image.size());
  blob_close_write(w);
  ASSERT_EQ(tk_add_block(d, &b), 1);
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_LINE;
  tk_init_entity(d, &h, &data);
  tk_data_put(&data, 24, 1.0);
  tk_next_handle(d, nullptr, 0, &h.handle);
  ASSERT_EQ(tk_add_entity(d, tk_block_entity_list(d, &b.handle), &h, &data), 1);
  for (uint8_t kind : {TK_FILE_DWG, TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::string out = dir + (kind == TK_FILE_DWG ? "/block.dwg" : "/block.dxf");
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), kind, TK_VERSION_AC1015, 0, 16, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    std::map<std::string, std::vector<uint8_t>> previews = block_previews(back);
    EXPECT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews["WITH_PREVIEW"], image);
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

// The preview image a DWG of this family was read with goes out with the drawing it shows.
TEST_F(DwgWriteTest, ThePreviewImageOfTheSourceIsWrittenBack) {
  struct Case {
    const char* file;
    TkVersion version;
  };
  const Case cases[] = {{"dwg/example_2000.dwg", TK_VERSION_AC1015},
                        {"dwg/r14_v.dwg", TK_VERSION_AC1014},
                        {"dwg/example_r13.dwg", TK_VERSION_AC1012}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string source = vvtest::TestDataPath(c.file);
    if (source.empty()) GTEST_SKIP() << "no shared test data";
    TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> image = preview_bmp(d);
    ASSERT_GT(image.size(), 40u) << "the source has a BMP preview";
    std::string out = dir + "/preview.dwg";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, c.version, 0, 16, 0, 0), 1);
    tk_close_drawing(d);
    d = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(preview_bmp(d), image);
    tk_close_drawing(d);
  }
}

}  // namespace
