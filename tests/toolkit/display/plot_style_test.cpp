// Plot style tables: a colour-dependent and a named table made here (a 60-byte head and the
// zlib-compressed text, as the format is), read through the current layout and applied to the
// lineweights of what regeneration draws; damaged tables fail with their error and the drawing
// is drawn without them.
#include "toolkit/display/plot_style.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "display_support.h"

using namespace display_test;

namespace {

// Lays out a table file: 52 bytes of head, the plain and packed sizes, then the zlib stream, which
// starts at byte 60. An override of -1 writes the true size, so 0 can itself be declared as a
// size. Cut drops bytes from the end of the stream but leaves the declared sizes alone.
std::vector<uint8_t> table_file(const std::string& text, int32_t plain_override = -1,
                                int32_t packed_override = -1, size_t cut = 0) {
  // The bound is the worst case. compress() sets packed_size to the length it used, and the shrink
  // to it must come before packed.size() goes into the head.
  uLongf packed_size = compressBound(uLong(text.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
           uLong(text.size()));
  packed.resize(packed_size);
  std::vector<uint8_t> out(52, ' ');
  // The 48 bytes are the text without its terminator; bytes 48 to 51 stay blanks.
  std::memcpy(out.data(), "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec", 48);
  // Low byte first whatever the host's order: a size of 100 is written as 100, 0, 0, 0.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put32(plain_override >= 0 ? uint32_t(plain_override) : uint32_t(text.size()));
  put32(packed_override >= 0 ? uint32_t(packed_override) : uint32_t(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end() - std::ptrdiff_t(cut));
  return out;
}

// The process id keeps test runs going on side by side out of each other's files. The stream is a
// temporary, closed at the end of its statement, so the file is complete when its path is
// returned.
std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vv_pstyle_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

// Keys of the colour table count from 0, so key 0 is colour 1. Key 2 names a style that is not
// there, key 300 lies past the 255 colours, and style 2 has an empty name: the parser has to get
// through all three. String values open with a quote and end with their line.
const char kColourTable[] =
    "description=Test table\n"
    "aci_table_available=TRUE\n"
    "scale_factor=1.0\n"
    "apply_factor=FALSE\n"
    "custom_lineweight_display_units=0\n"
    "aci_table{\n"
    " 0=\"Color_1\n"
    " 1=\"Color_2\n"
    " 2=\"Missing\n"
    " 300=\"Color_1\n"
    "}\n"
    "plot_style{\n"
    " 0{\n"
    "  name=\"Color_1\n"
    "  localized_name=\"Color_1\n"
    "  description=\"\n"
    "  color=-1006632961\n"
    "  color_policy=1\n"
    "  screen=100\n"
    "  linepattern_size=0.5\n"
    "  linetype=31\n"
    "  adaptive_linetype=TRUE\n"
    "  lineweight=12\n"
    "  fill_style=73\n"
    "  end_style=4\n"
    "  join_style=5\n"
    " }\n"
    " 1{\n"
    "  name=\"Color_2\n"
    "  lineweight=0\n"
    " }\n"
    " 2{\n"
    "  name=\"\n"
    "  lineweight=3\n"
    " }\n"
    "}\n"
    "custom_lineweight_table{\n"
    " 0=0.0\n"
    " 3=0.25\n"
    " 27=9.0\n"
    "}\n";

// Has no colour table, so its styles can be reached by name alone. Lineweight index 0 leaves an
// entity's own weight, 21 replaces it with 100.
const char kNamedTable[] =
    "description=Named\n"
    "aci_table_available=FALSE\n"
    "plot_style{\n"
    " 0{\n"
    "  name=\"Normal\n"
    "  localized_name=\"Normal\n"
    "  lineweight=0\n"
    " }\n"
    " 1{\n"
    "  name=\"Thick\n"
    "  localized_name=\"Thick\n"
    "  lineweight=21\n"
    " }\n"
    "}\n";

// Tests write a table to a temporary file, hang it on a layout, regenerate, and read the effect
// back from the recorded calls through lineweights().
class PlotStyleTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_NE(d->class_numbers[TK_CLASS_LAYOUT], 0);
    d->version = 7;
    // lineweights() reads the calls of this slot; without them it would report its starting value
    // for each line.
    tk_set_lineweight_callback(on_lineweight);
  }
  void TearDown() override {
    for (const std::string& p : files) std::remove(p.c_str());
    DisplayTest::TearDown();
  }
  // The model space's layout names the table, with the plot flags given.
  void use_table(const std::string& path, int16_t flags = 32) {
    // A fresh handle for each call (0x7000, 0x7001 and so on) lets a test change tables within one
    // drawing. Keep the count below 0x100, as 0x7100 is taken by the named-style dictionary.
    const TkHandle layout = H(0x7000 + layouts);
    ++layouts;
    ASSERT_NO_FATAL_FAILURE(add_object(d, d->class_numbers[TK_CLASS_LAYOUT], layout, [&](TkObjectData& od) {
      std::snprintf(od.layout.name, sizeof od.layout.name, "Model");
      std::snprintf(od.layout.plot.style_sheet, sizeof od.layout.plot.style_sheet, "%s", path.c_str());
      od.layout.plot.layout_flags = flags;
    }));
    // The record is read whole and put back with one field changed, so the rest of the block stays
    // as it was. A second call points the block at the newer layout.
    TkBlockRecord block;
    ASSERT_EQ(tk_block_get(d, &d->fixed[10], &block), 1);
    block.layout = layout;
    ASSERT_EQ(tk_block_put(d, &block), 1);
  }
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    files.push_back(write_temp(name, bytes));
    return files.back();
  }
  // The line's own weight of 30 is the marker: 30 in the results means no style replaced it. A
  // null style handle leaves the choice to the layer.
  void add_coloured_line(int16_t colour, double y, TkHandle style = TkHandle{}) {
    start(TK_LINE);
    h.colour = colour;
    h.lineweight = 30;
    h.plot_style = style;
    put3(0, 10, y);
    put3(24, 90, y);
    add();
  }
  // The lineweight in force at each line-to, in order.
  std::vector<int32_t> lineweights() {
    std::vector<int32_t> out;
    // No lineweight in these tests is -100, so a line drawn before any weight was sent shows up as
    // a mismatch.
    int32_t current = -100;
    for (const Call& c : calls) {
      if (c.slot == 32) current = c.a;
      if (c.slot == 1) out.push_back(current);
    }
    return out;
  }
  // Paths written through file(), kept so that TearDown can delete them.
  std::vector<std::string> files;
  int layouts = 0;
};

TEST_F(PlotStyleTest, ColourTableParses) {
  const std::string text = kColourTable;
  TkPlotStyleTable* t = nullptr;
  // Parses the bare text, without head or compression. The caller owns the table and gives it back
  // with pstyle_free().
  ASSERT_EQ(pstyle_parse_text(text.c_str(), uint32_t(text.size()), &t), 1);
  EXPECT_EQ(t->aci_table_available, 1);
  EXPECT_STREQ(t->description, "Test table");
  EXPECT_DOUBLE_EQ(t->scale_factor, 1.0);
  EXPECT_EQ(t->style_count, 2) << "a style without a name is dropped";
  ASSERT_NE(t->colours, nullptr);
  ASSERT_NE(t->colours[0], nullptr);
  EXPECT_STREQ(t->colours[0]->name, "Color_1");
  EXPECT_EQ(t->colours[0]->lineweight, 12);
  EXPECT_EQ(t->colours[0]->color, -1006632961);
  EXPECT_EQ(t->colours[0]->screen, 100);
  EXPECT_EQ(t->colours[0]->adaptive_linetype, 1);
  EXPECT_EQ(t->colours[0]->join_style, 5);
  EXPECT_STREQ(t->colours[1]->name, "Color_2");
  EXPECT_EQ(t->colours[2], nullptr) << "named in the colour table, absent from the styles";
  // Custom weights are stored at the key given in the text: the second entry has key 3 and lands
  // at 3, not at 1.
  EXPECT_DOUBLE_EQ(t->custom_lineweights[3], 0.25);
  pstyle_free(t);
}

TEST_F(PlotStyleTest, LineweightIndexTable) {
  // Pairs of index and weight in hundredths of a millimetre, so 12 gives 0.40 mm. Indexes just
  // outside 0 to 27 give 0, the same as index 0.
  const int16_t cases[][2] = {{0, 0},    {1, 0},    {2, 5},    {12, 40}, {14, 50},
                              {21, 100}, {26, 200}, {27, 211}, {28, 0},  {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(pstyle_lineweight(c[0]), c[1]) << c[0];
}

TEST_F(PlotStyleTest, ColourDependentTableReplacesLineweightsByColour) {
  // Mode 1 matches styles by colour, mode 0 by name.
  d->header->pstylemode = 1;
  use_table(file("colour.ctb", table_file(kColourTable)));
  add_coloured_line(1, 10);
  add_coloured_line(2, 20);
  add_coloured_line(5, 30);
  ASSERT_EQ(regen(), 1);
  // Colour 1: index 12 = 0.40 mm; colour 2: index 0 keeps 30; colour 5: no style.
  EXPECT_EQ(lineweights(), (std::vector<int32_t>{40, 30, 30}));
}

TEST_F(PlotStyleTest, TableIsReadOnlyWhenTheLayoutAsksForIt) {
  d->header->pstylemode = 1;
  use_table(file("colour.ctb", table_file(kColourTable)), 0);
  add_coloured_line(1, 10);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(lineweights(), (std::vector<int32_t>{30}));
}

TEST_F(PlotStyleTest, ColourDrawingIgnoresATableWithoutColours) {
  d->header->pstylemode = 1;
  // Thick would give 100 if the table were applied, but a drawing in colour mode finds no colour
  // table in it, so the line keeps its 30.
  use_table(file("named.stb", table_file(kNamedTable)));
  add_coloured_line(1, 10);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(lineweights(), (std::vector<int32_t>{30}));
}

TEST_F(PlotStyleTest, NamedTableReplacesLineweightsByName) {
  d->header->pstylemode = 0;
  // ACAD_PLOTSTYLENAME leads to a dictionary with default whose entries name the styles.
  add_dictionary(d, H(0x7100), "ACAD_PLOTSTYLENAME", H(0x7101));
  ASSERT_NE(d->class_numbers[TK_CLASS_DICTIONARYWDFLT], 0);
  // A style handle is turned into a name by this dictionary, and the name then picks the style in
  // the table. The test adds no objects at 0x7200 and 0x7201; the handles serve as keys.
  ASSERT_NO_FATAL_FAILURE(add_object(d, d->class_numbers[TK_CLASS_DICTIONARYWDFLT], H(0x7101), [](TkObjectData& od) {
    od.dictionary_wdflt.entries = stored_blob([](TkBlob* w) {
      const char* names[] = {"Normal", "Thick"};
      for (int i = 0; i < 2; ++i) {
        TkDictEntry e{};
        std::strcpy(e.name, names[i]);
        e.object = H(0x7200 + uint64_t(i));
        tk_dict_entry_write(w, &e);
      }
    });
    // Must equal the number of entries written to the blob above.
    od.dictionary_wdflt.entry_count = 2;
  }));
  // Layer "0" gives the thick style to entities without their own.
  TkLayerRecord layer;
  TkHandle zero;
  ASSERT_EQ(tk_layer_find(d, "0", &zero), 1);
  ASSERT_EQ(tk_layer_get(d, &zero, &layer), 1);
  layer.plot_style = H(0x7201);
  ASSERT_EQ(tk_layer_put(d, &layer), 1);

  use_table(file("named.stb", table_file(kNamedTable)));
  add_coloured_line(1, 10, H(0x7201));  // Thick: index 21 = 1.00 mm
  add_coloured_line(1, 20, H(0x7200));  // Normal: index 0 keeps 30
  add_coloured_line(1, 30);             // the layer's style
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(lineweights(), (std::vector<int32_t>{100, 30, 100}));
}

TEST_F(PlotStyleTest, DamagedTablesFailWithTheirErrorAndTheDrawingIsDrawnWithout) {
  const std::string text = kColourTable;
  const std::vector<uint8_t> good = table_file(text);
  std::vector<uint8_t> garbage = good;
  // The head and both sizes stay valid, so the failure comes from inflating. Byte 60 becomes 60 *
  // 37 mod 256 = 172, whose low four bits are 12, where a zlib stream needs 8.
  for (size_t i = 60; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37);
  // The short head ends at 57 bytes, inside the second size field (bytes 56 to 59). For the caps,
  // a size one too large is declared in front of the ordinary small stream.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    TkError error;
  } cases[] = {
      {"short head", std::vector<uint8_t>(good.begin(), good.begin() + 57), TK_ERR_PSTYLE_HEADER},
      {"text size zero", table_file(text, 0), TK_ERR_PSTYLE_HEADER},
      {"stream size zero", table_file(text, -1, 0), TK_ERR_PSTYLE_HEADER},
      {"stream cut short", table_file(text, -1, -1, 10), TK_ERR_UNEXPECTED_EOF},
      {"text size past the cap", table_file(text, int32_t(TK_PSTYLE_MAX_TEXT + 1)),
       TK_ERR_PSTYLE_ALLOC},
      {"stream size past the cap", table_file(text, -1, int32_t(TK_PSTYLE_MAX_COMPRESSED + 1)),
       TK_ERR_PSTYLE_ALLOC},
      {"not a zlib stream", garbage, TK_ERR_GENERAL},
  };
  d->header->pstylemode = 1;
  add_coloured_line(1, 10);
  for (const auto& c : cases) {
    // The loop variable is a reference into the array, so the subtraction gives the case's index
    // and each case its own file name.
    const std::string path = file(std::string("bad") + std::to_string(&c - cases), c.bytes);
    TkPlotStyleTable* t = nullptr;
    // Clears the error left by the case before, so the code checked below comes from this parse.
    tk_fail(TK_ERR_NONE);
    EXPECT_EQ(pstyle_parse(path.c_str(), &t), 0) << c.name;
    EXPECT_EQ(t, nullptr) << c.name;
    EXPECT_EQ(tk_get_last_error(), c.error) << c.name;
    use_table(path);
    ASSERT_EQ(regen(), 1) << c.name;
    EXPECT_EQ(lineweights(), (std::vector<int32_t>{30})) << c.name;
  }
  TkPlotStyleTable* t = nullptr;
  EXPECT_EQ(pstyle_parse("/nonexistent/folder/table.ctb", &t), 0);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_OPEN_FILE);
}

// What the entity-begin slot heard: the name of each entity's plot style ("" for none).
std::vector<std::string> begun_styles;
void on_entity_begin(const TkEntityHeader*, const TkEntityData*, int16_t, const TkLinetypeRecord*,
                     const void* style, TkUserData) {
  // The name is copied into a string, so the record can be checked after the pass. A null style is
  // recorded as an empty name.
  begun_styles.push_back(style ? static_cast<const TkPlotStyle*>(style)->name : "");
}

// The style reaches the program: the entity-begin slot gets it, and its line pattern size is the
// shortest dash the entity's linetype lays. Dashes of 0.1 (one device unit) are too fine to
// walk and draw solid without a style; under Color_1 (pattern size 0.5) they walk at 0.5.
TEST_F(PlotStyleTest, StyleReachesTheEntityBeginSlotAndSetsTheShortestDash) {
  file("colour.ctb", table_file(kColourTable));
  tk_set_entity_begin_callback(on_entity_begin);
  // The view shows 100 units on 1000 pixels, so 0.5 is 5 device units. Dashes and gaps of 0.5
  // repeat every unit: 80 periods along the line, and 81 strokes with one at both ends.
  const struct {
    int16_t colour;
    const char* style;
    size_t strokes;  // of the line 10 to 90
    int32_t dash;    // device length of a whole dash; 0 when drawn solid
  } cases[] = {{1, "Color_1", 81, 5}, {2, "Color_2", 1, 0}, {5, "", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    // Each colour gets a new drawing, so one entity is begun per pass. Version, style mode,
    // display and view belong to the drawing and are set again; d is replaced so that TearDown
    // closes the last one.
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 0);
    ASSERT_NE(d, nullptr);
    d->version = 7;
    d->header->pstylemode = 1;
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    use_table(files.front());
    const TkHandle lt = add_linetype("FINE", {0.1, -0.1});
    start(TK_LINE);
    h.colour = uint16_t(c.colour);
    h.linetype = lt;
    put3(0, 10, 50);
    put3(24, 90, 50);
    add();
    begun_styles.clear();
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(begun_styles, std::vector<std::string>{c.style});
    const auto s = strokes();
    EXPECT_EQ(s.size(), c.strokes);
    // The second stroke is measured because the first may be cut by the line's start. A solid line
    // has one stroke and no second to measure.
    if (c.dash && s.size() > 2) {
      EXPECT_NEAR(s[1].back().first - s[1].front().first, c.dash, 1);
    }
  }
  tk_set_entity_begin_callback(nullptr);
}

// A stream that inflates to more than the head declares stops at the declared size.
TEST_F(PlotStyleTest, InflateStopsAtTheDeclaredSize) {
  // The head declares 100 of the 5000 characters. Reading still succeeds and returns the first
  // 100, in a buffer the caller frees.
  std::string text(5000, 'x');
  const std::vector<uint8_t> bytes = table_file(text, 100);
  const std::string path = file("long.ctb", bytes);
  char* out = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(pstyle_read_file(path.c_str(), &out, &size), 1);
  EXPECT_EQ(size, 100u);
  mem_free(out);
}

}  // namespace
