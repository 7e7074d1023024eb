// The grid window: a framework window joined with the grid engine. It hands its messages to the engine's
// operations and gives the engine the window system it asks for (client area, painting, scroll bars,
// focus, capture, key states, message boxes); it draws through a device context.
// Not for: the engine's behaviour (GXGridCore.h).
#ifndef GRID_CORE_GXGRIDWND_H
#define GRID_CORE_GXGRIDWND_H

#include "GXGridCore.h"

#include <map>
#include <string>
#include "Wnd.h"

#include <cstdint>
#include <unordered_map>

// Gives a window of the "CGXGridWnd" class that something else created (a custom control of a dialog
// template) a grid window object that deletes itself with the window.
void GXAttachGridWndObject(void* hWnd);

class CGXGridWnd;

// Draws the engine's cells into a device context; fonts, brushes and pens come from the window's
// caches.
class CGXGdiSurface : public CGXGridSurface {
 public:
  CGXGdiSurface(HDC hDC, CGXGridWnd* pGrid);
  // A surface of its own device (a printer's page): fonts come from the given map, made for that
  // device and freed by its owner; fills and lines are drawn without the window's caches.
  CGXGdiSurface(HDC hDC, std::map<std::string, HFONT>* pFonts);
  ~CGXGdiSurface() override;
  CGXGdiSurface(const CGXGdiSurface&) = delete;
  CGXGdiSurface& operator=(const CGXGdiSurface&) = delete;

  CSize GetTextExtent(LPCTSTR psz, int nLength) override;
  GXTEXTMETRICS GetTextMetrics() override;
  BOOL IsRtlReading() override;
  void FillRect(const CRect& rect, DWORD rgb) override;
  void InvertRect(const CRect& rect) override;
  void DrawTextLine(int x, int y, LPCTSTR psz, int nLength, DWORD rgb, const CRect& clip) override;
  void SelectFont(const CGXFont& font, int nZoom) override;
  void FillInterior(const CRect& rect, const CGXInteriorFill& interior) override;
  void DrawBorderLine(const CGXBorderLine& line, const CRect& strip, int nSide) override;
  void SetClipRect(const CRect* pRect) override;
  BOOL DrawDib(void* hDIB, int nKind, const CRect& rect, int nMode, UINT nFlags) override;
  void SetRtlReading(BOOL bRtl) override;
  BOOL DrawPackedDib(const BYTE* pBytes, DWORD nSize, const CRect& source, const CRect& dest) override;
  void DrawEllipse(const CRect& rect, DWORD rgbPen, DWORD rgbFill) override;
  void DrawFocusRect(const CRect& rect) override;
  // Puts back the font the context had, so that the cached fonts can be deleted.
  void RestoreFont();
  // The device context drawn into (cells that render through the window system need it); not owned.
  HDC GetHdc() const { return m_hDC; }

 private:
  HDC m_hDC;
  CGXGridWnd* m_pGrid = nullptr;                      // not owned
  std::map<std::string, HFONT>* m_pFonts = nullptr;  // not owned; used when there is no window
  HGDIOBJ m_hOldFont = nullptr;
  // The clip region the context had before the first SetClipRect (null: none); owned.
  BOOL m_bClipSaved = FALSE;
  HRGN m_hSavedClip = nullptr;
  int m_nOldBkMode;
  BOOL m_bMetricsValid = FALSE;
  GXTEXTMETRICS m_metrics;
};

class CGXPluginComponent;
class CGXCellTipWnd;
class CGXControl;
struct GXCELLTIPPLACE;

class CGXGridWnd : public CWnd, public CGXGridCore {
  DECLARE_DYNCREATE(CGXGridWnd)

 public:
  CGXGridWnd();
  ~CGXGridWnd() override;

  // Sets the scroll-bar modes from the window's styles and sets the engine up; raises the not-supported
  // exception when the library was not started.
  virtual void SetUpGrid();
  // Paints the grid into a device context (the paint handler, and printing or a test's bitmap).
  void DrawGrid(HDC hDC, const CRect& clip);
  // The paint in drawing mode 1: drawn into a bitmap, then put onto the window in one step. FALSE
  // (nothing drawn) when no bitmap could be made.
  BOOL DrawGridOffScreen(HDC hDC, const CRect& clip);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  // For a window the "CGXGridWnd" class made: messages the grid leaves go to the default procedure.
  void TakeOverClassProc();

  // The engine's window.
  void WndGetClientRect(CRect& rect) const override;
  BOOL WndIsVisible() const override;
  void WndInvalidateRect(const CRect* pRect, BOOL bErase) override;
  void WndUpdateWindow() override;
  void WndScrollWindow(int dx, int dy, const CRect& rect) override;
  BOOL WndGetScrollInfo(int nBar, GXSCROLLINFO& info) const override;
  BOOL WndSetScrollInfo(int nBar, const GXSCROLLINFO& info, BOOL bRedraw) override;
  void WndSetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) override;
  void WndGetScrollRange(int nBar, int& nMin, int& nMax) const override;
  void WndSetScrollPos(int nBar, int nPos, BOOL bRedraw) override;
  int WndGetScrollPos(int nBar) const override;
  BOOL WndHasFocus() const override;
  void WndShowScrollBar(int nBar, BOOL bShow) override;
  void WndSetFocus() override;
  void WndDrainKeyboardMessages() override;
  int WndMessageBox(LPCTSTR pszText) override;
  void WndMessageBeep() override;
  BOOL WndIsKeyDown(UINT nVirtKey) const override;
  void WndSetCapture(BOOL bCapture) override;
  BOOL WndSetTimer(UINT nId, UINT nMilliseconds) override;
  void WndKillTimer(UINT nId) override;
  BOOL WndPostTimer(UINT nId) override;
  BOOL WndHasCapture() const override;
  CGXTextMeasurer* WndGetMeasurer(const CGXFont* pFont) override;
  // The engine's window hooks: the cursor set, colours for child windows, plug-ins offered every
  // message, commands and pre-translation through the current cell's control.
  void SetGridCursor(UINT nId, UINT nSystemCursor) override;
  void* WndCtlColor(void* hDC, DWORD rgbBack, DWORD rgbText, const CGXInteriorFill& interior) override;
  BOOL RoutePluginMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam, LONG_PTR& nResult) override;
  BOOL PreTranslateGridMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Drawing resources: one GDI object per distinct font (at a zoom), interior or border line, kept
  // until the next release of the caches; null when the system refuses to make it (the next lookup
  // tries again).
  HFONT LookupFont(const CGXFont& font, int nZoom);
  HBRUSH LookupBrush(const CGXInteriorFill& interior);
  HPEN LookupPen(const CGXBorderLine& line);
  size_t GetGdiObjectCount() const { return m_fontCache.size() + m_brushCache.size() + m_penCache.size(); }
  void FreeGdiObjects() override;
  // A device context of the grid for measuring: the paint's while a paint runs, else a context of the
  // window prepared like a paint's with the standard font selected, kept until ReleaseGridDC.
  HDC GetGridDC();
  void ReleaseGridDC();

  // The cell tip for the mouse at a point (none while a button is held), as the cell's control
  // decides; hidden when the mouse leaves the cell or the window, a button or key is pressed or the
  // grid scrolls.
  void UpdateCellTip(UINT nFlags, CPoint point);
  void HideCellTip();
  // The tip window last shown (text or bitmap), or null.
  CGXCellTipWnd* GetCellTipWnd() const { return m_pTipWnd; }
  // Where a cell (its client rectangle) lies on the screen for its control's tip decider.
  GXCELLTIPPLACE CalcCellTipPlace(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CRect& rectCell,
                                  const CGXStyle& style);

  // Appends a message plug-in (owned) and plugs it into the window; it sees every message first.
  void AddPluginComponent(CGXPluginComponent* pPlugin);
  // Attaches the auto-scroll plug-in once; it takes over the auto-scroll timer's steps.
  void AttachAutoScrollPlugin();
  CGXPluginComponent* GetAutoScrollPlugin() const { return m_pAutoScrollPlugin; }

  // Set for a grid window object that the "CGXGridWnd" window class made: it deletes itself.
  BOOL m_bAutoDelete = FALSE;
  // Message boxes are not shown but only kept while set (tests of windows nobody looks at).
  BOOL m_bQuietMessages = FALSE;
  // While set, a size change repaints nothing.
  BOOL m_bSizeLock = FALSE;

 private:
  void FreeCellTip();
  // The tip window of a kind, made anew when the one held is of another kind; null when it cannot be.
  CGXCellTipWnd* GetTipWindowOfKind(int nKind);
  CGXCellTipWnd* m_pTipWnd = nullptr;  // owned
  ROWCOL m_nTipRow = 0, m_nTipCol = 0;     // the cell the mouse was last seen on
  std::unordered_map<uint64_t, HFONT> m_fontCache;
  std::unordered_map<uint64_t, HBRUSH> m_brushCache;
  std::unordered_map<uint64_t, HPEN> m_penCache;
  int m_nFontCacheZoom = 100;
  HDC m_hPaintDC = nullptr;     // while a paint runs
  HDC m_hGridDC = nullptr;      // the measuring context of GetGridDC
  HGDIOBJ m_hGridDCOldFont = nullptr;
  HDC m_hMeasureDC = nullptr;
  CGXGdiSurface* m_pMeasureSurface = nullptr;
  CPtrArray m_plugins;  // owned CGXPluginComponent
  CGXPluginComponent* m_pAutoScrollPlugin = nullptr;  // one of m_plugins
};

class CView;

// The active view of the main frame window, else that of the frame the main frame calls active;
// null when there is none.
CView* GetActiveGridView();
// The window's parent when it is of the class (with bDirectOnly, only that parent is looked at);
// otherwise the nearest ancestor of the class, or null as soon as a minimised ancestor is met.
CWnd* GetParentOfKind(const CWnd* pWnd, const CRuntimeClass* pClass, BOOL bDirectOnly = FALSE);

#endif  // GRID_CORE_GXGRIDWND_H
