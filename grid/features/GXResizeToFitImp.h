// Resize to fit: the heights of a range of rows, or the widths of a range of columns, set to what
// their cells' contents need, as the cells' controls measure them, within what keeps the row or
// column in sight. One long operation and one undo transaction per call.
// Not for: the measuring itself (the cell controls) or resizing by the mouse.
#ifndef GRID_FEATURES_GXRESIZETOFITIMP_H
#define GRID_FEATURES_GXRESIZETOFITIMP_H

#include "GXGridCore.h"

// The flag bit that only lets a row (column) grow.
const UINT GX_NOSHRINKSIZE = 8;

class CGXGridResizeToFitImp : public CGXAbstractGridResizeToFitImp {
 public:
  // TRUE when the walk completed. A user abort ends it by the user exception, after the rows set
  // so far have been committed as one undoable step.
  BOOL ResizeRowHeightsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) override;
  BOOL ResizeColWidthsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) override;

 private:
  BOOL Resize(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells, UINT flags, BOOL bRows);
};

#endif  // GRID_FEATURES_GXRESIZETOFITIMP_H
