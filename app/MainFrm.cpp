// The main frame: bars, the status-bar progress, placement and toolbar state.
#include "MainFrm.h"

#include <dde.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DdeExecute.h"
#include "NeighbourServices.h"
#include "PrintJob.h"
#include "SplashWnd.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "model/DdeCommand.h"

#include "resource.h"
#include "vector/Dwg.h"

IMPLEMENT_DYNCREATE(CMainFrame, COXMainFrame)

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
const int kVisiblePaneWidth = 195;
const char kPlacementSection[] = "WindowPlacement";
const char* const kPlacementKeys[] = {"Flags", "ShowCmd", "Left", "Top", "Right", "Bottom"};

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, COXMainFrame)
  ON_WM_CREATE()
  ON_WM_SHOWWINDOW()
  ON_WM_CLOSE()
  ON_WM_INITMENUPOPUP()
  ON_WM_TIMER()
  ON_COMMAND(ID_VIEW_MAINTOOLBAR, OnViewMainToolbar)
  ON_UPDATE_COMMAND_UI(ID_VIEW_MAINTOOLBAR, OnUpdateViewMainToolbar)
  ON_COMMAND(ID_VIEW_ANNOTATIONTOOLBAR, OnViewAnnotationToolbar)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ANNOTATIONTOOLBAR, OnUpdateViewAnnotationToolbar)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (COXMainFrame::OnCreate(lpcs) == -1) return -1;

  const DWORD barStyle = 0x50402834;  // child, visible, gripper, top, tooltips, fly-by, dynamic
  const DWORD ctrlStyle = TBSTYLE_FLAT | TBSTYLE_WRAPABLE;
  if (!m_wndToolBar.CreateEx(this, ctrlStyle, barStyle) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) return -1;
  if (!m_wndAnnotationBar.CreateEx(this, ctrlStyle, barStyle, RECT{0, 0, 0, 0}, IDW_ANNOTATIONBAR) ||
      !m_wndAnnotationBar.LoadToolBar(IDR_ANNOTATIONBAR))
    return -1;

  if (!m_wndStatusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, 3))
    return -1;
  m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, 0);
  m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, 200);

  // Without the progress control or the text pane the frame still works; the rest of the
  // dressing is skipped.
  if (!m_wndProgress.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, &m_wndStatusBar,
                            ID_INDICATOR_PROGRESS))
    return 0;
  if (!m_wndStatusText.Create("", 0x54000001, RECT{0, 0, 0, 0}, &m_wndStatusBar, ID_INDICATOR_TEXT)) return 0;
  m_wndProgress.ShowWindow(SW_HIDE);

  CString caption;
  caption.LoadString(IDS_TOOLBAR_MAIN);
  m_wndToolBar.SetWindowText(caption);
  caption.LoadString(IDS_TOOLBAR_ANNOTATIONS);
  m_wndAnnotationBar.SetWindowText(caption);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndAnnotationBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
  // The annotation bar goes to the right of the main bar, on the side the main bar names.
  RecalcLayout();
  CRect rect;
  m_wndToolBar.GetWindowRect(&rect);
  rect.OffsetRect(1, 0);
  DWORD style = m_wndToolBar.GetBarStyle();
  UINT side = AFX_IDW_DOCKBAR_TOP;
  if (style & CBRS_ALIGN_TOP) {
    side = AFX_IDW_DOCKBAR_TOP;
  } else if (style & CBRS_ALIGN_BOTTOM) {
    side = AFX_IDW_DOCKBAR_BOTTOM;
  } else if (style & CBRS_ALIGN_LEFT) {
    side = AFX_IDW_DOCKBAR_LEFT;
  } else if (style & CBRS_ALIGN_RIGHT) {
    side = AFX_IDW_DOCKBAR_RIGHT;
  }
  DockControlBar(&m_wndAnnotationBar, side, &rect);

  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  m_wndAnnotationBar.SetBarStyle(m_wndAnnotationBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);

  m_wndProgress.SendMessage(PBM_SETRANGE, 0, 0x640000);
  m_wndProgress.SendMessage(PBM_SETPOS, 0, 0);

  MendSharedBarIds(AfxGetApp(), "Toolbars", IDW_ANNOTATIONBAR);
  LoadBarState("Toolbars");
  RecalcLayout();

  HBITMAP background = static_cast<HBITMAP>(
      ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_BACKGROUND), IMAGE_BITMAP, 0, 0, 0));
  SetBackground(RGB(128, 128, 128), COXMDIClient::ModeCentre, background);
  if (background) ::DeleteObject(background);

  CString commandLine(AfxGetApp()->m_lpCmdLine);
  commandLine.MakeUpper();
  if (commandLine.Find("/T") < 0) CSplashWnd::ShowSplashScreen(this);
  return 0;
}

void CMainFrame::MendSharedBarIds(CWinApp* app, LPCSTR profileName, UINT annotationBarId) {
  // Earlier releases gave the annotation bar the status bar's id, so the stored state holds two
  // bars with that id: the annotation bar's first (it was created first), the status bar's after
  // it. Loading both onto one bar docked the annotation bar where the status bar sits. The first
  // of them becomes the annotation bar's again; where it stood cannot be told from what the
  // status bar wrote over it, so it goes back to its place beside the main bar, where the main
  // bar is stored, shown.
  CString summary;
  summary.Format("%s-Summary", profileName);
  const int bars = static_cast<int>(app->GetProfileInt(summary, "Bars", 0));
  int shared = 0, first = -1, main = -1;
  for (int i = 0; i < bars && i < 256; ++i) {
    CString section;
    section.Format("%s-Bar%d", profileName, i);
    const UINT id = app->GetProfileInt(section, "BarID", 0);
    if (id == AFX_IDW_TOOLBAR && main < 0) main = i;
    if (id != AFX_IDW_STATUS_BAR) continue;
    if (shared++ == 0) first = i;
  }
  if (shared < 2) return;
  CString section;
  section.Format("%s-Bar%d", profileName, first);
  app->WriteProfileInt(section, "BarID", static_cast<int>(annotationBarId));
  app->WriteProfileInt(section, "Visible", 1);
  CString mainSection;
  mainSection.Format("%s-Bar%d", profileName, main);
  const int mainSide = main >= 0 ? static_cast<int>(app->GetProfileInt(mainSection, "DockSide", 0)) : 0;
  if (mainSide >= static_cast<int>(AFX_IDW_DOCKBAR_TOP) && mainSide <= static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM)) {
    app->WriteProfileInt(section, "DockSide", mainSide);
    app->WriteProfileInt(section, "Row", static_cast<int>(app->GetProfileInt(mainSection, "Row", 0)));
    app->WriteProfileInt(section, "Pos", static_cast<int>(app->GetProfileInt(mainSection, "Pos", 0)) + 1);
  } else {
    for (const char* key : {"DockSide", "Row", "Pos"}) app->WriteProfileString(section, key, nullptr);
  }
}

void CMainFrame::RecalcLayout(BOOL bNotify) {
  COXMainFrame::RecalcLayout(bNotify);
  if (!m_wndStatusBar.m_hWnd) return;
  if (m_wndProgress.m_hWnd && m_wndProgress.IsWindowVisible()) {
    CRect r;
    m_wndStatusBar.GetItemRect(1, &r);
    m_wndProgress.MoveWindow(&r);
  } else if (m_wndStatusText.m_hWnd) {
    CRect r;
    m_wndStatusBar.GetItemRect(2, &r);
    r.DeflateRect(1, 1);
    m_wndStatusText.MoveWindow(&r);
    m_wndStatusText.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(StatusTextFont()), TRUE);
  }
}

void CMainFrame::SetProgress(int percent) {
  if (m_bListProgress) return;
  if (m_nRunDepth > 0 || m_bRunEnding) {
    percent = RunPosition(percent);
    if (percent < 0) return;
  }
  ShowProgress(percent);
}

int CMainFrame::RunPosition(int percent) {
  // A pass ends with 0, or the next one begins lower than the last stood.
  if (percent <= 0 || percent < m_nRunPass) {
    if (m_nRunPass > 0) m_nRunBase = m_nRunPosition;
    m_nRunPass = 0;
    if (percent <= 0) return -1;
  }
  m_nRunPass = percent > 100 ? 100 : percent;
  int position = m_nRunBase + (100 - m_nRunBase) * m_nRunPass / 200;
  if (position < 1) position = 1;
  if (position < m_nRunPosition) position = m_nRunPosition;
  m_nRunPosition = position;
  return position;
}

void CMainFrame::BeginProgressRun() {
  if (m_bListProgress) return;
  if (m_nRunDepth++ > 0) return;
  if (m_bRunEnding) {
    // The next open came before the last one's paints: its run starts afresh.
    KillTimer(kProgressRunTimer);
    m_bRunEnding = false;
    ShowProgress(0);
  }
  m_nRunBase = m_nRunPass = m_nRunPosition = 0;
}

void CMainFrame::EndProgressRun() {
  if (m_bListProgress) return;
  if (m_nRunDepth > 0 && --m_nRunDepth > 0) return;
  if (m_bRunEnding) KillTimer(kProgressRunTimer);
  m_bRunEnding = false;
  m_nRunBase = m_nRunPass = m_nRunPosition = 0;
  ShowProgress(0);
}

void CMainFrame::EndProgressRunAfterPaint() {
  if (m_bListProgress) return;
  if (m_nRunDepth > 0 && --m_nRunDepth > 0) return;
  if (!m_hWnd || !SetTimer(kProgressRunTimer, 1, nullptr)) {
    EndProgressRun();
    return;
  }
  m_bRunEnding = true;
}

int CMainFrame::s_nShellSleeps = 0;

bool CMainFrame::MustWait() {
  return CDocument::AnyAtWork() || CDwg::IsBusy() || AfxPrintJobUnderWay() || s_nShellSleeps > 0;
}

CMainFrame* CMainFrame::TheMainFrame() {
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  return frame && frame->m_hWnd && frame->IsKindOf(RUNTIME_CLASS(CMainFrame)) ? static_cast<CMainFrame*>(frame)
                                                                                : nullptr;
}

// The one check for every window: a close or a command that comes to a frame (this one, a
// document's child frame) or a view while a document is at work waits in this frame's list.
BOOL CMainFrame::WaitHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMainFrame* frame = TheMainFrame();
  if (!frame || (!MustWait() && !frame->KeepsOrder())) return FALSE;
  frame->WaitForTheDrawing(hWnd, message, wParam, lParam);
  return TRUE;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) AfxSetWaitHook(&CMainFrame::WaitHook);
  // The session's end comes after every program agreed to it (a drawing at work refuses it: see
  // OnQueryEndSession), yet it may come while work has begun since, or straight from another
  // program; it cannot be refused. Carried out where the look for Esc hands it in, it closed
  // every document and destroyed the windows under the pass or the open that looked, which then
  // went on in a deleted drawing. It waits like a close, and the work under way stops for it.
  if (message == WM_ENDSESSION) {
    if (MustWait() || KeepsOrder()) {
      if (wParam) {
        m_bSessionEndWaits = true;
        NoteStopAsked();
      }
      WaitForTheDrawing(m_hWnd, message, wParam, lParam);
      return 0;
    }
    m_bSessionEndWaits = false;
  }
  const bool kept = message == kRunKeptCommand || message == kRunWindowKey;
  if ((message == WM_DDE_EXECUTE || kept) && MustWait()) {
    if (message == WM_DDE_EXECUTE)
      KeepShellRequest(wParam, lParam);
    else
      WaitForTheDrawing(m_hWnd, message, wParam, lParam);
    return 0;
  }
  if (message == WM_DDE_EXECUTE && AnswerShellRequestFirst(wParam, lParam)) return 0;
  if (message == kReleasedMark) {
    if (m_nReleasedMarks > 0) --m_nReleasedMarks;
    return 0;
  }
  if (message == kRunKeptCommand) {
    RunKeptCommand();
    return 0;
  }
  if (message == kRunWindowKey) {
    // The document window active now, as the key would have found it had it come now.
    if (CMDIChildWnd* child = MDIGetActive()) child->SendMessage(WM_SYSCOMMAND, wParam, 0);
    return 0;
  }
  // The loop is idle: its queue is empty, and no key that went back to it is left there.
  if (message == WM_IDLEUPDATECMDUI) m_releasedKeys.clear();
  if (message == WM_NCDESTROY) {
    KillTimer(kWaitingTimer);
    AfxSetWaitHook(nullptr);
  }
  if (message == kOpenListStep) {
    RunListStep();
    return 0;
  }
  return COXMainFrame::WindowProc(message, wParam, lParam);
}

// A read or a pass looks for Esc in the queue, and the system hands over, in that look, what
// another thread or program sent (a view switch, a close); a dialog a pass shows (a missing
// reference) or an open asks (a side file found by its name alone, a damaged index) runs its own
// loop. Carried out there, the message would switch, close or open a drawing under the work on
// it, which then ends with nothing found. A print job's page loop hands in the same between
// pages, where a close would take the document from under the job. A sent message goes back
// into the queue at once, so that it keeps its place before whatever its sender posts after it
// returns; the queue is not read again until the pass is over, apart from a dialog's loop or the
// page loop, which would hand it over again and again: what comes from there waits aside.
void CMainFrame::WaitForTheDrawing(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A close asks for the pass on the screen to stop, as a key does: it is carried out once the
  // pass has returned, instead of after a pass that may run for minutes.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) NoteStopAsked();
  if (::InSendMessage()) {
    ::PostMessageA(hWnd, message, wParam, lParam);
    PostReleasedMark();
    return;
  }
  MSG msg = {};
  msg.hwnd = hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  m_waiting.push_back(msg);
  SetTimer(kWaitingTimer, 50, nullptr);
}

namespace {

// The answer a shell request gets before it runs: the one its run gives. The window commands and
// the sleep fall through to the framework, which does not know them, and a command too short for
// its fields is refused; the rest are taken.
BOOL AnswerBeforeRunning(DdeKind kind) {
  switch (kind) {
    case DdeKind::RestoreWindow:
    case DdeKind::MinimizeWindow:
    case DdeKind::MaximizeWindow:
    case DdeKind::Sleep:
    case DdeKind::TooShort:
      return FALSE;
    default:
      return TRUE;
  }
}

}  // namespace

// The client of a shell request waits for its answer a while only, and then frees the memory
// that holds the command: a request that must wait is copied and answered at once (taken; it
// runs once the frame is free), and the client gets its memory back with the answer.
void CMainFrame::KeepShellRequest(WPARAM wParam, LPARAM lParam) {
  CString command;
  const BOOL read = AfxReadDdeCommand(lParam, &command);
  const DdeKind kind = read ? ParseDdeCommand(command).kind : DdeKind::Other;
  AfxAckDdeExecute(m_hWnd, reinterpret_cast<HWND>(wParam), lParam, read && AnswerBeforeRunning(kind));
  if (!read) return;
  // A request that opens, prints or closes a drawing stops the pass on the screen; one that
  // moves the main window or sleeps waits for its end.
  switch (kind) {
    case DdeKind::OpenFile:
    case DdeKind::Print:
    case DdeKind::Thumb:
    case DdeKind::CloseFile:
    case DdeKind::CloseAll:
    case DdeKind::Exit:
      NoteStopAsked();
      break;
    default:
      break;
  }
  m_keptCommands.push_back(command);
  WaitForTheDrawing(m_hWnd, kRunKeptCommand, 0, 0);
}

// A shell request is answered before its work has run: an open lasts as long as its drawing
// takes to draw (minutes for some, until Esc for others), a thumbnail as long as its drawing's
// open and pass, a sleep up to a minute, and the shell gives up on an answer after some seconds
// and tells its user that the program could not be reached. A request that opens, prints, closes
// or thumbnails a drawing is answered as soon as its work looks at the queue, or once it has run
// where the work never looks (a raster's load, a close); its client finds the thumbnail on the
// clipboard once it comes, not with the answer. A sleep is answered before it begins, with the
// answer it always had (the framework's, to a command it does not know). The window commands,
// which run at once, are the framework's to answer.
bool CMainFrame::AnswerShellRequestFirst(WPARAM wParam, LPARAM lParam) {
  CString command;
  if (!AfxReadDdeCommand(lParam, &command)) return false;
  switch (ParseDdeCommand(command).kind) {
    case DdeKind::OpenFile:
    case DdeKind::Print:
    case DdeKind::Thumb:
    case DdeKind::CloseFile:
    case DdeKind::CloseAll:
      break;
    case DdeKind::Sleep:
      AfxAckDdeExecute(m_hWnd, reinterpret_cast<HWND>(wParam), lParam, AnswerBeforeRunning(DdeKind::Sleep));
      if (CWinApp* app = AfxGetApp()) app->OnDDECommand(command.GetBuffer(command.GetLength()));
      return true;
    default:
      return false;
  }
  // A box the request shows after its work runs its own loop, which may hand in another such
  // request: each waits for its answer in turn, the last on top.
  m_pendingAnswers.push_back({reinterpret_cast<HWND>(wParam), lParam});
  const size_t mine = m_pendingAnswers.size();
  const HWND self = m_hWnd;
  if (CWinApp* app = AfxGetApp()) app->OnDDECommand(command.GetBuffer(command.GetLength()));
  if (::IsWindow(self) && m_pendingAnswers.size() == mine) {
    AfxAckDdeExecute(m_hWnd, m_pendingAnswers.back().client, m_pendingAnswers.back().lParam, TRUE);
    m_pendingAnswers.pop_back();
  }
  return true;
}

void CMainFrame::AnswerShellRequestsUnderWay() {
  for (const PendingAnswer& answer : m_pendingAnswers) AfxAckDdeExecute(m_hWnd, answer.client, answer.lParam, TRUE);
  m_pendingAnswers.clear();
}

// A sleep held the one thread whole: the shell's requests that came meanwhile went unanswered
// for up to a minute, and their clients gave up. The sleep now takes the shell's posted messages
// as an open's look does: each request is answered at once and kept, like any close or command
// that comes, until the sleep is over, so that nothing is carried out before its time is up. A
// request to stop does not shorten it: the sleep is what the shell asked for.
void CMainFrame::SleepForShell(DWORD ms) {
  ++s_nShellSleeps;
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE | PM_QS_POSTMESSAGE))
      ::DispatchMessageA(&msg);
    // Wakes for what is posted or sent from now on: what waited before was looked at.
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_POSTMESSAGE | QS_SENDMESSAGE);
  }
  --s_nShellSleeps;
  if (::IsWindow(m_hWnd)) ReleaseWaiting();
}

void CMainFrame::NoteStopAsked() {
  m_bStopAsked = true;
  m_dwStopAskedAt = ::GetTickCount();
}

bool CMainFrame::StopAskedSince(DWORD since) const {
  return m_bStopAsked && DWORD(m_dwStopAskedAt - since) < 0x80000000u;
}

void CMainFrame::RunKeptCommand() {
  if (m_keptCommands.empty()) return;
  CString command = m_keptCommands.front();
  m_keptCommands.pop_front();
  const HWND self = m_hWnd;
  if (CWinApp* app = AfxGetApp()) app->OnDDECommand(command.GetBuffer(command.GetLength()));
  // An Esc kept for the requests that waited, none of whose work looked for it, stops nothing
  // later: a drawing opened after them is the user's own.
  if (::IsWindow(self) && m_keptCommands.empty()) m_bEscapeKept = false;
}

// The shell's request was answered while other work ran and waits to run behind it; when that
// work ends, the key the user typed meanwhile may come before the request's own work begins, with
// no work under way to look for it: the main loop handed it to the frame, where it did nothing,
// and the request's open (the thumbnail of a drawing that draws for minutes) went on until a
// second Esc. The user saw the request answered, and pressed Esc for what it started.
BOOL CMainFrame::KeepEscapeForRequests(DWORD dwTime) {
  if (m_keptCommands.empty() || MustWait()) return FALSE;
  m_bEscapeKept = true;
  m_dwEscapeKeptAt = dwTime;
  return TRUE;
}

bool CMainFrame::TakeKeptEscape(DWORD* time) {
  if (!m_bEscapeKept) return false;
  m_bEscapeKept = false;
  if (time) *time = m_dwEscapeKeptAt;
  return true;
}

namespace {

bool SameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// The command of the accelerator that the key message is in the table, with the Shift, Ctrl and
// Alt keys as the thread's key state has them; 0 when it is none.
UINT AcceleratorIn(HACCEL table, const MSG& key) {
  if (!table || (key.message != WM_KEYDOWN && key.message != WM_SYSKEYDOWN)) return 0;
  const int n = ::CopyAcceleratorTableA(table, nullptr, 0);
  if (n <= 0) return 0;
  std::vector<ACCEL> entries(static_cast<size_t>(n));
  ::CopyAcceleratorTableA(table, entries.data(), n);
  BYTE mask = 0;
  if (::GetKeyState(VK_SHIFT) & 0x8000) mask |= FSHIFT;
  if (::GetKeyState(VK_CONTROL) & 0x8000) mask |= FCONTROL;
  if (::GetKeyState(VK_MENU) & 0x8000) mask |= FALT;
  for (const ACCEL& a : entries) {
    if ((a.fVirt & FVIRTKEY) && a.key == key.wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mask) return a.cmd;
  }
  return 0;
}

}  // namespace

// A key that a read's or a pass's look for Esc took out of the queue. Posted back once the work
// is over it would meet a key state of that later time: Ctrl+P, with Ctrl let go meanwhile, would
// be a plain P. A shortcut is therefore taken as its command at once, while the thread's key
// state is the one the key was pressed with, and the command waits in its place among the rest;
// other keys wait as they are. A key that waited before, went back to the queue and was taken
// again (the next work began before the loop read it) was seen already: it is not taken anew.
void CMainFrame::KeepKey(const MSG& key) {
  // A key typed into another window of the program (a modeless dialog such as the CALS header
  // editor) is that window's, never a shortcut of this frame, and it takes it now, as with no
  // work under way: what is typed shows in its field. What the window makes of the key (a button
  // pressed, Enter, Esc, a close) waits as a command does (CDialog::WindowProc).
  if (!IsOwnKey(key.hwnd)) {
    HandOver(key);
    return;
  }
  for (auto it = m_releasedKeys.begin(); it != m_releasedKeys.end(); ++it) {
    if (SameMessage(*it, key)) {
      m_releasedKeys.erase(m_releasedKeys.begin(), it + 1);
      WaitForTheDrawing(key.hwnd, key.message, key.wParam, key.lParam);
      return;
    }
  }
  UINT command = 0;
  if (CMDIChildWnd* child = MDIGetActive()) command = AcceleratorIn(child->GetDefaultAccelerator(), key);
  if (!command) command = AcceleratorIn(GetDefaultAccelerator(), key);
  if (command) {
    WaitForTheDrawing(m_hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return;
  }
  // The keys the MDI client takes for its windows, as the system's translation of them does:
  // Ctrl+F4 closes the active one, Ctrl+F6 and Ctrl+Tab go to the next (with Shift, the last).
  // The window is the one active when the key runs: the drawing being opened, as a rule.
  const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0, alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
  if (key.message == WM_KEYDOWN && ctrl && !alt && (key.wParam == VK_F4 || key.wParam == VK_F6 || key.wParam == VK_TAB)) {
    const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const WPARAM system = key.wParam == VK_F4 ? SC_CLOSE : back ? SC_PREVWINDOW : SC_NEXTWINDOW;
    WaitForTheDrawing(m_hWnd, kRunWindowKey, system, 0);
    return;
  }
  WaitForTheDrawing(key.hwnd, key.message, key.wParam, key.lParam);
}

// As that window's own loop would take the key: the windows from it up to its top-level window
// translate it first (a modeless dialog's keys, a frame's shortcuts), then a dialog's keys, and
// the rest is typed. The owner's shortcuts (this frame's) are not asked: a modal box's loop does
// not ask them either.
void CMainFrame::HandOver(const MSG& key) {
  MSG msg = key;
  const HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
  for (HWND h = msg.hwnd; h; h = h == root ? nullptr : ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && wnd->PreTranslateMessage(&msg)) return;
  }
  char name[16] = "";
  if (root && ::GetClassNameA(root, name, sizeof name) && lstrcmpA(name, "#32770") == 0 &&
      ::IsDialogMessageA(root, &msg))
    return;
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
}

bool CMainFrame::IsOwnKey(HWND hWnd) const {
  // The splash stands for the main window while start-up opens the command line's files: an Esc
  // pressed on it stops that open.
  const CSplashWnd* splash = CSplashWnd::GetShown();
  return !hWnd || ::GetAncestor(hWnd, GA_ROOT) == m_hWnd || (splash && hWnd == splash->m_hWnd);
}

void CMainFrame::ReleaseWaiting() { PostWaiting(); }

// What waited runs in the order it came: a message waits while others that came before it wait
// aside, and one sent from another thread, which would run at once, while those posted again
// are still in the queue.
bool CMainFrame::KeepsOrder() const { return !m_waiting.empty() || (::InSendMessage() && m_nReleasedMarks > 0); }

void CMainFrame::PostReleasedMark() {
  if (::PostMessageA(m_hWnd, kReleasedMark, 0, 0)) ++m_nReleasedMarks;
}

BOOL CMainFrame::KeepInputUntilWorkIsOver(BOOL bAtWork, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMainFrame* frame = TheMainFrame();
  if (!frame || (!(bAtWork && MustWait()) && !frame->KeepsOrder())) return FALSE;
  frame->WaitForTheDrawing(hWnd, message, wParam, lParam);
  return TRUE;
}

void CMainFrame::PostWaiting() {
  if (MustWait()) return;
  KillTimer(kWaitingTimer);
  std::vector<MSG> waiting;
  waiting.swap(m_waiting);
  for (const MSG& msg : waiting) {
    if (!::PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam)) continue;
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      m_releasedKeys.push_back(msg);
      if (m_releasedKeys.size() > kReleasedKeysKept) m_releasedKeys.pop_front();
    }
  }
  // Input sent from another thread meanwhile would run before what was posted here: it waits
  // behind it until the mark, posted last, comes.
  if (!waiting.empty()) PostReleasedMark();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kWaitingTimer) {
    PostWaiting();
    return;
  }
  if (nIDEvent == kOpenListTimer) {
    RunListStep();
    return;
  }
  if (nIDEvent != kProgressRunTimer) {
    COXMainFrame::OnTimer(nIDEvent);
    return;
  }
  if (m_bRunEnding) {
    // The bar ends full, as the open has.
    if (m_wndProgress.m_hWnd && m_wndProgress.IsWindowVisible()) ShowProgress(100);
    EndProgressRun();
  }
  KillTimer(kProgressRunTimer);
}

void CMainFrame::ShowProgress(int percent) {
  if (!m_bProgressLive || !m_wndProgress.m_hWnd) return;
  if (m_bWaitText) {
    // The bar shows again where it stands once the wait is over.
    m_bProgressUnderWait = percent != 0;
    m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    return;
  }
  if (m_wndProgress.IsWindowVisible()) {
    if (percent == 0) {
      m_wndProgress.ShowWindow(SW_HIDE);
      m_wndStatusText.ShowWindow(SW_SHOW);
      m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, 0);
      m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, kVisiblePaneWidth);
      RecalcLayout();
    }
    m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    return;
  }
  if (percent == 0) return;
  m_wndProgress.ShowWindow(SW_SHOW);
  m_wndStatusText.ShowWindow(SW_HIDE);
  m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, kVisiblePaneWidth);
  m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, 0);
  RecalcLayout();
  m_wndProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

// The loads call in here without pumping messages, and every new position repaints the bar at
// once, at one to two milliseconds a time under Wine: a raster load that reported a hundred
// steps in a fifth of a second spent a quarter of it on the bar.
void CMainFrame::StepProgress(int percent) {
  const DWORD now = ::GetTickCount();
  if (percent != 0 && m_wndProgress.m_hWnd && m_wndProgress.IsWindowVisible() &&
      now - m_dwProgressMoved < kProgressStepMs && abs(percent - m_nProgressMoved) < kProgressStepPercent)
    return;
  SetProgress(percent);
  m_dwProgressMoved = now;
  m_nProgressMoved = percent;
}

// A posted message comes before input and paints, a timer after them: the step is posted only
// while neither waits, so that a key (Esc) or a paint is never held up by more than one file.
void CMainFrame::ScheduleListStep() {
  if (HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT)) != 0 || !PostMessage(kOpenListStep))
    SetTimer(kOpenListTimer, 1, nullptr);
}

void CMainFrame::RunListStep() {
  KillTimer(kOpenListTimer);
  // Not while a drawing is read, drawn or printed, nor while a modal box or dialog stands (its
  // own loop hands the step in): the step comes back later.
  if (MustWait() || !IsWindowEnabled()) {
    SetTimer(kOpenListTimer, 50, nullptr);
    return;
  }
  if (CVLRApp* app = GetVLRApp()) app->RunShellListStep();
}

void CMainFrame::SetListProgress(int done, int total) {
  if (total <= 0) {
    if (!m_bListProgress) return;
    m_bListProgress = false;
    m_nRunDepth = m_nRunBase = m_nRunPass = m_nRunPosition = 0;
    ShowProgress(0);
    // The pane shows what the view of the last document opened put there (what its drawing
    // lost when it was read, if anything).
    SetFirstPaneText(m_strListPaneKept);
    m_strListPaneShown.Empty();
    m_strListPaneKept.Empty();
    return;
  }
  if (!m_bListProgress) {
    // An open's run before the list is over: the bar is the list's from here on.
    if (m_bRunEnding) KillTimer(kProgressRunTimer);
    m_bRunEnding = false;
    m_nRunDepth = m_nRunBase = m_nRunPass = m_nRunPosition = 0;
    m_bListProgress = true;
  }
  ShowProgress(std::max(1, std::min(100, done * 100 / total)));
  CString n, all, text;
  n.Format("%d", done);
  all.Format("%d", total);
  AfxFormatString2(text, IDS_OPEN_LIST_PROGRESS, n, all);
  if (m_wndStatusBar.m_hWnd) {
    const CString current = m_wndStatusBar.GetPaneText(0);
    if (current != m_strListPaneShown) m_strListPaneKept = current;
  }
  m_strListPaneShown = text;
  SetFirstPaneText(text);
}

void CMainFrame::SetStatusText(LPCSTR text) {
  if (!m_wndStatusText.m_hWnd || m_bWaitText) return;
  m_wndStatusText.SetWindowText(text);
  m_wndStatusBar.Invalidate(TRUE);
  m_wndStatusBar.UpdateWindow();
}

// The status bar hands out no font of its own, and the text pane wrote in the bold system font,
// half as wide again as the bar's own text.
HFONT CMainFrame::StatusTextFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

// The main window as start-up shows it, in the splash's place.
void CMainFrame::ShowStartWindow() {
  CSplashWnd::HideShown();
  CWinApp* app = AfxGetApp();
  ShowWindow(app && app->m_nCmdShow != SW_HIDE ? app->m_nCmdShow : SW_SHOWNORMAL);
  UpdateWindow();
}

void CMainFrame::ShowWhileStarting() {
  if (m_bProgressLive || !m_hWnd || IsWindowVisible()) return;
  CVLRApp* app = GetVLRApp();
  if (!app || !app->IsOpeningCommandLine() || ::GetTickCount() - app->CommandLineBegan() < kStartShowAfterMs) return;
  ShowStartWindow();
  m_bProgressLive = TRUE;
}

// The text pane is narrow and centres its text, which it wraps: a long text showed its first
// words only, and while the progress bar stood in its place (an open) not at all.
void CMainFrame::ShowWaitText(LPCSTR text) {
  if (!m_hWnd || !m_wndStatusBar.m_hWnd || !m_wndStatusText.m_hWnd) return;
  if (!IsWindowVisible()) ShowStartWindow();
  if (!m_bWaitText) {
    m_bWaitText = true;
    m_bProgressUnderWait = m_wndProgress.m_hWnd && m_wndProgress.IsWindowVisible();
    if (m_bProgressUnderWait) m_wndProgress.ShowWindow(SW_HIDE);
  }
  HFONT font = StatusTextFont();
  m_wndStatusText.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  m_wndStatusText.SetWindowText(text);
  int width = kVisiblePaneWidth;
  CClientDC dc(&m_wndStatusText);
  HGDIOBJ old = font ? ::SelectObject(dc.m_hDC, font) : nullptr;
  SIZE extent = {};
  if (::GetTextExtentPoint32A(dc.m_hDC, text, static_cast<int>(strlen(text)), &extent))
    width = std::max(width, static_cast<int>(extent.cx) + 4 * ::GetSystemMetrics(SM_CXEDGE) + 8);
  if (old) ::SelectObject(dc.m_hDC, old);
  // No wider than the bar leaves room for, past the size grip.
  CRect bar;
  m_wndStatusBar.GetClientRect(&bar);
  width = std::min(width, std::max(kVisiblePaneWidth, bar.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 8));
  m_wndStatusText.ShowWindow(SW_SHOW);
  m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, 0);
  m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, width);
  RecalcLayout();
  m_wndStatusBar.Invalidate(TRUE);
  m_wndStatusBar.UpdateWindow();
}

void CMainFrame::EndWaitText() {
  if (!m_bWaitText) return;
  m_bWaitText = false;
  if (!m_wndStatusBar.m_hWnd || !m_wndStatusText.m_hWnd) return;
  m_wndStatusText.SetWindowText("");
  if (m_bProgressUnderWait && m_wndProgress.m_hWnd) {
    m_wndStatusText.ShowWindow(SW_HIDE);
    m_wndProgress.ShowWindow(SW_SHOW);
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_PROGRESS, SBPS_NOBORDERS, kVisiblePaneWidth);
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, 0);
  } else {
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_TEXT, 0, kVisiblePaneWidth);
  }
  m_bProgressUnderWait = false;
  RecalcLayout();
  m_wndStatusBar.Invalidate(TRUE);
  m_wndStatusBar.UpdateWindow();
}

void CMainFrame::SetFirstPaneText(LPCSTR text) {
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.SetPaneText(0, text);
}

void CMainFrame::ShowFirstPaneText(LPCSTR text) {
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  if (frame && frame->IsKindOf(RUNTIME_CLASS(CMainFrame))) static_cast<CMainFrame*>(frame)->SetFirstPaneText(text);
}

void CMainFrame::ShowStoppedNote(const void* pView, LPCSTR note, LPCSTR textAfter, BOOL bWrite) {
  m_strStoppedNote = note;
  m_strAfterStoppedNote = textAfter;
  m_pStoppedNoteView = pView;
  if (bWrite) SetFirstPaneText(note);
}

BOOL CMainFrame::IsStoppedNoteShown() const {
  return !m_strStoppedNote.IsEmpty() && m_wndStatusBar.m_hWnd && m_wndStatusBar.GetPaneText(0) == m_strStoppedNote;
}

void CMainFrame::TakeDownStoppedNote(LPCSTR textAfter, BOOL bUpdate) {
  if (m_strStoppedNote.IsEmpty()) return;
  const CString after = textAfter ? CString(textAfter) : m_strAfterStoppedNote;
  // A prompt or a tool's text shown over the note stays; the idle prompt is no longer the note.
  const bool shown = IsStoppedNoteShown() != FALSE;
  m_strStoppedNote.Empty();
  m_strAfterStoppedNote.Empty();
  m_pStoppedNoteView = nullptr;
  if (shown) m_wndStatusBar.SetPaneText(0, after, bUpdate);
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const {
  if (nID == AFX_IDS_IDLEMESSAGE && !m_strStoppedNote.IsEmpty()) {
    rMessage = m_strStoppedNote;
    return;
  }
  COXMainFrame::GetMessageString(nID, rMessage);
}

void CMainFrame::OnShowWindow(BOOL, UINT) {
  if (!m_bFirstShow) {
    Default();
    return;
  }
  m_bFirstShow = FALSE;
  Default();
  RestorePlacement();
}

void CMainFrame::RestorePlacement() {
  CWinApp* app = AfxGetApp();
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = static_cast<int>(app->GetProfileInt(kPlacementSection, kPlacementKeys[i], 0));
    if (v[i] == 0) return;
  }
  if (v[2] > ::GetSystemMetrics(SM_CXSCREEN) - ::GetSystemMetrics(SM_CXICON)) return;
  if (v[3] > ::GetSystemMetrics(SM_CYSCREEN) - ::GetSystemMetrics(SM_CXICON)) return;
  WINDOWPLACEMENT wp;
  GetWindowPlacement(&wp);
  wp.flags = static_cast<UINT>(v[0]);
  wp.showCmd = static_cast<UINT>(v[1]);
  wp.rcNormalPosition = RECT{v[2], v[3], v[4], v[5]};
  SetWindowPlacement(&wp);
}

void CMainFrame::SavePlacement() {
  WINDOWPLACEMENT wp;
  if (!GetWindowPlacement(&wp)) return;
  const int v[6] = {static_cast<int>(wp.flags), static_cast<int>(wp.showCmd), wp.rcNormalPosition.left,
                    wp.rcNormalPosition.top, wp.rcNormalPosition.right, wp.rcNormalPosition.bottom};
  CWinApp* app = AfxGetApp();
  for (int i = 0; i < 6; ++i) app->WriteProfileInt(kPlacementSection, kPlacementKeys[i], v[i]);
}

namespace {

// The exit or the session's end that asked about the documents' unsaved work did not come (a
// Cancel to a later document, another program refusing the session): the Noes given to it are
// taken back, and each document's next close asks again.
void TakeBackLetGo() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
    CDocTemplate* docTemplate = app->GetNextDocTemplate(t);
    for (POSITION d = docTemplate->GetFirstDocPosition(); d;) {
      if (CVLRDoc* doc = dynamic_cast<CVLRDoc*>(docTemplate->GetNextDoc(d))) doc->TakeBackLetGo();
    }
  }
}

}  // namespace

void CMainFrame::OnClose() {
  // An open CALS header editor closes as its Close button closes it, before the documents go:
  // the fields typed into it reach their file and its folder, extension and specification are kept.
  // A header that cannot be written keeps the program open (the user was told), so that the
  // edits are not lost.
  CVLRApp* app = GetVLRApp();
  if (app && app->m_pCalsHeaderDlg && !app->m_pCalsHeaderDlg->Close()) return;
  SaveBarState("Toolbars");
  SavePlacement();
  const HWND self = m_hWnd;
  COXMainFrame::OnClose();
  // The frame is gone (and this object with it) when the exit went through.
  if (::IsWindow(self)) TakeBackLetGo();
}

BOOL CMainFrame::OnQueryEndSession() {
  // A drawing read, drawn or printed (or a question of its open standing) cannot be left half
  // done: the session is refused, and the user ends it again once the work is over.
  if (MustWait()) return FALSE;
  CVLRApp* app = GetVLRApp();
  if (app && app->m_pCalsHeaderDlg && !app->m_pCalsHeaderDlg->Close()) return FALSE;
  if (COXMainFrame::OnQueryEndSession()) return TRUE;
  TakeBackLetGo();
  return FALSE;
}

void CMainFrame::OnEndSession(BOOL bEnding) {
  // Called off, the session leaves every document as it was: a No to its question saved nothing
  // and lets nothing go.
  if (!bEnding) {
    TakeBackLetGo();
    return;
  }
  SaveBarState("Toolbars");
  SavePlacement();
  COXMainFrame::OnEndSession(TRUE);
}

void CMainFrame::OnViewMainToolbar() { ShowControlBar(&m_wndToolBar, !m_wndToolBar.IsVisible(), FALSE); }
void CMainFrame::OnUpdateViewMainToolbar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_wndToolBar.IsVisible() ? 1 : 0); }
void CMainFrame::OnViewAnnotationToolbar() {
  ShowControlBar(&m_wndAnnotationBar, !m_wndAnnotationBar.IsVisible(), FALSE);
}
void CMainFrame::OnUpdateViewAnnotationToolbar(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndAnnotationBar.IsVisible() ? 1 : 0);
}
