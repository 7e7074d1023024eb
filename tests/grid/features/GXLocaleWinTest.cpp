// The grid's dates, times and numbers in the forms of Wine's German and Japanese locales: typed dates
// read in the locale's order ("31.12.2025" is a date for a German user, not for an American one), and
// the formats 11, 13, 18 and 28 written as the locale writes them.
#include <windows.h>

#include "FeatureTestSupport.h"
#include "GXDateTime.h"
#include "GXLocale.h"
#include "GXLocaleWin.h"
#include "GXNumberFormattingImp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(GridLocale, GermanAndJapaneseUsers) {
  FeatureState();
  ASSERT_NE(GXGetLocalePlatform(), nullptr);
  const DWORD nOld = GXGetGridLocaleId();
  const DWORD kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
  const DWORD kJapanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT);
  const DWORD kAmerican = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
  const struct {
    DWORD nLocale;
    const char* pszTyped;
    bool bDate;
    const char* pszDate;      // code 11
    const char* pszTime;      // code 13 of 13:30
    const char* pszDateTime;  // code 18 of the date at 13:30
  } kCases[] = {
      {kGerman, "31.12.2025", true, "31.12.2025", "13:30:00", "31.12.2025 13:30:00"},
      {kGerman, "12/31/2025", false, "", "", ""},
      {kJapanese, "2025/12/31", true, "2025/12/31", "13:30:00", "2025/12/31 13:30:00"},
      {kAmerican, "12/31/2025", true, "12/31/2025", "1:30:00 PM", "12/31/2025 1:30:00 PM"},
      {kAmerican, "31.12.2025", false, "", "", ""},
  };
  for (const auto& c : kCases) {
    GXSetGridLocaleId(c.nLocale);
    double d = 0;
    EXPECT_EQ(GXParseDateText(c.pszTyped, d) != FALSE, c.bDate) << c.pszTyped << " " << c.nLocale;
    if (!c.bDate)
      continue;
    EXPECT_EQ(d, 46022.0) << c.pszTyped;
    EXPECT_STREQ(GXFormatNumber(d, "", GX_FMT_DATE, 0), c.pszDate) << c.nLocale;
    EXPECT_STREQ(GXFormatNumber(0.5625, "", GX_FMT_TIME, 0), c.pszTime) << c.nLocale;
    EXPECT_STREQ(GXFormatNumber(d + 0.5625, "", GX_FMT_DATETIME, 0), c.pszDateTime) << c.nLocale;
  }
  // The locale's number form, a blank behind a last digit.
  GXSetGridLocaleId(kGerman);
  EXPECT_STREQ(GXFormatNumber(1234.5, "", GX_FMT_NUMBER_LOCALE, 2), "1.234,50 ");
  GXSetGridLocaleId(kAmerican);
  EXPECT_STREQ(GXFormatNumber(-1234.5, "", GX_FMT_NUMBER_LOCALE, 2), "-1,234.50 ");
  GXSetGridLocaleId(nOld);
}

// Typed dates and times are read with the names of the user's locale: its month names ("Dezember",
// "mars") and its names of the afternoon, which a user of another locale cannot type.
TEST(GridLocale, MonthAndDayHalfNamesOfTheUsersLocale) {
  FeatureState();
  ASSERT_NE(GXGetLocalePlatform(), nullptr);
  const DWORD nOld = GXGetGridLocaleId();
  const DWORD kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
  const DWORD kFrench = MAKELCID(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), SORT_DEFAULT);
  const DWORD kAmerican = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
  const struct {
    DWORD nLocale;
    const char* pszTyped;
    double dSerial;  // 0: no date
  } kCases[] = {
      {kGerman, "31. Dezember 2025", 46022},   {kGerman, "1. M\xe4rz 2026", 46082},
      {kGerman, "31. Dez 2025", 46022},        {kFrench, "31 d\xe9" "cembre 2025", 46022},
      {kFrench, "1 mars 2026", 46082},         {kAmerican, "31. Dezember 2025", 0},
      {kAmerican, "1 mars 2026", 0},
      {kAmerican, "31 d\xe9" "cembre 2025", 0},
  };
  for (const auto& c : kCases) {
    GXSetGridLocaleId(c.nLocale);
    double d = 0;
    EXPECT_EQ(GXParseDateText(c.pszTyped, d) != FALSE, c.dSerial != 0) << c.pszTyped << " " << c.nLocale;
    if (c.dSerial != 0) {
      EXPECT_EQ(d, c.dSerial) << c.pszTyped;
    }
  }
  // The afternoon by the locale's name for it and its time separator, where that name is not the
  // English one.
  int nOwnNames = 0;
  const LANGID kLanguages[] = {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), MAKELANGID(LANG_KOREAN, SUBLANG_DEFAULT),
                               MAKELANGID(LANG_GREEK, SUBLANG_DEFAULT), MAKELANGID(LANG_FINNISH, SUBLANG_DEFAULT),
                               MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)};
  for (LANGID nLang : kLanguages) {
    const DWORD nLocale = MAKELCID(nLang, SORT_DEFAULT);
    char szPm[64] = {}, szTime[8] = {};
    if (::GetLocaleInfoA(nLocale, LOCALE_S2359, szPm, (int)sizeof szPm) <= 1 ||
        ::GetLocaleInfoA(nLocale, LOCALE_STIME, szTime, (int)sizeof szTime) <= 1 || std::strcmp(szPm, "PM") == 0)
      continue;
    ++nOwnNames;
    GXSetGridLocaleId(nLocale);
    const std::string sTyped = std::string("2") + szTime + "30 " + szPm;
    GXDateParts p;
    EXPECT_TRUE(GXParseDateTimeText(sTyped.c_str(), p)) << sTyped << " " << nLocale;
    EXPECT_EQ(p.nHour, 14) << sTyped;
    EXPECT_EQ(p.nMinute, 30) << sTyped;
    GXSetGridLocaleId(kAmerican);
    EXPECT_FALSE(GXParseDateTimeText(sTyped.c_str(), p)) << sTyped << " read as American";
  }
  EXPECT_GE(nOwnNames, 1);
  GXSetGridLocaleId(nOld);
}

}  // namespace
