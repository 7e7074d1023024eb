// Rotated cell text: the start point per quadrant and alignment (the quadrant bounds, orientations
// out of range), and the engine handing a cell whose font has an orientation to the feature.
#include "FeatureTestSupport.h"
#include "GXDrawRotatedTextImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RotatedTextOrigin, QuadrantsAndAlignment) {
  // A text 40 by 10 in the cell (10, 20)-(110, 70): 100 wide, 50 high.
  const CRect cell(10, 20, 110, 70);
  const struct {
    LONG nOrientation;
    UINT nFlags;
    int x, y;
  } kCases[] = {
      {0, 0, 10, 25},  // the left edge, half a text height below the top
      {0, GX_RT_RIGHT, 60, 25},
      {0, GX_RT_CENTER | GX_RT_VCENTER, 35, 45},
      {0, GX_RT_RIGHT | GX_RT_CENTER, 60, 25},    // right wins over centre
      {0, GX_RT_BOTTOM | GX_RT_VCENTER, 10, 65},  // bottom wins over vertical centre
      {900, 0, 10, 65},                           // 90 degrees: still the first quadrant
      {900, GX_RT_BOTTOM, 10, 65},
      {1350, 0, 38, 58},
      {1800, 0, 60, 20},  // 180 degrees: the third quadrant
      {1800, GX_RT_RIGHT, 110, 20},
      {1800, GX_RT_VCENTER, 60, 45},
      {2700, 0, 20, 20},  // 270 degrees: still the third quadrant
      {-900, 0, 20, 20},  // -90 degrees is 270
      {3150, 0, 17, 20},
      {3150, GX_RT_CENTER, 47, 20},
      {3600, 0, 10, 25},  // a full turn is 0
      {-3600, GX_RT_RIGHT, 60, 25},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.nOrientation << " flags " << c.nFlags);
    const CPoint p = GXRotatedTextOrigin(40, 10, cell, c.nFlags, c.nOrientation);
    EXPECT_EQ(c.x, p.x);
    EXPECT_EQ(c.y, p.y);
  }
}

TEST(RotatedTextOrigin, SecondQuadrantStartPastTheRightEdgeComesBack) {
  // 100 degrees: the start would lie past the right edge; it moves back one text height inside.
  const CPoint p = GXRotatedTextOrigin(200, 10, CRect(0, 0, 20, 100), 0, 1000);
  EXPECT_EQ(10, p.x);
  EXPECT_EQ(206, p.y);
}

TEST(RotatedTextOrigin, NormalizedDegrees) {
  const struct {
    LONG nTenths;
    int nDegrees;
  } kCases[] = {{0, 0}, {900, 90}, {-900, 270}, {3600, 0}, {3599, 359}, {-1, 0}, {7250, 5}, {-7250, 355}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.nDegrees, GXNormalizeRotationDegrees(c.nTenths)) << c.nTenths;
}

// Every character 7 wide, 14 high.
class TextSurface : public CGXGridSurface {
 public:
  struct Text {
    int x, y;
    std::string text;
    CRect clip;
  };
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 7;
    return tm;
  }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD, const CRect& clip) override {
    texts.push_back({x, y, std::string(psz, (size_t)n), clip});
  }
  void SelectFont(const CGXFont&, int) override {}
  std::vector<Text> texts;
};

TEST(DrawRotatedText, MeasuresUprightAndClipsToTheCellUnlessToldOtherwise) {
  ASSERT_NE(nullptr, FeatureState()->m_pDrawRotatedTextImp);
  CGXDrawRotatedTextImp imp;
  TextSurface surface;
  const CRect cell(0, 0, 100, 100);
  EXPECT_EQ(0, imp.DrawRotatedText(surface, "abcd", -1, cell, GX_RT_RIGHT, 0, 0, nullptr));
  const CRect clip(5, 5, 50, 50);
  imp.DrawRotatedText(surface, "abcdef", 2, cell, 0, 1800, 0, &clip);
  ASSERT_EQ(2u, surface.texts.size());
  EXPECT_EQ(100 - 28 - 14, surface.texts[0].x);
  EXPECT_EQ("abcd", surface.texts[0].text);
  EXPECT_EQ(cell, surface.texts[0].clip);
  EXPECT_EQ(14 + 14, surface.texts[1].x);
  EXPECT_EQ("ab", surface.texts[1].text);
  EXPECT_EQ(clip, surface.texts[1].clip);
}

TEST(DrawRotatedText, TheEngineTurnsACellWhoseFontHasAnOrientation) {
  FeatureState();
  CGXGridCore grid;
  grid.InitialSetUp();
  grid.SetRowCount(2);
  grid.SetColCount(2);
  grid.SetStyleRange(CGXCellRange(1, 1, 1, 1),
                     CGXStyle().SetValue("up").SetFont(CGXFont().SetOrientation(900)));
  grid.SetStyleRange(CGXCellRange(1, 2, 1, 2), CGXStyle().SetValue("flat"));
  CGXStyle turned, flat;
  grid.ComposeStyleRowCol(1, 1, turned);
  grid.ComposeStyleRowCol(1, 2, flat);
  const CRect rect(0, 0, 60, 80);
  TextSurface surface;
  grid.DrawCellText(surface, rect, "up", turned);
  grid.DrawCellText(surface, rect, "flat", flat);
  ASSERT_EQ(2u, surface.texts.size());
  // At 90 degrees the text starts its length plus half its height below the inner top (top + 1).
  EXPECT_EQ(2, surface.texts[0].x);
  EXPECT_EQ(1 + 14 + 7, surface.texts[0].y);
  EXPECT_EQ(rect, surface.texts[0].clip);
  EXPECT_EQ("flat", surface.texts[1].text);  // upright text keeps the engine's own layout
}

}  // namespace
