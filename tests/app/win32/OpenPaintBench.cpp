// Benchmark under Wine: the time from the open command to the end of the view's first complete
// paint, for the largest shared test drawing and for the generated drawings written as DXF: the
// 300,000 entities of the load and save benchmarks (whose figures the targets are given for), then
// the larger drawing of the regeneration benchmark.
// Each drawing opens three times; the program prints every time and the median in milliseconds,
// and after the first open the repaint of a zoom to the middle half (which regenerates), then
// five rounds of steps inside what that recorded: a zoom to the middle quarter, a pan by the
// scroll bar's arrow and by its page, and the zoom back to the half.
// The display lists' size is given per recorded segment (line segments and fill edges).
//   open_paint_bench [--exact] [FILE...]   (no FILE: the drawings above; shared drawings via
//   VV_TESTDATA; --exact: with every approximation of display generation off, to hold the
//   program's own road against)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LargeDxf.h"
#include "MainFrm.h"
#include "TestData.h"
#include "VLRApp.h"
#include "tests/app/win32/BenchApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "resource.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

using vvtest::CBenchApp;
using vvtest::CpuNow;
using vvtest::Pump;

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return ((long long)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

// The largest file of the shared drawing folders, or "" when they are absent.
std::string LargestTestDrawing() {
  std::string best;
  long long bestSize = -1;
  for (const char* folder : {"dxf", "dxf-binary", "dwg"})
    for (const std::string& name : vvtest::TestDataFiles(folder)) {
      std::string path = vvtest::TestDataPath(std::string(folder) + "/" + name);
      long long size = FileSize(path);
      if (size > bestSize) bestSize = size, best = path;
    }
  return best;
}

// The milliseconds of repainting the view after it zoomed to the document rectangle.
double ZoomAndPaint(CVLRView* view, const CRect& rect, double* cpu) {
  tk_regen.entities_done = -1;  // a regeneration counts the entities it reads
  double start = Now();
  const double cpuStart = CpuNow();
  view->ZoomTo(rect);
  view->UpdateWindow();
  const double elapsed = Now() - start;
  *cpu = CpuNow() - cpuStart;
  if (tk_regen.entities_done != -1) std::printf("  (regenerated)\n");
  return elapsed;
}

// The milliseconds of a pan as the user makes it, by the horizontal scroll bar (an arrow or a
// page), and of the paint that follows.
double ScrollAndPaint(CVLRView* view, WPARAM code, double* cpu) {
  tk_regen.entities_done = -1;
  double start = Now();
  const double cpuStart = CpuNow();
  view->SendMessage(WM_HSCROLL, code, 0);
  view->UpdateWindow();
  const double elapsed = Now() - start;
  *cpu = CpuNow() - cpuStart;
  if (tk_regen.entities_done != -1) std::printf("  (regenerated)\n");
  return elapsed;
}

// Opens the drawing and paints its view; the milliseconds from the open command to the end of
// the first complete paint, or a negative value when the drawing did not open. With steps, the
// zoom and pan steps below follow and their times are printed.
double OpenAndPaint(CVLRApp* app, const std::string& path, bool steps) {
  double start = Now();
  const double cpuStart = CpuNow();
  CDocument* doc = app->OpenDocumentFile(path.c_str());
  if (!doc) return -1;
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  if (!view) return -1;
  const double opened = Now() - start, cpuOpened = CpuNow() - cpuStart;
  tk_regen.entities_done = -1;  // a regeneration counts the entities it reads
  view->UpdateWindow();
  double elapsed = Now() - start;
  const double cpuPaint = CpuNow() - cpuStart - cpuOpened;
  if (::GetUpdateRect(view->m_hWnd, nullptr, FALSE)) std::printf("  the view still waits for paint\n");
  const CDwg* dwg = static_cast<CVLRDoc*>(doc)->m_pDwg;
  const uint64_t bytes = dwg && dwg->GetDrawing() ? vec_list_bytes(dwg->GetDrawing()) : 0;
  const uint64_t segments = dwg && dwg->GetDrawing() ? vec_list_segments(dwg->GetDrawing()) : 0;
  std::printf("  open %.0f ms (processor %.0f), first paint %.0f ms (processor %.0f)%s; display "
              "lists %.1f MB, %llu segments, %.1f bytes per segment\n", opened, cpuOpened,
              elapsed - opened, cpuPaint,
              tk_regen.entities_done != -1 ? " (regenerated)" : " (replayed)", bytes / 1048576.0,
              (unsigned long long)segments, segments ? double(bytes) / double(segments) : 0.0);
  if (steps) {
    // The first zoom fills the window with the middle half of the drawing: a new device size,
    // so it regenerates and records. A zoom to the middle quarter, the pans after it and the
    // zoom back to the half stay inside what it recorded.
    auto* vlr = static_cast<CVLRView*>(view);
    const CRect e = vlr->GetExtent();
    auto middle = [&](int part) {
      return CRect(e.left + e.Width() * (part - 1) / (2 * part),
                   e.top + e.Height() * (part - 1) / (2 * part),
                   e.left + e.Width() * (part + 1) / (2 * part),
                   e.top + e.Height() * (part + 1) / (2 * part));
    };
    double cpuHalf;
    const double half = ZoomAndPaint(vlr, middle(2), &cpuHalf);
    std::printf("  zoom to half: %.0f ms (processor %.0f)\n", half, cpuHalf);
    // Five rounds of steps, each back at the half: the medians of each kind of step.
    const char* names[4] = {"zoom in", "pan by arrow", "pan by page", "zoom out"};
    std::vector<double> times[4], cpus[4];
    for (int round = 0; round < 5; ++round) {
      double cpu = 0;
      times[0].push_back(ZoomAndPaint(vlr, middle(4), &cpu));
      cpus[0].push_back(cpu);
      times[1].push_back(ScrollAndPaint(vlr, SB_LINEDOWN, &cpu));
      cpus[1].push_back(cpu);
      times[2].push_back(ScrollAndPaint(vlr, SB_PAGEDOWN, &cpu));
      cpus[2].push_back(cpu);
      times[3].push_back(ZoomAndPaint(vlr, middle(2), &cpu));
      cpus[3].push_back(cpu);
    }
    for (int k = 0; k < 4; ++k) {
      std::sort(times[k].begin(), times[k].end());
      std::sort(cpus[k].begin(), cpus[k].end());
      std::printf("  %s step: median %.0f ms (%.0f to %.0f; processor %.0f)\n", names[k], times[k][2],
                  times[k].front(), times[k].back(), cpus[k][2]);
    }
  }
  app->CloseAllDocuments(FALSE);
  Pump(50);
  return elapsed;
}

void Measure(CVLRApp* app, const std::string& path) {
  std::printf("%s (%lld bytes)\n", path.c_str(), FileSize(path));
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    double ms = OpenAndPaint(app, path, i == 0);
    if (ms < 0) {
      std::printf("  did not open\n");
      return;
    }
    std::printf("  run %d: %.0f ms\n", i + 1, ms);
    std::fflush(stdout);
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("  median: %.0f ms\n", times[1]);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  CBenchApp* app = vvtest::StartBenchApp();
  if (!app) return 1;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--exact") {
    tk_set_exact_road(true);
    first = 2;
  }
  if (argc > first) {
    for (int i = first; i < argc; ++i) Measure(app, argv[i]);
  } else {
    std::string largest = LargestTestDrawing();
    if (largest.empty())
      std::printf("shared test drawings absent (VV_TESTDATA): skipped\n");
    else
      Measure(app, largest);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    struct Generated {
      const char* name;
      bool (*write)(const std::string&);
    } generated[] = {{"vv_generated_300k.dxf", &WriteGeneratedDxf},
                     {"vv_large_generated.dxf", &WriteLargeDxf}};
    for (const Generated& g : generated) {
      const std::string path = std::string(dir) + g.name;
      if (!g.write(path)) {
        std::printf("could not write %s\n", path.c_str());
        continue;
      }
      Measure(app, path);
      DeleteFileA(path.c_str());
    }
  }
  app->CloseAllDocuments(FALSE);
  if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
  Pump(20);
  return 0;
}
