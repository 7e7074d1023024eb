// Driving the real Vellview.exe from a test program, as a user would: starting it on a command
// line, finding its windows and dialogs, pressing buttons, filling the system's file dialog,
// answering message boxes, and ending it. Messages that open something modal are posted, the
// rest sent with a time-out, so a test never waits on a program that waits on the test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace vvdrive {

struct FindArgs {
  DWORD pid;
  const char* prefix;
  bool needMenu;
  HWND except;
  HWND found;
};

inline BOOL CALLBACK FindTopLevel(HWND hWnd, LPARAM lParam) {
  FindArgs* args = reinterpret_cast<FindArgs*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  if (pid != args->pid || !IsWindowVisible(hWnd) || hWnd == args->except) return TRUE;
  if (args->needMenu && !GetMenu(hWnd)) return TRUE;
  char klass[64] = "";
  GetClassNameA(hWnd, klass, sizeof klass);
  // Without a menu only dialogs count (the main window and its helpers are no answer).
  if (!args->needMenu && std::strcmp(klass, "#32770") != 0) return TRUE;
  char title[512] = "";
  GetWindowTextA(hWnd, title, sizeof title);
  if (std::strncmp(title, args->prefix, std::strlen(args->prefix)) != 0) return TRUE;
  args->found = hWnd;
  return FALSE;
}

struct SplashArgs {
  DWORD pid;
  HWND found;
};

inline BOOL CALLBACK FindSplashWindow(HWND hWnd, LPARAM lParam) {
  SplashArgs* args = reinterpret_cast<SplashArgs*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  if (pid != args->pid || !IsWindowVisible(hWnd) || GetMenu(hWnd)) return TRUE;
  const LONG style = GetWindowLongA(hWnd, GWL_STYLE);
  if (!(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION) return TRUE;
  char klass[64] = "";
  GetClassNameA(hWnd, klass, sizeof klass);
  if (std::strncmp(klass, "Afx:", 4) != 0) return TRUE;
  args->found = hWnd;
  return FALSE;
}

// The splash window of the process: a visible top-level popup of the framework's own classes
// with neither caption nor menu; null when none shows.
inline HWND FindSplash(DWORD pid) {
  SplashArgs args = {pid, nullptr};
  EnumWindows(&FindSplashWindow, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

// A visible top-level window of the process whose title starts so (a dialog unless needMenu);
// null when none shows in time.
inline HWND WaitWindow(DWORD pid, const char* prefix, bool needMenu = false, DWORD ms = 60000,
                       HWND except = nullptr) {
  const DWORD start = GetTickCount();
  for (;;) {
    FindArgs args = {pid, prefix, needMenu, except, nullptr};
    EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&args));
    if (args.found || GetTickCount() - start > ms) return args.found;
    Sleep(100);
  }
}

inline bool WaitGone(HWND hWnd, DWORD ms = 30000) {
  const DWORD start = GetTickCount();
  while (IsWindow(hWnd) && IsWindowVisible(hWnd)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}

// Waits until the condition holds: for a state the program reaches after a posted message, a
// box answer or a file event, which a loaded machine may reach late. True when it held in time.
template <class Condition>
bool WaitUntil(Condition holds, DWORD ms = 30000) {
  for (const DWORD start = GetTickCount(); !holds(); Sleep(50))
    if (GetTickCount() - start > ms) return holds();
  return true;
}

// Reads the value until it is the one expected or the time is up; returns the last value read,
// so that a test's check of it shows what the program had instead.
template <class Read, class T>
T WaitValue(Read read, const T& expected, DWORD ms = 30000) {
  T value = read();
  for (const DWORD start = GetTickCount(); !(value == expected) && GetTickCount() - start <= ms; value = read())
    Sleep(50);
  return value;
}

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Returns once the window's thread has done what it was doing and reads its messages again.
inline void Settle(HWND hWnd) {
  DWORD_PTR result;
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
}

// The whole text, as the user reads it: the gathered messages of a list run to thousands of
// characters. Asked as the user would, waiting for the window's thread: a box shown after more
// than five seconds of work (a long list checked on a loaded machine) counts as hung to the
// system until its thread reads its first message, and a read that gave up on a hung thread
// found such a box, standing with its text, empty.
inline std::string Text(HWND hWnd) {
  char text[16384] = "";
  SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 60000, nullptr);
  return text;
}

// The text of a message box (its static text, id 0xFFFF).
inline std::string MessageText(HWND box) { return Text(GetDlgItem(box, 0xFFFF)); }

// A button of a dialog pressed, posted: it may open something modal.
inline void Press(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// A command of the main window's menu or toolbar, posted: for commands that open something modal.
inline void Command(HWND main, UINT id) { PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// A command that opens nothing modal, sent: it is done when this returns. (A posted one would
// wait behind the messages sent after it, which the program takes first.)
inline void SendCommand(HWND main, UINT id) {
  DWORD_PTR result;
  SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0, SMTO_NORMAL, 60000, &result);
}

// The system's save or open dialog: the name typed into its name box and OK pressed.
inline bool ChooseFile(HWND dlg, const std::string& path) {
  HWND name = GetDlgItem(dlg, 0x47c);  // the explorer dialog's name box (cmb13)
  if (!name) name = GetDlgItem(dlg, 0x480);  // edt1
  if (!name) return false;
  DWORD_PTR result;
  SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_NORMAL, 30000, &result);
  Press(dlg, IDOK);
  return true;
}

// The program, started on a command line and ended as the user ends it.
class Program {
 public:
  ~Program() { Kill(); }

  // Without waitForMain it returns once the program runs: the files of the command line open
  // before the main window shows, so a message of theirs is answered before WaitMain. Without
  // "/T" in the arguments the program starts as the shell starts it for a file, splash and all.
  bool Start(const std::string& arguments, bool waitForMain = true) {
    const std::string exe = ExePath();
    std::string cmd = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // Under heavy load Wine now and then fails a process creation that succeeds a moment later;
    // the program never ran then, so another try tests the same thing.
    for (int attempt = 0; !CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                          &process_);
         ++attempt) {
      std::fprintf(stderr, "program start failed (error %lu)%s\n", GetLastError(), attempt < 4 ? ", again" : "");
      if (attempt == 4) return false;
      Sleep(500);
    }
    return !waitForMain || WaitMain();
  }
  // The same with a command line of any characters, as the shell passes names outside the code
  // page.
  bool Start(const std::wstring& arguments, bool waitForMain = true) {
    const std::string exe = ExePath();
    std::wstring wexe(exe.begin(), exe.end());
    std::wstring cmd = L"\"" + wexe + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    if (!CreateProcessW(wexe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_))
      return false;
    return !waitForMain || WaitMain();
  }
  // Waits for the main window to show and take messages, and for the files of the command line
  // to have opened: one whose open takes long shows the window before it has (the program marks
  // its window meanwhile).
  bool WaitMain(DWORD ms = 60000) {
    main_ = WaitWindow(process_.dwProcessId, "", true, ms);
    if (main_ && !WaitUntil([this] { return !GetPropA(main_, "VellviewStartingUp"); }, ms)) return false;
    if (main_) Settle(main_);
    return main_ != nullptr;
  }
  // The main window once it shows and takes messages, the files of the command line still
  // opening or not (a wait for the annotation index, a long open).
  HWND WaitMainShown(DWORD ms = 60000) {
    main_ = WaitWindow(process_.dwProcessId, "", true, ms);
    if (main_) Settle(main_);
    return main_;
  }
  // The files of the command line are still opening.
  bool StartingUp() const { return main_ && GetPropA(main_, "VellviewStartingUp"); }
  // Started on a virtual desktop of Wine's, as "wine explorer /desktop=name,1280x1024" starts it:
  // Wine stacks and activates its windows itself there, and hands drops over from the desktop's
  // process. The calling thread moves to that desktop, so that it sees the program's windows;
  // it must not have made a window of its own before.
  bool StartOnDesktop(const char* desktop, const std::string& arguments) {
    std::string cmd = std::string("explorer.exe /desktop=") + desktop + ",1280x1024 \"" + ExePath() + "\" " +
                      arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &desktop_))
      return false;
    HDESK hDesk = nullptr;
    for (int i = 0; i < 300 && !hDesk; ++i) {
      hDesk = OpenDesktopA(desktop, 0, FALSE, GENERIC_ALL);
      if (!hDesk) Sleep(100);
    }
    if (!hDesk) return false;
    previous_ = GetThreadDesktop(GetCurrentThreadId());
    if (!SetThreadDesktop(hDesk)) return false;
    desk_ = hDesk;
    // The program is the one with a main window there.
    const DWORD start = GetTickCount();
    HWND found = nullptr;
    while (!found && GetTickCount() - start < 60000) {
      for (HWND w = GetTopWindow(nullptr); w && !found; w = GetWindow(w, GW_HWNDNEXT))
        if (IsProgramMain(w)) found = w;
      if (!found) Sleep(100);
    }
    if (!found) return false;
    DWORD pid = 0;
    process_.dwThreadId = GetWindowThreadProcessId(found, &pid);
    process_.dwProcessId = pid;
    process_.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    main_ = found;
    Settle(main_);
    return process_.hProcess != nullptr;
  }
  // Closes the main window; true when the program ended in time.
  bool Close(DWORD ms = 60000) {
    if (!process_.hProcess) return true;
    if (main_ && IsWindow(main_)) PostMessageA(main_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
  }
  bool Running() const { return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  void Kill() {
    if (process_.hProcess) {
      if (Running()) TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 10000);
      if (process_.hThread) CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    process_ = {};
    main_ = nullptr;
    // The thread goes back to where it was, for the tests after this one.
    if (previous_) SetThreadDesktop(previous_);
    if (desk_) CloseDesktop(desk_);
    previous_ = desk_ = nullptr;
    // The desktop's process ends once its last program has; one that stays is ended here.
    if (!desktop_.hProcess) return;
    if (WaitForSingleObject(desktop_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(desktop_.hProcess, 1);
    CloseHandle(desktop_.hThread);
    CloseHandle(desktop_.hProcess);
    desktop_ = {};
  }

  DWORD Pid() const { return process_.dwProcessId; }
  // The processor time the program's window thread (where it opens and draws) has used so far, in
  // ms: how far its work has gone, whatever the machine's load. A thread's, not the process's:
  // Wine does not add a running process's time up.
  double ProcessorMs() const {
    HANDLE thread = process_.hThread;
    if (!thread && process_.dwThreadId) thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, process_.dwThreadId);
    FILETIME created, exited, kernel, user;
    const bool read = thread && GetThreadTimes(thread, &created, &exited, &kernel, &user);
    if (thread && thread != process_.hThread) CloseHandle(thread);
    if (!read) return 0;
    const auto ms = [](const FILETIME& t) { return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
  }
  HWND Main() const { return main_; }
  // The MDI child windows of the main window.
  HWND MdiClient() const { return FindWindowExA(main_, nullptr, "MDICLIENT", nullptr); }
  HWND FirstChildFrame() const { return GetWindow(MdiClient(), GW_CHILD); }
  int ChildFrameCount() const {
    int n = 0;
    for (HWND w = GetWindow(MdiClient(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
    return n;
  }
  // The view of a child frame: its first child window.
  HWND ViewOf(HWND childFrame) const { return GetWindow(childFrame, GW_CHILD); }
  // A dialog of the program whose title starts so, other than except.
  HWND Dialog(const char* prefix, DWORD ms = 30000, HWND except = nullptr) const {
    return WaitWindow(process_.dwProcessId, prefix, false, ms, except);
  }
  // The splash window while it shows (a start without "/T"); null when none does.
  HWND Splash() const { return FindSplash(process_.dwProcessId); }
  // A message box of the program that stays to be read: one that shows in time and is still
  // there once no splash shows (a box that went with the splash was never read); null else.
  HWND Message(DWORD ms = 30000) const {
    HWND box = Dialog("", ms);
    if (!box) return nullptr;
    for (const DWORD start = GetTickCount(); Splash() && GetTickCount() - start < 30000;) Sleep(100);
    return IsWindow(box) && IsWindowVisible(box) ? box : nullptr;
  }

 private:
  static std::string ExePath() { return vvapptest::ProgramDir() + "..\\..\\app\\Vellview.exe"; }
  // A visible window of another process with a menu: the program's main window on a desktop of
  // its own.
  static bool IsProgramMain(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid != GetCurrentProcessId() && IsWindowVisible(w) && GetMenu(w) && !GetParent(w);
  }

  PROCESS_INFORMATION process_ = {};
  PROCESS_INFORMATION desktop_ = {};  // the virtual desktop's process, when started on one
  HDESK desk_ = nullptr;
  HDESK previous_ = nullptr;  // the calling thread's desktop before it moved
  HWND main_ = nullptr;
};

// Presses the print options' Preview button and waits for the preview window; null when none
// shows.
inline HWND PreviewFrom(HWND options, int previewButton) {
  Press(options, previewButton);
  HWND preview = nullptr;
  for (const DWORD start = GetTickCount(); !preview && GetTickCount() - start < 30000; Sleep(100))
    preview = FindWindowA(nullptr, "Print preview");
  return preview;
}

const UINT kFileOpen = 0xE101;    // "&File/&Open..."
const UINT kFileSaveAs = 0xE104;  // "&File/Save &As..."
const UINT kFilePrint = 0xE107;   // "&File/&Print..."
const int kFormatList = 1011;     // the list of Save As's format dialog
const int kStatusBar = 0xE801;    // the main frame's status bar

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits until the file is there; the program writes it under another name and renames it, so it
// appears whole.
inline bool WaitFile(const std::string& path, DWORD ms = 60000) {
  const DWORD start = GetTickCount();
  while (!Exists(path)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}

// The tests that drive the program: each starts on a profile of its own, gone after it, and the
// program a test leaves running is closed as a user closes it (a close that hangs fails the
// test), then ended for sure.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteFileA(Profile().c_str()); }
  void TearDown() override {
    if (program_.Running()) {
      EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
    }
    program_.Kill();
    DeleteFileA(Profile().c_str());
  }

  static std::string Profile() { return vvapptest::ProfilePath("Vellview"); }
  // A setting of the profile, on the disk at once.
  static void Set(const char* section, const char* key, const char* value) {
    const std::string ini = Profile();
    WritePrivateProfileStringA(section, key, value, ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  }
  // A file no reader takes then waits on no message box of the quick viewer.
  static void QuickViewOff() { Set("Config", "UseQuickView", "0"); }

  // Save As as far as the system's file dialog: the format chosen by the start of its list item.
  void ChooseFormat(const char* item) {
    Command(program_.Main(), kFileSaveAs);
    HWND format = program_.Dialog("Save raster");
    ASSERT_NE(format, nullptr) << "Save As showed no format dialog";
    DWORD_PTR index = (DWORD_PTR)LB_ERR;
    SendMessageTimeoutA(GetDlgItem(format, kFormatList), LB_SELECTSTRING, (WPARAM)-1, (LPARAM)item, SMTO_NORMAL,
                        30000, &index);
    ASSERT_NE(index, (DWORD_PTR)LB_ERR) << item << " is not offered";
    Press(format, IDOK);
    ASSERT_TRUE(WaitGone(format));
  }
  // The system's save dialog, the name typed as given; waits for the file the program should
  // write.
  void SaveTo(const std::string& typed, const std::string& written) {
    HWND dlg = program_.Dialog("Save");
    ASSERT_NE(dlg, nullptr) << "no save dialog";
    ASSERT_TRUE(ChooseFile(dlg, typed));
    ASSERT_TRUE(WaitFile(written)) << written << " was not written";
    Settle(program_.Main());
  }

  Program program_;
};

const UINT kLineTool = 10213;         // the annotation bar's line
const UINT kSaveAnnotations = 32815;  // the annotation bar's save

// A line drawn with the annotation bar's line tool across the view (of the active document).
// Returns once the window's thread has answered and then taken no processor time for a third of
// a second: the work it was at (an open, a pass, a request kept for after it) is over. A pass
// answers sent messages at its looks, so that Settle alone returns while it draws. Waits as long
// as a loaded machine takes (two minutes at most).
inline void SettleIdle(HWND hWnd) {
  const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetWindowThreadProcessId(hWnd, nullptr));
  const auto taken = [thread]() -> ULONGLONG {
    FILETIME created, ended, kernel, user;
    if (!thread || !GetThreadTimes(thread, &created, &ended, &kernel, &user)) return 0;
    return (ULONGLONG(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
           (ULONGLONG(user.dwHighDateTime) << 32 | user.dwLowDateTime);
  };
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    Settle(hWnd);
    const ULONGLONG before = taken();
    Sleep(330);
    if (taken() == before) break;
  }
  if (thread) CloseHandle(thread);
}

// A line drawn with the annotation bar's line tool, once the program is at rest: the tool's
// command sent during work waits for its end, and the clicks sent meanwhile would find no tool.
inline void DrawAnnotationLine(HWND main, HWND view) {
  SettleIdle(main);
  SendCommand(main, kLineTool);
  Settle(view);
  RECT rc;
  GetClientRect(view, &rc);
  DWORD_PTR r;
  const int y = rc.bottom / 2;
  SendMessageTimeoutA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 4, y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right / 2, y + 10), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONUP, 0, MAKELPARAM(rc.right * 3 / 4, y + 20), SMTO_NORMAL, 30000, &r);
  Settle(view);
}

// Annotating in the real program: a fresh profile with the quick viewer off (a file that opens
// nothing waits on no message box of its own), the annotation bar's line tool and save, and the
// program's message boxes answered. Base is ::testing::Test or a ::testing::TestWithParam.
template <class Base = ::testing::Test>
class AnnotatingTest : public Base {
 protected:
  static const UINT kLineTool = vvdrive::kLineTool;
  static const UINT kSaveAnnotations = vvdrive::kSaveAnnotations;

  void SetUp() override {
    const std::string ini = vvapptest::ProfilePath("Vellview");
    DeleteFileA(ini.c_str());
    WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  }
  void TearDown() override {
    program_.Kill();
    DeleteFileA(vvapptest::ProfilePath("Vellview").c_str());
  }

  // The message box the program shows next; its text, after it was answered.
  std::string Answer(int button, DWORD ms = 30000) {
    HWND box = program_.Message(ms);
    if (!box) return "<no message>";
    const std::string text = MessageText(box);
    Press(box, button);
    EXPECT_TRUE(WaitGone(box));
    Settle(program_.Main());
    return text;
  }

  // A line drawn with the annotation bar's line tool across the view of the first document.
  void DrawLine() {
    HWND frame = program_.FirstChildFrame();
    HWND view = program_.ViewOf(frame);
    ASSERT_NE(view, nullptr);
    // A new document's window shows once its view is ready, and a loaded machine sizes it late:
    // a line is drawn where a user could draw it, in a shown view of some size.
    EXPECT_TRUE(WaitUntil([&] {
      RECT rc = {};
      return IsWindowVisible(frame) && GetClientRect(view, &rc) && rc.right > 16 && rc.bottom > 16;
    })) << "the document's view never showed";
    DrawAnnotationLine(program_.Main(), view);
  }

  Program program_;
};

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The side file of drawing name with one layer "0" and count lines, written as the program
// writes it: the line class in full once, then referred to by its index (3, after the layer's
// class and the layer).
inline Bytes SideFile(const std::string& name, int count) {
  Bytes b = {'V', 'V', 'X', '3', 0};
  PutLe(b, name.size(), 1);
  PutText(b, name);
  PutLe(b, 0, 4);
  PutLe(b, 0x3FF0000000000000ull, 8);  // scale 1.0 : 1.0
  PutLe(b, 0x3FF0000000000000ull, 8);
  PutLe(b, 0, 1);
  PutLe(b, 0, 2);
  for (int i = 0; i < 3; ++i) PutLe(b, 0, 8);
  PutLe(b, 1, 2);  // one layer
  PutLe(b, 0, 2);
  PutLe(b, 0xFFFF, 2), PutLe(b, 1, 2), PutLe(b, 9, 2), PutText(b, "CAnnLayer");
  PutLe(b, 1, 1), PutText(b, "0"), PutLe(b, 0x000000FF, 4), PutLe(b, 1, 2);
  PutLe(b, uint64_t(count), 2);
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      PutLe(b, 0xFFFF, 2), PutLe(b, 1, 2), PutLe(b, 8, 2), PutText(b, "CAnnLine");
    } else {
      PutLe(b, 0x8003, 2);
    }
    PutLe(b, 0x000000FF, 4), PutLe(b, uint64_t(100 * i), 4), PutLe(b, 50, 4), PutLe(b, 0, 2);
    PutLe(b, uint32_t(-2), 4), PutLe(b, 1000, 4), PutLe(b, 500, 4);
  }
  return b;
}

inline bool WriteBytes(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

inline Bytes ReadBytes(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

}  // namespace vvdrive
