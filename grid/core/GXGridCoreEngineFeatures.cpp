// The engine's side of its engine features (GXGridEngineFeatureImps.h): attaching them, the repaint
// after rows or columns changed, header marks, hints, range names, dragging the selection and the
// moves of sorted data. Each forwarder hands its call on with this
// engine first and answers 0, or does nothing, without its feature.
// Not for: what the features do (GXOptimizedUpdateImp.h, GXHeaderMarks.h, grid/features).
#include "GXGridCore.h"
#include "GXOwnedImp.h"

#include "GXCalcSizeImp.h"
#include "GXDrawSpannedCellsImp.h"
#include "GXGridHideCellsImp.h"
#include "GXGridMoveRowsColsImp.h"
#include "GXHeaderMarks.h"
#include "GXOptimizedUpdateImp.h"

// Keeps the engine's optional features in one pointer slot each and routes calls through them. An
// Attach method fills an empty slot with the stock class, a Set method puts the caller's own
// object there or empties it with null, and FreeEngineFeatureImps empties the slots of this group.
// The forwarders test their slot at every call, so features can come and go while the grid lives.
// After a change of rows or columns the grid repaints itself first and then, when asked, tells
// other views through the hint feature. The moves of sorted data go through the sort helpers and
// so depend on the sort slot.
void CGXGridCore::AttachOptimizedUpdateImp() {
  // An occupied slot is left alone, so a feature set earlier survives and a second call allocates
  // nothing.
  if (m_pOptimizedUpdateImp == nullptr)
    m_pOptimizedUpdateImp = new CGXGridOptimizedUpdateImp;
}

void CGXGridCore::AttachMarkEditHeaderImp() {
  if (m_pMarkEditHeaderImp == nullptr)
    m_pMarkEditHeaderImp = new CGXGridMarkEditHeaderImp;
}

// Replaces whatever the slot holds, unlike the Attach method, which only fills an empty one. A
// caller's own feature therefore ends up in the slot whether it is set before or after the attach.
void CGXGridCore::SetOptimizedUpdateImp(CGXAbstractGridOptimizedUpdateImp* pImp) {
  ReplaceOwned(m_pOptimizedUpdateImp, pImp);
}
void CGXGridCore::SetMarkEditHeaderImp(CGXAbstractGridMarkEditHeaderImp* pImp) {
  ReplaceOwned(m_pMarkEditHeaderImp, pImp);
}
void CGXGridCore::SetUpdateHintImp(CGXAbstractGridUpdateHintImp* pImp) { ReplaceOwned(m_pUpdateHintImp, pImp); }
void CGXGridCore::SetRangeNameImp(CGXAbstractGridRangeNameImp* pImp) { ReplaceOwned(m_pRangeNameImp, pImp); }
void CGXGridCore::SetSpareYImp(CGXAbstractGridSpareYImp* pImp) { ReplaceOwned(m_pSpareYImp, pImp); }
void CGXGridCore::SetSpareZImp(CGXAbstractGridSpareZImp* pImp) { ReplaceOwned(m_pSpareZImp, pImp); }

// Goes through the Set methods with null, so each slot is emptied by the same helper that replaces
// it. A slot added to this group needs its line here too. The slots of the exchange features and
// of the feature library have their own Free methods.
void CGXGridCore::FreeEngineFeatureImps() {
  SetOptimizedUpdateImp(nullptr);
  SetMarkEditHeaderImp(nullptr);
  SetUpdateHintImp(nullptr);
  SetRangeNameImp(nullptr);
  SetSpareYImp(nullptr);
  SetSpareZImp(nullptr);
  SetHideCellsImp(nullptr);
  SetMoveRowsColsImp(nullptr);
  SetCalcSizeImp(nullptr);
  SetDrawSpannedCellsImp(nullptr);
}

// --- repaint after rows or columns changed -------------------------------------------------------------

void CGXGridCore::UpdateInsertedRows(ROWCOL nRow, ROWCOL nCount, UINT flags, BOOL bHint) {
  // The feature can limit the repaint to the part that moved. Without it the whole grid goes
  // through Redraw with the same flags, so the change still shows.
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateInsertedRows(this, nRow, nCount, flags);
  else
    Redraw(flags);
  // The hint follows the grid's own repaint and is skipped with bHint FALSE. The pointer is used
  // on the strength of IsSendingHints() alone, so that test must answer false while the hint slot
  // is empty.
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintInsertedRows(this, nRow, nCount, flags);
}

void CGXGridCore::UpdateInsertedCols(ROWCOL nCol, ROWCOL nCount, UINT flags, BOOL bHint) {
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateInsertedCols(this, nCol, nCount, flags);
  else
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintInsertedCols(this, nCol, nCount, flags);
}

// pOldHeights serves this grid's own repaint: the removed rows can no longer be asked for their
// heights. The array is not part of the hint, which carries just the two row numbers and the
// flags. The full Redraw does not need it either.
void CGXGridCore::UpdateRemovedRows(ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights, UINT flags, BOOL bHint) {
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateRemovedRows(this, nFrom, nTo, pOldHeights, flags);
  else
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintRemovedRows(this, nFrom, nTo, flags);
}

void CGXGridCore::UpdateRemovedCols(ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths, UINT flags, BOOL bHint) {
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateRemovedCols(this, nFrom, nTo, pOldWidths, flags);
  else
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintRemovedCols(this, nFrom, nTo, flags);
}

// Called after the new heights are in place, so the old ones have to come from the caller. Rows
// nFrom to nTo keep their numbers here, in contrast to an insert or a removal.
void CGXGridCore::UpdateChangedRowHeights(ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights, UINT flags,
                                          BOOL bHint) {
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateChangedRowHeights(this, nFrom, nTo, pOldHeights, flags);
  else
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintChangedRowHeights(this, nFrom, nTo, flags);
}

void CGXGridCore::UpdateChangedColWidths(ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths, UINT flags,
                                         BOOL bHint) {
  if (m_pOptimizedUpdateImp != nullptr)
    m_pOptimizedUpdateImp->UpdateChangedColWidths(this, nFrom, nTo, pOldWidths, flags);
  else
    Redraw(flags);
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintChangedColWidths(this, nFrom, nTo, flags);
}

// --- header marks -----------------------------------------------------------------------------------------

void CGXGridCore::MarkEditHeader(ROWCOL nRow, ROWCOL nCol, int nWhich, UINT flags) {
  // Marks are decoration, so there is no Redraw to fall back on: without the feature the call
  // leaves the screen as it is.
  if (m_pMarkEditHeaderImp != nullptr)
    m_pMarkEditHeaderImp->InvalidateHeaderMarks(this, nRow, nCol, nWhich, flags);
}

// The feature gets the control rather than the engine as its first argument, and the last argument
// is fixed at 0 here. Without the feature no header cell counts as marked.
BOOL CGXGridCore::IsHeaderCellMarked(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol) {
  return m_pMarkEditHeaderImp != nullptr && m_pMarkEditHeaderImp->IsHeaderCellMarked(pControl, nRow, nCol, 0);
}

// --- hints --------------------------------------------------------------------------------------------

void CGXGridCore::UpdateAllViews(void* pSender, LPARAM lHint, CObject* pHint) {
  // A grid without a document has no views to tell; a document grid overrides this.
  (void)pSender, (void)lHint, (void)pHint;
}

// FALSE can mean that no hints are being sent or that the feature itself declined. The order of
// the two tests matters, as the first one guards the pointer used by the second.
BOOL CGXGridCore::SendUpdateHint(CObject* pHint) {
  return IsSendingHints() && m_pUpdateHintImp->SendHint(this, pHint);
}

// --- range names ----------------------------------------------------------------------------------------

BOOL CGXGridCore::SetRangeName(LPCTSTR pszName, const CGXCellRange& range, CObject* pObject, UINT flags,
                               int nCmdMode) {
  // The caller gives pObject away with this call, whichever way it ends, and must not use or
  // delete it afterwards. A null pObject is fine here, since deleting null does nothing.
  if (m_pRangeNameImp == nullptr) {
    // The object would have gone to the feature: nobody else frees it.
    delete pObject;
    return FALSE;
  }
  return m_pRangeNameImp->SetRangeName(this, pszName, range, pObject, flags, nCmdMode);
}

// Without the feature pRange is not written, so the caller must look at the answer before using
// the range.
BOOL CGXGridCore::RangeNameOperation(LPCTSTR pszName, CGXCellRange* pRange) {
  return m_pRangeNameImp != nullptr && m_pRangeNameImp->RangeNameOperation(this, pszName, pRange);
}

BOOL CGXGridCore::DeleteRangeName(LPCTSTR pszName, UINT flags, int nCmdMode) {
  return m_pRangeNameImp != nullptr && m_pRangeNameImp->DeleteRangeName(this, pszName, flags, nCmdMode);
}

// --- the spare slots -----------------------------------------------------------------------------------

LONG_PTR CGXGridCore::SpareZOperationE(LPARAM a, LPARAM b) {
  // A 0 from here may be the feature's own answer or the sign of an empty slot. A caller that has
  // to tell them apart cannot do it from the result. The same holds for the other spare
  // operations.
  return m_pSpareZImp != nullptr ? m_pSpareZImp->OperationE(this, a, b) : 0;
}
LONG_PTR CGXGridCore::SpareZOperationF(LPARAM a, LPARAM b, LPARAM c, LPARAM d) {
  return m_pSpareZImp != nullptr ? m_pSpareZImp->OperationF(this, a, b, c, d) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationA(LPARAM a, LPARAM b, LPARAM c) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationA(this, a, b, c) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationB(LPARAM a) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationB(this, a) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationC(LPARAM a, LPARAM b, LPARAM c) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationC(this, a, b, c) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationD(LPARAM a, LPARAM b, LPARAM c, LPARAM d) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationD(this, a, b, c, d) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationE(LPARAM a, LPARAM b, LPARAM c, LPARAM d) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationE(this, a, b, c, d) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationF() { return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationF(this) : 0; }
LONG_PTR CGXGridCore::SpareYOperationG(LPARAM a, LPARAM b, LPARAM c, LPARAM d) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationG(this, a, b, c, d) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationH(LPARAM a, LPARAM b, LPARAM c, LPARAM d, LPARAM e) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationH(this, a, b, c, d, e) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationI(LPARAM a, LPARAM b, LPARAM c) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationI(this, a, b, c) : 0;
}
LONG_PTR CGXGridCore::SpareYOperationJ(LPARAM a, LPARAM b, LPARAM c, LPARAM d) {
  return m_pSpareYImp != nullptr ? m_pSpareYImp->OperationJ(this, a, b, c, d) : 0;
}

// --- sorted data ---------------------------------------------------------------------------------------

BOOL CGXGridCore::MoveDataRows(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode) {
  // SortRowsHelper2 checks the sort slot and calls MoveSortedRows on the feature. Without a sort
  // feature no row moves and the answer is FALSE.
  return SortRowsHelper2(range, order, flags, nCmdMode);
}

BOOL CGXGridCore::MoveDataCols(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode) {
  return SortColsHelper2(range, order, flags, nCmdMode);
}

// --- state the features read ----------------------------------------------------------------------------

void CGXGridCore::GetUserResizeState(int& nKind, ROWCOL& nIndex) const {
  // The kind is 1 for a row, 2 for a column and 0 when neither is being resized. With the mouse
  // state at mouseResizeCol and m_nResizeIndex at 5, the caller gets kind 2 and index 5.
  nKind = m_nMouseState == mouseResizeRow ? 1 : m_nMouseState == mouseResizeCol ? 2 : 0;
  // m_nResizeIndex may still hold the line of an earlier resize, so it is passed out only while
  // one is going on. Callers should test the kind, not the index.
  nIndex = nKind != 0 ? m_nResizeIndex : 0;
}

// Reads the covered ranges straight from the parameter object, so it works without the covered
// cells feature. Merged and floating spans are not looked at; ExpandRangeToMerged and
// ExpandRangeToFloated deal with those. For example, a range of rows 2 to 3 in column 2 that
// touches a span of rows 3 to 5 and columns 2 to 4 grows to rows 2 to 5 and columns 2 to 4.
void CGXGridCore::ExpandToSpannedCells(CGXCellRange& range) const {
  if (m_pParam == nullptr)
    return;
  for (POSITION pos = m_pParam->m_coveredCells.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* p = m_pParam->m_coveredCells.GetRangeAt(pos);
    // This moves pos on, so the range at pos has to be fetched before it. The loop header has no
    // step of its own and relies on this line to reach the end.
    m_pParam->m_coveredCells.GetNext(pos);
    // Receives the common part of the two ranges, of which only the yes or no of the intersection
    // is used.
    CGXCellRange cut;
    if (cut.IntersectRanges(*p, range))
      range.ExpandToCells(p->top, p->left, p->bottom, p->right);
  }
}

// --- hidden rows and columns, moving rows and columns ------------------------------------------------

void CGXGridCore::AttachHideCellsImp() {
  if (m_pHideCellsImp == nullptr)
    m_pHideCellsImp = new CGXGridHideCellsImp;
}

void CGXGridCore::SetHideCellsImp(CGXAbstractGridHideCellsImp* pImp) { ReplaceOwned(m_pHideCellsImp, pImp); }

// FALSE without the feature means that nothing was stored, so the row keeps its state.
BOOL CGXGridCore::StoreHideRow(ROWCOL nRow, BOOL bHide) {
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->StoreHideRow(this, nRow, bHide);
}

BOOL CGXGridCore::StoreHideCol(ROWCOL nCol, BOOL bHide) {
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->StoreHideCol(this, nCol, bHide);
}

void CGXGridCore::AttachMoveRowsColsImp() {
  if (m_pMoveRowsColsImp == nullptr)
    m_pMoveRowsColsImp = new CGXGridMoveRowsColsImp;
}

void CGXGridCore::SetMoveRowsColsImp(CGXAbstractGridMoveRowsColsImp* pImp) { ReplaceOwned(m_pMoveRowsColsImp, pImp); }

// Same rule as the other Attach methods: create the stock object only when the slot is empty.
void CGXGridCore::AttachCalcSizeImp() {
  if (m_pCalcSizeImp == nullptr)
    m_pCalcSizeImp = new CGXCalcSizeImp;
}

void CGXGridCore::SetCalcSizeImp(CGXAbstractCalcSizeImp* pImp) { ReplaceOwned(m_pCalcSizeImp, pImp); }

void CGXGridCore::AttachDrawSpannedCellsImp() {
  if (m_pDrawSpannedCellsImp == nullptr)
    m_pDrawSpannedCellsImp = new CGXDrawSpannedCellsImp;
}

void CGXGridCore::SetDrawSpannedCellsImp(CGXAbstractDrawSpannedCellsImp* pImp) {
  ReplaceOwned(m_pDrawSpannedCellsImp, pImp);
}
