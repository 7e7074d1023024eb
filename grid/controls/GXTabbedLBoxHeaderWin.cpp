// The title bar over an open multi-column list.
#include "GXTabbedLBoxHeaderWin.h"

#include "GXCellTipWnd.h"
#include "GXDIBPool.h"
#include "GXGridState.h"
#include "GXTabbedList.h"

#include <vector>

namespace {

// WndProc registration, window creation and the public class name getter share this one name.
const char kHeaderClass[] = "GXTABBEDLBOXHEADER";

}  // namespace

const char* GXTabbedHeaderClassName() { return kHeaderClass; }

// The object pointer is cleared before the window is destroyed, so messages sent during the
// destruction find no object in WndProc and take the default handling.
CGXTabbedLBoxHeader::~CGXTabbedLBoxHeader() {
  if (m_hWnd != nullptr) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
}

BOOL CGXTabbedLBoxHeader::Create() {
  if (m_hWnd != nullptr)
    return TRUE;
  // The window class is registered once per process. A failed registration leaves the flag false,
  // so the next Create tries again.
  static bool s_bRegistered = false;
  if (!s_bRegistered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CGXTabbedLBoxHeader::WndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kHeaderClass;
    s_bRegistered = ::RegisterClassA(&wc) != 0;
  }
  const DWORD dwExStyle = GXGetAppState()->m_bPlainTabbedHeaders ? 0 : WS_EX_TOOLWINDOW;
  // The object travels as the creation parameter, and WndProc stores it at WM_NCCREATE. Without
  // WS_VISIBLE the window stays hidden until the owner places and shows it.
  m_hWnd = ::CreateWindowExA(dwExStyle, kHeaderClass, "", WS_CHILD, 0, 0, 0, 0, ::GetDesktopWindow(), nullptr,
                             ::GetModuleHandleA(nullptr), this);
  return m_hWnd != nullptr;
}

void CGXTabbedLBoxHeader::OnPaint(HDC hDC) {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetBkColor(hDC, ::GetSysColor(COLOR_BTNFACE));
  ::SetTextColor(hDC, ::GetSysColor(COLOR_BTNTEXT));
  ::SetBkMode(hDC, TRANSPARENT);
  HGDIOBJ hOld = ::SelectObject(hDC, m_hFont != nullptr ? (HGDIOBJ)m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
  // Without edges the vector stays empty, and the layout then answers a single cell reaching the
  // right end of the bar.
  std::vector<int> edges;
  if (m_pEdges != nullptr && m_nEdges > 0)
    edges.assign(m_pEdges, m_pEdges + m_nEdges);
  for (const GXTABBEDCELL& cell : GXLayoutTabbedHeader(CRect(rc), m_sTitles, m_bMultiColumn, m_nKeyCol, edges)) {
    RECT r = cell.rect;
    ::DrawEdge(hDC, &r, BDR_RAISEDINNER, BF_RECT);
    // A title that names a bitmap of the library's pool shows the picture, inside the raised edge.
    int nKind = gxDibObject;
    // An empty title skips the pool and gets just its raised edge.
    void* hDIB = cell.sText.IsEmpty() ? nullptr : GXGetLibraryDIBPool()->GetDIB(cell.sText, nKind);
    CRect inner(cell.rect);
    inner.DeflateRect(1, 1);
    // A title that is no picture and a picture that fails to draw both end as text. DT_NOPREFIX
    // keeps an ampersand in a title visible.
    if (hDIB == nullptr || !GXDrawDib(hDC, hDIB, nKind, inner, GX_DIB_UNSCALED, GX_DIB_HCENTER | GX_DIB_VCENTER))
      ::DrawTextA(hDC, cell.sText, cell.sText.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::SelectObject(hDC, hOld);
}

LRESULT CALLBACK CGXTabbedLBoxHeader::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* pCreate = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
  }
  auto* pThis = reinterpret_cast<CGXTabbedLBoxHeader*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE:
      // The open list keeps the focus.
      return MA_NOACTIVATE;
    // OnPaint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // Without an object the default handler must run: it validates the area, while a plain
      // return would bring WM_PAINT again and again.
      if (pThis == nullptr)
        break;
      PAINTSTRUCT ps;
      HDC hDC = ::BeginPaint(hWnd, &ps);
      pThis->OnPaint(hDC);
      ::EndPaint(hWnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcA(hWnd, message, wParam, lParam);
}
