// Drawing and invalidating annotation objects in a view: the pen and brush each kind and fill
// style takes, the dotted pen of the selected object, and texts scaled from true millimetres to
// the view.
#include <cstring>

#include "AnnObj.h"
#include "AnnotateWin.h"
#include "Raster.h"
#include "TGraph.h"
#include "TextHeight.h"
#include "Units.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"

namespace {

// Holds a GDI object selected into a device context and puts the old one back.
class CSelected {
 public:
  // A null hObj selects nothing and leaves m_hOld null, so the destructor then has nothing to put
  // back.
  CSelected(HDC hDC, HGDIOBJ hObj) : m_hDC(hDC), m_hOld(hObj ? ::SelectObject(hDC, hObj) : nullptr) {}
  ~CSelected() {
    if (m_hOld) ::SelectObject(m_hDC, m_hOld);
  }
  CSelected(const CSelected&) = delete;
  CSelected& operator=(const CSelected&) = delete;

 private:
  HDC m_hDC;
  HGDIOBJ m_hOld;
};

// Deletes a GDI object this file created (stock objects are never deleted).
struct COwnedGdi {
  // Declare a COwnedGdi before the CSelected that uses it: locals are destroyed in reverse order,
  // so the old object is back in the device context before this one is deleted. GDI does not
  // delete a pen or brush that is still selected.
  HGDIOBJ h = nullptr;
  bool bOwned = false;
  ~COwnedGdi() {
    if (bOwned && h) ::DeleteObject(h);
  }
};

// These two kinds enclose no area, so MakePen gives them a solid pen whatever their fill style;
// without it a line with a solid fill style would get the null pen and vanish.
bool HasOutline(CAnnObj::Kind kind) { return kind == CAnnObj::kindLine || kind == CAnnObj::kindFreehand; }

// Selection wins over kind and style, so even a borderless filled shape shows dots while selected.
// Width 0 means one pixel at every zoom, which the dotted style also needs.
void MakePen(const CAnnObj& obj, BOOL bSelected, COwnedGdi& pen) {
  if (bSelected) {
    pen.h = ::CreatePen(PS_DOT, 0, obj.m_crColour);
  } else if (HasOutline(obj.GetKind()) || obj.m_nFillStyle == CAnnObj::fillFrame) {
    pen.h = ::CreatePen(PS_SOLID, 0, obj.m_crColour);
  } else {
    pen.h = ::GetStockObject(NULL_PEN);
    return;
  }
  pen.bOwned = true;
}

// Styles from 0 to fillLastHatch go to GDI unchanged as its hatch index. What is neither solid nor
// a hatch, such as the frame style, gets the hollow brush and lets the drawing below show through.
void MakeBrush(const CAnnObj& obj, COwnedGdi& brush) {
  if (obj.m_nFillStyle == CAnnObj::fillSolid) {
    brush.h = ::CreateSolidBrush(obj.m_crColour);
  } else if (obj.m_nFillStyle >= 0 && obj.m_nFillStyle <= CAnnObj::fillLastHatch) {
    brush.h = ::CreateHatchBrush(obj.m_nFillStyle, obj.m_crColour);
  } else {
    brush.h = ::GetStockObject(HOLLOW_BRUSH);
    return;
  }
  brush.bOwned = true;
}

// The client height of a text, the cell's 1.15 included (TextHeight.h).
int TextClientHeight(const CAnnText& text, CVLRView* pView) {
  AnnTextMeasure m;
  if (!AnnTextMeasureOf(pView, m)) return 0;
  const double dDoc = AnnTextDocHeight(text.m_nHeight, m);
  // The height is capped at the largest int before rounding, since a larger double would not fit
  // the int.
  const int nDoc = dDoc >= 2147483647.0 ? 2147483647 : RoundHalfUp(dDoc);
  const CTGraph* graph = pView->GetGraph();
  // Subtracting two converted points cancels the view's scroll offset and leaves only the scaled
  // height. The sign depends on the direction of the client axis, so it is dropped next.
  const long long nClient = (long long)graph->DocToClient(0, nDoc).y - graph->DocToClient(0, 0).y;
  const long long nAbs = nClient < 0 ? -nClient : nClient;
  return nAbs > 32767 ? 32767 : (int)nAbs;
}

void DrawText(CAnnText& text, CVLRView* pView, HDC hDC, BOOL bSelected, BOOL bXor) {
  const int nHeight = TextClientHeight(text, pView);
  // This also catches the 0 that TextClientHeight returns when the view has no text measure.
  if (nHeight < 4) return;
  LOGFONTA lf;
  static_assert(sizeof lf == sizeof text.m_logFont, "the stored font is a LOGFONTA");
  std::memcpy(&lf, &text.m_logFont, sizeof lf);
  lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
  // A positive lfHeight asks GDI for the cell height, not the character height, which matches a
  // height that already includes the cell's factor.
  lf.lfHeight = nHeight;
  COwnedGdi font;
  font.h = ::CreateFontIndirectA(&lf);
  font.bOwned = true;
  CSelected selFont(hDC, font.h);
  ::SetTextColor(hDC, text.m_crColour);
  const CPoint at = pView->GetGraph()->DocToClient(text.m_ptAnchor.x, text.m_ptAnchor.y);
  // The rectangle starts empty at the anchor; DT_CALCRECT only grows it to the text's size and
  // draws nothing. The result serves the real drawing and the selection frame, and is kept in
  // m_rcLast.
  RECT rc = {at.x, at.y, at.x, at.y};
  ::DrawTextA(hDC, text.m_strText, text.m_strText.GetLength(), &rc, DT_CALCRECT | DT_NOPREFIX);
  text.m_rcLast = rc;
  // Text output ignores the raster operation, so a second pass could not erase it. In XOR mode
  // only the dotted frame is drawn.
  if (!bXor) ::DrawTextA(hDC, text.m_strText, text.m_strText.GetLength(), &rc, DT_NOCLIP | DT_NOPREFIX);
  if (bSelected) {
    COwnedGdi pen;
    pen.h = ::CreatePen(PS_DOT, 0, text.m_crColour);
    pen.bOwned = true;
    CSelected selPen(hDC, pen.h);
    CSelected selBrush(hDC, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
  }
}

}  // namespace

void AnnDrawObject(CAnnObj& obj, CVlr& set, CVLRView* pView, CDC* pDC) {
  const CTGraph* graph = pView->GetGraph();
  if (!graph || obj.GetVisibleLayer(set) == nullptr) return;
  const HDC hDC = pDC->m_hDC;
  const BOOL bSelected = set.m_pSelected == &obj;
  // The caller chooses XOR drawing by setting the raster operation on the device context before
  // the call, as CAnnSelectTool::XorDraw does.
  const BOOL bXor = ::GetROP2(hDC) == R2_XORPEN;
  // An opaque background also paints the gaps of the dotted pen, so in XOR mode they change pixels
  // too.
  const int nOldMode = ::SetBkMode(hDC, bXor ? OPAQUE : TRANSPARENT);
  COwnedGdi pen, brush;
  MakePen(obj, bSelected, pen);
  MakeBrush(obj, brush);
  {
    CSelected selPen(hDC, pen.h);
    CSelected selBrush(hDC, brush.h);
    switch (obj.GetKind()) {
      case CAnnObj::kindLine:
      case CAnnObj::kindRect:
      case CAnnObj::kindCircle: {
        CPoint a, b;
        static_cast<CAnnSpan&>(obj).GetClientCorners(*graph, a, b);
        if (obj.GetKind() == CAnnObj::kindLine) {
          ::MoveToEx(hDC, a.x, a.y, nullptr);
          ::LineTo(hDC, b.x, b.y);
        } else if (obj.GetKind() == CAnnObj::kindRect) {
          ::Rectangle(hDC, a.x, a.y, b.x, b.y);
        } else {
          ::Ellipse(hDC, a.x, a.y, b.x, b.y);
        }
        break;
      }
      case CAnnObj::kindFreehand:
      case CAnnObj::kindPolygon: {
        std::vector<CPoint> points;
        static_cast<CAnnPointList&>(obj).GetClientPoints(*graph, points);
        if (obj.GetKind() == CAnnObj::kindFreehand)
          ::Polyline(hDC, points.data(), (int)points.size());
        else
          ::Polygon(hDC, points.data(), (int)points.size());
        break;
      }
      case CAnnObj::kindText:
        break;
      case CAnnObj::kindNone:
        break;
    }
  }
  // Text is drawn after the block above has put the old pen and brush back, because it selects a
  // font and a frame pen of its own.
  if (obj.GetKind() == CAnnObj::kindText) DrawText(static_cast<CAnnText&>(obj), pView, hDC, bSelected, bXor);
  ::SetBkMode(hDC, nOldMode);
}

void AnnInvalidateObject(CAnnObj& obj, CVlr& set, CVLRView* pView) {
  const CTGraph* graph = pView->GetGraph();
  if (!graph || obj.GetVisibleLayer(set) == nullptr) return;
  // A text flagged m_bGrown repaints the whole view and does not rely on its client bounds.
  if (obj.GetKind() == CAnnObj::kindText && static_cast<CAnnText&>(obj).m_bGrown) {
    pView->Invalidate();
    return;
  }
  CRect rc = obj.GetClientBounds(*graph);
  // The pen's pixel at the right and bottom edges.
  rc.InflateRect(1, 1);
  pView->InvalidateRect(&rc);
}

void AnnInvalidateOnAllViews(CAnnObj& obj, CVLRDoc* pDoc) {
  if (!pDoc || !pDoc->m_pVlr) return;
  POSITION pos = pDoc->GetFirstViewPosition();
  while (pos) {
    CView* view = pDoc->GetNextView(pos);
    // Views of other classes are passed over, since the cast holds only for a CVLRView.
    if (view->IsKindOf(RUNTIME_CLASS(CVLRView))) AnnInvalidateObject(obj, *pDoc->m_pVlr, static_cast<CVLRView*>(view));
  }
}
