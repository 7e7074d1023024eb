// The annotation tools and their part of the tool factory.
#include "AnnTools.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AnnDialogs.h"
#include "AnnLayer.h"
#include "AnnObj.h"
#include "AnnotateWin.h"
#include "TextHeight.h"
#include "Raster.h"
#include "TGraph.h"
#include "Units.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"
#include "resource.h"

// Turns mouse input in a view into annotation objects of the document's set. The drag tools share
// CAnnDragTool, which tracks a rubber band from button down to button up and then asks MakeObject
// for the result; the pen and polygon tools gather client points instead, and the text tool asks
// through a dialog. Finished shapes are converted to document points, put on the set's current
// layer and passed to AddObject, which redraws every view. The select tool works on the set's
// m_pSelected. Bands and moved outlines are drawn in XOR, so each must be drawn again unchanged to
// erase it.
IMPLEMENT_DYNAMIC(CAnnDragTool, CTool)
IMPLEMENT_DYNCREATE(CAnnLineTool, CAnnDragTool)
IMPLEMENT_DYNCREATE(CAnnRectTool, CAnnDragTool)
IMPLEMENT_DYNCREATE(CAnnCircTool, CAnnDragTool)
IMPLEMENT_DYNCREATE(CAnnTextHTool, CAnnDragTool)
IMPLEMENT_DYNCREATE(CAnnPenTool, CTool)
IMPLEMENT_DYNCREATE(CAnnPolygonTool, CTool)
IMPLEMENT_DYNCREATE(CAnnTextTool, CTool)
IMPLEMENT_DYNCREATE(CAnnSelectTool, CTool)

namespace {

// White in XOR inverts every colour bit of a pixel, and a second pass over the same pixels
// restores them.
const COLORREF kBandColour = RGB(255, 255, 255);

// Null when the view has no document or the document no set; callers must test for it.
CVlr* SetOf(CVLRView* pView) {
  CVLRDoc* doc = pView->GetDocument();
  return doc ? doc->m_pVlr : nullptr;
}

// The window is remembered because the tools' destructors release the capture without having a
// view at hand.
void Capture(CVLRView* pView, HWND& hCaptureWnd) {
  pView->SetCapture();
  hCaptureWnd = pView->m_hWnd;
}

// Gives the capture up only while the remembered window still holds it, so another window's
// capture is left alone. Clearing the handle makes a second call do nothing.
void Release(HWND& hCaptureWnd) {
  if (hCaptureWnd && ::GetCapture() == hCaptureWnd) ::ReleaseCapture();
  hCaptureWnd = nullptr;
}

// A new object goes onto the set and is drawn on every view of the document.
void AddObject(CVLRView* pView, CAnnObj* pObj) {
  // This function takes ownership of pObj: without a set the object is deleted. A null pObj is
  // allowed, since MakeObject may return one.
  CVlr* set = SetOf(pView);
  if (!set || !pObj) {
    delete pObj;
    return;
  }
  set->Add(pObj);
  AnnRedrawAllViews(pView->GetDocument());
}

// The corners keep their order, so a line drawn from right to left keeps its start and end. The
// view must have a graph; the callers' button handlers check that.
CRect DocRect(CVLRView* pView, CPoint a, CPoint b) {
  const CTGraph* graph = pView->GetGraph();
  return CRect(graph->ClientToDoc(a.x, a.y), graph->ClientToDoc(b.x, b.y));
}

// The box dragged between two client points, top-left first, in document points.
CRect DocBox(CVLRView* pView, CPoint a, CPoint b) {
  // For example, a drag from (50,40) to (10,90) becomes the box (10,40) to (50,90) before
  // conversion.
  CRect rc(a, b);
  rc.NormalizeRect();
  return DocRect(pView, rc.TopLeft(), rc.BottomRight());
}

// Clicked client points as document points.
void ToDocument(const CTGraph& graph, const std::vector<CPoint>& clicked, CPolygon* points) {
  for (const CPoint& p : clicked) {
    const CPoint doc = graph.ClientToDoc(p.x, p.y);
    points->Add(doc.x, doc.y);
  }
}

}  // namespace

// The caller owns the returned tool. Ids that are not listed here go on to the factory of the
// measuring tools.
CTool* AnnCreateTool(int nId) {
  switch (nId) {
    case CTool::idAnnSelect: return new CAnnSelectTool;
    case CTool::idAnnPen: return new CAnnPenTool;
    case CTool::idAnnLine: return new CAnnLineTool;
    case CTool::idAnnCircle: return new CAnnCircTool;
    case CTool::idAnnRect: return new CAnnRectTool;
    case CTool::idAnnPolygon: return new CAnnPolygonTool;
    case CTool::idAnnText: return new CAnnTextTool;
    case CTool::idAnnTextHeight: return new CAnnTextHTool;
    default: return AnnCreateMeasureTool(nId);
  }
}

// --- line, rectangle, circle ---------------------------------------------------------------------

CAnnDragTool::~CAnnDragTool() {
  // A tool destroyed in the middle of a drag must still hand back the mouse capture.
  Release(m_hCaptureWnd);
  if (m_hPen) ::DeleteObject(m_hPen);
}

void CAnnDragTool::SetCursor() { SetDrawingCursor(); }

// The shorter side sets the square and each axis keeps its direction: from (10,10) to (40,-10) the
// distances are 30 and -20, so the end becomes (30,-10). The differences are taken in 64 bits so
// that far-apart coordinates cannot overflow.
CPoint CAnnDragTool::ConstrainToSquare(CPoint start, CPoint end) {
  const long long dx = (long long)end.x - start.x;
  const long long dy = (long long)end.y - start.y;
  const long long d = std::llabs(dx) < std::llabs(dy) ? std::llabs(dx) : std::llabs(dy);
  return CPoint((int)(start.x + (dx < 0 ? -d : d)), (int)(start.y + (dy < 0 ? -d : d)));
}

// Shift is read from each mouse message, so pressing or releasing it in mid-drag takes effect at
// the next move. A line snaps to an axis, the other shapes to a square.
CPoint CAnnDragTool::Constrain(CPoint end, UINT nFlags) const {
  if (!(nFlags & MK_SHIFT)) return end;
  return GetBand() == bandLine ? ConstrainToAxis(m_ptStart, end) : ConstrainToSquare(m_ptStart, end);
}

// Draws the band from m_ptStart to end, and erases it when called again with the same end. The
// hollow brush keeps the inside of a rectangle or ellipse out of the XOR. The pen is made on first
// use and kept until the destructor.
void CAnnDragTool::XorBand(CVLRView* pView, CPoint end) {
  if (!m_hPen) m_hPen = ::CreatePen(PS_SOLID, 0, kBandColour);
  CClientDC dc(pView);
  const HDC hDC = dc.m_hDC;
  const int nOldRop = ::SetROP2(hDC, R2_XORPEN);
  HGDIOBJ hOldPen = ::SelectObject(hDC, m_hPen);
  HGDIOBJ hOldBrush = ::SelectObject(hDC, ::GetStockObject(HOLLOW_BRUSH));
  switch (GetBand()) {
    case bandLine:
      ::MoveToEx(hDC, m_ptStart.x, m_ptStart.y, nullptr);
      ::LineTo(hDC, end.x, end.y);
      break;
    case bandRect:
      ::Rectangle(hDC, m_ptStart.x, m_ptStart.y, end.x, end.y);
      break;
    case bandEllipse:
      ::Ellipse(hDC, m_ptStart.x, m_ptStart.y, end.x, end.y);
      break;
  }
  ::SelectObject(hDC, hOldBrush);
  ::SelectObject(hDC, hOldPen);
  ::SetROP2(hDC, nOldRop);
}

BOOL CAnnDragTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  Capture(pView, m_hCaptureWnd);
  m_ptStart = m_ptCurrent = CPoint(x, y);
  m_bDragging = TRUE;
  // No band is on the screen yet, so the first move must not try to erase one.
  m_bFirstBand = TRUE;
  return TRUE;
}

BOOL CAnnDragTool::OnMouseMove(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!m_bDragging) return TRUE;
  m_ptCurrent = Constrain(CPoint(x, y), nFlags);
  // The old band is erased at the point where it was really drawn, which Shift may have moved away
  // from the mouse position.
  if (!m_bFirstBand) XorBand(pView, m_ptLastDrawn);
  XorBand(pView, m_ptCurrent);
  m_ptLastDrawn = m_ptCurrent;
  m_bFirstBand = FALSE;
  return TRUE;
}

BOOL CAnnDragTool::OnLButtonUp(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!m_bDragging) return TRUE;
  m_ptCurrent = Constrain(CPoint(x, y), nFlags);
  if (!m_bFirstBand) XorBand(pView, m_ptLastDrawn);
  m_bFirstBand = TRUE;
  // The drag ends and the capture goes before MakeObject runs: the text height tool opens a
  // message box there, and its message loop can deliver further mouse messages.
  m_bDragging = FALSE;
  Release(m_hCaptureWnd);
  // A click without a drag spans nothing: it makes no object and no change to save, nor a text
  // height of nothing. So does a drag that Shift squares to nothing, or one too short to reach
  // another point of the document.
  const CTGraph* graph = pView->GetGraph();
  if (!graph) return TRUE;
  const CPoint a = graph->ClientToDoc(m_ptStart.x, m_ptStart.y), b = graph->ClientToDoc(m_ptCurrent.x, m_ptCurrent.y);
  if (a.x != b.x || a.y != b.y) AddObject(pView, MakeObject(pView, m_ptStart, m_ptCurrent));
  return TRUE;
}

// DocRect, not DocBox, so that the direction of the line survives.
CAnnObj* CAnnLineTool::MakeObject(CVLRView* pView, CPoint start, CPoint end) {
  CVlr* set = SetOf(pView);
  if (!set) return nullptr;
  return new CAnnLine(DocRect(pView, start, end), set->GetLayer(set->m_nCurrentLayer), set->m_nCurrentLayer);
}

CAnnObj* CAnnRectTool::MakeObject(CVLRView* pView, CPoint start, CPoint end) {
  CVlr* set = SetOf(pView);
  if (!set) return nullptr;
  return new CAnnRect(DocBox(pView, start, end), set->GetLayer(set->m_nCurrentLayer), set->m_nCurrentLayer);
}

CAnnObj* CAnnCircTool::MakeObject(CVLRView* pView, CPoint start, CPoint end) {
  CVlr* set = SetOf(pView);
  if (!set) return nullptr;
  return new CAnnCircle(DocBox(pView, start, end), set->GetLayer(set->m_nCurrentLayer), set->m_nCurrentLayer);
}

// Makes no object: it stores the dragged distance as the default height for new texts and returns
// null, which AddObject ignores. The distance is the straight line in any direction, so 3 across
// and 4 down in document points measure 5.
CAnnObj* CAnnTextHTool::MakeObject(CVLRView* pView, CPoint start, CPoint end) {
  const CTGraph* graph = pView->GetGraph();
  AnnTextMeasure m;
  if (!graph || !AnnTextMeasureOf(pView, m)) return nullptr;
  const CPoint a = graph->ClientToDoc(start.x, start.y), b = graph->ClientToDoc(end.x, end.y);
  // Kept as the length on the drawing: a whole number of true millimetres would make a text on
  // a drawing a few units across 0, and would not carry over to another document's scale.
  const int nHeight = AnnTextDrawingLength(std::hypot((double)b.x - a.x, (double)b.y - a.y));
  if (CVLRApp* app = GetVLRApp()) {
    if (app->m_pConfig) app->m_pConfig->m_nTextHeight = nHeight;
  }
  CString text;
  text.Format("The text height is now set to %s.", (LPCSTR)FormatLength(AnnTextHeightMm(nHeight, m), TRUE, -1));
  AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
  return nullptr;
}

// --- freehand --------------------------------------------------------------------------------------

CAnnPenTool::~CAnnPenTool() { Release(m_hCaptureWnd); }

void CAnnPenTool::SetCursor() { SetOwnCursor(IDC_CUR_PEN, IDC_CROSS); }

// Draws the whole stroke again in plain black, without XOR, so nothing has to be erased while it
// grows. A single point draws nothing.
void CAnnPenTool::DrawStroke(CVLRView* pView) {
  if (m_points.size() < 2) return;
  CClientDC dc(pView);
  HGDIOBJ hOld = ::SelectObject(dc.m_hDC, ::GetStockObject(BLACK_PEN));
  ::Polyline(dc.m_hDC, m_points.data(), (int)m_points.size());
  ::SelectObject(dc.m_hDC, hOld);
}

BOOL CAnnPenTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  Capture(pView, m_hCaptureWnd);
  m_points.push_back(CPoint(x, y));
  m_bDrawing = TRUE;
  DrawStroke(pView);
  return TRUE;
}

BOOL CAnnPenTool::OnMouseMove(CVLRView* pView, int x, int y, UINT) {
  if (!m_bDrawing) return TRUE;
  // Each move adds a point, and the points stay in client coordinates until the button is
  // released.
  m_points.push_back(CPoint(x, y));
  DrawStroke(pView);
  return TRUE;
}

// The release position is not added; the stroke ends at the last mouse move. Conversion to
// document points happens once, for the complete stroke.
BOOL CAnnPenTool::OnLButtonUp(CVLRView* pView, int, int, UINT) {
  if (!m_bDrawing) return TRUE;
  DrawStroke(pView);
  m_bDrawing = FALSE;
  Release(m_hCaptureWnd);
  // A click without a stroke ends the tool.
  if (m_points.size() < 2) return FALSE;
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (set && graph) {
    CPolygon points;
    ToDocument(*graph, m_points, &points);
    AddObject(pView, new CAnnFreehand(points, set->GetLayer(set->m_nCurrentLayer), set->m_nCurrentLayer));
  }
  // The tool stays active, so the next stroke must start from an empty list.
  m_points.clear();
  return TRUE;
}

// --- polygon ---------------------------------------------------------------------------------------

CAnnPolygonTool::~CAnnPolygonTool() {
  if (m_hPen) ::DeleteObject(m_hPen);
}

void CAnnPolygonTool::SetCursor() { SetDrawingCursor(); }

HPEN CAnnPolygonTool::Pen() {
  if (!m_hPen) m_hPen = ::CreatePen(PS_SOLID, 0, kBandColour);
  return m_hPen;
}

// The band runs from the last fixed corner. Drawing it a second time with the same end erases it,
// provided m_ptLastFixed has not changed in between.
void CAnnPolygonTool::XorBand(CVLRView* pView, CPoint end) {
  CClientDC dc(pView);
  const int nOldRop = ::SetROP2(dc.m_hDC, R2_XORPEN);
  HGDIOBJ hOld = ::SelectObject(dc.m_hDC, Pen());
  ::MoveToEx(dc.m_hDC, m_ptLastFixed.x, m_ptLastFixed.y, nullptr);
  ::LineTo(dc.m_hDC, end.x, end.y);
  ::SelectObject(dc.m_hDC, hOld);
  ::SetROP2(dc.m_hDC, nOldRop);
}

// Each click fixes a corner. The mouse is not captured, because the button is up while the user
// moves to the next corner.
BOOL CAnnPolygonTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  m_points.push_back(CPoint(x, y));
  m_ptLastFixed = CPoint(x, y);
  DrawFixedLines(pView, Pen(), m_points.data(), (int)m_points.size());
  m_bActive = TRUE;
  // The band now starts at the new corner, so the next move has no band from there to erase.
  m_bFirstBand = TRUE;
  return TRUE;
}

BOOL CAnnPolygonTool::OnMouseMove(CVLRView* pView, int x, int y, UINT nFlags) {
  if (!m_bActive) return TRUE;
  CPoint end(x, y);
  // Shift snaps relative to the last fixed corner, not to the first one.
  if (nFlags & MK_SHIFT) end = ConstrainToAxis(m_ptLastFixed, end);
  if (!m_bFirstBand) XorBand(pView, m_ptLastDrawn);
  XorBand(pView, end);
  m_ptLastDrawn = end;
  m_bFirstBand = FALSE;
  return TRUE;
}

// Windows sends a double click in place of the second button down, so its position was already
// added by the first click and is not added again. A double click as the very first action
// therefore leaves one point and returns FALSE.
BOOL CAnnPolygonTool::OnLButtonDblClk(CVLRView* pView, int, int, UINT) {
  m_bActive = FALSE;
  if (m_points.size() < 2) return FALSE;
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (set && graph) {
    CPolygon points;
    ToDocument(*graph, m_points, &points);
    AddObject(pView, new CAnnPolygon(points, set->GetLayer(set->m_nCurrentLayer), set->m_nCurrentLayer));
  }
  m_points.clear();
  m_bFirstBand = TRUE;
  return TRUE;
}

// --- select and move -------------------------------------------------------------------------------

CAnnSelectTool::~CAnnSelectTool() { Release(m_hCaptureWnd); }

BOOL CAnnSelectTool::Activate(CVLRView*) {
  m_bMoveCursor = FALSE;
  m_bMoving = FALSE;
  return TRUE;
}

void CAnnSelectTool::SetCursor() {
  if (m_bMoveCursor)
    SetOwnCursor(IDC_CUR_MOVE, IDC_SIZEALL);
  else
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

// The selection changes before anything is invalidated, so the old object repaints with its normal
// pen. Selecting the same object again invalidates it once. A null pObj clears the selection.
void CAnnSelectTool::Select(CVLRView* pView, CVlr& set, CAnnObj* pObj) {
  CAnnObj* pOld = set.m_pSelected;
  set.m_pSelected = pObj;
  if (pOld && pOld != pObj) AnnInvalidateObject(*pOld, set, pView);
  // The selected object repaints with the dotted pen.
  if (pObj) AnnInvalidateObject(*pObj, set, pView);
}

// AnnDrawObject recognises the XOR mode from the device context set up here. Calling this twice
// without changing the object's place or colour leaves the screen as it was.
void CAnnSelectTool::XorDraw(CVLRView* pView, CAnnObj& obj) {
  CVlr* set = SetOf(pView);
  if (!set) return;
  CClientDC dc(pView);
  const int nOldRop = ::SetROP2(dc.m_hDC, R2_XORPEN);
  AnnDrawObject(obj, *set, pView, &dc);
  ::SetROP2(dc.m_hDC, nOldRop);
}

BOOL CAnnSelectTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  Capture(pView, m_hCaptureWnd);
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (!set || !graph) return TRUE;
  CAnnObj* pHit = set->HitTest(*graph, x, y);
  // A click that hits nothing clears the selection.
  Select(pView, *set, pHit);
  // This point is where a following drag measures its first step from.
  if (pHit) m_ptLast = CPoint(x, y);
  return TRUE;
}

BOOL CAnnSelectTool::OnMouseMove(CVLRView* pView, int x, int y, UINT nFlags) {
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (!set || !graph) return TRUE;
  CAnnObj* pSelected = set->m_pSelected;
  if (!m_bMoving) {
    // Hit testing stops once a move has begun, so a fast mouse that leaves the object does not
    // drop it.
    m_bMoveCursor = pSelected && set->HitTest(*graph, x, y) == pSelected;
    SetCursor();
    if (!(nFlags & MK_LBUTTON) || !m_bMoveCursor) return TRUE;
  }
  if (!pSelected) return TRUE;
  if (!m_bMoving) {
    // The dragged object shows as its dotted outline: colour 0 in XOR leaves the dots' gaps.
    m_crSaved = pSelected->m_crColour;
    // The black colour is temporary: OnLButtonUp puts back m_crSaved, so the two must stay paired.
    pSelected->m_crColour = 0;
  } else {
    // From the second step on an outline is on the screen, and it must be erased before the object
    // changes place. On the first step there is only the normal drawing, which XOR could not
    // erase.
    XorDraw(pView, *pSelected);
  }
  // The object moves by the step since the last message, so m_ptLast must advance each time: from
  // (100,50) to (104,47) the step is 4 and -3.
  pSelected->MoveByClientDelta(*graph, x - m_ptLast.x, y - m_ptLast.y);
  XorDraw(pView, *pSelected);
  m_ptLast = CPoint(x, y);
  m_bMoving = TRUE;
  return TRUE;
}

BOOL CAnnSelectTool::OnLButtonUp(CVLRView* pView, int, int, UINT) {
  Release(m_hCaptureWnd);
  // A click that moved nothing stops here, so selecting an object does not mark the set as
  // changed.
  if (!m_bMoving) return TRUE;
  CVlr* set = SetOf(pView);
  m_bMoving = FALSE;
  if (set && set->m_pSelected) {
    // The last outline is erased while the colour is still 0; with the saved colour back, the
    // second XOR pass would not cancel the first.
    XorDraw(pView, *set->m_pSelected);
    set->m_pSelected->m_crColour = m_crSaved;
    // A moved object is a change to save like any other.
    set->SetModified();
  }
  // The full update removes the object's picture at its old place and draws it at the new one in
  // all views.
  pView->GetDocument()->UpdateAllViews(nullptr, 0, nullptr);
  return TRUE;
}

BOOL CAnnSelectTool::OnRButtonUp(CVLRView* pView, int x, int y, UINT, BOOL* pbHandled) {
  // The click counts as handled even when no menu appears.
  if (pbHandled) *pbHandled = TRUE;
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (!set || !graph) return TRUE;
  // A click beside every object keeps the selection, so the menu still serves it.
  if (CAnnObj* pHit = set->HitTest(*graph, x, y)) Select(pView, *set, pHit);
  if (!set->m_pSelected) return TRUE;
  CMenu menu;
  if (!menu.LoadMenu(IDR_ANNOTATION_MENU)) return TRUE;
  // The popup belongs to the loaded menu, which is destroyed with the local variable, so the menu
  // must live until TrackPopupMenu returns.
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return TRUE;
  POINT pt = {x, y};
  ::ClientToScreen(pView->m_hWnd, &pt);
  // The frame owns the menu, so its commands reach the view through the frame's routing.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, pView->GetParentOwner());
  return TRUE;
}

// --- text --------------------------------------------------------------------------------------------

HFONT CAnnTextTool::s_hSharedFont = nullptr;

// The font for new texts is kept as one GDI font shared by all text tools. It is created on first
// use as Arial of height 10 and normal weight, and read back into the stored form on each call.
AnnLogFont CAnnTextTool::GetSharedFont() {
  if (!s_hSharedFont) {
    LOGFONTA lf = {};
    lf.lfHeight = 10;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = 0x20;
    lstrcpynA(lf.lfFaceName, "Arial", sizeof lf.lfFaceName);
    s_hSharedFont = ::CreateFontIndirectA(&lf);
  }
  LOGFONTA lf = {};
  ::GetObjectA(s_hSharedFont, sizeof lf, &lf);
  AnnLogFont font;
  static_assert(sizeof font == sizeof lf, "a text's font is a LOGFONTA");
  std::memcpy(&font, &lf, sizeof font);
  return font;
}

void CAnnTextTool::SetSharedFont(const AnnLogFont& font) {
  LOGFONTA lf;
  std::memcpy(&lf, &font, sizeof lf);
  lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
  // The new font is created before the old one is deleted, so a failure leaves the previous font
  // in use.
  HFONT hFont = ::CreateFontIndirectA(&lf);
  if (!hFont) return;
  DeleteSharedFont();
  s_hSharedFont = hFont;
}

void CAnnTextTool::DeleteSharedFont() {
  if (s_hSharedFont) ::DeleteObject(s_hSharedFont);
  // The cleared handle lets GetSharedFont create the default font again after a deletion.
  s_hSharedFont = nullptr;
}

void CAnnTextTool::SetCursor() { SetDrawingCursor(); }

BOOL CAnnTextTool::OnLButtonDown(CVLRView* pView, int x, int y, UINT) {
  CVlr* set = SetOf(pView);
  const CTGraph* graph = pView->GetGraph();
  if (!set || !graph) return TRUE;
  const CAnnLayer* layer = set->GetLayer(set->m_nCurrentLayer);
  CConfig* config = GetVLRApp() ? GetVLRApp()->m_pConfig : nullptr;
  AnnTextMeasure m;
  // Without a measure no height can be converted, so the dialog is not opened.
  if (!AnnTextMeasureOf(pView, m)) return TRUE;
  const int nDefault = config ? config->m_nTextHeight : 0;
  const int nShownMm = AnnTextHeightDialogMm(nDefault, m);
  // The dialog works in true millimetres and starts with the current layer's colour, or black if
  // that layer is missing.
  CAnnTextDlg dlg("", GetSharedFont(), nShownMm, layer ? layer->m_crColour : 0, pView);
  // Cancel returns FALSE and leaves the shared font and the default height unchanged.
  if (dlg.DoModal() != IDOK) return FALSE;
  // Stored as a length on the drawing: a scale calibrated later leaves the text's size alone.
  const int nHeight = AnnTextHeightFromDialog(nDefault, nShownMm, dlg.m_nHeight, m);
  // The chosen height becomes the default for the next text, as after AnnEditProperties.
  if (config) config->m_nTextHeight = nHeight;
  // The next text starts from the font chosen for this one.
  SetSharedFont(dlg.m_font);
  AddObject(pView, new CAnnText(graph->ClientToDoc(x, y), dlg.m_strText, GetSharedFont(), nHeight, dlg.m_crColour,
                                set->m_nCurrentLayer));
  return TRUE;
}
