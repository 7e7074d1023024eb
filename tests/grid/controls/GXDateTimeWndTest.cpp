// The date/time cell in a real grid window under Wine, with the window system's own thread timers: a
// month name's type-ahead prefix is forgotten by its timer, a spin arrow held and dragged off and back
// stops and restarts its repeating, the calendar button opens the calendar and a key in it closes it,
// Delete clears an inactive cell, replace all stores into the cells it changes, copy and paste
// carry the whole date, the grid's find and replace go field by field, and with their options
// cells that are not current show their spin and calendar button.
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
  // Handles the messages that come until done() holds (timers included), for at most a minute: a
  // loaded machine runs the timers late.
  template <class F>
  bool PumpUntil(F done) {
    const DWORD nStart = ::GetTickCount();
    while (!done()) {
      if (::GetTickCount() - nStart > 60000)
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

// The grid's find and replace ask the date/time cells: find moves to the next cell whose fields hold
// the text and selects the field in the edited cell, going on field by field; replace sets the found
// field alone; replace all sets every matching field of the column's cells from the current one down.
TEST_F(DateTimeWindowTest, TheGridsFindAndReplaceGoFieldByField) {
  grid->AttachFindReplaceImp();
  SetDate(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", "dd/MM/yyyy");  // 01/01/2000 12:00
  SetDate(4, 2, GX_IDS_CTRL_DATETIME, "37979", "dd/MM/yyyy");    // 24/12/2003
  SetDate(5, 2, GX_IDS_CTRL_DATETIME, "36595", "dd/MM/yyyy");    // 10/03/2000
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  auto current = [&]() {
    ROWCOL r = 0, c = 0;
    grid->GetActiveCell(r, c);
    return std::make_pair(r, c);
  };
  auto selected = [&]() {
    CString s;
    Cell()->GetSelectedText(s);
    return std::string(s);
  };
  EXPECT_TRUE(grid->FindNext("1", TRUE, FALSE));
  EXPECT_EQ(current(), std::make_pair(ROWCOL(3), ROWCOL(2)));
  ASSERT_NE(Cell(), nullptr);
  EXPECT_TRUE(Cell()->IsActive());
  EXPECT_EQ(Cell()->Editor().GetCurrent(), 0);  // the day
  EXPECT_TRUE(grid->FindNext("1", TRUE, FALSE));
  EXPECT_EQ(current(), std::make_pair(ROWCOL(3), ROWCOL(2)));
  EXPECT_EQ(Cell()->Editor().GetCurrent(), 2) << "the month, in the same cell";
  // Nothing more in the column: the current cell and its field stay.
  EXPECT_FALSE(grid->FindNext("1", TRUE, FALSE));
  EXPECT_EQ(current(), std::make_pair(ROWCOL(3), ROWCOL(2)));
  // "3" is no field of 24/12/2003 (a field matches by its whole number): the month of row 5.
  EXPECT_TRUE(grid->FindNext("3", TRUE, FALSE));
  EXPECT_EQ(current(), std::make_pair(ROWCOL(5), ROWCOL(2)));
  EXPECT_EQ(selected(), "03");
  // Replace sets the found month only, and finds nothing more.
  grid->ReplaceText("3", TRUE, FALSE, "4");
  EXPECT_EQ(Shown(), "10/04/2000");
  Key(VK_RETURN);
  EXPECT_EQ(Value(5, 2), "36626");  // 10 April 2000
  // Replace all from row 3 down sets the years of rows 3 and 5, keeping the time of day.
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  grid->ReplaceAll("2000", "1999", FALSE);
  EXPECT_EQ(Value(3, 2), "36161.5");  // 01/01/1999 12:00
  EXPECT_EQ(Value(4, 2), "37979");
  EXPECT_EQ(Value(5, 2), "36260");  // 10/04/1999
  // A replacement the field can't take changes nothing.
  grid->ReplaceAll("12", "13", FALSE);
  EXPECT_EQ(Value(4, 2), "37979");
}

// With their options a cell that is not current shows the spin and the calendar button too, and a
// click on its button opens the calendar on its day.
TEST_F(DateTimeWindowTest, WithTheOptionsEveryCellShowsItsButtonsAndTheyWork) {
  SetDate(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", "dd/MM/yyyy");
  SetDate(4, 2, GX_IDS_CTRL_DATETIME, "37979", "dd/MM/yyyy");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  CGXDateTimeCtrl* p = Cell();
  ASSERT_NE(p, nullptr);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  const CRect r = CellRect(4, 2);
  auto faces = [&]() { return CountCellPixels(*grid, r, [face](COLORREF c) { return c == face; }); };
  const int nWithout = faces();
  p->m_bAlwaysShowSpin = p->m_bAlwaysShowButton = TRUE;
  EXPECT_GT(faces(), nWithout + 10 * (r.Height() - 4)) << "two buttons' faces";
  Click(CPoint(r.right - 23, r.top + r.Height() / 2));
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  EXPECT_TRUE(grid->IsCurrentCell(4, 2));
  EXPECT_EQ(Cell()->GetCalendar()->GetHighlightedDate(), 37979);
  WinKey(hCal, VK_ESCAPE);
  EXPECT_EQ(OpenCalendar(), nullptr);
  p->m_bAlwaysShowSpin = p->m_bAlwaysShowButton = FALSE;
}

}  // namespace
