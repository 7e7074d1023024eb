// Drawings of a few kilobytes whose blocks nest in blocks, opened and painted in the program: a
// long one draws whole, however long it takes, and Esc pressed while it redraws stops the redraw
// and says so. Drawings whose blocks the program cannot draw (nested past its depth, or cells at
// no place) say what was left out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MainFrm.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/NestedBlocksDrawing.h"
#include "tests/app/win32/DocAppFixture.h"
#include "toolkit/display/regen.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

class DrawingApp : public CTestDocApp {
 public:
  DrawingApp() : CTestDocApp(900, 700) {}
  BOOL InitInstance() override {
    if (!vvtest::StartToolkit()) return FALSE;
    return CTestDocApp::InitInstance();
  }
};

// The application started as the program starts it, its message boxes recorded; null when it
// did not start.
DrawingApp* StartApp() {
  vvtest::MessageBoxes::Install();
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL) || !app->InitInstance())
    return nullptr;
  vvtest::Pump(30);
  return app;
}

int BoxesSaying(const char* words) {
  int n = 0;
  for (const std::string& text : vvtest::MessageBoxes::Get().texts)
    if (text.find(words) != std::string::npos) ++n;
  return n;
}

int TooComplexBoxes() { return BoxesSaying("too complex"); }

CString FirstPaneText(CWinApp* app) {
  return static_cast<CMainFrame*>(app->m_pMainWnd)->m_wndStatusBar.GetPaneText(0);
}

// A drawing of blocks nested six deep, ten insertions a level, each expanded one by one: a million
// squares, some seconds of drawing. It draws whole at every pass, however long that takes, and says
// nothing; Esc pressed while it redraws stops the redraw, leaves what was drawn on the screen, and
// the status bar says the drawing was stopped and how to draw it whole, which F5 then does. The
// program goes on and opens another drawing meanwhile.
TEST(NestedBlocks, ALongDrawingDrawsWholeAndEscStopsItsRedraw) {
  const std::string nest = vvtest::TempDir() + "vv_nested_blocks.dxf";
  const std::string small = vvtest::TempDir() + "vv_nested_small.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 6, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);

  CVLRView* view = vvtest::OpenPainted(app, nest);
  ASSERT_NE(view, nullptr);
  CVLRDoc* doc = view->GetDocument();
  ASSERT_TRUE(doc->IsVector());
  vvtest::Pump(50);
  EXPECT_FALSE(doc->m_pDwg->WasTooComplex());
  EXPECT_FALSE(doc->m_pDwg->WasPassStopped());
  EXPECT_EQ(TooComplexBoxes(), 0);
  // The whole pass, for the Esc below to be weighed against.
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const uint64_t whole = regen_work_done();
  EXPECT_FALSE(regen_too_complex());
  EXPECT_FALSE(doc->m_pDwg->WasPassStopped());
  ASSERT_GT(whole, 1000000u);

  // Esc pressed while the drawing redraws stops the redraw, and the key is used up.
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  view->Invalidate();
  // The key comes while the pass runs, as a user presses it: from another thread, once the
  // redraw has begun (it takes seconds here).
  HANDLE presser = CreateThread(
      nullptr, 0,
      [](LPVOID target) -> DWORD {
        Sleep(300);
        PostMessageA(static_cast<HWND>(target), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        return 0;
      },
      app->m_pMainWnd->m_hWnd, 0, nullptr);
  ASSERT_NE(presser, nullptr);
  view->UpdateWindow();
  WaitForSingleObject(presser, INFINITE);
  CloseHandle(presser);
  EXPECT_FALSE(regen_too_complex());
  EXPECT_LT(regen_work_done(), whole / 2) << "the pass went on past the Esc";
  EXPECT_TRUE(doc->m_pDwg->WasPassStopped());
  // Nothing but the pass took the key: no message was dispatched since it was posted.
  MSG left;
  EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  vvtest::Pump(30);
  const CString said = FirstPaneText(app);
  EXPECT_NE(said.Find("stopped"), -1) << (const char*)said;
  EXPECT_NE(said.Find("F5"), -1) << (const char*)said;
  EXPECT_EQ(TooComplexBoxes(), 0);
  // A paint of the stopped view (the window uncovered) shows what was drawn: no pass starts.
  const uint32_t passes = tk_regen.passes;
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(tk_regen.passes, passes);
  // F5 draws it whole, and the status bar takes its word back.
  view->SendMessage(WM_KEYDOWN, VK_F5, 0x003F0001);
  view->UpdateWindow();
  EXPECT_EQ(tk_regen.passes, passes + 1);
  EXPECT_FALSE(doc->m_pDwg->WasPassStopped());
  EXPECT_EQ(regen_work_done(), whole);
  EXPECT_EQ(FirstPaneText(app).Find("stopped"), -1);

  // Another drawing opens and draws whole beside it.
  CVLRView* other = vvtest::OpenPainted(app, small);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->GetDocument()->IsVector());
  EXPECT_FALSE(other->GetDocument()->m_pDwg->WasPassStopped());
  EXPECT_EQ(TooComplexBoxes(), 0);

  vvtest::DestroyTestDocApp(app);
  DeleteFileA(nest.c_str());
  DeleteFileA(small.c_str());
}

// Drawings that hold what cannot be drawn: a line a thousand insertions deep, and arrays of a
// million cells at a spacing beyond any number. Each draws what it can and says once, after its
// first paint, what it left out and how much; none of it is "too complex".
TEST(NestedBlocks, WhatADrawingHoldsButCannotDrawIsToldOnce) {
  const std::string deep = vvtest::TempDir() + "vv_block_chain.dxf";
  ASSERT_TRUE(vvapptest::WriteBlockChain(deep, 1000));
  struct Array {
    const char* spacing;
    const char* file;
    const char* count;
  } arrays[] = {
      {"inf", "vv_cells_inf.dxf", "(count: 999999)"},
      {"nan", "vv_cells_nan.dxf", "(count: 999999)"},
      // Two columns and two rows stand at numbers; every further offset overflows.
      {"1e308", "vv_cells_1e308.dxf", "(count: 999996)"},
  };
  for (const Array& a : arrays)
    ASSERT_TRUE(vvapptest::WriteCellArray(vvtest::TempDir() + a.file, 1000, 1000, a.spacing));
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);

  CVLRView* view = vvtest::OpenPainted(app, deep);
  ASSERT_NE(view, nullptr);
  CVLRDoc* doc = view->GetDocument();
  ASSERT_TRUE(doc->IsVector());
  vvtest::Pump(50);
  EXPECT_EQ(doc->m_pDwg->GetInsertionsTooDeep(), 1u);
  ASSERT_EQ(BoxesSaying("left out"), 1);
  const std::string& told = vvtest::MessageBoxes::Get().texts.back();
  EXPECT_NE(told.find("vv_block_chain"), std::string::npos) << told;
  EXPECT_NE(told.find("more than 64 deep"), std::string::npos) << told;
  EXPECT_NE(told.find("(insertions: 1)"), std::string::npos) << told;
  // Painted again and redrawn at another view: no further box.
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  view->SendMessage(WM_COMMAND, ID_VIEW_ENTIRE);
  vvtest::Pump(50);
  EXPECT_EQ(BoxesSaying("left out"), 1);

  int boxes = 1;
  for (const Array& a : arrays) {
    SCOPED_TRACE(a.spacing);
    CVLRView* cells = vvtest::OpenPainted(app, vvtest::TempDir() + a.file);
    ASSERT_NE(cells, nullptr);
    vvtest::Pump(50);
    ASSERT_EQ(BoxesSaying("left out"), ++boxes);
    const std::string& text = vvtest::MessageBoxes::Get().texts.back();
    EXPECT_NE(text.find("at no real position"), std::string::npos) << text;
    EXPECT_NE(text.find(a.count), std::string::npos) << text;
    EXPECT_FALSE(cells->GetDocument()->m_pDwg->WasTooComplex());
  }
  EXPECT_EQ(TooComplexBoxes(), 0);

  vvtest::DestroyTestDocApp(app);
  DeleteFileA(deep.c_str());
  for (const Array& a : arrays) DeleteFileA((vvtest::TempDir() + a.file).c_str());
}

// A dimension whose block the file lacks draws nothing: after the first paint the program says
// once that it left the dimension out, and how many.
TEST(NestedBlocks, ADimensionWithoutItsBlockIsToldAsLeftOut) {
  const std::string path = vvtest::TempDir() + "vv_dimension_unblocked.dxf";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
        "0\nDIMENSION\n8\n0\n2\n*D1\n10\n90\n20\n10\n30\n0\n11\n50\n21\n12\n31\n0\n"
        "70\n0\n13\n10\n23\n10\n33\n0\n14\n90\n24\n10\n34\n0\n"
        "0\nENDSEC\n0\nEOF\n",
        f);
  fclose(f);
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);
  CVLRView* view = vvtest::OpenPainted(app, path);
  ASSERT_NE(view, nullptr);
  vvtest::Pump(50);
  EXPECT_EQ(view->GetDocument()->m_pDwg->GetDimensionsUnblocked(), 1u);
  ASSERT_EQ(BoxesSaying("left out"), 1);
  const std::string& told = vvtest::MessageBoxes::Get().texts.back();
  EXPECT_NE(told.find("dimensions whose block"), std::string::npos) << told;
  EXPECT_NE(told.find("(count: 1)"), std::string::npos) << told;
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvtest::Pump(50);
  EXPECT_EQ(BoxesSaying("left out"), 1) << "told once";
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
}

}  // namespace
