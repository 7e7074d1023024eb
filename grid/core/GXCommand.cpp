// The undo and redo commands: what each saves, the engine operation each calls with it, and the block
// that runs several as one step.
#include "GXCommand.h"

#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <algorithm>

// Runs the saved reverse of a grid operation. A plain command calls one engine operation with the
// values it holds, the shared update flag and the caller's mode, and returns the engine's result;
// the engine, not the command, records the next reverse step. A block runs its sub-commands from
// the head of its list through the grid's ExecuteCommand, and in undo or redo mode first files a
// new block on the opposite list to collect what they record. Saved arrays, copies and
// sub-commands belong to their command and are freed with it.
IMPLEMENT_DYNAMIC(CGXCommand, CObject)
IMPLEMENT_DYNAMIC(CGXBlockCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetRowHeightCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetColWidthCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXHideRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXHideColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetDefaultRowHeightCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetDefaultColWidthCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXMoveRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXMoveColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXRemoveRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXRemoveColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXInsertRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXInsertColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetCoveredCellsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetStyleRangeCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetFrozenRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetFrozenColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXChangeStylesMapCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXChangePropertiesCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXChangeBaseStyleCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXMoveDataRowsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXMoveDataColsCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXSetRangeNameCmd, CGXCommand)
IMPLEMENT_DYNAMIC(CGXDeleteRangeNameCmd, CGXCommand)

// Every command hands the engine this update flag.
static const UINT kCommandFlags = GX_UPDATENOW;

CGXCommand::~CGXCommand() { delete m_pDataUndoInfo; }

void CGXCommand::Serialize(CArchive& ar) { (void)ar; }

CString CGXCommand::LoadDescription(CString& sSlot, UINT nId) {
  // An empty slot means not loaded yet. The blank stored after a failed load makes the slot
  // non-empty, so the lookup is not repeated at each call.
  if (sSlot.IsEmpty() && !GXLoadString(nId, sSlot))
    sSlot = " ";
  return sSlot;
}

void GXFreeStyleArray(CObArray* pArray) {
  if (pArray == nullptr)
    return;
  // Entries may be null or lists of objects. CObList does not delete what it points to, so a
  // list's objects are deleted before the list itself; for a null entry the cast gives null and
  // the delete does nothing.
  for (int i = 0; i < pArray->GetSize(); ++i) {
    CObject* p = pArray->GetAt(i);
    if (CObList* pList = dynamic_cast<CObList*>(p)) {
      for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        delete pList->GetNext(pos);
      pList->RemoveAll();
    }
    delete p;
  }
  pArray->RemoveAll();
  delete pArray;
}

// The static sits inside each generated method, so each class has its own slot and the text stays
// as first loaded for the rest of the run.
#define GX_COMMAND_TEXT(class_name, id)                 \
  CString class_name::GetDescription() const {          \
    static CString s_sText;                             \
    return LoadDescription(s_sText, id);                \
  }

GX_COMMAND_TEXT(CGXSetRowHeightCmd, 20158)
GX_COMMAND_TEXT(CGXSetColWidthCmd, 20159)
GX_COMMAND_TEXT(CGXHideRowsCmd, 20170)
GX_COMMAND_TEXT(CGXHideColsCmd, 20171)
GX_COMMAND_TEXT(CGXSetDefaultRowHeightCmd, 20160)
GX_COMMAND_TEXT(CGXSetDefaultColWidthCmd, 20161)
GX_COMMAND_TEXT(CGXMoveRowsCmd, 20162)
GX_COMMAND_TEXT(CGXMoveColsCmd, 20163)
GX_COMMAND_TEXT(CGXRemoveRowsCmd, 20164)
GX_COMMAND_TEXT(CGXRemoveColsCmd, 20165)
GX_COMMAND_TEXT(CGXInsertRowsCmd, 20145)
GX_COMMAND_TEXT(CGXInsertColsCmd, 20146)
GX_COMMAND_TEXT(CGXSetCoveredCellsCmd, 20166)
GX_COMMAND_TEXT(CGXSetStyleRangeCmd, 20167)
GX_COMMAND_TEXT(CGXSetFrozenRowsCmd, 20169)
GX_COMMAND_TEXT(CGXSetFrozenColsCmd, 20168)
GX_COMMAND_TEXT(CGXChangeStylesMapCmd, 20185)
GX_COMMAND_TEXT(CGXChangePropertiesCmd, 20186)
GX_COMMAND_TEXT(CGXMoveDataRowsCmd, 20181)
GX_COMMAND_TEXT(CGXMoveDataColsCmd, 20182)
GX_COMMAND_TEXT(CGXSetRangeNameCmd, 20188)
GX_COMMAND_TEXT(CGXDeleteRangeNameCmd, 20189)

BOOL CGXSetRowHeightCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // The command still owns m_pOld after the call and deletes it in its destructor, so the engine
  // may read the array but must not free or keep it.
  return pGrid->SetRowHeights(m_nFrom, m_nTo, 0, m_pOld, kCommandFlags, nMode);
}

BOOL CGXSetColWidthCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetColWidths(m_nFrom, m_nTo, 0, m_pOld, kCommandFlags, nMode);
}

BOOL CGXHideRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->HideRowsEx(m_nFrom, m_nTo, 0, m_pOld, kCommandFlags, nMode);
}

BOOL CGXHideColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->HideColsEx(m_nFrom, m_nTo, 0, m_pOld, kCommandFlags, nMode);
}

BOOL CGXSetDefaultRowHeightCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetDefaultRowHeight(m_nOld, kCommandFlags, nMode);
}

BOOL CGXSetDefaultColWidthCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetDefaultColWidth(m_nOld, kCommandFlags, nMode);
}

BOOL CGXMoveRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->MoveRows(m_nFrom, m_nTo, m_nDest, kCommandFlags, nMode);
}

BOOL CGXMoveColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->MoveCols(m_nFrom, m_nTo, m_nDest, kCommandFlags, nMode);
}

BOOL CGXRemoveRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // Reverses an insertion, so only the span is held here; what the rows contain by now is for the
  // removal itself to save for the opposite step.
  return pGrid->RemoveRows(m_nFrom, m_nTo, kCommandFlags, nMode);
}

BOOL CGXRemoveColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->RemoveCols(m_nFrom, m_nTo, kCommandFlags, nMode);
}

// The constructor copied only the pointers of the saved parts, so this command is their one owner.
// Each part may be null.
CGXLineInsertCmd::~CGXLineInsertCmd() {
  delete[] m_saved.pSizes;
  GXFreeStyleArray(m_saved.pCellStyles);
  GXFreeStyleArray(m_saved.pLineStyles);
}

BOOL CGXInsertRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // The engine gets the address of the command's own record. Pointers still in it afterwards are
  // freed by the destructor, so an operation that keeps a part has to null it there.
  return pGrid->InsertRows(m_nAt, m_nCount, kCommandFlags, nMode, &m_saved);
}

BOOL CGXInsertColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->InsertCols(m_nAt, m_nCount, kCommandFlags, nMode, &m_saved);
}

BOOL CGXSetCoveredCellsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetCoveredCellsRowCol(m_nRow0, m_nCol0, m_nToRow, m_nToCol, kCommandFlags, nMode);
}

BOOL CGXSetStyleRangeCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetStyleRangeEx(m_range, nullptr, CGXStyle::modeCopy, m_nType, m_pStyles, kCommandFlags, nMode);
}

BOOL CGXSetFrozenRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetFrozenRows(m_nFrozen, m_nHeader, kCommandFlags, nMode);
}

BOOL CGXSetFrozenColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return pGrid->SetFrozenCols(m_nFrozen, m_nHeader, kCommandFlags, nMode);
}

BOOL CGXChangeStylesMapCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // Without a saved copy the command reports failure, which also stops a block that contains it.
  return m_pOld != nullptr && pGrid->ChangeStylesMap(*m_pOld, kCommandFlags, nMode);
}

BOOL CGXChangePropertiesCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return m_pOld != nullptr && pGrid->ChangeProperties(*m_pOld, kCommandFlags, nMode);
}

BOOL CGXChangeBaseStyleCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return m_pOld != nullptr && pGrid->ChangeBaseStyle(m_nId, *m_pOld, CGXStyle::modeCopy, kCommandFlags, nMode);
}

BOOL CGXMoveDataRowsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // With the order 2, 0, 1 the third line of the range comes first, then the first, then the
  // second.
  return m_pOrder != nullptr && pGrid->MoveDataRows(m_range, *m_pOrder, kCommandFlags, nMode);
}

BOOL CGXMoveDataColsCmd::Execute(CGXGridCore* pGrid, int nMode) {
  return m_pOrder != nullptr && pGrid->MoveDataCols(m_range, *m_pOrder, kCommandFlags, nMode);
}

BOOL CGXSetRangeNameCmd::Execute(CGXGridCore* pGrid, int nMode) {
  if (m_bHadRange)
    return pGrid->SetRangeName(m_sName, m_range, nullptr, kCommandFlags, nMode);
  return pGrid->DeleteRangeName(m_sName, kCommandFlags, nMode);
}

BOOL CGXDeleteRangeNameCmd::Execute(CGXGridCore* pGrid, int nMode) {
  // SetRangeName takes the object over. The member is cleared before the call so that the
  // destructor cannot delete the object too, even if the call throws; a second execution would
  // pass null.
  CObject* pObject = m_pObject;
  m_pObject = nullptr;
  return pGrid->SetRangeName(m_sName, m_range, pObject, kCommandFlags, nMode);
}

// --- the block ----------------------------------------------------------------------------------------

CGXBlockCmd::CGXBlockCmd(LPCTSTR pszDescription) : m_sDescription(pszDescription != nullptr ? pszDescription : "Block") {}

// CObList frees only its nodes. GetNext moves pos on before the command it returned is deleted.
CGXBlockCmd::~CGXBlockCmd() {
  for (POSITION pos = m_subCommands.GetHeadPosition(); pos != nullptr;)
    delete m_subCommands.GetNext(pos);
  m_subCommands.RemoveAll();
}

// A step that fails or is broken off (the user cancels a long sub-step, memory runs out) leaves the
// sub-commands that finished applied: they are dropped from this block, whose remaining steps are still
// to be run, and their reverse commands stay in the reverse block, so both lists describe the grid as it
// now stands. A reverse block that caught nothing is taken off its list again.
void CGXBlockCmd::KeepUnfinishedSteps(int nFinished, CObList* pTarget, CGXBlockCmd* pReverse) {
  // Execute works from the head, so the finished steps are the first nFinished entries. With five
  // sub-commands and two finished, three stay and the failed one is now at the head.
  for (int i = 0; i < nFinished && !m_subCommands.IsEmpty(); ++i)
    delete m_subCommands.RemoveHead();
  // In do and rollback mode both pReverse and pTarget are null, and this part is skipped.
  if (pReverse != nullptr && pReverse->m_subCommands.IsEmpty()) {
    POSITION pos = pTarget->Find(pReverse);
    if (pos != nullptr)
      pTarget->RemoveAt(pos);
    delete pReverse;
  }
}

BOOL CGXBlockCmd::Execute(CGXGridCore* pGrid, int nMode) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  CGXLongOperation op;
  CString sText = m_sDescription;
  if (nMode == gxUndo || nMode == gxRedo) {
    sText = GXGetAppState()->m_sText[nMode == gxUndo ? gxTextUndoing : gxTextRedoing];
    sText.Replace("%1", m_sDescription);
  }
  op.SetStatusText(sText, TRUE);

  // The reverse commands the sub-commands record go into a new block at the head of the other list.
  CGXBlockCmd* pReverse = nullptr;
  CObList* pTarget = nullptr;
  if (nMode == gxUndo || nMode == gxRedo) {
    // Filed before the first sub-command runs, so the block is in place when the first reverse
    // command is recorded. Undo files it in the redo list, redo in the undo list.
    pReverse = new CGXBlockCmd(m_sDescription);
    pTarget = nMode == gxUndo ? &pParam->GetRedoList() : &pParam->GetUndoList();
    pTarget->AddHead(pReverse);
  }
  // The old value is kept because blocks can nest: an inner block must not clear the flag while
  // the outer one is still running.
  const BOOL bWasExecuting = pGrid->m_bExecutingBlock;
  pGrid->m_bExecutingBlock = TRUE;
  pGrid->m_bPendingCurrentCell = FALSE;

  const int nCount = (int)m_subCommands.GetCount();
  const BOOL bOldLock = pParam->m_bLockUpdate;
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  // With several steps, drawing is locked so that the grid is redrawn once at the end. The text
  // level limit is only ever lowered (-1 means none): a limit of 0 set at level 1 stays 0 when a
  // nested block at level 2 arrives with 1.
  if (nCount > 1) {
    pParam->m_bLockUpdate = TRUE;
    const int nLimit = pLong->nLevel - 1;
    if (pLong->nTextLevelLimit == -1 || pLong->nTextLevelLimit > nLimit)
      pLong->nTextLevelLimit = nLimit;
  }
  BOOL bResult = TRUE;
  int nDone = 0;
  int nFinished = 0;
  try {
    // pos already points to the next command when the current one runs, and the first failure ends
    // the loop.
    for (POSITION pos = m_subCommands.GetHeadPosition(); pos != nullptr && bResult;) {
      CGXCommand* pCmd = static_cast<CGXCommand*>(m_subCommands.GetNext(pos));
      bResult = pGrid->ExecuteCommand(pCmd, nMode);
      // Counted before ShowProgress, so if that throws, this step is still treated as applied.
      if (bResult)
        ++nFinished;
      // Each step adds 100 and the sum is divided by the count: three steps give 33, 66 and 100.
      // Blocks nested below the limit leave the percentage to the outer one.
      nDone += 100;
      if (pLong->nTextLevelLimit == -1 || pLong->nLevel - 1 <= pLong->nTextLevelLimit)
        pLong->nPercent = std::min(100, nDone / nCount);
      op.ShowProgress();
    }
  } catch (...) {
    // Lock and flag go back before the exception travels on; otherwise the grid would stay locked
    // and believe a block is running. With a single step the lock was not changed, so restoring it
    // does no harm.
    pParam->m_bLockUpdate = bOldLock;
    pGrid->m_bExecutingBlock = bWasExecuting;
    KeepUnfinishedSteps(nFinished, pTarget, pReverse);
    throw;
  }
  if (nCount > 1) {
    // The lock is restored before the redraw. Inside an outer block that holds the lock, the old
    // value is TRUE and it stays locked.
    pParam->m_bLockUpdate = bOldLock;
    pGrid->Redraw(GX_UPDATENOW);
  }
  if (!bResult)
    KeepUnfinishedSteps(nFinished, pTarget, pReverse);
  pGrid->m_bExecutingBlock = bWasExecuting;
  // Only the outermost block moves the current cell, once, to the last position left pending. This
  // also happens after a failed step, since the finished ones stay applied.
  if (!pGrid->m_bExecutingBlock && pGrid->m_bPendingCurrentCell) {
    pGrid->m_bPendingCurrentCell = FALSE;
    pGrid->SetCurrentCellAfterCommand(pGrid->m_nPendingRow, pGrid->m_nPendingCol, pGrid->m_bPendingShow);
  }
  return bResult;
}
