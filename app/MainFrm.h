// CMainFrame: Vellview's MDI main window: the main and annotation toolbars, the status bar with
// its progress control and text pane, the window placement and toolbar state kept in the
// profile, and the splash window at creation. Every long operation reports its progress here.
#pragma once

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
  BOOL m_bFirstShow = TRUE;

  // 0 hides the progress control and shows the text pane; 1 to 100 shows the control there.
  void SetProgress(int percent);
  // A step of a long load: SetProgress, except that a step is left out while it comes sooner
  // than kProgressStepMs after the bar last moved and is less than kProgressStepPercent from it.
  void StepProgress(int percent);
  void SetStatusText(LPCSTR text);
  // The first pane: what a tool is measuring, or the size of the raster selection.
  void SetFirstPaneText(LPCSTR text);
  // The same on the application's main frame, when it has one.
  static void ShowFirstPaneText(LPCSTR text);
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // Gives the annotation bar its section back in bar state stored while it shared the status
  // bar's id (see MainFrm.cpp).
  static void MendSharedBarIds(CWinApp* app, LPCSTR profileName, UINT annotationBarId);

  int OnCreate(LPCREATESTRUCT lpcs);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnClose();
  void OnViewMainToolbar();
  void OnUpdateViewMainToolbar(CCmdUI* pCmdUI);
  void OnViewAnnotationToolbar();
  void OnUpdateViewAnnotationToolbar(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  // Ten moves a second still read as motion, and the bar is never further behind than this.
  static constexpr DWORD kProgressStepMs = 100;
  static constexpr int kProgressStepPercent = 10;
  DWORD m_dwProgressMoved = 0;  // tick of the bar's last step
  int m_nProgressMoved = 0;     // and its position
  void RestorePlacement();
  void SavePlacement();
};
