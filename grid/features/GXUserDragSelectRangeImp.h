// Dragging selected whole rows or columns by their headers and dropping them elsewhere, which
// moves them (with undo); the drag line (the resize's drag-line window, GXUserResizeCellsImp.h)
// shows where they would land.
// Not for: moving the lines themselves (the engine) or building the selection.
#ifndef GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H
#define GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H

#include "GXGridCore.h"
#include "GXUserResizeCellsImp.h"

class CGXGridUserDragSelectRangeImp : public CGXAbstractGridUserDragSelectRangeImp {
 public:
  BOOL ButtonDown(CGXGridCore* pGrid, UINT nFlags, ROWCOL nRow, ROWCOL nCol) override;
  BOOL MouseMove(CGXGridCore* pGrid, CPoint point) override;
  BOOL ButtonUp(CGXGridCore* pGrid, CPoint point) override;
  // The engine's hooks must let the block go (Ctrl or Shift held at the button-down refuses it).
  BOOL StartDrag(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) override;
  // On a new target: the line comes off, the engine is asked whether a drop may land there (the
  // cursor says so) and the line goes onto the target's leading edge.
  void ShowDropTarget(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) override;
  // A target inside the block or right behind it moves nothing; one before the block becomes its
  // new first line, one after it the line the block ends in front of.
  BOOL Drop(CGXGridCore* pGrid, ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) override;
  void CancelDrag(CGXGridCore* pGrid) override;
  // The line in front of which a drop at the point lands: at least 1, the count + 1 beyond the
  // last line.
  static ROWCOL TargetAt(CGXGridCore* pGrid, CPoint point, BOOL bRows);
  // The one-pixel line on the edge in front of the target line (behind the last visible line for
  // count + 1), across the grid to the end of the last visible line of the other side.
  static CRect DropLineRect(CGXGridCore* pGrid, ROWCOL nTarget, BOOL bRows);
};

#endif  // GRID_FEATURES_GXUSERDRAGSELECTRANGEIMP_H
