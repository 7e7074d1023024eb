// The spanned cells' drawing hook.
#include "GXDrawSpannedCellsImp.h"

#include <algorithm>
#include <vector>

BOOL CGXDrawSpannedCellsImp::MarkSpannedCells(CGXGridCore* pGrid, GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols)
    return FALSE;
  CGXCellRange span;
  if (pGrid->GetCoveredCellsRowCol(ctx.rows[i], ctx.cols[j], span) == nullptr)
    return FALSE;
  // Every cell of the block that lies in the span, from this one (its first visible cell) on.
  for (ROWCOL r = i; r < ctx.nRows && ctx.rows[r] <= span.bottom; ++r)
    for (ROWCOL c = j; c < ctx.nCols && ctx.cols[c] <= span.right; ++c)
      if (span.IsCellInRange(ctx.rows[r], ctx.cols[c]))
        ctx.cellFlags[ctx.Cell(r, c)] |= GXDrawingContext::cellSpanned;
  return TRUE;
}

// A spanned area is drawn over its whole area by the first of its cells in each row, so that the
// row's clip rectangle lets that row's part of it through.
BOOL CGXDrawSpannedCellsImp::DrawSpannedCell(CGXGridCore* pGrid, GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols || ctx.pSurface == nullptr || ctx.styles[ctx.Cell(i, j)] == nullptr ||
      !(ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSpanned))
    return FALSE;
  const ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  CGXCellRange span;
  if (pGrid->GetCoveredCellsRowCol(nRow, nCol, span) == nullptr)
    return TRUE;  // the span went since the block was prepared: nothing to draw here
  if (ctx.nSpansRow != i) {
    ctx.nSpansRow = i;
    ctx.spansDrawn.clear();
  }
  if (std::find(ctx.spansDrawn.begin(), ctx.spansDrawn.end(), span) != ctx.spansDrawn.end())
    return TRUE;
  ctx.spansDrawn.push_back(span);
  CRect rect = pGrid->RangeToClientRect(span.top, span.left, span.bottom, span.right);
  // The part of the area in the frozen panes is not drawn over the scrolled ones.
  const ROWCOL fr = pGrid->GetFrozenRows(), fc = pGrid->GetFrozenCols();
  if (nRow > fr && span.top <= fr)
    rect.top = std::max((int)rect.top, pGrid->CalcTopFromClientRow(fr + 1));
  if (nCol > fc && span.left <= fc)
    rect.left = std::max((int)rect.left, pGrid->CalcLeftFromClientCol(fc + 1));
  pGrid->DrawCell(*ctx.pSurface, rect, span.top, span.left, pGrid->LookupStyleRowCol(span.top, span.left));
  if (CGXData* pData = pGrid->GetParam()->GetData(); pData != nullptr && span.top != 0 && span.left != 0)
    pData->SetUpdateFlag(span.top, span.left, FALSE);
  return TRUE;
}

// The frozen lines and the scrolled ones, each a pane of its own, so that nothing between them is
// worked out; merged cells first, then floating cells.
BOOL CGXDrawSpannedCellsImp::EvalSpansForRedraw(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nFrozenRows,
                                                ROWCOL nFrozenCols, ROWCOL nTopRow, ROWCOL nLeftCol, ROWCOL nLastRow,
                                                ROWCOL nLastCol, CGXCellRange* pChanged) {
  CGXCellRange cells = range;
  cells.ExpandToCells(1, 1, pGrid->GetRowCount(), pGrid->GetColCount());
  const ROWCOL bands[2][2][2] = {{{1, nFrozenRows}, {std::max<ROWCOL>(nTopRow, 1), nLastRow}},
                                 {{1, nFrozenCols}, {std::max<ROWCOL>(nLeftCol, 1), nLastCol}}};
  std::vector<CGXCellRange> panes;
  for (const auto& rows : bands[0])
    for (const auto& cols : bands[1]) {
      CGXCellRange pane;
      if (rows[0] <= rows[1] && cols[0] <= cols[1] &&
          pane.IntersectRanges(CGXCellRange(rows[0], cols[0], rows[1], cols[1]), cells))
        panes.push_back(pane);
    }
  BOOL bChanged = FALSE;
  for (const CGXCellRange& pane : panes)
    bChanged |= pGrid->EvalMergeCells(pane, pChanged);
  for (const CGXCellRange& pane : panes)
    bChanged |= pGrid->EvalFloatCellsInRange(pane, pChanged);
  return bChanged;
}
