// CVLRApp: Vellview's one application object. It starts the program (InitInstance), owns the
// settings record, the File Open dialog, the paper-format table and the files still to open
// after a DDE "#OPENFILE#" of several files, and handles the application-level commands and the
// shell's DDE commands. The framework's message loop and idle processing run unchanged.
#pragma once

#include "FrameworkWin.h"
#include "Ole.h"

#include "model/Config.h"

class CMainFrame;
class CFileDialogEx;
class CCalsHeaderDlg;

// The application's profile as the settings record reads and writes it.
class CAppProfile : public CConfigProfile {
 public:
  int GetInt(const char* section, const char* key, int nDefault) override;
  CString GetString(const char* section, const char* key, const char* lpszDefault) override;
  void WriteInt(const char* section, const char* key, int nValue) override;
  void WriteString(const char* section, const char* key, const char* lpszValue) override;
};

struct DdePrintArgs;

class CVLRApp : public CWinApp {
 public:
  CVLRApp();
  ~CVLRApp() override;

  BOOL InitInstance() override;
  // "#EXIT#" ends the message loop with documents still open: they close here, each asking
  // about changed annotations as every other close does, before the program goes.
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnDDECommand(LPSTR lpszCommand) override;
  // Refuses, with a message, a name that the program's file calls cannot reach (see the .cpp);
  // otherwise the framework's open.
  CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
  void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
  // Every message box of the program: the splash goes first (see the .cpp).
  int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

  // Fills the paper-format arrays from VLFormat.ini beside the program.
  void load_paper_formats();
  // Hands a file that no document accepts to the system quick viewer ("UseQuickView").
  void open_in_quick_view(LPCSTR path);
  // The file whose failed open the document has told the user about already; the quick viewer
  // then leaves it alone.
  CString m_strOpenFailureShown;
  // The next file of the pending DDE list opens in a step of its own, once the program has
  // answered what came meanwhile (see the .cpp). The document calls it at the end of its open; a
  // file that opens no document goes to the quick viewer and the list goes on with the next, so
  // neither a bad file nor one already open strands the rest.
  void OpenNextPendingFile();
  // One step of the list: the first checks that its pictures fit among the images the program
  // can hold, each opens one file. The main frame runs it (CMainFrame::ScheduleListStep).
  void RunShellListStep();
  // Esc while the list opens: the rest of it is dropped, and the user is told how far it got and
  // which files were not opened.
  void StopShellList();
  // Esc (typed at dwKeyTime) seen by a look for it inside work (an open's read, the wait for the
  // annotation index): the list stops at once if no file of it is opening, else once that open
  // is over; the file whose open the same Esc stopped counts as not opened.
  void AskShellListStop(DWORD dwKeyTime);
  // The opens whose waits for the annotation index's lock share one span: a list's files, or the
  // files of the command line; m_nIndexLockWaitedMs is how much of it they have used.
  bool SharesIndexLockWait() const { return IsShellListRunning() || m_bOpeningCommandLine; }
  int m_nIndexLockWaitedMs = 0;
  CString m_strIndexLockWaitedAt;  // the drawing whose open began that wait; empty before one did
  // A list is being worked off: its files, its progress in the status bar, Esc.
  bool IsShellListRunning() const { return m_nListTotal > 0; }

  CMainFrame* GetMainFrame() const;

  CCalsHeaderDlg* m_pCalsHeaderDlg;  // owned; null while the dialog is closed
  // The CALS header editor's walk, kept across the dialog's lifetimes: the files found, the
  // index of the current one (-1 after a new search) and the dialog's last place ((0, 0): none).
  CStringArray m_calsFiles;
  int m_nCalsIndex = -1;
  CPoint m_calsDialogPos = CPoint(0, 0);
  CStringArray m_paperNames;         // one name per paper format
  CWordArray m_paperSizes;           // width, height (mm) per paper format
  int m_nThumbnail;                  // 1 only while "#THUMB#" opens a file
  UINT m_cfAnnotation;               // clipboard format "VELLVIEW_ANNOTATION"
  CString m_strPendingOpen;          // files still to open after "#OPENFILE#", ";"-separated
  BOOL m_bOpeningPending = FALSE;    // a step of the list opens a file: that open leaves the list alone
  int m_nListTotal = 0;              // files of the running list (0: none runs)
  int m_nListTaken = 0;              // of them, taken to open so far
  bool m_bListChecked = false;       // its pictures counted against the images the program holds
  bool m_bListStepDue = false;       // the next step is on its way
  int m_nListMissing = 0;            // names of the list that named no file
  CStringArray m_listMissing;        // the first few of them, told when the list ends
  BOOL m_bListLooping = FALSE;       // without a main frame: the steps run in one loop
  bool m_bListStopAsked = false;     // Esc came during an open of the list: it stops after it
  DWORD m_dwListStopKeyTime = 0;     // when that Esc was typed
  BOOL m_bOpeningCommandLine = FALSE;  // the files of the command line open
  DWORD m_dwCommandLineBegan = 0;      // and when they began to
  bool IsOpeningCommandLine() const { return m_bOpeningCommandLine != FALSE; }
  DWORD CommandLineBegan() const { return m_dwCommandLineBegan; }
  // While the shell's list of files opens, the notices of its opens (boxes with OK alone) are
  // gathered and told in one box at the end: a list of thousands of files that cannot open
  // (past the images the imaging library can hold) must not stop the user at thousands of boxes.
  bool m_bGatheringBoxes = false;
  int m_nGatheredBoxes = 0;          // notices gathered
  CStringArray m_gatheredBoxes;      // the first few of them
  UINT m_nGatheredIcon = 0;          // the first one's icon
  void TellGatheredBoxes();
  COleTemplateServer m_server;
  CFileDialogEx* m_pFileOpenDlg;     // owned, kept for the life of the process
  CConfig* m_pConfig;                // owned

  void OnFileOpen();
  void OnAlwaysOnTop();
  void OnUpdateAlwaysOnTop(CCmdUI* pCmdUI);
  void OnCalsHeader();
  void OnUpdateCalsHeader(CCmdUI* pCmdUI);
  void OnUpdateScan(CCmdUI* pCmdUI);
  // Scanning (Scan.cpp).
  void OnSelectSource();
  void OnAcquire();
  void OnScan();
  void OnAppAbout();
  void OnPenWidths();
  void OnToolsSettings();

  DECLARE_MESSAGE_MAP()

 private:
  void OpenCommandLineFiles();
  // Ends a start that failed with one message: what failed, why (when known), and the files of
  // the command line that were therefore not opened.
  void ReportStartFailure(const CString& strWhat, const CString& strWhy);
  void MakeThumbnail(const CString& path);
  // A list of files from the shell: worked off in steps, after the request has been answered; a
  // list that comes while one runs joins it.
  void StartShellList(const CString& names);
  void ScheduleListStep();
  // Drop the pictures, and the drawings, the program could not hold from the list, with one
  // message first.
  void CheckListImages();
  void CheckListDrawings();
  // Leaves out of the list the files that takesRoom counts, past the room that most less held
  // leaves, and says so with the format's text (what the list holds, the room, the most, how
  // many are left out, the first of them).
  void LeaveOutPastRoom(int most, int held, bool (*takesRoom)(const CString&), UINT nFormatID);
  // notOpened files were left (firstLeft to lastLeft in the list's order) by a stop.
  void EndShellList(int notOpened, const CString& firstLeft = CString(), const CString& lastLeft = CString());
  void ShowListProgress();
  void PrintFromShell(const DdePrintArgs& args);
  CAppProfile m_profile;
};

inline CVLRApp* GetVLRApp() { return static_cast<CVLRApp*>(AfxGetApp()); }
