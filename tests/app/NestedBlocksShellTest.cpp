// The real Vellview.exe on a drawing of a few kilobytes whose blocks nest twelve deep (4 x 10^12
// lines once expanded), as users met it: its open draws as long as the user lets it, with the
// program answering; Esc stops the open, nothing is said to be too complex, the working set stays
// within the display lists' budget, and the drawing open beside it is untouched and a further one
// opens and draws. (That Esc stops a redraw inside the blocks is shown in process, where the
// pass's work can be read: tests/app/win32/NestedBlocksTest.cpp.)
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "ProgramDriver.h"

namespace {

size_t PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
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
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 1; }, 120000))
      << program.ChildFrameCount() << " documents";
  ASSERT_TRUE(program.Running());
  EXPECT_EQ(program.Dialog("", 1000), nullptr) << "a box after a stop the user asked for";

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

}  // namespace
