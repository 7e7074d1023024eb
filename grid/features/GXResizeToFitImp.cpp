// Resize to fit (GXResizeToFitImp.h). Told for rows; columns are the twin with widths for heights.
#include "GXResizeToFitImp.h"

#include "GXGridState.h"

#include <algorithm>

BOOL CGXGridResizeToFitImp::ResizeRowHeightsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells,
                                                  UINT flags) {
  return Resize(pGrid, range, bResizeCoveredCells, flags, TRUE);
}

BOOL CGXGridResizeToFitImp::ResizeColWidthsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells,
                                                 UINT flags) {
  return Resize(pGrid, range, bResizeCoveredCells, flags, FALSE);
}

BOOL CGXGridResizeToFitImp::Resize(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells, UINT flags,
                                   BOOL bRows) {
  range.ExpandToCells(0, 0, pGrid->GetRowCount(), pGrid->GetColCount());
  const char* pszText = bRows ? "Resizing Rows" : "Resizing Columns";
  CGXLongOperation op;
  op.SetStatusText(pszText);
  pGrid->BeginTrans(pszText);
  const ROWCOL nFrozen = bRows ? pGrid->GetFrozenRows() : pGrid->GetFrozenCols();
  CRect area = pGrid->GetGridRect();
  // A grid not yet laid out has no area: then only the largest size limits the fit.
  LONG nArea = bRows ? area.Height() : area.Width();
  if (nArea <= 0)
    nArea = 32767;
  CGXTextMeasurer* pMeasurer = pGrid->WndGetMeasurer(nullptr);
  auto sizeOf = [&](ROWCOL i) { return bRows ? pGrid->GetRowHeight(i) : pGrid->GetColWidth(i); };
  auto sum = [&](ROWCOL nFrom, ROWCOL nTo) -> LONG {
    if (nTo < nFrom || nTo == (ROWCOL)-1)
      return 0;
    return bRows ? pGrid->SumRowHeights(nFrom, nTo) : pGrid->SumColWidths(nFrom, nTo);
  };
  // What the cell (row, col) needs across the walk's direction.
  auto measure = [&](ROWCOL nRow, ROWCOL nCol) -> LONG {
    if (pMeasurer == nullptr)
      return 0;
    CGXStyle style;
    pGrid->ComposeStyleRowCol(nRow, nCol, style);
    CGXControl* pControl = pGrid->GetRegisteredControl(style);
    if (pControl == nullptr)
      return 0;
    CSize size = pControl->CalcSize(*pMeasurer, nRow, nCol, style, bRows);
    return bRows ? size.cy : size.cx;
  };
  const ROWCOL nFirst = bRows ? range.top : range.left, nLast = bRows ? range.bottom : range.right;
  const ROWCOL nAcrossFirst = bRows ? range.left : range.top, nAcrossLast = bRows ? range.right : range.bottom;
  try {
    for (ROWCOL i = nFirst; i <= nLast && i != (ROWCOL)-1; ++i) {
      LONG nLimit;
      if (i == 0)
        nLimit = nArea - 1;
      else if (i <= nFrozen)
        nLimit = nArea - sum(0, i - 1) - 1;
      else
        nLimit = nArea - sum(0, nFrozen) - 1;
      nLimit = std::max<LONG>(nLimit, 0);
      LONG nNeed = 0;
      for (ROWCOL j = nAcrossFirst; j <= nAcrossLast && j != (ROWCOL)-1; ++j) {
        const ROWCOL nRow = bRows ? i : j, nCol = bRows ? j : i;
        CGXCellRange covered;
        if (!pGrid->GetCoveredCellsRange(nRow, nCol, covered)) {
          if ((bRows ? pGrid->GetColWidth(nCol) : pGrid->GetRowHeight(nRow)) > 0)
            nNeed = std::max(nNeed, measure(nRow, nCol));
        } else {
          // A covered block is measured once, at its last row (column), and gives that row what its
          // rows above do not already hold.
          const ROWCOL nBlockLast = bRows ? covered.bottom : covered.right;
          const ROWCOL nBlockFirst = bRows ? covered.top : covered.left;
          const ROWCOL nAcrossStart = bRows ? covered.left : covered.top;
          const BOOL bInside = bRows ? (covered.top >= range.top && covered.right <= range.right)
                                     : (covered.left >= range.left && covered.bottom <= range.bottom);
          if (bResizeCoveredCells && i == nBlockLast && j == nAcrossStart && bInside)
            nNeed = std::max(nNeed, measure(covered.top, covered.left) - sum(nBlockFirst, i - 1));
          j = std::max(j, bRows ? covered.right : covered.bottom);
        }
        BOOL bAbort = FALSE;
        if (op.CheckAbort(&bAbort) && bAbort)
          AfxThrowUserException();
      }
      nNeed = std::min(nNeed, nLimit);
      const LONG nPresent = sizeOf(i);
      const BOOL bSet = (flags & GX_NOSHRINKSIZE) != 0 ? nNeed > nPresent : (nNeed != nPresent && nNeed > 0);
      if (bSet) {
        if (bRows)
          pGrid->SetRowHeight(i, i, (int)nNeed, flags & ~GX_NOSHRINKSIZE);
        else
          pGrid->SetColWidth(i, i, (int)nNeed, flags & ~GX_NOSHRINKSIZE);
      }
    }
  } catch (CUserException*) {
    // The rows set so far stay, as one undoable step; the transaction is not left open behind the
    // exception.
    pGrid->CommitTrans();
    throw;
  }
  pGrid->CommitTrans();
  return TRUE;
}
