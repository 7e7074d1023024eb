// Resize to fit: rows and columns take what their cells need, as the cell controls measure them
// (here the stand-in controls over a measurer of fixed sizes), within the visible area; with the
// only-enlarge bit nothing shrinks; an abort leaves the rows set so far as one undoable step.
#include "FeatureTestSupport.h"
#include "GXLongOperationImp.h"
#include "GXResizeToFitImp.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

CGXCellRange One(ROWCOL nRow, ROWCOL nCol) { return CGXCellRange(nRow, nCol, nRow, nCol); }

// Every character 7 pixels wide, lines 16 pixels.
class FixedMeasurer : public CGXTextMeasurer {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nExternalLeading = 2;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 12;
    return tm;
  }
};

// A cell whose need is its value read as "width x height" (an empty cell needs nothing).
class SizedCell : public CGXControl {
 public:
  explicit SizedCell(CGXGridCore* pGrid) : CGXControl(pGrid) {}
  CSize CalcSize(CGXTextMeasurer&, ROWCOL, ROWCOL, const CGXStyle& style, BOOL) override {
    int cx = 0, cy = 0;
    std::sscanf(style.GetValue(), "%dx%d", &cx, &cy);
    return CSize(cx, cy);
  }
};

const UINT kSizedCellId = 60000;

class ResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    grid.m_pMeasurer = &measurer;
    grid.InitialSetUp();
    grid.AttachCommandFactory();
    grid.SetRowCount(6);
    grid.SetColCount(3);
    grid.RegisterControl(kSizedCellId, new SizedCell(&grid));
    CGXCellRange table;
    table.SetTable();
    grid.SetStyleRange(table, CGXStyle().SetControl(kSizedCellId));
    grid.SetStyleRange(One(1, 1), CGXStyle().SetValue("50x17"));
    grid.SetStyleRange(One(1, 2), CGXStyle().SetValue("50x12"));
    grid.SetStyleRange(One(2, 1), CGXStyle().SetValue("50x45"));
    grid.SetStyleRange(One(3, 2), CGXStyle().SetValue("180x17"));
  }
  FixedMeasurer measurer;
  CGXGridCore grid;
  CGXGridResizeToFitImp fit;
};

TEST_F(ResizeTest, RowsTakeWhatTheirCellsNeed) {
  grid.SetRowHeight(1, 1, 100);
  CGXCellRange rows;
  rows.SetRows(1, 2);
  EXPECT_TRUE(fit.ResizeRowHeightsToFit(&grid, rows, FALSE, 0));
  EXPECT_EQ(17, grid.GetRowHeight(1));  // the largest need of the row
  EXPECT_EQ(45, grid.GetRowHeight(2));
  // Only enlarge: the taller row keeps its height, the lower one grows.
  grid.SetRowHeight(1, 1, 100);
  grid.SetRowHeight(2, 2, 5);
  EXPECT_TRUE(fit.ResizeRowHeightsToFit(&grid, rows, FALSE, GX_NOSHRINKSIZE));
  EXPECT_EQ(100, grid.GetRowHeight(1));
  EXPECT_EQ(45, grid.GetRowHeight(2));
}

TEST_F(ResizeTest, ColumnsAndHiddenRows) {
  CGXCellRange cols;
  cols.SetCols(2, 2);
  EXPECT_TRUE(fit.ResizeColWidthsToFit(&grid, cols, FALSE, 0));
  EXPECT_EQ(180, grid.GetColWidth(2));
  // A hidden row takes no part in a column's width.
  grid.SetColWidth(2, 2, 40);
  grid.HideRows(3, 3);
  EXPECT_TRUE(fit.ResizeColWidthsToFit(&grid, cols, FALSE, 0));
  EXPECT_EQ(50, grid.GetColWidth(2));
}

TEST_F(ResizeTest, TheVisibleAreaLimitsTheFit) {
  grid.m_rectHeadlessClient = CRect(0, 0, 640, 40);
  CGXCellRange rows;
  rows.SetRows(2, 2);
  EXPECT_TRUE(fit.ResizeRowHeightsToFit(&grid, rows, FALSE, 0));
  EXPECT_EQ(40 - grid.GetRowHeight(0) - 1, grid.GetRowHeight(2));
}

// A platform whose clock always runs past the delays and whose user presses ESC after a few checks.
class AbortingPlatform : public CGXLongOperationPlatform {
 public:
  DWORD GetTickCount() override { return nNow += 1000; }
  BOOL PumpMessages() override { return ++nPumps > nPumpsBeforeEscape; }
  DWORD nNow = 0;
  int nPumps = 0;
  int nPumpsBeforeEscape = 3;
};

TEST_F(ResizeTest, AnAbortCommitsWhatWasDone) {
  AbortingPlatform platform;
  GXSetLongOperationPlatform(&platform);
  GX_LONGOP_STATE* pState = GXGetLongOperationState();
  const BOOL bAsk = pState->bAskBeforeAbort;
  pState->bAskBeforeAbort = FALSE;
  const int nBefore = grid.GetRowHeight(2);
  CGXCellRange rows;
  rows.SetRows(2, 6);
  BOOL bAborted = FALSE;
  try {
    fit.ResizeRowHeightsToFit(&grid, rows, FALSE, 0);
  } catch (CUserException* e) {
    e->Delete();
    bAborted = TRUE;
  }
  GXSetLongOperationPlatform(nullptr);
  pState->bAskBeforeAbort = bAsk;
  ASSERT_TRUE(bAborted);
  EXPECT_EQ(45, grid.GetRowHeight(2));
  // The transaction was closed: a later change is a step of its own, and the fit one more.
  grid.SetStyleRange(One(6, 3), CGXStyle().SetValue("later"));
  EXPECT_TRUE(grid.Undo());
  EXPECT_STREQ("", (LPCTSTR)grid.GetValueRowCol(6, 3));
  EXPECT_EQ(45, grid.GetRowHeight(2));
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(nBefore, grid.GetRowHeight(2));
}

}  // namespace
