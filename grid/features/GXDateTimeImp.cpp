// The date/time feature in use (GXDateTimeImp.h).
#include "GXDateTimeImp.h"

#include "GXDateTime.h"
#include "GXGridState.h"

#include <cctype>
#include <cstring>

// Turns typed dates and times into calendar fields and back through one application-wide feature
// object. The first class keeps no state and hands the work to GXParseDateTimeText and
// GXFormatDateParts. The second parses and formats on its own, by a date order and separators that
// it takes from the locale on first use and caches until RefreshLocaleInfo. The install functions
// put an object into the grid state only while none is there, and the free functions at the end
// fetch it from there.
int CGXOleDateTimeImp::GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) {
  (void)bReRead, (void)pbFourDigitYear, (void)pcSeparator;
  return GX_DATE_UNKNOWN;
}

TCHAR CGXOleDateTimeImp::ReadTimeSeparator(BOOL bReRead) {
  (void)bReRead;
  return 0;
}

BOOL CGXOleDateTimeImp::ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  // Cleared first, so that a text that fails leaves a record of zeros and the reserved words are 0
  // on success too.
  std::memset(&record, 0, sizeof record);
  GXDateParts p;
  if (!GXParseDateTimeText(pszText, p))
    return FALSE;
  record.wYear = (WORD)p.nYear;
  record.wMonth = (WORD)p.nMonth;
  record.wDay = (WORD)p.nDay;
  record.wHour = (WORD)p.nHour;
  record.wMinute = (WORD)p.nMinute;
  record.wSecond = (WORD)p.nSecond;
  return TRUE;
}

BOOL CGXOleDateTimeImp::ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  std::memset(&t, 0, sizeof t);
  GXDateParts p;
  if (!GXParseDateTimeText(pszText, p))
    return FALSE;
  // struct tm counts years from 1900 and months from 0: 2 January 2026 gives tm_year 126, tm_mon
  // 0, tm_mday 2. The weekday and day of the year stay 0 from the memset.
  t.tm_year = p.nYear - 1900;
  t.tm_mon = p.nMonth - 1;
  t.tm_mday = p.nDay;
  t.tm_hour = p.nHour;
  t.tm_min = p.nMinute;
  t.tm_sec = p.nSecond;
  return TRUE;
}

void CGXOleDateTimeImp::FormatDateTime(CString& sText, const GXDATERECORD& record) {
  GXDateParts p;
  p.nYear = record.wYear;
  p.nMonth = record.wMonth;
  p.nDay = record.wDay;
  p.nHour = record.wHour;
  p.nMinute = record.wMinute;
  p.nSecond = record.wSecond;
  LPCTSTR pszFormat = "%X";
  if (p.nHour == 0 && p.nMinute == 0 && p.nSecond == 0)
    pszFormat = "%x";
  else if (p.nMonth != 0)
    pszFormat = "%c";
  sText = GXFormatDateParts(p, pszFormat);
}

void CGXOleDateTimeImp::FormatTime(CString& sText, time_t t, BOOL bUnused) {
  (void)bUnused;
  struct tm local {};
  const struct tm* pLocal = std::localtime(&t);
  // localtime returns null for a time it cannot convert, else a shared buffer that later calls
  // reuse, so the fields are copied at once.
  if (pLocal != nullptr)
    local = *pLocal;
  GXDateParts p;
  p.nYear = local.tm_year + 1900;
  p.nMonth = local.tm_mon + 1;
  p.nDay = local.tm_mday;
  p.nHour = local.tm_hour;
  p.nMinute = local.tm_min;
  p.nSecond = local.tm_sec;
  sText = GXFormatDateParts(p, p.nHour == 0 && p.nMinute == 0 && p.nSecond == 0 ? "%x" : "%c");
}

// --- the feature without the OLE date type -------------------------------------------------------

namespace {

BOOL IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table. February has 29 days in 2024 but 28 in 1900, which
// 400 does not divide.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t')
    ++p;
}

// A run of digits (at most nine, so that it fits); FALSE when there is none.
BOOL ReadNumber(const char*& p, int& n, int* pnDigits = nullptr) {
  int nDigits = 0;
  n = 0;
  while (*p >= '0' && *p <= '9') {
    // A tenth digit fails the whole number, with p already past nine digits and pnDigits not
    // written; 999999999 still fits an int.
    if (nDigits == 9)
      return FALSE;
    n = n * 10 + (*p++ - '0');
    ++nDigits;
  }
  if (pnDigits != nullptr)
    *pnDigits = nDigits;
  return nDigits > 0;
}

// A two-digit year belongs to this century below 30, else to the last one.
int WidenYear(int nYear, int nDigits) {
  // The digits typed decide, not the value: "26" becomes 2026 and "30" 1930, while "0026" stays
  // 26.
  if (nDigits > 2)
    return nYear;
  return nYear < 30 ? 2000 + nYear : 1900 + nYear;
}

}  // namespace

CString CGXNoOleDateTimeImp::ReadLocaleText(int nWhich) {
  return GXLocaleText(nWhich == localeShortDate ? GX_LOCALE_SSHORTDATE : GX_LOCALE_STIME);
}

void CGXNoOleDateTimeImp::RefreshLocaleInfo() {
  GetDateOrder(TRUE, nullptr, nullptr);
  ReadTimeSeparator(TRUE);
}

int CGXNoOleDateTimeImp::GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) {
  if (bReRead || m_nOrder == GX_DATE_UNKNOWN) {
    CString sPattern = ReadLocaleText(localeShortDate);
    // Upper case lets one test serve both spellings: "M/d/yyyy" gives month first, four-digit
    // years and '/'; "dd.MM.yy" gives day first, two-digit years and '.'.
    sPattern.MakeUpper();
    const char* p = sPattern;
    m_nOrder = *p == 'D' ? GX_DATE_DMY : *p == 'Y' ? GX_DATE_YMD : GX_DATE_MDY;
    m_bFourDigitYear = sPattern.Find("YYYY") >= 0;
    while (*p >= 'A' && *p <= 'Z')
      ++p;
    m_cDateSeparator = *p != '\0' ? *p : '/';
  }
  if (pbFourDigitYear != nullptr)
    *pbFourDigitYear = m_bFourDigitYear;
  if (pcSeparator != nullptr)
    *pcSeparator = m_cDateSeparator;
  return m_nOrder;
}

TCHAR CGXNoOleDateTimeImp::ReadTimeSeparator(BOOL bReRead) {
  if (bReRead || m_cTimeSeparator == 0) {
    const CString s = ReadLocaleText(localeTimeSeparator);
    m_cTimeSeparator = s.IsEmpty() ? ':' : s[0];
  }
  return m_cTimeSeparator;
}

// The record may already hold a date when a bad time makes the result FALSE ("1/2/2026 9:75"), so
// callers must not use it then. A time alone leaves year, month and day 0.
BOOL CGXNoOleDateTimeImp::ParseParts(LPCTSTR pszText, GXDATERECORD& record) {
  std::memset(&record, 0, sizeof record);
  if (pszText == nullptr)
    return FALSE;
  TCHAR cDate = '/';
  const int nOrder = GetDateOrder(FALSE, nullptr, &cDate);
  const TCHAR cTime = ReadTimeSeparator(FALSE);
  const char* p = pszText;
  SkipBlanks(p);
  // A first number followed by the time separator starts the time; else the date comes first.
  const char* q = p;
  int nFirst = 0;
  BOOL bDate = TRUE;
  // q only looks ahead and p stays at the start, so either branch reads the first number again.
  // "13:30" is a time; "13" alone goes the date way and fails for want of a separator.
  if (ReadNumber(q, nFirst) && *q == cTime)
    bDate = FALSE;
  if (bDate) {
    int n[3] = {0, 0, 0}, nDigits[3] = {0, 0, 0};
    int nCompact = 0;
    const char* r = p;
    if (ReadNumber(r, nCompact, &nDigits[0]) && nDigits[0] == 6 && (*r == '\0' || *r == ' ' || *r == '\t')) {
      // Six digits: three fields of two in the order of the locale.
      n[0] = nCompact / 10000, n[1] = nCompact / 100 % 100, n[2] = nCompact % 100;
      // In month-first order "010226" is read as 10226 and splits into 1, 2 and 26; the width of
      // two set here makes WidenYear turn 26 into 2026.
      nDigits[0] = nDigits[1] = nDigits[2] = 2;
      p = r;
    } else {
      for (int i = 0; i < 3; ++i) {
        if (i > 0) {
          if (*p != cDate)
            return FALSE;
          ++p;
        }
        if (!ReadNumber(p, n[i], &nDigits[i]))
          return FALSE;
      }
    }
    int y, m, d;
    if (nOrder == GX_DATE_DMY)
      d = n[0], m = n[1], y = WidenYear(n[2], nDigits[2]);
    else if (nOrder == GX_DATE_YMD)
      y = WidenYear(n[0], nDigits[0]), m = n[1], d = n[2];
    else
      m = n[0], d = n[1], y = WidenYear(n[2], nDigits[2]);
    // The order of the tests matters: DaysInMonth is reached only with a month of 1 to 12. The
    // limit of 9999 also keeps the year within a WORD.
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || y > 9999)
      return FALSE;
    record.wYear = (WORD)y, record.wMonth = (WORD)m, record.wDay = (WORD)d;
    SkipBlanks(p);
    if (*p == '\0')
      return TRUE;
  }
  // The time: hour, minute and second by the time separator, then a morning or afternoon mark.
  int nTime[3] = {0, 0, 0};
  // Minutes and seconds may be missing: after a date, "5" is 5:00. A separator with no number
  // after it fails.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != cTime)
        break;
      ++p;
    }
    if (!ReadNumber(p, nTime[i]))
      return FALSE;
  }
  SkipBlanks(p);
  int nHour = nTime[0];
  const char c = (char)std::toupper((unsigned char)*p);
  if (c == 'A' || c == 'P') {
    ++p;
    if (std::toupper((unsigned char)*p) == 'M')
      ++p;
    // 12 needs its own cases: 12:30 AM becomes 0:30 and 12:30 PM stays, while 1:30 PM becomes
    // 13:30. 13:00 AM fails.
    if (c == 'P' && nHour < 12)
      nHour += 12;
    else if (c == 'A' && nHour == 12)
      nHour = 0;
    else if (c == 'A' && nHour > 12)
      return FALSE;
    SkipBlanks(p);
  }
  if (*p != '\0' || nHour > 24 || nTime[1] > 59 || nTime[2] > 59)
    return FALSE;
  record.wHour = (WORD)nHour, record.wMinute = (WORD)nTime[1], record.wSecond = (WORD)nTime[2];
  return TRUE;
}

BOOL CGXNoOleDateTimeImp::ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  if (ParseParts(pszText, record))
    return TRUE;
  std::memset(&record, 0, sizeof record);
  return FALSE;
}

BOOL CGXNoOleDateTimeImp::ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  std::memset(&t, 0, sizeof t);
  GXDATERECORD r;
  if (!ParseParts(pszText, r))
    return FALSE;
  t.tm_year = r.wYear - 1900;
  t.tm_mon = r.wMonth - 1;
  t.tm_mday = r.wDay;
  t.tm_hour = r.wHour;
  t.tm_min = r.wMinute;
  t.tm_sec = r.wSecond;
  return TRUE;
}

// Date and time are both written, at midnight too: "01/02/2026 13:30:00" under "M/d/yyyy".
// Year-first order has four-digit years whatever the pattern says.
void CGXNoOleDateTimeImp::FormatDateTime(CString& sText, const GXDATERECORD& record) {
  BOOL bFour = FALSE;
  TCHAR c = '/';
  const int nOrder = GetDateOrder(FALSE, &bFour, &c);
  const TCHAR t = ReadTimeSeparator(FALSE);
  const int y = record.wYear, m = record.wMonth, d = record.wDay;
  CString sDate;
  if (nOrder == GX_DATE_YMD)
    sDate.Format("%04d%c%02d%c%02d", y, c, m, c, d);
  else if (bFour)
    sDate.Format("%02d%c%02d%c%04d", nOrder == GX_DATE_DMY ? d : m, c, nOrder == GX_DATE_DMY ? m : d, c, y);
  else
    sDate.Format("%02d%c%02d%c%02d", nOrder == GX_DATE_DMY ? d : m, c, nOrder == GX_DATE_DMY ? m : d, c, y % 100);
  CString sTime;
  sTime.Format("%02d%c%02d%c%02d", (int)record.wHour, t, (int)record.wMinute, t, (int)record.wSecond);
  sText = sDate + " " + sTime;
}

void CGXNoOleDateTimeImp::FormatTime(CString& sText, time_t t, BOOL bUnused) {
  (void)bUnused;
  GXDATERECORD r{};
  if (const struct tm* pLocal = std::localtime(&t)) {
    r.wYear = (WORD)(pLocal->tm_year + 1900);
    r.wMonth = (WORD)(pLocal->tm_mon + 1);
    r.wDay = (WORD)pLocal->tm_mday;
    r.wHour = (WORD)pLocal->tm_hour;
    r.wMinute = (WORD)pLocal->tm_min;
    r.wSecond = (WORD)pLocal->tm_sec;
  }
  FormatDateTime(sText, r);
}

void InstallNoOleDateTimeImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pDateTimeImp != nullptr)
    return;
  CGXNoOleDateTimeImp* p = new CGXNoOleDateTimeImp;
  pState->m_pDateTimeImp = p;
  pState->AddAppAutoDelete(p);
}

namespace {

// Typed dates and times as the installed feature reads them, as serial day numbers.
BOOL ParseDateWithFeature(LPCTSTR pszText, double& dSerial) {
  // The feature is looked up at each call, so the object installed at that moment decides how the
  // text is read. GXSerialFromDate can still refuse the fields.
  CGXAbstractDateTimeImp* pImp = GXGetDateTimeImp();
  GXDATERECORD record;
  if (pImp == nullptr || !pImp->ParseDateRecord(record, pszText, FALSE))
    return FALSE;
  GXDateParts p;
  p.nYear = record.wYear;
  p.nMonth = record.wMonth;
  p.nDay = record.wDay;
  p.nHour = record.wHour;
  p.nMinute = record.wMinute;
  p.nSecond = record.wSecond;
  return GXSerialFromDate(p, dSerial);
}

}  // namespace

void InstallOleDateTimeImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // Set before the early return, so that the parse hook is in place even when another feature was
  // installed first.
  GXSetParseDateProc(&ParseDateWithFeature);
  if (pState->m_pDateTimeImp != nullptr)
    return;
  CGXOleDateTimeImp* p = new CGXOleDateTimeImp;
  pState->m_pDateTimeImp = p;
  pState->AddAppAutoDelete(p);
}

CGXAbstractDateTimeImp* GXGetDateTimeImp() {
  return dynamic_cast<CGXAbstractDateTimeImp*>(GXGetAppState()->m_pDateTimeImp);
}

void ResetLocaleInfo() {
  if (CGXAbstractDateTimeImp* p = GXGetDateTimeImp())
    p->RefreshLocaleInfo();
}

int GetDateFormatInfo(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) {
  CGXAbstractDateTimeImp* p = GXGetDateTimeImp();
  // The outputs stay untouched with the OLE feature as well, so a caller that reads them must set
  // them beforehand.
  return p != nullptr ? p->GetDateOrder(bReRead, pbFourDigitYear, pcSeparator) : GX_DATE_UNKNOWN;
}

TCHAR GetTimeSeparator(BOOL bReRead) {
  CGXAbstractDateTimeImp* p = GXGetDateTimeImp();
  // With the OLE feature the result is 0, so a caller cannot count on a printable character.
  return p != nullptr ? p->ReadTimeSeparator(bReRead) : ':';
}
