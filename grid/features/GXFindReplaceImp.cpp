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

CString CellText(CGXGridCore* pGrid, const CGXFindReplaceParams& params, ROWCOL nRow, ROWCOL nCol,
                 CGXStyle& composed, const CGXStyle*& pStyle) {
  pStyle = params.pCurStyle;
  if (pStyle == nullptr) {
    pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CGXControl* pControl = pGrid->GetRegisteredControl(*pStyle);
  return pControl != nullptr ? pControl->GetControlText(nRow, nCol, *pStyle) : pStyle->GetValue();
}

BOOL HasCells(CGXGridCore* pGrid) { return pGrid->GetRowCount() > 0 && pGrid->GetColCount() > 0; }

}  // namespace

BOOL CGXGridFindReplaceImp::FindTextInCell(CGXGridCore* pGrid, CGXFindReplaceParams& params, ROWCOL nRow,
                                           ROWCOL nCol, BOOL bSearchCurrent, BOOL bSelect) {
  if (!bSearchCurrent && pGrid->IsCurrentCell(nRow, nCol))
    return FALSE;
  // An empty text is found nowhere: a search for it ends at once instead of stopping everywhere.
  if (params.strFindUpper.IsEmpty())
    return FALSE;
  CGXStyle composed;
  const CGXStyle* pStyle;
  CString sText = CellText(pGrid, params, nRow, nCol, composed, pStyle);
  if (!params.bCase)
    sText.MakeUpper();
  if (sText.Find(params.strFindUpper) < 0)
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
      bFound = FindTextInCell(pGrid, params, nRow, nCol, FALSE, bSelect);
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
  // The current cell belongs to its control's own search, which the plain cell does not offer.
  BOOL bFound = FindInCells(pGrid, nRow, nCol, bSelect);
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
  BOOL bFound;
  if (!FindTextInCell(pGrid, params, nRow, nCol, TRUE, TRUE)) {
    bFound = FindInCells(pGrid, nRow, nCol, TRUE);
  } else {
    // The plain cell replaces its first occurrence; the next one is then looked for in the cells
    // that follow.
    CGXStyle composed;
    const CGXStyle* pStyle;
    CString sText = CellText(pGrid, params, nRow, nCol, composed, pStyle);
    CString sCompare = sText;
    if (!bCase)
      sCompare.MakeUpper();
    int nHit = sCompare.Find(params.strFindUpper);
    CString sNew = sText.Left(nHit) + params.strReplace + sText.Mid(nHit + params.strFindUpper.GetLength());
    pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sNew);
    bFound = FindTextInCell(pGrid, params, nRow, nCol, TRUE, FALSE) || FindInCells(pGrid, nRow, nCol, TRUE);
  }
  if (!bFound)
    OnTextNotFound(pGrid, params.strFind);
}

BOOL CGXGridFindReplaceImp::ReplaceAllInCell(CGXGridCore* pGrid, CGXFindReplaceParams& params, ROWCOL nRow,
                                             ROWCOL nCol) {
  CGXStyle composed;
  const CGXStyle* pStyle;
  CString sText = CellText(pGrid, params, nRow, nCol, composed, pStyle);
  CString sNew;
  if (GXReplaceAllInText(sText, params.strFindUpper, params.strReplace, params.bCase, sNew) == 0)
    return FALSE;
  return pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sNew);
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
    if (ReplaceAllInCell(pGrid, params, nRow, nCol))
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
