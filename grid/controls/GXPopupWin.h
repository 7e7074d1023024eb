// The pop-ups a cell opens beside itself (the calculator, the calendar): where they go and how they
// show without taking the focus from the grid. Windows build only.
#ifndef GRID_CONTROLS_GXPOPUPWIN_H
#define GRID_CONTROLS_GXPOPUPWIN_H

#include <windows.h>

#include "Framework.h"

// Creates and shows a bordered tool pop-up of the class with a client area of cx by cy: below the
// cell (grid client coordinates) when it fits in the work area, else right-aligned to the cell
// and/or above it; never active. The create parameter goes to the window's WM_NCCREATE.
HWND GXShowPopupBesideCell(HWND hGrid, const CRect& rectCell, int cx, int cy, LPCSTR pszClass, void* pParam);

// What every such pop-up answers alike: its object from the create parameter, no activation, no
// erased background (the paint covers it all) and the paint through the object's Paint. Gives the
// object when the pop-up's own procedure is to answer the message, else null with the result set.
template <class Popup>
Popup* GXPopupCommonMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_NCCREATE) {
    auto* pCreate = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
  }
  auto* pThis = reinterpret_cast<Popup*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  switch (pThis == nullptr ? 0u : message) {
    case 0:
      result = ::DefWindowProcA(hWnd, message, wParam, lParam);
      return nullptr;
    case WM_MOUSEACTIVATE:
      result = MA_NOACTIVATE;
      return nullptr;
    case WM_ERASEBKGND:
      result = 1;
      return nullptr;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(hWnd, &ps);
      pThis->m_hWnd = hWnd;
      pThis->Paint(hDC);
      ::EndPaint(hWnd, &ps);
      result = 0;
      return nullptr;
    }
    default:
      return pThis;
  }
}

#endif  // GRID_CONTROLS_GXPOPUPWIN_H
