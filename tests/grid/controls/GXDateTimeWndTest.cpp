// The date/time cell in a real grid window under Wine, with the window system's own thread timers: a
// month name's type-ahead prefix is forgotten by its timer, a spin arrow held and dragged off and back
// stops and restarts its repeating, the calendar button opens the calendar and a key in it closes it,
// Delete clears an inactive cell, replace all stores into the cells it changes, and copy and paste
// carry the whole date.
#include "ControlWindowFixture.h"

#include <gtest/gtest.h>

namespace {

class DateTimeWindowTest : public ControlWindowTest {
 protected:
  void SetDate(ROWCOL r, ROWCOL c, WORD nControl, const char* pszValue, const char* pszPicture) {
    SetCell(r, c, nControl, pszValue, nullptr,
            {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, pszPicture}});
  }
  CGXDateTimeCtrl* Cell() { return static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl()); }
  std::string Shown() {
    CString s;
    Cell()->GetCurrentText(s);
    return (LPCTSTR)s;
  }
  // Handles the messages that come until done() holds, for at most five seconds (timers included).
  template <class F>
  bool PumpUntil(F done) {
    const DWORD nStart = ::GetTickCount();
    while (!done()) {
      if (::GetTickCount() - nStart > 5000)
        return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    return true;
  }
  // Handles the messages of a while, in which nothing is to happen.
  void PumpAWhile() {
    for (int i = 0; i < 8; ++i) {
      ::Sleep(50);
      Pump();
    }
  }
  static HWND OpenCalendar() { return ::FindWindowA(GXCalendarClassName(), nullptr); }
};

// "j" then "u" within the time finds June; once the timer has forgotten the prefix, "j" starts a new
// search after June and finds July (within the time it would have searched for "juj" and failed).
TEST_F(DateTimeWindowTest, TheTypeAheadPrefixIsForgottenByItsTimer) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIMENOCAL, "36595", "MMMM");  // 10 March 2000
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Type("ju");
  ASSERT_NE(Cell(), nullptr);
  EXPECT_TRUE(Cell()->IsActive());
  EXPECT_EQ(Shown(), "June");
  EXPECT_EQ(std::string(Cell()->Editor().GetTypeAheadPrefix()), "ju");
  EXPECT_TRUE(PumpUntil([&] { return Cell()->Editor().GetTypeAheadPrefix().IsEmpty(); }));
  Type("j");
  EXPECT_EQ(Shown(), "July");
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 2), "36717");  // 10 July 2000
}

// Held, the down arrow steps at once and then by its timer; dragged off it stops, dragged back it
// repeats again; released it stops for good.
TEST_F(DateTimeWindowTest, AHeldSpinArrowStopsOffTheArrowAndRepeatsWhenBack) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", "yyyy");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const CRect r = CellRect(3, 2);
  const CPoint down(r.right - 8, r.bottom - 4), off(r.left + 4, r.top + 4);
  auto year = [&]() { return std::atoi(Shown().c_str()); };
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(year(), 1999);  // at once
  EXPECT_TRUE(PumpUntil([&] { return year() <= 1997; }));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(off.x, off.y));
  Pump();
  const int nOff = year();
  PumpAWhile();
  EXPECT_EQ(year(), nOff) << "no repeats off the arrow";
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(down.x, down.y));
  EXPECT_TRUE(PumpUntil([&] { return year() <= nOff - 2; }));
  grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(down.x, down.y));
  Pump();
  const int nReleased = year();
  PumpAWhile();
  EXPECT_EQ(year(), nReleased);
  Key(VK_RETURN);
  GX_DATETIME_FIELDS f;
  f.nYear = nReleased, f.nMonth = 1, f.nDay = 1, f.nHour = 12;
  double d = 0.0;
  ASSERT_TRUE(GXMakeDateTime(f, d));
  EXPECT_EQ(Value(3, 2), std::string(CGXDateTimeCtrl::ValueToText(d)));
}

// The button left of the spin opens the calendar on the cell's day; Escape in it closes it keeping the
// value, Enter takes the day the calendar's keys moved to. Delete on the inactive cell clears it.
TEST_F(DateTimeWindowTest, TheCalendarButtonOpensTheCalendarAndDeleteClears) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", "dd/MM/yyyy");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const CRect r = CellRect(3, 2);
  const CPoint button(r.right - 23, r.top + r.Height() / 2);
  for (UINT nKey : {VK_ESCAPE, VK_RETURN}) {
    Click(button);
    HWND hCal = OpenCalendar();
    ASSERT_NE(hCal, nullptr) << nKey;
    EXPECT_TRUE(::IsWindowVisible(hCal));
    EXPECT_EQ(Cell()->GetCalendar()->GetHighlightedDate(), 36526);
    WinKey(hCal, VK_DOWN);  // a week later
    WinKey(hCal, nKey);
    EXPECT_EQ(OpenCalendar(), nullptr) << nKey;
    EXPECT_EQ(Shown(), nKey == VK_RETURN ? "08/01/2000" : "01/01/2000");
  }
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 2), "36533.5");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  ASSERT_FALSE(Cell()->IsActive());
  Key(VK_DELETE);
  EXPECT_EQ(Value(3, 2), "");
}

// Replace all in a cell of the window's grid sets the matching fields and stores; the edited cell
// shows the new value at once.
TEST_F(DateTimeWindowTest, ReplaceAllStoresIntoTheCell) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", "d MMMM yyyy");
  SetDate(4, 2, GX_IDS_CTRL_DATETIME, "37979", "d MMMM yyyy");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Key(VK_END);
  ASSERT_TRUE(Cell()->IsActive());
  EXPECT_TRUE(Cell()->ReplaceAll("December", "May", FALSE, 4, 2));
  EXPECT_EQ(Value(4, 2), "37765");  // 24 May 2003
  EXPECT_TRUE(Cell()->ReplaceAll("2000", "2001", FALSE, 3, 2));
  EXPECT_EQ(Value(3, 2), "36892.5");  // 1 January 2001
  EXPECT_EQ(Shown(), "1 January 2001");
  EXPECT_TRUE(Cell()->IsActive());
}

// Ctrl+C copies the whole shown date through the grid's copy; Ctrl+V pastes it back as the date, not
// as a day count.
TEST_F(DateTimeWindowTest, CopyAndPasteCarryTheWholeDate) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", "dd/MM/yyyy");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Key(VK_END);
  ASSERT_TRUE(Cell()->IsActive());
  grid->SendMessage(WM_CHAR, 3, 1);  // Ctrl+C
  Pump();
  std::string sClip;
  ASSERT_TRUE(::OpenClipboard(grid->m_hWnd));
  if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
    sClip = static_cast<const char*>(::GlobalLock(h));
    ::GlobalUnlock(h);
  }
  ::CloseClipboard();
  EXPECT_EQ(sClip.substr(0, 10), "01/01/2000");
  Key(VK_UP);
  EXPECT_EQ(Shown(), "01/01/2001");
  grid->SendMessage(WM_CHAR, 0x16, 1);  // Ctrl+V
  Pump();
  EXPECT_EQ(Shown(), "01/01/2000");
  EXPECT_EQ(Value(3, 2), "36526.5");
}

}  // namespace
