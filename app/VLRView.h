// CVLRView: the view of a document in the MDI frame. It maps the document onto the window through
// a CTGraph, paints the raster, keeps a stack of earlier zoom rectangles, scrolls in document
// units / 1024, follows the zoom lock shared by all views, reacts to the document's update hints
// and hands mouse input to its current tool.
// It draws the document's raster selection over the image and reports its area.
// Its printing (fit or true scale, tiles, paper head) lives in VLRViewPrint.cpp.
#pragma once

#include "FrameworkWin.h"
#include "TGraph.h"
#include "model/PrintModel.h"

#include <vector>

class CVLRDoc;
class CTool;

// The part of the document an update concerns, in document units: the hint object of an update
// that needs no more than that part repainted.
class CDocRectHint : public CObject {
  DECLARE_DYNAMIC(CDocRectHint)
 public:
  CDocRectHint(double dLeft, double dTop, double dRight, double dBottom)
      : m_dLeft(dLeft), m_dTop(dTop), m_dRight(dRight), m_dBottom(dBottom) {}
  double m_dLeft, m_dTop, m_dRight, m_dBottom;
};

// The print settings of a view: copied from the settings record's "PaperHead" group when the
// view is made; after each print options dialog the head's parts and the pens go back to it,
// while the area and the scale stay with the view's document.
struct CViewPrintSettings {
  int nUse = 1, nFileName = 1, nTime = 1, nScale = 1, nText = 1;
  CString strUserText;
  int nAll = 1;  // 1: whole extent, 0: current view
  int nFit = 1;  // 1: fit to page, 0: true scale Scale1 : Scale2
  double dScale1 = 1.0, dScale2 = 1.0;
  int nCopies = 1, nWhat = 0;
  int nPort = -1;  // the raster printer's port chosen for this view; -1: the setting "Port"
  int nSize = 0, nPenType = 0, nPenWidth = 1;
};

class CVLRView : public CView {
  DECLARE_DYNCREATE(CVLRView)
 public:
  CVLRView();
  ~CVLRView() override;

  CVLRDoc* GetDocument() const;
  // A click or drag on a drawing whose document is at work (its side-file question stands, say)
  // waits with the commands that came before it: the tool chosen before it draws it, into the set
  // the work leaves.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CTGraph* GetGraph() const { return m_pGraph; }
  CTool* GetTool() const { return m_pTool; }
  int GetPreviousToolId() const { return m_nPrevToolId; }
  const CRect& GetZoomRect() const { return m_rcZoom; }
  const CRect& GetExtent() const { return m_rcExtent; }
  int GetZoomDepth() const;
  BOOL IsZoomLocked() const { return m_bZoomLocked; }

  // The zoom lock shared by all views: the locked zoom rectangle in ten-thousandths of the
  // extent of the view that locked it; empty when no zoom is locked.
  static CRect s_rcLockedZoom;

  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  // The status bar follows the view the user turns to: its document's page, not the last one's.
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

  // Recomputes the document extent from the document's drawing.
  void ComputeExtent();
  // Fits the zoom rectangle into the window (or the printer page of pDC); with reset the zoom
  // rectangle then covers the window exactly. Updates the scroll bars.
  void UpdateMapping(BOOL bReset, CDC* pDC = nullptr);
  // Sets a scroll bar's range and position, and draws it again, only where they changed.
  void SetScrollBar(int nBar, int nMin, int nMax, int nPos);
  // Pushes the current zoom rectangle, shows rcDoc and redraws at once (the zoom glass).
  void ZoomTo(const CRect& rcDoc);
  void PushZoom(const CRect& rc);
  void ZoomOut();
  void ZoomEntire();
  void SwitchTool(int nId);
  // The slot for a measurement kept across a zoom; the view owns what it holds.
  CTool* TakeSuspendedTool() {
    CTool* pTool = m_pSuspendedTool;
    m_pSuspendedTool = nullptr;
    return pTool;
  }
  void SuspendTool(CTool* pTool);
  // Forgets the mapping and the zoom stack: the next paint maps the document anew. The drawing
  // is shown in another space or mode: a measurement under way ends.
  void ResetMapping();
  // Ends a measurement under way, kept across a zoom or current: its points and its total count
  // in the units of what the view showed before.
  void EndMeasurement();
  // The document point of a client point for a tool that measures or snaps: a raster takes the
  // plain mapping.
  CPoint ClientToDocSnapped(int x, int y) const;

  // Mouse input, through the current tool.
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnSize(UINT nType, int cx, int cy);

  // Commands.
  void OnToolCommand(UINT nId);
  void OnUpdateToolCommand(CCmdUI* pCmdUI);
  void OnZoomOut();
  void OnUpdateZoomIn(CCmdUI* pCmdUI);
  void OnUpdateZoomOut(CCmdUI* pCmdUI);
  void OnViewEntire();
  void OnUpdateViewEntire(CCmdUI* pCmdUI);
  void OnLockZoom();
  void OnUpdateLockZoom(CCmdUI* pCmdUI);
  void OnCheckScale();
  void OnMeasureCommand(UINT nId);
  void OnUpdateMeasureCommand(CCmdUI* pCmdUI);
  // "Close the polygon" and "Cancel" of the raster polygon tool's context menu.
  void OnRasterPolygonCommand(UINT nId);
  // Edit Copy / Paste of the selected annotation object.
  void OnEditCopy();
  void OnUpdateEditCopy(CCmdUI* pCmdUI);
  void OnEditPaste();
  void OnUpdateEditPaste(CCmdUI* pCmdUI);
  // Deleting and editing the selected annotation object: Edit Delete only while the select tool
  // is current, the context menu's commands whenever an object is selected.
  void OnEditDelete();
  void OnUpdateEditDelete(CCmdUI* pCmdUI);
  void OnAnnotationDelete();
  void OnAnnotationProperties();
  // Copying the drawing: the vectors of the view as a Windows metafile.
  void OnEditCopyVectors();
  void OnUpdateEditCopyVectors(CCmdUI* pCmdUI);
  // Model space to the extents or the limits, or paper space, of a vector drawing.
  void OnViewMode(UINT nId);
  void OnUpdateViewMode(CCmdUI* pCmdUI);
  void OnWindowNext();
  void OnWindowPrevious();
  // The view realises its palette when the frame asks.
  LRESULT OnRealizePalette(WPARAM wParam, LPARAM lParam);
  // Tells the user, once per drawing, that it proved too complex at the view painted.
  LRESULT OnTooComplex(WPARAM wParam, LPARAM lParam);
  // Tells the user which pages of a print or its preview show the drawing only in part (a pass
  // on paper that could not draw it whole, or that the user stopped); the pages are
  // m_printedInPart's. wParam: the preview's pages, not the printer's (VLRViewPrint.cpp).
  LRESULT OnPrintedInPart(WPARAM wParam, LPARAM lParam);
  static constexpr UINT kPrintedInPartMessage = 0x47A;
  // Tells the user, once per drawing, what its passes left out of what it holds.
  LRESULT OnLeftOut(WPARAM wParam, LPARAM lParam);
  LRESULT OnSideFileQuestion(WPARAM wParam, LPARAM lParam);

  // The thumbnail the shell's DDE command asks for: the document in a 128 x 128 white bitmap on
  // the clipboard with the document's path as text.
  void PutThumbnailOnClipboard();
  // A bitmap of the raster selection's bounds (or the whole image); null without a raster.
  HBITMAP CopyRasterRegion();
  // A memory metafile of the view's vectors, 4096 units on its longer side, and its size; null
  // without a vector drawing.
  HMETAFILE MakeVectorMetafile(CSize* pSize);

  // The tool a command selects, 0 for none.
  static int ToolIdOfCommand(UINT nId);

  // --- printing (VLRViewPrint.cpp) ---
  CViewPrintSettings m_print;
  // File/Print: the print options, then every page of a multi-page raster, or the preview.
  void OnFilePrintCommand();
  void OnFilePrintAll();
  // File/Print to Raster printer: copies, paper, area and port, an optional job header, and the
  // area sent to the port by the raster object. Enabled for a raster only.
  void OnFilePrintRaster();
  void OnUpdateFilePrintRaster(CCmdUI* pCmdUI);
  // The raster's pixels to send: the whole image, or (bSelected) the selection's bounds or else
  // the zoom rectangle, within the image.
  CRect RasterPrintRect(BOOL bSelected) const;
  // Printing without the print options (the shell's print, print all); with bDialog, File/Print.
  void DirectPrint(BOOL bDialog);
  // Takes the settings record's "PaperHead" group, and gives this view's back to it.
  void LoadPrintSettings();
  void LoadPrintSettingsOnce() {
    if (!m_bPrintSettingsLoaded) LoadPrintSettings();
  }
  void StorePrintSettings() const;
  // The document units one millimetre of the drawn object takes, for true-scale printing.
  double DocUnitsPerTrueMm() const;
  // The area to print: the extent, or the selection's bounds, or the zoom rectangle.
  CRect GetPrintArea() const;
  // The same within a given extent (a page of a multi-page raster other than the one shown).
  CRect GetPrintAreaIn(const CRect& rcExtent, BOOL bAll) const;
  // A raster of so many pixels at a resolution, in document units from (0, 0).
  static CRect RasterExtent(int nWidth, int nHeight, int nResolution);
  static double RasterUnitsPerPixel(int nResolution);
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  const PrintTiling& GetPrintTiling() const { return m_tiling; }
  // The pages a print with these choices takes on the current printer: every page of a
  // multi-page raster, each fitted or cut into true-scale tiles below the paper head.
  int CountPrintPages(const CViewPrintSettings& choices);

  DECLARE_MESSAGE_MAP()

 private:
  // Makes the mapping of a drawing that was never painted (first paint or first print).
  void EnsureGraph(CDC* pDC);
  void DrawPaperHead(CDC* pDC);
  // The band at the page's top that the paper head of these choices takes, in the context's
  // pixels; 0 without a head.
  int PaperHeadBandOf(CDC* pDC, const CViewPrintSettings& choices);
  // The tilings of the sheets a print with these choices makes on a page of the printer that
  // shows so many millimetres across and down (below the head's band): one sheet per page of a
  // multi-page raster, else one.
  std::vector<PrintTiling> PlanPrintSheets(const CViewPrintSettings& choices, double dPageWidthMm,
                                           double dPageHeightMm);
  // Brings raster page nSheet into the document for the print under way, with the mapping's
  // image, the extent, the print area and the tiling it gives.
  void TakePrintSheet(int nSheet);
  BOOL m_bPreview = FALSE;
  double m_dPrintAspect = 1.0;
  BOOL m_bPrintSettingsLoaded = FALSE;
  CRect m_rcSavedZoom;
  CRect m_rcPrintArea;
  PrintTiling m_tiling;
  std::vector<PrintTiling> m_sheetTilings;
  int m_nPrintSheet = 0;         // the sheet in the document now
  int m_nShownRasterPage = -1;   // the raster page shown before printing changed it; -1: unchanged
  int m_nHeadBand = 0;           // printer pixels at the top of the page for the paper head
  std::vector<UINT> m_printedInPart;  // pages of the job whose drawing ended short
  bool m_bPrintFailedInPart = false;  // one of them could not be drawn (not only stopped)

  struct ZoomRecord {
    CRect rc;
    ZoomRecord* pNext;  // owned
  };
  void ClearZoomStack();
  void InvalidateDocRect(const CDocRectHint& rect);
  // Moves the zoom rectangle so its centre is at nPos * 1024 along one axis and scrolls.
  void ScrollTo(int nBar, int nPos);
  void HandleScroll(int nBar, UINT nSBCode, UINT nPos);
  void ApplyZoomLock();
  void EndToolIfDone(BOOL bGoesOn);
  // The document's raster selection, each polygon closed, in red: dashed where it joins,
  // dotted where it cuts out.
  void DrawRasterSelection(CDC* pDC);
  // The selection drawn straight into the window, and the first status pane: its area and
  // perimeter, or (the note of a stopped pass standing for the view) that note, or what the
  // drawing lost when it was read, or nothing.
  void ShowRasterSelectionStatus();
  // That text, without the note; *pbSelection says whether it is the selection's.
  CString SelectionStatusText(BOOL* pbSelection = nullptr) const;
  // Says in the status bar that the user stopped the drawing of this view, and how to draw it
  // whole (bWrite FALSE: the note stands without writing over what the pane shows); takes it
  // back once a pass has drawn the view whole. Only for the active view: the note is that view's.
  void ShowPassStoppedStatus(BOOL bWrite = TRUE);
  // The view of the active document window.
  BOOL IsActiveView() const;
  // The status text pane: "Page n of m" for a raster of several pages, else nothing.
  void ShowPageStatus();

  CRect m_rcZoom;    // document units: the part of the document shown
  CRect m_rcExtent;  // document units
  double m_dAspect = 1.0;
  CTGraph* m_pGraph = nullptr;        // owned; null until the first paint and after a rebuild hint
  BOOL m_bSideFileQuestionPosted = FALSE;  // the document's side-file question was posted once
  ZoomRecord* m_pZoomStack = nullptr;  // owned, top first
  CTool* m_pTool = nullptr;           // owned
  int m_nPrevToolId = 0;
  CTool* m_pSuspendedTool = nullptr;  // owned: a measurement kept across a zoom
  BOOL m_bPrinting = FALSE;
  BOOL m_bZoomLocked = FALSE;
};
