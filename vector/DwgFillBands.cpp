// Parity fills of many loops painted band by band of device rows (see DwgFillBands.h). Not the
// preparation of the loops (flip, clip to GDI's coordinates): the pass's fill callback does that.
#include "vector/DwgFillBands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

struct LoopRows {
  size_t first;  // its first point
  INT count;
  LONG top, bottom, left, right;
};

// Points the bands hand GDI in all for `height` rows a band: each loop counts once for every
// band its widened rows reach.
uint64_t BandedPoints(const std::vector<LoopRows>& rows, LONG top, LONG height, int margin) {
  uint64_t points = 0;
  for (const LoopRows& r : rows) {
    const LONG first = (r.top - margin - top) / height, last = (r.bottom + margin - top) / height;
    points += uint64_t(std::max<LONG>(0, last - std::max<LONG>(0, first)) + 1) * uint64_t(r.count);
  }
  return points;
}

}  // namespace

BOOL DwgPaintLoopsInBands(HDC dc, const POINT* points, const INT* sizes, int loops, int margin,
                          size_t bandPoints, BOOL (*look)(LONG rowsDone, LONG rows)) {
  if (loops <= 0) return TRUE;
  std::vector<LoopRows> rows;
  rows.reserve(size_t(loops));
  size_t at = 0;
  uint64_t total = 0;
  LONG top = LONG_MAX, bottom = LONG_MIN, left = LONG_MAX, right = LONG_MIN;
  for (int k = 0; k < loops; ++k) {
    LoopRows r{at, sizes[k], LONG_MAX, LONG_MIN, LONG_MAX, LONG_MIN};
    for (INT i = 0; i < sizes[k]; ++i) {
      const POINT& p = points[at + size_t(i)];
      r.top = std::min(r.top, p.y);
      r.bottom = std::max(r.bottom, p.y);
      r.left = std::min(r.left, p.x);
      r.right = std::max(r.right, p.x);
    }
    at += size_t(std::max<INT>(0, sizes[k]));
    total += uint64_t(std::max<INT>(0, sizes[k]));
    if (r.count <= 0) continue;
    top = std::min(top, r.top);
    bottom = std::max(bottom, r.bottom);
    left = std::min(left, r.left);
    right = std::max(right, r.right);
    rows.push_back(r);
  }
  // GDI files each edge under the row it starts in by a walk from the first row down, and among
  // that row's edges by a walk from the left: loops handed from the bottom up and from the
  // right keep both walks short (a plate of thousands of holes would otherwise cost its edges
  // times its rows).
  std::sort(rows.begin(), rows.end(), [](const LoopRows& a, const LoopRows& b) {
    return a.top != b.top ? a.top > b.top : a.left > b.left;
  });
  std::vector<POINT> band;
  std::vector<INT> bandSizes;
  const auto whole = [&] {
    for (const LoopRows& r : rows) {
      band.insert(band.end(), points + r.first, points + r.first + size_t(r.count));
      bandSizes.push_back(r.count);
    }
    ::PolyPolygon(dc, band.data(), bandSizes.data(), int(bandSizes.size()));
    return TRUE;
  };
  // Band clips are rows of the device: under another mapping (a metafile's frame) a logical row
  // is not one, and the set goes whole.
  if (rows.empty()) return TRUE;
  if (total <= bandPoints || ::GetMapMode(dc) != MM_TEXT ||
      ::GetGraphicsMode(dc) != GM_COMPATIBLE)
    return whole();
  // As many bands as the points ask for, fewer while the loops repeated in several bands would
  // add more than half again to the work.
  const LONG span = bottom - top + 1;
  LONG bands = LONG(std::min<uint64_t>(uint64_t(span), (total + bandPoints - 1) / bandPoints));
  LONG height = 0;
  for (; bands > 1; bands /= 2) {
    height = (span + bands - 1) / bands;
    if (BandedPoints(rows, top, height, margin) * 2 <= total * 3) break;
  }
  if (bands <= 1) return whole();
  // The clip's sides beyond every point and the pen's reach, within GDI's coordinates.
  const LONG clipLeft = left - margin - 1, clipRight = right + margin + 2;
  for (LONG y = top; y <= bottom; y += height) {
    const LONG end = y + height;
    band.clear();
    bandSizes.clear();
    for (const LoopRows& r : rows) {
      if (r.bottom + margin < y || r.top - margin >= end) continue;
      band.insert(band.end(), points + r.first, points + r.first + size_t(r.count));
      bandSizes.push_back(r.count);
    }
    if (!bandSizes.empty()) {
      const int saved = ::SaveDC(dc);
      // The first band takes every row above it and the last every row below, so that what
      // the pen reaches beyond the loops' rows is painted once as well.
      ::IntersectClipRect(dc, clipLeft, y == top ? top - margin - 1 : y, clipRight,
                          end > bottom ? bottom + margin + 2 : end);
      ::PolyPolygon(dc, band.data(), bandSizes.data(), int(bandSizes.size()));
      ::RestoreDC(dc, saved);
    }
    if (end <= bottom && look && look(end - top, span)) return FALSE;
  }
  return TRUE;
}
