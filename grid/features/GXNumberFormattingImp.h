// The number-formatting feature: a cell's value shown by the number format and decimal places of
// its style, and a typed number read back with the format that the typing implies ("$" a currency
// value, an exponent a scientific one, the digits behind the point its places). One
// application-wide object reached through the library's state.
// Not for: drawing the text (the engine) or dates typed as text (GXDateTimeImp.h).
#ifndef GRID_FEATURES_GXNUMBERFORMATTINGIMP_H
#define GRID_FEATURES_GXNUMBERFORMATTINGIMP_H

#include "GXFeatures.h"

// The number-format codes of a style (0-28; 23-28 have no display name).
enum {
  GX_FMT_DEFAULT = 0, GX_FMT_SCIENTIFIC = 1, GX_FMT_FIXED = 2, GX_FMT_GEN = 3, GX_FMT_DOLLARS = 4,
  GX_FMT_COMMA = 5, GX_FMT_HEX = 6, GX_FMT_LOGIC = 7, GX_FMT_DAY_MONTH_YEAR = 8, GX_FMT_DAY_MONTH = 9,
  GX_FMT_MONTH_YEAR = 10, GX_FMT_DATE = 11, GX_FMT_HIDDEN = 12, GX_FMT_TIME = 13, GX_FMT_PERCENT = 14,
  GX_FMT_TEXT = 15, GX_FMT_INTL_DATE = 16, GX_FMT_ISO8061_DATE = 17, GX_FMT_DATETIME = 18, GX_FMT_USER1 = 19,
  GX_FMT_USER2 = 20, GX_FMT_USER3 = 21, GX_FMT_USER4 = 22, GX_FMT_COMMA_SPACED = 23, GX_FMT_FRACTION = 24,
  GX_FMT_TIME_HM_AMPM = 25, GX_FMT_TIME_HMS_AMPM = 26, GX_FMT_TIME_HM = 27, GX_FMT_NUMBER_LOCALE = 28
};

class CGXNumberFormattingImp : public CGXAbstractNumberFormattingImp {
 public:
  CString& FormatValue(CString& sResult, const CGXStyle& style, LPCTSTR pszValue, UINT nValueType, int nUnused1,
                       int nUnused2) override;
  BOOL ParseNumber(LPCTSTR pszText, double& dValue, UINT* pnFormat = nullptr, UINT* pnPlaces = nullptr) override;
};

void InstallNumberFormattingImp();

// The text of a value under a format code and decimal places, for a value read as a number (the
// feature's table without the style around it).
CString GXFormatNumber(double dValue, LPCTSTR pszText, UINT nFormat, UINT nPlaces);

#endif  // GRID_FEATURES_GXNUMBERFORMATTINGIMP_H
