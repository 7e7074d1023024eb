// The engine's hooks and small operations that sit between its larger steps (GXGridCore.h): the
// repaint after a count or frozen change, the sort and drag callbacks, the default sizes, the
// resize tracking, read-only and zoom changes, and the scrolling notifications.
#include "GXGridCore.h"

#include <algorithm>

// --- counts and frozen rows and columns ------------------------------------------------------------

void CGXGridCore::UpdateChangedRowCount(ROWCOL nOldCount, UINT flags, BOOL bHint) {
  (void)bHint;  // the update-hint feature carries no count of its own: the other views repaint
  UpdateChangedLineCount(gxRowAxis, nOldCount, flags);
}

void CGXGridCore::UpdateChangedColCount(ROWCOL nOldCount, UINT flags, BOOL bHint) {
  (void)bHint;
  UpdateChangedLineCount(gxColAxis, nOldCount, flags);
}

void CGXGridCore::UpdateChangedLineCount(GXAxis a, ROWCOL nOldCount, UINT flags) {
  const BOOL bRows = a == gxRowAxis;
  const ROWCOL nCount = bRows ? GetRowCount() : GetColCount();
  ResetVisibleCache();
  // An edit of a row (column) that no longer exists has nowhere to go.
  if (m_bActiveCell && (bRows ? m_nCurrentRow : m_nCurrentCol) > nCount)
    FlushCurrentCellEdit(FALSE);
  if (m_pParam == nullptr || m_pParam->m_bLockUpdate)
    return;
  if (!(flags & (GX_INVALIDATE | GX_UPDATENOW | GX_SMART)))
    return;
  UpdateScrollState(FALSE, FALSE);
  // Lines past the window are not walked to: nothing of them shows.
  const ROWCOL nFirst = std::min(nOldCount, nCount);
  if (!m_bInitDone || nFirst > (bRows ? GetLastVisibleRow() : GetLastVisibleCol()))
    return;
  const CRect rect = bRows ? GetRectBelowRow(nFirst) : GetRectRightOfCol(nFirst);
  if (!rect.IsRectEmpty()) {
    WndInvalidateRect(&rect, TRUE);
    if (flags & GX_UPDATENOW)
      WndUpdateWindow();
  }
}

void CGXGridCore::UpdateFrozenRows(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint) {
  (void)nOldHeader;
  const ROWCOL nFrozen = GetFrozenRows();
  m_nTopRow = std::max(m_nTopRow, nFrozen + 1);
  ResetVisibleCache();
  // The edited cell may now lie under the frozen lines: its window is hidden until it is drawn again.
  HideCurrentControl();
  // A merged span across the frozen boundary is cut there: the rows at the old and the new one
  // are merged anew.
  if (m_pMergeCellsImp != nullptr) {
    CGXCellRange rows;
    rows.SetRows(std::min(nOldFrozen, nFrozen), std::max(nOldFrozen, nFrozen) + 1);
    m_pMergeCellsImp->DelayMergeCells(this, rows, (ROWCOL)-1, (ROWCOL)-1);
  }
  if (m_pParam != nullptr && !m_pParam->m_bLockUpdate)
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintFrozenRows(this, nFrozen, GetHeaderRows(), flags);
}

void CGXGridCore::UpdateFrozenCols(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint) {
  (void)nOldHeader;
  const ROWCOL nFrozen = GetFrozenCols();
  m_nLeftCol = std::max(m_nLeftCol, nFrozen + 1);
  ResetVisibleCache();
  // The edited cell may now lie under the frozen lines: its window is hidden until it is drawn again.
  HideCurrentControl();
  // Merged and floating spans across the frozen boundary are cut there.
  CGXCellRange cols;
  cols.SetCols(std::min(nOldFrozen, nFrozen), std::max(nOldFrozen, nFrozen) + 1);
  if (m_pMergeCellsImp != nullptr)
    m_pMergeCellsImp->DelayMergeCells(this, cols, (ROWCOL)-1, (ROWCOL)-1);
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->DelayFloatCells(this, cols, (ROWCOL)-1);
  if (m_pParam != nullptr && !m_pParam->m_bLockUpdate)
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintFrozenCols(this, nFrozen, GetHeaderCols(), flags);
}

// --- the sort feature's steps ----------------------------------------------------------------------

void CGXGridCore::SortRowsHelper1(ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts) {
  if (m_pSortImp != nullptr)
    m_pSortImp->GetRowSortTexts(this, nRow, keys, texts);
}

BOOL CGXGridCore::SortRowsHelper2(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode) {
  return m_pSortImp != nullptr && m_pSortImp->MoveSortedRows(this, range, order, flags, nCmdMode);
}

BOOL CGXGridCore::SortRowsHelper3(const CGXCellRange& range, const CDWordArray& order) {
  return m_pSortImp != nullptr && m_pSortImp->StoreSortedRows(this, range, order);
}

void CGXGridCore::SortRowsHelper4(const CGXCellRange& range, UINT flags, BOOL bHint) {
  if (m_pSortImp != nullptr)
    m_pSortImp->UpdateAfterSortRows(this, range, flags, bHint);
}

void CGXGridCore::SortColsHelper1(ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts) {
  if (m_pSortImp != nullptr)
    m_pSortImp->GetColSortTexts(this, nCol, keys, texts);
}

BOOL CGXGridCore::SortColsHelper2(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode) {
  return m_pSortImp != nullptr && m_pSortImp->MoveSortedCols(this, range, order, flags, nCmdMode);
}

BOOL CGXGridCore::SortColsHelper3(const CGXCellRange& range, const CDWordArray& order) {
  return m_pSortImp != nullptr && m_pSortImp->StoreSortedCols(this, range, order);
}

void CGXGridCore::SortColsHelper4(const CGXCellRange& range, UINT flags, BOOL bHint) {
  if (m_pSortImp != nullptr)
    m_pSortImp->UpdateAfterSortCols(this, range, flags, bHint);
}

void CGXGridCore::SortBase(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) {
  if (m_pSortImp != nullptr)
    m_pSortImp->SortLines(this, keys, lines);
}

void CGXGridCore::SortBaseEx(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines, LPARAM a, LPARAM b,
                             LPARAM c) {
  (void)a;
  (void)b;
  (void)c;
  SortBase(keys, lines);
}

// --- dragging selected rows and columns ------------------------------------------------------------

BOOL CGXGridCore::OnSelDragStart(ROWCOL nRow, ROWCOL nCol) {
  return m_pUserDragSelectRangeImp != nullptr && m_pUserDragSelectRangeImp->StartDrag(this, nRow, nCol);
}

void CGXGridCore::OnSelDragMove(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) {
  if (m_pUserDragSelectRangeImp != nullptr)
    m_pUserDragSelectRangeImp->ShowDropTarget(this, nFirst, nLast, nTargetRow, nTargetCol);
}

BOOL CGXGridCore::OnSelDragDrop(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) {
  if (m_pUserDragSelectRangeImp == nullptr)
    return FALSE;
  // The feature knows from its drag which of the two targets is the line of the drop.
  const BOOL bRows = m_userTrack.nDragMoveKind == 2;
  return m_pUserDragSelectRangeImp->Drop(this, nFirst, nLast, bRows ? nTargetRow : nTargetCol);
}

void CGXGridCore::OnSelDragCancel() {
  if (m_pUserDragSelectRangeImp != nullptr)
    m_pUserDragSelectRangeImp->CancelDrag(this);
}

// --- default sizes and resize tracking -------------------------------------------------------------

BOOL CGXGridCore::SetDefaultRowHeightEx(int nHeight, UINT flags, int nCmdMode) {
  return SetDefaultLineSize(gxRowAxis, nHeight, flags, nCmdMode);
}

BOOL CGXGridCore::SetDefaultColWidthEx(int nWidth, UINT flags, int nCmdMode) {
  return SetDefaultLineSize(gxColAxis, nWidth, flags, nCmdMode);
}

ROWCOL CGXGridCore::GetResizeTrackingState() {
  if (m_pUserResizeCellsImp == nullptr || !m_userTrack.bResizeActive)
    return 0;
  return m_userTrack.nResizeKind == 1 ? m_userTrack.nResizeRow : m_userTrack.nResizeCol;
}

// The size reached is the distance from the fixed edge to where the boundary is drawn now.
void CGXGridCore::EndResizeTracking() {
  if (m_pUserResizeCellsImp != nullptr && m_userTrack.bResizeActive)
    m_pUserResizeCellsImp->EndResize(this, m_userTrack.nResizeLine - m_userTrack.nResizeFixedEdge);
}

// The feature has no step after its end of its own: a tracking that is still going is ended.
void CGXGridCore::FinishResizeTracking() { EndResizeTracking(); }

void CGXGridCore::CancelResizeTracking() {
  if (m_pUserResizeCellsImp != nullptr && m_userTrack.bResizeActive)
    m_pUserResizeCellsImp->CancelResize(this);
}

// --- read-only and zoom ----------------------------------------------------------------------------

void CGXGridCore::ChangeReadOnly(BOOL bReadOnly) {
  const BOOL bOld = IsReadOnly();
  if (m_pParam != nullptr)
    m_pParam->m_bReadOnly = bReadOnly;
  OnReadOnlyChanged(bOld, TRUE);
}

void CGXGridCore::OnReadOnlyChanged(BOOL bOldReadOnly, BOOL bBroadcast) {
  (void)bOldReadOnly;
  // The control was set up for the old state (an edit window that takes typing or not).
  if (m_bActiveCell && m_pCurrentControl != nullptr)
    m_pCurrentControl->Init(m_nCurrentRow, m_nCurrentCol);
  if (bBroadcast && IsSendingHints())
    m_pUpdateHintImp->HintUpdateReadOnly(this, IsReadOnly());
}

BOOL CGXGridCore::StoreZoom(int nPercent, BOOL bHint) {
  if (nPercent < 1 || nPercent > 1000)
    return FALSE;
  m_nZoom = nPercent;
  if (m_pParam != nullptr)
    m_pParam->m_nPercent = (DWORD)nPercent;
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintStoreZoom(this, nPercent);
  return TRUE;
}

void CGXGridCore::UpdateZoom(int nOldZoom, UINT flags, BOOL bHint) {
  FreeObjectCache();
  ComputeDefaultSizes();
  // Text floats as far as its width at the new zoom takes it.
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->DelayFloatCells(this, CGXCellRange().SetTable(), (ROWCOL)-1);
  if (m_pParam != nullptr && !m_pParam->m_bLockUpdate && nOldZoom != GetZoom())
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintUpdateZoom(this, nOldZoom, flags);
}

// --- covered cells and the undo menu ----------------------------------------------------------------

void CGXGridCore::WidenRangeByCoveredCells(CGXCellRange& range) {
  if (m_pCoveredCellsImp != nullptr)
    m_pCoveredCellsImp->ExpandRangeToCovered(this, range);
}

BOOL CGXGridCore::HandCommand(GXMENUITEMSTATE* pItem) {
  if (m_pUndoImp != nullptr)
    return m_pUndoImp->UpdateUndoMenuItem(this, pItem);
  if (pItem != nullptr)
    pItem->bEnabled = FALSE;
  return FALSE;
}

BOOL CGXGridCore::HandCommandEx(GXMENUITEMSTATE* pItem) {
  if (m_pUndoImp != nullptr)
    return m_pUndoImp->UpdateRedoMenuItem(this, pItem);
  if (pItem != nullptr)
    pItem->bEnabled = FALSE;
  return FALSE;
}

// --- scrolling --------------------------------------------------------------------------------------

BOOL CGXGridCore::ScrollRowsCols(int nDirection, ROWCOL nCount) {
  if (!DoScroll(nDirection, nCount))
    return FALSE;
  if (IsSendingHints() && m_pGridWnd != nullptr)
    m_pUpdateHintImp->HintScrollGrid(this, nDirection, nCount);
  return TRUE;
}

int CGXGridCore::LockScrollbars(int nLock) {
  const int nOld = m_nLockScroll;
  m_nLockScroll = nLock;
  if (nLock == 0)
    UpdateScrollState(TRUE, FALSE);
  return nOld;
}
