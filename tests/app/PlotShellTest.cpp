// HP-GL plots in the real Vellview.exe, opened from its command line as the shell opens them. A
// plot of 0.7 MB that fills one polygon 100,000 times asks for over 100 GB of drawing: the
// program opens what was drawn before the plot passed what a file of its size may ask for, says
// in the status bar how much of the file that was, keeps its working set under 512 MB and goes
// on working.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {


bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// A round polygon of 35,000 corners, then FP 100,000 times: over a megabyte of drawing a fill.
std::string FillOverAndOver() {
  std::string plot = "IN;SP1;PA0,0;PM0;PD";
  const int corners = 35000;
  for (int i = 0; i < corners; ++i) {
    const double a = 6.283185307179586 * i / corners;
    plot += std::to_string(int(20000 + 15000 * std::cos(a))) + "," +
            std::to_string(int(20000 + 15000 * std::sin(a))) + (i + 1 < corners ? "," : ";");
  }
  plot += "PM2;";
  for (int i = 0; i < 100000; ++i) plot += "FP;";
  return plot;
}

SIZE_T PeakWorkingSet(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 0;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  const BOOL ok = GetProcessMemoryInfo(process, &counters, sizeof counters);
  CloseHandle(process);
  return ok ? counters.PeakWorkingSetSize : 0;
}

class PlotShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_plot_shell");
    QuickViewOff();
  }

  std::string folder_;
};

TEST_F(PlotShellTest, APlotAskingForFarMoreThanItsSizeOpensAsFarAsItMayAndSaysSo) {
  const std::string plot = folder_ + "fill_again.plt";
  ASSERT_TRUE(WriteText(plot, FillOverAndOver()));
  ASSERT_TRUE(program_.Start(plot));
  const DWORD start = GetTickCount();
  while (program_.Running() && program_.ChildFrameCount() == 0 && GetTickCount() - start < 120000) Sleep(200);
  vvdrive::Settle(program_.Main());
  ASSERT_TRUE(program_.Running()) << "the program ended on the plot";
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the plot did not open";
  const std::string status = vvdrive::Text(GetDlgItem(program_.Main(), vvdrive::kStatusBar));
  EXPECT_NE(status.find("of the plot file was converted"), std::string::npos) << status;
  EXPECT_EQ(status.find("Only the first 100%"), std::string::npos) << status;

  const SIZE_T peak = PeakWorkingSet(program_.Pid());
  ASSERT_GT(peak, 0u) << "no memory counters for the program";
  RecordProperty("peak_working_set_mb", int(peak >> 20));
  EXPECT_LT(peak, SIZE_T(512) << 20) << "peak working set " << (peak >> 20) << " MB";

  // The drawing is drawn again on request and the program goes on answering; it ends when
  // closed (the tear-down).
  HWND view = program_.ViewOf(program_.FirstChildFrame());
  ASSERT_NE(view, nullptr);
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvdrive::Settle(program_.Main());
  EXPECT_TRUE(program_.Running());
  DeleteFileA(plot.c_str());
}

}  // namespace
