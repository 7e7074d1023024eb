// Moving a block of rows or columns as one undoable step: the cell store, the hidden marks, the
// sizes, the selection, the covered ranges and the span stores move with it; then the current cell
// follows its data and only the lines whose places changed are painted again.
// Not for: dragging the block with the mouse (the drag-select feature calls these).
#ifndef GRID_CORE_GXGRIDMOVEROWSCOLSIMP_H
#define GRID_CORE_GXGRIDMOVEROWSCOLSIMP_H

#include "GXGridCore.h"

class CGXGridMoveRowsColsImp : public CGXAbstractGridMoveRowsColsImp {
 public:
  BOOL StoreMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) override;
  void UpdateMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, BOOL bHint) override;
  BOOL StoreMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce) override;
  void UpdateMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, BOOL bHint) override;
  BOOL MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) override;
  BOOL MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) override;

 private:
  BOOL StoreMove(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, BOOL bForce);
  void UpdateMove(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, BOOL bHint);
  BOOL Move(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode);
  void SendMoveHint(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags);
};

#endif  // GRID_CORE_GXGRIDMOVEROWSCOLSIMP_H
