// The currency number format.
#include "GXCurrencyFormat.h"

#include "GXGridState.h"
#include "GXMaskControl.h"
#include "GXStylesMap.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns an absolute amount and a separate negative flag into currency text and reads such text
// back. Settings build up in layers: built-in defaults, then the user's locale through an
// installed hook, then a style's attributes, each overriding the one before. Formatting cuts,
// fills and groups the digits and wraps them in a prefix and suffix last; parsing finds the digits
// first and takes the sign from brackets and minus signs. The style reader turns away symbols and
// separators that hold digits or sign characters, since parsing would misread them.
GX_LOCALEINFO_PROC g_pfnLocaleInfo = nullptr;

// The text on either side of the amount; "%s" marks where the symbol goes and is replaced by
// Expand, not by a printf call.
struct Pattern {
  const char* pszPrefix;  // null: none
  const char* pszSuffix;
};

// The order follows the numbering of the Windows LOCALE_ICURRENCY item, because InitFromLocale
// uses that number as the index. Entry 2 gives "$ 1", entry 3 "1 $".
const Pattern kPositive[GX_CURRENCY_POSITIVE_FORMATS] = {
    {"%s", nullptr}, {nullptr, "%s"}, {"%s ", nullptr}, {nullptr, " %s"}};

// Ordered by the Windows LOCALE_INEGCURR numbers for the same reason; reordering would change what
// a stored or locale index means. Entry 0 gives "($1)", entry 8 "-1 $".
const Pattern kNegative[GX_CURRENCY_NEGATIVE_FORMATS] = {
    {"(%s", ")"},  {"-%s", nullptr}, {"%s-", nullptr}, {"%s", "-"},     {"(", "%s)"},    {"-", "%s"},
    {nullptr, "-%s"}, {nullptr, "%s-"}, {"-", " %s"},  {"-%s ", nullptr}, {nullptr, " %s-"}, {"%s ", "-"},
    {"%s -", nullptr}, {nullptr, "- %s"}, {"(%s ", ")"}, {"(", " %s)"}};

CString Expand(const char* psz, const CString& sSymbol) {
  if (psz == nullptr)
    return CString();
  CString s(psz);
  s.Replace("%s", sSymbol);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character that a shown amount reads back as its sign.
bool IsSignChar(char c) { return c == '-' || c == '(' || c == ')'; }

// The C runtime prints and parses numbers with its own locale's point, which need not be the
// separator the format shows, so both directions translate between the two.
char RuntimeDecimalPoint() {
  const lconv* lc = std::localeconv();
  return lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0' ? lc->decimal_point[0]
                                                                                       : '.';
}

}  // namespace

void GXSetLocaleInfoProc(GX_LOCALEINFO_PROC pfn) { g_pfnLocaleInfo = pfn; }

// The output is emptied first and an empty answer counts as failure, so after TRUE a caller may
// read sValue[0] without a check.
BOOL GXGetLocaleInfo(UINT nType, CString& sValue) {
  sValue.Empty();
  return g_pfnLocaleInfo != nullptr && g_pfnLocaleInfo(nType, sValue) && !sValue.IsEmpty();
}

// Expects an absolute amount, as the logarithm needs a positive value; zero and non-finite values
// return early for the same reason. For 12345.67 and 3 digits, e is 4 and d is 2, so 12345 / 100
// is truncated to 123 and the fraction put back: 123.67.
double GXCurrencyReduceDigits(double dValue, int nDigits) {
  if (dValue == 0.0 || nDigits < 0 || !std::isfinite(dValue))
    return dValue;
  const int e = (int)std::log10(dValue);
  const int d = e - (nDigits - 1);
  // With e at 0 there is at most one integer digit, and with d at 0 or less the number already
  // fits, so nothing is dropped.
  if (e == 0 || d <= 0)
    return dValue;
  const double dInt = std::floor(dValue);
  return std::trunc(dInt / std::pow(10.0, d)) + (dValue - dInt);
}

// The mask clears the top byte, which keeps the colour in the 0x00BBGGRR form of the other colour
// fields.
CGXBCurrencyFormat::CGXBCurrencyFormat(BOOL bUseLocale)
    : m_crDecimalLine(GXGetSysColorState()->GetColor(16) & 0xFFFFFF) {
  if (bUseLocale)
    InitFromLocale();
}

// The locale's digit count (IDIGITS) counts fractional digits of plain numbers: taken as an integer
// digit limit it would cut 12345.67 to 12.67 under a locale of 2, so the limit stays the owner's.
void CGXBCurrencyFormat::InitFromLocale() {
  CString s;
  if (GXGetLocaleInfo(GX_LOCALE_SCURRENCY, s))
    m_strSymbol = s;
  // The setter ignores a number outside the table, so an odd locale answer leaves the current
  // pattern in place.
  if (GXGetLocaleInfo(GX_LOCALE_ICURRENCY, s))
    SetPositiveFormat(std::atoi(s));
  if (GXGetLocaleInfo(GX_LOCALE_SMONGROUPING, s))
    m_strGrouping = s;
  // The clamp bounds the text length that a locale answer can cause.
  if (GXGetLocaleInfo(GX_LOCALE_ICURRDIGITS, s))
    m_nFractionDigits = std::clamp(std::atoi(s), 0, (int)GX_CURRENCY_MAX_DIGITS);
  if (GXGetLocaleInfo(GX_LOCALE_INEGCURR, s))
    SetNegativeFormat(std::atoi(s));
  if (GXGetLocaleInfo(GX_LOCALE_SMONTHOUSANDSEP, s))
    m_cThousandSep = s[0];
  if (GXGetLocaleInfo(GX_LOCALE_SMONDECIMALSEP, s))
    m_cDecimalSep = s[0];
  if (GXGetLocaleInfo(GX_LOCALE_ILZERO, s))
    m_bLeadingZero = std::atoi(s);
}

BOOL CGXBCurrencyFormat::SetFillChar(char c) {
  // A digit would pad the amount with value, a sign character would make it read back negative.
  if ((IsDigit(c) && c != '0') || IsSignChar(c))
    return FALSE;
  m_cFillChar = c;
  return TRUE;
}

void CGXBCurrencyFormat::SetPositiveFormat(int n) {
  if (n >= 0 && n < GX_CURRENCY_POSITIVE_FORMATS)
    m_nPositiveFormat = n;
}

void CGXBCurrencyFormat::SetNegativeFormat(int n) {
  if (n >= 0 && n < GX_CURRENCY_NEGATIVE_FORMATS)
    m_nNegativeFormat = n;
}

// The index is checked again here because the pattern fields are public and can be set without the
// range-checked setters.
void CGXBCurrencyFormat::GetPattern(BOOL bNegative, CString& sPrefix, CString& sSuffix) const {
  const int n = bNegative ? m_nNegativeFormat : m_nPositiveFormat;
  const int nCount = bNegative ? GX_CURRENCY_NEGATIVE_FORMATS : GX_CURRENCY_POSITIVE_FORMATS;
  const Pattern& p = (bNegative ? kNegative : kPositive)[n >= 0 && n < nCount ? n : 0];
  sPrefix = Expand(p.pszPrefix, m_strSymbol);
  sSuffix = Expand(p.pszSuffix, m_strSymbol);
}

// A format built without the locale keeps the label's symbol at "$" on every machine. The index
// goes straight into the field, so a bad one falls to entry 0 in GetPattern.
CString CGXBCurrencyFormat::PatternLabel(BOOL bNegative, int nIndex) {
  CGXBCurrencyFormat f;
  if (bNegative)
    f.m_nNegativeFormat = nIndex;
  else
    f.m_nPositiveFormat = nIndex;
  CString sPrefix, sSuffix;
  f.GetPattern(bNegative, sPrefix, sSuffix);
  return sPrefix + "1" + sSuffix;
}

// One label per line in table order, with no newline at the end, so a line's position is its
// pattern index.
CString CGXBCurrencyFormat::PatternChoices(BOOL bNegative) {
  CString s;
  const int nCount = bNegative ? GX_CURRENCY_NEGATIVE_FORMATS : GX_CURRENCY_POSITIVE_FORMATS;
  for (int i = 0; i < nCount; ++i) {
    if (i > 0)
      s += '\n';
    s += PatternLabel(bNegative, i);
  }
  return s;
}

// Searches from the end and gives -1 when the character is absent. A null ch stands for the
// format's own separator.
int CGXBCurrencyFormat::FindDecimalSeparator(const CString& sText, char ch) const {
  return sText.ReverseFind(ch != '\0' ? ch : m_cDecimalSep);
}

// Finds the amount from its right end: the last digit in the text closes the span, then the walk
// goes left over digits and separators until something else stops it. In "$1,234.50-" the span is
// "1,234.50", from 1 to 8. Both positions are inclusive, and stay -1 when there is no digit.
BOOL CGXBCurrencyFormat::FindNumberSpan(const CString& sText, int& nFirst, int& nLast) const {
  nFirst = nLast = -1;
  for (int i = sText.GetLength() - 1; i >= 0 && nLast < 0; --i)
    if (IsDigit(sText[i]))
      nLast = i;
  if (nLast < 0)
    return FALSE;
  nFirst = nLast;
  const char cDecimal = ShownDecimalSep();
  BOOL bPassedSep = FALSE;
  for (int i = nLast - 1; i >= 0; --i) {
    const char c = sText[i];
    if (IsDigit(c)) {
      // A decimal separator counts only once and only before any grouping separator has been
      // passed, since the walk comes from the fraction side. Moving nFirst onto it lets ".50" keep
      // its point.
      nFirst = i;
    } else if (c == cDecimal && !bPassedSep) {
      nFirst = i;
      bPassedSep = TRUE;
    } else if (c == m_cThousandSep && c != '\0') {
      nFirst = i;
      bPassedSep = TRUE;
    } else {
      break;
    }
  }
  return TRUE;
}

// Returns the absolute value, with the sign only in bNegative. Blank text is a valid zero, while
// text without a digit or with just one kind of bracket fails.
BOOL CGXBCurrencyFormat::ParseValue(const CString& sTextIn, double& dValue, BOOL& bNegative) const {
  bNegative = FALSE;
  dValue = 0.0;
  CString sText = sTextIn;
  sText.TrimLeft();
  sText.TrimRight();
  if (sText.IsEmpty())
    return TRUE;
  const BOOL bOpen = sText.Find('(') >= 0, bClose = sText.Find(')') >= 0;
  if (bOpen != bClose)
    return FALSE;
  bNegative = bOpen;
  int nFirst, nLast;
  if (!FindNumberSpan(sText, nFirst, nLast))
    return FALSE;
  // A minus counts on either side of the span, since the negative patterns place it before or
  // after the amount, and even beyond the symbol.
  if (sText.Left(nFirst).Find('-') >= 0 || sText.Mid(nLast + 1).Find('-') >= 0)
    bNegative = TRUE;
  const CString sNumber = sText.Mid(nFirst, nLast - nFirst + 1);
  const int nSep = FindDecimalSeparator(sNumber, ShownDecimalSep());
  std::string sInt, sFrac;
  // Grouping separators are dropped wherever they stand, without checking group sizes, so "1,234"
  // and "12,34" both give 1234.
  for (int i = 0; i < (nSep < 0 ? sNumber.GetLength() : nSep); ++i) {
    const char c = sNumber[i];
    if (m_cThousandSep != '\0' && c == m_cThousandSep)
      continue;
    if (!IsDigit(c))
      return FALSE;
    sInt += c;
  }
  for (int i = nSep + 1; nSep >= 0 && i < sNumber.GetLength(); ++i) {
    if (!IsDigit(sNumber[i]))
      return FALSE;
    sFrac += sNumber[i];
  }
  // Joined with the runtime's point because strtod expects that one: "1,234.5" becomes "1234.5"
  // when that point is a dot.
  const std::string sJoined = sInt + RuntimeDecimalPoint() + sFrac;
  dValue = std::strtod(sJoined.c_str(), nullptr);
  // More digits than an amount can hold are refused rather than shown as an endless value.
  if (!std::isfinite(dValue)) {
    dValue = 0.0;
    bNegative = FALSE;
    return FALSE;
  }
  return TRUE;
}

// Expects an absolute value; bNegative only chooses the pattern. The steps share p, the
// separator's index or -1, so each insertion or cut in front of it before grouping must also move
// p.
void CGXBCurrencyFormat::FormatValue(double dValue, CString& sOut, BOOL bNegative) const {
  // Any count below 0 is as unlimited as -1.
  const int nIntegerDigits = m_nIntegerDigits < 0 ? -1 : std::min(m_nIntegerDigits, (int)GX_CURRENCY_MAX_DIGITS);
  // Without rolling, the leading digits survive; with it, the cut further down keeps the trailing
  // ones. At a limit of 3, 12345.67 shows 123.67 or 345.67.
  if (!m_bRollDigits)
    dValue = GXCurrencyReduceDigits(dValue, nIntegerDigits);
  CString sPrefix, sSuffix;
  GetPattern(bNegative, sPrefix, sSuffix);

  CString sNum;
  sNum.Format("%.*f", std::clamp(m_nFractionDigits, 0, (int)GX_CURRENCY_MAX_DIGITS), dValue);
  std::string s = (LPCTSTR)sNum;
  // The first character is tested as well because rounding can lift the value: 0.999 with two
  // decimals prints "1.00" and must keep its 1.
  if (dValue < 1.0 && !m_bLeadingZero && !s.empty() && s[0] == '0')
    s.erase(0, 1);

  int p = (int)s.rfind(RuntimeDecimalPoint());
  if (p >= 0)
    s[p] = ShownDecimalSep();

  int nFill = 0;
  if (nIntegerDigits != -1) {
    int i = p >= 0 ? p : (int)s.size();
    if (i > nIntegerDigits) {
      const int nCut = i - std::max(nIntegerDigits, 0);
      s.erase(0, nCut);
      if (p >= 0)
        p -= nCut;
      i -= nCut;
    }
    // Places still missing up to the limit: 1234.50 with a limit of 8 leaves 4.
    nFill = nIntegerDigits - i;
  }
  // Filling first lets the fill characters be grouped too. With "0" as fill, those 4 places give
  // "00,001,234.50" here, but "00001,234.50" when filled after grouping.
  if (nFill > 0 && m_bFillBeforeGrouping) {
    s.insert(0, nFill, m_cFillChar);
    if (p >= 0)
      p += nFill;
  }

  int nGroup = 0;
  // Only the first number of the grouping text is used, so "3;0" means groups of three throughout.
  if (m_cThousandSep != '\0' && std::sscanf(m_strGrouping, "%i", &nGroup) == 1 && nGroup > 0) {
    // The separator's place as remembered: with no separator character shown a blank stands there.
    const int m = p >= 0 ? p : (int)s.size();
    // Working from right to left keeps the positions still to come valid. Stopping at 0 avoids a
    // leading separator: "123456" becomes "123,456".
    for (int nAt = m - nGroup; nAt > 0; nAt -= nGroup)
      s.insert(nAt, 1, m_cThousandSep);
  }
  if (nFill > 0 && !m_bFillBeforeGrouping)
    s.insert(0, nFill, m_cFillChar);

  sOut = sPrefix + CString(s.c_str(), (int)s.size()) + sSuffix;
}

// Lists the fields by hand, as does operator==; a new field must be added to both, while the copy
// constructor picks it up by itself.
CGXBCurrencyFormat& CGXBCurrencyFormat::operator=(const CGXBCurrencyFormat& o) {
  m_bLeadingZero = o.m_bLeadingZero;
  m_bDecimalLine = o.m_bDecimalLine;
  m_bRollDigits = o.m_bRollDigits;
  m_bFillBeforeGrouping = o.m_bFillBeforeGrouping;
  m_strSymbol = o.m_strSymbol;
  m_strGrouping = o.m_strGrouping;
  m_cThousandSep = o.m_cThousandSep;
  m_cDecimalSep = o.m_cDecimalSep;
  m_cFillChar = o.m_cFillChar;
  m_crBackground = o.m_crBackground;
  m_crNegative = o.m_crNegative;
  m_crPositive = o.m_crPositive;
  m_crDecimalLine = o.m_crDecimalLine;
  m_nColorFlags = o.m_nColorFlags;
  m_nPositiveFormat = o.m_nPositiveFormat;
  m_nNegativeFormat = o.m_nNegativeFormat;
  m_nIntegerDigits = o.m_nIntegerDigits;
  m_nFractionDigits = o.m_nFractionDigits;
  return *this;
}

BOOL CGXBCurrencyFormat::operator==(const CGXBCurrencyFormat& o) const {
  return m_bLeadingZero == o.m_bLeadingZero && m_bDecimalLine == o.m_bDecimalLine &&
         m_bRollDigits == o.m_bRollDigits && m_bFillBeforeGrouping == o.m_bFillBeforeGrouping &&
         m_strSymbol.Compare(o.m_strSymbol) == 0 && m_strGrouping.Compare(o.m_strGrouping) == 0 &&
         m_cThousandSep == o.m_cThousandSep && m_cDecimalSep == o.m_cDecimalSep &&
         m_cFillChar == o.m_cFillChar && m_crBackground == o.m_crBackground &&
         m_crNegative == o.m_crNegative && m_crPositive == o.m_crPositive &&
         m_crDecimalLine == o.m_crDecimalLine && m_nColorFlags == o.m_nColorFlags &&
         m_nPositiveFormat == o.m_nPositiveFormat && m_nNegativeFormat == o.m_nNegativeFormat &&
         m_nIntegerDigits == o.m_nIntegerDigits && m_nFractionDigits == o.m_nFractionDigits;
}

// --- the currency cell's format and value texts ---------------------------------------------------

namespace {

CString CurrencyAttr(const CGXStyle& style, WORD nId) {
  return style.HasUserAttribute(nId) ? style.GetCustomAttr(nId).GetValue() : CString();
}

}  // namespace

// Changes only what the style carries, so f should already hold its defaults or locale values.
void GXApplyCurrencyStyle(const CGXStyle& style, CGXBCurrencyFormat& f) {
  CString s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_ATTRIBUTES);
  if (!s.IsEmpty()) {
    // A text of the wrong length is replaced whole: leading zero and decimal line on, blank fill.
    // The fourth character is not used here.
    if (s.GetLength() != 4)
      s = "11 1";
    f.m_bLeadingZero = s[0] != '0';
    f.m_bDecimalLine = s[1] != '0';
    f.SetFillChar(s[2]);
  }
  if (!(s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_POSITIVE)).IsEmpty())
    f.SetPositiveFormat(std::atoi(s));
  if (!(s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_NEGATIVE)).IsEmpty())
    f.SetNegativeFormat(std::atoi(s));
  if (!(s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_INTEGERDIGITS)).IsEmpty())
    f.m_nIntegerDigits = std::atoi(s) < 0 ? -1 : std::min(std::atoi(s), (int)GX_CURRENCY_MAX_DIGITS);
  if (!(s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_FRACTIONDIGITS)).IsEmpty())
    f.m_nFractionDigits = std::clamp(std::atoi(s), 0, (int)GX_CURRENCY_MAX_DIGITS);
  // Tests for the attribute itself rather than for text, so a present but empty symbol removes the
  // symbol instead of leaving the earlier one.
  if (style.HasUserAttribute(GX_IDS_UA_CURRENCY_SYMBOL)) {
    s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_SYMBOL);
    // A symbol with a digit or a sign character in it would be read back as part of the amount or
    // its sign: it is not taken.
    BOOL bUsable = TRUE;
    for (int i = 0; i < s.GetLength(); ++i)
      bUsable = bUsable && !IsDigit(s[i]) && !IsSignChar(s[i]);
    if (!s.IsEmpty() && s[0] == '0')
      f.m_strSymbol.Empty();
    else if (bUsable)
      f.m_strSymbol = s;
  }
  if (!(s = CurrencyAttr(style, GX_IDS_UA_CURRENCY_SEPARATORS)).IsEmpty()) {
    // A digit, a sign or a bracket as a separator would be read back as part of the amount or its
    // sign: such a pair counts as a wrong one.
    auto unusable = [](char c) { return IsDigit(c) || IsSignChar(c); };
    if (s.GetLength() != 2 || (s[0] != '0' && unusable(s[0])) || unusable(s[1]))
      s = ",.";
    // The first character is the grouping separator, the second the decimal one: ".," shows
    // 1.234,50 and "0," shows 1234,50.
    f.m_cThousandSep = s[0] == '0' ? '\0' : s[0];
    f.m_cDecimalSep = s[1];
  }
}

CString GXCurrencyValueText(double dValue, BOOL bNegative, int nFractionDigits) {
  CString s;
  s.Format("%.*f", std::clamp(nFractionDigits, 0, (int)GX_CURRENCY_MAX_DIGITS), bNegative ? -dValue : dValue);
  return s;
}

// The locale is loaded before the style so that the style wins. With "," and "." as separators and
// two decimals, "($1,234.50)" becomes "-1234.50". On failure sText keeps what was typed.
BOOL GXCurrencyTextToValue(const CGXStyle& style, CString& sText) {
  if (sText.IsEmpty())
    return TRUE;
  CGXBCurrencyFormat f(TRUE);
  GXApplyCurrencyStyle(style, f);
  double d = 0;
  BOOL bNegative = FALSE;
  if (!f.ParseValue(sText, d, bNegative))
    return FALSE;
  sText = GXCurrencyValueText(d, bNegative, f.m_nFractionDigits);
  return TRUE;
}

void GXAddCurrencyUserAttributes(CGXStylesMap* pStylesMap) {
  // Its four characters: leading zero and decimal line (digits), the fill character (any) and the
  // button (a digit), so that whatever the mask lets through has the length the cell reads.
  CGXStyle mask;
  mask.SetControl(52535);
  mask.SetCustomAttr(GX_IDS_UA_INPUTMASK, "##&#");
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_ATTRIBUTES, &mask);
  CGXStyle choice;
  choice.SetControl(52532);
  choice.SetChoiceText(CGXBCurrencyFormat::PatternChoices(FALSE));
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_POSITIVE, &choice);
  choice.SetChoiceText(CGXBCurrencyFormat::PatternChoices(TRUE));
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_NEGATIVE, &choice);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_INTEGERDIGITS);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_FRACTIONDIGITS);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_SYMBOL);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CURRENCY_SEPARATORS);
}
