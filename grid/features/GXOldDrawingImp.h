// Cell-by-cell drawing of the grid area: with the parameter's old-drawing switch, a block of a
// paint is drawn a row at a time under a clip rectangle of that row, cell after cell, then the
// lines, the current cell's active control and the inverted selection; the area beyond the last
// row and column is filled. Without the switch the feature declines and the engine paints.
// Not for: drawing one cell (the engine and the cell controls) or preparing the block (the engine).
#ifndef GRID_FEATURES_GXOLDDRAWINGIMP_H
#define GRID_FEATURES_GXOLDDRAWINGIMP_H

#include "GXGridCore.h"

class CGXGridOldDrawingImp : public CGXAbstractGridOldDrawingImp {
 public:
  BOOL DrawCellsOldStyle(CGXGridCore* pGrid, CGXGridSurface& surface, GXDrawingContext& context) override;
  // Without the old-drawing switch (the engine having drawn this way before), the line between
  // two neighbours with the same interior of their own is left out, so a block of one colour reads
  // as one area.
  void DrawGridLinesOldStyle(CGXGridCore* pGrid, GXDrawingContext& context) override;
};

#endif  // GRID_FEATURES_GXOLDDRAWINGIMP_H
