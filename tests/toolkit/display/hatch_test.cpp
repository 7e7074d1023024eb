// Hatch fill through the recording callback block: solid hatches as filled area (islands by
// style), pattern hatches as the length of their spans, every edge kind, text boxes left clear,
// FILLMODE, and the damaged records that must draw what they can and never hang: a pattern line
// of zero spacing, line edges that do not meet, a style above 2, angles too large to turn.
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display_support.h"

namespace {

using namespace display_test;

constexpr double kPi = 3.141592653589793;

class HatchTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    d->header->fillmode = 1;
  }
  // A new drawing for the next case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }
  // Device area the fill slot covered (drawing units squared: the view scales by ten).
  static double filled_area() {
    double area = 0;
    for (const Call& c : of(2)) {
      const std::vector<int32_t>& p = c.pts;
      double a = 0;
      for (size_t i = 0; i < p.size(); i += 2) {
        size_t j = (i + 2) % p.size();
        a += double(p[i]) * p[j + 1] - double(p[j]) * p[i + 1];
      }
      area += std::fabs(a) / 2;
    }
    return area / 100;
  }
  // Length of everything the pen drew, in drawing units.
  static double drawn_length() {
    double length = 0;
    for (const auto& s : strokes())
      for (size_t i = 1; i < s.size(); ++i)
        length += std::hypot(double(s[i].first - s[i - 1].first), double(s[i].second - s[i - 1].second));
    return length / 10;
  }
};

// A square of 80 with a square island of 40 holding an island of 20: style 0 alternates, style 1
// leaves out the first island with what it holds, style 2 fills through.
TEST_F(HatchTest, SolidIslandsByStyle) {
  const struct {
    int16_t style;
    double area;
  } cases[] = {{0, 6400 - 1600 + 400}, {1, 6400 - 1600}, {2, 6400}, {7, 6400 - 1600 + 400}};
  for (const auto& c : cases) {
    fresh();
    Paths p;
    p.square(10, 10, 90, 90).square(30, 30, 70, 70).square(40, 40, 60, 60);
    add_hatch(p, c.style, {}, true);
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(filled_area(), c.area, c.area * 0.01) << "style " << c.style;
    EXPECT_TRUE(of(1).empty()) << "a solid hatch strokes nothing while fills are on";
  }
}

// Horizontal lines 10 apart over the square with its island: each line's spans stop at the
// island in style 0 and run through it in style 2.
TEST_F(HatchTest, PatternSpansByStyle) {
  const Family rows{0, 0, 5, 0, 10, {}};
  const struct {
    int16_t style;
    double length;
  } cases[] = {{0, 8 * 80 - 4 * 40}, {1, 8 * 80 - 4 * 40}, {2, 8 * 80}, {3, 8 * 80 - 4 * 40}};
  for (const auto& c : cases) {
    fresh();
    Paths p;
    p.square(10, 10, 90, 90).square(30, 30, 70, 70);
    add_hatch(p, c.style, {rows});
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(drawn_length(), c.length, 2) << "style " << c.style;
    EXPECT_TRUE(of(2).empty());
  }
}

// Lines at 45 and 90 degrees whose spans end exactly on the boundary's corners: a line through a
// vertex counts it once, so the diamond's spans are whole.
TEST_F(HatchTest, LinesThroughCornersAndVerticalLines) {
  // A diamond around (50, 50) of half-diagonal 40; lines at 45 degrees 10 apart across it.
  const double s = std::sqrt(0.5);
  const struct {
    const char* name;
    Family f;
    double length;
  } cases[] = {
      // Vertical lines at x = 10, 20, ... 90 through the diamond: lengths 2 (40 - |x - 50|).
      {"vertical", {kPi / 2, 50, 0, -10, 0, {}}, 0 + 20 + 40 + 60 + 80 + 60 + 40 + 20 + 0},
      // Horizontal lines through the left and right corners (y = 50) and between.
      {"horizontal", {0, 0, 50, 0, 10, {}}, 0 + 20 + 40 + 60 + 80 + 60 + 40 + 20 + 0},
      // At 45 degrees the lines run along two sides: only whole sides and inner spans.
      {"45 degrees", {kPi / 4, 50, 10, -10 * s, 10 * s, {}}, 5 * 40 * std::sqrt(2.0)},
  };
  for (const auto& c : cases) {
    fresh();
    Paths p;
    p.polyline({{50, 10, 0}, {90, 50, 0}, {50, 90, 0}, {10, 50, 0}});
    add_hatch(p, 0, {c.f});
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(drawn_length(), c.length, 3) << c.name;
  }
}

// Every edge kind closes its loop: a disc of two half-circle arcs (one clockwise) with a
// concentric circle inside, a full ellipse, a bulged polyline and a spline path.
TEST_F(HatchTest, CurvedEdgesFillTheirArea) {
  const struct {
    const char* name;
    Paths p;
    double area;
  } cases[] = {
      {"concentric circles", Paths{}.edges(2).arc(50, 50, 40, 0, kPi, true).arc(50, 50, 40, kPi, 2 * kPi, true)
                                 .end().edges(1).arc(50, 50, 20, 0, 2 * kPi, false).end(),
       kPi * (1600 - 400)},
      {"ellipse", Paths{}.edges(1).ellipse(50, 50, 40, 0, 0.5, 0, 2 * kPi).end(), kPi * 40 * 20},
      // A half disc: the bulge 1 is a half circle over the chord.
      {"bulge", Paths{}.polyline({{10, 50, 1}, {90, 50, 0}}), kPi * 1600 / 2},
  };
  for (const auto& c : cases) {
    fresh();
    add_hatch(c.p, 0, {}, true);
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(filled_area(), c.area, c.area * 0.03) << c.name;
  }
  // A spline edge (a degree-1 spline is its control polygon) closed by a line edge: a triangle.
  fresh();
  Paths p;
  p.edges(2).put(int16_t(4)).put(int32_t(1)).put(int16_t(0)).put(int16_t(0)).put(int32_t(5)).put(int32_t(3));
  for (double k : {0.0, 0.0, 1.0, 2.0, 2.0}) p.put(k);
  for (double v : {10.0, 10.0, 90.0, 10.0, 50.0, 90.0}) p.put(v);
  p.line(50, 90, 10, 10).end();
  add_hatch(p, 0, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_NEAR(filled_area(), 3200, 40);
}

// A text box among the paths (flag 8) keeps the text inside it clear in every style, solid or
// patterned: a square of 80 with the box of 40 in its middle.
TEST_F(HatchTest, TextBoxLeavesItsTextUnfilled) {
  const Family rows{0, 0, 5, 0, 10, {}};
  for (int16_t style : {0, 1, 2}) {
    for (bool solid : {true, false}) {
      SCOPED_TRACE(std::to_string(style) + (solid ? " solid" : " pattern"));
      fresh();
      Paths p;
      p.square(10, 10, 90, 90).square(30, 30, 70, 70, 2 | 8);
      add_hatch(p, style, solid ? std::vector<Family>{} : std::vector<Family>{rows}, solid);
      ASSERT_EQ(regen(), 1);
      if (solid) {
        EXPECT_NEAR(filled_area(), 6400 - 1600, 64);
      } else {
        EXPECT_NEAR(drawn_length(), 8 * 80 - 4 * 40, 2);
      }
    }
  }
  // Inside an island the box is a hole of its own: style 2 hatches through the island, not the
  // text.
  fresh();
  Paths nested;
  nested.square(10, 10, 90, 90).square(20, 20, 80, 80).square(40, 40, 60, 60, 2 | 8);
  add_hatch(nested, 2, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_NEAR(filled_area(), 6400 - 400, 64);
}

// Hatches are fills: with FILLMODE off neither a solid nor a patterned hatch draws anything.
TEST_F(HatchTest, HatchesFollowFillmode) {
  const Family rows{0, 0, 5, 0, 10, {}};
  const struct {
    int16_t fillmode;
    bool solid;
    double area, length;
  } cases[] = {{1, true, 6400, 0}, {0, true, 0, 0}, {1, false, 0, 8 * 80}, {0, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fillmode) + (c.solid ? " solid" : " pattern"));
    fresh();
    d->header->fillmode = c.fillmode;
    Paths p;
    p.square(10, 10, 90, 90);
    add_hatch(p, 0, c.solid ? std::vector<Family>{} : std::vector<Family>{rows}, c.solid);
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(filled_area(), c.area, 64);
    EXPECT_NEAR(drawn_length(), c.length, 2);
  }
}

// Damaged records draw what they can: zero spacing lays no line (and does not hang), line edges
// with a gap are joined and counted, a path cut short by the end of its blob is left out and
// the paths before it are kept, arcs of angles no turn can change end.
TEST_F(HatchTest, DamagedRecordsDrawWhatTheyCan) {
  Paths p;
  p.square(10, 10, 90, 90);
  add_hatch(p, 0, {{0, 0, 5, 10, 0, {}}, {0, 0, 5, 0, 10, {}}});
  ASSERT_EQ(regen(), 1);
  EXPECT_NEAR(drawn_length(), 8 * 80, 2) << "the family without spacing draws nothing";

  for (bool ccw : {true, false}) {
    fresh();
    Paths huge;
    huge.edges(1).arc(50, 50, 40, 0, -1e20, ccw).end().edges(1).arc(50, 50, 40, 1e20, 0, ccw).end();
    add_hatch(huge, 0, {}, true);
    ASSERT_EQ(regen(), 1) << "ends";
  }

  fresh();
  Paths gap;
  gap.edges(4).line(10, 10, 90, 10).line(90, 10, 90, 90).line(90, 90, 10, 90).line(10, 85, 10, 10).end();
  add_hatch(gap, 0, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_NEAR(filled_area(), 6400, 100);
  EXPECT_EQ(tk_regen.hatch_gaps_joined, 1u);

  fresh();
  Paths cut;
  cut.square(10, 10, 90, 90).square(30, 30, 70, 70);
  cut.bytes.resize(cut.bytes.size() - 20);
  add_hatch(cut, 0, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_NEAR(filled_area(), 6400, 100);
}

// Patterns whose walk could not end: gaps far finer than the span (a walk of 10^11 pieces that
// drew nothing and paid nothing), dashes finer than the spacing of numbers as far out as the
// line's base point (a step that moved nothing), and a family whose lines lie 10^92 offsets
// from the box (no line number fits a whole number). Each ends, within the entity's pieces,
// drawing what can be told apart.
TEST_F(HatchTest, PatternWalksEndHoweverFineOrFarTheirDashes) {
  const struct {
    const char* name;
    Family f;
    double length, tolerance;
  } cases[] = {
      {"fine gaps only", {0, 0, 5, 0, 10, {-1e-9}}, 0, 0},
      // Along the lines 10^16 from the base point numbers lie 2 apart: dashes of 0.5 vanish and
      // the spans are drawn whole.
      {"dashes finer than far numbers", {0, 1e16, 5, 0, 10, {0.5, -0.5}}, 8 * 80, 8 * 4},
      {"gaps finer than far numbers", {0, 1e16, 5, 0, 10, {-0.5}}, 0, 0},
      {"lines beyond any line number", {0, 0, 1e92, 0, 1, {}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    Paths p;
    p.square(10, 10, 90, 90);
    add_hatch(p, 0, {c.f});
    ASSERT_EQ(regen(), 1);
    if (c.length >= 0) {
      EXPECT_NEAR(drawn_length(), c.length, c.tolerance);
    }
    EXPECT_LE(regen_work_done(), uint64_t(100000)) << "a walk of what can be told apart";
  }
}

// Dashes and gaps of 10^-9 over lines of 80 (some 3 x 10^11 pieces): no bound of the entity ends
// the walk or draws it otherwise. Seen whole, the pass is the user's to stop: a poll that asks for
// a stop ends it there, not said to be too complex. Zoomed in to a millionth of a unit on one
// line, the view's 500 dashes are walked and drawn (a device unit each), not the line's.
TEST_F(HatchTest, AWalkOfMorePiecesThanAnyViewShowsIsTheUsersToStop) {
  const Family fine{0, 0, 5, 0, 10, {1e-9, -1e-9}};
  Paths p;
  p.square(10, 10, 90, 90);
  add_hatch(p, 0, {fine});
  static int polls;
  polls = 0;
  tk_set_poll_callback([](TkUserData) {
    if (++polls == 20) regen_continue = 0;
  });
  ASSERT_EQ(regen(), 1);
  tk_set_poll_callback(nullptr);
  EXPECT_EQ(polls, 20);
  EXPECT_FALSE(regen_too_complex());
  EXPECT_LE(regen_work_done(), 21u * tk_display_callbacks->poll_interval);
  EXPECT_GT(of(1).size(), 0u) << "what was walked is drawn";

  fresh();
  add_hatch(p, 0, {fine});
  set_view(50.00000000013, 55, 1e-6);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(regen(), 1);
    EXPECT_NEAR(double(of(1).size()), 500, 2) << "pass " << pass;
    EXPECT_LT(regen_work_done(), 10000u);
  }
}

// A solid hatch of one path through 1,000 random points crosses itself some hundred thousand
// times: its exact fill is tens of millions of triangles. Its clip stops at the fill's bound and
// the area is filled row by row of the device, each row's spans by their parity, covering what
// the exact clip covers, in pieces that go on over rows; the pass is not said to be too complex. The pass's own bound, and a
// stop asked at a poll, end the clip before that, and nothing is filled. The rows' pieces are
// work as they cost the program: under a bound of a million units (which the fill's pieces
// and rows once passed under, counted as points) the pass ends among them and says so.
TEST_F(HatchTest, ASelfCrossingBoundaryIsFilledRowByRowPastItsBound) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> at(10.0, 90.0);
  std::vector<std::array<double, 3>> points;
  for (int i = 0; i < 1000; ++i) points.push_back({at(rng), at(rng), 0});
  // The exact even-odd area (drawing units), from the clipper with no bound.
  std::vector<TkClipVertex> loop;
  for (const auto& q : points) loop.push_back({q[0], q[1]});
  int32_t none = 0;
  TkClipContour contour{int32_t(loop.size()), loop.data()};
  const TkClipPolygon whole{1, &none, &contour}, empty{0, nullptr, nullptr};
  TkClipPolygon exact{0, nullptr, nullptr};
  ASSERT_EQ(polygon_clip(CLIP_DIFFERENCE, &whole, &empty, &exact), 1);
  double exact_area = 0;
  for (int32_t i = 0; i < exact.count; ++i) {
    const TkClipContour& k = exact.contours[i];
    double a = 0;
    for (int32_t j = 0, m = k.count - 1; j < k.count; m = j++)
      a += k.vertices[m].x * k.vertices[j].y - k.vertices[j].x * k.vertices[m].y;
    exact_area += (exact.holes[i] ? -1 : 1) * std::fabs(a) / 2;
  }
  clip_free_polygon(&exact);

  enum class End { kRows, kPassBound, kBoundInRows, kStop };
  const struct {
    const char* name;
    End end;
    uint64_t bound;
  } cases[] = {{"rows", End::kRows, 0},
               {"the pass's bound", End::kPassBound, 100000},
               {"the pass's bound among the rows", End::kBoundInRows, 1000000},
               {"a stop", End::kStop, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    tk_set_regen_limits(c.bound, 0);
    const TkPollFn stop = [](TkUserData) { regen_continue = 0; };
    tk_set_poll_callback(c.end == End::kStop ? stop : nullptr);
    add_hatch(Paths{}.polyline(points), 0, {}, true);
    ASSERT_EQ(regen(), 1);
    tk_set_poll_callback(nullptr);
    tk_set_regen_limits(0, 0);
    const std::vector<Call> fills = of(2);
    if (c.end == End::kRows) {
      EXPECT_EQ(tk_regen.fills_by_rows, 1u);
      EXPECT_EQ(regen_too_complex(), 0);
      ASSERT_GT(fills.size(), 1000u);
      // Pieces with a foot and a head across the rows: a span that goes on between the same two
      // edges in the next row goes on in the same piece.
      size_t rows = 0;
      for (const Call& f : fills) {
        ASSERT_EQ(f.pts.size(), 8u) << "quadrilaterals";
        EXPECT_EQ(f.pts[1], f.pts[3]);
        EXPECT_EQ(f.pts[5], f.pts[7]);
        ASSERT_GE(f.pts[5] - f.pts[1], 1) << "whole rows";
        rows += size_t(f.pts[5] - f.pts[1]);
      }
      EXPECT_GT(rows, fills.size() * 3 / 2) << "spans of rows go on in one piece";
      EXPECT_NEAR(filled_area(), exact_area, exact_area * 0.01);
      // The clip's bound, then some rows of a few hundred edges (a unit each, and some moved
      // among them), and the pieces sent. A piece counts for what it costs the program, which records it, replays it and
      // has the device fill it one by one: its four points and sixty units more, so that a
      // boundary of millions of pieces ends at a bound instead of holding the program.
      EXPECT_LE(regen_work_done(), TK_REGEN_MAX_FILL_WORK + 6000 + 800 * 300 * 4 + 64 * fills.size());
      EXPECT_GE(regen_work_done(), 64 * fills.size());
    } else if (c.end == End::kBoundInRows) {
      EXPECT_EQ(tk_regen.fills_by_rows, 1u);
      EXPECT_EQ(regen_too_complex(), 1);
      EXPECT_FALSE(fills.empty()) << "the rows below the bound are drawn";
      // Looked at after each row and each piece: a row of a few hundred edges past it at most.
      EXPECT_LE(regen_work_done(), c.bound + 2000);
    } else {
      EXPECT_EQ(tk_regen.fills_by_rows, 0u);
      EXPECT_EQ(regen_too_complex(), c.end == End::kPassBound ? 1 : 0);
      EXPECT_TRUE(fills.empty());
      EXPECT_LE(regen_work_done(), c.end == End::kPassBound ? 100000u + 6000 : 6000u);
    }
  }
}

// Work a hatch did that no pattern line paid for, and that the pass's bound therefore never
// ended: the search for islands (styles 1 and 2) looks at every loop for every other loop whose
// box holds it, and each pattern family takes every boundary point once, whatever its
// lines meet. 400 circles about one centre are 24 million points of search; 2,000 families of
// one line each, passing between two loops, 20 million points of setting up. Under a pass's
// bound of 100,000 units each now ends as too complex; the normal style looks for no islands.
TEST_F(HatchTest, IslandSearchAndFamilySetUpAreWork) {
  Paths circles;
  for (int i = 1; i <= 400; ++i) circles.edges(1).arc(50, 50, 0.1 * i, 0, 2 * kPi, true).end();
  std::vector<std::array<double, 3>> round;
  for (int i = 0; i < 10000; ++i)
    round.push_back({5 + 4 * std::cos(2 * kPi * i / 10000), 5 + 4 * std::sin(2 * kPi * i / 10000), 0});
  Paths apart;
  apart.polyline(round).square(90, 90, 95, 95);
  // Horizontal lines 10^6 apart from y = 50: one line a family, between the two loops.
  const std::vector<Family> passing(2000, Family{0, 0, 50, 0, 1e6, {}});
  const struct {
    const char* name;
    const Paths* paths;
    int16_t style;
    const std::vector<Family>* families;
    uint8_t too_complex;
  } cases[] = {{"islands, outermost style", &circles, 1, nullptr, 1},
               {"islands, ignoring style", &circles, 2, nullptr, 1},
               {"islands, normal style", &circles, 0, nullptr, 0},
               {"families passing between loops", &apart, 0, &passing, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    tk_set_regen_limits(100000, 0);
    add_hatch(*c.paths, c.style, c.families ? *c.families : std::vector<Family>{});
    ASSERT_EQ(regen(), 1);
    tk_set_regen_limits(0, 0);
    EXPECT_EQ(regen_too_complex(), c.too_complex);
    // The bound is looked at after each loop's search (some 4,600 units for a circle here).
    EXPECT_LE(regen_work_done(), 100000u + 5000);
  }
}

// Fills that are dear to work out: a self-crossing boundary of 3,000 random points, filled row by
// row of the device, and 2,000 circles about one centre whose islands are searched for. They once
// had bounds of their own, past which they were left in part; now each is drawn whole, the pass
// goes on to draw the line after it, and nothing is said.
TEST_F(HatchTest, ADearFillIsDrawnWholeAndThePassGoesOn) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(10.0, 90.0);
  std::vector<std::array<double, 3>> random;
  for (int i = 0; i < 3000; ++i) random.push_back({at(rng), at(rng), 0});
  Paths circles;
  for (int i = 1; i <= 2000; ++i) circles.edges(1).arc(50, 50, 0.02 * i, 0, 2 * kPi, true).end();
  const struct {
    const char* name;
    Paths paths;
    int16_t style;
    bool rows;
  } cases[] = {{"rows of a self-crossing boundary", Paths{}.polyline(random), 0, true},
               {"islands of circles about one centre", circles, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    add_hatch(c.paths, c.style, {}, true);
    add_line(0, 0, 100, 100);
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(regen_too_complex(), 0);
    EXPECT_EQ(tk_regen.fills_by_rows, c.rows ? 1u : 0u);
    EXPECT_FALSE(of(2).empty()) << "the fill is drawn";
    EXPECT_FALSE(strokes().empty()) << "the line after the fill is drawn";
  }
}

// A self-crossing boundary of a few points (a pentagram, whose middle is outside by parity) is
// clipped exactly, as triangles, far within the fill's bound.
TEST_F(HatchTest, AModestSelfCrossingBoundaryIsClippedExactly) {
  std::vector<std::array<double, 3>> star;
  for (int i = 0; i < 5; ++i) {
    const double a = kPi / 2 + i * 4 * kPi / 5;
    star.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a), 0});
  }
  add_hatch(Paths{}.polyline(star), 0, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(tk_regen.fills_by_rows, 0u);
  for (const Call& f : of(2)) EXPECT_EQ(f.pts.size(), 6u) << "triangles";
  // Five tips: the star's area less its inner pentagon's, r = 40 cos(72) / cos(36) inside.
  const double r = 40 * std::cos(2 * kPi / 5) / std::cos(kPi / 5);
  const double pentagon = 2.5 * r * r * std::sin(2 * kPi / 5);
  const double tips = 5 * 40 * r * std::sin(kPi / 5) - pentagon;
  EXPECT_NEAR(filled_area(), tips, tips * 0.02);
}

// Dashes keep their phase along a line across the island: the pieces lie on the line's own
// grid of dash 10, gap 10 from its base point.
TEST_F(HatchTest, DashesKeepTheirPhaseAcrossSpans) {
  Paths p;
  p.square(10, 10, 90, 90).square(35, 30, 65, 70);
  add_hatch(p, 0, {{0, 0, 50, 0, 1000, {10, -10}}});
  ASSERT_EQ(regen(), 1);
  // y = 50 only; dashes on [0,10), [20,30), ... clipped to the spans [10,35] and [65,90].
  std::vector<std::pair<int32_t, int32_t>> pieces;
  for (const auto& s : strokes()) pieces.push_back({s.front().first, s.back().first});
  const std::vector<std::pair<int32_t, int32_t>> want = {{200, 300}, {650, 700}, {800, 900}};
  EXPECT_EQ(pieces, want);
}

// Hatches of more pattern pieces than any bound of one entity once allowed, each a rectangle
// crossed by a family of level lines (no word of a pass ended or cut): a square of 100 inches
// hatched with dashes of 1/8 and gaps of 1/16 on lines 1/8 apart (some 427,000 dashes: a room of
// an imperial detail), a family of 409,600 lines, and a metric slab of 4,000 by 200 hatched with
// grains of sand (dots 1.3 apart on lines 2 apart, some 308,000). Each is drawn whole at the view,
// zoomed in on its far corner, and at a print's size: the device gets one line for every dash or
// dot that meets the view, as many as a count of them from the pattern alone finds, the far
// corner among them; zoomed in, the pass walks what the view shows, not the whole pattern.
TEST_F(HatchTest, PatternsOfManyPiecesAreDrawnWholeAtEveryView) {
  struct Hatch {
    const char* name;
    double x1, y1;  // the rectangle (0, 0)-(x1, y1)
    Family f;       // level lines: angle 0, offset (0, oy)
  };
  const Hatch hatches[] = {
      {"dashes of a room in inches", 100, 100, {0, 0, 0, 0, 0.125, {0.125, -0.0625}}},
      {"409,600 lines", 100, 100, {0, 0, 0, 0, 1.0 / 4096, {}}},
      {"grains of sand on a slab", 4000, 200, {0, 0.4, 0, 0, 2, {0, -1.3}}},
  };
  enum class At { kView, kZoomed, kPrint };
  const struct {
    const char* name;
    At at;
  } views[] = {{"at the view", At::kView}, {"zoomed in on the far corner", At::kZoomed}, {"printed", At::kPrint}};
  // The dashes and dots of the family that a view of (vx0, vy0)-(vx1, vy1) shows, counted from
  // the pattern: on each line of the rectangle (its bottom edge included, its top not), every
  // piece of repetition m from the base point, cut to the rectangle.
  auto count = [](const Hatch& c, double vx0, double vy0, double vx1, double vy1) {
    uint64_t n = 0;
    double pattern = 0;
    for (double d : c.f.dashes) pattern += std::fabs(d);
    for (int64_t j = 0;; ++j) {
      const double y = c.f.by + c.f.oy * double(j);
      if (!(y < c.y1)) break;
      if (y < vy0 || y > vy1) continue;
      const double t0 = -c.f.bx, t1 = c.x1 - c.f.bx;
      if (c.f.dashes.empty()) {
        n += (std::max(t0, vx0 - c.f.bx) <= std::min(t1, vx1 - c.f.bx)) ? 1 : 0;
        continue;
      }
      for (double m = std::floor(t0 / pattern) - 1; m * pattern < t1; ++m) {
        double a = m * pattern;
        for (double d : c.f.dashes) {
          const double b = a + std::fabs(d);
          const bool meets = d == 0 ? (a >= t0 && a < t1) : (a < t1 && b > t0);
          const double from = std::max(a, t0) + c.f.bx, to = std::min(b, t1) + c.f.bx;
          if (d >= 0 && meets && to >= vx0 && from <= vx1) ++n;
          a = b;
        }
      }
    }
    return n;
  };
  for (const Hatch& c : hatches) {
    const uint64_t whole = count(c, -1, -1, c.x1 + 1, c.y1 + 1);
    uint64_t at_view = 0;
    for (const auto& v : views) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.name);
      fresh();
      Paths p;
      p.square(0, 0, c.x1, c.y1);
      add_hatch(p, 0, {c.f});
      const double side = std::max(c.x1, c.y1) * 1.01;
      // The zoomed view's edges meet no end of a dash.
      const double zoom = side / 10, zx = c.x1 - zoom / 2 + 0.0137, zy = c.y1 - zoom / 2 + 0.0113;
      if (v.at == At::kZoomed)
        set_view(zx, zy, zoom);
      else
        set_view(c.x1 / 2, c.y1 / 2, side, v.at == At::kPrint ? 20000 : 1000);
      regen_on_paper = v.at == At::kPrint ? 1 : 0;
      // Lines within a device unit of the zoomed view's edges may fall either way.
      const double unit = zoom / 1000;
      const uint64_t fewest = v.at == At::kZoomed ? count(c, zx - zoom / 2 + unit, zy - zoom / 2 + unit,
                                                          zx + zoom / 2 - unit, zy + zoom / 2 - unit)
                                                  : whole;
      const uint64_t most = v.at == At::kZoomed ? count(c, zx - zoom / 2 - unit, zy - zoom / 2 - unit,
                                                        zx + zoom / 2 + unit, zy + zoom / 2 + unit)
                                                : whole;
      // The pass that finds the extents, then one that draws the view as they are known.
      for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(regen(), 1);
        EXPECT_FALSE(regen_too_complex());
        EXPECT_GE(of(1).size(), fewest) << "pass " << pass;
        EXPECT_LE(of(1).size(), most) << "pass " << pass;
      }
      regen_on_paper = 0;
      // The far corner has its pattern: ink within 2% of the view's side of it.
      const double device = v.at == At::kPrint ? 20000 : 1000;
      const double cx = v.at == At::kZoomed ? zx : c.x1 / 2, cy = v.at == At::kZoomed ? zy : c.y1 / 2;
      const double width = v.at == At::kZoomed ? zoom : side;
      const double near_x = ((c.x1 - 0.02 * width) - cx) / width * device + device / 2;
      const double near_y = ((c.y1 - 0.02 * width) - cy) / width * device + device / 2;
      bool corner = false;
      for (const Call& l : of(1)) corner = corner || (l.a >= near_x && l.b >= near_y);
      EXPECT_TRUE(corner);
      // A tenth of the pattern's width in the view costs a fraction of the pass at the view.
      if (v.at == At::kView) at_view = regen_work_done();
      if (v.at == At::kZoomed) {
        EXPECT_LT(regen_work_done(), at_view / 4) << "the view shows " << fewest << " of " << whole;
      }
    }
  }
}

// A device that fills a set of loops itself, by parity, in one call (the Windows device does):
// each call's loops as device points.
std::vector<std::vector<std::vector<std::pair<double, double>>>> g_sets;
void on_fill_loops(const int32_t* p, const int32_t* counts, int32_t loops, TkUserData) {
  g_sets.emplace_back();
  for (int32_t k = 0; k < loops; ++k) {
    g_sets.back().emplace_back();
    for (int32_t i = 0; i < counts[k]; ++i, p += 2) g_sets.back().back().push_back({p[0], p[1]});
  }
}

class HatchToSetsTest : public HatchTest {
 protected:
  void SetUp() override {
    HatchTest::SetUp();
    g_sets.clear();
    tk_set_fill_loops_callback(on_fill_loops);
  }
  // Whether device point (x, y) is filled: inside one set by its loops' parity, or inside a
  // polygon of the fill-polygon slot.
  static bool covered(double x, double y) {
    auto parity = [&](const std::vector<std::pair<double, double>>& l, bool in) {
      for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
        if ((l[i].second > y) != (l[j].second > y) &&
            x < (l[j].first - l[i].first) * (y - l[i].second) / (l[j].second - l[i].second) + l[i].first)
          in = !in;
      return in;
    };
    for (const auto& set : g_sets) {
      bool in = false;
      for (const auto& l : set) in = parity(l, in);
      if (in) return true;
    }
    for (const Call& c : of(2)) {
      std::vector<std::pair<double, double>> l;
      for (size_t i = 0; i + 1 < c.pts.size(); i += 2) l.push_back({c.pts[i], c.pts[i + 1]});
      if (parity(l, false)) return true;
    }
    return false;
  }
};

// A plate of n x n round holes (radius 3, 10 apart) in a square of 10 n: every loop is an island
// of the outer one and no hole meets another. Whatever the style, solid or hatched at 45
// degrees 3 apart, it is drawn whole, at the view and at a print's size (9,900 device units a
// side), with no word of "too complex": the holes are clear (but for the style that ignores
// islands) and the plate between them, to its top, is filled; the hatch's lines cover the plate
// less its holes.
TEST_F(HatchToSetsTest, APlateOfRoundHolesIsDrawnWhole) {
  const double s = std::sqrt(0.5);
  const Family ansi31{kPi / 4, 0, 0, -3 * s, 3 * s, {}};
  const struct {
    int n;
    int16_t style;
    bool solid;
    int32_t device;
  } cases[] = {{95, 1, true, 1000},  {95, 2, true, 9900},  {100, 0, true, 1000},
               {100, 0, true, 9900}, {100, 1, true, 9900}, {100, 2, true, 1000},
               {80, 0, true, 9900},  {95, 1, false, 1000}, {100, 2, false, 9900},
               {100, 0, false, 9900}};
  for (const auto& c : cases) {
    SCOPED_TRACE("holes " + std::to_string(c.n) + ", style " + std::to_string(c.style) +
                 (c.solid ? ", solid" : ", hatched") + ", device " + std::to_string(c.device));
    fresh();
    g_sets.clear();
    tk_set_fill_loops_callback(on_fill_loops);
    const double side = 10.0 * c.n;
    Paths p;
    p.square(0, 0, side, side, 2 | 1);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) p.edges(1).arc(10 * i + 5, 10 * j + 5, 3, 0, 2 * kPi, true).end();
    add_hatch(p, c.style, c.solid ? std::vector<Family>{} : std::vector<Family>{ansi31}, c.solid);
    // The plate with a margin of 10 fills the device.
    set_view(side / 2, side / 2, side + 20, c.device);
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(regen_too_complex(), 0);
    const double scale = c.device / (side + 20);
    auto dev = [&](double v) { return (v + 10) * scale; };
    if (c.solid) {
      EXPECT_EQ(tk_regen.fills_by_rows, 0u);
      // Every tenth row and column of holes, and the top row: their middles are clear (the
      // ignoring style fills through them), the points between them filled.
      for (int i = 0; i < c.n; i += (i + 11 < c.n ? 10 : 1)) {
        for (int j : {0, c.n / 3, c.n / 2, c.n - 2, c.n - 1}) {
          EXPECT_EQ(covered(dev(10 * i + 5), dev(10 * j + 5)), c.style == 2) << "hole " << i << ", " << j;
          EXPECT_TRUE(covered(dev(10 * i + 9.5), dev(10 * j + 9.5))) << "plate " << i << ", " << j;
        }
      }
    } else {
      double length = 0, inside_holes = 0;
      for (const auto& st : strokes())
        for (size_t i = 1; i < st.size(); ++i) {
          const double x0 = st[i - 1].first, y0 = st[i - 1].second, x1 = st[i].first, y1 = st[i].second;
          length += std::hypot(x1 - x0, y1 - y0) / scale;
          // A span's middle never lies in a hole.
          const double mx = (x0 + x1) / 2 / scale - 10, my = (y0 + y1) / 2 / scale - 10;
          const double hx = mx - (std::floor(mx / 10) * 10 + 5), hy = my - (std::floor(my / 10) * 10 + 5);
          if (hx * hx + hy * hy < 2.5 * 2.5) ++inside_holes;
        }
      const double area = side * side - (c.style == 2 ? 0 : c.n * c.n * kPi * 9);
      EXPECT_NEAR(length, area / 3, area / 3 * 0.02);
      EXPECT_EQ(inside_holes > 0, c.style == 2);
    }
  }
}

// Eight hatches of 1,000 random points each, every path crossing itself some hundred thousand
// times: each reaches the device whole, as a set of loops it fills by parity, covering what the
// path covers by parity, with no word of "too complex".
TEST_F(HatchToSetsTest, SelfCrossingHatchesReachTheDeviceWhole) {
  std::mt19937 rng(95);
  std::uniform_real_distribution<double> at(0.0, 22.0);
  std::vector<std::vector<std::array<double, 3>>> paths;
  for (int k = 0; k < 8; ++k) {
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 1000; ++i) points.push_back({(k % 4) * 25 + at(rng), (k / 4) * 50 + at(rng), 0});
    add_hatch(Paths{}.polyline(points), 0, {}, true);
    paths.push_back(points);
  }
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_EQ(tk_regen.fills_by_rows, 0u);
  EXPECT_TRUE(of(2).empty());
  ASSERT_GE(g_sets.size(), 8u);
  // Points off the device's grid (drawing point p at 10 p), each filled as its path's parity says.
  std::uniform_real_distribution<double> within(0.0, 22.0);
  int filled = 0, tried = 0;
  for (int i = 0; i < 8000; ++i) {
    const int k = i % 8;
    const double x = std::floor(((k % 4) * 25 + within(rng)) * 10) + 0.5;
    const double y = std::floor(((k / 4) * 50 + within(rng)) * 10) + 0.5;
    bool in = false;
    for (const auto& path : paths)
      for (size_t a = 0, b = path.size() - 1; a < path.size(); b = a++) {
        const double ax = path[a][0] * 10, ay = path[a][1] * 10, bx = path[b][0] * 10, by = path[b][1] * 10;
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
      }
    // A point within a device unit of an edge may fall either way once the points are whole units.
    bool near = false;
    for (const auto& path : paths)
      for (size_t a = 0, b = path.size() - 1; a < path.size() && !near; b = a++) {
        const double ax = path[a][0] * 10, ay = path[a][1] * 10, bx = path[b][0] * 10, by = path[b][1] * 10;
        const double len = std::hypot(bx - ax, by - ay);
        const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (len * len), 0.0, 1.0);
        near = std::hypot(ax + t * (bx - ax) - x, ay + t * (by - ay) - y) < 1.0;
      }
    if (near) continue;
    EXPECT_EQ(covered(x, y), in) << x << ", " << y;
    filled += in;
    ++tried;
  }
  EXPECT_GT(filled, 50);
  EXPECT_GT(tried - filled, 50);
}

// Steps that prepare a fill rather than draw it count no work, and a pass looks at the queue
// only as work is counted: the reckoning of what a boundary crossing itself everywhere costs the
// device (millions of crossings of its edges with the rows), and the evaluation of a hatch's
// spline edge of tens of thousands of control points, held the program for a tenth of a second
// and more. Each looks as it goes (polls with less than a poll's work since the one before),
// and what reaches the device is the same.
TEST_F(HatchToSetsTest, PreparingALargeFillLooksAtTheQueue) {
  const int controls = 40000, degree = 15;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(5.0, 95.0);
  std::vector<std::array<double, 3>> crossing;
  for (int i = 0; i < 1000; ++i) crossing.push_back({at(rng), at(rng), 0});
  const struct {
    const char* what;
    std::function<Paths()> paths;
  } cases[] = {
      {"a boundary crossing itself everywhere", [&] { return Paths{}.polyline(crossing); }},
      {"a spline edge of many control points",
       [&] {
         Paths p;
         p.edges(1).put(int16_t(4)).put(int32_t(degree)).put(int16_t(0)).put(int16_t(0))
             .put(int32_t(controls + degree + 1)).put(int32_t(controls));
         for (int i = 0; i < controls + degree + 1; ++i)
           p.put(double(std::min(std::max(i - degree, 0), controls - degree)));
         for (int i = 0; i < controls; ++i) {
           const double a = 2 * kPi * i / (controls - 1);
           p.put(50 + 40 * std::cos(a)).put(50 + 40 * std::sin(a));
         }
         return p.end();
       }},
  };
  static uint64_t last_work;
  static int polls, unpaid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    add_hatch(c.paths(), 0, {}, true);
    polls = unpaid = 0;
    tk_set_poll_callback([](TkUserData) {
      const uint64_t work = regen_work_done();
      if (polls++ > 0 && work - last_work < tk_display_callbacks->poll_interval) ++unpaid;
      last_work = work;
    });
    ASSERT_EQ(regen(), 1);
    tk_set_poll_callback(nullptr);
    EXPECT_GE(unpaid, 5) << polls << " polls";
    EXPECT_FALSE(g_sets.empty()) << "the fill reaches the device whole";
  }
}

// A spline edge of 40,000 control points of degree 15 running round a circle of radius 40 is
// some thousands of device units long at the view: it reaches the device in about as many
// points (a few a unit), not in its spans times the curve resolution, and fills the disc.
TEST_F(HatchToSetsTest, ASplineEdgeOfManyControlPointsIsAsFineAsTheView) {
  const int controls = 40000, degree = 15;
  Paths p;
  p.edges(1).put(int16_t(4)).put(int32_t(degree)).put(int16_t(0)).put(int16_t(0))
      .put(int32_t(controls + degree + 1)).put(int32_t(controls));
  for (int i = 0; i < controls + degree + 1; ++i)
    p.put(double(std::min(std::max(i - degree, 0), controls - degree)));
  for (int i = 0; i < controls; ++i) {
    const double a = 2 * kPi * i / (controls - 1);
    p.put(50 + 40 * std::cos(a)).put(50 + 40 * std::sin(a));
  }
  p.end();
  add_hatch(p, 0, {}, true);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(regen_too_complex(), 0);
  ASSERT_FALSE(g_sets.empty());
  // The circle is some 2,500 device units round.
  size_t points = 0;
  double area = 0;
  for (const auto& set : g_sets)
    for (const auto& l : set) {
      points += l.size();
      double a = 0;
      for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
        a += l[j].first * l[i].second - l[i].first * l[j].second;
      area += std::fabs(a);
    }
  EXPECT_LE(points, 12000u);
  EXPECT_GE(points, 2500u);
  EXPECT_NEAR(area / 2 / 100, kPi * 1600, kPi * 1600 * 0.02);
}

// A spline edge is read for the box the hatch covers and for the points it may become, each
// reading stepping over its knots, control points and weights to the path after it: a square
// from 200 to 300 follows the spline, so that a misstep shows in the box. A control point at no
// real place or of a weight that is not positive leaves the hatch with no box; so do counts past
// what an edge may hold and data cut short. A million knots may become more points than a
// boundary holds.
TEST_F(HatchTest, SplineEdgesReadForTheBoxAndThePointCount) {
  const double inf = INFINITY;
  const struct {
    const char* name;
    bool rational;
    std::vector<double> controls;  // x, y (and the weight where rational) of each
    uint32_t knots, counted_controls;
    bool cut;  // the data end inside the last control point
    bool has_box, over_cap;
  } cases[] = {
      {"plain", false, {10, 10, 90, 20, 50, 95}, 5, 3, false, true, false},
      {"rational", true, {10, 10, 1, 90, 20, 2, 50, 95, 1}, 5, 3, false, true, false},
      {"weight 0", true, {10, 10, 1, 90, 20, 0, 50, 95, 1}, 5, 3, false, false, false},
      {"control at infinity", false, {10, 10, inf, 20, 50, 95}, 5, 3, false, false, false},
      {"too many controls", false, {10, 10, 90, 20, 50, 95}, 5, 1000001, false, false, false},
      {"cut short", false, {10, 10, 90, 20, 50, 95}, 5, 3, true, false, false},
      {"a million knots", false, {10, 10, 90, 20, 50, 95}, 1000000, 3, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    Paths p;
    p.edges(1).put(int16_t(4)).put(int32_t(1)).put(int16_t(c.rational ? 1 : 0)).put(int16_t(0));
    p.put(c.knots).put(c.counted_controls);
    for (uint32_t k = 0; k < c.knots; ++k) p.put(double(k));
    for (double v : c.controls) p.put(v);
    if (c.cut) {
      p.bytes.resize(p.bytes.size() - 4);
      p.count = 1;
    } else {
      p.put(int32_t(0)).square(200, 200, 300, 300);
    }
    add_hatch(p, 0, {}, true);
    double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    const int16_t boxed = hatch_boundary_box(&data, box);
    EXPECT_EQ(boxed != 0, c.has_box);
    if (boxed && c.has_box) {
      EXPECT_EQ(box[0], 10);
      EXPECT_EQ(box[1], 10);
      EXPECT_EQ(box[3], 300);
      EXPECT_EQ(box[4], 300);
    }
    EXPECT_EQ(hatch_boundary_over_cap(&h, &data) != 0, c.over_cap);
  }
}

}  // namespace
