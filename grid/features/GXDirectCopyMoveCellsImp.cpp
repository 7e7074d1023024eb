// Direct copy and move of blocks of cells (GXDirectCopyMoveCellsImp.h).
#include "GXDirectCopyMoveCellsImp.h"

#include "GXExchangeFeatures.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"
#include "GXStyleComposer.h"

#include <algorithm>

// Copies and moves rectangular blocks of cells on two levels. The data level works on the style
// pointers in the cell store and passes their ownership between slots, local lists and undo info.
// The grid level refuses what cannot be done, collects what undo needs, runs the store step
// through the grid, then recalculates and redraws. A copy is undone from the destination's saved
// styles, a move by a move the other way that also restores the styles it had overwritten.
IMPLEMENT_DYNAMIC(CGXDataUndoMoveCellsInfo, CObject)
IMPLEMENT_DYNAMIC(CGXMoveCellsCmd, CGXCommand)

namespace {

const char* const kCopyText = "Copy";
const char* const kMoveText = "Move";
const char* const kTooLargeText = "Operation is too large for the undo buffer. Do you want to continue?";

// The largest index the cell store's arrays are grown to.
const ROWCOL kMaxIndex = 0x7FFFFFFE;

// The limits are compared by subtraction, so a large nRow cannot overflow a sum; the earlier tests
// keep the differences from going below zero. A block of rows 2 to 4 fits down to nRow 0x7FFFFFFC.
BOOL BlockFits(const CGXCellRange& range, ROWCOL nRow, ROWCOL nCol) {
  return range.IsValid() && range.top <= range.bottom && range.left <= range.right && range.bottom <= kMaxIndex &&
         range.right <= kMaxIndex && nRow <= kMaxIndex - (range.bottom - range.top) &&
         nCol <= kMaxIndex - (range.right - range.left);
}

// The slot of a cell in the store, or null when the store holds nothing there.
CGXStyle* StoredAt(const CGXData* pData, ROWCOL nRow, ROWCOL nCol) {
  const CGXStylePtrArray* pRow = pData->m_cells.GetRow((int)nRow);
  return pRow != nullptr ? pRow->GetStyle((int)nCol) : nullptr;
}

// Takes the style out of a cell (the caller owns it); null when none.
CGXStyle* TakeOut(CGXData* pData, ROWCOL nRow, ROWCOL nCol) {
  CGXStylePtrArray* pRow = pData->m_cells.GetRow((int)nRow);
  CGXStyle* pStyle = pRow != nullptr ? pRow->GetStyle((int)nCol) : nullptr;
  if (pStyle != nullptr)
    pRow->SetAt((int)nCol, nullptr);
  return pStyle;
}

// Puts a style (owned from now on by the store) into an empty or emptied cell, growing the arrays.
void PutInto(CGXData* pData, ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle) {
  // The array grows to the grid's full extent at once: with m_nRows 100, a first style in row 5
  // makes 101 slots, 0 to 100. The cap at kMaxIndex keeps the size, one more, within an int.
  if (pData->m_cells.GetSize() < (int)nRow + 1)
    pData->m_cells.SetSize((int)std::min(kMaxIndex, std::max(pData->m_nRows, nRow)) + 1);
  CGXStylePtrArray* pRow = pData->m_cells.GetRow((int)nRow);
  if (pRow == nullptr) {
    pRow = new CGXStylePtrArray;
    pData->m_cells.SetAt((int)nRow, pRow);
  }
  if (pRow->GetSize() < (int)nCol + 1)
    pRow->SetSize((int)std::min(kMaxIndex, std::max(pData->m_nCols, nCol)) + 1);
  // A style still in the slot would be lost when overwritten, so it is deleted; pStyle must
  // therefore not be the one already there.
  delete pRow->GetStyle((int)nCol);
  pRow->SetAt((int)nCol, pStyle);
}

// Goes row by row, left to right. CopyCells relies on this order to pair its snapshot entries with
// cells.
template <class FN>
void ForEachCell(const CGXCellRange& range, FN fn) {
  for (ROWCOL r = range.top; r <= range.bottom; ++r)
    for (ROWCOL c = range.left; c <= range.right; ++c)
      fn(r, c);
}

}  // namespace

CGXDataUndoMoveCellsInfo::~CGXDataUndoMoveCellsInfo() {
  // Only styles that were not put back are left here: MoveCells clears the list once the store
  // owns them.
  for (Entry& e : m_entries)
    delete e.pStyle;
}

BOOL CGXMoveCellsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // The move files the command that reverses it, which takes the info over.
  CObject* pInfo = m_pInfo;
  // Emptied so that the info has one owner during the move. MoveCells sets pInfo to null when it
  // files the reverse command; otherwise the delete below frees it.
  m_pInfo = nullptr;
  const BOOL bOk = pGrid->MoveCells(m_range, m_nDestRow, m_nDestCol, &pInfo, GX_INVALIDATE, nMode);
  delete pInfo;
  return bOk;
}

// --- data level ---------------------------------------------------------------------------------------

BOOL CGXDataCopyMoveCellsImp::CopyCells(CGXData* pData, CGXCellRange range, ROWCOL nRow, ROWCOL nCol) {
  if (!BlockFits(range, nRow, nCol))
    return TRUE;
  // The source as it stands before anything is written: an overlapping destination cannot feed
  // cells already copied back into the copy.
  std::vector<CGXStyle*> snapshot;
  ForEachCell(range, [&](ROWCOL r, ROWCOL c) {
    const CGXStyle* p = StoredAt(pData, r, c);
    // Null entries keep the list in step with the cells; in the second pass they empty the
    // destination cell, so blanks are copied too.
    snapshot.push_back(p != nullptr ? p->Clone() : nullptr);
  });
  size_t i = 0;
  ForEachCell(range, [&](ROWCOL r, ROWCOL c) {
    CGXStyle* pStyle = snapshot[i++];
    const ROWCOL nDestRow = r - range.top + nRow, nDestCol = c - range.left + nCol;
    if (pStyle != nullptr)
      PutInto(pData, nDestRow, nDestCol, pStyle);
    else
      delete TakeOut(pData, nDestRow, nDestCol);
  });
  pData->m_nRows = std::max(pData->m_nRows, nRow + (range.bottom - range.top));
  pData->m_nCols = std::max(pData->m_nCols, nCol + (range.right - range.left));
  return TRUE;
}

// Takes the source styles out, clears the destination, puts the styles in, then restores what the
// undo info brought. With the source emptied first, an overlap is not mistaken for overwritten
// content: moving rows 1 to 3 down by one can record styles of row 4 alone.
BOOL CGXDataCopyMoveCellsImp::MoveCells(CGXData* pData, const CGXCellRange& range, ROWCOL nRow, ROWCOL nCol,
                                        CObject** ppUndoInfo, BOOL bCreateUndoInfo, int nCmdMode) {
  (void)nCmdMode;
  if (!BlockFits(range, nRow, nCol))
    return TRUE;
  struct Taken {
    ROWCOL nRow, nCol;
    CGXStyle* pStyle;
  };
  std::vector<Taken> taken;
  ForEachCell(range, [&](ROWCOL r, ROWCOL c) {
    if (CGXStyle* p = TakeOut(pData, r, c))
      taken.push_back({r - range.top + nRow, c - range.left + nCol, p});
  });
  std::vector<CGXDataUndoMoveCellsInfo::Entry> overwritten;
  const CGXCellRange dest(nRow, nCol, nRow + (range.bottom - range.top), nCol + (range.right - range.left));
  ForEachCell(dest, [&](ROWCOL r, ROWCOL c) {
    if (CGXStyle* p = TakeOut(pData, r, c)) {
      if (bCreateUndoInfo)
        overwritten.push_back({r, c, p});
      else
        delete p;
    }
  });
  for (const Taken& t : taken)
    PutInto(pData, t.nRow, t.nCol, t.pStyle);
  // The info goes both ways: it brings in the styles that the move being undone had overwritten,
  // and takes away those overwritten now.
  CGXDataUndoMoveCellsInfo* pInfo =
      ppUndoInfo != nullptr ? dynamic_cast<CGXDataUndoMoveCellsInfo*>(*ppUndoInfo) : nullptr;
  if (pInfo != nullptr) {
    // Must come after the source was taken out, as these cells lie in the block just vacated:
    // undoing the move of rows 1 to 3 down by one empties row 4, then refills it with its old
    // styles.
    for (CGXDataUndoMoveCellsInfo::Entry& e : pInfo->m_entries)
      PutInto(pData, e.nRow, e.nCol, e.pStyle);
    // Without this the info's destructor would delete styles that the store now holds.
    pInfo->m_entries.clear();
  }
  pData->m_nRows = std::max(pData->m_nRows, dest.bottom);
  pData->m_nCols = std::max(pData->m_nCols, dest.right);
  if (!bCreateUndoInfo || ppUndoInfo == nullptr)
    return TRUE;
  if (pInfo == nullptr) {
    pInfo = new CGXDataUndoMoveCellsInfo;
    *ppUndoInfo = pInfo;
  }
  // The pointers are copied, not the styles; the info becomes their owner.
  pInfo->m_entries = overwritten;
  return TRUE;
}

void InstallDataCopyMoveCellsImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pDataCopyMoveCellsImp != nullptr)
    return;
  auto* pImp = new CGXDataCopyMoveCellsImp;
  pState->m_pDataCopyMoveCellsImp = pImp;
  pState->AddAppAutoDelete(pImp);
}

// --- grid level ---------------------------------------------------------------------------------------

BOOL CGXGridDirectCopyMoveCellsImp::StoreCopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow,
                                                   ROWCOL nCol) {
  CGXData* pData = pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetData() : nullptr;
  return pData == nullptr || pData->CopyCells(range, nRow, nCol);
}

BOOL CGXGridDirectCopyMoveCellsImp::StoreMoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol,
                                                   CObject** ppUndoInfo, BOOL bCreateUndoInfo, int nCmdMode) {
  CGXData* pData = pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetData() : nullptr;
  return pData == nullptr || pData->MoveCells(range, nRow, nCol, ppUndoInfo, bCreateUndoInfo, nCmdMode);
}

BOOL CGXGridDirectCopyMoveCellsImp::CopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol,
                                              UINT flags) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pGrid->IsReadOnly() || pParam == nullptr || !BlockFits(range, nRow, nCol))
    return FALSE;
  const CGXCellRange dest(nRow, nCol, nRow + (range.bottom - range.top), nCol + (range.right - range.left));
  pGrid->BeginTrans(GXExchangeText(gxTextCopy, kCopyText));
  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextCopy, kCopyText));
  GXGetLongOperationState()->bRollbackOffered = TRUE;
  CObArray* pSaved = nullptr;
  if (pGrid->IsRecordingUndo(gxDo)) {
    // One entry is saved per destination cell, null where there is no style, so the position gives
    // the cell. If the block is too large, the user may go on without undo: pSaved then stays null
    // and no command is filed.
    if (GXRangeFitsUndo(dest.bottom - dest.top + 1, dest.right - dest.left + 1)) {
      pSaved = new CObArray;
      ForEachCell(dest, [&](ROWCOL r, ROWCOL c) {
        CGXStyle style;
        pSaved->Add(pGrid->GetStyleRowCol(r, c, style, CGXStyle::modeCopy, pGrid->GetStoreValueKind()) ? style.Clone()
                                                                                                       : nullptr);
      });
    } else if (!pGrid->WndAskOkCancel(kTooLargeText)) {
      pGrid->Rollback();
      return FALSE;
    }
  }
  if (CGXData* pData = pParam->GetData())
    pData->AddRecalcRange(dest);
  CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
  // Data undo follows the grid's own recording for this step only; the previous setting is
  // restored also when the copy fails.
  const BOOL bPrev = pUndo != nullptr ? pUndo->EnableDataUndo(pGrid, pGrid->IsRecordingUndo(gxDo)) : FALSE;
  const BOOL bOk = pGrid->StoreCopyCells(range, nRow, nCol);
  if (pUndo != nullptr)
    pUndo->EnableDataUndo(pGrid, bPrev);
  if (!bOk) {
    GXFreeStyleArray(pSaved);
    if (pUndo != nullptr)
      pUndo->DiscardDataUndoInfo(pGrid);
    pGrid->Rollback();
  } else {
    pGrid->SetModified(TRUE);
    if (pSaved != nullptr) {
      if (CObject* pDataInfo = pUndo->CreateDataUndoInfo(pGrid))
        pSaved->Add(pDataInfo);
      CGXCommand* pCmd = pUndo->CreateSetStyleRangeCmd(dest, pGrid->GetStoreValueKind(), pSaved);
      // Without a command nobody has taken pSaved over, so it is freed here.
      if (pCmd == nullptr)
        GXFreeStyleArray(pSaved);
      else
        pGrid->AddCommand(pCmd, gxDo);
    }
    pGrid->CommitTrans();
  }
  pGrid->RecalcAfterChange(flags);
  pGrid->Redraw(flags);
  return bOk;
}

BOOL CGXGridDirectCopyMoveCellsImp::MoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol,
                                              CObject** ppUndoInfo, UINT flags, int nCmdMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pGrid->IsReadOnly() || pParam == nullptr || pParam->GetData() == nullptr || !BlockFits(range, nRow, nCol))
    return FALSE;
  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextMove, kMoveText));
  const CGXCellRange dest(nRow, nCol, nRow + (range.bottom - range.top), nCol + (range.right - range.left));
  // Both blocks are registered: the destination gets new contents and the source loses its own.
  pParam->GetData()->AddRecalcRange(dest);
  pParam->GetData()->AddRecalcRange(range);
  const BOOL bRecord = pGrid->IsRecordingUndo(nCmdMode);
  CObject* pLocalInfo = nullptr;
  CObject** ppInfo = ppUndoInfo != nullptr ? ppUndoInfo : &pLocalInfo;
  const BOOL bOk = pGrid->StoreMoveCells(range, nRow, nCol, ppInfo, bRecord, nCmdMode);
  if (bOk) {
    pGrid->SetModified(TRUE);
    if (bRecord) {
      // The reverse move: a block of rows 2 to 4 moved to row 10 files rows 10 to 12 back to row
      // 2. The command takes the info, and the pointer is set to null so that nobody else frees
      // it.
      CGXCommand* pCmd = new CGXMoveCellsCmd(dest, range.top, range.left, *ppInfo);
      *ppInfo = nullptr;
      pGrid->AddCommand(pCmd, nCmdMode);
    }
  }
  delete pLocalInfo;
  pGrid->RecalcAfterChange(flags);
  pGrid->Redraw(flags);
  return bOk;
}
