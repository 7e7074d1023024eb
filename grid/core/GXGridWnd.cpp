// The grid window and its device-context surface.
#include "GXGridWnd.h"

#include "GXCellTipWnd.h"
#include "GXGridState.h"
#include "GXPlugin.h"

#include <cstring>

// --- surface ----------------------------------------------------------------------------------------

CGXGdiSurface::CGXGdiSurface(HDC hDC, CGXGridWnd* pGrid) : m_hDC(hDC), m_pGrid(pGrid) {
  // Text is drawn without a background box, so it doesn't paint over fills already made. The old
  // mode is kept because the DC belongs to the caller and gets it back in the destructor.
  m_nOldBkMode = ::SetBkMode(m_hDC, TRANSPARENT);
}

// A surface without a grid keeps its fonts in the caller's map. SelectFont adds handles to that
// map and the surface doesn't delete them, so the map's owner must do so, after this surface is
// gone.
CGXGdiSurface::CGXGdiSurface(HDC hDC, std::map<std::string, HFONT>* pFonts) : m_hDC(hDC), m_pFonts(pFonts) {
  m_nOldBkMode = ::SetBkMode(m_hDC, TRANSPARENT);
}

// Undoes each change on the DC. The font goes first, so that fonts selected here are free to be
// deleted by whoever holds them.
CGXGdiSurface::~CGXGdiSurface() {
  RestoreFont();
  ::SetBkMode(m_hDC, m_nOldBkMode);
  // The flag is tested, not the handle: with a null handle SelectClipRgn removes the clip, which
  // is right when the DC had none at the start.
  if (m_bClipSaved)
    ::SelectClipRgn(m_hDC, m_hSavedClip);
  if (m_hSavedClip != nullptr)
    ::DeleteObject(m_hSavedClip);
}

// Sets the clip to the DC's first clip cut down by the rectangle. Every call starts again from the
// saved region, so a second rectangle replaces the first instead of meeting it. Null brings back
// the first clip alone.
void CGXGdiSurface::SetClipRect(const CRect* pRect) {
  if (!m_bClipSaved) {
    m_hSavedClip = ::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 only when the DC has a clip region. For 0 (none) or -1 (error) the
    // empty region made above must go, since selecting it would clip away all drawing.
    if (m_hSavedClip != nullptr && ::GetClipRgn(m_hDC, m_hSavedClip) != 1) {
      ::DeleteObject(m_hSavedClip);
      m_hSavedClip = nullptr;
    }
    m_bClipSaved = TRUE;
  }
  ::SelectClipRgn(m_hDC, m_hSavedClip);
  // IntersectClipRect takes logical coordinates, so the rectangle follows the moved viewport
  // origin of an off-screen DC, while the saved region stays in device units.
  if (pRect != nullptr)
    ::IntersectClipRect(m_hDC, pRect->left, pRect->top, pRect->right, pRect->bottom);
}

// Puts back the font the DC came with. Clearing m_hOldFont makes the next SelectFont save it
// afresh, and the measured metrics no longer apply.
void CGXGdiSurface::RestoreFont() {
  if (m_hOldFont != nullptr)
    ::SelectObject(m_hDC, m_hOldFont);
  m_hOldFont = nullptr;
  m_bMetricsValid = FALSE;
}

CSize CGXGdiSurface::GetTextExtent(LPCTSTR psz, int nLength) {
  SIZE size{0, 0};
  // An empty text has no width but still takes the height of one line in the selected font. The
  // length counts bytes, as the ANSI call does.
  if (nLength > 0)
    ::GetTextExtentPoint32A(m_hDC, psz, nLength, &size);
  else
    size.cy = GetTextMetrics().nHeight;
  return CSize(size.cx, size.cy);
}

GXTEXTMETRICS CGXGdiSurface::GetTextMetrics() {
  // The metrics are read once for each selected font. SelectFont and RestoreFont clear the flag,
  // and any new code that changes the DC's font has to do the same.
  if (!m_bMetricsValid) {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(m_hDC, &tm);
    m_metrics.nHeight = tm.tmHeight;
    m_metrics.nExternalLeading = tm.tmExternalLeading;
    m_metrics.nAscent = tm.tmAscent;
    m_metrics.nAveCharWidth = tm.tmAveCharWidth;
    m_metrics.nMaxCharWidth = tm.tmMaxCharWidth;
    // The pitch bit set means a variable-pitch font.
    m_metrics.bVariablePitch = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
    m_bMetricsValid = TRUE;
  }
  return m_metrics;
}

BOOL CGXGdiSurface::DrawDib(void* hDIB, int nKind, const CRect& rect, int nMode, UINT nFlags) {
  return GXDrawDib(m_hDC, hDIB, nKind, rect, nMode, nFlags);
}

BOOL CGXGdiSurface::DrawPackedDib(const BYTE* pBytes, DWORD nSize, const CRect& source, const CRect& dest) {
  return GXDrawPackedDib(m_hDC, pBytes, nSize, dest, GX_DIB_STRETCHED, 0, &source);
}

// Changes only the reading-order bit and leaves the other alignment bits of the DC as they are.
void CGXGdiSurface::SetRtlReading(BOOL bRtl) {
  const UINT nAlign = ::GetTextAlign(m_hDC);
  ::SetTextAlign(m_hDC, bRtl ? (nAlign | TA_RTLREADING) : (nAlign & ~(UINT)TA_RTLREADING));
}

BOOL CGXGdiSurface::IsRtlReading() { return (::GetTextAlign(m_hDC) & TA_RTLREADING) != 0; }

// An opaque text call without characters fills the rectangle in the background colour, so no brush
// has to be made. The mask drops the top byte, which GDI would read as a kind of colour (palette
// index and so on), not as part of the RGB value.
void CGXGdiSurface::FillRect(const CRect& rect, DWORD rgb) {
  if (rect.IsRectEmpty())
    return;
  const COLORREF old = ::SetBkColor(m_hDC, rgb & 0xFFFFFF);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CGXGdiSurface::InvertRect(const CRect& rect) {
  if (!rect.IsRectEmpty())
    ::InvertRect(m_hDC, &rect);
}

void CGXGdiSurface::DrawEllipse(const CRect& rect, DWORD rgbPen, DWORD rgbFill) {
  if (rect.IsRectEmpty())
    return;
  // The stock pen and brush when the colours are theirs, as the cells ask for black and white.
  HPEN hPen = (rgbPen & 0xFFFFFF) == 0 ? nullptr : ::CreatePen(PS_SOLID, 1, rgbPen & 0xFFFFFF);
  // A null handle means that a stock object is used: black for 0x000000, white for 0xFFFFFF. A
  // brush that can't be created therefore ends as white, and a pen as black.
  HBRUSH hBrush = (rgbFill & 0xFFFFFF) == 0xFFFFFF || (rgbFill & 0xFFFFFF) == 0
                      ? nullptr
                      : ::CreateSolidBrush(rgbFill & 0xFFFFFF);
  HGDIOBJ hOldPen = ::SelectObject(m_hDC, hPen != nullptr ? (HGDIOBJ)hPen : ::GetStockObject(BLACK_PEN));
  HGDIOBJ hOldBrush =
      ::SelectObject(m_hDC, hBrush != nullptr ? (HGDIOBJ)hBrush
                            : ::GetStockObject((rgbFill & 0xFFFFFF) == 0 ? BLACK_BRUSH : WHITE_BRUSH));
  ::Ellipse(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
  ::SelectObject(m_hDC, hOldBrush);
  ::SelectObject(m_hDC, hOldPen);
  // Only objects created here are deleted, and only after the old ones are selected again, because
  // GDI doesn't delete a pen or brush that is still selected.
  if (hBrush != nullptr)
    ::DeleteObject(hBrush);
  if (hPen != nullptr)
    ::DeleteObject(hPen);
}

void CGXGdiSurface::DrawFocusRect(const CRect& rect) {
  if (!rect.IsRectEmpty())
    ::DrawFocusRect(m_hDC, &rect);
}

// The text is cut at the given rectangle on top of the DC's own clip, and only the text colour is
// changed and put back.
void CGXGdiSurface::DrawTextLine(int x, int y, LPCTSTR psz, int nLength, DWORD rgb, const CRect& clip) {
  if (nLength <= 0)
    return;
  const COLORREF old = ::SetTextColor(m_hDC, rgb & 0xFFFFFF);
  ::ExtTextOutA(m_hDC, x, y, ETO_CLIPPED, &clip, psz, (UINT)nLength, nullptr);
  ::SetTextColor(m_hDC, old);
}

// Takes the font from the grid when there is one, else from the map, where it is made on first
// use. If neither gives a font, the one selected before stays in force along with its metrics.
void CGXGdiSurface::SelectFont(const CGXFont& font, int nZoom) {
  HFONT hFont = nullptr;
  if (m_pGrid != nullptr) {
    hFont = m_pGrid->LookupFont(font, nZoom);
  } else if (m_pFonts != nullptr) {
    const GXLOGFONT lf = font.GetLogFontZoomed(nZoom);
    // The key is the raw bytes of the zoomed font description, so equal descriptions share one
    // handle and a zoom that changes the height gets another. The lookup adds a null entry for a
    // new key, and if creation fails that null makes the next call try again.
    HFONT& hMade = (*m_pFonts)[std::string(reinterpret_cast<const char*>(&lf), sizeof lf)];
    if (hMade == nullptr) {
      LOGFONTA l;
      static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
      std::memcpy(&l, &lf, sizeof l);
      hMade = ::CreateFontIndirectA(&l);
    }
    hFont = hMade;
  }
  if (hFont == nullptr)
    return;
  HGDIOBJ hOld = ::SelectObject(m_hDC, hFont);
  // Only the first replaced font is kept. With S in the DC, selecting A saves S; selecting B then
  // returns A, which is ignored, so RestoreFont goes back to S and not to A.
  if (m_hOldFont == nullptr)
    m_hOldFont = hOld;
  m_bMetricsValid = FALSE;
}

// --- window -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGXGridWnd, CWnd)

CGXGridWnd::CGXGridWnd() : CGXGridCore(nullptr, nullptr, FALSE) { m_pGridWnd = this; }

CGXGridWnd::~CGXGridWnd() {
  // The order matters from here on: the measuring surface restores the font and clip of its DC
  // when deleted, so it goes before that DC, and the shared GDI objects are freed last, when the
  // measuring DC no longer holds one.
  FreeCellTip();
  // The grid owns the plug-ins in this array. The auto-scroll plug-in is among them, so it must
  // not be deleted through m_pAutoScrollPlugin as well.
  for (int i = 0; i < m_plugins.GetSize(); ++i)
    delete static_cast<CGXPluginComponent*>(m_plugins[i]);
  m_plugins.RemoveAll();
  delete m_pMeasureSurface;
  m_pMeasureSurface = nullptr;
  if (m_hMeasureDC != nullptr)
    ::DeleteDC(m_hMeasureDC);
  m_hMeasureDC = nullptr;
  ReleaseGridDC();
  FreeGdiObjects();
}

void CGXGridWnd::SetUpGrid() {
  WNDCLASSA wc;
  // The window class has to be registered for the executable's module; without it the set-up stops
  // with an exception before anything is changed.
  if (!::GetClassInfoA(::GetModuleHandleA(nullptr), "GXWND", &wc))
    AfxThrowNotSupportedException();
  const DWORD dwStyle = GetStyle();
  // The scroll styles that the window has at this moment choose the mode of each bar, so they must
  // be set before this call.
  SetScrollBarMode(GX_SBVERT, (dwStyle & WS_VSCROLL) ? 10 : 0, FALSE);
  SetScrollBarMode(GX_SBHORZ, (dwStyle & WS_HSCROLL) ? 10 : 0, FALSE);
  InitialSetUp();
  // Every grid window scrolls by the plug-in while the user drags or holds a key past its edge.
  if (m_hWnd != nullptr)
    AttachAutoScrollPlugin();
}

void CGXGridWnd::DrawGrid(HDC hDC, const CRect& clip) {
  // The DC in use is kept and put back, so a draw started inside another one leaves the outer draw
  // with its own DC.
  const HDC hOuter = m_hPaintDC;
  m_hPaintDC = hDC;
  PrepareDeviceContext(hDC, nullptr);
  {
    // The surface lives in its own block so that its destructor restores the DC before m_hPaintDC
    // changes back.
    CGXGdiSurface surface(hDC, this);
    OnGridDraw(surface, clip);
  }
  m_hPaintDC = hOuter;
}

BOOL CGXGridWnd::DrawGridOffScreen(HDC hDC, const CRect& clip) {
  // A bitmap of the box asked for only; its origin is moved so that the drawing keeps the
  // window's coordinates, and the brush origin so that patterns meet those drawn on the window.
  if (clip.Width() <= 0 || clip.Height() <= 0)
    return FALSE;
  // Frees whatever was made on every way out, in the order GDI needs: the bitmap is selected out,
  // then deleted, then the DC goes.
  struct OffScreen {
    HDC hMem = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ hOld = nullptr;
    ~OffScreen() {
      if (hOld != nullptr)
        ::SelectObject(hMem, hOld);
      if (hBitmap != nullptr)
        ::DeleteObject(hBitmap);
      if (hMem != nullptr)
        ::DeleteDC(hMem);
    }
  } off;
  off.hMem = ::CreateCompatibleDC(hDC);
  if (off.hMem == nullptr)
    return FALSE;
  off.hBitmap = ::CreateCompatibleBitmap(hDC, clip.Width(), clip.Height());
  if (off.hBitmap == nullptr)
    return FALSE;
  // For a box at left 100, top 50 the viewport origin becomes (-100, -50), so window point (100,
  // 50) lands on bitmap point (0, 0). The brush origin must lie in 0 to 7: -100 % 8 is -4 in C++,
  // and adding 8 gives 4; for -50 it is -2, giving 6. The last % 8 turns a sum of 8 back into 0.
  off.hOld = ::SelectObject(off.hMem, off.hBitmap);
  ::SetViewportOrgEx(off.hMem, -clip.left, -clip.top, nullptr);
  ::SetBrushOrgEx(off.hMem, ((-clip.left) % 8 + 8) % 8, ((-clip.top) % 8 + 8) % 8, nullptr);
  DrawGrid(off.hMem, clip);
  // Cells a changed-cells paint did not draw keep the window's pixels.
  for (const CRect& cell : m_skippedCells)
    ::ExcludeClipRect(hDC, cell.left, cell.top, cell.right, cell.bottom);
  // The list holds for one paint only. Left in place, it would keep the next paint from updating
  // those cells.
  m_skippedCells.clear();
  ::BitBlt(hDC, clip.left, clip.top, clip.Width(), clip.Height(), off.hMem, clip.left, clip.top, SRCCOPY);
  return TRUE;
}

// This is the last call MFC makes for a destroyed window, so the object may end here. Nothing may
// touch a member after the delete.
void CGXGridWnd::PostNcDestroy() {
  if (m_bAutoDelete)
    delete this;
}

// Takes ownership: the destructor deletes the plug-in, so it must come from new. Plug-ins are
// offered messages in the order they are added.
void CGXGridWnd::AddPluginComponent(CGXPluginComponent* pPlugin) {
  if (pPlugin == nullptr)
    return;
  m_plugins.Add(pPlugin);
  pPlugin->PlugIn(this);
}

// Works once for a grid; the pointer serves as the guard, so a repeated set-up doesn't add a
// second plug-in.
void CGXGridWnd::AttachAutoScrollPlugin() {
  if (m_pAutoScrollPlugin != nullptr)
    return;
  m_pAutoScrollPlugin = new CGXAutoScrollPlugin(this);
  AddPluginComponent(m_pAutoScrollPlugin);
}

namespace {

// Where the reflected forms of messages sent to a parent start.
const UINT kReflectBase = 0x2000;

}  // namespace

// Plug-ins may take a message before the grid sees it. A case that returns ends the handling; a
// case that breaks passes the message on to MFC at the bottom. Cases that need the default action
// first call Default() and return its result, since breaking would run that action twice.
LRESULT CGXGridWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LONG_PTR nPluginResult = 0;
  if (RoutePluginMessage(message, wParam, lParam, nPluginResult))
    return nPluginResult;
  switch (message) {
    case WM_ERASEBKGND:
      // Claims that the background is erased, so the window is not cleared before each paint,
      // which would flicker.
      return 1;
    case WM_CREATE: {
      const LRESULT r = Default();
      // Only a grid attached to a window made elsewhere sets itself up here. A grid object without
      // m_bAutoDelete must be set up by its owner before the first paint, which throws otherwise.
      if (m_bAutoDelete && !IsInitialized())
        SetUpGrid();
      return r;
    }
    case WM_PAINT: {
      if (!IsInitialized()) {
        ::ValidateRect(m_hWnd, nullptr);  // painted again only after the set-up
        AfxThrowNotSupportedException();
      }
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(m_hWnd, &ps);
      // The direct draw is also the fallback when the off-screen bitmap can't be made or the paint
      // box is empty.
      if (GetDrawMode() != 1 || !DrawGridOffScreen(hDC, CRect(ps.rcPaint)))
        DrawGrid(hDC, CRect(ps.rcPaint));
      // DrawGridOffScreen clears the list itself; this covers the paints that went straight to the
      // window.
      m_skippedCells.clear();
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      // Only a press takes the tip away here; releases and characters leave it alone.
      if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        HideCellTip();
      if (IsInitialized() && DispatchGridKeys(message, (UINT)wParam, LOWORD(lParam), HIWORD(lParam)))
        return 0;
      break;
    case WM_LBUTTONDOWN: {
      HideCellTip();
      HWND hFocus = ::GetFocus();
      // The focus is left alone when a child window of the grid has it, so a cell's edit window
      // doesn't lose it before the grid has handled the click.
      if (hFocus != m_hWnd && !::IsChild(m_hWnd, hFocus))
        ::SetFocus(m_hWnd);
      // The casts to short keep the sign. With the mouse captured, a point left of the window has
      // a negative x, and -5 would otherwise arrive as 65531.
      if (IsInitialized() && HandleLeftButtonDown((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam))))
        return 0;
      break;
    }
    case WM_MOUSELEAVE:
      HideCellTip();
      break;
    case WM_MOUSEMOVE:
      if (IsInitialized())
        UpdateCellTip((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
      if (IsInitialized() && HandleMouseMove((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam))))
        return 0;
      break;
    case WM_LBUTTONUP:
      if (IsInitialized() && HandleLeftButtonUp((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam))))
        return 0;
      break;
    case WM_LBUTTONDBLCLK:
      if (IsInitialized() && HandleLeftButtonDblClk((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam))))
        return 0;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      if (!IsInitialized())
        break;
      HideCellTip();
      const UINT nFlags = (UINT)wParam;
      const CPoint point((short)LOWORD(lParam), (short)HIWORD(lParam));
      BOOL bDone;
      if (message == WM_MBUTTONDOWN)
        bDone = HandleMiddleButtonDown(nFlags, point);
      else if (message == WM_MBUTTONUP)
        bDone = HandleMiddleButtonUp(nFlags, point);
      else if (message == WM_MBUTTONDBLCLK)
        bDone = HandleMiddleButtonDoubleClick(nFlags, point);
      else if (message == WM_RBUTTONDOWN)
        bDone = HandleRightButtonDown(nFlags, point);
      else if (message == WM_RBUTTONUP)
        bDone = HandleRightButtonUp(nFlags, point);
      else
        bDone = HandleRightButtonDoubleClick(nFlags, point);
      // An unhandled click goes on to the default procedure, which for a right-button release
      // creates the WM_CONTEXTMENU message.
      if (bDone)
        return 0;
      break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      if (!IsInitialized())
        break;
      HideCellTip();
      UINT nPos = HIWORD(wParam);
      // The message carries only 16 bits of the thumb's place; the bar itself has all of it.
      GXSCROLLINFO si;
      si.fMask = GX_SIF_TRACKPOS;
      // Row 70000 would come in the message as 4464 (70000 - 65536), so the position is read from
      // the bar during a drag. If that fails, the 16-bit value stays.
      if (LOWORD(wParam) == SB_THUMBTRACK && WndGetScrollInfo(message == WM_VSCROLL ? GX_SBVERT : GX_SBHORZ, si))
        nPos = (UINT)si.nTrackPos;
      const BOOL bDone = message == WM_VSCROLL ? HandleVerticalScroll(LOWORD(wParam), nPos)
                                               : HandleHorizontalScroll(LOWORD(wParam), nPos);
      if (bDone)
        return 0;
      break;
    }
    case WM_SIZE: {
      LRESULT r = Default();
      if (IsInitialized())
        HandleSize((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      return r;
    }
    case WM_GETDLGCODE:
      return HandleGetDlgCode((UINT)Default());
    case WM_SETFOCUS: {
      LRESULT r = Default();
      if (IsInitialized())
        HandleSetFocus();
      return r;
    }
    case WM_KILLFOCUS: {
      HideCellTip();
      LRESULT r = Default();
      HWND hNew = reinterpret_cast<HWND>(wParam);
      // Focus that moves to one of the grid's own child windows is reported as staying inside. A
      // null new window gives FALSE.
      if (IsInitialized())
        HandleKillFocus(hNew == m_hWnd || ::IsChild(m_hWnd, hNew));
      return r;
    }
    case WM_TIMER:
      if (IsInitialized() && HandleTimer(wParam))
        return 0;
      break;
    case WM_DESTROY:
      // The tip is freed while the window still exists. The destructor calls this again, so it
      // must stand being run twice.
      FreeCellTip();
      if (CloseOwnedFindDialog())
        return 0;
      break;
    case WM_SHOWWINDOW: {
      const LRESULT r = Default();
      if (IsInitialized())
        HandleShowWindow((BOOL)wParam, (UINT)lParam);
      return r;
    }
    case WM_MOUSEACTIVATE: {
      int nResult = 0;
      if (IsInitialized() &&
          HandleMouseActivate(reinterpret_cast<void*>(wParam), LOWORD(lParam), HIWORD(lParam), nResult))
        return nResult;
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (IsInitialized()) {
        // The difference is the control type in CTLCOLOR_ numbering: 0 for a message box, 1 for an
        // edit, up to 6 for a static. A null brush leaves the colours to the default handling.
        if (void* hBrush = HandleCtlColor(reinterpret_cast<void*>(wParam), reinterpret_cast<void*>(lParam),
                                          message - WM_CTLCOLORMSGBOX))
          return reinterpret_cast<LRESULT>(hBrush);
      }
      break;
    case WM_CANCELMODE:
      HandleCancelMode();
      break;
    case WM_SYSCOLORCHANGE:
      HandleSysColorChange();
      Invalidate();
      break;
    case WM_SETTINGCHANGE:
      HandleSettingChange((LPCTSTR)lParam);
      break;
    case WM_USER + 912:
      return (LRESULT)GetParamOptionWord();
    case WM_USER + 913:
      RefreshParamText(wParam);
      return 0;
    case WM_USER + 914:
      // The answer is turned round: 0 means that the current cell is valid, 1 that it is not.
      return CheckCurrentCellValid((BOOL)wParam) ? 0 : 1;
    case WM_USER + 931:
      ::SetFocus(m_hWnd);
      MoveToRecord((int)wParam, (ROWCOL)lParam);
      return 0;
    // A wParam of 0 marks a menu item, which has no child window and goes on to the default
    // handling.
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // The owner-drawn windows of the cell controls draw and measure their own items: the message
      // goes back to the child window as its reflected form.
      if (HWND hChild = wParam != 0 ? ::GetDlgItem(m_hWnd, (int)wParam) : nullptr) {
        ::SendMessageA(hChild, kReflectBase + message, wParam, lParam);
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      // A cell window's notifications (a rich edit cell's requested size) go back to it reflected.
      const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
      // Only direct children get their notification back, and the sender receives the child's own
      // answer.
      if (pHdr != nullptr && pHdr->hwndFrom != nullptr && ::GetParent(pHdr->hwndFrom) == m_hWnd)
        return ::SendMessageA(pHdr->hwndFrom, kReflectBase + message, wParam, lParam);
      break;
    }
    case WM_USER + 971:
      m_bSizeLock = wParam != 0;
      if (!m_bSizeLock)
        Invalidate();
      return 0;
    case WM_SETCURSOR:
      if (IsInitialized() &&
          HandleSetCursor(reinterpret_cast<HWND>(wParam) == m_hWnd, LOWORD(lParam), HIWORD(lParam))) {
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
        UpdateCursor(CPoint(pt.x, pt.y));
        // TRUE ends the search for a cursor; without it the default handling would put the class
        // cursor over the one just chosen.
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CGXGridWnd::WndGetClientRect(CRect& rect) const {
  if (m_hWnd == nullptr) {
    CGXGridCore::WndGetClientRect(rect);
    return;
  }
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  rect = r;
}

BOOL CGXGridWnd::WndIsVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }

// The setters with a version in the core call that first and then change the real window, if there
// is one. A null rectangle invalidates the whole client area.
void CGXGridWnd::WndInvalidateRect(const CRect* pRect, BOOL bErase) {
  CGXGridCore::WndInvalidateRect(pRect, bErase);
  if (m_hWnd != nullptr)
    ::InvalidateRect(m_hWnd, pRect, bErase);
}

void CGXGridWnd::WndUpdateWindow() {
  if (m_hWnd != nullptr)
    ::UpdateWindow(m_hWnd);
}

// The same rectangle is both what moves and the clip, so no pixels are carried outside it. Child
// windows move along, and the uncovered strip is invalidated for a later paint.
void CGXGridWnd::WndScrollWindow(int dx, int dy, const CRect& rect) {
  if (m_hWnd == nullptr)
    return;
  ::ScrollWindowEx(m_hWnd, dx, dy, &rect, &rect, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

namespace {

// Where a bar of the grid lives: a scroll bar that the grid shares with its parent when it names
// one, else the grid window's own bar.
struct BarPlace {
  HWND hWnd;
  int nType;
};

BarPlace PlaceOf(const CGXGridWnd& grid, int nBar) {
  if (HWND hShared = static_cast<HWND>(grid.GetScrollBarCtrl(nBar)))
    return {hShared, SB_CTL};
  // Every value other than GX_SBVERT counts as the horizontal bar here, so callers must name one
  // bar and not GX_SBBOTH.
  return {grid.m_hWnd, nBar == GX_SBVERT ? SB_VERT : SB_HORZ};
}

}  // namespace

BOOL CGXGridWnd::WndGetScrollInfo(int nBar, GXSCROLLINFO& info) const {
  if (m_hWnd == nullptr)
    return CGXGridCore::WndGetScrollInfo(nBar, info);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // The mask bits are handed over unchanged, so the grid's GX_SIF_ values have to equal the
  // platform's SIF_ values.
  si.fMask = info.fMask & SIF_ALL;
  const BarPlace at = PlaceOf(*this, nBar);
  if (!::GetScrollInfo(at.hWnd, at.nType, &si))
    return FALSE;
  // Only the fields asked for are written. The others, and all of them when the call fails, keep
  // what the caller had.
  if (si.fMask & SIF_RANGE) {
    info.nMin = si.nMin;
    info.nMax = si.nMax;
  }
  if (si.fMask & SIF_PAGE)
    info.nPage = si.nPage;
  if (si.fMask & SIF_POS)
    info.nPos = si.nPos;
  if (si.fMask & SIF_TRACKPOS)
    info.nTrackPos = si.nTrackPos;
  return TRUE;
}

BOOL CGXGridWnd::WndSetScrollInfo(int nBar, const GXSCROLLINFO& info, BOOL bRedraw) {
  CGXGridCore::WndSetScrollInfo(nBar, info, bRedraw);
  if (m_hWnd == nullptr)
    return TRUE;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // The tracking position can only be read, so its bit is dropped. Windows ignores the fields
  // whose bit is not set, although all are copied.
  si.fMask = info.fMask & (SIF_RANGE | SIF_PAGE | SIF_POS);
  si.nMin = info.nMin;
  si.nMax = info.nMax;
  si.nPage = info.nPage;
  si.nPos = info.nPos;
  const BarPlace at = PlaceOf(*this, nBar);
  ::SetScrollInfo(at.hWnd, at.nType, &si, bRedraw);
  return TRUE;
}

void CGXGridWnd::WndSetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) {
  CGXGridCore::WndSetScrollRange(nBar, nMin, nMax, bRedraw);
  if (m_hWnd == nullptr)
    return;
  const BarPlace at = PlaceOf(*this, nBar);
  ::SetScrollRange(at.hWnd, at.nType, nMin, nMax, bRedraw);
}

void CGXGridWnd::WndGetScrollRange(int nBar, int& nMin, int& nMax) const {
  if (m_hWnd == nullptr) {
    CGXGridCore::WndGetScrollRange(nBar, nMin, nMax);
    return;
  }
  nMin = nMax = 0;
  const BarPlace at = PlaceOf(*this, nBar);
  ::GetScrollRange(at.hWnd, at.nType, &nMin, &nMax);
}

void CGXGridWnd::WndSetScrollPos(int nBar, int nPos, BOOL bRedraw) {
  CGXGridCore::WndSetScrollPos(nBar, nPos, bRedraw);
  if (m_hWnd == nullptr)
    return;
  const BarPlace at = PlaceOf(*this, nBar);
  ::SetScrollPos(at.hWnd, at.nType, nPos, bRedraw);
}

int CGXGridWnd::WndGetScrollPos(int nBar) const {
  if (m_hWnd == nullptr)
    return CGXGridCore::WndGetScrollPos(nBar);
  const BarPlace at = PlaceOf(*this, nBar);
  return ::GetScrollPos(at.hWnd, at.nType);
}

void CGXGridWnd::WndShowScrollBar(int nBar, BOOL bShow) {
  CGXGridCore::WndShowScrollBar(nBar, bShow);
  if (m_hWnd == nullptr)
    return;
  const DWORD dwStyle = GetStyle();
  const int nWin = nBar == GX_SBBOTH ? SB_BOTH : nBar == GX_SBVERT ? SB_VERT : SB_HORZ;
  // For both bars the test looks at the pair: with only WS_VSCROLL set, showing both still makes
  // the call because one bit is missing, and so does hiding both because one bit is there. Only
  // the window's own bars are switched, not a shared one.
  const DWORD dwBits = nBar == GX_SBBOTH ? (WS_VSCROLL | WS_HSCROLL) : nBar == GX_SBVERT ? WS_VSCROLL : WS_HSCROLL;
  // Only a change is made, so that showing a bar does not send sizes back and forth.
  if (bShow ? (dwStyle & dwBits) != dwBits : (dwStyle & dwBits) != 0)
    ::ShowScrollBar(m_hWnd, nWin, bShow);
}

BOOL CGXGridWnd::WndHasFocus() const {
  if (m_hWnd == nullptr)
    return CGXGridCore::WndHasFocus();
  const HWND hFocus = ::GetFocus();
  return hFocus != nullptr && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus));
}

void CGXGridWnd::WndSetFocus() {
  if (m_hWnd != nullptr && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
    ::SetFocus(m_hWnd);
}

// Throws away the keys waiting for the focused window, if that is the grid or one of its children.
// They are removed without being dispatched, so typed-ahead input is lost; other messages stay in
// the queue.
void CGXGridWnd::WndDrainKeyboardMessages() {
  HWND hFocus = ::GetFocus();
  if (hFocus == nullptr || (hFocus != m_hWnd && !::IsChild(m_hWnd, hFocus)))
    return;
  MSG msg;
  while (::PeekMessageA(&msg, hFocus, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
}

int CGXGridWnd::WndMessageBox(LPCTSTR pszText) {
  CGXGridCore::WndMessageBox(pszText);
  // In quiet mode, or without a window, no box appears and the caller gets the answer IDOK, so
  // nothing waits for the user.
  if (m_bQuietMessages || m_hWnd == nullptr)
    return IDOK;
  return ::MessageBoxA(m_hWnd, pszText, nullptr, 0);
}

void CGXGridWnd::WndMessageBeep() {
  CGXGridCore::WndMessageBeep();
  if (!m_bQuietMessages)
    ::MessageBeep(0);
}

// The high bit of the key state means down, which makes the short negative. The state is that of
// the message being handled, not of the keyboard at this instant.
BOOL CGXGridWnd::WndIsKeyDown(UINT nVirtKey) const { return ::GetKeyState((int)nVirtKey) < 0; }

void CGXGridWnd::WndSetCapture(BOOL bCapture) {
  if (m_hWnd == nullptr)
    return;
  // Capture is released only when the grid itself holds it, so that another window's drag is not
  // broken off.
  if (bCapture)
    ::SetCapture(m_hWnd);
  else if (::GetCapture() == m_hWnd)
    ::ReleaseCapture();
}

BOOL CGXGridWnd::WndSetTimer(UINT nId, UINT nMilliseconds) {
  return m_hWnd != nullptr && ::SetTimer(m_hWnd, nId, nMilliseconds, nullptr) != 0;
}

void CGXGridWnd::WndKillTimer(UINT nId) {
  if (m_hWnd != nullptr)
    ::KillTimer(m_hWnd, nId);
}

// Posts the timer message by hand: WindowProc hands it to HandleTimer like a real tick, but only
// after the current message is done and without waiting for an interval.
BOOL CGXGridWnd::WndPostTimer(UINT nId) { return m_hWnd != nullptr && ::PostMessageA(m_hWnd, WM_TIMER, nId, 0); }

BOOL CGXGridWnd::WndHasCapture() const { return m_hWnd != nullptr && ::GetCapture() == m_hWnd; }

// Returns a surface on a memory DC that is made once and kept. The surface is replaced on each
// call, so the pointer is good only until the next call and must not be deleted by the caller. It
// is null when the DC can't be made.
CGXTextMeasurer* CGXGridWnd::WndGetMeasurer(const CGXFont* pFont) {
  if (m_hMeasureDC == nullptr) {
    HDC hScreen = ::GetDC(nullptr);
    m_hMeasureDC = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    if (m_hMeasureDC == nullptr)
      return nullptr;
    PrepareDeviceContext(m_hMeasureDC, nullptr);
  }
  // The old surface must go before the new one is built: its destructor restores the DC's font and
  // mode, which would otherwise undo what the new surface has set.
  delete m_pMeasureSurface;
  m_pMeasureSurface = new CGXGdiSurface(m_hMeasureDC, this);
  if (pFont != nullptr)
    m_pMeasureSurface->SelectFont(*pFont, GetZoom());
  return m_pMeasureSurface;
}

void GXAttachGridWndObject(void* hWnd) {
  HWND h = static_cast<HWND>(hWnd);
  // A window that already has a lasting MFC object is left alone, so a repeated call does nothing.
  if (CWnd::FromHandlePermanent(h) != nullptr)
    return;
  CGXGridWnd* pGrid = new CGXGridWnd;
  pGrid->m_bAutoDelete = TRUE;
  // Once this succeeds the window owns the object, and PostNcDestroy deletes it. On failure no
  // window would ever do so, so it is deleted here.
  if (!pGrid->SubclassWindow(h)) {
    delete pGrid;
    return;
  }
  pGrid->TakeOverClassProc();
}

void CGXGridWnd::TakeOverClassProc() {
  // The class procedure only hands the window over; what the grid does not handle goes to the default
  // procedure, not back to it.
  m_pfnSuper = ::DefWindowProcA;
}

// --- the engine's window hooks ------------------------------------------------------------------------

void CGXGridWnd::SetGridCursor(UINT nId, UINT nSystemCursor) {
  CGXGridCore::SetGridCursor(nId, nSystemCursor);
  // The cursor is searched for in steps: the executable's resource, the system cursor, the window
  // class's cursor, then the arrow. An id of 0 skips its step, and an id that isn't found falls
  // through to the next.
  HCURSOR hCursor = nId != 0 ? ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nId)) : nullptr;
  if (hCursor == nullptr && nSystemCursor != 0)
    hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(nSystemCursor));
  // Neither a library nor a system cursor: the window's own.
  if (hCursor == nullptr && m_hWnd != nullptr)
    hCursor = reinterpret_cast<HCURSOR>(::GetClassLongPtrA(m_hWnd, GCLP_HCURSOR));
  if (hCursor == nullptr)
    hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  ::SetCursor(hCursor);
}

void* CGXGridWnd::WndCtlColor(void* hDC, DWORD rgbBack, DWORD rgbText, const CGXInteriorFill& interior) {
  CGXGridCore::WndCtlColor(hDC, rgbBack, rgbText, interior);
  HDC hdc = static_cast<HDC>(hDC);
  ::SetBkColor(hdc, rgbBack);
  ::SetTextColor(hdc, rgbText);
  return LookupBrush(interior);
}

// Offers the message to the plug-ins in turn and stops at the first that takes it, so later ones
// don't see it. nResult is written only in that case.
BOOL CGXGridWnd::RoutePluginMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam, LONG_PTR& nResult) {
  for (int i = 0; i < m_plugins.GetSize(); ++i) {
    CGXPluginComponent* pPlugin = static_cast<CGXPluginComponent*>(m_plugins[i]);
    LRESULT result = 0;
    if (pPlugin->OfferMessage(nMessage, wParam, lParam, &result)) {
      nResult = result;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CGXGridWnd::PreTranslateGridMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam) {
  // The cell tip sees the message first: a key or a button takes it away.
  if (m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) &&
      ((nMessage >= WM_KEYFIRST && nMessage <= WM_KEYLAST) || nMessage == WM_LBUTTONDOWN ||
       nMessage == WM_RBUTTONDOWN || nMessage == WM_MBUTTONDOWN))
    HideCellTip();
  return CGXGridCore::PreTranslateGridMessage(nMessage, wParam, lParam);
}

BOOL CGXGridWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The cell controls get the command first; one that takes it keeps it from MFC's command
  // routing.
  if (IsInitialized() && ForwardCommandToControl(wParam, lParam))
    return TRUE;
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CGXGridWnd::PreTranslateMessage(MSG* pMsg) {
  // TRUE tells the message loop that the message is used up, so it is neither translated into
  // characters nor dispatched to its window.
  if (IsInitialized() && PreTranslateGridMessage(pMsg->message, pMsg->wParam, pMsg->lParam))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}
