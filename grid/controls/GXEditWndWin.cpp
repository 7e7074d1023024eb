// The edit cell's window in the Windows build: a "GXEDIT" window (the grid library's copy of the
// system edit class) over the current cell. It shows the cell's text, caret and selection and holds
// the focus while the cell is active; its keys and characters go through the grid, which offers them
// to the cell first, exactly as when the grid window itself has the focus, so that every edit cell
// decides its keys in one place. Up and Down stay in a window of several lines while the caret is not
// on its first or last line; the mouse's selection and the window's own clipboard commands come back
// to the cell.
// Not for: the cell's editing rules (GXEditControl.cpp).
#include "GXEditControl.h"

#include <windows.h>

#include "GXCellWindowWin.h"
#include "GXFont.h"
#include "GXGridCore.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

class CGXEditWnd : public CGXEditWindow, public CGXCellWindowHandler {
 public:
  explicit CGXEditWnd(CGXEditControl* pEdit) : m_pEdit(pEdit) {}
  ~CGXEditWnd() override;
  BOOL Make(DWORD dwEditStyle);

  void* GetHandle() const override { return m_hWnd; }
  void Show(const CRect& rect, const CGXStyle& style, DWORD dwEditStyle) override;
  void Hide() override;
  BOOL IsVisible() const override { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
  void Update() override;

  BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) override {
    (void)nKey, (void)nRepCnt, (void)nFlags;
    return FALSE;  // every key is decided in OnWindowMessage
  }
  BOOL SwallowsChar(UINT nChar) const override { return (void)nChar, FALSE; }
  void OnWindowKillFocus(void* hNewFocus) override;
  BOOL OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;

 private:
  CString WindowText() const;
  void GetWindowSel(int& nStart, int& nEnd) const;
  // What the window changed by itself goes back to the cell.
  void PullFromWindow();
  // Up or Down that moves the caret between the lines of a window of several lines.
  BOOL ArrowStaysInWindow(UINT nKey) const;
  // Hands a key message to the grid (which offers it to the cell first); TRUE when taken.
  BOOL ToGrid(UINT message, uintptr_t wParam, intptr_t lParam);

  CGXEditControl* m_pEdit;  // the owner; not owned
  HWND m_hWnd = nullptr;
  DWORD m_dwEditStyle = 0;
  HFONT m_hFont = nullptr;
  GXLOGFONT m_lf{};
  BOOL m_bUpdating = FALSE;
  BOOL m_bMaking = FALSE;  // this object sets a new window's styles
};

CGXEditWnd::~CGXEditWnd() {
  GXDestroyCellWindow(m_hWnd);
  if (m_hFont != nullptr)
    ::DeleteObject(m_hFont);
}

// The window's line and alignment styles are fixed when it is made: a cell that asks for others gets
// a new window.
BOOL CGXEditWnd::Make(DWORD dwEditStyle) {
  const BOOL bHadFocus = m_hWnd != nullptr && ::GetFocus() == m_hWnd;
  const BOOL bWasVisible = IsVisible();
  RECT rc = {0, 0, 0, 0};
  if (m_hWnd != nullptr) {
    ::GetWindowRect(m_hWnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&rc), 2);
  }
  const DWORD dwStyle = (dwEditStyle & ~(DWORD)GXEditRtlReading) | ES_NOHIDESEL;
  HWND hNew = H(GXCreateCellWindow(m_pEdit->Grid(), "GXEDIT", "EDIT", dwStyle, m_pEdit->GetEditID(), this));
  if (hNew == nullptr)
    return m_hWnd != nullptr;
  if (dwEditStyle & GXEditRtlReading) {
    m_bMaking = TRUE;
    ::SetWindowLongA(hNew, GWL_EXSTYLE, ::GetWindowLongA(hNew, GWL_EXSTYLE) | WS_EX_RTLREADING);
    m_bMaking = FALSE;
  }
  if (dwEditStyle & GXEditPassword)
    ::SendMessageA(hNew, EM_SETPASSWORDCHAR, (WPARAM)(unsigned char)m_pEdit->GetPasswordChar(), 0);
  if (m_hFont != nullptr)
    ::SendMessageA(hNew, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  HWND hOld = m_hWnd;
  m_hWnd = hNew;
  m_dwEditStyle = dwEditStyle;
  if (bWasVisible) {
    ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
  }
  if (bHadFocus)
    ::SetFocus(m_hWnd);
  GXDestroyCellWindow(hOld);
  return TRUE;
}

CString CGXEditWnd::WindowText() const {
  if (m_hWnd == nullptr)
    return CString();
  const int n = ::GetWindowTextLengthA(m_hWnd);
  std::string s((size_t)n + 1, '\0');
  const int nGot = ::GetWindowTextA(m_hWnd, &s[0], n + 1);
  return CString(s.c_str(), nGot < 0 ? 0 : nGot);
}

void CGXEditWnd::GetWindowSel(int& nStart, int& nEnd) const {
  DWORD dwStart = 0, dwEnd = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
  nStart = (int)dwStart;
  nEnd = (int)dwEnd;
}

void CGXEditWnd::Show(const CRect& rect, const CGXStyle& style, DWORD dwEditStyle) {
  if (m_hWnd == nullptr || dwEditStyle != m_dwEditStyle) {
    if (!Make(dwEditStyle))
      return;
  }
  CGXGridCore* pGrid = m_pEdit->Grid();
  const GXLOGFONT lf = style.GetFont().GetLogFontZoomed(pGrid->GetZoom());
  if (m_hFont == nullptr || std::memcmp(&lf, &m_lf, sizeof lf) != 0) {
    LOGFONTA l;
    static_assert(sizeof l == sizeof lf, "the grid's LOGFONT is the platform's");
    std::memcpy(&l, &lf, sizeof l);
    if (HFONT hFont = ::CreateFontIndirectA(&l)) {
      ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
      if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
      m_hFont = hFont;
      m_lf = lf;
    }
  }
  const int nMax = style.GetInclude(CGXStyle::gxMaxLength) ? style.GetMaxLength() : 0;
  ::SendMessageA(m_hWnd, EM_LIMITTEXT, (WPARAM)nMax, 0);
  ::SendMessageA(m_hWnd, EM_SETREADONLY, m_pEdit->IsReadOnly() ? TRUE : FALSE, 0);
  RECT now;
  ::GetWindowRect(m_hWnd, &now);
  ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&now), 2);
  const BOOL bMoved = now.left != rect.left || now.top != rect.top || now.right != rect.right ||
                      now.bottom != rect.bottom;
  if (bMoved) {
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.Width(), rect.Height(), FALSE);
    // A line that outgrew the old window had scrolled its start out of sight; in a window that has
    // grown to hold it (an "AutoSize" cell) it shows from its start again.
    if (!(m_dwEditStyle & GXEditMultiLine) && IsVisible()) {
      DWORD a = 0, b = 0;
      ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      m_bUpdating = TRUE;
      ::SendMessageA(m_hWnd, EM_SETSEL, 0, 0);
      ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
      ::SendMessageA(m_hWnd, EM_SETSEL, (WPARAM)a, (LPARAM)b);
      ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
      m_bUpdating = FALSE;
    }
  }
  if (bMoved || !IsVisible()) {
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  if (::GetFocus() == H(GXGridHwnd(pGrid)))
    ::SetFocus(m_hWnd);
}

void CGXEditWnd::Hide() { GXHideCellWindow(m_hWnd, m_pEdit->Grid(), TRUE); }

void CGXEditWnd::Update() {
  if (m_hWnd == nullptr || m_bUpdating)
    return;
  m_bUpdating = TRUE;
  const CString& sText = m_pEdit->GetEditText();
  if (WindowText() != sText)
    ::SetWindowTextA(m_hWnd, sText);
  int a = 0, b = 0, wa = 0, wb = 0;
  m_pEdit->GetSel(a, b);
  GetWindowSel(wa, wb);
  if (std::min(a, b) != wa || std::max(a, b) != wb) {
    ::SendMessageA(m_hWnd, EM_SETSEL, (WPARAM)a, (LPARAM)b);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  m_bUpdating = FALSE;
}

void CGXEditWnd::PullFromWindow() {
  if (m_hWnd == nullptr || m_bUpdating || !m_pEdit->IsActive())
    return;
  const CString sText = WindowText();
  int wa = 0, wb = 0, a = 0, b = 0;
  GetWindowSel(wa, wb);
  m_pEdit->GetSel(a, b);
  const BOOL bTextChanged = sText != m_pEdit->GetEditText();
  if (!bTextChanged && wa == std::min(a, b) && wb == std::max(a, b))
    return;
  m_bUpdating = TRUE;
  m_pEdit->OnEditWindowChanged(sText, wa, wb, bTextChanged);
  m_bUpdating = FALSE;
  // The cell may have taken the change otherwise (a masked cell keeps its caret off the literals).
  Update();
}

BOOL CGXEditWnd::ArrowStaysInWindow(UINT nKey) const {
  if (!(m_dwEditStyle & GXEditMultiLine) || ::GetKeyState(VK_CONTROL) < 0)
    return FALSE;
  int a = 0, b = 0;
  GetWindowSel(a, b);
  if (nKey == VK_UP)
    return ::SendMessageA(m_hWnd, EM_LINEFROMCHAR, (WPARAM)a, 0) > 0;
  const LRESULT nLines = ::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0);
  return ::SendMessageA(m_hWnd, EM_LINEFROMCHAR, (WPARAM)b, 0) + 1 < nLines;
}

BOOL CGXEditWnd::ToGrid(UINT message, uintptr_t wParam, intptr_t lParam) {
  return m_pEdit->Grid()->DispatchGridKeys(message, (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
}

void CGXEditWnd::OnWindowKillFocus(void* hNewFocus) {
  if (m_pEdit->IsPopupWindow(hNewFocus))
    return;
  GXCellWindowLostFocus(m_pEdit->Grid(), m_pEdit->IsActive(), m_hWnd, hNewFocus);
}

BOOL CGXEditWnd::OnWindowMessage(void* hWndIn, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  HWND hWnd = H(hWndIn);
  result = 0;
  switch (message) {
    case WM_GETDLGCODE:
      // A dialog's own keys (Tab, Enter, Escape, the arrows) belong to the cell.
      result = GXCallCellWindowDefault(hWnd, message, wParam, lParam) | DLGC_WANTALLKEYS | DLGC_WANTARROWS |
               DLGC_WANTTAB | DLGC_WANTCHARS;
      return TRUE;
    case WM_KEYDOWN: {
      if (wParam == VK_SHIFT || wParam == VK_CONTROL)
        return FALSE;
      if ((wParam == VK_UP || wParam == VK_DOWN) && ArrowStaysInWindow((UINT)wParam)) {
        result = GXCallCellWindowDefault(hWnd, message, wParam, lParam);
        PullFromWindow();
        return TRUE;
      }
      if (ToGrid(message, wParam, lParam)) {
        // The key may have ended the editing, or the grid with it: nothing of this object then.
        if (::IsWindow(hWnd) && m_pEdit->IsActive())
          Update();
        return TRUE;
      }
      result = GXCallCellWindowDefault(hWnd, message, wParam, lParam);
      if (::IsWindow(hWnd))
        PullFromWindow();
      return TRUE;
    }
    case WM_CHAR:
      // The character of a key that ended the editing (Enter, Tab, Escape) finds the cell inactive.
      if (m_pEdit->IsActive() && ToGrid(message, wParam, lParam) && ::IsWindow(hWnd) && m_pEdit->IsActive())
        Update();
      return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      if (ToGrid(message, wParam, lParam)) {
        if (::IsWindow(hWnd) && m_pEdit->IsActive())
          Update();
        return TRUE;
      }
      return FALSE;
    case WM_STYLECHANGED: {
      // Only a change from outside (the user switching the window's alignment or reading order); the
      // styles this object gives its windows are the cell's already.
      const auto* pChange = reinterpret_cast<const STYLESTRUCT*>(lParam);
      if (hWnd != m_hWnd || m_bMaking || pChange == nullptr ||
          (wParam != (WPARAM)GWL_STYLE && wParam != (WPARAM)GWL_EXSTYLE))
        return FALSE;
      const BOOL bEx = wParam == (WPARAM)GWL_EXSTYLE;
      const DWORD dwMask = bEx ? (DWORD)GXEditRtlReading : (DWORD)(GXEditCenter | GXEditRight);
      const DWORD dwOld = bEx ? ((pChange->styleOld & WS_EX_RTLREADING) ? (DWORD)GXEditRtlReading : 0)
                              : pChange->styleOld & dwMask;
      const DWORD dwNew = bEx ? ((pChange->styleNew & WS_EX_RTLREADING) ? (DWORD)GXEditRtlReading : 0)
                              : pChange->styleNew & dwMask;
      if (dwOld == dwNew)
        return FALSE;
      // The window has the new look already: the cell's next layout must not make another one for it.
      m_dwEditStyle = (m_dwEditStyle & ~dwMask) | dwNew;
      m_pEdit->OnEditStyleChanged(bEx, dwOld, dwNew);
      return FALSE;
    }
    case WM_IME_STARTCOMPOSITION:
      CGXEditControl::s_bImeComposing = TRUE;
      return FALSE;
    case WM_IME_ENDCOMPOSITION:
      CGXEditControl::s_bImeComposing = FALSE;
      return FALSE;
    case WM_COPY:
      m_pEdit->Copy();
      return TRUE;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (!m_pEdit->IsActive())
        return TRUE;
      if (message == WM_PASTE)
        m_pEdit->Paste();
      else if (message == WM_CUT && !m_pEdit->IsReadOnly())
        m_pEdit->Cut();
      else if (message == WM_CLEAR)
        m_pEdit->ReplaceSel("");
      if (::IsWindow(hWnd))
        Update();
      return TRUE;
    case WM_LBUTTONDOWN:
      // The cell may take a press itself (a masked cell drags its selection).
      if (m_pEdit->HandleCellWindowMessage(message, wParam, lParam, result))
        return TRUE;
      [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_CONTEXTMENU:
    case EM_UNDO:
    case WM_UNDO:
      result = GXCallCellWindowDefault(hWnd, message, wParam, lParam);
      if (::IsWindow(hWnd))
        PullFromWindow();
      return TRUE;
    default:
      return m_pEdit->HandleCellWindowMessage(message, wParam, lParam, result);
  }
}

CGXEditWindow* CreateEditWnd(CGXEditControl* pEdit) {
  if (GXGridHwnd(pEdit->Grid()) == nullptr)
    return nullptr;
  auto* p = new CGXEditWnd(pEdit);
  if (!p->Make(GXEditAutoHScroll)) {
    delete p;
    return nullptr;
  }
  return p;
}

}  // namespace

void GXInstallEditWindow() { GXSetCreateEditWndProc(&CreateEditWnd); }
