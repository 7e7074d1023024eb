// The optimised repaint after rows or columns were inserted, removed or resized: the part of the window
// that only moved is scrolled and just the uncovered strips are painted again; frozen lines, spanned
// cells and explicit requests (flag 1) fall back to a full redraw.
// Not for: the change itself or the view state (current cell) it moves with.
#ifndef GRID_CORE_GXOPTIMIZEDUPDATEIMP_H
#define GRID_CORE_GXOPTIMIZEDUPDATEIMP_H

#include "GXGridCore.h"

class CGXGridOptimizedUpdateImp : public CGXAbstractGridOptimizedUpdateImp {
 public:
  void UpdateInsertedRows(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCount, UINT flags) override;
  void UpdateInsertedCols(CGXGridCore* pGrid, ROWCOL nCol, ROWCOL nCount, UINT flags) override;
  void UpdateRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights, UINT flags) override;
  void UpdateRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths, UINT flags) override;
  void UpdateChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights,
                               UINT flags) override;
  void UpdateChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths,
                              UINT flags) override;

 private:
  void Inserted(CGXGridCore* pGrid, GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags);
  void Removed(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, const int* pOld, UINT flags);
  void Changed(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, const int* pOld, UINT flags);
};

// The marks of the current cell's row and column headers.
class CGXGridMarkEditHeaderImp : public CGXAbstractGridMarkEditHeaderImp {
 public:
  void InvalidateHeaderMarks(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nWhich, UINT flags) override;
  BOOL IsHeaderCellMarked(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, int nUnused) override;
};

#endif  // GRID_CORE_GXOPTIMIZEDUPDATEIMP_H
