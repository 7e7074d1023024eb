// The placement of a bitmap in a rectangle.
#include "GXDrawDib.h"

#include <algorithm>

namespace {

// One direction unscaled: a smaller picture is placed at the start, centred (the odd pixel after
// it) or at the end; of a larger one the start (or with bEndPart the end) is drawn, as much as
// fits.
void PlaceUnscaled(LONG nStart, LONG nRoom, LONG nSourceStart, LONG nSize, BOOL bCentre, BOOL bEnd,
                   BOOL bEndPart, LONG& nDest, LONG& nDestSize, LONG& nSource, LONG& nSourceSize) {
  nSource = nSourceStart;
  if (nSize <= nRoom) {
    nDestSize = nSourceSize = nSize;
    nDest = nStart;
    if (bCentre)
      nDest = nStart + (nRoom - nSize) / 2;
    else if (bEnd)
      nDest = nStart + nRoom - nSize;
  } else {
    nDest = nStart;
    nDestSize = nSourceSize = nRoom;
    if (bEndPart)
      nSource = nSourceStart + nSize - nRoom;
  }
}

// One direction of a scaled picture: the spare room goes after it, around it or before it.
LONG PlaceScaled(LONG nStart, LONG nRoom, LONG nSize, BOOL bCentre, BOOL bEnd) {
  if (bCentre)
    return nStart + (nRoom - nSize) / 2;
  return bEnd ? nStart + nRoom - nSize : nStart;
}

}  // namespace

GXDIBPLACEMENT GXPlaceDib(CSize sizeBitmap, const CRect& rect, int nMode, UINT nFlags,
                          const CRect* pSource) {
  GXDIBPLACEMENT place;
  const CRect source = pSource != nullptr ? *pSource : CRect(0, 0, sizeBitmap.cx, sizeBitmap.cy);
  const LONG w = std::max<LONG>(source.Width(), 0), h = std::max<LONG>(source.Height(), 0);
  const LONG rw = std::max<LONG>(rect.Width(), 0), rh = std::max<LONG>(rect.Height(), 0);
  place.source = source;
  place.dest = rect;
  if (w == 0 || h == 0) {
    place.dest = CRect(rect.left, rect.top, rect.left, rect.top);
    return place;
  }
  if (nMode == GX_DIB_STRETCHED)
    return place;
  if (nMode == GX_DIB_ASPECT) {
    const long long nScaleX = (long long)rw * 1000 / w, nScaleY = (long long)rh * 1000 / h;
    const long long nScale = std::min(nScaleX, nScaleY);
    const LONG dw = (LONG)(w * nScale / 1000), dh = (LONG)(h * nScale / 1000);
    const LONG x = PlaceScaled(rect.left, rw, dw, (nFlags & GX_DIB_HCENTER) != 0,
                               (nFlags & GX_DIB_RIGHT) != 0);
    const LONG y = PlaceScaled(rect.top, rh, dh, (nFlags & GX_DIB_VCENTER) != 0,
                               (nFlags & GX_DIB_BOTTOM) != 0);
    place.dest = CRect(x, y, x + dw, y + dh);
    return place;
  }
  LONG x, dw, sx, sw, y, dh, sy, sh;
  PlaceUnscaled(rect.left, rw, source.left, w, (nFlags & GX_DIB_HCENTER) != 0,
                (nFlags & GX_DIB_RIGHT) != 0, FALSE, x, dw, sx, sw);
  PlaceUnscaled(rect.top, rh, source.top, h, (nFlags & GX_DIB_VCENTER) != 0,
                (nFlags & GX_DIB_BOTTOM) != 0, (nFlags & GX_DIB_BOTTOM) != 0, y, dh, sy, sh);
  place.dest = CRect(x, y, x + dw, y + dh);
  place.source = CRect(sx, sy, sx + sw, sy + sh);
  return place;
}
