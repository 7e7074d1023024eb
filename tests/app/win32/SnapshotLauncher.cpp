// vv_snapshot: waits for Wine's desktop, then runs vv_snapshot_draw.exe beside it with the same
// arguments, handing it this program's standard streams, and ends with its status (the drawing
// program's options and statuses are in SnapshotMain.cpp). The drawing program loads the common
// controls and OLE, which reach the display before its own code runs: started by hand on a loaded
// machine while no desktop stood, it came before Wine's desktop process was up now and then and
// could make no frame ("the main frame could not be made (error 87)"). This program loads none of
// them and waits for the desktop as long as it takes (tests/support/DesktopWait.h).
#include <windows.h>

#include <cstdio>
#include <string>

#include "DesktopWait.h"

namespace {

// The command line after the program's own name, as it was given.
const char* Arguments(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return p;
}

}  // namespace

int main() {
  if (!WaitForDesktop(120000)) std::fprintf(stderr, "vv_snapshot: Wine's desktop did not come up; trying all the same\n");
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string exe(self, n < sizeof self ? n : 0);
  const size_t slash = exe.find_last_of("\\/");
  exe = (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "vv_snapshot_draw.exe";
  std::string commandLine = "\"" + exe + "\"" + Arguments(GetCommandLineA());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "vv_snapshot: %s could not be started (error %lu)\n", exe.c_str(), GetLastError());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
