// The corner geometry the wide pieces of polylines and of linetype dashes share: the turn at a
// corner, where two side lines meet (in three coordinates) and whether two edges cross; and the
// height a wide polyline's mitre takes when its segments climb.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display_support.h"
#include "toolkit/display/regen_geom.h"

namespace {

// Lines meet where the plane says; the point lies on p0-p1 in z too, also beyond p1 (a mitre
// past the end of a climbing side line) and at the shared end of parallel lines.
TEST(RegenGeom, LinesMeetOnTheFirstLineInEveryCoordinate) {
  struct Case {
    const char* what;
    double p0[3], p1[3], q0[3], q1[3];
    bool met;
    double at[3];
  } cases[] = {
      {"crossing beyond the end of a climbing line", {0, 0, 0}, {1, 0, 1}, {2, -1, 7}, {2, 1, 7},
       true, {2, 0, 2}},
      {"crossing inside it", {0, 0, 0}, {4, 0, 4}, {1, -1, 9}, {1, 1, 9}, true, {1, 0, 1}},
      {"crossing before its start", {0, 0, 2}, {2, 2, 4}, {-1, 1, 0}, {1, -1, 0}, true,
       {0, 0, 2}},
      {"parallel, sharing the first line's end", {0, 0, 0}, {1, 0, 3}, {1, 0, 9}, {2, 0, 9},
       true, {1, 0, 3}},
      {"parallel, sharing the first line's start", {5, 5, 1}, {6, 5, 2}, {4, 5, 0}, {5, 5, 0},
       true, {5, 5, 1}},
      {"parallel and apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, {}},
      {"on one line, no end shared", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double out[3] = {-1, -1, -1};
    ASSERT_EQ(line_intersect(c.p0, c.p1, c.q0, c.q1, out), c.met);
    if (!c.met) continue;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.at[i], 1e-12) << "coordinate " << i;
  }
  // A line too large to meet anything finitely.
  const double huge[3] = {1e308, 0, 0}, far[3] = {-1e308, 1e-300, 0};
  const double a[3] = {0, -1, 0}, b[3] = {0, 1, 0};
  double out[3];
  EXPECT_FALSE(line_intersect(huge, far, a, b, out) && !std::isfinite(out[0]));
}

TEST(RegenGeom, SegmentsCrossWithTheirEnds) {
  struct Case {
    const char* what;
    double p0[3], p1[3], q0[3], q1[3];
    bool cross;
  } cases[] = {
      {"an X", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
      {"touching at an end", {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {1, 1, 0}, true},
      {"short of each other", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, false},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
      {"crossing above one another", {0, 0, 5}, {2, 2, 5}, {0, 2, -5}, {2, 0, -5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(segment_intersect(c.p0, c.p1, c.q0, c.q1), c.cross);
  }
}

// The turn at a corner decides whether wide pieces are mitred there.
TEST(RegenGeom, AngleAtACorner) {
  const double pi = 3.14159265358979323846;
  struct Case {
    const char* what;
    double a[3], b[3], c[3];
    double angle;
  } cases[] = {
      {"a quarter turn", {0, 0, 0}, {1, 0, 0}, {1, 1, 5}, pi / 2},
      {"straight on", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, pi},
      {"back on itself", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0},
      {"no piece before the corner", {1, 0, 0}, {1, 0, 0}, {2, 3, 0}, pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(regen_angle_at(c.a, c.b, c.c), c.angle, 1e-12);
  }
}

// A wide polyline whose vertices climb, seen from the front (device x from x, device y from
// z, so that it is drawn as outlines): the mitre at the corner (50, 30) stands at the corner
// vertex's height on both sides, not where the climbing side lines reach past or short of it.
class ClimbingPolyline : public display_test::DisplayTest {};

TEST_F(ClimbingPolyline, MitreStandsAtTheCornerVertexHeight) {
  TkViewDesc v{};
  v.direction[1] = -1;
  v.target[0] = 50;
  v.target[1] = 50;
  v.target[2] = 50;
  v.target[3] = 1;
  v.up[2] = 1;
  v.width = 100;
  v.height = 100;
  const int32_t rect[4] = {0, 0, 1000, 1000};
  ASSERT_EQ(tk_display_set_view(d, &v, rect), 1);
  start(TK_POLYLINE);
  put<double>(8, 4.0);
  put<double>(16, 4.0);
  add();
  const double pts[3][3] = {{30, 10, 10}, {50, 30, 50}, {30, 50, 90}};
  for (const auto& p : pts) {
    start(TK_VERTEX);
    put3(0, p[0], p[1], p[2]);
    add();
  }
  start(TK_SEQEND);
  add();
  ASSERT_EQ(regen(), 1);
  // The quarter turn's mitre points lie 2 x sqrt(2) either side of the corner along x.
  const double k = 2 * std::sqrt(2.0);
  for (double x : {50 - k, 50 + k}) {
    SCOPED_TRACE(x);
    bool at_height = false, near = false;
    for (const auto& c : display_test::calls) {
      if ((c.slot != 0 && c.slot != 1) || std::abs(c.a - 10 * x) > 1) continue;
      near = true;
      at_height = at_height || std::abs(c.b - 500) <= 1;
    }
    EXPECT_TRUE(near);
    EXPECT_TRUE(at_height);
  }
}

}  // namespace
