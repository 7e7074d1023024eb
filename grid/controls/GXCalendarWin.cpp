// The pop-up calendar's window: a title with the month and year between two arrow buttons, a row of
// day initials and the 42 day boxes of the displayed month, the highlighted day framed and days of
// other months greyed. It never takes the focus: the grid keeps the keys and the date/time cell
// hands them to the calendar; a click on a day is handed back to the cell, which closes the
// calendar and this window with it; the arrows step the displayed month.
// Not for: the calendar's day boxes and steps (GXBCalendar.h) or the cell (GXDateTimeCtrl.h).
#include <windows.h>

#include "GXDateTimeCtrl.h"
#include "GXCellWindowWin.h"
#include "GXPopupWin.h"
#include "Wnd.h"

#include <algorithm>

namespace {

const char kCalendarClass[] = "GXCALENDAR";
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDayInitials[7] = {"S", "M", "T", "W", "T", "F", "S"};

class CGXCalendarPopup : public CGXCalendarWnd {
 public:
  CGXCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, HWND hGrid, const CRect& rectCell);
  ~CGXCalendarPopup() override;
  void UpdateCalendar() override;
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  template <class Popup>
  friend Popup* ::GXPopupCommonMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  RECT BoxRect(int i) const;
  RECT ArrowRect(BOOL bNext) const;
  void Paint(HDC hDC);
  void Click(POINT pt);

  CGXDateTimeCtrl* m_pCell;         // the owner; not owned
  CGXBCalendar* m_pCalendar;    // the cell's; not owned
  HWND m_hWnd = nullptr;
  int m_nBoxWidth = 24, m_nBoxHeight = 16, m_nTitleHeight = 20;
};

void RegisterCalendarClass() {
  static bool s_bRegistered = false;
  if (s_bRegistered)
    return;
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = &CGXCalendarPopup::WndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kCalendarClass;
  s_bRegistered = ::RegisterClassA(&wc) != 0;
}

CGXCalendarPopup::CGXCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, HWND hGrid,
                                   const CRect& rectCell)
    : m_pCell(pCell), m_pCalendar(pCalendar) {
  RegisterCalendarClass();
  HDC hDC = ::GetDC(hGrid);
  HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE sz;
  ::GetTextExtentPoint32A(hDC, "00", 2, &sz);
  m_nBoxWidth = std::max(20, (int)sz.cx + 10);
  m_nBoxHeight = std::max(14, (int)sz.cy + 4);
  m_nTitleHeight = m_nBoxHeight + 4;
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(hGrid, hDC);

  m_hWnd = GXShowPopupBesideCell(hGrid, rectCell, 7 * m_nBoxWidth + 4, m_nTitleHeight + 7 * m_nBoxHeight + 4,
                                 kCalendarClass, this);
}

CGXCalendarPopup::~CGXCalendarPopup() {
  if (m_hWnd != nullptr) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
}

void CGXCalendarPopup::UpdateCalendar() {
  if (m_hWnd != nullptr)
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

RECT CGXCalendarPopup::BoxRect(int i) const {
  const int x = 2 + (i % 7) * m_nBoxWidth, y = 2 + m_nTitleHeight + (i / 7 + 1) * m_nBoxHeight;
  return RECT{x, y, x + m_nBoxWidth, y + m_nBoxHeight};
}

RECT CGXCalendarPopup::ArrowRect(BOOL bNext) const {
  const int x = bNext ? 2 + 6 * m_nBoxWidth : 2;
  return RECT{x, 2, x + m_nBoxWidth, 2 + m_nTitleHeight - 2};
}

void CGXCalendarPopup::Paint(HDC hDC) {
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(hDC, TRANSPARENT);

  RECT title = {2, 2, 2 + 7 * m_nBoxWidth, 2 + m_nTitleHeight - 2};
  ::FillRect(hDC, &title, ::GetSysColorBrush(COLOR_BTNFACE));
  GX_DATETIME_FIELDS f;
  CString sTitle;
  if (GXSplitDateTime((double)m_pCalendar->GetDisplayedDate(), f)) {
    CString sMonth(kMonths[f.nMonth - 1]);
    CGXBCalendar::GetMonthName(f.nMonth, TRUE, sMonth);
    sTitle.Format("%s %d", (LPCTSTR)sMonth, f.nYear);
  }
  ::SetTextColor(hDC, ::GetSysColor(COLOR_BTNTEXT));
  ::DrawTextA(hDC, sTitle, sTitle.GetLength(), &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  for (BOOL bNext : {FALSE, TRUE}) {
    RECT a = ArrowRect(bNext);
    ::DrawEdge(hDC, &a, EDGE_RAISED, BF_RECT);
    ::DrawTextA(hDC, bNext ? ">" : "<", 1, &a, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  for (int d = 0; d < 7; ++d) {
    RECT r = BoxRect(d);
    ::OffsetRect(&r, 0, -m_nBoxHeight);
    const int nDay = (m_pCalendar->m_nFirstDayOfWeek - 1 + d) % 7;
    ::SetTextColor(hDC, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextA(hDC, kDayInitials[nDay], 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  for (int i = 0; i < 42; ++i) {
    const CGXBDayBox& box = m_pCalendar->GetBox(i);
    RECT r = BoxRect(i);
    GX_DATETIME_FIELDS day;
    if (!GXSplitDateTime((double)box.nDate, day))
      continue;
    if (box.bHighlighted) {
      ::FillRect(hDC, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
      ::SetTextColor(hDC, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      ::SetTextColor(hDC, ::GetSysColor(box.bOtherMonth ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
    CString s;
    s.Format("%d", day.nDay);
    ::DrawTextA(hDC, s, s.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::SelectObject(hDC, hOld);
}

void CGXCalendarPopup::Click(POINT pt) {
  for (BOOL bNext : {FALSE, TRUE}) {
    RECT a = ArrowRect(bNext);
    if (::PtInRect(&a, pt)) {
      if (bNext)
        m_pCalendar->NextMonth(FALSE);
      else
        m_pCalendar->PrevMonth(FALSE);
      UpdateCalendar();
      return;
    }
  }
  for (int i = 0; i < 42; ++i) {
    RECT r = BoxRect(i);
    if (::PtInRect(&r, pt)) {
      // Choosing closes the calendar, which destroys this window and its object: nothing of them after.
      m_pCell->OnCalendarDate(m_pCalendar->GetBox(i).nDate);
      return;
    }
  }
}

LRESULT CALLBACK CGXCalendarPopup::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  auto* pThis = GXPopupCommonMessage<CGXCalendarPopup>(hWnd, message, wParam, lParam, result);
  if (pThis == nullptr)
    return result;
  switch (message) {
    case WM_LBUTTONUP:
      pThis->Click(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return 0;
    default:
      return ::DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace

// The window class of an open calendar, for tests that look for it.
const char* GXCalendarClassName() { return kCalendarClass; }

CGXCalendarWnd* GXCreateCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, const CRect& rectCell) {
  HWND hGrid = static_cast<HWND>(GXGridHwnd(pCell->Grid()));
  return hGrid != nullptr ? new CGXCalendarPopup(pCell, pCalendar, hGrid, rectCell) : nullptr;
}
