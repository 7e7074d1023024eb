// The spanned cells' drawing hook.
#include "GXDrawSpannedCellsImp.h"

#include <algorithm>
#include <vector>

namespace {

// An active editor of the current cell inside a merged or floated area keeps its cell: the area is
// neither marked nor drawn there. A covered range belongs to its cell entirely and is not split.
BOOL HoldsEditingCurrentCell(CGXGridCore* pGrid, const CGXCellRange& span, ROWCOL& nRow, ROWCOL& nCol) {
  CGXControl* pControl = pGrid->GetActiveCellControl();
  return pControl != nullptr && pControl->IsActive() && pGrid->GetActiveCell(nRow, nCol) &&
         span.IsCellInRange(nRow, nCol);
}

// The span that holds the cell: a covered range (which belongs to its cell entirely), else merged
// cells, else floated cells.
BOOL SpanOf(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& span, BOOL& bCovered) {
  bCovered = pGrid->GetCoveredCellsRange(nRow, nCol, span);
  return bCovered || pGrid->GetSpannedCellsRange(nRow, nCol, span);
}

// The rows (columns) of a span in one pane: the frozen lines up to nFrozen, or the scrolled ones
// from the origin on. Empty when first > last.
struct Band {
  ROWCOL first, last;
};

void SpanBands(ROWCOL nSpanFirst, ROWCOL nSpanLast, ROWCOL nFrozen, ROWCOL nOrigin, Band bands[2]) {
  bands[0] = {nSpanFirst, std::min(nSpanLast, nFrozen)};
  bands[1] = {std::max(nSpanFirst, std::max(nOrigin, nFrozen + 1)), nSpanLast};
}

// rect less hole as at most four rectangles.
std::vector<CRect> RectsAround(const CRect& rect, const CRect& hole) {
  CRect cut;
  if (!cut.IntersectRect(&rect, &hole))
    return {rect};
  std::vector<CRect> out = {CRect(rect.left, rect.top, rect.right, cut.top),
                            CRect(rect.left, cut.bottom, rect.right, rect.bottom),
                            CRect(rect.left, cut.top, cut.left, cut.bottom),
                            CRect(cut.right, cut.top, rect.right, cut.bottom)};
  out.erase(std::remove_if(out.begin(), out.end(), [](const CRect& r) { return r.IsRectEmpty(); }), out.end());
  return out;
}

}  // namespace

BOOL CGXDrawSpannedCellsImp::MarkSpannedCells(CGXGridCore* pGrid, GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols)
    return FALSE;
  CGXCellRange span;
  BOOL bCovered = FALSE;
  if (!SpanOf(pGrid, ctx.rows[i], ctx.cols[j], span, bCovered))
    return FALSE;
  ROWCOL nCurRow = 0, nCurCol = 0;
  const BOOL bSkipCurrent = !bCovered && HoldsEditingCurrentCell(pGrid, span, nCurRow, nCurCol);
  if (bSkipCurrent && ctx.rows[i] == nCurRow && ctx.cols[j] == nCurCol)
    return FALSE;
  // Every cell of the span shares the top-left cell's style, so that the span reads as one cell
  // wherever it is cut by the block or the panes.
  const CGXStyle* pAnchor = &pGrid->LookupStyleRowCol(span.top, span.left);
  BOOL bFirst = TRUE;
  for (ROWCOL r = i; r < ctx.nRows && ctx.rows[r] <= span.bottom; ++r)
    for (ROWCOL c = 0; c < ctx.nCols && ctx.cols[c] <= span.right; ++c) {
      if (!span.IsCellInRange(ctx.rows[r], ctx.cols[c]) ||
          (bSkipCurrent && ctx.rows[r] == nCurRow && ctx.cols[c] == nCurCol))
        continue;
      WORD& flags = ctx.cellFlags[ctx.Cell(r, c)];
      flags |= GXDrawingContext::cellSpanned;
      if (bCovered)
        flags |= GXDrawingContext::cellCovered;
      if (!bFirst)
        flags |= GXDrawingContext::cellSpanFollower;
      bFirst = FALSE;
      ctx.styles[ctx.Cell(r, c)] = pAnchor;
    }
  return TRUE;
}

// The first cell of a span in the block draws the whole span; the others draw nothing. A span cut
// by the frozen rows or columns shows in up to four panes; each pane gets the span's rectangle as
// if the span lay there whole (the rows and columns outside the pane added) and is clipped to its
// own part, so that the panes together show the one cell.
BOOL CGXDrawSpannedCellsImp::DrawSpannedCell(CGXGridCore* pGrid, GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols || ctx.pSurface == nullptr)
    return FALSE;
  const WORD flags = ctx.cellFlags[ctx.Cell(i, j)];
  const CGXStyle* pStyle = ctx.styles[ctx.Cell(i, j)];
  if (pStyle == nullptr || !(flags & GXDrawingContext::cellSpanned))
    return FALSE;
  if (flags & GXDrawingContext::cellSpanFollower)
    return TRUE;
  const ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  CGXCellRange span;
  BOOL bCovered = FALSE;
  if (!SpanOf(pGrid, nRow, nCol, span, bCovered))
    return TRUE;  // the span went since the block was prepared: nothing to draw here
  ROWCOL nCurRow = 0, nCurCol = 0;
  CRect editor;
  if (!bCovered && HoldsEditingCurrentCell(pGrid, span, nCurRow, nCurCol))
    editor = pGrid->CalcRectFromRowCol(nCurRow, nCurCol);
  Band rowBands[2], colBands[2];
  SpanBands(span.top, span.bottom, pGrid->GetFrozenRows(), pGrid->GetTopRow(), rowBands);
  SpanBands(span.left, span.right, pGrid->GetFrozenCols(), pGrid->GetLeftCol(), colBands);
  CGXGridSurface& s = *ctx.pSurface;
  for (const Band& rows : rowBands) {
    // A pane above or left of this cell lies outside the block: another paint draws it.
    if (rows.first > rows.last || nRow > rows.last)
      continue;
    for (const Band& cols : colBands) {
      if (cols.first > cols.last || nCol > cols.last)
        continue;
      const CRect part = pGrid->RangeToClientRect(rows.first, cols.first, rows.last, cols.last);
      CRect clip;
      if (part.IsRectEmpty() || !clip.IntersectRect(&part, &ctx.rectClip))
        continue;
      CRect whole = part;
      if (rows.first > span.top)
        whole.top -= (int)pGrid->SumRowHeights(span.top, rows.first - 1);
      if (rows.last < span.bottom)
        whole.bottom += (int)pGrid->SumRowHeights(rows.last + 1, span.bottom);
      if (cols.first > span.left)
        whole.left -= (int)pGrid->SumColWidths(span.left, cols.first - 1);
      if (cols.last < span.right)
        whole.right += (int)pGrid->SumColWidths(cols.last + 1, span.right);
      for (const CRect& around : RectsAround(clip, editor)) {
        s.SetClipRect(&around);
        pGrid->DrawCell(s, whole, span.top, span.left, *pStyle);
      }
      s.SetClipRect(nullptr);
    }
  }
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
