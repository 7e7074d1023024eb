// The date/time feature: typed text to a date record and back, for the date cells, the sort keys
// and the value checks of the grid. One application-wide object reached through the library's
// state; the object in use reads and writes the grid's pinned locale (GXDateTime.h).
// Not for: the calendar arithmetic itself (GXDateTime.h).
#ifndef GRID_FEATURES_GXDATETIMEIMP_H
#define GRID_FEATURES_GXDATETIMEIMP_H

#include "GXFeatures.h"

#include <ctime>

// Eight words: year, month, day, hour, minute, second; the rest stay 0.
struct GXDATERECORD {
  WORD wYear;
  WORD wMonth;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wReserved[2];
};

// Date orders that GetDateOrder reports.
enum { GX_DATE_DMY = 0, GX_DATE_MDY = 1, GX_DATE_YMD = 2, GX_DATE_UNKNOWN = 3 };

class CGXAbstractDateTimeImp : public CGXAbstractFeature {
 public:
  virtual void RefreshLocaleInfo() = 0;
  virtual int GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) = 0;
  virtual TCHAR ReadTimeSeparator(BOOL bReRead) = 0;
  virtual BOOL ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) = 0;
  virtual BOOL ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) = 0;
  virtual void FormatDateTime(CString& sText, const GXDATERECORD& record) = 0;
  virtual void FormatTime(CString& sText, time_t t, BOOL bUnused) = 0;
};

class CGXOleDateTimeImp : public CGXAbstractDateTimeImp {
 public:
  void RefreshLocaleInfo() override {}
  // The order is the locale's business here: 3, outputs untouched.
  int GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) override;
  TCHAR ReadTimeSeparator(BOOL bReRead) override;
  BOOL ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) override;
  BOOL ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) override;
  // The date alone at midnight, date and time when there is a month, else the time alone.
  void FormatDateTime(CString& sText, const GXDATERECORD& record) override;
  void FormatTime(CString& sText, time_t t, BOOL bUnused) override;
};

void InstallOleDateTimeImp();
// The installed object, or null.
CGXAbstractDateTimeImp* GXGetDateTimeImp();
// The library's forwarding helpers: 3 and ':' without the feature.
int GXGetDateFormatInfo(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator);
TCHAR GXGetTimeSeparator(BOOL bReRead);

#endif  // GRID_FEATURES_GXDATETIMEIMP_H
