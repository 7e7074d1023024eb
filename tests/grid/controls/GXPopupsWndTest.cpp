// The calculator and the calendar popped up for a plain owner window under Wine, as a dialog would
// open them: each takes the focus beside its anchor, answers its own keys and mouse, and hands its
// result to the owner by its messages (the calculator's result 0x7E3 and the calendar's 2005 to 2008,
// which the owner records); the calendar ends by its OK-on-deactivate mode when another window takes
// the activation, the calculator closes on losing the focus, and a self-deleting calculator deletes
// itself with its window. The calculator as a child of a dialog hands Tab to the dialog; the calendar
// as a child fills the rectangle it is made with and tells its parent.
#include "ControlWindowFixture.h"

#include <windows.h>

#include "GXBPopupsWin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the owner window got: the message, its wParam, and its lParam (or the text it points to).
struct Received {
  UINT nMessage;
  WPARAM wParam;
  LPARAM lParam;
  std::string sText;
};
std::vector<Received> g_received;
// A calculator the owner deletes as it takes the result.
CGXBCalculatorWindow* g_pDeleteOnResult = nullptr;

LRESULT CALLBACK RecordingOwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= GXBM_CALHIGHLIGHT && message <= GXBM_CALCANCEL) || message == WM_NEXTDLGCTL) {
    g_received.push_back({message, wParam, lParam, ""});
    return 0;
  }
  if (message == GXBM_CALCRESULT) {
    g_received.push_back({message, wParam, lParam, reinterpret_cast<const char*>(lParam)});
    delete g_pDeleteOnResult;
    g_pDeleteOnResult = nullptr;
    return 0;
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

const char kOwnerClass[] = "GXTESTPOPUPOWNER";

class PopupWindowTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingOwnerProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kOwnerClass;
    ::RegisterClassA(&wc);
    m_hOwner = ::CreateWindowExA(0, kOwnerClass, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 60, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hOwner, nullptr);
    ::SetFocus(m_hOwner);
    Pump();
    g_received.clear();
  }
  void TearDown() override {
    ::DestroyWindow(m_hOwner);
    ControlWindowTest::TearDown();
  }
  static int CountOf(UINT nMessage) {
    int n = 0;
    for (const Received& r : g_received)
      n += r.nMessage == nMessage;
    return n;
  }
  static void ClickAt(HWND hWnd, UINT nDown, UINT nUp, CPoint pt) {
    ::SendMessageA(hWnd, nDown, nDown == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageA(hWnd, nUp, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
  }

  HWND m_hOwner = nullptr;
  const RECT m_anchor = {150, 120, 250, 140};
};

// The calendar tells its owner of every highlight and selection of a shown day once it is made, and
// ends once: by its keys, or by its OK-on-deactivate mode when another window takes the activation
// (OK only with a highlighted day). It hides at the end and the owner deletes it.
TEST_F(PopupWindowTest, CalendarTellsItsOwnerAndEndsByItsDeactivationMode) {
  struct Case {
    const char* pszWhat;
    int nMode;        // 1 OK on deactivation, 2 cancel
    BOOL bHighlight;  // a day highlighted before the calendar is made
    UINT nEnd;        // a key, or 0 for another window taking the activation
    UINT nExpected;
  } cases[] = {
      {"deactivated in OK mode with a day: OK", 1, TRUE, 0, GXBM_CALOK},
      {"deactivated in OK mode without a day: cancel", 1, FALSE, 0, GXBM_CALCANCEL},
      {"deactivated in cancel mode: cancel", 2, TRUE, 0, GXBM_CALCANCEL},
      {"Return with a day: OK", 2, TRUE, VK_RETURN, GXBM_CALOK},
      {"Return without a day: cancel", 1, FALSE, VK_RETURN, GXBM_CALCANCEL},
      {"Escape: cancel", 1, TRUE, VK_ESCAPE, GXBM_CALCANCEL},
  };
  for (const Case& c : cases) {
    ::SetFocus(m_hOwner);
    Pump();
    g_received.clear();
    auto* pCal = new CGXBOwnedPopupCalendar;
    EXPECT_EQ(pCal->SetOkOnDeactivate(c.nMode), 1) << c.pszWhat;
    ASSERT_TRUE(pCal->SetDisplayedDate(36580)) << c.pszWhat;  // February 2000
    if (c.bHighlight)
      pCal->HighlightDate(36580, TRUE);  // 24 February, told to no one yet
    ASSERT_TRUE(pCal->Create(WS_BORDER | 0x1, m_anchor, m_hOwner)) << c.pszWhat;
    EXPECT_FALSE(pCal->Create(WS_BORDER | 0x1, m_anchor, m_hOwner)) << c.pszWhat;
    Pump();
    HWND hCal = pCal->GetHwnd();
    ASSERT_NE(hCal, nullptr) << c.pszWhat;
    EXPECT_TRUE(::IsWindowVisible(hCal)) << c.pszWhat;
    EXPECT_EQ(::GetFocus(), hCal) << c.pszWhat;
    EXPECT_EQ(::GetWindow(hCal, GW_OWNER), m_hOwner) << c.pszWhat;
    RECT rw;
    ::GetWindowRect(hCal, &rw);
    EXPECT_EQ(rw.left, m_anchor.left) << c.pszWhat;  // style bit 1: from the anchor's left edge, below it
    EXPECT_EQ(rw.top, m_anchor.bottom) << c.pszWhat;
    EXPECT_TRUE(g_received.empty()) << c.pszWhat;

    // A key moves the highlight: the newly highlighted day's box is told, with its on flag.
    WinKey(hCal, VK_RIGHT);
    if (c.bHighlight) {
      ASSERT_EQ(g_received.size(), 1u) << c.pszWhat;
      EXPECT_EQ(g_received[0].nMessage, (UINT)GXBM_CALHIGHLIGHT) << c.pszWhat;
      EXPECT_EQ(g_received[0].wParam, 1u) << c.pszWhat;
      EXPECT_EQ(g_received[0].lParam, reinterpret_cast<LPARAM>(&pCal->GetBox(pCal->FindBox(36581)))) << c.pszWhat;
    } else {
      EXPECT_TRUE(g_received.empty()) << c.pszWhat;  // nothing to move
    }
    // A right click selects a day: its box is told.
    g_received.clear();
    const int nBox = pCal->FindBox(36570);  // 14 February
    ClickAt(hCal, WM_RBUTTONDOWN, WM_RBUTTONUP, CRect(pCal->GetBox(nBox).rect).CenterPoint());
    ASSERT_EQ(g_received.size(), 1u) << c.pszWhat;
    EXPECT_EQ(g_received[0].nMessage, (UINT)GXBM_CALSELECT) << c.pszWhat;
    EXPECT_EQ(g_received[0].wParam, 1u) << c.pszWhat;
    EXPECT_EQ(g_received[0].lParam, reinterpret_cast<LPARAM>(&pCal->GetBox(nBox))) << c.pszWhat;
    EXPECT_TRUE(pCal->IsDateSelected(36570)) << c.pszWhat;

    g_received.clear();
    if (c.nEnd != 0)
      WinKey(hCal, c.nEnd);
    else
      ::SetFocus(m_hOther);  // another top-level window takes the activation
    Pump();
    EXPECT_EQ(CountOf(GXBM_CALOK) + CountOf(GXBM_CALCANCEL), 1) << c.pszWhat;
    EXPECT_EQ(CountOf(c.nExpected), 1) << c.pszWhat;
    EXPECT_FALSE(::IsWindowVisible(hCal)) << c.pszWhat;
    EXPECT_TRUE(::IsWindow(hCal)) << c.pszWhat;  // the owner deletes it
    EXPECT_EQ(::GetFocus(), c.nEnd != 0 ? m_hOwner : m_hOther) << c.pszWhat;
    if (c.nExpected == GXBM_CALOK) {
      EXPECT_EQ(pCal->GetHighlightedDate(), 36581) << c.pszWhat;
    }
    delete pCal;
    EXPECT_FALSE(::IsWindow(hCal)) << c.pszWhat;
  }
}

// A calculator that counts its deletions.
int g_nCalculatorsDeleted = 0;
class CountedCalculator : public CGXBCalculatorWindow {
 public:
  ~CountedCalculator() override { ++g_nCalculatorsDeleted; }
};

// The calculator takes the focus below its anchor and its keys; Return and Alt+Down send the result
// and close it, Escape and another window taking the focus close it without one, a calculator in
// error sends none, and with the close-on-Enter style its "=" sends and closes too. The self-deleting
// calculator goes with its window.
TEST_F(PopupWindowTest, CalculatorSendsItsResultToItsOwnerAndDeletesItself) {
  struct Case {
    const char* pszWhat;
    DWORD dwStyle;
    const char* pszTyped;
    UINT nEnd;  // a key, VK_DOWN with Alt, 0 for nothing more, or VK_TAB for another window taking the focus
    const char* pszResult;  // nullptr: none sent
    BOOL bClosed;
  } cases[] = {
      {"Return", 0, "12+3", VK_RETURN, "15.", TRUE},
      {"Alt+Down", 0, "12+3", VK_DOWN, "15.", TRUE},
      {"percent", 0, "50*10%", VK_RETURN, "5.", TRUE},
      {"Escape", 0, "12+3", VK_ESCAPE, nullptr, TRUE},
      {"focus lost", 0, "12+3", VK_TAB, nullptr, TRUE},
      {"error", 0, "1/0=", VK_RETURN, nullptr, TRUE},
      {"= with close-on-Enter", GXB_CALC_CLOSEONENTER, "12+3=", 0, "15.", TRUE},
      {"= without it", 0, "12+3=", 0, nullptr, FALSE},
      {"own border and etched line", WS_BORDER | GXB_CALC_RAISEDBORDER | GXB_CALC_ETCHEDTOP, "7*6", VK_RETURN, "42.",
       TRUE},
  };
  for (const Case& c : cases) {
    ::SetFocus(m_hOwner);
    Pump();
    g_received.clear();
    g_nCalculatorsDeleted = 0;
    auto* pCalc = new CountedCalculator;
    pCalc->m_bAutoDelete = TRUE;
    ASSERT_TRUE(pCalc->CreatePopup(WS_BORDER | c.dwStyle, m_anchor, m_hOwner)) << c.pszWhat;
    Pump();
    HWND hCalc = pCalc->GetHwnd();
    ASSERT_NE(hCalc, nullptr) << c.pszWhat;
    EXPECT_TRUE(::IsWindowVisible(hCalc)) << c.pszWhat;
    EXPECT_EQ(::GetFocus(), hCalc) << c.pszWhat;
    RECT rw;
    ::GetWindowRect(hCalc, &rw);
    EXPECT_EQ(rw.left, m_anchor.left) << c.pszWhat;
    EXPECT_EQ(rw.top, m_anchor.bottom) << c.pszWhat;
    EXPECT_EQ(::SendMessageA(hCalc, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTALLKEYS) << c.pszWhat;
    WinType(hCalc, c.pszTyped);
    if (c.nEnd == VK_DOWN) {
      ::SendMessageA(hCalc, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
      Pump();
    } else if (c.nEnd == VK_TAB) {
      ::SetFocus(m_hOther);
      Pump();
    } else if (c.nEnd != 0) {
      WinKey(hCalc, c.nEnd);
    }
    if (c.pszResult != nullptr) {
      ASSERT_EQ(g_received.size(), 1u) << c.pszWhat;
      EXPECT_EQ(g_received[0].nMessage, (UINT)GXBM_CALCRESULT) << c.pszWhat;
      EXPECT_EQ(g_received[0].wParam, 0u) << c.pszWhat;
      EXPECT_EQ(g_received[0].sText, c.pszResult) << c.pszWhat;
    } else {
      EXPECT_TRUE(g_received.empty()) << c.pszWhat;
    }
    EXPECT_EQ(!::IsWindow(hCalc), c.bClosed) << c.pszWhat;
    EXPECT_EQ(g_nCalculatorsDeleted, c.bClosed ? 1 : 0) << c.pszWhat;
    if (!c.bClosed) {
      EXPECT_EQ(std::string(pCalc->DisplayText()), "15.") << c.pszWhat;
      delete pCalc;
      EXPECT_FALSE(::IsWindow(hCalc)) << c.pszWhat;
    }
    if (c.nEnd == VK_RETURN || c.nEnd == VK_ESCAPE || c.nEnd == VK_DOWN) {
      EXPECT_EQ(::GetFocus(), m_hOwner) << c.pszWhat;
    }
  }
}

// Clicks press the keys; with the close-on-Enter style a click on Enter sends the result and closes.
// A value set before the window exists waits in the accumulator without showing; set again once the
// window is there, it shows. An owner that deletes the calculator as it takes the result deletes it
// once, its window with it.
TEST_F(PopupWindowTest, CalculatorKeysByMouseAndAValueSetBeforeTheWindow) {
  CGXBCalculatorWindow calc;
  calc.SetValue(42);
  EXPECT_TRUE(calc.IsError());  // the display has no room yet
  ASSERT_TRUE(calc.CreatePopup(WS_BORDER | GXB_CALC_CLOSEONENTER, m_anchor, m_hOwner));
  EXPECT_FALSE(calc.IsError());
  EXPECT_EQ(calc.m_dAccumulator, 42.0);
  EXPECT_EQ(std::string(calc.DisplayText()), "0.");
  calc.SetValue(42);
  EXPECT_EQ(std::string(calc.DisplayText()), "42.");
  HWND hCalc = calc.GetHwnd();
  RECT rc;
  ::GetClientRect(hCalc, &rc);
  // "C" is the first key of the top row under the display, Enter spans the bottom row.
  int yFirstRow = -1;
  for (int y = 0; y < rc.bottom && yFirstRow < 0; ++y) {
    ::SendMessageA(hCalc, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
    ::SendMessageA(hCalc, WM_LBUTTONUP, 0, MAKELPARAM(10, y));
    if (std::string(calc.DisplayText()) == "0.")
      yFirstRow = y;
  }
  ASSERT_GE(yFirstRow, 0) << "a click on C clears";
  WinType(hCalc, "6*7");
  ClickAt(hCalc, WM_LBUTTONDOWN, WM_LBUTTONUP, CPoint(rc.right / 2, rc.bottom - 4));
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].sText, "42.");
  EXPECT_FALSE(::IsWindow(hCalc));
  EXPECT_EQ(calc.GetHwnd(), nullptr);

  // An owner may delete the calculator as it takes the result, by Return or by the Enter key.
  for (const char* pszEnd : {"R", "="}) {
    g_received.clear();
    g_nCalculatorsDeleted = 0;
    g_pDeleteOnResult = new CountedCalculator;
    ASSERT_TRUE(g_pDeleteOnResult->CreatePopup(WS_BORDER | GXB_CALC_CLOSEONENTER, m_anchor, m_hOwner));
    HWND hGone = g_pDeleteOnResult->GetHwnd();
    WinType(hGone, "8/2");
    if (*pszEnd == 'R')
      WinKey(hGone, VK_RETURN);
    else
      WinType(hGone, pszEnd);
    EXPECT_EQ(g_pDeleteOnResult, nullptr) << pszEnd;
    EXPECT_EQ(g_nCalculatorsDeleted, 1) << pszEnd;
    EXPECT_FALSE(::IsWindow(hGone)) << pszEnd;
    ASSERT_EQ(g_received.size(), 1u) << pszEnd;
    EXPECT_EQ(g_received[0].sText, "4.") << pszEnd;
  }
}

// A child calculator in a dialog: it works by its keys, Tab and Shift+Tab ask the dialog for the next
// and the previous control, and Escape, Return and the focus leaving do not close it.
TEST_F(PopupWindowTest, ChildCalculatorHandsTabToItsDialog) {
  CGXBCalculatorWindow calc;
  ASSERT_TRUE(calc.Create(0, WS_VISIBLE | WS_BORDER, 5, 5, m_hOwner, 1234));
  HWND hCalc = calc.GetHwnd();
  ASSERT_NE(hCalc, nullptr);
  EXPECT_EQ(::GetParent(hCalc), m_hOwner);
  EXPECT_EQ(::GetDlgCtrlID(hCalc), 1234);
  EXPECT_NE(::GetFocus(), hCalc);  // a child waits for the focus
  ::SetFocus(hCalc);
  WinType(hCalc, "2*3");
  WinKey(hCalc, VK_RETURN);  // the Enter key of the block
  EXPECT_EQ(std::string(calc.DisplayText()), "6.");
  WinKey(hCalc, VK_ESCAPE);
  WinKey(hCalc, VK_TAB);
  BYTE state[256] = {}, saved[256] = {};
  ::GetKeyboardState(saved);
  std::memcpy(state, saved, sizeof(state));
  state[VK_SHIFT] = 0x80;
  ::SetKeyboardState(state);
  ::SendMessageA(hCalc, WM_KEYDOWN, VK_TAB, 1);
  ::SetKeyboardState(saved);
  Pump();
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].nMessage, (UINT)WM_NEXTDLGCTL);
  EXPECT_EQ(g_received[0].wParam, 0u);
  EXPECT_EQ(g_received[1].wParam, 1u);
  ::SetFocus(m_hOther);
  Pump();
  EXPECT_TRUE(::IsWindow(hCalc));
  EXPECT_TRUE(::IsWindowVisible(hCalc));
}

// A child calendar in a dialog keeps the rectangle it is made with, its panels filling the client
// area; it takes the focus, tells its parent of a day highlighted by a click and selected by a right
// click, steps the month by its title's buttons, and hides on Return, telling its parent OK.
TEST_F(PopupWindowTest, ChildCalendarFillsItsRectangleAndTellsItsParent) {
  ::SetWindowPos(m_hOwner, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  CGXBCalendarWindow cal;
  ASSERT_TRUE(cal.SetDisplayedDate(36580));  // February 2000
  const RECT rect = {10, 20, 290, 220};
  ASSERT_TRUE(cal.Create(WS_VISIBLE | WS_BORDER, rect, m_hOwner, 77));
  Pump();
  HWND hCal = cal.GetHwnd();
  ASSERT_NE(hCal, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(hCal), 77);
  EXPECT_EQ(::GetFocus(), hCal);
  RECT rw, rc;
  ::GetWindowRect(hCal, &rw);
  ::MapWindowPoints(nullptr, m_hOwner, reinterpret_cast<POINT*>(&rw), 2);
  EXPECT_EQ(rw.left, rect.left);
  EXPECT_EQ(rw.bottom, rect.bottom);
  ::GetClientRect(hCal, &rc);
  EXPECT_EQ(cal.GetBox(41).rect.right, rc.right - 1);
  EXPECT_EQ(cal.GetBox(41).rect.bottom, rc.bottom - 1);

  auto centre = [&](long nDate) { return CRect(cal.GetBox(cal.FindBox(nDate)).rect).CenterPoint(); };
  ClickAt(hCal, WM_LBUTTONDOWN, WM_LBUTTONUP, centre(36570));  // 14 February
  ClickAt(hCal, WM_RBUTTONDOWN, WM_RBUTTONUP, centre(36571));
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].nMessage, (UINT)GXBM_CALHIGHLIGHT);
  EXPECT_EQ(g_received[0].lParam, reinterpret_cast<LPARAM>(&cal.GetBox(cal.FindBox(36570))));
  EXPECT_EQ(g_received[1].nMessage, (UINT)GXBM_CALSELECT);
  EXPECT_TRUE(::IsWindowVisible(hCal));  // a click does not end it without the choosing option

  HWND hNext = ::GetDlgItem(hCal, 20029);
  ASSERT_NE(hNext, nullptr);
  ClickAt(hNext, WM_LBUTTONDOWN, WM_LBUTTONUP, CPoint(2, 2));
  EXPECT_EQ(std::string(cal.GetTitle().sText), "March 2000");  // the long month name of its style

  g_received.clear();
  WinKey(hCal, VK_RETURN);
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].nMessage, (UINT)GXBM_CALOK);
  EXPECT_FALSE(::IsWindowVisible(hCal));
  EXPECT_EQ(::GetFocus(), m_hOwner);

  // Made with the date 0, it shows today's month.
  CGXBCalendarWindow today;
  ASSERT_TRUE(today.SetDisplayedDate(0));
  ASSERT_TRUE(today.Create(WS_VISIBLE, rect, m_hOwner, 78));
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  GX_DATETIME_FIELDS f;
  ASSERT_TRUE(GXSplitDateTime((double)today.GetDisplayedDate(), f));
  EXPECT_EQ(f.nYear * 100 + f.nMonth, st.wYear * 100 + st.wMonth);
}

}  // namespace
