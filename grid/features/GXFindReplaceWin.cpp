// The find dialog of grid windows (GXFindReplaceWin.h).
#include "GXFindReplaceWin.h"

#include <windows.h>

#include <algorithm>

#include "CommonDialogs.h"
#include "GXFindReplaceImp.h"
#include "GXGridWnd.h"

namespace {

// Runs one modeless find dialog for all grid windows, tracked by the pointers in the process-wide
// settings record. GXShowFindReplaceDialog opens it, and the dialog then reports each request as a
// registered window message. The plug-in's HandleMessage takes that message and sends it through
// the grid's OnFindReplace to GXOnFindReplace, which starts the search on the active grid. The
// focus decides which grid is active, while pOwnerWnd decides whose destruction closes the dialog.
UINT FindReplaceMessage() {
  // The system hands out the number when the name is registered, so it cannot be a constant; the
  // static asks for it once.
  static const UINT s_nMessage = ::RegisterWindowMessageA(FINDMSGSTRING);
  return s_nMessage;
}

CFindReplaceDialog* OpenDialog(CGXFindReplaceParams& params) { return static_cast<CFindReplaceDialog*>(params.pDialog); }

}  // namespace

void GXShowFindReplaceDialog(CGXGridWnd* pGrid, BOOL bFindOnly) {
  if (pGrid->GetRowCount() == 0 || pGrid->GetColCount() == 0)
    return;
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  params.pActiveGrid = pGrid;
  ROWCOL nRow = 0, nCol = 0;
  if (!pGrid->GetActiveCell(nRow, nCol)) {
    // Limited by the row count: a top row of 5 in a grid of 3 rows gives row 3.
    nRow = std::min(pGrid->GetTopRow(), pGrid->GetRowCount());
    nCol = std::min(pGrid->GetLeftCol(), pGrid->GetColCount());
    pGrid->ChangeCurrentCell(nRow, nCol);
  } else {
    pGrid->ScrollCellInView(nRow, nCol);
  }
  // What the cell shows now, the typed text too while it is edited.
  CString sProposed;
  pGrid->GetActiveCellControlText(sProposed);
  // An empty cell proposes the text of the last search instead.
  if (sProposed.IsEmpty())
    sProposed = params.strFind;

  if (CFindReplaceDialog* pOpen = OpenDialog(params)) {
    if (params.bFindOnly == bFindOnly && ::IsWindow(pOpen->m_hWnd)) {
      ::SetActiveWindow(pOpen->m_hWnd);
      ::ShowWindow(pOpen->m_hWnd, SW_SHOW);
      // The open dialog keeps its own text; sProposed goes only to a new one.
      return;
    }
    // The other variant: it closes (and tells its end) before the new one opens.
    if (::IsWindow(pOpen->m_hWnd))
      ::SendMessageA(pOpen->m_hWnd, WM_CLOSE, 0, 0);
    // A dialog whose window is already gone sends no end request, so the pointer is cleared here
    // too.
    params.pDialog = nullptr;
  } else {
    params.pOwnerWnd = pGrid;
  }
  DWORD dwFlags = FR_HIDEWHOLEWORD;
  if (params.bNext)
    dwFlags |= FR_DOWN;
  if (params.bCase)
    dwFlags |= FR_MATCHCASE;
  CFindReplaceDialog* pDialog = new CFindReplaceDialog;
  if (!pDialog->Create(bFindOnly, sProposed, params.strReplace, dwFlags, pGrid)) {
    delete pDialog;
    return;
  }
  // Recorded only once Create has succeeded, so that the record does not point at the dialog
  // deleted above.
  params.pDialog = pDialog;
  params.bFindOnly = bFindOnly;
}

void GXOnFindReplace(CGXGridWnd* pGrid, CFindReplaceDialog* pDialog) {
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  if (pDialog == nullptr)
    return;
  CGXGridWnd* pActive = dynamic_cast<CGXGridWnd*>(params.pActiveGrid);
  if (pActive != nullptr && pActive != pGrid) {
    // Goes one level deep at most, because in the nested call the grid is the active one.
    GXOnFindReplace(pActive, pDialog);
    return;
  }
  if (pDialog->IsTerminating()) {
    // The end of an older dialog must not clear the pointer to a newer one.
    if (params.pDialog == pDialog)
      params.pDialog = nullptr;
  } else if (pDialog->FindNext()) {
    pGrid->FindNext(pDialog->GetFindString(), pDialog->SearchDown(), pDialog->MatchCase());
  } else if (pDialog->ReplaceCurrent()) {
    pGrid->ReplaceText(pDialog->GetFindString(), pDialog->SearchDown(), pDialog->MatchCase(),
                       pDialog->GetReplaceString());
  } else if (pDialog->ReplaceAll()) {
    pGrid->ReplaceAll(pDialog->GetFindString(), pDialog->GetReplaceString(), pDialog->MatchCase());
  }
}

void CGXGridFindReplaceImp::ShowFindReplaceDialog(CGXGridCore* pGrid, BOOL bFindOnly) {
  if (CGXGridWnd* pWnd = dynamic_cast<CGXGridWnd*>(pGrid))
    GXShowFindReplaceDialog(pWnd, bFindOnly);
}

void CGXGridFindReplaceImp::OnFindReplace(CGXGridCore* pGrid, void* pDialog) {
  if (CGXGridWnd* pWnd = dynamic_cast<CGXGridWnd*>(pGrid))
    GXOnFindReplace(pWnd, static_cast<CFindReplaceDialog*>(pDialog));
}

LRESULT CGXFindReplacePlugin::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  if (message == FindReplaceMessage()) {
    m_pGrid->OnFindReplace(CFindReplaceDialog::GetNotifier(lParam));
    m_bHandled = m_bSkipHost = TRUE;
    return 0;
  }
  if (message == WM_SETFOCUS) {
    params.pActiveGrid = m_pGrid;
  } else if (message == WM_DESTROY) {
    // The dialog goes with the window that opened it; a grid that goes is no longer the one the
    // dialog works for.
    if (params.pOwnerWnd == m_pGrid) {
      if (CFindReplaceDialog* pOpen = OpenDialog(params))
        if (::IsWindow(pOpen->m_hWnd))
          ::SendMessageA(pOpen->m_hWnd, WM_CLOSE, 0, 0);
      params.pDialog = nullptr;
      params.pOwnerWnd = nullptr;
    }
    if (params.pActiveGrid == m_pGrid)
      params.pActiveGrid = nullptr;
  }
  return CGXPluginComponent::HandleMessage(message, wParam, lParam);
}

void GXAttachFindReplacePlugin(CGXGridWnd* pGrid) { pGrid->AddPluginComponent(new CGXFindReplacePlugin(pGrid)); }
