// Date/time serials split into fields and built back, fields stepped as the keys and spin buttons
// step them, and value texts read as serials.
#include "GXDateTimeFields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs tables of cases through the date/time functions and compares the results as text. Text
// renders the fields as one fixed-width string ending in the day of week, where 1 is Sunday and 7
// Saturday, so a single comparison covers a whole split. The split and step tests feed their
// results back through GXMakeDateTime, which ties the functions to each other as well as to the
// expected strings.
std::string Text(const GX_DATETIME_FIELDS& f) {
  char sz[64];
  std::snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d %d", f.nYear, f.nMonth, f.nDay, f.nHour, f.nMinute,
                f.nSecond, f.nDayOfWeek);
  return sz;
}

// The fraction of a negative serial counts forward from its day's midnight: -1.25 is 06:00 on 29
// December, not 18:00 on the 28th. Serials 60 and 61 are neighbouring days, as 1900 has no 29
// February. Time goes to whole seconds, so 1.99999999 becomes the next midnight, and the same
// rounding takes 2958465.99999999 past the last day.
TEST(DateTimeFields, SplitsSerials) {
  struct Case {
    double dValue;
    const char* pszFields;  // nullptr: out of range
  } cases[] = {
      {0.0, "1899-12-30 00:00:00 7"},        {1.0, "1899-12-31 00:00:00 1"},
      {-1.0, "1899-12-29 00:00:00 6"},       {-1.25, "1899-12-29 06:00:00 6"},
      {2.5, "1900-01-01 12:00:00 2"},        {60.0, "1900-02-28 00:00:00 4"},
      {61.0, "1900-03-01 00:00:00 5"},       {36526.0, "2000-01-01 00:00:00 7"},
      {36585.0, "2000-02-29 00:00:00 3"},    {1.99998, "1899-12-31 23:59:58 1"},
      {1.99999999, "1900-01-01 00:00:00 2"}, {2958465.0, "9999-12-31 00:00:00 6"},
      {-657434.0, "0100-01-01 00:00:00 6"},  {2958466.0, nullptr},
      {-657435.0, nullptr},
      // the first and the last day whole, to their last second
      {2958465.5, "9999-12-31 12:00:00 6"},  {2958465.99998, "9999-12-31 23:59:58 6"},
      {-657434.5, "0100-01-01 12:00:00 6"},  {2958465.99999999, nullptr},
      {-657434.99999999, nullptr},
  };
  for (const Case& c : cases) {
    GX_DATETIME_FIELDS f;
    const BOOL bOk = GXSplitDateTime(c.dValue, f);
    EXPECT_EQ(bOk != FALSE, c.pszFields != nullptr) << c.dValue;
    if (bOk && c.pszFields != nullptr) {
      EXPECT_EQ(Text(f), c.pszFields) << c.dValue;
      // 1e9 lies outside the serial range, so if GXMakeDateTime succeeded without storing a
      // result, the split below would fail.
      double d = 1e9;
      ASSERT_TRUE(GXMakeDateTime(f, d));
      GX_DATETIME_FIELDS g;
      ASSERT_TRUE(GXSplitDateTime(d, g));
      // The fields are compared, not the serials, because the seconds were rounded: 1.99998 gives
      // 23:59:58, which builds back to a slightly smaller number.
      EXPECT_EQ(Text(g), c.pszFields) << c.dValue;
    }
  }
  GX_DATETIME_FIELDS bad;
  bad.nYear = 2001, bad.nMonth = 2, bad.nDay = 29;
  double d;
  EXPECT_FALSE(GXMakeDateTime(bad, d));
}

// A step changes its field without carrying into a larger one: hour 23 goes to 0 on the same day.
// Passing the end lands on the first value whatever the step, so month 12 up by 5 gives 1, not 5.
// Years stop at 100 and 9999, and the day is cut to the new month's length.
TEST(DateTimeFields, StepsFields) {
  struct Case {
    const char* pszWhat;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    int nField, nStep;
    BOOL bUp;
    const char* pszAfter;  // date and time without the day of week
  } cases[] = {
      {"day down from 1 wraps to 30 April", 2026, 4, 1, 0, 0, 0, GX_DTFIELD_DAY, 1, FALSE, "2026-04-30 00:00:00"},
      {"day down from 1 wraps to 29 February", 2024, 2, 1, 0, 0, 0, GX_DTFIELD_DAY, 1, FALSE, "2024-02-29 00:00:00"},
      {"day up past the end gives 1", 2026, 2, 28, 0, 0, 0, GX_DTFIELD_DAY, 1, TRUE, "2026-02-01 00:00:00"},
      {"day up by 2", 2026, 1, 5, 0, 0, 0, GX_DTFIELD_DAY, 2, TRUE, "2026-01-07 00:00:00"},
      {"month from 31 January", 2026, 1, 31, 0, 0, 0, GX_DTFIELD_MONTH, 1, TRUE, "2026-02-28 00:00:00"},
      {"month from 31 January, leap", 2024, 1, 31, 0, 0, 0, GX_DTFIELD_MONTH, 1, TRUE, "2024-02-29 00:00:00"},
      {"month wraps 12 to 1", 2026, 12, 3, 0, 0, 0, GX_DTFIELD_MONTH, 5, TRUE, "2026-01-03 00:00:00"},
      {"month wraps 1 to 12", 2026, 1, 3, 0, 0, 0, GX_DTFIELD_MONTH, 1, FALSE, "2026-12-03 00:00:00"},
      {"year from 29 February", 2024, 2, 29, 0, 0, 0, GX_DTFIELD_YEAR, 1, TRUE, "2025-02-28 00:00:00"},
      {"year floored at 100", 101, 6, 1, 0, 0, 0, GX_DTFIELD_YEAR, 5, FALSE, "0100-06-01 00:00:00"},
      {"year capped at 9999", 9998, 6, 1, 0, 0, 0, GX_DTFIELD_YEAR, 5, TRUE, "9999-06-01 00:00:00"},
      {"second wraps 59 to 0", 2026, 1, 1, 0, 0, 59, GX_DTFIELD_SECOND, 1, TRUE, "2026-01-01 00:00:00"},
      {"minute wraps 0 to 59", 2026, 1, 1, 0, 0, 0, GX_DTFIELD_MINUTE, 1, FALSE, "2026-01-01 00:59:00"},
      {"hour wraps 23 to 0", 2026, 1, 1, 23, 0, 0, GX_DTFIELD_HOUR, 1, TRUE, "2026-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    GX_DATETIME_FIELDS f;
    f.nYear = c.nYear, f.nMonth = c.nMonth, f.nDay = c.nDay, f.nHour = c.nHour, f.nMinute = c.nMinute,
    f.nSecond = c.nSecond;
    ASSERT_TRUE(GXStepDateTimeField(f, c.nField, c.nStep, c.bUp)) << c.pszWhat;
    // The first 19 characters are the date and time; the day of week after them is left out.
    EXPECT_EQ(Text(f).substr(0, 19), c.pszAfter) << c.pszWhat;
    double d;
    EXPECT_TRUE(GXMakeDateTime(f, d)) << c.pszWhat;
  }
  GX_DATETIME_FIELDS f;
  EXPECT_FALSE(GXStepDateTimeField(f, 16, 1, TRUE));
}

// A stored "0" is a date, not an empty value.
TEST(DateTimeFields, ValueTextsAsSerials) {
  struct Case {
    const char* pszText;
    BOOL bOk;
    double dValue;
  } cases[] = {
      {"0", TRUE, 0.0},        {" 36526.5 ", TRUE, 36526.5}, {"-1.25", TRUE, -1.25}, {"", FALSE, 0},
      {"12/03/2026", FALSE, 0}, {"5 apples", FALSE, 0},     {"1e9", FALSE, 0},
      {"2958465.5", TRUE, 2958465.5}, {"2958466", FALSE, 0},  {"nan", FALSE, 0},
  };
  for (const Case& c : cases) {
    // No case expects -7, so a success that leaves d unwritten is caught.
    double d = -7;
    EXPECT_EQ(GXDateTimeSerialOfText(c.pszText, d) != FALSE, c.bOk != FALSE) << c.pszText;
    if (c.bOk) {
      EXPECT_DOUBLE_EQ(d, c.dValue) << c.pszText;
    }
  }
}

}  // namespace
