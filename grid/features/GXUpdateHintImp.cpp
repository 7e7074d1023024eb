// Update hints between views (GXUpdateHintImp.h).
#include "GXUpdateHintImp.h"

#include "GXGridState.h"

#include <vector>

// Lets grids that share a parameter object follow each other's changes. A Hint method packs its
// arguments into a CGXGridHint stamped with the sender's group, and Broadcast offers it to the
// other registered grids that have this kind of implementation. ReceiveHint filters by type, group
// and code and switches the receiver's own hints off, then Receive turns the code into a call on
// that grid. Which hint field carries what depends on the code, so a Hint method and its case in
// Receive must be changed together. Attaching is repeatable: an implementation already present is
// returned as it is.
CGXGridUpdateHintImp* GXAttachUpdateHintImp(CGXGridCore* pGrid) {
  if (CGXGridUpdateHintImp* p = GXGetUpdateHintImp(pGrid))
    return p;
  CGXGridUpdateHintImp* p = new CGXGridUpdateHintImp;
  pGrid->SetUpdateHintImp(p);
  return p;
}

// The result is null both when the grid has no implementation and when it has one of another
// class.
CGXGridUpdateHintImp* GXGetUpdateHintImp(const CGXGridCore* pGrid) {
  return dynamic_cast<CGXGridUpdateHintImp*>(pGrid->GetUpdateHintImp());
}

void GXDetachUpdateHintImp(CGXGridCore* pGrid) { pGrid->SetUpdateHintImp(nullptr); }

// The type check makes the static cast below valid. FALSE means the object was refused or that no
// other grid received it.
BOOL CGXGridUpdateHintImp::SendHint(CGXGridCore* pGrid, CObject* pHint) {
  if (pHint == nullptr || !pHint->IsKindOf(RUNTIME_CLASS(CGXGridHint)))
    return FALSE;
  return UpdateAllViews(pGrid, *static_cast<CGXGridHint*>(pHint));
}

// Reports only whether the hint reached someone; the receivers' own answers are dropped here.
// HintStoreCurrentCell goes to Broadcast directly to get them.
BOOL CGXGridUpdateHintImp::UpdateAllViews(CGXGridCore* pSender, CGXGridHint& hint) {
  BOOL bAllDone = TRUE;
  return Broadcast(pSender, hint, bAllDone);
}

// Gives two results: the return value says whether at least one grid was offered the hint, and
// bAllDone is cleared when one answers FALSE. It is never set to TRUE here, so the caller must do
// that first.
BOOL CGXGridUpdateHintImp::Broadcast(CGXGridCore* pSender, CGXGridHint& hint, BOOL& bAllDone) {
  CGXGridParam* pParam = pSender->GetParam();
  CPtrList* pGrids = pParam != nullptr ? GXGetAppState()->GetGridsOfData(pParam) : nullptr;
  if (pGrids == nullptr)
    return FALSE;
  // A copy of the list: a receiver's update may register or unregister engines.
  std::vector<CGXGridCore*> grids;
  for (POSITION pos = pGrids->GetHeadPosition(); pos != nullptr;)
    grids.push_back(static_cast<CGXGridCore*>(pGrids->GetNext(pos)));
  BOOL bSent = FALSE;
  for (CGXGridCore* pGrid : grids) {
    // The sender has already made the change itself.
    if (pGrid == pSender)
      continue;
    // A grid without this implementation is passed over and does not count as reached.
    if (CGXGridUpdateHintImp* pImp = GXGetUpdateHintImp(pGrid)) {
      // The loop goes on after a refusal, so the remaining grids still get the hint.
      if (!pImp->ReceiveHint(pGrid, &hint))
        bAllDone = FALSE;
      bSent = TRUE;
    }
  }
  return bSent;
}

// A hint that does not concern this grid is answered with TRUE, because FALSE would reach the
// sender as a refusal.
BOOL CGXGridUpdateHintImp::ReceiveHint(CGXGridCore* pGrid, CObject* pObject) {
  if (pGrid->GetParam() == nullptr || pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CGXGridHint)))
    return TRUE;
  const CGXGridHint& h = *static_cast<const CGXGridHint*>(pObject);
  // A hint for any group passes; otherwise the sender's group must equal the receiver's.
  if (h.m_nGroup != GX_HINT_ANYGROUP && h.m_nGroup != m_nHintGroup)
    return TRUE;
  if (h.m_nCode < 1 || h.m_nCode > GX_HINT_LAST)
    return TRUE;
  // The receiver's own operations must not send the change back out.
  const BOOL bHintsEnabled = pGrid->m_bHintsEnabled;
  pGrid->m_bHintsEnabled = FALSE;
  const BOOL bDone = Receive(pGrid, h);
  // Puts back the saved value and not TRUE, so a grid whose hints were already off stays that way.
  pGrid->m_bHintsEnabled = bHintsEnabled;
  return bDone;
}

// Answers TRUE for each code but GX_HINT_STORECURRENTCELL, where the grid's own result is passed
// back.
BOOL CGXGridUpdateHintImp::Receive(CGXGridCore* pGrid, const CGXGridHint& h) {
  switch (h.m_nCode) {
    case GX_HINT_REDRAWALL:
      pGrid->Redraw(h.m_nFlags);
      break;
    case GX_HINT_REDRAWRANGE:
      pGrid->RedrawRowCol(CGXCellRange(h.m_nRow1, h.m_nCol1, h.m_nRow2, h.m_nCol2), h.m_nFlags);
      break;
    case GX_HINT_CHANGEDROWCOUNT:
    case GX_HINT_CHANGEDCOLCOUNT:
      // The counts live in the shared parameter object: the receiver only brings its view up to them.
      pGrid->UpdateScrollState(FALSE);
      pGrid->Redraw(h.m_nFlags);
      break;
    case GX_HINT_CHANGEDROWHEIGHTS:
      pGrid->OnRowHeightsChanged(h.m_nRow1, h.m_nRow2, h.m_nFlags);
      break;
    case GX_HINT_CHANGEDCOLWIDTHS:
      pGrid->OnColWidthsChanged(h.m_nCol1, h.m_nCol2, h.m_nFlags);
      break;
    // An insertion travels as a position and a count, whereas a removal travels as two row
    // numbers.
    case GX_HINT_INSERTEDROWS:
      pGrid->UpdateInsertRows(h.m_nRow1, h.m_nValue2, h.m_nFlags);
      break;
    case GX_HINT_INSERTEDCOLS:
      pGrid->UpdateInsertCols(h.m_nCol1, h.m_nValue2, h.m_nFlags);
      break;
    case GX_HINT_REMOVEDROWS:
      pGrid->UpdateRemoveRows(h.m_nRow1, h.m_nRow2, h.m_nFlags);
      break;
    case GX_HINT_REMOVEDCOLS:
      pGrid->UpdateRemoveCols(h.m_nCol1, h.m_nCol2, h.m_nFlags);
      break;
    // Rows 1 and 2 are the block that moves, row 3 is its destination.
    case GX_HINT_MOVEROWS:
      pGrid->UpdateMoveRows(h.m_nRow1, h.m_nRow2, h.m_nRow3, h.m_nFlags);
      break;
    case GX_HINT_MOVECOLS:
      pGrid->UpdateMoveCols(h.m_nCol1, h.m_nCol2, h.m_nCol3, h.m_nFlags);
      break;
    case GX_HINT_UPDATESTYLERANGE:
      pGrid->UpdateStyleRange(h.m_range, h.m_nFlags);
      break;
    // The hint carries the sorted range, but the receiver redraws the whole view.
    case GX_HINT_SORTROWS:
    case GX_HINT_SORTCOLS:
      pGrid->Redraw(h.m_nFlags);
      break;
    case GX_HINT_UPDATEPROPERTIES:
      pGrid->UpdateProperties(h.m_nFlags);
      break;
    case GX_HINT_UPDATESTYLESMAP:
      pGrid->UpdateStylesMap(h.m_nFlags);
      break;
    case GX_HINT_UPDATEBASESTYLE:
      // The style id was widened to the hint's 32-bit value by the sender and is narrowed again
      // here.
      pGrid->UpdateBaseStyle((WORD)(h.m_nValue2 & 0xFFFF), h.m_nFlags);
      break;
    case GX_HINT_FROZENROWS:
    case GX_HINT_FROZENCOLS:
      // Setting the origin again moves it past the frozen lines the parameter object now holds.
      pGrid->SetTopRow(pGrid->GetTopRow(), 0);
      pGrid->SetLeftCol(pGrid->GetLeftCol(), 0);
      pGrid->UpdateScrollState(FALSE);
      pGrid->Redraw(h.m_nFlags);
      break;
    case GX_HINT_STOREZOOM:
      // Outside a splitter window a view takes another's zoom only when the views share it.
      if (pGrid->GetParam()->m_bZoomAllViews)
        pGrid->StoreZoom((int)h.m_nValue1, FALSE);
      break;
    case GX_HINT_UPDATEZOOM:
      // The value is the zoom before the change, as HintUpdateZoom puts it in.
      pGrid->UpdateZoom((int)h.m_nValue1, h.m_nFlags, FALSE);
      break;
    case GX_HINT_STORECURRENTCELL:
      // The one case whose outcome matters to the sender: FALSE from the grid ends up as FALSE
      // from HintStoreCurrentCell.
      return pGrid->CommitCurrentCell((BOOL)h.m_nValue1, h.m_nFlags, FALSE);
    case GX_HINT_SETCURRENTCELL:
      pGrid->ChangeCurrentCell(h.m_nRow1, h.m_nCol1, h.m_nFlags);
      break;
    case GX_HINT_SETTOPROW:
    case GX_HINT_SETLEFTCOL:
      // Addressed to a pane of a splitter window; no view here sits in one.
      break;
    case GX_HINT_UPDATEREADONLY:
      pGrid->SetReadOnly((BOOL)h.m_nValue1);
      break;
    // This code and the other drawing codes below, GX_HINT_DRAWRANGECHANGE and GX_HINT_REDRAW,
    // carry their flags in m_nValue3 and not in m_nFlags.
    case GX_HINT_SELECTIONCHANGE:
      pGrid->RedrawRowCol(h.m_range, h.m_nValue3);
      break;
    case GX_HINT_DRAWRANGECHANGE:
      pGrid->RedrawRowCol(CGXCellRange(h.m_nRow1, h.m_nCol1, h.m_nRow2, h.m_nCol2), h.m_nValue3);
      break;
    case GX_HINT_DRAWALLSELECTED:
      // The hint holds no ranges; they are read from the selection list of the parameter object.
      // GetNext serves only to advance the position, after the body has used it.
      if (CGXGridParam* pParam = pGrid->GetParam())
        for (POSITION pos = pParam->m_selection.GetHeadPosition(); pos != nullptr;
             pParam->m_selection.GetNext(pos))
          pGrid->RedrawRowCol(*pParam->m_selection.GetRangeAt(pos));
      break;
    case GX_HINT_REDRAW:
      pGrid->Redraw(h.m_nValue3);
      break;
    // The spanned cells and the selection frame: the senders are those features (GXSpanWalk.h).
    case GX_HINT_UPDATECOVEREDCELLS:
      pGrid->UpdateCoveredCellsRowCol(h.m_nRow1, h.m_nCol1, h.m_nRow2, h.m_nCol2, h.m_nFlags, FALSE);
      break;
    case GX_HINT_REDRAWFLOATEDRANGE:
      pGrid->RedrawFloatedRange(h.m_nRow1, h.m_nCol1, h.m_nRow2, h.m_nCol2, h.m_nFlags, FALSE);
      break;
    case GX_HINT_REDRAWMERGEDRANGE:
      pGrid->RedrawMergedRange(h.m_nRow1, h.m_nCol1, h.m_nRow2, h.m_nCol2, h.m_nFlags, FALSE);
      break;
    case GX_HINT_SHOWEXCELLIKEFRAME:
      pGrid->ShowExcelLikeFrame(h.m_nFlags, FALSE);
      break;
    default:
      break;
  }
  return TRUE;
}

// The hint can live on the stack, here and in the methods below, because Broadcast calls the
// receivers directly and returns when they are done. A receiver must not keep a pointer to it.
BOOL CGXGridUpdateHintImp::HintRedrawAll(CGXGridCore* pGrid, UINT flags) {
  CGXGridHint hint(GX_HINT_REDRAWALL, m_nHintGroup);
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// The corners travel as two rows and two columns, from which Receive builds the range again.
BOOL CGXGridUpdateHintImp::HintRedrawRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                           ROWCOL nRight, UINT flags) {
  CGXGridHint hint(GX_HINT_REDRAWRANGE, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nTop, hint.m_nCol1 = nLeft, hint.m_nRow2 = nBottom, hint.m_nCol2 = nRight;
  return UpdateAllViews(pGrid, hint);
}

// The new count goes along in m_nRow1, but Receive does not read it: the receiver works from the
// shared parameter object.
BOOL CGXGridUpdateHintImp::HintChangedRowCount(CGXGridCore* pGrid, ROWCOL nRows, UINT flags) {
  CGXGridHint hint(GX_HINT_CHANGEDROWCOUNT, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nRows;
  return UpdateAllViews(pGrid, hint);
}

// As for rows, the count in m_nCol1 is not read by Receive.
BOOL CGXGridUpdateHintImp::HintChangedColCount(CGXGridCore* pGrid, ROWCOL nCols, UINT flags) {
  CGXGridHint hint(GX_HINT_CHANGEDCOLCOUNT, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nCol1 = nCols;
  return UpdateAllViews(pGrid, hint);
}

// Only the row fields are filled, and the receiver reads no others but the flags.
BOOL CGXGridUpdateHintImp::HintChangedRowHeights(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  CGXGridHint hint(GX_HINT_CHANGEDROWHEIGHTS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nFrom, hint.m_nRow2 = nTo;
  return UpdateAllViews(pGrid, hint);
}

// The column counterpart, which uses m_nCol1 and m_nCol2.
BOOL CGXGridUpdateHintImp::HintChangedColWidths(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  CGXGridHint hint(GX_HINT_CHANGEDCOLWIDTHS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nCol1 = nFrom, hint.m_nCol2 = nTo;
  return UpdateAllViews(pGrid, hint);
}

// Inserting 3 rows at row 5 sends m_nRow1 = 5 and m_nValue2 = 3, which Receive hands to
// UpdateInsertRows in that order.
BOOL CGXGridUpdateHintImp::HintInsertedRows(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) {
  CGXGridHint hint(GX_HINT_INSERTEDROWS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nAt, hint.m_nValue2 = nCount;
  return UpdateAllViews(pGrid, hint);
}

// The count shares m_nValue2 with the row form; only the position moves to m_nCol1.
BOOL CGXGridUpdateHintImp::HintInsertedCols(CGXGridCore* pGrid, ROWCOL nAt, ROWCOL nCount, UINT flags) {
  CGXGridHint hint(GX_HINT_INSERTEDCOLS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nCol1 = nAt, hint.m_nValue2 = nCount;
  return UpdateAllViews(pGrid, hint);
}

// Sends both ends of the removed block and no count.
BOOL CGXGridUpdateHintImp::HintRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  CGXGridHint hint(GX_HINT_REMOVEDROWS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nFrom, hint.m_nRow2 = nTo;
  return UpdateAllViews(pGrid, hint);
}

// Must fill the column fields, since the receiving case ignores the row fields.
BOOL CGXGridUpdateHintImp::HintRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  CGXGridHint hint(GX_HINT_REMOVEDCOLS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nCol1 = nFrom, hint.m_nCol2 = nTo;
  return UpdateAllViews(pGrid, hint);
}

// The destination needs a third row field, as the first two hold the block being moved.
BOOL CGXGridUpdateHintImp::HintMoveRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) {
  CGXGridHint hint(GX_HINT_MOVEROWS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nRow1 = nFrom, hint.m_nRow2 = nTo, hint.m_nRow3 = nDest;
  return UpdateAllViews(pGrid, hint);
}

// Uses the three column fields in the same roles.
BOOL CGXGridUpdateHintImp::HintMoveCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) {
  CGXGridHint hint(GX_HINT_MOVECOLS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nCol1 = nFrom, hint.m_nCol2 = nTo, hint.m_nCol3 = nDest;
  return UpdateAllViews(pGrid, hint);
}

// The range is sent as an object in m_range and not as corners; the receiving case reads it from
// there.
BOOL CGXGridUpdateHintImp::HintUpdateStyleRange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATESTYLERANGE, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_range = range;
  return UpdateAllViews(pGrid, hint);
}

// Sent as four corners, which the receiver passes on to UpdateCoveredCellsRowCol with the flags.
BOOL CGXGridUpdateHintImp::HintUpdateCoveredCells(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                  ROWCOL nRight, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATECOVEREDCELLS, m_nHintGroup);
  hint.m_nRow1 = nTop;
  hint.m_nCol1 = nLeft;
  hint.m_nRow2 = nBottom;
  hint.m_nCol2 = nRight;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// The range is filled in for the receiver, though Receive acts on the flags alone.
BOOL CGXGridUpdateHintImp::HintSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) {
  CGXGridHint hint(GX_HINT_SORTROWS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_range = range;
  return UpdateAllViews(pGrid, hint);
}

// Handled by the same case as the row sort.
BOOL CGXGridUpdateHintImp::HintSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) {
  CGXGridHint hint(GX_HINT_SORTCOLS, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_range = range;
  return UpdateAllViews(pGrid, hint);
}

// Says only that the properties changed; the flags are all that is sent.
BOOL CGXGridUpdateHintImp::HintUpdateProperties(CGXGridCore* pGrid, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATEPROPERTIES, m_nHintGroup);
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Carries no map, so the receiver has to reach it by itself in UpdateStylesMap.
BOOL CGXGridUpdateHintImp::HintUpdateStylesMap(CGXGridCore* pGrid, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATESTYLESMAP, m_nHintGroup);
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// The 16-bit id fits m_nValue2 without loss, and the receiver masks it out again.
BOOL CGXGridUpdateHintImp::HintUpdateBaseStyle(CGXGridCore* pGrid, WORD nId, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATEBASESTYLE, m_nHintGroup);
  hint.m_nFlags = flags;
  hint.m_nValue2 = nId;
  return UpdateAllViews(pGrid, hint);
}

// Neither count is read by Receive. It sets the scroll origin again from what the parameter object
// holds, so that object must be changed before this is sent.
BOOL CGXGridUpdateHintImp::HintFrozenRows(CGXGridCore* pGrid, ROWCOL nFrozen, ROWCOL nHeader, UINT flags) {
  CGXGridHint hint(GX_HINT_FROZENROWS, m_nHintGroup);
  hint.m_nRow1 = nFrozen, hint.m_nRow2 = nHeader;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Rows and columns share one receiving case, which sets both the top row and the left column
// again.
BOOL CGXGridUpdateHintImp::HintFrozenCols(CGXGridCore* pGrid, ROWCOL nFrozen, ROWCOL nHeader, UINT flags) {
  CGXGridHint hint(GX_HINT_FROZENCOLS, m_nHintGroup);
  hint.m_nCol1 = nFrozen, hint.m_nCol2 = nHeader;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Receivers apply the zoom only if the parameter object says that all views zoom together.
BOOL CGXGridUpdateHintImp::HintStoreZoom(CGXGridCore* pGrid, int nZoom) {
  CGXGridHint hint(GX_HINT_STOREZOOM, m_nHintGroup);
  hint.m_nValue1 = (DWORD)nZoom;
  hint.m_nValue3 = 0;  // the sender's splitter window: none
  return UpdateAllViews(pGrid, hint);
}

// Sends the old zoom, not the new one, unlike HintStoreZoom.
BOOL CGXGridUpdateHintImp::HintUpdateZoom(CGXGridCore* pGrid, int nOldZoom, UINT flags) {
  CGXGridHint hint(GX_HINT_UPDATEZOOM, m_nHintGroup);
  hint.m_nValue1 = (DWORD)nOldZoom;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Returns whether all receivers agreed and not whether one was reached. With three other grids of
// which the second refuses, the third is still asked and the result is FALSE. With no other grid
// the result is TRUE, so a lone view is never held back.
BOOL CGXGridUpdateHintImp::HintStoreCurrentCell(CGXGridCore* pGrid, BOOL bStore, UINT flags) {
  CGXGridHint hint(GX_HINT_STORECURRENTCELL, m_nHintGroup);
  hint.m_nValue1 = (DWORD)bStore;
  hint.m_nFlags = flags;
  BOOL bAllDone = TRUE;
  Broadcast(pGrid, hint, bAllDone);
  return bAllDone;
}

// Only the first corner is used, as the cell's row and column.
BOOL CGXGridUpdateHintImp::HintSetCurrentCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT flags) {
  CGXGridHint hint(GX_HINT_SETCURRENTCELL, m_nHintGroup);
  hint.m_nRow1 = nRow;
  hint.m_nCol1 = nCol;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// No flags are set, and the receiving case passes on nothing but the value.
BOOL CGXGridUpdateHintImp::HintUpdateReadOnly(CGXGridCore* pGrid, BOOL bReadOnly) {
  CGXGridHint hint(GX_HINT_UPDATEREADONLY, m_nHintGroup);
  hint.m_nValue1 = (DWORD)bReadOnly;
  return UpdateAllViews(pGrid, hint);
}

// The flags must go into m_nValue3, where the receiving case looks for them.
BOOL CGXGridUpdateHintImp::HintDrawSelectionChange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags) {
  CGXGridHint hint(GX_HINT_SELECTIONCHANGE, m_nHintGroup);
  hint.m_range = range;
  hint.m_nValue3 = flags;
  return UpdateAllViews(pGrid, hint);
}

// Here the flags come before the corners in the parameter list, the reverse of HintRedrawRange;
// they too travel in m_nValue3.
BOOL CGXGridUpdateHintImp::HintDrawRangeChange(CGXGridCore* pGrid, UINT flags, ROWCOL nTop, ROWCOL nLeft,
                                               ROWCOL nBottom, ROWCOL nRight) {
  CGXGridHint hint(GX_HINT_DRAWRANGECHANGE, m_nHintGroup);
  hint.m_nValue3 = flags;
  hint.m_nRow1 = nTop, hint.m_nCol1 = nLeft, hint.m_nRow2 = nBottom, hint.m_nCol2 = nRight;
  return UpdateAllViews(pGrid, hint);
}

// Sends the bare code, since the receiver walks the selection itself.
BOOL CGXGridUpdateHintImp::HintDrawAllSelected(CGXGridCore* pGrid) {
  CGXGridHint hint(GX_HINT_DRAWALLSELECTED, m_nHintGroup);
  return UpdateAllViews(pGrid, hint);
}

// The receiver's RedrawFloatedRange gets the corners and flags unchanged.
BOOL CGXGridUpdateHintImp::HintRedrawFloatedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                  ROWCOL nRight, UINT flags) {
  CGXGridHint hint(GX_HINT_REDRAWFLOATEDRANGE, m_nHintGroup);
  hint.m_nRow1 = nTop, hint.m_nCol1 = nLeft, hint.m_nRow2 = nBottom, hint.m_nCol2 = nRight;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Same layout as the floated form; only the code tells the receiver which redraw to call.
BOOL CGXGridUpdateHintImp::HintRedrawMergedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                 ROWCOL nRight, UINT flags) {
  CGXGridHint hint(GX_HINT_REDRAWMERGEDRANGE, m_nHintGroup);
  hint.m_nRow1 = nTop, hint.m_nCol1 = nLeft, hint.m_nRow2 = nBottom, hint.m_nCol2 = nRight;
  hint.m_nFlags = flags;
  return UpdateAllViews(pGrid, hint);
}

// Differs from HintRedrawAll in the code and in the field for the flags, here m_nValue3; both end
// in the receiver's Redraw.
BOOL CGXGridUpdateHintImp::HintRedraw(CGXGridCore* pGrid, UINT flags) {
  CGXGridHint hint(GX_HINT_REDRAW, m_nHintGroup);
  hint.m_nValue3 = flags;
  return UpdateAllViews(pGrid, hint);
}
