// Clearing cells: the values, or the whole stored styles, of the selected cells (or of a list of
// ranges) as one undoable step that the user can abort.
// Not for: removing rows or columns (the engine) or the cut (GXCutPasteImp.h), which uses it.
#ifndef GRID_FEATURES_GXCLEARCELLSIMP_H
#define GRID_FEATURES_GXCLEARCELLSIMP_H

#include "GXGridCore.h"

class CGXGridClearCellsImp : public CGXAbstractGridClearCellsImp {
 public:
  BOOL CanClearCells(CGXGridCore* pGrid) override;
  BOOL ClearSelectedCells(CGXGridCore* pGrid, BOOL bStyles) override;
  // FALSE when a cell could not be stored or the user aborted; what was cleared until then stays
  // cleared (one undo step).
  BOOL ClearCells(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bStyles) override;
};

#endif  // GRID_FEATURES_GXCLEARCELLSIMP_H
