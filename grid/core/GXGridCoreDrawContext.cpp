// The engine's side of drawing a block of cells from a drawing context (GXGridUserFeatureImps.h),
// shared by the engine's own paint and the cell-by-cell drawing: the block prepared (styles, flags,
// spans marked), one cell of it drawn, its grid lines drawn, and a selected cell inverted.
// Not for: the order of the cell-by-cell drawing (grid/features) or the paint entry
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
  PrepareDrawingCells(ctx);
}

void CGXGridCore::PrepareDrawingCells(GXDrawingContext& ctx) {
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
      if (!m_bPrinting && std::any_of(selected.begin(), selected.end(),
                      [&](const CGXCellRange& r) { return r.IsCellInRange(nRow, nCol); }))
        flags |= GXDrawingContext::cellSelected;
    }
  }
  // The spans, each marked from its first visible cell; its cells take its top-left cell's style.
  // A span is selected as its top-left cell is, and inverted once, by its first cell.
  for (ROWCOL i = 0; m_pDrawSpannedCellsImp != nullptr && i < ctx.nRows; ++i)
    for (ROWCOL j = 0; j < ctx.nCols; ++j) {
      WORD& flags = ctx.cellFlags[ctx.Cell(i, j)];
      if (!(flags & GXDrawingContext::cellSpanned))
        m_pDrawSpannedCellsImp->MarkSpannedCells(this, ctx, i, j);
      if (!(flags & GXDrawingContext::cellSpanned))
        continue;
      flags &= (WORD)~GXDrawingContext::cellSelected;
      CGXCellRange span;
      if (!(flags & GXDrawingContext::cellSpanFollower) && GetSpannedCellsRange(ctx.rows[i], ctx.cols[j], span) &&
          std::any_of(selected.begin(), selected.end(),
                      [&](const CGXCellRange& r) { return r.IsCellInRange(span.top, span.left); }))
        flags |= GXDrawingContext::cellSelected;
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
  if (ctx.pSurface == nullptr || m_pParam == nullptr)
    return;
  const CGXProperties* pProps = m_pParam->GetProperties();
  // A printout has switches of its own.
  const BOOL bVertLines = pProps == nullptr || (m_bPrinting ? pProps->m_bPrintVertLines : pProps->m_bVerticalLines);
  const BOOL bHorzLines = pProps == nullptr || (m_bPrinting ? pProps->m_bPrintHorzLines : pProps->m_bHorizontalLines);
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  // The line at the cell's right (bottom) edge, unless the cell is a header, draws it for itself,
  // the line lies inside a span, or the flags leave it out (then the cell's interior covers its
  // pixel).
  auto lineOf = [&](ROWCOL i, ROWCOL j, BOOL bVert) {
    if (ctx.rows[i] <= hr || ctx.cols[j] <= hc)
      return 0;
    const size_t n = ctx.Cell(i, j);
    const BOOL bNext = bVert ? j + 1 < ctx.nCols : i + 1 < ctx.nRows;
    if (bNext) {
      const size_t m = bVert ? ctx.Cell(i, j + 1) : ctx.Cell(i + 1, j);
      if ((ctx.cellFlags[n] & ctx.cellFlags[m] & GXDrawingContext::cellSpanned) && ctx.styles[n] == ctx.styles[m])
        return 0;
    }
    if (ctx.cellFlags[n] & (bVert ? GXDrawingContext::cellNoVertLine : GXDrawingContext::cellNoHorzLine))
      return 2;
    return 1;
  };
  // Column by column the vertical lines, row by row the horizontal ones, each run of cells that
  // carry the line drawn as one line.
  int x = ctx.nLeft;
  for (ROWCOL j = 0; bVertLines && j < ctx.nCols; ++j) {
    x += ctx.widths[j];
    int y = ctx.nTop, nRunTop = 0, nRun = 0;
    for (ROWCOL i = 0; i <= ctx.nRows; ++i) {
      const int nLine = i < ctx.nRows ? lineOf(i, j, TRUE) : 0;
      if (nLine == 1) {
        if (nRun == 0)
          nRunTop = y;
        nRun += ctx.heights[i];
      } else if (nRun > 0) {
        DrawGridLine(*ctx.pSurface, x - 1, nRunTop, 1, nRun, 1, j, 0);
        nRun = 0;
      }
      if (nLine == 2) {
        ctx.pSurface->FillInterior(CRect(x - 1, y, x, y + ctx.heights[i] - 1), ctx.styles[ctx.Cell(i, j)]->GetInterior());
        // The corner stays a point of the grid.
        if (!bHorzLines)
          DrawGridLine(*ctx.pSurface, x - 1, y + ctx.heights[i] - 1, 1, 1, 1, j, 0);
      }
      if (i < ctx.nRows)
        y += ctx.heights[i];
    }
  }
  int y = ctx.nTop;
  for (ROWCOL i = 0; bHorzLines && i < ctx.nRows; ++i) {
    y += ctx.heights[i];
    int xx = ctx.nLeft, nRunLeft = 0, nRun = 0;
    for (ROWCOL j = 0; j <= ctx.nCols; ++j) {
      const int nLine = j < ctx.nCols ? lineOf(i, j, FALSE) : 0;
      if (nLine == 1) {
        if (nRun == 0)
          nRunLeft = xx;
        nRun += ctx.widths[j];
      } else if (nRun > 0) {
        DrawGridLine(*ctx.pSurface, nRunLeft, y - 1, nRun, 1, 2, i, 0);
        nRun = 0;
      }
      if (nLine == 2) {
        ctx.pSurface->FillInterior(CRect(xx, y - 1, xx + ctx.widths[j] - 1, y), ctx.styles[ctx.Cell(i, j)]->GetInterior());
        if (!bVertLines || lineOf(i, j, TRUE) != 1)
          DrawGridLine(*ctx.pSurface, xx + ctx.widths[j] - 1, y - 1, 1, 1, 2, i, 0);
      }
      if (j < ctx.nCols)
        xx += ctx.widths[j];
    }
  }
}

void CGXGridCore::DrawCellSecondPass(GXDrawingContext& ctx, ROWCOL i, ROWCOL j) {
  if (i >= ctx.nRows || j >= ctx.nCols || ctx.pSurface == nullptr)
    return;
  const WORD flags = ctx.cellFlags[ctx.Cell(i, j)];
  // A span is inverted once, by its first cell in the block, over its visible area.
  if ((flags & GXDrawingContext::cellSpanned) && (flags & GXDrawingContext::cellSpanFollower))
    return;
  ROWCOL nRow = ctx.rows[i], nCol = ctx.cols[j];
  CRect rect = ctx.rectCell;
  CGXCellRange span;
  if ((flags & GXDrawingContext::cellSpanned) && GetSpannedCellsRange(nRow, nCol, span)) {
    rect = RangeToClientRect(span.top, span.left, span.bottom, span.right);
    nRow = span.top;
    nCol = span.left;
  }
  rect.IntersectRect(&rect, &ctx.rectClip);
  DrawInvertCell(*ctx.pSurface, nRow, nCol, rect.left, rect.top, rect.right, rect.bottom);
}
