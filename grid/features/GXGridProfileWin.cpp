// Saved grid state in the application's INI file: the profile store of the Windows build
// (GXGridProfileImp.h). The program keeps no registry key, so the file is the whole profile.
#include <windows.h>

#include <vector>

#include "GXGridProfileImp.h"
#include "WinApp.h"

namespace {

class CGXAppProfileStore : public CGXProfileStore {
 public:
  // Without an application there is no profile: nothing goes to the system's own WIN.INI.
  BOOL GetString(LPCTSTR pszSection, LPCTSTR pszKey, CString& sValue) override {
    if (File() == nullptr)
      return FALSE;
    // A default no profile holds tells a missing key from an empty one.
    static const char kMissing[] = "\x01";
    for (DWORD nSize = 256;; nSize *= 2) {
      std::vector<char> buf(nSize);
      const DWORD n = ::GetPrivateProfileStringA(pszSection, pszKey, kMissing, buf.data(), nSize, File());
      if (n < nSize - 2 || nSize >= (1u << 20)) {
        if (n == 1 && buf[0] == kMissing[0])
          return FALSE;
        sValue = CString(buf.data(), (int)n);
        return TRUE;
      }
    }
  }
  void WriteString(LPCTSTR pszSection, LPCTSTR pszKey, LPCTSTR pszValue) override {
    if (File() != nullptr)
      ::WritePrivateProfileStringA(pszSection, pszKey, pszValue, File());
  }
  void DeleteSection(LPCTSTR pszSection) override {
    if (File() != nullptr)
      ::WritePrivateProfileStringA(pszSection, nullptr, nullptr, File());
  }
  void GetKeyNames(LPCTSTR pszSection, CStringArray& names) override {
    names.RemoveAll();
    if (File() == nullptr)
      return;
    // What is on disk is read: a write of this process may still sit in the system's cache.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, File());
    for (DWORD nSize = 1024;; nSize *= 2) {
      std::vector<char> buf(nSize);
      const DWORD n = ::GetPrivateProfileStringA(pszSection, nullptr, "", buf.data(), nSize, File());
      if (n < nSize - 2 || nSize >= (1u << 20)) {
        for (const char* p = buf.data(); p < buf.data() + n && *p != '\0'; p += strlen(p) + 1)
          names.Add(p);
        return;
      }
    }
  }

 private:
  static LPCSTR File() {
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr ? pApp->m_pszProfileName : nullptr;
  }
};

}  // namespace

CGXProfileStore* GXGetAppProfileStore() {
  static CGXAppProfileStore s_store;
  return &s_store;
}
