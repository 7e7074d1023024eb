// Resizing rows and columns by the user: a row's lower or a column's right boundary dragged with
// the mouse, the new size shown while the button is held (repainted at the new size, or applied
// live) and stored with undo on release; a double click on a boundary gives the default size back
// or shows the hidden rows or columns there.
// Not for: the size operations themselves (the engine) or resizing to fit the contents.
#ifndef GRID_FEATURES_GXUSERRESIZECELLSIMP_H
#define GRID_FEATURES_GXUSERRESIZECELLSIMP_H

#include "GXGridCore.h"

// The row- and column-resize words of the parameter object.
enum : WORD {
  GX_RESIZE_DEFAULT = 0x01,
  GX_RESIZE_SINGLE = 0x02,
  GX_RESIZE_OUTSIDEHEADER = 0x04,
  GX_RESIZE_HEADERFIXED = 0x08,
  GX_RESIZE_NOHEADERREPAINT = 0x10,
  GX_RESIZE_NODRAGLINE = 0x20,
  GX_RESIZE_NOINVERTLINE = 0x40,
  GX_RESIZE_PREVIEW = 0x80,
  GX_RESIZE_LIVE = 0x100
};

// Shows the boundary while it is dragged: the drag-line window on the boundary where the drag
// began, and a one-pixel line inverted on the grid's window where the boundary is now (inverted
// again to take it off). A drag of whole rows or columns shows its drop target with the same
// drag-line window. The Windows build installs a painter over the grid's window; without
// one nothing is shown.
class CGXResizeLinePainter {
 public:
  virtual ~CGXResizeLinePainter() = default;
  // Places the drag-line window (made on first use) on the rectangle and shows it.
  virtual void ShowDragLine(CGXGridCore* pGrid, const CRect& rect) = 0;
  virtual void DestroyDragLine(CGXGridCore* pGrid) = 0;
  // Takes the drag-line window off the window; it stays for the next ShowDragLine.
  virtual void HideDragLine(CGXGridCore* pGrid) { (void)pGrid; }
  virtual void InvertLine(CGXGridCore* pGrid, const CRect& rect) = 0;
};
// Installs the painter (null: none); the caller keeps ownership.
void GXSetResizeLinePainter(CGXResizeLinePainter* pPainter);
CGXResizeLinePainter* GXGetResizeLinePainter();

class CGXGridUserResizeCellsImp : public CGXAbstractGridUserResizeCellsImp {
 public:
  BOOL TrackMove(CGXGridCore* pGrid, CPoint point) override;
  // TRUE whenever the start was asked (also when it was refused); FALSE for any other hit.
  BOOL ButtonDown(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) override;
  BOOL ButtonUp(CGXGridCore* pGrid, CPoint point) override;
  BOOL DoubleClick(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) override;
  BOOL StartResize(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nKind) override;
  // The proposed size is the pointer's distance from the row's top (column's left) edge.
  void MoveResize(CGXGridCore* pGrid, int nSize) override;
  void CancelResize(CGXGridCore* pGrid) override;
  BOOL EndResize(CGXGridCore* pGrid, int nSize) override;
};

#endif  // GRID_FEATURES_GXUSERRESIZECELLSIMP_H
