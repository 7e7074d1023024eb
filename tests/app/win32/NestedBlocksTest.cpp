// Drawings of a few kilobytes whose blocks nest in blocks, opened and painted in the program: a
// long one draws whole, however long it takes, and Esc pressed while it redraws stops the redraw
// and says so. Drawings whose blocks the program cannot draw (nested past its depth, or cells at
// no place) say what was left out.
#include <windows.h>

#include <commctrl.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Helpers.h"
#include "MainFrm.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/NestedBlocksDrawing.h"
#include "tests/app/win32/DocAppFixture.h"
#include "toolkit/display/regen.h"
#include "vector/Dwg.h"
#include "vector/DwgDrawContext.h"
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

// --- the note of a stopped pass ----------------------------------------------------------------

// What the first pane said while a pass ran: every text written to it (the status bar's window
// subclassed), and what it held and what the idle prompt was at each paint of a probe window,
// which the pass paints as it shows what it has drawn so far.
struct PaneWatch {
  WNDPROC barProc = nullptr;
  bool recording = false;
  std::vector<std::string> written;
  std::vector<std::string> held;
  std::vector<std::string> idle;
  CMainFrame* frame = nullptr;
  HWND view = nullptr;
  int paints = 0;
};
PaneWatch g_watch;

LRESULT CALLBACK WatchedBarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_watch.recording && message == SB_SETTEXTA && (wParam & 0xFF) == 0 && lParam)
    g_watch.written.emplace_back(reinterpret_cast<const char*>(lParam));
  return CallWindowProcA(g_watch.barProc, hWnd, message, wParam, lParam);
}

LRESULT CALLBACK ProbeProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcA(hWnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  BeginPaint(hWnd, &ps);
  EndPaint(hWnd, &ps);
  if (!g_watch.recording) return 0;
  g_watch.held.emplace_back(static_cast<const char*>(g_watch.frame->m_wndStatusBar.GetPaneText(0)));
  CString idle;
  g_watch.frame->GetMessageString(AFX_IDS_IDLEMESSAGE, idle);
  g_watch.idle.emplace_back(static_cast<const char*>(idle));
  // The view is uncovered once while its pass runs: that paint shows what is drawn so far and
  // must not put the note up again. The probe comes back at the pass's next looks.
  if (++g_watch.paints == 1) {
    RECT corner = {0, 0, 40, 40};
    InvalidateRect(g_watch.view, &corner, FALSE);
  }
  if (g_watch.paints < 40) InvalidateRect(hWnd, nullptr, FALSE);
  return 0;
}

bool SaysStopped(const std::string& text) { return text.find("Drawing stopped") != std::string::npos; }

// The ways the first pane is lent for a moment: a menu item's prompt while the menu is open, a
// prompt the framework is asked to show (WM_SETMESSAGESTRING), a toolbar button's prompt while
// its tip shows. Each gives the pane back as the idle prompt when it ends.
struct PaneLoan {
  const char* name;
  void (*begin)(CMainFrame* frame, UINT id);
  void (*end)(CMainFrame* frame, UINT id);
};

void SendTip(CMainFrame* frame, UINT id, UINT code) {
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = reinterpret_cast<HWND>(frame->m_wndToolBar.SendMessage(TB_GETTOOLTIPS));
  info.hdr.idFrom = id;
  info.hdr.code = code;
  frame->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
}

const PaneLoan kPaneLoans[] = {
    {"a menu item",
     [](CMainFrame* f, UINT id) {
       f->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, MF_STRING), reinterpret_cast<LPARAM>(::GetMenu(f->m_hWnd)));
     },
     [](CMainFrame* f, UINT) { f->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); }},
    {"a message string", [](CMainFrame* f, UINT id) { f->SendMessage(WM_SETMESSAGESTRING, id); },
     [](CMainFrame* f, UINT) { f->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE); }},
    {"a toolbar tip", [](CMainFrame* f, UINT id) { SendTip(f, id, TTN_GETDISPINFOA); },
     [](CMainFrame* f, UINT id) { SendTip(f, id, TTN_POP); }},
};

// Each loan of the pane, lent and given back: the prompt shows meanwhile, and then the pane
// says what it said before when that was the stopped note, and "Ready" otherwise.
void LendThePane(CMainFrame* frame, bool noteWanted) {
  const UINT kOpen = 0xE101;  // File/Open, whose prompt is "Open an existing drawing"
  for (const PaneLoan& loan : kPaneLoans) {
    SCOPED_TRACE(loan.name);
    loan.begin(frame, kOpen);
    const CString prompt = frame->m_wndStatusBar.GetPaneText(0);
    EXPECT_NE(prompt.Find("Open an existing drawing"), -1) << (const char*)prompt;
    loan.end(frame, kOpen);
    const std::string after = static_cast<const char*>(frame->m_wndStatusBar.GetPaneText(0));
    if (noteWanted) {
      EXPECT_TRUE(SaysStopped(after)) << after;
      EXPECT_NE(after.find("vv_note_nest"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, "Ready");
    }
  }
}

// The note that a view shows only part of its drawing stands for as long as the active view
// shows a stopped pass, and only then: a menu's, a prompt's or a toolbar tip's end gives it back
// instead of "Ready"; another window turned to that shows its drawing whole takes it down, and
// turning back puts it up again; F5 takes it down as its whole pass begins, and neither a paint
// of the view during that pass nor the idle prompt brings it back, nor anything after it.
TEST(NestedBlocks, TheNoteOfAStoppedRedrawStandsWhileTheViewShowsIt) {
  const std::string nest = vvtest::TempDir() + "vv_note_nest.dxf";
  const std::string small = vvtest::TempDir() + "vv_note_small.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 5, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);
  auto* frame = static_cast<CMainFrame*>(app->m_pMainWnd);

  CVLRView* view = vvtest::OpenPainted(app, nest);
  ASSERT_NE(view, nullptr);
  CVLRDoc* doc = view->GetDocument();
  ASSERT_TRUE(doc->IsVector());
  vvtest::Pump(50);
  ASSERT_FALSE(doc->m_pDwg->WasPassStopped());
  // A whole picture: the pane's prompts end in "Ready".
  LendThePane(frame, false);

  // A redraw stopped by Esc, which waits in the queue as the pass begins: the pass stops at its
  // first look and leaves part of the drawing on the screen.
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  view->Invalidate();
  frame->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  view->UpdateWindow();
  ASSERT_TRUE(doc->m_pDwg->WasPassStopped());
  vvtest::Pump(30);
  EXPECT_TRUE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));
  LendThePane(frame, true);
  // The stopped picture painted again (the window uncovered): the note stands as it did.
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_TRUE(doc->m_pDwg->WasPassStopped());
  LendThePane(frame, true);

  // Another drawing, drawn whole, turned to: no note; the stopped one turned to again: its note.
  CVLRView* other = vvtest::OpenPainted(app, small);
  ASSERT_NE(other, nullptr);
  ASSERT_FALSE(other->GetDocument()->m_pDwg->WasPassStopped());
  EXPECT_FALSE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));
  LendThePane(frame, false);
  frame->MDIActivate(view->GetParentFrame());
  vvtest::Pump(30);
  EXPECT_TRUE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));
  LendThePane(frame, true);
  frame->MDIActivate(other->GetParentFrame());
  vvtest::Pump(30);
  EXPECT_FALSE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));
  LendThePane(frame, false);
  frame->MDIActivate(view->GetParentFrame());
  vvtest::Pump(30);
  ASSERT_TRUE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));

  // F5: the whole pass, watched from its looks at the queue. Its clock runs fast, so that it
  // shows what it has drawn (and paints the probe) from its first looks on.
  WNDCLASSA probeClass{};
  probeClass.lpfnWndProc = ProbeProc;
  probeClass.hInstance = GetModuleHandleA(nullptr);
  probeClass.lpszClassName = "VVPaneProbe";
  RegisterClassA(&probeClass);
  HWND probe = CreateWindowExA(WS_EX_TOOLWINDOW, "VVPaneProbe", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(probe, nullptr);
  vvtest::Pump(20);
  g_watch.frame = frame;
  g_watch.view = view->m_hWnd;
  g_watch.barProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame->m_wndStatusBar.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedBarProc)));
  CDwg::SetClockSpeedForTests(50);
  g_watch.recording = true;
  InvalidateRect(probe, nullptr, FALSE);
  view->SendMessage(WM_KEYDOWN, VK_F5, 0x003F0001);
  view->UpdateWindow();
  g_watch.recording = false;
  CDwg::SetClockSpeedForTests(1);
  EXPECT_FALSE(doc->m_pDwg->WasPassStopped());
  ASSERT_GT(g_watch.paints, 1) << "the pass painted no other window as it went";
  for (const std::string& text : g_watch.written) EXPECT_FALSE(SaysStopped(text)) << "written: " << text;
  for (const std::string& text : g_watch.held) EXPECT_FALSE(SaysStopped(text)) << "held: " << text;
  for (const std::string& text : g_watch.idle) EXPECT_EQ(text, "Ready");
  vvtest::Pump(30);
  EXPECT_FALSE(SaysStopped(static_cast<const char*>(FirstPaneText(app))));
  LendThePane(frame, false);
  SetWindowLongPtrA(frame->m_wndStatusBar.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_watch.barProc));
  DestroyWindow(probe);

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

// Esc posted from another thread stops every redraw it comes during, as the slow-input bench and
// the program's driver post it: many redraws of the million squares, each with the key posted
// while the pass runs, at several moments into it (at its first look, between looks, a quarter
// of a second later), to the main window or to the view, and in half of them with another
// thread asking the main window for an answer every few milliseconds meanwhile, as the bench's
// watch does (a sent message is handed in at the pass's looks). A redraw that was still short of
// half its work when the key came and yet ran to its end missed the key; none may. A key left in
// the queue counts as missed too.
struct EscPress {
  HWND target;
  DWORD afterMs;  // how long after the pass was seen under way
  uint64_t workAtKey = 0;
  bool posted = false;
};

DWORD WINAPI PressEscDuringThePass(LPVOID p) {
  auto* press = static_cast<EscPress*>(p);
  // The pass begins once the paint starts; the wait holds two minutes (a loaded machine).
  for (const DWORD start = GetTickCount(); !DwgScreenPassUnderWay(); Sleep(0))
    if (GetTickCount() - start > 120000) return 0;
  if (press->afterMs) Sleep(press->afterMs);
  press->workAtKey = regen_work_done();
  press->posted = PostMessageA(press->target, WM_KEYDOWN, VK_ESCAPE, 0x00010001) != FALSE;
  return 0;
}

struct Asker {
  HWND window;
  volatile LONG stop = 0;
};

DWORD WINAPI AskForAnswers(LPVOID p) {
  auto* asker = static_cast<Asker*>(p);
  while (!InterlockedCompareExchange(&asker->stop, 0, 0)) {
    DWORD_PTR result;
    SendMessageTimeoutA(asker->window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
    Sleep(3);
  }
  return 0;
}

TEST(NestedBlocks, EveryRedrawStopsAtAnEscPostedFromAnotherThread) {
  const std::string nest = vvtest::TempDir() + "vv_nested_escapes.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 6, 10));
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);
  CVLRView* view = vvtest::OpenPainted(app, nest);
  ASSERT_NE(view, nullptr);
  CVLRDoc* doc = view->GetDocument();
  ASSERT_TRUE(doc->IsVector());
  vvtest::Pump(50);
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const uint64_t whole = regen_work_done();
  ASSERT_FALSE(doc->m_pDwg->WasPassStopped());
  ASSERT_GT(whole, 1000000u);

  const DWORD kMoments[] = {0, 1, 5, 13, 26, 40, 90, 250};
  const HWND main = app->m_pMainWnd->m_hWnd;
  int missed = 0, rounds = 0;
  for (int round = 0; round < 64; ++round) {
    const bool toView = (round / 8) % 2 != 0, asked = round >= 32;
    EscPress press{toView ? view->m_hWnd : main, kMoments[round % 8]};
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << press.afterMs << " ms into the pass, to the "
                                    << (toView ? "view" : "main window")
                                    << (asked ? ", answers asked for meanwhile" : ""));
    doc->m_pDwg->DiscardCachedBitmap(TRUE);
    view->Invalidate();
    Asker asker{main};
    HANDLE asking = asked ? CreateThread(nullptr, 0, AskForAnswers, &asker, 0, nullptr) : nullptr;
    HANDLE presser = CreateThread(nullptr, 0, PressEscDuringThePass, &press, 0, nullptr);
    ASSERT_NE(presser, nullptr);
    view->UpdateWindow();
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
    if (asking) {
      // The asker's last question may be on its way: answered while its end is waited for.
      InterlockedExchange(&asker.stop, 1);
      while (MsgWaitForMultipleObjects(1, &asking, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      }
      CloseHandle(asking);
    }
    ASSERT_TRUE(press.posted) << "the pass was not seen under way";
    ++rounds;
    MSG left;
    const bool keyLeft = PeekMessageA(&left, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE;
    const bool stopped = doc->m_pDwg->WasPassStopped() != FALSE;
    // Only a key that came while at least half the pass was still ahead must have stopped it.
    if (press.workAtKey < whole / 2 && (!stopped || keyLeft)) {
      ++missed;
      ADD_FAILURE() << "the Esc was missed: work " << press.workAtKey << " of " << whole << " when it came, "
                    << (stopped ? "stopped" : "drawn to its end") << (keyLeft ? ", the key left in the queue" : "");
    }
    vvtest::Pump(5);
  }
  std::printf("%d of %d redraws missed the Esc\n", missed, rounds);
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(nest.c_str());
}

// The text the clipboard holds, or "" (a thumbnail puts its drawing's path there).
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HGLOBAL data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

struct SecondEsc {
  HWND target;
  volatile LONG done = 0;
  volatile LONG pressed = 0;
};

// Presses Esc again after 20 s, should the first have been lost: the endless drawing would draw
// on for ever.
DWORD WINAPI PressEscAgainLater(LPVOID p) {
  auto* k = static_cast<SecondEsc*>(p);
  for (int i = 0; i < 400 && !InterlockedCompareExchange(&k->done, 0, 0); ++i) Sleep(50);
  if (InterlockedCompareExchange(&k->done, 0, 0)) return 0;
  InterlockedExchange(&k->pressed, 1);
  PostMessageA(k->target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  return 0;
}

// A shell request answered while other work ran waits to run behind it, and the user presses Esc
// once it is answered, for what it starts: the thumbnail of a drawing that draws as long as the
// user lets it. The work under way ends and the request is posted behind the key, which thus
// comes while no work runs. It stops the thumbnail's open all the same, and the file gets its
// icon's thumbnail; the key had gone to the main window, where it did nothing, and the thumbnail
// drew on until a second Esc.
TEST(NestedBlocks, AnEscAfterARequestsAnswerStopsItsWorkThatBeginsLater) {
  const std::string nest = vvtest::TempDir() + "vv_nested_kept_thumb.dxf";
  const std::string small = vvtest::TempDir() + "vv_nested_kept_small.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 12, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  DrawingApp* app = StartApp();
  ASSERT_NE(app, nullptr);
  CVLRView* view = vvtest::OpenPainted(app, small);
  ASSERT_NE(view, nullptr);
  CVLRDoc* doc = view->GetDocument();
  CMainFrame* frame = CMainFrame::TheMainFrame();
  ASSERT_NE(frame, nullptr);
  const HWND main = frame->m_hWnd;
  vvtest::Pump(50);

  // Work under way (the document at work, as while it opens): the request is answered and kept.
  HWND client = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(client, nullptr);
  const std::string command = "#THUMB#|" + nest;
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
  memcpy(GlobalLock(text), command.c_str(), command.size() + 1);
  GlobalUnlock(text);
  doc->BeginWork();
  ASSERT_TRUE(PostMessageA(main, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client),
                           PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(text))));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, main, WM_DDE_EXECUTE, WM_DDE_EXECUTE, PM_REMOVE));
  DispatchMessageA(&msg);
  MSG ack;
  ASSERT_TRUE(PeekMessageA(&ack, client, WM_DDE_ACK, WM_DDE_ACK, PM_REMOVE)) << "the request was not answered";
  UINT_PTR status = 0, data = 0;
  UnpackDDElParam(WM_DDE_ACK, ack.lParam, &status, &data);
  FreeDDElParam(WM_DDE_ACK, ack.lParam);
  GlobalFree(reinterpret_cast<HGLOBAL>(data));
  EXPECT_EQ(status & 0x8000, 0x8000u) << "the request was not taken";
  // The user's Esc, then the work's end, which posts the request behind it.
  PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  doc->EndWork();
  frame->ReleaseWaiting();

  SecondEsc again{main};
  HANDLE presser = CreateThread(nullptr, 0, PressEscAgainLater, &again, 0, nullptr);
  ASSERT_NE(presser, nullptr);
  // The program's own loop takes the queue until the thumbnail is on the clipboard.
  const DWORD start = GetTickCount();
  while (ClipboardText() != nest && GetTickCount() - start < 180000) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) app->PumpMessage();
    Sleep(5);
  }
  InterlockedExchange(&again.done, 1);
  WaitForSingleObject(presser, INFINITE);
  CloseHandle(presser);
  EXPECT_EQ(ClipboardText(), nest) << "no thumbnail";
  EXPECT_EQ(again.pressed, 0) << "the Esc was lost: the thumbnail stopped only at a second one";
  EXPECT_EQ(FindOpenDocument(nest.c_str()), nullptr) << "the thumbnail's document stayed open";
  DestroyWindow(client);
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(nest.c_str());
  DeleteFileA(small.c_str());
}

}  // namespace

