// The grid library's start-up against Wine's window system: window classes and clipboard formats
// registered once, the string table, system colours, installed fonts, and a "CGXGridWnd" window
// that something else creates.
#include <windows.h>

#include "Controls.h"
#include "GXGridParam.h"
#include "GXGridWnd.h"
#include "GXTextLayout.h"
#include "GXStylesMap.h"
#include "FrameWnd.h"
#include "View.h"
#include "WinApp.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(GridStartUp, WindowClassesAndClipboardFormatsOnce) {
  GX_GRID_STATE* pState = GXGetAppState();
  // The test relies on the library having been started already; it does not do the first start
  // itself.
  ASSERT_TRUE(pState->m_bInitDone);
  HINSTANCE hInst = ::GetModuleHandleA(nullptr);
  WNDCLASSA wc;
  for (LPCSTR pszName : {"CGXGridWnd", "CGXTabBeam", "CGXTabWnd", "GXEDIT", "GXLISTBOX", "GXCOMBOBOX", "GXWND",
                         "GXNDBLCLKSWND", "GxMdiFrame"}) {
    EXPECT_TRUE(::GetClassInfoA(hInst, pszName, &wc)) << pszName;
  }
  ASSERT_TRUE(::GetClassInfoA(hInst, "CGXGridWnd", &wc));
  // Compared as a whole, so an extra style bit fails too. Without CS_DBLCLKS Windows would send
  // the grid no double-click messages.
  EXPECT_EQ(wc.style, (UINT)(CS_DBLCLKS | CS_GLOBALCLASS));
  ASSERT_TRUE(::GetClassInfoA(hInst, "GXEDIT", &wc));
  EXPECT_TRUE(wc.style & CS_GLOBALCLASS);

  char szName[64] = {};
  ASSERT_NE(pState->m_nStylesClipboardFormat, 0u);
  ::GetClipboardFormatNameA(pState->m_nStylesClipboardFormat, szName, sizeof(szName));
  char szExpected[64];
  // The name carries the module handle as eight hex digits: a handle of 0x400000 gives "Grid
  // Styles 00400000". The cast keeps the low 32 bits of a wider handle.
  wsprintfA(szExpected, "Grid Styles %08x", (unsigned)(UINT_PTR)hInst);
  EXPECT_STREQ(szName, szExpected);
  ::GetClipboardFormatNameA(pState->m_nDirectCopyClipboardFormat, szName, sizeof(szName));
  EXPECT_STREQ(szName, "GX_DIRECTCOPY");

  int nClasses = pState->m_windowClasses.GetSize();
  UINT nFormat = pState->m_nStylesClipboardFormat;
  // A second start must leave things as they are: no window class is added to the list and the
  // clipboard format keeps its number.
  InitGridLibrary(1536, 0, 0);
  EXPECT_EQ(pState->m_windowClasses.GetSize(), nClasses);
  EXPECT_EQ(pState->m_nStylesClipboardFormat, nFormat);
  EXPECT_FALSE(pState->m_sDragLineWndClass.IsEmpty());
}

TEST(GridStartUp, TextsColoursAndFonts) {
  GX_GRID_STATE* pState = GXGetAppState();
  EXPECT_STREQ(pState->m_sText[gxTextRemovingRows], "Removing rows ...");
  EXPECT_STREQ(pState->m_sText[gxTextMove], "Move");
  EXPECT_EQ(GXGetSysColorState()->GetColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GXGetSysColorState()->GetColor(30), ::GetSysColor(30));
  const GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  static const struct {
    DWORD GX_SYSCOLOR_STATE::*pField;
    int nIndex;
  } kNamed[] = {{&GX_SYSCOLOR_STATE::m_clrBtnFace, COLOR_BTNFACE},
                {&GX_SYSCOLOR_STATE::m_clrBtnShadow, COLOR_BTNSHADOW},
                {&GX_SYSCOLOR_STATE::m_clrBtnHilite, COLOR_BTNHIGHLIGHT},
                {&GX_SYSCOLOR_STATE::m_clrWindowFrame, COLOR_WINDOWFRAME},
                {&GX_SYSCOLOR_STATE::m_clr3DLight, COLOR_3DLIGHT},
                {&GX_SYSCOLOR_STATE::m_clr3DDkShadow, COLOR_3DDKSHADOW},
                {&GX_SYSCOLOR_STATE::m_clrWindowText, COLOR_WINDOWTEXT},
                {&GX_SYSCOLOR_STATE::m_clrWindow, COLOR_WINDOW},
                {&GX_SYSCOLOR_STATE::m_clrHighlight, COLOR_HIGHLIGHT},
                {&GX_SYSCOLOR_STATE::m_clrHighlightText, COLOR_HIGHLIGHTTEXT}};
  // The named fields must agree with what Windows reports now, whereas GridState's colour test
  // feeds the table made-up values.
  for (const auto& k : kNamed)
    EXPECT_EQ(pColors->*k.pField, ::GetSysColor(k.nIndex)) << k.nIndex;
  // LoadCursor returns the same shared handle for a system cursor every time, so comparing handles
  // is enough.
  EXPECT_EQ(pColors->m_hArrowCursor, reinterpret_cast<UINT_PTR>(::LoadCursorA(nullptr, IDC_ARROW)));
  EXPECT_EQ(pColors->m_nBorderX, pState->m_bWin4 ? 2 : 1);
  EXPECT_STREQ(pState->m_sLongOperationText[0], "Processing...");
  EXPECT_STREQ(pState->m_sLongOperationText[3], "Do you want to abort the operation?");
  EXPECT_EQ(GXGetFaceNameTable()->LookupFaceName("Arial"), 0u);
  EXPECT_GT(GXGetFaceNameTable()->m_nLogPixelsY, 0);
  CGXStylesMap map;
  // The factory fills an empty map, and every id in GXRegisteredControlIds must then have a name.
  CGXControlFactory().RegisterControls(&map);
  for (WORD nId : GXRegisteredControlIds)
    EXPECT_FALSE(map.GetControlName(nId).IsEmpty()) << nId;
  EXPECT_STREQ(map.GetControlName(52543), "Date Time Control with popup calendar");
}

// Global because the hook is a plain function pointer with no argument for a context.
HWND g_hAttached = nullptr;

void AttachForTest(void* hWnd) {
  g_hAttached = static_cast<HWND>(hWnd);
}

// The window comes from a bare CreateWindowA call, not from a grid object. The hook must have run
// by the time that call returns, since the handle is compared straight afterwards without pumping
// messages.
TEST(GridStartUp, AGridWindowThatSomethingElseCreates) {
  GXSetAttachGridWndProc(&AttachForTest);
  HWND hWnd = ::CreateWindowA("CGXGridWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                              nullptr);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(g_hAttached, hWnd);
  ::DestroyWindow(hWnd);
  // Takes the hook out again, so windows created by later tests do not end up in AttachForTest.
  GXSetAttachGridWndProc(nullptr);
}

// An id without a resource gives null rather than an object with default values.
TEST(GridStartUp, AMissingLayoutResource) {
  EXPECT_EQ(CGXGridParam::CreateFromResource(21395), nullptr);
}

}  // namespace

namespace {

// A window's parent of a kind: the direct parent only when asked so, else the nearest ancestor of the
// kind, but none past a minimised ancestor.
TEST(GridWindowLookup, TheParentOfAKind) {
  // The chain is top (CStatic), middle (CButton), bottom (CButton), so the direct parent and the
  // nearest static of bottom are different windows.
  CStatic top;
  CButton middle, bottom;
  ASSERT_TRUE(top.CreateEx(0, "STATIC", "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
  ASSERT_TRUE(middle.Create("middle", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
  ASSERT_TRUE(bottom.Create("bottom", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &middle, 2));
  EXPECT_EQ(GetParentOfKind(&bottom, RUNTIME_CLASS(CButton), TRUE), &middle);
  // The direct parent is a button, and with TRUE the search does not go on to top.
  EXPECT_EQ(GetParentOfKind(&bottom, RUNTIME_CLASS(CStatic), TRUE), nullptr);
  EXPECT_EQ(GetParentOfKind(&bottom, RUNTIME_CLASS(CStatic), FALSE), &top);
  // Every window is a CWnd, so null here shows that the search starts at the parent and never
  // returns the window itself.
  EXPECT_EQ(GetParentOfKind(&top, RUNTIME_CLASS(CWnd), FALSE), nullptr);
  EXPECT_EQ(GetParentOfKind(nullptr, RUNTIME_CLASS(CStatic), FALSE), nullptr);
  // The walk stops at a minimised ancestor.
  middle.ShowWindow(SW_MINIMIZE);
  // If the window were not really minimised, the next check would fail for the wrong reason.
  ASSERT_TRUE(middle.IsIconic());
  EXPECT_EQ(GetParentOfKind(&bottom, RUNTIME_CLASS(CStatic), FALSE), nullptr);
  // The minimised window itself can still be the answer: its kind is tested before the walk stops
  // there.
  EXPECT_EQ(GetParentOfKind(&bottom, RUNTIME_CLASS(CButton), FALSE), &middle);
  // Windows destroys child windows with their parent, so middle and bottom go as well.
  top.DestroyWindow();
}

class BlankView : public CView {
 public:
  // CView leaves OnDraw pure virtual, so a view needs one before it can be created.
  void OnDraw(CDC* pDC) override { (void)pDC; }
};

// A main frame whose active frame is another one, as an MDI frame's is its active child.
class OuterFrame : public CFrameWnd {
 public:
  // Without an inner frame it answers itself, so the main frame is then its own active frame.
  CFrameWnd* GetActiveFrame() override { return m_pInner != nullptr ? m_pInner : this; }
  // Not owned; the test points it at a local frame.
  CFrameWnd* m_pInner = nullptr;
};

class ViewApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

// The active view is the main frame's own, else its active frame's; none without a main frame or a view.
TEST(GridWindowLookup, TheActiveGridView) {
  // GetActiveGridView takes no arguments, so each case reaches it through this object's
  // m_pMainWnd.
  ViewApp app;
  OuterFrame main;
  CFrameWnd inner;
  CWnd notAFrame;
  BlankView outerView, innerView;
  // The order of preference shows in "the main frame's view first": both frames have a view, and
  // the outer one wins.
  const struct {
    const char* pszWhat;
    CWnd* pMain;
    CFrameWnd* pInner;
    CView* pOuterView;
    CView* pInnerView;
    CView* pExpected;
  } kCases[] = {
      {"no main window", nullptr, nullptr, nullptr, nullptr, nullptr},
      {"a main window that is no frame", &notAFrame, nullptr, nullptr, nullptr, nullptr},
      {"a frame without views", &main, nullptr, nullptr, nullptr, nullptr},
      {"the main frame's view", &main, nullptr, &outerView, nullptr, &outerView},
      {"the active frame's view", &main, &inner, nullptr, &innerView, &innerView},
      {"the main frame's view first", &main, &inner, &outerView, &innerView, &outerView},
      {"an active frame without a view", &main, &inner, nullptr, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    app.m_pMainWnd = c.pMain;
    main.m_pInner = c.pInner;
    // Set on every pass, null included, so no view is left over from the case before. FALSE leaves
    // out the notification to the views.
    main.SetActiveView(c.pOuterView, FALSE);
    inner.SetActiveView(c.pInnerView, FALSE);
    EXPECT_EQ(GetActiveGridView(), c.pExpected) << c.pszWhat;
  }
  // Locals are destroyed in reverse order, the views before the frames and the app, so the
  // pointers are cleared while everything still exists.
  main.SetActiveView(nullptr, FALSE);
  inner.SetActiveView(nullptr, FALSE);
  app.m_pMainWnd = nullptr;
}

// The fill patterns all have their bitmaps once the library has started.
TEST(GridStartUp, ThePatternTableIsFilled) {
  const GX_GRID_STATE* pState = GXGetAppState();
  // Stops the test on a wrong count, before the loop uses it as an index limit.
  ASSERT_EQ(pState->GetPatternCount(), GX_PATTERN_COUNT);
  for (int i = 0; i < GX_PATTERN_COUNT; ++i)
    EXPECT_NE(pState->m_patternBitmaps[(size_t)i], 0u) << i;
  // Style 3 is BS_PATTERN, for which lbHatch holds a bitmap handle. Pattern 17 must therefore give
  // entry 17 of the shared table, not a bitmap of its own.
  CGXInteriorFill fill;
  fill.SetPattern(17);
  EXPECT_EQ(fill.GetLogBrush().lbStyle, 3u);
  EXPECT_EQ(fill.GetLogBrush().lbHatch, pState->m_patternBitmaps[17]);
}

}  // namespace
