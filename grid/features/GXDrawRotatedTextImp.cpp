// Rotated cell text (GXDrawRotatedTextImp.h).
#include "GXDrawRotatedTextImp.h"

#include "GXGridState.h"

#include <cmath>
#include <cstring>

namespace {

const double kRadiansPerDegree = 0.017453292519444445;

}  // namespace

int GXNormalizeRotationDegrees(LONG nOrientation) {
  int nAngle = (int)(nOrientation / 10) % 360;
  if (nAngle < 0)
    nAngle += 360;
  return nAngle;
}

CPoint GXRotatedTextOrigin(int cx, int cy, const CRect& rect, UINT nFlags, LONG nOrientation) {
  const int nAngle = GXNormalizeRotationDegrees(nOrientation);
  const double left = rect.left, top = rect.top, right = rect.right;
  const double W = rect.right - rect.left, H = rect.bottom - rect.top;
  // The quadrant decides which corner the text's start lies at and how far a vertically centred
  // text is lifted: at exactly 90 degrees the first quadrant's rule holds, at exactly 180 and 270
  // the third's.
  double r, X, Y, lift = cy / 2.0;
  if (nAngle <= 90) {
    r = nAngle * kRadiansPerDegree;
    X = left;
    Y = top + cx * std::sin(r) + cy / 2.0;
  } else if (nAngle < 180) {
    r = (nAngle - 90) * kRadiansPerDegree;
    X = left + cx * std::sin(r);
    if (X > right)
      X = right - cy;
    Y = top + cx * std::cos(r) + cy;
  } else if (nAngle <= 270) {
    r = (nAngle - 180) * kRadiansPerDegree;
    X = left + cx * std::cos(r) + cy;
    Y = top;
    lift = 0.0;
  } else {
    r = (nAngle - 270) * kRadiansPerDegree;
    X = left + cy * std::sin(r);
    Y = top;
  }
  // The alignment moves the start alike in every quadrant; right before centre, bottom before
  // vertical centre.
  if ((nFlags & GX_RT_RIGHT) != 0)
    X = X + W - cx * std::cos(r) - cy;
  else if ((nFlags & GX_RT_CENTER) != 0)
    X = X + (W - cx * std::cos(r)) / 2 - cy / 2.0;
  if ((nFlags & GX_RT_BOTTOM) != 0)
    Y = Y + H - cx * std::sin(r) - cy;
  else if ((nFlags & GX_RT_VCENTER) != 0)
    Y = Y + (H - cx * std::sin(r)) / 2 - lift;
  return CPoint((int)X, (int)Y);
}

int CGXDrawRotatedTextImp::DrawRotatedText(CGXGridSurface& surface, LPCTSTR pszText, int nLength,
                                           const CRect& rect, UINT nFlags, LONG nOrientation, DWORD rgb,
                                           const CRect* pClip) {
  if (pszText == nullptr)
    return 0;
  if (nLength < 0)
    nLength = (int)std::strlen(pszText);
  const CSize extent = surface.GetTextExtent(pszText, nLength);
  const CPoint origin = GXRotatedTextOrigin(extent.cx, extent.cy, rect, nFlags, nOrientation);
  surface.DrawTextLine(origin.x, origin.y, pszText, nLength, rgb, pClip != nullptr ? *pClip : rect);
  return 0;
}

void InstallDrawRotatedTextImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pDrawRotatedTextImp != nullptr)
    return;
  pState->m_pDrawRotatedTextImp = new CGXDrawRotatedTextImp;
  pState->AddAppAutoDelete(pState->m_pDrawRotatedTextImp);
}
