// The application object: start-up in its fixed order, the File Open command, the quick viewer,
// the paper formats of VLFormat.ini, the application commands and the shell's DDE commands.
#include "VLRApp.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "AnnTools.h"
#include "AnnotateWin.h"
#include "DPensize.h"
#include "FileDialogEx.h"
#include "GXControls.h"
#include "GXFeatureLibrary.h"
#include "Helpers.h"
#include "InPlaceFrame.h"
#include "MainFrm.h"
#include "NeighbourServices.h"
#include "SettingsDlg.h"
#include "SplashWnd.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "model/DdeCommand.h"
#include "model/PaperFormats.h"
#include "model/PlainHelpers.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"
#include "zeri8v98.h"

#include "resource.h"

namespace {

// The document's OLE class: {5B1C7A42-93D0-4E6F-A2B8-0C4D6E8F1A37}.
const CLSID kDocumentClsid = {0x5B1C7A42, 0x93D0, 0x4E6F, {0xA2, 0xB8, 0x0C, 0x4D, 0x6E, 0x8F, 0x1A, 0x37}};

const int kFileOpenBufferSize = 8192;
// The notices of a list's opens that its one box quotes.
const int kGatheredBoxesShown = 5;
// The images the imaging library holds at once; an open past them fails.
const int kImagesAtOnce = 256;
// The drawings the program holds at once. Each open drawing keeps its frame and its view with
// their menus, four of the USER objects of which Windows gives a process 10,000; what is left
// stays for the pictures' windows and the program's own windows and dialogs. Past the quota an
// open fails for want of a window.
const int kDrawingsAtOnce = 2000;
// The names of no file that the list's closing message quotes.
const int kMissingNamesShown = 5;
// How long one step of a list goes on past names of no file before it lets the program answer.
const DWORD kMissingPassMs = 30;

// A name of the list that names no file, nor a folder on the way to one. Names the open refuses
// with a message of its own (too long, outside the code page) are left to it.
bool IsMissingFile(const CString& name) {
  if (name.GetLength() >= MAX_PATH || name.Find('?') >= 0 || FindOpenDocument(name)) return false;
  if (::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The shell's document type VLReg points the drawing extensions at. It names no OLE class of its
// own, so a container's "insert from file" of a drawing found no class through the extension.
const char kShellDocumentType[] = "Orvane Vellora";

// The main window's property while start-up opens the files of the command line.
const char kStartingUpProp[] = "VellviewStartingUp";

// Ties the shell's document type to the document's class, so a container makes a Vellview object
// from a file through the extension, as long as the type is this program's: its open command
// names this program (VLReg writes the path unquoted, the shell may quote it). Written only
// beside the class entries this start has just written, with the class object they name.
void TieShellDocumentType(const CLSID& clsid) {
  char module[MAX_PATH] = {};
  ::GetModuleFileNameA(AfxGetInstanceHandle(), module, sizeof module);
  const CString typeKey = kShellDocumentType;
  char command[2 * MAX_PATH] = {};
  LONG size = sizeof command;
  const CString commandKey = typeKey + "\\shell\\open\\command";
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, commandKey, command, &size) != ERROR_SUCCESS) return;
  command[sizeof command - 1] = '\0';
  const char* program = command[0] == '"' ? command + 1 : command;
  const size_t n = strlen(module);
  if (n == 0 || _strnicmp(program, module, n) != 0) return;
  const char after = program[n];
  if (after != '\0' && after != ' ' && after != '"') return;
  const CString clsidText = AfxStringFromCLSID(clsid);
  ::RegSetValueA(HKEY_CLASSES_ROOT, typeKey + "\\CLSID", REG_SZ, clsidText,
                 static_cast<DWORD>(clsidText.GetLength()));
}

// The File Open filter: the formats the program reads, by name and extension.
CString ProgramFileFilter() {
  CString filter, part;
  for (UINT id = IDS_FILTER_1; id <= IDS_FILTER_3; ++id) {
    part.LoadString(id);
    filter += part;
  }
  return filter;
}
}  // namespace

// --- the profile as the settings record sees it --------------------------------------------------

int CAppProfile::GetInt(const char* section, const char* key, int nDefault) {
  return static_cast<int>(AfxGetApp()->GetProfileInt(section, key, nDefault));
}
CString CAppProfile::GetString(const char* section, const char* key, const char* lpszDefault) {
  return AfxGetApp()->GetProfileString(section, key, lpszDefault);
}
void CAppProfile::WriteInt(const char* section, const char* key, int nValue) {
  AfxGetApp()->WriteProfileInt(section, key, nValue);
}
void CAppProfile::WriteString(const char* section, const char* key, const char* lpszValue) {
  AfxGetApp()->WriteProfileString(section, key, lpszValue);
}

// --- construction and destruction ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVLRApp, CWinApp)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_COMMAND(ID_TOOLS_PENWIDTHS, OnPenWidths)
  ON_COMMAND(ID_TOOLS_SETTINGS, OnToolsSettings)
  ON_COMMAND(ID_VIEW_ONTOP, OnAlwaysOnTop)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ONTOP, OnUpdateAlwaysOnTop)
  ON_COMMAND(ID_TOOLS_CALSHEADER, OnCalsHeader)
  ON_UPDATE_COMMAND_UI(ID_TOOLS_CALSHEADER, OnUpdateCalsHeader)
  ON_UPDATE_COMMAND_UI(ID_FILE_SCAN, OnUpdateScan)
  ON_COMMAND(ID_FILE_SELECT_SOURCE, OnSelectSource)
  ON_COMMAND(ID_FILE_ACQUIRE, OnAcquire)
  ON_COMMAND(ID_FILE_SCAN, OnScan)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CVLRApp::CVLRApp()
    : m_pCalsHeaderDlg(nullptr),
      m_nThumbnail(0),
      m_cfAnnotation(0),
      m_pFileOpenDlg(nullptr),
      m_pConfig(nullptr) {}

CVLRApp::~CVLRApp() {
  delete m_pFileOpenDlg;
  m_pFileOpenDlg = nullptr;
  // Writes every setting back to the profile.
  delete m_pConfig;
  m_pConfig = nullptr;
  if (m_pCalsHeaderDlg) {
    if (m_pCalsHeaderDlg->m_hWnd) m_pCalsHeaderDlg->DestroyWindow();
    delete m_pCalsHeaderDlg;
    m_pCalsHeaderDlg = nullptr;
  }
  // The empty drawing that stood in for missing external references.
  ::DeleteFileA(GetProgramDirPath("EMPTXREF.DWG"));
  CAnnTextTool::DeleteSharedFont();
}

int CVLRApp::ExitInstance() {
  CloseAllDocuments(FALSE);
  return CWinApp::ExitInstance();
}

CMainFrame* CVLRApp::GetMainFrame() const { return static_cast<CMainFrame*>(m_pMainWnd); }

// --- start-up ----------------------------------------------------------------------------------

BOOL CVLRApp::InitInstance() {
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  CSplashWnd::EnableSplashScreen(cmdInfo.m_bShowSplash);

  if (!AfxOleInit()) {
    CString what;
    what.LoadString(IDS_OLE_INIT_FAILED);
    ReportStartFailure(what, CString());
    return FALSE;
  }

  Enable3dControls();
  LoadStdProfileSettings(4);

  InitGridLibrary(1536, 0, 0);
  GXInstallCellControls();
  GXInstallFeatureLibrary();

  CMultiDocTemplate* pDocTemplate = new CMultiDocTemplate(IDR_VLRTYPE, RUNTIME_CLASS(CVLRDoc),
                                                          RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CVLRView));
  pDocTemplate->SetContainerInfo(IDR_CNTR_INPLACE);
  pDocTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE, RUNTIME_CLASS(CInPlaceFrame));
  AddDocTemplate(pDocTemplate);
  m_server.ConnectTemplate(kDocumentClsid, pDocTemplate, FALSE);
  // A container that started the program waits for the class object: when none can be offered,
  // the start ends at once so that the container's wait fails instead of hanging.
  if (!COleObjectFactory::RegisterAll() && (RunEmbedded() || RunAutomated())) {
    AfxMessageBox(IDS_OLE_CANNOT_SERVE, MB_ICONSTOP);
    return FALSE;
  }

  CMainFrame* pMainFrame = new CMainFrame;
  if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    // Not deleted here: a frame whose creation failed in WM_CREATE deleted itself with its window.
    const DWORD error = ::GetLastError();
    ReportStartFailure("Can not load mainframe", error ? AfxSystemErrorText(error) : CString());
    return FALSE;
  }
  m_pMainWnd = pMainFrame;

  m_pMainWnd->DragAcceptFiles();
  EnableShellOpen();
  RegisterShellFileTypes(FALSE);

  if (!InitDwgToolkitOnce(nullptr)) {
    ReportStartFailure("Can not init DWG/DXF reader", GetToolkitSession().GetFailureText());
    return FALSE;
  }

  m_pConfig = new CConfig(&m_profile, GetProgramDirPath(""));

  if (RunEmbedded() || RunAutomated()) return TRUE;

  if (m_server.UpdateRegistry(OAT_INPLACE_SERVER)) TieShellDocumentType(kDocumentClsid);
  COleObjectFactory::UpdateRegistryAll(TRUE);

  // Marks the main window while the command line's files open: one that takes long shows the
  // window before they have opened, and a program driving this one waits for the mark to go.
  ::SetPropA(m_pMainWnd->m_hWnd, kStartingUpProp, reinterpret_cast<HANDLE>(1));
  OpenCommandLineFiles();
  ::RemovePropA(m_pMainWnd->m_hWnd, kStartingUpProp);

  load_paper_formats();

  m_pMainWnd->ShowWindow(m_nCmdShow);
  // Maximising the drawings of the command line while the main window was still hidden does not
  // hold: the active one is maximised once the window shows, as a drawing opened later is.
  if (CMDIChildWnd* active = GetMainFrame()->MDIGetActive()) {
    if (!::IsZoomed(active->m_hWnd)) active->MDIMaximize();
  }
  m_pMainWnd->UpdateWindow();

  m_pFileOpenDlg = new CFileDialogEx(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT,
                                     ProgramFileFilter(), m_pMainWnd);

  m_cfAnnotation = ::RegisterClipboardFormatA("VELLVIEW_ANNOTATION");

  if (m_pConfig->m_nOnTop) m_pMainWnd->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  pMainFrame->m_bProgressLive = TRUE;
  return TRUE;
}

namespace {

// Whether a file stands at a path too long for the ANSI file calls, asked through the wide ones.
bool LongPathExists(LPCSTR lpszPath) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, &wide[0], n);
  const DWORD nFull = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (nFull == 0) return false;
  std::wstring full(nFull, L'\0');
  if (::GetFullPathNameW(wide.c_str(), nFull, &full[0], nullptr) == 0) return false;
  full.resize(wcslen(full.c_str()));
  const std::wstring extended = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
  return ::GetFileAttributesW(extended.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The documents open now, of every template.
std::vector<CDocument*> OpenDocuments() {
  std::vector<CDocument*> documents;
  CWinApp* app = AfxGetApp();
  for (POSITION tpos = app->GetFirstDocTemplatePosition(); tpos;) {
    CDocTemplate* pTemplate = app->GetNextDocTemplate(tpos);
    for (POSITION dpos = pTemplate->GetFirstDocPosition(); dpos;) documents.push_back(pTemplate->GetNextDoc(dpos));
  }
  return documents;
}

// Sets a flag for its own lifetime and gives it back its value on every way out, an exception's
// too: a flag left set would keep every later list from opening.
class CFlagHolder {
 public:
  explicit CFlagHolder(BOOL& flag) : m_flag(flag), m_old(flag) { m_flag = TRUE; }
  ~CFlagHolder() { m_flag = m_old; }

 private:
  BOOL& m_flag;  // not owned
  BOOL m_old;
};

}  // namespace

void CVLRApp::OpenCommandLineFiles() {
  CFlagHolder commandLine(m_bOpeningCommandLine);
  m_dwCommandLineBegan = ::GetTickCount();
  m_nIndexLockWaitedMs = 0;
  m_strIndexLockWaitedAt.Empty();
  // The raw text after the program name, split at ";"; a piece that names no existing file
  // (an empty one, or one in quotes or with switches around it) is skipped without a word. A
  // file at a path too long for the program is not skipped so: its open says why it cannot be.
  for (const CString& piece : SplitFileList(m_lpCmdLine)) {
    CFileStatus status;
    if (piece.IsEmpty()) continue;
    if (!CFile::GetStatus(piece, status)) {
      if (piece.GetLength() >= MAX_PATH && LongPathExists(piece)) OpenDocumentFile(piece);
      continue;
    }
    if (!OpenDocumentFile(status.m_szFullName)) open_in_quick_view(status.m_szFullName);
  }
}

void CVLRApp::ReportStartFailure(const CString& strWhat, const CString& strWhy) {
  CString text = strWhat;
  if (!strWhy.IsEmpty()) text += "\n\n" + strWhy;
  // The files the user handed over are named, so that none is taken for opened; a piece that
  // names no file would not have been opened anyway.
  CString files;
  for (const CString& piece : SplitFileList(m_lpCmdLine)) {
    CFileStatus status;
    if (piece.IsEmpty()) continue;
    if (CFile::GetStatus(piece, status))
      files += CString("\n") + status.m_szFullName;
    else if (piece.GetLength() >= MAX_PATH && LongPathExists(piece))
      files += "\n" + piece;
  }
  // Written here rather than in the string table, like the failures above: a start can fail
  // because the program's resources cannot be read.
  if (!files.IsEmpty()) text += "\n\nThese files were not opened:" + files;
  if (AfxMessageBox(text, MB_ICONSTOP) != 0) return;
  // The box could not be made either (under Wine a desktop that failed to start takes every
  // window with it): the standard error is the one place left where the reason can still be read.
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  CString line = "Vellview: " + text + "\n";
  DWORD written = 0;
  ::WriteFile(err, static_cast<LPCSTR>(line), static_cast<DWORD>(line.GetLength()), &written, nullptr);
}

CDocument* CVLRApp::OpenDocumentFile(LPCSTR lpszFileName) {
  // The program's file calls, and those of its readers, take paths of the system's code page
  // shorter than MAX_PATH. A longer path would be cut short on the way or not opened at all, and
  // a name the code page could not hold arrives with "?" in its place, which no file name holds:
  // either opened nothing without a word. The user is told instead.
  if (lpszFileName != nullptr) {
    char full[MAX_PATH];
    const DWORD n = ::GetFullPathNameA(lpszFileName, sizeof full, full, nullptr);
    UINT nReason = 0;
    if (std::strchr(lpszFileName, '?') != nullptr)
      nReason = IDS_PATH_NOT_IN_CODE_PAGE;
    else if (std::strlen(lpszFileName) >= MAX_PATH || n >= sizeof full)
      nReason = IDS_PATH_TOO_LONG;
    if (nReason != 0) {
      CString text;
      AfxFormatString1(text, nReason, lpszFileName);
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      // Said: the quick viewer leaves it alone.
      m_strOpenFailureShown = lpszFileName;
      return nullptr;
    }
  }
  return CWinApp::OpenDocumentFile(lpszFileName);
}

BOOL CVLRApp::PreTranslateMessage(MSG* pMsg) {
  if (CSplashWnd::PreTranslateAppMessage(pMsg)) return TRUE;
  // Esc to the program's windows while a list of files opens stops the rest of the list.
  if (IsShellListRunning() && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_pMainWnd &&
      (pMsg->hwnd == m_pMainWnd->m_hWnd || ::IsChild(m_pMainWnd->m_hWnd, pMsg->hwnd))) {
    AskShellListStop(pMsg->time);
    if (!m_bOpeningPending) StopShellList();
    return TRUE;
  }
  // Esc to the main window while shell requests answered during work wait to run is for their
  // work (CMainFrame::KeepEscapeForRequests).
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    CMainFrame* frame = CMainFrame::TheMainFrame();
    if (frame && frame->IsOwnKey(pMsg->hwnd) && frame->KeepEscapeForRequests(pMsg->time)) return TRUE;
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

void CVLRApp::WinHelp(DWORD_PTR, UINT) { CWinApp::WinHelp(0, HELP_FINDER); }

int CVLRApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  // A box is modal to the window last active, which at start-up is the splash while the main
  // window is still hidden: the splash's timer then took the box with it, and a file of the
  // command line that could not be opened said nothing. The message is what the user must read.
  CSplashWnd::HideShown();
  // A pass's box leads to its question (where a missing reference is): it is shown at once.
  if (m_bGatheringBoxes && (nType & MB_TYPEMASK) == MB_OK && !CDwg::IsPassRunning()) {
    if (m_nGatheredBoxes++ == 0) m_nGatheredIcon = nType & MB_ICONMASK;
    if (m_gatheredBoxes.GetSize() < kGatheredBoxesShown) m_gatheredBoxes.Add(lpszPrompt ? lpszPrompt : "");
    return IDOK;
  }
  return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

// --- files ---------------------------------------------------------------------------------------

void CVLRApp::open_in_quick_view(LPCSTR path) {
  // The document has said already why a drawing it recognised did not load.
  if (!m_strOpenFailureShown.IsEmpty() && m_strOpenFailureShown.CompareNoCase(path) == 0) {
    m_strOpenFailureShown.Empty();
    return;
  }
  // The quick viewer is for files of other programs. A file named as one of the formats this
  // program reads is a damaged or a foreign one under that name, and blaming a missing viewer
  // for it would say nothing of what is wrong.
  if (!m_pConfig || !m_pConfig->m_nUseQuickView || FilterNamesExtension(ProgramFileFilter(), path)) {
    // No reader took the file and the quick viewer is not to show it: the user hears why. A
    // name that is no file (a list's empty or stale piece) is passed over as before.
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    CString text;
    AfxFormatString1(text, IDS_FILE_NOT_READ, path);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return;
  }
  char system[MAX_PATH];
  ::GetSystemDirectoryA(system, sizeof system);
  CString cmd = CString(system) + "\\VIEWERS\\QUIKVIEW.EXE" + " -v -f:" + "\"" + path + "\"";
  if (::WinExec(cmd, SW_SHOWMAXIMIZED) < 32) {
    CString text;
    AfxFormatString1(text, IDS_QUICKVIEW_MISSING, path);
    AfxMessageBox(text, MB_ICONWARNING);
  }
}

// A list of files the shell sent in one request (a selection of a few hundred pictures) opens
// one file a step, and each step is a message of its own: the request is answered at once, and
// between two files the program answers what came meanwhile (another program's messages, a
// paint, the user's Esc). Opened one after another in one loop inside the request, the list
// held the program, and its client, until the last file had opened.
// A list that comes while another opens joins it: its names go after those still to open, the
// progress and the stop count both lists as one, and its pictures are counted against the room
// that is left before the first of them opens. Taking the place of the rest dropped files the
// shell had handed over, without a word.
void CVLRApp::StartShellList(const CString& names) {
  int count = 0;
  for (const CString& name : SplitFileList(names))
    if (!name.IsEmpty()) ++count;
  if (count == 0) return;
  if (IsShellListRunning()) {
    if (!m_strPendingOpen.IsEmpty()) m_strPendingOpen += ";";
    m_strPendingOpen += names;
    m_nListTotal += count;
    // The next step counts what is left of both lists against the room that is left; the
    // pictures of the first that are still to open fit, so only the new ones can be left out.
    m_bListChecked = false;
    ShowListProgress();
    ScheduleListStep();
    return;
  }
  m_strPendingOpen = names;
  m_nListTotal = count;
  m_nListTaken = 0;
  m_bListStopAsked = false;
  m_nIndexLockWaitedMs = 0;
  m_strIndexLockWaitedAt.Empty();
  m_bListChecked = false;
  m_nListMissing = 0;
  m_listMissing.RemoveAll();
  if (!m_bGatheringBoxes) {
    m_bGatheringBoxes = true;
    m_nGatheredBoxes = 0;
    m_gatheredBoxes.RemoveAll();
  }
  ScheduleListStep();
}

void CVLRApp::OpenNextPendingFile() {
  // The step that opens a file schedules the next itself, after the open.
  if (m_bOpeningPending || m_strPendingOpen.IsEmpty()) return;
  if (!IsShellListRunning()) {
    // A list set without the shell's request (the document's open started it): counted here.
    const CString names = m_strPendingOpen;
    StartShellList(names);
    return;
  }
  ScheduleListStep();
}

void CVLRApp::ScheduleListStep() {
  if (m_bListStepDue) return;
  CMainFrame* frame = GetMainFrame();
  if (frame && frame->m_hWnd && frame->IsKindOf(RUNTIME_CLASS(CMainFrame))) {
    m_bListStepDue = true;
    frame->ScheduleListStep();
    return;
  }
  // No main frame to carry the steps (an embedded start): the list opens here, to its end, at
  // this one level (each step asks for the next, which the loop takes).
  if (m_bListLooping) return;
  CFlagHolder looping(m_bListLooping);
  while (IsShellListRunning()) RunShellListStep();
}

// A name of no file is passed over in the step without a window made and dropped for it (a
// tenth of a second each under Wine): a step goes on past such names for a few milliseconds, so
// that a list of thousands of stale names ends in seconds and the program still answers between
// steps. They are told together at the end.
void CVLRApp::RunShellListStep() {
  m_bListStepDue = false;
  if (!IsShellListRunning()) return;
  if (m_bListStopAsked) {
    StopShellList();
    return;
  }
  if (!m_bListChecked) {
    m_bListChecked = true;
    CheckListImages();
    if (!IsShellListRunning()) return;  // stopped while the message stood
    CheckListDrawings();
    if (!IsShellListRunning()) return;
  }
  const DWORD start = ::GetTickCount();
  // The names of no file are passed over without the rest of the list copied at each: the list
  // is cut once, where this step stops taking names or before it opens a file (whose boxes may
  // let another list join this one or stop it).
  int at = 0;
  while (at < m_strPendingOpen.GetLength()) {
    const CString name = TakePendingNameAt(m_strPendingOpen, &at);
    if (name.IsEmpty()) continue;
    ++m_nListTaken;
    if (IsMissingFile(name)) {
      if (m_nListMissing++ < kMissingNamesShown) m_listMissing.Add(name);
      if (::GetTickCount() - start < kMissingPassMs) continue;
      break;
    }
    m_strPendingOpen = m_strPendingOpen.Mid(at);
    at = 0;
    ShowListProgress();
    CFlagHolder opening(m_bOpeningPending);
    const bool opened = OpenDocumentFile(name) != nullptr;
    if (m_bListStopAsked && IsShellListRunning()) {
      // The Esc that stopped this open stops the list: the file is one of those not opened.
      if (!opened) {
        if (m_strOpenFailureShown.CompareNoCase(name) == 0) m_strOpenFailureShown.Empty();
        m_strPendingOpen = m_strPendingOpen.IsEmpty() ? name : name + ";" + m_strPendingOpen;
        --m_nListTaken;
      }
      m_bOpeningPending = FALSE;
      StopShellList();
      return;
    }
    if (!opened) open_in_quick_view(name);
    break;
  }
  if (at > 0) m_strPendingOpen = m_strPendingOpen.Mid(at);
  // A box of that open may have let Esc stop the list meanwhile.
  if (!IsShellListRunning()) return;
  // The document's view wrote its own status into the pane the list's progress shares.
  ShowListProgress();
  if (m_strPendingOpen.IsEmpty())
    EndShellList(0);
  else
    ScheduleListStep();
}

void CVLRApp::AskShellListStop(DWORD dwKeyTime) {
  if (!IsShellListRunning() || m_bListStopAsked) return;
  m_bListStopAsked = true;
  m_dwListStopKeyTime = dwKeyTime;
  // Outside an open of the list (a paint of one opened), the next step stops it.
  if (!m_bOpeningPending) ScheduleListStep();
}

void CVLRApp::StopShellList() {
  if (!IsShellListRunning()) return;
  if (!m_bListStopAsked) m_dwListStopKeyTime = ::GetMessageTime();
  int left = 0;
  CString first, last;
  for (const CString& name : SplitFileList(m_strPendingOpen)) {
    if (name.IsEmpty()) continue;
    if (left++ == 0) first = name;
    last = name;
  }
  m_strPendingOpen.Empty();
  EndShellList(left, first, last);
}

namespace {

// While the box that tells a list's stop stands: an Esc typed again right after the one that
// stopped the list (a double press) was meant for the list too, and closed the box before it
// could be read.
const DWORD kRepeatedEscMs = 700;
DWORD g_dwStopEscTime = 0;
HHOOK g_hRepeatedEscHook = nullptr;

LRESULT CALLBACK SwallowRepeatedEsc(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code >= 0 && msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) &&
      msg->wParam == VK_ESCAPE && msg->time - g_dwStopEscTime < kRepeatedEscMs)
    return 1;
  return ::CallNextHookEx(g_hRepeatedEscHook, code, wParam, lParam);
}

}  // namespace

void CVLRApp::EndShellList(int notOpened, const CString& firstLeft, const CString& lastLeft) {
  const int total = m_nListTotal, taken = m_nListTaken;
  m_nListTotal = m_nListTaken = 0;
  m_bListChecked = false;
  m_bListStopAsked = false;
  const int missing = m_nListMissing;
  m_nListMissing = 0;
  CString missingNames;
  for (int i = 0; i < m_listMissing.GetSize(); ++i) missingNames += (i > 0 ? "\n" : "") + m_listMissing[i];
  if (missing > m_listMissing.GetSize()) missingNames += "\n...";
  m_listMissing.RemoveAll();
  if (CMainFrame* frame = GetMainFrame()) {
    if (frame->IsKindOf(RUNTIME_CLASS(CMainFrame))) frame->SetListProgress(0, 0);
  }
  // The stop is told in a box of its own, before the notices the opens gathered.
  const bool gathering = m_bGatheringBoxes;
  m_bGatheringBoxes = false;
  if (notOpened > 0) {
    CString opened, all, left, text;
    opened.Format("%d", taken);
    all.Format("%d", total);
    left.Format("%d", notOpened);
    CString format;
    format.LoadString(notOpened == 1 ? IDS_OPEN_LIST_STOPPED_ONE : IDS_OPEN_LIST_STOPPED);
    LPCSTR args[] = {opened, all, notOpened == 1 ? static_cast<LPCSTR>(firstLeft) : static_cast<LPCSTR>(left),
                     firstLeft, lastLeft};
    AfxFormatStrings(text, format, args, 5);
    g_dwStopEscTime = m_dwListStopKeyTime;
    const bool hooked = g_hRepeatedEscHook == nullptr;
    if (hooked)
      g_hRepeatedEscHook = ::SetWindowsHookExA(WH_MSGFILTER, &SwallowRepeatedEsc, nullptr, ::GetCurrentThreadId());
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    if (hooked && g_hRepeatedEscHook) {
      ::UnhookWindowsHookEx(g_hRepeatedEscHook);
      g_hRepeatedEscHook = nullptr;
    }
  }
  if (missing > 0) {
    CString number, text;
    number.Format("%d", missing);
    AfxFormatString2(text, IDS_OPEN_LIST_NOT_FOUND, number, missingNames);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  m_bGatheringBoxes = gathering;
  if (gathering) TellGatheredBoxes();
}

void CVLRApp::ShowListProgress() {
  CMainFrame* frame = GetMainFrame();
  if (frame && frame->IsKindOf(RUNTIME_CLASS(CMainFrame))) frame->SetListProgress(m_nListTaken, m_nListTotal);
}

// The imaging library holds a fixed number of images; a list that holds more pictures than
// there is room for is told so first, once, and only the pictures that fit are opened. Its other
// files (drawings) are counted against the drawings' room. Files open already and names given
// twice take no room.
void CVLRApp::CheckListImages() {
  int held = 0;
  for (CDocument* doc : OpenDocuments()) {
    CVLRDoc* vlr = dynamic_cast<CVLRDoc*>(doc);
    if (vlr && vlr->IsRaster()) ++held;
  }
  LeaveOutPastRoom(kImagesAtOnce, held, [](const CString& name) { return ImgGetFileFormat(name) >= 0; },
                   IDS_OPEN_LIST_TOO_MANY_IMAGES);
}

// The same for the drawings: every file of the list that is there and is no picture takes a
// drawing's room, as it will take a window. Names of no file take none: they are passed over and
// told at the end.
void CVLRApp::CheckListDrawings() {
  int held = 0, names = 0;
  for (CDocument* doc : OpenDocuments()) {
    CVLRDoc* vlr = dynamic_cast<CVLRDoc*>(doc);
    if (!vlr || !vlr->IsRaster()) ++held;
  }
  // A list no longer than the room cannot hold too many: it costs no look at its files.
  for (const CString& name : SplitFileList(m_strPendingOpen))
    if (!name.IsEmpty()) ++names;
  if (names <= kDrawingsAtOnce - held) return;
  LeaveOutPastRoom(kDrawingsAtOnce, held,
                   [](const CString& name) { return !IsMissingFile(name) && ImgGetFileFormat(name) < 0; },
                   IDS_OPEN_LIST_TOO_MANY_DRAWINGS);
}

void CVLRApp::LeaveOutPastRoom(int most, int held, bool (*takesRoom)(const CString&), UINT nFormatID) {
  const int room = std::max(0, most - held);
  std::set<CString> seen;
  CString kept, firstLeft;
  int listed = 0, left = 0;
  for (const CString& name : SplitFileList(m_strPendingOpen)) {
    if (name.IsEmpty()) continue;
    char full[MAX_PATH];
    const DWORD n = ::GetFullPathNameA(name, sizeof full, full, nullptr);
    CString key = n > 0 && n < sizeof full ? CString(full) : name;
    key.MakeUpper();
    const bool fresh = seen.insert(key).second;
    if (fresh && !FindOpenDocument(name) && takesRoom(name) && ++listed > room) {
      if (left++ == 0) firstLeft = name;
      continue;
    }
    if (!kept.IsEmpty()) kept += ";";
    kept += name;
  }
  if (left == 0) return;
  m_strPendingOpen = kept;
  m_nListTotal -= left;
  CString count, fit, all, rest, text;
  count.Format("%d", listed);
  fit.Format("%d", room);
  all.Format("%d", most);
  rest.Format("%d", left);
  CString format;
  format.LoadString(nFormatID);
  LPCSTR args[] = {count, fit, all, rest, firstLeft};
  AfxFormatStrings(text, format, args, 5);
  // Said now, not gathered with the notices of the opens.
  const bool gathering = m_bGatheringBoxes;
  m_bGatheringBoxes = false;
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  m_bGatheringBoxes = gathering;
  if (m_strPendingOpen.IsEmpty() && IsShellListRunning()) EndShellList(0);
}

void CVLRApp::OnFileOpen() {
  if (!m_pFileOpenDlg) return;
  char buffer[kFileOpenBufferSize];
  buffer[0] = '\0';
  m_pFileOpenDlg->m_ofn.lpstrFile = buffer;
  m_pFileOpenDlg->m_ofn.nMaxFile = kFileOpenBufferSize;
  if (m_pFileOpenDlg->DoModal() == IDOK) {
    POSITION pos = m_pFileOpenDlg->GetStartPosition();
    while (pos) {
      CString path = m_pFileOpenDlg->GetNextPathName(pos);
      if (!OpenDocumentFile(path)) open_in_quick_view(path);
    }
  }
  // The buffer lives on this stack frame only.
  m_pFileOpenDlg->m_ofn.lpstrFile = nullptr;
  m_pFileOpenDlg->m_ofn.nMaxFile = 0;
}

void CVLRApp::load_paper_formats() {
  m_paperNames.RemoveAll();
  m_paperSizes.RemoveAll();
  CString file = GetProgramDirPath("VLFormat.ini");
  for (int n = 1;; ++n) {
    char key[16];
    wsprintfA(key, "%d", n);
    char value[256];
    if (::GetPrivateProfileStringA("Output", key, "", value, sizeof value, file) == 0) break;
    PaperFormat format;
    if (!ParsePaperFormat(value, format)) break;
    AppendPaperFormat(m_paperNames, m_paperSizes, format);
  }
  if (m_paperNames.GetSize() == 0) {
    int count;
    const PaperFormat* builtIn = BuiltInPaperFormats(count);
    for (int i = 0; i < count; ++i) AppendPaperFormat(m_paperNames, m_paperSizes, builtIn[i]);
  }
}

// --- commands ------------------------------------------------------------------------------------

void CVLRApp::OnAlwaysOnTop() {
  if (!m_pConfig || !m_pMainWnd) return;
  m_pConfig->m_nOnTop = !m_pConfig->m_nOnTop;
  m_pMainWnd->SetWindowPos(m_pConfig->m_nOnTop ? &CWnd::wndTopMost : &CWnd::wndNoTopMost, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE);
}

void CVLRApp::OnUpdateAlwaysOnTop(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_pConfig && m_pConfig->m_nOnTop ? 1 : 0);
}

void CVLRApp::OnCalsHeader() { ShowCalsHeaderDialog(nullptr); }

void CVLRApp::OnUpdateCalsHeader(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_pCalsHeaderDlg ? 1 : 0); }

void CVLRApp::OnUpdateScan(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pConfig && m_pConfig->m_nScanner != 0); }

void CVLRApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}

// --- the shell's DDE commands --------------------------------------------------------------------

BOOL CVLRApp::OnDDECommand(LPSTR lpszCommand) {
  DdeCommand cmd = ParseDdeCommand(lpszCommand);
  CMainFrame* frame = GetMainFrame();
  switch (cmd.kind) {
    case DdeKind::Exit:
      ::PostQuitMessage(0);
      return TRUE;
    case DdeKind::RestoreWindow:
      if (frame) {
        frame->ActivateFrame(-1);
        frame->ShowWindow(SW_RESTORE);
      }
      break;
    case DdeKind::MinimizeWindow:
      if (frame) frame->ShowWindow(SW_MINIMIZE);
      break;
    case DdeKind::MaximizeWindow:
      if (frame) {
        frame->ActivateFrame(-1);
        frame->ShowWindow(SW_MAXIMIZE);
      }
      break;
    case DdeKind::Sleep:
      // At most kDdeSleepCapMs: the parser holds a longer time to it.
      if (frame)
        frame->SleepForShell(static_cast<DWORD>(cmd.milliseconds));
      else
        ::Sleep(static_cast<DWORD>(cmd.milliseconds));
      break;
    case DdeKind::Thumb:
      MakeThumbnail(cmd.path);
      return TRUE;
    case DdeKind::Print: {
      if (frame) frame->ActivateFrame(-1);
      PrintFromShell(cmd.print);
      return TRUE;
    }
    case DdeKind::OpenFile: {
      // The main window takes the focus, unless the user is in another window of the program (a
      // modeless dialog such as the CALS header editor): what is typed there stays there.
      if (frame && (!::GetActiveWindow() || ::GetActiveWindow() == frame->m_hWnd)) frame->SetFocus();
      if (cmd.hasPending) {
        // A list: answered at once, opened in steps (the first checks its pictures first).
        StartShellList(cmd.path + ";" + cmd.pending);
        return TRUE;
      }
      if (!cmd.path.IsEmpty()) {
        CDocument* doc = nullptr;
        {
          // A list that runs goes on in its own steps, not inside this open.
          CFlagHolder opening(m_bOpeningPending);
          doc = OpenDocumentFile(cmd.path);
        }
        if (doc) {
          doc->UpdateAllViews(nullptr, -2, nullptr);
        } else {
          open_in_quick_view(cmd.path);
        }
      }
      return TRUE;
    }
    case DdeKind::CloseAll:
      if (frame) frame->SetFocus();
      CloseAllDocuments(FALSE);
      return TRUE;
    case DdeKind::CloseFile:
      if (frame) frame->SetFocus();
      if (CDocument* doc = FindOpenDocument(cmd.path)) doc->OnCloseDocument();
      return TRUE;
    case DdeKind::TooShort:
      return FALSE;
    case DdeKind::Other:
      break;
  }
  return CWinApp::OnDDECommand(lpszCommand);
}

void CVLRApp::TellGatheredBoxes() {
  m_bGatheringBoxes = false;
  const int count = m_nGatheredBoxes;
  m_nGatheredBoxes = 0;
  if (count == 0) return;
  CString first;
  for (int i = 0; i < m_gatheredBoxes.GetSize(); ++i) {
    if (i > 0) first += "\n";
    first += m_gatheredBoxes[i];
  }
  if (count > m_gatheredBoxes.GetSize()) first += "\n...";
  m_gatheredBoxes.RemoveAll();
  if (count == 1) {
    AfxMessageBox(first, MB_OK | m_nGatheredIcon);
    return;
  }
  CString number, text;
  number.Format("%d", count);
  AfxFormatString2(text, IDS_OPEN_LIST_MESSAGES, number, first);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CVLRApp::OnPenWidths() {
  CDPensize dlg(m_pMainWnd);
  dlg.DoModal();
}

// Modes 1 and any but 0, 2 and 3 set the head from the fields; 0, 2 and 3 only switch it off.
// Mode 2 prints through the framework's print after the view has painted; the others straight.
void CVLRApp::PrintFromShell(const DdePrintArgs& args) {
  CDocument* doc = FindOpenDocument(args.path);
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  CView* first = pos ? doc->GetNextView(pos) : nullptr;
  if (!first || !first->IsKindOf(RUNTIME_CLASS(CVLRView))) return;
  CVLRView* view = static_cast<CVLRView*>(first);
  // The shell opens and prints at once, before the drawing's first paint: its side-file question
  // is asked now, not from inside the print job.
  AnnAskDeferredSideFile(view->GetDocument());
  view->LoadPrintSettingsOnce();
  CViewPrintSettings& p = view->m_print;
  if (args.mode == 0 || args.mode == 2 || args.mode == 3) {
    p.nUse = 0;
  } else {
    p.nUse = 1;
    p.nScale = args.scale != 0;
    p.nFileName = args.fileName != 0;
    p.nTime = args.time != 0;
    p.nText = args.text != 0;
    if (p.nText) p.strUserText = args.userText;
  }
  if (args.mode == 2) {
    view->UpdateWindow();
    view->OnFilePrint();
  } else {
    view->DirectPrint(FALSE);
  }
}

void CVLRApp::MakeThumbnail(const CString& path) {
  CWnd* main = m_pMainWnd;
  if (main && main->OpenClipboard()) {
    ::EmptyClipboard();
    ::CloseClipboard();
  }
  m_nThumbnail = 1;
  // A document the user has open is drawn as it is and stays open: closing it would ask about
  // its changed annotations unasked for, and lose them on No. Only a document opened for the
  // thumbnail is closed again. The shell names the file by its full path, as the document keeps
  // it; a name of another form finds the open document through the open.
  const std::vector<CDocument*> before = OpenDocuments();
  CDocument* doc = FindOpenDocument(path);
  // The drawing's annotations are shown as they are; a question about them waits for a real open.
  if (!doc) {
    CAnnThumbnailOpen thumbnail(path);
    doc = OpenDocumentFile(path);
    // An open the user stopped keeps a drawing read whole, for a window to go on drawing it in
    // where the user can stop it again; a thumbnail would draw it whole, with no window to stop it
    // from. Stopped, the thumbnail is the file's icon's, as for a file that does not open.
    CVLRDoc* drawing = doc && doc->IsKindOf(RUNTIME_CLASS(CVLRDoc)) ? static_cast<CVLRDoc*>(doc) : nullptr;
    if (drawing && drawing->IsVector() && drawing->m_pDwg && drawing->m_pDwg->WasMeasureStopped() &&
        std::find(before.begin(), before.end(), doc) == before.end()) {
      doc->OnCloseDocument();
      doc = nullptr;
    }
  }
  if (doc) {
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    if (view && view->IsKindOf(RUNTIME_CLASS(CVLRView))) static_cast<CVLRView*>(view)->PutThumbnailOnClipboard();
    if (std::find(before.begin(), before.end(), doc) == before.end()) doc->OnCloseDocument();
  } else {
    SHFILEINFOA info = {};
    if (::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_ICON) && main && main->OpenClipboard()) {
      ::EmptyClipboard();
      HDC screen = ::GetDC(main->m_hWnd);
      HDC mem = ::CreateCompatibleDC(screen);
      HBITMAP bmp = ::CreateCompatibleBitmap(screen, 128, 128);
      HGDIOBJ old = ::SelectObject(mem, bmp);
      RECT all = {0, 0, 128, 128};
      HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
      ::FillRect(mem, &all, white);
      ::DeleteObject(white);
      ::DrawIconEx(mem, 0, 0, info.hIcon, 0, 0, 0, nullptr, DI_NORMAL);
      ::SelectObject(mem, old);
      ::DeleteDC(mem);
      ::SetClipboardData(CF_BITMAP, bmp);  // the clipboard owns it now
      const int n = path.GetLength() + 1;
      if (HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(n))) {
        memcpy(::GlobalLock(text), static_cast<LPCSTR>(path), static_cast<size_t>(n));
        ::GlobalUnlock(text);
        if (!::SetClipboardData(CF_TEXT, text)) ::GlobalFree(text);
      }
      ::CloseClipboard();
      ::ReleaseDC(main->m_hWnd, screen);
      ::DestroyIcon(info.hIcon);
    }
  }
  m_nThumbnail = 0;
}

// --- settings ----------------------------------------------------------------------------------

// The sheet edits copies: the record changes only on OK, and then every view shows the change.
void CVLRApp::OnToolsSettings() {
  if (!m_pConfig) return;
  CSettingsDlg sheet(m_pMainWnd);
  sheet.Load(*m_pConfig);
  if (sheet.DoModal() != IDOK) return;
  sheet.Store(*m_pConfig);
  for (CDocument* doc : OpenDocuments()) doc->UpdateAllViews(nullptr, 0, nullptr);
}
