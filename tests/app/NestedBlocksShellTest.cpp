// The real Vellview.exe on a drawing of a few kilobytes whose blocks nest twelve deep (4 x 10^12
// lines once expanded), as users met it: it opens, says once that the drawing is too complex at
// that view, keeps its working set bounded, stays alive and opens and draws a second drawing; a
// redraw with Esc waiting stops after a small part of the work a redraw to the bound takes.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "ProgramDriver.h"

namespace {

const UINT kFileOpen = 0xE101;

// CPU time the process has had, in 100 ns units.
uint64_t CpuTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (uint64_t(user.dwHighDateTime) << 32 | user.dwLowDateTime) +
         (uint64_t(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime);
}

size_t PeakWorkingSet(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// Redraws the view at a new size of its frame, so that nothing cached serves it, with an Esc
// waiting in the program's queue or not; the CPU time the redraw took. The resize and the paint
// are sent and taken before anything posted: the Esc waits while the pass runs.
uint64_t Redraw(HANDLE process, HWND frame, HWND view, int width, bool esc) {
  const uint64_t before = CpuTime(process);
  if (esc) PostMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  SetWindowPos(frame, nullptr, 0, 0, width, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvdrive::Settle(view);
  return CpuTime(process) - before;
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

  // A redraw at another size runs to the bound again; one with Esc waiting stops at once.
  const uint64_t whole = Redraw(process, frame, view, 700, false);
  const uint64_t stopped = Redraw(process, frame, view, 600, true);
  EXPECT_LT(stopped * 5, whole) << "a redraw to the bound took " << whole / 10000 << " ms of CPU, one stopped by Esc "
                                << stopped / 10000 << " ms";
  // No further box for the same drawing.
  EXPECT_EQ(program.Dialog("", 1000), nullptr);

  // A second drawing opens and draws.
  vvdrive::Command(program.Main(), kFileOpen);
  HWND open = program.Dialog("Open");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(vvdrive::ChooseFile(open, small));
  ASSERT_TRUE(vvdrive::WaitGone(open));
  vvdrive::Settle(program.Main());
  EXPECT_EQ(program.ChildFrameCount(), 2);
  EXPECT_EQ(program.Dialog("", 1000), nullptr);
  EXPECT_TRUE(program.Running());

  // All the while the working set stayed far below what 10^12 lines would take.
  const size_t peak = PeakWorkingSet(process);
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, size_t(600) << 20) << "peak working set " << (peak >> 20) << " MB";
  CloseHandle(process);
  EXPECT_TRUE(program.Close());
  DeleteFileA(nest.c_str());
  DeleteFileA(small.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
