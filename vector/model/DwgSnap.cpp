// Snapping over the gathered points and chains.
#include "vector/model/DwgSnap.h"

#include "vector/model/PlaneGeometry.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t kReach = 10000000;

struct Segment {
  CPoint a, b;
};

// Compares bounding boxes only, so a diagonal segment can pass without touching the search area.
// The box grows by 1 because a level or upright segment has an empty box, which IntersectRect
// never reports as overlapping: (0,5)-(10,5) becomes (-1,4)-(11,6).
bool NearSearch(CPoint a, CPoint b, const CRect& search) {
  CRect box(a, b);
  box.NormalizeRect();
  box.InflateRect(1, 1);
  CRect both;
  return both.IntersectRect(box, search) != 0;
}

}  // namespace

bool SnapToNearestPoint(const DwgSnapGeometry& geometry, int x, int y, CPoint* out) {
  int64_t best = 100000000000000LL;
  bool found = false;
  *out = CPoint(x, y);
  auto consider = [&](const CPoint& p) {
    const int64_t dx = int64_t(x) - p.x, dy = int64_t(y) - p.y;
    // A point farther than 1e7 along an axis is beyond the starting distance (1e14) anyway;
    // skipping it keeps the squares inside 64 bits for any pair of 32-bit points.
    if (dx > kReach || dx < -kReach || dy > kReach || dy < -kReach) return;
    const int64_t d = dx * dx + dy * dy;
    // Strictly less, so a point exactly 1e7 away along one axis is not taken, nor is one 9e6 away
    // on both (1.62e14).
    if (d < best) {
      best = d;
      *out = p;
      found = true;
    }
  };
  for (const CPoint& p : geometry.points) consider(p);
  for (const auto& chain : geometry.polygons)
    for (const CPoint& p : chain) consider(p);
  return found;
}

CPoint SnapToNearestSegment(const DwgSnapGeometry& geometry, int x, int y, const RECT& search) {
  const CRect area(search);
  std::vector<Segment> candidates;
  // Each pair is its own segment; an unpaired last point is ignored.
  for (size_t i = 0; i + 1 < geometry.points.size(); i += 2)
    if (NearSearch(geometry.points[i], geometry.points[i + 1], area))
      candidates.push_back({geometry.points[i], geometry.points[i + 1]});
  // Neighbouring vertices form the segments; nothing joins the last vertex to the first.
  for (const auto& chain : geometry.polygons)
    for (size_t i = 0; i + 1 < chain.size(); ++i)
      if (NearSearch(chain[i], chain[i + 1], area)) candidates.push_back({chain[i], chain[i + 1]});
  // The work grows with the square of the candidates, which is why segments are filtered by the
  // search area first.
  for (size_t i = 0; i < candidates.size(); ++i)
    for (size_t j = i + 1; j < candidates.size(); ++j) {
      CPoint p = IntersectLines(candidates[i].a, candidates[i].b, candidates[j].a, candidates[j].b);
      // PtInRect leaves out the right and bottom edges, so a crossing exactly there is passed
      // over.
      if (area.PtInRect(p)) return p;
    }
  return CPoint(x, y);
}

