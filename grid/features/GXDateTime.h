// Dates and times of the grid as the OLE date type holds them: a double that counts days since
// 30 December 1899, its fraction the time of day (before that day the fraction still counts
// forward from midnight: -1.25 is 29 December 1899, 6:00). Conversion to and from calendar fields,
// formatting with strftime's letters, and the one locale the grid reads and writes: month names,
// day-month order and AM/PM markers of US English, pinned so that every build shows the same text.
// Not for: the date/time feature object (GXDateTimeImp.h) or the cell controls' date editing.
#ifndef GRID_FEATURES_GXDATETIME_H
#define GRID_FEATURES_GXDATETIME_H

#include "Framework.h"
#include "GXCivilDate.h"

// Calendar fields: full year, month 1-12, day 1-31, hour 0-23, minute, second.
struct GXDateParts {
  int nYear = 0;
  int nMonth = 0;
  int nDay = 0;
  int nHour = 0;
  int nMinute = 0;
  int nSecond = 0;
};

// The range the OLE date type covers: 1 January 100 to 31 December 9999.
const double GX_MIN_DATE = -657434.0;
const double GX_MAX_DATE = 2958466.0;

// FALSE for a value outside the range (or not a number); the time is rounded to the second.
BOOL GXDateFromSerial(double dSerial, GXDateParts& parts);
// FALSE for fields outside their ranges (a day past its month's end included).
BOOL GXSerialFromDate(const GXDateParts& parts, double& dSerial);

// strftime's letters %a %A %b %B %c %d %H %I %j %m %M %p %S %x %X %y %Y %%, in the C locale's
// forms (%x "01/02/26", %X "13:30:00", %c both); other letters are copied.
CString GXFormatDateParts(const GXDateParts& parts, LPCTSTR pszFormat);
// The locale's form of a value: the date ("1/2/2026") alone when the time is midnight, the time
// ("1:30:00 PM") alone on day 0, else both; FALSE outside the range.
BOOL GXFormatLocaleDateTime(double dSerial, CString& sText);

// Reads a typed date, time, or date and time: "1/2/2026", "2026-01-02", "2-Jan-26", "Jan 2, 2026",
// "2 January 2026", "13:30", "1:30:05 pm", "1/2/26 1:30 PM". Numbers alone are month, day, year
// unless the first has three or more digits (then year, month, day); two-digit years below 30
// belong to this century, the others to the last one. A time without a date is on day 0
// (30 December 1899). FALSE, with cleared fields, for anything else.
BOOL GXParseDateTimeText(LPCTSTR pszText, GXDateParts& parts);

#endif  // GRID_FEATURES_GXDATETIME_H
