// The optimised repaint after inserted, removed or resized rows and columns, and the header marks
// (GXOptimizedUpdateImp.h). Each works over an axis: the column side is the row side turned.
#include "GXOptimizedUpdateImp.h"

#include "GXHeaderMarks.h"

#include <algorithm>

namespace {

// The grid rectangle cut to the part of an axis from nStart to nEnd.
CRect AxisBand(const CRect& grid, GXAxis a, int nStart, int nEnd) {
  // The other axis keeps the grid's full extent. Both ends are clipped to the grid, so a band from
  // 40 to 500 in a grid that ends at 300 becomes 40 to 300.
  CRect r = grid;
  if (a == gxRowAxis) {
    r.top = std::max((int)grid.top, nStart);
    r.bottom = std::min((int)grid.bottom, nEnd);
  } else {
    r.left = std::max((int)grid.left, nStart);
    r.right = std::min((int)grid.right, nEnd);
  }
  return r;
}

int AxisEnd(const CRect& grid, GXAxis a) { return a == gxRowAxis ? grid.bottom : grid.right; }

}  // namespace

void CGXGridOptimizedUpdateImp::UpdateInsertedRows(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCount, UINT flags) {
  Inserted(pGrid, gxRowAxis, nRow, nCount, flags);
}
void CGXGridOptimizedUpdateImp::UpdateInsertedCols(CGXGridCore* pGrid, ROWCOL nCol, ROWCOL nCount, UINT flags) {
  Inserted(pGrid, gxColAxis, nCol, nCount, flags);
}
void CGXGridOptimizedUpdateImp::UpdateRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOld,
                                                  UINT flags) {
  Removed(pGrid, gxRowAxis, nFrom, nTo, pOld, flags);
}
void CGXGridOptimizedUpdateImp::UpdateRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOld,
                                                  UINT flags) {
  Removed(pGrid, gxColAxis, nFrom, nTo, pOld, flags);
}
void CGXGridOptimizedUpdateImp::UpdateChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo,
                                                        const int* pOld, UINT flags) {
  Changed(pGrid, gxRowAxis, nFrom, nTo, pOld, flags);
}
void CGXGridOptimizedUpdateImp::UpdateChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo,
                                                       const int* pOld, UINT flags) {
  Changed(pGrid, gxColAxis, nFrom, nTo, pOld, flags);
}

// The header cells behind a change show other numbers now: they are drawn again when the param asks.
static void RepaintHeadersFrom(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, UINT flags) {
  CGXGridParam* pParam = pGrid->GetParam();
  const BOOL bRows = a == gxRowAxis;
  // The param is used without a null test here, so callers must have checked it first, as Inserted
  // and Removed do.
  if (!(bRows ? pParam->m_bRepaintRowHeaders : pParam->m_bRepaintColHeaders))
    return;
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  // Nothing lies behind the change when lines were appended at the end or the last ones went: with
  // rows 9 and 10 of 10 removed, nFrom is 9 and the count is 8.
  if (nFrom > nCount)
    return;
  pGrid->RedrawRowCol(bRows ? CGXCellRange(nFrom, 0, nCount, 0) : CGXCellRange(0, nFrom, 0, nCount), flags);
}

// Runs after the insertion: the line count and the line sizes it asks the grid for must already
// include the new lines.
void CGXGridOptimizedUpdateImp::Inserted(CGXGridCore* pGrid, GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return;
  const ROWCOL nFrozen = pGrid->AxisFrozen(a);
  if ((nAt != 0 && nAt <= nFrozen) || pParam->m_nFloatCellsMode != 0 || pParam->m_nMergeCellsMode != 0) {
    pGrid->Redraw(flags);
    return;
  }
  // Only three bits matter from here on: 1 asks for repainting instead of scrolling, 2 also
  // updates the window at once, and 2 or 4 lets the contents be scrolled. With 0 only the cache,
  // the origin and the scroll state are brought up to date.
  flags &= 7;
  pGrid->ResetVisibleCache();
  // A reference, so the change below moves the grid's own origin and not a copy.
  ROWCOL& nOrigin = pGrid->AxisOrigin(a);
  const CRect grid = pGrid->GetGridRect();
  const int nEnd = AxisEnd(grid, a);
  // With the origin at 20, three lines inserted at 5 make it 23.
  if (nAt < nOrigin) {
    // The lines in view stay in view: the origin moves with them.
    nOrigin += nCount;
  } else if (flags != 0 && nAt <= pGrid->GetLastVisibleLine(a, nullptr)) {
    // The pixel where the first new line starts: the header and frozen lines, then the scrolled
    // lines from the origin up to nAt. With a header of 20, nothing frozen, origin 5, nAt 7 and
    // lines of 20, that is 20 + 40 = 60 from the grid's edge.
    const int nEdge = (a == gxRowAxis ? grid.top : grid.left) + (int)pGrid->SumLineSizes(a, 0, nFrozen) +
                      (nAt > nOrigin ? (int)pGrid->SumLineSizes(a, nOrigin, nAt - 1) : 0);
    // The bound is one pixel more than the room left, so a sum that reaches it fails the test
    // below: with the edge at 60 and the end at 300 it is 241, and 60 + 241 is not under 300.
    const LONG nSize = pGrid->SumLineSizes(a, nAt, nAt + nCount - 1, nEnd - nEdge + 1);
    // True when at least one line stands behind the new ones. After an append there is nothing to
    // push along, so the rest of the grid is invalidated instead.
    const BOOL bFollow = nAt + nCount <= pGrid->AxisCount(a);
    if (!(flags & 1) && nEdge + nSize < nEnd && bFollow) {
      if (flags & 6) {
        const CRect below = AxisBand(grid, a, nEdge, nEnd);
        // A positive offset pushes the old lines down or to the right, and the gap they leave is
        // then invalidated for the new lines.
        pGrid->ScrollWindowContents(a == gxColAxis ? (int)nSize : 0, a == gxRowAxis ? (int)nSize : 0, below);
        const CRect inserted = AxisBand(grid, a, nEdge, nEdge + (int)nSize);
        pGrid->WndInvalidateRect(&inserted, TRUE);
      }
    } else {
      const CRect rest = AxisBand(grid, a, nEdge, nEnd);
      pGrid->WndInvalidateRect(&rest, TRUE);
    }
  }
  pGrid->UpdateScrollState(FALSE, FALSE);
  if (flags & 2)
    pGrid->WndUpdateWindow();
  if (flags != 0)
    RepaintHeadersFrom(pGrid, a, nAt + nCount, flags);
}

// Runs after the removal, when the grid no longer knows the removed lines; their former sizes come
// in through pOld, whose first element belongs to nFrom.
void CGXGridOptimizedUpdateImp::Removed(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, const int* pOld,
                                        UINT flags) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || nTo < nFrom)
    return;
  const ROWCOL nFrozen = pGrid->AxisFrozen(a);
  // The test is on the unmasked value, so only a bare 1 redraws everything at once. A 3 or a 5
  // goes on, and its bit 1 then rules out the scrolling further down.
  if (flags == 1 || (nFrom != 0 && nFrom <= nFrozen) || pParam->m_nFloatCellsMode != 0 ||
      pParam->m_nMergeCellsMode != 0) {
    pGrid->Redraw(flags);
    return;
  }
  flags &= 7;
  pGrid->ResetVisibleCache();
  const ROWCOL nCount = nTo - nFrom + 1;
  const ROWCOL nLines = pGrid->AxisCount(a);
  ROWCOL& nOrigin = pGrid->AxisOrigin(a);
  const CRect grid = pGrid->GetGridRect();
  const int nEnd = AxisEnd(grid, a);
  BOOL bAll = FALSE;
  if (nLines == 0) {
    nOrigin = 1;
    bAll = TRUE;
  } else if (nOrigin > nLines) {
    // The origin lay past the new end. It goes to the last line, but never into the frozen ones:
    // with two frozen lines, 30 lines left give 30, while 2 lines left give 3.
    nOrigin = std::max<ROWCOL>(nLines, nFrozen + 1);
    bAll = TRUE;
  } else if (nTo < nOrigin) {
    // Wholly above the lines in view: what is in view stays, under new numbers.
    nOrigin -= nCount;
  } else if (flags != 0) {
    const ROWCOL nFirst = std::max(nFrom, nOrigin);
    const int nEdge = (a == gxRowAxis ? grid.top : grid.left) + (int)pGrid->SumLineSizes(a, 0, nFrozen) +
                      (nFirst > nOrigin ? (int)pGrid->SumLineSizes(a, nOrigin, nFirst - 1) : 0);
    const int nVisible = nEnd - nEdge;
    LONG nSum = 0;
    // Without the old sizes, or without room behind the edge, the distance to scroll is unknown or
    // useless, and the rest is repainted.
    BOOL bFits = pOld != nullptr && nVisible > 0;
    for (ROWCOL n = nFirst; bFits && n <= nTo; ++n) {
      nSum += std::max(0, pOld[n - nFrom]);
      // The removed lines filled the room to the end, so no line behind them was on the screen
      // that could be moved up.
      if (nSum >= nVisible)
        bFits = FALSE;
    }
    if (bFits && !(flags & 1) && (flags & 6)) {
      const CRect below = AxisBand(grid, a, nEdge, nEnd);
      // With the edge at 60, the end at 300 and three removed lines of 20, the band moves back by
      // 60 and the strip from 240 to 300 is invalidated for the lines that come into view.
      pGrid->ScrollWindowContents(a == gxColAxis ? -(int)nSum : 0, a == gxRowAxis ? -(int)nSum : 0, below);
      const CRect freed = AxisBand(grid, a, nEnd - (int)nSum, nEnd);
      pGrid->WndInvalidateRect(&freed, TRUE);
    } else if (nEdge < nEnd) {
      const CRect rest = AxisBand(grid, a, nEdge, nEnd);
      pGrid->WndInvalidateRect(&rest, TRUE);
    }
  }
  if (bAll && flags != 0)
    pGrid->WndInvalidateRect(&grid, TRUE);
  // A covered block that began above the removed lines and reached into them has shrunk.
  for (POSITION pos = pParam->m_coveredCells.GetHeadPosition(); flags != 0 && pos != nullptr;) {
    const CGXCellRange* p = pParam->m_coveredCells.GetRangeAt(pos);
    pParam->m_coveredCells.GetNext(pos);
    const ROWCOL nStart = a == gxRowAxis ? p->top : p->left;
    const ROWCOL nStop = a == gxRowAxis ? p->bottom : p->right;
    // The block is compared in its shrunk form, hence the + 1: a block over rows 3 to 8 that lost
    // rows 5 to 8 now ends at 4, and 4 + 1 reaches nFrom 5. A block that simply ended at 4 is
    // redrawn too.
    if (nStart < nFrom && nStop + 1 >= nFrom)
      pGrid->RedrawRowCol(*p, flags);
  }
  pGrid->UpdateScrollState(FALSE, FALSE);
  if (flags & 2)
    pGrid->WndUpdateWindow();
  if (flags != 0)
    RepaintHeadersFrom(pGrid, a, nFrom, flags);
}

// Nothing is renumbered here, so the origin stays. The grid must already hold the new sizes, while
// pOld gives the former ones counted from nFrom.
void CGXGridOptimizedUpdateImp::Changed(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, const int* pOld,
                                        UINT flags) {
  if (pGrid->GetParam() == nullptr)
    return;
  // A missing or reversed end means the single line nFrom.
  if (nTo == 0 || nTo < nFrom)
    nTo = nFrom;
  flags &= 7;
  pGrid->ResetVisibleCache();
  if (flags == 0)
    return;
  const ROWCOL nFrozen = pGrid->AxisFrozen(a);
  const ROWCOL nOrigin = pGrid->AxisOrigin(a);
  const CRect grid = pGrid->GetGridRect();
  const int nEnd = AxisEnd(grid, a);
  const BOOL bOutOfView = (nFrom > nFrozen && nTo < nOrigin) || nFrom > pGrid->GetLastVisibleLine(a, nullptr);
  if (!bOutOfView) {
    // The current cell's window shows again when the cell is drawn at its new place.
    ROWCOL nCurRow = 0, nCurCol = 0;
    if (pGrid->GetActiveCell(nCurRow, nCurCol)) {
      const ROWCOL nCur = a == gxRowAxis ? nCurRow : nCurCol;
      CGXControl* pControl = pGrid->GetActiveCellControl();
      if (nCur >= nFrom && nCur <= nTo && pControl != nullptr && pControl->IsActive())
        pControl->HideWindowForUpdate();
    }
    // Only a run of lines that lies together on the screen is scrolled: all frozen, or all scrolled.
    const BOOL bTogether = nTo <= nFrozen || nFrom >= nOrigin;
    // The first changed line that is on the screen: a run that starts in the scrolled-away part is
    // measured from the origin.
    const ROWCOL nFirst = nFrom <= nFrozen ? nFrom : std::max(nFrom, nOrigin);
    const int nEdge = (a == gxRowAxis ? grid.top : grid.left) +
                      (nFirst <= nFrozen ? (nFirst == 0 ? 0 : (int)pGrid->SumLineSizes(a, 0, nFirst - 1))
                                         : (int)pGrid->SumLineSizes(a, 0, nFrozen) +
                                               (nFirst > nOrigin ? (int)pGrid->SumLineSizes(a, nOrigin, nFirst - 1)
                                                                 : 0));
    const int nVisible = nEnd - nEdge;
    BOOL bDone = FALSE;
    if (!(flags & 1) && pOld != nullptr && bTogether && nVisible > 0) {
      LONG nOldSum = 0;
      for (ROWCOL n = nFirst; n <= nTo && nOldSum < nVisible; ++n)
        nOldSum += std::max(0, pOld[n - nFrom]);
      // If the old run reached the end of the grid, nothing behind it was visible to be moved, and
      // the fallback repaints from the edge.
      if (nOldSum < nVisible) {
        const LONG nNewSum = pGrid->SumLineSizes(a, nFirst, nTo, nVisible + 1);
        // The new size is cut to the room, so the shift never exceeds it. With room for 200 and an
        // old run of 60, a new run of 90 gives 30, one of 40 gives -20, and one of 500 gives 140.
        const int nDelta = (int)std::min<LONG>(nNewSum, nVisible) - (int)nOldSum;
        if (nDelta != 0) {
          const CRect below = AxisBand(grid, a, nEdge + (int)nOldSum, nEnd);
          pGrid->ScrollWindowContents(a == gxColAxis ? nDelta : 0, a == gxRowAxis ? nDelta : 0, below);
          if (nDelta < 0 && (flags & 6)) {
            const CRect freed = AxisBand(grid, a, nEnd + nDelta, nEnd);
            pGrid->WndInvalidateRect(&freed, TRUE);
          }
        }
        // The longer of the two runs is repainted: lines that shrank from 60 to 40 still
        // invalidate 60 pixels. This is done without a shift as well, since sizes within the run
        // can change while their sum does not.
        const CRect changed = AxisBand(grid, a, nEdge, nEdge + (int)std::max<LONG>(nOldSum, nNewSum));
        pGrid->WndInvalidateRect(&changed, TRUE);
        bDone = TRUE;
      }
    }
    if (!bDone && nEdge < nEnd) {
      const CRect rest = AxisBand(grid, a, nEdge, nEnd);
      pGrid->WndInvalidateRect(&rest, TRUE);
    }
  }
  if (flags & 2) {
    pGrid->WndUpdateWindow();
    pGrid->UpdateScrollState(FALSE, FALSE);
  }
}

// --- header marks ---------------------------------------------------------------------------------------

void CGXGridMarkEditHeaderImp::InvalidateHeaderMarks(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nWhich,
                                                     UINT flags) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pParam->m_bLockUpdate || pParam->GetProperties() == nullptr)
    return;
  const CGXProperties& props = *pParam->GetProperties();
  // A header mark is worth painting only if its line is frozen or at or behind the first scrolled
  // line, exists, and is not past the last visible one.
  const BOOL bRowOnScreen = (pGrid->IsFrozenRow(nRow) || nRow >= pGrid->GetTopRow()) &&
                            nRow <= pGrid->GetRowCount() && nRow <= pGrid->GetLastVisibleRow();
  const BOOL bColOnScreen = (pGrid->IsFrozenCol(nCol) || nCol >= pGrid->GetLeftCol()) &&
                            nCol <= pGrid->GetColCount() && nCol <= pGrid->GetLastVisibleCol();
  auto invalidate = [&](const CGXCellRange& range) {
    // A copy is widened, so that a header cell spanning several lines is repainted whole.
    CGXCellRange spanned = range;
    pGrid->ExpandToSpannedCells(spanned);
    const CRect rect = pGrid->RangeToClientRect(spanned.top, spanned.left, spanned.bottom, spanned.right);
    if (rect.Width() < 2 || rect.Height() < 2)
      return;
    // The flag stays up through the immediate update, so whatever runs inside these calls finds it
    // set; it must come down again before returning.
    pGrid->m_bInvalidatingHeaders = TRUE;
    pGrid->WndInvalidateRect(&rect, TRUE);
    if (flags & 6)
      pGrid->WndUpdateWindow();
    pGrid->m_bInvalidatingHeaders = FALSE;
  };
  // nWhich 0 means both headers, 1 the column header only, 2 the row header only. Each also needs
  // its own marking property to be on.
  if ((nWhich == 0 || nWhich == 2) && props.m_bMarkRowHeader && bRowOnScreen)
    invalidate(CGXCellRange(nRow, 0, nRow, pGrid->GetHeaderCols()));
  if ((nWhich == 0 || nWhich == 1) && props.m_bMarkColHeader && bColOnScreen)
    invalidate(CGXCellRange(0, nCol, pGrid->GetHeaderRows(), nCol));
}

// Gathers the current cell, the header sizes, the marking properties and the resize state into one
// structure and leaves the decision to GXIsHeaderCellMarked. A missing control, grid, param or
// properties object counts as not marked.
BOOL CGXGridMarkEditHeaderImp::IsHeaderCellMarked(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, int nUnused) {
  (void)nUnused;
  CGXGridCore* pGrid = pControl != nullptr ? pControl->Grid() : nullptr;
  CGXGridParam* pParam = pGrid != nullptr ? pGrid->GetParam() : nullptr;
  if (pParam == nullptr || pParam->GetProperties() == nullptr)
    return FALSE;
  GXHEADERMARKSTATE state;
  state.bCurrentCell = pGrid->GetActiveCell(state.nCurrentRow, state.nCurrentCol);
  state.nHeaderRows = pGrid->GetHeaderRows();
  state.nHeaderCols = pGrid->GetHeaderCols();
  state.bMarkRowHeader = pParam->GetProperties()->m_bMarkRowHeader;
  state.bMarkColHeader = pParam->GetProperties()->m_bMarkColHeader;
  state.bSpecialMode3 = pParam->HasSpecialMode(3);
  pGrid->GetUserResizeState(state.nResizing, state.nResizeIndex);
  state.wRowResize = pParam->m_nAllowResizeRow;
  state.wColResize = pParam->m_nAllowResizeCol;
  // Starts as the single cell and grows to the whole span, so the decision can take a spanned
  // header cell as one.
  CGXCellRange block(nRow, nCol, nRow, nCol);
  pGrid->ExpandToSpannedCells(block);
  return GXIsHeaderCellMarked(state, nRow, nCol, block);
}
