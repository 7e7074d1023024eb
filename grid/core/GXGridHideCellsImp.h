// Hidden rows and columns: the marks, one bit a line in the parameter object's two byte arrays
// (bit i of byte i / 8, least significant first; bits past the end are shown), hiding and showing
// with undo, and the marks kept in step when lines are inserted, removed or moved.
// Not for: how the engine draws a hidden line (height or width 0, GXGridCore.h).
#ifndef GRID_CORE_GXGRIDHIDECELLSIMP_H
#define GRID_CORE_GXGRIDHIDECELLSIMP_H

#include "GXGridCore.h"

// The bit array operations. A bit past the array reads 0; setting one grows the array (new bytes
// 0). Inserting before a bit past the array, or removing from one, changes nothing. Moving puts
// the block from..to where its first bit lands at dest.
BOOL GXSetBit(CByteArray& bits, ROWCOL nBit, BOOL bValue);
BOOL GXGetBit(const CByteArray& bits, ROWCOL nBit);
void GXInsertBits(CByteArray& bits, ROWCOL nAt, ROWCOL nCount);
void GXRemoveBits(CByteArray& bits, ROWCOL nFrom, ROWCOL nTo);
void GXMoveBits(CByteArray& bits, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest);

class CGXGridHideCellsImp : public CGXAbstractGridHideCellsImp {
 public:
  void RemoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) override;
  void RemoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo) override;
  void InsertRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) override;
  void InsertCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount) override;
  void MoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) override;
  void MoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) override;
  BOOL HideRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags,
                int nCmdMode) override;
  BOOL IsRowHidden(CGXGridCore* pGrid, ROWCOL nRow) override;
  BOOL StoreHideRow(CGXGridCore* pGrid, ROWCOL nRow, BOOL bHide) override;
  BOOL HideCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags,
                int nCmdMode) override;
  BOOL IsColHidden(CGXGridCore* pGrid, ROWCOL nCol) override;
  BOOL StoreHideCol(CGXGridCore* pGrid, ROWCOL nCol, BOOL bHide) override;

 private:
  BOOL HideLines(CGXGridCore* pGrid, GXAxis a, ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden,
                 UINT flags, int nCmdMode);
};

#endif  // GRID_CORE_GXGRIDHIDECELLSIMP_H
