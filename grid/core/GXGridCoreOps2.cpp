// The engine's smaller operations that derived grids override: scrolling with the other views told,
// the hover cell, cursors by hit code, the window's hooks (cursor, show, colours, mouse activation,
// commands, plug-ins), recalculation through the data object, the inner rectangle of a cell inside its
// borders, and the font and character size of the standard style.
#include "GXGridCore.h"

#include "GXData.h"
#include "GXProperties.h"

#include <algorithm>
#include <cstring>

namespace {

// The arrow, which stands in for an override cursor the program lacks.
const UINT kIdcArrow = 32512;

const UINT kPenStyleNull = 5;  // PS_NULL: a border line that draws nothing

// Whether a side's border line takes room: set, and of a pen style that draws.
BOOL DrawsBorder(const CGXStyle& style, int nSide, int* pWidth) {
  if (!style.GetInclude(CGXStyle::gxBorders))
    return FALSE;
  const CGXBorderLine line = style.GetBorders(nSide);
  if (!line.IsSet() || line.GetStyle() == kPenStyleNull)
    return FALSE;
  *pWidth = std::max<int>(1, (int)line.GetWidth());
  return TRUE;
}

}  // namespace

// --- scrolling ----------------------------------------------------------------------------------------

void CGXGridCore::HideCurrentControl() {
  if (m_bActiveCell && m_pCurrentControl != nullptr)
    m_pCurrentControl->Hide();
}

void CGXGridCore::SetHoverCell(ROWCOL nRow, ROWCOL nCol) {
  if (nRow == m_nHoverRow && nCol == m_nHoverCol)
    return;
  OnHoverCellChanged(nRow, nCol);
  m_nHoverRow = nRow;
  m_nHoverCol = nCol;
}

BOOL CGXGridCore::StoreTextViaControl(ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags,
                                      const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CGXControl* pControl = GetRegisteredControl(*pStyle);
  return pControl != nullptr && pControl->SetControlText(nRow, nCol, sText, flags, pStyle);
}

// --- recalculation ------------------------------------------------------------------------------------

BOOL CGXGridCore::IsCellValueChanged(ROWCOL nRow, ROWCOL nCol) {
  CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr;
  if (pData == nullptr)
    return FALSE;
  // A covered cell shows the value of the area's top-left cell.
  CGXCellRange covered(nRow, nCol, nRow, nCol);
  GetCoveredCellsRange(nRow, nCol, covered);
  return pData->GetUpdateFlag(covered.top, covered.left);
}

void CGXGridCore::SetCellValueChanged(ROWCOL nRow, ROWCOL nCol, BOOL bChanged) {
  if (CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr)
    pData->SetUpdateFlag(nRow, nCol, bChanged);
}

void CGXGridCore::RecalcRange(const CGXCellRange& range) {
  if (m_bInUpdate)
    return;
  if (CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr)
    pData->AddRecalcRange(range);
}

void CGXGridCore::RecalcAll(BOOL bFlag) {
  if (CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr)
    pData->Recalc(bFlag);
}

void CGXGridCore::ResetRecalc() {
  if (CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr)
    pData->ResetError();
}

BOOL CGXGridCore::GetRecalcError(CString& sText) {
  CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr;
  return pData != nullptr && pData->GetError(sText);
}

BOOL CGXGridCore::Recalc(BOOL bForce, CString* pErrorText, BOOL bHint) {
  if (GetRowCount() < 1 || GetColCount() < 1)
    return FALSE;
  if (bForce) {
    ResetRecalc();
    RecalcAll(FALSE);
  }
  // Only the cells whose values changed are drawn again; the drawing objects stay for them.
  const BOOL bKeep = m_bKeepGdiObjects;
  m_bKeepGdiObjects = TRUE;
  WndUpdateWindow();
  m_bChangedCellsMode = TRUE;
  RecalcAfterChange(GX_UPDATENOW);
  m_bChangedCellsMode = FALSE;
  m_bKeepGdiObjects = bKeep;
  if (bHint && IsSendingHints())
    m_pUpdateHintImp->HintRedrawAll(this, GX_INVALIDATE);
  if (bForce) {
    CString sError;
    if (GetRecalcError(sError) && !sError.IsEmpty()) {
      if (pErrorText != nullptr)
        *pErrorText = sError;
      else
        WndMessageBox(sError);
      ResetRecalc();
      return FALSE;
    }
  }
  return TRUE;
}

// --- borders and margins ------------------------------------------------------------------------------

void CGXGridCore::SubtractBorders(CRect& rectOut, const CRect& rect, const CGXStyle& style, BOOL bGridLines) {
  rectOut = rect;
  if (bGridLines && style.GetInclude(CGXStyle::gxDraw3dFrame) && style.GetDraw3dFrame() != 0)
    rectOut.DeflateRect(1, 1);
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  const BOOL bVert = bGridLines && (pProps == nullptr || pProps->m_bVerticalLines);
  const BOOL bHorz = bGridLines && (pProps == nullptr || pProps->m_bHorizontalLines);
  // The grid line of a cell lies on its left and top edges, or on its right and bottom ones.
  const BOOL bFar = m_pParam != nullptr && m_pParam->m_bGridLinesRightBottom;
  int nWidth = 0;
  if (DrawsBorder(style, CGXStyle::sideLeft, &nWidth))
    rectOut.left += nWidth;
  else if (bVert && !bFar)
    rectOut.left += 1;
  if (DrawsBorder(style, CGXStyle::sideRight, &nWidth))
    rectOut.right -= nWidth;
  else if (bVert && bFar)
    rectOut.right -= 1;
  if (DrawsBorder(style, CGXStyle::sideTop, &nWidth))
    rectOut.top += nWidth;
  else if (bHorz && !bFar)
    rectOut.top += 1;
  if (DrawsBorder(style, CGXStyle::sideBottom, &nWidth))
    rectOut.bottom -= nWidth;
  else if (bHorz && bFar)
    rectOut.bottom -= 1;
}

void CGXGridCore::AddBorders(CSize& sizeOut, int nWidth, int nHeight, const CGXStyle& style) {
  // What the borders, the grid line and a 3-D frame take off a cell is what they add to a size.
  const CRect probe(0, 0, 1000, 1000);
  CRect inner;
  SubtractBorders(inner, probe, style, TRUE);
  sizeOut = CSize(nWidth + probe.Width() - inner.Width(), nHeight + probe.Height() - inner.Height());
}

void CGXGridCore::SubtractMargins(CRect& rect) {
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  if (pProps == nullptr)
    return;
  // Margins are stored top, left, bottom, right.
  rect.top += (int)pProps->m_nMargins[0];
  rect.left += (int)pProps->m_nMargins[1];
  rect.bottom -= (int)pProps->m_nMargins[2];
  rect.right -= (int)pProps->m_nMargins[3];
}

BOOL CGXGridCore::DrawHeaderMark(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol) {
  return m_pMarkEditHeaderImp != nullptr && m_pMarkEditHeaderImp->IsHeaderCellMarked(pControl, nRow, nCol, 0);
}

// --- fonts --------------------------------------------------------------------------------------------

BOOL CGXGridCore::SelectStyleFont(CGXGridSurface& surface, const CGXStyle& style, const CGXStyle* pPrevious) {
  if (!style.GetInclude(CGXStyle::gxFont))
    return FALSE;
  if (pPrevious != nullptr && pPrevious->GetInclude(CGXStyle::gxFont)) {
    const GXLOGFONT lfOld = pPrevious->GetFont().GetLogFontZoomed(GetZoom());
    const GXLOGFONT lfNew = style.GetFont().GetLogFontZoomed(GetZoom());
    if (std::memcmp(&lfOld, &lfNew, sizeof lfNew) == 0)
      return FALSE;
  }
  surface.SelectFont(style.GetFont(), GetZoom());
  return TRUE;
}

void CGXGridCore::CalcDefaultCharSize(CGXTextMeasurer& m, int& nWidth, int& nHeight) {
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  nHeight = tm.nHeight + tm.nExternalLeading;
  nWidth = tm.bVariablePitch ? tm.nAveCharWidth * 3 / 2 : tm.nAveCharWidth;
}

// --- cursors ------------------------------------------------------------------------------------------

void CGXGridCore::SetGridCursor(UINT nId, UINT nSystemCursor) {
  m_nLastCursorId = nId;
  m_nLastSystemCursor = nSystemCursor;
}

void CGXGridCore::UpdateCursor(CPoint point) {
  if (m_nOverrideCursor != 0) {
    SetGridCursor(m_nOverrideCursor, kIdcArrow);
    return;
  }
  UINT nId = 0, nSystem = 0;
  GetHitCursor(point, nId, nSystem);
  SetGridCursor(nId, nSystem);
}

void CGXGridCore::SetOverrideCursor(UINT nId) {
  m_nOverrideCursor = nId;
  UpdateCursor(CPoint(0, 0));
}

BOOL CGXGridCore::HandleSetCursor(BOOL bOwnWindow, UINT nHitCode, UINT nMessage) {
  (void)nMessage;
  const UINT kHtClient = 1;
  return bOwnWindow && nHitCode == kHtClient;
}

// --- the window's hooks -------------------------------------------------------------------------------

BOOL CGXGridCore::HandleShowWindow(BOOL bShow, UINT nStatus) {
  (void)nStatus;
  if (!bShow)
    ResetVisibleCache();
  return TRUE;
}

void* CGXGridCore::HandleCtlColor(void* hDC, void* hWnd, UINT nKind) {
  ROWCOL nRow = 0, nCol = 0;
  if (!GetActiveCell(nRow, nCol))
    return nullptr;
  if (CGXControl* pControl = GetCellControl(nRow, nCol))
    if (void* hBrush = pControl->GetCtlColorBrush(hDC, hWnd, nKind))
      return hBrush;
  const CGXStyle& style = LookupStyleRowCol(nRow, nCol);
  const CGXInteriorFill& interior = style.GetInterior();
  // A solid fill shows its colour; a pattern's cells show its background.
  const DWORD rgbBack = (interior.GetBrushStyle() == 0 ? interior.GetColor() : interior.GetBackColor()) & 0xFFFFFF;
  return WndCtlColor(hDC, rgbBack, style.GetTextColor() & 0xFFFFFF, interior);
}

void* CGXGridCore::WndCtlColor(void* hDC, DWORD rgbBack, DWORD rgbText, const CGXInteriorFill& interior) {
  (void)hDC;
  (void)interior;
  m_rgbLastCtlBack = rgbBack;
  m_rgbLastCtlText = rgbText;
  return nullptr;
}

BOOL CGXGridCore::HandleMouseActivate(void* hDesktop, UINT nHitCode, UINT nMessage, int& nResult) {
  (void)hDesktop;
  ROWCOL nRow = 0, nCol = 0;
  if (!GetActiveCell(nRow, nCol))
    return FALSE;
  CGXControl* pControl = GetCellControl(nRow, nCol);
  return pControl != nullptr && pControl->HandleMouseActivate(nHitCode, nMessage, nResult);
}

BOOL CGXGridCore::ForwardCommandToControl(UINT_PTR wParam, LONG_PTR lParam) {
  ROWCOL nRow = 0, nCol = 0;
  if (!GetActiveCell(nRow, nCol))
    return FALSE;
  CGXControl* pControl = GetCellControl(nRow, nCol);
  return pControl != nullptr && pControl->HandleCommand(wParam, lParam);
}

BOOL CGXGridCore::PreTranslateGridMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam) {
  (void)nMessage;
  (void)wParam;
  (void)lParam;
  return FALSE;
}

BOOL CGXGridCore::RoutePluginMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam, LONG_PTR& nResult) {
  (void)nMessage;
  (void)wParam;
  (void)lParam;
  (void)nResult;
  return FALSE;
}
