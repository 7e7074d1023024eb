// The pop-ups a cell opens beside itself (GXPopupWin.h).
#include "GXPopupWin.h"

#include <algorithm>

// Places a pop-up next to a cell and shows it without activating it. The client size is first
// grown by the window frame, so the fit tests use the outer size. With a work area ending at 1920,
// a cell from 1800 to 1900 and a width of 200, x becomes 1700.
HWND GXShowPopupBesideCell(HWND hGrid, const CRect& rectCell, int cx, int cy, LPCSTR pszClass, void* pParam) {
  RECT r = {0, 0, cx, cy};
  ::AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const int w = r.right - r.left, h = r.bottom - r.top;
  POINT below = {rectCell.left, rectCell.bottom}, right = {rectCell.right, rectCell.top};
  ::ClientToScreen(hGrid, &below);
  ::ClientToScreen(hGrid, &right);
  RECT desk;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &desk, 0);
  int x = below.x, y = below.y;
  if (x + w > desk.right)
    x = right.x - w;
  if (y + h > desk.bottom)
    y = right.y - h;
  // Left and top are held inside the work area last, so a pop-up that fits on neither side keeps
  // its upper left corner visible.
  HWND hWnd = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, pszClass, "", WS_POPUP | WS_BORDER,
                                std::max(x, (int)desk.left), std::max(y, (int)desk.top), w, h, hGrid, nullptr,
                                ::GetModuleHandleA(nullptr), pParam);
  if (hWnd != nullptr) {
    ::ShowWindow(hWnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hWnd);
  }
  return hWnd;
}
