// Whether one HP-GL solid fill lies wholly within another: the weighing behind the converter's
// fast road that leaves out a fill painted over, or painted again, in its own colour. The answer
// is exact on the plotter's integer coordinates (thousandths of a plotter unit), touching and
// collinear edges included, and errs only towards "not within": whatever cannot be weighed
// exactly, or within the steps allowed, is kept.
// Not for: deciding when a fill may be left out (the converter knows what was drawn between two
// fills and whether the fast road is taken), nor drawing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector/model/Hpgl.h"

// A point of the output as the whole thousandths of a unit it was made from.
struct HpglWholePoint {
  int64_t x, y;
  bool operator==(const HpglWholePoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const HpglWholePoint& o) const { return !(*this == o); }
};

// The outline of one fill made ready to have others weighed against it: the closed region of one
// sub-polygon of line segments that neither crosses nor touches itself (a slit that runs out and
// back along itself, as a wedge of a whole turn has, encloses nothing and is passed over). An
// outline that is not one (arcs, several sub-polygons, points that are no whole number of
// thousandths, more than the steps allowed to make it ready) holds nothing.
class HpglRing {
 public:
  HpglRing() = default;
  HpglRing(const std::vector<HpglPoint>& outer, size_t most_steps) { Make(outer, most_steps); }

  // Makes the ring the outline of `outer` anew. The memory of the outline before is kept for
  // it: a plot weighs tens of thousands of fills in turn, and a heap that hands out and takes
  // back a dozen blocks for each (Windows') slows down as they scatter.
  void Make(const std::vector<HpglPoint>& outer, size_t most_steps);

  // Whether every point that the fill of `inner` paints (its buffer's line segments, any number
  // of closed sub-polygons, by any fill rule) is a point of the region; false as well when that
  // takes more than `most_steps` steps.
  bool Holds(const std::vector<HpglPoint>& inner, size_t most_steps);

 private:
  // The vertices of each sub-polygon of a buffer into points_ (each sub-polygon's first at
  // starts_), a segment's start left out where it is the end of the one before.
  bool Loops(const std::vector<HpglPoint>& buffer, bool* gap);
  bool Take(const HpglWholePoint* loop, size_t count);
  bool HoldsSegment(HpglWholePoint a, HpglWholePoint b);
  bool InsideOrOn(HpglWholePoint q);
  bool InCone(size_t i, HpglWholePoint d) const;
  bool Index();
  size_t Band(int64_t y) const;
  template <typename Fn>
  void Near(int64_t lo, int64_t hi, Fn&& fn);
  size_t Next(size_t i) const { return i + 1 == v_.size() ? 0 : i + 1; }
  size_t Prev(size_t i) const { return i == 0 ? v_.size() - 1 : i - 1; }
  bool Spend(size_t n);

  bool ready_ = false;
  std::vector<HpglWholePoint> v_;  // counter-clockwise
  int64_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  size_t bands_ = 0;
  double band_scale_ = 0;  // bands a thousandth of y
  std::vector<size_t> first_;    // where each band's edges start in edges_
  std::vector<uint32_t> edges_;  // the edges of each band of y in turn
  std::vector<size_t> seen_;     // the last look that met each edge
  std::vector<size_t> at_;       // while edges_ is filled: where each band's next edge goes
  std::vector<HpglWholePoint> points_;  // the sub-polygons Loops found last
  std::vector<size_t> starts_;
  size_t mark_ = 0;
  size_t steps_ = 0, most_ = 0;
  bool over_ = false;
};
