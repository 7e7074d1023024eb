// The window system's locale for the grid (GXLocale.h): the short date, the time, the number form
// and the texts of the user's default locale through the system's locale calls, or of another locale
// that the program (or a test) names.
#include <windows.h>

#include "GXDateTime.h"
#include "GXLocale.h"
#include "GXLocaleWin.h"

namespace {

LCID g_nLocale = LOCALE_USER_DEFAULT;

SYSTEMTIME SystemTimeOf(const GXDateParts& p) {
  SYSTEMTIME st{};
  st.wYear = (WORD)p.nYear;
  st.wMonth = (WORD)p.nMonth;
  st.wDay = (WORD)p.nDay;
  st.wHour = (WORD)p.nHour;
  st.wMinute = (WORD)p.nMinute;
  st.wSecond = (WORD)p.nSecond;
  return st;
}

// The calls answer the length written with its terminator; 0 is a failure.
BOOL Keep(int nWritten, const char* psz, CString& sText) {
  if (nWritten <= 0)
    return FALSE;
  sText = psz;
  return TRUE;
}

class CGXWinLocale : public CGXLocalePlatform {
 public:
  BOOL FormatDate(const GXDateParts& parts, CString& sText) override {
    const SYSTEMTIME st = SystemTimeOf(parts);
    char sz[128];
    return Keep(::GetDateFormatA(g_nLocale, DATE_SHORTDATE, &st, nullptr, sz, (int)sizeof sz), sz, sText);
  }
  BOOL FormatTime(const GXDateParts& parts, CString& sText) override {
    const SYSTEMTIME st = SystemTimeOf(parts);
    char sz[128];
    return Keep(::GetTimeFormatA(g_nLocale, 0, &st, nullptr, sz, (int)sizeof sz), sz, sText);
  }
  BOOL FormatNumber(LPCTSTR pszNumber, CString& sText) override {
    char sz[256];
    return Keep(::GetNumberFormatA(g_nLocale, 0, pszNumber, nullptr, sz, (int)sizeof sz), sz, sText);
  }
  BOOL GetInfo(UINT nType, CString& sText) override {
    char sz[256];
    return Keep(::GetLocaleInfoA(g_nLocale, nType, sz, (int)sizeof sz), sz, sText);
  }
};

}  // namespace

void GXInstallWinLocale() {
  static CGXWinLocale s_locale;
  GXSetLocalePlatform(&s_locale);
}

void GXSetGridLocaleId(DWORD nLocale) { g_nLocale = nLocale; }

DWORD GXGetGridLocaleId() { return g_nLocale; }
