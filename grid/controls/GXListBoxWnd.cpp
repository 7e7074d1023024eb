// The list box cell over the system list box.
#include "GXListBoxWnd.h"

#include <windows.h>

#include <cstring>

#include "GXGridParam.h"

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

}  // namespace

CGXListBoxWnd::~CGXListBoxWnd() {
  GXDestroyCellWindow(m_hWnd);
  if (m_hFont != nullptr)
    ::DeleteObject(static_cast<HFONT>(m_hFont));
}

void CGXListBoxWnd::SetWindowFont(const CGXStyle& style) {
  const GXLOGFONT lf = style.GetFont().GetLogFontZoomed(m_pGrid->GetZoom());
  if (m_hFont != nullptr && std::memcmp(&lf, &m_lf, sizeof lf) == 0)
    return;
  LOGFONTA l;
  static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
  std::memcpy(&l, &lf, sizeof l);
  l.lfOrientation = 0;
  HFONT hFont = ::CreateFontIndirectA(&l);
  if (hFont == nullptr)
    return;
  // Filled again: the lines are measured in the new font.
  ::SendMessageA(H(m_hWnd), WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
  if (m_hFont != nullptr)
    ::DeleteObject(static_cast<HFONT>(m_hFont));
  m_hFont = hFont;
  m_lf = lf;
  m_bFilled = FALSE;
}

BOOL CGXListBoxWnd::CreateWnd() {
  if (m_hWnd == nullptr)
    m_hWnd = GXCreateCellWindow(m_pGrid, "GXLISTBOX", "LISTBOX", WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY, m_nID, this);
  return m_hWnd != nullptr;
}

void CGXListBoxWnd::Init(ROWCOL nRow, ROWCOL nCol) {
  m_bFilled = FALSE;
  CGXListBox::Init(nRow, nCol);
  CreateWnd();
}

void CGXListBoxWnd::SetActive(BOOL bActive) {
  if (!bActive)
    Hide();
  if (bActive && !IsActive())
    m_bFilled = FALSE;  // the control fills its list again
  CGXListBox::SetActive(bActive);
}

void CGXListBoxWnd::FillWindow() {
  HWND h = H(m_hWnd);
  ::SendMessageA(h, WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(h, LB_RESETCONTENT, 0, 0);
  for (const CString& sLine : GetListLines())
    ::SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCTSTR)sLine));
  ::SendMessageA(h, LB_SETCURSEL, (WPARAM)GetListSel(), 0);
  ::SendMessageA(h, WM_SETREDRAW, TRUE, 0);
  m_bFilled = TRUE;
}

void CGXListBoxWnd::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                         const CGXStyle& style) {
  if (!IsActive() || !IsInit(nRow, nCol) || m_hWnd == nullptr || rect.Width() < 2 || rect.Height() < 2) {
    CGXListBox::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  // An edited list always counts as changed: leaving the cell stores the selected line.
  SetModify(TRUE);
  DrawBackground(surface, rect, style, TRUE);
  CRect r = GetCellRect(nRow, nCol, &rect, &style);
  if (style.GetInclude(CGXStyle::gxHAlign) && style.GetHAlignValue() == 2)
    ++r.right;
  HWND h = H(m_hWnd);
  ::MoveWindow(h, r.left, r.top, r.Width(), r.Height(), FALSE);
  ClipToShownPart(r, nRow, nCol);
  SetWindowFont(style);
  // Filled once a binding: filling it again while the mouse picks a line would end the pick.
  if (!m_bFilled)
    FillWindow();
  else if ((int)::SendMessageA(h, LB_GETCURSEL, 0, 0) != GetListSel())
    ::SendMessageA(h, LB_SETCURSEL, (WPARAM)GetListSel(), 0);
  ::ShowWindow(h, SW_SHOWNA);
  ::InvalidateRect(h, nullptr, TRUE);
  ::UpdateWindow(h);
  if (::GetFocus() == H(GXGridHwnd(m_pGrid)))
    ::SetFocus(h);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

void CGXListBoxWnd::ClipToShownPart(const CRect& r, ROWCOL nRow, ROWCOL nCol) {
  // The frozen rows and columns end where the scrolled ones begin; a cell of the scrolled part shows
  // only below and right of them.
  CRect shown = m_pGrid->GetGridRect();
  if (nRow > m_pGrid->GetFrozenRows())
    shown.top += (int)m_pGrid->SumRowHeights(0, m_pGrid->GetFrozenRows());
  if (nCol > m_pGrid->GetFrozenCols())
    shown.left += (int)m_pGrid->SumColWidths(0, m_pGrid->GetFrozenCols());
  shown &= r;
  HWND h = H(m_hWnd);
  if (shown == r) {
    ::SetWindowRgn(h, nullptr, FALSE);
    return;
  }
  shown.OffsetRect(-r.left, -r.top);
  // The window owns the region from here on.
  ::SetWindowRgn(h, ::CreateRectRgn(shown.left, shown.top, shown.right, shown.bottom), FALSE);
}

void CGXListBoxWnd::Hide() {
  HWND h = H(m_hWnd);
  if (h == nullptr || !::IsWindowVisible(h))
    return;
  const BOOL bHadFocus = ::GetFocus() == h;
  ::MoveWindow(h, 0, 0, 0, 0, FALSE);
  ::ShowWindow(h, SW_HIDE);
  if (bHadFocus)
    ::SetFocus(H(GXGridHwnd(m_pGrid)));
}

// A click that starts editing lands in the window, on the line under it.
BOOL CGXListBoxWnd::LButtonUp(UINT nFlags, CPoint point) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (IsActive() || m_hWnd == nullptr || pParam == nullptr || (pParam->m_nActivateFlags & (1 | 2 | 4)) == 0 ||
      !m_bInit || !BeginEditing())
    return CGXListBox::LButtonUp(nFlags, point);
  SetActive(TRUE);
  Refresh();
  ::UpdateWindow(H(GXGridHwnd(m_pGrid)));
  RECT r;
  ::GetWindowRect(H(m_hWnd), &r);
  ::MapWindowPoints(nullptr, H(GXGridHwnd(m_pGrid)), reinterpret_cast<POINT*>(&r), 2);
  const LPARAM at = MAKELPARAM(point.x - r.left, point.y - r.top);
  ::PostMessageA(H(m_hWnd), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(H(m_hWnd), WM_LBUTTONUP, 0, at);
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXListBoxWnd::ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) {
  m_pGrid->ScrollCellInView(m_nRow, m_nCol);
  BOOL bToGrid = ::GetKeyState(VK_CONTROL) < 0;
  switch (nKey) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
      bToGrid = TRUE;
      break;
    default:
      bToGrid = bToGrid || GXIsFunctionKey(nKey);
      break;
  }
  return GXKeyDownToGrid(m_pGrid, bToGrid, nKey, nRepCnt, nFlags);
}

void CGXListBoxWnd::OnWindowKillFocus(void* hNewFocus) {
  GXCellWindowLostFocus(m_pGrid, IsActive(), m_hWnd, hNewFocus);
}

// The window moved its selection by a key or the mouse: the cell's follows.
void CGXListBoxWnd::AfterWindowInput() {
  if (!IsActive() || m_hWnd == nullptr)
    return;
  const int nSel = (int)::SendMessageA(H(m_hWnd), LB_GETCURSEL, 0, 0);
  if (nSel != GetListSel()) {
    if (IsReadOnly())
      ::SendMessageA(H(m_hWnd), LB_SETCURSEL, (WPARAM)GetListSel(), 0);
    else
      OnSelChange(nSel == LB_ERR ? -1 : nSel);
  }
}
