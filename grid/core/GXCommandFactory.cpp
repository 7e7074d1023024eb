// The command factory: making, filing and running undo and redo commands, transactions, the Edit menu's
// Undo and Redo items and the contents saved of rows and columns about to be removed.
#include "GXCommandFactory.h"

#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <algorithm>
#include <new>

namespace {

// The text shown when a reverse command cannot be filed and the change is taken back.
const UINT kNotRecordedTextId = 21500;

// SaveRemovedCells asks with this text; the user's answer becomes its result, so OK goes on with
// the removal without saved contents.
const char kTooLargeText[] = "Operation is too large for the undo buffer. Do you want to continue?";

}  // namespace

// --- creators -------------------------------------------------------------------------------------------

CGXCommand* CGXCommandFactory::CreateBlockCmd(LPCTSTR pszDescription) {
  // With std::nothrow a failed allocation gives null instead of an exception, here and in the
  // creators below, so a caller must test the result. An exception thrown by a constructor would
  // still come through.
  return new (std::nothrow) CGXBlockCmd(pszDescription);
}
CGXCommand* CGXCommandFactory::CreateSetRowHeightCmd(ROWCOL nFrom, ROWCOL nTo, LONG* pOld) {
  return new (std::nothrow) CGXSetRowHeightCmd(nFrom, nTo, pOld);
}
CGXCommand* CGXCommandFactory::CreateHideRowsCmd(ROWCOL nFrom, ROWCOL nTo, BYTE* pOld) {
  return new (std::nothrow) CGXHideRowsCmd(nFrom, nTo, pOld);
}
CGXCommand* CGXCommandFactory::CreateSetDefaultRowHeightCmd(int nOld) {
  return new (std::nothrow) CGXSetDefaultRowHeightCmd(nOld);
}
CGXCommand* CGXCommandFactory::CreateSetColWidthCmd(ROWCOL nFrom, ROWCOL nTo, LONG* pOld) {
  return new (std::nothrow) CGXSetColWidthCmd(nFrom, nTo, pOld);
}
CGXCommand* CGXCommandFactory::CreateHideColsCmd(ROWCOL nFrom, ROWCOL nTo, BYTE* pOld) {
  return new (std::nothrow) CGXHideColsCmd(nFrom, nTo, pOld);
}
CGXCommand* CGXCommandFactory::CreateSetDefaultColWidthCmd(int nOld) {
  return new (std::nothrow) CGXSetDefaultColWidthCmd(nOld);
}
CGXCommand* CGXCommandFactory::CreateMoveRowsCmd(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  return new (std::nothrow) CGXMoveRowsCmd(nFrom, nTo, nDest);
}
CGXCommand* CGXCommandFactory::CreateMoveColsCmd(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  return new (std::nothrow) CGXMoveColsCmd(nFrom, nTo, nDest);
}
CGXCommand* CGXCommandFactory::CreateRemoveRowsCmd(ROWCOL nFrom, ROWCOL nTo) {
  return new (std::nothrow) CGXRemoveRowsCmd(nFrom, nTo);
}
CGXCommand* CGXCommandFactory::CreateRemoveColsCmd(ROWCOL nFrom, ROWCOL nTo) {
  return new (std::nothrow) CGXRemoveColsCmd(nFrom, nTo);
}
CGXCommand* CGXCommandFactory::CreateInsertRowsCmd(ROWCOL nAt, ROWCOL nCount, const CGXRemovedCells& saved) {
  return new (std::nothrow) CGXInsertRowsCmd(nAt, nCount, saved);
}
CGXCommand* CGXCommandFactory::CreateInsertColsCmd(ROWCOL nAt, ROWCOL nCount, const CGXRemovedCells& saved) {
  return new (std::nothrow) CGXInsertColsCmd(nAt, nCount, saved);
}
CGXCommand* CGXCommandFactory::CreateSetCoveredCellsCmd(ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol) {
  return new (std::nothrow) CGXSetCoveredCellsCmd(nRow, nCol, nToRow, nToCol);
}
CGXCommand* CGXCommandFactory::CreateSetStyleRangeCmd(const CGXCellRange& range, int nType, CObArray* pStyles) {
  return new (std::nothrow) CGXSetStyleRangeCmd(range, nType, pStyles);
}
CGXCommand* CGXCommandFactory::CreateSetFrozenRowsCmd(ROWCOL nFrozen, ROWCOL nHeader) {
  return new (std::nothrow) CGXSetFrozenRowsCmd(nFrozen, nHeader);
}
CGXCommand* CGXCommandFactory::CreateSetFrozenColsCmd(ROWCOL nFrozen, ROWCOL nHeader) {
  return new (std::nothrow) CGXSetFrozenColsCmd(nFrozen, nHeader);
}
CGXCommand* CGXCommandFactory::CreateChangeStylesMapCmd(const CGXStylesMap& map) {
  // The map is copied because the command outlives the call. The copy belongs to this function
  // until a command exists to take it.
  CGXStylesMap* pCopy = new (std::nothrow) CGXStylesMap(map);
  CGXCommand* pCmd = pCopy != nullptr ? new (std::nothrow) CGXChangeStylesMapCmd(pCopy) : nullptr;
  // Reached when either allocation failed. If it was the copy, pCopy is null and the delete does
  // nothing.
  if (pCmd == nullptr)
    delete pCopy;
  return pCmd;
}
CGXCommand* CGXCommandFactory::CreateChangePropertiesCmd(const CGXProperties& properties) {
  CGXProperties* pCopy = new (std::nothrow) CGXProperties;
  // The contents are assigned only once the new object is known to exist; a null copy then also
  // keeps the command from being made.
  if (pCopy != nullptr)
    *pCopy = properties;
  CGXCommand* pCmd = pCopy != nullptr ? new (std::nothrow) CGXChangePropertiesCmd(pCopy) : nullptr;
  if (pCmd == nullptr)
    delete pCopy;
  return pCmd;
}
CGXCommand* CGXCommandFactory::CreateChangeBaseStyleCmd(WORD nId, const CGXStyle& style, LPCTSTR pszName) {
  // The command gets a clone, so the caller's style may change or go away afterwards. When the
  // command cannot be allocated, the clone is freed here, as nobody else holds it.
  CGXStyle* pCopy = style.Clone();
  CGXCommand* pCmd = new (std::nothrow) CGXChangeBaseStyleCmd(nId, pCopy, pszName);
  if (pCmd == nullptr)
    delete pCopy;
  return pCmd;
}
CGXCommand* CGXCommandFactory::CreateMoveDataRowsCmd(const CGXCellRange& range, CDWordArray* pOrder) {
  return new (std::nothrow) CGXMoveDataRowsCmd(range, pOrder);
}
CGXCommand* CGXCommandFactory::CreateMoveDataColsCmd(const CGXCellRange& range, CDWordArray* pOrder) {
  return new (std::nothrow) CGXMoveDataColsCmd(range, pOrder);
}
CGXCommand* CGXCommandFactory::CreateSetRangeNameCmd(LPCTSTR pszName, BOOL bHadRange, const CGXCellRange& range) {
  return new (std::nothrow) CGXSetRangeNameCmd(pszName, bHadRange, range);
}
CGXCommand* CGXCommandFactory::CreateDeleteRangeNameCmd(LPCTSTR pszName, const CGXCellRange& range,
                                                        CObject* pObject) {
  return new (std::nothrow) CGXDeleteRangeNameCmd(pszName, range, pObject);
}

// --- the data object's undo info ------------------------------------------------------------------------

BOOL CGXCommandFactory::EnableDataUndo(CGXGridCore* pGrid, BOOL bEnable) {
  // ExecuteCommand takes the result as the former setting and passes it back in when it is done. A
  // grid without a parameter object or data object gives FALSE.
  CGXGridParam* pParam = pGrid->GetParam();
  return pParam != nullptr && pParam->GetData() != nullptr && pParam->GetData()->EnableUndoInfo(bEnable);
}

CObject* CGXCommandFactory::CreateDataUndoInfo(CGXGridCore* pGrid) {
  // The caller owns the returned object: AddCommand hangs it on the command, DiscardDataUndoInfo
  // deletes it. Null means there is no data object or nothing was recorded.
  CGXGridParam* pParam = pGrid->GetParam();
  return pParam != nullptr && pParam->GetData() != nullptr ? pParam->GetData()->GetUndoInfo() : nullptr;
}

BOOL CGXCommandFactory::ApplyDataUndoInfo(CGXGridCore* pGrid, CObject* pInfo, BOOL bUndo, int nPhase) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pParam->GetData() == nullptr || pInfo == nullptr)
    return FALSE;
  return pParam->GetData()->ApplyUndoInfo(pInfo, bUndo, nPhase);
}

// Fetches the info the data object holds and deletes it at once, for a change that is not to be
// undone. Deleting null is harmless, so no test is needed.
void CGXCommandFactory::DiscardDataUndoInfo(CGXGridCore* pGrid) { delete CreateDataUndoInfo(pGrid); }

// --- the lists ------------------------------------------------------------------------------------------

CObList& CGXCommandFactory::ListOfMode(CGXGridParam* pParam, int nMode) {
  // Running an undo command produces its opposite, which has to land where Redo looks, and the
  // other way round. That is why a mode files into the list it does not take its commands from.
  return nMode == gxDo || nMode == gxRedo ? pParam->GetUndoList() : pParam->GetRedoList();
}

BOOL CGXCommandFactory::ExecuteCommand(CGXCommand* pCmd, CGXGridCore* pGrid, int nMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pCmd == nullptr)
    return FALSE;
  // A command puts back what the user was allowed to change, so the read-only lock does not hold it.
  const BOOL bLock = pParam->m_bLockReadOnly;
  // ReadOnlyFor in the controls answers FALSE while this flag is off. The old value is put back on
  // both ways out, also when the command throws, or the grid would stay writable.
  pParam->m_bLockReadOnly = FALSE;
  BOOL bResult = FALSE;
  try {
    if (pParam->GetData() != nullptr && pCmd->m_pDataUndoInfo != nullptr) {
      // During a rollback the data object must not record the change being taken back, so its
      // recording is switched off. For undo and redo it is on, because the opposite command needs
      // the info. The former setting returns before the command itself runs.
      const BOOL bPrev = EnableDataUndo(pGrid, nMode != gxRollback);
      ApplyDataUndoInfo(pGrid, pCmd->m_pDataUndoInfo, TRUE, 0);
      EnableDataUndo(pGrid, bPrev);
    }
    // The data object's part has been applied by now, so the command works on data that is already
    // put back.
    bResult = pCmd->Execute(pGrid, nMode);
  } catch (...) {
    pParam->m_bLockReadOnly = bLock;
    throw;
  }
  pParam->m_bLockReadOnly = bLock;
  return bResult;
}

// A command that cannot be filed would leave its operation standing with nothing to undo it and nobody
// told: the operation is taken back through the command (recording nothing) and the user is told.
void CGXCommandFactory::AddCommand(CGXGridCore* pGrid, CGXCommand* pCmd, int nMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pCmd == nullptr)
    return;
  if (pParam == nullptr) {
    // The command belongs to this function from the call on, so it is deleted when there is no
    // list to put it in.
    delete pCmd;
    return;
  }
  BOOL bFailed = FALSE;
  try {
    // A fresh change makes the redo steps meaningless, as they describe a state that no longer
    // follows. Commands filed while undoing or redoing leave the redo list alone.
    if (nMode == gxDo)
      pParam->ClearRedoList();
    // Info the caller has already attached is kept; otherwise whatever the data object recorded
    // for this change is fetched now.
    if (pCmd->m_pDataUndoInfo == nullptr)
      pCmd->m_pDataUndoInfo = CreateDataUndoInfo(pGrid);
    CObList& list = ListOfMode(pParam, nMode);
    CObList* pTarget = &list;
    CGXBlockCmd* pBlock = nullptr;
    // Inside a transaction or a running block the newest entry is normally the open block, and the
    // command becomes one of its steps. If the head is some other command, the cast gives null and
    // the command is filed on its own.
    if ((pParam->m_nTransNesting > 0 || pGrid->m_bExecutingBlock) && !list.IsEmpty())
      pBlock = dynamic_cast<CGXBlockCmd*>(list.GetHead());
    if (pBlock != nullptr) {
      pTarget = &pBlock->m_subCommands;
    } else {
      // The oldest entries are at the tail. Steps going into a block are not trimmed, since the
      // whole block counts as one entry.
      while (list.GetCount() > (INT_PTR)pParam->m_nMaxUndo)
        delete list.RemoveTail();
    }
    ROWCOL nRow = 0, nCol = 0;
    // The current cell is remembered at filing time; Redo goes back to it when m_bCurrentCell says
    // there was one.
    pCmd->m_bCurrentCell = pGrid->GetActiveCell(nRow, nCol);
    pCmd->m_nRow = nRow;
    pCmd->m_nCol = nCol;
    // Newest first: a block's steps are therefore kept in reverse order, the order in which they
    // have to be taken back.
    pTarget->AddHead(pCmd);
  } catch (CException* e) {
    // MFC exceptions are thrown as pointers and must be released with Delete by whoever catches
    // them.
    e->Delete();
    bFailed = TRUE;
  } catch (std::bad_alloc&) {
    bFailed = TRUE;
  }
  if (!bFailed)
    return;
  // pCmd is in no list at this point, so it is still owned here. It is run once to take the change
  // back and then deleted.
  ExecuteCommand(pCmd, pGrid, gxRollback);
  delete pCmd;
  CString sText;
  if (!GXLoadString(kNotRecordedTextId, sText))
    sText = "There is not enough memory to record this change for undo. The change was taken back.";
  pGrid->WndMessageBox(sText);
}

void CGXCommandFactory::RemoveCommand(CGXGridCore* pGrid, int nMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return;
  // The target is chosen as in AddCommand, so this takes away the command that was filed last: the
  // newest step of the open block, or else the newest entry of the list. An empty target is left
  // as it is.
  CObList* pList = &ListOfMode(pParam, nMode);
  if ((pParam->m_nTransNesting > 0 || pGrid->m_bExecutingBlock) && !pList->IsEmpty())
    if (CGXBlockCmd* pBlock = dynamic_cast<CGXBlockCmd*>(pList->GetHead()))
      pList = &pBlock->m_subCommands;
  if (!pList->IsEmpty())
    delete pList->RemoveHead();
}

namespace {

// Runs the newest command of a list in a mode; it is deleted when it succeeds and put back otherwise.
BOOL RunNewest(CGXCommandFactory* pFactory, CGXGridCore* pGrid, CObList& list, int nMode, CGXCommand** ppDone) {
  // The command is off the list while it runs, so nothing that trims or clears the list meanwhile
  // can delete it. From here on it must be either put back or handed out through ppDone.
  CGXCommand* pCmd = static_cast<CGXCommand*>(list.RemoveHead());
  BOOL bResult = FALSE;
  try {
    bResult = pFactory->ExecuteCommand(pCmd, pGrid, nMode);
  } catch (...) {
    // A block broken off part-way keeps only its steps still to run; one with none left is done.
    CGXBlockCmd* pBlock = dynamic_cast<CGXBlockCmd*>(pCmd);
    if (pBlock != nullptr && pBlock->m_subCommands.IsEmpty())
      delete pCmd;
    else
      list.AddHead(pCmd);
    throw;
  }
  if (!bResult) {
    // Back at the head, so the next attempt meets the same command and the order of the history is
    // unchanged.
    list.AddHead(pCmd);
    return FALSE;
  }
  *ppDone = pCmd;
  return TRUE;
}

}  // namespace

BOOL CGXCommandFactory::Undo(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  // An edit in progress is what Undo takes back first.
  CGXControl* pControl = pGrid->GetActiveCellControl();
  if (pControl != nullptr && pControl->IsActive()) {
    // Read before the call below, which may clear the modified mark.
    const BOOL bModified = pControl->GetModify();
    if (!pGrid->CommitCurrentCell(FALSE))
      return FALSE;
    // A modified edit uses up this Undo; the list is not touched until the next call. An active
    // but unmodified control does not count, and the newest command is undone as well.
    if (bModified)
      return TRUE;
  }
  CObList& list = pParam->GetUndoList();
  if (list.IsEmpty())
    return FALSE;
  CGXCommand* pDone = nullptr;
  // pDone stays null when the command fails, so the delete is harmless. The grid is redrawn in
  // that case too, because a command may have done part of its work.
  const BOOL bResult = RunNewest(this, pGrid, list, gxUndo, &pDone);
  delete pDone;
  pGrid->Redraw(GX_INVALIDATE);
  pGrid->UpdateScrollState(FALSE, FALSE);
  return bResult;
}

BOOL CGXCommandFactory::Redo(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  CGXControl* pControl = pGrid->GetActiveCellControl();
  // Unlike Undo, a modified edit does not end the call: it is committed and the redo goes on. If
  // the cell cannot be committed, nothing is redone.
  if (pControl != nullptr && pControl->IsActive() && !pGrid->CommitCurrentCell(FALSE))
    return FALSE;
  CObList& list = pParam->GetRedoList();
  if (list.IsEmpty())
    return FALSE;
  CGXCommand* pDone = nullptr;
  const BOOL bResult = RunNewest(this, pGrid, list, gxRedo, &pDone);
  // The cell was stored in the command when it was filed. It has to be read before the delete
  // below.
  if (pDone != nullptr && pDone->m_bCurrentCell)
    pGrid->ChangeCurrentCell(pDone->m_nRow, pDone->m_nCol, 0x0A);
  delete pDone;
  pGrid->Redraw(GX_INVALIDATE);
  pGrid->UpdateScrollState(FALSE, FALSE);
  return bResult;
}

// --- transactions ---------------------------------------------------------------------------------------

void CGXCommandFactory::BeginTrans(CGXGridCore* pGrid, LPCTSTR pszText) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || !pParam->IsUndoEnabled())
    return;
  // Nested transactions only count: they share the outermost block, and their texts are ignored.
  if (pParam->m_nTransNesting > 0) {
    ++pParam->m_nTransNesting;
    return;
  }
  pGrid->m_sTransText = pszText != nullptr ? pszText : "";
  // The block is put straight into the undo list, not through AddCommand, so the redo list
  // survives until a first step is really filed. A transaction that records nothing thus costs the
  // user no redo steps.
  CGXCommand* pBlock = CreateBlockCmd(pszText);
  if (pBlock == nullptr)
    AfxThrowMemoryException();
  ROWCOL nRow = 0, nCol = 0;
  pBlock->m_bCurrentCell = pGrid->GetActiveCell(nRow, nCol);
  pBlock->m_nRow = nRow;
  pBlock->m_nCol = nCol;
  try {
    pParam->GetUndoList().AddHead(pBlock);
  } catch (...) {
    delete pBlock;
    throw;
  }
  // Set only after the block is in the list; an exception before this leaves no transaction open
  // without a block.
  pParam->m_nTransNesting = 1;
}

void CGXCommandFactory::CommitTrans(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pParam->m_nTransNesting <= 0 || !pParam->IsUndoEnabled())
    return;
  // Each CommitTrans closes one level. After two BeginTrans calls the first commit lowers the
  // count from 2 to 1 and returns, and the second does the work below.
  if (--pParam->m_nTransNesting > 0)
    return;
  CObList& list = pParam->GetUndoList();
  if (list.IsEmpty())
    return;
  CGXBlockCmd* pBlock = dynamic_cast<CGXBlockCmd*>(list.GetHead());
  // A block without steps is dropped, or the user would get an Undo that does nothing. Otherwise
  // the new block may push out the oldest entry: with a limit of 10 and 10 entries before, the
  // block is the eleventh and the tail goes.
  if (pBlock != nullptr && pBlock->m_subCommands.IsEmpty()) {
    delete list.RemoveHead();
  } else if (list.GetCount() > (INT_PTR)pParam->m_nMaxUndo) {
    delete list.RemoveTail();
  }
}

void CGXCommandFactory::Rollback(CGXGridCore* pGrid) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pParam->m_nTransNesting <= 0 || !pParam->IsUndoEnabled())
    return;
  // Only the outermost level takes anything back. A nested call just lowers the count, its steps
  // stay in the shared block, and the outer CommitTrans or Rollback decides about them.
  if (--pParam->m_nTransNesting > 0)
    return;
  pParam->m_nTransNesting = 0;
  CObList& list = pParam->GetUndoList();
  if (list.IsEmpty())
    return;
  // The count is 0 and the block is off the list before it runs, so nothing filed from now on can
  // end up in it.
  CGXCommand* pBlock = static_cast<CGXCommand*>(list.RemoveHead());
  try {
    ExecuteCommand(pBlock, pGrid, gxRollback);
  } catch (...) {
    delete pBlock;
    throw;
  }
  delete pBlock;
  pGrid->Redraw(GX_INVALIDATE);
}

void CGXCommandFactory::SetCurrentCellAfterCommand(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, BOOL bShow) {
  // While a block runs, its steps would make the current cell jump about. The wish is only noted
  // in the grid, and a later step overwrites an earlier one.
  if (pGrid->m_bExecutingBlock) {
    pGrid->m_bPendingCurrentCell = TRUE;
    pGrid->m_bPendingShow = bShow;
    pGrid->m_nPendingRow = nRow;
    pGrid->m_nPendingCol = nCol;
    return;
  }
  // The current cell changes only when asked to and when it is not there already; in the other
  // cases the cell is merely scrolled into view.
  if (bShow && !pGrid->IsCurrentCell(nRow, nCol))
    pGrid->ChangeCurrentCell(nRow, nCol, 0x0A);
  else
    pGrid->ScrollCellInView(nRow, nCol, GX_UPDATENOW);
  pGrid->WndUpdateWindow();
}

// --- the Edit menu --------------------------------------------------------------------------------------

CString CGXCommandFactory::MenuTemplate(const GXMENUITEMSTATE& item, LPCTSTR pszDefault) const {
  CString sResource;
  if (GXLoadString(item.nID, sResource)) {
    // The template is the part after the second line break: "Undo the last change\nUndo\nUndo %1"
    // gives "Undo %1". A resource text with fewer than two breaks is passed over in favour of the
    // item's own text, and then of the default.
    const int nFirst = sResource.Find('\n');
    const int nSecond = nFirst >= 0 ? sResource.Find('\n', nFirst + 1) : -1;
    if (nSecond >= 0)
      return sResource.Mid(nSecond + 1);
  }
  if (!item.sMenuText.IsEmpty())
    return item.sMenuText.Left(255);
  return pszDefault;
}

BOOL CGXCommandFactory::UpdateUndoMenuItem(CGXGridCore* pGrid, GXMENUITEMSTATE* pItem) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr) {
    if (pItem != nullptr)
      pItem->bEnabled = FALSE;
    return FALSE;
  }
  CGXControl* pControl = pGrid->GetActiveCellControl();
  // The same test as in Undo: a modified edit comes before the list, so it enables the item and
  // gives it its name even when the list is empty.
  const BOOL bModified = pControl != nullptr && pControl->IsActive() && pControl->GetModify();
  const CObList& list = pParam->GetUndoList();
  const BOOL bEnabled = bModified || !list.IsEmpty();
  if (pItem != nullptr && pItem->bMenu) {
    // The template is kept in the grid from the first update on. Later the menu text already has
    // %1 filled in, and reading it again would freeze the old description.
    if (pGrid->m_sUndoTemplate.IsEmpty())
      pGrid->m_sUndoTemplate = MenuTemplate(*pItem, "Undo %1");
    CString s1;
    if (bModified) {
      s1 = GXGetAppState()->m_sText[gxTextCurrentCell];
      if (s1.IsEmpty())
        s1 = "Current Cell";
    } else if (!list.IsEmpty()) {
      s1 = static_cast<const CGXCommand*>(list.GetHead())->GetDescription();
    }
    // With nothing to undo s1 is empty, and "Undo %1" becomes "Undo " on a disabled item.
    pItem->sText = pGrid->m_sUndoTemplate;
    pItem->sText.Replace("%1", s1);
  }
  if (pItem != nullptr)
    pItem->bEnabled = bEnabled;
  return bEnabled;
}

BOOL CGXCommandFactory::UpdateRedoMenuItem(CGXGridCore* pGrid, GXMENUITEMSTATE* pItem) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr) {
    if (pItem != nullptr)
      pItem->bEnabled = FALSE;
    return FALSE;
  }
  const CObList& list = pParam->GetRedoList();
  // Only the list counts here; an edit in progress has nothing to redo.
  const BOOL bEnabled = !list.IsEmpty();
  if (pItem != nullptr && pItem->bMenu) {
    if (pGrid->m_sRedoTemplate.IsEmpty())
      pGrid->m_sRedoTemplate = MenuTemplate(*pItem, "Redo %1");
    CString s1;
    if (!list.IsEmpty())
      s1 = static_cast<const CGXCommand*>(list.GetHead())->GetDescription();
    pItem->sText = pGrid->m_sRedoTemplate;
    pItem->sText.Replace("%1", s1);
  }
  if (pItem != nullptr)
    pItem->bEnabled = bEnabled;
  return bEnabled;
}

// --- saving removed rows and columns --------------------------------------------------------------------

BOOL CGXCommandFactory::SaveRemovedRowCells(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nCount, ROWCOL nColCount,
                                            CObArray** ppCellStyles, CObArray** ppRowStyles, CGXLongOperation& op) {
  return SaveRemovedCells(pGrid, TRUE, nFirst, nCount, nColCount, ppCellStyles, ppRowStyles, op);
}

BOOL CGXCommandFactory::SaveRemovedColCells(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nCount, ROWCOL nRowCount,
                                            CObArray** ppCellStyles, CObArray** ppColStyles, CGXLongOperation& op) {
  return SaveRemovedCells(pGrid, FALSE, nFirst, nCount, nRowCount, ppCellStyles, ppColStyles, op);
}

BOOL CGXCommandFactory::SaveRemovedCells(CGXGridCore* pGrid, BOOL bRows, ROWCOL nFirst, ROWCOL nCount,
                                         ROWCOL nOtherCount, CObArray** ppCellStyles, CObArray** ppLineStyles,
                                         CGXLongOperation& op) {
  *ppCellStyles = nullptr;
  *ppLineStyles = nullptr;
  // TRUE tells the caller to go on with the removal, not that anything was saved: both out
  // pointers may still be null.
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return TRUE;
  // Bit 1 asks for the styles of the rows or columns themselves, bit 2 for those of their cells;
  // either can be on alone.
  const BOOL bLines = (pParam->m_nUndoSaveFlags & 1) != 0;
  const BOOL bCells = (pParam->m_nUndoSaveFlags & 2) != 0;
  // Widened before multiplying: 100000 by 100000 is 10,000,000,000, which 32 bits cannot hold.
  const unsigned long long nCells = (unsigned long long)nCount * nOtherCount;
  const unsigned long long nLineWork = bLines ? nCount : 0;
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  // The percentage runs over cells and lines together. With 10 rows of 20 columns and both bits
  // set the work is 210, so index 105 shows 50. The max keeps an empty range from dividing by
  // zero.
  auto progress = [&](unsigned long long nDone) {
    if (pLong->nTextLevelLimit == -1 || pLong->nLevel - 1 <= pLong->nTextLevelLimit)
      pLong->nPercent = (int)std::min<unsigned long long>(100, nDone * 100 / std::max<unsigned long long>(1, nCells + nLineWork));
    BOOL bAbort = FALSE;
    // An abort leaves by exception. The arrays made so far already hang on the caller's out
    // pointers, so the caller can still reach and free them.
    if (op.CheckAbort(&bAbort) && bAbort)
      AfxThrowUserException();
  };
  if (bCells) {
    // Each side may be at most 32767: 40000 rows of a single column already ask. An OK leaves here
    // with neither cells nor lines saved.
    if (nCells >= 0x7FFFFFFF || nCount > 0x7FFF || nOtherCount > 0x7FFF)
      return pGrid->WndAskOkCancel(kTooLargeText);
    *ppCellStyles = new CObArray;
    (*ppCellStyles)->SetSize((INT_PTR)nCells);
    for (ROWCOL i = 0; i < nCount; ++i)
      for (ROWCOL j = 0; j < nOtherCount; ++j) {
        CGXStyle style;
        const ROWCOL nRow = bRows ? nFirst + i : j, nCol = bRows ? j : nFirst + i;
        const INT_PTR nIndex = (INT_PTR)(i * nOtherCount + j);
        // SetSize filled the slots with null, and a cell without a style of its own keeps that
        // null.
        if (pGrid->GetStyleRowCol(nRow, nCol, style, CGXStyle::modeCopy, 0))
          (*ppCellStyles)->SetAt(nIndex, style.Clone());
        progress((unsigned long long)nIndex);
      }
  }
  if (bLines) {
    // The same limit of 32767 as for the cells. When cells are saved too, a larger count has
    // already returned above, so the user is asked only once.
    if (nCount >= 0x8000)
      return pGrid->WndAskOkCancel(kTooLargeText);
    *ppLineStyles = new CObArray;
    (*ppLineStyles)->SetSize((INT_PTR)nCount);
    for (ROWCOL i = 0; i < nCount; ++i) {
      CGXStyle style;
      if (pGrid->GetStyleRowCol(bRows ? nFirst + i : 0, bRows ? 0 : nFirst + i, style, CGXStyle::modeCopy, -1))
        (*ppLineStyles)->SetAt((INT_PTR)i, style.Clone());
      // Goes on counting after the cells, so the percentage does not fall back.
      progress(nCells + i);
    }
  }
  return TRUE;
}
