// Saved grid state under Wine: the feature library's start-up gives the profile feature the
// application's profile. Without a registry key that is its INI file; with one it is Wine's real
// registry under the key. Either way a styles map and the properties go there and come back, a
// missing key is told apart from an empty one, and a style no longer in the map is removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FeatureTestSupport.h"
#include "GXGridCore.h"
#include "GXGridParam.h"
#include "GXGridProfileImp.h"
#include "WinApp.h"
#include "WinTestSupport.h"

namespace {

class CProfileApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

TEST(GridProfileWin, StylesAndPropertiesGoToTheApplicationsIniFile) {
  CProfileApp app;
  const std::string path = vvtest::TempDir() + "grid_profile_test.ini";
  DeleteFileA(path.c_str());
  app.m_pszProfileName = path.c_str();
  FeatureState();
  CGXProfileStore* pStore = GXGetProfileStore();
  ASSERT_EQ(GXGetAppProfileStore(), pStore);

  CGXStylesMap map;
  map.CreateStandardStyles();
  map.RegisterStyle("Totals", CGXStyle().SetValue("").SetMaxLength(4));
  map.WriteProfile();
  char sz[64] = "";
  GetPrivateProfileStringA("Styles", "Totals", "", sz, sizeof sz, path.c_str());
  EXPECT_STREQ("1", sz);
  GetPrivateProfileStringA("Styles.Totals", "MaxLength", "", sz, sizeof sz, path.c_str());
  EXPECT_STREQ("4", sz);
  CString s;
  EXPECT_TRUE(pStore->GetString("Styles.Totals", "Value", s));  // present, and empty
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(pStore->GetString("Styles.Totals", "Font", s));

  CGXStylesMap read;
  ASSERT_TRUE(read.ReadProfile());
  WORD nId = 0;
  ASSERT_TRUE(read.LookupBaseStyleId("Totals", nId));
  const CGXStyle* pStyle = nullptr;
  ASSERT_TRUE(read.LookupStyle(nId, pStyle));
  EXPECT_EQ(4, pStyle->GetMaxLength());

  CGXProperties props;
  props.m_nFirstPage = 7;
  props.WriteProfile();
  CGXProperties back;
  ASSERT_TRUE(back.ReadProfile());
  EXPECT_EQ(7, back.m_nFirstPage);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  DeleteFileA(path.c_str());
}

// A value as the registry holds it under HKEY_CURRENT_USER, "<none>" when it is not there.
std::string RegValue(const std::string& path, const char* pszName) {
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return "<none>";
  char sz[256] = "";
  DWORD nType = 0, nSize = sizeof sz - 1;
  const LONG rc = RegQueryValueExA(hKey, pszName, nullptr, &nType, reinterpret_cast<BYTE*>(sz), &nSize);
  RegCloseKey(hKey);
  return rc == ERROR_SUCCESS && nType == REG_SZ ? std::string(sz) : std::string("<none>");
}

BOOL RegKeyExists(const std::string& path) {
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return FALSE;
  RegCloseKey(hKey);
  return TRUE;
}

TEST(GridProfileWin, WithARegistryKeyTheStateGoesToTheRegistry) {
  CProfileApp app;
  const std::string path = vvtest::TempDir() + "grid_profile_registry_test.ini";
  DeleteFileA(path.c_str());
  app.m_pszProfileName = path.c_str();
  app.m_pszAppName = "GridProfileTest";
  app.m_pszRegistryKey = "Vellview Tests";
  const std::string root = "Software\\Vellview Tests";
  RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
  const std::string base = root + "\\GridProfileTest\\";
  FeatureState();
  CGXProfileStore* pStore = GXGetProfileStore();
  ASSERT_TRUE(pStore->IsRegistry());

  // A style of an older save, gone from the map now, must not come back.
  CGXStylesMap map;
  map.CreateStandardStyles();
  map.RegisterStyle("Gone", CGXStyle().SetValue("old"));
  map.WriteProfile();
  ASSERT_EQ("old", RegValue(base + "Styles\\Gone", "Value"));
  CGXStylesMap now;
  now.CreateStandardStyles();
  now.RegisterStyle("Totals", CGXStyle().SetValue("").SetMaxLength(4));
  now.RegisterStyleFromResId(52768, CGXStyle().SetWrapText(TRUE));
  now.WriteProfile();
  EXPECT_FALSE(RegKeyExists(base + "Styles\\Gone"));
  EXPECT_EQ("4", RegValue(base + "Styles\\Totals", "MaxLength"));
  EXPECT_EQ("", RegValue(base + "Styles\\Totals", "Value"));  // present, and empty
  EXPECT_EQ("<none>", RegValue(base + "Styles\\Totals", "Font"));
  EXPECT_EQ("1", RegValue(base + "Styles\\#52768", "WrapText"));
  EXPECT_EQ("<none>", RegValue(base + "Styles", "Totals"));  // styles are keys, not listed values

  CGXStylesMap read;
  ASSERT_TRUE(read.ReadProfile());
  WORD nId = 0;
  const CGXStyle* pStyle = nullptr;
  ASSERT_TRUE(read.LookupBaseStyleId("Totals", nId));
  ASSERT_TRUE(read.LookupStyle(nId, pStyle));
  EXPECT_EQ(4, pStyle->GetMaxLength());
  EXPECT_TRUE(pStyle->GetInclude(CGXStyle::gxValue));
  ASSERT_TRUE(read.LookupBaseStyleIdFromResId(52768, nId));
  ASSERT_TRUE(read.LookupStyle(nId, pStyle));
  EXPECT_TRUE(pStyle->GetWrapText());
  WORD nGone = 0;
  EXPECT_FALSE(read.LookupBaseStyleId("Gone", nGone));

  // The properties: nothing read before they are written, then every switch and the margins.
  CGXProperties props;
  props.m_nFirstPage = 7;
  props.m_nMargins[0] = 11;
  props.m_nMargins[2] = 33;
  CGXProperties before;
  EXPECT_FALSE(before.ReadProfile());
  props.WriteProfile();
  EXPECT_EQ("7", RegValue(base + "Grid", "Start Page Numbering"));
  EXPECT_EQ("33", RegValue(base + "Grid", "Margins").substr(0, 2));
  CGXProperties back;
  ASSERT_TRUE(back.ReadProfile());
  EXPECT_EQ(7, back.m_nFirstPage);
  EXPECT_EQ(11, back.m_nMargins[0]);
  EXPECT_EQ(33, back.m_nMargins[2]);
  // Nothing went to the file.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str()));
}

// A grid set up without properties or base styles of its own takes those the user saved; one given
// its own keeps them as they are.
TEST(GridProfileWin, AGridSetUpTakesTheSavedState) {
  CProfileApp app;
  const std::string path = vvtest::TempDir() + "grid_profile_setup_test.ini";
  DeleteFileA(path.c_str());
  app.m_pszProfileName = path.c_str();
  FeatureState();
  const char* file = path.c_str();
  ASSERT_TRUE(WritePrivateProfileStringA("Grid", "Start Page Numbering", "5", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Grid", "3dHeader", "0", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Styles", "Totals", "1", file));
  ASSERT_TRUE(WritePrivateProfileStringA("Styles.Totals", "MaxLength", "4", file));

  CGXGridCore grid;
  grid.InitialSetUp();
  const CGXProperties* pProps = grid.GetParam()->GetProperties();
  ASSERT_NE(pProps, nullptr);
  EXPECT_EQ(5, pProps->m_nFirstPage);
  EXPECT_FALSE(pProps->m_b3dHeader);
  const CGXStylesMap* pMap = grid.GetParam()->GetStylesMap();
  ASSERT_NE(pMap, nullptr);
  WORD nId = 0;
  const CGXStyle* pStyle = nullptr;
  ASSERT_TRUE(pMap->LookupBaseStyleId("Totals", nId));
  ASSERT_TRUE(pMap->LookupStyle(nId, pStyle));
  EXPECT_EQ(4, pStyle->GetMaxLength());
  // The standard base styles are there beside the saved one.
  EXPECT_TRUE(pMap->LookupBaseStyleIdFromResId(GX_IDS_STYLE_ROWHEADER, nId));

  CGXGridParam* pOwn = new CGXGridParam;
  CGXProperties* pOwnProps = new CGXProperties;
  pOwn->SetProperties(pOwnProps, TRUE);
  CGXStylesMap* pOwnMap = new CGXStylesMap(RUNTIME_CLASS(CGXStyle));
  pOwnMap->CreateStandardStyles();
  pOwn->SetStylesMap(pOwnMap, TRUE);
  CGXGridCore given;
  given.AttachParam(pOwn, TRUE);
  given.InitialSetUp();
  EXPECT_EQ(-1, given.GetParam()->GetProperties()->m_nFirstPage);
  EXPECT_TRUE(given.GetParam()->GetProperties()->m_b3dHeader);
  EXPECT_FALSE(given.GetParam()->GetStylesMap()->LookupBaseStyleId("Totals", nId));

  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  DeleteFileA(file);
}

}  // namespace
