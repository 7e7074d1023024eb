// The engine's features without a window: the optimised repaint after inserted, removed and resized
// rows (what is scrolled and what is painted again), the marks of the current cell's headers, range
// names through their undo commands, and the drag-selection hooks.
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXOptimizedUpdateImp.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// An engine that keeps what it invalidated and scrolled.
class PaintRecordingGrid : public CGXGridCore {
 public:
  struct Scroll {
    int dx, dy;
    CRect rect;
  };
  // A null rectangle stands for the whole window and is noted as 640 by 480, so the comparisons
  // below need no special case. The base is still called, so the engine goes on as usual.
  void WndInvalidateRect(const CRect* pRect, BOOL bErase) override {
    invalidated.push_back(pRect != nullptr ? *pRect : CRect(0, 0, 640, 480));
    CGXGridCore::WndInvalidateRect(pRect, bErase);
  }
  // A scroll is noted and not passed on to the base, so the tests see the request itself with its
  // distance and area.
  void WndScrollWindow(int dx, int dy, const CRect& rect) override { scrolls.push_back({dx, dy, rect}); }
  void Clear() {
    invalidated.clear();
    scrolls.clear();
  }
  // Looks for an exact match. A larger rectangle that covers r does not count, so a test that
  // expects a strip fails when the engine invalidates more in one piece.
  BOOL Invalidated(const CRect& r) const {
    for (const CRect& i : invalidated)
      if (i == r)
        return TRUE;
    return FALSE;
  }
  BOOL WholeGridInvalidated() const { return Invalidated(GetGridRect()); }
  std::vector<CRect> invalidated;
  std::vector<Scroll> scrolls;
};

// 100 rows and 8 columns in a 640 by 480 window; every row 18 pixels high (26 rows and the header
// fill 468 pixels), every column 100 pixels wide.
class OptimizedUpdateTest : public ::testing::Test {
 protected:
  // The sizes are set before the final Clear, so painting caused by the set-up does not show up in
  // a test's records. The repaint of the row headers is off here because it would add rectangles;
  // the test about those headers turns it on itself.
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(100));
    ASSERT_TRUE(grid.SetColCount(8));
    // What is stored for row 0 also holds for rows without a height of their own, as the check on
    // row 5 confirms.
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
    ASSERT_EQ(grid.GetRowHeight(5), 18);
    ASSERT_NE(grid.GetOptimizedUpdateImp(), nullptr);
    grid.GetParam()->m_bRepaintRowHeaders = FALSE;
    grid.GetParam()->SetUndoEnabled(FALSE);
    grid.Clear();
  }
  PaintRecordingGrid grid;
};

TEST_F(OptimizedUpdateTest, InsertedRowsInViewScrollTheRestDown) {
  ASSERT_TRUE(grid.InsertRows(5, 3, GX_SMART));
  // Row 5 starts at 5 * 18 = 90; three new rows push everything below down by 54.
  ASSERT_EQ(grid.scrolls.size(), 1u);
  EXPECT_EQ(grid.scrolls[0].dx, 0);
  EXPECT_EQ(grid.scrolls[0].dy, 54);
  EXPECT_EQ(grid.scrolls[0].rect, CRect(0, 90, 640, 480));
  // The new rows are painted in the strip the scroll opened: 90 to 90 + 54 = 144.
  EXPECT_TRUE(grid.Invalidated(CRect(0, 90, 640, 144)));
  EXPECT_FALSE(grid.WholeGridInvalidated());
  EXPECT_EQ(grid.GetTopRow(), 1u);
}

TEST_F(OptimizedUpdateTest, ChangesAboveTheTopRowKeepTheContentsInView) {
  // With row 40 on top, a change further up moves row numbers but not what is seen. Four rows
  // inserted at 10 make the same row number 44, and removing the six rows 2 to 7 makes it 38, so
  // the top row follows and nothing is scrolled.
  grid.SetTopRow(40);
  ASSERT_EQ(grid.GetTopRow(), 40u);
  grid.Clear();
  ASSERT_TRUE(grid.InsertRows(10, 4, GX_SMART));
  EXPECT_EQ(grid.GetTopRow(), 44u);
  EXPECT_TRUE(grid.scrolls.empty());
  EXPECT_TRUE(grid.invalidated.empty());
  ASSERT_TRUE(grid.RemoveRows(2, 7, GX_SMART));
  EXPECT_EQ(grid.GetTopRow(), 38u);
  EXPECT_TRUE(grid.scrolls.empty());
}

TEST_F(OptimizedUpdateTest, RemovedRowsInViewScrollTheRestUpAndPaintTheFreedStrip) {
  ASSERT_TRUE(grid.RemoveRows(5, 7, GX_SMART));
  ASSERT_EQ(grid.scrolls.size(), 1u);
  // Three rows of 18 pixels are gone, so the rest moves up by 54 and uncovers the strip from 480 -
  // 54 = 426 to the bottom.
  EXPECT_EQ(grid.scrolls[0].dy, -54);
  EXPECT_EQ(grid.scrolls[0].rect, CRect(0, 90, 640, 480));
  EXPECT_TRUE(grid.Invalidated(CRect(0, 426, 640, 480)));
  EXPECT_FALSE(grid.WholeGridInvalidated());
}

TEST_F(OptimizedUpdateTest, NoOptimisationFlagPaintsFromTheChangeDown) {
  ASSERT_TRUE(grid.InsertRows(5, 3, GX_INVALIDATE));
  EXPECT_TRUE(grid.scrolls.empty());
  // Without a scroll everything from the top of row 5 at 90 has to be painted again, but the lines
  // above it are left alone.
  EXPECT_TRUE(grid.Invalidated(CRect(0, 90, 640, 480)));
  grid.Clear();
  // A removal with exactly the first flag redraws the whole grid.
  ASSERT_TRUE(grid.RemoveRows(5, 7, GX_INVALIDATE));
  EXPECT_TRUE(grid.scrolls.empty());
  EXPECT_TRUE(grid.WholeGridInvalidated());
}

TEST_F(OptimizedUpdateTest, RemovingEveryRowPutsTheTopRowBackToOne) {
  // The old top row 60 does not exist after the removal. The top row falls back to 1, not 0, even
  // though the grid has no rows left.
  grid.SetTopRow(60);
  ASSERT_TRUE(grid.RemoveRows(1, 100, GX_SMART));
  EXPECT_EQ(grid.GetRowCount(), 0u);
  EXPECT_EQ(grid.GetTopRow(), 1u);
}

TEST_F(OptimizedUpdateTest, FrozenRowsAndSpannedCellsRedrawEverything) {
  // Row 2 lies inside the three frozen rows, where a scroll of the lower part would not give the
  // right picture. Clear comes after the setting, so that its own painting is not taken for that
  // of the insertion.
  grid.SetFrozenRows(3, 0);
  grid.Clear();
  ASSERT_TRUE(grid.InsertRows(2, 1, GX_SMART));
  EXPECT_TRUE(grid.scrolls.empty());
  EXPECT_TRUE(grid.WholeGridInvalidated());
  grid.SetFrozenRows(0, 0);
  // With merged cells switched on, a row's picture can depend on its neighbours, so even a removal
  // at row 10, well outside any frozen rows, repaints in full.
  grid.GetParam()->m_nMergeCellsMode = 1;
  grid.Clear();
  ASSERT_TRUE(grid.RemoveRows(10, 10, GX_SMART));
  EXPECT_TRUE(grid.scrolls.empty());
  EXPECT_TRUE(grid.WholeGridInvalidated());
}

TEST_F(OptimizedUpdateTest, ResizedRowsMoveWhatLiesBelow) {
  struct Case {
    int nHeight;
    int nDelta;       // the scroll of the part below
    CRect freed;      // painted at the bottom when the rows shrank (empty: none)
    CRect changed;    // the resized rows
  };
  // Rows 5 and 6 cover 90 to 126 at 18 pixels each. At 30 they reach 150, a shift of 2 * 12 = 24.
  // At 10 they end at 110, a shift of -16 that frees 464 to 480, yet the changed area is still the
  // old one down to 126. The painted area is therefore the larger of the old and new extents.
  const Case kCases[] = {
      {30, 24, CRect(), CRect(0, 90, 640, 150)},                    // rows 5-6 grow by 12 each
      {10, -16, CRect(0, 464, 640, 480), CRect(0, 90, 640, 126)},  // shrink by 8 each
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nHeight);
    // Puts the rows back to 18 first; otherwise the second case would start from 30 and scroll by
    // -40.
    grid.SetRowHeight(5, 6, 18, 0);
    grid.Clear();
    ASSERT_TRUE(grid.SetRowHeight(5, 6, c.nHeight, GX_SMART));
    ASSERT_EQ(grid.scrolls.size(), 1u);
    EXPECT_EQ(grid.scrolls[0].dy, c.nDelta);
    // The scrolled area begins at the old lower edge of row 6 in both cases, whether the rows grow
    // or shrink.
    EXPECT_EQ(grid.scrolls[0].rect, CRect(0, 126, 640, 480));
    if (!c.freed.IsRectEmpty()) {
      EXPECT_TRUE(grid.Invalidated(c.freed));
    }
    EXPECT_TRUE(grid.Invalidated(c.changed));
    EXPECT_FALSE(grid.WholeGridInvalidated());
  }
}

TEST_F(OptimizedUpdateTest, TheRowHeadersBehindAnInsertionShowTheirNewNumbers) {
  // Switches on what the fixture turned off. Numbers change below an insertion, so scrolled header
  // cells would show the old ones.
  grid.GetParam()->m_bRepaintRowHeaders = TRUE;
  ASSERT_TRUE(grid.InsertRows(5, 3, GX_SMART));
  // The header cells from the first row below the new ones down to the bottom of the window.
  EXPECT_TRUE(grid.Invalidated(CRect(0, 144, 100, 480)));
}

TEST_F(OptimizedUpdateTest, MovedRowsPaintTheBandFromTheFirstLineThatMoved) {
  struct Case {
    ROWCOL nFrom, nTo, nDest;
    UINT flags;
    CRect band;  // empty: the whole grid
  };
  // The band starts at the smaller of source and destination: 10 * 18 = 180 for the move down, 8 *
  // 18 = 144 for the move up. It runs to the bottom of the window.
  const Case kCases[] = {
      {10, 12, 20, GX_SMART, CRect(0, 180, 640, 480)},  // rows 10.. change places
      {20, 21, 8, GX_SMART, CRect(0, 144, 640, 480)},   // rows 8.. change places
      {10, 12, 20, GX_INVALIDATE, CRect()},              // asked for in full
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nFrom);
    grid.Clear();
    ASSERT_TRUE(grid.MoveRows(c.nFrom, c.nTo, c.nDest, c.flags));
    if (c.band.IsRectEmpty()) {
      EXPECT_TRUE(grid.WholeGridInvalidated());
    } else {
      EXPECT_TRUE(grid.Invalidated(c.band));
      EXPECT_FALSE(grid.WholeGridInvalidated());
    }
  }
  // A block moved into the frozen rows redraws everything.
  grid.SetFrozenRows(3, 0);
  grid.Clear();
  // Row 2 is one of the three frozen rows, so the source row 10 alone does not decide whether the
  // band is enough.
  ASSERT_TRUE(grid.MoveRows(10, 10, 2, GX_SMART));
  EXPECT_TRUE(grid.WholeGridInvalidated());
}

TEST_F(OptimizedUpdateTest, WithoutTheFeatureEveryChangeRedrawsTheWholeGrid) {
  // Taking the feature out leaves the engine with the plain way: a full repaint and no scroll. The
  // insertion at 45 is below the top row, so 40 stays.
  grid.SetOptimizedUpdateImp(nullptr);
  grid.SetTopRow(40);
  grid.Clear();
  ASSERT_TRUE(grid.InsertRows(45, 2, GX_SMART));
  EXPECT_TRUE(grid.scrolls.empty());
  EXPECT_TRUE(grid.WholeGridInvalidated());
  EXPECT_EQ(grid.GetTopRow(), 40u);
}

// --- header marks ------------------------------------------------------------------------------------

TEST_F(OptimizedUpdateTest, MovingTheCurrentCellInvalidatesTheHeadersOfBothCells) {
  CGXProperties* pProps = grid.GetParam()->GetProperties();
  ASSERT_NE(pProps, nullptr);
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 4));
  grid.Clear();
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 5));
  // Cell (3,4) has its row header at 3 * 18 = 54 and its column header at 4 * 100 = 400; cell
  // (5,5) has them at 90 and 500. Both pairs are expected, because the old mark must vanish as
  // well as the new one appear.
  const CRect kOldRowHeader(0, 54, 100, 72), kOldColHeader(400, 0, 500, 18);
  const CRect kNewRowHeader(0, 90, 100, 108), kNewColHeader(500, 0, 600, 18);
  EXPECT_TRUE(grid.Invalidated(kOldRowHeader));
  EXPECT_TRUE(grid.Invalidated(kOldColHeader));
  EXPECT_TRUE(grid.Invalidated(kNewRowHeader));
  EXPECT_TRUE(grid.Invalidated(kNewColHeader));

  pProps->m_bMarkRowHeader = FALSE;
  grid.Clear();
  // Goes back to the first cell, so the names "old" and "new" are swapped in meaning. Both row
  // headers must now be left out while both column headers are still painted.
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 4));
  EXPECT_FALSE(grid.Invalidated(kNewRowHeader));
  EXPECT_FALSE(grid.Invalidated(kOldRowHeader));
  EXPECT_TRUE(grid.Invalidated(kNewColHeader));
  EXPECT_TRUE(grid.Invalidated(kOldColHeader));
  pProps->m_bMarkRowHeader = TRUE;
}

TEST_F(OptimizedUpdateTest, TheHeadersOfTheCurrentCellAreMarked) {
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 6));
  CGXEditStandIn control(&grid);
  struct Case {
    ROWCOL nRow, nCol;
    BOOL bMarked;
  };
  // The row header must match the current row and the column header the current column; the corner
  // (0,0) belongs to neither.
  const Case kCases[] = {{5, 0, TRUE}, {0, 6, TRUE}, {4, 0, FALSE}, {0, 5, FALSE}, {0, 0, FALSE}};
  for (const Case& c : kCases)
    EXPECT_EQ(grid.IsHeaderCellMarked(&control, c.nRow, c.nCol), c.bMarked) << c.nRow << "," << c.nCol;
  grid.SetMarkEditHeaderImp(nullptr);
  EXPECT_FALSE(grid.IsHeaderCellMarked(&control, 5, 0));
}

// Notes the rectangles filled and their colours.
class FillRecorder : public CGXGridSurface {
 public:
  // Gives text a fixed size of 7 pixels a character and 14 high, so drawing needs no real font.
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
  // Drops the top byte, so that colours compare by their red, green and blue parts alone.
  void FillRect(const CRect& rect, DWORD rgb) override { fills.push_back({rect, rgb & 0xFFFFFF}); }
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  void SelectFont(const CGXFont&, int) override {}
  BOOL Filled(const CRect& r, DWORD rgb) const {
    for (const auto& f : fills)
      if (f.first == r && f.second == rgb)
        return TRUE;
    return FALSE;
  }
  std::vector<std::pair<CRect, DWORD>> fills;
};

TEST_F(OptimizedUpdateTest, TheCurrentCellsHeadersAreDrawnFlat) {
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 3));
  FillRecorder surface;
  grid.OnGridDraw(surface, CRect(0, 0, 640, 480));
  const DWORD highlight = GXGetSysColorState()->GetColor(20) & 0xFFFFFF;  // the button highlight
  struct Case {
    CRect cell;
    BOOL bFlat;
  };
  const Case kCases[] = {
      {CRect(0, 90, 100, 108), TRUE},    // row 5's header
      {CRect(300, 0, 400, 18), TRUE},    // column 3's
      {CRect(0, 72, 100, 90), FALSE},    // row 4's stands raised
      {CRect(200, 0, 300, 18), FALSE},   // and so does column 2's
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell.left + c.cell.top);
    // The two edges tell the looks apart: a flat header has a black line along its full bottom, a
    // raised one a highlight line along the top, one pixel short of the right edge.
    const CRect bottom(c.cell.left, c.cell.bottom - 1, c.cell.right, c.cell.bottom);
    const CRect top(c.cell.left, c.cell.top, c.cell.right - 1, c.cell.top + 1);
    EXPECT_EQ(surface.Filled(bottom, 0), c.bFlat);
    EXPECT_EQ(surface.Filled(top, highlight), !c.bFlat);
  }
}

// --- range names and dragged selections --------------------------------------------------

// A store of names; every change records its reverse as the engine's operations do.
class NameStore : public CGXAbstractGridRangeNameImp {
 public:
  BOOL SetRangeName(CGXGridCore* pGrid, LPCTSTR pszName, const CGXCellRange& range, CObject* pObject, UINT,
                    int nCmdMode) override {
    // The object belongs to the store once it is handed over, and this store has no use for it.
    delete pObject;
    auto it = names.find(pszName);
    // The old state is read before the assignment overwrites it. The command gets bHad as well as
    // the range, since a name that did not exist must be deleted by undo, not given an empty
    // range.
    const BOOL bHad = it != names.end();
    const CGXCellRange old = bHad ? it->second : CGXCellRange();
    names[pszName] = range;
    if (pGrid->IsRecordingUndo(nCmdMode))
      pGrid->AddCommand(pGrid->GetUndoFeature()->CreateSetRangeNameCmd(pszName, bHad, old), nCmdMode);
    return TRUE;
  }
  BOOL RangeNameOperation(CGXGridCore*, LPCTSTR pszName, CGXCellRange* pRange) override {
    auto it = names.find(pszName);
    if (it == names.end())
      return FALSE;
    *pRange = it->second;
    return TRUE;
  }
  BOOL DeleteRangeName(CGXGridCore* pGrid, LPCTSTR pszName, UINT, int nCmdMode) override {
    auto it = names.find(pszName);
    if (it == names.end())
      return FALSE;
    // Copied before the erase, which invalidates the iterator the range is read through.
    const CGXCellRange old = it->second;
    names.erase(it);
    if (pGrid->IsRecordingUndo(nCmdMode))
      pGrid->AddCommand(pGrid->GetUndoFeature()->CreateDeleteRangeNameCmd(pszName, old, nullptr), nCmdMode);
    return TRUE;
  }
  std::map<std::string, CGXCellRange> names;
};

TEST_F(OptimizedUpdateTest, RangeNamesAnswerNothingWithoutTheirFeature) {
  grid.GetParam()->SetUndoEnabled(TRUE);
  const INT_PTR nUndo = grid.GetParam()->GetUndoList().GetCount();
  CGXCellRange range;
  EXPECT_FALSE(grid.SetRangeName("A", CGXCellRange(1, 1, 2, 2), new CDWordArray));
  EXPECT_FALSE(grid.RangeNameOperation("A", &range));
  EXPECT_FALSE(grid.DeleteRangeName("A"));
  // Calls that were refused must leave no command behind, even with undo switched on.
  EXPECT_EQ(grid.GetParam()->GetUndoList().GetCount(), nUndo);
  // A command made anyway fails when it runs.
  CGXSetRangeNameCmd cmd("A", TRUE, CGXCellRange(1, 1, 1, 1));
  EXPECT_FALSE(cmd.Execute(&grid, gxUndo));
}

TEST_F(OptimizedUpdateTest, RangeNamesGoBackAndForthThroughUndo) {
  grid.GetParam()->SetUndoEnabled(TRUE);
  // The grid takes the store over; the pointer is kept just to look at names directly.
  NameStore* pStore = new NameStore;
  grid.SetRangeNameImp(pStore);
  ASSERT_TRUE(grid.SetRangeName("Parts", CGXCellRange(1, 1, 3, 2)));
  ASSERT_TRUE(grid.SetRangeName("Parts", CGXCellRange(4, 1, 9, 2)));
  ASSERT_TRUE(grid.DeleteRangeName("Parts"));
  EXPECT_TRUE(pStore->names.empty());
  CGXCellRange range;
  ASSERT_TRUE(grid.Undo());  // the deletion
  ASSERT_TRUE(grid.RangeNameOperation("Parts", &range));
  EXPECT_EQ(range, CGXCellRange(4, 1, 9, 2));
  ASSERT_TRUE(grid.Undo());  // the second range
  ASSERT_TRUE(grid.RangeNameOperation("Parts", &range));
  EXPECT_EQ(range, CGXCellRange(1, 1, 3, 2));
  ASSERT_TRUE(grid.Undo());  // the name had no range before: it goes
  EXPECT_FALSE(grid.RangeNameOperation("Parts", &range));
  // Two steps forward give the first and then the second range again, and the third repeats the
  // deletion. Commands made while undoing must therefore restore the exact range, not merely the
  // name.
  ASSERT_TRUE(grid.Redo());
  ASSERT_TRUE(grid.Redo());
  ASSERT_TRUE(grid.RangeNameOperation("Parts", &range));
  EXPECT_EQ(range, CGXCellRange(4, 1, 9, 2));
  ASSERT_TRUE(grid.Redo());
  EXPECT_FALSE(grid.RangeNameOperation("Parts", &range));
}

}  // namespace
