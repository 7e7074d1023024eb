// Find and replace (GXFindReplaceImp.h).
#include "GXFindReplaceImp.h"

#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <cstring>

void CGXFindReplaceParams::PrepareFindText() {
  strFindUpper = strFind;
  if (!bCase)
    strFindUpper.MakeUpper();
}

CGXFindReplaceParams& GXGetFindReplaceParams() {
  static CGXFindReplaceParams s_params;
  return s_params;
}

int GXReplaceAllInText(const CString& sText, const CString& sWorking, const CString& sReplace, BOOL bCase,
                       CString& sResult) {
  sResult.Empty();
  if (sWorking.IsEmpty()) {
    sResult = sText;
    return 0;
  }
  CString sCompare = sText;
  if (!bCase)
    sCompare.MakeUpper();
  // Upper-casing keeps the length, so positions in the copy are positions in the text. The
  // result grows as it needs: a cell of any length is replaced whole.
  int nHits = 0, nPos = 0;
  for (;;) {
    int nHit = sCompare.Find(sWorking, nPos);
    if (nHit < 0)
      break;
    sResult += sText.Mid(nPos, nHit - nPos);
    sResult += sReplace;
    nPos = nHit + sWorking.GetLength();
    ++nHits;
  }
  sResult += sText.Mid(nPos);
  return nHits;
}

namespace {

CString CellText(CGXGridCore* pGrid, CGXControl* pControl, const CGXFindReplaceParams& params, ROWCOL nRow,
                 ROWCOL nCol, CGXStyle& composed, const CGXStyle*& pStyle) {
  pStyle = params.pCurStyle;
  if (pStyle == nullptr) {
    pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  return pControl != nullptr ? pControl->GetControlText(nRow, nCol, *pStyle) : pStyle->GetValue();
}

BOOL HasCells(CGXGridCore* pGrid) { return pGrid->GetRowCount() > 0 && pGrid->GetColCount() > 0; }

// The cell's control: the one that searches and replaces in it, or its own text is searched when the
// grid has none.
CGXControl* ControlOf(CGXGridCore* pGrid, const CGXStyle& style) { return pGrid->GetRegisteredControl(style); }

CGXControl* CurrentControl(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
  if (CGXControl* pControl = pGrid->GetActiveCellControl())
    return pControl;
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nCol, style);
  return ControlOf(pGrid, style);
}

// One cell asked through its control, which may search its own edited text; a grid without controls
// searches the cell's value.
BOOL FindInOneCell(CGXGridFindReplaceImp* pImp, CGXGridCore* pGrid, CGXControl* pControl,
                   const CGXFindReplaceParams& params, ROWCOL nRow, ROWCOL nCol, BOOL bSearchCurrent, BOOL bSelect) {
  if (pControl != nullptr)
    return pControl->FindText(params.strFind, params.bCase, nRow, nCol, bSearchCurrent, bSelect);
  return pImp->FindTextInCell(pGrid, nullptr, params.strFind, params.bCase, nRow, nCol, bSearchCurrent, bSelect);
}

}  // namespace

BOOL CGXGridFindReplaceImp::FindTextInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind, BOOL bCase,
                                           ROWCOL nRow, ROWCOL nCol, BOOL bSearchCurrent, BOOL bSelect) {
  if (!bSearchCurrent && pGrid->IsCurrentCell(nRow, nCol))
    return FALSE;
  CString sWorking = pszFind != nullptr ? pszFind : "";
  // An empty text is found nowhere: a search for it ends at once instead of stopping everywhere.
  if (sWorking.IsEmpty())
    return FALSE;
  if (!bCase)
    sWorking.MakeUpper();
  CGXStyle composed;
  const CGXStyle* pStyle;
  CString sText = CellText(pGrid, pControl, GXGetFindReplaceParams(), nRow, nCol, composed, pStyle);
  if (!bCase)
    sText.MakeUpper();
  if (sText.Find(sWorking) < 0)
    return FALSE;
  if (bSelect)
    pGrid->ChangeCurrentCell(nRow, nCol);
  return TRUE;
}

BOOL CGXGridFindReplaceImp::FindInCells(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect) {
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  const ROWCOL nRows = pGrid->GetRowCount();
  nRow = params.bNext ? nRow + 1 : nRow - 1;
  CGXLongOperation op;
  op.SetStatusText("Searching values ...");
  BOOL bFound = FALSE;
  while (nRow != 0 && nRow <= nRows && !bFound) {
    BOOL bAbort = FALSE;
    if (op.CheckAbort(&bAbort) && bAbort)
      return FALSE;
    CGXStyle style;
    pGrid->ComposeStyleRowCol(nRow, nCol, style);
    if (style.GetEnabled()) {
      params.pCurStyle = &style;
      bFound = FindInOneCell(this, pGrid, ControlOf(pGrid, style), params, nRow, nCol, FALSE, bSelect);
      params.pCurStyle = nullptr;
    }
    if (!bFound)
      nRow = params.bNext ? nRow + 1 : nRow - 1;
  }
  return bFound;
}

BOOL CGXGridFindReplaceImp::FindNextFromCurrentCell(CGXGridCore* pGrid, BOOL bSelect) {
  ROWCOL nRow, nCol;
  if (!pGrid->GetActiveCell(nRow, nCol))
    return FALSE;
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  CGXLongOperation op;
  // The current cell is searched on only by a control that edits it, in its own text; a cell not
  // being edited is where the last search stopped, so the walk moves on from it, whatever its
  // control would find in its display text.
  CGXControl* pCurrent = CurrentControl(pGrid, nRow, nCol);
  BOOL bFound = (pCurrent != nullptr && pCurrent->IsActive() &&
                 FindInOneCell(this, pGrid, pCurrent, params, nRow, nCol, FALSE, bSelect)) ||
                FindInCells(pGrid, nRow, nCol, bSelect);
  if (!bFound && bSelect)
    OnTextNotFound(pGrid, params.strFind);
  return bFound;
}

BOOL CGXGridFindReplaceImp::FindNext(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase) {
  if (!HasCells(pGrid))
    return FALSE;
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  params.strFind = pszFind;
  params.bCase = bCase;
  params.bNext = bDown;
  params.PrepareFindText();
  return FindNextFromCurrentCell(pGrid, TRUE);
}

void CGXGridFindReplaceImp::ReplaceText(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase,
                                        LPCTSTR pszReplace) {
  ROWCOL nRow, nCol;
  if (!HasCells(pGrid) || !pGrid->GetActiveCell(nRow, nCol))
    return;
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  params.strFind = pszFind;
  params.strReplace = pszReplace;
  params.bCase = bCase;
  params.bNext = bDown;
  params.PrepareFindText();
  CGXLongOperation op;
  CGXControl* pControl = CurrentControl(pGrid, nRow, nCol);
  BOOL bFound;
  if (!FindInOneCell(this, pGrid, pControl, params, nRow, nCol, TRUE, TRUE)) {
    bFound = FindInCells(pGrid, nRow, nCol, TRUE);
  } else {
    if (pControl != nullptr && pControl->IsActive()) {
      // The editing control selected the hit in its text: the selection is what is replaced.
      pControl->ReplaceSel(params.strReplace);
    } else {
      // A cell that is not being edited has no selection: its first occurrence is replaced and the
      // rest of its text kept, rather than the whole value becoming the replacement.
      CGXStyle composed;
      const CGXStyle* pStyle;
      CString sText = CellText(pGrid, pControl, params, nRow, nCol, composed, pStyle);
      CString sCompare = sText;
      if (!bCase)
        sCompare.MakeUpper();
      const int nHit = sCompare.Find(params.strFindUpper);
      if (nHit >= 0) {
        CString sNew = sText.Left(nHit) + params.strReplace + sText.Mid(nHit + params.strFindUpper.GetLength());
        StoreCellText(pGrid, pControl, nRow, nCol, sNew, pStyle);
      }
    }
    pControl = CurrentControl(pGrid, nRow, nCol);
    bFound = FindInOneCell(this, pGrid, pControl, params, nRow, nCol, TRUE, FALSE)
                 ? FindInOneCell(this, pGrid, pControl, params, nRow, nCol, TRUE, TRUE)
                 : FindInCells(pGrid, nRow, nCol, TRUE);
  }
  if (!bFound)
    OnTextNotFound(pGrid, params.strFind);
}

BOOL CGXGridFindReplaceImp::StoreCellText(CGXGridCore* pGrid, CGXControl* pControl, ROWCOL nRow, ROWCOL nCol,
                                          const CString& sText, const CGXStyle* pStyle) {
  // Through the control, which turns its display text back into a value and refuses a read-only
  // cell; a grid without controls stores the text as it is.
  if (pControl != nullptr)
    return pControl->SetControlText(nRow, nCol, sText, GX_INVALIDATE, pStyle);
  return pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sText);
}

BOOL CGXGridFindReplaceImp::ReplaceAllInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind,
                                             LPCTSTR pszReplace, BOOL bCase, ROWCOL nRow, ROWCOL nCol) {
  CString sWorking = pszFind != nullptr ? pszFind : "";
  if (!bCase)
    sWorking.MakeUpper();
  CGXStyle composed;
  const CGXStyle* pStyle;
  CString sText = CellText(pGrid, pControl, GXGetFindReplaceParams(), nRow, nCol, composed, pStyle);
  CString sNew;
  if (GXReplaceAllInText(sText, sWorking, pszReplace != nullptr ? pszReplace : "", bCase, sNew) == 0)
    return FALSE;
  return StoreCellText(pGrid, pControl, nRow, nCol, sNew, pStyle);
}

void CGXGridFindReplaceImp::ReplaceAll(CGXGridCore* pGrid, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase) {
  ROWCOL nStart, nCol;
  if (!HasCells(pGrid) || !pGrid->GetActiveCell(nStart, nCol))
    return;
  CGXFindReplaceParams& params = GXGetFindReplaceParams();
  params.strFind = pszFind;
  params.strReplace = pszReplace;
  params.bCase = bCase;
  params.bNext = TRUE;
  params.PrepareFindText();
  CGXLongOperation op;
  op.SetStatusText("Replacing values ...");
  GX_LONGOP_STATE* pLongOp = GXGetLongOperationState();
  pLongOp->bRollbackRequested = FALSE;
  pGrid->BeginTrans("Replace All");
  const ROWCOL nRows = pGrid->GetRowCount();
  BOOL bChanged = FALSE, bAborted = FALSE;
  for (ROWCOL nRow = nStart; nRow <= nRows && nRow != 0; ++nRow) {
    BOOL bAbort = FALSE;
    if (op.CheckAbort(&bAbort) && bAbort) {
      bAborted = TRUE;
      break;
    }
    CGXStyle style;
    pGrid->ComposeStyleRowCol(nRow, nCol, style);
    params.pCurStyle = &style;
    CGXControl* pControl = ControlOf(pGrid, style);
    if (pControl != nullptr ? pControl->ReplaceAll(params.strFind, params.strReplace, params.bCase, nRow, nCol)
                            : ReplaceAllInCell(pGrid, nullptr, params.strFind, params.strReplace, params.bCase,
                                               nRow, nCol))
      bChanged = TRUE;
    params.pCurStyle = nullptr;
  }
  if (bAborted && pLongOp->bRollbackRequested) {
    pGrid->Rollback();
  } else {
    if (!bChanged)
      OnTextNotFound(pGrid, params.strFind);
    pGrid->CommitTrans();
  }
  pGrid->Redraw(GX_INVALIDATE);
}

void CGXGridFindReplaceImp::OnTextNotFound(CGXGridCore* pGrid, LPCTSTR pszFind) {
  ++m_nNotFound;
  pGrid->OnTextNotFound(pszFind);
}

#ifndef _WIN32
void CGXGridFindReplaceImp::ShowFindReplaceDialog(CGXGridCore* pGrid, BOOL bFindOnly) { (void)pGrid, (void)bFindOnly; }
void CGXGridFindReplaceImp::OnFindReplace(CGXGridCore* pGrid, void* pDialog) { (void)pGrid, (void)pDialog; }
#endif
