// The length and area tools.
#include "MeasureTools.h"

#include <cmath>

#include "AnnotateWin.h"
#include "MainFrm.h"
#include "MeasureResultDlg.h"
#include "Raster.h"
#include "ScaleCheckTool.h"
#include "TGraph.h"
#include "Units.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"

// Turns clicks in a view into a polyline and reports its length, or the area and perimeter of the
// polygon it outlines. A click adds a point in document units and draws the fixed lines anew;
// between clicks an XOR band runs from the last fixed point to the mouse. Drawing the fixed lines
// also sums their length into m_dRunning, which the status bar text and the length result read.
// The band has to be erased before m_ptLastFixed moves, since that point is its start. Finish
// clears the measurement, so the next click begins a new one.
IMPLEMENT_DYNAMIC(CMeasureTool, CTool)
IMPLEMENT_DYNCREATE(CLengthTool, CMeasureTool)
IMPLEMENT_DYNCREATE(CAreaTool, CMeasureTool)

namespace {

double Distance(CPoint a, CPoint b) { return std::hypot((double)b.x - a.x, (double)b.y - a.y); }

}  // namespace

CTool* AnnCreateMeasureTool(int nId) {
  switch (nId) {
    case CTool::idLength: return new CLengthTool;
    case CTool::idArea: return new CAreaTool;
    case CTool::idScaleCheck: return new CScaleCheckTool;
    default: return nullptr;
  }
}

CMeasureTool::~CMeasureTool() {
  if (m_hPen) ::DeleteObject(m_hPen);
}

HPEN CMeasureTool::Pen() {
  // Made at first use and kept for the tool's life. Width 0 gives a line one pixel wide, which
  // PS_DASH needs: a wider pen of this kind would draw solid.
  if (!m_hPen) m_hPen = ::CreatePen(PS_DASH, 0, RGB(0, 255, 0));
  return m_hPen;
}

void CMeasureTool::SetCursor() { SetDrawingCursor(); }

// The pen is left out because each tool deletes its own; a shared handle would be deleted twice.
// m_bFirstBand is left out too, as Activate sets it before it draws a band.
void CMeasureTool::CopyStateFrom(const CMeasureTool& other) {
  m_points = other.m_points;
  m_bActive = other.m_bActive;
  m_ptLastFixed = other.m_ptLastFixed;
  m_ptCurrent = other.m_ptCurrent;
  m_ptPrevFixed = other.m_ptPrevFixed;
  m_ptLastDrawn = other.m_ptLastDrawn;
  m_dRunning = other.m_dRunning;
}

BOOL CMeasureTool::Activate(CVLRView* pView) {
  CTool* pSuspended = pView->TakeSuspendedTool();
  // Only a tool of exactly this class hands its state over, which also makes the cast valid.
  // Another kind of suspended tool is deleted below and its measurement is dropped.
  if (pSuspended && pSuspended->GetRuntimeClass() == GetRuntimeClass()) {
    CopyStateFrom(*static_cast<CMeasureTool*>(pSuspended));
    if (m_points.GetSize() > 0 && pView->GetGraph()) {
      // Comes before the band, whose status text needs the m_dRunning summed here.
      DrawFixed(pView);
      m_bFirstBand = TRUE;
      if (m_bActive) DrawBand(pView, TRUE);
    }
  }
  delete pSuspended;
  return TRUE;
}

void CMeasureTool::Deactivate(CVLRView* pView, int nNextId) {
  CTool::Deactivate(pView, nNextId);
  if (nNextId != idZoomGlass) {
    // The measurement ends with the tool: its lines leave the screen with it.
    if (m_points.GetSize() > 0 && ::IsWindow(pView->m_hWnd)) pView->Invalidate();
    return;
  }
  // The band goes before the state is copied, so the tool that takes the copy over can start with
  // none on the screen.
  EraseBand(pView);
  pView->SuspendTool(CloneState());
}

// A loaded vector drawing counts in drawing units, a raster in pixels at its resolution; both
// through the set's drawing scale, 1 : 1 in millimetres without a set.
double CMeasureTool::TrueMm(CVLRView* pView, double dDocLength) {
  CVLRDoc* doc = pView->GetDocument();
  const CVlr* set = doc->m_pVlr;
  const double first = set ? set->m_dScaleFirst : 1.0, second = set ? set->m_dScaleSecond : 1.0;
  const int unit = set ? set->m_nScaleUnit : 0;
  const double dBase = dDocLength / pView->GetGraph()->GetImageScale();
  return AnnBaseToTrueMm(doc, dBase, first, second, unit);
}

double CMeasureTool::TrueMm2(CVLRView* pView, double dDocArea) {
  CVLRDoc* doc = pView->GetDocument();
  const CVlr* set = doc->m_pVlr;
  const double first = set ? set->m_dScaleFirst : 1.0, second = set ? set->m_dScaleSecond : 1.0;
  const int unit = set ? set->m_nScaleUnit : 0;
  const double dScale = pView->GetGraph()->GetImageScale();
  // An area shrinks by the square of the scale, hence two divisions: at scale 2, 20 by 10 document
  // units are 200, and 200 / 2 / 2 = 50 is the 10 by 5 of the base.
  const double dBase = dDocArea / dScale / dScale;
  return AnnBaseAreaToTrueMm2(doc, dBase, first, second, unit);
}

void CMeasureTool::DrawFixed(CVLRView* pView) {
  CClientDC dc(pView);
  DrawFixedInto(pView, dc.m_hDC);
}

void CMeasureTool::DrawFixedInto(CVLRView* pView, HDC hDC) {
  const CTGraph* graph = pView->GetGraph();
  const int nOldRop = ::SetROP2(hDC, R2_COPYPEN);
  HGDIOBJ hOld = ::SelectObject(hDC, Pen());
  // Summed from zero at each drawing, so repeated paints do not add up. Points (0,0), (3,4),
  // (3,10) give 5 + 6 = 11; a single point gives 0 and draws nothing.
  m_dRunning = 0.0;
  for (int i = 0; i < m_points.GetSize(); ++i) {
    const CPoint p = m_points.GetAt(i);
    const CPoint c = graph->DocToClient(p.x, p.y);
    if (i == 0) {
      ::MoveToEx(hDC, c.x, c.y, nullptr);
    } else {
      ::LineTo(hDC, c.x, c.y);
      m_dRunning += Distance(m_points.GetAt(i - 1), p);
    }
  }
  ::SelectObject(hDC, hOld);
  ::SetROP2(hDC, nOldRop);
}

void CMeasureTool::OnViewPainted(CVLRView* pView, CDC* pDC) {
  const CTGraph* graph = pView->GetGraph();
  if (!graph || m_points.GetSize() == 0) return;
  const HDC hDC = pDC->m_hDC;
  // The dashes' gaps as a fresh window context draws them (white, opaque), whatever colours the
  // paint left in this one.
  const int nSaved = ::SaveDC(hDC);
  ::SetBkMode(hDC, OPAQUE);
  ::SetBkColor(hDC, RGB(255, 255, 255));
  DrawFixedInto(pView, hDC);
  if (!m_bFirstBand) {
    // The band, in XOR as it stands outside the painted region, from where it was drawn.
    ::SetROP2(hDC, R2_XORPEN);
    ::SelectObject(hDC, Pen());
    // Uses m_ptLastDrawn, not m_ptCurrent: the next erase draws over the segment to that same
    // point, and XOR removes a line only when both match.
    const CPoint from = graph->DocToClient(m_ptLastFixed.x, m_ptLastFixed.y);
    const CPoint to = graph->DocToClient(m_ptLastDrawn.x, m_ptLastDrawn.y);
    ::MoveToEx(hDC, from.x, from.y, nullptr);
    ::LineTo(hDC, to.x, to.y);
  }
  ::RestoreDC(hDC, nSaved);
}

void CMeasureTool::DrawBand(CVLRView* pView, BOOL bDraw) {
  // With bDraw FALSE the band is only erased and the status text stays. The total covers the fixed
  // lines alone: with 100 fixed and 20 under the mouse it still shows 100.
  if (XorBandSegment(pView, Pen(), m_ptLastFixed, m_ptCurrent, m_ptLastDrawn, m_bFirstBand, bDraw)) {
    CString text;
    text.Format("Total length: %s, Current length: %s", (LPCSTR)FormatLength(TrueMm(pView, m_dRunning), TRUE, -1),
                (LPCSTR)FormatLength(TrueMm(pView, RoundHalfUp(Distance(m_ptLastFixed, m_ptCurrent))), TRUE, -1));
    CMainFrame::ShowFirstPaneText(text);
  }
}

BOOL XorBandSegment(CVLRView* pView, HPEN hPen, CPoint from, CPoint to, CPoint& lastDrawn, BOOL& bNoneOnScreen,
                    BOOL bDraw) {
  const CTGraph* graph = pView->GetGraph();
  // The end is kept in document points and turned into client pixels at each call, so it follows
  // the view's present transform. The converted copy is dropped afterwards; only lastDrawn carries
  // the position on.
  CPoint drawn = graph->DocToClient(lastDrawn.x, lastDrawn.y);
  CTool::XorBand(pView, hPen, graph->DocToClient(from.x, from.y), graph->DocToClient(to.x, to.y), drawn,
                 bNoneOnScreen, bDraw);
  if (bDraw) lastDrawn = to;
  return bDraw;
}

void CMeasureTool::EraseBand(CVLRView* pView) {
  if (pView->GetGraph()) DrawBand(pView, FALSE);
}

void CMeasureTool::EndBand(CVLRView* pView) {
  EraseBand(pView);
  m_bActive = FALSE;
}

BOOL CMeasureTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  if (!pView->GetGraph()) return TRUE;
  // A new measurement replaces the raster selection on the screen.
  CVLRDoc* doc = pView->GetDocument();
  if (m_points.GetSize() == 0 && doc->GetRasterSelection()) {
    doc->DeleteRasterSelection();
    doc->UpdateAllViews(nullptr, 0, nullptr);
  }
  const CPoint pt = pView->ClientToDocSnapped(x, y);
  // The band ends where the mouse last moved, which need not be where the click fixes the point
  // (no move before the click, a snap, Shift): left on the screen, it stayed as a stray line.
  if (m_bActive) EraseBand(pView);
  m_ptPrevFixed = m_ptLastFixed;
  m_ptLastFixed = pt;
  m_points.Add(pt.x, pt.y);
  DrawFixed(pView);
  m_bActive = TRUE;
  m_bFirstBand = TRUE;
  // From the second distinct point on, an empty band from the point to itself puts the new total
  // into the status bar without waiting for a mouse move.
  if (m_dRunning != 0.0) {
    m_ptCurrent = pt;
    DrawBand(pView, TRUE);
  }
  return TRUE;
}

BOOL CMeasureTool::OnMouseMove(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!m_bActive || !pView->GetGraph()) return TRUE;
  CPoint pt = pView->ClientToDocSnapped(x, y);
  // Shift measures from the last fixed point, so the band's start stays put and only its end is
  // moved.
  if (nFlags & MK_SHIFT) pt = ConstrainToAxis(m_ptLastFixed, pt);
  m_ptCurrent = pt;
  DrawBand(pView, TRUE);
  return TRUE;
}

BOOL CMeasureTool::OnLButtonDblClk(CVLRView* pView, int x, int y, UINT) {
  const CTGraph* graph = pView->GetGraph();
  if (!graph) return TRUE;
  // The double click's first click added the point once more.
  if (graph->DocToClient(m_ptLastFixed.x, m_ptLastFixed.y) == CPoint(x, y) && m_points.GetSize() > 1) {
    EraseBand(pView);
    m_points.RemoveAt(m_points.GetSize() - 1);
    // m_ptLastFixed still holds the removed point, so this takes off its segment; it may move back
    // only afterwards. With points at 0, 30 and 50 on a line, 50 - 20 leaves 30. Nothing draws the
    // lines before Finish reads the sum.
    m_dRunning -= Distance(m_points.GetAt(m_points.GetSize() - 1), m_ptLastFixed);
    m_ptLastFixed = m_points.GetAt(m_points.GetSize() - 1);
  }
  Finish(pView);
  return TRUE;
}

void CMeasureTool::UndoLastPoint(CVLRView* pView) {
  // The first point cannot be undone; Cancel is what removes it.
  if (m_points.GetSize() < 2) return;
  // Off the screen before the repaint, which would otherwise draw it again to be erased.
  EraseBand(pView);
  m_points.RemoveAt(m_points.GetSize() - 1);
  m_ptLastFixed = m_points.GetAt(m_points.GetSize() - 1);
  // RDW_UPDATENOW paints before the call returns, so the lines and the band drawn below are not
  // wiped by a paint still waiting. The band then runs from the new last point to the last mouse
  // position.
  pView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  m_bFirstBand = TRUE;
  DrawFixed(pView);
  DrawBand(pView, TRUE);
}

void CMeasureTool::Clear(CVLRView* pView) {
  // The tool itself stays in use: with this flag off, mouse moves do nothing until the next click.
  m_bActive = FALSE;
  pView->GetDocument()->UpdateAllViews(nullptr, 0, nullptr);
  m_points.RemoveAll();
  m_dRunning = 0.0;
}

void CMeasureTool::Cancel(CVLRView* pView) { Clear(pView); }

void CLengthTool::Finish(CVLRView* pView) {
  // Only the band ends here. The points stay until the dialog closes, so a repaint beneath it
  // still draws the lines, and Clear has to come last.
  EndBand(pView);
  CMeasureResultDlg dlg(TrueMm(pView, GetRunningLength()), pView);
  dlg.DoModal();
  Clear(pView);
}

// The copy has the same runtime class, by which Activate recognises a measurement it can continue.
CMeasureTool* CLengthTool::CloneState() const {
  CLengthTool* pCopy = new CLengthTool;
  pCopy->CopyStateFrom(*this);
  return pCopy;
}

void CAreaTool::Finish(CVLRView* pView) {
  EndBand(pView);
  const CPolygon& points = GetPoints();
  // Fewer than three points enclose no area: no dialog appears and the measurement is just
  // cleared.
  if (points.GetSize() > 2) {
    const double dArea = TrueMm2(pView, points.GetRawArea());
    // Taken from the polygon, since m_dRunning has no closing side: for (0,0), (3,0), (3,4) it
    // holds 3 + 4 = 7, without the 5 back to the start.
    const double dPerimeter = TrueMm(pView, points.GetRawLength());
    CMeasureResultDlg dlg(dArea, dPerimeter, pView);
    dlg.DoModal();
  }
  Clear(pView);
}

CMeasureTool* CAreaTool::CloneState() const {
  CAreaTool* pCopy = new CAreaTool;
  pCopy->CopyStateFrom(*this);
  return pCopy;
}

void AnnMeasureCommand(CVLRView* pView, int nCommand) {
  CTool* pTool = pView->GetTool();
  // The view's current tool may be of any kind, so the check must precede the cast. Below, a
  // number other than end or undo cancels.
  if (!pTool || !pTool->IsKindOf(RUNTIME_CLASS(CMeasureTool))) return;
  CMeasureTool* pMeasure = static_cast<CMeasureTool*>(pTool);
  if (nCommand == kMeasureEnd)
    pMeasure->Finish(pView);
  else if (nCommand == kMeasureUndo)
    pMeasure->UndoLastPoint(pView);
  else
    pMeasure->Cancel(pView);
}

BOOL CMeasureTool::OnRButtonUp(CVLRView* pView, int x, int y, UINT, BOOL* pbHandled) {
  // Set even when there are no points and no menu appears.
  if (pbHandled) *pbHandled = TRUE;
  if (m_points.GetSize() == 0) return TRUE;
  const bool bLength = GetToolId() == idLength;
  HMENU hMenu = ::CreatePopupMenu();
  ::AppendMenuA(hMenu, MF_STRING, kMeasureEnd + 1,
                bLength ? "&End the measurement and display the total length"
                        : "&End the measurement and display the result");
  ::AppendMenuA(hMenu, MF_STRING, kMeasureUndo + 1, bLength ? "&Undo the last point" : "&Undo last point");
  ::AppendMenuA(hMenu, MF_STRING, kMeasureCancel + 1, "&Cancel");
  POINT pt = {x, y};
  ::ClientToScreen(pView->m_hWnd, &pt);
  CWnd* main = AfxGetMainWnd();
  // With TPM_RETURNCMD the choice comes back as the result, and 0 means that the menu was closed
  // without one. The item numbers are therefore the commands plus one: kMeasureEnd is 0, goes in
  // as 1 and is passed on as 1 - 1 = 0.
  const int nChoice = (int)::TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, 0,
                                            main ? main->m_hWnd : pView->m_hWnd, nullptr);
  ::DestroyMenu(hMenu);
  if (nChoice > 0) AnnMeasureCommand(pView, nChoice - 1);
  return TRUE;
}
