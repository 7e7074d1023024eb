// Floating cells: a long text runs on over the empty cells to its right as far as it needs, a
// value typed into one of them ends the float there, and a cell in the first column after the
// frozen ones or with a rotated font does not float; printing works out its floats in its own
// stores, leaving the screen's alone; a float stored directly replaces the one at its cell. Texts
// are measured at 10 pixels a character (no measuring surface), columns are 50 pixels wide.
#include "FeatureTestSupport.h"
#include "GXFloatCellsImp.h"
#include "GXSpanCellPool.h"

#include <gtest/gtest.h>

namespace {

class FloatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(6);
    grid.SetColCount(8);
    grid.SetColWidth(0, 8, 50);
    grid.SetStyleRange(CGXCellRange().SetTable(), CGXStyle().SetFloatCell(TRUE).SetFloodCell(TRUE));
  }
  void Put(ROWCOL r, ROWCOL c, const char* psz) { grid.SetStyleRange(CGXCellRange(r, c, r, c), CGXStyle().SetValue(psz)); }
  CGXCellRange Floated(ROWCOL r, ROWCOL c) {
    CGXCellRange range;
    return grid.GetFloatCellsImp()->GetFloatedCells(&grid, r, c, range) != nullptr ? range : CGXCellRange();
  }
  void EvalAll() {
    CGXCellRange changed;
    grid.GetFloatCellsImp()->EvalFloatCells(&grid, CGXCellRange().SetTable(), &changed);
  }
  CGXGridCore grid;
};

TEST_F(FloatTest, ALongTextFloatsOverEmptyCellsUntilAValueStopsIt) {
  for (WORD nMode : {GX_FLOAT_EVALUATEONDEMAND, GX_FLOAT_DELAYED}) {
    SCOPED_TRACE(nMode);
    grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, 0, FALSE);
    grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, nMode, FALSE);
    Put(2, 2, "twelve chars");  // 120 pixels: columns 2, 3 and part of 4
    Put(3, 2, "short");
    EvalAll();
    EXPECT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 3));
    EXPECT_FALSE(Floated(3, 2).IsValid());
    // A value in column 4 ends the float at column 3; taken away again, the float comes back.
    Put(2, 4, "v");
    EvalAll();
    EXPECT_EQ(CGXCellRange(2, 2, 2, 3), Floated(2, 2));
    EXPECT_FALSE(Floated(2, 4).IsValid());
    Put(2, 4, "");
    EvalAll();
    EXPECT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
    // Shortened, it floats no more.
    Put(2, 2, "tiny");
    EvalAll();
    EXPECT_FALSE(Floated(2, 2).IsValid());
    grid.SetValueRange(CGXCellRange().SetTable(), "");
  }
}

TEST_F(FloatTest, SomeCellsDoNotFloat) {
  grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, GX_FLOAT_EVALUATEONDEMAND, FALSE);
  Put(1, 3, "a text that is long");
  CGXFont rotated;
  rotated.SetOrientation(900);
  grid.SetStyleRange(CGXCellRange(1, 3, 1, 3), CGXStyle().SetFont(rotated));
  Put(2, 3, "another long text");
  grid.SetStyleRange(CGXCellRange(2, 4, 2, 4), CGXStyle().SetFloodCell(FALSE));
  Put(4, 2, "a third long text");
  ASSERT_TRUE(grid.SetFrozenCols(1));
  EvalAll();
  EXPECT_FALSE(Floated(1, 3).IsValid());  // rotated
  EXPECT_FALSE(Floated(2, 3).IsValid());  // its neighbour may not be floated over
  EXPECT_FALSE(Floated(4, 2).IsValid());  // first column after the frozen one
  // The same mode again keeps the stores as they are.
  CObject* pPool = grid.GetParam()->m_pSpan[CGXGridParam::spanFloat];
  grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, GX_FLOAT_EVALUATEONDEMAND, FALSE);
  EXPECT_EQ(pPool, grid.GetParam()->m_pSpan[CGXGridParam::spanFloat]);
}

TEST_F(FloatTest, PrintingWorksOutItsFloatsInItsOwnStores) {
  CGXGridParam* p = grid.GetParam();
  grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, GX_FLOAT_DELAYED, FALSE);
  Put(2, 2, "twelve chars");
  EvalAll();
  ASSERT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
  // The print pair, as printing makes it: everything is queued there, and while the grid prints
  // the floats are worked out and looked up in it.
  p->m_pSpan[CGXGridParam::spanFloatPrint] = new CGXSpanCellPool;
  p->m_pSpan[CGXGridParam::spanFloatPrintDelayed] = new CGXDelayedRangePool;
  grid.SetPrinting(TRUE);
  EXPECT_FALSE(Floated(2, 2).IsValid());
  grid.GetFloatCellsImp()->DelayFloatCells(&grid, CGXCellRange().SetTable(), (ROWCOL)-1);
  Put(3, 2, "printed only text");
  EvalAll();
  EXPECT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
  EXPECT_EQ(CGXCellRange(3, 2, 3, 5), Floated(3, 2));
  // A change while printing is queued for the page only; the screen's spans stay as they were
  // and its queue learns of nothing.
  auto pending = [&](int nSlot, ROWCOL r, ROWCOL c) {
    const CGXDelayedRangePool* pPool = GXDelayedRangePoolIn(p->m_pSpan[nSlot]);
    for (int i = 0; pPool != nullptr && i < pPool->GetCount(); ++i)
      if (!pPool->GetAt(i)->m_bDone && pPool->GetAt(i)->m_range.IsCellInRange(r, c))
        return true;
    return false;
  };
  grid.GetFloatCellsImp()->DelayFloatCells(&grid, CGXCellRange(5, 1, 5, 8), (ROWCOL)-1);
  EXPECT_TRUE(pending(CGXGridParam::spanFloatPrintDelayed, 5, 3));
  EXPECT_FALSE(pending(CGXGridParam::spanFloatDelayed, 5, 3));
  grid.SetPrinting(FALSE);
  EXPECT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
  EXPECT_FALSE(Floated(3, 2).IsValid());
  // Back on the screen a change goes to both queues, and the text typed while printing floats
  // once its row is worked out.
  grid.GetFloatCellsImp()->DelayFloatCells(&grid, CGXCellRange(3, 2, 3, 2), (ROWCOL)-1);
  EXPECT_TRUE(pending(CGXGridParam::spanFloatPrintDelayed, 3, 2));
  EXPECT_TRUE(pending(CGXGridParam::spanFloatDelayed, 3, 2));
  EvalAll();
  EXPECT_EQ(CGXCellRange(3, 2, 3, 5), Floated(3, 2));
}

TEST_F(FloatTest, AFloatStoredDirectlyReplacesTheOneThere) {
  CGXGridFloatCellsImp* pFloat = static_cast<CGXGridFloatCellsImp*>(grid.GetFloatCellsImp());
  pFloat->SetFloatCellsMode(&grid, GX_FLOAT_EVALUATEONDEMAND, FALSE);
  struct Step {
    const char* name;
    ROWCOL nToCol;
    BOOL bChanged;
    CGXCellRange after;
  } steps[] = {
      {"over two cells", 4, TRUE, CGXCellRange(2, 2, 2, 4)},
      {"the same again", 4, FALSE, CGXCellRange(2, 2, 2, 4)},
      {"shortened", 3, TRUE, CGXCellRange(2, 2, 2, 3)},
      {"one cell takes it away", 2, TRUE, CGXCellRange()},
      {"backwards is refused", 1, FALSE, CGXCellRange()},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    grid.m_nInvalidations = 0;
    EXPECT_EQ(st.bChanged, pFloat->SetFloatedCells(&grid, 2, 2, 2, st.nToCol, GX_INVALIDATE));
    EXPECT_EQ(st.after, Floated(2, 3));
    EXPECT_EQ(st.after.IsValid() ? st.after : CGXCellRange(), Floated(2, 2));
    EXPECT_EQ(st.bChanged ? 1 : 0, grid.m_nInvalidations);
  }
  // The store alone redraws nothing; floating off stores nothing.
  grid.m_nInvalidations = 0;
  EXPECT_TRUE(pFloat->StoreFloatedSpan(&grid, 4, 3, 4, 6, TRUE));
  EXPECT_EQ(CGXCellRange(4, 3, 4, 6), Floated(4, 5));
  EXPECT_EQ(0, grid.m_nInvalidations);
  pFloat->SetFloatCellsMode(&grid, GX_FLOAT_DISABLED, FALSE);
  EXPECT_FALSE(pFloat->SetFloatedCells(&grid, 2, 2, 2, 5, GX_INVALIDATE));
}

TEST_F(FloatTest, TheDelayedWalkWorksOutOnlyWhatIsPending) {
  CGXGridFloatCellsImp* pFloat = static_cast<CGXGridFloatCellsImp*>(grid.GetFloatCellsImp());
  pFloat->SetFloatCellsMode(&grid, GX_FLOAT_DELAYED, FALSE);
  Put(2, 2, "twelve chars");
  EvalAll();
  ASSERT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
  // The float taken out of the pool behind the queue's back: nothing is pending, so the delayed
  // walk leaves it out, while the walk over every cell finds it again.
  ASSERT_TRUE(pFloat->StoreFloatedSpan(&grid, 2, 2, 2, 4, FALSE));
  CGXCellRange changed;
  EXPECT_FALSE(pFloat->EvalFloatCellsDelayed(&grid, CGXCellRange().SetTable(), &changed));
  EXPECT_FALSE(Floated(2, 2).IsValid());
  EXPECT_TRUE(pFloat->EvalFloatCellsNow(&grid, CGXCellRange().SetTable(), &changed));
  EXPECT_EQ(CGXCellRange(2, 2, 2, 4), Floated(2, 2));
  EXPECT_EQ(CGXCellRange(2, 2, 2, 4), changed);
}

}  // namespace
