// The cell tip's decisions and placement.
#include "GXCellTip.h"

#include "GXControl.h"
#include "GXDIBPool.h"
#include "GXDrawDib.h"
#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXStyle.h"
#include "GXTextLayout.h"

#include <algorithm>
#include <cstring>

// Decides whether a cell's content needs a tip and works out where the tip and its content go.
// NeedsTip picks text or bitmap, measures the content and returns overflow bits, where 0 means no
// tip; InitTipWindow later measures again and hands content and rectangles to the target. Both
// read the cell's geometry from m_place, which has to be filled before either is called. The free
// functions do the arithmetic on plain rectangles and keep no state, with the two screen
// directions treated apart.
int GXCellTipKind(BOOL bHasControl, BOOL bEditControl, LPCTSTR pszText) {
  if (!bHasControl || bEditControl || pszText == nullptr)
    return GX_TIP_TEXT;
  // The pool and the cells read a bitmap text in any case: the tip takes it as they do.
  return GXIsBitmapText(pszText) ? GX_TIP_BITMAP : GX_TIP_TEXT;
}

// The rectangle is held against both the window and the screen, so all of them must be in screen
// coordinates, with the screen starting at 0, 0. Touching an edge is still inside: with a client
// right of 200, a right of 200 sets nothing and 201 sets GX_TIP_OUTSIDE_WINDOW_X.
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
  // One pixel too wide is let pass: in a rectangle of 100, a text of 101 is not wider but 102 is.
  // The height has no such allowance.
  if (sizeText.cx > rectText.Width() + 1)
    nBits |= GX_TIP_WIDER;
  if (sizeText.cy > rectText.Height())
    nBits |= GX_TIP_TALLER;
  // The tested area is never smaller than the text rectangle, so a short text in a partly hidden
  // cell also sets visibility bits.
  const CRect rectNeeded(rectText.left, rectText.top, rectText.left + std::max<LONG>(sizeText.cx, rectText.Width()),
                         rectText.top + std::max<LONG>(sizeText.cy, rectText.Height()));
  return nBits | GXCellTipVisibility(rectNeeded, rectClient, sizeScreen);
}

namespace {

// One direction of the tip: its extent and its start on the screen.
void PlaceTip(LONG nCellStart, LONG nCellExtent, LONG nTextStart, LONG nContent, BOOL bOffScreen, BOOL bOutside,
              BOOL bCentred, LONG nScreen, LONG nSlack, LONG& nStart, LONG& nExtent) {
  // Off the screen the tip takes just the content's extent, as the text's distance from the cell's
  // edge can't be kept there.
  if (bOffScreen) {
    nExtent = nContent;
  } else {
    // The distance from the cell's start to the text is part of the need, so that the text can
    // stay where the cell draws it.
    const LONG nNeed = (nTextStart - nCellStart) + nContent;
    const LONG nCell = nCellExtent + nSlack, nRoom = nScreen - nCellStart + nSlack;
    // Content that fits lets the tip cover the whole cell. With the cell at 100 and 80 wide, text
    // at 103, slack 1 and ample screen, content of 56 needs 59 and gets 81, while content of 96
    // gets exactly 99.
    if ((bCentred || !bOutside) && nNeed < nCell && nNeed < nRoom)
      nExtent = std::min(nCell, nRoom);
    else
      nExtent = nNeed;
  }
  nStart = nCellStart;
  if (bOffScreen)
    nStart = nCellStart + nExtent <= nScreen ? std::max<LONG>(nCellStart, 0) : nScreen - nExtent;
  // The outer max comes last on purpose: a tip larger than the screen would get a negative start
  // and is put at 0, so that its beginning shows. On a screen of 1000, a tip of 120 at 950 starts
  // at 880.
  nStart = std::max<LONG>(0, std::min(nStart, nScreen - nExtent));
}

}  // namespace

CRect GXCalcTextTipRect(const CRect& rectCell, const CRect& rectText, CSize sizeText, UINT nBits, BOOL bHCenter,
                        BOOL bVCenter, CSize sizeScreen) {
  // GXCalcTextTipTextRect adds the same 6 and 2; the two must change together or the text no
  // longer sits right in its tip.
  const CSize content(sizeText.cx + 6, sizeText.cy + 2);
  LONG x = 0, w = 0, y = 0, h = 0;
  PlaceTip(rectCell.left, rectCell.Width(), rectText.left, content.cx, (nBits & GX_TIP_OFF_SCREEN_X) != 0,
           (nBits & GX_TIP_OUTSIDE_WINDOW_X) != 0, bHCenter, sizeScreen.cx, 1, x, w);
  PlaceTip(rectCell.top, rectCell.Height(), rectText.top, content.cy, (nBits & GX_TIP_OFF_SCREEN_Y) != 0,
           (nBits & GX_TIP_OUTSIDE_WINDOW_Y) != 0, bVCenter, sizeScreen.cy, 0, y, h);
  return CRect(x, y, x + w, y + h);
}

// The result is relative to the tip's top left corner, not to the screen. On a screen 1000 wide, a
// text of 90 starting at 950 with a tip pushed back to 904 gives 906 - 904 = 2, and the off-screen
// bit makes it 4.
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

// The tip is at least as large as the cell's inner area and is pushed back into the work area, but
// never before 0. For a 20 by 20 area at (990, 10), a 64 by 48 bitmap and a work area 1000 wide,
// the tip is 65 by 49 and starts at x 935.
CRect GXCalcBitmapTipRect(const CRect& rectInner, CSize sizeBitmap, CSize sizeWorkArea) {
  const LONG w = std::max<LONG>(rectInner.Width(), sizeBitmap.cx + 1);
  const LONG h = std::max<LONG>(rectInner.Height(), sizeBitmap.cy + 1);
  const LONG x = std::max<LONG>(0, std::min<LONG>(rectInner.left, sizeWorkArea.cx - w));
  const LONG y = std::max<LONG>(0, std::min<LONG>(rectInner.top, sizeWorkArea.cy - h));
  return CRect(x, y, x + w, y + h);
}

// --- the decider -----------------------------------------------------------------------------------

namespace {

// Both include flags are tested before the orientation is read, so a style that sets none counts
// as not turned.
BOOL IsTurned(const CGXStyle& style) {
  return style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
         style.GetFont().GetOrientation() > 0;
}

}  // namespace

// Measures the whole text as a single line. Without a grid, a font in the style or a measurer the
// size is 0 by 0, which sets no wider or taller bit.
CSize GXMeasureCellTipText(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  CGXGridCore* pGrid = pControl != nullptr ? pControl->Grid() : nullptr;
  if (pGrid == nullptr || !style.GetInclude(CGXStyle::gxFont))
    return CSize(0, 0);
  const CString sText = GetCellControlText(pControl, nRow, nCol, style);
  CGXTextMeasurer* pMeasurer = pGrid->WndGetMeasurer(&style.GetFont());
  if (pMeasurer == nullptr)
    return CSize(0, 0);
  // A window's measurer comes with the font at the zoom; the size is taken at 100 % and scaled, so
  // that the zoom counts once.
  if (CGXGridSurface* pSurface = dynamic_cast<CGXGridSurface*>(pMeasurer))
    pSurface->SelectFont(style.GetFont(), 100);
  const CSize size = pMeasurer->GetTextExtent(sText, sText.GetLength());
  const int nZoom = pGrid->GetZoom();
  // The product is made in 64 bits before the division and the fraction is dropped: 83 pixels at
  // 150 % give 124.
  return CSize((LONG)((long long)size.cx * nZoom / 100), (LONG)((long long)size.cy * nZoom / 100));
}

UINT GetCellTextOverflow(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                         const GXCELLTIPPLACE& place) {
  // Turned text has no line to show at length.
  if (IsTurned(style))
    return 0;
  return GXCellTipTextOverflow(GXMeasureCellTipText(pControl, nRow, nCol, style), place.rectText,
                               place.rectClient, place.sizeScreen);
}

// Places the bitmap by the style's alignment first, because which part of it is hidden depends on
// where it lies in the cell.
UINT GetCellBitmapOverflow(const CGXStyle& style, const GXCELLTIPPLACE& place, CSize sizeBitmap) {
  const CRect& inner = place.rectInner;
  const CSize bmp = sizeBitmap;
  UINT nBits = 0;
  if (bmp.cx > inner.Width())
    nBits |= GX_TIP_WIDER;
  if (bmp.cy > inner.Height())
    nBits |= GX_TIP_TALLER;
  LONG x = inner.left, y = inner.top;
  // Alignment counts only where there is room to spare; a larger bitmap starts at the left edge.
  // In an inner width of 100 from 0, a bitmap of 30 starts at 35 when centred and at 69 at the
  // right, where one pixel is left free.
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

void* GXGetCellTipBitmap(LPCTSTR pszText, int& nKind, CSize& size) {
  void* hDIB = GXGetLibraryDIBPool()->GetDIB(pszText, nKind);
  CGXDIBPlatform* pPlatform = GXGetDIBPlatform();
  LONG nWidth = 0, nHeight = 0;
  int nColors = 0;
  // The order matters: the header is read only once there are both a bitmap and a platform. On
  // failure size is left alone, so callers must test the returned handle first.
  if (hDIB == nullptr || pPlatform == nullptr || !pPlatform->ReadHeader(hDIB, nKind, nWidth, nHeight, nColors))
    return nullptr;
  size = CSize(nWidth, nHeight);
  return hDIB;
}

CString FormatDisplayText(LPCTSTR pszValue, const CGXStyle& style) {
  CString s;
  // A registered formatter has the last word on the text; without one the value is returned as it
  // is.
  if (CGXAbstractNumberFormattingImp* pImp = GXGetAppState()->m_pNumberFormattingImp)
    return pImp->FormatValue(s, style, pszValue != nullptr ? pszValue : "", style.GetValueType(), 0, 0);
  s = pszValue;
  return s;
}

// The kind, the measured size and the text shown are all taken from here, so that they agree. No
// control gives an empty text.
CString GetCellControlText(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  CString s;
  if (pControl != nullptr)
    pControl->GetControlText(s, nRow, nCol, nullptr, style);
  return s;
}

BOOL CGXCellTipStatic::IsBitmapCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  // Only the edit family shows its text as typed.
  if (m_pControl == nullptr || GXEditsBitmapTextAsText(m_pControl))
    return FALSE;
  // The two flags are fixed because the lines above have already ruled out a missing control and
  // one that edits the text.
  return GXCellTipKind(TRUE, FALSE, GetCellControlText(m_pControl, nRow, nCol, style)) == GX_TIP_BITMAP;
}

int CGXCellTipStatic::GetTipKind(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  return IsBitmapCell(nRow, nCol, style) ? GX_TIP_BITMAP : GX_TIP_TEXT;
}

// Returns the overflow bits, 0 for no tip. The bitmap case comes before the wrap test, so a
// wrapping style does not keep a bitmap from getting its tip.
int CGXCellTipStatic::NeedsTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  if (m_pControl == nullptr)
    return 0;
  if (IsBitmapCell(nRow, nCol, style)) {
    // A bitmap that cannot be loaded has nothing to show.
    int nKind = 0;
    CSize size;
    if (GXGetCellTipBitmap(GetCellControlText(m_pControl, nRow, nCol, style), nKind, size) == nullptr)
      return 0;
    return (int)GetCellBitmapOverflow(style, m_place, size);
  }
  // Wrapped text breaks into the cell's lines; an empty cell has nothing to show at length.
  if (style.GetWrapText() || GetCellControlText(m_pControl, nRow, nCol, style).IsEmpty())
    return 0;
  return (int)GetCellTextOverflow(m_pControl, nRow, nCol, style, m_place);
}

void CGXCellTipStatic::InitTipWindow(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip) {
  if (pTip == nullptr || m_pControl == nullptr)
    return;
  // The kind is the one the target was made with; it is not worked out again from the cell.
  if (pTip->GetKind() == GX_TIP_BITMAP)
    InitBitmapTip(nRow, nCol, style, pTip);
  else
    InitTextTip(nRow, nCol, style, pTip);
}

void CGXCellTipStatic::InitTextTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip) {
  CGXGridCore* pGrid = m_pControl->Grid();
  const CSize sizeText = GXMeasureCellTipText(m_pControl, nRow, nCol, style);
  // The bits are made afresh from the same measure that NeedsTip uses, so m_place must still
  // describe the same cell.
  const UINT nBits = GXCellTipTextOverflow(sizeText, m_place.rectText, m_place.rectClient, m_place.sizeScreen);
  const CRect rectTip = GXCalcTextTipRect(m_place.rectInner, m_place.rectText, sizeText, nBits,
                                         style.GetHAlign() == 1, style.GetVerticalAlignment() == 4,
                                         m_place.sizeScreen);
  pTip->SetText(GetCellControlText(m_pControl, nRow, nCol, style));
  // The font goes over unscaled along with the zoom, while the rectangles come from a size that
  // already has the zoom in it.
  pTip->SetFont(style.GetInclude(CGXStyle::gxFont) ? style.GetFont() : CGXFont(),
                pGrid != nullptr ? pGrid->GetZoom() : 100);
  pTip->SetTextRect(GXCalcTextTipTextRect(rectTip, m_place.rectText, sizeText, nBits,
                                          style.GetVerticalAlignment() == 8, m_place.sizeScreen));
  pTip->MoveTo(rectTip);
}

void CGXCellTipStatic::InitBitmapTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip) {
  int nKind = 0;
  CSize size;
  void* hDIB = GXGetCellTipBitmap(GetCellControlText(m_pControl, nRow, nCol, style), nKind, size);
  // The target is left untouched, neither filled nor moved.
  if (hDIB == nullptr)
    return;
  pTip->SetDIB(hDIB, nKind);
  // Other alignment values set no flag. The values tested match those in GetCellBitmapOverflow,
  // which has to assume the same position.
  const UINT nHAlign = style.GetHAlignValue() == 1 ? GX_DIB_HCENTER : style.GetHAlignValue() == 2 ? GX_DIB_RIGHT : 0;
  const UINT nVAlign = style.GetVAlignValue() == 1 ? GX_DIB_VCENTER : style.GetVAlignValue() == 2 ? GX_DIB_BOTTOM : 0;
  pTip->SetAlignment(nHAlign | nVAlign);
  // A bitmap tip is kept inside the work area, whereas a text tip may use the whole screen.
  const CRect rectTip = GXCalcBitmapTipRect(m_place.rectInner, size, m_place.sizeWorkArea);
  // The bitmap lies inside the black frame.
  pTip->SetBitmapRect(CRect(1, 1, rectTip.Width() - 1, rectTip.Height() - 1));
  pTip->MoveTo(rectTip);
}
