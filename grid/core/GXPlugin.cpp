// The grid window's message plug-ins.
#include "GXPlugin.h"

#include "GXGridWnd.h"

// Lets a component see a window's messages first and, for auto-scrolling, answer the timer in the
// window's place. OfferMessage clears both flags, runs HandleMessage and reports the message as
// taken only if both were set. While the grid is auto-scrolling, the first timer tick starts the
// stepper and later ones advance it; the stepper acts on the grid through the plug-in's own scroll
// and send methods.
IMPLEMENT_DYNAMIC(CGXPluginComponent, CWnd)
IMPLEMENT_DYNAMIC(CGXAutoScrollPlugin, CGXPluginComponent)

namespace {

// The engine's auto-scroll timer.
const UINT_PTR kAutoScrollTimer = 992;

}  // namespace

CGXPluginComponent::~CGXPluginComponent() {
  m_hWnd = nullptr;
}

BOOL CGXPluginComponent::PlugIn(CWnd* pWnd) {
  m_hWnd = AfxSafeHwnd(pWnd);
  return TRUE;
}

BOOL CGXPluginComponent::OfferMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT* pResult) {
  m_bHandled = m_bSkipHost = FALSE;
  const LRESULT result = HandleMessage(message, wParam, lParam);
  if (!m_bHandled || !m_bSkipHost)
    return FALSE;
  *pResult = result;
  return TRUE;
}

LRESULT CGXPluginComponent::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  (void)message, (void)wParam, (void)lParam;
  return 0;
}

CGXAutoScrollPlugin::CGXAutoScrollPlugin(CGXGridWnd* pGrid) : m_pGrid(pGrid) {}

LRESULT CGXAutoScrollPlugin::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (message != WM_TIMER || wParam != kAutoScrollTimer || m_pGrid == nullptr)
    return 0;
  if (!m_pGrid->IsAutoScrolling()) {
    // Makes the next auto-scroll start the stepper afresh, with a new time, pointer position and
    // rectangle.
    m_bStarted = FALSE;
    return 0;  // the engine stops its timer itself
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  const DWORD dwNow = ::GetTickCount();
  if (!m_bStarted) {
    // The inner rectangle: the grid rectangle less the headers and the frozen rows and columns.
    CRect rect = m_pGrid->GetGridRect();
    // Counting from 0 up to and including the frozen count takes in the header row: two frozen
    // rows subtract rows 0, 1 and 2.
    for (ROWCOL r = 0; r <= m_pGrid->GetFrozenRows(); ++r)
      rect.top += m_pGrid->GetRowHeight(r);
    for (ROWCOL c = 0; c <= m_pGrid->GetFrozenCols(); ++c)
      rect.left += m_pGrid->GetColWidth(c);
    m_stepper.Start(dwNow, cursor, rect);
    m_bStarted = TRUE;
  } else {
    m_stepper.Tick(dwNow, cursor, *this);
  }
  m_bHandled = m_bSkipHost = TRUE;
  return 0;
}

BOOL CGXAutoScrollPlugin::ScrollRowsCols(int nDirection, int nCount) {
  return m_pGrid->ScrollRowsCols(nDirection, (ROWCOL)nCount);
}

void CGXAutoScrollPlugin::SendMouseMove(CPoint point) {
  ::SendMessageA(m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}

void CGXAutoScrollPlugin::SendKeyDown(UINT nKey, int nRepeat) {
  ::SendMessageA(m_hWnd, WM_KEYDOWN, nKey, (LPARAM)(nRepeat & 0xFFFF));
}
