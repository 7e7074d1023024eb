// Damaged and unusual drawings that used to lose what they draw without a word: each row is a
// drawing of the shared test data altered in memory by one byte (or a small DXF written here),
// opened from memory and drawn whole in its own space. Each row must say what it met in the
// load note (or, for what a pass leaves out, in the pass's count), and where the data are
// still there, draw all that the sound drawing draws.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/read/dwg_old_support.h"
#include "tests/toolkit/read/dwg_values_support.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/load.h"
#include "toolkit/display/regen.h"
#include "toolkit/write/save.h"

namespace {

using namespace dwg_values_test;

uint64_t g_lines = 0;
uint64_t g_trace = 0;  // every point the device got, in order
void trace(int32_t x, int32_t y) {
  g_trace = (g_trace ^ (uint64_t(uint32_t(x)) << 32 ^ uint32_t(y))) * 0x100000001B3ull;
}
void take_move(int32_t x, int32_t y, TkUserData) { trace(x, y); }
void take_line(int32_t x, int32_t y, TkUserData) {
  ++g_lines;
  trace(x, y);
}
void take_fill(const int16_t*, const int32_t*, TkUserData) {}
void take_colour(int16_t, TkUserData) {}

struct Drawn {
  bool opened = false;
  std::string note;
  uint64_t entities = 0;  // entities the pass drew
  uint64_t lines = 0;     // segments the device got
  uint64_t trace = 0;     // where they went
  uint32_t dimensions_unblocked = 0;
  uint32_t drawn_of_kind(uint16_t kind) const { return kind < by_kind.size() ? by_kind[kind] : 0; }
  std::vector<uint32_t> by_kind;
};

Drawn open_and_draw(const std::vector<uint8_t>& bytes, const char* name) {
  Drawn out;
  TkDrawing* d = dxf_test::open_bytes(bytes, name);
  if (!d) return out;
  out.opened = true;
  char note[2048];
  tk_load_note_text(d, note, sizeof note);
  out.note = note;
  if (tk_display_open(d, nullptr, 1000, 800, nullptr)) {
    TkViewDesc full{};
    if (tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 1000, 800};
      tk_display_set_view(d, &full, rect);
    }
    g_lines = g_trace = 0;
    regen_drawing(d);
    out.lines = g_lines;
    out.trace = g_trace;
    out.by_kind = tk_regen.kind_drawn;
    for (uint32_t n : tk_regen.kind_drawn) out.entities += n;
    out.dimensions_unblocked = regen_dimensions_unblocked();
    tk_display_close(d);
  }
  tk_close_drawing(d);
  return out;
}

// Where the n-th occurrence (from 0) of the text begins in the bytes, or npos.
size_t find(const std::vector<uint8_t>& bytes, const std::string& text, size_t from = 0) {
  const std::string all(bytes.begin(), bytes.end());
  return all.find(text, from);
}

// A one-byte change of a shared drawing: the byte at the place `where` finds is set.
struct Row {
  const char* what;
  const char* file;  // relative to the test data
  size_t (*where)(const std::vector<uint8_t>& bytes);
  uint8_t value;
  const char* note;    // what the load note must say (empty: nothing asked of it)
  bool draws_all;      // the damaged drawing draws every entity the sound one draws
};

// A row is named by what it damages in the test's output.
void PrintTo(const Row& row, std::ostream* out) { *out << row.what << " of " << row.file; }

// The LAYER table's place in the header: its low bytes (60 and 61) damaged.
size_t layer_place_low(const std::vector<uint8_t>&) { return 60; }
size_t layer_place_next(const std::vector<uint8_t>&) { return 61; }
// The first record of the LAYER table, layer "0": its flags byte.
size_t layer_zero_flags(const std::vector<uint8_t>& b) {
  return size_t(b[60] | b[61] << 8 | b[62] << 16 | b[63] << 24);
}
// A byte in the middle of the ENTITIES section's name.
size_t entities_name(const std::vector<uint8_t>& b) {
  const size_t at = find(b, "ENTITIES");
  return at == std::string::npos ? at : at + 3;
}
// The line end before the ENTITIES section's name (its LF).
size_t entities_line_end(const std::vector<uint8_t>& b) {
  const size_t at = find(b, "ENTITIES");
  return at == std::string::npos ? at : at - 1;
}
// A digit of the flags (group 70) of the second BLOCK of the BLOCKS section.
size_t block_flags(const std::vector<uint8_t>& b) {
  size_t at = find(b, "\nBLOCK\r\n");
  at = at == std::string::npos ? at : find(b, "\nBLOCK\r\n", at + 1);
  at = at == std::string::npos ? at : find(b, "\n 70\r\n", at);
  at = at == std::string::npos ? at : find(b, "\r\n", at + 7);
  return at == std::string::npos ? at : at - 1;
}
// The third letter of the first LINE record's kind name.
size_t line_name(const std::vector<uint8_t>& b) {
  const size_t at = find(b, "\nLINE\r\n");
  return at == std::string::npos ? at : at + 3;
}
// The fourth letter of the first POINT record's kind name.
size_t point_name(const std::vector<uint8_t>& b) {
  const size_t at = find(b, "\nPOINT\r\n");
  return at == std::string::npos ? at : at + 3;
}
// A hex digit of the first line of a proxy entity's graphics.
size_t proxy_hex(const std::vector<uint8_t>& b) {
  const size_t proxy = find(b, "ACAD_PROXY_ENTITY");
  const size_t at = proxy == std::string::npos ? proxy : find(b, "\n310\r\n", proxy);
  return at == std::string::npos ? at : at + 6 + 10;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A SPLINE of 40,000 control points (degree 3, clamped knots) along a zigzag as high as it is
// wide, so that every leg spans many device pixels.
std::vector<uint8_t> long_spline() {
  constexpr int kControls = 40000;
  std::string s =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
      "9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n10\n40000\n20\n40000\n30\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n8\n0\n70\n8\n71\n3\n";
  s += "72\n" + std::to_string(kControls + 4) + "\n73\n" + std::to_string(kControls) + "\n74\n0\n";
  for (int i = 0; i < kControls + 4; ++i) {
    const int k = i < 4 ? 0 : i >= kControls ? kControls - 3 : i - 3;
    s += "40\n" + std::to_string(k) + "\n";
  }
  for (int i = 0; i < kControls; ++i)
    s += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2 * kControls) + "\n30\n0\n";
  s += "0\nENDSEC\n0\nEOF\n";
  return bytes_of(s);
}

// A DIMENSION whose block "*D1" the file does not have, beside a LINE.
std::vector<uint8_t> dimension_without_block() {
  return bytes_of(
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
      "0\nDIMENSION\n8\n0\n2\n*D1\n10\n90\n20\n10\n30\n0\n11\n50\n21\n12\n31\n0\n"
      "70\n0\n13\n10\n23\n10\n33\n0\n14\n90\n24\n10\n34\n0\n"
      "0\nENDSEC\n0\nEOF\n");
}

const Row kRows[] = {
    {"the LAYER table's place damaged (byte 60 to 0xFF)", "dwg/r10_tmp_line.dwg", layer_place_low,
     0xFF, "tables whose place in the file was damaged were read", true},
    {"the LAYER table's place damaged (byte 60 to 0x66)", "dwg/r10_tmp_line.dwg", layer_place_low,
     0x66, "tables whose place in the file was damaged were read", true},
    {"the LAYER table's place damaged (byte 61 to 0x00)", "dwg/r10_entities.dwg", layer_place_next,
     0x00, "tables whose place in the file was damaged were read", true},
    {"the LAYER table's place damaged (R2.6)", "dwg/r2.6_entities.dwg", layer_place_next, 0x00,
     "tables whose place in the file was damaged were read", true},
    {"layer 0 marked deleted (R2.6)", "dwg/r2.6_entities.dwg", layer_zero_flags, 0xFF,
     "layers that entities name are missing or marked deleted", true},
    {"layer 0 marked deleted (R10)", "dwg/r10_entities.dwg", layer_zero_flags, 0xFF,
     "layers that entities name are missing or marked deleted", true},
    {"layer 0 marked deleted (R9)", "dwg/r9_entities.dwg", layer_zero_flags, 0xFF,
     "layers that entities name are missing or marked deleted", true},
    {"a NUL in the ENTITIES section's name (R11)", "dxf/r11_entities-2d.dxf", entities_name, 0x00,
     "section names were read as the names", true},
    {"a NUL in the ENTITIES section's name (2000)", "dxf/2000_entities-2d.dxf", entities_name,
     0x00, "section names were read as the names", true},
    {"the line end before the ENTITIES section's name set to 0x00", "dxf/r10_entities.dxf",
     entities_line_end, 0x00, "section names were read as the names", true},
    {"the line end after the ENTITIES section's name set to 0xFF", "dxf/2000_entities-2d.dxf",
     [](const std::vector<uint8_t>& b) { return entities_name(b) + 5; }, 0xFF,
     "section names were read as the names", true},
    {"a block's flags with a digit set to 0x00", "dxf/r11_entities-2d.dxf", block_flags, 0x00,
     "1 group lines held a damaged byte and were read up to it.", false},
    {"a kind name one byte off (LI\\xFFE)", "dxf/2000_entities-2d.dxf", line_name, 0xFF,
     "1 records of unknown kinds passed over: LI\\xFFE x 1 (a damaged name).", false},
    {"a kind name cut by a NUL (PO\\x00NT)", "dxf/2000_entities-2d.dxf", point_name, 0x00,
     "records of unknown kinds passed over: PO\\x00NT x 1 (a damaged name)", false},
    {"a proxy's graphics with a hex digit set to 0x00", "dxf/r14_Leader.dxf", proxy_hex, 0x00,
     "1 proxy pictures could not be read", false},
};

// The toolkit started over the counting memory files, with the display's callbacks.
template <class Base>
class Started : public Base {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(dxf_test::start_toolkit());
    ASSERT_EQ(tk_init(), 1);
    tk_set_moveto_callback(take_move);
    tk_set_lineto_callback(take_line);
    tk_set_fill_polygon_callback(take_fill);
    tk_set_color_callback(take_colour);
  }
  static void TearDownTestSuite() {
    tk_shutdown();
    dxf_test::stop_toolkit();
  }
};

using DamagedToldTest = Started<::testing::TestWithParam<Row>>;

TEST_P(DamagedToldTest, TellsWhatItMetAndDrawsWhatIsThere) {
  const Row& row = GetParam();
  VV_REQUIRE_TESTDATA();
  std::vector<uint8_t> sound;
  ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(row.file), sound)) << row.file;
  const char* name = std::strstr(row.file, ".dwg") ? "row.dwg" : "row.dxf";
  const Drawn before = open_and_draw(sound, name);
  ASSERT_TRUE(before.opened) << row.file;
  EXPECT_EQ(before.note, "") << "the sound drawing has nothing to tell";
  const size_t at = row.where(sound);
  ASSERT_LT(at, sound.size()) << "the byte to damage is not where the row expects it";
  std::vector<uint8_t> damaged = sound;
  ASSERT_NE(damaged[at], row.value) << "the row changes nothing";
  damaged[at] = row.value;
  const Drawn after = open_and_draw(damaged, name);
  ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
  EXPECT_NE(after.note.find(row.note), std::string::npos)
      << "the note: \"" << after.note << "\", expected in it: \"" << row.note << "\"";
  if (row.draws_all) {
    EXPECT_EQ(after.entities, before.entities) << "entities drawn";
    EXPECT_EQ(after.lines, before.lines) << "segments drawn";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedToldTest, ::testing::ValuesIn(kRows));

class WrittenHereTest : public DamagedToldTest {};

TEST_F(WrittenHereTest, ASplineOfFortyThousandControlPointsIsDrawn) {
  const Drawn d = open_and_draw(long_spline(), "spline.dxf");
  ASSERT_TRUE(d.opened) << "error " << tk_get_last_error();
  EXPECT_EQ(d.drawn_of_kind(TK_SPLINE), 1u);
  // A zigzag of 40,000 points: each of its 39,999 legs turns the curve, so the pen goes to and
  // fro tens of thousands of times.
  EXPECT_GT(d.lines, 39999u);
}

TEST_F(WrittenHereTest, ADimensionWithoutItsBlockIsCountedAsLeftOutNotAsDrawn) {
  const Drawn d = open_and_draw(dimension_without_block(), "dimension.dxf");
  ASSERT_TRUE(d.opened) << "error " << tk_get_last_error();
  EXPECT_EQ(d.drawn_of_kind(TK_LINE), 1u);
  EXPECT_EQ(d.drawn_of_kind(TK_DIMENSION), 0u);
  EXPECT_EQ(d.dimensions_unblocked, 1u);
}

// A release 11 sheet whose drawing keeps its handles: three insertions of a block of a line and a
// polyline, the first with an attribute and the SEQEND that ends its attributes (with the four
// bytes that point back at its INSERT), a second block holding an insertion with an attribute,
// and a line. Each record's handle is two bytes long, unless the row says otherwise.
struct HandleRow {
  const char* what;
  int sheet_seqend;  // the handle length of the sheet's SEQEND
  int block_seqend;  // the handle length of the polyline's SEQEND in the block (-1: none)
  bool block_handles;    // the block's own entities carry handles
  bool set_after;        // the sheet SEQEND's length byte is set to 0 after writing: its two
                         // bytes stay, and its fields are read two bytes early
};

std::vector<uint8_t> r11_sheet_of_inserts(const HandleRow& row) {
  using dwg_old_test::Bytes;
  auto make = [](uint8_t kind, const Bytes& body, uint8_t flags, int handle_length, uint16_t handle) {
    dwg_old_test::Entity e;
    e.kind = kind;
    e.body = body.b;
    e.flags = flags;
    if (handle_length < 0) return e;  // no handle at all
    e.flags |= 32;
    Bytes common;
    common.u8(uint8_t(handle_length));
    if (handle_length == 2) common.u8(uint8_t(handle >> 8)).u8(uint8_t(handle));
    e.common = common.b;
    return e;
  };
  const int own = row.block_handles ? 2 : -1;
  dwg_old_test::File f(4);
  f.set_i16(1260, 1);         // the drawing has handles
  f.header[1262 + 6] = 0x10;  // and its own seed, 0x1000: the file's handles are kept
  f.tables[dwg_old_test::LAYER].push_back(dwg_old_test::record_head(0, "0", 4).i16(7).u16(0).b);
  dwg_old_test::Block b;
  b.name = "B";
  b.entities = {make(12, Bytes().rd(0).rd(0), 0, own, 0x120),
                make(1, Bytes().rd(0).rd(0).rd(10).rd(10), 0, own, 0x121),
                make(19, Bytes(), 0, own, 0x122),
                make(20, Bytes().rd(0).rd(5), 0, own, 0x123),
                make(20, Bytes().rd(5).rd(5), 0, own, 0x124),
                make(17, Bytes(), 0, row.block_seqend, 0x125),
                make(13, Bytes(), 0, own, 0x126)};
  dwg_old_test::Block a;
  a.name = "A";
  a.entities = {make(12, Bytes().rd(0).rd(0), 0, 2, 0x140),
                make(14, Bytes().u16(0).rd(5).rd(5), 128, 2, 0x141),
                make(16, Bytes().rd(1).rd(1).rd(1).text("42").text("TAG").u8(0), 0, 2, 0x142),
                make(17, Bytes().u32(0), 0, 2, 0x143),
                make(13, Bytes(), 0, 2, 0x144)};
  f.blocks = {b, a};
  f.entities = {make(14, Bytes().u16(0).rd(0).rd(0), 128, 2, 0x130),
                make(16, Bytes().rd(1).rd(1).rd(1).text("42").text("TAG").u8(0), 0, 2, 0x131),
                make(17, Bytes().u32(0), 0, row.sheet_seqend, 0x132),
                make(14, Bytes().u16(0).rd(20).rd(0), 0, 2, 0x133),
                make(14, Bytes().u16(1).rd(40).rd(0), 0, 2, 0x134),
                make(1, Bytes().rd(0).rd(-5).rd(0).rd(50).rd(45).rd(0), 0, 2, 0x135)};
  std::vector<uint8_t> bytes = f.build();
  if (row.set_after) {
    // The sheet's SEQEND: kind 17, flags 32, and after the length, layer and options words its
    // handle's length byte and the handle 0x0132.
    for (size_t i = 0; i + 10 < bytes.size(); ++i)
      if (bytes[i] == 17 && bytes[i + 1] == 32 && bytes[i + 8] == 2 && bytes[i + 9] == 0x01 &&
          bytes[i + 10] == 0x32)
        bytes[i + 8] = 0;
  }
  return bytes;
}

void PrintTo(const HandleRow& row, std::ostream* out) { *out << row.what; }

const HandleRow kHandleRows[] = {
    {"the sheet's SEQEND has a handle of length 0", 0, 2, true, false},
    {"the sheet's SEQEND's handle length set to 0 after writing", 2, 2, true, true},
    {"SEQENDs of length-0 handles in the sheet and in a block", 0, 0, true, false},
    {"a block's records have no handles and the sheet's SEQEND one of length 0", 0, -1, false,
     false},
};

using HandlelessRecordTest = Started<::testing::TestWithParam<HandleRow>>;

// An entity the file gives no handle (a length of 0, or none at all) is one the load hands a
// fresh one: the null handle means "none" to every lookup, and no two entities may share one.
// The drawing opens and draws what the sound drawing draws, and nothing is found under the null
// handle.
TEST_P(HandlelessRecordTest, DrawsEveryInsertion) {
  const HandleRow sound_row{"sound", 2, 2, true, false};
  const Drawn sound = open_and_draw(r11_sheet_of_inserts(sound_row), "sheet.dwg");
  ASSERT_TRUE(sound.opened) << "error " << tk_get_last_error();
  ASSERT_EQ(sound.drawn_of_kind(TK_INSERT), 4u) << "three insertions in the sheet, one in a block";
  const std::vector<uint8_t> bytes = r11_sheet_of_inserts(GetParam());
  const Drawn d = open_and_draw(bytes, "sheet.dwg");
  ASSERT_TRUE(d.opened) << "error " << tk_get_last_error();
  EXPECT_EQ(d.entities, sound.entities);
  EXPECT_EQ(d.drawn_of_kind(TK_INSERT), sound.drawn_of_kind(TK_INSERT));
  EXPECT_EQ(d.note, "");
  TkDrawing* drawing = dxf_test::open_bytes(bytes, "sheet.dwg");
  ASSERT_NE(drawing, nullptr);
  const TkHandle none{};
  EXPECT_EQ(hidx_lookup(&drawing->index, &none), nullptr);
  tk_close_drawing(drawing);
}

INSTANTIATE_TEST_SUITE_P(Rows, HandlelessRecordTest, ::testing::ValuesIn(kHandleRows));

// A drawing of a release 11 or 10 DWG written here by the program's own writer, with its
// handles: a block of a line, a polyline, an attribute definition and an insertion of a second
// block (a line and a circle); in the sheet an insertion of the first block with an attribute,
// a polyline, an insertion of the second block and a line.
std::vector<uint8_t> written_dwg(int16_t version) {
  dxf_test::TextDxf x;
  auto point = [&](int code, double px, double py) { x.g(code, px).g(code + 10, py).g(code + 20, 0.0); };
  int handle = 0x20;
  auto entity = [&](const char* kind) {
    char h[16];
    std::snprintf(h, sizeof h, "%X", handle++);
    x.g(0, kind).g(5, h).g(8, "0");
  };
  auto line = [&](double x0, double y0, double x1, double y1) {
    entity("LINE");
    point(10, x0, y0);
    point(11, x1, y1);
  };
  auto block = [&](const char* name, const char* flags) {
    x.g(0, "BLOCK").g(8, "0").g(2, name).g(70, flags);
    point(10, 0, 0);
  };
  x.section("HEADER").g(9, "$ACADVER").g(1, "AC1009").g(9, "$HANDLING").g(70, "1")
      .g(9, "$HANDSEED").g(5, "FFF");
  x.g(9, "$EXTMIN");
  point(10, -5, -10);
  x.g(9, "$EXTMAX");
  point(10, 60, 45);
  x.endsec();
  x.section("BLOCKS");
  block("SUB", "0");
  line(0, 0, 3, 1);
  entity("CIRCLE");
  point(10, 1, 1);
  x.g(40, 0.5);
  x.g(0, "ENDBLK").g(8, "0");
  block("PART", "2");
  line(0, 0, 10, 4);
  entity("POLYLINE");
  x.g(66, "1");
  point(10, 0, 0);
  const double corners[][2] = {{0, 5}, {6, 5}, {6, 9}};
  for (const auto& c : corners) {
    entity("VERTEX");
    point(10, c[0], c[1]);
  }
  entity("SEQEND");
  entity("ATTDEF");
  point(10, 1, 2);
  x.g(40, 1.0).g(1, "7").g(3, "NUMBER").g(2, "NO").g(70, "0");
  entity("INSERT");
  x.g(2, "SUB");
  point(10, 4, 0);
  x.g(0, "ENDBLK").g(8, "0");
  x.endsec();
  x.section("ENTITIES");
  entity("INSERT");
  x.g(66, "1").g(2, "PART");
  point(10, 20, 0);
  entity("ATTRIB");
  point(10, 21, 2);
  x.g(40, 1.0).g(1, "42").g(2, "NO").g(70, "0");
  entity("SEQEND");
  entity("POLYLINE");
  x.g(66, "1");
  point(10, 0, 0);
  const double path[][2] = {{0, 20}, {15, 25}, {30, 20}, {40, 30}};
  for (const auto& c : path) {
    entity("VERTEX");
    point(10, c[0], c[1]);
  }
  entity("SEQEND");
  entity("INSERT");
  x.g(2, "SUB");
  point(10, 40, 0);
  line(0, -5, 50, 40);
  x.endsec().eof();
  std::vector<uint8_t> out;
  TkDrawing* d = dxf_test::open_text(x.out);
  EXPECT_NE(d, nullptr) << "error " << tk_get_last_error();
  if (!d) return out;
  out = saved(d, TK_FILE_DWG, version);
  EXPECT_FALSE(out.empty()) << "error " << tk_get_last_error();
  tk_close_drawing(d);
  return out;
}

// One record of an old DWG's entity or block section, and where its handle's length byte lies
// (0: it has no handle).
struct OldRecord {
  bool in_block;
  uint8_t kind;
  size_t at;
  size_t handle_length_at;
};

std::vector<OldRecord> old_records(const std::vector<uint8_t>& b, bool r11) {
  std::vector<OldRecord> out;
  auto walk = [&](size_t at, size_t end, bool in_block) {
    while (at + 8 <= end && end <= b.size()) {
      const uint8_t kind = b[at] & 0x7F, flags = b[at + 1];
      const size_t length = size_t(b[at + 2] | b[at + 3] << 8);
      if (length < 8 || length > end - at) return;
      size_t p = at + 8;
      const uint8_t extra = (flags & 64) ? b[p++] : 0;
      if (extra & 2) p += 2 + size_t(b[p] | b[p + 1] << 8);
      if (flags & 1) p += 1;
      if (flags & 2) p += r11 ? 2 : 1;
      const bool own_z = kind == 1 || kind == 2 || kind == 21 || kind == 22;
      if ((flags & 4) && !own_z) p += 8;
      if (flags & 8) p += 8;
      out.push_back({in_block, kind, at, (flags & 32) ? p : 0});
      at += length;
    }
  };
  walk(u32_at(b, 20), u32_at(b, 24), false);
  walk(u32_at(b, 28), u32_at(b, 28) + (u32_at(b, 32) & 0x3FFFFFFF), true);
  return out;
}

struct ZeroHandleRow {
  const char* what;
  int16_t version;
  bool in_block;
  uint8_t kind;  // the record kind of the file
  int nth;       // which of that kind (from 0)
};

void PrintTo(const ZeroHandleRow& row, std::ostream* out) {
  *out << row.what << (row.version == TK_VERSION_AC1009 ? " (R11)" : " (R10)");
}

const ZeroHandleRow kZeroHandleRows[] = {
    {"a block's LINE", TK_VERSION_AC1009, true, 1, 1},
    {"a block's POLYLINE", TK_VERSION_AC1009, true, 19, 0},
    {"a block's VERTEX", TK_VERSION_AC1009, true, 20, 1},
    {"a block's SEQEND", TK_VERSION_AC1009, true, 17, 0},
    {"a block's ATTDEF", TK_VERSION_AC1009, true, 15, 0},
    {"a block's INSERT", TK_VERSION_AC1009, true, 14, 0},
    {"a block's CIRCLE", TK_VERSION_AC1009, true, 3, 0},
    {"the sheet's INSERT with attributes", TK_VERSION_AC1009, false, 14, 0},
    {"the sheet's ATTRIB", TK_VERSION_AC1009, false, 16, 0},
    {"the sheet's SEQEND of attributes", TK_VERSION_AC1009, false, 17, 0},
    {"the sheet's POLYLINE", TK_VERSION_AC1009, false, 19, 0},
    {"the sheet's VERTEX", TK_VERSION_AC1009, false, 20, 2},
    {"the sheet's SEQEND of vertices", TK_VERSION_AC1009, false, 17, 1},
    {"the sheet's LINE", TK_VERSION_AC1009, false, 1, 0},
    {"a block's LINE", TK_VERSION_AC1006, true, 1, 1},
    {"a block's VERTEX", TK_VERSION_AC1006, true, 20, 1},
    {"a block's SEQEND", TK_VERSION_AC1006, true, 17, 0},
    {"a block's ATTDEF", TK_VERSION_AC1006, true, 15, 0},
    {"a block's INSERT", TK_VERSION_AC1006, true, 14, 0},
    {"the sheet's INSERT with attributes", TK_VERSION_AC1006, false, 14, 0},
    {"the sheet's ATTRIB", TK_VERSION_AC1006, false, 16, 0},
    {"the sheet's SEQEND of attributes", TK_VERSION_AC1006, false, 17, 0},
    {"the sheet's VERTEX", TK_VERSION_AC1006, false, 20, 2},
    {"the sheet's SEQEND of vertices", TK_VERSION_AC1006, false, 17, 1},
    {"the sheet's LINE", TK_VERSION_AC1006, false, 1, 0},
};

using ZeroHandleLengthTest = Started<::testing::TestWithParam<ZeroHandleRow>>;

// A record whose handle's length byte was damaged to 0 keeps its handle's bytes, which a reading
// of the byte as it stands takes as the first fields, shifting every field after them. The
// record is read as it was written, under its own handle, and the application hears of the
// repair.
TEST_P(ZeroHandleLengthTest, IsReadAsWrittenUnderItsOwnHandle) {
  const ZeroHandleRow& row = GetParam();
  const std::vector<uint8_t> sound = written_dwg(row.version);
  ASSERT_FALSE(sound.empty());
  const Drawn before = open_and_draw(sound, "written.dwg");
  ASSERT_TRUE(before.opened) << "error " << tk_get_last_error();
  ASSERT_EQ(before.note, "");
  int seen = 0;
  size_t at = 0;
  for (const OldRecord& r : old_records(sound, row.version == TK_VERSION_AC1009))
    if (r.in_block == row.in_block && r.kind == row.kind && seen++ == row.nth) at = r.handle_length_at;
  ASSERT_NE(at, 0u) << "no such record with a handle";
  const uint8_t length = sound[at];
  ASSERT_TRUE(length > 0 && length <= 8);
  TkHandle own{};
  std::memcpy(own.bytes + 8 - length, &sound[at + 1], length);
  std::vector<uint8_t> damaged = sound;
  damaged[at] = 0;
  const Drawn after = [&] {
    const CountRepairs counting;
    return open_and_draw(damaged, "written.dwg");
  }();
  ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
  EXPECT_EQ(after.entities, before.entities) << "entities drawn";
  EXPECT_EQ(after.trace, before.trace) << "where they were drawn";
  EXPECT_EQ(after.note, "");
  EXPECT_EQ(CountRepairs::told, 1);
  TkDrawing* drawing = dxf_test::open_bytes(damaged, "written.dwg");
  ASSERT_NE(drawing, nullptr);
  EXPECT_NE(hidx_lookup(&drawing->index, &own), nullptr) << "the record's own handle";
  tk_close_drawing(drawing);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZeroHandleLengthTest, ::testing::ValuesIn(kZeroHandleRows));

// A LINE whose handle's length reads 0 and which holds nine bytes after its fields and a check
// value that fails: more than any handle's bytes, so no length makes the record whole. It is read
// as it stands, and the load note says that it may be misread.
TEST_F(WrittenHereTest, ARecordNoHandleLengthMakesWholeIsToldOf) {
  using dwg_old_test::Bytes;
  dwg_old_test::File f(4);
  f.set_i16(1260, 1);
  f.tables[dwg_old_test::LAYER].push_back(dwg_old_test::record_head(0, "0", 4).i16(7).u16(0).b);
  dwg_old_test::Entity line;
  line.kind = 1;
  line.flags = 32;
  line.common = {0};
  line.body = Bytes().rd(0).rd(0).rd(0).rd(10).rd(10).rd(0).raw(std::vector<uint8_t>(9, 0x55)).b;
  line.stamp = false;
  f.entities = {line};
  const Drawn d = open_and_draw(f.build(), "line.dwg");
  ASSERT_TRUE(d.opened) << "error " << tk_get_last_error();
  EXPECT_EQ(d.drawn_of_kind(TK_LINE), 1u);
  EXPECT_NE(d.note.find("1 records whose handle's length reads 0 hold bytes after their fields"),
            std::string::npos)
      << d.note;
}

// A release 11 sheet as another program writes it: every record carries its handle and the extra
// flags byte 0x04, with the two bytes of paper-space flags it announces. An insertion of block A
// with an attribute and the SEQEND that ends it (pointing back at the INSERT, the first record),
// then five insertions of block B, each followed by a text.
std::vector<uint8_t> r11_sheet_with_extra_flags() {
  using dwg_old_test::Bytes;
  uint16_t handle = 0x200;
  auto make = [&](uint8_t kind, const Bytes& body, uint8_t flags = 0) {
    dwg_old_test::Entity e;
    e.kind = kind;
    e.flags = uint8_t(flags | 32);
    e.extra = true;
    e.extra_flags = 4;
    e.common = Bytes().u8(2).u8(uint8_t(handle >> 8)).u8(uint8_t(handle)).u16(0).b;
    ++handle;
    e.body = body.b;
    return e;
  };
  dwg_old_test::File f(4);
  f.set_i16(1260, 1);
  f.header[1262 + 6] = 0x10;
  f.tables[dwg_old_test::LAYER].push_back(dwg_old_test::record_head(0, "0", 4).i16(7).u16(0).b);
  dwg_old_test::Block a;
  a.name = "A";
  a.entities = {make(12, Bytes().rd(0).rd(0)), make(1, Bytes().rd(0).rd(0).rd(0).rd(4).rd(4).rd(0)),
                make(13, Bytes())};
  dwg_old_test::Block b;
  b.name = "B";
  b.entities = {make(12, Bytes().rd(0).rd(0)), make(1, Bytes().rd(0).rd(0).rd(0).rd(2).rd(0).rd(0)),
                make(3, Bytes().rd(1).rd(1).rd(1)), make(13, Bytes())};
  f.blocks = {a, b};
  const uint32_t first_record = dwg_old_test::header_sizes[4] + 16;
  f.entities = {make(14, Bytes().u16(0).rd(0).rd(0), 128),
                make(16, Bytes().rd(1).rd(1).rd(1).text("42").text("TAG").u8(0)),
                make(17, Bytes().u32(first_record))};
  for (int i = 0; i < 5; ++i) {
    f.entities.push_back(make(14, Bytes().u16(1).rd(10.0 * (i + 1)).rd(0)));
    f.entities.push_back(make(7, Bytes().rd(10.0 * (i + 1)).rd(5).rd(1).text("T")));
  }
  return f.build();
}

// Where the n-th (from 0) live record of the kind begins in the entity section (or the
// block-entity section) of an old DWG, or npos.
size_t nth_record(const std::vector<uint8_t>& b, bool in_block, uint8_t kind, int nth) {
  auto u32 = [&](size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
  };
  size_t at = in_block ? u32(28) : u32(20);
  const size_t end = in_block ? at + (u32(32) & 0x3FFFFFFF) : u32(24);
  while (at + 8 <= end && end <= b.size()) {
    const size_t length = size_t(b[at + 2] | b[at + 3] << 8);
    if (length < 8) break;
    if (b[at] == kind && nth-- == 0) return at;
    at += length;
  }
  return std::string::npos;
}

// One byte of an old DWG's record (or of a bit-stream release's object) set to a value.
struct CheckRow {
  const char* what;
  const char* file;  // relative to the test data; null: the sheet written here
  uint8_t kind;      // the record damaged (0: `offset` is a place in the file)
  int nth;
  size_t offset;     // within the record, or in the file
  uint8_t value;
  const char* note;  // what the load note must say; empty: the record is mended, nothing to say
};

void PrintTo(const CheckRow& row, std::ostream* out) {
  *out << row.what << " of " << (row.file ? row.file : "a sheet written here");
}

constexpr size_t kFlags = 1, kOptionsLow = 6, kExtra = 8;
constexpr const char* kCheckFailed = "1 records failed their check value and were read as they stand";
constexpr const char* kPointsNowhere = "1 sequence ends point back at no record that begins a sequence";
constexpr const char* kFieldsShort = "1 records hold bytes that their fields do not account for";
constexpr const char* kSectionCheck = "1 sections failed their check value";

const CheckRow kCheckRows[] = {
    // R11: the check value tells which byte of the head was damaged, and the record is mended.
    {"the SEQEND's extra flags 0x04 set to 0x00", nullptr, 17, 0, kExtra, 0x00, ""},
    {"the SEQEND's flags set to 0x00", nullptr, 17, 0, kFlags, 0x00, ""},
    {"the INSERT's extra flags 0x04 set to 0x00", nullptr, 14, 0, kExtra, 0x00, ""},
    {"the INSERT's flags set to 0x00", nullptr, 14, 0, kFlags, 0x00, ""},
    {"a second INSERT's options set to 0x01", nullptr, 14, 2, kOptionsLow, 0x01, ""},
    {"a TEXT's extra flags set to 0x00", nullptr, 7, 3, kExtra, 0x00, ""},
    {"the SEQEND of vertices' flags 0x04 set to 0x00", "dwg/r11_entities-2d.dwg", 17, 1, kFlags,
     0x00, ""},
    {"the INSERT with attributes' flags 0x84 set to 0x04", "dwg/r11_entities-2d.dwg", 14, 1,
     kFlags, 0x04, ""},
    {"the POLYLINE's flags 0x84 set to 0x00", "dwg/r11_entities-2d.dwg", 19, 0, kFlags, 0x00, ""},
    {"an INSERT's options 0x0F set to 0x00", "dwg/r11_entities-2d.dwg", 14, 0, kOptionsLow, 0x00,
     ""},
    // R11: a damaged byte among the fields moves nothing; it is read as it stands and counted.
    {"the TEXT's character set to 0x00", nullptr, 7, 2, 0, 0x00, kCheckFailed},
    {"a LINE's coordinate byte set to 0xFF", "dwg/r11_entities-2d.dwg", 1, 0, 20, 0xFF,
     kCheckFailed},
    {"layer 0's colour made negative (the layer off; R11)", "dwg/r11_entities-2d.dwg", 0, 0,
     3059 + 36, 0xFF, kCheckFailed},
    // R10 and older keep no check value: fields that no longer fill the record, or a SEQEND that
    // no longer points back at its sequence, tell of the damage.
    {"a SEQEND's back pointer set to 0x00", "dwg/r10_entities.dwg", 17, 1, 8, 0x00, kPointsNowhere},
    {"the INSERT with attributes' flags 0x80 set to 0x00", "dwg/r10_entities.dwg", 14, 1, kFlags,
     0x00, kPointsNowhere},
    {"the SEQEND of vertices' flags set to 0x01", "dwg/r10_entities.dwg", 17, 1, kFlags, 0x01,
     kFieldsShort},
    {"an INSERT's options 0x0F set to 0x07", "dwg/r10_entities.dwg", 14, 0, kOptionsLow, 0x07,
     kFieldsShort},
    {"the ATTRIB's options 0x06 set to 0x02", "dwg/r10_entities.dwg", 16, 0, kOptionsLow, 0x02,
     kFieldsShort},
    {"a SEQEND's back pointer set to 0x00 (R2.6)", "dwg/r2.6_entities.dwg", 17, 0, 8, 0x00,
     kPointsNowhere},
    // AC1015: an object, or the header's section, whose check value fails.
    {"a byte of an object in the entity chain set to 0xFF (AC1015)", "dwg/2000_entities-2d.dwg", 0, 0,
     19317, 0xFF, kCheckFailed},
    {"a byte of the header variables set to 0xFF (AC1015)", "dwg/2000_entities-2d.dwg", 0, 0,
     18099, 0xFF, kSectionCheck},
};

using CheckValueTest = Started<::testing::TestWithParam<CheckRow>>;

// A record whose head or fields were damaged after it was written: where its check value shows
// which byte of the head it was, it is read as written and the application hears of the mend;
// else what the record holds is read as it stands and the load note says so. Nothing is lost
// without a word.
TEST_P(CheckValueTest, DamageIsMendedOrTold) {
  const CheckRow& row = GetParam();
  std::vector<uint8_t> sound;
  if (row.file) {
    VV_REQUIRE_TESTDATA();
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(row.file), sound)) << row.file;
  } else {
    sound = r11_sheet_with_extra_flags();
  }
  const Drawn before = open_and_draw(sound, "sheet.dwg");
  ASSERT_TRUE(before.opened) << "error " << tk_get_last_error();
  ASSERT_EQ(before.note, "");
  size_t at = row.offset;
  if (row.kind) {
    at = nth_record(sound, false, row.kind, row.nth);
    ASSERT_NE(at, std::string::npos) << "no such record";
    if (row.kind == 7 && row.offset == 0) at += size_t(sound[at + 2] | sound[at + 3] << 8) - 3;
    else at += row.offset;
  }
  ASSERT_LT(at, sound.size());
  std::vector<uint8_t> damaged = sound;
  ASSERT_NE(damaged[at], row.value) << "the row changes nothing";
  damaged[at] = row.value;
  const Drawn after = [&] {
    const CountRepairs counting;
    return open_and_draw(damaged, "sheet.dwg");
  }();
  ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
  if (*row.note) {
    EXPECT_NE(after.note.find(row.note), std::string::npos)
        << "the note: \"" << after.note << "\", expected in it: \"" << row.note << "\"";
  } else {
    EXPECT_EQ(after.note, "");
    EXPECT_EQ(CountRepairs::told, 1) << "the mend is told";
    EXPECT_EQ(after.entities, before.entities) << "entities drawn";
    EXPECT_EQ(after.trace, before.trace) << "where they were drawn";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CheckValueTest, ::testing::ValuesIn(kCheckRows));

// A file of the shared test data, or the drawing the toolkit writes of it: an R12 DWG of a DXF
// that another program wrote.
struct WriterRow {
  const char* file;  // relative to the test data
  bool rewrite;      // saved here as an R12 DWG first
};

void PrintTo(const WriterRow& row, std::ostream* out) {
  *out << row.file << (row.rewrite ? " written here as R12" : "");
}

const WriterRow kWriterRows[] = {
    {"dwg/r11_entities-2d.dwg", false}, {"dwg/r11_entities-3d.dwg", false},
    {"dxf/2000_Leader.dxf", true},      {"dxf/2000_PolyLine3D.dxf", true},
    {"dxf/2000_entities-2d.dxf", true}, {"dxf/example_2000.dxf", true},
    {"dxf/example_r13.dxf", true},      {"dxf/r10_entities.dxf", true},
    {"dxf/r11_entities-2d.dxf", true},  {"dxf/r11_entities-3d.dxf", true},
    {"dxf/r12_Leader.dxf", true},       {"dxf/r13_v.dxf", true},
    {"dxf/r14_Leader.dxf", true},       {"dxf/r2.6_entities.dxf", true},
    {"dxf/r9_entities.dxf", true},
};

// The drawing saved as text DXF: every record as the load read it, to compare two loads.
std::vector<uint8_t> saved_as_dxf(const std::vector<uint8_t>& bytes) {
  TkDrawing* d = dxf_test::open_bytes(bytes, "writer.dwg");
  if (!d) return {};
  std::vector<uint8_t> out = saved(d, TK_FILE_TEXT_DXF, TK_VERSION_AC1009);
  tk_close_drawing(d);
  return out;
}

constexpr const char* kNoCheckValues =
    "The drawing's writer stored no check values in its records: they were read as they stand.";

using WriterWithoutChecksTest = Started<::testing::TestWithParam<WriterRow>>;

// A writer that stores no check values, or one wrong value in every record, wrote a sound
// drawing: nothing in it is changed for its check values, and it is not told damaged record by
// record. The load note says once that the writer stored none.
TEST_P(WriterWithoutChecksTest, ItsDrawingIsReadAsItStands) {
  VV_REQUIRE_TESTDATA();
  const std::vector<uint8_t> sound =
      sound_dwg(GetParam().file, GetParam().rewrite ? TK_VERSION_AC1009 : 0);
  ASSERT_FALSE(sound.empty()) << "error " << tk_get_last_error();
  const Drawn before = open_and_draw(sound, "writer.dwg");
  ASSERT_TRUE(before.opened) << "error " << tk_get_last_error();
  ASSERT_EQ(before.note, "");
  const std::vector<uint8_t> read = saved_as_dxf(sound);
  ASSERT_FALSE(read.empty()) << "error " << tk_get_last_error();
  for (uint16_t value : {uint16_t{0x0000}, uint16_t{0x4B1D}}) {
    SCOPED_TRACE(value ? "one wrong check value everywhere" : "every check value 0");
    std::vector<uint8_t> copy = sound;
    // Every check value, those of the table records too.
    ASSERT_GT(set_old_check_values(copy, kOldAll, [value] { return value; }), 10u);
    const Drawn after = [&] {
      const CountRepairs counting;
      return open_and_draw(copy, "writer.dwg");
    }();
    ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
    EXPECT_EQ(after.note, kNoCheckValues);
    EXPECT_EQ(CountRepairs::told, 0) << "records mended";
    EXPECT_EQ(after.entities, before.entities) << "entities drawn";
    EXPECT_EQ(after.trace, before.trace) << "where they were drawn";
    EXPECT_TRUE(saved_as_dxf(copy) == read) << "what was read differs from the sound drawing";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriterWithoutChecksTest, ::testing::ValuesIn(kWriterRows));

}  // namespace
