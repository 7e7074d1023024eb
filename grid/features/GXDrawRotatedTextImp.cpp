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
  const BOOL bRight = (nFlags & GX_RT_RIGHT) != 0, bCenter = (nFlags & GX_RT_CENTER) != 0;
  const BOOL bBottom = (nFlags & GX_RT_BOTTOM) != 0, bVCenter = (nFlags & GX_RT_VCENTER) != 0;
  double X = left, Y = top;
  // The quadrant decides which corner the text's start lies at: at exactly 90 degrees the first
  // quadrant's rule holds, at exactly 180 and 270 the third's.
  if (nAngle <= 90) {
    const double r = nAngle * kRadiansPerDegree;
    Y = top + cx * std::sin(r) + cy / 2.0;
    if (bRight)
      X = left + W - cx * std::cos(r) - cy;
    else if (bCenter)
      X = left + (W - cx * std::cos(r)) / 2 - cy / 2.0;
    if (bBottom)
      Y = Y + H - cx * std::sin(r) - cy;
    else if (bVCenter)
      Y = Y + (H - cx * std::sin(r)) / 2 - cy / 2.0;
  } else if (nAngle < 180) {
    const double r = (nAngle - 90) * kRadiansPerDegree;
    X = left + cx * std::sin(r);
    if (X > right)
      X = right - cy;
    Y = top + cx * std::cos(r) + cy;
    if (bRight)
      X = X + W - cx * std::cos(r) - cy;
    else if (bCenter)
      X = X + (W - cx * std::cos(r)) / 2 - cy / 2.0;
    if (bBottom)
      Y = Y + H - cx * std::sin(r) - cy;
    else if (bVCenter)
      Y = Y + (H - cx * std::sin(r)) / 2 - cy / 2.0;
  } else if (nAngle <= 270) {
    const double r = (nAngle - 180) * kRadiansPerDegree;
    X = left + cx * std::cos(r) + cy;
    Y = top;
    if (bRight)
      X = X + W - cx * std::cos(r) - cy;
    else if (bCenter)
      X = X + (W - cx * std::cos(r)) / 2 - cy / 2.0;
    if (bBottom)
      Y = top + H - cx * std::sin(r) - cy;
    else if (bVCenter)
      Y = top + (H - cx * std::sin(r)) / 2;
  } else {
    const double r = (nAngle - 270) * kRadiansPerDegree;
    X = left + cy * std::sin(r);
    Y = top;
    if (bRight)
      X = X + W - cx * std::cos(r) - cy;
    else if (bCenter)
      X = X + (W - cx * std::cos(r)) / 2 - cy / 2.0;
    if (bBottom)
      Y = top + H - cx * std::sin(r) - cy;
    else if (bVCenter)
      Y = top + (H - cx * std::sin(r)) / 2 - cy / 2.0;
  }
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
