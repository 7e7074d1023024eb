// The shell's DDE commands as the shell sends them: a client window talks to the real
// Vellview.exe on the "System" topic and checks the answers, the documents' windows, the main
// window's state and the clipboard.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DxfFile.h"
#include "ProgramDriver.h"

namespace {

// The program's answers, each taken to the command it answers by the memory that held the
// command (the answer hands it back): an answer that comes late, after its test gave up waiting,
// is not taken for the answer to a later command.
struct ClientLog {
  HWND server = nullptr;
  int initiateAcks = 0;
  std::set<UINT_PTR> unanswered;          // the memory of each command posted and not yet answered
  std::map<UINT_PTR, UINT_PTR> answered;  // a command's memory: the answer's status
};
ClientLog g_log;

LRESULT CALLBACK ClientProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DDE_ACK) {
    if (!g_log.server) {
      g_log.server = reinterpret_cast<HWND>(wParam);
      GlobalDeleteAtom(LOWORD(lParam));
      GlobalDeleteAtom(HIWORD(lParam));
      ++g_log.initiateAcks;
    } else {
      UINT_PTR status = 0, data = 0;
      UnpackDDElParam(WM_DDE_ACK, lParam, &status, &data);
      FreeDDElParam(WM_DDE_ACK, lParam);
      GlobalFree(reinterpret_cast<HGLOBAL>(data));
      g_log.unanswered.erase(data);
      g_log.answered[data] = status;
    }
    return 0;
  }
  return DefWindowProcA(hWnd, msg, wParam, lParam);
}

bool PumpUntil(bool (*done)(), DWORD ms) {
  DWORD start = GetTickCount();
  MSG m;
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(5);
  }
  return true;
}

class DdeShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = vvapptest::MakeTempFolder("vv_dde_test");
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"}) vvapptest::WriteTiff(folder_ + name, 16, 8, 100);
    // Files that open nothing must not wait on a message box of the quick viewer.
    std::string ini = vvapptest::ProfilePath("Vellview");
    WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());

    std::string exe = vvapptest::ProgramDir() + "..\\..\\app\\Vellview.exe";
    std::string cmd = "\"" + exe + "\" /T";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_));

    WNDCLASSA wc = {};
    wc.lpfnWndProc = &ClientProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VVShellDdeClient";
    RegisterClassA(&wc);
    client_ = CreateWindowA("VVShellDdeClient", "client", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    // The program answers once its main frame stands.
    DWORD start = GetTickCount();
    while (!g_log.server && GetTickCount() - start < kWaitMs) {
      ATOM app = GlobalAddAtomA("Vellview");
      ATOM topic = GlobalAddAtomA("System");
      DWORD_PTR result;
      SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client_), MAKELPARAM(app, topic),
                          SMTO_ABORTIFHUNG, 2000, &result);
      GlobalDeleteAtom(app);
      GlobalDeleteAtom(topic);
      if (!g_log.server) Sleep(200);
    }
  }
  static void TearDownTestSuite() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    DestroyWindow(client_);
  }
  // Each test starts from the state the one before should have left, whatever it left: a test
  // that gave up waiting for an answer, or failed with a message box standing or documents open,
  // fails alone, and the tests after it do not read its late answers as theirs.
  void SetUp() override {
    ASSERT_NE(g_log.server, nullptr) << "Vellview.exe did not answer on the System topic";
    ASSERT_TRUE(Reset()) << "the program did not come back to no command waiting, no message and no document; "
                         << g_log.unanswered.size() << " commands unanswered, documents: " << Documents().size();
  }

  // How long a command may take to be answered, or a state to be reached, on a loaded machine:
  // a print of a raster through the print system took over 30 s beside 40 busy processes.
  static constexpr DWORD kWaitMs = 180000;

  // Posts the command; its memory, by which its answer is known.
  static UINT_PTR Post(const std::string& command) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    memcpy(GlobalLock(h), command.c_str(), command.size() + 1);
    GlobalUnlock(h);
    const UINT_PTR key = reinterpret_cast<UINT_PTR>(h);
    // The memory of a command answered long ago may come again.
    g_log.answered.erase(key);
    g_log.unanswered.insert(key);
    EXPECT_TRUE(PostMessageA(g_log.server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client_),
                             PackDDElParam(WM_DDE_EXECUTE, 0, key)));
    return key;
  }
  static bool IsAnswered(UINT_PTR key) { return g_log.answered.count(key) != 0; }
  // True when the program handled the command it answered.
  static bool Handled(UINT_PTR key) { return IsAnswered(key) && (g_log.answered[key] & 0x8000) != 0; }

  // Posts the command and waits for its answer; true when the program handled it.
  static bool Execute(const std::string& command, DWORD ms = kWaitMs) {
    static UINT_PTR key;
    key = Post(command);
    EXPECT_TRUE(PumpUntil([] { return IsAnswered(key); }, ms)) << "not answered: " << command.substr(0, 200);
    return Handled(key);
  }

  // Answers a message box of the program as a user who did not ask for it would (OK, or No to a
  // question); whether one stood.
  static bool DismissBox() {
    HWND box = Box(0);
    if (!box) return false;
    vvdrive::Press(box, GetDlgItem(box, IDOK) ? IDOK : GetDlgItem(box, IDNO) ? IDNO : IDCANCEL);
    vvdrive::WaitGone(box);
    return true;
  }
  // Waits until every command is answered, with every message box answered and every document
  // closed; whether the program came back so.
  static bool Reset() {
    if (!PumpUntil([] { return !DismissBox() && g_log.unanswered.empty(); }, kWaitMs)) return false;
    if (Documents().empty()) return true;
    Post("#CLOSEFILE#");
    return PumpUntil([] { return !DismissBox() && g_log.unanswered.empty() && Documents().empty(); }, kWaitMs);
  }

  // The titles of the document windows, sorted.
  static std::vector<std::string> Documents() {
    std::vector<std::string> titles;
    HWND mdi = FindWindowExA(g_log.server, nullptr, "MDICLIENT", nullptr);
    for (HWND w = GetWindow(mdi, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char title[MAX_PATH] = "";
      GetWindowTextA(w, title, sizeof title);
      titles.push_back(title);
    }
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  // A list opens in steps after its request was answered: waits until the documents are these.
  static bool WaitDocuments(const std::vector<std::string>& expected, DWORD ms = kWaitMs) {
    static const std::vector<std::string>* wanted;
    wanted = &expected;
    return PumpUntil([] { return Documents() == *wanted; }, ms);
  }
  // The documents shown: the window of a document still opening is hidden until it is ready.
  static int DocumentCount() {
    int n = 0;
    HWND mdi = FindWindowExA(g_log.server, nullptr, "MDICLIENT", nullptr);
    for (HWND w = GetWindow(mdi, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) n += IsWindowVisible(w) != FALSE;
    return n;
  }
  // A message box of the program, or null when none shows in time.
  static HWND Box(DWORD ms) { return vvdrive::WaitWindow(process_.dwProcessId, "", false, ms); }
  // Closes every document and waits until the program has.
  static void CloseAll() {
    EXPECT_TRUE(Execute("#CLOSEFILE#"));
    EXPECT_TRUE(WaitDocuments({}));
  }

  static std::string folder_;
  static PROCESS_INFORMATION process_;
  static HWND client_;
};

std::string DdeShellTest::folder_;
PROCESS_INFORMATION DdeShellTest::process_ = {};
HWND DdeShellTest::client_ = nullptr;

using Titles = std::vector<std::string>;

TEST_F(DdeShellTest, OpenFileWorksOffItsListAndCloseFileClosesOneOrAll) {
  EXPECT_TRUE(Execute("#OPENFILE#|" + folder_ + "a.tif;" + folder_ + "b.tif;" + folder_ + "c.tif"));
  EXPECT_TRUE(WaitDocuments({"a.tif", "b.tif", "c.tif"})) << Documents().size();

  // The path compares without regard to case.
  std::string upper = folder_ + "B.TIF";
  EXPECT_TRUE(Execute("#CLOSEFILE#|" + upper));
  EXPECT_TRUE(WaitDocuments(Titles{"a.tif", "c.tif"})) << Documents().size();
  EXPECT_TRUE(Execute("#CLOSEFILE#|" + folder_ + "not-open.tif"));
  EXPECT_TRUE(WaitDocuments(Titles{"a.tif", "c.tif"})) << Documents().size();
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
  EXPECT_TRUE(WaitDocuments(Titles{})) << Documents().size();

  // A first file that opens nothing does not strand the rest of the list; the list's end says
  // which name was no file.
  EXPECT_TRUE(Execute("#OPENFILE#|" + folder_ + "missing.tif;" + folder_ + "b.tif;;" + folder_ + "d.tif"));
  EXPECT_TRUE(WaitDocuments({"b.tif", "d.tif"})) << Documents().size();
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "the name of no file was not told";
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_NE(text.find(": 1."), std::string::npos) << text;
  EXPECT_NE(text.find(folder_ + "missing.tif"), std::string::npos) << text;
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
}

// Files of the list that are open already are brought forward and the list goes on past them.
TEST_F(DdeShellTest, OpenFileGoesOnPastFilesAlreadyOpen) {
  EXPECT_TRUE(Execute("#OPENFILE#|" + folder_ + "a.tif;" + folder_ + "b.tif"));
  EXPECT_TRUE(WaitDocuments({"a.tif", "b.tif"})) << Documents().size();
  EXPECT_TRUE(Execute("#OPENFILE#|" + folder_ + "c.tif;" + folder_ + "a.tif;" + folder_ + "b.tif;" + folder_ +
                      "d.tif"));
  EXPECT_TRUE(WaitDocuments({"a.tif", "b.tif", "c.tif", "d.tif"})) << Documents().size();
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
}

TEST_F(DdeShellTest, CommandsTooShortForTheirFieldsAreRefused) {
  for (const char* command : {"#THUMB#", "#OPENFILE#", "#PRINT#", "#SLEEP#"}) {
    EXPECT_FALSE(Execute(command)) << command;
  }
  EXPECT_FALSE(Execute("#NOSUCHCOMMAND#|x"));
  // Still serving.
  EXPECT_TRUE(Execute("#OPENFILE#|" + folder_ + "a.tif"));
  EXPECT_TRUE(WaitDocuments(Titles{"a.tif"})) << Documents().size();
  EXPECT_TRUE(Execute("#PRINT#|" + folder_ + "a.tif;0"));
  EXPECT_TRUE(Execute("#PRINT#|" + folder_ + "nothing-open.tif;2;1;1;1;1;text"));
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
}

TEST_F(DdeShellTest, WindowCommandsMoveTheMainWindowAndFallThrough) {
  EXPECT_FALSE(Execute("#MAXIMIZEWINDOW#"));
  EXPECT_TRUE(IsZoomed(g_log.server));
  EXPECT_FALSE(Execute("#MINIMIZEWINDOW#"));
  EXPECT_TRUE(IsIconic(g_log.server));
  EXPECT_FALSE(Execute("#RESTOREWINDOW#"));
  EXPECT_FALSE(IsIconic(g_log.server));
  EXPECT_TRUE(IsWindowVisible(g_log.server));
}

// A sleep holds the program for its time, yet answers the shell meanwhile: the sleep itself is
// answered as it begins (with the framework's answer, as a command that falls through), and a
// request that comes while it lasts is answered at once and carried out once the time is up. Both
// were answered only after the sleep, and the shell gives up on an answer after some seconds.
TEST_F(DdeShellTest, SleepHoldsTheProgramForItsTimeAndAnswersMeanwhile) {
  ASSERT_FALSE(Execute("#RESTOREWINDOW#"));
  ASSERT_FALSE(IsZoomed(g_log.server));
  const DWORD start = GetTickCount();
  static UINT_PTR sleep, maximise;
  sleep = Post("#SLEEP#|6000|and more");
  maximise = Post("#MAXIMIZEWINDOW#");
  // The answers come while the window has not moved: the sleep still holds the request.
  ASSERT_TRUE(PumpUntil([] { return IsAnswered(sleep) || IsZoomed(g_log.server); }, kWaitMs));
  EXPECT_TRUE(IsAnswered(sleep)) << "the sleep was answered only once it was over";
  EXPECT_FALSE(Handled(sleep));
  ASSERT_TRUE(PumpUntil([] { return IsAnswered(maximise) || IsZoomed(g_log.server); }, kWaitMs));
  EXPECT_TRUE(IsAnswered(maximise)) << "a request during the sleep was answered only once it had run";
  // Carried out once the time is up, and not before.
  EXPECT_TRUE(PumpUntil([] { return IsZoomed(g_log.server) != FALSE; }, kWaitMs));
  EXPECT_GE(GetTickCount() - start, 6000u) << "the request ran before the sleep was over";
  EXPECT_TRUE(PumpUntil([] { return IsAnswered(maximise); }, kWaitMs));
  EXPECT_FALSE(Execute("#RESTOREWINDOW#"));
}

TEST_F(DdeShellTest, ThumbOfAFileNoDocumentTakesIsItsShellIcon) {
  // A folder opens as no document.
  std::string path = folder_.substr(0, folder_.size() - 1);
  EXPECT_TRUE(Execute("#THUMB#|" + path));
  ASSERT_TRUE(OpenClipboard(client_));
  HBITMAP bmp = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bmp, nullptr);
  BITMAP bm = {};
  GetObjectA(bmp, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 128);
  EXPECT_EQ(bm.bmHeight, 128);
  HGLOBAL text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), path);
  GlobalUnlock(text);
  // The program need not serve the clipboard any longer.
  EmptyClipboard();
  CloseClipboard();
  // A file a document takes is opened and closed again.
  EXPECT_TRUE(Execute("#THUMB#|" + folder_ + "a.tif"));
  EXPECT_TRUE(WaitDocuments(Titles{})) << Documents().size();
}

// The clipboard's thumbnail: the bitmap's pixels, top row first, and the text beside it.
struct Thumb {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::string text;
};

Thumb TakeThumb(HWND client) {
  Thumb t;
  if (!OpenClipboard(client)) return t;
  if (HBITMAP bmp = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
    BITMAP bm = {};
    GetObjectA(bmp, sizeof bm, &bm);
    t.width = bm.bmWidth;
    t.height = bm.bmHeight;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = t.width;
    info.bmiHeader.biHeight = -t.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    t.pixels.resize(size_t(t.width) * size_t(t.height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bmp, 0, UINT(t.height), t.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
  }
  if (HGLOBAL text = GetClipboardData(CF_TEXT)) {
    t.text = static_cast<const char*>(GlobalLock(text));
    GlobalUnlock(text);
  }
  EmptyClipboard();
  CloseClipboard();
  return t;
}

// The thumbnail of a document the user has open leaves it open and as it was: no question about
// its unsaved annotations comes, they are still there to be saved, and the thumbnail is the one
// the file gets while it is not open.
TEST_F(DdeShellTest, ThumbOfAnOpenDocumentLeavesItOpenWithItsAnnotations) {
  const std::string path = folder_ + "a.tif", side = path + ".VLR";
  DeleteFileA(side.c_str());
  EXPECT_TRUE(Execute("#THUMB#|" + path));
  const Thumb closed = TakeThumb(client_);
  ASSERT_EQ(closed.width, 128);
  ASSERT_EQ(closed.height, 128);
  EXPECT_EQ(closed.text, path);
  EXPECT_TRUE(WaitDocuments(Titles{})) << Documents().size();

  EXPECT_TRUE(Execute("#OPENFILE#|" + path));
  ASSERT_TRUE(WaitDocuments(Titles{"a.tif"})) << Documents().size();
  HWND mdi = FindWindowExA(g_log.server, nullptr, "MDICLIENT", nullptr);
  HWND view = GetWindow(GetWindow(mdi, GW_CHILD), GW_CHILD);
  ASSERT_NE(view, nullptr);
  vvdrive::DrawAnnotationLine(g_log.server, view);

  // A question about the annotations would hold the answer back: it is answered No here, as a
  // user who did not ask for it would, so that the program serves the tests after this one.
  static UINT_PTR thumb;
  thumb = Post("#THUMB#|" + path);
  EXPECT_TRUE(PumpUntil([] { return IsAnswered(thumb) || Box(0) != nullptr; }, kWaitMs)) << "not answered";
  if (HWND question = Box(0)) {
    ADD_FAILURE() << "a question came: " << vvdrive::MessageText(question);
    vvdrive::Press(question, IDNO);
    vvdrive::WaitGone(question);
    PumpUntil([] { return IsAnswered(thumb); }, kWaitMs);
  }
  const bool answered = Handled(thumb);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(WaitDocuments(Titles{"a.tif"})) << Documents().size();
  const Thumb open = TakeThumb(client_);
  EXPECT_EQ(open.width, 128);
  EXPECT_EQ(open.height, 128);
  EXPECT_EQ(open.text, path);
  EXPECT_TRUE(open.pixels == closed.pixels) << "the open document's thumbnail differs";

  // The line drawn is still the document's: saved, the side file holds it.
  DWORD_PTR result;
  SendMessageTimeoutA(g_log.server, WM_COMMAND, MAKEWPARAM(vvdrive::kSaveAnnotations, 0), 0, SMTO_NORMAL, kWaitMs,
                      &result);
  const vvdrive::Bytes saved = vvdrive::ReadBytes(side);
  const std::string line = "CAnnLine";
  EXPECT_NE(std::search(saved.begin(), saved.end(), line.begin(), line.end()), saved.end())
      << "the line drawn was lost";
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
  EXPECT_TRUE(WaitDocuments(Titles{})) << Documents().size();
  DeleteFileA(side.c_str());
}

// One command naming thousands of files: each open used to start the next one inside itself, and
// a list this long ran the program out of stack. Names of no file are passed over without a
// window made for each (a tenth of a second apiece, minutes for the list), and the program says
// at the end, in one message, how many there were and which.
TEST_F(DdeShellTest, OpenFileWithThousandsOfNamesOfNoFileEndsSoonAndSaysWhichWereNotFound) {
  std::string command = "#OPENFILE#|";
  for (int i = 0; i < 2000; ++i) command += folder_ + "missing-" + std::to_string(i) + ".tif;";
  command += folder_ + "a.tif;" + folder_ + "b.tif";
  EXPECT_TRUE(Execute(command, 600000));
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "no message within a minute; documents: " << Documents().size();
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_NE(text.find("could not be found"), std::string::npos) << text;
  EXPECT_NE(text.find(": 2000."), std::string::npos) << text;
  EXPECT_NE(text.find(folder_ + "missing-0.tif"), std::string::npos) << text;
  EXPECT_EQ(text.find("a.tif"), std::string::npos) << text;
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process_.hProcess, &code));
  ASSERT_EQ(code, STILL_ACTIVE) << "the program ended";
  EXPECT_TRUE(WaitDocuments(Titles{"a.tif", "b.tif"})) << Documents().size();
  EXPECT_EQ(Box(500), nullptr) << "a second message: " << vvdrive::MessageText(Box(0));
  EXPECT_TRUE(Execute("#CLOSEFILE#"));
}

// A list of many pictures, as the shell hands over a selection of files in one request.
std::string PictureList(const std::string& folder, const char* stem, int count) {
  std::string list = "#OPENFILE#|";
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + stem + std::to_string(i) + ".tif";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) vvapptest::WriteTiff(path, 16, 8, 100);
    list += (i ? ";" : "") + path;
  }
  return list;
}

// A list of count small drawings (one line each) in the folder, written the first time.
std::string DrawingList(const std::string& folder, const char* stem, int count) {
  std::string list = "#OPENFILE#|";
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + stem + std::to_string(i) + ".dxf";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      vvtest::DxfFile f(path);
      f.HeaderR12(100.0, 100.0).EndSection();
      f.Section("ENTITIES").Line(0.0, 0.0, 100.0, i % 100).EndSection();
      EXPECT_TRUE(f.Close()) << path;
    }
    list += (i ? ";" : "") + path;
  }
  return list;
}

// A long list is answered at once and opens file after file in the background: meanwhile the
// program answers another program's messages and the status bar says how far the list is. The
// list held the program, and its client, until its last file had opened. How fast the program
// answers is the shell list benchmark's to measure; here each message is waited for as long as
// a loaded machine takes, and counts when the list was still opening once it was answered.
TEST_F(DdeShellTest, LongListIsAnsweredAtOnceAndTheProgramAnswersWhileItOpens) {
  static const int kFiles = 60;
  EXPECT_TRUE(Execute(PictureList(folder_, "answer", kFiles)));
  const int atAnswer = DocumentCount();
  EXPECT_LT(atAnswer, kFiles) << "the request was answered once the whole list had opened";
  HWND status = GetDlgItem(g_log.server, vvdrive::kStatusBar);
  int answered = 0, whileOpening = 0;
  std::string said;
  for (const DWORD start = GetTickCount(); DocumentCount() < kFiles && GetTickCount() - start < kWaitMs;) {
    DWORD_PTR result;
    const bool ok = SendMessageTimeoutA(g_log.server, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result) != 0;
    if (DocumentCount() >= kFiles) break;
    ++whileOpening;
    answered += ok;
    const std::string text = vvdrive::Text(status);
    if (text.find(" of " + std::to_string(kFiles)) != std::string::npos) said = text;
    PumpUntil([] { return false; }, 20);
  }
  // A window the system hides for a moment while the next one is maximised counts once shown.
  EXPECT_TRUE(PumpUntil([] { return DocumentCount() == kFiles; }, kWaitMs)) << DocumentCount();
  // One answer could come as the list ends while a window is hidden for that moment; a program
  // that answers while it opens answers many times.
  EXPECT_GT(whileOpening, 1) << "the program answered no message while the list opened";
  EXPECT_EQ(answered, whileOpening) << "the program did not answer while the list opened";
  EXPECT_NE(said, "") << "the status bar did not say how far the list was";
  CloseAll();
}

// Esc while a long list opens stops the rest of it: what opened before stays open, nothing opens
// after it, and the program says how far the list got.
TEST_F(DdeShellTest, EscStopsTheRestOfALongList) {
  const int kFiles = 150;
  EXPECT_TRUE(Execute(PictureList(folder_, "esc", kFiles)));
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() >= 5; }, kWaitMs)) << DocumentCount();
  const int beforeEsc = DocumentCount();
  PostMessageA(g_log.server, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "the program did not say that the list stopped; documents: " << DocumentCount();
  const std::string text = vvdrive::MessageText(box);
  const int atStop = DocumentCount();
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_EQ(Box(1000), nullptr) << "a second message: " << vvdrive::MessageText(Box(0));
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(atStop) + " of its " + std::to_string(kFiles)), std::string::npos)
      << text << " (documents: " << atStop << ")";
  EXPECT_GE(atStop, beforeEsc);
  EXPECT_LT(atStop, kFiles);
  PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(DocumentCount(), atStop) << "files opened after Esc";
  CloseAll();
}

// Esc as the keyboard gives it: to the window of the program that has the focus (a message box
// once one stands), else to the main window.
void PressEsc() {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  HWND to = g_log.server;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(g_log.server, nullptr), &info)) {
    if (info.hwndFocus)
      to = info.hwndFocus;
    else if (info.hwndActive)
      to = info.hwndActive;
  }
  PostMessageA(to, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(to, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// The number in the text after the words given, -1 when there is none.
int NumberAfter(const std::string& text, const std::string& words) {
  const size_t at = text.find(words);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + words.size());
}

// Esc at any moment of a list of small drawings, once or twice in quick succession, stops the
// list at the first press, whether it comes while a drawing is read or between two: the program
// says how far the list got and names the files not opened (from the first to the last, in the
// list's order), and the drawings open and those named make the whole list. An Esc that came
// while a drawing was read stopped that drawing only and the list ran on, the stopped one named
// nowhere; a second press closed the message about the stop before it could be read.
TEST_F(DdeShellTest, EscAtAnyMomentOfAListStopsItAtTheFirstPressAndNamesWhatWasNotOpened) {
  const int kFiles = 200;
  const std::string list = DrawingList(folder_, "stop", kFiles);
  struct Moment {
    DWORD afterMs;  // after the list's request was answered
    bool twice;     // a second press 0.15 s after the first
  };
  const Moment moments[] = {{0, false},   {60, false},   {350, true},   {500, false},
                            {800, false}, {1300, true}, {1650, false}, {2000, true}, {2900, false}};
  for (const Moment& m : moments) {
    SCOPED_TRACE("Esc " + std::to_string(m.afterMs) + " ms into the list" + (m.twice ? ", twice" : ""));
    ASSERT_TRUE(Execute(list));
    PumpUntil([] { return false; }, m.afterMs);
    PressEsc();
    if (m.twice) {
      PumpUntil([] { return false; }, 150);
      PressEsc();
      // The message must still stand once the second press has come.
      PumpUntil([] { return false; }, 500);
    }
    HWND box = Box(60000);
    const std::string text = box ? vvdrive::MessageText(box) : std::string();
    if (!box || text.find("stopped") == std::string::npos) {
      ADD_FAILURE() << "the first press did not stop the list: " << (box ? text : "no message")
                    << "; documents: " << Documents().size();
      // Stopped the old way, so that the next moment starts from nothing.
      for (const DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
        if (HWND any = Box(500)) {
          vvdrive::Press(any, IDOK);
          vvdrive::WaitGone(any);
          break;
        }
        PressEsc();
      }
      CloseAll();
      continue;
    }
    vvdrive::Press(box, IDOK);
    vvdrive::WaitGone(box);
    const int opened = NumberAfter(text, "stopped: ");
    const int left = NumberAfter(text, "tried, the other ");
    EXPECT_NE(text.find(" of its " + std::to_string(kFiles) + " files"), std::string::npos) << text;
    EXPECT_EQ(opened + left, kFiles) << text;
    // The files not opened are the list's from the one named first to its last.
    const std::string firstLeft = "from '" + folder_ + "stop" + std::to_string(opened) + ".dxf'";
    const std::string lastLeft = "to '" + folder_ + "stop" + std::to_string(kFiles - 1) + ".dxf'";
    if (left > 1) {
      EXPECT_NE(text.find(firstLeft), std::string::npos) << text;
      EXPECT_NE(text.find(lastLeft), std::string::npos) << text;
    }
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(Box(0), nullptr) << "another message: " << vvdrive::MessageText(Box(0));
    const int documents = static_cast<int>(Documents().size());
    EXPECT_EQ(documents, opened) << "drawings open after the stop; " << text;
    EXPECT_EQ(documents + left, kFiles) << "drawings of the list neither open nor named; " << text;
    CloseAll();
  }
}

// A list of more pictures than the program can hold at once says so before the first of them
// opens, in one message that names the first one left out; the rest then open.
TEST_F(DdeShellTest, TooManyPicturesAreToldBeforeAnyOpens) {
  const int kFiles = 260;  // the program holds 256 images at once
  EXPECT_TRUE(Execute(PictureList(folder_, "many", kFiles)));
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "no message; documents: " << DocumentCount();
  const int atMessage = DocumentCount();
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_EQ(atMessage, 0) << "the message came after documents had opened: " << text;
  EXPECT_NE(text.find("Too many images"), std::string::npos) << text;
  EXPECT_NE(text.find(folder_ + "many256.tif"), std::string::npos) << text;
  EXPECT_NE(text.find(" 4 "), std::string::npos) << text;
  // The pictures that fit open; the list is stopped once some have, to keep the test short.
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() >= 3; }, kWaitMs)) << DocumentCount();
  PostMessageA(g_log.server, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  if (HWND stopped = Box(kWaitMs)) {
    vvdrive::Press(stopped, IDOK);
    vvdrive::WaitGone(stopped);
  }
  EXPECT_EQ(Box(500), nullptr) << "a second message";
  CloseAll();
}

// A list of more drawings than the program can hold at once says so before the first of them
// opens, in one message that names the first one left out, counting the drawings open already;
// the rest then open. Past the room, each open failed for want of a window.
TEST_F(DdeShellTest, TooManyDrawingsAreToldBeforeAnyOpens) {
  const int kOpen = 2, kFiles = 2003;  // the program holds 2,000 drawings at once
  EXPECT_TRUE(Execute(DrawingList(folder_, "open", kOpen)));
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() == 2; }, kWaitMs)) << DocumentCount();
  EXPECT_EQ(Box(500), nullptr) << "a message: " << vvdrive::MessageText(Box(0));
  EXPECT_TRUE(Execute(DrawingList(folder_, "many", kFiles)));
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "no message; documents: " << DocumentCount();
  const int atMessage = DocumentCount();
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_EQ(atMessage, kOpen) << "the message came after documents had opened: " << text;
  EXPECT_NE(text.find("Too many drawings"), std::string::npos) << text;
  EXPECT_NE(text.find(" 2003 drawings"), std::string::npos) << text;
  EXPECT_NE(text.find(" 1998 more"), std::string::npos) << text;
  EXPECT_NE(text.find(" 5 are not"), std::string::npos) << text;
  EXPECT_NE(text.find(folder_ + "many1998.dxf"), std::string::npos) << text;
  // The drawings that fit open; the list is stopped once some have, to keep the test short. An
  // Esc that comes while a drawing is read stops that open first: Esc again until the stop is told.
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() >= kOpen + 3; }, kWaitMs)) << DocumentCount();
  HWND stopped = nullptr;
  for (const DWORD start = GetTickCount(); !stopped && GetTickCount() - start < kWaitMs;) {
    PostMessageA(g_log.server, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    stopped = Box(2000);
  }
  if (stopped) {
    const std::string stop = vvdrive::MessageText(stopped);
    vvdrive::Press(stopped, IDOK);
    vvdrive::WaitGone(stopped);
    EXPECT_NE(stop.find(" of its 1998 files"), std::string::npos) << stop;
  } else {
    ADD_FAILURE() << "the stop was not told";
  }
  EXPECT_EQ(Box(500), nullptr) << "a second message";
  CloseAll();
}

// A list that comes while another opens joins it: every file of both opens, and the progress
// counts both as one list. It took the place of what was left of the first, which was dropped
// without a word.
TEST_F(DdeShellTest, SecondListDuringAListJoinsIt) {
  const int kFirst = 40, kSecond = 2;
  EXPECT_TRUE(Execute(PictureList(folder_, "first", kFirst)));
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() >= 2; }, kWaitMs)) << DocumentCount();
  EXPECT_TRUE(Execute(PictureList(folder_, "second", kSecond)));
  const int atSecond = DocumentCount();
  EXPECT_LT(atSecond, kFirst) << "the first list was over before the second came";
  static std::string said;
  said.clear();
  const bool all = PumpUntil(
      [] {
        const std::string text = vvdrive::Text(GetDlgItem(g_log.server, vvdrive::kStatusBar));
        if (text.find(" of 42 ") != std::string::npos) said = text;
        return DocumentCount() == 42;
      },
      180000);
  EXPECT_TRUE(all) << DocumentCount() << " documents of 42; " << atSecond << " when the second list came";
  EXPECT_NE(said, "") << "the progress did not count both lists as one";
  Titles expected;
  for (int i = 0; i < kFirst; ++i) expected.push_back("first" + std::to_string(i) + ".tif");
  for (int i = 0; i < kSecond; ++i) expected.push_back("second" + std::to_string(i) + ".tif");
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(WaitDocuments(expected)) << Documents().size();
  EXPECT_EQ(Box(500), nullptr) << "a message: " << vvdrive::MessageText(Box(0));
  CloseAll();
}

// The pictures of a list that joins a running one are counted against the images the program
// holds with what is left of the first: those past the room are told before any of them opens,
// and the first list's pictures, which fit, all stay.
TEST_F(DdeShellTest, PicturesOfAJoiningListAreCountedWithTheRunningList) {
  const int kFirst = 250, kSecond = 10;  // 260 pictures, the program holds 256
  EXPECT_TRUE(Execute(PictureList(folder_, "many", kFirst)));
  ASSERT_TRUE(PumpUntil([] { return DocumentCount() >= 2; }, kWaitMs)) << DocumentCount();
  EXPECT_TRUE(Execute(PictureList(folder_, "joining", kSecond)));
  HWND box = Box(kWaitMs);
  ASSERT_NE(box, nullptr) << "no message; documents: " << DocumentCount();
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  vvdrive::WaitGone(box);
  EXPECT_NE(text.find("Too many images"), std::string::npos) << text;
  EXPECT_NE(text.find(" 4 "), std::string::npos) << text;
  EXPECT_NE(text.find(folder_ + "joining6.tif"), std::string::npos) << text;
  // Stopped once the message is read, to keep the test short.
  PostMessageA(g_log.server, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  if (HWND stopped = Box(kWaitMs)) {
    const std::string stop = vvdrive::MessageText(stopped);
    vvdrive::Press(stopped, IDOK);
    vvdrive::WaitGone(stopped);
    // The stop counts the two lists as one, without the pictures left out.
    EXPECT_NE(stop.find(" of its 256 files"), std::string::npos) << stop;
  } else {
    ADD_FAILURE() << "the stop was not told";
  }
  EXPECT_EQ(Box(500), nullptr) << "a second message";
  CloseAll();
}

// Last: the program ends.
TEST_F(DdeShellTest, ZExitEndsTheProgramAndAnswersAsHandled) {
  EXPECT_TRUE(Execute("#EXIT#"));
  ASSERT_EQ(WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process_.hProcess, &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
