// The text forms of saved grid state: interior fills (a bitmap index out of range falls back to a
// plain fill) and choice lists with line feeds and backslashes.
#include "FeatureTestSupport.h"
#include "GXProfileText.h"

#include <gtest/gtest.h>

namespace {

// Writes fills and choice lists as text and reads them back, comparing the text itself as well as
// the values. Rgb packs red into the lowest byte, and the fill text lists the same three
// components separately, red first.
DWORD Rgb(DWORD r, DWORD g, DWORD b) { return r | (g << 8) | (b << 16); }

TEST(ProfileText, InteriorRoundTripsAndRefusesForeignIndexes) {
  GX_GRID_STATE* pState = FeatureState();
  CGXInteriorFill fill;
  fill.SetInterior(2, Rgb(10, 20, 30), 5);
  fill.SetBackColor(Rgb(200, 100, 50));
  CString s = GXInteriorDescription(fill);
  EXPECT_STREQ("2 5 10 20 30 200 100 50 0", (LPCTSTR)s);
  CGXInteriorFill back;
  ASSERT_TRUE(GXParseInteriorDescription(s, back));
  EXPECT_EQ(GXInteriorDescription(back), s);

  const int nPatterns = pState->GetPatternCount();
  for (long nIndex : {0L, (long)nPatterns - 1, (long)nPatterns, 63L, 64L, -1L, 100000L}) {
    CString sText;
    sText.Format("3 %ld 0 0 0 255 255 255 0", nIndex);
    CGXInteriorFill f;
    ASSERT_TRUE(GXParseInteriorDescription(sText, f)) << nIndex;
    // The index needs both a pattern in the state and a value of at most 63; otherwise style 3
    // becomes style 1, while parsing still succeeds and the background color survives.
    const UINT nExpected = nIndex >= 0 && nIndex < nPatterns && nIndex <= 63 ? 3 : 1;
    EXPECT_EQ(nExpected, f.GetBrushStyle()) << nIndex;
    if (nExpected == 3) {
      EXPECT_EQ((UINT)nIndex, f.GetPattern());
    }
    EXPECT_EQ(Rgb(255, 255, 255), f.GetBackColor());
  }
  // A failed parse must leave the target fill exactly as it was.
  CGXInteriorFill untouched;
  untouched.SetInterior(1, Rgb(1, 2, 3), 0);
  CGXInteriorFill f = untouched;
  EXPECT_FALSE(GXParseInteriorDescription("", f));
  EXPECT_FALSE(GXParseInteriorDescription("x", f));
  EXPECT_TRUE(f == untouched);
}

TEST(ProfileText, ChoiceLists) {
  // Both CR LF and a lone LF become backslash-n, so the CR does not return. Real backslashes are
  // doubled, which keeps the final backslash and n from being read back as a line feed.
  const char* kList = "one\r\ntwo\\three\nfour\\n";
  CString sLine = GXEscapeChoiceList(kList);
  EXPECT_STREQ("one\\ntwo\\\\three\\nfour\\\\n", (LPCTSTR)sLine);
  EXPECT_STREQ("one\ntwo\\three\nfour\\n", (LPCTSTR)GXUnescapeChoiceList(sLine));
}

}  // namespace
