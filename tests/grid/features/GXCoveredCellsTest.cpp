// Covered cells: which ranges the store takes or refuses, the pool that finds a cell's range (also
// when a stored layout names ranges too large for it), undo of a changed extent, fitting to
// removed rows, and the widening of a range by the covered ranges it meets.
#include "FeatureTestSupport.h"
#include "GXCoveredCellsImp.h"
#include "GXFloatCellsImp.h"

#include <gtest/gtest.h>

namespace {

struct Cover {
  ROWCOL top, left, bottom, right;
};

class CoveredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.AttachCommandFactory();
    grid.SetRowCount(20);
    grid.SetColCount(10);
  }
  CGXCellRange Covering(ROWCOL r, ROWCOL c) {
    CGXCellRange range;
    return grid.GetCoveredCellsRange(r, c, range) ? range : CGXCellRange();
  }
  CGXGridCore grid;
};

TEST_F(CoveredTest, TheFeatureIsAttachedWithThePool) {
  ASSERT_NE(nullptr, grid.GetCoveredCellsImp());
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 2, 4, 4));
  ASSERT_NE(nullptr, grid.GetParam()->m_pCoveredCellPool);
  EXPECT_TRUE(grid.GetParam()->m_pCoveredCellPool->IsKindOf(RUNTIME_CLASS(CGXCoveredCellPool)));
  EXPECT_EQ(CGXCellRange(2, 2, 4, 4), Covering(3, 4));
  EXPECT_FALSE(Covering(5, 4).IsValid());
}

// A second cover after a first one at (2,2)-(4,4): whether it is taken, and what covers (2,2)
// and how many ranges there are afterwards.
TEST_F(CoveredTest, SecondCoverIsTakenOrRefused) {
  struct Case {
    const char* name;
    Cover second;
    BOOL bTaken;
    Cover atTopLeft;
    int nRanges;
  } cases[] = {
      {"grows from the same cell", {2, 2, 5, 6}, TRUE, {2, 2, 5, 6}, 1},
      {"shrinks: refused", {2, 2, 3, 3}, FALSE, {2, 2, 4, 4}, 1},
      {"overlaps from outside", {3, 3, 6, 6}, FALSE, {2, 2, 4, 4}, 1},
      {"encloses it from another cell", {1, 1, 5, 5}, FALSE, {2, 2, 4, 4}, 1},
      {"meets it only at an edge", {5, 2, 6, 4}, TRUE, {2, 2, 4, 4}, 2},
      {"one cell uncovers", {2, 2, 2, 2}, TRUE, {0, 0, 0, 0}, 0},
      {"one cell elsewhere uncovers nothing", {8, 8, 8, 8}, FALSE, {2, 2, 4, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_coveredCells.DeleteAll();
    grid.GetParam()->SyncCoveredCellPool();
    ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 2, 4, 4));
    EXPECT_EQ(c.bTaken, grid.SetCoveredCellsRowCol(c.second.top, c.second.left, c.second.bottom, c.second.right));
    const CGXCellRange got = Covering(2, 2);
    if (c.atTopLeft.top == 0)
      EXPECT_FALSE(got.IsValid());
    else
      EXPECT_EQ(CGXCellRange(c.atTopLeft.top, c.atTopLeft.left, c.atTopLeft.bottom, c.atTopLeft.right), got);
    EXPECT_EQ(c.nRanges, grid.GetParam()->m_coveredCells.GetCount());
  }
}

TEST_F(CoveredTest, UndoOfAGrownRangeGivesTheOldExtentBack) {
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 2, 4, 4));
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 2, 5, 6));
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(CGXCellRange(2, 2, 4, 4), Covering(2, 2));
  EXPECT_FALSE(Covering(5, 6).IsValid());
  ASSERT_TRUE(grid.Undo());
  EXPECT_FALSE(Covering(2, 2).IsValid());
  ASSERT_TRUE(grid.Redo());
  ASSERT_TRUE(grid.Redo());
  EXPECT_EQ(CGXCellRange(2, 2, 5, 6), Covering(4, 5));
}

TEST_F(CoveredTest, ThePoolChecksEveryRowBeforeItChangesAny) {
  CGXCoveredCellPool pool;
  CGXRangeList list;
  POSITION a = list.AddRange(CGXCellRange(3, 2, 3, 4));
  POSITION b = list.AddRange(CGXCellRange(1, 2, 4, 3));
  ASSERT_TRUE(pool.SetSpan(3, 2, 3, 4, a));
  // Rows 1 and 2 are free, row 3 belongs to the other range: nothing is entered.
  EXPECT_FALSE(pool.SetSpan(1, 2, 4, 3, b));
  EXPECT_EQ(nullptr, pool.Lookup(1, 2));
  EXPECT_EQ(nullptr, pool.Lookup(2, 3));
  EXPECT_EQ(a, pool.Lookup(3, 3));
  // Narrowing a range in place drops the cells behind its new right edge; clearing drops it all.
  EXPECT_TRUE(pool.SetSpan(3, 2, 3, 3, a));
  EXPECT_EQ(nullptr, pool.Lookup(3, 4));
  EXPECT_TRUE(pool.SetSpan(3, 2, 3, 3, nullptr));
  EXPECT_EQ(nullptr, pool.Lookup(3, 2));
  EXPECT_FALSE(pool.SetSpan(3, 2, 3, 3, nullptr));
  // A one-cell span is not entered; lookups far beyond anything entered find nothing.
  EXPECT_FALSE(pool.SetSpan(5, 5, 5, 5, a));
  EXPECT_EQ(nullptr, pool.Lookup(0x7FFFFFFE, 0x7FFFFFFE));
}

TEST_F(CoveredTest, HugeStoredRangesAreFoundWithoutFillingThePool) {
  // A layout may name a range of thousands of millions of cells: the pool does not try to hold
  // it, and the lookup walks the list.
  CGXGridParam* p = grid.GetParam();
  p->m_coveredCells.AddRange(CGXCellRange(1, 1, 0x7FFFFFF0, 0x7FFFFFF0));
  p->m_coveredCells.AddRange(CGXCellRange(0x7FFFFFF1, 1, 0x7FFFFFF2, 2));
  p->SyncCoveredCellPool();
  EXPECT_EQ(CGXCellRange(1, 1, 0x7FFFFFF0, 0x7FFFFFF0), Covering(100000, 99999));
  EXPECT_EQ(CGXCellRange(0x7FFFFFF1, 1, 0x7FFFFFF2, 2), Covering(0x7FFFFFF2, 1));
  EXPECT_FALSE(Covering(0x7FFFFFFF, 1).IsValid());
}

TEST_F(CoveredTest, RemovedRowsCutOrUncoverTheRangesInThem) {
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 1, 6, 2));  // runs into the removed rows: cut
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(5, 4, 9, 5));  // starts in them: uncovered
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(1, 7, 9, 8));  // reaches over them: kept
  BOOL bChanged = FALSE;
  EXPECT_TRUE(grid.GetCoveredCellsImp()->AdjustForRemovedRows(&grid, 5, 7, &bChanged, FALSE));
  EXPECT_TRUE(bChanged);
  EXPECT_EQ(CGXCellRange(2, 1, 4, 2), Covering(2, 1));
  EXPECT_FALSE(Covering(5, 4).IsValid());
  EXPECT_EQ(CGXCellRange(1, 7, 9, 8), Covering(9, 8));
  EXPECT_FALSE(grid.GetParam()->m_bLockUpdate);
  // The whole fitting is one step of undo.
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(CGXCellRange(2, 1, 6, 2), Covering(2, 1));
  EXPECT_EQ(CGXCellRange(5, 4, 9, 5), Covering(9, 5));
}

TEST_F(CoveredTest, ARangeWidensByEveryCoveredRangeItMeetsInTurn) {
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 3, 4, 4));
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(4, 1, 6, 2));    // met only once the first is taken in
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(10, 1, 11, 2));  // never met
  CGXCellRange range(2, 2, 2, 3);
  EXPECT_TRUE(grid.ExpandRangeToCovered(range));
  EXPECT_EQ(CGXCellRange(2, 1, 6, 4), range);
  CGXCellRange apart(15, 1, 15, 1);
  EXPECT_FALSE(grid.ExpandRangeToCovered(apart));
}

TEST_F(CoveredTest, InsertedRowsMoveTheRangesAndThePoolFollows) {
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(4, 2, 5, 3));
  ASSERT_TRUE(grid.InsertRows(2, 3));
  EXPECT_FALSE(Covering(4, 2).IsValid());
  EXPECT_EQ(CGXCellRange(7, 2, 8, 3), Covering(8, 3));
  ASSERT_TRUE(grid.RemoveRows(7, 8));
  EXPECT_FALSE(Covering(7, 2).IsValid());
}

TEST_F(CoveredTest, ACoverOverAFloatedTextEndsTheFloat) {
  CGXAbstractGridFloatCellsImp* pFloat = grid.GetFloatCellsImp();
  pFloat->SetFloatCellsMode(&grid, GX_FLOAT_DELAYED, FALSE);
  grid.SetColWidth(0, 10, 50);
  grid.SetStyleRange(CGXCellRange(2, 1, 2, 10), CGXStyle().SetFloatCell(TRUE).SetFloodCell(TRUE));
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "a text of some length");
  pFloat->EvalFloatCells(&grid, CGXCellRange().SetTable(), nullptr);
  CGXCellRange floated;
  ASSERT_NE(nullptr, pFloat->GetFloatedCells(&grid, 2, 2, floated));
  ASSERT_GE(floated.right, 4u);
  // The cover queues its area for the floats: worked out again, the text stops before it.
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(2, 4, 3, 4));
  pFloat->EvalFloatCells(&grid, CGXCellRange().SetTable(), nullptr);
  ASSERT_NE(nullptr, pFloat->GetFloatedCells(&grid, 2, 2, floated));
  EXPECT_EQ(CGXCellRange(2, 2, 2, 3), floated);
  // The floated area widens a range that meets it.
  CGXCellRange range(2, 3, 2, 3);
  pFloat->ExpandRangeToFloated(&grid, range);
  EXPECT_EQ(CGXCellRange(2, 2, 2, 3), range);
}

}  // namespace
