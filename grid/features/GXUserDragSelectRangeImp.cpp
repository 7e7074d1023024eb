// Dragging selected rows and columns (GXUserDragSelectRangeImp.h).
#include "GXUserDragSelectRangeImp.h"

#include <algorithm>

namespace {

// Carries a header drag of selected whole lines from the press to the move that ends it.
// ButtonDown, MouseMove and ButtonUp turn mouse input into engine calls (OnSelDragStart,
// OnSelDragMove, OnSelDragDrop), while StartDrag, ShowDropTarget and Drop work on the state kept
// in m_userTrack. StartDrag has to fill in the kind and the block before the other steps read
// them. Rows and columns share one path: in the row and column pair passed along, the side that is
// not dragged is 0.
enum { kCols = 1, kRows = 2 };
enum : UINT { kCursorDrag = 20194, kCursorNoDrop = 20208 };

// The selected whole rows (columns) that hold line n; null when there are none or the whole
// table is selected.
const CGXCellRange* SelectedBlockAt(const CGXRangeList& list, BOOL bRows, ROWCOL n) {
  // The walk goes on after a hit, because a whole-table range further down the list still has to
  // turn the answer into null. Of several blocks holding n the last one wins.
  const CGXCellRange* pHit = nullptr;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* r = list.GetRangeAt(pos);
    // Moved on before the checks, so that the continue below cannot stay on the same range.
    list.GetNext(pos);
    if (!r->IsValid())
      continue;
    if (r->IsTable())
      return nullptr;
    if (bRows ? r->IsRows() && n >= r->top && n <= r->bottom : r->IsCols() && n >= r->left && n <= r->right)
      pHit = r;
  }
  return pHit;
}

// The drag is over: the hold-back switches off, the cursor back, the drag line gone.
void EndDragFeedback(CGXGridCore* pGrid) {
  GXUserTrackState& t = pGrid->m_userTrack;
  // The kind and the block stay in place, since Drop reads the kind after this call;
  // bDragMoveActive is left to ButtonUp and CancelDrag.
  t.bHoldBack = FALSE;
  t.nDragCursor = 0;
  if (CGXResizeLinePainter* pPainter = GXGetResizeLinePainter())
    pPainter->DestroyDragLine(pGrid);
}

}  // namespace

BOOL CGXGridUserDragSelectRangeImp::ButtonDown(CGXGridCore* pGrid, UINT nFlags, ROWCOL nRow, ROWCOL nCol) {
  // The start asks about the keys itself, as the engine recorded them at this press.
  (void)nFlags;
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return FALSE;
  const ROWCOL H = pGrid->GetHeaderRows(), V = pGrid->GetHeaderCols();
  // A press in the corner, where both header areas meet, is neither and starts no drag.
  const BOOL bColHeader = nRow <= H && nCol > V, bRowHeader = nCol <= V && nRow > H;
  if (!bColHeader && !bRowHeader)
    return FALSE;
  // The click must be on a selected whole row (column), and the table must not be all selected.
  if (SelectedBlockAt(p->m_selection, bRowHeader, bRowHeader ? nRow : nCol) == nullptr ||
      (bColHeader ? !p->IsColDragEnabled() : !p->IsRowDragEnabled()))
    return FALSE;
  GXUserTrackState& t = pGrid->m_userTrack;
  // Set before the start is announced and taken back when it is refused, so a refused press leaves
  // neither an active drag nor a mouse captured here.
  t.bDragMoveActive = TRUE;
  if (!pGrid->OnSelDragStart(bRowHeader ? nRow : 0, bRowHeader ? 0 : nCol)) {
    t.bDragMoveActive = FALSE;
    return FALSE;
  }
  pGrid->WndSetCapture(TRUE);
  return TRUE;
}

BOOL CGXGridUserDragSelectRangeImp::StartDrag(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || (nRow == 0 && nCol == 0))
    return FALSE;
  // A row number other than 0 decides for rows, whatever nCol holds.
  const BOOL bRows = nRow != 0;
  const CGXCellRange* pBlock = SelectedBlockAt(p->m_selection, bRows, bRows ? nRow : nCol);
  if (pBlock == nullptr)
    return FALSE;
  // The keys count as they were when the button went down.
  const UINT nFlags = pGrid->GetButtonFlags();
  const BOOL bOk = bRows ? pGrid->CanDragRows(pBlock->top, pBlock->bottom, nFlags)
                         : pGrid->CanDragCols(pBlock->left, pBlock->right, nFlags);
  if (!bOk)
    return FALSE;
  GXUserTrackState& t = pGrid->m_userTrack;
  t.nDragMoveKind = bRows ? kRows : kCols;
  t.nDragFirst = bRows ? pBlock->top : pBlock->left;
  t.nDragLast = bRows ? pBlock->bottom : pBlock->right;
  // Starting from the pressed line, ShowDropTarget draws nothing until the target differs from it.
  t.nDragTarget = std::max<ROWCOL>(bRows ? nRow : nCol, 1);
  t.nDragCursor = kCursorDrag;
  t.bHoldBack = TRUE;
  return TRUE;
}

ROWCOL CGXGridUserDragSelectRangeImp::TargetAt(CGXGridCore* pGrid, CPoint point, BOOL bRows) {
  const int i = bRows ? pGrid->CalcClientRowFromY(point.y) : pGrid->CalcClientColFromX(point.x);
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  if (i < 0)
    return (bRows ? point.y : point.x) < 0 ? 1 : nCount + 1;
  return std::max<ROWCOL>(bRows ? pGrid->GetRow((ROWCOL)i) : pGrid->GetCol((ROWCOL)i), 1);
}

CRect CGXGridUserDragSelectRangeImp::DropLineRect(CGXGridCore* pGrid, ROWCOL nTarget, BOOL bRows) {
  const CRect grid = pGrid->GetGridRect();
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  // The edge: the target's leading edge while it is on the window, else the end of the last
  // visible line.
  int nEdge;
  const ROWCOL nLast = bRows ? pGrid->GetLastVisibleRow() : pGrid->GetLastVisibleCol();
  // Count + 1 is not a real line, so it is not looked up; -1 stands for no index and sends the
  // mark to the last visible line's end.
  const ROWCOL nIndex = nTarget <= nCount ? (bRows ? pGrid->RowToVisibleIndex(nTarget) : pGrid->ColToVisibleIndex(nTarget))
                                          : (ROWCOL)-1;
  const ROWCOL nLastIndex = bRows ? pGrid->RowToVisibleIndex(nLast) : pGrid->ColToVisibleIndex(nLast);
  if (nTarget <= nCount && nIndex != (ROWCOL)-1 && nIndex <= nLastIndex) {
    nEdge = bRows ? pGrid->CalcTopFromClientRow(nIndex) : pGrid->CalcLeftFromClientCol(nIndex);
  } else {
    nEdge = bRows ? pGrid->CalcTopFromClientRow(nLastIndex) + pGrid->GetRowHeight(nLast)
                  : pGrid->CalcLeftFromClientCol(nLastIndex) + pGrid->GetColWidth(nLast);
  }
  // The mark takes the pixel before nEdge, so nEdge stays at least one past the grid's start: with
  // grid.top 0, an edge of 0 becomes 1 and the mark covers pixel 0.
  nEdge = std::max(nEdge, bRows ? (int)grid.top + 1 : (int)grid.left + 1);
  nEdge = std::min(nEdge, bRows ? (int)grid.bottom : (int)grid.right);
  // Across: to the end of the last visible line of the other side.
  const ROWCOL nOther = bRows ? pGrid->GetLastVisibleCol() : pGrid->GetLastVisibleRow();
  int nEnd = bRows ? pGrid->CalcLeftFromClientCol(pGrid->ColToVisibleIndex(nOther)) + pGrid->GetColWidth(nOther)
                   : pGrid->CalcTopFromClientRow(pGrid->RowToVisibleIndex(nOther)) + pGrid->GetRowHeight(nOther);
  nEnd = std::min(nEnd, bRows ? (int)grid.right : (int)grid.bottom);
  if (bRows)
    return CRect(grid.left, nEdge - 1, std::max((int)grid.left, nEnd), nEdge);
  return CRect(nEdge - 1, grid.top, nEdge, std::max((int)grid.top, nEnd));
}

void CGXGridUserDragSelectRangeImp::ShowDropTarget(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast,
                                                   ROWCOL nTargetRow, ROWCOL nTargetCol) {
  GXUserTrackState& t = pGrid->m_userTrack;
  const BOOL bRows = t.nDragMoveKind == kRows;
  const ROWCOL nTarget = bRows ? nTargetRow : nTargetCol;
  if (!t.bDragMoveActive || nTarget == t.nDragTarget)
    return;
  CGXResizeLinePainter* pPainter = GXGetResizeLinePainter();
  if (pPainter != nullptr)
    pPainter->HideDragLine(pGrid);
  t.nDragTarget = nTarget;
  const BOOL bOk = bRows ? pGrid->CanDropRows(nFirst, nLast, nTarget) : pGrid->CanDropCols(nFirst, nLast, nTarget);
  // A refused target changes only the cursor; the line is still shown there.
  t.nDragCursor = bOk ? kCursorDrag : kCursorNoDrop;
  if (pPainter != nullptr)
    pPainter->ShowDragLine(pGrid, DropLineRect(pGrid, nTarget, bRows));
}

BOOL CGXGridUserDragSelectRangeImp::MouseMove(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bDragMoveActive)
    return FALSE;
  const BOOL bRows = t.nDragMoveKind == kRows;
  const ROWCOL nTarget = TargetAt(pGrid, point, bRows);
  pGrid->OnSelDragMove(t.nDragFirst, t.nDragLast, bRows ? nTarget : 0, bRows ? 0 : nTarget);
  return TRUE;
}

BOOL CGXGridUserDragSelectRangeImp::ButtonUp(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  // Comes before the check, so the capture is given up even when no drag is running.
  pGrid->WndSetCapture(FALSE);
  if (!t.bDragMoveActive)
    return FALSE;
  const BOOL bRows = t.nDragMoveKind == kRows;
  const ROWCOL nTarget = TargetAt(pGrid, point, bRows);
  const BOOL bDone = pGrid->OnSelDragDrop(t.nDragFirst, t.nDragLast, bRows ? nTarget : 0, bRows ? 0 : nTarget);
  // Cleared only after the drop call, so the drag still counts as active while the engine handles
  // it.
  t.bDragMoveActive = FALSE;
  return bDone;
}

BOOL CGXGridUserDragSelectRangeImp::Drop(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) {
  GXUserTrackState& t = pGrid->m_userTrack;
  // Comes first, so that the refusals below also leave the line and the drag cursor taken down.
  EndDragFeedback(pGrid);
  const BOOL bRows = t.nDragMoveKind == kRows;
  if (nTarget == 0 || nLast < nFirst)
    return FALSE;
  if (!(bRows ? pGrid->CanDropRows(nFirst, nLast, nTarget) && pGrid->ApproveMoveRows(nFirst, nLast, nTarget)
              : pGrid->CanDropCols(nFirst, nLast, nTarget) && pGrid->ApproveMoveCols(nFirst, nLast, nTarget)))
    return FALSE;
  // Tested after the approvals, so a hook can refuse even a drop that moves nothing. For the block
  // 3 to 5, targets 3 to 6 end here.
  if (nTarget >= nFirst && nTarget <= nLast + 1)
    return TRUE;
  const ROWCOL nDest = nTarget < nFirst ? nTarget : nTarget - (nLast - nFirst) - 1;
  return bRows ? pGrid->MoveRows(nFirst, nLast, nDest) : pGrid->MoveCols(nFirst, nLast, nDest);
}

// Ends the drag without asking for a move.
void CGXGridUserDragSelectRangeImp::CancelDrag(CGXGridCore* pGrid) {
  EndDragFeedback(pGrid);
  pGrid->m_userTrack.bDragMoveActive = FALSE;
}
