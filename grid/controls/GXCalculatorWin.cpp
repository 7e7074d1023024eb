// The pop-up calculator's window: a display line over the block of 20 keys, laid out from the
// dialog font in dialog units (keys 16 by 14), drawn by itself. Like the combo's list it never takes
// the focus: the grid keeps the keys and the currency cell hands them to the calculator; a click on
// a key is handed back to the cell, whose Enter closes the calculator and this window with it.
// Not for: the arithmetic (GXBCalculator.h) or the cell (GXCurrencyEdit.h).
#include <windows.h>

#include "GXCurrencyEdit.h"
#include "GXCellWindowWin.h"
#include "GXPopupWin.h"
#include "Wnd.h"

#include <algorithm>
#include <vector>

namespace {

const char kCalculatorClass[] = "GXCALCULATOR";
const int kTopMargin = 1, kLeftMargin = 4, kVerticalGap = 1;

class CGXCalculatorPopup : public CGXCalculatorWnd {
 public:
  CGXCalculatorPopup(CGXCurrencyEdit* pCell, CGXBCalculator* pCalc, HWND hGrid, const CRect& rectCell);
  ~CGXCalculatorPopup() override;
  void UpdateDisplay() override;
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  template <class Popup>
  friend Popup* ::GXPopupCommonMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  void LayoutKeys(HDC hDC);
  void Paint(HDC hDC) { DrawCalculator(hDC); }
  void DrawCalculator(HDC hDC);
  void DrawDisplay(HDC hDC);
  void DrawKey(HDC hDC, int i);
  int KeyAt(POINT pt) const;
  CString Label(int i) const;

  CGXCurrencyEdit* m_pCell;     // the owner; not owned
  CGXBCalculator* m_pCalc;  // the cell's; not owned
  HWND m_hWnd = nullptr;
  HFONT m_hKeyFont = nullptr, m_hDisplayFont = nullptr;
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
  s_bRegistered = ::RegisterClassA(&wc) != 0;
}

HFONT FontOfWeight(HFONT hBase, LONG nWeight) {
  LOGFONTA lf{};
  ::GetObjectA(hBase, sizeof(lf), &lf);
  lf.lfWeight = nWeight;
  return ::CreateFontIndirectA(&lf);
}

CGXCalculatorPopup::CGXCalculatorPopup(CGXCurrencyEdit* pCell, CGXBCalculator* pCalc, HWND hGrid,
                                       const CRect& rectCell)
    : m_pCell(pCell), m_pCalc(pCalc) {
  RegisterCalculatorClass();
  HFONT hBase = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  m_hKeyFont = FontOfWeight(hBase, FW_BOLD);
  m_hDisplayFont = FontOfWeight(hBase, FW_NORMAL);
  HDC hDC = ::GetDC(hGrid);
  LayoutKeys(hDC);
  ::ReleaseDC(hGrid, hDC);

  m_hWnd = GXShowPopupBesideCell(hGrid, rectCell, m_client.cx, m_client.cy, kCalculatorClass, this);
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
}

CString CGXCalculatorPopup::Label(int i) const {
  const CGXBCalcBtn& key = gxCalcKeys[i];
  return key.nId == GX_CALC_DECIMAL ? m_pCalc->GetDecimalSeparator() : CString(key.pszLabel);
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
  int x = kLeftMargin, y = kTopMargin + nDisplayHeight + kVerticalGap, nRight = 0, nBottom = 0;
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
  m_rcDisplay = RECT{kLeftMargin, kTopMargin, nRight, kTopMargin + nDisplayHeight};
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

void CGXCalculatorPopup::DrawKey(HDC hDC, int i) {
  RECT r = m_keys[(size_t)i];
  const BOOL bPressed = i == m_nPressed && m_bPressedLook;
  ::FillRect(hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  ::DrawEdge(hDC, &r, bPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (bPressed)
    ::OffsetRect(&r, 2, 2);
  ::SelectObject(hDC, m_hKeyFont);
  ::SetTextColor(hDC, gxCalcKeys[i].rgbText);
  const CString s = Label(i);
  ::DrawTextA(hDC, s, s.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CGXCalculatorPopup::DrawCalculator(HDC hDC) {
  RECT rc = {0, 0, m_client.cx, m_client.cy};
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  DrawDisplay(hDC);
  for (int i = 0; i < (int)m_keys.size(); ++i)
    DrawKey(hDC, i);
}

void CGXCalculatorPopup::DrawDisplay(HDC hDC) {
  RECT d = m_rcDisplay;
  ::DrawEdge(hDC, &d, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  ::FillRect(hDC, &d, ::GetSysColorBrush(COLOR_WINDOW));
  ::SetBkMode(hDC, TRANSPARENT);
  HGDIOBJ hOld = ::SelectObject(hDC, m_hDisplayFont);
  ::SetTextColor(hDC, ::GetSysColor(COLOR_WINDOWTEXT));
  d.right -= 2;
  const CString s = m_pCalc->DisplayText();
  ::DrawTextA(hDC, s, s.GetLength(), &d, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(hDC, hOld);
}

LRESULT CALLBACK CGXCalculatorPopup::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  auto* pThis = GXPopupCommonMessage<CGXCalculatorPopup>(hWnd, message, wParam, lParam, result);
  if (pThis == nullptr)
    return result;
  const POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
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
        pThis->m_pCell->OnCalculatorKey(gxCalcKeys[nPressed].nId);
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
    default:
      return ::DefWindowProcA(hWnd, message, wParam, lParam);
  }
}

}  // namespace

// The window class of an open calculator, for tests that look for it.
const char* GXCalculatorClassName() { return kCalculatorClass; }

CGXCalculatorWnd* GXCreateCalculatorPopup(CGXCurrencyEdit* pCell, CGXBCalculator* pCalc, const CRect& rectCell) {
  HWND hGrid = static_cast<HWND>(GXGridHwnd(pCell->Grid()));
  return hGrid != nullptr ? new CGXCalculatorPopup(pCell, pCalc, hGrid, rectCell) : nullptr;
}
