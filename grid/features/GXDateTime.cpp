// Calendar arithmetic, strftime-style formatting and the reading of typed dates (GXDateTime.h).
#include "GXDateTime.h"
#include "GXCivilDate.h"
#include "GXLocale.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Day 0 of the serial dates, 30 December 1899, in days since 1970.
const long kSerialEpoch = -25569;

BOOL ValidParts(const GXDateParts& p) {
  return p.nYear >= 100 && p.nYear <= 9999 && p.nMonth >= 1 && p.nMonth <= 12 && p.nDay >= 1 &&
         p.nDay <= GXDaysInMonth(p.nYear, p.nMonth) && p.nHour >= 0 && p.nHour <= 23 && p.nMinute >= 0 &&
         p.nMinute <= 59 && p.nSecond >= 0 && p.nSecond <= 59;
}

int DayOfWeek(const GXDateParts& p) {
  long days = GXDaysFromCivil(p.nYear, p.nMonth, p.nDay);  // 1 January 1970 was a Thursday
  return (int)(((days % 7) + 7 + 4) % 7);
}

}  // namespace

BOOL GXDateFromSerial(double dSerial, GXDateParts& parts) {
  parts = GXDateParts();
  if (!(dSerial >= GX_MIN_DATE && dSerial < GX_MAX_DATE))
    return FALSE;
  double dDays = std::trunc(dSerial);
  long nSeconds = (long)std::floor(std::fabs(dSerial - dDays) * 86400.0 + 0.5);
  long nDays = (long)dDays;
  if (nSeconds >= 86400) {
    // Rounded up to the next midnight: the next day of the calendar, for either sign.
    nSeconds = 0;
    ++nDays;
  }
  GXCivilFromDays(nDays + kSerialEpoch, parts.nYear, parts.nMonth, parts.nDay);
  if (parts.nYear > 9999) {
    parts = GXDateParts();
    return FALSE;
  }
  parts.nHour = (int)(nSeconds / 3600);
  parts.nMinute = (int)(nSeconds / 60 % 60);
  parts.nSecond = (int)(nSeconds % 60);
  return TRUE;
}

BOOL GXSerialFromDate(const GXDateParts& parts, double& dSerial) {
  if (!ValidParts(parts))
    return FALSE;
  double dDays = (double)(GXDaysFromCivil(parts.nYear, parts.nMonth, parts.nDay) - kSerialEpoch);
  double dTime = (parts.nHour * 3600.0 + parts.nMinute * 60.0 + parts.nSecond) / 86400.0;
  dSerial = dDays < 0 ? dDays - dTime : dDays + dTime;
  return TRUE;
}

CString GXFormatDateParts(const GXDateParts& p, LPCTSTR pszFormat) {
  CString s;
  char buf[64];
  for (const char* q = pszFormat; *q != '\0'; ++q) {
    if (*q != '%' || q[1] == '\0') {
      s += *q;
      continue;
    }
    const int nMonth = p.nMonth >= 1 && p.nMonth <= 12 ? p.nMonth - 1 : 0;
    buf[0] = '\0';
    switch (*++q) {
      case 'a':
        std::snprintf(buf, sizeof buf, "%.3s", kDayNames[DayOfWeek(p)]);
        break;
      case 'A':
        std::snprintf(buf, sizeof buf, "%s", kDayNames[DayOfWeek(p)]);
        break;
      case 'b':
        std::snprintf(buf, sizeof buf, "%.3s", kMonthNames[nMonth]);
        break;
      case 'B':
        std::snprintf(buf, sizeof buf, "%s", kMonthNames[nMonth]);
        break;
      case 'c':
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", p.nMonth, p.nDay, p.nYear % 100, p.nHour,
                      p.nMinute, p.nSecond);
        break;
      case 'd':
        std::snprintf(buf, sizeof buf, "%02d", p.nDay);
        break;
      case 'H':
        std::snprintf(buf, sizeof buf, "%02d", p.nHour);
        break;
      case 'I':
        std::snprintf(buf, sizeof buf, "%02d", p.nHour % 12 == 0 ? 12 : p.nHour % 12);
        break;
      case 'j': {
        int nDay = p.nDay;
        for (int m = 1; m < p.nMonth; ++m)
          nDay += GXDaysInMonth(p.nYear, m);
        std::snprintf(buf, sizeof buf, "%03d", nDay);
        break;
      }
      case 'm':
        std::snprintf(buf, sizeof buf, "%02d", p.nMonth);
        break;
      case 'M':
        std::snprintf(buf, sizeof buf, "%02d", p.nMinute);
        break;
      case 'p':
        std::snprintf(buf, sizeof buf, "%s", p.nHour < 12 ? "AM" : "PM");
        break;
      case 'S':
        std::snprintf(buf, sizeof buf, "%02d", p.nSecond);
        break;
      case 'x':
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", p.nMonth, p.nDay, p.nYear % 100);
        break;
      case 'X':
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.nHour, p.nMinute, p.nSecond);
        break;
      case 'y':
        std::snprintf(buf, sizeof buf, "%02d", p.nYear % 100);
        break;
      case 'Y':
        std::snprintf(buf, sizeof buf, "%d", p.nYear);
        break;
      case '%':
        std::snprintf(buf, sizeof buf, "%%");
        break;
      default:
        std::snprintf(buf, sizeof buf, "%%%c", *q);
        break;
    }
    s += buf;
  }
  return s;
}

BOOL GXFormatLocaleDateTime(double dSerial, CString& sText) {
  GXDateParts p;
  if (!GXDateFromSerial(dSerial, p))
    return FALSE;
  const BOOL bDayZero = p.nYear == 1899 && p.nMonth == 12 && p.nDay == 30;
  const BOOL bMidnight = p.nHour == 0 && p.nMinute == 0 && p.nSecond == 0;
  // The user's locale writes the date and the time where the window system tells its forms.
  if (CGXLocalePlatform* pLocale = GXGetLocalePlatform()) {
    CString sDate, sTime;
    // Day 0 is a time alone, midnight of another day a date alone.
    const BOOL bDate = !bDayZero, bTime = bDayZero || !bMidnight;
    if ((!bDate || pLocale->FormatDate(p, sDate)) && (!bTime || pLocale->FormatTime(p, sTime))) {
      sText = bDayZero ? sTime : bMidnight ? sDate : sDate + " " + sTime;
      return TRUE;
    }
  }
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%d/%d/%d", p.nMonth, p.nDay, p.nYear);
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", p.nHour % 12 == 0 ? 12 : p.nHour % 12, p.nMinute, p.nSecond,
                p.nHour < 12 ? "AM" : "PM");
  if (bDayZero)
    sText = time;
  else if (bMidnight)
    sText = date;
  else
    sText = CString(date) + " " + time;
  return TRUE;
}

// --- reading ------------------------------------------------------------------------------------

namespace {

struct Token {
  enum Kind { number, month, ampm, sep } kind;
  long nValue;  // the number, the month 1-12, 0 AM / 1 PM, or the separator character
  int nDigits;
};

// Splits the text into numbers, month names, AM/PM markers and the separators / - . : ; blanks and
// commas separate without a token. FALSE on any other character or word.
BOOL Tokenize(const char* psz, std::vector<Token>& tokens) {
  const char* q = psz;
  while (*q != '\0') {
    unsigned char c = (unsigned char)*q;
    if (c == ' ' || c == '\t' || c == ',') {
      ++q;
    } else if (std::isdigit(c)) {
      long n = 0;
      int nDigits = 0;
      while (std::isdigit((unsigned char)*q)) {
        if (nDigits < 9)
          n = n * 10 + (*q - '0');
        ++nDigits;
        ++q;
      }
      if (nDigits > 4)
        return FALSE;
      tokens.push_back({Token::number, n, nDigits});
    } else if (std::isalpha(c)) {
      const char* start = q;
      while (std::isalpha((unsigned char)*q))
        ++q;
      CString word(start, (int)(q - start));
      word.MakeUpper();
      if (word == "AM" || word == "A" || word == "PM" || word == "P") {
        tokens.push_back({Token::ampm, word[0] == 'P' ? 1L : 0L, 0});
        continue;
      }
      int nMonth = 0;
      for (int m = 0; m < 12 && nMonth == 0; ++m) {
        CString full(kMonthNames[m]);
        full.MakeUpper();
        // The full name or any start of it of three letters or more ("Sept" included).
        if (word.GetLength() >= 3 && word.GetLength() <= full.GetLength() && full.Left(word.GetLength()) == word)
          nMonth = m + 1;
      }
      if (nMonth == 0)
        return FALSE;
      tokens.push_back({Token::month, nMonth, 0});
    } else if (c == '/' || c == '-' || c == '.' || c == ':') {
      tokens.push_back({Token::sep, (long)c, 0});
      ++q;
    } else {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL IsSep(const std::vector<Token>& t, size_t i, char c) {
  return i < t.size() && t[i].kind == Token::sep && t[i].nValue == c;
}
BOOL IsNumber(const std::vector<Token>& t, size_t i) { return i < t.size() && t[i].kind == Token::number; }

// Takes the time (h:mm, h:mm:ss, either with AM/PM) out of the tokens into the fields.
BOOL TakeTime(std::vector<Token>& t, GXDateParts& p, BOOL& bFound) {
  bFound = FALSE;
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (!(IsNumber(t, i) && IsSep(t, i + 1, ':') && IsNumber(t, i + 2)))
      continue;
    size_t end = i + 3;
    long h = t[i].nValue, m = t[i + 2].nValue, s = 0;
    if (t[i + 2].nDigits != 2)
      return FALSE;
    if (IsSep(t, end, ':')) {
      if (!IsNumber(t, end + 1) || t[end + 1].nDigits != 2)
        return FALSE;
      s = t[end + 1].nValue;
      end += 2;
    }
    if (end < t.size() && t[end].kind == Token::ampm) {
      if (h < 1 || h > 12)
        return FALSE;
      h = t[end].nValue == 1 ? (h == 12 ? 12 : h + 12) : (h == 12 ? 0 : h);
      ++end;
    }
    if (h > 23 || m > 59 || s > 59)
      return FALSE;
    p.nHour = (int)h;
    p.nMinute = (int)m;
    p.nSecond = (int)s;
    t.erase(t.begin() + (long)i, t.begin() + (long)end);
    bFound = TRUE;
    return TRUE;
  }
  return TRUE;
}

int WidenYear(const Token& t) {
  if (t.nDigits <= 2)
    return (int)(t.nValue < 30 ? 2000 + t.nValue : 1900 + t.nValue);
  return (int)t.nValue;
}

// Three items, numbers or one month name, separated by one kind of date separator or by blanks.
BOOL TakeDate(const std::vector<Token>& t, GXDateParts& p) {
  std::vector<Token> items;
  int nSep = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Token::sep) {
      if (t[i].nValue == ':' || (nSep != 0 && nSep != t[i].nValue) || i == 0 || t[i - 1].kind == Token::sep)
        return FALSE;
      nSep = (int)t[i].nValue;
    } else if (t[i].kind == Token::ampm) {
      return FALSE;
    } else {
      items.push_back(t[i]);
    }
  }
  if (!t.empty() && t.back().kind == Token::sep)
    return FALSE;
  if (items.size() != 3)
    return FALSE;
  long y, m, d;
  if (items[0].kind == Token::month) {
    if (items[1].kind != Token::number || items[2].kind != Token::number)
      return FALSE;
    m = items[0].nValue, d = items[1].nValue, y = WidenYear(items[2]);
  } else if (items[1].kind == Token::month) {
    if (items[2].kind != Token::number)
      return FALSE;
    d = items[0].nValue, m = items[1].nValue, y = WidenYear(items[2]);
  } else if (items[2].kind == Token::month) {
    return FALSE;
  } else if (items[0].nDigits >= 3) {
    y = WidenYear(items[0]), m = items[1].nValue, d = items[2].nValue;
  } else {
    // Three numbers stand in the order of the locale's short date.
    switch (GXLocaleDateOrder()) {
      case GX_DATE_DMY:
        d = items[0].nValue, m = items[1].nValue, y = WidenYear(items[2]);
        break;
      case GX_DATE_YMD:
        y = WidenYear(items[0]), m = items[1].nValue, d = items[2].nValue;
        break;
      default:
        m = items[0].nValue, d = items[1].nValue, y = WidenYear(items[2]);
        break;
    }
  }
  p.nYear = (int)y;
  p.nMonth = (int)m;
  p.nDay = (int)d;
  return TRUE;
}

}  // namespace

BOOL GXParseDateTimeText(LPCTSTR pszText, GXDateParts& parts) {
  parts = GXDateParts();
  std::vector<Token> tokens;
  if (pszText == nullptr || !Tokenize(pszText, tokens) || tokens.empty())
    return FALSE;
  GXDateParts p;
  BOOL bTime = FALSE;
  if (!TakeTime(tokens, p, bTime))
    return FALSE;
  if (tokens.empty()) {
    if (!bTime)
      return FALSE;
    p.nYear = 1899, p.nMonth = 12, p.nDay = 30;
  } else if (!TakeDate(tokens, p)) {
    return FALSE;
  }
  if (!ValidParts(p))
    return FALSE;
  parts = p;
  return TRUE;
}
