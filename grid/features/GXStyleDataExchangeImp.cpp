// The styles exchange format (GXStyleDataExchangeImp.h).
#include "GXStyleDataExchangeImp.h"

#include "GXExchangeFeatures.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"
#include "GXSerializeImp.h"

#include <algorithm>
#include <set>

namespace {

// Writes a block of grid cells to an archive as two counts and one array of style objects, and
// applies such a block to a grid again. Copying resolves the range list to row and column spans,
// gathers one style per cell through GetStyleForCopy and stores the array in one go. Pasting reads
// and checks the whole block through GXReadStylesBlock before it touches the grid, then fits it to
// the grid's size and stores it inside one transaction. Both directions install the grid's styles
// map for the archive first, and both own the styles in a plain pointer array that a local guard
// empties.
const char* const kCopyingText = "Copying internal format ...";
const char* const kPastingText = "Pasting data from clipboard...";
const char* const kPasteUndoText = "Paste.";

// Installs a styles map for the length of a scope and puts the former one back in the destructor,
// so an exception or an early return restores it too, and nested scopes unwind in order.
struct ArchiveStylesMap {
  const CGXStylesMap* pOld;
  explicit ArchiveStylesMap(const CGXStylesMap* pMap) : pOld(GXSetArchiveStylesMap(pMap)) {}
  ~ArchiveStylesMap() { GXSetArchiveStylesMap(pOld); }
};

// Null elements are harmless to delete. The array is emptied afterwards so that no dead pointer
// stays in it.
void FreeStyles(CObArray& styles) {
  for (int i = 0; i < styles.GetSize(); ++i)
    delete styles[i];
  styles.RemoveAll();
}

// The array a styles block is read into owns what it holds until the block is accepted, so that
// a block that breaks off halfway leaves nothing behind. It frees every object once and never
// itself (a foreign block may name one object twice, or the array inside itself).
class StyleBlockArray : public CObArray {
 public:
  // Read as the object array's own form (a count, then the objects), but every element must be a
  // new style or null: nothing else is made, so nothing else has to be freed.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      CObArray::Serialize(ar);
      return;
    }
    const DWORD nCount = ar.ReadCount();
    // The limit is 32767 * 32767 = 1073676289, the largest block the copy writes; it also keeps
    // the count within the array's int index.
    if (nCount > 0x7FFFu * 0x7FFFu)
      AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    for (DWORD i = 0; i < nCount; ++i)
      Add(ar.ReadNewObject(RUNTIME_CLASS(CGXStyle)));
  }
  ~StyleBlockArray() override {
    // The set reduces repeated pointers to one, so each object is deleted once.
    std::set<CObject*> objects;
    for (int i = 0; i < GetSize(); ++i)
      if (GetAt(i) != nullptr && GetAt(i) != this)
        objects.insert(GetAt(i));
    for (CObject* p : objects)
      delete p;
  }
};

// Counts the arrays made during one read. StyleBlockArrayFactory sets it back to 0, so each block
// may have its first array again.
int g_nBlockArraysMade = 0;

// While a block is read, the one object array of the block is made as a StyleBlockArray; a second
// array (which no styles block holds) cannot be made at all.
CObject* CreateStyleBlockArray() { return g_nBlockArraysMade++ == 0 ? new StyleBlockArray : nullptr; }

// Replaces the creation function in the runtime class of CObArray, which is shared by the whole
// process, so the scope must stay as short as the read itself. The destructor restores the saved
// function.
struct StyleBlockArrayFactory {
  CObject* (*pfnOld)();
  StyleBlockArrayFactory() : pfnOld(RUNTIME_CLASS(CObArray)->m_pfnCreateObject) {
    g_nBlockArraysMade = 0;
    RUNTIME_CLASS(CObArray)->m_pfnCreateObject = &CreateStyleBlockArray;
  }
  ~StyleBlockArrayFactory() { RUNTIME_CLASS(CObArray)->m_pfnCreateObject = pfnOld; }
};

}  // namespace

BOOL GXReadStylesBlock(CArchive& ar, DWORD& nRows, DWORD& nCols, CObArray& styles) {
  styles.RemoveAll();
  CObject* pObject = nullptr;
  try {
    ar >> nRows >> nCols;
    // Declared inside the try block, so the normal creation function is back before the handler
    // runs.
    StyleBlockArrayFactory factory;
    pObject = ar.ReadNewObject(RUNTIME_CLASS(CObArray));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  // A null object ends up here as well: the cast gives null and the delete does nothing.
  auto* pArray = dynamic_cast<StyleBlockArray*>(pObject);
  if (pArray == nullptr) {
    delete pObject;
    return FALSE;
  }
  // Only distinct styles, one per cell of the block, are taken.
  std::set<CObject*> seen;
  // The product is formed in 64 bits. In 32 bits, 65536 rows by 65536 columns would wrap to 0 and
  // match an empty array.
  BOOL bValid = (unsigned long long)nRows * nCols == (unsigned long long)pArray->GetSize();
  for (int i = 0; bValid && i < pArray->GetSize(); ++i) {
    CObject* p = pArray->GetAt(i);
    if (p != nullptr && (p == pArray || !p->IsKindOf(RUNTIME_CLASS(CGXStyle)) || !seen.insert(p).second))
      bValid = FALSE;
  }
  if (bValid) {
    // Copies the pointers and then empties the source. Without RemoveAll the deletion below would
    // free the styles just handed to the caller.
    styles.Copy(*pArray);
    pArray->RemoveAll();
  }
  delete pArray;
  return bValid;
}

BOOL CGXGridStyleDataExchangeImp::GetStyleForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXStyle& style,
                                                  BOOL bComposed) {
  if (bComposed)
    return pGrid->ComposeStyleRowCol(nRow, nCol, style), TRUE;
  // Without the composed form only the cell's own stored style is asked for, and the result says
  // whether it has one. The clipboard flag decides whether the store's value kind or 0 is passed
  // along.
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
  // Either dimension alone can exceed the limit: 40000 rows by 1 column is refused although the
  // product is small. It is checked before anything is written to the archive.
  if (nRows * nCols >= 0x3FFFFFFF || nRows > 0x7FFF || nCols > 0x7FFF)
    AfxThrowMemoryException();

  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextCopyingInternal, kCopyingText));
  CGXGridParam* pParam = pGrid->GetParam();
  ArchiveStylesMap scope(pParam != nullptr ? pParam->GetStylesMap() : nullptr);
  ar << (DWORD)nRows << (DWORD)nCols;
  CObArray array;
  array.SetSize((int)(nRows * nCols));
  // Declared after the array, so it is destroyed first and frees the styles on every way out,
  // including the exceptions thrown in the loop.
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
          // Advances for a cell without a style too, so its slot stays null and the later cells
          // keep their places.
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
  // Only a completed copy records its size; an abort leaves the former values.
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
  // A block of 0 rows by 5 columns passes the size check with an empty array. It is stopped here
  // because nRows - 1 would wrap below.
  if (nRows == 0 || nCols == 0)
    return FALSE;
  // Both ends are inclusive: 4 rows pasted at row 3 end at row 6.
  ROWCOL nBottom = target.top + nRows - 1, nRight = target.left + nCols - 1;
  if (!bNoQuestion && (nBottom != target.bottom || nRight != target.right) && !pGrid->ConfirmSizeMismatch())
    return FALSE;

  pGrid->BeginTrans(GXExchangeText(gxTextPaste, kPasteUndoText));
  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextPasting, kPastingText));
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  pLong->bRollbackOffered = TRUE;
  pLong->bRollbackRequested = FALSE;
  // Runs after BeginTrans, so it falls within the paste's transaction.
  pGrid->CommitCurrentCell(TRUE, 2, TRUE);
  const DWORD flags = pGrid->m_nClipboardFlags;
  // Grows the grid unless the flag forbids it, otherwise cuts the block at the last row. The
  // styles lie row by row, so cutting rows off the end shifts no index of those that remain.
  if (nBottom > pGrid->GetRowCount() &&
      ((flags & GX_CLIPNOADDROWS) != 0 || !pGrid->SetRowCount(nBottom, GX_UPDATENOW)))
    nBottom = pGrid->GetRowCount();
  // Borrows pointers from styles, which still owns them, so kept must not be freed.
  CObArray kept;
  const CObArray* pStore = &styles;
  if (nRight > pGrid->GetColCount() &&
      ((flags & GX_CLIPNOADDCOLS) != 0 || !pGrid->SetColCount(nRight, GX_UPDATENOW))) {
    // Cutting columns does shift the indexes. A block of 2 rows by 3 columns at column 4 of a
    // 5-column grid keeps two cells per row, the indexes 0, 1, 3 and 4.
    nRight = pGrid->GetColCount();
    // Row by row, only the cells that lie within the grid's columns.
    for (DWORD r = 0; r < nRows; ++r)
      for (DWORD c = 0; c < nCols && target.left + c <= nRight; ++c)
        kept.Add(styles[(int)(r * nCols + c)]);
    pStore = &kept;
  }
  // After the cuts the target's corner may itself lie outside the grid, which leaves nothing to
  // store.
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
