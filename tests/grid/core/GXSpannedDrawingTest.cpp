// Spanned cells in a block prepared for the cell-by-cell drawing: the cells of a span are marked
// from its first visible cell, a span is drawn once over its whole area (a hidden row inside it
// takes no room) by its first cell, the other cells draw themselves, and without the drawing hook
// every cell is drawn alone.
#include "GXEditStandIn.h"
#include "GXGridCore.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NullSurface : public CGXGridSurface {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  void SelectFont(const CGXFont&, int) override {}
};

// Cells (2, 2) to (4, 3) merged.
class BlockMerge : public CGXAbstractGridMergeCellsImp {
 public:
  void SetMergeCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayMergeCells(CGXGridCore*, const CGXCellRange&, ROWCOL, ROWCOL) override {}
  BOOL EvalMergeCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  CGXCellRange* GetMergedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int) override {
    if (!CGXCellRange(2, 2, 4, 3).IsCellInRange(nRow, nCol))
      return nullptr;
    range = CGXCellRange(2, 2, 4, 3);
    return &range;
  }
  void RedrawMergedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToMerged(CGXGridCore*, CGXCellRange&) override {}
};

// An engine that writes down the cells it draws, with their rectangles.
class DrawRecordingGrid : public CGXGridCore {
 public:
  void DrawCell(CGXGridSurface&, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle&) override {
    drawn.push_back(std::to_string(nRow) + "," + std::to_string(nCol) + " " + std::to_string(rect.Width()) + "x" +
                    std::to_string(rect.Height()));
  }
  std::vector<std::string> drawn;
};

class SpannedDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    grid.m_rectHeadlessClient = CRect(0, 0, 200, 100);
    ASSERT_TRUE(grid.SetRowCount(5));
    ASSERT_TRUE(grid.SetColCount(4));
    grid.SetRowHeight(0, 5, 10);
    grid.SetColWidth(0, 4, 20);
    ASSERT_TRUE(grid.HideRows(3, 3));
    grid.SetMergeCellsImp(new BlockMerge);
  }
  // Prepares the block of rows 2..4, columns 1..4 and draws it cell by cell, row by row.
  std::vector<std::string> DrawBlock(std::vector<std::string>* pSpanned) {
    GXDrawingContext ctx;
    const CRect block = grid.RangeToClientRect(2, 1, 4, 4);
    grid.PrepareDrawingContext(ctx, surface, block);
    for (ROWCOL i = 0; i < ctx.nRows; ++i)
      for (ROWCOL j = 0; j < ctx.nCols; ++j) {
        if (pSpanned != nullptr && (ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSpanned))
          pSpanned->push_back(std::to_string(ctx.rows[i]) + "," + std::to_string(ctx.cols[j]));
        ctx.rectCell = grid.CalcRectFromRowCol(ctx.rows[i], ctx.cols[j]);
        grid.DrawCellFromContext(ctx, i, j);
      }
    return grid.drawn;
  }
  DrawRecordingGrid grid;
  NullSurface surface;
};

TEST_F(SpannedDrawingTest, ASpanIsDrawnOnceOverItsVisibleArea) {
  std::vector<std::string> spanned;
  // Row 3 is hidden: the span shows rows 2 and 4 (20 pixels) over two columns (40 pixels).
  EXPECT_EQ(DrawBlock(&spanned),
            (std::vector<std::string>{"2,1 20x10", "2,2 40x20", "2,4 20x10", "4,1 20x10", "4,4 20x10"}));
  EXPECT_EQ(spanned, (std::vector<std::string>{"2,2", "2,3", "4,2", "4,3"}));
}

TEST_F(SpannedDrawingTest, WithoutTheHookEveryCellIsDrawnAlone) {
  grid.SetDrawSpannedCellsImp(nullptr);
  std::vector<std::string> spanned;
  EXPECT_EQ(DrawBlock(&spanned), (std::vector<std::string>{"2,1 20x10", "2,2 20x10", "2,3 20x10", "2,4 20x10",
                                                           "4,1 20x10", "4,2 20x10", "4,3 20x10", "4,4 20x10"}));
  EXPECT_TRUE(spanned.empty());
}

}  // namespace
