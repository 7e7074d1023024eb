// What the CALS dialogs set on their grids beyond the stored layouts: both grids have the rows and
// columns that the layout and the specification give them and no others, so text pasted into them
// fills the cells that are there and never grows the grid by rows or columns the dialog would not
// read back.
// Not for: the layouts themselves (CalsLayout.h) or the dialogs' own behaviour.
#ifndef CALS_CALSGRID_H
#define CALS_CALSGRID_H

#include "GXGridCore.h"
#include "GXGridExchangeImps.h"

inline void CalsKeepGridShape(CGXGridCore& grid) {
  grid.m_nClipboardFlags |= GX_CLIPNOADDROWS | GX_CLIPNOADDCOLS;
}

#endif  // CALS_CALSGRID_H
