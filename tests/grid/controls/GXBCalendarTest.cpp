// The month calendar's day boxes and navigation: the 42 boxes from the first Sunday on or before the
// 1st, the highlight moved by days, weeks, months and years across month and year ends and by the
// keys, the limits of the calendar, the sorted selection, the locale's day and month names, the
// panels' places in a client area with the boxes under a point, and the mouse's press, drag and release;
// the owner told by posted messages, the month lock, days of other months that keep their state, the
// pop-up's place beside its anchor and how losing the activation ends it.
#include "GXBCalendar.h"
#include "GXBDateTimeCtrl.h"
#include "GXCurrencyFormat.h"
#include "GXDateTimeCtrl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

long Date(int y, int m, int d) {
  GX_DATETIME_FIELDS f;
  f.nYear = y, f.nMonth = m, f.nDay = d;
  double v = 0;
  EXPECT_TRUE(GXMakeDateTime(f, v));
  return (long)v;
}

std::string Text(long nDate) {
  GX_DATETIME_FIELDS f;
  GXSplitDateTime((double)nDate, f);
  char sz[16];
  std::snprintf(sz, sizeof(sz), "%04d-%02d-%02d", f.nYear, f.nMonth, f.nDay);
  return sz;
}

class CountingCalendar : public CGXBCalendar {
 public:
  int m_nRefused = 0;
  int m_nOk = 0, m_nCancel = 0;
  long m_nChosen = 0;  // the highlighted date when it ended with OK

 protected:
  void OnNavigationRefused() override { ++m_nRefused; }
  void OnDateOK() override {
    ++m_nOk;
    m_nChosen = GetHighlightedDate();
  }
  void OnDateCancel() override { ++m_nCancel; }
};

TEST(Calendar, DayBoxesOfAMonth) {
  struct Case {
    int y, m;
    const char* pszFirst;
    int nFirstInMonth;  // the box of the 1st
    const char* pszLast;
  } cases[] = {
      {2026, 1, "2025-12-28", 4, "2026-02-07"},  // the 1st on a Thursday
      {2026, 2, "2026-02-01", 0, "2026-03-14"},  // the 1st on a Sunday starts the first row
      {2024, 2, "2024-01-28", 4, "2024-03-09"},
  };
  for (const Case& c : cases) {
    CGXBCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(c.y, c.m, 15)));
    EXPECT_EQ(Text(cal.GetBox(0).nDate), c.pszFirst) << c.y << "-" << c.m;
    EXPECT_EQ(Text(cal.GetBox(41).nDate), c.pszLast) << c.y << "-" << c.m;
    EXPECT_EQ(cal.FindBox(Date(c.y, c.m, 1)), c.nFirstInMonth);
    for (int i = 0; i < 42; ++i) {
      GX_DATETIME_FIELDS f;
      GXSplitDateTime((double)cal.GetBox(i).nDate, f);
      EXPECT_EQ(cal.GetBox(i).bOtherMonth != FALSE, f.nMonth != c.m) << i;
    }
  }
}

TEST(Calendar, HighlightMovesAcrossMonthsAndYears) {
  struct Case {
    const char* pszWhat;
    int y, m, d;
    BOOL (CGXBCalendar::*pfnStep)(BOOL);
    const char* pszAfter;
    const char* pszDisplayedMonth;
  } cases[] = {
      {"next day over the year end", 2025, 12, 31, &CGXBCalendar::NextDay, "2026-01-01", "2026-01"},
      {"previous day over the month start", 2026, 3, 1, &CGXBCalendar::PrevDay, "2026-02-28", "2026-02"},
      {"next week", 2026, 1, 28, &CGXBCalendar::NextWeek, "2026-02-04", "2026-02"},
      {"next month goes to the 1st", 2026, 1, 31, &CGXBCalendar::NextMonth, "2026-02-01", "2026-02"},
      {"previous month over the year", 2026, 1, 20, &CGXBCalendar::PrevMonth, "2025-12-01", "2025-12"},
      {"next year from 29 February", 2024, 2, 29, &CGXBCalendar::NextYear, "2025-02-28", "2025-02"},
      {"previous year", 2026, 7, 4, &CGXBCalendar::PrevYear, "2025-07-04", "2025-07"},
  };
  for (const Case& c : cases) {
    CGXBCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(c.y, c.m, c.d)));
    cal.HighlightDate(Date(c.y, c.m, c.d), TRUE);
    EXPECT_TRUE((cal.*c.pfnStep)(TRUE)) << c.pszWhat;
    EXPECT_EQ(Text(cal.GetHighlightedDate()), c.pszAfter) << c.pszWhat;
    EXPECT_EQ(Text(cal.GetDisplayedDate()).substr(0, 7), c.pszDisplayedMonth) << c.pszWhat;
    EXPECT_TRUE(cal.GetBox(cal.GetHighlightBox()).bHighlighted) << c.pszWhat;
  }
}

// The title buttons move the month; the highlight stays on the box at the same place.
TEST(Calendar, DisplayedMonthMovesAndHighlightKeepsItsBox) {
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 1, 10)));
  cal.HighlightDate(Date(2026, 1, 10), TRUE);
  const int nBox = cal.GetHighlightBox();
  EXPECT_TRUE(cal.NextMonth(FALSE));
  EXPECT_EQ(Text(cal.GetDisplayedDate()), "2026-02-01");
  EXPECT_EQ(cal.GetHighlightBox(), nBox);
  EXPECT_TRUE(cal.GetBox(nBox).bHighlighted);
  EXPECT_TRUE(cal.NextYear(FALSE));
  EXPECT_EQ(Text(cal.GetDisplayedDate()), "2027-02-01");
}

// A move by a number of seconds is that many seconds from the day's noon: whole days of it count once
// (3 days move 3 days, not 6), and a part of a day moves to the next or the previous day once it passes
// midnight. A span of days and seconds moves the same way; a move past the last month is refused.
TEST(Calendar, MovesBySecondsAndSpans) {
  struct Case {
    const char* pszWhat;
    int32_t nSeconds;
    const char* pszAfter;
  } cases[] = {
      {"three whole days", 3 * 86400, "2000-02-23"},
      {"a day and an hour", 90000, "2000-02-21"},
      {"up to just before midnight", 43199, "2000-02-20"},
      {"to midnight", 43200, "2000-02-21"},
      {"back to midnight", -43200, "2000-02-20"},
      {"back past midnight", -43201, "2000-02-19"},
      {"thirty days back", -30 * 86400, "2000-01-21"},
  };
  for (const Case& c : cases) {
    CountingCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 20)));
    cal.HighlightDate(Date(2000, 2, 20), TRUE);
    EXPECT_TRUE(cal.MoveHighlight(c.nSeconds)) << c.pszWhat;
    EXPECT_EQ(Text(cal.GetHighlightedDate()), c.pszAfter) << c.pszWhat;
    EXPECT_EQ(Text(cal.GetDisplayedDate()).substr(0, 7), std::string(c.pszAfter).substr(0, 7)) << c.pszWhat;
    CGXBCalendar shown;
    ASSERT_TRUE(shown.SetDisplayedDate(Date(2000, 2, 20)));
    EXPECT_TRUE(shown.MoveDisplayedDate(c.nSeconds)) << c.pszWhat;
    EXPECT_EQ(Text(shown.GetDisplayedDate()), c.pszAfter) << c.pszWhat;
  }
  CountingCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 20)));
  cal.HighlightDate(Date(2000, 2, 20), TRUE);
  EXPECT_TRUE(cal.MoveHighlight(CGXBDateSpan{1, 43200}));
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2000-02-22");
  ASSERT_TRUE(cal.SetDisplayedDate(Date(9999, 11, 15)));
  EXPECT_FALSE(cal.MoveDisplayedDate(30 * 86400));
  EXPECT_FALSE(cal.MoveDisplayedDate(INT32_MAX));
  // Spans as long as a number can hold are refused without wrapping round into the range.
  const long nHighlighted = cal.GetHighlightedDate();
  for (long n : {LONG_MAX, LONG_MIN}) {
    EXPECT_FALSE(cal.MoveDisplayedDate(CGXBDateSpan{n, n}));
    EXPECT_FALSE(cal.MoveHighlight(CGXBDateSpan{n, 0}));
    EXPECT_FALSE(cal.MoveHighlight(CGXBDateSpan{n, n}));
  }
  EXPECT_EQ(Text(cal.GetDisplayedDate()), "9999-11-15");
  EXPECT_EQ(cal.GetHighlightedDate(), nHighlighted);
  EXPECT_EQ(cal.m_nRefused, 8);
}

// The moment-based overloads act on the moment's local date (noon UTC is the same day in the zones
// the tests run in); a moment without a date the calendar can hold changes nothing.
TEST(Calendar, MomentsActOnTheirLocalDate) {
  const CGXBTime noon(951048000);  // 20 February 2000, 12:00 UTC
  long nDate = 0;
  ASSERT_TRUE(CGXBCalendar::DateFromTime(noon, nDate));
  EXPECT_EQ(Text(nDate), "2000-02-20");
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 1)));
  EXPECT_TRUE(cal.HighlightDate(noon, TRUE));
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2000-02-20");
  EXPECT_TRUE(cal.ToggleHighlight(noon));
  EXPECT_FALSE(cal.GetBox(cal.GetHighlightBox()).bHighlighted);
  EXPECT_TRUE(cal.SelectDate(noon, TRUE));
  ASSERT_EQ(cal.GetSelectedDates().size(), 1u);
  EXPECT_EQ(Text(cal.GetSelectedDates()[0]), "2000-02-20");
  EXPECT_TRUE(cal.ToggleSelection(noon));
  EXPECT_TRUE(cal.GetSelectedDates().empty());

  const CGXBTime distant((std::time_t)600000000000LL);  // some 19000 years on
  EXPECT_FALSE(CGXBCalendar::DateFromTime(distant, nDate));
  EXPECT_FALSE(cal.HighlightDate(distant, TRUE));
  EXPECT_FALSE(cal.SelectDate(distant, TRUE));
  EXPECT_FALSE(cal.ToggleSelection(distant));
  EXPECT_FALSE(cal.ToggleHighlight(distant));
  EXPECT_TRUE(cal.GetSelectedDates().empty());
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2000-02-20");
}

// A new calendar shows January 1970; its setters give 1. GXBM_CALOK and GXBM_CALCANCEL sent to it
// end it as OK and cancel do, giving 0.
TEST(Calendar, SetUpAndEndingByMessage) {
  CountingCalendar cal;
  EXPECT_EQ(Text(cal.GetDisplayedDate()), "1970-01-01");
  EXPECT_EQ(cal.SetOptions(0x0039C100), TRUE);
  EXPECT_EQ(cal.SetMonthDayStyle(0x83), TRUE);
  EXPECT_EQ(cal.SetOtherDayStyle(0x181), TRUE);
  EXPECT_EQ(cal.GetOptions(), 0x0039C100u);
  EXPECT_EQ(cal.GetOtherDayStyle(), 0x181u);
  CGXBCalendar& base = cal;
  EXPECT_EQ(base.OnDateOK(5, 7), 0);
  EXPECT_EQ(base.OnDateCancel(5, 7), 0);
  EXPECT_EQ(cal.m_nOk, 1);
  EXPECT_EQ(cal.m_nCancel, 1);
}

// The title's steps of the displayed month across month and year ends and up to the limits: the month
// shown after each, or a refusal that leaves it.
TEST(Calendar, DisplayedMonthStepsAcrossMonthsYearsAndLimits) {
  struct Case {
    int y, m, d;
    BOOL (CGXBCalendar::*pfnStep)(BOOL);
    const char* pszDisplayed;  // after the step; the start when refused
    BOOL bRefused;
  } cases[] = {
      {2025, 12, 20, &CGXBCalendar::NextMonth, "2026-01-01", FALSE},
      {2026, 1, 31, &CGXBCalendar::PrevMonth, "2025-12-01", FALSE},
      {2024, 2, 29, &CGXBCalendar::NextYear, "2025-02-28", FALSE},
      {2024, 2, 29, &CGXBCalendar::PrevYear, "2023-02-28", FALSE},
      {2026, 3, 31, &CGXBCalendar::NextDay, "2026-04-01", FALSE},
      {2026, 1, 3, &CGXBCalendar::PrevWeek, "2025-12-27", FALSE},
      {9998, 11, 15, &CGXBCalendar::NextYear, "9999-11-15", FALSE},
      {9998, 12, 15, &CGXBCalendar::NextYear, "9998-12-15", TRUE},  // December 9999 cannot be shown
      {9999, 11, 15, &CGXBCalendar::NextMonth, "9999-11-15", TRUE},
      {9999, 1, 15, &CGXBCalendar::NextYear, "9999-01-15", TRUE},
      {100, 3, 1, &CGXBCalendar::PrevMonth, "0100-02-01", FALSE},
      {100, 2, 10, &CGXBCalendar::PrevMonth, "0100-02-10", TRUE},  // the first month shown
      {101, 2, 10, &CGXBCalendar::PrevYear, "0100-02-10", FALSE},
      {101, 1, 10, &CGXBCalendar::PrevYear, "0101-01-10", TRUE},
  };
  for (const Case& c : cases) {
    CountingCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(c.y, c.m, c.d))) << c.y << "-" << c.m;
    EXPECT_EQ((cal.*c.pfnStep)(FALSE), !c.bRefused) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(Text(cal.GetDisplayedDate()), c.pszDisplayed) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(cal.m_nRefused, c.bRefused ? 1 : 0) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Each key from 15 January 2026 highlighted (or with no highlight): the highlight after it, or how the
// calendar ended.
TEST(Calendar, KeysMoveTheHighlightAndEndTheCalendar) {
  struct Case {
    UINT nChar;
    BOOL bCtrl;
    BOOL bHighlight;
    const char* pszAfter;  // the highlighted date, "OK", "cancel", or "" for none
  } cases[] = {
      {0x27, FALSE, TRUE, "2026-01-16"},  {0x66, FALSE, TRUE, "2026-01-16"},
      {0x27, TRUE, TRUE, "2026-02-01"},   {0x25, FALSE, TRUE, "2026-01-14"},
      {0x25, TRUE, TRUE, "2025-12-01"},   {0x28, FALSE, TRUE, "2026-01-22"},
      {0x28, TRUE, TRUE, "2027-01-15"},   {0x26, FALSE, TRUE, "2026-01-08"},
      {0x68, TRUE, TRUE, "2025-01-15"},   {0x22, FALSE, TRUE, "2026-02-01"},
      {0x21, TRUE, TRUE, "2025-01-15"},   {0x24, FALSE, TRUE, "2026-01-01"},
      {0x23, FALSE, TRUE, "2026-01-31"},  {0x23, FALSE, FALSE, "2026-01-31"},
      {0x20, FALSE, TRUE, ""},            {0x20, FALSE, FALSE, "2026-01-15"},
      {0x0D, FALSE, TRUE, "OK"},          {0x0D, FALSE, FALSE, "cancel"},
      {0x1B, FALSE, TRUE, "cancel"},      {0x03, FALSE, TRUE, "cancel"},
  };
  for (const Case& c : cases) {
    CountingCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 1, 15)));
    if (c.bHighlight)
      cal.HighlightDate(Date(2026, 1, 15), TRUE);
    EXPECT_TRUE(cal.OnKeyDown(c.nChar, c.bCtrl));
    std::string sAfter = cal.m_nOk > 0 ? "OK" : cal.m_nCancel > 0 ? "cancel" : "";
    if (sAfter.empty() && cal.GetHighlightBox() >= 0 && cal.GetBox(cal.GetHighlightBox()).bHighlighted)
      sAfter = Text(cal.GetHighlightedDate());
    EXPECT_EQ(sAfter, c.pszAfter) << "key " << c.nChar << (c.bCtrl ? " with Ctrl" : "");
    EXPECT_EQ(cal.m_nOk + cal.m_nCancel, sAfter == "OK" || sAfter == "cancel" ? 1 : 0);
  }
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 1, 15)));
  EXPECT_FALSE(cal.OnKeyDown('A', FALSE));
  CGXBCalendar leap;
  ASSERT_TRUE(leap.SetDisplayedDate(Date(2024, 2, 10)));
  leap.HighlightDate(Date(2024, 2, 10), TRUE);
  EXPECT_TRUE(leap.OnKeyDown(0x23, FALSE));
  EXPECT_EQ(Text(leap.GetHighlightedDate()), "2024-02-29") << "End in a leap February";

  // Space toggles the highlighted day back on after it toggled it off; once the month shown no longer
  // has it, Space acts on the displayed day, not on whatever day the highlight's box now shows.
  cal.HighlightDate(Date(2026, 1, 15), TRUE);
  cal.OnKeyDown(0x20, FALSE);
  EXPECT_FALSE(cal.GetBox(cal.GetHighlightBox()).bHighlighted);
  cal.OnKeyDown(0x20, FALSE);
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2026-01-15");
  EXPECT_TRUE(cal.GetBox(cal.GetHighlightBox()).bHighlighted);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 2, 10)));
  cal.OnKeyDown(0x20, FALSE);
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2026-02-10");
  EXPECT_TRUE(cal.GetBox(cal.GetHighlightBox()).bHighlighted);
}

// A locale that names only January (long) and Sunday (abbreviated).
BOOL FewNames(UINT nType, CString& sValue) {
  if (nType == 0x38)
    sValue = "Januar";
  else if (nType == 0x37)
    sValue = "So";
  else
    return FALSE;
  return TRUE;
}

// Names come from the locale by Sunday-first day numbers; where it has none the text stays, and the
// date/time fields show the same names.
TEST(Calendar, DayAndMonthNamesFromTheLocale) {
  GXSetLocaleInfoProc(&FewNames);
  struct Case {
    BOOL bMonth;
    int n;
    BOOL bLong;
    BOOL bFound;
    const char* pszName;
  } cases[] = {
      {TRUE, 1, TRUE, TRUE, "Januar"}, {TRUE, 1, FALSE, FALSE, "kept"}, {TRUE, 2, TRUE, FALSE, "kept"},
      {TRUE, 0, TRUE, FALSE, "kept"},  {TRUE, 13, TRUE, FALSE, "kept"}, {FALSE, 1, FALSE, TRUE, "So"},
      {FALSE, 2, FALSE, FALSE, "kept"}, {FALSE, 0, FALSE, FALSE, "kept"}, {FALSE, 8, FALSE, FALSE, "kept"},
  };
  for (const Case& c : cases) {
    CString s("kept");
    const BOOL bFound =
        c.bMonth ? CGXBCalendar::GetMonthName(c.n, c.bLong, s) : CGXBCalendar::GetDayName(c.n, c.bLong, s);
    EXPECT_EQ(bFound, c.bFound) << c.bMonth << " " << c.n;
    EXPECT_EQ(std::string(s), c.pszName) << c.bMonth << " " << c.n;
  }
  CGXBDateTimeCtrl e;
  e.SetCustomFormat("ddd MMMM");
  e.SetDateTime((double)Date(2026, 1, 4));  // a Sunday
  EXPECT_EQ(std::string(e.DisplayText()), "So Januar");
  e.SetDateTime((double)Date(2026, 2, 3));
  EXPECT_EQ(std::string(e.DisplayText()), "Tue February");
  GXSetLocaleInfoProc(nullptr);
}

TEST(Calendar, LimitsRefuseNavigation) {
  EXPECT_FALSE(CGXBCalendar::IsDateInRange(100, 1, 1));
  EXPECT_TRUE(CGXBCalendar::IsDateInRange(100, 2, 1));
  EXPECT_TRUE(CGXBCalendar::IsDateInRange(9999, 11, 30));
  EXPECT_FALSE(CGXBCalendar::IsDateInRange(9999, 12, 1));
  CountingCalendar cal;
  EXPECT_FALSE(cal.SetDisplayedDate(Date(9999, 12, 5)));
  ASSERT_TRUE(cal.SetDisplayedDate(Date(9999, 11, 5)));
  EXPECT_FALSE(cal.NextMonth(FALSE));
  EXPECT_FALSE(cal.NextYear(FALSE));
  EXPECT_EQ(Text(cal.GetDisplayedDate()), "9999-11-05");
  EXPECT_FALSE(cal.NextDay(TRUE));  // no highlight to move
  EXPECT_EQ(cal.m_nRefused, 4);
  // Without a highlight no step of it is taken, however far, and the month shown stays.
  CountingCalendar bare;
  ASSERT_TRUE(bare.SetDisplayedDate(Date(2026, 6, 15)));
  EXPECT_FALSE(bare.NextMonth(TRUE));
  EXPECT_FALSE(bare.PrevMonth(TRUE));
  EXPECT_FALSE(bare.NextYear(TRUE));
  EXPECT_FALSE(bare.PrevYear(TRUE));
  EXPECT_FALSE(bare.MoveHighlight(86400));
  EXPECT_EQ(Text(bare.GetDisplayedDate()), "2026-06-15");
  EXPECT_EQ(bare.m_nRefused, 5);
}

TEST(Calendar, SelectionIsSortedWithoutRepeats) {
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 5, 1)));
  cal.SelectDate(Date(2026, 5, 20), TRUE);
  cal.SelectDate(Date(2026, 5, 3), TRUE);
  cal.SelectDate(Date(2026, 5, 20), TRUE);
  cal.SelectDate(Date(2027, 1, 1), TRUE);  // not shown, still kept
  cal.HighlightDate(Date(2026, 5, 7), TRUE);
  EXPECT_FALSE(cal.ToggleHighlight(Date(2027, 1, 1))) << "a day not shown";
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2026-05-07");
  EXPECT_TRUE(cal.GetBox(cal.GetHighlightBox()).bHighlighted);
  EXPECT_EQ(cal.FindBox(Date(2027, 1, 1)), -1);
  ASSERT_EQ(cal.GetSelectedDates().size(), 3u);
  EXPECT_EQ(Text(cal.GetSelectedDates()[0]), "2026-05-03");
  EXPECT_TRUE(cal.GetBox(cal.FindBox(Date(2026, 5, 20))).bSelected);
  cal.ToggleSelection(Date(2026, 5, 20));
  EXPECT_FALSE(cal.IsDateSelected(Date(2026, 5, 20)));
  EXPECT_FALSE(cal.GetBox(cal.FindBox(Date(2026, 5, 20))).bSelected);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 12, 15)));
  // A day of the next month is kept in the list but its box is never shown selected.
  EXPECT_TRUE(cal.IsDateSelected(Date(2027, 1, 1)));
  EXPECT_FALSE(cal.GetBox(cal.FindBox(Date(2027, 1, 1))).bSelected);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2027, 1, 15)));
  EXPECT_TRUE(cal.GetBox(cal.FindBox(Date(2027, 1, 1))).bSelected);
  EXPECT_FALSE(cal.AddSelectedDate(Date(2027, 1, 1))) << "already there";
  cal.RemoveSelectedDate(Date(2030, 1, 1));  // not there: nothing happens
  EXPECT_EQ(cal.GetSelectedDates().size(), 2u);
  cal.ClearSelectedDates();
  EXPECT_TRUE(cal.GetSelectedDates().empty());
  EXPECT_FALSE(cal.GetBox(cal.FindBox(Date(2027, 1, 1))).bSelected) << "the shown box loses it too";
}

// The title takes the top 17.5 % of the height, the day bar up to a quarter, and the boxes six rows
// of an eighth in seven columns of a seventh; rectangles are inclusive.
TEST(Calendar, PanelsLaidOutInTheClientArea) {
  struct Case {
    int cx, cy;
    const char *pszTitle, *pszBar, *pszFirst, *pszLastOfRow, *pszLast;
  } cases[] = {
      {140, 160, "(0,0,139,27)", "(0,27,139,39)", "(0,40,19,59)", "(120,40,139,59)", "(120,140,139,159)"},
      {200, 100, "(0,0,199,17)", "(0,17,199,24)", "(0,25,27,36)", "(171,25,199,36)", "(171,87,199,99)"},
      {0, 0, "(0,0,-1,0)", "(0,0,-1,0)", "(0,0,-1,-1)", "(0,0,-1,-1)", "(0,0,-1,-1)"},
  };
  auto text = [](const RECT& r) {
    char sz[64];
    std::snprintf(sz, sizeof(sz), "(%d,%d,%d,%d)", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
    return std::string(sz);
  };
  for (const Case& c : cases) {
    CGXBCalendar cal;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
    cal.LayoutPanels(c.cx, c.cy);
    EXPECT_EQ(text(cal.GetTitle().rect), c.pszTitle) << c.cx << "x" << c.cy;
    EXPECT_EQ(text(cal.GetDayBar().rect), c.pszBar) << c.cx << "x" << c.cy;
    EXPECT_EQ(text(cal.GetBox(0).rect), c.pszFirst) << c.cx << "x" << c.cy;
    EXPECT_EQ(text(cal.GetBox(6).rect), c.pszLastOfRow) << c.cx << "x" << c.cy;
    EXPECT_EQ(text(cal.GetBox(41).rect), c.pszLast) << c.cx << "x" << c.cy;
  }
}

// A box owns its last column and row, but a point there hits nothing: the seams between boxes, the
// title, the day bar and the outside answer no box.
TEST(Calendar, BoxUnderAPoint) {
  struct Case {
    int x, y, nBox;
  } cases[] = {
      {0, 40, 0},    {18, 58, 0},   {19, 40, -1},  {20, 40, 1},   {10, 59, -1}, {10, 60, 7},
      {138, 158, 41}, {139, 159, -1}, {70, 10, -1}, {70, 39, -1}, {-1, 50, -1}, {140, 50, -1},
      {70, 400, -1},
  };
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
  cal.LayoutPanels(140, 160);
  for (const Case& c : cases)
    EXPECT_EQ(cal.BoxFromPoint(POINT{c.x, c.y}), c.nBox) << c.x << "," << c.y;
}

// February 2000 shown (the 1st in box 2, 29 February in box 30, 5 March in box 35) with a highlight,
// then the mouse: "d" press, "m" move, "u" release, "r" right press, "k" double click, each over a
// box, or over none inside ("i") or outside ("o") the client area; "c" cancels the mode.
TEST(Calendar, MousePressDragAndRelease) {
  const uint32_t kPopup = 0x0139C300;  // the date/time cell's: tracking, choosing, other months' days
  struct Case {
    const char* pszWhat;
    uint32_t nOptions;
    const char* pszHighlight;  // before
    const char* pszMouse;
    int nOk;
    const char* pszAfter;  // the date chosen with OK, else the highlighted date or "none"
    const char* pszMonth;
    BOOL bTracking;
  } cases[] = {
      {"press and release on a day choose it", kPopup, "2000-02-10", "d24 u24", 1, "2000-02-23", "2000-02", FALSE},
      {"the highlight follows a drag", kPopup, "2000-02-10", "d24 m25", 0, "2000-02-24", "2000-02", TRUE},
      {"released after a drag", kPopup, "2000-02-10", "d24 m25 m26 u26", 1, "2000-02-25", "2000-02", FALSE},
      {"dragged out, the highlight goes", kPopup, "2000-02-10", "d24 m-1o", 0, "none", "2000-02", TRUE},
      {"over the title the highlight stays", kPopup, "2000-02-10", "d24 m-1i", 0, "2000-02-23", "2000-02", TRUE},
      {"released outside: the old highlight", kPopup, "2000-02-10", "d24 m-1o u-1o", 0, "2000-02-10", "2000-02",
       FALSE},
      {"released on the title: the last day", kPopup, "2000-02-10", "d24 m-1o u-1i", 1, "2000-02-23", "2000-02",
       FALSE},
      {"an old highlight of another month is not brought back", kPopup, "2000-01-31", "d24 u-1o", 0, "2000-02-23",
       "2000-02", FALSE},
      {"a day of another month is chosen as it is", kPopup, "2000-02-10", "d0 u0", 1, "2000-01-30", "2000-02",
       FALSE},
      {"without them its month is shown first", kPopup & ~0x200u, "2000-02-10", "d0 u-1i", 1, "2000-01-30",
       "2000-01", FALSE},
      {"a cancelled mode brings the old highlight back", kPopup, "2000-02-10", "d24 m30 c", 0, "2000-02-10",
       "2000-02", FALSE},
      {"a press beside the boxes does nothing", kPopup, "2000-02-10", "d-1i u-1i", 0, "2000-02-10", "2000-02",
       FALSE},
      {"without tracking a press toggles", kPopup & ~0x1000000u, "2000-02-10", "d24 u24", 0, "2000-02-23",
       "2000-02", FALSE},
      {"and toggles back", kPopup & ~0x1000000u, "2000-02-10", "d24 d24", 0, "none", "2000-02", FALSE},
      {"without choosing a release only highlights", kPopup & ~0x100u, "2000-02-10", "d24 u25", 0, "2000-02-24",
       "2000-02", FALSE},
      {"a double click chooses", kPopup, "2000-02-10", "k24", 1, "2000-02-23", "2000-02", FALSE},
      {"a right press selects and keeps the highlight", kPopup, "2000-02-10", "r24", 0, "2000-02-10", "2000-02",
       FALSE},
      {"a right press on another month shows it", kPopup, "2000-02-10", "r35", 0, "none", "2000-03", FALSE},
  };
  for (const Case& c : cases) {
    CountingCalendar cal;
    cal.SetOptions(c.nOptions);
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
    int y = 0, m = 0, d = 0;
    std::sscanf(c.pszHighlight, "%d-%d-%d", &y, &m, &d);
    cal.HighlightDate(Date(y, m, d), TRUE);
    std::istringstream steps(c.pszMouse);
    std::string step;
    while (steps >> step) {
      const int nBox = std::atoi(step.c_str() + 1);
      const BOOL bIn = step.back() != 'o';
      switch (step[0]) {
        case 'd': cal.OnLButtonDown(nBox); break;
        case 'm': cal.OnMouseMove(nBox, bIn); break;
        case 'u': cal.OnLButtonUp(nBox, bIn); break;
        case 'r': cal.OnRButtonDown(nBox); break;
        case 'k': cal.OnLButtonDblClk(nBox); break;
        default: cal.OnCancelMode(); break;
      }
    }
    EXPECT_EQ(cal.m_nOk, c.nOk) << c.pszWhat;
    EXPECT_EQ(cal.m_nCancel, 0) << c.pszWhat;
    const int nBox = cal.GetHighlightBox();
    const std::string sAfter = cal.m_nOk > 0 ? Text(cal.m_nChosen)
                               : nBox >= 0 && cal.GetBox(nBox).bHighlighted ? Text(cal.GetHighlightedDate())
                                                                            : "none";
    EXPECT_EQ(sAfter, c.pszAfter) << c.pszWhat;
    EXPECT_EQ(Text(cal.GetDisplayedDate()).substr(0, 7), c.pszMonth) << c.pszWhat;
    EXPECT_EQ(cal.IsTracking(), c.bTracking) << c.pszWhat;
    if (c.pszMouse[0] == 'r') {
      EXPECT_EQ(cal.GetSelectedDates().size(), 1u) << c.pszWhat;
    }
  }
}

// Without the keyboard option no key does anything; with it the day bar and the title name the month.
TEST(Calendar, KeysNeedTheirOptionAndTheTitleNamesTheMonth) {
  CountingCalendar cal;
  cal.SetOptions(0x0039C000 & ~0x200000u);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 1, 15)));
  cal.HighlightDate(Date(2026, 1, 15), TRUE);
  for (UINT nChar : {0x1B, 0x0D, 0x27, 0x24})
    EXPECT_FALSE(cal.OnKeyDown(nChar, FALSE)) << nChar;
  EXPECT_EQ(cal.m_nOk + cal.m_nCancel, 0);
  EXPECT_EQ(Text(cal.GetHighlightedDate()), "2026-01-15");
  EXPECT_EQ(std::string(cal.GetTitle().sText), "January 2026");
  cal.SetMonthDayStyle(0x83);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 9, 1)));
  EXPECT_EQ(std::string(cal.GetTitle().sText), "Sep 2026");
  EXPECT_TRUE(cal.GetBox(0).bOtherMonth) << "30 August";
  EXPECT_EQ(cal.FindBox(Date(2026, 9, 1)), 2) << "1 September 2026 is a Tuesday";
}

}  // namespace

namespace {

// Records what the calendar posts to its owner, as the box's index, and how it ends.
class PostingCalendar : public CountingCalendar {
 public:
  struct Post {
    UINT nMessage;
    WPARAM wParam;
    int nBox;  // -1 for none
  };
  std::vector<Post> m_posts;
  int m_nFocus = 0;
  using CGXBCalendar::SetCreated;

 protected:
  void Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) override {
    int nBox = -1;
    for (int i = 0; i < 42; ++i)
      if (lParam == reinterpret_cast<LPARAM>(&GetBox(i)))
        nBox = i;
    m_posts.push_back({nMessage, wParam, nBox});
  }
  void TakeFocus() override { ++m_nFocus; }
};

std::string Posts(const PostingCalendar& cal) {
  std::string s;
  for (const PostingCalendar::Post& p : cal.m_posts)
    s += (s.empty() ? "" : " ") + std::to_string(p.nMessage) + "(" + std::to_string(p.wParam) + "," +
         std::to_string(p.nBox) + ")";
  return s;
}

}  // namespace

// The owner hears of highlights and selections by posted messages once the window is made; the
// option that ends on every highlight posts the end with them, and a toggle ends with OK itself.
TEST(Calendar, OwnerIsToldByPostedMessages) {
  struct Case {
    const char* pszWhat;
    uint32_t nOptions;
    BOOL bCreated;
    char chOp;  // h highlight, t toggle, s select
    int nDay;   // of February 2000; box 24 shows the 23rd
    const char* pszPosts;
    int nOk;
  } cases[] = {
      {"no window yet: nothing is told", 0x0039C000, FALSE, 'h', 23, "", 0},
      {"a highlight", 0x0039C000, TRUE, 'h', 23, "2005(1,24)", 0},
      {"a toggle of the highlighted day takes it off", 0x0039C000, TRUE, 't', 10, "2005(0,11)", 0},
      {"a selection, window or not", 0x0039C000, FALSE, 's', 23, "2006(1,24)", 0},
      {"ending on a highlight posts the end too", 0x0039C000 | 0x40000, TRUE, 'h', 23, "2005(1,24) 2007(1,24)", 0},
      {"and a toggle ends with OK", 0x0039C000 | 0x40000, TRUE, 't', 23, "2005(1,24) 2007(1,24)", 1},
      {"a toggle of a day not shown ends nothing", 0x0039C000 | 0x40000, TRUE, 't', -400, "", 0},
  };
  for (const Case& c : cases) {
    PostingCalendar cal;
    cal.SetOptions(c.nOptions);
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
    cal.HighlightDate(Date(2000, 2, 10), TRUE);
    if (c.bCreated)
      cal.SetCreated();
    cal.m_posts.clear();
    const long d = Date(2000, 2, 1) + c.nDay - 1;
    switch (c.chOp) {
      case 'h': cal.HighlightDate(d, TRUE); break;
      case 't': cal.ToggleHighlight(d); break;
      default: cal.SelectDate(d, TRUE); break;
    }
    EXPECT_EQ(Posts(cal), c.pszPosts) << c.pszWhat;
    EXPECT_EQ(cal.m_nOk, c.nOk) << c.pszWhat;
    EXPECT_EQ(cal.m_nFocus > 0, c.bCreated && c.chOp != 's' && c.nDay > 0) << c.pszWhat;
  }
}

// With the month locked, nothing changes the month shown once the window is made: not the title's
// steps, not the keys, not a click on a day of another month; before that the month may be set.
TEST(Calendar, MonthLockKeepsTheMonth) {
  struct Case {
    const char* pszWhat;
    uint32_t nOptions;
    const char* pszSteps;  // n/p next/previous month, y next year, k<vk> key, d<box> press and release
    const char* pszMonth;
    const char* pszHighlight;
    int nRefused;
  } cases[] = {
      {"the title's steps", 0x0039C000 | 0x400000, "n y p", "2000-02", "2000-02-10", 3},
      {"unlocked they move", 0x0039C000, "n y", "2001-03", "2001-03-08", 0},
      {"a key across the month's end", 0x0039C000 | 0x400000, "k34 k34 k34", "2000-02", "2000-02-10", 3},
      {"a key within the month", 0x0039C000 | 0x400000, "k39 k35", "2000-02", "2000-02-29", 0},
      {"a day of another month", 0x0039C000 | 0x400000 | 0x1000000, "d35", "2000-02", "2000-02-10", 2},
      {"picked where adjacent days may be", 0x0039C000 | 0x400000 | 0x1000200, "d35", "2000-02", "2000-03-05", 0},
  };
  for (const Case& c : cases) {
    PostingCalendar cal;
    cal.SetOptions(c.nOptions);
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 1, 24)));
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24))) << "before the window the month is free";
    cal.HighlightDate(Date(2000, 2, 10), TRUE);
    cal.SetCreated();
    std::istringstream steps(c.pszSteps);
    std::string step;
    while (steps >> step) {
      const int n = std::atoi(step.c_str() + 1);
      switch (step[0]) {
        case 'n': cal.NextMonth(FALSE); break;
        case 'p': cal.PrevMonth(FALSE); break;
        case 'y': cal.NextYear(FALSE); break;
        case 'k': cal.OnKeyDown((UINT)n, FALSE); break;
        default:
          cal.OnLButtonDown(n);
          cal.OnLButtonUp(n, TRUE);
          break;
      }
    }
    EXPECT_EQ(Text(cal.GetDisplayedDate()).substr(0, 7), c.pszMonth) << c.pszWhat;
    const int nBox = cal.GetHighlightBox();
    EXPECT_EQ(nBox >= 0 && cal.GetBox(nBox).bHighlighted ? Text(cal.GetHighlightedDate()) : "none",
              c.pszHighlight)
        << c.pszWhat;
    EXPECT_EQ(cal.m_nRefused, c.nRefused) << c.pszWhat;
  }
}

// A day of another month may be neither selected nor, unless adjacent days may be picked, highlighted:
// its box keeps the highlight it was made with, and the selected list still takes the day.
TEST(Calendar, DaysOfOtherMonthsKeepTheirState) {
  struct Case {
    const char* pszWhat;
    uint32_t nOptions;
    int nBox;  // box 0 shows 30 January 2000, box 24 the 23rd of February
    BOOL bHighlightedAfterFill, bHighlightedOff, bHighlightedOn, bSelected;
  } cases[] = {
      {"another month's day", 0x0039C000, 0, TRUE, TRUE, TRUE, FALSE},
      {"with adjacent days", 0x0039C200, 0, FALSE, FALSE, TRUE, FALSE},
      {"a day of the month", 0x0039C000, 24, FALSE, FALSE, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    PostingCalendar cal;
    cal.SetOptions(c.nOptions);
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
    cal.SetCreated();
    const long d = cal.GetBox(c.nBox).nDate;
    EXPECT_EQ(cal.GetBox(c.nBox).bHighlighted, c.bHighlightedAfterFill) << c.pszWhat;
    cal.HighlightDate(d, FALSE);
    EXPECT_EQ(cal.GetBox(c.nBox).bHighlighted, c.bHighlightedOff) << c.pszWhat;
    cal.HighlightDate(d, TRUE);
    EXPECT_EQ(cal.GetBox(c.nBox).bHighlighted, c.bHighlightedOn) << c.pszWhat;
    EXPECT_EQ(cal.GetHighlightBox(), c.nBox) << c.pszWhat;
    cal.SelectDate(d, TRUE);
    EXPECT_EQ(cal.GetBox(c.nBox).bSelected, c.bSelected) << c.pszWhat;
    EXPECT_TRUE(cal.IsDateSelected(d)) << c.pszWhat;
  }
  // The box's own rule: the options follow the month it shows, and a refused state is reported.
  struct BoxCase {
    uint32_t nOptions;
    BOOL bOther;
    uint32_t nAfter;
  } boxes[] = {{0x0000, FALSE, 0xC000}, {0xC000, TRUE, 0x0000}, {0xC200, TRUE, 0x4200}, {0x4000, FALSE, 0xC000}};
  for (const BoxCase& b : boxes) {
    CGXBDayBox box;
    box.nOptions = b.nOptions;
    box.bOtherMonth = !b.bOther;
    EXPECT_EQ(box.SetOtherMonth(b.bOther), !b.bOther);
    EXPECT_EQ(box.nOptions, b.nAfter) << std::hex << b.nOptions;
    box.bHighlighted = TRUE;
    box.bSelected = TRUE;
    EXPECT_EQ(box.SetHighlight(FALSE), (b.nAfter & 0x4000) != 0) << std::hex << b.nOptions;
    EXPECT_EQ(box.bHighlighted, (b.nAfter & 0x4000) == 0) << std::hex << b.nOptions;
    EXPECT_EQ(box.SetSelected(TRUE), (b.nAfter & 0x8000) != 0) << std::hex << b.nOptions;
    EXPECT_EQ(box.bSelected, (b.nAfter & 0x8000) != 0) << std::hex << b.nOptions;
  }
}

// The pop-up goes below its anchor and starts at the anchor's left (or right) edge; where that would
// reach the work area's bottom or right edge it goes above, or ends at the other edge.
TEST(Calendar, PopupPlacementBesideTheAnchor) {
  const CRect work(0, 0, 1024, 768);
  struct Case {
    const char* pszWhat;
    CRect anchor;
    int w, h;
    BOOL bAlignLeft;
    int x, y;
  } cases[] = {
      {"below, from the left edge", CRect(100, 100, 300, 120), 200, 180, TRUE, 100, 120},
      {"below, from the right edge", CRect(100, 100, 300, 120), 200, 180, FALSE, 300, 120},
      {"above at the bottom", CRect(100, 600, 300, 620), 200, 180, TRUE, 100, 420},
      {"touching the bottom counts", CRect(100, 568, 300, 588), 200, 180, TRUE, 100, 388},
      {"one pixel short does not", CRect(100, 567, 300, 587), 200, 180, TRUE, 100, 587},
      {"ending at the right edge", CRect(900, 100, 1000, 120), 200, 180, TRUE, 800, 120},
      {"from the right edge, ending at the left", CRect(700, 100, 900, 120), 200, 180, FALSE, 500, 120},
      {"the corner: above and to the left", CRect(900, 700, 1000, 720), 200, 180, TRUE, 800, 520},
      {"near the ends of the range", CRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX, INT32_MAX,
       TRUE, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    const CPoint pt = GXBCalcPopupPosition(c.anchor, c.w, c.h, work, c.bAlignLeft);
    EXPECT_EQ(pt.x, c.x) << c.pszWhat;
    EXPECT_EQ(pt.y, c.y) << c.pszWhat;
  }
}

namespace {

class DeactivatedCalendar : public CGXBPopupCalendar {
 public:
  int m_nOk = 0, m_nCancel = 0;
  void OnDateOK() override { ++m_nOk; }
  void OnDateCancel() override { ++m_nCancel; }
};

}  // namespace

// Losing the activation ends with OK only in the OK mode and with a highlighted day; else it cancels.
TEST(Calendar, DeactivationEndsByItsMode) {
  struct Case {
    const char* pszWhat;
    int nMode;
    BOOL bHighlight;
    int nOk, nCancel;
  } cases[] = {
      {"OK with a day", 1, TRUE, 1, 0},
      {"OK without a day cancels", 1, FALSE, 0, 1},
      {"cancel with a day", 2, TRUE, 0, 1},
      {"any other mode cancels", 0, TRUE, 0, 1},
  };
  for (const Case& c : cases) {
    DeactivatedCalendar cal;
    EXPECT_EQ(cal.SetOkOnDeactivate(c.nMode), 1) << c.pszWhat;
    EXPECT_EQ(cal.SetOkOnDeactivate(c.nMode), c.nMode == 1 ? 1 : 2) << c.pszWhat;
    ASSERT_TRUE(cal.SetDisplayedDate(Date(2000, 2, 24)));
    if (c.bHighlight)
      cal.HighlightDate(Date(2000, 2, 10), TRUE);
    cal.OnDeactivate();
    EXPECT_EQ(cal.m_nOk, c.nOk) << c.pszWhat;
    EXPECT_EQ(cal.m_nCancel, c.nCancel) << c.pszWhat;
  }
}
