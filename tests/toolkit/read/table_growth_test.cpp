// Loads of DXF files with large symbol tables (and many classes) cost in proportion to their
// records: the look-ups by name that the load makes for each record and each entity (is the name
// taken? which layer, linetype, block or class does the entity name? which number does the next
// class take?) and those of a class by its number, which every object of a class takes in a DXF
// and in an AC1015 DWG, are counted through the drawing's count of compared
// names, so the test measures growth and not seconds. Drawings exported from mapping and plant
// programs hold tens of thousands of layers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/read/dwg13_drawing.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"

namespace {

using dxf_test::TextDxf;

std::string hex(unsigned value) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", value);
  return b;
}

std::string numbered(const char* lead, int i) { return lead + std::to_string(i); }

void line(TextDxf& f, const std::string& layer, const std::string& linetype) {
  f.g(0, "LINE").g(8, layer);
  if (!linetype.empty()) f.g(6, linetype);
  f.g(10, 0.0).g(20, 0.0).g(30, 0.0).g(11, 1.0).g(21, 1.0).g(31, 0.0);
}

// n layers, each with the linetype of its own number when there are n linetypes too, and one
// line on each layer (the entity loader looks each one up by name).
TextDxf layers_and_linetypes(int layers, int linetypes) {
  TextDxf f;
  f.section("HEADER").g(9, "$ACADVER").g(1, "AC1009").endsec();
  f.section("TABLES");
  f.g(0, "TABLE").g(2, "LTYPE").g(70, std::to_string(linetypes));
  for (int i = 0; i < linetypes; ++i)
    f.g(0, "LTYPE").g(2, numbered("Dash", i)).g(70, "0").g(3, "").g(72, "65").g(73, "0").g(40, 0.0);
  f.g(0, "ENDTAB");
  f.g(0, "TABLE").g(2, "LAYER").g(70, std::to_string(layers));
  for (int i = 0; i < layers; ++i) {
    f.g(0, "LAYER").g(2, numbered("Layer", i)).g(70, "0").g(62, "7");
    f.g(6, i < linetypes ? numbered("DASH", i) : std::string("CONTINUOUS"));
  }
  f.g(0, "ENDTAB").endsec();
  f.section("ENTITIES");
  for (int i = 0; i < layers; ++i) line(f, numbered("LAYER", i), "");
  for (int i = 0; i < linetypes; ++i) line(f, "0", numbered("dash", i));
  f.endsec().eof();
  return f;
}

// A release 2000 file of n blocks of one line each, with their BLOCK_RECORD table, and one
// INSERT of each block.
TextDxf blocks(int n) {
  TextDxf f;
  f.section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").endsec();
  f.section("TABLES").g(0, "TABLE").g(2, "BLOCK_RECORD").g(5, "1").g(70, std::to_string(n + 2));
  auto record = [&](unsigned handle, const std::string& name) {
    f.g(0, "BLOCK_RECORD").g(5, hex(handle)).g(330, "1").g(100, "AcDbSymbolTableRecord")
        .g(100, "AcDbBlockTableRecord").g(2, name);
  };
  record(0x10, "*Model_Space");
  record(0x11, "*Paper_Space");
  for (int i = 0; i < n; ++i) record(0x100 + 4 * i, numbered("Part", i));
  f.g(0, "ENDTAB").endsec();
  f.section("BLOCKS");
  for (int i = 0; i < n; ++i) {
    const unsigned h = 0x100 + 4 * i;
    const std::string name = numbered("Part", i);
    f.g(0, "BLOCK").g(5, hex(h + 1)).g(330, hex(h)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockBegin").g(2, name).g(70, "0").g(10, 0.0).g(20, 0.0).g(30, 0.0).g(3, name);
    f.g(0, "LINE").g(5, hex(h + 2)).g(330, hex(h)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
        .g(10, 0.0).g(20, 0.0).g(30, 0.0).g(11, 1.0).g(21, 1.0).g(31, 0.0);
    f.g(0, "ENDBLK").g(5, hex(h + 3)).g(330, hex(h)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockEnd");
  }
  f.endsec().section("ENTITIES");
  for (int i = 0; i < n; ++i)
    f.g(0, "INSERT").g(5, hex(0x800000 + i)).g(330, "10").g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockReference").g(2, numbered("PART", i)).g(10, 0.0).g(20, 0.0).g(30, 0.0);
  f.endsec().eof();
  return f;
}

// A release 2000 file of n classes of its own and n entities of a kind no class defines: the
// reader numbers each class after the largest number so far, and looks each entity's kind up
// among the classes by name (making a class for the first few such names).
TextDxf classes(int n) {
  TextDxf f;
  f.section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").endsec();
  f.section("CLASSES");
  for (int i = 0; i < n; ++i)
    f.g(0, "CLASS").g(1, numbered("VVCLASS", i)).g(2, numbered("AcDbVvClass", i)).g(3, "VV")
        .g(90, "0").g(280, "0").g(281, "1");
  f.endsec().section("ENTITIES");
  for (int i = 0; i < n; ++i)
    f.g(0, "VVSTRANGE").g(5, hex(0x100 + i)).g(100, "AcDbEntity").g(8, "0");
  f.endsec().eof();
  return f;
}

// A release 2000 drawing of n object classes of its own and one object of each, which the load
// takes the class of by its number: as a DXF, or as a DWG (whose object walk asks each object's
// class by number before reading it).
constexpr int kFirstObject = 0x1000;

std::vector<uint8_t> class_objects_dxf(int n) {
  TextDxf f;
  f.section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").endsec();
  f.section("CLASSES");
  for (int i = 0; i < n; ++i)
    f.g(0, "CLASS").g(1, numbered("VVOBJECT", i)).g(2, numbered("AcDbVvObject", i)).g(3, "VV")
        .g(90, "0").g(280, "0").g(281, "0");
  f.endsec().section("OBJECTS");
  f.g(0, "DICTIONARY").g(5, "C").g(330, "0").g(100, "AcDbDictionary").g(281, "1");
  for (int i = 0; i < n; ++i)
    f.g(0, numbered("VVOBJECT", i)).g(5, hex(unsigned(kFirstObject + i))).g(330, "C")
        .g(100, numbered("AcDbVvObject", i)).g(70, std::to_string(i % 1000));
  f.endsec().eof();
  return {f.out.begin(), f.out.end()};
}

std::vector<uint8_t> class_objects_dwg(int n) {
  dwg13_fixture::Drawing drawing;
  drawing.layout.handseed = uint64_t(kFirstObject + n + 1);
  for (int i = 0; i < n; ++i) {
    const uint16_t number = uint16_t(TK_FIRST_CLASS_NUMBER + i);
    drawing.layout.classes.push_back({number, numbered("VVOBJECT", i), TK_CLASS_ITEM_OBJECT});
    drawing.layout.objects.push_back(
        {uint64_t(kFirstObject + i),
         dwg13_fixture::object_data(number, uint64_t(kFirstObject + i), false,
                                    [i](TkBitWriter* w) { bits_write_bs(w, int16_t(i % 1000)); },
                                    [](TkBitWriter* w) {
                                      const TkHandle owner = dwg13_fixture::handle_of(0xC), none{};
                                      bits_write_handle(w, &owner, 0x40);
                                      bits_write_handle(w, &none, 0x30);
                                    })});
  }
  return drawing.build();
}

std::vector<uint8_t> text_of(const TextDxf& f) { return {f.out.begin(), f.out.end()}; }

class TableGrowth : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::counts = core_test::Counts{};
    ASSERT_TRUE(dxf_test::start_toolkit(core_test::counting_alloc, core_test::counting_free));
  }
  void TearDown() override {
    dxf_test::stop_toolkit();
    EXPECT_EQ(core_test::counts.live, 0) << "blocks left allocated";
  }
};

struct Size {
  int32_t records;  // of the table that grows
  uint64_t steps;   // names compared over the load
};

// Every name of the large table resolved: a layer's linetype, an entity's layer, linetype or
// block.
void expect_resolved(TkDrawing* d, const char* table, int n) {
  if (std::string(table).find("objects") != std::string::npos) {
    // The last object, read under its class.
    const TkHandle h = dwg13_fixture::handle_of(uint64_t(kFirstObject + n - 1));
    TkObjectHeader header;
    TkObjectData data;
    ASSERT_EQ(tk_object_get(d, &h, &header, &data), 1);
    EXPECT_EQ(header.type, TK_FIRST_CLASS_NUMBER + n - 1);
    return;
  }
  if (std::string(table) == "classes") {
    // Numbered in the file's order from 500, the class made for the strange kind after them.
    TkClassRecord last{}, made{};
    ASSERT_TRUE(class_find(d, numbered("vvclass", n - 1).c_str(), &last));
    EXPECT_EQ(last.number, TK_FIRST_CLASS_NUMBER + n - 1);
    ASSERT_TRUE(class_find(d, "VVSTRANGE", &made));
    EXPECT_EQ(made.number, TK_FIRST_CLASS_NUMBER + n);
    EXPECT_TRUE(class_has_number(d, made.number));
    EXPECT_FALSE(class_has_number(d, made.number + 1));
    return;
  }
  if (std::string(table) == "blocks") {
    TkHandle h{};
    EXPECT_TRUE(tk_find_record_by_name(d, numbered("part", n - 1).c_str(), &h));
    return;
  }
  TkHandle layer{}, linetype{};
  ASSERT_TRUE(tk_layer_find(d, numbered("layer", n - 1).c_str(), &layer));
  if (std::string(table) == "linetypes") {
    ASSERT_TRUE(tk_ltype_find(d, numbered("DASH", n - 1).c_str(), &linetype));
    TkLayerRecord r;
    ASSERT_TRUE(tk_layer_get(d, &layer, &r));
    EXPECT_EQ(std::memcmp(&r.linetype, &linetype, sizeof linetype), 0);
  }
}

// Each table at a small and a large size: the names compared per record stay few, and ten
// times the records cost about ten times the compares (a walk of the list per record costs a
// hundred times).
TEST_F(TableGrowth, LargeTablesLoadInTimeLinearInTheirRecords) {
  struct Case {
    const char* table;
    int small;
    int large;
    std::vector<uint8_t> (*make)(int);
    const char* file = "growth.dxf";
  } const cases[] = {
      {"layers", 5000, 50000, [](int n) { return text_of(layers_and_linetypes(n, 0)); }},
      {"linetypes", 5000, 50000, [](int n) { return text_of(layers_and_linetypes(n, n)); }},
      {"blocks", 6700, 67000, [](int n) { return text_of(blocks(n)); }},
      {"classes", 3600, 36000, [](int n) { return text_of(classes(n)); }},
      {"classes with objects (DXF)", 3000, 30000, &class_objects_dxf},
      {"classes with objects (DWG)", 3000, 30000, &class_objects_dwg, "growth.dwg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Size sizes[2];
    for (int k = 0; k < 2; ++k) {
      const int n = k == 0 ? c.small : c.large;
      TkDrawing* d = dxf_test::open_bytes(c.make(n), c.file);
      ASSERT_NE(d, nullptr) << tk_get_last_error();
      sizes[k].records = std::string(c.table).rfind("classes", 0) == 0 ? class_list_count(d)
                         : std::string(c.table) == "blocks" ? block_list_count(d)
                         : std::string(c.table) == "layers" ? tk_layer_list_count(d)
                                                            : tk_ltype_count(d);
      EXPECT_GE(sizes[k].records, n);
      expect_resolved(d, c.table, n);
      sizes[k].steps = d->name_steps;
      tk_close_drawing(d);
      load_test::mem_files.clear();
    }
    EXPECT_LE(sizes[1].steps, 8u * uint64_t(sizes[1].records))
        << "names compared per record: " << double(sizes[1].steps) / sizes[1].records;
    EXPECT_LE(sizes[1].steps, 15 * sizes[0].steps + 1000)
        << sizes[0].steps << " compares for " << sizes[0].records << " records, "
        << sizes[1].steps << " for " << sizes[1].records;
  }
}

}  // namespace
