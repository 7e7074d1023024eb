// The per-grid feature objects that the engine hands its updates and hints to: the optimised
// repaint after rows or columns change, the marks of the current cell's headers, the update hints
// to the other views of the same parameter object, range names, moving a selection by
// dragging it, and two spare slots. The engine keeps one pointer for each; a
// null pointer means the feature is absent, and the engine's forwarder then answers 0 (or does
// nothing, or redraws everything where a repaint was asked for).
// Not for: what the features of the feature library do (grid/features), or the engine's own
// fallbacks.
#ifndef GRID_CORE_GXGRIDENGINEFEATUREIMPS_H
#define GRID_CORE_GXGRIDENGINEFEATUREIMPS_H

#include "GXCellRange.h"

class CGXGridCore;
class CGXControl;
class CGXStyle;
class CGXTextMeasurer;
struct GXDrawingContext;

// Repaints after inserted, removed or resized rows and columns by scrolling the part of the window
// that did not change. The old sizes are pixels (null: not known).
class CGXAbstractGridOptimizedUpdateImp {
 public:
  virtual ~CGXAbstractGridOptimizedUpdateImp() = default;
  virtual void UpdateInsertedRows(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCount, UINT flags) = 0;
  virtual void UpdateInsertedCols(CGXGridCore* pGrid, ROWCOL nCol, ROWCOL nCount, UINT flags) = 0;
  virtual void UpdateRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights,
                                 UINT flags) = 0;
  virtual void UpdateRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths,
                                 UINT flags) = 0;
  virtual void UpdateChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldHeights,
                                       UINT flags) = 0;
  virtual void UpdateChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, const int* pOldWidths,
                                      UINT flags) = 0;
};

// The row and column headers of the current cell drawn marked. Which: 0 both, 1 the column header,
// 2 the row header.
class CGXAbstractGridMarkEditHeaderImp {
 public:
  virtual ~CGXAbstractGridMarkEditHeaderImp() = default;
  virtual void InvalidateHeaderMarks(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nWhich, UINT flags) = 0;
  virtual BOOL IsHeaderCellMarked(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, int nUnused) = 0;
};

// The hints the engine sends to the other views after a change it made (the update-hint switch on).
class CGXAbstractGridUpdateHintImp {
 public:
  virtual ~CGXAbstractGridUpdateHintImp() = default;
  virtual BOOL HintRedrawAll(CGXGridCore* pGrid, UINT flags) = 0;
  virtual BOOL HintRedrawRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                               UINT flags) = 0;
  virtual BOOL HintChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) = 0;
  virtual BOOL HintChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) = 0;
  virtual BOOL HintInsertedRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) = 0;
  virtual BOOL HintInsertedCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) = 0;
  virtual BOOL HintRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) = 0;
  virtual BOOL HintRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) = 0;
  virtual BOOL HintMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) = 0;
  virtual BOOL HintMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) = 0;
  virtual BOOL HintUpdateStyleRange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) = 0;
  virtual BOOL HintUpdateProperties(CGXGridCore* pGrid, UINT flags) = 0;
  virtual BOOL HintUpdateStylesMap(CGXGridCore* pGrid, UINT flags) = 0;
  virtual BOOL HintUpdateBaseStyle(CGXGridCore* pGrid, WORD nId, UINT flags) = 0;
  // The general hint: a hint object handed through unchanged.
  virtual BOOL SendHint(CGXGridCore* pGrid, CObject* pHint) = 0;
  // State the parameter object holds for every view (frozen lines, zoom, read-only, the
  // selection): the other views only bring their windows up to it. Not told by default.
  virtual BOOL HintFrozenRows(CGXGridCore*, ROWCOL, ROWCOL, UINT) { return FALSE; }
  virtual BOOL HintFrozenCols(CGXGridCore*, ROWCOL, ROWCOL, UINT) { return FALSE; }
  virtual BOOL HintUpdateZoom(CGXGridCore*, int, UINT) { return FALSE; }
  virtual BOOL HintUpdateReadOnly(CGXGridCore*, BOOL) { return FALSE; }
  virtual BOOL HintDrawSelectionChange(CGXGridCore*, const CGXCellRange&, UINT) { return FALSE; }
  // The current cell's pending edit stored (or dropped) in every view: FALSE when another view
  // could not store its own.
  virtual BOOL HintStoreCurrentCell(CGXGridCore*, BOOL, UINT) { return TRUE; }
  // The current cell moved, for views that keep the current cell with the parameter object.
  virtual BOOL HintSetCurrentCell(CGXGridCore*, ROWCOL, ROWCOL, UINT) { return FALSE; }
  // The zoom stored, before its repaint follows.
  virtual BOOL HintStoreZoom(CGXGridCore*, int) { return FALSE; }
  // The grid scrolled by whole rows or columns (direction as the engine's scroll operation).
  virtual BOOL HintScrollGrid(CGXGridCore*, int, ROWCOL) { return FALSE; }
};

// Names for ranges. The object is what the name carried besides its range (owned by the callee).
class CGXAbstractGridRangeNameImp {
 public:
  virtual ~CGXAbstractGridRangeNameImp() = default;
  virtual BOOL SetRangeName(CGXGridCore* pGrid, LPCTSTR pszName, const CGXCellRange& range, CObject* pObject,
                            UINT flags, int nCmdMode) = 0;
  virtual BOOL RangeNameOperation(CGXGridCore* pGrid, LPCTSTR pszName, CGXCellRange* pRange) = 0;
  virtual BOOL DeleteRangeName(CGXGridCore* pGrid, LPCTSTR pszName, UINT flags, int nCmdMode) = 0;
};

// Two feature slots that no class of this library fills, so that their forwarders always answer
// 0; a program's own grid may plug operations in here. Y is asked before a scroll moves the top
// row or left column (with 0, 0, 1, 0 for its last operation); Z's table has six operations of
// which the engine reaches the last two.
class CGXAbstractGridSpareYImp {
 public:
  virtual ~CGXAbstractGridSpareYImp() = default;
  virtual LONG_PTR OperationA(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c) = 0;
  virtual LONG_PTR OperationB(CGXGridCore* pGrid, LPARAM a) = 0;
  virtual LONG_PTR OperationC(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c) = 0;
  virtual LONG_PTR OperationD(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d) = 0;
  virtual LONG_PTR OperationE(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d) = 0;
  virtual LONG_PTR OperationF(CGXGridCore* pGrid) = 0;
  virtual LONG_PTR OperationG(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d) = 0;
  virtual LONG_PTR OperationH(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d, LPARAM e) = 0;
  virtual LONG_PTR OperationI(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c) = 0;
  virtual LONG_PTR OperationJ(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d) = 0;
};

class CGXAbstractGridSpareZImp {
 public:
  virtual ~CGXAbstractGridSpareZImp() = default;
  virtual LONG_PTR OperationE(CGXGridCore* pGrid, LPARAM a, LPARAM b) = 0;
  virtual LONG_PTR OperationF(CGXGridCore* pGrid, LPARAM a, LPARAM b, LPARAM c, LPARAM d) = 0;
};

// Moves a block of rows (columns) first..last so that its first line lands at dest, as one undoable
// step: the stored data, then the view. The store step with bForce goes on when the cell store
// refuses; the update step with bHint tells the other views.
class CGXAbstractGridMoveRowsColsImp {
 public:
  virtual ~CGXAbstractGridMoveRowsColsImp() = default;
  virtual BOOL StoreMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) = 0;
  virtual void UpdateMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                              BOOL bHint) = 0;
  virtual BOOL StoreMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) = 0;
  virtual void UpdateMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags,
                              BOOL bHint) = 0;
  virtual BOOL MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) = 0;
  virtual BOOL MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) = 0;
};

// Which rows and columns are hidden (marks in the parameter object, so that grids sharing it share
// them): hiding and showing with undo, and the marks kept in step with inserted, removed and moved
// lines.
class CGXAbstractGridHideCellsImp {
 public:
  virtual ~CGXAbstractGridHideCellsImp() = default;
  virtual void RemoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) = 0;
  virtual void RemoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) = 0;
  virtual void InsertRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) = 0;
  virtual void InsertCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) = 0;
  virtual void MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) = 0;
  virtual void MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) = 0;
  // With pHidden each line gets its own flag instead of bHide.
  virtual BOOL HideRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags,
                        int nCmdMode) = 0;
  virtual BOOL IsRowHidden(CGXGridCore* pGrid, ROWCOL nRow) = 0;
  virtual BOOL StoreHideRow(CGXGridCore* pGrid, ROWCOL nRow, BOOL bHide) = 0;
  virtual BOOL HideCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags,
                        int nCmdMode) = 0;
  virtual BOOL IsColHidden(CGXGridCore* pGrid, ROWCOL nCol) = 0;
  virtual BOOL StoreHideCol(CGXGridCore* pGrid, ROWCOL nCol, BOOL bHide) = 0;
};

// How wide (bVertical 0, at the cell's present height) or how high (at its present width) a cell
// must be to show its content, margins included; the text-like cell controls hand their measuring
// to it, and without it they need nothing.
class CGXAbstractCalcSizeImp {
 public:
  virtual ~CGXAbstractCalcSizeImp() = default;
  virtual CSize CalcSize(CGXControl* pControl, CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                         const CGXStyle* pStandard, BOOL bVertical) = 0;
};

// The drawing hook of cells that span others (covered, merged and floating cells) in a block
// prepared for the cell-by-cell drawing: the cells of a span marked from its first visible cell
// (TRUE when that cell starts a span), a span drawn as one cell over its whole area (TRUE when the
// hook drew, or left out, the cell), and the spans of a range worked out anew before a redraw, pane
// by pane (frozen rows and columns, top row and left column, last row and column; the changed
// area added to pChanged; TRUE when any span changed).
class CGXAbstractDrawSpannedCellsImp {
 public:
  virtual ~CGXAbstractDrawSpannedCellsImp() = default;
  virtual BOOL MarkSpannedCells(CGXGridCore* pGrid, GXDrawingContext& context, ROWCOL i, ROWCOL j) = 0;
  virtual BOOL DrawSpannedCell(CGXGridCore* pGrid, GXDrawingContext& context, ROWCOL i, ROWCOL j) = 0;
  virtual BOOL EvalSpansForRedraw(CGXGridCore* pGrid, const CGXCellRange& range, ROWCOL nFrozenRows,
                                  ROWCOL nFrozenCols, ROWCOL nTopRow, ROWCOL nLeftCol, ROWCOL nLastRow,
                                  ROWCOL nLastCol, CGXCellRange* pChanged) = 0;
};

#endif  // GRID_CORE_GXGRIDENGINEFEATUREIMPS_H
