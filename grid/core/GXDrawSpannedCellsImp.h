// The drawing hook of spanned cells (covered, merged and floating cells) in the cell-by-cell
// drawing: a span's cells marked, a span drawn once a row over its whole area by the top-left
// cell's style (the frozen panes' part not over the scrolled ones), and the merged and floating
// cells of the visible panes worked out before a paint.
// Not for: what makes a span (grid/features) or the engine's own paint (GXGridCoreDraw.cpp).
#ifndef GRID_CORE_GXDRAWSPANNEDCELLSIMP_H
#define GRID_CORE_GXDRAWSPANNEDCELLSIMP_H

#include "GXGridCore.h"

class CGXDrawSpannedCellsImp : public CGXAbstractDrawSpannedCellsImp {
 public:
  BOOL MarkSpannedCells(CGXGridCore* pGrid, GXDrawingContext& context, ROWCOL i, ROWCOL j) override;
  BOOL DrawSpannedCell(CGXGridCore* pGrid, GXDrawingContext& context, ROWCOL i, ROWCOL j) override;
  BOOL EvalSpansForRedraw(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nFrozenRows, ROWCOL nFrozenCols,
                          ROWCOL nTopRow, ROWCOL nLeftCol, ROWCOL nLastRow, ROWCOL nLastCol,
                          CGXCellRange* pChanged) override;
};

#endif  // GRID_CORE_GXDRAWSPANNEDCELLSIMP_H
