// Floating cells (GXFloatCellsImp.h).
#include "GXFloatCellsImp.h"

#include "GXGridState.h"
#include "GXSpanCellPool.h"

#include <algorithm>

namespace {

WORD Mode(const CGXGridParam* p) { return p->m_nFloatCellsMode & 3; }

// While the grid prints, its floats live in the print feature's pair of stores (when it made
// them), so that the printout's floats and the screen's do not disturb each other.
BOOL UsesPrintStores(CGXGridCore* pGrid) {
  return pGrid->IsPrinting() && pGrid->GetParam()->m_pSpan[CGXGridParam::spanFloatPrint] != nullptr;
}

CGXSpanCellPool* SpanPool(CGXGridCore* pGrid) {
  return GXSpanCellPoolIn(
      pGrid->GetParam()->m_pSpan[UsesPrintStores(pGrid) ? CGXGridParam::spanFloatPrint : CGXGridParam::spanFloat]);
}

CGXDelayedRangePool* DelayedPool(CGXGridCore* pGrid) {
  return GXDelayedRangePoolIn(pGrid->GetParam()->m_pSpan[UsesPrintStores(pGrid) ? CGXGridParam::spanFloatPrintDelayed
                                                                                 : CGXGridParam::spanFloatDelayed]);
}

void Grow(CGXCellRange* pChanged, const CGXCellRange& r) {
  if (pChanged != nullptr && !pChanged->IsValid())
    *pChanged = r;
  else if (pChanged != nullptr)
    pChanged->UnionRanges(*pChanged, r);
}

// The width the cell's text needs, as its control measures it on the grid's measuring surface.
int NeededWidth(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  CGXTextMeasurer* pMeasurer = pGrid->WndGetMeasurer(nullptr);
  CGXControl* pControl = pGrid->GetRegisteredControl(style);
  if (pMeasurer != nullptr && pControl != nullptr)
    return pControl->CalcSize(*pMeasurer, nRow, nCol, style, FALSE).cx;
  return style.GetValue().GetLength() * pGrid->GetFontWidth();
}

// Makes the screen stores the mode needs where they are missing (a mode set without them, as a
// stored layout may); TRUE when a delayed-range pool was made.
BOOL EnsureStores(CGXGridParam* p) {
  GX_GRID_STATE* pState = GXGetAppState();
  auto* pSpanImp = dynamic_cast<CGXAbstractSpanCellPoolImp*>(pState->m_pSpanCellPoolImp);
  auto* pDelayImp = dynamic_cast<CGXAbstractDelayedRangePoolImp*>(pState->m_pDelayedRangePoolImp);
  if (Mode(p) == GX_FLOAT_DISABLED)
    return FALSE;
  CObject*& pSpan = p->m_pSpan[CGXGridParam::spanFloat];
  if (pSpan == nullptr)
    pSpan = pSpanImp != nullptr ? pSpanImp->CreatePool() : new CGXSpanCellPool;
  CObject*& pDelayed = p->m_pSpan[CGXGridParam::spanFloatDelayed];
  if (Mode(p) != GX_FLOAT_DELAYED || pDelayed != nullptr)
    return FALSE;
  pDelayed = pDelayImp != nullptr ? pDelayImp->CreatePool() : new CGXDelayedRangePool;
  return TRUE;
}

}  // namespace

void CGXGridFloatCellsImp::SetFloatCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || p->m_nFloatCellsMode == nMode)
    return;
  p->m_nFloatCellsMode = nMode;
  for (int slot : {CGXGridParam::spanFloat, CGXGridParam::spanFloatDelayed}) {
    delete p->m_pSpan[slot];
    p->m_pSpan[slot] = nullptr;
  }
  if (EnsureStores(p))
    DelayFloatCells(pGrid, CGXCellRange().SetTable(), (ROWCOL)-1);
  if (bRedraw)
    pGrid->Redraw(GX_UPDATENOW);
}

void CGXGridFloatCellsImp::DelayFloatCells(CGXGridCore* pGrid, const CGXCellRange& rangeIn, ROWCOL nMaxCol) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) != GX_FLOAT_DELAYED || !rangeIn.IsValid())
    return;
  CGXCellRange r = rangeIn;
  r.ExpandToCells(pGrid->GetHeaderRows() + 1, pGrid->GetHeaderCols() + 1, pGrid->GetRowCount(), pGrid->GetColCount());
  r.top = std::max(r.top, pGrid->GetHeaderRows() + 1);
  r.left = std::max(r.left, pGrid->GetHeaderCols() + 1);
  if (r.bottom < r.top || r.right < r.left)
    return;
  // The screen's queue unless printing, and a printout's queue while there is one.
  CGXDelayedRangePool* pools[2] = {
      pGrid->IsPrinting() ? nullptr : GXDelayedRangePoolIn(p->m_pSpan[CGXGridParam::spanFloatDelayed]),
      GXDelayedRangePoolIn(p->m_pSpan[CGXGridParam::spanFloatPrintDelayed])};
  for (CGXDelayedRangePool* pPool : pools) {
    if (pPool == nullptr)
      continue;
    pPool->AddRange(r);
    if (nMaxCol != (ROWCOL)-1) {
      for (int i = 0; i < pPool->GetCount(); ++i) {
        CGXCellRange& e = pPool->GetAt(i)->m_range;
        e.left = std::min(e.left, nMaxCol), e.right = std::min(e.right, nMaxCol);
      }
    }
  }
}

BOOL CGXGridFloatCellsImp::EvalFloatCells(CGXGridCore* pGrid, const CGXCellRange& rangeIn, CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED || pGrid->m_userTrack.bHoldBack || !rangeIn.IsValid())
    return FALSE;
  if (EnsureStores(p))
    DelayFloatCells(pGrid, CGXCellRange().SetTable(), (ROWCOL)-1);
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  CGXCellRange range = rangeIn;
  range.ExpandToCells(1, 1, nRows, nCols);
  range.top = std::max(range.top, pGrid->GetHeaderRows() + 1);
  range.left = std::max(range.left, pGrid->GetHeaderCols() + 1);
  range.bottom = std::min(range.bottom, nRows);
  range.right = std::min(range.right, nCols);
  if (range.bottom < range.top || range.right < range.left)
    return FALSE;
  const BOOL bLock = p->m_bLockUpdate;
  p->m_bLockUpdate = TRUE;
  BOOL bChanged = FALSE;
  auto visit = [&](ROWCOL r, ROWCOL c) {
    if (!pGrid->IsRowHidden(r) && !pGrid->IsColHidden(c))
      bChanged |= EvalFloatCell(pGrid, r, c, pChanged);
  };
  if (Mode(p) == GX_FLOAT_DELAYED) {
    CGXDelayedRangePool* pPool = DelayedPool(pGrid);
    CDWordArray firsts, lasts;
    if (pPool != nullptr && pPool->CollectPending(range, firsts, lasts)) {
      for (int i = 0; i < firsts.GetSize(); ++i) {
        if (firsts[i] == (DWORD)-1)
          continue;
        const ROWCOL nFrom = std::max<ROWCOL>(firsts[i], range.left), nTo = std::min<ROWCOL>(lasts[i], nCols);
        for (ROWCOL c = nFrom; c <= nTo; ++c)
          visit(range.top + (ROWCOL)i, c);
      }
    }
  } else {
    for (ROWCOL r = range.top; r <= range.bottom; ++r)
      for (ROWCOL c = range.left; c <= range.right; ++c)
        visit(r, c);
  }
  p->m_bLockUpdate = bLock;
  return bChanged;
}

BOOL CGXGridFloatCellsImp::EvalFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged) {
  // The cell itself, and the source that may float over it from the left: the start of the
  // floated area that holds the cell, else the left neighbour (over hidden columns).
  ROWCOL nSource = nCol;
  CGXCellRange held;
  if (GetFloatedCells(pGrid, nRow, nCol, held) != nullptr && held.left < nCol) {
    nSource = held.left;
  } else {
    nSource = nCol - 1;
    while (nSource > pGrid->GetHeaderCols() + 1 && pGrid->IsColHidden(nSource))
      --nSource;
  }
  BOOL bChanged = FALSE;
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nCol, style);
  const BOOL bSelf = CanFloatCell(pGrid, nRow, nCol, style, 0);
  if (!bSelf)
    bChanged |= FloatFromCell(pGrid, nRow, nCol, pChanged);
  if (nSource > pGrid->GetHeaderCols() && nSource < nCol)
    bChanged |= FloatFromCell(pGrid, nRow, nSource, pChanged);
  if (bSelf)
    bChanged |= FloatFromCell(pGrid, nRow, nCol, pChanged);
  return bChanged;
}

BOOL CGXGridFloatCellsImp::FloatFromCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged) {
  CGXSpanCellPool* pPool = SpanPool(pGrid);
  if (pPool == nullptr)
    return FALSE;
  ROWCOL nSource = nCol, nOldEnd = nCol;
  CGXCellRange held;
  if (GetFloatedCells(pGrid, nRow, nCol, held) != nullptr)
    nSource = held.left, nOldEnd = held.right;
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nSource, style);
  ROWCOL nEnd = nSource;
  if (CanFloatCell(pGrid, nRow, nSource, style, 0)) {
    const ROWCOL nCols = pGrid->GetColCount();
    int nNeed = NeededWidth(pGrid, nRow, nSource, style);
    while (nEnd < nCols && nNeed > pGrid->GetColWidth(nEnd)) {
      CGXStyle next;
      pGrid->ComposeStyleRowCol(nRow, nEnd + 1, next);
      if (!CanFloatCell(pGrid, nRow, nEnd + 1, next, 1))
        break;
      nNeed -= pGrid->GetColWidth(nEnd);
      ++nEnd;
    }
  }
  if (nEnd == nOldEnd)
    return FALSE;
  if (nOldEnd > nSource)
    pPool->SetSpan(nRow, nSource, nRow, nOldEnd, FALSE);
  if (nEnd > nSource)
    pPool->SetSpan(nRow, nSource, nRow, nEnd, TRUE);
  Grow(pChanged, CGXCellRange(nRow, nSource, nRow, std::max(nEnd, nOldEnd)));
  return TRUE;
}

BOOL CGXGridFloatCellsImp::CellTextAllowsFloat(const CGXStyle& style, BOOL bAsSource) {
  if (!bAsSource)
    return style.GetValue().IsEmpty();
  if (style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
      style.GetFont().GetOrientation() != 0)
    return FALSE;
  return !style.GetValue().IsEmpty();
}

BOOL CGXGridFloatCellsImp::CanFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                                        int nDirection) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED)
    return FALSE;
  CGXCellRange span;
  if (pGrid->GetCoveredCellsRange(nRow, nCol, span) || pGrid->GetMergedCells(nRow, nCol, span) != nullptr)
    return FALSE;
  if (nDirection == 0) {
    if (nCol == pGrid->GetFrozenCols() + 1 && pGrid->GetFrozenCols() > 0)
      return FALSE;
    if (!style.GetInclude(CGXStyle::gxFloatCell) || !style.GetFloatCell())
      return FALSE;
  } else if (!style.GetInclude(CGXStyle::gxFloodCell) || !style.GetFloodCell()) {
    return FALSE;
  }
  return CellTextAllowsFloat(style, nDirection == 0);
}

CGXCellRange* CGXGridFloatCellsImp::GetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol,
                                                    CGXCellRange& range) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = p != nullptr && Mode(p) != GX_FLOAT_DISABLED ? SpanPool(pGrid) : nullptr;
  CGXCellRange r(nRow, nCol, nRow, nCol);
  if (pPool == nullptr || !pPool->GetSpan(nRow, nCol, r))
    return nullptr;
  range = r;
  return &range;
}
