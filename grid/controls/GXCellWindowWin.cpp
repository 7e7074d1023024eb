// The subclassing of the cells' system windows.
#include "GXCellWindowWin.h"

#include <windows.h>

#include "Wnd.h"

#include <cstring>

namespace {

// Puts a cell object between a system window and the window's own procedure, by way of two window
// properties: the handler and the procedure that was replaced. Each message goes to the cell
// first, then to the replaced procedure, and after keys and mouse input the cell is told once
// more. CGXCellWindowControl builds on this: activation makes the window, deactivation hides it,
// and the destructor destroys it. The remaining helpers decide whether the focus left the grid and
// move strings through the clipboard.
const char kHandlerProp[] = "GXCellHandler";
const char kOldProcProp[] = "GXCellOldProc";

LRESULT CALLBACK CellWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pHandler = static_cast<CGXCellWindowHandler*>(::GetPropA(hWnd, kHandlerProp));
  auto pfnOld = reinterpret_cast<WNDPROC>(::GetPropA(hWnd, kOldProcProp));
  if (pfnOld == nullptr)
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
  if (pHandler != nullptr) {
    intptr_t result = 0;
    // The handler's general hook comes before the key handling below, so a message it answers
    // reaches neither ProcessKeyDown nor the old procedure.
    if (pHandler->OnWindowMessage(hWnd, message, wParam, lParam, result))
      return result;
    switch (message) {
      case WM_KEYDOWN:
        // The low word of lParam is the repeat count, the high word the scan code and flags.
        // Returning 0 keeps the key from the old procedure.
        if (pHandler->ProcessKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)))
          return 0;
        break;
      // Windows delivers the character as a message of its own, so holding back WM_KEYDOWN does
      // not stop it; it has to be swallowed separately.
      case WM_CHAR:
        if (pHandler->SwallowsChar((UINT)wParam))
          return 0;
        break;
      case WM_KILLFOCUS: {
        // The old procedure runs first, so the window has finished its own focus handling before
        // the cell reacts, which may make the grid store the edit.
        const LRESULT r = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        pHandler->OnWindowKillFocus(reinterpret_cast<void*>(wParam));
        return r;
      }
      default:
        break;
    }
  }
  const LRESULT r = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // Looked up again: the window may have gone meanwhile.
      if (auto* pAfter = static_cast<CGXCellWindowHandler*>(::GetPropA(hWnd, kHandlerProp)))
        pAfter->AfterWindowInput();
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

// The handler is kept as a bare pointer and must outlive the subclassing. Call this once per
// window: a second call would save CellWindowProc as its own old procedure, and forwarding would
// never end.
void GXSubclassCellWindow(void* hWndIn, CGXCellWindowHandler* pHandler) {
  HWND hWnd = static_cast<HWND>(hWndIn);
  ::SetPropA(hWnd, kHandlerProp, pHandler);
  ::SetPropA(hWnd, kOldProcProp,
             reinterpret_cast<HANDLE>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CellWindowProc))));
}

// Goes straight to the saved procedure rather than through CellWindowProc, so a handler can call
// it from OnWindowMessage without being entered again for the same message.
intptr_t GXCallCellWindowDefault(void* hWndIn, UINT message, uintptr_t wParam, intptr_t lParam) {
  HWND hWnd = static_cast<HWND>(hWndIn);
  auto pfnOld = reinterpret_cast<WNDPROC>(::GetPropA(hWnd, kOldProcProp));
  return pfnOld != nullptr ? ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam)
                           : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

void GXUnsubclassCellWindow(void* hWndIn) {
  HWND hWnd = static_cast<HWND>(hWndIn);
  if (hWnd == nullptr)
    return;
  // The procedure is put back before the properties go, since CellWindowProc needs them to
  // forward. A second call finds no saved procedure and leaves the window as it is.
  if (HANDLE hOld = ::GetPropA(hWnd, kOldProcProp))
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hOld));
  ::RemovePropA(hWnd, kHandlerProp);
  ::RemovePropA(hWnd, kOldProcProp);
}

void* GXCreateCellWindow(CGXGridCore* pGrid, const char* pszClass, const char* pszSystemClass, DWORD dwStyle,
                         UINT nID, CGXCellWindowHandler* pHandler) {
  HWND hGrid = static_cast<HWND>(GXGridHwnd(pGrid));
  if (hGrid == nullptr)
    return nullptr;
  HINSTANCE hInst = ::GetModuleHandleA(nullptr);
  // Whatever the caller passes, the window is a child and starts hidden; it also starts with an
  // empty rectangle.
  dwStyle = WS_CHILD | (dwStyle & ~(DWORD)WS_VISIBLE);
  // For a child window the menu argument of CreateWindowExA carries the control id.
  HMENU hId = reinterpret_cast<HMENU>((UINT_PTR)nID);
  HWND h = ::CreateWindowExA(0, pszClass, "", dwStyle, 0, 0, 0, 0, hGrid, hId, hInst, nullptr);
  if (h == nullptr && pszSystemClass != nullptr)
    h = ::CreateWindowExA(0, pszSystemClass, "", dwStyle, 0, 0, 0, 0, hGrid, hId, hInst, nullptr);
  if (h == nullptr)
    return nullptr;
  ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // Subclassed last, so the handler sees neither the creation messages nor WM_SETFONT.
  GXSubclassCellWindow(h, pHandler);
  return h;
}

void GXDestroyCellWindow(void* hWnd) {
  if (hWnd == nullptr)
    return;
  // Must precede DestroyWindow: the messages sent during destruction would otherwise reach a
  // handler that may itself be in its destructor.
  GXUnsubclassCellWindow(hWnd);
  ::DestroyWindow(static_cast<HWND>(hWnd));
}

void GXCellWindowLostFocus(CGXGridCore* pGrid, BOOL bActive, void* hCellWnd, void* hNewFocus) {
  if (bActive && GXFocusLeavesGrid(pGrid, hCellWnd, hNewFocus))
    pGrid->HandleKillFocus(FALSE);
}

BOOL GXPutClipboardString(UINT nFormat, const CString& s) {
  // One byte more than the text, for the terminating zero that the copy below takes along.
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, (SIZE_T)s.GetLength() + 1);
  if (h == nullptr)
    return FALSE;
  BOOL bSet = FALSE;
  if (void* p = ::GlobalLock(h)) {
    std::memcpy(p, (LPCTSTR)s, (size_t)s.GetLength() + 1);
    ::GlobalUnlock(h);
    bSet = ::SetClipboardData(nFormat, h) != nullptr;
  }
  // Once SetClipboardData succeeds the system owns the block, so it is freed only on failure.
  if (!bSet)
    ::GlobalFree(h);
  return bSet;
}

BOOL GXReadClipboardString(UINT nFormat, CString& s) {
  // The block stays the clipboard's property: it is locked and read here, but not freed.
  HANDLE h = ::GetClipboardData(nFormat);
  if (h == nullptr)
    return FALSE;
  const char* p = static_cast<const char*>(::GlobalLock(h));
  if (p == nullptr)
    return FALSE;
  const size_t nMax = ::GlobalSize(h);
  size_t n = 0;
  // Stops at the first zero or at the end of the block, so a text without a terminator is still
  // bounded.
  while (n < nMax && p[n] != 0)
    ++n;
  s = CString(p, (int)n);
  ::GlobalUnlock(h);
  return TRUE;
}

void* GXGridHwnd(CGXGridCore* pGrid) {
  auto* pWnd = dynamic_cast<CWnd*>(pGrid);
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

BOOL GXFocusLeavesGrid(CGXGridCore* pGrid, void* hCellWnd, void* hNewFocus) {
  // A null new focus does not count as leaving. IsChild covers descendants at any depth, such as
  // the edit field inside a combo box.
  return hNewFocus != nullptr && hNewFocus != GXGridHwnd(pGrid) && hNewFocus != hCellWnd &&
         !::IsChild(static_cast<HWND>(hCellWnd), static_cast<HWND>(hNewFocus));
}

BOOL GXIsFunctionKey(UINT nKey) { return nKey >= VK_F1 && nKey <= VK_F24; }

BOOL GXKeyDownToGrid(CGXGridCore* pGrid, BOOL bToGrid, UINT nKey, UINT nRepCnt, UINT nFlags) {
  if (!bToGrid)
    return FALSE;
  pGrid->DispatchGridKeys(GX_WM_KEYDOWN, nKey, nRepCnt, nFlags);
  return TRUE;
}

CGXCellWindowControl::~CGXCellWindowControl() { GXDestroyCellWindow(m_hWnd); }

void CGXCellWindowControl::SetActive(BOOL bActive) {
  if (bActive && !m_bActive) {
    // On failure the control stays inactive, and the next activation tries again.
    if (!CreateWnd())
      return;
    FreeStyle(FALSE);
    LoadStyle();
  }
  // Hiding may hand the focus to the grid while m_bActive is still set; the resulting WM_KILLFOCUS
  // is ignored because the grid itself is the new focus.
  if (!bActive && m_bActive)
    Hide();
  m_bActive = bActive && m_hWnd != nullptr;
}

BOOL CGXCellWindowControl::Store() { return StoreValueText(); }

BOOL CGXCellWindowControl::OnCancelEditing() { return CancelToStoredValue(); }

BOOL CGXCellWindowControl::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Control characters and DEL are refused: 9 (tab) gives FALSE, 65 goes on as the text "A".
  if (nChar < 32 || nChar == 127)
    return FALSE;
  const char c = (char)nChar;
  return CharString(CString(&c, 1), nRepCnt, nFlags);
}

void GXHideCellWindow(void* hCellWnd, CGXGridCore* pGrid, BOOL bMoveAway) {
  HWND hWnd = static_cast<HWND>(hCellWnd);
  if (hWnd == nullptr || !::IsWindowVisible(hWnd))
    return;
  // Read before the window is hidden, because hiding can itself move the focus.
  HWND hFocus = ::GetFocus();
  const BOOL bHadFocus = hFocus == hWnd || ::IsChild(hWnd, hFocus);
  ::ShowWindow(hWnd, SW_HIDE);
  if (bMoveAway)
    ::MoveWindow(hWnd, 0, 0, 0, 0, FALSE);
  if (bHadFocus)
    ::SetFocus(static_cast<HWND>(GXGridHwnd(pGrid)));
}

void CGXCellWindowControl::Hide() { GXHideCellWindow(m_hWnd, m_pGrid, FALSE); }

void CGXCellWindowControl::OnWindowKillFocus(void* hNewFocus) {
  GXCellWindowLostFocus(m_pGrid, m_bActive, m_hWnd, hNewFocus);
}

// Sends each byte synchronously. The cast to unsigned char keeps bytes above 127 from being
// sign-extended: 0xE9 arrives as 0xE9, not as a huge value.
void CGXCellWindowControl::TypeInto(void* hWnd, const CString& s) {
  for (int i = 0; i < s.GetLength(); ++i)
    ::SendMessageA(static_cast<HWND>(hWnd), WM_CHAR, (WPARAM)(unsigned char)s[i], 1);
}
