// The cell tip windows and the drawing of a packed DIB.
#include "GXCellTipWnd.h"

#include "GXDIBPool.h"

#include <cstring>

// Shows cell tips as pop-up windows and draws the bitmaps they carry. A tip window is created
// hidden with CreateTip, takes its content through its setters, and is then sized, shown and
// invalidated by MoveTo. The setters do not repaint, so new content appears with the paint that
// MoveTo asks for: WindowProc hands the client area to DrawTip of the derived class. Bitmap
// drawing splits by kind, a packed DIB going through its header and a bitmap object through a
// memory device context, but both take their rectangles from GXPlaceDib.
IMPLEMENT_DYNAMIC(CGXCellTipWnd, CWnd)
IMPLEMENT_DYNAMIC(CGXTextCellTipWnd, CGXCellTipWnd)
IMPLEMENT_DYNAMIC(CGXStaticBitmapCellTipWnd, CGXCellTipWnd)

namespace {

// The size of a packed DIB's colour table in bytes.
DWORD ColorTableSize(const BITMAPINFOHEADER& bih) {
  DWORD nColors = bih.biClrUsed;
  // A zero biClrUsed stands for the full palette up to 8 bits per pixel: 4 bits give 16 entries,
  // so 64 bytes. Deeper bitmaps have no table unless biClrUsed names one.
  if (nColors == 0 && bih.biBitCount <= 8)
    nColors = 1u << bih.biBitCount;
  DWORD nSize = nColors * sizeof(RGBQUAD);
  // The three colour masks follow a plain header only; longer headers contain them, so their size
  // is already in biSize.
  if (bih.biCompression == BI_BITFIELDS && bih.biSize == sizeof(BITMAPINFOHEADER))
    nSize += 3 * sizeof(DWORD);
  return nSize;
}

BOOL DrawPacked(HDC hDC, HGLOBAL hDIB, const CRect& rect, int nMode, UINT nFlags,
                const CRect* pSource) {
  const SIZE_T nBytes = ::GlobalSize(hDIB);
  const BYTE* p = static_cast<const BYTE*>(::GlobalLock(hDIB));
  if (p == nullptr)
    return FALSE;
  const BOOL bDone = GXDrawPackedDib(hDC, p, nBytes, rect, nMode, nFlags, pSource);
  ::GlobalUnlock(hDIB);
  return bDone;
}

BOOL DrawObject(HDC hDC, HBITMAP hBitmap, const CRect& rect, int nMode, UINT nFlags,
                const CRect* pSource) {
  BITMAP bm;
  if (::GetObjectA(hBitmap, sizeof bm, &bm) == 0)
    return FALSE;
  const GXDIBPLACEMENT place =
      GXPlaceDib(CSize(bm.bmWidth, bm.bmHeight), rect, nMode, nFlags, pSource);
  HDC hMem = ::CreateCompatibleDC(hDC);
  // The caller's bitmap is selected only for the copy and released before the memory context is
  // deleted, because a bitmap can be selected into one context at a time.
  HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
  ::SetStretchBltMode(hDC, COLORONCOLOR);
  const BOOL bDone = ::StretchBlt(hDC, place.dest.left, place.dest.top, place.dest.Width(),
                                  place.dest.Height(), hMem, place.source.left, place.source.top,
                                  place.source.Width(), place.source.Height(), SRCCOPY);
  ::SelectObject(hMem, hOld);
  ::DeleteDC(hMem);
  return bDone;
}

}  // namespace

BOOL GXDrawPackedDib(HDC hDC, const BYTE* p, SIZE_T nBytes, const CRect& rect, int nMode, UINT nFlags,
                     const CRect* pSource) {
  if (p == nullptr)
    return FALSE;
  BOOL bDone = FALSE;
  BITMAPINFOHEADER bih;
  if (nBytes >= sizeof bih) {
    std::memcpy(&bih, p, sizeof bih);
    // A negative height marks a top-down bitmap; placement works with the absolute value.
    const LONG nHeight = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    const DWORD nBitsOffset = bih.biSize + ColorTableSize(bih);
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which makes 8 DWORDs, so
    // 32 bytes.
    const DWORD nStride = ((DWORD)bih.biWidth * bih.biBitCount + 31) / 32 * 4;
    // The offset is compared with nBytes before the subtraction, which is unsigned and would wrap
    // otherwise. The row size is checked for BI_RGB alone, as run-length data has no fixed stride.
    if (bih.biSize >= sizeof bih && bih.biWidth > 0 && nHeight > 0 && bih.biBitCount > 0 &&
        nBitsOffset <= nBytes &&
        (bih.biCompression != BI_RGB || nStride * (SIZE_T)nHeight <= nBytes - nBitsOffset)) {
      const GXDIBPLACEMENT place =
          GXPlaceDib(CSize(bih.biWidth, nHeight), rect, nMode, nFlags, pSource);
      // The source's rows count from the bottom of a bottom-up bitmap.
      const int ySource = bih.biHeight > 0 ? nHeight - place.source.bottom : place.source.top;
      ::SetStretchBltMode(hDC, COLORONCOLOR);
      const int nLines = ::StretchDIBits(
          hDC, place.dest.left, place.dest.top, place.dest.Width(), place.dest.Height(),
          place.source.left, ySource, place.source.Width(), place.source.Height(), p + nBitsOffset,
          reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS, SRCCOPY);
      // Zero lines and GDI_ERROR both count as failure.
      bDone = nLines != 0 && nLines != (int)GDI_ERROR;
    }
  }
  return bDone;
}

BOOL GXDrawDib(HDC hDC, void* hDIB, int nKind, const CRect& rect, int nMode, UINT nFlags,
               const CRect* pSource) {
  if (hDIB == nullptr)
    return FALSE;
  // Every kind other than gxDibGlobal is drawn as a bitmap object.
  if (nKind == gxDibGlobal)
    return DrawPacked(hDC, static_cast<HGLOBAL>(hDIB), rect, nMode, nFlags, pSource);
  return DrawObject(hDC, static_cast<HBITMAP>(hDIB), rect, nMode, nFlags, pSource);
}

// --- the tip window ------------------------------------------------------------------------------

CGXCellTipWnd::CGXCellTipWnd() {
  m_hBackBrush = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
}

CGXCellTipWnd::~CGXCellTipWnd() {
  // The window goes before the brush that paints it.
  if (m_hWnd != nullptr)
    DestroyWindow();
  if (m_hBackBrush != nullptr)
    ::DeleteObject(m_hBackBrush);
}

BOOL CGXCellTipWnd::CreateTip(CWnd* pOwner) {
  LPCSTR pszClass = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursorA(nullptr, IDC_ARROW));
  // Without WS_VISIBLE and with an empty rectangle the window stays hidden until MoveTo. WS_POPUP
  // has no border, so the client area later equals the rectangle given there.
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, pszClass, "", WS_POPUP, 0, 0, 0, 0,
                  AfxSafeHwnd(pOwner), nullptr);
}

void CGXCellTipWnd::MoveTo(const CRect& rectScreen) {
  ::SetWindowPos(m_hWnd, nullptr, rectScreen.left, rectScreen.top, rectScreen.Width(),
                 rectScreen.Height(), GX_TIP_SWP_FLAGS);
  // A tip that keeps its size keeps its pixels: the new content must be painted.
  Invalidate(FALSE);
}

void CGXCellTipWnd::FrameTip(HDC hDC, const CRect& rectClient) {
  ::FrameRect(hDC, &rectClient, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

LRESULT CGXCellTipWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(m_hWnd, &ps);
      CRect rect;
      GetClientRect(&rect);
      DrawTip(hDC, rect);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    // Reported as erased without drawing, since DrawTip fills the background itself and a separate
    // erase would flicker.
    case WM_ERASEBKGND:
      return 1;
    // A click on the tip leaves the activation where it is.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// --- text tips -----------------------------------------------------------------------------------

CGXTextCellTipWnd::~CGXTextCellTipWnd() {
  if (m_hFont != nullptr)
    ::DeleteObject(m_hFont);
}

void CGXTextCellTipWnd::SetFont(const CGXFont& font, int nZoom) {
  m_font = font;
  // The old font can be deleted here because DrawTip does not leave it selected in a device
  // context.
  if (m_hFont != nullptr)
    ::DeleteObject(m_hFont);
  const GXLOGFONT lf = m_font.GetLogFontZoomed(nZoom);
  LOGFONTA l;
  static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
  // The assertion compares sizes only, so the fields of both structures must also keep the same
  // order.
  std::memcpy(&l, &lf, sizeof l);
  m_hFont = ::CreateFontIndirectA(&l);
}

void CGXTextCellTipWnd::DrawTip(HDC hDC, const CRect& rectClient) {
  ::FillRect(hDC, &rectClient, m_hBackBrush);
  // Before SetFont is called the text is drawn in whatever font the context holds, and nothing has
  // to be restored.
  HGDIOBJ hOld = m_hFont != nullptr ? ::SelectObject(hDC, m_hFont) : nullptr;
  const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
  const COLORREF rgbOld = ::SetTextColor(hDC, ::GetSysColor(COLOR_INFOTEXT));
  // DrawTextA takes a writable rectangle, so it gets a copy and m_rectText stays as it was set.
  RECT rectText = m_rectText;
  ::DrawTextA(hDC, m_sText, m_sText.GetLength(), &rectText, DT_NOPREFIX | DT_NOCLIP);
  ::SetTextColor(hDC, rgbOld);
  ::SetBkMode(hDC, nOldMode);
  if (hOld != nullptr)
    ::SelectObject(hDC, hOld);
  // The frame comes last so that text drawn with DT_NOCLIP cannot cover it.
  FrameTip(hDC, rectClient);
}

// --- bitmap tips ---------------------------------------------------------------------------------

void CGXStaticBitmapCellTipWnd::DrawTip(HDC hDC, const CRect& rectClient) {
  if (m_hDIB == nullptr)
    return;
  ::FillRect(hDC, &rectClient, m_hBackBrush);
  // The result is not used: a bitmap that cannot be drawn still leaves the background and the
  // frame.
  GXDrawDib(hDC, m_hDIB, m_nKind, m_rectBitmap, GX_DIB_UNSCALED, m_nAlign);
  FrameTip(hDC, rectClient);
}
