// Dates and times: the serial day numbers, typed texts read into date records, and the texts of
// a record, in the grid's pinned locale.
#include "FeatureTestSupport.h"
#include "GXDateTime.h"
#include "GXDateTimeImp.h"
#include "GXGridState.h"
#include "GXLocale.h"
#include "GXNumberFormattingImp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One serial day number and the calendar parts it stands for. The whole part counts days from 30
// December 1899 and the fraction is the time of day, so 46024.5625 is 2 January 2026 plus 0.5625 *
// 24 = 13.5 hours, or 13:30.
struct SerialCase {
  double dSerial;
  int y, m, d, h, mi, s;
};

// For a negative serial the fraction still counts forward from midnight: -1.25 is day -1 (29
// December 1899) plus 0.25 of a day, 06:00, and not 18:00 of the day before. The rows -657434 and
// 2958465.5 lie on the first and the last day the conversion takes.
const SerialCase kSerials[] = {
    {0, 1899, 12, 30, 0, 0, 0},          {1, 1899, 12, 31, 0, 0, 0},
    {2, 1900, 1, 1, 0, 0, 0},            {60, 1900, 2, 28, 0, 0, 0},  // 1900 was no leap year
    {61, 1900, 3, 1, 0, 0, 0},           {46024.5625, 2026, 1, 2, 13, 30, 0},
    {-1.25, 1899, 12, 29, 6, 0, 0},      {-657434, 100, 1, 1, 0, 0, 0},
    {2958465.5, 9999, 12, 31, 12, 0, 0}, {36585, 2000, 2, 29, 0, 0, 0},
};

// Each row is converted to parts and the same parts back to a serial, so the two directions are
// held to one another as well as to the table.
TEST(DateTime, SerialDaysBothWays) {
  for (const SerialCase& c : kSerials) {
    SCOPED_TRACE(c.dSerial);
    GXDateParts p;
    ASSERT_TRUE(GXDateFromSerial(c.dSerial, p));
    EXPECT_EQ(c.y, p.nYear);
    EXPECT_EQ(c.m, p.nMonth);
    EXPECT_EQ(c.d, p.nDay);
    EXPECT_EQ(c.h, p.nHour);
    EXPECT_EQ(c.mi, p.nMinute);
    EXPECT_EQ(c.s, p.nSecond);
    double d = 0;
    ASSERT_TRUE(GXSerialFromDate(p, d));
    // The way back divides a time into fractions of a day, so the serial may differ by rounding;
    // 1e-9 of a day is under a tenth of a millisecond.
    EXPECT_NEAR(c.dSerial, d, 1e-9);
  }
  GXDateParts p;
  // One day outside either end is refused. The third value is a NaN, which compares false with
  // both limits, so a check written as "below the first or above the last" would let it through.
  EXPECT_FALSE(GXDateFromSerial(-657435, p));
  EXPECT_FALSE(GXDateFromSerial(2958466, p));
  EXPECT_FALSE(GXDateFromSerial(0.0 / 0.0, p));
  // 29 February 2023 does not exist; the conversion has to refuse it, not roll over to 1 March.
  p.nYear = 2023, p.nMonth = 2, p.nDay = 29;
  double d;
  EXPECT_FALSE(GXSerialFromDate(p, d));
}

// A typed text and the parts expected of it. The numbers are compared just for rows with bDate
// set; the zeros in the others are filler.
struct ParseCase {
  const char* pszText;
  BOOL bDate;
  int y, m, d, h, mi, s;
};

// A two-digit year up to 29 falls in the 2000s and from 30 in the 1900s. Numbers with slashes are
// read month first unless the year leads. A time alone gets the date of serial 0, 30 December
// 1899. Twelve is hour 0 with AM and stays 12 with PM, while 13:30 PM is refused; minutes need two
// digits, and a bare number such as 42 is no date.
const ParseCase kTexts[] = {
    {"1/2/2026", TRUE, 2026, 1, 2, 0, 0, 0},
    {"01/02/26", TRUE, 2026, 1, 2, 0, 0, 0},
    {"12/31/99", TRUE, 1999, 12, 31, 0, 0, 0},
    {"1/2/29", TRUE, 2029, 1, 2, 0, 0, 0},
    {"1/2/30", TRUE, 1930, 1, 2, 0, 0, 0},
    {"2026-01-02", TRUE, 2026, 1, 2, 0, 0, 0},
    {"2026/1/2", TRUE, 2026, 1, 2, 0, 0, 0},
    {"2-Jan-26", TRUE, 2026, 1, 2, 0, 0, 0},
    {"2 January 2026", TRUE, 2026, 1, 2, 0, 0, 0},
    {"Jan 2, 2026", TRUE, 2026, 1, 2, 0, 0, 0},
    {"sept 30 2026", TRUE, 2026, 9, 30, 0, 0, 0},
    {"2/29/2024", TRUE, 2024, 2, 29, 0, 0, 0},
    {"13:30", TRUE, 1899, 12, 30, 13, 30, 0},
    {"1:30:05 pm", TRUE, 1899, 12, 30, 13, 30, 5},
    {"12:00 AM", TRUE, 1899, 12, 30, 0, 0, 0},
    {"12:15 P", TRUE, 1899, 12, 30, 12, 15, 0},
    {"1/2/26 1:30 PM", TRUE, 2026, 1, 2, 13, 30, 0},
    {"  2026-01-02 23:59:59", TRUE, 2026, 1, 2, 23, 59, 59},
    {"", FALSE, 0, 0, 0, 0, 0, 0},
    {"   ", FALSE, 0, 0, 0, 0, 0, 0},
    {"hello", FALSE, 0, 0, 0, 0, 0, 0},
    {"1/2", FALSE, 0, 0, 0, 0, 0, 0},
    {"2/29/2023", FALSE, 0, 0, 0, 0, 0, 0},
    {"13/1/2026", FALSE, 0, 0, 0, 0, 0, 0},
    {"1/32/2026", FALSE, 0, 0, 0, 0, 0, 0},
    {"24:00", FALSE, 0, 0, 0, 0, 0, 0},
    {"13:30 PM", FALSE, 0, 0, 0, 0, 0, 0},
    {"1:5", FALSE, 0, 0, 0, 0, 0, 0},
    {"1:60", FALSE, 0, 0, 0, 0, 0, 0},
    {"42", FALSE, 0, 0, 0, 0, 0, 0},
    {"1/2-2026", FALSE, 0, 0, 0, 0, 0, 0},
    {"1//2/2026", FALSE, 0, 0, 0, 0, 0, 0},
    {"Jan Feb 2026", FALSE, 0, 0, 0, 0, 0, 0},
    {"123456789/1/1", FALSE, 0, 0, 0, 0, 0, 0},
    {"1/2/2026;", FALSE, 0, 0, 0, 0, 0, 0},
};

// The record and the tm form are parsed from the same text and must agree on whether it is a date.
TEST(DateTime, ParsesTypedTexts) {
  // The comma operator makes the order certain: FeatureState() runs before the feature is fetched.
  CGXAbstractDateTimeImp* p = (FeatureState(), GXGetDateTimeImp());
  ASSERT_NE(nullptr, p);
  for (const ParseCase& c : kTexts) {
    SCOPED_TRACE(c.pszText);
    GXDATERECORD r;
    // Filled with a pattern first, so that a field the parser leaves unwritten shows up as a wrong
    // value, on success and on failure alike.
    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(c.bDate, p->ParseDateRecord(r, c.pszText, FALSE));
    struct tm t;
    ASSERT_EQ(c.bDate, p->ParseTm(t, c.pszText, FALSE));
    if (!c.bDate) {
      // A text that is no date leaves a cleared record.
      EXPECT_EQ(0, r.wYear + r.wMonth + r.wDay + r.wHour + r.wMinute + r.wSecond);
      continue;
    }
    EXPECT_EQ(c.y, r.wYear);
    EXPECT_EQ(c.m, r.wMonth);
    EXPECT_EQ(c.d, r.wDay);
    EXPECT_EQ(c.h, r.wHour);
    EXPECT_EQ(c.mi, r.wMinute);
    EXPECT_EQ(c.s, r.wSecond);
    EXPECT_EQ(0, r.wReserved[0] + r.wReserved[1]);
    // A tm counts years from 1900 and months from 0. For a time alone, such as "13:30", the year
    // 1899 therefore becomes -1 and December becomes 11.
    EXPECT_EQ(c.y - 1900, t.tm_year);
    EXPECT_EQ(c.m - 1, t.tm_mon);
    EXPECT_EQ(c.d, t.tm_mday);
    EXPECT_EQ(c.h, t.tm_hour);
  }
}

TEST(DateTime, FormatsARecord) {
  CGXAbstractDateTimeImp* p = (FeatureState(), GXGetDateTimeImp());
  // A part that is zero is left out: a record at midnight gives the date alone, and one with year,
  // month and day all 0 gives the time alone.
  const struct {
    GXDATERECORD r;
    const char* pszExpected;
  } kCases[] = {
      {{2026, 1, 2, 0, 0, 0, {0, 0}}, "01/02/26"},
      {{2026, 1, 2, 12, 30, 0, {0, 0}}, "01/02/26 12:30:00"},
      {{0, 0, 0, 12, 30, 5, {0, 0}}, "12:30:05"},
  };
  for (const auto& c : kCases) {
    CString s;
    p->FormatDateTime(s, c.r);
    EXPECT_STREQ(c.pszExpected, (LPCTSTR)s);
  }
  // The OLE object leaves the order and the separators to the locale.
  BOOL bFour = 7;
  TCHAR cSep = 'x';
  EXPECT_EQ(GX_DATE_UNKNOWN, GetDateFormatInfo(TRUE, &bFour, &cSep));
  EXPECT_EQ(7, bFour);
  EXPECT_EQ('x', cSep);
  // Zero here means that the installed feature names no separator; with no feature installed the
  // same helper answers ':'.
  EXPECT_EQ(0, GetTimeSeparator(FALSE));
  ResetLocaleInfo();  // the OLE object caches nothing
  EXPECT_EQ(GX_DATE_UNKNOWN, GetDateFormatInfo(FALSE, &bFour, &cSep));
}

// The feature that reads the locale's date order itself, on a locale of the test's choosing.
class LocaleDateTime : public CGXNoOleDateTimeImp {
 public:
  // The one place where the feature's locale texts come from in these tests. Any request other
  // than the short date gets the time separator.
  CString ReadLocaleText(int nWhich) override { return nWhich == localeShortDate ? sPattern : sTime; }
  CString sPattern = "M/d/yyyy";
  CString sTime = ":";
};

// The pattern decides the order, the separator and whether the year has four digits, but not the
// padding: "M/d/yyyy" still writes 01/02/2026. An empty time separator falls back to ':'.
TEST(DateTime, WithoutOleTheLocalesPatternGivesOrderSeparatorsAndYears) {
  const struct {
    const char* pszPattern;
    const char* pszTime;
    int nOrder;
    BOOL bFour;
    char cDate, cTime;
    const char* pszFormatted;  // 2 January 2026, 13:30:05
  } kCases[] = {
      {"M/d/yyyy", ":", GX_DATE_MDY, TRUE, '/', ':', "01/02/2026 13:30:05"},
      {"dd.MM.yy", ".", GX_DATE_DMY, FALSE, '.', '.', "02.01.26 13.30.05"},
      {"yyyy-MM-dd", "", GX_DATE_YMD, TRUE, '-', ':', "2026-01-02 13:30:05"},
      {"Gg/d/y", ":", GX_DATE_MDY, FALSE, '/', ':', "01/02/26 13:30:05"},  // neither D nor Y first
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszPattern);
    // A new object for each row, because one that has already read its locale would keep the order
    // of the row before.
    LocaleDateTime imp;
    imp.sPattern = c.pszPattern;
    imp.sTime = c.pszTime;
    BOOL bFour = 7;
    TCHAR cSep = 0;
    EXPECT_EQ(c.nOrder, imp.GetDateOrder(FALSE, &bFour, &cSep));
    EXPECT_EQ(c.bFour, bFour);
    EXPECT_EQ(c.cDate, cSep);
    EXPECT_EQ(c.cTime, imp.ReadTimeSeparator(FALSE));
    CString s;
    imp.FormatDateTime(s, GXDATERECORD{2026, 1, 2, 13, 30, 5, {0, 0}});
    EXPECT_STREQ(c.pszFormatted, (LPCTSTR)s);
  }
  // The order is cached until asked to read anew.
  LocaleDateTime imp;
  EXPECT_EQ(GX_DATE_MDY, imp.GetDateOrder(FALSE, nullptr, nullptr));
  EXPECT_EQ(':', imp.ReadTimeSeparator(FALSE));
  imp.sPattern = "d/M/yyyy";
  imp.sTime = ".";
  EXPECT_EQ(GX_DATE_MDY, imp.GetDateOrder(FALSE, nullptr, nullptr));
  EXPECT_EQ(':', imp.ReadTimeSeparator(FALSE));
  // One call drops both cached answers, the date order and the time separator; until then the
  // changed texts above have no effect.
  imp.RefreshLocaleInfo();
  EXPECT_EQ(GX_DATE_DMY, imp.GetDateOrder(FALSE, nullptr, nullptr));
  EXPECT_EQ('.', imp.ReadTimeSeparator(FALSE));
}

// Unlike the OLE feature, this one leaves year, month and day at 0 for a time alone, where the
// other gives 30 December 1899. Six digits without separators are cut into pairs: "020126" under
// "d/M/yy" is day 02, month 01, year 26.
TEST(DateTime, WithoutOleTextsAreReadInTheLocalesOrder) {
  const struct {
    const char* pszPattern;
    const char* pszText;
    BOOL bOk;
    GXDATERECORD r;
  } kCases[] = {
      {"M/d/yyyy", "1/2/2026", TRUE, {2026, 1, 2, 0, 0, 0, {0, 0}}},
      {"M/d/yyyy", "  12/31/99 11:05 pm", TRUE, {1999, 12, 31, 23, 5, 0, {0, 0}}},
      {"d.M.yyyy", "31.12.2026 12:00:01 AM", TRUE, {2026, 12, 31, 0, 0, 1, {0, 0}}},
      {"yyyy-MM-dd", "2024-02-29", TRUE, {2024, 2, 29, 0, 0, 0, {0, 0}}},
      {"yyyy-MM-dd", "2023-02-29", FALSE, {}},  // no leap year
      {"M/d/yyyy", "2/29/1900", FALSE, {}},     // divisible by 100, not by 400
      {"M/d/yyyy", "2/29/2000", TRUE, {2000, 2, 29, 0, 0, 0, {0, 0}}},
      {"d/M/yy", "020126", TRUE, {2026, 1, 2, 0, 0, 0, {0, 0}}},  // six digits in the locale's order
      {"M/d/yyyy", "13:30", TRUE, {0, 0, 0, 13, 30, 0, {0, 0}}},
      {"M/d/yyyy", "9:15:20p", TRUE, {0, 0, 0, 21, 15, 20, {0, 0}}},
      {"M/d/yyyy", "13:30 AM", FALSE, {}},  // a morning hour above 12
      {"M/d/yyyy", "25:00", FALSE, {}},
      {"M/d/yyyy", "1/x/2026", FALSE, {}},  // a token that is no number
      {"M/d/yyyy", "1/2", FALSE, {}},
      {"M/d/yyyy", "13/1/2026", FALSE, {}},
      {"M/d/yyyy", "", FALSE, {}},
      {"M/d/yyyy", "1/2/2026 10:00 tomorrow", FALSE, {}},
      {"M/d/yyyy", "99999999999/1/2026", FALSE, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    LocaleDateTime imp;
    imp.sPattern = c.pszPattern;
    GXDATERECORD r;
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(c.bOk, imp.ParseDateRecord(r, c.pszText, FALSE));
    // Compares the whole record, reserved words included. Rows that fail expect {} and so require
    // a fully cleared record.
    EXPECT_EQ(0, std::memcmp(&r, &c.r, sizeof r));
    struct tm t;
    EXPECT_EQ(c.bOk, imp.ParseTm(t, c.pszText, FALSE));
    if (c.bOk) {
      // For a time alone the record's zeros carry over unadjusted: tm_year is 0 - 1900 = -1900 and
      // tm_mon is -1.
      EXPECT_EQ(c.r.wYear - 1900, t.tm_year);
      EXPECT_EQ(c.r.wMonth - 1, t.tm_mon);
      EXPECT_EQ((int)c.r.wHour, t.tm_hour);
    }
  }
}

// Installing fills an empty slot and leaves an occupied one as it is; both are tried here on the
// shared state.
TEST(DateTime, WithoutOleOnlyWhereNoOtherFeatureIsInstalled) {
  GX_GRID_STATE* pState = FeatureState();
  CGXAbstractFeature* pInstalled = pState->m_pDateTimeImp;
  ASSERT_NE(nullptr, dynamic_cast<CGXOleDateTimeImp*>(pInstalled));
  InstallNoOleDateTimeImp();
  EXPECT_EQ(pInstalled, pState->m_pDateTimeImp);
  // From here to the restoring line the checks are EXPECT and not ASSERT: an ASSERT that fails
  // leaves the function, and later tests would run with the wrong feature in the slot.
  pState->m_pDateTimeImp = nullptr;
  InstallNoOleDateTimeImp();
  EXPECT_NE(nullptr, dynamic_cast<CGXNoOleDateTimeImp*>(pState->m_pDateTimeImp));
  TCHAR cSep = 0;
  // The free helpers go through the slot in the state, so they now answer from the feature just
  // installed.
  EXPECT_EQ(GX_DATE_MDY, GetDateFormatInfo(FALSE, nullptr, &cSep));
  EXPECT_EQ('/', cSep);
  EXPECT_EQ(':', GetTimeSeparator(FALSE));
  pState->m_pDateTimeImp = pInstalled;  // the state's auto-delete list frees the other one
}

// The helpers must cope with an empty slot: resetting does nothing harmful, the date order is
// unknown with the outputs untouched, and the time separator is ':'.
TEST(DateTime, WithoutTheFeatureTheHelpersAnswerTheirDefaults) {
  GX_GRID_STATE* pState = FeatureState();
  CGXAbstractFeature* pInstalled = pState->m_pDateTimeImp;
  pState->m_pDateTimeImp = nullptr;
  BOOL bFour = 7;
  TCHAR cSep = 'x';
  ResetLocaleInfo();
  EXPECT_EQ(GX_DATE_UNKNOWN, GetDateFormatInfo(TRUE, &bFour, &cSep));
  EXPECT_EQ(7, bFour);
  EXPECT_EQ('x', cSep);
  EXPECT_EQ(':', GetTimeSeparator(TRUE));
  // Tests that run later in the same process share this state and need the feature back.
  pState->m_pDateTimeImp = pInstalled;
}

// A whole serial gives a date alone, one between -1 and 1 a time alone, and others both. Serial 0
// therefore reads as midnight and not as 30 December 1899, and -0.75 is 0.75 * 24 = 18 hours, 6
// PM.
TEST(DateTime, LocaleForms) {
  const struct {
    double d;
    const char* pszExpected;
  } kCases[] = {{46024, "1/2/2026"},
                {46024.5625, "1/2/2026 1:30:00 PM"},
                {0.5, "12:00:00 PM"},
                {0, "12:00:00 AM"},
                {-0.75, "6:00:00 PM"}};
  for (const auto& c : kCases) {
    CString s;
    ASSERT_TRUE(GXFormatLocaleDateTime(c.d, s));
    EXPECT_STREQ(c.pszExpected, (LPCTSTR)s);
  }
  CString s;
  // Far beyond the last day of the year 9999, so there is no text to give.
  EXPECT_FALSE(GXFormatLocaleDateTime(1e12, s));
}

// A locale of the window system as a German and a Japanese user have it: short dates "dd.MM.yyyy"
// and "yyyy/MM/dd", 24-hour times, German numbers with "." grouping and "," decimals.
class FixedLocale : public CGXLocalePlatform {
 public:
  explicit FixedLocale(bool bGerman) : m_bGerman(bGerman) {}
  BOOL FormatDate(const GXDateParts& p, CString& s) override {
    if (m_bGerman)
      s.Format("%02d.%02d.%04d", p.nDay, p.nMonth, p.nYear);
    else
      s.Format("%04d/%02d/%02d", p.nYear, p.nMonth, p.nDay);
    return TRUE;
  }
  BOOL FormatTime(const GXDateParts& p, CString& s) override {
    s.Format("%d:%02d:%02d", p.nHour, p.nMinute, p.nSecond);
    return TRUE;
  }
  // Knows a single number, and by its exact text: the caller must hand over "1234.5" with a plain
  // '.' and no grouping or padding. Anything else comes back unchanged and the German expectation
  // below would not be met.
  BOOL FormatNumber(LPCTSTR psz, CString& s) override {
    s = m_bGerman && std::strcmp(psz, "1234.5") == 0 ? "1.234,50" : psz;
    return TRUE;
  }
  // The short date pattern is what sets the reading order. FALSE tells the caller that this locale
  // has no answer, as for the month names.
  BOOL GetInfo(UINT nType, CString& s) override {
    if (nType == GX_LOCALE_SSHORTDATE)
      s = m_bGerman ? "dd.MM.yyyy" : "yyyy/MM/dd";
    else if (nType == GX_LOCALE_STIME)
      s = ":";
    else
      return FALSE;
    return TRUE;
  }

 private:
  bool m_bGerman;
};

// Typed dates are read in the order of the user's short date, and dates, times and numbers are
// written in the user's forms; without the window system's locale the United States forms stay.
TEST(DateTime, TheUsersLocaleOrdersReadsAndWrites) {
  FeatureState();
  // The platform is a process-wide pointer and the two locales live on this function's stack, so
  // the old one has to be set again before the function returns.
  CGXLocalePlatform* pOld = GXGetLocalePlatform();
  FixedLocale german(true), japanese(false);
  // Serial 46022 is 31 December 2025; 1 February 2026 is 32 days later, 46054. "12/31/2025" is
  // refused under the German order: the parser does not try month first when day first fails.
  const struct {
    CGXLocalePlatform* pLocale;
    const char* pszTyped;
    bool bDate;
    double dSerial;
    const char* pszDate;      // code 11 of the serial
    const char* pszDateTime;  // code 18 of the serial plus 13:30
  } kCases[] = {
      {&german, "31.12.2025", true, 46022, "31.12.2025", "31.12.2025 13:30:00"},
      {&german, "12/31/2025", false, 0, "", ""},
      {&german, "1.2.26", true, 46054, "01.02.2026", "01.02.2026 13:30:00"},
      {&japanese, "2025/12/31", true, 46022, "2025/12/31", "2025/12/31 13:30:00"},
      {&japanese, "25/12/31", true, 46022, "2025/12/31", "2025/12/31 13:30:00"},
      {nullptr, "12/31/2025", true, 46022, "12/31/2025", "12/31/2025 1:30:00 PM"},
      {nullptr, "31.12.2025", false, 0, "", ""},
  };
  for (const auto& c : kCases) {
    GXSetLocalePlatform(c.pLocale);
    double d = -1;
    EXPECT_EQ(GXParseDateText(c.pszTyped, d) != FALSE, c.bDate) << c.pszTyped;
    if (!c.bDate)
      continue;
    EXPECT_EQ(d, c.dSerial) << c.pszTyped;
    EXPECT_STREQ(GXFormatNumber(d, "", GX_FMT_DATE, 0), c.pszDate) << c.pszTyped;
    // 13:30 is 13.5 / 24 = 0.5625 of a day, which a double holds exactly, so no rounding can shift
    // the seconds.
    EXPECT_STREQ(GXFormatNumber(d + 0.5625, "", GX_FMT_DATETIME, 0), c.pszDateTime) << c.pszTyped;
  }
  GXSetLocalePlatform(&german);
  // The locale supplies "1.234,50"; the space at the end is added by the number format.
  EXPECT_STREQ(GXFormatNumber(1234.5, "", GX_FMT_NUMBER_LOCALE, 2), "1.234,50 ");
  // The order follows the platform set at the moment: no refresh is called between this check and
  // the Japanese one below.
  EXPECT_EQ(GXLocaleDateOrder(), GX_DATE_DMY);
  GXSetLocalePlatform(&japanese);
  EXPECT_EQ(GXLocaleDateOrder(), GX_DATE_YMD);
  GXSetLocalePlatform(pOld);
}

// A locale that names its months and the halves of the day in Finnish and writes times with '.':
// typed texts are read with its names and separator (the English names stay understood), and a text
// in the names of another locale is no date.
class NamedLocale : public CGXLocalePlatform {
 public:
  // The three formatting calls decline, as this locale serves the reading of texts and nothing
  // here is written with it.
  BOOL FormatDate(const GXDateParts&, CString&) override { return FALSE; }
  BOOL FormatTime(const GXDateParts&, CString&) override { return FALSE; }
  BOOL FormatNumber(LPCTSTR, CString&) override { return FALSE; }
  // The twelve ids of each kind of month name are consecutive, so the distance from the first is
  // the index into the table. Short names are the first four characters and a dot, "hein." for
  // July. In the table a hex escape runs on over any hex digits after it; the 'k' that follows
  // ends it.
  BOOL GetInfo(UINT nType, CString& s) override {
    static const char* const kMonths[12] = {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\xe4kuu",
                                            "hein\xe4kuu", "elokuu", "syyskuu", "lokakuu", "marraskuu", "joulukuu"};
    if (nType == GX_LOCALE_SSHORTDATE)
      s = "d.M.yyyy";
    else if (nType == GX_LOCALE_STIME)
      s = sTime;
    else if (nType == GX_LOCALE_S1159)
      s = "ap.";
    else if (nType == GX_LOCALE_S2359)
      s = "ip.";
    else if (nType >= GX_LOCALE_SMONTHNAME1 && nType < GX_LOCALE_SMONTHNAME1 + 12)
      s = kMonths[nType - GX_LOCALE_SMONTHNAME1];
    else if (nType >= GX_LOCALE_SABBREVMONTHNAME1 && nType < GX_LOCALE_SABBREVMONTHNAME1 + 12)
      s = CString(kMonths[nType - GX_LOCALE_SABBREVMONTHNAME1]).Left(4) + ".";
    else
      return FALSE;
    return TRUE;
  }
  // Public so that the test can change the separator from row to row.
  CString sTime = ".";
};

// With '.' separating both dates and times, the count of numbers decides: "14.30" is a time,
// "13.01.26" a date and not 13:01:26, but "12.05.07 ap." is a time because a half of the day
// follows. A month may be shortened to "maalis." or "HEIN", in any case of letters, and ':' stays
// understood beside the locale's own separator.
TEST(DateTime, TypedTextsUseTheLocalesMonthNamesDayHalvesAndTimeSeparator) {
  FeatureState();
  CGXLocalePlatform* pOld = GXGetLocalePlatform();
  NamedLocale finnish;
  const struct {
    const char* pszTime;  // the locale's time separator
    const char* pszText;
    bool bDate;
    int y, m, d, h, mi, s;
  } kCases[] = {
      {".", "31. joulukuuta 2025", false, 0, 0, 0, 0, 0, 0},  // an inflected name is no name
      {".", "31. joulukuu 2025", true, 2025, 12, 31, 0, 0, 0},
      {".", "1 maalis. 2026", true, 2026, 3, 1, 0, 0, 0},
      {".", "1 kes\xe4kuu 2026", true, 2026, 6, 1, 0, 0, 0},
      {".", "2 HEIN 2026", true, 2026, 7, 2, 0, 0, 0},
      {".", "2 July 2026", true, 2026, 7, 2, 0, 0, 0},
      {".", "14.30", true, 1899, 12, 30, 14, 30, 0},
      {".", "2.30 ip.", true, 1899, 12, 30, 14, 30, 0},
      {".", "12.05.07 ap.", true, 1899, 12, 30, 0, 5, 7},
      {".", "13.1.2026 14.30.05", true, 2026, 1, 13, 14, 30, 5},
      {".", "13.01.2026", true, 2026, 1, 13, 0, 0, 0},
      {".", "13.01.26", true, 2026, 1, 13, 0, 0, 0},
      {".", "13.1.2026 14:30", true, 2026, 1, 13, 14, 30, 0},
      {".", "2.30 xp.", false, 0, 0, 0, 0, 0, 0},
      {"h", "14h30", false, 0, 0, 0, 0, 0, 0},  // a letter is read as a word, never as the separator
      {"'", "14'30", true, 1899, 12, 30, 14, 30, 0},
      {"'", "13.1.2026 2'30 ip.", true, 2026, 1, 13, 14, 30, 0},
  };
  for (const auto& c : kCases) {
    finnish.sTime = c.pszTime;
    // The locale is in force for the one parse and taken out before the checks, so no outcome of
    // theirs can leave a pointer to a local object behind.
    GXSetLocalePlatform(&finnish);
    GXDateParts p;
    const BOOL bDate = GXParseDateTimeText(c.pszText, p);
    GXSetLocalePlatform(pOld);
    EXPECT_EQ(bDate != FALSE, c.bDate) << c.pszText;
    // A text wrongly refused has already been reported above; its parts mean nothing and would add
    // six more failures.
    if (!c.bDate || !bDate)
      continue;
    EXPECT_EQ(p.nYear, c.y) << c.pszText;
    EXPECT_EQ(p.nMonth, c.m) << c.pszText;
    EXPECT_EQ(p.nDay, c.d) << c.pszText;
    EXPECT_EQ(p.nHour, c.h) << c.pszText;
    EXPECT_EQ(p.nMinute, c.mi) << c.pszText;
    EXPECT_EQ(p.nSecond, c.s) << c.pszText;
  }
  // The Finnish names mean nothing to a user of the United States locale.
  GXDateParts p;
  EXPECT_FALSE(GXParseDateTimeText("31 joulukuu 2025", p));
  EXPECT_FALSE(GXParseDateTimeText("2:30 ip.", p));
  EXPECT_TRUE(GXParseDateTimeText("2:30 pm", p));
}

}  // namespace
