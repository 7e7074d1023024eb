// What the merged and floating cells share, and what spanned cells and the selection frame tell
// the other views of one parameter object: the walk visits every cell or only the pending ones
// (once), and a cover, a merge, a float or the frame switched off in one view is repainted (and
// the current cell moved out of a cover) in the other, which sends nothing back.
#include "FeatureTestSupport.h"
#include "GXFloatCellsImp.h"
#include "GXMergeCellsImp.h"
#include "GXSpanWalk.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<ROWCOL, ROWCOL>>;

TEST(SpanWalk, EveryCellOrOnlyThePendingOnesOnce) {
  CGXGridParam param;
  const CGXCellRange area(2, 2, 3, 4);
  Cells visited;
  auto visit = [&](ROWCOL r, ROWCOL c) {
    visited.emplace_back(r, c);
    EXPECT_TRUE(param.m_bLockUpdate);  // no redraw while the walk changes spans
    return r == 3 && c == 4;
  };
  EXPECT_TRUE(GXWalkSpanArea(&param, nullptr, area, visit));
  EXPECT_EQ((Cells{{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}}), visited);
  EXPECT_FALSE(param.m_bLockUpdate);
  // Queued: (3,2)-(5,2) and (2,4); only they are visited, and only the first time.
  CGXDelayedRangePool pending;
  pending.AddRange(CGXCellRange(3, 2, 5, 2));
  pending.AddRange(CGXCellRange(2, 4, 2, 4));
  visited.clear();
  EXPECT_FALSE(GXWalkSpanArea(&param, &pending, area, visit));
  EXPECT_EQ((Cells{{2, 4}, {3, 2}}), visited);
  visited.clear();
  GXWalkSpanArea(&param, &pending, area, visit);
  EXPECT_TRUE(visited.empty());
  // Rows 4 and 5 of the first area are still to do: its rows in the area are visited, row 3 too.
  GXWalkSpanArea(&param, &pending, CGXCellRange(1, 1, 9, 9), visit);
  EXPECT_EQ((Cells{{3, 2}, {4, 2}, {5, 2}}), visited);
}

TEST(SpanWalk, TheChangedAreaGrows) {
  CGXCellRange changed;
  GXGrowChangedArea(nullptr, CGXCellRange(1, 1, 1, 1));
  GXGrowChangedArea(&changed, CGXCellRange(4, 2, 4, 3));
  EXPECT_EQ(CGXCellRange(4, 2, 4, 3), changed);
  GXGrowChangedArea(&changed, CGXCellRange(2, 5, 2, 6));
  EXPECT_EQ(CGXCellRange(2, 2, 4, 6), changed);
}

class TwoViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&a);
    a.InitialSetUp();
    a.SetRowCount(10);
    a.SetColCount(6);
    a.SetColWidth(0, 6, 50);
    b.AttachParam(a.GetParam(), FALSE);
    GXAttachFeatureLibraryImps(&b);
    b.InitialSetUp();
  }
  // Runs a change in view a; how many invalidations it brought a and b.
  template <class F>
  std::pair<int, int> Invalidations(F change) {
    const int nA = a.m_nInvalidations, nB = b.m_nInvalidations;
    change();
    return {a.m_nInvalidations - nA, b.m_nInvalidations - nB};
  }
  CGXGridCore a, b;
};

TEST_F(TwoViewsTest, ACoverReachesTheOtherView) {
  ASSERT_TRUE(b.ChangeCurrentCell(3, 3));
  const auto n = Invalidations([&] { ASSERT_TRUE(a.SetCoveredCellsRowCol(2, 2, 4, 4)); });
  EXPECT_GT(n.second, 0);
  // The other view's current cell may not stay under the cover either.
  EXPECT_TRUE(b.IsCurrentCell(2, 2));
  // Without hints the other view hears nothing.
  a.m_bHintsEnabled = FALSE;
  EXPECT_EQ(0, Invalidations([&] { ASSERT_TRUE(a.SetCoveredCellsRowCol(2, 2, 2, 2)); }).second);
}

TEST_F(TwoViewsTest, MergedAndFloatedSpansWorkedOutInOneViewAreRepaintedInTheOther) {
  a.GetMergeCellsImp()->SetMergeCellsMode(&a, GX_MERGE_EVALUATEONDEMAND, FALSE);
  a.SetStyleRange(CGXCellRange(5, 1, 5, 3), CGXStyle().SetMergeCell(GX_MERGE_HORIZONTAL).SetValue("same"));
  CGXCellRange changed;
  // The view that works the spans out leaves its own repaint to its caller.
  auto n = Invalidations([&] { EXPECT_TRUE(a.GetMergeCellsImp()->EvalMergeCells(&a, CGXCellRange(5, 1, 5, 3), &changed)); });
  EXPECT_EQ(0, n.first);
  EXPECT_GT(n.second, 0);
  CGXCellRange merged;
  ASSERT_NE(nullptr, b.GetMergedCells(5, 2, merged));
  EXPECT_EQ(CGXCellRange(5, 1, 5, 3), merged);
  // Worked out again, nothing changes and nobody is told.
  n = Invalidations([&] { EXPECT_FALSE(a.GetMergeCellsImp()->EvalMergeCells(&a, CGXCellRange(5, 1, 5, 3), nullptr)); });
  EXPECT_EQ(std::make_pair(0, 0), n);

  a.GetFloatCellsImp()->SetFloatCellsMode(&a, GX_FLOAT_EVALUATEONDEMAND, FALSE);
  a.SetStyleRange(CGXCellRange(8, 1, 8, 6), CGXStyle().SetFloatCell(TRUE).SetFloodCell(TRUE));
  a.SetStyleRange(CGXCellRange(8, 2, 8, 2), CGXStyle().SetValue("a long text"));
  n = Invalidations([&] { EXPECT_TRUE(a.GetFloatCellsImp()->EvalFloatCells(&a, CGXCellRange(8, 1, 8, 6), nullptr)); });
  EXPECT_EQ(0, n.first);
  EXPECT_GT(n.second, 0);
  // While printing, what is worked out is the page's own.
  a.SetStyleRange(CGXCellRange(9, 1, 9, 6), CGXStyle().SetFloatCell(TRUE).SetFloodCell(TRUE));
  a.SetStyleRange(CGXCellRange(9, 2, 9, 2), CGXStyle().SetValue("another long text"));
  a.SetPrinting(TRUE);
  n = Invalidations([&] { EXPECT_TRUE(a.GetFloatCellsImp()->EvalFloatCells(&a, CGXCellRange(9, 1, 9, 6), nullptr)); });
  a.SetPrinting(FALSE);
  EXPECT_EQ(0, n.second);
}

TEST_F(TwoViewsTest, TheFrameSwitchedOffInOneViewIsOffInTheOther) {
  a.GetParam()->m_bExcelLikeFrame = TRUE;
  a.GetParam()->m_selection.AddTail(new CGXCellRange(2, 2, 3, 3));
  EXPECT_FALSE(a.ShowExcelLikeFrame(TRUE, TRUE));
  EXPECT_TRUE(a.m_userTrack.bFrameSuppressed);
  EXPECT_TRUE(b.m_userTrack.bFrameSuppressed);
  // Switched on again without the hint, the other view stays as it was.
  EXPECT_TRUE(a.ShowExcelLikeFrame(FALSE, FALSE));
  EXPECT_FALSE(a.m_userTrack.bFrameSuppressed);
  EXPECT_TRUE(b.m_userTrack.bFrameSuppressed);
}

}  // namespace
