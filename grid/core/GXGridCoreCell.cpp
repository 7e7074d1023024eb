// The grid engine's current cell and its edit, the keys, focus and the mouse.
//  Leaving a cell may show a message box (a failed validation) or move the focus, and either lets
// messages run while the typed text is being stored. The change-in-progress flag keeps every such
// re-entry out: a nested change, commit, deactivation or key is refused while it is set, and the
// control's modified mark is what decides a store, so a value is stored once; a store that fails puts the
// typed text back into the control and keeps edit mode.
#include "GXGridCore.h"

#include "GXControlFactory.h"
#include "GXGridState.h"

#include <algorithm>
#include <vector>

// --- current cell -----------------------------------------------------------------------------------

BOOL CGXGridCore::GetActiveCell(ROWCOL& nRow, ROWCOL& nCol) const {
  nRow = m_nCurrentRow;
  nCol = m_nCurrentCol;
  if (!m_bActiveCell)
    return FALSE;
  if (m_nCurrentRow > GetRowCount() || m_nCurrentCol > GetColCount()) {
    const_cast<CGXGridCore*>(this)->m_bActiveCell = FALSE;
    return FALSE;
  }
  return TRUE;
}

BOOL CGXGridCore::IsCurrentCell(ROWCOL nRow, ROWCOL nCol) const {
  ROWCOL r, c;
  if (!GetActiveCell(r, c))
    return FALSE;
  return (nRow == (ROWCOL)-1 || nRow == r) && (nCol == (ROWCOL)-1 || nCol == c);
}

void CGXGridCore::SetActiveCellState(BOOL bActive, ROWCOL nRow, ROWCOL nCol) {
  FreeCurrentCellStyle();
  if (!bActive) {
    m_bActiveCell = FALSE;
    return;
  }
  m_nCurrentRow = m_nCurrentCol = 0;
  m_bActiveCell = FALSE;
  m_pCurrentControl = GetCellControl(nRow, nCol);
  m_nCurrentRow = nRow;
  m_nCurrentCol = nCol;
  if (m_pParam != nullptr) {
    m_pParam->m_nCurrentRow = nRow;
    m_pParam->m_nCurrentCol = nCol;
  }
  m_bActiveCell = TRUE;
}

CGXControl* CGXGridCore::GetCellControl(ROWCOL nRow, ROWCOL nCol) {
  if (m_bActiveCell && nRow == m_nCurrentRow && nCol == m_nCurrentCol && m_pCurrentControl != nullptr)
    return m_pCurrentControl;
  CGXStyle style;
  ComposeStyleRowCol(nRow, nCol, style);
  return GetRegisteredControl(style);
}

CGXControl* CGXGridCore::GetRegisteredControl(const CGXStyle& style) {
  const UINT nId = style.GetInclude(CGXStyle::gxControl) ? (UINT)style.GetControl() : (UINT)GX_IDS_CTRL_EDIT;
  auto it = m_controls.find(nId);
  if (it != m_controls.end())
    return it->second;
  if (nId == 0 && m_pDefaultControl != nullptr)
    return m_pDefaultControl;
  CGXControl* pControl = nullptr;
  if (CGXAbstractControlFactory* pFactory = GXGetAppState()->m_pControlFactory)
    pControl = pFactory->CreateControl(nId, this);
  if (pControl == nullptr)
    return m_pDefaultControl;
  m_controls[nId] = pControl;
  if (m_pDefaultControl == nullptr)
    m_pDefaultControl = pControl;
  return pControl;
}

CGXControl* CGXGridCore::GetActiveCellControl() {
  ROWCOL r, c;
  return GetActiveCell(r, c) ? m_pCurrentControl : nullptr;
}

BOOL CGXGridCore::IsActiveCellControlEditing() {
  CGXControl* p = GetActiveCellControl();
  return !m_bPrinting && p != nullptr && p->IsActive();
}

BOOL CGXGridCore::CanChangeCurrentCell(int nMode, ROWCOL nRow, ROWCOL nCol) {
  if (nMode == 0) {
    SetWarningText(nullptr);
    CGXControl* p = m_pCurrentControl;
    if (p != nullptr && p->GetModify())
      return p->OnValidate();
    return TRUE;
  }
  if (nRow > GetRowCount() || nCol > GetColCount())
    return FALSE;
  CGXStyle style;
  ComposeStyleRowCol(nRow, nCol, style);
  return !style.GetInclude(CGXStyle::gxEnabled) || style.GetEnabled();
}

// Leaves the current cell: validates and stores the control's edit. FALSE keeps the old cell current with
// the typed text and edit mode.
BOOL CGXGridCore::LeaveCell(CGXControl* pOld, ROWCOL nOldRow, ROWCOL nOldCol) {
  const BOOL bModified = pOld->GetModify();
  const BOOL bWasActive = pOld->IsActive();
  CString sKept;
  pOld->GetCurrentText(sKept);
  m_bFocusLost = FALSE;
  if (bWasActive)
    WndDrainKeyboardMessages();
  BOOL bOk = CanChangeCurrentCell(0, nOldRow, nOldCol);
  if (bOk && bModified) {
    // The mark goes first: whatever runs while the cell is stored sees nothing left to store.
    pOld->SetModify(FALSE);
    bOk = pOld->Store();
  }
  if (bOk)
    bOk = pOld->OnEndEditing();
  if (m_bFocusLost)
    m_bCancelled = TRUE;
  if (!bOk) {
    ShowPendingWarning();
    SetActiveCellState(TRUE, nOldRow, nOldCol);
    m_pCurrentControl = pOld;
    pOld->Init(nOldRow, nOldCol);
    if (bWasActive)
      pOld->SetActive(TRUE);
    if (bModified) {
      pOld->SetCurrentText(sKept);
      pOld->SetModify(TRUE);
    }
    pOld->Refresh();
    RedrawRowCol(CGXCellRange(nOldRow, nOldCol, nOldRow, nOldCol));
    return FALSE;
  }
  m_bActiveCell = FALSE;
  pOld->SetActive(FALSE);
  OnEndEditing(nOldRow, nOldCol);
  if (pOld->OnLeftCell(nOldRow, nOldCol) || bModified)
    RedrawRowCol(CGXCellRange(nOldRow, nOldCol, nOldRow, nOldCol));
  return TRUE;
}

BOOL CGXGridCore::ChangeCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags) {
  if (m_bChangingCell || m_pParam == nullptr)
    return FALSE;
  RequestGridDimension(nRow, nCol);
  CGXCellRange covered;
  if (GetCoveredCellsRange(nRow, nCol, covered)) {
    nRow = covered.top;
    nCol = covered.left;
  }
  // A target outside the grid fails before anything is left or stored.
  if (nRow > GetRowCount() || nCol > GetColCount())
    return FALSE;
  ROWCOL nOldRow = 0, nOldCol = 0;
  const BOOL bOld = GetActiveCell(nOldRow, nOldCol);
  const BOOL bSame = bOld && nOldRow == nRow && nOldCol == nCol;
  if (!bSame && !CanChangeCurrentCell(1, nRow, nCol))
    return FALSE;
  CGXControl* pOld = bOld ? m_pCurrentControl : nullptr;
  if (pOld != nullptr) {
    m_bChangingCell = TRUE;
    const BOOL bLeft = LeaveCell(pOld, nOldRow, nOldCol);
    m_bChangingCell = FALSE;
    if (!bLeft)
      return FALSE;
  }
  SetActiveCellState(TRUE, nRow, nCol);
  if (!m_pParam->m_bLockUpdate && !(flags & 0x20) && WndIsVisible()) {
    WndSetFocus();
    m_bHasFocus = TRUE;
  }
  if (CGXControl* pNew = m_pCurrentControl) {
    pNew->Init(nRow, nCol);
    if ((flags & 0x10) && !IsReadOnly() && OnStartEditing(nRow, nCol))
      pNew->SetActive(TRUE);
  }
  if (bOld && !bSame) {
    RedrawRowCol(CGXCellRange(nOldRow, nOldCol, nOldRow, nOldCol));
    MarkEditHeader(nOldRow, nOldCol, 0, flags);
  }
  RedrawRowCol(CGXCellRange(nRow, nCol, nRow, nCol));
  if (!bSame)
    MarkEditHeader(nRow, nCol, 0, flags);
  if (flags & 0x08)
    ScrollCellInView(nRow, nCol, flags & ~GX_UPDATENOW);
  if (flags & 0x06)
    WndUpdateWindow();
  // Views that keep the current cell with the parameter object follow it (0x40: a followed move,
  // not to be passed on; 0x20: without taking the focus; 0x80: the selection stays).
  if (m_pParam->m_bRestoreCurrentCell && !(flags & 0x40) && IsSendingHints())
    m_pUpdateHintImp->HintSetCurrentCell(this, nRow, nCol, (flags & ~0x08u) | 0xE0);
  if (m_pParam->m_bSelectionFollowsCurrentCell && !(flags & 0x80) && !IsCellInSelection(nRow, nCol)) {
    ClearSelection();
    if (nRow > GetHeaderRows() && nCol > GetHeaderCols())
      SelectRange(CGXCellRange(nRow, nCol, nRow, nCol));
  }
  return TRUE;
}

BOOL CGXGridCore::CommitCurrentCell(BOOL bStore, UINT flags, BOOL bNotify) {
  auto commitOwn = [&]() -> BOOL {
    ROWCOL r, c;
    if (!GetActiveCell(r, c))
      return TRUE;
    if (m_bChangingCell)
      return FALSE;
    CGXControl* p = m_pCurrentControl;
    if (!bStore) {
      if (p != nullptr) {
        if (p->IsActive()) {
          p->OnCancelEditing();
          OnCancelEditing(r, c);
          p->SetActive(FALSE);
          p->SetModify(FALSE);
        }
        p->Init(r, c);
        p->Refresh();
        OnEndEditing(r, c);
      }
      RedrawRowCol(CGXCellRange(r, c, r, c));
      return TRUE;
    }
    if (p != nullptr && p->IsActive())
      return ChangeCurrentCell(r, c, flags);
    return TRUE;
  };
  BOOL bResult = commitOwn();
  // The other views store (or drop) their own edits alike; one that cannot fails the whole.
  if (bNotify && IsSendingHints() && !m_pUpdateHintImp->HintStoreCurrentCell(this, bStore, flags))
    bResult = FALSE;
  return bResult;
}

void CGXGridCore::FlushCurrentCellEdit(BOOL bValidate) {
  CGXControl* p = GetActiveCellControl();
  if (p == nullptr || m_bChangingCell)
    return;
  if (bValidate && p->GetModify() && CanChangeCurrentCell(0, m_nCurrentRow, m_nCurrentCol)) {
    p->SetModify(FALSE);
    p->Store();
  }
  p->Refresh();
}

void CGXGridCore::ShowPendingWarning() {
  if (m_sWarningText.IsEmpty())
    return;
  const CString sText = m_sWarningText;
  m_sWarningText.Empty();
  const BOOL bWasChanging = m_bChangingCell;
  m_bChangingCell = TRUE;
  WndDrainKeyboardMessages();
  ROWCOL r, c;
  if (GetActiveCell(r, c))
    ScrollCellInView(r, c, 0);
  WndMessageBox(sText);
  m_bCancelled = TRUE;
  m_bChangingCell = bWasChanging;
}

BOOL CGXGridCore::FindEnterableCell(int nDirection, ROWCOL& nRow, ROWCOL& nCol) {
  const ROWCOL nRows = GetRowCount(), nCols = GetColCount();
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  ROWCOL r = nRow, c = nCol;
  for (;;) {
    if (r <= hr || c <= hc || r > nRows || c > nCols)
      return FALSE;
    BOOL bSkip = (nDirection == GX_UP || nDirection == GX_DOWN) ? GetRowHeight(r) == 0 : GetColWidth(c) == 0;
    CGXCellRange covered;
    ROWCOL rr = r, cc = c;
    if (!bSkip && GetCoveredCellsRange(r, c, covered)) {
      if ((nDirection == GX_UP || nDirection == GX_DOWN) && r != covered.top)
        bSkip = TRUE;
      if ((nDirection == GX_LEFT || nDirection == GX_RIGHT) && c != covered.left)
        bSkip = TRUE;
      rr = covered.top;
      cc = covered.left;
    }
    if (!bSkip) {
      CGXStyle style;
      ComposeStyleRowCol(rr, cc, style);
      if (!style.GetInclude(CGXStyle::gxEnabled) || style.GetEnabled()) {
        nRow = r;
        nCol = c;
        return TRUE;
      }
    }
    switch (nDirection) {
      case GX_UP:
        --r;
        break;
      case GX_LEFT:
        --c;
        break;
      case GX_DOWN:
        ++r;
        break;
      case GX_RIGHT:
        ++c;
        break;
      default:
        return FALSE;
    }
  }
}

BOOL CGXGridCore::StepCurrentCell(int nDirection, ROWCOL nCount, BOOL bSelect) {
  if (m_pParam == nullptr)
    return FALSE;
  if (nCount == 0)
    nCount = 1;
  const ROWCOL nRows = GetRowCount(), nCols = GetColCount();
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols(), fr = GetFrozenRows();
  ROWCOL r, c;
  const BOOL bActive = GetActiveCell(r, c);
  if (!bActive) {
    r = std::max(hr + 1, std::min(m_pParam->m_nCurrentRow, nRows));
    c = std::max(hc + 1, std::min(m_pParam->m_nCurrentCol, nCols));
  }
  m_bMoving = TRUE;
  ROWCOL nr = r, nc = c;
  BOOL bFound = FALSE;
  auto find = [&](int nDir, ROWCOL& row, ROWCOL& col) { return FindEnterableCell(nDir, row, col); };
  switch (nDirection) {
    case GX_UP:
      for (ROWCOL i = 0; i < nCount && nr > hr + 1; ++i) {
        ROWCOL cand = nr - 1, cc = nc;
        if (!find(GX_UP, cand, cc))
          break;
        nr = cand;
        bFound = TRUE;
      }
      break;
    case GX_DOWN: {
      RequestGridDimension((ROWCOL)-2, 0);
      for (ROWCOL i = 0; i < nCount && nr < nRows; ++i) {
        CGXCellRange covered;
        ROWCOL cand = nr + 1;
        if (GetCoveredCellsRange(nr, nc, covered))
          cand = covered.bottom + 1;
        ROWCOL cc = nc;
        if (!find(GX_DOWN, cand, cc))
          break;
        nr = cand;
        bFound = TRUE;
      }
      break;
    }
    case GX_LEFT:
      for (ROWCOL i = 0; i < nCount && nc > hc + 1; ++i) {
        ROWCOL cand = nc - 1, rr = nr;
        if (!find(GX_LEFT, rr, cand))
          break;
        nc = cand;
        bFound = TRUE;
      }
      break;
    case GX_RIGHT:
      for (ROWCOL i = 0; i < nCount && nc < nCols; ++i) {
        CGXCellRange covered;
        ROWCOL cand = nc + 1;
        if (GetCoveredCellsRange(nr, nc, covered))
          cand = covered.right + 1;
        ROWCOL rr = nr;
        if (!find(GX_RIGHT, rr, cand))
          break;
        nc = cand;
        bFound = TRUE;
      }
      break;
    case GX_PGDOWN: {
      RequestGridDimension((ROWCOL)-2, 0);
      if (m_nTopRow >= nRows)
        break;
      const ROWCOL nOldTop = m_nTopRow;
      ScrollToTopRow(std::max(m_nTopRow + 1, CalcBottomRowFromRect(GetGridRect())));
      const ROWCOL nDiff = std::max<ROWCOL>(m_nTopRow - nOldTop, 1);
      if (nr > fr)
        nr = std::min(nr + nDiff, nRows);
      bFound = find(GX_DOWN, nr, nc) || find(GX_UP, nr, nc);
      break;
    }
    case GX_PGUP: {
      if (m_nTopRow <= fr + 1) {
        nr = hr + 1;
        bFound = find(GX_DOWN, nr, nc);
        break;
      }
      const ROWCOL nOldTop = m_nTopRow;
      HandleVerticalScroll(GX_SB_PAGEUP, 0);
      const ROWCOL nDiff = std::max<ROWCOL>(nOldTop - m_nTopRow, 1);
      if (nr > fr)
        nr = nr > nDiff + hr ? nr - nDiff : hr + 1;
      bFound = find(GX_UP, nr, nc) || find(GX_DOWN, nr, nc);
      break;
    }
    case GX_TOPROW:
      nr = hr + 1 <= nRows ? hr + 1 : nRows;
      bFound = find(GX_DOWN, nr, nc);
      break;
    case GX_BOTTOMROW:
      RequestGridDimension((ROWCOL)-2, 0);
      nr = nRows;
      bFound = find(GX_UP, nr, nc);
      break;
    case GX_LEFTCOL:
      nc = hc + 1 <= nCols ? hc + 1 : nCols;
      bFound = find(GX_RIGHT, nr, nc);
      break;
    case GX_RIGHTCOL:
      RequestGridDimension(0, (ROWCOL)-2);
      nc = nCols;
      bFound = find(GX_LEFT, nr, nc);
      break;
    case GX_TOPLEFT: {
      nr = hr + 1;
      nc = hc + 1;
      const BOOL b1 = find(GX_DOWN, nr, nc);
      const BOOL b2 = find(GX_RIGHT, nr, nc);
      bFound = b1 || b2;
      break;
    }
    case GX_BOTTOMRIGHT: {
      RequestGridDimension((ROWCOL)-2, (ROWCOL)-2);
      nr = nRows;
      nc = nCols;
      const BOOL b1 = find(GX_UP, nr, nc);
      const BOOL b2 = find(GX_LEFT, nr, nc);
      bFound = b1 || b2;
      break;
    }
    default:
      break;
  }
  BOOL bOk = TRUE;
  if (bFound && (nr != r || nc != c || !bActive)) {
    UINT flags = 0x8A;
    if (m_pParam->m_bSelectionFollowsCurrentCell && bSelect) {
      flags = 0x0A;
      if (!m_pParam->m_selection.IsEmpty() && !IsCellInSelection(nr, nc))
        ClearSelection();
    }
    bOk = ChangeCurrentCell(nr, nc, flags);
  }
  m_bMoving = FALSE;
  return bFound && bOk;
}

BOOL CGXGridCore::StepCurrentCellOrSelect(int nDirection, ROWCOL nCount) {
  if (m_pUserSelectRangeImp != nullptr)
    return m_pUserSelectRangeImp->KeyMove(this, nDirection, nCount, WndIsKeyDown(GX_VK_SHIFT));
  return StepCurrentCell(nDirection, nCount, TRUE);
}

// --- keys -------------------------------------------------------------------------------------------

BOOL CGXGridCore::DispatchGridKeys(UINT nMessage, UINT nKey, UINT nRepeat, UINT nFlags) {
  if (WndHasCapture())
    return TRUE;
  // Keys that arrive while a cell is being left (a message box runs) reach no cell.
  if (m_bChangingCell)
    return TRUE;
  ROWCOL r, c;
  if (GetActiveCell(r, c) && m_pCurrentControl != nullptr) {
    CGXControl* p = m_pCurrentControl;
    if (!p->IsInit(r, c))
      p->Init(r, c);
    BOOL bTaken = FALSE;
    if (nMessage == GX_WM_KEYDOWN)
      bTaken = p->OnGridKeyDown(nKey, nRepeat, nFlags);
    else if (nMessage == GX_WM_CHAR)
      bTaken = p->OnGridChar(nKey, nRepeat, nFlags);
    else
      bTaken = p->ProcessKeys(nMessage, nKey, nRepeat, nFlags);
    if (bTaken) {
      ScrollCellInView(r, c, 0);
      RedrawRowCol(CGXCellRange(r, c, r, c));
      WndUpdateWindow();
      return TRUE;
    }
  }
  switch (nMessage) {
    case GX_WM_KEYDOWN:
      return HandleKeyDown(nKey, nRepeat, nFlags);
    case GX_WM_CHAR: {
      // A double-byte character's lead byte waits for its trail byte; the pair goes to the string hook.
      CString sChar;
      if (!CGXControl::AccumulateDoubleByteChar(nKey, sChar, m_bCharLeadPending, m_nCharLeadByte))
        return HandleChar(nKey, nRepeat, nFlags);
      return m_bCharLeadPending ? TRUE : OnGridString(sChar);
    }
    case GX_WM_SYSKEYDOWN:
      return HandleSysKeyDown(nKey, nRepeat, nFlags);
    case GX_WM_KEYUP:
      return HandleKeyUp(nKey, nRepeat, nFlags);
    case GX_WM_DEADCHAR:
      return HandleDeadChar(nKey, nRepeat, nFlags);
    case GX_WM_SYSKEYUP:
      return HandleSysKeyUp(nKey, nRepeat, nFlags);
    case GX_WM_SYSCHAR:
      return HandleSysChar(nKey, nRepeat, nFlags);
    case GX_WM_SYSCHAR + 1:  // WM_SYSDEADCHAR
      return HandleSysDeadChar(nKey, nRepeat, nFlags);
    default:
      return FALSE;
  }
}

BOOL CGXGridCore::HandleKeyDown(UINT nKey, UINT nRepeat, UINT nFlags) {
  (void)nFlags;
  const BOOL bCtl = WndIsKeyDown(GX_VK_CONTROL), bShift = WndIsKeyDown(GX_VK_SHIFT), bAlt = WndIsKeyDown(GX_VK_MENU);
  if (nRepeat == 0)
    nRepeat = 1;
  BOOL bHandled = TRUE;
  switch (nKey) {
    case GX_VK_UP:
      StepCurrentCellOrSelect(bCtl ? GX_TOPROW : GX_UP, bCtl ? 1 : nRepeat);
      break;
    case GX_VK_DOWN:
      StepCurrentCellOrSelect(bCtl ? GX_BOTTOMROW : GX_DOWN, bCtl ? 1 : nRepeat);
      break;
    case GX_VK_LEFT:
      StepCurrentCellOrSelect(bCtl ? GX_LEFTCOL : GX_LEFT, bCtl ? 1 : nRepeat);
      break;
    case GX_VK_RIGHT:
      StepCurrentCellOrSelect(bCtl ? GX_RIGHTCOL : GX_RIGHT, bCtl ? 1 : nRepeat);
      break;
    case GX_VK_PRIOR:
      StepCurrentCellOrSelect(GX_PGUP, nRepeat);
      break;
    case GX_VK_NEXT:
      StepCurrentCellOrSelect(GX_PGDOWN, nRepeat);
      break;
    case GX_VK_HOME:
      if (!bCtl)
        return FALSE;
      StepCurrentCellOrSelect(GX_TOPLEFT, 1);
      break;
    case GX_VK_END:
      if (!bCtl)
        return FALSE;
      StepCurrentCellOrSelect(GX_BOTTOMRIGHT, 1);
      break;
    case GX_VK_TAB:
      if (CommitCurrentCell(TRUE, 1, TRUE))
        StepCurrentCell(bShift ? GX_LEFT : GX_RIGHT, 1, TRUE);
      break;
    case GX_VK_RETURN:
      if (bShift || bCtl || bAlt)
        return FALSE;
      if (CommitCurrentCell(TRUE, 1, TRUE) && m_pParam != nullptr && m_pParam->m_nEnterDirection != 0)
        StepCurrentCell((int)m_pParam->m_nEnterDirection, 1, TRUE);
      break;
    case GX_VK_F2: {
      CGXControl* p = GetActiveCellControl();
      if (p == nullptr) {
        if (CommitCurrentCell(TRUE, 1, TRUE) && m_pParam != nullptr && m_pParam->m_nEnterDirection != 0)
          StepCurrentCell((int)m_pParam->m_nEnterDirection, 1, TRUE);
      } else if (!p->IsActive()) {
        CommitCurrentCell(FALSE, 2, TRUE);
        CGXStyle style;
        ComposeStyleRowCol(m_nCurrentRow, m_nCurrentCol, style);
        const BOOL bReadOnly = IsReadOnly() || (style.GetInclude(CGXStyle::gxReadOnly) && style.GetReadOnly());
        if (!bReadOnly && OnStartEditing(m_nCurrentRow, m_nCurrentCol)) {
          p->SetActive(TRUE);
          RedrawRowCol(CGXCellRange(m_nCurrentRow, m_nCurrentCol, m_nCurrentRow, m_nCurrentCol));
        }
      } else {
        CommitCurrentCell(TRUE, 2, TRUE);
      }
      break;
    }
    case GX_VK_BACK:
      // Ctrl+Backspace redoes (its character is swallowed); a plain Backspace is the control's.
      if (!bCtl)
        return FALSE;
      Redo();
      break;
    case GX_VK_ESCAPE: {
      if (m_pParam != nullptr && m_pParam->m_bCutMarking) {
        m_pParam->m_bCutMarking = FALSE;
        Redraw();
      }
      ROWCOL r, c;
      if (GetActiveCell(r, c)) {
        CommitCurrentCell(FALSE, 0, TRUE);
        ScrollCellInView(r, c, 0);
      }
      if (m_pParam != nullptr && !m_pParam->m_bSelectionFollowsCurrentCell)
        ClearSelection();
      break;
    }
    case GX_VK_DELETE: {
      if (bShift) {
        if (!CanCut())
          return FALSE;
        Cut();
        break;
      }
      ROWCOL r, c;
      if (!GetActiveCell(r, c) || IsActiveCellControlEditing())
        return FALSE;
      if (m_pClearCellsImp != nullptr) {
        CGXControl* pControl = GetActiveCellControl();
        if (CanClearCells() && (pControl == nullptr || pControl->QueryDeleteContents()))
          ClearSelectedCells(bCtl);
        break;
      }
      // Without a clear-cells feature the current cell's value is cleared.
      if (!IsReadOnly())
        SetValueRange(CGXCellRange(r, c, r, c), "");
      break;
    }
    case GX_VK_INSERT:
      if (bCtl && CanCopy())
        Copy();
      else if (bShift && !bCtl && CanPaste())
        Paste();
      else
        bHandled = FALSE;
      break;
    default:
      bHandled = FALSE;
      break;
  }
  if (bHandled)
    WndUpdateWindow();
  return bHandled;
}

BOOL CGXGridCore::HandleChar(UINT nChar, UINT nRepeat, UINT nFlags) {
  (void)nRepeat;
  (void)nFlags;
  switch (nChar) {
    case 9:
    case 0x0D:
    case 0x7F:
      return TRUE;
    case 0x03:  // Ctrl+C
      if (CanCopy())
        Copy();
      return TRUE;
    case 0x16:  // Ctrl+V
      if (CanPaste())
        Paste();
      return TRUE;
    case 0x18:  // Ctrl+X
      if (CanCut())
        Cut();
      return TRUE;
    case 0x1A:  // Ctrl+Z
      Undo();
      return TRUE;
    case 0x12:  // Ctrl+R
      Redo();
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CGXGridCore::HandleSysKeyDown(UINT nKey, UINT nRepeat, UINT nFlags) {
  (void)nRepeat;
  (void)nFlags;
  if (nKey == GX_VK_BACK) {
    Undo();
    return TRUE;
  }
  return FALSE;
}

// --- focus ------------------------------------------------------------------------------------------

BOOL CGXGridCore::ActivateGrid(BOOL bActivate) {
  if (!bActivate && m_bChangingCell)
    return TRUE;
  m_bHasFocus = bActivate;
  if (m_bChangingCell || m_pParam == nullptr)
    return TRUE;
  ROWCOL r, c;
  if (!bActivate && GetActiveCell(r, c) && m_pCurrentControl != nullptr) {
    CGXControl* p = m_pCurrentControl;
    if (p->GetModify()) {
      m_bChangingCell = TRUE;
      const BOOL bOk = CanChangeCurrentCell(0, r, c);
      if (bOk) {
        p->SetModify(FALSE);
        if (!p->Store()) {
          p->SetModify(TRUE);
          m_bChangingCell = FALSE;
          return FALSE;
        }
      }
      m_bChangingCell = FALSE;
      if (!bOk)
        return FALSE;
    }
    p->OnEndEditing();
    p->SetActive(FALSE);
    RedrawRowCol(CGXCellRange(r, c, r, c));
  } else if (bActivate && GetActiveCell(r, c)) {
    RedrawRowCol(CGXCellRange(r, c, r, c));
  }
  return TRUE;
}

void CGXGridCore::HandleSetFocus() {
  ActivateGrid(TRUE);
  ROWCOL r, c;
  if (m_bValidationFailed && GetActiveCell(r, c))
    RedrawRowCol(CGXCellRange(r, c, r, c));
  m_bValidationFailed = FALSE;
}

void CGXGridCore::HandleKillFocus(BOOL bToChild) {
  m_bFocusLost = TRUE;
  // A cell that hands the focus to the pop-up it is opening (a drop-down list) keeps its cell: it is
  // neither stored nor deactivated on the way.
  if (!bToChild && !GetControlPopupFlag())
    ActivateGrid(FALSE);
}

BOOL CGXGridCore::HandleSize(UINT nType, int cx, int cy) {
  (void)nType;
  (void)cx;
  (void)cy;
  ResetVisibleCache();
  UpdateScrollState(TRUE, FALSE);
  return TRUE;
}

BOOL CGXGridCore::HandleCancelMode() {
  StopAutoScroll();
  // A control in the middle of a mouse or drop-down mode must let go of it too, or it keeps the
  // capture after the grid has given up its own.
  if (m_pCurrentControl != nullptr)
    m_pCurrentControl->CancelMode();
  CancelResizeTracking();
  if (m_userTrack.bDragMoveActive)
    OnSelDragCancel();
  // A cancelled drag fill fills nothing: its outline goes with it.
  if ((m_nMouseTrackFlags & 0x200) && m_pExcelLikeFillImp != nullptr)
    m_pExcelLikeFillImp->EraseFillOutline(this);
  m_nMouseTrackFlags &= ~0x200u;
  m_nButtonState = 0;
  m_bClickPending = FALSE;
  if (m_nMouseState != mouseNone) {
    m_nMouseState = mouseNone;
    WndSetCapture(FALSE);
  }
  if (m_pParam != nullptr && m_pParam->m_bCutMarking) {
    m_pParam->m_bCutMarking = FALSE;
    Redraw();
  }
  return TRUE;
}

void CGXGridCore::HandleSysColorChange() {
  GXGetSysColorState()->Refresh();
  for (auto& entry : m_controls)
    entry.second->UpdateSysColors();
}

void CGXGridCore::HandleSettingChange(LPCTSTR pszSection) {
  (void)pszSection;
  GXGetSysColorState()->Refresh();
  for (auto& entry : m_controls)
    entry.second->UpdateSettings(0);
  CRect r = GetGridRect();
  WndInvalidateRect(&r, TRUE);
}

// --- selection --------------------------------------------------------------------------------------

void CGXGridCore::ClearSelection(UINT flags) {
  if (m_pParam == nullptr || m_pParam->m_selection.IsEmpty())
    return;
  std::vector<CGXCellRange> cleared;
  for (POSITION pos = m_pParam->m_selection.GetHeadPosition(); pos != nullptr;) {
    cleared.push_back(*m_pParam->m_selection.GetRangeAt(pos));
    m_pParam->m_selection.GetNext(pos);
    RedrawRowCol(cleared.back(), flags);
  }
  m_pParam->m_selection.DeleteAll();
  // The select feature's place in the list went with the list: a Shift step must not extend it.
  m_userTrack.posSelRange = nullptr;
  // The other views repaint once the selection is gone, or they would draw it again.
  for (const CGXCellRange& range : cleared)
    if (IsSendingHints())
      m_pUpdateHintImp->HintDrawSelectionChange(this, range, flags);
}

void CGXGridCore::SelectRange(const CGXCellRange& range, BOOL bSelect, UINT flags) {
  if (m_pParam == nullptr || !range.IsValid())
    return;
  if (bSelect)
    m_pParam->m_selection.AddRange(range);
  RedrawRowCol(range, flags);
  if (IsSendingHints())
    m_pUpdateHintImp->HintDrawSelectionChange(this, range, flags);
}

BOOL CGXGridCore::IsCellInSelection(ROWCOL nRow, ROWCOL nCol) const {
  return m_pParam != nullptr && m_pParam->m_selection.IsCellInList(nRow, nCol);
}

// --- mouse ------------------------------------------------------------------------------------------

namespace {

// The range between the anchor and a cell, in the kind of the anchor (whole rows from a row header, whole
// columns from a column header).
CGXCellRange RangeFromAnchor(ROWCOL nAnchorRow, ROWCOL nAnchorCol, ROWCOL nRow, ROWCOL nCol) {
  CGXCellRange range;
  if (nAnchorRow == 0 && nAnchorCol == 0)
    range.SetTable();
  else if (nAnchorRow == 0)
    range.SetCols(std::min(nAnchorCol, std::max<ROWCOL>(nCol, 1)), std::max(nAnchorCol, std::max<ROWCOL>(nCol, 1)));
  else if (nAnchorCol == 0)
    range.SetRows(std::min(nAnchorRow, std::max<ROWCOL>(nRow, 1)), std::max(nAnchorRow, std::max<ROWCOL>(nRow, 1)));
  else
    range.SetCells(std::min(nAnchorRow, nRow), std::min(nAnchorCol, nCol), std::max(nAnchorRow, nRow),
                   std::max(nAnchorCol, nCol));
  return range;
}

}  // namespace

BOOL CGXGridCore::HandleLeftButtonDown(UINT nFlags, CPoint point) {
  if (!m_bInitDone || m_pParam == nullptr)
    return FALSE;
  // A press while the grid still holds the mouse (a gesture whose release never came) or while
  // another button is held cancels what was running, as for the other buttons.
  int nHit = GX_NOHIT;
  ROWCOL nRow = 0, nCol = 0;
  if (!BeginButtonDown(GX_MK_LBUTTON, nFlags, point, nHit, nRow, nCol))
    return FALSE;
  CRect rect;
  nHit = HitTest(point, &nRow, &nCol, &rect);
  m_bCancelled = FALSE;
  m_bClickPending = FALSE;
  if (nHit == GX_FILLHANDLEHIT && m_pExcelLikeFillImp != nullptr && m_pParam->m_bSpreadsheetFill &&
      m_pExcelLikeFillImp->BeginFill(this, point, nFlags, nHit, nRow, nCol)) {
    m_nMouseState = mouseFilling;
    WndSetCapture(TRUE);
    return TRUE;
  }
  // A drag of cells by the selection's edge, when a derived grid offers one, starts at the cell (the
  // top-left of its covered area); otherwise the edge, and a fill handle that did not start a fill,
  // are pressed as the cell they lie in.
  if (nHit == GX_SELEDGEHIT && m_bDragCells) {
    CGXCellRange covered(nRow, nCol, nRow, nCol);
    GetCoveredCellsRange(nRow, nCol, covered);
    if (StartDragCells(covered.top, covered.left))
      return TRUE;
  }
  if (nHit == GX_SELEDGEHIT || nHit == GX_FILLHANDLEHIT)
    nHit = (nRow > GetHeaderRows() && nCol > GetHeaderCols()) ? GX_CELLHIT : GX_HEADERHIT;
  if (m_pUserResizeCellsImp != nullptr &&
      (nHit == GX_VERTLINE || nHit == GX_HORZLINE || nHit == GX_HIDDENCOLHIT || nHit == GX_HIDDENROWHIT)) {
    if (!m_pUserResizeCellsImp->ButtonDown(this, nHit, nRow, nCol))
      return FALSE;
    if (m_userTrack.bResizeActive)
      m_nMouseState = m_userTrack.nResizeKind == 2 ? mouseResizeCol : mouseResizeRow;
    return TRUE;
  }
  switch (nHit) {
    case GX_VERTLINE:
      m_nMouseState = mouseResizeCol;
      m_nResizeIndex = nCol;
      m_nResizeStart = rect.left;
      WndSetCapture(TRUE);
      return TRUE;
    case GX_HORZLINE:
      m_nMouseState = mouseResizeRow;
      m_nResizeIndex = nRow;
      m_nResizeStart = rect.top;
      WndSetCapture(TRUE);
      return TRUE;
    case GX_HIDDENCOLHIT:
      return HideCols(nCol, nCol, FALSE);
    case GX_HIDDENROWHIT:
      return HideRows(nRow, nRow, FALSE);
    case GX_HEADERHIT:
    case GX_CELLHIT: {
      const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
      const BOOL bHeaderRow = nRow <= hr, bHeaderCol = nCol <= hc;
      const ROWCOL nAnchorRow = bHeaderRow ? 0 : nRow, nAnchorCol = bHeaderCol ? 0 : nCol;
      // With the select feature the selection is its; the engine only moves the current cell.
      const BOOL bFeature = m_pUserSelectRangeImp != nullptr;
      BOOL bExtend = FALSE;
      if (nHit == GX_HEADERHIT && m_pUserDragSelectRangeImp != nullptr &&
          m_pUserDragSelectRangeImp->ButtonDown(this, nFlags, nRow, nCol)) {
        m_nMouseState = mouseSelecting;
        return TRUE;
      }
      if (bFeature) {
        m_pUserSelectRangeImp->ButtonDown(this, nFlags, point, nRow, nCol);
      } else {
        if (nHit == GX_HEADERHIT && !m_pParam->IsSelectionAllowed(bHeaderRow && bHeaderCol ? 8 : bHeaderRow ? 4 : 2))
          return TRUE;
        bExtend = (nFlags & GX_MK_SHIFT) && !m_pParam->m_selection.IsEmpty();
        if (!(nFlags & GX_MK_CONTROL) && !bExtend)
          ClearSelection();
        if (!bExtend) {
          m_nAnchorRow = nAnchorRow;
          m_nAnchorCol = nAnchorCol;
        }
      }
      // The press itself goes to the cell handler, which a derived grid may override: it moves the
      // current cell and hands the press to the cell's control. The handler tells what became of
      // the gesture through the mouse state: the control holds the mouse, or (none) the press
      // ended in itself.
      StartButtonGesture(nRow, nCol, nFlags);
      m_nMouseState = mouseSelecting;
      if (!OnLeftButtonHitCell(nRow, nCol, nRow, nCol, point, nFlags, m_nButtonState | 0x44)) {
        HandleCancelMode();
        m_nButtonState = 0;
        return TRUE;
      }
      if (m_nMouseState == mouseControl) {
        WndSetCapture(TRUE);
        return TRUE;
      }
      if (m_nMouseState == mouseNone) {
        m_nButtonState = 0;
        return TRUE;
      }
      if (bFeature) {
        // the feature has set the selection
      } else if (bExtend) {
        // The move of the current cell may have replaced the selection (it follows the current
        // cell): the extended range then is the only one.
        CGXRangeList& sel = m_pParam->m_selection;
        const CGXCellRange extended = RangeFromAnchor(m_nAnchorRow, m_nAnchorCol, nRow, nCol);
        if (sel.IsEmpty()) {
          sel.AddRange(extended);
        } else {
          CGXCellRange* pLast = sel.GetRangeAt(sel.GetTailPosition());
          RedrawRowCol(*pLast);
          *pLast = extended;
        }
        RedrawRowCol(extended);
      } else if (nHit == GX_HEADERHIT) {
        SelectRange(RangeFromAnchor(nAnchorRow, nAnchorCol, nRow, nCol));
      }
      m_nMouseState = mouseSelecting;
      WndSetCapture(TRUE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CGXGridCore::HandleMouseMove(UINT nFlags, CPoint point) {
  if (m_nMouseState == mouseOtherButton)
    return MoveOtherButton(nFlags, point);
  // A held button's gesture follows the pointer only while the grid holds the mouse: once another
  // window took it, the gesture waits for its release, which ends it.
  if ((m_nMouseState == mouseControl || m_nMouseState == mouseSelecting || m_nMouseState == mouseFilling) &&
      !WndHasCapture())
    return TRUE;
  if (m_nMouseState == mouseControl) {
    // The control that took the press follows the pointer through the left button's cell handler.
    const CRect grid = GetGridRect();
    CPoint at(std::max((int)grid.left, std::min((int)point.x, (int)grid.right - 1)),
              std::max((int)grid.top, std::min((int)point.y, (int)grid.bottom - 1)));
    ROWCOL nRow = 0, nCol = 0;
    HitTest(at, &nRow, &nCol);
    nRow = std::min(std::max(nRow, GetRow(GetHeaderRows() + 1)), GetRowCount());
    nCol = std::min(std::max(nCol, GetCol(GetHeaderCols() + 1)), GetColCount());
    OnLeftButtonHitCell(m_nStartRow, m_nStartCol, nRow, nCol, point, nFlags, ButtonHitState(0x08, nRow, nCol));
    m_nLastMoveRow = nRow;
    m_nLastMoveCol = nCol;
    return TRUE;
  }
  if ((m_nMouseState == mouseResizeCol || m_nMouseState == mouseResizeRow) && m_userTrack.bResizeActive &&
      m_pUserResizeCellsImp != nullptr)
    return m_pUserResizeCellsImp->TrackMove(this, point);
  if (m_userTrack.bDragMoveActive && m_pUserDragSelectRangeImp != nullptr)
    return m_pUserDragSelectRangeImp->MouseMove(this, point);
  if ((m_nMouseState != mouseSelecting && m_nMouseState != mouseFilling) || m_pParam == nullptr)
    return m_nMouseState != mouseNone;
  const CRect grid = GetGridRect();
  m_ptLastMouse = point;
  // Beyond the window's edge the grid scrolls by itself while the button is held.
  int nDirection = 0;
  if (point.y >= grid.bottom)
    nDirection = GX_DOWN;
  else if (point.y < grid.top)
    nDirection = GX_UP;
  else if (point.x >= grid.right)
    nDirection = GX_RIGHT;
  else if (point.x < grid.left)
    nDirection = GX_LEFT;
  if (nDirection == 0)
    StopAutoScroll();
  else if (!m_bAutoScroll || nDirection != m_nAutoScrollDirection)
    StartAutoScroll(FALSE, nDirection);
  point.x = std::max((int)grid.left, std::min((int)point.x, (int)grid.right - 1));
  point.y = std::max((int)grid.top, std::min((int)point.y, (int)grid.bottom - 1));
  int nTop = 0, nLeft = 0;
  const int ri = CalcClientRowFromY(point.y, &nTop);
  const int ci = CalcClientColFromX(point.x, &nLeft);
  const ROWCOL nRow = ri >= 0 ? GetRow((ROWCOL)ri) : GetRowCount();
  ROWCOL nCol = ci >= 0 ? GetCol((ROWCOL)ci) : GetColCount();
  if (m_nMouseState == mouseFilling) {
    if (m_pExcelLikeFillImp != nullptr)
      m_pExcelLikeFillImp->TrackFill(this, point, nRow, nCol);
    return TRUE;
  }
  {
    // The cell handler sees the cell under the pointer, kept among the scrolling rows and columns
    // (never a header) and within the counts.
    const ROWCOL nHitRow = std::min(std::max(nRow, GetRow(GetHeaderRows() + 1)), GetRowCount());
    const ROWCOL nHitCol = std::min(std::max(nCol, GetCol(GetHeaderCols() + 1)), GetColCount());
    OnLeftButtonHitCell(m_nStartRow, m_nStartCol, nHitRow, nHitCol, point, nFlags,
                        ButtonHitState(0x08, nHitRow, nHitCol));
    m_nLastMoveRow = nHitRow;
    m_nLastMoveCol = nHitCol;
  }
  if (m_pUserSelectRangeImp != nullptr) {
    ROWCOL nMoveRow = nRow;
    m_pUserSelectRangeImp->MouseMove(this, nMoveRow, nCol);
    return TRUE;
  }
  const CGXCellRange range = RangeFromAnchor(m_nAnchorRow, m_nAnchorCol, nRow, nCol);
  CGXRangeList& sel = m_pParam->m_selection;
  if (m_nAnchorRow != 0 && m_nAnchorCol != 0 && nRow == m_nAnchorRow && nCol == m_nAnchorCol && sel.IsEmpty())
    return TRUE;  // no drag yet
  if (!sel.IsEmpty()) {
    CGXCellRange* pLast = sel.GetRangeAt(sel.GetTailPosition());
    if (*pLast == range)
      return TRUE;
    RedrawRowCol(*pLast);
    *pLast = range;
  } else {
    sel.AddRange(range);
  }
  RedrawRowCol(range);
  return TRUE;
}

BOOL CGXGridCore::HandleLeftButtonUp(UINT nFlags, CPoint point) {
  const int nState = m_nMouseState;
  m_nMouseState = mouseNone;
  StopAutoScroll();
  // Every gesture of the left button holds the capture from its press: a release without it ends
  // no gesture (the capture was lost, and with it the gesture), nor is it a click.
  if (!WndHasCapture()) {
    if (nState != mouseNone) {
      // What the lost gesture left running goes with it: nothing follows the pointer any more.
      CancelResizeTracking();
      if ((m_nMouseTrackFlags & 0x200) && m_pExcelLikeFillImp != nullptr)
        m_pExcelLikeFillImp->EraseFillOutline(this);
      m_nMouseTrackFlags &= ~0x200u;
    }
    if (m_userTrack.bDragMoveActive)
      OnSelDragCancel();
    m_nButtonState = 0;
    m_bClickPending = FALSE;
    return FALSE;
  }
  WndSetCapture(FALSE);
  if ((nState == mouseResizeCol || nState == mouseResizeRow) && m_userTrack.bResizeActive &&
      m_pUserResizeCellsImp != nullptr)
    return m_pUserResizeCellsImp->ButtonUp(this, point);
  if (m_userTrack.bDragMoveActive && m_pUserDragSelectRangeImp != nullptr)
    return m_pUserDragSelectRangeImp->ButtonUp(this, point);
  if (nState == mouseFilling) {
    if (m_pExcelLikeFillImp != nullptr)
      m_pExcelLikeFillImp->EndFill(this);
    return TRUE;
  }
  if (nState == mouseSelecting || nState == mouseControl) {
    if (nState == mouseSelecting && m_pUserSelectRangeImp != nullptr) {
      m_pUserSelectRangeImp->ButtonUp(this);
      m_userTrack.nMouseTrackFlags = 0;
    }
    // The release goes to the cell handler last, with the gesture's state still on, so that it
    // knows whether the control holds the press.
    CPoint at(std::max(0, (int)point.x), std::max(0, (int)point.y));
    ROWCOL nRow = 0, nCol = 0;
    HitTest(at, &nRow, &nCol);
    const UINT nHitState = ButtonHitState(0x10, nRow, nCol);
    nRow = std::min(nRow, GetRowCount());
    nCol = std::min(nCol, GetColCount());
    m_nMouseState = nState;
    OnLeftButtonHitCell(m_nStartRow, m_nStartCol, nRow, nCol, point, nFlags, nHitState);
    m_nMouseState = mouseNone;
    m_nButtonState = 0;
    return TRUE;
  }
  switch (nState) {
    case mouseResizeCol:
      return SetColWidth(m_nResizeIndex, m_nResizeIndex, std::max(0, (int)point.x - m_nResizeStart));
    case mouseResizeRow:
      return SetRowHeight(m_nResizeIndex, m_nResizeIndex, std::max(0, (int)point.y - m_nResizeStart));
    default:
      return FALSE;
  }
}

BOOL CGXGridCore::OnLeftButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                      UINT nFlags, UINT nHitState) {
  CGXCellRange covered(nStartRow, nStartCol, nStartRow, nStartCol);
  if (GetCoveredCellsRange(nStartRow, nStartCol, covered)) {
    nStartRow = covered.top;
    nStartCol = covered.left;
  }
  m_bMouseExtra = (nHitState & 0x40) != 0;
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  const BOOL bHeaderRow = nStartRow <= hr, bHeaderCol = nStartCol <= hc;
  auto controlOfStart = [&]() -> CGXControl* {
    return IsCurrentCell(nStartRow, nStartCol) ? m_pCurrentControl : nullptr;
  };
  if (nHitState & 0x04) {
    m_bMouseDragged = FALSE;
    if (bHeaderRow || bHeaderCol) {
      // A header press makes the first cell of the row or column current (the corner none); the
      // selection is the select feature's, so the change leaves it alone.
      if (!bHeaderRow || !bHeaderCol)
        ChangeCurrentCell(bHeaderRow ? std::min(hr + 1, GetRowCount()) : nStartRow,
                          bHeaderCol ? std::min(hc + 1, GetColCount()) : nStartCol, 0x80 | 0x08);
      return TRUE;
    }
    if (nStartRow > GetRowCount() || nStartCol > GetColCount())
      return FALSE;
    const BOOL bSame = IsCurrentCell(nStartRow, nStartCol);
    // A press on the current cell whose control is bound goes to that control as it is; with the
    // selection following the current cell the press still makes the cell current, so that the
    // selection comes to it. Ctrl keeps the selection (the press adds to it).
    if ((m_pParam != nullptr && m_pParam->m_bSelectionFollowsCurrentCell) || !(nHitState & 0x0100)) {
      UINT nChangeFlags = 0x04;
      if (nHitState & 0x0080)
        nChangeFlags |= 0x80;
      // The select feature set up its range before the press came here and holds a position in
      // the selection list: a move of the current cell that cleared the selection would free the
      // range the feature is still building.
      if (m_pUserSelectRangeImp != nullptr)
        nChangeFlags |= 0x80;
      m_bCancelled = FALSE;
      if (!ChangeCurrentCell(nStartRow, nStartCol, nChangeFlags) || m_bCancelled)
        return FALSE;
    }
    CGXControl* p = controlOfStart();
    // A control that takes the press (a check box, an in-cell button) keeps the mouse until release.
    if (p != nullptr && p->LButtonDown(nFlags, point)) {
      m_nMouseState = mouseControl;
      return TRUE;
    }
    // The release decides: a click on the cell (which the control hears, and which starts editing
    // a cell that was current already), or the start of a selection dragged from it.
    if (p != nullptr) {
      m_bClickPending = TRUE;
      m_bClickOnCurrent =
          bSame && (!m_bDoubleClickPress || (m_pParam != nullptr && (m_pParam->m_nActivateFlags & 8) != 0));
      m_nClickRow = nStartRow;
      m_nClickCol = nStartCol;
    }
    return TRUE;
  }
  if (nHitState & 0x08) {
    // The bound control of the start cell follows the held button whether or not it took the
    // press (a check box shows its box pressed only while the pointer is over it).
    if (CGXControl* p = controlOfStart())
      p->MouseMove(nFlags, point);
    if (nRow != nStartRow || nCol != nStartCol)
      m_bMouseDragged = TRUE;
  }
  if (nHitState & 0x10) {
    CGXControl* p = m_nMouseState == mouseControl ? controlOfStart() : nullptr;
    if (p != nullptr) {
      p->LButtonUp(nFlags, point);
      RedrawRowCol(CGXCellRange(nStartRow, nStartCol, nStartRow, nStartCol));
    } else if (!DeliverPendingClick(nFlags, point)) {
      OnLeftClickCell(nStartRow, nStartCol, nFlags, point);
    }
    if (!m_bMouseDragged && IsCurrentCell(nStartRow, nStartCol)) {
      if (ScrollCellInView(nStartRow, nStartCol))
        RedrawRowCol(CGXCellRange(nStartRow, nStartCol, nStartRow, nStartCol));
    } else if (m_pParam != nullptr && m_pParam->HasSpecialMode(3) && nRow > hr && nCol > hc) {
      if (!ChangeCurrentCell(nRow, nCol, 0x80 | 0x04))
        return FALSE;
    }
  }
  return TRUE;
}

BOOL CGXGridCore::OnLeftClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  return CtrlClickHeader(nRow, nCol);
}

BOOL CGXGridCore::DeliverPendingClick(UINT nFlags, CPoint point) {
  if (!m_bClickPending)
    return FALSE;
  m_bClickPending = FALSE;
  const ROWCOL nRow = m_nClickRow, nCol = m_nClickCol;
  CGXControl* pControl = m_pCurrentControl;
  if (pControl == nullptr || !IsCurrentCell(nRow, nCol) || !pControl->IsInit(nRow, nCol))
    return FALSE;
  // The release belongs to the current cell's control; only one over the pressed cell is a click it
  // hears (a press dragged off the cell selected, and an edit cell must not put its caret there).
  ROWCOL r = 0, c = 0;
  const int nHit = HitTest(point, &r, &c);
  if ((nHit != GX_CELLHIT && nHit != GX_SELEDGEHIT && nHit != GX_FILLHANDLEHIT) || r != nRow || c != nCol)
    return TRUE;
  if (pControl->LButtonUp(nFlags, point))
    return TRUE;
  // The control may have ended the editing or moved the current cell while it heard the click.
  if (m_bClickOnCurrent && m_pCurrentControl == pControl && IsCurrentCell(nRow, nCol) && !pControl->IsActive() &&
      !IsReadOnly() && OnStartEditing(nRow, nCol)) {
    pControl->SetActive(TRUE);
    RedrawRowCol(CGXCellRange(nRow, nCol, nRow, nCol));
  }
  return TRUE;
}

BOOL CGXGridCore::HandleLeftButtonDoubleClick(UINT nFlags, CPoint point) {
  int nHit = GX_NOHIT;
  ROWCOL nRow = 0, nCol = 0;
  if (!BeginButtonDown(GX_MK_LBUTTON, nFlags, point, nHit, nRow, nCol))
    return FALSE;
  if (m_pUserResizeCellsImp != nullptr &&
      (nHit == GX_VERTLINE || nHit == GX_HORZLINE || nHit == GX_HIDDENCOLHIT || nHit == GX_HIDDENROWHIT))
    return m_pUserResizeCellsImp->DoubleClick(this, nHit, nRow, nCol);
  // The edge of the selection and the fill handle are double-clicked as the cell they lie in, as
  // they are pressed.
  if ((nHit == GX_SELEDGEHIT || nHit == GX_FILLHANDLEHIT) && nRow > GetHeaderRows() && nCol > GetHeaderCols())
    nHit = GX_CELLHIT;
  if (nHit != GX_CELLHIT && nHit != GX_HEADERHIT)
    return FALSE;
  CGXCellRange covered(nRow, nCol, nRow, nCol);
  if (GetCoveredCellsRange(nRow, nCol, covered)) {
    nRow = covered.top;
    nCol = covered.left;
  }
  // A header never becomes the current cell; its double click goes to the hook (which may sort).
  const BOOL bHeader = nRow <= GetHeaderRows() || nCol <= GetHeaderCols();
  if (!bHeader && (!IsCurrentCell(nRow, nCol) || m_pCurrentControl == nullptr))
    ChangeCurrentCell(nRow, nCol, 0x0A);
  CGXControl* p = IsCurrentCell(nRow, nCol) ? m_pCurrentControl : nullptr;
  if (p != nullptr && p->LButtonDblClk(nFlags, point)) {
    RedrawRowCol(CGXCellRange(nRow, nCol, nRow, nCol));
    return TRUE;
  }
  if (OnLeftDoubleClickCell(nRow, nCol, nFlags, point))
    return TRUE;
  // Taken by nobody, the double click is a second press through the cell handler (on the current
  // cell it starts editing where the activation flags let a double click), and the release that
  // follows ends it.
  m_bDoubleClickPress = TRUE;
  const BOOL bHandled = HandleLeftButtonDown(nFlags, point);
  m_bDoubleClickPress = FALSE;
  return bHandled;
}

// --- middle and right buttons -----------------------------------------------------------------------
// A press of either button on a cell makes the cell current and hands the gesture to its control through
// the button's cell handler; a press while another button is held cancels what that button started.

BOOL CGXGridCore::BeginButtonDown(UINT nButton, UINT nFlags, CPoint point, int& nHit, ROWCOL& nRow, ROWCOL& nCol) {
  const UINT nOthers = (GX_MK_LBUTTON | GX_MK_RBUTTON | GX_MK_MBUTTON) & ~nButton;
  if (!m_bInitDone || m_pParam == nullptr || WndHasCapture() || (nFlags & nOthers) != 0) {
    HandleCancelMode();
    return FALSE;
  }
  m_bHasFocus = TRUE;
  m_nButtonFlags = nFlags;
  WndUpdateWindow();
  nHit = HitTest(point, &nRow, &nCol);
  return TRUE;
}

// Every button's press starts its gesture at the cell pressed, marked for the cell handler: whether
// that cell (the top-left of its covered area) is current with its control bound, and Ctrl.
void CGXGridCore::StartButtonGesture(ROWCOL nRow, ROWCOL nCol, UINT nFlags) {
  m_nStartRow = m_nLastMoveRow = nRow;
  m_nStartCol = m_nLastMoveCol = nCol;
  CGXCellRange covered(nRow, nCol, nRow, nCol);
  GetCoveredCellsRange(nRow, nCol, covered);
  m_nButtonState = 1;
  if (IsCurrentCell(covered.top, covered.left) && m_pCurrentControl != nullptr)
    m_nButtonState |= 0x0100;
  if (nFlags & GX_MK_CONTROL)
    m_nButtonState |= 0x0080;
}

BOOL CGXGridCore::BeginOtherButtonDown(UINT nButton, UINT nFlags, CPoint point) {
  int nHit = GX_NOHIT;
  ROWCOL nRow = 0, nCol = 0;
  if (!BeginButtonDown(nButton, nFlags, point, nHit, nRow, nCol))
    return FALSE;
  if (nHit != GX_CELLHIT && nHit != GX_HEADERHIT)
    return FALSE;
  StartButtonGesture(nRow, nCol, nFlags);
  if (!ButtonHitCell(nButton, nRow, nCol, nRow, nCol, point, nFlags, m_nButtonState | 0x44)) {
    m_nButtonState = 0;
    HandleCancelMode();
    return TRUE;
  }
  m_nMouseState = mouseOtherButton;
  WndSetCapture(TRUE);
  return TRUE;
}

// The hit state of a move or release at (row, col): on the start cell, or just off it.
UINT CGXGridCore::ButtonHitState(UINT nKind, ROWCOL nRow, ROWCOL nCol) const {
  UINT nState = m_nButtonState | nKind;
  if (nRow == m_nStartRow && nCol == m_nStartCol)
    nState |= 0x40;
  else if (m_nLastMoveRow == m_nStartRow && m_nLastMoveCol == m_nStartCol)
    nState |= 0x20;
  return nState;
}

BOOL CGXGridCore::ButtonHitCell(UINT nButton, ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol,
                                CPoint point, UINT nFlags, UINT nHitState) {
  if (nButton == GX_MK_MBUTTON)
    return OnMiddleButtonHitCell(nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
  return OnRightButtonHitCell(nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
}

// The held middle or right button moved: the handler of that button sees the cell under the pointer,
// kept within the scrolling rows and columns and the counts.
BOOL CGXGridCore::MoveOtherButton(UINT nFlags, CPoint point) {
  if (!WndHasCapture())
    return TRUE;
  const CRect grid = GetGridRect();
  point.x = std::max((int)grid.left, std::min((int)point.x, (int)grid.right - 1));
  point.y = std::max((int)grid.top, std::min((int)point.y, (int)grid.bottom - 1));
  ROWCOL nRow = 0, nCol = 0;
  HitTest(point, &nRow, &nCol);
  nRow = std::min(std::max(nRow, GetRow(GetHeaderRows() + 1)), GetRowCount());
  nCol = std::min(std::max(nCol, GetCol(GetHeaderCols() + 1)), GetColCount());
  const UINT nButton = (m_nButtonFlags & GX_MK_MBUTTON) ? GX_MK_MBUTTON : GX_MK_RBUTTON;
  ButtonHitCell(nButton, m_nStartRow, m_nStartCol, nRow, nCol, point, nFlags, ButtonHitState(0x08, nRow, nCol));
  m_nLastMoveRow = nRow;
  m_nLastMoveCol = nCol;
  return TRUE;
}

BOOL CGXGridCore::EndButton(UINT nButton, UINT nFlags, CPoint point) {
  if (m_nMouseState != mouseOtherButton || !(m_nButtonFlags & nButton))
    return FALSE;
  m_nMouseState = mouseNone;
  // As for the left button: without the capture the gesture was lost, and its release is no click.
  if (!WndHasCapture()) {
    m_nButtonState = 0;
    return FALSE;
  }
  WndSetCapture(FALSE);
  point.x = std::max(0, (int)point.x);
  point.y = std::max(0, (int)point.y);
  ROWCOL nRow = 0, nCol = 0;
  HitTest(point, &nRow, &nCol);
  const UINT nState = ButtonHitState(0x10, nRow, nCol);
  nRow = std::min(nRow, GetRowCount());
  nCol = std::min(nCol, GetColCount());
  ButtonHitCell(nButton, m_nStartRow, m_nStartCol, nRow, nCol, point, nFlags, nState);
  m_nButtonState = 0;
  return TRUE;
}

BOOL CGXGridCore::OtherButtonHitCell(UINT nButton, ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol,
                                     CPoint point, UINT nFlags, UINT nHitState) {
  CGXCellRange covered(nStartRow, nStartCol, nStartRow, nStartCol);
  if (GetCoveredCellsRange(nStartRow, nStartCol, covered)) {
    nStartRow = covered.top;
    nStartCol = covered.left;
  }
  m_bMouseExtra = (nHitState & 0x40) != 0;
  const BOOL bMiddle = nButton == GX_MK_MBUTTON;
  auto controlOfStart = [&]() -> CGXControl* {
    return IsCurrentCell(nStartRow, nStartCol) ? m_pCurrentControl : nullptr;
  };
  // A header is never the current cell: a press on it leaves the current cell where it is, and its
  // click goes to the button's hook (a menu for the header, say).
  const BOOL bHeader = nStartRow <= GetHeaderRows() || nStartCol <= GetHeaderCols();
  if (nHitState & 0x04) {
    if (!(nHitState & 0x0100) && !bHeader) {
      m_bCancelled = FALSE;
      if (!ChangeCurrentCell(nStartRow, nStartCol, 0x04) || m_bCancelled)
        return FALSE;
    }
    if (nStartRow > GetRowCount() || nStartCol > GetColCount())
      return FALSE;
    if (CGXControl* p = controlOfStart())
      bMiddle ? p->MButtonDown(nFlags, point) : p->RButtonDown(nFlags, point);
    m_bMouseDragged = FALSE;
  }
  if (nHitState & 0x08) {
    if (CGXControl* p = controlOfStart())
      p->MouseMove(nFlags, point);
    if (nRow != nStartRow || nCol != nStartCol)
      m_bMouseDragged = TRUE;
  }
  if (nHitState & 0x10) {
    if (CGXControl* p = controlOfStart())
      bMiddle ? p->MButtonUp(nFlags, point) : p->RButtonUp(nFlags, point);
    else if (bMiddle)
      OnMiddleClickCell(nStartRow, nStartCol, nFlags, point);
    else
      OnRightClickCell(nStartRow, nStartCol, nFlags, point);
    if (!m_bMouseDragged && IsCurrentCell(nStartRow, nStartCol)) {
      if (ScrollCellInView(nStartRow, nStartCol))
        RedrawRowCol(CGXCellRange(nStartRow, nStartCol, nStartRow, nStartCol));
    } else if (m_pParam != nullptr && m_pParam->HasSpecialMode(3)) {
      if (!ChangeCurrentCell(nRow, nCol, 0x04))
        return FALSE;
    }
  }
  return TRUE;
}

BOOL CGXGridCore::OtherButtonDoubleClick(UINT nButton, UINT nFlags, CPoint point) {
  int nHit = GX_NOHIT;
  ROWCOL nRow = 0, nCol = 0;
  if (!BeginButtonDown(nButton, nFlags, point, nHit, nRow, nCol))
    return FALSE;
  if (nHit != GX_CELLHIT && nHit != GX_HEADERHIT)
    return FALSE;
  CGXCellRange covered(nRow, nCol, nRow, nCol);
  if (GetCoveredCellsRange(nRow, nCol, covered)) {
    nRow = covered.top;
    nCol = covered.left;
  }
  const BOOL bHeader = nRow <= GetHeaderRows() || nCol <= GetHeaderCols();
  if (!bHeader && (!IsCurrentCell(nRow, nCol) || m_pCurrentControl == nullptr) &&
      !ChangeCurrentCell(nRow, nCol, 0x0A))
    return FALSE;
  const BOOL bMiddle = nButton == GX_MK_MBUTTON;
  CGXControl* p = IsCurrentCell(nRow, nCol) ? m_pCurrentControl : nullptr;
  if (p != nullptr && (bMiddle ? p->MButtonDblClk(nFlags, point) : p->RButtonDblClk(nFlags, point)))
    return TRUE;
  if (bMiddle ? OnMiddleDoubleClickCell(nRow, nCol, nFlags, point) : OnRightDoubleClickCell(nRow, nCol, nFlags, point))
    return TRUE;
  // Taken by nobody, the double click is a second press.
  return bMiddle ? HandleMiddleButtonDown(nFlags, point) : HandleRightButtonDown(nFlags, point);
}

BOOL CGXGridCore::HandleMiddleButtonDown(UINT nFlags, CPoint point) {
  return BeginOtherButtonDown(GX_MK_MBUTTON, nFlags, point);
}

BOOL CGXGridCore::HandleMiddleButtonUp(UINT nFlags, CPoint point) { return EndButton(GX_MK_MBUTTON, nFlags, point); }

BOOL CGXGridCore::HandleMiddleButtonDoubleClick(UINT nFlags, CPoint point) {
  return OtherButtonDoubleClick(GX_MK_MBUTTON, nFlags, point);
}

BOOL CGXGridCore::HandleRightButtonDown(UINT nFlags, CPoint point) {
  return BeginOtherButtonDown(GX_MK_RBUTTON, nFlags, point);
}

BOOL CGXGridCore::HandleRightButtonUp(UINT nFlags, CPoint point) { return EndButton(GX_MK_RBUTTON, nFlags, point); }

BOOL CGXGridCore::HandleRightButtonDoubleClick(UINT nFlags, CPoint point) {
  return OtherButtonDoubleClick(GX_MK_RBUTTON, nFlags, point);
}

BOOL CGXGridCore::OnMiddleButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                        UINT nFlags, UINT nHitState) {
  return OtherButtonHitCell(GX_MK_MBUTTON, nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
}

BOOL CGXGridCore::OnRightButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                       UINT nFlags, UINT nHitState) {
  return OtherButtonHitCell(GX_MK_RBUTTON, nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
}

BOOL CGXGridCore::CheckCurrentCellValid(BOOL bSkip) {
  if (bSkip)
    return TRUE;
  ROWCOL r, c;
  CGXControl* p = GetActiveCell(r, c) ? m_pCurrentControl : nullptr;
  if (p == nullptr || !p->IsActive() || m_bChangingCell)
    return TRUE;
  m_bChangingCell = TRUE;
  WndDrainKeyboardMessages();
  SetWarningText(nullptr);
  const BOOL bOk = p->OnValidate();
  if (!bOk) {
    ShowPendingWarning();
    m_bValidationFailed = TRUE;
  }
  m_bChangingCell = FALSE;
  return bOk;
}

void CGXGridCore::MoveToRecord(int nKind, ROWCOL n) {
  switch (nKind) {
    case 0:
      StepCurrentCellOrSelect(GX_TOPROW, 1);
      break;
    case 1:
      StepCurrentCellOrSelect(GX_UP, 1);
      break;
    case 2:
      StepCurrentCellOrSelect(GX_DOWN, 1);
      break;
    case 3:
      StepCurrentCellOrSelect(GX_BOTTOMROW, 1);
      break;
    case 4: {
      const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
      RequestGridDimension(hr + n, 0);
      const ROWCOL nRow = std::min(hr + n, GetRowCount());
      const ROWCOL nCol = GetColCount() > hc ? hc + 1 : GetColCount();
      if (nRow > 0)
        ChangeCurrentCell(nRow, nCol, 0x0A);
      WndSetFocus();
      break;
    }
    default:
      break;
  }
}

void CGXGridCore::GetHitCursor(CPoint point, UINT& nCursorId, UINT& nSystemCursor) const {
  nCursorId = nSystemCursor = 0;
  // A drag of rows or columns shows whether it may drop here wherever the pointer is.
  if (m_userTrack.bDragMoveActive && m_userTrack.nDragCursor != 0) {
    nCursorId = m_userTrack.nDragCursor;
    nSystemCursor = nCursorId == 20208 ? 32648 : 32512;  // "no" or the arrow
    return;
  }
  ROWCOL nRow = 0, nCol = 0;
  const int nHit = HitTest(point, &nRow, &nCol);
  const CGXGridParam* p = m_pParam;
  switch (nHit) {
    case GX_HIDDENROWHIT:
      nCursorId = 20193;
      nSystemCursor = 32645;
      break;
    case GX_HIDDENCOLHIT:
      nCursorId = 20192;
      nSystemCursor = 32644;
      break;
    case GX_FILLHANDLEHIT:
      nCursorId = 20209;
      break;
    case GX_HORZLINE:
      if (p != nullptr && p->IsRowResizeAllowed(3)) {
        nCursorId = 20191;
        nSystemCursor = 32645;  // north-south sizing
      }
      break;
    case GX_VERTLINE:
      if (p != nullptr && p->IsColResizeAllowed(3)) {
        nCursorId = 20190;
        nSystemCursor = 32644;  // west-east sizing
      }
      break;
    case GX_SELEDGEHIT:
      nCursorId = 20194;
      nSystemCursor = 32512;
      break;
    case GX_HEADERHIT:
      if (p == nullptr)
        break;
      if (nRow > 0 && nCol == 0) {
        if (IsCellInSelection(nRow, 1) && p->IsRowDragEnabled())
          nSystemCursor = 32512;
        else if (p->IsSelectionAllowed(4))
          nCursorId = 20196;
      } else if (nRow == 0 && nCol > 0) {
        if (IsCellInSelection(1, nCol) && p->IsColDragEnabled())
          nSystemCursor = 32512;
        else if (p->IsSelectionAllowed(2))
          nCursorId = 20195;
      }
      break;
    default:
      break;
  }
}

namespace {

const UINT kAutoScrollTimer = 992;

}  // namespace

BOOL CGXGridCore::StartAutoScroll(BOOL bCapture, int nDirection, int nSpeed) {
  m_bAutoScroll = TRUE;
  m_nAutoScrollDirection = nDirection;
  m_nAutoScrollSpeed = std::max(1, nSpeed);
  if (bCapture)
    WndSetCapture(TRUE);
  if (!WndSetTimer(kAutoScrollTimer, 10)) {
    m_bAutoScroll = FALSE;
    return FALSE;
  }
  return WndPostTimer(kAutoScrollTimer);
}

void CGXGridCore::StopAutoScroll() {
  if (!m_bAutoScroll)
    return;
  m_bAutoScroll = FALSE;
  WndKillTimer(kAutoScrollTimer);
}

BOOL CGXGridCore::HandleTimer(UINT_PTR nId) {
  if (nId != kAutoScrollTimer || !m_bAutoScroll)
    return FALSE;
  if (m_nMouseState != mouseSelecting) {
    StopAutoScroll();
    return TRUE;
  }
  // The selection follows to the cell now at the edge the pointer lies beyond.
  if (DoScroll(m_nAutoScrollDirection, (ROWCOL)m_nAutoScrollSpeed))
    HandleMouseMove(0, m_ptLastMouse);
  return TRUE;
}
