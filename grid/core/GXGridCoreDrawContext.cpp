// The engine's side of the cell-by-cell drawing (GXGridUserFeatureImps.h): the block of a paint
// prepared as a drawing context, one cell of it drawn, the lines its flags leave out covered, and
// the second pass that inverts the selected cells.
// Not for: the order of drawing (the feature, grid/features) or the engine's own paint
// (GXGridCoreDraw.cpp).
#include "GXGridCore.h"

#include <algorithm>

namespace {

// The visible lines of one axis that meet [from, to): their numbers and sizes, and where the
// first begins.
template <class LineOf, class SizeOf>
int VisibleLines(int nStart, int nFrom, int nTo, ROWCOL nCount, LineOf lineOf, SizeOf sizeOf,
                 std::vector<ROWCOL>& lines, std::vector<int>& sizes) {
  int nFirst = nStart;
  int p = nStart;
  for (ROWCOL i = 0; p < nTo; ++i) {
    const ROWCOL n = lineOf(i);
    if (n > nCount)
      break;
    const int s = sizeOf(n);
    if (s > 0 && p + s > nFrom) {
      if (lines.empty())
        nFirst = p;
      lines.push_back(n);
      sizes.push_back(s);
    }
    p += s;
  }
  return nFirst;
}

}  // namespace

void CGXGridCore::PrepareDrawingContext(GXDrawingContext& ctx, CGXGridSurface& surface, const CRect& clip) {
  ctx = GXDrawingContext();
  ctx.pSurface = &surface;
  const CRect grid = GetGridRect();
  ctx.rectClip.IntersectRect(&clip, &grid);
  if (ctx.rectClip.IsRectEmpty())
    return;
  ctx.nTop = VisibleLines(
      grid.top, ctx.rectClip.top, ctx.rectClip.bottom, GetRowCount(), [&](ROWCOL i) { return GetRow(i); },
      [&](ROWCOL n) { return GetRowHeight(n); }, ctx.rows, ctx.heights);
  ctx.nLeft = VisibleLines(
      grid.left, ctx.rectClip.left, ctx.rectClip.right, GetColCount(), [&](ROWCOL i) { return GetCol(i); },
      [&](ROWCOL n) { return GetColWidth(n); }, ctx.cols, ctx.widths);
  ctx.nRows = (ROWCOL)ctx.rows.size();
  ctx.nCols = (ROWCOL)ctx.cols.size();
  ctx.styles.assign((size_t)ctx.nRows * ctx.nCols, nullptr);
  ctx.cellFlags.assign((size_t)ctx.nRows * ctx.nCols, 0);
  // The selected ranges as the engine's own paint inverts them: whole rows and columns over the
  // cells, ranges only begun left out.
  std::vector<CGXCellRange> selected;
  const ROWCOL nRowCount = GetRowCount(), nColCount = GetColCount();
  for (POSITION pos = m_pParam->m_selection.GetHeadPosition(); pos != nullptr;) {
    CGXCellRange range = *m_pParam->m_selection.GetRangeAt(pos);
    m_pParam->m_selection.GetNext(pos);
    if (!range.IsValid())
      continue;
    range.ExpandToCells(1, 1, nRowCount, nColCount);
    selected.push_back(range);
  }
  ctx.bSecondPass = !selected.empty();
  const CGXStyle& standard = GetStandardStyle();
  for (ROWCOL i = 0; i < ctx.nRows; ++i) {
    for (ROWCOL j = 0; j < ctx.nCols; ++j) {
      const ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
      const CGXStyle& style = LookupStyleRowCol(nRow, nCol);
      ctx.styles[ctx.Cell(i, j)] = &style;
      WORD& flags = ctx.cellFlags[ctx.Cell(i, j)];
      if (nRow > GetHeaderRows() && nCol > GetHeaderCols() && style.GetInclude(CGXStyle::gxInterior) &&
          !(standard.GetInclude(CGXStyle::gxInterior) && standard.GetInterior() == style.GetInterior()))
        flags |= GXDrawingContext::cellInterior;
      if (!(m_bActiveCell && IsCurrentCell(nRow, nCol)) &&
          std::any_of(selected.begin(), selected.end(),
                      [&](const CGXCellRange& r) { return r.IsCellInRange(nRow, nCol); }))
        flags |= GXDrawingContext::cellSelected;
    }
  }
  // The spans, each marked from its first visible cell.
  for (ROWCOL i = 0; m_pDrawSpannedCellsImp != nullptr && i < ctx.nRows; ++i)
    for (ROWCOL j = 0; j < ctx.nCols; ++j)
      if (!(ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSpanned))
        m_pDrawSpannedCellsImp->MarkSpannedCells(this, ctx, i, j);
  // An active control of the current cell draws its own parts once the cells are drawn.
  ROWCOL r, c;
  if (GetActiveCell(r, c) && m_pCurrentControl != nullptr && m_pCurrentControl->IsActive()) {
    ctx.pCurrentControl = m_pCurrentControl;
    ctx.rectCurrentControl = CalcRectFromRowCol(r, c);
    ctx.rectCurrentControl.IntersectRect(&ctx.rectCurrentControl, &ctx.rectClip);
  }
}

void CGXGridCore::CallOldDrawingImp(GXDrawingContext& ctx) {
  if (m_pOldDrawingImp != nullptr)
    m_pOldDrawingImp->DrawGridLinesOldStyle(this, ctx);
}

void CGXGridCore::DrawCellFromContext(GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols || ctx.pSurface == nullptr || ctx.rectCell.IsRectEmpty())
    return;
  if (m_pDrawSpannedCellsImp != nullptr && m_pDrawSpannedCellsImp->DrawSpannedCell(this, ctx, i, j))
    return;
  const ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  const CGXStyle* pStyle = ctx.styles[ctx.Cell(i, j)];
  const CRect rect = ctx.rectCell;
  if (pStyle == nullptr)
    return;
  DrawCell(*ctx.pSurface, rect, nRow, nCol, *pStyle);
  if (CGXData* pData = m_pParam->GetData(); pData != nullptr && nRow != 0 && nCol != 0)
    pData->SetUpdateFlag(nRow, nCol, FALSE);
}

void CGXGridCore::DrawGridLinesFromContext(GXDrawingContext& ctx) {
  if (ctx.pSurface == nullptr)
    return;
  // The cells draw their own right and bottom lines; a line left out takes the cell's interior.
  int y = ctx.nTop;
  for (ROWCOL i = 0; i < ctx.nRows; y += ctx.heights[i], ++i) {
    int x = ctx.nLeft;
    for (ROWCOL j = 0; j < ctx.nCols; x += ctx.widths[j], ++j) {
      const WORD flags = ctx.cellFlags[ctx.Cell(i, j)];
      const CRect cell(x, y, x + ctx.widths[j], y + ctx.heights[i]);
      if (flags & GXDrawingContext::cellNoVertLine)
        ctx.pSurface->FillInterior(CRect(cell.right - 1, cell.top, cell.right, cell.bottom - 1),
                                   ctx.styles[ctx.Cell(i, j)]->GetInterior());
      if (flags & GXDrawingContext::cellNoHorzLine)
        ctx.pSurface->FillInterior(CRect(cell.left, cell.bottom - 1, cell.right - 1, cell.bottom),
                                   ctx.styles[ctx.Cell(i, j)]->GetInterior());
    }
  }
}

void CGXGridCore::DrawCellSecondPass(GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols || ctx.pSurface == nullptr)
    return;
  const ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  // A spanned area is inverted by its top-left cell alone, as the engine's paint does.
  CGXCellRange span;
  if (GetSpannedCellsRange(nRow, nCol, span) && (span.top != nRow || span.left != nCol))
    return;
  CRect rect = ctx.rectCell;
  rect.IntersectRect(&rect, &ctx.rectClip);
  if (!rect.IsRectEmpty())
    ctx.pSurface->InvertRect(rect);
}
