// Hatch fill: a HATCH entity's boundary paths (polylines with bulges, or edges that are lines,
// circular and elliptic arcs and splines) turned into closed loops of chords, then either filled
// as one region (solid hatch) or crossed by the lines of the hatch pattern, whose inside spans
// are drawn solid or dashed. Loops are chosen by the hatch style: 0 alternates inside and
// outside from loop to loop, 1 hatches the outermost area only, 2 ignores the islands. Every
// count from the record is checked against what its blobs hold; what does not fit ends the loop
// or the hatch, never the drawing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/matrix.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen_geom.h"
#include "toolkit/display/vec_output.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Points one boundary may have; the blob data bound them too, this bounds their cost. A hatch
// that may go past it is told in the load note (hatch_boundary_over_cap).
constexpr size_t kMaxLoopPoints = TK_HATCH_LOOP_POINTS;
// Boundary points a pattern line looks at for one unit of work (about the cost of a segment).
constexpr size_t kPointsPerUnit = 32;
// Boundary edges a pattern's setup takes in order (counted and placed) between two looks of the
// pass at its queue.
constexpr size_t kEdgesPerLook = 4096;
// Where in a hatch's progress its steps end: the read of its boundary paths, the
// choice of the loops its style fills (none for the normal style), and (a solid one) the loops
// taken to the device, whose own work on them takes the rest, most of a plate of holes' time
// on a printer or a bitmap; a pattern's lines take all after the choice.
constexpr double kHatchRead = 0.15;
constexpr double kHatchSelected = 0.2;
constexpr double kHatchFilled = 0.35;
// Boundary points a containment test between loops looks at for one unit of work: each is a
// division and a comparison, a third of a pattern line's look at a point, and some thousands
// of circles about one centre ask billions of them.
constexpr size_t kContainmentPointsPerUnit = 10;
// The farthest line of a family from its base line, in offsets: 2^53, below which every whole
// number of offsets is a double of its own.
constexpr double kMaxLineNumber = 9007199254740992.0;

struct Pt {
  double x, y;
};

// One closed boundary loop as its chain of points (the last joins back to the first).
struct Loop {
  std::vector<Pt> pts;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  // The box around a text inside the hatch: the text is left unfilled whatever the style.
  bool text_box = false;
  bool cut = false;  // more points than a loop may hold: the rest was left out
};

// A bounded reader over one blob.
struct BlobIn {
  TkBlob* r = nullptr;
  bool ok = false;
  explicit BlobIn(TkBlob* stored) {
    r = stored ? blob_open_read(stored) : nullptr;
    ok = r != nullptr;
  }
  ~BlobIn() {
    if (r) blob_close(r);
  }
  template <typename T>
  T get() {
    T v{};
    if (ok && !blob_read(r, &v, sizeof v)) ok = false;
    return v;
  }
  double real() {
    double v = get<double>();
    if (!std::isfinite(v)) ok = false;
    return ok ? v : 0.0;
  }
};

// A spline edge's fields after its type, read in one place for all that need them (the loop
// drawn, the box it covers, the points it may become): its degree and whether it is rational,
// then each knot and each control point (x, y and its weight, 1 where it is not rational) handed
// on as it is read; `control` answers false to refuse the edge. False where the counts pass what
// an edge may hold, the data end, or a control point is refused.
template <typename Knot, typename Control>
bool read_spline_edge(BlobIn& in, int32_t* degree, bool* rational, uint32_t* knots, Knot knot,
                      Control control) {
  *degree = in.get<int32_t>();
  *rational = in.get<int16_t>() != 0;
  in.get<int16_t>();  // periodic: the knots say it all
  *knots = in.get<uint32_t>();
  const uint32_t controls = in.get<uint32_t>();
  if (!in.ok || *knots > 1000000 || controls > 1000000) return false;
  for (uint32_t j = 0; j < *knots; ++j) knot(in.get<double>());
  for (uint32_t j = 0; in.ok && j < controls; ++j) {
    const double x = in.get<double>(), y = in.get<double>();
    const double w = *rational ? in.get<double>() : 1.0;
    if (in.ok && !control(x, y, w)) return false;
  }
  return in.ok;
}

void add_point(Loop& l, double x, double y) {
  if (!l.pts.empty() && l.pts.back().x == x && l.pts.back().y == y) return;
  if (l.pts.size() >= kMaxLoopPoints) {
    l.cut = true;
    return;
  }
  l.pts.push_back({x, y});
}

// Points of a circular arc after its start point: sweep from the start angle.
void arc_points(Loop& l, double cx, double cy, double r, double start, double sweep, int32_t res) {
  if (!(r > 0) || !std::isfinite(sweep)) return;
  int32_t n = regen_arc_segments(sweep, r, res);
  for (int32_t i = 1; i <= n; ++i) {
    double a = start + sweep * i / n;
    add_point(l, cx + r * std::cos(a), cy + r * std::sin(a));
  }
}

// The segment from a to b with a bulge: the arc through both whose included angle is
// 4 atan(bulge), as chords.
void bulge_points(Loop& l, Pt a, Pt b, double bulge, int32_t res) {
  if (bulge == 0) {
    add_point(l, b.x, b.y);
    return;
  }
  double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  if (!(chord > 0)) return;
  double included = 4 * std::atan(bulge);
  double r = chord / (2 * std::sin(included / 2));
  // The centre lies on the chord's perpendicular bisector, at the signed distance that gives
  // the included angle.
  double h = r * std::cos(included / 2);
  double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  double cx = mx - dy / chord * h, cy = my + dx / chord * h;
  double start = std::atan2(a.y - cy, a.x - cx);
  arc_points(l, cx, cy, std::fabs(r), start, included, res);
  add_point(l, b.x, b.y);
}

// Circular and elliptic arc edges keep their angles for the counter-clockwise sense; a
// clockwise edge's angles are those of its mirror image.
// The turns are taken off by remainder, not a step at a time: an angle of a damaged file may
// be too large for a step of one turn to change it.
void edge_sweep(bool ccw, double& start, double& end) {
  if (!ccw) {
    start = kTwoPi * 2 - start;
    end = kTwoPi * 2 - end;
  }
  double sweep = end - start;
  if (ccw && sweep < 0) {
    sweep = std::fmod(sweep, kTwoPi);
    if (sweep < 0) sweep += kTwoPi;
  } else if (!ccw && sweep > 0) {
    sweep = std::fmod(sweep, kTwoPi);
    if (sweep > 0) sweep -= kTwoPi;
  }
  if (sweep > kTwoPi) sweep = kTwoPi;
  if (sweep < -kTwoPi) sweep = -kTwoPi;
  end = start + sweep;
}

struct Reading {
  int32_t resolution;
  // The hatch's own length of the finest device unit it is drawn at (0: not known).
  double unit = 0;
  uint32_t gaps_joined = 0;
};

// Chords a spline edge gets for each of its knot spans: the curve's resolution, fewer when that
// would put its chords below a device unit (a spline of tens of thousands of control points
// seen whole): the curve is no longer than its control polygon, and twice as many chords as
// that polygon has device units over the spans keeps every chord to a unit or less on average.
// Splines of a few thousand chords keep their resolution whatever the view.
int32_t spline_steps(const Reading& rd, int32_t degree, const std::vector<double>& xyzw) {
  const size_t controls = xyzw.size() / 4;
  const uint64_t spans = controls > size_t(std::max(degree, 1)) ? controls - size_t(std::max(degree, 1)) : 1;
  const int32_t res = rd.resolution < 1 ? 10 : rd.resolution;
  if (spans * uint64_t(res) <= 4096 || !(rd.unit > 0)) return res;
  double length = 0;
  for (size_t j = 1; j < controls; ++j)
    length += std::hypot(xyzw[4 * j] - xyzw[4 * j - 4], xyzw[4 * j + 1] - xyzw[4 * j - 3]);
  const double wanted = std::ceil(2 * length / rd.unit / double(spans));
  if (!(wanted < double(res))) return res;
  return wanted < 1 ? 1 : int32_t(wanted);
}

// One edge path; false when the blob ends early (what was read stays).
bool read_edges(BlobIn& in, Loop& l, Reading& rd) {
  uint32_t edges = in.get<uint32_t>();
  bool have_line_end = false;
  Pt line_end{0, 0};
  for (uint32_t k = 0; in.ok && k < edges; ++k) {
    int16_t type = in.get<int16_t>();
    if (!in.ok) return false;
    switch (type) {
      case 1: {
        Pt a{in.real(), in.real()};
        Pt b{in.real(), in.real()};
        if (!in.ok) return false;
        // A line edge that does not start where the previous line edge ended is joined to it
        // by a chord: the loop stays closed and whole.
        if (have_line_end && (a.x != line_end.x || a.y != line_end.y)) ++rd.gaps_joined;
        add_point(l, a.x, a.y);
        add_point(l, b.x, b.y);
        line_end = b;
        have_line_end = true;
        break;
      }
      case 2: {
        double cx = in.real(), cy = in.real(), r = in.real(), start = in.real(), end = in.real();
        bool ccw = in.get<int16_t>() != 0;
        if (!in.ok) return false;
        edge_sweep(ccw, start, end);
        add_point(l, cx + r * std::cos(start), cy + r * std::sin(start));
        arc_points(l, cx, cy, r, start, end - start, rd.resolution);
        break;
      }
      case 3: {
        double cx = in.real(), cy = in.real(), ax = in.real(), ay = in.real();
        double ratio = in.real(), start = in.real(), end = in.real();
        bool ccw = in.get<int16_t>() != 0;
        if (!in.ok) return false;
        edge_sweep(ccw, start, end);
        double a = std::hypot(ax, ay), b = a * ratio, axis = std::atan2(ay, ax);
        double sweep = end - start;
        int32_t n = regen_arc_segments(sweep, a, rd.resolution);
        double ca = std::cos(axis), sa = std::sin(axis);
        for (int32_t i = 0; i <= n; ++i) {
          double t = start + sweep * i / n;
          double px = a * std::cos(t), py = b * std::sin(t);
          add_point(l, cx + px * ca - py * sa, cy + px * sa + py * ca);
        }
        break;
      }
      case 4: {
        int32_t degree = 0;
        bool rational = false;
        uint32_t knots = 0;
        std::vector<double> U, P;
        if (!read_spline_edge(in, &degree, &rational, &knots, [&](double u) { U.push_back(u); },
                              [&](double x, double y, double w) {
                                P.insert(P.end(), {x, y, 0.0, w});
                                return true;
                              }))
          return false;
        std::vector<double> out;
        const int32_t steps = spline_steps(rd, degree, P);
        regen_spline_points(degree, rational, U, P, steps, out);
        // Fewer chords than the resolution asks for: the view cannot tell the points apart
        // within a device unit, and a boundary of spans shorter than one keeps one point a unit.
        const bool thin = steps < (rd.resolution < 1 ? 10 : rd.resolution);
        bool any = false;
        double last_x = 0, last_y = 0;
        for (size_t j = 0; j + 2 < out.size(); j += 3) {
          if (!std::isfinite(out[j]) || !std::isfinite(out[j + 1])) continue;
          const bool end = j + 5 >= out.size();
          if (thin && any && !end && std::fabs(out[j] - last_x) < rd.unit &&
              std::fabs(out[j + 1] - last_y) < rd.unit)
            continue;
          add_point(l, out[j], out[j + 1]);
          last_x = out[j];
          last_y = out[j + 1];
          any = true;
        }
        break;
      }
      default:
        return false;  // an edge of no known size: nothing after it can be placed
    }
  }
  return in.ok;
}

bool read_polyline(BlobIn& in, Loop& l, Reading& rd) {
  bool bulges = in.get<int16_t>() != 0;
  bool closed = in.get<int16_t>() != 0;
  uint32_t n = in.get<uint32_t>();
  std::vector<Pt> v;
  std::vector<double> b;
  for (uint32_t i = 0; in.ok && i < n && v.size() < kMaxLoopPoints; ++i) {
    Pt p{in.real(), in.real()};
    double bulge = bulges ? in.real() : 0.0;
    if (!in.ok) break;
    v.push_back(p);
    b.push_back(std::fabs(bulge) < 1e-12 ? 0.0 : bulge);
  }
  if (v.empty()) return in.ok;
  add_point(l, v[0].x, v[0].y);
  for (size_t i = 0; i + 1 < v.size(); ++i) bulge_points(l, v[i], v[i + 1], b[i], rd.resolution);
  // Whether or not the path says it is closed, a boundary closes on its first point.
  if (closed && v.size() > 1) bulge_points(l, v.back(), v[0], b.back(), rd.resolution);
  return in.ok;
}

// Even-odd containment of a point in a loop.
bool inside(const Loop& l, Pt p) {
  bool in = false;
  const size_t n = l.pts.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt& a = l.pts[i];
    const Pt& b = l.pts[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// How many other loops hold each loop; with style 1 loops deeper than 1 and with style 2 loops
// deeper than 0 are dropped. A loop lies in another when the points it is tested by do (a few
// suffice; loops do not cross), and it can only lie in one whose box holds those points: the
// loops are swept along one axis by the near side of their boxes, and each is tested against
// those still open there whose box holds it. The axis is the one along which fewer boxes are
// open where the loops start (thin strips across a plate are swept up it, not along them). A
// plate of thousands of holes costs its holes, not their square; thousands of circles about one
// centre, which do hold each other, ask billions of points, and that is work for the pass's
// bound and its poll.
void select_loops(TkDrawing* drawing, std::vector<Loop>& loops, int16_t style) {
  if (style == 0 || loops.size() < 2) return;
  const size_t count = loops.size();
  std::vector<int> depth(count, 0);
  // The box of the points each loop is tested by.
  std::vector<double> tested(4 * count);
  std::vector<size_t> queries, holders;
  auto finite = [](const double* b) {
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
  };
  for (size_t i = 0; i < count; ++i) {
    const Loop& l = loops[i];
    if (l.pts.size() >= 3 && finite(l.box)) holders.push_back(i);
    if (l.pts.empty()) continue;
    double* b = &tested[4 * i];
    b[0] = b[1] = 1e300;
    b[2] = b[3] = -1e300;
    const size_t step = std::max<size_t>(1, l.pts.size() / 8);
    for (size_t k = 0; k < l.pts.size(); k += step) {
      b[0] = std::min(b[0], l.pts[k].x);
      b[1] = std::min(b[1], l.pts[k].y);
      b[2] = std::max(b[2], l.pts[k].x);
      b[3] = std::max(b[3], l.pts[k].y);
    }
    // A point beyond the numbers lies in no loop.
    if (finite(b)) queries.push_back(i);
  }
  // Along each axis, how many holders are open where the queries start: those that start at or
  // before that place less those that end before it.
  uint64_t open_along[2] = {0, 0};
  std::vector<double> starts, ends;
  for (int a = 0; a < 2; ++a) {
    starts.clear();
    ends.clear();
    for (size_t j : holders) {
      starts.push_back(loops[j].box[a]);
      ends.push_back(loops[j].box[a + 2]);
    }
    // Each sort and count over a hundred thousand islands is a step of its own between the
    // pass's looks at the queue.
    std::sort(starts.begin(), starts.end());
    regen_prepare_work(drawing, 1 + count / kPointsPerUnit);
    std::sort(ends.begin(), ends.end());
    regen_prepare_work(drawing, 1 + count / kPointsPerUnit);
    for (size_t i : queries) {
      const double at = tested[4 * i + size_t(a)];
      open_along[a] += uint64_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) -
                       uint64_t(std::lower_bound(ends.begin(), ends.end(), at) - ends.begin());
    }
    regen_prepare_work(drawing, 1 + count / kPointsPerUnit);
  }
  const size_t a = open_along[1] < open_along[0] ? 1 : 0;  // the axis swept along
  regen_count_work(drawing, 1 + count / 2);
  std::sort(queries.begin(), queries.end(),
            [&](size_t x, size_t y) { return tested[4 * x + a] < tested[4 * y + a]; });
  regen_prepare_work(drawing, 1 + count / kPointsPerUnit);
  std::sort(holders.begin(), holders.end(),
            [&](size_t x, size_t y) { return loops[x].box[a] < loops[y].box[a]; });
  regen_prepare_work(drawing, 1 + count / kPointsPerUnit);
  std::vector<size_t> open;  // holders whose box starts before the sweep and ends after it
  size_t next = 0;
  for (size_t i : queries) {
    if (!regen_continue) return;
    const double* t = &tested[4 * i];
    while (next < holders.size() && loops[holders[next]].box[a] <= t[a]) open.push_back(holders[next++]);
    // A box that ends before this loop's points ends before every later loop's too.
    size_t kept = 0, looked_at = 0;
    for (size_t j : open) {
      const double* b = loops[j].box;
      if (!(b[a + 2] >= t[a])) continue;
      open[kept++] = j;
      if (j == i || !(b[0] <= t[0] && b[1] <= t[1] && b[2] >= t[2] && b[3] >= t[3])) continue;
      bool all = true;
      const size_t step = std::max<size_t>(1, loops[i].pts.size() / 8);
      for (size_t k = 0; all && k < loops[i].pts.size(); k += step) {
        all = inside(loops[j], loops[i].pts[k]);
        looked_at += loops[j].pts.size();
      }
      if (all) ++depth[i];
    }
    const size_t scanned = open.size();
    open.resize(kept);
    const uint64_t units = 1 + scanned / 64 + looked_at / kContainmentPointsPerUnit;
    regen_progress_advance(1);
    regen_count_work(drawing, units);
  }
  const int deepest = style == 1 ? 1 : 0;
  for (size_t i = 0; i < loops.size(); ++i)
    if (depth[i] > deepest && !loops[i].text_box) loops[i].pts.clear();
}

// The output context of one hatch: the viewports it is drawn in and the z of every point.
struct Out {
  TkDrawing* drawing;
  TkConstViewMatrices m;
  const TkLinetypeRecord* linetype;  // with dashes: segments through the linetype walk
  double z;
  int first, end;
};

void segment(const Out& o, double x0, double y0, double x1, double y1) {
  double a[3] = {x0, y0, o.z}, b[3] = {x1, y1, o.z};
  if (o.linetype) {
    regen_line(o.drawing, a, b, nullptr, o.m, o.linetype, o.drawing, nullptr, ++tk_regen.run_counter, 0.0);
    return;
  }
  for (int v = o.first; v < o.end; ++v)
    if (regen_viewport_served(v)) regen_draw_segment(o.drawing, a, b, o.m, v);
}

struct Family {
  double angle, bx, by, ox, oy;
  std::vector<double> dashes;
  bool inked = false;  // a dash or a dot among the dashes: not only gaps
  // Where each dash starts within a repetition of the dashes (at[k]; at[n] is the repetition's
  // length, `pattern`), and the shortest dash or gap that is not a dot.
  std::vector<double> at;
  double pattern = 0, finest = 0;
};

struct Hit {
  double t;  // along the line's direction from its reference point
  int32_t loop;
  uint32_t vertex;  // the end of the edge crossed
};

// A boundary edge (from the point before `vertex` to it) and the lines of a family it may cross.
struct LineEdge {
  int64_t first, last;
  uint32_t loop, vertex;
};

// A dash of a family's line: dash k of repetition m runs from m * pattern + at[k] to
// m * pattern + at[k + 1] from the line's reference point. Its place comes from (m, k) alone,
// so that a walk that begins anywhere along the line lays every dash exactly where a walk from
// the line's start lays it.
struct Dash {
  double m;
  size_t k;
  double from(const Family& f) const { return m * f.pattern + f.at[k]; }
  double to(const Family& f) const { return m * f.pattern + f.at[k + 1]; }
  void next(const Family& f) {
    if (++k == f.dashes.size()) {
      k = 0;
      m += 1;
    }
  }
  bool before(const Dash& o) const { return m < o.m || (m == o.m && k < o.k); }
};

// The first dash of the line that ends after t (a dot: at t or after it). False where numbers
// this far along cannot tell the dashes apart.
bool dash_at(const Family& f, double t, Dash* out) {
  Dash d{std::floor(t / f.pattern) - 1, 0};
  for (size_t steps = 0; steps < 4 * (f.dashes.size() + 1); ++steps, d.next(f)) {
    const double a = d.from(f), b = d.to(f);
    if (b > t || (a == b && a >= t)) {
      *out = d;
      return true;
    }
  }
  return false;
}

// Draws the span [t0, t1] of the line through (px, py) along (c, s) with the family's dashes,
// in phase with the line's reference point: every dash that meets the part [seen0, seen1] a
// viewport may show, whole, and (`ends`, while the extents are found) the span's first and last
// ink wherever they lie, which hold every dash between them. Dashes wholly outside the view
// could draw nothing: they are stepped over by their number.
void draw_span(const Out& o, const Family& f, double px, double py, double c, double s, double t0,
               double t1, double seen0, double seen1, bool ends) {
  const bool seen = t1 >= seen0 && t0 <= seen1;
  auto line = [&](double a, double b) { segment(o, px + c * a, py + s * a, px + c * b, py + s * b); };
  // A pattern of gaps alone draws nothing.
  if (!f.dashes.empty() && !f.inked) return;
  // Dashes finer than the spacing of numbers as far out as the span move nothing: the span is
  // so long against its dashes that they cannot be told apart, and it is drawn whole.
  const double far = std::max(std::fabs(t0), std::fabs(t1)) + f.pattern;
  if (f.dashes.empty() || !(f.pattern > 0) || !((far + f.finest) - far > f.finest / 2)) {
    if (seen || ends) line(t0, t1);
    regen_poll(o.drawing);
    return;
  }
  // A span wholly in view: every dash of it in order, as below, without looking for its ends.
  if (seen0 <= t0 && t1 <= seen1) {
    Dash d{};
    if (!dash_at(f, t0, &d)) {
      line(t0, t1);
      return;
    }
    for (double a = d.from(f); a < t1 && regen_continue; d.next(f), a = d.from(f)) {
      regen_poll(o.drawing);
      if (f.dashes[d.k] >= 0) line(std::max(a, t0), std::min(d.to(f), t1));
    }
    return;
  }
  // Each dash is drawn over its part of the span, a dot where it lies.
  auto draw = [&](const Dash& d) {
    regen_poll(o.drawing);
    if (f.dashes[d.k] < 0) return;
    line(std::max(d.from(f), t0), std::min(d.to(f), t1));
  };
  Dash first{}, last{};
  bool have_first = false, have_last = false;
  // A span wholly in view is walked whole: its first and last ink among the rest.
  if (ends && !(seen0 <= t0 && t1 <= seen1)) {
    // The first dash (not gap) from t0, and the last before t1.
    Dash d{};
    if (!dash_at(f, t0, &d)) {
      line(t0, t1);
      return;
    }
    for (size_t k = 0; k <= f.dashes.size() && d.from(f) < t1; ++k, d.next(f))
      if (f.dashes[d.k] >= 0) {
        first = d;
        have_first = true;
        break;
      }
    if (!have_first) return;
    if (!dash_at(f, std::max(t0, t1 - 2 * f.pattern), &d)) {
      line(t0, t1);
      return;
    }
    for (size_t k = 0; k <= 3 * f.dashes.size() + 3 && d.from(f) < t1; ++k, d.next(f))
      if (f.dashes[d.k] >= 0) {
        last = d;
        have_last = true;
      }
  }
  // Dashes are drawn in their order along the line, each once.
  Dash upto{};
  bool taken = false;
  auto take = [&](const Dash& x) {
    if (taken && !upto.before(x)) return;
    draw(x);
    upto = x;
    taken = true;
  };
  if (seen) {
    const double from = std::max(t0, seen0), to = std::min(t1, seen1);
    Dash d{};
    if (!dash_at(f, from, &d)) {
      line(t0, t1);
      return;
    }
    if (have_first && first.before(d)) take(first);
    for (; d.from(f) < to && d.from(f) < t1 && regen_continue; d.next(f)) take(d);
  }
  if (have_first) take(first);
  if (have_last) take(last);
}

// Narrows the family's lines [*first, *last] to those a viewport of the hatch may show: the
// lines through the view's rectangle taken back to the hatch's plane, a line more either way.
// False when no viewport shows the plane. Left as they are where the plane cannot be taken back
// so (seen edge on, a thickness, the fast road's switch off).
bool seen_lines(const Out& o, const Family& f, double c, double s, double h, double* first,
                double* last) {
  const TkEntityHeader& head = *tk_display_callbacks->scratch_header;
  const TkDisplayState* state = tk_regen.state;
  if (!tk_fast_roads.unseen_pieces || !state || head.thickness != 0.0) return true;
  double ecs[16];
  const bool extruded = (head.flags & TK_ENTITY_EXTRUDED) != 0 && !tk_regen.pline_3d;
  if (extruded) tk_matrix_from_extrusion(head.extrusion, ecs);
  double lo = 1e300, hi = -1e300;
  bool served = false;
  for (int v = o.first; v < o.end; ++v) {
    if (!regen_viewport_served(v)) continue;
    served = true;
    // The device points of the plane's origin and of a unit along each axis.
    double dev[3][2];
    for (int k = 0; k < 3; ++k) {
      double p[4] = {k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0, o.z, 1.0};
      if (extruded) tk_matrix_transform_point4(p, ecs, p);
      const double* m = o.m[v];
      dev[k][0] = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
      dev[k][1] = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    }
    const double ux = dev[1][0] - dev[0][0], uy = dev[1][1] - dev[0][1];
    const double wx = dev[2][0] - dev[0][0], wy = dev[2][1] - dev[0][1];
    const double det = ux * wy - uy * wx;
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-9 * std::hypot(ux, uy) * std::hypot(wx, wy)))
      return true;
    const double* r = state->viewports[v].rect;
    const double pad = 2.0 + 1e-9 * std::max({std::fabs(r[0]), std::fabs(r[1]), std::fabs(r[2]),
                                              std::fabs(r[3])});
    const double rect[4] = {std::min(r[0], r[2]) - pad, std::min(r[1], r[3]) - pad,
                            std::max(r[0], r[2]) + pad, std::max(r[1], r[3]) + pad};
    for (int k = 0; k < 4; ++k) {
      const double qx = rect[(k & 1) ? 2 : 0] - dev[0][0], qy = rect[(k & 2) ? 3 : 1] - dev[0][1];
      const double x = (qx * wy - qy * wx) / det, y = (ux * qy - uy * qx) / det;
      const double d = (-s * (x - f.bx) + c * (y - f.by)) / h;
      if (!std::isfinite(d)) return true;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  if (!served) return false;
  *first = std::max(*first, std::floor(lo) - 1);
  *last = std::min(*last, std::ceil(hi) + 1);
  return *first <= *last;
}

void pattern_lines(const Out& o, const std::vector<Loop>& loops, const std::vector<Family>& families,
                   int16_t style) {
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (const Loop& l : loops)
    if (!l.pts.empty()) {
      box[0] = std::min(box[0], l.box[0]);
      box[1] = std::min(box[1], l.box[1]);
      box[2] = std::max(box[2], l.box[2]);
      box[3] = std::max(box[3], l.box[3]);
    }
  if (box[0] > box[2]) return;
  // While the drawing's extents are found from what is drawn before any clipping, each line's
  // outermost ink counts wherever it lies.
  const bool ends = o.first == 0 && regen_collects_unclipped_extents();
  // A hatch that lies wholly in a viewport (most of a drawing at its view) is seen along every
  // line, one wholly outside (most of a drawing while the extents are found) along none: no line's
  // part in view to find.
  const double corners[4][3] = {
      {box[0], box[1], o.z}, {box[2], box[1], o.z}, {box[0], box[3], o.z}, {box[2], box[3], o.z}};
  const int seen_box = regen_seen_box(o.m, o.first, o.end, corners, 4);
  std::vector<Hit> hits;
  std::vector<uint8_t> in_loop(loops.size());
  // Per loop vertex, its place along the family's direction (c, s) from the origin: a hit's place
  // along its line is then a difference, not products. The side of the line stays measured from
  // the line's own point, so that a vertex on the line is exactly on it.
  std::vector<std::vector<double>> along_of(loops.size());
  std::vector<LineEdge> edges, sorted, open;
  std::vector<size_t> starts;
  // The last line each loop's box was tried against, and whether that line met it.
  std::vector<int64_t> loop_line(loops.size());
  std::vector<uint8_t> loop_met(loops.size());
  // Each family takes its part of what is left of the hatch's progress, in its lines.
  const double family_share = families.empty() ? 0 : (1 - kHatchSelected) / double(families.size());
  double family_from = kHatchSelected - family_share;
  for (const Family& f : families) {
    family_from += family_share;
    double c = std::cos(f.angle), s = std::sin(f.angle);
    // The family's lines are its base line moved by whole offsets; their distance apart across
    // the lines is the offset's component along the normal (-s, c).
    double h = -s * f.ox + c * f.oy;
    double size = std::max(box[2] - box[0], box[3] - box[1]);
    if (!std::isfinite(h) || std::fabs(h) <= size * 1e-9 || std::fabs(h) < 1e-300) continue;
    double lo = 1e300, hi = -1e300;
    for (int k = 0; k < 4; ++k) {
      double x = box[(k & 1) ? 2 : 0], y = box[(k & 2) ? 3 : 1];
      double d = (-s * (x - f.bx) + c * (y - f.by)) / h;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    double first = std::ceil(lo), last = std::floor(hi);
    // No line of the family crosses the boundary's box: nothing of it to set up.
    if (!(first <= last)) continue;
    // However many lines cross the box, those a viewport may show are walked (all of them while
    // the extents are found, for the ink at the ends of each).
    if (!ends && !seen_lines(o, f, c, s, h, &first, &last)) continue;
    // Lines so many offsets from the base point (a damaged base or offset) have no place that
    // a double can tell from their neighbours', nor a line number that fits one.
    if (!(std::fabs(first) < kMaxLineNumber && std::fabs(last) < kMaxLineNumber)) continue;
    // Each family takes every boundary point once along its direction: many families over a long
    // boundary are work of their own, whatever their lines meet.
    size_t points = 0;
    for (const Loop& l : loops) points += l.pts.size();
    regen_count_work(o.drawing, 1 + points / kPointsPerUnit);
    if (!regen_continue) break;
    // Every edge with the lines it can cross, taken in by the sweep over the lines at its first
    // and let go after its last: a line looks at the edges it crosses, not at every loop of the
    // boundary. Each end of that run is widened by far more than the rounding of the numbers
    // involved (the boundary's and the line's places, over the lines' spacing), so that the
    // test at each line, made as it always was, decides.
    const double reach = std::max({std::fabs(box[0]), std::fabs(box[1]), std::fabs(box[2]),
                                   std::fabs(box[3]), std::fabs(f.bx), std::fabs(f.by)}) +
                         std::max(std::fabs(first), std::fabs(last)) * (std::fabs(f.ox) + std::fabs(f.oy));
    const double slack = 1e-8 * (1 + reach / std::fabs(h));
    edges.clear();
    // The edges of a plate of a hundred thousand holes are millions: their setup is paced by the
    // pass's look at the queue like the lines after it (their points were counted as work above).
    for (size_t li = 0; li < loops.size(); ++li) {
      const std::vector<Pt>& p = loops[li].pts;
      std::vector<double>& w = along_of[li];
      w.resize(p.size());
      for (size_t i = 0; i < p.size(); ++i) w[i] = c * p[i].x + s * p[i].y;
      const size_t n = p.size();
      regen_prepare_work(o.drawing, 1 + n / kPointsPerUnit);
      if (n < 2) continue;
      double ua = (-s * (p[n - 1].x - f.bx) + c * (p[n - 1].y - f.by)) / h;
      for (size_t i = 0; i < n; ++i) {
        const double ub = (-s * (p[i].x - f.bx) + c * (p[i].y - f.by)) / h;
        double from = std::ceil(std::min(ua, ub) - slack), to = std::floor(std::max(ua, ub) + slack);
        if (!(from >= first)) from = first;
        if (!(to <= last)) to = last;
        ua = ub;
        if (from <= to) edges.push_back({int64_t(from), int64_t(to), uint32_t(li), uint32_t(i)});
      }
    }
    // A stop asked meanwhile ends the hatch here, as it would between two of its lines.
    if (!regen_continue) break;
    // In order of their first lines: by counting where the lines are few against the edges, else
    // by sorting (few edges, many lines).
    if (last - first > 4 * double(edges.size()) + 4096) {
      std::sort(edges.begin(), edges.end(),
                [](const LineEdge& x, const LineEdge& y) { return x.first < y.first; });
    } else {
      const size_t lines = size_t(last - first) + 2;
      starts.assign(lines, 0);
      // The count and the placing go through millions of edges each, a run at a time, with the
      // pass's look between runs.
      auto in_runs = [&](auto&& each) {
        for (size_t from = 0; from < edges.size(); from += kEdgesPerLook) {
          const size_t to = std::min(edges.size(), from + kEdgesPerLook);
          for (size_t k = from; k < to; ++k) each(edges[k]);
          regen_prepare_work(o.drawing, 1 + (to - from) / kPointsPerUnit);
        }
      };
      in_runs([&](const LineEdge& e) { ++starts[size_t(e.first - int64_t(first)) + 1]; });
      for (size_t k = 1; k < lines; ++k) starts[k] += starts[k - 1];
      sorted.resize(edges.size());
      in_runs([&](const LineEdge& e) { sorted[starts[size_t(e.first - int64_t(first))]++] = e; });
      edges.swap(sorted);
    }
    if (!regen_continue) break;
    regen_count_work(o.drawing, 1 + edges.size() / kPointsPerUnit);
    regen_progress_stage(family_from, family_from + family_share, uint64_t(last - first) + 1);
    std::fill(loop_line.begin(), loop_line.end(), INT64_MIN);
    open.clear();
    size_t next = 0;
    for (int64_t j = int64_t(first); j <= int64_t(last) && regen_continue; ++j) {
      double px = f.bx + f.ox * double(j), py = f.by + f.oy * double(j);
      const double along = c * px + s * py;
      hits.clear();
      while (next < edges.size() && edges[next].first <= j) open.push_back(edges[next++]);
      // A line costs its look at the edges about it, drawn or not: many lines over a long
      // boundary are work of their own, for the pass's bound and its poll.
      const size_t looked_at = open.size();
      size_t kept = 0;
      for (const LineEdge& e : open) {
        if (e.last < j) continue;
        open[kept++] = e;
        // The box across the line first: a loop the line misses is not crossed.
        if (loop_line[e.loop] != j) {
          loop_line[e.loop] = j;
          const double* lb = loops[e.loop].box;
          double c0 = -s * (lb[0] - px), c1 = -s * (lb[2] - px), d0 = c * (lb[1] - py), d1 = c * (lb[3] - py);
          double smin = std::min(c0, c1) + std::min(d0, d1), smax = std::max(c0, c1) + std::max(d0, d1);
          loop_met[e.loop] = !(smin > 0 || smax < 0);
        }
        if (!loop_met[e.loop]) continue;
        const std::vector<Pt>& p = loops[e.loop].pts;
        const std::vector<double>& w = along_of[e.loop];
        const size_t i = e.vertex, prev = (i == 0 ? p.size() : i) - 1;
        const double sa = -s * (p[prev].x - px) + c * (p[prev].y - py), ta = w[prev];
        const double sb = -s * (p[i].x - px) + c * (p[i].y - py), tb = w[i];
        // Half-open: a line through a vertex counts it once where it crosses, not where it
        // only touches.
        if ((sa > 0) != (sb > 0)) {
          double u = sa / (sa - sb);
          hits.push_back({ta + (tb - ta) * u - along, int32_t(e.loop), e.vertex});
        }
      }
      open.resize(kept);
      // The crossings in the order of their loops and points, as a walk of every loop finds
      // them, so that crossings at one place keep their order.
      std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
        return x.loop < y.loop || (x.loop == y.loop && x.vertex < y.vertex);
      });
      regen_progress_advance(1);
      regen_count_work(o.drawing, 1 + looked_at / kPointsPerUnit);
      if (hits.size() < 2) continue;
      // The part of the line a viewport may show, along it from (px, py).
      double seen0 = -1e300, seen1 = 1e300;
      if (seen_box == 0) {
        seen0 = seen1 = 1e300;
      } else if (seen_box == 1) {
        const double a[3] = {px, py, o.z}, b[3] = {px + c, py + s, o.z};
        if (!regen_seen_along(o.m, o.first, o.end, a, b, &seen0, &seen1)) seen0 = seen1 = 1e300;
      }
      // Most lines cross a boundary twice: the pair needs no sort.
      if (hits.size() == 2) {
        if (hits[1].t < hits[0].t) std::swap(hits[0], hits[1]);
      } else {
        std::sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.t < y.t; });
      }
      if (style == 0) {
        for (size_t k = 0; k + 1 < hits.size(); k += 2)
          draw_span(o, f, px, py, c, s, hits[k].t, hits[k + 1].t, seen0, seen1, ends);
      } else {
        std::fill(in_loop.begin(), in_loop.end(), 0);
        int inside_count = 0, inside_text = 0;
        for (size_t k = 0; k + 1 < hits.size(); ++k) {
          uint8_t& state = in_loop[size_t(hits[k].loop)];
          state ^= 1;
          (loops[size_t(hits[k].loop)].text_box ? inside_text : inside_count) += state ? 1 : -1;
          bool draw = inside_text == 0 && (style == 1 ? inside_count == 1 : inside_count >= 1);
          if (draw && hits[k + 1].t > hits[k].t)
            draw_span(o, f, px, py, c, s, hits[k].t, hits[k + 1].t, seen0, seen1, ends);
        }
      }
    }
  }
}

void solid_fill(const Out& o, const std::vector<Loop>& loops, const TkEntityHeader& h) {
  // The loops go to the fill from where they are kept, each by its own points.
  static_assert(sizeof(Pt) == 2 * sizeof(double), "a loop's points are x and y in turn");
  std::vector<const double*> starts;
  std::vector<int32_t> counts;
  for (const Loop& l : loops) {
    if (l.pts.size() < 3) continue;
    starts.push_back(&l.pts[0].x);
    counts.push_back(int32_t(l.pts.size()));
    regen_count_work(o.drawing, 1 + l.pts.size() / kPointsPerUnit);
    if (!regen_continue) return;
  }
  if (counts.empty()) return;
  // Without fills (FILLMODE off, or a view that does not face the hatch) the boundary shows.
  bool fill = false;
  for (int v = o.first; v < o.end && !fill; ++v) fill = regen_viewport_served(v) && fill_faces_viewer(v);
  if (!fill) {
    for (const Loop& l : loops) {
      const size_t n = l.pts.size();
      if (n < 3) continue;
      for (size_t i = 0; i < n; ++i) {
        const Pt& a = l.pts[i];
        const Pt& b = l.pts[(i + 1) % n];
        segment(o, a.x, a.y, b.x, b.y);
      }
    }
    return;
  }
  // Hatch points are in the entity's own coordinate system.
  int count = tk_regen.viewport_count ? tk_regen.viewport_count : 1;
  std::vector<double> ms(size_t(count) * 16);
  double ecs[16];
  bool extruded = (h.flags & TK_ENTITY_EXTRUDED) != 0;
  if (extruded) tk_matrix_from_extrusion(h.extrusion, ecs);
  for (int v = 0; v < count; ++v) {
    if (extruded)
      tk_matrix_multiply(ecs, o.m[v], &ms[size_t(v) * 16]);
    else
      std::memcpy(&ms[size_t(v) * 16], o.m[v], 16 * sizeof(double));
  }
  regen_fill_planar_region(o.drawing, starts.data(), counts.data(), int32_t(counts.size()), o.z,
                           reinterpret_cast<TkConstViewMatrices>(ms.data()));
}

}  // namespace

int16_t hatch_fill_display(TkDrawing* drawing, const TkEntityData* data,
                           TkConstViewMatrices matrices, const TkLinetypeRecord* linetype) {
  const TkEntityHeader& h = *tk_display_callbacks->scratch_header;
  Reading rd{regen_curve_resolution(&h)};
  {
    // The largest stretch of the hatch's axes at any viewport it is drawn in (the sum of the
    // three, whatever the extrusion turns them to).
    int first, end;
    regen_viewport_range(&first, &end);
    double stretch = 0;
    for (int v = first; v < end; ++v) {
      if (!regen_viewport_served(v)) continue;
      const double* m = matrices[v];
      stretch = std::max(stretch, std::hypot(m[0], m[1]) + std::hypot(m[4], m[5]) + std::hypot(m[8], m[9]));
    }
    const double device_unit = vec_unit_size > 0 ? 1 / vec_unit_size : 1;
    if (stretch > 0 && std::isfinite(stretch)) rd.unit = device_unit / stretch;
  }
  std::vector<Loop> loops;
  const uint32_t paths = tk_data_get<uint32_t>(data, TK_HATCH_PATH_COUNT);
  int16_t style = tk_data_get<int16_t>(data, TK_HATCH_STYLE);
  // Styles are 0 to 2; any other value hatches as the normal style.
  if (style < 0 || style > 2) style = 0;
  {
    BlobIn in(tk_data_blob(data, TK_HATCH_PATHS));
    regen_progress_stage(0, style == 0 ? kHatchSelected : kHatchRead, paths);
    for (uint32_t p = 0; in.ok && p < paths; ++p) {
      regen_progress_advance(1);
      uint32_t flags = in.get<uint32_t>();
      if (!in.ok) break;
      Loop l;
      bool whole = (flags & 2) ? read_polyline(in, l, rd) : read_edges(in, l, rd);
      in.get<uint32_t>();  // the path's source-object count
      // A path cut short by the end of the data is not a boundary; nothing after it can be
      // placed.
      if (!whole || !in.ok) break;
      // A text box (flag 8) is a boundary like the others: the text inside it stays clear.
      l.text_box = (flags & 8) != 0;
      if (l.cut) tk_regen.too_complex = 1;
      // The read of a hatch of a hundred thousand islands is one step of the pass: it is work
      // for the pass's look at the queue like the rest, and a stop ends it.
      regen_count_work(drawing, 1 + l.pts.size() / kPointsPerUnit);
      if (!regen_continue) return 1;
      if (l.pts.size() >= 2) {
        if (l.pts.size() > 2 && l.pts.front().x == l.pts.back().x && l.pts.front().y == l.pts.back().y)
          l.pts.pop_back();
        for (const Pt& q : l.pts) {
          l.box[0] = std::min(l.box[0], q.x);
          l.box[1] = std::min(l.box[1], q.y);
          l.box[2] = std::max(l.box[2], q.x);
          l.box[3] = std::max(l.box[3], q.y);
        }
        loops.push_back(std::move(l));
      }
    }
  }
  tk_regen.hatch_gaps_joined += rd.gaps_joined;
  if (style != 0) regen_progress_stage(kHatchRead, kHatchSelected, loops.size());
  select_loops(drawing, loops, style);

  Out o{drawing, matrices, nullptr, tk_data_get<double>(data, TK_HATCH_ELEVATION + 16), 0, 1};
  if (!std::isfinite(o.z)) o.z = 0;
  if (linetype && linetype->element_count > 0) o.linetype = linetype;
  regen_viewport_range(&o.first, &o.end);
  if (tk_data_get<int16_t>(data, TK_HATCH_SOLID)) {
    // The loops taken to the device twice over (their points, then their cut to the view, where
    // the device fills loops); what the device makes of them takes the rest.
    regen_progress_stage(kHatchSelected, kHatchFilled,
                         (tk_display_callbacks->fill_loops ? 2 : 1) * uint64_t(loops.size()));
    solid_fill(o, loops, h);
    return 1;
  }
  std::vector<Family> families;
  const int16_t lines = tk_data_get<int16_t>(data, TK_HATCH_LINE_COUNT);
  {
    BlobIn in(tk_data_blob(data, TK_HATCH_LINES));
    for (int16_t i = 0; in.ok && i < lines; ++i) {
      Family f;
      f.angle = in.real();
      f.bx = in.real();
      f.by = in.real();
      f.ox = in.real();
      f.oy = in.real();
      int16_t n = in.get<int16_t>();
      for (int16_t k = 0; in.ok && k < n; ++k) f.dashes.push_back(in.real());
      if (!in.ok) break;
      for (double d : f.dashes) f.inked = f.inked || d >= 0;
      f.at.push_back(0);
      f.finest = 1e300;
      for (double d : f.dashes) {
        f.at.push_back(f.at.back() + std::fabs(d));
        if (d != 0) f.finest = std::min(f.finest, std::fabs(d));
      }
      f.pattern = f.at.back();
      families.push_back(std::move(f));
    }
  }
  pattern_lines(o, loops, families, style);
  return 1;
}

namespace {

// How far an arc of the bulge from a to (x, y) reaches from a: no further than its chord
// while it is at most a half circle, else than its circle's diameter.
double arc_reach(const double a[2], double x, double y, double bulge) {
  const double chord = std::hypot(x - a[0], y - a[1]);
  return bulge <= 1 ? chord : chord * (1 + bulge * bulge) / (2 * bulge);
}

// What one edge path covers, each edge by the box that holds it whatever its sweep.
bool edges_box(BlobIn& in, double box[6], double z) {
  const uint32_t edges = in.get<uint32_t>();
  for (uint32_t k = 0; in.ok && k < edges; ++k) {
    const int16_t type = in.get<int16_t>();
    if (!in.ok) return false;
    switch (type) {
      case 1: {
        const double x0 = in.real(), y0 = in.real(), x1 = in.real(), y1 = in.real();
        regen_box_add(box, x0, y0, z);
        regen_box_add(box, x1, y1, z);
        break;
      }
      case 2: {
        const double cx = in.real(), cy = in.real(), r = in.real();
        in.real();
        in.real();
        in.get<int16_t>();
        regen_box_add(box, cx, cy, z, std::fabs(r));
        break;
      }
      case 3: {
        const double cx = in.real(), cy = in.real(), ax = in.real(), ay = in.real();
        const double ratio = in.real();
        in.real();
        in.real();
        in.get<int16_t>();
        regen_box_add(box, cx, cy, z, std::hypot(ax, ay) * std::fmax(1.0, std::fabs(ratio)));
        break;
      }
      case 4: {
        int32_t degree = 0;
        bool rational = false;
        uint32_t knots = 0;
        // A control point at no real place, or of a weight that is not positive, leaves the
        // path with no box.
        if (!read_spline_edge(in, &degree, &rational, &knots, [](double) {},
                              [&](double x, double y, double w) {
                                if (!std::isfinite(x) || !std::isfinite(y) || (rational && !(w > 0)))
                                  return false;
                                regen_box_add(box, x, y, z);
                                return true;
                              }))
          return false;
        break;
      }
      default:
        return false;
    }
  }
  return in.ok;
}

// What one polyline path covers: its vertices, each side widened by how far its bulge takes
// the arc off its chord.
bool polyline_box(BlobIn& in, double box[6], double z) {
  const bool bulges = in.get<int16_t>() != 0;
  in.get<int16_t>();
  const uint32_t n = in.get<uint32_t>();
  double first[2] = {0, 0}, last[2] = {0, 0}, last_bulge = 0;
  for (uint32_t i = 0; in.ok && i < n; ++i) {
    const double x = in.real(), y = in.real(), bulge = bulges ? std::fabs(in.real()) : 0.0;
    if (!in.ok) return false;
    if (i == 0) {
      first[0] = x;
      first[1] = y;
    }
    if (i > 0 && last_bulge > 0) regen_box_add(box, last[0], last[1], z, arc_reach(last, x, y, last_bulge));
    regen_box_add(box, x, y, z);
    last[0] = x;
    last[1] = y;
    last_bulge = bulge;
  }
  // The closing side may be an arc too.
  if (n > 1 && last_bulge > 0) regen_box_add(box, last[0], last[1], z, arc_reach(last, first[0], first[1], last_bulge));
  return in.ok;
}

// The most chords an arc of the sweep gets at any view: at the curve's resolution where it has
// one, else as many as a circle of any size may get.
int64_t finest_chords(double sweep, int32_t resolution) {
  if (resolution == 0) {
    const TkDisplayCallbacks* cb = tk_display_callbacks;
    const int32_t most = cb && cb->max_circle_segments ? cb->max_circle_segments : 64;
    resolution = (most + 3) / 4;
  }
  return regen_arc_segments(sweep, 1, resolution);
}

// The most points one edge path may become at any view (each edge's points as the pass makes
// them, none dropped as a repeat of the one before); -1 when the path cannot be read whole.
int64_t edges_points(BlobIn& in, int32_t resolution) {
  int64_t points = 0;
  const uint32_t edges = in.get<uint32_t>();
  for (uint32_t k = 0; in.ok && k < edges; ++k) {
    const int16_t type = in.get<int16_t>();
    if (!in.ok) return -1;
    switch (type) {
      case 1:
        for (int i = 0; i < 4; ++i) in.real();
        points += 2;
        break;
      case 2:
      case 3: {
        for (int i = 0; i < (type == 2 ? 3 : 5); ++i) in.real();
        double start = in.real(), end = in.real();
        const bool ccw = in.get<int16_t>() != 0;
        edge_sweep(ccw, start, end);
        points += finest_chords(end - start, resolution) + 1;
        break;
      }
      case 4: {
        int32_t degree = 0;
        bool rational = false;
        uint32_t knots = 0;
        if (!read_spline_edge(in, &degree, &rational, &knots, [](double) {},
                              [](double, double, double) { return true; }))
          return -1;
        // At most the resolution's chords for each knot span, the view thinning them only.
        points += int64_t(knots) * (resolution < 1 ? 10 : resolution) + 1;
        break;
      }
      default:
        return -1;
    }
  }
  return in.ok ? points : -1;
}

// The same for a polyline path: its vertices, and the chords of the arcs its bulges make.
int64_t polyline_points(BlobIn& in, int32_t resolution) {
  const bool bulges = in.get<int16_t>() != 0;
  const bool closed = in.get<int16_t>() != 0;
  const uint32_t n = in.get<uint32_t>();
  int64_t points = 0;
  double bulge = 0;
  for (uint32_t i = 0; in.ok && i < n; ++i) {
    in.real();
    in.real();
    const double b = bulges ? in.real() : 0.0;
    if (!in.ok) return -1;
    // The side to this vertex, an arc where the last vertex had a bulge.
    points += i == 0 ? 1 : std::fabs(bulge) < 1e-12 ? 1 : finest_chords(4 * std::atan(bulge), resolution) + 1;
    bulge = b;
  }
  if (closed && n > 1) points += std::fabs(bulge) < 1e-12 ? 1 : finest_chords(4 * std::atan(bulge), resolution) + 1;
  return points;
}

}  // namespace

int16_t hatch_boundary_over_cap(const TkEntityHeader* header, const TkEntityData* data) {
  const int32_t resolution = regen_curve_resolution(header);
  const uint32_t paths = tk_data_get<uint32_t>(data, TK_HATCH_PATH_COUNT);
  BlobIn in(tk_data_blob(data, TK_HATCH_PATHS));
  for (uint32_t p = 0; in.ok && p < paths; ++p) {
    const uint32_t flags = in.get<uint32_t>();
    if (!in.ok) return 0;
    const int64_t points = (flags & 2) ? polyline_points(in, resolution) : edges_points(in, resolution);
    if (points < 0) return 0;
    if (points > int64_t(kMaxLoopPoints)) return 1;
    in.get<uint32_t>();
  }
  return 0;
}

int16_t hatch_boundary_box(const TkEntityData* data, double box[6]) {
  double z = tk_data_get<double>(data, TK_HATCH_ELEVATION + 16);
  if (!std::isfinite(z)) z = 0;
  const uint32_t paths = tk_data_get<uint32_t>(data, TK_HATCH_PATH_COUNT);
  BlobIn in(tk_data_blob(data, TK_HATCH_PATHS));
  for (uint32_t p = 0; in.ok && p < paths; ++p) {
    const uint32_t flags = in.get<uint32_t>();
    if (!in.ok) return 0;
    if (!((flags & 2) ? polyline_box(in, box, z) : edges_box(in, box, z))) return 0;
    in.get<uint32_t>();
  }
  return in.ok || paths == 0 ? 1 : 0;
}
