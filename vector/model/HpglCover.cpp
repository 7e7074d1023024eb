// Whether one HP-GL fill lies within another, weighed exactly on whole thousandths of a plotter
// unit with 128-bit products. The outer fill must be a simple polygon (its closed region is then
// what any fill rule paints, and what lies outside it is one connected piece reaching infinity):
// so the inner fill paints nothing outside it exactly when every segment of the inner buffer lies
// in the closed region. A segment is followed from its start, which must be inside or on the
// ring; it can only leave the region where it meets the boundary, which is where it is weighed:
// crossing an edge, or going on from a vertex or from an edge it starts on in a direction that
// points out of the region there.
#include "vector/model/HpglCover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Wide = __int128;

struct IPoint {
  int64_t x, y;
  bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const IPoint& o) const { return !(*this == o); }
};

// Coordinates within this of the origin keep every product below inside 128 bits.
constexpr int64_t kLargest = int64_t(1) << 40;

// The whole number of thousandths a point of the output was made from, when it was made so.
bool WholePoint(const HpglPoint& p, IPoint* out) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  const double fx = std::nearbyint(p.x / kHpglMmPerThousandth);
  const double fy = std::nearbyint(p.y / kHpglMmPerThousandth);
  if (std::fabs(fx) > double(kLargest) || std::fabs(fy) > double(kLargest)) return false;
  const IPoint q{int64_t(fx), int64_t(fy)};
  if (double(q.x) * kHpglMmPerThousandth != p.x || double(q.y) * kHpglMmPerThousandth != p.y)
    return false;
  *out = q;
  return true;
}

Wide CrossV(IPoint u, IPoint v) { return Wide(u.x) * v.y - Wide(u.y) * v.x; }
Wide Dot(IPoint u, IPoint v) { return Wide(u.x) * v.x + Wide(u.y) * v.y; }
IPoint Minus(IPoint a, IPoint b) { return {a.x - b.x, a.y - b.y}; }
int Orient(IPoint o, IPoint a, IPoint b) {
  const Wide c = CrossV(Minus(a, o), Minus(b, o));
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}
// Whether p, on the line through a and b, lies on the closed segment between them.
bool Between(IPoint a, IPoint b, IPoint p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}
// Whether two closed segments have any point in common.
bool Meet(IPoint p1, IPoint p2, IPoint q1, IPoint q2) {
  const int o1 = Orient(p1, p2, q1), o2 = Orient(p1, p2, q2);
  const int o3 = Orient(q1, q2, p1), o4 = Orient(q1, q2, p2);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Between(p1, p2, q1)) || (o2 == 0 && Between(p1, p2, q2)) ||
         (o3 == 0 && Between(q1, q2, p1)) || (o4 == 0 && Between(q1, q2, p2));
}

// The vertices of each sub-polygon of a buffer in order, a segment's start left out where it is
// the end of the one before. False for an arc or a point that is not whole.
bool Loops(const std::vector<HpglPoint>& buffer, std::vector<std::vector<IPoint>>* loops,
           bool* gap) {
  *gap = false;
  std::vector<IPoint> loop;
  for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
    if (HpglIsMarker(buffer[i + 1])) {
      if (!loop.empty()) loops->push_back(std::move(loop));
      loop.clear();
      continue;
    }
    if (HpglIsArcCentre(buffer[i])) return false;
    IPoint a, b;
    if (!WholePoint(buffer[i], &a) || !WholePoint(buffer[i + 1], &b)) return false;
    if (loop.empty() || loop.back() != a) {
      if (!loop.empty()) *gap = true;
      loop.push_back(a);
    }
    if (b != loop.back()) loop.push_back(b);
  }
  if (!loop.empty()) loops->push_back(std::move(loop));
  return true;
}

// A simple polygon turned counter-clockwise, its edges listed by bands of y so that a point or a
// segment is weighed against the edges beside it only. Every edge looked at is a step.
class Ring {
 public:
  Ring(size_t most_steps) : most_(most_steps) {}

  // False when the loop is not a simple polygon of some area (or weighing it takes too long).
  bool Take(std::vector<IPoint> loop) {
    if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    // A slit out and back (a wedge of a whole turn runs from its centre to the arc and back
    // along the same line) encloses nothing under any fill rule.
    for (const IPoint& p : loop) {
      v_.push_back(p);
      while (v_.size() >= 3 && v_[v_.size() - 3] == v_.back()) v_.resize(v_.size() - 2);
    }
    for (;;) {
      const size_t n = v_.size();
      if (n >= 3 && v_[n - 2] == v_[0]) {
        v_.resize(n - 2);
      } else if (n >= 3 && v_[n - 1] == v_[1]) {
        v_.erase(v_.begin(), v_.begin() + 2);
      } else if (n >= 2 && v_[n - 1] == v_[0]) {
        v_.pop_back();
      } else {
        break;
      }
      if (!Spend(n)) return false;
    }
    const size_t n = v_.size();
    if (n < 3) return false;
    Wide area = 0;
    for (size_t i = 0; i < n; ++i) area += CrossV(v_[i], v_[Next(i)]);
    if (area == 0) return false;
    if (area < 0) std::reverse(v_.begin(), v_.end());
    if (!Index()) return false;
    // An edge that turns back along the one before it, or that meets any edge not beside it,
    // leaves the ring no simple polygon.
    for (size_t i = 0; i < n; ++i) {
      const IPoint a = Minus(v_[Next(i)], v_[i]), b = Minus(v_[Prev(i)], v_[i]);
      if (CrossV(a, b) == 0 && Dot(a, b) > 0) return false;
    }
    for (size_t i = 0; i < n; ++i) {
      const IPoint p = v_[i], q = v_[Next(i)];
      bool meets = false;
      Near(std::min(p.y, q.y), std::max(p.y, q.y), [&](size_t j) {
        if (j <= i || j == Next(i) || Next(j) == i) return false;
        meets = Meet(p, q, v_[j], v_[Next(j)]);
        return meets;
      });
      if (meets || over_) return false;
    }
    return true;
  }

  // Whether the closed segment from a to b lies in the closed region.
  bool Holds(IPoint a, IPoint b) {
    if (!InsideOrOn(a)) return false;
    if (a == b) return true;
    const IPoint d = Minus(b, a);
    bool out = false;
    Near(std::min(a.y, b.y), std::max(a.y, b.y), [&](size_t i) {
      const IPoint u = v_[i], w = v_[Next(i)];
      const int o1 = Orient(a, b, u), o2 = Orient(a, b, w);
      const int o3 = Orient(u, w, a), o4 = Orient(u, w, b);
      if (o1 * o2 < 0 && o3 * o4 < 0) out = true;
      // Going on from a vertex on the segment, or from the inside of an edge it starts on.
      else if (o1 == 0 && u != b && Between(a, b, u) && !InCone(i, d)) out = true;
      else if (o3 == 0 && a != u && a != w && Between(u, w, a) && CrossV(Minus(w, u), d) < 0)
        out = true;
      return out;
    });
    return !out && !over_;
  }

 private:
  size_t Next(size_t i) const { return i + 1 == v_.size() ? 0 : i + 1; }
  size_t Prev(size_t i) const { return i == 0 ? v_.size() - 1 : i - 1; }
  bool Spend(size_t n) {
    steps_ += n;
    if (steps_ > most_) over_ = true;
    return !over_;
  }

  // The region near vertex i lies counter-clockwise from its outgoing edge to its incoming one.
  bool InCone(size_t i, IPoint d) const {
    const IPoint a = Minus(v_[Next(i)], v_[i]), b = Minus(v_[Prev(i)], v_[i]);
    const Wide turn = CrossV(a, b);
    if (turn > 0) return CrossV(a, d) >= 0 && CrossV(d, b) >= 0;
    if (turn < 0) return !(CrossV(b, d) > 0 && CrossV(d, a) > 0);
    return CrossV(a, d) >= 0;  // a straight vertex: the side of its line
  }

  bool InsideOrOn(IPoint q) {
    bool in = false, on = false;
    Near(q.y, q.y, [&](size_t i) {
      const IPoint u = v_[i], w = v_[Next(i)];
      const int o = Orient(u, w, q);
      if (o == 0 && Between(u, w, q)) return on = true;
      if ((u.y > q.y) != (w.y > q.y) && (w.y > u.y ? o > 0 : o < 0)) in = !in;
      return false;
    });
    return !over_ && (on || in);
  }

  size_t Band(int64_t y) const {
    y = std::clamp(y, y0_, y1_);
    return size_t(Wide(y - y0_) * Wide(bands_) / (Wide(y1_) - y0_ + 1));
  }

  // Lists every edge under each band of y it spans.
  bool Index() {
    const size_t n = v_.size();
    y0_ = y1_ = v_[0].y;
    for (const IPoint& p : v_) {
      y0_ = std::min(y0_, p.y);
      y1_ = std::max(y1_, p.y);
    }
    bands_ = n;
    first_.assign(bands_ + 1, 0);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
      const int64_t lo = std::min(v_[i].y, v_[Next(i)].y), hi = std::max(v_[i].y, v_[Next(i)].y);
      for (size_t b = Band(lo), e = Band(hi); b <= e; ++b) ++first_[b + 1];
      total += Band(hi) - Band(lo) + 1;
      if (!Spend(Band(hi) - Band(lo) + 1)) return false;
    }
    for (size_t b = 0; b < bands_; ++b) first_[b + 1] += first_[b];
    edges_.assign(total, 0);
    std::vector<size_t> at(first_.begin(), first_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
      const int64_t lo = std::min(v_[i].y, v_[Next(i)].y), hi = std::max(v_[i].y, v_[Next(i)].y);
      for (size_t b = Band(lo), e = Band(hi); b <= e; ++b) edges_[at[b]++] = uint32_t(i);
    }
    seen_.assign(n, 0);
    return true;
  }

  // Calls fn(i) once for each edge whose y range meets [lo, hi], until it returns true or the
  // steps run out.
  template <typename Fn>
  void Near(int64_t lo, int64_t hi, Fn&& fn) {
    if (hi < y0_ || lo > y1_ || over_) return;
    ++mark_;
    for (size_t b = Band(lo), e = Band(hi); b <= e; ++b) {
      for (size_t k = first_[b]; k < first_[b + 1]; ++k) {
        const uint32_t i = edges_[k];
        if (seen_[i] == mark_) continue;
        seen_[i] = mark_;
        if (!Spend(1)) return;
        const int64_t elo = std::min(v_[i].y, v_[Next(i)].y);
        const int64_t ehi = std::max(v_[i].y, v_[Next(i)].y);
        if (elo <= hi && ehi >= lo && fn(i)) return;
      }
    }
  }

  std::vector<IPoint> v_;
  int64_t y0_ = 0, y1_ = 0;
  size_t bands_ = 0;
  std::vector<size_t> first_;    // where each band's edges start in edges_
  std::vector<uint32_t> edges_;  // the edges of each band in turn
  std::vector<size_t> seen_;     // the last look that met each edge
  size_t mark_ = 0;
  size_t steps_ = 0, most_;
  bool over_ = false;
};

}  // namespace

bool HpglFillWithin(const std::vector<HpglPoint>& outer, const std::vector<HpglPoint>& inner,
                    size_t most_steps) {
  std::vector<std::vector<IPoint>> ring, loops;
  bool gap = false;
  if (!Loops(outer, &ring, &gap) || gap || ring.size() != 1) return false;
  const std::vector<IPoint>& o = ring[0];
  if (o.size() < 4 || o.front() != o.back()) return false;
  if (!Loops(inner, &loops, &gap) || loops.empty()) return false;
  Ring r(most_steps);
  if (!r.Take(o)) return false;
  // Every segment of the inner buffer, and every line that would join two of its segments or
  // close a sub-polygon, whether the fill is painted along such lines or not.
  for (const std::vector<IPoint>& loop : loops)
    for (size_t i = 0; i < loop.size(); ++i)
      if (!r.Holds(loop[i], loop[i + 1 == loop.size() ? 0 : i + 1])) return false;
  return true;
}
