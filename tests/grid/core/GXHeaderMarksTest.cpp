// Header marks: the headers of the current cell's row and column are marked by their switches, a
// covered header block is marked for any of its rows or columns, and a dragged boundary marks its
// header unless its permission word says otherwise.
#include "GXHeaderMarks.h"

#include <gtest/gtest.h>

namespace {

GXHEADERMARKSTATE CurrentAt(ROWCOL nRow, ROWCOL nCol) {
  GXHEADERMARKSTATE state;
  state.bCurrentCell = TRUE;
  state.nCurrentRow = nRow;
  state.nCurrentCol = nCol;
  state.bMarkRowHeader = state.bMarkColHeader = TRUE;
  return state;
}

TEST(HeaderMarks, TheCurrentCellsHeadersByTheirSwitches) {
  GXHEADERMARKSTATE state = CurrentAt(5, 3);
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 5, 0, CGXCellRange(5, 0, 5, 0)));
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 0, 3, CGXCellRange(0, 3, 0, 3)));
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 4, 0, CGXCellRange(4, 0, 4, 0)));
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 0, 0, CGXCellRange(0, 0, 0, 0)));  // the corner
  // A covered row header over rows 4..6 is marked for row 5.
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 4, 0, CGXCellRange(4, 0, 6, 0)));
  state.bMarkRowHeader = FALSE;
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 5, 0, CGXCellRange(5, 0, 5, 0)));
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 0, 3, CGXCellRange(0, 3, 0, 3)));
  state = CurrentAt(5, 3);
  state.bSpecialMode3 = TRUE;
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 5, 0, CGXCellRange(5, 0, 5, 0)));
  // A current cell inside the headers, or none, marks nothing.
  state = CurrentAt(1, 3);
  state.nHeaderRows = 1;
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 0, 3, CGXCellRange(0, 3, 0, 3)));
  state = CurrentAt(5, 3);
  state.bCurrentCell = FALSE;
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 5, 0, CGXCellRange(5, 0, 5, 0)));
}

TEST(HeaderMarks, ADraggedBoundaryMarksItsHeaderUnlessItsPermissionSaysOtherwise) {
  GXHEADERMARKSTATE state = CurrentAt(5, 3);
  state.nResizing = 2;
  state.nResizeIndex = 7;
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 0, 7, CGXCellRange(0, 7, 0, 7)));
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 0, 3, CGXCellRange(0, 3, 0, 3)));  // the drag decides
  state.wColResize = 0x10;
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 0, 7, CGXCellRange(0, 7, 0, 7)));
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 0, 3, CGXCellRange(0, 3, 0, 3)));
  state = CurrentAt(5, 3);
  state.nResizing = 1;
  state.nResizeIndex = 9;
  EXPECT_TRUE(GXIsHeaderCellMarked(state, 8, 0, CGXCellRange(8, 0, 9, 0)));
  EXPECT_FALSE(GXIsHeaderCellMarked(state, 5, 0, CGXCellRange(5, 0, 5, 0)));
}

}  // namespace
