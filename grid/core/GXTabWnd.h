// The tab window: a container that holds several sheets (views or grid windows), one visible at a
// time, with a beam of sheet tabs at its bottom edge beside a horizontal scroll bar. The sheets
// share the tab window's scroll bars; each tab keeps the scroll state of its sheet; a tab's name
// can be edited in place. The window and its sheets talk through the private messages below.
// Not for: the arithmetic of tab positions and the splitter (GXTabLayout.h).
#ifndef GRID_CORE_GXTABWND_H
#define GRID_CORE_GXTABWND_H

#include "Controls.h"
#include "GXTabLayout.h"
#include "Wnd.h"

// The tab window's private messages.
enum {
  GX_TAB_ACTIVATE = 1925,     // beam -> tab window (posted): activate tab wParam
  GX_TAB_STARTRENAME = 1926,  // beam -> tab window (posted): rename tab wParam
  GX_TAB_MAYCHANGE = 1927,    // beam -> tab window: may tab wParam become current? nonzero: refused
  GX_TAB_ATTACHED = 1935,     // tab window -> sheet: you are tab wParam
  GX_TAB_MAYRENAME = 1936,    // tab window -> sheet: may tab wParam get a new name? nonzero: yes
  GX_TAB_RENAMED = 1937,      // tab window -> sheet: tab wParam has a new name
  GX_TAB_DEACTIVATE = 1938,   // tab window -> sheet: wParam 0 leaving, 1 entering; nonzero: refused
  GX_TAB_ENDRENAME = 1945,    // edit -> tab window: take the text
  GX_TAB_CANCELRENAME = 1946,  // edit or beam -> tab window: keep the old name
  GX_TAB_SIZING = 1995         // tab window -> sheet: wParam 1 before, 0 after its own resizing
};

// Child window ids.
enum {
  GX_IDW_TAB_HSCROLL = 59904,
  GX_IDW_TAB_BEAM = 59905,
  GX_IDW_TAB_VSCROLL = 59920,
  GX_IDW_TAB_SIZEBOX = 59936,
  GX_IDW_TAB_RENAME = 23001
};

// The window procedures of the "CGXTabWnd" and "CGXTabBeam" classes, for windows a dialog template
// makes: the first message gives the window its object (deleted with the window), which then takes
// over the window.
LRESULT CALLBACK GXTabWndClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GXTabBeamClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// One tab.
class CGXTabInfo : public CObject {
 public:
  CGXTabInfo() = default;
  // Deletes the sheet when the tab owns it (the sheet's object must not delete itself).
  ~CGXTabInfo() override;

  int m_nWidth = 60;
  CString m_sLabel;
  BOOL m_bSelected = FALSE;
  CWnd* m_pSheet = nullptr;
  BOOL m_bOwnsSheet = FALSE;
  DWORD_PTR m_dwUser = 0;
  SCROLLINFO m_vertInfo{};
  SCROLLINFO m_horzInfo{};
  COLORREF m_rgbFace = 0;
  COLORREF m_rgbText = 0;
  HBRUSH m_hFaceBrush = nullptr;  // not owned (the beam's)
  HBRUSH m_hTextBrush = nullptr;  // not owned
  UINT m_nFlags = 0;
};

// The strip of tabs with its scroll buttons.
class CGXTabBeam : public CWnd {
  DECLARE_DYNCREATE(CGXTabBeam)

 public:
  CGXTabBeam();
  ~CGXTabBeam() override;

  BOOL CreateBeam(CWnd* pParent, const CRect& rect);

  virtual void DrawTab(HDC hDC, int nTab);
  virtual void DrawButton(HDC hDC, int nButton, BOOL bPressed);
  virtual int GetTabX(int nTab) const;
  virtual int TabFromPoint(CPoint point) const;
  virtual int GetLastVisibleTab() const;
  virtual void TrackButton(UINT nEndMessage);
  virtual void SelectTabAt(CPoint point, BOOL bShift, BOOL bCtrl);
  virtual int ButtonFromPoint(int x, int y, BOOL bOnlyActive) const;
  virtual void ScrollTabs(int nCode);
  virtual int InsertTab(BOOL bBefore, LPCTSTR pszName, CWnd* pSheet, BOOL bOwnsSheet, int nWidth,
                        DWORD_PTR dwUser);
  virtual void RemoveTab(int nTab);
  virtual void MeasureTab(int nTab);
  virtual int FindTab(const CWnd* pSheet) const;

  int GetCount() const { return (int)m_tabs.GetSize(); }
  CGXTabInfo& GetTab(int nTab) const { return *static_cast<CGXTabInfo*>(m_tabs.GetAt(nTab)); }
  int GetCurrentTab() const { return m_nCurrent; }
  int GetFirstVisibleTab() const { return m_nFirstVisible; }
  // Makes a tab current and scrolls it into view; the beam is repainted when the current tab
  // changed.
  void SetCurrentTab(int nTab);
  void ScrollToTab(int nTab);
  HFONT GetNormalFont() const { return m_hNormalFont; }
  // The leftmost x that the splitter changed: the next paint starts there (-2: the whole beam).
  void SetRedrawMarker(int nMarker) { m_nRedrawMarker = nMarker; }
  void ReadColors();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  // For a window the class procedure handed over: what the beam leaves goes to the default
  // procedure.
  void TakeOverClassProc() { m_pfnSuper = ::DefWindowProcA; }

  CWnd* m_pNotifyWnd = nullptr;  // null: the parent

 protected:
  GXTABSTRIP Strip() const;
  CWnd* NotifyWnd() const;
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);

  HFONT m_hBoldFont = nullptr;
  HFONT m_hNormalFont = nullptr;
  COLORREF m_rgbCurrentText = 0, m_rgbText = 0, m_rgbFace = 0, m_rgbCurrentFace = 0, m_rgbBack = 0;
  HBRUSH m_hCurrentFaceBrush = nullptr;
  HBRUSH m_hFaceBrush = nullptr;
  HBRUSH m_hBlackBrush = nullptr;
  HPEN m_hShadowPen = nullptr;
  CObArray m_tabs;  // owned CGXTabInfo
  int m_nCurrent = -1;
  int m_nFirstVisible = 0;
  int m_nButtonArea = 0;
  int m_nHeight = 0;
  int m_nButtonWidth = 0;
  BOOL m_bShowButtons = TRUE;
  int m_nButtonMode = 2;
  int m_nPressedButton = -1;
  int m_nRedrawMarker = -1;

 private:
  void CreateFonts();
  void FreeGdi();
};

// The in-place edit that renames a tab: Enter takes the text, Esc or losing the focus keeps the
// name.
class CGXEditLabelPopup : public CEdit {
  DECLARE_DYNAMIC(CGXEditLabelPopup)

 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CGXTabWnd : public CWnd {
  DECLARE_DYNCREATE(CGXTabWnd)

 public:
  CGXTabWnd();
  ~CGXTabWnd() override;

  // Creates the window (when it does not exist yet), its scroll bars, the size grip and the beam.
  // WS_HSCROLL and WS_VSCROLL in the style ask for the shared scroll bars.
  BOOL Create(CWnd* pParent, DWORD dwStyle, UINT nID);
  virtual void AttachWnd(CWnd* pSheet, LPCTSTR pszName);
  virtual void RecalcLayout(BOOL bFromSizing = FALSE);
  // Makes a sheet the visible one, asking the current and the new sheet first.
  void ActivateTab(CWnd* pSheet);

  CGXTabBeam* GetBeam() const { return m_pBeam; }
  CWnd* GetActiveSheet() const { return m_pActiveSheet; }
  CEdit* GetRenameEdit() const { return m_pRename; }
  int GetSplitter() const { return m_nSplitter; }
  void CancelRename();

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // A window the class procedure handed over lays itself out (and makes its parts) on its first
  // layout; what it leaves goes to the default procedure.
  void TakeOverClassProc();

  // Set for a window object that deletes itself with its window.
  BOOL m_bAutoDelete = FALSE;

 protected:
  void SaveScrollState(int nTab);
  void RestoreScrollState(int nTab);
  void StartRename(int nTab);
  void EndRename();
  BOOL DeactivationRefused(CWnd* pCurrent, CWnd* pNew);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  CRect SplitterRect() const;
  void MoveSplitter(int x);

  BOOL m_bHorzScroll = FALSE;
  BOOL m_bVertScroll = FALSE;
  BOOL m_bFromTemplate = FALSE;
  UINT m_nPaneId1 = 0, m_nPaneId2 = 0;
  CGXTabBeam* m_pBeam = nullptr;  // owned
  CWnd* m_pActiveSheet = nullptr;
  CWnd* m_pApprovedSheet = nullptr;  // the sheet the beam's last question let in
  int m_nSplitter = 0;
  int m_nLastWidth = 0;
  int m_nSplitterWidth = GX_TAB_SPLITTER;
  int m_nVScrollWidth = 0;
  int m_nHScrollHeight = 0;
  int m_nBeamHeight = 0;
  HCURSOR m_hSplitCursor = nullptr;
  BOOL m_bTracking = FALSE;
  BOOL m_bLayoutDone = FALSE;
  CGXEditLabelPopup* m_pRename = nullptr;  // owned while a rename is under way
  HBRUSH m_hFaceBrush = nullptr;
  CRuntimeClass* m_pBeamClass;
  LONG m_nSplitter100 = 0;
  BOOL m_bSplitterSet = FALSE;
  HWND m_hHorz = nullptr, m_hVert = nullptr, m_hSizeBox = nullptr;
};

// How the rest of the grid reads or sets the name of the tab that holds a window.
class CGXAbstractTabWndInterface {
 public:
  virtual ~CGXAbstractTabWndInterface() = default;
  virtual void TabName(CWnd* pWnd, CString& sName, BOOL bSet) = 0;
  virtual CString GetTabName(CWnd* pWnd, int nTab) = 0;
};

class CGXTabWndInterface : public CGXAbstractTabWndInterface {
 public:
  // Finds the tab window among the window's ancestors and the tab of the window (or of the ancestor
  // that is the sheet); with bSet renames the tab and tells the sheet, else copies the tab's name
  // (empty when the window has no tab).
  void TabName(CWnd* pWnd, CString& sName, BOOL bSet) override;
  // The name of tab nTab of the tab window that holds the window; empty when there is none.
  CString GetTabName(CWnd* pWnd, int nTab) override;
};

// The process-wide interface, made by the first tab window; null before.
CGXAbstractTabWndInterface* GXGetTabWndInterface();

#endif  // GRID_CORE_GXTABWND_H
