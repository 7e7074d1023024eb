// Values the writers must carry through a save that the drawings of the shared test data do not
// show: the older single dimension-unit setting with its fraction forms, a multiline style's
// flags between the DXF and DWG forms, binary extended data longer than one DXF group holds,
// extended data of an application the drawing does not name, an R13 file's light polylines, a
// block an older file marked deleted, an OLE frame's graphics and the proxy entities of a DXF
// file. Each drawing is made in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/save_fixture.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

class SaveValues : public write_test::SaveFixture {
 protected:
  void SetUp() override { write_test::start_toolkit_in_folder("vv-savevalues", &dir); }
};

// The integer value of the first group of that code after `from` in a text DXF; -99999 when
// there is none.
long group_after(const std::string& text, const std::string& from, int code) {
  size_t at = text.find(from);
  if (at == std::string::npos) return -99999;
  char head[16];
  std::snprintf(head, sizeof head, "\n%3d\n", code);
  at = text.find(head, at);
  if (at == std::string::npos) return -99999;
  return std::strtol(text.c_str() + at + std::strlen(head), nullptr, 10);
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

struct Layout {
  uint8_t kind;
  TkVersion version;
  const char* name;
};
const Layout kBitStreamLayouts[] = {
    {TK_FILE_DWG, TK_VERSION_AC1012, "R13 DWG"},   {TK_FILE_DWG, TK_VERSION_AC1014, "R14 DWG"},
    {TK_FILE_DWG, TK_VERSION_AC1015, "R2000 DWG"}, {TK_FILE_TEXT_DXF, TK_VERSION_AC1012, "R13 DXF"},
    {TK_FILE_TEXT_DXF, TK_VERSION_AC1014, "R14 DXF"}, {TK_FILE_TEXT_DXF, TK_VERSION_AC1015, "R2000 DXF"},
    {TK_FILE_BINARY_DXF, TK_VERSION_AC1014, "R14 binary DXF"},
};

// R2000 keeps the unit (DIMLUNIT) and the fraction format (DIMFRAC) apart; R13 and R14 have one
// setting, DIMUNIT, whose values 6 and 7 are the fraction forms of 4 and 5 and whose 8 is 6
// (Windows desktop). Every pair reopens as it was, from every release that can hold it.
TEST_F(SaveValues, DimensionUnitAndFractionFormInEveryLayout) {
  struct Case {
    int16_t unit, fraction;
    int16_t r14_dxf;  // the older setting's value in an R13/R14 DXF
  };
  const Case cases[] = {{2, 0, 2}, {4, 0, 4}, {4, 2, 6}, {5, 2, 7}, {5, 0, 5}, {6, 0, 8}};
  for (const Layout& l : kBitStreamLayouts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.name) + " DIMLUNIT " + std::to_string(c.unit) + " DIMFRAC " +
                   std::to_string(c.fraction));
      TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(TK_VERSION_AC1015));
      ASSERT_NE(d, nullptr);
      d->header->dimlunit = c.unit;
      d->header->dimfrac = c.fraction;
      std::string path = dir + "/units";
      ASSERT_EQ(tk_save_drawing(d, path.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      tk_close_drawing(d);
      if (l.kind == TK_FILE_TEXT_DXF && l.version < TK_VERSION_AC1015) {
        EXPECT_EQ(group_after(text_of(path), "$DIMUNIT\n", 70), c.r14_dxf);
      }
      TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      EXPECT_EQ(back->header->dimlunit, c.unit);
      EXPECT_EQ(back->header->dimfrac, c.fraction);
      tk_close_drawing(back);
    }
  }
}

// The stored flags are the DXF form: fill 1, joints 2, start square 16, start inner arcs 32,
// start round 64, end square 256, end inner arcs 512, end round 1024. A DWG file holds fill and
// joints, and the arcs and round ends of each cap, the other way round; every flag comes back
// from every layout, and a DXF of an R13 DWG names them as the DWG's own program would.
TEST_F(SaveValues, MultilineStyleFlagsInEveryLayout) {
  for (uint16_t flags : {uint16_t(0x01), uint16_t(0x02), uint16_t(0x20 | 0x400),
                         uint16_t(0x40 | 0x200), uint16_t(0x10 | 0x100 | 0x01)}) {
    for (const Layout& l : kBitStreamLayouts) {
      SCOPED_TRACE(std::string(l.name) + " flags " + std::to_string(flags));
      TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(TK_VERSION_AC1015));
      ASSERT_NE(d, nullptr);
      TkHandle style{};
      ASSERT_EQ(tk_object_first_of_type(d, TK_OBJ_MLINESTYLE, &style), 1);
      TkObjectHeader h;
      auto* v = new TkObjectData;
      ASSERT_EQ(tk_object_get(d, &style, &h, v), 1);
      v->mlinestyle.flags = flags;
      ASSERT_EQ(tk_object_replace(d, &h, v), 1);
      delete v;
      std::string path = dir + "/style";
      ASSERT_EQ(tk_save_drawing(d, path.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      tk_close_drawing(d);
      if (l.kind == TK_FILE_TEXT_DXF) {
        EXPECT_EQ(group_after(text_of(path), "AcDbMlineStyle\n", 70), flags)
            << "the stored flags are the file's";
      }
      TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      ASSERT_EQ(tk_object_first_of_type(back, TK_OBJ_MLINESTYLE, &style), 1);
      auto* w = new TkObjectData;
      ASSERT_EQ(tk_object_get(back, &style, &h, w), 1);
      EXPECT_EQ(w->mlinestyle.flags, flags);
      delete w;
      tk_close_drawing(back);
    }
  }
}

// The DWG form of each DXF flag, as the file formats name them (fill on is 1 in DXF and 2 in
// DWG; a start cap's inner arcs are 32 in DXF and 64 in DWG; an end cap's round end is 1024 in
// DXF and 512 in DWG); the square caps stand alike.
TEST(MultilineStyleFlags, DwgFormOfEachDxfFlag) {
  const uint16_t pairs[][2] = {{0x01, 0x02}, {0x02, 0x01}, {0x10, 0x10},   {0x20, 0x40},
                               {0x40, 0x20}, {0x100, 0x100}, {0x200, 0x400}, {0x400, 0x200},
                               {0x01 | 0x20 | 0x400, 0x02 | 0x40 | 0x200}};
  for (const auto& p : pairs) {
    EXPECT_EQ(tk_mlstyle_flags_exchange(p[0]), p[1]) << p[0];
    EXPECT_EQ(tk_mlstyle_flags_exchange(p[1]), p[0]) << p[1];
  }
}

// A LINE with extended data: the ACAD application's items, then a binary chunk of the given
// length.
TkDrawing* line_with_chunk(size_t length, const TkHandle* foreign_app) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(TK_VERSION_AC1015));
  if (!d) return nullptr;
  TkHandle acad{};
  if (!tk_appid_find(d, "ACAD", &acad)) return d;
  TkEntityHeader h{};
  TkEntityData data;
  h.kind = TK_LINE;
  tk_init_entity(d, &h, &data);
  tk_next_handle(d, nullptr, 0, &h.handle);
  double p[6] = {0, 0, 0, 10, 5, 0};
  for (int i = 0; i < 6; ++i) tk_data_put(&data, 8 * size_t(i), p[i]);
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(blob);
  auto add = [&](uint16_t code, const void* value, uint16_t n) {
    TkXdataItem item{};
    item.code = code;
    item.length = n;
    std::memcpy(item.value, value, n);
    xdata_append_item(w, &item);
  };
  add(1001, acad.bytes, 8);
  add(1000, "Vellview", 9);
  std::vector<uint8_t> chunk(length);
  for (size_t i = 0; i < length; ++i) chunk[i] = uint8_t(i * 7 + 3);
  add(1004, chunk.data(), uint16_t(length));
  add(1070, "\x2C\x01", 2);
  if (foreign_app) {
    add(1001, foreign_app->bytes, 8);
    add(1070, "\x05\x00", 2);
  }
  blob_close_write(w);
  h.xdata = blob;
  tk_add_entity(d, &d->model_entities, &h, &data);
  return d;
}

// The binary chunk of the first LINE's extended data: its pieces joined, and how many there are.
std::vector<uint8_t> chunk_of(TkDrawing* d, int* pieces) {
  std::vector<uint8_t> out;
  *pieces = 0;
  for (const TkLink* l = list_first(&d->model_entities); l; l = l->next) {
    TkEntityHeader h{};
    TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind != TK_LINE || !h.xdata) continue;
    TkBlob* r = blob_open_read(h.xdata);
    TkXdataItem item;
    while (r && xdata_read_item(r, &item))
      if (item.code == 1004) out.insert(out.end(), item.value, item.value + item.length), ++*pieces;
    if (r) blob_close(r);
    break;
  }
  return out;
}

// A chunk longer than the 127 bytes of one DXF group goes out as several, none cut; DWG keeps
// it in one item up to 255 bytes. Every byte comes back in every layout.
TEST_F(SaveValues, LongBinaryExtendedDataIsSplitNeverCut) {
  const Layout layouts[] = {
      {TK_FILE_DWG, TK_VERSION_AC1014, "R14 DWG"},
      {TK_FILE_DWG, TK_VERSION_AC1015, "R2000 DWG"},
      {TK_FILE_DWG, TK_VERSION_AC1009, "R12 DWG"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1015, "R2000 DXF"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1009, "R12 DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1015, "R2000 binary DXF"},
  };
  for (size_t length : {size_t(127), size_t(128), size_t(200), size_t(255)}) {
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(length) + " bytes");
      TkDrawing* d = line_with_chunk(length, nullptr);
      ASSERT_NE(d, nullptr);
      int pieces = 0;
      std::vector<uint8_t> before = chunk_of(d, &pieces);
      ASSERT_EQ(before.size(), length);
      std::string path = dir + "/chunk";
      ASSERT_EQ(tk_save_drawing(d, path.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      EXPECT_EQ(tk_last_save_report()->xdata_items_dropped, 0u);
      tk_close_drawing(d);
      TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      EXPECT_EQ(chunk_of(back, &pieces), before);
      EXPECT_EQ(pieces, l.kind == TK_FILE_DWG ? 1 : int((length + 126) / 127));
      tk_close_drawing(back);
    }
  }
}

// Items of an application that has no APPID record cannot be named in the file: they are left
// out and counted in the save report, the others kept.
TEST_F(SaveValues, ExtendedDataOfAnUnnamedApplicationIsCounted) {
  for (const Layout& l : kBitStreamLayouts) {
    SCOPED_TRACE(l.name);
    TkHandle stranger{};
    stranger.bytes[6] = 0x7F;
    stranger.bytes[7] = 0xEE;
    TkDrawing* d = line_with_chunk(16, &stranger);
    ASSERT_NE(d, nullptr);
    std::string path = dir + "/stranger";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    EXPECT_EQ(tk_last_save_report()->xdata_items_dropped, 2u);
    tk_close_drawing(d);
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    int pieces = 0;
    EXPECT_EQ(chunk_of(back, &pieces).size(), 16u);
    tk_close_drawing(back);
  }
}

// A name that holds a character outside the code page, kept as its "\U+" escape, goes to a
// release before R13 with '_' in the escape's place (its readers refuse a backslash in a table
// name); R13 and later keep the escape. The entity on the layer follows it.
TEST_F(SaveValues, AnEscapedNameBecomesWhatTheReleaseHolds) {
  struct Case {
    TkVersion version;
    const char* written;
  };
  const Case cases[] = {{TK_VERSION_AC1009, "PLAN_A"}, {TK_VERSION_AC1006, "PLAN_A"},
                        {TK_VERSION_AC1014, "PLAN\\U+4E2DA"}, {TK_VERSION_AC1015, "Plan\\U+4E2DA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(TK_VERSION_AC1015));
    ASSERT_NE(d, nullptr);
    TkLayerRecord layer;
    tk_init_layer_record(d, &layer);
    std::snprintf(layer.name, sizeof layer.name, "%s", "Plan\\U+4E2DA");
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &layer.handle), 1);
    ASSERT_EQ(tk_layer_add(d, &layer), 1);
    TkEntityHeader h{};
    TkEntityData data;
    h.kind = TK_LINE;
    tk_init_entity(d, &h, &data);
    tk_next_handle(d, nullptr, 0, &h.handle);
    h.layer = layer.handle;
    tk_data_put(&data, 24, 1.0);
    ASSERT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
    std::string path = dir + "/names.dxf";
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, c.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    std::string text = text_of(path);
    EXPECT_NE(text.find(std::string("\n") + c.written + "\n"), std::string::npos);
    if (c.version < TK_VERSION_AC1012) {
      EXPECT_EQ(text.find("\\U+"), std::string::npos);
    }
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    TkHandle found{};
    EXPECT_EQ(tk_layer_find(back, c.written, &found), 1);
    tk_close_drawing(back);
  }
}

// A DXF file that gives two entities one handle is repaired by its reader (the second gets a
// fresh handle); the drawing then saves in every bit-stream layout like any other and reopens
// with both entities.
TEST_F(SaveValues, ADrawingWithRepairedHandlesSaves) {
  const char* dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n5\n30\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
      "0\nLINE\n5\n30\n8\n0\n10\n2.0\n20\n0.0\n30\n0.0\n11\n3.0\n21\n1.0\n31\n0.0\n"
      "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/twice.dxf";
  std::ofstream(in, std::ios::binary) << dxf;
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  for (const Layout& l : kBitStreamLayouts) {
    if (l.version == TK_VERSION_AC1015) continue;  // an R14 drawing is not saved as R2000
    SCOPED_TRACE(l.name);
    std::string out = dir + "/twice.out";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(list_count(&back->model_entities), 2);
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

// The handles in a written text DXF (groups 5 and 105) and, per table, the handle of its control
// and the owners its records name.
struct DxfHandles {
  std::map<std::string, int> uses;
  std::map<std::string, std::string> control;             // table name -> its handle
  std::map<std::string, std::set<std::string>> owners;    // record kind -> owners named
};

DxfHandles handles_of(const std::string& text) {
  DxfHandles out;
  std::istringstream in(text);
  std::string code, value, entity, table;
  while (std::getline(in, code) && std::getline(in, value)) {
    int c = std::atoi(code.c_str());
    if (c == 0) entity = value;
    if (c == 2 && entity == "TABLE") table = value;
    if (c == 5 || c == 105) {
      ++out.uses[value];
      if (entity == "TABLE") out.control[table] = value;
    }
    if (c == 330 && entity != "TABLE" && entity == table) out.owners[entity].insert(value);
  }
  return out;
}

// A file may repeat a handle between a table's control and a record (or two controls): the
// reader knows the control by its handle alone and cannot renumber it. Every save gives the
// control a fresh handle: the record keeps its own, so references to it still find it, and
// the table's records are owned by their control under its new handle. Saved in every DWG
// release and as DXF, the drawing reads back whole, with no handle twice in the file.
TEST_F(SaveValues, AControlSharingItsHandleGetsAFreshOneOnSave) {
  struct Case {
    const char* what;
    const char* line;         // the LINE's handle
    const char* layer_a;      // layer A's handle
    const char* ltype_table;  // the LTYPE control's handle; none: no LTYPE table
  };
  const Case cases[] = {
      {"a LINE repeats the LAYER table's handle", "2", "11", nullptr},
      {"a layer repeats its table's handle", "30", "2", nullptr},
      {"two tables share one handle", "30", "11", "2"},
  };
  struct Target {
    uint8_t kind;
    TkVersion version;
  };
  std::vector<Target> targets;
  for (int v = TK_VERSION_AC1002; v <= TK_VERSION_AC1015; ++v)
    targets.push_back({uint8_t(TK_FILE_DWG), TkVersion(v)});
  targets.push_back({uint8_t(TK_FILE_TEXT_DXF), TK_VERSION_AC1015});
  for (const Case& c : cases) {
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n";
    if (c.ltype_table)
      dxf += std::string("0\nTABLE\n2\nLTYPE\n5\n") + c.ltype_table +
             "\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
             "0\nLTYPE\n5\n14\n330\n" + c.ltype_table +
             "\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\nCONTINUOUS\n"
             "70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n0\nENDTAB\n";
    dxf += std::string(
               "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n2\n"
               "0\nLAYER\n5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
               "2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
               "0\nLAYER\n5\n") + c.layer_a +
           "\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
           "2\nA\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n" + c.line +
           "\n100\nAcDbEntity\n8\nA\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n"
           "11\n1.0\n21\n1.0\n31\n0.0\n0\nENDSEC\n0\nEOF\n";
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(c.what) + ", " + write_test::layout_name(t.kind) + " " +
                   std::to_string(int(t.version)));
      std::string in = dir + "/repeats.dxf";
      std::ofstream(in, std::ios::binary) << dxf;
      TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
      ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
      std::string out = dir + "/repeats.out";
      ASSERT_EQ(tk_save_drawing(d, out.c_str(), t.kind, t.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      tk_close_drawing(d);
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      ASSERT_EQ(list_count(&back->model_entities), 1);
      TkEntityHeader h{};
      TkEntityData data;
      ASSERT_EQ(entity_unpack(list_first(&back->model_entities), &h, &data, nullptr, nullptr), 1);
      EXPECT_EQ(h.kind, TK_LINE);
      TkLayerRecord layer{};
      ASSERT_EQ(tk_layer_get(back, &h.layer, &layer), 1);
      EXPECT_STREQ(layer.name, "A");
      if (t.version >= TK_VERSION_AC1012) {
        char hex[20];
        handle_to_hex(&h.handle, hex);
        EXPECT_STREQ(hex, c.line) << "the record keeps its handle";
        for (int i = 0; i < 10; ++i) {
          if (!tk_handle_is_null(&back->fixed[i])) {
            EXPECT_EQ(hidx_lookup(&back->index, &back->fixed[i]), nullptr) << "control " << i;
          }
        }
      }
      tk_close_drawing(back);
      if (t.kind != TK_FILE_TEXT_DXF) continue;
      DxfHandles written = handles_of(text_of(out));
      for (const auto& [handle, n] : written.uses) EXPECT_EQ(n, 1) << "handle " << handle;
      for (const char* table : {"LAYER", "LTYPE"})
        EXPECT_EQ(written.owners[table], std::set<std::string>{written.control[table]})
            << table << " records are owned by their table";
    }
  }
}

// R13 has no light polyline: an R13 file holds a POLYLINE, its VERTEX records and a SEQEND in
// its place, with handles above every handle of the drawing; R14 keeps the LWPOLYLINE.
TEST_F(SaveValues, AnR13FileHoldsALightPolylineAsAPolyline) {
  const char* dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n5\n30\n8\n0\n90\n3\n70\n1\n"
      "10\n0.0\n20\n0.0\n10\n4.0\n20\n0.0\n42\n0.5\n10\n4.0\n20\n3.0\n"
      "0\nLINE\n5\n31\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
      "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/light.dxf";
  std::ofstream(in, std::ios::binary) << dxf;
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  struct Case {
    TkVersion version;
    bool expanded;
  };
  for (const Case& c : {Case{TK_VERSION_AC1012, true}, Case{TK_VERSION_AC1014, false}}) {
    SCOPED_TRACE(c.version);
    std::string out = dir + "/light.dwg";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, c.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    std::vector<uint16_t> kinds;
    int bulges = 0;
    for (const TkLink* l = list_first(&back->model_entities); l; l = l->next) {
      TkEntityHeader h{};
      TkEntityData data;
      ASSERT_EQ(entity_unpack(l, &h, &data, nullptr, nullptr), 1);
      kinds.push_back(h.kind);
      if (h.kind == TK_VERTEX && tk_data_get<double>(&data, 56) == 0.5) ++bulges;
    }
    uint16_t lw = tk_class_lwpolyline(back);
    if (c.expanded) {
      EXPECT_EQ(kinds, (std::vector<uint16_t>{TK_POLYLINE, TK_VERTEX, TK_VERTEX, TK_VERTEX,
                                              TK_SEQEND, TK_LINE}));
      EXPECT_EQ(bulges, 1);
    } else {
      ASSERT_EQ(kinds.size(), 2u);
      EXPECT_EQ(kinds[0], lw);
    }
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

}  // namespace

namespace {

// The names of a drawing's ordinary blocks in list order, and the block names of its model-space
// INSERTs in entity order.
std::vector<std::string> block_names(TkDrawing* d) {
  std::vector<std::string> out;
  TkBlockRecord b;
  block_list_rewind(d);
  while (block_list_next(d, &b))
    if (b.name[0] != '*') out.push_back(b.name);
  return out;
}

std::vector<std::string> inserted_names(TkDrawing* d) {
  std::vector<std::string> out;
  for (const TkLink* l = list_first(&d->model_entities); l; l = l->next) {
    TkEntityHeader h{};
    TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind != TK_INSERT) continue;
    TkHandle block = tk_data_get<TkHandle>(&data, TK_INSERT_BLOCK);
    TkBlockRecord b;
    out.push_back(tk_block_get(d, &block, &b) ? b.name : "?");
  }
  return out;
}

}  // namespace

// A block that an older DWG file marks deleted stays in the drawing's list only for its place
// in the file's block table. No layout writes it again: the older DWG layout keeps its place
// with a deleted record, which its reader passes over; every other layout leaves it out. The
// blocks after it keep their INSERTs.
TEST_F(SaveValues, ADeletedBlockIsNotWrittenAgain) {
  std::string blocks;
  for (const char* name : {"ALPHA", "GONE", "GAMMA"})
    blocks += std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\n" +
              name + "\n0\nCIRCLE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n0\nENDBLK\n8\n0\n";
  std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                    "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n"
                    "0\nSECTION\n2\nENTITIES\n"
                    "0\nINSERT\n8\n0\n2\nALPHA\n10\n0.0\n20\n0.0\n30\n0.0\n"
                    "0\nINSERT\n8\n0\n2\nGAMMA\n10\n5.0\n20\n0.0\n30\n0.0\n"
                    "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/deleted.dxf";
  std::ofstream(in, std::ios::binary) << dxf;
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  ASSERT_EQ(block_names(d), (std::vector<std::string>{"ALPHA", "GONE", "GAMMA"}));
  TkHandle gone{};
  ASSERT_EQ(tk_find_record_by_name(d, "GONE", &gone), 1);
  TkBlockRecord record;
  ASSERT_EQ(tk_block_get(d, &gone, &record), 1);
  record.skip_mark = 1;  // as the older DWG reader marks a deleted block
  ASSERT_EQ(tk_block_put(d, &record), 1);
  const Layout layouts[] = {
      {TK_FILE_DWG, TK_VERSION_AC1009, "R12 DWG"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1009, "R12 DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1009, "R12 binary DXF"},
      {TK_FILE_DWG, TK_VERSION_AC1012, "R13 DWG"},
      {TK_FILE_DWG, TK_VERSION_AC1014, "R14 DWG"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1012, "R13 DXF"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1014, "R14 DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1014, "R14 binary DXF"},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    std::string out = dir + "/deleted.out";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), l.kind, l.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    if (l.kind == TK_FILE_TEXT_DXF) {
      EXPECT_EQ(text_of(out).find("\nGONE\n"), std::string::npos);
    }
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(block_names(back), (std::vector<std::string>{"ALPHA", "GAMMA"}));
    EXPECT_EQ(inserted_names(back), (std::vector<std::string>{"ALPHA", "GAMMA"}));
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

namespace {

// Whether the bytes stand in the file at any bit position (a bit-stream file keeps its raw bytes
// wherever the fields before them end).
bool holds_at_some_bit(const std::vector<uint8_t>& file, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || file.size() <= bytes.size()) return false;
  std::vector<uint8_t> shifted(file.size() - 1);
  for (int bit = 0; bit < 8; ++bit) {
    for (size_t i = 0; i + 1 < file.size(); ++i)
      shifted[i] = uint8_t((file[i] << bit) | (bit ? file[i + 1] >> (8 - bit) : 0));
    if (std::search(shifted.begin(), shifted.end(), bytes.begin(), bytes.end()) != shifted.end())
      return true;
  }
  return false;
}

}  // namespace

// An OLE frame carries graphics of its own in the DWG header: one extents record with the
// frame's corners, so that a program without the OLE server still knows where it stands.
TEST_F(SaveValues, AnOleFrameCarriesItsExtentsAsGraphics) {
  const char* dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
      "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nOLE2FRAME\n2\nAcDbOle2Frame\n3\n\"\"\n90\n0\n"
      "280\n0\n281\n1\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nOLE2FRAME\n5\n30\n8\n0\n100\nAcDbOle2Frame\n70\n2\n"
      "10\n1.0\n20\n8.0\n30\n0.0\n11\n11.0\n21\n2.0\n31\n0.0\n71\n2\n72\n0\n73\n1\n90\n4\n"
      "310\nDEADBEEF\n1\nOLE\n0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/ole.dxf";
  std::ofstream(in, std::ios::binary) << dxf;
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  ASSERT_EQ(list_count(&d->model_entities), 1);
  // Stream size 64 and one record; the record's size 56 and type 1 (extents); the two corners.
  std::vector<uint8_t> record = {64, 0, 0, 0, 1, 0, 0, 0, 56, 0, 0, 0, 1, 0, 0, 0};
  for (double v : {1.0, 8.0, 0.0, 11.0, 2.0, 0.0}) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    record.insert(record.end(), b, b + 8);
  }
  for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
    SCOPED_TRACE(v);
    std::string out = dir + "/ole.dwg";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, v, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    std::ifstream f(out, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(holds_at_some_bit(file, record));
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    EXPECT_EQ(list_count(&back->model_entities), 1);
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

namespace {

// The first entity of model space.
bool first_entity(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, int skip = 0) {
  const TkLink* l = list_first(&d->model_entities);
  for (int i = 0; l && i < skip; ++i) l = l->next;
  return l && entity_unpack(l, h, data, nullptr, nullptr);
}

std::vector<uint8_t> blob_bytes(TkBlob* blob) {
  std::vector<uint8_t> out(blob ? size_t(blob_stored_size(blob)) : 0);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  if (r && !out.empty()) blob_read(r, out.data(), out.size());
  if (r) blob_close(r);
  return out;
}

}  // namespace

// A proxy entity of a DXF file (class 500 here, 45 bits of data, a soft pointer and a hard
// owner) goes to every DWG release as a proxy entity: R13 names it by the zombie-entity class,
// R14 and R2000 by type 498; R2000 keeps the class it stands for and says its data are in DWG
// form. Its graphics, its data bits and its references, kinds and all, come back. An entity of
// a class kept as its groups goes alike, and R2000 says its data are not in DWG form.
TEST_F(SaveValues, AProxyEntityOfADxfFileGoesToEveryDwgRelease) {
  const char* dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n60\n0\nENDSEC\n"
      "0\nSECTION\n2\nCLASSES\n"
      "0\nCLASS\n1\nMYTHING\n2\nMyThing\n3\nx\n90\n0\n280\n0\n281\n1\n"
      "0\nCLASS\n1\nOTHERTHING\n2\nOtherThing\n3\nx\n90\n0\n280\n0\n281\n1\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nACAD_PROXY_ENTITY\n5\n50\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n"
      "91\n500\n92\n8\n310\n0800000000000000\n93\n45\n310\n0102030405F8\n330\n2A\n360\n2B\n94\n0\n"
      "0\nOTHERTHING\n5\n51\n100\nAcDbEntity\n8\n0\n92\n8\n310\n0800000000000000\n"
      "100\nAcDbOtherThing\n10\n1.0\n20\n2.0\n30\n3.0\n140\n0.5\n290\n1\n340\n2A\n"
      "0\nENDSEC\n0\nEOF\n";
  std::string in = dir + "/proxy.dxf";
  std::ofstream(in, std::ios::binary) << dxf;
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  TkClassRecord other;
  ASSERT_TRUE(class_find(d, "OTHERTHING", &other));
  const std::vector<uint8_t> graphics = {8, 0, 0, 0, 0, 0, 0, 0};
  struct Release {
    TkVersion version;
    const char* name;
  };
  for (const Release& r : {Release{TK_VERSION_AC1012, "R13"}, Release{TK_VERSION_AC1014, "R14"},
                           Release{TK_VERSION_AC1015, "R2000"}}) {
    SCOPED_TRACE(r.name);
    std::string out = dir + "/proxy.dwg";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, r.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    EXPECT_EQ(tk_last_save_report()->entities_written, 2u);
    EXPECT_EQ(tk_last_save_report()->entities_dropped, 0u);
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    TkClassRecord zombie;
    bool r13 = r.version == TK_VERSION_AC1012;
    if (r13) {
      ASSERT_TRUE(class_find(back, "DxfZombieEntity", &zombie));
    }
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k ? "kept as groups" : "proxy");
      TkEntityHeader h;
      TkEntityData data;
      ASSERT_TRUE(first_entity(back, &h, &data, k));
      EXPECT_EQ(h.handle.bytes[7], 0x50 + k);
      EXPECT_EQ(h.kind, 498);  // R13 too: its zombie entity class stands for a proxy
      if (r.version == TK_VERSION_AC1015) {
        EXPECT_EQ(tk_data_get<uint32_t>(&data, 0), k ? other.number : 500u);  // the class
        EXPECT_EQ(tk_data_get<uint32_t>(&data, 12), uint32_t(k));  // not in DWG form
      }
      EXPECT_EQ(blob_bytes(tk_data_blob(&data, 32)), graphics);
      std::vector<uint8_t> bytes = blob_bytes(tk_data_blob(&data, 16));
      if (k == 0) {
        // 45 bits: five bytes and the top five bits of the sixth.
        ASSERT_EQ(bytes.size(), 6u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5),
                  (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(bytes[5] & 0xF8, 0xF8);
      } else {
        EXPECT_GT(bytes.size(), 8u);  // the class's flags and number, then its groups
      }
      ASSERT_NE(tk_data_get<uint32_t>(&data, 8), 0u) << "no references";
      std::vector<uint8_t> refs = blob_bytes(tk_data_blob(&data, 24));
      const std::vector<uint8_t> want =
          k ? std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x2A, TK_REF_HARD_POINTER}
            : std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x2A, TK_REF_SOFT_POINTER,
                                   0, 0, 0, 0, 0, 0, 0, 0x2B, TK_REF_HARD_OWNER};
      EXPECT_EQ(refs, want);
    }
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

namespace {

// The old-style polylines of a drawing made for the test, one kind each: a 2D polyline of more
// vertices than the display keeps in one block, whose bulges and widths start late (beyond the
// first block) and whose default widths the other vertices take; a closed 3D polyline; a
// polyface mesh; a polygon mesh; and 2D polylines that are not drawn (on a frozen layer, on a
// layer that is off, and hidden by their own flag), which the display reads past.
std::string old_polylines_dxf() {
  std::string s =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFF\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n5\n2\n70\n3\n"
      "0\nLAYER\n5\n10\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
      "0\nLAYER\n5\n11\n2\nFROZEN\n70\n1\n62\n1\n6\nCONTINUOUS\n"
      "0\nLAYER\n5\n12\n2\nOFF\n70\n0\n62\n-3\n6\nCONTINUOUS\n"
      "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  int handle = 0x100;
  auto entity = [&](const char* kind, const char* layer) {
    char head[96];
    std::snprintf(head, sizeof head, "0\n%s\n5\n%X\n8\n%s\n", kind, handle++, layer);
    s += head;
  };
  auto group = [&](int code, double value) {
    char line[64];
    std::snprintf(line, sizeof line, "%d\n%.10g\n", code, value);
    s += line;
  };
  auto polyline = [&](const char* layer, int flags, bool hidden, double w0, double w1) {
    entity("POLYLINE", layer);
    if (hidden) group(60, 1);
    s += "66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n";
    group(70, flags);
    if (w0 != 0 || w1 != 0) {
      group(40, w0);
      group(41, w1);
    }
  };
  auto vertex = [&](const char* layer, double x, double y, double z, int flags) {
    entity("VERTEX", layer);
    group(10, x);
    group(20, y);
    group(30, z);
    group(70, flags);
  };
  auto seqend = [&](const char* layer) { entity("SEQEND", layer); };

  polyline("0", 0, false, 0.25, 0.5);
  for (int i = 0; i < 4200; ++i) {
    vertex("0", i * 0.5, (i % 7) * 0.25, 0, 0);
    if (i >= 4150 && i % 3 == 0) {
      group(40, 0.125 * (i % 5));
      group(41, 0.0625 * (i % 4 + 1));
    }
    if (i >= 4100 && i % 2 == 0) group(42, i % 4 ? 0.5 : -1.0);
  }
  seqend("0");

  polyline("0", 8 | 1, false, 0, 0);
  for (int i = 0; i < 5; ++i) vertex("0", i, i * i, 2.5 * i - 3, 32);
  seqend("0");

  polyline("0", 64, false, 0, 0);
  s += "71\n4\n72\n2\n";
  const double corners[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 5}};
  for (const auto& c : corners) vertex("0", c[0], c[1], c[2], 128 | 64);
  for (const auto& face : {std::vector<int>{1, 2, 3}, std::vector<int>{1, -3, 4, 0}}) {
    vertex("0", 0, 0, 0, 128);
    for (size_t k = 0; k < face.size(); ++k) group(71 + int(k), face[k]);
  }
  seqend("0");

  polyline("0", 16, false, 0, 0);
  s += "71\n2\n72\n3\n";
  for (int m = 0; m < 2; ++m)
    for (int n = 0; n < 3; ++n) vertex("0", n * 2.0, m * 3.0, (m + n) * 0.5, 64);
  seqend("0");

  struct Unseen {
    const char* layer;
    bool hidden;
  };
  for (const Unseen& u : {Unseen{"FROZEN", false}, Unseen{"OFF", false}, Unseen{"0", true}}) {
    polyline(u.layer, 1, u.hidden, 0.75, 0.75);
    for (int i = 0; i < 6; ++i) {
      vertex(u.layer, i * 3.0, i % 2 ? 2.0 : -2.0, 0, 0);
      if (i == 3) group(42, 0.4142135624);
      if (i == 4) {
        group(40, 0.0);
        group(41, 1.5);
      }
    }
    seqend(u.layer);
  }
  s += "0\nENDSEC\n0\nEOF\n";
  return s;
}

// What the writers must carry of each record of a polyline: its kind, layer, hidden flag, and
// every value of its data that a POLYLINE or VERTEX holds (bulge, flags, the mesh and face
// counts and indexes, and a vertex's widths as they are drawn: a width of 0 is the polyline's
// default, which a writer of a DWG that holds both widths of every vertex writes out).
struct PolylineRecord {
  uint16_t kind;
  std::string layer;
  bool hidden;
  std::vector<double> values;
  std::vector<int> numbers;
  bool operator==(const PolylineRecord& o) const {
    return kind == o.kind && layer == o.layer && hidden == o.hidden && values == o.values &&
           numbers == o.numbers;
  }
};

std::ostream& operator<<(std::ostream& out, const PolylineRecord& r) {
  out << tk_entity_kind_name(r.kind) << " on " << r.layer << (r.hidden ? " hidden" : "") << " (";
  for (double v : r.values) out << v << ' ';
  out << "/ ";
  for (int n : r.numbers) out << n << ' ';
  return out << ")";
}

std::vector<PolylineRecord> polyline_records(TkDrawing* d, bool keeps_hidden) {
  std::vector<PolylineRecord> out;
  double default_width[2] = {0, 0};
  for (const TkLink* l = list_first(&d->model_entities); l; l = l->next) {
    TkEntityHeader h{};
    TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr)) {
      ADD_FAILURE() << "a damaged record";
      break;
    }
    PolylineRecord r{h.kind, "?", keeps_hidden && (h.flags & TK_ENTITY_INVISIBLE) != 0, {}, {}};
    TkLayerRecord layer;
    if (tk_layer_get(d, &h.layer, &layer)) r.layer = layer.name;
    auto doubles = [&](std::initializer_list<size_t> at) {
      for (size_t a : at) r.values.push_back(tk_data_get<double>(&data, a));
    };
    auto shorts = [&](std::initializer_list<size_t> at) {
      for (size_t a : at) r.numbers.push_back(tk_data_get<int16_t>(&data, a));
    };
    if (h.kind == TK_POLYLINE) {
      doubles({0, 8, 16});
      shorts({34, 30, 32, 26, 28, 24});
      default_width[0] = tk_data_get<double>(&data, 8);
      default_width[1] = tk_data_get<double>(&data, 16);
    } else if (h.kind == TK_VERTEX) {
      doubles({0, 8, 16, 56});
      for (int k = 0; k < 2; ++k) {
        const double w = tk_data_get<double>(&data, 32 + 8 * size_t(k));
        r.values.push_back(w != 0 ? w : default_width[k]);
      }
      shorts({24, 74, 82, 90, 98});
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// Old-style polylines of every kind keep their vertices, widths, bulges and flags through each
// writer of each release that holds them all, read back record for record as the source was.
TEST_F(SaveValues, OldPolylinesKeepTheirVerticesThroughEveryWriter) {
  const std::string in = dir + "/polylines.dxf";
  std::ofstream(in, std::ios::binary) << old_polylines_dxf();
  TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  ASSERT_EQ(polyline_records(d, true).size(), 4202u + 7 + 8 + 8 + 3 * 8)
      << "records as read from the source";
  const Layout layouts[] = {
      {TK_FILE_DWG, TK_VERSION_AC1009, "R12 DWG"},       {TK_FILE_DWG, TK_VERSION_AC1012, "R13 DWG"},
      {TK_FILE_DWG, TK_VERSION_AC1014, "R14 DWG"},       {TK_FILE_DWG, TK_VERSION_AC1015, "R2000 DWG"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1009, "R12 DXF"},  {TK_FILE_TEXT_DXF, TK_VERSION_AC1012, "R13 DXF"},
      {TK_FILE_TEXT_DXF, TK_VERSION_AC1014, "R14 DXF"},  {TK_FILE_TEXT_DXF, TK_VERSION_AC1015, "R2000 DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1009, "R12 binary DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1014, "R14 binary DXF"},
      {TK_FILE_BINARY_DXF, TK_VERSION_AC1015, "R2000 binary DXF"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string out = dir + "/polylines.out";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), layout.kind, layout.version, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
    ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    // The entity's own invisibility came with R13: an older file has no place for it.
    const bool keeps_hidden = layout.version >= TK_VERSION_AC1012;
    const std::vector<PolylineRecord> source = polyline_records(d, keeps_hidden);
    const std::vector<PolylineRecord> read = polyline_records(back, keeps_hidden);
    tk_close_drawing(back);
    ASSERT_EQ(read.size(), source.size());
    int differing = 0;
    for (size_t i = 0; i < read.size(); ++i)
      if (!(read[i] == source[i]) && ++differing <= 5)
        ADD_FAILURE() << "record " << i << ": written " << source[i] << ", read again " << read[i];
    EXPECT_EQ(differing, 0);
  }
  tk_close_drawing(d);
}
