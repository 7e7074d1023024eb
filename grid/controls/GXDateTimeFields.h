// Date/time values as the date/time window and cell see them: a serial day count from 30 December 1899
// with the time as the fraction, split into fields and built back, a field stepped as the window's keys
// and spin buttons step it, and a cell's value text read as a serial. Kept apart from the window so
// that the arithmetic is tested without one.
// Not for: the picture string, the gadgets or their drawing.
#ifndef GRID_CONTROLS_GXDATETIMEFIELDS_H
#define GRID_CONTROLS_GXDATETIMEFIELDS_H

#include "GXCivilDate.h"
#include "GXGridCore.h"

struct GX_DATETIME_FIELDS {
  int nYear = 1899, nMonth = 12, nDay = 30;
  int nHour = 0, nMinute = 0, nSecond = 0;
  int nDayOfWeek = 7;  // 1 Sunday .. 7 Saturday
};

// The serials of 1 January 100 and 31 December 9999, at midnight.
const double GX_DATETIME_MIN = -657434.0, GX_DATETIME_MAX = 2958465.0;

// FALSE for a serial outside 1 January 100, 00:00:00 to 31 December 9999, 23:59:59; rounded to whole
// seconds.
BOOL GXSplitDateTime(double dValue, GX_DATETIME_FIELDS& f);
// FALSE for a field out of its range or a day past the month's end.
BOOL GXMakeDateTime(const GX_DATETIME_FIELDS& f, double& dValue);

// The fields a step changes, by the ids of their gadgets.
enum : int {
  GX_DTFIELD_HOUR = 2,
  GX_DTFIELD_MINUTE = 4,
  GX_DTFIELD_SECOND = 8,
  GX_DTFIELD_DAY = 32,
  GX_DTFIELD_MONTH = 128,
  GX_DTFIELD_YEAR = 1024
};
// Steps one field up or down: seconds, minutes, hours, days and months wrap within their range (a
// day below 1 becomes the month's last day), the year stops at 100 and 9999; a month or year step
// that leaves the day past the month's end lowers the day to it. FALSE for an unknown field.
BOOL GXStepDateTimeField(GX_DATETIME_FIELDS& f, int nField, int nStep, BOOL bUp);

// A value text that is a number through and through (blanks around it allowed) as a serial in range;
// "0" is 30 December 1899. FALSE for anything else.
BOOL GXDateTimeSerialOfText(const CString& sText, double& dValue);

#endif  // GRID_CONTROLS_GXDATETIMEFIELDS_H
