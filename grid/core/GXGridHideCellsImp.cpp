// The hide feature: the marks as bit arrays and the undoable hide of a run of lines.
#include "GXGridHideCellsImp.h"

#include "GXGridState.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The highest bit index the arrays take; a mark beyond it is refused (the array would need more
// than a quarter of the address space of a 32-bit process).
constexpr ROWCOL kBitLimit = 0x7FFFFFF0;

// Spreads the packed marks into one element a bit, so that insert and remove can shift by any
// number of bits: a byte 0x05 gives true at 0 and 2. The result's length is a whole number of
// bytes.
std::vector<bool> Unpack(const CByteArray& bits) {
  std::vector<bool> v((size_t)bits.GetSize() * 8);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = (bits[(int)(i / 8)] >> (i % 8)) & 1;
  return v;
}

// Rebuilds the array at exactly nBytes. Elements past that size are dropped, and bits the vector
// does not reach stay 0.
void Pack(const std::vector<bool>& v, CByteArray& bits, int nBytes) {
  bits.SetSize(nBytes);
  // The loop below only ORs bits in, so old marks would survive in the kept bytes without this
  // clearing.
  for (int i = 0; i < nBytes; ++i)
    bits[i] = 0;
  for (size_t i = 0; i < v.size() && i / 8 < (size_t)nBytes; ++i)
    if (v[i])
      bits[(int)(i / 8)] |= (BYTE)(1 << (i % 8));
}

}  // namespace

// FALSE only for a bit at or over the limit. Bit 20, for example, is mask 0x10 in byte 2, so
// setting it needs an array of three bytes.
BOOL GXSetBit(CByteArray& bits, ROWCOL nBit, BOOL bValue) {
  if (nBit >= kBitLimit)
    return FALSE;
  const int nByte = (int)(nBit / 8);
  if (nByte >= bits.GetSize()) {
    // A bit past the end already reads as 0, so clearing it succeeds without growing the array.
    if (!bValue)
      return TRUE;
    const int nOld = bits.GetSize();
    bits.SetSize(nByte + 1);
    for (int i = nOld; i <= nByte; ++i)
      bits[i] = 0;
  }
  const BYTE mask = (BYTE)(1 << (nBit % 8));
  bits[nByte] = bValue ? (BYTE)(bits[nByte] | mask) : (BYTE)(bits[nByte] & ~mask);
  return TRUE;
}

BOOL GXGetBit(const CByteArray& bits, ROWCOL nBit) {
  const ROWCOL nByte = nBit / 8;
  // The size test must come first, as it keeps the index inside the array.
  return nByte < (ROWCOL)bits.GetSize() && ((bits[(int)nByte] >> (nBit % 8)) & 1) != 0;
}

void GXInsertBits(CByteArray& bits, ROWCOL nAt, ROWCOL nCount) {
  // Nothing has to shift when the insertion point lies past the array. The last test keeps the
  // grown array within kBitLimit bits.
  if (nCount == 0 || nAt / 8 >= (ROWCOL)bits.GetSize() || nCount >= kBitLimit - (ROWCOL)bits.GetSize() * 8)
    return;
  std::vector<bool> v = Unpack(bits);
  v.insert(v.begin() + nAt, nCount, false);
  // Grows by nCount / 8 rounded up, so no shifted mark falls off the end: 3 new bits add one byte,
  // 9 add two.
  Pack(v, bits, bits.GetSize() + (int)((nCount - 1) / 8 + 1));
}

void GXRemoveBits(CByteArray& bits, ROWCOL nFrom, ROWCOL nTo) {
  const ROWCOL nBits = (ROWCOL)bits.GetSize() * 8;
  if (nTo < nFrom || nFrom >= nBits)
    return;
  // nTo is inclusive and may lie past the array; without the clamp the erase would run beyond the
  // vector's end.
  nTo = std::min(nTo, nBits - 1);
  std::vector<bool> v = Unpack(bits);
  v.erase(v.begin() + nFrom, v.begin() + nTo + 1);
  // Cut behind the last byte that still holds a shifted bit.
  Pack(v, bits, (int)((v.size() + 7) / 8));
}

void GXMoveBits(CByteArray& bits, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  if (nDest == nFrom || nTo < nFrom)
    return;
  const ROWCOL nCount = nTo - nFrom + 1;
  // Keeps the highest bit written below, at most nDest + 2 * nCount - 1, under the limit, so
  // GXSetBit cannot refuse part of the block.
  if (nTo >= kBitLimit || nDest >= kBitLimit || nCount >= kBitLimit / 2 || nDest + 2 * nCount >= kBitLimit)
    return;
  // Cleared room at the destination, the block's marks copied there, then the block taken out:
  // its first bit ends at dest either way.
  const BOOL bBlockFirst = nFrom < nDest;
  // Moving 2..3 to 5 makes room at 7, copies the marks to 7..8 and removes 2..3, which leaves the
  // block at 5..6. Moving 5..6 to 2 makes room at 2, which pushes the block to 7..8 (nShift 2),
  // where it is read and then removed.
  const ROWCOL nAt = bBlockFirst ? nDest + nCount : nDest;
  const ROWCOL nShift = bBlockFirst ? 0 : nCount;
  GXInsertBits(bits, nAt, nCount);
  for (ROWCOL i = 0; i < nCount; ++i)
    if (GXGetBit(bits, nFrom + nShift + i))
      GXSetBit(bits, nAt + i, TRUE);
  GXRemoveBits(bits, nFrom + nShift, nTo + nShift);
}

// --- the feature --------------------------------------------------------------------------------------

namespace {

// Points into the grid's parameter object, so changes through it take effect at once. Without a
// parameter object the result is null: callers then report lines as shown, refuse to store and
// skip shifting.
CByteArray* Marks(CGXGridCore* pGrid, GXAxis a) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return nullptr;
  return a == gxRowAxis ? &pParam->m_hiddenRows : &pParam->m_hiddenCols;
}

}  // namespace

void CGXGridHideCellsImp::RemoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) {
  if (CByteArray* p = Marks(pGrid, gxRowAxis))
    GXRemoveBits(*p, nFrom, nTo);
}

void CGXGridHideCellsImp::RemoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) {
  if (CByteArray* p = Marks(pGrid, gxColAxis))
    GXRemoveBits(*p, nFrom, nTo);
}

void CGXGridHideCellsImp::InsertRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) {
  if (CByteArray* p = Marks(pGrid, gxRowAxis))
    GXInsertBits(*p, nAt, nCount);
}

void CGXGridHideCellsImp::InsertCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) {
  if (CByteArray* p = Marks(pGrid, gxColAxis))
    GXInsertBits(*p, nAt, nCount);
}

void CGXGridHideCellsImp::MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  if (CByteArray* p = Marks(pGrid, gxRowAxis))
    GXMoveBits(*p, nFrom, nTo, nDest);
}

void CGXGridHideCellsImp::MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  if (CByteArray* p = Marks(pGrid, gxColAxis))
    GXMoveBits(*p, nFrom, nTo, nDest);
}

BOOL CGXGridHideCellsImp::IsRowHidden(CGXGridCore* pGrid, ROWCOL nRow) {
  const CByteArray* p = Marks(pGrid, gxRowAxis);
  return p != nullptr && GXGetBit(*p, nRow);
}

BOOL CGXGridHideCellsImp::IsColHidden(CGXGridCore* pGrid, ROWCOL nCol) {
  const CByteArray* p = Marks(pGrid, gxColAxis);
  return p != nullptr && GXGetBit(*p, nCol);
}

// Changes the mark alone; redrawing, hints to other views and undo are the work of HideLines.
BOOL CGXGridHideCellsImp::StoreHideRow(CGXGridCore* pGrid, ROWCOL nRow, BOOL bHide) {
  CByteArray* p = Marks(pGrid, gxRowAxis);
  return p != nullptr && GXSetBit(*p, nRow, bHide);
}

BOOL CGXGridHideCellsImp::StoreHideCol(CGXGridCore* pGrid, ROWCOL nCol, BOOL bHide) {
  CByteArray* p = Marks(pGrid, gxColAxis);
  return p != nullptr && GXSetBit(*p, nCol, bHide);
}

BOOL CGXGridHideCellsImp::HideRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden,
                                   UINT flags, int nCmdMode) {
  return HideLines(pGrid, gxRowAxis, nFrom, nTo, bHide, pHidden, flags, nCmdMode);
}

BOOL CGXGridHideCellsImp::HideCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden,
                                   UINT flags, int nCmdMode) {
  return HideLines(pGrid, gxColAxis, nFrom, nTo, bHide, pHidden, flags, nCmdMode);
}

namespace {

// The size of a per-line array that undo saves; 0 when the span is beyond what undo keeps.
size_t UndoSpan(ROWCOL nFrom, ROWCOL nTo) {
  // The full ROWCOL range wraps this count to 0, which is tested for below. Up to 0x100000
  // (1,048,576) lines are kept.
  const ROWCOL n = nTo - nFrom + 1;
  return nTo < nFrom || n == 0 || n > 0x100000 ? 0 : (size_t)n;
}

}  // namespace

// Hiding lines that are hidden already still counts as a change: they are redrawn and the step is
// recorded.
BOOL CGXGridHideCellsImp::HideLines(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, BOOL bHide,
                                    const BYTE* pHidden, UINT flags, int nCmdMode) {
  if (pGrid->GetParam() == nullptr)
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  // An nTo of 0 stands for the single line nFrom.
  if (nTo == 0)
    nTo = nFrom;
  if (nTo < nFrom || nTo >= kBitLimit)
    return FALSE;
  CGXLongOperation op;
  const size_t nSpan = pGrid->IsRecordingUndo(nCmdMode) ? UndoSpan(nFrom, nTo) : 0;
  // When the span is too large or this allocation fails, the lines are still hidden, but no undo
  // step is recorded.
  BYTE* pOld = nSpan != 0 ? new (std::nothrow) BYTE[nSpan] : nullptr;
  // The old marks must be read before the loop below overwrites them; line by line, since the run
  // may mix hidden and shown lines.
  for (size_t i = 0; pOld != nullptr && i < nSpan; ++i)
    pOld[i] = (bRows ? pGrid->IsRowHidden(nFrom + (ROWCOL)i) : pGrid->IsColHidden(nFrom + (ROWCOL)i)) ? 1 : 0;
  // Also taken before the marks change, because a hidden line has size 0 afterwards.
  const std::vector<int> oldPixels = pGrid->VisibleLineSizes(a, nFrom, nTo);
  for (ROWCOL n = nFrom;; ++n) {
    // pHidden, when given, overrides bHide and needs nTo - nFrom + 1 entries, the first one for
    // nFrom. This lets one call restore a mixed pattern.
    const BOOL bLine = pHidden != nullptr ? pHidden[n - nFrom] != 0 : bHide;
    bRows ? pGrid->StoreHideRow(n, bLine) : pGrid->StoreHideCol(n, bLine);
    op.ShowProgress();
    if (n == nTo)
      break;
  }
  // Merged and floating cells over the lines are worked out anew.
  CGXCellRange lines;
  if (bRows)
    lines.SetRows(nFrom, nTo);
  else
    lines.SetCols(nFrom, nTo);
  pGrid->DelayMergeCells(lines);
  pGrid->RefreshFloatCells(lines);
  // The grid only borrows the local vector's data during the notification; the pointer is reset
  // right after, as it would dangle once this function returns.
  pGrid->m_pOldLineSizes = oldPixels.data();
  pGrid->NotifyLineSizesChanged(a, nFrom, nTo, flags);
  pGrid->m_pOldLineSizes = nullptr;
  if (pGrid->IsSendingHints())
    bRows ? pGrid->GetUpdateHintImp()->HintChangedRowHeights(pGrid, nFrom, nTo, flags)
          : pGrid->GetUpdateHintImp()->HintChangedColWidths(pGrid, nFrom, nTo, flags);
  if (pOld != nullptr) {
    CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
    CGXCommand* pCmd = bRows ? pUndo->CreateHideRowsCmd(nFrom, nTo, pOld) : pUndo->CreateHideColsCmd(nFrom, nTo, pOld);
    // A created command takes over pOld; only when none was created is the array still ours to
    // free.
    if (pCmd == nullptr)
      delete[] pOld;
    pGrid->RecordCommand(pCmd, nCmdMode, bRows ? nFrom : pGrid->GetTopRow(), bRows ? pGrid->GetLeftCol() : nFrom);
  }
  return TRUE;
}
