// The cell tip's decisions and placement.
#include "GXCellTip.h"

#include "GXControl.h"
#include "GXGridCore.h"
#include "GXStyle.h"
#include "GXTextLayout.h"

#include <algorithm>
#include <cstring>

int GXCellTipKind(BOOL bHasControl, BOOL bEditControl, LPCTSTR pszText) {
  if (!bHasControl || bEditControl || pszText == nullptr)
    return GX_TIP_TEXT;
  return std::strncmp(pszText, "#BMP", 4) == 0 ? GX_TIP_BITMAP : GX_TIP_TEXT;
}

UINT GXCellTipVisibility(const CRect& rect, const CRect& rectClient, CSize sizeScreen) {
  UINT nBits = 0;
  if (rect.left < rectClient.left || rect.right > rectClient.right)
    nBits |= GX_TIP_OUTSIDE_WINDOW_X;
  if (rect.top < rectClient.top || rect.bottom > rectClient.bottom)
    nBits |= GX_TIP_OUTSIDE_WINDOW_Y;
  if (rect.left < 0 || rect.right > sizeScreen.cx)
    nBits |= GX_TIP_OFF_SCREEN_X;
  if (rect.top < 0 || rect.bottom > sizeScreen.cy)
    nBits |= GX_TIP_OFF_SCREEN_Y;
  return nBits;
}

UINT GXCellTipTextOverflow(CSize sizeText, const CRect& rectText, const CRect& rectClient, CSize sizeScreen) {
  UINT nBits = 0;
  if (sizeText.cx > rectText.Width() + 1)
    nBits |= GX_TIP_WIDER;
  if (sizeText.cy > rectText.Height())
    nBits |= GX_TIP_TALLER;
  const CRect rectNeeded(rectText.left, rectText.top, rectText.left + std::max<LONG>(sizeText.cx, rectText.Width()),
                         rectText.top + std::max<LONG>(sizeText.cy, rectText.Height()));
  return nBits | GXCellTipVisibility(rectNeeded, rectClient, sizeScreen);
}

namespace {

// One direction of the tip: its extent and its start on the screen.
void PlaceTip(LONG nCellStart, LONG nCellExtent, LONG nTextStart, LONG nContent, BOOL bOffScreen, BOOL bOutside,
              BOOL bCentred, LONG nScreen, LONG nSlack, LONG& nStart, LONG& nExtent) {
  if (bOffScreen) {
    nExtent = nContent;
  } else {
    const LONG nNeed = (nTextStart - nCellStart) + nContent;
    const LONG nCell = nCellExtent + nSlack, nRoom = nScreen - nCellStart + nSlack;
    if ((bCentred || !bOutside) && nNeed < nCell && nNeed < nRoom)
      nExtent = std::min(nCell, nRoom);
    else
      nExtent = nNeed;
  }
  nStart = nCellStart;
  if (bOffScreen)
    nStart = nCellStart + nExtent <= nScreen ? std::max<LONG>(nCellStart, 0) : nScreen - nExtent;
  nStart = std::max<LONG>(0, std::min(nStart, nScreen - nExtent));
}

}  // namespace

CRect GXCalcTextTipRect(const CRect& rectCell, const CRect& rectText, CSize sizeText, UINT nBits, BOOL bHCenter,
                        BOOL bVCenter, CSize sizeScreen) {
  const CSize content(sizeText.cx + 6, sizeText.cy + 2);
  LONG x = 0, w = 0, y = 0, h = 0;
  PlaceTip(rectCell.left, rectCell.Width(), rectText.left, content.cx, (nBits & GX_TIP_OFF_SCREEN_X) != 0,
           (nBits & GX_TIP_OUTSIDE_WINDOW_X) != 0, bHCenter, sizeScreen.cx, 1, x, w);
  PlaceTip(rectCell.top, rectCell.Height(), rectText.top, content.cy, (nBits & GX_TIP_OFF_SCREEN_Y) != 0,
           (nBits & GX_TIP_OUTSIDE_WINDOW_Y) != 0, bVCenter, sizeScreen.cy, 0, y, h);
  return CRect(x, y, x + w, y + h);
}

CRect GXCalcTextTipTextRect(const CRect& rectTip, const CRect& rectText, CSize sizeText, UINT nBits,
                            BOOL bBottom, CSize sizeScreen) {
  const CSize content(sizeText.cx + 6, sizeText.cy + 2);
  // The text keeps its place in the cell as far as the screen allows.
  LONG x = std::min<LONG>(rectText.left, sizeScreen.cx - content.cx + 2) - rectTip.left;
  LONG y = std::min<LONG>(rectText.top, sizeScreen.cy - content.cy + 2) - rectTip.top;
  if (nBits & GX_TIP_OFF_SCREEN_X)
    x += 2;
  if (bBottom)
    y = std::max<LONG>(0, y - 1);
  return CRect(x, y, x + sizeText.cx, y + sizeText.cy);
}

// --- the decider -----------------------------------------------------------------------------------

UINT GetCellTextOverflow(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                         const GXCELLTIPPLACE& place) {
  // Turned text has no line to show at length.
  if (style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
      style.GetFont().GetOrientation() > 0)
    return 0;
  CSize sizeText(0, 0);
  CGXGridCore* pGrid = pControl != nullptr ? pControl->Grid() : nullptr;
  if (pGrid != nullptr && style.GetInclude(CGXStyle::gxFont)) {
    const CString sText = pControl->GetControlText(nRow, nCol, style);
    if (CGXTextMeasurer* pMeasurer = pGrid->WndGetMeasurer(&style.GetFont())) {
      const CSize size = pMeasurer->GetTextExtent(sText, sText.GetLength());
      const int nZoom = pGrid->GetZoom();
      sizeText = CSize((LONG)((long long)size.cx * nZoom / 100), (LONG)((long long)size.cy * nZoom / 100));
    }
  }
  return GXCellTipTextOverflow(sizeText, place.rectText, place.rectClient, place.sizeScreen);
}

UINT GetCellBitmapOverflow(const CGXStyle& style, const GXCELLTIPPLACE& place) {
  const CRect& inner = place.rectInner;
  const CSize bmp = place.sizeBitmap;
  UINT nBits = 0;
  if (bmp.cx > inner.Width())
    nBits |= GX_TIP_WIDER;
  if (bmp.cy > inner.Height())
    nBits |= GX_TIP_TALLER;
  LONG x = inner.left, y = inner.top;
  if (inner.Width() > bmp.cx) {
    if (style.GetHAlignValue() == 1)
      x = inner.left + (inner.Width() - bmp.cx) / 2;
    else if (style.GetHAlignValue() == 2)
      x = inner.right - bmp.cx - 1;
  }
  if (inner.Height() > bmp.cy) {
    if (style.GetVAlignValue() == 1)
      y = inner.top + (inner.Height() - bmp.cy) / 2;
    else if (style.GetVAlignValue() == 2)
      y = inner.bottom - bmp.cy - 1;
  }
  return nBits | GXCellTipVisibility(CRect(x, y, x + bmp.cx, y + bmp.cy), place.rectClient, place.sizeScreen);
}

BOOL CGXCellTipStatic::IsBitmapCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  // Only the edit family shows its text as typed.
  static const GXCONTROLCLASS kEditClass = {"CGXEditControl", nullptr};
  if (m_pControl == nullptr || m_pControl->IsKindOf(&kEditClass))
    return FALSE;
  return GXCellTipKind(TRUE, FALSE, m_pControl->GetControlText(nRow, nCol, style)) == GX_TIP_BITMAP;
}

int CGXCellTipStatic::GetTipKind(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  return IsBitmapCell(nRow, nCol, style) ? GX_TIP_BITMAP : GX_TIP_TEXT;
}

int CGXCellTipStatic::NeedsTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  if (m_pControl == nullptr)
    return 0;
  if (IsBitmapCell(nRow, nCol, style))
    return (int)GetCellBitmapOverflow(style, m_place);
  // Wrapped text breaks into the cell's lines.
  if (style.GetWrapText())
    return 0;
  return (int)GetCellTextOverflow(m_pControl, nRow, nCol, style, m_place);
}
