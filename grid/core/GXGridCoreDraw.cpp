// The grid engine's painting: the paint entry, the block of visible cells it draws (cells with their
// interiors, borders and texts, the headers, the grid lines, the frozen-area lines, the area beyond
// the last row and column, the selection) and the current-cell frame. Spanned cells are the
// spanned-cells drawing hook's (GXDrawSpannedCellsImp.h); the context a block is drawn from is
// prepared in GXGridCoreDrawContext.cpp.
#include "GXGridCore.h"

#include "GXGridState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The system colours the headers are drawn in.
enum { kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20, kColorWindowText = 8, kColorWindow = 5 };

DWORD SysColor(int nIndex) { return GXGetSysColorState()->GetColor(nIndex) & 0xFFFFFF; }

// The user attribute that chooses the overflow treatment of a cell text.
const WORD kEllipsisAttribute = 52792;

// The visible index of the last row (column); the frozen part's last one when the last row lies
// scrolled away under it.
ROWCOL LastClientRow(const CGXGridCore& g) {
  const ROWCOL n = g.GetRowCount(), f = g.GetFrozenRows();
  return n > f && n < g.GetTopRow() ? f : g.RowToVisibleIndex(n);
}

ROWCOL LastClientCol(const CGXGridCore& g) {
  const ROWCOL n = g.GetColCount(), f = g.GetFrozenCols();
  return n > f && n < g.GetLeftCol() ? f : g.ColToVisibleIndex(n);
}

// The columns [x0, x1) of row y that lie inside the ellipse of a rectangle: the pixels whose centres
// it holds. FALSE when none do.
BOOL EllipseSpan(const CRect& r, int y, int& x0, int& x1) {
  const double a = r.Width() / 2.0, b = r.Height() / 2.0;
  if (a <= 0 || b <= 0)
    return FALSE;
  const double cx = r.left + a, dy = (y + 0.5 - (r.top + b)) / b;
  const double t = 1.0 - dy * dy;
  if (t < 0)
    return FALSE;
  const double half = a * std::sqrt(t);
  // Pixel x is inside when its centre x + 0.5 lies within half of the centre.
  x0 = (int)std::ceil(cx - half - 0.5);
  x1 = (int)std::floor(cx + half - 0.5) + 1;
  return x1 > x0;
}

}  // namespace

void CGXGridSurface::DrawEllipse(const CRect& rect, DWORD rgbPen, DWORD rgbFill) {
  CRect inner = rect;
  inner.DeflateRect(1, 1);
  for (int y = rect.top; y < rect.bottom; ++y) {
    int x0 = 0, x1 = 0;
    if (!EllipseSpan(rect, y, x0, x1))
      continue;
    int i0 = 0, i1 = 0;
    if (y < inner.top || y >= inner.bottom || !EllipseSpan(inner, y, i0, i1)) {
      FillRect(CRect(x0, y, x1, y + 1), rgbPen);
      continue;
    }
    // The outline keeps at least a pixel on either side of the inside.
    i0 = std::max(i0, x0 + 1);
    i1 = std::min(i1, x1 - 1);
    if (i1 <= i0) {
      FillRect(CRect(x0, y, x1, y + 1), rgbPen);
      continue;
    }
    FillRect(CRect(x0, y, i0, y + 1), rgbPen);
    FillRect(CRect(i0, y, i1, y + 1), rgbFill);
    FillRect(CRect(i1, y, x1, y + 1), rgbPen);
  }
}

void CGXGridSurface::DrawFocusRect(const CRect& rect) {
  if (rect.IsRectEmpty())
    return;
  // The pixels of one colour of a checkerboard laid over the surface from its origin.
  auto dot = [this](int x, int y) {
    if (((x + y) & 1) == 0)
      InvertRect(CRect(x, y, x + 1, y + 1));
  };
  for (int x = rect.left; x < rect.right; ++x) {
    dot(x, rect.top);
    if (rect.bottom - 1 > rect.top)
      dot(x, rect.bottom - 1);
  }
  for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
    dot(rect.left, y);
    if (rect.right - 1 > rect.left)
      dot(rect.right - 1, y);
  }
}

CString CGXGridCore::GetHeaderText(ROWCOL nRow, ROWCOL nCol) const {
  CGXStyle style;
  ComposeStyleRowCol(nRow, nCol, style);
  if (style.GetInclude(CGXStyle::gxValue) && !style.GetValue().IsEmpty())
    return style.GetValue();
  if (nRow == 0 && nCol > 0 && (m_pParam == nullptr || m_pParam->m_bNumberedColHeaders))
    return GXColumnLetters(nCol);
  if (nCol == 0 && nRow > 0 && (m_pParam == nullptr || m_pParam->m_bNumberedRowHeaders)) {
    CString s;
    s.Format("%lu", (unsigned long)nRow);
    return s;
  }
  return CString();
}

UINT CGXGridCore::GetCellTextFormat(const CGXStyle& style) {
  UINT nFormat = GX_DT_NOPREFIX;
  switch (style.GetHAlignValue()) {
    case 1:
      nFormat |= GX_DT_CENTER;
      break;
    case 2:
      nFormat |= GX_DT_RIGHT;
      break;
    default:
      break;
  }
  switch (style.GetVAlignValue()) {
    case 1:
      nFormat |= GX_DT_VCENTER;
      break;
    case 2:
      nFormat |= GX_DT_BOTTOM;
      break;
    default:
      break;
  }
  nFormat |= style.GetWrapText() ? GX_DT_WORDBREAK : GX_DT_SINGLELINE;
  return nFormat;
}

void CGXGridCore::DrawCellText(CGXGridSurface& surface, const CRect& rect, const CString& sText,
                               const CGXStyle& style) {
  if (sText.IsEmpty() || rect.Width() < 2 || rect.Height() < 2)
    return;
  if (style.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(style.GetFont(), GetZoom());
  const UINT nFormat = GetCellTextFormat(style);
  int nOverflow = 0;
  if (style.HasUserAttribute(kEllipsisAttribute))
    nOverflow = std::atoi(style.GetCustomAttr(kEllipsisAttribute).GetValue());
  const DWORD rgb =
      style.GetInclude(CGXStyle::gxTextColor) ? style.GetTextColor() & 0xFFFFFF : SysColor(kColorWindowText);
  CRect inner = rect;
  inner.DeflateRect(2, 1);
  // A font with an orientation turns the text; the rotated-text feature places it in the cell.
  if (style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
      style.GetFont().GetOrientation() != 0) {
    if (auto* pRotated = dynamic_cast<CGXAbstractDrawRotatedTextImp*>(GXGetAppState()->m_pDrawRotatedTextImp)) {
      pRotated->DrawRotatedText(surface, sText, sText.GetLength(), inner, nFormat & 0x0F,
                                style.GetFont().GetOrientation(), rgb, &rect);
      return;
    }
  }
  const std::vector<GXPLACEDLINE> lines =
      GXPlaceTextLines(surface, sText, sText.GetLength(), inner, nFormat, &rect, nOverflow);
  for (const GXPLACEDLINE& line : lines)
    surface.DrawTextLine(line.x, line.y, line.sText, line.sText.GetLength(), rgb, rect);
}

void CGXGridCore::DrawCell(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                           const CGXStyle& cellStyle) {
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  CRect inner = rect;
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  // The grid lines take the right and bottom pixel of each cell; a printout has switches of its own.
  const BOOL bVertLines = pProps == nullptr || (m_bPrinting ? pProps->m_bPrintVertLines : pProps->m_bVerticalLines);
  const BOOL bHorzLines = pProps == nullptr || (m_bPrinting ? pProps->m_bPrintHorzLines : pProps->m_bHorizontalLines);
  // A printout in black and white: black ink on white paper, whatever colours the cell has.
  const BOOL bMono = m_bPrinting && pProps != nullptr && pProps->m_bBlackWhite;
  auto paper = [bMono](DWORD rgb) { return bMono ? (DWORD)0xFFFFFF : rgb; };
  auto ink = [bMono](DWORD rgb) { return bMono ? (DWORD)0 : rgb; };
  CGXStyle mono;
  if (bMono) {
    mono = cellStyle;
    mono.SetTextColor(0);
    mono.SetInclude(CGXStyle::gxInterior, FALSE);
    for (int nSide = 0; nSide < 4 && mono.GetInclude(CGXStyle::gxBorders); ++nSide)
      if (mono.GetBorders(nSide).IsSet())
        mono.SetBorders(nSide, CGXBorderLine(mono.GetBorders(nSide)).SetColor(0));
  }
  const CGXStyle& style = bMono ? mono : cellStyle;
  if (nRow <= hr || nCol <= hc) {
    // A header cell is drawn by the header control (its button look, marks and pictures), with the row
    // number or column letters as its text when it has none of its own.
    static const GXCONTROLCLASS kHeaderClass = {"CGXHeader", nullptr};
    CGXControl* pHeaderControl = GetRegisteredControl(style);
    if (pHeaderControl != nullptr && pHeaderControl->IsKindOf(&kHeaderClass)) {
      CGXStyle header(style);
      if (!header.GetInclude(CGXStyle::gxValue) || header.GetValue().IsEmpty())
        header.SetValue(GetHeaderText(nRow, nCol));
      pHeaderControl->Draw(surface, rect, nRow, nCol, header);
      return;
    }
    // Without a control: the headers of the current cell's row and column lie flat, the others stand
    // raised.
    const BOOL bMarked = pHeaderControl != nullptr && pHeaderControl->GetMarkEditHeader(nRow, nCol, style);
    surface.FillRect(rect, paper(SysColor(kColorBtnFace)));
    if (bMarked) {
      surface.FillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), 0);
      surface.FillRect(CRect(rect.right - 1, rect.top, rect.right, rect.bottom), 0);
      inner.DeflateRect(1, 1);
      inner.OffsetRect(1, 1);
    } else {
      const DWORD light = paper(SysColor(kColorBtnHighlight)), shadow = ink(SysColor(kColorBtnShadow));
      surface.FillRect(CRect(rect.left, rect.top, rect.right - 1, rect.top + 1), light);
      surface.FillRect(CRect(rect.left, rect.top, rect.left + 1, rect.bottom - 1), light);
      surface.FillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), shadow);
      surface.FillRect(CRect(rect.right - 1, rect.top, rect.right, rect.bottom), shadow);
      inner.DeflateRect(1, 1);
    }
    CGXStyle header(style);
    if (!header.GetInclude(CGXStyle::gxHAlign))
      header.SetHAlign(1);
    if (!header.GetInclude(CGXStyle::gxVAlign))
      header.SetVerticalAlignment(1);
    DrawCellText(surface, inner, GetHeaderText(nRow, nCol), header);
    return;
  }
  // The grid lines take the cell's right and bottom pixel; the block's line pass draws them.
  if (bVertLines)
    inner.right -= 1;
  if (bHorzLines)
    inner.bottom -= 1;
  if (m_bCellBackgroundFilled) {
    // The row's pass filled it together with its neighbours of the same interior.
  } else if (style.GetInclude(CGXStyle::gxInterior)) {
    surface.FillInterior(inner, style.GetInterior());
  } else {
    surface.FillRect(inner, paper(SysColor(kColorWindow)));
  }
  if (style.GetInclude(CGXStyle::gxBorders)) {
    for (int nSide = 0; nSide < 4; ++nSide) {
      const CGXBorderLine line = style.GetBorders(nSide);
      if (!line.IsSet() || line.GetStyle() == 5 /* none */)
        continue;
      const int w = std::max<int>(1, (int)line.GetWidth());
      CRect strip = inner;
      switch (nSide) {
        case CGXStyle::sideTop:
          strip.bottom = strip.top + w;
          break;
        case CGXStyle::sideLeft:
          strip.right = strip.left + w;
          break;
        case CGXStyle::sideBottom:
          strip.top = strip.bottom - w;
          break;
        default:
          strip.left = strip.right - w;
          break;
      }
      surface.DrawBorderLine(line, strip, nSide);
    }
  }
  CGXControl* pControl = (m_bActiveCell && nRow == m_nCurrentRow && nCol == m_nCurrentCol)
                             ? m_pCurrentControl
                             : GetRegisteredControl(style);
  if (pControl != nullptr)
    pControl->Draw(surface, inner, nRow, nCol, style);
  else
    DrawCellText(surface, inner, style.GetValue(), style);
}

void CGXGridCore::DrawCurrentCellFrame(CGXGridSurface& surface, const CRect& r) {
  // The cell's control draws the frame as it wants it (a push button none at all).
  ROWCOL nRow = 0, nCol = 0;
  CGXControl* pControl = m_pCurrentControl;
  if (pControl == nullptr && GetActiveCell(nRow, nCol))
    pControl = GetRegisteredControl(LookupStyleRowCol(nRow, nCol));
  if (pControl != nullptr) {
    pControl->DrawCurrentCellFrame(surface, r);
    return;
  }
  if (!m_bHasFocus)
    return;
  // A two-pixel frame inside the cell, over its grid lines.
  surface.InvertRect(CRect(r.left, r.top, r.right, r.top + 2));
  surface.InvertRect(CRect(r.left, r.bottom - 2, r.right, r.bottom));
  surface.InvertRect(CRect(r.left, r.top + 2, r.left + 2, r.bottom - 2));
  surface.InvertRect(CRect(r.right - 2, r.top + 2, r.right, r.bottom - 2));
}

void CGXGridCore::OnGridDraw(CGXGridSurface& surface, const CRect& clip) {
  if (m_pParam == nullptr || m_pParam->m_bLockUpdate)
    return;
  // Every paint composes the styles it shows afresh.
  FreeObjectCache();
  m_skippedCells.clear();
  const CRect grid = GetGridRect();
  CRect box;
  if (!box.IntersectRect(&clip, &grid))
    return;
  // The visible rows and columns at the box's corners; a corner beyond the last row (column) takes
  // the last one, so that a box right of the cells still draws a block and the area beyond it.
  const ROWCOL nLastRowIndex = LastClientRow(*this), nLastColIndex = LastClientCol(*this);
  auto clamp = [](int nIndex, ROWCOL nLast) { return nIndex < 0 ? nLast : std::min((ROWCOL)nIndex, nLast); };
  DrawGridRange(clamp(CalcClientRowFromY(box.top), nLastRowIndex), clamp(CalcClientColFromX(box.left), nLastColIndex),
                clamp(CalcClientRowFromY(box.bottom - 1), nLastRowIndex),
                clamp(CalcClientColFromX(box.right - 1), nLastColIndex), surface);
  if (m_bPrinting)
    return;
  // The frames are inverted over what the paint drew; rows a changed-cells paint kept show their
  // frames still, and are left out (inverted again they would lose them).
  auto drawFrames = [&]() {
    // The selection frame outlines the last selected range; inverted anew with every paint, as
    // the cells under it were.
    if (m_pExcelLikeFrameImp != nullptr && m_pParam->m_bExcelLikeFrame && !m_userTrack.bFrameSuppressed &&
        !m_pParam->m_selection.IsEmpty()) {
      const CGXCellRange last = *m_pParam->m_selection.GetRangeAt(m_pParam->m_selection.GetTailPosition());
      UpdateExcelLikeFrame(nullptr, FALSE, last);
      if (last.IsValid())
        DrawExcelLikeFrame(surface, m_userTrack.frameRange, m_userTrack.nFrameHandleKind, FALSE);
    }
    ROWCOL r, c;
    // A selection that follows the current cell framed it already with the inverted cells.
    if (GetActiveCell(r, c) && !(m_pCurrentControl != nullptr && m_pCurrentControl->IsActive()) &&
        !(m_pParam->m_bSelectionFollowsCurrentCell && m_pParam->m_nInvertCurrentCell != 1 &&
          IsCellInSelection(r, c))) {
      CRect rect = CalcRectFromRowCol(r, c);
      if (!rect.IsRectEmpty())
        DrawCurrentCellFrame(surface, rect);
    }
  };
  if (m_skippedCells.empty()) {
    drawFrames();
    return;
  }
  // Row by row through the box: a row whose cells were kept is skipped.
  for (int y = box.top; y < box.bottom;) {
    int nTop = 0;
    const int nIndex = CalcClientRowFromY(y, &nTop);
    const int nBottom = nIndex < 0 ? box.bottom : std::min((int)box.bottom, nTop + GetRowHeight(GetRow((ROWCOL)nIndex)));
    if (nBottom <= y)
      break;
    const BOOL bKept = nIndex >= 0 && std::any_of(m_skippedCells.begin(), m_skippedCells.end(),
                                                  [&](const CRect& cell) { return cell.top == nTop; });
    if (!bKept) {
      const CRect band(box.left, y, box.right, nBottom);
      surface.SetClipRect(&band);
      drawFrames();
      surface.SetClipRect(nullptr);
    }
    y = nBottom;
  }
}

void CGXGridCore::DrawGridRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, CGXGridSurface& surface) {
  // Indices past the last row (column) or the grid rectangle give nothing to draw.
  nBottom = std::min(nBottom, LastClientRow(*this));
  nRight = std::min(nRight, LastClientCol(*this));
  if (m_pParam == nullptr || nTop > nBottom || nLeft > nRight)
    return;
  const CRect grid = GetGridRect();
  const LONG nTopSum = nTop == 0 ? 0 : SumClientRowHeights(0, nTop - 1, 2L * grid.Height());
  const LONG nLeftSum = nLeft == 0 ? 0 : SumClientColWidths(0, nLeft - 1, 2L * grid.Width());
  if (nTopSum >= grid.Height() || nLeftSum >= grid.Width())
    return;
  ++m_nDrawDepth;
  const ROWCOL nRowCount = GetRowCount(), nColCount = GetColCount();
  GXDrawingContext ctx;
  ctx.pSurface = &surface;
  ctx.nTop = grid.top + (int)nTopSum;
  ctx.nLeft = grid.left + (int)nLeftSum;
  // The block's rows and columns that take room, up to the end of the grid rectangle.
  int nBottomEdge = ctx.nTop, nRightEdge = ctx.nLeft;
  for (ROWCOL i = nTop; i <= nBottom && nBottomEdge < grid.bottom; ++i) {
    const ROWCOL nRow = GetRow(i);
    if (nRow > nRowCount)
      break;
    const int h = GetRowHeight(nRow);
    if (h > 0) {
      ctx.rows.push_back(nRow);
      ctx.heights.push_back(h);
      nBottomEdge += h;
    }
  }
  for (ROWCOL j = nLeft; j <= nRight && nRightEdge < grid.right; ++j) {
    const ROWCOL nCol = GetCol(j);
    if (nCol > nColCount)
      break;
    const int w = GetColWidth(nCol);
    if (w > 0) {
      ctx.cols.push_back(nCol);
      ctx.widths.push_back(w);
      nRightEdge += w;
    }
  }
  ctx.nRows = (ROWCOL)ctx.rows.size();
  ctx.nCols = (ROWCOL)ctx.cols.size();
  // The block's clip: its cells, and the area beyond the last row (column) when the block ends
  // with it.
  const BOOL bLastCol = GetCol(nRight + 1) > nColCount, bLastRow = GetRow(nBottom + 1) > nRowCount;
  const CRect block(ctx.nLeft, ctx.nTop, bLastCol ? grid.right : nRightEdge, bLastRow ? grid.bottom : nBottomEdge);
  ctx.rectClip.IntersectRect(&grid, &block);
  // Merged and floating cells are worked out for the block about to be shown, before its spans are
  // marked; a span that changed beyond the block is drawn by the next paint.
  if (ctx.nRows > 0 && ctx.nCols > 0) {
    CGXCellRange changed;
    if (DrawHookGridArea(CGXCellRange(ctx.rows.front(), ctx.cols.front(), ctx.rows.back(), ctx.cols.back()),
                         GetFrozenRows(), GetFrozenCols(), GetTopRow(), GetLeftCol(), ctx.rows.back(),
                         ctx.cols.back(), &changed) &&
        changed.IsValid())
      RedrawRowCol(changed, GX_INVALIDATE);
  }
  PrepareDrawingCells(ctx);
  std::vector<char> skippedRows(ctx.nRows, 0);
  for (ROWCOL i = 0; m_bChangedCellsMode && i < ctx.nRows; ++i) {
    BOOL bChanged = FALSE;
    for (ROWCOL j = 0; j < ctx.nCols && !bChanged; ++j)
      bChanged = ctx.rows[i] > GetHeaderRows() && ctx.cols[j] > GetHeaderCols() &&
                 IsCellValueChanged(ctx.rows[i], ctx.cols[j]);
    skippedRows[i] = !bChanged;
  }
  // The cell-by-cell drawing may draw the block itself: its cells, lines, the area beyond them and
  // the inverted selection.
  const BOOL bDrawnCellByCell = m_pOldDrawingImp != nullptr && m_pOldDrawingImp->DrawCellsOldStyle(this, surface, ctx);
  if (bDrawnCellByCell) {
    surface.SetClipRect(nullptr);
  } else {
    int y = ctx.nTop;
    for (ROWCOL i = 0; i < ctx.nRows; y += ctx.heights[i], ++i) {
      int x = ctx.nLeft;
      if (!skippedRows[i]) {
        const std::vector<char> filled = FillBackgroundRuns(ctx, i, y);
        for (ROWCOL j = 0; j < ctx.nCols; x += ctx.widths[j], ++j) {
          ctx.rectCell = CRect(x, y, x + ctx.widths[j], y + ctx.heights[i]);
          m_bCellBackgroundFilled = filled[j];
          DrawCellFromContext(ctx, i, j);
          m_bCellBackgroundFilled = FALSE;
        }
        continue;
      }
      // After a recalculation only the rows with a changed value are drawn; the others keep what
      // the screen shows, and their cells are noted so that an off-screen paint leaves them out.
      for (ROWCOL j = 0; j < ctx.nCols; x += ctx.widths[j], ++j)
        m_skippedCells.emplace_back(x, y, x + ctx.widths[j], y + ctx.heights[i]);
    }
    DrawGridLinesFromContext(ctx);
    // The area beyond the last row and column.
    const CGXProperties* pBeyondProps = m_pParam->GetProperties();
    const DWORD beyond =
        pBeyondProps != nullptr ? GXResolveColor(pBeyondProps->GetColor(4)) & 0xFFFFFF : SysColor(kColorBtnShadow);
    if (!m_pParam->m_bTransparentBackground) {
      if (bLastCol && nRightEdge < grid.right)
        surface.FillRect(CRect(nRightEdge, grid.top, grid.right, grid.bottom), beyond);
      if (bLastRow && nBottomEdge < grid.bottom)
        surface.FillRect(CRect(grid.left, nBottomEdge, std::min((int)grid.right, nRightEdge), grid.bottom), beyond);
    }
  }
  // The lines that end the frozen rows and columns (black on a printout in black and white).
  const CGXProperties* pProps = m_pParam->GetProperties();
  const DWORD frozen = pProps != nullptr && !(m_bPrinting && pProps->m_bBlackWhite)
                           ? GXResolveColor(pProps->GetColor(1)) & 0xFFFFFF
                           : 0;
  const ROWCOL fr = GetFrozenRows(), fc = GetFrozenCols();
  if (fr > 0) {
    const int y = CalcTopFromClientRow(fr + 1) - 1;
    if (y >= grid.top && y < grid.bottom && y >= ctx.rectClip.top && y < ctx.rectClip.bottom)
      surface.FillRect(CRect(grid.left, y, std::min((int)grid.right, nRightEdge), y + 1), frozen);
  }
  if (fc > 0) {
    const int x = CalcLeftFromClientCol(fc + 1) - 1;
    if (x >= grid.left && x < grid.right && x >= ctx.rectClip.left && x < ctx.rectClip.right)
      surface.FillRect(CRect(x, grid.top, x + 1, std::min((int)grid.bottom, nBottomEdge)), frozen);
  }
  // The selection, inverted: a span once, over its visible part.
  if (!bDrawnCellByCell && ctx.bSecondPass) {
    int y = ctx.nTop;
    for (ROWCOL i = 0; i < ctx.nRows; y += ctx.heights[i], ++i) {
      int x = ctx.nLeft;
      for (ROWCOL j = 0; j < ctx.nCols; x += ctx.widths[j], ++j) {
        ctx.rectCell = CRect(x, y, x + ctx.widths[j], y + ctx.heights[i]);
        // A cell the paint did not draw keeps its inversion on the screen.
        if ((ctx.cellFlags[ctx.Cell(i, j)] & GXDrawingContext::cellSelected) && !skippedRows[i])
          DrawCellSecondPass(ctx, i, j);
      }
    }
  }
  --m_nDrawDepth;
}

std::vector<char> CGXGridCore::FillBackgroundRuns(GXDrawingContext& ctx, ROWCOL i, int y) {
  std::vector<char> filled(ctx.nCols, 0);
  const CGXProperties* pProps = m_pParam->GetProperties();
  // A printout in black and white shows no interiors; each cell fills its own white.
  if (m_pParam->m_bTransparentBackground || (m_bPrinting && pProps != nullptr && pProps->m_bBlackWhite))
    return filled;
  auto fillable = [&](ROWCOL j) {
    const WORD flags = ctx.cellFlags[ctx.Cell(i, j)];
    return (flags & GXDrawingContext::cellInterior) && !(flags & GXDrawingContext::cellSpanned) &&
           ctx.styles[ctx.Cell(i, j)] != nullptr;
  };
  int x = ctx.nLeft;
  for (ROWCOL j = 0; j < ctx.nCols;) {
    if (!fillable(j)) {
      x += ctx.widths[j++];
      continue;
    }
    const CGXInteriorFill& interior = ctx.styles[ctx.Cell(i, j)]->GetInterior();
    int xEnd = x + ctx.widths[j];
    ROWCOL k = j + 1;
    for (; k < ctx.nCols && fillable(k) && ctx.styles[ctx.Cell(i, k)]->GetInterior() == interior; ++k)
      xEnd += ctx.widths[k];
    // One cell alone fills its own background.
    if (k - j >= 2) {
      ctx.pSurface->FillInterior(CRect(x, y, xEnd, y + ctx.heights[i]), interior);
      std::fill(filled.begin() + (std::ptrdiff_t)j, filled.begin() + (std::ptrdiff_t)k, 1);
    }
    x = xEnd;
    j = k;
  }
  return filled;
}

void CGXGridCore::DrawInvertCell(CGXGridSurface& surface, ROWCOL nRow, ROWCOL nCol, int nLeft, int nTop, int nRight,
                                 int nBottom) {
  const CRect r(nLeft, nTop, nRight, nBottom);
  if (r.IsRectEmpty())
    return;
  if (!IsCurrentCell(nRow, nCol)) {
    surface.InvertRect(r);
    return;
  }
  const BOOL bOnce = m_bInvertCurrentOnce;
  m_bInvertCurrentOnce = FALSE;
  if (bOnce || (m_pParam != nullptr && m_pParam->m_nInvertCurrentCell == 1)) {
    surface.InvertRect(r);
    return;
  }
  // The current cell stays uninverted; a selection that follows it marks it with a frame instead,
  // of strips that do not overlap (an overlap would invert back).
  if (m_pParam == nullptr || !m_pParam->m_bSelectionFollowsCurrentCell)
    return;
  const int w = 2;
  surface.InvertRect(CRect(r.left, r.top, r.right, std::min(r.bottom, r.top + w)));
  if (r.Height() > w)
    surface.InvertRect(CRect(r.left, std::max(r.top + w, r.bottom - w), r.right, r.bottom));
  if (r.Height() > 2 * w) {
    surface.InvertRect(CRect(r.left, r.top + w, std::min(r.right, r.left + w), r.bottom - w));
    if (r.Width() > w)
      surface.InvertRect(CRect(std::max(r.left + w, r.right - w), r.top + w, r.right, r.bottom - w));
  }
}

void CGXGridCore::DrawGridLine(CGXGridSurface& surface, int x, int y, int nWidth, int nHeight, int nMode,
                               ROWCOL nIndex, UINT flags) {
  (void)nIndex;
  const CRect r(x, y, x + nWidth, y + nHeight);
  if (r.IsRectEmpty())
    return;
  if ((flags & 8) != 0 || (flags & 0xF) == 4) {
    surface.InvertRect(r);
    return;
  }
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  const BOOL bMono = m_bPrinting && pProps != nullptr && pProps->m_bBlackWhite;
  auto color = [&](int nIndexOfColor, DWORD dwDefault) {
    if (bMono)
      return (DWORD)0;
    return pProps != nullptr ? GXResolveColor(pProps->GetColor(nIndexOfColor)) & 0xFFFFFF : dwDefault;
  };
  if (flags & 2) {
    // Dotted: every other pixel from the start along the line, over the grid-line colour.
    surface.FillRect(r, color(CGXProperties::colorGridLines, 0xC0C0C0));
    const DWORD dots = color(CGXProperties::colorDraggingLine, 0);
    if (nMode == 1)
      for (int py = r.top; py < r.bottom; py += 2)
        surface.FillRect(CRect(r.left, py, r.right, py + 1), dots);
    else
      for (int px = r.left; px < r.right; px += 2)
        surface.FillRect(CRect(px, r.top, px + 1, r.bottom), dots);
    return;
  }
  if (flags & 1) {
    surface.FillRect(r, color(CGXProperties::colorTrackingLine, 0));
    return;
  }
  surface.FillRect(r, color(CGXProperties::colorGridLines, 0xC0C0C0));
}

CRect CGXGridCore::CalcSeparatorLineRect(int nMode, ROWCOL nIndex) const {
  const CRect grid = GetGridRect();
  const BOOL bRightBottom = m_pParam != nullptr && m_pParam->m_bGridLinesRightBottom;
  // The far edge of a client row (column); the walk stops past the grid rectangle, so that an
  // index far beyond it costs nothing.
  auto rowEnd = [&](ROWCOL i) { return grid.top + (int)SumClientRowHeights(0, i, 2L * grid.Height() + 2); };
  auto colEnd = [&](ROWCOL j) { return grid.left + (int)SumClientColWidths(0, j, 2L * grid.Width() + 2); };
  CRect line;
  if (nMode == 2) {
    const int y = rowEnd(nIndex) - (bRightBottom ? 1 : 0);
    line = CRect(grid.left, y, colEnd(LastClientCol(*this)), y + 1);
  } else {
    const int x = colEnd(nIndex) - (bRightBottom ? 1 : 0);
    line = CRect(x, grid.top, x + 1, rowEnd(LastClientRow(*this)));
  }
  CRect clipped;
  if (!clipped.IntersectRect(&line, &grid))
    return CRect();
  return clipped;
}

void CGXGridCore::DrawSeparatorLine(CGXGridSurface& surface, int nMode, ROWCOL nIndex, UINT flags) {
  const CRect r = CalcSeparatorLineRect(nMode, nIndex);
  if (!r.IsRectEmpty())
    DrawGridLine(surface, r.left, r.top, r.Width(), r.Height(), nMode == 2 ? 2 : 1, nIndex, flags);
}

BOOL CGXGridCore::DrawHookGridArea(const CGXCellRange& range, ROWCOL nFrozenRows, ROWCOL nFrozenCols, ROWCOL nTopRow,
                                   ROWCOL nLeftCol, ROWCOL nLastRow, ROWCOL nLastCol, CGXCellRange* pChanged) {
  return m_pDrawSpannedCellsImp != nullptr &&
         m_pDrawSpannedCellsImp->EvalSpansForRedraw(this, range, nFrozenRows, nFrozenCols, nTopRow, nLeftCol,
                                                    nLastRow, nLastCol, pChanged);
}

// --- composed styles --------------------------------------------------------------------------------

CGXStyle* CGXGridCore::CreateStyle() {
  if (m_recyclePool.empty())
    return new CGXStyle;
  CGXStyle* pStyle = m_recyclePool.back();
  m_recyclePool.pop_back();
  return pStyle;
}

void CGXGridCore::RecycleStyle(CGXStyle* pStyle) {
  if (pStyle == nullptr)
    return;
  if (m_recyclePool.size() < kStylePoolSize) {
    pStyle->Free();
    m_recyclePool.push_back(pStyle);
  } else {
    delete pStyle;
  }
}

// A style for another cell stays in the cache until the next release. The current cell's is composed
// again only while its own copy is empty (the copy is emptied when the cell is left or a release runs),
// so an edit that looks the style up on every keystroke does not compose it each time.
const CGXStyle& CGXGridCore::LookupStyleRowCol(ROWCOL nRow, ROWCOL nCol) {
  const BOOL bCurrent = IsCurrentCell(nRow, nCol);
  if (bCurrent && m_bCacheCurrentCellStyle && m_pCurrentCellStyle != nullptr && !m_pCurrentCellStyle->IsEmpty())
    return *m_pCurrentCellStyle;
  if (!bCurrent || m_bKeepCurrentCellStyle) {
    auto it = m_styleCache.find({nRow, nCol});
    if (it != m_styleCache.end())
      return *it->second;
  }
  CGXStyle* pStyle = CreateStyle();
  ComposeStyleRowCol(nRow, nCol, *pStyle);
  if (IsReadOnly())
    pStyle->SetReadOnly(TRUE);
  if (!bCurrent) {
    m_styleCache[{nRow, nCol}] = pStyle;
    return *pStyle;
  }
  m_releaseList.push_back(pStyle);
  if (m_pCurrentControl == nullptr)
    m_pCurrentControl = GetRegisteredControl(*pStyle);
  if (m_pCurrentCellStyle == nullptr)
    m_pCurrentCellStyle = new CGXStyle;
  *m_pCurrentCellStyle = *pStyle;
  return *pStyle;
}

void CGXGridCore::FreeCurrentCellStyle() {
  if (m_pCurrentCellStyle != nullptr)
    m_pCurrentCellStyle->Free();
}

void CGXGridCore::SetKeepRanges(ROWCOL nRow, ROWCOL nCol, ROWCOL nRow2, ROWCOL nCol2) {
  m_nKeep[0] = nRow;
  m_nKeep[1] = nCol;
  m_nKeep[2] = nRow2;
  m_nKeep[3] = nCol2;
}

void CGXGridCore::FreeObjectCache() {
  if (m_nDrawDepth > 0)
    return;
  if (!m_bKeepGdiObjects)
    FreeGdiObjects();
  const BOOL bKeep = m_nKeep[0] != 0 || m_nKeep[1] != 0 || m_nKeep[2] != 0 || m_nKeep[3] != 0;
  for (auto it = m_styleCache.begin(); it != m_styleCache.end();) {
    const ROWCOL nRow = it->first.first, nCol = it->first.second;
    const BOOL bKept = bKeep && (nRow == m_nKeep[0] || nRow == m_nKeep[2] || nCol == m_nKeep[1] ||
                                 nCol == m_nKeep[3] || IsCurrentCell(nRow, nCol));
    if (bKept) {
      ++it;
      continue;
    }
    RecycleStyle(it->second);
    it = m_styleCache.erase(it);
  }
  if (!bKeep && !m_bKeepCurrentCellStyle)
    FreeCurrentCellStyle();
  for (CGXStyle* pStyle : m_releaseList)
    delete pStyle;
  m_releaseList.clear();
}

void CGXGridCore::DeleteStyleObjects() {
  SetKeepRanges(0, 0, 0, 0);
  const int nDepth = m_nDrawDepth;
  m_nDrawDepth = 0;
  FreeObjectCache();
  m_nDrawDepth = nDepth;
  for (CGXStyle* pStyle : m_recyclePool)
    delete pStyle;
  m_recyclePool.clear();
  delete m_pCurrentCellStyle;
  m_pCurrentCellStyle = nullptr;
}
