// The drawing hook of spanned cells (covered, merged and floating cells) in every paint: a span's
// cells marked with the style of its top-left cell, a span drawn once as one cell, pane by pane
// (frozen and scrolled rows and columns) each pane showing its share of the one layout, and the
// merged and floating cells of the visible panes worked out before a block is drawn.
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
