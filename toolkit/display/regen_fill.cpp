// Filled output: quadrilaterals, polygons and regions of several loops in entity coordinates
// taken to the device, cleaned, clipped to the viewport window or, while boundaries are pushed
// (clipped insertions, viewports with outlines), to the clip stack's loops, truncated to integers
// and sent to the fill-polygon slot (as triangles where loops are long or have holes) or to the
// fill-loops slot. A device with that slot fills a region by its parity itself: the region goes
// to it whole in one call, each loop cut to the viewport alone, at the cost of its edges. For a
// device without it, a region whose clip reaches the fill's bound (a boundary crossing itself
// everywhere) is filled row by row of the device instead; and the growable buffers the vector
// output works in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/core/hdr.h"
#include "toolkit/core/loop_set.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_stamp.h"
#include "toolkit/display/vec_output.h"

namespace {

uint32_t round_up(uint32_t size) { return (size + 1023u) / 1024u * 1024u; }

void to_device(const double p[3], const double m[16], double out[2]) {
  out[0] = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
  out[1] = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
}

bool fill_drawn_anyway(const TkDrawing* drawing, uint16_t kind) {
  uint16_t lw = drawing->class_numbers[TK_CLASS_LWPOLYLINE];
  return kind == TK_MLINE || kind == TK_TEXT || (lw && kind == lw);
}

// Sutherland-Hodgman against one edge a x + b y + c >= 0; returns the new count.
size_t clip_edge(const std::vector<double>& in, std::vector<double>& out, double a, double b,
                 double c) {
  out.clear();
  size_t n = in.size() / 2;
  if (!n) return 0;
  auto dist = [&](size_t i) {
    double d = a * in[2 * i] + b * in[2 * i + 1] + c;
    return std::fabs(d) < 1e-10 ? 0.0 : d;
  };
  size_t prev = n - 1;
  double dp = dist(prev);
  for (size_t i = 0; i < n; ++i) {
    double di = dist(i);
    if ((dp > 0 && di < 0) || (dp < 0 && di > 0)) {
      double w = std::fabs(dp) + std::fabs(di);
      out.push_back((std::fabs(di) * in[2 * prev] + std::fabs(dp) * in[2 * i]) / w);
      out.push_back((std::fabs(di) * in[2 * prev + 1] + std::fabs(dp) * in[2 * i + 1]) / w);
    }
    if (di >= 0) {
      out.push_back(in[2 * i]);
      out.push_back(in[2 * i + 1]);
    }
    prev = i;
    dp = di;
  }
  return out.size() / 2;
}

std::vector<double> g_work_a, g_work_b;
// Where the edges of a fill handed to the device cross the middles of its rows (device_fill_cost).
std::vector<double> g_crossings;
std::vector<int32_t> g_ints;
// A strip's triangle as the device takes it.
std::vector<int32_t> g_strip_ints;

// Device coordinates truncated toward zero; false when one does not fit a 32-bit integer.
bool to_ints(const TkClipVertex* p, int32_t n, std::vector<int32_t>& out) {
  const double lim = 2147483520.0;
  out.resize(2 * size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    if (!(std::fabs(p[i].x) <= lim) || !(std::fabs(p[i].y) <= lim)) return false;
    out[2 * size_t(i)] = static_cast<int32_t>(p[i].x);
    out[2 * size_t(i) + 1] = static_cast<int32_t>(p[i].y);
  }
  if (regen_stamp_capture) [[unlikely]]
    for (int32_t i = 0; i < n; ++i) regen_stamp_take_fill_point(p[i].x, p[i].y);
  return true;
}

// What boundary a fill in viewport v is cut to: the clip stack's loops of v while a boundary is
// pushed or the viewport has its own outline, else null (the viewport's rectangle alone).
const TkLoopSet* pushed_boundary(int v) {
  const TkDisplayState* s = tk_regen.state;
  return tk_clip_has_loops(s, v) ? s->clip->sets[v] : nullptr;
}

// Rows one fill by rows may take: a print of a sheet at 600 dots an inch is some 30,000 high.
constexpr int64_t kMaxFillRows = 32768;
// Edges over a row that a fill by rows looks at for one unit of work: each is placed at the
// row, kept in order and weighed in the row's parity, about a segment's cost.
constexpr uint64_t kRowEdgesPerUnit = 1;
// Units one piece of a fill by rows costs beyond its four points: on the program's road it is
// recorded, replayed and filled by the device one by one. A boundary crossing itself everywhere
// makes millions of pieces, and each must count for the time it takes there, so that the pass
// polls (and may be stopped) as often during such a fill as during any other.
constexpr uint64_t kRowPieceWork = 60;
// Points of a region taken to the device for one unit of work: a transform and a check each.
constexpr uint64_t kFillPointsPerUnit = 32;

// The area of `set` inside `boundary` (null: everywhere), each by its parity, filled row by row:
// what a fill whose clip reached its bound is drawn as. A row is one device unit high (one of the
// recorded space's device units while display lists are recorded) and is taken where its middle
// crosses the edges. A span inside both that lies between the same two edges as a span of the
// row below continues that one's piece; a piece goes out, as one quadrilateral along its two
// edges, when its edges no longer bound a span together: a boundary crossing itself everywhere
// has hundreds of spans a row, most of which go on for some rows, and the display is handed
// fewer polygons than there are spans. Between the middles of its first and last rows a piece's
// sides are its edges; beyond them, to the foot and head of those rows, they go on along the
// edges to no further than their ends. The cost is rows times the edges over them, and what is
// sent is counted and polled as any fill.
void fill_by_rows(TkDrawing* drawing, const TkLoopSet* set, const TkLoopSet* boundary,
                  TkDisplayState* state) {
  struct RowEdge {
    double y0, y1, x0, slope;  // y0 < y1; x at y is x0 + (y - y0) slope
    int type;                  // 0 the fill, 1 the boundary
    int64_t piece_row;         // the last row whose span this edge bounded on the left, if any
    size_t piece;              // that span's piece
    // x at y, held to the edge's own heights, where a piece's first and last rows end
    double x_at(double y) const { return x0 + (std::fmin(std::fmax(y, y0), y1) - y0) * slope; }
  };
  struct Piece {
    const RowEdge *left, *right;
    double bottom, top;  // device heights of its first row's foot and its last row's head
  };
  std::vector<RowEdge> edges;
  double lo[2] = {1e300, boundary ? 1e300 : -1e300}, hi[2] = {-1e300, boundary ? -1e300 : 1e300};
  auto take = [&](const TkLoopSet* loops, int type) {
    for (int32_t k = 0; k < loop_set_count(loops); ++k) {
      const int32_t n = loop_set_vertex_count(loops, k);
      const TkClipVertex* p = loop_set_points(loops, k);
      for (int32_t i = 0; i < n; ++i) {
        TkClipVertex a = p[i], b = p[(i + 1) % n];
        if (!(a.y != b.y) || !std::isfinite(a.x) || !std::isfinite(b.x)) continue;
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), type, INT64_MIN, 0});
        lo[type] = std::fmin(lo[type], a.y);
        hi[type] = std::fmax(hi[type], b.y);
      }
    }
  };
  size_t points = 0;
  for (const TkLoopSet* loops : {set, boundary})
    for (int32_t k = 0; loops && k < loop_set_count(loops); ++k)
      points += size_t(std::max(loop_set_vertex_count(loops, k), 0));
  edges.reserve(points);
  take(set, 0);
  if (boundary) take(boundary, 1);
  const double from = std::fmax(lo[0], lo[1]), to = std::fmin(hi[0], hi[1]);
  if (!(from < to) || !std::isfinite(from) || !std::isfinite(to)) return;
  double h = vec_unit_size > 0 ? 1.0 / vec_unit_size : 1.0;
  const double start = std::floor(from / h) * h;
  if (!((to - start) / h <= double(kMaxFillRows))) h = (to - start) / double(kMaxFillRows);
  std::sort(edges.begin(), edges.end(), [](const RowEdge& a, const RowEdge& b) { return a.y0 < b.y0; });
  // Taking the edges in and sorting them is work too: a few units an edge.
  regen_count_work(drawing, 4 * uint64_t(edges.size()));
  const double lim = 2147483520.0;
  auto send = [&](const Piece& p) {
    const double x[4] = {p.left->x_at(p.bottom), p.right->x_at(p.bottom), p.right->x_at(p.top),
                         p.left->x_at(p.top)};
    const double y[4] = {p.bottom, p.bottom, p.top, p.top};
    int32_t corners[8];
    for (int i = 0; i < 4; ++i) {
      if (!(std::fabs(x[i]) <= lim && std::fabs(y[i]) <= lim)) return;
      corners[2 * i] = int32_t(x[i]);
      corners[2 * i + 1] = int32_t(y[i]);
    }
    if (regen_stamp_capture) [[unlikely]]
      for (int i = 0; i < 4; ++i) regen_stamp_take_fill_point(x[i], y[i]);
    regen_count_work(drawing, kRowPieceWork);
    if (regen_continue) emit_fill_polygon(4, corners, drawing, state);
  };
  // The edges over the row by their x at its middle (one that has none last): the order of the
  // row below, put right by moving each edge down past those it crossed since, which costs the
  // crossings between two rows; rows whose order changes more than that are sorted anew.
  std::vector<std::pair<double, RowEdge*>> xs, merged;
  auto before = [](const std::pair<double, RowEdge*>& a, const std::pair<double, RowEdge*>& b) {
    return a.first < b.first || (b.first != b.first && a.first == a.first);
  };
  std::vector<Piece> pieces, next_pieces;  // open up to the row below, and up to this row
  size_t next = 0;
  ++tk_regen.fills_by_rows;
  for (int64_t row = 0; row <= kMaxFillRows && regen_continue; ++row) {
    const double y = start + double(row) * h, mid = y + h / 2;
    if (!(y < to)) break;
    // The edges that end below the middle leave; the others are placed at it.
    size_t left_in = 0;
    for (const auto& x : xs)
      if (x.second->y1 > mid) xs[left_in++] = {x.second->x0 + (mid - x.second->y0) * x.second->slope, x.second};
    xs.resize(left_in);
    size_t moves = 0;
    const size_t most = 8 * xs.size() + 64;
    for (size_t i = 1; i < xs.size() && moves <= most; ++i)
      for (size_t j = i; j > 0 && before(xs[j], xs[j - 1]) && moves <= most; --j, ++moves)
        std::swap(xs[j], xs[j - 1]);
    if (moves > most) std::sort(xs.begin(), xs.end(), before);
    // The edges that start below the middle join in order: sorted among themselves and merged,
    // not moved one by one past all the others (thousands of loops about one centre bring
    // thousands of edges into every row).
    const size_t kept = xs.size();
    for (; next < edges.size() && edges[next].y0 <= mid; ++next)
      if (edges[next].y1 > mid)
        xs.emplace_back(edges[next].x0 + (mid - edges[next].y0) * edges[next].slope, &edges[next]);
    const size_t fresh = xs.size() - kept;
    if (fresh) {
      std::sort(xs.begin() + std::ptrdiff_t(kept), xs.end(), before);
      merged.resize(xs.size());
      std::merge(xs.begin(), xs.begin() + std::ptrdiff_t(kept), xs.begin() + std::ptrdiff_t(kept),
                 xs.end(), merged.begin(), before);
      xs.swap(merged);
    }
    const uint64_t row_work = 1 + (xs.size() + moves) / kRowEdgesPerUnit + fresh;
    regen_count_work(drawing, row_work);
    int parity[2] = {0, boundary ? 0 : 1};
    next_pieces.clear();
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      RowEdge* left = xs[i].second;
      const RowEdge* right = xs[i + 1].second;
      parity[left->type] ^= 1;
      if (!parity[0] || !parity[1] || !(xs[i].first < xs[i + 1].first)) continue;
      if (left->piece_row == row - 1 && pieces[left->piece].right == right) {
        Piece p = pieces[left->piece];
        pieces[left->piece].left = nullptr;  // taken on
        p.top = y + h;
        next_pieces.push_back(p);
      } else {
        next_pieces.push_back({left, right, y, y + h});
      }
      left->piece_row = row;
      left->piece = next_pieces.size() - 1;
    }
    for (const Piece& p : pieces)
      if (p.left && regen_continue) send(p);
    pieces.swap(next_pieces);
  }
  for (const Piece& p : pieces)
    if (regen_continue) send(p);
}

// Whether the clip of `set` to `boundary` would surely reach the fill's bound before it made
// anything: its sweep costs at least two units for every edge that is not level, and loops
// whose box meets that of one of the boundary's loops are never passed over. Such a fill goes
// to its rows at once,
// charged as the clip would have charged it, without building the sweep of millions of edges
// first (thousands of loops about one centre).
bool clip_surely_bounded(const TkLoopSet* set, const TkLoopSet* boundary) {
  if (loop_set_count(boundary) < 1) return false;
  double outer[4], box[4];
  loop_set_box(boundary, 0, outer);
  uint64_t least = 0;
  for (int32_t k = 0; k < loop_set_count(set); ++k) {
    loop_set_box(set, k, box);
    if (!(box[0] <= outer[2] && outer[0] <= box[2] && box[1] <= outer[3] && outer[1] <= box[3]))
      continue;
    const int32_t n = loop_set_vertex_count(set, k);
    const TkClipVertex* p = loop_set_points(set, k);
    for (int32_t i = 0; i < n; ++i)
      if (p[i].y != p[(i + 1) % n].y) least += 2;
  }
  return least > TK_REGEN_MAX_FILL_WORK;
}

// Steps of a device's scan conversion (some two thousand million a second under the program's
// road) one set of loops may take: it goes row by row over the edges across each row, at a cost
// that grows with their square (measured there: a row across ten thousand strips or rings costs
// as much as ten thousand rows across a hundred holes). Past this the set goes by the road of a
// device without the loops slot.
constexpr uint64_t kMaxDeviceFillCost = 600000000;
// Steps of the device one pixel it paints costs: a fill's rows are painted from the first edge
// across them to the last, and a plot of thousands of discs one inside the other paints each
// pixel thousands of times over (measured under the program's road: some 800 million pixels a
// second, a thousand million steps).
constexpr uint64_t kDeviceStepsPerPixel = 2;
// Steps of the device that count as one unit of the pass's work, so that what fills hand the
// device adds up to the pass's bound in about one redraw's time there (a second or so).
constexpr uint64_t kDeviceStepsPerUnit = 20;
// Rows of the device one fill may span (a print of a sheet at 600 dots an inch is some 30,000
// high); beyond them the coordinates are no device's.
constexpr int64_t kMaxDeviceRows = 1000000;
// Crossings of edges with rows one fill's cost keeps to find its painted spans (some megabytes).
constexpr size_t kMaxFillCrossings = size_t(1) << 22;


// What the device takes to fill loops of integer points (`sizes` points each, in the output's
// units; `unit` device units each): the rows of its own that they span, the steps of its scan
// conversion (over each row, the square of the edges across it) and the pixels it paints. A row
// is painted where it is filled, by the loops' parity, between the edges that cross its middle:
// a hole is not painted, so a ring or a band between two contours costs its own pixels and not
// its box; each span painted costs a pixel more for its ends. A row whose middle no edge crosses
// (a sliver thinner than a row) is charged from the first point or edge on it to the last. The
// loops' box alone says nothing of their rows: a small fill spans few rows wherever the view is.
struct DeviceFillCost {
  int64_t rows;
  uint64_t scan;
  uint64_t pixels;
  bool fits;  // false: the loops span more rows than any device has
};

// Steps of the reckoning below (a crossing of an edge with a row counted, placed or sorted)
// between two looks at the caller's queue: some tenths of a millisecond.
constexpr uint64_t kCostStepsPerLook = uint64_t(1) << 16;

// The reckoning of a fill's cost looks at the queue as it goes, with no work counted (it is not
// drawing): a boundary of thousands of vertices crossing itself everywhere crosses millions of
// rows.
struct CostLook {
  TkDrawing* drawing;
  uint64_t steps = 0;
  void add(uint64_t n) {
    steps += n;
    if (steps < kCostStepsPerLook) return;
    steps = 0;
    regen_look(drawing);
  }
};

DeviceFillCost device_fill_cost(TkDrawing* drawing, const std::vector<int32_t>& ints,
                                const std::vector<int32_t>& sizes, double unit) {
  DeviceFillCost c{0, ints.size() / 2, 0, true};
  CostLook look{drawing};
  if (ints.empty()) return c;
  auto row_of = [unit](int32_t y) { return int64_t(std::floor(double(y) * unit)); };
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (size_t i = 1; i < ints.size(); i += 2) {
    first = std::min(first, row_of(ints[i]));
    last = std::max(last, row_of(ints[i]));
  }
  if (!(last - first < kMaxDeviceRows)) {
    c.fits = false;
    return c;
  }
  c.rows = last - first + 1;
  const size_t rows = size_t(c.rows);
  std::vector<int64_t> change(rows + 1, 0);
  std::vector<double> lo(rows, 1e300), hi(rows, -1e300);
  // The middle of row r, in the output's units.
  auto middle = [&](int64_t r) { return (double(r + first) + 0.5) / unit; };
  // The rows [*r0, *r1) whose middle an edge from height ya to yb crosses: at its lower end, not
  // its upper, so that a point on a middle is crossed once where its two edges go on, and twice
  // or not at all where they turn back.
  auto crossed = [&](double ya, double yb, int64_t* r0, int64_t* r1) {
    const double y0 = std::min(ya, yb), y1 = std::max(ya, yb);
    *r0 = std::max<int64_t>(0, int64_t(std::ceil(y0 * unit - 0.5)) - first);
    *r1 = std::min<int64_t>(c.rows, int64_t(std::ceil(y1 * unit - 0.5)) - first);
    while (*r0 < *r1 && !(middle(*r0) >= y0)) ++*r0;
    while (*r1 > *r0 && !(middle(*r1 - 1) < y1)) --*r1;
  };
  // Each row's crossings, counted first; and where an edge crosses a row's foot, how far a
  // sliver's row is painted.
  std::vector<size_t> start(rows + 1, 0);
  size_t at = 0;
  for (int32_t n : sizes) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = (i + 1) % n;
      const double xa = ints[2 * (at + size_t(i))], ya = ints[2 * (at + size_t(i)) + 1];
      const double xb = ints[2 * (at + size_t(j))], yb = ints[2 * (at + size_t(j)) + 1];
      const int64_t ra = row_of(int32_t(ya)) - first, rb = row_of(int32_t(yb)) - first;
      lo[size_t(ra)] = std::min(lo[size_t(ra)], xa);
      hi[size_t(ra)] = std::max(hi[size_t(ra)], xa);
      if (ya != yb) {
        int64_t r0, r1;
        crossed(ya, yb, &r0, &r1);
        for (int64_t r = r0; r < r1; ++r) ++start[size_t(r) + 1];
        look.add(uint64_t(std::max<int64_t>(r1 - r0, 0)));
      }
      if (ra == rb) continue;  // level at the device: not an edge there
      ++change[size_t(std::min(ra, rb))];
      --change[size_t(std::max(ra, rb))];
      const double slope = (xb - xa) / (yb - ya);
      for (int64_t r = std::min(ra, rb) + 1; r <= std::max(ra, rb); ++r) {
        const double x = xa + ((double(r + first) / unit) - ya) * slope;
        lo[size_t(r)] = std::min(lo[size_t(r)], x);
        hi[size_t(r)] = std::max(hi[size_t(r)], x);
      }
    }
    at += size_t(n);
    look.add(uint64_t(n));
  }
  for (size_t r = 0; r < rows; ++r) start[r + 1] += start[r];
  // Where the edges cross the rows' middles, when there are few enough to keep (a few for each
  // row of a print, many times over): past that each row is charged from its first edge to its
  // last, as a fill without holes.
  const bool spans = start[rows] <= kMaxFillCrossings;
  std::vector<double>& xs = g_crossings;
  if (spans) {
    xs.resize(start[rows]);
    std::vector<size_t> next(start.begin(), start.end() - 1);
    at = 0;
    for (int32_t n : sizes) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const double xa = ints[2 * (at + size_t(i))], ya = ints[2 * (at + size_t(i)) + 1];
        const double xb = ints[2 * (at + size_t(j))], yb = ints[2 * (at + size_t(j)) + 1];
        if (ya == yb) continue;
        int64_t r0, r1;
        crossed(ya, yb, &r0, &r1);
        const double slope = (xb - xa) / (yb - ya);
        for (int64_t r = r0; r < r1; ++r) xs[next[size_t(r)]++] = xa + (middle(r) - ya) * slope;
        look.add(uint64_t(std::max<int64_t>(r1 - r0, 0)));
      }
      at += size_t(n);
      look.add(uint64_t(n));
    }
  }
  int64_t across = 0;
  double painted = 0;
  for (size_t r = 0; r < rows; ++r) {
    across += change[r];
    c.scan += uint64_t(across) * uint64_t(across);
    const size_t begin = start[r], end = start[r + 1];
    look.add(1 + (spans ? 4 * (end - begin) : 0));
    if (spans && end - begin >= 2) {
      std::sort(xs.begin() + std::ptrdiff_t(begin), xs.begin() + std::ptrdiff_t(end));
      for (size_t k = begin; k + 1 < end; k += 2) painted += (xs[k + 1] - xs[k]) * unit + 1;
    } else if (hi[r] >= lo[r]) {
      painted += (hi[r] - lo[r]) * unit + 1;
    }
  }
  c.pixels = uint64_t(painted);
  return c;
}

// A region's points in entity coordinates: every loop's points in turn, x, y and z each.
struct FlatRegion {
  const double (*points)[3];
  std::vector<size_t> first;  // each loop's first point
  void point(int32_t k, int32_t i, double out[3]) const {
    const double* p = points[first[size_t(k)] + size_t(i)];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
};

// A region whose loops each keep their own points, x and y each, all at the height z.
struct PlanarRegion {
  const double* const* loops;
  double z;
  void point(int32_t k, int32_t i, double out[3]) const {
    out[0] = loops[k][2 * i];
    out[1] = loops[k][2 * i + 1];
    out[2] = z;
  }
};

// The loops of a region, each taken to the device as it is read, into one loop's room: a region
// of a hundred thousand islands is not held at the device a second time.
template <typename Region>
struct RegionLoops {
  const Region& region;
  const int32_t* sizes;
  int32_t loops;
  const double* m;
  mutable std::vector<TkClipVertex> room;
  int32_t count() const { return loops; }
  int32_t loop(int32_t k, const TkClipVertex** p) const {
    const int32_t n = sizes[k];
    room.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      double e[3], dev[2];
      region.point(k, i, e);
      to_device(e, m, dev);
      room[size_t(i)] = TkClipVertex{dev[0], dev[1]};
    }
    *p = room.data();
    return n;
  }
};

// Sends the loops (`set`, read loop by loop), each cut to the rectangle `w` (least x and y, most
// x and y), to the fill-loops slot in one call, charged by what the device's filling costs: the
// edges it takes in and hands over, its own rows, and its scan conversion and painting
// (device_fill_cost).
// False, with nothing sent, when the scan conversion would cost more than kMaxDeviceFillCost
// (thousands of rings about one centre, thousands of strips side by side, a boundary crossing
// itself everywhere).
template <typename Loops>
bool send_loops_in_window(TkDrawing* drawing, const Loops& set, const double w[4],
                          TkDisplayState* state) {
  const double edges[4][3] = {{1, 0, -w[0]}, {0, 1, -w[1]}, {-1, 0, w[2]}, {0, -1, w[3]}};
  std::vector<double>& a = g_work_a;
  std::vector<double>& b = g_work_b;
  std::vector<int32_t> ints, sizes;
  for (int32_t k = 0; k < set.count() && regen_continue; ++k) {
    const TkClipVertex* p = nullptr;
    const int32_t n = set.loop(k, &p);
    if (n < 3) continue;
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int32_t i = 0; i < n; ++i) {
      box[0] = std::fmin(box[0], p[i].x);
      box[1] = std::fmin(box[1], p[i].y);
      box[2] = std::fmax(box[2], p[i].x);
      box[3] = std::fmax(box[3], p[i].y);
    }
    if (box[0] > w[2] || box[2] < w[0] || box[1] > w[3] || box[3] < w[1]) {
      regen_count_work(drawing, 1);
      continue;
    }
    a.resize(2 * size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      a[2 * size_t(i)] = p[i].x;
      a[2 * size_t(i) + 1] = p[i].y;
    }
    // A loop wholly inside keeps its points as they are.
    const bool within = box[0] >= w[0] && box[2] <= w[2] && box[1] >= w[1] && box[3] <= w[3];
    size_t kept = size_t(n);
    for (int e = 0; e < 4 && !within && kept >= 3; ++e) {
      kept = clip_edge(a, b, edges[e][0], edges[e][1], edges[e][2]);
      a.swap(b);
    }
    if (kept < 3) continue;
    const size_t at = ints.size();
    ints.resize(at + 2 * kept);
    for (size_t i = 0; i < 2 * kept; ++i) ints[at + i] = static_cast<int32_t>(a[i]);
    if (regen_stamp_capture) [[unlikely]]
      for (size_t i = 0; i < kept; ++i) regen_stamp_take_fill_point(a[2 * i], a[2 * i + 1]);
    sizes.push_back(int32_t(kept));
    regen_progress_advance(1);
    regen_count_work(drawing, uint64_t(n) + kept);
  }
  if (sizes.empty() || !regen_continue) return true;
  const DeviceFillCost cost = device_fill_cost(drawing, ints, sizes, regen_device_pixels_per_unit());
  // A stop asked while the cost was reckoned ends the fill: nothing is sent.
  if (!regen_continue) return true;
  if (!cost.fits) return false;
  regen_count_work(drawing, ints.size() / 2 + uint64_t(cost.rows));
  if (tk_fast_roads.device_estimate && cost.scan > kMaxDeviceFillCost) return false;
  // What the device spends on it counts against the pass: fills that each pass the estimate
  // add up to the bound like any other work. One that reaches the bound is not handed over.
  regen_count_work(drawing, (cost.scan + kDeviceStepsPerPixel * cost.pixels) / kDeviceStepsPerUnit);
  if (!regen_continue) return true;
  if (state && !state->extents_drawn)
    for (size_t i = 0; i + 1 < ints.size(); i += 2) {
      state->drawn[0] = std::fmin(state->drawn[0], ints[i]);
      state->drawn[1] = std::fmin(state->drawn[1], ints[i + 1]);
      state->drawn[2] = std::fmax(state->drawn[2], ints[i]);
      state->drawn[3] = std::fmax(state->drawn[3], ints[i + 1]);
    }
  TkDisplayCallbacks* cb = tk_display_callbacks;
  regen_progress_to_device();
  cb->fill_loops(ints.data(), sizes.data(), int32_t(sizes.size()), drawing->user_data);
  // Where the device's pen stands after a set of loops is its own affair: the next line moves
  // to its start.
  cb->pen_x = cb->pen_y = -2000000000;
  return true;
}

// Sends the triangles of strips through the fill-polygon slot.
void emit_strips(TkDrawing* drawing, const TkTriStrip& strips, TkDisplayState* state) {
  std::vector<int32_t>& ints = g_strip_ints;
  for (int32_t k = 0; k < strips.count; ++k) {
    int32_t n = strips_vertex_count(&strips, k);
    const TkClipVertex* p = strips_points(&strips, k);
    for (int32_t i = 0; i + 2 < n; ++i)
      if (to_ints(p + i, 3, ints)) emit_fill_polygon(3, ints.data(), drawing, state);
  }
}

void fill_view(TkDrawing* drawing, const double corners[][3], int32_t count,
               TkConstViewMatrices matrices, int v, const double fill_matrix[16]) {
  TkDisplayState* s = tk_regen.state;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (!fill_drawn_anyway(drawing, h->kind) && !fill_faces_viewer(v)) {
    for (int32_t i = 0; i < count; ++i)
      regen_draw_segment(drawing, corners[i], corners[(i + 1) % count], matrices, v);
    return;
  }
  std::vector<double>& pts = g_work_a;
  pts.resize(2 * size_t(count));
  for (int32_t i = 0; i < count; ++i) to_device(corners[i], fill_matrix, &pts[2 * size_t(i)]);
  for (double d : pts)
    if (!std::isfinite(d)) return;
  int32_t n = polygon_drop_duplicates(pts.data(), count);
  if (v == 0 && tk_regen.host && !tk_regen.host->extents_drawn)
    for (int32_t i = 0; i < n; ++i) regen_widen_extents(pts[2 * i], pts[2 * i + 1]);
  // A pass that only finds the extents (its bound reached, or its recording given up) has what
  // it needs of a fill: its points.
  if (n < 2 || (v == 0 && (tk_regen.measuring || vec_output_quiet()))) return;
  if (n == 2) {
    regen_output_segment(drawing, pts[0], pts[1], pts[2], pts[3], v);
    return;
  }
  if (const TkLoopSet* boundary = pushed_boundary(v)) {
    TkLoopSet* mine = loop_set_from_points(pts.data(), n);
    TkLoopSet* cut = nullptr;
    TkClipWork work = regen_clip_work(drawing, TK_REGEN_MAX_FILL_WORK);
    const int32_t got = mine ? loop_set_intersect(mine, boundary, &cut, &work) : -1;
    if (got == LOOP_SET_BOUND_REACHED && regen_continue)
      fill_by_rows(drawing, mine, boundary, v != 0 ? tk_regen.host : nullptr);
    loop_set_free(mine);
    if (got == -1) {
      tk_fail_alloc(TK_ERR_REGEN_FILL);
      return;
    }
    if (cut) emit_fill_loops(drawing, cut, v != 0 ? tk_regen.host : nullptr);
    loop_set_free(cut);
    return;
  }
  const double* r = s->viewports[v].rect;
  double window[4] = {std::fmin(r[0], r[2]), std::fmin(r[1], r[3]),
                      std::fmax(r[0], r[2]) - 0.5, std::fmax(r[1], r[3]) - 0.5};
  g_ints.resize(2 * (size_t(n) * 2 + 8));
  int32_t out_count = 0;
  if (!clip_polygon_to_window(n, pts.data(), window, &out_count, g_ints.data())) return;
  emit_fill_polygon(out_count, g_ints.data(), drawing, nullptr);
}

}  // namespace

namespace {

// Hands a clip's work on to the pass: counted against the pass's bound and polled.
int charge_clip(uint64_t units, void* user) {
  regen_count_work(static_cast<TkDrawing*>(user), units);
  return regen_continue != 0;
}

}  // namespace

TkClipWork regen_clip_work(TkDrawing* drawing, uint64_t limit) {
  return TkClipWork{limit, 0, charge_clip, drawing, 0};
}

uint8_t* grow_buffer(TkGrowBuffer* buffer, uint32_t size) {
  if (buffer->data && buffer->capacity >= size) return buffer->data;
  mem_free(buffer->data);
  uint32_t cap = round_up(size ? size : 1);
  buffer->data = static_cast<uint8_t*>(mem_alloc(cap));
  buffer->capacity = buffer->data ? cap : 0;
  return buffer->data;
}

uint8_t* grow_buffer_keep(TkGrowBuffer* buffer, uint32_t size) {
  if (buffer->data && buffer->capacity >= size) return buffer->data;
  uint32_t cap = round_up(size ? size : 1);
  auto* data = static_cast<uint8_t*>(mem_alloc(cap));
  if (data && buffer->data) std::memcpy(data, buffer->data, buffer->capacity);
  mem_free(buffer->data);
  buffer->data = data;
  buffer->capacity = data ? cap : 0;
  return data;
}

int16_t sign_tolerance(double value) {
  if (value > 1e-10) return 1;
  if (value < -1e-10) return -1;
  return 0;
}

int32_t polygon_drop_duplicates(double* points, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    double x = points[2 * i], y = points[2 * i + 1];
    if (i + 1 < count && std::fabs(x - points[2 * i + 2]) <= 1e-10 &&
        std::fabs(y - points[2 * i + 3]) <= 1e-10)
      continue;
    points[2 * n] = x;
    points[2 * n + 1] = y;
    ++n;
  }
  if (n > 1 && std::fabs(points[0] - points[2 * n - 2]) <= 1e-10 &&
      std::fabs(points[1] - points[2 * n - 1]) <= 1e-10)
    --n;
  return n;
}

int16_t clip_polygon_to_window(int32_t count, const double* points, const double window[4],
                               int32_t* out_count, int32_t* out_points) {
  *out_count = 0;
  if (count < 3) return 0;
  bool all_right = true, all_left = true, all_above = true, all_below = true;
  for (int32_t i = 0; i < count; ++i) {
    double x = points[2 * i], y = points[2 * i + 1];
    all_right = all_right && x >= window[2];
    all_left = all_left && x <= window[0];
    all_above = all_above && y >= window[3];
    all_below = all_below && y <= window[1];
  }
  if (all_right || all_left || all_above || all_below) return 0;
  // The work lists are sized from the input: each window edge adds at most one point per
  // crossing, so no outline, however long, can overrun them.
  std::vector<double> a(points, points + 2 * size_t(count)), b;
  double cross = (a[2] - a[0]) * (a[5] - a[3]) - (a[3] - a[1]) * (a[4] - a[2]);
  if (sign_tolerance(cross) < 0) {
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
      std::swap(a[2 * i], a[2 * j]);
      std::swap(a[2 * i + 1], a[2 * j + 1]);
    }
  }
  const double edges[4][3] = {{1, 0, -window[0]},
                              {0, 1, -window[1]},
                              {-1, 0, window[2]},
                              {0, -1, window[3]}};
  for (const auto& e : edges) {
    if (clip_edge(a, b, e[0], e[1], e[2]) < 3) return 0;
    a.swap(b);
  }
  int32_t n = static_cast<int32_t>(a.size() / 2);
  const double lim = 2147483520.0;
  for (double v : a)
    if (!(std::fabs(v) <= lim)) return 0;
  // The caller sized out_points for 2 * count + 8 points; a convex window adds at most one
  // point per edge to each crossing pair, which the bound covers.
  if (n > 2 * count + 8) n = 2 * count + 8;
  for (int32_t i = 0; i < 2 * n; ++i) out_points[i] = static_cast<int32_t>(a[size_t(i)]);
  if (regen_stamp_capture) [[unlikely]]
    for (int32_t i = 0; i < n; ++i) regen_stamp_take_fill_point(a[2 * size_t(i)], a[2 * size_t(i) + 1]);
  *out_count = n;
  return 1;
}

void emit_fill_polygon(int32_t count, const int32_t* points, TkDrawing* drawing,
                       TkDisplayState* state) {
  if (state && !state->extents_drawn) {
    for (int32_t i = 0; i < count; ++i) {
      state->drawn[0] = std::fmin(state->drawn[0], points[2 * i]);
      state->drawn[1] = std::fmin(state->drawn[1], points[2 * i + 1]);
      state->drawn[2] = std::fmax(state->drawn[2], points[2 * i]);
      state->drawn[3] = std::fmax(state->drawn[3], points[2 * i + 1]);
    }
  }
  if (count <= 1 || count > 32767) return;
  bool same_x = true, same_y = true;
  for (int32_t i = 1; i < count; ++i) {
    same_x = same_x && points[2 * i] == points[0];
    same_y = same_y && points[2 * i + 1] == points[1];
  }
  // A stamp keeps a fill that has no area where its cell was taken: made whole elsewhere it may
  // have some (each placement leaves out those that have none there).
  if ((same_x || same_y) && !regen_stamp_capture) return;
  // Its points, its own rows of the device and what painting them costs there (the area it
  // covers: a polygon sent this way is a triangle, a quadrilateral or an outline of a few
  // points).
  const double unit = regen_device_pixels_per_unit();
  double low = points[1], high = points[1], twice_area = 0;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    low = std::fmin(low, points[2 * i + 1]);
    high = std::fmax(high, points[2 * i + 1]);
    twice_area += double(points[2 * j]) * points[2 * i + 1] - double(points[2 * i]) * points[2 * j + 1];
  }
  const double rows = (high - low) * unit + 1, pixels = std::fabs(twice_area) / 2 * unit * unit;
  regen_count_work(drawing, uint64_t(count) + uint64_t(rows) +
                                uint64_t(pixels) * kDeviceStepsPerPixel / kDeviceStepsPerUnit);
  TkDisplayCallbacks* cb = tk_display_callbacks;
  int16_t range[2] = {0, static_cast<int16_t>(count - 1)};
  if (cb->fill_polygon) cb->fill_polygon(range, points, drawing->user_data);
}

void emit_fill_loops(TkDrawing* drawing, const TkLoopSet* set, TkDisplayState* state) {
  int32_t loops = loop_set_count(set);
  bool strips = false;
  for (int32_t i = 0; i < loops; ++i)
    strips = strips || loop_set_vertex_count(set, i) > 9 || (set->holes && set->holes[i]);
  // Long loops, and loops with holes (sent one by one, a hole would be filled over), go as
  // triangles, or row by row when there would be too many.
  if (strips) {
    TkTriStrip t{0, nullptr};
    TkClipWork work = regen_clip_work(drawing, TK_REGEN_MAX_FILL_WORK);
    const int32_t got = loop_set_to_strips(set, &t, &work);
    if (got == LOOP_SET_BOUND_REACHED) {
      if (regen_continue) fill_by_rows(drawing, set, nullptr, state);
      return;
    }
    if (got < 0) {
      tk_fail_alloc(TK_ERR_REGEN_FILL);
      return;
    }
    emit_strips(drawing, t, state);
    strips_free(&t);
    return;
  }
  std::vector<int32_t> ints;
  for (int32_t i = loops - 1; i >= 0; --i) {
    int32_t n = loop_set_vertex_count(set, i);
    if (to_ints(loop_set_points(set, i), n, ints)) emit_fill_polygon(n, ints.data(), drawing, state);
  }
}

namespace {

// The region's loops at viewport v's device, as a loop set.
template <typename Region>
TkLoopSet* region_set(const Region& region, const std::vector<int32_t>& sizes, const double* m) {
  TkLoopSet* set = loop_set_alloc(int32_t(sizes.size()), sizes.data());
  if (!set) return nullptr;
  for (size_t k = 0; k < sizes.size(); ++k) {
    TkClipVertex* out = set->contours[k].vertices;
    for (int32_t i = 0; i < sizes[k]; ++i) {
      double e[3], dev[2];
      region.point(int32_t(k), i, e);
      to_device(e, m, dev);
      out[i] = TkClipVertex{dev[0], dev[1]};
    }
  }
  return set;
}

template <typename Region>
int16_t fill_region(TkDrawing* drawing, const Region& region, const std::vector<int32_t>& sizes,
                    TkConstViewMatrices matrices) {
  int64_t total = 0;
  for (int32_t n : sizes) total += n;
  if (total == 0) return 1;
  const int32_t loop_count = int32_t(sizes.size());
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  int first, end;
  regen_viewport_range(&first, &end);
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    bool finite = true;
    for (int32_t k = 0; k < loop_count; ++k) {
      for (int32_t i = 0; i < sizes[size_t(k)]; ++i) {
        double e[3], dev[2];
        region.point(k, i, e);
        to_device(e, matrices[v], dev);
        finite = finite && std::isfinite(dev[0]) && std::isfinite(dev[1]);
        if (v == 0 && r.host && !r.host->extents_drawn) regen_widen_extents(dev[0], dev[1]);
      }
      // A region of a hundred thousand loops takes its points to the device as work of the
      // pass, which looks at the queue as it goes; each loop is a piece of the entity's
      // progress (a hatch's stage counts them).
      regen_progress_advance(1);
      regen_count_work(drawing, 1 + uint64_t(sizes[size_t(k)]) / kFillPointsPerUnit);
    }
    if (!regen_continue) return 1;
    if (v == 0 && (r.measuring || vec_output_quiet())) continue;
    // A region at no real place is not drawn.
    if (!finite) continue;
    // The region is what the clip stack leaves of the viewport, or its rectangle.
    const TkLoopSet* boundary = pushed_boundary(v);
    double window[4] = {0, 0, 0, 0};
    if (!boundary) {
      const double* rc = r.state->viewports[v].rect;
      window[0] = std::fmin(rc[0], rc[2]);
      window[1] = std::fmin(rc[1], rc[3]);
      window[2] = std::fmax(rc[0], rc[2]) - 0.5;
      window[3] = std::fmax(rc[1], rc[3]) - 0.5;
    }
    // A device that fills loops by their parity takes the region whole: each loop cut to the
    // viewport's rectangle alone keeps which points inside it are covered, however the loops
    // cross or nest, so the cost is the edges and nothing is left out; unless its filling
    // would cost more than the region's triangles or rows. The loops go to it from the
    // region's own points, one at a time.
    if (!boundary && cb->fill_loops) {
      const RegionLoops<Region> loops{region, sizes.data(), loop_count, matrices[v], {}};
      if (send_loops_in_window(drawing, loops, window, v != 0 ? r.host : nullptr)) continue;
    }
    TkLoopSet* set = region_set(region, sizes, matrices[v]);
    if (!set) return tk_fail_alloc(TK_ERR_REGEN_FILL);
    // The viewport's rectangle as a loop set of its own, where it stands: asked of the allocator
    // at each fill, it cost more than cutting a small fill to it.
    TkClipVertex corners[4] = {
        {window[0], window[1]}, {window[2], window[1]}, {window[2], window[3]}, {window[0], window[3]}};
    TkClipContour rect_loop{4, corners};
    int32_t rect_hole = 0;
    TkLoopSet rect_set{1, &rect_hole, &rect_loop};
    const bool rect = !boundary;
    if (rect) boundary = &rect_set;
    int16_t ok = 1;
    // A clip that reaches its bound leaves the region to be filled row by row.
    TkClipWork work = regen_clip_work(drawing, TK_REGEN_MAX_FILL_WORK);
    int32_t got = 0;
    if (ok && clip_surely_bounded(set, boundary)) {
      regen_count_work(drawing, TK_REGEN_MAX_FILL_WORK + 1);
      got = LOOP_SET_BOUND_REACHED;
    } else if (ok && cb->fill_loops && !rect) {
      TkLoopSet* cut = nullptr;
      got = loop_set_intersect(set, boundary, &cut, &work);
      ok = got >= 0 || got == LOOP_SET_BOUND_REACHED;
      std::vector<int32_t> ints, loop_sizes, one;
      for (int32_t k = 0; ok && k < loop_set_count(cut); ++k) {
        int32_t n = loop_set_vertex_count(cut, k);
        if (!to_ints(loop_set_points(cut, k), n, one)) continue;
        ints.insert(ints.end(), one.begin(), one.end());
        loop_sizes.push_back(n);
      }
      if (ok && !loop_sizes.empty()) {
        regen_count_work(drawing, ints.size() / 2);
        regen_progress_to_device();
        cb->fill_loops(ints.data(), loop_sizes.data(), int32_t(loop_sizes.size()),
                       drawing->user_data);
      }
      loop_set_free(cut);
    } else if (ok) {
      // Without the fill-loops slot every loop (holes cut out by their parity) goes as triangles.
      TkTriStrip t{0, nullptr};
      got = loop_set_clip_to_strips(set, boundary, &t, &work);
      ok = got >= 0 || got == LOOP_SET_BOUND_REACHED;
      if (got >= 0) emit_strips(drawing, t, v != 0 ? r.host : nullptr);
      strips_free(&t);
    }
    if (got == LOOP_SET_BOUND_REACHED && regen_continue)
      fill_by_rows(drawing, set, boundary, v != 0 ? r.host : nullptr);
    loop_set_free(set);
    if (!ok) return tk_fail_alloc(TK_ERR_REGEN_FILL);
  }
  return 1;
}

}  // namespace

int16_t regen_fill_region(TkDrawing* drawing, const double (*points)[3], const int32_t* counts,
                          int32_t loop_count, TkConstViewMatrices matrices) {
  FlatRegion region{points, {}};
  std::vector<int32_t> sizes(counts, counts + (loop_count > 0 ? loop_count : 0));
  region.first.reserve(sizes.size());
  size_t at = 0;
  for (int32_t& n : sizes) {
    n = n > 0 ? n : 0;
    region.first.push_back(at);
    at += size_t(n);
  }
  return fill_region(drawing, region, sizes, matrices);
}

int16_t regen_fill_planar_region(TkDrawing* drawing, const double* const* loops, const int32_t* counts,
                                 int32_t loop_count, double z, TkConstViewMatrices matrices) {
  std::vector<int32_t> sizes(counts, counts + (loop_count > 0 ? loop_count : 0));
  for (int32_t& n : sizes) n = n > 0 ? n : 0;
  return fill_region(drawing, PlanarRegion{loops, z}, sizes, matrices);
}

bool fill_faces_viewer(int v) {
  const TkDrawing* drawing = tk_regen.drawing;
  if (!drawing || !drawing->header || drawing->header->fillmode == 0) return false;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (h->kind == TK_LEADER) return true;
  bool extruded = (h->flags & TK_ENTITY_EXTRUDED) != 0;
  bool edge_on = (tk_regen.edge_on_mask >> v) & 1;
  if (!extruded) return edge_on;
  const double* d = tk_regen.state->viewports[v].direction;
  const double* n = h->extrusion;
  double c[3] = {d[1] * n[2] - d[2] * n[1], d[2] * n[0] - d[0] * n[2], d[0] * n[1] - d[1] * n[0]};
  return c[0] * c[0] + c[1] * c[1] + c[2] * c[2] < 2e-12;
}

void regen_fill_polygon(TkDrawing* drawing, const double (*points)[3], int32_t count,
                        TkConstViewMatrices matrices) {
  if (count <= 0) return;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  int first, end;
  regen_viewport_range(&first, &end);
  bool ecs = (h->flags & TK_ENTITY_EXTRUDED) && h->kind != TK_MLINE && h->kind != TK_LEADER;
  double ecs_m[16];
  if (ecs) tk_matrix_from_extrusion(h->extrusion, ecs_m);
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    double fm[16];
    if (ecs)
      tk_matrix_multiply(ecs_m, matrices[v], fm);
    else
      std::memcpy(fm, matrices[v], sizeof fm);
    fill_view(drawing, points, count, matrices, v, fm);
  }
}

void regen_fill_quad(TkDrawing* drawing, const double corners[4][3], TkConstViewMatrices matrices) {
  regen_fill_polygon(drawing, corners, 4, matrices);
}

double regen_device_pixels_per_unit() {
  const double unit = vec_unit_size > 0 ? vec_unit_size : 1.0;
  return regen_summary_pixel > 1 ? unit / regen_summary_pixel : unit;
}
