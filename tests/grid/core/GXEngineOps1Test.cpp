// The engine's hooks between its larger steps: that each step goes through its own overridable
// operation (a grid that overrides them sees the calls), and what the operations do on their own:
// the origin after a frozen change, the repaint after a count change, the drag and resize
// answers, the zoom and read-only changes, the undo menu entries and the scroll-bar lock.
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXUserResizeCellsImp.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Puts "; " between entries, so {"a", "b"} reads "a; b" and an empty list reads "". An expected
// value of "" in the tables below therefore means that nothing was called.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v)
    s += (s.empty() ? "" : "; ") + e;
  return s;
}

// Writes down each hook the engine's steps call, then does what the engine would.
class RecordingGrid : public CGXGridCore {
 public:
  std::vector<std::string> calls;
  void Note(const std::string& s) { calls.push_back(s); }

  // The call is written down before the base runs, so a hook that the base calls in turn lands
  // after it in the log. The expected strings rely on this outermost-first order. The two numbers
  // are the counts before the change.
  void UpdateFrozenRows(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint) override {
    Note("UpdateFrozenRows " + std::to_string(nOldFrozen) + " " + std::to_string(nOldHeader));
    CGXGridCore::UpdateFrozenRows(nOldFrozen, nOldHeader, flags, bHint);
  }
  void UpdateFrozenCols(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint) override {
    Note("UpdateFrozenCols " + std::to_string(nOldFrozen) + " " + std::to_string(nOldHeader));
    CGXGridCore::UpdateFrozenCols(nOldFrozen, nOldHeader, flags, bHint);
  }
  // The percentage is logged as asked for, before the base has accepted it, so a refused zoom
  // still leaves an entry. UpdateZoom follows only for a zoom that was taken up, and it carries
  // the old percentage: going from 100 to 150 gives "StoreZoom 150 1; UpdateZoom 100".
  BOOL StoreZoom(int nPercent, BOOL bHint) override {
    Note("StoreZoom " + std::to_string(nPercent) + " " + std::to_string(bHint));
    return CGXGridCore::StoreZoom(nPercent, bHint);
  }
  void UpdateZoom(int nOldZoom, UINT flags, BOOL bHint) override {
    Note("UpdateZoom " + std::to_string(nOldZoom));
    CGXGridCore::UpdateZoom(nOldZoom, flags, bHint);
  }
  BOOL SetDefaultRowHeightEx(int nHeight, UINT flags, int nCmdMode) override {
    Note("SetDefaultRowHeightEx " + std::to_string(nHeight));
    return CGXGridCore::SetDefaultRowHeightEx(nHeight, flags, nCmdMode);
  }
  BOOL SetDefaultColWidthEx(int nWidth, UINT flags, int nCmdMode) override {
    Note("SetDefaultColWidthEx " + std::to_string(nWidth));
    return CGXGridCore::SetDefaultColWidthEx(nWidth, flags, nCmdMode);
  }
  void OnReadOnlyChanged(BOOL bOld, BOOL bBroadcast) override {
    Note("OnReadOnlyChanged " + std::to_string(bOld) + " " + std::to_string(bBroadcast));
    CGXGridCore::OnReadOnlyChanged(bOld, bBroadcast);
  }
  // UpdateUndoMenuItem arrives here and UpdateRedoMenuItem arrives in HandCommandEx. The base's
  // answer is passed back unchanged, because other tests check it through this same class.
  BOOL HandCommand(GXMENUITEMSTATE* pItem) override {
    Note("HandCommand");
    return CGXGridCore::HandCommand(pItem);
  }
  BOOL HandCommandEx(GXMENUITEMSTATE* pItem) override {
    Note("HandCommandEx");
    return CGXGridCore::HandCommandEx(pItem);
  }
  // From here on several overrides only take a note and leave the base out, so whatever the base
  // would do or call in turn does not show in the log.
  void OnRowsScrolled() override { Note("OnRowsScrolled"); }
  void OnColsScrolled() override { Note("OnColsScrolled"); }
  // The direction is logged as its number: 1 for GX_UP, 3 for GX_DOWN, 4 for GX_RIGHT. The base
  // has to run, since it decides whether anything moved and then calls OnRowsScrolled or
  // OnColsScrolled. Scrolling up from the top leaves the DoScroll entry alone.
  BOOL DoScroll(int nDirection, ROWCOL nCount) override {
    Note("DoScroll " + std::to_string(nDirection) + " " + std::to_string(nCount));
    return CGXGridCore::DoScroll(nDirection, nCount);
  }
  void CancelResizeTracking() override { Note("CancelResizeTracking"); }
  void OnSelDragCancel() override { Note("OnSelDragCancel"); }
  void RefreshStatusHooks() override { Note("RefreshStatusHooks"); }
  // The sort overrides do no sorting and do not touch their arrays. That lets a test hand in empty
  // keys, texts and orders and still see which operation a step goes through.
  void SortRowsHelper1(ROWCOL nRow, const CGXSortInfoArray&, CStringArray&) override {
    Note("SortRowsHelper1 " + std::to_string(nRow));
  }
  // TRUE reports success to the caller although no row was moved.
  BOOL SortRowsHelper2(const CGXCellRange&, const CDWordArray&, UINT, int) override {
    Note("SortRowsHelper2");
    return TRUE;
  }
  BOOL SortRowsHelper3(const CGXCellRange&, const CDWordArray&) override {
    Note("SortRowsHelper3");
    return TRUE;
  }
  void SortRowsHelper4(const CGXCellRange&, UINT, BOOL bHint) override {
    Note("SortRowsHelper4 " + std::to_string(bHint));
  }
  void SortColsHelper1(ROWCOL nCol, const CGXSortInfoArray&, CStringArray&) override {
    Note("SortColsHelper1 " + std::to_string(nCol));
  }
  BOOL SortColsHelper2(const CGXCellRange&, const CDWordArray&, UINT, int) override {
    Note("SortColsHelper2");
    return TRUE;
  }
  BOOL SortColsHelper3(const CGXCellRange&, const CDWordArray&) override {
    Note("SortColsHelper3");
    return TRUE;
  }
  void SortColsHelper4(const CGXCellRange&, UINT, BOOL bHint) override {
    Note("SortColsHelper4 " + std::to_string(bHint));
  }
  // Only the number of lines is read. The routing test passes three null pointers, so this
  // override must not look into the elements.
  void SortBase(const CGXSortInfoArray&, std::vector<GXSortLine*>& lines) override {
    Note("SortBase " + std::to_string(lines.size()));
  }
};

// 40 rows and 12 columns of 20 by 50 pixels in a 640 by 480 window, with the stand-in control.
class EngineOps1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(40));
    ASSERT_TRUE(grid.SetColCount(12));
    ASSERT_TRUE(grid.SetDefaultRowHeight(20));
    ASSERT_TRUE(grid.SetDefaultColWidth(50));
    // The default height and width set above go through recorded hooks, so the log is emptied to
    // let each test start from nothing.
    grid.calls.clear();
  }
  RecordingGrid grid;
};

// The steps share one grid and run in table order, so each starts from the state the earlier ones
// left. The zoom step expects the old value 100 because no step before it changes the zoom.
// Reordering or inserting a step can change the expected text of later ones.
TEST_F(EngineOps1Test, EachStepGoesThroughItsOwnOperation) {
  CGXSortInfoArray keys;
  CStringArray texts;
  CDWordArray order;
  // Three value-initialised entries, which are null pointers. Only their count reaches the log, as
  // "SortBase 3".
  std::vector<GXSortLine*> lines(3);
  const CGXCellRange range(2, 1, 5, 3);
  GXMENUITEMSTATE item;
  const struct {
    const char* name;
    std::function<void()> step;
    const char* expected;
  } cases[] = {
      {"frozen rows", [&] { grid.SetFrozenRows(2, 1); }, "UpdateFrozenRows 0 0"},
      {"frozen cols", [&] { grid.SetFrozenCols(3, 0); }, "UpdateFrozenCols 0 0"},
      {"zoom", [&] { grid.SetZoom(150); }, "StoreZoom 150 1; UpdateZoom 100"},
      {"zoom refused", [&] { grid.SetZoom(0); }, "StoreZoom 0 1"},
      {"default height", [&] { grid.SetDefaultRowHeight(30); }, "SetDefaultRowHeightEx 30"},
      {"default width", [&] { grid.SetDefaultColWidth(70); }, "SetDefaultColWidthEx 70"},
      {"undo entry", [&] { grid.UpdateUndoMenuItem(&item); }, "HandCommand"},
      {"redo entry", [&] { grid.UpdateRedoMenuItem(&item); }, "HandCommandEx"},
      {"nothing to scroll", [&] { grid.DoScroll(GX_UP, 1); }, "DoScroll 1 1"},
      {"rows scrolled", [&] { grid.DoScroll(GX_DOWN, 2); }, "DoScroll 3 2; OnRowsScrolled"},
      {"cols scrolled", [&] { grid.ScrollRowsCols(GX_RIGHT, 1); }, "DoScroll 4 1; OnColsScrolled"},
      {"cancel mode", [&] { grid.HandleCancelMode(); }, "CancelResizeTracking"},
      {"row texts", [&] { grid.GetRowSortTexts(7, keys, texts); }, "SortRowsHelper1 7"},
      {"move rows", [&] { grid.MoveDataRows(range, order); }, "SortRowsHelper2"},
      {"store rows", [&] { grid.StoreSortedRows(range, order); }, "SortRowsHelper3"},
      {"update rows", [&] { grid.UpdateAfterSortRows(range, 2); }, "SortRowsHelper4 1"},
      {"col texts", [&] { grid.GetColSortTexts(6, keys, texts); }, "SortColsHelper1 6"},
      {"move cols", [&] { grid.MoveDataCols(range, order); }, "SortColsHelper2"},
      {"store cols", [&] { grid.StoreSortedCols(range, order); }, "SortColsHelper3"},
      {"update cols", [&] { grid.UpdateAfterSortCols(range, 2, FALSE); }, "SortColsHelper4 0"},
      {"sort lines", [&] { grid.SortLines(keys, lines); }, "SortBase 3"},
      {"sort with more words", [&] { grid.SortBaseEx(keys, lines, 1, 2, 3); }, "SortBase 3"},
      {"read-only", [&] { grid.ChangeReadOnly(TRUE); }, "OnReadOnlyChanged 0 1"},
  };
  for (const auto& c : cases) {
    grid.calls.clear();
    c.step();
    // The whole log is compared, not searched, so an additional hook call or a different order
    // fails the case just as a lacking call does.
    EXPECT_EQ(Join(grid.calls), c.expected) << c.name;
  }
}

// The parameter object is filled in before the grid sees it: the data gets 5 rows and 5 columns,
// so cell 2,3 exists, and only then is it attached and set up. Both passes store the same current
// cell, so the restore flag alone decides whether RefreshStatusHooks is called.
TEST(EngineOps1Setup, RestoredCurrentCellRefreshesTheStatusHooks) {
  GXInstallControlStandIns();
  for (BOOL bRestore : {TRUE, FALSE}) {
    CGXGridParam* pParam = new CGXGridParam;
    CGXData* pData = new CGXData;
    pParam->SetData(pData, TRUE);
    pData->InitParam(pParam);
    ASSERT_TRUE(pData->SetRowCount(5));
    ASSERT_TRUE(pData->SetColCount(5));
    pParam->m_bRestoreCurrentCell = bRestore;
    pParam->m_nCurrentRow = 2;
    pParam->m_nCurrentCol = 3;
    RecordingGrid restored;
    // Attaching comes before InitialSetUp, so the set-up works on the stored current cell and the
    // restore flag of this parameter object.
    restored.AttachParam(pParam);
    restored.InitialSetUp();
    EXPECT_EQ(Join(restored.calls), bRestore ? "RefreshStatusHooks" : "") << bRestore;
  }
}

TEST_F(EngineOps1Test, FrozenChangeKeepsTheOriginBelowTheFrozenLines) {
  const struct {
    ROWCOL nTop, nFrozen, nExpectedTop;
  } cases[] = {{5, 7, 8}, {5, 2, 5}, {1, 0, 1}, {10, 9, 10}, {3, 3, 4}};
  for (const auto& c : cases) {
    // Unfreezing first makes the cases independent. Otherwise the frozen lines of the previous
    // case could hold back the origin set next.
    ASSERT_TRUE(grid.SetFrozenRows(0, 0));
    ASSERT_TRUE(grid.SetFrozenCols(0, 0));
    grid.SetTopRow(c.nTop, 0);
    // The same number serves as the left column, so the values in the table have to stay within
    // the 12 columns as well as the 40 rows.
    grid.SetLeftCol(c.nTop, 0);
    ASSERT_EQ(grid.GetTopRow(), c.nTop);
    ASSERT_TRUE(grid.SetFrozenRows(c.nFrozen, 1));
    ASSERT_TRUE(grid.SetFrozenCols(c.nFrozen, 1));
    EXPECT_EQ(grid.GetTopRow(), c.nExpectedTop) << c.nTop << " " << c.nFrozen;
    EXPECT_EQ(grid.GetLeftCol(), c.nExpectedTop) << c.nTop << " " << c.nFrozen;
    // The second argument of SetFrozenRows is the header count, and it must come through the
    // change unaltered.
    EXPECT_EQ(grid.GetHeaderRows(), 1u);
  }
}

// The row count stays at 40 and only the old count handed in varies, so the engine is told of a
// growth that starts one line after it. An old count of 10 puts the first new line at 11, inside
// the window. An old count of 30 puts it at 31, past the last visible row 24, and nothing is
// repainted.
TEST_F(EngineOps1Test, CountChangeRepaintsFromTheFirstChangedLineWhenItShows) {
  // The window shows rows up to 24 and columns up to 13 of 40 rows and 12 columns.
  const struct {
    const char* name;
    ROWCOL nOldCount;
    UINT flags;
    BOOL bLocked;
    BOOL bRepainted;
  } cases[] = {
      {"grew below a visible row", 10, GX_INVALIDATE, FALSE, TRUE},
      {"no repaint asked", 10, 0, FALSE, FALSE},
      {"updates locked", 10, GX_INVALIDATE, TRUE, FALSE},
      {"first change below the window", 30, GX_INVALIDATE, FALSE, FALSE},
      {"scrolling flag repaints too", 5, GX_SMART, FALSE, TRUE},
  };
  for (const auto& c : cases) {
    grid.GetParam()->m_bLockUpdate = c.bLocked;
    // The counter adds up over calls, so it goes back to zero before each one. Afterwards only
    // zero or more than zero matters, not how many areas were invalidated.
    grid.m_nInvalidations = 0;
    grid.UpdateChangedRowCount(c.nOldCount, c.flags, FALSE);
    EXPECT_EQ(grid.m_nInvalidations > 0, c.bRepainted) << c.name;
    // The lock is released again so that it does not reach the next case or the column check after
    // the loop.
    grid.GetParam()->m_bLockUpdate = FALSE;
  }
  grid.m_nInvalidations = 0;
  // The same rule for columns: with an old count of 11, the first new column is 12, which is in
  // the window.
  grid.UpdateChangedColCount(11, GX_INVALIDATE, FALSE);
  EXPECT_GT(grid.m_nInvalidations, 0);
}

// Writes down how the current cell's edit is flushed.
class FlushRecordingGrid : public CGXGridCore {
 public:
  std::vector<std::string> flushes;
  // TRUE is logged as "validated" and FALSE as "dropped". The base still runs, so the edit really
  // is flushed.
  void FlushCurrentCellEdit(BOOL bValidate) override {
    flushes.push_back(bValidate ? "validated" : "dropped");
    CGXGridCore::FlushCurrentCellEdit(bValidate);
  }
};

// The current cell is 30,3. It is lost when the new count is below its line: 20 rows drop the edit
// and 30 rows keep it, 2 columns drop it and 3 keep it. The kept cases sit exactly on the border,
// so an off-by-one comparison would show.
TEST(EngineOps1Counts, CountChangeDropsAnEditOfALineThatIsGone) {
  GXInstallControlStandIns();
  const struct {
    const char* name;
    BOOL bRows;
    ROWCOL nNewCount;
    const char* expected;
  } cases[] = {
      {"row removed", TRUE, 20, "dropped"},
      {"row kept", TRUE, 30, ""},
      {"column removed", FALSE, 2, "dropped"},
      {"column kept", FALSE, 3, ""},
  };
  for (const auto& c : cases) {
    // Each case gets a new grid, because the lowered count and the lost current cell would
    // otherwise carry over.
    FlushRecordingGrid grid;
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(40));
    ASSERT_TRUE(grid.SetColCount(8));
    ASSERT_TRUE(grid.ChangeCurrentCell(30, 3));
    // Removes whatever placing the current cell may have logged, so only the flush caused by the
    // count change is left.
    grid.flushes.clear();
    CGXData* pData = grid.GetParam()->GetData();
    if (c.bRows) {
      // The count is changed in the data itself and the engine is told afterwards with the old
      // count. This tests the engine's reaction apart from its own SetRowCount.
      ASSERT_TRUE(pData->SetRowCount(c.nNewCount));
      grid.UpdateChangedRowCount(40, GX_INVALIDATE, FALSE);
    } else {
      ASSERT_TRUE(pData->SetColCount(c.nNewCount));
      grid.UpdateChangedColCount(8, GX_INVALIDATE, FALSE);
    }
    EXPECT_EQ(Join(grid.flushes), c.expected) << c.name;
  }
}

// The keys held come from m_nHeadlessKeys. Either Ctrl or Shift alone is enough to refuse the
// drag. The last value sets a bit that is neither of the two, so a plain test for non-zero keys
// would fail here.
TEST_F(EngineOps1Test, SelectedLinesDragOnlyWithoutCtrlOrShift) {
  const struct {
    UINT nKeys;
    BOOL bDrag;
  } cases[] = {{0, TRUE}, {GX_MK_CONTROL, FALSE}, {GX_MK_SHIFT, FALSE}, {GX_MK_CONTROL | GX_MK_SHIFT, FALSE},
               {0x10000, TRUE}};
  for (const auto& c : cases) {
    grid.m_nHeadlessKeys = c.nKeys;
    EXPECT_EQ(grid.CanSelectDragRows(2, 4), c.bDrag) << c.nKeys;
    EXPECT_EQ(grid.CanSelectDragCols(2, 4), c.bDrag) << c.nKeys;
    // The click's own flags do not stand in for the keys held now.
    EXPECT_EQ(grid.CanDragRows(2, 4, 0), c.bDrag) << c.nKeys;
    // Shift in the flags refuses the drag by itself, even when no key is held. Together with the
    // check above this shows that held keys and passed flags can each say no, and neither can
    // overrule the other.
    EXPECT_FALSE(grid.CanDragCols(2, 4, GX_MK_SHIFT)) << c.nKeys;
    // The start, move, drop and cancel questions are answered TRUE whatever keys are held.
    EXPECT_TRUE(grid.CanSelectDragStart(1, 1));
    EXPECT_TRUE(grid.CanSelectDragMove(1, 1));
    EXPECT_TRUE(grid.CanSelectDragDrop(1, 1));
    EXPECT_TRUE(grid.CanSelectDragCancel(1, 1));
  }
}

// A resize feature and a drag feature that write down what they are handed.
class RecordingResizeImp : public CGXAbstractGridUserResizeCellsImp {
 public:
  // Keeps a reference to the caller's log, not a copy. The log has to outlive this object, which
  // is why the tests declare it before the grid.
  explicit RecordingResizeImp(std::vector<std::string>& calls) : m_calls(calls) {}
  BOOL TrackMove(CGXGridCore*, CPoint) override { return FALSE; }
  BOOL ButtonDown(CGXGridCore*, int, ROWCOL, ROWCOL) override { return FALSE; }
  BOOL ButtonUp(CGXGridCore*, CPoint) override { return FALSE; }
  BOOL DoubleClick(CGXGridCore*, int, ROWCOL, ROWCOL) override { return FALSE; }
  BOOL StartResize(CGXGridCore*, ROWCOL, ROWCOL, int) override { return FALSE; }
  void MoveResize(CGXGridCore*, int) override {}
  // Clears the active flag itself. The tracking state is read from it, and the test expects that
  // state to be 0 after every step.
  void CancelResize(CGXGridCore* pGrid) override {
    m_calls.push_back("CancelResize");
    pGrid->m_userTrack.bResizeActive = FALSE;
  }
  // The size handed in is already worked out by the engine. TRUE reports that the resize was
  // carried out.
  BOOL EndResize(CGXGridCore* pGrid, int nSize) override {
    m_calls.push_back("EndResize " + std::to_string(nSize));
    pGrid->m_userTrack.bResizeActive = FALSE;
    return TRUE;
  }

 private:
  std::vector<std::string>& m_calls;
};

class RecordingDragImp : public CGXAbstractGridUserDragSelectRangeImp {
 public:
  explicit RecordingDragImp(std::vector<std::string>& calls) : m_calls(calls) {}
  BOOL ButtonDown(CGXGridCore*, UINT, ROWCOL, ROWCOL) override { return FALSE; }
  BOOL MouseMove(CGXGridCore*, CPoint) override { return FALSE; }
  BOOL ButtonUp(CGXGridCore*, CPoint) override { return FALSE; }
  BOOL StartDrag(CGXGridCore*, ROWCOL nRow, ROWCOL nCol) override {
    m_calls.push_back("StartDrag " + std::to_string(nRow) + " " + std::to_string(nCol));
    // Row 9 is the one start that is refused, so a test can tell whether the engine passes on the
    // feature's answer.
    return nRow != 9;
  }
  void ShowDropTarget(CGXGridCore*, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) override {
    m_calls.push_back("ShowDropTarget " + std::to_string(nFirst) + " " + std::to_string(nLast) + " " +
                      std::to_string(nTargetRow) + " " + std::to_string(nTargetCol));
  }
  BOOL Drop(CGXGridCore*, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) override {
    m_calls.push_back("Drop " + std::to_string(nFirst) + " " + std::to_string(nLast) + " " + std::to_string(nTarget));
    return TRUE;
  }
  void CancelDrag(CGXGridCore*) override { m_calls.push_back("CancelDrag"); }

 private:
  std::vector<std::string>& m_calls;
};

// The tracking state is the number of the line being resized: the row for kind 1, the column for
// kind 2, and 0 when nothing is active or no resize feature is set.
TEST(EngineOps1Features, ResizeTrackingThroughTheFeature) {
  GXInstallControlStandIns();
  std::vector<std::string> calls;
  CGXGridCore grid;
  grid.InitialSetUp();
  // Without the feature nothing is tracked and nothing is asked.
  grid.m_userTrack.bResizeActive = TRUE;
  grid.m_userTrack.nResizeKind = 2;
  grid.m_userTrack.nResizeCol = 4;
  EXPECT_EQ(grid.GetResizeTrackingState(), 0u);
  grid.EndResizeTracking();
  grid.CancelResizeTracking();
  grid.SetUserResizeCellsImp(new RecordingResizeImp(calls));
  const struct {
    const char* name;
    BOOL bActive;
    int nKind;
    ROWCOL nState;
    std::function<void()> step;
    const char* expected;
  } cases[] = {
      {"column end", TRUE, 2, 4, [&] { grid.EndResizeTracking(); }, "EndResize 35"},
      {"row finish", TRUE, 1, 9, [&] { grid.FinishResizeTracking(); }, "EndResize 35"},
      {"row cancel", TRUE, 1, 9, [&] { grid.CancelResizeTracking(); }, "CancelResize"},
      {"nothing tracked", FALSE, 1, 0, [&] { grid.EndResizeTracking(); grid.CancelResizeTracking(); }, ""},
      {"cancel mode", TRUE, 2, 4, [&] { grid.HandleCancelMode(); }, "CancelResize"},
  };
  for (const auto& c : cases) {
    calls.clear();
    GXUserTrackState& t = grid.m_userTrack;
    t.bResizeActive = c.bActive;
    t.nResizeKind = c.nKind;
    // Row and column are both filled in for every case, so the kind alone has to pick the right
    // one: 9 for a row, 4 for a column.
    t.nResizeRow = 9;
    t.nResizeCol = 4;
    // The new size is the distance from the fixed edge to the tracked line, 135 - 100 = 35, which
    // is the number in "EndResize 35".
    t.nResizeFixedEdge = 100;
    t.nResizeLine = 135;
    EXPECT_EQ(grid.GetResizeTrackingState(), c.nState) << c.name;
    c.step();
    EXPECT_EQ(Join(calls), c.expected) << c.name;
    EXPECT_EQ(grid.GetResizeTrackingState(), 0u) << c.name;
  }
}

// Refuses the second resize question for column 3 and row 2.
class ResizeHookGrid : public CGXGridCore {
 public:
  BOOL CanResizeColEx(ROWCOL nCol) override { return nCol != 3; }
  BOOL CanResizeRowEx(ROWCOL nRow) override { return nRow != 2; }
};

// This uses the engine's own resize feature instead of the recorder, because the feature is what
// asks the hooks. Column 3 and row 2 are refused and leave no tracking state, while column 4 and
// row 5 start and become the tracked line.
TEST(EngineOps1Features, ABoundaryDragAsksBothResizeHooks) {
  GXInstallControlStandIns();
  ResizeHookGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(10));
  ASSERT_TRUE(grid.SetColCount(8));
  grid.SetUserResizeCellsImp(new CGXGridUserResizeCellsImp);
  const struct {
    int nKind;  // 1 a row, 2 a column
    ROWCOL nRow, nCol;
    BOOL bStarted;
    ROWCOL nTracked;
  } cases[] = {{2, 0, 3, FALSE, 0}, {2, 0, 4, TRUE, 4}, {1, 2, 0, FALSE, 0}, {1, 5, 0, TRUE, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(grid.GetUserResizeCellsImp()->StartResize(&grid, c.nRow, c.nCol, c.nKind), c.bStarted)
        << c.nRow << "," << c.nCol;
    EXPECT_EQ(grid.GetResizeTrackingState(), c.nTracked) << c.nRow << "," << c.nCol;
    // Ends the resize just started so the next case begins with nothing tracked. It is also called
    // after a refused start, where the state must simply stay 0.
    grid.CancelResizeTracking();
    EXPECT_EQ(grid.GetResizeTrackingState(), 0u);
  }
}

// The whole table is tested first, so a range that would also count as full rows or columns is
// still named "table". A plain block of cells is named without its coordinates.
std::string RangeText(const CGXCellRange& r) {
  if (r.IsTable())
    return "table";
  if (r.IsRows())
    return "rows " + std::to_string(r.top) + "-" + std::to_string(r.bottom);
  if (r.IsCols())
    return "cols " + std::to_string(r.left) + "-" + std::to_string(r.right);
  return "cells";
}

// Merged and floating cells that write down which areas they are asked to work out anew.
class RecordingMergeImp : public CGXAbstractGridMergeCellsImp {
 public:
  explicit RecordingMergeImp(std::vector<std::string>& calls) : m_calls(calls) {}
  void SetMergeCellsMode(CGXGridCore*, WORD, BOOL) override {}
  // Only the range is logged. The two further positions are ignored, so the tests say nothing
  // about them.
  void DelayMergeCells(CGXGridCore*, const CGXCellRange& range, ROWCOL, ROWCOL) override {
    m_calls.push_back("merge " + RangeText(range));
  }
  BOOL EvalMergeCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  CGXCellRange* GetMergedCells(CGXGridCore*, ROWCOL, ROWCOL, CGXCellRange&, int) override { return nullptr; }
  void RedrawMergedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToMerged(CGXGridCore*, CGXCellRange&) override {}

 private:
  std::vector<std::string>& m_calls;
};

class RecordingFloatImp : public CGXAbstractGridFloatCellsImp {
 public:
  explicit RecordingFloatImp(std::vector<std::string>& calls) : m_calls(calls) {}
  void SetFloatCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayFloatCells(CGXGridCore*, const CGXCellRange& range, ROWCOL) override {
    m_calls.push_back("float " + RangeText(range));
  }
  BOOL EvalFloatCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  CGXCellRange* GetFloatedCells(CGXGridCore*, ROWCOL, ROWCOL, CGXCellRange&) override { return nullptr; }
  void RedrawFloatedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToFloated(CGXGridCore*, CGXCellRange&) override {}

 private:
  std::vector<std::string>& m_calls;
};

// The range runs from the smaller of the old and new frozen counts to one line past the larger.
// Going from 0 to 3 frozen rows gives 0-4, and going back from 3 to 1 gives 1-4. The steps build
// on each other, so their order matters.
TEST(EngineOps1Features, SpansAreWorkedOutAnewWhereTheChangeCutsThem) {
  GXInstallControlStandIns();
  std::vector<std::string> calls;
  CGXGridCore grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(20));
  ASSERT_TRUE(grid.SetColCount(8));
  grid.SetMergeCellsImp(new RecordingMergeImp(calls));
  grid.SetFloatCellsImp(new RecordingFloatImp(calls));
  const struct {
    const char* name;
    std::function<void()> step;
    const char* expected;
  } cases[] = {
      {"rows frozen", [&] { grid.SetFrozenRows(3, 0); }, "merge rows 0-4"},
      {"fewer rows frozen", [&] { grid.SetFrozenRows(1, 0); }, "merge rows 1-4"},
      {"columns frozen", [&] { grid.SetFrozenCols(2, 0); }, "merge cols 0-3; float cols 0-3"},
      {"zoom", [&] { grid.SetZoom(120); }, "float table"},
      {"same zoom", [&] { grid.SetZoom(120); }, "float table"},
      {"refused zoom", [&] { grid.SetZoom(0); }, ""},
      {"default height", [&] { grid.SetDefaultRowHeight(25); }, "merge table; float table"},
      {"refused default width", [&] { grid.SetDefaultColWidth(0); }, ""},
  };
  for (const auto& c : cases) {
    calls.clear();
    c.step();
    EXPECT_EQ(Join(calls), c.expected) << c.name;
  }
}

// The drop is given both a target row and a target column, 7 and 1, and the kind of drag picks
// one. A row drag hands on 7 and a column drag hands on 1. Without a feature the drop answers
// FALSE and the cancel does nothing that is logged.
TEST(EngineOps1Features, DropAndCancelOfADragThroughTheFeature) {
  GXInstallControlStandIns();
  std::vector<std::string> calls;
  CGXGridCore grid;
  grid.InitialSetUp();
  EXPECT_FALSE(grid.OnSelDragDrop(2, 3, 7, 1));
  grid.OnSelDragCancel();
  grid.SetUserDragSelectRangeImp(new RecordingDragImp(calls));
  grid.m_userTrack.nDragMoveKind = 2;  // rows
  EXPECT_TRUE(grid.OnSelDragDrop(2, 3, 7, 1));
  grid.m_userTrack.nDragMoveKind = 1;  // columns
  EXPECT_TRUE(grid.OnSelDragDrop(2, 3, 7, 1));
  grid.OnSelDragCancel();
  // Marks a drag as under way, so that cancel mode also reaches the drag feature. This accounts
  // for the second CancelDrag in the log.
  grid.m_userTrack.bDragMoveActive = TRUE;
  grid.HandleCancelMode();
  EXPECT_EQ(Join(calls), "Drop 2 3 7; Drop 2 3 1; CancelDrag; CancelDrag");
}

TEST(EngineOps1Features, EveryStepOfADragGoesThroughTheEnginesDragOperations) {
  GXInstallControlStandIns();
  std::vector<std::string> calls;
  CGXGridCore grid;
  grid.InitialSetUp();
  // Each step: the drag under way (kind 2 rows, 1 columns, with its block), what the engine is
  // asked, its answer and what the feature is handed.
  const struct {
    const char* name;
    int nKind;
    // Where there is no answer to check, the step ends in a comma and TRUE. For those steps only
    // the log says anything about the engine.
    std::function<BOOL()> step;
    BOOL bResult;
    const char* expected;
  } cases[] = {
      {"start of a row drag", 2, [&] { return grid.OnSelDragStart(2, 0); }, TRUE, "StartDrag 2 0"},
      {"a start the feature refuses", 2, [&] { return grid.OnSelDragStart(9, 0); }, FALSE, "StartDrag 9 0"},
      {"start of a column drag", 1, [&] { return grid.StartDragRows(0, 4); }, TRUE, "StartDrag 0 4"},
      {"a move", 2, [&] { return grid.OnSelDragMove(2, 3, 7, 0), TRUE; }, TRUE, "ShowDropTarget 2 3 7 0"},
      {"a row target shown", 2, [&] { return grid.ShowDragTarget(7), TRUE; }, TRUE, "ShowDropTarget 4 5 7 0"},
      {"a column target shown", 1, [&] { return grid.ShowDragTarget(7), TRUE; }, TRUE, "ShowDropTarget 4 5 0 7"},
      {"a column drop", 1, [&] { return grid.DropDraggedRows(4, 5, 7); }, TRUE, "Drop 4 5 7"},
      {"a cancel", 1, [&] { return grid.CancelDragRows(), TRUE; }, TRUE, "CancelDrag"},
  };
  // Without the feature nothing is handed on and every answer is FALSE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.m_userTrack.nDragMoveKind = c.nKind;
    // The result is ignored in this pass, since the steps ending in TRUE would say nothing. The
    // calls with a real answer are asked again one by one below.
    c.step();
  }
  EXPECT_FALSE(grid.OnSelDragStart(2, 0));
  EXPECT_FALSE(grid.StartDragRows(0, 4));
  EXPECT_FALSE(grid.DropDraggedRows(4, 5, 7));
  EXPECT_TRUE(calls.empty());
  grid.SetUserDragSelectRangeImp(new RecordingDragImp(calls));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    grid.m_userTrack.nDragMoveKind = c.nKind;
    // ShowDragTarget takes its block from these fields, hence the 4 5 in its entries, with the
    // target in the row place for rows and in the column place for columns. OnSelDragMove hands on
    // the block it is given instead, 2 3.
    grid.m_userTrack.nDragFirst = 4;
    grid.m_userTrack.nDragLast = 5;
    EXPECT_EQ(c.step(), c.bResult);
    EXPECT_EQ(Join(calls), c.expected);
  }
}

// Accepted percentages run from 1 to 1000, with 0 and 1001 just outside. Setting 150 a second time
// still answers TRUE but repaints nothing. The cases follow on from one another: both refused
// values must leave the 150 stored before them.
TEST_F(EngineOps1Test, ZoomIsStoredOnlyInRangeAndRedrawnOnlyWhenChanged) {
  const struct {
    int nPercent;
    BOOL bStored;
    int nZoomAfter;
    BOOL bRedrawn;
  } cases[] = {{150, TRUE, 150, TRUE}, {150, TRUE, 150, FALSE}, {0, FALSE, 150, FALSE},
               {1001, FALSE, 150, FALSE}, {1000, TRUE, 1000, TRUE}, {1, TRUE, 1, TRUE}};
  for (const auto& c : cases) {
    grid.m_nInvalidations = 0;
    EXPECT_EQ(grid.SetZoom(c.nPercent), c.bStored) << c.nPercent;
    EXPECT_EQ(grid.GetZoom(), c.nZoomAfter) << c.nPercent;
    // The grid's answer and the value in the parameter object must agree, also after a refusal.
    EXPECT_EQ((int)grid.GetParam()->m_nPercent, c.nZoomAfter) << c.nPercent;
    EXPECT_EQ(grid.m_nInvalidations > 0, c.bRedrawn) << c.nPercent;
  }
}

TEST_F(EngineOps1Test, ReadOnlyChangeReachesTheSwitchAndTheHook) {
  grid.ChangeReadOnly(TRUE);
  EXPECT_TRUE(grid.IsReadOnly());
  grid.ChangeReadOnly(FALSE);
  EXPECT_FALSE(grid.IsReadOnly());
  // The first number is the state before the change, the second the broadcast flag. Switching on
  // logs 0 1 and switching off logs 1 1.
  EXPECT_EQ(Join(grid.calls), "OnReadOnlyChanged 0 1; OnReadOnlyChanged 1 1");
  grid.GetParam()->m_nOptionWord = 0x1234;
  EXPECT_EQ(grid.GetParamOptionWord(), 0x1234u);
}

TEST_F(EngineOps1Test, UndoMenuEntriesWithoutTheUndoFactoryAreDisabled) {
  grid.SetUndoFeature(nullptr);
  GXMENUITEMSTATE item;
  // Set to TRUE before each call, so that the FALSE checked afterwards can only come from the
  // operation.
  item.bEnabled = TRUE;
  EXPECT_FALSE(grid.HandCommand(&item));
  EXPECT_FALSE(item.bEnabled);
  item.bEnabled = TRUE;
  EXPECT_FALSE(grid.HandCommandEx(&item));
  EXPECT_FALSE(item.bEnabled);
  // A null item is allowed and also answers FALSE.
  EXPECT_FALSE(grid.HandCommand(nullptr));
}

// LockScrollbars returns the previous lock state, 0 and then 1. While locked, growing to 400 rows
// leaves the vertical bar's maximum as it was. Unlocking brings it up to date without a separate
// call to UpdateScrollState.
TEST_F(EngineOps1Test, LockedScrollBarsStayUntilUnlocked) {
  grid.UpdateScrollState(TRUE, FALSE);
  const int nMax = grid.m_headlessScroll[1].nMax;
  EXPECT_EQ(grid.LockScrollbars(1), 0);
  ASSERT_TRUE(grid.SetRowCount(400));
  EXPECT_EQ(grid.m_headlessScroll[1].nMax, nMax);
  EXPECT_EQ(grid.LockScrollbars(0), 1);
  EXPECT_GT(grid.m_headlessScroll[1].nMax, nMax);
}

// With TRUE as the second argument the bar is left alone unless a count has changed since the last
// update. The -5 is a marker that no real update would leave: it survives the skipped call and is
// replaced by the full one.
TEST_F(EngineOps1Test, ScrollStateAskedOnlyForChangedCountsSkipsSameCounts) {
  grid.UpdateScrollState(TRUE, FALSE);
  const int nMax = grid.m_headlessScroll[1].nMax;
  grid.m_headlessScroll[1].nMax = -5;
  grid.UpdateScrollState(TRUE, TRUE);
  EXPECT_EQ(grid.m_headlessScroll[1].nMax, -5);
  grid.UpdateScrollState(TRUE, FALSE);
  EXPECT_EQ(grid.m_headlessScroll[1].nMax, nMax);
  // The update lock keeps SetRowCount from refreshing the bar itself, so the new count is still
  // pending when the last call asks for changed counts only.
  grid.GetParam()->m_bLockUpdate = TRUE;
  ASSERT_TRUE(grid.SetRowCount(400));
  grid.GetParam()->m_bLockUpdate = FALSE;
  grid.UpdateScrollState(TRUE, TRUE);
  EXPECT_GT(grid.m_headlessScroll[1].nMax, nMax);
}

// A proportional bar runs to the last row, 40, and its page covers the rows from the last possible
// top row to the end. If that top row were 20, the page would be 41 - 20 = 21 and the furthest
// position 40 - 21 + 1 = 20. Without the flag the bar ends at the last top row, has no page and
// leaves the origin alone.
TEST_F(EngineOps1Test, AProportionalBarRunsToTheLastLineAndKeepsTheOriginWithinIt) {
  const ROWCOL nLastTop = grid.CalcLastTopRow();
  ASSERT_GT(nLastTop, 1u);
  // The test places the origin at row 35, which has to lie beyond the last top row, or there would
  // be nothing to pull back.
  ASSERT_LT(nLastTop, 35u);
  const struct {
    int nMode;
    int nMax;
    UINT nPage;
    ROWCOL nTopAfter;
  } cases[] = {
      {GX_SBAUTOMATIC, (int)nLastTop, 0, 35},
      {GX_SBAUTOMATIC | GX_SBPROPORTIONAL, 40, 41 - nLastTop, nLastTop},
      {GX_SBALWAYS | GX_SBPROPORTIONAL, 40, 41 - nLastTop, nLastTop},
  };
  for (const auto& c : cases) {
    grid.SetScrollBarMode(GX_SBVERT, c.nMode, FALSE);
    grid.SetTopRow(35, 0);  // stored without a scroll
    ASSERT_EQ(grid.GetTopRow(), 35u);
    grid.UpdateScrollState(TRUE, FALSE);
    EXPECT_EQ(grid.m_headlessScroll[1].nMax, c.nMax) << c.nMode;
    EXPECT_EQ(grid.m_headlessScroll[1].nPage, c.nPage) << c.nMode;
    EXPECT_EQ(grid.GetTopRow(), c.nTopAfter) << c.nMode;
  }
}

// With no feature set for covered cells, all four edges must come back as they went in.
TEST_F(EngineOps1Test, WidenRangeWithoutTheCoveredFeatureKeepsTheRange) {
  CGXCellRange range(2, 2, 3, 3);
  grid.WidenRangeByCoveredCells(range);
  EXPECT_EQ(range.top, 2u);
  EXPECT_EQ(range.left, 2u);
  EXPECT_EQ(range.bottom, 3u);
  EXPECT_EQ(range.right, 3u);
}

}  // namespace
