// The Windows half of the cell controls: the double-byte lead-byte test of the current code page and
// the pop-up window with the system list box that shows an open combo list. The list never takes the
// focus: keys stay with the cell, which moves the list's selection; a click on a line picks it.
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
#include "Wnd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

const char kPopupClass[] = "GXCOMBOLIST";

BOOL IsLeadByte(BYTE c) { return ::IsDBCSLeadByte(c); }

BOOL ReadLocaleInfo(UINT nType, CString& sValue) {
  char sz[128] = {};
  if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, nType, sz, (int)sizeof(sz)) == 0)
    return FALSE;
  sValue = sz;
  return TRUE;
}

// The pop-up window of an open combo list and the system list box ("COMBOLBOX") inside it. The list
// shows the combo's lines, selection and colours; it never takes the focus, so that the keys stay
// with the cell, which moves the selection; a click on a line goes to the cell, which picks it (or,
// in a check-list combo, ticks it). The pop-up hands the list's notifications on to the cell's window
// unchanged and ignores system commands, so that Alt+F4 cannot close it.
class CGXGridCombo : public CGXComboDropDownWnd {
 public:
  CGXGridCombo(CGXComboBox* pCombo, HWND hGrid, const CRect& rectCell, int nHeight);
  ~CGXGridCombo() override;
  void UpdateList() override;
  BOOL Contains(void* hWnd) const override {
    return m_hWnd != nullptr && (hWnd == m_hWnd || ::IsChild(m_hWnd, static_cast<HWND>(hWnd)));
  }
  // The custom colours of the list: text and background.
  void SetColors(COLORREF rgbText, COLORREF rgbBack);
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  BOOL OwnerDrawn() const { return m_bCheckLines || m_bColumns; }
  // The columns of a multi-column list measured in the list's font: their edges and whole width.
  void MeasureColumns();
  // The column titles above the list: a raised cell per title, the title centred in it.
  void PaintTitles(HDC hDC);
  void DrawItem(const DRAWITEMSTRUCT& dis);

  CGXComboBox* m_pCombo;  // the owner; not owned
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
  int m_nTitleHeight = 0;  // the titles above the list, 0 without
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

CGXGridCombo::CGXGridCombo(CGXComboBox* pCombo, HWND hGrid, const CRect& rectCell, int nHeight)
    : m_pCombo(pCombo) {
  RegisterPopupClass();
  const std::vector<CString>& lines = pCombo->GetListLines();
  m_bCheckLines = !lines.empty() && pCombo->GetListLineCheck(0) >= 0;
  m_bColumns = !m_bCheckLines && pCombo->GetListColumns(m_cols);
  if (m_bColumns && !m_cols.sTitles.IsEmpty())
    m_nTitleHeight = std::max(pCombo->m_nTextHeight, 8) + 4;
  POINT pt = {rectCell.left, rectCell.bottom};
  ::ClientToScreen(hGrid, &pt);
  RECT desk;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &desk, 0);
  const int w = rectCell.Width() + 1, h = std::max(nHeight, 2) + 2 + m_nTitleHeight;
  CRect r(pt.x - 1, pt.y, pt.x - 1 + w, pt.y + h);
  if (r.bottom > desk.bottom)
    r.OffsetRect(0, -(rectCell.Height() + h));
  if (r.right > desk.right)
    r.OffsetRect(desk.right - r.right, 0);
  r.IntersectRect(r, CRect(desk.left, desk.top, desk.right, desk.bottom));
  GX_GRID_STATE* pState = GXGetAppState();
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  // A pop-up of the desktop, above every window, that never takes the activation.
  m_hWnd = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP, r.left,
                             r.top, r.Width(), r.Height(), nullptr, nullptr, ::GetModuleHandleA(nullptr), this);
  if (m_hWnd != nullptr) {
    const DWORD dwList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                         LBS_USETABSTOPS | (OwnerDrawn() ? LBS_OWNERDRAWFIXED | LBS_HASSTRINGS : 0);
    HMENU hId = reinterpret_cast<HMENU>((UINT_PTR)pCombo->m_nListBoxID);
    HINSTANCE hInst = ::GetModuleHandleA(nullptr);
    const int y = m_nTitleHeight, cy = r.Height() - m_nTitleHeight;
    m_hList = ::CreateWindowExA(0, "COMBOLBOX", "", dwList, 0, y, r.Width(), cy, m_hWnd, hId, hInst, nullptr);
    if (m_hList == nullptr)
      m_hList = ::CreateWindowExA(0, "LISTBOX", "", dwList, 0, y, r.Width(), cy, m_hWnd, hId, hInst, nullptr);
  }
  if (m_hList != nullptr) {
    // The list's font and colours are the cell's.
    if (const CGXStyle* pStyle = pCombo->LoadStyle()) {
      const GXLOGFONT lf = pStyle->GetFont().GetLogFontZoomed(pCombo->Grid()->GetZoom());
      LOGFONTA l;
      static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
      std::memcpy(&l, &lf, sizeof l);
      m_hFont = ::CreateFontIndirectA(&l);
      if (m_hFont != nullptr)
        ::SendMessageA(m_hList, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
      SetColors(pStyle->GetTextColor() & 0xFFFFFF, pStyle->GetInterior().GetColor() & 0xFFFFFF);
    }
    for (const CString& sLine : lines)
      ::SendMessageA(m_hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCTSTR)sLine));
    // Lines as high as the cell measured them, so that the list is as high as the cell asked for.
    ::SendMessageA(m_hList, LB_SETITEMHEIGHT, 0, MAKELPARAM(std::max(pCombo->m_nTextHeight, 8), 0));
    ::SetPropA(m_hList, "GXGridCombo", this);
    if (m_bColumns) {
      // A list wider than its cell opens as wide as its columns, still on the screen.
      MeasureColumns();
      if (m_nColumnsWidth > r.Width()) {
        r.right = r.left + m_nColumnsWidth;
        if (r.right > desk.right)
          r.OffsetRect(desk.right - r.right, 0);
        r.IntersectRect(r, CRect(desk.left, desk.top, desk.right, desk.bottom));
        ::MoveWindow(m_hWnd, r.left, r.top, r.Width(), r.Height(), FALSE);
        ::MoveWindow(m_hList, 0, m_nTitleHeight, r.Width(), r.Height() - m_nTitleHeight, FALSE);
      }
    }
    m_pfnListProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CGXGridCombo::ListProc)));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(m_hWnd);
    UpdateList();
  }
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

void CGXGridCombo::PaintTitles(HDC hDC) {
  if (m_nTitleHeight <= 0)
    return;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  rc.bottom = std::min(rc.bottom, (LONG)m_nTitleHeight);
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, ::GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ hOld = ::SelectObject(hDC, m_hFont != nullptr ? (HGDIOBJ)m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
  for (const GXTABBEDCELL& cell :
       GXLayoutTabbedHeader(CRect(rc), m_cols.sTitles, m_cols.bShowAll, m_cols.nTextCol, m_edges)) {
    RECT r = cell.rect;
    ::DrawEdge(hDC, &r, BDR_RAISEDINNER, BF_RECT);
    ::DrawTextA(hDC, cell.sText, cell.sText.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::SelectObject(hDC, hOld);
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
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(hWnd, &ps);
      pThis->PaintTitles(hDC);
      ::EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      // The list's notifications go on to the cell's window as they came.
      if (reinterpret_cast<HWND>(lParam) == pThis->m_hList && pThis->m_hList != nullptr) {
        HWND hOwner = static_cast<HWND>(pThis->m_pCombo->GetWnd());
        if (hOwner == nullptr)
          hOwner = static_cast<HWND>(GXGridHwnd(pThis->m_pCombo->Grid()));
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

// The list box's mouse: a press chooses the line under it without taking the focus; the release
// hands the line to the cell.
LRESULT CALLBACK CGXGridCombo::ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pThis = static_cast<CGXGridCombo*>(::GetPropA(hWnd, "GXGridCombo"));
  if (pThis == nullptr)
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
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
      // Picking closes the list, which destroys this window and its object: nothing of them after.
      pThis->m_pCombo->OnListClick((int)LOWORD(r));
      return 0;
    }
    default:
      return ::CallWindowProcA(pThis->m_pfnListProc, hWnd, message, wParam, lParam);
  }
}

HWND GridWindow(CGXGridCore* pGrid) {
  auto* pWnd = dynamic_cast<CWnd*>(pGrid);
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

BOOL SetClipboardText(CGXGridCore* pGrid, const CString& s) {
  if (!::OpenClipboard(GridWindow(pGrid)))
    return FALSE;
  ::EmptyClipboard();
  BOOL bSet = FALSE;
  if (HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, (SIZE_T)s.GetLength() + 1)) {
    if (void* p = ::GlobalLock(h)) {
      std::memcpy(p, (LPCTSTR)s, (size_t)s.GetLength() + 1);
      ::GlobalUnlock(h);
      bSet = ::SetClipboardData(CF_TEXT, h) != nullptr;
    }
    if (!bSet)
      ::GlobalFree(h);
  }
  ::CloseClipboard();
  return bSet;
}

BOOL GetClipboardText(CGXGridCore* pGrid, CString& s) {
  s.Empty();
  const BOOL bOpened = ::GetOpenClipboardWindow() == nullptr && ::OpenClipboard(GridWindow(pGrid));
  BOOL bFound = FALSE;
  for (UINT nFormat : {(UINT)CF_TEXT, (UINT)CF_OEMTEXT}) {
    HANDLE h = ::GetClipboardData(nFormat);
    if (h == nullptr)
      continue;
    if (const char* p = static_cast<const char*>(::GlobalLock(h))) {
      // Never past the block, whatever another program put there.
      const size_t nMax = ::GlobalSize(h);
      size_t n = 0;
      while (n < nMax && p[n] != 0)
        ++n;
      s = CString(p, (int)n);
      ::GlobalUnlock(h);
      bFound = TRUE;
    }
    break;
  }
  if (bOpened)
    ::CloseClipboard();
  return bFound;
}

CGXComboDropDownWnd* CreateComboPopup(CGXComboBox* pCombo, const CRect& rectCell, int nHeight) {
  auto* pWnd = dynamic_cast<CWnd*>(pCombo->Grid());
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
    return nullptr;
  return new CGXGridCombo(pCombo, pWnd->m_hWnd, rectCell, nHeight);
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

// The currency cell's window (GXBCurrencyEditWin.cpp).
void GXInstallCurrencyEditWindow();

// The calculator's window (GXCalculatorWin.cpp).
CGXCalculatorWnd* GXCreateCalculatorPopup(CGXCurrencyEdit* pCell, CGXBCalculator* pCalc, const CRect& rectCell);

// The calendar's window (GXCalendarWin.cpp).
CGXCalendarWnd* GXCreateCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, const CRect& rectCell);

// The window class of the pop-up list, for tests that look for an open list.
const char* GXComboListClassName() { return kPopupClass; }

void GXInstallCellControlWindows() {
  GXSetIsLeadByteProc(&IsLeadByte);
  GXSetCreateDropDownProc(&CreateComboPopup);
  GXInstallEditWindow();
  GXInstallCurrencyEditWindow();
  GXSetCreateCalculatorProc(&GXCreateCalculatorPopup);
  GXSetCreateCalendarProc(&GXCreateCalendarPopup);
  GXSetCreateWindowedControlProc(&CreateWindowedControl);
  GXSetDrawDibBytesProc(&DrawDibBytes);
  GXSetGadgetTimerProcs(&SetGadgetTimer, &KillGadgetTimer);
  GXSetTrackContextMenuProc(&TrackContextMenu);
  GXSetClipboardProcs(&SetClipboardText, &GetClipboardText);
  GXSetLocaleInfoProc(&ReadLocaleInfo);
  CGXMaskData::s_bDbcsEnabled = ::GetSystemMetrics(SM_DBCSENABLED) != 0;
}
