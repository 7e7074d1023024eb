// The wait for the annotation folder's lock file, which another process holds, as the user sees
// it in the real Vellview.exe: at a drawing's open, at a save and at a start on a new drawing the
// status bar shows the text that names the lock file and says Esc stops the wait, whole, where
// nothing covers it; the files of a shell list wait once between them, and Esc during that wait
// stops the list.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "ShellConversation.h"

namespace {

const int kStatusText = 0x8051;  // the status bar's text pane
const int kProgress = 0x800D;    // the status bar's progress control

void UseAnnotationFolder(const std::string& redlines) {
  const std::string ini = vvapptest::ProfilePath("Vellview");
  WritePrivateProfileStringA("Config", "UseRedlineDir", "1", ini.c_str());
  WritePrivateProfileStringA("Config", "RedlineDir", redlines.c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

// Why a user could not read the whole text that names the lock file in the status bar; empty
// when the text is there, shown (the pane and every window above it), not under the progress bar,
// and no wider in the pane's font than the pane.
std::string WhyNotSeen(HWND main, const std::string& lock) {
  HWND bar = GetDlgItem(main, vvdrive::kStatusBar);
  HWND pane = GetDlgItem(bar, kStatusText), progress = GetDlgItem(bar, kProgress);
  const std::string text = vvdrive::Text(pane);
  if (text.find(lock) == std::string::npos) return "the pane says: '" + text + "'";
  if (!IsWindowVisible(pane)) return "the text's pane is hidden";
  RECT rcPane = {}, rcProgress = {}, both = {};
  GetWindowRect(pane, &rcPane);
  if (progress && IsWindowVisible(progress) && GetWindowRect(progress, &rcProgress) &&
      IntersectRect(&both, &rcPane, &rcProgress))
    return "the progress bar covers the text";
  // Wine answers WM_GETFONT from another process with nothing: the pane is then taken to write in
  // the font the program gives its status texts, the system's GUI font. (A pane that had no font
  // at all would write in the wider system font.)
  DWORD_PTR font = 0;
  SendMessageTimeoutA(pane, WM_GETFONT, 0, 0, SMTO_NORMAL, 30000, &font);
  LOGFONTA lf = {};
  if (GetObjectA(font ? reinterpret_cast<HFONT>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) == 0)
    return "the pane's font is unknown";
  HFONT mine = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mine);
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(mine);
  RECT client = {};
  GetClientRect(pane, &client);
  if (extent.cx > client.right)
    return "the text is " + std::to_string(extent.cx) + " pixels wide, its pane " + std::to_string(client.right);
  return std::string();
}

class LockWaitShellTest : public vvdrive::AnnotatingTest<> {
 protected:
  void SetUp() override {
    AnnotatingTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_lock_wait_seen_test");
    redlines_ = vvapptest::MakeTempFolder("vv_lock_wait_seen_redlines");
    lock_ = redlines_ + "VLRFile.lck";
    UseAnnotationFolder(redlines_);
    held_ = CreateFileA(lock_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(held_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    AnnotatingTest::TearDown();
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    WIN32_FIND_DATAA found;
    for (const std::string& dir : {folder_, redlines_}) {
      HANDLE find = FindFirstFileA((dir + "*").c_str(), &found);
      if (find == INVALID_HANDLE_VALUE) continue;
      do DeleteFileA((dir + found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
      RemoveDirectoryA(dir.c_str());
    }
  }
  std::string Sheet(const std::string& name) {
    const std::string path = folder_ + name;
    EXPECT_TRUE(vvapptest::WriteTiff(path, 64, 48, 255));
    return path;
  }
  // The wait is seen whole before it ends; Esc then ends it, and the program says that the index
  // could not be written because the wait was stopped.
  void SeenAndStopped(const char* moment) {
    std::string why;
    EXPECT_TRUE(SeenBeforeItEnds(&why)) << moment << ": the wait could not be read: " << why;
    PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    const std::string text = Answer(IDOK);
    EXPECT_NE(text.find(lock_), std::string::npos) << moment << ": " << text;
    EXPECT_NE(text.find("stopped"), std::string::npos) << moment << ": " << text;
  }

  // Whether the wait was seen whole before it ended: a loaded machine comes to the wait late, so
  // the watch lasts until the wait is seen or a message says it is over, however long that takes.
  bool SeenBeforeItEnds(std::string* why) {
    vvdrive::WaitUntil([&] { return (*why = WhyNotSeen(program_.Main(), lock_)).empty() || program_.Dialog("", 0); },
                       180000);
    if (!why->empty() && program_.Dialog("", 0)) *why += " (and the wait is over)";
    return why->empty();
  }

  std::string folder_, redlines_, lock_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

// A new drawing opened from the menu waits for the lock (the progress bar stood over the text),
// and its annotations saved later wait again (the text stood wrapped in a narrow pane).
TEST_F(LockWaitShellTest, TheWaitIsReadWholeAtAnOpenAndASave) {
  const std::string drawing = Sheet("sheet.tif");
  ASSERT_TRUE(program_.Start("/T"));
  vvdrive::Command(program_.Main(), vvdrive::kFileOpen);
  HWND dlg = program_.Dialog("Open");
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(vvdrive::ChooseFile(dlg, drawing));
  ASSERT_TRUE(vvdrive::WaitGone(dlg));
  SeenAndStopped("open");
  ASSERT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 1; })) << "the sheet did not open";

  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  SeenAndStopped("save");
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return WhyNotSeen(program_.Main(), lock_).rfind("the pane says", 0) == 0; }))
      << "the wait is still shown";
}

// The program started on a new drawing shows its window during the wait, before anything is
// said: nothing was on the screen for the whole wait, and then a box over the bare desktop.
TEST_F(LockWaitShellTest, AStartThatWaitsShowsItsWindowAndTheWait) {
  const std::string drawing = Sheet("start.tif");
  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  HWND main = nullptr, box = nullptr;
  vvdrive::WaitUntil([&] {
    main = vvdrive::WaitWindow(program_.Pid(), "", true, 0);
    box = program_.Dialog("", 0);
    return main || box;
  }, 60000);
  ASSERT_EQ(box, nullptr) << "a box came before the window: " << vvdrive::MessageText(box);
  ASSERT_NE(main, nullptr) << "no window";
  ASSERT_NE(program_.WaitMainShown(), nullptr);
  SeenAndStopped("start");
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 1; })) << "the sheet did not open";
}

// A shell list of new drawings while the lock is held: the first waits, the others do not wait
// again (each waited its full ten seconds); the messages are told together at the end, the later
// files' naming the drawing that waited (each said it had waited all of ten seconds). In a
// second list, Esc during the wait stops the wait and the list, and the stop names the files not
// opened (the wait was stopped, and the next file of the list waited anew).
TEST_F(LockWaitShellTest, AListWaitsOnceAndEscDuringTheWaitStopsTheList) {
  ASSERT_TRUE(program_.Start("/T"));
  vvdrive::ShellConversation shell(program_.Main());
  ASSERT_TRUE(shell.Connected());
  std::string first = "#OPENFILE#|", second = "#OPENFILE#|";
  for (int i = 0; i < 4; ++i) first += (i ? ";" : "") + Sheet("first" + std::to_string(i) + ".tif");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(Sheet("second" + std::to_string(i) + ".tif"));
  for (size_t i = 0; i < names.size(); ++i) second += (i ? ";" : "") + names[i];

  ASSERT_TRUE(shell.Execute(first));
  int waits = 0;
  bool shown = false;
  HWND box = nullptr;
  vvdrive::WaitUntil([&] {
    vvdrive::ShellConversation::Pump();
    const bool now = WhyNotSeen(program_.Main(), lock_).empty();
    if (now && !shown) ++waits;
    shown = now;
    box = program_.Dialog("", 0);
    return box != nullptr;
  }, 120000);
  ASSERT_NE(box, nullptr) << "the list did not end";
  const std::string told = Answer(IDOK);
  EXPECT_EQ(waits, 1) << "the list waited for the lock more than once";
  EXPECT_NE(told.find("4 messages"), std::string::npos) << told;
  EXPECT_NE(told.find(lock_), std::string::npos) << told;
  // Only the first file waited: the three after it say which drawing the wait was for, not that
  // each waited all of ten seconds.
  auto count = [&told](const std::string& what) {
    int n = 0;
    for (size_t at = told.find(what); at != std::string::npos; at = told.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("for all of 10 seconds"), 1) << told;
  EXPECT_EQ(count("(at " + folder_ + "first0.tif)"), 3) << told;
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 4; })) << program_.ChildFrameCount();

  ASSERT_TRUE(shell.Execute(second));
  std::string why;
  ASSERT_TRUE(SeenBeforeItEnds(&why)) << why;
  PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  const std::string stop = Answer(IDOK);
  EXPECT_NE(stop.find("stopped: 1 of its 3 files"), std::string::npos) << stop;
  EXPECT_NE(stop.find("from '" + names[1] + "' to '" + names[2] + "'"), std::string::npos) << stop;
  // The wait's own message, gathered while the list ran, comes after the stop.
  const std::string gathered = Answer(IDOK);
  EXPECT_NE(gathered.find(lock_), std::string::npos) << gathered;
  vvdrive::ShellConversation::Pump();
  EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "another message";
  EXPECT_EQ(program_.ChildFrameCount(), 5) << "files of the stopped list opened";
}

}  // namespace
