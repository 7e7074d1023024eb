// The subclassing of the cells' system windows.
#include "GXCellWindowWin.h"

#include <windows.h>

#include "Wnd.h"

namespace {

const char kHandlerProp[] = "GXCellHandler";
const char kOldProcProp[] = "GXCellOldProc";

LRESULT CALLBACK CellWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pHandler = static_cast<CGXCellWindowHandler*>(::GetPropA(hWnd, kHandlerProp));
  auto pfnOld = reinterpret_cast<WNDPROC>(::GetPropA(hWnd, kOldProcProp));
  if (pfnOld == nullptr)
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
  if (pHandler != nullptr) {
    switch (message) {
      case WM_KEYDOWN:
        if (pHandler->ProcessKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)))
          return 0;
        break;
      case WM_CHAR:
        if (pHandler->SwallowsChar((UINT)wParam))
          return 0;
        break;
      case WM_KILLFOCUS: {
        const LRESULT r = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        pHandler->OnWindowKillFocus(reinterpret_cast<void*>(wParam));
        return r;
      }
      default:
        break;
    }
  }
  return ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
}

}  // namespace

void GXSubclassCellWindow(void* hWndIn, CGXCellWindowHandler* pHandler) {
  HWND hWnd = static_cast<HWND>(hWndIn);
  ::SetPropA(hWnd, kHandlerProp, pHandler);
  ::SetPropA(hWnd, kOldProcProp,
             reinterpret_cast<HANDLE>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CellWindowProc))));
}

void GXUnsubclassCellWindow(void* hWndIn) {
  HWND hWnd = static_cast<HWND>(hWndIn);
  if (hWnd == nullptr)
    return;
  if (HANDLE hOld = ::GetPropA(hWnd, kOldProcProp))
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hOld));
  ::RemovePropA(hWnd, kHandlerProp);
  ::RemovePropA(hWnd, kOldProcProp);
}

void* GXGridHwnd(CGXGridCore* pGrid) {
  auto* pWnd = dynamic_cast<CWnd*>(pGrid);
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

BOOL GXFocusLeavesGrid(CGXGridCore* pGrid, void* hCellWnd, void* hNewFocus) {
  return hNewFocus != nullptr && hNewFocus != GXGridHwnd(pGrid) && hNewFocus != hCellWnd &&
         !::IsChild(static_cast<HWND>(hCellWnd), static_cast<HWND>(hNewFocus));
}
