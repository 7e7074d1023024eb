// The Windows half of the cell controls: the double-byte lead-byte test of the current code page and
// the pop-up window with the system list box that shows an open combo list. The list takes the focus
// while it is open: its keys and clicks go to the cell, which moves the list's selection and picks
// from it.
#include "GXControls.h"

#include <windows.h>

#include "GXCellTipWnd.h"
#include "GXCellWindowWin.h"
#include "GXCurrencyFormat.h"
#include "GXDIBPool.h"
#include "GXGadgetTimer.h"
#include "GXGridState.h"
#include "GXGridWnd.h"
#include "GXListBoxWnd.h"
#include "GXMaskData.h"
#include "GXOlePreviewWin.h"
#include "GXTabbedComboBoxWnd.h"
#include "GXTabbedLBoxHeaderWin.h"
#include "Wnd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

const char kPopupClass[] = "GXCOMBOLIST";

BOOL IsLeadByte(BYTE c) { return ::IsDBCSLeadByte(c); }

// The user's two-digit-year setting of the Gregorian calendar; 0 when the system has none.
int ReadTwoDigitYearMax() {
  DWORD nMax = 0;
  if (::GetCalendarInfoA(LOCALE_USER_DEFAULT, CAL_GREGORIAN, CAL_ITWODIGITYEARMAX | CAL_RETURN_NUMBER, nullptr, 0,
                         &nMax) == 0)
    return 0;
  return (int)nMax;
}

BOOL ReadLocaleInfo(UINT nType, CString& sValue) {
  char sz[128] = {};
  if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, nType, sz, (int)sizeof(sz)) == 0)
    return FALSE;
  sValue = sz;
  return TRUE;
}

// The pop-up window of an open combo list and the system list box ("COMBOLBOX") inside it. The list
// shows the combo's lines, selection and colours and holds the focus while it is open. It reports to
// the cell's window with the list's messages (GXM_LIST...): Enter and Tab take the selection, Escape
// and Alt+Down close, the arrows and page keys (stepped as the combo counts them) and the list's own
// search report a new selection, a click on a line takes it (a check-list combo ticks it instead), and
// the loss of the focus is posted, after which the pop-up looks where the focus went. The pop-up hands the list's notifications on to the cell's window unchanged and ignores system
// commands, so that Alt+F4 cannot close it. A multi-column list with titles shows them in a title bar
// above (or, opening upwards, still above) its lines.
class CGXGridCombo : public CGXComboDropDownWnd {
 public:
  CGXGridCombo(CGXComboBox* pCombo, HWND hGrid);
  ~CGXGridCombo() override;
  BOOL CreateListBox(UINT nID) override;
  void Open(const CRect& rectCell, int nHeight) override;
  void Close() override;
  void UpdateList() override;
  BOOL Contains(void* hWnd) const override {
    HWND h = static_cast<HWND>(hWnd);
    return h != nullptr && ((m_hWnd != nullptr && (h == m_hWnd || ::IsChild(m_hWnd, h))) ||
                            (m_header.m_hWnd != nullptr && h == m_header.m_hWnd));
  }
  int GetListBoxSel() const override {
    return m_hList != nullptr ? (int)::SendMessageA(m_hList, LB_GETCURSEL, 0, 0) : -1;
  }
  BOOL HoldsFocus() const override { return Contains(::GetFocus()); }
  void ListLostFocus() override;
  // The custom colours of the list: text and background.
  void SetColors(COLORREF rgbText, COLORREF rgbBack);
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  BOOL OwnerDrawn() const { return m_bCheckLines || m_bColumns; }
  // The columns of a multi-column list measured in the list's font: their edges and whole width.
  void MeasureColumns();
  void DrawItem(const DRAWITEMSTRUCT& dis);
  HWND CellWindow() const;
  // Reports to the cell's window what happened in the list (GXM_LIST...); the cell handles it.
  LRESULT Report(UINT message, LPARAM lParam = 0);
  // A key or the list's own search may have moved its selection: a new one is reported.
  void ReportSelection();

  CGXComboBox* m_pCombo;  // the owner; not owned
  HWND m_hGrid;
  HWND m_hWnd = nullptr;
  HWND m_hList = nullptr;  // the list box, a child of the pop-up
  WNDPROC m_pfnListProc = nullptr;
  HFONT m_hFont = nullptr;
  HBRUSH m_hBrush = nullptr;
  BOOL m_bCustomColors = FALSE;
  COLORREF m_rgbText = 0, m_rgbBack = 0xFFFFFF;
  BOOL m_bCheckLines = FALSE;
  BOOL m_bColumns = FALSE;  // the lines are records of fields, shown in columns
  CGXComboBox::ListColumns m_cols;
  CGXTabbedLBoxHeader m_header;
  int m_nTitleHeight = 0;  // the title bar above the list, 0 without
  std::vector<int> m_edges;
  int m_nColumnsWidth = 0;
  BOOL m_bMouseDown = FALSE;
};

void RegisterPopupClass() {
  static bool s_bRegistered = false;
  if (s_bRegistered)
    return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &CGXGridCombo::WndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kPopupClass;
  s_bRegistered = ::RegisterClassA(&wc) != 0;
}

CGXGridCombo::CGXGridCombo(CGXComboBox* pCombo, HWND hGrid) : m_pCombo(pCombo), m_hGrid(hGrid) {
  RegisterPopupClass();
  GX_GRID_STATE* pState = GXGetAppState();
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  // A pop-up of the desktop, above every window; shown when the list opens.
  m_hWnd = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                             nullptr, ::GetModuleHandleA(nullptr), this);
  pState->m_bControlPopup = bWasPopup;
}

CGXGridCombo::~CGXGridCombo() {
  if (m_hList != nullptr) {
    ::SetWindowLongPtrA(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnListProc));
    ::RemovePropA(m_hList, "GXGridCombo");
  }
  if (m_hWnd != nullptr) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
  if (m_hFont != nullptr)
    ::DeleteObject(m_hFont);
  if (m_hBrush != nullptr)
    ::DeleteObject(m_hBrush);
}

HWND CGXGridCombo::CellWindow() const {
  HWND hCell = static_cast<HWND>(m_pCombo->GetWnd());
  return hCell != nullptr && ::IsWindowVisible(hCell) ? hCell : m_hGrid;
}

BOOL CGXGridCombo::CreateListBox(UINT nID) {
  if (m_hList != nullptr)
    return TRUE;
  if (m_hWnd == nullptr)
    return FALSE;
  // Whether the lines are drawn by the pop-up is fixed with the list box: a multi-column combo always
  // shows columns, a check list always has its boxes.
  m_bCheckLines = !m_pCombo->GetListLines().empty() && m_pCombo->GetListLineCheck(0) >= 0;
  m_bColumns = !m_bCheckLines && m_pCombo->GetListColumns(m_cols);
  const DWORD dwList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                       LBS_USETABSTOPS | (OwnerDrawn() ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0);
  HMENU hId = reinterpret_cast<HMENU>((UINT_PTR)nID);
  HINSTANCE hInst = ::GetModuleHandleA(nullptr);
  m_hList = ::CreateWindowExA(0, "COMBOLBOX", "", dwList, 0, 0, 1, 1, m_hWnd, hId, hInst, nullptr);
  if (m_hList == nullptr)
    m_hList = ::CreateWindowExA(0, "LISTBOX", "", dwList, 0, 0, 1, 1, m_hWnd, hId, hInst, nullptr);
  if (m_hList == nullptr)
    return FALSE;
  ::SetPropA(m_hList, "GXGridCombo", this);
  m_pfnListProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CGXGridCombo::ListProc)));
  return TRUE;
}

void CGXGridCombo::Open(const CRect& rectCell, int nHeight) {
  if (m_hWnd == nullptr || m_hList == nullptr)
    return;
  GX_GRID_STATE* pState = GXGetAppState();
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  // The list's font and colours are the cell's.
  if (m_hFont != nullptr) {
    ::SendMessageA(m_hList, WM_SETFONT, 0, FALSE);
    ::DeleteObject(m_hFont);
    m_hFont = nullptr;
  }
  if (const CGXStyle* pStyle = m_pCombo->LoadStyle()) {
    const GXLOGFONT lf = pStyle->GetFont().GetLogFontZoomed(m_pCombo->Grid()->GetZoom());
    LOGFONTA l;
    static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
    std::memcpy(&l, &lf, sizeof l);
    m_hFont = ::CreateFontIndirectA(&l);
    if (m_hFont != nullptr)
      ::SendMessageA(m_hList, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    SetColors(pStyle->GetTextColor() & 0xFFFFFF, pStyle->GetInterior().GetColor() & 0xFFFFFF);
  }
  ::SendMessageA(m_hList, LB_RESETCONTENT, 0, 0);
  for (const CString& sLine : m_pCombo->GetListLines())
    ::SendMessageA(m_hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCTSTR)sLine));
  // Lines as high as the cell measured them, so that the list is as high as the cell asked for.
  const int nItem = std::max(m_pCombo->m_nTextHeight, 8);
  ::SendMessageA(m_hList, LB_SETITEMHEIGHT, 0, MAKELPARAM(nItem, 0));
  if (m_bColumns) {
    m_pCombo->GetListColumns(m_cols);
    MeasureColumns();
  }
  m_nTitleHeight = m_bColumns && !m_cols.sTitles.IsEmpty() ? nItem + 4 : 0;

  // The list below the cell, or above it where the screen ends; as wide as its columns, still on the
  // screen. The title bar stands above the lines either way.
  POINT pt = {rectCell.left, rectCell.bottom};
  ::ClientToScreen(m_hGrid, &pt);
  RECT desk;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &desk, 0);
  const int h = std::max(nHeight, 2) + 2;
  const int w = std::max(rectCell.Width() + 1, m_bColumns ? m_nColumnsWidth : 0);
  CRect r(pt.x - 1, pt.y + m_nTitleHeight, pt.x - 1 + w, pt.y + m_nTitleHeight + h);
  if (r.bottom > desk.bottom)
    r.OffsetRect(0, -(rectCell.Height() + h + m_nTitleHeight));
  if (r.right > desk.right)
    r.OffsetRect(desk.right - r.right, 0);
  r.IntersectRect(r, CRect(desk.left, desk.top, desk.right, desk.bottom));
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE);
  ::MoveWindow(m_hList, 0, 0, r.Width(), r.Height(), FALSE);
  if (m_nTitleHeight > 0 && m_header.Create()) {
    m_header.m_bMultiColumn = m_cols.bShowAll;
    m_header.m_nKeyCol = m_cols.nTextCol;
    m_header.m_nEdges = (int)m_edges.size();
    m_header.m_pEdges = m_edges.empty() ? nullptr : m_edges.data();
    m_header.m_hFont = m_hFont;
    m_header.m_sTitles = m_cols.sTitles;
    ::SetWindowPos(m_header.m_hWnd, HWND_TOPMOST, r.left, r.top - m_nTitleHeight, r.Width(), m_nTitleHeight,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_header.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_header.m_hWnd);
  }
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(m_hWnd);
  UpdateList();
  // The list takes the focus; the cell's window and the grid, losing it, keep the cell as it is.
  ::SetFocus(m_hList);
  pState->m_bControlPopup = bWasPopup;
}

void CGXGridCombo::Close() {
  HWND hFocus = ::GetFocus();
  const BOOL bHadFocus = Contains(hFocus);
  if (m_header.m_hWnd != nullptr && ::IsWindowVisible(m_header.m_hWnd))
    ::ShowWindow(m_header.m_hWnd, SW_HIDE);
  if (m_hWnd != nullptr)
    ::ShowWindow(m_hWnd, SW_HIDE);
  m_bMouseDown = FALSE;
  if (bHadFocus)
    ::SetFocus(CellWindow());
}

void CGXGridCombo::SetColors(COLORREF rgbText, COLORREF rgbBack) {
  if (m_hBrush != nullptr)
    ::DeleteObject(m_hBrush);
  m_bCustomColors = TRUE;
  m_rgbText = rgbText;
  m_rgbBack = rgbBack;
  m_hBrush = ::CreateSolidBrush(rgbBack);
}

void CGXGridCombo::UpdateList() {
  if (m_hList == nullptr)
    return;
  const int nSel = m_pCombo->GetListSel();
  ::SendMessageA(m_hList, LB_SETCURSEL, (WPARAM)nSel, 0);
  ::InvalidateRect(m_hList, nullptr, TRUE);
  ::UpdateWindow(m_hList);
}

void CGXGridCombo::MeasureColumns() {
  HDC hDC = ::GetDC(m_hList);
  HGDIOBJ hOld = ::SelectObject(hDC, m_hFont != nullptr ? (HGDIOBJ)m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
  std::vector<int> widths;
  {
    CGXGdiSurface measurer(hDC, static_cast<std::map<std::string, HFONT>*>(nullptr));
    for (const CString& sLine : m_pCombo->GetListLines())
      ComputeTabbedColumnWidths(measurer, sLine, kGXTabbedMaxColumns, widths);
    // The titles' line counts as a line (without the shown column's title put in front).
    if (!m_cols.sTitles.IsEmpty()) {
      const int nTab = m_cols.nTextCol > 0 ? m_cols.sTitles.Find('\t') : -1;
      ComputeTabbedColumnWidths(measurer, m_cols.sTitles.Mid(nTab + 1), kGXTabbedMaxColumns, widths);
    }
  }
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hList, hDC);
  m_nColumnsWidth = GXTabbedColumnEdges(widths, m_cols.sWidths, m_cols.bShowAll, m_cols.nTextCol, m_edges) +
                    ::GetSystemMetrics(SM_CXVSCROLL) + 2;
}

void CGXGridCombo::DrawItem(const DRAWITEMSTRUCT& dis) {
  if (dis.itemID == (UINT)-1)
    return;
  const std::vector<CString>& lines = m_pCombo->GetListLines();
  if (dis.itemID >= lines.size())
    return;
  HDC hDC = dis.hDC;
  RECT line = dis.rcItem;
  const BOOL bSel = (dis.itemState & ODS_SELECTED) != 0;
  const COLORREF rgbBack = bSel ? ::GetSysColor(COLOR_HIGHLIGHT) : m_bCustomColors ? m_rgbBack : ::GetSysColor(COLOR_WINDOW);
  const COLORREF rgbText =
      bSel ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : m_bCustomColors ? m_rgbText : ::GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH hBack = ::CreateSolidBrush(rgbBack);
  ::FillRect(hDC, &line, hBack);
  ::DeleteObject(hBack);
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, rgbText);
  const int h = line.bottom - line.top;
  RECT text = line;
  text.left += 2;
  const int nCheck = m_pCombo->GetListLineCheck((int)dis.itemID);
  if (nCheck >= 0) {
    const int nBox = std::min(h - 4, 11);
    RECT box = {text.left, line.top + (h - nBox) / 2, text.left + nBox, line.top + (h - nBox) / 2 + nBox};
    ::FillRect(hDC, &box, ::GetSysColorBrush(COLOR_WINDOW));
    ::FrameRect(hDC, &box, ::GetSysColorBrush(COLOR_WINDOWTEXT));
    if (nCheck > 0) {
      RECT tick = {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
      ::FillRect(hDC, &tick, ::GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    text.left = box.right + 4;
  }
  const CString& s = lines[dis.itemID];
  if (m_bColumns) {
    // The fields in their columns; only the shown field where not every column is shown.
    std::vector<int> separators;
    const CString sItem = m_cols.bShowAll ? s : GXGetTabField(s, m_cols.nTextCol);
    HBRUSH hLine = ::CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    for (const GXTABBEDCELL& cell : GXLayoutTabbedItem(CRect(line), sItem, !m_cols.bShowAll, 0, m_edges, &separators)) {
      RECT r = {cell.rect.left + 2, cell.rect.top, cell.rect.right - 2, cell.rect.bottom};
      if (r.right > r.left)
        ::DrawTextA(hDC, cell.sText, cell.sText.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    for (int x : separators) {
      RECT sep = {x, line.top, x + 1, line.bottom};
      ::FillRect(hDC, &sep, hLine);
    }
    ::DeleteObject(hLine);
  } else {
    ::DrawTextA(hDC, s, s.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  }
  if (dis.itemState & ODS_FOCUS)
    ::DrawFocusRect(hDC, &line);
}


LRESULT CGXGridCombo::Report(UINT message, LPARAM lParam) {
  HWND hCell = static_cast<HWND>(m_pCombo->GetWnd());
  if (hCell != nullptr && ::IsWindow(hCell))
    return ::SendMessageA(hCell, message, 0, lParam);
  intptr_t result = 0;
  m_pCombo->HandleCellWindowMessage(message, 0, lParam, result);
  return result;
}

void CGXGridCombo::ReportSelection() {
  if (m_hList != nullptr && (int)::SendMessageA(m_hList, LB_GETCURSEL, 0, 0) != m_pCombo->GetListSel())
    Report(GXM_LISTSELCHANGE);
}

// Posted by the list to the cell's window when it lost the focus: by the time it arrives the focus
// has settled where it went.
void CGXGridCombo::ListLostFocus() {
  if (!m_pCombo->IsDroppedDown() || !m_pCombo->IsPopupWindow(m_hWnd))
    return;
  HWND hFocus = ::GetFocus();
  if (Contains(hFocus))
    return;
  HWND hCell = static_cast<HWND>(m_pCombo->GetWnd());
  CGXComboBox::ListFocus where = CGXComboBox::listFocusGone;
  if (hFocus != nullptr && hFocus == hCell)
    where = CGXComboBox::listFocusToCell;
  else if (hFocus != nullptr && (hFocus == m_hGrid || ::IsChild(m_hGrid, hFocus)))
    where = CGXComboBox::listFocusInGrid;
  // May close the list and destroy this window and its object: nothing of them after.
  m_pCombo->OnListFocusLost(where);
}

LRESULT CALLBACK CGXGridCombo::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* pCreate = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
  }
  auto* pThis = reinterpret_cast<CGXGridCombo*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pThis == nullptr)
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SYSCOMMAND:
      return 0;
    case WM_CTLCOLORLISTBOX:
      if (!pThis->m_bCustomColors)
        break;
      ::SetTextColor(reinterpret_cast<HDC>(wParam), pThis->m_rgbText);
      ::SetBkColor(reinterpret_cast<HDC>(wParam), pThis->m_rgbBack);
      return reinterpret_cast<LRESULT>(pThis->m_hBrush);
    case WM_DRAWITEM:
      pThis->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case GXM_LISTKILLFOCUS:
      // May close the list and destroy this window and its object: nothing of them after.
      return pThis->Report(GXM_LISTKILLFOCUS);
    case WM_COMMAND:
      // The list's notifications go on to the cell's window as they came.
      if (reinterpret_cast<HWND>(lParam) == pThis->m_hList && pThis->m_hList != nullptr) {
        HWND hOwner = static_cast<HWND>(pThis->m_pCombo->GetWnd());
        if (hOwner == nullptr)
          hOwner = pThis->m_hGrid;
        if (hOwner != nullptr)
          return ::SendMessageA(hOwner, WM_COMMAND, wParam, lParam);
        return 0;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// The list box's keys and mouse. A press chooses the line under it; the release hands the line to the
// cell. Whatever the cell does may close the list, which destroys this window and its object (the
// multi-column cell only hides them): nothing of them after a call into the cell that can close.
LRESULT CALLBACK CGXGridCombo::ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pThis = static_cast<CGXGridCombo*>(::GetPropA(hWnd, "GXGridCombo"));
  if (pThis == nullptr)
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
  CGXComboBox* pCombo = pThis->m_pCombo;
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      if (!pCombo->IsDroppedDown() || !::IsWindowVisible(hWnd))
        return 0;
      const UINT nKey = (UINT)wParam;
      switch (nKey) {
        case VK_TAB: {
          // The choice is taken, then the cell's window has the Tab as if it had been typed there:
          // the grid moves on.
          HWND hCell = pThis->CellWindow();
          ::PostMessageA(hCell, WM_KEYDOWN, VK_TAB, lParam);
          ::PostMessageA(hCell, WM_KEYUP, VK_TAB, (LPARAM)(lParam | 0xC0000000));
          pThis->Report(GXM_LISTSELECT);
          return 0;
        }
        case VK_RETURN:
          pThis->Report(GXM_LISTSELECT);
          return 0;
        case VK_ESCAPE:
          pThis->Report(GXM_LISTCLOSE, 0);
          return 0;
        default:
          break;
      }
      if (!pThis->m_bCheckLines) {
        // The arrows and page keys step through the lines as the combo counts them.
        const int nLine = pCombo->ListLineForKey(nKey);
        if (nLine != -2) {
          if (nLine >= 0)
            ::SendMessageA(hWnd, LB_SETCURSEL, (WPARAM)nLine, 0);
          pThis->ReportSelection();
          return 0;
        }
      }
      if (pCombo->ListKeyDown(nKey))
        return 0;
      const LRESULT r = ::CallWindowProcA(pThis->m_pfnListProc, hWnd, message, wParam, lParam);
      pThis->ReportSelection();
      return r;
    }
    case WM_CHAR: {
      // The list's own search by the typed letter; a check list searches nothing.
      if (!pCombo->IsDroppedDown() || !::IsWindowVisible(hWnd) || pThis->m_bCheckLines || wParam < 0x20)
        return 0;
      const LRESULT r = ::CallWindowProcA(pThis->m_pfnListProc, hWnd, message, wParam, lParam);
      pThis->ReportSelection();
      return r;
    }
    case WM_SYSKEYDOWN:
      // Alt+Down closes the list, as it opened it.
      if (wParam == VK_DOWN) {
        if (pCombo->IsDroppedDown())
          pThis->Report(GXM_LISTCLOSE, 0);
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      const LRESULT r = ::CallWindowProcA(pThis->m_pfnListProc, hWnd, message, wParam, lParam);
      // A cell without a window of its own (the check list) hears of it through the pop-up.
      HWND hCell = static_cast<HWND>(pCombo->GetWnd());
      ::PostMessageA(hCell != nullptr && ::IsWindowVisible(hCell) ? hCell : pThis->m_hWnd, GXM_LISTKILLFOCUS, 0, 0);
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const LRESULT r = ::SendMessageA(hWnd, LB_ITEMFROMPOINT, 0, lParam);
      if (HIWORD(r) == 0) {
        ::SendMessageA(hWnd, LB_SETCURSEL, LOWORD(r), 0);
        pThis->m_bMouseDown = TRUE;
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!pThis->m_bMouseDown)
        return 0;
      pThis->m_bMouseDown = FALSE;
      const LRESULT r = ::SendMessageA(hWnd, LB_ITEMFROMPOINT, 0, lParam);
      if (HIWORD(r) != 0)
        return 0;
      // A check list ticks the line clicked; any other list takes it and closes.
      if (pThis->m_bCheckLines) {
        pCombo->OnListClick((int)LOWORD(r));
      } else {
        ::SendMessageA(hWnd, LB_SETCURSEL, LOWORD(r), 0);
        pThis->Report(GXM_LISTSELECT);
      }
      return 0;
    }
    default:
      break;
  }
  return ::CallWindowProcA(pThis->m_pfnListProc, hWnd, message, wParam, lParam);
}


HWND GridWindow(CGXGridCore* pGrid) {
  auto* pWnd = dynamic_cast<CWnd*>(pGrid);
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

BOOL SetClipboardText(CGXGridCore* pGrid, const CString& s) {
  if (!::OpenClipboard(GridWindow(pGrid)))
    return FALSE;
  ::EmptyClipboard();
  const BOOL bSet = GXPutClipboardString(CF_TEXT, s);
  ::CloseClipboard();
  return bSet;
}

BOOL GetClipboardText(CGXGridCore* pGrid, CString& s) {
  s.Empty();
  const BOOL bOpened = ::GetOpenClipboardWindow() == nullptr && ::OpenClipboard(GridWindow(pGrid));
  const BOOL bFound = GXReadClipboardString(CF_TEXT, s) || GXReadClipboardString(CF_OEMTEXT, s);
  if (bOpened)
    ::CloseClipboard();
  return bFound;
}

CGXComboDropDownWnd* CreateComboPopup(CGXComboBox* pCombo) {
  auto* pWnd = dynamic_cast<CWnd*>(pCombo->Grid());
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
    return nullptr;
  return new CGXGridCombo(pCombo, pWnd->m_hWnd);
}

// The date/time gadgets' timers are thread timers: no window, the system chooses the id.
void CALLBACK GadgetTimerProc(HWND hWnd, UINT message, UINT_PTR nId, DWORD dwTime) {
  (void)hWnd, (void)message, (void)dwTime;
  GXOnGadgetTimer(nId);
}

uintptr_t SetGadgetTimer(UINT nMilliseconds) { return ::SetTimer(nullptr, 0, nMilliseconds, &GadgetTimerProc); }

void KillGadgetTimer(uintptr_t nId) { ::KillTimer(nullptr, nId); }

// A cell's context menu, tracked at once: the chosen command comes back to the cell (no WM_COMMAND
// goes to the grid). While it is open the grid keeps its current cell when it loses the focus.
UINT TrackContextMenu(CGXGridCore* pGrid, const std::vector<GXCONTEXTMENUITEM>& items, CPoint point) {
  HWND hGrid = static_cast<HWND>(GXGridHwnd(pGrid));
  if (hGrid == nullptr)
    return 0;
  HMENU hMenu = ::CreatePopupMenu();
  if (hMenu == nullptr)
    return 0;
  for (const GXCONTEXTMENUITEM& item : items) {
    if (item.nID == 0)
      ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuA(hMenu, MF_STRING | (item.bGrayed ? MF_GRAYED : 0), item.nID, item.pszText);
  }
  POINT pt = {point.x, point.y};
  ::ClientToScreen(hGrid, &pt);
  GX_GRID_STATE* pState = GXGetAppState();
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  const UINT nID = (UINT)::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                          pt.x, pt.y, 0, hGrid, nullptr);
  pState->m_bControlPopup = bWasPopup;
  ::DestroyMenu(hMenu);
  return nID;
}

// A bitmap cell's picture goes into the surface's device context as a packed DIB in global memory.
void DrawDibBytes(CGXGridSurface& surface, const CByteArray& dib, const CRect& rect, UINT nFlags) {
  auto* pGdi = dynamic_cast<CGXGdiSurface*>(&surface);
  if (pGdi == nullptr || dib.GetSize() == 0)
    return;
  HGLOBAL hDIB = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)dib.GetSize());
  if (hDIB == nullptr)
    return;
  if (void* p = ::GlobalLock(hDIB)) {
    std::memcpy(p, dib.GetData(), (size_t)dib.GetSize());
    ::GlobalUnlock(hDIB);
    GXDrawDib(pGdi->GetHdc(), hDIB, gxDibGlobal, rect, GX_DIB_UNSCALED, nFlags);
  }
  ::GlobalFree(hDIB);
}

// The windowed combo boxes (plain and multi-column), the rich edit and the list box cells need a grid
// window to be a child of.
CGXControl* CreateWindowedControl(UINT nID, CGXGridCore* pGrid) {
  if (dynamic_cast<CWnd*>(pGrid) == nullptr)
    return nullptr;
  if (nID == GX_IDS_CTRL_CBS_DROPDOWN)
    return new CGXComboBoxWnd(pGrid, nID, 0x00200042);
  if (nID == GX_IDS_CTRL_CBS_DROPDOWNLIST)
    return new CGXComboBoxWnd(pGrid, nID, 0x00200003);
  if (nID == GX_IDS_CTRL_RICHEDIT)
    return new CGXRichEditCtrl(pGrid, nID);
  if (nID == GX_IDS_CTRL_LISTBOX)
    return new CGXListBoxWnd(pGrid, nID);
  if (nID == GX_IDS_CTRL_TABBED_DROPDOWN)
    return new CGXTabbedComboBoxWnd(pGrid, nID, CBS_DROPDOWN);
  if (nID == GX_IDS_CTRL_TABBED_DROPDOWNLIST) {
    auto* p = new CGXTabbedComboBoxWnd(pGrid, nID, CBS_DROPDOWNLIST);
    p->m_bOpenOnActivation = TRUE;
    return p;
  }
  // Only a grid that serves viewers can open an object; elsewhere the cell is not made.
  if (nID == GX_IDS_CTRL_OLEPREVIEW && dynamic_cast<CGXOleViewerHost*>(pGrid) != nullptr)
    return new CGXOlePreview(pGrid);
  return nullptr;
}

}  // namespace

// The edit cells' window (GXEditWndWin.cpp).
void GXInstallEditWindow();

// The masked edit cell's clipboard and character classes (GXMaskControlWin.cpp).
void GXInstallMaskControlPlatform();

// The currency cell's window (GXBCurrencyEditWin.cpp).
void GXInstallCurrencyEditWindow();

// The calendar's window (GXCalendarWin.cpp).
CGXCalendarWnd* GXCreateCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, const CRect& rectCell);

// The window class of the pop-up list, for tests that look for an open list.
const char* GXComboListClassName() { return kPopupClass; }

void GXInstallCellControlWindows() {
  GXSetIsLeadByteProc(&IsLeadByte);
  GXSetCreateDropDownProc(&CreateComboPopup);
  GXInstallEditWindow();
  GXInstallCurrencyEditWindow();
  GXSetCreateCalendarProc(&GXCreateCalendarPopup);
  GXSetCreateWindowedControlProc(&CreateWindowedControl);
  GXSetDrawDibBytesProc(&DrawDibBytes);
  GXSetGadgetTimerProcs(&SetGadgetTimer, &KillGadgetTimer);
  GXSetTrackContextMenuProc(&TrackContextMenu);
  GXSetClipboardProcs(&SetClipboardText, &GetClipboardText);
  GXInstallMaskControlPlatform();
  GXSetLocaleInfoProc(&ReadLocaleInfo);
  GXSetTwoDigitYearMaxProc(&ReadTwoDigitYearMax);
  CGXMaskData::s_bDbcsEnabled = ::GetSystemMetrics(SM_DBCSENABLED) != 0;
}
