// The user's locale as the grid reads it (GXLocale.h).
#include "GXLocale.h"

namespace {

// Answers questions about the user's locale from one installed platform object, and falls back to
// built-in United States texts where that object is absent, fails or gives an empty text. The
// fallback is chosen for each text separately, so one missing text does not discard the rest. The
// date order is derived from the short date text, so it follows the same platform and the same
// fallback.
CGXLocalePlatform* g_pLocale = nullptr;

}  // namespace

void GXSetLocalePlatform(CGXLocalePlatform* pPlatform) { g_pLocale = pPlatform; }

CGXLocalePlatform* GXGetLocalePlatform() { return g_pLocale; }

CString GXLocaleText(UINT nType) {
  CString s;
  if (g_pLocale != nullptr && g_pLocale->GetInfo(nType, s) && !s.IsEmpty())
    return s;
  switch (nType) {
    case GX_LOCALE_SSHORTDATE:
      return "M/d/yyyy";
    case GX_LOCALE_STIME:
      return ":";
    case GX_LOCALE_SDATE:
      return "/";
    case GX_LOCALE_S1159:
      return "AM";
    case GX_LOCALE_S2359:
      return "PM";
    default:
      break;
  }
  static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
  if (nType >= GX_LOCALE_SMONTHNAME1 && nType < GX_LOCALE_SMONTHNAME1 + 12)
    return kMonths[nType - GX_LOCALE_SMONTHNAME1];
  if (nType >= GX_LOCALE_SABBREVMONTHNAME1 && nType < GX_LOCALE_SABBREVMONTHNAME1 + 12)
    return CString(kMonths[nType - GX_LOCALE_SABBREVMONTHNAME1]).Left(3);
  // A number outside the cases and both month runs ends as an empty string, not as an error.
  return CString();
}

int GXLocaleDateOrder(TCHAR* pcSeparator) {
  CString sPattern = GXLocaleText(GX_LOCALE_SSHORTDATE);
  sPattern.MakeUpper();
  // Whatever stands in front of the first field is no field.
  int i = 0;
  while (i < sPattern.GetLength() && !(sPattern[i] == 'D' || sPattern[i] == 'M' || sPattern[i] == 'Y'))
    ++i;
  // With "dd.MM.yyyy" the scan stops at 0 with 'D', the run of D ends at 2, and the result is
  // GX_DATE_DMY with '.' as separator.
  const TCHAR c = i < sPattern.GetLength() ? sPattern[i] : 'M';
  if (pcSeparator != nullptr) {
    int j = i;
    while (j < sPattern.GetLength() && sPattern[j] == c)
      ++j;
    *pcSeparator = j < sPattern.GetLength() ? sPattern[j] : '/';
  }
  return c == 'D' ? GX_DATE_DMY : c == 'Y' ? GX_DATE_YMD : GX_DATE_MDY;
}
