// The pop-up calendar's window: the calendar's panels (the title with the month and year, the bar of
// weekday names and the 42 day boxes) drawn through a device context, and the title's four buttons
// "<<", "<", ">" and ">>" as child windows that step the displayed year and month. The window is
// sized from the panels measured in the calendar's fonts and the fonts are then fitted to the
// panels. It takes the focus and the keys while it is open (the grid keeps its cell meanwhile), and
// losing the activation ends it. Opened by a date/time cell, what the calendar tells its owner goes,
// posted, to a message-only window that hands the end back to the cell, which closes the calendar and
// this window with it; a focus that went elsewhere then leaves the grid as the grid's own loss of it
// would have. Opened for any owner window (GXBPopupsWin.h), it goes to that window.
// Not for: the calendar's days, layout and mouse logic (GXBCalendar.h, GXBPanel.h) or the cell
// (GXDateTimeCtrl.h).
#include <windows.h>

#include "GXBPopupsWin.h"
#include "GXDateTimeCtrl.h"
#include "GXCellWindowWin.h"
#include "GXGridState.h"
#include "GXPopupWin.h"
#include "Wnd.h"

#include <algorithm>

namespace {

// The pop-up's class saves what it covers; both take double clicks.
const char kCalendarClass[] = "GXCALENDAR";
const char kCalendarChildClass[] = "GXCALENDARCHILD";
const char kOwnerClass[] = "GXCALENDAROWNER";
// The system button's procedure, which the title's buttons call for what they do not answer.
WNDPROC g_pfnSystemButton = nullptr;

class CGXCalendarPopup : public CGXCalendarWnd {
 public:
  CGXCalendarPopup(CGXDateTimeCtrl* pCell, CGXBPopupCalendar* pCalendar, HWND hGrid, const CRect& rectCell);
  // For any owner window: rectAnchor in screen coordinates, bAlignLeft from its left edge.
  CGXCalendarPopup(CGXBPopupCalendar* pCalendar, HWND hOwner, const CRect& rectAnchor, DWORD dwStyle,
                   BOOL bAlignLeft);
  // A child of the parent at rect (its client coordinates), laid out in its client area.
  CGXCalendarPopup(CGXBCalendar* pCalendar, HWND hParent, const CRect& rect, DWORD dwStyle, UINT nID);
  ~CGXCalendarPopup() override;
  BOOL IsCreated() const { return m_hWnd != nullptr && m_hOwner != nullptr; }
  HWND GetHwnd() const { return m_hWnd; }
  void UpdateCalendar() override;
  void PostToOwner(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
  void TakeFocus() override;
  void Hide(BOOL bKeepFocusAway) override;
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  template <class Popup>
  friend Popup* ::GXPopupCommonMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // The three fonts: made from the system font with the face Arial, the title's twice as large.
  LOGFONTA m_logFonts[3] = {};
  HFONT m_hFonts[3] = {};
  void MakeFont(GXBCalFont nFont);

 private:
  void MakeFonts();
  // Measures the calendar with the DC of hParent, lays it out and makes the window of its size beside
  // the anchor (screen coordinates), owned by hParent.
  void Open(HWND hParent, const CRect& rectAnchor, DWORD dwStyle, BOOL bAlignLeft);
  void CreateButtons(HWND hWnd);
  void Paint(HDC hDC);
  BOOL OnMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  CGXDateTimeCtrl* m_pCell;        // the cell that opened it, or null; not owned
  CGXBCalendar* m_pCalendar;       // the opener's; not owned
  CGXBPopupCalendar* m_pPopup;     // the same when it pops up, else null
  HWND m_hGrid;                    // the window that gets the focus back: the cell's grid or the owner
  HWND m_hWnd = nullptr;
  HWND m_hOwner = nullptr;  // receives what the calendar posts: for a cell a message-only window of ours
  BOOL m_bOwnsOwner = FALSE;
  BOOL m_bDeactivating = FALSE;  // the activation is leaving: the focus is not called back
};

// The panels' drawing on a device context with the pop-up's fonts.
class CGXCalendarPainter : public CGXBPanelPainter {
 public:
  CGXCalendarPainter(HDC hDC, CGXCalendarPopup& popup) : m_hDC(hDC), m_popup(popup) {
    m_hOldFont = ::GetCurrentObject(hDC, OBJ_FONT);
  }
  ~CGXCalendarPainter() override { ::SelectObject(m_hDC, m_hOldFont); }

  void SelectFont(GXBCalFont nFont) override { ::SelectObject(m_hDC, m_popup.m_hFonts[nFont]); }
  CSize GetTextExtent(const CString& s) override {
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32A(m_hDC, s, s.GetLength(), &sz);
    return CSize(sz.cx, sz.cy);
  }
  int GetAscent() override {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(m_hDC, &tm);
    return tm.tmAscent;
  }
  BOOL RectVisible(const CRect& r) override { return ::RectVisible(m_hDC, &r); }
  CSize GetSystemFontSize() override {
    LOGFONTA lf{};
    ::GetObjectA(::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
    return CSize(lf.lfWidth, lf.lfHeight);
  }
  void SetFontSize(GXBCalFont nFont, int nHeight, int nWidth) override {
    m_popup.m_logFonts[nFont].lfHeight = nHeight;
    m_popup.m_logFonts[nFont].lfWidth = nWidth;
    m_popup.MakeFont(nFont);
  }
  void Draw3dRect(const CRect& r, GXBCalColor c1, GXBCalColor c2) override {
    const int x = r.left, y = r.top, cx = r.Width(), cy = r.Height();
    Fill(x, y, cx - 1, 1, c1);
    Fill(x, y, 1, cy - 1, c1);
    Fill(x + cx - 1, y, 1, cy, c2);
    Fill(x, y + cy - 1, cx, 1, c2);
  }
  void TextOpaque(int x, int y, GXBTextAlign nAlign, const CRect& rectFill, const CString& s,
                  GXBCalColor nText) override {
    const COLORREF clrBk = ::SetBkColor(m_hDC, GXGetSysColorState()->GetColor(COLOR_BTNFACE));
    const COLORREF clrText = ::SetTextColor(m_hDC, Color(nText));
    const UINT nOldAlign =
        ::SetTextAlign(m_hDC, nAlign == GXB_ALIGN_CENTERBASELINE ? (TA_CENTER | TA_BASELINE) : (TA_LEFT | TA_TOP));
    ::ExtTextOutA(m_hDC, x, y, ETO_OPAQUE, &rectFill, s, (UINT)s.GetLength(), nullptr);
    ::SetTextAlign(m_hDC, nOldAlign);
    ::SetTextColor(m_hDC, clrText);
    ::SetBkColor(m_hDC, clrBk);
  }

 private:
  static COLORREF Color(GXBCalColor n) {
    const GX_SYSCOLOR_STATE* p = GXGetSysColorState();
    switch (n) {
      case GXB_CLR_LINE:
        return RGB(0, 0, 0);
      case GXB_CLR_SHADOW:
        return p->GetColor(COLOR_BTNSHADOW);
      case GXB_CLR_LIGHT:
        return p->GetColor(COLOR_BTNHIGHLIGHT);
      case GXB_CLR_INNER:
        return RGB(255, 0, 0);
      case GXB_CLR_GRAYTEXT:
        return p->GetColor(COLOR_GRAYTEXT);
      default:
        return p->GetColor(COLOR_WINDOWTEXT);
    }
  }
  void Fill(int x, int y, int cx, int cy, GXBCalColor c) {
    const RECT r = {x, y, x + cx, y + cy};
    const COLORREF clrBk = ::SetBkColor(m_hDC, Color(c));
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, clrBk);
  }

  HDC m_hDC;
  CGXCalendarPopup& m_popup;
  HGDIOBJ m_hOldFont;
};

void RegisterCalendarClass() {
  static bool s_bRegistered = false;
  if (s_bRegistered)
    return;
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = &CGXCalendarPopup::WndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kCalendarClass;
  WNDCLASSA child = wc;
  child.style = CS_DBLCLKS;
  child.lpszClassName = kCalendarChildClass;
  WNDCLASSA owner{};
  owner.lpfnWndProc = &CGXCalendarPopup::OwnerProc;
  owner.hInstance = wc.hInstance;
  owner.lpszClassName = kOwnerClass;
  s_bRegistered = ::RegisterClassA(&wc) != 0 && ::RegisterClassA(&child) != 0 && ::RegisterClassA(&owner) != 0;
}

// The title's buttons press and release without taking the focus, which stays with the grid: a
// system button would take it on the press and the grid would close the calendar.
LRESULT CALLBACK ButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ::SendMessageA(hWnd, BM_SETSTATE, TRUE, 0);
      ::SetCapture(hWnd);
      return 0;
    case WM_MOUSEMOVE:
      if (::GetCapture() == hWnd) {
        RECT rc;
        ::GetClientRect(hWnd, &rc);
        const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ::SendMessageA(hWnd, BM_SETSTATE, ::PtInRect(&rc, pt), 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (::GetCapture() == hWnd) {
        ::ReleaseCapture();
        const BOOL bPressed = (::SendMessageA(hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        ::SendMessageA(hWnd, BM_SETSTATE, FALSE, 0);
        if (bPressed)
          ::SendMessageA(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hWnd), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hWnd));
      }
      return 0;
    default:
      break;
  }
  return g_pfnSystemButton != nullptr ? ::CallWindowProcA(g_pfnSystemButton, hWnd, message, wParam, lParam)
                                      : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

CGXCalendarPopup::CGXCalendarPopup(CGXDateTimeCtrl* pCell, CGXBPopupCalendar* pCalendar, HWND hGrid,
                                   const CRect& rectCell)
    : m_pCell(pCell), m_pCalendar(pCalendar), m_pPopup(pCalendar), m_hGrid(hGrid) {
  RegisterCalendarClass();
  m_hOwner = ::CreateWindowExA(0, kOwnerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
  if (m_hOwner == nullptr)
    return;
  m_bOwnsOwner = TRUE;
  ::SetWindowLongPtrA(m_hOwner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Below the cell from its left edge, or above it and ending at its right edge where the work area
  // ends; the frame is a sizing one whose borders answer as the client area.
  POINT corners[2] = {{rectCell.left, rectCell.top}, {rectCell.right, rectCell.bottom}};
  ::MapWindowPoints(hGrid, nullptr, corners, 2);
  Open(hGrid, CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y), WS_POPUP | WS_THICKFRAME, TRUE);
}

CGXCalendarPopup::CGXCalendarPopup(CGXBPopupCalendar* pCalendar, HWND hOwner, const CRect& rectAnchor,
                                   DWORD dwStyle, BOOL bAlignLeft)
    : m_pCell(nullptr), m_pCalendar(pCalendar), m_pPopup(pCalendar), m_hGrid(hOwner), m_hOwner(hOwner) {
  RegisterCalendarClass();
  Open(hOwner, rectAnchor, dwStyle | WS_POPUP, bAlignLeft);
}

// The window keeps the size it is made with; the panels and the fonts fit its client area.
CGXCalendarPopup::CGXCalendarPopup(CGXBCalendar* pCalendar, HWND hParent, const CRect& rect, DWORD dwStyle, UINT nID)
    : m_pCell(nullptr), m_pCalendar(pCalendar), m_pPopup(nullptr), m_hGrid(hParent), m_hOwner(hParent) {
  RegisterCalendarClass();
  MakeFonts();
  m_hWnd = ::CreateWindowExA(0, kCalendarChildClass, "", (dwStyle & ~(DWORD)WS_POPUP) | WS_CHILD | WS_CLIPCHILDREN,
                             rect.left, rect.top, rect.Width(), rect.Height(), hParent,
                             reinterpret_cast<HMENU>((UINT_PTR)nID), ::GetModuleHandleA(nullptr), this);
  if (m_hWnd == nullptr)
    return;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  HDC hDC = ::GetDC(m_hWnd);
  {
    CGXCalendarPainter painter(hDC, *this);
    m_pCalendar->LayoutPanels(rc.right, rc.bottom);
    if (m_pCalendar->GetOptions() & GXB_CAL_FITFONTS)
      m_pCalendar->FitFonts(painter);
  }
  ::ReleaseDC(m_hWnd, hDC);
  CreateButtons(m_hWnd);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CGXCalendarPopup::MakeFonts() {
  GXGetSysColorState()->Refresh();
  LOGFONTA lf{};
  ::GetObjectA(::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
  for (LOGFONTA& f : m_logFonts) {
    f = lf;
    lstrcpynA(f.lfFaceName, "Arial", LF_FACESIZE);
    f.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    f.lfQuality = DRAFT_QUALITY;
  }
  LOGFONTA& title = m_logFonts[GXB_FONT_TITLE];
  title.lfHeight *= 2;
  title.lfWidth *= 2;
  title.lfOutPrecision = OUT_STRING_PRECIS;
  title.lfPitchAndFamily = VARIABLE_PITCH;
  for (int i = 0; i < 3; ++i)
    MakeFont((GXBCalFont)i);
}

void CGXCalendarPopup::Open(HWND hParent, const CRect& rectAnchor, DWORD dwStyle, BOOL bAlignLeft) {
  MakeFonts();
  // The size from the contents, the panels laid out in it, the fonts fitted to the panels.
  HDC hDC = ::GetDC(hParent);
  CSize size;
  {
    CGXCalendarPainter painter(hDC, *this);
    size = m_pCalendar->CalcSize(painter);
    m_pCalendar->LayoutPanels(size.cx, size.cy);
    if (m_pCalendar->GetOptions() & GXB_CAL_FITFONTS)
      m_pCalendar->FitFonts(painter);
  }
  ::ReleaseDC(hParent, hDC);

  RECT r = {0, 0, size.cx, size.cy};
  ::AdjustWindowRectEx(&r, dwStyle, FALSE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT work;
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    ::GetWindowRect(::GetDesktopWindow(), &work);
  const CPoint pt =
      GXBCalcPopupPosition(rectAnchor, w, h, CRect(work.left, work.top, work.right, work.bottom), bAlignLeft);
  m_hWnd = ::CreateWindowExA(0, kCalendarClass, "", dwStyle, pt.x, pt.y, w, h, hParent, nullptr,
                             ::GetModuleHandleA(nullptr), this);
  if (m_hWnd == nullptr)
    return;
  CreateButtons(m_hWnd);
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::UpdateWindow(m_hWnd);
}

void CGXCalendarPopup::PostToOwner(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_hOwner != nullptr)
    ::PostMessageA(m_hOwner, nMessage, wParam, lParam);
}

// The grid losing the focus to the calendar keeps its cell as it is.
void CGXCalendarPopup::TakeFocus() {
  if (m_hWnd == nullptr || ::GetFocus() == m_hWnd)
    return;
  GX_GRID_STATE* pState = GXGetAppState();
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  ::SetFocus(m_hWnd);
  pState->m_bControlPopup = bWasPopup;
}

void CGXCalendarPopup::Hide(BOOL bKeepFocusAway) {
  if (m_hWnd == nullptr)
    return;
  HWND hFocus = ::GetFocus();
  if (!bKeepFocusAway && !m_bDeactivating && hFocus != nullptr && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus)) &&
      ::IsWindow(m_hGrid))
    ::SetFocus(m_hGrid);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

// Ending the calendar deletes this object and destroys this window: only copies are used after.
LRESULT CALLBACK CGXCalendarPopup::OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pThis = reinterpret_cast<CGXCalendarPopup*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pThis == nullptr || (message != GXBM_CALOK && message != GXBM_CALCANCEL))
    return message == GXBM_CALHIGHLIGHT || message == GXBM_CALSELECT ? 0
                                                                      : ::DefWindowProcA(hWnd, message, wParam, lParam);
  CGXDateTimeCtrl* pCell = pThis->m_pCell;
  HWND hGrid = pThis->m_hGrid;
  pCell->OnCalendarEnd(message);
  HWND hFocus = ::GetFocus();
  if (::IsWindow(hGrid) && hFocus != hGrid && !::IsChild(hGrid, hFocus))
    pCell->Grid()->HandleKillFocus(FALSE);
  return 0;
}

void CGXCalendarPopup::MakeFont(GXBCalFont nFont) {
  HFONT hNew = ::CreateFontIndirectA(&m_logFonts[nFont]);
  if (hNew == nullptr)
    return;
  if (m_hFonts[nFont] != nullptr)
    ::DeleteObject(m_hFonts[nFont]);
  m_hFonts[nFont] = hNew;
}

// A calendar closed while it has the focus (its owner ended it on a highlight, or the cell closed)
// gives the focus back to the grid rather than to whatever window the system would pick.
CGXCalendarPopup::~CGXCalendarPopup() {
  if (m_hWnd != nullptr) {
    HWND hFocus = ::GetFocus();
    if (hFocus != nullptr && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus)) && ::IsWindow(m_hGrid))
      ::SetFocus(m_hGrid);
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
  if (m_bOwnsOwner) {
    ::SetWindowLongPtrA(m_hOwner, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hOwner);
  }
  for (HFONT h : m_hFonts)
    if (h != nullptr)
      ::DeleteObject(h);
}

void CGXCalendarPopup::CreateButtons(HWND hWnd) {
  const CGXBCalTitle& title = m_pCalendar->GetTitle();
  for (int i = 0; i < CGXBCalTitle::kButtons; ++i) {
    if (!title.HasButton(i))
      continue;
    const CRect r = title.GetButtonRect(i);
    HWND hButton = ::CreateWindowExA(0, "BUTTON", CGXBCalTitle::s_pszButtonCaptions[i], WS_CHILD | BS_PUSHBUTTON,
                                     r.left, r.top, r.Width(), r.Height(), hWnd,
                                     reinterpret_cast<HMENU>((UINT_PTR)CGXBCalTitle::s_nButtonIds[i]),
                                     ::GetModuleHandleA(nullptr), nullptr);
    if (hButton == nullptr)
      continue;
    const LONG_PTR old = ::SetWindowLongPtrA(hButton, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc));
    if (g_pfnSystemButton == nullptr)
      g_pfnSystemButton = reinterpret_cast<WNDPROC>(old);
    ::SendMessageA(hButton, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFonts[GXB_FONT_TITLE]), FALSE);
    ::ShowWindow(hButton, title.IsButtonVisible(i) ? SW_SHOWNA : SW_HIDE);
  }
}

void CGXCalendarPopup::UpdateCalendar() {
  if (m_hWnd != nullptr)
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CGXCalendarPopup::Paint(HDC hDC) {
  // The buttons paint themselves.
  for (UINT nId : CGXBCalTitle::s_nButtonIds) {
    HWND hButton = ::GetDlgItem(m_hWnd, (int)nId);
    RECT r;
    if (hButton != nullptr && ::IsWindowVisible(hButton) && ::GetWindowRect(hButton, &r)) {
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
      ::ExcludeClipRect(hDC, r.left, r.top, r.right, r.bottom);
    }
  }
  CGXCalendarPainter painter(hDC, *this);
  m_pCalendar->Draw(painter);
}

// Every change redraws the whole calendar: the window is invalidated before the calendar is told,
// since choosing a day may close the calendar and delete this object.
BOOL CGXCalendarPopup::OnMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  RECT rcClient;
  ::GetClientRect(hWnd, &rcClient);
  switch (message) {
    case WM_LBUTTONDOWN:
      ::InvalidateRect(hWnd, nullptr, FALSE);
      m_pCalendar->OnLButtonDown(m_pCalendar->BoxFromPoint(pt));
      if (m_pCalendar->IsTracking())
        ::SetCapture(hWnd);
      return TRUE;
    case WM_MOUSEMOVE:
      if (m_pCalendar->IsTracking()) {
        ::InvalidateRect(hWnd, nullptr, FALSE);
        m_pCalendar->OnMouseMove(m_pCalendar->BoxFromPoint(pt), ::PtInRect(&rcClient, pt));
      }
      return TRUE;
    case WM_LBUTTONUP:
      if (m_pCalendar->IsTracking()) {
        ::InvalidateRect(hWnd, nullptr, FALSE);
        if (::GetCapture() == hWnd)
          ::ReleaseCapture();
        m_pCalendar->OnLButtonUp(m_pCalendar->BoxFromPoint(pt), ::PtInRect(&rcClient, pt));
      }
      return TRUE;
    case WM_CANCELMODE:
      if (m_pCalendar->IsTracking()) {
        ::InvalidateRect(hWnd, nullptr, FALSE);
        if (::GetCapture() == hWnd)
          ::ReleaseCapture();
        m_pCalendar->OnCancelMode();
      }
      return TRUE;
    case WM_RBUTTONDOWN:
      ::InvalidateRect(hWnd, nullptr, FALSE);
      m_pCalendar->OnRButtonDown(m_pCalendar->BoxFromPoint(pt));
      return TRUE;
    case WM_LBUTTONDBLCLK:
      ::InvalidateRect(hWnd, nullptr, FALSE);
      m_pCalendar->OnLButtonDblClk(m_pCalendar->BoxFromPoint(pt));
      return TRUE;
    case WM_KEYDOWN:
      // Without the keyboard option no key does anything, not even the default handling.
      if (!(m_pCalendar->GetOptions() & GXB_CAL_KEYS))
        return TRUE;
      ::InvalidateRect(hWnd, nullptr, FALSE);
      m_pCalendar->OnKeyDown((UINT)wParam, ::GetKeyState(VK_CONTROL) < 0);
      return FALSE;
    case WM_ACTIVATE:
      ::DefWindowProcA(hWnd, message, wParam, lParam);
      if (LOWORD(wParam) == WA_INACTIVE && m_pPopup != nullptr) {
        m_bDeactivating = TRUE;
        m_pPopup->OnDeactivate();
        m_bDeactivating = FALSE;
      }
      return TRUE;
    case GXBM_CALOK:
      m_pCalendar->OnDateOK(wParam, lParam);
      return TRUE;
    case GXBM_CALCANCEL:
      m_pCalendar->OnDateCancel(wParam, lParam);
      return TRUE;
    case WM_SYSCOLORCHANGE:
      GXGetSysColorState()->Refresh();
      ::InvalidateRect(hWnd, nullptr, FALSE);
      return FALSE;
    case WM_COMMAND:
      ::InvalidateRect(hWnd, nullptr, FALSE);
      switch (LOWORD(wParam)) {
        case 20029:
          m_pCalendar->NextMonth(FALSE);
          break;
        case 20030:
          m_pCalendar->PrevYear(FALSE);
          break;
        case 20031:
          m_pCalendar->NextYear(FALSE);
          break;
        case 20032:
          m_pCalendar->PrevMonth(FALSE);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK CGXCalendarPopup::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  auto* pThis = GXPopupCommonMessage<CGXCalendarPopup>(hWnd, message, wParam, lParam, result);
  if (pThis == nullptr)
    return result;
  if (message == WM_NCHITTEST) {
    // Unless resizable, a sizing border answers as the client area.
    const LRESULT hit = ::DefWindowProcA(hWnd, message, wParam, lParam);
    const BOOL bResizable = (pThis->m_pCalendar->GetOptions() & GXB_CAL_RESIZABLE) != 0;
    return !bResizable && hit >= HTLEFT && hit <= HTBORDER ? HTCLIENT : hit;
  }
  if (pThis->OnMessage(hWnd, message, wParam, lParam))
    return 0;
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// Today's day serial, for a calendar whose displayed date is 0 (30 December 1899) when it is made.
long TodaySerial() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  GX_DATETIME_FIELDS f;
  f.nYear = st.wYear, f.nMonth = st.wMonth, f.nDay = st.wDay;
  double d = 0.0;
  GXMakeDateTime(f, d);
  return (long)d;
}

}  // namespace

// The window class of an open calendar, for tests that look for it.
const char* GXCalendarClassName() { return kCalendarClass; }

// Only a pop-up calendar opens a window (its Create is the one caller); one that could not be made
// leaves none.
CGXCalendarWnd* GXCreateCalendarPopup(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar, const CRect& rectCell) {
  HWND hGrid = static_cast<HWND>(GXGridHwnd(pCell->Grid()));
  if (hGrid == nullptr)
    return nullptr;
  auto* pPopup = new CGXCalendarPopup(pCell, static_cast<CGXBPopupCalendar*>(pCalendar), hGrid, rectCell);
  if (!pPopup->IsCreated()) {
    delete pPopup;
    static_cast<CGXBPopupCalendar*>(pCalendar)->SetWindowFailed();
    return nullptr;
  }
  return pPopup;
}

template <class Calendar>
BOOL CGXBWindowCalendar<Calendar>::Adopt(CGXCalendarWnd* pWindow, HWND hWnd) {
  if (hWnd == nullptr) {
    delete pWindow;
    return FALSE;
  }
  m_pWindow = pWindow;
  m_hWnd = hWnd;
  this->SetCreated();
  m_pWindow->UpdateCalendar();
  TakeFocus();
  return TRUE;
}

template <class Calendar>
LONG_PTR CGXBWindowCalendar<Calendar>::EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_pWindow == nullptr)
    return 0;
  m_pWindow->PostToOwner(nMessage, wParam, lParam);
  m_pWindow->Hide(FALSE);
  return 0;
}

template <class Calendar>
void CGXBWindowCalendar<Calendar>::OnDateOK() {
  EndByMessage(GXBM_CALOK, 0, 0);
}

template <class Calendar>
void CGXBWindowCalendar<Calendar>::OnDateCancel() {
  EndByMessage(GXBM_CALCANCEL, 0, 0);
}

template <class Calendar>
void CGXBWindowCalendar<Calendar>::OnNavigationRefused() {
  ::MessageBeep(MB_ICONEXCLAMATION);
}

template <class Calendar>
void CGXBWindowCalendar<Calendar>::Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_pWindow != nullptr)
    m_pWindow->PostToOwner(nMessage, wParam, lParam);
}

template <class Calendar>
void CGXBWindowCalendar<Calendar>::TakeFocus() {
  if (m_pWindow != nullptr)
    m_pWindow->TakeFocus();
}

template class CGXBWindowCalendar<CGXBPopupCalendar>;
template class CGXBWindowCalendar<CGXBCalendar>;

BOOL CGXBOwnedPopupCalendar::Create(DWORD dwStyle, const RECT& rectAnchor, HWND hOwner) {
  if (m_pWindow != nullptr)
    return FALSE;
  SetAutoSize(TRUE);
  if (GetDisplayedDate() == 0)
    SetDisplayedDate(TodaySerial());
  auto* pWindow = new CGXCalendarPopup(this, hOwner, CRect(rectAnchor), dwStyle & ~(DWORD)0x1, (dwStyle & 0x1) != 0);
  return Adopt(pWindow, pWindow->IsCreated() ? pWindow->GetHwnd() : nullptr);
}

LONG_PTR CGXBOwnedPopupCalendar::EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_bEnded || m_pWindow == nullptr)
    return 0;
  m_bEnded = TRUE;
  return CGXBWindowCalendar::EndByMessage(nMessage, wParam, lParam);
}

void CGXBOwnedPopupCalendar::TakeFocus() {
  if (!m_bEnded)
    CGXBWindowCalendar::TakeFocus();
}

BOOL CGXBCalendarWindow::Create(DWORD dwStyle, const RECT& rect, HWND hParent, UINT nID) {
  if (m_pWindow != nullptr || hParent == nullptr)
    return FALSE;
  if (GetDisplayedDate() == 0)
    SetDisplayedDate(TodaySerial());
  auto* pWindow = new CGXCalendarPopup(this, hParent, CRect(rect), dwStyle, nID);
  return Adopt(pWindow, pWindow->IsCreated() ? pWindow->GetHwnd() : nullptr);
}
