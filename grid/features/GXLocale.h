// The user's locale as the grid shows and reads dates, times and numbers: the locale's short date,
// its time, its number form and its texts. How they are had is the window system's
// (CGXLocalePlatform, installed by the Windows build over the system's locale calls); without a
// platform the grid keeps the United States forms.
// Not for: the number formats themselves (GXNumberFormattingImp.h) or calendar arithmetic
// (GXDateTime.h).
#ifndef GRID_FEATURES_GXLOCALE_H
#define GRID_FEATURES_GXLOCALE_H

#include "Framework.h"

struct GXDateParts;

// The locale texts the grid asks for (the system's numbers of them).
enum : UINT {
  GX_LOCALE_SSHORTDATE = 0x1F,
  GX_LOCALE_STIME = 0x1E,
  GX_LOCALE_SDATE = 0x1D,
  GX_LOCALE_S1159 = 0x28,  // the name of the morning ("AM")
  GX_LOCALE_S2359 = 0x29,  // the name of the afternoon ("PM")
  GX_LOCALE_SMONTHNAME1 = 0x38,       // twelve in a row, January first
  GX_LOCALE_SABBREVMONTHNAME1 = 0x44  // likewise
};

class CGXLocalePlatform {
 public:
  virtual ~CGXLocalePlatform() = default;
  // The date of the parts in the locale's short form, the time of day in its time form.
  virtual BOOL FormatDate(const GXDateParts& parts, CString& sText) = 0;
  virtual BOOL FormatTime(const GXDateParts& parts, CString& sText) = 0;
  // A number written plainly ("-1234.5") in the locale's form with its grouping and decimals.
  virtual BOOL FormatNumber(LPCTSTR pszNumber, CString& sText) = 0;
  // A text of the locale by its number; FALSE when it has none.
  virtual BOOL GetInfo(UINT nType, CString& sText) = 0;
};

// Installs the window system's locale (null: none); the caller keeps ownership.
void GXSetLocalePlatform(CGXLocalePlatform* pPlatform);
CGXLocalePlatform* GXGetLocalePlatform();

// The order of day, month and year in the locale's short date: GX_DATE_DMY, GX_DATE_MDY or
// GX_DATE_YMD (its first letter; month first when it has none), with the separator after the first
// field ('/' when there is none).
enum { GX_DATE_DMY = 0, GX_DATE_MDY = 1, GX_DATE_YMD = 2, GX_DATE_UNKNOWN = 3 };
int GXLocaleDateOrder(TCHAR* pcSeparator = nullptr);
// A locale text, or the United States one without a platform: the short date "M/d/yyyy", the time
// separator ":", the date separator "/", "AM" and "PM", and the English month names.
CString GXLocaleText(UINT nType);

#endif  // GRID_FEATURES_GXLOCALE_H
