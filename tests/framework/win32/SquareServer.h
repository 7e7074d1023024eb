// The picture server program of the OLE container tests (SquareServer.cpp): its objects' picture
// is a black square filling the object, so a container that draws one shows where it lies. The
// tests register it by starting it once by hand, as a user's first start would.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vvtest {

// {6E2F4A18-3C5B-4D7E-8A91-0B2C3D4E5F60}
const CLSID kSquareServerClsid = {0x6E2F4A18, 0x3C5B, 0x4D7E, {0x8A, 0x91, 0x0B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};
const char kSquareServerClassKey[] = "CLSID\\{6E2F4A18-3C5B-4D7E-8A91-0B2C3D4E5F60}";
const char kSquareServerExe[] = "framework_win_square_server.exe";
const LONG kSquareExtent = 2000;  // HIMETRIC, both ways

// The server program beside the running test program.
inline std::string SquareServerPath() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path(module);
  return path.substr(0, path.find_last_of('\\') + 1) + kSquareServerExe;
}

// Starts the server by hand (it writes its class's entries and ends) and waits for it; true when
// it ended and its class names it as the local server.
inline bool RegisterSquareServer(DWORD waitMs = 60000) {
  std::string exe = SquareServerPath();
  std::string cmd = "\"" + exe + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const bool ended = WaitForSingleObject(pi.hProcess, waitMs) == WAIT_OBJECT_0;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  char server[MAX_PATH] = "";
  LONG size = sizeof server;
  const std::string key = std::string(kSquareServerClassKey) + "\\LocalServer32";
  return ended && RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), server, &size) == ERROR_SUCCESS &&
         lstrcmpiA(server, exe.c_str()) == 0;
}

// The running server programs.
inline std::vector<DWORD> SquareServerProcesses() {
  std::vector<DWORD> pids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 e = {};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
    if (lstrcmpiA(e.szExeFile, kSquareServerExe) == 0) pids.push_back(e.th32ProcessID);
  }
  CloseHandle(snap);
  return pids;
}

// A server program that was not running before, opened to wait for its end; null for none.
inline HANDLE OpenNewSquareServer(const std::vector<DWORD>& before) {
  for (DWORD pid : SquareServerProcesses()) {
    if (std::find(before.begin(), before.end(), pid) == before.end()) return OpenProcess(SYNCHRONIZE, FALSE, pid);
  }
  return nullptr;
}

// Runs the caller's messages (COM's incoming calls among them) until the process ends or the
// wait does.
inline bool ProcessEndsPumping(HANDLE process, DWORD waitMs = 60000) {
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > waitMs) return false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
  return true;
}

}  // namespace vvtest
