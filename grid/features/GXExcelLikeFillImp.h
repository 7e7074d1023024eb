// Drag fill: the fill handle of the selection is dragged, an outline follows the pointer, and on
// release the source cells are repeated (rows or columns cyclically, no series) over the cells
// dragged across, or, when the outline was pulled back into the source, the cells left out are
// cleared. Where the pointer points relative to the source is a plain function, tested alone.
// Not for: the selection frame and its handle (the selection features).
#ifndef GRID_FEATURES_GXEXCELLIKEFILLIMP_H
#define GRID_FEATURES_GXEXCELLIKEFILLIMP_H

#include "GXGridCore.h"

enum GXFillDirection { gxFillNone, gxFillUp, gxFillDown, gxFillLeft, gxFillRight };

// The direction of a fill drag from the source's window rectangle and the pointer: four tests in a
// fixed order (above, below, right of, left of the source), each overriding the ones before.
GXFillDirection GXGetFillDirection(const CRect& source, CPoint point);

// Draws the outline on the grid's window as an inverting focus rectangle, so that drawing it
// again takes it off. The Windows build installs a painter over the window's device context;
// without one nothing is drawn.
class CGXFillOutlinePainter {
 public:
  virtual ~CGXFillOutlinePainter() = default;
  virtual void DrawFocusRect(CGXGridCore* pGrid, const CRect& clip, const CRect& rect) = 0;
};
// Installs the painter (null: none); the caller keeps ownership.
void GXSetFillOutlinePainter(CGXFillOutlinePainter* pPainter);

class CGXGridExcelLikeFillImp : public CGXAbstractGridExcelLikeFillImp {
 public:
  BOOL BeginFill(CGXGridCore* pGrid, CPoint point, UINT nFlags, int nHit, ROWCOL nRow, ROWCOL nCol) override;
  void TrackFill(CGXGridCore* pGrid, CPoint point, ROWCOL nRow, ROWCOL nCol) override;
  void EndFill(CGXGridCore* pGrid) override;
  void EraseFillOutline(CGXGridCore* pGrid) override;
  void DrawFillOutline(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bErase, BOOL bDraw) override;
  void FillCells(CGXGridCore* pGrid, const CGXCellRange& source, const CGXCellRange& target) override;
  void SelectFilledRange(CGXGridCore* pGrid, const CGXCellRange& range) override;

  CGXCellRange FillSource;
  CRect FillOutline;
  CGXCellRange FillTarget;
};

// The fill word of a parameter object: 1 fills values, 2 (or 3) whole styles, 0 no drag fill.
inline DWORD GXGetFillWord(const CGXGridParam* pParam) {
  return pParam != nullptr ? (DWORD)pParam->m_bSpreadsheetFill : 0;
}

#endif  // GRID_FEATURES_GXEXCELLIKEFILLIMP_H
