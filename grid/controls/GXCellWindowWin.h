// What the cells that edit in a system window (the windowed combo box, the rich edit cell) share in
// the Windows build: the window hands its keys, the characters of keys the grid took, and its loss of
// the focus to the cell first, through a subclassing of its window procedure.
// Not for: the cells' own key routing or drawing.
#ifndef GRID_CONTROLS_GXCELLWINDOWWIN_H
#define GRID_CONTROLS_GXCELLWINDOWWIN_H

#include "GXGridCore.h"

class CGXCellWindowHandler {
 public:
  virtual ~CGXCellWindowHandler() = default;
  // A key pressed in the window: TRUE when the cell handed it to the grid.
  virtual BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) = 0;
  // The character that follows a key the grid took, which the window must not see (no beep, no tab
  // in the text).
  virtual BOOL SwallowsChar(UINT nChar) const = 0;
  // The window lost the focus to another window.
  virtual void OnWindowKillFocus(void* hNewFocus) = 0;
};

// The window handles are HWNDs.
void GXSubclassCellWindow(void* hWnd, CGXCellWindowHandler* pHandler);
void GXUnsubclassCellWindow(void* hWnd);
// The grid's window, nullptr for a windowless grid.
void* GXGridHwnd(CGXGridCore* pGrid);
// Whether a window that took the focus from a cell's window leaves the grid altogether (not the grid,
// not the cell's window or one of its children).
BOOL GXFocusLeavesGrid(CGXGridCore* pGrid, void* hCellWnd, void* hNewFocus);

#endif  // GRID_CONTROLS_GXCELLWINDOWWIN_H
