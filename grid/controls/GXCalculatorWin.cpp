// The pop-up calculator's window: a display line over the block of 20 keys, laid out from the
// owner's font (keys 16 by 14 in dialog units), drawn by itself. Opened for any owner window
// (GXBPopupsWin.h), the currency cell's window among them, it takes the focus and its own keys, sends
// its result to the owner and closes itself.
// Not for: the arithmetic (GXBCalculator.h) or the cell (GXCurrencyEdit.h).
#include <windows.h>

#include "GXBPopupsWin.h"
#include "GXCurrencyEdit.h"
#include "GXCellWindowWin.h"
#include "GXGridState.h"
#include "GXPopupWin.h"
#include "Wnd.h"

#include <algorithm>
#include <vector>

namespace {

// The pop-up's class saves what it covers; a child's has no class style.
const char kCalculatorClass[] = "GXCALCULATOR";
const char kCalculatorChildClass[] = "GXCALCULATORCHILD";
const int kTopMargin = 1, kLeftMargin = 4, kVerticalGap = 1;
// The display's top below an etched line; the own raised border's width.
const int kEtchedTop = 8, kOwnBorder = 2;
// The Enter key's picture, drawn this far in from the key's left edge beside its label.
const UINT kEnterBitmapId = 20037;
const int kEnterBitmapLeft = 5;

class CGXCalculatorPopup : public CGXCalculatorWnd {
 public:
  // A pop-up beside rectAnchor (screen coordinates) that takes the focus, or (without an anchor) a
  // child at ptChild with the id.
  CGXCalculatorPopup(CGXBCalculatorWindow* pCalc, HWND hOwner, const CRect* pAnchor, DWORD dwExStyle, DWORD dwStyle,
                     POINT ptChild, UINT nID);
  ~CGXCalculatorPopup() override;
  HWND GetHwnd() const { return m_hWnd; }
  void UpdateDisplay() override;
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  template <class Popup>
  friend Popup* ::GXPopupCommonMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  void LayoutKeys(HDC hDC);
  void Paint(HDC hDC);
  // The messages only a calculator of its own window answers: its keys (a key shown pressed while
  // it works; for the pop-up Return and Alt+Down finish the sum, send the result and close it, Escape
  // closes it without one; for a child Tab moves on), the pop-up's focus loss, its own border and its
  // destruction. FALSE when the message is not one of them.
  BOOL OnOwnedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void PressKey(HWND hWnd, int nId);
  void Finish(HWND hWnd);
  void Close(HWND hWnd);
  void DrawOwnBorder(HWND hWnd);
  void DrawCalculator(HDC hDC);
  void DrawDisplay(HDC hDC);
  void DrawKey(HDC hDC, int i);
  // The Enter key's picture, its greys mapped to the system's 3D colours; none when it cannot load.
  void LoadEnterBitmap();
  void DrawEnterBitmap(HDC hDC, const RECT& rectKey);
  int KeyAt(POINT pt) const;
  CString Label(int i) const;

  CGXBCalculatorWindow* m_pCalc;  // the opener's; not owned
  HWND m_hOwner = nullptr;        // not owned
  DWORD m_dwStyle = 0;
  int m_nDisplayTop = kTopMargin;
  HWND m_hWnd = nullptr;
  HFONT m_hKeyFont = nullptr, m_hDisplayFont = nullptr;
  HBITMAP m_hEnterBitmap = nullptr;
  RECT m_rcDisplay = {};
  std::vector<RECT> m_keys;
  SIZE m_client = {};
  int m_nPressed = -1;
  BOOL m_bPressedLook = FALSE;
};

void RegisterCalculatorClass() {
  static bool s_bRegistered = false;
  if (s_bRegistered)
    return;
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = &CGXCalculatorPopup::WndProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kCalculatorClass;
  WNDCLASSA child = wc;
  child.style = 0;
  child.lpszClassName = kCalculatorChildClass;
  s_bRegistered = ::RegisterClassA(&wc) != 0 && ::RegisterClassA(&child) != 0;
}

void FillSolid(HDC hDC, const RECT& r, COLORREF rgb) {
  const COLORREF clrOld = ::SetBkColor(hDC, rgb);
  ::ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  ::SetBkColor(hDC, clrOld);
}

// A one-pixel frame, top and left in one colour, right and bottom in the other (the top-right and
// bottom-left corners in the second); the rectangle then shrinks by that pixel.
void Frame3d(HDC hDC, RECT& r, COLORREF rgbTopLeft, COLORREF rgbBottomRight) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2)
    return;
  FillSolid(hDC, RECT{r.left, r.top, r.right - 1, r.top + 1}, rgbTopLeft);
  FillSolid(hDC, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, rgbTopLeft);
  FillSolid(hDC, RECT{r.right - 1, r.top, r.right, r.bottom}, rgbBottomRight);
  FillSolid(hDC, RECT{r.left, r.bottom - 1, r.right, r.bottom}, rgbBottomRight);
  ::InflateRect(&r, -1, -1);
}

HFONT FontOfWeight(HFONT hBase, LONG nWeight) {
  LOGFONTA lf{};
  ::GetObjectA(hBase, sizeof(lf), &lf);
  lf.lfWeight = nWeight;
  return ::CreateFontIndirectA(&lf);
}

// The owner's font, else the system font, in bold for the keys. A raised border of its own replaces
// the window's border; the etched line moves the display down.
CGXCalculatorPopup::CGXCalculatorPopup(CGXBCalculatorWindow* pCalc, HWND hOwner, const CRect* pAnchor,
                                       DWORD dwExStyle, DWORD dwStyle, POINT ptChild, UINT nID)
    : m_pCalc(pCalc), m_hOwner(hOwner), m_dwStyle(dwStyle) {
  RegisterCalculatorClass();
  HFONT hBase = reinterpret_cast<HFONT>(::SendMessageA(hOwner, WM_GETFONT, 0, 0));
  if (hBase == nullptr)
    hBase = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
  m_hKeyFont = FontOfWeight(hBase, FW_BOLD);
  m_hDisplayFont = FontOfWeight(hBase, FW_NORMAL);
  LoadEnterBitmap();
  if (dwStyle & GXB_CALC_ETCHEDTOP)
    m_nDisplayTop = kEtchedTop;
  HDC hDC = ::GetDC(hOwner);
  LayoutKeys(hDC);
  ::ReleaseDC(hOwner, hDC);

  DWORD dwWndStyle = (pAnchor != nullptr ? WS_POPUP : WS_CHILD) | (dwStyle & 0xFFFF0000u & ~(DWORD)WS_POPUP);
  if (dwStyle & GXB_CALC_RAISEDBORDER) {
    dwWndStyle &= ~(DWORD)WS_BORDER;
    dwExStyle &= ~(DWORD)(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
  }
  RECT r = {0, 0, m_client.cx, m_client.cy};
  ::AdjustWindowRectEx(&r, dwWndStyle, FALSE, dwExStyle);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (dwStyle & GXB_CALC_RAISEDBORDER)
    w += 2 * kOwnBorder, h += 2 * kOwnBorder;
  if (pAnchor == nullptr) {
    m_hWnd = ::CreateWindowExA(dwExStyle, kCalculatorChildClass, "", dwWndStyle, ptChild.x, ptChild.y, w, h, hOwner,
                               reinterpret_cast<HMENU>((UINT_PTR)nID), ::GetModuleHandleA(nullptr), this);
    return;
  }
  RECT work;
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    ::GetWindowRect(::GetDesktopWindow(), &work);
  const CPoint pt = GXBCalcPopupPosition(*pAnchor, w, h, CRect(work.left, work.top, work.right, work.bottom), TRUE);
  m_hWnd = ::CreateWindowExA(dwExStyle, kCalculatorClass, "", dwWndStyle, pt.x, pt.y, w, h, hOwner, nullptr,
                             ::GetModuleHandleA(nullptr), this);
  if (m_hWnd == nullptr)
    return;
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::UpdateWindow(m_hWnd);
  ::SetFocus(m_hWnd);
}

CGXCalculatorPopup::~CGXCalculatorPopup() {
  if (m_hWnd != nullptr) {
    if (::GetCapture() == m_hWnd)
      ::ReleaseCapture();
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
  ::DeleteObject(m_hKeyFont);
  ::DeleteObject(m_hDisplayFont);
  if (m_hEnterBitmap != nullptr)
    ::DeleteObject(m_hEnterBitmap);
}

void CGXCalculatorPopup::LoadEnterBitmap() {
  if (m_hEnterBitmap != nullptr)
    ::DeleteObject(m_hEnterBitmap);
  m_hEnterBitmap = static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kEnterBitmapId),
                                                     IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
}

// The separator key shows the separator, the Enter key its resource string.
CString CGXCalculatorPopup::Label(int i) const {
  const CGXBCalcBtn& key = gxCalcKeys[i];
  if (key.nId == GX_CALC_DECIMAL)
    return m_pCalc->GetDecimalSeparator();
  CString s;
  if (key.nId == GX_CALC_ENTER && GXLoadString(GX_IDS_CALC_ENTER, s))
    return s;
  return CString(key.pszLabel);
}

void CGXCalculatorPopup::LayoutKeys(HDC hDC) {
  HGDIOBJ hOld = ::SelectObject(hDC, m_hKeyFont);
  const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE sz;
  ::GetTextExtentPoint32A(hDC, kAlphabet, 52, &sz);
  TEXTMETRICA tm;
  ::GetTextMetricsA(hDC, &tm);
  const int nAverage = (sz.cx + 26) / 52, nHeight = tm.tmHeight + tm.tmExternalLeading;
  const int nKeyWidth = ::MulDiv(16, nAverage, 4), nKeyHeight = ::MulDiv(14, nHeight, 8);
  ::SelectObject(hDC, m_hDisplayFont);
  ::GetTextExtentPoint32A(hDC, "T", 1, &sz);
  const int nDisplayHeight = sz.cy + 4;

  m_keys.assign(20, RECT{});
  int x = kLeftMargin, y = m_nDisplayTop + nDisplayHeight + kVerticalGap, nRight = 0, nBottom = 0;
  for (int i = 0; i < 20; ++i) {
    if (gxCalcKeys[i].bNewRow && i > 0) {
      x = kLeftMargin;
      y += nKeyHeight + kVerticalGap;
    }
    m_keys[(size_t)i] = RECT{x, y, x + gxCalcKeys[i].nColumns * nKeyWidth, y + nKeyHeight};
    x += gxCalcKeys[i].nColumns * nKeyWidth;
    nRight = std::max(nRight, x);
    nBottom = std::max(nBottom, y + nKeyHeight);
  }
  m_rcDisplay = RECT{kLeftMargin, m_nDisplayTop, nRight, m_nDisplayTop + nDisplayHeight};
  m_client = SIZE{nRight + kLeftMargin, nBottom + kTopMargin};

  SIZE zero, sep;
  ::GetTextExtentPoint32A(hDC, "0", 1, &zero);
  const CString& sSep = m_pCalc->GetDecimalSeparator();
  ::GetTextExtentPoint32A(hDC, sSep, sSep.GetLength(), &sep);
  m_pCalc->CalcDisplayCapacity(m_rcDisplay.right - m_rcDisplay.left, sep.cx, zero.cx);
  ::SelectObject(hDC, hOld);
}

void CGXCalculatorPopup::UpdateDisplay() {
  if (m_hWnd != nullptr)
    ::InvalidateRect(m_hWnd, &m_rcDisplay, FALSE);
}

int CGXCalculatorPopup::KeyAt(POINT pt) const {
  for (size_t i = 0; i < m_keys.size(); ++i)
    if (::PtInRect(&m_keys[i], pt))
      return (int)i;
  return -1;
}

// A released key: a sunken outline, a window-frame line, then raised highlight/shadow and 3D
// light/shadow frames round the face. A pressed one: the outline, the window-frame line and a shadow
// line, its label and picture 2 pixels right and down.
void CGXCalculatorPopup::DrawKey(HDC hDC, int i) {
  const GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  auto color = [pColors](int n) { return (COLORREF)pColors->GetColor(n); };
  RECT r = m_keys[(size_t)i];
  const BOOL bPressed = i == m_nPressed && m_bPressedLook;
  RECT rectFace = r;
  Frame3d(hDC, rectFace, color(COLOR_BTNSHADOW), color(COLOR_BTNHIGHLIGHT));
  Frame3d(hDC, rectFace, color(COLOR_WINDOWFRAME), color(COLOR_WINDOWFRAME));
  if (bPressed) {
    Frame3d(hDC, rectFace, color(COLOR_BTNSHADOW), color(COLOR_BTNSHADOW));
  } else {
    Frame3d(hDC, rectFace, color(COLOR_BTNHIGHLIGHT), color(COLOR_BTNSHADOW));
    Frame3d(hDC, rectFace, color(COLOR_3DLIGHT), color(COLOR_BTNSHADOW));
  }
  FillSolid(hDC, rectFace, color(COLOR_BTNFACE));
  if (bPressed)
    ::OffsetRect(&r, 2, 2);
  const int nSaved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, rectFace.left, rectFace.top, rectFace.right, rectFace.bottom);
  if (gxCalcKeys[i].nId == GX_CALC_ENTER)
    DrawEnterBitmap(hDC, r);
  ::SelectObject(hDC, m_hKeyFont);
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, gxCalcKeys[i].rgbText);
  const CString s = Label(i);
  ::DrawTextA(hDC, s, s.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::RestoreDC(hDC, nSaved);
}

// Vertically centred in the key; the caller clips it to the key's face.
void CGXCalculatorPopup::DrawEnterBitmap(HDC hDC, const RECT& rectKey) {
  BITMAP bm{};
  if (m_hEnterBitmap == nullptr || ::GetObjectA(m_hEnterBitmap, sizeof(bm), &bm) == 0)
    return;
  HDC hMem = ::CreateCompatibleDC(hDC);
  if (hMem == nullptr)
    return;
  HGDIOBJ hOld = ::SelectObject(hMem, m_hEnterBitmap);
  ::BitBlt(hDC, rectKey.left + kEnterBitmapLeft, rectKey.top + (rectKey.bottom - rectKey.top - bm.bmHeight) / 2,
           bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
  ::SelectObject(hMem, hOld);
  ::DeleteDC(hMem);
}

// Drawn in a memory bitmap and copied at once, so that a key pressed and released does not flicker.
void CGXCalculatorPopup::Paint(HDC hDC) {
  HDC hMem = ::CreateCompatibleDC(hDC);
  HBITMAP hBitmap = hMem != nullptr ? ::CreateCompatibleBitmap(hDC, m_client.cx, m_client.cy) : nullptr;
  if (hBitmap == nullptr) {
    if (hMem != nullptr)
      ::DeleteDC(hMem);
    DrawCalculator(hDC);
    return;
  }
  HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
  DrawCalculator(hMem);
  ::BitBlt(hDC, 0, 0, m_client.cx, m_client.cy, hMem, 0, 0, SRCCOPY);
  ::SelectObject(hMem, hOld);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hMem);
}

void CGXCalculatorPopup::DrawCalculator(HDC hDC) {
  RECT rc = {0, 0, m_client.cx, m_client.cy};
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  if (m_dwStyle & GXB_CALC_ETCHEDTOP) {
    RECT line = {kLeftMargin, kEtchedTop / 2 - 1, m_client.cx - kLeftMargin, kEtchedTop / 2 + 1};
    ::DrawEdge(hDC, &line, EDGE_ETCHED, BF_TOP);
  }
  DrawDisplay(hDC);
  for (int i = 0; i < (int)m_keys.size(); ++i)
    DrawKey(hDC, i);
}

// A sunken double frame: shadow and highlight outside, window frame and face inside.
void CGXCalculatorPopup::DrawDisplay(HDC hDC) {
  const GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  RECT d = m_rcDisplay;
  Frame3d(hDC, d, pColors->GetColor(COLOR_BTNSHADOW), pColors->GetColor(COLOR_BTNHIGHLIGHT));
  Frame3d(hDC, d, pColors->GetColor(COLOR_WINDOWFRAME), pColors->GetColor(COLOR_BTNFACE));
  ::FillRect(hDC, &d, ::GetSysColorBrush(COLOR_WINDOW));
  ::SetBkMode(hDC, TRANSPARENT);
  HGDIOBJ hOld = ::SelectObject(hDC, m_hDisplayFont);
  ::SetTextColor(hDC, ::GetSysColor(COLOR_WINDOWTEXT));
  d.right -= 2;
  const CString s = m_pCalc->DisplayText();
  ::DrawTextA(hDC, s, s.GetLength(), &d, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(hDC, hOld);
}

void CGXCalculatorPopup::DrawOwnBorder(HWND hWnd) {
  HDC hDC = ::GetWindowDC(hWnd);
  RECT r;
  ::GetWindowRect(hWnd, &r);
  ::OffsetRect(&r, -r.left, -r.top);
  ::DrawEdge(hDC, &r, EDGE_RAISED, BF_RECT);
  ::ReleaseDC(hWnd, hDC);
}

// The key shows pressed while it works; with the close-on-Enter style its Enter may close the
// window, which then goes on only by its posted WM_CLOSE.
void CGXCalculatorPopup::PressKey(HWND hWnd, int nId) {
  for (int i = 0; i < (int)m_keys.size(); ++i)
    if (gxCalcKeys[i].nId == nId)
      m_nPressed = i;
  m_bPressedLook = TRUE;
  ::InvalidateRect(hWnd, nullptr, FALSE);
  ::UpdateWindow(hWnd);
  m_pCalc->ExecuteKey(nId);
  if (!::IsWindow(hWnd))
    return;
  m_nPressed = -1;
  m_bPressedLook = FALSE;
  ::InvalidateRect(hWnd, nullptr, FALSE);
}

// The focus goes back to the owner before the window goes, so that the system does not pick another.
void CGXCalculatorPopup::Close(HWND hWnd) {
  if (::GetFocus() == hWnd && ::IsWindow(m_hOwner))
    ::SetFocus(m_hOwner);
  if (::IsWindow(hWnd))
    ::DestroyWindow(hWnd);
}

// The owner may delete the calculator, and this window with it, while it takes the result.
void CGXCalculatorPopup::Finish(HWND hWnd) {
  m_pCalc->CGXBCalculator::ExecuteKey(GX_CALC_ENTER);
  m_pCalc->NotifyOwner();
  if (::IsWindow(hWnd))
    Close(hWnd);
}

BOOL CGXCalculatorPopup::OnOwnedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_GETDLGCODE:
      result = DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      return TRUE;
    case WM_CHAR: {
      // A double-byte character presses no key: its lead byte waits for its trail byte.
      if (m_pCalc->m_nCalcFlags & GX_CALC_LEADBYTE) {
        m_pCalc->m_nCalcFlags &= ~GX_CALC_LEADBYTE;
        return TRUE;
      }
      if (::IsDBCSLeadByte((BYTE)wParam)) {
        m_pCalc->m_nCalcFlags |= GX_CALC_LEADBYTE;
        return TRUE;
      }
      const int nId = m_pCalc->KeyOfChar((char)wParam);
      if (nId >= 0)
        PressKey(hWnd, nId);
      return TRUE;
    }
    case WM_KEYDOWN: {
      // In a dialog Tab moves the focus on (Shift+Tab back); the pop-up ends by Escape and Return.
      if (wParam == VK_TAB && !m_pCalc->IsPopup()) {
        ::PostMessageA(m_hOwner, WM_NEXTDLGCTL, ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
        return TRUE;
      }
      if (wParam == VK_ESCAPE && m_pCalc->IsPopup()) {
        Close(hWnd);
        return TRUE;
      }
      if (wParam == VK_RETURN && m_pCalc->IsPopup()) {
        Finish(hWnd);
        return TRUE;
      }
      const int nId = CGXBCalculator::KeyOfVirtualKey((UINT)wParam);
      if (nId >= 0)
        PressKey(hWnd, nId);
      return TRUE;
    }
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN && (lParam & (1 << 29)) != 0 && m_pCalc->IsPopup()) {
        Finish(hWnd);
        return TRUE;
      }
      return FALSE;
    case WM_KILLFOCUS:
      if (!m_pCalc->IsPopup())
        return FALSE;
      if (reinterpret_cast<HWND>(wParam) != hWnd)
        ::DestroyWindow(hWnd);
      return TRUE;
    case WM_NCCALCSIZE:
      if (!(m_dwStyle & GXB_CALC_RAISEDBORDER))
        return FALSE;
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      {
        RECT* pRect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        ::InflateRect(pRect, -kOwnBorder, -kOwnBorder);
      }
      return TRUE;
    case WM_NCPAINT:
      if (!(m_dwStyle & GXB_CALC_RAISEDBORDER))
        return FALSE;
      ::DefWindowProcA(hWnd, message, wParam, lParam);
      DrawOwnBorder(hWnd);
      return TRUE;
    case WM_NCDESTROY: {
      // The window object goes with the window, and the calculator with m_bAutoDelete.
      ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
      m_hWnd = nullptr;
      m_pCalc->OnWindowDestroyed();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LRESULT CALLBACK CGXCalculatorPopup::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  auto* pThis = GXPopupCommonMessage<CGXCalculatorPopup>(hWnd, message, wParam, lParam, result);
  if (pThis == nullptr)
    return result;
  if (pThis->OnOwnedMessage(hWnd, message, wParam, lParam, result))
    return result;
  const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      // A press on the calculator first takes the focus.
      if (::GetFocus() != hWnd)
        ::SetFocus(hWnd);
      pThis->m_nPressed = pThis->KeyAt(pt);
      pThis->m_bPressedLook = pThis->m_nPressed >= 0;
      if (pThis->m_nPressed >= 0) {
        ::SetCapture(hWnd);
        ::InvalidateRect(hWnd, &pThis->m_keys[(size_t)pThis->m_nPressed], FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (pThis->m_nPressed >= 0) {
        const BOOL bOver = pThis->KeyAt(pt) == pThis->m_nPressed;
        if (bOver != pThis->m_bPressedLook) {
          pThis->m_bPressedLook = bOver;
          ::InvalidateRect(hWnd, &pThis->m_keys[(size_t)pThis->m_nPressed], FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      const int nPressed = pThis->m_nPressed;
      pThis->m_nPressed = -1;
      pThis->m_bPressedLook = FALSE;
      if (::GetCapture() == hWnd)
        ::ReleaseCapture();
      if (nPressed < 0)
        return 0;
      ::InvalidateRect(hWnd, &pThis->m_keys[(size_t)nPressed], FALSE);
      if (pThis->KeyAt(pt) == nPressed) {
        // Enter closes the calculator, which destroys this window and its object: nothing of them after.
        pThis->m_pCalc->ExecuteKey(gxCalcKeys[nPressed].nId);
      }
      return 0;
    }
    case WM_CANCELMODE:
      if (pThis->m_nPressed >= 0) {
        ::InvalidateRect(hWnd, &pThis->m_keys[(size_t)pThis->m_nPressed], FALSE);
        pThis->m_nPressed = -1;
        pThis->m_bPressedLook = FALSE;
        if (::GetCapture() == hWnd)
          ::ReleaseCapture();
      }
      return 0;
    case WM_SYSCOLORCHANGE:
      // The picture's greys follow the new face colours.
      GXGetSysColorState()->Refresh();
      pThis->LoadEnterBitmap();
      ::InvalidateRect(hWnd, nullptr, FALSE);
      return 0;
    default:
      return ::DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace

// The window class of an open calculator, for tests that look for it.
const char* GXCalculatorClassName() { return kCalculatorClass; }

CGXBCalculatorWindow::~CGXBCalculatorWindow() {
  m_bAutoDelete = FALSE;
  delete m_pWindow;
}

// Creation keeps a value set before it, clearing the error its display gave.
void CGXBCalculatorWindow::PrepareCreate(DWORD dwStyle, HWND hOwner, BOOL bPopup) {
  GetDecimalSeparator();
  GXGetSysColorState()->Refresh();
  Reset();
  m_hOwner = hOwner;
  m_dwStyle = dwStyle;
  m_bPopup = bPopup;
}

BOOL CGXBCalculatorWindow::Created(CGXCalculatorWnd* pWindow, HWND hWnd) {
  if (hWnd == nullptr) {
    delete pWindow;
    return FALSE;
  }
  m_pWindow = pWindow;
  m_hWnd = hWnd;
  m_nCalcFlags &= ~GX_CALC_PRESET;
  return TRUE;
}

BOOL CGXBCalculatorWindow::CreatePopup(DWORD dwStyle, const RECT& rectAnchor, HWND hOwner) {
  if (m_pWindow != nullptr)
    return FALSE;
  PrepareCreate(dwStyle, hOwner, TRUE);
  const CRect rect(rectAnchor);
  auto* pWindow = new CGXCalculatorPopup(this, hOwner, &rect, 0, dwStyle, POINT{0, 0}, 0);
  return Created(pWindow, pWindow->GetHwnd());
}

BOOL CGXBCalculatorWindow::Create(DWORD dwExStyle, DWORD dwStyle, int x, int y, HWND hParent, UINT nID) {
  if (m_pWindow != nullptr || hParent == nullptr)
    return FALSE;
  PrepareCreate(dwStyle, hParent, FALSE);
  auto* pWindow = new CGXCalculatorPopup(this, hParent, nullptr, dwExStyle, dwStyle, POINT{x, y}, nID);
  return Created(pWindow, pWindow->GetHwnd());
}

// The owner may delete this calculator while it takes the result: only the window handle is used after.
BOOL CGXBCalculatorWindow::ExecuteKey(int nId) {
  const BOOL bDone = CGXBCalculator::ExecuteKey(nId);
  if (nId == GX_CALC_ENTER && m_bPopup && (m_dwStyle & GXB_CALC_CLOSEONENTER) && m_hWnd != nullptr) {
    HWND hWnd = m_hWnd;
    NotifyOwner();
    ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
  }
  return bDone;
}

void CGXBCalculatorWindow::NotifyOwner() {
  if (IsError() || !::IsWindow(m_hOwner))
    return;
  const CString s = DisplayText();
  ::SendMessageA(m_hOwner, GXBM_CALCRESULT, 0, reinterpret_cast<LPARAM>((LPCTSTR)s));
}

void CGXBCalculatorWindow::OnWindowDestroyed() {
  delete m_pWindow;
  m_pWindow = nullptr;
  m_hWnd = nullptr;
  if (m_bAutoDelete)
    delete this;
}

void CGXBCalculatorWindow::Beep() { ::MessageBeep((UINT)-1); }

void CGXBCalculatorWindow::UpdateDisplay() {
  CGXBCalculator::UpdateDisplay();
  if (m_pWindow != nullptr)
    m_pWindow->UpdateDisplay();
}
