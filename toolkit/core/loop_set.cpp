// Loop sets: allocation, copying, the wrappers around the polygon clipper, the
// point-containment test that segment clipping and hit tests use, and the outline of a
// viewport's clipping entity.
#include "toolkit/core/loop_set.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/solid_outline.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"

namespace {

// The fields are cleared as soon as memory is there, so an empty set can go to the clipper or to
// loop_set_free before it has any loops. Null means memory ran out.
TkLoopSet* new_empty_set() {
  auto* set = static_cast<TkLoopSet*>(mem_alloc(sizeof(TkLoopSet)));
  if (set) *set = TkLoopSet{0, nullptr, nullptr};
  return set;
}

// Distance test of a point to a segment, as display generation measures it.
bool near_segment(double px, double py, const TkClipVertex& a, const TkClipVertex& b, double tol) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double l2 = dx * dx + dy * dy;
  double fx = a.x, fy = a.y;
  // A segment shorter than the tolerance is measured as the single point a, which also keeps a
  // zero length out of the division. Otherwise t is the position of the point's foot along the
  // segment: beyond 1 the nearest point is b, at 0 or below it stays a.
  if (l2 >= tol * tol && l2 > 0) {
    double t = ((px - a.x) * dx + (py - a.y) * dy) / l2;
    if (t >= 1) {
      fx = b.x;
      fy = b.y;
    } else if (t > 0) {
      fx = a.x + t * dx;
      fy = a.y + t * dy;
    }
  }
  double ex = px - fx, ey = py - fy;
  return std::sqrt(ex * ex + ey * ey) <= tol;
}

}  // namespace

// Builds the set in stages so that a failure at any stage can be undone by loop_set_free. A loop
// count of 0 gives a valid empty set, while a negative count or a missing counts array gives null.
TkLoopSet* loop_set_alloc(int32_t loop_count, const int32_t* counts) {
  if (loop_count < 0 || (loop_count > 0 && !counts)) return nullptr;
  TkLoopSet* set = new_empty_set();
  if (!set || loop_count == 0) return set;
  set->holes = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * size_t(loop_count)));
  set->contours = static_cast<TkClipContour*>(mem_alloc(sizeof(TkClipContour) * size_t(loop_count)));
  if (!set->holes || !set->contours) {
    loop_set_free(set);
    return nullptr;
  }
  std::memset(set->holes, 0, sizeof(int32_t) * size_t(loop_count));
  std::memset(set->contours, 0, sizeof(TkClipContour) * size_t(loop_count));
  // The count is raised only after both arrays are zeroed. From here on a failed vertex allocation
  // leaves the remaining loops with null vertices and a count of 0, not with stray pointers, when
  // the set is freed.
  set->count = loop_count;
  for (int32_t i = 0; i < loop_count; ++i) {
    // A negative count is taken as 0, and a loop without points still gets room for one vertex, so
    // a null vertices pointer can only mean that the allocation failed.
    int32_t n = counts[i] > 0 ? counts[i] : 0;
    set->contours[i].vertices =
        static_cast<TkClipVertex*>(mem_alloc(sizeof(TkClipVertex) * size_t(n ? n : 1)));
    if (!set->contours[i].vertices) {
      loop_set_free(set);
      return nullptr;
    }
    set->contours[i].count = n;
  }
  return set;
}

// The points array must hold 2 * count doubles. A count of 0 is accepted and gives one loop
// without vertices, not a set without loops.
TkLoopSet* loop_set_from_points(const double* points, int32_t count) {
  if (count < 0 || (count > 0 && !points)) return nullptr;
  TkLoopSet* set = loop_set_alloc(1, &count);
  if (!set) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    set->contours[0].vertices[i] = TkClipVertex{points[2 * i], points[2 * i + 1]};
  return set;
}

// Makes a deep copy: holes, contours and vertices all get their own memory, so either set can be
// freed or changed alone. A null set gives null, as does running out of memory, and a set without
// loops gives an empty set.
TkLoopSet* loop_set_copy(const TkLoopSet* set) {
  if (!set) return nullptr;
  TkLoopSet* copy = new_empty_set();
  if (!copy || set->count <= 0) return copy;
  copy->holes = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * size_t(set->count)));
  copy->contours =
      static_cast<TkClipContour*>(mem_alloc(sizeof(TkClipContour) * size_t(set->count)));
  if (!copy->holes || !copy->contours) {
    loop_set_free(copy);
    return nullptr;
  }
  // The contours are cleared before the count is set, for the same reason as in loop_set_alloc:
  // loop_set_free may meet a half-filled copy. The holes need no clearing, as each flag is written
  // before its loop's vertices are allocated.
  std::memset(copy->contours, 0, sizeof(TkClipContour) * size_t(set->count));
  copy->count = set->count;
  for (int32_t i = 0; i < set->count; ++i) {
    // A source without a hole array counts as all outer loops.
    copy->holes[i] = set->holes ? set->holes[i] : 0;
    int32_t n = set->contours[i].count > 0 ? set->contours[i].count : 0;
    copy->contours[i].vertices =
        static_cast<TkClipVertex*>(mem_alloc(sizeof(TkClipVertex) * size_t(n ? n : 1)));
    if (!copy->contours[i].vertices) {
      loop_set_free(copy);
      return nullptr;
    }
    copy->contours[i].count = n;
    if (n) std::memcpy(copy->contours[i].vertices, set->contours[i].vertices, sizeof(TkClipVertex) * size_t(n));
  }
  return copy;
}

// The clipper releases what the polygon holds, then the set itself goes, so the set must have come
// from mem_alloc, as new_empty_set makes it.
void loop_set_free(TkLoopSet* set) {
  if (!set) return;
  clip_free_polygon(set);
  mem_free(set);
}

int32_t loop_set_count(const TkLoopSet* set) { return set ? set->count : 0; }

int32_t loop_set_vertex_count(const TkLoopSet* set, int32_t loop) {
  if (!set || loop < 0 || loop >= set->count) return 0;
  return set->contours[loop].count;
}

const TkClipVertex* loop_set_points(const TkLoopSet* set, int32_t loop) {
  if (!set || loop < 0 || loop >= set->count) return nullptr;
  return set->contours[loop].vertices;
}

// Any negative loop selects the whole set. An index past the end needs no check of its own, since
// loop_set_vertex_count gives 0 for it and the box stays in its inverted starting state, low above
// high.
void loop_set_box(const TkLoopSet* set, int32_t loop, double box[4]) {
  box[0] = box[1] = HUGE_VAL;
  box[2] = box[3] = -HUGE_VAL;
  const int32_t first = loop < 0 ? 0 : loop, end = loop < 0 ? loop_set_count(set) : loop + 1;
  for (int32_t l = first; l < end; ++l) {
    const TkClipVertex* p = loop_set_points(set, l);
    const int32_t n = loop_set_vertex_count(set, l);
    for (int32_t i = 0; i < n; ++i) {
      box[0] = std::fmin(box[0], p[i].x);
      box[1] = std::fmin(box[1], p[i].y);
      box[2] = std::fmax(box[2], p[i].x);
      box[3] = std::fmax(box[3], p[i].y);
    }
  }
}

namespace {

// What a clip's result says to a loop-set caller.
int32_t clip_outcome(int16_t result, int32_t count) {
  // Reaching the bound has to stay distinct from the other failures: it becomes -2, a result of 1
  // becomes the count, which may be 0 for an empty intersection, and all else becomes -1.
  if (result == CLIP_BOUND_REACHED) return LOOP_SET_BOUND_REACHED;
  return result == 1 ? count : -1;
}

}  // namespace

// On success the caller owns the set in *out and frees it with loop_set_free, even when it has no
// loops. On any other result the partly built set is freed here.
int32_t loop_set_intersect(const TkLoopSet* a, const TkLoopSet* b, TkLoopSet** out,
                           TkClipWork* work) {
  *out = new_empty_set();
  if (!*out) return -1;
  int16_t result = polygon_clip(CLIP_INTERSECTION, a, b, *out, work);
  if (result != 1) {
    loop_set_free(*out);
    *out = nullptr;
  }
  return clip_outcome(result, *out ? (*out)->count : 0);
}

// The strips are cleared first so that out is defined whatever the clipper does. The count is
// passed on only when the result is 1; the caller releases the strips with strips_free.
int32_t loop_set_clip_to_strips(const TkLoopSet* a, const TkLoopSet* b, TkTriStrip* out,
                                TkClipWork* work) {
  *out = TkTriStrip{0, nullptr};
  int16_t result = tristrip_clip(CLIP_INTERSECTION, a, b, out, work);
  return clip_outcome(result, out->count);
}

int32_t loop_set_to_strips(const TkLoopSet* set, TkTriStrip* out, TkClipWork* work) {
  *out = TkTriStrip{0, nullptr};
  int16_t result = clip_polygon_to_tristrip(set, out, work);
  return clip_outcome(result, out->count);
}

void strips_free(TkTriStrip* strips) { clip_free_tristrip(strips); }

int32_t strips_vertex_count(const TkTriStrip* strips, int32_t strip) {
  if (!strips || strip < 0 || strip >= strips->count) return 0;
  return strips->strips[strip].count;
}

const TkClipVertex* strips_points(const TkTriStrip* strips, int32_t strip) {
  if (!strips || strip < 0 || strip >= strips->count) return nullptr;
  return strips->strips[strip].vertices;
}

// Casts a ray from the point towards larger x and flips the answer at each edge it crosses. For
// the square (0,0) to (4,4) and the point (1,2), the edge at x = 4 is crossed and the one at x = 0
// is not, so one flip leaves it inside. The winding direction does not matter.
int16_t polygon_contains_point(const double point[2], int32_t count, const TkClipVertex* points,
                               double tolerance) {
  if (count < 1 || !points) return 0;
  double x = point[0], y = point[1];
  bool inside = false;
  // Starting j at the last vertex makes the closing edge the first one tested, so the polygon need
  // not repeat its first point. With one vertex both ends are the same and only the distance test
  // can succeed.
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const TkClipVertex& cur = points[i];
    const TkClipVertex& prev = points[j];
    if (near_segment(x, y, prev, cur, tolerance)) return 1;
    // Half-open in y: a vertex at the point's height belongs to the edge above it only.
    if ((cur.y > y) != (prev.y > y)) {
      // The two ends lie on different sides of the height y, so their y values differ and the
      // division is by a non-zero number.
      double cross = cur.x + (y - cur.y) * (prev.x - cur.x) / (prev.y - cur.y);
      if (std::fabs(x - cross) < tolerance) return 1;
      if (cross > x) inside = !inside;
    }
  }
  return inside ? 1 : 0;
}

// Outer loops add 1 and holes take 1 away, so nesting works without any order among the loops:
// inside an outer loop and its hole the sum is 0, and inside an island in that hole it is 1 again.
// A point within the tolerance of a hole's edge counts as held by the hole.
int16_t loop_set_contains_point(double x, double y, const TkLoopSet* set, double tolerance) {
  if (!set) return 0;
  double p[2] = {x, y};
  int32_t sum = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    if (polygon_contains_point(p, set->contours[i].count, set->contours[i].vertices, tolerance))
      sum += set->holes && set->holes[i] ? -1 : 1;
  }
  return sum > 0 ? 1 : 0;
}

// Entity outlines: the clipping entity of a paper-space viewport as one list of points.
namespace {

constexpr double kOutlineTwoPi = 6.283185307179586;

void put_point(TkBlob* w, double x, double y, double z) {
  const double p[3] = {x, y, z};
  blob_write(w, p, sizeof p);
}

// The resolution is the number of pieces in a full turn, so 72 gives 18 pieces for a quarter turn.
int32_t arc_pieces(double sweep, int32_t resolution) {
  double n = std::round(std::fabs(sweep) * resolution / kOutlineTwoPi);
  // Written as a negated comparison so that a NaN sweep also ends up with 2 pieces; the upper
  // limit is applied before the conversion to an integer.
  if (!(n >= 2)) return 2;
  return n > 100000 ? 100000 : int32_t(n);
}

// n + 1 points from the start angle over the sweep, each rotated from the one before.
void tessellate_arc(TkBlob* w, const double c[3], double start, double sweep, double r,
                    int32_t resolution) {
  int32_t n = arc_pieces(sweep, resolution);
  // One sine and cosine pair serves all steps, as each point is the last one turned by sweep / n
  // about the centre. A negative sweep runs clockwise. Rounding adds up along the way, so the
  // final point may miss the exact end by a tiny amount.
  double x = r * std::cos(start), y = r * std::sin(start);
  double cs = std::cos(sweep / n), sn = std::sin(sweep / n);
  put_point(w, c[0] + x, c[1] + y, c[2]);
  for (int32_t i = 0; i < n; ++i) {
    double nx = x * cs - y * sn;
    y = x * sn + y * cs;
    x = nx;
    put_point(w, c[0] + x, c[1] + y, c[2]);
  }
}

void tessellate_ellipse(TkBlob* w, const TkEntityData* data, int32_t resolution) {
  double c[3], m[2];
  for (int i = 0; i < 3; ++i) c[i] = tk_data_get<double>(data, 8 * size_t(i));
  // Only x and y of the major axis are read, and the points are written with z 0: the ellipse is
  // treated as lying flat. The second half-axis is the first one's length times the ratio.
  m[0] = tk_data_get<double>(data, 24);
  m[1] = tk_data_get<double>(data, 32);
  double ratio = tk_data_get<double>(data, 48);
  double start = tk_data_get<double>(data, 56), end = tk_data_get<double>(data, 64);
  double a = std::hypot(m[0], m[1]), b = a * ratio;
  double theta = std::atan2(m[1], m[0]);
  // An end at or before the start means the arc passes the zero angle. A start of 4.71 and an end
  // of 1.57 become 4.71 to 7.85, a half turn, and equal angles give the whole ellipse.
  if (end <= start) end += kOutlineTwoPi;
  int32_t n = arc_pieces(end - start, resolution);
  double ct = std::cos(theta), st = std::sin(theta);
  for (int32_t i = 0; i <= n; ++i) {
    // Each parameter is worked out from the start, so unlike in tessellate_arc no error builds up
    // from point to point.
    double t = start + (end - start) * i / n;
    double x = a * std::cos(t), y = b * std::sin(t);
    put_point(w, c[0] + x * ct - y * st, c[1] + x * st + y * ct, 0.0);
  }
}

// The bulge belongs to the segment that leaves this vertex and is the tangent of a quarter of its
// included angle, negative for clockwise.
struct OutlineVertex {
  double x, y, z, bulge;
};

// The vertices in order; an arc to the next vertex where the bulge is not negligible, and back
// to the first after the last.
void tessellate_polyline(TkBlob* w, const std::vector<OutlineVertex>& v, int32_t resolution) {
  // A straight segment adds only its end point. An arc writes its own start as well, so the vertex
  // before it appears twice in a row in the outline.
  for (size_t i = 0; i < v.size(); ++i) {
    const OutlineVertex& prev = v[i ? i - 1 : 0];
    if (i == 0 || std::fabs(prev.bulge) < 5e-5) {
      put_point(w, v[i].x, v[i].y, v[i].z);
      continue;
    }
    // A bulge of 1 gives 4 * atan(1), a half turn, which is 36 pieces at resolution 72. The arc
    // lies flat at the height of the vertex it ends on.
    double angle = 4 * std::atan(prev.bulge), cx = 0, cy = 0, r = 0;
    const double p0[2] = {prev.x, prev.y}, p1[2] = {v[i].x, v[i].y};
    tk_arc_from_chord(p0, p1, angle, &cx, &cy, &r);
    const double c[3] = {cx, cy, v[i].z};
    tessellate_arc(w, c, std::atan2(prev.y - cy, prev.x - cx), angle, r, resolution);
  }
  // The closing segment is written only when it is an arc; a straight one is left for the reader
  // of the outline to imply.
  if (v.size() > 1 && std::fabs(v.back().bulge) >= 5e-5) {
    double angle = 4 * std::atan(v.back().bulge), cx = 0, cy = 0, r = 0;
    const double p0[2] = {v.back().x, v.back().y}, p1[2] = {v[0].x, v[0].y};
    tk_arc_from_chord(p0, p1, angle, &cx, &cy, &r);
    const double c[3] = {cx, cy, v[0].z};
    tessellate_arc(w, c, std::atan2(p0[1] - cy, p0[0] - cx), angle, r, resolution);
  }
}

}  // namespace

// Looks the entity up in the list, writes its points through a blob writer and returns the blob,
// which the caller then owns. The variables stand at the top because C++ forbids a goto to jump
// forward over initialised declarations in the same scope.
TkBlob* tk_entity_outline(TkDrawing* drawing, TkList* list, const TkHandle* clip) {
  if (!drawing || !list || !clip || tk_handle_is_null(clip)) return nullptr;
  auto* h = static_cast<TkEntityHeader*>(mem_alloc(sizeof(TkEntityHeader)));
  auto* d = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
  TkBlob* blob = nullptr;
  TkBlob* w = nullptr;
  std::vector<OutlineVertex> vertices;
  int32_t resolution = tk_get_curve_resolution();
  if (resolution < 4) resolution = 72;
  // The LWPOLYLINE kind is a number that each drawing assigns to its classes. A 0 is kept from
  // matching any entity by the lw test below.
  uint16_t lw = drawing->class_numbers[TK_CLASS_LWPOLYLINE];
  if (!h || !d || !tk_get_entity_by_handle(drawing, list, clip, h, d)) goto done;
  if (h->kind == TK_SPLINE && !(tk_state && tk_state->spline_outline)) goto done;
  if (h->kind != TK_CIRCLE && h->kind != TK_ELLIPSE && h->kind != TK_POLYLINE &&
      h->kind != TK_SPLINE &&
      h->kind != TK_REGION && h->kind != TK_3DSOLID && h->kind != TK_BODY &&
      !(lw && h->kind == lw))
    goto done;
  blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  w = blob ? blob_create(blob) : nullptr;
  if (!w) goto done;
  if (h->kind == TK_CIRCLE) {
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = tk_data_get<double>(d, 8 * size_t(i));
    tessellate_arc(w, c, 0.0, kOutlineTwoPi, tk_data_get<double>(d, 24), resolution);
  } else if (h->kind == TK_ELLIPSE) {
    tessellate_ellipse(w, d, resolution);
  } else if (h->kind == TK_SPLINE) {
    // The writer is closed before its blob is freed, and the null blob is what tells the caller
    // that the evaluation failed.
    if (!tk_state->spline_outline(drawing, d, w, resolution)) {
      blob_close(w);
      blob_free(blob);
      blob = nullptr;
      goto done;
    }
  } else if (h->kind == TK_REGION || h->kind == TK_3DSOLID || h->kind == TK_BODY) {
    tk_solid_outline(d, w, resolution);
  } else if (h->kind == TK_POLYLINE) {
    // The vertices follow their POLYLINE in the list, so this relies on the lookup having left the
    // list standing there. Each step overwrites h and d, and the polyline's own record is gone
    // after the first; the walk ends at the first entity that is not a VERTEX.
    while (entity_list_next(list, h, d) && h->kind == TK_VERTEX) {
      OutlineVertex v{tk_data_get<double>(d, 0), tk_data_get<double>(d, 8),
                      tk_data_get<double>(d, 16), tk_data_get<double>(d, 56)};
      // Vertices with this bit are dropped before the duplicate test, so the next vertex is never
      // compared with one of them.
      if (tk_data_get<uint16_t>(d, TK_VERTEX_FLAGS) & 16) continue;
      // Of neighbouring vertices at the same place the first is kept, together with its bulge.
      if (!vertices.empty() && vertices.back().x == v.x && vertices.back().y == v.y &&
          vertices.back().z == v.z)
        continue;
      vertices.push_back(v);
    }
    tessellate_polyline(w, vertices, resolution);
  } else {
    uint16_t flags = tk_data_get<uint16_t>(d, TK_LWPOLYLINE_FLAGS);
    uint32_t n = tk_data_get<uint32_t>(d, TK_LWPOLYLINE_COUNT);
    double z = (flags & TK_LWPL_ELEVATION) ? tk_data_get<double>(d, TK_LWPOLYLINE_ELEVATION) : 0;
    TkBlob* stored = tk_data_blob(d, TK_LWPOLYLINE_VERTICES);
    TkBlob* r = stored ? blob_open_read(stored) : nullptr;
    // A vertex is stored as x and y, then a bulge and then two widths if the flags say so, at most
    // 40 bytes. The widths are read only to reach the next vertex. A blob that ends early keeps
    // the vertices read whole so far.
    for (uint32_t i = 0; r && i < n; ++i) {
      double xy[2], bulge = 0, widths[2];
      if (!blob_read(r, xy, sizeof xy)) break;
      if ((flags & TK_LWPL_BULGES) && !blob_read(r, &bulge, sizeof bulge)) break;
      if ((flags & TK_LWPL_WIDTHS) && !blob_read(r, widths, sizeof widths)) break;
      OutlineVertex v{xy[0], xy[1], z, bulge};
      if (!vertices.empty() && vertices.back().x == v.x && vertices.back().y == v.y) continue;
      vertices.push_back(v);
    }
    if (r) blob_close(r);
    tessellate_polyline(w, vertices, resolution);
  }
  // Points may still be lost when the writer is closed, so a failure here discards the whole
  // outline.
  if (!blob_close_write(w)) {
    blob_free(blob);
    blob = nullptr;
  }
done:
  mem_free(h);
  mem_free(d);
  return blob;
}
