// Dragging selected rows and columns (GXUserDragSelectRangeImp.h).
#include "GXUserDragSelectRangeImp.h"

#include <algorithm>

namespace {

enum { kCols = 1, kRows = 2 };

}  // namespace

BOOL CGXGridUserDragSelectRangeImp::ButtonDown(CGXGridCore* pGrid, UINT nFlags, ROWCOL nRow, ROWCOL nCol) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return FALSE;
  const ROWCOL H = pGrid->GetHeaderRows(), V = pGrid->GetHeaderCols();
  const BOOL bColHeader = nRow <= H && nCol > V, bRowHeader = nCol <= V && nRow > H;
  if (!bColHeader && !bRowHeader)
    return FALSE;
  // The click must be on a selected whole row (column), and the table must not be all selected.
  const CGXRangeList& list = p->m_selection;
  const CGXCellRange* pHit = nullptr;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* r = list.GetRangeAt(pos);
    list.GetNext(pos);
    if (!r->IsValid())
      continue;
    if (r->IsTable())
      return FALSE;
    if (bColHeader && r->IsCols() && nCol >= r->left && nCol <= r->right)
      pHit = r;
    else if (bRowHeader && r->IsRows() && nRow >= r->top && nRow <= r->bottom)
      pHit = r;
  }
  if (pHit == nullptr || (bColHeader ? !p->IsColDragEnabled() : !p->IsRowDragEnabled()))
    return FALSE;
  const BOOL bOk = bRowHeader ? pGrid->CanDragRows(pHit->top, pHit->bottom, nFlags)
                              : pGrid->CanDragCols(pHit->left, pHit->right, nFlags);
  if (!bOk)
    return FALSE;
  GXUserTrackState& t = pGrid->m_userTrack;
  t.bDragMoveActive = TRUE;
  t.nDragMoveKind = bRowHeader ? kRows : kCols;
  t.nDragFirst = bRowHeader ? pHit->top : pHit->left;
  t.nDragLast = bRowHeader ? pHit->bottom : pHit->right;
  t.nDragTarget = std::max<ROWCOL>(bRowHeader ? nRow : nCol, 1);
  t.bHoldBack = TRUE;
  pGrid->WndSetCapture(TRUE);
  return TRUE;
}

ROWCOL CGXGridUserDragSelectRangeImp::TargetAt(CGXGridCore* pGrid, CPoint point, BOOL bRows) {
  const int i = bRows ? pGrid->CalcClientRowFromY(point.y) : pGrid->CalcClientColFromX(point.x);
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  if (i < 0)
    return (bRows ? point.y : point.x) < 0 ? 1 : nCount + 1;
  return std::max<ROWCOL>(bRows ? pGrid->GetRow((ROWCOL)i) : pGrid->GetCol((ROWCOL)i), 1);
}

BOOL CGXGridUserDragSelectRangeImp::MouseMove(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bDragMoveActive)
    return FALSE;
  t.nDragTarget = TargetAt(pGrid, point, t.nDragMoveKind == kRows);
  return TRUE;
}

BOOL CGXGridUserDragSelectRangeImp::ButtonUp(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  pGrid->WndSetCapture(FALSE);
  if (!t.bDragMoveActive)
    return FALSE;
  const ROWCOL nTarget = TargetAt(pGrid, point, t.nDragMoveKind == kRows);
  const BOOL bDone = Drop(pGrid, t.nDragFirst, t.nDragLast, nTarget);
  t.bDragMoveActive = FALSE;
  return bDone;
}

BOOL CGXGridUserDragSelectRangeImp::Drop(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) {
  GXUserTrackState& t = pGrid->m_userTrack;
  t.bHoldBack = FALSE;
  const BOOL bRows = t.nDragMoveKind == kRows;
  if (nTarget == 0 || nLast < nFirst)
    return FALSE;
  if (!(bRows ? pGrid->CanDropRows(nFirst, nLast, nTarget) : pGrid->CanDropCols(nFirst, nLast, nTarget)))
    return FALSE;
  if (nTarget >= nFirst && nTarget <= nLast + 1)
    return TRUE;
  const ROWCOL nDest = nTarget < nFirst ? nTarget : nTarget - (nLast - nFirst) - 1;
  return bRows ? pGrid->MoveRows(nFirst, nLast, nDest) : pGrid->MoveCols(nFirst, nLast, nDest);
}

void CGXGridUserDragSelectRangeImp::CancelDrag(CGXGridCore* pGrid) {
  GXUserTrackState& t = pGrid->m_userTrack;
  t.bHoldBack = FALSE;
  t.bDragMoveActive = FALSE;
}
