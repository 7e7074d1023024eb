// The named layer lists' store: the application's profile and DWGLayer.lst beside the program.
#include "vector/model/LayerList.h"

#include <cstring>
#include <string>
#include <vector>

#include "FrameworkWin.h"

#include "vector/ToolkitSession.h"

namespace {

class CProfileLayerListStore : public LayerListStore {
 public:
  int GetInt(const char* section, const char* key, int fallback) override {
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(section, key, fallback)) : fallback;
  }
  CString GetString(const char* section, const char* key) override {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, key, "") : CString();
  }
  void WriteString(const char* section, const char* key, const char* value) override {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString(section, key, value);
  }
  void GetSection(const char* section, CMapStringToString& keys) override {
    keys.RemoveAll();
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pszProfileName) return;
    // "key=value" strings, each ended by a zero, the last by two; cut at the buffer's end, so
    // the buffer grows until the section fits (a list of many layers is megabytes).
    std::vector<char> buffer(size_t(1) << 16);
    DWORD n = 0;
    for (;;) {
      n = ::GetPrivateProfileSectionA(section, buffer.data(), DWORD(buffer.size()), app->m_pszProfileName);
      if (n + 2 < buffer.size() || buffer.size() >= kMaxSection) break;
      buffer.resize(buffer.size() * 4);
    }
    for (size_t at = 0; at < n && buffer[at];) {
      const size_t length = std::strlen(buffer.data() + at);
      const CString line(buffer.data() + at, int(length));
      at += length + 1;
      const int equals = line.Find('=');
      if (equals <= 0) continue;
      CString key = line.Left(equals);
      key.TrimRight();
      key.MakeUpper();
      CString value = line.Mid(equals + 1);
      value.TrimLeft();
      keys.SetAt(key, value);
    }
  }
  void WriteSection(const char* section, const CStringArray& keysAndValues) override {
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pszProfileName) return;
    if (keysAndValues.GetSize() < 2) {
      ::WritePrivateProfileStringA(section, nullptr, nullptr, app->m_pszProfileName);
      return;
    }
    std::string text;
    for (int i = 0; i + 1 < keysAndValues.GetSize(); i += 2) {
      text += keysAndValues.GetData()[i];
      text += '=';
      text += keysAndValues.GetData()[i + 1];
      text += '\0';
    }
    text += '\0';
    ::WritePrivateProfileSectionA(section, text.data(), app->m_pszProfileName);
  }
  CString DescriptionFile() override { return GetModuleRelativePath("DWGLayer.lst"); }

 private:
  // A section read is given up past this size (its start is taken).
  static constexpr size_t kMaxSection = size_t(64) << 20;
};

}  // namespace

LayerListStore& ProfileLayerListStore() {
  static CProfileLayerListStore store;
  return store;
}
