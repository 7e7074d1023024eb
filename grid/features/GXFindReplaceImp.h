// Find and replace in a grid's cells: the column of the current cell, walked row by row from the
// row after it (Replace All: from its own row, downwards), matching a substring of each cell's
// display text with or without case. The settings are one process-wide record, so that they
// survive from one grid to the next.
// Not for: the modeless dialog of the window system, which hands its settings to these operations.
#ifndef GRID_FEATURES_GXFINDREPLACEIMP_H
#define GRID_FEATURES_GXFINDREPLACEIMP_H

#include "GXGridCore.h"

struct CGXFindReplaceParams {
  void* pDialog = nullptr;  // the open dialog (the window system's), not owned
  BOOL bFindOnly = FALSE;
  CString strFind;
  CString strFindUpper;  // the text matched: the find text, upper-cased unless bCase
  CString strReplace;
  BOOL bCase = FALSE;
  BOOL bNext = TRUE;  // search down
  CGXGridCore* pActiveGrid = nullptr;  // not owned
  void* pOwnerWnd = nullptr;           // not owned
  const CGXStyle* pCurStyle = nullptr;  // lent during one cell's test

  void PrepareFindText();
};

CGXFindReplaceParams& GXGetFindReplaceParams();

// Replaces every occurrence of the working text in sText (the comparison made upper-case unless
// bCase); occurrences do not overlap and the replacement is never searched again. An empty working
// text matches nothing. The number of occurrences replaced.
int GXReplaceAllInText(const CString& sText, const CString& sWorking, const CString& sReplace, BOOL bCase,
                       CString& sResult);

class CGXGridFindReplaceImp : public CGXAbstractGridFindReplaceImp {
 public:
  BOOL FindNext(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase) override;
  BOOL FindTextInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind, BOOL bCase, ROWCOL nRow,
                      ROWCOL nCol, BOOL bSearchCurrent, BOOL bSelect) override;
  // From the cell after (row, col) in the search direction; row holds the row reached.
  BOOL FindInCells(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect) override;
  BOOL FindNextFromCurrentCell(CGXGridCore* pGrid, BOOL bSelect) override;
  void ReplaceText(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase, LPCTSTR pszReplace) override;
  void ReplaceAll(CGXGridCore* pGrid, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase) override;
  BOOL ReplaceAllInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase,
                        ROWCOL nRow, ROWCOL nCol) override;
  // The window system's dialog (GXFindReplaceWin.h); nothing in a build without one.
  void ShowFindReplaceDialog(CGXGridCore* pGrid, BOOL bFindOnly) override;
  void OnFindReplace(CGXGridCore* pGrid, void* pDialog) override;
  const CGXStyle* GetExaminedStyle() const override { return GXGetFindReplaceParams().pCurStyle; }
  // The text as the cell's value, through its control where the grid has controls.
  static BOOL StoreCellText(CGXGridCore* pGrid, CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CString& sText,
                            const CGXStyle* pStyle);
  // What a search that finds nothing tells the user: a beep where there is a window system.
  virtual void OnTextNotFound(CGXGridCore* pGrid, LPCTSTR pszFind);

  int m_nNotFound = 0;  // how often a search ended without a hit
};

#endif  // GRID_FEATURES_GXFINDREPLACEIMP_H
