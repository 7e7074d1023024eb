// Covered cells and their pool (GXCoveredCellsImp.h).
#include "GXCoveredCellsImp.h"

#include "GXGridState.h"
#include "GXSpanWalk.h"
#include "GXUpdateHintImp.h"

#include <algorithm>
#include <new>

// Keeps the ranges of cells that are hidden under one covering cell, and finds the range that lies
// over a given cell. The list in the grid's parameters holds the ranges; the pool is an index over
// it, from row and column to list node, that spares walking the list. A span the pool could not
// take marks it incomplete, and a miss then falls back to the list. A change first goes into list
// and pool together, then floats and merges are refreshed, the area is redrawn, and last an undo
// command is recorded. Pool entries are list nodes, so they must leave the pool before their node
// is deleted.
IMPLEMENT_DYNAMIC(CGXCoveredCellPool, CObject)

// --- the pool ---------------------------------------------------------------------------------------

POSITION CGXCoveredCellPool::Lookup(ROWCOL nRow, ROWCOL nCol) const {
  auto row = m_rows.find(nRow);
  if (row == m_rows.end())
    return nullptr;
  auto cell = row->second.find(nCol);
  return cell == row->second.end() ? nullptr : cell->second;
}

// An empty pool counts as complete: with nothing entered, nothing has been refused yet. RefillPool
// relies on this when it starts over.
void CGXCoveredCellPool::RemoveAll() {
  m_rows.clear();
  m_nCells = 0;
  m_bComplete = TRUE;
}

// Enters a span under its list node, or takes one out when node is null. FALSE means that nothing
// was removed, or that the span was refused; callers that add a span answer a refusal by marking
// the pool incomplete.
BOOL CGXCoveredCellPool::SetSpan(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, POSITION node) {
  if (nBottom < nTop || nRight < nLeft)
    return FALSE;
  if (node == nullptr) {
    BOOL bChanged = FALSE;
    for (ROWCOL r = nTop;; ++r) {
      auto row = m_rows.find(r);
      if (row != m_rows.end()) {
        auto it = row->second.find(nLeft);
        if (it != row->second.end()) {
          const POSITION was = it->second;
          // Removal follows the run of cells that share the node found at nLeft, not nRight. If
          // columns 2 to 4 of a row belong to one node, removing from column 2 takes out all
          // three, even when nRight is 2. A gap or another node ends the run.
          for (ROWCOL c = nLeft; it != row->second.end() && it->first == c && it->second == was; ++c) {
            it = row->second.erase(it);
            --m_nCells;
            bChanged = TRUE;
            if (c == (ROWCOL)-1)
              break;
          }
          if (row->second.empty())
            m_rows.erase(row);
        }
      }
      // Compared at the end of the body because a loop condition of r <= nBottom would never fail
      // for the largest ROWCOL.
      if (r == nBottom)
        break;
    }
    return bChanged;
  }
  // A single cell hides no other, so it is never entered.
  if (nTop == nBottom && nLeft == nRight)
    return FALSE;
  // Everything is checked first, so that a refused span leaves the pool as it was.
  const uint64_t nCells = (uint64_t)(nBottom - nTop + 1) * (uint64_t)(nRight - nLeft + 1);
  if (nCells > kMaxCells || m_nCells + nCells > kMaxCells)
    return FALSE;
  size_t nOwn = 0;
  for (ROWCOL r = nTop; r <= nBottom; ++r) {
    auto row = m_rows.find(r);
    if (row == m_rows.end())
      continue;
    for (auto it = row->second.lower_bound(nLeft); it != row->second.end() && it->first <= nRight; ++it) {
      // A cell that already belongs to another range refuses the whole span, so no cell ever
      // changes its node here.
      if (it->second != node)
        return FALSE;
      ++nOwn;
    }
  }
  if (m_nCells - nOwn + nCells > kMaxCells)
    return FALSE;
  try {
    for (ROWCOL r = nTop; r <= nBottom; ++r) {
      std::map<ROWCOL, POSITION>& row = m_rows[r];
      for (ROWCOL c = nLeft; c <= nRight; ++c) {
        // emplace leaves a cell that is already there alone, so m_nCells grows only by cells that
        // are really new.
        if (row.emplace(c, node).second)
          ++m_nCells;
      }
      // A narrowed range leaves its old cells behind the new right edge.
      for (auto it = row.upper_bound(nRight); it != row.end() && it->second == node;) {
        it = row.erase(it);
        --m_nCells;
      }
    }
  } catch (const std::bad_alloc&) {
    // Cells entered before memory ran out stay in the pool. They carry the node they were meant to
    // have, and the caller marks the pool incomplete for the rest.
    return FALSE;
  }
  return TRUE;
}

CObject* CGXCoveredCellPoolImp::CreatePool() { return new (std::nothrow) CGXCoveredCellPool; }

// Rebuilds the index from the list. The node is saved before GetNext moves pos on, because the
// pool must hold the range's own position and not its successor's.
void CGXCoveredCellPoolImp::RefillPool(CObject* pObject, const CGXRangeList& list) {
  if (pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CGXCoveredCellPool)))
    return;
  auto* pPool = static_cast<CGXCoveredCellPool*>(pObject);
  pPool->RemoveAll();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    POSITION node = pos;
    const CGXCellRange* p = list.GetRangeAt(pos);
    list.GetNext(pos);
    // Skipped rather than offered to SetSpan, whose refusal of a single cell would needlessly mark
    // the pool incomplete.
    if (p->top == p->bottom && p->left == p->right)
      continue;
    // Ranges that are not plain cells, such as whole rows, are not entered cell by cell. They stay
    // in the list only, and the flag makes lookups go there.
    if (!p->IsCells() || !pPool->SetSpan(p->top, p->left, p->bottom, p->right, node))
      pPool->SetComplete(FALSE);
  }
}

void InstallCoveredCellPoolImp() {
  // Does nothing once a pool feature is installed, so repeated calls neither replace it nor
  // register a second one for deletion.
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pCoveredCellPoolImp != nullptr)
    return;
  pState->m_pCoveredCellPoolImp = new CGXCoveredCellPoolImp;
  pState->AddAppAutoDelete(pState->m_pCoveredCellPoolImp);
}

// --- the per-grid feature ---------------------------------------------------------------------------

namespace {

// Row and column numbers from here up are not accepted as cells; this also keeps out (ROWCOL)-1.
const ROWCOL kRowColLimit = 0x7FFFFFFF;

// Asks for the pool on first use. Null comes back when there is none or when the object is of
// another class, and callers then do with the list alone.
CGXCoveredCellPool* PoolOf(CGXGridParam* pParam) {
  if (pParam->m_pCoveredCellPool == nullptr)
    pParam->CreateCoveredCellPool();
  CObject* p = pParam->m_pCoveredCellPool;
  return p != nullptr && p->IsKindOf(RUNTIME_CLASS(CGXCoveredCellPool)) ? static_cast<CGXCoveredCellPool*>(p)
                                                                         : nullptr;
}

// The list node that covers the cell: through the pool where it knows, else by walking the list.
POSITION FindCovering(CGXGridParam* pParam, ROWCOL nRow, ROWCOL nCol) {
  if (pParam->m_coveredCells.IsEmpty())
    return nullptr;
  CGXCoveredCellPool* pPool = PoolOf(pParam);
  if (pPool != nullptr) {
    // A hit is good even in an incomplete pool; only a miss needs the flag to tell "not covered"
    // from "not known".
    if (POSITION node = pPool->Lookup(nRow, nCol))
      return node;
    if (pPool->IsComplete())
      return nullptr;
  }
  return pParam->m_coveredCells.FindRange(nRow, nCol);
}

}  // namespace

CGXCellRange* CGXGridCoveredCellsImp::GetCoveredRange(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol,
                                                      CGXCellRange& range) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || nRow >= kRowColLimit || nCol >= kRowColLimit)
    return nullptr;
  POSITION node = FindCovering(pParam, nRow, nCol);
  if (node == nullptr)
    return nullptr;
  // The caller gets a copy, and the returned pointer is to that copy, so it stays good when the
  // list changes. On null, range is left untouched.
  range = *pParam->m_coveredCells.GetRangeAt(node);
  return &range;
}

// Changes list and pool only: no drawing, no undo. With bSet FALSE it removes the range that
// starts exactly at the given cell. With bSet TRUE it adds a range or enlarges the one that starts
// there; a range equal to the present one gives FALSE, as nothing changes.
BOOL CGXGridCoveredCellsImp::StoreCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                     ROWCOL nRight, BOOL bSet) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || nBottom >= kRowColLimit || nRight >= kRowColLimit || nBottom < nTop || nRight < nLeft)
    return FALSE;
  // With this lock on, a read-only standard style blocks the change just as a read-only grid does.
  if (pParam->m_bLockReadOnly) {
    const CGXStyle& standard = pGrid->GetStandardStyle();
    if (pGrid->IsReadOnly() || (standard.GetInclude(CGXStyle::gxReadOnly) && standard.GetReadOnly()))
      return FALSE;
  }
  CGXRangeList& list = pParam->m_coveredCells;
  CGXCoveredCellPool* pPool = PoolOf(pParam);
  try {
    POSITION node = FindCovering(pParam, nTop, nLeft);
    CGXCellRange* pNodeRange = node != nullptr ? list.GetRangeAt(node) : nullptr;
    if (!bSet) {
      if (pNodeRange == nullptr || pNodeRange->top != nTop || pNodeRange->left != nLeft)
        return FALSE;
      // The pool goes first: pNodeRange points into the list and the pool holds the node, and
      // DeleteAt ends both.
      if (pPool != nullptr)
        pPool->SetSpan(pNodeRange->top, pNodeRange->left, pNodeRange->bottom, pNodeRange->right, nullptr);
      list.DeleteAt(node);
      return TRUE;
    }
    // A new range may neither meet another covered range nor shrink the one at its top-left cell.
    CGXCellRange widened(nTop, nLeft, nBottom, nRight);
    // Any growth means a conflict. Over an existing (2,2)-(4,4), a new (2,2)-(3,3) widens back to
    // (4,4) and is refused as a shrink, while (4,4)-(6,6) widens to (2,2)-(6,6) and is refused as
    // an overlap. A new (2,2)-(5,5) stays as it is and passes.
    ExpandRangeToCovered(pGrid, widened);
    if (!(widened == CGXCellRange(nTop, nLeft, nBottom, nRight)))
      return FALSE;
    // A range that would enclose another one (not its own former extent) is refused as well:
    // two ranges over one cell would leave the cell hidden under both.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      POSITION cur = pos;
      const CGXCellRange* p = list.GetRangeAt(pos);
      list.GetNext(pos);
      CGXCellRange meet;
      if (cur != node && meet.IntersectRanges(*p, widened))
        return FALSE;
    }
    if (node == nullptr) {
      POSITION added = list.AddRange(CGXCellRange(nTop, nLeft, nBottom, nRight));
      if (pPool != nullptr && !pPool->SetSpan(nTop, nLeft, nBottom, nRight, added))
        pPool->SetComplete(FALSE);
      return TRUE;
    }
    if (pNodeRange->top == nTop && pNodeRange->left == nLeft &&
        !(pNodeRange->bottom == nBottom && pNodeRange->right == nRight)) {
      if (pPool != nullptr) {
        // The old cells are taken out first so that they do not count against kMaxCells when the
        // larger span is checked.
        pPool->SetSpan(pNodeRange->top, pNodeRange->left, pNodeRange->bottom, pNodeRange->right, nullptr);
        if (!pPool->SetSpan(nTop, nLeft, nBottom, nRight, node))
          pPool->SetComplete(FALSE);
      }
      pNodeRange->SetCells(nTop, nLeft, nBottom, nRight);
      return TRUE;
    }
  } catch (const std::bad_alloc&) {
  }
  return FALSE;
}

// The full change, with repaint and undo. An extent of one cell means "uncover". FALSE from the
// store ends it before anything is redrawn or recorded.
BOOL CGXGridCoveredCellsImp::SetCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                   ROWCOL nRight, UINT flags, int nCmdMode) {
  if (pGrid->GetParam() == nullptr)
    return FALSE;
  CGXCellRange old(nTop, nLeft, nTop, nLeft);
  const BOOL bHadOld = GetCoveredRange(pGrid, nTop, nLeft, old) != nullptr && old.top == nTop && old.left == nLeft;
  // Without a range starting here, the old extent is the single cell. Undo then passes that cell
  // back, which reads as "uncover": covering (2,2)-(4,5) afresh records (2,2)-(2,2).
  if (!bHadOld)
    old.SetCells(nTop, nLeft, nTop, nLeft);
  const BOOL bSet = nBottom != nTop || nRight != nLeft;
  // Undo and redo put back an older extent, which may be smaller than the present one: the
  // present range goes first so that the store does not take the smaller one for a shrink.
  if (bSet && bHadOld && nCmdMode != gxDo && (nBottom < old.bottom || nRight < old.right))
    StoreCoveredCellsRowCol(pGrid, nTop, nLeft, nTop, nLeft, FALSE);
  if (!StoreCoveredCellsRowCol(pGrid, nTop, nLeft, nBottom, nRight, bSet))
    return FALSE;
  // Spans both the old and the new extent, so that cells which were just uncovered are repainted
  // too.
  CGXCellRange area(nTop, nLeft, std::max(nBottom, old.bottom), std::max(nRight, old.right));
  // The floats and merges there are worked out again (a covered cell neither floats nor merges),
  // and what they spanned is repainted with the cover.
  pGrid->RefreshFloatCells(area);
  pGrid->DelayMergeCells(area);
  pGrid->ExpandRangeToFloated(area);
  pGrid->ExpandRangeToMerged(area);
  UpdateCoveredCellsRowCol(pGrid, area.top, area.left, area.bottom, area.right, flags, TRUE);
  CGXAbstractCommandFactory* pUndo = pGrid->GetUndoFeature();
  if (pGrid->IsRecordingUndo(nCmdMode)) {
    if (CGXCommand* pCmd = pUndo->CreateSetCoveredCellsCmd(nTop, nLeft, old.bottom, old.right)) {
      pGrid->AddCommand(pCmd, nCmdMode);
      if (nCmdMode == gxUndo || nCmdMode == gxRedo)
        pGrid->SetCurrentCellAfterCommand(nTop, nLeft, TRUE);
    }
  }
  return TRUE;
}

// Repaints the area for this grid and, with bHint, tells the other views. While updates are locked
// this grid neither draws nor moves its current cell, but the hint is still sent.
void CGXGridCoveredCellsImp::UpdateCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                                      ROWCOL nRight, UINT flags, BOOL bHint) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return;
  if (!pParam->m_bLockUpdate) {
    CGXCellRange covered;
    ROWCOL nRedrawBottom = nBottom, nRedrawRight = nRight;
    if (GetCoveredRange(pGrid, nTop, nLeft, covered) != nullptr) {
      ROWCOL r, c;
      // The current cell may not stay hidden under the covering cell.
      if (pGrid->GetActiveCell(r, c) && covered.IsCellInRange(r, c) && (r != covered.top || c != covered.left))
        pGrid->ChangeCurrentCell(covered.top, covered.left);
      nRedrawBottom = std::max(nBottom, covered.bottom);
      nRedrawRight = std::max(nRight, covered.right);
    }
    pGrid->RedrawRowCol(CGXCellRange(nTop, nLeft, nRedrawBottom, nRedrawRight), flags);
  }
  // The other views share the list and the pool: they only redraw and move their current cells.
  if (bHint)
    GXSendSpanHint(pGrid, GX_HINT_UPDATECOVEREDCELLS, CGXCellRange(nTop, nLeft, nBottom, nRight), flags);
}

BOOL CGXGridCoveredCellsImp::ExpandRangeToCovered(CGXGridCore* pGrid, CGXCellRange& range) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pParam->m_coveredCells.IsEmpty() || !range.IsValid() || range.IsTable())
    return FALSE;
  // Every covered range the (growing) range meets is united into it, until none is left; the
  // same as visiting every cell of the range as it grows, without walking huge ranges cell by cell.
  BOOL bAny = FALSE;
  // Another pass follows each growth, because a range passed over earlier may be met now. Take
  // (1,1)-(2,2) with covers (1,3)-(1,4) and then (2,2)-(3,3) in the list: the first pass misses
  // the former and grows to (3,3), the second meets it and ends at (1,1)-(3,4).
  for (BOOL bGrew = TRUE; bGrew;) {
    bGrew = FALSE;
    for (POSITION pos = pParam->m_coveredCells.GetHeadPosition(); pos != nullptr;) {
      const CGXCellRange* p = pParam->m_coveredCells.GetRangeAt(pos);
      pParam->m_coveredCells.GetNext(pos);
      CGXCellRange meet;
      if (!meet.IntersectRanges(range, *p))
        continue;
      const CGXCellRange before = range;
      // Whole columns keep their row bounds and whole rows their column bounds; only the other
      // direction can grow.
      if (!range.IsCols()) {
        range.top = std::min(range.top, p->top);
        range.bottom = std::max(range.bottom, p->bottom);
      }
      if (!range.IsRows()) {
        range.left = std::min(range.left, p->left);
        range.right = std::max(range.right, p->right);
      }
      if (!(before == range))
        bGrew = bAny = TRUE;
    }
  }
  return bAny;
}

// Fits the covered ranges to the removal of rows or columns nFrom to nTo. A range reaching past
// both ends of the removed part is not touched here. pChanged is only ever set to TRUE, so one
// flag can gather the result of several calls.
BOOL CGXGridCoveredCellsImp::AdjustForRemoved(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged,
                                              BOOL bSkip, BOOL bRows) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || bSkip)
    return FALSE;
  const BOOL bLock = pParam->m_bLockUpdate;
  // Keeps each single change from redrawing this grid; the former value is put back at the end, so
  // an outer lock survives.
  pParam->m_bLockUpdate = TRUE;
  pGrid->BeginTrans(nullptr);
  // The work list is copied first: every change below rewrites the list.
  std::vector<CGXCellRange> ranges;
  for (POSITION pos = pParam->m_coveredCells.GetHeadPosition(); pos != nullptr;)
    ranges.push_back(*pParam->m_coveredCells.GetRangeAt(pos)), pParam->m_coveredCells.GetNext(pos);
  BOOL bChanged = FALSE;
  for (const CGXCellRange& r : ranges) {
    const ROWCOL nStart = bRows ? r.top : r.left, nEnd = bRows ? r.bottom : r.right;
    // The range begins before the removed part and ends in it, so its tail is cut off: rows 2 to 5
    // with 4 to 6 removed become 2 to 3. It is uncovered first because the store refuses to shrink
    // a range directly.
    if (nStart < nFrom && nEnd >= nFrom && nEnd <= nTo) {
      pGrid->SetCoveredCellsRowCol(r.top, r.left, r.top, r.left, 0);
      if (bRows)
        pGrid->SetCoveredCellsRowCol(r.top, r.left, nFrom - 1, r.right, 0);
      else
        pGrid->SetCoveredCellsRowCol(r.top, r.left, r.bottom, nFrom - 1, 0);
      bChanged = TRUE;
    } else if (nStart >= nFrom && nStart <= nTo) {
      // A range whose top or left edge is removed loses its covering cell and is uncovered
      // altogether, even if it reaches beyond nTo.
      pGrid->SetCoveredCellsRowCol(r.top, r.left, r.top, r.left, 0);
      bChanged = TRUE;
    }
  }
  if (bChanged && pChanged != nullptr)
    *pChanged = TRUE;
  pGrid->CommitTrans();
  pParam->m_bLockUpdate = bLock;
  return bChanged;
}

BOOL CGXGridCoveredCellsImp::AdjustForRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged,
                                                  BOOL bSkip) {
  return AdjustForRemoved(pGrid, nFrom, nTo, pChanged, bSkip, TRUE);
}

BOOL CGXGridCoveredCellsImp::AdjustForRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged,
                                                  BOOL bSkip) {
  return AdjustForRemoved(pGrid, nFrom, nTo, pChanged, bSkip, FALSE);
}
