// The real Vellview.exe on a drawing of a few kilobytes whose blocks nest twelve deep (4 x 10^12
// lines once expanded), as users met it: its open draws as long as the user lets it, with the
// program answering; Esc stops the open and the drawing, read whole, is kept (its note says the
// open was stopped), nothing is said to be too complex, the working set stays within the display
// lists' budget, and the drawing open beside it is untouched and a further one opens and draws. (That Esc stops a redraw inside the blocks is shown in process, where the
// pass's work can be read: tests/app/win32/NestedBlocksTest.cpp.) The shell's requests are
// answered while such a drawing opens or draws, and carried out after.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "ProgramDriver.h"
#include "ShellConversation.h"

namespace {

size_t PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// The document window whose title names `title`, or null.
HWND DocumentWindow(const vvdrive::Program& program, const char* title) {
  for (HWND w = GetWindow(program.MdiClient(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char text[512] = "";
    GetWindowTextA(w, text, sizeof text);
    if (std::string(text).find(title) != std::string::npos) return w;
  }
  return nullptr;
}

// File Open of the file; returns once the dialog has gone.
bool OpenThroughDialog(vvdrive::Program& program, const std::string& file) {
  vvdrive::Command(program.Main(), vvdrive::kFileOpen);
  HWND open = program.Dialog("Open");
  return open && vvdrive::ChooseFile(open, file) && vvdrive::WaitGone(open);
}

TEST(NestedBlocksShell, AnEndlessDrawingOpensUntilEscAndTheProgramGoesOn) {
  const std::string folder = vvapptest::MakeTempFolder("vv_nested_shell");
  const std::string nest = folder + "nested.dxf", small = folder + "small.dxf", other = folder + "other.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 12, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(other, 3, 4));
  vvdrive::Program program;
  ASSERT_TRUE(program.Start(small + ";/T"));
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.Pid());
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 1; }, 120000));

  // The endless drawing opens until the user presses Esc, a while later, as a user does.
  ASSERT_TRUE(OpenThroughDialog(program, nest));
  Sleep(2000);
  ASSERT_TRUE(program.Running());
  PostMessageA(program.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  vvdrive::Settle(program.Main());
  // The drawing was read whole: it is kept, and its first paint draws it until the user stops
  // that too. Closed, it stops the paint and goes.
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 2; }, 120000))
      << program.ChildFrameCount() << " documents";
  ASSERT_TRUE(program.Running());
  EXPECT_EQ(program.Dialog("", 1000), nullptr) << "a box after a stop the user asked for";
  HWND kept = DocumentWindow(program, "nested.dxf");
  ASSERT_NE(kept, nullptr);
  PostMessageA(kept, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 1; }, 120000))
      << program.ChildFrameCount() << " documents";

  // A further drawing opens and draws.
  ASSERT_TRUE(OpenThroughDialog(program, other));
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 2; }, 120000))
      << program.ChildFrameCount() << " documents";
  EXPECT_EQ(program.Dialog("", 1000), nullptr);
  EXPECT_TRUE(program.Running());

  // All the while the working set stayed within what the display lists may hold (256 MB) and the
  // program's own: a pass that drew on without recording held nothing of what it drew.
  const size_t peak = PeakWorkingSet(process);
  EXPECT_GT(peak, 0u);
  std::printf("peak working set %zu MB\n", peak >> 20);
  EXPECT_LT(peak, size_t(448) << 20) << "peak working set " << (peak >> 20) << " MB";
  CloseHandle(process);
  EXPECT_TRUE(program.Close());
  for (const std::string& f : {nest, small, other}) DeleteFileA(f.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Started on the endless drawing, as a double-click starts the program: its open does not go on
// behind the start-up window with nothing to stop it from. The main window shows while it opens,
// and Esc there stops it.
TEST(NestedBlocksShell, AStartOnAnEndlessDrawingShowsTheMainWindowAndEscStopsIt) {
  const std::string folder = vvapptest::MakeTempFolder("vv_nested_start");
  const std::string nest = folder + "nested.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 12, 10));
  vvdrive::Program program;
  ASSERT_TRUE(program.Start(nest, false));
  HWND main = program.WaitMainShown(120000);
  ASSERT_NE(main, nullptr) << "no main window while the drawing opened";
  EXPECT_TRUE(program.StartingUp()) << "the main window showed only once the open was over";
  PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return !program.StartingUp(); }, 120000))
      << "Esc did not stop the open";
  ASSERT_TRUE(program.Running());
  EXPECT_EQ(program.Dialog("", 1000), nullptr) << "a box after a stop the user asked for";
  EXPECT_TRUE(program.Close());
  DeleteFileA(nest.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Whether a document window of that title shows (one still opening is hidden).
bool Shows(const vvdrive::Program& program, const char* title) {
  for (HWND w = GetWindow(program.MdiClient(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char text[512] = "";
    GetWindowTextA(w, text, sizeof text);
    if (IsWindowVisible(w) && std::string(text).find(title) != std::string::npos) return true;
  }
  return false;
}

// The document windows by title, each marked hidden while it is (one still opening), for a
// failure's message.
std::string DocumentWindows(const vvdrive::Program& program) {
  std::string list;
  for (HWND w = GetWindow(program.MdiClient(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char text[512] = "";
    GetWindowTextA(w, text, sizeof text);
    list += std::string(list.empty() ? "" : ", ") + "'" + text + "'" + (IsWindowVisible(w) ? "" : " (hidden)");
  }
  return list.empty() ? "none" : list;
}

const UINT kBlackAndWhite = 32812;  // "&View/Blac&k and white vector drawings"

// The status bar's progress, which shows while an open runs and once a pass has run half a second.
HWND ProgressOf(const vvdrive::Program& program) {
  return GetDlgItem(GetDlgItem(program.Main(), vvdrive::kStatusBar), 0x800D);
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

// The shell's requests that come while a drawing opens or draws are answered at once, while the
// program still works (its progress shows), and carried out after: the request's own open of the
// endless drawing is answered as it begins, a request that comes during it once the user's Esc has
// stopped it; a thumbnail of the endless drawing is answered as its open begins, and a sleep
// asked for meanwhile is answered at once and held until the thumbnail is done; during a redraw,
// a request that moves the window or sleeps waits for its end, a close of the drawing stops it,
// and so does a thumbnail. The shell gave up on the open of the endless drawing after 20 s without
// an answer, a request during a redraw was answered only when the redraw ended, and a thumbnail
// was answered only once it was on the clipboard (for the endless drawing, never before Esc).
TEST(NestedBlocksShell, ShellRequestsAreAnsweredWhileADrawingOpensOrDraws) {
  const std::string folder = vvapptest::MakeTempFolder("vv_nested_shell_dde");
  const std::string nest = folder + "nested.dxf", small = folder + "small.dxf", other = folder + "other.dxf",
                    slow = folder + "slow.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 12, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(other, 3, 4));
  // Half a million squares drawn one by one: seconds for each pass.
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(slow, 5, 14));
  vvdrive::Program program;
  ASSERT_TRUE(program.Start(small + ";/T"));
  ASSERT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 1; }, 120000));
  HWND progress = ProgressOf(program);
  ASSERT_NE(progress, nullptr);
  vvdrive::ShellConversation shell(program.Main());
  ASSERT_TRUE(shell.Connected());

  // The open of the endless drawing: its own request is answered, and so is one that comes while
  // it opens, which opens nothing yet.
  shell.Post("#OPENFILE#|" + nest);
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "the request's own open was not answered";
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return IsWindowVisible(progress) != FALSE; }, 120000)) << "no open showed";
  shell.Post("#OPENFILE#|" + other);
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "a request during the open was not answered";
  EXPECT_TRUE(IsWindowVisible(progress)) << "the answer came after the open";
  EXPECT_FALSE(Shows(program, "other.dxf")) << "the request ran inside the open";
  // Esc stops the open, which keeps its drawing, read whole, and the request then opens its own.
  // The user presses it a while later, in the open's passes: the read of this small file takes
  // milliseconds of the program's time, and on a busy machine the answer may come from a look
  // during the read, where Esc lets the drawing go.
  const double worked = program.ProcessorMs();
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return program.ProcessorMs() - worked > 1000; }, 300000))
      << "the open did not go on";
  PostMessageA(program.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return Shows(program, "other.dxf") && Shows(program, "nested.dxf"); }, 120000))
      << "documents: " << DocumentWindows(program) << (IsWindowVisible(progress) ? "; still at work" : "");
  // A close of the kept drawing closes it, whatever its first paint is doing.
  EXPECT_TRUE(shell.Execute("#CLOSEFILE#|" + nest));
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return !Shows(program, "nested.dxf"); }, 120000))
      << program.ChildFrameCount() << " documents";
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return !IsWindowVisible(progress); }, 120000)) << "the open did not end";

  // A thumbnail of the endless drawing: answered as its open begins, not once it is on the
  // clipboard; a sleep asked for meanwhile is answered at once too.
  shell.Post("#THUMB#|" + nest);
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "the thumbnail's request was not answered";
  EXPECT_TRUE(IsWindowVisible(progress)) << "the thumbnail's answer came after its open";
  shell.Post("#SLEEP#|1000");
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "a sleep during the thumbnail was not answered";
  EXPECT_TRUE(IsWindowVisible(progress)) << "the sleep's answer came after the thumbnail's open";
  // Esc stops the thumbnail's open: the file gets its icon's thumbnail, with its path.
  PostMessageA(program.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return ClipboardText() == nest; }, 120000))
      << "no thumbnail: the clipboard holds '" << ClipboardText() << "'";
  EXPECT_FALSE(Shows(program, "nested.dxf"));

  // A redraw of a slow drawing that has shown its progress.
  EXPECT_TRUE(shell.Execute("#OPENFILE#|" + slow));
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return Shows(program, "slow.dxf") && !IsWindowVisible(progress); }, 300000))
      << "the open did not end";
  // Drawn in black and white (View menu): the pass draws from the drawing, not from what the last
  // one recorded.
  vvdrive::Command(program.Main(), kBlackAndWhite);
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return IsWindowVisible(progress) != FALSE; }, 120000)) << "no redraw showed";
  shell.Post("#RESTOREWINDOW#");
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "a request during the redraw was not answered";
  EXPECT_TRUE(IsWindowVisible(progress)) << "the answer came after the redraw";
  shell.Post("#SLEEP#|500");
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "a sleep during the redraw was not answered";
  EXPECT_TRUE(IsWindowVisible(progress)) << "the sleep's answer came after the redraw";
  // A close of the drawing that draws stops the redraw and closes it.
  EXPECT_TRUE(shell.Execute("#CLOSEFILE#|" + slow));
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return program.ChildFrameCount() == 2 && !Shows(program, "slow.dxf"); }, 300000))
      << program.ChildFrameCount() << " documents";

  // A thumbnail asked for during a redraw is answered and stops it (at once: the progress may be
  // gone by the time the answer is read); the thumbnail then comes, of the drawing, which stays
  // open as it was.
  EXPECT_TRUE(shell.Execute("#OPENFILE#|" + slow));
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return Shows(program, "slow.dxf") && !IsWindowVisible(progress); }, 300000))
      << "the open did not end";
  vvdrive::Command(program.Main(), kBlackAndWhite);
  ASSERT_TRUE(vvdrive::WaitUntil([&] { return IsWindowVisible(progress) != FALSE; }, 120000)) << "no redraw showed";
  shell.Post("#THUMB#|" + small);
  EXPECT_TRUE(shell.Answered(vvdrive::ShellConversation::kAnswerMs)) << "a thumbnail during the redraw was not answered";
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return ClipboardText() == small; }, 300000))
      << "no thumbnail: the clipboard holds '" << ClipboardText() << "'";
  EXPECT_TRUE(shell.Execute("#CLOSEFILE#|" + slow));
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return program.ChildFrameCount() == 2 && !Shows(program, "slow.dxf"); }, 300000))
      << program.ChildFrameCount() << " documents";
  EXPECT_EQ(program.Dialog("", 1000), nullptr);
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(program.Close());
  // The program keeps the black-and-white setting in its profile at its end: later tests of this
  // prefix draw in colour.
  WritePrivateProfileStringA("Config", "BWDWG", "0", vvapptest::ProfilePath("Vellview").c_str());
  for (const std::string& f : {nest, small, other, slow}) DeleteFileA(f.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
