// Benchmark under Wine, run by hand: what each open drawing holds of the process's limited
// resources. The application opens small DXF drawings one after another in maximised windows, as a
// shell list does, and at 0, 50, 200, 600, ... drawings it prints
//   - the GDI objects and USER objects the process can still make (it makes pens, then menus,
//     until one is refused, and frees them): GetGuiResources reads 0 under Wine, the headroom does
//     not, and a resource that each drawing holds shows as headroom that falls with the count;
//   - its windows, kernel handles and committed memory;
//   - the time per drawing over the last step.
//   many_drawings_bench [COUNT]   (COUNT drawings, 600 when not given)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DxfFile.h"
#include "tests/app/win32/BenchApp.h"
#include "tests/app/win32/ProcessHoldings.h"

namespace {

using vvtest::CBenchApp;
using vvtest::Pump;
using vvtest::CountWindows;
using vvtest::GdiHeadroom;
using vvtest::UserHeadroom;

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

void PrintHoldings(int n, double msEach) {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("%5d drawings: GDI headroom %d, USER headroom %d, windows %d, handles %lu, committed %lu MB, "
              "%.0f ms a drawing\n",
              n, GdiHeadroom(), UserHeadroom(), CountWindows(GetCurrentProcessId()), handles,
              static_cast<unsigned long>(memory.PagefileUsage >> 20), msEach);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  CBenchApp* app = vvtest::StartBenchApp();
  if (!app) return 1;
  const std::string folder = vvapptest::MakeTempFolder("vv_many_drawings_bench");
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet%04d.dxf", i + 1);
    names.push_back(folder + name);
    if (!vvtest::WriteEightLines(names.back(), i)) {
      std::printf("%s could not be written\n", names.back().c_str());
      return 1;
    }
  }
  std::printf("%d drawings of 8 lines (DXF), each opened and drawn in a maximised window\n", count);
  PrintHoldings(0, 0);
  double since = Now();
  int last = 0;
  for (int i = 0; i < count; ++i) {
    if (!app->OpenDocumentFile(names[size_t(i)].c_str())) {
      std::printf("drawing %d did not open\n", i + 1);
      PrintHoldings(i, (Now() - since) / std::max(1, i - last));
      break;
    }
    Pump(1);
    const int n = i + 1;
    if (n == 50 || n == 200 || n % 200 == 0 || n == count) {
      PrintHoldings(n, (Now() - since) / (n - last));
      last = n;
      since = Now();
    }
  }
  vvtest::DestroyTestDocApp(app);
  for (const std::string& name : names) {
    DeleteFileA(name.c_str());
    DeleteFileA((name + ".VLR").c_str());
  }
  RemoveDirectoryA(folder.c_str());
  return 0;
}
