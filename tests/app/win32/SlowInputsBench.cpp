// Benchmark under Wine: the small files that once held the program for seconds
// (tests/support/SlowInputs.h), each opened and drawn by the program in a process of its own, so
// that its figures are its own: the processor time of the open and the first paint, and of a
// whole redraw after it (the view drawn anew from the drawing, as a zoom out, a print or a second
// window draw it; and of the process in all, start-up included), then of the steps a user takes
// next, each with its paint: a zoom in to the middle quarter, a pan by the scroll bar's page and
// the zoom back out; the process's peak memory, and every message the program gave the user (a
// message box is printed and answered instead of waiting for a person). A file still busy after
// two minutes is stopped and reported so.
// The figures the program is held to: 2 s of processor time beyond start-up for the open, first
// paint and whole redraw, 2 s for each step, and 512 MB a file.
//   slow_inputs_bench [NAME...]   (no NAME: every input; a NAME picks the inputs it is part of)
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SlowInputs.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/win32/BenchApp.h"
#include "toolkit/core/display_state.h"
#include "toolkit/display/regen.h"
#include "vector/Dwg.h"

namespace {

using vvtest::CBenchApp;
using vvtest::CpuNow;
using vvtest::Pump;

// The processor time of a step the user takes and of the paint it asks for; says whether the
// view was drawn anew from the drawing rather than replayed from the lists.
template <typename Step>
void TimeStep(const char* name, CView* view, Step step) {
  tk_regen.entities_done = -1;  // a regeneration counts the entities it reads
  const double start = CpuNow();
  step();
  view->UpdateWindow();
  std::printf("  %s: %.0f ms of processor time%s\n", name, CpuNow() - start,
              tk_regen.entities_done != -1 ? " (drawn anew)" : " (replayed)");
}

// In the child: the program opens and paints the file, and is given the time to show what it
// posted after the paint.
int RunOne(const char* path) {
  CBenchApp* app = vvtest::StartBenchApp("  ");
  if (!app) return 1;
  const double start = CpuNow();
  CDocument* doc = app->OpenDocumentFile(path);
  const double opened = CpuNow();
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  if (view) view->UpdateWindow();
  const double painted = CpuNow();
  Pump(100);
  // The whole view drawn again from the drawing, not from the lists the paint kept.
  CVLRDoc* vlr = view ? static_cast<CVLRDoc*>(view->GetDocument()) : nullptr;
  const double before_redraw = CpuNow();
  if (vlr && vlr->IsVector() && vlr->m_pDwg->GetDrawing()) {
    tk_display_invalidate(vlr->m_pDwg->GetDrawing());
    vlr->m_pDwg->DiscardCachedBitmap(TRUE);
    view->Invalidate();
    view->UpdateWindow();
  }
  const double redrawn = CpuNow();
  Pump(100);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("  %s: open %.0f ms, first paint %.0f ms: %.0f ms of processor time beyond start-up "
              "(%.0f in all); whole redraw %.0f ms; peak %.0f MB (working set), %.0f MB (committed)\n",
              view ? "opened and drawn" : "not opened", opened - start, painted - opened,
              painted - start, CpuNow(), redrawn - before_redraw, memory.PeakWorkingSetSize / 1048576.0,
              memory.PeakPagefileUsage / 1048576.0);
  std::fflush(stdout);
  if (vlr && vlr->IsVector()) {
    auto* vlrView = static_cast<CVLRView*>(view);
    const CRect e = vlrView->GetExtent();
    const CRect quarter(e.left + e.Width() * 3 / 8, e.top + e.Height() * 3 / 8,
                        e.left + e.Width() * 5 / 8, e.top + e.Height() * 5 / 8);
    TimeStep("zoom in by 4", view, [&] { vlrView->ZoomTo(quarter); });
    TimeStep("pan by a page", view, [&] { view->SendMessage(WM_HSCROLL, SB_PAGEDOWN, 0); });
    TimeStep("zoom back out", view, [&] { vlrView->ZoomOut(); });
    Pump(100);
  }
  std::fflush(stdout);
  vvtest::DestroyTestDocApp(app);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--one") == 0) return RunOne(argv[2]);
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  for (const vvtest::SlowInput& input : vvtest::SlowInputs()) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || input.name.find(argv[i]) != std::string::npos;
    if (!wanted) continue;
    const std::string path = vvtest::WriteSlowInput(input, dir);
    if (path.empty()) {
      std::printf("%s: could not be written\n", input.name.c_str());
      continue;
    }
    std::printf("%s\n", input.name.c_str());
    std::fflush(stdout);
    std::string command = std::string("\"") + self + "\" --one \"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      std::printf("  could not be run\n");
      continue;
    }
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 10000);
      std::printf("  still busy after 120 s: stopped\n");
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::fflush(stdout);
    DeleteFileA(path.c_str());
  }
  return 0;
}
