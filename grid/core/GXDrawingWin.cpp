// The window-system drawing helpers.
#include "GXDrawingWin.h"

#include "GXGridState.h"
#include "GXTextLayout.h"

#include <cstring>
#include <vector>

// Draws into GDI device contexts and builds GDI bitmaps for the grid. Packed grid colours are
// resolved to RGB at the moment of drawing, so fills and focus frames follow the system colours.
// Text goes through the shared layout code, with an adapter that measures in the font selected
// into the device context, so the caller has to select the font first. Pattern bitmaps are cached
// and stay owned here, whereas the bitmaps and memory blocks made from resources pass to the
// caller.
COLORREF GXColorToRGB(DWORD dwPacked) {
  const DWORD nHigh = dwPacked >> 24;
  // The index counts down from 254, so a high byte of 254 is system colour 0 and 239 is system
  // colour 15. With other high bytes the low 24 bits are the colour itself.
  if (nHigh >= 65 && nHigh <= 254)
    return GXGetSysColorState()->GetColor((int)(254 - nHigh)) & 0xFFFFFF;
  return dwPacked & 0xFFFFFF;
}

void FillSolidRectXY(HDC hDC, int x, int y, int cx, int cy, DWORD dwPacked) {
  const RECT r{x, y, x + cx, y + cy};
  // An opaque text output of zero characters fills the rectangle with the background colour, which
  // saves creating a brush. The old background colour is put back because later text output in the
  // same context may depend on it.
  const COLORREF old = ::SetBkColor(hDC, GXColorToRGB(dwPacked));
  ::ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  ::SetBkColor(hDC, old);
}

void FillSolidRect(HDC hDC, const RECT& rect, DWORD dwPacked) {
  FillSolidRectXY(hDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dwPacked);
}

BOOL DrawEdgeRect(HDC hDC, int x1, int y1, int x2, int y2, UINT nEdge, BOOL bAdjust) {
  // DrawEdge works on this local copy, so the caller never sees an adjusted rectangle.
  RECT r{x1, y1, x2, y2};
  return ::DrawEdge(hDC, &r, nEdge, GXEdgeRectFlags(bAdjust));
}

namespace {

// The pattern bitmaps live until the process ends.
struct PatternBitmaps {
  // Runs at process exit for the static object in Patterns. Slots that were never asked for are
  // still null and are skipped.
  ~PatternBitmaps() {
    for (HBITMAP h : bitmaps)
      if (h != nullptr)
        ::DeleteObject(h);
  }
  HBITMAP bitmaps[GX_PATTERN_COUNT] = {};
};

// As a local static, the cache is built on the first call and does not depend on the order in
// which other statics are initialised.
PatternBitmaps& Patterns() {
  static PatternBitmaps s_patterns;
  return s_patterns;
}

// Gives the colour lookup the form of a plain function, so that it can be passed as a callback to
// GXMapSysColorTable.
DWORD SysColor(int nIndex) { return GXGetSysColorState()->GetColor(nIndex); }

}  // namespace

HBITMAP GXGetPatternBitmap(int nIndex) {
  // This lookup is also the range check for the array below: an index without rows must return
  // before it is used as a subscript.
  const BYTE* pRows = GXGetPatternRows(nIndex);
  if (pRows == nullptr)
    return nullptr;
  // Taken by reference so that the new handle lands in the cache. If creation fails the slot stays
  // null and the next call tries again. Callers must not delete the handle, since later calls
  // return the same one.
  HBITMAP& h = Patterns().bitmaps[nIndex];
  if (h == nullptr) {
    WORD scanLines[8];  // monochrome bitmaps take word-aligned scan lines
    // The pattern byte becomes the low byte of the word, which comes first in memory and holds the
    // eight visible pixels. The high byte is only padding.
    for (int i = 0; i < 8; ++i)
      scanLines[i] = pRows[i];
    h = ::CreateBitmap(8, 8, 1, 1, scanLines);
  }
  return h;
}

// The caller owns the returned bitmap and frees it with DeleteObject.
HBITMAP GXCreateSysColorBitmap(const BYTE* pBytes, DWORD nSize) {
  GXDIBLAYOUT layout;
  if (!GXGetDibLayout(pBytes, nSize, layout))
    return nullptr;
  // The header (whatever its size) and colour table are copied so that the colours can change.
  std::vector<BYTE> info(pBytes, pBytes + layout.nBitsOffset);
  // Only the copy is recoloured; the source bytes may be read-only resource memory.
  GXMapSysColorTable(info.data() + layout.nColorTableOffset, layout.nColors, &SysColor);
  const BITMAPINFO* pInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
  // A negative height marks a bitmap stored top row first. The target needs the positive size,
  // while the header keeps its sign so that StretchDIBits reads the rows in the right order.
  const LONG nHeight = layout.nHeight < 0 ? -layout.nHeight : layout.nHeight;
  // The bits must be all there for the rows the header promises.
  const uint64_t nStride = (((uint64_t)layout.nWidth * layout.nBitCount + 31) / 32) * 4;
  // Rows are padded to 32 bits: 10 pixels at 4 bits are 40 bits, which take two 32-bit units or 8
  // bytes. That formula holds only for uncompressed rows, hence the BI_RGB test. The sum is done
  // in 64 bits so that large dimensions do not wrap and pass the size test.
  if (layout.nBitCount == 0 || pInfo->bmiHeader.biCompression != BI_RGB ||
      (uint64_t)layout.nBitsOffset + nStride * (uint64_t)nHeight > nSize)
    return nullptr;
  HDC hScreen = ::GetDC(nullptr);
  // Made from the screen context, because a new memory context holds a monochrome bitmap and one
  // compatible with it would lose its colours.
  HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, layout.nWidth, nHeight);
  HDC hMem = ::CreateCompatibleDC(hScreen);
  ::ReleaseDC(nullptr, hScreen);
  // One of the two may have been created although the other failed, so each is released by itself.
  if (hBitmap == nullptr || hMem == nullptr) {
    if (hBitmap != nullptr)
      ::DeleteObject(hBitmap);
    if (hMem != nullptr)
      ::DeleteDC(hMem);
    return nullptr;
  }
  // The old bitmap has to go back before the context is deleted, since the result must not stay
  // selected when the caller receives it.
  HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
  ::StretchDIBits(hMem, 0, 0, layout.nWidth, nHeight, 0, 0, layout.nWidth, nHeight, pBytes + layout.nBitsOffset, pInfo,
                  DIB_RGB_COLORS, SRCCOPY);
  ::SelectObject(hMem, hOld);
  ::DeleteDC(hMem);
  return hBitmap;
}

// On failure hBitmap keeps its value. On success the handle it held is overwritten without being
// deleted, so freeing an earlier bitmap is up to the caller.
BOOL LoadSysColorBitmap(HBITMAP& hBitmap, LPCSTR pszResourceName) {
  // A null name means the module of the running executable, so the resource has to be linked into
  // that program.
  HMODULE hModule = ::GetModuleHandleA(nullptr);
  HRSRC hRsrc = ::FindResourceA(hModule, pszResourceName, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (hRsrc == nullptr)
    return FALSE;
  HGLOBAL hGlobal = ::LoadResource(hModule, hRsrc);
  // Locked resource memory belongs to the module and needs no unlocking or freeing.
  const BYTE* pBytes = hGlobal != nullptr ? static_cast<const BYTE*>(::LockResource(hGlobal)) : nullptr;
  if (pBytes == nullptr)
    return FALSE;
  HBITMAP h = GXCreateSysColorBitmap(pBytes, ::SizeofResource(hModule, hRsrc));
  if (h == nullptr)
    return FALSE;
  hBitmap = h;
  return TRUE;
}

// --- text, frames and decorations -----------------------------------------------------------------------

namespace {

// Measures in the device context's selected font.
class DcMeasurer : public CGXTextMeasurer {
 public:
  // The device context is borrowed, and its font must stay selected while the measurer is in use.
  explicit DcMeasurer(HDC hDC) : m_hDC(hDC) {}
  CSize GetTextExtent(LPCTSTR psz, int nLength) override {
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, psz, nLength, &size);
    return CSize(size.cx, size.cy);
  }
  GXTEXTMETRICS GetTextMetrics() override {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(m_hDC, &tm);
    GXTEXTMETRICS out;
    out.nHeight = tm.tmHeight;
    out.nExternalLeading = tm.tmExternalLeading;
    out.nAscent = tm.tmAscent;
    out.nAveCharWidth = tm.tmAveCharWidth;
    out.nMaxCharWidth = tm.tmMaxCharWidth;
    // The Windows flag is named the wrong way round: when TMPF_FIXED_PITCH is set, the font has
    // variable pitch.
    out.bVariablePitch = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
    return out;
  }
  BOOL IsRtlReading() override { return (::GetTextAlign(m_hDC) & TA_RTLREADING) != 0; }

 private:
  HDC m_hDC;
};

}  // namespace

void GXDrawTextLines(HDC hDC, LPCSTR psz, int nLength, const RECT& rect, UINT nFormat, const RECT* pClip,
                     int nOverflowMode) {
  if (psz == nullptr)
    return;
  DcMeasurer m(hDC);
  const CRect clip = pClip != nullptr ? CRect(*pClip) : CRect(rect);
  const BOOL bMetafile = ::GetObjectType(hDC) == OBJ_METADC || ::GetObjectType(hDC) == OBJ_ENHMETADC;
  for (const GXPLACEDLINE& line : GXPlaceTextLines(m, psz, nLength, CRect(rect), nFormat, &clip, nOverflowMode)) {
    // Lines that need no cutting are written directly, which spares them the save and restore
    // below and lets them reach a metafile.
    if (!line.bClipped) {
      ::TextOutA(hDC, line.x, line.y, line.sText, line.sText.GetLength());
      continue;
    }
    if (bMetafile)
      continue;
    // IntersectClipRect can only shrink the clip region. Restoring the saved state brings back the
    // caller's region, which would otherwise stay cut for all later drawing.
    const int nSaved = ::SaveDC(hDC);
    ::IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
    ::TextOutA(hDC, line.x, line.y, line.sText, line.sText.GetLength());
    ::RestoreDC(hDC, nSaved);
  }
}

void GXDrawTwoColorFrame(HDC hDC, int left, int top, int right, int bottom, int nWidth, COLORREF rgbTopLeft,
                         COLORREF rgbBottomRight) {
  if (nWidth < 1)
    return;
  const COLORREF old = ::GetBkColor(hDC);
  // Each strip sets its own background colour; the caller's colour is put back once, after the
  // last ring.
  auto strip = [hDC](int l, int t, int r, int b, COLORREF rgb) {
    const RECT rc{l, t, r, b};
    ::SetBkColor(hDC, rgb);
    ::ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &rc, "", 0, nullptr);
  };
  // The edges right and bottom are part of the frame. With left 10, right 20 and width 2, the
  // first ring uses columns 10 and 20 and the second 11 and 19.
  for (int i = 0; i < nWidth; ++i, ++left, ++top, --right, --bottom) {
    strip(left, top, right, top + 1, rgbTopLeft);
    strip(left, top, left + 1, bottom, rgbTopLeft);
    strip(left, bottom, right + 1, bottom + 1, rgbBottomRight);
    strip(right, top, right + 1, bottom, rgbBottomRight);
  }
  ::SetBkColor(hDC, old);
}

void GXDrawButtonEdge(HDC hDC, RECT& rect, BOOL bDrawFrame, BOOL bLook3d) {
  // Both steps work on the caller's rectangle, so with both flags set the sunken edge is drawn
  // inside what the frame left. With neither flag nothing is drawn and the rectangle stays as it
  // was.
  if (bDrawFrame)
    ::DrawEdge(hDC, &rect, bLook3d ? 12 : 3, bLook3d ? 0x600F : 0xA00F);
  if (bLook3d)
    ::DrawEdge(hDC, &rect, EDGE_SUNKEN, 0x200F);
}

void GXDrawCaptionCentered(HDC hDC, const RECT& rect, BOOL bFocusFrame, LPCSTR pszText, UINT nFormat) {
  ::SetBkMode(hDC, TRANSPARENT);
  // An empty text is measured as "--" for its height.
  const char* pszMeasure = pszText != nullptr && *pszText != 0 ? pszText : "--";
  // The measuring starts with the full width available, because a format with word breaks wraps at
  // that width and lets the height grow.
  RECT measured{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  ::DrawTextA(hDC, pszMeasure, -1, &measured, nFormat | DT_CALCRECT);
  // The margin is 3 pixels on each side. A 40 by 13 text in a 100 by 30 rectangle gives a box of
  // 46 by 19, placed 27 from the left and 5 from the top. The intersection below trims a box that
  // is larger than the rectangle.
  const int w = measured.right - measured.left + 6, h = measured.bottom - measured.top + 6;
  RECT r;
  r.left = rect.left + ((rect.right - rect.left) - w) / 2;
  r.top = rect.top + ((rect.bottom - rect.top) - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  ::IntersectRect(&r, &r, &rect);
  // A null text draws no caption, but the focus frame can still appear around the box measured
  // from "--".
  if (pszText != nullptr)
    GXDrawTextLines(hDC, pszText, -1, r, nFormat | GX_DT_CENTER, nullptr);
  if (bFocusFrame) {
    // This is the packed form that GXColorToRGB decodes, so the fills use the button-shadow colour
    // in force at the time.
    const DWORD kShadow = (DWORD)(254 - COLOR_BTNSHADOW) << 24;
    // Each line starts 2 pixels in and stops 2 pixels before the far edge, which leaves the
    // corners of the frame open.
    FillSolidRectXY(hDC, r.left + 2, r.top, r.right - r.left - 3, 1, kShadow);
    FillSolidRectXY(hDC, r.left + 2, r.bottom, r.right - r.left - 3, 1, kShadow);
    FillSolidRectXY(hDC, r.left, r.top + 2, 1, r.bottom - r.top - 3, kShadow);
    FillSolidRectXY(hDC, r.right, r.top + 2, 1, r.bottom - r.top - 3, kShadow);
  }
}

void GXInvertClippedRect(HDC hDC, const RECT& rect, const RECT& clip) {
  // An empty clip stands for no clip at all, so the whole rectangle is inverted. A second call
  // with the same rectangles restores the pixels.
  if (::IsRectEmpty(&clip)) {
    ::InvertRect(hDC, &rect);
    return;
  }
  RECT r;
  if (::IntersectRect(&r, &rect, &clip))
    ::InvertRect(hDC, &r);
}

HGLOBAL GXLoadBitmapResourceToGlobal(HINSTANCE hModule, LPCSTR pszName) {
  HRSRC hInfo = ::FindResourceA(hModule, pszName, MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (hInfo == nullptr)
    return nullptr;
  const DWORD nSize = ::SizeofResource(hModule, hInfo);
  HGLOBAL hRes = ::LoadResource(hModule, hInfo);
  const void* pBytes = hRes != nullptr ? ::LockResource(hRes) : nullptr;
  if (pBytes == nullptr || nSize == 0)
    return nullptr;
  // The copy belongs to the caller, who releases it with GlobalFree. Its colours are those of the
  // resource, without the mapping to button colours.
  HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nSize);
  if (hCopy == nullptr)
    return nullptr;
  if (void* p = ::GlobalLock(hCopy)) {
    memcpy(p, pBytes, nSize);
    ::GlobalUnlock(hCopy);
  }
  return hCopy;
}
