// The styles exchange format (GXStyleDataExchangeImp.h).
#include "GXStyleDataExchangeImp.h"

#include "GXGridState.h"
#include "GXLongOperationImp.h"
#include "GXSerializeImp.h"

#include <algorithm>
#include <set>

namespace {

const char* const kCopyingText = "Copying internal format ...";
const char* const kPastingText = "Pasting data from clipboard...";
const char* const kPasteUndoText = "Paste.";

struct ArchiveStylesMap {
  const CGXStylesMap* pOld;
  explicit ArchiveStylesMap(const CGXStylesMap* pMap) : pOld(GXSetArchiveStylesMap(pMap)) {}
  ~ArchiveStylesMap() { GXSetArchiveStylesMap(pOld); }
};

void FreeStyles(CObArray& styles) {
  for (int i = 0; i < styles.GetSize(); ++i)
    delete styles[i];
  styles.RemoveAll();
}

// Frees what a damaged array holds: every object once, never the array through itself.
void FreeForeignArray(CObArray* pArray) {
  std::set<CObject*> objects;
  for (int i = 0; i < pArray->GetSize(); ++i)
    if (pArray->GetAt(i) != nullptr && pArray->GetAt(i) != pArray)
      objects.insert(pArray->GetAt(i));
  for (CObject* p : objects)
    delete p;
  delete pArray;
}

}  // namespace

BOOL GXReadStylesBlock(CArchive& ar, DWORD& nRows, DWORD& nCols, CObArray& styles) {
  styles.RemoveAll();
  CObArray* pArray = nullptr;
  try {
    ar >> nRows >> nCols;
    pArray = static_cast<CObArray*>(ar.ReadNewObject(RUNTIME_CLASS(CObArray)));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  if (pArray == nullptr)
    return FALSE;
  // Another program's block may name any object, or one object twice: only distinct styles, one
  // per cell of the block, are taken.
  std::set<CObject*> seen;
  BOOL bValid = (unsigned long long)nRows * nCols == (unsigned long long)pArray->GetSize();
  for (int i = 0; bValid && i < pArray->GetSize(); ++i) {
    CObject* p = pArray->GetAt(i);
    if (p != nullptr && (p == pArray || !p->IsKindOf(RUNTIME_CLASS(CGXStyle)) || !seen.insert(p).second))
      bValid = FALSE;
  }
  if (!bValid) {
    FreeForeignArray(pArray);
    return FALSE;
  }
  styles.Copy(*pArray);
  delete pArray;
  return TRUE;
}

BOOL CGXGridStyleDataExchangeImp::GetStyleForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXStyle& style,
                                                  BOOL bComposed) {
  if (bComposed)
    return pGrid->ComposeStyleRowCol(nRow, nCol, style), TRUE;
  const int nType = (pGrid->m_nClipboardFlags & GX_CLIPVALUEKIND) != 0 ? pGrid->GetStoreValueKind() : 0;
  return pGrid->GetStyleRowCol(nRow, nCol, style, CGXStyle::modeCopy, nType);
}

BOOL CGXGridStyleDataExchangeImp::CopyStylesToArchive(CGXGridCore* pGrid, CArchive& ar, const CGXRangeList& list,
                                                      BOOL bComposed) {
  CDWordArray rowFirsts, rowLasts, colFirsts, colLasts;
  list.GetRowSpans(pGrid->GetRowCount(), rowFirsts, rowLasts, TRUE);
  list.GetColSpans(pGrid->GetColCount(), colFirsts, colLasts, TRUE);
  unsigned long long nRows = 0, nCols = 0;
  for (int i = 0; i < rowFirsts.GetSize(); ++i)
    nRows += (unsigned long long)rowLasts[i] - rowFirsts[i] + 1;
  for (int i = 0; i < colFirsts.GetSize(); ++i)
    nCols += (unsigned long long)colLasts[i] - colFirsts[i] + 1;
  if (nRows * nCols >= 0x3FFFFFFF || nRows > 0x7FFF || nCols > 0x7FFF)
    AfxThrowMemoryException();

  CGXLongOperation op;
  op.SetStatusText(kCopyingText);
  CGXGridParam* pParam = pGrid->GetParam();
  ArchiveStylesMap scope(pParam != nullptr ? pParam->GetStylesMap() : nullptr);
  ar << (DWORD)nRows << (DWORD)nCols;
  CObArray array;
  array.SetSize((int)(nRows * nCols));
  struct Owner {
    CObArray& a;
    ~Owner() { FreeStyles(a); }
  } owner{array};
  int nIndex = 0;
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  for (int rs = 0; rs < rowFirsts.GetSize(); ++rs)
    for (ROWCOL r = rowFirsts[rs]; r <= rowLasts[rs]; ++r)
      for (int cs = 0; cs < colFirsts.GetSize(); ++cs)
        for (ROWCOL c = colFirsts[cs]; c <= colLasts[cs]; ++c) {
          CGXStyle* pStyle = new CGXStyle;
          if (pGrid->GetStyleForCopy(r, c, *pStyle, bComposed))
            array.SetAt(nIndex, pStyle);
          else
            delete pStyle;
          ++nIndex;
          if (pLong->nTextLevelLimit == -1 || pLong->nLevel - 1 <= pLong->nTextLevelLimit)
            pLong->nPercent = (int)std::min<unsigned long long>(100, (unsigned long long)nIndex * 100 /
                                                                        std::max<unsigned long long>(1, nRows * nCols));
          BOOL bAbort = FALSE;
          if (op.CheckAbort(&bAbort) && bAbort)
            AfxThrowUserException();
        }
  BOOL bAbort = FALSE;
  if (op.CheckAbort(&bAbort) && bAbort)
    return FALSE;
  ar << &array;
  pGrid->m_nLastCopyRows = (ROWCOL)nRows;
  pGrid->m_nLastCopyCols = (ROWCOL)nCols;
  return TRUE;
}

BOOL CGXGridStyleDataExchangeImp::PasteStylesFromArchive(CGXGridCore* pGrid, CArchive& ar, const CGXCellRange& target,
                                                         BOOL bNoQuestion) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || !target.IsValid())
    return FALSE;
  ArchiveStylesMap scope(pParam->GetStylesMap());
  DWORD nRows = 0, nCols = 0;
  CObArray styles;
  if (!GXReadStylesBlock(ar, nRows, nCols, styles))
    return FALSE;
  struct Owner {
    CObArray& a;
    ~Owner() { FreeStyles(a); }
  } owner{styles};
  if (nRows == 0 || nCols == 0)
    return FALSE;
  ROWCOL nBottom = target.top + nRows - 1, nRight = target.left + nCols - 1;
  if (!bNoQuestion && (nBottom != target.bottom || nRight != target.right) && !pGrid->ConfirmSizeMismatch())
    return FALSE;

  pGrid->BeginTrans(kPasteUndoText);
  CGXLongOperation op;
  op.SetStatusText(kPastingText);
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  pLong->bRollbackOffered = TRUE;
  pLong->bRollbackRequested = FALSE;
  pGrid->CommitCurrentCell(TRUE, 2, TRUE);
  const DWORD flags = pGrid->m_nClipboardFlags;
  if (nBottom > pGrid->GetRowCount() &&
      ((flags & GX_CLIPNOADDROWS) != 0 || !pGrid->SetRowCount(nBottom, GX_UPDATENOW)))
    nBottom = pGrid->GetRowCount();
  CObArray kept;
  const CObArray* pStore = &styles;
  if (nRight > pGrid->GetColCount() &&
      ((flags & GX_CLIPNOADDCOLS) != 0 || !pGrid->SetColCount(nRight, GX_UPDATENOW))) {
    nRight = pGrid->GetColCount();
    // Row by row, only the cells that lie within the grid's columns.
    for (DWORD r = 0; r < nRows; ++r)
      for (DWORD c = 0; c < nCols && target.left + c <= nRight; ++c)
        kept.Add(styles[(int)(r * nCols + c)]);
    pStore = &kept;
  }
  BOOL bOk = target.top <= nBottom && target.left <= nRight && target.top <= pGrid->GetRowCount() &&
             target.left <= pGrid->GetColCount();
  if (bOk)
    bOk = pGrid->SetStyleRangeEx(CGXCellRange(target.top, target.left, nBottom, nRight), nullptr, CGXStyle::modeCopy,
                                 pGrid->GetStoreValueKind(), pStore, GX_UPDATENOW, gxDo);
  if (!bOk || pLong->bRollbackRequested)
    pGrid->Rollback();
  else
    pGrid->CommitTrans();
  return bOk;
}
