// Saved grid state through an in-memory profile: the font and border-line text forms, a style's
// keys written and deleted by what it includes and read back, the base styles of a styles map
// under their profile names, and the properties (a missing section leaves them as they are).
#include "FeatureTestSupport.h"
#include "GXGridProfileImp.h"
#include "GXProfileText.h"
#include "GXSerializeImp.h"
#include "GXUserAttribute.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sections of keys in the order they were first written. As the registry (bRegistry) a section
// may hold sub-sections ("section\\sub"), is there once written to even when it holds no keys, and
// goes with its sub-sections.
class MemoryProfile : public CGXProfileStore {
 public:
  BOOL GetString(LPCTSTR pszSection, LPCTSTR pszKey, CString& sValue) override {
    const auto section = sections.find(pszSection);
    if (section == sections.end())
      return FALSE;
    for (const auto& kv : section->second)
      if (kv.first == pszKey) {
        sValue = kv.second.c_str();
        return TRUE;
      }
    return FALSE;
  }
  void WriteString(LPCTSTR pszSection, LPCTSTR pszKey, LPCTSTR pszValue) override {
    if (pszValue == nullptr && sections.count(pszSection) == 0)
      return;
    auto& keys = sections[pszSection];
    for (auto it = keys.begin(); it != keys.end(); ++it)
      if (it->first == pszKey) {
        if (pszValue == nullptr)
          keys.erase(it);
        else
          it->second = pszValue;
        return;
      }
    if (pszValue != nullptr)
      keys.emplace_back(pszKey, pszValue);
  }
  void DeleteSection(LPCTSTR pszSection) override {
    sections.erase(pszSection);
    if (bRegistry)
      for (const std::string& sub : SubSections(pszSection))
        sections.erase(std::string(pszSection) + "\\" + sub);
  }
  void GetKeyNames(LPCTSTR pszSection, CStringArray& names) override {
    names.RemoveAll();
    const auto section = sections.find(pszSection);
    if (section != sections.end())
      for (const auto& kv : section->second)
        names.Add(kv.first.c_str());
  }
  BOOL IsRegistry() override { return bRegistry; }
  void GetSubSectionNames(LPCTSTR pszSection, CStringArray& names) override {
    names.RemoveAll();
    for (const std::string& sub : SubSections(pszSection))
      names.Add(sub.c_str());
  }
  BOOL HasSection(LPCTSTR pszSection) override {
    if (!bRegistry)
      return CGXProfileStore::HasSection(pszSection);
    return sections.count(pszSection) != 0 || !SubSections(pszSection).empty();
  }
  std::string Get(const std::string& section, const std::string& key) {
    CString s;
    return GetString(section.c_str(), key.c_str(), s) ? std::string((LPCTSTR)s) : std::string("<none>");
  }
  std::vector<std::string> SubSections(const std::string& section) const {
    std::vector<std::string> subs;
    const std::string prefix = section + "\\";
    for (const auto& kv : sections)
      if (kv.first.compare(0, prefix.size(), prefix) == 0 && kv.first.find('\\', prefix.size()) == std::string::npos)
        subs.push_back(kv.first.substr(prefix.size()));
    return subs;
  }
  BOOL bRegistry = FALSE;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
};

class GridProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    imp = dynamic_cast<CGXGridProfileImp*>(GXGetAppState()->m_pGridProfileImp);
    ASSERT_NE(nullptr, imp);
    GXSetProfileStore(&profile);
  }
  void TearDown() override { GXSetProfileStore(nullptr); }
  MemoryProfile profile;
  CGXGridProfileImp* imp = nullptr;
};

TEST(ProfileText, FontDescriptions) {
  const struct {
    const char* pszName;
    CGXFont font;
    const char* pszText;
  } kCases[] = {
      {"bold Arial", CGXFont().SetFaceName("Arial").SetSize(10).SetWeight(700), "Arial,10,700,,,"},
      {"turned", CGXFont().SetFaceName("Arial").SetSize(10).SetWeight(700).SetOrientation(900),
       "Arial,10,700,,,,900"},
      {"switches", CGXFont().SetItalic(TRUE).SetUnderline(FALSE).SetStrikeOut(TRUE), ",,,1,0,1"},
      {"nothing", CGXFont(), ",,,,,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_STREQ(c.pszText, (LPCTSTR)GXFontDescription(c.font));
    CGXFont back;
    back.SetFaceName("Courier");  // parsing starts from an empty font
    GXParseFontDescription(c.pszText, back);
    EXPECT_STREQ(c.pszText, (LPCTSTR)GXFontDescription(back));
  }
  CGXFont f;
  GXParseFontDescription("Times,12", f);  // fields left out stay unset
  EXPECT_STREQ("Times,12,,,,", (LPCTSTR)GXFontDescription(f));
}

TEST(ProfileText, BorderLineDescriptions) {
  const struct {
    const char* pszText;
    BOOL bSet;
    const char* pszBack;  // what the parsed line writes
  } kCases[] = {
      {"0 1 255 0 0 0", TRUE, "0 1 255 0 0 0"},
      {"2 3 1 2 3", TRUE, "2 3 1 2 3 0"},        // five numbers: an RGB colour
      {"7 1 0 0 0 0", TRUE, "0 1 0 0 0 0"},      // "no line" with a width becomes solid
      {"0 1 255", FALSE, "7 1 0 0 0 0"},         // too few: no line
      {"", FALSE, "7 1 0 0 0 0"},
      {"  1 2 9 8 7 239", TRUE, nullptr},  // top byte 239: system colour 15, written with its RGB
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    const CGXBorderLine line = GXParseBorderLine(c.pszText);
    EXPECT_EQ(c.bSet, line.IsSet());
    const CString s = GXBorderLineDescription(line);
    if (c.pszBack != nullptr)
      EXPECT_STREQ(c.pszBack, (LPCTSTR)s);
    else
      EXPECT_TRUE(s.Left(4) == "1 2 " && s.Right(4) == " 239") << (LPCTSTR)s;
  }
}

TEST_F(GridProfileTest, AStyleWritesWhatItIncludesAndReadsBack) {
  CGXStylesMap map;
  map.CreateStandardStyles();
  map.AddUserAttribute(52792);
  CGXStyle style;
  style.SetHAlign(2).SetReadOnly(TRUE).SetMaxLength(12).SetValue("x=1").SetChoiceText("one\\two\nthree");
  style.SetFont(CGXFont().SetFaceName("Arial").SetSize(10).SetWeight(700));
  style.SetBorders(CGXStyle::sideTop, CGXBorderLine(0, 1, 0x0000FF));
  style.SetTextColor(0x00FF00);
  style.SetCustomAttr(52792, "2");
  // An older font key of the section goes when the style has no font.
  profile.WriteString("Cell", "Font", "Old,8,,,,");
  imp->WriteStyle(style, "Cell", &map);
  EXPECT_EQ("2", profile.Get("Cell", "HorizontalAlignment"));
  EXPECT_EQ("1", profile.Get("Cell", "ReadOnly"));
  EXPECT_EQ("12", profile.Get("Cell", "MaxLength"));
  EXPECT_EQ("one\\\\two\\nthree", profile.Get("Cell", "ChoicesList"));
  EXPECT_EQ("Arial,10,700,,,", profile.Get("Cell", "Font"));
  EXPECT_EQ("0 255 0", profile.Get("Cell", "TextColor"));
  EXPECT_EQ("1", profile.Get("Cell", "Borders"));
  EXPECT_EQ("0 1 255 0 0 0", profile.Get("Cell", "Top"));
  EXPECT_EQ("<none>", profile.Get("Cell", "Left"));
  EXPECT_EQ("<none>", profile.Get("Cell", "WrapText"));
  EXPECT_EQ("2", profile.Get("Cell", "UA52792"));

  CGXStyle back;
  ASSERT_TRUE(imp->ReadStyle(back, "Cell", &map));
  EXPECT_EQ(2u, back.GetHAlign());
  EXPECT_TRUE(back.GetReadOnly());
  EXPECT_EQ(12, back.GetMaxLength());
  EXPECT_STREQ("x=1", (LPCTSTR)back.GetValue());
  EXPECT_STREQ("one\\two\nthree", (LPCTSTR)back.GetChoiceList());
  EXPECT_STREQ("Arial,10,700,,,", (LPCTSTR)GXFontDescription(back.GetFont()));
  EXPECT_EQ(0x00FF00u, back.GetTextColor() & 0xFFFFFF);
  EXPECT_TRUE(back.GetBorders(CGXStyle::sideTop) == style.GetBorders(CGXStyle::sideTop));
  EXPECT_FALSE(back.GetBorders(CGXStyle::sideLeft).IsSet());
  EXPECT_STREQ("2", (LPCTSTR)back.GetCustomAttr(52792).GetValue());

  style.SetFont(CGXFont());
  CGXStyle plain;
  plain.SetValue("v");
  imp->WriteStyle(plain, "Cell", &map);
  EXPECT_EQ("<none>", profile.Get("Cell", "Font"));
  EXPECT_EQ("<none>", profile.Get("Cell", "ReadOnly"));
  EXPECT_EQ("v", profile.Get("Cell", "Value"));
  // A key missing from the profile leaves the attribute as it is.
  CGXStyle kept;
  kept.SetWrapText(TRUE);
  imp->ReadStyle(kept, "Cell", &map);
  EXPECT_TRUE(kept.GetInclude(CGXStyle::gxWrapText));
  EXPECT_TRUE(kept.GetWrapText());
}

TEST_F(GridProfileTest, BaseStylesGoUnderTheirProfileNames) {
  // In a file the map's section lists the styles and each has a section beside it; in the
  // registry each style is a sub-section of the map's section, which lists nothing.
  for (BOOL bRegistry : {FALSE, TRUE}) {
    SCOPED_TRACE(bRegistry ? "registry" : "file");
    profile.sections.clear();
    profile.bRegistry = bRegistry;
    const std::string sep = bRegistry ? "\\" : ".";
    CGXStylesMap map;
    map.CreateStandardStyles();
    const WORD nNamed = map.RegisterStyle("Totals", CGXStyle().SetValue("sum"));
    map.RegisterStyleFromResId(52768, CGXStyle().SetMaxLength(7));
    CGXStyle derived;
    derived.SetBaseStyle(nNamed);
    map.RegisterStyle("Derived", derived);
    // A style of an older save that is gone now must not come back.
    if (!bRegistry)
      profile.WriteString("Styles", "Gone", "1");
    profile.WriteString(("Styles" + sep + "Gone").c_str(), "Value", "old");
    map.WriteProfile();
    EXPECT_EQ(bRegistry ? "<none>" : "1", profile.Get("Styles", "#52768"));
    EXPECT_EQ(bRegistry ? "<none>" : "1", profile.Get("Styles", "Totals"));
    EXPECT_EQ("<none>", profile.Get("Styles", "Gone"));
    EXPECT_EQ(0u, profile.sections.count("Styles" + sep + "Gone"));
    EXPECT_EQ("7", profile.Get("Styles" + sep + "#52768", "MaxLength"));
    EXPECT_EQ("sum", profile.Get("Styles" + sep + "Totals", "Value"));
    EXPECT_EQ("Totals", profile.Get("Styles" + sep + "Derived", "BaseStyle"));
    if (bRegistry) {
      CStringArray keys;
      profile.GetKeyNames("Styles", keys);
      EXPECT_EQ(0, keys.GetSize());
    }

    CGXStylesMap read;
    ASSERT_TRUE(read.ReadProfile());
    WORD nId = 0;
    ASSERT_TRUE(read.LookupBaseStyleIdFromResId(52768, nId));
    const CGXStyle* pStyle = nullptr;
    ASSERT_TRUE(read.LookupStyle(nId, pStyle));
    EXPECT_EQ(7, pStyle->GetMaxLength());
    ASSERT_TRUE(read.LookupBaseStyleId("Totals", nId));
    ASSERT_TRUE(read.LookupStyle(nId, pStyle));
    EXPECT_STREQ("sum", (LPCTSTR)pStyle->GetValue());
    ASSERT_TRUE(read.LookupBaseStyleId("Derived", nId));
    ASSERT_TRUE(read.LookupStyle(nId, pStyle));
    WORD nBase = 0;
    ASSERT_TRUE(read.LookupBaseStyleId("Totals", nBase));
    EXPECT_EQ(nBase, pStyle->GetBaseStyle());
    CGXStylesMap none;
    profile.sections.clear();
    EXPECT_FALSE(none.ReadProfile());
  }
}

TEST_F(GridProfileTest, PropertiesRoundTripAndAMissingSectionChangesNothing) {
  CGXProperties written;
  written.m_bVerticalLines = FALSE;
  written.m_nPageOrder = 1;
  written.m_nFirstPage = 5;
  for (int i = 0; i < 4; ++i)
    written.m_nMargins[i] = 11 * (i + 1);
  written.m_nDistances[1] = 9;
  written.m_colors[0] = 0x123456;
  written.WriteProfile();
  EXPECT_EQ("0", profile.Get("Grid", "VerticalLines"));
  EXPECT_EQ("5", profile.Get("Grid", "Start Page Numbering"));
  EXPECT_EQ("1", profile.Get("Grid", "Page Order"));
  EXPECT_EQ("33,22,11,44", profile.Get("Grid", "Margins"));  // margins 3, 2, 1 and 4
  EXPECT_EQ(std::to_string(0x123456), profile.Get("Grid", (LPCTSTR)written.m_colorNames[0]));

  CGXProperties read;
  ASSERT_TRUE(read.ReadProfile());
  EXPECT_FALSE(read.m_bVerticalLines);
  EXPECT_EQ(1u, read.m_nPageOrder);
  EXPECT_EQ(5, read.m_nFirstPage);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(11 * (i + 1), read.m_nMargins[i]);
  EXPECT_EQ(9, read.m_nDistances[1]);
  EXPECT_EQ(0x123456u, read.m_colors[0]);

  profile.sections.clear();
  CGXProperties untouched;
  untouched.m_nFirstPage = 3;
  EXPECT_FALSE(untouched.ReadProfile());
  EXPECT_EQ(3, untouched.m_nFirstPage);
  // Damaged texts leave the margins as they were.
  profile.WriteString("Grid", "Margins", "1,2");
  profile.WriteString("Grid", "Print Frame", "x");
  const LONG nMargin = untouched.m_nMargins[0];
  EXPECT_TRUE(untouched.ReadProfile());
  EXPECT_EQ(nMargin, untouched.m_nMargins[0]);

  // In the registry a section is there once its key is, even without keys of its own.
  profile.sections.clear();
  profile.bRegistry = TRUE;
  profile.sections["Grid"];
  EXPECT_TRUE(untouched.ReadProfile());
  profile.sections.clear();
  EXPECT_FALSE(untouched.ReadProfile());
}

TEST_F(GridProfileTest, WithoutAProfileNothingIsWrittenOrRead) {
  GXSetProfileStore(nullptr);
  CGXProperties p;
  p.WriteProfile();
  EXPECT_FALSE(p.ReadProfile());
  EXPECT_TRUE(profile.sections.empty());
}

}  // namespace
