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
      CGXCellRange span;
      if (GetSpannedCellsRange(nRow, nCol, span))
        flags |= GXDrawingContext::cellSpanned;
      if (nRow > GetHeaderRows() && nCol > GetHeaderCols() && style.GetInclude(CGXStyle::gxInterior) &&
          !(standard.GetInclude(CGXStyle::gxInterior) && standard.GetInterior() == style.GetInterior()))
        flags |= GXDrawingContext::cellInterior;
      if (!(m_bActiveCell && IsCurrentCell(nRow, nCol)) &&
          std::any_of(selected.begin(), selected.end(),
                      [&](const CGXCellRange& r) { return r.IsCellInRange(nRow, nCol); }))
        flags |= GXDrawingContext::cellSelected;
    }
  }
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
  ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  const CGXStyle* pStyle = ctx.styles[ctx.Cell(i, j)];
  CRect rect = ctx.rectCell;
  if (ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSpanned) {
    // A spanned area is drawn over its whole area by the first of its cells in each row, so that
    // the row's clip rectangle lets that row's part of it through.
    CGXCellRange span;
    if (!GetSpannedCellsRange(nRow, nCol, span))
      return;
    if (ctx.nSpansRow != i) {
      ctx.nSpansRow = i;
      ctx.spansDrawn.clear();
    }
    if (std::find(ctx.spansDrawn.begin(), ctx.spansDrawn.end(), span) != ctx.spansDrawn.end())
      return;
    ctx.spansDrawn.push_back(span);
    rect = RangeToClientRect(span.top, span.left, span.bottom, span.right);
    // The part of the area in the frozen panes is not drawn over the scrolled ones.
    const ROWCOL fr = GetFrozenRows(), fc = GetFrozenCols();
    if (nRow > fr && span.top <= fr)
      rect.top = std::max((int)rect.top, CalcTopFromClientRow(fr + 1));
    if (nCol > fc && span.left <= fc)
      rect.left = std::max((int)rect.left, CalcLeftFromClientCol(fc + 1));
    nRow = span.top;
    nCol = span.left;
    pStyle = &LookupStyleRowCol(nRow, nCol);
  }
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
