// The engine's forwarders to the feature library's per-grid features (GXGridFeatureImps.h): each
// hands its call on with this engine first, and answers FALSE, or does nothing, without the feature.
// Not for: what the features do (grid/features).
#include "GXGridCore.h"

namespace {

template <class T>
void ReplaceOwned(T*& pField, T* pImp) {
  if (pImp == pField)
    return;
  delete pField;
  pField = pImp;
}

}  // namespace

void CGXGridCore::SetSortImp(CGXAbstractGridSortImp* pImp) { ReplaceOwned(m_pSortImp, pImp); }
void CGXGridCore::SetFindReplaceImp(CGXAbstractGridFindReplaceImp* pImp) { ReplaceOwned(m_pFindReplaceImp, pImp); }
void CGXGridCore::SetResizeToFitImp(CGXAbstractGridResizeToFitImp* pImp) { ReplaceOwned(m_pResizeToFitImp, pImp); }

void CGXGridCore::SetPrintImp(CGXAbstractGridPrintImp* pImp) { ReplaceOwned(m_pPrintImp, pImp); }

void CGXGridCore::FreeFeatureLibraryImps() {
  SetPrintImp(nullptr);
  SetSortImp(nullptr);
  SetFindReplaceImp(nullptr);
  SetResizeToFitImp(nullptr);
}

void CGXGridCore::SortRows(CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  if (m_pSortImp != nullptr)
    m_pSortImp->SortRows(this, range, keys, flags);
}

void CGXGridCore::SortCols(CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  if (m_pSortImp != nullptr)
    m_pSortImp->SortCols(this, range, keys, flags);
}

void CGXGridCore::SortLines(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) {
  SortBase(keys, lines);
}

BOOL CGXGridCore::StoreSortedRows(const CGXCellRange& range, const CDWordArray& order) {
  return SortRowsHelper3(range, order);
}

BOOL CGXGridCore::StoreSortedCols(const CGXCellRange& range, const CDWordArray& order) {
  return SortColsHelper3(range, order);
}

void CGXGridCore::UpdateAfterSortRows(const CGXCellRange& range, UINT flags, BOOL bHint) {
  SortRowsHelper4(range, flags, bHint);
}

void CGXGridCore::UpdateAfterSortCols(const CGXCellRange& range, UINT flags, BOOL bHint) {
  SortColsHelper4(range, flags, bHint);
}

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

void CGXGridCore::ReplaceText(LPCTSTR pszFind, BOOL bDown, BOOL bCase, LPCTSTR pszReplace) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->ReplaceText(this, pszFind, bDown, bCase, pszReplace);
}

void CGXGridCore::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase) {
  if (m_pFindReplaceImp != nullptr)
    m_pFindReplaceImp->ReplaceAll(this, pszFind, pszReplace, bCase);
}

BOOL CGXGridCore::FindInCells(ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect) {
  return m_pFindReplaceImp != nullptr && m_pFindReplaceImp->FindInCells(this, nRow, nCol, bSelect);
}

BOOL CGXGridCore::FindNextFromCurrentCell(BOOL bSelect) {
  return m_pFindReplaceImp != nullptr && m_pFindReplaceImp->FindNextFromCurrentCell(this, bSelect);
}

BOOL CGXGridCore::ResizeRowHeightsToFit(CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) {
  return m_pResizeToFitImp != nullptr && m_pResizeToFitImp->ResizeRowHeightsToFit(this, range, bResizeCoveredCells, flags);
}

BOOL CGXGridCore::ResizeColWidthsToFit(CGXCellRange range, BOOL bResizeCoveredCells, UINT flags) {
  return m_pResizeToFitImp != nullptr && m_pResizeToFitImp->ResizeColWidthsToFit(this, range, bResizeCoveredCells, flags);
}
