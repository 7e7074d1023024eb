// Cell styles: setters, merging in each mode, the base-style chain, the standard style, colours,
// interiors, border lines and the include word's stored order.
#include "GXStyle.h"
#include "GXGridState.h"
#include "GXStylesMap.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks style objects directly, without a grid: styles are built with chained setters, merged
// into one another and read back. Most checks look at the include flag as well as the value,
// because the flag decides whether an attribute takes part in a merge. The base-style tests go
// through a styles map, where a style must be registered first to get the id that another style
// names as its base.
TEST(Style, ANewStyleIncludesNothingAndTakesACopyInModeOne) {
  CGXStyle empty;
  EXPECT_TRUE(empty.IsEmpty());
  CGXStyle other;
  other.SetHAlign(2).SetValue("x").SetControl(52520).SetBorders(CGXStyle::sideTop, CGXBorderLine(0, 2, 0xFF));
  CGXFont font;
  font.SetWeight(700);
  other.SetFont(font);
  empty.MergeStyle(other, CGXStyle::modeAddMissing);
  EXPECT_EQ(empty.GetIncludeBits(), other.GetIncludeBits());
  // A subset in both directions means the two styles agree.
  EXPECT_TRUE(empty.CompareSubset(other));
  EXPECT_TRUE(other.CompareSubset(empty));
  EXPECT_EQ(empty.GetFont().GetWeight(), 700);
}

// Expected outcome of merging alignment 2 into alignment 1; nAlign is not compared when bIncluded
// is false.
struct MergeCase {
  int nMode;
  bool bIncluded;
  UINT nAlign;
};

TEST(Style, MergeModesOnOneAttribute) {
  const MergeCase cases[] = {
      {CGXStyle::modeOverride, true, 2},
      {CGXStyle::modeAddMissing, true, 1},
      {CGXStyle::modeCopy, true, 2},
      {CGXStyle::modeRemove, false, 0},
  };
  for (const MergeCase& c : cases) {
    CGXStyle centre, right;
    centre.SetHAlign(1).SetValue("keep");
    right.SetHAlign(2);
    centre.MergeStyle(right, c.nMode);
    EXPECT_EQ(centre.GetInclude(CGXStyle::gxHAlign) != 0, c.bIncluded) << c.nMode;
    if (c.bIncluded) {
      EXPECT_EQ(centre.GetHAlign(), c.nAlign) << c.nMode;
    }
    // The right-hand style has no value, yet modeCopy still drops "keep": it takes over the
    // absence of attributes too. The other modes touch only what the right-hand style includes.
    EXPECT_EQ(centre.GetInclude(CGXStyle::gxValue) != 0, c.nMode != CGXStyle::modeCopy) << c.nMode;
  }
}

TEST(Style, RemovingTheValueEmptiesItButTheChoiceListOnlyLosesItsFlag) {
  CGXStyle s;
  s.SetValue("abc").SetChoiceText("a\nb");
  CGXStyle value, choices;
  value.SetValue("");
  choices.SetChoiceText("");
  s.MergeStyle(value, CGXStyle::modeRemove);
  EXPECT_FALSE(s.GetInclude(CGXStyle::gxValue));
  EXPECT_STREQ(s.GetValue(), "");
  // The text outlives its flag, so a caller has to test GetInclude before relying on
  // GetChoiceList.
  s.MergeStyle(choices, CGXStyle::modeRemove);
  EXPECT_FALSE(s.GetInclude(CGXStyle::gxChoiceList));
  EXPECT_STREQ(s.GetChoiceList(), "a\nb");
}

TEST(Style, RemovingFromAnEmptyStyleLeavesItEmpty) {
  CGXStyle empty, other;
  other.SetHAlign(2);
  empty.MergeStyle(other, CGXStyle::modeRemove);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(Style, BordersMergeSideBySide) {
  CGXStyle a, b;
  a.SetBorders(CGXStyle::sideTop, CGXBorderLine(0, 1, 0x000001));
  b.SetBorders(CGXStyle::sideTop, CGXBorderLine(1, 3, 0x000002));
  b.SetBorders(CGXStyle::sideLeft, CGXBorderLine(2, 4, 0x000003));
  CGXStyle keep(a);
  // Each side is decided separately: the top is already set and stays 1 wide, the missing left
  // comes in with width 4.
  keep.MergeStyle(b, CGXStyle::modeAddMissing);
  EXPECT_EQ(keep.GetBorders(CGXStyle::sideTop).GetWidth(), 1u);
  EXPECT_EQ(keep.GetBorders(CGXStyle::sideLeft).GetWidth(), 4u);
  CGXStyle over(a);
  over.MergeStyle(b, CGXStyle::modeOverride);
  EXPECT_EQ(over.GetBorders(CGXStyle::sideTop).GetWidth(), 3u);
  // After the override both sides match those included in b, so removing b leaves no side and the
  // borders flag goes as well.
  over.MergeStyle(b, CGXStyle::modeRemove);
  EXPECT_FALSE(over.GetInclude(CGXStyle::gxBorders));
}

TEST(Style, BorderSetters) {
  CGXStyle s;
  s.SetBorders(CGXStyle::sideAll, CGXBorderLine(0, 2, 0));
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(s.GetBorders(i).IsSet());
  CGXStyle top;
  top.SetBorders(CGXStyle::sideTop, CGXBorderLine(0, 1, 0));
  // Excluding the last included side also clears the flag for the borders as a whole.
  top.SetBorderIncluded(CGXStyle::sideTop, FALSE);
  EXPECT_FALSE(top.GetInclude(CGXStyle::gxBorders));
  CGXBorderLine line;
  EXPECT_EQ(line.m_w0 & 0x7FFFF, 15u);
  // Including an untouched line makes its style 0, but a style set beforehand, such as 3 below,
  // survives.
  line.SetIncluded(TRUE);
  EXPECT_EQ(line.GetStyle(), 0u);
  line.SetStyle(3).SetIncluded(TRUE);
  EXPECT_EQ(line.GetStyle(), 3u);
}

TEST(Style, AlignmentArgumentsAreTextDrawingFlags) {
  CGXStyle s;
  // 7 is no single horizontal flag and 2 is not a vertical one, so both are stored as 0, whereas 8
  // (DT_BOTTOM) comes back unchanged.
  s.SetHAlign(7);
  EXPECT_EQ(s.GetHAlignValue(), 0u);
  s.SetVerticalAlignment(2);
  EXPECT_EQ(s.GetVAlignValue(), 0u);
  s.SetVerticalAlignment(8);
  EXPECT_EQ(s.GetVerticalAlignment(), 8u);
}

TEST(Style, SystemColours) {
  CGXStyle s;
  // A high byte of this kind selects a system colour: 0xF9 gives index 5 here and 0xEF gives 15 in
  // the interior test, both 0xFE minus the byte. The tagged getter keeps that byte beside the
  // current colour, the plain getter drops it.
  s.SetTextColor(0xF9000000);
  EXPECT_EQ(s.GetTextColorKind(), 3u);
  EXPECT_EQ(s.GetTextColorValue(), 5u);
  DWORD window = GXGetSysColorState()->GetColor(5);
  EXPECT_EQ(s.GetTextColorTagged(), (window & 0xFFFFFF) | 0xF9000000);
  EXPECT_EQ(s.GetTextColor(), window & 0xFFFFFF);
  s.SetTextColor(0x020000FF);
  EXPECT_EQ(s.GetTextColorKind(), 2u);
  EXPECT_EQ(s.GetTextColor(), 0x0000FFu);
  EXPECT_EQ(GXGetSysColorState()->GetColor(30), GXGetSysColorFromPlatform(30));
}

TEST(Style, InteriorFill) {
  CGXInteriorFill fill;
  EXPECT_EQ(fill.m_w0, 0u);
  EXPECT_EQ(fill.m_w1, 0x3FFFFFFFu);
  fill.SetInterior(2, 0x00123456, 5);
  EXPECT_EQ(fill.GetBrushStyle(), 2u);
  EXPECT_EQ(fill.GetHatch(), 5u);
  EXPECT_EQ(fill.GetColor(), 0x123456u);
  fill.SetBackColor(0xEF000000);
  EXPECT_EQ(fill.GetBackColor(), GXGetSysColorState()->GetColor(15) & 0xFFFFFF);
  // A pattern of the library's table brushes with its bitmap; one beyond the table draws nothing.
  const GX_GRID_STATE* pState = GXGetAppState();
  // Makes 17 a valid pattern and 50 one past the end, which the checks below depend on.
  ASSERT_EQ(pState->GetPatternCount(), 41);
  fill.SetPattern(17);
  EXPECT_EQ(fill.GetBrushStyle(), 3u);
  EXPECT_EQ(fill.GetLogBrush().lbStyle, 3u);
  EXPECT_EQ(fill.GetLogBrush().lbHatch, pState->m_patternBitmaps[17]);
  EXPECT_NE(fill.GetLogBrush().lbHatch, 0u);
  // The fill itself still reports brush style 3; only the LOGBRUSH shows the fallback, where 1 is
  // BS_NULL.
  fill.SetPattern(50);
  EXPECT_EQ(fill.GetBrushStyle(), 3u);
  EXPECT_EQ(fill.GetLogBrush().lbStyle, 1u);
}

TEST(Style, StandardStyle) {
  CGXStyle s;
  s.SetDefaultStandard();
  EXPECT_EQ(s.GetDecimalPlaces(), 13u);
  EXPECT_EQ(s.GetControl(), 52512);
  for (int f = 0; f < CGXStyle::gxFlagCount; ++f) {
    // An attribute added to the flags fails here until the standard style sets it or it joins
    // these three exceptions.
    bool bExpected = f != CGXStyle::gxBaseStyle && f != CGXStyle::gxBorders && f != CGXStyle::gxUserAttr;
    EXPECT_EQ(s.GetInclude(f) != 0, bExpected) << f;
  }
  EXPECT_EQ(s.GetFont().GetFaceName(), CString("Arial"));
}

TEST(Style, IncludeBitsSwapFloodAndFloatWhenStored) {
  CGXStyle s;
  s.SetFloodCell(TRUE);
  // Flood is bit 21 in memory and bit 22 when stored.
  EXPECT_EQ(s.m_include.GetStored(), 1u << 22);
  CGXStyleIncludeBits bits;
  bits.m_bits = 0xFC000000;
  // Reading swaps the bits back and replaces only the low 26; the top six stay as they were, even
  // when 0 is read.
  bits.SetStored(1u << 22);
  EXPECT_EQ(bits.m_bits, 0xFC000000 | (1u << 21));
  bits.SetStored(0);
  EXPECT_EQ(bits.m_bits, 0xFC000000);
}

TEST(Style, CopyAndAssignmentFollowTheIncludeFlags) {
  CGXStyle s;
  s.SetValue("v");
  s.SetCustomAttr(7, "seven");
  CGXFont font;
  font.SetItalic(TRUE);
  s.SetFont(font);
  CGXStyle copy(s);
  EXPECT_STREQ(copy.GetCustomAttr(7).GetValueText(), "seven");
  EXPECT_TRUE(copy.GetFont().GetItalic());
  CGXStyle empty;
  // Assignment from an empty style must also release what the target had: the font pointer becomes
  // null and the custom attribute reads as empty.
  copy = empty;
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.GetFontPtr(), nullptr);
  EXPECT_STREQ(copy.GetCustomAttr(7).GetValueText(), "");
  // The caller owns the clone.
  std::unique_ptr<CGXStyle> clone(s.Clone());
  EXPECT_TRUE(clone->CompareSubset(s));
}

TEST(Style, BaseStyleChain) {
  CGXStylesMap map;
  CGXStyle grand, parent, child;
  grand.SetHAlign(2).SetValue("from grand");
  WORD nGrand = map.RegisterStyle("grand", grand);
  parent.SetVerticalAlignment(8).SetBaseStyle(nGrand);
  WORD nParent = map.RegisterStyle("parent", parent);
  child.SetBaseStyle(nParent).SetValue("mine");
  // The nearest style wins: "mine" hides the value from two levels up, while alignment 2 passes
  // through the parent. The base id stays the direct parent's.
  child.LoadBaseStyles(map);
  EXPECT_EQ(child.GetHAlign(), 2u);
  EXPECT_EQ(child.GetVerticalAlignment(), 8u);
  EXPECT_STREQ(child.GetValue(), "mine");
  EXPECT_EQ(child.GetBaseStyle(), nParent);
}

TEST(Style, BaseStyleCycleEnds) {
  CGXStylesMap map;
  CGXStyle a, b;
  a.SetHAlign(1);
  WORD nA = map.RegisterStyle("a", a);
  b.SetVerticalAlignment(4).SetBaseStyle(nA);
  WORD nB = map.RegisterStyle("b", b);
  a.SetBaseStyle(nB);
  // Registering the name again keeps id nA, which b already refers to, and that closes the loop.
  // Loading must still end with the attributes of both.
  map.RegisterStyle("a", a);  // a -> b -> a
  CGXStyle s;
  s.SetBaseStyle(nA);
  s.LoadBaseStyles(map);
  EXPECT_EQ(s.GetHAlign(), 1u);
  EXPECT_EQ(s.GetVerticalAlignment(), 4u);
  CGXStyle unknown;
  unknown.SetBaseStyle(200);
  // An id that is not in the map is no error; the call returns the style itself.
  EXPECT_EQ(unknown.LoadBaseStyles(map), &unknown);
}

}  // namespace
