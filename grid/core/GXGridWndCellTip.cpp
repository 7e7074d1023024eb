// The grid window's cell tips: while the mouse rests on a cell whose text does not fit (or sticks out
// of the window or the screen), a tip shows the whole text in the cell's font (GXGridWnd.h).
#include "GXGridWnd.h"

#include "GXCellTipWnd.h"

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
  // Wrapped text breaks into the cell's lines, and turned text has no line to show at length.
  // (A font that leaves its orientation open turns nothing.)
  if (style.GetWrapText() || (style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
                              style.GetFont().GetOrientation() > 0))
    return;
  CGXControl* pControl = GetRegisteredControl(style);
  const CString sText = pControl != nullptr ? pControl->GetControlText(nRow, nCol, style) : style.GetValue();
  if (sText.IsEmpty())
    return;
  const CGXFont& font = style.GetInclude(CGXStyle::gxFont) ? style.GetFont() : GetStandardStyle().GetFont();
  HDC hDC = GetGridDC();
  HFONT hFont = LookupFont(font, GetZoom());
  if (hDC == nullptr || hFont == nullptr)
    return;
  HGDIOBJ hOld = ::SelectObject(hDC, hFont);
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(hDC, sText, sText.GetLength(), &size);
  ::SelectObject(hDC, hOld);
  // The text's room: the cell inside its grid lines, on the screen.
  CRect rectInner = rectCell;
  --rectInner.right;
  --rectInner.bottom;
  ClientToScreen(&rectInner);
  CRect rectClient;
  GetClientRect(&rectClient);
  ClientToScreen(&rectClient);
  const CSize sizeScreen(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  const UINT nBits = GXCellTipTextOverflow(CSize(size.cx, size.cy), rectInner, rectClient, sizeScreen);
  if (nBits == 0)
    return;
  if (m_pTipWnd == nullptr) {
    m_pTipWnd = new CGXTextCellTipWnd;
    if (!m_pTipWnd->CreateTip(this)) {
      delete m_pTipWnd;
      m_pTipWnd = nullptr;
      return;
    }
  }
  m_pTipWnd->ShowForCell(sText, font, GetZoom(), rectInner, rectInner, CSize(size.cx, size.cy), nBits,
                         style.GetHAlign() == 1, style.GetVerticalAlignment() == 4, style.GetVerticalAlignment() == 8);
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
