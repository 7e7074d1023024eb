// The currency number format: formatting by switches and patterns, parsing back, the locale read
// through a pinned table, and the pattern labels of the cell's choice lists.
#include "GXCurrencyFormat.h"
#include "GXStyle.h"
#include "GXStylesMap.h"
#include "GXUserAttribute.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>
#include <string>

namespace {

std::string Shown(const CGXBCurrencyFormat& f, double d, BOOL bNegative = FALSE) {
  CString s;
  f.FormatValue(d, s, bNegative);
  return std::string(s);
}

TEST(CurrencyFormat, FormatsBySwitches) {
  struct Case {
    const char* pszWhat;
    double dValue;
    BOOL bNegative;
    int nIntegerDigits;
    BOOL bRoll;
    char cFill;
    BOOL bFillBeforeGrouping;
    BOOL bLeadingZero;
    char cThousandSep;
    int nNegativeFormat;
    const char* pszShown;
  } cases[] = {
      {"defaults", 1234567.891, FALSE, -1, FALSE, ' ', FALSE, TRUE, ',', 0, "$1,234,567.89"},
      {"negative 0", 1234567.891, TRUE, -1, FALSE, ' ', FALSE, TRUE, ',', 0, "($1,234,567.89)"},
      {"negative 8", 1234567.891, TRUE, -1, FALSE, ' ', FALSE, TRUE, ',', 8, "-1,234,567.89 $"},
      {"no leading zero", 0.5, FALSE, -1, FALSE, ' ', FALSE, FALSE, ',', 0, "$.50"},
      // An amount that rounds up to 1 keeps its "1": only a leading "0" goes.
      {"no leading zero, rounded up", 0.999, FALSE, -1, FALSE, ' ', FALSE, FALSE, ',', 0, "$1.00"},
      {"reduced", 12345.67, FALSE, 3, FALSE, ' ', FALSE, TRUE, ',', 0, "$123.67"},
      {"rolled", 12345.67, FALSE, 3, TRUE, ' ', FALSE, TRUE, ',', 0, "$345.67"},
      {"fill grouped", 7, FALSE, 4, FALSE, '0', TRUE, TRUE, ',', 0, "$0,007.00"},
      {"fill after grouping", 7, FALSE, 4, FALSE, '0', FALSE, TRUE, ',', 0, "$0007.00"},
      {"no grouping", 1234567.891, FALSE, -1, FALSE, ' ', FALSE, TRUE, '\0', 0, "$1234567.89"},
      {"group of three exactly", 123, FALSE, -1, FALSE, ' ', FALSE, TRUE, ',', 0, "$123.00"},
  };
  for (const Case& c : cases) {
    CGXBCurrencyFormat f;
    f.m_nIntegerDigits = c.nIntegerDigits;
    f.m_bRollDigits = c.bRoll;
    EXPECT_TRUE(f.SetFillChar(c.cFill));
    f.m_bFillBeforeGrouping = c.bFillBeforeGrouping;
    f.m_bLeadingZero = c.bLeadingZero;
    f.m_cThousandSep = c.cThousandSep;
    f.SetNegativeFormat(c.nNegativeFormat);
    EXPECT_EQ(Shown(f, c.dValue, c.bNegative), c.pszShown) << c.pszWhat;
  }
}

TEST(CurrencyFormat, ParsesAmountAndSign) {
  struct Case {
    const char* pszText;
    BOOL bOk;
    double dValue;
    BOOL bNegative;
  } cases[] = {
      {"(1,234.50 $)", TRUE, 1234.5, TRUE}, {"1,234.50-", TRUE, 1234.5, TRUE}, {"(1,234.50", FALSE, 0, FALSE},
      {"abc", FALSE, 0, FALSE},             {"", TRUE, 0, FALSE},               {"12.3.4", TRUE, 3.4, FALSE},
      {"  $7  ", TRUE, 7, FALSE},           {"$ 1,000", TRUE, 1000, FALSE},      {"- $.25", TRUE, 0.25, TRUE},
  };
  // More digits than an amount holds are refused, not read as an endless value.
  const std::string sHuge = "$" + std::string(400, '9') + ".00";
  double dHuge = -1;
  BOOL bHugeNegative = 2;
  EXPECT_FALSE(CGXBCurrencyFormat().ParseValue(sHuge.c_str(), dHuge, bHugeNegative));
  CGXBCurrencyFormat f;
  for (const Case& c : cases) {
    double d = -1;
    BOOL bNegative = 2;
    EXPECT_EQ(f.ParseValue(c.pszText, d, bNegative) != FALSE, c.bOk != FALSE) << c.pszText;
    if (c.bOk) {
      EXPECT_DOUBLE_EQ(d, c.dValue) << c.pszText;
      EXPECT_EQ(bNegative != FALSE, c.bNegative != FALSE) << c.pszText;
    }
  }
}

// Every pattern marks a negative amount so that it parses back with its sign, and none marks a
// positive one; a blank shown for a missing decimal separator parses back too.
TEST(CurrencyFormat, EveryPatternParsesBackToItsAmountAndSign) {
  for (char cDecimal : {'.', '\0'}) {
    CGXBCurrencyFormat f;
    f.m_cDecimalSep = cDecimal;
    for (int n = 0; n < GX_CURRENCY_NEGATIVE_FORMATS; ++n) {
      f.m_nNegativeFormat = n;
      f.m_nPositiveFormat = n % GX_CURRENCY_POSITIVE_FORMATS;
      for (BOOL bNegative : {FALSE, TRUE}) {
        CString s;
        f.FormatValue(98765.43, s, bNegative);
        double d = 0;
        BOOL bParsedNegative = 2;
        EXPECT_TRUE(f.ParseValue(s, d, bParsedNegative)) << (LPCTSTR)s;
        EXPECT_DOUBLE_EQ(d, 98765.43) << (LPCTSTR)s;
        EXPECT_EQ(bParsedNegative != FALSE, bNegative != FALSE) << (LPCTSTR)s;
      }
    }
  }
}

// The cell's choice lists are made from the patterns, so each label shows what its index selects.
TEST(CurrencyFormat, PatternLabelsMatchTheirPatterns) {
  EXPECT_EQ(std::string(CGXBCurrencyFormat::PatternChoices(FALSE)), "$1\n1$\n$ 1\n1 $");
  EXPECT_EQ(std::string(CGXBCurrencyFormat::PatternChoices(TRUE)),
            "($1)\n-$1\n$-1\n$1-\n(1$)\n-1$\n1-$\n1$-\n-1 $\n-$ 1\n1 $-\n$ 1-\n$ -1\n1- $\n($ 1)\n(1 $)");
}

TEST(CurrencyFormat, PatternIndicesOutsideTheTablesAreNotUsed) {
  CGXBCurrencyFormat f;
  f.SetPositiveFormat(4);
  f.SetNegativeFormat(16);
  f.SetNegativeFormat(-1);
  EXPECT_EQ(f.m_nPositiveFormat, 0);
  EXPECT_EQ(f.m_nNegativeFormat, 0);
  // Set directly past the tables, the first entries stand in.
  f.m_nPositiveFormat = 4;
  f.m_nNegativeFormat = 99;
  EXPECT_EQ(Shown(f, 1), "$1.00");
  EXPECT_EQ(Shown(f, 1, TRUE), "($1.00)");
}

TEST(CurrencyFormat, FillCharacterRefusesDigitsButZero) {
  CGXBCurrencyFormat f;
  EXPECT_FALSE(f.SetFillChar('5'));
  EXPECT_EQ(f.m_cFillChar, ' ');
  // A sign character as fill would make a positive amount read back negative.
  for (char c : {'-', '(', ')'})
    EXPECT_FALSE(f.SetFillChar(c)) << c;
  EXPECT_EQ(f.m_cFillChar, ' ');
  EXPECT_TRUE(f.SetFillChar('0'));
  EXPECT_TRUE(f.SetFillChar('*'));
  EXPECT_EQ(f.m_cFillChar, '*');
}

TEST(CurrencyFormat, HugeAmountsAreFormattedWhole) {
  CGXBCurrencyFormat f;
  f.m_cThousandSep = '\0';
  const std::string s = Shown(f, 1e300);
  ASSERT_EQ(s.size(), 1 + 301 + 3u);
  EXPECT_EQ(s.substr(0, 2), "$1");
  EXPECT_EQ(s.substr(s.size() - 3), ".00");
}

// Digit counts past any amount, from a style or set directly, are held to a bound: the text stays
// of a bounded length instead of growing by the count asked for.
TEST(CurrencyFormat, DigitCountsBeyondAnyAmountAreHeldToABound) {
  CGXStyle style;
  style.SetCustomAttr(GX_IDS_UA_CURRENCY_INTEGERDIGITS, "2000000000");
  style.SetCustomAttr(GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "2000000000");
  CGXBCurrencyFormat f;
  GXApplyCurrencyStyle(style, f);
  EXPECT_EQ(f.m_nIntegerDigits, (int)GX_CURRENCY_MAX_DIGITS);
  EXPECT_EQ(f.m_nFractionDigits, (int)GX_CURRENCY_MAX_DIGITS);
  f.m_cThousandSep = '\0';
  const std::string s = Shown(f, 7);
  EXPECT_EQ(s.size(), 1u + GX_CURRENCY_MAX_DIGITS + 1 + GX_CURRENCY_MAX_DIGITS);
  f.m_nIntegerDigits = 0x7FFFFFFF;
  f.m_nFractionDigits = 0x7FFFFFFF;
  EXPECT_EQ(Shown(f, 7), s);
  EXPECT_EQ((size_t)GXCurrencyValueText(7, TRUE, 0x7FFFFFFF).GetLength(), 3u + GX_CURRENCY_MAX_DIGITS);
  // A count below 0 is unlimited, as -1 is.
  f.m_nFractionDigits = 2;
  f.m_cThousandSep = ',';
  f.m_nIntegerDigits = -0x7FFFFFFF - 1;
  EXPECT_EQ(Shown(f, 1234.5), "$1,234.50");
  EXPECT_EQ(GXCurrencyReduceDigits(1234.5, f.m_nIntegerDigits), 1234.5);
  CGXStyle below;
  below.SetCustomAttr(GX_IDS_UA_CURRENCY_INTEGERDIGITS, "-7");
  GXApplyCurrencyStyle(below, f);
  EXPECT_EQ(f.m_nIntegerDigits, -1);
  CGXStyle plain;
  plain.SetCustomAttr(GX_IDS_UA_CURRENCY_INTEGERDIGITS, "4");
  plain.SetCustomAttr(GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "3");
  GXApplyCurrencyStyle(plain, f);
  EXPECT_EQ(Shown(f, 7), "$   7.000");
}

TEST(CurrencyFormat, ColoursAndEquality) {
  CGXBCurrencyFormat f, g;
  EXPECT_TRUE(f == f);
  EXPECT_TRUE(f == g);
  DWORD cr = 7;
  EXPECT_FALSE(f.GetNegativeColor(cr));
  f.SetNegativeColor(0x0000FF);
  EXPECT_TRUE(f.GetNegativeColor(cr));
  EXPECT_EQ(cr, 0x0000FFu);
  EXPECT_FALSE(f.GetPositiveColor(cr));
  EXPECT_TRUE(f != g);
  g = f;
  EXPECT_TRUE(f == g);
  g.m_strSymbol = "EUR";
  EXPECT_FALSE(f == g);
}

std::map<UINT, std::string>* g_pLocale = nullptr;

BOOL PinnedLocale(UINT nType, CString& s) {
  const auto it = g_pLocale->find(nType);
  if (it == g_pLocale->end())
    return FALSE;
  s = it->second.c_str();
  return TRUE;
}

// The locale's plain-number digit count (2 here) does not limit the amount's integer digits.
TEST(CurrencyFormat, LocaleGivesSymbolPatternsAndSeparatorsButNoDigitLimit) {
  std::map<UINT, std::string> locale = {
      {GX_LOCALE_SCURRENCY, "kr"},     {GX_LOCALE_ICURRENCY, "3"},       {GX_LOCALE_SMONGROUPING, "3;0"},
      {GX_LOCALE_ICURRDIGITS, "2"},    {GX_LOCALE_INEGCURR, "8"},        {GX_LOCALE_SMONTHOUSANDSEP, "."},
      {GX_LOCALE_SMONDECIMALSEP, ","}, {GX_LOCALE_ILZERO, "0"},          {GX_LOCALE_IDIGITS, "2"},
  };
  g_pLocale = &locale;
  GXSetLocaleInfoProc(&PinnedLocale);
  CGXBCurrencyFormat f(TRUE);
  EXPECT_EQ(f.m_nIntegerDigits, -1);
  EXPECT_EQ(Shown(f, 12345.67), "12.345,67 kr");
  EXPECT_EQ(Shown(f, 12345.67, TRUE), "-12.345,67 kr");
  EXPECT_EQ(Shown(f, 0.25), ",25 kr");
  double d = 0;
  BOOL bNegative = FALSE;
  EXPECT_TRUE(f.ParseValue("-12.345,67 kr", d, bNegative));
  EXPECT_DOUBLE_EQ(d, 12345.67);
  EXPECT_TRUE(bNegative);
  // An item the locale does not give keeps its default; an index out of range is not taken.
  locale.erase(GX_LOCALE_SCURRENCY);
  locale[GX_LOCALE_INEGCURR] = "42";
  CGXBCurrencyFormat g(TRUE);
  EXPECT_EQ(std::string(g.m_strSymbol), "$");
  EXPECT_EQ(g.m_nNegativeFormat, 0);
  GXSetLocaleInfoProc(nullptr);
  g_pLocale = nullptr;
}

// A cell's attributes configure its format; the stored value is a plain signed decimal.
TEST(CurrencyFormat, CellAttributesAndValueTexts) {
  struct Case {
    std::vector<std::pair<WORD, const char*>> attrs;
    double dValue;
    BOOL bNegative;
    const char* pszShown;
  } cases[] = {
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, ".,"}}, 1234.5, FALSE, "$1.234,50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, "0,"}}, 1234.5, FALSE, "$1234,50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, "x"}}, 1234.5, FALSE, "$1,234.50"},
      // Separators that would read back as digits or a sign count as a wrong pair.
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, "5."}}, 5555.5, FALSE, "$5,555.50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, ",0"}}, 5555.5, FALSE, "$5,555.50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, "(."}}, 5555.5, FALSE, "$5,555.50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, ".-"}}, 5555.5, TRUE, "($5,555.50)"},
      // So does a symbol with a digit or a sign character in it: the symbol stays as it was.
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "US1"}}, 7, FALSE, "$7.00"},
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "-"}}, 7, FALSE, "$7.00"},
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "0x"}}, 7, FALSE, "7.00"},
      // Fill "1" is refused, so the fill stays a blank; no leading zero is kept off by "1".
      {{{GX_IDS_UA_CURRENCY_ATTRIBUTES, "1011"}, {GX_IDS_UA_CURRENCY_INTEGERDIGITS, "3"}}, 7, FALSE, "$  7.00"},
      {{{GX_IDS_UA_CURRENCY_ATTRIBUTES, "0000"}}, 0.5, FALSE, "$.50"},
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "0"}, {GX_IDS_UA_CURRENCY_NEGATIVE, "1"}}, 3, TRUE, "-3.00"},
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "EUR"}, {GX_IDS_UA_CURRENCY_POSITIVE, "3"}}, 3, FALSE, "3.00 EUR"},
      {{{GX_IDS_UA_CURRENCY_POSITIVE, "4"}}, 3, FALSE, "$3.00"},  // no fifth positive pattern
      {{{GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "0"}, {GX_IDS_UA_CURRENCY_INTEGERDIGITS, "-1"}}, 12345.67, FALSE,
       "$12,346"},
  };
  for (const Case& c : cases) {
    CGXStyle style;
    for (const auto& a : c.attrs)
      style.SetCustomAttr(a.first, a.second);
    CGXBCurrencyFormat f;
    GXApplyCurrencyStyle(style, f);
    EXPECT_EQ(Shown(f, c.dValue, c.bNegative), c.pszShown) << c.pszShown;
  }
  CGXStyle style;
  style.SetCustomAttr(GX_IDS_UA_CURRENCY_SEPARATORS, ".,");
  struct Typed {
    const char* pszText;
    const char* pszValue;  // nullptr: refused
  } typed[] = {{"$1.234,50", "1234.50"}, {"-5", "-5.00"}, {"(7)", "-7.00"}, {"", ""}, {"abc", nullptr},
               {"12345,678", "12345.68"}};
  for (const Typed& t : typed) {
    CString s = t.pszText;
    EXPECT_EQ(GXCurrencyTextToValue(style, s) != FALSE, t.pszValue != nullptr) << t.pszText;
    if (t.pszValue != nullptr) {
      EXPECT_EQ(std::string(s), t.pszValue) << t.pszText;
    }
  }
}

}  // namespace
