// Wine's desktop process started and waited for before the first window (see DesktopWait.h).
#include "DesktopWait.h"

namespace {

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The top-level windows of this thread's desktop, counted without asking for the desktop's own
// window: that ask is the first window's, which starts the desktop's process and gives it ten
// seconds.
int DesktopWindows() {
  int count = 0;
  ::EnumDesktopWindows(::GetThreadDesktop(::GetCurrentThreadId()), &CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

BOOL UnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

BOOL WaitForDesktop(DWORD timeoutMs) {
  if (!UnderWine() || DesktopWindows() > 0) return TRUE;
  // The command Wine itself starts the desktop with; one that finds the desktop of another such
  // process (started meanwhile by another program) ends at once, and that one is waited for.
  char command[] = "C:\\windows\\system32\\explorer.exe /desktop";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
  const DWORD start = ::GetTickCount();
  ::WaitForInputIdle(pi.hProcess, timeoutMs);
  // A desktop process that could not start at all (no display) ends too: the wait for another
  // one then ends after a while rather than at the time given.
  const DWORD kAfterItsEndMs = 10000;
  DWORD endedAt = 0;
  BOOL standing = FALSE;
  for (;;) {
    if (DesktopWindows() > 0) {
      standing = TRUE;
      break;
    }
    const DWORD now = ::GetTickCount();
    if (now - start > timeoutMs || (endedAt && now - endedAt > kAfterItsEndMs)) break;
    if (endedAt)
      ::Sleep(100);
    else if (::WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0)
      endedAt = ::GetTickCount();
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return standing;
}
