// Header marks: whether a row or column header cell is drawn marked because the current cell lies
// in its row or column, or because the user drags the boundary of its row or column. Portable; the
// header cell's control asks while drawing.
// Not for: invalidating the header cells when the current cell moves (the engine's window side).
#ifndef GRID_CORE_GXHEADERMARKS_H
#define GRID_CORE_GXHEADERMARKS_H

#include "GXCellRange.h"

// What the decision reads of the grid.
struct GXHEADERMARKSTATE {
  BOOL bCurrentCell = FALSE;  // the grid has a current cell
  ROWCOL nCurrentRow = 0, nCurrentCol = 0;
  ROWCOL nHeaderRows = 0, nHeaderCols = 0;
  BOOL bMarkRowHeader = FALSE;  // the properties' switches
  BOOL bMarkColHeader = FALSE;
  BOOL bSpecialMode3 = FALSE;  // the param's special mode 3 leaves row headers unmarked
  int nResizing = 0;           // 0 none, 1 a row boundary, 2 a column boundary is dragged
  ROWCOL nResizeIndex = 0;     // the row or column dragged
  WORD wRowResize = 0, wColResize = 0;  // the param's resize permission words
};

// Whether the header cell (row, column), widened to its covered block, is drawn marked.
BOOL GXIsHeaderCellMarked(const GXHEADERMARKSTATE& state, ROWCOL nRow, ROWCOL nCol,
                          const CGXCellRange& block);

#endif  // GRID_CORE_GXHEADERMARKS_H
