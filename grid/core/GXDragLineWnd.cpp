// The drag line window.
#include "GXDragLineWnd.h"

#include "GXGridState.h"

// Paints a child window as a single line: WM_PAINT goes through WindowProc to DrawLine, which
// fills the client area with the brush when a pattern is set and otherwise uses the pen, solid
// black at first.
IMPLEMENT_DYNAMIC(CGXDragLineWnd, CWnd)

CGXDragLineWnd::CGXDragLineWnd(CGXGridCore* pGrid) : m_pGrid(pGrid) {
  m_logPen.lopnStyle = PS_SOLID;
  m_logPen.lopnWidth.x = 1;
  m_logPen.lopnWidth.y = 0;
  m_logPen.lopnColor = RGB(0, 0, 0);
}

BOOL CGXDragLineWnd::CreateLine(CWnd* pGridWnd) {
  GX_GRID_STATE* pState = GXGetAppState();
  // Registered on first use; the name is kept in the application state for later windows.
  if (pState->m_sDragLineWndClass.IsEmpty())
    pState->m_sDragLineWndClass = AfxRegisterWndClass(CS_SAVEBITS);
  return CreateEx(0, pState->m_sDragLineWndClass, "", WS_CHILD, CRect(0, 0, 1, 1), pGridWnd, 0);
}

void CGXDragLineWnd::DrawLine(HDC hDC, const CRect& rectClient) {
  // A pattern without a brush falls back to the pen.
  if (m_wPattern != 0 && m_hBrush != nullptr) {
    HGDIOBJ hOld = ::SelectObject(hDC, m_hBrush);
    ::PatBlt(hDC, rectClient.left, rectClient.top, rectClient.Width(), rectClient.Height(), m_dwRop);
    ::SelectObject(hDC, hOld);
    return;
  }
  HPEN hPen = ::CreatePenIndirect(&m_logPen);
  HGDIOBJ hOld = ::SelectObject(hDC, hPen);
  ::MoveToEx(hDC, rectClient.left, rectClient.top, nullptr);
  ::LineTo(hDC, rectClient.right - 1, rectClient.bottom - 1);
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hPen);
}

LRESULT CGXDragLineWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    CRect rect;
    GetClientRect(&rect);
    DrawLine(hDC, rect);
    ::EndPaint(m_hWnd, &ps);
    // The paint is complete here, so the base class does not see the message.
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
