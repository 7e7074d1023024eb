// Arbitrary profile text as saved grid state: each line "key=value" of the input goes into one
// section of an in-memory profile, which is then read as a style, as the properties and as a
// styles map (whose listed styles read their own sections), once as a file and once as the
// registry. Profile files and registry keys are anyone's to edit.
#include "GXFeatureLibrary.h"
#include "GXControlFactory.h"
#include "GXGridProfileImp.h"
#include "GXGridState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every section answers with the input's lines: each key the feature asks for gets the value of
// the line with that key, and a section's key names are the lines' keys.
class KeyedProfile : public CGXProfileStore {
 public:
  BOOL GetString(LPCTSTR, LPCTSTR pszKey, CString& sValue) override {
    for (const auto& kv : keys)
      if (kv.first == pszKey) {
        sValue = kv.second.c_str();
        return TRUE;
      }
    return FALSE;
  }
  void WriteString(LPCTSTR, LPCTSTR, LPCTSTR) override {}
  void DeleteSection(LPCTSTR) override {}
  void GetKeyNames(LPCTSTR, CStringArray& names) override {
    names.RemoveAll();
    for (const auto& kv : keys)
      names.Add(kv.first.c_str());
  }
  // As the registry, a section's sub-sections are named by the lines' keys as well.
  BOOL IsRegistry() override { return bRegistry; }
  void GetSubSectionNames(LPCTSTR pszSection, CStringArray& names) override { GetKeyNames(pszSection, names); }
  BOOL bRegistry = FALSE;
  std::vector<std::pair<std::string, std::string>> keys;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bStarted = (InitGridLibrary(1536, 0, 0), GXInstallFeatureLibrary(), true);
  (void)s_bStarted;
  KeyedProfile profile;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos <= text.size() && profile.keys.size() < 64) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(pos, end - pos);
    const size_t eq = line.find('=');
    if (eq != std::string::npos)
      profile.keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    pos = end + 1;
  }
  GXSetProfileStore(&profile);
  for (BOOL bRegistry : {FALSE, TRUE}) {
    profile.bRegistry = bRegistry;
    CGXStylesMap map;
    map.CreateStandardStyles();
    CGXStyle style;
    style.ReadProfile("Cell", &map);
    CGXProperties properties;
    properties.ReadProfile();
    map.ReadProfile();
  }
  GXSetProfileStore(nullptr);
  return 0;
}
