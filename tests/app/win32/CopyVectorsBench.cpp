// Benchmark under Wine: "Edit/Copy vectors" of a 300,000-entity drawing (240,000 lines, 30,000
// arcs, 30,000 circles, written as DXF): the time to draw the view into the metafile three times,
// with the median, and the metafile's size.
//   copy_vectors_bench
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/win32/DocAppFixture.h"
#include "tests/support/DxfFile.h"
#include "vector/ToolkitSession.h"

namespace {

class CBenchApp : public CTestDocApp {
 public:
  CBenchApp() : CTestDocApp(1024, 768) {}
  BOOL InitInstance() override {
    // The toolkit starts first, and if that fails `&&` skips the application's own start, so main
    // gets FALSE and ends with 1.
    return InitDwgToolkitOnce(::GetModuleHandleA(nullptr)) && CTestDocApp::InitInstance();
  }
};

// Answers every box with IDOK at once, so an unattended run never waits for a click.
int PrintMessageBox(LPCSTR text, UINT, UINT) {
  std::printf("  message: %s\n", text ? text : "");
  return IDOK;
}

// Elapsed time in milliseconds from the performance counter; only the difference of two calls
// means anything.
double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

bool WriteDrawing(const std::string& path) {
  vvtest::DxfFile f(path);
  if (!f.IsOpen()) return false;
  f.HeaderR12(1000, 1000).EndSection();
  f.Section("ENTITIES");
  for (long i = 0; i < 300000; ++i) {
    // The two steps wrap at 1000 and scatter the entities over the square: i = 2000 gives x = 1236
    // - 1000 = 236 and y = 754.
    const double x = std::fmod(i * 0.618, 1000.0), y = std::fmod(i * 0.377, 1000.0);
    // The last digit of i picks the kind: 8 an arc, 9 a circle, 0 to 7 a line, hence 30,000,
    // 30,000 and 240,000.
    if (i % 10 == 8) {
      f.g(0, "ARC").g(8, "0").Point(10, x, y).g(40, 2.0).g(50, 0.0).g(51, 140.0);
    } else if (i % 10 == 9) {
      f.g(0, "CIRCLE").g(8, "0").Point(10, x, y).g(40, 1.5);
    } else {
      f.Line(x, y, x + 3, y + 2);
    }
  }
  f.EndSection();
  return f.Close();
}

}  // namespace

int main() {
  AfxSetMessageBoxHook(&PrintMessageBox);
  const std::string path = vvtest::TempDir() + "vv_copy_bench_" + std::to_string(GetCurrentProcessId()) + ".dxf";
  if (!WriteDrawing(path)) return 1;
  CBenchApp* app = new CBenchApp;
  char cmdLine[1] = {0};
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL) || !app->InitInstance()) return 1;
  CVLRView* view = vvtest::OpenPainted(app, path);
  if (!view) return 1;
  view->ZoomEntire();
  std::vector<double> times;
  UINT bytes = 0;
  for (int i = 0; i < 3; ++i) {
    const double start = Now();
    CSize size;
    HMETAFILE metafile = view->MakeVectorMetafile(&size);
    // The clock stops before the size query, the deletion and the printing, so none of them is
    // measured.
    times.push_back(Now() - start);
    if (!metafile) return 1;
    // With no buffer the call copies nothing and returns the size in bytes.
    bytes = GetMetaFileBitsEx(metafile, 0, nullptr);
    DeleteMetaFile(metafile);
    std::printf("copy vectors: %.0f ms, metafile %u bytes (%ld x %ld)\n", times.back(), bytes, size.cx, size.cy);
  }
  std::sort(times.begin(), times.end());
  // Of three sorted times, index 1 is the middle one; the size is that of the last run.
  std::printf("median: %.0f ms, metafile %.1f MB\n", times[1], bytes / 1048576.0);
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
  return 0;
}
