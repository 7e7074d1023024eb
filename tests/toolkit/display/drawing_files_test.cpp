// What drawings read from files show: invisible entities (DXF group 60, the DWG invisibility
// flag), the hidden states of a block with visibility states, the dimension blocks of the older
// releases at their clone insertion point, and paper space whose viewports
// freeze layers of their own and clip to a non-rectangular outline. Each drawing is a DXF text
// written here or a drawing built here and saved by the toolkit's own writers, then read back
// through the readers and regenerated through the recording callback block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/load.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

using display_test::strokes;

// Every stroke's points, as (x, y) device pairs.
using Strokes = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

class DrawingFilesTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(tk_install_file_readers(), 1);
    char dir[] = "/tmp/vv-files-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    // A drawing of the release that has paper-space layouts and invisibility.
    tk_display_close(d);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override {
    for (const std::string& path : written) std::remove(path.c_str());
    rmdir(folder.c_str());
    // The fixture's drawing has no display of its own here.
    tk_display_open(d, nullptr, 1000, 1000, nullptr);
    DisplayTest::TearDown();
  }
  std::string path_of(const char* name) {
    written.push_back(folder + "/" + name);
    return written.back();
  }
  std::string write_text(const char* name, const std::string& text) {
    const std::string path = path_of(name);
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    return path;
  }
  // Saves the fixture's drawing as the kind and returns the path.
  std::string save(const char* name, uint8_t kind) { return save_as(name, kind, TK_VERSION_AC1015); }
  std::string save_as(const char* name, uint8_t kind, int16_t version) {
    const std::string path = path_of(name);
    EXPECT_EQ(tk_save_drawing(d, path.c_str(), kind, version, 0, 16, 0, 0), 1) << tk_get_last_error();
    return path;
  }
  // Reads the file and regenerates it with (0, 0)-(100, 100) on the 1000 x 1000 device, in
  // paper space when paper says so: what the pen drew.
  Strokes draw_file(const std::string& path, bool paper = false) {
    TkDrawing* f = tk_open_drawing(path.c_str(), 1, 0);
    EXPECT_NE(f, nullptr) << path << ": error " << tk_get_last_error();
    if (!f) return {};
    f->header->tilemode = paper ? 0 : 1;
    Strokes out;
    if (tk_display_open(f, nullptr, 1000, 1000, nullptr) == 1) {
      EXPECT_EQ(f->display->paper_space, paper ? 1 : 0);
      TkViewDesc v{};
      v.direction[2] = 1;
      v.target[0] = v.target[1] = 50;
      v.target[3] = 1;
      v.up[1] = 1;
      v.width = v.height = 100;
      const int32_t rect[4] = {0, 0, 1000, 1000};
      EXPECT_EQ(tk_display_set_view(f, &v, rect), 1);
      display_test::calls.clear();
      EXPECT_EQ(regen_drawing(f), 1);
      out = strokes();
      tk_display_close(f);
    }
    tk_close_drawing(f);
    return out;
  }
  std::string folder;
  std::vector<std::string> written;
};

// Strokes whose points all lie within r + 2 of (cx, cy) and that reach r - 2 of it: the circle.
bool has_circle(const Strokes& s, int32_t cx, int32_t cy, double r) {
  for (const auto& stroke : s) {
    if (stroke.size() < 8) continue;
    bool on = true;
    for (const auto& p : stroke) on = on && std::fabs(std::hypot(p.first - cx, p.second - cy) - r) < 3;
    if (on) return true;
  }
  return false;
}

bool has_horizontal(const Strokes& s, int32_t y) {
  for (const auto& stroke : s)
    if (stroke.size() == 2 && stroke.front().second == y && stroke.back().second == y) return true;
  return false;
}

// A line at y 10 shows; a line at y 20, a polyline at y 30 and an insertion of a line block at
// y 40, all invisible, do not; the block "*U1" of visibility states shows the circle of radius 5
// and hides the circle of radius 8 and a line.
const char kInvisibleDxf[] =
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\n*U1\n70\n1\n10\n0\n20\n0\n30\n0\n"
    "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n5\n"
    "0\nCIRCLE\n8\n0\n60\n1\n10\n0\n20\n0\n30\n0\n40\n8\n"
    "0\nLINE\n8\n0\n60\n1\n10\n-5\n20\n0\n30\n0\n11\n5\n21\n0\n31\n0\n"
    "0\nENDBLK\n8\n0\n"
    "0\nBLOCK\n8\n0\n2\nBAR\n70\n0\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n80\n21\n0\n31\n0\n"
    "0\nENDBLK\n8\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n10\n20\n10\n30\n0\n11\n90\n21\n10\n31\n0\n"
    "0\nLINE\n8\n0\n60\n1\n10\n10\n20\n20\n30\n0\n11\n90\n21\n20\n31\n0\n"
    "0\nPOLYLINE\n8\n0\n60\n1\n66\n1\n70\n0\n10\n0\n20\n0\n30\n0\n"
    "0\nVERTEX\n8\n0\n10\n10\n20\n30\n30\n0\n0\nVERTEX\n8\n0\n10\n90\n20\n30\n30\n0\n"
    "0\nSEQEND\n8\n0\n"
    "0\nINSERT\n8\n0\n60\n1\n2\nBAR\n10\n10\n20\n40\n30\n0\n"
    "0\nINSERT\n8\n0\n2\n*U1\n10\n50\n20\n60\n30\n0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(DrawingFilesTest, InvisibleEntitiesAreNotDrawn) {
  // The same drawing built here, for the toolkit's writers: invisibility is header flag 4.
  TkBlockRecord states;
  tk_init_block_record(&states);
  std::strcpy(states.name, "*U1");
  states.flags = 1;
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &states.handle), 1);
  ASSERT_EQ(tk_add_block(d, &states), 1);
  TkList* list = tk_block_entity_list(d, &states.handle);
  auto circle = [&](double r, bool hidden) {
    start(TK_CIRCLE);
    put<double>(24, r);
    if (hidden) h.flags |= TK_ENTITY_INVISIBLE;
    add(list);
  };
  circle(5, false);
  circle(8, true);
  add_line(10, 10, 90, 10);
  add_line(10, 20, 90, 20);
  start(TK_LINE);
  put3(0, 10, 30);
  put3(24, 90, 30);
  h.flags |= TK_ENTITY_INVISIBLE;
  add();
  start(TK_INSERT);
  put3(8, 50, 60);
  put(TK_INSERT_BLOCK, states.handle);
  add();
  const struct {
    const char* name;
    std::string path;
    bool line_y20;  // the built drawing's y-20 line is visible; the DXF text's is not
  } cases[] = {
      {"DXF text", write_text("invisible.dxf", kInvisibleDxf), false},
      {"DWG written by the toolkit", save("invisible.dwg", TK_FILE_DWG), true},
      {"DXF written by the toolkit", save("written.dxf", TK_FILE_TEXT_DXF), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Strokes s = draw_file(c.path);
    EXPECT_TRUE(has_horizontal(s, 100)) << "the visible line";
    EXPECT_EQ(has_horizontal(s, 200), c.line_y20);
    EXPECT_FALSE(has_horizontal(s, 300)) << "an invisible line or polyline";
    EXPECT_FALSE(has_horizontal(s, 400)) << "an invisible insertion";
    // Counted as left out by the drawing's wish, not as passed over by the walk.
    const auto count = [](const std::vector<uint32_t>& v, uint16_t kind) { return kind < v.size() ? v[kind] : 0u; };
    EXPECT_GE(count(tk_regen.kind_invisible, TK_LINE), 1u);
    EXPECT_EQ(count(tk_regen.kind_passed, TK_LINE), 0u);
    EXPECT_EQ(count(tk_regen.kind_passed, TK_INSERT), 0u);
    EXPECT_TRUE(has_circle(s, 500, 600, 50)) << "the state shown";
    EXPECT_FALSE(has_circle(s, 500, 600, 80)) << "a hidden state";
    for (const auto& stroke : s)
      EXPECT_FALSE(stroke.size() == 2 && stroke.front().second == 600 &&
                   stroke.back().second == 600)
          << "the hidden line of the block";
  }
}

// A dimension block with a line along y 10 and a dimension whose clone insertion point is
// (0, 20): up to R11/R12 the block shows at that point (device y 300), later releases show it
// where it stands (device y 100).
const char kMovedDimensionR12Dxf[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n8\n0\n10\n10\n20\n10\n30\n0\n11\n90\n21\n10\n31\n0\n"
    "0\nENDBLK\n8\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nDIMENSION\n8\n0\n2\n*D1\n10\n90\n20\n10\n30\n0\n11\n50\n21\n12\n31\n0\n"
    "12\n0\n22\n20\n32\n0\n70\n0\n13\n10\n23\n10\n33\n0\n14\n90\n24\n10\n34\n0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(DrawingFilesTest, DimensionBlockOfOlderReleasesStandsAtItsCloneInsertionPoint) {
  TkBlockRecord dim;
  tk_init_block_record(&dim);
  std::strcpy(dim.name, "*D1");
  dim.flags = 1;
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &dim.handle), 1);
  ASSERT_EQ(tk_add_block(d, &dim), 1);
  add_line(10, 10, 90, 10, tk_block_entity_list(d, &dim.handle));
  start(TK_DIMENSION);
  put3(192, 90, 10);
  put3(168, 50, 12);
  put3(TK_DIMENSION_CLONE, 0, 20);
  put3(64, 10, 10);
  put3(88, 90, 10);
  put(TK_DIMENSION_BLOCK, dim.handle);
  add();
  const struct {
    const char* name;
    std::string path;
    int32_t y;
  } cases[] = {
      {"R12 DXF text", write_text("moved.dxf", kMovedDimensionR12Dxf), 300},
      {"R12 DWG written by the toolkit", save_as("moved12.dwg", TK_FILE_DWG, TK_VERSION_AC1009), 300},
      {"R12 DXF written by the toolkit", save_as("moved12.dxf", TK_FILE_TEXT_DXF, TK_VERSION_AC1009), 300},
      {"R10 DWG written by the toolkit", save_as("moved10.dwg", TK_FILE_DWG, TK_VERSION_AC1006), 300},
      {"R2000 DWG", save_as("moved15.dwg", TK_FILE_DWG, TK_VERSION_AC1015), 100},
      {"R2000 DXF", save_as("moved15.dxf", TK_FILE_TEXT_DXF, TK_VERSION_AC1015), 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Strokes s = draw_file(c.path);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 2u);
    EXPECT_EQ(s[0].front(), std::make_pair(int32_t(100), c.y));
    EXPECT_EQ(s[0].back(), std::make_pair(int32_t(900), c.y));
  }
}

// Paper space read from a file: the left viewport freezes layer A, the right one is clipped to a
// circle on the paper. Both show model (0, 0)-(10, 10) at 40 device units a unit: the model line
// on A along y 5 and the line on "0" along x 5.
class PaperFilesTest : public DrawingFilesTest {
 protected:
  void add_viewport(double cx, double cy, double size, double view_cx, double view_cy,
                    double view_height, const std::vector<TkHandle>& frozen, TkHandle clip) {
    start(TK_VIEWPORT);
    h.flags |= 1;
    put3(16, cx, cy);
    put<double>(40, size);
    put<double>(48, size);
    put<int16_t>(10, 1);
    put<int16_t>(TK_VIEWPORT_NUMBER, int16_t(++viewports));
    put3(736, 0, 0, 1);
    put<double>(768, view_height);
    put<double>(776, view_cx);
    put<double>(784, view_cy);
    put(TK_VIEWPORT_CLIP_ENTITY, clip);
    if (!tk_handle_is_null(&clip)) put<uint32_t>(TK_VIEWPORT_FLAGS, 0x10000);
    if (!frozen.empty()) {
      TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
      TkBlob* w = blob_create(blob);
      for (const TkHandle& layer : frozen) blob_write(w, &layer, sizeof layer);
      blob_close_write(w);
      put(TK_VIEWPORT_BLOB, blob);
      put<uint32_t>(TK_VIEWPORT_LAYER_COUNT, uint32_t(frozen.size()));
    }
    add(&d->paper_entities);
  }
  int viewports = 0;
};

TEST_F(PaperFilesTest, EachViewportFreezesItsLayersAndClipsToItsOutline) {
  d->header->tilemode = 0;
  TkLayerRecord a;
  tk_init_layer_record(d, &a);
  std::strcpy(a.name, "A");
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &a.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &a), 1);
  start(TK_LINE);
  put3(0, 2, 5);
  put3(24, 8, 5);
  h.layer = a.handle;
  add();
  add_line(5, 2, 5, 8);
  start(TK_CIRCLE);
  h.flags |= 1;
  put3(0, 75, 50);
  put<double>(24, 10.0);
  add(&d->paper_entities);
  const TkHandle circle = h.handle;
  add_viewport(50, 50, 100, 50, 50, 100, {}, TkHandle{});
  add_viewport(25, 50, 40, 5, 5, 10, {a.handle}, TkHandle{});
  add_viewport(75, 50, 40, 5, 5, 10, {}, circle);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"DXF", save("paper.dxf", TK_FILE_TEXT_DXF)},
      {"DWG", save("paper.dwg", TK_FILE_DWG)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Strokes s = draw_file(c.path, true);
    // The model lines: horizontal ones at device y 500, vertical ones at x 250 and 750 (a unit
    // either way for the rounding of the viewports' placement).
    std::vector<std::pair<int32_t, int32_t>> horizontal, vertical;
    auto near = [](int32_t v, int32_t want) { return std::abs(v - want) <= 2; };
    for (const auto& stroke : s) {
      if (stroke.size() != 2) continue;
      const auto& p = stroke.front();
      const auto& q = stroke.back();
      if (near(p.second, 500) && near(q.second, 500))
        horizontal.push_back({std::min(p.first, q.first), std::max(p.first, q.first)});
      if (p.first == q.first && (near(p.first, 250) || near(p.first, 750)))
        vertical.push_back({std::min(p.second, q.second), std::max(p.second, q.second)});
    }
    std::sort(vertical.begin(), vertical.end());
    // Layer A is frozen in the left viewport: only the right one draws it, cut to the circle.
    ASSERT_EQ(horizontal.size(), 1u);
    EXPECT_NEAR(horizontal[0].first, 650, 3);
    EXPECT_NEAR(horizontal[0].second, 850, 3);
    // The line on "0" shows in both: whole on the left (y 380 to 620), cut to the circle on
    // the right (400 to 600, less where the circle's chords cut its top and bottom).
    ASSERT_EQ(vertical.size(), 2u);
    EXPECT_NEAR(vertical[0].first, 380, 3);
    EXPECT_NEAR(vertical[0].second, 620, 3);
    EXPECT_NEAR(vertical[1].first, 403, 4);
    EXPECT_NEAR(vertical[1].second, 597, 4);
  }
}

}  // namespace

