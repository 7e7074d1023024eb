// Cell-by-cell drawing of the grid area (GXOldDrawingImp.h).
#include "GXOldDrawingImp.h"

#include "GXGridState.h"

#include <algorithm>
#include <numeric>

namespace {

// The system colour of the area beyond the cells without properties.
const int kColorBtnShadow = 16;

}  // namespace

BOOL CGXGridOldDrawingImp::DrawCellsOldStyle(CGXGridCore* pGrid, CGXGridSurface& s, GXDrawingContext& ctx) {
  const CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || !(pGrid->m_bOldDrawing || p->m_bOldDrawing))
    return FALSE;
  pGrid->m_bOldDrawing = TRUE;
  pGrid->CallOldDrawingImp(ctx);
  int y = ctx.nTop;
  for (ROWCOL i = 0; i < ctx.nRows; ++i) {
    ctx.rectCell.top = y;
    ctx.rectCell.bottom = y + ctx.heights[i];
    // What a cell draws beyond its row (a tall text, a spanned area) is cut at the row.
    const CRect rowClip(ctx.rectClip.left, ctx.rectCell.top, ctx.rectClip.right, ctx.rectCell.bottom);
    s.SetClipRect(&rowClip);
    int x = ctx.nLeft;
    for (ROWCOL j = 0; j < ctx.nCols; ++j) {
      ctx.rectCell.left = x;
      ctx.rectCell.right = x + ctx.widths[j];
      pGrid->DrawCellFromContext(ctx, i, j);
      x = ctx.rectCell.right;
    }
    s.SetClipRect(&ctx.rectClip);
    y = ctx.rectCell.bottom;
  }
  pGrid->DrawGridLinesFromContext(ctx);
  ROWCOL nRow, nCol;
  if (ctx.pCurrentControl != nullptr && !ctx.rectCurrentControl.IsRectEmpty() && pGrid->GetActiveCell(nRow, nCol))
    ctx.pCurrentControl->Draw(s, ctx.rectCurrentControl, nRow, nCol, pGrid->LookupStyleRowCol(nRow, nCol));
  if (ctx.bSecondPass) {
    y = ctx.nTop;
    for (ROWCOL i = 0; i < ctx.nRows; y += ctx.heights[i], ++i) {
      int x = ctx.nLeft;
      for (ROWCOL j = 0; j < ctx.nCols; x += ctx.widths[j], ++j) {
        if (!(ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSelected))
          continue;
        ctx.rectCell = CRect(x, y, x + ctx.widths[j], y + ctx.heights[i]);
        pGrid->DrawCellSecondPass(ctx, i, j);
      }
    }
  }
  return TRUE;
}

void CGXGridOldDrawingImp::DrawGridLinesOldStyle(CGXGridCore* pGrid, GXDrawingContext& ctx) {
  const CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || ctx.pSurface == nullptr)
    return;
  // The area beyond the last row and column, where the block ends inside the clip rectangle.
  // Filled also with the old-drawing switch on: left alone, it would keep whatever was on the
  // screen there.
  if (!pGrid->IsPrinting()) {
    const CGXProperties* pProps = p->GetProperties();
    const DWORD beyond = pProps != nullptr ? GXResolveColor(pProps->GetColor(4)) & 0xFFFFFF
                                           : GXGetSysColorState()->GetColor(kColorBtnShadow) & 0xFFFFFF;
    const int nRight = ctx.nLeft + std::accumulate(ctx.widths.begin(), ctx.widths.end(), 0);
    const int nBottom = ctx.nTop + std::accumulate(ctx.heights.begin(), ctx.heights.end(), 0);
    if (nRight < ctx.rectClip.right)
      ctx.pSurface->FillRect(CRect(nRight, ctx.rectClip.top, ctx.rectClip.right, ctx.rectClip.bottom), beyond);
    if (nBottom < ctx.rectClip.bottom)
      ctx.pSurface->FillRect(CRect(ctx.rectClip.left, nBottom, std::min(nRight, (int)ctx.rectClip.right),
                                   ctx.rectClip.bottom),
                             beyond);
  }
  if (p->m_bOldDrawing)
    return;
  // Runs of neighbours with the same interior of their own lose the lines between them.
  auto sameInterior = [&](size_t a, size_t b) {
    const WORD fa = ctx.cellFlags[a], fb = ctx.cellFlags[b];
    return (fa & GXDrawingContext::cellInterior) && (fb & GXDrawingContext::cellInterior) &&
           !((fa | fb) & GXDrawingContext::cellSpanned) && ctx.styles[a]->GetInterior() == ctx.styles[b]->GetInterior();
  };
  for (ROWCOL i = 0; i < ctx.nRows; ++i) {
    for (ROWCOL j = 0; j < ctx.nCols; ++j) {
      if (j + 1 < ctx.nCols && sameInterior(ctx.Cell(i, j), ctx.Cell(i, j + 1)))
        ctx.cellFlags[ctx.Cell(i, j)] |= GXDrawingContext::cellNoVertLine;
      if (i + 1 < ctx.nRows && sameInterior(ctx.Cell(i, j), ctx.Cell(i + 1, j)))
        ctx.cellFlags[ctx.Cell(i, j)] |= GXDrawingContext::cellNoHorzLine;
    }
  }
}
