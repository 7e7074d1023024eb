// Spline-surface subtypes: each kind of surface data (net, skin, sweep, rolling-ball blend and the
// exact spline) is read past its own data to the spline it ends with, leaves the text in step for
// the records after it, and a body whose edges lie on such a surface draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "sat/AcisGeometry.h"
#include "sat/SatEntry.h"
#include "sat/SatParser.h"
#include "tests/sat/sat_bodies.h"

using namespace sat_test;

namespace {

// The spline every case ends with: quadratic in u over [0, 1], linear in v over [0, 1], with the
// net (v running fastest)
//   (0,0,0) (0,2,0)
//   (1,0,2) (1,2,2)
//   (2,0,0) (2,2,0)
// so that x = 2u, y = 2v and z = 4u(1 - u): a parabolic trough whose ridge is at u = 0.5.
const std::string kSpline =
    "nubs 2 1 open open none none 2 2 0 2 1 2 0 1 1 1 "
    "0 0 0 0 2 0 1 0 2 1 2 2 2 0 0 2 2 0";
const std::string kLine = "straight 0 0 0 1 0 0 I I";
const std::string kArc = "ellipse 0 0 0 0 0 1 1 0 0 1 I I";
const std::string kPlane = "plane 0 0 0 0 0 1 1 0 0 forward_v I I I I";
const std::string kLaws = "null_law null_law null_law";

std::string header(int version) {
  if (version < 200) return std::to_string(version) + " 0 1 0\n";
  return std::to_string(version) + " 0 1 0\n4 test 3 5.0 4 date\n1 1e-06 1e-10\n";
}

// Net data: two curves across, one along, and one pair of parameters per crossing.
std::string netData() {
  return "netsur 2 0 " + kLine + " 1 " + kArc + " 1 0.5 " + kLine + " 0 0 1 1";
}

std::string skinSection(int version) {
  return "1 0 0 1 0 " + kLine + " 0 0 1 " + kPlane + " 0.5" + (version >= 400 ? " null_law" : "");
}

// From 202 three words open the skin data; from 400 each section has a law and a list of curves
// follows the sections.
std::string skinData(int version) {
  std::string s = "skinsur ";
  if (version >= 202) s += "perpendicular arc_length no_twist ";
  s += "2 " + skinSection(version) + " " + skinSection(version);
  if (version >= 400) s += " 1 " + kArc;
  return s;
}

// Version 500 writes two numbers where earlier versions write four.
std::string sweepData(int version) {
  return "sweepsur angled " + kLine + " " + kArc + " perpendicular " +
         "1 0 0 0 1 0 0 0 1 2 0 0 0 2 0 " + (version >= 500 ? "0.1 0.2" : "0.1 0.2 0.3 0.4") +
         " 0 1" + (version >= 202 ? " " + kLaws : "");
}

// Two supports, the spine, two numbers, the radius form and the ranges.
std::string blendData(int version, const std::string& radius,
                      const std::string& support2 = "11 blendsupcur " + kLine) {
  std::string s = "rbblnsur 11 blendsupsur " + kPlane + " " + kLine +
                  " nubs 1 open 2 0 1 1 1 0 0 1 1 0 0.5 1 " + support2 + " " + kArc + " 0 0 " +
                  radius + " ";
  s += version < 500 ? "F 0 F 1 F 0 F 1 F 0 F 1 1 2" : "F 0 F 1";
  if (version >= 201) s += " F 0 F 1 0 0.25 0.75 1";
  return s;
}

struct SubtypeCase {
  const char* name;
  int version;
  std::string data;  // the subtype's own data, before its spline
  bool keepsSurface;
};

std::vector<SubtypeCase> subtypeCases() {
  return {
      {"exact 500", 500, "exactsur", true},
      {"net 500", 500, netData(), true},
      {"net 400", 400, netData(), true},
      {"skin 500", 500, skinData(500), true},
      {"skin 300", 300, skinData(300), true},
      {"skin 201", 201, skinData(201), true},
      {"sweep 500", 500, sweepData(500), true},
      {"sweep 400", 400, sweepData(400), true},
      {"sweep 106", 106, sweepData(106), true},
      {"blend one radius 500", 500, blendData(500, "one_radius 0.5 " + kLine), true},
      {"blend two radii 500", 500, blendData(500, "two_radii 0.5 0.7 null_curve"), true},
      {"blend variable radius 500", 500, blendData(500, "variable"), true},
      {"blend zero support 500", 500,
       blendData(500, "one_radius 0.5 null_curve", "11 blendsupzro " + kLine), true},
      {"blend unknown support 500", 500,
       blendData(500, "one_radius 0.5 null_curve", "7 nothing"), true},
      // Before 500 a blend carries no spline of its own: the rest of its block is passed over.
      {"blend 400", 400, blendData(400, "one_radius 0.5 " + kLine), false},
      {"blend 200", 200, blendData(200, "one_radius 0.5 " + kLine), false},
      {"offset", 500, "offsur " + kPlane + " 0.5", false},
      // Data cut short or with counts beyond it keeps no surface and stays in step.
      {"net cut short", 500, "netsur 3 0 " + kLine, false},
      {"net huge count", 500, "netsur 2000000000 0 " + kLine + " 2000000000", false},
      {"skin huge count", 500, "skinsur a b c 2147483647 1 2", false},
      {"net with a numberless pair", 500, "netsur 1 0 " + kLine + " 1 0 " + kLine + " x y", false},
  };
}

std::string splineRecord(const SubtypeCase& c) {
  std::string common = c.version >= 500 ? "full " + kSpline : kSpline;
  std::string intervals = c.version >= 106 ? " I I I I" : "";
  return "spline-surface $-1 forward { " + c.data + " " + common + " }" + intervals + " #\n";
}

struct Parsed {
  std::stringbuf buffer;
  satParser parser;
  std::string err;
  explicit Parsed(const std::string& text) : buffer(text), parser(&buffer) {
    std::ostringstream o, e;
    auto* so = std::cout.rdbuf(o.rdbuf());
    auto* se = std::cerr.rdbuf(e.rdbuf());
    parser.parse();
    std::cout.rdbuf(so);
    std::cerr.rdbuf(se);
    err = e.str();
  }
};

void expectPoint(const c_Point& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

}  // namespace

TEST(SatSplineSubtypes, EachSubtypeReadsItsDataAndItsSpline) {
  for (const SubtypeCase& c : subtypeCases()) {
    SCOPED_TRACE(c.name);
    Parsed p(header(c.version) + splineRecord(c) + "point $-1 7 8 9 #\nEnd-of-ACIS-data\n");
    auto* spline = dynamic_cast<acis_Spline*>(p.parser.recordAt(0));
    ASSERT_TRUE(spline);
    // The record after the block is read whole: the subtype's data did not run into it.
    auto* after = dynamic_cast<acis_Point*>(p.parser.recordAt(1));
    ASSERT_TRUE(after);
    expectPoint(after->point(), 7, 8, 9);
    EXPECT_EQ(p.err, "");
    const c_NURBSSurface* s = spline->nurbsSurface();
    if (!c.keepsSurface) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_TRUE(s);
    EXPECT_EQ(s->countU(), 3);
    EXPECT_EQ(s->countV(), 2);
    // The corners are control points; the ridge and a point between are worked out by hand from
    // the quadratic Bernstein weights (1/4, 1/2, 1/4) at u = 0.5 and (9/16, 6/16, 1/16) at 0.25.
    c_Point q;
    ASSERT_TRUE(spline->getPointAt(0, 0, q));
    expectPoint(q, 0, 0, 0);
    ASSERT_TRUE(spline->getPointAt(1, 1, q));
    expectPoint(q, 2, 2, 0);
    ASSERT_TRUE(spline->getPointAt(0.5, 0.25, q));
    expectPoint(q, 1, 0.5, 1);
    ASSERT_TRUE(spline->getPointAt(0.25, 1, q));
    expectPoint(q, 0.5, 2, 0.75);
  }
}

TEST(SatSplineSubtypes, SubtypesWithinTheDataKeepTheirNumbers) {
  // A net whose cross-section is an intersection curve holds a subtype of its own: the net is
  // numbered first, so a later "ref 0" names the net's surface and "ref 1" the curve inside it.
  const std::string inner =
      "intcurve forward { exactcur full nubs 1 open 2 0 1 1 1 0 0 0 2 0 0 0 null_surface "
      "null_surface nullbs nullbs I I } I I";
  std::string text = header(500) + "spline-surface $-1 forward { netsur 1 0 " + inner +
                     " 0 full " + kSpline + " } I I I I #\n" +
                     "spline-surface $-1 forward { ref 0 } I I I I #\n"
                     "intcurve-curve $-1 forward { ref 1 } I I #\n"
                     "End-of-ACIS-data\n";
  Parsed p(text);
  auto* first = dynamic_cast<acis_Spline*>(p.parser.recordAt(0));
  auto* shared = dynamic_cast<acis_Spline*>(p.parser.recordAt(1));
  auto* curve = dynamic_cast<acis_Intcurve*>(p.parser.recordAt(2));
  ASSERT_TRUE(first && shared && curve) << p.err;
  ASSERT_TRUE(first->nurbsSurface());
  EXPECT_EQ(shared->nurbsSurface(), first->nurbsSurface());
  // The record around the inner curve was dropped; its subtype stays in the table.
  ASSERT_TRUE(curve->subtype() && curve->subtype()->curve());
  EXPECT_EQ(curve->subtype()->curve()->controlPointCount(), 2);
  EXPECT_EQ(p.err, "");
}

TEST(SatSplineSubtypes, SurfaceRecordsPrintTheirIntervals) {
  Parsed p(header(400) +
           "spline-surface $-1 forward { " + netData() + " " + kSpline + " } F 0 F 1 I I #\n"
           "plane-surface $2 0 0 0 0 0 1 1 0 0 forward_v I I F -2.5 I #\n"
           "colour-tsl-attrib $-1 $-1 $-1 $1 3 #\n"
           "End-of-ACIS-data\n");
  auto* spline = dynamic_cast<acis_Spline*>(p.parser.recordAt(0));
  auto* plane = dynamic_cast<acis_Plane*>(p.parser.recordAt(1));
  ASSERT_TRUE(spline && plane && plane->attribute());
  std::ostringstream a, b, address;
  spline->print(a);
  EXPECT_EQ(a.str(), "-surface ---NULL--- F 0 F 1 I I");
  plane->print(b);
  address << static_cast<const void*>(plane->attribute());
  EXPECT_EQ(b.str(), "-surface " + address.str() + " I I F -2.5 I");
}

namespace {

// A four-sided face on the trough of the subtype, bounded by the four edges u = 0, u = 1, v = 0
// and v = 1, each an intersection curve that carries no 3D spline: it is drawn only through its
// parameter-space line on the face's surface (the first subtype of the text, "ref 0"). Version 500
// writes the curves in summary form, earlier versions with a "nullbs" curve. The subtype's
// spline also shows in its ends and its ridge: every edge point has z = x (2 - x).
std::string bodyOnSubtype(const SubtypeCase& c) {
  SatBuilder s;
  const P3 corner[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const char* uv[4] = {"0 0", "1 0", "1 1", "0 1"};
  int v[4], e[4];
  for (int i = 0; i < 4; ++i) v[i] = s.vertex(corner[i]);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    std::string form = c.version >= 500 ? "summary 2 0 1 0 x" : "nullbs 0";
    e[i] = s.curve(v[i], v[j],
                   "intcurve-curve $-1 forward { surfintcur " + form +
                       " spline forward { ref 0 } I I I I null_surface nubs 1 open 2 0 1 1 1 " +
                       uv[i] + " " + uv[j] + " nullbs I I } I I");
  }
  std::string surface = splineRecord(c);
  surface = surface.substr(0, surface.size() - 3);  // the builder ends the record
  s.face(surface, false, {{{e[0], false}, {e[1], false}, {e[2], false}, {e[3], false}}});
  return s.text(c.version);
}

}  // namespace

TEST(SatSplineSubtypes, BodyOnEachSubtypeDrawsItsEdges) {
  for (const SubtypeCase& c : subtypeCases()) {
    SCOPED_TRACE(c.name);
    Recording r;
    const std::string text = bodyOnSubtype(c);
    RenderOutput out = recordingOutput(r, text);
    std::ostringstream quiet;
    auto* so = std::cout.rdbuf(quiet.rdbuf());
    auto* se = std::cerr.rdbuf(quiet.rdbuf());
    sat_parse_entity(&out);
    std::cout.rdbuf(so);
    std::cerr.rdbuf(se);
    if (!c.keepsSurface) {
      // Without the surface the edges have nothing to be drawn on.
      EXPECT_EQ(r.lines.size(), 0u);
      continue;
    }
    // Summary curves run through their two parameters with ten points between; the others are
    // sampled a hundred times over their parameter line.
    const size_t perEdge = c.version >= 500 ? 12 : 100;
    ASSERT_EQ(r.count(3), 4);
    EXPECT_EQ(r.lines.size(), 4u);
    for (const Polyline& l : r.lines) {
      ASSERT_EQ(l.points.size(), perEdge);
      for (const P3& q : l.points) {
        EXPECT_NEAR(q.z, q.x * (2 - q.x), 1e-5);
        EXPECT_TRUE(std::fabs(q.x) < 1e-6 || std::fabs(q.x - 2) < 1e-6 || std::fabs(q.y) < 1e-6 ||
                    std::fabs(q.y - 2) < 1e-6);
      }
    }
    expectPoint(c_Point(r.lines[0].points.front().x, r.lines[0].points.front().y,
                        r.lines[0].points.front().z),
                0, 0, 0);
    expectPoint(c_Point(r.lines[0].points.back().x, r.lines[0].points.back().y,
                        r.lines[0].points.back().z),
                2, 0, 0);
  }
}
