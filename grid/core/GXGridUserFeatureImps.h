// The feature objects behind what a user does to a grid's layout with the mouse and what spans
// cells: selecting, resizing rows and columns, the selection frame, covered and merged cells and
// floating cells. The engine keeps one pointer for each (null: the feature is absent and
// the engine does what it does without it) and the tracking state the features share, since the
// feature objects themselves hold nothing.
// Not for: what the features do (grid/features).
#ifndef GRID_CORE_GXGRIDUSERFEATUREIMPS_H
#define GRID_CORE_GXGRIDUSERFEATUREIMPS_H

#include "GXCellRange.h"
#include "GXFeatures.h"

#include <vector>

class CGXControl;
class CGXGridCore;
class CGXGridSurface;
class CGXStyle;

// The tracking state of the mouse features, kept in the engine.
struct GXUserTrackState {
  // Selecting: the range being built, its anchor and the moving corner last reached.
  POSITION posSelRange = nullptr;
  ROWCOL nAnchorRow = 0, nAnchorCol = 0;
  ROWCOL nLastRow = 0, nLastCol = 0;
  // Bit 2: a mouse selection is in progress; bit 0x80: the click keeps a single cell selected.
  WORD nMouseTrackFlags = 0;
  // Resizing: kind 1 a row, 2 a column.
  BOOL bResizeActive = FALSE;
  int nResizeKind = 0;
  ROWCOL nResizeRow = 0, nResizeCol = 0;
  BOOL bResizeMoved = FALSE;
  BOOL bResizeLive = FALSE;
  BOOL bResizePreview = FALSE;
  BOOL bResizeInvert = FALSE;
  BOOL bResizeUseLineWnd = FALSE;
  BOOL bResizeRepaintCell = FALSE;
  int nResizeOldSize = 0;
  BOOL bResizeHadOwnSize = FALSE;
  BOOL bResizeWasHidden = FALSE;
  // The fixed edge (top of the row, left of the column), the boundary where the drag began and
  // where it is drawn now, as coordinates along the resized axis.
  int nResizeFixedEdge = 0;
  int nResizeStartLine = 0;
  int nResizeLine = 0;
  // The selection frame.
  CGXCellRange frameRange;
  BOOL bFrameShown = FALSE;
  int nFrameHandleKind = 0;
  BOOL bFrameSuppressed = FALSE;
  // The handle of a shown frame is taken off (a handle at another corner than the bottom-right).
  BOOL bFrameHandleHidden = FALSE;
  // Dragging selected whole rows (kind 2) or columns (kind 1) by their headers: the block and
  // the target line last shown.
  BOOL bDragMoveActive = FALSE;
  int nDragMoveKind = 0;
  ROWCOL nDragFirst = 0, nDragLast = 0, nDragTarget = 0;
  // The cursor of the drag: 20194 a drop is allowed at the target, 20208 it is not (0: no drag).
  UINT nDragCursor = 0;
  // While set, the merged and floating cells' evaluation holds back (a drag is under way).
  BOOL bHoldBack = FALSE;
};

class CGXAbstractGridUserSelectRangeImp {
 public:
  virtual ~CGXAbstractGridUserSelectRangeImp() = default;
  virtual BOOL KeyMove(CGXGridCore* pGrid, int nDirection, ROWCOL nCount, BOOL bExtend) = 0;
  virtual BOOL ButtonDown(CGXGridCore* pGrid, UINT nFlags, CPoint point, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL MouseMove(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol) = 0;
  virtual BOOL ButtonUp(CGXGridCore* pGrid) = 0;
  virtual BOOL SelectRange(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect, BOOL bRepaint) = 0;
  virtual BOOL ChangeRangeList(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect) = 0;
  // Repaints the cells whose selected state differs between the old list and the selection now
  // (bUpdate: painted at once).
  virtual void DrawSelectionChange(CGXGridCore* pGrid, const CGXCellRange& range, const CGXRangeList& oldList,
                                   BOOL bUpdate) = 0;
  virtual void SetRangeCorners(CGXGridCore* pGrid, POSITION pos, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                               ROWCOL nRight) = 0;
  // Repaints the visible part of the union of a range's old and new extents.
  virtual void DrawRangeChange(CGXGridCore* pGrid, const CGXCellRange& oldRange, const CGXCellRange& newRange) = 0;
  // Repaints every selected cell on the window; with bHint the other views follow.
  virtual void DrawAllSelected(CGXGridCore* pGrid, BOOL bHint) = 0;
  virtual BOOL CtrlClickHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) = 0;
};

class CGXAbstractGridUserDragSelectRangeImp {
 public:
  virtual ~CGXAbstractGridUserDragSelectRangeImp() = default;
  // TRUE when the click on a header starts dragging the selected rows or columns there.
  virtual BOOL ButtonDown(CGXGridCore* pGrid, UINT nFlags, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL MouseMove(CGXGridCore* pGrid, CPoint point) = 0;
  virtual BOOL ButtonUp(CGXGridCore* pGrid, CPoint point) = 0;
  // Starts dragging the selected whole rows (nRow not 0) or columns that hold the grab point.
  virtual BOOL StartDrag(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
    return (void)pGrid, (void)nRow, (void)nCol, FALSE;
  }
  // Shows where a drop of the block first..last would land: the drag line on the edge in front
  // of the target row (a row drag) or column.
  virtual void ShowDropTarget(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow,
                              ROWCOL nTargetCol) {
    (void)pGrid, (void)nFirst, (void)nLast, (void)nTargetRow, (void)nTargetCol;
  }
  // Moves the block first..last in front of the target line (count + 1: behind the last).
  virtual BOOL Drop(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) = 0;
  virtual void CancelDrag(CGXGridCore* pGrid) = 0;
};

class CGXAbstractGridUserResizeCellsImp {
 public:
  virtual ~CGXAbstractGridUserResizeCellsImp() = default;
  virtual BOOL TrackMove(CGXGridCore* pGrid, CPoint point) = 0;
  virtual BOOL ButtonDown(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL ButtonUp(CGXGridCore* pGrid, CPoint point) = 0;
  virtual BOOL DoubleClick(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL StartResize(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nKind) = 0;
  virtual void MoveResize(CGXGridCore* pGrid, int nSize) = 0;
  virtual void CancelResize(CGXGridCore* pGrid) = 0;
  virtual BOOL EndResize(CGXGridCore* pGrid, int nSize) = 0;
};

class CGXAbstractGridExcelLikeFrameImp {
 public:
  virtual ~CGXAbstractGridExcelLikeFrameImp() = default;
  virtual void DrawFramePart(CGXGridCore* pGrid, CGXGridSurface& surface, const CRect& rect, const CRect& clip,
                             BOOL bTopVisible, BOOL bLeftVisible, int nHandleKind, BOOL bHandleOnly) = 0;
  virtual void DrawFrame(CGXGridCore* pGrid, CGXGridSurface& surface, const CGXCellRange& range, int nHandleKind,
                         BOOL bHandleOnly) = 0;
  // Moves the frame to a new range (an invalid one takes it away), drawing through the surface
  // when one is given.
  virtual void UpdateFrame(CGXGridCore* pGrid, CGXGridSurface* pSurface, BOOL bErase, const CGXCellRange& range) = 0;
  // Takes the shown frame's handle off the screen, or puts it back.
  virtual void HideFrame(CGXGridCore* pGrid) = 0;
  // Switches the frame off (TRUE) or on; with bHint the other views follow. The previous state.
  virtual BOOL ShowFrame(CGXGridCore* pGrid, BOOL bOff, BOOL bHint) = 0;
};

// Takes the selection frame off the screen for the time of an operation that moves or removes
// cells under it (a frame drawn over cells that change would be inverted away in the wrong place)
// and puts the previous switch back, with the frame redrawn and the other views told, on every way
// out.
class ExcelLikeFrameGuard {
 public:
  explicit ExcelLikeFrameGuard(CGXGridCore* pGrid);
  ~ExcelLikeFrameGuard();
  ExcelLikeFrameGuard(const ExcelLikeFrameGuard&) = delete;
  ExcelLikeFrameGuard& operator=(const ExcelLikeFrameGuard&) = delete;

 private:
  CGXGridCore* m_pGrid;  // not owned
  BOOL m_bSaved;
};

class CGXAbstractGridCoveredCellsImp {
 public:
  virtual ~CGXAbstractGridCoveredCellsImp() = default;
  virtual BOOL SetCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                     UINT flags, int nCmdMode) = 0;
  virtual CGXCellRange* GetCoveredRange(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) = 0;
  virtual BOOL StoreCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                       BOOL bSet) = 0;
  // With bHint the other views of the parameter object follow.
  virtual void UpdateCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                        UINT flags, BOOL bHint) = 0;
  virtual BOOL ExpandRangeToCovered(CGXGridCore* pGrid, CGXCellRange& range) = 0;
  virtual BOOL AdjustForRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged, BOOL bSkip) = 0;
  virtual BOOL AdjustForRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged, BOOL bSkip) = 0;
};

// The application-wide maker of the covered-cell pool that the parameter object keeps beside its
// list of covered ranges.
class CGXAbstractCoveredCellPoolImp : public CGXAbstractFeature {
 public:
  virtual CObject* CreatePool() = 0;
  virtual void RefillPool(CObject* pPool, const CGXRangeList& list) = 0;
};

class CGXAbstractGridMergeCellsImp {
 public:
  virtual ~CGXAbstractGridMergeCellsImp() = default;
  virtual void SetMergeCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) = 0;
  virtual void DelayMergeCells(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nMaxRow, ROWCOL nMaxCol) = 0;
  // Works out the merged spans of an area; the area of every span changed is added to pChanged
  // (when given) for the caller to redraw.
  virtual BOOL EvalMergeCells(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) = 0;
  // Direction -1 either, 0 along a row, 1 down a column.
  virtual CGXCellRange* GetMergedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range,
                                       int nDirection) = 0;
  // Stores a span of one direction from (row, col) to (toRow, toCol) (a single cell takes the
  // span there away), works the floating cells of the old and new span out again and redraws
  // them. TRUE when the span changed.
  virtual BOOL SpanMergedCells(CGXGridCore* pGrid, int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow,
                               ROWCOL nToCol, UINT flags) {
    return (void)pGrid, (void)nDirection, (void)nRow, (void)nCol, (void)nToRow, (void)nToCol, (void)flags, FALSE;
  }
  // Redraws a range widened by the merged area of its top-left cell; with bHint the other views
  // follow.
  virtual void RedrawMergedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                 UINT flags, BOOL bHint) = 0;
  // Widens the range by every merged area that meets it, as it grows.
  virtual void ExpandRangeToMerged(CGXGridCore* pGrid, CGXCellRange& range) = 0;
  // Whether a cell may merge in a direction (0 along a row, 1 down a column), and whether two
  // neighbours' styles merge.
  virtual BOOL CanMergeCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) {
    return (void)pGrid, (void)nRow, (void)nCol, (void)style, (void)nDirection, FALSE;
  }
  virtual BOOL CanMergeStyles(const CGXStyle& first, const CGXStyle& second) {
    return (void)first, (void)second, FALSE;
  }
};

class CGXAbstractGridFloatCellsImp {
 public:
  virtual ~CGXAbstractGridFloatCellsImp() = default;
  virtual void SetFloatCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) = 0;
  virtual void DelayFloatCells(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nMaxCol) = 0;
  // As the merged cells' evaluation: the area of every float changed is added to pChanged.
  virtual BOOL EvalFloatCells(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) = 0;
  virtual CGXCellRange* GetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) = 0;
  // Stores the floated area from (row, col) to (toRow, toCol) (a single cell takes the float
  // there away) and redraws the old and the new area. TRUE when it changed.
  virtual BOOL SetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol,
                               UINT flags) {
    return (void)pGrid, (void)nRow, (void)nCol, (void)nToRow, (void)nToCol, (void)flags, FALSE;
  }
  // As the merged cells' redraw, widened by the floated area of the top-left cell.
  virtual void RedrawFloatedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                  UINT flags, BOOL bHint) = 0;
  virtual void ExpandRangeToFloated(CGXGridCore* pGrid, CGXCellRange& range) = 0;
  // Whether a cell may float (direction 0: as the source; any other: as a cell floated over).
  virtual BOOL CanFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, int nDirection) {
    return (void)pGrid, (void)nRow, (void)nCol, (void)style, (void)nDirection, FALSE;
  }
};

// A block of visible cells the engine is about to paint, prepared for the cell-by-cell drawing:
// its rows and columns, each cell's composed style (not owned; the engine's style cache holds
// them) and flag word.
struct GXDrawingContext {
  // The cell flag word.
  enum : WORD {
    cellSelected = 0x10,    // inverted by the second pass
    cellInterior = 0x20,    // has another interior than the standard style's
    cellSpanned = 0x40,     // part of a covered, merged or floated area: drawn over its whole area
    cellCovered = 0x80,     // with cellSpanned: the area is a covered range
    cellSpanFollower = 0x100,  // with cellSpanned: not the span's first cell in the block; draws nothing
    cellNoVertLine = 0x400,  // the line at its right is left out
    cellNoHorzLine = 0x800   // the line at its bottom is left out
  };
  ROWCOL nRows = 0, nCols = 0;
  int nLeft = 0, nTop = 0;
  // The cell being drawn.
  CRect rectCell;
  std::vector<int> heights, widths;
  std::vector<ROWCOL> rows, cols;
  std::vector<const CGXStyle*> styles;  // row-major
  std::vector<WORD> cellFlags;          // row-major
  CGXControl* pCurrentControl = nullptr;  // not owned
  CRect rectCurrentControl;
  // The block's clip rectangle.
  CRect rectClip;
  // The selected cells are inverted in a second pass.
  BOOL bSecondPass = FALSE;
  CGXGridSurface* pSurface = nullptr;  // not owned

  size_t Cell(ROWCOL i, ROWCOL j) const { return (size_t)i * nCols + j; }
};

// Draws a prepared block cell by cell, a clip rectangle per row; FALSE when it declines (the
// engine then paints as it always does).
class CGXAbstractGridOldDrawingImp {
 public:
  virtual ~CGXAbstractGridOldDrawingImp() = default;
  virtual BOOL DrawCellsOldStyle(CGXGridCore* pGrid, CGXGridSurface& surface, GXDrawingContext& context) = 0;
  // Prepares the lines of the block and paints the area beyond the last row and column.
  virtual void DrawGridLinesOldStyle(CGXGridCore* pGrid, GXDrawingContext& context) = 0;
};

#endif  // GRID_CORE_GXGRIDUSERFEATUREIMPS_H
