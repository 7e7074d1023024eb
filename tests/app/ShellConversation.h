// The shell's DDE conversation on the "System" topic with the running Vellview.exe, as the shell
// holds it for an open, a print, a thumbnail or a list of files: one client window, the program's
// answer to the initiate taken as its server, each command posted as WM_DDE_EXECUTE and its
// WM_DDE_ACK counted. The answers come as messages to this thread: every wait takes them. An
// answer is known for its command's by the memory the command was posted in, which the answer
// hands back: one that comes after its wait gave up is not taken for the next command's.
#pragma once

#include <windows.h>
#include <dde.h>

#include <cstring>
#include <string>

namespace vvdrive {

class ShellConversation {
 public:
  // A conversation not yet begun (Initiate).
  ShellConversation() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VVShellDdeClient";
    RegisterClassA(&wc);  // fails harmlessly when an earlier conversation registered it
    client_ = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(client_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // Begun with the program's main window.
  explicit ShellConversation(HWND main) : ShellConversation() { Initiate(main, SMTO_NORMAL, 10000); }
  ~ShellConversation() {
    if (server_) PostMessageA(server_, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client_), 0);
    DestroyWindow(client_);
  }
  ShellConversation(const ShellConversation&) = delete;
  ShellConversation& operator=(const ShellConversation&) = delete;

  // Sends the initiate to the window (HWND_BROADCAST: to every top-level window, as the shell
  // does); whether a server answered.
  bool Initiate(HWND to, UINT flags, UINT ms) {
    const ATOM app = GlobalAddAtomA("Vellview"), topic = GlobalAddAtomA("System");
    DWORD_PTR result;
    SendMessageTimeoutA(to, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client_), MAKELPARAM(app, topic), flags, ms,
                        &result);
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    return Connected();
  }
  bool Connected() const { return server_ != nullptr; }
  // The program's window that answered the initiate.
  HWND Server() const { return server_; }

  // How long a wait for an answer holds: a loaded machine answers late, never not at all.
  static constexpr DWORD kAnswerMs = 180000;

  // Sends the command; its answer comes later (Answered, Answers).
  void Post(const std::string& command) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
    std::memcpy(GlobalLock(h), command.c_str(), command.size() + 1);
    GlobalUnlock(h);
    last_ = reinterpret_cast<UINT_PTR>(h);
    answered_ = false;
    PostMessageA(server_, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client_), PackDDElParam(WM_DDE_EXECUTE, 0, last_));
  }
  // Sends the command and waits for its answer; whether it came within the time.
  bool Execute(const std::string& command, DWORD ms = kAnswerMs) {
    Post(command);
    for (const DWORD start = GetTickCount(); !answered_ && GetTickCount() - start <= ms; Sleep(5)) Pump();
    return answered_;
  }
  // Whether the program answered the last command within the time.
  bool Answered(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
      Pump();
      if (answered_ || GetTickCount() - start > ms) return answered_;
      Sleep(5);
    }
  }
  // How many commands the program answered so far.
  int Answers() {
    Pump();
    return answers_;
  }
  // Takes this thread's messages, among them the program's answers.
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ShellConversation*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (msg != WM_DDE_ACK || !self) return DefWindowProcA(hWnd, msg, wParam, lParam);
    if (!self->server_) {
      self->server_ = reinterpret_cast<HWND>(wParam);
      GlobalDeleteAtom(LOWORD(lParam));
      GlobalDeleteAtom(HIWORD(lParam));
    } else {
      UINT_PTR status = 0, data = 0;
      UnpackDDElParam(WM_DDE_ACK, lParam, &status, &data);
      FreeDDElParam(WM_DDE_ACK, lParam);
      GlobalFree(reinterpret_cast<HGLOBAL>(data));
      // A late answer to an earlier command hands back that command's memory, held until then
      // and so never the last command's.
      if (data == self->last_) self->answered_ = true;
      ++self->answers_;
    }
    return 0;
  }

  HWND client_ = nullptr;
  HWND server_ = nullptr;
  UINT_PTR last_ = 0;  // the memory of the last command posted
  bool answered_ = false;
  int answers_ = 0;
};

}  // namespace vvdrive
