// Merged cells (GXMergeCellsImp.h). A pair of neighbours (A before B, along a row or down a
// column) is settled by one rule in both directions: they merge when both may and their values
// agree, and a span that held them both is cut where they stop agreeing.
#include "GXMergeCellsImp.h"

#include "GXSpanCellPool.h"
#include "GXSpanWalk.h"
#include "GXUpdateHintImp.h"

#include <algorithm>

namespace {

// Decides which neighbouring cells are shown as one and keeps the result as spans in one pool per
// direction, held by the grid's parameter object. In the delayed mode changed areas are queued
// first; evaluation then walks the cells of the asked range and settles each cell against its
// neighbours, recording what changed for redrawing and for the other views. Lookups combine the
// two pools into one area, and redrawing and range widening build on that lookup. The mode has to
// be set before stores are made, because it decides whether there are any and whether a queue is
// among them.
WORD Mode(const CGXGridParam* p) { return p->m_nMergeCellsMode; }
// The mask drops the direction switches: a mode of 9 (8 + 1) is still the delayed mode, with
// horizontal merging off.
WORD Eval(const CGXGridParam* p) { return Mode(p) & 3; }

// Can be null while the mode has made no stores, so callers test it before use.
CGXSpanCellPool* SpanPool(CGXGridParam* p, int nDirection) {
  return GXSpanCellPoolIn(p->m_pSpan[nDirection == 0 ? CGXGridParam::spanMergeRows : CGXGridParam::spanMergeCols]);
}

CGXDelayedRangePool* DelayedPool(CGXGridParam* p) {
  return GXDelayedRangePoolIn(p->m_pSpan[CGXGridParam::spanMergeDelayed]);
}

// The span of one direction that holds the cell, as first and last line along that direction.
void SpanAlong(CGXSpanCellPool* pPool, int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL& nFirst, ROWCOL& nLast) {
  // A cell in no span keeps this one-cell range, so first equals last; SettlePair relies on that
  // to tell a lone cell from a span.
  CGXCellRange r(nRow, nCol, nRow, nCol);
  if (pPool != nullptr)
    pPool->GetSpan(nRow, nCol, r);
  nFirst = nDirection == 0 ? r.left : r.top;
  nLast = nDirection == 0 ? r.right : r.bottom;
}

// The stores of the mode; TRUE when a delayed-range pool was made.
BOOL EnsureStores(CGXGridParam* p) {
  if (Eval(p) == GX_MERGE_DISABLED)
    return FALSE;
  return GXEnsureSpanStores(p, {CGXGridParam::spanMergeRows, CGXGridParam::spanMergeCols},
                            Eval(p) == GX_MERGE_DELAYED ? CGXGridParam::spanMergeDelayed : -1);
}

}  // namespace

void CGXGridMergeCellsImp::SetMergeCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || p->m_nMergeCellsMode == nMode)
    return;
  // The new mode is stored before EnsureStores runs, as that reads it to choose the stores. The
  // old pools go first, with their slots cleared, so spans found under the previous mode do not
  // survive.
  p->m_nMergeCellsMode = nMode;
  for (int slot : {CGXGridParam::spanMergeRows, CGXGridParam::spanMergeCols, CGXGridParam::spanMergeDelayed}) {
    delete p->m_pSpan[slot];
    p->m_pSpan[slot] = nullptr;
  }
  // A fresh queue knows of no changes, so the whole table is queued once; the two -1 values mean
  // that no limit is applied to the queued ranges.
  if (EnsureStores(p))
    DelayMergeCells(pGrid, CGXCellRange().SetTable(), (ROWCOL)-1, (ROWCOL)-1);
  if (bRedraw)
    pGrid->Redraw(GX_UPDATENOW);
}

void CGXGridMergeCellsImp::DelayMergeCells(CGXGridCore* pGrid, const CGXCellRange& rangeIn, ROWCOL nMaxRow,
                                           ROWCOL nMaxCol) {
  CGXGridParam* p = pGrid->GetParam();
  CGXDelayedRangePool* pPool = p != nullptr && Eval(p) == GX_MERGE_DELAYED ? DelayedPool(p) : nullptr;
  if (pPool == nullptr || !rangeIn.IsValid())
    return;
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  CGXCellRange r = rangeIn;
  r.ExpandToCells(1, 1, nRows, nCols);
  // A changed cell next to hidden lines may join a span across them.
  while (r.top > 0 && pGrid->IsRowHidden(r.top))
    --r.top;
  while (r.bottom < nRows && pGrid->IsRowHidden(r.bottom))
    ++r.bottom;
  while (r.left > 0 && pGrid->IsColHidden(r.left))
    --r.left;
  while (r.right < nCols && pGrid->IsColHidden(r.right))
    ++r.right;
  if (r.bottom < r.top || r.right < r.left)
    return;
  pPool->AddRange(r);
  // The limits apply to the whole queue and not just to the range added above, so older entries
  // cannot point past the given last line. With nMaxRow 12, rows 5 to 20 become 5 to 12, and rows
  // 15 to 20 collapse to row 12.
  for (int i = 0; i < pPool->GetCount(); ++i) {
    CGXCellRange& e = pPool->GetAt(i)->m_range;
    if (nMaxRow != (ROWCOL)-1)
      e.top = std::min(e.top, nMaxRow), e.bottom = std::min(e.bottom, nMaxRow);
    if (nMaxCol != (ROWCOL)-1)
      e.left = std::min(e.left, nMaxCol), e.right = std::min(e.right, nMaxCol);
  }
}

BOOL CGXGridMergeCellsImp::EvalMergeCells(CGXGridCore* pGrid, const CGXCellRange& rangeIn, CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Eval(p) == GX_MERGE_DISABLED || pGrid->m_userTrack.bHoldBack || !rangeIn.IsValid())
    return FALSE;
  // The stores may first come into being here; a new queue then needs the whole table, or cells
  // changed before it existed would not be looked at.
  if (EnsureStores(p))
    DelayMergeCells(pGrid, CGXCellRange().SetTable(), (ROWCOL)-1, (ROWCOL)-1);
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  CGXCellRange range = rangeIn;
  range.ExpandToCells(1, 1, nRows, nCols);
  // Row 0 and column 0 take no part in merging, so the range starts at 1 at the earliest; a range
  // that lies wholly outside the cells turns empty and is refused below.
  range.top = std::max<ROWCOL>(range.top, 1);
  range.left = std::max<ROWCOL>(range.left, 1);
  range.bottom = std::min(range.bottom, nRows);
  range.right = std::min(range.right, nCols);
  if (range.bottom < range.top || range.right < range.left)
    return FALSE;
  CGXDelayedRangePool* pPending = Eval(p) == GX_MERGE_DELAYED ? DelayedPool(p) : nullptr;
  if (Eval(p) == GX_MERGE_DELAYED && pPending == nullptr)
    return FALSE;
  // Starts out invalid and grows with every span set or cleared during the walk; if it is still
  // invalid afterwards, neither the caller's area nor the other views are touched.
  CGXCellRange changed;
  const BOOL bChanged =
      GXWalkSpanArea(p, pPending, range, [&](ROWCOL r, ROWCOL c) { return EvalCell(pGrid, r, c, &changed); });
  // The caller redraws what changed here; the other views of the shared spans are told.
  if (changed.IsValid()) {
    GXGrowChangedArea(pChanged, changed);
    GXSendSpanHint(pGrid, GX_HINT_REDRAWMERGEDRANGE, changed, GX_INVALIDATE);
  }
  return bChanged;
}

BOOL CGXGridMergeCellsImp::EvalCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  BOOL bChanged = FALSE;
  // A change may reach back along the row: the pairs before the cell are settled while they
  // change. The pair after it is settled too, so that what is left of a cut span behind the cell
  // is checked at once rather than kept as it was.
  if (!(Mode(p) & GX_MERGE_NOHORIZONTAL)) {
    // Each step settles column c with the one before it and goes on only while something changed.
    // Column 1 has no partner in front, so the loop ends there.
    for (ROWCOL c = nCol; c > 1 && SettlePair(pGrid, 0, nRow, c, pChanged); --c)
      bChanged = TRUE;
    // The non-short-circuit |= matters: the pair behind the cell is settled even when the loop
    // above already reported a change.
    if (nCol < pGrid->GetColCount())
      bChanged |= SettlePair(pGrid, 0, nRow, nCol + 1, pChanged);
  }
  if (!(Mode(p) & GX_MERGE_NOVERTICAL)) {
    for (ROWCOL r = nRow; r > 1 && SettlePair(pGrid, 1, r, nCol, pChanged); --r)
      bChanged = TRUE;
    if (nRow < pGrid->GetRowCount())
      bChanged |= SettlePair(pGrid, 1, nRow + 1, nCol, pChanged);
  }
  return bChanged;
}

// The given cell is B, the later of the pair; A is looked up before it. The result is TRUE only
// when the pool was altered, which is what keeps the backward loops of EvalCell going.
BOOL CGXGridMergeCellsImp::SettlePair(CGXGridCore* pGrid, int nDirection, ROWCOL nRow, ROWCOL nCol,
                                      CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = SpanPool(p, nDirection);
  if (pPool == nullptr)
    return FALSE;
  const BOOL bDelayed = Eval(p) == GX_MERGE_DELAYED;
  const ROWCOL nLine = nDirection == 0 ? nCol : nRow;
  if (nLine > (nDirection == 0 ? pGrid->GetColCount() : pGrid->GetRowCount()))
    return FALSE;
  // A hidden B is skipped here because the next visible line reaches back over it to find its own
  // A.
  if (bDelayed && (pGrid->IsRowHidden(nRow) || pGrid->IsColHidden(nCol)))
    return FALSE;
  // A, the nearest line before B (over hidden lines in the delayed mode).
  ROWCOL nPrev = nLine - 1;
  auto hidden = [&](ROWCOL n) { return nDirection == 0 ? pGrid->IsColHidden(n) : pGrid->IsRowHidden(n); };
  while (bDelayed && nPrev > 1 && hidden(nPrev))
    --nPrev;
  if (nPrev < 1)
    return FALSE;
  const ROWCOL aRow = nDirection == 0 ? nRow : nPrev, aCol = nDirection == 0 ? nPrev : nCol;
  ROWCOL aFirst, aLast, bFirst, bLast;
  SpanAlong(pPool, nDirection, aRow, aCol, aFirst, aLast);
  SpanAlong(pPool, nDirection, nRow, nCol, bFirst, bLast);
  CGXStyle a, b;
  pGrid->ComposeStyleRowCol(aRow, aCol, a);
  pGrid->ComposeStyleRowCol(nRow, nCol, b);
  const BOOL bMerge = CanMergeCell(pGrid, aRow, aCol, a, nDirection) &&
                      CanMergeCell(pGrid, nRow, nCol, b, nDirection) && CanMergeStyles(a, b);
  // Writes a span one line thick in the working direction and adds the same cells to the changed
  // area, so that clearing a span is redrawn just like setting one.
  auto set = [&](ROWCOL nFrom, ROWCOL nTo, BOOL bSet) {
    if (nDirection == 0)
      pPool->SetSpan(nRow, nFrom, nRow, nTo, bSet);
    else
      pPool->SetSpan(nFrom, nCol, nTo, nCol, bSet);
    GXGrowChangedArea(pChanged, nDirection == 0 ? CGXCellRange(nRow, nFrom, nRow, nTo) : CGXCellRange(nFrom, nCol, nTo, nCol));
  };
  if (bMerge) {
    // Equal ends mean that one span already holds both cells. Answering FALSE here stops the
    // backward walk.
    if (aFirst == bFirst && aLast == bLast)
      return FALSE;
    // Both old spans are cleared before the joined one is set, so that none overlap: A in 2 to 3
    // and B in 4 to 6 give 2 to 6. Lone cells have nothing stored to clear.
    if (bFirst != bLast)
      set(bFirst, bLast, FALSE);
    if (aFirst != aLast)
      set(aFirst, aLast, FALSE);
    set(aFirst, std::max(aLast, bLast), TRUE);
    return TRUE;
  }
  // Different starts mean the two cells are already apart, so there is nothing to cut.
  if (aFirst != bFirst)
    return FALSE;
  // One span held both: it is cut between them.
  set(aFirst, aLast, FALSE);
  // A piece is stored only if it has more than one line. A span 2 to 7 cut between 4 and 5 leaves
  // 2 to 4 and 5 to 7; cut between 2 and 3 it leaves just 3 to 7. Hidden lines between A and B
  // fall into neither piece.
  if (nPrev > aFirst)
    set(aFirst, nPrev, TRUE);
  if (aLast > nLine)
    set(nLine, aLast, TRUE);
  return TRUE;
}

BOOL CGXGridMergeCellsImp::CanMergeCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                                        int nDirection) {
  const CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Eval(p) == GX_MERGE_DISABLED)
    return FALSE;
  // Answered before the style is read, so in the delayed mode a hidden cell passes whatever its
  // merge attribute says.
  if (Eval(p) == GX_MERGE_DELAYED && (pGrid->IsRowHidden(nRow) || pGrid->IsColHidden(nCol)))
    return TRUE;
  if (!style.GetInclude(CGXStyle::gxMergeCell))
    return FALSE;
  const UINT m = style.GetMergeCell();
  // The cell's attribute must allow the direction and the mode must not switch it off; either one
  // alone can prevent the merge.
  if (nDirection == 0 ? !(m & GX_MERGE_HORIZONTAL) || (Mode(p) & GX_MERGE_NOHORIZONTAL)
                      : !(m & GX_MERGE_VERTICAL) || (Mode(p) & GX_MERGE_NOVERTICAL))
    return FALSE;
  // A cell that already belongs to a covered range is left out of merging.
  CGXCellRange covered;
  return !pGrid->GetCoveredCellsRange(nRow, nCol, covered);
}

BOOL CGXGridMergeCellsImp::CanMergeStyles(const CGXStyle& first, const CGXStyle& second) {
  // Empty cells hold no value to share.
  if (!first.GetInclude(CGXStyle::gxValue) || !second.GetInclude(CGXStyle::gxValue) || first.GetValue().IsEmpty() ||
      second.GetValue().IsEmpty())
    return FALSE;
  // For two texts only the values count, so cells that differ in other attributes still merge.
  // Other value types have to match as styles, tested both ways because a subset in one direction
  // is not equality.
  if (first.GetValueType() == CGXStyle::valueText && second.GetValueType() == CGXStyle::valueText)
    return first.GetValue() == second.GetValue();
  return first.CompareSubset(second) && second.CompareSubset(first);
}

BOOL CGXGridMergeCellsImp::SpanMergedCells(CGXGridCore* pGrid, int nDirection, ROWCOL nRow, ROWCOL nCol,
                                           ROWCOL nToRow, ROWCOL nToCol, UINT flags) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = p != nullptr && Eval(p) != GX_MERGE_DISABLED ? SpanPool(p, nDirection) : nullptr;
  // A target equal to the start cell is accepted and removes the cell's span; a target above or
  // left of the start is refused.
  if (pPool == nullptr || nToRow < nRow || nToCol < nCol)
    return FALSE;
  // The span of this direction that held the cell before: it goes, and the new one comes.
  CGXCellRange old(nRow, nCol, nRow, nCol);
  const BOOL bHadSpan = pPool->GetSpan(nRow, nCol, old);
  BOOL bChanged = FALSE;
  // The old span is cleared first when its extent differs: shrinking columns 2 to 5 to 2 to 3
  // would otherwise leave the longer span in place.
  if (bHadSpan && !(old == CGXCellRange(nRow, nCol, nToRow, nToCol)))
    bChanged |= pPool->SetSpan(old.top, old.left, old.bottom, old.right, FALSE);
  if (nToRow != nRow || nToCol != nCol)
    bChanged |= pPool->SetSpan(nRow, nCol, nToRow, nToCol, TRUE);
  if (!bChanged)
    return FALSE;
  // The old span is included so that cells it released are redrawn too; for 2 to 5 shrunk to 2 to
  // 3 the area still reaches column 5. Without an old span it adds only the start cell.
  CGXCellRange area;
  area.UnionRanges(CGXCellRange(nRow, nCol, nToRow, nToCol), old);
  // A merged cell neither floats nor is floated over: the floats there are worked out again.
  if (CGXAbstractGridFloatCellsImp* pFloat = pGrid->GetFloatCellsImp())
    pFloat->EvalFloatCells(pGrid, area, nullptr);
  RedrawMergedRange(pGrid, area.top, area.left, area.bottom, area.right, flags, TRUE);
  return TRUE;
}

void CGXGridMergeCellsImp::RedrawMergedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                             ROWCOL nRight, UINT flags, BOOL bHint) {
  // Direction -1 asks both pools, so row spans and column spans in the range are both taken into
  // account.
  GXRedrawSpanRange(pGrid, CGXCellRange(nTop, nLeft, nBottom, nRight), flags, bHint, GX_HINT_REDRAWMERGEDRANGE,
                    [&](ROWCOL r, ROWCOL c, CGXCellRange& area) { return GetMergedCells(pGrid, r, c, area, -1) != nullptr; });
}

void CGXGridMergeCellsImp::ExpandRangeToMerged(CGXGridCore* pGrid, CGXCellRange& range) {
  const CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Eval(p) == GX_MERGE_DISABLED)
    return;
  GXExpandRangeToSpans(pGrid, range, [&](ROWCOL r, ROWCOL c, CGXCellRange& area) {
    return GetMergedCells(pGrid, r, c, area, -1) != nullptr;
  });
}

CGXCellRange* CGXGridMergeCellsImp::GetMergedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range,
                                                   int nDirection) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Eval(p) == GX_MERGE_DISABLED)
    return nullptr;
  // A row span supplies only left and right, a column span only top and bottom. A cell (3, 4) with
  // a row span over columns 4 to 6 and a column span over rows 3 to 5 yields the rectangle of rows
  // 3 to 5 and columns 4 to 6.
  CGXCellRange found(nRow, nCol, nRow, nCol);
  BOOL bFound = FALSE;
  if (nDirection == -1 || nDirection == 0) {
    CGXCellRange r(nRow, nCol, nRow, nCol);
    if (CGXSpanCellPool* pPool = SpanPool(p, 0); pPool != nullptr && pPool->GetSpan(nRow, nCol, r))
      found.left = r.left, found.right = r.right, bFound = TRUE;
  }
  if (nDirection == -1 || nDirection == 1) {
    CGXCellRange r(nRow, nCol, nRow, nCol);
    if (CGXSpanCellPool* pPool = SpanPool(p, 1); pPool != nullptr && pPool->GetSpan(nRow, nCol, r))
      found.top = r.top, found.bottom = r.bottom, bFound = TRUE;
  }
  // Without a span the caller's range stays untouched. On success the returned pointer is the
  // caller's own range, so there is nothing to free and it lives only as long as that object.
  if (!bFound)
    return nullptr;
  range = found;
  return &range;
}
