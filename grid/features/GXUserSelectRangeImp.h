// Selecting by the user: clicks, Shift and Ctrl clicks, drags over cells and headers and keyboard
// moves turned into the parameter object's list of selected ranges, with the parameter's
// permission bits and list modes, and deselecting part of a selected block.
// Not for: moving the current cell (the engine) or drawing the inverted cells (the engine draws
// the list).
#ifndef GRID_FEATURES_GXUSERSELECTRANGEIMP_H
#define GRID_FEATURES_GXUSERSELECTRANGEIMP_H

#include "GXGridCore.h"

// The selection-permission bits of the parameter object.
enum : WORD {
  GX_SELROW = 0x01,
  GX_SELCOL = 0x02,
  GX_SELTABLE = 0x04,
  GX_SELCELL = 0x08,
  GX_SELMULTIPLE = 0x10,
  GX_SELSHIFT = 0x20,
  GX_SELKEYBOARD = 0x40
};

// The special modes: a list box of single rows, or of several.
enum : WORD { GX_MODELBOX_SS = 0x01, GX_MODELBOX_MS = 0x02 };

// The mouse-selection bits of the engine's tracking flags.
enum : WORD { GX_TRACK_SELECTING = 0x02, GX_TRACK_KEEPCELL = 0x80 };

class CGXGridUserSelectRangeImp : public CGXAbstractGridUserSelectRangeImp {
 public:
  BOOL KeyMove(CGXGridCore* pGrid, int nDirection, ROWCOL nCount, BOOL bExtend) override;
  BOOL ButtonDown(CGXGridCore* pGrid, UINT nFlags, CPoint point, ROWCOL nRow, ROWCOL nCol) override;
  BOOL MouseMove(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol) override;
  BOOL ButtonUp(CGXGridCore* pGrid) override;
  BOOL SelectRange(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect, BOOL bRepaint) override;
  // Selecting appends a copy; deselecting replaces every selected range it meets by the parts of
  // that range above, below, left and right of the meeting (these may overlap at the corners).
  BOOL ChangeRangeList(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect) override;
  // Sets the range at pos from its corners: top and left nonzero a block of cells, left 0 whole
  // rows, top 0 whole columns, both 0 the table. A null pos removes the whole selection.
  void SetRangeCorners(CGXGridCore* pGrid, POSITION pos, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                       ROWCOL nRight) override;
  BOOL CtrlClickHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) override;
  // The three repaints hold the merged and floating cells' evaluation back while they run and
  // draw nothing while updates are locked.
  void DrawSelectionChange(CGXGridCore* pGrid, const CGXCellRange& range, const CGXRangeList& oldList,
                           BOOL bUpdate) override;
  void DrawRangeChange(CGXGridCore* pGrid, const CGXCellRange& oldRange, const CGXCellRange& newRange) override;
  void DrawAllSelected(CGXGridCore* pGrid, BOOL bHint) override;
};

#endif  // GRID_FEATURES_GXUSERSELECTRANGEIMP_H
