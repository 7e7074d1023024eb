// Where a bitmap of a cell or a cell tip is drawn in a rectangle: unscaled (placed by the alignment
// flags, or cut to the rectangle), stretched, or scaled keeping its aspect ratio. Portable; the
// window system's drawing of a packed DIB is GXDrawDib (GXCellTipWnd.h).
// Not for: loading bitmaps (GXDIBPool.h).
#ifndef GRID_CORE_GXDRAWDIB_H
#define GRID_CORE_GXDRAWDIB_H

#include "Framework.h"

enum { GX_DIB_UNSCALED = 0, GX_DIB_STRETCHED = 1, GX_DIB_ASPECT = 2 };

// Alignment flags of a bitmap in its rectangle.
enum { GX_DIB_HCENTER = 1, GX_DIB_RIGHT = 2, GX_DIB_VCENTER = 4, GX_DIB_BOTTOM = 8 };

struct GXDIBPLACEMENT {
  CRect dest;    // where the picture lands
  CRect source;  // the part of the bitmap drawn, top-down
};

// The placement of a bitmap of the given size (or of the given part of it) in a rectangle.
GXDIBPLACEMENT GXPlaceDib(CSize sizeBitmap, const CRect& rect, int nMode, UINT nFlags,
                          const CRect* pSource = nullptr);

#endif  // GRID_CORE_GXDRAWDIB_H
