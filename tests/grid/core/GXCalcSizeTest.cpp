// The size a text cell needs: one line or its wrapped lines, widest line at the text's own line
// breaks when the wrapped lines do not fit, an empty cell one character of one line, a covered
// spanned cell laid out over its whole span, and nothing without the size feature.
#include "GXDIBPool.h"
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXStatic.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character 7 pixels wide; lines 14 high with 2 of leading.
class SevenPixelMeasurer : public CGXTextMeasurer {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nExternalLeading = 2;
    tm.nMaxCharWidth = 12;
    tm.nAveCharWidth = 7;
    return tm;
  }
};

class CalcSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(10));
    ASSERT_TRUE(grid.SetColCount(5));
    // Column 2 leaves 37 pixels for text (40 less the static cell's margins); row 2 is 60 high.
    ASSERT_TRUE(grid.SetColWidth(2, 2, 40));
    ASSERT_TRUE(grid.SetRowHeight(2, 2, 60));
    ASSERT_TRUE(grid.SetRowHeight(3, 3, 20));
  }
  // The size without the static cell's margins.
  CSize Need(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
    const CSize margins = cell.AddBorders(CSize(0, 0), style);
    const CSize size = cell.CalcSize(measurer, nRow, nCol, style, bHeight);
    return CSize(size.cx - margins.cx, size.cy - margins.cy);
  }
  CGXGridCore grid;
  CGXStatic cell{&grid};
  SevenPixelMeasurer measurer;
};

TEST_F(CalcSizeTest, WidthsAndHeightsOfText) {
  const int nText = 40 - 3;  // the text width of column 2
  const struct {
    const char* name;
    const char* pszValue;
    BOOL bWrap;
    ROWCOL nRow;
    BOOL bHeight;
    int nNeed;
  } cases[] = {
      {"an empty cell is one character wide", "", FALSE, 2, FALSE, 12},
      {"an empty cell is one line high", "", FALSE, 2, TRUE, 17},
      {"one line", "abcd", FALSE, 2, FALSE, 28},
      {"one line's height", "abcd", FALSE, 2, TRUE, 17},
      {"the widest of the text's own lines", "ab\r\nabcdef\nx\rabc", FALSE, 2, FALSE, 42},
      {"wrapped lines that fit: the widest of them", "aaa bbb ccc", TRUE, 2, FALSE, 21},
      {"wrapped lines that do not fit: the text's own lines", "aaa bbb ccc", TRUE, 3, FALSE, 77},
      {"the height of the wrapped lines", "aaa bbb ccc", TRUE, 3, TRUE, 3 * 16 + 1},
      {"without wrapping one line high", "aaa bbb ccc", FALSE, 3, TRUE, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGXStyle style;
    style.SetValue(c.pszValue).SetWrapText(c.bWrap);
    const CSize need = Need(c.nRow, 2, style, c.bHeight);
    EXPECT_EQ(c.bHeight ? need.cy : need.cx, c.nNeed);
    // The other side is the cell's own.
    if (c.bHeight && *c.pszValue != 0) {
      EXPECT_EQ(need.cx, nText);
    }
  }
}

// Every bitmap 32 by 16 pixels; only resource 7 exists.
class FixedBitmaps : public CGXDIBPlatform {
 public:
  void* LoadDIBResource(LPCTSTR pszName, UINT nId, int& nKind) override {
    nKind = gxDibObject;
    const bool bSeven = pszName != nullptr ? std::string(pszName) == "7" : nId == 7;
    return bSeven ? reinterpret_cast<void*>(0x700) : nullptr;
  }
  void FreeDIB(void*, int) override {}
  BOOL ReadHeader(void*, int, LONG& w, LONG& h, int& c) override {
    w = 32;
    h = -16;  // top-down
    c = 2;
    return TRUE;
  }
};

// A text naming a picture sizes the cell to the picture (plus the margins); a text naming none, or a
// cell showing stored values that are not such a text, sizes as text.
TEST_F(CalcSizeTest, APictureCellIsAsLargeAsItsPicture) {
  FixedBitmaps bitmaps;
  CGXDIBPlatform* pOld = GXGetDIBPlatform();
  GXSetDIBPlatform(&bitmaps);
  GXGetLibraryDIBPool()->RemoveAll();
  const struct {
    const char* pszValue;
    WORD nOptions;
    int nWidth, nHeight;
  } cases[] = {
      {"#BMP(7)", 0, 32, 16},
      {"#BMP(8)", 0, 7 * 7, 17},  // no such bitmap: its text
      {"#BMP(7)", GX_SHOW_STORED_VALUES, 32, 16},
  };
  for (const auto& c : cases) {
    grid.GetParam()->m_nDisplayOptions = c.nOptions;
    CGXStyle style;
    style.SetValue(c.pszValue);
    grid.SetStyleRange(CGXCellRange(4, 4, 4, 4), style);
    EXPECT_EQ(Need(4, 4, style, FALSE).cx, c.nWidth) << c.pszValue;
    EXPECT_EQ(Need(4, 4, style, TRUE).cy, c.nHeight) << c.pszValue;
  }
  grid.GetParam()->m_nDisplayOptions = 0;
  GXGetLibraryDIBPool()->RemoveAll();
  GXSetDIBPlatform(pOld);
}

// Cells (2, 2) and (2, 3) merged.
class TwoCellMerge : public CGXAbstractGridMergeCellsImp {
 public:
  void SetMergeCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayMergeCells(CGXGridCore*, const CGXCellRange&, ROWCOL, ROWCOL) override {}
  BOOL EvalMergeCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  CGXCellRange* GetMergedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int) override {
    if (nRow != 2 || nCol < 2 || nCol > 3)
      return nullptr;
    range = CGXCellRange(2, 2, 2, 3);
    return &range;
  }
  void RedrawMergedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToMerged(CGXGridCore*, CGXCellRange&) override {}
};

TEST_F(CalcSizeTest, ASpannedCellIsLaidOutOverItsSpan) {
  CGXStyle style;
  style.SetValue("aaa bbb ccc").SetWrapText(TRUE);
  EXPECT_EQ(Need(2, 2, style, TRUE).cy, 3 * 16 + 1);
  // Over columns 2 and 3 the lines have room for two words.
  ASSERT_TRUE(grid.SetColWidth(3, 3, 20));
  grid.SetMergeCellsImp(new TwoCellMerge);
  EXPECT_EQ(Need(2, 2, style, TRUE).cy, 2 * 16 + 1);
  EXPECT_EQ(Need(2, 2, style, FALSE).cx, 49);
}

TEST_F(CalcSizeTest, WithoutTheFeatureACellNeedsNothing) {
  grid.SetCalcSizeImp(nullptr);
  CGXStyle style;
  style.SetValue("abcd");
  EXPECT_EQ(cell.CalcSize(measurer, 2, 2, style, FALSE), CSize(0, 0));
  EXPECT_EQ(cell.CalcSize(measurer, 2, 2, style, TRUE), CSize(0, 0));
}

}  // namespace
