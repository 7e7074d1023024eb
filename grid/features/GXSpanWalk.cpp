// The span walk of the merged and floating cells (GXSpanWalk.h).
#include "GXSpanWalk.h"

#include "GXGridState.h"
#include "GXPrintDevice.h"
#include "GXUpdateHintImp.h"

#include <algorithm>

// Groundwork shared by the code for merged and floating cells: it creates missing span pools,
// widens a range until it cuts no span, visits the cells of an area, and redraws and announces a
// changed range. What a span is and what a visit does come in as callbacks, so the walks
// themselves know neither. Visits run with the parameter object's update lock set, and
// GXGrowChangedArea can gather what changed into one range.
BOOL GXEnsureSpanStores(CGXGridParam* p, std::initializer_list<int> spanSlots, int nDelayedSlot) {
  GX_GRID_STATE* pState = GXGetAppState();
  auto* pSpanImp = dynamic_cast<CGXAbstractSpanCellPoolImp*>(pState->m_pSpanCellPoolImp);
  auto* pDelayImp = dynamic_cast<CGXAbstractDelayedRangePoolImp*>(pState->m_pDelayedRangePoolImp);
  for (int slot : spanSlots) {
    // A pool that exists is kept with its contents, so repeated calls are harmless. The
    // application's pool implementation is preferred, with the plain class as fallback.
    if (p->m_pSpan[slot] == nullptr)
      p->m_pSpan[slot] = pSpanImp != nullptr ? pSpanImp->CreatePool() : new CGXSpanCellPool;
  }
  // A negative slot means that no delayed pool is wanted. TRUE is returned only when this call
  // created the delayed pool.
  if (nDelayedSlot < 0 || p->m_pSpan[nDelayedSlot] != nullptr)
    return FALSE;
  p->m_pSpan[nDelayedSlot] = pDelayImp != nullptr ? pDelayImp->CreatePool() : new CGXDelayedRangePool;
  return TRUE;
}

void GXGrowChangedArea(CGXCellRange* pChanged, const CGXCellRange& range) {
  if (pChanged == nullptr)
    return;
  // An invalid range means that nothing has been gathered yet, so the first range replaces it
  // instead of being united with it.
  if (!pChanged->IsValid())
    *pChanged = range;
  else
    pChanged->UnionRanges(*pChanged, range);
}

void GXSendSpanHint(CGXGridCore* pGrid, UINT nCode, const CGXCellRange& range, UINT flags) {
  if (pGrid->IsPrinting() || !pGrid->IsSendingHints())
    return;
  const CGXGridUpdateHintImp* pHints = GXGetUpdateHintImp(pGrid);
  CGXGridHint hint(nCode, pHints != nullptr ? pHints->m_nHintGroup : GX_HINT_ANYGROUP);
  hint.m_nRow1 = range.top, hint.m_nCol1 = range.left, hint.m_nRow2 = range.bottom, hint.m_nCol2 = range.right;
  hint.m_nFlags = flags;
  pGrid->SendUpdateHint(&hint);
}

void GXRedrawSpanRange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint, UINT nHintCode,
                       const std::function<BOOL(ROWCOL, ROWCOL, CGXCellRange&)>& lookup) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return;
  if (!p->m_bLockUpdate) {
    CGXCellRange area = range, span;
    // Only the span at the top left cell is looked up. If cell (2, 2) covers down to (4, 3), a
    // range of just that cell is redrawn as rows 2 to 4, columns 2 to 3.
    if (lookup(range.top, range.left, span)) {
      area.bottom = std::max(area.bottom, span.bottom);
      area.right = std::max(area.right, span.right);
    }
    pGrid->RedrawRowCol(area, flags);
  }
  // The hint goes out even under the update lock, and carries the range as given, not the widened
  // area.
  if (bHint)
    GXSendSpanHint(pGrid, nHintCode, range, flags);
}

void GXExpandRangeToSpans(CGXGridCore* pGrid, CGXCellRange& range,
                          const std::function<BOOL(ROWCOL, ROWCOL, CGXCellRange&)>& lookup) {
  if (!range.IsValid())
    return;
  range.ExpandToCells(1, 1, pGrid->GetRowCount(), pGrid->GetColCount());
  // Each growth restarts the scan, since the added cells may touch further spans. Rows 1 to 2
  // meeting a span over rows 2 to 3 become 1 to 3, and row 3 may then lead further. The loop ends
  // after a full pass without growth.
  for (BOOL bGrew = TRUE; bGrew;) {
    bGrew = FALSE;
    const ROWCOL nBottom = std::min(range.bottom, pGrid->GetRowCount());
    const ROWCOL nRight = std::min(range.right, pGrid->GetColCount());
    for (ROWCOL r = range.top; r <= nBottom && !bGrew; ++r) {
      for (ROWCOL c = range.left; c <= nRight && !bGrew; ++c) {
        CGXCellRange area;
        if (!lookup(r, c, area) || !area.IsValid())
          continue;
        const CGXCellRange before = range;
        range.UnionRanges(range, area);
        bGrew = !(range == before);
        // An area may reach over the cells still to come in this row: go on behind it.
        if (!bGrew && area.right > c)
          c = area.right;
      }
    }
  }
}

BOOL GXWalkSpanArea(CGXGridParam* p, CGXDelayedRangePool* pPending, const CGXCellRange& area,
                    const std::function<BOOL(ROWCOL, ROWCOL)>& visit) {
  const BOOL bLock = p->m_bLockUpdate;
  p->m_bLockUpdate = TRUE;
  BOOL bChanged = FALSE;
  if (pPending != nullptr) {
    CDWordArray firsts, lasts;
    // With a pending pool only cells still awaiting evaluation are visited; when it reports none,
    // no cell is.
    if (pPending->CollectPending(area, firsts, lasts)) {
      for (int i = 0; i < firsts.GetSize(); ++i) {
        // This value marks a row of the area with nothing pending.
        if (firsts[i] == (DWORD)-1)
          continue;
        const ROWCOL nRow = area.top + (ROWCOL)i;
        const ROWCOL nFrom = std::max<ROWCOL>(firsts[i], area.left), nTo = std::min<ROWCOL>(lasts[i], area.right);
        // The |= does not short-circuit, so every cell is visited even after one has reported a
        // change.
        for (ROWCOL c = nFrom; c <= nTo; ++c)
          bChanged |= visit(nRow, c);
      }
    }
  } else {
    for (ROWCOL r = area.top; r <= area.bottom; ++r)
      for (ROWCOL c = area.left; c <= area.right; ++c)
        bChanged |= visit(r, c);
  }
  // The earlier lock state is put back rather than cleared, so a caller that already held the lock
  // keeps it.
  p->m_bLockUpdate = bLock;
  return bChanged;
}
