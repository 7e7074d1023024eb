// Floating cells: a long text runs on over the empty cells to its right as far as it needs, a
// value typed into one of them ends the float there, and a cell in the first column after the
// frozen ones or with a rotated font does not float. Texts are measured at 10 pixels a character
// (no measuring surface), columns are 50 pixels wide.
#include "FeatureTestSupport.h"
#include "GXFloatCellsImp.h"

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

}  // namespace
