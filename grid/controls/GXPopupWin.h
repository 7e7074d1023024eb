// The pop-ups a cell opens beside itself (the calculator, the calendar): where they go and how they
// show without taking the focus from the grid. Windows build only.
#ifndef GRID_CONTROLS_GXPOPUPWIN_H
#define GRID_CONTROLS_GXPOPUPWIN_H

#include <windows.h>

#include "Framework.h"

// Creates and shows a bordered tool pop-up of the class with a client area of cx by cy: below the
// cell (grid client coordinates) when it fits in the work area, else right-aligned to the cell
// and/or above it; never active. The create parameter goes to the window's WM_NCCREATE.
HWND GXShowPopupBesideCell(HWND hGrid, const CRect& rectCell, int cx, int cy, LPCSTR pszClass, void* pParam);

#endif  // GRID_CONTROLS_GXPOPUPWIN_H
