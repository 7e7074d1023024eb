// Sorting rows and columns (GXSortImp.h).
#include "GXSortImp.h"

#include "GXDateTime.h"
#include "GXGridState.h"
#include "GXUpdateHintImp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Sorts lines, meaning rows or columns, in stages. The row, column and header entries share one
// routine that reads each line's key texts, settles the key types, sorts pointers to the lines and
// reduces the result to an array of old offsets. MoveSorted takes such an array, has it stored,
// refreshes the view and records the inverse for undo. Permute applies it to the pointer arrays of
// the cell store. Nothing is moved until the whole order is known, so an abort or an error while
// reading or sorting leaves the grid as it was.
const char* const kSortRowsText = "Sort Rows";
const char* const kSortColsText = "Sort Columns";
const char* const kNoMemoryText = "Not enough memory";
const char* const kCanceledText = "Canceled";
const char* const kNotSupportedText = "The sort was stopped: an operation it needs is not supported.";

void SetSortOrderText(CGXLongOperation& op, UINT nId, LPCTSTR pszDefault) {
  CString s;
  if (!GXLoadString(nId, s))
    s = pszDefault;
  op.SetStatusText(s);
}

// The kind-3 votes of one text: a date stays a date only while every text parses as one, a
// number only while every text is made of digits, separators, points, minus, e and blanks with no
// minus after the first position.
void Vote(GXSortInfo& key, CString& sText) {
  // Once a vote is lost it is not taken again, so one text that is no date settles the matter for
  // the whole key.
  if (key.bAllDates) {
    GXDateParts p;
    key.bAllDates = GXParseDateTimeText(sText, p);
  }
  if (key.bAllNumbers) {
    const char* psz = sText;
    // strspn gives the length of the leading run of permitted characters; the run reaching the
    // terminator means that no other character occurs.
    key.bAllNumbers = psz[std::strspn(psz, "0123456789,.-e ")] == '\0';
    if (key.bAllNumbers) {
      // The text is trimmed in place so that a minus behind leading blanks stands at position 0. "
      // -5" stays a number, while "1-2" and "1e-5" have a later minus and make the key text.
      sText.TrimLeft();
      int nMinus = sText.ReverseFind('-');
      if (nMinus > 0)
        key.bAllNumbers = FALSE;
    }
  }
}

// Orders two lines by the first key in which they differ. Both lines must have been through
// GXDecideSortKeys, which sets pKeys and fills the values read here.
int CompareLines(const GXSortLine& a, const GXSortLine& b) {
  const CGXSortInfoArray& keys = *a.pKeys;
  for (int k = 0; k < keys.GetSize(); ++k) {
    const GXSortInfo& key = keys[k];
    int n;
    if (key.sortType == GXSortInfo::date || key.sortType == GXSortInfo::numeric) {
      double x = a.values[(size_t)k], y = b.values[(size_t)k];
      n = x < y ? -1 : x > y ? 1 : 0;
    } else {
      n = key.bCase ? a.texts[k].Collate(b.texts[k]) : a.texts[k].CompareNoCase(b.texts[k]);
      // Reduced to -1, 0 or 1, so that negating it for a descending key cannot overflow.
      n = n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    if (n != 0)
      return key.sortOrder == GXSortInfo::descending ? -n : n;
  }
  // Lines equal in every key fall back to their starting position, which a descending key does not
  // reverse. No two lines of one sort share a position, so different lines never compare equal.
  return a.nStart < b.nStart ? -1 : a.nStart > b.nStart ? 1 : 0;
}

}  // namespace

double GXSortKeyNumber(const CString& sText) {
  // Built in a string of the text's own length: a key of any length converts whole.
  CString s;
  // Commas are dropped wherever they stand: "1,234.5" becomes 1234.5, and "1,5" becomes 15.
  for (int i = 0; i < sText.GetLength(); ++i)
    if (sText[i] != ',')
      s += sText[i];
  s.TrimLeft();
  s.TrimRight();
  if (s.IsEmpty())
    return 0;
  const char* psz = s;
  char* pEnd = nullptr;
  double d = std::strtod(psz, &pEnd);
  // The whole text must be consumed, so "12 3" counts as 0. Overflow such as "1e999" gives
  // infinity and also counts as 0. A NaN must not get through, as it would tie with every number
  // and break the ordering std::sort relies on.
  return pEnd != psz && *pEnd == '\0' && std::isfinite(d) ? d : 0;
}

// Works in two passes, because a key's type is known only after every line has voted. The lines
// keep a pointer to the keys, so the array must outlive them.
void GXDecideSortKeys(CGXSortInfoArray& keys, std::vector<GXSortLine>& lines) {
  const int nKeys = keys.GetSize();
  for (int k = 0; k < nKeys; ++k)
    keys[k].bAllNumbers = keys[k].bAllDates = TRUE;
  for (GXSortLine& line : lines) {
    line.pKeys = &keys;
    // Empty texts do not vote, so gaps in a column of numbers do not turn it into text. They later
    // count as 0 in a numeric key.
    for (int k = 0; k < nKeys; ++k)
      if (keys[k].sortType == GXSortInfo::autodetect && !line.texts[k].IsEmpty())
        Vote(keys[k], line.texts[k]);
  }
  for (int k = 0; k < nKeys; ++k) {
    GXSortInfo& key = keys[k];
    // A date wins when both votes stand. A key whose texts are all empty keeps both votes and so
    // becomes a date key. The choice replaces autodetect in the caller's array.
    if (key.sortType == GXSortInfo::autodetect)
      key.sortType = key.bAllDates ? GXSortInfo::date : key.bAllNumbers ? GXSortInfo::numeric : GXSortInfo::text;
    key.bAllNumbers = key.bAllDates = FALSE;
    if (key.sortType != GXSortInfo::date && key.sortType != GXSortInfo::numeric)
      continue;
    for (GXSortLine& line : lines) {
      // Sized for all keys, not only the converted ones, so that index k means the same key in
      // values and in texts.
      line.values.resize((size_t)nKeys);
      double d = 0;
      if (key.sortType == GXSortInfo::date) {
        GXDateParts p;
        // A text that does not parse or has no serial number counts as 0. This can happen when the
        // caller asked for a date key outright, without a vote.
        if (!GXParseDateTimeText(line.texts[k], p) || !GXSerialFromDate(p, d))
          d = 0;
      } else {
        d = GXSortKeyNumber(line.texts[k]);
      }
      line.values[(size_t)k] = d;
      line.texts[k].Empty();
    }
  }
}

// --- the grid level ------------------------------------------------------------------------------

void CGXGridSortImp::GetRowSortTexts(CGXGridCore* pGrid, ROWCOL nRow, const CGXSortInfoArray& keys,
                                     CStringArray& texts) {
  // The array is only ever enlarged, so a caller may pass one that is already longer; entries past
  // the last key are left alone.
  if (texts.GetSize() < keys.GetSize())
    texts.SetSize(keys.GetSize());
  CGXStyle style;
  for (int k = 0; k < keys.GetSize(); ++k) {
    pGrid->ComposeStyleRowCol(nRow, (ROWCOL)keys[k].nIndex, style);
    CString s;
    // The cell's control decides what text the cell sorts by; the plain style value serves only
    // when no control is registered for the style.
    if (CGXControl* pControl = pGrid->GetRegisteredControl(style))
      pControl->GetSortKey(nRow, (ROWCOL)keys[k].nIndex, style, s);
    else
      s = style.GetValue();
    texts[k] = s;
  }
}

// The twin of GetRowSortTexts: here a key's index names a row and the column is the line being
// read.
void CGXGridSortImp::GetColSortTexts(CGXGridCore* pGrid, ROWCOL nCol, const CGXSortInfoArray& keys,
                                     CStringArray& texts) {
  if (texts.GetSize() < keys.GetSize())
    texts.SetSize(keys.GetSize());
  CGXStyle style;
  for (int k = 0; k < keys.GetSize(); ++k) {
    pGrid->ComposeStyleRowCol((ROWCOL)keys[k].nIndex, nCol, style);
    CString s;
    if (CGXControl* pControl = pGrid->GetRegisteredControl(style))
      pControl->GetSortKey((ROWCOL)keys[k].nIndex, nCol, style, s);
    else
      s = style.GetValue();
    texts[k] = s;
  }
}

void CGXGridSortImp::SortRows(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  Sort(pGrid, range, keys, flags, TRUE);
}

void CGXGridSortImp::SortCols(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) {
  Sort(pGrid, range, keys, flags, FALSE);
}

void CGXGridSortImp::Sort(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags, BOOL bRows) {
  const ROWCOL nCount = bRows ? pGrid->GetRowCount() : pGrid->GetColCount();
  if (nCount < 2 || keys.GetSize() == 0)
    return;
  // A table range stands for all lines behind the headers. With one header row and 10 rows it
  // becomes rows 2 to 10.
  if (range.IsTable()) {
    if (bRows)
      range.SetRows(pGrid->GetHeaderRows() + 1, nCount);
    else
      range.SetCols(pGrid->GetHeaderCols() + 1, nCount);
  }
  const ROWCOL nFirst = bRows ? range.top : range.left;
  const ROWCOL nLast = std::min(bRows ? range.bottom : range.right, nCount);
  if (nFirst == 0 || nLast < nFirst)
    return;
  ROWCOL nRow, nCol;
  // The current cell is committed before any key text is read.
  if (pGrid->GetActiveCell(nRow, nCol))
    pGrid->CommitCurrentCell();

  CGXLongOperation op;
  SetSortOrderText(op, bRows ? 20181 : 20182, bRows ? kSortRowsText : kSortColsText);
  CDWordArray order;
  BOOL bSorted = FALSE;
  try {
    // The lines live only inside the guarded block: however it ends, they are freed.
    std::vector<GXSortLine> lines((size_t)(nLast - nFirst + 1));
    for (ROWCOL i = nFirst; i <= nLast; ++i) {
      GXSortLine& line = lines[(size_t)(i - nFirst)];
      line.texts.SetSize(keys.GetSize());
      if (bRows)
        pGrid->GetRowSortTexts(i, keys, line.texts);
      else
        pGrid->GetColSortTexts(i, keys, line.texts);
      // Positions are offsets into the range, not line numbers: for rows 5 to 7 they are 0, 1 and
      // 2.
      line.nStart = (DWORD)(i - nFirst);
      BOOL bAbort = FALSE;
      if (op.CheckAbort(&bAbort) && bAbort)
        AfxThrowUserException();
    }
    GXDecideSortKeys(keys, lines);
    std::vector<GXSortLine*> sorted;
    sorted.reserve(lines.size());
    // Pointers are sorted instead of the lines, which spares moving their texts. The lines vector
    // must not be resized from here on, or the pointers would dangle.
    for (GXSortLine& line : lines)
      sorted.push_back(&line);
    pGrid->SortLines(keys, sorted);
    order.SetSize((int)sorted.size());
    // Entry i names the line that goes to place i. Rows 5, 6, 7 with keys 30, 10, 20 give the
    // order 1, 2, 0.
    for (size_t i = 0; i < sorted.size(); ++i)
      order[(int)i] = sorted[i]->nStart;
    // Set only once the order is complete; each handler below leaves it FALSE, and the function
    // then returns before anything is moved.
    bSorted = TRUE;
  } catch (std::bad_alloc&) {
    pGrid->WndMessageBox(kNoMemoryText);
  } catch (CMemoryException* e) {
    e->Delete();
    pGrid->WndMessageBox(kNoMemoryText);
  } catch (CUserException* e) {
    e->Delete();
    op.SetStatusText(kCanceledText);
  } catch (CNotSupportedException* e) {
    // Reported: a sort that stops here has moved nothing, and the user should know it did not run.
    e->Delete();
    pGrid->WndMessageBox(kNotSupportedText);
  }
  if (!bSorted)
    return;
  if (bRows) {
    // Only the first key is remembered, for the toggle in SortByHeader. The other direction is set
    // to -1, so that its next header sort starts ascending.
    m_nLastSortedRow = -1;
    m_nLastSortedCol = keys[0].nIndex;
  } else {
    m_nLastSortedRow = keys[0].nIndex;
    m_nLastSortedCol = -1;
  }
  m_bLastSortAscending = keys[0].sortOrder == GXSortInfo::ascending;
  // The moved range takes the clamped last line, so that its line count agrees with the number of
  // entries in the order.
  CGXCellRange moved = range;
  if (bRows)
    moved.SetRows(nFirst, nLast);
  else
    moved.SetCols(nFirst, nLast);
  if (bRows)
    pGrid->MoveDataRows(moved, order, flags, gxDo);
  else
    pGrid->MoveDataCols(moved, order, flags, gxDo);
}

BOOL CGXGridSortImp::MoveSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order,
                                    UINT flags, int nCmdMode) {
  return MoveSorted(pGrid, range, order, flags, nCmdMode, TRUE);
}

BOOL CGXGridSortImp::MoveSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order,
                                    UINT flags, int nCmdMode) {
  return MoveSorted(pGrid, range, order, flags, nCmdMode, FALSE);
}

BOOL CGXGridSortImp::MoveSorted(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags,
                                int nCmdMode, BOOL bRows) {
  // The store comes first: if it refuses, the selection, the display and the undo list stay
  // untouched.
  if (!(bRows ? pGrid->StoreSortedRows(range, order) : pGrid->StoreSortedCols(range, order)))
    return FALSE;
  pGrid->ClearSelection(0);
  if (bRows)
    pGrid->UpdateAfterSortRows(range, flags, TRUE);
  else
    pGrid->UpdateAfterSortCols(range, flags, TRUE);
  // The reverse order puts every line back where it came from (the store took the order, so it is
  // a permutation of its indices).
  if (pGrid->IsRecordingUndo(nCmdMode)) {
    CDWordArray* pInverse = new CDWordArray;
    pInverse->SetSize(order.GetSize());
    // The order 1, 2, 0 gives the inverse 2, 0, 1; applying one after the other restores every
    // line.
    for (int i = 0; i < order.GetSize(); ++i)
      (*pInverse)[(int)order[i]] = (DWORD)i;
    CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
    CGXCommand* pCmd =
        bRows ? pUndo->CreateMoveDataRowsCmd(range, pInverse) : pUndo->CreateMoveDataColsCmd(range, pInverse);
    // The array passes to the command; only when no command was created is it still ours to free.
    if (pCmd == nullptr)
      delete pInverse;
    else
      pGrid->AddCommand(pCmd, nCmdMode);
  }
  return TRUE;
}

void CGXGridSortImp::SortLines(CGXGridCore* pGrid, const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) {
  (void)pGrid;
  (void)keys;  // each line carries its keys
  // std::sort is not stable by itself; the tie-break on the starting position in CompareLines
  // makes the result so.
  std::sort(lines.begin(), lines.end(),
            [](const GXSortLine* a, const GXSortLine* b) { return CompareLines(*a, *b) < 0; });
}

BOOL CGXGridSortImp::StoreSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) {
  CGXData* pData = pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetData() : nullptr;
  // The data object takes both arguments as untyped pointers, so the range must come first and the
  // order second; the compiler would not notice a swap.
  return pData != nullptr && pData->SortRows((void*)&range, (void*)&order);
}

BOOL CGXGridSortImp::StoreSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) {
  CGXData* pData = pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetData() : nullptr;
  return pData != nullptr && pData->SortCols((void*)&range, (void*)&order);
}

void CGXGridSortImp::UpdateAfterSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) {
  pGrid->Redraw(flags);
  CGXGridUpdateHintImp* pHints = bHint ? GXGetUpdateHintImp(pGrid) : nullptr;
  if (pHints != nullptr)
    pHints->HintSortRows(pGrid, range, flags);
}

void CGXGridSortImp::UpdateAfterSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) {
  pGrid->Redraw(flags);
  CGXGridUpdateHintImp* pHints = bHint ? GXGetUpdateHintImp(pGrid) : nullptr;
  if (pHints != nullptr)
    pHints->HintSortCols(pGrid, range, flags);
}

BOOL CGXGridSortImp::SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  const CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  // The corner cell (0, 0) meets neither condition and never sorts.
  const BOOL bAllowed = (nRow == 0 && nCol > 0 && pParam->m_bSortRowsByColHeader) ||
                        (nRow > 0 && nCol == 0 && pParam->m_bSortColsByRowHeader);
  return bAllowed && SortByHeader(pGrid, nRow, nCol);
}

BOOL CGXGridSortImp::SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
  const BOOL bRows = nRow == 0 && nCol > 0;
  if (!bRows && !(nRow > 0 && nCol == 0))
    return FALSE;
  CGXSortInfoArray keys;
  keys.SetSize(1);
  keys[0].nIndex = (int32_t)(bRows ? nCol : nRow);
  keys[0].sortType = GXSortInfo::autodetect;
  const long nLast = bRows ? m_nLastSortedCol : m_nLastSortedRow;
  // Descending only when the last sort had this same header as its first key and was ascending.
  // Repeated calls on one header therefore alternate, and another header starts ascending.
  keys[0].sortOrder =
      nLast == keys[0].nIndex && m_bLastSortAscending ? GXSortInfo::descending : GXSortInfo::ascending;
  CGXCellRange table;
  table.SetTable();
  Sort(pGrid, table, keys, GX_UPDATENOW, bRows);
  return TRUE;
}

// --- the data level ------------------------------------------------------------------------------

namespace {

// Entry i of the order is the offset of the entry that goes to first + i; entries outside the
// array count as empty, and an order that is no permutation of 0..n-1 is refused.
BOOL Permute(CPtrArray& array, ROWCOL nFirst, const CDWordArray& order) {
  const int n = order.GetSize();
  std::vector<char> seen((size_t)n, 0);
  for (int i = 0; i < n; ++i) {
    // The whole order is checked before anything moves, so a refusal leaves the array as it was. n
    // entries below n without a repeat must be a permutation.
    if (order[i] >= (DWORD)n || seen[order[i]])
      return FALSE;
    seen[order[i]] = 1;
  }
  // Added in 64 bits so that the sum cannot wrap; the array's indices are int.
  if ((uint64_t)nFirst + (uint64_t)n > 0x7FFFFFFF)
    return FALSE;
  // All entries are read out before any is written, because sources and targets are the same
  // slots. With first 5 and order 1, 2, 0, slot 5 gets the old 6, slot 6 the old 7 and slot 7 the
  // old 5.
  std::vector<void*> taken((size_t)n);
  for (int i = 0; i < n; ++i) {
    int nFrom = (int)(nFirst + order[i]);
    taken[(size_t)i] = nFrom < array.GetSize() ? array.GetAt(nFrom) : nullptr;
  }
  // A short array is lengthened first, since an existing entry may move to a place behind its
  // present end.
  if (array.GetSize() < (int)nFirst + n)
    array.SetSize((int)nFirst + n);
  for (int i = 0; i < n; ++i)
    array.SetAt((int)nFirst + i, taken[(size_t)i]);
  return TRUE;
}

}  // namespace

BOOL CGXGridSortMoveDataImp::SortRows(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) {
  // Each entry of the cell array is a whole row, so the columns of the range play no part. The row
  // styles follow with the same start and order, which have already passed the check.
  if (!Permute(pData->m_cells, range.top, order))
    return FALSE;
  Permute(pData->m_rowStyles, range.top, order);
  return TRUE;
}

BOOL CGXGridSortMoveDataImp::SortCols(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) {
  if (!Permute(pData->m_colStyles, range.left, order))
    return FALSE;
  // Cells are stored by row, so a column move repeats the permutation in every row that exists.
  // The column styles went first and have already proved the order valid.
  for (int r = 0; r < pData->m_cells.GetSize(); ++r)
    if (CGXStylePtrArray* pRow = pData->m_cells.GetRow(r))
      Permute(*pRow, range.left, order);
  return TRUE;
}

void InstallGridSortMoveDataImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // A second call changes nothing, and an implementation that is already installed is kept.
  if (pState->m_pSortMoveDataImp != nullptr)
    return;
  CGXGridSortMoveDataImp* p = new CGXGridSortMoveDataImp;
  pState->m_pSortMoveDataImp = p;
  pState->AddAppAutoDelete(p);
}
