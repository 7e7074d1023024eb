// The cell store: storing and reading styles by cell, row and column, and inserting, removing
// and moving whole rows and columns.
#include "GXData.h"

#include "GXGridExchangeImps.h"
#include "GXGridState.h"

#include <algorithm>

namespace {

// The largest index the store grows an array to (the arrays are indexed by int).
const ROWCOL kMaxIndex = 0x7FFFFFFE;

// Turns a row or column number into an array index, throwing when it is too large. The limit
// leaves room for the size, which is index + 1: 0x7FFFFFFE + 1 still fits an int.
int ToIndex(ROWCOL n) {
  if (n > kMaxIndex)
    AfxThrowMemoryException();
  return (int)n;
}

}  // namespace

IMPLEMENT_SERIAL(CGXData, CObject, 0)

CGXData::CGXData() : m_pAppState(GXGetAppState()) {}

CGXData::~CGXData() {
  // Inside a destructor the virtual call reaches this class's FreeAll, so a derived store must
  // free its own data in its own destructor.
  FreeAll();
}

// The stored format belongs to the application-wide serialize feature; without it nothing is read
// or written.
void CGXData::Serialize(CArchive& ar) {
  if (CGXAbstractGridDocSerializeImp* p = GXGetAppState()->m_pGridDocSerializeImp)
    p->SerializeData(this, ar);
}

// Empties the three style arrays but leaves m_nRows and m_nCols as they are.
void CGXData::FreeAll() {
  m_cells.DeleteAll();
  m_rowStyles.DeleteAll();
  m_colStyles.DeleteAll();
}

// Copies the styles and counts only. The target keeps its own m_pAppState and scratch styles.
CGXData& CGXData::operator=(const CGXData& other) {
  if (&other == this)
    return *this;
  m_cells = other.m_cells;
  m_rowStyles = other.m_rowStyles;
  m_colStyles = other.m_colStyles;
  m_nRows = other.m_nRows;
  m_nCols = other.m_nCols;
  return *this;
}

void CGXData::InitParam(CObject*) {}
ROWCOL CGXData::GetRowCount() const { return m_nRows; }
ROWCOL CGXData::GetColCount() const { return m_nCols; }

// Works by inserting or removing at the end: going from 5 rows to 8 calls InsertRows(6, 3), and
// going back calls RemoveRows(6, 8), which takes the styles of those rows with it.
BOOL CGXData::SetRowCount(ROWCOL nRows) {
  if (nRows < m_nRows)
    RemoveRows(nRows + 1, m_nRows);
  else if (nRows > m_nRows)
    InsertRows(m_nRows + 1, nRows - m_nRows);
  return TRUE;
}

BOOL CGXData::SetColCount(ROWCOL nCols) {
  if (nCols < m_nCols)
    RemoveCols(nCols + 1, m_nCols);
  else if (nCols > m_nCols)
    InsertCols(m_nCols + 1, nCols - m_nCols);
  return TRUE;
}

BOOL CGXData::InsertRows(ROWCOL nRow, ROWCOL nCount) {
  // Arrays that end before the position have nothing to shift.
  if (nCount > 0) {
    // Widened to 64 bits so that a row number beyond the int range still compares correctly with
    // the array's int size. Inserting 2 rows at row 3 moves the entry at index 3 to 5.
    if ((int64_t)nRow < m_rowStyles.GetSize())
      m_rowStyles.InsertAt(ToIndex(nRow), nullptr, ToIndex(nCount));
    if ((int64_t)nRow < m_cells.GetSize())
      m_cells.InsertAt(ToIndex(nRow), nullptr, ToIndex(nCount));
  }
  m_nRows += nCount;
  return TRUE;
}

BOOL CGXData::InsertCols(ROWCOL nCol, ROWCOL nCount) {
  if (nCount > 0) {
    if ((int64_t)nCol < m_colStyles.GetSize())
      m_colStyles.InsertAt(ToIndex(nCol), nullptr, ToIndex(nCount));
    // Row arrays differ in length, so each is tested by itself; one that ends before nCol has
    // nothing to shift.
    for (int i = 0; i < m_cells.GetSize(); ++i) {
      CGXStylePtrArray* pRow = m_cells.GetRow(i);
      if (pRow != nullptr && (int64_t)nCol < pRow->GetSize())
        pRow->InsertAt(ToIndex(nCol), nullptr, ToIndex(nCount));
    }
  }
  m_nCols += nCount;
  return TRUE;
}

BOOL CGXData::RemoveRows(ROWCOL nFromRow, ROWCOL nToRow) {
  // A reversed range, or one starting past the last row, counts as done and returns TRUE.
  if (nFromRow > m_nRows || nToRow < nFromRow)
    return TRUE;
  // Only the rows that exist are removed, and the count drops by them alone.
  ROWCOL nLast = std::min(nToRow, m_nRows);
  // With 10 rows, removing 8 to 20 gives nLast 10 and n 3, leaving 7.
  ROWCOL n = nLast - nFromRow + 1;
  int nFrom = ToIndex(std::min<ROWCOL>(nFromRow, kMaxIndex));
  m_rowStyles.RemoveRange(nFrom, ToIndex(n));
  m_cells.RemoveRange(nFrom, ToIndex(n));
  // A range from row 0 counts that row too: 0 to 10 of 10 rows gives n 11, and the limit keeps the
  // count from wrapping below zero.
  m_nRows -= std::min(n, m_nRows);
  return TRUE;
}

BOOL CGXData::RemoveCols(ROWCOL nFromCol, ROWCOL nToCol) {
  if (nFromCol > m_nCols || nToCol < nFromCol)
    return TRUE;
  ROWCOL nLast = std::min(nToCol, m_nCols);
  ROWCOL n = nLast - nFromCol + 1;
  int nFrom = ToIndex(std::min<ROWCOL>(nFromCol, kMaxIndex));
  m_colStyles.RemoveRange(nFrom, ToIndex(n));
  for (int i = 0; i < m_cells.GetSize(); ++i)
    if (CGXStylePtrArray* pRow = m_cells.GetRow(i))
      pRow->RemoveRange(nFrom, ToIndex(n));
  m_nCols -= std::min(n, m_nCols);
  return TRUE;
}

// The row count stays the same. An index that is too large throws before either array is touched,
// so row styles and cells stay in step.
BOOL CGXData::MoveRows(ROWCOL nFromRow, ROWCOL nToRow, ROWCOL nDestRow) {
  if (nToRow < nFromRow)
    return TRUE;
  int nCount = ToIndex(nToRow - nFromRow + 1);
  m_rowStyles.MoveRange(ToIndex(nFromRow), nCount, ToIndex(nDestRow));
  m_cells.MoveRange(ToIndex(nFromRow), nCount, ToIndex(nDestRow));
  return TRUE;
}

BOOL CGXData::MoveCols(ROWCOL nFromCol, ROWCOL nToCol, ROWCOL nDestCol) {
  if (nToCol < nFromCol)
    return TRUE;
  int nCount = ToIndex(nToCol - nFromCol + 1);
  m_colStyles.MoveRange(ToIndex(nFromCol), nCount, ToIndex(nDestCol));
  for (int i = 0; i < m_cells.GetSize(); ++i)
    if (CGXStylePtrArray* pRow = m_cells.GetRow(i))
      pRow->MoveRange(ToIndex(nFromCol), nCount, ToIndex(nDestCol));
  return TRUE;
}

// Blocks of cells are copied and moved by an application-wide feature: without it nothing is copied.
BOOL CGXData::CopyCells(CGXCellRange range, ROWCOL nDestRow, ROWCOL nDestCol) {
  // The cast gives null both for a missing feature and for one of another type, and either way the
  // result is FALSE.
  auto* p = dynamic_cast<CGXAbstractDataCopyMoveCellsImp*>(m_pAppState->m_pDataCopyMoveCellsImp);
  return p != nullptr && p->CopyCells(this, range, nDestRow, nDestCol);
}

BOOL CGXData::MoveCells(CGXCellRange range, ROWCOL nDestRow, ROWCOL nDestCol, CObject** ppUndoInfo, int a, int b) {
  auto* p = dynamic_cast<CGXAbstractDataCopyMoveCellsImp*>(m_pAppState->m_pDataCopyMoveCellsImp);
  return p != nullptr && p->MoveCells(this, range, nDestRow, nDestCol, ppUndoInfo, a, b);
}
BOOL CGXData::SortRows(void* pRange, void* pOrder) {
  CGXAbstractGridSortMoveDataImp* p = m_pAppState->m_pSortMoveDataImp;
  // The null tests come first because both pointers are dereferenced in the call. The casts check
  // nothing, so the caller must pass exactly these two types.
  return p != nullptr && pRange != nullptr && pOrder != nullptr &&
         p->SortRows(this, *static_cast<const CGXCellRange*>(pRange), *static_cast<const CDWordArray*>(pOrder));
}

BOOL CGXData::SortCols(void* pRange, void* pOrder) {
  CGXAbstractGridSortMoveDataImp* p = m_pAppState->m_pSortMoveDataImp;
  return p != nullptr && pRange != nullptr && pOrder != nullptr &&
         p->SortCols(this, *static_cast<const CGXCellRange*>(pRange), *static_cast<const CDWordArray*>(pOrder));
}

// Stores, merges or, with a null pStyle, deletes one style. Type -1 addresses a whole row, or a
// column when nRow is 0; other types address the cell. The store keeps clones that it owns, so the
// caller's style stays the caller's.
BOOL CGXData::StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType) {
  // The counts grow first, even when a style is only being deleted; the array sizes below rely on
  // them covering this cell.
  m_nRows = std::max(m_nRows, nRow);
  m_nCols = std::max(m_nCols, nCol);
  if (nType == -1) {
    CGXStylePtrArray& array = nRow != 0 ? m_rowStyles : m_colStyles;
    int nIndex = ToIndex(nRow != 0 ? nRow : nCol);
    CGXStyle* pStored = array.GetStyle(nIndex);
    if (pStyle != nullptr) {
      if (pStored != nullptr) {
        pStored->MergeStyle(*pStyle, nMode);
      } else if (nMode != CGXStyle::modeRemove) {
        CGXStyle* pClone = pStyle->Clone();
        // Growing the array can throw while the clone has no owner yet, so it is deleted here
        // before the exception goes on.
        try {
          array.SetAtGrow(nIndex, pClone);
        } catch (...) {
          delete pClone;
          throw;
        }
      }
    } else if (pStored != nullptr) {
      delete pStored;
      array.SetAt(nIndex, nullptr);
    }
    return TRUE;
  }

  int nRowIndex = ToIndex(nRow), nColIndex = ToIndex(nCol);
  if (pStyle == nullptr) {
    CGXStylePtrArray* pRow = m_cells.GetRow(nRowIndex);
    // Deleting never lengthens a row: a column past its end has no style to remove.
    if (pRow != nullptr && nColIndex < pRow->GetSize()) {
      delete pRow->GetStyle(nColIndex);
      pRow->SetAt(nColIndex, nullptr);
    }
    return TRUE;
  }
  // Sized for all rows at once: with m_nRows 100, storing in row 7 of an empty array makes 101
  // slots, 0 to 100, so later rows need no further growth.
  if (m_cells.GetSize() < nRowIndex + 1)
    m_cells.SetSize(ToIndex(m_nRows) + 1);
  CGXStylePtrArray* pRow = m_cells.GetRow(nRowIndex);
  if (pRow == nullptr) {
    pRow = new CGXStylePtrArray;
    m_cells.SetAt(nRowIndex, pRow);
  }
  CGXStyle* pStored = nullptr;
  // A row that had to be lengthened held nothing at this column, so pStored stays null.
  if (pRow->GetSize() < nColIndex + 1)
    pRow->SetSize(ToIndex(m_nCols) + 1);
  else
    pStored = pRow->GetStyle(nColIndex);

  BOOL bNumber = FALSE;
  CGXAbstractNumberFormattingImp* pNumbers = m_pAppState->m_pNumberFormattingImp;
  // Only a type 1 store that brings a value not yet marked as a number is tried. The parsed result
  // d is dropped; just the fact that parsing succeeded is used.
  if (pNumbers != nullptr && nMode != CGXStyle::modeRemove && nType == 1 && pStyle->GetInclude(CGXStyle::gxValue) &&
      pStyle->GetValueType() != CGXStyle::valueNumber) {
    double d;
    bNumber = pNumbers->ParseValue(pStyle->GetValue(), d);
  }
  if (pStored != nullptr) {
    pStored->MergeStyle(*pStyle, nMode);
    // Set after the merge, so that the value type in pStyle cannot replace it, and on the stored
    // style because pStyle is const.
    if (bNumber)
      pStored->SetValueType(CGXStyle::valueNumber);
    return TRUE;
  }
  if (nMode == CGXStyle::modeRemove)
    return TRUE;
  CGXStyle* pClone = pStyle->Clone();
  if (bNumber)
    pClone->SetValueType(CGXStyle::valueNumber);
  // The slot exists already, as the row was sized above to reach at least nCol.
  pRow->SetAt(nColIndex, pClone);
  return TRUE;
}

const CGXStyle* CGXData::GetStoredStyle(ROWCOL nRow, ROWCOL nCol, int nType) const {
  // Keeps the int casts below in range; such a position cannot hold a style, since ToIndex refuses
  // it on storing.
  if (nRow > kMaxIndex || nCol > kMaxIndex)
    return nullptr;
  if (nType == -1)
    return nRow != 0 ? m_rowStyles.GetStyle((int)nRow) : m_colStyles.GetStyle((int)nCol);
  const CGXStylePtrArray* pRow = m_cells.GetRow((int)nRow);
  return pRow != nullptr ? pRow->GetStyle((int)nCol) : nullptr;
}

// Reads a single level: a cell without a style gives FALSE, with no fallback to its row or column,
// and style is left untouched.
BOOL CGXData::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, int nMode, int nType) const {
  if (nRow > m_nRows || nCol > m_nCols)
    return FALSE;
  const CGXStyle* pStored = GetStoredStyle(nRow, nCol, nType);
  if (pStored == nullptr)
    return FALSE;
  // modeCopy replaces what the caller passed in; other modes merge the stored style into it.
  if (nMode == CGXStyle::modeCopy)
    style = *pStored;
  else
    style.MergeStyle(*pStored, nMode);
  return TRUE;
}

BOOL CGXData::GetUpdateFlag(ROWCOL, ROWCOL) {
  m_scratch1.SetIncludeValue(FALSE);
  return FALSE;
}
void CGXData::SetUpdateFlag(ROWCOL, ROWCOL, BOOL) {}
void CGXData::AddRecalcRange(const CGXCellRange&) {}
void CGXData::Recalc(BOOL) {}
void CGXData::ResetError() {}
BOOL CGXData::GetError(CString&) { return FALSE; }
CObject* CGXData::GetUndoInfo() { return nullptr; }
BOOL CGXData::ApplyUndoInfo(CObject*, BOOL, int) { return FALSE; }
BOOL CGXData::EnableUndoInfo(BOOL) { return FALSE; }
BOOL CGXData::ApplyOldRange(void*, void*, void*) { return FALSE; }
BOOL CGXData::IsCellRecalced(ROWCOL, ROWCOL) { return FALSE; }
BOOL CGXData::MergeUndoInfo(void*, void*, void*) { return FALSE; }

// The store holds no pointer to its grids, so the application state is asked.
CGXGridCore* CGXData::GetFirstGrid() const {
  return m_pAppState->GetFirstGridOfData(this);
}
