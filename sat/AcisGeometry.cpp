// The curve, point and surface records of the SAT reader and their spline subtypes.
#include "sat/AcisGeometry.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "sat/AcisTopology.h"
#include "sat/Tolerance.h"

namespace {

// A null first argument matches nothing, so a word pointer that no read has set can be compared
// straight away. The second argument must not be null.
bool is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// The point is assigned even when the read fails, so it never keeps its earlier value. The
// constructors below ignore the result and carry on with the next token.
bool readPoint(satParser& parser, c_Point& p) {
  double v[3] = {0, 0, 0};
  bool ok = parser.readDoubles(v, 3);
  p = c_Point(v[0], v[1], v[2]);
  return ok;
}

bool readVector(satParser& parser, c_Vector& d) {
  double v[3] = {0, 0, 0};
  bool ok = parser.readDoubles(v, 3);
  d = c_Vector(v);
  return ok;
}

// The sense of a surface. Versions below 200 write a digit and later ones a word; each is taken
// in either form, as files of the middle versions mix them.
int32_t readSurfaceSense(satParser& parser) {
  char* word = nullptr;
  parser.readWord(word);
  // The three forms for each sense lead to one number, 0 or 1. Any other word gives 3, which is
  // also the value a surface starts with, so 3 stands for a sense that isn't known.
  if (is(word, "forward") || is(word, "forward_v") || is(word, "0")) return 0;
  if (is(word, "reversed") || is(word, "reverse_v") || is(word, "1")) return 1;
  return 3;
}

// Knots of one direction: pairs of value and multiplicity, the first and last multiplicity one
// more, each value repeated. False for a malformed vector (a multiplicity beyond the order, which
// no valid spline has and which would let the text size the vector).
bool readKnots(satParser& parser, int32_t distinct, int32_t degree, std::vector<float>& knots) {
  // The pairs are collected before any knot is written, because which pair is the last, and so
  // gets the extra repeat, is known only after the loop.
  std::vector<std::pair<double, int32_t>> pairs;
  for (int32_t i = 0; i < distinct; ++i) {
    double value = 0;
    int32_t multiplicity = 0;
    if (!parser.readDouble(value) || !parser.readInt(multiplicity)) return false;
    if (multiplicity < 0 || multiplicity > degree + 1 || !std::isfinite(value)) return false;
    pairs.emplace_back(value, multiplicity);
  }
  if (pairs.empty()) return false;
  // Degree 3 with the pairs (0, 3) and (1, 3) becomes 0 0 0 0 1 1 1 1: three repeats from the text
  // and one added at each end. A single pair would be front and back at once and gain two, but
  // both callers ask for at least two distinct values.
  pairs.front().second += 1;
  pairs.back().second += 1;
  for (const auto& p : pairs)
    for (int32_t k = 0; k < p.second; ++k) knots.push_back(static_cast<float>(p.first));
  return true;
}

// The highest degree the spline readers accept. Together with the multiplicity test in readKnots
// it limits what one pair of the text can add to the vector: 26 knots at degree 25, plus the extra
// one at the ends.
constexpr int32_t kMaxDegree = 25;

}  // namespace

// Ends are set here but never cleared, so the result describes the text only if the interval
// starts out fresh. Where one object is reused for several reads, its values are dropped. For "I F
// 2.5" the first end stays unbounded and the second becomes 2.5.
void SatInterval::read(satParser& parser) {
  for (int end = 0; end < 2; ++end) {
    char* word = nullptr;
    if (!parser.readWord(word)) return;
    if (word[0] == 'F' || is(word, "1")) {
      double v = 0;
      parser.readDouble(v);
      bounded[end] = true;
      value[end] = v;
    }
  }
}

void SatInterval::print(std::ostream& os) const {
  for (int end = 0; end < 2; ++end) {
    if (bounded[end])
      os << " F " << value[end];
    else
      os << " I";
  }
}

// ---- curves ----

void acis_Curve::print(std::ostream& os) const {
  os << "-curve";
  acis_Entity::print(os);
  interval_.print(os);
}

bool acis_Curve::supportingPlane(c_Plane&) const { return false; }

// The base versions of these queries go through geometry(), so a curve class that overrides
// geometry() gets them for free. A curve without geometry contains no point and has no parameter
// in range.
bool acis_Curve::isOnCurve(const c_Point& p) const {
  const c_Curve* g = geometry();
  return g && g->isOnCurve(p);
}

double acis_Curve::parameterOf(const c_Point& p) const {
  const c_Curve* g = geometry();
  // The 0.0 for missing geometry can't be told apart from a real parameter of 0; callers that care
  // must test geometry() first.
  return g ? g->parameterOf(p) : 0.0;
}

bool acis_Curve::isParameterInRange(double t, double t0, double t1, bool forward) const {
  const c_Curve* g = geometry();
  return g && g->isParameterInRange(t, t0, t1, forward ? 1 : 0);
}

// The zero vector means that no tangent is known. The overrides that depend on a subtype use the
// same answer when it is missing.
c_Vector acis_Curve::tangentAt(const c_Point&) const { return c_Vector(); }

void acis_Curve::readInterval(satParser& parser) {
  // Earlier versions have no interval at this place, and trying to read one would swallow the
  // tokens that follow. The interval then stays unbounded at both ends.
  if (parser.version() >= 106) interval_.read(parser);
}

acis_Straight::acis_Straight(satParser& parser, bool withAttribute)
    : acis_Curve(parser, withAttribute) {
  c_Point root;
  c_Vector direction;
  readPoint(parser, root);
  readVector(parser, direction);
  line_ = c_Line(root, direction);
  readInterval(parser);
}

c_Vector acis_Straight::tangentAt(const c_Point&) const { return line_.direction(); }

namespace {

// Centre, normal, major axis and ratio, as ellipse records and the base of cone records write
// them.
c_Ellipse readEllipse(satParser& parser) {
  c_Point centre;
  c_Vector normal, major;
  double ratio = 1;
  readPoint(parser, centre);
  readVector(parser, normal);
  readVector(parser, major);
  parser.readDouble(ratio);
  // The major axis carries both a direction and a length, so the length is taken before the vector
  // is reduced to a unit one. An axis of (0, 3, 4) with ratio 0.5 gives radii 5 and 2.5 and the
  // direction (0, 0.6, 0.8). A negative ratio counts by its size.
  double a = major.length();
  c_Vector u;
  major.normalizedCopyInto(u);
  return c_Ellipse(centre, u, normal, a, std::fabs(ratio) * a);
}

c_Torus readTorus(satParser& parser) {
  c_Point centre;
  c_Vector normal, reference;
  double major = 2.0, minor = 1.0;
  readPoint(parser, centre);
  readVector(parser, normal);
  // The default is set again after a failed read, so that the torus doesn't depend on what the
  // failure left in the variable. The minor radius gets the same treatment, and its sign is
  // dropped below.
  if (!parser.readDouble(major)) major = 2.0;
  if (!parser.readDouble(minor)) minor = 1.0;
  readVector(parser, reference);
  return c_Torus(centre, reference, normal, major, std::fabs(minor));
}

}  // namespace

acis_Ellipse::acis_Ellipse(satParser& parser, bool withAttribute)
    : acis_Curve(parser, withAttribute), ellipse_(readEllipse(parser)) {
  // The interval follows the ellipse data, which the initializer list has already read. This also
  // holds when the ellipse is the base of a cone: its interval then stands before the sine of the
  // cone.
  readInterval(parser);
}

bool acis_Ellipse::supportingPlane(c_Plane& plane) const {
  plane = c_Plane(ellipse_.centre(), ellipse_.w());
  return true;
}

c_Vector acis_Ellipse::tangentAt(const c_Point& p) const {
  // The point is turned into a parameter first, so the tangent belongs to the place on the ellipse
  // that parameterOf picks.
  return ellipse_.tangentAt(ellipse_.parameterOf(p));
}

// ---- intersection-curve subtypes ----

acis_int_cur::acis_int_cur(const char* name) : name_(name) {}
acis_int_cur::~acis_int_cur() = default;

void acis_int_cur::print(std::ostream& os) const { os << "int_cur" << " " << "<a vorga NURBS curve> "; }

// Null has two meanings, and ok tells them apart: for "null_surface" it is left as it was, for a
// failed read or an unknown word it becomes false. It is never set to true here, so the caller
// must do that beforehand. The caller owns the surface.
acis_Surface* acis_int_cur::readSurface(satParser& parser, bool& ok) {
  char* word = nullptr;
  if (!parser.readWord(word)) {
    ok = false;
    return nullptr;
  }
  if (is(word, "null_surface")) return nullptr;
  if (is(word, "cone")) return new acis_Cone(parser, false);
  if (is(word, "plane")) return new acis_Plane(parser, false);
  if (is(word, "sphere")) return new acis_Sphere(parser, false);
  if (is(word, "spline")) return new acis_Spline(parser, false);
  if (is(word, "torus")) return new acis_Torus(parser, false);
  parser.syntaxError(word);
  ok = false;
  return nullptr;
}

acis_int_cur* acis_int_cur::read(satParser& parser, const char* name) {
  auto* sub = new acis_int_cur(name);
  // An "exppc" subtype is the short form: a two-dimensional spline and one surface, with no form
  // word, no second surface and no parameter-space curves.
  bool exppc = sub->name_ == "exppc";
  bool full = true;
  char* word = nullptr;
  // From version 500 a word tells the form. "summary" brings a list of parameters in place of the
  // spline, "full" the spline itself, and any other word a range that is dropped. Without the form
  // word the spline is always expected, which is why full starts as true.
  if (parser.version() >= 500 && !exppc) {
    parser.readWord(word);
    if (is(word, "summary")) {
      full = false;
      int32_t count = 0;
      parser.readInt(count);
      for (int32_t i = 0; i < count; ++i) {
        double t = 0;
        // The count comes from the text, so the loop stops at the first parameter that can't be
        // read instead of running on to the count.
        if (!parser.readDouble(t)) break;
        sub->summary_.push_back(t);
      }
      double fit = 0;
      parser.readDouble(fit);
      parser.readWord(word);
    } else if (!is(word, "full")) {
      full = false;
      SatInterval range;
      range.read(parser);
      parser.readWord(word);
    }
  }
  if (full) {
    sub->curve_.reset(readBsCurve(parser, exppc ? 2 : 3));
    double fit = 0;
    parser.readDouble(fit);
  }
  // Everything from here on is read only while the text holds up. The subtype is returned in
  // either case, with the members not reached left empty, so its methods test each pointer before
  // use.
  bool ok = parser.good();
  if (ok) sub->surface1_.reset(sub->readSurface(parser, ok));
  if (ok && !exppc) {
    sub->surface2_.reset(sub->readSurface(parser, ok));
    if (ok) {
      // Both surfaces come before both parameter-space curves in the text. A "null_surface"
      // doesn't stop the reading, so a curve can be present without its surface; surfaceWithPcurve
      // therefore checks the two together.
      sub->pcurve1_.reset(readBsCurve(parser, 2));
      sub->pcurve2_.reset(readBsCurve(parser, 2));
      if (parser.version() >= 107) {
        SatInterval range;
        range.read(parser);
      }
    }
  }
  return sub;
}

bool acis_int_cur::isOnCurve(const c_Point& p) const { return curve_ && curve_->isOnCurve(p); }

double acis_int_cur::parameterOf(const c_Point& p) const {
  return curve_ ? curve_->parameterOf(p) : 0.0;
}

c_Vector acis_int_cur::tangentAt(const c_Point& p) const {
  if (!curve_) return c_Vector();
  double t = curve_->parameterOf(p);
  c_Vector d[2];
  double w[2] = {0, 0};
  // Each case without a usable tangent gives the zero vector: no spline, a failed evaluation, or a
  // weight too close to zero to divide by.
  if (!curve_->evaluateDerivatives(t, 1, d, w)) return c_Vector();
  // The derivative of the rational curve from those of its weighted coordinates.
  if (std::fabs(w[0]) <= vorgaTolerances().zero) return c_Vector();
  // With weight 2 and weighted point (2, 4, 0) the curve point is (1, 2, 0). If the derivatives
  // are 1 for the weight and (4, 4, 0) for the point, the tangent is ((4, 4, 0) - (1, 2, 0)) / 2 =
  // (1.5, 1, 0). It isn't scaled to unit length.
  c_Vector c = d[0] / w[0];
  return (d[1] - w[1] * c) / w[0];
}

bool acis_int_cur::isParameterInRange(double t, double t0, double t1, bool forward) const {
  return curve_ && curve_->isParameterInRange(t, t0, t1, forward ? 1 : 0);
}

bool acis_int_cur::surfaceWithPcurve(const c_NURBSCurve*& pcurve,
                                     const acis_Surface*& surface) const {
  // The surface must be a spline with its NURBS data present, since the other surface classes
  // don't map parameters to points. The first side that qualifies wins. The pointers handed out
  // still belong to this subtype, and on false they are left untouched.
  if (surface1_ && pcurve1_ && surface1_->nurbsSurface()) {
    pcurve = pcurve1_.get();
    surface = surface1_.get();
    return true;
  }
  if (surface2_ && pcurve2_ && surface2_->nurbsSurface()) {
    pcurve = pcurve2_.get();
    surface = surface2_.get();
    return true;
  }
  return false;
}

acis_Intcurve::acis_Intcurve(satParser& parser, bool withAttribute)
    : acis_Curve(parser, withAttribute) {
  char* word = nullptr;
  parser.readWord(word);
  if (parser.nextNonBlank() != '{') {
    parser.syntaxError("Expected '{'");
    return;
  }
  // The cast gives null when the braces hold a subtype of another kind, such as a spline surface.
  // The curve then exists without geometry, and each query below tests for that.
  subtype_ = dynamic_cast<const acis_int_cur*>(parser.parseSubtype());
  readInterval(parser);
}

bool acis_Intcurve::isOnCurve(const c_Point& p) const { return subtype_ && subtype_->isOnCurve(p); }

const c_Curve* acis_Intcurve::geometry() const { return subtype_ ? subtype_->curve() : nullptr; }

double acis_Intcurve::parameterOf(const c_Point& p) const {
  return subtype_ ? subtype_->parameterOf(p) : 0.0;
}

bool acis_Intcurve::isParameterInRange(double t, double t0, double t1, bool forward) const {
  return subtype_ && subtype_->isParameterInRange(t, t0, t1, forward);
}

c_Vector acis_Intcurve::tangentAt(const c_Point& p) const {
  return subtype_ ? subtype_->tangentAt(p) : c_Vector();
}

namespace {

const c_Point* vertexPoint(const acis_Entity* record) {
  // The cast accepts a null record and gives null for it, so a missing vertex and a record that
  // isn't a vertex end up the same.
  auto* vertex = dynamic_cast<const acis_Vertex*>(record);
  return vertex ? vertex->pointRecord() : nullptr;
}

// The state of the one point list being walked.
struct PointList {
  const c_NURBSCurve* pcurve = nullptr;
  const acis_Surface* surface = nullptr;
  const std::vector<double>* params = nullptr;
  // i counts the summary parameters handed out so far, and k the steps taken from the latest one
  // towards the next, each of length h. k = 10 means that no steps are pending, which is also the
  // state at the start. The pointers are borrowed from a subtype, which must outlive the walk.
  int32_t n = 0, i = 0, k = 10;
  double h = 0;
} g_list;

}  // namespace

int32_t acis_Intcurve::drawingRange(const acis_Entity* startVertex, const acis_Entity* endVertex,
                                    double& t0, double& t1) const {
  if (!subtype_) return kNothing;
  if (const c_NURBSCurve* curve = subtype_->curve()) {
    int32_t answer = kWholeCurve;
    t0 = curve->firstParameter();
    t1 = curve->lastParameter();
    // An edge that starts and ends at the same vertex takes the whole curve, as do two null
    // vertices.
    if (startVertex == endVertex) return answer;
    c_Point p0 = curve->pointAt(t0), p1 = curve->pointAt(t1);
    // The full range is kept apart because the loop may move t0 before the second vertex is tested
    // against it.
    const double first = t0, last = t1;
    const c_Point* ends[2] = {vertexPoint(startVertex), vertexPoint(endVertex)};
    for (int e = 0; e < 2; ++e) {
      // A vertex at either end of the curve leaves its bound alone. On a curve over [0, 10] with
      // the start vertex at parameter 4 and the end vertex at the last point, only t0 moves, and
      // the result is 4 to 10 with kRange. A vertex whose parameter falls outside the range is
      // passed over too.
      if (!ends[e] || ends[e]->equals(p0) || ends[e]->equals(p1)) continue;
      double t = curve->parameterOf(*ends[e]);
      if (first <= t && t <= last) {
        (e == 0 ? t0 : t1) = t;
        answer = kRange;
      }
    }
    return answer;
  }
  const c_NURBSCurve* pcurve = nullptr;
  const acis_Surface* surface = nullptr;
  if (!subtype_->surfaceWithPcurve(pcurve, surface)) return kNothing;
  // Without a spline of its own the curve is drawn through a parameter-space curve, so t0 and t1
  // are parameters of that one. They are set for a point list as well, but stay untouched when the
  // answer is kNothing.
  t0 = pcurve->firstParameter();
  t1 = pcurve->lastParameter();
  return subtype_->summary().empty() ? kRange : kPointList;
}

// The spline is preferred to the surface and its curve in the same order as in drawingRange, so
// that the parameters given there mean the same here. Changing the order in one of them would mix
// up two parametrizations.
bool acis_Intcurve::pointAtParameter(double t, c_Point& point) const {
  if (!subtype_) return false;
  if (const c_NURBSCurve* curve = subtype_->curve()) {
    point = curve->pointAt(t);
    return true;
  }
  const c_NURBSCurve* pcurve = nullptr;
  const acis_Surface* surface = nullptr;
  if (!subtype_->surfaceWithPcurve(pcurve, surface)) return false;
  c_Point uv = pcurve->pointAt(t);
  surface->getPointAt(uv.x, uv.y, point);
  return true;
}

void acis_Intcurve::startPointList() const {
  // The reset drops any walk in progress, also one begun by another intcurve. This must run before
  // the first nextPoint call; when there is nothing to walk, nextPoint answers false at once.
  g_list = PointList();
  if (!subtype_) return;
  g_list.params = &subtype_->summary();
  g_list.n = static_cast<int32_t>(g_list.params->size());
  if (!subtype_->surfaceWithPcurve(g_list.pcurve, g_list.surface)) g_list.n = 0;
}

bool acis_Intcurve::nextPoint(c_Point& point) const {
  if (!g_list.params || !g_list.pcurve || !g_list.surface) return false;
  const std::vector<double>& a = *g_list.params;
  double t;
  // For the parameters 0 and 1.1 the first call gives 0 and sets h to 0.1, the next ten give 0.1
  // to 1.0, and the twelfth gives 1.1. After the last parameter k stays at 10 with i equal to n,
  // so the call after that ends the list. Three parameters give 23 points.
  if (g_list.k != 10) {
    ++g_list.k;
    t = a[size_t(g_list.i - 1)] + g_list.k * g_list.h;
  } else if (g_list.i < g_list.n) {
    ++g_list.i;
    t = a[size_t(g_list.i - 1)];
    if (g_list.i < g_list.n) {
      g_list.h = (a[size_t(g_list.i)] - a[size_t(g_list.i - 1)]) / 11;
      g_list.k = 0;
    }
  } else {
    return false;
  }
  c_Point uv = g_list.pcurve->pointAt(t);
  g_list.surface->getPointAt(uv.x, uv.y, point);
  return true;
}

acis_Pcurve::acis_Pcurve(satParser& parser, bool withAttribute)
    : acis_Curve(parser, withAttribute) {
  int32_t kind = 0;
  parser.readInt(kind);
  char* word = nullptr;
  parser.readWord(word);
  // Only kind 0 is followed by a subtype; for other kinds the two offsets come right after the
  // word.
  if (kind == 0) {
    if (parser.version() >= 105) {
      if (parser.nextNonBlank() != '{') {
        parser.syntaxError("Expected '{'");
        return;
      }
      subtype_ = dynamic_cast<const acis_int_cur*>(parser.parseSubtype());
    } else if (parser.enterNested()) {
      // Early versions write the subtype without braces; it is read and dropped.
      delete acis_int_cur::read(parser, "exppc");
      parser.leaveNested();
    }
  }
  // The offsets follow in each form of the record, except that a missing brace has already ended
  // the constructor above.
  parser.readDoubles(offsets_, 2);
}

acis_Point::acis_Point(satParser& parser) : acis_Entity(parser) { readPoint(parser, point_); }

// ---- surfaces ----

bool acis_Surface::getPointAt(double u, double v, c_Point& p) const {
  // A surface that can't map parameters hands them back as a point with z = 0 and returns false,
  // so the result must be tested before the point is used.
  p = c_Point(u, v, 0);
  return false;
}

c_Vector acis_Surface::normalAt(const c_Point&) const { return c_Vector(); }

void acis_Surface::print(std::ostream& os) const {
  os << "-surface";
  acis_Entity::print(os);
  u_.print(os);
  v_.print(os);
}

void acis_Surface::readSenseAndIntervals(satParser& parser) {
  sense_ = readSurfaceSense(parser);
  if (parser.version() >= 106) {
    u_.read(parser);
    v_.read(parser);
  }
}

acis_Plane::acis_Plane(satParser& parser, bool withAttribute)
    : acis_Surface(parser, withAttribute) {
  c_Point root;
  c_Vector normal;
  readPoint(parser, root);
  // The vectors have no labels in the text, so their order is all that tells them apart: normal
  // first, then the u direction.
  readVector(parser, normal);
  readVector(parser, uDirection_);
  plane_ = c_Plane(root, normal);
  readSenseAndIntervals(parser);
}

acis_Sphere::acis_Sphere(satParser& parser, bool withAttribute)
    : acis_Surface(parser, withAttribute) {
  c_Point centre;
  double radius = 1;
  readPoint(parser, centre);
  parser.readDouble(radius);
  readVector(parser, uOrigin_);
  readVector(parser, pole_);
  sphere_ = c_Sphere(centre, std::fabs(radius));
  readSenseAndIntervals(parser);
}

acis_Torus::acis_Torus(satParser& parser, bool withAttribute)
    : acis_Surface(parser, withAttribute), torus_(readTorus(parser)) {
  readSenseAndIntervals(parser);
}

acis_Cone::acis_Cone(satParser& parser, bool withAttribute)
    : acis_Surface(parser, withAttribute), base_(new acis_Ellipse(parser, false)) {
  parser.readDouble(sine_);
  parser.readDouble(cosine_);
  if (parser.version() >= 400) parser.readDouble(scale_);
  // All of the record is read before the shape is worked out, so the early return below can't
  // leave the parser in the middle of it.
  readSenseAndIntervals(parser);

  const c_Ellipse& e = base_->ellipse();
  const double kFlat = 0.006;
  double R = e.majorRadius(), r = e.minorRadius();
  c_Point centre = e.centre();
  c_Vector normal = e.w(), major = e.u();
  // With a value that isn't finite neither shape is built: geometry() returns null and normalAt
  // the zero vector.
  if (!std::isfinite(sine_) || !std::isfinite(cosine_)) return;
  // The two near-zero tests come before the general case, which divides by the sine. The cosine is
  // tested first, so if both are close to zero the result is a plane.
  if (std::fabs(cosine_) < kFlat) {
    plane_.reset(new c_Plane(centre, normal));
  } else if (std::fabs(sine_) < kFlat) {
    // Radii within 0.1 percent of each other count as a circle: 10 and 9.995 give a round
    // cylinder, 10 and 9.9 an elliptical one. The same test chooses between the two cones below.
    if (std::fabs(R - r) <= 0.001 * R)
      cone_.reset(new c_Cylinder(centre, major, normal, R));
    else
      cone_.reset(new c_EllCylinder(centre, major, normal, R, r));
  } else {
    // The apex lies where the radius has shrunk to zero. With R = 2 and sine and cosine both about
    // 0.707 it is 2 below the centre along the normal, and the half angle is 45 degrees. A
    // negative sine moves it to the other side, while the half angle is built from absolute values
    // and stays positive.
    c_Point apex = centre - (R * cosine_ / sine_) * normal;
    double half = std::atan2(std::fabs(sine_), std::fabs(cosine_));
    if (std::fabs(R - r) <= 0.001 * R)
      cone_.reset(new c_Cone(apex, major, normal, half));
    else
      cone_.reset(new c_EllCone(apex, major, normal, half, r / R));
  }
}

const c_Surface* acis_Cone::geometry() const {
  if (cone_) return cone_.get();
  return plane_.get();
}

c_Vector acis_Cone::normalAt(const c_Point& p) const {
  if (cone_) return cone_->normalAt(p);
  if (plane_) return plane_->normalAt(p);
  return c_Vector();
}

// ---- spline surfaces ----

namespace {

// Counts in the text only bound the loops below: each turn reads from the text, and a read that
// fails ends the loop, so a hostile count costs no more than the text that follows it.
bool readNumbers(satParser& parser, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    double ignored = 0;
    if (!parser.readDouble(ignored)) return false;
  }
  return true;
}

bool readWords(satParser& parser, int32_t n) {
  char* word = nullptr;
  for (int32_t i = 0; i < n; ++i)
    if (!parser.readWord(word)) return false;
  return true;
}

// The cross-section curves of a net surface in one direction: a count, then per curve its
// parameter and the curve.
bool readNetCurves(satParser& parser, int32_t& count) {
  count = 0;
  if (!parser.readInt(count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!readNumbers(parser, 1)) return false;
    parser.restoreCurve();
  }
  // restoreCurve reports nothing to this loop, so a failure in the last curve shows only in the
  // state of the parser.
  return parser.good();
}

bool readNetPrefix(satParser& parser) {
  int32_t n = 0, m = 0;
  if (!readNetCurves(parser, n) || !readNetCurves(parser, m)) return false;
  // Both counts must be positive, because two negative ones would multiply to a positive number of
  // turns: -2 and -3 to 6. The product is formed in 64 bits, as 100000 by 100000 would not fit in
  // 32.
  if (m >= 1 && n >= 1)
    for (int64_t i = 0; i < int64_t(m) * n; ++i)
      if (!readNumbers(parser, 2)) return false;
  return true;
}

bool readSkinPrefix(satParser& parser) {
  const int32_t version = parser.version();
  if (version >= 202 && !readWords(parser, 3)) return false;
  int32_t n = 0;
  if (!parser.readInt(n)) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (!readNumbers(parser, 5)) return false;
    parser.restoreCurve();
    if (!readNumbers(parser, 3)) return false;
    parser.restoreSurface();
    if (!readNumbers(parser, 1)) return false;
    if (version >= 400) parser.restoreLaw();
  }
  if (version >= 400) {
    int32_t k = 0;
    if (!parser.readInt(k)) return false;
    // No number is read in this loop, so the state of the parser has to be tested at each turn to
    // stop a large count once the text runs out.
    for (int32_t i = 0; i < k && parser.good(); ++i) parser.restoreCurve();
  }
  return parser.good();
}

bool readSweepPrefix(satParser& parser) {
  const int32_t version = parser.version();
  if (!readWords(parser, 1)) return false;
  parser.restoreCurve();
  parser.restoreCurve();
  if (!readWords(parser, 1) || !readNumbers(parser, 15)) return false;
  // After the first 15 numbers come 6 more before version 500 and 4 from then on, which makes 21
  // or 19 in all.
  if (!readNumbers(parser, version < 500 ? 4 : 2) || !readNumbers(parser, 2)) return false;
  if (version >= 202)
    for (int i = 0; i < 3; ++i) parser.restoreLaw();
  return parser.good();
}

// One support of a rolling-ball blend, named by a counted string.
bool readBlendSupport(satParser& parser) {
  char* word = nullptr;
  if (!parser.readCountedString(word)) return false;
  if (is(word, "blendsupsur")) {
    parser.restoreSurface();
    parser.restoreCurve();
    // The spline is built only to move past its text. A null result, as for "nullbs", is fine to
    // delete.
    delete readBsCurve(parser, 2);
    return readNumbers(parser, 3);
  }
  if (is(word, "blendsupcur") || is(word, "blendsupzro")) parser.restoreCurve();
  return parser.good();
}

// True when the common data follows (only from version 500 on).
bool readRollingBallPrefix(satParser& parser) {
  const int32_t version = parser.version();
  if (!readBlendSupport(parser) || !readBlendSupport(parser)) return false;
  parser.restoreCurve();
  if (!readNumbers(parser, 2)) return false;
  char* word = nullptr;
  if (!parser.readWord(word)) return false;
  const bool two = is(word, "two_radii");
  // Both words are followed by their radii and then one curve; any other word brings neither, and
  // the ranges come next.
  if (two || is(word, "one_radius")) {
    if (!readNumbers(parser, two ? 2 : 1)) return false;
    parser.restoreCurve();
  }
  SatInterval range;
  if (version < 500) {
    for (int i = 0; i < 3; ++i) range.read(parser);
    int32_t ignored[2];
    if (!parser.readInt(ignored[0]) || !parser.readInt(ignored[1])) return false;
  } else {
    range.read(parser);
  }
  if (version >= 201) {
    range.read(parser);
    int32_t ignored = 0;
    if (!parser.readInt(ignored) || !readNumbers(parser, 2) || !parser.readInt(ignored))
      return false;
  }
  return version >= 500 && parser.good();
}

}  // namespace

acis_spl_sur* acis_spl_sur::read(satParser& parser, const char* name) {
  auto* sub = new acis_spl_sur(name);
  // What a subtype holds before its spline is read and dropped; a subtype of another name, or one
  // whose data breaks off, keeps no surface and the parser skips the rest of its block.
  bool common = false;
  if (sub->name_ == "exactsur")
    common = true;
  else if (sub->name_ == "netsur")
    common = readNetPrefix(parser);
  else if (sub->name_ == "skinsur")
    common = readSkinPrefix(parser);
  else if (sub->name_ == "sweepsur")
    common = readSweepPrefix(parser);
  else if (sub->name_ == "rbblnsur")
    common = readRollingBallPrefix(parser);
  // Without the common data surface_ stays null, which later makes nurbsSurface() null and
  // getPointAt false. The subtype itself is returned in each case and belongs to the caller.
  if (common) sub->readCommonData(parser);
  return sub;
}

void acis_spl_sur::print(std::ostream& os) const { os << "spl_sur"; }

void acis_spl_sur::readCommonData(satParser& parser) {
  if (parser.version() >= 500) {
    char* word = nullptr;
    parser.readWord(word);
    if (!is(word, "full")) return;
  }
  surface_.reset(readBsSurface(parser));
}

acis_Spline::acis_Spline(satParser& parser, bool withAttribute)
    : acis_Surface(parser, withAttribute) {
  char* word = nullptr;
  parser.readWord(word);
  if (parser.nextNonBlank() != '{') {
    parser.syntaxError("Expected '{'");
    return;
  }
  subtype_ = dynamic_cast<const acis_spl_sur*>(parser.parseSubtype());
  // The intervals stand after the subtype's block, not next to the word before it, so they are
  // read here and not through readSenseAndIntervals.
  if (parser.version() >= 106) {
    u_.read(parser);
    v_.read(parser);
  }
}

bool acis_Spline::getPointAt(double u, double v, c_Point& p) const {
  const c_NURBSSurface* s = nurbsSurface();
  // Unlike the base version, this leaves the point untouched when there is no spline.
  return s && s->pointAt(u, v, p);
}

const c_NURBSSurface* acis_Spline::nurbsSurface() const {
  return subtype_ ? subtype_->surface() : nullptr;
}

// ---- spline data ----

c_NURBSCurve* readBsCurve(satParser& parser, int32_t dimension) {
  char* word = nullptr;
  if (!parser.readWord(word) || is(word, "nullbs")) return nullptr;
  bool rational = is(word, "nurbs");
  int32_t degree = 0, distinct = 0;
  parser.readInt(degree);
  parser.readWord(word);
  parser.readInt(distinct);
  // One test covers the reads above, and the limits are checked before any knot is stored.
  if (!parser.good() || degree < 1 || degree > kMaxDegree || distinct < 2) return nullptr;
  std::vector<float> knots;
  if (!readKnots(parser, distinct, degree, knots)) return nullptr;
  // A spline has as many control points as knots, less the degree and one: 8 knots at degree 3
  // give 4. Too few repeats at the ends leave none, as 4 knots at degree 3 do, and the curve is
  // refused.
  int64_t count = int64_t(knots.size()) - degree - 1;
  if (count < 1) return nullptr;
  std::vector<float> points;
  for (int64_t i = 0; i < count; ++i) {
    // The defaults serve the values the text omits: z = 0 for a two-dimensional curve and weight 1
    // for one that isn't rational. Each point takes four floats either way.
    double c[4] = {0, 0, 0, 1};
    if (!parser.readDoubles(c, dimension == 3 ? 3 : 2)) return nullptr;
    if (rational && !parser.readDouble(c[3])) return nullptr;
    // The coordinates are stored multiplied by their weight: (2, 4) with weight 0.5 becomes 1, 2,
    // 0, 0.5. tangentAt relies on this when it divides by the weight again.
    for (int k = 0; k < 3; ++k) points.push_back(static_cast<float>(c[3] * c[k]));
    points.push_back(static_cast<float>(c[3]));
  }
  return new c_NURBSCurve(points.data(), int(count), knots.data(), int(knots.size()));
}

c_NURBSSurface* readBsSurface(satParser& parser) {
  char* word = nullptr;
  if (!parser.readWord(word) || is(word, "nullbs")) return nullptr;
  bool rational = !is(word, "nubs");
  int32_t du = 0, dv = 0, nu = 0, nv = 0;
  parser.readInt(du);
  parser.readInt(dv);
  // A rational surface has one more word before the four that both forms share. Skipping the wrong
  // number would shift the knot counts read next.
  if (rational) parser.readWord(word);
  for (int i = 0; i < 4; ++i) parser.readWord(word);
  parser.readInt(nu);
  parser.readInt(nv);
  if (!parser.good() || du < 1 || du > kMaxDegree || dv < 1 || dv > kMaxDegree || nu < 2 ||
      nv < 2)
    return nullptr;
  std::vector<float> ku, kv;
  if (!readKnots(parser, nu, du, ku) || !readKnots(parser, nv, dv, kv)) return nullptr;
  // Each direction is counted by itself and the net holds the product. Degrees 3 and 1 with 8 and
  // 4 knots give 4 by 2, so 8 points are read and 32 floats stored.
  int64_t cu = int64_t(ku.size()) - du - 1, cv = int64_t(kv.size()) - dv - 1;
  if (cu < 1 || cv < 1) return nullptr;
  std::vector<float> net;
  for (int64_t i = 0; i < cu * cv; ++i) {
    double c[4] = {0, 0, 0, 1};
    if (!parser.readDoubles(c, 3)) return nullptr;
    if (rational && !parser.readDouble(c[3])) return nullptr;
    for (int k = 0; k < 3; ++k) net.push_back(static_cast<float>(c[3] * c[k]));
    net.push_back(static_cast<float>(c[3]));
  }
  return new c_NURBSSurface(net.data(), int(cu), int(cv), ku.data(), int(ku.size()), kv.data(),
                            int(kv.size()));
}

void readLaw(satParser& parser) {
  char* word = nullptr;
  if (!parser.readCountedString(word) || is(word, "null_law")) return;
  int32_t n = 0;
  parser.readInt(n);
  // The count alone can't end this loop early, so the parser is tested at each turn. A piece with
  // a name not listed below takes up only that name.
  for (int32_t i = 0; i < n && parser.good(); ++i) {
    parser.readCountedString(word);
    double d[2];
    if (is(word, "TRANS")) {
      // Constructing the transform reads its text; the object is gone at the end of the block.
      acis_Transform dropped(parser, false);
    } else if (is(word, "EDGE")) {
      parser.restoreCurve();
      parser.readDoubles(d, 2);
    } else if (is(word, "WIRE")) {
      int32_t m = 0;
      parser.readInt(m);
      for (int32_t k = 0; k < m && parser.good(); ++k) {
        parser.restoreCurve();
        parser.readDoubles(d, 2);
        SatInterval range;
        range.read(parser);
      }
    } else if (is(word, "SURF")) {
      parser.restoreSurface();
      SatInterval range;
      range.read(parser);
      range.read(parser);
    } else if (is(word, "PCURVE")) {
      parser.restorePcurve();
      parser.readDoubles(d, 2);
    }
  }
}

// For a known name the result is never null, even if its text broke off, so success has to be
// judged by the parser and not by the pointer. The records here are read with their attribute,
// unlike the surfaces nested in an intersection curve. The caller owns the record.
acis_Entity* makeGeometryRecord(satParser& parser, const char* name) {
  if (is(name, "straight-curve")) return new acis_Straight(parser, true);
  if (is(name, "ellipse-curve")) return new acis_Ellipse(parser, true);
  if (is(name, "intcurve-curve")) return new acis_Intcurve(parser, true);
  if (is(name, "pcurve")) return new acis_Pcurve(parser, true);
  if (is(name, "point")) return new acis_Point(parser);
  if (is(name, "plane-surface")) return new acis_Plane(parser, true);
  if (is(name, "cone-surface")) return new acis_Cone(parser, true);
  if (is(name, "sphere-surface")) return new acis_Sphere(parser, true);
  if (is(name, "torus-surface")) return new acis_Torus(parser, true);
  if (is(name, "spline-surface")) return new acis_Spline(parser, true);
  return nullptr;
}
