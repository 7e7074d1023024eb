// CMainFrame: Vellview's MDI main window: the main and annotation toolbars, the status bar with
// its progress control and text pane, the window placement and toolbar state kept in the
// profile, and the splash window at creation. Every long operation reports its progress here.
#pragma once

#include <deque>
#include <vector>

#include "OXMainFrame.h"

class CMainFrame : public COXMainFrame {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame() = default;

  CProgressCtrl m_wndProgress;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CToolBar m_wndAnnotationBar;
  CStatic m_wndStatusText;
  BOOL m_bProgressLive = FALSE;  // set at the end of start-up: progress shows from then on
  // A file of the command line whose open has lasted half a second shows the main window, still
  // hidden behind the splash, with its progress: the user then has a window to stop it from.
  void ShowWhileStarting();
  BOOL m_bFirstShow = TRUE;

  // 0 hides the progress control and shows the text pane; 1 to 100 shows the control there.
  void SetProgress(int percent);
  // A step of a long load: SetProgress, except that a step is left out while it comes sooner
  // than kProgressStepMs after the bar last moved and is less than kProgressStepPercent from it.
  void StepProgress(int percent);
  // One open shows one run of the bar from 0 to 100, however many passes it makes (a drawing is
  // read, then measured by a pass, then regenerated for its first paint; a raster is read): while
  // a run lasts, each pass's 0 to 100 fills half of what is left of the bar, a pass's end does
  // not hide it, and it never goes back. Runs nest (the shell's list of files opens inside the
  // first open): the outermost one counts.
  void BeginProgressRun();
  // The run's end at once (an open that failed, before it says why).
  void EndProgressRun();
  // The run's end once the windows have painted what the open brought, whose regeneration is the
  // open's last pass: at a timer, which the system delivers after every pending paint.
  void EndProgressRunAfterPaint();
  void OnTimer(UINT_PTR nIDEvent);
  // The shell's list of files: the bar shows how far the list is (done of total, and the text
  // of the first pane says so), and the opens of its files leave the bar to it. (0, 0) ends it.
  void SetListProgress(int done, int total);
  // The next step of the list (CVLRApp::RunShellListStep), once what came meanwhile is answered.
  void ScheduleListStep();
  void SetStatusText(LPCSTR text);
  // A wait the user must see and may stop (the annotation index's lock): the text takes the
  // progress bar's place in a pane as wide as the text, and stays until EndWaitText; other
  // status texts and the bar's moves meanwhile wait behind it. A frame still hidden at the start
  // shows first, so that the wait is never a blank screen.
  void ShowWaitText(LPCSTR text);
  void EndWaitText();
  bool IsWaitTextShown() const { return m_bWaitText; }
  // The first pane: what a tool is measuring, or the size of the raster selection.
  void SetFirstPaneText(LPCSTR text);
  // The same on the application's main frame, when it has one.
  static void ShowFirstPaneText(LPCSTR text);
  // The first pane's word that the active view shows only part of its drawing (a pass the user
  // stopped), put up by that view (pView, for identity only). It stands for as long as the view
  // shows that part: a menu's or a toolbar button's prompt gives it back when it ends, where
  // "Ready" would stand otherwise. textAfter is the pane's text once it goes.
  // bWrite FALSE lets the note stand without writing it over what the pane shows now (it comes
  // back as the idle prompt).
  void ShowStoppedNote(const void* pView, LPCSTR note, LPCSTR textAfter, BOOL bWrite = TRUE);
  // Takes the note down: the pane shows textAfter (null: the text given with the note), unless
  // it shows something else by now. bUpdate FALSE leaves the pane to be painted with the rest
  // (a pass about to start, which may put the same note back at once).
  void TakeDownStoppedNote(LPCSTR textAfter, BOOL bUpdate = TRUE);
  // The view whose note stands, or null; and whether the pane shows it now.
  const void* GetStoppedNoteView() const { return m_strStoppedNote.IsEmpty() ? nullptr : m_pStoppedNoteView; }
  BOOL IsStoppedNoteShown() const;
  // The idle prompt is the stopped note while one stands.
  void GetMessageString(UINT nID, CString& rMessage) const override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // Shell requests that reach the frame while a document is at work wait until that is over
  // (see WaitForTheDrawing); closes and commands to any frame or view wait through WaitHook.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A document is opened, drawn or printed: nothing may close or change a document meanwhile.
  static bool MustWait();
  // Input that must come after a document's work (bAtWork), in its order with the closes and
  // commands that wait: kept (TRUE) while the work lasts and until what waited has run.
  static BOOL KeepInputUntilWorkIsOver(BOOL bAtWork, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  // A key that a look for Esc took out of the queue during such work: kept for later, or handed
  // at once to another window of the program it was typed into (see MainFrm.cpp).
  void KeepKey(const MSG& key);
  // Whether a key typed into the window belongs to this frame (its documents, bars and the
  // like), not to another top-level window of the program.
  bool IsOwnKey(HWND hWnd) const;
  // What waited goes back to the queue now, when no work is left (at the end of an open).
  void ReleaseWaiting();
  // Whether something that waits asks for the pass on the screen to stop (a close, the session's
  // end, a shell request for a drawing) and came at `since` (the system's tick count) or later.
  bool StopAskedSince(DWORD since) const;
  // The session's end came during work and waits for it: the work under way stops.
  bool SessionEndWaits() const { return m_bSessionEndWaits; }
  // The shell's requests whose work is under way are answered now (see AnswerShellRequestFirst).
  void AnswerShellRequestsUnderWay();
  // An Esc typed while shell requests taken during work wait to run (answered, their work not yet
  // begun) is kept for that work: TRUE when it was. The first of them that looks at the queue
  // takes it (TakeKeptEscape) and stops, as it would had the key come a moment later.
  BOOL KeepEscapeForRequests(DWORD dwTime);
  bool TakeKeptEscape(DWORD* time);
  // The shell's "#SLEEP#": the program carries nothing out for that long, yet answers the shell
  // meanwhile; what comes waits as during work and runs after (see MainFrm.cpp).
  void SleepForShell(DWORD ms);
  // The application's main frame, when it is one of these and has its window.
  static CMainFrame* TheMainFrame();
  // Gives the annotation bar its section back in bar state stored while it shared the status
  // bar's id (see MainFrm.cpp).
  static void MendSharedBarIds(CWinApp* app, LPCSTR profileName, UINT annotationBarId);

  int OnCreate(LPCREATESTRUCT lpcs);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnClose();
  // Log-off and shutdown ask and end as File/Exit does (see OnClose).
  BOOL OnQueryEndSession() override;
  void OnEndSession(BOOL bEnding) override;
  void OnViewMainToolbar();
  void OnUpdateViewMainToolbar(CCmdUI* pCmdUI);
  void OnViewAnnotationToolbar();
  void OnUpdateViewAnnotationToolbar(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  // Gives a key taken out of the queue to the window of the program it was typed into.
  static void HandOver(const MSG& key);
  // Ten moves a second still read as motion, and the bar is never further behind than this.
  static constexpr DWORD kProgressStepMs = 100;
  static constexpr int kProgressStepPercent = 10;
  DWORD m_dwProgressMoved = 0;  // tick of the bar's last step
  int m_nProgressMoved = 0;     // and its position
  // How long a file of the command line opens behind the splash before the main window shows.
  static constexpr DWORD kStartShowAfterMs = 500;
  void ShowStartWindow();
  static constexpr UINT_PTR kProgressRunTimer = 0x5652;
  static constexpr UINT_PTR kWaitingTimer = 0x5653;
  // Messages handed in by a loop inside work on a document, in the order they came; they are
  // posted again, each to its window, once no document is at work.
  std::vector<MSG> m_waiting;
  // Marks (kReleasedMark) posted behind what waited and was posted again, not yet come: input
  // sent from another thread meanwhile waits behind them.
  int m_nReleasedMarks = 0;
  void PostReleasedMark();
  bool KeepsOrder() const;
  static constexpr UINT kReleasedMark = 0x479;
  // Keys that waited and went back to the queue, oldest first, until the loop is idle again
  // (see KeepKey).
  std::deque<MSG> m_releasedKeys;
  static constexpr size_t kReleasedKeysKept = 256;
  // Shell requests taken while they had to wait: their own copies of the command texts, in the
  // order they came, each run by one kRunKeptCommand message among those waiting.
  std::deque<CString> m_keptCommands;
  bool m_bEscapeKept = false;  // an Esc for the kept commands' work (KeepEscapeForRequests)
  DWORD m_dwEscapeKeptAt = 0;
  // Each private message of the program has a number of its own (the view's run up to 0x46B).
  static constexpr UINT kRunKeptCommand = 0x46C;
  // A document window's key (Ctrl+F4, Ctrl+F6) that waited: wParam is its system command.
  static constexpr UINT kRunWindowKey = 0x46D;
  static BOOL WaitHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void WaitForTheDrawing(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static constexpr UINT kOpenListStep = 0x46E;
  static constexpr UINT_PTR kOpenListTimer = 0x5654;
  bool m_bListProgress = false;  // the bar shows the list, not the open of one of its files
  CString m_strListPaneShown;    // the list's text in the first pane
  CString m_strListPaneKept;     // what the last opened document's view wrote there, for the end
  void RunListStep();
  void KeepShellRequest(WPARAM wParam, LPARAM lParam);
  bool AnswerShellRequestFirst(WPARAM wParam, LPARAM lParam);
  struct PendingAnswer {
    HWND client;
    LPARAM lParam;  // the execute's, handed back with the answer
  };
  std::vector<PendingAnswer> m_pendingAnswers;
  static int s_nShellSleeps;  // a "#SLEEP#" under way counts as work (MustWait)
  void NoteStopAsked();
  bool m_bStopAsked = false;
  DWORD m_dwStopAskedAt = 0;        // the tick count of the last such request
  bool m_bSessionEndWaits = false;  // a WM_ENDSESSION (ending) waits among m_waiting
  void RunKeptCommand();
  void PostWaiting();
  bool m_bWaitText = false;         // ShowWaitText's text stands in the status bar
  CString m_strStoppedNote;            // the stopped note that stands, empty when none
  CString m_strAfterStoppedNote;       // the pane's text once it goes
  const void* m_pStoppedNoteView = nullptr;  // the view that put it up, for identity only
  bool m_bProgressUnderWait = false;  // the bar it took the place of, to show again after it
  int m_nRunDepth = 0;        // opens under way that share the run
  bool m_bRunEnding = false;  // the run waits for the paints after its open
  int m_nRunBase = 0;         // where the bar stood when the current pass began
  int m_nRunPass = 0;         // the current pass's last percentage, 0 before it reported
  int m_nRunPosition = 0;     // where the bar stands
  // The bar's position for a pass's percentage within the run; -1 to leave the bar as it is.
  int RunPosition(int percent);
  void ShowProgress(int percent);
  static HFONT StatusTextFont();
  void RestorePlacement();
  void SavePlacement();
};
