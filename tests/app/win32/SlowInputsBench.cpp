// Benchmark under Wine: the small files that once held the program for seconds
// (tests/support/SlowInputs.h), each opened and drawn by the program in a process of its own, so
// that its figures are its own: the processor time of the open and the first paint, and of a
// whole redraw after it (the view drawn anew from the drawing, as a zoom out, a print or a second
// window draw it; and of the process in all, start-up included), then of the steps a user takes
// next, each with its paint: a zoom in to the middle quarter, a pan by the scroll bar's page and
// the zoom back out; the process's peak memory, and every message the program gave the user (a
// message box is printed and answered instead of waiting for a person). While the file opens and
// draws, another thread asks the main window for an answer every 10 ms, as another program or
// the user's input would: the longest wait for one is how long the program did not look at its
// queue, in time and in processor time of the program's thread (which the machine's load does not
// lengthen), in all and in each step (the open, the first paint, the whole redraw). Then a whole
// redraw is stopped by Esc, posted 200 ms into it: the time from the key to the pass's end. A file still busy after two minutes is stopped and reported so.
// The figures the program is held to: no pass is cut; every file draws whole or stops at Esc
// within a tenth of a second, never leaves its queue for longer than that, and stays within 512 MB.
// At the end, each input of four times the count of another of its kind (the growth rows) is
// printed with how many times that one's processor time it took (its whole process, the least of
// three runs, the later two printing nothing), which is to stay within about five.
//   slow_inputs_bench [NAME...]   (no NAME: every input; a NAME picks the inputs it is part of)
#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// A thread that asks a window of the calling thread for an answer every 10 ms and keeps the
// longest wait, in ms and in ms of processor time of the window's thread.
class AnswerWatch {
 public:
  explicit AnswerWatch(HWND window) : m_window(window) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_answerer,
                    THREAD_QUERY_INFORMATION, FALSE, 0);
    m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~AnswerWatch() { Stop(); }
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;
  // On the window's thread: the watch ends. A question may be on its way as it is told to: the
  // thread answers it while it waits for the watch (a plain wait would leave the watch waiting
  // for the answer, and both for each other until the question's time-out), so that the last
  // wait ends where the program looked at its queue again.
  void Stop() {
    if (!m_thread) return;
    InterlockedExchange(&m_stop, 1);
    while (MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    if (m_answerer) CloseHandle(m_answerer);
    m_answerer = nullptr;
  }
  DWORD Longest() const { return m_longest; }
  double LongestProcessorTime() const { return m_longestCpu; }
  // The step the window's thread is in (kSteps of them), set by that thread as it goes on: each
  // wait counts in the step it began in.
  static constexpr int kSteps = 3;
  void SetStep(int step) { InterlockedExchange(&m_step, step); }
  DWORD Longest(int step) const { return m_longestIn[step]; }
  double LongestProcessorTime(int step) const { return m_longestCpuIn[step]; }

 private:
  double AnswererCpu() const {
    FILETIME created, exited, kernel, user;
    if (!m_answerer || !GetThreadTimes(m_answerer, &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
  }
  static DWORD WINAPI Run(LPVOID self) {
    auto* w = static_cast<AnswerWatch*>(self);
    while (!InterlockedCompareExchange(&w->m_stop, 0, 0)) {
      const LONG step = InterlockedCompareExchange(&w->m_step, 0, 0);
      const DWORD asked = GetTickCount();
      const double askedCpu = w->AnswererCpu();
      DWORD_PTR result;
      SendMessageTimeoutA(w->m_window, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
      const DWORD waited = GetTickCount() - asked;
      const double waitedCpu = w->AnswererCpu() - askedCpu;
      if (waited > w->m_longest) w->m_longest = waited;
      if (waitedCpu > w->m_longestCpu) w->m_longestCpu = waitedCpu;
      if (step >= 0 && step < kSteps) {
        if (waited > w->m_longestIn[step]) w->m_longestIn[step] = waited;
        if (waitedCpu > w->m_longestCpuIn[step]) w->m_longestCpuIn[step] = waitedCpu;
      }
      Sleep(10);
    }
    return 0;
  }
  HWND m_window;
  HANDLE m_answerer = nullptr;  // the window's thread, for its processor time
  HANDLE m_thread = nullptr;
  volatile LONG m_stop = 0;
  DWORD m_longest = 0;
  double m_longestCpu = 0;
  volatile LONG m_step = 0;
  DWORD m_longestIn[kSteps] = {};
  double m_longestCpuIn[kSteps] = {};
};

// A whole redraw stopped by Esc, posted from another thread 200 ms into it: the ms from the key to
// the pass's end, and whether the pass was over before the key came.
void RedrawStoppedByEsc(CWinApp* app, CVLRDoc* doc, CView* view) {
  struct Key {
    HWND window;
    DWORD posted;
  } key{app->m_pMainWnd->m_hWnd, 0};
  doc->m_pDwg->DiscardCachedBitmap(TRUE);
  view->Invalidate();
  HANDLE presser = CreateThread(
      nullptr, 0,
      [](LPVOID k) -> DWORD {
        auto* key = static_cast<Key*>(k);
        Sleep(200);
        key->posted = GetTickCount();
        PostMessageA(key->window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        return 0;
      },
      &key, 0, nullptr);
  const DWORD start = GetTickCount();
  view->UpdateWindow();
  const DWORD end = GetTickCount();
  if (presser) {
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
  }
  // A key that came after the pass is the frame's, not the pass's.
  MSG left;
  while (PeekMessageA(&left, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
  if (doc->m_pDwg->WasPassStopped())
    std::printf("  redraw stopped by Esc: %lu ms from the key to the pass's end\n", end - key.posted);
  else
    std::printf("  redraw over in %lu ms, before Esc came\n", end - start);
}

// In the child: the program opens and paints the file, and is given the time to show what it
// posted after the paint.
// Its processor time in all, from start to end, is written to `cpu_file` where one is named: Wine
// gives another process's times only in part.
int RunOne(const char* path, const char* cpu_file) {
  CBenchApp* app = vvtest::StartBenchApp("  ");
  if (!app) return 1;
  AnswerWatch watch(app->m_pMainWnd->m_hWnd);
  const DWORD wallStart = GetTickCount();
  const double start = CpuNow();
  CDocument* doc = app->OpenDocumentFile(path);
  const double opened = CpuNow();
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  watch.SetStep(1);
  if (view) view->UpdateWindow();
  const double painted = CpuNow();
  Pump(100);
  // The whole view drawn again from the drawing, not from the lists the paint kept.
  CVLRDoc* vlr = view ? static_cast<CVLRDoc*>(view->GetDocument()) : nullptr;
  watch.SetStep(2);
  const double before_redraw = CpuNow();
  if (vlr && vlr->IsVector() && vlr->m_pDwg->GetDrawing()) {
    tk_display_invalidate(vlr->m_pDwg->GetDrawing());
    vlr->m_pDwg->DiscardCachedBitmap(TRUE);
    view->Invalidate();
    view->UpdateWindow();
  }
  const double redrawn = CpuNow();
  const DWORD wallEnd = GetTickCount();
  watch.Stop();
  Pump(100);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("  %s: open %.0f ms, first paint %.0f ms: %.0f ms of processor time beyond start-up "
              "(%.0f in all); whole redraw %.0f ms; peak %.0f MB (working set), %.0f MB (committed)\n",
              view ? "opened and drawn" : "not opened", opened - start, painted - opened,
              painted - start, CpuNow(), redrawn - before_redraw, memory.PeakWorkingSetSize / 1048576.0,
              memory.PeakPagefileUsage / 1048576.0);
  std::printf("  %lu ms in all from the open to the end of the whole redraw; the longest the queue waited "
              "for a look: %lu ms (in the program's processor time: %.0f ms)\n",
              wallEnd - wallStart, watch.Longest(), watch.LongestProcessorTime());
  static const char* const kStepNames[AnswerWatch::kSteps] = {"open", "first paint", "whole redraw"};
  std::printf("  the longest wait in each step, in ms and in ms of processor time:");
  for (int step = 0; step < AnswerWatch::kSteps; ++step)
    std::printf("%s %s %lu (%.0f)", step ? ";" : "", kStepNames[step], watch.Longest(step),
                watch.LongestProcessorTime(step));
  std::printf("\n");
  if (vlr && vlr->IsVector()) RedrawStoppedByEsc(app, vlr, view);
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
  if (cpu_file)
    if (FILE* f = std::fopen(cpu_file, "w")) {
      std::fprintf(f, "%.0f\n", CpuNow());
      std::fclose(f);
    }
  return view ? 0 : 2;
}

// The processor time in all that a run wrote to `cpu_file`, in ms; -1 when it wrote none.
double WrittenCpu(const std::string& cpu_file) {
  double ms = -1;
  if (FILE* f = std::fopen(cpu_file.c_str(), "r")) {
    if (std::fscanf(f, "%lf", &ms) != 1) ms = -1;
    std::fclose(f);
  }
  DeleteFileA(cpu_file.c_str());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--one") == 0)
    return RunOne(argv[2], argc == 4 ? argv[3] : nullptr);
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  struct Done {
    const vvtest::SlowInput* input;
    double ms;
  };
  std::vector<Done> done;
  const std::vector<vvtest::SlowInput> inputs = vvtest::SlowInputs();
  // Where the later runs of a growth row print.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  for (const vvtest::SlowInput& input : inputs) {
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
    // A growth row's time is the least of three runs: one run on a busy machine can take half
    // as long again, which would hide or feign the growth the row is there to show.
    bool growth = false;
    for (const vvtest::SlowInput& other : inputs)
      growth = growth || (other.write == input.write && other.variant == input.variant &&
                          (int64_t(other.count) * 4 == input.count ||
                           int64_t(input.count) * 4 == other.count));
    double least = -1;
    for (int run = 0; run < (growth && nowhere != INVALID_HANDLE_VALUE ? 3 : 1); ++run) {
      const std::string cpu_file = path + ".cpu";
      DeleteFileA(cpu_file.c_str());
      std::string command = std::string("\"") + self + "\" --one \"" + path + "\" \"" + cpu_file + "\"";
      STARTUPINFOA si{};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      si.hStdOutput = run ? nowhere : GetStdHandle(STD_OUTPUT_HANDLE);
      si.hStdError = run ? nowhere : GetStdHandle(STD_ERROR_HANDLE);
      PROCESS_INFORMATION pi{};
      if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("  could not be run\n");
        break;
      }
      bool stopped = false;
      if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 10000);
        std::printf("  still busy after 120 s: stopped\n");
        stopped = true;
      }
      // A run that did not open and draw the file (the program did not start, or the file did
      // not open) counts for nothing.
      DWORD code = 1;
      if (!GetExitCodeProcess(pi.hProcess, &code)) code = 1;
      const double ms = WrittenCpu(cpu_file);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      std::fflush(stdout);
      if (stopped || code != 0 || ms < 0) break;
      if (least < 0 || ms < least) least = ms;
    }
    if (least >= 0) done.push_back({&input, least});
    vvtest::RemoveSlowInput(input, path);
  }
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
  // Each input of four times the count of another of its kind, against that one.
  for (const Done& large : done)
    for (const Done& small : done)
      if (small.input->write == large.input->write && small.input->variant == large.input->variant &&
          int64_t(small.input->count) * 4 == large.input->count) {
        const double base = small.ms > 1 ? small.ms : 1;
        std::printf("growth: %s against %s: %.1f times the processor time (%.0f ms against %.0f)%s\n",
                    large.input->name.c_str(), small.input->name.c_str(), large.ms / base,
                    large.ms, small.ms, large.ms > 5 * base ? "; over 5" : "");
      }
  return 0;
}
