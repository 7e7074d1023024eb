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
  BOOL bAfterBlank;  // a blank or a comma stands before it
};

// What the user's locale calls the months and the halves of the day, and the character between hours
// and minutes; the English names and ':' are understood besides.
struct LocaleWords {
  CString months[12];
  CString abbrevMonths[12];
  CString am, pm;
  char cTime = ':';
};

// A locale name without a trailing full stop (abbreviations carry one in some locales).
CString BareName(CString s) {
  s.TrimRight();
  int n = s.GetLength();
  while (n > 0 && s[n - 1] == '.')
    --n;
  return s.Left(n);
}

LocaleWords ReadLocaleWords() {
  LocaleWords w;
  for (int m = 0; m < 12; ++m) {
    w.months[m] = BareName(GXLocaleText(GX_LOCALE_SMONTHNAME1 + (UINT)m));
    w.abbrevMonths[m] = BareName(GXLocaleText(GX_LOCALE_SABBREVMONTHNAME1 + (UINT)m));
  }
  w.am = GXLocaleText(GX_LOCALE_S1159);
  w.pm = GXLocaleText(GX_LOCALE_S2359);
  w.am.TrimRight();
  w.pm.TrimRight();
  const CString sTime = GXLocaleText(GX_LOCALE_STIME);
  // A separator that is a digit or a blank could not be told from the numbers around it.
  if (!sTime.IsEmpty() && !std::isdigit((unsigned char)sTime[0]) && sTime[0] != ' ')
    w.cTime = sTime[0];
  return w;
}

// Letters of a word: those of the C locale and every byte of a multibyte or accented character.
BOOL IsWordByte(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

// Whether the text at psz begins with the name (ignoring case) and the name ends a word there.
BOOL StartsWithName(const char* psz, const CString& sName) {
  const int n = sName.GetLength();
  if (n == 0 || (int)std::strlen(psz) < n || CString(psz, n).CompareNoCase(sName) != 0)
    return FALSE;
  return !IsWordByte((unsigned char)sName[n - 1]) || !IsWordByte((unsigned char)psz[n]);
}

// The month a word names: a month's full name or abbreviation in the locale, or three letters or more
// of the start of its full name; the English names likewise. 0 for none.
int MonthOfWord(const CString& word, const LocaleWords& w) {
  for (int m = 0; m < 12; ++m) {
    const CString& full = w.months[m];
    if ((!full.IsEmpty() && word.CompareNoCase(full) == 0) ||
        (!w.abbrevMonths[m].IsEmpty() && word.CompareNoCase(w.abbrevMonths[m]) == 0) ||
        (word.GetLength() >= 3 && word.GetLength() <= full.GetLength() &&
         full.Left(word.GetLength()).CompareNoCase(word) == 0))
      return m + 1;
  }
  for (int m = 0; m < 12; ++m) {
    const CString full(kMonthNames[m]);
    // The full name or any start of it of three letters or more ("Sept" included).
    if (word.GetLength() >= 3 && word.GetLength() <= full.GetLength() &&
        full.Left(word.GetLength()).CompareNoCase(word) == 0)
      return m + 1;
  }
  return 0;
}

// Splits the text into numbers, month names, day halves and the separators / - . and the time
// separator (':' and the locale's); blanks and commas separate without a token. FALSE on any other
// character or word.
BOOL Tokenize(const char* psz, const LocaleWords& w, std::vector<Token>& tokens) {
  const char* q = psz;
  BOOL bBlank = TRUE;
  while (*q != '\0') {
    unsigned char c = (unsigned char)*q;
    if (c == ' ' || c == '\t' || c == ',') {
      ++q;
      bBlank = TRUE;
      continue;
    }
    const BOOL bAfterBlank = bBlank;
    bBlank = FALSE;
    // The locale's names of the day's halves may hold full stops ("a.m.").
    if (StartsWithName(q, w.am) || StartsWithName(q, w.pm)) {
      const BOOL bPm = StartsWithName(q, w.pm) && !(StartsWithName(q, w.am) && w.am.GetLength() > w.pm.GetLength());
      tokens.push_back({Token::ampm, bPm ? 1L : 0L, 0, bAfterBlank});
      q += bPm ? w.pm.GetLength() : w.am.GetLength();
      continue;
    }
    if (std::isdigit(c)) {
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
      tokens.push_back({Token::number, n, nDigits, bAfterBlank});
    } else if (IsWordByte(c)) {
      const char* start = q;
      while (IsWordByte((unsigned char)*q))
        ++q;
      const CString word(start, (int)(q - start));
      // A full stop that ends an abbreviated month ("janv.") belongs to the word.
      const int nMonth = MonthOfWord(word, w);
      if (nMonth != 0) {
        tokens.push_back({Token::month, nMonth, 0, bAfterBlank});
        continue;
      }
      if (word.CompareNoCase("AM") == 0 || word.CompareNoCase("A") == 0 || word.CompareNoCase("PM") == 0 ||
          word.CompareNoCase("P") == 0) {
        tokens.push_back({Token::ampm, (word[0] == 'P' || word[0] == 'p') ? 1L : 0L, 0, bAfterBlank});
        continue;
      }
      return FALSE;
    } else if (c == '/' || c == '-' || c == '.' || c == ':' || (char)c == w.cTime) {
      // The locale's own time separator reads as ':' unless dates use it too.
      const BOOL bDateSep = c == '/' || c == '-' || c == '.';
      tokens.push_back({Token::sep, (long)(bDateSep ? c : ':'), 0, bAfterBlank});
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

// Takes the time (h:mm, h:mm:ss, either with a day half) out of the tokens into the fields. A locale
// whose time separator is also a date separator ('.') has its times after a blank, or as the whole
// text when that cannot be a date (hours and minutes, or seconds too with a day half): "13.01.26"
// stays a date.
BOOL TakeTime(std::vector<Token>& t, GXDateParts& p, BOOL& bFound, char cTime) {
  bFound = FALSE;
  const BOOL bShared = cTime == '/' || cTime == '-' || cTime == '.';
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    const BOOL bColon = IsSep(t, i + 1, ':');
    if (!(IsNumber(t, i) && (bColon || (bShared && IsSep(t, i + 1, cTime))) && IsNumber(t, i + 2)))
      continue;
    const char cSep = bColon ? ':' : cTime;
    size_t end = i + 3;
    long h = t[i].nValue, m = t[i + 2].nValue, s = 0;
    BOOL bSeconds = FALSE, bHalf = FALSE, bShape = t[i + 2].nDigits == 2;
    if (IsSep(t, end, cSep)) {
      bShape = bShape && IsNumber(t, end + 1) && t[end + 1].nDigits == 2;
      s = bShape ? t[end + 1].nValue : 0;
      bSeconds = TRUE;
      end += 2;
    }
    if (end < t.size() && t[end].kind == Token::ampm) {
      bHalf = TRUE;
      ++end;
    }
    // With the shared separator a run of numbers that is no time is a date's.
    if (!bColon && !((i > 0 && t[i].bAfterBlank) || (i == 0 && end == t.size() && (!bSeconds || bHalf))))
      continue;
    if (!bShape)
      return FALSE;
    if (bHalf) {
      if (h < 1 || h > 12)
        return FALSE;
      h = t[end - 1].nValue == 1 ? (h == 12 ? 12 : h + 12) : (h == 12 ? 0 : h);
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
  const LocaleWords words = ReadLocaleWords();
  if (pszText == nullptr || !Tokenize(pszText, words, tokens) || tokens.empty())
    return FALSE;
  GXDateParts p;
  BOOL bTime = FALSE;
  if (!TakeTime(tokens, p, bTime, words.cTime))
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
