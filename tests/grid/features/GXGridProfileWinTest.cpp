// Saved grid state in the application's INI file under Wine: the feature library's start-up gives
// the profile feature the application's file, a styles map and the properties go there and come
// back, and a missing key is told apart from an empty one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FeatureTestSupport.h"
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

}  // namespace
