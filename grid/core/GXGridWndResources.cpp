// The grid window's drawing resources: the caches of fonts, brushes and pens keyed by the packed style
// records, the measuring device context, and the surface's interior fills and border lines drawn with
// them (GXGridWnd.h).
#include "GXGridWnd.h"

#include "GXDrawingWin.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t PackedKey(DWORD w0, DWORD w1) { return ((uint64_t)w0 << 32) | w1; }

// Brush styles of an interior.
enum { kBrushSolid = 0, kBrushBackOnly = 1, kBrushHatched = 2, kBrushPattern = 3 };
// Pen styles of a border line.
enum { kPenSolid = 0, kPenNone = 5 };

template <class Map>
void DeleteAll(Map& map) {
  for (auto& entry : map)
    if (entry.second != nullptr)
      ::DeleteObject(entry.second);
  map.clear();
}

}  // namespace

HFONT CGXGridWnd::LookupFont(const CGXFont& font, int nZoom) {
  // A font cache belongs to one zoom: a lookup at another makes it anew.
  if (nZoom != m_nFontCacheZoom) {
    if (m_pMeasureSurface != nullptr)
      m_pMeasureSurface->RestoreFont();
    ReleaseGridDC();
    DeleteAll(m_fontCache);
    m_nFontCacheZoom = nZoom;
  }
  if (m_fontCache.empty())
    m_fontCache.reserve(257);
  // Bit 0 of the first word only tells whether the font was realised.
  HFONT& hFont = m_fontCache[PackedKey(font.m_a & ~1u, font.m_b)];
  if (hFont == nullptr) {
    const GXLOGFONT lf = font.GetLogFontZoomed(nZoom);
    LOGFONTA l;
    static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
    std::memcpy(&l, &lf, sizeof l);
    hFont = ::CreateFontIndirectA(&l);
  }
  return hFont;
}

HBRUSH CGXGridWnd::LookupBrush(const CGXInteriorFill& interior) {
  if (m_brushCache.empty())
    m_brushCache.reserve(257);
  HBRUSH& hBrush = m_brushCache[PackedKey(interior.m_w0, interior.m_w1)];
  if (hBrush == nullptr) {
    const GXLOGBRUSH glb = interior.GetLogBrush();
    LOGBRUSH lb;
    lb.lbStyle = glb.lbStyle;
    lb.lbColor = GXColorToRGB(glb.lbColor);
    lb.lbHatch = glb.lbHatch;
    if (lb.lbStyle == BS_PATTERN && lb.lbHatch == 0)
      lb.lbStyle = BS_SOLID;
    hBrush = ::CreateBrushIndirect(&lb);
  }
  return hBrush;
}

HPEN CGXGridWnd::LookupPen(const CGXBorderLine& line) {
  if (m_penCache.empty())
    m_penCache.reserve(257);
  HPEN& hPen = m_penCache[PackedKey(line.m_w0, line.m_w1)];
  if (hPen == nullptr) {
    const GXLOGPEN glp = line.GetLogPen();
    const COLORREF color = GXColorToRGB(glp.lopnColor);
    LOGBRUSH lb{BS_SOLID, color, 0};
    hPen = ::ExtCreatePen(glp.lopnStyle | PS_GEOMETRIC | PS_ENDCAP_SQUARE, (DWORD)std::max<LONG>(1, glp.lopnWidth.x),
                          &lb, 0, nullptr);
    if (hPen == nullptr) {
      LOGPEN lp;
      lp.lopnStyle = glp.lopnStyle;
      lp.lopnWidth.x = glp.lopnWidth.x;
      lp.lopnWidth.y = 0;
      lp.lopnColor = color;
      hPen = ::CreatePenIndirect(&lp);
    }
  }
  return hPen;
}

void CGXGridWnd::FreeGdiObjects() {
  // No context may keep a cached font selected while it is deleted.
  if (m_pMeasureSurface != nullptr)
    m_pMeasureSurface->RestoreFont();
  ReleaseGridDC();
  DeleteAll(m_fontCache);
  DeleteAll(m_brushCache);
  DeleteAll(m_penCache);
}

HDC CGXGridWnd::GetGridDC() {
  if (m_hPaintDC != nullptr)
    return m_hPaintDC;
  if (m_hGridDC == nullptr) {
    m_hGridDC = m_hWnd != nullptr ? ::GetDC(m_hWnd) : nullptr;
    if (m_hGridDC == nullptr)
      return nullptr;
    PrepareDeviceContext(m_hGridDC, nullptr);
    const CGXStyle* pStandard = m_pParam != nullptr ? &GetStandardStyle() : nullptr;
    if (pStandard != nullptr && pStandard->GetInclude(CGXStyle::gxFont))
      if (HFONT hFont = LookupFont(pStandard->GetFont(), GetZoom()))
        m_hGridDCOldFont = ::SelectObject(m_hGridDC, hFont);
  }
  return m_hGridDC;
}

void CGXGridWnd::ReleaseGridDC() {
  if (m_hGridDC == nullptr)
    return;
  if (m_hGridDCOldFont != nullptr)
    ::SelectObject(m_hGridDC, m_hGridDCOldFont);
  m_hGridDCOldFont = nullptr;
  ::ReleaseDC(m_hWnd, m_hGridDC);
  m_hGridDC = nullptr;
}

// --- the surface's fills and lines ---------------------------------------------------------------------

void CGXGdiSurface::FillInterior(const CRect& rect, const CGXInteriorFill& interior) {
  if (rect.IsRectEmpty())
    return;
  switch (interior.GetBrushStyle()) {
    case kBrushSolid:
      FillRect(rect, interior.GetColor());
      return;
    case kBrushBackOnly:
      FillRect(rect, interior.GetBackColor());
      return;
    default:
      break;
  }
  if (m_pGrid == nullptr) {
    CGXGridSurface::FillInterior(rect, interior);
    return;
  }
  HBRUSH hBrush = m_pGrid->LookupBrush(interior);
  if (hBrush == nullptr) {
    FillRect(rect, interior.GetBackColor());
    return;
  }
  // Hatches and monochrome patterns draw their set bits in the fill colour over the background.
  const COLORREF oldText = ::SetTextColor(m_hDC, GXColorToRGB(interior.GetColor()));
  const COLORREF oldBack = ::SetBkColor(m_hDC, GXColorToRGB(interior.GetBackColor()));
  const int nOldMode = ::SetBkMode(m_hDC, OPAQUE);
  ::FillRect(m_hDC, &rect, hBrush);
  ::SetBkMode(m_hDC, nOldMode);
  ::SetBkColor(m_hDC, oldBack);
  ::SetTextColor(m_hDC, oldText);
}

void CGXGdiSurface::DrawBorderLine(const CGXBorderLine& line, const CRect& strip, int nSide) {
  const UINT nStyle = line.GetStyle();
  if (nStyle == kPenNone || strip.IsRectEmpty())
    return;
  if (nStyle == kPenSolid || line.GetWidth() > 1) {
    FillRect(strip, line.GetColor());
    return;
  }
  // A dashed or dotted one-pixel line runs along the side with the cached pen.
  if (m_pGrid == nullptr) {
    CGXGridSurface::DrawBorderLine(line, strip, nSide);
    return;
  }
  HPEN hPen = m_pGrid->LookupPen(line);
  if (hPen == nullptr) {
    FillRect(strip, line.GetColor());
    return;
  }
  HGDIOBJ hOld = ::SelectObject(m_hDC, hPen);
  const int nOldMode = ::SetBkMode(m_hDC, TRANSPARENT);
  const bool bHorizontal = nSide == CGXStyle::sideTop || nSide == CGXStyle::sideBottom;
  if (bHorizontal) {
    ::MoveToEx(m_hDC, strip.left, strip.top, nullptr);
    ::LineTo(m_hDC, strip.right - 1, strip.top);
  } else {
    ::MoveToEx(m_hDC, strip.left, strip.top, nullptr);
    ::LineTo(m_hDC, strip.left, strip.bottom - 1);
  }
  ::SetBkMode(m_hDC, nOldMode);
  ::SelectObject(m_hDC, hOld);
}
