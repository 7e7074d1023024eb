// The tab window, its beam of sheet tabs and the in-place rename edit.
#include "GXTabWnd.h"

#include "FrameWnd.h"
#include "GXGridState.h"
#include "View.h"

#include <algorithm>
#include <memory>

// Runs a window that shows one of several sheets at a time above a strip of tabs, a splitter and
// shared scroll bars. A click on the beam first sends GX_TAB_MAYCHANGE, which lets the sheets
// refuse, and then posts GX_TAB_ACTIVATE, on which the tab window swaps sheets, scroll states and
// layout. The beam keeps its own current tab and scroll offset and hands a snapshot of them to
// GXTABSTRIP for its arithmetic. Create has to run before sheets are attached; a window from a
// dialog template does this in its first layout.
IMPLEMENT_DYNCREATE(CGXTabBeam, CWnd)
IMPLEMENT_DYNAMIC(CGXEditLabelPopup, CEdit)
IMPLEMENT_DYNCREATE(CGXTabWnd, CWnd)

namespace {

// The cursor resource of the splitter bar.
const UINT kSplitCursorId = 20197;

// The pane id of a tab window a dialog template made.
const UINT kTemplatePaneId = 59648;

BOOL IsWin4() {
  return GXGetAppState()->m_bWin4;
}

// The window objects the class procedures made, deleted when their windows go.
CMapPtrToPtr& AutoCreatedWindows() {
  static CMapPtrToPtr s_map;
  return s_map;
}

// Answers TRUE once for an object that ClassProc made and drops it from the map. Both
// PostNcDestroy methods use the answer to decide whether the object has to delete itself.
BOOL ForgetAutoCreated(CWnd* pWnd) {
  void* pValue = nullptr;
  if (!AutoCreatedWindows().Lookup(pWnd, pValue))
    return FALSE;
  AutoCreatedWindows().RemoveKey(pWnd);
  return TRUE;
}

std::unique_ptr<CGXTabWndInterface>& TabWndInterface() {
  static std::unique_ptr<CGXTabWndInterface> s_pInterface;
  return s_pInterface;
}

// The tab window that holds a window, with the sheet (the window or its ancestor) it holds.
CGXTabWnd* FindTabWnd(CWnd* pWnd, CWnd*& pSheet) {
  // Climbs from the window through its parents until a parent is a tab window with a beam; the
  // child reached at that point is the sheet. A grid nested inside a sheet is therefore found as
  // well. The search begins at the parent, so a tab window passed in does not find itself.
  pSheet = nullptr;
  for (HWND h = AfxSafeHwnd(pWnd); h != nullptr; h = ::GetParent(h)) {
    CGXTabWnd* pTabWnd = dynamic_cast<CGXTabWnd*>(CWnd::FromHandlePermanent(::GetParent(h)));
    if (pTabWnd != nullptr && pTabWnd->GetBeam() != nullptr) {
      pSheet = CWnd::FromHandle(h);
      return pTabWnd;
    }
  }
  return nullptr;
}

// Hands a window of a registered class to its new object on the first message.
template <class T>
LRESULT ClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, WNDPROC pfnSelf) {
  // No permanent object means that this is the window's first message. SubclassWindow ties the new
  // object to the handle; if that fails, the object is deleted and the message gets default
  // handling.
  if (CWnd::FromHandlePermanent(hWnd) == nullptr) {
    T* pWnd = new T;
    if (!pWnd->SubclassWindow(hWnd)) {
      delete pWnd;
      return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    }
    pWnd->TakeOverClassProc();
    // The key is the CWnd address, because ForgetAutoCreated looks the object up by its CWnd
    // pointer.
    AutoCreatedWindows().SetAt(static_cast<CWnd*>(pWnd), pWnd);
  }
  // After subclassing, the handle has another window procedure, which must see this first message
  // too. The comparison with pfnSelf prevents endless recursion when the class procedure is still
  // installed.
  WNDPROC pfnNew = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  if (pfnNew != nullptr && pfnNew != pfnSelf)
    return ::CallWindowProcA(pfnNew, hWnd, nMsg, wParam, lParam);
  return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK GXTabWndClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return ClassProc<CGXTabWnd>(hWnd, nMsg, wParam, lParam, &GXTabWndClassProc);
}

LRESULT CALLBACK GXTabBeamClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return ClassProc<CGXTabBeam>(hWnd, nMsg, wParam, lParam, &GXTabBeamClassProc);
}

// --- the tab name service ------------------------------------------------------------------------

CGXAbstractTabWndInterface* GXGetTabWndInterface() {
  return TabWndInterface().get();
}

// Reads or sets the label of the tab whose sheet holds pWnd. Without such a tab a read empties
// sName and a set does nothing. A set also measures the tab again, since its width follows the
// text, and tells the sheet with GX_TAB_RENAMED.
void CGXTabWndInterface::TabName(CWnd* pWnd, CString& sName, BOOL bSet) {
  CWnd* pSheet = nullptr;
  CGXTabWnd* pTabWnd = FindTabWnd(pWnd, pSheet);
  const int nTab = pTabWnd != nullptr ? pTabWnd->GetBeam()->FindTab(pSheet) : -1;
  if (nTab < 0) {
    if (!bSet)
      sName.Empty();
    return;
  }
  CGXTabBeam* pBeam = pTabWnd->GetBeam();
  if (!bSet) {
    sName = pBeam->GetTab(nTab).m_sLabel;
    return;
  }
  pBeam->GetTab(nTab).m_sLabel = sName;
  pBeam->MeasureTab(nTab);
  pSheet->SendMessage(GX_TAB_RENAMED, nTab);
}

// pWnd only serves to find the tab window; nTab then picks any tab in it, not necessarily the one
// holding pWnd. An index out of range gives an empty string.
CString CGXTabWndInterface::GetTabName(CWnd* pWnd, int nTab) {
  CWnd* pSheet = nullptr;
  CGXTabWnd* pTabWnd = FindTabWnd(pWnd, pSheet);
  if (pTabWnd == nullptr || nTab < 0 || nTab >= pTabWnd->GetBeam()->GetCount())
    return CString();
  return pTabWnd->GetBeam()->GetTab(nTab).m_sLabel;
}

// --- tabs ----------------------------------------------------------------------------------------

CGXTabInfo::~CGXTabInfo() {
  // Only a tab inserted with bOwnsSheet takes its sheet along; AttachWnd passes FALSE, so those
  // sheets stay with the caller.
  if (m_bOwnsSheet)
    delete m_pSheet;
}

// --- the beam ------------------------------------------------------------------------------------

CGXTabBeam::CGXTabBeam() {
  m_nHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  m_nButtonWidth = m_nHeight;
  // Room for two square buttons, which matches button mode 2.
  m_nButtonArea = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
  ReadColors();
}

CGXTabBeam::~CGXTabBeam() {
  // Deleting a tab also deletes a sheet it owns. The fonts are released here and not in FreeGdi,
  // because FreeGdi also runs on every colour change, when the fonts have to stay.
  for (int i = 0; i < m_tabs.GetSize(); ++i)
    delete static_cast<CGXTabInfo*>(m_tabs.GetAt(i));
  m_tabs.RemoveAll();
  FreeGdi();
  if (m_hBoldFont != nullptr)
    ::DeleteObject(m_hBoldFont);
  if (m_hNormalFont != nullptr)
    ::DeleteObject(m_hNormalFont);
}

// Leaves out m_hBlackBrush, which is a stock object and not the beam's to delete. The handles are
// cleared so that a second call does not delete them again.
void CGXTabBeam::FreeGdi() {
  for (HGDIOBJ h : {(HGDIOBJ)m_hCurrentFaceBrush, (HGDIOBJ)m_hFaceBrush, (HGDIOBJ)m_hShadowPen})
    if (h != nullptr)
      ::DeleteObject(h);
  m_hCurrentFaceBrush = m_hFaceBrush = nullptr;
  m_hShadowPen = nullptr;
}

// Runs in the constructor and again on WM_SYSCOLORCHANGE, hence the release of the old brushes and
// pen first. The loop at the end resets the face and text colours of all existing tabs, so colours
// set on a single tab are lost; a tab's own face brush is kept.
void CGXTabBeam::ReadColors() {
  FreeGdi();
  m_rgbCurrentText = ::GetSysColor(COLOR_WINDOWTEXT);
  m_rgbText = ::GetSysColor(COLOR_WINDOWTEXT);
  m_rgbFace = ::GetSysColor(COLOR_BTNFACE);
  m_rgbCurrentFace = ::GetSysColor(COLOR_WINDOW);
  m_rgbBack = ::GetSysColor(COLOR_SCROLLBAR);
  m_hCurrentFaceBrush = ::CreateSolidBrush(m_rgbCurrentFace);
  m_hFaceBrush = ::CreateSolidBrush(m_rgbFace);
  m_hBlackBrush = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  m_hShadowPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  for (int i = 0; i < m_tabs.GetSize(); ++i) {
    CGXTabInfo& tab = GetTab(i);
    tab.m_rgbFace = m_rgbFace;
    tab.m_rgbText = m_rgbText;
  }
}

// Makes a bold and a normal font of the same height, two pixels less than the beam. On double-byte
// systems the GUI font only supplies the fields that are not overwritten below.
void CGXTabBeam::CreateFonts() {
  LOGFONTA lf{};
  if (::GetSystemMetrics(SM_DBCSENABLED))
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfHeight = m_nHeight - 2;
  lf.lfWidth = 0;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lf.lfClipPrecision = 18;
  lf.lfCharSet = ANSI_CHARSET;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  lf.lfWeight = FW_BOLD;
  m_hBoldFont = ::CreateFontIndirectA(&lf);
  lf.lfWeight = FW_NORMAL;
  m_hNormalFont = ::CreateFontIndirectA(&lf);
}

BOOL CGXTabBeam::CreateBeam(CWnd* pParent, const CRect& rect) {
  // The fonts must exist before the first MeasureTab. The class needs CS_DBLCLKS, or Windows would
  // not send the double click that starts a rename.
  if (m_hBoldFont == nullptr)
    CreateFonts();
  LPCSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
  return CreateEx(0, pszClass, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, GX_IDW_TAB_BEAM);
}

// Copies the beam's state afresh on each call, so widths, scroll offset and client width are
// current at that moment. A caller that changes m_nFirstVisible needs a new strip afterwards.
GXTABSTRIP CGXTabBeam::Strip() const {
  GXTABSTRIP strip;
  strip.widths.reserve(m_tabs.GetSize());
  for (int i = 0; i < m_tabs.GetSize(); ++i)
    strip.widths.push_back(GetTab(i).m_nWidth);
  strip.nFirstVisible = m_nFirstVisible;
  strip.nButtonArea = m_nButtonArea;
  strip.bShowButtons = m_bShowButtons;
  strip.nButtonWidth = m_nButtonWidth;
  strip.nButtonMode = m_nButtonMode;
  strip.nHeight = m_nHeight;
  CRect rect;
  if (m_hWnd != nullptr)
    GetClientRect(&rect);
  strip.nWidth = rect.Width();
  return strip;
}

// A notify window set on the beam takes precedence over the parent; SelectTabAt and the double
// click send their messages to the result.
CWnd* CGXTabBeam::NotifyWnd() const {
  return m_pNotifyWnd != nullptr ? m_pNotifyWnd : GetParent();
}

// Only a beam made by the class procedure deletes itself. One made by CGXTabWnd::Create is deleted
// in the tab window's destructor, and deleting it here too would free it twice.
void CGXTabBeam::PostNcDestroy() {
  if (ForgetAutoCreated(this))
    delete this;
}

int CGXTabBeam::GetTabX(int nTab) const {
  return Strip().GetTabX(nTab);
}

int CGXTabBeam::TabFromPoint(CPoint point) const {
  return Strip().TabFromPoint(point.x);
}

int CGXTabBeam::GetLastVisibleTab() const {
  return Strip().GetLastVisibleTab();
}

// With bOnlyActive a button that cannot scroll counts as no button. Codes 0 and 1 depend on
// CanScrollBack, 2 and 3 on CanScrollOn.
int CGXTabBeam::ButtonFromPoint(int x, int y, BOOL bOnlyActive) const {
  const GXTABSTRIP strip = Strip();
  const int nButton = strip.ButtonFromPoint(x, y);
  if (nButton < 0 || !bOnlyActive)
    return nButton;
  const BOOL bBack = nButton <= 1;
  return (bBack ? strip.CanScrollBack() : strip.CanScrollOn()) ? nButton : -1;
}

// Repaints only what lies right of the buttons. Their enabled state may change with the step too;
// TrackButton repaints the whole beam when it ends.
void CGXTabBeam::ScrollTabs(int nCode) {
  const int nTarget = Strip().ScrollTarget(nCode);
  if (nTarget == m_nFirstVisible)
    return;
  m_nFirstVisible = nTarget;
  CRect rect;
  GetClientRect(&rect);
  rect.left = m_bShowButtons ? m_nButtonArea : 0;
  InvalidateRect(&rect, FALSE);
}

void CGXTabBeam::ScrollToTab(int nTab) {
  const int nFirst = Strip().FirstVisibleFor(nTab);
  if (nFirst != m_nFirstVisible) {
    m_nFirstVisible = nFirst;
    Invalidate(FALSE);
  }
}

// Moves the beam's own index and tells no one, so the sheets are not switched. It scrolls even
// when the tab is current already, which brings a tab that was scrolled away back into view.
void CGXTabBeam::SetCurrentTab(int nTab) {
  if (nTab < 0 || nTab >= GetCount())
    return;
  const BOOL bChanged = nTab != m_nCurrent;
  m_nCurrent = nTab;
  ScrollToTab(nTab);
  if (bChanged && m_hWnd != nullptr)
    Invalidate(FALSE);
}

// Measures in the bold font although most tabs are drawn in the normal one, so that a tab keeps
// its width when it becomes current. Text 40 pixels wide gives a width of 47. Before the window
// exists, GetDC gets a null handle and returns the screen's DC.
void CGXTabBeam::MeasureTab(int nTab) {
  if (nTab < 0 || nTab >= GetCount())
    return;
  CGXTabInfo& tab = GetTab(nTab);
  HDC hDC = ::GetDC(m_hWnd);
  HGDIOBJ hOld = ::SelectObject(hDC, m_hBoldFont);
  SIZE size{};
  ::GetTextExtentPoint32A(hDC, tab.m_sLabel, tab.m_sLabel.GetLength(), &size);
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hWnd, hDC);
  tab.m_nWidth = size.cx + GX_TAB_GAP;
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

// Adds a tab before the current one or, without bBefore or a current tab, at the end, and returns
// its index. The beam owns the CGXTabInfo; the sheet is owned only with bOwnsSheet. A negative
// nWidth asks for measuring, other values are taken as they are.
int CGXTabBeam::InsertTab(BOOL bBefore, LPCTSTR pszName, CWnd* pSheet, BOOL bOwnsSheet, int nWidth,
                          DWORD_PTR dwUser) {
  CGXTabInfo* pTab = new CGXTabInfo;
  pTab->m_sLabel = pszName != nullptr ? pszName : "";
  pTab->m_pSheet = pSheet;
  pTab->m_bOwnsSheet = bOwnsSheet;
  pTab->m_dwUser = dwUser;
  pTab->m_rgbFace = m_rgbFace;
  pTab->m_rgbText = m_rgbText;
  pTab->m_nFlags &= ~3u;
  int nAt = GetCount();
  if (bBefore && m_nCurrent >= 0)
    nAt = m_nCurrent;
  m_tabs.InsertAt(nAt, pTab);
  // Keeps the same tab current: with B current at index 1 of A, B, C, a tab inserted before it
  // takes index 1 and B moves to 2.
  if (m_nCurrent >= nAt && GetCount() > 1)
    ++m_nCurrent;
  if (nWidth < 0)
    MeasureTab(nAt);
  else
    pTab->m_nWidth = nWidth;
  // The first tab becomes current without any message; AttachWnd makes its sheet the active one
  // itself.
  if (GetCount() == 1) {
    m_nCurrent = 0;
    ScrollToTab(0);
  }
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
  return nAt;
}

// Takes the tab out of the array before deleting it, and deletes its sheet if it owns it. Removing
// the current tab makes tab 0 current, or -1 when none is left, and scrolls to the start. The beam
// sends no message about this.
void CGXTabBeam::RemoveTab(int nTab) {
  if (nTab < 0 || nTab >= GetCount())
    return;
  CGXTabInfo* pTab = &GetTab(nTab);
  m_tabs.RemoveAt(nTab);
  if (nTab == m_nCurrent) {
    m_nCurrent = GetCount() > 0 ? 0 : -1;
    m_nFirstVisible = 0;
  } else if (nTab < m_nCurrent) {
    // A tab before the current one went away, so the current index drops by one to stay on the
    // same tab.
    --m_nCurrent;
  }
  delete pTab;
  // With no tabs left the inner minimum is -1, and the outer maximum turns it into 0.
  m_nFirstVisible = std::max(0, std::min(m_nFirstVisible, GetCount() - 1));
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

int CGXTabBeam::FindTab(const CWnd* pSheet) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetTab(i).m_pSheet == pSheet)
      return i;
  return -1;
}

// Shift selects the range between the clicked and the current tab, Ctrl toggles the clicked one,
// and neither changes the current tab. Only a plain click asks for a change of sheet.
void CGXTabBeam::SelectTabAt(CPoint point, BOOL bShift, BOOL bCtrl) {
  const int nStart = m_bShowButtons ? m_nButtonArea + 1 : 0;
  int nTab;
  // The first slope counts as the end of the tab scrolled off to the left: with tab 3 first, a
  // click there means tab 2 and thereby scrolls back. With tab 0 first it stays tab 0.
  if (point.x >= nStart && point.x < nStart + GX_TAB_GAP)
    nTab = std::max(0, m_nFirstVisible - 1);
  else
    nTab = TabFromPoint(point);
  if (nTab < 0 || nTab >= GetCount())
    return;
  if (bShift && m_nCurrent >= 0) {
    for (int i = std::min(nTab, m_nCurrent); i <= std::max(nTab, m_nCurrent); ++i)
      GetTab(i).m_bSelected = TRUE;
  } else if (bCtrl) {
    GetTab(nTab).m_bSelected = !GetTab(nTab).m_bSelected;
  } else {
    CWnd* pNotify = NotifyWnd();
    // Sent, because the answer is needed before anything changes: a nonzero result leaves the
    // current tab and the selection as they were.
    if (pNotify != nullptr && pNotify->SendMessage(GX_TAB_MAYCHANGE, nTab) != 0)
      return;
    // Clicking a tab inside a multiple selection keeps the selection; clicking outside it clears
    // it.
    if (!GetTab(nTab).m_bSelected)
      for (int i = 0; i < GetCount(); ++i)
        GetTab(i).m_bSelected = FALSE;
    SetCurrentTab(nTab);
    // Posted, so the sheets are switched after this mouse message is done. The beam shows the new
    // current tab already.
    if (pNotify != nullptr)
      pNotify->PostMessage(GX_TAB_ACTIVATE, nTab);
  }
  Invalidate(FALSE);
}

// Runs its own message loop until the button is released, the capture is lost or WM_CANCELMODE
// arrives. OnLButtonDown has to set m_nPressedButton first, since it supplies the scroll code.
// Other messages are dispatched meanwhile, so painting goes on.
void CGXTabBeam::TrackButton(UINT nEndMessage) {
  // One step per press, then repeated while the button is held down; a timer wakes the loop for the
  // repeats. The button numbers are the scroll codes (0 first, 1 previous, 2 next, 3 last).
  const int nCode = m_nPressedButton;
  ScrollTabs(nCode);
  UpdateWindow();
  SetCapture();
  const UINT_PTR nTimer = ::SetTimer(m_hWnd, 1, 50, nullptr);
  const DWORD dwStart = ::GetTickCount();
  DWORD dwLast = dwStart;
  // The loop ends with the button's release, also one that happened before it began.
  while (::GetCapture() == m_hWnd && (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) {
    MSG msg;
    if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == nEndMessage || msg.message == WM_CANCELMODE)
        break;
      // Mouse moves and timer messages are taken out of the queue without being dispatched; a
      // timer message serves only to end WaitMessage.
      if (msg.message != WM_MOUSEMOVE && msg.message != WM_TIMER)
        ::DispatchMessageA(&msg);
      continue;
    }
    const DWORD dwNow = ::GetTickCount();
    // The first repeat waits for more than 400 ms, later ones for more than 80 ms. As the timer
    // wakes the loop about every 50 ms, repeats come roughly every 100 ms.
    if (dwNow - dwStart > 400 && dwNow - dwLast > 80) {
      dwLast = dwNow;
      ScrollTabs(nCode);
      UpdateWindow();
    }
    ::WaitMessage();
  }
  if (nTimer != 0)
    ::KillTimer(m_hWnd, nTimer);
  if (::GetCapture() == m_hWnd)
    ::ReleaseCapture();
  // Cleared before the repaint, so that OnPaint draws the button raised again.
  m_nPressedButton = -1;
  Invalidate(FALSE);
}

void CGXTabBeam::OnLButtonDown(UINT nFlags, CPoint point) {
  // Tests twice: first for any button, then for one that can act. A click on an inactive button
  // thus ends here and does not fall through to tab selection.
  const int nButton = ButtonFromPoint(point.x, point.y, FALSE);
  if (nButton >= 0) {
    if (ButtonFromPoint(point.x, point.y, TRUE) >= 0) {
      m_nPressedButton = nButton;
      HDC hDC = ::GetDC(m_hWnd);
      DrawButton(hDC, nButton, TRUE);
      ::ReleaseDC(m_hWnd, hDC);
      TrackButton(WM_LBUTTONUP);
    }
    return;
  }
  SelectTabAt(point, (nFlags & MK_SHIFT) != 0, (nFlags & MK_CONTROL) != 0);
}

void CGXTabBeam::DrawButton(HDC hDC, int nButton, BOOL bPressed) {
  // In two-button mode codes 1 and 2 take places 0 and 1; with four buttons code and place are the
  // same.
  const int nIndex = m_nButtonMode == 2 ? nButton - 1 : nButton;
  RECT rect = {nIndex * m_nButtonWidth, 0, (nIndex + 1) * m_nButtonWidth, m_nHeight};
  const BOOL bBack = nButton <= 1;
  const GXTABSTRIP strip = Strip();
  UINT nState = bBack ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
  if (bPressed)
    nState |= DFCS_PUSHED;
  if (!(bBack ? strip.CanScrollBack() : strip.CanScrollOn()))
    nState |= DFCS_INACTIVE;
  ::DrawFrameControl(hDC, &rect, DFC_SCROLL, nState);
}

// Draws a trapezoid that is wider at the top. With x 0 and width 50 the top runs from 0 to 64 and
// the bottom from 7 to 57. The next tab starts at 57, so neighbours overlap by 7 pixels and the
// drawing order decides whose slope is in front.
void CGXTabBeam::DrawTab(HDC hDC, int nTab) {
  CGXTabInfo& tab = GetTab(nTab);
  const int x = GetTabX(nTab), w = tab.m_nWidth, g = GX_TAB_GAP;
  const int h = IsWin4() ? m_nHeight : m_nHeight - 1;
  POINT pts[4] = {{x, 0}, {x + w + 2 * g, 0}, {x + g + w, h}, {x + g, h}};
  HRGN hRgn = ::CreatePolygonRgn(pts, 4, ALTERNATE);
  const BOOL bCurrent = nTab == m_nCurrent;
  // A selected tab gets the current tab's face, but only the current one gets the bold font. A
  // brush of the tab's own wins over both.
  HBRUSH hFill = bCurrent || tab.m_bSelected ? m_hCurrentFaceBrush : m_hFaceBrush;
  if (tab.m_hFaceBrush != nullptr)
    hFill = tab.m_hFaceBrush;
  ::FillRgn(hDC, hRgn, hFill);
  ::FrameRgn(hDC, hRgn, m_hBlackBrush, 1, 1);
  ::DeleteObject(hRgn);
  // Paints over the black top edge in the face colour, so that the current tab looks open towards
  // the sheet above it.
  if (bCurrent) {
    HPEN hPen = ::CreatePen(PS_SOLID, 1, m_rgbCurrentFace);
    HGDIOBJ hOld = ::SelectObject(hDC, hPen);
    ::MoveToEx(hDC, x + 1, 0, nullptr);
    ::LineTo(hDC, x + w + 2 * g - 1, 0);
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hPen);
  }
  HGDIOBJ hOldPen = ::SelectObject(hDC, m_hShadowPen);
  ::MoveToEx(hDC, x + g + 1, h - 1, nullptr);
  ::LineTo(hDC, x + w + g - 1, h - 1);
  ::LineTo(hDC, x + w + 2 * g - 2, 0);
  ::SelectObject(hDC, hOldPen);
  HGDIOBJ hOldFont = ::SelectObject(hDC, bCurrent ? m_hBoldFont : m_hNormalFont);
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, bCurrent ? m_rgbCurrentText : tab.m_rgbText);
  RECT rectText = {x + g, 0, x + g + w, h};
  ::DrawTextA(hDC, tab.m_sLabel, tab.m_sLabel.GetLength(), &rectText,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(hDC, hOldFont);
}

void CGXTabBeam::OnPaint() {
  PAINTSTRUCT ps;
  HDC hDC = ::BeginPaint(m_hWnd, &ps);
  CRect rectClient;
  GetClientRect(&rectClient);
  CRect rectUpdate(ps.rcPaint);
  // MoveSplitter sets a marker of 0 or more so that the copy begins one pixel left of the
  // splitter's leftmost position. -2 asks for the whole beam, and -1 leaves the update rectangle
  // as it is.
  if (m_nRedrawMarker >= 0)
    rectUpdate.left = std::max(0, m_nRedrawMarker - 1);
  else if (m_nRedrawMarker == -2)
    rectUpdate = rectClient;
  if (!rectUpdate.IsRectEmpty()) {
    // Off screen, so that the tabs drawn over each other do not flicker.
    HDC hMem = ::CreateCompatibleDC(hDC);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hDC, rectClient.Width(), rectClient.Height());
    HGDIOBJ hOldBitmap = ::SelectObject(hMem, hBitmap);
    HGDIOBJ hOldFont = ::SelectObject(hMem, m_hNormalFont);
    const int nStart = m_bShowButtons ? m_nButtonArea : 0;
    // Buttons are skipped when the copied part begins right of them; their area in the bitmap then
    // stays undrawn, but BitBlt does not copy it.
    if (m_bShowButtons && (rectUpdate.left < m_nButtonArea || m_nRedrawMarker == -2)) {
      const int nFirstButton = m_nButtonMode == 2 ? 1 : 0;
      for (int i = 0; i < m_nButtonMode; ++i)
        DrawButton(hMem, nFirstButton + i, nFirstButton + i == m_nPressedButton);
    }
    RECT rectBack = {nStart, 0, rectClient.right, rectClient.bottom};
    HBRUSH hBack = ::CreateSolidBrush(m_rgbBack);
    ::FillRect(hMem, &rectBack, hBack);
    ::DeleteObject(hBack);
    ::PatBlt(hMem, nStart, 0, rectClient.right - nStart, 1, BLACKNESS);
    // Right to left, the current tab last, so that it lies on its neighbours' slopes.
    HRGN hClip = ::CreateRectRgn(nStart, 0, rectClient.right, rectClient.bottom);
    ::SelectClipRgn(hMem, hClip);
    // One more than the last wholly visible tab, so that a tab cut off at the right edge is drawn
    // too.
    const int nLast = std::min(GetCount() - 1, GetLastVisibleTab() + 1);
    for (int i = nLast; i >= m_nFirstVisible && i >= 0; --i)
      if (i != m_nCurrent)
        DrawTab(hMem, i);
    // The current tab may be scrolled out on either side; then it is not drawn at all.
    if (m_nCurrent >= m_nFirstVisible && m_nCurrent <= nLast)
      DrawTab(hMem, m_nCurrent);
    ::SelectClipRgn(hMem, nullptr);
    ::DeleteObject(hClip);
    ::BitBlt(hDC, rectUpdate.left, rectUpdate.top, rectUpdate.Width(), rectUpdate.Height(), hMem,
             rectUpdate.left, rectUpdate.top, SRCCOPY);
    ::SelectObject(hMem, hOldFont);
    ::SelectObject(hMem, hOldBitmap);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CGXTabBeam::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point((short)LOWORD(lParam), (short)HIWORD(lParam));
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since OnPaint fills the whole area behind the tabs and a
      // separate erase would flicker.
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown((UINT)wParam, point);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Renames the current tab and not the one under the pointer; the first click of the pair has
      // normally made that one current. Double clicks on the buttons are ignored.
      if (point.x > (m_bShowButtons ? m_nButtonArea : 0) && m_nCurrent >= 0 &&
          NotifyWnd() != nullptr)
        NotifyWnd()->PostMessage(GX_TAB_STARTRENAME, m_nCurrent);
      return 0;
    case WM_SYSCOLORCHANGE:
      ReadColors();
      Invalidate(FALSE);
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// --- the rename edit -----------------------------------------------------------------------------

LRESULT CGXEditLabelPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // Sent, so EndRename or CancelRename destroys the edit and deletes this object before the
      // call returns. Nothing after it may touch a member, which is why the case returns at once.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        ::SendMessageA(::GetParent(m_hWnd),
                       wParam == VK_RETURN ? GX_TAB_ENDRENAME : GX_TAB_CANCELRENAME, 0, 0);
        return 0;
      }
      break;
    // The other messages of these two keys are dropped, so that the edit control does not act on
    // them.
    case WM_KEYUP:
    case WM_CHAR:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE)
        return 0;
      break;
    case WM_KILLFOCUS:
      // Posted: the edit cannot be destroyed while it is still losing the focus.
      ::PostMessageA(::GetParent(m_hWnd), GX_TAB_CANCELRENAME, 0, 0);
      break;
    case WM_GETDLGCODE:
      // Inside a dialog, Enter and Escape would otherwise go to the default and cancel buttons and
      // not reach the WM_KEYDOWN case.
      return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// --- the tab window ------------------------------------------------------------------------------

CGXTabWnd::CGXTabWnd() : m_pBeamClass(RUNTIME_CLASS(CGXTabBeam)) {
  m_nVScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
  m_nHScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  // The beam is as high as a horizontal scroll bar, plus two pixels when IsWin4() holds: 17
  // becomes 19. WM_SETTINGCHANGE repeats this calculation, so the two have to stay alike.
  m_nBeamHeight = m_nHScrollHeight + 2 * (IsWin4() ? 1 : 0);
  m_hSplitCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  m_hFaceBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  GXGetAppState()->AddTabWindow(this);
  // The first tab window creates the name service, and it outlives that window. Before then
  // GXGetTabWndInterface returns null.
  if (TabWndInterface() == nullptr)
    TabWndInterface().reset(new CGXTabWndInterface);
}

CGXTabWnd::~CGXTabWnd() {
  // The rename edit goes first, then the entry in the application's list, so that the list does
  // not keep a pointer to a dead window. The beam's window is destroyed before its object is
  // deleted.
  delete m_pRename;
  m_pRename = nullptr;
  CPtrList& windows = GXGetAppState()->m_tabWindows;
  if (POSITION pos = windows.Find(this))
    windows.RemoveAt(pos);
  if (m_pBeam != nullptr) {
    if (m_pBeam->m_hWnd != nullptr)
      m_pBeam->DestroyWindow();
    delete m_pBeam;
  }
  if (m_hFaceBrush != nullptr)
    ::DeleteObject(m_hFaceBrush);
}

BOOL CGXTabWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  // Keeps the window's own erasing and painting off the beam, the bars and the sheet.
  cs.style |= WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}

void CGXTabWnd::PostNcDestroy() {
  // Two kinds of object delete themselves: those made by the class procedure and those marked
  // m_bAutoDelete. ForgetAutoCreated comes first, so that its map entry goes even when the flag is
  // set as well.
  if (ForgetAutoCreated(this) || m_bAutoDelete)
    delete this;
}

void CGXTabWnd::TakeOverClassProc() {
  // The procedure replaced by subclassing is the class procedure, which would pass messages
  // straight back to this object. DefWindowProcA ends that circle. The flag makes RecalcLayout
  // create the children later.
  m_pfnSuper = ::DefWindowProcA;
  m_bFromTemplate = TRUE;
  m_nPaneId1 = m_nPaneId2 = kTemplatePaneId;
}

// Makes the window, unless a template made it already, and then its children. A failure of the
// window itself returns FALSE, but a failure of a child throws a resource exception, so callers
// have to expect both.
BOOL CGXTabWnd::Create(CWnd* pParent, DWORD dwStyle, UINT nID) {
  m_bHorzScroll = (dwStyle & WS_HSCROLL) != 0;
  m_bVertScroll = (dwStyle & WS_VSCROLL) != 0;
  if (m_hWnd == nullptr) {
    WNDCLASSA wc;
    LPCSTR pszClass = "GxMdiFrame";
    if (!::GetClassInfoA(AfxGetInstanceHandle(), pszClass, &wc))
      pszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    // The scroll styles are removed because the bars are child controls here; left in, Windows
    // would add its own bars to the frame as well.
    if (!CreateEx(0, pszClass, nullptr, dwStyle & ~(WS_HSCROLL | WS_VSCROLL), CRect(0, 0, 0, 0),
                  pParent, nID))
      return FALSE;
  }
  const DWORD dwBar = WS_CHILD | WS_VISIBLE;
  // Both bars are created in any case and merely stay hidden when not wanted, so both handles are
  // valid after Create.
  m_hHorz = ::CreateWindowExA(0, "SCROLLBAR", nullptr,
                              (m_bHorzScroll ? dwBar : WS_CHILD) | SBS_HORZ, 0, 0, 1, 1, m_hWnd,
                              (HMENU)(UINT_PTR)GX_IDW_TAB_HSCROLL, AfxGetInstanceHandle(), nullptr);
  m_hVert = ::CreateWindowExA(0, "SCROLLBAR", nullptr,
                              (m_bVertScroll ? dwBar : WS_CHILD) | SBS_VERT, 0, 0, 1, 1, m_hWnd,
                              (HMENU)(UINT_PTR)GX_IDW_TAB_VSCROLL, AfxGetInstanceHandle(), nullptr);
  if (m_hHorz == nullptr || m_hVert == nullptr)
    AfxThrowResourceException();
  CWnd* pParentWnd = GetParent();
  // The size box fills the corner between the bars, and only directly inside a frame window can it
  // serve as a sizing grip.
  if (IsWin4() && (m_bHorzScroll || m_bVertScroll) && pParentWnd != nullptr &&
      pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    m_hSizeBox =
        ::CreateWindowExA(0, "SCROLLBAR", nullptr, dwBar | SBS_SIZEGRIP, 0, 0, 1, 1, m_hWnd,
                          (HMENU)(UINT_PTR)GX_IDW_TAB_SIZEBOX, AfxGetInstanceHandle(), nullptr);
    if (m_hSizeBox == nullptr)
      AfxThrowResourceException();
  }
  // The object comes from m_pBeamClass, so a derived beam class can be set before Create. Until
  // its window exists RecalcLayout returns early, which covers size messages that arrive during
  // creation.
  m_pBeam = static_cast<CGXTabBeam*>(m_pBeamClass->CreateObject());
  if (m_pBeam == nullptr || !m_pBeam->CreateBeam(this, CRect(0, 0, 1, m_nBeamHeight)))
    AfxThrowResourceException();
  return TRUE;
}

void CGXTabWnd::RecalcLayout(BOOL bFromSizing) {
  // A window from a dialog template gets its beam and bars here, on its first layout. The scroll
  // styles passed in give it both bars.
  if (m_pBeam == nullptr && m_bFromTemplate && m_hWnd != nullptr)
    Create(GetParent(), WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, GetDlgCtrlID());
  if (m_pBeam == nullptr || m_pBeam->m_hWnd == nullptr)
    return;
  CRect rect;
  GetClientRect(&rect);
  // A layout before the first valid WM_SIZE puts the splitter in the middle and records the width,
  // from which OnSize scales later.
  if (!m_bLayoutDone) {
    m_bLayoutDone = TRUE;
    m_nSplitter = rect.Width() / 2;
    m_nSplitter100 = (LONG)m_nSplitter * 100;
    m_bSplitterSet = TRUE;
    m_nLastWidth = rect.Width();
  }
  const int nStripTop = rect.bottom - m_nBeamHeight;
  const int nVert = m_bVertScroll ? m_nVScrollWidth : 0;
  // At most five children are placed: the beam, both bars, the size box and the active sheet.
  // Moving them together avoids intermediate states on screen.
  HDWP hDwp = ::BeginDeferWindowPos(5);
  // Each child overlaps the area by one pixel on every side, so that its border falls outside.
  auto place = [&](HWND hWnd, int x, int y, int cx, int cy) {
    // hDwp becomes null when deferring fails; the remaining children are then skipped, as is the
    // final EndDeferWindowPos.
    if (hWnd == nullptr || hDwp == nullptr)
      return;
    CRect rectNow;
    ::GetWindowRect(hWnd, &rectNow);
    ScreenToClient(&rectNow);
    // A place at 0, 280 of size 200 by 20 becomes the rectangle -1, 279 to 201, 301. The beam
    // therefore covers the splitter's first pixel, which the hit tests leave out.
    const CRect rectNew(x - 1, y - 1, x + cx + 1, y + cy + 1);
    if (rectNow == rectNew)
      return;
    hDwp = ::DeferWindowPos(hDwp, hWnd, nullptr, rectNew.left, rectNew.top, rectNew.Width(),
                            rectNew.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const int nBeamRight = m_bHorzScroll ? m_nSplitter : rect.right;
  place(m_pBeam->m_hWnd, 0, nStripTop, nBeamRight, m_nBeamHeight);
  if (m_bHorzScroll)
    place(m_hHorz, m_nSplitter + m_nSplitterWidth, nStripTop,
          std::max<int>(0, rect.right - nVert - m_nSplitter - m_nSplitterWidth), m_nBeamHeight);
  // OnSize lays out twice, and the vertical bar moves only in the second pass. Children already in
  // place are skipped then.
  if (m_bVertScroll && !bFromSizing)
    place(m_hVert, rect.right - nVert, 0, nVert, nStripTop);
  if (m_hSizeBox != nullptr && m_bHorzScroll && m_bVertScroll) {
    place(m_hSizeBox, rect.right - nVert, nStripTop, nVert, m_nBeamHeight);
    // A working grip only where the frame can be sized from this corner.
    CWnd* pFrame = (GetStyle() & WS_THICKFRAME) ? this : GetParent();
    BOOL bGrip = FALSE;
    if (pFrame != nullptr && (pFrame->GetStyle() & WS_THICKFRAME) &&
        !(pFrame->GetStyle() & WS_MAXIMIZE)) {
      CRect rectFrame, rectMine;
      pFrame->GetClientRect(&rectFrame);
      pFrame->ClientToScreen(&rectFrame);
      GetClientRect(&rectMine);
      ClientToScreen(&rectMine);
      // The frame's bottom right corner must coincide with this window's in screen coordinates;
      // with a status bar below, for instance, the grip is disabled.
      bGrip = rectFrame.BottomRight() == rectMine.BottomRight();
    }
    const LONG_PTR nStyle = ::GetWindowLongPtrA(m_hSizeBox, GWL_STYLE);
    const LONG_PTR nNew =
        (nStyle & ~(LONG_PTR)(SBS_SIZEGRIP | SBS_SIZEBOX)) | (bGrip ? SBS_SIZEGRIP : SBS_SIZEBOX);
    ::EnableWindow(m_hSizeBox, bGrip);
    if (nNew != nStyle) {
      ::SetWindowLongPtrA(m_hSizeBox, GWL_STYLE, nNew);
      ::InvalidateRect(m_hSizeBox, nullptr, TRUE);
    }
  }
  // The inset of one pixel cancels the overlap that place adds, so the sheet ends exactly at the
  // vertical bar and the strip. Only the active sheet is placed; a hidden one gets its size when
  // it is activated.
  if (m_pActiveSheet != nullptr && m_pActiveSheet->m_hWnd != nullptr)
    place(m_pActiveSheet->m_hWnd, 1, 1, rect.right - nVert - 2, nStripTop - 2);
  if (hDwp != nullptr)
    ::EndDeferWindowPos(hDwp);
  if (m_pActiveSheet != nullptr && m_pActiveSheet->m_hWnd != nullptr) {
    CRect rectSheet;
    m_pActiveSheet->GetClientRect(&rectSheet);
    // Sent explicitly, because place skips a sheet whose rectangle is unchanged, and the sheet is
    // to hear of every layout.
    m_pActiveSheet->SendMessage(WM_SIZE, SIZE_MAXSHOW,
                                MAKELPARAM(rectSheet.Width(), rectSheet.Height()));
  }
}

// Copies range, page and position of both shared bars into the tab, since the next sheet will
// overwrite them. ActivateTab calls this for the old tab before it hides the sheet.
void CGXTabWnd::SaveScrollState(int nTab) {
  if (m_pBeam == nullptr || nTab < 0 || nTab >= m_pBeam->GetCount())
    return;
  CGXTabInfo& tab = m_pBeam->GetTab(nTab);
  for (int i = 0; i < 2; ++i) {
    HWND hBar = i == 0 ? m_hVert : m_hHorz;
    SCROLLINFO& info = i == 0 ? tab.m_vertInfo : tab.m_horzInfo;
    info = SCROLLINFO{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (hBar == nullptr)
      continue;
    // The fallback yields only range and position; the page size stays 0 from the reset above.
    if (!::GetScrollInfo(hBar, SB_CTL, &info)) {
      ::GetScrollRange(hBar, SB_CTL, &info.nMin, &info.nMax);
      info.nPos = ::GetScrollPos(hBar, SB_CTL);
    }
  }
}

void CGXTabWnd::RestoreScrollState(int nTab) {
  if (m_pBeam == nullptr || nTab < 0 || nTab >= m_pBeam->GetCount())
    return;
  CGXTabInfo& tab = m_pBeam->GetTab(nTab);
  for (int i = 0; i < 2; ++i) {
    HWND hBar = i == 0 ? m_hVert : m_hHorz;
    SCROLLINFO info = i == 0 ? tab.m_vertInfo : tab.m_horzInfo;
    if (hBar == nullptr)
      continue;
    // A maximum of 0 means that the sheet had nothing to scroll, so the bar is disabled and keeps
    // its old values. Otherwise it is enabled first, as the previous tab may have disabled it.
    if (info.nMax != 0) {
      ::EnableScrollBar(hBar, SB_CTL, ESB_ENABLE_BOTH);
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      ::SetScrollInfo(hBar, SB_CTL, &info, TRUE);
    } else {
      ::EnableScrollBar(hBar, SB_CTL, ESB_DISABLE_BOTH);
    }
  }
}

// Adds an existing sheet window as the last tab; the first one attached becomes active, later ones
// are hidden. Without a beam, thus before Create, the call does nothing.
void CGXTabWnd::AttachWnd(CWnd* pSheet, LPCTSTR pszName) {
  if (pSheet == nullptr || m_pBeam == nullptr)
    return;
  if (!m_bLayoutDone)
    RecalcLayout();
  CRect rect;
  GetClientRect(&rect);
  const int nVert = m_bVertScroll ? m_nVScrollWidth : 0;
  pSheet->SetWindowPos(nullptr, 0, 0, rect.right - nVert, rect.bottom - m_nBeamHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
  const int nTab = m_pBeam->InsertTab(FALSE, pszName, pSheet, FALSE, -1, 0);
  // The sheet's own bars are hidden, because all sheets share the tab window's two.
  pSheet->ShowScrollBar(SB_BOTH, FALSE);
  if (m_pActiveSheet == nullptr) {
    m_pActiveSheet = pSheet;
    pSheet->ShowWindow(SW_SHOW);
    pSheet->SetFocus();
    RecalcLayout();
  } else {
    pSheet->ShowWindow(SW_HIDE);
  }
  pSheet->SendMessage(GX_TAB_ATTACHED, nTab);
  // Saved after GX_TAB_ATTACHED, so that what the sheet sets on the bars in response is recorded
  // for its tab.
  SaveScrollState(nTab);
}

// Asks the current sheet with 0 and then the new one with 1; a nonzero answer from either refuses.
// The current sheet gets the focus back in both cases, and the new one is not asked when the
// current one refuses.
BOOL CGXTabWnd::DeactivationRefused(CWnd* pCurrent, CWnd* pNew) {
  if (pCurrent != nullptr && pCurrent->m_hWnd != nullptr &&
      pCurrent->SendMessage(GX_TAB_DEACTIVATE, 0) != 0) {
    pCurrent->SetFocus();
    return TRUE;
  }
  if (pNew != nullptr && pNew->m_hWnd != nullptr && pNew->SendMessage(GX_TAB_DEACTIVATE, 1) != 0) {
    if (pCurrent != nullptr && pCurrent->m_hWnd != nullptr)
      pCurrent->SetFocus();
    return TRUE;
  }
  return FALSE;
}

void CGXTabWnd::ActivateTab(CWnd* pSheet) {
  if (pSheet == nullptr || m_pBeam == nullptr)
    return;
  const int nTab = m_pBeam->FindTab(pSheet);
  if (nTab < 0)
    return;
  CFrameWnd* pFrame = GetParentFrame();
  if (pSheet == m_pActiveSheet) {
    MSG msg;
    // The sheet is active already, so it only gets the focus and a repaint. If a double click has
    // queued a rename, even that is left out, because StartRename is about to give the focus to
    // its edit.
    if (!::PeekMessageA(&msg, m_hWnd, GX_TAB_STARTRENAME, GX_TAB_STARTRENAME, PM_NOREMOVE)) {
      if (pFrame != nullptr && pSheet->IsKindOf(RUNTIME_CLASS(CView)))
        pFrame->SetActiveView(static_cast<CView*>(pSheet));
      pSheet->SetFocus();
      pSheet->Invalidate();
    }
    return;
  }
  // A click on the beam asked the sheets already (1927); a bare activation asks them now.
  const BOOL bApproved = pSheet == m_pApprovedSheet;
  // Cleared whether it matched or not, so that one approval does not carry over to a later switch.
  m_pApprovedSheet = nullptr;
  if (!bApproved && DeactivationRefused(m_pActiveSheet, pSheet))
    return;
  if (m_pActiveSheet != nullptr) {
    // Must come before the new sheet is shown and focused, as that sheet may already change the
    // shared bars.
    SaveScrollState(m_pBeam->FindTab(m_pActiveSheet));
    m_pActiveSheet->ShowWindow(SW_HIDE);
  }
  m_pBeam->SetCurrentTab(nTab);
  m_pActiveSheet = pSheet;
  pSheet->ShowWindow(SW_SHOW);
  pSheet->SetFocus();
  if (pFrame != nullptr && pSheet->IsKindOf(RUNTIME_CLASS(CView))) {
    pFrame->SetActiveView(static_cast<CView*>(pSheet));
    pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  }
  // Restored after the focus and view changes, so that the saved values win over what those set.
  // The layout comes last because it needs the new m_pActiveSheet to size the sheet.
  RestoreScrollState(nTab);
  RecalcLayout();
}

void CGXTabWnd::CancelRename() {
  if (m_pRename == nullptr)
    return;
  CGXEditLabelPopup* pEdit = m_pRename;
  // Cleared before the window is destroyed: losing the focus posts another GX_TAB_CANCELRENAME,
  // which then finds no edit and returns.
  m_pRename = nullptr;
  pEdit->DestroyWindow();
  delete pEdit;
}

void CGXTabWnd::StartRename(int nTab) {
  if (m_pRename != nullptr || m_pBeam == nullptr || nTab < 0 || nTab >= m_pBeam->GetCount())
    return;
  CGXTabInfo& tab = m_pBeam->GetTab(nTab);
  // Here zero means no, the reverse of GX_TAB_MAYCHANGE and GX_TAB_DEACTIVATE, where a nonzero
  // answer refuses. A sheet that does not handle the message therefore cannot be renamed this way.
  if (tab.m_pSheet == nullptr || tab.m_pSheet->SendMessage(GX_TAB_MAYRENAME, nTab) == 0)
    return;
  HDC hDC = ::GetDC(m_hWnd);
  // Measured in the font the edit will use, as its width is 15 times that of a "W".
  HGDIOBJ hOld = ::SelectObject(hDC, m_pBeam->GetNormalFont());
  SIZE sizeW{};
  ::GetTextExtentPoint32A(hDC, "W", 1, &sizeW);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(hDC, &tm);
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(m_hWnd, hDC);
  CRect rect;
  GetClientRect(&rect);
  const CRect rectEdit =
      GXTabRenameRect(m_pBeam->GetTabX(nTab), sizeW.cx, tm.tmHeight,
                      ::GetSystemMetrics(SM_CYDLGFRAME), rect.bottom, rect.Width());
  CGXEditLabelPopup* pEdit = new CGXEditLabelPopup;
  const DWORD dwStyle =
      WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (IsWin4() ? WS_BORDER : WS_CAPTION);
  if (!pEdit->CreateEx(0, "EDIT", nullptr, dwStyle, rectEdit, this, GX_IDW_TAB_RENAME)) {
    delete pEdit;
    return;
  }
  // Stored only once the window exists, so a failed creation leaves no rename open. It has to be
  // set before the focus moves, since CancelRename acts only on this member.
  m_pRename = pEdit;
  pEdit->SetWindowText(tab.m_sLabel);
  pEdit->SendMessage(WM_SETFONT, (WPARAM)m_pBeam->GetNormalFont(), TRUE);
  pEdit->SetSel(0, -1);
  pEdit->SetFocus();
}

void CGXTabWnd::EndRename() {
  if (m_pRename == nullptr || m_pBeam == nullptr)
    return;
  CString sText;
  // The text has to be read before CancelRename destroys the edit. It is taken as typed, even when
  // empty, and goes to the beam's current tab.
  m_pRename->GetWindowText(sText);
  CancelRename();
  const int nTab = m_pBeam->GetCurrentTab();
  if (nTab < 0)
    return;
  CGXTabInfo& tab = m_pBeam->GetTab(nTab);
  tab.m_sLabel = sText;
  m_pBeam->MeasureTab(nTab);
  if (tab.m_pSheet != nullptr) {
    tab.m_pSheet->SetFocus();
    tab.m_pSheet->SendMessage(GX_TAB_RENAMED, nTab);
  }
}

CRect CGXTabWnd::SplitterRect() const {
  CRect rect;
  GetClientRect(&rect);
  return CRect(m_nSplitter, rect.bottom - m_nBeamHeight, m_nSplitter + m_nSplitterWidth,
               rect.bottom);
}

// A position outside the limits is ignored rather than clamped, so during a drag the splitter
// stays at the last valid place until the pointer returns.
void CGXTabWnd::MoveSplitter(int x) {
  CRect rect;
  GetClientRect(&rect);
  const int nButtonArea = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
  if (!GXTabSplitterMayMove(x, nButtonArea, rect.Width(), m_nVScrollWidth))
    return;
  CRect rectOld = SplitterRect();
  InvalidateRect(&rectOld);
  // Set before the layout, because the beam repaints during it or in UpdateWindow. Moving from 300
  // to 340 gives the marker 300, and the beam copies from 299 on.
  if (m_pBeam != nullptr)
    m_pBeam->SetRedrawMarker(std::min(x, m_nSplitter));
  m_nSplitter = x;
  // The precise position follows the drag, or the next OnSize would scale from the old one.
  m_nSplitter100 = (LONG)x * 100;
  RecalcLayout();
  UpdateWindow();
}

// The sheet is told with GX_TAB_SIZING 1 before and 0 after the layout, and then gets one WM_SIZE
// with its final size. An open rename is cancelled, as its rectangle was computed for the old
// size.
void CGXTabWnd::OnSize(UINT nType, int cx, int cy) {
  CancelRename();
  if (m_pActiveSheet != nullptr && m_pActiveSheet->m_hWnd != nullptr)
    m_pActiveSheet->SendMessage(GX_TAB_SIZING, 1);
  // Minimised, empty and extreme sizes do not touch the splitter; scaling to them would lose its
  // proportion.
  if (nType != SIZE_MINIMIZED && cx > 0 && cx < 32767 && cy > 0 && cy < 32767) {
    const int nButtonArea = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
    m_nSplitter100 =
        GXScaleTabSplitter(m_nSplitter100, m_bSplitterSet, m_nLastWidth, cx, nButtonArea);
    m_bSplitterSet = TRUE;
    // Hundredths of a pixel are kept in m_nSplitter100, so rounding does not add up over many
    // small size changes: 38850 is drawn at 388 but scaled on as 38850.
    m_nSplitter = std::max(0, std::min((int)(m_nSplitter100 / 100), cx));
    m_nLastWidth = cx;
    // Marks the layout as done, so that RecalcLayout does not put the splitter back in the middle.
    m_bLayoutDone = TRUE;
    RecalcLayout(TRUE);
    RecalcLayout(FALSE);
  }
  Default();
  UpdateWindow();
  if (m_pActiveSheet != nullptr && m_pActiveSheet->m_hWnd != nullptr) {
    m_pActiveSheet->SendMessage(GX_TAB_SIZING, 0);
    CRect rectSheet;
    m_pActiveSheet->GetClientRect(&rectSheet);
    m_pActiveSheet->SendMessage(WM_SIZE, SIZE_RESTORED,
                                MAKELPARAM(rectSheet.Width(), rectSheet.Height()));
  }
}

void CGXTabWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC hDC = ::BeginPaint(m_hWnd, &ps);
  if (m_bHorzScroll) {
    const CRect rect = SplitterRect();
    // Five lines, each one pixel wide, give the bar its raised look: black, highlight, face,
    // shadow, black.
    const COLORREF colours[5] = {RGB(0, 0, 0), ::GetSysColor(COLOR_BTNHIGHLIGHT),
                                 ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNSHADOW),
                                 RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) {
      RECT line = {rect.left + i, rect.top, rect.left + i + 1, rect.bottom};
      HBRUSH hBrush = ::CreateSolidBrush(colours[i]);
      ::FillRect(hDC, &line, hBrush);
      ::DeleteObject(hBrush);
    }
    if (IsWin4())
      ::PatBlt(hDC, rect.left, rect.top, m_nSplitterWidth, 1, BLACKNESS);
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CGXTabWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The signed casts matter during a drag, when the captured mouse can lie left of the window: -5
  // would otherwise arrive as 65531.
  const CPoint point((short)LOWORD(lParam), (short)HIWORD(lParam));
  switch (message) {
    case GX_TAB_ACTIVATE:
      // The index is checked because the message was posted, and the tab may have been removed in
      // the meantime.
      if (m_pBeam != nullptr && (int)wParam >= 0 && (int)wParam < m_pBeam->GetCount())
        ActivateTab(m_pBeam->GetTab((int)wParam).m_pSheet);
      return 0;
    case GX_TAB_STARTRENAME:
      StartRename((int)wParam);
      return 0;
    // Answers the beam's question before a click changes anything; nonzero refuses. The approved
    // sheet is remembered, so that the GX_TAB_ACTIVATE that follows does not ask the sheets a
    // second time.
    case GX_TAB_MAYCHANGE: {
      if (m_pBeam == nullptr || (int)wParam < 0 || (int)wParam >= m_pBeam->GetCount())
        return 1;
      CWnd* pNew = m_pBeam->GetTab((int)wParam).m_pSheet;
      if (pNew != m_pActiveSheet && DeactivationRefused(m_pActiveSheet, pNew))
        return 1;
      m_pApprovedSheet = pNew;
      return 0;
    }
    case GX_TAB_ENDRENAME:
      EndRename();
      return 0;
    case GX_TAB_CANCELRENAME:
      CancelRename();
      return 0;
    case WM_SIZE:
      OnSize((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND: {
      CRect rect;
      GetClientRect(&rect);
      // Fills only the strip at the bottom; the area above belongs to the sheet and the vertical
      // bar.
      rect.top = rect.bottom - m_nBeamHeight;
      ::FillRect((HDC)wParam, &rect, m_hFaceBrush);
      return 1;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The bars are children of this window, so their messages arrive here and are handed
      // unchanged to the active sheet, whose result is returned.
      CancelRename();
      if (m_pActiveSheet != nullptr && m_pActiveSheet->m_hWnd != nullptr)
        return m_pActiveSheet->SendMessage(message, wParam, lParam);
      return 0;
    case WM_SETCURSOR:
      // Children pass WM_SETCURSOR up to their parent, so the handle is compared to act only over
      // the window's own area.
      if (m_bHorzScroll && (HWND)wParam == m_hWnd) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        CRect rect = SplitterRect();
        rect.left += 1;
        if (rect.PtInRect(pt)) {
          static HCURSOR s_hCursor = nullptr;
          // Loaded on first use and shared by all tab windows; without the resource the system's
          // sizing cursor takes its place.
          if (s_hCursor == nullptr) {
            s_hCursor = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kSplitCursorId));
            if (s_hCursor == nullptr)
              s_hCursor = ::LoadCursorA(nullptr, IDC_SIZEWE);
          }
          ::SetCursor(s_hCursor);
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: {
      CRect rect = SplitterRect();
      rect.left += 1;
      if (m_bHorzScroll && rect.PtInRect(point)) {
        m_bTracking = TRUE;
        // The capture keeps the moves coming when the pointer leaves the narrow bar, until the
        // button is released or WM_CANCELMODE ends the drag.
        SetCapture();
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_bTracking)
        MoveSplitter(point.x);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (m_bTracking) {
        m_bTracking = FALSE;
        ::ReleaseCapture();
        if (m_pBeam != nullptr) {
          // The drag painted only parts of the beam. UpdateWindow has to run while the marker is
          // -2, so that the whole beam is drawn once; -1 then restores normal painting.
          m_pBeam->SetRedrawMarker(-2);
          m_pBeam->Invalidate(FALSE);
          m_pBeam->UpdateWindow();
          m_pBeam->SetRedrawMarker(-1);
        }
      }
      return 0;
    case WM_SYSCOLORCHANGE:
      if (m_hFaceBrush != nullptr)
        ::DeleteObject(m_hFaceBrush);
      m_hFaceBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
      if (m_pBeam != nullptr)
        m_pBeam->SendMessage(WM_SYSCOLORCHANGE);
      Invalidate();
      return 0;
    // Reads the metrics again and lays out, then leaves the switch so that the base class sees the
    // message too.
    case WM_SETTINGCHANGE:
      m_nVScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
      m_nHScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
      m_nBeamHeight = m_nHScrollHeight + 2 * (IsWin4() ? 1 : 0);
      RecalcLayout();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
