// The DXF writer, text and binary: the number formats and group layouts, every
// drawing of the shared test data saved in each release and reopened by this
// toolkit with the same tables, entities per layout and block and header values
// (and read by an independent reader where one is installed), a second save of
// the reopened file giving the same bytes, what a release cannot hold reported,
// and golden bytes of a small drawing per layout.
#include "toolkit/write/dxf_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/golden_read.h"
#include "tests/toolkit/write/save_fixture.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/handle.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/proxy_data.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

using dxf_test::Counts;

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<unsigned char> bytes;
  vvtest::ReadWholeFile(path, bytes);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

class DxfWriteTest : public write_test::SaveFixture {
 protected:
  void SetUp() override { write_test::start_toolkit_in_folder("vv-dxfwrite", &dir); }
  void RoundTrips(bool identity);
};

// ---------------------------------------------------------------------------------------------
// Numbers and groups.

TEST(DxfNumbers, RealsInTheSixAndSixteenDecimalFamilies) {
  DxfOut o{};
  struct Case {
    double value;
    int16_t decimals;
    int16_t negative_zero;
    const char* text;
  };
  const Case cases[] = {
      {0.0000004, 6, 0, "0.0"},
      {-0.0000004, 6, 1, "-0.0"},
      {-0.0000004, 6, 0, "0.0"},
      {2.5, 6, 0, "2.5"},
      {1.0, 6, 0, "1.0"},
      {1e17, 6, 0, "1.000000E+17"},
      {0.1234567, 6, 0, "0.123457"},
      {-12.75, 6, 0, "-12.75"},
      {5e-310, 6, 0, "0.0"},
      {0.1, 16, 0, "0.1"},
      {123456.789, 16, 0, "123456.7890000000043074"},
      {3.0, 0, 0, "3"},
  };
  for (const Case& c : cases) {
    dxf_set_number_format(o, c.negative_zero, c.decimals, 0);
    char text[64];
    dxf_format_real(o.numbers, c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  char text[64];
  dxf_format_real16(0.1, text);
  EXPECT_STREQ(text, "0.1");
  dxf_format_real16(1e-17, text);
  EXPECT_STREQ(text, "0.0");
  dxf_format_real16(-0.7071067811865476, text);
  EXPECT_STREQ(text, "-0.7071067811865476");
}

// Every real a 16-decimal file holds reads back as the same double.
TEST(DxfNumbers, SixteenDecimalsReadBackExactly) {
  DxfOut o{};
  dxf_set_number_format(o, 0, 16, 0);
  const double values[] = {
      0.1,        1.0 / 3.0,         2.0 / 3.0 * 1000.0, 123456.789,      -98765.4321,
      1e15 + 0.5, 3.141592653589793, 0.000123456789,     6378137.0 * 0.17};
  for (double v : values) {
    char text[64];
    dxf_format_real(o.numbers, v, text);
    EXPECT_EQ(std::strtod(text, nullptr), v) << text;
  }
}

std::string text_of(const DxfOut& o) {
  return std::string(o.block.begin(), o.block.begin() + std::ptrdiff_t(o.block_used));
}
std::vector<uint8_t> bytes_of(const DxfOut& o) {
  return std::vector<uint8_t>(o.block.begin(), o.block.begin() + std::ptrdiff_t(o.block_used));
}

TEST(DxfGroups, TextAndBinaryLayouts) {
  DxfOut o{};
  o.ok = true;
  dxf_set_number_format(o, 0, 6, 0);
  o.version = 4;
  dxf_write_string_group(o, 5, "1F");
  dxf_write_string_group(o, 1000, "x");
  dxf_write_short_group(o, 70, 3);
  dxf_write_long_group(o, 90, -2);
  EXPECT_EQ(text_of(o), "  5\r\n1F\r\n1000\r\nx\r\n 70\r\n     3\r\n 90\r\n       -2\r\n");
  o.block_used = 0;
  dxf_write_caret_string_group(o, 1, "a^b\nc");
  EXPECT_EQ(text_of(o), "  1\r\na^ b^Jc\r\n");
  // A caret that is the second byte of a double-byte character stays as it is.
  o.block_used = 0;
  const char dbcs[] = {'\x81', '^', 0};
  dxf_write_caret_string_group(o, 1, dbcs);
  EXPECT_EQ(text_of(o), std::string("  1\r\n\x81^\r\n"));

  o.binary = true;
  o.block_used = 0;
  dxf_write_code(o, 1000);
  EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{0xFF, 0xE8, 0x03}));
  o.block_used = 0;
  dxf_write_code(o, 8);
  EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{0x08}));
  o.version = 5;
  o.block_used = 0;
  dxf_write_code(o, 0);
  EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{0x00, 0x00}));
  o.block_used = 0;
  dxf_write_real_group(o, 40, 1.0);
  EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{40, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // Flags of 290-299 take one byte, other 8-bit values two, as readers expect
  // them.
  o.block_used = 0;
  dxf_write_byte_group(o, 290, 1);
  dxf_write_byte_group(o, 280, -1);
  EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{0x22, 0x01, 0x01, 0x18, 0x01, 0xFF, 0xFF}));
}

// ---------------------------------------------------------------------------------------------
// Round trips over the shared test data.

// Top-level entities per kind of a list, without those the release cannot hold.
// The entities of a class the toolkit does not read whose data are not the groups the DXF
// reader kept (a proxy's or a DWG file's data): a DXF file of AC1014 or later holds them as
// proxy entities. Those kept as groups go back under their class's name.
int proxies_without_groups(TkDrawing* d, const TkList* list, const std::string& name) {
  int n = 0;
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind <= TK_LAST_FIXED_KIND) continue;
    uint32_t number = h.kind == 498 ? tk_data_get<uint32_t>(&data, 0) : h.kind;
    if (dxf_test::class_name_of(d, uint16_t(number)) != name) continue;
    // A DWG file says so of the groups this writer gave it (its proxy's format flag at 12).
    bool groups = (d->is_dxf || tk_data_get<uint32_t>(&data, 12)) &&
                  xd_data_holds_groups(tk_data_blob(&data, 16), number);
    n += !groups;
  }
  return n;
}

Counts writable_counts(TkDrawing* d, const TkList* list, TkVersion v) {
  Counts c = dxf_test::count_entities(d, list);
  static const std::set<std::string> always = {
      "LINE",   "POINT",  "CIRCLE",   "TEXT",   "ARC",       "TRACE",     "SOLID",
      "INSERT", "ATTDEF", "POLYLINE", "3DFACE", "DIMENSION", "LWPOLYLINE"};
  static const std::set<std::string> from_r13 = {
      "ELLIPSE", "SPLINE",  "RAY",   "XLINE", "MTEXT", "LEADER", "TOLERANCE",
      "HATCH",   "REGION",  "3DSOLID", "BODY", "MLINE"};
  // Kinds the writer cannot give back: a shape's name is its font's.
  static const std::set<std::string> never = {"SHAPE"};
  Counts out;
  for (auto& [k, n] : c) {
    std::string kind = k == "3DLINE" ? "LINE" : k;
    // Before AC1014 an LWPOLYLINE comes back as a POLYLINE.
    if (kind == "LWPOLYLINE" && v < TK_VERSION_AC1014) kind = "POLYLINE";
    // AC1002 holds no 3DLINE, 3DFACE or DIMENSION.
    if (v == TK_VERSION_AC1002 && (k == "3DLINE" || k == "3DFACE" || k == "DIMENSION")) continue;
    bool fixed = false;
    for (uint16_t f = 1; f <= TK_LAST_FIXED_KIND && !fixed; ++f)
      fixed = *tk_entity_kind_name(f) && k == tk_entity_kind_name(f);
    // Entities of classes (images, OLE frames, proxies...) are written from AC1012.
    bool class_kind = !fixed && !always.count(k) && !never.count(k) && k != "(damaged)";
    // Entities of other classes are written as proxy entities unless they hold their groups (a
    // zombie, which names its class, for AC1012).
    static const std::set<std::string> recorded = {"IMAGE", "WIPEOUT",    "OLE2FRAME",
                                                   "RTEXT", "HATCH",      "LWPOLYLINE",
                                                   "ARCALIGNEDTEXT"};
    int proxies = class_kind && !recorded.count(k) && v >= TK_VERSION_AC1014
                      ? proxies_without_groups(d, list, k)
                      : 0;
    // Viewports are written from AC1009.
    if (always.count(k) || (k == "VIEWPORT" && v >= TK_VERSION_AC1009) ||
        (v >= TK_VERSION_AC1012 && (from_r13.count(k) || class_kind))) {
      if (n > proxies) out[kind] += n - proxies;
      if (proxies) out["ACAD_PROXY_ENTITY"] += proxies;
    }
  }
  write_test::leave_out_polyfaces(&out, list, v);
  return out;
}

std::set<std::string> layer_names(TkDrawing* d, bool fold) {
  std::set<std::string> out;
  for (std::string n : dxf_test::table_names<TkLayerRecord>(&d->layers)) {
    if (fold)
      for (char& c : n)
        if (c == ' ' || c == '(' || c == ')') c = '_';
    out.insert(fold ? upper(n) : n);
  }
  return out;
}

// Entities per kind of every named block the release keeps.
std::map<std::string, Counts> block_counts(TkDrawing* d, TkVersion v) {
  std::map<std::string, Counts> out;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->name[0] == '*' || !b->entities) continue;  // anonymous names are renumbered
    out[upper(b->name)] = writable_counts(d, b->entities, v);
  }
  return out;
}

struct Saved {
  std::string path;
  bool binary;
  TkVersion version;
};

// Every drawing of the shared data saved in each release, text and binary,
// reopened and saved again; with `identity`, saved a third time and compared
// with the second save.
void DxfWriteTest::RoundTrips(bool identity) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  int saved = 0;
  for (const std::string& file : files) {
    TkDrawing* src = tk_open_drawing(vvtest::TestDataPath(file).c_str(), 1, 0);
    if (!src) continue;  // the readers' own tests say why
    for (TkVersion v :
         {TK_VERSION_AC1002, TK_VERSION_AC1003, TK_VERSION_AC1004, TK_VERSION_AC1006,
          TK_VERSION_AC1009, TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      Counts model[2];
      for (int binary = 0; binary < 2; ++binary) {
        SCOPED_TRACE(file + " as version " + std::to_string(v) + (binary ? " binary" : " text"));
        std::string out = dir + "/a.dxf", again = dir + "/b.dxf";
        uint8_t kind = binary ? TK_FILE_BINARY_DXF : TK_FILE_TEXT_DXF;
        int16_t ok = tk_save_drawing(src, out.c_str(), kind, v, 0, 16, 0, 1);
        if (src->version < TK_VERSION_AC1015 && v == TK_VERSION_AC1015) {
          EXPECT_EQ(ok, 0);
          EXPECT_EQ(tk_get_last_error(), TK_ERR_INCOMPATIBLE_SAVE);
          continue;
        }
        ASSERT_EQ(ok, 1) << tk_error_text(tk_get_last_error());
        ++saved;
        TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
        ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
        EXPECT_EQ(back->file_kind, kind);
        bool fold = v < TK_VERSION_AC1015;
        EXPECT_EQ(layer_names(back, fold), layer_names(src, fold));
        model[binary] = writable_counts(back, &back->model_entities, v);
        EXPECT_EQ(model[binary], writable_counts(src, &src->model_entities, v));
        EXPECT_EQ(writable_counts(back, &back->paper_entities, v),
                  writable_counts(src, &src->paper_entities, v));
        if (!fold) {
          EXPECT_EQ(block_counts(back, v), block_counts(src, v));
        }
        // Text files keep 16 decimals: what lies within 5e-17 of zero reads
        // back as zero.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-16; };
        EXPECT_PRED2(near, back->header->ltscale, src->header->ltscale);
        EXPECT_PRED2(near, back->header->extmin[0], src->header->extmin[0]);
        EXPECT_PRED2(near, back->header->extmax[1], src->header->extmax[1]);
        EXPECT_PRED2(near, back->header->textsize, src->header->textsize);
        EXPECT_PRED2(near, back->header->dimscale, src->header->dimscale);
        EXPECT_EQ(back->header->lunits, src->header->lunits);
        // The writer's own file saves again from its reopened drawing.
        ASSERT_EQ(tk_save_drawing(back, again.c_str(), kind, v, 0, 16, 0, 1), 1)
            << tk_error_text(tk_get_last_error());
        tk_close_drawing(back);
        if (identity) {
          std::string third = dir + "/c.dxf";
          back = tk_open_drawing(again.c_str(), 1, 0);
          ASSERT_NE(back, nullptr);
          ASSERT_EQ(tk_save_drawing(back, third.c_str(), kind, v, 0, 16, 0, 1), 1);
          tk_close_drawing(back);
          EXPECT_TRUE(read_file(again) == read_file(third))
              << "a save of the writer's own file differs";
        }
      }
      // Text and binary output reopen equal.
      EXPECT_EQ(model[0], model[1]) << file << " " << v;
    }
    tk_close_drawing(src);
  }
  EXPECT_GT(saved, 0);
}

// What the independent reader found in each file: layer names and entities per
// kind.
struct Summary {
  std::string error;
  std::set<std::string> layers;
  Counts model, paper;
  std::map<std::string, Counts> blocks;
};

// Runs the independent reader over the files; false when it is not installed.
bool independent_summaries(const std::vector<std::string>& paths,
                           std::map<std::string, Summary>* out) {
  std::string cmd = "/usr/bin/python3 '" + std::string(VV_SCRIPT_DIR) + "/ezdxf_summary.py'";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
  std::istringstream lines(text);
  std::string line;
  Summary* s = nullptr;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "FILE") {
      s = &(*out)[line.substr(5)];
    } else if (!s) {
      continue;
    } else if (tag == "ERROR") {
      s->error = line.substr(6);
    } else if (tag == "LAYER") {
      s->layers.insert(line.substr(6));
    } else {
      std::string block, kind;
      int n = 0;
      if (tag == "BLOCK") in >> block;
      in >> kind >> n;
      Counts& c = tag == "MODEL" ? s->model : tag == "PAPER" ? s->paper : s->blocks[block];
      c[kind] += n;
    }
  }
  return true;
}

// The kinds both readers know, named as ezdxf names them. Viewports are left out (ezdxf
// counts those of every paper layout and adds a main viewport where one is missing), and so
// are images before AC1014, whose definitions that release does not hold.
Counts comparable(const Counts& c, TkVersion v) {
  static const std::set<std::string> known = {
      "LINE",   "POINT",  "CIRCLE",   "TEXT",   "ARC",       "TRACE",      "SOLID",
      "INSERT", "ATTDEF", "POLYLINE", "3DFACE", "DIMENSION", "LWPOLYLINE", "ELLIPSE",
      "SPLINE", "RAY",    "XLINE",    "MTEXT",  "LEADER",    "TOLERANCE",  "HATCH",
      "REGION", "3DSOLID", "BODY",    "MLINE",  "IMAGE",      "WIPEOUT",
      "OLE2FRAME", "ACAD_PROXY_ENTITY"};
  Counts out;
  for (auto& [k, n] : c)
    if (known.count(k) && !(k == "IMAGE" && v < TK_VERSION_AC1014)) out[k] += n;
  return out;
}

TEST_F(DxfWriteTest, AnIndependentReaderReadsEveryWrittenFile) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  std::map<std::string, Summary> probe;
  if (!independent_summaries({}, &probe)) GTEST_SKIP() << "python3-ezdxf is not installed";
  int checked = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& file = files[f];
    TkDrawing* src = tk_open_drawing(vvtest::TestDataPath(file).c_str(), 1, 0);
    if (!src) continue;
    std::vector<Saved> saved;
    for (TkVersion v :
         {TK_VERSION_AC1009, TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      if (src->version < TK_VERSION_AC1015 && v == TK_VERSION_AC1015) continue;
      for (int binary = 0; binary < 2; ++binary) {
        std::string out = dir + "/" + std::to_string(f) + "_" + std::to_string(v) +
                          (binary ? ".bin.dxf" : ".dxf");
        uint8_t kind = binary ? TK_FILE_BINARY_DXF : TK_FILE_TEXT_DXF;
        ASSERT_EQ(tk_save_drawing(src, out.c_str(), kind, v, 0, 16, 0, 1), 1)
            << file << ": " << tk_error_text(tk_get_last_error());
        saved.push_back({out, binary != 0, v});
      }
    }
    std::vector<std::string> paths;
    for (const Saved& s : saved) paths.push_back(s.path);
    std::map<std::string, Summary> found;
    ASSERT_TRUE(independent_summaries(paths, &found));
    for (const Saved& s : saved) {
      SCOPED_TRACE(file + " as version " + std::to_string(s.version) +
                   (s.binary ? " binary" : " text"));
      const Summary& sum = found[s.path];
      EXPECT_EQ(sum.error, "");
      if (!sum.error.empty()) continue;
      ++checked;
      bool fold = s.version < TK_VERSION_AC1015;
      std::set<std::string> layers;
      for (const std::string& n : sum.layers) layers.insert(fold ? upper(n) : n);
      // ezdxf adds a layer "Defpoints" to every drawing that has none; the file has none.
      std::set<std::string> expected = layer_names(src, fold);
      bool has_defpoints = false;
      for (const std::string& n : expected) has_defpoints |= upper(n) == "DEFPOINTS";
      if (!has_defpoints)
        for (auto it = layers.begin(); it != layers.end();)
          it = upper(*it) == "DEFPOINTS" ? layers.erase(it) : std::next(it);
      EXPECT_EQ(layers, expected);
      // Kinds it does not know (the zombies of AC1012 among them) are compared on neither side.
      EXPECT_EQ(comparable(sum.model, s.version),
                comparable(writable_counts(src, &src->model_entities, s.version), s.version));
      EXPECT_EQ(comparable(sum.paper, s.version),
                comparable(writable_counts(src, &src->paper_entities, s.version), s.version));
    }
    tk_close_drawing(src);
  }
  EXPECT_GT(checked, 0);
}

// What a reopened file must give back of the index, filter, XRECORD and VBA objects, per handle:
// the kind and the numbers the DXF groups carry (counts, names, stamps to the 6 decimals the file
// keeps, an XRECORD's items in order).
std::map<std::string, std::string> object_summaries(TkDrawing* d) {
  std::map<std::string, std::string> out;
  TkObjectHeader h;
  auto* data = static_cast<TkObjectData*>(::operator new(sizeof(TkObjectData)));
  auto stamp = [](const TkIndexStamp& s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", s.days + s.msec / 86400000.0);
    return std::string(text);
  };
  auto handles = [](TkBlob* blob, uint32_t n) {
    std::string text;
    TkBlob* r = blob ? blob_open_read(blob) : nullptr;
    for (uint32_t i = 0; r && i < n; ++i) {
      TkHandle x{};
      if (!blob_read(r, x.bytes, 8)) break;
      char one[24];
      std::snprintf(one, sizeof one, " %llX", static_cast<unsigned long long>(dxf_handle_key(x)));
      text += one;
    }
    if (r) blob_close(r);
    return text;
  };
  tk_object_rewind(d);
  while (tk_object_next(d, &h, data)) {
    std::string s;
    switch (tk_object_data_kind(d, h.type)) {
      case TK_OBJDATA_IDBUFFER:
        s = "IDBUFFER" + handles(data->idbuffer.handles, data->idbuffer.count);
        break;
      case TK_OBJDATA_LAYER_INDEX:
        s = "LAYER_INDEX " + stamp(data->layer_index.stamp) + " " +
            std::to_string(data->layer_index.entry_count) +
            handles(data->layer_index.handles, data->layer_index.entry_count);
        break;
      case TK_OBJDATA_SORTENTSTABLE: {
        const TkSortEntsTableData& t = data->sortentstable;
        s = "SORTENTSTABLE " + std::to_string(dxf_handle_key(t.block_record)) +
            handles(t.entity_handles, t.count) + " /" + handles(t.sort_handles, t.count);
        break;
      }
      case TK_OBJDATA_SPATIAL_FILTER: {
        const TkSpatialFilterData& f = data->spatial_filter;
        char text[160];
        std::snprintf(text, sizeof text, "SPATIAL_FILTER %d %d %d %d %.6f %.6f %.6f %.6f",
                      f.point_count, f.display_boundary, f.front_clip, f.back_clip,
                      f.inverse_block_transform[9], f.inverse_block_transform[1],
                      f.clip_transform[0], f.origin[0]);
        s = text;
        break;
      }
      case TK_OBJDATA_SPATIAL_INDEX: s = "SPATIAL_INDEX " + stamp(data->spatial_index.stamp); break;
      case TK_OBJDATA_OBJECT_PTR: s = "OBJECT_PTR"; break;
      case TK_OBJDATA_XRECORD: {
        s = "XRECORD " + std::to_string(data->xrecord.item_count);
        TkBlob* r = data->xrecord.items ? blob_open_read(data->xrecord.items) : nullptr;
        TkGroupItem item;
        while (r && resbuf_read_item(r, &item)) {
          char text[96];
          double v[3];
          std::memcpy(v, item.value, sizeof v);
          if (item.code >= 10 && item.code <= 19)
            std::snprintf(text, sizeof text, " %u:%.6f,%.6f", item.code, v[0], v[1]);
          else if ((item.code >= 40 && item.code <= 59) || (item.code >= 140 && item.code <= 149))
            std::snprintf(text, sizeof text, " %u:%.6f", item.code, v[0]);
          else if (item.code >= 160 && item.code <= 169) {
            int64_t v64;
            std::memcpy(&v64, item.value, 8);
            std::snprintf(text, sizeof text, " %u:%lld", item.code, static_cast<long long>(v64));
          } else if (item.code >= 280 && item.code <= 299)
            std::snprintf(text, sizeof text, " %u:%u", item.code, item.value[0]);
          else if ((item.code >= 170 && item.code <= 179) || (item.code >= 270 && item.code <= 279))
            std::snprintf(text, sizeof text, " %u:%d", item.code,
                          int(int16_t(item.value[0] | item.value[1] << 8)));
          else if (item.code >= 310 && item.code <= 369) {
            // Binary data by its length, a handle by its eight bytes.
            size_t n = item.code < 320 ? item.length : 8;
            int at = std::snprintf(text, sizeof text, " %u:", item.code);
            for (size_t i = 0; i < n && i < 16; ++i)
              at += std::snprintf(text + at, sizeof text - size_t(at), "%02X", item.value[i]);
          }
          else if (item.code >= 60 && item.code <= 99)
            std::snprintf(text, sizeof text, " %u:%d", item.code,
                          item.code >= 90 ? int(item.value[0] | item.value[1] << 8)
                                          : int(item.value[0]));
          else
            std::snprintf(text, sizeof text, " %u:%.40s", item.code,
                          reinterpret_cast<const char*>(item.value));
          s += text;
        }
        // An item the toolkit cannot read is named by its code.
        if (r && blob_read_pos(r) < blob_length(r)) s += " unreadable " + std::to_string(item.code);
        if (r) blob_close(r);
        break;
      }
      case TK_OBJDATA_VBA_PROJECT:
        s = "VBA_PROJECT " + std::to_string(data->vba_project.size) + " " +
            std::to_string(data->vba_project.data ? blob_stored_size(data->vba_project.data) : -1);
        break;
      default: continue;
    }
    out[std::to_string(dxf_handle_key(h.handle))] = s;
  }
  ::operator delete(data);
  return out;
}

// Whether an object belongs, through the owners its records name, to a layout: before R2000 a
// file holds no layout, nor what belongs to one.
// Whether an object belongs, through the owners its records name or the dictionaries that list
// it, to a record the written drawing does not hold: a file leaves such an object out with its
// owner (before R2000 the layouts and everything that belongs to them).
bool owner_left_out(TkDrawing* src, TkDrawing* back, TkHandle handle) {
  std::map<uint64_t, TkHandle> listed_by;
  TkObjectHeader h;
  auto* data = static_cast<TkObjectData*>(::operator new(sizeof(TkObjectData)));
  tk_object_rewind(src);
  while (tk_object_next(src, &h, data)) {
    if (h.type != TK_OBJ_DICTIONARY) continue;
    TkBlob* r = data->dictionary.entries ? blob_open_read(data->dictionary.entries) : nullptr;
    TkDictEntry e;
    for (uint32_t i = 0; r && i < data->dictionary.entry_count && tk_dict_entry_read(r, &e); ++i)
      listed_by.emplace(dxf_handle_key(e.object), h.handle);
    if (r) blob_close(r);
  }
  bool left_out = false;
  for (int depth = 0; depth < 8 && !left_out; ++depth) {
    TkHandle owner{};
    if (tk_object_get(src, &handle, &h, data) && !tk_handle_is_null(&h.owner)) {
      owner = h.owner;
    } else {
      auto it = listed_by.find(dxf_handle_key(handle));
      if (it == listed_by.end()) break;
      owner = it->second;
    }
    // An owner that is an object or entity of the source but not of the written drawing.
    bool in_source = hidx_lookup(&src->index, &owner) != nullptr;
    left_out = in_source && !hidx_lookup(&back->index, &owner);
    handle = owner;
  }
  ::operator delete(data);
  return left_out;
}

// Of the objects summarised, those a release holds: XRECORDs from AC1012 (before AC1015 not
// those whose owner the file leaves out), the index and filter objects from AC1014, VBA projects from AC1015.
std::map<std::string, std::string> held_by(TkDrawing* d, TkDrawing* back,
                                           const std::map<std::string, std::string>& objects,
                                           TkVersion v) {
  std::map<std::string, std::string> out;
  for (const auto& [handle, summary] : objects) {
    bool xrecord = summary.rfind("XRECORD", 0) == 0, vba = summary.rfind("VBA_PROJECT", 0) == 0;
    if (v < TK_VERSION_AC1015) {
      uint64_t key = std::stoull(handle);
      TkHandle h;
      for (int i = 7; i >= 0; --i, key >>= 8) h.bytes[i] = uint8_t(key);
      if (owner_left_out(d, back, h)) continue;
    }
    if (xrecord || (vba && v >= TK_VERSION_AC1015) || (!vba && v >= TK_VERSION_AC1014))
      out[handle] = summary;
  }
  return out;
}

// Each object that differs, by handle (the summaries of some run to pages).
void expect_same_objects(const std::map<std::string, std::string>& back,
                         const std::map<std::string, std::string>& expected) {
  std::set<std::string> handles;
  for (const auto& [h, s] : back) handles.insert(h);
  for (const auto& [h, s] : expected) handles.insert(h);
  for (const std::string& h : handles) {
    auto a = back.find(h), b = expected.find(h);
    std::string got = a == back.end() ? "(none)" : a->second;
    std::string want = b == expected.end() ? "(none)" : b->second;
    if (got != want)
      ADD_FAILURE() << "object " << h << ": " << got.substr(0, 300) << "\n  expected "
                    << want.substr(0, 300);
  }
}

// The index, filter and XRECORD objects of the shared drawings come back from the releases that
// hold them, and an independent reader reads those files without complaint.
TEST_F(DxfWriteTest, IndexAndFilterObjectsRoundTrip) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  int compared = 0;
  for (const std::string& file : files) {
    TkDrawing* src = tk_open_drawing(vvtest::TestDataPath(file).c_str(), 1, 0);
    if (!src) continue;
    std::map<std::string, std::string> before = object_summaries(src);
    if (before.empty()) {
      tk_close_drawing(src);
      continue;
    }
    for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      if (src->version < TK_VERSION_AC1015 && v == TK_VERSION_AC1015) continue;
      for (int binary = 0; binary < 2; ++binary) {
        SCOPED_TRACE(file + " as version " + std::to_string(v) + (binary ? " binary" : " text"));
        std::string out = dir + "/objects.dxf";
        uint8_t kind = binary ? TK_FILE_BINARY_DXF : TK_FILE_TEXT_DXF;
        ASSERT_EQ(tk_save_drawing(src, out.c_str(), kind, v, 0, 16, 0, 1), 1)
            << tk_error_text(tk_get_last_error());
        TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
        ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
        expect_same_objects(object_summaries(back), held_by(src, back, before, v));
        tk_close_drawing(back);
        ++compared;
      }
    }
    tk_close_drawing(src);
  }
  if (compared == 0) GTEST_SKIP() << "no shared drawing holds these objects";
}

// A small file of its own holds every kind the shared drawings lack.
TEST_F(DxfWriteTest, IndexAndFilterObjectsOfAWrittenFileRoundTrip) {
  std::string classes, objects;
  auto add_class = [&](const char* name, const char* cpp) {
    classes += std::string("0\nCLASS\n1\n") + name + "\n2\n" + cpp +
               "\n3\nObjectDBX Classes\n90\n0\n280\n0\n281\n0\n";
  };
  add_class("IDBUFFER", "AcDbIdBuffer");
  add_class("LAYER_INDEX", "AcDbLayerIndex");
  add_class("SPATIAL_INDEX", "AcDbSpatialIndex");
  add_class("SPATIAL_FILTER", "AcDbSpatialFilter");
  add_class("SORTENTSTABLE", "AcDbSortentsTable");
  add_class("XRECORD", "AcDbXrecord");
  add_class("VBA_PROJECT", "AcDbVbaProject");
  // The named-object dictionary leads, as readers expect.
  objects += "0\nDICTIONARY\n5\nC\n100\nAcDbDictionary\n";
  objects += "0\nIDBUFFER\n5\nA0\n100\nAcDbIdBuffer\n330\n1F\n330\n20\n";
  objects += "0\nLAYER_INDEX\n5\nA1\n100\nAcDbIndex\n40\n2451545.25\n100\nAcDbLayerIndex\n"
             "8\n0\n360\nA0\n90\n2\n8\nWALLS\n360\nA0\n90\n7\n";
  objects += "0\nSPATIAL_INDEX\n5\nA2\n100\nAcDbIndex\n40\n2451545.5\n100\nAcDbSpatialIndex\n";
  objects += "0\nSPATIAL_FILTER\n5\nA3\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n70\n2\n"
             "10\n1.0\n20\n2.0\n10\n5.0\n20\n6.0\n210\n0.0\n220\n0.0\n230\n1.0\n"
             "11\n3.0\n21\n0.0\n31\n0.0\n71\n1\n72\n1\n40\n2.5\n73\n0\n41\n0.0\n";
  for (int k = 0; k < 24; ++k) objects += "40\n" + std::to_string(k + 1) + ".0\n";
  objects += "0\nSORTENTSTABLE\n5\nA4\n100\nAcDbSortentsTable\n330\n1F\n331\n30\n5\n31\n"
             "331\n32\n5\n33\n";
  objects += "0\nXRECORD\n5\nA5\n100\nAcDbXrecord\n280\n1\n1\nnote a^b\n10\n1.5\n20\n-2.25\n"
             "30\n0.0\n40\n0.125\n70\n7\n90\n300\n310\nC0FFEE\n340\nA4\n270\n-3\n"
             "281\n200\n148\n0.5\n160\n-1234567890123\n300\n\n";
  objects += "0\nVBA_PROJECT\n5\nA6\n100\nAcDbVbaProject\n90\n4\n310\nDEADBEEF\n";
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
                     "0\nSECTION\n2\nCLASSES\n" + classes + "0\nENDSEC\n"
                     "0\nSECTION\n2\nOBJECTS\n" + objects + "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/objects_in.dxf", out = dir + "/objects_out.dxf";
  std::ofstream(in, std::ios::binary) << text;
  TkDrawing* src = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  std::map<std::string, std::string> before = object_summaries(src);
  EXPECT_EQ(before.size(), 7u);
  EXPECT_EQ(before["165"], "XRECORD 12 1:note a^b 10:1.500000,-2.250000 40:0.125000 70:7 90:300 "
                           "310:C0FFEE 340:00000000000000A4 270:-3 281:200 148:0.500000 "
                           "160:-1234567890123 300:");
  EXPECT_EQ(before["166"], "VBA_PROJECT 4 4");
  std::vector<std::string> written;
  for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015})
    for (uint8_t kind : {TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF}) {
      SCOPED_TRACE(std::to_string(v) + " " + std::to_string(kind));
      out = dir + "/objects_" + std::to_string(v) + "_" + std::to_string(kind) + ".dxf";
      written.push_back(out);
      ASSERT_EQ(tk_save_drawing(src, out.c_str(), kind, v, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      expect_same_objects(object_summaries(back), held_by(src, back, before, v));
      tk_close_drawing(back);
    }
  tk_close_drawing(src);
  // The independent reader reads the files through.
  std::map<std::string, Summary> found;
  if (!independent_summaries(written, &found)) GTEST_SKIP() << "python3-ezdxf is not installed";
  for (const std::string& path : written) EXPECT_EQ(found[path].error, "") << path;
}

// A 64-bit XRECORD value keeps all its digits in both DXF layouts and in DWG, and the items after
// it keep their place.
TEST_F(DxfWriteTest, ASixtyFourBitXrecordValueKeepsItsDigitsInEveryLayout) {
  std::string source = vvtest::TestDataPath("dxf/example_2000.dxf");
  if (source.empty()) GTEST_SKIP() << "no shared test data";
  std::ifstream in(source, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t objects = text.find("OBJECTS");
  ASSERT_NE(objects, std::string::npos);
  size_t end = text.find("ENDSEC", objects);
  ASSERT_NE(end, std::string::npos);
  end = text.rfind("  0", end);
  text.insert(end, "  0\r\nXRECORD\r\n  5\r\nFFF0\r\n100\r\nAcDbXrecord\r\n"
                   "160\r\n-1234567890123\r\n161\r\n9007199254740993\r\n 70\r\n5\r\n");
  std::string in_path = dir + "/wide_in.dxf";
  std::ofstream(in_path, std::ios::binary) << text;
  TkDrawing* src = tk_open_drawing(in_path.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  const std::string want = "XRECORD 3 160:-1234567890123 161:9007199254740993 70:5";
  EXPECT_EQ(object_summaries(src)["65520"], want);
  for (uint8_t kind : {TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF, TK_FILE_DWG}) {
    SCOPED_TRACE(int(kind));
    std::string out = dir + "/wide_out" + std::to_string(kind) + (kind ? ".dxf" : ".dwg");
    ASSERT_EQ(tk_save_drawing(src, out.c_str(), kind, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(object_summaries(back)["65520"], want);
    tk_close_drawing(back);
  }
  tk_close_drawing(src);
}

TEST_F(DxfWriteTest, EveryTestDrawingRoundTripsInTextAndBinary) { RoundTrips(false); }

// Saving a reopened file again gives the same bytes.
TEST_F(DxfWriteTest, ASecondSaveOfTheWritersOwnFileGivesTheSameBytes) { RoundTrips(true); }

// ---------------------------------------------------------------------------------------------
// Small drawings made here.

// A new drawing with one entity of each of a few kinds in model space.
TkDrawing* small_drawing(TkVersion version) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(version));
  if (!d) return nullptr;
  TkEntityHeader h;
  TkEntityData data;
  auto put = [&](uint16_t kind, std::initializer_list<double> reals) {
    std::memset(&h, 0, sizeof h);
    h.kind = kind;
    tk_init_entity(d, &h, &data);
    size_t at = 0;
    for (double r : reals) tk_data_put(&data, at, r), at += 8;
    tk_next_handle(d, nullptr, 0, &h.handle);
    tk_add_entity(d, &d->model_entities, &h, &data);
  };
  put(TK_LINE, {0, 0, 0, 10, 5, 0});
  put(TK_CIRCLE, {2.5, 2.5, 0, 1.25});
  put(TK_ARC, {5, 5, 0, 2, 0, 1.5707963267948966});
  return d;
}

TEST_F(DxfWriteTest, GoldenBytesOfASmallDrawingPerLayout) {
  struct Case {
    TkVersion version;
    uint8_t kind;
    const char* golden;
  };
  const Case cases[] = {
      {TK_VERSION_AC1009, TK_FILE_TEXT_DXF, "small_ac1009.dxf"},
      {TK_VERSION_AC1015, TK_FILE_TEXT_DXF, "small_ac1015.dxf"},
      {TK_VERSION_AC1009, TK_FILE_BINARY_DXF, "small_ac1009.bin.dxf"},
      {TK_VERSION_AC1015, TK_FILE_BINARY_DXF, "small_ac1015.bin.dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TkDrawing* d = small_drawing(c.version);
    ASSERT_NE(d, nullptr);
    std::string path = dir + "/small.dxf";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 6, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    std::vector<uint8_t> bytes = read_file(path);
    std::string golden = std::string(VV_GOLDEN_DIR) + "/" + c.golden;
    if (std::getenv("VV_UPDATE_GOLDEN")) {
      // Bytes written anew are not bytes compared: the run fails until the file is looked at
      // and the test run again without the variable.
      std::ofstream(golden, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      ADD_FAILURE() << golden << " written anew: run again without VV_UPDATE_GOLDEN";
      continue;
    }
    EXPECT_TRUE(bytes == read_file(golden)) << "differs from " << golden;
    // What the golden holds, read by the independent reader: the three entities, no error and
    // nothing to repair.
    golden_read::Counts found;
    EXPECT_EQ(golden_read::ezdxf_entities(golden, &found), "") << golden;
    EXPECT_EQ(found, (golden_read::Counts{{"ARC", 1}, {"CIRCLE", 1}, {"LINE", 1}})) << golden;
  }
}

// Every reactor of an entity is written, not only the first.
TEST_F(DxfWriteTest, EveryReactorOfAnEntityIsWritten) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_POINT;
  tk_init_entity(d, &h, &data);
  tk_next_handle(d, nullptr, 0, &h.handle);
  h.reactors = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(h.reactors);
  TkHandle a{}, b{};
  a.bytes[7] = 0xA1;
  b.bytes[7] = 0xB2;
  blob_write(w, a.bytes, 8);
  blob_write(w, b.bytes, 8);
  blob_close_write(w);
  h.reactor_count = 2;
  ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(dxf_write_to_memory(d, TK_FILE_TEXT_DXF, TK_VERSION_AC1015, &bytes), 1);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("102\r\n{ACAD_REACTORS\r\n330\r\nA1\r\n330\r\nB2\r\n102\r\n}\r\n"),
            std::string::npos);
  tk_close_drawing(d);
}

// The shape fonts of these tests: shape 7 of any style is named DIAMOND.
int16_t diamond_only(TkDrawing*, const TkHandle*, uint8_t number, char name[32]) {
  if (number != 7) return 0;
  std::strcpy(name, "DIAMOND");
  return 1;
}

// A shape is named by its font; the name a DXF file gave is kept, so the shape is written
// again (and reopens with its name) even where its font is not at hand. One read from a DWG
// file (a number, no name) is named from its font.
TEST_F(DxfWriteTest, AShapeKeepsTheNameItWasReadWith) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_SHAPE;
  tk_init_entity(d, &h, &data);
  tk_next_handle(d, nullptr, 0, &h.handle);
  tk_data_put(&data, 0, 3.0);
  tk_data_put(&data, 24, 2.5);
  tk_data_put<uint32_t>(&data, TK_SHAPE_NUMBER, 255);
  std::strcpy(tk_data_text(&data, TK_SHAPE_NAME), "VV_BOX");
  ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  tk_next_handle(d, nullptr, 0, &h.handle);
  tk_data_put<uint16_t>(&data, TK_SHAPE_NUMBER, 7);
  tk_data_text(&data, TK_SHAPE_NAME)[0] = 0;
  ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  tk_state->shape_name = diamond_only;
  for (TkVersion v : {TK_VERSION_AC1009, TK_VERSION_AC1015}) {
    for (uint8_t kind : {TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF}) {
      std::string path = dir + "/shape.dxf";
      ASSERT_EQ(tk_save_drawing(d, path.c_str(), kind, v, 0, 16, 0, 1), 1);
      TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      std::vector<std::string> names;
      TkEntityHeader bh;
      TkEntityData bd;
      for (const TkLink* l = list_first(&back->model_entities); l; l = l->next)
        if (entity_unpack(l, &bh, &bd, nullptr, nullptr) && bh.kind == TK_SHAPE) {
          names.push_back(tk_data_text(&bd, TK_SHAPE_NAME));
          EXPECT_EQ(tk_data_get<double>(&bd, 24), 2.5);
        }
      EXPECT_EQ(names, (std::vector<std::string>{"VV_BOX", "DIAMOND"}))
          << v << " kind " << int(kind);
      tk_close_drawing(back);
    }
  }
  tk_state->shape_name = nullptr;
  tk_close_drawing(d);
}

// A leader with a hook line keeps its vertices however often it is saved and reopened.
TEST_F(DxfWriteTest, ALeaderWithAHookLineKeepsItsVerticesOverTenRoundTrips) {
  std::string source = vvtest::TestDataPath("dwg/2000_Leader.dwg");
  if (source.empty()) GTEST_SKIP() << "no shared test data";
  auto vertices = [](TkDrawing* d) {
    std::vector<int> counts;
    TkEntityHeader h;
    TkEntityData data;
    for (const TkLink* l = list_first(&d->model_entities); l; l = l->next)
      if (entity_unpack(l, &h, &data, nullptr, nullptr) && h.kind == TK_LEADER)
        counts.push_back(tk_data_get<uint16_t>(&data, 0) * 16 + data.bytes[5]);
    return counts;
  };
  TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(d, nullptr);
  // The leaders of the test data have no hook line: they are given one.
  std::vector<TkHandle> leaders;
  TkEntityHeader h;
  TkEntityData data;
  for (const TkLink* l = list_first(&d->model_entities); l; l = l->next)
    if (entity_unpack(l, &h, &data, nullptr, nullptr) && h.kind == TK_LEADER)
      leaders.push_back(h.handle);
  for (const TkHandle& handle : leaders) {
    ASSERT_EQ(tk_get_entity_by_handle(d, &d->model_entities, &handle, &h, &data), 1);
    data.bytes[5] = 1;
    ASSERT_EQ(tk_replace_entity(d, &d->model_entities, &handle, &h, &data), 1);
  }
  std::vector<int> first = vertices(d);
  ASSERT_FALSE(first.empty());
  for (int i = 0; i < 10; ++i) {
    std::string path = dir + "/leader" + std::to_string(i % 2) + ".dxf";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 16, 0, 1),
              1);
    tk_close_drawing(d);
    d = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(vertices(d), first) << "after round trip " << i + 1;
  }
  tk_close_drawing(d);
}

// Every field an arc-aligned text keeps, as one line per entity of model space (angles to nine
// decimals: a DWG file holds them in radians).
std::string arc_text_fields(TkDrawing* d) {
  std::string out;
  uint16_t kind = tk_class_arcalignedtext(d);
  TkEntityHeader h;
  TkEntityData data;
  for (const TkLink* l = list_first(&d->model_entities); kind && l; l = l->next) {
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind != kind) continue;
    auto text = [&](size_t at, size_t size) {
      const char* t = tk_data_text(&data, at);
      return std::string(t, strnlen(t, size - 1)) + "|";
    };
    out += text(TK_ARCTEXT_TEXT, 1024) + text(TK_ARCTEXT_FONT, 512) +
           text(TK_ARCTEXT_BIGFONT, TK_ARCTEXT_BIGFONT_SIZE);
    TkTextStyleRecord style{};
    TkHandle handle = tk_data_get<TkHandle>(&data, TK_ARCTEXT_STYLE);
    out += tk_style_get(d, &handle, &style) ? style.name : "(no style)";
    char value[64];
    for (size_t at = TK_ARCTEXT_CENTRE; at < TK_ARCTEXT_SHORTS; at += 8) {
      std::snprintf(value, sizeof value, " %.9f", tk_data_get<double>(&data, at));
      out += value;
    }
    for (size_t at = TK_ARCTEXT_SHORTS; at < TK_ARCTEXT_COLOUR; at += 2)
      out += " " + std::to_string(tk_data_get<int16_t>(&data, at));
    out += " colour " + std::to_string(tk_data_get<uint32_t>(&data, TK_ARCTEXT_COLOUR));
    out += " wizard " + std::to_string(tk_data_get<int16_t>(&data, TK_ARCTEXT_WIZARD));
    char hex[20];
    TkHandle arc = tk_data_get<TkHandle>(&data, TK_ARCTEXT_ARC);
    handle_to_hex(&arc, hex);
    out += std::string(" arc ") + hex;
    TkBlob* graphics = tk_data_blob(&data, TK_ARCTEXT_GRAPHICS);
    out += " graphics " + std::to_string(graphics ? blob_stored_size(graphics) : -1);
    std::snprintf(value, sizeof value, " extrusion %g %g %g\n", h.extrusion[0], h.extrusion[1],
                  h.extrusion[2]);
    out += value;
  }
  return out;
}

// An arc-aligned text keeps every field through the DXF writer (text and binary) and the DWG
// writer of each release that holds it, and reopens in both readers alike.
TEST_F(DxfWriteTest, AnArcAlignedTextKeepsItsFieldsThroughEveryWriter) {
  std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
      "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nARCALIGNEDTEXT\n2\nAcDbArcAlignedText\n"
      "3\nATEXT\n90\n0\n280\n0\n281\n1\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n"
      "0\nSTYLE\n5\n40\n2\nCURVED\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n"
      "3\nromans.shx\n4\n\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nARC\n5\n50\n8\n0\n10\n1.0\n20\n2.0\n30\n0.0\n40\n5.0\n50\n10.0\n51\n170.0\n"
      "0\nARCALIGNEDTEXT\n5\n51\n8\n0\n92\n16\n310\n1000000001000000080000001C000000\n"
      "100\nAcDbArcAlignedText\n1\nCurved words\n2\nromans.shx\n3\nbig.shx\n7\nCURVED\n"
      "10\n1.0\n20\n2.0\n30\n0.0\n40\n5.0\n41\n0.75\n42\n2.5\n43\n1.25\n44\n0.5\n45\n0.25\n"
      "46\n0.125\n50\n10.0\n51\n170.0\n70\n1\n71\n2\n72\n3\n73\n4\n74\n5\n75\n6\n76\n7\n77\n8\n"
      "78\n9\n79\n10\n90\n3\n280\n1\n330\n50\n"
      "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
      "0\nDICTIONARY\n5\nC\n100\nAcDbDictionary\n3\nACAD_GROUP\n350\nD\n"
      "3\nACAD_MLINESTYLE\n350\nE\n"
      "0\nDICTIONARY\n5\nD\n100\nAcDbDictionary\n0\nDICTIONARY\n5\nE\n100\nAcDbDictionary\n"
      "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/arc_text_in.dxf";
  std::ofstream(in, std::ios::binary) << text;
  TkDrawing* src = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  std::string fields = arc_text_fields(src);
  // The source as read: the angles in degrees as written, the style found by its name.
  EXPECT_EQ(fields,
            "Curved words|romans.shx|big.shx|CURVED 1.000000000 2.000000000 0.000000000 "
            "5.000000000 0.750000000 2.500000000 1.250000000 0.500000000 0.250000000 "
            "0.125000000 10.000000000 170.000000000 1 2 3 4 5 6 7 8 9 10 colour 3 wizard 1 "
            "arc 50 graphics 16 extrusion 0 0 1\n");
  struct Case {
    uint8_t kind;
    TkVersion version;
  };
  const Case cases[] = {
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1012},   {TK_FILE_TEXT_DXF, TK_VERSION_AC1015},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1014}, {TK_FILE_DWG, TK_VERSION_AC1012},
      {TK_FILE_DWG, TK_VERSION_AC1014},        {TK_FILE_DWG, TK_VERSION_AC1015},
  };
  std::vector<std::string> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " kind " + std::to_string(c.kind));
    std::string out = dir + "/arc_text_" + std::to_string(c.version) + "_" +
                      std::to_string(c.kind) + (c.kind == TK_FILE_DWG ? ".dwg" : ".dxf");
    ASSERT_EQ(tk_save_drawing(src, out.c_str(), c.kind, c.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    EXPECT_EQ(tk_last_save_report()->entities_dropped, 0u);
    if (c.kind != TK_FILE_DWG) written.push_back(out);
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(arc_text_fields(back), fields);
    tk_close_drawing(back);
  }
  tk_close_drawing(src);
  std::map<std::string, Summary> found;
  if (!independent_summaries(written, &found)) GTEST_SKIP() << "python3-ezdxf is not installed";
  for (const std::string& path : written) {
    EXPECT_EQ(found[path].error, "") << path;
    EXPECT_EQ(found[path].model["ARCALIGNEDTEXT"], 1) << path;
  }
}

// The view of each paper-space viewport: centre, height, direction, target, twist, status.
std::vector<std::string> viewport_views(TkDrawing* d) {
  std::vector<std::string> out;
  TkEntityHeader h;
  TkEntityData data;
  for (const TkLink* l = list_first(&d->paper_entities); l; l = l->next) {
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind != TK_VIEWPORT) continue;
    char text[256];
    auto g = [&](size_t at) { return tk_data_get<double>(&data, at); };
    std::snprintf(text, sizeof text, "%.6f %.6f h %.6f dir %.6f %.6f %.6f at %.6f %.6f %.6f %.6f",
                  g(776), g(784), g(768), g(736), g(744), g(752), g(712), g(720), g(728), g(760));
    out.push_back(text);
  }
  return out;
}

// A viewport keeps its view through the releases that hold it in extended data, saved again and
// again (the view is not doubled).
TEST_F(DxfWriteTest, AViewportKeepsItsViewInEveryRelease) {
  std::string source = vvtest::TestDataPath("dwg/example_2000.dwg");
  if (source.empty()) GTEST_SKIP() << "no shared test data";
  TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(src, nullptr);
  std::vector<std::string> views = viewport_views(src);
  ASSERT_FALSE(views.empty());
  struct Case {
    uint8_t kind;
    TkVersion version;
  };
  const Case cases[] = {{TK_FILE_TEXT_DXF, TK_VERSION_AC1009},
                        {TK_FILE_BINARY_DXF, TK_VERSION_AC1009},
                        {TK_FILE_TEXT_DXF, TK_VERSION_AC1014},
                        {TK_FILE_DWG, TK_VERSION_AC1009},
                        {TK_FILE_DWG, TK_VERSION_AC1014}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " kind " + std::to_string(c.kind));
    TkDrawing* d = src;
    for (int round = 0; round < 2; ++round) {
      std::string path = dir + "/view" + std::to_string(round) + ".out";
      ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      if (d != src) tk_close_drawing(d);
      d = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
      EXPECT_EQ(viewport_views(d), views) << "round " << round;
    }
    tk_close_drawing(d);
  }
  tk_close_drawing(src);
}

// Runs the independent reader's viewport script: "make" one drawing, or "read" the frozen layers
// of every paper-space viewport of the files. False when it is not installed.
bool viewport_script(const std::string& args, std::string* out) {
  std::string cmd =
      "/usr/bin/python3 '" + std::string(VV_SCRIPT_DIR) + "/ezdxf_viewport_layers.py' " + args;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return false;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out->append(chunk, n);
  int status = pclose(pipe);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 77);
}

// The frozen layers of a paper-space viewport reach other readers: the independent reader makes
// a drawing with a viewport whose layers A and C are frozen and one with none; saved by this
// writer (directly, or by way of a DWG file it wrote), it finds the same frozen layers again.
TEST_F(DxfWriteTest, OtherReadersFindTheFrozenLayersOfAViewport) {
  std::string source = dir + "/frozen.dxf", made;
  if (!viewport_script("make '" + source + "'", &made))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  std::string expected;
  ASSERT_TRUE(viewport_script("read '" + source + "'", &expected));
  ASSERT_NE(expected.find("\nVIEWPORT A C\nVIEWPORT\n"), std::string::npos) << expected;
  expected = expected.substr(expected.find('\n') + 1);
  TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  struct Case {
    const char* name;
    bool through_dwg;
    uint8_t kind;
  };
  const Case cases[] = {{"text", false, TK_FILE_TEXT_DXF},
                        {"binary", false, TK_FILE_BINARY_DXF},
                        {"dwg", true, TK_FILE_TEXT_DXF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkDrawing* d = src;
    if (c.through_dwg) {
      std::string dwg = dir + "/frozen.dwg";
      ASSERT_EQ(tk_save_drawing(src, dwg.c_str(), TK_FILE_DWG, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      d = tk_open_drawing(dwg.c_str(), 1, 0);
      ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
    }
    std::string out = dir + "/frozen_" + c.name + ".dxf";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), c.kind, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    if (d != src) tk_close_drawing(d);
    std::string found;
    ASSERT_TRUE(viewport_script("read '" + out + "'", &found));
    ASSERT_NE(found.find('\n'), std::string::npos) << found;
    EXPECT_EQ(found.substr(found.find('\n') + 1), expected);
  }
  tk_close_drawing(src);
}

// One entity of each kind that R13 and R14 hold, made by hand in a DXF file: each field that
// the independent reader finds in the written R13 and R14 files is the one put in, field by
// field. R13 has no light polyline: it holds a POLYLINE of the same vertices (the bulge on the
// vertex), which the reader lists in its place.
const char kEveryKindDxf[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n20\n8\n0\n2\nBOX\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nBOX\n"
    "0\nLINE\n5\n21\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
    "0\nENDBLK\n5\n22\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n30\n8\n0\n10\n1.0\n20\n2.0\n30\n3.0\n11\n4.0\n21\n5.0\n31\n6.0\n39\n0.5\n"
    "0\nPOINT\n5\n31\n8\n0\n10\n7.0\n20\n8.0\n30\n9.0\n"
    "0\nCIRCLE\n5\n32\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n40\n2.5\n"
    "0\nARC\n5\n33\n8\n0\n10\n2.0\n20\n3.0\n30\n0.0\n40\n4.0\n50\n30.0\n51\n120.0\n"
    "0\nTEXT\n5\n34\n8\n0\n10\n1.0\n20\n1.5\n30\n0.0\n40\n2.5\n1\nHello\n50\n45.0\n"
    "0\nSOLID\n5\n35\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n2.0\n21\n0.0\n31\n0.0\n"
    "12\n0.0\n22\n2.0\n32\n0.0\n13\n2.0\n23\n2.0\n33\n0.0\n"
    "0\nTRACE\n5\n36\n8\n0\n10\n1.0\n20\n0.0\n30\n0.0\n11\n3.0\n21\n0.0\n31\n0.0\n"
    "12\n1.0\n22\n1.0\n32\n0.0\n13\n3.0\n23\n1.0\n33\n0.0\n"
    "0\n3DFACE\n5\n37\n8\n0\n10\n0.0\n20\n0.0\n30\n1.0\n11\n5.0\n21\n0.0\n31\n2.0\n"
    "12\n5.0\n22\n5.0\n32\n3.0\n13\n0.0\n23\n5.0\n33\n4.0\n70\n5\n"
    "0\nINSERT\n5\n38\n8\n0\n2\nBOX\n10\n10.0\n20\n20.0\n30\n0.0\n41\n2.0\n42\n3.0\n43\n1.0\n"
    "50\n90.0\n"
    "0\nELLIPSE\n5\n39\n8\n0\n10\n5.0\n20\n6.0\n30\n0.0\n11\n3.0\n21\n0.0\n31\n0.0\n"
    "40\n0.5\n41\n0.0\n42\n3.141592653589793\n"
    "0\nRAY\n5\n3A\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n11\n0.6\n21\n0.8\n31\n0.0\n"
    "0\nXLINE\n5\n3B\n8\n0\n10\n-2.0\n20\n3.0\n30\n0.0\n11\n0.0\n21\n1.0\n31\n0.0\n"
    "0\nMTEXT\n5\n3C\n8\n0\n10\n4.0\n20\n5.0\n30\n0.0\n40\n1.25\n41\n20.0\n71\n5\n"
    "1\nTwo words\n"
    "0\nLWPOLYLINE\n5\n3D\n8\n0\n90\n3\n70\n1\n10\n0.0\n20\n0.0\n42\n0.5\n10\n4.0\n20\n0.0\n"
    "10\n4.0\n20\n3.0\n"
    "0\nSPLINE\n5\n3E\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n"
    "40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n1.0\n40\n1.0\n40\n1.0\n"
    "10\n0.0\n20\n0.0\n30\n0.0\n10\n1.0\n20\n2.0\n30\n0.0\n10\n3.0\n20\n2.0\n30\n0.0\n"
    "10\n4.0\n20\n0.0\n30\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(DxfWriteTest, EveryEntityKindOfR13AndR14KeepsItsFields) {
  std::string source = dir + "/kinds.dxf";
  std::ofstream(source, std::ios::binary) << kEveryKindDxf;
  TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
  const std::vector<std::string> common = {
      "LINE start=(1.000000,2.000000,3.000000) end=(4.000000,5.000000,6.000000) "
      "thickness=0.500000",
      "POINT location=(7.000000,8.000000,9.000000)",
      "CIRCLE center=(1.000000,1.000000,0.000000) radius=2.500000",
      "ARC center=(2.000000,3.000000,0.000000) radius=4.000000 start_angle=30.000000 "
      "end_angle=120.000000",
      "TEXT insert=(1.000000,1.500000,0.000000) height=2.500000 rotation=45.000000 text=Hello",
      "SOLID vtx0=(0.000000,0.000000,0.000000) vtx1=(2.000000,0.000000,0.000000) "
      "vtx2=(0.000000,2.000000,0.000000) vtx3=(2.000000,2.000000,0.000000)",
      "TRACE vtx0=(1.000000,0.000000,0.000000) vtx1=(3.000000,0.000000,0.000000) "
      "vtx2=(1.000000,1.000000,0.000000) vtx3=(3.000000,1.000000,0.000000)",
      "3DFACE vtx0=(0.000000,0.000000,1.000000) vtx1=(5.000000,0.000000,2.000000) "
      "vtx2=(5.000000,5.000000,3.000000) vtx3=(0.000000,5.000000,4.000000) invisible=5",
      "INSERT name=BOX insert=(10.000000,20.000000,0.000000) xscale=2.000000 yscale=3.000000 "
      "rotation=90.000000",
      "ELLIPSE center=(5.000000,6.000000,0.000000) major_axis=(3.000000,0.000000,0.000000) "
      "ratio=0.500000 start_param=0.000000 end_param=3.141593",
      "RAY start=(1.000000,1.000000,0.000000) unit_vector=(0.600000,0.800000,0.000000)",
      "XLINE start=(-2.000000,3.000000,0.000000) unit_vector=(0.000000,1.000000,0.000000)",
      "MTEXT insert=(4.000000,5.000000,0.000000) char_height=1.250000 width=20.000000 "
      "attachment_point=5 text=Two_words",
  };
  const std::string spline =
      "SPLINE degree=3 flags=8 control=(0.000000,0.000000,0.000000)(1.000000,2.000000,0.000000)"
      "(3.000000,2.000000,0.000000)(4.000000,0.000000,0.000000) "
      "knots=0.000000,0.000000,0.000000,0.000000,1.000000,1.000000,1.000000,1.000000";
  struct Case {
    TkVersion version;
    std::string polyline;
  };
  const Case cases[] = {
      {TK_VERSION_AC1012,
       "POLYLINE flags=1 vertices=(0.000000,0.000000,0.000000)b0.500000"
       "(4.000000,0.000000,0.000000)b0.000000(4.000000,3.000000,0.000000)b0.000000"},
      {TK_VERSION_AC1014,
       "LWPOLYLINE flags=1 points=(0.000000,0.000000,0.500000)"
       "(4.000000,0.000000,0.000000)(4.000000,3.000000,0.000000)"},
  };
  for (const Case& c : cases) {
    for (uint8_t kind : {TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF}) {
      SCOPED_TRACE(std::to_string(c.version) + (kind == TK_FILE_BINARY_DXF ? " binary" : " text"));
      std::string out = dir + "/kinds_" + std::to_string(c.version) + ".dxf";
      ASSERT_EQ(tk_save_drawing(src, out.c_str(), kind, c.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      std::string cmd = "/usr/bin/python3 '" + std::string(VV_SCRIPT_DIR) +
                        "/ezdxf_entity_fields.py' '" + out + "'";
      FILE* pipe = popen(cmd.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string text;
      char chunk[4096];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
      int status = pclose(pipe);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        tk_close_drawing(src);
        GTEST_SKIP() << "python3-ezdxf is not installed";
      }
      std::vector<std::string> found;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) found.push_back(line);
      std::vector<std::string> expected = common;
      expected.push_back(c.polyline);
      expected.push_back(spline);
      ASSERT_EQ(found.size(), expected.size()) << text;
      for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], expected[i]);
    }
  }
  tk_close_drawing(src);
}

std::vector<int16_t> g_progress;
void record_progress(int16_t percent, TkUserData) { g_progress.push_back(percent); }

// A save reports 0 first and 100 last, never going back; its share of the entities rises in
// steps of 5 percent, however many entities there are.
TEST_F(DxfWriteTest, SaveProgressRisesInStepsOfFive) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkEntityHeader h{};
  TkEntityData data;
  for (int i = 0; i < 997; ++i) {
    std::memset(&h, 0, sizeof h);
    h.kind = TK_POINT;
    tk_init_entity(d, &h, &data);
    tk_data_put(&data, 0, double(i));
    tk_next_handle(d, nullptr, 0, &h.handle);
    ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  }
  struct Case {
    uint8_t kind;
    TkVersion version;
    int16_t from, to;  // the band of the entities' progress
    int16_t step;      // how far one step of 5 percent of them moves it
  };
  const Case cases[] = {
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1009, 70, 95, 2},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1015, 75, 100, 2},
      {TK_FILE_DWG, TK_VERSION_AC1014, 0, 100, 5},
      {TK_FILE_DWG, TK_VERSION_AC1015, 0, 100, 5},
  };
  tk_state->progress = record_progress;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " kind " + std::to_string(c.kind));
    g_progress.clear();
    std::string path = dir + "/progress.out";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 6, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    ASSERT_GE(g_progress.size(), 2u);
    EXPECT_EQ(g_progress.front(), 0);
    EXPECT_EQ(g_progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    std::vector<int16_t> band;
    for (int16_t p : g_progress)
      if (p > c.from && p < c.to) band.push_back(p);
    EXPECT_GE(band.size(), 15u) << "the entities report as they go";
    for (size_t i = 1; i < band.size(); ++i)
      EXPECT_LE(band[i] - band[i - 1], c.step) << "at " << band[i - 1];
  }
  tk_state->progress = nullptr;
  tk_close_drawing(d);
}

// Names shortened for releases before R2000 are cased as the mode says, in the DXF writer and
// in both DWG writers; R2000 keeps them as they are.
TEST_F(DxfWriteTest, NameCaseModeOfOlderReleases) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkLayerRecord layer;
  tk_init_layer_record(d, &layer);
  std::strcpy(layer.name, "Mixed Case(1)");
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &layer.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &layer), 1);
  struct Case {
    uint16_t mode;
    uint8_t kind;
    TkVersion version;
    const char* expect;
  };
  const Case cases[] = {
      {0, TK_FILE_TEXT_DXF, TK_VERSION_AC1009, "MIXED_CASE_1_"},
      {1, TK_FILE_TEXT_DXF, TK_VERSION_AC1014, "mixed_case_1_"},
      {2, TK_FILE_BINARY_DXF, TK_VERSION_AC1012, "Mixed_Case_1_"},
      {1, TK_FILE_DWG, TK_VERSION_AC1009, "mixed_case_1_"},
      {2, TK_FILE_DWG, TK_VERSION_AC1014, "Mixed_Case_1_"},
      {0, TK_FILE_DWG, TK_VERSION_AC1012, "MIXED_CASE_1_"},
      {1, TK_FILE_TEXT_DXF, TK_VERSION_AC1015, "Mixed Case(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.version) + " kind " +
                 std::to_string(c.kind));
    tk_set_name_case_mode(c.mode);
    std::string path = dir + "/case.out";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 6, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    std::set<std::string> names = layer_names(back, false);
    EXPECT_TRUE(names.count(c.expect)) << "layers: " << ::testing::PrintToString(names);
    tk_close_drawing(back);
  }
  tk_set_name_case_mode(0);
  tk_close_drawing(d);
}

// The save scope cuts the HEADER section down to the extents (with the release for scope 1)
// or, with 4, leaves out every section before ENTITIES; each file still reopens with its
// entities.
TEST_F(DxfWriteTest, SaveScopesOfADxfFile) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  struct Case {
    uint16_t scope;
    uint8_t kind;
    TkVersion version;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {1, TK_FILE_TEXT_DXF, TK_VERSION_AC1015,
       {"$ACADVER", "$ACADMAINTVER", "$EXTMIN", "$EXTMAX", "TABLES", "BLOCKS"},
       {"$LTSCALE", "$HANDSEED", "$INSBASE"}},
      {2, TK_FILE_TEXT_DXF, TK_VERSION_AC1009,
       {"HEADER", "$EXTMIN", "$EXTMAX", "TABLES"},
       {"$ACADVER", "$LTSCALE"}},
      {4, TK_FILE_TEXT_DXF, TK_VERSION_AC1009, {"ENTITIES"}, {"HEADER", "TABLES", "BLOCKS"}},
      {4, TK_FILE_TEXT_DXF, TK_VERSION_AC1015,
       {"ENTITIES", "OBJECTS"},
       {"HEADER", "CLASSES", "TABLES", "BLOCKS"}},
      {4, TK_FILE_BINARY_DXF, TK_VERSION_AC1014, {"ENTITIES"}, {"HEADER", "TABLES"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scope " + std::to_string(c.scope) + " " + std::to_string(c.version));
    tk_set_save_scope(c.scope);
    std::string path = dir + "/scope.dxf";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 6, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    std::vector<uint8_t> bytes = read_file(path);
    std::string text(bytes.begin(), bytes.end());
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p;
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(back->model_entities.count, d->model_entities.count);
    tk_close_drawing(back);
  }
  tk_set_save_scope(0);
  tk_close_drawing(d);
}

int g_warnings = 0;
void count_warning(int16_t, const TkHandle*) { ++g_warnings; }

// An entity the release cannot hold is left out and reported; the rest is
// written.
TEST_F(DxfWriteTest, EntitiesAReleaseCannotHoldAreReported) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_ELLIPSE;
  tk_init_entity(d, &h, &data);
  tk_data_put(&data, 24, 3.0);
  tk_data_put(&data, 48, 0.5);
  tk_next_handle(d, nullptr, 0, &h.handle);
  ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  g_warnings = 0;
  tk_set_warning_callback(count_warning);
  std::string path = dir + "/r12.dxf";
  ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1009, 0, 6, 0, 0), 1);
  EXPECT_EQ(tk_last_save_report()->entities_dropped, 1u);
  EXPECT_EQ(tk_last_save_report()->entities_written, 3u);
  EXPECT_EQ(g_warnings, 1);
  ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 6, 0, 0), 1);
  EXPECT_EQ(tk_last_save_report()->entities_dropped, 0u);
  EXPECT_EQ(tk_last_save_report()->entities_written, 4u);
  tk_close_drawing(d);
}

// A failed save leaves the old file as it was.
TEST_F(DxfWriteTest, AFailedSaveKeepsTheTarget) {
  TkDrawing* d = small_drawing(TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  std::string path = dir + "/keep.dxf";
  ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 6, 0, 0), 1);
  std::vector<uint8_t> before = read_file(path);
  // An entity on a layer the drawing does not have cannot be written.
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_LINE;
  tk_init_entity(d, &h, &data);
  h.layer.bytes[7] = 0xEE;
  h.layer.bytes[6] = 0xEE;
  tk_next_handle(d, nullptr, 0, &h.handle);
  ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
  EXPECT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 6, 0, 0), 0);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_RESOLVE_LAYER);
  EXPECT_TRUE(read_file(path) == before);
  tk_close_drawing(d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Block references.

using HandleBag = std::map<uint64_t, std::multiset<uint64_t>>;

// The INSERTs of every entity list, by the block each refers to.
HandleBag inserts_by_block(TkDrawing* d) {
  HandleBag out;
  auto* data = static_cast<TkEntityData*>(::operator new(sizeof(TkEntityData)));
  TkEntityHeader h;
  auto walk = [&](TkList* list) {
    for (entity_list_rewind(list); entity_list_next(list, &h, data);)
      if (h.kind == TK_INSERT)
        out[dxf_handle_key(tk_data_get<TkHandle>(data, TK_INSERT_BLOCK))].insert(
            dxf_handle_key(h.handle));
  };
  walk(&d->model_entities);
  walk(&d->paper_entities);
  std::vector<TkList*> lists;
  TkBlockRecord r;
  for (block_list_rewind(d); block_list_next(d, &r);) lists.push_back(r.entities);
  for (TkList* l : lists)
    if (l != &d->model_entities && l != &d->paper_entities) walk(l);
  ::operator delete(data);
  return out;
}

// What the block records keep of their references.
HandleBag kept_references(TkDrawing* d) {
  HandleBag out;
  TkBlockRecord r;
  for (block_list_rewind(d); block_list_next(d, &r);) {
    TkBlob* b = r.references ? blob_open_read(r.references) : nullptr;
    TkHandle h;
    while (b && blob_read(b, h.bytes, 8)) out[dxf_handle_key(r.handle)].insert(dxf_handle_key(h));
    if (b) blob_close(b);
  }
  return out;
}

// The handles a text DXF lists under "{BLKREFS" of each BLOCK_RECORD.
HandleBag listed_references(const std::string& path) {
  HandleBag out;
  std::ifstream in(path);
  std::string code, value;
  uint64_t record = 0;
  bool in_record = false, in_list = false;
  auto trim = [](std::string t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return t;
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    int c = std::atoi(code.c_str());
    value = trim(value);
    if (c == 0) in_record = value == "BLOCK_RECORD", in_list = false;
    if (!in_record) continue;
    if (c == 5) record = std::stoull(value, nullptr, 16);
    if (c == 102) in_list = value == "{BLKREFS";
    if (c == 331 && in_list) out[record].insert(std::stoull(value, nullptr, 16));
  }
  return out;
}

std::map<uint64_t, uint64_t> block_layouts(TkDrawing* d) {
  std::map<uint64_t, uint64_t> out;
  TkBlockRecord r;
  for (block_list_rewind(d); block_list_next(d, &r);)
    out[dxf_handle_key(r.handle)] = dxf_handle_key(r.layout);
  return out;
}

// Only references to blocks the drawing has can be kept.
HandleBag to_known_blocks(TkDrawing* d, HandleBag bag) {
  std::set<uint64_t> blocks;
  TkBlockRecord r;
  for (block_list_rewind(d); block_list_next(d, &r);) blocks.insert(dxf_handle_key(r.handle));
  for (auto it = bag.begin(); it != bag.end();) it = blocks.count(it->first) ? ++it : bag.erase(it);
  return bag;
}

// A block that inserts a block defined after it, in a file without handles.
const char kForwardInsert[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nOUTER\n"
    "0\nINSERT\n8\n0\n2\nINNER\n10\n1.0\n20\n1.0\n30\n0.0\n0\nENDBLK\n8\n0\n"
    "0\nBLOCK\n8\n0\n2\nINNER\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nINNER\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
    "0\nENDBLK\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nINSERT\n8\n0\n2\nOUTER\n10\n5.0\n20\n5.0\n30\n0.0\n"
    "0\nINSERT\n8\n0\n2\nINNER\n10\n9.0\n20\n9.0\n30\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(DxfWriteTest, EveryBlockKeepsTheInsertsThatReferToIt) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  for (const std::string& name : files) {
    std::string path = vvtest::TestDataPath(name);
    SCOPED_TRACE(name);
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    if (!d) continue;
    HandleBag kept = kept_references(d);
    EXPECT_EQ(kept, to_known_blocks(d, inserts_by_block(d)));
    // R2000 lists them with the block, in DXF and in DWG.
    if (d->version != TK_VERSION_AC1015) {
      tk_close_drawing(d);
      continue;
    }
    std::string dxf = dir + "/refs.dxf", dwg = dir + "/refs.dwg";
    ASSERT_EQ(tk_save_drawing(d, dxf.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    ASSERT_EQ(tk_save_drawing(d, dwg.c_str(), TK_FILE_DWG, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    EXPECT_EQ(listed_references(dxf), kept);
    std::map<uint64_t, uint64_t> layouts = block_layouts(d);
    tk_close_drawing(d);
    TkDrawing* back = tk_open_drawing(dwg.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(kept_references(back), kept);
    // The layout stands after the list: a list of the wrong length would move it.
    EXPECT_EQ(block_layouts(back), layouts);
    tk_close_drawing(back);
  }
}

TEST_F(DxfWriteTest, AnInsertOfABlockDefinedLaterIsKeptWithIt) {
  std::string path = dir + "/forward.dxf";
  std::ofstream(path, std::ios::binary) << kForwardInsert;
  TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  HandleBag walked = inserts_by_block(d);
  size_t count = 0;
  for (const auto& [block, inserts] : walked) count += inserts.size();
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(kept_references(d), to_known_blocks(d, walked));
  tk_close_drawing(d);
}
