// Dragging selected whole rows or columns by their headers and dropping them elsewhere, which
// moves them (with undo).
// Not for: moving the lines themselves (the engine) or building the selection.
#ifndef GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H
#define GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H

#include "GXGridCore.h"

class CGXGridUserDragSelectRangeImp : public CGXAbstractGridUserDragSelectRangeImp {
 public:
  BOOL ButtonDown(CGXGridCore* pGrid, UINT nFlags, ROWCOL nRow, ROWCOL nCol) override;
  BOOL MouseMove(CGXGridCore* pGrid, CPoint point) override;
  BOOL ButtonUp(CGXGridCore* pGrid, CPoint point) override;
  // A target inside the block or right behind it moves nothing; one before the block becomes its
  // new first line, one after it the line the block ends in front of.
  BOOL Drop(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) override;
  void CancelDrag(CGXGridCore* pGrid) override;
  // The line in front of which a drop at the point lands: at least 1, the count + 1 beyond the
  // last line.
  static ROWCOL TargetAt(CGXGridCore* pGrid, CPoint point, BOOL bRows);
};

#endif  // GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H
