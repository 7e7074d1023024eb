// The tab window under Wine: sheets attached as tabs, switched by clicks on the beam (and kept when
// a sheet refuses to be left), renamed in place by Enter and left alone by Esc, removed, and the
// splitter between the beam and the scroll bar scaled with the window and held within its limits.
#include <windows.h>

#include "GXTabWnd.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A sheet that records the tab window's messages and answers its questions as told.
class Sheet : public CWnd {
 public:
  // The destructor sets the flag behind pDeleted, so the flag must outlive the sheet; null means
  // that nobody wants to know.
  explicit Sheet(BOOL* pDeleted = nullptr) : m_pDeleted(pDeleted) {}
  ~Sheet() override {
    if (m_pDeleted != nullptr)
      *m_pDeleted = TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range test relies on the tab messages having consecutive numbers. Whatever falls inside
    // it is recorded and answered here and never reaches CWnd.
    if (message >= GX_TAB_ATTACHED && message <= GX_TAB_DEACTIVATE) {
      m_calls.emplace_back(message, wParam);
      // The same message asks both questions: wParam 0 asks whether this sheet may be left, any
      // other value whether it may be entered. A nonzero answer refuses.
      if (message == GX_TAB_DEACTIVATE)
        return wParam == 0 ? m_nRefuseLeave : m_nRefuseEnter;
      return message == GX_TAB_MAYRENAME ? m_nMayRename : 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Counts since the sheet was built, not since the last action, so a test that acts twice must
  // expect the sum.
  int Count(UINT message) const {
    int n = 0;
    for (const auto& call : m_calls)
      n += call.first == message;
    return n;
  }

  // Message and wParam in order of arrival.
  std::vector<std::pair<UINT, WPARAM>> m_calls;
  // The defaults agree to everything: leaving, entering and renaming. A test changes just the
  // answer it is about.
  LRESULT m_nRefuseLeave = 0, m_nRefuseEnter = 0, m_nMayRename = 1;
  BOOL* m_pDeleted;
};

// Gives each test a real, visible parent window, since the tab window under test works through
// window messages, layout and child windows. MakeTabs has to run before ClickTab or Rename, which
// both use the tab window.
class TabWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hParent = ::CreateWindowExA(0, "STATIC", "tab test", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500,
                                  nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
    // The window comes from the plain API, so the object only borrows the handle; TearDown
    // detaches it again before the handle is destroyed.
    m_parent.Attach(m_hParent);
  }
  // The order matters: the tab window goes while its object still exists, and takes the sheets'
  // windows with it as its children. Then the object is freed, and the parent goes last. The Sheet
  // objects themselves live until the fixture's members are destroyed.
  void TearDown() override {
    if (tabs != nullptr && tabs->m_hWnd != nullptr)
      tabs->DestroyWindow();
    tabs.reset();
    m_parent.Detach();
    ::DestroyWindow(m_hParent);
    Pump();
  }
  // At most four sheets, as there are four names. Sheet i becomes tab i and gets the control id
  // 100 + i.
  void MakeTabs(DWORD dwStyle, int nSheets) {
    tabs = std::make_unique<CGXTabWnd>();
    ASSERT_TRUE(tabs->Create(&m_parent, WS_CHILD | WS_VISIBLE | dwStyle, 21200));
    // The figures in the tests rest on this width: the sheet's right edge is reckoned from 600 and
    // the splitter starts at 300.
    tabs->SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER);
    static const char* const kNames[] = {"One", "Two", "Three", "Four"};
    for (int i = 0; i < nSheets; ++i) {
      sheets.push_back(std::make_unique<Sheet>());
      // The tiny size is deliberate: a sheet that fills the area later can only have been sized by
      // the tab window.
      ASSERT_TRUE(sheets.back()->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                                          CRect(0, 0, 10, 10), tabs.get(), 100 + i));
      tabs->AttachWnd(sheets.back().get(), kNames[i]);
    }
    Pump();
  }
  // Empties the queue without waiting, so that posted messages have taken effect before a test
  // looks at the result.
  static void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  // Clicks just inside the tab's left end, past the gap, in the beam's own coordinates. Both
  // button messages are sent straight to the beam, so the real mouse position plays no part; the
  // pump then delivers whatever they posted.
  void ClickTab(int nTab) {
    CGXTabBeam* pBeam = tabs->GetBeam();
    const int x = pBeam->GetTabX(nTab) + GX_TAB_GAP + 3;
    pBeam->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    pBeam->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    Pump();
  }
  // Renames the current tab through the in-place edit, ending with a key.
  void Rename(LPCSTR pszText, UINT nKey) {
    // Sent, not posted, so the edit must already exist when the next line looks it up by its id.
    tabs->SendMessage(GX_TAB_STARTRENAME, tabs->GetBeam()->GetCurrentTab());
    HWND hEdit = ::GetDlgItem(tabs->m_hWnd, GX_IDW_TAB_RENAME);
    ASSERT_NE(hEdit, nullptr);
    ::SetWindowTextA(hEdit, pszText);
    ::SendMessageA(hEdit, WM_KEYDOWN, nKey, 0);
    Pump();
  }

  HWND m_hParent = nullptr;
  CWnd m_parent;
  std::unique_ptr<CGXTabWnd> tabs;
  std::vector<std::unique_ptr<Sheet>> sheets;
};

TEST_F(TabWindowTest, AttachedSheetsBecomeTabsAndTheFirstIsShown) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 3);
  CGXTabBeam* pBeam = tabs->GetBeam();
  ASSERT_EQ(pBeam->GetCount(), 3);
  EXPECT_EQ(pBeam->GetCurrentTab(), 0);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[0].get());
  for (int i = 0; i < 3; ++i) {
    // Just the first sheet may be visible, although all were created with WS_VISIBLE: attaching a
    // further sheet has to hide it.
    EXPECT_EQ(sheets[i]->IsWindowVisible() != 0, i == 0) << i;
    ASSERT_EQ(sheets[i]->Count(GX_TAB_ATTACHED), 1);
    // The first message a sheet sees carries its tab index in wParam.
    EXPECT_EQ(sheets[i]->m_calls.front().second, (WPARAM)i);
    EXPECT_GT(pBeam->GetTab(i).m_nWidth, GX_TAB_GAP);  // measured from the label
  }
  // The sheet fills the area above the beam and left of the vertical bar.
  CRect rectSheet;
  sheets[0]->GetWindowRect(&rectSheet);
  tabs->ScreenToClient(&rectSheet);
  CRect rectBeam;
  pBeam->GetWindowRect(&rectBeam);
  tabs->ScreenToClient(&rectBeam);
  EXPECT_EQ(rectSheet.right, 600 - ::GetSystemMetrics(SM_CXVSCROLL));
  // Two pixels of tolerance let the sheet's bottom edge overlap the beam a little.
  EXPECT_LE(rectSheet.bottom, rectBeam.top + 2);
  EXPECT_EQ(rectBeam.right, tabs->GetSplitter() + 1);  // one pixel of overlap
}

// One switch asks the old sheet whether it may be left and the new one whether it may be entered.
// As the counts run from creation, a count of 1 also shows that attaching the sheets asked neither
// of them.
TEST_F(TabWindowTest, ClickingATabSwitchesSheetsAskingEachOnce) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 3);
  ClickTab(2);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[2].get());
  EXPECT_EQ(tabs->GetBeam()->GetCurrentTab(), 2);
  EXPECT_TRUE(sheets[2]->IsWindowVisible());
  EXPECT_FALSE(sheets[0]->IsWindowVisible());
  EXPECT_EQ(sheets[0]->Count(GX_TAB_DEACTIVATE), 1);
  EXPECT_EQ(sheets[2]->Count(GX_TAB_DEACTIVATE), 1);
  // A message activates as a click does.
  tabs->PostMessage(GX_TAB_ACTIVATE, 1);
  Pump();
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[1].get());
  EXPECT_EQ(tabs->GetBeam()->GetCurrentTab(), 1);
}

// Either side can stop a switch: first the active sheet refuses to be left, then it agrees but the
// sheet to be entered refuses. In both cases sheet 0 stays active.
TEST_F(TabWindowTest, ASheetThatRefusesCannotBeLeft) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 3);
  sheets[0]->m_nRefuseLeave = 1;
  ClickTab(1);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[0].get());
  EXPECT_EQ(tabs->GetBeam()->GetCurrentTab(), 0);
  // A sent message is held to the same refusal as a click, so there is no way round it.
  tabs->SendMessage(GX_TAB_ACTIVATE, 2);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[0].get());
  sheets[0]->m_nRefuseLeave = 0;
  sheets[1]->m_nRefuseEnter = 1;
  ClickTab(1);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[0].get());
}

TEST_F(TabWindowTest, RenamingInPlaceTakesTheTextOnEnterAndKeepsTheNameOnEsc) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 2);
  CGXTabBeam* pBeam = tabs->GetBeam();
  const int nOldWidth = pBeam->GetTab(0).m_nWidth;
  Rename("A much longer sheet name", VK_RETURN);
  EXPECT_EQ(CString(pBeam->GetTab(0).m_sLabel), CString("A much longer sheet name"));
  // The tab is measured again for its new label; a stale width would put later tabs and clicks in
  // the wrong place.
  EXPECT_GT(pBeam->GetTab(0).m_nWidth, nOldWidth);
  EXPECT_EQ(sheets[0]->Count(GX_TAB_RENAMED), 1);
  EXPECT_EQ(::GetDlgItem(tabs->m_hWnd, GX_IDW_TAB_RENAME), nullptr);
  EXPECT_EQ(tabs->GetRenameEdit(), nullptr);

  Rename("Other", VK_ESCAPE);
  EXPECT_EQ(CString(pBeam->GetTab(0).m_sLabel), CString("A much longer sheet name"));
  // Still the one notice from the Enter before: Esc must neither change the label nor report a
  // rename.
  EXPECT_EQ(sheets[0]->Count(GX_TAB_RENAMED), 1);
  EXPECT_EQ(tabs->GetRenameEdit(), nullptr);

  // A double click on the current tab starts a rename; a resize cancels it.
  const int x = pBeam->GetTabX(0) + GX_TAB_GAP + 3;
  pBeam->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 5));
  Pump();
  ASSERT_NE(tabs->GetRenameEdit(), nullptr);
  // From 600 x 400 to 500 x 300, a true change of size, which ends the edit at once without a
  // pump.
  tabs->SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(tabs->GetRenameEdit(), nullptr);

  // A sheet that does not allow a new name gets no edit.
  sheets[0]->m_nMayRename = 0;
  // The sheet answers GX_TAB_MAYRENAME with 0 now, so the request ends before an edit is made.
  tabs->SendMessage(GX_TAB_STARTRENAME, 0);
  EXPECT_EQ(tabs->GetRenameEdit(), nullptr);
}

TEST_F(TabWindowTest, RemovingTabsKeepsTheBeamConsistentAndDeletesOwnedSheets) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 3);
  CGXTabBeam* pBeam = tabs->GetBeam();
  ClickTab(2);
  // The current tab keeps its sheet but moves from index 2 to 1, because every tab behind the
  // removed one shifts down.
  pBeam->RemoveTab(0);  // before the current tab
  EXPECT_EQ(pBeam->GetCount(), 2);
  EXPECT_EQ(pBeam->GetCurrentTab(), 1);
  EXPECT_EQ(pBeam->FindTab(sheets[2].get()), 1);
  pBeam->RemoveTab(1);  // the current tab: tab 0 becomes current
  EXPECT_EQ(pBeam->GetCurrentTab(), 0);
  // RemoveTab is called on the beam directly, so the tab window is told to activate the new
  // current tab. With sheets 0 and 2 gone, tab 0 is sheet 1.
  tabs->PostMessage(GX_TAB_ACTIVATE, 0);
  Pump();
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[1].get());

  BOOL bDeleted = FALSE;
  // No unique_ptr here, unlike the attached sheets: RemoveTab deletes this one, and a second owner
  // would delete it twice.
  Sheet* pOwned = new Sheet(&bDeleted);
  ASSERT_TRUE(pOwned->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10),
                               tabs.get(), 200));
  const int nTab = pBeam->InsertTab(FALSE, "Owned", pOwned, TRUE, -1, 0);
  EXPECT_EQ(nTab, 1);
  pBeam->RemoveTab(nTab);
  EXPECT_TRUE(bDeleted);
  EXPECT_EQ(pBeam->GetCount(), 1);
  pBeam->RemoveTab(5);  // no such tab
  EXPECT_EQ(pBeam->GetCount(), 1);
}

TEST_F(TabWindowTest, TheScrollButtonsMoveTheFirstVisibleTabWhereTheyCan) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 4);
  CGXTabBeam* pBeam = tabs->GetBeam();
  // A beam too narrow for all four tabs.
  const int nButtons = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
  CRect rect;
  tabs->GetClientRect(&rect);
  const int y = rect.bottom - 3;
  // Drags the splitter left until the beam has about 60 pixels beside the buttons. Three pixels
  // right of its position and three above the bottom hits the splitter itself.
  tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tabs->GetSplitter() + 3, y));
  tabs->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(nButtons + 60, y));
  tabs->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(nButtons + 60, y));
  // Tab 3 must be out of sight, or the next button would have nothing to scroll to.
  ASSERT_LT(pBeam->GetLastVisibleTab(), 3);
  // The middles of the two buttons: with a bar 16 pixels high, xPrev is 8 and xNext is 24, inside
  // 0..16 and 16..32.
  const int xPrev = ::GetSystemMetrics(SM_CYHSCROLL) / 2, xNext = xPrev + xPrev * 2;
  pBeam->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xNext, 5));
  Pump();
  EXPECT_EQ(pBeam->GetFirstVisibleTab(), 1);
  pBeam->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xPrev, 5));
  Pump();
  EXPECT_EQ(pBeam->GetFirstVisibleTab(), 0);
  pBeam->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xPrev, 5));  // nothing before tab 0
  Pump();
  EXPECT_EQ(pBeam->GetFirstVisibleTab(), 0);
  EXPECT_EQ(tabs->GetActiveSheet(), sheets[0].get());  // the buttons do not switch sheets
}

TEST_F(TabWindowTest, TheSplitterScalesWithTheWindowAndStaysWithinItsLimits) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 1);
  EXPECT_EQ(tabs->GetSplitter(), 300);
  const int nButtons = 2 * ::GetSystemMetrics(SM_CYHSCROLL);
  tabs->SetWindowPos(nullptr, 0, 0, 1200, 400, SWP_NOZORDER | SWP_NOMOVE);
  // The position is reckoned in hundredths of a pixel, and only the part above this minimum grows
  // with the window. With a 16-pixel bar nButtons is 32 and nMin 1200, so doubling the width gives
  // (30000 - 1200) * 2 + 1200 = 58800, or 588 pixels, not 600.
  const LONG nMin = (LONG)(nButtons - 20) * 100;
  EXPECT_EQ(tabs->GetSplitter(), (int)(((30000 - nMin) * 1200 / 600 + nMin) / 100));
  tabs->SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_NOMOVE);
  CRect rect;
  tabs->GetClientRect(&rect);
  const int y = rect.bottom - 3;
  const int nStart = tabs->GetSplitter();
  tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(nStart + 3, y));
  // One pixel short of the least allowed position, nButtons + 20. A move out of range is ignored,
  // not pulled to the limit, so the splitter stays where it was.
  tabs->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                    MAKELPARAM(nButtons + 19, y));  // too close to the buttons
  EXPECT_EQ(tabs->GetSplitter(), nStart);
  tabs->SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                    MAKELPARAM(rect.right - 2 * ::GetSystemMetrics(SM_CXVSCROLL) + 1, y));
  EXPECT_EQ(tabs->GetSplitter(), nStart);  // too close to the right edge
  // The first allowed position. The drag survived the two refused moves, and the splitter takes
  // the mouse's x as it is, without the 3 pixels by which it was grabbed.
  tabs->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(nButtons + 20, y));
  EXPECT_EQ(tabs->GetSplitter(), nButtons + 20);
  tabs->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(nButtons + 20, y));
  CRect rectBeam;
  tabs->GetBeam()->GetWindowRect(&rectBeam);
  tabs->ScreenToClient(&rectBeam);
  // The beam has followed the splitter, with the usual pixel of overlap.
  EXPECT_EQ(rectBeam.right, nButtons + 21);
}

TEST_F(TabWindowTest, WithoutAHorizontalBarTheBeamTakesTheWholeStrip) {
  MakeTabs(WS_VSCROLL, 1);
  CRect rectBeam, rect;
  tabs->GetBeam()->GetWindowRect(&rectBeam);
  tabs->ScreenToClient(&rectBeam);
  tabs->GetClientRect(&rect);
  EXPECT_EQ(rectBeam.right, rect.right + 1);
  // The bar exists even without WS_HSCROLL; it is merely hidden.
  EXPECT_EQ(::GetDlgItem(tabs->m_hWnd, GX_IDW_TAB_HSCROLL) != nullptr, TRUE);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(tabs->m_hWnd, GX_IDW_TAB_HSCROLL)));
}

TEST_F(TabWindowTest, AWindowOfTheRegisteredClassGetsItsObjectAndItsParts) {
  // Only the class name is given, no C++ object: the registered class must make one itself. For a
  // child window the menu argument holds the control id.
  HWND hWnd =
      ::CreateWindowExA(0, "CGXTabWnd", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, m_hParent,
                        reinterpret_cast<HMENU>(21300), ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hWnd, nullptr);
  // The permanent lookup makes no temporary wrapper, so a result here is the object that the
  // window class created.
  CGXTabWnd* pTabWnd = dynamic_cast<CGXTabWnd*>(CWnd::FromHandlePermanent(hWnd));
  ASSERT_NE(pTabWnd, nullptr);
  ASSERT_NE(pTabWnd->GetBeam(), nullptr);  // made on the first layout
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hWnd, GX_IDW_TAB_HSCROLL)));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hWnd, GX_IDW_TAB_VSCROLL)));
  Sheet sheet;
  ASSERT_TRUE(sheet.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                             CRect(0, 0, 10, 10), pTabWnd, 100));
  pTabWnd->AttachWnd(&sheet, "Only");
  EXPECT_EQ(pTabWnd->GetActiveSheet(), &sheet);
  // The sheet lives on the stack, so its window goes first and the tab window has no child tied to
  // it when it is destroyed.
  sheet.DestroyWindow();
  ::DestroyWindow(hWnd);  // the object goes with its window
  EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST_F(TabWindowTest, TheTabNameServiceFindsTheTabOfAWindowInASheet) {
  MakeTabs(WS_HSCROLL | WS_VSCROLL, 2);
  CGXAbstractTabWndInterface* pNames = GXGetTabWndInterface();
  ASSERT_NE(pNames, nullptr);
  // A plain child inside the second sheet, not a sheet itself: the service has to climb from it to
  // the sheet to find the tab.
  HWND hChild = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, sheets[1]->m_hWnd, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  CString sName;
  pNames->TabName(CWnd::FromHandle(hChild), sName, FALSE);
  EXPECT_EQ(sName, CString("Two"));
  sName = "Renamed";
  // TRUE writes the name, where FALSE read it. The sheet is told of the change just as after a
  // rename in place.
  pNames->TabName(CWnd::FromHandle(hChild), sName, TRUE);
  EXPECT_EQ(tabs->GetBeam()->GetTab(1).m_sLabel, CString("Renamed"));
  EXPECT_EQ(sheets[1]->Count(GX_TAB_RENAMED), 1);
  // Here the window only leads to the tab window, and the index picks the tab: asked through sheet
  // 0, it gives the name of tab 1.
  EXPECT_EQ(pNames->GetTabName(sheets[0].get(), 1), CString("Renamed"));
  EXPECT_TRUE(pNames->GetTabName(sheets[0].get(), 5).IsEmpty());
  // Filled beforehand, so that an empty result proves the call cleared it.
  sName = "x";
  pNames->TabName(&m_parent, sName, FALSE);  // no tab window above
  EXPECT_TRUE(sName.IsEmpty());
  ::DestroyWindow(hChild);
}

}  // namespace
