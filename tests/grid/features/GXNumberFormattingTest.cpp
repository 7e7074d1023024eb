// The number formats of a cell's style, and typed numbers read back with the format they imply.
#include "FeatureTestSupport.h"
#include "GXCellTip.h"
#include "GXControl.h"
#include "GXNumberFormattingImp.h"
#include "GXStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A null text makes FormatValue take the style's own value and value type, so the 0 passed as the
// type has no effect here. The result is returned by value and so outlives the local buffer s.
CString Show(const char* pszValue, UINT nFormat, UINT nPlaces, UINT nType = CGXStyle::valueNumber) {
  CGXStyle style;
  style.SetValue(pszValue).SetValueType(nType).SetNumberFormat(nFormat).SetDecimalPlaces(nPlaces);
  CString s;
  return FeatureState()->m_pNumberFormattingImp->FormatValue(s, style, nullptr, 0, 0, 0);
}

// pszValue is text, as a style stores it, so each row also covers the step from text to number.
// pszExpected is compared exactly, blanks included.
struct FormatCase {
  const char* pszValue;
  UINT nFormat;
  UINT nPlaces;
  const char* pszExpected;
};

// In the currency and comma formats a positive value ends in a blank where a negative one has its
// closing parenthesis. 2.675 has no exact binary form and is stored slightly lower, hence "2.67".
// 1e307 times 100 passes the largest double, hence " Percent! ". Hex drops the fraction and the
// sign of -255.9 but stops at the 32-bit limits for 1e20 and -1e20. Day 0 is 30 December 1899, so
// -1.25 is the day before it, and its fraction counts forward: 0.25 of 24 hours is "06:00". The
// locale's dates and times are expected in American form.
const FormatCase kFormats[] = {
    {"1234.5", GX_FMT_DEFAULT, 2, "1234.5"},
    {"1234.5", GX_FMT_FIXED, 2, "1234.50"},
    {"-0.125", GX_FMT_FIXED, 2, "-0.12"},  // an exact halfway case rounds to even
    {"2.675", GX_FMT_FIXED, 2, "2.67"},
    {"0.5", GX_FMT_FIXED, 0, "0"},
    {"1.5", GX_FMT_FIXED, 0, "2"},
    {"1234.5", GX_FMT_SCIENTIFIC, 2, "1.23e+03"},
    {"-0.00012", GX_FMT_SCIENTIFIC, 1, "-1.2e-04"},
    {"1e100", GX_FMT_SCIENTIFIC, 0, "1e+100"},
    {"1234.5", GX_FMT_GEN, 3, "1.23e+03"},
    {"12.5", GX_FMT_GEN, 3, "12.5"},
    {"1234.5", GX_FMT_DOLLARS, 2, "$1,234.50 "},
    {"-1234.5", GX_FMT_DOLLARS, 2, "($1,234.50)"},
    {"999.996", GX_FMT_DOLLARS, 2, "$1,000.00 "},  // rounding carries into a new group
    {"0", GX_FMT_DOLLARS, 0, "$0 "},
    {"1234.5", GX_FMT_COMMA, 2, "1,234.50 "},
    {"-1234.5", GX_FMT_COMMA, 2, "(1,234.50)"},
    {"1234567890", GX_FMT_COMMA, 0, "1,234,567,890 "},
    {"123456", GX_FMT_COMMA, 1, "123,456.0 "},
    {"1234.5", GX_FMT_COMMA_SPACED, 2, " 1,234.50 "},
    {"-1234.5", GX_FMT_COMMA_SPACED, 2, "(1,234.50)"},
    {"255.9", GX_FMT_HEX, 0, "0xFF"},
    {"-255.9", GX_FMT_HEX, 0, "0xFF"},
    {"1e20", GX_FMT_HEX, 0, "0x7FFFFFFF"},
    {"-1e20", GX_FMT_HEX, 0, "0x80000000"},
    {"1.5", GX_FMT_LOGIC, 0, "1"},
    {"0", GX_FMT_LOGIC, 0, "0"},
    {"2", GX_FMT_LOGIC, 0, "?"},
    {"-0.1", GX_FMT_LOGIC, 0, "?"},
    {"0.25", GX_FMT_PERCENT, 1, "25.0%"},
    {"-0.5", GX_FMT_PERCENT, 0, "-50%"},
    {"1e307", GX_FMT_PERCENT, 0, " Percent! "},
    {"-1e307", GX_FMT_PERCENT, 0, " Percent! "},
    {"2.5", GX_FMT_FRACTION, 1, " 2 1/2"},
    {"-0.75", GX_FMT_FRACTION, 1, "- 3/4"},
    {"3", GX_FMT_FRACTION, 1, " 3 0/1"},
    {"0.2", GX_FMT_FRACTION, 0, "  1/5"},  // places outside 1-6 count as 3
    {"5000000000.5", GX_FMT_FRACTION, 2, " 5000000000 1/2"},
    {"1234.5", GX_FMT_NUMBER_LOCALE, 0, "1,234.50 "},
    {"-1234.567", GX_FMT_NUMBER_LOCALE, 0, "-1,234.57 "},
    {"whatever", GX_FMT_HIDDEN, 0, ""},
    {"1234.5", GX_FMT_USER1, 2, "1234.5"},
    {"1234.5", GX_FMT_TEXT, 2, "1234.5"},
    {"1234.5", 29, 2, " Format? "},
    // Dates: 46024.5 is 2 January 2026, 12:00.
    {"46024.5", GX_FMT_DAY_MONTH_YEAR, 0, "02-Jan-26"},
    {"46024.5", GX_FMT_DAY_MONTH, 0, "02-Jan"},
    {"46024.5", GX_FMT_MONTH_YEAR, 0, "Jan-26"},
    {"46024.5", GX_FMT_DATE, 0, "1/2/2026"},
    {"46024.5625", GX_FMT_TIME, 0, "1:30:00 PM"},
    {"46024", GX_FMT_TIME, 0, "12:00:00 AM"},
    {"46024.5625", GX_FMT_DATETIME, 0, "1/2/2026 1:30:00 PM"},
    {"46024", GX_FMT_DATETIME, 0, "1/2/2026"},
    {"46024.5", GX_FMT_INTL_DATE, 0, "02.01.2026"},
    {"46024.5", GX_FMT_ISO8061_DATE, 0, "2026-01-02"},
    {"46024.5625", GX_FMT_TIME_HM_AMPM, 0, "01:30 PM"},
    {"46024.00001", GX_FMT_TIME_HMS_AMPM, 0, "12:00:01 AM"},
    {"46024.5625", GX_FMT_TIME_HM, 0, "13:30"},
    {"-1.25", GX_FMT_ISO8061_DATE, 0, "1899-12-29"},
    {"-1.25", GX_FMT_TIME_HM, 0, "06:00"},
    {"0.9999999", GX_FMT_TIME_HM, 0, "00:00"},  // rounds up into the next day
    {"1e9", GX_FMT_ISO8061_DATE, 0, "1e9"},     // out of the date range: the text unchanged
};

TEST(NumberFormatting, FormatsByCode) {
  for (const FormatCase& c : kFormats) {
    // EXPECT_STREQ reports only the two texts, so the trace names the row that failed.
    SCOPED_TRACE(::testing::Message() << c.pszValue << " code " << c.nFormat << " places " << c.nPlaces);
    EXPECT_STREQ(c.pszExpected, (LPCTSTR)Show(c.pszValue, c.nFormat, c.nPlaces));
  }
}

TEST(NumberFormatting, TextValuesAndStylesWithoutAFormat) {
  GX_GRID_STATE* pState = FeatureState();
  // This style has a value and a value type but no number format, which differs from one with the
  // default code set.
  CGXStyle plain;
  plain.SetValue("1234.5").SetValueType(CGXStyle::valueNumber);
  CString s;
  EXPECT_STREQ("1234.5", (LPCTSTR)pState->m_pNumberFormattingImp->FormatValue(s, plain, nullptr, 0, 0, 0));
  // A text value shows itself under every code but "Hidden".
  EXPECT_STREQ("abc", (LPCTSTR)Show("abc", GX_FMT_DOLLARS, 2, CGXStyle::valueText));
  // The value type decides, not the look of the text: as a number the same value would show
  // "1234.50".
  EXPECT_STREQ("1234.5", (LPCTSTR)Show("1234.5", GX_FMT_FIXED, 2, CGXStyle::valueText));
  EXPECT_STREQ("", (LPCTSTR)Show("abc", GX_FMT_HIDDEN, 0, CGXStyle::valueText));
  // A text given in the call stands in for the style's value, with its own value type.
  CGXStyle style;
  // The style has neither a value nor a value type, so both must come from the call.
  style.SetNumberFormat(GX_FMT_FIXED).SetDecimalPlaces(1);
  // The fourth argument is the value type of the given text: with 1 "2.54" is a number and is cut
  // to one place, with 0 it is text and stays as it is.
  EXPECT_STREQ("2.5", (LPCTSTR)pState->m_pNumberFormattingImp->FormatValue(s, style, "2.54", 1, 0, 0));
  EXPECT_STREQ("2.54", (LPCTSTR)pState->m_pNumberFormattingImp->FormatValue(s, style, "2.54", 0, 0, 0));
  // The result string may be the text itself.
  s = "7";
  // s is both the source and the result, so FormatValue must finish reading the text before it
  // writes to the result.
  EXPECT_STREQ("7.0", (LPCTSTR)pState->m_pNumberFormattingImp->FormatValue(s, style, s, 1, 0, 0));
}

// A cell control shows a value in its style's number format; a style without one (or with the
// default code 0) shows the value as it is.
TEST(NumberFormatting, ACellControlShowsTheValueInItsStylesFormat) {
  GX_GRID_STATE* pState = FeatureState();
  // A null pszStyleValue leaves the style without a value, and a null pszGiven makes the control
  // use the style's value. nFormat counts only where bFormat is TRUE.
  const struct {
    const char* pszStyleValue;
    const char* pszGiven;
    BOOL bFormat;
    UINT nFormat;
    const char* pszShown;
  } kCases[] = {
      {"1234.5", nullptr, TRUE, GX_FMT_FIXED, "1234.50"},
      {"1234.5", nullptr, TRUE, GX_FMT_DEFAULT, "1234.5"},
      {"1234.5", nullptr, FALSE, 0, "1234.5"},
      {"1234.5", "7", TRUE, GX_FMT_FIXED, "7.00"},  // a given value in the style's format
      {nullptr, "7", FALSE, 0, "7"},
  };
  CGXControl control(nullptr);
  for (const auto& c : kCases) {
    // A new style for each row keeps a value or format of the row before from carrying over.
    CGXStyle style;
    if (c.pszStyleValue != nullptr)
      style.SetValue(c.pszStyleValue);
    style.SetValueType(CGXStyle::valueNumber);
    // Two places are set with the default code as well, so that row shows that places alone do not
    // turn "1234.5" into "1234.50".
    if (c.bFormat)
      style.SetNumberFormat(c.nFormat).SetDecimalPlaces(2);
    CString s;
    EXPECT_TRUE(control.GetControlText(s, 1, 1, c.pszGiven, style));
    EXPECT_STREQ(c.pszShown, (LPCTSTR)s) << c.pszShown;
  }
  // Without a value there is nothing to show.
  CString s = "x";
  // s starts as "x" so that the check below proves the failing call empties it.
  EXPECT_FALSE(control.GetControlText(s, 1, 1, nullptr, CGXStyle().SetNumberFormat(GX_FMT_FIXED)));
  EXPECT_TRUE(s.IsEmpty());
  // Without the number formatting feature a value shows as it is.
  CGXAbstractNumberFormattingImp* pInstalled = pState->m_pNumberFormattingImp;
  // The state is reached through a shared pointer, so the feature must be put back before anything
  // else formats a number. The check in between is an EXPECT, which goes on after a failure; an
  // ASSERT would leave the test with the pointer still null.
  pState->m_pNumberFormattingImp = nullptr;
  EXPECT_STREQ("1234.5", (LPCTSTR)FormatDisplayText("1234.5", CGXStyle().SetNumberFormat(GX_FMT_FIXED)));
  pState->m_pNumberFormattingImp = pInstalled;
  // The formatted text shows that the feature is back in place.
  EXPECT_STREQ("1234.50", (LPCTSTR)FormatDisplayText("1234.5", CGXStyle()
                                                                      .SetValueType(CGXStyle::valueNumber)
                                                                      .SetNumberFormat(GX_FMT_FIXED)
                                                                      .SetDecimalPlaces(2)));
}

// dValue, nFormat and nPlaces are compared only where bNumber is TRUE; the zeros in the refused
// rows are fillers.
struct ParseCase {
  const char* pszText;
  BOOL bNumber;
  double dValue;
  UINT nFormat;
  UINT nPlaces;
};

// A "$" implies the currency format even with commas present, a comma alone the comma format, an
// exponent the scientific one, and plain digits the fixed one. Parentheses negate, so "($12.00)"
// is -12, but they allow neither a sign nor an exponent inside, nor a blank behind. Commas must
// part groups of three, which refuses "1,23". Places count the digits behind the point, up to 15:
// the row with 19 of them expects 15.
const ParseCase kParses[] = {
    {"1,234.5", TRUE, 1234.5, GX_FMT_COMMA, 1},
    {"($12.00)", TRUE, -12, GX_FMT_DOLLARS, 2},
    {"1.5e3", TRUE, 1500, GX_FMT_SCIENTIFIC, 1},
    {"42", TRUE, 42, GX_FMT_FIXED, 0},
    {"  -3.25  ", TRUE, -3.25, GX_FMT_FIXED, 2},
    {"$1,234.50 ", TRUE, 1234.5, GX_FMT_DOLLARS, 2},
    {"(1,234.50)", TRUE, -1234.5, GX_FMT_COMMA, 2},
    {"1,234,567", TRUE, 1234567, GX_FMT_COMMA, 0},
    {"1,234 ", TRUE, 1234, GX_FMT_COMMA, 0},
    {"+7", TRUE, 7, GX_FMT_FIXED, 0},
    {"0.1234567890123456789", TRUE, 0.1234567890123456789, GX_FMT_FIXED, 15},
    {"1,23", FALSE, 0, 0, 0},
    {"12,34.5", FALSE, 0, 0, 0},
    {"1.2.3", FALSE, 0, 0, 0},
    {"(1e5)", FALSE, 0, 0, 0},
    {"(-5)", FALSE, 0, 0, 0},
    {"(5", FALSE, 0, 0, 0},
    {"(5) ", FALSE, 0, 0, 0},
    {"12a", FALSE, 0, 0, 0},
    {"1 2", FALSE, 0, 0, 0},
    {"1e", FALSE, 0, 0, 0},
    {"1e999", FALSE, 0, 0, 0},
    {"inf", FALSE, 0, 0, 0},
    {"0x10", FALSE, 0, 0, 0},
    {"", FALSE, 0, 0, 0},
    {"   ", FALSE, 0, 0, 0},
    {".", FALSE, 0, 0, 0},
    {"-", FALSE, 0, 0, 0},
    {"$", FALSE, 0, 0, 0},
    {"1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1", FALSE, 0, 0, 0},
};

TEST(NumberFormatting, ParsesTypedNumbers) {
  CGXAbstractNumberFormattingImp* p = FeatureState()->m_pNumberFormattingImp;
  for (const ParseCase& c : kParses) {
    SCOPED_TRACE(c.pszText);
    double d = 0;
    // No row expects 99 places, so an accepted text whose places were never written fails below.
    UINT nFormat = 99, nPlaces = 99;
    // The ASSERT ends the whole test at the first row judged wrongly, so the rows after it are not
    // tried.
    ASSERT_EQ(c.bNumber, p->ParseNumber(c.pszText, d, &nFormat, &nPlaces));
    if (!c.bNumber)
      continue;
    EXPECT_DOUBLE_EQ(c.dValue, d);
    EXPECT_EQ(c.nFormat, nFormat);
    EXPECT_EQ(c.nPlaces, nPlaces);
  }
  // A text of more than 256 positions is refused without reading past it.
  CString sLong('1', 300);
  double d;
  // 300 ones are about 1.1e299, which still fits a double, so the refusal comes from the length
  // and not from an overflow. d may stay unset because it is not read.
  EXPECT_FALSE(p->ParseNumber(sLong, d));
  EXPECT_FALSE(p->ParseNumber(nullptr, d));
}

TEST(NumberFormatting, FormattedTextsReadBack) {
  // What the currency and comma formats show is read back as the same value and format.
  CGXAbstractNumberFormattingImp* p = FeatureState()->m_pNumberFormattingImp;
  // This local list hides the table of the same name above.
  const UINT kFormats[] = {GX_FMT_DOLLARS, GX_FMT_COMMA, GX_FMT_FIXED, GX_FMT_SCIENTIFIC};
  const char* kValues[] = {"1234567.25", "-98765.5", "0.75"};
  for (UINT nFormat : kFormats) {
    for (const char* pszValue : kValues) {
      // For example, -98765.5 shows as "($98,765.50)" in the currency format and as "-9.88e+04" in
      // the scientific one.
      CString sShown = Show(pszValue, nFormat, 2);
      SCOPED_TRACE((LPCTSTR)sShown);
      double d = 0;
      UINT nRead = 0, nPlaces = 0;
      ASSERT_TRUE(p->ParseNumber(sShown, d, &nRead, &nPlaces));
      // Two places of a mantissa keep three digits; the others keep the cents.
      const double dTolerance = nFormat == GX_FMT_SCIENTIFIC ? 5e-3 * std::fabs(d) : 5e-3;
      // "-9.88e+04" reads back as -98800, which is 34.5 off, within the 494 that 5e-3 of it
      // allows. The fixed tolerance of half a cent would fail there.
      EXPECT_NEAR(std::atof(pszValue), d, dTolerance);
      // The format is compared only where the text always carries its mark, "$" or an exponent. In
      // the comma format 0.75 shows no comma and so reads back as fixed.
      if (nFormat == GX_FMT_DOLLARS || nFormat == GX_FMT_SCIENTIFIC) {
        EXPECT_EQ(nFormat, nRead);
      }
      EXPECT_EQ(2u, nPlaces);
    }
  }
}

}  // namespace
