// The calculator's Enter key picture and the calendar's end by a message under Wine: the Enter key
// shows its return-arrow bitmap beside its label on the face colour, which follows a change of the
// system colours, inside the key's frames; GXBM_CALOK and GXBM_CALCANCEL sent to a calendar's window end it, handing their
// own parameters on to the owner or the parent. A calendar never given a date shows January 1970,
// one given the date 0 today's month. A double click of the mouse on a day chooses it.
#include "ControlWindowFixture.h"

#include <windows.h>

#include "GXBPopupsWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Posted {
  UINT nMessage;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Posted> g_posted;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == GXBM_CALOK || message == GXBM_CALCANCEL) {
    g_posted.push_back({message, wParam, lParam});
    return 0;
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

const char kRecorderClass[] = "GXTESTCALCCALRECORDER";

class CalcCalendarWindowTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kRecorderClass;
    ::RegisterClassA(&wc);
    m_hOwner = ::CreateWindowExA(0, kRecorderClass, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hOwner, nullptr);
    ::SetFocus(m_hOwner);
    Pump();
    g_posted.clear();
  }
  void TearDown() override {
    ::DestroyWindow(m_hOwner);
    ControlWindowTest::TearDown();
  }

  // The top-left corner of the Enter key's arrow: the first row of the lower half with a run of
  // exactly 9 black pixels (the frame lines are longer), its left end, 4 rows up (the arrow's shaft
  // is its fifth row). (-1, -1) when none.
  static POINT FindArrow(HDC hDC, const RECT& rc) {
    for (int y = rc.bottom / 2; y < rc.bottom; ++y) {
      int nRun = 0;
      for (int x = 0; x <= rc.right; ++x) {
        if (x < rc.right && ::GetPixel(hDC, x, y) == RGB(0, 0, 0)) {
          ++nRun;
          continue;
        }
        if (nRun == 9)
          return POINT{x - 9, y - 4};
        nRun = 0;
      }
    }
    return POINT{-1, -1};
  }

  HWND m_hOwner = nullptr;
};

// The picture lies 5 pixels into the Enter key (the key starts at the 4-pixel margin), its return
// arrow black, the rest of it the face colour, and it follows the face colour when that changes.
// Round the face a released key has a sunken outline, a window-frame line and raised frames; pressed,
// the outline, the frame line and a shadow line, with the picture 2 pixels right and down.
TEST_F(CalcCalendarWindowTest, EnterKeyShowsItsBitmapInItsFrames) {
  HBITMAP hBitmap = static_cast<HBITMAP>(
      ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(20037), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(hBitmap, nullptr);
  BITMAP bm{};
  ASSERT_NE(::GetObjectA(hBitmap, sizeof(bm), &bm), 0);
  ::DeleteObject(hBitmap);
  EXPECT_EQ(bm.bmWidth, 9);
  EXPECT_EQ(bm.bmHeight, 7);
  char sz[32] = {};
  EXPECT_EQ(::LoadStringA(::GetModuleHandleA(nullptr), 20124, sz, sizeof(sz)), 5);
  EXPECT_STREQ(sz, "Enter");
  EXPECT_EQ(::LoadStringA(::GetModuleHandleA(nullptr), 20125, sz, sizeof(sz)), 6);
  EXPECT_STREQ(sz, "Error ");

  CGXBCalculatorWindow calc;
  const RECT anchor = {150, 120, 250, 140};
  ASSERT_TRUE(calc.CreatePopup(WS_BORDER, anchor, m_hOwner));
  HWND hCalc = calc.GetHwnd();
  ::UpdateWindow(hCalc);
  Pump();
  RECT rc;
  ::GetClientRect(hCalc, &rc);
  HDC hDC = ::GetDC(hCalc);
  const POINT pt = FindArrow(hDC, rc);
  EXPECT_EQ(pt.x, 4 + 5);
  // The stem down the right from the top, the head's point at the left of the shaft; the corners
  // the arrow leaves out are the face colour.
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW),
                 light = ::GetSysColor(COLOR_BTNHIGHLIGHT), frame = ::GetSysColor(COLOR_WINDOWFRAME),
                 light3d = ::GetSysColor(COLOR_3DLIGHT);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(::GetPixel(hDC, pt.x + 8, pt.y + y), RGB(0, 0, 0)) << y;
  EXPECT_EQ(::GetPixel(hDC, pt.x, pt.y + 4), RGB(0, 0, 0));
  EXPECT_EQ(::GetPixel(hDC, pt.x + 1, pt.y + 6), RGB(0, 0, 0));
  EXPECT_EQ(::GetPixel(hDC, pt.x, pt.y), face);
  EXPECT_EQ(::GetPixel(hDC, pt.x + 8, pt.y + 6), face);
  // The key's frames, from its left edge (x 4) and from its right edge (4 pixels before the client's).
  const int y = pt.y + 3;
  const COLORREF left[] = {shadow, frame, light, light3d, face};
  const COLORREF right[] = {light, frame, shadow, shadow, face};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(::GetPixel(hDC, 4 + i, y), left[i]) << i;
    EXPECT_EQ(::GetPixel(hDC, rc.right - 5 - i, y), right[i]) << i;
  }
  ::ReleaseDC(hCalc, hDC);

  ::SendMessageA(hCalc, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 2, y));
  ::UpdateWindow(hCalc);
  hDC = ::GetDC(hCalc);
  const POINT ptPressed = FindArrow(hDC, rc);
  const COLORREF pressed[] = {shadow, frame, shadow, face};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(::GetPixel(hDC, 4 + i, y), pressed[i]) << i;
  ::ReleaseDC(hCalc, hDC);
  ::SendMessageA(hCalc, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));  // released off the key: not pressed
  EXPECT_EQ(ptPressed.x, pt.x + 2);
  EXPECT_EQ(ptPressed.y, pt.y + 2);

  const int nElement = COLOR_BTNFACE;
  const COLORREF red = RGB(200, 0, 0);
  ASSERT_TRUE(::SetSysColors(1, &nElement, &red));
  ::SendMessageA(hCalc, WM_SYSCOLORCHANGE, 0, 0);
  ::UpdateWindow(hCalc);
  Pump();
  hDC = ::GetDC(hCalc);
  const COLORREF corner = ::GetPixel(hDC, pt.x, pt.y), stem = ::GetPixel(hDC, pt.x + 8, pt.y);
  ::ReleaseDC(hCalc, hDC);
  ::SetSysColors(1, &nElement, &face);
  ::SendMessageA(hCalc, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(corner, red);
  EXPECT_EQ(stem, RGB(0, 0, 0));
}

// Sent to the calendar's window, GXBM_CALOK and GXBM_CALCANCEL end it with their own parameters
// posted on and give 0; the pop-up ends once, and the child again each time it is shown.
TEST_F(CalcCalendarWindowTest, EndMessagesSentToTheCalendarKeepTheirParameters) {
  CGXBOwnedPopupCalendar popup;
  ASSERT_TRUE(popup.SetDisplayedDate(36580));  // February 2000
  const RECT anchor = {150, 120, 250, 140};
  ASSERT_TRUE(popup.Create(0, anchor, m_hOwner));
  Pump();
  HWND hPopup = popup.GetHwnd();
  EXPECT_EQ(::SendMessageA(hPopup, GXBM_CALOK, 11, 22), 0);
  EXPECT_EQ(::SendMessageA(hPopup, GXBM_CALCANCEL, 33, 44), 0);
  Pump();
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].nMessage, (UINT)GXBM_CALOK);
  EXPECT_EQ(g_posted[0].wParam, 11u);
  EXPECT_EQ(g_posted[0].lParam, 22);
  EXPECT_FALSE(::IsWindowVisible(hPopup));

  g_posted.clear();
  CGXBCalendarWindow child;
  ASSERT_TRUE(child.SetDisplayedDate(36580));
  const RECT rect = {10, 20, 290, 220};
  ASSERT_TRUE(child.Create(WS_VISIBLE, rect, m_hOwner, 79));
  HWND hChild = child.GetHwnd();
  EXPECT_EQ(::SendMessageA(hChild, GXBM_CALCANCEL, 5, 6), 0);
  ::ShowWindow(hChild, SW_SHOW);
  EXPECT_EQ(::SendMessageA(hChild, GXBM_CALOK, 7, 8), 0);
  Pump();
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[0].nMessage, (UINT)GXBM_CALCANCEL);
  EXPECT_EQ(g_posted[0].wParam, 5u);
  EXPECT_EQ(g_posted[0].lParam, 6);
  EXPECT_EQ(g_posted[1].nMessage, (UINT)GXBM_CALOK);
  EXPECT_EQ(g_posted[1].wParam, 7u);
  EXPECT_EQ(g_posted[1].lParam, 8);
  EXPECT_FALSE(::IsWindowVisible(hChild));
}

// A calendar never given a date opens on January 1970, the date it starts with; the date 0 opens on
// today's month, for the pop-up and the child alike.
TEST_F(CalcCalendarWindowTest, CalendarWithoutADateShowsJanuary1970AndZeroToday) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  const RECT anchor = {150, 120, 250, 140}, rect = {10, 20, 290, 220};
  auto month = [](long nDate) {
    GX_DATETIME_FIELDS f;
    EXPECT_TRUE(GXSplitDateTime((double)nDate, f));
    return f.nYear * 100 + f.nMonth;
  };
  for (BOOL bZero : {FALSE, TRUE}) {
    CGXBOwnedPopupCalendar popup;
    CGXBCalendarWindow child;
    if (bZero) {
      ASSERT_TRUE(popup.SetDisplayedDate(0));
      ASSERT_TRUE(child.SetDisplayedDate(0));
    }
    ASSERT_TRUE(popup.Create(0, anchor, m_hOwner));
    ASSERT_TRUE(child.Create(WS_VISIBLE, rect, m_hOwner, 80));
    const int nExpected = bZero ? st.wYear * 100 + st.wMonth : 197001;
    EXPECT_EQ(month(popup.GetDisplayedDate()), nExpected) << bZero;
    EXPECT_EQ(month(child.GetDisplayedDate()), nExpected) << bZero;
    if (!bZero) {
      EXPECT_EQ(std::string(child.GetTitle().sText), "January 1970");
    }
  }
}

// A double click of the mouse on a day ends a choosing calendar with OK: the system turns the two
// clicks into a double click only for a window whose class takes them, the pop-up's and the child's.
TEST_F(CalcCalendarWindowTest, AMouseDoubleClickOnADayChoosesIt) {
  const RECT anchor = {150, 120, 250, 140}, rect = {10, 20, 290, 220};
  auto endedOK = [] {
    return std::any_of(g_posted.begin(), g_posted.end(), [](const Posted& p) { return p.nMessage == GXBM_CALOK; });
  };
  auto doubleClick = [&](CGXBCalendar& cal, HWND hWnd, long nDate) {
    POINT pt = CRect(cal.GetBox(cal.FindBox(nDate)).rect).CenterPoint();
    ::ClientToScreen(hWnd, &pt);
    ::SetCursorPos(pt.x, pt.y);
    INPUT in[4] = {};
    for (int i = 0; i < 4; ++i) {
      in[i].type = INPUT_MOUSE;
      in[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    ::SendInput(4, in, sizeof(INPUT));
    for (int i = 0; i < 50 && !endedOK(); ++i) {
      ::Sleep(10);
      Pump();
    }
  };
  CGXBOwnedPopupCalendar popup;
  ASSERT_TRUE(popup.SetDisplayedDate(36580));  // February 2000
  popup.SetOptions(popup.GetOptions() | GXB_CAL_CHOOSE);
  ASSERT_TRUE(popup.Create(0, anchor, m_hOwner));
  Pump();
  g_posted.clear();
  doubleClick(popup, popup.GetHwnd(), 36570);  // 14 February
  EXPECT_TRUE(endedOK());
  EXPECT_EQ(popup.GetHighlightedDate(), 36570);

  CGXBCalendarWindow child;
  ASSERT_TRUE(child.SetDisplayedDate(36580));
  child.SetOptions(child.GetOptions() | GXB_CAL_CHOOSE);
  ASSERT_TRUE(child.Create(WS_VISIBLE, rect, m_hOwner, 82));
  Pump();
  g_posted.clear();
  doubleClick(child, child.GetHwnd(), 36571);
  EXPECT_TRUE(endedOK());
  EXPECT_EQ(child.GetHighlightedDate(), 36571);
}

}  // namespace
