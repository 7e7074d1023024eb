// The real Vellview.exe on a drawing of a few kilobytes whose blocks nest twelve deep (4 x 10^12
// lines once expanded), as users met it: it opens, says once that the drawing is too complex at
// that view, keeps its working set bounded, stays alive and opens and draws a second drawing,
// also after a redraw that Esc stopped. (That Esc stops the pass inside the blocks is shown in
// process, where the pass's work can be read: tests/app/win32/NestedBlocksTest.cpp.)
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

// Redraws the view at a new size of its frame, so that nothing cached serves it, with Esc
// pressed while the pass runs, as a user presses it: from another thread, a moment after the
// redraw began (a pass to the bound takes seconds).
void RedrawStoppedByEsc(HWND frame, HWND view, int width) {
  HANDLE presser = CreateThread(
      nullptr, 0,
      [](LPVOID target) -> DWORD {
        Sleep(300);
        PostMessageA(static_cast<HWND>(target), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        return 0;
      },
      view, 0, nullptr);
  SetWindowPos(frame, nullptr, 0, 0, width, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvdrive::Settle(view);
  if (presser) {
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
  }
}

TEST(NestedBlocksShell, ATooComplexDrawingSaysSoOnceAndTheProgramGoesOnAndStopsOnEsc) {
  const std::string folder = vvapptest::MakeTempFolder("vv_nested_shell");
  const std::string nest = folder + "nested.dxf", small = folder + "small.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(nest, 12, 10));
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(small, 2, 10));
  vvdrive::Program program;
  ASSERT_TRUE(program.Start(nest + ";/T"));
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.Pid());
  ASSERT_NE(process, nullptr);

  HWND box = program.Dialog("", 300000);
  ASSERT_NE(box, nullptr) << "no word of the drawing being too complex";
  EXPECT_NE(vvdrive::MessageText(box).find("too complex"), std::string::npos) << vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  ASSERT_TRUE(vvdrive::WaitGone(box));
  ASSERT_TRUE(program.Running());
  HWND frame = program.FirstChildFrame();
  ASSERT_NE(frame, nullptr) << "the drawing's window went";
  HWND view = program.ViewOf(frame);
  // The frame comes up maximised, where a new size would not take: restored first.
  DWORD_PTR result;
  SendMessageTimeoutA(program.MdiClient(), WM_MDIRESTORE, WPARAM(frame), 0, SMTO_NORMAL, 120000, &result);
  vvdrive::Settle(view);

  // A redraw stopped by Esc leaves the program as it was, and says nothing.
  RedrawStoppedByEsc(frame, view, 600);
  ASSERT_TRUE(program.Running());
  // No further box for the same drawing.
  EXPECT_EQ(program.Dialog("", 1000), nullptr);

  // A second drawing opens and draws.
  vvdrive::Command(program.Main(), vvdrive::kFileOpen);
  HWND open = program.Dialog("Open");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(vvdrive::ChooseFile(open, small));
  ASSERT_TRUE(vvdrive::WaitGone(open));
  EXPECT_TRUE(vvdrive::WaitUntil([&program] { return program.ChildFrameCount() == 2; }, 60000))
      << program.ChildFrameCount() << " documents";
  EXPECT_EQ(program.Dialog("", 1000), nullptr);
  EXPECT_TRUE(program.Running());

  // All the while the working set stayed within what the bounds allow: a pass that proves too
  // complex ends at its work bound with some 15 MB of display lists, far below their own bound
  // (256 MB), so the process holds no more than its base and one such pass: 90 MB at its peak
  // under Wine as measured (the program, the toolkit, the two drawings, the window's pictures).
  // The ceiling stands just above that: a pass that held on past its bound, lists that take more
  // than the bound counts, or what an ended pass drew kept, show here long before memory runs
  // short.
  const size_t peak = PeakWorkingSet(process);
  EXPECT_GT(peak, 0u);
  std::printf("peak working set %zu MB\n", peak >> 20);
  EXPECT_LT(peak, size_t(112) << 20) << "peak working set " << (peak >> 20) << " MB";
  CloseHandle(process);
  EXPECT_TRUE(program.Close());
  DeleteFileA(nest.c_str());
  DeleteFileA(small.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
