// Benchmark under Wine, run by hand: a shell list of many small files handed to the running
// Vellview.exe in one DDE "#OPENFILE#", as the shell hands over a selection of files. It makes
// the files in a folder of its own (200 x 150 G4 TIFFs, or small DXF drawings of a few lines, or
// only names of no file), starts the program, sends the one command and watches the program's
// document windows appear, printing
//   - how long the client waited for the answer to its command;
//   - the time of the 1st document and the time per document around the 100th and the 250th
//     (the mean over the ten documents around it), so that a cost that grows with the number of
//     documents open shows;
//   - every 50 documents, the time per document over the last 50 and what the program holds:
//     its windows, its GDI and USER objects (GetGuiResources), its kernel handles and its
//     memory, so that a cost that grows with one of them shows beside it;
//   - how long the program took at most to answer a message sent to its main window while the
//     list ran (and how often it did not answer within a second);
//   - every message box the program showed, and after which document it came (it is answered).
// The list of more pictures than the program holds (256 images) gives one message; where it
// comes says whether the count was checked first. A list of names of no file opens no document:
// the time until the program's closing message says what each name cost.
// Several counts (COUNT,COUNT...) run one after another, each in a program of its own; a count
// four times another is printed at the end with how many times that one's time its list took
// (to its last document, or to the closing message of names of no file), which is to stay
// within about five: no name is checked by a walk of the names before it.
//   shell_list_bench [COUNT[,COUNT...] [PROGRAM [KIND]]]   (COUNT files, 300 when not given;
//   PROGRAM the Vellview.exe to run, the one of this build when not given or "-"; KIND tif (the
//   default), dxf or missing)
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DxfFile.h"
#include "img_core.h"
#include "img_fixture.h"
#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "ShellConversation.h"
#include "win32/ProcessHoldings.h"

namespace {

HWND g_server = nullptr;  // the program's window that answers on the System topic

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The document windows: the direct children of the document area, from one list of them. A walk
// from sibling to sibling asks the other process once a window, and while the list opens its
// windows change places under the walk: near 700 documents one walk counted twice the windows
// there were.
int CountChildren(HWND mdi) {
  struct Count {
    HWND mdi;
    int n;
  } count = {mdi, 0};
  EnumChildWindows(
      mdi,
      [](HWND w, LPARAM p) -> BOOL {
        Count& c = *reinterpret_cast<Count*>(p);
        if (GetParent(w) == c.mdi) ++c.n;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.n;
}

// Another program's messages to the main window while the list runs, from a thread of their own
// so that a program that does not answer holds up nothing else of the benchmark.
struct Probe {
  volatile bool stop = false;
  int probes = 0, unanswered = 0;
  double worst = 0;
};

DWORD WINAPI ProbeThread(void* param) {
  Probe& p = *static_cast<Probe*>(param);
  while (!p.stop) {
    const double before = Now();
    DWORD_PTR result;
    const bool ok = SendMessageTimeoutA(g_server, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
    p.worst = std::max(p.worst, Now() - before);
    ++p.probes;
    if (!ok) ++p.unanswered;
    Sleep(100);
  }
  return 0;
}

// A dialog of the program that shows now, or null.
HWND FindBox(DWORD pid) {
  vvdrive::FindArgs args = {pid, "", false, nullptr, nullptr};
  EnumWindows(&vvdrive::FindTopLevel, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

// What the program holds now, on one line.
std::string Holdings(HANDLE process, DWORD pid) {
  DWORD handles = 0;
  GetProcessHandleCount(process, &handles);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, &memory, sizeof memory);
  char line[200];
  std::snprintf(line, sizeof line, "windows %d, GDI objects %lu, USER objects %lu, handles %lu, memory %lu MB",
                vvtest::CountWindows(pid), GetGuiResources(process, GR_GDIOBJECTS),
                GetGuiResources(process, GR_USEROBJECTS), handles,
                static_cast<unsigned long>(memory.WorkingSetSize >> 20));
  return line;
}

// Mean time per document around document n (1-based), over the documents n-5 .. n+5.
double PerDocument(const std::vector<double>& at, int n) {
  const int lo = std::max(1, n - 5), hi = std::min(int(at.size()), n + 5);
  if (hi <= lo) return -1;
  return (at[size_t(hi - 1)] - at[size_t(lo - 1)]) / double(hi - lo);
}

// One list of `count` files in a program started for it; the time from the command to the last
// document (or, for names of no file, to the program's message about them) in ms, or -1 when
// the list did not run.
double RunList(int count, const std::string& exe, const std::string& kind) {
  const bool missing = kind == "missing";
  const std::string folder = vvapptest::MakeTempFolder("vv_shell_list_bench");
  std::string list = "#OPENFILE#|";
  const ImgImage sheet = imgtest::Drawing(200, 150);
  auto fileName = [&](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet%03d.%s", i + 1, missing ? "dxf" : kind.c_str());
    return folder + name;
  };
  for (int i = 0; i < count; ++i) {
    const std::string path = fileName(i);
    const bool written = missing         ? true
                         : kind == "tif" ? img_save_file(sheet, path.c_str(), IMG_FMT_TIFF_G4) == IMG_OK
                                         : vvtest::WriteEightLines(path, i);
    if (!written) {
      std::printf("%s could not be written\n", path.c_str());
      return -1;
    }
    list += (i ? ";" : "") + path;
  }

  // The program's profile for the run: a file no reader takes waits on no quick viewer. The
  // user's own profile comes back afterwards.
  const std::string ini = vvapptest::ProfilePath("Vellview"), kept = ini + ".bench";
  const bool hadProfile = CopyFileA(ini.c_str(), kept.c_str(), FALSE) != 0;
  DeleteFileA(ini.c_str());
  WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());

  std::string cmd = "\"" + exe + "\" /T";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("%s did not start\n", exe.c_str());
    return -1;
  }
  vvdrive::ShellConversation shell;
  for (const DWORD start = GetTickCount(); !shell.Initiate(HWND_BROADCAST, SMTO_ABORTIFHUNG, 2000) &&
                                           GetTickCount() - start < 60000;)
    Sleep(200);
  if (!shell.Connected()) {
    std::printf("the program did not answer on the System topic\n");
    TerminateProcess(pi.hProcess, 1);
    return -1;
  }
  g_server = shell.Server();
  vvdrive::Settle(g_server);
  HWND mdi = FindWindowExA(g_server, nullptr, "MDICLIENT", nullptr);

  if (kind == "tif")
    std::printf("%d pictures of 200 x 150 (G4 TIFF) in one #OPENFILE#\n", count);
  else if (kind == "dxf")
    std::printf("%d drawings of 8 lines (DXF) in one #OPENFILE#\n", count);
  else
    std::printf("%d names of no file in one #OPENFILE#\n", count);
  std::printf("  at the start: %s\n", Holdings(pi.hProcess, pi.dwProcessId).c_str());
  std::fflush(stdout);
  const double sent = Now();
  shell.Post(list);
  double answered = -1, lastChange = sent, nextBoxLook = sent;
  double boxGone = -1;  // when a message that came before the first document was answered
  double listEnded = -1;  // when the message that ends a list of names of no file showed
  Probe probe;
  HANDLE prober = CreateThread(nullptr, 0, &ProbeThread, &probe, 0, nullptr);
  std::vector<double> at;  // when the document of each count first showed
  HWND top = nullptr;
  int seen = 0, reported = 0;
  for (;;) {
    const double now = Now();
    if (answered < 0 && shell.Answers() > 0) answered = now - sent;
    // A new document's frame goes to the top of its siblings: a new top window is one more
    // document. The full count (a few hundred cross-process calls) only when the top changed.
    HWND first = GetWindow(mdi, GW_CHILD);
    if (first != top) {
      top = first;
      const int n = CountChildren(mdi);
      for (; seen < n; ++seen) at.push_back(now - sent);
      lastChange = now;
    }
    if (now >= nextBoxLook) {
      if (HWND box = FindBox(pi.dwProcessId)) {
        std::printf("  message after %d documents, at %.1f s: %s\n", seen, (now - sent) / 1000,
                    vvdrive::MessageText(box).c_str());
        std::fflush(stdout);
        // The names of no file end in the program's message about them.
        if (missing) {
          listEnded = now - sent;
          vvdrive::Press(box, IDOK);
          break;
        }
        vvdrive::Press(box, IDOK);
        vvdrive::WaitGone(box, 5000);
        lastChange = Now();
        if (seen == 0) boxGone = lastChange - sent;
      }
      // The message that ends a list of names of no file is its time: looked for more often.
      nextBoxLook = Now() + (missing ? 10 : 200);
    }
    if (seen >= count || now - lastChange > 60000) break;
    for (; reported + 50 <= seen; reported += 50) {
      const double end = at[size_t(reported + 49)], begin = reported > 0 ? at[size_t(reported - 1)] : 0;
      std::printf("  %d documents at %.1f s, %.0f ms a document; %s\n", reported + 50, end / 1000,
                  (end - begin) / 50, Holdings(pi.hProcess, pi.dwProcessId).c_str());
      std::fflush(stdout);
    }
    Sleep(1);
  }
  probe.stop = true;
  WaitForSingleObject(prober, INFINITE);
  CloseHandle(prober);
  for (const double start = Now(); answered < 0 && Now() - start < 60000; Sleep(1)) {
    if (shell.Answers() > 0) answered = Now() - sent;
  }
  std::printf("answer to the command: %s\n",
              answered < 0 ? "none" : (std::to_string(int(answered)) + " ms").c_str());
  std::printf("documents opened: %d, the last at %.1f s\n", seen, at.empty() ? 0 : at.back() / 1000);
  if (!at.empty()) {
    std::printf("1st document: %.0f ms after the command", at[0]);
    if (boxGone >= 0) std::printf(", %.0f ms after the message before it was answered", at[0] - boxGone);
    std::printf("\n");
  }
  for (int n : {100, 250}) {
    if (int(at.size()) >= n)
      std::printf("per document around the %dth: %.0f ms\n", n, PerDocument(at, n));
    else
      std::printf("per document around the %dth: not reached\n", n);
  }
  std::printf("messages sent to the main window while the list ran: %d, the slowest answer %.0f ms, "
              "%d not answered within 1 s\n",
              probe.probes, probe.worst, probe.unanswered);
  std::fflush(stdout);

  // The list's time: to its last document, or to the message that ends a list of names of no
  // file.
  const double took = missing ? listEnded : (at.empty() ? -1 : at.back());
  shell.Post("#EXIT#");
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    vvdrive::ShellConversation::Pump();
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    if (HWND box = FindBox(pi.dwProcessId)) vvdrive::Press(box, IDNO);
  }
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DeleteFileA(ini.c_str());
  if (hadProfile) MoveFileA(kept.c_str(), ini.c_str());
  for (int i = 0; i < count; ++i) {
    DeleteFileA(fileName(i).c_str());
    DeleteFileA((fileName(i) + ".VLR").c_str());
  }
  RemoveDirectoryA(folder.c_str());
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (const char* at = argc > 1 ? argv[1] : "300"; *at;) {
    char* end = nullptr;
    counts.push_back(std::max(1, int(std::strtol(at, &end, 10))));
    if (end == at) return std::printf("COUNT is a number or numbers split by commas\n"), 1;
    at = *end == ',' ? end + 1 : end;
  }
  const std::string kind = argc > 3 ? argv[3] : "tif";
  if (kind != "tif" && kind != "dxf" && kind != "missing") {
    std::printf("KIND is tif, dxf or missing\n");
    return 1;
  }
  const std::string exe = argc > 2 && std::string(argv[2]) != "-" ? argv[2] : vvapptest::ProgramDir() + "..\\..\\..\\app\\Vellview.exe";
  std::vector<double> took;
  for (int count : counts) took.push_back(RunList(count, exe, kind));
  for (size_t large = 0; large < counts.size(); ++large)
    for (size_t small = 0; small < counts.size(); ++small)
      if (counts[small] * 4 == counts[large] && took[small] > 0 && took[large] > 0) {
        const double ratio = took[large] / took[small];
        std::printf("growth: %d names against %d: %.1f times the time (%.0f ms against %.0f)%s\n",
                    counts[large], counts[small], ratio, took[large], took[small], ratio > 5 ? "; over 5" : "");
      }
  return 0;
}
