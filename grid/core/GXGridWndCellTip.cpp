// The grid window's cell tips: while the mouse rests on a cell whose content does not fit (or sticks
// out of the window or the screen), the cell's control decides through its tip decider whether a tip
// is needed and of which kind, and fills the tip window the grid shows (GXGridWnd.h, GXCellTip.h).
#include "GXGridWnd.h"

#include "GXCellTipWnd.h"
#include "GXControl.h"

namespace {

// The width of a side's border line of a style (0 without one).
LONG BorderWidth(const CGXStyle& style, int nSide) {
  const CGXBorderLine line = style.GetBorders(nSide);
  return line.IsSet() ? (LONG)line.GetWidth() : 0;
}

}  // namespace

GXCELLTIPPLACE CGXGridWnd::CalcCellTipPlace(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol,
                                            const CRect& rectCell, const CGXStyle& style) {
  GXCELLTIPPLACE place;
  // The cell inside its grid lines and its borders.
  CRect rectInner = rectCell;
  rectInner.left += BorderWidth(style, CGXStyle::sideLeft);
  rectInner.top += BorderWidth(style, CGXStyle::sideTop);
  rectInner.right -= 1 + BorderWidth(style, CGXStyle::sideRight);
  rectInner.bottom -= 1 + BorderWidth(style, CGXStyle::sideBottom);
  CRect rectText = pControl->GetCellRect(nRow, nCol, &rectInner, &style);
  ClientToScreen(&rectInner);
  ClientToScreen(&rectText);
  place.rectInner = rectInner;
  place.rectText = rectText;
  GetClientRect(&place.rectClient);
  ClientToScreen(&place.rectClient);
  place.sizeScreen = CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  place.sizeWorkArea = CSize(::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN));
  return place;
}

CGXCellTipWnd* CGXGridWnd::GetTipWindowOfKind(int nKind) {
  if (m_pTipWnd != nullptr && m_pTipWnd->GetKind() != nKind)
    FreeCellTip();
  if (m_pTipWnd == nullptr) {
    if (nKind == GX_TIP_BITMAP)
      m_pTipWnd = new CGXStaticBitmapCellTipWnd;
    else if (nKind == GX_TIP_TEXT)
      m_pTipWnd = new CGXTextCellTipWnd;
    else
      return nullptr;
    if (!m_pTipWnd->CreateTip(this)) {
      delete m_pTipWnd;
      m_pTipWnd = nullptr;
    }
  }
  return m_pTipWnd;
}

void CGXGridWnd::UpdateCellTip(UINT nFlags, CPoint point) {
  if ((nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0 || ::GetCapture() == m_hWnd || m_pParam == nullptr) {
    HideCellTip();
    return;
  }
  ROWCOL nRow = 0, nCol = 0;
  CRect rectCell;
  if (HitTest(point, &nRow, &nCol, &rectCell) != GX_CELLHIT) {
    HideCellTip();
    return;
  }
  if (nRow == m_nTipRow && nCol == m_nTipCol)
    return;
  HideCellTip();
  m_nTipRow = nRow;
  m_nTipCol = nCol;
  // The current cell's own window shows what is typed.
  if (IsCurrentCell(nRow, nCol) && IsActiveCellControlEditing())
    return;
  const CGXStyle& style = LookupStyleRowCol(nRow, nCol);
  CGXControl* pControl = GetRegisteredControl(style);
  CGXCellTipStatic* pDecider = pControl != nullptr ? pControl->GetCellTip() : nullptr;
  if (pDecider == nullptr)
    return;
  pDecider->SetPlace(CalcCellTipPlace(pControl, nRow, nCol, rectCell, style));
  if (pControl->NeedsCellTip(nRow, nCol, style) == 0)
    return;
  CGXCellTipWnd* pTip = GetTipWindowOfKind(pControl->GetCellTipKind(nRow, nCol, style));
  if (pTip == nullptr)
    return;
  pControl->DrawCellTip(nRow, nCol, style, pTip);
  // The tip goes when the mouse leaves the window.
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&tme);
}

void CGXGridWnd::HideCellTip() {
  m_nTipRow = m_nTipCol = 0;
  if (m_pTipWnd != nullptr && m_pTipWnd->m_hWnd != nullptr && ::IsWindowVisible(m_pTipWnd->m_hWnd))
    ::ShowWindow(m_pTipWnd->m_hWnd, SW_HIDE);
}

void CGXGridWnd::FreeCellTip() {
  delete m_pTipWnd;
  m_pTipWnd = nullptr;
  m_nTipRow = m_nTipCol = 0;
}
