// Segment output: one finished 3D piece in entity coordinates taken through the entity's
// coordinate system, thickness and the viewport's transform to device points, clipped to the
// viewport rectangle and the pushed clip boundaries, and sent as move-to and line-to calls.
// Linetype patterns and fills come before this and are not its business.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/core/matrix.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_stamp.h"
#include "toolkit/display/vec_output.h"

namespace {

bool ecs_applies(const TkEntityHeader* h) {
  if (!(h->flags & TK_ENTITY_EXTRUDED) || tk_regen.pline_3d) return false;
  switch (h->kind) {
    case TK_LINE: case TK_3DLINE: case TK_POINT: case TK_TEXT: case TK_SHAPE: case TK_ELLIPSE:
    case TK_MTEXT: case TK_TOLERANCE: case TK_MLINE: case TK_LEADER: case TK_REGION:
    case TK_3DSOLID: case TK_BODY:
      return false;
    default:
      return true;
  }
}

[[gnu::always_inline]] inline void to_device(const double p[3], const double m[16], double out[2]) {
  out[0] = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
  out[1] = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
}

void ecs_point(const double in[3], double out[3]) {
  double p[4] = {in[0], in[1], in[2], 1.0};
  double ecs[16];
  tk_matrix_from_extrusion(tk_display_callbacks->scratch_header->extrusion, ecs);
  tk_matrix_transform_point4(p, ecs, p);
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
}

bool host_collects() {
  TkDisplayState* host = tk_regen.host;
  return host && host->extents_drawn == 0 && tk_display_callbacks->bounded;
}

struct Piece {
  double x0, y0, x1, y1;
};

std::vector<double> g_cuts, g_boxes;

// Loop set edges a segment's clip looks at for one unit of work (about the cost of a segment).
constexpr uint64_t kEdgesPerUnit = 4;

// The pieces of a-b inside one loop set, with tolerance e. A segment costs a look at every edge
// of the set, and each piece between two crossings a look at the loops around its middle: a
// boundary of thousands of edges that a segment crosses thousands of times costs millions,
// which are work for the pass's bound and its poll (charged to `drawing`, when given); a stop
// leaves the rest of the segment out.
void clip_to_loops(const TkLoopSet* set, const Piece& seg, double e, std::vector<Piece>& out,
                   TkDrawing* drawing) {
  // Each loop's box, widened by twice the tolerance: a point outside it is neither near the
  // loop nor inside it, and the loop is not looked at for it (a cut of many small loops, as a
  // boundary crossing itself leaves, would otherwise cost all their edges a piece).
  std::vector<double>& boxes = g_boxes;
  boxes.resize(4 * size_t(std::max(set->count, 0)));
  uint64_t edges = 0;
  for (int32_t l = 0; l < set->count; ++l) {
    const int32_t n = set->contours[l].count;
    double* box = &boxes[4 * size_t(l)];
    loop_set_box(set, l, box);
    const double margin = 2 * e + 1e-9 * std::fmax(std::fmax(std::fabs(box[0]), std::fabs(box[2])),
                                                   std::fmax(std::fabs(box[1]), std::fabs(box[3])));
    box[0] -= margin;
    box[1] -= margin;
    box[2] += margin;
    box[3] += margin;
    edges += uint64_t(std::max(n, 0));
  }
  auto charge = [&](uint64_t looked) {
    if (drawing && looked >= kEdgesPerUnit) regen_count_work(drawing, looked / kEdgesPerUnit);
  };
  charge(edges);
  // As loop_set_contains_point, past the loops whose box leaves the point out.
  auto contains = [&](double x, double y) {
    const double p[2] = {x, y};
    int32_t sum = 0;
    uint64_t looked = uint64_t(set->count);
    for (int32_t l = 0; l < set->count; ++l) {
      const double* box = &boxes[4 * size_t(l)];
      if (x < box[0] || x > box[2] || y < box[1] || y > box[3]) continue;
      looked += uint64_t(std::max(set->contours[l].count, 0));
      if (polygon_contains_point(p, set->contours[l].count, set->contours[l].vertices, e))
        sum += set->holes && set->holes[l] ? -1 : 1;
    }
    charge(looked);
    return sum > 0;
  };
  double a[2] = {seg.x0, seg.y0}, b[2] = {seg.x1, seg.y1};
  std::vector<double>& cuts = g_cuts;
  cuts.clear();
  double dx = b[0] - a[0], dy = b[1] - a[1];
  bool along_y = std::fabs(dy) >= std::fabs(dx);
  for (int32_t l = 0; l < set->count; ++l) {
    int32_t n = set->contours[l].count;
    const TkClipVertex* p = set->contours[l].vertices;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
      double c[2] = {p[j].x, p[j].y}, d[2] = {p[i].x, p[i].y};
      double hit[4];
      int32_t k = clip_segment_intersect(a, b, c, d, hit);
      for (int32_t h = 0; h < k; ++h) {
        double t = along_y ? (dy != 0 ? (hit[2 * h + 1] - a[1]) / dy : 0.0)
                           : (dx != 0 ? (hit[2 * h] - a[0]) / dx : 0.0);
        cuts.push_back(std::clamp(t, 0.0, 1.0));
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(1.0);
  double t0 = 0.0;
  for (double t1 : cuts) {
    double len = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
    if (len <= e) continue;
    double tm = (t0 + t1) / 2;
    if (!regen_continue) break;
    if (contains(a[0] + dx * tm, a[1] + dy * tm)) {
      Piece piece{a[0] + dx * t0, a[1] + dy * t0, a[0] + dx * t1, a[1] + dy * t1};
      if (!out.empty() && out.back().x1 == piece.x0 && out.back().y1 == piece.y0) {
        out.back().x1 = piece.x1;
        out.back().y1 = piece.y1;
      } else {
        out.push_back(piece);
      }
    }
    t0 = t1;
  }
}

std::vector<Piece> g_pieces;

}  // namespace

namespace {

[[gnu::always_inline]] inline void widen_extents(double x, double y) {
  TkDisplayState* host = tk_regen.host;
  if (!host) return;
  // Comparisons rather than fmin and fmax: as with them, a NaN leaves the box as it is.
  if (x < host->drawn[0]) host->drawn[0] = x;
  if (y < host->drawn[1]) host->drawn[1] = y;
  if (x > host->drawn[2]) host->drawn[2] = x;
  if (y > host->drawn[3]) host->drawn[3] = y;
}

}  // namespace

void regen_widen_extents(double x, double y) { widen_extents(x, y); }

bool regen_leaves_no_trace(TkConstViewMatrices matrices, double x0, double y0, double x1,
                           double y1, double z) {
  const TkDisplayState* s = tk_regen.state;
  if (!s) return false;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (h->thickness != 0.0 || ecs_applies(h)) return false;
  const uint8_t use = tk_regen.segment_use;
  const bool collect = host_collects() && use != TK_SEGMENT_OUTPUT_ONLY;
  const bool quiet = vec_output_quiet() || use == TK_SEGMENT_EXTENTS_ONLY;
  const double* drawn = collect ? tk_regen.host->drawn : nullptr;
  int first, end;
  regen_viewport_range(&first, &end);
  for (int v = first; v < end; ++v) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int k = 0; k < 4; ++k) {
      const double p[3] = {k & 1 ? x1 : x0, k & 2 ? y1 : y0, z};
      double d[2];
      to_device(p, matrices[v], d);
      if (!std::isfinite(d[0]) || !std::isfinite(d[1])) return false;
      // (Finite values: comparisons, which every text's look takes, not the library's calls.)
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], d[i]);
        hi[i] = std::max(hi[i], d[i]);
      }
    }
    // A device unit and more than any rounding between these corners and the strokes' own
    // arithmetic.
    const double pad = 1.0 + 1e-9 * std::max(std::max(std::fabs(lo[0]), std::fabs(lo[1])),
                                             std::max(std::fabs(hi[0]), std::fabs(hi[1])));
    // The extents are widened by the segments' ends before any clipping.
    if (drawn && !(lo[0] - pad > drawn[0] && lo[1] - pad > drawn[1] && hi[0] + pad < drawn[2] &&
                   hi[1] + pad < drawn[3]))
      return false;
    if (quiet) continue;
    // Wholly beyond one edge of the viewport's rectangle, every segment is cut away there before
    // any boundary of the clip stack is looked at.
    const double* r = s->viewports[v].rect;
    const double rect[4] = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                            std::max(r[1], r[3])};
    if (!(hi[0] + pad < rect[0] || lo[0] - pad > rect[2] || hi[1] + pad < rect[1] ||
          lo[1] - pad > rect[3]))
      return false;
  }
  return true;
}

void regen_draw_segment(TkDrawing* drawing, const double p0[3], const double p1[3],
                        TkConstViewMatrices matrices, int v) {
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  const double* m = matrices[v];
  double t = h->thickness;
  bool ecs = ecs_applies(h);
  if (t == 0.0 && !ecs) {
    // The usual segment: flat, in world coordinates already.
    double da[2], db[2];
    to_device(p0, m, da);
    to_device(p1, m, db);
    regen_output_segment(drawing, da[0], da[1], db[0], db[1], v);
    return;
  }
  double a[3] = {p0[0], p0[1], p0[2]}, b[3] = {p1[0], p1[1], p1[2]};
  double a2[3] = {a[0], a[1], a[2]}, b2[3] = {b[0], b[1], b[2]};
  if (ecs) {
    ecs_point(a, a);
    ecs_point(b, b);
  }
  double da[2], db[2];
  to_device(a, m, da);
  to_device(b, m, db);
  regen_output_segment(drawing, da[0], da[1], db[0], db[1], v);
  if (t == 0.0) return;
  double ea[2], eb[2];
  bool extruded = (h->flags & TK_ENTITY_EXTRUDED) != 0;
  if (!extruded || h->kind == TK_TEXT || h->kind == TK_SHAPE || h->kind == TK_MTEXT ||
      h->kind == TK_POINT) {
    ea[0] = da[0] + t * m[8];
    ea[1] = da[1] + t * m[9];
    eb[0] = db[0] + t * m[8];
    eb[1] = db[1] + t * m[9];
  } else if (h->kind == TK_LINE || h->kind == TK_3DLINE) {
    double pa[3], pb[3];
    for (int i = 0; i < 3; ++i) {
      pa[i] = a[i] + t * h->extrusion[i];
      pb[i] = b[i] + t * h->extrusion[i];
    }
    to_device(pa, m, ea);
    to_device(pb, m, eb);
  } else {
    a2[2] += t;
    b2[2] += t;
    if (ecs) {
      ecs_point(a2, a2);
      ecs_point(b2, b2);
    }
    to_device(a2, m, ea);
    to_device(b2, m, eb);
  }
  regen_output_segment(drawing, db[0], db[1], eb[0], eb[1], v);
  regen_output_segment(drawing, eb[0], eb[1], ea[0], ea[1], v);
  regen_output_segment(drawing, ea[0], ea[1], da[0], da[1], v);
}

void regen_plain_segment(TkDrawing* drawing, const double p0[3], const double p1[3],
                         TkConstViewMatrices matrices, int32_t run) {
  int first, end;
  regen_viewport_range(&first, &end);
  for (int v = first; v < end; ++v)
    if (regen_viewport_served(v)) regen_draw_segment(drawing, p0, p1, matrices, v);
  tk_regen.last_run = run;
}

namespace {

// Narrows [*lo, *hi] to the parameters of a + λ (b - a) (device points) that lie within rect
// (Liang-Barsky); false when none do.
bool clip_parameter(const double a[2], const double b[2], const double rect[4], double* lo,
                    double* hi) {
  const double d[2] = {b[0] - a[0], b[1] - a[1]};
  for (int axis = 0; axis < 2; ++axis) {
    const double low = rect[axis] - a[axis], high = rect[axis + 2] - a[axis];
    if (d[axis] == 0) {
      if (low > 0 || high < 0) return false;
      continue;
    }
    double u0 = low / d[axis], u1 = high / d[axis];
    if (u0 > u1) std::swap(u0, u1);
    if (u0 > *lo) *lo = u0;
    if (u1 < *hi) *hi = u1;
  }
  return *lo <= *hi;
}

}  // namespace

bool regen_seen_along(TkConstViewMatrices matrices, int first, int end, const double a[3],
                      const double b[3], double* lo, double* hi) {
  const TkDisplayState* s = tk_regen.state;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (!tk_fast_roads.unseen_pieces || !s || h->thickness != 0.0) return true;
  double pa[3] = {a[0], a[1], a[2]}, pb[3] = {b[0], b[1], b[2]};
  if (ecs_applies(h)) {
    ecs_point(pa, pa);
    ecs_point(pb, pb);
  }
  double seen_lo = 1e300, seen_hi = -1e300;
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    double da[2], db[2];
    to_device(pa, matrices[v], da);
    to_device(pb, matrices[v], db);
    if (!std::isfinite(da[0]) || !std::isfinite(da[1]) || !std::isfinite(db[0]) ||
        !std::isfinite(db[1]))
      return true;
    const double* r = s->viewports[v].rect;
    // A device unit and far more than the rounding between this arithmetic and the pieces'.
    const double pad = 1.0 + 1e-9 * std::max({std::fabs(r[0]), std::fabs(r[1]), std::fabs(r[2]),
                                              std::fabs(r[3])});
    const double rect[4] = {std::min(r[0], r[2]) - pad, std::min(r[1], r[3]) - pad,
                            std::max(r[0], r[2]) + pad, std::max(r[1], r[3]) + pad};
    double l0 = *lo, l1 = *hi;
    if (!clip_parameter(da, db, rect, &l0, &l1)) continue;
    seen_lo = std::min(seen_lo, l0);
    seen_hi = std::max(seen_hi, l1);
  }
  if (!(seen_lo <= seen_hi)) return false;
  *lo = std::max(*lo, seen_lo);
  *hi = std::min(*hi, seen_hi);
  return true;
}

int regen_seen_box(TkConstViewMatrices matrices, int first, int end, const double (*pts)[3], int n) {
  const TkDisplayState* s = tk_regen.state;
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (!tk_fast_roads.unseen_pieces || !s || h->thickness != 0.0) return 2;
  const bool ecs = ecs_applies(h);
  bool any = false;
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    const double* r = s->viewports[v].rect;
    // The margin regen_seen_along gives the rectangle.
    const double pad = 1.0 + 1e-9 * std::max({std::fabs(r[0]), std::fabs(r[1]), std::fabs(r[2]),
                                              std::fabs(r[3])});
    const double rect[4] = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                            std::max(r[1], r[3])};
    bool inside = true;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int k = 0; k < n; ++k) {
      double p[3] = {pts[k][0], pts[k][1], pts[k][2]}, d[2];
      if (ecs) ecs_point(p, p);
      to_device(p, matrices[v], d);
      if (!std::isfinite(d[0]) || !std::isfinite(d[1])) return 1;
      inside = inside && d[0] >= rect[0] && d[0] <= rect[2] && d[1] >= rect[1] && d[1] <= rect[3];
      for (int a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], d[a]);
        hi[a] = std::max(hi[a], d[a]);
      }
    }
    if (inside) return 2;
    // The points' hull beyond one side of the rectangle and its margin: no line among them meets it.
    if (!(hi[0] < rect[0] - pad || lo[0] > rect[2] + pad || hi[1] < rect[1] - pad ||
          lo[1] > rect[3] + pad))
      any = true;
  }
  return any ? 1 : 0;
}

bool regen_collects_unclipped_extents() {
  return host_collects() && tk_regen.segment_use != TK_SEGMENT_OUTPUT_ONLY &&
         !(tk_display_callbacks->scratch_header->flags & 8);
}

uint8_t regen_on_paper = 0;
uint8_t regen_runs_joined_at_start = 0;

void regen_count_work(TkDrawing* drawing, uint64_t units) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  // The length of the lines handed over since the last call, in whole units of work.
  const double per_unit = TK_LINE_PIXELS_PER_UNIT / regen_device_pixels_per_unit();
  if (r.line_length >= per_unit) {
    const double whole = std::floor(r.line_length / per_unit);
    r.line_length -= whole * per_unit;
    units += whole < 1e15 ? uint64_t(whole) : uint64_t(1e15);
  }
  r.work_done += units;
  // Only a whole pass has a caller's stop; a routine called on its own (a test) has none.
  if (cb->regen_busy && r.work_done > r.work_limit) {
    if (!r.measuring && r.host && !r.host->extents_drawn && vec_measure_rest()) {
      r.measuring = 1;
      r.too_complex = 1;
      r.work_limit = r.work_done + r.work_limit / 2;
    } else {
      regen_stop_too_complex();
    }
  }
  r.poll_counter += uint32_t(units < cb->poll_interval ? units : cb->poll_interval);
  if (r.poll_counter >= cb->poll_interval) {
    r.poll_counter = 0;
    regen_progress_look(drawing);
    if (cb->poll) cb->poll(drawing->user_data);
  }
}

void regen_poll(TkDrawing* drawing) { regen_count_work(drawing, 1); }

void regen_look(TkDrawing* drawing) {
  regen_progress_look(drawing);
  if (tk_display_callbacks->poll) tk_display_callbacks->poll(drawing->user_data);
}

void regen_prepare_work(TkDrawing* drawing, uint64_t units) {
  TkRegenContext& r = tk_regen;
  const uint16_t interval = tk_display_callbacks->poll_interval;
  r.poll_counter += uint32_t(units < interval ? units : interval);
  if (r.poll_counter >= interval) {
    r.poll_counter = 0;
    regen_look(drawing);
  }
}

namespace {

// What regen_count_work does for a unit of work that neither reaches the bound nor is due a poll,
// without the call; false (nothing counted) for any other.
[[gnu::always_inline]] inline bool counted_quietly() {
  TkRegenContext& r = tk_regen;
  if (!(r.work_done < r.work_limit && r.poll_counter + 1 < tk_display_callbacks->poll_interval))
    return false;
  ++r.work_done;
  ++r.poll_counter;
  return true;
}

// regen_poll for the segments of a path.
[[gnu::always_inline]] inline void poll_segment(TkDrawing* drawing) {
  if (!counted_quietly()) regen_count_work(drawing, 1);
}

}  // namespace

void regen_stop_too_complex() {
  tk_regen.too_complex = 1;
  regen_continue = 0;
}

uint8_t regen_too_complex() { return tk_regen.too_complex; }

void regen_end_pass_for_memory(TkError number) {
  tk_regen.out_of_memory = 1;
  regen_continue = 0;
  tk_fail_alloc(number);
}

uint8_t regen_out_of_memory() { return tk_regen.out_of_memory; }

uint64_t regen_work_done() { return tk_regen.work_done; }

uint32_t regen_too_deep() { return tk_regen.too_deep; }

uint64_t regen_cells_unplaced() { return tk_regen.cells_unplaced; }

uint32_t regen_dimensions_unblocked() { return tk_regen.dimensions_unblocked; }

namespace {

// Where a point lies against the rectangle (min x, min y, max x, max y), as clip_segment_to_rect
// codes it.
int outcode(double x, double y, const double rect[4]) {
  int c = 0;
  if (x < rect[0]) c |= 1;
  if (x > rect[2]) c |= 2;
  if (y < rect[1]) c |= 4;
  if (y > rect[3]) c |= 8;
  return c;
}

// The largest coordinate a piece may have: it goes out as a 32-bit integer.
constexpr double kPieceLimit = 2147483520.0;

// Sends one clipped piece as a move-to (when the pen is elsewhere) and a line-to; `inside`: the
// piece is known to lie within a rectangle inside the limit.
[[gnu::always_inline]] inline void send_piece(TkDisplayCallbacks* cb, TkUserData user,
                                              const Piece& p, bool inside = false) {
  // A stamp being taken keeps the piece as it is, to make it whole where each cell stands.
  if (regen_stamp_capture) [[unlikely]] {
    regen_stamp_take_piece(p.x0, p.y0, p.x1, p.y1);
    return;
  }
  // Clipping far-away coordinates can overflow; such a piece is not drawn.
  const double lim = kPieceLimit;
  if (!inside && !(std::fabs(p.x0) <= lim && std::fabs(p.y0) <= lim && std::fabs(p.x1) <= lim &&
                   std::fabs(p.y1) <= lim))
    return;
  int32_t sx = static_cast<int32_t>(p.x0), sy = static_cast<int32_t>(p.y0);
  if (sx != cb->pen_x || sy != cb->pen_y) {
    if (cb->moveto) cb->moveto(sx, sy, user);
  }
  int32_t ex = static_cast<int32_t>(p.x1), ey = static_cast<int32_t>(p.y1);
  cb->pen_x = ex;
  cb->pen_y = ey;
  tk_regen.line_length += std::max(std::fabs(p.x1 - p.x0), std::fabs(p.y1 - p.y0));
  if (cb->lineto) cb->lineto(ex, ey, user);
}

}  // namespace

namespace {

// The piece cut to the clip stack's loops of viewport v. Kept out of regen_output_segment, which
// every segment passes through and few of them on to here.
[[gnu::noinline]] void output_through_loops(TkDrawing* drawing, const Piece& piece,
                                            const double rect[4], int v, bool widen, uint8_t use) {
  double e = (rect[2] - rect[0]) * 1e-6;
  g_pieces.clear();
  clip_to_loops(tk_regen.state->clip->sets[v], piece, e, g_pieces, drawing);
  if (g_pieces.empty()) return;
  if (widen) {
    regen_widen_extents(g_pieces.front().x0, g_pieces.front().y0);
    regen_widen_extents(g_pieces.back().x1, g_pieces.back().y1);
  }
  if (use == TK_SEGMENT_EXTENTS_ONLY) return;
  for (const Piece& p : g_pieces) send_piece(tk_display_callbacks, drawing->user_data, p);
}

}  // namespace

namespace {

// What a segment's output to viewport v hangs on apart from the segment: the same for every
// segment of an entity, so a path works it out once.
struct SegmentTarget {
  TkDisplayCallbacks* cb;
  TkUserData user;
  int v;
  uint8_t use;
  bool collect, clipped_extents, loops;
  // The viewport's rectangle as (min x, min y, max x, max y); its values are finite, so min and
  // max need no care for NaN.
  double rect[4];
  // The rectangle lies within what a piece may hold: a segment inside it needs no test.
  bool narrow;
};

// False when there is no display state to draw in: nothing goes out.
bool segment_target(TkDrawing* drawing, int v, SegmentTarget* t) {
  TkDisplayState* s = tk_regen.state;
  if (!s) return false;
  t->cb = tk_display_callbacks;
  t->user = drawing->user_data;
  t->v = v;
  t->use = tk_regen.segment_use;
  t->collect = host_collects() && t->use != TK_SEGMENT_OUTPUT_ONLY;
  t->clipped_extents = v != 0 || (t->cb->scratch_header->flags & 8);
  const double* r = s->viewports[v].rect;
  t->rect[0] = std::min(r[0], r[2]);
  t->rect[1] = std::min(r[1], r[3]);
  t->rect[2] = std::max(r[0], r[2]);
  t->rect[3] = std::max(r[1], r[3]);
  t->narrow = t->rect[0] >= -kPieceLimit && t->rect[1] >= -kPieceLimit &&
              t->rect[2] <= kPieceLimit && t->rect[3] <= kPieceLimit;
  // The top node of the clip stack holds what every boundary pushed so far leaves of the
  // viewport; the base node alone is the rectangle, and pieces cut to it go out as they are.
  t->loops = tk_clip_has_loops(s, v);
  return true;
}

// output_segment's work once the segment is known to be finite and is counted.
[[gnu::always_inline]] inline void output_counted(TkDrawing* drawing, const SegmentTarget& t,
                                                  double x0, double y0, double x1, double y1) {
  if (t.collect && !t.clipped_extents) {
    widen_extents(x0, y0);
    widen_extents(x1, y1);
  }
  if (t.use == TK_SEGMENT_EXTENTS_ONLY && !(t.collect && t.clipped_extents)) return;
  double a[2] = {x0, y0}, b[2] = {x1, y1};
  // Wholly inside or wholly beyond one edge, as the clipper would find first: most segments of
  // a view are one or the other.
  const int code0 = outcode(x0, y0, t.rect), code1 = outcode(x1, y1, t.rect);
  if (code0 & code1) return;
  if ((code0 | code1) && !clip_segment_to_rect(a, b, t.rect)) return;
  const Piece piece{a[0], a[1], b[0], b[1]};
  if (!t.loops) {
    if (t.collect && t.clipped_extents) {
      widen_extents(piece.x0, piece.y0);
      widen_extents(piece.x1, piece.y1);
    }
    if (t.use != TK_SEGMENT_EXTENTS_ONLY)
      send_piece(t.cb, t.user, piece, t.narrow && !(code0 | code1));
    return;
  }
  output_through_loops(drawing, piece, t.rect, t.v, t.collect && t.clipped_extents, t.use);
}

[[gnu::always_inline]] inline bool finite_segment(double x0, double y0, double x1, double y1) {
  return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

[[gnu::always_inline]] inline void output_segment(TkDrawing* drawing, const SegmentTarget& t,
                                                   double x0, double y0, double x1, double y1) {
  if (!finite_segment(x0, y0, x1, y1)) return;
  poll_segment(drawing);
  output_counted(drawing, t, x0, y0, x1, y1);
}

// Whether a path's segments to this target may go to the recorder in batches: lines cut to the
// rectangle alone, handed over, to a recorder that takes batches.
bool batches_recorded(const SegmentTarget& t) {
  return !t.loops && t.narrow && t.use != TK_SEGMENT_EXTENTS_ONLY && vec_records_lines(t.cb);
}

// regen_plain_path's segments of the flat path `points` (x, y pairs) through the device matrix
// `m`, from the device point `from`, while they go to the recorder: each takes the steps
// output_segment takes, in the same order, and a segment inside the rectangle that goes on from
// the pen joins a batch of lines the recorder is handed at once. A batch is handed over before
// anything else goes out (a move, a poll of the application, a cut segment); the poll may end the
// batches for the rest of the path (the pass stopped its output).
void plain_path_in_batches(TkDrawing* drawing, const SegmentTarget& t, const double* points,
                           int32_t count, const double* m, double from[2]) {
  constexpr int32_t kBatch = 64;
  int32_t batch[2 * kBatch];
  int32_t k = 0;
  bool batched = true;
  // A recording given up on the way takes no more: what follows goes where the callbacks then
  // send it.
  auto hand_over = [&] {
    if (k) {
      vec_record_lines(batch, k, t.user);
      batched = vec_records_lines(t.cb);
    }
    k = 0;
  };
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = t.cb;
  // Where a batch begins afresh, its segments are first looked at together: when every one is
  // finite, inside the rectangle and counted quietly, what the steps below do for each (the
  // tests, the count, the extents, the move) is done once for all of them, with the same outcome.
  // Once that fails the next try waits until the segments it looked at are past.
  int32_t next_try = 1;
  for (int32_t i = 1; i < count; ++i) {
    if (batched && k == 0 && i >= next_try) {
      const int32_t n = std::min(kBatch, count - i);
      double dev[2 * kBatch];
      double lo[2] = {from[0], from[1]}, hi[2] = {from[0], from[1]};
      // An infinity fails the rectangle's test below; a NaN, which the comparisons pass over,
      // is looked for.
      bool nan = std::isnan(from[0]) || std::isnan(from[1]);
      double length = 0;
      for (int32_t j = 0; j < n; ++j) {
        const double p[3] = {points[2 * (i + j)], points[2 * (i + j) + 1], 0};
        to_device(p, m, dev + 2 * j);
        const double x = dev[2 * j], y = dev[2 * j + 1];
        const double px = j ? dev[2 * j - 2] : from[0], py = j ? dev[2 * j - 1] : from[1];
        length += std::max(std::fabs(x - px), std::fabs(y - py));
        nan |= (x != x) | (y != y);
        lo[0] = x < lo[0] ? x : lo[0];
        lo[1] = y < lo[1] ? y : lo[1];
        hi[0] = x > hi[0] ? x : hi[0];
        hi[1] = y > hi[1] ? y : hi[1];
      }
      if (!nan && lo[0] >= t.rect[0] && hi[0] <= t.rect[2] && lo[1] >= t.rect[1] &&
          hi[1] <= t.rect[3] && r.work_done + uint64_t(n) - 1 < r.work_limit &&
          r.poll_counter + uint32_t(n) < cb->poll_interval) {
        r.run_counter += n;
        r.last_run = r.run_counter;
        r.work_done += uint64_t(n);
        r.poll_counter += uint32_t(n);
        r.line_length += length;
        if (t.collect) {
          widen_extents(lo[0], lo[1]);
          widen_extents(hi[0], hi[1]);
        }
        // Each segment after the first goes on from where the one before ended.
        const int32_t sx = static_cast<int32_t>(from[0]), sy = static_cast<int32_t>(from[1]);
        if (sx != cb->pen_x || sy != cb->pen_y) cb->moveto(sx, sy, t.user);
        for (int32_t j = 0; j < 2 * n; ++j) batch[j] = static_cast<int32_t>(dev[j]);
        cb->pen_x = batch[2 * n - 2];
        cb->pen_y = batch[2 * n - 1];
        k = n;
        if (k == kBatch) hand_over();
        from[0] = dev[2 * n - 2];
        from[1] = dev[2 * n - 1];
        i += n - 1;
        continue;
      }
      next_try = i + n;
    }
    const int32_t counter = ++r.run_counter;
    const double p[3] = {points[2 * i], points[2 * i + 1], 0};
    double to[2];
    to_device(p, m, to);
    if (!batched) {
      output_segment(drawing, t, from[0], from[1], to[0], to[1]);
    } else if (finite_segment(from[0], from[1], to[0], to[1])) {
      if (!counted_quietly()) {
        hand_over();
        regen_count_work(drawing, 1);
        batched = vec_records_lines(cb);
      }
      const int code0 = outcode(from[0], from[1], t.rect), code1 = outcode(to[0], to[1], t.rect);
      if (!batched || (code0 | code1)) {
        hand_over();
        output_counted(drawing, t, from[0], from[1], to[0], to[1]);
      } else {
        // A recording that watches its space may take a batch's lines after the extents widened
        // for the lines after them, and give up a line or two sooner: what it recorded goes
        // either way.
        if (t.collect) {
          widen_extents(from[0], from[1]);
          widen_extents(to[0], to[1]);
        }
        // send_piece's move and line, the piece inside the rectangle.
        const int32_t sx = static_cast<int32_t>(from[0]), sy = static_cast<int32_t>(from[1]);
        const bool move = sx != cb->pen_x || sy != cb->pen_y;
        if (move) hand_over();
        if (!batched) {
          // (The extents widened above are widened again to the same.)
          output_counted(drawing, t, from[0], from[1], to[0], to[1]);
        } else {
          if (move) cb->moveto(sx, sy, t.user);
          const int32_t ex = static_cast<int32_t>(to[0]), ey = static_cast<int32_t>(to[1]);
          cb->pen_x = ex;
          cb->pen_y = ey;
          r.line_length += std::max(std::fabs(to[0] - from[0]), std::fabs(to[1] - from[1]));
          batch[2 * k] = ex;
          batch[2 * k + 1] = ey;
          if (++k == kBatch) hand_over();
        }
      }
    }
    r.last_run = counter;
    from[0] = to[0];
    from[1] = to[1];
  }
  hand_over();
}

}  // namespace

void regen_output_segment(TkDrawing* drawing, double x0, double y0, double x1, double y1, int v) {
  SegmentTarget t;
  if (segment_target(drawing, v, &t)) output_segment(drawing, t, x0, y0, x1, y1);
}

namespace {

// regen_plain_path for the paths one after another, `paths` of them with counts[p] points each;
// what they go to is worked out once.
void plain_paths(TkDrawing* drawing, const double* points, const int32_t* counts, int32_t paths,
                 TkConstViewMatrices matrices) {
  int first, end;
  regen_viewport_range(&first, &end);
  const TkEntityHeader* h = tk_display_callbacks->scratch_header;
  if (end - first != 1 || !regen_viewport_served(first) || h->thickness != 0.0 || ecs_applies(h)) {
    for (int32_t p = 0; p < paths; points += 2 * counts[p++])
      for (int32_t i = 1; i < counts[p]; ++i) {
        const double p0[3] = {points[2 * i - 2], points[2 * i - 1], 0};
        const double p1[3] = {points[2 * i], points[2 * i + 1], 0};
        regen_plain_segment(drawing, p0, p1, matrices, ++tk_regen.run_counter);
      }
    return;
  }
  // One viewport and flat segments, as regen_draw_segment sends them: each segment starts at the
  // device point its predecessor ended at, worked out once.
  const double* m = matrices[first];
  SegmentTarget target;
  const bool drawn = segment_target(drawing, first, &target);
  for (int32_t p = 0; p < paths; points += 2 * counts[p++]) {
    const int32_t count = counts[p];
    if (count < 2) continue;
    const double start[3] = {points[0], points[1], 0};
    double from[2];
    to_device(start, m, from);
    if (drawn && batches_recorded(target)) {
      plain_path_in_batches(drawing, target, points, count, m, from);
      continue;
    }
    for (int32_t i = 1; i < count; ++i) {
      const int32_t run = ++tk_regen.run_counter;
      const double q[3] = {points[2 * i], points[2 * i + 1], 0};
      double to[2];
      to_device(q, m, to);
      if (drawn) output_segment(drawing, target, from[0], from[1], to[0], to[1]);
      tk_regen.last_run = run;
      from[0] = to[0];
      from[1] = to[1];
    }
  }
}

}  // namespace

void regen_plain_path(TkDrawing* drawing, const double* points, int32_t count,
                      TkConstViewMatrices matrices) {
  if (count >= 2) plain_paths(drawing, points, &count, 1, matrices);
}

void regen_plain_paths(TkDrawing* drawing, const double* points, const int32_t* counts,
                       int32_t paths, TkConstViewMatrices matrices) {
  plain_paths(drawing, points, counts, paths, matrices);
}

int32_t regen_clip_segment(const double p0[2], const double p1[2], int v, std::vector<double>* out) {
  out->clear();
  TkDisplayState* s = tk_regen.state;
  if (!s || v < 0 || v >= TK_MAX_VIEWPORTS || !std::isfinite(p0[0]) || !std::isfinite(p0[1]) ||
      !std::isfinite(p1[0]) || !std::isfinite(p1[1]))
    return 0;
  const double* r = s->viewports[v].rect;
  const double rect[4] = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                          std::max(r[1], r[3])};
  double a[2] = {p0[0], p0[1]}, b[2] = {p1[0], p1[1]};
  if (!clip_segment_to_rect(a, b, rect)) return 0;
  if (!tk_clip_has_loops(s, v)) {
    out->insert(out->end(), {a[0], a[1], b[0], b[1]});
    return 1;
  }
  std::vector<Piece> pieces;
  clip_to_loops(s->clip->sets[v], Piece{a[0], a[1], b[0], b[1]}, (rect[2] - rect[0]) * 1e-6,
                pieces, tk_regen.drawing);
  for (const Piece& p : pieces) out->insert(out->end(), {p.x0, p.y0, p.x1, p.y1});
  return int32_t(pieces.size());
}

int16_t clip_segment_to_rect(double p1[2], double p2[2], const double rect[4]) {
  auto code = [&](const double* p) { return outcode(p[0], p[1], rect); };
  for (int guard = 0; guard < 8; ++guard) {
    int c1 = code(p1), c2 = code(p2);
    if (c1 & c2) return 0;
    if (!c1 && !c2) return 1;
    double* p = c1 ? p1 : p2;
    const double* q = c1 ? p2 : p1;
    int c = c1 ? c1 : c2;
    double x = p[0], y = p[1];
    if (c & 8) {
      x = q[0] + (p[0] - q[0]) * (rect[3] - q[1]) / (p[1] - q[1]);
      y = rect[3];
    } else if (c & 4) {
      x = q[0] + (p[0] - q[0]) * (rect[1] - q[1]) / (p[1] - q[1]);
      y = rect[1];
    } else if (c & 2) {
      y = q[1] + (p[1] - q[1]) * (rect[2] - q[0]) / (p[0] - q[0]);
      x = rect[2];
    } else {
      y = q[1] + (p[1] - q[1]) * (rect[0] - q[0]) / (p[0] - q[0]);
      x = rect[0];
    }
    p[0] = x;
    p[1] = y;
  }
  // Rounding can leave a point a hair outside after every edge was cut once.
  return (code(p1) & code(p2)) ? 0 : 1;
}

int16_t regen_point_near_segment(const double p[2], const double a[2], const double b[2],
                                 double tol) {
  double dx = b[0] - a[0], dy = b[1] - a[1];
  double l2 = dx * dx + dy * dy;
  double fx = a[0], fy = a[1];
  if (l2 >= tol * tol) {
    double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2;
    if (t >= 0) {
      if (t < 1) {
        fx = a[0] + t * dx;
        fy = a[1] + t * dy;
      } else {
        fx = b[0];
        fy = b[1];
      }
    }
  }
  double ex = p[0] - fx, ey = p[1] - fy;
  return std::sqrt(ex * ex + ey * ey) <= tol ? 1 : 0;
}

int32_t clip_segment_intersect(const double a[2], const double b[2], const double c[2],
                               const double d[2], double out[4]) {
  double u[2] = {b[0] - a[0], b[1] - a[1]}, w[2] = {d[0] - c[0], d[1] - c[1]};
  double cross = u[0] * w[1] - u[1] * w[0];
  double dot = u[0] * w[0] + u[1] * w[1];
  if (std::fabs(cross) > 1e-6 * std::fabs(dot)) {
    double t = ((c[0] - a[0]) * w[1] - (c[1] - a[1]) * w[0]) / cross;
    double s = ((c[0] - a[0]) * u[1] - (c[1] - a[1]) * u[0]) / cross;
    const double lo = -1e-12, hi = 1.000000000001;
    if (t >= lo && t <= hi && s >= lo && s <= hi) {
      out[0] = a[0] + t * u[0];
      out[1] = a[1] + t * u[1];
      return 1;
    }
    return 0;
  }
  int32_t n = 0;
  auto add = [&](const double* p) {
    out[2 * n] = p[0];
    out[2 * n + 1] = p[1];
    ++n;
  };
  auto differs = [](const double* p, const double* q) {
    for (int i = 0; i < 2; ++i)
      if (std::fabs(p[i] - q[i]) >= 1e-7 * (std::fabs(p[i]) + std::fabs(q[i])) + 1e-8) return true;
    return false;
  };
  if (regen_point_near_segment(a, c, d, 1e-6)) add(a);
  if (n < 2 && regen_point_near_segment(b, c, d, 1e-6)) add(b);
  if (n < 2 && differs(c, a) && differs(c, b) && regen_point_near_segment(c, a, b, 1e-6)) add(c);
  if (n < 2 && regen_point_near_segment(d, a, b, 1e-5)) add(d);
  return n;
}

void regen_extents_add_segment(const double p0[3], const double p1[3], double box[6],
                               const double m[16]) {
  for (const double* p : {p0, p1}) {
    double q[4] = {p[0], p[1], p[2], 1.0};
    tk_matrix_transform_point4(q, m, q);
    box[0] = std::fmin(box[0], q[0]);
    box[1] = std::fmin(box[1], q[1]);
    box[3] = std::fmax(box[3], q[0]);
    box[4] = std::fmax(box[4], q[1]);
  }
}
