// Cut, copy and paste (GXCutPasteImp.h).
#include "GXCutPasteImp.h"

#include "GXClipboard.h"
#include "GXExchangeFeatures.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

// All of these but kMultiAreaText go to GXExchangeText together with a text id; kMultiAreaText
// goes to the message box as it stands.
const char* const kCutUndoText = "Cut Data.";
const char* const kCopyText = "Copy";
const char* const kMoveText = "Move";
const char* const kMultiAreaText = "Pasting is not possible for multi-area selections.";
const char* const kSizeMismatchText = "Clipboard size is different from selected range";

// The first row a clipboard command may touch: 0 when the flags include header rows, otherwise the
// row after the last header. With GetHeaderRows() at 2 that is row 3.
ROWCOL FirstRow(CGXGridCore* pGrid) {
  return (pGrid->m_nClipboardFlags & GX_CLIPHEADERROWS) != 0 ? 0 : pGrid->GetHeaderRows() + 1;
}

ROWCOL FirstCol(CGXGridCore* pGrid) {
  return (pGrid->m_nClipboardFlags & GX_CLIPHEADERCOLS) != 0 ? 0 : pGrid->GetHeaderCols() + 1;
}

// Changes the ranges in place, so a caller that passes m_markedRanges also changes what a later
// direct paste will take.
void ExpandRanges(CGXGridCore* pGrid, CGXRangeList& list) {
  const ROWCOL nFirstRow = FirstRow(pGrid), nFirstCol = FirstCol(pGrid);
  // With both kinds of headers included there is nothing to keep out, and the ranges stay exactly
  // as they were selected.
  if (nFirstRow == 0 && nFirstCol == 0)
    return;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    list.GetRangeAt(pos)->ExpandToCells(nFirstRow, nFirstCol, pGrid->GetRowCount(), pGrid->GetColCount());
    list.GetNext(pos);
  }
}

// The marked ranges serve a direct paste only if the option for their own kind is on. Ranges
// marked by a cut need m_bDirectCutPaste; with only m_bDirectCopyPaste set they give FALSE, and
// the reverse holds for a copy.
BOOL DirectPasteDue(const CGXGridParam* pParam) {
  return !pParam->m_markedRanges.IsEmpty() &&
         ((pParam->m_bDirectCutPaste && pParam->m_bCutMarking) || (pParam->m_bDirectCopyPaste && !pParam->m_bCutMarking));
}

// The clipboard, opened for one grid while it lives.
struct ClipboardScope {
  // Must stay declared before bOpen: members are initialized in declaration order, and bOpen's
  // initializer calls through p.
  CGXClipboard* p;
  BOOL bOpen;
  explicit ClipboardScope(CGXGridCore* pGrid) : p(GXGetClipboard()), bOpen(p->Open(pGrid)) {}
  ~ClipboardScope() {
    // Only a successful Open is paired with a Close, so a scope that failed to open leaves the
    // clipboard alone.
    if (bOpen)
      p->Close();
  }
};

// An empty file is a success with no bytes; a read that delivers fewer bytes than the file's
// length is a failure.
BOOL ReadAll(CFile& file, std::vector<char>& bytes) {
  const DWORD nLength = file.GetLength();
  bytes.resize((size_t)nLength);
  return nLength == 0 || file.Read(bytes.data(), nLength) == nLength;
}

// What identifies this process in a marker, so that a block another process left on the clipboard
// is never taken for one of ours (its addresses may well be the same).
uint64_t ProcessToken() {
  // Computed on the first call and kept for the life of the process, so markers written at
  // different times carry the same token.
  static const uint64_t s_token = [] {
    std::random_device rd;
    uint64_t n = ((uint64_t)rd() << 32) ^ rd();
    // Mixing in the clock lets two processes differ even where random_device yields a repeatable
    // sequence.
    n ^= (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
    return n != 0 ? n : 1;
  }();
  return s_token;
}

// The serial of the last marker made for each parameter object. Make overwrites the entry and
// Names compares with it, so a newer copy from the same grid makes its older markers stale. The
// pointer is only a key here and is not followed.
std::map<const CGXGridParam*, DWORD>& LastCopies() {
  static std::map<const CGXGridParam*, DWORD> s_map;
  return s_map;
}

// Lowest byte first, whatever the machine's own order: 0x01020304 in 4 bytes is stored as 04 03 02
// 01. GetLE is the inverse.
void PutLE(std::vector<BYTE>& bytes, uint64_t n, int nBytes) {
  for (int i = 0; i < nBytes; ++i)
    bytes.push_back((BYTE)(n >> (8 * i)));
}

uint64_t GetLE(const BYTE* p, int nBytes) {
  uint64_t n = 0;
  // Starts at the highest byte, which stands last; each step shifts the earlier ones up by eight
  // bits.
  for (int i = nBytes - 1; i >= 0; --i)
    n = (n << 8) | p[i];
  return n;
}

}  // namespace

// Layout: token at 0 (8 bytes), object address at 8 (8 bytes), serial at 16 (4 bytes), together
// kSize = 20. Names reads the same offsets, so the two must change together.
void GXDirectCopyMarker::Make(const CGXGridParam* pParam, std::vector<BYTE>& bytes) {
  static DWORD s_nSerial = 0;
  // The counter is shared by all grids, and the first marker gets 1.
  const DWORD nSerial = ++s_nSerial;
  LastCopies()[pParam] = nSerial;
  bytes.clear();
  PutLE(bytes, ProcessToken(), 8);
  PutLE(bytes, (uint64_t)(uintptr_t)pParam, 8);
  PutLE(bytes, nSerial, 4);
}

BOOL GXDirectCopyMarker::Names(const CGXGridParam* pParam, const BYTE* pBytes, size_t nSize) {
  // Longer blocks are accepted and only the first 20 bytes read, since a clipboard may hand back
  // more than was stored.
  if (pBytes == nullptr || nSize < kSize)
    return FALSE;
  auto it = LastCopies().find(pParam);
  return it != LastCopies().end() && GetLE(pBytes, 8) == ProcessToken() &&
         GetLE(pBytes + 8, 8) == (uint64_t)(uintptr_t)pParam && GetLE(pBytes + 16, 4) == it->second;
}

UINT GXGetStylesClipboardFormat() {
  GX_GRID_STATE* pState = GXGetAppState();
  // 0 means not registered yet; the id is then kept in the application state and reused by copy
  // and paste.
  if (pState->m_nStylesClipboardFormat == 0) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "Grid Styles %08x", 0u);
    pState->m_nStylesClipboardFormat = GXGetClipboard()->RegisterFormat(sz);
  }
  return pState->m_nStylesClipboardFormat;
}

UINT GXGetDirectCopyClipboardFormat() {
  GX_GRID_STATE* pState = GXGetAppState();
  // Here 0xFFFF counts as not registered too, so either value leads to a registration.
  if (pState->m_nDirectCopyClipboardFormat == 0 || pState->m_nDirectCopyClipboardFormat == 0xFFFF)
    pState->m_nDirectCopyClipboardFormat = GXGetClipboard()->RegisterFormat("GX_DIRECTCOPY");
  return pState->m_nDirectCopyClipboardFormat;
}

// --- copy ---------------------------------------------------------------------------------------------

BOOL CGXGridCutPasteImp::CanCopy(CGXGridCore* pGrid) {
  if (GXGetClipboard()->IsOpenByOther(pGrid))
    return FALSE;
  if (pGrid->GetParam() != nullptr && !pGrid->GetParam()->m_selection.IsEmpty())
    return TRUE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  return pControl != nullptr && pControl->CanCopy();
}

BOOL CGXGridCutPasteImp::Copy(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  {
    // The clipboard is emptied once, up front. The writers called later each open it again and add
    // their format without emptying, so text, styles and marker can stand side by side. The scope
    // ends here so that they can open it for themselves.
    ClipboardScope clip(pGrid);
    if (!clip.bOpen || !clip.p->Empty())
      return FALSE;
  }
  if (GXGetClipboard()->IsOpenByOther(pGrid))
    return FALSE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  const BOOL bActive = pControl != nullptr && pControl->IsActive();
  // A reference to the parameter object's list: whatever is selected now is also what a later
  // direct paste takes.
  CGXRangeList& copied = pParam->m_markedRanges;
  pGrid->GetSelectedRanges(copied, FALSE);
  BOOL bResult = FALSE;
  // An active edit control goes first even when cells are selected. If its Copy fails, the
  // selected ranges are copied instead.
  if ((copied.IsEmpty() || bActive) && pControl != nullptr && pControl->Copy()) {
    bResult = TRUE;
  } else if (copied.IsEmpty() && !pGrid->GetSelectedRanges(copied, TRUE)) {
    bResult = FALSE;
  } else {
    CGXLongOperation op;
    ExpandRanges(pGrid, copied);
    bResult = pGrid->CopyRanges(copied);
  }
  // A new copy replaces a pending cut, so the mark goes and the grid is redrawn without it.
  if (pParam->m_bCutMarking) {
    pParam->m_bCutMarking = FALSE;
    pGrid->Redraw(GX_UPDATENOW);
  }
  return bResult;
}

// Succeeds if at least one of text and styles reached the clipboard. The marker does not count
// towards the result; without it a later paste reads the clipboard formats.
BOOL CGXGridCutPasteImp::CopyRanges(CGXGridCore* pGrid, const CGXRangeList& list) {
  CGXLongOperation op;
  BOOL bResult = FALSE;
  if ((pGrid->m_nClipboardFlags & GX_CLIPTEXT) != 0)
    bResult |= pGrid->CopyTextToClipboard(list);
  if ((pGrid->m_nClipboardFlags & GX_CLIPSTYLES) != 0)
    bResult |= pGrid->CopyStylesToClipboard(list, (pGrid->m_nClipboardFlags & GX_CLIPCOMPOSED) != 0);
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam != nullptr && (pParam->m_bDirectCopyPaste || pParam->m_bDirectCutPaste)) {
    std::vector<BYTE> marker;
    GXDirectCopyMarker::Make(pParam, marker);
    ClipboardScope clip(pGrid);
    if (clip.bOpen) {
      std::unique_ptr<CMemFile> pFile(clip.p->NewDataFile());
      pFile->Write(marker.data(), (UINT)marker.size());
      clip.p->SetData(GXGetDirectCopyClipboardFormat(), pFile.get());
    }
  }
  return bResult;
}

BOOL CGXGridCutPasteImp::CopyTextToClipboard(CGXGridCore* pGrid, const CGXRangeList& list) {
  CGXClipboard* pClip = GXGetClipboard();
  // The text is built in memory before the clipboard is opened, so the clipboard is held only for
  // the handover, and a failure here leaves it untouched.
  std::unique_ptr<CMemFile> pFile(pClip->NewDataFile());
  if (!pGrid->CopyTextToFile(*pFile, list))
    return FALSE;
  ClipboardScope clip(pGrid);
  return clip.bOpen && clip.p->SetData(GX_CF_TEXT, pFile.get());
}

BOOL CGXGridCutPasteImp::CopyStylesToClipboard(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bComposed) {
  CGXClipboard* pClip = GXGetClipboard();
  std::unique_ptr<CMemFile> pFile(pClip->NewDataFile());
  BOOL bOk = FALSE;
  try {
    CArchive ar(pFile.get(), CArchive::store, 4096);
    bOk = pGrid->CopyStylesToArchive(ar, list, bComposed);
    // Closing flushes what the archive still buffers into the file; it has to come before SetData,
    // and inside the try because the flush can throw.
    ar.Close();
  } catch (CException* e) {
    // Too large a block, or the user's abort: nothing of this format goes to the clipboard.
    e->Delete();
    return FALSE;
  }
  if (!bOk)
    return FALSE;
  ClipboardScope clip(pGrid);
  return clip.bOpen && clip.p->SetData(GXGetStylesClipboardFormat(), pFile.get());
}

// --- cut ----------------------------------------------------------------------------------------------

BOOL CGXGridCutPasteImp::CanCut(CGXGridCore* pGrid) {
  if (GXGetClipboard()->IsOpenByOther(pGrid) || pGrid->IsReadOnly())
    return FALSE;
  if (pGrid->GetParam() != nullptr && !pGrid->GetParam()->m_selection.IsEmpty())
    return TRUE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  return pControl != nullptr && pControl->CanCut();
}

BOOL CGXGridCutPasteImp::Cut(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  {
    // CutRanges goes through CopyRanges, which does not empty the clipboard, so old contents are
    // removed here.
    ClipboardScope clip(pGrid);
    if (clip.bOpen)
      clip.p->Empty();
  }
  {
    CGXLongOperation op;
    CGXControl* pControl = pGrid->GetActiveCellControl();
    const BOOL bActive = pControl != nullptr && pControl->IsActive();
    pGrid->GetSelectedRanges(pParam->m_markedRanges, FALSE);
    if ((pParam->m_markedRanges.IsEmpty() || bActive) && pControl != nullptr && pControl->Cut())
      return TRUE;
  }
  if (pParam->m_bDirectCutPaste) {
    // The cells stay in place until the paste moves them. The mark has to be set after Copy,
    // because Copy clears it.
    pGrid->Copy();
    pParam->m_bCutMarking = TRUE;
    pGrid->Redraw(GX_UPDATENOW);
    return TRUE;
  }
  CGXLongOperation op;
  CGXRangeList& list = pParam->m_markedRanges;
  if (!pGrid->GetSelectedRanges(list, TRUE))
    return FALSE;
  ExpandRanges(pGrid, list);
  // The cut works on its own copy: clearing must not see the list change under it.
  CGXRangeList ranges;
  ranges = list;
  return pGrid->CutRanges(ranges, (pGrid->m_nClipboardFlags & GX_CLIPSTYLES) != 0);
}

BOOL CGXGridCutPasteImp::CutRanges(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bStyles) {
  pGrid->BeginTrans(GXExchangeText(gxTextCutData, kCutUndoText));
  // The cells are cleared only after the copy has succeeded. A failure of either step rolls the
  // transaction back, so no half-done cut remains in the grid.
  if (pGrid->CopyRanges(list) && pGrid->ClearCells(list, bStyles)) {
    pGrid->CommitTrans();
    return TRUE;
  }
  pGrid->Rollback();
  return FALSE;
}

// --- paste --------------------------------------------------------------------------------------------

BOOL CGXGridCutPasteImp::CanPaste(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  // A read-only grid refuses only while m_bLockReadOnly is set as well.
  if (pParam == nullptr || (pGrid->IsReadOnly() && pParam->m_bLockReadOnly))
    return FALSE;
  if (DirectPasteDue(pParam))
    return TRUE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  if (pControl != nullptr && pControl->CanPaste())
    return TRUE;
  return pGrid->HasPastableFormat();
}

BOOL CGXGridCutPasteImp::HasPastableFormat(CGXGridCore* pGrid) {
  (void)pGrid;
  CGXClipboard* pClip = GXGetClipboard();
  return pClip->IsFormatAvailable(GX_CF_TEXT) || pClip->IsFormatAvailable(GX_CF_OEMTEXT) ||
         pClip->IsFormatAvailable(GXGetStylesClipboardFormat());
}

BOOL CGXGridCutPasteImp::Paste(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || !pGrid->CanPaste())
    return FALSE;
  // A list of its own: filling m_markedRanges here would overwrite the source cells of a direct
  // paste.
  CGXRangeList list;
  if (!pGrid->GetSelectedRanges(list, TRUE))
    return FALSE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  if (pControl != nullptr && pControl->CanPaste() && pControl->Paste())
    return TRUE;
  if (list.GetCount() >= 2) {
    pGrid->WndMessageBox(kMultiAreaText);
    return FALSE;
  }
  CGXCellRange range = *list.GetRangeAt(list.GetHeadPosition());
  range.ExpandToCells(FirstRow(pGrid), FirstCol(pGrid), pGrid->GetRowCount(), pGrid->GetColCount());
  if (DirectPasteDue(pParam)) {
    // Cells marked by a cut are moved without looking at the clipboard; only a copy has to be
    // checked against the marker.
    BOOL bDirect = pParam->m_bCutMarking;
    if (!bDirect) {
      // A copy is pasted directly only while the clipboard still holds this grid's last copy.
      ClipboardScope clip(pGrid);
      if (clip.bOpen) {
        if (std::unique_ptr<CFile> pFile{clip.p->GetData(GXGetDirectCopyClipboardFormat())}) {
          std::vector<char> bytes;
          bDirect = ReadAll(*pFile, bytes) &&
                    GXDirectCopyMarker::Names(pParam, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
        }
      }
    }
    // If the marker is absent or names another copy, the paste goes on with the clipboard's own
    // formats below.
    if (bDirect)
      return pGrid->PasteCopiedCells(range);
  }
  // PasteFromClipboard reads the clipboard without opening it, so it has to stay open for the
  // whole call.
  ClipboardScope clip(pGrid);
  if (!clip.bOpen)
    return FALSE;
  return pGrid->PasteFromClipboard(range);
}

BOOL CGXGridCutPasteImp::PasteFromClipboard(CGXGridCore* pGrid, const CGXCellRange& rangeIn) {
  CGXClipboard* pClip = GXGetClipboard();
  CGXCellRange target = rangeIn;
  // Keeps the target out of the headers unless they are included: with a first row of 1, a target
  // top of 0 becomes 1.
  target.top = std::max(target.top, FirstRow(pGrid));
  target.left = std::max(target.left, FirstCol(pGrid));
  const DWORD flags = pGrid->m_nClipboardFlags;
  // Styles take precedence over text. Once that format is available its result is final, and a
  // failure does not fall back to text.
  if ((flags & GX_CLIPSTYLES) != 0 && pClip->IsFormatAvailable(GXGetStylesClipboardFormat())) {
    std::unique_ptr<CFile> pFile(pClip->GetData(GXGetStylesClipboardFormat()));
    if (pFile == nullptr)
      return FALSE;
    try {
      CArchive ar(pFile.get(), CArchive::load, 4096);
      const BOOL bOk = pGrid->PasteStylesFromArchive(ar, target, (flags & GX_CLIPASKSIZE) == 0);
      ar.Close();
      return bOk;
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  if ((flags & GX_CLIPTEXT) == 0)
    return FALSE;
  std::unique_ptr<CFile> pFile(pClip->GetData(GX_CF_TEXT));
  // OEM text is tried only when there is no plain text to get.
  if (pFile == nullptr)
    pFile.reset(pClip->GetData(GX_CF_OEMTEXT));
  std::vector<char> bytes;
  if (pFile == nullptr || !ReadAll(*pFile, bytes))
    return FALSE;
  // The buffer has no terminating zero, so the length passed along is what bounds it.
  return pGrid->PasteTextFromBuffer(bytes.data(), (DWORD)bytes.size(), target);
}

BOOL CGXGridCutPasteImp::PasteCopiedCells(CGXGridCore* pGrid, const CGXCellRange& target) {
  CGXGridParam* pParam = pGrid->GetParam();
  // Nothing due counts as success, with no cell touched.
  if (pParam == nullptr || !DirectPasteDue(pParam))
    return TRUE;
  // The marked ranges are broken into row spans and column spans, and each row span is paired with
  // each column span to form one block.
  CDWordArray rowFirsts, rowLasts, colFirsts, colLasts;
  pParam->m_markedRanges.GetRowSpans(pGrid->GetRowCount(), rowFirsts, rowLasts, TRUE);
  pParam->m_markedRanges.GetColSpans(pGrid->GetColCount(), colFirsts, colLasts, TRUE);
  const BOOL bMulti = pParam->m_markedRanges.GetCount() > 1;
  const BOOL bMove = pParam->m_bCutMarking;
  const BOOL bOldLock = pParam->m_bLockUpdate;
  CGXLongOperation op;
  const CString sText = bMove ? GXExchangeText(gxTextMove, kMoveText) : GXExchangeText(gxTextCopy, kCopyText);
  op.SetStatusText(sText);
  // Several ranges make several steps; one transaction lets them be undone together and rolled
  // back if one fails.
  if (bMulti)
    pGrid->BeginTrans(sText);
  // Holds back updates while cells are only partly moved or copied. A copy of a single range needs
  // no lock and updates by itself.
  if (bMove || bMulti)
    pParam->m_bLockUpdate = TRUE;
  BOOL bFailed = FALSE, bHitCurrent = FALSE;
  ROWCOL nCurRow = 0, nCurCol = 0;
  const BOOL bCurrent = pGrid->GetActiveCell(nCurRow, nCurCol);
  ROWCOL nRowOffset = 0;
  for (int rs = 0; rs < rowFirsts.GetSize() && !bFailed; ++rs) {
    ROWCOL nColOffset = 0;
    for (int cs = 0; cs < colFirsts.GetSize() && !bFailed; ++cs) {
      const CGXCellRange block(rowFirsts[rs], colFirsts[cs], rowLasts[rs], colLasts[cs]);
      // Blocks are set down side by side, so gaps between the marked spans close up. With rows 2-3
      // and 6 marked and a target top of 10, the first block lands at 10, the offset grows by 2,
      // and row 6 lands at 12.
      const ROWCOL nRow = target.top + nRowOffset, nCol = target.left + nColOffset;
      const BOOL bOk = bMove ? pGrid->MoveCells(block, nRow, nCol, nullptr, GX_UPDATENOW, gxDo)
                             : pGrid->CopyCells(block, nRow, nCol, GX_UPDATENOW);
      if (!bOk)
        bFailed = TRUE;
      const CGXCellRange landed(target.top, target.left, target.top + (block.bottom - block.top),
                                target.left + (block.right - block.left));
      if (bCurrent && landed.IsCellInRange(nCurRow, nCurCol))
        bHitCurrent = TRUE;
      nColOffset += block.right - block.left + 1;
    }
    nRowOffset += rowLasts[rs] - rowFirsts[rs] + 1;
  }
  if (bMulti) {
    if (bFailed)
      pGrid->Rollback();
    else
      pGrid->CommitTrans();
  }
  // A finished move uses up the marks, since the source cells have gone. After a copy, or a failed
  // move, they stay and can be pasted again.
  if (bMove && !bFailed) {
    pParam->m_bCutMarking = FALSE;
    pParam->m_markedRanges.DeleteAll();
  }
  // Only if this call set the lock: a caller that already held it keeps it and does its own
  // recalculation and redraw.
  if (pParam->m_bLockUpdate != bOldLock) {
    pParam->m_bLockUpdate = bOldLock;
    pGrid->RecalcAfterChange(GX_UPDATENOW);
    pGrid->Redraw(GX_UPDATENOW);
  }
  if (bHitCurrent)
    pGrid->ChangeCurrentCell(nCurRow, nCurCol, 10);
  return !bFailed;
}

BOOL CGXGridCutPasteImp::ConfirmSizeMismatch(CGXGridCore* pGrid) {
  return pGrid->WndAskOkCancel(GXExchangeText(gxTextClipboardSize, kSizeMismatchText));
}
