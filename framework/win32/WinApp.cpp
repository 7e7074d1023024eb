// The application object: message loop and idle time, profile, recent-file list, command line,
// document templates, shell registration, message boxes and the wait cursor.
#include "WinApp.h"

#include "Ole.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "DocTemplate.h"
#include "Document.h"
#include "FrameWnd.h"
#include "Menu.h"
#include "RecentFileList.h"
#include "View.h"
#include "Wnd.h"

// Start-up runs from AfxWinMain through AfxWinInit and InitApplication to InitInstance, and from
// there either into Run or, when InitInstance fails, straight to ExitInstance. The application
// object must exist before AfxWinMain is called, because its constructor registers it in g_pApp
// and the free Afx functions find it there. Run alternates idle work with pumping messages until
// WM_QUIT arrives, and each step is guarded so that a framework exception does not end the loop.
// Requests to open a file (File Open, the recent-file list, the shell's DDE command) meet in
// CWinApp::OpenDocumentFile, which lets the document templates compete for the path.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND(ID_HELP_FINDER, OnHelp)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace {
// Borrowed: set by the CWinApp constructor and cleared by the destructor of the same object. While
// it is null, the accessors below fall back to the process's module, an empty name or a null
// window.
CWinApp* g_pApp = nullptr;
// Null means that no separate resource module is set, and resources then come from the instance
// handle.
HINSTANCE g_hInstResource = nullptr;
AFX_MESSAGEBOX_HOOK g_messageBoxHook = nullptr;

int LoadStringFromTable(UINT nID, LPSTR buf, UINT nMax) {
  return ::LoadStringA(AfxGetResourceHandle(), nID, buf, static_cast<int>(nMax));
}
}  // namespace

CWinApp* AfxGetApp() { return g_pApp; }
CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->GetMainWnd() : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_pApp && g_pApp->m_hInstance ? g_pApp->m_hInstance : ::GetModuleHandleA(nullptr); }
HINSTANCE AfxGetResourceHandle() { return g_hInstResource ? g_hInstResource : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE h) { g_hInstResource = h; }
HINSTANCE AfxFindResourceHandle(LPCSTR, LPCSTR) { return AfxGetResourceHandle(); }
LPCSTR AfxGetAppName() { return g_pApp ? g_pApp->m_pszAppName : ""; }
void AfxSetMessageBoxHook(AFX_MESSAGEBOX_HOOK hook) { g_messageBoxHook = hook; }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
  // Installed before anything else because InitApplication may already load the program's title
  // from the string table.
  AfxSetLoadStringProc(&LoadStringFromTable);
  CWinApp* app = g_pApp;
  if (!app) return FALSE;
  app->m_hInstance = hInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  return app->InitApplication();
}

// SUCCEEDED also accepts S_FALSE, which OleInitialize returns when COM is already initialised on
// this thread.
BOOL AfxOleInit() { return SUCCEEDED(::OleInitialize(nullptr)); }

CString AfxSystemErrorText(DWORD dwError) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, dwError, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  CString reason = n && text ? CString(text) : CString();
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text with LocalAlloc, so it is
  // released here, after the copy into reason.
  if (text) ::LocalFree(text);
  // System texts end in a line break, which would spoil a message that embeds them. Trimming also
  // turns a text of blanks alone into an empty one, so the number is given instead.
  reason.TrimRight();
  // A number the system has no text for is still worth giving: it can be looked up.
  if (reason.IsEmpty()) reason.Format("System error %lu.", static_cast<unsigned long>(dwError));
  return reason;
}

HINSTANCE AfxLoadLibrary(LPCSTR lpszModuleName) { return ::LoadLibraryA(lpszModuleName); }

BOOL AfxFreeLibrary(HINSTANCE hInstLib) { return hInstLib && ::FreeLibrary(hInstLib); }

// Gives field iSubString, counted from 0. For "a,,c" split at ',', index 1 yields an empty string
// and TRUE, while index 3 yields FALSE because the separators run out. Callers can therefore tell
// an empty field from a missing one only by the return value. rString is emptied first, so it
// holds nothing old after a failure.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
  rString.Empty();
  if (!lpszFullString) return FALSE;
  const char* p = lpszFullString;
  for (; iSubString > 0; --iSubString) {
    p = strchr(p, chSep);
    if (!p) return FALSE;
    ++p;
  }
  const char* end = strchr(p, chSep);
  rString = CString(p, end ? static_cast<int>(end - p) : static_cast<int>(strlen(p)));
  return TRUE;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
  CString format;
  format.LoadString(nIDS);
  // The single argument is passed as an array of one, hence its address and the count 1.
  AfxFormatStrings(rString, format, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
  CString format;
  format.LoadString(nIDS);
  LPCSTR args[2] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, format, args, 2);
}

// With an application object the call goes through DoMessageBox, which consults the hook itself.
// The direct hook call serves code that runs before the object exists or after it is gone.
int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  if (g_messageBoxHook) return g_messageBoxHook(lpszText, nType, nIDHelp);
  return ::MessageBoxA(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // A help id of -1 stands for "none given", and the prompt's own id is then used as the help id.
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  // An exception may report success and still leave the text empty; the fallback covers that case
  // too, so the box is not shown blank.
  if (GetErrorMessage(text, sizeof text) && text[0]) return AfxMessageBox(text, nType);
  CString fallback;
  if (nMessageID == 0 || !fallback.LoadString(nMessageID)) fallback = "No error message is available.";
  return AfxMessageBox(fallback, nType);
}

// --- CWinThread: the message loop ------------------------------------------------------------------

BOOL CWinThread::PumpMessage() {
  // GetMessage returns 0 for WM_QUIT, which stays in m_msgCur: ExitInstance takes the exit code
  // from its wParam.
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // The system sends these while it makes or destroys a window and never posts them: a posted one
  // comes from another program, and carried out it would end a window that stays.
  switch (pMsg->message) {
    case WM_CREATE: case WM_NCCREATE: case WM_DESTROY: case WM_NCDESTROY:
      return TRUE;
  }
  // From the window the message is for up to the main window, each may take it (accelerators,
  // dialog keys).
  CWnd* pMain = GetMainWnd();
  // GetParent gives the owner for an owned popup, so the walk goes on from a dialog to the window
  // that owns it. Handles without a CWnd object are passed over.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* p = CWnd::FromHandlePermanent(h);
    if (p && p->PreTranslateMessage(pMsg)) return TRUE;
    // The main window has had its turn at this point, and nothing above it is asked.
    if (pMain && h == pMain->m_hWnd) return FALSE;
  }
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Mouse moves that do not move and the caret's blinking would keep the idle work running.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // The position is compared in screen coordinates, together with the message number, so a
    // change between client and non-client area counts as a real move even at the same point.
    if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast) {
      return FALSE;
    }
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* the caret timer */;
}

// Idle work comes in two rounds. Count 0 refreshes the command UI and returns TRUE to ask for
// another round; count 1 deletes the temporary maps and returns FALSE, which ends idle time until
// IsIdleMessage accepts a message.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // Command UI of the main frame's bars and title.
    CWnd* pMain = GetMainWnd();
    if (pMain && pMain->m_hWnd && ::IsWindowVisible(pMain->m_hWnd)) {
      ::SendMessageA(pMain->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMain->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
  } else if (lCount == 1) {
    // Left to the second round so that temporary objects made during the command UI update are
    // cleaned up as well.
    AfxDeleteTempMaps();
  }
  return lCount < 1;
}

namespace {
// Runs one step of the message loop or of start-up. A framework exception that leaves it (from
// a pre-translation or an idle handler, which no window procedure surrounds) is shown and
// dropped, and the step counts as failed; the program goes on.
template <class Step>
BOOL GuardedStep(Step step, BOOL failed) {
  try {
    return step();
  } catch (CException* e) {
    // A CUserException is dropped without a box. The others are reported before Delete, since the
    // exception object is not usable afterwards.
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONSTOP);
    e->Delete();
    return failed;
  }
}
}  // namespace

// An outer pass first spends idle time while the queue is empty, then pumps until it is empty
// again. When bIdle is FALSE the first loop is skipped and PumpMessage blocks in GetMessage, so a
// resting program uses no processor time.
int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  MSG msg;
  for (;;) {
    while (bIdle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // An idle step that throws counts as finished. With TRUE as the failure value, a handler
      // that fails each time would be run again at once and show its message over and over.
      if (!GuardedStep([&] { return OnIdle(lIdleCount++); }, FALSE)) bIdle = FALSE;
    }
    do {
      // A message whose pre-translation failed has been taken off the queue: go on with the next.
      if (!GuardedStep([&] { return PumpMessage(); }, TRUE)) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        // Restarting at 0 makes the next idle time begin with the command UI update, because the
        // message may have changed what the commands depend on.
        lIdleCount = 0;
      }
    } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

int CWinThread::ExitInstance() {
  AfxDeleteTempMaps();
  return static_cast<int>(m_msgCur.wParam);
}

// --- CCommandLineInfo -------------------------------------------------------------------------------

void CCommandLineInfo::ParseParam(LPCSTR lpszParam, BOOL bFlag, BOOL) {
  // Switches are compared without regard to case and arrive without their leading '/' or '-'.
  // Unknown ones are ignored, so a program can handle its own in an override.
  if (bFlag) {
    if (lstrcmpiA(lpszParam, "pt") == 0) {
      m_nShellCommand = FilePrintTo;
      m_nPrintToArgs = 3;
    } else if (lstrcmpiA(lpszParam, "p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (lstrcmpiA(lpszParam, "Unregister") == 0 || lstrcmpiA(lpszParam, "Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (lstrcmpiA(lpszParam, "dde") == 0) {
      m_nShellCommand = FileDDE;
    } else if (lstrcmpiA(lpszParam, "Embedding") == 0) {
      // Started by OLE: no splash, no file, no window until OLE asks.
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (lstrcmpiA(lpszParam, "Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    }
    return;
  }
  // After "pt" the first plain argument is the file and the next three are printer, driver and
  // port. With m_nPrintToArgs at 3, 2 and 1 the index 3 - m_nPrintToArgs runs 0, 1, 2. The test
  // for a file name keeps the file itself out of the printer fields.
  if (m_nShellCommand == FilePrintTo && m_nPrintToArgs > 0 && !m_strFileName.IsEmpty()) {
    CString* fields[3] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
    *fields[3 - m_nPrintToArgs] = lpszParam;
    --m_nPrintToArgs;
    return;
  }
  if (m_strFileName.IsEmpty()) {
    m_strFileName = lpszParam;
    // Only the default command changes to opening. A print or DDE command set by an earlier switch
    // stays and merely gains its file name.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  }
}

// --- CWinApp ----------------------------------------------------------------------------------------

CWinApp::CWinApp(LPCSTR lpszAppName) {
  g_pApp = this;
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    // The pointer refers to the string's own buffer, so m_strAppName must not change while
    // m_pszAppName is in use. The same holds for the pairs that InitApplication sets up.
    m_pszAppName = m_strAppName;
  }
}

CWinApp::~CWinApp() {
  // The application owns the templates handed to AddDocTemplate, the recent-file list, the atoms
  // and both printer handles.
  for (CDocTemplate* t : m_templateList) delete t;
  delete m_pRecentFileList;
  if (m_atomApp) ::GlobalDeleteAtom(m_atomApp);
  if (m_atomSystemTopic) ::GlobalDeleteAtom(m_atomSystemTopic);
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  // Cleared last, and only if this object is still the registered one.
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitApplication() {
  // The program's name: the module's file name without folder and extension.
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(m_hInstance, path, sizeof path);
  CString full(path, static_cast<int>(n));
  int slash = full.ReverseFind('\\');
  // For C:\Apps\Draw.exe the last backslash is at 7, the name is "Draw.exe", its dot is at 4 and
  // "Draw" remains. Without a backslash ReverseFind gives -1, and Mid(0) takes the whole string.
  CString name = full.Mid(slash + 1);
  int dot = name.ReverseFind('.');
  if (dot > 0) name = name.Left(dot);
  m_strExeName = name;
  m_pszExeName = m_strExeName;
  // Names that are already set are kept. Otherwise the title comes from the string table, or from
  // the module's name when the table has none.
  if (!m_pszAppName) {
    if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE)) m_strAppName = m_strExeName;
    m_pszAppName = m_strAppName;
  }
  if (!m_pszProfileName) {
    m_strProfileName = m_strExeName + ".INI";
    m_pszProfileName = m_strProfileName;
  }
  if (!m_pszHelpFilePath) {
    // The help file lies beside the program, under its name.
    int dot = full.ReverseFind('.');
    // The dot counts only behind the last backslash; a dot in a folder name must not cut the path
    // there.
    m_strHelpFilePath = (dot > slash ? full.Left(dot) : full) + ".HLP";
    m_pszHelpFilePath = m_strHelpFilePath;
  }
  return TRUE;
}

int CWinApp::Run() {
  if (!m_pMainWnd) ::PostQuitMessage(0);  // nothing to run: do not wait for messages forever
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

int CWinApp::ExitInstance() {
  // No container may reach a class object of a program that is ending: COM would keep handing
  // out a server that is gone.
  COleObjectFactory::RevokeAll();
  // Settings are written here, while the recent-file list still exists; the destructor deletes it
  // later.
  SaveStdProfileSettings();
  return CWinThread::ExitInstance();
}

BOOL CWinApp::OnDDECommand(LPSTR lpszCommand) {
  // The framework's own: [open("file")] as the shell's open verb sends it.
  CString cmd(lpszCommand);
  if (cmd.Left(7).CompareNoCase("[open(\"") == 0) {
    int end = cmd.Find("\")]");
    // In [open("a.txt")] the name starts at 7 and the closing part is found at 12, so Mid(7, 5)
    // gives a.txt. An end of exactly 7 would mean an empty name, which is left unhandled.
    if (end > 7) {
      OpenDocumentFile(cmd.Mid(7, end - 7));
      return TRUE;
    }
  }
  return FALSE;
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWnd* pMain = AfxGetMainWnd();
  ::WinHelpA(pMain ? pMain->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnHelp() { WinHelp(0, HELP_FINDER); }

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  // The hook takes the place of the box completely: neither the owner nor the default icon is
  // worked out for it.
  if (g_messageBoxHook) return g_messageBoxHook(lpszPrompt, nType, nIDPrompt);
  CWnd* pMain = AfxGetMainWnd();
  HWND owner = pMain ? pMain->m_hWnd : nullptr;
  if (owner) {
    // The box is modal to the active window the user sees, not to a hidden main frame.
    HWND active = ::GetLastActivePopup(owner);
    if (active) owner = active;
  }
  // An icon is added only if the caller chose none: a question mark for yes/no boxes, an
  // exclamation mark for OK and OK/Cancel. Other button sets stay without one.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
    }
  }
  return ::MessageBoxA(owner, lpszPrompt, m_pszAppName, nType);
}

// Calls nest through the counter: a positive nCode enters, a negative one leaves, and 0 sets the
// cursor again to suit the current count. A surplus leave is clamped to 0 so that it cannot cancel
// a later enter.
void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount < 0) m_nWaitCursorCount = 0;
  if (m_nWaitCursorCount > 0) {
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Only the outermost enter saves the cursor. A nested one would save the wait cursor itself,
    // and leaving would then restore that.
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = old;
  } else {
    ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursorA(nullptr, IDC_ARROW));
  }
}

// --- profile ----------------------------------------------------------------------------------------

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  // The profile functions cut values at the buffer: grow until the value fits.
  for (DWORD size = 256;; size *= 2) {
    CString value;
    DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "",
                                         value.GetBuffer(static_cast<int>(size)), size, m_pszProfileName);
    value.ReleaseBuffer(static_cast<int>(n));
    // A value that was cut returns size - 1, or size - 2 when a list of names was asked for, so
    // anything shorter fitted. A value of 300 characters returns 255 from the buffer of 256 and is
    // read again with 512. Growth stops at 1 MB, where the result is returned as it is.
    if (n < size - 2 || size >= (1u << 20)) return value;
  }
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  char buf[16];
  snprintf(buf, sizeof buf, "%d", nValue);
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, buf, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  // A null value deletes the entry, and a null entry deletes the whole section, as the Windows
  // function defines it.
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  if (nMaxMRU == 0) return;
  // Each entry needs a command id of its own, so the list is no longer than the id range that the
  // message map routes to OnOpenRecentFile.
  if (nMaxMRU > ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1) nMaxMRU = ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1;
  m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
  m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_pRecentFileList) m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (!m_pRecentFileList) return FALSE;
  int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  // FALSE tells command routing that the command was not handled here.
  if (index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].IsEmpty()) return FALSE;
  // A copy, so the path stays valid if opening the file changes the list.
  CString path = (*m_pRecentFileList)[index];
  // A file that cannot be opened any more leaves the list.
  if (!OpenDocumentFile(path)) m_pRecentFileList->Remove(index);
  return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
  if (!m_pRecentFileList) {
    pCmdUI->Enable(FALSE);
    return;
  }
  m_pRecentFileList->UpdateMenu(pCmdUI);
}

// --- command line -----------------------------------------------------------------------------------

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  // Arguments split at blanks; a double-quoted argument keeps its blanks.
  std::vector<CString> args;
  const char* p = m_lpCmdLine ? m_lpCmdLine : "";
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    CString arg;
    bool quoted = false;
    // A quote switches the quoted state and is itself dropped, so "C:\My Files\a.txt" /p gives two
    // arguments, the first with its blank. An unclosed quote runs to the end of the line.
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') {
        quoted = !quoted;
      } else {
        arg += *p;
      }
    }
    args.push_back(arg);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const char* a = args[i];
    // A lone '/' or '-' is treated as a plain argument, since no switch name follows it.
    BOOL flag = (a[0] == '/' || a[0] == '-') && a[1] != '\0';
    rCmdInfo.ParseParam(flag ? a + 1 : a, flag, i + 1 == args.size());
  }
}

namespace {
BOOL CommandLineHasSwitch(LPCSTR cmdLine, LPCSTR name) {
  if (!cmdLine) return FALSE;
  size_t n = strlen(name);
  for (const char* p = cmdLine; *p; ++p) {
    if ((*p == '/' || *p == '-') && _strnicmp(p + 1, name, n) == 0) {
      // The comparison has matched n characters, so this index is at most the terminating zero.
      // The check refuses longer words: "-Embeddings" does not count as "-Embedding".
      char after = p[1 + n];
      if (after == '\0' || after == ' ' || after == '\t') return TRUE;
    }
  }
  return FALSE;
}
}  // namespace

// Reads the raw command line, so it can be asked before ParseCommandLine has run.
BOOL CWinApp::RunEmbedded() { return CommandLineHasSwitch(m_lpCmdLine, "Embedding"); }
BOOL CWinApp::RunAutomated() { return CommandLineHasSwitch(m_lpCmdLine, "Automation"); }

// --- documents --------------------------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  pTemplate->LoadTemplate();
  // The list takes ownership. Order matters: File New uses the first template, and
  // OpenDocumentFile prefers the earlier of two equally sure ones.
  m_templateList.push_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_templateList.empty() ? nullptr : AfxIndexToPosition(0);
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  // pos must not be null on entry. It is moved on before the return and becomes null after the
  // last template, which ends the caller's loop.
  size_t i = AfxPositionToIndex(pos);
  pos = i + 1 < m_templateList.size() ? AfxIndexToPosition(i + 1) : nullptr;
  return m_templateList[i];
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  // The template most sure of the file opens it; a document already open is brought forward.
  char full[MAX_PATH];
  const DWORD n = ::GetFullPathNameA(lpszFileName, sizeof full, full, nullptr);
  // A full path that does not fit is not written into the buffer at all; cut short it would name
  // another file. No file call of the program could open it either.
  if (n >= sizeof full || (n == 0 && lstrlenA(lpszFileName) >= MAX_PATH)) return nullptr;
  // The system could not build a full path, but the name as given fits and is tried unchanged.
  if (n == 0) lstrcpynA(full, lpszFileName, MAX_PATH);
  CDocTemplate* best = nullptr;
  CDocument* open = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  for (CDocTemplate* t : m_templateList) {
    CDocument* match = nullptr;
    CDocTemplate::Confidence c = t->MatchDocType(full, match);
    // Strictly greater, so on a tie the template added first wins, and one that answers noAttempt
    // is never chosen.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
      if (c == CDocTemplate::yesAlreadyOpen) open = match;
    }
  }
  if (open) {
    POSITION pos = open->GetFirstViewPosition();
    if (pos) {
      CView* view = open->GetNextView(pos);
      if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
    }
    // Returned even if the document has no view or frame to bring forward; it is not loaded a
    // second time.
    return open;
  }
  if (!best) return nullptr;
  return best->OpenDocumentFile(full);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* t : m_templateList) t->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::SaveAllModified() {
  for (CDocTemplate* t : m_templateList) {
    // The first refusal stops the round, and the remaining templates are not asked.
    if (!t->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

int CWinApp::GetOpenDocumentCount() const {
  int n = 0;
  for (CDocTemplate* t : m_templateList) {
    for (POSITION pos = t->GetFirstDocPosition(); pos;) {
      t->GetNextDoc(pos);
      ++n;
    }
  }
  return n;
}

void CWinApp::OnFileNew() {
  if (!m_templateList.empty()) m_templateList.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  // The empty string matters: the dialog takes the buffer's content as the file name to start
  // with. The buffer is longer than MAX_PATH, and OpenDocumentFile turns away a path that is too
  // long.
  char file[MAX_PATH * 4] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  CWnd* pMain = AfxGetMainWnd();
  ofn.hwndOwner = pMain ? pMain->m_hWnd : nullptr;
  // The filter is a list of strings closed by an empty one; the written \0 at the end and the
  // literal's own terminator form that close.
  ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (::GetOpenFileNameA(&ofn)) OpenDocumentFile(file);
}

void CWinApp::OnAppExit() {
  // Sent like a click on the close box, so the main window's own handling of WM_CLOSE decides
  // whether the program ends.
  if (CWnd* pMain = AfxGetMainWnd()) pMain->SendMessage(WM_CLOSE);
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg) {
  if (!m_hDevNames) {
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    // Fetches the default printer without showing a dialog. Windows requires both handles to be
    // null for this, which the zeroed structure provides.
    pd.Flags = PD_RETURNDEFAULT;
    if (!::PrintDlgA(&pd)) return FALSE;
    m_hDevMode = pd.hDevMode;
    m_hDevNames = pd.hDevNames;
  }
  // The caller gets the application's own handles, not copies, and must not free them while the
  // application still holds them.
  pPrintDlg->hDevMode = m_hDevMode;
  pPrintDlg->hDevNames = m_hDevNames;
  return TRUE;
}

void CWinApp::SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld) {
  if (bFreeOld) {
    // A handle that is passed in again is kept, since freeing it would leave the member pointing
    // at released memory. With bFreeOld FALSE the old handles are simply replaced.
    if (m_hDevNames && m_hDevNames != hDevNames) ::GlobalFree(m_hDevNames);
    if (m_hDevMode && m_hDevMode != hDevMode) ::GlobalFree(m_hDevMode);
  }
  m_hDevNames = hDevNames;
  m_hDevMode = hDevMode;
}

// --- shell ------------------------------------------------------------------------------------------

void CWinApp::EnableShellOpen() {
  // The atom also serves as the mark that shell opening is enabled. RegisterShellFileTypes writes
  // the DDE keys only when it is set, so this call has to come first.
  if (m_atomApp) return;
  m_atomApp = ::GlobalAddAtomA(m_pszExeName);
  m_atomSystemTopic = ::GlobalAddAtomA("system");
}

void CWinApp::RegisterShellFileTypes(BOOL) {
  // Each template with a file type id gets its type and open command under HKEY_CLASSES_ROOT,
  // and its extension points at the type.
  char module[MAX_PATH];
  ::GetModuleFileNameA(m_hInstance, module, sizeof module);
  for (CDocTemplate* t : m_templateList) {
    CString typeId, typeName, ext;
    if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) continue;
    t->GetDocString(typeName, CDocTemplate::regFileTypeName);
    t->GetDocString(ext, CDocTemplate::filterExt);
    auto setKey = [](const CString& key, LPCSTR value) {
      HKEY h;
      if (::RegCreateKeyA(HKEY_CLASSES_ROOT, key, &h) != ERROR_SUCCESS) return;
      ::RegSetValueA(h, nullptr, REG_SZ, value, static_cast<DWORD>(lstrlenA(value)));
      ::RegCloseKey(h);
    };
    setKey(typeId, typeName);
    // Both parts are quoted so that blanks in the program's path or the document's do not split
    // the command, for example "C:\Apps\Draw.exe" "%1".
    CString open = CString("\"") + module + "\" \"%1\"";
    setKey(typeId + "\\shell\\open\\command", open);
    if (m_atomApp) {
      // The shell replaces %1 with the path and sends the text by DDE in the form that
      // OnDDECommand takes apart.
      setKey(typeId + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
      setKey(typeId + "\\shell\\open\\ddeexec\\application", m_pszExeName);
      setKey(typeId + "\\shell\\open\\ddeexec\\topic", "system");
    }
    if (!ext.IsEmpty() && ext[0] == '.') setKey(ext, typeId);
  }
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) return -1;
  int result;
  // An exception out of InitInstance is shown and counts as FALSE, so it takes the same way out as
  // an ordinary refusal.
  if (!GuardedStep([&] { return app->InitInstance(); }, FALSE)) {
    // Start-up failed: take down what it made, then leave.
    if (CWnd* pMain = app->m_pMainWnd) {
      if (pMain->m_hWnd) pMain->DestroyWindow();
    }
    // Called directly because the message loop never ran; on the other branch Run calls
    // ExitInstance itself when the loop ends.
    result = app->ExitInstance();
  } else {
    result = app->Run();
  }
  return result;
}
