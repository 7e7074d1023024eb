// Whole-era arithmetic over 400-year cycles of 146,097 days, so no loop runs over years.
#include "GXCivilDate.h"

// Converts between dates and day numbers, counting years from March so that a leap day ends its
// year: 1 March 1970 gives era 4, yoe 370, doy 0 and day 59.
long GXDaysFromCivil(long y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void GXCivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates towards zero, so a negative z is shifted first to reach the era below: -1
  // gives era -1.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Leap days are taken out before the division by 365.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = (int)(doy - (153 * mp + 2) / 5 + 1);
  m = (int)(mp < 10 ? mp + 3 : mp - 9);
  y = (int)(yoe + era * 400 + (m <= 2));
}

int GXDaysInMonth(int nYear, int nMonth) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (nMonth < 1 || nMonth > 12)
    return 0;
  const bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
  return kDays[nMonth - 1] + (nMonth == 2 && bLeap ? 1 : 0);
}
