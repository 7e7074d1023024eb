// Polylines: bulges expanded into sub-arcs, wide segments as quadrilaterals joined by mitres (or
// left open with a notch where a mitre would spike), thin segments through the linetype walk,
// and the two mesh forms (M x N polygon mesh, polyface mesh). The dispatcher collects the
// vertices; this file only turns them into pieces.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/core/hdr.h"
#include "toolkit/core/matrix.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_geom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kMitreMin = 0.50536052;
constexpr double kStraightOn = 3.014240230182893;

double reduce(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// One straight piece of the polyline after bulges were expanded.
struct Seg {
  double a[3], b[3];
  double w0, w1;
  double d0, d1;  // perpendicular directions at either end, TK_NO_DIRECTION when chordal
  bool arc;
  double length;  // 0 for straight segments, else the on-screen arc length
  double radius;  // of the arc a sub-arc belongs to
  double ls[3], rs[3], le[3], re[3];  // corner points
};

void corners(Seg& s) {
  double chord = std::atan2(s.b[1] - s.a[1], s.b[0] - s.a[0]) + kPi / 2;
  chord = reduce(chord);
  double d0 = s.d0 == TK_NO_DIRECTION ? chord : reduce(s.d0);
  double d1 = s.d1 == TK_NO_DIRECTION ? chord : reduce(s.d1);
  auto left = [&](double d) {
    double diff = std::fabs(d - chord);
    if (diff >= kPi / 2 && diff <= 3 * kPi / 2) d = reduce(d + kPi);
    return d;
  };
  d0 = left(d0);
  d1 = left(d1);
  double h0 = s.w0 / 2, h1 = s.w1 / 2;
  for (int i = 0; i < 3; ++i) s.ls[i] = s.rs[i] = s.a[i];
  for (int i = 0; i < 3; ++i) s.le[i] = s.re[i] = s.b[i];
  s.ls[0] += std::cos(d0) * h0;
  s.ls[1] += std::sin(d0) * h0;
  s.rs[0] -= std::cos(d0) * h0;
  s.rs[1] -= std::sin(d0) * h0;
  s.le[0] += std::cos(d1) * h1;
  s.le[1] += std::sin(d1) * h1;
  s.re[0] -= std::cos(d1) * h1;
  s.re[1] -= std::sin(d1) * h1;
}


double join_min_angle(const Seg& s, const Seg& t) {
  double w = (std::fabs(s.w0 - s.w1) + std::fabs(t.w0 - t.w1)) / 2;
  double l1 = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
  double l2 = std::hypot(t.b[0] - t.a[0], t.b[1] - t.a[1]);
  if (w == 0 || l1 < 1e-13 || l2 < 1e-13) return kMitreMin;
  double lo = std::fmin(l1, l2), hi = std::fmax(l1, l2);
  return kMitreMin + std::sqrt(hi / lo) * w / hi;
}

// Whether the corner between s and t is mitred.
bool mitred(const Seg& s, const Seg& t) {
  double angle = regen_angle_at(s.a, s.b, t.b);
  if (angle < join_min_angle(s, t)) return false;
  if (s.w1 != 0 && t.w0 == 0) return false;
  if (s.arc != t.arc) return false;
  if (angle > kStraightOn && s.w1 != t.w0) return false;
  return true;
}

// The arc from `from` to `to` by from's bulge: its centre, radius and included angle, and the
// number of pieces it is drawn in (0 when it is no arc: a straight segment, or ends too close
// or too far apart for a circle).
int32_t arc_of(const TkPlineVertex& from, const TkPlineVertex& to, double* cx, double* cy,
               double* r, double* theta) {
  double b = from.bulge;
  if (b == 0 || !std::isfinite(b)) return 0;
  if (std::fabs(from.point[0] - to.point[0]) < 1e-6 &&
      std::fabs(from.point[1] - to.point[1]) < 1e-6)
    return 0;
  *theta = 4 * std::atan(b);
  double p0[2] = {from.point[0], from.point[1]}, p1[2] = {to.point[0], to.point[1]};
  tk_arc_from_chord(p0, p1, *theta, cx, cy, r);
  if (!std::isfinite(*cx) || !std::isfinite(*cy) || !std::isfinite(*r)) return 0;
  return regen_arc_segments(*theta, *r,
                            regen_curve_resolution(tk_display_callbacks->scratch_header));
}

// Hands the pieces of the segment from `from` to `to` (bulges expanded into sub-arcs) to
// `take(Seg&)` in order; stops when it answers false. False then.
template <typename Take>
bool expand(const TkPlineVertex& from, const TkPlineVertex& to, Take&& take) {
  double b = from.bulge;
  if (b == 0 || !std::isfinite(b)) {
    Seg s{};
    std::memcpy(s.a, from.point, sizeof s.a);
    std::memcpy(s.b, to.point, sizeof s.b);
    s.w0 = from.start_width;
    s.w1 = from.end_width;
    s.d0 = s.d1 = TK_NO_DIRECTION;
    return take(s);
  }
  double cx, cy, r, theta;
  int32_t n = arc_of(from, to, &cx, &cy, &r, &theta);
  if (n <= 0) return true;
  double a0 = std::atan2(from.point[1] - cy, from.point[0] - cx);
  double step = theta / n;
  double wstep = (from.end_width - from.start_width) / n;
  double w = from.start_width;
  double prev[3] = {from.point[0], from.point[1], from.point[2]};
  for (int32_t i = 0; i < n; ++i) {
    Seg s{};
    double a = a0 + step * (i + 1);
    std::memcpy(s.a, prev, sizeof prev);
    if (i + 1 == n) {
      std::memcpy(s.b, to.point, sizeof s.b);
      s.b[2] = from.point[2];
    } else {
      s.b[0] = cx + r * std::cos(a);
      s.b[1] = cy + r * std::sin(a);
      s.b[2] = from.point[2];
    }
    s.w0 = std::fmin(w, 2 * r);
    s.w1 = std::fmin(w + wstep, 2 * r);
    w += wstep;
    s.d0 = a0 + step * i;
    s.d1 = a;
    s.arc = true;
    s.length = std::fabs(theta) * r;
    s.radius = r;
    std::memcpy(prev, s.b, sizeof prev);
    if (!take(s)) return false;
  }
  return true;
}

// The vertices a polyline is drawn through, read from its source one at a time: a repeated
// vertex only hands its widths to the one before it, a closed polyline of two or more comes back
// to its first, and a 3D one has neither bulges nor widths. Only the vertex being merged and the
// first are held, so that a polyline of millions of vertices takes no memory of its own.
class KeptVertices {
 public:
  KeptVertices(TkPlineSource* source, bool closed, bool is_3d)
      : m_source(source), m_closed(closed), m_is_3d(is_3d) {}

  // Starts again from the first vertex.
  void Restart() {
    m_source->restart();
    m_have_pending = m_source->next(&m_pending);
    m_kept = 0;
    m_closed_out = false;
  }

  bool Next(TkPlineVertex* out) {
    while (m_have_pending) {
      TkPlineVertex next;
      m_have_pending = m_source->next(&next);
      if (m_have_pending &&
          std::memcmp(m_pending.point, next.point, sizeof next.point) == 0) {
        m_pending.start_width = next.start_width;
        m_pending.end_width = next.end_width;
        continue;
      }
      *out = m_pending;
      if (m_kept++ == 0) m_first = m_pending;
      if (m_have_pending) m_pending = next;
      Flatten(out);
      return true;
    }
    if (m_closed && m_kept > 1 && !m_closed_out) {
      m_closed_out = true;
      *out = m_first;
      Flatten(out);
      return true;
    }
    return false;
  }

 private:
  void Flatten(TkPlineVertex* v) const {
    if (m_is_3d) v->bulge = 0, v->start_width = v->end_width = 0;
  }

  TkPlineSource* m_source;  // borrowed
  bool m_closed, m_is_3d;
  TkPlineVertex m_pending{}, m_first{};
  bool m_have_pending = false, m_closed_out = false;
  size_t m_kept = 0;
};

// Vertices read between two units of work charged to the pass: reading and expanding a vertex
// costs a few hundred instructions, and a polyline of millions of them must reach the pass's
// look at the queue while no piece of it is drawn yet.
constexpr uint32_t kVerticesPerUnit = 16;

// The part of a polyline's progress its first walk (the one that learns whether a piece is
// wide, drawing nothing) stands for: about what it costs beside the walk that draws.
constexpr double kProbeShare = 0.2;

// Hands every piece of the polyline, widths below the pass's thin width made 0, to take(Seg&)
// in order, from the first vertex; stops early when take answers false or the pass is stopped.
// False when stopped so.
template <typename Take>
bool for_each_piece(TkDrawing* drawing, KeptVertices& kept, Take&& take) {
  const double thin = tk_regen.thin_width;
  kept.Restart();
  TkPlineVertex from, to;
  if (!kept.Next(&from)) return true;
  uint32_t read = 0;
  while (kept.Next(&to)) {
    if (++read == kVerticesPerUnit) {
      read = 0;
      regen_progress_advance(kVerticesPerUnit);
      regen_count_work(drawing, 1);
    }
    if (!regen_continue) return false;
    const bool whole = expand(from, to, [&](Seg& s) {
      if (s.w0 < thin) s.w0 = 0;
      if (s.w1 < thin) s.w1 = 0;
      return take(s);
    });
    if (!whole) return false;
    from = to;
  }
  return true;
}

// Its vertices in one array: the source of a polyline whose vertices the caller holds.
class ArrayVertices : public TkPlineSource {
 public:
  ArrayVertices(const TkPlineVertex* vertices, int32_t count)
      : m_vertices(vertices), m_count(count) {}
  void restart() override { m_next = 0; }
  bool next(TkPlineVertex* out) override {
    if (m_next >= m_count) return false;
    *out = m_vertices[m_next++];
    return true;
  }
  uint64_t count() const override { return uint64_t(m_count > 0 ? m_count : 0); }

 private:
  const TkPlineVertex* m_vertices;  // the caller's
  int32_t m_count;
  int32_t m_next = 0;
};

// The pass's state of a polyline being drawn, set back on every way out.
struct PlineActive {
  PlineActive(bool is_3d, bool plinegen) {
    TkRegenContext& r = tk_regen;
    ltype_drop_wide();
    r.pline_active = 1;
    r.pline_3d = is_3d ? 1 : 0;
    r.restart_at_vertices = plinegen ? 0 : 1;
  }
  ~PlineActive() {
    tk_regen.pline_active = 0;
    tk_regen.pline_3d = 0;
  }
};

// Joins: the end pair of s meets the start pair of t at the mitre, or stays open.
void join(Seg& s, Seg& t) {
  if (std::fabs(s.a[0] - s.b[0]) == 0 && std::fabs(s.a[1] - s.b[1]) == 0) return;
  if (!mitred(s, t)) return;
  double l[3], rr[3];
  if (line_intersect(s.ls, s.le, t.ls, t.le, l) && line_intersect(s.rs, s.re, t.rs, t.re, rr)) {
    // The mitre stands at the corner vertex, at its height: a segment that climbs would put
    // it above or below the vertex by the little it overshoots or falls short of it.
    l[2] = rr[2] = s.b[2];
    std::memcpy(s.le, l, sizeof l);
    std::memcpy(t.ls, l, sizeof l);
    std::memcpy(s.re, rr, sizeof rr);
    std::memcpy(t.rs, rr, sizeof rr);
  }
}

}  // namespace

int16_t regen_polyline(TkDrawing* drawing, const TkPlineVertex* vertices, int32_t count,
                       bool closed, bool plinegen, bool is_3d, const double base[16],
                       TkConstViewMatrices matrices, const TkLinetypeRecord* linetype) {
  if (count <= 0) return 1;
  ArrayVertices source(vertices, count);
  return regen_polyline_from(drawing, &source, closed, plinegen, is_3d, base, matrices,
                             linetype);
}

// The polyline is walked from its source once to learn whether any piece is wide, and drawn in
// a second walk, each piece as soon as the next one has given it its mitre; a closed wide one
// first walks its pieces once more, drawing nothing, for the mitre its last piece gives its
// first. Each walk computes every piece as the others do, so what is drawn is what a polyline
// held whole would draw, with no more than two pieces held at a time.
int16_t regen_polyline_from(TkDrawing* drawing, TkPlineSource* source, bool closed,
                            bool plinegen, bool is_3d, const double base[16],
                            TkConstViewMatrices matrices, const TkLinetypeRecord* linetype) {
  TkRegenContext& r = tk_regen;
  KeptVertices kept(source, closed, is_3d);
  // Each walk is a stage of the polyline's progress, in its vertices, when the polyline is an
  // entity of its own (not a part of one that tells its own).
  const uint64_t vertices = r.stage_total == 0 ? source->count() : 0;
  auto stage = [vertices](double from, double to) {
    if (vertices) regen_progress_stage(from, to, vertices);
  };
  bool any_wide = false;
  stage(0, kProbeShare);
  if (!for_each_piece(drawing, kept, [&](Seg& s) {
        any_wide = s.w0 != 0 || s.w1 != 0;
        return !any_wide;
      }) &&
      !any_wide)
    return 1;
  PlineActive active(is_3d, plinegen);
  int32_t run = ++r.run_counter;
  if (!any_wide) {
    stage(kProbeShare, 1);
    for_each_piece(drawing, kept, [&](Seg& s) {
      if (!plinegen) run = ++r.run_counter;
      double a[3], b[3];
      std::memcpy(a, s.a, sizeof a);
      std::memcpy(b, s.b, sizeof b);
      regen_line(drawing, a, b, base, matrices, linetype, drawing, nullptr, run, 0.0);
      return true;
    });
    return 1;
  }
  const TkHeader* hdr = drawing->header;
  bool fill = !hdr || hdr->fillmode != 0;
  bool dashes = linetype && linetype->element_count > 0 &&
                tk_handle_compare(&linetype->handle, &r.continuous_handle) != 0;
  auto draw = [&](Seg& s) {
    if (s.w0 == 0 && s.w1 == 0) {
      regen_line(drawing, s.a, s.b, base, matrices, linetype, drawing, nullptr, run, 0.0);
      return;
    }
    if (s.a[0] == s.b[0] && s.a[1] == s.b[1]) return;
    // Twist: a mitre that crossed over gives end points on the wrong sides.
    if (segment_intersect(s.le, s.ls, s.re, s.rs)) {
      double t[3];
      std::memcpy(t, s.le, sizeof t);
      std::memcpy(s.le, s.re, sizeof t);
      std::memcpy(s.re, t, sizeof t);
    }
    // A pattern finer than 4 device units across the segment's width is drawn solid. Along a
    // wide arc the pattern is laid shorter, the more so the wider the arc is against its radius,
    // so that its dashes stay apart on the inner side.
    bool fine = false;
    const double saved_ltscale = r.ltscale;
    if (dashes && hdr && hdr->psltscale != 1) {
      double ltscale = r.ltscale != 0 ? r.ltscale : 1.0;
      double ratio = s.w0 != 0 && s.w1 != 0 ? std::fmin(s.w0, s.w1) / ltscale : 0.0;
      if (ratio != 0 && s.arc && s.radius > 0) {
        ltscale *= (s.radius - (ratio / 2 - ratio * ratio / (8 * s.radius))) / s.radius;
        r.ltscale = ltscale;
      }
      double scale = ratio != 0 ? 2 * ltscale * r.vp_scale[0] * ratio : ltscale * r.vp_scale[0];
      fine = scale < 4.0 && !(r.state && r.state->paper_space);
    }
    if (dashes && !fine) {
      TkWidthRecord w{s.w0, s.w1, 0, s.d0, s.d1};
      double a[3], b[3];
      std::memcpy(a, s.a, sizeof a);
      std::memcpy(b, s.b, sizeof b);
      regen_line(drawing, a, b, base, matrices, linetype, drawing, &w, run, s.length);
    } else if (!fill) {
      const double* q[4] = {s.rs, s.ls, s.le, s.re};
      for (int i = 0; i < 4; ++i) {
        double a[3], b[3];
        std::memcpy(a, q[i], sizeof a);
        std::memcpy(b, q[(i + 1) % 4], sizeof b);
        regen_line(drawing, a, b, base, matrices, nullptr, drawing, nullptr, ++r.run_counter, 0);
      }
    } else {
      double c[4][3];
      std::memcpy(c[0], s.ls, sizeof c[0]);
      std::memcpy(c[1], s.rs, sizeof c[1]);
      std::memcpy(c[2], s.re, sizeof c[2]);
      std::memcpy(c[3], s.le, sizeof c[3]);
      regen_fill_quad(drawing, c, matrices);
    }
    r.ltscale = saved_ltscale;
  };
  // A closed polyline's last piece gives its first the mitre between them, and the first is
  // drawn first: a walk that draws nothing finds the first piece as its join with the second
  // leaves it and the last as its join with the one before leaves it, and joins the two.
  bool closing = false;
  Seg first{}, first_closed{};
  if (closed) {
    size_t n = 0;
    Seg held{};
    stage(kProbeShare, 2 * kProbeShare);
    if (!for_each_piece(drawing, kept, [&](Seg& s) {
          corners(s);
          if (n > 0) {
            join(held, s);
            if (n == 1) first = held;
          }
          held = s;
          ++n;
          return true;
        }))
      return 1;
    if (n > 1) {
      closing = true;
      first_closed = first;
      join(held, first_closed);
    }
  }
  // Each piece is drawn once the next has given it its mitre.
  size_t i = 0;
  Seg held{};
  stage(closed ? 2 * kProbeShare : kProbeShare, 1);
  if (!for_each_piece(drawing, kept, [&](Seg& s) {
        corners(s);
        if (i > 0) {
          join(held, s);
          if (i == 1 && closing) {
            std::memcpy(held.ls, first_closed.ls, sizeof held.ls);
            std::memcpy(held.rs, first_closed.rs, sizeof held.rs);
          }
          draw(held);
        }
        held = s;
        ++i;
        return true;
      }))
    return 1;
  if (i > 0) {
    if (closing) join(held, first);
    draw(held);
  }
  // The last wide dash was held back for a join that no further piece asks for.
  if (dashes)
    for (int v = 0; v < TK_MAX_VIEWPORTS && v < (r.viewport_count ? r.viewport_count : 1); ++v)
      ltype_flush_wide_viewport(drawing, matrices, v);
  return 1;
}

namespace {

// regen_polyface over vertices held in an array or in blocks.
template <typename Vertices>
void polyface(TkDrawing* drawing, const Vertices& vertices, int32_t vertex_count,
              const int16_t (*faces)[4], int32_t face_count, const double base[16],
              TkConstViewMatrices matrices, const TkLinetypeRecord* linetype,
              const int16_t* face_colours, int16_t colour) {
  const TkHeader* hdr = drawing->header;
  bool all_edges = hdr && hdr->splframe != 0;
  tk_regen.pline_3d = 1;
  const int16_t* map = tk_display_callbacks->colour_map;
  // Its faces are the stage of its progress when it is an entity of its own; they are read at
  // the pace of a light polyline's vertices, whether their edges show or not.
  if (tk_regen.stage_total == 0 && face_count > 0) regen_progress_stage(0, 1, uint64_t(face_count));
  uint32_t read = 0;
  for (int32_t f = 0; f < face_count && regen_continue; ++f) {
    if (++read == kVerticesPerUnit) {
      read = 0;
      regen_progress_advance(kVerticesPerUnit);
      regen_prepare_work(drawing, 1);
    }
    if (face_colours) {
      int16_t c = face_colours[f] >= 0 ? face_colours[f] : colour;
      if (c >= 0) regen_set_color(drawing, map[c & 0xFF]);
    }
    int k = 0;
    int16_t idx[4];
    for (int i = 0; i < 4; ++i)
      if (faces[f][i] != 0) idx[k++] = faces[f][i];
    for (int i = 0; i < k; ++i) {
      int16_t from = idx[i], to = idx[(i + 1) % k];
      if (from < 0 && !all_edges) continue;
      int32_t a = std::abs(int32_t(from)), b = std::abs(int32_t(to));
      // Vertex numbers count from 1; anything outside the polyface's vertices is ignored.
      if (a < 1 || a > vertex_count || b < 1 || b > vertex_count) continue;
      double p[3], q[3];
      std::memcpy(p, vertices[a - 1].point, sizeof p);
      std::memcpy(q, vertices[b - 1].point, sizeof q);
      regen_line(drawing, p, q, base, matrices, linetype, drawing, nullptr,
                 ++tk_regen.run_counter, 0);
    }
  }
  if (face_colours && colour >= 0) regen_set_color(drawing, map[colour & 0xFF]);
  tk_regen.pline_3d = 0;
}

// regen_mesh over vertices held in an array or in blocks.
template <typename Vertices>
void mesh(TkDrawing* drawing, const Vertices& vertices, int32_t count, int32_t m, int32_t n,
          bool closed_m, bool closed_n, const double base[16], TkConstViewMatrices matrices,
          const TkLinetypeRecord* linetype) {
  if (m <= 0 || n <= 0 || int64_t(m) * n > count) return;
  tk_regen.pline_3d = 1;
  // Its vertices are the stage of its progress when it is an entity of its own.
  if (tk_regen.stage_total == 0) regen_progress_stage(0, 1, uint64_t(m) * uint64_t(n));
  uint32_t read = 0;
  auto line = [&](int32_t i, int32_t j) {
    double p[3], q[3];
    std::memcpy(p, vertices[i].point, sizeof p);
    std::memcpy(q, vertices[j].point, sizeof q);
    regen_line(drawing, p, q, base, matrices, linetype, drawing, nullptr, ++tk_regen.run_counter,
               0);
  };
  for (int32_t i = 0; i < m && regen_continue; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (++read == kVerticesPerUnit) {
        read = 0;
        regen_progress_advance(kVerticesPerUnit);
        regen_prepare_work(drawing, 1);
      }
      if (j + 1 < n)
        line(i * n + j, i * n + j + 1);
      else if (closed_n && n > 1)
        line(i * n + j, i * n);
      if (i + 1 < m)
        line(i * n + j, (i + 1) * n + j);
      else if (closed_m && m > 1)
        line(i * n + j, j);
    }
  tk_regen.pline_3d = 0;
}

}  // namespace

void regen_polyface(TkDrawing* drawing, const TkPlineVertex* vertices, int32_t vertex_count,
                    const int16_t (*faces)[4], int32_t face_count, const double base[16],
                    TkConstViewMatrices matrices, const TkLinetypeRecord* linetype,
                    const int16_t* face_colours, int16_t colour) {
  polyface(drawing, vertices, vertex_count, faces, face_count, base, matrices, linetype,
           face_colours, colour);
}

void regen_polyface(TkDrawing* drawing, const TkPlineVertices& vertices,
                    const int16_t (*faces)[4], int32_t face_count, const double base[16],
                    TkConstViewMatrices matrices, const TkLinetypeRecord* linetype,
                    const int16_t* face_colours, int16_t colour) {
  const int32_t count = vertices.size() < size_t(INT32_MAX) ? int32_t(vertices.size()) : INT32_MAX;
  polyface(drawing, vertices, count, faces, face_count, base, matrices, linetype, face_colours,
           colour);
}

void regen_mesh(TkDrawing* drawing, const TkPlineVertex* vertices, int32_t count, int32_t m,
                int32_t n, bool closed_m, bool closed_n, const double base[16],
                TkConstViewMatrices matrices, const TkLinetypeRecord* linetype) {
  mesh(drawing, vertices, count, m, n, closed_m, closed_n, base, matrices, linetype);
}

void regen_mesh(TkDrawing* drawing, const TkPlineVertices& vertices, int32_t m, int32_t n,
                bool closed_m, bool closed_n, const double base[16],
                TkConstViewMatrices matrices, const TkLinetypeRecord* linetype) {
  const int32_t count = vertices.size() < size_t(INT32_MAX) ? int32_t(vertices.size()) : INT32_MAX;
  mesh(drawing, vertices, count, m, n, closed_m, closed_n, base, matrices, linetype);
}
