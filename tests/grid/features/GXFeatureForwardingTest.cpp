// The engine's forwarders to the feature library: an engine made after the library's start-up
// carries sorting, find and replace and resize to fit and reaches them through its own operations;
// without a feature every forwarder answers FALSE and changes nothing; the engine hands itself and
// the arguments on, and frees a feature that it replaces.
#include "FeatureTestSupport.h"
#include "GXFindReplaceImp.h"
#include "GXGridCore.h"
#include "GXResizeToFitImp.h"
#include "GXSortImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

CGXCellRange One(ROWCOL nRow, ROWCOL nCol) { return CGXCellRange(nRow, nCol, nRow, nCol); }

// Column 1 of rows 1-3 holds "b", "c", "a".
std::unique_ptr<CGXGridCore> MakeGrid() {
  // Start-up has to come before the constructor, because only an engine made after it carries the
  // library's features.
  FeatureState();
  auto pGrid = std::make_unique<CGXGridCore>(nullptr, nullptr, FALSE);
  pGrid->InitialSetUp();
  // These checks are EXPECT because a gtest ASSERT returns without a value and cannot be used in a
  // function that returns the grid.
  EXPECT_TRUE(pGrid->SetRowCount(3));
  EXPECT_TRUE(pGrid->SetColCount(1));
  const char* texts[] = {"b", "c", "a"};
  // Rows count from 1 and the array from 0, so row 3 takes texts[2], "a".
  for (ROWCOL r = 1; r <= 3; ++r)
    pGrid->SetStyleRange(One(r, 1), CGXStyle().SetValue(texts[r - 1]));
  return pGrid;
}

// Joins column 1 from the top row down with no separator, so one comparison checks both values and
// order: "bca" as filled, "abc" once sorted.
std::string Column(CGXGridCore& grid) {
  std::string s;
  for (ROWCOL r = 1; r <= grid.GetRowCount(); ++r)
    s += (LPCTSTR)grid.GetValueRowCol(r, 1);
  return s;
}

void AscendingByColumn1(CGXSortInfoArray& keys) {
  // The array needs its size before keys[0] can be written.
  keys.SetSize(1);
  keys[0].nIndex = 1;
  keys[0].sortType = GXSortInfo::text;
  keys[0].sortOrder = GXSortInfo::ascending;
}

CGXCellRange Table() {
  CGXCellRange table;
  table.SetTable();
  return table;
}

TEST(FeatureForwarding, AnEngineMadeAfterStartUpReachesTheLibrarysFeatures) {
  auto pGrid = MakeGrid();
  // ASSERT stops the test here, so that a missing feature shows as such and not as an unsorted
  // column further down.
  ASSERT_NE(nullptr, pGrid->GetSortImp());
  ASSERT_NE(nullptr, pGrid->GetFindReplaceImp());
  ASSERT_NE(nullptr, pGrid->GetResizeToFitImp());

  CGXSortInfoArray keys;
  AscendingByColumn1(keys);
  pGrid->SortRows(Table(), keys, 0);
  EXPECT_EQ("abc", Column(*pGrid));

  // The search starts from the current cell, so there has to be one. Sorting has moved "c" from
  // row 2 to row 3, so the hit in row 3 also shows that the search sees the sorted cells.
  ASSERT_TRUE(pGrid->ChangeCurrentCell(1, 1));
  EXPECT_TRUE(pGrid->FindNext("c", TRUE, FALSE));
  EXPECT_TRUE(pGrid->IsCurrentCell(3, 1));

  EXPECT_TRUE(pGrid->ResizeRowHeightsToFit(CGXCellRange(1, 1, 3, 1)));
  EXPECT_TRUE(pGrid->ResizeColWidthsToFit(CGXCellRange(1, 1, 3, 1)));
}

TEST(FeatureForwarding, WithoutTheFeaturesEveryForwarderAnswersFalseAndChangesNothing) {
  auto pGrid = MakeGrid();
  pGrid->FreeFeatureLibraryImps();
  const int nHeight = pGrid->GetRowHeight(1);

  CGXSortInfoArray keys;
  AscendingByColumn1(keys);
  pGrid->SortRows(Table(), keys, 0);
  pGrid->SortCols(Table(), keys, 0);
  EXPECT_EQ("bca", Column(*pGrid));

  // With row 1 current and "c" in row 2, a working search would succeed and move the current cell.
  // The FALSE therefore comes from the missing feature and not from the data.
  ASSERT_TRUE(pGrid->ChangeCurrentCell(1, 1));
  EXPECT_FALSE(pGrid->FindNext("c", TRUE, FALSE));
  EXPECT_FALSE(pGrid->FindNextFromCurrentCell(TRUE));
  ROWCOL nRow = 1, nCol = 1;
  EXPECT_FALSE(pGrid->FindInCells(nRow, nCol, TRUE));
  // The replace calls are judged by the column alone: a working one would turn the "b" of row 1
  // into "x" and give "xca".
  pGrid->ReplaceText("b", TRUE, FALSE, "x");
  pGrid->ReplaceAll("b", "x", FALSE);
  EXPECT_EQ("bca", Column(*pGrid));
  EXPECT_TRUE(pGrid->IsCurrentCell(1, 1));

  EXPECT_FALSE(pGrid->ResizeRowHeightsToFit(CGXCellRange(1, 1, 3, 1)));
  EXPECT_FALSE(pGrid->ResizeColWidthsToFit(CGXCellRange(1, 1, 3, 1)));
  EXPECT_EQ(nHeight, pGrid->GetRowHeight(1));
}

// Records what the engine hands on and when it is freed.
class SpyResizeToFit : public CGXAbstractGridResizeToFitImp {
 public:
  // The counter belongs to the test and must outlive the spy, whose destructor writes through the
  // pointer.
  explicit SpyResizeToFit(int* pnFreed) : m_pnFreed(pnFreed) {}
  ~SpyResizeToFit() override { ++*m_pnFreed; }
  BOOL ResizeRowHeightsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bCovered, UINT flags) override {
    pSeen = pGrid;
    rangeSeen = range;
    bCoveredSeen = bCovered;
    nFlagsSeen = flags;
    return TRUE;
  }
  // Answers FALSE where the row version answers TRUE, so the test can tell that the engine passes
  // on the feature's own answer.
  BOOL ResizeColWidthsToFit(CGXGridCore*, CGXCellRange, BOOL, UINT) override { return FALSE; }
  // The pointer, flag and number start at values that the test does not pass, so a call that never
  // arrives fails the checks.
  CGXGridCore* pSeen = nullptr;
  CGXCellRange rangeSeen;
  BOOL bCoveredSeen = FALSE;
  UINT nFlagsSeen = 0;

 private:
  int* m_pnFreed;
};

TEST(FeatureForwarding, TheEngineHandsItselfAndTheArgumentsOnAndFreesAReplacedFeature) {
  auto pGrid = MakeGrid();
  int nFreed = 0;
  auto* pSpy = new SpyResizeToFit(&nFreed);
  // The grid owns the spy from here on; pSpy only looks into it.
  pGrid->SetResizeToFitImp(pSpy);
  EXPECT_TRUE(pGrid->ResizeRowHeightsToFit(CGXCellRange(2, 1, 3, 1), TRUE, 8));
  EXPECT_EQ(pGrid.get(), pSpy->pSeen);
  EXPECT_EQ(2u, pSpy->rangeSeen.top);
  EXPECT_EQ(3u, pSpy->rangeSeen.bottom);
  EXPECT_TRUE(pSpy->bCoveredSeen);
  EXPECT_EQ(8u, pSpy->nFlagsSeen);
  EXPECT_FALSE(pGrid->ResizeColWidthsToFit(CGXCellRange(1, 1, 3, 1)));

  pGrid->SetResizeToFitImp(pSpy);  // the same object again: kept
  // A setter that freed the old feature without comparing would have destroyed the one it keeps,
  // and the count would be 1.
  EXPECT_EQ(0, nFreed);
  // This frees the first spy, so pSpy must not be used after it.
  pGrid->SetResizeToFitImp(new SpyResizeToFit(&nFreed));
  EXPECT_EQ(1, nFreed);
  // The grid is freed by hand because nFreed is declared after it and would otherwise go out of
  // scope first, while the second spy still has to count.
  pGrid.reset();
  EXPECT_EQ(2, nFreed);
}

// Each of the engine's attach operations gives a grid without the feature the library's own, and
// keeps a feature the grid already has.
TEST(FeatureForwarding, EachAttachGivesTheLibrarysFeatureOnceAndKeepsOneThere) {
  using Grid = CGXGridCore;
  struct Case {
    const char* name;
    void (Grid::*attach)();
    // The getters return different types; const void* gives them one signature and is enough to
    // compare identity.
    std::function<const void*(Grid&)> get;
    std::function<void(Grid&)> clear;
  };
// Builds one row from a feature's name: Sort gives the trace name "Sort", AttachSortImp,
// GetSortImp and SetSortImp.
#define GX_ATTACH_CASE(N) \
  {#N, &Grid::Attach##N##Imp, [](Grid& g) -> const void* { return g.Get##N##Imp(); }, \
   [](Grid& g) { g.Set##N##Imp(nullptr); }}
  const Case cases[] = {
      GX_ATTACH_CASE(Sort),           GX_ATTACH_CASE(FindReplace),         GX_ATTACH_CASE(ResizeToFit),
      GX_ATTACH_CASE(Print),          GX_ATTACH_CASE(UpdateHint),          GX_ATTACH_CASE(CutPaste),
      GX_ATTACH_CASE(TextDataExchange), GX_ATTACH_CASE(StyleDataExchange), GX_ATTACH_CASE(DirectCopyMoveCells),
      GX_ATTACH_CASE(ClearCells),     GX_ATTACH_CASE(ExcelLikeFill),       GX_ATTACH_CASE(CoveredCells),
      GX_ATTACH_CASE(UserSelectRange), GX_ATTACH_CASE(ExcelLikeFrame),     GX_ATTACH_CASE(FloatCells),
      GX_ATTACH_CASE(MergeCells),     GX_ATTACH_CASE(UserDragSelectRange), GX_ATTACH_CASE(UserResizeCells),
      GX_ATTACH_CASE(OldDrawing),
  };
#undef GX_ATTACH_CASE
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pGrid = MakeGrid();
    // A grid made after start-up may already carry the feature, so it is taken off first to give
    // the attach something to do.
    c.clear(*pGrid);
    ASSERT_EQ(c.get(*pGrid), nullptr);
    ((*pGrid).*c.attach)();
    const void* pAttached = c.get(*pGrid);
    // Without this stop, an attach that does nothing would pass the last check by comparing null
    // with null.
    ASSERT_NE(pAttached, nullptr);
    ((*pGrid).*c.attach)();
    EXPECT_EQ(c.get(*pGrid), pAttached);
  }
}

}  // namespace
