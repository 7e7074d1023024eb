// The calculator and the calendar as pop-ups of any owner window, as a dialog or a control of its own
// opens them beside one of its rectangles: each takes the focus and the keys while it is open and
// hands its result to its owner by a window message; and both as child windows of a dialog. (The
// currency cell's window opens this calculator; the date/time cell opens the calendar through its own
// path.)
// Windows build only.
// Not for: the arithmetic (GXBCalculator.h), the days (GXBCalendar.h) or the cells.
#ifndef GRID_CONTROLS_GXBPOPUPSWIN_H
#define GRID_CONTROLS_GXBPOPUPSWIN_H

#include <windows.h>

#include "GXBCalculator.h"
#include "GXCurrencyEdit.h"
#include "GXDateTimeCtrl.h"

// The calculator's result, sent to its owner: wParam 0, lParam the display text (a const char*,
// valid during the call).
enum : UINT { GXBM_CALCRESULT = WM_USER + 995 };

// Calculator style bits, besides the window styles.
enum : DWORD {
  GXB_CALC_RAISEDBORDER = 0x1,  // a raised 2-pixel border of its own instead of the window's
  GXB_CALC_ETCHEDTOP = 0x2,     // an etched line above the display, which moves down
  GXB_CALC_CLOSEONENTER = 0x10  // its Enter key (clicked or typed "=") also sends the result and closes
};

// The calculator in a window of its own: a child of a dialog, where Tab and Shift+Tab move the focus
// on, or a pop-up beside a rectangle of its owner. The pop-up takes the focus; Escape closes it
// without a result; Return (and Alt+Down) finishes the sum, sends the result and closes it; another
// window taking the focus closes it without a result. With m_bAutoDelete the object deletes itself
// once its window is destroyed, else its owner deletes it (the window with it).
class CGXBCalculatorWindow : public CGXBCalculator {
 public:
  CGXBCalculatorWindow() = default;
  CGXBCalculatorWindow(const CGXBCalculatorWindow&) = delete;
  CGXBCalculatorWindow& operator=(const CGXBCalculatorWindow&) = delete;
  ~CGXBCalculatorWindow() override;

  // rectAnchor in screen coordinates: the pop-up goes below it from its left edge, or above it and
  // ending at its right edge where the work area ends. dwStyle: window styles and the calculator's
  // style bits. FALSE when the window could not be made (or is already there).
  BOOL CreatePopup(DWORD dwStyle, const RECT& rectAnchor, HWND hOwner);
  // A child window of the parent at (x, y), sized from its keys, with the control id.
  BOOL Create(DWORD dwExStyle, DWORD dwStyle, int x, int y, HWND hParent, UINT nID);
  HWND GetHwnd() const { return m_hWnd; }
  BOOL IsPopup() const { return m_bPopup; }
  // With GXB_CALC_CLOSEONENTER the pop-up's Enter key also sends the result and closes it.
  BOOL ExecuteKey(int nId) override;
  // Sends the display text to the owner (GXBM_CALCRESULT), unless the calculator is in error or the
  // owner is no window.
  void NotifyOwner();
  // The window is gone: the object forgets it, and deletes itself with m_bAutoDelete. Called by the
  // window as it is destroyed.
  void OnWindowDestroyed();

  BOOL m_bAutoDelete = FALSE;

 protected:
  void Beep() override;
  void UpdateDisplay() override;
  BOOL IsWindowCreated() const override { return m_hWnd != nullptr; }

 private:
  // What both creations share: the separator, the colours and a start that keeps a value set before.
  void PrepareCreate(DWORD dwStyle, HWND hOwner, BOOL bPopup);
  BOOL Created(CGXCalculatorWnd* pWindow, HWND hWnd);

  CGXCalculatorWnd* m_pWindow = nullptr;
  HWND m_hWnd = nullptr;
  HWND m_hOwner = nullptr;  // the pop-up's owner or the child's parent; not owned
  DWORD m_dwStyle = 0;
  BOOL m_bPopup = FALSE;
};

// What a calendar in a window of its own shares, over the calendar class it is: the window, which it
// owns, posts to its owner (or parent) what the calendar tells and how it ends, and hides at the end.
template <class Calendar>
class CGXBWindowCalendar : public Calendar {
 public:
  CGXBWindowCalendar() = default;
  CGXBWindowCalendar(const CGXBWindowCalendar&) = delete;
  CGXBWindowCalendar& operator=(const CGXBWindowCalendar&) = delete;
  ~CGXBWindowCalendar() override { delete m_pWindow; }

  HWND GetHwnd() const { return m_hWnd; }
  using CGXBCalendar::OnDateCancel;
  using CGXBCalendar::OnDateOK;
  void OnDateOK() override;
  void OnDateCancel() override;

 protected:
  // Takes the window made for the calendar (hWnd null when it could not be made: then it is deleted
  // and FALSE), shows the calendar in it and gives it the focus.
  BOOL Adopt(CGXCalendarWnd* pWindow, HWND hWnd);
  void OnNavigationRefused() override;
  void Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
  void TakeFocus() override;
  // Posts the end with its parameters to the owner and hides.
  LONG_PTR EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

  CGXCalendarWnd* m_pWindow = nullptr;
  HWND m_hWnd = nullptr;
};

// A calendar dropping down beside a rectangle of its owner: it takes the focus, and posts to the owner
// what it tells (GXBM_CALHIGHLIGHT, GXBM_CALSELECT) and how it ends (GXBM_CALOK, GXBM_CALCANCEL),
// hiding itself at the end; another window taking the activation ends it by its OK-on-deactivate
// mode. The owner then reads the highlighted date and deletes the object, the window with it.
class CGXBOwnedPopupCalendar : public CGXBWindowCalendar<CGXBPopupCalendar> {
 public:
  // rectAnchor in screen coordinates: the pop-up goes below it, or above it where the work area ends;
  // with style bit 0x1 from its left edge (or ending at its right edge where the work area ends),
  // without it from its right edge (or ending at its left). The window's size comes from the contents.
  // With the displayed date 0 it shows today's month. FALSE when the window could not be made (or is
  // already there).
  BOOL Create(DWORD dwStyle, const RECT& rectAnchor, HWND hOwner);

 protected:
  void TakeFocus() override;
  // Ends once.
  LONG_PTR EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL m_bEnded = FALSE;
};

// A month calendar as a child window of a dialog, laid out in the rectangle it is made with: it posts
// to its parent what it tells and how it ends, as the pop-up does to its owner, and hides when it
// ends; the parent shows it again or deletes it.
class CGXBCalendarWindow : public CGXBWindowCalendar<CGXBCalendar> {
 public:
  // rect in the parent's client coordinates. With the displayed date 0 it shows today's month. FALSE
  // when the window could not be made (or is already there).
  BOOL Create(DWORD dwStyle, const RECT& rect, HWND hParent, UINT nID);
};

#endif  // GRID_CONTROLS_GXBPOPUPSWIN_H
