// Selecting by the user (GXUserSelectRangeImp.h).
#include "GXUserSelectRangeImp.h"

#include <algorithm>
#include <vector>

namespace {

// The corners must arrive ordered, since only top and left are tested for 0. A 0 there widens the
// range: (3, 0, 5, 0) gives rows 3 to 5, (0, 2, 0, 4) gives columns 2 to 4, and (0, 0, ...) gives
// the whole table whatever the other two are.
CGXCellRange FromCorners(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight) {
  CGXCellRange r;
  if (nTop == 0 && nLeft == 0)
    r.SetTable();
  else if (nLeft == 0)
    r.SetRows(nTop, nBottom);
  else if (nTop == 0)
    r.SetCols(nLeft, nRight);
  else
    r.SetCells(nTop, nLeft, nBottom, nRight);
  return r;
}

// The cells of a range within the grid's rows and columns.
CGXCellRange AsCells(CGXGridCore* pGrid, const CGXCellRange& range) {
  CGXCellRange r = range;
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  // Rows, columns and the table become plain cell blocks here, starting at row 1 and column 1, so
  // later code can intersect and unite ranges of different kinds.
  r.ExpandToCells(1, 1, nRows, nCols);
  r.bottom = std::min(r.bottom, nRows);
  r.right = std::min(r.right, nCols);
  // A range wholly past the end turns invalid instead of wrong: rows 12 to 14 in a grid of 10 rows
  // get bottom 10 below top 12. An input that was invalid stays invalid.
  r.m_bValid = range.IsValid() && r.top <= r.bottom && r.left <= r.right;
  return r;
}

void Repaint(CGXGridCore* pGrid, const CGXCellRange& range) {
  if (range.IsValid() && !pGrid->GetParam()->m_bLockUpdate)
    pGrid->RedrawRowCol(range);
}

// Nonzero means a list box mode, in which SetRangeCorners widens what it stores to whole rows.
WORD ListModes(const CGXGridParam* p) { return p->m_nSpecialMode & (GX_MODELBOX_SS | GX_MODELBOX_MS); }

// Adds a range that is not valid yet and returns its place, which a later SetRangeCorners fills
// in.
POSITION AppendEmpty(CGXRangeList& list) { return list.AddRange(CGXCellRange()); }

// The range grown to hold the cell (the cell itself when the range is not valid yet).
void GXGrowRange(CGXCellRange& range, ROWCOL nRow, ROWCOL nCol) {
  const CGXCellRange cell(nRow, nCol, nRow, nCol);
  if (!range.IsValid())
    range = cell;
  else
    range.UnionRanges(CGXCellRange(range), cell);
}

// Holds the merged and floating cells' evaluation back for a repaint of the selection, and puts
// the switch back as it was.
class HoldBack {
 public:
  explicit HoldBack(CGXGridCore* pGrid) : m_pGrid(pGrid), m_bOld(pGrid->m_userTrack.bHoldBack) {
    pGrid->m_userTrack.bHoldBack = TRUE;
  }
  // Restoring the saved value rather than FALSE lets one holder live inside another, and the
  // destructor covers early returns too.
  ~HoldBack() { m_pGrid->m_userTrack.bHoldBack = m_bOld; }

 private:
  CGXGridCore* m_pGrid;
  BOOL m_bOld;
};

// The range the feature builds may have gone with a list emptied elsewhere (a stored layout read
// into the parameter object, another view's clearing): only a place still in the list is used.
POSITION LivePosition(const CGXRangeList& list, POSITION pos) {
  // The position is only compared, not followed, because its range may already be deleted.
  for (POSITION at = list.GetHeadPosition(); at != nullptr; list.GetNext(at))
    if (at == pos)
      return pos;
  return nullptr;
}

}  // namespace

// Sets the range at pos from two corners in either order, or empties the whole selection when pos
// is null. It neither asks for approval nor sends SelectionChanged; that is left to the callers. A
// pos that is not null must still be in the list.
void CGXGridUserSelectRangeImp::SetRangeCorners(CGXGridCore* pGrid, POSITION pos, ROWCOL nTop, ROWCOL nLeft,
                                                ROWCOL nBottom, ROWCOL nRight) {
  CGXGridParam* p = pGrid->GetParam();
  CGXRangeList& list = p->m_selection;
  if (pos == nullptr) {
    // The repaint walks the list, so it has to run before the ranges are deleted.
    if (!list.IsEmpty())
      pGrid->DrawAllSelected(FALSE);
    list.DeleteAll();
    // Every position into the list is gone after DeleteAll, so the remembered one must go with it.
    pGrid->m_userTrack.posSelRange = nullptr;
    return;
  }
  // With the columns set to 0, FromCorners makes whole rows: (3, 2) to (5, 4) is stored as rows 3
  // to 5.
  if (ListModes(p) != 0)
    nLeft = nRight = 0;
  CGXCellRange* pRange = list.GetRangeAt(pos);
  // A copy is needed because the range is overwritten in place and DrawRangeChange compares the
  // old with the new.
  const CGXCellRange old = *pRange;
  *pRange = FromCorners(std::min(nTop, nBottom), std::min(nLeft, nRight), std::max(nTop, nBottom),
                        std::max(nLeft, nRight));
  pGrid->DrawRangeChange(old, *pRange);
}

// Selecting appends the range without looking for overlaps. Deselecting replaces each range that
// meets the cut by the parts left around it. FALSE comes back only for an invalid range; a cut
// that meets nothing still returns TRUE.
BOOL CGXGridUserSelectRangeImp::ChangeRangeList(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect) {
  CGXRangeList& list = pGrid->GetParam()->m_selection;
  if (!range.IsValid())
    return FALSE;
  if (bSelect) {
    list.AddRange(range);
    return TRUE;
  }
  const CGXCellRange cut = AsCells(pGrid, range);
  if (!cut.IsValid())
    return TRUE;
  // Removed positions and remaining parts are collected first and applied after the loop, so the
  // walk does not meet its own new parts or lose its place.
  std::vector<POSITION> met;
  std::vector<CGXCellRange> rest;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    POSITION cur = pos;
    const CGXCellRange sel = *list.GetRangeAt(pos);
    list.GetNext(pos);
    const CGXCellRange s = AsCells(pGrid, sel);
    CGXCellRange meet;
    if (!s.IsValid() || !meet.IntersectRanges(s, cut))
      continue;
    met.push_back(cur);
    // Cutting rows out of rows or the table leaves whole rows, and likewise for columns. Other
    // mixtures leave cell blocks, limited to the grid's present size.
    const BOOL bRowParts = range.IsRows() && (sel.IsRows() || sel.IsTable());
    const BOOL bColParts = range.IsCols() && (sel.IsCols() || sel.IsTable());
    auto rows = [&](ROWCOL a, ROWCOL b) {
      rest.push_back(bRowParts ? CGXCellRange().SetRows(a, b) : CGXCellRange(a, s.left, b, s.right));
    };
    auto cols = [&](ROWCOL a, ROWCOL b) {
      rest.push_back(bColParts ? CGXCellRange().SetCols(a, b) : CGXCellRange(s.top, a, s.bottom, b));
    };
    // Up to four parts remain, each as wide or as high as the old range. Cutting cell (3, 3) from
    // rows 1 to 5, columns 1 to 5 leaves rows 1-2 and 4-5 at full width and columns 1-2 and 4-5 at
    // full height. The parts overlap at the corners, but none holds the cut cell.
    if (meet.top > s.top)
      rows(s.top, meet.top - 1);
    if (meet.bottom < s.bottom)
      rows(meet.bottom + 1, s.bottom);
    if (meet.left > s.left)
      cols(s.left, meet.left - 1);
    if (meet.right < s.right)
      cols(meet.right + 1, s.right);
  }
  for (const CGXCellRange& r : rest)
    list.AddRange(r);
  for (POSITION pos : met) {
    // A drag or key selection still pointing at this range would otherwise follow a deleted
    // position.
    if (pGrid->m_userTrack.posSelRange == pos)
      pGrid->m_userTrack.posSelRange = nullptr;
    list.DeleteAt(pos);
  }
  return TRUE;
}

BOOL CGXGridUserSelectRangeImp::SelectRange(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bSelect,
                                            BOOL bRepaint) {
  CGXRangeList old;
  // The list is copied before the change so that DrawSelectionChange can find the cells whose
  // state differs.
  pGrid->GetSelectedRanges(old, FALSE);
  if (!ChangeRangeList(pGrid, range, bSelect))
    return FALSE;
  pGrid->SelectionChanged(&range, FALSE, FALSE);
  if (bRepaint)
    pGrid->DrawSelectionChange(range, old, TRUE);
  return TRUE;
}

void CGXGridUserSelectRangeImp::DrawSelectionChange(CGXGridCore* pGrid, const CGXCellRange& range,
                                                    const CGXRangeList& oldList, BOOL bUpdate) {
  (void)range;
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || p->m_bLockUpdate)
    return;
  const HoldBack hold(pGrid);
  // Only the cells on the window can show a change; the others are painted as they are when
  // they are scrolled in. One rectangle around every cell that changed is repainted.
  const ROWCOL nLastRow = std::min(pGrid->GetLastVisibleRow(), pGrid->GetRowCount());
  const ROWCOL nLastCol = std::min(pGrid->GetLastVisibleCol(), pGrid->GetColCount());
  std::vector<ROWCOL> rows, cols;
  // Frozen rows stay on the window however far it is scrolled, so they are gathered apart from the
  // scrolled ones. With 2 frozen rows, top row 10 and last visible row 30, the list is 1, 2, 10 to
  // 30.
  for (ROWCOL r = 1; r <= pGrid->GetFrozenRows() && r <= nLastRow; ++r)
    rows.push_back(r);
  for (ROWCOL r = std::max(pGrid->GetTopRow(), pGrid->GetFrozenRows() + 1); r <= nLastRow; ++r)
    rows.push_back(r);
  for (ROWCOL c = 1; c <= pGrid->GetFrozenCols() && c <= nLastCol; ++c)
    cols.push_back(c);
  for (ROWCOL c = std::max(pGrid->GetLeftCol(), pGrid->GetFrozenCols() + 1); c <= nLastCol; ++c)
    cols.push_back(c);
  CGXCellRange changed;
  // A cell counts as changed when it is in one list but not the other. The negations reduce both
  // BOOLs to 0 or 1, so two different nonzero values still compare equal.
  for (ROWCOL r : rows)
    for (ROWCOL c : cols)
      if (!oldList.IsCellInList(r, c) != !p->m_selection.IsCellInList(r, c))
        GXGrowRange(changed, r, c);
  if (!changed.IsValid())
    return;
  pGrid->RedrawRowCol(changed, bUpdate ? GX_UPDATENOW : GX_INVALIDATE);
}

void CGXGridUserSelectRangeImp::DrawRangeChange(CGXGridCore* pGrid, const CGXCellRange& oldRange,
                                                const CGXCellRange& newRange) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || p->m_bLockUpdate)
    return;
  const HoldBack hold(pGrid);
  const CGXCellRange a = AsCells(pGrid, oldRange), b = AsCells(pGrid, newRange);
  // A range just appended is not valid, so the area then starts from the new one alone. With both
  // valid, the union covers cells left as well as cells gained: rows 3 to 6 shrinking to 3 to 4
  // repaints 3 to 6.
  CGXCellRange area = a.IsValid() ? a : b;
  if (a.IsValid() && b.IsValid())
    area.UnionRanges(a, b);
  if (area.IsValid())
    pGrid->RedrawRowCol(area, GX_INVALIDATE);
}

void CGXGridUserSelectRangeImp::DrawAllSelected(CGXGridCore* pGrid, BOOL bHint) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return;
  if (!p->m_bLockUpdate) {
    const HoldBack hold(pGrid);
    for (POSITION pos = p->m_selection.GetHeadPosition(); pos != nullptr;) {
      Repaint(pGrid, *p->m_selection.GetRangeAt(pos));
      p->m_selection.GetNext(pos);
    }
  }
  // The hint is outside the lock test, so it goes out even while this grid's own repainting is
  // locked.
  if (bHint && pGrid->IsSendingHints())
    pGrid->GetUpdateHintImp()->HintRedrawAll(pGrid, GX_INVALIDATE);
}

// Starts a selection gesture: picks the kind of range from the cell hit, empties or keeps the old
// selection, and leaves the anchor, the range's position and GX_TRACK_SELECTING in the tracking
// state. MouseMove and ButtonUp do nothing without that flag.
BOOL CGXGridUserSelectRangeImp::ButtonDown(CGXGridCore* pGrid, UINT nFlags, CPoint point, ROWCOL nRow,
                                           ROWCOL nCol) {
  (void)point;
  CGXGridParam* p = pGrid->GetParam();
  CGXRangeList& list = p->m_selection;
  GXUserTrackState& t = pGrid->m_userTrack;
  const ROWCOL H = pGrid->GetHeaderRows(), V = pGrid->GetHeaderCols();
  if (nRow == 0 && nCol == 0) {
    if (p->IsSelectionAllowed(GX_SELTABLE) && pGrid->ApproveCellSelect(0, 0, nFlags)) {
      CGXCellRange table;
      table.SetTable();
      BOOL bSelected = FALSE;
      for (POSITION pos = list.GetHeadPosition(); pos != nullptr && !bSelected;)
        bSelected = list.GetRangeAt(pos)->IsTable(), list.GetNext(pos);
      // A second click on the corner deselects the table. That cut covers every cell, so other
      // selected ranges within the grid go as well.
      SelectRange(pGrid, table, !bSelected, TRUE);
    }
    return TRUE;
  }
  // With one header row and one header column, a press on (1, 4) needs column selection, (4, 1)
  // needs row selection, and (4, 4) needs cell selection.
  WORD nNeed = GX_SELCELL;
  if (nRow <= H && nCol > V)
    nNeed = GX_SELCOL;
  else if (nCol <= V && nRow > H)
    nNeed = GX_SELROW;
  const WORD nModes = ListModes(p);
  t.nMouseTrackFlags = 0;
  BOOL bCtrl = (nFlags & GX_MK_CONTROL) && p->IsSelectionAllowed(GX_SELMULTIPLE);
  BOOL bShift = (nFlags & GX_MK_SHIFT) && p->IsSelectionAllowed(GX_SELSHIFT);
  // The list box modes set aside the GX_SELMULTIPLE and GX_SELSHIFT permissions: GX_MODELBOX_MS
  // takes both keys as pressed, GX_MODELBOX_SS ignores them.
  if (nModes & GX_MODELBOX_MS) {
    bCtrl = (nFlags & GX_MK_CONTROL) != 0;
    bShift = (nFlags & GX_MK_SHIFT) != 0;
  } else if (nModes & GX_MODELBOX_SS) {
    bCtrl = bShift = FALSE;
  }
  if (!p->IsSelectionAllowed(0xFF) || !pGrid->ApproveCellSelect(nRow, nCol, nFlags))
    return FALSE;
  ROWCOL cr = 0, cc = 0;
  const BOOL bActive = pGrid->GetActiveCell(cr, cc);
  if (!bShift) {
    if (!bCtrl) {
      // Approval with null asks about emptying the selection, and must come before anything is
      // deleted.
      if (!pGrid->ApproveSelectionChange(nullptr))
        return FALSE;
      SetRangeCorners(pGrid, nullptr, 0, 0, 0, 0);
      pGrid->SelectionChanged(nullptr, FALSE, FALSE);
    } else if (list.IsEmpty() && bActive && (cr != nRow || cc != nCol) && nModes == 0) {
      // Ctrl keeps the current cell selected beside the new range.
      list.AddRange(CGXCellRange(cr, cc, cr, cc));
    }
  }
  // This test follows the emptying above, so a plain click on a kind that is not allowed still
  // clears the old selection.
  if (!p->IsSelectionAllowed(nNeed))
    return FALSE;
  if (bShift) {
    // Shift reshapes the last range in the list from the anchor of the earlier gesture. With an
    // empty list the current cell is the anchor: current cell (2, 2) and a Shift click on (5, 4)
    // give rows 2 to 5, columns 2 to 4.
    POSITION pos = list.GetTailPosition();
    if (pos == nullptr) {
      pos = AppendEmpty(list);
      t.nAnchorRow = bActive ? cr : nRow;
      t.nAnchorCol = bActive ? cc : nCol;
    }
    t.posSelRange = pos;
    const CGXCellRange range = FromCorners(t.nAnchorRow, t.nAnchorCol, nRow, nCol);
    if (pGrid->ApproveSelectionChange(&range)) {
      SetRangeCorners(pGrid, pos, t.nAnchorRow, t.nAnchorCol, nRow, nCol);
      pGrid->SelectionChanged(list.GetRangeAt(pos), FALSE, FALSE);
    }
    t.nLastRow = nRow;
    t.nLastCol = nCol;
    t.nMouseTrackFlags |= GX_TRACK_SELECTING;
    return TRUE;
  }
  t.posSelRange = AppendEmpty(list);
  t.nAnchorRow = t.nLastRow = nRow;
  t.nAnchorCol = t.nLastCol = nCol;
  // A Ctrl click on one cell adds that cell; a plain one leaves the cell current, not selected.
  t.nMouseTrackFlags |= GX_TRACK_SELECTING | (bCtrl ? GX_TRACK_KEEPCELL : 0);
  // For a single cell the appended range stays empty for now; MouseMove fills it, or ButtonUp
  // decides what the click meant.
  if (nNeed == GX_SELCELL && nModes == 0)
    return TRUE;
  ROWCOL nTop = nRow, nLeft = 0, nBottom = nRow, nRight = 0;
  if (!(nModes & GX_MODELBOX_SS) && nRow <= H) {
    nTop = nBottom = 0;
    nLeft = nRight = nCol;
  }
  const CGXCellRange range = FromCorners(nTop, nLeft, nBottom, nRight);
  if (pGrid->ApproveSelectionChange(&range)) {
    SetRangeCorners(pGrid, t.posSelRange, nTop, nLeft, nBottom, nRight);
    pGrid->SelectionChanged(&range, FALSE, FALSE);
  }
  return TRUE;
}

// Reshapes the range from the anchor to the cell under the pointer. The row and column are
// references because a drag among cells hands the limited values back to the caller.
BOOL CGXGridUserSelectRangeImp::MouseMove(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol) {
  pGrid->m_userTrack.posSelRange = LivePosition(pGrid->GetParam()->m_selection, pGrid->m_userTrack.posSelRange);
  CGXGridParam* p = pGrid->GetParam();
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!p->IsSelectionAllowed(0xFF) || !(t.nMouseTrackFlags & GX_TRACK_SELECTING))
    return FALSE;
  const ROWCOL H = pGrid->GetHeaderRows(), V = pGrid->GetHeaderCols();
  ROWCOL nTop, nLeft, nBottom, nRight;
  if (ListModes(p) & GX_MODELBOX_SS) {
    // In this mode the range is the one row under the pointer, not a span from the anchor.
    nTop = nBottom = std::max(nRow, H + 1);
    nLeft = nRight = 0;
  } else if (t.nAnchorRow <= H) {
    nTop = nBottom = 0;
    nLeft = t.nAnchorCol;
    // Column 0 together with top 0 would make FromCorners return the whole table, so the drag
    // stops at column 1. The row drag below keeps to row 1 for the same reason.
    nRight = std::max<ROWCOL>(nCol, 1);
  } else if (t.nAnchorCol > V) {
    // A drag that starts on a cell stays among the cells, even over the headers.
    nRow = std::max(nRow, H + 1);
    nCol = std::max(nCol, V + 1);
    nTop = t.nAnchorRow;
    nLeft = t.nAnchorCol;
    nBottom = nRow;
    nRight = nCol;
  } else {
    nTop = t.nAnchorRow;
    nBottom = std::max<ROWCOL>(nRow, 1);
    nLeft = nRight = 0;
  }
  // Stored even if the new range is refused, because ButtonUp compares this place with the anchor
  // to recognise a click on one cell.
  t.nLastRow = nRow;
  t.nLastCol = nCol;
  CGXRangeList& list = p->m_selection;
  POSITION pos = t.posSelRange;
  if (pos == nullptr || list.IsEmpty())
    return TRUE;
  const CGXCellRange range = FromCorners(std::min(nTop, nBottom), std::min(nLeft, nRight), std::max(nTop, nBottom),
                                         std::max(nLeft, nRight));
  // An unchanged range returns before approval, repaint and notification, as when the pointer
  // moves within one cell.
  if (*list.GetRangeAt(pos) == range)
    return TRUE;
  if (pGrid->ApproveSelectionChange(&range)) {
    SetRangeCorners(pGrid, pos, nTop, nLeft, nBottom, nRight);
    pGrid->SelectionChanged(list.GetRangeAt(pos), TRUE, FALSE);
  }
  return TRUE;
}

BOOL CGXGridUserSelectRangeImp::ButtonUp(CGXGridCore* pGrid) {
  CGXGridParam* p = pGrid->GetParam();
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!p->IsSelectionAllowed(0xFF) || !(t.nMouseTrackFlags & GX_TRACK_SELECTING))
    return FALSE;
  // Only the selecting bit is cleared; GX_TRACK_KEEPCELL is still read below.
  t.nMouseTrackFlags &= ~GX_TRACK_SELECTING;
  if (t.nAnchorRow == 0 && t.nAnchorCol == 0)
    return TRUE;
  // Also true when the pointer went elsewhere and came back to the cell where the press began.
  const BOOL bOneCell = t.nAnchorRow == t.nLastRow && t.nAnchorCol == t.nLastCol && t.nAnchorRow > 0 &&
                        t.nAnchorCol > 0 && t.nAnchorRow > pGrid->GetHeaderRows() &&
                        t.nAnchorCol > pGrid->GetHeaderCols();
  if (ListModes(p) == 0 && bOneCell) {
    if (!(t.nMouseTrackFlags & GX_TRACK_KEEPCELL)) {
      // A plain click selects nothing: the current cell shows where the user is.
      if (!p->m_bKeepSingleCell)
        SetRangeCorners(pGrid, nullptr, 0, 0, 0, 0);
      return TRUE;
    }
    // After a Ctrl click without a drag the appended range is still empty, so the cell is written
    // into it here.
    const CGXCellRange cell(t.nAnchorRow, t.nAnchorCol, t.nAnchorRow, t.nAnchorCol);
    if (t.posSelRange != nullptr && pGrid->ApproveSelectionChange(&cell))
      SetRangeCorners(pGrid, t.posSelRange, cell.top, cell.left, cell.bottom, cell.right);
  }
  pGrid->SelectionChanged(t.posSelRange != nullptr ? p->m_selection.GetRangeAt(t.posSelRange) : nullptr, FALSE,
                          FALSE);
  return TRUE;
}

// Moves the current cell by key and makes the selection follow. In the list box modes it selects
// rows; otherwise it extends a range only with Shift and GX_SELKEYBOARD, from the cell where the
// extension began.
BOOL CGXGridUserSelectRangeImp::KeyMove(CGXGridCore* pGrid, int nDirection, ROWCOL nCount, BOOL bShiftDown) {
  CGXGridParam* p = pGrid->GetParam();
  GXUserTrackState& t = pGrid->m_userTrack;
  CGXRangeList& list = p->m_selection;
  t.posSelRange = LivePosition(list, t.posSelRange);
  const BOOL bExtend = bShiftDown && p->IsSelectionAllowed(GX_SELKEYBOARD);
  const WORD nModes = ListModes(p);
  ROWCOL r = 0, c = 0;
  if (nModes != 0) {
    if (!pGrid->GetActiveCell(r, c))
      return pGrid->StepCurrentCell(nDirection, nCount, TRUE);
    // Only GX_MODELBOX_MS with Shift extends an existing range; otherwise the selection starts
    // afresh with the row reached.
    const BOOL bKeep = (nModes & GX_MODELBOX_MS) && bExtend && t.posSelRange != nullptr;
    if (!bKeep) {
      if (!pGrid->ApproveSelectionChange(nullptr))
        return FALSE;
      SetRangeCorners(pGrid, nullptr, 0, 0, 0, 0);
      pGrid->SelectionChanged(nullptr, FALSE, TRUE);
      t.posSelRange = AppendEmpty(list);
      t.nAnchorRow = r;
      t.nAnchorCol = c;
    }
    if (!pGrid->StepCurrentCell(nDirection, nCount, TRUE) || !pGrid->GetActiveCell(r, c))
      return FALSE;
    // From anchor row 3, extending to row 5 selects rows 3 to 5; without extending only row 5 is
    // selected.
    const ROWCOL nFrom = bKeep ? t.nAnchorRow : r;
    if (t.posSelRange != nullptr)
      SetRangeCorners(pGrid, t.posSelRange, nFrom, 0, r, 0);
    t.nLastRow = r;
    t.nLastCol = c;
    // The anchor follows the current row, so a later Shift move starts from there.
    if (!bKeep || (nModes & GX_MODELBOX_SS)) {
      t.nAnchorRow = r;
      t.nAnchorCol = c;
    }
    pGrid->SelectionChanged(t.posSelRange != nullptr ? list.GetRangeAt(t.posSelRange) : nullptr, FALSE, TRUE);
    return TRUE;
  }
  if (!bExtend) {
    const BOOL bMoved = pGrid->StepCurrentCell(nDirection, nCount, TRUE);
    // The selected ranges stay in the list; only the link is dropped, so the next Shift move
    // starts a new range at the cell then current.
    t.posSelRange = nullptr;
    return bMoved;
  }
  if (t.posSelRange == nullptr) {
    if (!pGrid->GetActiveCell(r, c) || !pGrid->ApproveCellSelect(r, c, 0) || !pGrid->ApproveSelectionChange(nullptr))
      return FALSE;
    SetRangeCorners(pGrid, nullptr, 0, 0, 0, 0);
    pGrid->SelectionChanged(nullptr, FALSE, TRUE);
    t.posSelRange = AppendEmpty(list);
    // The anchor is taken before the step, so the cell the user leaves is part of the range.
    t.nAnchorRow = r;
    t.nAnchorCol = c;
  }
  if (!pGrid->StepCurrentCell(nDirection, nCount, FALSE) || !pGrid->GetActiveCell(r, c))
    return FALSE;
  const CGXCellRange range(t.nAnchorRow, t.nAnchorCol, r, c);
  if (!pGrid->ApproveSelectionChange(&range))
    return FALSE;
  // The anchor stays fixed, so moving back shrinks the range: anchored at (4, 4), going from (6,
  // 4) up to (5, 4) leaves rows 4 to 5.
  SetRangeCorners(pGrid, t.posSelRange, t.nAnchorRow, t.nAnchorCol, r, c);
  t.nLastRow = r;
  t.nLastCol = c;
  pGrid->SelectionChanged(list.GetRangeAt(t.posSelRange), FALSE, TRUE);
  return TRUE;
}

// With Ctrl held, takes a selected row or column out of the selection by a click on its header.
// FALSE means nothing was deselected here.
BOOL CGXGridUserSelectRangeImp::CtrlClickHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
  if (!pGrid->WndIsKeyDown(GX_VK_CONTROL))
    return FALSE;
  CGXRangeList& list = pGrid->GetParam()->m_selection;
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!list.IsCellInList(nRow, nCol, t.posSelRange))
    return FALSE;
  // The corner belongs to neither kind of header: its click toggles the whole table.
  CGXCellRange whole;
  if (nRow <= pGrid->GetHeaderRows() && nCol <= pGrid->GetHeaderCols())
    return FALSE;
  // With rows 2 to 6 selected, a click on the header of row 4 makes ChangeRangeList leave rows 2
  // to 3 and 5 to 6.
  if (nCol <= pGrid->GetHeaderCols())
    whole.SetRows(nRow, nRow);
  else if (nRow <= pGrid->GetHeaderRows())
    whole.SetCols(nCol, nCol);
  else
    return FALSE;
  // Without a position, further mouse moves change no range, so the row or column just removed is
  // not selected again by the same gesture.
  t.posSelRange = nullptr;
  return SelectRange(pGrid, whole, FALSE, TRUE);
}
