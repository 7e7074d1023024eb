// Saved grid state in the application's profile: the profile store of the Windows build
// (GXGridProfileImp.h). An application with a registry key keeps it in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<application name>, one key per section; any other
// keeps it in its INI file. Vellview sets no registry key, so its grids use the file.
#include <windows.h>

#include <vector>

#include "GXGridProfileImp.h"
#include "WinApp.h"

namespace {

// A registry key opened for one call and closed with it.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (m_hKey != nullptr)
      ::RegCloseKey(m_hKey);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  BOOL Open(HKEY hParent, LPCSTR pszPath, REGSAM access) {
    return ::RegOpenKeyExA(hParent, pszPath, 0, access, &m_hKey) == ERROR_SUCCESS;
  }
  BOOL Create(HKEY hParent, LPCSTR pszPath) {
    return ::RegCreateKeyExA(hParent, pszPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &m_hKey, nullptr) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_hKey; }

 private:
  HKEY m_hKey = nullptr;
};

// The names of a key's values (bValues) or of its sub-keys, in the registry's order.
void EnumNames(HKEY hKey, BOOL bValues, CStringArray& names) {
  names.RemoveAll();
  for (DWORD i = 0;; ++i) {
    char szName[256];
    DWORD nName = sizeof szName;
    const LONG rc = bValues ? ::RegEnumValueA(hKey, i, szName, &nName, nullptr, nullptr, nullptr, nullptr)
                            : ::RegEnumKeyExA(hKey, i, szName, &nName, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA)
      continue;  // a name longer than any this profile writes
    if (rc != ERROR_SUCCESS)
      return;
    names.Add(CString(szName, (int)nName));
  }
}

class CGXAppProfileStore : public CGXProfileStore {
 public:
  BOOL GetString(LPCTSTR pszSection, LPCTSTR pszKey, CString& sValue) override {
    if (CWinApp* pApp = RegistryApp())
      return RegGetString(pApp, pszSection, pszKey, sValue);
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
    if (CWinApp* pApp = RegistryApp()) {
      RegKey key;
      if (pszValue == nullptr) {
        if (key.Open(HKEY_CURRENT_USER, SectionPath(pApp, pszSection), KEY_SET_VALUE))
          ::RegDeleteValueA(key.Get(), pszKey);
      } else if (key.Create(HKEY_CURRENT_USER, SectionPath(pApp, pszSection))) {
        ::RegSetValueExA(key.Get(), pszKey, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                         (DWORD)strlen(pszValue) + 1);
      }
      return;
    }
    if (File() != nullptr)
      ::WritePrivateProfileStringA(pszSection, pszKey, pszValue, File());
  }
  void DeleteSection(LPCTSTR pszSection) override {
    if (CWinApp* pApp = RegistryApp())
      ::RegDeleteTreeA(HKEY_CURRENT_USER, SectionPath(pApp, pszSection));
    else if (File() != nullptr)
      ::WritePrivateProfileStringA(pszSection, nullptr, nullptr, File());
  }
  void GetKeyNames(LPCTSTR pszSection, CStringArray& names) override {
    names.RemoveAll();
    if (CWinApp* pApp = RegistryApp()) {
      RegKey key;
      if (key.Open(HKEY_CURRENT_USER, SectionPath(pApp, pszSection), KEY_READ))
        EnumNames(key.Get(), TRUE, names);
      return;
    }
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
  BOOL IsRegistry() override { return RegistryApp() != nullptr; }
  void GetSubSectionNames(LPCTSTR pszSection, CStringArray& names) override {
    names.RemoveAll();
    RegKey key;
    if (CWinApp* pApp = RegistryApp())
      if (key.Open(HKEY_CURRENT_USER, SectionPath(pApp, pszSection), KEY_READ))
        EnumNames(key.Get(), FALSE, names);
  }
  BOOL HasSection(LPCTSTR pszSection) override {
    if (CWinApp* pApp = RegistryApp()) {
      RegKey key;
      return key.Open(HKEY_CURRENT_USER, SectionPath(pApp, pszSection), KEY_READ);
    }
    return CGXProfileStore::HasSection(pszSection);
  }

 private:
  // Without an application there is no profile: nothing goes to the system's own WIN.INI.
  static LPCSTR File() {
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr ? pApp->m_pszProfileName : nullptr;
  }
  static CWinApp* RegistryApp() {
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->m_pszRegistryKey != nullptr && *pApp->m_pszRegistryKey != '\0' ? pApp : nullptr;
  }
  static CString SectionPath(CWinApp* pApp, LPCSTR pszSection) {
    LPCSTR pszName = pApp->m_pszAppName != nullptr ? pApp->m_pszAppName : pApp->m_pszExeName;
    CString s = "Software\\";
    s += pApp->m_pszRegistryKey;
    s += "\\";
    s += pszName != nullptr ? pszName : "";
    s += "\\";
    s += pszSection;
    return s;
  }
  static BOOL RegGetString(CWinApp* pApp, LPCSTR pszSection, LPCSTR pszKey, CString& sValue) {
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, SectionPath(pApp, pszSection), KEY_QUERY_VALUE))
      return FALSE;
    DWORD nType = 0, nSize = 0;
    if (::RegQueryValueExA(key.Get(), pszKey, nullptr, &nType, nullptr, &nSize) != ERROR_SUCCESS ||
        (nType != REG_SZ && nType != REG_EXPAND_SZ) || nSize > (1u << 20))
      return FALSE;
    std::vector<char> buf(nSize + 1, '\0');
    if (::RegQueryValueExA(key.Get(), pszKey, nullptr, &nType, reinterpret_cast<BYTE*>(buf.data()), &nSize) !=
        ERROR_SUCCESS)
      return FALSE;
    // A stored value need not end in its terminating zero.
    sValue = CString(buf.data(), (int)strnlen(buf.data(), nSize));
    return TRUE;
  }
};

}  // namespace

CGXProfileStore* GXGetAppProfileStore() {
  static CGXAppProfileStore s_store;
  return &s_store;
}
