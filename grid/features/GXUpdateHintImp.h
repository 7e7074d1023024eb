// Update hints between views: several grid engines that show one parameter object (the panes of a
// splitter, two windows on one document) repeat each other's changes. The engine that changes
// packs the change into a hint and hands it to every other engine of the same parameter object;
// each receiver that has the feature attached unpacks it and calls its own update operation.
// Not for: the changes themselves, or scrolling panes in step (the splitter window's business).
#ifndef GRID_FEATURES_GXUPDATEHINTIMP_H
#define GRID_FEATURES_GXUPDATEHINTIMP_H

#include "GXGridCore.h"
#include "GXPrintDevice.h"

// Hint codes (1-36); codes the receiving engine has no operation for are ignored.
enum {
  GX_HINT_REDRAWALL = 1, GX_HINT_REDRAWRANGE = 2, GX_HINT_CHANGEDROWCOUNT = 3, GX_HINT_CHANGEDCOLCOUNT = 4,
  GX_HINT_CHANGEDROWHEIGHTS = 5, GX_HINT_CHANGEDCOLWIDTHS = 6, GX_HINT_INSERTEDCOLS = 7, GX_HINT_INSERTEDROWS = 8,
  GX_HINT_REMOVEDCOLS = 9, GX_HINT_REMOVEDROWS = 10, GX_HINT_MOVECOLS = 11, GX_HINT_MOVEROWS = 12,
  GX_HINT_DRAWRANGECHANGE = 13, GX_HINT_DRAWALLSELECTED = 14, GX_HINT_FROZENROWS = 15, GX_HINT_FROZENCOLS = 16,
  GX_HINT_UPDATESTYLERANGE = 17, GX_HINT_UPDATECOVEREDCELLS = 18, GX_HINT_UPDATEZOOM = 19, GX_HINT_STOREZOOM = 20,
  GX_HINT_UPDATEREADONLY = 21, GX_HINT_SELECTIONCHANGE = 23, GX_HINT_STORECURRENTCELL = 24, GX_HINT_SETTOPROW = 25,
  GX_HINT_SETLEFTCOL = 26, GX_HINT_SETCURRENTCELL = 27, GX_HINT_REDRAWFLOATEDRANGE = 28,
  GX_HINT_REDRAWMERGEDRANGE = 29, GX_HINT_SHOWEXCELLIKEFRAME = 30, GX_HINT_SORTROWS = 31, GX_HINT_SORTCOLS = 32,
  GX_HINT_UPDATEPROPERTIES = 33, GX_HINT_REDRAW = 36,
  GX_HINT_UPDATESTYLESMAP = 34, GX_HINT_UPDATEBASESTYLE = 35, GX_HINT_LAST = 36
};

// A hint of this group reaches every view.
const DWORD GX_HINT_ANYGROUP = 0xFFFFFFFF;

class CGXGridUpdateHintImp : public CGXAbstractGridUpdateHintImp {
 public:

  BOOL HintRedrawAll(CGXGridCore* pGrid, UINT flags) override;
  BOOL HintRedrawRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags) override;
  BOOL HintChangedRowCount(CGXGridCore* pGrid, ROWCOL nRows, UINT flags);
  BOOL HintChangedColCount(CGXGridCore* pGrid, ROWCOL nCols, UINT flags);
  BOOL HintChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) override;
  BOOL HintChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) override;
  BOOL HintInsertedRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) override;
  BOOL HintInsertedCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) override;
  BOOL HintRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) override;
  BOOL HintRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) override;
  BOOL HintMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) override;
  BOOL HintMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) override;
  BOOL HintUpdateStyleRange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) override;
  // Covered cells set or taken away over the area (widened to the covered ranges it meets).
  BOOL HintUpdateCoveredCells(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                              UINT flags);
  BOOL HintSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags);
  BOOL HintSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags);
  BOOL HintUpdateProperties(CGXGridCore* pGrid, UINT flags) override;
  BOOL HintUpdateStylesMap(CGXGridCore* pGrid, UINT flags) override;
  BOOL HintUpdateBaseStyle(CGXGridCore* pGrid, WORD nId, UINT flags) override;
  // The parameter object holds the frozen and header lines: the other views keep their first
  // scrolled line past the frozen ones and repaint.
  BOOL HintFrozenRows(CGXGridCore* pGrid, ROWCOL nFrozen, ROWCOL nHeader, UINT flags) override;
  BOOL HintFrozenCols(CGXGridCore* pGrid, ROWCOL nFrozen, ROWCOL nHeader, UINT flags) override;
  // The zoom: stored (the other views take the sender's when the parameter object's
  // m_bZoomAllViews is set), then repainted from the old zoom.
  BOOL HintStoreZoom(CGXGridCore* pGrid, int nZoom) override;
  BOOL HintUpdateZoom(CGXGridCore* pGrid, int nOldZoom, UINT flags) override;
  // The other views store (bStore) or drop their current cell's edit; FALSE when one could not.
  BOOL HintStoreCurrentCell(CGXGridCore* pGrid, BOOL bStore, UINT flags) override;
  // The current cell moved (flags as the receivers take them).
  BOOL HintSetCurrentCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT flags) override;
  BOOL HintUpdateReadOnly(CGXGridCore* pGrid, BOOL bReadOnly) override;
  // The selection is the parameter object's: the other views repaint the range that changed.
  BOOL HintDrawSelectionChange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) override;
  // A range whose selection was inverted (value 3 the flags), and every selected range.
  BOOL HintDrawRangeChange(CGXGridCore* pGrid, UINT flags, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                           ROWCOL nRight);
  BOOL HintDrawAllSelected(CGXGridCore* pGrid);
  // Floating and merged cells evaluated anew over the area: the other views repaint it.
  BOOL HintRedrawFloatedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                              UINT flags);
  BOOL HintRedrawMergedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                             UINT flags);
  // The whole window repainted with the flags (value 3).
  BOOL HintRedraw(CGXGridCore* pGrid, UINT flags);

  // The receiving side: ignores hints of another group, of an unknown code, or when the receiver
  // shows no parameter object. FALSE only when the receiver could not do what the hint asked (store
  // its current cell's edit).
  virtual BOOL ReceiveHint(CGXGridCore* pGrid, CObject* pHint);
  // Hands the hint to every other engine of the sender's parameter object; TRUE when one took it.
  virtual BOOL UpdateAllViews(CGXGridCore* pSender, CGXGridHint& hint);
  // The top row and left column hints (codes 25 and 26) are addressed to one pane of a splitter
  // window, and the panes' scroll synchronisation sends them; this program has no splitter
  // window, so no view can name a pane to send them to, and a receiver, sitting in none, ignores them.
  // A grid hint handed in by the engine goes to the other views as it is.
  BOOL SendHint(CGXGridCore* pGrid, CObject* pHint) override;

  // The views that exchange hints: a group other than GX_HINT_ANYGROUP hears only its own group.
  DWORD m_nHintGroup = GX_HINT_ANYGROUP;

 private:
  // The receiving engine's answer (FALSE when it could not do what the hint asked).
  BOOL Receive(CGXGridCore* pGrid, const CGXGridHint& hint);
  // Hands the hint to the other views (TRUE when one took it); bAllDone is FALSE when one of them
  // could not follow.
  BOOL Broadcast(CGXGridCore* pSender, CGXGridHint& hint, BOOL& bAllDone);
};

// Attaches the feature to an engine (which owns it); the attached feature of an engine, or null.
CGXGridUpdateHintImp* GXAttachUpdateHintImp(CGXGridCore* pGrid);
CGXGridUpdateHintImp* GXGetUpdateHintImp(const CGXGridCore* pGrid);
void GXDetachUpdateHintImp(CGXGridCore* pGrid);

#endif  // GRID_FEATURES_GXUPDATEHINTIMP_H
