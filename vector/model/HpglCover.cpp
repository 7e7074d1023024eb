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

namespace {

using Wide = __int128;
using IPoint = HpglWholePoint;

// Coordinates within this of the origin keep every product below inside 128 bits.
constexpr int64_t kLargest = int64_t(1) << 40;

// The whole number of thousandths a point of the output was made from, when it was made so.
bool WholePoint(const HpglPoint& p, IPoint* out) {
  const double fx = p.x * (1 / kHpglMmPerThousandth), fy = p.y * (1 / kHpglMmPerThousandth);
  // Also false for a point that is no number.
  if (!(std::fabs(fx) <= double(kLargest) && std::fabs(fy) <= double(kLargest))) return false;
  // Rounded to the nearest whole number; whichever way a half goes, the test below holds only
  // for the number the point was made from.
  const IPoint q{int64_t(fx + (fx < 0 ? -0.5 : 0.5)), int64_t(fy + (fy < 0 ? -0.5 : 0.5))};
  if (double(q.x) * kHpglMmPerThousandth != p.x || double(q.y) * kHpglMmPerThousandth != p.y)
    return false;
  *out = q;
  return true;
}

Wide CrossV(IPoint u, IPoint v) { return Wide(u.x) * v.y - Wide(u.y) * v.x; }
Wide Dot(IPoint u, IPoint v) { return Wide(u.x) * v.x + Wide(u.y) * v.y; }
IPoint Minus(IPoint a, IPoint b) { return {a.x - b.x, a.y - b.y}; }
// The side of the line from o to a that b lies on. Reckoned in doubles first (the differences
// are exact there): where the result is farther from 0 than its rounding can move it, its sign
// stands; otherwise it is reckoned again in whole numbers.
int Orient(IPoint o, IPoint a, IPoint b) {
  const IPoint u = Minus(a, o), v = Minus(b, o);
  const double l = double(u.x) * double(v.y), r = double(u.y) * double(v.x);
  const double bound = (std::fabs(l) + std::fabs(r)) * 1e-15;
  if (l - r > bound) return 1;
  if (r - l > bound) return -1;
  const Wide c = CrossV(u, v);
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}
// Whether p, on the line through a and b, lies on the closed segment between them.
bool Between(IPoint a, IPoint b, IPoint p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}
// Whether the boxes of two segments have any point in common: where they do not, neither do the
// segments.
bool BoxesMeet(IPoint p1, IPoint p2, IPoint q1, IPoint q2) {
  return std::max(p1.x, p2.x) >= std::min(q1.x, q2.x) &&
         std::max(q1.x, q2.x) >= std::min(p1.x, p2.x) &&
         std::max(p1.y, p2.y) >= std::min(q1.y, q2.y) &&
         std::max(q1.y, q2.y) >= std::min(p1.y, p2.y);
}
// Whether two closed segments have any point in common.
bool Meet(IPoint p1, IPoint p2, IPoint q1, IPoint q2) {
  if (!BoxesMeet(p1, p2, q1, q2)) return false;
  const int o1 = Orient(p1, p2, q1), o2 = Orient(p1, p2, q2);
  const int o3 = Orient(q1, q2, p1), o4 = Orient(q1, q2, p2);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Between(p1, p2, q1)) || (o2 == 0 && Between(p1, p2, q2)) ||
         (o3 == 0 && Between(q1, q2, p1)) || (o4 == 0 && Between(q1, q2, p2));
}

}  // namespace

// Calls fn(i) once for each edge whose y range meets [lo, hi], until it returns true or the steps
// run out.
template <typename Fn>
void HpglRing::Near(int64_t lo, int64_t hi, Fn&& fn) {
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

// Segment by segment, as the buffer holds them; false for an arc or a point that is not whole.
bool HpglRing::Loops(const std::vector<HpglPoint>& buffer, bool* gap) {
  *gap = false;
  points_.clear();
  starts_.clear();
  size_t start = 0;  // where the sub-polygon being read begins in points_
  for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
    if (HpglIsMarker(buffer[i + 1])) {
      if (points_.size() > start) starts_.push_back(start);
      start = points_.size();
      continue;
    }
    if (HpglIsArcCentre(buffer[i])) return false;
    const bool open = points_.size() > start;
    IPoint a, b;
    // A segment's start is most often the end of the one before, already made whole.
    const bool joined = i >= 2 && open && buffer[i].x == buffer[i - 1].x && buffer[i].y == buffer[i - 1].y;
    if (joined) {
      a = points_.back();
    } else if (!WholePoint(buffer[i], &a)) {
      return false;
    }
    if (!WholePoint(buffer[i + 1], &b)) return false;
    if (!open || points_.back() != a) {
      if (open) *gap = true;
      points_.push_back(a);
    }
    if (b != points_.back()) points_.push_back(b);
  }
  if (points_.size() > start) starts_.push_back(start);
  starts_.push_back(points_.size());  // the end of the last
  return true;
}

void HpglRing::Make(const std::vector<HpglPoint>& outer, size_t most_steps) {
  ready_ = false;
  most_ = most_steps;
  steps_ = 0;
  over_ = false;
  v_.clear();
  bool gap = false;
  if (!Loops(outer, &gap) || gap || starts_.size() != 2) return;
  const size_t n = points_.size();
  if (n < 4 || points_.front() != points_.back()) return;
  ready_ = Take(points_.data(), n);
}

bool HpglRing::Holds(const std::vector<HpglPoint>& inner, size_t most_steps) {
  if (!ready_) return false;
  steps_ = 0;
  most_ = most_steps;
  over_ = false;
  // A point beyond the region's box in millimetres is beyond it in whole thousandths: the
  // product of a whole number and the factor grows with the number.
  const double left = double(x0_) * kHpglMmPerThousandth;
  const double right = double(x1_) * kHpglMmPerThousandth;
  const double low = double(y0_) * kHpglMmPerThousandth;
  const double high = double(y1_) * kHpglMmPerThousandth;
  for (size_t i = 0; i + 1 < inner.size(); i += 2) {
    if (HpglIsMarker(inner[i + 1]) || HpglIsArcCentre(inner[i])) continue;
    for (const HpglPoint* p : {&inner[i], &inner[i + 1]})
      if (p->x < left || p->x > right || p->y < low || p->y > high) return false;
  }
  bool gap = false;
  if (!Loops(inner, &gap) || starts_.size() < 2) return false;
  for (const IPoint& p : points_)
    if (p.x < x0_ || p.x > x1_ || p.y < y0_ || p.y > y1_) return false;
  // Every segment of the inner buffer, and every line that would join two of its segments or
  // close a sub-polygon, whether the fill is painted along such lines or not.
  // A loop's first point must lie in the region; each segment that stays in it from there ends
  // in it, where the next begins.
  for (size_t l = 0; l + 1 < starts_.size(); ++l) {
    const IPoint* loop = points_.data() + starts_[l];
    const size_t count = starts_[l + 1] - starts_[l];
    if (!InsideOrOn(loop[0])) return false;
    for (size_t i = 0; i < count; ++i)
      if (!HoldsSegment(loop[i], loop[i + 1 == count ? 0 : i + 1])) return false;
  }
  return true;
}

bool HpglRing::Spend(size_t n) {
  steps_ += n;
  if (steps_ > most_) over_ = true;
  return !over_;
}

// False when the loop is not a simple polygon of some area (or weighing it takes too long).
bool HpglRing::Take(const IPoint* loop, size_t count) {
  if (count > 1 && loop[0] == loop[count - 1]) --count;
  // A slit out and back (a wedge of a whole turn runs from its centre to the arc and back along
  // the same line) encloses nothing under any fill rule.
  for (size_t k = 0; k < count; ++k) {
    const IPoint& p = loop[k];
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
  // A ring that turns left at every corner and round once only is convex, so simple: the
  // search for edges that meet is left out (a wedge's outline is one).
  size_t turns = 0;
  bool left = true;
  auto upper = [](IPoint d) { return d.y > 0 || (d.y == 0 && d.x > 0); };
  for (size_t i = 0; i < n && left; ++i) {
    const IPoint a = Minus(v_[Next(i)], v_[i]), b = Minus(v_[Next(Next(i))], v_[Next(i)]);
    left = CrossV(a, b) > 0 || (CrossV(a, b) == 0 && Dot(a, b) > 0);
    turns += !upper(a) && upper(b);
  }
  if (left && turns == 1) return true;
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

// Whether the closed segment from a, a point of the closed region, to b lies in the region.
bool HpglRing::HoldsSegment(IPoint a, IPoint b) {
  if (a == b) return true;
  const IPoint d = Minus(b, a);
  bool out = false;
  Near(std::min(a.y, b.y), std::max(a.y, b.y), [&](size_t i) {
    const IPoint u = v_[i], w = v_[Next(i)];
    if (!BoxesMeet(a, b, u, w)) return false;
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

// The region near vertex i lies counter-clockwise from its outgoing edge to its incoming one.
bool HpglRing::InCone(size_t i, IPoint d) const {
  const IPoint a = Minus(v_[Next(i)], v_[i]), b = Minus(v_[Prev(i)], v_[i]);
  const Wide turn = CrossV(a, b);
  if (turn > 0) return CrossV(a, d) >= 0 && CrossV(d, b) >= 0;
  if (turn < 0) return !(CrossV(b, d) > 0 && CrossV(d, a) > 0);
  return CrossV(a, d) >= 0;  // a straight vertex: the side of its line
}

bool HpglRing::InsideOrOn(IPoint q) {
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

// Bands of equal height; the product of a rounded quotient grows with y, so an edge is listed
// under every band that a look at any y of it asks for.
size_t HpglRing::Band(int64_t y) const {
  y = std::clamp(y, y0_, y1_);
  return std::min(bands_ - 1, size_t(double(y - y0_) * band_scale_));
}

// Lists every edge under each band of y it spans.
bool HpglRing::Index() {
  const size_t n = v_.size();
  x0_ = x1_ = v_[0].x;
  y0_ = y1_ = v_[0].y;
  for (const IPoint& p : v_) {
    x0_ = std::min(x0_, p.x);
    x1_ = std::max(x1_, p.x);
    y0_ = std::min(y0_, p.y);
    y1_ = std::max(y1_, p.y);
  }
  bands_ = n;
  band_scale_ = double(bands_) / (double(y1_ - y0_) + 1);
  first_.assign(bands_ + 1, 0);
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    const int64_t lo = std::min(v_[i].y, v_[Next(i)].y), hi = std::max(v_[i].y, v_[Next(i)].y);
    const size_t b = Band(lo), e = Band(hi);
    if (!Spend(e - b + 1)) return false;
    for (size_t k = b; k <= e; ++k) ++first_[k + 1];
    total += e - b + 1;
  }
  for (size_t b = 0; b < bands_; ++b) first_[b + 1] += first_[b];
  edges_.assign(total, 0);
  at_.assign(first_.begin(), first_.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    const int64_t lo = std::min(v_[i].y, v_[Next(i)].y), hi = std::max(v_[i].y, v_[Next(i)].y);
    for (size_t b = Band(lo), e = Band(hi); b <= e; ++b) edges_[at_[b]++] = uint32_t(i);
  }
  seen_.assign(n, 0);
  mark_ = 0;
  return true;
}
