// Days of the proleptic Gregorian calendar counted from 1 January 1970, the one conversion the
// grid's date cells and its date formatting both stand on.
#pragma once

// Days since 1 January 1970 of year y, month m (1-12), day d; any year, before 1970 negative.
long GXDaysFromCivil(long y, int m, int d);
// The date of day z since 1 January 1970.
void GXCivilFromDays(long z, int& y, int& m, int& d);
// Days of month m (1-12) of year y in that calendar; 0 for a month out of range.
int GXDaysInMonth(int nYear, int nMonth);
