// What the benchmarks run by hand under Wine share: the application as the program builds it
// for documents, with the toolkit started beforehand as the program does at its start (so its
// cost stays out of what is measured), message boxes printed and answered instead of waiting
// for a person, and the process's processor time.
#pragma once

#include <windows.h>

#include <cstdio>

#include "tests/app/win32/DocAppFixture.h"
#include "vector/ToolkitSession.h"

namespace vvtest {

class CBenchApp : public CTestDocApp {
 public:
  CBenchApp() : CTestDocApp(1024, 768) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(::GetModuleHandleA(nullptr))) return FALSE;
    if (!CTestDocApp::InitInstance()) return FALSE;
    // As the program's start-up leaves it: the status bar shows the progress of an open.
    static_cast<CMainFrame*>(m_pMainWnd)->m_bProgressLive = TRUE;
    return TRUE;
  }
};

// For AfxSetMessageBoxHook.
inline int PrintMessageBox(LPCSTR text, UINT, UINT) {
  std::printf("  message: %s\n", text ? text : "");
  std::fflush(stdout);
  return IDOK;
}

// The application started as the program starts it, with message boxes printed and answered,
// and given the time to show itself; null, the reason printed after `indent`, when it does not
// start.
inline CBenchApp* StartBenchApp(const char* indent = "") {
  AfxSetMessageBoxHook(&PrintMessageBox);
  CBenchApp* app = new CBenchApp;
  char cmdLine[1] = {0};
  if (!AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL) || !app->InitInstance()) {
    std::printf("%sthe application did not start\n", indent);
    return nullptr;
  }
  Pump(50);
  return app;
}

// The process's processor time in milliseconds (user and system): on a loaded machine the
// elapsed times wait for the processor as well, this does not.
inline double CpuNow() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& t) {
    return double((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

}  // namespace vvtest
