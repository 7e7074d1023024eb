// Update hints: two engines on one parameter object stay in step; foreign hints, unknown codes and
// other groups are ignored.
#include "FeatureTestSupport.h"
#include "GXSortImp.h"
#include "GXUpdateHintImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An engine that notes which update operations reached it.
class RecordingGrid : public CGXGridCore {
 public:
  void UpdateInsertRows(ROWCOL nAt, ROWCOL nCount, UINT flags) override {
    calls.push_back("insert " + std::to_string(nAt) + "+" + std::to_string(nCount));
    CGXGridCore::UpdateInsertRows(nAt, nCount, flags);
  }
  void UpdateRemoveCols(ROWCOL nFrom, ROWCOL nTo, UINT flags) override {
    calls.push_back("remove cols " + std::to_string(nFrom) + "-" + std::to_string(nTo));
    CGXGridCore::UpdateRemoveCols(nFrom, nTo, flags);
  }
  void UpdateMoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) override {
    calls.push_back("move " + std::to_string(nFrom) + "-" + std::to_string(nTo) + ">" + std::to_string(nDest));
    CGXGridCore::UpdateMoveRows(nFrom, nTo, nDest, flags);
  }
  void UpdateStyleRange(const CGXCellRange& range, UINT flags) override {
    calls.push_back("style " + std::to_string(range.top) + "," + std::to_string(range.left));
    CGXGridCore::UpdateStyleRange(range, flags);
  }
  void UpdateBaseStyle(WORD nId, UINT flags) override {
    calls.push_back("base " + std::to_string(nId));
    CGXGridCore::UpdateBaseStyle(nId, flags);
  }
  void Redraw(UINT flags) override {
    ++nRedraws;
    CGXGridCore::Redraw(flags);
  }
  void RedrawRowCol(const CGXCellRange& range, UINT flags) override {
    ranges.push_back(std::to_string(range.top) + "," + std::to_string(range.left) + "-" +
                     std::to_string(range.bottom) + "," + std::to_string(range.right));
    CGXGridCore::RedrawRowCol(range, flags);
  }
  BOOL CommitCurrentCell(BOOL bStore, UINT flags, BOOL bNotify) override {
    commits.push_back("commit " + std::to_string(bStore) + " " + std::to_string(flags));
    return CGXGridCore::CommitCurrentCell(bStore, flags, bNotify) && !bRefuseCommit;
  }
  BOOL ChangeCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags) override {
    calls.push_back("current " + std::to_string(nRow) + "," + std::to_string(nCol) + " " + std::to_string(flags));
    return CGXGridCore::ChangeCurrentCell(nRow, nCol, flags);
  }
  std::vector<std::string> calls;
  std::vector<std::string> commits;
  std::vector<std::string> ranges;
  int nRedraws = 0;
  BOOL bRefuseCommit = FALSE;
};

class HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    a.InitialSetUp();
    a.SetRowCount(5);
    a.SetColCount(3);
    b.AttachParam(a.GetParam(), FALSE);
    b.InitialSetUp();
    c.InitialSetUp();  // a grid of its own parameter object hears nothing
    pA = GXAttachUpdateHintImp(&a);
    GXAttachUpdateHintImp(&b);
    GXAttachUpdateHintImp(&c);
    a.calls.clear();
    b.calls.clear();
    c.calls.clear();
    a.nRedraws = b.nRedraws = c.nRedraws = 0;
  }
  void TearDown() override {
    GXDetachUpdateHintImp(&a);
    GXDetachUpdateHintImp(&b);
    GXDetachUpdateHintImp(&c);
  }
  RecordingGrid a, b, c;
  CGXGridUpdateHintImp* pA = nullptr;
};

TEST_F(HintTest, TheOtherViewRepeatsEachChange) {
  EXPECT_TRUE(pA->HintInsertedRows(&a, 2, 3, 0));
  EXPECT_TRUE(pA->HintRemovedCols(&a, 1, 2, 0));
  EXPECT_TRUE(pA->HintMoveRows(&a, 2, 3, 5, 0));
  EXPECT_TRUE(pA->HintUpdateStyleRange(&a, CGXCellRange(4, 2, 4, 2), 0));
  EXPECT_TRUE(pA->HintUpdateBaseStyle(&a, 7, 0));
  const std::vector<std::string> kExpected = {"insert 2+3", "remove cols 1-2", "move 2-3>5", "style 4,2", "base 7"};
  EXPECT_EQ(kExpected, b.calls);
  const int nRedraws = b.nRedraws;
  EXPECT_TRUE(pA->HintRedrawAll(&a, 0));
  EXPECT_EQ(nRedraws + 1, b.nRedraws);
  // The sender hears nothing back, and a grid of another parameter object nothing at all.
  EXPECT_TRUE(a.calls.empty());
  EXPECT_EQ(0, a.nRedraws);
  EXPECT_TRUE(c.calls.empty());
  EXPECT_EQ(0, c.nRedraws);
}

TEST_F(HintTest, ASortIsRedrawnInTheOtherView) {
  a.SetRowCount(2);
  a.SetStyleRange(CGXCellRange(1, 1, 1, 1), CGXStyle().SetValue("b"));
  a.SetStyleRange(CGXCellRange(2, 1, 2, 1), CGXStyle().SetValue("a"));
  b.nRedraws = 0;
  CGXGridSortImp* pSort = new CGXGridSortImp;
  a.SetSortImp(pSort);  // a sort runs its steps through its grid's feature
  EXPECT_TRUE(pSort->SortByHeader(&a, 0, 1));
  EXPECT_EQ(1, b.nRedraws);
  EXPECT_STREQ("a", (LPCTSTR)b.GetValueRowCol(1, 1));
}

TEST_F(HintTest, TheEnginesOwnChangesReachTheOtherView) {
  ASSERT_TRUE(a.InsertRows(2, 1, 0));
  ASSERT_TRUE(a.RemoveCols(1, 1, 0));
  ASSERT_TRUE(a.MoveRows(2, 3, 5, 0));
  ASSERT_TRUE(a.SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetValue("x"), CGXStyle::modeOverride, 0));
  ASSERT_TRUE(a.ChangeBaseStyle(a.GetParam()->GetStylesMap()->m_nStandardStyleId, CGXStyle().SetValue("s"),
                                CGXStyle::modeOverride, 0));
  const std::vector<std::string> kExpected = {"insert 2+1", "remove cols 1-1", "move 2-3>5", "style 3,2",
                                              "base " + std::to_string(a.GetParam()->GetStylesMap()->m_nStandardStyleId)};
  EXPECT_EQ(kExpected, b.calls);
  // The sender updates itself once and hears nothing back.
  EXPECT_EQ(kExpected, a.calls);
  EXPECT_TRUE(c.calls.empty());
  // With the switch off the other view is not told.
  a.m_bHintsEnabled = FALSE;
  ASSERT_TRUE(a.InsertRows(1, 1, 0));
  EXPECT_EQ(kExpected, b.calls);
  // A general hint object goes through as it is.
  a.m_bHintsEnabled = TRUE;
  CGXGridHint hint(GX_HINT_REDRAWALL, GX_HINT_ANYGROUP);
  const int nRedraws = b.nRedraws;
  EXPECT_TRUE(a.SendUpdateHint(&hint));
  EXPECT_EQ(nRedraws + 1, b.nRedraws);
  CGXStyle notAHint;
  EXPECT_FALSE(a.SendUpdateHint(&notAHint));
}

// State the parameter object holds for every view: a change in one view brings the other up to
// it (scrolled past new frozen lines, the same zoom, the selection repainted) and is not sent back.
TEST_F(HintTest, FrozenLinesZoomReadOnlyAndSelectionReachTheOtherView) {
  a.SetRowCount(30);
  a.SetColCount(10);
  b.UpdateScrollState(FALSE);
  struct Case {
    const char* name;
    void (*change)(RecordingGrid& a);
    bool (*seen)(const RecordingGrid& b);
  } kCases[] = {
      {"frozen rows", [](RecordingGrid& g) { ASSERT_TRUE(g.SetFrozenRows(4, 0, GX_INVALIDATE, gxDo)); },
       [](const RecordingGrid& g) { return g.GetTopRow() == 5 && g.nRedraws > 0; }},
      {"frozen columns", [](RecordingGrid& g) { ASSERT_TRUE(g.SetFrozenCols(3, 1, GX_INVALIDATE, gxDo)); },
       [](const RecordingGrid& g) { return g.GetLeftCol() == 4 && g.nRedraws > 0; }},
      {"zoom", [](RecordingGrid& g) { ASSERT_TRUE(g.SetZoom(150)); },
       [](const RecordingGrid& g) { return g.GetZoom() == 150 && g.nRedraws > 0; }},
      {"read-only", [](RecordingGrid& g) { g.SetReadOnly(TRUE); },
       [](const RecordingGrid& g) { return g.IsReadOnly() != FALSE; }},
      {"selection", [](RecordingGrid& g) { g.SelectRange(CGXCellRange(2, 3, 4, 5)); },
       [](const RecordingGrid& g) { return g.ranges == std::vector<std::string>{"2,3-4,5"}; }},
      {"selection cleared", [](RecordingGrid& g) { g.ClearSelection(); },
       [](const RecordingGrid& g) { return g.ranges == std::vector<std::string>{"2,3-4,5"}; }},
  };
  for (const Case& one : kCases) {
    SCOPED_TRACE(one.name);
    b.nRedraws = a.nRedraws = 0;
    b.ranges.clear();
    a.ranges.clear();
    one.change(a);
    EXPECT_TRUE(one.seen(b));
    // The sender updates only itself: once, never again through the other view.
    EXPECT_LE(a.nRedraws, 1);
    EXPECT_LE(a.ranges.size(), 1u);
  }
  EXPECT_EQ(0, c.nRedraws);
  EXPECT_TRUE(c.ranges.empty());
  EXPECT_NE(150, c.GetZoom());
}

TEST_F(HintTest, TheCurrentCellItsEditAndTheZoomFollowInTheOtherView) {
  // Storing the current cell's edit: every other view stores its own; one that cannot fails it.
  EXPECT_TRUE(a.CommitCurrentCell(TRUE, 2, TRUE));
  EXPECT_EQ(std::vector<std::string>{"commit 1 2"}, b.commits);
  b.bRefuseCommit = TRUE;
  EXPECT_FALSE(a.CommitCurrentCell(FALSE, 0, TRUE));
  b.bRefuseCommit = FALSE;
  b.commits.clear();
  EXPECT_TRUE(a.CommitCurrentCell(TRUE, 2, FALSE));  // not told
  EXPECT_TRUE(b.commits.empty());
  EXPECT_TRUE(c.commits.empty());
  // A move of the current cell reaches the other view only while the parameter object keeps the
  // current cell, and there without the focus, the scroll or the selection following it.
  ASSERT_TRUE(a.ChangeCurrentCell(2, 3, 0x0A));
  EXPECT_TRUE(b.calls.empty());
  a.GetParam()->m_bRestoreCurrentCell = TRUE;
  ASSERT_TRUE(a.ChangeCurrentCell(3, 2, 0x0A));
  EXPECT_EQ(std::vector<std::string>{"current 3,2 226"}, b.calls);  // 0x02 | 0xE0
  ROWCOL r = 0, col = 0;
  EXPECT_TRUE(b.GetActiveCell(r, col));
  EXPECT_EQ(3u, r);
  EXPECT_EQ(2u, col);
  EXPECT_TRUE(c.calls.empty());
  // A zoom that only a splitter's panes would share stays with its view: the other one keeps its
  // zoom and does not repaint.
  a.GetParam()->m_bZoomAllViews = FALSE;
  b.nRedraws = 0;
  ASSERT_TRUE(a.SetZoom(120));
  EXPECT_EQ(120, a.GetZoom());
  EXPECT_EQ(100, b.GetZoom());
  EXPECT_EQ(0, b.nRedraws);
  // The top row and left column hints are for a pane of a splitter window: no view here takes them.
  for (UINT nCode : {(UINT)GX_HINT_SETTOPROW, (UINT)GX_HINT_SETLEFTCOL}) {
    CGXGridHint hint(nCode, GX_HINT_ANYGROUP);
    hint.m_nRow1 = 4;
    hint.m_nCol1 = 3;
    EXPECT_TRUE(GXGetUpdateHintImp(&b)->ReceiveHint(&b, &hint));
  }
  EXPECT_EQ(1u, b.GetTopRow());
  EXPECT_EQ(1u, b.GetLeftCol());
}

// Hints that no engine operation of this library sends yet, received as the other views do.
TEST_F(HintTest, RepaintHintsRepaintTheirArea) {
  b.SelectRange(CGXCellRange(1, 1, 2, 2), TRUE, 0);
  b.ranges.clear();
  a.ranges.clear();
  EXPECT_TRUE(pA->HintDrawRangeChange(&a, 0, 1, 2, 3, 3));
  EXPECT_TRUE(pA->HintDrawAllSelected(&a));
  EXPECT_TRUE(pA->HintRedrawFloatedRange(&a, 2, 1, 2, 3, 0));
  EXPECT_TRUE(pA->HintRedrawMergedRange(&a, 3, 1, 4, 1, 0));
  const std::vector<std::string> kExpected = {"1,2-3,3", "1,1-2,2", "2,1-2,3", "3,1-4,1"};
  EXPECT_EQ(kExpected, b.ranges);
  const int nRedraws = b.nRedraws;
  EXPECT_TRUE(pA->HintRedraw(&a, 0));
  EXPECT_EQ(nRedraws + 1, b.nRedraws);
  EXPECT_TRUE(a.ranges.empty());
}

TEST_F(HintTest, ForeignUnknownAndOtherGroupHintsAreIgnored) {
  CGXGridUpdateHintImp* pB = GXGetUpdateHintImp(&b);
  for (UINT nCode : {0u, 37u, 1000u}) {
    CGXGridHint hint(nCode, GX_HINT_ANYGROUP);
    pB->ReceiveHint(&b, &hint);
  }
  CGXStyle notAHint;
  pB->ReceiveHint(&b, &notAHint);
  pB->ReceiveHint(&b, nullptr);
  EXPECT_EQ(0, b.nRedraws);
  // Groups: a hint of group 5 reaches a view of group 5 and one of any group only when sent so.
  pB->m_nHintGroup = 5;
  CGXGridHint other(GX_HINT_REDRAWALL, 6);
  pB->ReceiveHint(&b, &other);
  EXPECT_EQ(0, b.nRedraws);
  CGXGridHint same(GX_HINT_REDRAWALL, 5);
  pB->ReceiveHint(&b, &same);
  CGXGridHint any(GX_HINT_REDRAWALL, GX_HINT_ANYGROUP);
  pB->ReceiveHint(&b, &any);
  EXPECT_EQ(2, b.nRedraws);
  // A view without a parameter object ignores every hint.
  RecordingGrid bare;
  CGXGridUpdateHintImp imp;
  imp.ReceiveHint(&bare, &any);
  EXPECT_EQ(0, bare.nRedraws);
}

}  // namespace
