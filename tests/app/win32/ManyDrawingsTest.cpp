// What each open drawing holds of the process's limited resources, under Wine, through the
// program's own open: a shell list opens hundreds of drawings, and every GDI or USER object a
// drawing keeps while it is not painted is taken from quotas of a few thousand (10,000 per
// process under Windows), and every picture it keeps is the size of its window. GetGuiResources
// reads 0 under Wine, so the test counts the objects the process can still make before and after
// the drawings open.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VLRView.h"
#include "tests/app/win32/DocAppFixture.h"
#include "tests/app/win32/ProcessHoldings.h"
#include "tests/support/DxfFile.h"

namespace {

using vvtest::GdiHeadroom;
using vvtest::UserHeadroom;

// The memory the process has committed, in MB.
double CommittedMb() {
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  return double(memory.PagefileUsage) / (1 << 20);
}

// A small drawing of a few lines in several colours, as a list of plans holds.
std::string WriteDrawing(int n) {
  const std::string path =
      vvtest::TempDir() + "vvmany" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(n) + ".dxf";
  vvtest::DxfFile f(path);
  f.HeaderR12(100.0, 100.0).EndSection();
  f.Section("TABLES").g(0, "TABLE").g(2, "LAYER").g(70, 3);
  f.g(0, "LAYER").g(2, "0").g(70, 0).g(62, 7).g(6, "CONTINUOUS");
  f.g(0, "LAYER").g(2, "RED").g(70, 0).g(62, 1).g(6, "CONTINUOUS");
  f.g(0, "LAYER").g(2, "ORANGE").g(70, 0).g(62, 30).g(6, "CONTINUOUS");
  f.g(0, "ENDTAB").EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < 6; ++i) f.Line(0.0, i * 10.0, 100.0, (i + n % 5) * 10.0, i % 3 == 0 ? "0" : i % 3 == 1 ? "RED" : "ORANGE");
  f.EndSection();
  f.Close();
  return path;
}

class ManyDrawingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app = new CTestDrawingApp;
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, m_cmdLine, SW_SHOWNORMAL));
    ASSERT_TRUE(m_app->InitInstance());
  }
  void TearDown() override {
    if (m_app) vvtest::DestroyTestDocApp(m_app);
    for (const std::string& path : m_drawings) DeleteFileA(path.c_str());
  }

  char m_cmdLine[1] = {0};
  CTestDocApp* m_app = nullptr;  // owned
  std::vector<std::string> m_drawings;
};

// Each drawing is opened and painted in its window, as a list leaves it. What the drawings after
// the first few take of each resource is what a list of hundreds takes per drawing: the bounds
// leave room for a frame and its view, not for pens per colour nor a picture the size of the
// window per drawing.
TEST_F(ManyDrawingsTest, DrawingsPastTheFirstFewHoldNoPicturesAndFewObjects) {
  const int kFirst = 12, kMore = 24;
  for (int i = 0; i < kFirst; ++i) {
    m_drawings.push_back(WriteDrawing(i));
    ASSERT_NE(vvtest::OpenPainted(m_app, m_drawings.back()), nullptr) << i;
  }
  const int gdiBefore = GdiHeadroom(), userBefore = UserHeadroom();
  const double memoryBefore = CommittedMb();
  for (int i = kFirst; i < kFirst + kMore; ++i) {
    m_drawings.push_back(WriteDrawing(i));
    ASSERT_NE(vvtest::OpenPainted(m_app, m_drawings.back()), nullptr) << i;
  }
  EXPECT_LE(double(gdiBefore - GdiHeadroom()) / kMore, 1.0) << "GDI objects per drawing";
  EXPECT_LE(double(userBefore - UserHeadroom()) / kMore, 6.0) << "USER objects per drawing";
  EXPECT_LE((CommittedMb() - memoryBefore) / kMore, 1.0) << "MB per drawing";
}

}  // namespace
