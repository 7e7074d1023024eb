// The find dialog of grid windows: the system's modeless find (or find and replace) dialog opened
// over a grid with the last settings, its requests handed to the grid that is active, and the
// dialog closed with the grid window that opened it. One dialog at a time for all grids; its
// settings are the process-wide record of GXFindReplaceImp.h. Windows only.
// Not for: searching and replacing in the cells (GXFindReplaceImp.h).
#ifndef GRID_FEATURES_GXFINDREPLACEWIN_H
#define GRID_FEATURES_GXFINDREPLACEWIN_H

#include "GXPlugin.h"

class CGXGridWnd;
class CFindReplaceDialog;

// Opens the dialog for the grid window (re-activates it when the same variant is open already,
// closes the other variant first). A grid without rows or columns opens nothing; a grid without a
// current cell gets one at its top left.
void GXShowFindReplaceDialog(CGXGridWnd* pGrid, BOOL bFindOnly);
// One request of the dialog: find next, replace, replace all, or the dialog's end. A grid that is
// not the active one passes the request to the active grid.
void GXOnFindReplace(CGXGridWnd* pGrid, CFindReplaceDialog* pDialog);

// Plugged into a grid window: takes the dialog's registered message, makes the grid the active one
// when it gets the focus, and closes the dialog when the window that opened it is destroyed.
class CGXFindReplacePlugin : public CGXPluginComponent {
 public:
  explicit CGXFindReplacePlugin(CGXGridWnd* pGrid) : m_pGrid(pGrid) {}

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CGXGridWnd* m_pGrid;  // the host, not owned
};

// Gives a grid window the find dialog's plug-in.
void GXAttachFindReplacePlugin(CGXGridWnd* pGrid);

#endif  // GRID_FEATURES_GXFINDREPLACEWIN_H
