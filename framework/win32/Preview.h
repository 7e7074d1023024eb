// Print preview: the pages a view would print, shown one or two side by side on the screen in a
// window with its own toolbar (print, next and previous page, one or two pages, zoom in and out,
// close), whole or zoomed in with scroll bars. CPreviewDC records one page as the
// printer would take it (the printer answers every question of size and resolution); the
// preview window plays the record scaled into the page it shows. Not for: printing itself (the
// page loop of CView) or what a page holds (the view's OnPrint).
#pragma once

#include "Gdi.h"
#include "PrintInfo.h"
#include "Wnd.h"

class CView;

// The preview toolbar's commands.
enum : UINT {
  AFX_ID_PREVIEW_CLOSE = 0xE300,
  AFX_ID_PREVIEW_NUMPAGE = 0xE301,
  AFX_ID_PREVIEW_NEXT = 0xE302,
  AFX_ID_PREVIEW_PREV = 0xE303,
  AFX_ID_PREVIEW_PRINT = 0xE304,
  AFX_ID_PREVIEW_ZOOMIN = 0xE305,
  AFX_ID_PREVIEW_ZOOMOUT = 0xE306,
  AFX_ID_PREVIEW_PAGETEXT = 0xE307,  // the text of the page or pages shown, no command
};

class CPreviewDC : public CDC {
 public:
  CPreviewDC() = default;
  ~CPreviewDC() override;
  // Starts the record of one page of the printer hPrinter (which stays the caller's): output goes
  // into the record, questions to the printer.
  BOOL BeginPage(HDC hPrinter);
  // The finished record (the caller's to delete), or null.
  HENHMETAFILE EndPage();
};

class CPreviewView : public CWnd {
 public:
  // The preview of pPrintView's pages; the preview takes the print info (owned).
  CPreviewView(CView* pPrintView, CPrintInfo* pInfo);
  ~CPreviewView() override;

  // Runs the view's preparing and begin steps on the default printer, opens the window over
  // pOwner (a top-level window titled "Print preview") and shows the first page. FALSE (and
  // nothing left open) when there is no printer or the view refuses.
  BOOL Start(CWnd* pOwner);
  // The page shown, from 1.
  UINT GetCurrentPage() const { return m_pInfo->m_nCurPage; }
  UINT GetPageCount() const { return m_pInfo->GetMaxPage(); }
  // The record of the page shown (the preview's); with two pages, the left one.
  HENHMETAFILE GetPageRecord() const { return m_hPage; }
  // Shows page n when the view has it (with two pages, on the left).
  void GoToPage(UINT nPage);
  // Pages side by side: 1 or 2 (two only while the whole page is shown and the view has a second).
  int GetPagesShown() const { return m_nPages == 2 && m_nZoom == 0 && m_hPage2 ? 2 : 1; }
  // How far in: 0 the whole page, then 1 and 2 (twice and four times as large).
  int GetZoom() const { return m_nZoom; }
  // The rectangle of the page shown (index 0, or 1 for the right one) in client coordinates.
  CRect GetPageRect(int nIndex) const;
  // Ends the view's printing and closes the window; the object deletes itself.
  void ClosePreview();

  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnClose();
  void OnPreviewNext();
  void OnPreviewPrev();
  void OnPreviewClose();
  void OnPreviewPrint();
  void OnPreviewNumPage();
  void OnPreviewZoomIn();
  void OnPreviewZoomOut();
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void PostNcDestroy() override { delete this; }
  // The preview whose page is being recorded, or null; its page line shows the share of the page
  // drawn (AfxPrintPageProgress).
  static CPreviewView* Recording() { return s_pRecording; }
  void ShowRecordProgress(int percent);

  DECLARE_MESSAGE_MAP()

 private:
  void RenderPage();
  HENHMETAFILE RecordPage(UINT nPage);
  void UpdateToolbar();
  // The area below the toolbar, less the margin.
  CRect PageArea() const;
  // The size of one page in pixels at the zoom: the whole page fits the area (two side by side
  // when two are shown); zoomed in, twice or four times that.
  CSize PageSize() const;
  void UpdateScrollBars();
  void Scroll(int nBar, UINT nSBCode, int nTrack);

  CView* m_pPrintView;  // borrowed
  CPrintInfo* m_pInfo;  // owned
  HENHMETAFILE m_hPage = nullptr;
  HENHMETAFILE m_hPage2 = nullptr;  // the right page of two, when there is one
  BOOL m_bEnded = FALSE;
  HWND m_hButtons[7] = {};
  HWND m_hPageText = nullptr;
  int m_nToolbarHeight = 0;
  int m_nPages = 1;
  int m_nZoom = 0;
  CPoint m_scroll;  // the zoomed page's offset, in pixels
  UINT m_nRecording = 0;  // the page being recorded, while it is
  static CPreviewView* s_pRecording;
};
