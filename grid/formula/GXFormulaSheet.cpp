// The formula sheet: the grid's cell store over an engine sheet.
#include "GXFormulaSheet.h"

#include "EngineArchive.h"
#include "EngineCellRef.h"
#include "EngineErrors.h"
#include "EngineMove.h"
#include "EngineState.h"
#include "FormulaEval.h"
#include "FormulaParser.h"
#include "FormulaSheetEngine.h"

#include "GXCellTip.h"
#include "GXGridCore.h"
#include "GXGridParam.h"
#include "GXGridState.h"
#include "GXStylesMap.h"

#include "Archive.h"
#include "Exception.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Keeps the grid's cells in an engine sheet, reached through the index m_nSheet, while row 0,
// column 0 and styles stored with a negative type stay in the CGXData base store. A cell's value
// or formula lives in the engine cell and its style hangs on that cell's object pointer, so
// storing and reading a style splits it into the two and joins them again. Row, column and sort
// operations change the engine first and then the base store, and both must run for the two to
// stay in step. Cells the engine saves during a change are gathered into the pending record
// m_pUndoInfo, which DetachUndoInfo hands out.
IMPLEMENT_SERIAL(CGXFormulaSheet, CGXData, 0)

namespace {

// Value types of a grid style's value.
enum { kValueText = 0, kValueNumber = 1, kValueFormula = 2, kValueError = 3 };
// The string-table id of the constraint style's name.
const UINT kConstraintStyleNameId = 52780;

// Row numbers are the same on both sides, but 0 is raised to 1. A header coordinate would
// therefore reach the first data row, so callers must divert row 0 before they come here.
uint32_t ToEngineRow(ROWCOL nRow) { return nRow < 1 ? 1 : (uint32_t)nRow; }
// Engine columns count from 0: grid column 3 is engine column 2. Grid column 0 also gives 0, the
// same as column 1, so header cells have to be sorted out beforehand.
uint32_t ToEngineCol(ROWCOL nCol) { return nCol < 1 ? 0 : (uint32_t)(nCol - 1); }

// Grid coordinates beyond the engine's limits are clamped for ranges only; single cells outside
// them are refused by the storing operations.
EngineCellRef ToEngineRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight) {
  // Each edge is clamped by itself, and an end before its start is pulled up to the start: rows 5
  // to 3 become the single row 5, never an inverted block.
  uint32_t r1 = std::min<uint32_t>(ToEngineRow(nTop), ENGINE_MAX_ROW);
  uint32_t r2 = std::min<uint32_t>(ToEngineRow(nBottom), ENGINE_MAX_ROW);
  uint32_t c1 = std::min<uint32_t>(ToEngineCol(nLeft), ENGINE_MAX_COL);
  uint32_t c2 = std::min<uint32_t>(ToEngineCol(nRight), ENGINE_MAX_COL);
  return MakeEngineRangeRef((int32_t)r1, (int32_t)c1, (int32_t)std::max(r1, r2), (int32_t)std::max(c1, c2), 0);
}

// The formats treated as dates or times. SetExpressionValue assigns 11, 13 and 18 from this set,
// so a format added there must be listed here too, or EditTextOf would show the bare serial
// number.
bool IsDateFormat(UINT nFormat) {
  return nFormat == 8 || nFormat == 9 || nFormat == 10 || nFormat == 11 || nFormat == 13 || nFormat == 18;
}

// The style a cell carries, or null when it has none or carries something else.
CGXStyle* StyleOf(const EngineCell* c) {
  // A null cell is accepted, so the result of FindCell can be passed straight in. The class check
  // matters because the object pointer is a general CObject and the cast below is unchecked.
  if (c == nullptr || c->object == nullptr || !c->object->IsKindOf(RUNTIME_CLASS(CGXStyle)))
    return nullptr;
  return static_cast<CGXStyle*>(c->object);
}

// The text a cell is edited as: a number under a date or time format shows as the date or time it
// stands for, so that editing it and storing it again keeps it.
CString EditTextOf(int nSheet, EngineCell* c) {
  CString s = EngineCellEditText(nSheet, c);
  const CGXStyle* pStyle = StyleOf(c);
  // Formulas keep their own text, and text or error values are left alone. Just a plain number
  // whose style includes a date or time format goes on to be formatted.
  if (c == nullptr || c->IsFormula() || c->ValueType() != ENGINE_VALUE_NUMBER || pStyle == nullptr ||
      !pStyle->GetInclude(CGXStyle::gxFormat) || !IsDateFormat(pStyle->GetNumberFormat()))
    return s;
  // Works on a copy, because the value type has to be set to number for formatting and the style
  // attached to the cell must not change.
  CGXStyle number(*pStyle);
  number.SetValueType(CGXStyle::valueNumber);
  return FormatDisplayText(s, number);
}

// A number as typed: the number-formatting feature reads it when installed; without it a plain
// decimal number (sign, digits, point, exponent, surrounding blanks) is one.
bool ReadNumber(LPCTSTR psz, double& d) {
  // An installed formatting feature has the last word: when it refuses the text, the plain decimal
  // reading below is not tried.
  if (CGXAbstractNumberFormattingImp* p = GXGetAppState()->m_pNumberFormattingImp)
    return p->ParseValue(psz, d) != FALSE;
  const char* s = psz;
  while (*s == ' ')
    ++s;
  // strtod alone would also take "inf", "nan" and hexadecimal text, so the characters are checked
  // first and at least one digit is required.
  bool digit = false;
  for (const char* q = s; *q != '\0'; ++q) {
    if (std::isdigit((unsigned char)*q))
      digit = true;
    else if (std::strchr("+-.eE ", *q) == nullptr)
      return false;
  }
  if (!digit)
    return false;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s)
    return false;
  while (*end == ' ')
    ++end;
  // The whole text must be used up: "1-2" passes the character check, but strtod stops after the 1
  // and it is refused here. "1e999" overflows to infinity and is refused as well. On failure d
  // keeps its old value.
  if (*end != '\0' || !std::isfinite(v))
    return false;
  d = v;
  return true;
}

}  // namespace

CGXFormulaSheet::CGXFormulaSheet() : m_nSheet(CreateEngineSheet(this)) {}

CGXFormulaSheet::~CGXFormulaSheet() {
  // A pending record that nobody detached still belongs to this object, along with the engine
  // cells in its lists.
  delete m_pUndoInfo;
  DestroyEngineSheet(m_nSheet);
}

EngineCell* CGXFormulaSheet::FindCell(ROWCOL nRow, ROWCOL nCol) const {
  uint32_t r = ToEngineRow(nRow), c = ToEngineCol(nCol);
  // Single cells beyond the engine's limits are reported as absent instead of being clamped, since
  // clamping would return some other cell's contents.
  if (r > ENGINE_MAX_ROW || c > ENGINE_MAX_COL)
    return nullptr;
  return FindEngineCell(GetEngineSheet(m_nSheet), r, c);
}

// --- archive -----------------------------------------------------------------------------------

void CGXFormulaSheet::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The schema number, the base store and the engine sheet are written in this order, and the
    // reading branch below must follow it exactly.
    ar << (WORD)1;
    CGXData::Serialize(ar);
    SerializeEngineSheet(ar, m_nSheet);
    return;
  }
  WORD nSchema;
  ar >> nSchema;
  if (nSchema != 1)
    AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
  CGXData::Serialize(ar);
  // The pending undo record describes the contents being replaced, so it is dropped before the
  // engine sheet is read.
  delete m_pUndoInfo;
  m_pUndoInfo = nullptr;
  SerializeEngineSheet(ar, m_nSheet);
  // The settings went in through the engine's setters; the constraint style follows them.
  if (GetConstraintCheck())
    SetConstraintCheck(TRUE);
}

// --- the whole store ---------------------------------------------------------------------------

void CGXFormulaSheet::FreeAll() {
  CGXData::FreeAll();
  // The sheet is emptied but not destroyed, so m_nSheet remains valid for what is stored next.
  EmptyEngineSheet(GetEngineSheet(m_nSheet));
}

CGXData& CGXFormulaSheet::operator=(const CGXData& other) {
  // Without this test, assigning a sheet to itself would empty it in FreeAll before anything was
  // copied.
  if (&other == this)
    return *this;
  FreeAll();
  // Another formula sheet is copied engine to engine, formulas included. Any other store is first
  // copied into the base store, and TakePlainCells then moves its cells over.
  if (other.IsKindOf(RUNTIME_CLASS(CGXFormulaSheet))) {
    const auto& sheet = static_cast<const CGXFormulaSheet&>(other);
    CopyEngineSheet(m_nSheet, sheet.m_nSheet);
    SetConstraintCheck(sheet.GetConstraintCheck());
    CGXData::operator=(other);
    return *this;
  }
  CGXData::operator=(other);
  TakePlainCells();
  return *this;
}

// The cell styles of a plain store move into the engine: the value as typed, the rest of the
// style on the engine cell. The header column stays.
void CGXFormulaSheet::TakePlainCells() {
  // Both loops start at 1, which leaves row 0 and column 0 in the base store, where the style
  // methods look for headers.
  for (int r = 1; r < m_cells.GetSize(); ++r) {
    CGXStylePtrArray* pRow = m_cells.GetRow(r);
    if (pRow == nullptr)
      continue;
    for (int c = 1; c < pRow->GetSize(); ++c) {
      CGXStyle* pStyle = pRow->GetStyle(c);
      if (pStyle == nullptr)
        continue;
      // The slot is cleared first, so from here on this loop owns the style; it ends up either
      // attached to an engine cell or deleted.
      pRow->SetAt(c, nullptr);
      BOOL bStored = TRUE;
      if (pStyle->GetInclude(CGXStyle::gxValue)) {
        const CString& v = pStyle->GetValue();
        // The value is read the way typed input is, so "=A1" becomes a formula and "12" a number.
        bStored = v.IsEmpty() ? SetTextValue((ROWCOL)r, (ROWCOL)c, v) : SetExpressionValue((ROWCOL)r, (ROWCOL)c, v);
        // The engine cell now holds the value, so it leaves the style. This must come after the
        // store above, because v refers to the text inside the style.
        pStyle->SetIncludeValue(FALSE);
      }
      EngineCell* cell = bStored && !pStyle->IsEmpty() ? FindCell((ROWCOL)r, (ROWCOL)c) : nullptr;
      // A style without a value still needs an engine cell to hang on; storing empty text creates
      // one.
      if (cell == nullptr && bStored && !pStyle->IsEmpty() && SetTextValue((ROWCOL)r, (ROWCOL)c, ""))
        cell = FindCell((ROWCOL)r, (ROWCOL)c);
      if (cell != nullptr && cell->object == nullptr)
        cell->object = pStyle;
      else
        delete pStyle;
    }
    // The row keeps just its header column, and when that has no style either, the row itself is
    // freed and its slot set to null.
    pRow->SetSize(1);
    if (pRow->GetStyle(0) == nullptr) {
      delete pRow;
      m_cells.SetAt(r, nullptr);
    }
  }
}

void CGXFormulaSheet::InitParam(CObject* pParam) {
  // A parameter object of another class is left as it is.
  if (pParam == nullptr || !pParam->IsKindOf(RUNTIME_CLASS(CGXGridParam)))
    return;
  auto* p = static_cast<CGXGridParam*>(pParam);
  p->m_bDirectCopyPaste = TRUE;
  p->m_bDirectCutPaste = TRUE;
  p->m_bDirectDragDrop = TRUE;
  p->m_nDirectOptions = 1;
}

// --- rows, columns and blocks ------------------------------------------------------------------

BOOL CGXFormulaSheet::InsertRows(ROWCOL nRow, ROWCOL nCount) {
  // An insertion past the engine's last row skips the engine, but the base store still gets the
  // call.
  if (nCount > 0 && ToEngineRow(nRow) <= ENGINE_MAX_ROW) {
    InsertEngineRows(m_nSheet, ToEngineRow(nRow), (uint32_t)std::min<ROWCOL>(nCount, ENGINE_MAX_ROW));
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::InsertRows(nRow, nCount);
}

BOOL CGXFormulaSheet::InsertCols(ROWCOL nCol, ROWCOL nCount) {
  if (nCount > 0 && ToEngineCol(nCol) <= ENGINE_MAX_COL) {
    // Columns count from 0, so there are ENGINE_MAX_COL + 1 of them; rows count from 1, which is
    // why InsertRows limits its count to ENGINE_MAX_ROW without the extra one.
    InsertEngineCols(m_nSheet, ToEngineCol(nCol), (uint32_t)std::min<ROWCOL>(nCount, ENGINE_MAX_COL + 1));
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::InsertCols(nCol, nCount);
}

BOOL CGXFormulaSheet::RemoveRows(ROWCOL nFromRow, ROWCOL nToRow) {
  if (nToRow >= nFromRow && ToEngineRow(nFromRow) <= ENGINE_MAX_ROW) {
    // Both ends are included: removing rows 3 to 5 passes a count of 3.
    RemoveEngineRows(m_nSheet, ToEngineRow(nFromRow),
                     (uint32_t)std::min<ROWCOL>(nToRow - nFromRow + 1, ENGINE_MAX_ROW));
    // Removal collects twice: first with collect on, which files saved cells in the redo list,
    // then with it off for the undo list. Inserting and moving lines use the second form alone.
    CollectUndoInfo(FALSE, TRUE);
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::RemoveRows(nFromRow, nToRow);
}

BOOL CGXFormulaSheet::RemoveCols(ROWCOL nFromCol, ROWCOL nToCol) {
  if (nToCol >= nFromCol && ToEngineCol(nFromCol) <= ENGINE_MAX_COL) {
    RemoveEngineCols(m_nSheet, ToEngineCol(nFromCol),
                     (uint32_t)std::min<ROWCOL>(nToCol - nFromCol + 1, ENGINE_MAX_COL + 1));
    CollectUndoInfo(FALSE, TRUE);
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::RemoveCols(nFromCol, nToCol);
}

BOOL CGXFormulaSheet::MoveRows(ROWCOL nFromRow, ROWCOL nToRow, ROWCOL nDestRow) {
  // The end of the source and the destination must both lie within the engine's limits. Otherwise
  // the engine is not touched, since clamping would move other rows than the ones asked for.
  if (nToRow >= nFromRow && ToEngineRow(nToRow) <= ENGINE_MAX_ROW && ToEngineRow(nDestRow) <= ENGINE_MAX_ROW) {
    MoveEngineRowsOrCols(m_nSheet, true, ToEngineRow(nFromRow), ToEngineRow(nToRow), ToEngineRow(nDestRow));
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::MoveRows(nFromRow, nToRow, nDestRow);
}

BOOL CGXFormulaSheet::MoveCols(ROWCOL nFromCol, ROWCOL nToCol, ROWCOL nDestCol) {
  if (nToCol >= nFromCol && ToEngineCol(nToCol) <= ENGINE_MAX_COL && ToEngineCol(nDestCol) <= ENGINE_MAX_COL) {
    MoveEngineRowsOrCols(m_nSheet, false, ToEngineCol(nFromCol), ToEngineCol(nToCol), ToEngineCol(nDestCol));
    CollectUndoInfo(FALSE, FALSE);
  }
  return CGXData::MoveCols(nFromCol, nToCol, nDestCol);
}

namespace {

// The engine block of a grid range (whole rows, columns or the table end at the counts) and the
// block of the same size at the destination, cut at the engine's last row and column.
struct Blocks {
  // The destination's start is kept apart from its range because the copy and shift calls take a
  // start row and column, while marking cells as changed takes a range.
  EngineCellRef source;
  EngineCellRef dest;
  uint32_t destRow;
  uint32_t destCol;
};

Blocks ToBlocks(CGXCellRange range, ROWCOL nDestRow, ROWCOL nDestCol, ROWCOL nRows, ROWCOL nCols) {
  // At least one row and one column are assumed, so a whole-table range still gives a proper block
  // when the grid's counts are 0.
  range.ExpandToCells(1, 1, std::max<ROWCOL>(nRows, 1), std::max<ROWCOL>(nCols, 1));
  Blocks b;
  b.source = ToEngineRange(range.top, range.left, range.bottom, range.right);
  b.destRow = std::min<uint32_t>(ToEngineRow(nDestRow == 0 ? 1 : nDestRow), ENGINE_MAX_ROW);
  b.destCol = std::min<uint32_t>(ToEngineCol(nDestCol == 0 ? 1 : nDestCol), ENGINE_MAX_COL);
  // The sum is made in 64 bits so it cannot wrap before being cut at the limit. Source rows 2 to 4
  // placed at row 10 end at 10 + (4 - 2) = 12.
  uint32_t lastRow = std::min<uint64_t>((uint64_t)b.destRow + (b.source.LastRow() - b.source.FirstRow()), ENGINE_MAX_ROW);
  uint32_t lastCol = std::min<uint64_t>((uint64_t)b.destCol + (b.source.LastCol() - b.source.FirstCol()), ENGINE_MAX_COL);
  b.dest = MakeEngineRangeRef((int32_t)b.destRow, (int32_t)b.destCol, (int32_t)lastRow, (int32_t)lastCol, 0);
  return b;
}

}  // namespace

BOOL CGXFormulaSheet::CopyCells(CGXCellRange range, ROWCOL nDestRow, ROWCOL nDestCol) {
  if (!range.IsValid())
    return FALSE;
  Blocks b = ToBlocks(range, nDestRow, nDestCol, GetRowCount(), GetColCount());
  EngineSheet* s = GetEngineSheet(m_nSheet);
  int nOldMode = s->undoMode;
  // The engine saves overwritten cells according to its own undo mode, so the sheet's mode is lent
  // to it for this one call and taken back even when the copy throws.
  s->undoMode = m_nUndoMode;
  try {
    CopyEngineCells(m_nSheet, b.source, b.destRow, b.destCol, 1);
  } catch (...) {
    s->undoMode = nOldMode;
    throw;
  }
  s->undoMode = nOldMode;
  MarkEngineRangeChanged(m_nSheet, b.dest);
  // Recalculation is asked for here, so the copied formulas are computed before the saved cells go
  // to the undo list.
  CollectUndoInfo(TRUE, FALSE);
  return TRUE;
}

BOOL CGXFormulaSheet::MoveCells(CGXCellRange range, ROWCOL nDestRow, ROWCOL nDestCol, CObject** ppUndoInfo, int, int) {
  if (!range.IsValid())
    return FALSE;
  Blocks b = ToBlocks(range, nDestRow, nDestCol, GetRowCount(), GetColCount());
  EngineSheet* s = GetEngineSheet(m_nSheet);
  CObject* pGiven = ppUndoInfo != nullptr ? *ppUndoInfo : nullptr;
  // When the caller passes an engine record, its undo cells go back into place before the shift.
  // That empties the list, which the cells saved by this move then fill again.
  if (pGiven != nullptr && pGiven->IsKindOf(RUNTIME_CLASS(CGXUndoEngineCellsInfo)))
    RestoreSavedEngineCells(m_nSheet, static_cast<CGXUndoEngineCellsInfo*>(pGiven)->m_undoCells);
  int nOldMode = s->undoMode;
  s->undoMode = m_nUndoMode;
  try {
    ShiftEngineCells(m_nSheet, b.source, b.destRow, b.destCol, 0);
  } catch (...) {
    s->undoMode = nOldMode;
    throw;
  }
  s->undoMode = nOldMode;
  if (m_nUndoMode != 0 && !s->saved.empty()) {
    // The saved cells go to one of three places: the engine record passed in, a new record put
    // into the caller's empty slot, or the pending record when there is no slot or it holds an
    // object of another class.
    CGXUndoEngineCellsInfo* pRecord = nullptr;
    if (pGiven != nullptr && pGiven->IsKindOf(RUNTIME_CLASS(CGXUndoEngineCellsInfo)))
      pRecord = static_cast<CGXUndoEngineCellsInfo*>(pGiven);
    if (pRecord == nullptr && ppUndoInfo != nullptr && pGiven == nullptr) {
      pRecord = new CGXUndoEngineCellsInfo;
      *ppUndoInfo = pRecord;
    }
    if (pRecord != nullptr) {
      pRecord->m_undoCells.insert(pRecord->m_undoCells.begin(), s->saved.begin(), s->saved.end());
      // The record owns the cell pointers now, so the engine must let go of them; otherwise the
      // same cells would have two owners.
      s->saved.clear();
      s->undoFlag = 0;
    } else {
      CollectUndoInfo(FALSE, FALSE);
    }
  }
  // Both blocks changed: the source lost its cells and the destination received them, so both are
  // marked before the recalculation.
  MarkEngineRangeChanged(m_nSheet, b.source);
  MarkEngineRangeChanged(m_nSheet, b.dest);
  int nOldAll = s->recalcAll;
  // Forces all formulas to be recalculated for this one pass; the user's setting is put back
  // afterwards, also when the calculation throws.
  s->recalcAll = 1;
  try {
    RecalculateSheet(m_nSheet);
  } catch (...) {
    s->recalcAll = nOldAll;
    throw;
  }
  s->recalcAll = nOldAll;
  return TRUE;
}

// The engine's cells of the sorted block follow the new order first (their formulas' references
// move with them); then the grid's own store does.
BOOL CGXFormulaSheet::SortEngineLines(void* pRange, void* pOrder, bool bRows) {
  // The two untyped pointers must be a CGXCellRange and a CDWordArray; they are cast below without
  // a check.
  if (pRange == nullptr || pOrder == nullptr)
    return FALSE;
  const CGXCellRange& range = *static_cast<const CGXCellRange*>(pRange);
  const CDWordArray& order = *static_cast<const CDWordArray*>(pOrder);
  if (order.GetSize() == 0 || !range.IsValid())
    return FALSE;
  // Whole lines across: every cell of the lines moves, and the keys are whole lines too.
  const bool bAcross = bRows ? range.IsCols() || range.IsTable() : range.IsRows() || range.IsTable();
  const bool bWhole = bRows ? range.IsRows() || range.IsTable() : range.IsCols() || range.IsTable();
  const ROWCOL nFirst = bAcross ? 1 : bRows ? range.top : range.left;
  // The number of sorted lines comes from the order array, not from the range: 4 entries starting
  // at row 3 cover rows 3 to 6.
  const ROWCOL nLast = nFirst + (ROWCOL)order.GetSize() - 1;
  std::vector<int> newOrder;
  // An entry too large for an int becomes -1, which cannot be part of a permutation, so
  // SortEngineCells refuses the order.
  for (int i = 0; i < order.GetSize(); i++)
    newOrder.push_back(order[i] > 0x7FFFFFFF ? -1 : (int)order[i]);
  CGXCellRange cells = range;
  cells.ExpandToCells(1, 1, std::max<ROWCOL>(GetRowCount(), 1), std::max<ROWCOL>(GetColCount(), 1));
  const EngineCellRef block = bRows ? ToEngineRange(nFirst, cells.left, nLast, cells.right)
                                    : ToEngineRange(cells.top, nFirst, cells.bottom, nLast);
  return SortEngineCells(m_nSheet, block, bRows, bWhole, newOrder) ? TRUE : FALSE;
}

BOOL CGXFormulaSheet::SortRows(void* pRange, void* pOrder) {
  // If the engine refuses the order, the base store is not sorted either, which keeps the two in
  // the same order.
  if (!SortEngineLines(pRange, pOrder, true))
    return FALSE;
  CGXData::SortRows(pRange, pOrder);
  return TRUE;
}

BOOL CGXFormulaSheet::SortCols(void* pRange, void* pOrder) {
  if (!SortEngineLines(pRange, pOrder, false))
    return FALSE;
  CGXData::SortCols(pRange, pOrder);
  return TRUE;
}

// --- cell styles -------------------------------------------------------------------------------

BOOL CGXFormulaSheet::StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType) {
  if (nRow == 0 || nCol == 0 || nType < 0)
    return CGXData::StoreStyleRowCol(nRow, nCol, pStyle, nMode, nType);
  EngineSheet* s = GetEngineSheet(m_nSheet);
  EngineCell* cell = FindCell(nRow, nCol);
  // A null style clears the cell entirely, value and style together, whatever the mode.
  if (pStyle == nullptr) {
    if (cell != nullptr)
      DeleteEngineCell(s, cell);
    return TRUE;
  }
  const DWORD nValueBit = 1u << CGXStyle::gxValue;
  const BOOL bHasValue = pStyle->GetInclude(CGXStyle::gxValue);
  // True when the low 26 include bits hold nothing besides the value. Such a style needs no
  // attached object, so the work can end once the value is stored.
  const BOOL bValueOnly = (pStyle->GetIncludeBits() & 0x3FFFFFF & ~nValueBit) == 0;
  switch (nMode) {
    case CGXStyle::modeCopy:
      if (pStyle->IsEmpty()) {
        if (cell != nullptr)
          DeleteEngineCell(s, cell);
        return TRUE;
      }
      // Copying replaces the old contents, so a style carrying just a value must also drop the
      // style attached earlier.
      if (bValueOnly && cell != nullptr) {
        delete DetachEngineObject(cell);
      }
      break;
    case CGXStyle::modeRemove:
      if (cell == nullptr)
        return TRUE;
      // Removing the value deletes a cell that has nothing attached, but a cell with an attached
      // object stays and gets empty text instead.
      if (bHasValue) {
        if (cell->object == nullptr) {
          DeleteEngineCell(s, cell);
          return TRUE;
        }
        SetTextValue(nRow, nCol, "");
      }
      break;
    case CGXStyle::modeDelete:
      if (cell != nullptr)
        DeleteEngineCell(s, cell);
      return TRUE;
    default:
      break;
  }
  BOOL bResult = TRUE;
  if (nMode != CGXStyle::modeRemove && bHasValue) {
    const CString& v = pStyle->GetValue();
    // A number value is stored directly. Text is interpreted as typed input for type 1 alone:
    // "=A1" then becomes a formula, while with type 0 it stays the literal text.
    if (pStyle->GetValueType() == kValueNumber)
      bResult = SetNumberValue(nRow, nCol, std::atof(v));
    else if (v.IsEmpty() || nType != 1)
      bResult = SetTextValue(nRow, nCol, v);
    else
      bResult = SetExpressionValue(nRow, nCol, v);
  }
  if (bValueOnly)
    return bResult;
  cell = FindCell(nRow, nCol);
  if (cell == nullptr) {
    // The style needs a cell to hang on, and a style without a value has not created one yet, so
    // empty text is stored first.
    if (!SetTextValue(nRow, nCol, ""))
      return FALSE;
    cell = FindCell(nRow, nCol);
  }
  if (CGXStyle* pAttached = StyleOf(cell)) {
    pAttached->MergeStyle(*pStyle, nMode);
  } else if (nMode != CGXStyle::modeRemove) {
    // An attached object that is not a style is replaced. The cell gets its own clone, so the
    // caller keeps ownership of pStyle.
    delete DetachEngineObject(cell);
    cell->object = pStyle->Clone();
  }
  return TRUE;
}

BOOL CGXFormulaSheet::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, int nMode, int nType) const {
  if (nRow == 0 || nCol == 0 || nType < 0)
    return CGXData::GetStyleRowCol(nRow, nCol, style, nMode, nType);
  EngineCell* cell = FindCell(nRow, nCol);
  // FALSE means there is no engine cell, and the caller's style is left untouched.
  if (cell == nullptr)
    return FALSE;
  if (const CGXStyle* pAttached = StyleOf(cell))
    style.MergeStyle(*pAttached, nMode);
  else if (nMode == CGXStyle::modeCopy)
    style = CGXStyle();
  // Reading a value may evaluate the formula behind it.
  auto* self = const_cast<CGXFormulaSheet*>(this);
  if (nType == 1) {
    style.SetValue(EditTextOf(m_nSheet, cell));
    style.SetValueType(kValueFormula);
  } else {
    style.SetValue(EngineCellDisplayText(m_nSheet, cell));
    // The type is read after the display text because fetching the text may be what evaluates the
    // formula and sets the type.
    uint32_t t = cell->ValueType();
    style.SetValueType(t == ENGINE_VALUE_NUMBER ? kValueNumber : t == ENGINE_VALUE_ERROR ? kValueError : kValueText);
  }
  // The constraint style is merged last and in override mode, so it wins over the cell's own
  // attributes. It is applied to the returned style alone and not stored in the cell.
  if (GetEngineSheet(m_nSheet)->constraintCheck && cell->Is(ENGINE_FLAG_VIOLATED)) {
    self->RegisterConstraintStyle();
    CGXGridCore* pGrid = GetFirstGrid();
    CGXStylesMap* pMap = pGrid != nullptr && pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetStylesMap() : nullptr;
    const CGXStyle* pViolation = nullptr;
    if (pMap != nullptr && m_nConstraintStyleId != 0 && pMap->LookupStyle(m_nConstraintStyleId, pViolation) &&
        pViolation != nullptr)
      style.MergeStyle(*pViolation, CGXStyle::modeOverride);
    // A cell in violation stays marked, so IsCellChanged goes on reporting it after it has been
    // read.
    cell->Set(ENGINE_FLAG_CHANGED, true);
  }
  return TRUE;
}

// --- recalculation -----------------------------------------------------------------------------

BOOL CGXFormulaSheet::IsCellChanged(ROWCOL nRow, ROWCOL nCol) {
  EngineCell* c = FindCell(nRow, nCol);
  if (c == nullptr)
    return FALSE;
  // A formula with references also counts as changed while its value is not current, even if
  // nobody set the changed flag.
  if (c->Kind() == ENGINE_CELL_FORMULA_REFS)
    return !c->Is(ENGINE_FLAG_CURRENT) || c->Is(ENGINE_FLAG_CHANGED);
  return c->Is(ENGINE_FLAG_CHANGED);
}

void CGXFormulaSheet::SetCellChanged(ROWCOL nRow, ROWCOL nCol, BOOL bOn) {
  if (EngineCell* c = FindCell(nRow, nCol))
    c->Set(ENGINE_FLAG_CHANGED, bOn != FALSE);
}

void CGXFormulaSheet::MarkRangeChanged(const CGXCellRange& range) {
  if (!range.IsValid())
    return;
  CGXCellRange cells = range;
  // Whole rows, columns or the table are given real ends from the grid's counts before conversion.
  cells.ExpandToCells(1, 1, std::max<ROWCOL>(GetRowCount(), 1), std::max<ROWCOL>(GetColCount(), 1));
  MarkEngineRangeChanged(m_nSheet, ToEngineRange(cells.top, cells.left, cells.bottom, cells.right));
}

void CGXFormulaSheet::Recalc(BOOL bForce) {
  EngineSheet* s = GetEngineSheet(m_nSheet);
  // The batch must be closed on both the normal and the throwing path, hence the catch that closes
  // it and throws again.
  int nBatch = BeginCellBatch(s, ENGINE_POOL_ALL);
  try {
    RecalculateSheet(m_nSheet, bForce != FALSE);
  } catch (...) {
    EndCellBatch(s, nBatch);
    throw;
  }
  EndCellBatch(s, nBatch);
}

void CGXFormulaSheet::ResetError() {
  // A nonzero messagePending means there is no message to fetch: GetLastError returns FALSE until
  // the engine sets it back to 0.
  GetEngineSheet(m_nSheet)->messagePending = 1;
}

BOOL CGXFormulaSheet::GetLastError(CString& sText) {
  EngineSheet* s = GetEngineSheet(m_nSheet);
  if (s->messagePending != 0)
    return FALSE;
  sText = s->message;
  return TRUE;
}

// --- undo --------------------------------------------------------------------------------------

CObject* CGXFormulaSheet::DetachUndoInfo() {
  // Ownership passes to the caller, and with the pointer cleared the next collected change starts
  // a new record.
  CObject* p = m_pUndoInfo;
  m_pUndoInfo = nullptr;
  return p;
}

BOOL CGXFormulaSheet::ApplyUndoInfo(CObject* pInfo, BOOL nMode, int bRedo) {
  return ApplyEngineUndoInfo(m_nSheet, pInfo, nMode, bRedo != 0);
}

int CGXFormulaSheet::SetUndoMode(int nMode) {
  // The old mode is returned so that a caller can switch collection off for a while and then
  // restore it.
  int nOld = m_nUndoMode;
  m_nUndoMode = nMode;
  return nOld;
}

void CGXFormulaSheet::CollectUndoInfo(BOOL bRecalc, BOOL bCollect) {
  CollectEngineUndoInfo(m_nSheet, m_pUndoInfo, m_nUndoMode, bRecalc != FALSE, bCollect != FALSE);
}

// --- names -------------------------------------------------------------------------------------

BOOL CGXFormulaSheet::SetRangeName(LPCTSTR pszName, const CGXCellRange& range, CObject* pUndoInfo) {
  CGXUndoEngineCellsInfo* pRecord = nullptr;
  // With an undo record the name and range are not checked, because the record brings back the
  // deleted name by itself. Without one both are required.
  if (pUndoInfo != nullptr) {
    if (!pUndoInfo->IsKindOf(RUNTIME_CLASS(CGXUndoEngineCellsInfo)))
      return FALSE;
    pRecord = static_cast<CGXUndoEngineCellsInfo*>(pUndoInfo);
  } else if (pszName == nullptr || !range.IsValid()) {
    return FALSE;
  }
  EngineCellRef r = ToEngineRange(range.top, range.left, range.bottom, range.right);
  return EngineSetRangeName(m_nSheet, pszName != nullptr ? pszName : "", r, pRecord);
}

BOOL CGXFormulaSheet::GetRangeName(LPCTSTR pszName, CGXCellRange& range) {
  EngineCellRef r{};
  if (pszName == nullptr || FindEngineName(m_nSheet, pszName, &r) == nullptr)
    return FALSE;
  // Engine columns go back to grid columns by adding 1: engine columns 0 to 1 become grid columns
  // 1 to 2. Rows need no change.
  range.SetCells(r.FirstRow(), r.FirstCol() + 1, r.LastRow(), r.LastCol() + 1);
  return TRUE;
}

BOOL CGXFormulaSheet::DeleteRangeName(LPCTSTR pszName, CObject** ppUndoInfo, BOOL bCollect) {
  if (pszName == nullptr)
    return FALSE;
  CGXUndoEngineCellsInfo* pRecord = nullptr;
  if (ppUndoInfo != nullptr && *ppUndoInfo != nullptr) {
    if (!(*ppUndoInfo)->IsKindOf(RUNTIME_CLASS(CGXUndoEngineCellsInfo)))
      return FALSE;
    pRecord = static_cast<CGXUndoEngineCellsInfo*>(*ppUndoInfo);
  }
  // Collecting needs a slot to return the record in; without one it is turned off, so no record is
  // created that nobody would own.
  bool bKeep = bCollect && ppUndoInfo != nullptr;
  BOOL bExisted = EngineDeleteRangeName(m_nSheet, pszName, pRecord, bKeep);
  if (bKeep)
    *ppUndoInfo = pRecord;
  return bExisted;
}

// --- storing and reading values ----------------------------------------------------------------

BOOL CGXFormulaSheet::SetFormula(ROWCOL nRow, ROWCOL nCol, LPCTSTR pszText) {
  if (pszText == nullptr || pszText[0] != '=')
    return FALSE;
  // On failure the reason is left in the sheet's message, where GetLastError finds it.
  if (!EngineSetFormula(m_nSheet, ToEngineRow(nRow), ToEngineCol(nCol), pszText))
    return FALSE;
  CollectUndoInfo(FALSE, FALSE);
  return TRUE;
}

BOOL CGXFormulaSheet::SetTextValue(ROWCOL nRow, ROWCOL nCol, LPCTSTR pszText) {
  // Empty text still makes a cell, which the style methods rely on when they need one to attach a
  // style to.
  return StoreTextCell(m_nSheet, ToEngineRow(nRow), ToEngineCol(nCol), pszText);
}

BOOL CGXFormulaSheet::SetNumberValue(ROWCOL nRow, ROWCOL nCol, double d) {
  return StoreNumberCell(m_nSheet, ToEngineRow(nRow), ToEngineCol(nCol), d);
}

// Interprets typed text by trying its readings in a fixed order: number, the not-available
// constant, text after an apostrophe, formula, date or time, and finally plain text. The order
// decides ambiguous input, so a text that reads as a number is never tried as a date.
BOOL CGXFormulaSheet::SetExpressionValue(ROWCOL nRow, ROWCOL nCol, LPCTSTR pszText) {
  if (pszText == nullptr || pszText[0] == '\0')
    return SetTextValue(nRow, nCol, "");
  double d;
  if (ReadNumber(pszText, d)) {
    if (!SetNumberValue(nRow, nCol, d))
      return FALSE;
    // A plain number typed over a date would still be shown as a date, so the date format is
    // replaced with one outside the IsDateFormat set.
    if (IsDateFormat(GetNumberFormat(nRow, nCol)))
      SetNumberFormat(nRow, nCol, 3, 15);
    return TRUE;
  }
  // The not-available constant is stored as such, so that it never depends on a function.
  if (std::strlen(pszText) == 4 && std::toupper((unsigned char)pszText[1]) == 'N' && pszText[0] == '#' &&
      pszText[2] == '/' && std::toupper((unsigned char)pszText[3]) == 'A')
    return StoreNotAvailableCell(m_nSheet, ToEngineRow(nRow), ToEngineCol(nCol));
  // A leading apostrophe forces text and is not stored itself: '12 is kept as the text 12.
  if (pszText[0] == '\'')
    return SetTextValue(nRow, nCol, pszText + 1);
  if (pszText[0] == '=')
    return SetFormula(nRow, nCol, pszText);
  // A typed date or time is stored as its serial day number and shown as a date (11), a time (13)
  // or both (18), unless the cell already shows a date.
  double dDate = 0;
  if (GXParseDateText(pszText, dDate)) {
    if (!SetNumberValue(nRow, nCol, dDate))
      return FALSE;
    const UINT nOld = GetNumberFormat(nRow, nCol);
    // An existing date format is kept, except a pure time (13), which could not show a day. For
    // the rest, 45000 gets 11, 0.5 gets 13 and 45000.5 gets 18.
    if (!(IsDateFormat(nOld) && nOld != 13))
      SetNumberFormat(nRow, nCol, dDate == std::floor(dDate) ? 11 : std::trunc(dDate) == 0 ? 13 : 18, 0);
    return TRUE;
  }
  return SetTextValue(nRow, nCol, pszText);
}

BOOL CGXFormulaSheet::SetNumberFormat(ROWCOL nRow, ROWCOL nCol, UINT nFormat, UINT nPlaces) {
  EngineCell* cell = FindCell(nRow, nCol);
  if (cell == nullptr) {
    if (!SetTextValue(nRow, nCol, ""))
      return FALSE;
    cell = FindCell(nRow, nCol);
  }
  CGXStyle style;
  style.SetNumberFormat(nFormat);
  style.SetDecimalPlaces(nPlaces);
  if (CGXStyle* pAttached = StyleOf(cell)) {
    // The temporary style includes just the format and the decimal places, so overriding leaves
    // the cell's other attributes in place.
    pAttached->MergeStyle(style, CGXStyle::modeOverride);
  } else {
    delete DetachEngineObject(cell);
    cell->object = style.Clone();
  }
  return TRUE;
}

UINT CGXFormulaSheet::GetNumberFormat(ROWCOL nRow, ROWCOL nCol, UINT* pPlaces) {
  const CGXStyle* pStyle = StyleOf(FindCell(nRow, nCol));
  // A result of 0 stands for no format, and in that case pPlaces is not written.
  if (pStyle == nullptr || !pStyle->GetInclude(CGXStyle::gxFormat))
    return 0;
  if (pPlaces != nullptr)
    *pPlaces = pStyle->GetDecimalPlaces();
  return pStyle->GetNumberFormat();
}

int CGXFormulaSheet::GetNumberValue(ROWCOL nRow, ROWCOL nCol, double& d) {
  // The number comes back through d, which stays 0 for a missing cell, text or an error. The
  // return value is 0 on each path and tells nothing about success.
  d = 0;
  EngineCell* c = FindCell(nRow, nCol);
  if (c == nullptr)
    return 0;
  // A formula that is out of date is computed before its value is read, so the caller does not get
  // an old number.
  if (c->Kind() == ENGINE_CELL_FORMULA_REFS && !c->Is(ENGINE_FLAG_CURRENT))
    EvaluateCell(m_nSheet, c);
  if (c->ValueType() == ENGINE_VALUE_NUMBER)
    d = c->value.number;
  return 0;
}

CString CGXFormulaSheet::GetValueTextAt(ROWCOL nRow, ROWCOL nCol) {
  return EngineCellDisplayText(m_nSheet, FindCell(nRow, nCol));
}

CString CGXFormulaSheet::GetEditTextAt(ROWCOL nRow, ROWCOL nCol) {
  return EditTextOf(m_nSheet, FindCell(nRow, nCol));
}

BOOL CGXFormulaSheet::ComputeExpression(CString& sResult, LPCTSTR pszFormula) {
  // Clears the message state first, so that a message found afterwards comes from this expression.
  ResetError();
  return ComputeEngineExpression(m_nSheet, pszFormula != nullptr ? pszFormula : "", &sResult);
}

BOOL CGXFormulaSheet::CompileFormula(LPCTSTR pszText, CompiledFormula* pCompiled) {
  return pszText != nullptr && pCompiled != nullptr && ParseFormula(m_nSheet, pszText, pCompiled);
}

BOOL CGXFormulaSheet::EvaluateCompiled(CString& sText, const CompiledFormula* pCompiled) {
  if (pCompiled == nullptr)
    return FALSE;
  // Row 0 lies outside the engine's rows, which start at 1, so the expression is evaluated at no
  // real cell.
  EngineValue v = EvaluateFormulaAt(m_nSheet, 0, 0, pCompiled, pCompiled->expression);
  // A range cannot be shown as a single value, so it is turned into an error, and the method then
  // returns FALSE.
  if (v.kind == VALUE_RANGE)
    v = EngineValue::Error(ENGINE_ERR_RESULT_IS_RANGE);
  // A temporary cell lets the result go through the same text conversion as stored cells; its
  // value must be cleared before it goes out of scope. For an error, sText receives the error's
  // text.
  EngineCell scratch{};
  SetCellValue(&scratch, v);
  sText = EngineCellDisplayText(m_nSheet, &scratch);
  EngineClearValue(&scratch);
  return v.kind != VALUE_ERROR;
}

// --- settings ----------------------------------------------------------------------------------

BOOL CGXFormulaSheet::SetIterationLimit(int n) { return SetEngineIterationLimit(GetEngineSheet(m_nSheet), n); }
int CGXFormulaSheet::GetIterationLimit() const { return GetEngineSheet(m_nSheet)->iterationLimit; }
BOOL CGXFormulaSheet::SetBlanksAreZero(BOOL b) { return SetEngineBlanksAreZero(GetEngineSheet(m_nSheet), b); }
BOOL CGXFormulaSheet::GetBlanksAreZero() const { return GetEngineSheet(m_nSheet)->blanksAreZero; }
BOOL CGXFormulaSheet::SetManualRecalc(BOOL b) { return SetEngineManualRecalc(GetEngineSheet(m_nSheet), b); }
BOOL CGXFormulaSheet::GetManualRecalc() const { return GetEngineSheet(m_nSheet)->manualRecalc; }
BOOL CGXFormulaSheet::SetRecalcAllFormulas(BOOL b) { return SetEngineRecalcAll(GetEngineSheet(m_nSheet), b); }
BOOL CGXFormulaSheet::GetRecalcAllFormulas() const { return GetEngineSheet(m_nSheet)->recalcAll; }
BOOL CGXFormulaSheet::GetConstraintCheck() const { return GetEngineSheet(m_nSheet)->constraintCheck; }

BOOL CGXFormulaSheet::SetConstraintCheck(BOOL b) {
  // The style is registered before checking is switched on, so its id is ready when GetStyleRowCol
  // meets a violated cell.
  if (b)
    RegisterConstraintStyle();
  return SetEngineConstraintCheck(GetEngineSheet(m_nSheet), b);
}

void CGXFormulaSheet::RegisterConstraintStyle() {
  CGXGridCore* pGrid = GetFirstGrid();
  CGXStylesMap* pMap = pGrid != nullptr && pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetStylesMap() : nullptr;
  // Without a grid or a styles map there is nowhere to register, and the id stays as it was.
  // GetStyleRowCol calls this again when it reads a violated cell, so registration can still
  // happen later.
  if (pMap == nullptr)
    return;
  CString sName;
  if (!GXLoadString(kConstraintStyleNameId, sName) || sName.IsEmpty())
    sName = "Constraint Violation";
  WORD nId = 0;
  // A base style that already has this name is used as it is, so changes made to it in the styles
  // map are not overwritten by the default red.
  if (pMap->LookupBaseStyleId(sName, nId)) {
    m_nConstraintStyleId = nId;
    return;
  }
  CGXStyle style;
  style.SetInterior((DWORD)0x0000FF);  // red
  m_nConstraintStyleId = pMap->RegisterStyle(sName, style);
}
