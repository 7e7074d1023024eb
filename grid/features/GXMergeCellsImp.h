// Merged cells: neighbouring cells whose styles allow it and whose values are equal are shown as
// one, along a row, down a column or both. The spans live in two span-cell pools of the parameter
// object (one per direction); in the delayed mode changed areas are queued and worked out when
// they are next drawn.
// Not for: the pools themselves (GXSpanCellPool.h) or drawing a span (the engine draws every
// spanned area once).
#ifndef GRID_FEATURES_GXMERGECELLSIMP_H
#define GRID_FEATURES_GXMERGECELLSIMP_H

#include "GXGridCore.h"

// The merged-cells mode of the parameter object: bits 0-1 off, delayed or immediate; then the
// directions switched off.
enum : WORD {
  GX_MERGE_DISABLED = 0,
  GX_MERGE_DELAYED = 1,
  GX_MERGE_EVALUATEONDEMAND = 2,
  GX_MERGE_NOVERTICAL = 4,
  GX_MERGE_NOHORIZONTAL = 8
};

// The merge attribute of a cell's style: the directions the cell may merge in.
enum : UINT { GX_MERGE_HORIZONTAL = 1, GX_MERGE_VERTICAL = 2 };

class CGXGridMergeCellsImp : public CGXAbstractGridMergeCellsImp {
 public:
  void SetMergeCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) override;
  void DelayMergeCells(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nMaxRow, ROWCOL nMaxCol) override;
  BOOL EvalMergeCells(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) override;
  CGXCellRange* GetMergedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range,
                               int nDirection) override;
  BOOL SpanMergedCells(CGXGridCore* pGrid, int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol,
                       UINT flags) override;
  void RedrawMergedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                         BOOL bHint) override;
  // Row-direction spans and column-direction spans both widen it.
  void ExpandRangeToMerged(CGXGridCore* pGrid, CGXCellRange& range) override;
  // Direction 0 along a row, 1 down a column.
  BOOL CanMergeCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) override;
  // Both cells hold a value, and the values are the same text (or the styles are alike).
  BOOL CanMergeStyles(const CGXStyle& first, const CGXStyle& second) override;

 private:
  BOOL EvalCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged);
  BOOL SettlePair(CGXGridCore* pGrid, int nDirection, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged);
};

#endif  // GRID_FEATURES_GXMERGECELLSIMP_H
