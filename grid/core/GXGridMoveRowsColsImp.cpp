// The move feature: the store step, the view step and the undoable operation over both.
#include "GXGridMoveRowsColsImp.h"
#include "GXGridUserFeatureImps.h"

#include "GXGridState.h"
#include "GXSpanCellPool.h"

#include <algorithm>

// Moves lines nFrom..nTo so that the first of them ends up at number nDest, with one
// implementation per step and the axis passed as an argument. The store step reorders the data and
// what is keyed by line number. The view step then follows the current cell and paints; it relies
// on sizes and a selection that have already moved, so it must run second. Move brackets the two
// in a transaction, reaches them through the grid's own methods and files the inverse move once
// both have run.
BOOL CGXGridMoveRowsColsImp::StoreMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) {
  return StoreMove(pGrid, gxRowAxis, nFrom, nTo, nDest, bForce);
}

BOOL CGXGridMoveRowsColsImp::StoreMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) {
  return StoreMove(pGrid, gxColAxis, nFrom, nTo, nDest, bForce);
}

void CGXGridMoveRowsColsImp::UpdateMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                                            BOOL bHint) {
  UpdateMove(pGrid, gxRowAxis, nFrom, nTo, nDest, flags, bHint);
}

void CGXGridMoveRowsColsImp::UpdateMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                                            BOOL bHint) {
  UpdateMove(pGrid, gxColAxis, nFrom, nTo, nDest, flags, bHint);
}

BOOL CGXGridMoveRowsColsImp::MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                                      int nCmdMode) {
  return Move(pGrid, gxRowAxis, nFrom, nTo, nDest, flags, nCmdMode);
}

BOOL CGXGridMoveRowsColsImp::MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                                      int nCmdMode) {
  return Move(pGrid, gxColAxis, nFrom, nTo, nDest, flags, nCmdMode);
}

namespace {

// The slots hold plain CObject pointers, so the cast gives null for an empty slot and for an
// object of another class alike; CutFrom and MoveIn then do nothing.
CGXSpanCellPool* SpanPool(CGXGridParam& p, int nSlot) { return dynamic_cast<CGXSpanCellPool*>(p.m_pSpan[nSlot]); }

// Drops every span of a pool from line n on (they are worked out anew).
void CutFrom(CGXSpanCellPool* pPool, GXAxis a, ROWCOL n) {
  if (pPool != nullptr)
    a == gxRowAxis ? pPool->RemoveRows(n, (ROWCOL)-2) : pPool->RemoveCols(n, (ROWCOL)-2);
}

void MoveIn(CGXSpanCellPool* pPool, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  if (pPool != nullptr)
    a == gxRowAxis ? pPool->MoveRows(nFrom, nTo, nDest) : pPool->MoveCols(nFrom, nTo, nDest);
}

// Lines n..last of the axis, every line of the other.
CGXCellRange LinesFrom(GXAxis a, ROWCOL n, ROWCOL nLast) {
  // The end is raised to n when nLast is smaller, which would otherwise give an inverted range: n
  // = 5 with nLast = 3 gives 5..5.
  CGXCellRange r;
  if (a == gxRowAxis)
    r.SetRows(n, std::max(n, nLast));
  else
    r.SetCols(n, std::max(n, nLast));
  return r;
}

}  // namespace

// The cell store is asked first because it may refuse, and nothing else is touched until it has
// accepted. With bForce the rest is moved even when the cell store refuses or there is none.
BOOL CGXGridMoveRowsColsImp::StoreMove(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest,
                                       BOOL bForce) {
  CGXGridParam* pParam = pGrid->GetParam();
  // A block moved onto its own place counts as a refusal, so Move rolls back and returns FALSE for
  // it. Read-only refuses only while m_bLockReadOnly is set as well. bForce lifts none of these
  // tests.
  if (nFrom == nDest || nTo < nFrom || pParam == nullptr || (pParam->m_bLockReadOnly && pGrid->IsReadOnly()))
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  if (CGXData* pData = pParam->GetData()) {
    if (!(bRows ? pData->MoveRows(nFrom, nTo, nDest) : pData->MoveCols(nFrom, nTo, nDest)) && !bForce)
      return FALSE;
  } else if (!bForce) {
    return FALSE;
  }
  pGrid->SetModified(TRUE);
  pGrid->FreeObjectCache();
  CGXGridParam& p = *pParam;
  // Hidden marks and sizes go by line number, so they take the same three arguments as the data;
  // otherwise a line would pick up the hidden state or size of the one that stood there before.
  if (CGXAbstractGridHideCellsImp* pHide = pGrid->GetHideCellsImp())
    bRows ? pHide->MoveRows(pGrid, nFrom, nTo, nDest) : pHide->MoveCols(pGrid, nFrom, nTo, nDest);
  (bRows ? p.m_rowHeights : p.m_colWidths).MoveKeys(nFrom, nTo, nDest);
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  if (bRows) {
    p.m_selection.MoveRows(nFrom, nTo, nDest, nCount);
    p.m_coveredCells.MoveRows(nFrom, nTo, nDest, nCount);
  } else {
    p.m_selection.MoveCols(nFrom, nTo, nDest, nCount);
    p.m_coveredCells.MoveCols(nFrom, nTo, nDest, nCount);
  }
  // The pool is refilled from the covered list, so this has to follow the list's own move.
  p.SyncCoveredCellPool();
  // Lines before this one keep their numbers, so cutting and refreshing can start here. Moving
  // 3..4 to 6 and moving 6..7 to 3 both start at 3.
  const ROWCOL nFirst = std::min(nFrom, nDest);
  const BOOL bPools = GXGetAppState()->m_pSpanCellPoolImp != nullptr;
  if (bPools && pGrid->GetFloatCellsMode() != 0) {
    // A float lies within one row: it moves with its row intact, but a column move breaks the
    // floats from the first moved column on.
    for (int nSlot : {CGXGridParam::spanFloat, CGXGridParam::spanFloatPrint}) {
      if (bRows)
        MoveIn(SpanPool(p, nSlot), a, nFrom, nTo, nDest);
      else
        CutFrom(SpanPool(p, nSlot), a, nFirst);
    }
    // Only a column move has cut floats that must be worked out again; after a row move the stores
    // have been renumbered instead.
    if (!bRows)
      pGrid->RefreshFloatCells(LinesFrom(a, nFirst, nCount));
  }
  if (bPools && pGrid->GetMergeCellsMode() != 0) {
    // The merges along the moved lines move with them; the ones across them are cut.
    const int nAlong = bRows ? CGXGridParam::spanMergeRows : CGXGridParam::spanMergeCols;
    const int nAcross = bRows ? CGXGridParam::spanMergeCols : CGXGridParam::spanMergeRows;
    // For a row move the by-columns store loses its spans from nFirst on, while the by-rows store
    // is renumbered. The range from nFirst to the last line is then handed to DelayMergeCells,
    // after both stores have been brought into line with the new order.
    CutFrom(SpanPool(p, nAcross), a, nFirst);
    MoveIn(SpanPool(p, nAlong), a, nFrom, nTo, nDest);
    pGrid->DelayMergeCells(LinesFrom(a, nFirst, nCount));
  }
  return TRUE;
}

namespace {

// Where a line of the moved block, or one shifted by it, lands.
ROWCOL MovedLine(ROWCOL i, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  const ROWCOL n = nTo - nFrom + 1;
  if (i >= nFrom && i <= nTo)
    return i - nFrom + nDest;
  // The upper bound includes the block's length because nDest is the block's final position, not
  // the line it is put in front of.
  if (nDest > nFrom && i > nTo && i < nDest + n)
    return i - n;
  if (nDest < nFrom && i >= nDest && i < nFrom)
    return i + n;
  return i;
}

}  // namespace

// m_bLockUpdate holds back only the painting: the current cell still follows its line and the hint
// is still sent, so neither is out of date when updating resumes.
void CGXGridMoveRowsColsImp::UpdateMove(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest,
                                        UINT flags, BOOL bHint) {
  CGXGridCore& g = *pGrid;
  CGXGridParam* pParam = g.GetParam();
  if (pParam == nullptr)
    return;
  const BOOL bRows = a == gxRowAxis;
  g.ResetVisibleCache();
  // AxisCurrent returns a reference, so the assignment changes the grid's own current line;
  // SyncCurrentLine has to come after it. The current line of the other axis is not affected by
  // the move.
  if (g.m_bActiveCell) {
    ROWCOL& nCurrent = g.AxisCurrent(a);
    nCurrent = MovedLine(nCurrent, nFrom, nTo, nDest);
    g.SyncCurrentLine(a);
  }
  // The list must hold a range before its tail is dereferenced. That range already has its new
  // line numbers from the store step.
  if (!pParam->m_selection.IsEmpty())
    g.UpdateExcelLikeFrame(nullptr, FALSE, *pParam->m_selection.GetRangeAt(pParam->m_selection.GetTailPosition()));
  if (!pParam->m_bLockUpdate) {
    // Only the lines from the first one that moved on change their place: that band is painted
    // again, unless frozen lines or spanned cells move (or a full redraw is asked for).
    const ROWCOL nFrozen = g.AxisFrozen(a);
    // The line, in the numbering before the move, that the block is put in front of. Moving 3..4
    // to 6 gives 8, and moving 6..7 to 3 gives 3.
    const ROWCOL nPlace = nDest > nFrom ? nDest + (nTo - nFrom + 1) : nDest;
    const ROWCOL nFirst = std::min(nFrom, nDest);
    const BOOL bFrozen = (nFrom != 0 && nFrom <= nFrozen) || (nTo != 0 && nTo <= nFrozen) ||
                         (nPlace != 0 && nPlace <= nFrozen) || (nDest != 0 && nDest <= nFrozen);
    // Painting just the band also needs GX_UPDATENOW or GX_SMART from the caller; flags with
    // neither lead to the full redraw.
    if ((flags & GX_INVALIDATE) || bFrozen || g.GetFloatCellsMode() != 0 || g.GetMergeCellsMode() != 0 ||
        !(flags & (GX_UPDATENOW | GX_SMART))) {
      g.Redraw(flags);
    } else {
      g.FreeObjectCache();
      const ROWCOL nOrigin = g.AxisOrigin(a);
      const CRect grid = g.GetGridRect();
      CRect band = grid;
      if (nFirst > nOrigin) {
        const int nStart = (bRows ? grid.top : grid.left) + (int)g.SumLineSizes(a, 0, nFrozen) +
                           (int)g.SumLineSizes(a, nOrigin, nFirst - 1, g.GridExtent(a) + 1);
        (bRows ? band.top : band.left) = std::min(nStart, bRows ? (int)grid.bottom : (int)grid.right);
      }
      // The start was clipped to the grid's edge, so a first changed line beyond the visible area
      // leaves an empty band and nothing to invalidate. The scroll state and the headers are still
      // brought up to date.
      if (!band.IsRectEmpty())
        g.WndInvalidateRect(&band, TRUE);
      if (flags & GX_UPDATENOW)
        g.WndUpdateWindow();
      g.UpdateScrollState(!(flags & GX_UPDATENOW), FALSE);
      if (bRows ? pParam->m_bRepaintRowHeaders : pParam->m_bRepaintColHeaders) {
        const ROWCOL nCount = g.AxisCount(a);
        g.RedrawRowCol(bRows ? CGXCellRange(nFirst, 0, nCount, 0) : CGXCellRange(0, nFirst, 0, nCount), flags);
      }
    }
  }
  if (bHint)
    SendMoveHint(pGrid, a, nFrom, nTo, nDest, flags);
}

// Only the three lowest flag bits travel with the hint: flags of 13 would be sent as 5.
void CGXGridMoveRowsColsImp::SendMoveHint(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest,
                                          UINT flags) {
  if (pGrid->IsSendingHints())
    a == gxRowAxis ? pGrid->GetUpdateHintImp()->HintMoveRows(pGrid, nFrom, nTo, nDest, flags & 7)
                   : pGrid->GetUpdateHintImp()->HintMoveCols(pGrid, nFrom, nTo, nDest, flags & 7);
}

// The refusals here come before BeginTrans and leave nothing to undo. Once a gxDo call has begun
// its transaction, each way out must close it, with Rollback if the store step refuses and
// CommitTrans at the end. Other command modes open no transaction here.
BOOL CGXGridMoveRowsColsImp::Move(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                                  int nCmdMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || nTo < nFrom || !pGrid->CommitCurrentCell())
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  ExcelLikeFrameGuard frameOff(pGrid);
  CGXLongOperation op;
  // A reference to the process-wide text, which outlives op, so the status text can be passed with
  // bCopy FALSE.
  const CString& sText = GXGetAppState()->m_sText[bRows ? gxTextMoveRows : gxTextMoveCols];
  op.SetStatusText(sText, FALSE);
  const BOOL bRecord = pGrid->IsRecordingUndo(nCmdMode);
  if (nCmdMode == gxDo) {
    pGrid->BeginTrans(sText);
    // A covered range whose anchor changes its place is put back by undo as it was: the reverse
    // commands are filed before the move's own, and the move repaints everything.
    CGXRangeList& covered = pParam->m_coveredCells;
    for (POSITION pos = covered.GetHeadPosition(); pos != nullptr; covered.GetNext(pos)) {
      const CGXCellRange r = *covered.GetRangeAt(pos);
      const ROWCOL t = bRows ? r.top : r.left;
      const BOOL bMoves = (t < nFrom && nDest <= t) || (t > nTo && t < nDest) ||
                          (t >= nFrom && t <= nTo && !(nDest >= nFrom && nDest <= nTo));
      if (!bMoves)
        continue;
      // The full range is filed first and its single anchor cell second, so a replay from the
      // newest command back sets the anchor cell before the full extent.
      if (bRecord) {
        CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
        pGrid->RecordCommand(pUndo->CreateSetCoveredCellsCmd(r.top, r.left, r.bottom, r.right), gxDo, 0, 0);
        pGrid->RecordCommand(pUndo->CreateSetCoveredCellsCmd(r.top, r.left, r.top, r.left), gxDo, 0, 0);
      }
      // Done even when nothing is recorded: GX_INVALIDATE sends UpdateMove to the full redraw
      // instead of the band.
      flags = (flags & ~(UINT)(GX_UPDATENOW | GX_SMART)) | GX_INVALIDATE;
    }
  }
  // The two steps go through the engine, so that a grid that changes one of them keeps the rest.
  if (!(bRows ? pGrid->StoreMoveRows(nFrom, nTo, nDest) : pGrid->StoreMoveCols(nFrom, nTo, nDest))) {
    if (nCmdMode == gxDo)
      pGrid->Rollback();
    return FALSE;
  }
  bRows ? pGrid->UpdateMoveRows(nFrom, nTo, nDest, flags) : pGrid->UpdateMoveCols(nFrom, nTo, nDest, flags);
  SendMoveHint(pGrid, a, nFrom, nTo, nDest, flags);
  if (bRecord) {
    // The inverse is the same kind of move with the ends swapped. After 3..4 went to 6 the block
    // stands at 6..7, so the command filed moves 6..7 to 3. It is filed under nCmdMode, not always
    // as gxDo.
    const ROWCOL nDestEnd = nDest + (nTo - nFrom);
    CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
    pGrid->RecordCommand(bRows ? pUndo->CreateMoveRowsCmd(nDest, nDestEnd, nFrom)
                               : pUndo->CreateMoveColsCmd(nDest, nDestEnd, nFrom),
                         nCmdMode, bRows ? nDest : pGrid->GetTopRow(), bRows ? pGrid->GetLeftCol() : nDest);
  }
  if (nCmdMode == gxDo)
    pGrid->CommitTrans();
  return TRUE;
}
