// Number formats of the grid's cells and the reading of typed numbers (GXNumberFormattingImp.h).
// The texts are the same in every build: exponents carry at least two digits (the C library's
// form, also where the platform's printf writes three), and the locale forms are the grid's pinned
// locale (GXDateTime.h).
#include "GXNumberFormattingImp.h"

#include "GXLocale.h"

#include "GXDateTime.h"
#include "GXGridState.h"
#include "GXStyle.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// printf of one double into a string of any length.
CString PrintDouble(const char* pszFormat, double d) {
  int n = std::snprintf(nullptr, 0, pszFormat, d);
  if (n < 0)
    return CString();
  std::vector<char> buf((size_t)n + 1);
  std::snprintf(buf.data(), buf.size(), pszFormat, d);
  return CString(buf.data());
}

// "1.5e+003" of a printf that writes three exponent digits becomes "1.5e+03".
CString NormaliseExponent(const CString& s) {
  int e = s.FindOneOf("eE");
  if (e < 0 || e + 1 >= s.GetLength() || (s[e + 1] != '+' && s[e + 1] != '-'))
    return s;
  if (s.GetLength() - (e + 2) == 3 && s[e + 2] == '0')
    return s.Left(e + 2) + s.Mid(e + 3);
  return s;
}

CString PrintWithPlaces(const char* pszLetter, UINT nPlaces, double d) {
  char format[16];
  std::snprintf(format, sizeof format, "%%.%u%s", nPlaces, pszLetter);
  return NormaliseExponent(PrintDouble(format, d));
}

// The digits before the first point grouped by threes from the right.
CString Group(const CString& s) {
  int nPoint = s.Find('.');
  int nInt = nPoint < 0 ? s.GetLength() : nPoint;
  CString out;
  for (int i = 0; i < nInt; ++i) {
    out += s[i];
    int nLeft = nInt - 1 - i;
    if (nLeft > 0 && nLeft % 3 == 0 && std::isdigit((unsigned char)s[i]))
      out += ',';
  }
  return out + s.Mid(nInt);
}

CString GroupedMagnitude(double d, UINT nPlaces) { return Group(PrintWithPlaces("lf", nPlaces, std::fabs(d))); }

CString Fraction(double d, UINT nPlaces) {
  if (nPlaces < 1 || nPlaces > 6)
    nPlaces = 3;
  const double a = std::fabs(d);
  long long den = 1;
  for (UINT i = 0; i < nPlaces + 2; ++i)
    den *= 10;
  long long num = (long long)((a - std::floor(a)) * (double)den);
  static const int kPrimes[12] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (int prime : kPrimes) {
    if (std::sqrt((double)den) < prime)
      break;
    while (num % prime == 0 && den % prime == 0) {
      num /= prime;
      den /= prime;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, " %lld/%lld", num, den);
  CString s = buf;
  // The whole part is printed as a double: a value past the int range keeps its digits.
  if (a >= 1)
    s = PrintDouble("%.0f", std::floor(a)) + s;
  return (d < 0 ? "-" : " ") + s;
}

// The number in the user's locale's form; without the window system's locale the United States
// form: grouped, two places, "-" in front of a negative one.
CString LocaleNumber(double d) {
  CString sPlain = PrintDouble("%.14g", d);
  CString sLocal;
  if (CGXLocalePlatform* pLocale = GXGetLocalePlatform())
    if (pLocale->FormatNumber(sPlain, sLocal) && !sLocal.IsEmpty())
      return sLocal;
  double v = std::strtod(sPlain, nullptr);
  CString s = GroupedMagnitude(v, 2);
  if (v < 0 && s.FindOneOf("123456789") >= 0)
    s = "-" + s;
  return s;
}

BOOL DateText(double d, const char* pszFormat, CString& s) {
  GXDateParts p;
  if (!GXDateFromSerial(d, p))
    return FALSE;
  s = GXFormatDateParts(p, pszFormat);
  return TRUE;
}

}  // namespace

CString GXFormatNumber(double d, LPCTSTR pszText, UINT nFormat, UINT nPlaces) {
  CString s;
  switch (nFormat) {
    case GX_FMT_DEFAULT:
    case GX_FMT_TEXT:
    case GX_FMT_USER1:
    case GX_FMT_USER2:
    case GX_FMT_USER3:
    case GX_FMT_USER4:
      return pszText;
    case GX_FMT_HIDDEN:
      return CString();
    case GX_FMT_SCIENTIFIC:
      return PrintWithPlaces("le", nPlaces, d);
    case GX_FMT_FIXED:
      return PrintWithPlaces("lf", nPlaces, d);
    case GX_FMT_GEN:
      return PrintWithPlaces("lg", nPlaces, d);
    case GX_FMT_DOLLARS:
      return d < 0 ? "($" + GroupedMagnitude(d, nPlaces) + ")" : "$" + GroupedMagnitude(d, nPlaces) + " ";
    case GX_FMT_COMMA:
      return d < 0 ? "(" + GroupedMagnitude(d, nPlaces) + ")" : GroupedMagnitude(d, nPlaces) + " ";
    case GX_FMT_COMMA_SPACED:
      return d < 0 ? "(" + GroupedMagnitude(d, nPlaces) + ")" : " " + GroupedMagnitude(d, nPlaces) + " ";
    case GX_FMT_HEX: {
      // Truncated toward zero into 32 bits; a value beyond them stops at their edge.
      double t = std::isnan(d) ? 0 : std::trunc(d);
      long long n = t >= (double)INT_MAX ? INT_MAX : t <= (double)INT_MIN ? INT_MIN : (long long)t;
      s.Format("0x%llX", n < 0 ? -n : n);
      return s;
    }
    case GX_FMT_LOGIC:
      if (!(d >= 0 && d < 2))
        return "?";
      return d < 1 ? "0" : "1";
    case GX_FMT_PERCENT:
      // The same words for a percentage past the double range in either direction.
      if (!(d < 1.7976931348623156e306) || !std::isfinite(d * 100))
        return " Percent! ";
      return PrintWithPlaces("lf", nPlaces, d * 100) + "%";
    case GX_FMT_FRACTION:
      return std::isfinite(d) ? Fraction(d, nPlaces) : CString(pszText);
    case GX_FMT_NUMBER_LOCALE: {
      if (!std::isfinite(d))
        return GXFormatNumber(d, pszText, GX_FMT_COMMA, nPlaces);
      s = LocaleNumber(d);
      if (!s.IsEmpty() && std::isdigit((unsigned char)s[s.GetLength() - 1]))
        s += " ";
      return s;
    }
    case GX_FMT_DATE:
      return GXFormatLocaleDateTime(std::trunc(d), s) ? s : CString(pszText);
    case GX_FMT_TIME:
      return GXFormatLocaleDateTime(std::fmod(d, 1.0), s) ? s : CString(pszText);
    case GX_FMT_DATETIME:
      return GXFormatLocaleDateTime(d, s) ? s : CString(pszText);
    default:
      break;
  }
  static const struct {
    UINT nFormat;
    const char* pszFormat;
  } kDateFormats[] = {{GX_FMT_DAY_MONTH_YEAR, "%d-%b-%y"}, {GX_FMT_DAY_MONTH, "%d-%b"},
                      {GX_FMT_MONTH_YEAR, "%b-%y"},        {GX_FMT_INTL_DATE, "%d.%m.%Y"},
                      {GX_FMT_ISO8061_DATE, "%Y-%m-%d"},   {GX_FMT_TIME_HM_AMPM, "%I:%M %p"},
                      {GX_FMT_TIME_HMS_AMPM, "%I:%M:%S %p"}, {GX_FMT_TIME_HM, "%H:%M"}};
  for (const auto& f : kDateFormats) {
    if (f.nFormat == nFormat)
      return DateText(d, f.pszFormat, s) ? s : CString(pszText);
  }
  return " Format? ";
}

CString& CGXNumberFormattingImp::FormatValue(CString& sResult, const CGXStyle& style, LPCTSTR pszValue,
                                             UINT nValueType, int nUnused1, int nUnused2) {
  (void)nUnused1, (void)nUnused2;
  if (pszValue == nullptr) {
    pszValue = style.GetValueRef();
    nValueType = style.GetValueType();
  }
  if (!style.GetInclude(CGXStyle::gxFormat)) {
    sResult = pszValue;
    return sResult;
  }
  UINT nFormat = style.GetNumberFormat();
  if (nFormat == GX_FMT_HIDDEN) {
    sResult.Empty();
    return sResult;
  }
  if (nValueType != CGXStyle::valueNumber)
    nFormat = GX_FMT_TEXT;
  // Taken by hand before the call: the text may be the result string itself.
  CString sText = pszValue;
  sResult = GXFormatNumber(std::atof(sText), sText, nFormat, style.GetDecimalPlaces());
  return sResult;
}

BOOL CGXNumberFormattingImp::ParseNumber(LPCTSTR pszText, double& dValue, UINT* pnFormat, UINT* pnPlaces) {
  if (pszText == nullptr)
    return FALSE;
  const char* q = pszText;
  while (*q == ' ')
    ++q;
  BOOL bParen = FALSE, bDollar = FALSE;
  if (*q == '(') {
    bParen = TRUE;
    ++q;
  }
  if (*q == '$') {
    bDollar = TRUE;
    ++q;
  }
  CString sCopy;
  int nSeparators = 0, nSeparatorPos[20];
  int nPoint = -1, nExponent = -1, nClose = -1, nEnd = -1;
  int nDigits = 0, nDecimals = 0;
  int nPos = 0;
  for (; q[nPos] != '\0'; ++nPos) {
    if (nPos > 256)
      return FALSE;
    const char c = q[nPos];
    if (c == ',') {
      if (nSeparators == 19)
        return FALSE;
      nSeparatorPos[nSeparators++] = nPos;
    } else if (c == '.') {
      if (nPoint >= 0)
        return FALSE;
      nPoint = nPos;
      sCopy += c;
    } else if (c == 'e' || c == 'E') {
      if (nExponent >= 0 || bParen)
        return FALSE;
      nExponent = nPos;
      sCopy += c;
    } else if (c == '+' || c == '-') {
      if (bParen)
        return FALSE;
      sCopy += c;
    } else if (std::isdigit((unsigned char)c)) {
      sCopy += c;
      if (nExponent < 0) {
        ++nDigits;
        if (nPoint >= 0)
          ++nDecimals;
      }
    } else if (c == ')' && bParen) {
      if (q[nPos + 1] != '\0')
        return FALSE;
      nClose = nPos;
      sCopy += c;
    } else if (c == ' ') {
      for (int i = nPos; q[i] != '\0'; ++i)
        if (q[i] != ' ')
          return FALSE;
      break;
    } else {
      return FALSE;
    }
  }
  nEnd = nPos;
  if (nSeparators > 0) {
    // Trailing blanks are not positions of the number: the end is where the blanks begin.
    const int nRef = nPoint >= 0 ? nPoint : nClose >= 0 ? nClose : nExponent >= 0 ? nExponent : nEnd;
    for (int i = 0; i < nSeparators; ++i)
      if (nSeparatorPos[i] >= nRef || (nRef - nSeparatorPos[i]) % 4 != 0)
        return FALSE;
  }
  if (sCopy.IsEmpty())
    return FALSE;
  if (sCopy.GetLength() == 1 && !std::isdigit((unsigned char)sCopy[0]))
    return FALSE;
  const char* pszCopy = sCopy;
  char* pStop = nullptr;
  double d = std::strtod(pszCopy, &pStop);
  if (bParen) {
    if (*pStop != ')')
      return FALSE;
    ++pStop;
  }
  // A number past the double range is not one the grid can show or compute with.
  if (pStop == pszCopy || *pStop != '\0' || !std::isfinite(d))
    return FALSE;
  if (bParen)
    d = -d;
  if (nDecimals > 15)
    nDecimals = 15;
  if (nDigits > 16)
    nDigits = 16;
  dValue = d;
  if (pnFormat != nullptr && pnPlaces != nullptr) {
    if (nExponent >= 0) {
      *pnFormat = GX_FMT_SCIENTIFIC;
      *pnPlaces = nDigits > 0 ? (UINT)(nDigits - 1) : 0;
    } else {
      *pnFormat = bDollar ? GX_FMT_DOLLARS : (nSeparators == 0 && !bParen) ? GX_FMT_FIXED : GX_FMT_COMMA;
      *pnPlaces = (UINT)nDecimals;
    }
  }
  return TRUE;
}

void InstallNumberFormattingImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pNumberFormattingImp != nullptr)
    return;
  CGXNumberFormattingImp* p = new CGXNumberFormattingImp;
  pState->m_pNumberFormattingImp = p;
  pState->AddAppAutoDelete(p);
}
