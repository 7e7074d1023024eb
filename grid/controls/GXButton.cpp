// The in-cell buttons.
#include "GXButton.h"

#include "GXGridState.h"
#include "GXTextLayout.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>

namespace {

// Draws cell buttons with surface fills and turns mouse and key calls into OnClickedButton calls
// on the parent. The handlers keep two flags: m_bMouseDown marks a press begun by the mouse, and
// m_bPressed says whether releasing now would count. A plain button clicks on release, while an
// arrow button clicks on the press and repeats from MouseMove, timed by the replaceable tick
// source. The Draw methods read the same state through ShownPressed, so each change of state is
// followed by a Refresh.
const UINT kVkSpace = 0x20;
const int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20, kColorBtnText = 18;

DWORD SysColor(int n) { return GXGetSysColorState()->GetColor(n) & 0xFFFFFF; }

// Cut to 32 bits, so the count wraps to 0 after about 49.7 days; callers should compare ticks only
// by unsigned subtraction.
DWORD SteadyTicks() {
  using namespace std::chrono;
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

GX_TICKCOUNT_PROC g_pfnTicks = &SteadyTicks;

}  // namespace

// A null pfn restores the steady clock, so the pointer is never null when GXGetTickCount calls
// through it.
void GXSetTickCountProc(GX_TICKCOUNT_PROC pfn) { g_pfnTicks = pfn != nullptr ? pfn : &SteadyTicks; }
DWORD GXGetTickCount() { return g_pfnTicks(); }

CRect CGXButton::DrawFace(CGXGridSurface& surface, BOOL bActive) {
  const CRect& r = m_rect;
  surface.FillRect(r, SysColor(kColorBtnFace));
  const BOOL bDown = ShownPressed(bActive);
  // A press swaps the edges: shadow at the top and left, highlight at the bottom and right.
  // Raised, the bottom and right are black.
  const DWORD light = bDown ? SysColor(kColorBtnShadow) : SysColor(kColorBtnHighlight);
  const DWORD dark = bDown ? SysColor(kColorBtnHighlight) : 0;
  surface.FillRect(CRect(r.left, r.top, r.right, r.top + 1), light);
  surface.FillRect(CRect(r.left, r.top, r.left + 1, r.bottom), light);
  // Filled after the light sides, so the top-right and bottom-left corner pixels take the dark
  // colour.
  surface.FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), dark);
  surface.FillRect(CRect(r.right - 1, r.top, r.right, r.bottom), dark);
  CRect inner = r;
  inner.DeflateRect(1, 1);
  return inner;
}

void CGXButton::Draw(CGXGridSurface& surface, BOOL bActive) {
  if (m_rect.IsRectEmpty())
    return;
  CRect inner = DrawFace(surface, bActive);
  if (m_sText.IsEmpty())
    return;
  const CSize ext = surface.GetTextExtent(m_sText, m_sText.GetLength());
  const int nShift = ShownPressed(bActive) ? 1 : 0;
  // The max keeps text wider than the face starting at its left edge instead of left of the
  // button; a shown press moves it one pixel right and down.
  const int x = inner.left + std::max(0, (inner.Width() - (int)ext.cx) / 2) + nShift;
  const int y = inner.top + std::max(0, (inner.Height() - (int)ext.cy) / 2) + nShift;
  surface.DrawTextLine(x, y, m_sText, m_sText.GetLength(), SysColor(kColorBtnText), inner);
}

BOOL CGXButton::LButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags, (void)point;
  m_bPressed = TRUE;
  m_bMouseDown = TRUE;
  // m_bCanPress holds back only this repaint; the press is recorded and can still end in a click.
  if (m_bCanPress)
    Refresh();
  return TRUE;
}

BOOL CGXButton::MouseMove(UINT nFlags, CPoint point) {
  (void)nFlags;
  if (m_bMouseDown) {
    const BOOL bIn = Intersects(point);
    // Dragging off the button lifts it and dragging back presses it again; repainting only on a
    // change avoids a redraw for every move.
    if (bIn != m_bPressed) {
      m_bPressed = bIn;
      Refresh();
    }
  }
  return TRUE;
}

BOOL CGXButton::LButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  // Taken before the flags are cleared. The parent is called last, when the button is already
  // released and repainted.
  const BOOL bClick = m_bPressed && Intersects(point);
  m_bPressed = FALSE;
  m_bMouseDown = FALSE;
  Refresh();
  if (bClick)
    m_pParent->OnClickedButton(this);
  return TRUE;
}

BOOL CGXButton::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (nChar != kVkSpace)
    return FALSE;
  m_bPressed = TRUE;
  Refresh();
  return TRUE;
}

BOOL CGXButton::KeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  // Without a recorded press, as after CancelMode, releasing Space is not handled and clicks
  // nothing.
  if (nChar != kVkSpace || !m_bPressed)
    return FALSE;
  m_bPressed = FALSE;
  Refresh();
  m_pParent->OnClickedButton(this);
  return TRUE;
}

void CGXButton::CancelMode() {
  if (m_bPressed || m_bMouseDown) {
    m_bPressed = FALSE;
    m_bMouseDown = FALSE;
    Refresh();
  }
}

BOOL CGXArrowButton::LButtonDown(UINT nFlags, CPoint point) {
  CGXButton::LButtonDown(nFlags, point);
  // The clock and the 500 ms first delay are set before the parent is told, so time spent in its
  // handler counts towards the first repeat.
  m_dwLastTick = GXGetTickCount();
  m_nRepeatDelay = 500;
  m_pParent->OnClickedButton(this);
  return TRUE;
}

// There is no timer here: a held arrow repeats only as long as this is called, at most one click
// per call however late it comes.
BOOL CGXArrowButton::MouseMove(UINT nFlags, CPoint point) {
  CGXButton::MouseMove(nFlags, point);
  const DWORD now = GXGetTickCount();
  // The unsigned difference stays right when the tick count wraps between the two readings.
  if (m_bPressed && Intersects(point) && now - m_dwLastTick >= (DWORD)m_nRepeatDelay) {
    // The first repeat comes after 500 ms and the next after 150, then the wait shrinks by 5 each
    // time (145, 140 and so on) until it stays at 50.
    if (m_nRepeatDelay > 150)
      m_nRepeatDelay = 150;
    else if (m_nRepeatDelay > 50)
      m_nRepeatDelay -= 5;
    m_dwLastTick = now;
    m_pParent->OnClickedButton(this);
  }
  return TRUE;
}

// Does not call the base method, whose click on release would add one to that already sent on the
// press.
BOOL CGXArrowButton::LButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags, (void)point;
  m_bPressed = FALSE;
  m_bMouseDown = FALSE;
  Refresh();
  return TRUE;
}

// Returns how many entries of rows were filled. For an up arrow in a released 17 by 10 button at
// (0, 0), x0 is 5 and y0 is 2, giving (8, 2, 1), (7, 3, 3), (6, 4, 5) and (5, 5, 7).
int GXSpinArrowRows(const CRect& r, BOOL bUp, BOOL bPressed, GXARROWROW rows[4]) {
  const int h = r.Height(), w = r.Width();
  if (h < 5)
    return 0;
  const BOOL bBig = h >= 8;
  const int x0 = r.left + std::max(0, (w - (bBig ? 7 : 5)) / 2) + (bPressed ? 1 : 0);
  const int y0 = r.top + std::max(0, (h - (bUp ? (bBig ? 5 : 3) : (bBig ? 4 : 2))) / 2) + (bPressed ? 1 : 0);
  static const int kUpWidths[4] = {1, 3, 5, 7}, kDownWidths[4] = {7, 5, 3, 1};
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const int y = y0 + i;
    if ((i == 3 && !bBig) || y >= r.bottom)
      continue;
    const int nWidth = bUp ? kUpWidths[i] : kDownWidths[i];
    rows[n++] = {x0 + (7 - nWidth) / 2, y, nWidth};
  }
  return n;
}

namespace {

void DrawArrow(CGXButton& button, CGXGridSurface& surface, BOOL bActive, BOOL bUp, BOOL bShownPressed) {
  GXARROWROW rows[4];
  const int n = GXSpinArrowRows(button.m_rect, bUp, bShownPressed, rows);
  for (int i = 0; i < n; ++i)
    surface.FillRect(CRect(rows[i].x, rows[i].y, rows[i].x + rows[i].nWidth, rows[i].y + 1), 0);
  (void)bActive;
}

}  // namespace

void CGXUpArrowButton::Draw(CGXGridSurface& surface, BOOL bActive) {
  DrawFace(surface, bActive);
  DrawArrow(*this, surface, bActive, TRUE, ShownPressed(bActive));
}

void CGXDownArrowButton::Draw(CGXGridSurface& surface, BOOL bActive) {
  DrawFace(surface, bActive);
  DrawArrow(*this, surface, bActive, FALSE, ShownPressed(bActive));
}

void CGXHotSpotButton::Draw(CGXGridSurface& surface, BOOL bActive) {
  DrawFace(surface, bActive);
  // The glyph ends 11 pixels below its origin, 12 with the pressed shift, so a lower button shows
  // only its face.
  if (m_rect.Height() < 12)
    return;
  const int d = ShownPressed(bActive) ? 1 : 0;
  const int x = m_rect.left + d, y = m_rect.top + d;
  // Each entry is x, y, width and height from the button's top-left corner.
  static const int kGlyph[6][4] = {{3, 3, 6, 2}, {6, 4, 3, 3}, {4, 7, 7, 1}, {5, 8, 5, 1}, {6, 9, 3, 1}, {7, 10, 1, 1}};
  for (const auto& g : kGlyph)
    surface.FillRect(CRect(x + g[0], y + g[1], x + g[0] + g[2], y + g[1] + g[3]), 0);
}

BOOL GXDrawArrowBitmap(CGXGridSurface& surface, const CRect& rect, BOOL bDisabled, int nMaxWidth, int nMaxHeight,
                       int nShift) {
  const std::vector<BYTE>& dib = GXGetSysColorState()->GetArrowDib(bDisabled);
  GXDIBLAYOUT layout;
  if (dib.empty() || !GXGetDibLayout(dib.data(), (DWORD)dib.size(), layout))
    return FALSE;
  const int w = std::min({(int)layout.nWidth, nMaxWidth, (int)rect.Width()});
  // A DIB height may be negative, which marks top-down rows, hence the absolute value.
  const int h = std::min({std::abs((int)layout.nHeight), nMaxHeight, (int)rect.Height()});
  if (w <= 0 || h <= 0)
    return FALSE;
  const int x = rect.left + (rect.Width() - w) / 2 + nShift, y = rect.top + (rect.Height() - h) / 2 + nShift;
  // Source and target have the same size, so a bitmap too large is cropped, not scaled.
  return surface.DrawPackedDib(dib.data(), (DWORD)dib.size(), CRect(0, 0, w, h), CRect(x, y, x + w, y + h));
}

void CGXComboBoxButton::Draw(CGXGridSurface& surface, BOOL bActive) {
  // An inactive cell's button leaves the surface untouched unless m_bShowAlways is set.
  if (!bActive && !m_bShowAlways)
    return;
  DrawFace(surface, bActive);
  CRect r = m_rect;
  r.DeflateRect(0, 2);
  GXDrawArrowBitmap(surface, r, FALSE, r.Width() - 1, r.Height() - 1, ShownPressed(bActive) ? 1 : 0);
}

void GXDrawMarkFrame(CGXGridSurface& surface, const CRect& r, DWORD back, DWORD rgbTopLeft,
                     DWORD rgbBottomRight, int nCorner) {
  // The whole rectangle is filled first, so the corner pixels the shortened sides leave out keep
  // the back colour. With nCorner 2, a 13-pixel top side covers only the middle 9.
  surface.FillRect(r, back);
  surface.FillRect(CRect(r.left + nCorner, r.top, r.right - nCorner, r.top + 1), rgbTopLeft);
  surface.FillRect(CRect(r.left, r.top + nCorner, r.left + 1, r.bottom - nCorner), rgbTopLeft);
  surface.FillRect(CRect(r.left + nCorner, r.bottom - 1, r.right - nCorner, r.bottom), rgbBottomRight);
  surface.FillRect(CRect(r.right - 1, r.top + nCorner, r.right, r.bottom - nCorner), rgbBottomRight);
}
