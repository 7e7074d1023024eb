// A caller's stop after some work (a fuzzer's, a batch check's) and the stop inside block
// expansion: a tiny drawing of blocks nested in blocks asks for 10^12 lines and more once
// expanded; a pass with such a stop must end there, say so, and stay within its work and memory,
// in memory and when the drawing is read from the files the toolkit writes. A poll that asks for
// a stop (the user's Esc) ends the pass wherever it is, however deep in the blocks. The program's
// own passes have no such stop: what they cost without one is the slow-input benchmark's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "display_support.h"
#include "toolkit/core/load.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The lines a pass handed over, and the bound they may not run far beyond: a pass that does
// not stop is ended by an exception at four times its bound, so the test fails at once instead
// of drawing for days.
uint64_t g_lines = 0;
uint64_t g_runaway = 0;
struct Runaway : std::runtime_error {
  Runaway() : std::runtime_error("the pass went on past its bound") {}
};
void count_line(int32_t, int32_t, TkUserData) {
  if (++g_lines > g_runaway) throw Runaway();
}
void count_fill(const int16_t*, const int32_t*, TkUserData) {
  if (++g_lines > g_runaway) throw Runaway();
}

enum class Nest { kInserts, kArrays, kDimension };

class RegenBoundTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    tk_set_lineto_callback(count_line);
    tk_set_fill_polygon_callback(count_fill);
  }
  void TearDown() override {
    for (const std::string& path : written) std::remove(path.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
    tk_set_poll_callback(nullptr);
    DisplayTest::TearDown();
  }
  TkHandle add_block(const char* name) {
    TkBlockRecord b;
    tk_init_block_record(&b);
    std::strcpy(b.name, name);
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &b.handle), 1);
    EXPECT_EQ(tk_add_block(d, &b), 1);
    return b.handle;
  }
  void add_insert(const TkHandle& block, TkList* list, double x, double y, double scale,
                  int16_t cols = 1, double col_space = 0) {
    start(TK_INSERT);
    put3(8, x, y);
    put(32, scale);
    put(40, scale);
    put(48, scale);
    put<int16_t>(82, cols);
    put<int16_t>(80, 1);
    put(72, col_space);
    put(TK_INSERT_BLOCK, block);
    add(list);
  }
  // Blocks nested `levels` deep: the innermost holds a square of four lines, each further one
  // `fan` insertions of the one inside it side by side (as single insertions, or as one array
  // insertion), and model space one insertion of the outermost, or a dimension showing it:
  // fan^levels x 4 lines once expanded, all inside the view. The innermost block also holds a
  // text of no characters with a thickness along a turned extrusion, which draws nothing but
  // whose extruded extent the walk does not measure: it cannot draw the block's insertions as
  // dots, however small, and expands them one by one (as it does for blocks of anything
  // extruded with a thickness).
  // (`lines_only`: without the text.)
  void build_nest(Nest form, int levels, int fan, bool lines_only = false) {
    TkHandle inner = add_block("N0");
    TkList* list = tk_block_entity_list(d, &inner);
    add_line(0, 0, 1, 0, list);
    add_line(1, 0, 1, 1, list);
    add_line(1, 1, 0, 1, list);
    add_line(0, 1, 0, 0, list);
    if (!lines_only) {
      start(TK_TEXT);
      h.thickness = 1.0;
      h.flags |= TK_ENTITY_EXTRUDED;
      h.extrusion[0] = 0.6;
      h.extrusion[2] = 0.8;
      put(TK_TEXT_ATTRS, 1.0);
      add(list);
    }
    const double scale = 1.0 / fan;
    for (int level = 1; level <= levels; ++level) {
      const std::string name = "N" + std::to_string(level);
      TkHandle outer = add_block(name.c_str());
      list = tk_block_entity_list(d, &outer);
      if (form == Nest::kArrays) {
        add_insert(inner, list, 0, 0, scale, int16_t(fan), scale);
      } else {
        for (int i = 0; i < fan; ++i) add_insert(inner, list, i * scale, 0, scale);
      }
      inner = outer;
    }
    if (form == Nest::kDimension) {
      start(TK_DIMENSION);
      put(TK_DIMENSION_BLOCK, inner);
      add();
    } else {
      add_insert(inner, model(), 5, 5, 90);
    }
  }
  // An empty drawing in place of d, displayed at the fixture's view, for a table's next case.
  void fresh_drawing() {
    tk_display_close(d);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
  }
  // Regenerates d with the bounds given; runaway: the lines past which the pass is taken to
  // have run away.
  int16_t regen_bounded(uint64_t work, uint64_t list_bytes, uint64_t runaway) {
    tk_set_regen_limits(work, list_bytes);
    g_lines = 0;
    g_runaway = runaway;
    return regen();
  }
  std::string save_as(const char* name, uint8_t kind, int16_t version) {
    if (folder.empty()) {
      char dir[] = "/tmp/vv-bound-XXXXXX";
      EXPECT_NE(mkdtemp(dir), nullptr);
      folder = dir;
    }
    written.push_back(folder + "/" + name);
    EXPECT_EQ(tk_save_drawing(d, written.back().c_str(), kind, TkVersion(version), 0, 16, 0, 0), 1)
        << tk_get_last_error();
    return written.back();
  }
  std::string folder;
  std::vector<std::string> written;
};

constexpr uint64_t kWork = 50000;

// 12 levels of 10: 4 x 10^12 lines, in single insertions, in arrays, and behind a dimension.
TEST_F(RegenBoundTest, NestedBlocksEndAtTheBoundAsTooComplex) {
  const struct {
    const char* name;
    Nest form;
  } cases[] = {{"insertions", Nest::kInserts}, {"arrays", Nest::kArrays}, {"dimension", Nest::kDimension}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build_nest(c.form, 12, 10);
    ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(kWork, 0, 4 * kWork), 1));
    EXPECT_EQ(regen_too_complex(), 1);
    EXPECT_GT(g_lines, kWork / 20);
    EXPECT_LE(g_lines, kWork);
    EXPECT_LE(regen_work_done(), kWork + 1000);
    // The next pass starts afresh: a stop or a bound reached is not carried over.
    ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
    EXPECT_EQ(regen_too_complex(), 1);
    EXPECT_GT(g_lines, kWork / 20);
    ASSERT_NO_FATAL_FAILURE(fresh_drawing());
  }
}

// The same nests of lines alone: the blocks' boxes are known, the insertions that cover less
// than a pixel are dots, and 4 x 10^12 lines are drawn as the pixels they cover, well within
// the bound: nothing is left out and nothing is said.
TEST_F(RegenBoundTest, NestedBlocksUnderAPixelDrawWithinTheBound) {
  for (Nest form : {Nest::kInserts, Nest::kArrays}) {
    SCOPED_TRACE(form == Nest::kInserts ? "insertions" : "arrays");
    build_nest(form, 12, 10, true);
    ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(kWork, 0, 4 * kWork), 1));
    EXPECT_EQ(regen_too_complex(), 0);
    EXPECT_GT(g_lines, 0u);
    EXPECT_LE(regen_work_done(), kWork / 2);
    ASSERT_NO_FATAL_FAILURE(fresh_drawing());
  }
}

// A nest that expands to less than the bound draws whole, and is not too complex.
TEST_F(RegenBoundTest, ADrawingBelowTheBoundDrawsWhole) {
  build_nest(Nest::kInserts, 3, 10);
  ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(kWork, 0, 4 * kWork), 1));
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_EQ(g_lines, 4000u);
}

// A long paragraph text that draws nothing (20,000 empty paragraphs) in a block shown in an
// array of a thousand cells: its layout is work though nothing is drawn, and the pass ends at the
// bound after a few cells instead of laying the text out a thousand times.
TEST_F(RegenBoundTest, ALongTextLaidOutInManyCellsEndsAtTheBound) {
  TkHandle block = add_block("TEXT");
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\\P";
  start(TK_MTEXT);
  put(48, 1.0);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  put<TkBlob*>(TK_MTEXT_BLOB, display_test::blob_of(bytes));
  add(tk_block_entity_list(d, &block));
  add_insert(block, model(), 5, 5, 1, 1000, 1);
  const uint64_t work = 1000000;
  ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(work, 0, 4 * kWork), 1));
  EXPECT_EQ(regen_too_complex(), 1);
  EXPECT_LE(regen_work_done(), work + 4 * text.size());
}

// A poll that asks for a stop (the user's Esc) ends the pass deep inside the blocks, after the
// work of the polls it took, and the pass is not said to be too complex.
TEST_F(RegenBoundTest, AStopAskedAtAPollEndsThePassInsideTheBlocks) {
  build_nest(Nest::kInserts, 12, 10);
  static int polls;
  polls = 0;
  tk_set_poll_callback([](TkUserData) {
    if (++polls == 20) regen_continue = 0;
  });
  ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(uint64_t(1) << 40, 0, 4 * kWork), 1));
  EXPECT_EQ(polls, 20);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_LE(g_lines, 20u * 100u);
  // A walk stops at its next check: at most the set-up of the lists it was entering beyond,
  // and what the polls' steps leave over of the blocks' measure (which walks each block's first
  // records once, and the innermost's six: about one list's set-up).
  EXPECT_LE(regen_work_done(), 20u * 100u + 14 * TK_REGEN_LIST_WORK);
}

// A line is work by its length on the device as well as by its count: 2,000 lines across the
// view (1,000 pixels each) pass a bound that as many lines of ten pixels stay well within.
TEST_F(RegenBoundTest, LinesAreWorkByTheirLengthOnTheDevice) {
  set_view(50, 50, 100);  // ten pixels a unit
  const struct {
    const char* name;
    double length;
    bool cut;
  } cases[] = {{"across the view", 100, true}, {"ten pixels", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2000; ++i) add_line(0, i * 0.05, c.length, i * 0.05);
    ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(10000, 0, 4 * 10000), 1));
    EXPECT_EQ(regen_too_complex(), c.cut);
    if (!c.cut) {
      EXPECT_EQ(g_lines, 2000u);
    }
    ASSERT_NO_FATAL_FAILURE(fresh_drawing());
  }
}

// The pass that finds the extents at an open, cut by its bound among insertions of a block of
// long lines, goes on to find what the rest of them cover from the block's measure instead of
// walking each insertion's lines (which ran it out of its extra work, and the drawing opened on
// a guess): the drawing opens on all of them, the last one far from the others included.
TEST_F(RegenBoundTest, APassCutAmongInsertionsFindsTheirExtentsFromTheirBlock) {
  TkHandle block = add_block("FAN");
  for (int i = 0; i < 100; ++i) add_line(0, i, 100, 100 - i, tk_block_entity_list(d, &block));
  for (int i = 0; i < 2000; ++i) add_insert(block, model(), (i % 100) * 0.01, (i / 100) * 0.01, 1);
  add_insert(block, model(), 900, 900, 1);
  tk_display_set_recording(d, 1);
  vec_set_extents_pass(d, 1);
  ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
  vec_set_extents_pass(d, 0);
  EXPECT_EQ(regen_too_complex(), 1);
  TkViewDesc full{};
  ASSERT_EQ(tk_display_full_view(d, &full), 1) << "the extents found whole";
  EXPECT_NEAR(full.target[0], 500, 5);
  EXPECT_NEAR(full.target[1], 500, 5);
  EXPECT_GE(full.width, 999);
  EXPECT_LE(full.width, 1010);
  tk_display_set_recording(d, 0);
}

// Recording display lists, the lists' bytes reach their budget: the pass draws on to its end
// without recording (as a print draws), its lists held within the budget and left invalid, so
// that the next paint draws from the drawing again. Nothing is said: nothing was left out.
TEST_F(RegenBoundTest, DisplayListsPastTheirBudgetLeaveThePassWhole) {
  build_nest(Nest::kInserts, 5, 10);  // 400,000 lines, each insertion expanded
  tk_display_set_recording(d, 1);
  const uint64_t lists = 64 * 1024;
  ASSERT_NO_THROW(regen_bounded(0, lists, 4 * 400000));
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_EQ(g_lines, 400000u);
  ASSERT_NE(d->display->vec, nullptr);
  EXPECT_LE(d->display->vec->list_bytes, lists);
  EXPECT_GT(d->display->vec->list_bytes, lists / 2);
  EXPECT_EQ(d->display->lists_valid, 0);
  tk_display_set_recording(d, 0);
}

// A pass ended by the work bound keeps what it recorded for its view: the next paint of that
// view, or of one that shows the drawing smaller, replays it instead of running to the bound
// again; a view that magnifies past what the lists hold draws anew (and shows more detail).
TEST_F(RegenBoundTest, APassEndedByTheBoundServesItsViewFromItsLists) {
  build_nest(Nest::kInserts, 12, 10);
  tk_display_set_recording(d, 1);
  const uint32_t before = tk_regen.passes;
  ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
  EXPECT_EQ(regen_too_complex(), 1);
  EXPECT_EQ(tk_regen.passes - before, 1u);
  const uint64_t drawn = g_lines;
  EXPECT_GT(drawn, kWork / 20);
  ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
  EXPECT_EQ(tk_regen.passes - before, 1u) << "the same view is replayed";
  EXPECT_EQ(g_lines, drawn);
  set_view(50, 50, 100, 500);
  ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
  EXPECT_EQ(tk_regen.passes - before, 1u) << "a smaller device is replayed";
  set_view(50, 50, 2);
  ASSERT_NO_THROW(regen_bounded(kWork, 0, 4 * kWork));
  EXPECT_EQ(tk_regen.passes - before, 2u) << "a view that magnifies past the lists draws anew";
  EXPECT_EQ(regen_too_complex(), 1);
  tk_display_set_recording(d, 0);
}

// The same nest written by the toolkit's writers, as small as the files users met, and read
// back: each ends at the bound.
TEST_F(RegenBoundTest, NestedBlocksReadFromFilesEndAtTheBound) {
  ASSERT_EQ(tk_install_file_readers(), 1);
  build_nest(Nest::kInserts, 12, 10);
  const struct {
    const char* name;
    uint8_t kind;
    int16_t version;
  } cases[] = {{"nest.dxf", TK_FILE_TEXT_DXF, TK_VERSION_AC1015},
               {"nest12.dxf", TK_FILE_TEXT_DXF, TK_VERSION_AC1009},
               {"nest12.dwg", TK_FILE_DWG, TK_VERSION_AC1009},
               {"nest13.dwg", TK_FILE_DWG, TK_VERSION_AC1012},
               {"nest14.dwg", TK_FILE_DWG, TK_VERSION_AC1014}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = save_as(c.name, c.kind, c.version);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_LT(st.st_size, 64 * 1024);
    TkDrawing* f = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(f, nullptr) << tk_get_last_error();
    f->header->tilemode = 1;
    ASSERT_EQ(tk_display_open(f, nullptr, 1000, 1000, nullptr), 1);
    TkViewDesc v{};
    v.direction[2] = 1;
    v.target[0] = v.target[1] = 50;
    v.target[3] = 1;
    v.up[1] = 1;
    v.width = v.height = 100;
    const int32_t rect[4] = {0, 0, 1000, 1000};
    EXPECT_EQ(tk_display_set_view(f, &v, rect), 1);
    tk_set_regen_limits(kWork, 0);
    g_lines = 0;
    g_runaway = 4 * kWork;
    ASSERT_NO_THROW(EXPECT_EQ(regen_drawing(f), 1));
    EXPECT_EQ(regen_too_complex(), 1);
    EXPECT_GT(g_lines, kWork / 20);
    EXPECT_LE(g_lines, kWork);
    tk_display_close(f);
    tk_close_drawing(f);
  }
}

// A binary DXF of 399 bytes holding one pattern HATCH, found by fuzzing: its walk of dashes
// did not move along lines far from their base, and its pattern family lies some 10^92 offsets
// away. Opened as the program opens it and drawn in the view it first draws and in the view that
// shows it whole, each pass ends within the pass's bound.
TEST_F(RegenBoundTest, APatternHatchFarFromItsLinesEnds) {
  static const char kBase64[] =
      "QXV0b0NBRCBCaW5hcnkgRFhGDQoxNQAJACQAAABTRUNUSU9OAAIARU5USVRJRVMAAABQT2QAQWNEYgArAAAAAAAAAAAACgAA"
      "1C6v2dg4QBQAwMCBgNFjaMAKAFi1Mm/yYTxAFADAwIGA0WNowAoAWLUyb/JhPEAUAJVEgWiu8mfAAABIQVRDSAAFQzQASgEx"
      "RgEAWwABAAAAXAAHAAAASAAAAEkAAAA+AAAAXAD+////VAExNABdAAAAAAAoAAAAAAAAANQur9nYPUAUAJVEgWiu8mfACgAA"
      "1C6v2dg9QJkAwMCBgNFjaMBhAAEAAABKAUJDNQBLAAEATAACADQAAAAAAAAAAAApAJpBQzEwMTI/TQAAAE4A6AA1AAwrJoCs"
      "t09AKwAz25CR5uQuQCwAWlobGmtNaMAtAAAAAICM5lM+LgAPhNoIAAAIQE8AAgAxACjkMACQCtejAAEARwAAAAAZwDUAAAAA"
      "AACARkArAGYOxMQZGC9ALADz87SzBEdowC0AkArXowABAEcAAAAA";
  std::string bytes;
  uint32_t bits = 0;
  int have = 0;
  for (const char* c = kBase64; *c; ++c) {
    const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", *c);
    bits = (bits << 6) | uint32_t(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    if ((have += 6) >= 8) bytes += char((bits >> (have -= 8)) & 0xff);
  }
  ASSERT_EQ(bytes.size(), 399u);
  ASSERT_EQ(tk_install_file_readers(), 1);
  char dir[] = "/tmp/vv-bound-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  folder = dir;
  written.push_back(folder + "/far-lines.dxf");
  FILE* out = std::fopen(written.back().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  TkDrawing* f = tk_open_drawing(written.back().c_str(), 1, 0);
  ASSERT_NE(f, nullptr) << tk_get_last_error();
  ASSERT_EQ(tk_display_open(f, nullptr, 1000, 1000, nullptr), 1);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first view" : "the whole drawing");
    TkViewDesc full{};
    const int32_t rect[4] = {0, 0, 1000, 1000};
    if (pass == 1 && tk_display_full_view(f, &full)) tk_display_set_view(f, &full, rect);
    tk_set_regen_limits(kWork, 0);
    g_lines = 0;
    g_runaway = 4 * kWork;
    ASSERT_NO_THROW(EXPECT_EQ(regen_drawing(f), 1));
    EXPECT_LE(regen_work_done(), kWork + 4096);
  }
  tk_display_close(f);
  tk_close_drawing(f);
}

// A clip boundary of an insertion that crosses itself everywhere: 1,000 vertices thrown at
// random over the block's square, as a spatial filter (the XCLIP of a block reference), alone
// and inside a second such insertion. Cut with what lies beneath on the clip stack (the
// viewport, the outer boundary), it asked the clipper for some hundred thousand crossings and
// froze the pass, which then clipped by the boundary's box. Drawn in memory and read back from
// the files the toolkit writes, each pass cuts it whole and ends: nothing is drawn outside the
// box, and nothing is said.
TEST_F(RegenBoundTest, TangledClipBoundariesAreCutWhole) {
  const double up[3] = {0, 0, 1};
  auto tangle = [&](uint32_t seed) {
    std::vector<double> xy;
    for (int i = 0; i < 2000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      xy.push_back(10.0 * double(seed >> 8) / double(1u << 24));
    }
    return display_test::filter_record(xy, 1000, 1, up);
  };
  auto clipped_insert = [&](const TkHandle& block, TkList* list, double x, double y, uint32_t seed) {
    start(TK_INSERT);
    put3(8, x, y);
    put(TK_INSERT_BLOCK, block);
    h.xdictionary = display_test::add_filter(d, tangle(seed));
    add(list);
  };
  // Horizontal lines reaching past the block's square on both sides; the square lands on device
  // (200, 200)-(300, 300) alone and on (600, 600)-(700, 700) inside the outer insertion.
  TkHandle inner = add_block("INNER");
  TkList* list = tk_block_entity_list(d, &inner);
  for (int i = 0; i <= 10; ++i) add_line(-5, i, 15, i, list);
  TkHandle outer = add_block("OUTER");
  clipped_insert(inner, tk_block_entity_list(d, &outer), 0, 0, 7);
  clipped_insert(inner, model(), 20, 20, 1);
  clipped_insert(outer, model(), 60, 60, 2);
  ASSERT_EQ(tk_install_file_readers(), 1);
  const struct {
    const char* name;  // null: the drawing in memory
    uint8_t kind;
    int16_t version;
  } cases[] = {{nullptr, 0, 0},
               {"tangle.dxf", TK_FILE_TEXT_DXF, TK_VERSION_AC1015},
               {"tangle.dwg", TK_FILE_DWG, TK_VERSION_AC1015}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "in memory");
    TkDrawing* f = d;
    if (c.name) {
      const std::string path = save_as(c.name, c.kind, c.version);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_LT(st.st_size, 200 * 1024);
      f = tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(f, nullptr) << tk_get_last_error();
      ASSERT_EQ(tk_display_open(f, nullptr, 1000, 1000, nullptr), 1);
      TkViewDesc v = d->display->view;
      const int32_t rect[4] = {0, 0, 1000, 1000};
      ASSERT_EQ(tk_display_set_view(f, &v, rect), 1);
    }
    static std::vector<std::pair<int32_t, int32_t>> ends;
    ends.clear();
    auto record = [](int32_t x, int32_t y, TkUserData) {
      ends.emplace_back(x, y);
      if (++g_lines > g_runaway) throw Runaway();
    };
    tk_set_moveto_callback(record);
    tk_set_lineto_callback(record);
    tk_set_regen_limits(uint64_t(1) << 40, 0);
    g_lines = 0;
    g_runaway = 400000;
    ASSERT_NO_THROW(EXPECT_EQ(regen_drawing(f), 1));
    EXPECT_EQ(regen_too_complex(), 0);
    EXPECT_GT(ends.size(), 10u) << "the insertions are drawn";
    for (const auto& [x, y] : ends) {
      const bool first = x >= 199 && x <= 301 && y >= 199 && y <= 301;
      const bool second = x >= 599 && x <= 701 && y >= 599 && y <= 701;
      EXPECT_TRUE(first || second) << x << "," << y;
    }
    if (f != d) {
      tk_display_close(f);
      tk_close_drawing(f);
    }
  }
}

// A clip boundary need not cross itself to be dear: a comb of 100 teeth is cut with the viewport
// at once, but each line across it is cut 200 times, and each of its pieces was looked up in all
// of the comb's 400 edges: 80,000 edges a line, none of them work for the pass (a comb of
// thousands of teeth asks millions a line). Lines across the comb are now its work: within the
// bound they draw their 100 pieces inside the teeth; past it the pass ends as too complex, not
// a line later.
TEST_F(RegenBoundTest, LinesAcrossAFineBoundaryAreWork) {
  const double up[3] = {0, 0, 1};
  const int teeth = 100;
  const double w = 10.0 / teeth;
  std::vector<double> comb = {0, 0, 10, 0, 10, 1};
  for (int i = teeth - 1; i >= 0; --i)
    comb.insert(comb.end(), {i * w + w / 2, 1, i * w + w / 2, 10, i * w, 10, i * w, 1});
  TkHandle block = add_block("COMBED");
  TkList* list = tk_block_entity_list(d, &block);
  for (int i = 2; i <= 9; ++i) add_line(-5, i, 15, i, list);
  start(TK_INSERT);
  put3(8, 20, 20);
  put(TK_INSERT_BLOCK, block);
  h.xdictionary = display_test::add_filter(
      d, display_test::filter_record(comb, int16_t(comb.size() / 2), 1, up));
  add();
  // The block's square fills the device: a tooth is 5 device units wide, a period 10.
  set_view(25, 25, 10);
  static std::vector<std::pair<int32_t, int32_t>> ends;
  auto record = [](int32_t x, int32_t y, TkUserData) {
    ends.emplace_back(x, y);
    if (++g_lines > g_runaway) throw Runaway();
  };
  tk_set_moveto_callback(record);
  tk_set_lineto_callback(record);
  const uint64_t per_line = 200 * 400 / 4;  // units: pieces looked up in all edges
  const struct {
    const char* name;
    uint64_t bound;
    bool whole;
  } cases[] = {{"within the bound", uint64_t(1) << 40, true}, {"past the bound", 3 * per_line, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    ASSERT_NO_THROW(EXPECT_EQ(regen_bounded(c.bound, 0, 400000), 1));
    EXPECT_EQ(regen_too_complex(), c.whole ? 0 : 1);
    if (c.whole) {
      EXPECT_GE(regen_work_done(), 8 * per_line);
      EXPECT_EQ(ends.size(), 8u * teeth * 2u);
    } else {
      // The clip's own work is handed on in steps of a few thousand units.
      EXPECT_LE(regen_work_done(), c.bound + 8192);
      EXPECT_LE(ends.size(), 5u * teeth * 2u);
    }
    // Every piece lies inside a tooth: 10 i to 10 i + 5 across the device, once rounded.
    for (const auto& [x, y] : ends) {
      EXPECT_LE(x % 10, 5) << x << "," << y;
    }
  }
}


// What fills reached the device, as the Windows device takes them (a set of loops it fills by
// parity in one call) or as polygons: the loops' sizes and points, in order.
std::vector<std::vector<int32_t>> g_fills;
void keep_loops(const int32_t* p, const int32_t* counts, int32_t loops, TkUserData) {
  g_fills.emplace_back();
  for (int32_t k = 0; k < loops; ++k) {
    g_fills.back().push_back(counts[k]);
    g_fills.back().insert(g_fills.back().end(), p, p + 2 * counts[k]);
    p += 2 * counts[k];
  }
}
void keep_polygon(const int16_t* range, const int32_t* p, TkUserData) {
  g_fills.emplace_back(1, range[1] - range[0] + 1);
  g_fills.back().insert(g_fills.back().end(), p + 2 * range[0], p + 2 * (range[1] + 1));
}

class FillChargeTest : public RegenBoundTest {
 protected:
  void SetUp() override {
    RegenBoundTest::SetUp();
    d->header->fillmode = 1;
    tk_set_fill_loops_callback(keep_loops);
    tk_set_fill_polygon_callback(keep_polygon);
  }
  void TearDown() override {
    tk_set_exact_road(false);
    RegenBoundTest::TearDown();
  }
  // A pass with the pass's bound `work` (0: the program's); what reached the device.
  std::vector<std::vector<int32_t>> draw(uint64_t work) {
    g_fills.clear();
    tk_set_regen_limits(work, 0);
    g_lines = 0;
    g_runaway = 100000000;
    EXPECT_EQ(regen_drawing(d), 1);
    return g_fills;
  }
  // A solid hatch of one closed outline.
  void add_outline(const std::vector<std::array<double, 3>>& points, TkList* list = nullptr) {
    display_test::Paths p;
    p.polyline(points);
    add_hatch(p, 0, {}, true, list);
  }
  void add_disc(double x, double y, double r) {
    display_test::Paths p;
    p.edges(1).arc(x, y, r, 0, 2 * kPi, true).end();
    add_hatch(p, 0, {}, true);
  }
  // A solid ring: a disc with a hole of the radius `inner` about the same centre.
  void add_ring(double x, double y, double r, double inner) {
    display_test::Paths p;
    p.edges(1).arc(x, y, r, 0, 2 * kPi, true).end();
    p.edges(1, 0).arc(x, y, inner, 0, 2 * kPi, true).end();
    add_hatch(p, 0, {}, true);
  }
  // `count` solid hatches of `points` random points each over the square from 0 to 100: every
  // outline crosses itself everywhere, yet each is cheap enough for the device to take whole.
  void add_tangles(int count, int points) {
    uint32_t seed = 7;
    for (int k = 0; k < count; ++k) {
      std::vector<std::array<double, 3>> at;
      for (int i = 0; i < points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = 100.0 * double(seed >> 8) / double(1u << 24);
        seed = seed * 1664525u + 1013904223u;
        at.push_back({x, 100.0 * double(seed >> 8) / double(1u << 24), 0});
      }
      add_outline(at);
    }
  }
};

// 10,000 small solid triangles (3 units wide at a pitch of 5, as survey marks or bolt holes
// are drawn), as hatches and as insertions of one hatched block, each a fill of a few rows of
// the device: at a print's size, 7,000 rows high, the pass draws every one, as the exact road
// draws them, and says nothing of "too complex".
TEST_F(FillChargeTest, ManySmallFillsDrawWholeAsTheExactRoadDraws) {
  const struct {
    bool inserts;
    int32_t width, height;
  } cases[] = {{false, 9900, 7000}, {true, 9900, 7000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inserts ? "insertions" : "hatches") + " on " +
                 std::to_string(c.width) + " x " + std::to_string(c.height));
    tk_display_close(d);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    ASSERT_NE(d, nullptr);
    d->header->fillmode = 1;
    ASSERT_EQ(tk_display_open(d, nullptr, c.width, c.height, nullptr), 1);
    const std::vector<std::array<double, 3>> mark = {{0, 0, 0}, {3, 0, 0}, {1.5, 3, 0}};
    TkHandle block{};
    if (c.inserts) {
      block = add_block("MARK");
      add_outline(mark, tk_block_entity_list(d, &block));
    }
    for (int i = 0; i < 100; ++i)
      for (int j = 0; j < 100; ++j) {
        if (c.inserts) {
          add_insert(block, model(), 5.0 * i, 5.0 * j, 1);
          continue;
        }
        std::vector<std::array<double, 3>> at = mark;
        for (auto& p : at) p = {p[0] + 5.0 * i, p[1] + 5.0 * j, 0};
        add_outline(at);
      }
    const double h = 510, w = h * c.width / c.height;
    set_view(250, 250, w, h, c.width, c.height);
    const auto fast = draw(0);
    EXPECT_EQ(regen_too_complex(), 0);
    EXPECT_EQ(fast.size(), 10000u);
    tk_set_exact_road(true);
    const auto exact = draw(0);
    tk_set_exact_road(false);
    EXPECT_TRUE(fast == exact) << fast.size() << " fills against " << exact.size();
  }
}

// Fills the device takes whole, each well within what one fill may cost it, that together cost
// it many times a redraw's time: outlines crossing themselves everywhere (as a plot's random
// polygons), and discs one on another (as a plot of concentric wedges), which the device paints
// pixel by pixel. What the device spends counts against the pass: a caller's stop after some
// work ends it there, having handed over only some of them. Without a stop every one is drawn.
TEST_F(FillChargeTest, FillsThatEachPassTheEstimateAddUpToTheBound) {
  const struct {
    const char* name;
    bool tangles;
    int count;
    uint64_t bound;
  } cases[] = {{"tangles", true, 20, 12000000}, {"discs", false, 200, 2000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tangles)
      add_tangles(c.count, 1000);
    else
      for (int i = 0; i < c.count; ++i) add_disc(50, 50, 45 - 0.1 * i);
    const size_t fast = draw(c.bound).size();
    EXPECT_EQ(regen_too_complex(), 1);
    EXPECT_GT(fast, 0u);
    EXPECT_LT(fast, size_t(c.count) / 2);
    EXPECT_LE(regen_work_done(), c.bound + c.bound / 2);
    EXPECT_EQ(draw(0).size(), size_t(c.count));
    EXPECT_EQ(regen_too_complex(), 0);
    tk_display_close(d);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    ASSERT_NE(d, nullptr);
    d->header->fillmode = 1;
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
  }
}

// Rings one on another (walls of round tanks, bands between contours), each as wide as the discs
// above but a unit thick: the device paints a ring's own pixels, not its hole, and what it is
// charged is that; all 200 are drawn within the bound that the discs reach after a few.
TEST_F(FillChargeTest, ARingIsChargedItsOwnPixelsNotItsHole) {
  for (int i = 0; i < 200; ++i) add_ring(50, 50, 45 - 0.1 * i, 44 - 0.1 * i);
  EXPECT_EQ(draw(2000000).size(), 200u);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_LE(regen_work_done(), 1000000u);
}

// On paper (a print, its preview) no bound ends the pass: the discs that the screen's bound cuts
// after a few are all drawn, and nothing is said of "too complex".
TEST_F(FillChargeTest, OnPaperTheFillsAreAllDrawn) {
  for (int i = 0; i < 200; ++i) add_disc(50, 50, 45 - 0.1 * i);
  regen_on_paper = 1;
  const size_t drawn = draw(2000000).size();
  regen_on_paper = 0;
  EXPECT_EQ(drawn, 200u);
  EXPECT_EQ(regen_too_complex(), 0);
}

// The pass that finds a drawing's extents (it records the lists of the first paint) ends its
// drawing at the bound, among fills that cost the device too much, yet goes on to find what
// the rest of the drawing covers: the drawing opens on all of it, a line far beyond the fills
// included, and the pass says it was too complex. What it recorded before the bound stands, as
// a pass ended by its bound leaves its lists, and nothing after it is recorded.
TEST_F(FillChargeTest, APassCutByTheBoundStillFindsTheWholeExtents) {
  add_tangles(20, 1000);
  add_line(900, 900, 1000, 1000);
  tk_display_set_recording(d, 1);
  vec_set_extents_pass(d, 1);
  draw(4000000);
  vec_set_extents_pass(d, 0);
  EXPECT_EQ(regen_too_complex(), 1);
  TkViewDesc full{};
  ASSERT_EQ(tk_display_full_view(d, &full), 1);
  EXPECT_NEAR(full.target[0], 500, 5);
  EXPECT_NEAR(full.target[1], 500, 5);
  EXPECT_GE(full.width, 999);
  EXPECT_GE(full.height, 999);
  EXPECT_LE(full.width, 1010);
  ASSERT_NE(d->display->vec, nullptr);
  EXPECT_EQ(d->display->vec->overran, 0);
  EXPECT_EQ(d->display->lists_valid, 1);
  tk_display_set_recording(d, 0);
}

}  // namespace
