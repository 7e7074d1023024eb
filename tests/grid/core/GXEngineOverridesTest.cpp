// A derived grid overrides the engine's scrolling, selection-list and span operations: every way
// into them that the engine offers (the older names, the scroll bars, the current cell, the
// features) must reach the override. The allowing hooks share one body and still stay apart.
#include "GXEditStandIn.h"
#include "GXGridCore.h"

#include "GXClearCellsImp.h"
#include "GXGridUserFeatureImps.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each override logs its own name and, apart from the two selection lookups, passes the call on to
// the engine unchanged. The tests call some other entry point of the engine and then search the
// log, so a name found there proves that the virtual function was used and not the engine's own
// body directly.
class OverrideGrid : public CGXGridCore {
 public:
  // The name is logged before the engine runs, so the call counts as reached even when the engine
  // returns FALSE or goes on to call further overrides.
  BOOL ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags, BOOL bWithFloated) override {
    log.push_back("ScrollCellInView");
    return CGXGridCore::ScrollCellInView(nRow, nCol, flags, bWithFloated);
  }
  BOOL DoScroll(int nDirection, ROWCOL nCount) override {
    log.push_back("DoScroll");
    return CGXGridCore::DoScroll(nDirection, nCount);
  }
  void UpdateScrollState(BOOL bRedrawNow, BOOL bOnlyIfCountsChanged) override {
    log.push_back("UpdateScrollState");
    CGXGridCore::UpdateScrollState(bRedrawNow, bOnlyIfCountsChanged);
  }
  BOOL ScrollRowsCols(int nDirection, ROWCOL nCount) override {
    log.push_back("ScrollRowsCols");
    return CGXGridCore::ScrollRowsCols(nDirection, nCount);
  }
  // The derived grid keeps its own selection: rows 4 to 6, and one cell.
  BOOL GetSelectedRowRanges(CDWordArray& starts, CDWordArray& ends, BOOL bAll, BOOL bCurrentCell) const override {
    (void)bAll, (void)bCurrentCell;
    log.push_back("GetSelectedRowRanges");
    // The arrays come from the caller and may hold old entries, so both are emptied first. Equal
    // indexes form a pair: starts[0] = 4 and ends[0] = 6 describe one span of three rows.
    starts.RemoveAll();
    ends.RemoveAll();
    starts.Add(4);
    ends.Add(6);
    return TRUE;
  }
  BOOL GetSelectedRanges(CGXRangeList& list, BOOL bCurrentCell) const override {
    (void)bCurrentCell;
    log.push_back("GetSelectedRanges");
    list.DeleteAll();
    list.AddRange(CGXCellRange(2, 2, 2, 2));
    return TRUE;
  }
  // Unlike the two lookups above, this one lets the engine build the answer, which it does from
  // the spans of GetSelectedRowRanges.
  ROWCOL GetSelectedRows(CDWordArray& rows, BOOL bAll, BOOL bCurrentCell) const override {
    log.push_back("GetSelectedRows");
    return CGXGridCore::GetSelectedRows(rows, bAll, bCurrentCell);
  }
  BOOL GetSpannedCellsRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const override {
    log.push_back("GetSpannedCellsRange");
    return CGXGridCore::GetSpannedCellsRange(nRow, nCol, range);
  }
  // Only presence counts, not order or number, so a case still passes when its entry point reaches
  // other overrides as well.
  BOOL Reached(const std::string& s) const {
    for (const std::string& e : log)
      if (e == s)
        return TRUE;
    return FALSE;
  }
  // Mutable because the const lookups have to log too.
  mutable std::vector<std::string> log;
};

// 100 rows and 8 columns of the stand-in control, headers as high and wide as the other cells.
class EngineOverridesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a grid of
    // the wrong size.
    ASSERT_TRUE(grid.SetRowCount(100));
    ASSERT_TRUE(grid.SetColCount(8));
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
    // Whatever the set-up calls logged is dropped, so that a test starts with an empty log.
    grid.log.clear();
  }
  OverrideGrid grid;
};

// Each case names an entry point, calls it and gives the override that must appear in the log. All
// cases run in order on one grid: only the scroll position and the log are reset between them,
// while the current cell, the scroll bar modes and attached features carry over.
TEST_F(EngineOverridesTest, EveryEntryPointReachesTheDerivedGridsOperation) {
  struct Case {
    const char* name;
    std::function<void(OverrideGrid&)> call;
    const char* reached;
  } const cases[] = {
      {"bring a cell into view", [](OverrideGrid& g) { g.BringCellIntoView(90, 2); }, "ScrollCellInView"},
      {"current cell scrolled into view", [](OverrideGrid& g) { g.ChangeCurrentCell(80, 3, 0x08); },
       "ScrollCellInView"},
      {"scroll the grid by rows", [](OverrideGrid& g) { g.ScrollGridBy(GX_DOWN, 2); }, "DoScroll"},
      {"scroll bar line down", [](OverrideGrid& g) { g.HandleVerticalScroll(GX_SB_LINEDOWN, 0); }, "DoScroll"},
      {"scroll by rows telling the other views", [](OverrideGrid& g) { g.ScrollGridAndNotify(GX_DOWN, 2); },
       "ScrollRowsCols"},
      {"scroll by rows and its move", [](OverrideGrid& g) { g.ScrollGridAndNotify(GX_RIGHT, 1); }, "DoScroll"},
      {"scroll by cells", [](OverrideGrid& g) { g.ScrollByCells(GX_DOWN, 1); }, "ScrollRowsCols"},
      {"lay out the scroll bars", [](OverrideGrid& g) { g.UpdateScrollBarsState(); }, "UpdateScrollState"},
      {"unlock the scroll bars", [](OverrideGrid& g) { g.LockScrollbars(0); }, "UpdateScrollState"},
      {"scroll bar shown when needed", [](OverrideGrid& g) { g.SetScrollBarMode(GX_SBVERT, GX_SBAUTOMATIC, TRUE); },
       "UpdateScrollState"},
      {"new top row repainted", [](OverrideGrid& g) { g.SetTopRow(5, GX_INVALIDATE); }, "UpdateScrollState"},
      {"selected rows from the row spans",
       [](OverrideGrid& g) {
         CDWordArray rows;
         EXPECT_EQ(g.GetSelectedRows(rows, TRUE, FALSE), 3u);
         // Fatal because rows[2] is read below. Inside the lambda it leaves only this case, and
         // the loop goes on with the next one.
         ASSERT_EQ(rows.GetSize(), 3);
         EXPECT_EQ(rows[0], 4u);
         EXPECT_EQ(rows[2], 6u);
       },
       "GetSelectedRowRanges"},
      {"clearing the selected cells",
       [](OverrideGrid& g) {
         g.SetClearCellsImp(new CGXGridClearCellsImp);
         // One value lies inside the range the override reports and one outside it. Only the first
         // may vanish, which shows that the override's list decides what is cleared.
         g.SetValueRange(CGXCellRange(2, 2, 2, 2), "kept by nobody");
         g.SetValueRange(CGXCellRange(3, 3, 3, 3), "outside the selection");
         g.ClearSelectedCells(TRUE);
         EXPECT_EQ(g.GetValueRowCol(2, 2), "");
         EXPECT_EQ(g.GetValueRowCol(3, 3), "outside the selection");
       },
       "GetSelectedRanges"},
      {"selection frame of the current cell",
       [](OverrideGrid& g) {
         g.GetParam()->m_bExcelLikeFrame = TRUE;
         g.ChangeCurrentCell(2, 2, 0);
         g.HitTestSelectionFrame(2, 2, CPoint(150, 40), CRect(100, 36, 200, 54));
         // Switched off again because the grid is shared by all cases.
         g.GetParam()->m_bExcelLikeFrame = FALSE;
       },
       "GetSpannedCellsRange"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the first row and column, so that scrolling down or right has room and cell (90, 2)
    // starts out of view.
    grid.SetTopRow(1, 0);
    grid.SetLeftCol(1, 0);
    // Must follow the two resets, since setting the top row can itself reach UpdateScrollState. A
    // leftover name would let a case pass without its call.
    grid.log.clear();
    c.call(grid);
    EXPECT_TRUE(grid.Reached(c.reached));
  }
}

// Floats of a fixed area: cell (3, 1) floats over columns 1 to 4.
class FixedFloats : public CGXAbstractGridFloatCellsImp {
 public:
  void SetFloatCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayFloatCells(CGXGridCore*, const CGXCellRange&, ROWCOL) override {}
  BOOL EvalFloatCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  // Any cell of the float gives the whole area: (3, 4) yields row 3, columns 1 to 4, while (5, 1)
  // yields null for no float. The pointer returned is the caller's own range, so nothing is
  // allocated or handed over.
  CGXCellRange* GetFloatedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) override {
    if (nRow != 3 || nCol < 1 || nCol > 4)
      return nullptr;
    range = CGXCellRange(3, 1, 3, 4);
    return &range;
  }
  void RedrawFloatedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToFloated(CGXGridCore*, CGXCellRange&) override {}
};

// With columns 1 and 2 frozen, the scrolled part begins at column 3. Cell (3, 1) is always
// visible, so by itself it moves nothing and the left column stays 6. Its float also covers
// columns 3 and 4, so asking for the float brings the left column back to 3.
TEST_F(EngineOverridesTest, AFrozenCellWhoseTextFloatsIntoTheScrolledPartBringsThatPartBackOnlyWhenAsked) {
  grid.SetFloatCellsImp(new FixedFloats);
  ASSERT_TRUE(grid.SetFrozenCols(2, 0, 0));
  struct Case {
    const char* name;
    ROWCOL nRow, nCol;
    BOOL bWithFloated;
    ROWCOL nLeftCol;
  } const cases[] = {
      {"frozen cell, floats ignored", 3, 1, FALSE, 6},
      {"frozen cell with its float", 3, 1, TRUE, 3},
      {"frozen cell that floats nowhere", 5, 1, TRUE, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, because the second one leaves the left column at 3.
    grid.SetLeftCol(6, 0);
    grid.ScrollCellInView(c.nRow, c.nCol, 0, c.bWithFloated);
    EXPECT_EQ(grid.GetLeftCol(), c.nLeftCol);
  }
}

// Overrides one allowing hook of each shape: the others keep allowing.
class RefusingGrid : public CGXGridCore {
 public:
  // The three refusals cover three parameter shapes: one cell, a pair of cells, and an index with
  // a size.
  BOOL OnValidateCell(ROWCOL, ROWCOL) override { return FALSE; }
  BOOL OnLeftCell(ROWCOL, ROWCOL, ROWCOL, ROWCOL) override { return FALSE; }
  BOOL ApproveColWidth(ROWCOL, int) override { return FALSE; }
};

// Expects FALSE from exactly the three overridden hooks. Neighbours with the same parameters must
// still allow: ApproveColWidth(1, 30) refuses while ApproveTrackColWidth(1, 30) agrees.
TEST(EngineAllowingHooks, OverridingOneOfTheHooksThatShareABodyChangesNoOther) {
  RefusingGrid refusing;
  // Asking through the base class makes each call go through virtual dispatch, as the engine's own
  // calls do.
  CGXGridCore& g = refusing;
  const CGXCellRange r(1, 1, 2, 2);
  struct Case {
    const char* name;
    std::function<BOOL()> ask;
    BOOL bAllows;
  } const cases[] = {
      {"start editing", [&] { return g.OnStartEditing(1, 1); }, TRUE},
      {"validate", [&] { return g.OnValidateCell(1, 1); }, FALSE},
      {"cancel editing", [&] { return g.OnCancelEditing(1, 1); }, TRUE},
      {"clear a cell", [&] { return g.OnDeleteCell(1, 1); }, TRUE},
      {"leave a cell", [&] { return g.OnLeftCell(1, 1, 2, 2); }, FALSE},
      {"track a column width", [&] { return g.ApproveTrackColWidth(1, 30); }, TRUE},
      {"track a row height", [&] { return g.ApproveTrackRowHeight(1, 30); }, TRUE},
      {"store a column width", [&] { return g.ApproveColWidth(1, 30); }, FALSE},
      {"store a row height", [&] { return g.ApproveRowHeight(1, 30); }, TRUE},
      {"fill a range", [&] { return g.ApproveFillRange(r, r); }, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ask(), c.bAllows);
  }
}

}  // namespace
