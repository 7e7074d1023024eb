// Hidden rows and columns and moving blocks of rows and columns: the marks as bit arrays (growth,
// insert, remove and move at both ends and beyond the array), the hidden marks following the
// engine's structural changes, the move of a block at both ends of the grid with the current cell,
// the covered ranges and undo, and what the engine answers without either feature.
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXGridHideCellsImp.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

std::set<ROWCOL> SetBits(const CByteArray& bits) {
  std::set<ROWCOL> s;
  for (ROWCOL i = 0; i < (ROWCOL)bits.GetSize() * 8; ++i)
    if (GXGetBit(bits, i))
      s.insert(i);
  return s;
}

void SetMarks(CByteArray& bits, const std::set<ROWCOL>& marks) {
  for (ROWCOL i : marks)
    GXSetBit(bits, i, TRUE);
}

TEST(HiddenMarks, BitArrayOperations) {
  const struct {
    const char* name;
    std::set<ROWCOL> before;
    std::function<void(CByteArray&)> run;
    std::set<ROWCOL> after;
    int nBytes;  // -1: not checked
  } cases[] = {
      {"marking row 1000 grows to 126 bytes", {}, [](CByteArray& b) { GXSetBit(b, 1000, TRUE); }, {1000}, 126},
      {"clearing a bit past the end grows nothing", {3}, [](CByteArray& b) { GXSetBit(b, 200, FALSE); }, {3}, 1},
      {"a mark beyond what an array takes is refused", {3},
       [](CByteArray& b) { EXPECT_FALSE(GXSetBit(b, 0xFFFFFFF0u, TRUE)); }, {3}, 1},
      {"insert 3 before 5 moves 5 and 6 to 8 and 9", {1, 5, 6}, [](CByteArray& b) { GXInsertBits(b, 5, 3); },
       {1, 8, 9}, 2},
      {"insert before bit 0", {0, 7}, [](CByteArray& b) { GXInsertBits(b, 0, 1); }, {1, 8}, 2},
      {"insert past the array changes nothing", {2}, [](CByteArray& b) { GXInsertBits(b, 8, 4); }, {2}, 1},
      {"insert of nothing changes nothing", {2}, [](CByteArray& b) { GXInsertBits(b, 1, 0); }, {2}, 1},
      {"insert of a huge count is refused", {2}, [](CByteArray& b) { GXInsertBits(b, 1, 0xFFFFFFF0u); }, {2}, 1},
      {"remove 2..4 moves 6 to 3", {1, 3, 6}, [](CByteArray& b) { GXRemoveBits(b, 2, 4); }, {1, 3}, 1},
      {"remove reaching past the end is clipped", {1, 9}, [](CByteArray& b) { GXRemoveBits(b, 4, 0xFFFFFFFEu); },
       {1}, 1},
      {"remove from past the array changes nothing", {1}, [](CByteArray& b) { GXRemoveBits(b, 8, 9); }, {1}, 1},
      {"move 2..3 down to 10", {2, 3, 5}, [](CByteArray& b) { GXMoveBits(b, 2, 3, 10); }, {3, 10, 11}, -1},
      {"move 10..11 up to 2", {2, 10, 11}, [](CByteArray& b) { GXMoveBits(b, 10, 11, 2); }, {2, 3, 4}, -1},
      {"move the first bit to the end", {0}, [](CByteArray& b) { GXMoveBits(b, 0, 0, 30); }, {30}, -1},
      {"move onto itself changes nothing", {4}, [](CByteArray& b) { GXMoveBits(b, 4, 5, 4); }, {4}, 1},
      {"move to a huge place is refused", {4}, [](CByteArray& b) { GXMoveBits(b, 4, 5, 0xFFFFFFF0u); }, {4}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CByteArray bits;
    SetMarks(bits, c.before);
    c.run(bits);
    EXPECT_EQ(SetBits(bits), c.after);
    if (c.nBytes >= 0) {
      EXPECT_EQ(bits.GetSize(), c.nBytes);
    }
  }
  CByteArray empty;
  EXPECT_FALSE(GXGetBit(empty, 0));
  EXPECT_FALSE(GXGetBit(empty, 0xFFFFFFFFu));
}

// 20 rows and 6 columns, each cell holding "row.col"; Fresh() starts over with a new grid.
class HideMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    Fresh();
  }
  void Fresh() {
    m_pGrid = std::make_unique<CGXGridCore>();
    CGXGridCore& grid = *m_pGrid;
    grid.InitialSetUp();
    grid.GetParam()->SetUndoEnabled(FALSE);
    ASSERT_TRUE(grid.SetRowCount(20));
    ASSERT_TRUE(grid.SetColCount(6));
    for (ROWCOL r = 1; r <= 20; ++r)
      for (ROWCOL c = 1; c <= 6; ++c) {
        CString s;
        s.Format("%lu.%lu", (unsigned long)r, (unsigned long)c);
        grid.SetValueRange(CGXCellRange(r, c, r, c), s);
      }
    grid.GetParam()->SetUndoEnabled(TRUE);
  }
  std::string Value(ROWCOL r, ROWCOL c) { return (LPCTSTR)G().GetValueRowCol(r, c); }
  std::set<ROWCOL> HiddenRows() {
    std::set<ROWCOL> s;
    for (ROWCOL r = 0; r <= 25; ++r)
      if (G().IsRowHidden(r))
        s.insert(r);
    return s;
  }
  std::set<ROWCOL> HiddenCols() {
    std::set<ROWCOL> s;
    for (ROWCOL c = 0; c <= 10; ++c)
      if (G().IsColHidden(c))
        s.insert(c);
    return s;
  }
  CObList& UndoList() { return G().GetParam()->GetUndoList(); }
  CGXGridCore& G() { return *m_pGrid; }
  std::unique_ptr<CGXGridCore> m_pGrid;
};

TEST_F(HideMoveTest, HiddenMarksFollowStructuralChanges) {
  const struct {
    const char* name;
    std::function<BOOL(CGXGridCore&)> run;
    std::set<ROWCOL> rows, cols;
  } cases[] = {
      {"insert 3 rows before 5", [](CGXGridCore& g) { return g.InsertRows(5, 3); }, {2, 8, 9, 15}, {2, 5}},
      {"remove rows 2..4", [](CGXGridCore& g) { return g.RemoveRows(2, 4); }, {2, 3, 9}, {2, 5}},
      {"move rows 5..6 to 16", [](CGXGridCore& g) { return g.MoveRows(5, 6, 16); }, {2, 10, 16, 17}, {2, 5}},
      {"move row 12 to the top", [](CGXGridCore& g) { return g.MoveRows(12, 12, 1); }, {1, 3, 6, 7}, {2, 5}},
      {"insert a column before 1", [](CGXGridCore& g) { return g.InsertCols(1, 1); }, {2, 5, 6, 12}, {3, 6}},
      {"move column 5 to 1", [](CGXGridCore& g) { return g.MoveCols(5, 5, 1); }, {2, 5, 6, 12}, {1, 3}},
      {"remove column 2", [](CGXGridCore& g) { return g.RemoveCols(2, 2); }, {2, 5, 6, 12}, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_TRUE(G().HideRows(2, 2));
    ASSERT_TRUE(G().HideRows(5, 6));
    ASSERT_TRUE(G().HideRows(12, 12));
    ASSERT_TRUE(G().HideCols(2, 2));
    ASSERT_TRUE(G().HideCols(5, 5));
    ASSERT_TRUE(c.run(G()));
    EXPECT_EQ(HiddenRows(), c.rows);
    EXPECT_EQ(HiddenCols(), c.cols);
    EXPECT_EQ(G().GetRowHeight(*c.rows.begin()), 0);
  }
}

TEST_F(HideMoveTest, HidingRecordsEveryCallAndReadsItsRange) {
  ASSERT_TRUE(G().HideRows(3, 4));
  ASSERT_TRUE(G().HideRows(3, 4));
  // Hiding what is hidden is still a step of its own.
  EXPECT_EQ(UndoList().GetCount(), 2);
  EXPECT_EQ(HiddenRows(), (std::set<ROWCOL>{3, 4}));
  ASSERT_TRUE(G().Undo());
  EXPECT_EQ(HiddenRows(), (std::set<ROWCOL>{3, 4}));
  ASSERT_TRUE(G().Undo());
  EXPECT_TRUE(HiddenRows().empty());
  // A last line of 0 stands for the first; one before the first hides nothing.
  EXPECT_TRUE(G().HideCols(4, 0));
  EXPECT_EQ(HiddenCols(), (std::set<ROWCOL>{4}));
  EXPECT_FALSE(G().HideCols(5, 3));
  EXPECT_EQ(HiddenCols(), (std::set<ROWCOL>{4}));
  // Per-line flags, as undo hands them back.
  const BYTE flags[] = {1, 0, 1};
  ASSERT_TRUE(G().HideRowsEx(7, 9, FALSE, flags, GX_INVALIDATE, gxDo));
  EXPECT_EQ(HiddenRows(), (std::set<ROWCOL>{7, 9}));
  // The marks are bits of the parameter object, as a stored layout keeps them.
  ASSERT_EQ(G().GetParam()->m_hiddenRows.GetSize(), 2);
  EXPECT_EQ(G().GetParam()->m_hiddenRows[0], 0x80);
  EXPECT_EQ(G().GetParam()->m_hiddenRows[1], 0x02);
}

TEST_F(HideMoveTest, MovingBlocksAtBothEnds) {
  const struct {
    const char* name;
    ROWCOL nFrom, nTo, nDest;
    ROWCOL nCurrentBefore, nCurrentAfter;
    // The values of rows 1, 2, 19 and 20 (column 1) after the move.
    const char* pszEnds[4];
  } cases[] = {
      {"first rows to the end", 1, 2, 19, 1, 19, {"3.1", "4.1", "1.1", "2.1"}},
      {"last rows to the top", 19, 20, 1, 20, 2, {"19.1", "20.1", "17.1", "18.1"}},
      {"a row between shifts towards the gap", 1, 3, 18, 10, 7, {"4.1", "5.1", "2.1", "3.1"}},
      {"a row outside stays", 5, 6, 8, 20, 20, {"1.1", "2.1", "19.1", "20.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_TRUE(G().ChangeCurrentCell(c.nCurrentBefore, 2));
    const std::string sCurrent = Value(c.nCurrentBefore, 2);
    ASSERT_TRUE(G().MoveRows(c.nFrom, c.nTo, c.nDest));
    EXPECT_EQ(Value(1, 1), c.pszEnds[0]);
    EXPECT_EQ(Value(2, 1), c.pszEnds[1]);
    EXPECT_EQ(Value(19, 1), c.pszEnds[2]);
    EXPECT_EQ(Value(20, 1), c.pszEnds[3]);
    ROWCOL r = 0, col = 0;
    ASSERT_TRUE(G().GetActiveCell(r, col));
    EXPECT_EQ(r, c.nCurrentAfter);
    EXPECT_EQ(Value(r, 2), sCurrent);  // the current cell stays on its data
    ASSERT_TRUE(G().Undo());
    for (ROWCOL row : {1u, 2u, 10u, 19u, 20u})
      EXPECT_EQ(Value(row, 1), std::to_string(row) + ".1");
  }
}

TEST_F(HideMoveTest, MoveUndoAndItsFailures) {
  // Undoing rows 5..7 moved to 10 moves rows 10..12 back to 5.
  ASSERT_TRUE(G().MoveRows(5, 7, 10));
  EXPECT_EQ(Value(10, 1), "5.1");
  EXPECT_EQ(Value(12, 1), "7.1");
  ASSERT_TRUE(G().Undo());
  EXPECT_EQ(Value(5, 1), "5.1");
  EXPECT_EQ(Value(10, 1), "10.1");
  ASSERT_TRUE(G().Redo());
  EXPECT_EQ(Value(10, 1), "5.1");
  // A block onto its own first line does nothing.
  const INT_PTR nSteps = UndoList().GetCount();
  EXPECT_FALSE(G().MoveCols(3, 4, 3));
  EXPECT_EQ(UndoList().GetCount(), nSteps);
  // A move the store refuses leaves nothing in the history.
  G().GetParam()->m_bLockReadOnly = TRUE;
  G().GetParam()->m_bReadOnly = TRUE;
  EXPECT_FALSE(G().MoveRows(1, 1, 5));
  EXPECT_EQ(UndoList().GetCount(), nSteps);
  G().GetParam()->m_bReadOnly = FALSE;
  EXPECT_EQ(Value(1, 1), "1.1");
  // Columns are the twin.
  ASSERT_TRUE(G().MoveCols(1, 1, 6));
  EXPECT_EQ(Value(3, 6), "3.1");
  EXPECT_EQ(Value(3, 1), "3.2");
}

TEST_F(HideMoveTest, CoveredRangeAnchoredInTheBlockComesBackWithUndo) {
  ASSERT_TRUE(G().SetCoveredCellsRowCol(4, 2, 6, 3));
  ASSERT_TRUE(G().MoveRows(4, 4, 15));
  ASSERT_TRUE(G().Undo());
  CGXCellRange range;
  ASSERT_TRUE(G().GetCoveredCellsRange(5, 3, range));
  EXPECT_EQ(range.top, 4u);
  EXPECT_EQ(range.left, 2u);
  EXPECT_EQ(range.bottom, 6u);
  EXPECT_EQ(range.right, 3u);
}

TEST_F(HideMoveTest, WithoutTheFeaturesTheEngineAnswersNothing) {
  ASSERT_TRUE(G().HideRows(3, 3));
  G().SetHideCellsImp(nullptr);
  G().SetMoveRowsColsImp(nullptr);
  EXPECT_FALSE(G().IsRowHidden(3));
  EXPECT_FALSE(G().HideRows(4, 4));
  EXPECT_FALSE(G().StoreHideCol(2, TRUE));
  EXPECT_FALSE(G().MoveRows(1, 2, 10));
  EXPECT_FALSE(G().StoreMoveCols(1, 1, 3));
  EXPECT_EQ(Value(1, 1), "1.1");
  // The structural changes go on without the marks.
  EXPECT_TRUE(G().InsertRows(1, 1));
}

}  // namespace
