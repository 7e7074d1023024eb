// The date/time feature: typed text to a date record and back, for the date cells, the sort keys
// and the value checks of the grid. One application-wide object reached through the library's
// state; the object in use reads and writes the grid's pinned locale (GXDateTime.h).
// Not for: the calendar arithmetic itself (GXDateTime.h).
#ifndef GRID_FEATURES_GXDATETIMEIMP_H
#define GRID_FEATURES_GXDATETIMEIMP_H

#include "GXLocale.h"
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

// Date orders that GetDateOrder reports: GX_DATE_DMY, GX_DATE_MDY, GX_DATE_YMD, GX_DATE_UNKNOWN
// (GXLocale.h).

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

// The date/time feature that reads the locale's date order itself instead of leaning on the OLE
// date type. Installed only where no other date/time feature is (never in this program, whose
// start-up installs the OLE one first). The locale is the grid's pinned one (GXDateTime.h) unless
// a derived object reads another (ReadLocaleText).
class CGXNoOleDateTimeImp : public CGXAbstractDateTimeImp {
 public:
  void RefreshLocaleInfo() override;
  // From the short-date pattern: its first letter gives the order (month first unless it is "D"
  // or "Y"), "YYYY" in it a four-digit year, and the first character after the leading letters
  // the separator; cached, read anew when asked or while the order is unknown.
  int GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) override;
  // The first character of the locale's time separator (':' when it has none); cached.
  TCHAR ReadTimeSeparator(BOOL bReRead) override;
  BOOL ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) override;
  BOOL ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) override;
  // The date in the cached order with its separator (four-digit years as the pattern asks), a
  // blank, and the time with the time separator.
  void FormatDateTime(CString& sText, const GXDATERECORD& record) override;
  void FormatTime(CString& sText, time_t t, BOOL bUnused) override;

  enum { localeShortDate = 0, localeTimeSeparator = 1 };
  // The locale's short-date pattern or time separator ("M/d/yyyy" and ":" without the window
  // system's locale).
  virtual CString ReadLocaleText(int nWhich);

 private:
  // Reads the text into calendar fields; FALSE for anything but a date, a time, or both.
  BOOL ParseParts(LPCTSTR pszText, GXDATERECORD& record);
  int m_nOrder = GX_DATE_UNKNOWN;
  BOOL m_bFourDigitYear = FALSE;
  TCHAR m_cDateSeparator = '/';
  TCHAR m_cTimeSeparator = 0;
};

void InstallOleDateTimeImp();
// Installs CGXNoOleDateTimeImp while no date/time feature is installed.
void InstallNoOleDateTimeImp();
// The installed object, or null.
CGXAbstractDateTimeImp* GXGetDateTimeImp();
// The library's forwarding helpers to the installed feature: its locale settings read anew
// (nothing without it), its date order with the four-digit-year flag and the date separator (3,
// outputs untouched, without it), and its time separator (':' without it).
void ResetLocaleInfo();
int GetDateFormatInfo(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator);
TCHAR GetTimeSeparator(BOOL bReRead);

#endif  // GRID_FEATURES_GXDATETIMEIMP_H
