// Regeneration through the recording callback block: what a drawing's entities send to the
// display, segment clipping, chord counts, linetype dashes, fills, polylines and block
// expansion (self-inserting blocks included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "display_support.h"
#include "toolkit/display/fast_roads.h"

namespace {

using display_test::calls;
using display_test::DisplayTest;
using display_test::of;
using display_test::strokes;

constexpr double kPi = 3.14159265358979323846;

TEST_F(DisplayTest, LineReachesTheDeviceAsMoveAndLine) {
  add_line(10, 20, 50, 20);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].size(), 2u);
  EXPECT_EQ(s[0][0], std::make_pair(100, 200));
  EXPECT_EQ(s[0][1], std::make_pair(500, 200));
  EXPECT_TRUE(d->display->extents_drawn);
}

TEST_F(DisplayTest, ProgressStartsAtZeroAndEndsAtHundred) {
  tk_set_progress_callback(display_test::on_progress);
  for (int i = 0; i < 40; ++i) add_line(1, i, 2, i);
  ASSERT_EQ(regen(), 1);
  auto p = of(5);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p.front().a, 0);
  EXPECT_EQ(p.back().a, 100);
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    EXPECT_EQ(p[i].a % 5, 0);
    EXPECT_GT(p[i].a, p[i - 1].a);
  }
}

TEST_F(DisplayTest, NothingVisibleLeavesExtentsUnset) {
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(d->display->extents_drawn);
  EXPECT_EQ(d->display->drawn[0], 1e300);
}

// Construction lines widen no extents beside other entities, but a drawing of nothing else is
// shown around their base points; each is drawn across the whole view.
TEST_F(DisplayTest, ConstructionLinesAloneGiveTheExtents) {
  for (uint16_t kind : {uint16_t(TK_XLINE), uint16_t(TK_RAY)}) {
    TearDown();
    SetUp();
    start(kind);
    put3(0, 40, 30);
    put3(24, 1, 0);
    add();
    ASSERT_EQ(regen(), 1);
    EXPECT_TRUE(d->display->extents_drawn) << kind;
    // A unit's square about the base point, so the view has a width and a height.
    EXPECT_NEAR(d->display->drawn[0], 390, 1) << kind;
    EXPECT_NEAR(d->display->drawn[1], 290, 1) << kind;
    EXPECT_NEAR(d->display->drawn[2], 410, 1) << kind;
    EXPECT_NEAR(d->display->drawn[3], 310, 1) << kind;
    auto s = strokes();
    ASSERT_EQ(s.size(), 1u) << kind;
    EXPECT_EQ(s[0].back().first, 1000) << kind;
    EXPECT_EQ(s[0].front().first, kind == TK_XLINE ? 0 : 400) << kind;

    add_line(10, 20, 50, 20);
    d->display->extents_drawn = 0;
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(d->display->drawn[0], 100, 1) << kind;
    EXPECT_NEAR(d->display->drawn[2], 500, 1) << kind;
  }
}

TEST_F(DisplayTest, FailsWithoutDisplayState) {
  tk_display_close(d);
  EXPECT_EQ(regen_drawing(d), 0);
  ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
}

TEST_F(DisplayTest, SegmentsOutsideTheViewportSendNothing) {
  add_line(-50, 10, -10, 90);   // left of the view
  add_line(10, 120, 90, 150);   // above it
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(strokes().empty());
}

// A view of part of the drawing leaves out the texts and curves that lie wholly outside it
// without stroking them (the pass polls once per segment, so it does far less work) and draws
// exactly what it draws when they are not there at all: those that cross its edges or come
// within a device unit of one are drawn as ever.
TEST_F(DisplayTest, TextsAndCurvesOutsideTheViewAreLeftOut) {
  auto text = [&](double x, double y, double height, double rotation, const char* s) {
    return add_text(x, y, height, rotation, s);
  };
  auto arc = [&](double x, double y, double r, double from, double to) {
    start(TK_ARC);
    put3(0, x, y);
    put(24, r);
    put(32, from);
    put(40, to);
    add();
    return h.handle;
  };
  // The view shows x and y from 0 to 100. Crossing or touching its edges: drawn.
  text(40, 50, 5, 0, "Inside the view");
  text(95, 20, 5, 0, "Past the right edge");
  text(30, -3.5, 5, 0, "gjpqy");  // descenders below the bottom edge, capitals above it
  text(-40, 60, 5, 0, "Reaching in from the left");
  add_circle(100.05, 50, 3);  // a hair past the right edge still reaches in
  arc(50, 104, 6, 3.5, 6);    // its circle crosses the top; the arc itself stays above
  // Wholly outside: left out.
  std::vector<TkHandle> outside;
  for (int i = 0; i < 20; ++i) {
    outside.push_back(text(120 + 10 * i, 30 + 7 * i, 4, 0.05 * i, "Far beyond the right"));
    outside.push_back(text(-200 + 5 * i, -50 - 9 * i, 3, 0, "Below and left"));
    add_circle(-30 - i, 130 + 2 * i, 5 + i);
    outside.push_back(h.handle);
    outside.push_back(arc(180, 40 - 3 * i, 20, 0.1 * i, 4));
  }
  // The first pass finds the extents, which every segment widens: it leaves nothing out.
  ASSERT_EQ(regen(), 1);
  static int polls = 0;
  tk_set_poll_callback([](TkUserData) { ++polls; });
  tk_display_callbacks->poll_interval = 1;
  polls = 0;
  ASSERT_EQ(regen(), 1);
  const int work = polls;
  const auto drawn = calls;
  set_view(50, 50, 400);  // everything in view
  polls = 0;
  ASSERT_EQ(regen(), 1);
  const int work_all = polls;
  EXPECT_LT(work * 4, work_all);
  set_view(50, 50, 100);
  for (TkHandle& gone : outside) ASSERT_EQ(tk_delete_entity(d, model(), &gone, 1), 1);
  tk_set_poll_callback(nullptr);
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(calls.size(), drawn.size());
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_TRUE(calls[i].slot == drawn[i].slot && calls[i].a == drawn[i].a &&
                calls[i].b == drawn[i].b)
        << i;
  EXPECT_FALSE(strokes().empty());
}

TEST_F(DisplayTest, JoinedChordsShareOneMove) {
  add_circle(50, 50, 20);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(of(0).size(), 1u);
  EXPECT_EQ(of(1).size(), 40u);
}

struct ArcCase {
  double start, end, radius;
  int32_t chords;
};

class ArcChords : public DisplayTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(ArcChords, CountFollowsTheResolution) {
  const ArcCase& c = GetParam();
  start(TK_ARC);
  put3(0, 50, 50);
  put(24, c.radius);
  put(32, c.start);
  put(40, c.end);
  add();
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(int32_t(of(1).size()), c.chords);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArcChords,
    ::testing::Values(ArcCase{0, kPi / 2, 10, 10},          // quarter: 10 chords
                      ArcCase{0, 2 * kPi - 1e-9, 40, 40},  // whole turn, any radius: 40
                      ArcCase{0, 0.05, 30, 2},              // tiny sweep: never below 2
                      ArcCase{3 * kPi / 2, kPi / 2, 10, 20}  // across angle 0: counter-clockwise
                      ));

TEST(ArcSegments, AdaptiveCountFromTheRadius) {
  tk_regen.arc_resolution_scale = 1.0;
  EXPECT_EQ(regen_arc_segments(2 * kPi, 0.0, 0), 4);   // radius 0: 4 chords
  EXPECT_EQ(regen_circle_segments(1e9), 64);           // capped at 64
  EXPECT_EQ(regen_circle_segments(1.0) % 4, 0);
  EXPECT_EQ(regen_arc_segments(2 * kPi, 5.0, 10), 40);
}

struct ClipCase {
  double p1[2], p2[2];
  int16_t kept;
  double q1[2], q2[2];
};

TEST(CohenSutherland, Table) {
  const double rect[4] = {0, 0, 10, 10};
  const ClipCase cases[] = {
      {{1, 1}, {9, 9}, 1, {1, 1}, {9, 9}},        // inside
      {{-5, 1}, {-1, 9}, 0, {}, {}},               // both left
      {{1, 11}, {9, 12}, 0, {}, {}},               // both above
      {{-5, 5}, {15, 5}, 1, {0, 5}, {10, 5}},      // across, cut at both sides
      {{5, -5}, {5, 15}, 1, {5, 0}, {5, 10}},      // across vertically
      {{-5, 5}, {5, 15}, 1, {-0.0, 10}, {-0.0, 10}},  // touches the corner only
      {{5, 5}, {15, 15}, 1, {5, 5}, {10, 10}},     // leaves through the corner
      {{-3, 8}, {4, 15}, 0, {}, {}},               // passes the corner outside
  };
  for (const ClipCase& c : cases) {
    double a[2] = {c.p1[0], c.p1[1]}, b[2] = {c.p2[0], c.p2[1]};
    int16_t kept = clip_segment_to_rect(a, b, rect);
    EXPECT_EQ(kept, c.kept) << c.p1[0] << "," << c.p1[1] << " " << c.p2[0] << "," << c.p2[1];
    if (kept && c.kept) {
      EXPECT_NEAR(a[0], c.q1[0], 1e-9);
      EXPECT_NEAR(a[1], c.q1[1], 1e-9);
      EXPECT_NEAR(b[0], c.q2[0], 1e-9);
      EXPECT_NEAR(b[1], c.q2[1], 1e-9);
    }
  }
}

TEST_F(DisplayTest, ConcaveClipBoundaryKeepsInsidePiecesOnly) {
  // A U-shaped boundary: the horizontal line crosses both arms and the gap between them.
  const double u[8][3] = {{10, 10, 0}, {90, 10, 0}, {90, 90, 0}, {70, 90, 0},
                          {70, 30, 0}, {30, 30, 0}, {30, 90, 0}, {10, 90, 0}};
  ASSERT_EQ(tk_clip_push_polygon(d->display, &u[0][0], 8, nullptr), 1);
  add_line(0, 50, 100, 50);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].front(), std::make_pair(100, 500));
  EXPECT_EQ(s[0].back(), std::make_pair(300, 500));
  EXPECT_EQ(s[1].front(), std::make_pair(700, 500));
  EXPECT_EQ(s[1].back(), std::make_pair(900, 500));
  tk_clip_pop_polygon(d->display);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(strokes().size(), 1u);
}

TEST_F(DisplayTest, StackedClipBoundariesKeepTheirIntersection) {
  const double left[4][3] = {{10, 10, 0}, {60, 10, 0}, {60, 90, 0}, {10, 90, 0}};
  const double right[4][3] = {{40, 10, 0}, {90, 10, 0}, {90, 90, 0}, {40, 90, 0}};
  add_line(0, 50, 100, 50);
  auto span = [&]() {
    EXPECT_EQ(regen(), 1);
    auto s = strokes();
    return s.size() == 1 ? std::make_pair(s[0].front().first, s[0].back().first)
                         : std::make_pair(-1, -1);
  };
  ASSERT_EQ(tk_clip_push_polygon(d->display, &left[0][0], 4, nullptr), 1);
  EXPECT_EQ(span(), std::make_pair(100, 600));
  ASSERT_EQ(tk_clip_push_polygon(d->display, &right[0][0], 4, nullptr), 1);
  EXPECT_EQ(span(), std::make_pair(400, 600)) << "inside both";
  tk_clip_pop_polygon(d->display);
  EXPECT_EQ(span(), std::make_pair(100, 600)) << "popping restores the boundary beneath";
  tk_clip_pop_polygon(d->display);
  EXPECT_EQ(span(), std::make_pair(0, 1000));
  // The base holds the display's view; a view it does not hold has no boundaries to give.
  TkViewDesc other = d->display->view;
  other.width *= 2;
  EXPECT_EQ(tk_clip_push_view(d, &other), 0);
  EXPECT_EQ(tk_clip_push_view(d, nullptr), 0);
  EXPECT_EQ(tk_clip_push_view(d, &d->display->view), 1);
  EXPECT_EQ(d->display->clip->next, nullptr);
}

TEST(SegmentIntersect, CollinearOverlapGivesTwoPoints) {
  const double a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {5, 0}, d[2] = {15, 0};
  double out[4];
  EXPECT_EQ(clip_segment_intersect(a, b, c, d, out), 2);
  const double e[2] = {5, -5}, f[2] = {5, 5};
  EXPECT_EQ(clip_segment_intersect(a, b, e, f, out), 1);
  EXPECT_DOUBLE_EQ(out[0], 5);
  const double g[2] = {20, -5}, k[2] = {20, 5};
  EXPECT_EQ(clip_segment_intersect(a, b, g, k, out), 0);
}

TEST_F(DisplayTest, DashedLineIsCentredOnItsLength) {
  // Pattern: dash 2, gap 1 (length 3). A line of 10 holds 3 patterns and 1 over: the first dash
  // is (2 + 1) / 2 = 1.5 long and the line ends with a solid stretch of the same length.
  TkHandle dashed = add_linetype("DASHED", {2.0, -1.0});
  start(TK_LINE);
  put3(0, 10, 50);
  put3(24, 20, 50);
  h.linetype = dashed;
  add();
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  // Dashes: [10, 11.5], [12.5, 14.5], [15.5, 17.5], [18.5, 20] in drawing units.
  ASSERT_EQ(s.size(), 4u);
  const int expect[4][2] = {{100, 115}, {125, 145}, {155, 175}, {185, 200}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].front().first, expect[i][0]) << i;
    EXPECT_EQ(s[i].back().first, expect[i][1]) << i;
  }
}

TEST_F(DisplayTest, PatternFinerThanThresholdIsDrawnSolid) {
  // Mean element 0.1 drawing units = 1 device unit, under the threshold of 2.
  TkHandle fine = add_linetype("FINE", {0.1, -0.1});
  start(TK_LINE);
  put3(0, 10, 50);
  put3(24, 90, 50);
  h.linetype = fine;
  add();
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(strokes().size(), 1u);
}

// One dashed polyline of 500 legs of about 10 (a zigzag up 100) at LTSCALE 0.015: dashes of
// 0.0075 and gaps of 0.00375, some 890,000 pieces, more than any bound of one entity or segment
// once allowed (its last legs were drawn solid). Seen at 396 device units a unit, whole, zoomed
// in on its last legs, and printed, two thirds of its length is ink, on its last ten legs as on
// the whole, against the same polyline drawn continuous in the same view; zoomed in, the pass
// walks what the view shows, not the whole pattern.
TEST_F(DisplayTest, ADashedPolylineOfManyPiecesIsDashedToItsEnd) {
  enum class At { kView, kZoomed, kPrint };
  const struct {
    const char* name;
    At at;
  } views[] = {{"at the view", At::kView}, {"zoomed in on its last legs", At::kZoomed}, {"printed", At::kPrint}};
  // Ink on the device: all of it, and what lies above y (device units).
  auto ink = [](double above) {
    double length = 0;
    for (const auto& st : strokes())
      for (size_t i = 1; i < st.size(); ++i)
        if (st[i].second >= above && st[i - 1].second >= above)
          length += std::hypot(double(st[i].first - st[i - 1].first), double(st[i].second - st[i - 1].second));
    return length;
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    double drawn[2][2] = {};  // [dashed, continuous][whole, last ten legs]
    uint64_t work[2] = {0, 0};
    for (int dashed = 1; dashed >= 0; --dashed) {
      TearDown();
      SetUp();
      d->header->ltscale = 0.015;
      const TkHandle pattern = add_linetype("DASHED", {0.5, -0.25});
      TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
      TkBlob* w = blob_create(blob);
      for (int i = 0; i <= 500; ++i) {
        const double p[3] = {i % 2 ? 10.0 : 0.0, 0.2 * i, 0};
        blob_write(w, p, sizeof p);
      }
      blob_close_write(w);
      start(tk_class_lwpolyline(d));
      put<uint16_t>(TK_LWPOLYLINE_FLAGS, TK_LWPL_BULGES);
      put<uint32_t>(TK_LWPOLYLINE_COUNT, 501);
      put(TK_LWPOLYLINE_VERTICES, blob);
      if (dashed) h.linetype = pattern;
      add();
      double cx = 5, cy = 50, side = 101;
      int32_t device = 40000;
      if (v.at == At::kZoomed) {
        cx = 9.013;
        cy = 99.011;
        side = 2.02;
        device = 800;
      }
      set_view(cx, cy, side, device);
      regen_on_paper = v.at == At::kPrint ? 1 : 0;
      // The pass that finds the extents, then one that draws the view as they are known.
      ASSERT_EQ(regen(), 1);
      ASSERT_EQ(regen(), 1);
      regen_on_paper = 0;
      EXPECT_FALSE(regen_too_complex());
      drawn[1 - dashed][0] = ink(-1e9);
      drawn[1 - dashed][1] = ink((98 - cy) / side * device + device / 2.0);
      work[1 - dashed] = regen_work_done();
    }
    for (int part = 0; part < 2; ++part) {
      SCOPED_TRACE(part == 0 ? "all of it" : "its last ten legs");
      ASSERT_GT(drawn[1][part], 1000);
      EXPECT_NEAR(drawn[0][part] / drawn[1][part], 2.0 / 3, 0.05);
    }
    if (v.at == At::kZoomed) {
      EXPECT_LT(work[0], uint64_t(89000)) << "a tenth of the pieces";
    }
  }
}

TEST_F(DisplayTest, DashContinuesAcrossChordsOfOneArc) {
  TkHandle dashed = add_linetype("DASHED", {4.0, -4.0});
  start(TK_CIRCLE);
  put3(0, 50, 50);
  put(24, 30.0);
  h.linetype = dashed;
  add();
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  // The circumference (188.5) gets a whole number of patterns; dashes span several chords, so
  // there are far fewer strokes than chords and every stroke is longer than one chord piece.
  EXPECT_GT(s.size(), 10u);
  EXPECT_LT(s.size(), 40u);
}

// An elliptical arc runs counter-clockwise from its start parameter to its end, whichever turn
// the parameters are given in. The ellipse about (50, 50) has half axes 20 along x and 10.
TEST_F(DisplayTest, EllipticalArcsRunFromStartToEndThroughZero) {
  const struct {
    const char* name;
    double t0, t1;
    double box[4];  // device x min, y min, x max, y max of what is drawn
  } cases[] = {
      {"first quarter", 0, kPi / 2, {500, 500, 700, 600}},
      {"through 0: the right half", 3 * kPi / 2, kPi / 2, {500, 400, 700, 600}},
      {"past two pi: the right half", 3 * kPi / 2 + 2 * kPi, kPi / 2 + 2 * kPi, {500, 400, 700, 600}},
      {"ending past two pi: the upper half", kPi / 2 + kPi / 2 - kPi, 3 * kPi, {300, 500, 700, 600}},
      {"whole turn from 1", 1, 1 + 2 * kPi, {300, 400, 700, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 6);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    start(TK_ELLIPSE);
    put3(0, 50, 50);
    put3(24, 20, 0);
    put<double>(48, 0.5);
    put<double>(56, c.t0);
    put<double>(64, c.t1);
    add();
    ASSERT_EQ(regen(), 1);
    double box[4] = {1e9, 1e9, -1e9, -1e9};
    for (const auto& stroke : strokes())
      for (const auto& p : stroke) {
        box[0] = std::min(box[0], double(p.first));
        box[1] = std::min(box[1], double(p.second));
        box[2] = std::max(box[2], double(p.first));
        box[3] = std::max(box[3], double(p.second));
      }
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], c.box[i], 2) << i;
  }
}

TEST_F(DisplayTest, ColourIsSentOnlyWhenItChanges) {
  calls.clear();
  regen_set_color(d, -1);
  for (int16_t c : {1, 1, 3, 3, 1}) regen_set_color(d, c);
  auto col = of(4);
  ASSERT_EQ(col.size(), 3u);
  EXPECT_EQ(col[0].a, 1);
  EXPECT_EQ(col[1].a, 3);
  EXPECT_EQ(col[2].a, 1);
  regen_set_color(d, -1);
  regen_set_color(d, 1);
  EXPECT_EQ(of(4).size(), 4u);
}

TEST_F(DisplayTest, SolidIsFilledOrOutlinedByFillmode) {
  start(TK_SOLID);
  put3(0, 10, 10);
  put3(24, 40, 10);
  put3(48, 10, 40);
  put3(72, 40, 40);
  add();
  d->header->fillmode = 1;
  ASSERT_EQ(regen(), 1);
  auto fills = of(2);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].pts.size(), 8u);
  d->header->fillmode = 0;
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(of(2).empty());
  EXPECT_EQ(of(1).size(), 4u);
}

TEST_F(DisplayTest, FillOnOneLineIsNotSent) {
  start(TK_SOLID);
  put3(0, 10, 10);
  put3(24, 40, 10);
  put3(48, 10, 10);
  put3(72, 40, 10);
  add();
  d->header->fillmode = 1;
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(of(2).empty());
}

TEST(PolygonWindow, LongOutlinesNeverOverrunTheBuffers) {
  // A star of 400 points crossing the window many times: the clipped outline needs more room
  // than a fixed buffer of 20 points, and must still come out whole.
  std::vector<double> pts;
  for (int i = 0; i < 400; ++i) {
    double a = 2 * kPi * i / 400, r = (i % 2) ? 100 : 30;
    pts.push_back(50 + r * std::cos(a));
    pts.push_back(50 + r * std::sin(a));
  }
  const double window[4] = {0, 0, 100, 100};
  std::vector<int32_t> out(2 * (400 * 2 + 8));
  int32_t n = 0;
  ASSERT_EQ(clip_polygon_to_window(400, pts.data(), window, &n, out.data()), 1);
  EXPECT_GT(n, 20);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_GE(out[2 * i], 0);
    EXPECT_LE(out[2 * i], 100);
  }
  // Wholly right of the window: rejected at once.
  const double right[6] = {200, 0, 300, 0, 250, 50};
  EXPECT_EQ(clip_polygon_to_window(3, right, window, &n, out.data()), 0);
  EXPECT_EQ(n, 0);
}

TEST(GrowBuffer, StepsOf1024) {
  core_test::use_counting_allocator();
  TkGrowBuffer b{nullptr, 0};
  ASSERT_NE(grow_buffer(&b, 1), nullptr);
  EXPECT_EQ(b.capacity, 1024u);
  uint8_t* same = b.data;
  EXPECT_EQ(grow_buffer(&b, 1000), same);
  b.data[0] = 42;
  ASSERT_NE(grow_buffer_keep(&b, 1025), nullptr);
  EXPECT_EQ(b.capacity, 2048u);
  EXPECT_EQ(b.data[0], 42);
  mem_free(b.data);
  tk_set_host_layer(nullptr);
}

TEST_F(DisplayTest, WideLightweightPolylineIsFilled) {
  ASSERT_NE(tk_class_lwpolyline(d), 0);
  d->header->fillmode = 1;
  TkBlob* blob = blob_alloc(4096);
  TkBlob* w = blob_create(blob);
  const double pts[3][2] = {{10, 10}, {50, 10}, {50, 50}};
  for (auto& p : pts) blob_write(w, p, sizeof p);
  blob_close_write(w);
  start(tk_class_lwpolyline(d));
  put<uint16_t>(TK_LWPOLYLINE_FLAGS, TK_LWPL_CONSTANT_WIDTH);
  put<uint32_t>(TK_LWPOLYLINE_COUNT, 3);
  put<double>(TK_LWPOLYLINE_WIDTH, 4.0);
  put(TK_LWPOLYLINE_VERTICES, blob);
  add();
  ASSERT_EQ(regen(), 1);
  auto f = of(2);
  ASSERT_EQ(f.size(), 2u);
  // The 90 degree corner is mitred: the outer corner of both quads is (52, 8) -> (520, 80).
  auto has = [](const display_test::Call& c, int32_t x, int32_t y) {
    for (size_t i = 0; i + 1 < c.pts.size(); i += 2)
      if (std::abs(c.pts[i] - x) <= 1 && std::abs(c.pts[i + 1] - y) <= 1) return true;
    return false;
  };
  EXPECT_TRUE(has(f[0], 520, 80));
  EXPECT_TRUE(has(f[1], 520, 80));
}

// Wide polyline corners and bulges: a sharp corner shows an open notch instead of a long mitre
// spike, and the widths of a half circle are cut to its diameter. (A right angle is mitred:
// WideLightweightPolylineIsFilled.)
TEST_F(DisplayTest, WidePolylineNotchesAndBulgeWidths) {
  struct Vertex {
    double x, y, bulge, width;
  };
  struct Case {
    const char* name;
    std::vector<Vertex> vertices;
    bool from_centre;  // measure the distance from (cx, cy); else how far right of cx
    double cx, cy;
    double reach;  // the farthest fill point, device units, within 2
  } cases[] = {
      // Turning back by about 166 degrees at (50, 10): a mitre would reach some 80 units right
      // of the corner; the notch ends both segments at their own ends, about 0.5 units right.
      {"sharp corner notched", {{10, 10, 0, 4}, {50, 10, 0, 4}, {10, 20, 0, 4}}, false, 500, 0,
       4.85},
      // A half circle of radius 10 around (20, 50) with widths of 30 drawn 20 wide: nothing
      // lies further than 20 from the centre.
      {"half circle widths cut to the diameter", {{10, 50, 1, 30}, {30, 50, 0, 30}}, true, 200,
       500, 200},
  };
  ASSERT_NE(tk_class_lwpolyline(d), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    d->header->fillmode = 1;
    TkBlob* blob = blob_alloc(4096);
    TkBlob* w = blob_create(blob);
    for (const Vertex& v : c.vertices) {
      const double rec[5] = {v.x, v.y, v.bulge, v.width, v.width};
      blob_write(w, rec, sizeof rec);
    }
    blob_close_write(w);
    start(tk_class_lwpolyline(d));
    put<uint16_t>(TK_LWPOLYLINE_FLAGS, TK_LWPL_BULGES | TK_LWPL_WIDTHS);
    put<uint32_t>(TK_LWPOLYLINE_COUNT, uint32_t(c.vertices.size()));
    put(TK_LWPOLYLINE_VERTICES, blob);
    add();
    ASSERT_EQ(regen(), 1);
    auto f = of(2);
    ASSERT_FALSE(f.empty());
    double reach = -1e9;
    for (const auto& call : f)
      for (size_t i = 0; i + 1 < call.pts.size(); i += 2)
        reach = std::max(reach, c.from_centre
                                    ? std::hypot(call.pts[i] - c.cx, call.pts[i + 1] - c.cy)
                                    : call.pts[i] - c.cx);
    EXPECT_NEAR(reach, c.reach, 2);
  }
}

// Block helpers: a block with the given entities, inserted at the origin.
class BlockTest : public DisplayTest {
 protected:
  TkHandle add_block(const char* name) {
    TkBlockRecord b;
    tk_init_block_record(&b);
    std::strcpy(b.name, name);
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &b.handle), 1);
    EXPECT_EQ(tk_add_block(d, &b), 1);
    return b.handle;
  }
  void add_insert(const TkHandle& block, TkList* list, double x, double y) {
    start(TK_INSERT);
    put3(8, x, y);
    put(TK_INSERT_BLOCK, block);
    add(list);
  }
};

TEST_F(BlockTest, InsertDrawsTheBlockAtItsPlace) {
  TkHandle b = add_block("B");
  add_line(0, 0, 10, 0, tk_block_entity_list(d, &b));
  add_insert(b, model(), 20, 30);
  add_insert(b, model(), 50, 60);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].front(), std::make_pair(200, 300));
  EXPECT_EQ(s[1].back(), std::make_pair(600, 600));
}

// A drawing of one insertion (a nest of blocks, an array) reports its progress as it is drawn, not
// 0 until its end: each entity of a block's walk, and each cell of an array, takes its part of the
// insertion's share. The share reported stays within a step of the share of the lines drawn.
class ProgressTest : public BlockTest {
 protected:
  // A block of ten lines, 1 unit long (10 pixels).
  TkHandle TenLines(const char* name) {
    TkHandle b = add_block(name);
    for (int i = 0; i < 10; ++i) add_line(0, i * 0.2, 1, i * 0.2, tk_block_entity_list(d, &b));
    return b;
  }
  void ExpectProgressFollowsTheLines(int lines) {
    tk_set_progress_callback(display_test::on_progress);
    ASSERT_EQ(regen(), 1);
    tk_set_progress_callback(nullptr);
    int drawn = 0, between = 0, last = -1;
    for (const display_test::Call& c : calls) {
      if (c.slot == 0) ++drawn;
      if (c.slot != 5) continue;
      // The pass's end says 100 again.
      EXPECT_TRUE(c.a > last || c.a == 100) << c.a << " after " << last;
      EXPECT_EQ(c.a % 5, 0);
      last = c.a;
      if (c.a > 0 && c.a < 100) {
        ++between;
        EXPECT_NEAR(100.0 * drawn / lines, c.a, 5.0) << "reported " << c.a << "% after " << drawn << " lines";
      }
    }
    EXPECT_EQ(drawn, lines);
    EXPECT_GE(between, 10);
    EXPECT_EQ(last, 100);
  }
};

TEST_F(ProgressTest, MovesWhileANestInsertedOnceIsDrawn) {
  const TkHandle inner = TenLines("INNER");
  const TkHandle outer = add_block("OUTER");
  for (int i = 0; i < 20; ++i) add_insert(inner, tk_block_entity_list(d, &outer), 4 * (i % 5), 4 * (i / 5));
  add_insert(outer, model(), 10, 10);
  ExpectProgressFollowsTheLines(200);
}

TEST_F(ProgressTest, MovesWhileAnArrayInsertedOnceIsDrawn) {
  const TkHandle cell = TenLines("CELL");
  start(TK_INSERT);
  put3(8, 10, 10);
  put(TK_INSERT_BLOCK, cell);
  put<int16_t>(82, 5);   // columns
  put<int16_t>(80, 4);   // rows
  put<double>(72, 4.0);  // column spacing
  put<double>(64, 4.0);  // row spacing
  add();
  ExpectProgressFollowsTheLines(200);
}

// A drawing of one large entity reports its progress as the entity is prepared and drawn, not 0
// until its end: a survey trace of many vertices (a light polyline, or an old-style one whose
// vertices are records of their own), a solid fill of many islands, a long spline, a pattern of
// many lines, meshes, a multiline, a long paragraph text and a proxy's picture each tell how far
// they are at the pass's polls. What reaches the device is what a pass without a progress slot
// draws.
class OneEntityProgressTest : public DisplayTest {
 public:
  void AddTrace(int vertices) {
    TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(blob);
    for (int i = 0; i < vertices; ++i) {
      const double p[2] = {double(i % 1000) / 10, double(i / 1000) / 5 + (i % 2) * 0.1};
      blob_write(w, p, sizeof p);
    }
    blob_close_write(w);
    start(tk_class_lwpolyline(d));
    put<uint16_t>(TK_LWPOLYLINE_FLAGS, 0);
    put<uint32_t>(TK_LWPOLYLINE_COUNT, uint32_t(vertices));
    put(TK_LWPOLYLINE_VERTICES, blob);
    add();
  }
  // A square plate of `side` x `side` round holes, each a closed path of two half circles.
  void AddPlate(int side) {
    display_test::Paths p;
    p.square(0, 0, 100, 100);
    const double pitch = 100.0 / side;
    for (int i = 0; i < side * side; ++i) {
      const double x = pitch * (i % side + 0.5), y = pitch * (i / side + 0.5), r = pitch / 4;
      p.polyline({{x - r, y, 1}, {x + r, y, 1}});
    }
    add_hatch(p, 0, {}, true);
  }
  // A clamped cubic of `controls` control points zigzagging up the view.
  void AddSpline(int controls) {
    start(TK_SPLINE);
    put<int16_t>(0, 3);
    put<int16_t>(4, int16_t(controls + 4));
    put<int16_t>(6, int16_t(controls));
    TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(blob);
    for (int i = 0; i < controls + 4; ++i) {
      const double k = std::min(std::max(i - 3, 0), controls - 3);
      blob_write(w, &k, sizeof k);
    }
    for (int i = 0; i < controls; ++i) {
      const double c[3] = {(i % 2) * 100.0, 100.0 * i / controls, 0};
      blob_write(w, c, sizeof c);
    }
    blob_close_write(w);
    put(TK_SPLINE_BLOB, blob);
    add();
  }
  // A device that fills loops by their parity, in bands of its own, telling the pass how far
  // it is between them as the program's does.
  static void FillInBands() {
    tk_set_fill_loops_callback([](const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
      display_test::Call c{6, loops, 0, {}, {}};
      int32_t at = 0;
      for (int32_t k = 0; k < loops; ++k) at += counts[k];
      c.pts.assign(points, points + 2 * at);
      calls.push_back({7, loops, 0, {}, {}});  // the fill begins
      for (uint64_t band = 1; band <= 20; ++band) regen_progress_tell(band, 20);
      calls.push_back(c);
    });
  }
  // The square under `lines` lines of a pattern, with as many of a second family across them.
  void AddFinePattern(int lines) {
    display_test::Paths p;
    p.square(0, 0, 100, 100);
    const double spacing = 100.0 / lines;
    add_hatch(p, 0, {{0, 0, 0, 0, spacing, {}}, {kPi / 2, 0, 0, -spacing, 0, {}}});
  }
  // An old-style POLYLINE of the polyline flags, its vertices (each of the vertex flags) as
  // records of their own that end in a SEQEND, at the points `at` gives them.
  void AddSequence(uint16_t flags, uint16_t vertex_flags, int vertices,
                   const std::function<void(int, double[3])>& at, int16_t m = 0, int16_t n = 0) {
    start(TK_POLYLINE);
    put<uint16_t>(34, flags);
    put<int16_t>(30, m);
    put<int16_t>(32, n);
    add();
    for (int i = 0; i < vertices; ++i) {
      double p[3] = {0, 0, 0};
      at(i, p);
      start(TK_VERTEX);
      put3(0, p[0], p[1], p[2]);
      put<uint16_t>(TK_VERTEX_FLAGS, vertex_flags);
      add();
    }
    start(TK_SEQEND);
    add();
  }
  // The survey trace as an old-style polyline, flat or climbing.
  void AddOldTrace(int vertices) {
    AddSequence(0, 0, vertices, [](int i, double p[3]) { TracePoint(i, p); });
  }
  void AddOld3dTrace(int vertices) {
    AddSequence(8, 32, vertices, [](int i, double p[3]) {
      TracePoint(i, p);
      p[2] = i % 7;
    });
  }
  static void TracePoint(int i, double p[3]) {
    p[0] = double(i % 1000) / 10;
    p[1] = double(i / 1000) / 5 + (i % 2) * 0.1;
  }
  // A terrain of `side` x `side` vertices as a polygon mesh.
  void AddMesh(int side) {
    AddSequence(16, 64, side * side, [side](int i, double p[3]) {
      p[0] = 100.0 * (i / side) / side;
      p[1] = 100.0 * (i % side) / side;
      p[2] = i % 5;
    }, int16_t(side), int16_t(side));
  }
  // The same terrain as a polyface mesh: its vertices, then a face of each square between them.
  void AddPolyface(int side) {
    start(TK_POLYLINE);
    put<uint16_t>(34, 64);
    add();
    for (int i = 0; i < side * side; ++i) {
      start(TK_VERTEX);
      put3(0, 100.0 * (i / side) / side, 100.0 * (i % side) / side, i % 5);
      put<uint16_t>(TK_VERTEX_FLAGS, 64 + 128);
      add();
    }
    for (int i = 0; i + side < side * side; ++i) {
      if (i % side == side - 1) continue;
      const int16_t corners[4] = {int16_t(i + 1), int16_t(i + 2), int16_t(i + side + 2),
                                  int16_t(i + side + 1)};
      start(TK_VERTEX);
      put<uint16_t>(TK_VERTEX_FLAGS, 128);
      for (int k = 0; k < 4; ++k) put<int16_t>(74 + 8 * k, corners[k]);
      add();
    }
    start(TK_SEQEND);
    add();
  }
  // A multiline of two elements zigzagging up the view through `vertices` vertices.
  void AddMline(int vertices) {
    TkHandle style{};
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &style), 1);
    display_test::add_mline_style(d, style, 0.5);
    start(TK_MLINE);
    put<double>(0, 1.0);
    put<int16_t>(10, 1);
    put<int16_t>(12, 2);
    put<int16_t>(14, int16_t(vertices));
    put<TkHandle>(TK_MLINE_STYLE, style);
    TkBlob* b = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(b);
    for (int j = 0; j < vertices; ++j) {
      const double v[9] = {(j % 2) * 100.0, 100.0 * j / vertices, 0, 1, 0, 0, 0, 1, 0};
      blob_write(w, v, sizeof v);
      for (int e = 0; e < 2; ++e) {
        const double p[2] = {e == 0 ? 0.5 : -0.5, 0.0};
        const int16_t two = 2, none = 0;
        blob_write(w, &two, 2);
        blob_write(w, p, sizeof p);
        blob_write(w, &none, 2);
      }
    }
    blob_close_write(w);
    put<TkBlob*>(TK_MLINE_BLOB, b);
    add();
  }
  // A paragraph text of `bytes` bytes of words that wrap at the view's width.
  void AddLongMtext(int bytes) {
    static const char* const kWords[] = {"survey ", "station ", "12.5 ", "north ", "of ", "the "};
    std::string text;
    for (int i = 0; text.size() + 8 < size_t(bytes); ++i) text += kWords[i * 7 % 6];
    std::vector<uint8_t> blob(text.begin(), text.end());
    blob.push_back(0);
    start(TK_MTEXT);
    put3(0, 0, 100);
    put(48, 0.25);
    put(56, 100.0);
    put<uint8_t>(64, 1);
    put<TkBlob*>(TK_MTEXT_BLOB, display_test::blob_of(blob));
    add();
  }
  // A proxy entity whose picture is `primitives` short polylines across the view.
  void AddProxy(int primitives) {
    std::vector<uint8_t> g(8, 0);
    auto u32 = [&g](uint32_t v) { g.insert(g.end(), (uint8_t*)&v, (uint8_t*)&v + 4); };
    auto f64 = [&g](double v) { g.insert(g.end(), (uint8_t*)&v, (uint8_t*)&v + 8); };
    for (int i = 0; i < primitives; ++i) {
      const size_t at = g.size();
      u32(0);
      u32(6);  // a polyline
      u32(3);
      const double y = 100.0 * i / primitives;
      for (double x : {0.0, 50.0, 100.0}) {
        f64(x);
        f64(y + (x == 50 ? 0.5 : 0));
        f64(0);
      }
      const uint32_t size = uint32_t(g.size() - at);
      std::memcpy(g.data() + at, &size, 4);
    }
    const uint32_t total = uint32_t(g.size());
    std::memcpy(g.data(), &total, 4);
    start(498);  // a proxy entity
    put<TkBlob*>(32, display_test::blob_of(g));
    add();
  }
};

TEST_F(OneEntityProgressTest, TheShareMovesWhileOneLargeEntityIsDrawn) {
  const struct {
    const char* what;
    void (OneEntityProgressTest::*add)(int);
    int size;
    int widest;  // percent: the widest step between two shares told before the end
  } cases[] = {
      {"a polyline of many vertices", &OneEntityProgressTest::AddTrace, 200000, 5},
      {"a solid hatch of many islands", &OneEntityProgressTest::AddPlate, 60, 5},
      {"a long spline", &OneEntityProgressTest::AddSpline, 20000, 10},
      {"a hatch of a fine pattern", &OneEntityProgressTest::AddFinePattern, 2000, 20},
      // Old-style polylines and meshes: their vertices are records of their own, read before
      // anything is drawn.
      {"an old-style polyline of many vertices", &OneEntityProgressTest::AddOldTrace, 200000, 5},
      {"an old-style 3D polyline of many vertices", &OneEntityProgressTest::AddOld3dTrace, 200000, 5},
      {"a polygon mesh of many vertices", &OneEntityProgressTest::AddMesh, 300, 5},
      {"a polyface mesh of many faces", &OneEntityProgressTest::AddPolyface, 180, 5},
      // One record of much to walk.
      {"a multiline of many vertices", &OneEntityProgressTest::AddMline, 30000, 5},
      {"a long paragraph text", &OneEntityProgressTest::AddLongMtext, 60000, 5},
      {"a proxy entity of many primitives", &OneEntityProgressTest::AddProxy, 30000, 5},
  };
  auto drawn = [] {
    std::vector<display_test::Call> out;
    for (const display_test::Call& c : calls)
      if (c.slot != 5) out.push_back(c);
    return out;
  };
  auto same = [](const std::vector<display_test::Call>& a, const std::vector<display_test::Call>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].slot != b[i].slot || a[i].a != b[i].a || a[i].b != b[i].b || a[i].pts != b[i].pts) return false;
    return true;
  };
  const auto check = [&](const char* what, const std::function<void()>& add, int widest) {
    SCOPED_TRACE(what);
    TearDown();
    SetUp();
    FillInBands();
    d->header->fillmode = 1;
    add();
    ASSERT_EQ(regen(), 1);  // the extents found
    ASSERT_EQ(regen(), 1);
    const std::vector<display_test::Call> plain = drawn();
    ASSERT_FALSE(plain.empty());
    tk_set_progress_callback(display_test::on_progress);
    ASSERT_EQ(regen(), 1);
    tk_set_progress_callback(nullptr);
    EXPECT_TRUE(same(drawn(), plain)) << "the pass that reports its progress drew otherwise";
    // The percents told in order, and how much had reached the device at each.
    std::vector<int> percents;
    std::vector<size_t> reached;
    size_t output = 0;
    for (const display_test::Call& c : calls) {
      if (c.slot != 5) {
        ++output;
        continue;
      }
      EXPECT_EQ(c.a % 5, 0);
      if (!percents.empty()) {
        EXPECT_TRUE(c.a > percents.back() || c.a == 100) << c.a << " after " << percents.back();
      }
      percents.push_back(c.a);
      reached.push_back(output);
    }
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    int between = 0;
    for (int p : percents) between += p > 0 && p < 100;
    EXPECT_GE(between, 8) << "the share stood while the entity was drawn";
    // The entity reaches a look within each step of its work (within each twentieth where
    // its preparation and drawing look as often as a light polyline's walk).
    for (size_t i = 1; i + 1 < percents.size(); ++i)
      EXPECT_LE(percents[i] - percents[i - 1], widest) << "after " << percents[i - 1];
    // Some of it is told while the entity's output is under way: before its last call to the
    // device and after its first (a solid fill's loops go in one call, which tells its bands).
    if (plain.size() > 1) {
      int amid = 0;
      for (size_t i = 0; i < percents.size(); ++i)
        amid += percents[i] > 0 && percents[i] < 100 && reached[i] > 0 && reached[i] < plain.size();
      EXPECT_GE(amid, 4) << "told only before or after the drawing";
    }
  };
  for (const auto& c : cases) check(c.what, [&] { (this->*c.add)(c.size); }, c.widest);
}

// A stop asked at the first look past a quarter of the pass (the user's Esc) ends the pass
// within the entity, whether it is being read, taken apart or drawn: little work follows it,
// and the entity is not drawn whole.
TEST_F(OneEntityProgressTest, AStopAmidOneLargeEntityEndsItThere) {
  const struct {
    const char* what;
    void (OneEntityProgressTest::*add)(int);
    int size;
  } cases[] = {
      {"a polyline of many vertices", &OneEntityProgressTest::AddTrace, 200000},
      {"an old-style polyline of many vertices", &OneEntityProgressTest::AddOldTrace, 200000},
      {"a polygon mesh of many vertices", &OneEntityProgressTest::AddMesh, 300},
      {"a polyface mesh of many faces", &OneEntityProgressTest::AddPolyface, 180},
      {"a multiline of many vertices", &OneEntityProgressTest::AddMline, 30000},
      {"a long paragraph text", &OneEntityProgressTest::AddLongMtext, 60000},
      {"a proxy entity of many primitives", &OneEntityProgressTest::AddProxy, 30000},
  };
  static uint64_t stopped_at;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    (this->*c.add)(c.size);
    ASSERT_EQ(regen(), 1);  // the extents found
    ASSERT_EQ(regen(), 1);
    const size_t whole = calls.size();
    stopped_at = 0;
    tk_set_progress_callback(display_test::on_progress);
    tk_set_poll_callback([](TkUserData) {
      if (!stopped_at && tk_regen.reported_percent >= 25) {
        stopped_at = regen_work_done();
        regen_continue = 0;
      }
    });
    regen();
    tk_set_poll_callback(nullptr);
    tk_set_progress_callback(nullptr);
    ASSERT_NE(stopped_at, 0u);
    EXPECT_LE(regen_work_done() - stopped_at, 4u * tk_display_callbacks->poll_interval);
    size_t drawn = 0;
    for (const display_test::Call& c : calls) drawn += c.slot != 5;
    EXPECT_LT(drawn, whole);
  }
}

// The plate redrawn from its display lists: its fill's points are read at once, and the share
// moves as the device fills it, band by band.
TEST_F(OneEntityProgressTest, AFillReplayedMovesAsTheDeviceFillsIt) {
  FillInBands();
  d->header->fillmode = 1;
  AddPlate(60);
  tk_display_set_recording(d, 1);
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(d->display->lists_valid, 1);
  tk_set_progress_callback(display_test::on_progress);
  tk_regen.entities_done = -1;  // a pass counts the entities it reads
  ASSERT_EQ(regen(), 1);
  tk_set_progress_callback(nullptr);
  ASSERT_EQ(tk_regen.entities_done, -1) << "not a replay";
  ASSERT_EQ(of(6).size(), 1u);
  std::vector<int> filling;
  bool begun = false;
  for (const display_test::Call& c : calls) {
    begun = (begun || c.slot == 7) && c.slot != 6;
    if (begun && c.slot == 5) filling.push_back(c.a);
  }
  EXPECT_GE(filling.size(), 10u) << "the share stood while the fill was painted";
  EXPECT_TRUE(std::is_sorted(filling.begin(), filling.end()));
}

TEST_F(BlockTest, SelfInsertingBlocksAreNotExpandedAgain) {
  // A inserts itself beside a line; B and C insert each other.
  TkHandle a = add_block("A");
  TkHandle b = add_block("B");
  TkHandle c = add_block("C");
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &a));
  add_insert(a, tk_block_entity_list(d, &a), 5, 5);
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &b));
  add_insert(c, tk_block_entity_list(d, &b), 2, 0);
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &c));
  add_insert(b, tk_block_entity_list(d, &c), 2, 0);
  add_insert(a, model(), 10, 10);
  add_insert(b, model(), 10, 50);
  ASSERT_EQ(regen(), 1);
  // A's line once; B's line and C's line once each.
  EXPECT_EQ(strokes().size(), 3u);
  EXPECT_GE(tk_regen.cycles_refused, 1u);
}

TEST_F(BlockTest, ArrayInsertRepeatsTheBlock) {
  TkHandle b = add_block("CELL");
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &b));
  start(TK_INSERT);
  put3(8, 10, 10);
  put(TK_INSERT_BLOCK, b);
  put<int16_t>(82, 3);   // columns
  put<int16_t>(80, 2);   // rows
  put<double>(72, 5.0);  // column spacing
  put<double>(64, 7.0);  // row spacing
  add();
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s.back().front(), std::make_pair(200, 170));
}

// Insertions nested deeper than the walk goes are left out, and each is counted so that the
// user can be told. Blocks B0 (a line) to B199, each inserting the one before: B63 shown from
// model space lies 64 insertions deep and is drawn whole; B64 and B199 lose their line.
TEST_F(BlockTest, InsertionsNestedTooDeepAreLeftOutAndCounted) {
  std::vector<TkHandle> chain{add_block("B0")};
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &chain[0]));
  for (int k = 1; k < 200; ++k) {
    chain.push_back(add_block(("B" + std::to_string(k)).c_str()));
    add_insert(chain[k - 1], tk_block_entity_list(d, &chain[k]), 0, 0);
  }
  static_assert(TK_REGEN_MAX_DEPTH == 64, "the chain's cases stand at the bound");
  add_insert(chain[63], model(), 10, 10);
  add_insert(chain[64], model(), 30, 30);
  add_insert(chain[199], model(), 60, 60);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].front(), std::make_pair(100, 100));
  EXPECT_EQ(regen_too_deep(), 2u);
  EXPECT_EQ(tk_regen.cycles_refused, 0u);
}

// The cells of an insertion that stand at no place (a spacing, point, scale or rotation of inf
// or nan, or offsets so large that they overflow) are not drawn but counted, quickly however
// many they are; the first cell stands at the insertion point whatever the spacing.
TEST_F(BlockTest, CellsAtNoPlaceAreLeftOutAndCounted) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double x, scale, rotation, spacing;
    int16_t cols, rows;
    uint32_t drawn;
    uint64_t unplaced;
  } cases[] = {
      {"spacing 1e308: two columns and two rows", 0, 1, 0, 1e308, 1000, 1000, 4, 999996},
      {"spacing inf: the first cell", 0, 1, 0, inf, 1000, 1000, 1, 999999},
      {"spacing -inf", 0, 1, 0, -inf, 1000, 1000, 1, 999999},
      {"spacing nan", 0, 1, 0, nan, 1000, 1000, 1, 999999},
      {"the second column overflows", 1e308, 1, 0, 1e308, 3, 2, 2, 4},
      {"point nan", nan, 1, 0, 5, 3, 2, 0, 6},
      {"scale inf", 0, inf, 0, 5, 3, 2, 0, 6},
      {"rotation nan", 0, 1, nan, 5, 3, 2, 0, 6},
      {"all in place", 0, 1, 0.5, 5, 3, 2, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    TkHandle b = add_block("CELL");
    add_line(0, 0, 1, 0, tk_block_entity_list(d, &b));
    start(TK_INSERT);
    put3(8, c.x, 10);
    put(32, c.scale);
    put(40, c.scale);
    put(48, c.scale);
    put(56, c.rotation);
    put(TK_INSERT_BLOCK, b);
    put<int16_t>(82, c.cols);
    put<int16_t>(80, c.rows);
    put<double>(72, c.spacing);
    put<double>(64, c.spacing);
    add();
    ASSERT_EQ(regen(), 1);
    const auto& drawn = tk_regen.kind_drawn;
    EXPECT_EQ(drawn.size() > TK_LINE ? drawn[TK_LINE] : 0u, c.drawn);
    EXPECT_EQ(regen_cells_unplaced(), c.unplaced);
    EXPECT_EQ(regen_too_complex(), 0);
  }
}

// An array whose offsets are all numbers but whose places overflow past some column and some
// row: the cells beyond are counted a row at a time, not visited one by one, and those at a
// place (far outside the view) are not walked either.
TEST_F(BlockTest, CellsPastAnOverflowAreCountedWithoutBeingVisited) {
  TkHandle b = add_block("CELL");
  add_line(0, 0, 1, 0, tk_block_entity_list(d, &b));
  start(TK_INSERT);
  put3(8, 1e308, 1e308);
  put(TK_INSERT_BLOCK, b);
  put<int16_t>(82, 1000);
  put<int16_t>(80, 1000);
  put<double>(72, 1e305);
  put<double>(64, 1e305);
  add();
  add_line(0, 0, 10, 0);
  ASSERT_EQ(regen(), 1);
  // 1e308 + k * 1e305 is a number up to k = 797, in either direction.
  EXPECT_EQ(regen_cells_unplaced(), 1000000u - 798u * 798u);
  EXPECT_LT(regen_work_done(), 200000u);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_EQ(strokes().size(), 1u);
}

// Insertions whose block covers a pixel or two at the view are drawn as the exact road draws one
// cell of them (its lines, made whole where each cell stands), the block walked once for all of
// them; cells the view's edge cuts are walked on the exact road. An array closer than a pixel
// both ways, of a block that draws in one colour, is its filled area, a million cells of it within
// a small share of the pass's bound. Cells outside the view are not walked. Blocks of texts (one
// line, a definition of constant value, a paragraph) are measured too, by what their font draws,
// and are so drawn.
TEST_F(BlockTest, CellsUnderAPixelAreDrawnAsTheViewShowsThem) {
  struct Case {
    const char* what;
    double view_side;       // of the square shown around (cx, cy); 1000 pixels
    double cx, cy;
    int16_t cols, rows;
    double col_space, row_space;
    size_t dots, lines;     // strokes of one point, and of two points
    size_t fills;
    uint32_t walked;        // times the block's own entity was drawn on the exact road, and
                            // once for each corner cell where a side of the extents comes
                            // furthest (two of a straight lattice), nothing drawn, for what they
                            // reach in the extents
    uint16_t kind = TK_LINE;  // of the block's one entity: a line from (0, 0) to (1, 1), a text
                              // "A" of height 1 at (0, 0), a definition of that constant value,
                              // or a paragraph "A" of height 1 with its top left at (0, 1)
  } cases[] = {
      {"cells of 10 pixels: the block", 100, 50, 50, 3, 2, 5, 7, 0, 6, 0, 6},
      {"one insertion of half a pixel: its line, as a dot", 20000, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1},
      {"cells of half a pixel, 40 apart: each its line", 20000, 0, 0, 10, 10, 800, 800, 100, 0, 0, 3},
      // 20 cells at the view's left and right edges are walked, and two of them cut to a point.
      {"rows closer than a pixel: each cell its line", 20000, 0, 0, 1000, 10, 10, 800, 20, 4990, 0, 53},
      {"a million cells closer than a pixel: the area, outlined", 2500, 1000, 1000, 1000, 1000, 2, 2,
       0, 1, 1, 3},
      // (Two cells at the view's corners are cut to a point.)
      {"a million cells of 10 pixels, a corner shown", 100, 50.5, 50.5, 1000, 1000, 2, 2, 2, 2599,
       0, 2603},
      {"text cells of two pixels: the texts", 500, 200, 200, 10, 10, 40, 40, 0, 300, 0, 102, TK_TEXT},
      {"text cells of half a pixel, 40 apart: each its dot", 20000, 0, 0, 10, 10, 800, 800, 100, 0, 0, 3,
       TK_TEXT},
      {"a million text cells closer than a pixel: the area", 2500, 1000, 1000, 1000, 1000, 2, 2, 0, 1,
       1, 3, TK_TEXT},
      {"a million constant definitions closer than a pixel: the area", 2500, 1000, 1000, 1000, 1000,
       2, 2, 0, 1, 1, 3, TK_ATTDEF},
      {"a million paragraph cells closer than a pixel: the area", 5000, 1000, 1000, 1000, 1000, 2, 2,
       0, 1, 1, 3, TK_MTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // A bound far below what walking a million cells takes.
    tk_set_regen_limits(2000000, 0);
    d->header->attmode = 1;
    TkHandle b = add_block("CELL");
    TkList* cell = tk_block_entity_list(d, &b);
    if (c.kind == TK_LINE) add_line(0, 0, 1, 1, cell);
    if (c.kind == TK_TEXT || c.kind == TK_ATTDEF) {
      start(c.kind);
      const bool text = c.kind == TK_TEXT;
      put(text ? TK_TEXT_ATTRS : TK_ATTDEF_ATTRS, 1.0);
      if (!text) put<uint8_t>(24, 2);
      std::strcpy(tk_data_text(&data, text ? TK_TEXT_STRING : TK_ATTDEF_THIRD), "A");
      add(cell);
    }
    if (c.kind == TK_MTEXT) {
      start(TK_MTEXT);
      put3(0, 0, 1);
      put(48, 1.0);
      put<uint8_t>(64, 1);
      std::strcpy(tk_data_text(&data, TK_MTEXT_STRING), "A");
      add(cell);
    }
    start(TK_INSERT);
    put3(8, 0, 0);
    put(TK_INSERT_BLOCK, b);
    put<int16_t>(82, c.cols);
    put<int16_t>(80, c.rows);
    put<double>(72, c.col_space);
    put<double>(64, c.row_space);
    add();
    set_view(c.cx, c.cy, c.view_side);
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(regen_too_complex(), 0);
    size_t dots = 0, lines = 0;
    for (const auto& stroke : strokes()) {
      if (stroke.size() == 2 && stroke[0] == stroke[1]) ++dots;
      else ++lines;
    }
    EXPECT_EQ(dots, c.dots);
    EXPECT_EQ(lines, c.lines);
    const auto fills = of(2);
    EXPECT_EQ(fills.size(), c.fills);
    const auto& drawn = tk_regen.kind_drawn;
    EXPECT_EQ(drawn.size() > c.kind ? drawn[c.kind] : 0, c.walked);
    if (!fills.empty()) {
      // The fill covers the cells' area: the middles of the corner cells, near (0, 0) and
      // (1998, 1998), about the view's lower left corner (-250, -250 at 0.4 pixels a unit).
      int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
      for (size_t i = 0; i + 1 < fills[0].pts.size(); i += 2)
        for (int k = 0; k < 2; ++k) {
          lo[k] = std::min(lo[k], fills[0].pts[i + k]);
          hi[k] = std::max(hi[k], fills[0].pts[i + k]);
        }
      const double scale = 1000 / c.view_side, corner = c.cx - c.view_side / 2;
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(lo[k], (0 - corner) * scale, 2);
        EXPECT_NEAR(hi[k], (1998 - corner) * scale, 2);
      }
    }
  }
  tk_set_regen_limits(0, 0);
}

// A nest of arrays twelve deep, each of 8 x 8 cells of the one below at a tenth of its size, the
// outermost in the drawing, a pixel across at the view: the pass that finds the extents walks the
// corner cells of each level where a side of the extents comes furthest, inside the corner cells
// of the level above, for the outer array and for each stamp taken inside it; the block's line is
// walked a few times a level, not four times as often as at the level above (four to the power
// of twelve, sixteen million).
TEST_F(BlockTest, ANestOfArraysTwelveDeepWalksAFewCellsALevelForItsExtents) {
  constexpr int kLevels = 12;
  TkHandle inner = add_block("N0");
  add_line(0, 0, 1, 1, tk_block_entity_list(d, &inner));
  auto array = [&](const TkHandle& block, TkList* list, double scale, double space) {
    start(TK_INSERT);
    put3(8, 0, 0);
    put(TK_INSERT_BLOCK, block);
    put(32, scale);
    put(40, scale);
    put(48, scale);
    put<int16_t>(82, 8);
    put<int16_t>(80, 8);
    put<double>(72, space);
    put<double>(64, space);
    add(list);
  };
  for (int level = 1; level < kLevels; ++level) {
    const std::string name = "N" + std::to_string(level);
    TkHandle outer = add_block(name.c_str());
    array(inner, tk_block_entity_list(d, &outer), 0.1, 0.125);
    inner = outer;
  }
  array(inner, model(), 1, 1.25);
  set_view(5, 5, 12000);
  tk_set_regen_limits(2000000, 0);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_GT(strokes().size(), 0u);
  const auto& drawn = tk_regen.kind_drawn;
  const uint32_t lines = drawn.size() > TK_LINE ? drawn[TK_LINE] : 0;
  EXPECT_GT(lines, 0u);
  EXPECT_LE(lines, 4u * kLevels) << "the block's line drawn or walked";
  tk_set_regen_limits(0, 0);
}

// What an entity of a block on layer "0" shows is the inserting layer's: its colour, and its
// off and frozen state; an attribute on "0" follows its insertion's layer and colour.
class LayerZeroTest : public BlockTest {
 protected:
  TkHandle add_layer(const char* name, int16_t colour, uint8_t flags = 0) {
    TkLayerRecord l;
    tk_init_layer_record(d, &l);
    std::strcpy(l.name, name);
    l.color = colour;
    l.flags = flags;
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &l.handle), 1);
    EXPECT_EQ(tk_layer_add(d, &l), 1);
    return l.handle;
  }
  static void on_begin(const TkEntityHeader* header, const TkEntityData*, int16_t colour,
                       const TkLinetypeRecord*, const void*, TkUserData) {
    begun.push_back({header->kind, colour});
  }
  static inline std::vector<std::pair<uint16_t, int16_t>> begun;
  int16_t colour_of(uint16_t kind) const {
    for (auto& b : begun)
      if (b.first == kind) return b.second;
    return -1000;
  }
};

TEST_F(LayerZeroTest, BlockEntitiesOnLayerZeroTakeTheInsertingLayer) {
  struct Case {
    const char* name;
    const char* insert_layer;  // of the outer insertion; nested: through an inner one on "0"
    bool nested;
    size_t strokes;
    int16_t line_colour;  // the resolved colour of the block's line; -1000 when not reached
  } cases[] = {
      {"on layer 0", "0", false, 1, 7},
      {"on a red layer", "RED", false, 1, 1},
      {"on an off layer", "OFF", false, 0, -3},
      {"on a frozen layer", "ICE", false, 0, -1000},
      {"through an inner insertion on 0", "RED", true, 1, 1},
      {"inner insertion on 0 of an off layer", "OFF", true, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    std::map<std::string, TkHandle> layers;
    ASSERT_EQ(tk_layer_find(d, "0", &layers["0"]), 1);
    layers["RED"] = add_layer("RED", 1);
    layers["OFF"] = add_layer("OFF", -3);
    layers["ICE"] = add_layer("ICE", 2, TK_LAYER_FROZEN);
    TkHandle inner = add_block("INNER");
    add_line(0, 0, 10, 0, tk_block_entity_list(d, &inner));
    TkHandle outer = inner;
    if (c.nested) {
      outer = add_block("OUTER");
      add_insert(inner, tk_block_entity_list(d, &outer), 0, 0);
    }
    start(TK_INSERT);
    put3(8, 20, 20);
    put(TK_INSERT_BLOCK, outer);
    h.layer = layers[c.insert_layer];
    add();
    add_line(0, 90, 10, 90);  // on "0" in model space, after the insertion: its own colour
    begun.clear();
    tk_display_callbacks->entity_begin = on_begin;
    ASSERT_EQ(regen(), 1);
    tk_display_callbacks->entity_begin = nullptr;
    auto s = strokes();
    ASSERT_EQ(s.size(), c.strokes + 1);
    EXPECT_EQ(s.back().front(), std::make_pair(0, 900));
    ASSERT_FALSE(begun.empty());
    EXPECT_EQ(begun.back(), (std::pair<uint16_t, int16_t>{TK_LINE, 7}));
    int16_t line_colour = -1000;
    for (size_t i = 0; i + 1 < begun.size(); ++i)
      if (begun[i].first == TK_LINE) line_colour = begun[i].second;
    EXPECT_EQ(line_colour, c.line_colour);
    if (c.strokes) {
      auto col = of(4);
      ASSERT_FALSE(col.empty());
      EXPECT_EQ(col.front().a, c.line_colour);
    }
  }
}

// A layer switched between passes is drawn as it is now, even when every entity lies on it (the
// walk keeps the last layer it read, which must not outlive its pass).
TEST_F(LayerZeroTest, LayerSwitchedBetweenPassesDrawsAsItIsNow) {
  TkHandle zero;
  ASSERT_EQ(tk_layer_find(d, "0", &zero), 1);
  add_line(0, 10, 10, 10);
  add_line(0, 20, 10, 20);
  const struct {
    int16_t on;
    size_t strokes;
  } passes[] = {{1, 2}, {0, 0}, {1, 2}, {0, 0}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.on);
    ASSERT_EQ(tk_layer_set_state(d, &zero, pass.on, 0, 0, 0), 1);
    tk_display_invalidate(d);
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(strokes().size(), pass.strokes);
  }
}

TEST_F(LayerZeroTest, AttributeOnLayerZeroFollowsItsInsertion) {
  TkHandle red = add_layer("RED", 1);
  TkHandle b = add_block("TAG");
  add_line(0, 0, 10, 0, tk_block_entity_list(d, &b));
  start(TK_INSERT);
  put3(8, 20, 20);
  put(TK_INSERT_BLOCK, b);
  put<int16_t>(0, 1);  // attributes follow
  h.layer = red;
  h.colour = 3;
  add();
  struct Attr {
    int16_t colour;
    int16_t shown;
  } attrs[] = {{256, 3}, {0, 3}, {5, 5}};
  for (const Attr& a : attrs) {
    start(TK_ATTRIB);
    h.colour = a.colour;
    add();
  }
  start(TK_SEQEND);
  add();
  begun.clear();
  tk_display_callbacks->entity_begin = on_begin;
  ASSERT_EQ(regen(), 1);
  tk_display_callbacks->entity_begin = nullptr;
  std::vector<int16_t> shown;
  for (auto& e : begun)
    if (e.first == TK_ATTRIB) shown.push_back(e.second);
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i], attrs[i].shown) << i;
  // The block's by-layer line on "0" shows the inserting layer's colour, not the insertion's.
  EXPECT_EQ(colour_of(TK_LINE), 1);
}

// An insertion on a frozen layer passes over its attributes up to their SEQEND: the text hook
// hears the insertion and the SEQEND but none of the attributes, and the entity after them is
// drawn as usual.
std::vector<uint16_t> hooked;
void hook_kind(TkEntityHeader* header, TkEntityData*, TkUserData) { hooked.push_back(header->kind); }

TEST_F(LayerZeroTest, FrozenInsertionPassesOverItsAttributes) {
  TkHandle frozen = add_layer("FROZEN", 1);
  TkLayerRecord layer;
  ASSERT_EQ(tk_layer_get(d, &frozen, &layer), 1);
  layer.flags |= TK_LAYER_FROZEN;
  ASSERT_EQ(tk_layer_put(d, &layer), 1);
  TkHandle b = add_block("TAG");
  add_line(0, 0, 10, 0, tk_block_entity_list(d, &b));
  start(TK_INSERT);
  put(TK_INSERT_BLOCK, b);
  put<int16_t>(0, 1);  // attributes follow
  h.layer = frozen;
  add();
  for (int i = 0; i < 2; ++i) {
    start(TK_ATTRIB);
    add();
  }
  start(TK_SEQEND);
  add();
  add_line(20, 20, 30, 20);
  hooked.clear();
  tk_set_text_hook(hook_kind);
  ASSERT_EQ(regen(), 1);
  tk_set_text_hook(nullptr);
  EXPECT_EQ(hooked, (std::vector<uint16_t>{TK_INSERT, TK_SEQEND, TK_LINE}));
  EXPECT_EQ(strokes().size(), 1u);
}

// An array of 30,000 x 30,000 cells of an empty block draws nothing but must still end. Stacked
// on one place (no spacing), the cells draw what the first draws, which is drawn once, and the
// walk ends at once; spaced apart, each cell counts toward the poll slot, which may stop the walk.
// The extents of an array whose cells outside the view are not walked are the exact road's to
// the bit, however its cells are turned: the box of a turned cell reaches further than its lines,
// and a view fitted to extents a fraction of a pixel wider moves every crowded symbol in it.
TEST_F(BlockTest, ExtentsOfCellsNotWalkedAreTheExactRoads) {
  const struct {
    const char* what;
    double degrees, scale;
  } cases[] = {
      {"cells turned 30 degrees", 30, 0.6},
      {"square cells", 0, 0.6},
      {"cells turned 110 degrees, mirrored", 110, -1.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    TkHandle b = add_block("SYM");
    TkList* list = tk_block_entity_list(d, &b);
    for (int k = 0; k < 2; ++k) {
      start(TK_CIRCLE);
      h.colour = int16_t(1 + k);
      put3(0, k ? -0.15 : 0.15, k ? 0.25 : -0.15);
      put(24, 0.1);
      add(list);
    }
    add_line(-0.4, 0.05, 0.3, 0.2, list);
    start(TK_INSERT);
    put3(8, 10, 10);
    put(32, c.scale);
    put(40, std::fabs(c.scale));
    put(56, c.degrees * 3.141592653589793 / 180);
    put<int16_t>(82, 40);
    put<int16_t>(80, 40);
    put(72, 1.7 * std::fabs(c.scale));
    put(64, 2.2 * std::fabs(c.scale));
    put(TK_INSERT_BLOCK, b);
    add();
    // A corner of the array: most cells lie outside the view.
    set_view(10, 10, 20);
    double found[2][4];
    for (int exact = 0; exact < 2; ++exact) {
      tk_set_exact_road(exact != 0);
      d->display->extents_drawn = 0;
      d->display->drawn[0] = d->display->drawn[1] = 1e300;
      d->display->drawn[2] = d->display->drawn[3] = -1e300;
      ASSERT_EQ(regen(), 1);
      std::memcpy(found[exact], d->display->drawn, sizeof found[exact]);
    }
    tk_set_exact_road(false);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(found[0][k], found[1][k]) << "side " << k;
  }
}

TEST_F(BlockTest, HugeArrayOfAnEmptyBlockEnds) {
  TkHandle b = add_block("EMPTY");
  auto add_array = [&](double spacing) {
    start(TK_INSERT);
    put(TK_INSERT_BLOCK, b);
    put<int16_t>(82, 30000);
    put<int16_t>(80, 30000);
    put<double>(72, spacing);
    put<double>(64, spacing);
    add();
  };
  static int polls;
  tk_set_poll_callback([](TkUserData) {
    if (++polls >= 50) regen_continue = 0;
  });
  add_array(0.0);
  polls = 0;
  ASSERT_EQ(regen(), 1);
  EXPECT_LT(polls, 50) << "stacked on one place";
  add_array(1.0);
  polls = 0;
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(polls, 50) << "spaced apart";
  tk_set_poll_callback(nullptr);
}

TEST_F(DisplayTest, PolyfaceVertexNumbersOutOfRangeAreIgnored) {
  const double base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  regen_begin_pass(d);
  TkPlineVertex v[3] = {};
  v[0].point[0] = 10;
  v[1].point[0] = 20;
  v[2].point[1] = 20;
  const int16_t faces[2][4] = {{1, 2, 3, 0}, {1, 2, 300, -32768}};
  double m[1][16];
  std::memcpy(m[0], d->display->viewports[0].matrix, sizeof m[0]);
  calls.clear();
  regen_polyface(d, v, 3, faces, 2, base, m, nullptr);
  // The first face's three edges; of the second only the edge 1-2.
  EXPECT_EQ(of(1).size(), 4u);
}


// Insertions under a pixel drawn from their block's measure (the fast road) against the same
// drawing drawn whole (the exact road): the device output of each is laid on a raster, each
// stroke widened by its lineweight, and every inked pixel of either must have a pixel of the
// same colour in the other within a tolerance of two pixels (a dot stands at the middle of
// what the block covers, its strokes anywhere within it, which is under a pixel).
class CullTest : public LayerZeroTest {
 protected:
  static constexpr int kSize = 200;  // pixels of the raster and the device
  static constexpr int kTolerance = 2;
  void SetUp() override {
    LayerZeroTest::SetUp();
    tk_set_lineweight_callback(display_test::on_lineweight);
    // A set of loops laid on the raster loop by loop, as polygons.
    tk_set_fill_loops_callback([](const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
      for (int32_t k = 0; k < loops; ++k) {
        display_test::Call c{2, 0, counts[k] - 1, {}, {}};
        c.pts.assign(points, points + 2 * counts[k]);
        calls.push_back(c);
        points += 2 * counts[k];
      }
    });
  }
  void TearDown() override {
    tk_set_exact_road(false);
    LayerZeroTest::TearDown();
  }
  // The pixels the last pass inked, by colour number (0 blank); a stroke is stamped as a disc of
  // a pixel for every 25 hundredths of a millimetre of its lineweight.
  static std::vector<int> raster() {
    std::vector<int> px(kSize * kSize, 0);
    int colour = 7, reach = 0;
    auto ink = [&](int x, int y) {
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
          if (dx * dx + dy * dy <= reach * reach && x + dx >= 0 && y + dy >= 0 && x + dx < kSize &&
              y + dy < kSize)
            px[size_t(y + dy) * kSize + size_t(x + dx)] = colour;
    };
    int32_t pen[2] = {0, 0};
    for (const display_test::Call& c : calls) {
      if (c.slot == 4) colour = c.a;
      if (c.slot == 32) reach = std::max(0, c.a / 25);
      if (c.slot == 0) {
        pen[0] = c.a;
        pen[1] = c.b;
      }
      if (c.slot == 1) {
        const int steps = std::max(std::abs(c.a - pen[0]), std::abs(c.b - pen[1])) + 1;
        for (int i = 0; i <= steps; ++i)
          ink(int(std::lround(pen[0] + double(c.a - pen[0]) * i / steps)),
              int(std::lround(pen[1] + double(c.b - pen[1]) * i / steps)));
        pen[0] = c.a;
        pen[1] = c.b;
      }
      if (c.slot == 2) {
        // Filled by rows, even-odd, through the pixels' middles; its outline inked too.
        const size_t n = c.pts.size() / 2;
        for (int y = 0; y < kSize; ++y)
          for (int x = 0; x < kSize; ++x) {
            bool in = false;
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
              const double xi = c.pts[2 * i], yi = c.pts[2 * i + 1], xj = c.pts[2 * j], yj = c.pts[2 * j + 1];
              if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
            }
            if (in) px[size_t(y) * kSize + size_t(x)] = colour;
          }
        for (size_t i = 0; i < n; ++i) ink(c.pts[2 * i], c.pts[2 * i + 1]);
      }
    }
    return px;
  }
  // Inked pixels of a with no pixel of their colour in b within the tolerance.
  static size_t unmatched(const std::vector<int>& a, const std::vector<int>& b) {
    size_t count = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int want = a[size_t(y) * kSize + size_t(x)];
        if (!want) continue;
        bool found = false;
        for (int dy = -kTolerance; dy <= kTolerance && !found; ++dy)
          for (int dx = -kTolerance; dx <= kTolerance && !found; ++dx) {
            const int u = x + dx, v = y + dy;
            found = u >= 0 && v >= 0 && u < kSize && v < kSize && b[size_t(v) * kSize + size_t(u)] == want;
          }
        if (!found) ++count;
      }
    return count;
  }
  static size_t inked(const std::vector<int>& a) {
    return size_t(std::count_if(a.begin(), a.end(), [](int c) { return c != 0; }));
  }
  // Draws the drawing on both roads; the fast road's raster and how often the fast road stroked
  // an entity of the kind (once for all cells drawn as what one of them draws).
  struct Both {
    std::vector<int> fast, exact;
    uint32_t kind_stroked;
  };
  Both both_roads(uint16_t kind) {
    Both out;
    tk_set_exact_road(true);
    EXPECT_EQ(regen(), 1);
    out.exact = raster();
    tk_set_exact_road(false);
    EXPECT_EQ(regen(), 1);
    EXPECT_EQ(regen_too_complex(), 0);
    out.fast = raster();
    const auto& drawn = tk_regen.kind_drawn;
    out.kind_stroked = drawn.size() > kind ? drawn[kind] : 0;
    return out;
  }
  // An array of cols x rows insertions of the block, `pitch` apart, its lower left at (x, y).
  void add_array(const TkHandle& block, double x, double y, int16_t cols, int16_t rows,
                 double pitch, const TkHandle* layer = nullptr, int16_t colour = 256) {
    start(TK_INSERT);
    put3(8, x, y);
    put(TK_INSERT_BLOCK, block);
    put<int16_t>(82, cols);
    put<int16_t>(80, rows);
    put<double>(72, pitch);
    put<double>(64, pitch);
    if (layer) h.layer = *layer;
    h.colour = colour;
    add();
  }
};

// Symbols far under a pixel (a block of a line 5 x 3 units long, 20 units a pixel), placed one
// by one and as arrays: what their layers hide is not drawn, their dots take the colour and the
// lineweight their strokes would leave.
TEST_F(CullTest, SymbolsUnderAPixelDrawAsTheExactRoadDraws) {
  struct Case {
    const char* name;
    const char* line_layer;    // of the block's lines
    const char* insert_layer;  // of the insertions
    int16_t line_colour, insert_colour;
    int16_t lineweight;        // of the block's lines
    bool second_line;          // a yellow line over the first, drawn after it
    bool inked;                // the exact road draws something
  } cases[] = {
      {"lines on an off layer", "OFF", "0", 256, 256, -1, false, false},
      {"lines on a frozen layer", "ICE", "0", 256, 256, -1, false, false},
      {"lines on a layer frozen in the viewport", "VPICE", "0", 256, 256, -1, false, false},
      {"lines on 0 inserted on an off layer", "0", "OFF", 256, 256, -1, false, false},
      {"red lines inserted in green", "0", "0", 1, 3, -1, false, true},
      {"by block lines take the insertion's colour", "0", "0", 0, 5, -1, false, true},
      {"by layer lines take their own layer's", "BLUE", "0", 256, 3, -1, false, true},
      {"by layer lines on 0 take the inserting layer's", "0", "BLUE", 256, 256, -1, false, true},
      {"of two colours, the one drawn last", "0", "0", 1, 3, -1, true, true},
      {"heavy lines keep their lineweight", "0", "0", 1, 1, 211, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    set_view(2000, 2000, 4000, kSize);
    std::map<std::string, TkHandle> layers;
    ASSERT_EQ(tk_layer_find(d, "0", &layers["0"]), 1);
    layers["OFF"] = add_layer("OFF", -3);
    layers["ICE"] = add_layer("ICE", 2, TK_LAYER_FROZEN);
    layers["BLUE"] = add_layer("BLUE", 5);
    layers["VPICE"] = add_layer("VPICE", 6);
    TkLayerRecord vp;
    ASSERT_EQ(tk_layer_get(d, &layers["VPICE"], &vp), 1);
    vp.viewport_frozen = 1;
    ASSERT_EQ(tk_layer_put(d, &vp), 1);
    TkHandle b = add_block("SYM");
    TkList* list = tk_block_entity_list(d, &b);
    auto line = [&](double x0, double y0, double x1, double y1, int16_t colour) {
      start(TK_LINE);
      put3(0, x0, y0);
      put3(24, x1, y1);
      h.layer = layers[c.line_layer];
      h.colour = colour;
      h.lineweight = c.lineweight;
      add(list);
    };
    line(0, 0, 5, 3, c.line_colour);
    if (c.second_line) line(0, 3, 5, 0, 2);
    // Nine insertions 20 pixels apart, and an array of 10 x 10 cells 2 pixels apart.
    for (int i = 0; i < 9; ++i)
      add_array(b, 400 + 400.0 * (i % 3), 400 + 400.0 * (i / 3), 1, 1, 0, &layers[c.insert_layer],
                c.insert_colour);
    add_array(b, 2400, 2400, 10, 10, 40, &layers[c.insert_layer], c.insert_colour);
    Both r = both_roads(TK_LINE);
    EXPECT_EQ(inked(r.exact) > 0, c.inked);
    EXPECT_EQ(unmatched(r.fast, r.exact), 0u);
    EXPECT_EQ(unmatched(r.exact, r.fast), 0u);
  }
}


// Arrays of blocks of one entity of each kind arrays are made of, their cells under a pixel, of
// a pixel and a half and of four pixels: up to two pixels each cell is drawn from the block's
// measure (a dot, or the box it covers; its entity never stroked), larger ones whole, and all
// look as the exact road draws them. A measure that misses part of what the entity covers draws its cells
// as dots where they show more, or off their place.
TEST_F(CullTest, EachKindOfCellIsMeasuredByWhatItCovers) {
  struct Case {
    const char* name;
    uint16_t kind;  // of the entity whose stroking tells the cell was expanded (0: the hatch's)
    double extent;  // the larger side of what the block covers, units
    std::function<void(TkList*)> build;
  } cases[] = {
      {"an ellipse, by its axes", TK_ELLIPSE, 44,
       [this](TkList* list) {
         start(TK_ELLIPSE);
         put3(0, 10, 20);
         put3(24, 12, 16);
         put(48, 0.5);
         put(56, 0.0);
         put(64, 6.283185307179586);
         add(list);
       }},
      {"a spline, by the points it is stroked through", TK_SPLINE, 40,
       [this](TkList* list) {
         start(TK_SPLINE);
         put<int16_t>(0, 3);
         put<int16_t>(4, 8);
         put<int16_t>(6, 4);
         TkBlob* blob = blob_alloc(4096);
         TkBlob* w = blob_create(blob);
         const double values[] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 10, 40, 0, 30, -40, 0, 40, 0, 0};
         blob_write(w, values, sizeof values);
         blob_close_write(w);
         put(TK_SPLINE_BLOB, blob);
         add(list);
       }},
      {"a hatch, by its boundary", 0, 40,
       [this](TkList* list) {
         d->header->fillmode = 1;
         display_test::Paths p;
         p.polyline({{0, 0, 0}, {30, 0, 1}, {30, 20, 0}, {0, 20, 0}});
         start(tk_class_hatch(d));
         put<int16_t>(TK_HATCH_SOLID, 1);
         put<uint32_t>(TK_HATCH_PATH_COUNT, p.count);
         put<TkBlob*>(TK_HATCH_PATHS, display_test::blob_of(p.bytes));
         add(list);
       }},
      {"a circle with a thickness", TK_CIRCLE, 30,
       [this](TkList* list) {
         start(TK_CIRCLE);
         put3(0, 15, 15);
         put(24, 15.0);
         h.thickness = 5;
         add(list);
       }},
      {"attributes of an insertion, by their text box", TK_ATTRIB, 22,
       [this](TkList* list) {
         d->header->attmode = 1;
         TkHandle tag = add_block("TAG");
         add_line(0, 0, 1, 1, tk_block_entity_list(d, &tag));
         start(TK_INSERT);
         put(TK_INSERT_BLOCK, tag);
         put<int16_t>(0, 1);
         add(list);
         start(TK_ATTRIB);
         put3(0, 2, 2);
         put(TK_ATTDEF_ATTRS, 10.0);
         std::strcpy(tk_data_text(&data, TK_ATTDEF_SECOND), "AB");
         add(list);
         start(TK_SEQEND);
         add(list);
       }},
  };
  for (const Case& c : cases) {
    // Pixels a cell covers: each cell as one of them draws, or walked itself.
    for (const double pixels : {0.2, 1.5, 4.0}) {
      SCOPED_TRACE(std::string(c.name) + ", cells of " + std::to_string(pixels) + " pixels");
      const double side = kSize * c.extent / pixels;
      TearDown();
      SetUp();
      TkHandle b = add_block("CELL");
      c.build(tk_block_entity_list(d, &b));
      const double pitch = side / 10;  // 20 pixels
      add_array(b, pitch / 2, pitch / 2, 8, 8, pitch);
      set_view(side / 2, side / 2, side, kSize);
      const uint16_t kind = c.kind ? c.kind : tk_class_hatch(d);
      Both r = both_roads(kind);
      EXPECT_GT(inked(r.exact), 0u);
      EXPECT_EQ(r.kind_stroked, pixels > 2 ? 64u : 1u);
      EXPECT_EQ(unmatched(r.fast, r.exact), 0u);
      EXPECT_EQ(unmatched(r.exact, r.fast), 0u);
    }
  }
}

// A cell under a pixel whose block holds insertions of a block at 300 scales takes 300 stamps
// while its own is taken, more than a drawing keeps: the stamps kept are never let go while one is
// in use (the sanitizers see a stamp used after it was freed), and every cell still draws as the
// exact road draws it, a row of them cut by the view's edge included.
TEST_F(CullTest, MoreStampsThanAreKeptLeaveThoseInUseAlone) {
  TkHandle leaf = add_block("LEAF");
  add_line(0, 0, 1, 1, tk_block_entity_list(d, &leaf));
  TkHandle holder = add_block("HOLDER");
  TkList* list = tk_block_entity_list(d, &holder);
  for (int i = 0; i < 300; ++i) {
    start(TK_INSERT);
    put3(8, 0.001 * i, 0, 0);
    put(TK_INSERT_BLOCK, leaf);
    const double scale = 0.5 + 0.001 * i;
    put<double>(32, scale);
    put<double>(40, scale);
    put<double>(48, 1.0);
    add(list);
  }
  // Cells of about half a pixel at a pitch of four, the last of each row beyond the view.
  add_array(holder, 2, 2, 52, 3, 4);
  set_view(100, 100, 200, kSize);
  const Both r = both_roads(TK_LINE);
  EXPECT_GT(inked(r.exact), 0u);
  EXPECT_EQ(unmatched(r.fast, r.exact), 0u);
  EXPECT_EQ(unmatched(r.exact, r.fast), 0u);
}

// A block's measure is taken once and kept from pass to pass (its walk charged to the pass that
// takes it), until a layer changes: a block of 2,000 lines under a pixel, then its lines' layer
// switched off and on again between passes.
TEST_F(CullTest, BlockMeasureIsKeptUntilTheLayersChange) {
  TkHandle marks = add_layer("MARKS", 1);
  TkHandle b = add_block("MANY");
  TkList* list = tk_block_entity_list(d, &b);
  for (int i = 0; i < 2000; ++i) {
    start(TK_LINE);
    put3(0, i % 10, 0);
    put3(24, i % 10, 5);
    h.layer = marks;
    add(list);
  }
  add_array(b, 2000, 2000, 1, 1, 0);
  set_view(2000, 2000, 4000, kSize);
  const struct {
    int16_t on;
    bool inked;
    bool walked;  // the pass walked the block's 2,000 lines (measuring or drawing them)
  } passes[] = {{1, true, true}, {1, true, false}, {0, false, true}, {1, true, true}, {1, true, false}};
  int pass = 0;
  for (const auto& p : passes) {
    SCOPED_TRACE(pass++);
    ASSERT_EQ(tk_layer_set_state(d, &marks, p.on, 0, 0, 0), 1);
    tk_display_invalidate(d);
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(inked(raster()) > 0, p.inked);
    EXPECT_EQ(regen_work_done() >= 2000, p.walked) << regen_work_done();
  }
}

}  // namespace
