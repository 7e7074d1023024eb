// The start-up of the features that move cells in and out of a grid: cut, copy and paste, the
// exchange formats, direct copy and move, clearing and drag fill.
// Not for: the features themselves.
#ifndef GRID_FEATURES_GXEXCHANGEFEATURES_H
#define GRID_FEATURES_GXEXCHANGEFEATURES_H

#include "GXGridState.h"

class CGXGridCore;

// The application-wide part (the cell store's block copy and move, and in the Windows build the
// system clipboard); idempotent.
void GXInstallExchangeFeatures();
// Gives an engine the per-grid features it does not have yet.
void GXAttachExchangeImps(CGXGridCore* pGrid);
// One of the library's shared texts as the start-up loaded it, or the given text when the string
// table lacks it.
CString GXExchangeText(GXStateText nText, LPCTSTR pszDefault);

#endif  // GRID_FEATURES_GXEXCHANGEFEATURES_H
