// The month calendar's day boxes and navigation: the 42 boxes from the first Sunday on or before the
// 1st, the highlight moved by days, weeks, months and years across month and year ends and by the
// keys, the limits of the calendar, the sorted selection, and the locale's day and month names.
#include "GXBCalendar.h"
#include "GXBDateTimeCtrl.h"
#include "GXCurrencyFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

 protected:
  void OnNavigationRefused() override { ++m_nRefused; }
  void OnDateOK() override { ++m_nOk; }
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
}

TEST(Calendar, SelectionIsSortedWithoutRepeats) {
  CGXBCalendar cal;
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 5, 1)));
  cal.SelectDate(Date(2026, 5, 20), TRUE);
  cal.SelectDate(Date(2026, 5, 3), TRUE);
  cal.SelectDate(Date(2026, 5, 20), TRUE);
  cal.SelectDate(Date(2027, 1, 1), TRUE);  // not shown, still kept
  ASSERT_EQ(cal.GetSelectedDates().size(), 3u);
  EXPECT_EQ(Text(cal.GetSelectedDates()[0]), "2026-05-03");
  EXPECT_TRUE(cal.GetBox(cal.FindBox(Date(2026, 5, 20))).bSelected);
  cal.ToggleSelection(Date(2026, 5, 20));
  EXPECT_FALSE(cal.IsDateSelected(Date(2026, 5, 20)));
  EXPECT_FALSE(cal.GetBox(cal.FindBox(Date(2026, 5, 20))).bSelected);
  ASSERT_TRUE(cal.SetDisplayedDate(Date(2026, 12, 15)));
  EXPECT_TRUE(cal.GetBox(cal.FindBox(Date(2027, 1, 1))).bSelected);
  EXPECT_FALSE(cal.AddSelectedDate(Date(2027, 1, 1))) << "already there";
  cal.RemoveSelectedDate(Date(2030, 1, 1));  // not there: nothing happens
  EXPECT_EQ(cal.GetSelectedDates().size(), 2u);
  cal.ClearSelectedDates();
  EXPECT_TRUE(cal.GetSelectedDates().empty());
  EXPECT_FALSE(cal.GetBox(cal.FindBox(Date(2027, 1, 1))).bSelected) << "the shown box loses it too";
}

}  // namespace
