// The engine's undo and redo operations and its freeze-menu commands: each passes its call to the grid's
// feature (the command factory, GXCommandFactory.h; the freeze menu, GXFreezeMenuHelperImp.h) and does
// nothing, or answers FALSE, without one.
// Not for: what the operations record (their own code) or the factory's behaviour.
#include "GXGridCore.h"

#include "GXFreezeMenuHelperImp.h"

// Keeps two optional helpers, one for undo and one for the freeze menu, and hands the grid itself
// to them with each request. The flag m_bOwnUndoImp travels with the undo pointer: a factory made
// by AttachCommandFactory is deleted when SetUndoFeature replaces it, while one passed to
// SetUndoFeature stays with its caller. Setting the factory already in place changes nothing, so
// an owned one is not deleted while still in use. A helper has to be attached before the
// operations have any effect.
void CGXGridCore::SetUndoFeature(CGXAbstractCommandFactory* pUndo) {
  if (pUndo == m_pUndoImp)
    return;
  if (m_bOwnUndoImp)
    delete m_pUndoImp;
  m_pUndoImp = pUndo;
  m_bOwnUndoImp = FALSE;
}

void CGXGridCore::AttachCommandFactory() {
  // A factory already in place stays, even one the grid does not own, so a repeated call neither
  // leaks nor replaces it.
  if (m_pUndoImp != nullptr)
    return;
  m_pUndoImp = new CGXCommandFactory;
  m_bOwnUndoImp = TRUE;
}

void CGXGridCore::RecordCommand(CGXCommand* pCmd, int nCmdMode, ROWCOL nRow, ROWCOL nCol) {
  // The caller gives up pCmd in every case: with no factory to take it, it is deleted here, and
  // deleting a null pCmd is harmless.
  if (pCmd == nullptr || m_pUndoImp == nullptr) {
    delete pCmd;
    return;
  }
  m_pUndoImp->AddCommand(this, pCmd, nCmdMode);
  // The current cell moves only while a command is being undone or redone, and a 0 in either
  // coordinate means no move: row 5 with column 0 leaves it where it is.
  if ((nCmdMode == gxUndo || nCmdMode == gxRedo) && nRow != 0 && nCol != 0)
    m_pUndoImp->SetCurrentCellAfterCommand(this, nRow, nCol, FALSE);
}

BOOL CGXGridCore::Undo() { return m_pUndoImp != nullptr && m_pUndoImp->Undo(this); }

BOOL CGXGridCore::Redo() { return m_pUndoImp != nullptr && m_pUndoImp->Redo(this); }

void CGXGridCore::BeginTrans(LPCTSTR pszText) {
  if (m_pUndoImp != nullptr)
    m_pUndoImp->BeginTrans(this, pszText);
}

void CGXGridCore::CommitTrans() {
  if (m_pUndoImp != nullptr)
    m_pUndoImp->CommitTrans(this);
}

void CGXGridCore::Rollback() {
  if (m_pUndoImp != nullptr)
    m_pUndoImp->Rollback(this);
}

void CGXGridCore::AddCommand(CGXCommand* pCmd, int nCmdMode) {
  // As in RecordCommand, a command that no factory can take is deleted, so the caller must not use
  // pCmd afterwards.
  if (m_pUndoImp != nullptr)
    m_pUndoImp->AddCommand(this, pCmd, nCmdMode);
  else
    delete pCmd;
}

void CGXGridCore::RemoveCommand(int nCmdMode) {
  if (m_pUndoImp != nullptr)
    m_pUndoImp->RemoveCommand(this, nCmdMode);
}

BOOL CGXGridCore::EnableUndoCellsInfo(BOOL bEnable) {
  return m_pUndoImp != nullptr ? m_pUndoImp->EnableDataUndo(this, bEnable) : FALSE;
}

CObject* CGXGridCore::TakeUndoCellsInfo() {
  // Null is an ordinary answer here, so callers must be ready to have no cell information to keep.
  return m_pUndoImp != nullptr ? m_pUndoImp->CreateDataUndoInfo(this) : nullptr;
}

BOOL CGXGridCore::ApplyUndoCellsInfo(CObject* pInfo, BOOL bUndo, int nPhase) {
  return m_pUndoImp != nullptr && m_pUndoImp->ApplyDataUndoInfo(this, pInfo, bUndo, nPhase);
}

void CGXGridCore::DropUndoCellsInfo() {
  if (m_pUndoImp != nullptr)
    m_pUndoImp->DiscardDataUndoInfo(this);
}

BOOL CGXGridCore::ExecuteCommand(CGXCommand* pCmd, int nCmdMode) {
  return m_pUndoImp != nullptr && m_pUndoImp->ExecuteCommand(pCmd, this, nCmdMode);
}

void CGXGridCore::MoveCurrentCellForCommand(ROWCOL nRow, ROWCOL nCol, BOOL bShow) {
  // Unlike RecordCommand, this passes zero coordinates on too, and the caller chooses bShow.
  if (m_pUndoImp != nullptr)
    m_pUndoImp->SetCurrentCellAfterCommand(this, nRow, nCol, bShow);
}

BOOL CGXGridCore::UpdateUndoMenuItem(GXMENUITEMSTATE* pItem) { return HandCommand(pItem); }

BOOL CGXGridCore::UpdateRedoMenuItem(GXMENUITEMSTATE* pItem) { return HandCommandEx(pItem); }

// --- the freeze menu ------------------------------------------------------------------------------------

void CGXGridCore::AttachFreezeMenuHelperImp() {
  // The first helper stays for later calls, so attaching twice does not leak one.
  if (m_pFreezeMenuHelperImp == nullptr)
    m_pFreezeMenuHelperImp = new CGXGridFreezeMenuHelperImp;
}

BOOL CGXGridCore::CanFreezeCols() { return m_pFreezeMenuHelperImp != nullptr && m_pFreezeMenuHelperImp->CanFreezeCols(this); }
BOOL CGXGridCore::CanUnfreezeCols() {
  return m_pFreezeMenuHelperImp != nullptr && m_pFreezeMenuHelperImp->CanUnfreezeCols(this);
}
BOOL CGXGridCore::CanFreezeRows() { return m_pFreezeMenuHelperImp != nullptr && m_pFreezeMenuHelperImp->CanFreezeRows(this); }
BOOL CGXGridCore::CanUnfreezeRows() {
  return m_pFreezeMenuHelperImp != nullptr && m_pFreezeMenuHelperImp->CanUnfreezeRows(this);
}

void CGXGridCore::FreezeCols() {
  // CanFreezeCols is not asked here; a caller that depends on its answer has to ask first.
  if (m_pFreezeMenuHelperImp != nullptr)
    m_pFreezeMenuHelperImp->FreezeCols(this);
}

void CGXGridCore::UnfreezeCols() {
  if (m_pFreezeMenuHelperImp != nullptr)
    m_pFreezeMenuHelperImp->UnfreezeCols(this);
}

void CGXGridCore::FreezeRows() {
  if (m_pFreezeMenuHelperImp != nullptr)
    m_pFreezeMenuHelperImp->FreezeRows(this);
}

void CGXGridCore::UnfreezeRows() {
  if (m_pFreezeMenuHelperImp != nullptr)
    m_pFreezeMenuHelperImp->UnfreezeRows(this);
}
