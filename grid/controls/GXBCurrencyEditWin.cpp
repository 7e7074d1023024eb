// The currency edit's own window in the Windows build: a window of the class "CGXBCurrencyEdit",
// registered with the default window procedure (no system edit control behind it), over the current
// currency cell. It draws the formatted amount, its selection, the decimal line and the caret itself
// from the cell's currency editing, and the drop-down button in its frame (and F2 or F4 where it is
// shown), which opens the calculator as a pop-up of this window: the calculator takes the focus and
// sends its result back here. Its keys and characters go through the grid, which offers them to the
// cell first, so the cell decides every keystroke exactly as without the window; the mouse places the
// caret and selects; the clipboard messages and the edit commands of the context menu reach the
// cell's handlers. A changed amount is told to the grid as an edit window tells its parent.
// Not for: the editing rules (GXBCurrencyEdit.cpp), the format (GXCurrencyFormat.cpp) or the cell.
#include <windows.h>

#include "GXBPopupsWin.h"
#include "GXCellWindowWin.h"
#include "GXCurrencyEdit.h"
#include "GXDrawingWin.h"
#include "GXFont.h"
#include "GXGridCore.h"
#include "GXGridWnd.h"

#include <algorithm>
#include <cstring>

namespace {

const char kCurrencyEditClass[] = "CGXBCurrencyEdit";
// The drop-down button's picture: a resource of this id when the program carries one, else a drawn
// arrow of this width.
const UINT kDropDownBitmap = 20036;
const int kArrowWidth = 7;
// Posted to the window when its calculator has gone: the focus may have left the grid with it.
const UINT kCalculatorGone = WM_APP + 0x1E3;

HWND H(void* p) { return static_cast<HWND>(p); }

BOOL RegisterCurrencyEditClass() {
  static BOOL s_bRegistered = FALSE;
  if (s_bRegistered)
    return TRUE;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &::DefWindowProcA;  // the cell's subclassing answers the messages
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_IBEAM);
  wc.lpszClassName = kCurrencyEditClass;
  s_bRegistered = ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return s_bRegistered;
}

class CGXCurrencyEditWnd;

// The calculator opened from the window: it deletes itself with its window and tells the window so.
class CCurrencyCalculator : public CGXBCalculatorWindow {
 public:
  explicit CCurrencyCalculator(CGXCurrencyEditWnd* pOwner) : m_pOwner(pOwner) { m_bAutoDelete = TRUE; }
  ~CCurrencyCalculator() override;
  void Forget() { m_pOwner = nullptr; }

 private:
  CGXCurrencyEditWnd* m_pOwner;  // not owned; null once the window no longer waits for it
};

class CGXCurrencyEditWnd : public CGXCurrencyWindow, public CGXCellWindowHandler {
 public:
  explicit CGXCurrencyEditWnd(CGXCurrencyEdit* pCell) : m_pCell(pCell) {}
  ~CGXCurrencyEditWnd() override;
  BOOL Make();

  void* GetHandle() const override { return m_hWnd; }
  void Show(const CRect& rect, const CGXStyle& style, DWORD dwEditStyle) override;
  void Hide() override;
  BOOL IsVisible() const override { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
  void Update() override;
  void PaintFrozenPart(CGXGridSurface& surface, const CRect& rectCell) override;
  BOOL OpenCalculator(double dValue) override;
  BOOL IsCalculatorOpen() const override { return m_pCalc != nullptr; }
  void CloseCalculator() override;
  void NotifyTextChanged() override;
  // The calculator's window is gone (closed, or ended by the focus leaving it).
  void CalculatorGone();

  BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) override {
    (void)nKey, (void)nRepCnt, (void)nFlags;
    return FALSE;  // every key is decided in OnWindowMessage
  }
  BOOL SwallowsChar(UINT nChar) const override { return (void)nChar, FALSE; }
  void OnWindowKillFocus(void* hNewFocus) override;
  BOOL OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;

 private:
  CGXBCurrencyEdit& Edit() { return m_pCell->Editor(); }
  HFONT Font() const {
    return m_hFont != nullptr ? m_hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  }
  // The text as drawn: with a decimal line, the separator shows as a blank.
  CString ShownText(int* pLineAt);
  // The rectangle of the text in the client area (the caret's line), by the alignment style.
  RECT TextRect(HDC hDC, const CString& sShown) const;
  int XOfIndex(HDC hDC, const CString& sShown, int nIndex) const;
  int CharFromPoint(POINT pt);
  void Paint(HDC hDC);
  void PlaceCaret();
  // The button: its rectangle in window coordinates, its drawing in the frame, a point's hit.
  RECT ButtonInWindow() const;
  void PaintButton();
  // The button into a device context: pressed, a frame in the shadow colour round the face; released,
  // an outer frame of the face (top, left) and the window-frame colour (bottom, right) round an inner
  // one of the highlight (top, left) and the shadow colour (bottom, right). The picture stands past
  // the left margin, vertically centred, one pixel further right and down while pressed.
  void DrawButton(HDC hDC, const RECT& rc);
  static void EngraveButtonFace(HDC hDC, const RECT& rcButton);
  BOOL HitsButton(POINT ptScreen) const;
  void LoadButtonBitmap(BOOL bShow);
  BOOL ToGrid(UINT message, uintptr_t wParam, intptr_t lParam);
  // A press of the left button on the amount: the caret to the character under it; a press inside a
  // selection drags the selection instead; otherwise a drag of the mouse selects.
  void LButtonDown(POINT pt);
  // A key pressed with Ctrl that edits in the window rather than moving the grid's current cell (the
  // caret keys, Delete, Backspace and Ctrl+Insert's copy); FALSE for the others.
  BOOL CtrlKeyInEditor(UINT nKey);
  // After the window changed the editor by itself: the cell takes it, the window shows it.
  void Changed(BOOL bTextChanged);
  void NotifyParent(UINT nCode);

  CGXCurrencyEdit* m_pCell;  // the owner; not owned
  HWND m_hWnd = nullptr;
  HWND m_hCaptive = nullptr;       // hidden second window of the class, as the cell has one
  HFONT m_hFont = nullptr;         // owned: the cell style's font at the grid's zoom
  GXLOGFONT m_lf{};
  HBITMAP m_hButtonBitmap = nullptr;  // owned; null: the arrow is drawn
  BOOL m_bMouseSelect = FALSE;
  BOOL m_bCaret = FALSE;
  // Shown or moved and not painted since: all of it is still to be drawn.
  BOOL m_bShownAfresh = FALSE;
  int m_nLeftMargin = 0, m_nRightMargin = 0;
  CCurrencyCalculator* m_pCalc = nullptr;  // the open calculator; it deletes itself
  BOOL m_bClosing = FALSE;  // the window goes with this object: the cell hears nothing more of it
};

CCurrencyCalculator::~CCurrencyCalculator() {
  if (m_pOwner != nullptr)
    m_pOwner->CalculatorGone();
}

CGXCurrencyEditWnd::~CGXCurrencyEditWnd() {
  m_bClosing = TRUE;
  CloseCalculator();
  if (m_bCaret && ::GetFocus() == m_hWnd)
    ::DestroyCaret();
  if (m_hCaptive != nullptr)
    ::DestroyWindow(m_hCaptive);
  GXDestroyCellWindow(m_hWnd);
  if (m_hFont != nullptr)
    ::DeleteObject(m_hFont);
  if (m_hButtonBitmap != nullptr)
    ::DeleteObject(m_hButtonBitmap);
}

BOOL CGXCurrencyEditWnd::Make() {
  if (!RegisterCurrencyEditClass())
    return FALSE;
  m_hWnd = H(GXCreateCellWindow(m_pCell->Grid(), kCurrencyEditClass, nullptr, ES_LEFT | ES_AUTOHSCROLL,
                                m_pCell->GetEditID(), this));
  if (m_hWnd == nullptr)
    return FALSE;
  m_hCaptive = ::CreateWindowExA(0, kCurrencyEditClass, "", WS_CHILD, 0, 0, 0, 0, ::GetParent(m_hWnd),
                                 reinterpret_cast<HMENU>((UINT_PTR)(m_pCell->GetEditID() + 4)),
                                 ::GetModuleHandleA(nullptr), nullptr);
  return TRUE;
}

void CGXCurrencyEditWnd::LoadButtonBitmap(BOOL bShow) {
  const UINT nWanted = bShow ? kDropDownBitmap : 0;
  if (nWanted == Edit().GetButtonBitmap())
    return;
  if (m_hButtonBitmap != nullptr)
    ::DeleteObject(m_hButtonBitmap);
  m_hButtonBitmap = nullptr;
  int cx = 0;
  if (bShow) {
    BITMAP bm{};
    if (LoadSysColorBitmap(m_hButtonBitmap, MAKEINTRESOURCEA(kDropDownBitmap)) &&
        ::GetObjectA(m_hButtonBitmap, sizeof bm, &bm) != 0)
      cx = bm.bmWidth;
    else
      cx = kArrowWidth;
  }
  Edit().SetButtonBitmap(nWanted, cx);
  // The frame is laid out again with the button's strip.
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CGXCurrencyEditWnd::Show(const CRect& rectCell, const CGXStyle& style, DWORD dwEditStyle) {
  (void)dwEditStyle;
  if (m_hWnd == nullptr)
    return;
  CGXGridCore* pGrid = m_pCell->Grid();
  const GXLOGFONT lf = style.GetFont().GetLogFontZoomed(pGrid->GetZoom());
  if (m_hFont == nullptr || std::memcmp(&lf, &m_lf, sizeof lf) != 0) {
    LOGFONTA l;
    static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
    std::memcpy(&l, &lf, sizeof l);
    if (HFONT hFont = ::CreateFontIndirectA(&l)) {
      if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
      m_hFont = hFont;
      m_lf = lf;
    }
  }
  // The amount in the style's colours on the style's interior.
  CGXBCurrencyFormat f = Edit().GetFormat();
  const DWORD crText = style.GetTextColor() & 0xFFFFFF;
  f.SetBackgroundColor(style.GetInterior().GetColor() & 0xFFFFFF);
  f.SetNegativeColor(crText);
  f.SetPositiveColor(crText);
  Edit().SetFormat(f);
  LONG_PTR dwStyle = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~(LONG_PTR)(ES_CENTER | ES_RIGHT | ES_READONLY);
  const UINT nAlign = style.GetInclude(CGXStyle::gxHAlign) ? style.GetHAlignValue() : 0;
  dwStyle |= nAlign == 1 ? ES_CENTER : nAlign == 2 ? ES_RIGHT : ES_LEFT;
  if (m_pCell->IsReadOnly())
    dwStyle |= ES_READONLY;
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, dwStyle);
  LoadButtonBitmap(CGXCurrencyEdit::HasCalculatorButton(style));

  // One line of text high, placed by the style's vertical alignment.
  HDC hDC = ::GetDC(m_hWnd);
  HGDIOBJ hOld = ::SelectObject(hDC, Font());
  TEXTMETRICA tm{};
  ::GetTextMetricsA(hDC, &tm);
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hWnd, hDC);
  CRect rect = rectCell;
  const int nLine = tm.tmHeight + tm.tmExternalLeading + 1 + 2 * ::GetSystemMetrics(SM_CYBORDER);
  if (nLine < rect.Height()) {
    const UINT nVAlign = style.GetInclude(CGXStyle::gxVAlign) ? style.GetVAlignValue() : 0;
    if (nVAlign == 1)
      rect.top += (rect.Height() - nLine) / 2;
    else if (nVAlign == 2)
      rect.top = rect.bottom - nLine;
    rect.bottom = rect.top + nLine;
  }
  RECT now{};
  ::GetWindowRect(m_hWnd, &now);
  ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&now), 2);
  if (!IsVisible())
    m_bShownAfresh = TRUE;
  if (now.left != rect.left || now.top != rect.top || now.right != rect.right || now.bottom != rect.bottom) {
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.Width(), rect.Height(), FALSE);
    m_bShownAfresh = TRUE;
  }
  if (!IsVisible())
    ::ShowWindow(m_hWnd, SW_SHOWNA);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  if (::GetFocus() == H(GXGridHwnd(pGrid)))
    ::SetFocus(m_hWnd);
}

void CGXCurrencyEditWnd::Hide() { GXHideCellWindow(m_hWnd, m_pCell->Grid(), TRUE); }

// Placed at the window's rectangle (the cell's while the window is not shown yet), with the absolute
// amount until its window is there and the signed one after.
BOOL CGXCurrencyEditWnd::OpenCalculator(double dValue) {
  if (m_hWnd == nullptr || m_pCalc != nullptr)
    return FALSE;
  RECT rc{};
  if (IsVisible()) {
    ::GetWindowRect(m_hWnd, &rc);
  } else {
    const CRect cell = m_pCell->Grid()->CalcRectFromRowCol(m_pCell->GetRow(), m_pCell->GetCol());
    rc = RECT{cell.left, cell.top, cell.right, cell.bottom};
    ::MapWindowPoints(::GetParent(m_hWnd), nullptr, reinterpret_cast<POINT*>(&rc), 2);
  }
  auto* pCalc = new CCurrencyCalculator(this);
  pCalc->SetValue(dValue < 0 ? -dValue : dValue);
  m_pCalc = pCalc;
  if (!pCalc->CreatePopup(WS_POPUP | WS_VISIBLE | GXB_CALC_CLOSEONENTER, rc, m_hWnd)) {
    pCalc->Forget();
    m_pCalc = nullptr;
    delete pCalc;
    return FALSE;
  }
  if (m_pCalc != nullptr)
    m_pCalc->SetValue(dValue);
  return m_pCalc != nullptr;
}

// The focus the calculator holds comes back to the window (to the grid while the window is hidden)
// before the calculator goes, so that the system gives it to no other window.
void CGXCurrencyEditWnd::CloseCalculator() {
  if (m_pCalc == nullptr)
    return;
  CCurrencyCalculator* pCalc = m_pCalc;
  m_pCalc = nullptr;
  pCalc->Forget();
  pCalc->m_bAutoDelete = FALSE;
  if (!m_bClosing && ::GetFocus() == pCalc->GetHwnd())
    ::SetFocus(IsVisible() ? m_hWnd : ::GetParent(m_hWnd));
  delete pCalc;
}

void CGXCurrencyEditWnd::CalculatorGone() {
  m_pCalc = nullptr;
  if (m_hWnd != nullptr)
    ::PostMessageA(m_hWnd, kCalculatorGone, 0, 0);
}

void CGXCurrencyEditWnd::NotifyParent(UINT nCode) {
  ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), nCode),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

void CGXCurrencyEditWnd::NotifyTextChanged() {
  if (m_hWnd == nullptr)
    return;
  HWND hWnd = m_hWnd;
  NotifyParent(EN_UPDATE);
  if (::IsWindow(hWnd))
    NotifyParent(EN_CHANGE);
}

void CGXCurrencyEditWnd::Update() {
  if (m_hWnd == nullptr)
    return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  PlaceCaret();
}

void CGXCurrencyEditWnd::PaintFrozenPart(CGXGridSurface& surface, const CRect& rectCell) {
  auto* pGdi = dynamic_cast<CGXGdiSurface*>(&surface);
  if (pGdi == nullptr || m_bShownAfresh || !IsVisible())
    return;
  RECT rcClip{};
  if (::GetClipBox(pGdi->GetHdc(), &rcClip) <= NULLREGION)
    return;
  HWND hGrid = ::GetParent(m_hWnd);
  const CRect area = m_pCell->Grid()->GetGridRect();
  const RECT rcArea{area.left, area.top, area.right, area.bottom};
  const RECT rcCell{rectCell.left, rectCell.top, rectCell.right, rectCell.bottom};
  RECT rcPart{};
  if (::IntersectRect(&rcPart, &rcCell, &rcArea)) {
    ::MapWindowPoints(hGrid, m_hWnd, reinterpret_cast<POINT*>(&rcPart), 2);
    ::ValidateRect(m_hWnd, &rcPart);
  }
  ::MapWindowPoints(hGrid, m_hWnd, reinterpret_cast<POINT*>(&rcClip), 2);
  ::InvalidateRect(m_hWnd, &rcClip, FALSE);
  ::UpdateWindow(m_hWnd);
}

CString CGXCurrencyEditWnd::ShownText(int* pLineAt) {
  CString s = Edit().GetText();
  *pLineAt = -1;
  const CGXBCurrencyFormat& f = Edit().GetFormat();
  if (f.m_bDecimalLine) {
    const int n = f.FindDecimalSeparator(s);
    if (n >= 0) {
      s.SetAt(n, ' ');
      *pLineAt = n;
    }
  }
  return s;
}

RECT CGXCurrencyEditWnd::TextRect(HDC hDC, const CString& sShown) const {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(hDC, &tm);
  SIZE size{};
  ::GetTextExtentPoint32A(hDC, sShown, sShown.GetLength(), &size);
  const int cxBorder = ::GetSystemMetrics(SM_CXBORDER);
  const int nLeft = rc.left + m_nLeftMargin, nRight = rc.right - m_nRightMargin;
  const LONG_PTR dwStyle = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  int x = nLeft + cxBorder;
  if (dwStyle & ES_RIGHT)
    x = nRight - cxBorder - size.cx;
  else if (dwStyle & ES_CENTER)
    x = nLeft + (nRight - nLeft - size.cx) / 2;
  const int y = ::GetSystemMetrics(SM_CYBORDER);
  return RECT{x, y, x + size.cx, y + tm.tmHeight};
}

int CGXCurrencyEditWnd::XOfIndex(HDC hDC, const CString& sShown, int nIndex) const {
  const RECT rc = TextRect(hDC, sShown);
  SIZE size{};
  nIndex = std::clamp(nIndex, 0, sShown.GetLength());
  if (nIndex > 0)
    ::GetTextExtentPoint32A(hDC, sShown, nIndex, &size);
  return rc.left + size.cx;
}

int CGXCurrencyEditWnd::CharFromPoint(POINT pt) {
  int nLineAt;
  const CString s = ShownText(&nLineAt);
  HDC hDC = ::GetDC(m_hWnd);
  HGDIOBJ hOld = ::SelectObject(hDC, Font());
  int nIndex = s.GetLength();
  // The first character whose middle lies right of the point.
  for (int i = 0; i < s.GetLength(); ++i) {
    const int x0 = XOfIndex(hDC, s, i), x1 = XOfIndex(hDC, s, i + 1);
    if ((x0 + x1) / 2 > pt.x) {
      nIndex = i;
      break;
    }
  }
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hWnd, hDC);
  return nIndex;
}

void CGXCurrencyEditWnd::Paint(HDC hDC) {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  const LONG_PTR dwStyle = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  const BOOL bEnabled = ::IsWindowEnabled(m_hWnd), bReadOnly = (dwStyle & ES_READONLY) != 0;
  const CGXBCurrencyFormat& f = Edit().GetFormat();
  DWORD cr = 0;
  COLORREF crBack = ::GetSysColor(bReadOnly || !bEnabled ? COLOR_BTNFACE : COLOR_WINDOW);
  if (bEnabled && f.GetBackgroundColor(cr))
    crBack = cr;
  RECT rcErase = rc;
  ::InflateRect(&rcErase, 1, 1);
  HBRUSH hBack = ::CreateSolidBrush(crBack);
  ::FillRect(hDC, &rcErase, hBack);
  ::DeleteObject(hBack);

  COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
  if (!bEnabled)
    crText = ::GetSysColor(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) != 0 ? COLOR_BTNSHADOW : COLOR_GRAYTEXT);
  else if (Edit().IsNegative() ? f.GetNegativeColor(cr) : f.GetPositiveColor(cr))
    crText = cr;
  HGDIOBJ hOld = ::SelectObject(hDC, Font());
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, crText);
  int nLineAt;
  const CString s = ShownText(&nLineAt);
  const RECT rcText = TextRect(hDC, s);
  int a, b;
  Edit().GetOrderedSel(a, b);
  if (!Edit().HasSelection()) {
    ::TextOutA(hDC, rcText.left, rcText.top, s, s.GetLength());
  } else {
    a = std::clamp(a, 0, s.GetLength()), b = std::clamp(b, a, s.GetLength());
    const int xa = XOfIndex(hDC, s, a), xb = XOfIndex(hDC, s, b);
    ::TextOutA(hDC, rcText.left, rcText.top, s, a);
    ::TextOutA(hDC, xb, rcText.top, (LPCTSTR)s + b, s.GetLength() - b);
    ::SetBkMode(hDC, OPAQUE);
    ::SetBkColor(hDC, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(hDC, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    const RECT rcSel{xa, rcText.top, xb, rcText.bottom};
    ::ExtTextOutA(hDC, xa, rcText.top, ETO_OPAQUE, &rcSel, (LPCTSTR)s + a, (UINT)(b - a), nullptr);
  }
  if (nLineAt >= 0) {
    SIZE blank{};
    ::GetTextExtentPoint32A(hDC, " ", 1, &blank);
    const int x = XOfIndex(hDC, s, nLineAt) + blank.cx / 2;
    HPEN hPen = ::CreatePen(PS_SOLID, 1, bReadOnly ? ::GetSysColor(COLOR_BTNSHADOW) : f.m_crDecimalLine);
    HGDIOBJ hOldPen = ::SelectObject(hDC, hPen);
    ::MoveToEx(hDC, x, rc.top, nullptr);
    ::LineTo(hDC, x, rc.bottom);
    ::SelectObject(hDC, hOldPen);
    ::DeleteObject(hPen);
  }
  ::SelectObject(hDC, hOld);
}

void CGXCurrencyEditWnd::PlaceCaret() {
  if (!m_bCaret || ::GetFocus() != m_hWnd)
    return;
  int nLineAt;
  const CString s = ShownText(&nLineAt);
  HDC hDC = ::GetDC(m_hWnd);
  HGDIOBJ hOld = ::SelectObject(hDC, Font());
  const RECT rcText = TextRect(hDC, s);
  const int x = XOfIndex(hDC, s, Edit().GetCaret());
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hWnd, hDC);
  ::SetCaretPos(x, rcText.top);
}

RECT CGXCurrencyEditWnd::ButtonInWindow() const {
  RECT rcWnd{};
  ::GetWindowRect(m_hWnd, &rcWnd);
  ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&rcWnd), 2);
  const CRect& b = m_pCell->Editor().m_rcButton;
  return RECT{b.left - rcWnd.left, b.top - rcWnd.top, b.right - rcWnd.left, b.bottom - rcWnd.top};
}

BOOL CGXCurrencyEditWnd::HitsButton(POINT pt) const {
  ::ScreenToClient(::GetParent(m_hWnd), &pt);
  return m_pCell->Editor().HitTestButton(pt.x, pt.y);
}

void CGXCurrencyEditWnd::PaintButton() {
  CGXBDropEdit& drop = Edit();
  if (!drop.HasButton() || drop.m_rcButton.IsRectEmpty())
    return;
  HDC hDC = ::GetWindowDC(m_hWnd);
  const RECT rc = ButtonInWindow();
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  // Through a bitmap of the button's size, so that a press does not flicker; directly when none can
  // be made.
  HDC hMem = ::CreateCompatibleDC(hDC);
  HBITMAP hBitmap = hMem != nullptr ? ::CreateCompatibleBitmap(hDC, std::max(cx, 1), std::max(cy, 1)) : nullptr;
  if (hBitmap != nullptr) {
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    DrawButton(hMem, RECT{0, 0, cx, cy});
    ::BitBlt(hDC, rc.left, rc.top, cx, cy, hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteObject(hBitmap);
  } else {
    DrawButton(hDC, rc);
  }
  if (hMem != nullptr)
    ::DeleteDC(hMem);
  if (!::IsWindowEnabled(m_hWnd))
    EngraveButtonFace(hDC, rc);
  ::ReleaseDC(m_hWnd, hDC);
}

void CGXCurrencyEditWnd::DrawButton(HDC hDC, const RECT& rc) {
  CGXBDropEdit& drop = Edit();
  const BOOL bPressed = drop.IsButtonPressed();
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  if (bPressed) {
    ::FrameRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    // (the frames' right and bottom lines lie on the given coordinates)
    GXDrawTwoColorFrame(hDC, rc.left, rc.top, rc.right - 1, rc.bottom - 1, 1, ::GetSysColor(COLOR_BTNFACE),
                        ::GetSysColor(COLOR_WINDOWFRAME));
    GXDrawTwoColorFrame(hDC, rc.left + 1, rc.top + 1, rc.right - 2, rc.bottom - 2, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT),
                        ::GetSysColor(COLOR_BTNSHADOW));
  }
  const int nOffset = bPressed ? 1 : 0;
  const int x = rc.left + drop.m_cxButtonMarginLeft + 2 + nOffset;
  if (m_hButtonBitmap != nullptr) {
    BITMAP bm{};
    ::GetObjectA(m_hButtonBitmap, sizeof bm, &bm);
    HDC hPicture = ::CreateCompatibleDC(hDC);
    HGDIOBJ hOld = ::SelectObject(hPicture, m_hButtonBitmap);
    const int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2 + nOffset;
    ::BitBlt(hDC, x, y, bm.bmWidth, bm.bmHeight, hPicture, 0, 0, SRCCOPY);
    ::SelectObject(hPicture, hOld);
    ::DeleteDC(hPicture);
  } else {
    // A down arrow of kArrowWidth pixels, four rows high.
    const int y = rc.top + (rc.bottom - rc.top - 4) / 2 + nOffset;
    HPEN hPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ hOld = ::SelectObject(hDC, hPen);
    for (int i = 0; i < 4; ++i) {
      ::MoveToEx(hDC, x + i, y + i, nullptr);
      ::LineTo(hDC, x + kArrowWidth - i, y + i);
    }
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hPen);
  }
}

// A disabled button shows its picture engraved: a monochrome copy of the face (the face and the
// highlight colour white, the picture black) is drawn over the cleared face twice, one pixel right
// and down in the highlight colour, then in place in the shadow colour.
void CGXCurrencyEditWnd::EngraveButtonFace(HDC hDC, const RECT& rcButton) {
  RECT rc = rcButton;
  ::InflateRect(&rc, -2, -2);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  if (cx <= 0 || cy <= 0)
    return;
  HDC hMono = ::CreateCompatibleDC(hDC);
  HBITMAP hBitmap = hMono != nullptr ? ::CreateBitmap(cx, cy, 1, 1, nullptr) : nullptr;
  if (hBitmap == nullptr) {
    if (hMono != nullptr)
      ::DeleteDC(hMono);
    return;
  }
  HGDIOBJ hOldBitmap = ::SelectObject(hMono, hBitmap);
  const COLORREF crOldBk = ::SetBkColor(hDC, ::GetSysColor(COLOR_BTNFACE));
  ::BitBlt(hMono, 0, 0, cx, cy, hDC, rc.left, rc.top, SRCCOPY);
  ::SetBkColor(hDC, ::GetSysColor(COLOR_3DHILIGHT));
  ::BitBlt(hMono, 0, 0, cx, cy, hDC, rc.left, rc.top, SRCPAINT);
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetBkColor(hDC, RGB(255, 255, 255));
  const COLORREF crOldText = ::SetTextColor(hDC, RGB(0, 0, 0));
  // Where the copy is black the brush paints; where it is white the face stays.
  const DWORD kPaintWhereBlack = 0x00B8074A;
  HGDIOBJ hOldBrush = ::SelectObject(hDC, ::GetSysColorBrush(COLOR_3DHILIGHT));
  ::BitBlt(hDC, rc.left + 1, rc.top + 1, cx - 1, cy - 1, hMono, 0, 0, kPaintWhereBlack);
  ::SelectObject(hDC, ::GetSysColorBrush(COLOR_BTNSHADOW));
  ::BitBlt(hDC, rc.left, rc.top, cx, cy, hMono, 0, 0, kPaintWhereBlack);
  ::SelectObject(hDC, hOldBrush);
  ::SetTextColor(hDC, crOldText);
  ::SetBkColor(hDC, crOldBk);
  ::SelectObject(hMono, hOldBitmap);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hMono);
}

BOOL CGXCurrencyEditWnd::ToGrid(UINT message, uintptr_t wParam, intptr_t lParam) {
  return m_pCell->Grid()->DispatchGridKeys(message, (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
}

BOOL CGXCurrencyEditWnd::CtrlKeyInEditor(UINT nKey) {
  CGXBCurrencyEdit& e = Edit();
  const BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
  const int nLength = e.GetText().GetLength();
  e.m_bReadOnly = m_pCell->IsReadOnly();
  switch (nKey) {
    case VK_INSERT:
      m_pCell->OnContextCommand(GX_ID_EDIT_COPY);
      return TRUE;
    case VK_DELETE:
      Changed(e.DeleteChar());
      return TRUE;
    case VK_BACK:
      Changed(e.Backspace());
      return TRUE;
    case VK_LEFT:
      if (e.GetCaret() > 0)
        e.SetCaretIndex(e.GetCaret() - 1, bShift);
      break;
    case VK_RIGHT:
      if (e.GetCaret() < nLength)
        e.SetCaretIndex(e.GetCaret() + 1, bShift);
      break;
    case VK_HOME:
      e.SetCaretIndex(0, bShift);
      break;
    case VK_END:
      e.SetCaretIndex(nLength, bShift);
      break;
    default:
      return FALSE;
  }
  Changed(FALSE);
  return TRUE;
}

void CGXCurrencyEditWnd::Changed(BOOL bTextChanged) {
  if (m_pCell->IsActive())
    m_pCell->EditorChanged(bTextChanged);
  Update();
}

void CGXCurrencyEditWnd::LButtonDown(POINT pt) {
  CGXBCurrencyEdit& e = Edit();
  const BOOL bHadSelection = e.HasSelection();
  int a, b;
  e.GetOrderedSel(a, b);
  const int nIndex = CharFromPoint(pt);
  e.SetSel(-1, 0);
  e.SetCaretIndex(nIndex, FALSE);
  if (bHadSelection && nIndex >= a && nIndex <= b) {
    // The selection stays while the grid drags it; afterwards the caret goes where the press was,
    // as long as the cell is still the one being edited.
    CGXGridCore* pGrid = m_pCell->Grid();
    const ROWCOL nRow = m_pCell->GetRow(), nCol = m_pCell->GetCol();
    HWND hWnd = m_hWnd;
    e.SetSel(a, b);
    Changed(FALSE);
    const BOOL bDragged = pGrid->StartDragCells(nRow, nCol);
    if (!::IsWindow(hWnd) || !m_pCell->IsActive() || !m_pCell->IsInit(nRow, nCol) || !pGrid->IsCurrentCell(nRow, nCol))
      return;
    e.SetSel(-1, 0);
    e.SetCaretIndex(nIndex, FALSE);
    if (bDragged) {
      Changed(FALSE);
      return;
    }
  }
  m_bMouseSelect = TRUE;
  ::SetCapture(m_hWnd);
  Changed(FALSE);
}

void CGXCurrencyEditWnd::OnWindowKillFocus(void* hNewFocus) {
  if (m_pCell->IsPopupWindow(hNewFocus))
    return;
  GXCellWindowLostFocus(m_pCell->Grid(), m_pCell->IsActive(), m_hWnd, hNewFocus);
}

BOOL CGXCurrencyEditWnd::OnWindowMessage(void* hWndIn, UINT message, uintptr_t wParam, intptr_t lParam,
                                         intptr_t& result) {
  HWND hWnd = H(hWndIn);
  if (hWnd != m_hWnd)
    return FALSE;
  result = 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(hWnd, &ps);
      RECT rc{};
      ::GetClientRect(hWnd, &rc);
      // Through a bitmap, so that typing does not flicker; directly when none can be made.
      HDC hMem = ::CreateCompatibleDC(hDC);
      HBITMAP hBitmap = hMem != nullptr ? ::CreateCompatibleBitmap(hDC, std::max(1L, rc.right), std::max(1L, rc.bottom))
                                        : nullptr;
      if (hBitmap != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        Paint(hMem);
        ::BitBlt(hDC, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCCOPY);
        ::SelectObject(hMem, hOld);
        ::DeleteObject(hBitmap);
      } else {
        Paint(hDC);
      }
      if (hMem != nullptr)
        ::DeleteDC(hMem);
      ::EndPaint(hWnd, &ps);
      m_bShownAfresh = FALSE;
      return TRUE;
    }
    case WM_ERASEBKGND:
      result = 1;  // the painting fills the whole client area
      return TRUE;
    case WM_SETFONT:
      // The window draws in the cell style's font; another font given to it is taken until then.
      if (m_hFont == nullptr && wParam != 0) {
        LOGFONTA l{};
        if (::GetObjectA(reinterpret_cast<HFONT>(wParam), sizeof l, &l) != 0) {
          if (HFONT hCopy = ::CreateFontIndirectA(&l))
            m_hFont = hCopy;
        }
      }
      if (LOWORD(lParam))
        ::InvalidateRect(hWnd, nullptr, FALSE);
      return TRUE;
    case WM_GETFONT:
      result = reinterpret_cast<intptr_t>(Font());
      return TRUE;
    case WM_SETTEXT: {
      // A text set into the window is an amount: it is parsed and shown formatted, or refused.
      const char* psz = reinterpret_cast<const char*>(lParam);
      if (!Edit().SetText(psz != nullptr ? psz : "")) {
        result = FALSE;
        return TRUE;
      }
      Changed(TRUE);
      result = TRUE;
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
      result = Edit().GetText().GetLength();
      return TRUE;
    case WM_GETTEXT: {
      char* pBuffer = reinterpret_cast<char*>(lParam);
      const int nMax = (int)wParam;
      if (pBuffer == nullptr || nMax <= 0)
        return TRUE;
      const CString& s = Edit().GetText();
      const int n = std::min(s.GetLength(), nMax - 1);
      std::memcpy(pBuffer, (LPCTSTR)s, (size_t)n);
      pBuffer[n] = '\0';
      result = n;
      return TRUE;
    }
    case WM_SETFOCUS: {
      // The focus coming back from elsewhere (the calculator, another window) selects the whole
      // amount; the grid handing the focus to the window it has just laid out keeps the caret the
      // cell placed for the key or click that started the editing.
      if (m_pCell->IsActive() && reinterpret_cast<HWND>(wParam) != ::GetParent(hWnd)) {
        Edit().SetSel(0, -1);
        Changed(FALSE);
      }
      HDC hDC = ::GetDC(hWnd);
      HGDIOBJ hOld = ::SelectObject(hDC, Font());
      TEXTMETRICA tm{};
      ::GetTextMetricsA(hDC, &tm);
      ::SelectObject(hDC, hOld);
      ::ReleaseDC(hWnd, hDC);
      m_bCaret = ::CreateCaret(hWnd, nullptr, ::GetSystemMetrics(SM_CXBORDER), tm.tmHeight);
      PlaceCaret();
      ::ShowCaret(hWnd);
      NotifyParent(EN_SETFOCUS);
      return TRUE;
    }
    case WM_KILLFOCUS:
      if (m_bCaret)
        ::DestroyCaret();
      m_bCaret = FALSE;
      m_bMouseSelect = FALSE;
      // The selection goes with the focus, unless the grid takes it only to paint the window again.
      if (!m_bClosing && m_pCell->IsActive() && Edit().HasSelection() &&
          reinterpret_cast<HWND>(wParam) != ::GetParent(hWnd)) {
        Edit().SetSel(-1, 0);
        Changed(FALSE);
      }
      if (!m_bClosing)
        NotifyParent(EN_KILLFOCUS);
      if (::IsWindow(hWnd))
        OnWindowKillFocus(reinterpret_cast<void*>(wParam));
      return TRUE;
    case GXBM_CALCRESULT: {
      // The calculator's result comes into the amount (a read-only cell ignores it).
      const char* psz = reinterpret_cast<const char*>(lParam);
      m_pCell->OnCalculatorResult(psz != nullptr ? psz : "");
      result = TRUE;
      return TRUE;
    }
    case kCalculatorGone: {
      // The calculator ended by another window taking the focus: the grid hears of its loss now.
      // A calculator closed by its own keys leaves the focus to the system, which may give it to the
      // top-level window: it comes back here, where the editing goes on.
      HWND hFocus = ::GetFocus();
      if (hFocus == nullptr || hFocus == hWnd || !m_pCell->IsActive())
        return TRUE;
      if (hFocus == ::GetAncestor(hWnd, GA_ROOT))
        ::SetFocus(hWnd);
      else
        GXCellWindowLostFocus(m_pCell->Grid(), TRUE, m_hWnd, hFocus);
      return TRUE;
    }
    case WM_GETDLGCODE:
      result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return TRUE;
    case WM_KEYDOWN:
      if (wParam == VK_SHIFT || wParam == VK_CONTROL)
        return TRUE;
      // F4 and F2 run the drop-down where the button is shown; the caret keys with Ctrl stay in the
      // amount (the grid would move its current cell); every other key goes to the grid, which offers
      // it to the cell first.
      if ((wParam == VK_F4 || wParam == VK_F2) && Edit().HasButton()) {
        Edit().OnDropDown();
      } else if (::GetKeyState(VK_CONTROL) < 0 && m_pCell->IsActive() && !m_pCell->IsCalculatorOpen() &&
                 CtrlKeyInEditor((UINT)wParam)) {
        return TRUE;
      } else if (!ToGrid(message, wParam, lParam)) {
        return TRUE;
      }
      // The key may have ended the editing, or the grid with it: nothing of this object then.
      if (::IsWindow(hWnd) && m_pCell->IsActive())
        Update();
      return TRUE;
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (message == WM_CHAR && !m_pCell->IsActive())
        return TRUE;  // the character of a key that ended the editing
      if (ToGrid(message, wParam, lParam)) {
        if (::IsWindow(hWnd) && m_pCell->IsActive())
          Update();
        return TRUE;
      }
      // A key the grid left: Shift+F10 opens the context menu as the right button would, at the
      // window's centre (Alt+Backspace is the grid's: it undoes the editing).
      if (message == WM_SYSKEYDOWN && m_pCell->IsActive() && wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0) {
        RECT rc{};
        ::GetClientRect(hWnd, &rc);
        ::PostMessageA(hWnd, WM_RBUTTONUP, 0, MAKELPARAM(rc.right / 2, rc.bottom / 2));
        return TRUE;
      }
      return message == WM_CHAR;
    // The mouse: the caret to the character under it, a drag selects; the button in the frame.
    case WM_LBUTTONDOWN: {
      ::SetFocus(hWnd);
      if (!m_pCell->IsActive())
        return TRUE;
      LButtonDown(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      POINT ptScreen = pt;
      ::ClientToScreen(hWnd, &ptScreen);
      ::ScreenToClient(::GetParent(hWnd), &ptScreen);
      if (Edit().ButtonMove(CPoint(ptScreen.x, ptScreen.y))) {
        PaintButton();
        return TRUE;
      }
      if (m_bMouseSelect && m_pCell->IsActive()) {
        Edit().SetCaretIndex(CharFromPoint(pt), TRUE);
        Changed(FALSE);
      }
      return TRUE;
    }
    case WM_LBUTTONUP: {
      const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      if (Edit().IsTracking()) {
        POINT ptParent = pt;
        ::ClientToScreen(hWnd, &ptParent);
        ::ScreenToClient(::GetParent(hWnd), &ptParent);
        // A release on the button opens the calculator through the editor's drop-down; the mouse is
        // let go afterwards, so that letting it go does not cancel the press.
        Edit().ButtonUp(CPoint(ptParent.x, ptParent.y));
        if (::IsWindow(hWnd)) {
          if (::GetCapture() == hWnd)
            ::ReleaseCapture();
          PaintButton();
        }
        return TRUE;
      }
      if (!m_bMouseSelect)
        return TRUE;
      m_bMouseSelect = FALSE;
      ::ReleaseCapture();
      // A click outside the number selects all of it.
      int nFirst = -1, nLast = -1;
      const int nCaret = Edit().GetCaret();
      if (!Edit().HasSelection() &&
          (!Edit().GetFormat().FindNumberSpan(Edit().GetText(), nFirst, nLast) || nCaret < nFirst || nCaret > nLast + 1))
        Edit().SetSel(0, -1);
      Changed(FALSE);
      return TRUE;
    }
    case WM_LBUTTONDBLCLK:
      if (m_pCell->IsActive()) {
        Edit().SetSel(0, -1);
        Changed(FALSE);
      }
      return TRUE;
    case WM_RBUTTONUP: {
      // The cell's context menu, at the point in the grid window.
      POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      ::MapWindowPoints(hWnd, ::GetParent(hWnd), &pt, 1);
      m_pCell->RButtonUp(0, CPoint(pt.x, pt.y));
      if (::IsWindow(hWnd) && m_pCell->IsActive())
        Update();
      return TRUE;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: a press of the button or a drag ends without acting.
      if (reinterpret_cast<HWND>(lParam) != hWnd) {
        if (Edit().CancelButtonMode())
          PaintButton();
        m_bMouseSelect = FALSE;
      }
      return TRUE;
    case WM_CANCELMODE:
      if (Edit().CancelButtonMode()) {
        ::ReleaseCapture();
        PaintButton();
      }
      if (m_bMouseSelect) {
        m_bMouseSelect = FALSE;
        ::ReleaseCapture();
      }
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      return TRUE;
    // The frame: the button's strip, its hit, press and drawing.
    case WM_NCCALCSIZE: {
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      RECT* pRect = reinterpret_cast<RECT*>(lParam);
      if (pRect != nullptr) {
        CRect rc(*pRect);
        Edit().CalcButtonRect(rc);
        *pRect = rc;
      }
      return TRUE;
    }
    case WM_NCHITTEST: {
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      if (result == HTNOWHERE && HitsButton(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}))
        result = HTBORDER;
      return TRUE;
    }
    case WM_NCLBUTTONDOWN: {
      POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      ::ScreenToClient(::GetParent(hWnd), &pt);
      if (!Edit().ButtonDown(CPoint(pt.x, pt.y))) {
        result = ::DefWindowProcA(hWnd, message, wParam, lParam);
        return TRUE;
      }
      PaintButton();
      ::SetCapture(hWnd);
      return TRUE;
    }
    case WM_NCPAINT:
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      PaintButton();
      return TRUE;
    case WM_SYSCOLORCHANGE:
      // The button's picture is made in the system colours: it is made again in the new ones.
      if (Edit().HasButton()) {
        Edit().SetButtonBitmap(0, 0);
        LoadButtonBitmap(TRUE);
      }
      return FALSE;
    case WM_ENABLE:
      ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
      return FALSE;
    // The edit messages a program sends an edit window.
    case EM_GETSEL: {
      int a, b;
      Edit().GetOrderedSel(a, b);
      if (wParam != 0)
        *reinterpret_cast<DWORD*>(wParam) = (DWORD)a;
      if (lParam != 0)
        *reinterpret_cast<DWORD*>(lParam) = (DWORD)b;
      result = Edit().HasSelection() && b < 65535 ? MAKELONG(a, b) : -1;
      return TRUE;
    }
    case EM_SETSEL:
      result = Edit().SetSel((int)(intptr_t)wParam, (int)lParam);
      Changed(FALSE);
      return TRUE;
    case EM_SETREADONLY: {
      LONG_PTR dwStyle = ::GetWindowLongPtrA(hWnd, GWL_STYLE);
      dwStyle = wParam != 0 ? dwStyle | ES_READONLY : dwStyle & ~(LONG_PTR)ES_READONLY;
      ::SetWindowLongPtrA(hWnd, GWL_STYLE, dwStyle);
      ::InvalidateRect(hWnd, nullptr, FALSE);
      result = TRUE;
      return TRUE;
    }
    case EM_SETMARGINS:
      if (wParam & EC_USEFONTINFO) {
        HDC hDC = ::GetDC(hWnd);
        HGDIOBJ hOld = ::SelectObject(hDC, Font());
        TEXTMETRICA tm{};
        ::GetTextMetricsA(hDC, &tm);
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(hWnd, hDC);
        m_nLeftMargin = m_nRightMargin = tm.tmAveCharWidth;
      } else {
        if (wParam & EC_LEFTMARGIN)
          m_nLeftMargin = LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN)
          m_nRightMargin = HIWORD(lParam);
      }
      ::InvalidateRect(hWnd, nullptr, FALSE);
      return TRUE;
    case EM_CANUNDO:
      result = Edit().CanUndo();
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      Edit().EmptyUndoBuffer();
      return TRUE;
    // The clipboard messages and the context menu's commands reach the cell's own handlers.
    case WM_COPY:
      m_pCell->OnContextCommand(GX_ID_EDIT_COPY);
      return TRUE;
    case WM_CUT:
      m_pCell->OnContextCommand(GX_ID_EDIT_CUT);
      return TRUE;
    case WM_PASTE:
      m_pCell->OnContextCommand(GX_ID_EDIT_PASTE);
      return TRUE;
    case WM_CLEAR:
      m_pCell->OnContextCommand(GX_ID_EDIT_CLEAR);
      return TRUE;
    case WM_UNDO:
    case EM_UNDO:
      result = m_pCell->OnContextCommand(GX_ID_EDIT_UNDO);
      return TRUE;
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) == 0) {
        result = m_pCell->OnContextCommand(LOWORD(wParam)) ? 0 : 1;
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

CGXCurrencyWindow* CreateCurrencyWnd(CGXCurrencyEdit* pCell) {
  if (GXGridHwnd(pCell->Grid()) == nullptr)
    return nullptr;
  auto* p = new CGXCurrencyEditWnd(pCell);
  if (!p->Make()) {
    delete p;
    return nullptr;
  }
  return p;
}

}  // namespace

void GXInstallCurrencyEditWindow() { GXSetCreateCurrencyWndProc(&CreateCurrencyWnd); }
