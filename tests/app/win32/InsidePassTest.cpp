// What reaches the program while a drawing is drawn or a list of files opens, under Wine, as the
// system hands it in: a paint that the question about a missing external reference lets through
// starts no second pass and the view shows the drawing once the pass is over; a shell request
// that comes inside a pass is answered at once and runs afterwards from its own copy, whatever
// its client does with its memory meanwhile; a shell list of files that cannot open past the
// images the imaging library holds gives one message, not one per file; a close, the session's end
// or a shell request for a drawing that comes during a long pass, sent or posted, is not carried
// out under the pass: the pass stops, and it runs once the pass has returned.
#include <windows.h>

#include <dde.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Helpers.h"
#include "MainFrm.h"
#include "Raster.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/NestedBlocksDrawing.h"
#include "tests/app/win32/DocAppFixture.h"
#include "tests/support/DxfFile.h"
#include "vector/Dwg.h"

namespace {

const char kMissingReference[] = "C:\\nowhere\\vv_inside_pass_reference.dwg";

// A release 12 drawing: a red diagonal, then an insertion of an external reference whose file is
// nowhere.
std::string WriteDrawingWithMissingReference(const char* name) {
  const std::string path = vvtest::TempDir() + name + std::to_string(GetCurrentProcessId()) + ".dxf";
  vvtest::DxfFile f(path);
  f.HeaderR12(100.0, 100.0).EndSection();
  f.Section("TABLES").g(0, "TABLE").g(2, "LAYER").g(70, 2);
  f.g(0, "LAYER").g(2, "0").g(70, 0).g(62, 7).g(6, "CONTINUOUS");
  f.g(0, "LAYER").g(2, "RED").g(70, 0).g(62, 1).g(6, "CONTINUOUS");
  f.g(0, "ENDTAB").EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(8, "0").g(2, "PLAN").g(70, 4).g(71, 0).Point(10, 0.0, 0.0).g(3, "PLAN").g(1, kMissingReference);
  f.g(0, "ENDBLK").g(8, "0").EndSection();
  f.Section("ENTITIES");
  f.Line(0.0, 0.0, 100.0, 100.0, "RED");
  f.g(0, "INSERT").g(8, "0").g(2, "PLAN").Point(10, 50.0, 50.0);
  f.EndSection();
  f.Close();
  return path;
}

// Every message box, recorded; while the question about a missing reference stands, the test's
// own turn (as the box's loop would hand in what comes meanwhile) runs once.
std::vector<std::string> g_boxes;
std::function<void()> g_whileAsked;
int BoxHook(LPCSTR text, UINT, UINT) {
  g_boxes.push_back(text ? text : "");
  if (g_boxes.back().find("X-Ref") != std::string::npos && g_whileAsked) {
    std::function<void()> turn;
    turn.swap(g_whileAsked);
    turn();
  }
  return IDOK;
}
int Asked() {
  int n = 0;
  for (const std::string& text : g_boxes) n += text.find("X-Ref") != std::string::npos;
  return n;
}

// The file dialog that follows the question: cancelled, as a user who has no such file would.
void CALLBACK CancelFileDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  if (!active || active == AfxGetMainWnd()->m_hWnd || !IsWindowVisible(active)) return;
  char kind[16] = "";
  GetClassNameA(active, kind, sizeof kind);
  if (std::string(kind) == "#32770") PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
}

class InsidePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_whileAsked = nullptr;
    AfxSetMessageBoxHook(&BoxHook);
    m_drawing = WriteDrawingWithMissingReference("vvinpass");
    m_app = new CTestDrawingApp;
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, m_cmdLine, SW_SHOWNORMAL));
    ASSERT_TRUE(m_app->InitInstance());
    m_timer = SetTimer(nullptr, 0, 40, &CancelFileDialog);
    m_view = vvtest::OpenPainted(m_app, m_drawing);
    ASSERT_NE(m_view, nullptr);
    m_doc = m_view->GetDocument();
    ASSERT_TRUE(m_doc->IsVector());
  }
  void TearDown() override {
    KillTimer(nullptr, m_timer);
    g_whileAsked = nullptr;
    if (m_app) vvtest::DestroyTestDocApp(m_app);
    DeleteFileA(m_drawing.c_str());
  }

  // A paint that draws the drawing again, from the file, and asks about the reference again.
  void PaintAskingAgain() {
    m_doc->m_pDwg->m_xrefPaths.RemoveAll();
    m_doc->m_pDwg->DiscardCachedBitmap(TRUE);
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }

  int RedPixels() {
    CRect client;
    m_view->GetClientRect(&client);
    HDC dc = GetDC(m_view->m_hWnd);
    int n = 0;
    for (int y = 0; y < client.bottom; y += 2)
      for (int x = 0; x < client.right; x += 2)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) == RGB(255, 0, 0)) ++n;
    ReleaseDC(m_view->m_hWnd, dc);
    return n;
  }

  char m_cmdLine[1] = {0};
  std::string m_drawing;
  CTestDocApp* m_app = nullptr;  // owned
  CVLRDoc* m_doc = nullptr;
  CVLRView* m_view = nullptr;
  UINT_PTR m_timer = 0;
};

// The program's host, counting the passes: each reads the settings first.
class PassCountingHost : public DwgHost {
 public:
  explicit PassCountingHost(DwgHost* inner) : inner_(inner) {}
  int passes = 0;
  DwgSettings Settings() override {
    ++passes;
    return inner_->Settings();
  }
  void SetProgress(int percent) override { inner_->SetProgress(percent); }
  void SetStatusText(const char* text) override { inner_->SetStatusText(text); }
  CString ProgramFile(const char* name) override { return inner_->ProgramFile(name); }
  CStringArray* FontSubstitutions() override { return inner_->FontSubstitutions(); }
  CString FormatNumber(double value) override { return inner_->FormatNumber(value); }
  bool StopRequested() override { return inner_->StopRequested(); }

 private:
  DwgHost* inner_;
};

// While the question about a missing reference stands, the view is uncovered and its paint is
// handed in by the question's loop. A second pass under the one that asks would ask the same
// question again (and reset the one drawing context under the pass that uses it); the paint shows
// what it can without one, and the view shows the drawing once the pass is over.
TEST_F(InsidePassTest, PaintWhileAMissingReferenceIsAskedForStartsNoSecondPass) {
  DwgHost* programs = GetDwgHost();
  ASSERT_NE(programs, nullptr);
  PassCountingHost host(programs);
  SetDwgHost(&host);
  bool painted = false;
  int passesWhileAsked = 0;
  g_whileAsked = [&] {
    ASSERT_TRUE(CDwg::IsBusy());
    const int before = host.passes;
    m_view->InvalidateRect(nullptr, TRUE);
    vvtest::Pump(150);
    RECT update;
    painted = !GetUpdateRect(m_view->m_hWnd, &update, FALSE);
    passesWhileAsked = host.passes - before;
  };
  g_boxes.clear();
  PaintAskingAgain();
  SetDwgHost(programs);
  EXPECT_TRUE(painted) << "the paint never reached the view while the question stood";
  EXPECT_EQ(passesWhileAsked, 0) << "the paint ran a second pass under the one that asked";
  EXPECT_EQ(Asked(), 1) << "a second pass asked again";
  EXPECT_TRUE(vvtest::PumpUntil([&] { return RedPixels() > 20; }, 60000)) << "the view lacks the drawing after the pass";
  EXPECT_FALSE(CDwg::IsBusy());
}

// A client of the shell's requests: a window of its own that posts an execute and waits for the
// answer a while, as the shell does; past that it frees its memory and goes on.
struct DdeClient {
  HWND window = nullptr;
  std::vector<std::pair<UINT_PTR, UINT_PTR>> acks;  // status, memory handed back

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DDE_ACK) {
      auto* self = reinterpret_cast<DdeClient*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
      UINT_PTR status = 0, memory = 0;
      UnpackDDElParam(WM_DDE_ACK, lParam, &status, &memory);
      FreeDDElParam(WM_DDE_ACK, lParam);
      if (self) self->acks.emplace_back(status, memory);
      // The protocol: the answer hands the memory back, and the client frees it.
      GlobalFree(reinterpret_cast<HGLOBAL>(memory));
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  DdeClient() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VvTestDdeClient";
    RegisterClassA(&wc);
    window = CreateWindowA("VvTestDdeClient", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~DdeClient() { DestroyWindow(window); }

  // Posts the command and waits up to timeoutMs for its answer; without one the client gives up
  // and frees the memory that held the command.
  void Execute(HWND server, const std::string& command, DWORD timeoutMs) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    memcpy(GlobalLock(memory), command.c_str(), command.size() + 1);
    GlobalUnlock(memory);
    const size_t before = acks.size();
    PostMessageA(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(memory));
    if (!vvtest::PumpUntil([&] { return acks.size() > before; }, timeoutMs)) {
      // Given up: the memory goes, and another request of the client's takes its place.
      GlobalFree(memory);
      HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 64);
      strcpy(static_cast<char*>(GlobalLock(other)), "#CLOSEFILE#");
      GlobalUnlock(other);
      m_others.push_back(other);
    }
  }
  std::vector<HGLOBAL> m_others;
};

// A shell request that comes while a pass asks about a missing reference waits until the pass is
// over; its client is answered at once and may free its memory, and the request still runs then,
// from the program's own copy of it.
TEST_F(InsidePassTest, ShellRequestThatComesInsideAPassRunsAfterItFromItsOwnCopy) {
  const std::string second = WriteDrawingWithMissingReference("vvinpass_second");
  m_app->m_pConfig->m_nXrefMissingWarning = 0;  // the second drawing asks nothing
  DdeClient client;
  HWND frame = AfxGetMainWnd()->m_hWnd;
  bool waited = false;
  g_whileAsked = [&] {
    client.Execute(frame, "#OPENFILE#|" + second, 30000);
    waited = FindOpenDocument(second.c_str()) == nullptr;
    m_app->m_pConfig->m_nXrefMissingWarning = 0;
  };
  m_app->m_pConfig->m_nXrefMissingWarning = 1;
  g_boxes.clear();
  PaintAskingAgain();
  EXPECT_EQ(Asked(), 1);
  EXPECT_TRUE(waited) << "the request ran inside the pass";
  ASSERT_EQ(client.acks.size(), 1u) << "the client was not answered while the pass ran";
  EXPECT_EQ(client.acks[0].first & 0x8000, 0x8000u) << "the request was not taken";
  EXPECT_TRUE(vvtest::PumpUntil([&] { return FindOpenDocument(second.c_str()) != nullptr; }, 60000))
      << "the request never ran";
  vvtest::Pump(100);
  EXPECT_EQ(client.acks.size(), 1u) << "the client was answered twice";
  for (HGLOBAL other : client.m_others) GlobalFree(other);
  DeleteFileA(second.c_str());
}

// The shell hands over a list of many pictures while the imaging library holds all the images it
// can: each open fails for the same reason, and the user hears it once, with how many files
// failed and the first of them, not in one box per file.
TEST_F(InsidePassTest, ShellListPastTheImagesTheLibraryHoldsGivesOneMessage) {
  const std::string picture = vvtest::WriteWhiteBmp("vv_inside_pass_small.bmp", 4, 2, 72);
  std::vector<std::unique_ptr<CRaster>> held;
  for (;;) {
    std::unique_ptr<CRaster> raster(new CRaster(picture.c_str()));
    if (raster->m_hImage < 0) break;
    held.push_back(std::move(raster));
    ASSERT_LE(held.size(), 4096u);
  }
  ASSERT_GE(held.size(), 1u);
  const int kNames = 30;
  std::string list = "#OPENFILE#|" + picture;
  for (int i = 1; i < kNames; ++i) list += ";" + picture;
  g_boxes.clear();
  GetVLRApp()->OnDDECommand(const_cast<LPSTR>(list.c_str()));
  // The list opens in steps after the request.
  EXPECT_TRUE(vvtest::PumpUntil([] { return !GetVLRApp()->IsShellListRunning(); }, 60000));
  vvtest::Pump(50);
  ASSERT_EQ(g_boxes.size(), 1u) << "the first: " << (g_boxes.empty() ? "" : g_boxes.front());
  EXPECT_NE(g_boxes[0].find(std::to_string(kNames)), std::string::npos) << g_boxes[0];
  EXPECT_NE(g_boxes[0].find(picture), std::string::npos) << g_boxes[0];
  EXPECT_NE(g_boxes[0].find("Too many images"), std::string::npos) << g_boxes[0];
  held.clear();
  // With room again, the same list opens without a word.
  g_boxes.clear();
  GetVLRApp()->OnDDECommand(const_cast<LPSTR>(("#OPENFILE#|" + picture).c_str()));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  DeleteFileA(picture.c_str());
}

// --- what comes while a long pass draws --------------------------------------------------------

// What the message asks, to be seen once the pass has returned.
enum class After {
  kClosed,   // the drawing's document is closed
  kEnded,    // the program's main window is gone, every document closed
  kOpened,   // the other drawing is open beside it
  kNothing,  // nothing: the drawing and its windows stay
};

enum class To { kFrame, kChild, kView, kDocumentArea };

struct PassMessage {
  const char* name;
  To to;
  UINT message;
  WPARAM wParam;        // for a destroy sent to the document area: the drawing's window
  const char* request;  // a shell request (WM_DDE_EXECUTE to the frame) instead, with the path after it
  After after;
};

// Each comes once sent from another thread (as the system and other programs send) and once posted.
const PassMessage kPassMessages[] = {
    {"SessionEnd", To::kFrame, WM_ENDSESSION, TRUE, nullptr, After::kEnded},
    {"CloseMain", To::kFrame, WM_CLOSE, 0, nullptr, After::kEnded},
    {"CloseChild", To::kChild, WM_CLOSE, 0, nullptr, After::kClosed},
    {"SystemCloseChild", To::kChild, WM_SYSCOMMAND, SC_CLOSE, nullptr, After::kClosed},
    {"DestroyChildInDocumentArea", To::kDocumentArea, WM_MDIDESTROY, 0, nullptr, After::kClosed},
    {"ShellCloseFile", To::kFrame, WM_DDE_EXECUTE, 0, "#CLOSEFILE#|", After::kClosed},
    {"ShellOpenFile", To::kFrame, WM_DDE_EXECUTE, 0, "#OPENFILE#|", After::kOpened},
    {"DestroyView", To::kView, WM_DESTROY, 0, nullptr, After::kNothing},
    {"DestroyChild", To::kChild, WM_DESTROY, 0, nullptr, After::kNothing},
};

struct PassCase {
  PassMessage message;
  bool sent;
};

std::vector<PassCase> PassCases() {
  std::vector<PassCase> cases;
  for (const PassMessage& m : kPassMessages)
    for (bool sent : {true, false}) cases.push_back({m, sent});
  return cases;
}

// Windows of the thread destroyed while a pass is on its stack.
int g_destroyedUnderPass = 0;
LRESULT CALLBACK CountDestroysUnderPass(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND && CDwg::IsBusy()) ++g_destroyedUnderPass;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The program's host, which hands the message in at the pass's first look at the queue once armed
// and then notes whether the pass was asked to stop. A message sent from another thread is
// waited for there, so that it reaches the program inside the pass, as it does when the system
// sends it at that moment.
class MessageInPassHost : public DwgHost {
 public:
  explicit MessageInPassHost(DwgHost* inner) : inner_(inner) {}
  std::function<void()> post;    // posts the message on the pass's thread
  std::function<void()> send;    // sends it, from another thread
  bool handedIn = false;
  bool stopAsked = false;
  int looksAfter = 0;

  DwgSettings Settings() override { return inner_->Settings(); }
  void SetProgress(int percent) override { inner_->SetProgress(percent); }
  void SetStatusText(const char* text) override { inner_->SetStatusText(text); }
  CString ProgramFile(const char* name) override { return inner_->ProgramFile(name); }
  CStringArray* FontSubstitutions() override { return inner_->FontSubstitutions(); }
  CString FormatNumber(double value) override { return inner_->FormatNumber(value); }
  bool StopRequested() override {
    if (!armed || handedIn || !CDwg::IsBusy()) return Noted(inner_->StopRequested());
    handedIn = true;
    if (post) post();
    if (!send) return Noted(inner_->StopRequested());
    bool stop = false;
    std::atomic<bool> done(false);
    std::thread sender([&] {
      send();
      done = true;
    });
    // The pass's own looks at the queue take the sent message in.
    while (!done) {
      stop = inner_->StopRequested() || stop;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
    }
    sender.join();
    return Noted(inner_->StopRequested() || stop);
  }
  bool OtherInputWaits(DWORD since) override { return Noted(inner_->OtherInputWaits(since)); }
  bool armed = false;

 private:
  bool Noted(bool stop) {
    if (handedIn) {
      ++looksAfter;
      stopAsked = stopAsked || stop;
    }
    return stop;
  }
  DwgHost* inner_;
};

class MessageDuringPassTest : public ::testing::TestWithParam<PassCase> {
 protected:
  void SetUp() override {
    const std::string stem = vvtest::TempDir() + "vv_pass_message_" + std::to_string(GetCurrentProcessId());
    m_drawing = stem + ".dxf";
    m_other = stem + "_other.dxf";
    // Blocks nested five deep, ten insertions a level, each drawn one by one: a pass of a
    // hundred thousand squares, long enough for several looks at the queue.
    ASSERT_TRUE(vvapptest::WriteNestedBlocks(m_drawing, 5, 10));
    ASSERT_TRUE(vvapptest::WriteNestedBlocks(m_other, 1, 4));
    m_app = new CTestDrawingApp;
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, m_cmdLine, SW_SHOWNORMAL));
    ASSERT_TRUE(m_app->InitInstance());
    m_view = vvtest::OpenPainted(m_app, m_drawing);
    ASSERT_NE(m_view, nullptr);
    ASSERT_TRUE(m_view->GetDocument()->IsVector());
    m_hook = SetWindowsHookExA(WH_CBT, &CountDestroysUnderPass, nullptr, GetCurrentThreadId());
    ASSERT_NE(m_hook, nullptr);
    g_destroyedUnderPass = 0;
  }
  void TearDown() override {
    if (m_hook) UnhookWindowsHookEx(m_hook);
    if (m_client) DestroyWindow(m_client);
    if (m_app) vvtest::DestroyTestDocApp(m_app);
    DeleteFileA(m_drawing.c_str());
    DeleteFileA(m_other.c_str());
  }

  // The shell's client window, answered with WM_DDE_ACK.
  static LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_DDE_ACK) return DefWindowProcA(hwnd, msg, wParam, lParam);
    UINT_PTR status = 0, memory = 0;
    UnpackDDElParam(WM_DDE_ACK, lParam, &status, &memory);
    FreeDDElParam(WM_DDE_ACK, lParam);
    GlobalFree(reinterpret_cast<HGLOBAL>(memory));
    s_acks.push_back(status);
    return 0;
  }
  HWND Client() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &ClientProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VvTestPassDdeClient";
    RegisterClassA(&wc);
    m_client = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return m_client;
  }

  char m_cmdLine[1] = {0};
  std::string m_drawing, m_other;
  CTestDocApp* m_app = nullptr;  // owned
  CVLRView* m_view = nullptr;
  HHOOK m_hook = nullptr;
  HWND m_client = nullptr;
  static std::vector<UINT_PTR> s_acks;
};
std::vector<UINT_PTR> MessageDuringPassTest::s_acks;

// The message comes during a redraw that takes a while. Nothing is destroyed while the pass is on
// the stack, and nothing has happened yet when it returns; a message that asks for something
// stops the pass, and what it asks is done once the pass has returned. The session's end (the
// system's WM_ENDSESSION after every program agreed) closed every document and destroyed the
// windows inside the pass, which then drew on into a deleted drawing.
TEST_P(MessageDuringPassTest, IsCarriedOutAfterThePassNotUnderIt) {
  const PassMessage& m = GetParam().message;
  CVLRDoc* doc = m_view->GetDocument();
  CMainFrame* mainFrame = static_cast<CMainFrame*>(m_app->m_pMainWnd);
  CFrameWnd* child = m_view->GetParentFrame();
  HWND target = m.to == To::kFrame ? mainFrame->m_hWnd
              : m.to == To::kChild ? child->m_hWnd
              : m.to == To::kView  ? m_view->m_hWnd
                                   : mainFrame->m_hWndMDIClient;
  WPARAM wParam = m.message == WM_MDIDESTROY ? reinterpret_cast<WPARAM>(child->m_hWnd) : m.wParam;
  LPARAM lParam = 0;
  s_acks.clear();
  if (m.request) {
    const std::string command = m.request + (m.after == After::kOpened ? m_other : m_drawing);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    memcpy(GlobalLock(memory), command.c_str(), command.size() + 1);
    GlobalUnlock(memory);
    wParam = reinterpret_cast<WPARAM>(Client());
    lParam = reinterpret_cast<LPARAM>(memory);
  }

  DwgHost* programs = GetDwgHost();
  ASSERT_NE(programs, nullptr);
  MessageInPassHost host(programs);
  if (GetParam().sent) {
    host.send = [=] {
      DWORD_PTR result;
      SendMessageTimeoutA(target, m.message, wParam, lParam, SMTO_NORMAL, 120000, &result);
    };
  } else {
    host.post = [=] { PostMessageA(target, m.message, wParam, lParam); };
  }
  SetDwgHost(&host);
  host.armed = true;
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  SetDwgHost(programs);
  ASSERT_TRUE(host.handedIn) << "the redraw ended before its first look at the queue";
  EXPECT_EQ(g_destroyedUnderPass, 0) << "windows destroyed under the pass";
  // Back from the pass, the drawing and its windows are as they were.
  ASSERT_TRUE(IsWindow(m_view->m_hWnd));
  EXPECT_EQ(FindOpenDocument(m_drawing.c_str()), doc);
  EXPECT_EQ(FindOpenDocument(m_other.c_str()), nullptr);
  if (m.request) {
    // The shell was answered under the pass, the request taken: the answer came, or waits in the
    // client's queue.
    MSG ack;
    while (s_acks.empty() && PeekMessageA(&ack, m_client, WM_DDE_ACK, WM_DDE_ACK, PM_REMOVE)) DispatchMessageA(&ack);
    ASSERT_EQ(s_acks.size(), 1u) << "the shell's request was not answered inside the pass";
    // The protocol posts an execute; Wine does not hand the answer's status back whole to the
    // sender of one that was sent, taken or not (that it was taken shows below).
    if (!GetParam().sent) {
      EXPECT_EQ(s_acks[0] & 0x8000, 0x8000u);
    }
  }
  EXPECT_EQ(host.stopAsked, m.after != After::kNothing) << host.looksAfter << " looks at the queue after it";

  switch (m.after) {
    case After::kClosed:
      EXPECT_TRUE(vvtest::PumpUntil([&] { return FindOpenDocument(m_drawing.c_str()) == nullptr; }, 60000));
      EXPECT_NE(m_app->m_pMainWnd, nullptr);
      break;
    case After::kEnded:
      EXPECT_TRUE(vvtest::PumpUntil([&] { return m_app->m_pMainWnd == nullptr; }, 60000));
      EXPECT_EQ(FindOpenDocument(m_drawing.c_str()), nullptr);
      break;
    case After::kOpened:
      EXPECT_TRUE(vvtest::PumpUntil([&] { return FindOpenDocument(m_other.c_str()) != nullptr; }, 60000));
      EXPECT_EQ(FindOpenDocument(m_drawing.c_str()), doc);
      break;
    case After::kNothing:
      vvtest::Pump(300);
      EXPECT_EQ(FindOpenDocument(m_drawing.c_str()), doc);
      EXPECT_TRUE(IsWindow(m_view->m_hWnd));
      break;
  }
  EXPECT_EQ(g_destroyedUnderPass, 0) << "windows destroyed under a later pass";
  EXPECT_FALSE(CDwg::IsBusy());
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageDuringPassTest, ::testing::ValuesIn(PassCases()),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                           return std::string(info.param.message.name) + (info.param.sent ? "Sent" : "Posted");
                         });

}  // namespace
