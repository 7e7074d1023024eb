// The grid engine: everything a grid does, as virtual operations over its parameter object. It converts
// between window coordinates and cells (row heights, column widths, hidden, frozen and header rows and
// columns, zoom), scrolls, keeps the current cell and its edit, takes keys and mouse input, inserts,
// removes and moves rows and columns, and draws the cells onto a drawing surface. It knows its window
// only through the Wnd* operations, which the grid window (GXGridWnd.h) overrides; without a window they
// answer from the engine's own record, so the engine runs and is tested without a window system.
// Not for: the data model (GXGridParam.h and its parts) or the cell controls' behaviour.
#ifndef GRID_CORE_GXGRIDCORE_H
#define GRID_CORE_GXGRIDCORE_H

#include "GXCommandFactory.h"
#include "GXControl.h"
#include "GXGridEngineFeatureImps.h"
#include "GXGridFeatureImps.h"
#include "GXGridParam.h"
#include "GXGridUserFeatureImps.h"
#include "GXStyleComposer.h"
#include "GXTextLayout.h"

#include <map>
#include <vector>

class CGXAbstractGridFreezeMenuHelperImp;
class CGXSortInfoArray;

class CGXGridCore;

// Where the engine draws: fills, inverted rectangles and text in the font selected last. The grid window
// draws through a device context; tests record the calls.
class CGXGridSurface : public CGXTextMeasurer {
 public:
  virtual void FillRect(const CRect& rect, DWORD rgb) = 0;
  virtual void InvertRect(const CRect& rect) = 0;
  virtual void DrawTextLine(int x, int y, LPCTSTR psz, int nLength, DWORD rgb, const CRect& clip) = 0;
  // Selects the font of a style scaled by the zoom percentage.
  virtual void SelectFont(const CGXFont& font, int nZoom) = 0;
  // A cell's interior and one side of its border (strip: the side's band of the cell, nSide a
  // CGXStyle side); without brushes and pens of their own they are solid fills.
  virtual void FillInterior(const CRect& rect, const CGXInteriorFill& interior) {
    FillRect(rect, interior.GetColor() & 0xFFFFFF);
  }
  virtual void DrawBorderLine(const CGXBorderLine& line, const CRect& strip, int nSide) {
    (void)nSide;
    FillRect(strip, line.GetColor() & 0xFFFFFF);
  }
  // Limits what is drawn next to the rectangle (null: back to what the surface had); a surface
  // that cannot clip draws on unclipped.
  virtual void SetClipRect(const CRect* pRect) { (void)pRect; }
  // A bitmap of the DIB pool (a handle of the given GXDIBKind) placed in a rectangle (GXDrawDib.h);
  // FALSE when the surface draws no bitmaps or the handle holds none.
  virtual BOOL DrawDib(void* hDIB, int nKind, const CRect& rect, int nMode, UINT nFlags) {
    (void)hDIB, (void)nKind, (void)rect, (void)nMode, (void)nFlags;
    return FALSE;
  }
  // Part of a packed device-independent bitmap (header, colour table and bits, as a bitmap resource
  // holds them; source top-down) stretched into a rectangle; FALSE when the surface draws no bitmaps.
  virtual BOOL DrawPackedDib(const BYTE* pBytes, DWORD nSize, const CRect& source, const CRect& dest) {
    (void)pBytes, (void)nSize, (void)source, (void)dest;
    return FALSE;
  }
  // Right-to-left reading order for the text drawn next, and back.
  virtual void SetRtlReading(BOOL bRtl) { (void)bRtl; }
  // An ellipse inside a rectangle (right and bottom edges outside, as the window system draws it):
  // a one-pixel outline in the pen colour filled with the fill colour. Without an ellipse of its own
  // the surface fills it row by row.
  virtual void DrawEllipse(const CRect& rect, DWORD rgbPen, DWORD rgbFill);
  // A focus rectangle: every other pixel along the rectangle's edges inverted, so that drawing it
  // twice takes it away.
  virtual void DrawFocusRect(const CRect& rect);
};

// Window-system numbers the engine reads, so that the portable engine takes real messages.
enum : UINT {
  GX_WM_KEYDOWN = 0x100,
  GX_WM_KEYUP = 0x101,
  GX_WM_CHAR = 0x102,
  GX_WM_DEADCHAR = 0x103,
  GX_WM_SYSKEYDOWN = 0x104,
  GX_WM_SYSKEYUP = 0x105,
  GX_WM_SYSCHAR = 0x106,
  GX_VK_BACK = 0x08,
  GX_VK_TAB = 0x09,
  GX_VK_RETURN = 0x0D,
  GX_VK_SHIFT = 0x10,
  GX_VK_CONTROL = 0x11,
  GX_VK_MENU = 0x12,
  GX_VK_ESCAPE = 0x1B,
  GX_VK_PRIOR = 0x21,
  GX_VK_NEXT = 0x22,
  GX_VK_END = 0x23,
  GX_VK_HOME = 0x24,
  GX_VK_LEFT = 0x25,
  GX_VK_UP = 0x26,
  GX_VK_RIGHT = 0x27,
  GX_VK_DOWN = 0x28,
  GX_VK_INSERT = 0x2D,
  GX_VK_DELETE = 0x2E,
  GX_VK_F2 = 0x71,
  GX_SB_LINEUP = 0,
  GX_SB_LINEDOWN = 1,
  GX_SB_PAGEUP = 2,
  GX_SB_PAGEDOWN = 3,
  GX_SB_THUMBPOSITION = 4,
  GX_SB_THUMBTRACK = 5,
  GX_SB_TOP = 6,
  GX_SB_BOTTOM = 7,
  GX_SB_ENDSCROLL = 8,
  GX_MK_LBUTTON = 0x01,
  GX_MK_RBUTTON = 0x02,
  GX_MK_SHIFT = 0x04,
  GX_MK_CONTROL = 0x08,
  GX_MK_MBUTTON = 0x10
};

// Update flags of redraws and structural operations.
enum : UINT { GX_INVALIDATE = 1, GX_UPDATENOW = 2, GX_SMART = 4 };

// Hit codes.
enum {
  GX_NOHIT = 0,
  GX_VERTLINE = 1,
  GX_HORZLINE = 2,
  GX_CELLHIT = 3,
  GX_HEADERHIT = 4,
  GX_SELEDGEHIT = 5,
  GX_FILLHANDLEHIT = 6,
  GX_HIDDENCOLHIT = 7,
  GX_HIDDENROWHIT = 8
};

// Move directions of the current cell.
enum {
  GX_UP = 1,
  GX_LEFT = 2,
  GX_DOWN = 3,
  GX_RIGHT = 4,
  GX_PGDOWN = 5,
  GX_PGUP = 6,
  GX_TOPROW = 7,
  GX_BOTTOMROW = 8,
  GX_LEFTCOL = 9,
  GX_RIGHTCOL = 10,
  GX_TOPLEFT = 11,
  GX_BOTTOMRIGHT = 12
};

// Scroll-bar bars and modes.
enum { GX_SBHORZ = 0, GX_SBVERT = 1, GX_SBBOTH = 3 };
enum { GX_SBALWAYS = 1, GX_SBAUTOMATIC = 2, GX_SBDISABLE = 4, GX_SBPROPORTIONAL = 8 };
// What a window keeps of one scroll bar, in the bar's own units; fMask says which fields a read
// fills and a write sets (the window system's bits).
enum : UINT { GX_SIF_RANGE = 0x1, GX_SIF_PAGE = 0x2, GX_SIF_POS = 0x4, GX_SIF_TRACKPOS = 0x10, GX_SIF_ALL = 0x17 };
struct GXSCROLLINFO {
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};

// The two axes of the grid: the row and the column side of an operation are one routine over an axis.
enum GXAxis { gxRowAxis, gxColAxis };

class CGXGridCore {
  // The repaint after rows or columns changed keeps the origin where the contents stay in view.
  friend class CGXGridOptimizedUpdateImp;

 public:
  CGXGridCore(void* pGridWnd = nullptr, void* pDocument = nullptr, BOOL bFlag = FALSE);
  virtual ~CGXGridCore();
  CGXGridCore(const CGXGridCore&) = delete;
  CGXGridCore& operator=(const CGXGridCore&) = delete;

  // --- frame ----------------------------------------------------------------------------------------
  virtual void InitialSetUp();
  void AttachParam(CGXGridParam* pParam, BOOL bOwned = TRUE);
  CGXGridParam* GetParam() const { return m_pParam; }
  void FreeObjects();
  BOOL IsInitialized() const { return m_bInitDone; }
  // The area the grid draws into: the outside rectangle when one is set, else the client area.
  void GetGridRect(CRect& rect) const;
  CRect GetGridRect() const {
    CRect r;
    GetGridRect(r);
    return r;
  }
  void SetGridRect(BOOL bSet, const CRect& rect = CRect());
  BOOL IsGridRectSet() const { return m_bGridRectSet; }
  virtual BOOL IsReadOnly() const { return m_pParam != nullptr && m_pParam->m_bReadOnly; }
  virtual BOOL SetReadOnly(BOOL bReadOnly);
  virtual void SetModified(BOOL bModified) { m_bModified = bModified; }
  // A borrowed undo feature (null: none); AttachCommandFactory makes an owned one.
  void SetUndoFeature(CGXAbstractCommandFactory* pUndo);
  CGXAbstractCommandFactory* GetUndoFeature() const { return m_pUndoImp; }

  // --- counts, frozen rows and columns, origin ------------------------------------------------------
  virtual ROWCOL GetRowCount() const;
  virtual ROWCOL GetColCount() const;
  virtual BOOL SetRowCount(ROWCOL nRows, UINT flags = GX_INVALIDATE);
  virtual BOOL SetColCount(ROWCOL nCols, UINT flags = GX_INVALIDATE);
  virtual BOOL StoreRowCount(ROWCOL nRows);
  virtual BOOL StoreColCount(ROWCOL nCols);
  virtual ROWCOL GetFrozenRows() const;
  virtual ROWCOL GetFrozenCols() const;
  virtual ROWCOL GetHeaderRows() const { return m_pParam != nullptr ? m_pParam->m_nHeaderRows : 0; }
  virtual ROWCOL GetHeaderCols() const { return m_pParam != nullptr ? m_pParam->m_nHeaderCols : 0; }
  virtual BOOL SetFrozenRows(ROWCOL nFrozen, ROWCOL nHeader = 0, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL SetFrozenCols(ROWCOL nFrozen, ROWCOL nHeader = 0, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL StoreFrozenRows(ROWCOL nFrozen, ROWCOL nHeader);
  virtual BOOL StoreFrozenCols(ROWCOL nFrozen, ROWCOL nHeader);
  ROWCOL GetTopRow() const { return m_nTopRow; }
  ROWCOL GetLeftCol() const { return m_nLeftCol; }
  virtual void SetTopRow(ROWCOL nRow, UINT flags = GX_INVALIDATE);
  virtual void SetLeftCol(ROWCOL nCol, UINT flags = GX_INVALIDATE);
  virtual BOOL OnTopRowChanging(ROWCOL nRow) {
    (void)nRow;
    return TRUE;
  }
  virtual BOOL OnLeftColChanging(ROWCOL nCol) {
    (void)nCol;
    return TRUE;
  }
  BOOL IsFrozenRow(ROWCOL nRow) const { return nRow != 0 && nRow <= GetFrozenRows(); }
  BOOL IsFrozenCol(ROWCOL nCol) const { return nCol != 0 && nCol <= GetFrozenCols(); }
  ROWCOL GetRow(ROWCOL nIndex) const;
  ROWCOL GetCol(ROWCOL nIndex) const;
  ROWCOL RowToVisibleIndex(ROWCOL nRow) const;
  ROWCOL ColToVisibleIndex(ROWCOL nCol) const;

  // --- row heights, column widths, geometry ---------------------------------------------------------
  virtual int GetRowHeight(ROWCOL nRow) const;
  virtual int GetColWidth(ROWCOL nCol) const;
  virtual int GetDefaultRowHeight() const;
  virtual int GetDefaultColWidth() const;
  virtual BOOL StoreRowHeight(ROWCOL nRow, int nHeight);
  virtual BOOL StoreColWidth(ROWCOL nCol, int nWidth);
  virtual BOOL StoreDefaultRowHeight(int nHeight);
  virtual BOOL StoreDefaultColWidth(int nWidth);
  virtual BOOL SetRowHeight(ROWCOL nFrom, ROWCOL nTo, int nHeight, UINT flags = GX_INVALIDATE);
  virtual BOOL SetColWidth(ROWCOL nFrom, ROWCOL nTo, int nWidth, UINT flags = GX_INVALIDATE);
  virtual BOOL SetDefaultRowHeight(int nHeight, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL SetDefaultColWidth(int nWidth, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  // The recorded forms: every row (column) from..to gets nHeight pixels, or, with pStored, its own size
  // in the stored units (-1: the default).
  virtual BOOL SetRowHeights(ROWCOL nFrom, ROWCOL nTo, int nHeight, const LONG* pStored, UINT flags, int nCmdMode);
  virtual BOOL SetColWidths(ROWCOL nFrom, ROWCOL nTo, int nWidth, const LONG* pStored, UINT flags, int nCmdMode);
  virtual void OnRowHeightsChanged(ROWCOL nFrom, ROWCOL nTo, UINT flags);
  virtual void OnColWidthsChanged(ROWCOL nFrom, ROWCOL nTo, UINT flags);
  // The hide feature's answer, kept in the parameter object.
  virtual BOOL IsRowHidden(ROWCOL nRow) const;
  virtual BOOL IsColHidden(ROWCOL nCol) const;
  virtual BOOL HideRows(ROWCOL nFrom, ROWCOL nTo, BOOL bHide = TRUE, UINT flags = GX_INVALIDATE);
  virtual BOOL HideCols(ROWCOL nFrom, ROWCOL nTo, BOOL bHide = TRUE, UINT flags = GX_INVALIDATE);
  // The recorded forms: with pHidden each row (column) gets its own flag.
  virtual BOOL HideRowsEx(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags, int nCmdMode);
  virtual BOOL HideColsEx(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags, int nCmdMode);
  // The pixels of the standard font's character: height and average width (zoomed).
  virtual int GetFontHeight() const { return m_nDefaultCharHeight; }
  virtual int GetFontWidth() const { return m_nDefaultCharWidth; }
  void ComputeDefaultSizes();
  virtual BOOL SetZoom(int nPercent, UINT flags = GX_INVALIDATE);
  // The zoom in its two steps, each of which the other views repeat when bHint is set: stored in
  // the engine and the parameter object (FALSE outside 1-1000 %), then, after a change from
  // nOldPercent, measured anew and repainted.
  virtual BOOL StoreZoom(int nPercent, BOOL bHint = TRUE);
  virtual void UpdateZoom(int nOldPercent, UINT flags = GX_INVALIDATE, BOOL bHint = TRUE);
  virtual int GetZoom() const;

  LONG SumRowHeights(ROWCOL nFrom, ROWCOL nTo, LONG nLimit = 0) const;
  LONG SumColWidths(ROWCOL nFrom, ROWCOL nTo, LONG nLimit = 0) const;
  LONG SumClientRowHeights(ROWCOL nFrom, ROWCOL nTo, LONG nLimit = 0) const;
  LONG SumClientColWidths(ROWCOL nFrom, ROWCOL nTo, LONG nLimit = 0) const;
  int CalcTopFromClientRow(ROWCOL nIndex) const;
  int CalcLeftFromClientCol(ROWCOL nIndex) const;
  // Client index under the coordinate (and its top or left edge); -1 past the last one.
  int CalcClientRowFromY(int y, int* pTop = nullptr) const;
  int CalcClientColFromX(int x, int* pLeft = nullptr) const;
  ROWCOL CalcBottomRowFromRect(const CRect& rect, BOOL* pPast = nullptr) const;
  ROWCOL CalcRightColFromRect(const CRect& rect, BOOL* pPast = nullptr) const;
  CRect RangeToClientRect(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, BOOL bUnclipped = FALSE) const;
  CRect CalcRectFromRowCol(ROWCOL nRow, ROWCOL nCol) const;
  CRect GetRectBelowRow(ROWCOL nRow) const;
  CRect GetRectRightOfCol(ROWCOL nCol) const;
  ROWCOL GetLastVisibleRow(BOOL* pPartial = nullptr) const;
  ROWCOL GetLastVisibleCol(BOOL* pPartial = nullptr) const;
  virtual int HitTest(CPoint point, ROWCOL* pRow = nullptr, ROWCOL* pCol = nullptr, CRect* pRect = nullptr) const;
  int GetResizeZone() const { return m_nResizeZone; }

  // --- covered cells (the covered-cells feature's store is the parameter object's list) -------------
  virtual BOOL SetCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                     UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL GetCoveredCellsRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const;

  // --- styles and values ----------------------------------------------------------------------------
  virtual BOOL ComposeStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style) const;
  virtual BOOL SetStyleRange(const CGXCellRange& range, const CGXStyle& style, int nMode = CGXStyle::modeOverride,
                             UINT flags = GX_INVALIDATE);
  // The recorded form: pStyle merged with nMode into every cell (row, column) of the range, or, without
  // it, the saved styles put back, one per cell row by row (null: nothing stored).
  virtual BOOL SetStyleRangeEx(const CGXCellRange& range, const CGXStyle* pStyle, int nMode, int nType,
                               const CObArray* pSaved, UINT flags, int nCmdMode);
  // Stores a value as typed: the data object gets it with value kind 1, so that it reads a number
  // (or, in a formula sheet, a formula) where there is one.
  virtual BOOL SetValueRange(const CGXCellRange& range, LPCTSTR pszValue, UINT flags = GX_INVALIDATE);
  virtual CString GetValueRowCol(ROWCOL nRow, ROWCOL nCol) const;
  // Store layer of the style operations: FALSE under the read-only lock.
  virtual BOOL StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType = 0);
  // One cell of a style range, stored through its control's StoreStyle.
  BOOL StoreCellThroughControl(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType);
  // The stored style of a cell, row (column 0), column (row 0) or the table merged into style.
  virtual BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, int nMode = CGXStyle::modeCopy,
                              int nType = 0) const;
  // The value as the data object stores it (no row, column or base style).
  CString ReadStoredCellValue(ROWCOL nRow, ROWCOL nCol) const;
  // The stored styles of every cell of a range, row by row (null where nothing is stored); the caller
  // deletes them.
  virtual std::vector<CGXStyle*> CopyStyleRange(const CGXCellRange& range) const;
  virtual void UpdateStyleRange(const CGXCellRange& range, UINT flags);
  // Copies a styles map or properties into the parameter object's (recorded for undo) and redraws.
  virtual BOOL ChangeStylesMap(const CGXStylesMap& map, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL ChangeProperties(const CGXProperties& properties, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual void UpdateStylesMap(UINT flags);
  virtual void UpdateProperties(UINT flags);
  // Merges a style into a base style and redraws with the sizes it gives.
  virtual BOOL ChangeBaseStyle(WORD nId, const CGXStyle& style, int nMode = CGXStyle::modeOverride,
                               UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual void UpdateBaseStyle(WORD nId, UINT flags);
  // The base style of an id; the not-supported exception when the styles map lacks it.
  const CGXStyle& GetBaseStyle(WORD nId) const;
  const CGXStyle& GetStandardStyle() const;
  // Replaces the control of an id (the old one is deleted); the default control is the one for id 0.
  void RegisterControl(UINT nId, CGXControl* pControl, BOOL bDefault = FALSE);

  // --- drawing --------------------------------------------------------------------------------------
  virtual void Redraw(UINT flags = GX_INVALIDATE);
  virtual void RedrawRowCol(const CGXCellRange& range, UINT flags = GX_INVALIDATE);
  // Lets the data object recalculate after a change and redraws the visible cells whose values the
  // recalculation changed (a plain data object reports none).
  virtual void RecalcAfterChange(UINT flags);
  // Draws every cell of the grid rectangle that meets the clip rectangle.
  virtual void OnGridDraw(CGXGridSurface& surface, const CRect& clip);
  virtual void DrawCell(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);
  // The static text of a cell (value, alignment, wrap, overflow) into its inner rectangle.
  virtual void DrawCellText(CGXGridSurface& surface, const CRect& rect, const CString& sText, const CGXStyle& style);
  // The text layout format (GX_DT_ bits) that the cell text is drawn with: alignment and wrapping.
  static UINT GetCellTextFormat(const CGXStyle& style);
  virtual CString GetHeaderText(ROWCOL nRow, ROWCOL nCol) const;
  // The steps of a paint. DrawGridRange draws the block of visible cells between two visible row
  // and column indices (cells, lines, the area beyond the last row and column, the selection).
  virtual void DrawGridRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, CGXGridSurface& surface);
  // One selected cell inverted; the current cell only in the inverting mode, or framed when the
  // selection follows it.
  virtual void DrawInvertCell(CGXGridSurface& surface, ROWCOL nRow, ROWCOL nCol, int nLeft, int nTop, int nRight,
                              int nBottom);
  // A one-pixel line (nMode 1 down, 2 across; nIndex the client row or column it belongs to).
  // Flags: 8, or 4 alone, inverted; 2 dotted in the dragging colour; 1 the tracking colour; none the
  // grid-line colour.
  virtual void DrawGridLine(CGXGridSurface& surface, int x, int y, int nWidth, int nHeight, int nMode, ROWCOL nIndex,
                            UINT flags);
  // Lets the spanned-cells drawing hook work out the merged and floating cells of a block about to
  // be drawn, pane by pane; TRUE (and the changed range) when a span changed. FALSE without it.
  virtual BOOL DrawHookGridArea(const CGXCellRange& range, ROWCOL nFrozenRows, ROWCOL nFrozenCols, ROWCOL nTopRow,
                                ROWCOL nLeftCol, ROWCOL nLastRow, ROWCOL nLastCol, CGXCellRange* pChanged);
  // The one-pixel line that closes the cells, through DrawGridLine: nMode 2 below client row nIndex
  // across the visible columns, 1 right of client column nIndex down the visible rows; one pixel
  // further up (left) with the lines at the right and bottom edge; clipped to the grid rectangle.
  virtual void DrawSeparatorLine(CGXGridSurface& surface, int nMode, ROWCOL nIndex, UINT flags);
  CRect CalcSeparatorLineRect(int nMode, ROWCOL nIndex) const;
  // Set: the next inversion of the current cell inverts it whatever the inversion mode says; the
  // request is used up by that inversion.
  BOOL m_bInvertCurrentOnce = FALSE;
  // The cells a paint in changed-cells mode left untouched; emptied at the end of every paint.
  std::vector<CRect> m_skippedCells;
  // Neighbouring cells of one row with the same interior (not the standard one) filled as one
  // rectangle; which cells of the row were filled so. Set while such a cell is drawn: its own fill
  // is left out.
  std::vector<char> FillBackgroundRuns(GXDrawingContext& context, ROWCOL i, int y);
  BOOL m_bCellBackgroundFilled = FALSE;

  // --- scrolling ------------------------------------------------------------------------------------
  // Scrolls so that the cell is visible (with bWithFloated, the text floating out of it as well);
  // TRUE when the visible area moved. Every way the engine brings a cell into view ends here.
  virtual BOOL ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags = GX_UPDATENOW, BOOL bWithFloated = FALSE);
  BOOL BringCellIntoView(ROWCOL nRow, ROWCOL nCol, UINT flags = GX_UPDATENOW, BOOL bWithFloated = FALSE) {
    return ScrollCellInView(nRow, nCol, flags, bWithFloated);
  }
  // Scrolls by whole rows or columns and repaints what moved; every scroll by a count ends here.
  virtual BOOL DoScroll(int nDirection, ROWCOL nCount);
  BOOL ScrollGridBy(int nDirection, ROWCOL nCount) { return DoScroll(nDirection, nCount); }
  // Recomputes the scroll bars from the counts, sizes and the visible area; every layout of the
  // bars ends here.
  virtual void UpdateScrollState(BOOL bRedrawNow = TRUE, BOOL bOnlyIfCountsChanged = FALSE);
  void UpdateScrollBarsState(BOOL bRedrawNow = TRUE, BOOL bOnlyIfCountsChanged = FALSE) {
    UpdateScrollState(bRedrawNow, bOnlyIfCountsChanged);
  }
  virtual void SetScrollBarMode(int nBar, int nMode, BOOL bUpdate = TRUE);
  int GetScrollBarMode(int nBar) const;
  ROWCOL GetScrollFactor(int nBar) const { return nBar == GX_SBVERT ? m_nVScrollFactor : m_nHScrollFactor; }
  virtual BOOL HandleVerticalScroll(UINT nCode, UINT nPos);
  virtual BOOL HandleHorizontalScroll(UINT nCode, UINT nPos);
  ROWCOL CalcLastTopRow() const;
  ROWCOL CalcLastLeftCol() const;
  // Scrolls so that the row (column) becomes the top row (left column), within the scrollable rows; TRUE
  // when the origin moved.
  BOOL ScrollToTopRow(ROWCOL nRow);
  BOOL ScrollToLeftCol(ROWCOL nCol);

  // --- current cell and edit mode -------------------------------------------------------------------
  BOOL GetActiveCell(ROWCOL& nRow, ROWCOL& nCol) const;
  BOOL IsCurrentCell(ROWCOL nRow, ROWCOL nCol) const;
  void SetActiveCellState(BOOL bActive, ROWCOL nRow, ROWCOL nCol);
  virtual CGXControl* GetCellControl(ROWCOL nRow, ROWCOL nCol);
  // The control registered for a composed style's control id (created on first use).
  virtual CGXControl* GetRegisteredControl(const CGXStyle& style);
  CGXControl* GetActiveCellControl();
  BOOL IsActiveCellControlEditing();
  virtual BOOL ChangeCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags = 0x0A);
  virtual BOOL CommitCurrentCell(BOOL bStore = TRUE, UINT flags = 0x0A, BOOL bNotify = TRUE);
  virtual BOOL CanChangeCurrentCell(int nMode, ROWCOL nRow, ROWCOL nCol);
  virtual BOOL FindEnterableCell(int nDirection, ROWCOL& nRow, ROWCOL& nCol);
  virtual BOOL StepCurrentCell(int nDirection, ROWCOL nCount = 1, BOOL bSelect = TRUE);
  virtual BOOL StepCurrentCellOrSelect(int nDirection, ROWCOL nCount = 1);
  virtual void FlushCurrentCellEdit(BOOL bValidate);
  void SetWarningText(LPCTSTR psz) { m_sWarningText = psz != nullptr ? psz : ""; }
  virtual void ShowPendingWarning();
  BOOL IsChangingCurrentCell() const { return m_bChangingCell; }
  // The record check of a dialog before it closes: with bSkip 0, validates an edit in progress and keeps
  // the cell when it fails.
  virtual BOOL CheckCurrentCellValid(BOOL bSkip);
  // Record navigation: 0 first, 1 previous, 2 next, 3 last row; 4 row n below the header rows.
  virtual void MoveToRecord(int nKind, ROWCOL n);
  // The cursor for a point: the library's cursor id and the system cursor that stands in when the program
  // lacks it (0, 0: the window's own cursor).
  virtual void GetHitCursor(CPoint point, UINT& nCursorId, UINT& nSystemCursor) const;
  // The one body of every hook that only allows (two arguments, or four): the hooks share it and
  // still stay separate operations, so a grid that overrides one changes no other.
  template <class A, class B>
  static BOOL ReturnTrueHook(A a, B b) {
    return (void)a, (void)b, TRUE;
  }
  template <class A, class B, class C, class D>
  static BOOL ReturnTrueHook4(A a, B b, C c, D d) {
    return (void)a, (void)b, (void)c, (void)d, TRUE;
  }
  // Hooks an application grid overrides.
  virtual BOOL OnStartEditing(ROWCOL nRow, ROWCOL nCol) { return ReturnTrueHook(nRow, nCol); }
  virtual BOOL OnValidateCell(ROWCOL nRow, ROWCOL nCol) { return ReturnTrueHook(nRow, nCol); }
  virtual BOOL OnCancelEditing(ROWCOL nRow, ROWCOL nCol) { return ReturnTrueHook(nRow, nCol); }
  virtual void OnEndEditing(ROWCOL nRow, ROWCOL nCol) {
    (void)nRow;
    (void)nCol;
  }
  // Hooks the cell controls call: a cell's text changed, an edit was thrown away, the current cell
  // moved on (TRUE redraws the old one), Delete on a cell, a cell became current, mouse clicks (button 0
  // left, 1 middle, 2 right) and moves over a cell, and a click of a button inside a cell.
  virtual void OnModifyCell(ROWCOL nRow, ROWCOL nCol) { (void)nRow, (void)nCol; }
  virtual void OnCanceledEditing(ROWCOL nRow, ROWCOL nCol) { (void)nRow, (void)nCol; }
  virtual BOOL OnLeftCell(ROWCOL nRow, ROWCOL nCol, ROWCOL nNewRow, ROWCOL nNewCol) {
    return ReturnTrueHook4(nRow, nCol, nNewRow, nNewCol);
  }
  virtual BOOL OnDeleteCell(ROWCOL nRow, ROWCOL nCol) { return ReturnTrueHook(nRow, nCol); }
  virtual void OnInitCurrentCell(ROWCOL nRow, ROWCOL nCol) { (void)nRow, (void)nCol; }
  virtual BOOL OnClickedRowCol(int nButton, BOOL bDouble, ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt) {
    return (void)nButton, (void)bDouble, (void)nRow, (void)nCol, (void)nFlags, (void)pt, FALSE;
  }
  virtual BOOL OnMouseMoveOverRowCol(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint pt) {
    return (void)nRow, (void)nCol, (void)nFlags, (void)pt, FALSE;
  }
  virtual BOOL OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) { return (void)nRow, (void)nCol, FALSE; }
  virtual void RequestGridDimension(ROWCOL nRows, ROWCOL nCols) {
    (void)nRows;
    (void)nCols;
  }

  // --- keyboard and focus ---------------------------------------------------------------------------
  virtual BOOL DispatchGridKeys(UINT nMessage, UINT nKey, UINT nRepeat, UINT nFlags);
  virtual BOOL HandleKeyDown(UINT nKey, UINT nRepeat, UINT nFlags);
  virtual BOOL HandleChar(UINT nChar, UINT nRepeat, UINT nFlags);
  virtual BOOL HandleSysKeyDown(UINT nKey, UINT nRepeat, UINT nFlags);
  virtual UINT HandleGetDlgCode(UINT nDefault) const { return nDefault | 0x83; }
  virtual BOOL ActivateGrid(BOOL bActivate);
  virtual void HandleSetFocus();
  virtual void HandleKillFocus(BOOL bToChild);
  virtual BOOL HandleSize(UINT nType, int cx, int cy);
  virtual BOOL HandleCancelMode();
  // Hook: a double-byte character that no cell control took, as its two bytes.
  virtual BOOL OnGridString(const CString& s) { return (void)s, FALSE; }
  // The system's colours or settings changed: the library's colour table is refilled (settings: the
  // grid is drawn again) and every registered cell control is told.
  virtual void HandleSysColorChange();
  size_t GetRegisteredControlCount() const { return m_controls.size(); }
  virtual void HandleSettingChange(LPCTSTR pszSection);

  // --- mouse ----------------------------------------------------------------------------------------
  // Composed cell styles, kept from their lookup to the next release of the cache (every paint starts
  // with one): a cell's style is composed once a paint; style objects are reused through a pool.
  enum : size_t { kStylePoolSize = 501 };
  virtual const CGXStyle& LookupStyleRowCol(ROWCOL nRow, ROWCOL nCol);
  virtual CGXStyle* CreateStyle();
  virtual void RecycleStyle(CGXStyle* pStyle);
  virtual void FreeObjectCache();
  // The window's drawing objects (fonts, brushes, pens), freed with the style cache unless kept.
  virtual void FreeGdiObjects() {}
  BOOL m_bKeepGdiObjects = FALSE;
  BOOL IsDrawing() const { return m_nDrawDepth > 0; }
  // While any is nonzero, a release keeps the styles of these rows and columns and of the current cell.
  void SetKeepRanges(ROWCOL nRow, ROWCOL nCol, ROWCOL nRow2, ROWCOL nCol2);
  size_t GetRecycledStyleCount() const { return m_recyclePool.size(); }
  size_t GetCachedStyleCount() const { return m_styleCache.size(); }

  // The current cell's composed style lives apart from the cache, beside its control: an edit reads it
  // on every keystroke, and a release of the cache between two paints must not take it away.
  BOOL m_bCacheCurrentCellStyle = TRUE;  // the current cell's own style is used only while set
  BOOL m_bKeepCurrentCellStyle = FALSE;  // a release of the cache keeps the current cell's style
  const CGXStyle* GetCurrentCellStyle() const { return m_pCurrentCellStyle; }
  void FreeCurrentCellStyle();

  virtual BOOL HandleLeftButtonDown(UINT nFlags, CPoint point);
  virtual BOOL HandleMouseMove(UINT nFlags, CPoint point);
  virtual BOOL HandleLeftButtonUp(UINT nFlags, CPoint point);
  BOOL HandleLeftButtonDblClk(UINT nFlags, CPoint point) { return HandleLeftButtonDoubleClick(nFlags, point); }
  virtual BOOL HandleMiddleButtonDown(UINT nFlags, CPoint point);
  virtual BOOL HandleMiddleButtonUp(UINT nFlags, CPoint point);
  virtual BOOL HandleMiddleButtonDoubleClick(UINT nFlags, CPoint point);
  virtual BOOL HandleRightButtonDown(UINT nFlags, CPoint point);
  virtual BOOL HandleRightButtonUp(UINT nFlags, CPoint point);
  virtual BOOL HandleRightButtonDoubleClick(UINT nFlags, CPoint point);
  // The cell handlers of the middle and right buttons: hit state 0x04 down, 0x08 moved, 0x10 up, 0x40 on
  // the start cell, 0x20 just off it, 0x0100 pressed on the current cell, 0x0080 Ctrl held. FALSE cancels.
  virtual BOOL OnMiddleButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                     UINT nFlags, UINT nHitState);
  virtual BOOL OnRightButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                    UINT nFlags, UINT nHitState);
  // Hooks of a click and a double click of these buttons that no control took.
  virtual BOOL OnMiddleClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return (void)nRow, (void)nCol, (void)nFlags, (void)point, FALSE;
  }
  virtual BOOL OnRightClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return (void)nRow, (void)nCol, (void)nFlags, (void)point, FALSE;
  }
  // A left double click that the cell's control did not take: on a header it may sort.
  virtual BOOL OnLeftDoubleClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return SortByHeader(nRow, nCol, nFlags, point);
  }
  virtual BOOL OnMiddleDoubleClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return (void)nRow, (void)nCol, (void)nFlags, (void)point, FALSE;
  }
  virtual BOOL OnRightDoubleClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return (void)nRow, (void)nCol, (void)nFlags, (void)point, FALSE;
  }
  // --- the left button's cell handler and click hook, and the selection's and the spans' repaints,
  // each overridable or forwarded to its feature -----------------------------------------------------
  // The left button's cell handler, as the middle and right buttons' (start cell, cell under the
  // pointer, point, key flags at the event, hit state); FALSE cancels the gesture. A derived grid
  // overrides it to take part in every press, move and release over the cells.
  virtual BOOL OnLeftButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                                   UINT nFlags, UINT nHitState);
  // A left click on a cell (the start cell of the press) that no cell control took: a Ctrl click
  // on a selected row or column header deselects that row or column. TRUE when it did something.
  virtual BOOL OnLeftClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point);
  // The select feature's Ctrl click on a header (FALSE without the feature).
  BOOL CtrlClickHeader(ROWCOL nRow, ROWCOL nCol);
  // The key and button flags of the last button-down.
  UINT GetButtonFlags() const { return m_nButtonFlags; }
  // Repaints of the select feature: the cells whose state differs from the old list (bUpdate:
  // painted at once), the union of a range's old and new extents, every selected cell (bHint: the
  // other views follow).
  virtual void DrawSelectionChange(const CGXCellRange& range, const CGXRangeList& oldList, BOOL bUpdate);
  virtual void DrawRangeChange(const CGXCellRange& oldRange, const CGXCellRange& newRange);
  virtual void DrawAllSelected(BOOL bHint);
  // A merged span of one direction (0 along a row, 1 down a column) and a floated area stored and
  // redrawn; TRUE when it changed.
  BOOL SpanMergedCells(int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, UINT flags);
  BOOL SetFloatedCells(ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, UINT flags);
  BOOL IsMouseDragged() const { return m_bMouseDragged; }
  // Auto-scrolling while a drag leaves the window: timer 992 every 10 ms, with one tick posted at
  // once; FALSE (and inactive) when the timer cannot be set.
  BOOL StartAutoScroll(BOOL bCapture, int nDirection, int nSpeed = 1);
  void StopAutoScroll();
  BOOL IsAutoScrolling() const { return m_bAutoScroll; }
  virtual BOOL HandleTimer(UINT_PTR nId);
  // The selection (the parameter object's list; its last range is the current one).
  virtual void ClearSelection(UINT flags = GX_INVALIDATE);
  virtual void SelectRange(const CGXCellRange& range, BOOL bSelect = TRUE, UINT flags = GX_INVALIDATE);
  virtual BOOL IsCellInSelection(ROWCOL nRow, ROWCOL nCol) const;

  // --- inserting, removing and moving rows and columns ----------------------------------------------
  // pSaved: what a removal saved, put back into the inserted rows (columns).
  virtual BOOL InsertRows(ROWCOL nAt, ROWCOL nCount, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo,
                          const CGXRemovedCells* pSaved = nullptr);
  virtual BOOL InsertCols(ROWCOL nAt, ROWCOL nCount, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo,
                          const CGXRemovedCells* pSaved = nullptr);
  virtual BOOL RemoveRows(ROWCOL nFrom, ROWCOL nTo, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL RemoveCols(ROWCOL nFrom, ROWCOL nTo, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL MoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);
  virtual BOOL MoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags = GX_INVALIDATE, int nCmdMode = gxDo);

  // --- undo and redo: forwarded to the undo feature (nothing, or FALSE, without it) -----------------
  void AttachCommandFactory();
  virtual BOOL Undo();
  virtual BOOL Redo();
  virtual void BeginTrans(LPCTSTR pszText);
  virtual void CommitTrans();
  virtual void Rollback();
  virtual void AddCommand(CGXCommand* pCmd, int nCmdMode);
  virtual void RemoveCommand(int nCmdMode);
  virtual BOOL ExecuteCommand(CGXCommand* pCmd, int nCmdMode);
  // The formula side's undo information of a change, through the undo factory (nothing, or 0,
  // without it): collecting switched on or off (the previous state), the pending information
  // taken (owned by the caller) or dropped, and information handed back (TRUE when formulas changed).
  virtual BOOL EnableUndoCellsInfo(BOOL bEnable);
  virtual CObject* TakeUndoCellsInfo();
  virtual BOOL ApplyUndoCellsInfo(CObject* pInfo, BOOL bUndo, int nPhase);
  virtual void DropUndoCellsInfo();
  void SetCurrentCellAfterCommand(ROWCOL nRow, ROWCOL nCol, BOOL bShow) { MoveCurrentCellForCommand(nRow, nCol, bShow); }
  virtual BOOL UpdateUndoMenuItem(GXMENUITEMSTATE* pItem);
  virtual BOOL UpdateRedoMenuItem(GXMENUITEMSTATE* pItem);
  // --- the freeze menu: forwarded to its feature (nothing, or FALSE, without it) --------------------
  void AttachFreezeMenuHelperImp();
  virtual BOOL CanFreezeCols();
  virtual BOOL CanUnfreezeCols();
  virtual void FreezeCols();
  virtual void UnfreezeCols();
  virtual BOOL CanFreezeRows();
  virtual BOOL CanUnfreezeRows();
  virtual void FreezeRows();
  virtual void UnfreezeRows();
  // --- engine features: optimised update, header marks, update hints, range names, drag selection
  // (GXGridEngineFeatureImps.h). The engine owns what it is given and frees a
  // replaced one; each forwarder answers 0, or does nothing, without its feature.
  void AttachOptimizedUpdateImp();
  void AttachMarkEditHeaderImp();
  void SetOptimizedUpdateImp(CGXAbstractGridOptimizedUpdateImp* pImp);
  CGXAbstractGridOptimizedUpdateImp* GetOptimizedUpdateImp() const { return m_pOptimizedUpdateImp; }
  void SetMarkEditHeaderImp(CGXAbstractGridMarkEditHeaderImp* pImp);
  CGXAbstractGridMarkEditHeaderImp* GetMarkEditHeaderImp() const { return m_pMarkEditHeaderImp; }
  void SetUpdateHintImp(CGXAbstractGridUpdateHintImp* pImp);
  CGXAbstractGridUpdateHintImp* GetUpdateHintImp() const { return m_pUpdateHintImp; }
  void SetRangeNameImp(CGXAbstractGridRangeNameImp* pImp);
  void FreeEngineFeatureImps();
  // Repaints after rows or columns changed: through the optimised-update feature, else the whole
  // grid. Old sizes in pixels (null: not known). With bHint the other views are told.
  virtual void UpdateInsertedRows(ROWCOL nRow, ROWCOL nCount, UINT flags, BOOL bHint = FALSE);
  virtual void UpdateInsertedCols(ROWCOL nCol, ROWCOL nCount, UINT flags, BOOL bHint = FALSE);
  virtual void UpdateRemovedRows(ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights, UINT flags, BOOL bHint = FALSE);
  virtual void UpdateRemovedCols(ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths, UINT flags, BOOL bHint = FALSE);
  virtual void UpdateChangedRowHeights(ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights, UINT flags,
                                       BOOL bHint = FALSE);
  virtual void UpdateChangedColWidths(ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths, UINT flags,
                                      BOOL bHint = FALSE);
  // Header marks: the current cell moved to (or from) the cell; which 0 both headers, 1 the
  // column's, 2 the row's.
  virtual void MarkEditHeader(ROWCOL nRow, ROWCOL nCol, int nWhich = 0, UINT flags = GX_INVALIDATE);
  BOOL IsHeaderCellMarked(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol);
  // Whether a row (kind 1) or column (kind 2) boundary is being dragged, and which; kind 0 none.
  void GetUserResizeState(int& nKind, ROWCOL& nIndex) const;
  // Widens a range over the covered cells it meets.
  void ExpandToSpannedCells(CGXCellRange& range) const;
  // Set around the invalidations that header marks make.
  BOOL m_bInvalidatingHeaders = FALSE;
  // Update hints: sent only while the switch is set, each carrying the hint group.
  BOOL m_bHintsEnabled = TRUE;
  DWORD m_nHintGroup = 0xFFFFFFFF;
  // Passes a hint to the document's views (a window grid overrides it; without a document nothing).
  virtual void UpdateAllViews(void* pSender, LPARAM lHint, CObject* pHint);
  virtual BOOL SendUpdateHint(CObject* pHint);
  BOOL IsSendingHints() const { return m_bHintsEnabled && m_pUpdateHintImp != nullptr; }
  // Range names (no feature in this library: each answers 0).
  virtual BOOL SetRangeName(LPCTSTR pszName, const CGXCellRange& range, CObject* pObject = nullptr,
                            UINT flags = GX_UPDATENOW, int nCmdMode = gxDo);
  virtual BOOL RangeNameOperation(LPCTSTR pszName, CGXCellRange* pRange);
  virtual BOOL DeleteRangeName(LPCTSTR pszName, UINT flags = GX_UPDATENOW, int nCmdMode = gxDo);
  // The spare slots (no feature of this library: each answers 0).
  void SetSpareYImp(CGXAbstractGridSpareYImp* pImp);
  void SetSpareZImp(CGXAbstractGridSpareZImp* pImp);
  // Z's fifth operation is reached through StartDragCells, which a grid overrides instead.
  LONG_PTR SpareZOperationE(LPARAM a, LPARAM b);
  virtual LONG_PTR SpareZOperationF(LPARAM a, LPARAM b, LPARAM c, LPARAM d);
  virtual LONG_PTR SpareYOperationA(LPARAM a, LPARAM b, LPARAM c);
  virtual LONG_PTR SpareYOperationB(LPARAM a);
  virtual LONG_PTR SpareYOperationC(LPARAM a, LPARAM b, LPARAM c);
  virtual LONG_PTR SpareYOperationD(LPARAM a, LPARAM b, LPARAM c, LPARAM d);
  virtual LONG_PTR SpareYOperationE(LPARAM a, LPARAM b, LPARAM c, LPARAM d);
  virtual LONG_PTR SpareYOperationF();
  virtual LONG_PTR SpareYOperationG(LPARAM a, LPARAM b, LPARAM c, LPARAM d);
  virtual LONG_PTR SpareYOperationH(LPARAM a, LPARAM b, LPARAM c, LPARAM d, LPARAM e);
  virtual LONG_PTR SpareYOperationI(LPARAM a, LPARAM b, LPARAM c);
  virtual LONG_PTR SpareYOperationJ(LPARAM a, LPARAM b, LPARAM c, LPARAM d);
  // Reorders whole rows (columns) of a range by the sort feature; entry i of the order is the
  // offset of the line that goes to offset i. 0 without the feature.
  virtual BOOL MoveDataRows(const CGXCellRange& range, const CDWordArray& order, UINT flags = GX_UPDATENOW,
                            int nCmdMode = gxDo);
  virtual BOOL MoveDataCols(const CGXCellRange& range, const CDWordArray& order, UINT flags = GX_UPDATENOW,
                            int nCmdMode = gxDo);

 private:
  CGXAbstractGridOptimizedUpdateImp* m_pOptimizedUpdateImp = nullptr;          // owned
  CGXAbstractGridMarkEditHeaderImp* m_pMarkEditHeaderImp = nullptr;            // owned
  CGXAbstractGridUpdateHintImp* m_pUpdateHintImp = nullptr;                    // owned
  CGXAbstractGridRangeNameImp* m_pRangeNameImp = nullptr;                      // owned
  CGXAbstractGridSpareYImp* m_pSpareYImp = nullptr;                            // owned
  CGXAbstractGridSpareZImp* m_pSpareZImp = nullptr;                            // owned

 public:
  // --- feature library: sorting, find and replace, resize to fit ------------------------------------
  // Each forwarder hands the call to its feature with this engine first; without the feature it
  // answers FALSE (or does nothing). The engine owns what it is given and frees a replaced one.
  void SetSortImp(CGXAbstractGridSortImp* pImp);
  CGXAbstractGridSortImp* GetSortImp() const { return m_pSortImp; }
  void SetFindReplaceImp(CGXAbstractGridFindReplaceImp* pImp);
  CGXAbstractGridFindReplaceImp* GetFindReplaceImp() const { return m_pFindReplaceImp; }
  void SetResizeToFitImp(CGXAbstractGridResizeToFitImp* pImp);
  CGXAbstractGridResizeToFitImp* GetResizeToFitImp() const { return m_pResizeToFitImp; }
  void SetPrintImp(CGXAbstractGridPrintImp* pImp);
  CGXAbstractGridPrintImp* GetPrintImp() const { return m_pPrintImp; }
  void FreeFeatureLibraryImps();
  // While printing the engine draws for the printout (zoom 100, no active cell) from the top row
  // and left column that the print feature sets page by page and gives back afterwards.
  BOOL IsPrinting() const { return m_bPrinting; }
  virtual void SetPrinting(BOOL bPrinting) { m_bPrinting = bPrinting; }
  void SetPrintOrigin(ROWCOL nTopRow, ROWCOL nLeftCol) {
    m_nTopRow = nTopRow;
    m_nLeftCol = nLeftCol;
    ResetVisibleCache();
  }
  virtual void SortRows(CGXCellRange range, CGXSortInfoArray& keys, UINT flags = GX_UPDATENOW);
  virtual void SortCols(CGXCellRange range, CGXSortInfoArray& keys, UINT flags = GX_UPDATENOW);
  // The steps a sort takes through the engine (GXGridFeatureImps.h).
  virtual void SortLines(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines);
  virtual BOOL StoreSortedRows(const CGXCellRange& range, const CDWordArray& order);
  virtual BOOL StoreSortedCols(const CGXCellRange& range, const CDWordArray& order);
  virtual void UpdateAfterSortRows(const CGXCellRange& range, UINT flags, BOOL bHint = TRUE);
  virtual void UpdateAfterSortCols(const CGXCellRange& range, UINT flags, BOOL bHint = TRUE);
  virtual void GetRowSortTexts(ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts);
  virtual void GetColSortTexts(ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts);
  virtual BOOL SortByHeader(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point);
  virtual BOOL FindNext(LPCTSTR pszFind, BOOL bDown, BOOL bCase);
  virtual void ReplaceText(LPCTSTR pszFind, BOOL bDown, BOOL bCase, LPCTSTR pszReplace);
  virtual void ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase);
  BOOL FindInCells(ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect);
  BOOL FindNextFromCurrentCell(BOOL bSelect);
  virtual BOOL ResizeRowHeightsToFit(CGXCellRange range, BOOL bResizeCoveredCells = FALSE,
                                     UINT flags = GX_UPDATENOW);
  virtual BOOL ResizeColWidthsToFit(CGXCellRange range, BOOL bResizeCoveredCells = FALSE,
                                    UINT flags = GX_UPDATENOW);

 private:
  CGXAbstractGridSortImp* m_pSortImp = nullptr;                  // owned
  CGXAbstractGridFindReplaceImp* m_pFindReplaceImp = nullptr;    // owned
  CGXAbstractGridResizeToFitImp* m_pResizeToFitImp = nullptr;    // owned
  CGXAbstractGridPrintImp* m_pPrintImp = nullptr;                // owned

 public:
  // --- end of the feature library's forwarders ------------------------------------------------------
  // Whether an operation running in this mode records its reverse command.
  BOOL IsRecordingUndo(int nCmdMode) const {
    return m_pUndoImp != nullptr && nCmdMode != gxRollback && m_pParam != nullptr && m_pParam->IsUndoEnabled();
  }
  // The undo state of this grid that the factory keeps here (the lists are the parameter object's).
  BOOL m_bExecutingBlock = FALSE;
  BOOL m_bPendingCurrentCell = FALSE;
  BOOL m_bPendingShow = FALSE;
  ROWCOL m_nPendingRow = 0;
  ROWCOL m_nPendingCol = 0;
  CString m_sTransText;
  CString m_sUndoTemplate;
  CString m_sRedoTemplate;
  virtual BOOL StoreInsertRows(ROWCOL nAt, ROWCOL nCount);
  virtual BOOL StoreInsertCols(ROWCOL nAt, ROWCOL nCount);
  virtual BOOL StoreRemoveRows(ROWCOL nFrom, ROWCOL nTo);
  virtual BOOL StoreRemoveCols(ROWCOL nFrom, ROWCOL nTo);
  virtual BOOL StoreMoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest);
  virtual BOOL StoreMoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest);
  virtual void UpdateInsertRows(ROWCOL nAt, ROWCOL nCount, UINT flags);
  virtual void UpdateInsertCols(ROWCOL nAt, ROWCOL nCount, UINT flags);
  virtual void UpdateRemoveRows(ROWCOL nFrom, ROWCOL nTo, UINT flags);
  virtual void UpdateRemoveCols(ROWCOL nFrom, ROWCOL nTo, UINT flags);
  virtual void UpdateMoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags);
  virtual void UpdateMoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags);

  // --- cut, copy and paste, exchange formats, direct copy and move, clearing, drag fill ----------
  // Forwarded to the features of GXGridExchangeImps.h (GXGridCoreExchange.cpp): each answers FALSE
  // (an empty text, or does nothing) without its feature. The engine owns what it is given.
  void SetCutPasteImp(CGXAbstractGridCutPasteImp* pImp);
  void SetTextDataExchangeImp(CGXAbstractGridTextDataExchangeImp* pImp);
  void SetStyleDataExchangeImp(CGXAbstractGridStyleDataExchangeImp* pImp);
  void SetDirectCopyMoveCellsImp(CGXAbstractGridDirectCopyMoveCellsImp* pImp);
  void SetClearCellsImp(CGXAbstractGridClearCellsImp* pImp);
  void SetExcelLikeFillImp(CGXAbstractGridExcelLikeFillImp* pImp);
  CGXAbstractGridCutPasteImp* GetCutPasteImp() const { return m_pCutPasteImp; }
  CGXAbstractGridTextDataExchangeImp* GetTextDataExchangeImp() const { return m_pTextDataExchangeImp; }
  CGXAbstractGridStyleDataExchangeImp* GetStyleDataExchangeImp() const { return m_pStyleDataExchangeImp; }
  CGXAbstractGridDirectCopyMoveCellsImp* GetDirectCopyMoveCellsImp() const { return m_pDirectCopyMoveCellsImp; }
  CGXAbstractGridClearCellsImp* GetClearCellsImp() const { return m_pClearCellsImp; }
  CGXAbstractGridExcelLikeFillImp* GetExcelLikeFillImp() const { return m_pExcelLikeFillImp; }
  void FreeExchangeImps();
  virtual BOOL CanCopy();
  virtual BOOL Copy();
  virtual BOOL CopyRanges(const CGXRangeList& list);
  BOOL CopyRange(const CGXCellRange& range);
  virtual BOOL CopyTextToClipboard(const CGXRangeList& list);
  virtual BOOL CopyStylesToClipboard(const CGXRangeList& list, BOOL bComposed);
  virtual BOOL CanCut();
  virtual BOOL Cut();
  virtual BOOL CutRanges(const CGXRangeList& list, BOOL bStyles);
  BOOL CutRange(const CGXCellRange& range, BOOL bStyles);
  virtual BOOL CanPaste();
  virtual BOOL HasPastableFormat();
  virtual BOOL Paste();
  virtual BOOL PasteCopiedCells(const CGXCellRange& target);
  virtual BOOL PasteFromClipboard(const CGXCellRange& target);
  virtual BOOL ConfirmSizeMismatch();
  virtual BOOL CopyTextToFile(CFile& file, const CGXRangeList& list);
  virtual CString GetCellTextForCopy(ROWCOL nRow, ROWCOL nCol);
  virtual BOOL PasteTextFromBuffer(const char* pszText, DWORD nSize, const CGXCellRange& target);
  virtual BOOL StoreCellTextForPaste(ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags, const CGXStyle* pStyle);
  virtual BOOL CalcBufferDimension(const char* pszText, DWORD nSize, ROWCOL& nRows, ROWCOL& nCols);
  virtual BOOL CopyStylesToArchive(CArchive& ar, const CGXRangeList& list, BOOL bComposed);
  virtual BOOL GetStyleForCopy(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, BOOL bComposed);
  virtual BOOL PasteStylesFromArchive(CArchive& ar, const CGXCellRange& target, BOOL bNoQuestion);
  virtual BOOL CopyCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, UINT flags = GX_UPDATENOW);
  virtual BOOL StoreCopyCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol);
  virtual BOOL MoveCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo = nullptr,
                         UINT flags = GX_UPDATENOW, int nCmdMode = gxDo);
  virtual BOOL StoreMoveCells(CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo, BOOL bCreateUndoInfo,
                              int nCmdMode);
  virtual BOOL CanClearCells();
  virtual BOOL ClearSelectedCells(BOOL bStyles = TRUE);
  virtual BOOL ClearCells(const CGXRangeList& list, BOOL bStyles = TRUE);
  virtual void FillCells(const CGXCellRange& target, const CGXCellRange& source);
  virtual void SelectFilledRange(const CGXCellRange& range);
  // The hooks of a fill drag: whether it may start, and whether the outline may stand for a range.
  virtual BOOL ApproveFillStart(const CGXCellRange& range, UINT nFlags, CPoint point) {
    return (void)range, (void)nFlags, (void)point, TRUE;
  }
  virtual BOOL ApproveFillRange(const CGXCellRange& range, const CGXCellRange& source) {
    return ReturnTrueHook(&range, &source);
  }
  // The selection copied into list; when it is empty and bCurrentCell is set, the current cell as
  // a one-cell range. TRUE when the list is not empty.
  virtual BOOL GetSelectedRanges(CGXRangeList& list, BOOL bCurrentCell) const;
  // The first and last rows of the selection's sorted and joined row spans (bAll: rows of every
  // range, else of whole-row ranges only); when there are none and bCurrentCell is set, the current
  // row. The number of spans.
  virtual BOOL GetSelectedRowRanges(CDWordArray& starts, CDWordArray& ends, BOOL bAll, BOOL bCurrentCell) const;
  // Every row of those spans in order; the number of rows.
  virtual ROWCOL GetSelectedRows(CDWordArray& rows, BOOL bAll, BOOL bCurrentCell) const;
  BOOL IsCellInRangeList(ROWCOL nRow, ROWCOL nCol, const CGXRangeList& list) const {
    return list.IsCellInList(nRow, nCol);
  }
  // What the current cell's control holds now (the typed text while it is edited); empty without
  // a current cell.
  void GetActiveCellControlText(CString& sText);
  DWORD m_nClipboardFlags = GX_CLIPTEXT | GX_CLIPSTYLES;
  CString m_sCopySeparator;    // between two cells of a copied row; empty: one TAB
  CString m_sPasteSeparators;  // each character separates pasted fields; empty: TAB only
  ROWCOL m_nLastCopyRows = 0;
  ROWCOL m_nLastCopyCols = 0;
  // 0x200 while the fill handle is dragged.
  UINT m_nMouseTrackFlags = 0;
  int GetStoreValueKind() const { return m_nStoreValueKind; }

 private:
  CGXAbstractGridCutPasteImp* m_pCutPasteImp = nullptr;                        // owned
  CGXAbstractGridTextDataExchangeImp* m_pTextDataExchangeImp = nullptr;        // owned
  CGXAbstractGridStyleDataExchangeImp* m_pStyleDataExchangeImp = nullptr;      // owned
  CGXAbstractGridDirectCopyMoveCellsImp* m_pDirectCopyMoveCellsImp = nullptr;  // owned
  CGXAbstractGridClearCellsImp* m_pClearCellsImp = nullptr;                    // owned
  CGXAbstractGridExcelLikeFillImp* m_pExcelLikeFillImp = nullptr;              // owned

 public:
  // --- selecting, resizing, the selection frame, covered and merged cells (GXGridUserFeatureImps.h) ---
  // The engine owns what it is given and frees a replaced one; without a feature it keeps to its
  // own simpler handling.
  void SetUserSelectRangeImp(CGXAbstractGridUserSelectRangeImp* pImp);
  CGXAbstractGridUserSelectRangeImp* GetUserSelectRangeImp() const { return m_pUserSelectRangeImp; }
  void SetUserDragSelectRangeImp(CGXAbstractGridUserDragSelectRangeImp* pImp);
  CGXAbstractGridUserDragSelectRangeImp* GetUserDragSelectRangeImp() const { return m_pUserDragSelectRangeImp; }
  void SetUserResizeCellsImp(CGXAbstractGridUserResizeCellsImp* pImp);
  CGXAbstractGridUserResizeCellsImp* GetUserResizeCellsImp() const { return m_pUserResizeCellsImp; }
  void SetExcelLikeFrameImp(CGXAbstractGridExcelLikeFrameImp* pImp);
  CGXAbstractGridExcelLikeFrameImp* GetExcelLikeFrameImp() const { return m_pExcelLikeFrameImp; }
  // The selection frame's handle off or back on; the frame switched off (TRUE) or on, the previous
  // state returned (0 without the feature).
  void HideExcelLikeFrame();
  BOOL ShowExcelLikeFrame(BOOL bOff, BOOL bHint);
  void SetCoveredCellsImp(CGXAbstractGridCoveredCellsImp* pImp);
  CGXAbstractGridCoveredCellsImp* GetCoveredCellsImp() const { return m_pCoveredCellsImp; }
  void SetMergeCellsImp(CGXAbstractGridMergeCellsImp* pImp);
  CGXAbstractGridMergeCellsImp* GetMergeCellsImp() const { return m_pMergeCellsImp; }
  void SetFloatCellsImp(CGXAbstractGridFloatCellsImp* pImp);
  CGXAbstractGridFloatCellsImp* GetFloatCellsImp() const { return m_pFloatCellsImp; }
  // The floating and merged cells' answers for one cell (FALSE without the feature).
  virtual BOOL CanFloatCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection);
  virtual BOOL CanMergeCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection);
  virtual BOOL CanMergeStyles(const CGXStyle& first, const CGXStyle& second);
  void SetOldDrawingImp(CGXAbstractGridOldDrawingImp* pImp);
  CGXAbstractGridOldDrawingImp* GetOldDrawingImp() const { return m_pOldDrawingImp; }
  // The cell-by-cell drawing: the block of a paint prepared (cells meeting the clip), the
  // feature's line preparation called, one cell drawn (a spanned area over its whole area, by its
  // first cell in the block), the lines the flags leave out covered, and a selected cell inverted.
  void PrepareDrawingContext(GXDrawingContext& context, CGXGridSurface& surface, const CRect& clip);
  // The cells' styles and flags of a context whose lines are set, the spans marked.
  void PrepareDrawingCells(GXDrawingContext& context);
  void CallOldDrawingImp(GXDrawingContext& context);
  void DrawCellFromContext(GXDrawingContext& context, ROWCOL i, ROWCOL j);
  void DrawGridLinesFromContext(GXDrawingContext& context);
  void DrawCellSecondPass(GXDrawingContext& context, ROWCOL i, ROWCOL j);
  // Set once the cell-by-cell drawing has drawn a block.
  BOOL m_bOldDrawing = FALSE;
  void FreeUserFeatureImps();
  // The area drawn as one cell that holds the cell: its covered range, else its merged cells,
  // else the cells its text floats over.
  virtual BOOL GetSpannedCellsRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const;
  CGXCellRange* GetMergedCells(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int nDirection = -1);
  BOOL ExpandRangeToCovered(CGXCellRange& range);
  // Hooks the select and resize features ask (the stock ones allow).
  virtual BOOL ApproveSelectionChange(const CGXCellRange* pRange) {
    SelectionChanging(pRange);
    return TRUE;
  }
  // After every selection change; with header marking on, the row and column headers are redrawn.
  virtual void SelectionChanged(const CGXCellRange* pRange, BOOL bDrag, BOOL bKey);
  virtual BOOL ApproveCellSelect(ROWCOL nRow, ROWCOL nCol, UINT nFlags) { return (void)nRow, (void)nCol, (void)nFlags, TRUE; }
  // A drag of selected rows or columns starts only while neither Ctrl nor Shift is held.
  virtual BOOL CanDragRows(ROWCOL nTop, ROWCOL nBottom, UINT nFlags) {
    return (nFlags & (GX_MK_CONTROL | GX_MK_SHIFT)) == 0 && CanSelectDragRows(nTop, nBottom);
  }
  virtual BOOL CanDragCols(ROWCOL nLeft, ROWCOL nRight, UINT nFlags) {
    return (nFlags & (GX_MK_CONTROL | GX_MK_SHIFT)) == 0 && CanSelectDragCols(nLeft, nRight);
  }
  virtual BOOL CanDropRows(ROWCOL nTop, ROWCOL nBottom, ROWCOL nTarget) {
    return (void)nTop, (void)nBottom, (void)nTarget, TRUE;
  }
  virtual BOOL CanDropCols(ROWCOL nLeft, ROWCOL nRight, ROWCOL nTarget) {
    return (void)nLeft, (void)nRight, (void)nTarget, TRUE;
  }
  virtual BOOL CanResizeCol(ROWCOL nCol) { return (void)nCol, m_pUserResizeCellsImp != nullptr; }
  virtual BOOL CanResizeRow(ROWCOL nRow) { return (void)nRow, m_pUserResizeCellsImp != nullptr; }
  virtual BOOL ApproveTrackColWidth(ROWCOL nCol, int nWidth) { return ReturnTrueHook(nCol, nWidth); }
  virtual BOOL ApproveTrackRowHeight(ROWCOL nRow, int nHeight) { return ReturnTrueHook(nRow, nHeight); }
  virtual BOOL ApproveColWidth(ROWCOL nCol, int nWidth) { return ReturnTrueHook(nCol, nWidth); }
  virtual BOOL ApproveRowHeight(ROWCOL nRow, int nHeight) { return ReturnTrueHook(nRow, nHeight); }
  BOOL HasOwnRowHeight(ROWCOL nRow) const;
  BOOL HasOwnColWidth(ROWCOL nCol) const;
  GXUserTrackState m_userTrack;
  // --- switches the user features hold while they track: the scroll-bar lock, the drawing mode ---
  // The switch alone, without the layout that unlocking makes (a step that locks the bars for a
  // while puts the previous switch back this way). The previous switch.
  BOOL ExchangeScrollbarLock(BOOL bLock);
  // 1: the window paints through an off-screen bitmap (a boundary tracked live or in preview is
  // repainted without flicker); any other value: straight onto the window. The previous mode.
  int ExchangeDrawMode(int nMode);
  int GetDrawMode() const { return m_nDrawMode; }
  // The road from the mouse to the resize and the row-drag features: each hands its call on (0,
  // or nothing, without the feature). Kind 1 a row, 2 a column; a row drag takes its row (column
  // 0), a column drag its column (row 0).
  BOOL StartResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind);
  void MoveResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind, int nSize);
  BOOL EndResizeTrack(ROWCOL nRow, ROWCOL nCol, int nKind, int nSize);
  void CancelResizeTrack();
  BOOL StartDragRows(ROWCOL nRow, ROWCOL nCol);
  void ShowDragTarget(ROWCOL nTarget);
  BOOL DropDraggedRows(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget);
  void CancelDragRows();
  // Further say of a derived grid over resizing a line and over moving a dragged block.
  virtual BOOL CanResizeColEx(ROWCOL nCol) { return (void)nCol, TRUE; }
  virtual BOOL CanResizeRowEx(ROWCOL nRow) { return (void)nRow, TRUE; }
  virtual BOOL ApproveMoveRows(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) {
    return (void)nFirst, (void)nLast, (void)nTarget, TRUE;
  }
  virtual BOOL ApproveMoveCols(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) {
    return (void)nFirst, (void)nLast, (void)nTarget, TRUE;
  }

 protected:
  int m_nDrawMode = 0;

 private:
  CGXAbstractGridUserSelectRangeImp* m_pUserSelectRangeImp = nullptr;  // owned
  CGXAbstractGridUserResizeCellsImp* m_pUserResizeCellsImp = nullptr;  // owned
  CGXAbstractGridUserDragSelectRangeImp* m_pUserDragSelectRangeImp = nullptr;  // owned
  CGXAbstractGridExcelLikeFrameImp* m_pExcelLikeFrameImp = nullptr;    // owned
  CGXAbstractGridCoveredCellsImp* m_pCoveredCellsImp = nullptr;        // owned
  CGXAbstractGridMergeCellsImp* m_pMergeCellsImp = nullptr;            // owned
  CGXAbstractGridFloatCellsImp* m_pFloatCellsImp = nullptr;            // owned
  CGXAbstractGridOldDrawingImp* m_pOldDrawingImp = nullptr;            // owned

 public:
  // --- hooks and operations of the first half of the engine's order (GXGridCoreOps1.cpp) ----------
  // Each is its own operation, so that overriding one changes no other; a forwarder answers 0 (or
  // does nothing) without its feature.
  // Every device context the grid window paints or measures with passes here first (the window's
  // HDC; the print information while printing, else null). The printout scales itself, so the
  // engine leaves the context as it is: a derived grid may set a mapping of its own.
  virtual void PrepareDeviceContext(void* hDC, void* pPrintInfo) { (void)hDC, (void)pPrintInfo; }
  // Repaint after the row (column) count changed from nOldCount: an edit beyond the new count is
  // dropped, and the rows (columns) from the first changed one down are repainted.
  virtual void UpdateChangedRowCount(ROWCOL nOldCount, UINT flags, BOOL bHint = TRUE);
  virtual void UpdateChangedColCount(ROWCOL nOldCount, UINT flags, BOOL bHint = TRUE);
  void UpdateChangedLineCount(GXAxis a, ROWCOL nOldCount, UINT flags);
  // After the frozen and header counts changed from the old ones: the origin stays below the
  // frozen rows (columns) and the grid is drawn again.
  virtual void UpdateFrozenRows(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint = TRUE);
  virtual void UpdateFrozenCols(ROWCOL nOldFrozen, ROWCOL nOldHeader, UINT flags, BOOL bHint = TRUE);
  // The steps the sort feature takes back through the engine, for rows and for columns: 1 the sort
  // texts of one line, 2 the data moved into the new order, 3 the order handed to the cell store,
  // 4 the view brought up to date. SortBase puts the lines in key order; SortBaseEx is SortBase
  // with three words more, which it ignores.
  virtual void SortRowsHelper1(ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts);
  virtual BOOL SortRowsHelper2(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode);
  virtual BOOL SortRowsHelper3(const CGXCellRange& range, const CDWordArray& order);
  virtual void SortRowsHelper4(const CGXCellRange& range, UINT flags, BOOL bHint);
  virtual void SortColsHelper1(ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts);
  virtual BOOL SortColsHelper2(const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode);
  virtual BOOL SortColsHelper3(const CGXCellRange& range, const CDWordArray& order);
  virtual void SortColsHelper4(const CGXCellRange& range, UINT flags, BOOL bHint);
  virtual void SortBase(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines);
  virtual void SortBaseEx(const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines, LPARAM a, LPARAM b,
                          LPARAM c);
  // Dragging selected rows or columns, through the drag-selection feature: the start at the grab
  // point (a row drag takes its row, column 0; a column drag its column, row 0), the target shown
  // while the block first..last is moved over the grid, a drop in front of the target row (a row
  // drag) or column, and a cancel.
  virtual BOOL OnSelDragStart(ROWCOL nRow, ROWCOL nCol);
  virtual void OnSelDragMove(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol);
  virtual BOOL OnSelDragDrop(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol);
  virtual void OnSelDragCancel();
  // Whether selected rows (columns) may be dragged: only while neither Ctrl nor Shift is held.
  virtual BOOL CanSelectDragRows(ROWCOL nTop, ROWCOL nBottom) {
    return (void)nTop, (void)nBottom, !WndIsKeyDown(GX_VK_CONTROL) && !WndIsKeyDown(GX_VK_SHIFT);
  }
  virtual BOOL CanSelectDragCols(ROWCOL nLeft, ROWCOL nRight) {
    return (void)nLeft, (void)nRight, !WndIsKeyDown(GX_VK_CONTROL) && !WndIsKeyDown(GX_VK_SHIFT);
  }
  virtual BOOL CanSelectDragStart(ROWCOL nRow, ROWCOL nCol) { return (void)nRow, (void)nCol, TRUE; }
  virtual BOOL CanSelectDragMove(ROWCOL nRow, ROWCOL nCol) { return (void)nRow, (void)nCol, TRUE; }
  virtual BOOL CanSelectDragDrop(ROWCOL nRow, ROWCOL nCol) { return (void)nRow, (void)nCol, TRUE; }
  virtual BOOL CanSelectDragCancel(ROWCOL nRow, ROWCOL nCol) { return (void)nRow, (void)nCol, TRUE; }
  // The default row height (column width) in pixels, redrawn and recorded for undo; FALSE when
  // the store refuses it (a size below 1).
  virtual BOOL SetDefaultRowHeightEx(int nHeight, UINT flags, int nCmdMode);
  virtual BOOL SetDefaultColWidthEx(int nWidth, UINT flags, int nCmdMode);
  // A row (column) boundary dragged by the user, through the resize feature: the row or column
  // being resized (0 when none), the drag ended where it is, or cancelled (sizes back).
  virtual ROWCOL GetResizeTrackingState();
  virtual void EndResizeTracking();
  virtual void FinishResizeTracking();
  virtual void CancelResizeTracking();
  // The read-only switch changed through the engine: the current cell's control takes the new
  // state, and with bBroadcast the other views follow.
  virtual void ChangeReadOnly(BOOL bReadOnly);
  virtual void OnReadOnlyChanged(BOOL bOldReadOnly, BOOL bBroadcast);
  // The parameter object's option word (0 without one). The texts and status hooks that
  // application-wide objects would refresh: no such object exists in this program.
  virtual DWORD GetParamOptionWord() const { return m_pParam != nullptr ? m_pParam->m_nOptionWord : 0; }
  virtual void RefreshParamText(WPARAM nArg) { (void)nArg; }
  virtual void RefreshStatusHooks() {}
  // Widens the range over every covered area it meets (the covered-cells feature; unchanged
  // without it).
  virtual void WidenRangeByCoveredCells(CGXCellRange& range);
  // The Undo (Redo) menu entry: its text and whether it is enabled, through the undo factory;
  // without it the entry is disabled and the answer is FALSE.
  virtual BOOL HandCommand(GXMENUITEMSTATE* pItem);
  virtual BOOL HandCommandEx(GXMENUITEMSTATE* pItem);
  // Scrolling: rows (columns) scrolled by a count in a direction (what auto-scrolling asks); when
  // it scrolled and the update-hint feature is on, the other views are told. TRUE when it scrolled.
  // Hooks after the rows (columns) scrolled; the bars held still while locked (the previous lock
  // returned; unlocking brings them up to date).
  virtual BOOL ScrollRowsCols(int nDirection, ROWCOL nCount);
  BOOL ScrollGridAndNotify(int nDirection, ROWCOL nCount) { return ScrollRowsCols(nDirection, nCount); }
  virtual void OnRowsScrolled() {}
  virtual void OnColsScrolled() {}
  int LockScrollbars(int nLock);
  // The counts the scroll bars were last laid out for.
  ROWCOL m_nScrollBarRows = (ROWCOL)-1;
  ROWCOL m_nScrollBarCols = (ROWCOL)-1;
  // --- scrolling notices, hover and cursors, window hooks, recalculation, borders and fonts ---------
  // (GXGridCoreOps2.cpp)
  virtual BOOL ScrollByCells(int nDirection, ROWCOL nCount) { return ScrollGridAndNotify(nDirection, nCount); }
  // After the origin was set (not after a scroll of the window contents).
  virtual void OnLeftColChanged() {}
  virtual void OnTopRowChanged() {}
  // The bar's position and range in rows or columns (bar GX_SBVERT or GX_SBHORZ); the bar itself
  // holds them divided by the bar's factor, so that any number of rows fits its 16-bit range. A bar
  // whose mode is 0 is left alone. SetScrollPos answers the previous position; the range is set as
  // the bar's scroll information, with the thumb a page long on a proportional bar.
  virtual int SetScrollPos(int nBar, ROWCOL nPos, BOOL bRedraw);
  virtual void SetScrollRange(int nBar, int nMin, ROWCOL nMax, BOOL bRedraw);
  virtual ROWCOL GetScrollPos(int nBar) const;
  virtual void GetScrollRange(int nBar, ROWCOL& nMin, ROWCOL& nMax) const;
  // After an undo or redo: inside a transaction the cell is kept for the transaction's end; else,
  // with bSetCurrent, the cell becomes current, otherwise it is scrolled into view.
  virtual void MoveCurrentCellForCommand(ROWCOL nRow, ROWCOL nCol, BOOL bSetCurrent);
  virtual BOOL HandleLeftButtonDoubleClick(UINT nFlags, CPoint point);
  virtual void HideCurrentControl();
  virtual void MarkGridModified(ROWCOL nRow, ROWCOL nCol) {
    (void)nRow, (void)nCol;
    SetModified(TRUE);
  }
  // The cell under the mouse: the hover hook hears of every change.
  virtual void SetHoverCell(ROWCOL nRow, ROWCOL nCol);
  virtual void OnHoverCellChanged(ROWCOL nRow, ROWCOL nCol) { (void)nRow, (void)nCol; }
  ROWCOL GetHoverRow() const { return m_nHoverRow; }
  ROWCOL GetHoverCol() const { return m_nHoverCol; }
  // A cell's text stored through the control of its style (composed when none is given).
  virtual BOOL StoreTextViaControl(ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags = GX_INVALIDATE,
                                   const CGXStyle* pStyle = nullptr);
  // Dragging cells by the selection's edge: the fifth operation of the spare Z slot, which no
  // feature of this program fills, so FALSE.
  virtual BOOL StartDragCells(ROWCOL nRow, ROWCOL nCol) { return SpareZOperationE((LPARAM)nRow, (LPARAM)nCol) != 0; }
  BOOL m_bDragCells = FALSE;
  // Recalculation through the data object (a formula sheet); a plain data object answers FALSE.
  virtual BOOL IsCellValueChanged(ROWCOL nRow, ROWCOL nCol);
  virtual void SetCellValueChanged(ROWCOL nRow, ROWCOL nCol, BOOL bChanged);
  virtual void RecalcRange(const CGXCellRange& range);
  // Recalculates (everything with bForce) and redraws the cells whose values changed; FALSE for an
  // empty grid or when the recalculation reports an error (its text into pErrorText, else shown).
  virtual BOOL Recalc(BOOL bForce, CString* pErrorText = nullptr, BOOL bHint = TRUE);
  virtual void RecalcAll(BOOL bFlag);
  virtual void ResetRecalc();
  virtual BOOL GetRecalcError(CString& sText);
  BOOL m_bInUpdate = FALSE;   // RecalcRange marks nothing while set
  BOOL m_bChangedCellsMode = FALSE;
  // The inner rectangle of a cell inside its borders (and, with bGridLines, its grid line and 3-D
  // frame), and the opposite for a size.
  virtual void SubtractBorders(CRect& rectOut, const CRect& rect, const CGXStyle& style, BOOL bGridLines);
  virtual void AddBorders(CSize& sizeOut, int nWidth, int nHeight, const CGXStyle& style);
  // The rectangle moved inward by the properties' page margins.
  virtual void SubtractMargins(CRect& rect);
  // Asks the mark-edit-header feature whether a header cell is marked; 0 without it.
  virtual BOOL DrawHeaderMark(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol);
  // Selects the style's font (zoomed); with a previous style nothing is done (FALSE) when the style
  // has no font or both fonts are the same.
  virtual BOOL SelectStyleFont(CGXGridSurface& surface, const CGXStyle& style, const CGXStyle* pPrevious = nullptr);
  // The default character size from the measurer's font: the line height, and the average width
  // (half as wide again for a proportional font).
  virtual void CalcDefaultCharSize(CGXTextMeasurer& m, int& nWidth, int& nHeight);
  // Cursors: a library cursor id with the system cursor that stands in for it (0: the window's own);
  // UpdateCursor chooses by the hit code at a point unless an override id is set.
  virtual void SetGridCursor(UINT nId, UINT nSystemCursor);
  virtual void UpdateCursor(CPoint point);
  virtual void SetOverrideCursor(UINT nId);
  UINT GetOverrideCursor() const { return m_nOverrideCursor; }
  UINT m_nLastCursorId = 0, m_nLastSystemCursor = 0;  // what the last SetGridCursor set
  // WM_SETCURSOR: TRUE (the grid sets the cursor) for its own window's client area.
  virtual BOOL HandleSetCursor(BOOL bOwnWindow, UINT nHitCode, UINT nMessage);
  // WM_SHOWWINDOW: on hide the visible-cell cache is forgotten. TRUE.
  virtual BOOL HandleShowWindow(BOOL bShow, UINT nStatus);
  // WM_CTLCOLOR*: the current cell's control answers first; else the device context gets the current
  // cell's interior and text colours and the result is its interior's brush. Null without a current cell.
  virtual void* HandleCtlColor(void* hDC, void* hWnd, UINT nKind);
  // The window's side of HandleCtlColor: sets the colours and gives the brush (none without a window).
  virtual void* WndCtlColor(void* hDC, DWORD rgbBack, DWORD rgbText, const CGXInteriorFill& interior);
  DWORD m_rgbLastCtlBack = 0, m_rgbLastCtlText = 0;  // what the last WndCtlColor was given
  // WM_DESTROY: the find dialog goes with the grid window through its own plug-in, so FALSE.
  virtual BOOL CloseOwnedFindDialog() { return FALSE; }
  // WM_MOUSEACTIVATE: the current cell's control answers (FALSE without one).
  virtual BOOL HandleMouseActivate(void* hDesktop, UINT nHitCode, UINT nMessage, int& nResult);
  // WM_COMMAND: the current cell's control answers (FALSE without one).
  virtual BOOL ForwardCommandToControl(UINT_PTR wParam, LONG_PTR lParam);
  // A scroll bar that the grid shares with its parent; none in this program.
  virtual void* GetScrollBarCtrl(int nBar) const { return (void)nBar, nullptr; }
  // Before a message is translated; FALSE lets it go on.
  virtual BOOL PreTranslateGridMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam);
  // Every message before the window's own handling: TRUE when a plug-in took it (its result set).
  virtual BOOL RoutePluginMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam, LONG_PTR& nResult);
  virtual void ShowScrollBar(int nBar, BOOL bShow) { WndShowScrollBar(nBar, bShow); }
  // The key messages no binding takes: each hook answers FALSE, so the window's default runs.
  virtual BOOL HandleKeyUp(UINT nKey, UINT nRepeat, UINT nFlags) { return (void)nKey, (void)nRepeat, (void)nFlags, FALSE; }
  virtual BOOL HandleDeadChar(UINT nKey, UINT nRepeat, UINT nFlags) {
    return (void)nKey, (void)nRepeat, (void)nFlags, FALSE;
  }
  virtual BOOL HandleSysKeyUp(UINT nKey, UINT nRepeat, UINT nFlags) {
    return (void)nKey, (void)nRepeat, (void)nFlags, FALSE;
  }
  virtual BOOL HandleSysChar(UINT nKey, UINT nRepeat, UINT nFlags) { return (void)nKey, (void)nRepeat, (void)nFlags, FALSE; }
  virtual BOOL HandleSysDeadChar(UINT nKey, UINT nRepeat, UINT nFlags) {
    return (void)nKey, (void)nRepeat, (void)nFlags, FALSE;
  }

 private:
  ROWCOL m_nHoverRow = 0, m_nHoverCol = 0;
  UINT m_nOverrideCursor = 0;

 public:
  // --- the window, as the engine sees it ---------------------------------------------------------
  // Without a window the engine answers from its own record (client rectangle, scroll bars, focus, key
  // states, invalidations), which is how it is driven in tests.
  virtual void WndGetClientRect(CRect& rect) const { rect = m_rectHeadlessClient; }
  virtual BOOL WndIsVisible() const { return TRUE; }
  virtual void WndInvalidateRect(const CRect* pRect, BOOL bErase);
  virtual void WndUpdateWindow() {}
  virtual void WndScrollWindow(int dx, int dy, const CRect& rect);
  // Scrolls the grid's window contents, taking a drag fill's outline off first.
  void ScrollWindowContents(int dx, int dy, const CRect& rect);
  // 5 when the point lies on the selection frame of the cell's range (within 5 pixels of its edge),
  // 6 on the frame's fill handle (its bottom-right corner, with the drag fill on), else 0.
  virtual int HitTestSelectionFrame(ROWCOL nRow, ROWCOL nCol, CPoint point, const CRect& cell) const;
  // A bar's scroll information, in the bar's units: FALSE when the window has none to give or
  // take (the range is then set without a page).
  virtual BOOL WndGetScrollInfo(int nBar, GXSCROLLINFO& info) const;
  virtual BOOL WndSetScrollInfo(int nBar, const GXSCROLLINFO& info, BOOL bRedraw);
  virtual void WndSetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw);
  virtual void WndGetScrollRange(int nBar, int& nMin, int& nMax) const;
  virtual void WndSetScrollPos(int nBar, int nPos, BOOL bRedraw);
  virtual int WndGetScrollPos(int nBar) const { return m_headlessScroll[nBar == GX_SBVERT].nPos; }
  // Whether the grid window or a window inside it (a cell's edit window) has the keyboard focus.
  virtual BOOL WndHasFocus() const { return m_bHeadlessFocus; }
  // Whether the grid holds the focus as far as the engine knows (the current-cell frame follows it).
  BOOL HasGridFocus() const { return m_bHasFocus; }
  virtual void WndShowScrollBar(int nBar, BOOL bShow);
  virtual void WndSetFocus() { m_bHeadlessFocus = TRUE; }
  virtual void WndDrainKeyboardMessages() {}
  virtual int WndMessageBox(LPCTSTR pszText);
  // A question with OK and Cancel; TRUE for OK.
  virtual BOOL WndAskOkCancel(LPCTSTR pszText) {
    m_sLastMessageBox = pszText;
    return m_bHeadlessAnswerOk;
  }
  // Whether the key (GX_VK_SHIFT, GX_VK_CONTROL, GX_VK_MENU) is down now.
  virtual BOOL WndIsKeyDown(UINT nVirtKey) const;
  virtual BOOL WndSetTimer(UINT nId, UINT nMilliseconds) {
    (void)nId;
    (void)nMilliseconds;
    m_bHeadlessTimer = TRUE;
    return TRUE;
  }
  virtual void WndKillTimer(UINT nId) {
    (void)nId;
    m_bHeadlessTimer = FALSE;
  }
  virtual BOOL WndPostTimer(UINT nId) {
    (void)nId;
    return TRUE;
  }
  virtual void WndSetCapture(BOOL bCapture) { m_bHeadlessCapture = bCapture; }
  virtual BOOL WndHasCapture() const { return m_bHeadlessCapture; }
  // A measurer for the standard font outside a paint; null measures nothing (15 by 10 pixels).
  virtual CGXTextMeasurer* WndGetMeasurer(const CGXFont* pFont) {
    (void)pFont;
    return m_pMeasurer;
  }

  struct HeadlessScrollBar {
    int nMin = 0, nMax = 0, nPos = 0;
    UINT nPage = 0;
    BOOL bShown = TRUE;
  };
  CRect m_rectHeadlessClient{0, 0, 640, 480};
  HeadlessScrollBar m_headlessScroll[2];
  BOOL m_bHeadlessFocus = FALSE;
  BOOL m_bHeadlessCapture = FALSE;
  BOOL m_bHeadlessTimer = FALSE;
  UINT m_nHeadlessKeys = 0;  // GX_MK_SHIFT | GX_MK_CONTROL, and 0x10000 for Alt
  int m_nInvalidations = 0;
  CString m_sLastMessageBox;
  BOOL m_bHeadlessAnswerOk = TRUE;
  CGXTextMeasurer* m_pMeasurer = nullptr;  // not owned

 protected:
  CGXStyleComposer& Composer() const { return m_composer; }
  void ResetVisibleCache() const {
    m_nLastVisibleRow = (ROWCOL)-1;
    m_nLastVisibleCol = (ROWCOL)-1;
  }
  int StoredToPixels(LONG nStored, int nUnit) const;

  // The row or the column side of the engine, each through its own (virtual) row or column operation.
  ROWCOL AxisCount(GXAxis a) const { return a == gxRowAxis ? GetRowCount() : GetColCount(); }
  ROWCOL AxisFrozen(GXAxis a) const { return a == gxRowAxis ? GetFrozenRows() : GetFrozenCols(); }
  int AxisSize(GXAxis a, ROWCOL n) const { return a == gxRowAxis ? GetRowHeight(n) : GetColWidth(n); }
  ROWCOL AxisLine(GXAxis a, ROWCOL nIndex) const { return a == gxRowAxis ? GetRow(nIndex) : GetCol(nIndex); }
  ROWCOL& AxisOrigin(GXAxis a) { return a == gxRowAxis ? m_nTopRow : m_nLeftCol; }
  ROWCOL AxisOrigin(GXAxis a) const { return a == gxRowAxis ? m_nTopRow : m_nLeftCol; }
  ROWCOL& AxisCurrent(GXAxis a) { return a == gxRowAxis ? m_nCurrentRow : m_nCurrentCol; }
  int GridExtent(GXAxis a) const { return a == gxRowAxis ? GetGridRect().Height() : GetGridRect().Width(); }
  // The row and the column of the cell at line n of the axis and line nOther of the other axis.
  static ROWCOL AxisRow(GXAxis a, ROWCOL n, ROWCOL nOther) { return a == gxRowAxis ? n : nOther; }
  static ROWCOL AxisCol(GXAxis a, ROWCOL n, ROWCOL nOther) { return a == gxRowAxis ? nOther : n; }

  // The routines that the row and the column operations share.
  BOOL SetLineCount(GXAxis a, ROWCOL nLines, UINT flags);
  BOOL StoreLineCount(GXAxis a, ROWCOL nLines);
  BOOL StoreFrozenLines(GXAxis a, ROWCOL nFrozen, ROWCOL nHeader);
  BOOL SetFrozenLines(GXAxis a, ROWCOL nFrozen, ROWCOL nHeader, UINT flags, int nCmdMode);
  void SetOrigin(GXAxis a, ROWCOL nLine, UINT flags);
  ROWCOL IndexToLine(GXAxis a, ROWCOL nIndex) const;
  ROWCOL LineToVisibleIndex(GXAxis a, ROWCOL nLine) const;
  BOOL SetLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, int nSize, const LONG* pStored, UINT flags, int nCmdMode);
  BOOL SetDefaultLineSize(GXAxis a, int nSize, UINT flags, int nCmdMode);
  void NotifyLineSizesChanged(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags);
  void AfterLineSizesChanged(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags);
  LONG SumLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, LONG nLimit = 0) const;
  LONG SumClientLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const;
  int CalcClientLineFromPos(GXAxis a, int nPos, int* pStart) const;
  ROWCOL CalcLastLineFromRect(GXAxis a, const CRect& rect, BOOL* pPast = nullptr) const;
  ROWCOL GetLastVisibleLine(GXAxis a, BOOL* pPartial) const;
  ROWCOL CalcLastOrigin(GXAxis a) const;
  ROWCOL FirstLineOfPageEndingAt(GXAxis a, ROWCOL nLast, ROWCOL nFirst) const;
  BOOL ScrollToOrigin(GXAxis a, ROWCOL nLine);
  BOOL ScrollLinesBack(GXAxis a, ROWCOL nCount);
  BOOL ScrollLinesForward(GXAxis a, ROWCOL nCount);
  BOOL ScrollLineInView(GXAxis a, ROWCOL nLine);
  BOOL HandleScroll(GXAxis a, UINT nCode, UINT nPos);
  BOOL StoreInsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount);
  BOOL StoreRemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo);
  BOOL InsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags, int nCmdMode, const CGXRemovedCells* pSaved);
  BOOL RemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags, int nCmdMode);
  void UpdateInsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags);
  void UpdateRemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags);
  std::vector<int> VisibleLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo) const;
  // The old pixel sizes of the lines being resized or removed, from the change to its repaint (null
  // when the repaint comes from elsewhere, a hint of another view).
  const int* m_pOldLineSizes = nullptr;
  void SyncCurrentLine(GXAxis a);
  LONG PixelsToStored(int nPixels, int nUnit) const;
  void DrawCurrentCellFrame(CGXGridSurface& surface, const CRect& rectCell);
  BOOL LeaveCell(CGXControl* pOld, ROWCOL nOldRow, ROWCOL nOldCol);

  void* m_pGridWnd;
  void* m_pDocument;
  CGXGridParam* m_pParam = nullptr;
  BOOL m_bOwnParam = FALSE;
  BOOL m_bInitDone = FALSE;
  BOOL m_bModified = FALSE;
  CGXAbstractCommandFactory* m_pUndoImp = nullptr;
  BOOL m_bOwnUndoImp = FALSE;
  CGXAbstractGridFreezeMenuHelperImp* m_pFreezeMenuHelperImp = nullptr;  // owned
  // Files a reverse command made by an operation in nCmdMode (null: out of memory, nothing filed) and, for
  // undo and redo, brings the cell into view.
  void RecordCommand(CGXCommand* pCmd, int nCmdMode, ROWCOL nRow, ROWCOL nCol);
  mutable CGXStyleComposer m_composer;
  BOOL m_bGridRectSet = FALSE;
  CRect m_rectGrid;

  ROWCOL m_nTopRow = 1;
  ROWCOL m_nLeftCol = 1;
  mutable ROWCOL m_nLastVisibleRow = (ROWCOL)-1;
  mutable ROWCOL m_nLastVisibleCol = (ROWCOL)-1;
  int m_nDefaultCharHeight = 15;
  int m_nDefaultCharWidth = 10;
  int m_nZoom = 100;
  int m_nResizeZone = 8;
  BOOL m_bPrinting = FALSE;

  // Scrolling.
  int m_nVScrollMode = GX_SBAUTOMATIC;
  int m_nHScrollMode = GX_SBAUTOMATIC;
  ROWCOL m_nVScrollFactor = 1;
  ROWCOL m_nHScrollFactor = 1;
  BOOL m_bInUpdateScroll = FALSE;
  int m_nLockScroll = 0;
  BOOL m_bThumbTrack = TRUE;

  // Current cell.
  ROWCOL m_nCurrentRow = 0;
  ROWCOL m_nCurrentCol = 0;
  BOOL m_bActiveCell = FALSE;
  CGXControl* m_pCurrentControl = nullptr;  // one of m_controls
  CString m_sWarningText;
  BOOL m_bChangingCell = FALSE;  // a leave/validate step runs
  BOOL m_bFocusLost = FALSE;
  BOOL m_bCancelled = FALSE;
  BOOL m_bValidationFailed = FALSE;
  BOOL m_bHasFocus = FALSE;
  BOOL m_bKeepEdit = FALSE;
  BOOL m_bMoving = FALSE;
  std::map<UINT, CGXControl*> m_controls;   // owned, by control id
  CGXControl* m_pDefaultControl = nullptr;  // one of m_controls

  // Mouse.
  enum { mouseNone, mouseSelecting, mouseResizeCol, mouseResizeRow, mouseControl, mouseOtherButton, mouseFilling };
  int m_nMouseState = mouseNone;
  // The gesture of a middle or right button: its flags and state at the press, its start cell and the
  // cell of its last move.
  UINT m_nButtonFlags = 0;
  UINT m_nButtonState = 0;
  void StartButtonGesture(ROWCOL nRow, ROWCOL nCol, UINT nFlags);
  ROWCOL m_nStartRow = 0, m_nStartCol = 0;
  ROWCOL m_nLastMoveRow = 0, m_nLastMoveCol = 0;
  BOOL m_bMouseDragged = FALSE;
  BOOL m_bMouseExtra = FALSE;
  // Keys: a double-byte character's lead byte while its trail byte is awaited.
  BOOL m_bCharLeadPending = FALSE;
  BYTE m_nCharLeadByte = 0;
  BOOL BeginButtonDown(UINT nButton, UINT nFlags, CPoint point, int& nHit, ROWCOL& nRow, ROWCOL& nCol);
  BOOL BeginOtherButtonDown(UINT nButton, UINT nFlags, CPoint point);
  UINT ButtonHitState(UINT nKind, ROWCOL nRow, ROWCOL nCol) const;
  BOOL ButtonHitCell(UINT nButton, ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                     UINT nFlags, UINT nHitState);
  BOOL MoveOtherButton(UINT nFlags, CPoint point);
  BOOL EndButton(UINT nButton, UINT nFlags, CPoint point);
  BOOL OtherButtonHitCell(UINT nButton, ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point,
                          UINT nFlags, UINT nHitState);
  BOOL OtherButtonDoubleClick(UINT nButton, UINT nFlags, CPoint point);
  ROWCOL m_nAnchorRow = 0;
  ROWCOL m_nAnchorCol = 0;
  // A left press on a cell that its control did not take: released on the same cell, it is a click
  // that the cell's control hears (an edit cell puts its caret there); a second press on a current cell
  // that the control does not take starts editing.
  BOOL m_bClickPending = FALSE;
  BOOL m_bClickOnCurrent = FALSE;
  // Set while a double click that nobody took is pressed again: the editing such a press would start
  // on the current cell is the double click's, which starts editing only with its activation flag.
  BOOL m_bDoubleClickPress = FALSE;
  ROWCOL m_nClickRow = 0, m_nClickCol = 0;
  // TRUE when the release was the current cell's control's (the click hook then hears nothing).
  BOOL DeliverPendingClick(UINT nFlags, CPoint point);
  ROWCOL m_nResizeIndex = 0;
  CPoint m_ptLastMouse;
  BOOL m_bAutoScroll = FALSE;
  int m_nAutoScrollDirection = 0;
  int m_nAutoScrollSpeed = 1;
  int m_nResizeStart = 0;

  // Drawing.
  int m_nDrawDepth = 0;

  // Composed styles: the cache of the cells' styles, the free style objects (owned, at most
  // kStylePoolSize) and the current cell's styles of this paint (owned).
  std::map<std::pair<ROWCOL, ROWCOL>, CGXStyle*> m_styleCache;  // owned
  std::vector<CGXStyle*> m_recyclePool;
  std::vector<CGXStyle*> m_releaseList;
  ROWCOL m_nKeep[4] = {0, 0, 0, 0};
  CGXStyle* m_pCurrentCellStyle = nullptr;  // owned; made on the first lookup of a current cell
  void DeleteStyleObjects();

  // The value kind that SetStyleRange hands the data object with each cell.
  int m_nStoreValueKind = 0;

 public:
  // --- forwarders of selection, frame, spans, find and printing -----------------------------------
  // Each hands its call to its feature with this engine first; without the feature it answers 0
  // (null, or does nothing).
  // The corners of the selected range at pos, and a range added to (or taken from) the selection.
  virtual void SetSelectionRange(POSITION pos, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight);
  virtual BOOL ChangeRangeList(const CGXCellRange& range, BOOL bSelect);
  // Told before every selection change that the engine approves; nothing by default.
  virtual void SelectionChanging(const CGXCellRange* pRange) { (void)pRange; }
  // The selection frame: one side of it, the whole frame of a range, and the frame moved on.
  virtual void DrawExcelLikeFramePart(CGXGridSurface& surface, const CRect& rect, const CRect& clip,
                                      BOOL bTopVisible, BOOL bLeftVisible, int nHandleKind, BOOL bHandleOnly);
  void DrawExcelLikeFrame(CGXGridSurface& surface, const CGXCellRange& range, int nHandleKind, BOOL bHandleOnly);
  void UpdateExcelLikeFrame(CGXGridSurface* pSurface, BOOL bErase, const CGXCellRange& range);
  // The covered range that holds the cell (null: none), and the covered list's store and redraw.
  virtual CGXCellRange* GetCoveringRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range);
  virtual BOOL StoreCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, BOOL bSet);
  virtual void UpdateCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                                        BOOL bHint);
  // The area drawn as one cell that holds the cell: its covered range, else its merged cells (either
  // direction), else the cells its text floats over; null when it spans nothing.
  CGXCellRange* GetCoveredCellsRowCol(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range);
  // The parameter object's floating and merged modes (0 off) and the float store of the screen, or
  // of the printout while the engine prints.
  WORD GetFloatCellsMode() const { return m_pParam != nullptr ? m_pParam->m_nFloatCellsMode : 0; }
  WORD GetMergeCellsMode() const { return m_pParam != nullptr ? m_pParam->m_nMergeCellsMode : 0; }
  CObject* GetFloatCellsSpanData() const;
  // Floating cells: a range queued for evaluation, evaluated (the changed area added to pChanged),
  // looked up, redrawn with its floats, and widened by them.
  void RefreshFloatCells(const CGXCellRange& range, ROWCOL nMaxCol = (ROWCOL)-1);
  BOOL EvalFloatCellsInRange(const CGXCellRange& range, CGXCellRange* pChanged);
  CGXCellRange* GetFloatedCells(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range);
  void RedrawFloatedRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags, BOOL bHint);
  void ExpandRangeToFloated(CGXCellRange& range);
  // Merged cells: the same steps.
  void DelayMergeCells(const CGXCellRange& range, ROWCOL nMaxRow = (ROWCOL)-1, ROWCOL nMaxCol = (ROWCOL)-1);
  BOOL EvalMergeCells(const CGXCellRange& range, CGXCellRange* pChanged);
  void RedrawMergedRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags, BOOL bHint);
  void ExpandRangeToMerged(CGXCellRange& range);
  // The find dialog opened over the grid, and one request of it; a search that found nothing beeps.
  virtual void ShowFindReplaceDialog(BOOL bFindOnly);
  virtual void OnFindReplace(void* pDialog);
  virtual void OnTextNotFound(LPCTSTR pszFind);
  virtual void WndMessageBeep() { ++m_nHeadlessBeeps; }
  int m_nHeadlessBeeps = 0;
  // Printing, page by page, through the print feature.
  virtual BOOL PaginateGrid(const CRect& rectPage, BOOL bSelection, GXPrintPages& pages);
  virtual BOOL PrintGridPage(CGXGridSurface& surface, const CRect& rectPage, DWORD nPage, GXPrintPages& pages);
  virtual void EndGridPrinting(GXPrintPages& pages);

  // --- hidden rows and columns, moving rows and columns (GXGridEngineFeatureImps.h) ----------------
  // The feature objects work on the engine's line sizes, repaint state and undo recording.
  friend class CGXGridHideCellsImp;
  friend class CGXGridMoveRowsColsImp;
  void AttachHideCellsImp();
  void SetHideCellsImp(CGXAbstractGridHideCellsImp* pImp);
  CGXAbstractGridHideCellsImp* GetHideCellsImp() const { return m_pHideCellsImp; }
  void AttachMoveRowsColsImp();
  void SetMoveRowsColsImp(CGXAbstractGridMoveRowsColsImp* pImp);
  CGXAbstractGridMoveRowsColsImp* GetMoveRowsColsImp() const { return m_pMoveRowsColsImp; }
  // Records a row (column) as hidden or shown.
  virtual BOOL StoreHideRow(ROWCOL nRow, BOOL bHide);
  virtual BOOL StoreHideCol(ROWCOL nCol, BOOL bHide);
  // The size calculation of the text-like cell controls.
  // The features of the feature library, each attached once (an attached one is kept). The engine
  // declares them; the feature library, which owns the features, defines them, so a program that
  // attaches one links that library.
  void AttachSortImp();
  void AttachFindReplaceImp();
  void AttachResizeToFitImp();
  void AttachPrintImp();
  void AttachUpdateHintImp();
  void AttachCutPasteImp();
  void AttachTextDataExchangeImp();
  void AttachStyleDataExchangeImp();
  void AttachDirectCopyMoveCellsImp();
  void AttachClearCellsImp();
  void AttachExcelLikeFillImp();
  void AttachCoveredCellsImp();
  void AttachUserSelectRangeImp();
  void AttachExcelLikeFrameImp();
  void AttachFloatCellsImp();
  void AttachMergeCellsImp();
  void AttachUserDragSelectRangeImp();
  void AttachUserResizeCellsImp();
  void AttachOldDrawingImp();
  void AttachCalcSizeImp();
  void SetCalcSizeImp(CGXAbstractCalcSizeImp* pImp);
  CGXAbstractCalcSizeImp* GetCalcSizeImp() const { return m_pCalcSizeImp; }
  // The drawing hook of spanned cells.
  void AttachDrawSpannedCellsImp();
  void SetDrawSpannedCellsImp(CGXAbstractDrawSpannedCellsImp* pImp);
  CGXAbstractDrawSpannedCellsImp* GetDrawSpannedCellsImp() const { return m_pDrawSpannedCellsImp; }

 private:
  CGXAbstractGridHideCellsImp* m_pHideCellsImp = nullptr;        // owned
  CGXAbstractGridMoveRowsColsImp* m_pMoveRowsColsImp = nullptr;  // owned
  CGXAbstractCalcSizeImp* m_pCalcSizeImp = nullptr;              // owned
  CGXAbstractDrawSpannedCellsImp* m_pDrawSpannedCellsImp = nullptr;  // owned
};

#endif  // GRID_CORE_GXGRIDCORE_H
