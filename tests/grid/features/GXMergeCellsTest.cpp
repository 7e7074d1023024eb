// Merged cells: equal texts next to each other become one span (along rows, down columns), a
// different value ends or cuts it, the mode's bits switch directions off, the delayed mode queues
// the table and works out only what is pending, a merged or covered area is drawn once, and a span
// stored directly replaces the one at its cell.
#include "FeatureTestSupport.h"
#include "GXMergeCellsImp.h"
#include "GXSpanCellPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the texts drawn and where.
class TextSurface : public CGXGridSurface {
 public:
  struct Text {
    CRect clip;
    std::string text;
  };
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 7;
    return tm;
  }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR psz, int nLength, DWORD, const CRect& clip) override {
    texts.push_back({clip, std::string(psz, nLength)});
  }
  void SelectFont(const CGXFont&, int) override {}
  int Count(const std::string& s) const {
    int n = 0;
    for (const Text& t : texts)
      n += t.text == s;
    return n;
  }
  std::vector<Text> texts;
};

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(8);
    grid.SetColCount(6);
    grid.SetRowHeight(0, 8, 20);
    grid.SetColWidth(0, 6, 50);
    grid.SetStyleRange(CGXCellRange().SetTable(),
                       CGXStyle().SetMergeCell(GX_MERGE_HORIZONTAL | GX_MERGE_VERTICAL));
  }
  void Put(ROWCOL r, ROWCOL c, const char* psz) { grid.SetStyleRange(CGXCellRange(r, c, r, c), CGXStyle().SetValue(psz)); }
  CGXCellRange Merged(ROWCOL r, ROWCOL c, int nDirection = -1) {
    CGXCellRange range;
    return grid.GetMergedCells(r, c, range, nDirection) != nullptr ? range : CGXCellRange();
  }
  void EvalAll() {
    CGXCellRange changed;
    grid.GetMergeCellsImp()->EvalMergeCells(&grid, CGXCellRange().SetTable(), &changed);
  }
  CGXGridCore grid;
};

TEST_F(MergeTest, EqualNeighboursMergeInBothModes) {
  for (WORD nMode : {GX_MERGE_EVALUATEONDEMAND, GX_MERGE_DELAYED}) {
    SCOPED_TRACE(nMode);
    grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, 0, FALSE);
    grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, nMode, FALSE);
    Put(2, 1, "A");
    Put(2, 2, "A");
    Put(2, 3, "A");
    Put(2, 4, "B");
    Put(2, 5, "b");
    Put(2, 6, "B");
    Put(4, 2, "x");
    Put(5, 2, "x");
    Put(3, 6, "B");
    EvalAll();
    EXPECT_EQ(CGXCellRange(2, 1, 2, 3), Merged(2, 2));
    EXPECT_FALSE(Merged(2, 5).IsValid());  // differs only in case: no merge
    EXPECT_EQ(CGXCellRange(4, 2, 5, 2), Merged(5, 2));
    EXPECT_EQ(CGXCellRange(2, 6, 3, 6), Merged(3, 6));
    EXPECT_FALSE(Merged(7, 3).IsValid());  // empty cells never merge
    // A new value in the middle cuts the span; the next evaluation sees it.
    Put(2, 2, "Z");
    EvalAll();
    EXPECT_FALSE(Merged(2, 1).IsValid());
    EXPECT_FALSE(Merged(2, 3).IsValid());
    Put(2, 2, "A");
    EvalAll();
    EXPECT_EQ(CGXCellRange(2, 1, 2, 3), Merged(2, 1));
    grid.SetValueRange(CGXCellRange().SetTable(), "");
  }
}

TEST_F(MergeTest, TheModeBitsSwitchDirectionsOff) {
  struct Case {
    WORD nMode;
    BOOL bAlongRow, bDownColumn;
  } cases[] = {
      {GX_MERGE_EVALUATEONDEMAND, TRUE, TRUE},
      {GX_MERGE_EVALUATEONDEMAND | GX_MERGE_NOHORIZONTAL, FALSE, TRUE},
      {GX_MERGE_EVALUATEONDEMAND | GX_MERGE_NOVERTICAL, TRUE, FALSE},
      {GX_MERGE_DISABLED, FALSE, FALSE},
  };
  Put(1, 1, "q");
  Put(1, 2, "q");
  Put(2, 1, "q");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nMode);
    grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, c.nMode, FALSE);
    EvalAll();
    EXPECT_EQ(c.bAlongRow, Merged(1, 2, 0).IsValid());
    EXPECT_EQ(c.bDownColumn, Merged(2, 1, 1).IsValid());
  }
}

TEST_F(MergeTest, CellsWithoutTheAttributeOrCoveredDoNotMerge) {
  grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, GX_MERGE_EVALUATEONDEMAND, FALSE);
  Put(1, 1, "v");
  Put(1, 2, "v");
  Put(1, 3, "v");
  grid.SetStyleRange(CGXCellRange(1, 3, 1, 3), CGXStyle().SetMergeCell(GX_MERGE_VERTICAL));
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(3, 1, 4, 2));
  Put(3, 1, "v");
  Put(2, 1, "v");
  EvalAll();
  EXPECT_EQ(CGXCellRange(1, 1, 1, 2), Merged(1, 1, 0));
  EXPECT_EQ(CGXCellRange(1, 1, 2, 1), Merged(1, 1, 1));  // stops above the covered cell
}

TEST_F(MergeTest, TheDelayedModeQueuesTheTableOnce) {
  CGXGridParam* p = grid.GetParam();
  grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, GX_MERGE_DELAYED, FALSE);
  auto* pPool = static_cast<CGXDelayedRangePool*>(p->m_pSpan[CGXGridParam::spanMergeDelayed]);
  ASSERT_NE(nullptr, pPool);
  EXPECT_EQ(1, pPool->GetCount());
  // The same mode again changes nothing: the stores stay.
  grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, GX_MERGE_DELAYED, FALSE);
  EXPECT_EQ(pPool, p->m_pSpan[CGXGridParam::spanMergeDelayed]);
  EvalAll();
  EXPECT_EQ(0, pPool->GetCount());
  Put(6, 5, "w");
  EXPECT_EQ(1, pPool->GetCount());
}

TEST_F(MergeTest, AMergedOrCoveredAreaIsDrawnOnceAcrossItsSpan) {
  grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, GX_MERGE_DELAYED, FALSE);
  Put(3, 2, "MERGED");
  Put(3, 3, "MERGED");
  Put(3, 4, "MERGED");
  Put(6, 1, "COVER");
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(6, 1, 7, 3));
  TextSurface surface;
  grid.OnGridDraw(surface, grid.GetGridRect());
  EXPECT_EQ(1, surface.Count("MERGED"));
  EXPECT_EQ(1, surface.Count("COVER"));
  // The text is laid out over the three cells, not clipped to the first.
  for (const TextSurface::Text& t : surface.texts) {
    if (t.text == "MERGED") {
      EXPECT_GT(t.clip.Width(), 100);
    }
  }
}

TEST_F(MergeTest, AModeSetWithoutItsStoresGetsThemWhenFirstWorkedOut) {
  // As a stored layout sets it: the mode word alone.
  grid.GetParam()->m_nMergeCellsMode = GX_MERGE_DELAYED;
  Put(1, 4, "s");
  Put(1, 5, "s");
  EvalAll();
  EXPECT_EQ(CGXCellRange(1, 4, 1, 5), Merged(1, 4));
}

TEST_F(MergeTest, ASpanStoredDirectlyReplacesTheOneThereAndRedrawsBoth) {
  grid.GetMergeCellsImp()->SetMergeCellsMode(&grid, GX_MERGE_EVALUATEONDEMAND, FALSE);
  CGXAbstractGridMergeCellsImp* pMerge = grid.GetMergeCellsImp();
  // Each step stores one span at (3, 2) and shows what the cell's span is afterwards and whether
  // anything changed (and was redrawn).
  struct Step {
    const char* name;
    int nDirection;
    ROWCOL nToRow, nToCol;
    BOOL bChanged;
    CGXCellRange after;
  } steps[] = {
      {"along the row", 0, 3, 4, TRUE, CGXCellRange(3, 2, 3, 4)},
      {"the same again", 0, 3, 4, FALSE, CGXCellRange(3, 2, 3, 4)},
      {"narrowed", 0, 3, 3, TRUE, CGXCellRange(3, 2, 3, 3)},
      {"one cell takes it away", 0, 3, 2, TRUE, CGXCellRange()},
      {"down the column", 1, 5, 2, TRUE, CGXCellRange(3, 2, 5, 2)},
      {"backwards is refused", 1, 2, 2, FALSE, CGXCellRange(3, 2, 5, 2)},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    grid.m_nInvalidations = 0;
    EXPECT_EQ(st.bChanged, pMerge->SpanMergedCells(&grid, st.nDirection, 3, 2, st.nToRow, st.nToCol, GX_INVALIDATE));
    EXPECT_EQ(st.after, Merged(3, 2));
    EXPECT_EQ(st.bChanged ? 1 : 0, grid.m_nInvalidations);
  }
  // Merging off stores nothing.
  pMerge->SetMergeCellsMode(&grid, GX_MERGE_DISABLED, FALSE);
  EXPECT_FALSE(pMerge->SpanMergedCells(&grid, 0, 3, 2, 3, 5, GX_INVALIDATE));
}

}  // namespace
