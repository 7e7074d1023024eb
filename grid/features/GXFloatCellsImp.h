// Floating cells: a cell whose text is wider than the cell runs on over the empty cells to its
// right, which then show part of it. The floated areas live in a span-cell pool of the parameter
// object; in the delayed mode changed areas are queued and worked out when next drawn. While the
// grid prints, a second pair of stores (made by printing) is used, so that print and screen do not
// disturb each other.
// Not for: the pools (GXSpanCellPool.h), measuring the text (the cell controls) or drawing.
#ifndef GRID_FEATURES_GXFLOATCELLSIMP_H
#define GRID_FEATURES_GXFLOATCELLSIMP_H

#include "GXGridCore.h"

// The floating-cells mode of the parameter object.
enum : WORD { GX_FLOAT_DISABLED = 0, GX_FLOAT_DELAYED = 1, GX_FLOAT_EVALUATEONDEMAND = 2 };

class CGXGridFloatCellsImp : public CGXAbstractGridFloatCellsImp {
 public:
  void SetFloatCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) override;
  void DelayFloatCells(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nMaxCol) override;
  // Works the area out by the mode: every cell (immediate mode), or only what is pending in the
  // delayed-range pool (delayed mode).
  BOOL EvalFloatCells(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) override;
  BOOL EvalFloatCellsNow(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged);
  BOOL EvalFloatCellsDelayed(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged);
  CGXCellRange* GetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) override;
  BOOL SetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol,
                       UINT flags) override;
  // Enters a floated span in the pool in use (the print pool while printing), or takes it away;
  // nothing is redrawn. TRUE when the pool changed.
  BOOL StoreFloatedSpan(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, BOOL bSet);
  void RedrawFloatedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                          BOOL bHint) override;
  void ExpandRangeToFloated(CGXGridCore* pGrid, CGXCellRange& range) override;
  // A source needs a text and no rotated font; a target needs to be empty.
  BOOL CellTextAllowsFloat(const CGXStyle& style, BOOL bAsSource);
  // Direction 0: the cell as a source; any other: the cell as one floated over.
  BOOL CanFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) override;

 private:
  BOOL EvalFloatArea(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bPendingOnly, CGXCellRange* pChanged);
  BOOL EvalFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged);
  BOOL FloatFromCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged);
};

#endif  // GRID_FEATURES_GXFLOATCELLSIMP_H
