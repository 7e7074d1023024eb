// The scale check tool and its distance dialog.
#include "ScaleCheckTool.h"

#include <cmath>

#include "AnnResource.h"
#include "AnnotateWin.h"
#include "MainFrm.h"
#include "MeasureTools.h"
#include "Raster.h"
#include "ScaleCheck.h"
#include "TGraph.h"
#include "Units.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"

// Two clicks fix a segment on the drawing, and the true distance typed afterwards turns its length
// into an offered scale. Between the clicks each mouse move redraws the band and shows its length.
// The second click ends the band and opens the distance dialog, whose result goes into the
// document's set if the user agrees. m_bActive says that a first point is waiting for its second,
// and m_bFirstBand that no band is on the screen to be erased. Both must be right before a band is
// drawn, erased or handed over to a suspended copy.
IMPLEMENT_DYNCREATE(CScaleCheckTool, CTool)

CGetDistDlg::CGetDistDlg(CWnd* pParent)
    : CDialog(IDD_ANN_GETDIST, pParent), m_nUnit(GetUnitSettings().GetUnit()) {}

BOOL CGetDistDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, IDC_ANN_DISTANCE, FormatValue(0.0, m_nUnit != 0, m_nUnit));
  const CString names = GetUnitNames();
  int nStart = 0;
  // Each name must end with a bar: "a|b|" gives two entries, "a|b" only the first. An entry's
  // position serves as its unit number, here and in OnOK.
  for (int nEnd = names.Find('|'); nEnd >= 0; nStart = nEnd + 1, nEnd = names.Find('|', nStart))
    ::SendDlgItemMessageA(m_hWnd, IDC_ANN_UNIT, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)names.Mid(nStart, nEnd - nStart));
  ::SendDlgItemMessageA(m_hWnd, IDC_ANN_UNIT, CB_SETCURSEL, (WPARAM)m_nUnit, 0);
  return TRUE;
}

// The members change only after both checks pass, so a refused entry leaves the earlier values and
// the open dialog as they were.
void CGetDistDlg::OnOK() {
  char text[128] = {};
  ::GetDlgItemTextA(m_hWnd, IDC_ANN_DISTANCE, text, sizeof text);
  const int nUnit = (int)::SendDlgItemMessageA(m_hWnd, IDC_ANN_UNIT, CB_GETCURSEL, 0, 0);
  double dDistance = 0.0;
  if (!ParseTypedDistance(text, nUnit, &dDistance)) {
    // A scale computed from the leading part of a mistyped number would be wrong without a word.
    AfxMessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
    // The whole text is selected so that the next key typed replaces it.
    HWND hEdit = ::GetDlgItem(m_hWnd, IDC_ANN_DISTANCE);
    ::SetFocus(hEdit);
    ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
    return;
  }
  if (!IsTrueDistanceAccepted(dDistance)) {
    ::MessageBeep(0);
    return;
  }
  m_dDistance = dDistance;
  m_nUnit = nUnit;
  EndDialog(IDOK);
}

namespace {

// The casts come before the subtraction, so far-apart points cannot overflow an integer. Offsets
// of 3 and 4 give 5.
double Distance(CPoint a, CPoint b) { return std::hypot((double)b.x - a.x, (double)b.y - a.y); }

}  // namespace

CScaleCheckTool::~CScaleCheckTool() {
  if (m_hPen) ::DeleteObject(m_hPen);
}

BOOL CScaleCheckTool::Activate(CVLRView* pView) {
  // The suspended tool belongs to this method once taken, and is deleted below whatever its class.
  // Its state is used only if it is the same kind of tool.
  CTool* pSuspended = pView->TakeSuspendedTool();
  if (pSuspended && pSuspended->GetRuntimeClass() == GetRuntimeClass()) {
    const CScaleCheckTool* kept = static_cast<CScaleCheckTool*>(pSuspended);
    m_bActive = kept->m_bActive;
    m_ptFirst = kept->m_ptFirst;
    m_ptCurrent = kept->m_ptCurrent;
    m_ptLastDrawn = kept->m_ptLastDrawn;
    // Deactivate erased the band before the switch, so the next drawing has no old one to remove.
    m_bFirstBand = TRUE;
    if (m_bActive && pView->GetGraph()) DrawBand(pView, TRUE);
  }
  delete pSuspended;
  return TRUE;
}

void CScaleCheckTool::Deactivate(CVLRView* pView, int nNextId) {
  CTool::Deactivate(pView, nNextId);
  // The band goes while m_bActive and the points still describe it. The copy kept for the zoom
  // glass leaves out the pen, since two destructors would otherwise delete one handle.
  EraseBand(pView);
  if (nNextId != idZoomGlass || !m_bActive) return;
  CScaleCheckTool* kept = new CScaleCheckTool;
  kept->m_bActive = m_bActive;
  kept->m_ptFirst = m_ptFirst;
  kept->m_ptCurrent = m_ptCurrent;
  kept->m_ptLastDrawn = m_ptLastDrawn;
  pView->SuspendTool(kept);
}

void CScaleCheckTool::EraseBand(CVLRView* pView) {
  if (m_bActive && !m_bFirstBand && pView->GetGraph()) DrawBand(pView, FALSE);
  // This makes a second call do nothing until a band is drawn again.
  m_bFirstBand = TRUE;
}

void CScaleCheckTool::SetCursor() { SetDrawingCursor(); }

void CScaleCheckTool::DrawBand(CVLRView* pView, BOOL bDraw) {
  if (!m_hPen) m_hPen = ::CreatePen(PS_DASH, 0, RGB(255, 255, 255));
  if (XorBandSegment(pView, m_hPen, m_ptFirst, m_ptCurrent, m_ptLastDrawn, m_bFirstBand, bDraw)) {
    // The length is rounded to whole document units before conversion, as in Conclude, so the pane
    // and the offered scale rest on the same figure.
    const double dMm = CMeasureTool::TrueMm(pView, RoundHalfUp(Distance(m_ptFirst, m_ptCurrent)));
    CMainFrame::ShowFirstPaneText("Length: " + FormatLength(dMm, TRUE, -1));
  }
}

BOOL CScaleCheckTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!pView->GetGraph()) return TRUE;
  CPoint pt = pView->ClientToDocSnapped(x, y);
  if (!m_bActive) {
    // Both points start equal, giving a length of zero until the mouse moves.
    m_ptFirst = m_ptCurrent = pt;
    m_bActive = TRUE;
    m_bFirstBand = TRUE;
    return TRUE;
  }
  if (nFlags & MK_SHIFT) pt = ConstrainToAxis(m_ptFirst, pt);
  // The old band is removed before its end point changes.
  DrawBand(pView, FALSE);
  m_ptCurrent = pt;
  // Cleared before the dialog opens, so that a later Deactivate neither erases a band nor keeps a
  // finished first point.
  m_bActive = FALSE;
  return Conclude(pView);
}

BOOL CScaleCheckTool::OnMouseMove(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!m_bActive || !pView->GetGraph()) return TRUE;
  CPoint pt = pView->ClientToDocSnapped(x, y);
  if (nFlags & MK_SHIFT) pt = ConstrainToAxis(m_ptFirst, pt);
  m_ptCurrent = pt;
  DrawBand(pView, TRUE);
  return TRUE;
}

BOOL CScaleCheckTool::Conclude(CVLRView* pView) {
  CVLRDoc* doc = pView->GetDocument();
  CVlr* set = doc->m_pVlr;
  CGetDistDlg dlg(pView);
  // The dialog object outlives its window, so its distance and unit can still be read below.
  // Cancel and a missing set both end the tool without storing anything.
  if (dlg.DoModal() != IDOK || !set) {
    doc->UpdateAllViews(nullptr, 0, nullptr);
    return FALSE;
  }
  // A vector drawing is measured in its own units, which are the unit chosen in the dialog; a
  // raster in pixels on the sheet at its resolution, with no unit.
  const BOOL bDrawing = doc->IsVector();
  const int nUnit = bDrawing ? dlg.m_nUnit : 0;
  // The image scale is divided out after rounding: offsets of 300 and 400 at an image scale of 2
  // give 500 / 2 = 250.
  const double dMeasured = RoundHalfUp(Distance(m_ptFirst, m_ptCurrent)) / pView->GetGraph()->GetImageScale();
  const double dSheetMm = AnnBaseToTrueMm(doc, dMeasured, 1.0, 1.0, nUnit);
  CScaleOffer offer;
  // When no offer can be computed, no question is asked and the stored scale stays.
  if (ComputeScaleOffer(dSheetMm, dlg.m_dDistance, offer)) {
    CString question;
    question.Format("The scale was calculated to %s, it is currently %s.\nDo you want to change the scale to the "
                    "calculated value?",
                    (LPCSTR)FormatScaleOffer(offer.dRatio, bDrawing, nUnit),
                    (LPCSTR)FormatScalePair(set->m_dScaleFirst, set->m_dScaleSecond, bDrawing, nUnit));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // The pair and its unit change together, because the numbers are read in that unit.
      set->m_dScaleFirst = offer.dFirst;
      set->m_dScaleSecond = offer.dSecond;
      set->m_nScaleUnit = (short)nUnit;
      set->SetModified();
      // The user sees the stored scale once more and may correct it.
      doc->OnToolsScale();
    }
  }
  doc->UpdateAllViews(nullptr, 0, nullptr);
  return FALSE;
}
