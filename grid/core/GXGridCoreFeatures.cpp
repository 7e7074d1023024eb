// The engine's forwarders to the feature library's per-grid features (GXGridFeatureImps.h): each
// hands its call on with this engine first, and answers FALSE, or does nothing, without the feature.
// Not for: what the features do (grid/features).
#include "GXGridCore.h"
#include "GXOwnedImp.h"

// Connects the engine with sorting, finding, fitting sizes, printing, range selection, the frame
// and the spans of cells. Most calls test one slot and go on to the feature, but the single steps
// of a sort take a detour through the sort helpers, which do the test themselves. The lookup of a
// cell's span asks the covered, merged and floating cells in turn and stops at the first hit.
// Printing uses one pages object, which passes from pagination through the single pages to the end
// call. Calls without a result give no sign when their feature is absent.
void CGXGridCore::SetSortImp(CGXAbstractGridSortImp* pImp) { ReplaceOwned(m_pSortImp, pImp); }
void CGXGridCore::SetFindReplaceImp(CGXAbstractGridFindReplaceImp* pImp) { ReplaceOwned(m_pFindReplaceImp, pImp); }
void CGXGridCore::SetResizeToFitImp(CGXAbstractGridResizeToFitImp* pImp) { ReplaceOwned(m_pResizeToFitImp, pImp); }

void CGXGridCore::SetPrintImp(CGXAbstractGridPrintImp* pImp) { ReplaceOwned(m_pPrintImp, pImp); }

// Empties four slots: print, sort, find and fit. The slots for range selection, the frame and the
// covered, merged and floating cells, also used below, are not touched by this call.
void CGXGridCore::FreeFeatureLibraryImps() {
  SetPrintImp(nullptr);
  SetSortImp(nullptr);
  SetFindReplaceImp(nullptr);
  SetResizeToFitImp(nullptr);
}

// The range is a copy, but keys is a plain reference, so the caller has to expect changes to its
// keys. Nothing is returned: without the feature the rows keep their order and the caller is not
// told.
void CGXGridCore::SortRows(CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  if (m_pSortImp != nullptr)
    m_pSortImp->SortRows(this, range, keys, flags);
}

void CGXGridCore::SortCols(CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  if (m_pSortImp != nullptr)
    m_pSortImp->SortCols(this, range, keys, flags);
}

// Goes through SortBase to the feature's SortLines. The vector holds pointers, and without the
// feature they stay in the order in which they came.
void CGXGridCore::SortLines(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) {
  SortBase(keys, lines);
}

// The numbers of the helpers stand for the steps of a sort: 1 gets the texts to compare, 2 moves
// the lines, 3 stores the new order and 4 updates the display. This is step 3, and it answers
// FALSE without the sort feature.
BOOL CGXGridCore::StoreSortedRows(const CGXCellRange& range, const CDWordArray& order) {
  return SortRowsHelper3(range, order);
}

BOOL CGXGridCore::StoreSortedCols(const CGXCellRange& range, const CDWordArray& order) {
  return SortColsHelper3(range, order);
}

// Returns nothing, so the display stays as it is when the sort slot is empty. There is no fallback
// to a full Redraw in this step.
void CGXGridCore::UpdateAfterSortRows(const CGXCellRange& range, UINT flags, BOOL bHint) {
  SortRowsHelper4(range, flags, bHint);
}

void CGXGridCore::UpdateAfterSortCols(const CGXCellRange& range, UINT flags, BOOL bHint) {
  SortColsHelper4(range, flags, bHint);
}

// texts is not cleared on this side. Without the sort feature it still holds what the caller put
// in, so pass an empty array.
void CGXGridCore::GetRowSortTexts(ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts) {
  SortRowsHelper1(nRow, keys, texts);
}

void CGXGridCore::GetColSortTexts(ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts) {
  SortColsHelper1(nCol, keys, texts);
}

BOOL CGXGridCore::SortByHeader(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
  return m_pSortImp != nullptr && m_pSortImp->SortByHeader(this, nRow, nCol, nFlags, point);
}

BOOL CGXGridCore::FindNext(LPCTSTR pszFind, BOOL bDown, BOOL bCase) {
  return m_pFindReplaceImp != nullptr && m_pFindReplaceImp->FindNext(this, pszFind, bDown, bCase);
}

// The search text comes first and the replacement last, with the two switches between them.
// ReplaceAll puts both texts side by side, so a swap there compiles without complaint.
void CGXGridCore::ReplaceText(LPCTSTR pszFind, BOOL bDown, BOOL bCase, LPCTSTR pszReplace) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->ReplaceText(this, pszFind, bDown, bCase, pszReplace);
}

void CGXGridCore::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->ReplaceAll(this, pszFind, pszReplace, bCase);
}

// nRow and nCol are references and keep their values without the feature. The answer tells whether
// they may be taken as a hit.
BOOL CGXGridCore::FindInCells(ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect) {
  return m_pFindReplaceImp != nullptr && m_pFindReplaceImp->FindInCells(this, nRow, nCol, bSelect);
}

BOOL CGXGridCore::FindNextFromCurrentCell(BOOL bSelect) {
  return m_pFindReplaceImp != nullptr && m_pFindReplaceImp->FindNextFromCurrentCell(this, bSelect);
}

// The range is a copy, so the caller's own range is not changed by the fitting. FALSE without the
// feature means that no height was touched.
BOOL CGXGridCore::ResizeRowHeightsToFit(CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) {
  return m_pResizeToFitImp != nullptr && m_pResizeToFitImp->ResizeRowHeightsToFit(this, range, bResizeCoveredCells, flags);
}

BOOL CGXGridCore::ResizeColWidthsToFit(CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) {
  return m_pResizeToFitImp != nullptr && m_pResizeToFitImp->ResizeColWidthsToFit(this, range, bResizeCoveredCells, flags);
}

// --- selection, frame, spans, find and printing --------------------------------------------------------

void CGXGridCore::SetSelectionRange(POSITION pos, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight) {
  if (m_pUserSelectRangeImp != nullptr)
    m_pUserSelectRangeImp->SetRangeCorners(this, pos, nTop, nLeft, nBottom, nRight);
}

BOOL CGXGridCore::ChangeRangeList(const CGXCellRange& range, BOOL bSelect) {
  return m_pUserSelectRangeImp != nullptr && m_pUserSelectRangeImp->ChangeRangeList(this, range, bSelect);
}

void CGXGridCore::DrawExcelLikeFramePart(CGXGridSurface& surface, const CRect& rect, const CRect& clip,
                                         BOOL bTopVisible, BOOL bLeftVisible, int nHandleKind, BOOL bHandleOnly) {
  if (m_pExcelLikeFrameImp != nullptr)
    m_pExcelLikeFrameImp->DrawFramePart(this, surface, rect, clip, bTopVisible, bLeftVisible, nHandleKind,
                                        bHandleOnly);
}

void CGXGridCore::DrawExcelLikeFrame(CGXGridSurface& surface, const CGXCellRange& range, int nHandleKind,
                                     BOOL bHandleOnly) {
  if (m_pExcelLikeFrameImp != nullptr)
    m_pExcelLikeFrameImp->DrawFrame(this, surface, range, nHandleKind, bHandleOnly);
}

void CGXGridCore::UpdateExcelLikeFrame(CGXGridSurface* pSurface, BOOL bErase, const CGXCellRange& range) {
  if (m_pExcelLikeFrameImp != nullptr)
    m_pExcelLikeFrameImp->UpdateFrame(this, pSurface, bErase, range);
}

// Asks about covered cells alone. A null answer says nothing about merged or floating spans, for
// which GetCoveredCellsRowCol is the wider question.
CGXCellRange* CGXGridCore::GetCoveringRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) {
  return m_pCoveredCellsImp != nullptr ? m_pCoveredCellsImp->GetCoveredRange(this, nRow, nCol, range) : nullptr;
}

BOOL CGXGridCore::StoreCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, BOOL bSet) {
  return m_pCoveredCellsImp != nullptr &&
         m_pCoveredCellsImp->StoreCoveredCellsRowCol(this, nTop, nLeft, nBottom, nRight, bSet);
}

void CGXGridCore::UpdateCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                                           BOOL bHint) {
  if (m_pCoveredCellsImp != nullptr)
    m_pCoveredCellsImp->UpdateCoveredCellsRowCol(this, nTop, nLeft, nBottom, nRight, flags, bHint);
}

// Finds the span around a cell whatever its kind. A cell inside a covered range gives that range,
// and the merged and floating cells are not asked. If there is no covered range, a merged one is
// taken next and a floating one last. A feature that is not attached drops out of the search, as
// its lookup answers null.
CGXCellRange* CGXGridCore::GetCoveredCellsRowCol(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) {
  // The lookups write to this local range, so the caller's range stays untouched when none of them
  // finds a span.
  CGXCellRange span;
  if (GetCoveringRange(nRow, nCol, span) != nullptr || GetMergedCells(nRow, nCol, span, -1) != nullptr ||
      GetFloatedCells(nRow, nCol, span) != nullptr) {
    range = span;
    // The address returned is that of the caller's own object, because span ends with this method.
    // The pointer is good for as long as the caller keeps range.
    return &range;
  }
  return nullptr;
}

// Hands out the pointer held by the parameter object. The caller only borrows it and must not
// delete it.
CObject* CGXGridCore::GetFloatCellsSpanData() const {
  if (m_pParam == nullptr)
    return nullptr;
  // Printing and the screen have separate entries, so the spans worked out for one do not replace
  // those of the other. The choice is made at each call, so a pointer fetched before printing
  // starts is not the one used during it.
  return m_pParam->m_pSpan[IsPrinting() ? CGXGridParam::spanFloatPrint : CGXGridParam::spanFloat];
}

// Passes the range to the feature's DelayFloatCells and gets nothing back. EvalFloatCellsInRange
// is the call that can report a changed range. UpdateFrozenCols and UpdateZoom give (ROWCOL)-1 as
// the last column when they go to the feature directly.
void CGXGridCore::RefreshFloatCells(const CGXCellRange& range, ROWCOL nMaxCol) {
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->DelayFloatCells(this, range, nMaxCol);
}

// pChanged is not written without the feature, so it may be read only after a TRUE.
BOOL CGXGridCore::EvalFloatCellsInRange(const CGXCellRange& range, CGXCellRange* pChanged) {
  return m_pFloatCellsImp != nullptr && m_pFloatCellsImp->EvalFloatCells(this, range, pChanged);
}

CGXCellRange* CGXGridCore::GetFloatedCells(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) {
  return m_pFloatCellsImp != nullptr ? m_pFloatCellsImp->GetFloatedCells(this, nRow, nCol, range) : nullptr;
}

void CGXGridCore::RedrawFloatedRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                                     BOOL bHint) {
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->RedrawFloatedRange(this, nTop, nLeft, nBottom, nRight, flags, bHint);
}

// Changes the caller's range in place, or leaves it alone without the feature. It deals with
// floating cells only, so a caller that needs other spans too must also ask for those.
void CGXGridCore::ExpandRangeToFloated(CGXCellRange& range) {
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->ExpandRangeToFloated(this, range);
}

void CGXGridCore::DelayMergeCells(const CGXCellRange& range, ROWCOL nMaxRow, ROWCOL nMaxCol) {
  if (m_pMergeCellsImp != nullptr)
    m_pMergeCellsImp->DelayMergeCells(this, range, nMaxRow, nMaxCol);
}

// Works like EvalFloatCellsInRange for merged cells: FALSE without the feature, and pChanged left
// as it was.
BOOL CGXGridCore::EvalMergeCells(const CGXCellRange& range, CGXCellRange* pChanged) {
  return m_pMergeCellsImp != nullptr && m_pMergeCellsImp->EvalMergeCells(this, range, pChanged);
}

void CGXGridCore::RedrawMergedRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                                    BOOL bHint) {
  if (m_pMergeCellsImp != nullptr)
    m_pMergeCellsImp->RedrawMergedRange(this, nTop, nLeft, nBottom, nRight, flags, bHint);
}

void CGXGridCore::ExpandRangeToMerged(CGXCellRange& range) {
  if (m_pMergeCellsImp != nullptr)
    m_pMergeCellsImp->ExpandRangeToMerged(this, range);
}

// A FALSE leaves the merged spans as they were when the slot is empty. The direction comes before
// the cell, unlike in SetFloatedCells, which has none.
BOOL CGXGridCore::SpanMergedCells(int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol,
                                  UINT flags) {
  return m_pMergeCellsImp != nullptr &&
         m_pMergeCellsImp->SpanMergedCells(this, nDirection, nRow, nCol, nToRow, nToCol, flags);
}

BOOL CGXGridCore::SetFloatedCells(ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, UINT flags) {
  return m_pFloatCellsImp != nullptr && m_pFloatCellsImp->SetFloatedCells(this, nRow, nCol, nToRow, nToCol, flags);
}

// The old list must be a copy taken before the selection changed, as the feature needs both states
// to draw the difference. Without the feature nothing is drawn here, whereas UpdateInsertedRows
// falls back to a full Redraw.
void CGXGridCore::DrawSelectionChange(const CGXCellRange& range, const CGXRangeList& oldList, BOOL bUpdate) {
  if (m_pUserSelectRangeImp != nullptr)
    m_pUserSelectRangeImp->DrawSelectionChange(this, range, oldList, bUpdate);
}

void CGXGridCore::DrawRangeChange(const CGXCellRange& oldRange, const CGXCellRange& newRange) {
  if (m_pUserSelectRangeImp != nullptr)
    m_pUserSelectRangeImp->DrawRangeChange(this, oldRange, newRange);
}

void CGXGridCore::DrawAllSelected(BOOL bHint) {
  if (m_pUserSelectRangeImp != nullptr)
    m_pUserSelectRangeImp->DrawAllSelected(this, bHint);
}

BOOL CGXGridCore::CtrlClickHeader(ROWCOL nRow, ROWCOL nCol) {
  return m_pUserSelectRangeImp != nullptr && m_pUserSelectRangeImp->CtrlClickHeader(this, nRow, nCol);
}

void CGXGridCore::ShowFindReplaceDialog(BOOL bFindOnly) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->ShowFindReplaceDialog(this, bFindOnly);
}

// The engine does not look into pDialog. It passes the untyped pointer on, and the feature has to
// know what it points to.
void CGXGridCore::OnFindReplace(void* pDialog) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->OnFindReplace(this, pDialog);
}

// The engine's own answer to a search without a hit is a beep; the text looked for is not used.
void CGXGridCore::OnTextNotFound(LPCTSTR pszFind) {
  (void)pszFind;
  WndMessageBeep();
}

// The first of the print calls. The pages object given here has to go on to PrintGridPage and
// EndGridPrinting. Without the print feature the answer is FALSE and there are no pages to print.
BOOL CGXGridCore::PaginateGrid(const CRect& rectPage, BOOL bSelection, GXPrintPages& pages) {
  return m_pPrintImp != nullptr && m_pPrintImp->PaginateGrid(this, rectPage, bSelection, pages);
}

BOOL CGXGridCore::PrintGridPage(CGXGridSurface& surface, const CRect& rectPage, DWORD nPage, GXPrintPages& pages) {
  return m_pPrintImp != nullptr && m_pPrintImp->PrintGridPage(this, surface, rectPage, nPage, pages);
}

// Closes the work on the pages object. If the print slot is emptied between pagination and this
// call, the feature does not get to finish, so keep it attached until then.
void CGXGridCore::EndGridPrinting(GXPrintPages& pages) {
  if (m_pPrintImp != nullptr)
    m_pPrintImp->EndGridPrinting(this, pages);
}
