// Floating cells (GXFloatCellsImp.h).
#include "GXFloatCellsImp.h"

#include "GXSpanCellPool.h"
#include "GXSpanWalk.h"
#include "GXUpdateHintImp.h"

#include <algorithm>

namespace {

// Works out which cells' text runs on into the empty cells to its right, and keeps each run as a
// span in a pool held by CGXGridParam. EvalFloatCells makes missing stores and picks the mode,
// EvalFloatArea walks the whole range or only its queued parts, and EvalFloatCell has
// FloatFromCell measure a source and replace its span when the end moved. In delayed mode a change
// has to go through DelayFloatCells before the next evaluation, or it is not seen. The mode itself
// is the low two bits of the stored word.
WORD Mode(const CGXGridParam* p) { return p->m_nFloatCellsMode & 3; }

// The stores in use: while the grid prints and the print pair exists, the print pair, so that
// working out the printed page leaves the screen's spans alone; else the screen pair.
BOOL UsesPrintStores(const CGXGridCore* pGrid, const CGXGridParam* p) {
  return pGrid->IsPrinting() && p->m_pSpan[CGXGridParam::spanFloatPrint] != nullptr;
}

CGXSpanCellPool* SpanPool(const CGXGridCore* pGrid, CGXGridParam* p) {
  return GXSpanCellPoolIn(
      p->m_pSpan[UsesPrintStores(pGrid, p) ? CGXGridParam::spanFloatPrint : CGXGridParam::spanFloat]);
}

CGXDelayedRangePool* DelayedPool(const CGXGridCore* pGrid, CGXGridParam* p) {
  return GXDelayedRangePoolIn(
      p->m_pSpan[UsesPrintStores(pGrid, p) ? CGXGridParam::spanFloatPrintDelayed : CGXGridParam::spanFloatDelayed]);
}

// The width the cell's text needs, as its control measures it on the grid's measuring surface.
int NeededWidth(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  CGXTextMeasurer* pMeasurer = pGrid->WndGetMeasurer(nullptr);
  CGXControl* pControl = pGrid->GetRegisteredControl(style);
  if (pMeasurer != nullptr && pControl != nullptr)
    return pControl->CalcSize(*pMeasurer, nRow, nCol, style, FALSE).cx;
  // Without a measurer or a control the width is an estimate: 12 characters at a font width of 7
  // give 84.
  return style.GetValue().GetLength() * pGrid->GetFontWidth();
}

// The screen stores of the mode; TRUE when a delayed-range pool was made.
BOOL EnsureStores(CGXGridParam* p) {
  if (Mode(p) == GX_FLOAT_DISABLED)
    return FALSE;
  // The queue's slot is named only in delayed mode; -1 stands for no queue.
  return GXEnsureSpanStores(p, {CGXGridParam::spanFloat},
                            Mode(p) == GX_FLOAT_DELAYED ? CGXGridParam::spanFloatDelayed : -1);
}

// Queues an area in a delayed-range pool, with every queued area's columns limited to nMaxCol
// when it is given.
void Queue(CGXDelayedRangePool* pPool, const CGXCellRange& r, ROWCOL nMaxCol) {
  // The print queue may not exist, and callers pass its slot regardless.
  if (pPool == nullptr)
    return;
  pPool->AddRange(r);
  if (nMaxCol == (ROWCOL)-1)
    return;
  // The limit also applies to areas queued earlier: with nMaxCol 5, columns 3 to 8 become 3 to 5,
  // and columns 7 to 9 shrink to column 5 alone.
  for (int i = 0; i < pPool->GetCount(); ++i) {
    CGXCellRange& e = pPool->GetAt(i)->m_range;
    e.left = std::min(e.left, nMaxCol), e.right = std::min(e.right, nMaxCol);
  }
}

}  // namespace

void CGXGridFloatCellsImp::SetFloatCellsMode(CGXGridCore* pGrid, WORD nMode, BOOL bRedraw) {
  CGXGridParam* p = pGrid->GetParam();
  // Compares the whole word, so a change outside the two mode bits also rebuilds the stores.
  if (p == nullptr || p->m_nFloatCellsMode == nMode)
    return;
  p->m_nFloatCellsMode = nMode;
  // Spans found under the old mode are dropped with their pools, and the slots are nulled so that
  // nothing uses a freed pool. The print pair is left as it is.
  for (int slot : {CGXGridParam::spanFloat, CGXGridParam::spanFloatDelayed}) {
    delete p->m_pSpan[slot];
    p->m_pSpan[slot] = nullptr;
  }
  // A new queue is empty, and a delayed evaluation would find nothing to do; queuing the whole
  // table once makes every cell pending.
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
  // Header cells do not float. With one header row, rows 1 to 4 become 2 to 4, while row 1 alone
  // gives a top below its bottom and is dropped.
  r.top = std::max(r.top, pGrid->GetHeaderRows() + 1);
  r.left = std::max(r.left, pGrid->GetHeaderCols() + 1);
  if (r.bottom < r.top || r.right < r.left)
    return;
  // A change while printing is the printed page's own; the screen learns of it when it is drawn.
  if (!pGrid->IsPrinting())
    Queue(GXDelayedRangePoolIn(p->m_pSpan[CGXGridParam::spanFloatDelayed]), r, nMaxCol);
  Queue(GXDelayedRangePoolIn(p->m_pSpan[CGXGridParam::spanFloatPrintDelayed]), r, nMaxCol);
}

BOOL CGXGridFloatCellsImp::EvalFloatCells(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED || pGrid->m_userTrack.bHoldBack || !range.IsValid())
    return FALSE;
  if (EnsureStores(p))
    DelayFloatCells(pGrid, CGXCellRange().SetTable(), (ROWCOL)-1);
  // Only the delayed mode consults the queue; otherwise the range is evaluated in full on each
  // call.
  return Mode(p) == GX_FLOAT_DELAYED ? EvalFloatCellsDelayed(pGrid, range, pChanged)
                                     : EvalFloatCellsNow(pGrid, range, pChanged);
}

BOOL CGXGridFloatCellsImp::EvalFloatCellsNow(CGXGridCore* pGrid, const CGXCellRange& range, CGXCellRange* pChanged) {
  return EvalFloatArea(pGrid, range, FALSE, pChanged);
}

BOOL CGXGridFloatCellsImp::EvalFloatCellsDelayed(CGXGridCore* pGrid, const CGXCellRange& range,
                                                 CGXCellRange* pChanged) {
  return EvalFloatArea(pGrid, range, TRUE, pChanged);
}

BOOL CGXGridFloatCellsImp::EvalFloatArea(CGXGridCore* pGrid, const CGXCellRange& rangeIn, BOOL bPendingOnly,
                                         CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED || !rangeIn.IsValid())
    return FALSE;
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  CGXCellRange range = rangeIn;
  range.ExpandToCells(1, 1, nRows, nCols);
  range.top = std::max(range.top, pGrid->GetHeaderRows() + 1);
  range.left = std::max(range.left, pGrid->GetHeaderCols() + 1);
  // A range past the end turns inside out and is dropped: in a grid of 10 rows, rows 12 to 15 get
  // bottom 10, which lies above top 12.
  range.bottom = std::min(range.bottom, nRows);
  range.right = std::min(range.right, nCols);
  if (range.bottom < range.top || range.right < range.left)
    return FALSE;
  CGXDelayedRangePool* pPending = bPendingOnly ? DelayedPool(pGrid, p) : nullptr;
  // A null queue means a walk over the whole range in the other mode, so a delayed evaluation
  // without a queue has to stop here.
  if (bPendingOnly && pPending == nullptr)
    return FALSE;
  CGXCellRange changed;
  // Hidden cells are not evaluated as starting points, though EvalFloatCell may still reach past
  // them to a source on their left.
  const BOOL bChanged = GXWalkSpanArea(p, pPending, range, [&](ROWCOL r, ROWCOL c) {
    return !pGrid->IsRowHidden(r) && !pGrid->IsColHidden(c) && EvalFloatCell(pGrid, r, c, &changed);
  });
  // The caller redraws what changed here; the other views of the shared spans are told.
  if (changed.IsValid()) {
    GXGrowChangedArea(pChanged, changed);
    GXSendSpanHint(pGrid, GX_HINT_REDRAWFLOATEDRANGE, changed, GX_INVALIDATE);
  }
  return bChanged;
}

BOOL CGXGridFloatCellsImp::EvalFloatCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged) {
  // The cell itself, and the source that may float over it from the left: the start of the
  // floated area that holds the cell, else the left neighbour (over hidden columns).
  ROWCOL nSource = nCol;
  CGXCellRange held;
  // When a span over columns 2 to 5 holds column 4, the source is column 2.
  if (GetFloatedCells(pGrid, nRow, nCol, held) != nullptr && held.left < nCol) {
    nSource = held.left;
  } else {
    nSource = nCol - 1;
    // With columns 3 and 4 hidden, column 5 looks to column 2. The walk stops at the first column
    // after the headers.
    while (nSource > pGrid->GetHeaderCols() + 1 && pGrid->IsColHidden(nSource))
      --nSource;
  }
  BOOL bChanged = FALSE;
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nCol, style);
  const BOOL bSelf = CanFloatCell(pGrid, nRow, nCol, style, 0);
  // A cell that cannot be a source goes first, so that a span still starting at it is removed
  // before the left source tries to run over it.
  if (!bSelf)
    bChanged |= FloatFromCell(pGrid, nRow, nCol, pChanged);
  if (nSource > pGrid->GetHeaderCols() && nSource < nCol)
    bChanged |= FloatFromCell(pGrid, nRow, nSource, pChanged);
  // A cell that can be a source goes last. If text is entered in column 4 under a span of columns
  // 2 to 5, the source in column 2 must first shrink to column 3; until then FloatFromCell would
  // find column 4 held and evaluate column 2 in its place.
  if (bSelf)
    bChanged |= FloatFromCell(pGrid, nRow, nCol, pChanged);
  return bChanged;
}

BOOL CGXGridFloatCellsImp::FloatFromCell(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange* pChanged) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = SpanPool(pGrid, p);
  if (pPool == nullptr)
    return FALSE;
  ROWCOL nSource = nCol, nOldEnd = nCol;
  CGXCellRange held;
  // A cell inside a span stands for the span's start, and nOldEnd remembers how far the stored
  // span reaches. Without a span both stay at the cell itself.
  if (GetFloatedCells(pGrid, nRow, nCol, held) != nullptr)
    nSource = held.left, nOldEnd = held.right;
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nSource, style);
  ROWCOL nEnd = nSource;
  if (CanFloatCell(pGrid, nRow, nSource, style, 0)) {
    const ROWCOL nCols = pGrid->GetColCount();
    int nNeed = NeededWidth(pGrid, nRow, nSource, style);
    // Takes one more column while the rest of the text is wider than the current last one. A need
    // of 130 from column 2, with columns 60 wide, leaves 70 after taking column 3 and 10 after
    // column 4, giving columns 2 to 4. A cell that cannot be run over ends the span early.
    while (nEnd < nCols && nNeed > pGrid->GetColWidth(nEnd)) {
      CGXStyle next;
      pGrid->ComposeStyleRowCol(nRow, nEnd + 1, next);
      if (!CanFloatCell(pGrid, nRow, nEnd + 1, next, 1))
        break;
      nNeed -= pGrid->GetColWidth(nEnd);
      ++nEnd;
    }
  }
  // The source is the same for the old and the new span, so an equal end means nothing changed.
  if (nEnd == nOldEnd)
    return FALSE;
  // The old span is removed before the new one is set, whether it grows or shrinks. A run ending
  // in its own source column is not stored at all.
  if (nOldEnd > nSource)
    StoreFloatedSpan(pGrid, nRow, nSource, nRow, nOldEnd, FALSE);
  if (nEnd > nSource)
    StoreFloatedSpan(pGrid, nRow, nSource, nRow, nEnd, TRUE);
  // Reaches to the farther of both ends, because cells released by a shorter text need redrawing
  // as well.
  GXGrowChangedArea(pChanged, CGXCellRange(nRow, nSource, nRow, std::max(nEnd, nOldEnd)));
  return TRUE;
}

BOOL CGXGridFloatCellsImp::StoreFloatedSpan(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow,
                                            ROWCOL nToCol, BOOL bSet) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = p != nullptr ? SpanPool(pGrid, p) : nullptr;
  return pPool != nullptr && pPool->SetSpan(nRow, nCol, nToRow, nToCol, bSet);
}

BOOL CGXGridFloatCellsImp::SetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow,
                                           ROWCOL nToCol, UINT flags) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED || nToRow < nRow || nToCol < nCol)
    return FALSE;
  EnsureStores(p);
  // Starts as the single cell, so that the end computed for the redraw is right when there was no
  // span.
  CGXCellRange old(nRow, nCol, nRow, nCol);
  const BOOL bHad = GetFloatedCells(pGrid, nRow, nCol, old) != nullptr;
  BOOL bChanged = FALSE;
  if (bHad && !(old == CGXCellRange(nRow, nCol, nToRow, nToCol)))
    bChanged |= StoreFloatedSpan(pGrid, old.top, old.left, old.bottom, old.right, FALSE);
  // A single cell is not stored as a span, so passing one only removes the span that held it.
  if (nToRow != nRow || nToCol != nCol)
    bChanged |= StoreFloatedSpan(pGrid, nRow, nCol, nToRow, nToCol, TRUE);
  if (!bChanged)
    return FALSE;
  RedrawFloatedRange(pGrid, nRow, nCol, std::max(nToRow, old.bottom), std::max(nToCol, old.right), flags, TRUE);
  return TRUE;
}

// A source needs text that is not rotated, while a cell to be run over must have an empty value.
BOOL CGXGridFloatCellsImp::CellTextAllowsFloat(const CGXStyle& style, BOOL bAsSource) {
  if (!bAsSource)
    return style.GetValue().IsEmpty();
  if (style.GetInclude(CGXStyle::gxFont) && style.GetFont().GetIncludeOrientation() &&
      style.GetFont().GetOrientation() != 0)
    return FALSE;
  return !style.GetValue().IsEmpty();
}

// Direction 0 asks whether the cell may be a source, another value whether a neighbour's text may
// run over it. Covered and merged cells can be neither.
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
    // The style has to carry the attribute and have it switched on; a missing attribute counts as
    // a refusal.
    if (!style.GetInclude(CGXStyle::gxFloatCell) || !style.GetFloatCell())
      return FALSE;
  } else if (!style.GetInclude(CGXStyle::gxFloodCell) || !style.GetFloodCell()) {
    return FALSE;
  }
  return CellTextAllowsFloat(style, nDirection == 0);
}

void CGXGridFloatCellsImp::RedrawFloatedRange(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom,
                                              ROWCOL nRight, UINT flags, BOOL bHint) {
  GXRedrawSpanRange(pGrid, CGXCellRange(nTop, nLeft, nBottom, nRight), flags, bHint, GX_HINT_REDRAWFLOATEDRANGE,
                    [&](ROWCOL r, ROWCOL c, CGXCellRange& area) { return GetFloatedCells(pGrid, r, c, area) != nullptr; });
}

void CGXGridFloatCellsImp::ExpandRangeToFloated(CGXGridCore* pGrid, CGXCellRange& range) {
  const CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr || Mode(p) == GX_FLOAT_DISABLED)
    return;
  GXExpandRangeToSpans(pGrid, range,
                       [&](ROWCOL r, ROWCOL c, CGXCellRange& area) { return GetFloatedCells(pGrid, r, c, area) != nullptr; });
}

CGXCellRange* CGXGridFloatCellsImp::GetFloatedCells(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol,
                                                    CGXCellRange& range) {
  CGXGridParam* p = pGrid->GetParam();
  CGXSpanCellPool* pPool = p != nullptr && Mode(p) != GX_FLOAT_DISABLED ? SpanPool(pGrid, p) : nullptr;
  // The lookup works on a copy, so the caller's range is untouched when no span is found;
  // SetFloatedCells relies on that. On success the returned pointer is the caller's own range, not
  // an entry of the pool.
  CGXCellRange r(nRow, nCol, nRow, nCol);
  if (pPool == nullptr || !pPool->GetSpan(nRow, nCol, r))
    return nullptr;
  range = r;
  return &range;
}
