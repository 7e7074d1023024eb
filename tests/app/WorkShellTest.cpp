// What other programs and the user send the real Vellview.exe while a document is at work: a
// close, through the shell or straight to the drawing's own window (WM_CLOSE or the system close,
// as automation tools send them), that comes while an open asks its question about a side file,
// while a pass asks for a missing external reference or between printed pages waits until the
// work is over and then closes the document; the program goes on. A shortcut pressed while a
// large drawing opens does what it would have done after the open, Esc pressed after it or not.
// A click on the menu bar during an open stops it as Esc does, and the menu opens.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "PdfPrinter.h"
#include "ProgramDriver.h"
#include "TestData.h"
#include "cals/CalsResource.h"
#include "tests/support/DxfFile.h"

namespace {

const int kStatusBarProgress = 0x800D;  // the status bar's progress control
const UINT kCalsHeaderCommand = 32786;  // "&Tools/&CALS Header..."

// A client of the shell's requests: it posts an execute and does not wait for its answer, as a
// second program may talk to Vellview while the first one's request is still under way.
class ShellClient {
 public:
  ShellClient() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VvWorkShellClient";
    RegisterClassA(&wc);
    window_ = CreateWindowA("VvWorkShellClient", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ShellClient() { DestroyWindow(window_); }

  bool Connect(HWND main) {
    ATOM app = GlobalAddAtomA("Vellview"), topic = GlobalAddAtomA("System");
    DWORD_PTR result;
    SendMessageTimeoutA(main, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window_), MAKELPARAM(app, topic),
                        SMTO_NORMAL, 30000, &result);
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    return server_ != nullptr;
  }
  void Post(const std::string& command) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    memcpy(GlobalLock(h), command.c_str(), command.size() + 1);
    GlobalUnlock(h);
    PostMessageA(server_, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(window_),
                 PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(h)));
  }
  // Reads the answers until there are that many; false when they do not come in time.
  bool WaitAnswers(size_t count, DWORD ms = 30000) {
    const DWORD start = GetTickCount();
    while (answers_.size() < count) {
      if (GetTickCount() - start > ms) return false;
      ReadAnswers();
      Sleep(5);
    }
    return true;
  }
  // Takes the answers that have come.
  void ReadAnswers() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  const std::vector<bool>& Answers() const { return answers_; }

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ShellClient*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (msg != WM_DDE_ACK || !self) return DefWindowProcA(hWnd, msg, wParam, lParam);
    if (!self->server_) {
      self->server_ = reinterpret_cast<HWND>(wParam);
      GlobalDeleteAtom(LOWORD(lParam));
      GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    }
    UINT_PTR status = 0, data = 0;
    UnpackDDElParam(WM_DDE_ACK, lParam, &status, &data);
    FreeDDElParam(WM_DDE_ACK, lParam);
    GlobalFree(reinterpret_cast<HGLOBAL>(data));
    self->answers_.push_back((status & 0x8000) != 0);
    return 0;
  }

  HWND window_ = nullptr;
  HWND server_ = nullptr;
  std::vector<bool> answers_;
};

// The two ways another program closes a document's own window.
struct CloseRequest {
  const char* name;
  UINT message;
  WPARAM wParam;
};
const CloseRequest kCloses[] = {{"WM_CLOSE", WM_CLOSE, 0}, {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE}};

class WorkShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    QuickViewOff();
    folder_ = vvapptest::MakeTempFolder("vv_work_shell_test");
  }
  void TearDown() override {
    ProgramTest::TearDown();
    for (const std::string& f : files_) DeleteFileA(f.c_str());
  }
  std::string Keep(const std::string& path) {
    files_.push_back(path);
    return path;
  }
  bool WaitChildFrames(int count, DWORD ms = 60000) {
    for (const DWORD start = GetTickCount(); program_.ChildFrameCount() != count; Sleep(20)) {
      if (GetTickCount() - start > ms || !program_.Running()) return false;
    }
    return true;
  }
  // The close sent to the drawing's window as another program sends it: done when the program
  // has read it, which it does only in a loop that reads its queue (a box's, the page loop).
  void SendClose(HWND frame, const CloseRequest& close) {
    DWORD_PTR result;
    SendMessageTimeoutA(frame, close.message, close.wParam, 0, SMTO_NORMAL, 30000, &result);
  }

  // A red diagonal, then an insertion of an external reference whose file is nowhere: its first
  // pass asks for the reference.
  static bool WriteDrawingWithMissingReference(const std::string& path) {
    vvtest::DxfFile f(path);
    if (!f.IsOpen()) return false;
    f.HeaderR12(100.0, 100.0).EndSection();
    f.Section("TABLES").g(0, "TABLE").g(2, "LAYER").g(70, 2);
    f.g(0, "LAYER").g(2, "0").g(70, 0).g(62, 7).g(6, "CONTINUOUS");
    f.g(0, "LAYER").g(2, "RED").g(70, 0).g(62, 1).g(6, "CONTINUOUS");
    f.g(0, "ENDTAB").EndSection();
    f.Section("BLOCKS");
    f.g(0, "BLOCK").g(8, "0").g(2, "PLAN").g(70, 4).g(71, 0).Point(10, 0.0, 0.0).g(3, "PLAN");
    f.g(1, "C:\\nowhere\\vv_work_shell_reference.dwg");
    f.g(0, "ENDBLK").g(8, "0").EndSection();
    f.Section("ENTITIES");
    f.Line(0.0, 0.0, 100.0, 100.0, "RED");
    f.g(0, "INSERT").g(8, "0").g(2, "PLAN").Point(10, 50.0, 50.0);
    f.EndSection();
    f.Close();
    return true;
  }
  // Answers the missing-reference question and cancels the file dialog that follows it, as a
  // user who has no such file does.
  static void AnswerMissingReference(HWND question, const vvdrive::Program& program) {
    vvdrive::Press(question, IDOK);
    ASSERT_TRUE(vvdrive::WaitGone(question));
    HWND locate = program.Dialog("", 30000);
    ASSERT_NE(locate, nullptr) << "no file dialog after the question";
    vvdrive::Press(locate, IDCANCEL);
    ASSERT_TRUE(vvdrive::WaitGone(locate));
  }

  std::string folder_;
  std::vector<std::string> files_;
};

// The shell's "close all" that comes while the open of a drawing asks whether a side file found
// by its file name alone is the drawing's: it is answered at once and waits; the open ends as
// the answer says, and then every document closes. Carried out inside the question, it took the
// document being opened from under its open.
TEST_F(WorkShellTest, ShellCloseAllDuringTheSideFileQuestionWaitsForTheOpen) {
  const std::string redlines = vvapptest::MakeTempFolder("vv_work_shell_redlines");
  const std::string sheet = Keep(folder_ + "sheet.tif"), index = Keep(redlines + "VLRFile.idx");
  const std::string older = Keep(redlines + "VLR00A0.VLR");
  DeleteFileA(index.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(sheet, 64, 48, 255));
  ASSERT_TRUE(vvdrive::WriteBytes(older, vvdrive::SideFile("sheet.tif", 3)));
  Set("Config", "UseRedlineDir", "1");
  Set("Config", "RedlineDir", redlines.c_str());

  ASSERT_TRUE(program_.Start("/T"));
  ShellClient client;
  ASSERT_TRUE(client.Connect(program_.Main()));
  client.Post("#OPENFILE#|" + sheet);
  HWND question = program_.Message();
  ASSERT_NE(question, nullptr) << "the open asked nothing";
  ASSERT_NE(vvdrive::MessageText(question).find(older), std::string::npos) << vvdrive::MessageText(question);
  client.Post("#CLOSEFILE#");
  ASSERT_TRUE(client.WaitAnswers(1)) << "the close was not answered while the question stood";
  EXPECT_TRUE(client.Answers()[0]) << "the close was not taken";
  ASSERT_TRUE(program_.Running()) << "the close ran inside the open";
  EXPECT_TRUE(IsWindowVisible(question)) << "the close ended the question";
  vvdrive::Press(question, IDNO);
  ASSERT_TRUE(client.WaitAnswers(2)) << "the open did not end";
  EXPECT_TRUE(client.Answers()[1]) << "the open was not handled";
  EXPECT_TRUE(WaitChildFrames(0)) << "the close did not run after the open";
  EXPECT_TRUE(program_.Running());
  EXPECT_EQ(program_.Dialog("", 500), nullptr) << "a message after the close";
  RemoveDirectoryA(redlines.c_str());
}

// A close sent to the drawing's own window, and one to its view, while a pass asks for a missing
// external reference waits until the pass is over (the question answered, the file dialog after
// it cancelled), and then closes the document; carried out inside, it deleted the document or
// the view under the pass.
TEST_F(WorkShellTest, CloseToTheDrawingWindowOrItsViewDuringTheMissingReferenceQuestionWaitsForThePass) {
  const std::string drawing = Keep(folder_ + "plan with reference.dxf");
  ASSERT_TRUE(WriteDrawingWithMissingReference(drawing));
  // The drawing's window closed both ways, and its view closed: a view that goes takes its
  // document with it.
  const struct {
    const char* name;
    const CloseRequest& request;
    bool toView;
  } closes[] = {{"WM_CLOSE to the frame", kCloses[0], false},
                {"SC_CLOSE to the frame", kCloses[1], false},
                {"WM_CLOSE to the view", kCloses[0], true}};
  for (const auto& close : closes) {
    SCOPED_TRACE(close.name);
    ASSERT_TRUE(program_.Start("/T"));
    ShellClient client;
    ASSERT_TRUE(client.Connect(program_.Main()));
    client.Post("#OPENFILE#|" + drawing);
    HWND question = program_.Message(60000);
    ASSERT_NE(question, nullptr) << "the missing reference was not asked for";
    ASSERT_NE(vvdrive::MessageText(question).find("X-Ref"), std::string::npos) << vvdrive::MessageText(question);
    HWND frame = program_.FirstChildFrame();
    ASSERT_NE(frame, nullptr);
    HWND view = program_.ViewOf(frame);
    ASSERT_NE(view, nullptr);
    HWND target = close.toView ? view : frame;
    SendClose(target, close.request);
    ASSERT_TRUE(program_.Running()) << "the close ran inside the pass";
    EXPECT_TRUE(IsWindow(frame)) << "the close ran inside the pass";
    EXPECT_TRUE(IsWindow(view)) << "the close ran inside the pass";
    EXPECT_TRUE(IsWindowVisible(question)) << "the close ended the question";
    ASSERT_NO_FATAL_FAILURE(AnswerMissingReference(question, program_));
    for (const DWORD start = GetTickCount(); IsWindow(target) && GetTickCount() - start < 60000;) Sleep(20);
    EXPECT_FALSE(IsWindow(target)) << "the close did not run after the pass";
    if (!close.toView) {
      EXPECT_TRUE(WaitChildFrames(0)) << "the document stayed";
    }
    ASSERT_TRUE(program_.Running());
    EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "asked again after the close";
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
}

// A close sent to the drawing's own window while it prints (the job's loop reads the queue
// between pages) waits until the job is over: the job prints all its pages and the document then
// closes. Carried out between pages, it took the view from under the job.
TEST_F(WorkShellTest, CloseToTheChildFrameBetweenPrintedPagesWaitsForTheJob) {
  const std::string reason = vvtest::PdfPrinterSkipReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  // A strip of 76 by 760 millimetres, black, at true scale: several sheets side by side.
  const std::string strip = Keep(folder_ + "strip.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(strip, 3000, 300, 0));
  Set("PaperHead", "Use", "0");
  Set("PaperHead", "All", "1");
  Set("PaperHead", "Fit", "0");
  Set("PaperHead", "Scale1", "1");
  Set("PaperHead", "Scale2", "1");
  for (const CloseRequest& close : kCloses) {
    SCOPED_TRACE(close.name);
    ASSERT_TRUE(program_.Start(strip + ";/T"));
    ASSERT_TRUE(WaitChildFrames(1));
    HWND frame = program_.FirstChildFrame();
    const std::set<std::string> before = vvtest::ListPdfs();
    vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
    HWND options = program_.Dialog("Print");
    ASSERT_NE(options, nullptr) << "no print options";
    vvdrive::Press(options, IDOK);
    // The job's box shows from its first page to its last.
    HWND printing = nullptr;
    for (const DWORD start = GetTickCount(); !printing; Sleep(2)) {
      ASSERT_LT(GetTickCount() - start, 60000u) << "the job showed no box";
      printing = FindWindowA(nullptr, "Printing");
      if (printing && !IsWindowVisible(printing)) printing = nullptr;
    }
    SendClose(frame, close);
    ASSERT_TRUE(program_.Running()) << "the close ran inside the job";
    EXPECT_TRUE(IsWindow(printing)) << "the job was over before the close came: no test";
    const std::string pdf = vvtest::WaitForPdfTitled(before, "strip");
    EXPECT_FALSE(pdf.empty()) << "the job printed nothing";
    if (!pdf.empty()) {
      EXPECT_GE(vvtest::RenderPdf(pdf, 10).size(), 2u) << "the job lost pages";
      DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + pdf).c_str());
    }
    EXPECT_TRUE(WaitChildFrames(0)) << "the close did not run after the job";
    ASSERT_TRUE(program_.Running());
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
}

// WM_MDIDESTROY sent to the document area (the MDI client) for the drawing's window while its
// open asks a question (a missing external reference, a side file found by its name alone): the
// window stays and the question with it; once the open is over the drawing closes as a close
// does. Carried out at once, it destroyed the window and deleted the document under its open.
TEST_F(WorkShellTest, WindowDestroyToTheDocumentAreaDuringAnOpensQuestionWaitsForTheOpen) {
  const std::string redlines = vvapptest::MakeTempFolder("vv_work_shell_destroy_redlines");
  const std::string withReference = Keep(folder_ + "plan with reference.dxf");
  ASSERT_TRUE(WriteDrawingWithMissingReference(withReference));
  const std::string sheet = Keep(folder_ + "sheet.tif"), index = Keep(redlines + "VLRFile.idx");
  const std::string older = Keep(redlines + "VLR00A0.VLR");
  ASSERT_TRUE(vvapptest::WriteTiff(sheet, 64, 48, 255));
  const struct {
    const char* name;
    const std::string& drawing;
    bool sideFile;           // the side-file question, else the missing reference's
    const std::string mark;  // in the question's text
  } cases[] = {{"missing reference", withReference, false, "X-Ref"}, {"side file", sheet, true, older}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(index.c_str());
    ASSERT_TRUE(vvdrive::WriteBytes(older, vvdrive::SideFile("sheet.tif", 3)));
    Set("Config", "UseRedlineDir", c.sideFile ? "1" : "0");
    Set("Config", "RedlineDir", redlines.c_str());
    ASSERT_TRUE(program_.Start("/T"));
    ShellClient client;
    ASSERT_TRUE(client.Connect(program_.Main()));
    client.Post("#OPENFILE#|" + c.drawing);
    HWND question = program_.Message(60000);
    ASSERT_NE(question, nullptr) << "the open asked nothing";
    ASSERT_NE(vvdrive::MessageText(question).find(c.mark), std::string::npos) << vvdrive::MessageText(question);
    HWND frame = program_.FirstChildFrame();
    ASSERT_NE(frame, nullptr);
    DWORD_PTR result;
    SendMessageTimeoutA(program_.MdiClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0, SMTO_NORMAL,
                        30000, &result);
    ASSERT_TRUE(program_.Running()) << "the destroy ran inside the open";
    EXPECT_TRUE(IsWindow(frame)) << "the destroy ran inside the open";
    EXPECT_TRUE(IsWindowVisible(question)) << "the destroy ended the question";
    if (c.sideFile)
      vvdrive::Press(question, IDNO);
    else
      ASSERT_NO_FATAL_FAILURE(AnswerMissingReference(question, program_));
    EXPECT_TRUE(WaitChildFrames(0)) << "the drawing's window stayed after the open";
    ASSERT_TRUE(program_.Running());
    EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "a message after the close";
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
  RemoveDirectoryA(redlines.c_str());
}

// Two closes sent to the window of a drawing with changed annotations between its printed pages
// wait for the job and run one after the other: the save question comes once, and No closes the
// drawing. Released together, the second ran inside the first one's question: asked twice, one
// question inside the other, and the first then closed a deleted document.
TEST_F(WorkShellTest, TwoClosesBetweenPrintedPagesAskAboutChangedAnnotationsOnce) {
  const std::string reason = vvtest::PdfPrinterSkipReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  // A name without spaces: the print system names the PDF after it (see WaitForPdfTitled).
  const std::string strip = Keep(folder_ + "annotated_strip.tif");
  const std::string side = Keep(strip + ".VLR");
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(strip, 3000, 300, 0));
  Set("PaperHead", "Use", "0");
  Set("PaperHead", "All", "1");
  Set("PaperHead", "Fit", "0");
  Set("PaperHead", "Scale1", "1");
  Set("PaperHead", "Scale2", "1");
  ASSERT_TRUE(program_.Start(strip + ";/T"));
  ASSERT_TRUE(WaitChildFrames(1));
  HWND frame = program_.FirstChildFrame();
  HWND view = program_.ViewOf(frame);
  ASSERT_TRUE(vvdrive::WaitUntil([&] {
    RECT rc = {};
    return IsWindowVisible(frame) && GetClientRect(view, &rc) && rc.right > 16 && rc.bottom > 16;
  }));
  vvdrive::DrawAnnotationLine(program_.Main(), view);
  const std::set<std::string> before = vvtest::ListPdfs();
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr) << "no print options";
  vvdrive::Press(options, IDOK);
  HWND printing = nullptr;
  for (const DWORD start = GetTickCount(); !printing; Sleep(2)) {
    ASSERT_LT(GetTickCount() - start, 60000u) << "the job showed no box";
    printing = FindWindowA(nullptr, "Printing");
    if (printing && !IsWindowVisible(printing)) printing = nullptr;
  }
  SendClose(frame, kCloses[0]);
  SendClose(frame, kCloses[0]);
  ASSERT_TRUE(program_.Running()) << "a close ran inside the job";
  EXPECT_TRUE(IsWindow(printing)) << "the job was over before the closes came: no test";
  const std::string pdf = vvtest::WaitForPdfTitled(before, "annotated_strip");
  if (!pdf.empty()) DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + pdf).c_str());
  HWND question = program_.Message(60000);
  ASSERT_NE(question, nullptr) << "no question about the changed annotations";
  EXPECT_NE(vvdrive::MessageText(question).find("save changes?"), std::string::npos) << vvdrive::MessageText(question);
  vvdrive::Press(question, IDNO);
  EXPECT_TRUE(vvdrive::WaitGone(question));
  EXPECT_TRUE(WaitChildFrames(0)) << "the drawing stayed";
  ASSERT_TRUE(program_.Running());
  EXPECT_EQ(program_.Dialog("", 2000), nullptr) << "asked again";
  EXPECT_FALSE(vvdrive::Exists(side)) << "No saved the annotations";
  ASSERT_TRUE(program_.Running());
}

// The session's end (log-off, shutdown) with changed annotations asks as File/Exit asks, with
// the changed drawing brought in front of the one opened after it: Cancel answers that the
// session may not end and keeps the program and the drawing; No or Yes lets it end, and at the
// end the program closes, with its settings written (Yes saved the annotations, No did not). The
// program had no answer of its own: it let the session end without a word.
TEST_F(WorkShellTest, SessionEndWithChangedAnnotationsAsksAsTheExitDoes) {
  const std::string sheet = Keep(folder_ + "session sheet.tif");
  const std::string side = Keep(sheet + ".VLR");
  const std::string other = Keep(folder_ + "session other.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(sheet, 64, 48, 255));
  ASSERT_TRUE(vvapptest::WriteTiff(other, 64, 48, 255));
  const struct {
    const char* name;
    int button;
    bool ends;   // the session may end
    bool saved;  // the annotations are in their side file after
  } cases[] = {{"Cancel", IDCANCEL, false, false}, {"No", IDNO, true, false}, {"Yes", IDYES, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(side.c_str());
    DeleteFileA(Profile().c_str());
    QuickViewOff();
    ASSERT_TRUE(program_.Start(sheet + ";/T"));
    ASSERT_TRUE(WaitChildFrames(1));
    HWND frame = program_.FirstChildFrame();
    HWND view = program_.ViewOf(frame);
    ASSERT_TRUE(vvdrive::WaitUntil([&] {
      RECT rc = {};
      return IsWindowVisible(frame) && GetClientRect(view, &rc) && rc.right > 16 && rc.bottom > 16;
    }));
    vvdrive::DrawAnnotationLine(program_.Main(), view);
    ShellClient client;
    ASSERT_TRUE(client.Connect(program_.Main()));
    client.Post("#OPENFILE#|" + other);
    ASSERT_TRUE(client.WaitAnswers(1));
    ASSERT_TRUE(WaitChildFrames(2));
    // The system waits for the answer: it comes once the question is answered.
    HWND main = program_.Main();
    DWORD_PTR answer = 0xBAD;
    std::thread session([&] {
      SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 120000, &answer);
    });
    HWND question = program_.Message(60000);
    if (question) {
      EXPECT_NE(vvdrive::MessageText(question).find("save changes?"), std::string::npos)
          << vvdrive::MessageText(question);
      DWORD_PTR active = 0;
      SendMessageTimeoutA(program_.MdiClient(), WM_MDIGETACTIVE, 0, 0, SMTO_NORMAL, 30000, &active);
      EXPECT_EQ(reinterpret_cast<HWND>(active), frame) << "the question stands over the other drawing";
      vvdrive::Press(question, c.button);
    }
    session.join();
    ASSERT_NE(question, nullptr) << "the session's end asked nothing";
    EXPECT_EQ(answer, c.ends ? 1u : 0u);
    if (!c.ends) {
      EXPECT_TRUE(program_.Running());
      EXPECT_EQ(program_.ChildFrameCount(), 2) << "Cancel closed a drawing";
      EXPECT_FALSE(vvdrive::Exists(side)) << "Cancel saved the annotations";
      // Ended as a user ends it, without keeping the line.
      PostMessageA(main, WM_CLOSE, 0, 0);
      HWND exit = program_.Message(30000);
      ASSERT_NE(exit, nullptr);
      vvdrive::Press(exit, IDNO);
      EXPECT_TRUE(vvdrive::WaitUntil([this] { return !program_.Running(); }, 60000));
      program_.Kill();
      continue;
    }
    SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer);
    EXPECT_TRUE(vvdrive::WaitUntil([this] { return !program_.Running(); }, 60000)) << "the program did not end";
    EXPECT_EQ(program_.Dialog("", 500), nullptr) << "asked again at the end";
    EXPECT_EQ(vvdrive::Exists(side), c.saved);
    EXPECT_NE(GetPrivateProfileIntA("WindowPlacement", "ShowCmd", 0, Profile().c_str()), 0u)
        << "the settings were not written";
    program_.Kill();
  }
}

// A session's end or an exit that asked about changed annotations and then did not come (the
// system's WM_ENDSESSION with FALSE after the program agreed, a Cancel to the next drawing's
// question) leaves every drawing as it was: a No given to it saved nothing and let nothing go,
// and each changed drawing's next close asks again. The No marked the annotations unchanged: they
// stayed on screen, and the drawing later closed without a word.
TEST_F(WorkShellTest, SessionEndOrExitCalledOffAfterNoLeavesTheAnnotationsChanged) {
  const std::string drawings[] = {Keep(folder_ + "called off first.tif"), Keep(folder_ + "called off second.tif")};
  const std::string sides[] = {Keep(drawings[0] + ".VLR"), Keep(drawings[1] + ".VLR")};
  for (const std::string& d : drawings) ASSERT_TRUE(vvapptest::WriteTiff(d, 64, 48, 255));
  const struct {
    const char* name;
    bool session;  // the session's end, else the exit
    int changed;   // drawings with changed annotations (the first opened first); No to the first
                   // question, Cancel to a second
  } cases[] = {{"session: No, then called off", true, 1},
               {"session: No, then Cancel", true, 2},
               {"exit: No, then Cancel", false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& side : sides) DeleteFileA(side.c_str());
    ASSERT_TRUE(program_.Start(drawings[0] + ";/T"));
    ASSERT_TRUE(WaitChildFrames(1));
    HWND main = program_.Main();
    ShellClient client;
    ASSERT_TRUE(client.Connect(main));
    for (int i = 0; i < 2; ++i) {
      if (i == 1) {
        client.Post("#OPENFILE#|" + drawings[1]);
        ASSERT_TRUE(client.WaitAnswers(1));
        ASSERT_TRUE(WaitChildFrames(2));
      }
      if (i >= c.changed) continue;
      HWND frame = program_.FirstChildFrame(), view = program_.ViewOf(frame);
      ASSERT_TRUE(vvdrive::WaitUntil([&] {
        RECT rc = {};
        return IsWindowVisible(frame) && GetClientRect(view, &rc) && rc.right > 16 && rc.bottom > 16;
      }));
      vvdrive::DrawAnnotationLine(main, view);
    }
    DWORD_PTR answer = 0xBAD;
    std::thread session;
    if (c.session)
      session = std::thread([&] {
        SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 120000, &answer);
      });
    else
      PostMessageA(main, WM_CLOSE, 0, 0);
    for (int i = 0; i < c.changed; ++i) {
      HWND question = program_.Message(60000);
      EXPECT_NE(question, nullptr) << "question " << i + 1 << " did not come";
      if (!question) break;
      EXPECT_NE(vvdrive::MessageText(question).find("save changes?"), std::string::npos)
          << vvdrive::MessageText(question);
      vvdrive::Press(question, i == 0 ? IDNO : IDCANCEL);
      EXPECT_TRUE(vvdrive::WaitGone(question));
    }
    if (c.session) {
      session.join();
      EXPECT_EQ(answer, c.changed == 1 ? 1u : 0u);
      SendMessageTimeoutA(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer);
    }
    vvdrive::Settle(main);
    ASSERT_TRUE(program_.Running()) << "the program ended";
    ASSERT_EQ(program_.ChildFrameCount(), 2) << "a drawing was closed";
    // Each drawing closed through its own window: a changed one asks, with its name.
    for (int left = 2; left > 0; --left) {
      HWND frame = program_.FirstChildFrame();
      const std::string title = vvdrive::Text(frame);
      const bool changed = title == "called off first.tif" || (c.changed == 2 && title == "called off second.tif");
      PostMessageA(frame, WM_CLOSE, 0, 0);
      if (changed) {
        HWND question = program_.Message(30000);
        EXPECT_NE(question, nullptr) << title << " closed without asking about its changed annotations";
        if (question) {
          EXPECT_NE(vvdrive::MessageText(question).find(title), std::string::npos) << vvdrive::MessageText(question);
          vvdrive::Press(question, IDNO);
          EXPECT_TRUE(vvdrive::WaitGone(question));
        }
      }
      ASSERT_TRUE(WaitChildFrames(left - 1)) << title << " did not close";
    }
    EXPECT_EQ(program_.Dialog("", 500), nullptr) << "asked again";
    for (const std::string& side : sides) EXPECT_FALSE(vvdrive::Exists(side)) << side << " was written";
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
}

// The messages that only the system sends a window while it destroys it (WM_DESTROY, then
// WM_NCDESTROY), and a close sent to a window that is no document's and not the program's, as
// another program may send them to every window it finds: nothing of the program goes and no
// work is lost. The exit then asks about the changed annotations, and Yes saves them. A forged
// WM_DESTROY to the main window ended the program at once, without its question, and a forged
// WM_NCDESTROY freed a window's object under the live window.
TEST_F(WorkShellTest, DestroyAndCloseFromAnotherProgramToAnyWindowLoseNoWork) {
  const std::string sheet = Keep(folder_ + "forged sheet.tif"), side = Keep(sheet + ".VLR");
  ASSERT_TRUE(vvapptest::WriteTiff(sheet, 64, 48, 255));
  DeleteFileA(side.c_str());
  ASSERT_TRUE(program_.Start(sheet + ";/T"));
  ASSERT_TRUE(WaitChildFrames(1));
  HWND main = program_.Main(), frame = program_.FirstChildFrame(), view = program_.ViewOf(frame);
  ASSERT_TRUE(vvdrive::WaitUntil([&] {
    RECT rc = {};
    return IsWindowVisible(frame) && GetClientRect(view, &rc) && rc.right > 16 && rc.bottom > 16;
  }));
  vvdrive::DrawAnnotationLine(main, view);
  std::vector<HWND> windows{main};
  EnumChildWindows(
      main,
      [](HWND w, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  std::vector<std::string> classes;
  for (HWND w : windows) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    classes.push_back(name);
  }
  DWORD_PTR result;
  for (bool post : {false, true}) {
    for (HWND w : windows) {
      // A close to the main window or a drawing's is the user's or the system's close.
      const bool document = w == main || w == frame || IsChild(frame, w);
      const UINT messages[] = {WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
      for (UINT m : messages) {
        if (m == WM_CLOSE && document) continue;
        if (post)
          PostMessageA(w, m, 0, 0);
        else
          SendMessageTimeoutA(w, m, 0, 0, SMTO_NORMAL, 30000, &result);
        ASSERT_TRUE(program_.Running()) << "message " << m << " to window " << w;
      }
    }
    vvdrive::Settle(main);
  }
  ASSERT_TRUE(program_.Running());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(program_.ChildFrameCount(), 1) << "the drawing went";
  for (size_t i = 0; i < windows.size(); ++i)
    EXPECT_TRUE(IsWindow(windows[i])) << "the window of class " << classes[i] << " went";
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND question = program_.Message(30000);
  ASSERT_NE(question, nullptr) << "the exit did not ask about the changed annotations";
  EXPECT_NE(vvdrive::MessageText(question).find("save changes?"), std::string::npos)
      << vvdrive::MessageText(question);
  vvdrive::Press(question, IDYES);
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return !program_.Running(); }, 60000)) << "the program did not end";
  EXPECT_TRUE(vvdrive::Exists(side)) << "the annotations were not saved";
  program_.Kill();
}

// Keys as the keyboard gives them, to the window in front.
void Keys(const std::vector<std::pair<WORD, bool>>& keys) {
  for (const auto& key : keys) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key.first;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key.first, 0));
    in.ki.dwFlags = key.second ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
  }
}

// A shortcut pressed while a large drawing is read, Ctrl let go before the open is over, does
// what it does after the open: Ctrl+P shows the print options of the drawing, Ctrl+O the File
// Open dialog, Ctrl+F4 closes the drawing's window; Esc pressed after the shortcut stops the
// open, and the shortcut still does what it does then (Ctrl+O opens the dialog; Ctrl+P prints
// the drawing that was open before).
TEST_F(WorkShellTest, ShortcutPressedDuringAnOpenRunsAfterIt) {
  VV_REQUIRE_TESTDATA();
  const std::string big = vvapptest::ProgramDir() + "work_big.dxf";
  ASSERT_TRUE(vvdrive::Exists(big)) << big << " was not made by the build";
  const std::string small = Keep(folder_ + "small.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(small, 64, 48, 255));
  const struct {
    const char* name;
    WORD key;
    bool esc;
    // The dialog the shortcut shows; none: it closes the window active after the open.
    const char* dialog;
    int frames;  // the document windows once the open is over
  } cases[] = {{"Ctrl+P", 'P', false, "Print", 2},
               {"Ctrl+O", 'O', false, "Open", 2},
               {"Ctrl+P, then Esc", 'P', true, "Print", 1},
               {"Ctrl+O, then Esc", 'O', true, "Open", 1},
               {"Ctrl+F4", VK_F4, false, nullptr, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On a busy machine this program may wait its turn between seeing the open's progress and
    // handing over the keys, while the open ends: the keys then come after it and test nothing,
    // and the case is tried again.
    std::unique_ptr<ShellClient> shell;
    bool during = false;
    for (int attempt = 0; attempt < 4 && !during; ++attempt) {
      ASSERT_TRUE(program_.Start(small + ";/T"));
      ASSERT_TRUE(WaitChildFrames(1));
      HWND progress = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), kStatusBarProgress);
      ASSERT_NE(progress, nullptr);
      shell = std::make_unique<ShellClient>();
      ASSERT_TRUE(shell->Connect(program_.Main()));
      SetForegroundWindow(program_.Main());
      vvdrive::Settle(program_.Main());
      shell->Post("#OPENFILE#|" + big);
      for (const DWORD start = GetTickCount(); !IsWindowVisible(progress); Sleep(2))
        ASSERT_LT(GetTickCount() - start, 60000u) << "the open showed no progress";
      Keys({{VK_CONTROL, true}, {c.key, true}, {c.key, false}, {VK_CONTROL, false}});
      if (c.esc) Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
      during = IsWindowVisible(progress);
      if (!during) {
        shell.reset();
        program_.Kill();
      }
    }
    ASSERT_TRUE(during) << "the open was over before the keys came, four times over: no test";
    ShellClient& client = *shell;
    if (!c.dialog) {
      ASSERT_TRUE(client.WaitAnswers(1, 120000));
      EXPECT_TRUE(WaitChildFrames(c.frames)) << "the shortcut did nothing";
      char title[MAX_PATH] = "";
      GetWindowTextA(program_.FirstChildFrame(), title, sizeof title);
      EXPECT_EQ(std::string(title), "small.tif") << "the shortcut closed the other drawing";
      ASSERT_TRUE(program_.Close());
      program_.Kill();
      continue;
    }
    HWND dialog = program_.Dialog(c.dialog, 120000);
    ASSERT_NE(dialog, nullptr) << "the shortcut did nothing";
    // The shell's open is answered when it is over; a dialog shown inside it would hold that.
    EXPECT_TRUE(client.WaitAnswers(1, 10000)) << "the shortcut ran inside the open";
    EXPECT_TRUE(WaitChildFrames(c.frames)) << "the open did not end as it should";
    vvdrive::Press(dialog, IDCANCEL);
    ASSERT_TRUE(vvdrive::WaitGone(dialog));
    ASSERT_TRUE(client.WaitAnswers(1, 120000));
    EXPECT_EQ(program_.ChildFrameCount(), c.frames);
    EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "the shortcut ran twice";
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
}

// Keys typed into a modeless window of the program (the CALS header editor's folder field) while
// a large drawing sent by the shell opens are that window's: they come to the field, which keeps
// the keyboard when the open is over. Esc typed there is the editor's Close, a command: it waits
// until the next open is over. The shell's open and the new drawing's view took the keyboard to
// the main window, where the keys did nothing. (That the keys show while the drawing is still
// read is not checked: the read is too short on a loaded machine to tell.)
TEST_F(WorkShellTest, KeysTypedIntoTheCalsEditorDuringAnOpenReachIt) {
  VV_REQUIRE_TESTDATA();
  const std::string big = vvapptest::ProgramDir() + "work_big.dxf";
  ASSERT_TRUE(vvdrive::Exists(big)) << big << " was not made by the build";
  const std::string again = Keep(folder_ + "work big again.dxf");
  ASSERT_TRUE(CopyFileA(big.c_str(), again.c_str(), FALSE));
  const std::string small = Keep(folder_ + "small.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(small, 64, 48, 255));
  Set("Config", "CALSDir", "");
  ASSERT_TRUE(program_.Start(small + ";/T"));
  ASSERT_TRUE(WaitChildFrames(1));
  HWND main = program_.Main();
  HWND progress = GetDlgItem(GetDlgItem(main, vvdrive::kStatusBar), kStatusBarProgress);
  ASSERT_NE(progress, nullptr);
  vvdrive::Command(main, kCalsHeaderCommand);
  HWND editor = program_.Dialog("CALS Header");
  ASSERT_NE(editor, nullptr) << "the editor did not open";
  HWND field = GetDlgItem(editor, IDC_CALS_DIR);
  ASSERT_NE(field, nullptr);
  DWORD_PTR result;
  SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, 30000, &result);
  SetForegroundWindow(editor);
  SendMessageTimeoutA(editor, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE, SMTO_NORMAL, 30000, &result);
  const auto fieldHasTheKeyboard = [&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(editor, nullptr), &info) && info.hwndFocus == field &&
           GetForegroundWindow() == editor;
  };
  ASSERT_TRUE(vvdrive::WaitUntil(fieldHasTheKeyboard)) << "the folder field did not take the keyboard";
  ShellClient client;
  ASSERT_TRUE(client.Connect(main));
  // The shell's open is answered as soon as it is over, before anything that waited for it runs
  // (the progress bar stays a little longer, for the first picture). Whether the state came while
  // the open was still under way: the answer not yet come.
  const auto beforeTheAnswer = [&](size_t answers, const std::function<bool()>& state) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000; Sleep(5)) {
      client.ReadAnswers();
      if (client.Answers().size() >= answers) return false;
      if (state()) return true;
    }
    return false;
  };
  // The keys come once the drawing is read (its progress shows).
  const auto openInTheShell = [&](const std::string& drawing, const std::string& keys) {
    client.Post("#OPENFILE#|" + drawing);
    for (const DWORD start = GetTickCount(); !IsWindowVisible(progress) && GetTickCount() - start < 60000;)
      Sleep(2);
    if (!IsWindowVisible(progress)) return false;
    for (char c : keys) Keys({{static_cast<WORD>(c), true}, {static_cast<WORD>(c), false}});
    return true;
  };

  const std::string typed = "qzx";
  ASSERT_TRUE(openInTheShell(big, "QZX")) << "the open showed no progress";
  EXPECT_TRUE(fieldHasTheKeyboard()) << "the open took the keyboard from the editor";
  ASSERT_TRUE(client.WaitAnswers(1, 120000));
  EXPECT_TRUE(client.Answers()[0]) << "the open was not handled";
  EXPECT_TRUE(WaitChildFrames(2)) << "the open did not end";
  vvdrive::Settle(main);
  EXPECT_TRUE(fieldHasTheKeyboard()) << "the opened drawing took the keyboard from the editor";
  EXPECT_EQ(vvdrive::WaitValue([&] { return vvdrive::Text(field); }, typed), typed) << "keys were lost";

  ASSERT_TRUE(openInTheShell(again, "\x1b")) << "the second open showed no progress";
  EXPECT_FALSE(beforeTheAnswer(2, [&] {
    if (IsWindowVisible(editor)) return false;
    // Closed once the open was over, the answer is on its way already.
    client.ReadAnswers();
    return client.Answers().size() < 2;
  })) << "the editor closed inside the open";
  ASSERT_TRUE(client.WaitAnswers(2, 120000));
  EXPECT_TRUE(client.Answers()[1]) << "the second open was not handled";
  EXPECT_TRUE(WaitChildFrames(3)) << "Esc to the editor stopped the open";
  EXPECT_TRUE(vvdrive::WaitGone(editor)) << "Esc to the editor was lost";
}

// An open stopped with Esc leaves the main window's title as the drawing in front gives it: the
// program's name and the drawing's, once. It read "Vellora - small.tif - [small.tif]": the frame's
// text was set for no maximised window while the stopped one went, and the system added the
// maximised drawing's title to it.
TEST_F(WorkShellTest, OpenStoppedWithEscLeavesTheTitleOfTheDrawingInFront) {
  VV_REQUIRE_TESTDATA();
  const std::string big = vvapptest::ProgramDir() + "work_big.dxf";
  ASSERT_TRUE(vvdrive::Exists(big)) << big << " was not made by the build";
  const std::string small = Keep(folder_ + "small.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(small, 64, 48, 255));
  ASSERT_TRUE(program_.Start(small + ";/T"));
  ASSERT_TRUE(WaitChildFrames(1));
  HWND main = program_.Main();
  const std::string shown = vvdrive::WaitValue([&] { return vvdrive::Text(main); }, std::string("Vellora - [small.tif]"));
  ASSERT_EQ(shown, "Vellora - [small.tif]") << "the drawing did not open maximised";
  HWND progress = GetDlgItem(GetDlgItem(main, vvdrive::kStatusBar), kStatusBarProgress);
  ASSERT_NE(progress, nullptr);
  ShellClient client;
  ASSERT_TRUE(client.Connect(main));
  SetForegroundWindow(main);
  vvdrive::Settle(main);
  client.Post("#OPENFILE#|" + big);
  for (const DWORD start = GetTickCount(); !IsWindowVisible(progress); Sleep(2))
    ASSERT_LT(GetTickCount() - start, 60000u) << "the open showed no progress";
  Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}});
  ASSERT_TRUE(client.WaitAnswers(1, 120000));
  ASSERT_TRUE(WaitChildFrames(1)) << "the open was not stopped";
  vvdrive::Settle(main);
  EXPECT_EQ(vvdrive::Text(main), "Vellora - [small.tif]");
}

struct MenuArgs {
  DWORD pid;
  bool found;
};

BOOL CALLBACK FindShownMenu(HWND hWnd, LPARAM lParam) {
  MenuArgs* args = reinterpret_cast<MenuArgs*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  char klass[16] = "";
  GetClassNameA(hWnd, klass, sizeof klass);
  if (pid != args->pid || !IsWindowVisible(hWnd) || std::string(klass) != "#32768") return TRUE;
  args->found = true;
  return FALSE;
}

// A menu of the process drops down: its popup window shows.
bool MenuShown(DWORD pid) {
  MenuArgs args = {pid, false};
  EnumWindows(&FindShownMenu, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

// A press and release of the left button at a place of the screen, as the mouse gives them.
void ClickAt(POINT at) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(at.x, 65535, w > 1 ? w - 1 : 1);
    i.mi.dy = MulDiv(at.y, 65535, h > 1 ? h - 1 : 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInput(3, in, sizeof in[0]);
}

// A click on the menu bar of the main window (its first menu after the maximised drawing's
// window menu) while a drawing opens whose open would not end for hours (a nest of blocks eight
// levels of ten deep, measured by walking a hundred million insertions): the open's passes stop
// as Esc stops them, the drawing (read whole) stays, fitted to what was found, and the menu drops
// down; a click that comes while the file is still read waits for the read, and the drawing stays
// as well.
// The menu waited until the open was over, however long it took. Opened by the shell's request
// and from File Open.
TEST_F(WorkShellTest, MenuClickedDuringAnOpenStopsItAndTheMenuDropsDown) {
  const std::string nest = Keep(folder_ + "menu_nest.dxf");
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 8, 10));
  const std::string small = Keep(folder_ + "small.tif");
  ASSERT_TRUE(vvapptest::WriteTiff(small, 64, 48, 255));
  const struct {
    const char* name;
    bool shell;
  } cases[] = {{"the shell's request", true}, {"File Open", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(program_.Start(small + ";/T"));
    ASSERT_TRUE(WaitChildFrames(1));
    HWND main = program_.Main();
    HWND progress = GetDlgItem(GetDlgItem(main, vvdrive::kStatusBar), kStatusBarProgress);
    ASSERT_NE(progress, nullptr);
    SetForegroundWindow(main);
    vvdrive::Settle(main);
    ShellClient client;
    if (c.shell) {
      ASSERT_TRUE(client.Connect(main));
      client.Post("#OPENFILE#|" + nest);
    } else {
      vvdrive::Command(main, vvdrive::kFileOpen);
      HWND open = program_.Dialog("Open");
      ASSERT_NE(open, nullptr) << "no File Open dialog";
      ASSERT_TRUE(vvdrive::ChooseFile(open, nest));
    }
    // Clicked while the file is read or while the passes measure it: a click during the read
    // waits for its end and stops the passes.
    for (const DWORD start = GetTickCount(); !IsWindowVisible(progress); Sleep(2))
      ASSERT_LT(GetTickCount() - start, 120000u) << "the open showed no progress";
    ASSERT_FALSE(MenuShown(program_.Pid()));
    POINT bar = {0, 0};
    ClientToScreen(main, &bar);
    bar.x += GetSystemMetrics(SM_CXSIZE) + 16;
    bar.y -= GetSystemMetrics(SM_CYMENU) / 2;
    ClickAt(bar);
    EXPECT_TRUE(vvdrive::WaitUntil([&] { return MenuShown(program_.Pid()); }, 120000))
        << "the menu did not drop down during the open";
    EXPECT_EQ(program_.ChildFrameCount(), 2) << "the drawing read whole was not kept";
    // The drawing's first paint draws it from the drawing under the menu (for hours), until a
    // key or a press that comes after it began: its first Esc may stop that paint, and the next
    // is the menu's, which closes it.
    Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}, {VK_ESCAPE, true}, {VK_ESCAPE, false}});
    EXPECT_TRUE(vvdrive::WaitUntil([&] { return !MenuShown(program_.Pid()); }, 60000)) << "the menu stayed";
    EXPECT_EQ(program_.ChildFrameCount(), 2);
    ASSERT_TRUE(program_.Close(120000)) << "the program did not close";
    program_.Kill();
  }
}

}  // namespace
