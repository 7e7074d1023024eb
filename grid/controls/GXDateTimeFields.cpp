// Date/time serials and their fields.
#include "GXDateTimeFields.h"
#include "GXCivilDate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const long kSerialOf1970 = 25569;

int Wrap(int v, int nStep, BOOL bUp, int nMin, int nMax) {
  if (bUp)
    return v + nStep > nMax ? nMin : v + nStep;
  return v - nStep < nMin ? nMax : v - nStep;
}

}  // namespace

BOOL GXSplitDateTime(double dValue, GX_DATETIME_FIELDS& f) {
  // The first and the last day count whole, times of day included: a step that lands on 31 December
  // 9999 at noon must leave a value whose fields can still be shown and stepped.
  if (!(dValue > GX_DATETIME_MIN - 1.0 && dValue < GX_DATETIME_MAX + 1.0))
    return FALSE;
  const double dHalfSecond = 0.5 / 86400.0;
  dValue += dValue > 0 ? dHalfSecond : -dHalfSecond;
  const double dDays = std::trunc(dValue);
  // The last half second of 31 December 9999 would round into the year 10000.
  if (dDays < GX_DATETIME_MIN || dDays > GX_DATETIME_MAX)
    return FALSE;
  const double dAbs = std::fabs(dValue);
  const long nSeconds = (long)((dAbs - std::floor(dAbs)) * 86400.0);
  const long z = (long)dDays - kSerialOf1970;
  GXCivilFromDays(z, f.nYear, f.nMonth, f.nDay);
  f.nHour = (int)(nSeconds / 3600);
  f.nMinute = (int)(nSeconds / 60 % 60);
  f.nSecond = (int)(nSeconds % 60);
  f.nDayOfWeek = (int)(((z % 7) + 7 + 4) % 7) + 1;
  return TRUE;
}

BOOL GXMakeDateTime(const GX_DATETIME_FIELDS& f, double& dValue) {
  if (f.nYear < 100 || f.nYear > 9999 || f.nMonth < 1 || f.nMonth > 12 || f.nDay < 1 ||
      f.nDay > GXDaysInMonth(f.nYear, f.nMonth) || f.nHour < 0 || f.nHour > 23 || f.nMinute < 0 ||
      f.nMinute > 59 || f.nSecond < 0 || f.nSecond > 59)
    return FALSE;
  const double dDate = (double)(GXDaysFromCivil(f.nYear, f.nMonth, f.nDay) + kSerialOf1970);
  const double dTime = (f.nHour * 3600 + f.nMinute * 60 + f.nSecond) / 86400.0;
  // Before the epoch the time still counts forward within the day: the fraction is subtracted.
  dValue = dDate >= 0 ? dDate + dTime : dDate - dTime;
  return TRUE;
}

BOOL GXStepDateTimeField(GX_DATETIME_FIELDS& f, int nField, int nStep, BOOL bUp) {
  switch (nField) {
    case GX_DTFIELD_SECOND:
      f.nSecond = Wrap(f.nSecond, nStep, bUp, 0, 59);
      return TRUE;
    case GX_DTFIELD_MINUTE:
      f.nMinute = Wrap(f.nMinute, nStep, bUp, 0, 59);
      return TRUE;
    case GX_DTFIELD_HOUR:
      f.nHour = Wrap(f.nHour, nStep, bUp, 0, 23);
      return TRUE;
    case GX_DTFIELD_DAY:
      f.nDay = Wrap(f.nDay, nStep, bUp, 1, GXDaysInMonth(f.nYear, f.nMonth));
      return TRUE;
    case GX_DTFIELD_MONTH:
      f.nMonth = Wrap(f.nMonth, 1, bUp, 1, 12);
      break;
    case GX_DTFIELD_YEAR:
      f.nYear = bUp ? std::min(f.nYear + nStep, 9999) : std::max(f.nYear - nStep, 100);
      break;
    default:
      return FALSE;
  }
  f.nDay = std::min(f.nDay, GXDaysInMonth(f.nYear, f.nMonth));
  return TRUE;
}

BOOL GXDateTimeSerialOfText(const CString& sText, double& dValue) {
  const char* psz = sText;
  char* pEnd = nullptr;
  const double d = std::strtod(psz, &pEnd);
  if (pEnd == psz)
    return FALSE;
  while (*pEnd == ' ' || *pEnd == '\t')
    ++pEnd;
  GX_DATETIME_FIELDS f;
  if (*pEnd != '\0' || !GXSplitDateTime(d, f))
    return FALSE;
  dValue = d;
  return TRUE;
}
