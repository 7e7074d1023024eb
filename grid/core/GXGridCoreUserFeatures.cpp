// The engine's side of the selecting, resizing, frame, covered-cell and merged-cell features
// (GXGridUserFeatureImps.h): owning the feature objects and the lookups that drawing and the
// other features share.
// Not for: what the features do (grid/features).
#include "GXGridCore.h"
#include "GXOwnedImp.h"

#include <algorithm>

// Puts the user-interface and spanned-cell features behind owned pointers, which the setters
// exchange through ReplaceOwned and FreeUserFeatureImps clears together. Resize steps go straight
// to their feature, while drag steps first turn a single target line into a row and column pair
// and then call the grid's OnSelDrag operations. Drawing and other features ask here for the area
// a cell spans, with covered cells taking precedence over merged and floating ones. Without the
// feature, the lookups answer FALSE or null, so callers need no check of their own.
void CGXGridCore::SetUserSelectRangeImp(CGXAbstractGridUserSelectRangeImp* pImp) {
  ReplaceOwned(m_pUserSelectRangeImp, pImp);
}
void CGXGridCore::SetUserDragSelectRangeImp(CGXAbstractGridUserDragSelectRangeImp* pImp) {
  ReplaceOwned(m_pUserDragSelectRangeImp, pImp);
}
void CGXGridCore::SetUserResizeCellsImp(CGXAbstractGridUserResizeCellsImp* pImp) {
  ReplaceOwned(m_pUserResizeCellsImp, pImp);
}
void CGXGridCore::SetExcelLikeFrameImp(CGXAbstractGridExcelLikeFrameImp* pImp) {
  ReplaceOwned(m_pExcelLikeFrameImp, pImp);
}
void CGXGridCore::HideExcelLikeFrame() {
  if (m_pExcelLikeFrameImp != nullptr)
    m_pExcelLikeFrameImp->HideFrame(this);
}
BOOL CGXGridCore::ShowExcelLikeFrame(BOOL bOff, BOOL bHint) {
  return m_pExcelLikeFrameImp != nullptr && m_pExcelLikeFrameImp->ShowFrame(this, bOff, bHint);
}
// Returns the former state so that the caller can put it back. Locks are not counted: a stored
// value of 3 is answered as TRUE and comes back as 1 when restored.
BOOL CGXGridCore::ExchangeScrollbarLock(BOOL bLock) {
  const BOOL bOld = m_nLockScroll != 0;
  m_nLockScroll = bLock ? 1 : 0;
  return bOld;
}
// The caller is expected to keep the returned mode and pass it back when its own drawing is done.
int CGXGridCore::ExchangeDrawMode(int nMode) {
  const int nOld = m_nDrawMode;
  m_nDrawMode = nMode;
  return nOld;
}

BOOL CGXGridCore::StartResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind) {
  return m_pUserResizeCellsImp != nullptr && m_pUserResizeCellsImp->StartResize(this, nRow, nCol, nKind);
}
// The cell and the kind are ignored: the feature gets them in StartResizeTrack, and from then on
// just the new size is passed.
void CGXGridCore::MoveResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind, int nSize) {
  (void)nRow, (void)nCol, (void)nKind;
  if (m_pUserResizeCellsImp != nullptr)
    m_pUserResizeCellsImp->MoveResize(this, nSize);
}
BOOL CGXGridCore::EndResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind, int nSize) {
  (void)nRow, (void)nCol, (void)nKind;
  return m_pUserResizeCellsImp != nullptr && m_pUserResizeCellsImp->EndResize(this, nSize);
}
void CGXGridCore::CancelResizeTrack() {
  if (m_pUserResizeCellsImp != nullptr)
    m_pUserResizeCellsImp->CancelResize(this);
}
// The drag's steps go through the engine's overridable drag operations, with the target put on the
// axis of the drag under way.
BOOL CGXGridCore::StartDragRows(ROWCOL nRow, ROWCOL nCol) { return OnSelDragStart(nRow, nCol); }
void CGXGridCore::ShowDragTarget(ROWCOL nTarget) {
  // Kind 2 is a drag of rows; any other kind is treated as one of columns. The axis not dragged
  // gets 0, so target 7 becomes row 7, column 0 for rows and row 0, column 7 for columns.
  const BOOL bRows = m_userTrack.nDragMoveKind == 2;
  OnSelDragMove(m_userTrack.nDragFirst, m_userTrack.nDragLast, bRows ? nTarget : 0, bRows ? 0 : nTarget);
}
BOOL CGXGridCore::DropDraggedRows(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) {
  // The lines come from the caller but the axis still comes from m_userTrack, so the drag kind
  // must not be reset before the drop.
  const BOOL bRows = m_userTrack.nDragMoveKind == 2;
  return OnSelDragDrop(nFirst, nLast, bRows ? nTarget : 0, bRows ? 0 : nTarget);
}
void CGXGridCore::CancelDragRows() { OnSelDragCancel(); }

// The constructor switches the frame off and keeps the answer, which the destructor passes back as
// bOff, so leaving the scope by any path restores it. The grid must outlive the guard, which holds
// a plain pointer to it.
ExcelLikeFrameGuard::ExcelLikeFrameGuard(CGXGridCore* pGrid)
    : m_pGrid(pGrid), m_bSaved(pGrid->ShowExcelLikeFrame(TRUE, TRUE)) {}
ExcelLikeFrameGuard::~ExcelLikeFrameGuard() { m_pGrid->ShowExcelLikeFrame(m_bSaved, TRUE); }

void CGXGridCore::SetCoveredCellsImp(CGXAbstractGridCoveredCellsImp* pImp) {
  ReplaceOwned(m_pCoveredCellsImp, pImp);
}
void CGXGridCore::SetMergeCellsImp(CGXAbstractGridMergeCellsImp* pImp) { ReplaceOwned(m_pMergeCellsImp, pImp); }
void CGXGridCore::SetFloatCellsImp(CGXAbstractGridFloatCellsImp* pImp) { ReplaceOwned(m_pFloatCellsImp, pImp); }
void CGXGridCore::SetOldDrawingImp(CGXAbstractGridOldDrawingImp* pImp) { ReplaceOwned(m_pOldDrawingImp, pImp); }

// Clearing goes through the same setters as replacing, so each pointer is null afterwards and a
// second call finds nothing left to release. It covers the eight features set in this file, not
// the engine's other ones.
void CGXGridCore::FreeUserFeatureImps() {
  SetUserSelectRangeImp(nullptr);
  SetUserResizeCellsImp(nullptr);
  SetUserDragSelectRangeImp(nullptr);
  SetExcelLikeFrameImp(nullptr);
  SetCoveredCellsImp(nullptr);
  SetMergeCellsImp(nullptr);
  SetFloatCellsImp(nullptr);
  SetOldDrawingImp(nullptr);
}

BOOL CGXGridCore::GetSpannedCellsRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const {
  // Covered cells are asked first, and an answer there ends the search before merged or floating
  // cells are looked at.
  if (GetCoveredCellsRange(nRow, nCol, range))
    return TRUE;
  // The merged and floating lookups are not const, hence the cast.
  CGXGridCore* pThis = const_cast<CGXGridCore*>(this);
  // A separate range takes their results, so that a failed lookup cannot leave a partial answer in
  // the caller's range.
  CGXCellRange span;
  if (pThis->GetMergedCells(nRow, nCol, span, -1) != nullptr || pThis->GetFloatedCells(nRow, nCol, span) != nullptr) {
    range = span;
    return TRUE;
  }
  return FALSE;
}

CGXCellRange* CGXGridCore::GetMergedCells(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int nDirection) {
  // The returned pointer, not the content of range, tells whether the cell is merged.
  return m_pMergeCellsImp != nullptr ? m_pMergeCellsImp->GetMergedCells(this, nRow, nCol, range, nDirection)
                                     : nullptr;
}

BOOL CGXGridCore::CanFloatCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) {
  return m_pFloatCellsImp != nullptr && m_pFloatCellsImp->CanFloatCell(this, nRow, nCol, style, nDirection);
}

BOOL CGXGridCore::CanMergeCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) {
  return m_pMergeCellsImp != nullptr && m_pMergeCellsImp->CanMergeCell(this, nRow, nCol, style, nDirection);
}

BOOL CGXGridCore::CanMergeStyles(const CGXStyle& first, const CGXStyle& second) {
  return m_pMergeCellsImp != nullptr && m_pMergeCellsImp->CanMergeStyles(first, second);
}

BOOL CGXGridCore::ExpandRangeToCovered(CGXCellRange& range) {
  return m_pCoveredCellsImp != nullptr && m_pCoveredCellsImp->ExpandRangeToCovered(this, range);
}

void CGXGridCore::SelectionChanged(const CGXCellRange* pRange, BOOL bDrag, BOOL bKey) {
  (void)pRange, (void)bDrag, (void)bKey;
  if (m_pParam == nullptr || !m_pParam->m_bHeaderMarking)
    return;
  // Which headers the change marks or unmarks is not known here: all of them are drawn again.
  const ROWCOL nHeaderRows = GetHeaderRows(), nHeaderCols = GetHeaderCols();
  // The test keeps the range from being inverted when there are no rows below the headers. With 10
  // rows and header counts of 0, the cells from row 1 to row 10 in column 0 are drawn.
  if (GetRowCount() > nHeaderRows)
    RedrawRowCol(CGXCellRange(nHeaderRows + 1, 0, GetRowCount(), nHeaderCols), GX_UPDATENOW);
  // Likewise for the column headers: 5 columns and header counts of 0 give row 0, columns 1 to 5.
  // The corner where both headers meet is in neither range.
  if (GetColCount() > nHeaderCols)
    RedrawRowCol(CGXCellRange(0, nHeaderCols + 1, nHeaderRows, GetColCount()), GX_UPDATENOW);
}

BOOL CGXGridCore::HasOwnRowHeight(ROWCOL nRow) const {
  LONG n;
  // Only the presence of an entry counts; the height found is discarded, so a stored height equal
  // to the default still answers TRUE.
  return m_pParam != nullptr && m_pParam->m_rowHeights.Lookup(nRow, n);
}

BOOL CGXGridCore::HasOwnColWidth(ROWCOL nCol) const {
  LONG n;
  return m_pParam != nullptr && m_pParam->m_colWidths.Lookup(nCol, n);
}
