// The engine's forwarders to the features that move cells in and out of a grid
// (GXGridExchangeImps.h): each hands its call on with this engine first, and answers FALSE, an
// empty text, or does nothing, without the feature.
// Not for: what the features do (grid/features).
#include "GXGridCore.h"
#include "GXOwnedImp.h"

// Holds the slots of the features for clipboard, text, styles, direct moves, clearing and filling,
// and works out which cells or rows a command applies to. The selection readers do their work
// here: they take the selection from the parameter object and can fall back to the active cell
// when nothing is selected. The rest tests one slot and passes the call on. Single-range calls are
// wrapped into a list and sent through the list version, so the feature sees one form of request.
// Output arguments stay unwritten when the slot is empty, so callers must check the answer first.
void CGXGridCore::SetCutPasteImp(CGXAbstractGridCutPasteImp* pImp) { ReplaceOwned(m_pCutPasteImp, pImp); }
void CGXGridCore::SetTextDataExchangeImp(CGXAbstractGridTextDataExchangeImp* pImp) {
  ReplaceOwned(m_pTextDataExchangeImp, pImp);
}
void CGXGridCore::SetStyleDataExchangeImp(CGXAbstractGridStyleDataExchangeImp* pImp) {
  ReplaceOwned(m_pStyleDataExchangeImp, pImp);
}
void CGXGridCore::SetDirectCopyMoveCellsImp(CGXAbstractGridDirectCopyMoveCellsImp* pImp) {
  ReplaceOwned(m_pDirectCopyMoveCellsImp, pImp);
}
void CGXGridCore::SetClearCellsImp(CGXAbstractGridClearCellsImp* pImp) { ReplaceOwned(m_pClearCellsImp, pImp); }
void CGXGridCore::SetExcelLikeFillImp(CGXAbstractGridExcelLikeFillImp* pImp) { ReplaceOwned(m_pExcelLikeFillImp, pImp); }

// Empties the slots by setting null through each Set method. The forwarders below test their slot
// at each call, so they can still be called afterwards and give their empty answers.
void CGXGridCore::FreeExchangeImps() {
  SetCutPasteImp(nullptr);
  SetTextDataExchangeImp(nullptr);
  SetStyleDataExchangeImp(nullptr);
  SetDirectCopyMoveCellsImp(nullptr);
  SetClearCellsImp(nullptr);
  SetExcelLikeFillImp(nullptr);
}

// Fills list with the selected ranges and answers whether there are any. With nothing selected,
// bCurrentCell TRUE and the active cell at row 4, column 2, the list holds the single range 4, 2,
// 4, 2. With bCurrentCell FALSE the same grid gives an empty list and FALSE.
BOOL CGXGridCore::GetSelectedRanges(CGXRangeList& list, BOOL bCurrentCell) const {
  // Clears what the caller left in the list. Without a parameter object nothing is assigned below,
  // and old ranges would otherwise pass for a selection.
  list.DeleteAll();
  if (m_pParam != nullptr)
    list = m_pParam->m_selection;
  // Left without a value until GetActiveCell fills them, so they may be read only after it has
  // answered true. The order of the conditions below ensures that.
  ROWCOL nRow, nCol;
  if (list.IsEmpty() && bCurrentCell && GetActiveCell(nRow, nCol))
    list.AddRange(CGXCellRange(nRow, nCol, nRow, nCol));
  return !list.IsEmpty();
}

// The two arrays run in parallel: span i goes from starts[i] to ends[i], both ends included.
// Selected rows 2 to 4 and row 7 come out as starts 2, 7 and ends 4, 7.
BOOL CGXGridCore::GetSelectedRowRanges(CDWordArray& starts, CDWordArray& ends, BOOL bAll, BOOL bCurrentCell) const {
  starts.RemoveAll();
  ends.RemoveAll();
  // Without a parameter object there are no spans, and the arrays stay empty from the clearing
  // above. The active cell can still supply a row.
  const int nSpans =
      m_pParam != nullptr ? m_pParam->m_selection.GetRowSpans(GetRowCount(), starts, ends, bAll) : 0;
  ROWCOL nRow, nCol;
  // The active cell counts only when the selection gave no span, so it is never added to an
  // existing selection.
  if (nSpans == 0 && bCurrentCell && GetActiveCell(nRow, nCol)) {
    starts.Add(nRow);
    ends.Add(nRow);
    // TRUE is 1 and so agrees with the one span just added.
    return TRUE;
  }
  // This is the number of spans, not a plain TRUE or FALSE. Test it for nonzero; a comparison with
  // TRUE fails for two spans.
  return nSpans;
}

// Lists each row of the spans one by one and answers how many were added. Spans 2 to 4 and 7 to 7
// give the rows 2, 3, 4, 7 and the answer 4. The list takes its order from the spans, and a large
// selection makes it equally large.
ROWCOL CGXGridCore::GetSelectedRows(CDWordArray& rows, BOOL bAll, BOOL bCurrentCell) const {
  rows.RemoveAll();
  CDWordArray starts, ends;
  // The result is not needed, because the size of starts tells the number of spans, including the
  // one that stands for the active cell.
  GetSelectedRowRanges(starts, ends, bAll, bCurrentCell);
  ROWCOL nRows = 0;
  for (int i = 0; i < starts.GetSize(); ++i) {
    // Counted up to the span's end without stepping past it, so a span that ends on the last
    // possible row does not wrap round.
    for (ROWCOL nRow = starts[i]; nRow <= ends[i]; ++nRow) {
      rows.Add(nRow);
      ++nRows;
      if (nRow == ends[i])
        break;
    }
  }
  return nRows;
}

// Reads the text from the control of the active cell, not from the stored cell. The text is
// emptied first, so without a control the caller gets an empty string rather than its old
// contents.
void CGXGridCore::GetActiveCellControlText(CString& sText) {
  sText.Empty();
  if (CGXControl* pControl = GetActiveCellControl())
    pControl->GetCurrentText(sText);
}

// --- cut, copy and paste ------------------------------------------------------------------------------

BOOL CGXGridCore::CanCopy() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->CanCopy(this); }
BOOL CGXGridCore::Copy() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->Copy(this); }
BOOL CGXGridCore::CopyRanges(const CGXRangeList& list) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->CopyRanges(this, list);
}
// Builds a list of one range, so that a single range takes the same way as a whole selection.
BOOL CGXGridCore::CopyRange(const CGXCellRange& range) {
  CGXRangeList list;
  list.AddRange(range);
  return CopyRanges(list);
}
BOOL CGXGridCore::CopyTextToClipboard(const CGXRangeList& list) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->CopyTextToClipboard(this, list);
}
BOOL CGXGridCore::CopyStylesToClipboard(const CGXRangeList& list, BOOL bComposed) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->CopyStylesToClipboard(this, list, bComposed);
}
BOOL CGXGridCore::CanCut() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->CanCut(this); }
BOOL CGXGridCore::Cut() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->Cut(this); }
BOOL CGXGridCore::CutRanges(const CGXRangeList& list, BOOL bStyles) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->CutRanges(this, list, bStyles);
}
BOOL CGXGridCore::CutRange(const CGXCellRange& range, BOOL bStyles) {
  CGXRangeList list;
  list.AddRange(range);
  return CutRanges(list, bStyles);
}
BOOL CGXGridCore::CanPaste() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->CanPaste(this); }
BOOL CGXGridCore::HasPastableFormat() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->HasPastableFormat(this); }
BOOL CGXGridCore::Paste() { return m_pCutPasteImp != nullptr && m_pCutPasteImp->Paste(this); }
BOOL CGXGridCore::PasteCopiedCells(const CGXCellRange& target) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->PasteCopiedCells(this, target);
}
BOOL CGXGridCore::PasteFromClipboard(const CGXCellRange& target) {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->PasteFromClipboard(this, target);
}
BOOL CGXGridCore::ConfirmSizeMismatch() {
  return m_pCutPasteImp != nullptr && m_pCutPasteImp->ConfirmSizeMismatch(this);
}

// --- text and styles exchange -------------------------------------------------------------------------

BOOL CGXGridCore::CopyTextToFile(CFile& file, const CGXRangeList& list) {
  return m_pTextDataExchangeImp != nullptr && m_pTextDataExchangeImp->CopyTextToFile(this, file, list);
}
// An empty result can stand for an empty cell as well as for the absence of the feature.
CString CGXGridCore::GetCellTextForCopy(ROWCOL nRow, ROWCOL nCol) {
  return m_pTextDataExchangeImp != nullptr ? m_pTextDataExchangeImp->GetCellTextForCopy(this, nRow, nCol) : CString();
}
// The buffer is char text in any build, not LPCTSTR, and nSize gives its length. A Unicode build
// must not pass a CString's buffer here.
BOOL CGXGridCore::PasteTextFromBuffer(const char* pszText, DWORD nSize, const CGXCellRange& target) {
  return m_pTextDataExchangeImp != nullptr && m_pTextDataExchangeImp->PasteTextFromBuffer(this, pszText, nSize, target);
}
BOOL CGXGridCore::StoreCellTextForPaste(ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags,
                                        const CGXStyle* pStyle) {
  return m_pTextDataExchangeImp != nullptr &&
         m_pTextDataExchangeImp->StoreCellTextForPaste(this, nRow, nCol, sText, flags, pStyle);
}
// nRows and nCols are set by the feature alone. Without it they keep what the caller had in them,
// so read them only after a TRUE.
BOOL CGXGridCore::CalcBufferDimension(const char* pszText, DWORD nSize, ROWCOL& nRows, ROWCOL& nCols) {
  return m_pTextDataExchangeImp != nullptr &&
         m_pTextDataExchangeImp->CalcBufferDimension(this, pszText, nSize, nRows, nCols);
}
BOOL CGXGridCore::CopyStylesToArchive(CArchive& ar, const CGXRangeList& list, BOOL bComposed) {
  return m_pStyleDataExchangeImp != nullptr && m_pStyleDataExchangeImp->CopyStylesToArchive(this, ar, list, bComposed);
}
// Without the feature style is left as it was passed, so FALSE must not be followed by a use of
// its contents.
BOOL CGXGridCore::GetStyleForCopy(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, BOOL bComposed) {
  return m_pStyleDataExchangeImp != nullptr &&
         m_pStyleDataExchangeImp->GetStyleForCopy(this, nRow, nCol, style, bComposed);
}
BOOL CGXGridCore::PasteStylesFromArchive(CArchive& ar, const CGXCellRange& target, BOOL bNoQuestion) {
  return m_pStyleDataExchangeImp != nullptr &&
         m_pStyleDataExchangeImp->PasteStylesFromArchive(this, ar, target, bNoQuestion);
}

// --- direct copy and move, clearing, fill ---------------------------------------------------------------

BOOL CGXGridCore::CopyCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, UINT flags) {
  return m_pDirectCopyMoveCellsImp != nullptr && m_pDirectCopyMoveCellsImp->CopyCells(this, range, nRow, nCol, flags);
}
BOOL CGXGridCore::StoreCopyCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol) {
  return m_pDirectCopyMoveCellsImp != nullptr && m_pDirectCopyMoveCellsImp->StoreCopyCells(this, range, nRow, nCol);
}
// Without the feature *ppUndoInfo is not written. A caller that later uses or deletes the undo
// object should set its pointer to null before the call.
BOOL CGXGridCore::MoveCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo, UINT flags,
                            int nCmdMode) {
  return m_pDirectCopyMoveCellsImp != nullptr &&
         m_pDirectCopyMoveCellsImp->MoveCells(this, range, nRow, nCol, ppUndoInfo, flags, nCmdMode);
}
// Passes bCreateUndoInfo on as well, but the undo pointer follows the same rule as in MoveCells:
// it stays unwritten without the feature.
BOOL CGXGridCore::StoreMoveCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo,
                                 BOOL bCreateUndoInfo, int nCmdMode) {
  return m_pDirectCopyMoveCellsImp != nullptr &&
         m_pDirectCopyMoveCellsImp->StoreMoveCells(this, range, nRow, nCol, ppUndoInfo, bCreateUndoInfo, nCmdMode);
}
BOOL CGXGridCore::CanClearCells() { return m_pClearCellsImp != nullptr && m_pClearCellsImp->CanClearCells(this); }
BOOL CGXGridCore::ClearSelectedCells(BOOL bStyles) {
  return m_pClearCellsImp != nullptr && m_pClearCellsImp->ClearSelectedCells(this, bStyles);
}
BOOL CGXGridCore::ClearCells(const CGXRangeList& list, BOOL bStyles) {
  return m_pClearCellsImp != nullptr && m_pClearCellsImp->ClearCells(this, list, bStyles);
}
// The order of the ranges changes on the way: callers give the target first, the feature takes the
// source first. Both have the same type, so the compiler will not notice a mix-up.
void CGXGridCore::FillCells(const CGXCellRange& target, const CGXCellRange& source) {
  if (m_pExcelLikeFillImp != nullptr)
    m_pExcelLikeFillImp->FillCells(this, source, target);
}
void CGXGridCore::SelectFilledRange(const CGXCellRange& range) {
  if (m_pExcelLikeFillImp != nullptr)
    m_pExcelLikeFillImp->SelectFilledRange(this, range);
}
