// The annotation objects' fields, archive forms and hit tests.
#include "AnnObj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AnnLayer.h"
#include "Archive.h"
#include "TGraph.h"
#include "Vlr.h"

// Keeps annotation shapes as an anchor plus relative geometry, converts them to client pixels
// through the view's graph, and tests points against the result. HitTest checks the layer first
// and then asks the shape's own HitShape. Lines, freehand strokes and polygons share the segment
// test, while rectangles and circles compare a grown and a shrunk box. A text relies on the
// rectangle of its last drawing instead. Each Serialize runs its base class first, and reading
// must follow the writing order exactly.
IMPLEMENT_SERIAL(CAnnObj, CObject, 1)
IMPLEMENT_DYNAMIC(CAnnSpan, CAnnObj)
IMPLEMENT_SERIAL(CAnnLine, CAnnSpan, 1)
IMPLEMENT_SERIAL(CAnnRect, CAnnSpan, 1)
IMPLEMENT_SERIAL(CAnnCircle, CAnnSpan, 1)
IMPLEMENT_DYNAMIC(CAnnPointList, CAnnObj)
IMPLEMENT_SERIAL(CAnnFreehand, CAnnPointList, 1)
IMPLEMENT_SERIAL(CAnnPolygon, CAnnPointList, 1)
IMPLEMENT_SERIAL(CAnnText, CAnnObj, 1)

namespace {

// Stored coordinates add as the 32-bit integers they are: a hostile file may hold any of them.
LONG AddWrap(LONG a, LONG b) { return (LONG)(int32_t)((uint32_t)a + (uint32_t)b); }

CPoint AddWrap(CPoint a, LONG dx, LONG dy) { return CPoint(AddWrap(a.x, dx), AddWrap(a.y, dy)); }

// The rectangle between two client points, grown by d on each side (d < 0 shrinks), in 64 bits.
struct Box {
  // A 32-bit edge near its limit would overflow when grown by the tolerance.
  int64_t left, top, right, bottom;
};

// The corners may come in any order: (10, 20) and (4, 30) grown by 3 give left 1, top 17, right
// 13, bottom 33.
Box Grown(CPoint a, CPoint b, int d) {
  return {std::min<int64_t>(a.x, b.x) - d, std::min<int64_t>(a.y, b.y) - d, std::max<int64_t>(a.x, b.x) + d,
          std::max<int64_t>(a.y, b.y) + d};
}

// The window system's rule: left and top inside, right and bottom outside.
bool BoxContains(const Box& box, int x, int y) {
  // A box shrunk past its middle has left beyond right and contains nothing. So a rectangle 4
  // pixels wide, shrunk by 3 on each side, is hit over its whole inside.
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

bool EllipseContains(const Box& box, int x, int y) {
  // An empty or inverted box has no half axes to divide by.
  if (box.right <= box.left || box.bottom <= box.top) return false;
  const double a = (double)(box.right - box.left) / 2.0;
  const double b = (double)(box.bottom - box.top) / 2.0;
  // The offsets from the centre are measured in half axes, so the ellipse becomes a unit circle.
  // In a box 10 wide and 20 high at the origin, (5, 0) gives u = 0 and v = -1, just inside.
  const double u = ((double)x - ((double)box.left + a)) / a;
  const double v = ((double)y - ((double)box.top + b)) / b;
  return u * u + v * v <= 1.0;
}

CRect BoundsOf(const std::vector<CPoint>& points) {
  CRect rc(0, 0, 0, 0);
  if (points.empty()) return rc;
  // Starting from the first point rather than from zero keeps the origin out of the bounds. The
  // right and bottom edges are the greatest coordinates themselves, not one beyond.
  rc.SetRect(points[0].x, points[0].y, points[0].x, points[0].y);
  for (const CPoint& p : points) {
    rc.left = std::min(rc.left, p.x);
    rc.top = std::min(rc.top, p.y);
    rc.right = std::max(rc.right, p.x);
    rc.bottom = std::max(rc.bottom, p.y);
  }
  return rc;
}

}  // namespace

// A probe is on the line when its cross product is below the longer side, that is, less than one
// pixel off along the shorter axis. For (0, 0) to (10, 0) the limit is 10: a click at (5, 3) has
// probes on row 0 with a cross product of 0 and hits, while (5, 4) reaches only row 1, where it is
// 10, and misses. A segment of no length has limit 0 and is never hit.
BOOL HitSegment(CPoint a, CPoint b, int x, int y) {
  const int64_t ex = (int64_t)b.x - a.x;
  const int64_t ey = (int64_t)b.y - a.y;
  const int64_t nLimit = std::max(std::llabs(ex), std::llabs(ey));
  const int64_t nLength2 = ex * ex + ey * ey;
  const int T = CAnnObj::kHitTolerance;
  for (int64_t py = (int64_t)y - T; py <= (int64_t)y + T; ++py) {
    for (int64_t px = (int64_t)x - T; px <= (int64_t)x + T; ++px) {
      const int64_t vx = px - a.x;
      const int64_t vy = py - a.y;
      const int64_t nCross = vx * ey - vy * ex;
      const int64_t nDot = vx * ex + vy * ey;
      // The dot product runs from 0 at a to the squared length at b, so this range cuts off the
      // line beyond its ends.
      if (std::llabs(nCross) < nLimit && nDot >= 0 && nDot <= nLength2) return TRUE;
    }
  }
  return FALSE;
}

// --- CAnnObj ------------------------------------------------------------------------------------

void CAnnObj::InitFromLayer(const CAnnLayer* pLayer, WORD nLayerId) {
  // Without a layer the colour is 0, which is black.
  m_crColour = pLayer != nullptr ? pLayer->m_crColour : 0;
  m_nLayerId = nLayerId;
  m_nFillStyle = fillFrame;
}

CAnnLayer* CAnnObj::GetVisibleLayer(const CVlr& set) const {
  // The layer is looked up by id at each call, so hiding or replacing it takes effect without
  // touching the object.
  CAnnLayer* pLayer = set.GetLayer(m_nLayerId);
  return pLayer != nullptr && pLayer->m_nVisible != 0 ? pLayer : nullptr;
}

BOOL CAnnObj::HitTest(const CVlr& set, const CTGraph& graph, int x, int y) const {
  return GetVisibleLayer(set) != nullptr && HitShape(graph, x, y);
}

// A plain CAnnObj can be created from an archive, so the base needs harmless answers: it is never
// hit and covers nothing.
BOOL CAnnObj::HitShape(const CTGraph&, int, int) const { return FALSE; }

CRect CAnnObj::GetClientBounds(const CTGraph&) const { return CRect(0, 0, 0, 0); }

void CAnnObj::MoveByClientDelta(const CTGraph& graph, int dx, int dy) {
  // Only the anchor moves; corners and points stored relative to it follow. A text's last
  // rectangle is not shifted here, so it is hit at the old place until that rectangle is updated.
  CPoint pt = AddWrap(graph.DocToClient(m_ptAnchor.x, m_ptAnchor.y), dx, dy);
  m_ptAnchor = graph.ClientToDoc(pt.x, pt.y);
}

void CAnnObj::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (unsigned)m_crColour << (int)m_ptAnchor.x << (int)m_ptAnchor.y << m_nLayerId << m_nFillStyle;
  } else {
    unsigned crColour = 0;
    int x = 0, y = 0;
    // The fill style is taken as read, without a range check, so its users must cope with values
    // outside the enum.
    ar >> crColour >> x >> y >> m_nLayerId >> m_nFillStyle;
    m_crColour = crColour;
    m_ptAnchor = CPoint(x, y);
  }
}

// --- line, rectangle, circle -------------------------------------------------------------------

CAnnSpan::CAnnSpan(const RECT& rcDoc, const CAnnLayer* pLayer, WORD nLayerId) {
  InitFromLayer(pLayer, nLayerId);
  m_ptAnchor = CPoint(rcDoc.left, rcDoc.top);
  // Unsigned subtraction wraps, and GetEnd wraps back, so the second corner returns exactly. From
  // -2147483648 to 2147483647 the difference is stored as -1, and the anchor plus -1 is 2147483647
  // again.
  m_nDx = (int)(int32_t)((uint32_t)rcDoc.right - (uint32_t)rcDoc.left);
  m_nDy = (int)(int32_t)((uint32_t)rcDoc.bottom - (uint32_t)rcDoc.top);
}

CPoint CAnnSpan::GetEnd() const { return AddWrap(m_ptAnchor, m_nDx, m_nDy); }

void CAnnSpan::GetClientCorners(const CTGraph& graph, CPoint& ptStart, CPoint& ptEnd) const {
  const CPoint end = GetEnd();
  ptStart = graph.DocToClient(m_ptAnchor.x, m_ptAnchor.y);
  ptEnd = graph.DocToClient(end.x, end.y);
}

CRect CAnnSpan::GetClientBounds(const CTGraph& graph) const {
  CPoint a, b;
  GetClientCorners(graph, a, b);
  // The bounds follow the bare corners, without pen width or hit tolerance; a horizontal line gets
  // a height of zero.
  return BoundsOf({a, b});
}

void CAnnSpan::Serialize(CArchive& ar) {
  CAnnObj::Serialize(ar);
  if (ar.IsStoring())
    ar << m_nDx << m_nDy;
  else
    ar >> m_nDx >> m_nDy;
}

BOOL CAnnLine::HitShape(const CTGraph& graph, int x, int y) const {
  CPoint a, b;
  GetClientCorners(graph, a, b);
  return HitSegment(a, b, x, y);
}

BOOL CAnnRect::HitShape(const CTGraph& graph, int x, int y) const {
  CPoint a, b;
  GetClientCorners(graph, a, b);
  // Only the outline band is hit, filled or not.
  return BoxContains(Grown(a, b, kHitTolerance), x, y) && !BoxContains(Grown(a, b, -kHitTolerance), x, y);
}

// The hit area is the ring between two ellipses whose half axes differ from the outline's by the
// tolerance. For a radius of 20 it reaches from about 17 to 23. A circle too small to shrink is
// hit all over its inside.
BOOL CAnnCircle::HitShape(const CTGraph& graph, int x, int y) const {
  CPoint a, b;
  GetClientCorners(graph, a, b);
  return EllipseContains(Grown(a, b, kHitTolerance), x, y) &&
         !EllipseContains(Grown(a, b, -kHitTolerance), x, y);
}

// --- freehand, polygon -------------------------------------------------------------------------

CAnnPointList::CAnnPointList(const CPolygon& points, const CAnnLayer* pLayer, WORD nLayerId) {
  InitFromLayer(pLayer, nLayerId);
  // An empty list leaves the default anchor and no points.
  if (points.GetSize() == 0) return;
  m_ptAnchor = points.GetAt(0);
  for (int i = 1; i < points.GetSize(); ++i) {
    const CPoint p = points.GetAt(i);
    // The offsets wrap just as those of a span do, and GetClientPoints undoes it.
    m_points.Add((int)(int32_t)((uint32_t)p.x - (uint32_t)m_ptAnchor.x),
                 (int)(int32_t)((uint32_t)p.y - (uint32_t)m_ptAnchor.y));
  }
}

void CAnnPointList::GetClientPoints(const CTGraph& graph, std::vector<CPoint>& points) const {
  points.clear();
  // The anchor adds one entry, so the result is never empty even when no points are stored.
  points.reserve((size_t)m_points.GetSize() + 1);
  points.push_back(graph.DocToClient(m_ptAnchor.x, m_ptAnchor.y));
  for (int i = 0; i < m_points.GetSize(); ++i) {
    const CPoint p = m_points.GetAt(i);
    const CPoint doc = AddWrap(m_ptAnchor, p.x, p.y);
    points.push_back(graph.DocToClient(doc.x, doc.y));
  }
}

CRect CAnnPointList::GetClientBounds(const CTGraph& graph) const {
  std::vector<CPoint> points;
  GetClientPoints(graph, points);
  return BoundsOf(points);
}

BOOL CAnnPointList::HitSegments(const CTGraph& graph, int x, int y, BOOL bClosed) const {
  std::vector<CPoint> points;
  GetClientPoints(graph, points);
  for (size_t i = 1; i < points.size(); ++i) {
    if (HitSegment(points[i - 1], points[i], x, y)) return TRUE;
  }
  // A polygon's closing edge is not stored and is tested here from the last point to the first. A
  // lone anchor has no segments and is never hit.
  return bClosed && points.size() > 1 && HitSegment(points.back(), points.front(), x, y);
}

void CAnnPointList::Serialize(CArchive& ar) {
  CAnnObj::Serialize(ar);
  m_points.Serialize(ar);
}

// --- text ----------------------------------------------------------------------------------------

CAnnText::CAnnText() : m_rcLast(0, 0, 0, 0) { std::memset(&m_logFont, 0, sizeof m_logFont); }

CAnnText::CAnnText(CPoint ptDoc, LPCSTR lpszText, const AnnLogFont& font, int nHeight, DWORD crColour,
                   WORD nLayerId)
    : m_strText(lpszText), m_logFont(font), m_nHeight(nHeight), m_rcLast(0, 0, 0, 0) {
  // The colour comes from the caller rather than from the layer, and the fill style keeps its
  // default. The empty last rectangle means that a new text cannot be hit before it is drawn.
  m_crColour = crColour;
  m_ptAnchor = ptDoc;
  m_nLayerId = nLayerId;
}

CRect CAnnText::GetClientBounds(const CTGraph&) const { return m_rcLast; }

// A text is hit anywhere in its rectangle, unlike the shapes, which are hit near their outline.
BOOL CAnnText::HitShape(const CTGraph&, int x, int y) const { return m_rcLast.PtInRect(CPoint(x, y)); }

CString CAnnText::GetFaceName() const {
  const char* face = m_logFont.lfFaceName;
  return CString(face, (int)strnlen(face, sizeof m_logFont.lfFaceName));
}

void CAnnText::SetProperties(LPCSTR lpszText, const AnnLogFont& font, int nHeight, DWORD crColour) {
  // A change between true millimetres and a length on the drawing cannot be compared: taken as taller.
  const bool bTaller = (nHeight < 0) != (m_nHeight < 0) || std::llabs((long long)nHeight) > std::llabs((long long)m_nHeight);
  // The old values are compared before they are overwritten below. All 60 font bytes count, so a
  // difference behind the face name's terminating zero also marks the text as reshaped.
  const bool bReshaped = m_strText != lpszText || std::memcmp(&m_logFont, &font, sizeof font) != 0;
  // The flag is only ever set here; clearing it for a smaller change would lose an earlier growth
  // not yet dealt with.
  if (bTaller || bReshaped) m_bGrown = TRUE;
  m_strText = lpszText;
  m_logFont = font;
  m_nHeight = nHeight;
  m_crColour = crColour;
}

void CAnnText::Serialize(CArchive& ar) {
  CAnnObj::Serialize(ar);
  AnnLogFont& f = m_logFont;
  if (ar.IsStoring()) {
    ar << m_strText;
    ar << (int)f.lfHeight << (int)f.lfWidth << (int)f.lfEscapement << (int)f.lfOrientation << (int)f.lfWeight;
    ar << f.lfItalic << f.lfUnderline << f.lfStrikeOut << f.lfCharSet << f.lfOutPrecision << f.lfClipPrecision
       << f.lfQuality << f.lfPitchAndFamily;
    ar.Write(f.lfFaceName, sizeof f.lfFaceName);
    ar << m_nHeight;
  } else {
    // The five font numbers pass through int locals, matching the casts used when storing.
    int v[5] = {};
    ar >> m_strText >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
    f.lfHeight = v[0];
    f.lfWidth = v[1];
    f.lfEscapement = v[2];
    f.lfOrientation = v[3];
    f.lfWeight = v[4];
    ar >> f.lfItalic >> f.lfUnderline >> f.lfStrikeOut >> f.lfCharSet >> f.lfOutPrecision >> f.lfClipPrecision >>
        f.lfQuality >> f.lfPitchAndFamily;
    // Read reports a short count instead of a full name, so the check turns a cut-off file into an
    // archive exception.
    if (ar.Read(f.lfFaceName, sizeof f.lfFaceName) != sizeof f.lfFaceName)
      AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    ar >> m_nHeight;
  }
}
