// Drag fill (GXExcelLikeFillImp.h).
#include "GXExcelLikeFillImp.h"

#include <algorithm>

// Turns a mouse drag into a fill: BeginFill stores the selected range under the pointer as
// FillSource, TrackFill works out a target from the pointer position and outlines it, and EndFill
// hands source and target on to be filled. FillTarget and FillOutline hold what is drawn at the
// moment, so that an outline can be inverted away before the next one. The 0x200 bit of the grid's
// mouse-track flags ties the calls together: tracking and ending do nothing unless BeginFill has
// set it. FillCells uses none of this state; it compares the two ranges and either clears or
// repeats cells.
GXFillDirection GXGetFillDirection(const CRect& rc, CPoint pt) {
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  const int mx = L + (R - L) / 2, my = T + (B - T) / 2;
  const int x = pt.x, y = pt.y;
  GXFillDirection d = gxFillNone;
  if (y < T) {
    // Directly above the source the sideways distance is zero or negative, so up wins there.
    if (x > mx)
      d = (T - y) > (x - R) ? gxFillUp : gxFillRight;
    else
      d = (T - y) <= (L - x) ? gxFillLeft : gxFillUp;
  }
  if (y > B) {
    if (x <= mx)
      d = (y - B) <= (L - x) ? gxFillLeft : gxFillDown;
    else
      d = (y - B) > (x - R) ? gxFillDown : gxFillRight;
  }
  // Beyond a corner two tests apply and the later one wins. For a source (0, 0, 100, 50) and the
  // point (110, 60) both distances are 10: the test for below gives right, then this one gives
  // down, so a tie ends vertical.
  if (x > R) {
    if (y > my)
      d = (x - R) > (y - B) ? gxFillRight : gxFillDown;
    else
      d = (x - R) <= (T - y) ? gxFillUp : gxFillRight;
  }
  if (x < L) {
    if (y <= my)
      d = (L - x) > (T - y) ? gxFillLeft : gxFillUp;
    else
      d = (L - x) > (y - B) ? gxFillLeft : gxFillDown;
  }
  return d;
}

namespace {

// One painter for all grids, not owned here; it must outlive its use or be replaced by null first.
CGXFillOutlinePainter* g_pPainter = nullptr;

CGXCellRange Normalized(ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r) {
  return CGXCellRange(std::min(t, b), std::min(l, r), std::max(t, b), std::max(l, r));
}

}  // namespace

void GXSetFillOutlinePainter(CGXFillOutlinePainter* pPainter) { g_pPainter = pPainter; }

BOOL CGXGridExcelLikeFillImp::BeginFill(CGXGridCore* pGrid, CPoint point, UINT nFlags, int nHit, ROWCOL nRow,
                                        ROWCOL nCol) {
  (void)nHit;
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || GXGetFillWord(pParam) == 0 || nRow < pGrid->GetTopRow() || nCol < pGrid->GetLeftCol())
    return FALSE;
  POSITION pos = pParam->m_selection.FindRange(nRow, nCol);
  if (pos == nullptr)
    return FALSE;
  // Copied by value, so the source no longer depends on the selection list, which EndFill clears
  // before it fills.
  const CGXCellRange range = *pParam->m_selection.GetRangeAt(pos);
  if (!range.IsCells() || !pGrid->ApproveFillStart(range, nFlags, point))
    return FALSE;
  pGrid->CommitCurrentCell(TRUE, 1, TRUE);
  pGrid->m_nMouseTrackFlags |= 0x200;
  FillSource = range;
  // A rectangle left from an earlier drag would be inverted by the next erase and so appear
  // instead of vanish.
  FillOutline.SetRectEmpty();
  FillTarget = CGXCellRange();
  return TRUE;
}

void CGXGridExcelLikeFillImp::TrackFill(CGXGridCore* pGrid, CPoint point, ROWCOL nRow, ROWCOL nCol) {
  if ((pGrid->m_nMouseTrackFlags & 0x200) == 0 || !FillSource.IsValid())
    return;
  const CGXCellRange& s = FillSource;
  const ROWCOL nTopRow = pGrid->GetTopRow(), nLeftCol = pGrid->GetLeftCol();
  // The source's window rectangle, reaching off-screen as far as the source does.
  CRect rc = pGrid->RangeToClientRect(std::max(s.top, nTopRow), std::max(s.left, nLeftCol),
                                      std::max(s.bottom, nTopRow), std::max(s.right, nLeftCol), TRUE);
  // The rectangle was measured from the first scrolled row, so the heights of the hidden rows are
  // added back. With a source from row 3, top row 10 and rows of 20 pixels, the top moves up by
  // 140 (rows 3 to 9). Otherwise the direction would be judged from the window's edge and not from
  // the source's.
  if (s.top < nTopRow)
    rc.top -= pGrid->SumRowHeights(s.top, nTopRow - 1);
  if (s.bottom < nTopRow)
    rc.bottom -= pGrid->SumRowHeights(s.bottom, nTopRow - 1);
  if (s.left < nLeftCol)
    rc.left -= pGrid->SumColWidths(s.left, nLeftCol - 1);
  if (s.right < nLeftCol)
    rc.right -= pGrid->SumColWidths(s.right, nLeftCol - 1);

  // A pointer over the headers counts as being in the first row or column, so row 0 and column 0
  // are not targeted.
  nRow = std::max<ROWCOL>(nRow, 1);
  nCol = std::max<ROWCOL>(nCol, 1);
  const CRect cell = pGrid->CalcRectFromRowCol(nRow, nCol);
  CGXCellRange target;
  switch (GXGetFillDirection(rc, point)) {
    case gxFillUp: {
      // A row counts once the pointer has passed its middle. In a cell from y 100 to 120, y 105
      // takes the row in, while 112 still leaves it out and the target starts one row lower.
      const ROWCOL r = point.y >= cell.bottom - cell.Height() / 2 ? nRow + 1 : nRow;
      target = Normalized(r, s.left, s.bottom, s.right);
      break;
    }
    case gxFillDown: {
      // The mirror of the upward case: in the upper half the row is left out. Just below the
      // source this gives the source itself, which FillCells ignores. The test for nRow > 1 keeps
      // the result off row 0.
      const ROWCOL r = point.y <= cell.bottom - cell.Height() / 2 && nRow > 1 ? nRow - 1 : nRow;
      target = Normalized(s.top, s.left, r, s.right);
      break;
    }
    case gxFillLeft: {
      const ROWCOL c = point.x >= cell.right - cell.Width() / 2 ? nCol + 1 : nCol;
      target = Normalized(s.top, c, s.bottom, s.right);
      break;
    }
    case gxFillRight: {
      const ROWCOL c = point.x <= cell.left + cell.Width() / 2 && nCol > 1 ? nCol - 1 : nCol;
      target = Normalized(s.top, s.left, s.bottom, c);
      break;
    }
    default: {
      // The pointer is inside the source, so the target shrinks along the side where more would be
      // cut off. For rows 1 to 5 and columns 1 to 3 with the pointer at row 2, column 2, three
      // rows against one column remain, so the target is rows 1 to 2 in full width. A tie shrinks
      // the columns.
      const ROWCOL r = std::clamp(nRow, s.top, s.bottom), c = std::clamp(nCol, s.left, s.right);
      if (s.bottom - r > s.right - c)
        target = Normalized(s.top, s.left, r, s.right);
      else
        target = Normalized(s.top, s.left, s.bottom, c);
      break;
    }
  }
  DrawFillOutline(pGrid, target, TRUE, TRUE);
}

// Passing FillTarget by reference works because DrawFillOutline resets it but does not read the
// range again when bDraw is FALSE.
void CGXGridExcelLikeFillImp::EraseFillOutline(CGXGridCore* pGrid) { DrawFillOutline(pGrid, FillTarget, TRUE, FALSE); }

void CGXGridExcelLikeFillImp::DrawFillOutline(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bErase,
                                              BOOL bDraw) {
  // The pointer moved without changing the target, so the outline stays and does not flicker.
  if (bErase && bDraw && range == FillTarget)
    return;
  // A refused range only takes the old outline off. FillTarget is then empty, so releasing the
  // button there fills nothing. The inner call has bDraw FALSE and cannot come back to this test.
  if (bDraw && !pGrid->ApproveFillRange(range, FillSource)) {
    DrawFillOutline(pGrid, range, TRUE, FALSE);
    return;
  }
  const CRect clip = pGrid->GetGridRect();
  // Two focus rectangles, one inside the other: a dotted outline two pixels wide.
  auto paint = [&](const CRect& r) {
    // Without a painter FillTarget and FillOutline are still kept up to date, so the fill itself
    // works without an outline.
    if (g_pPainter == nullptr)
      return;
    g_pPainter->DrawFocusRect(pGrid, clip, r);
    CRect inner = r;
    inner.DeflateRect(1, 1);
    g_pPainter->DrawFocusRect(pGrid, clip, inner);
  };
  if (bErase) {
    if (!FillOutline.IsRectEmpty())
      paint(FillOutline);
    FillOutline.SetRectEmpty();
    FillTarget = CGXCellRange();
  }
  if (bDraw && range.IsValid()) {
    // The whole range is kept before it is cut to the visible cells, so the fill also reaches
    // cells scrolled out of view.
    FillTarget = range;
    const ROWCOL t = std::max(range.top, pGrid->GetTopRow()), l = std::max(range.left, pGrid->GetLeftCol());
    const ROWCOL b = std::min(range.bottom, pGrid->GetLastVisibleRow());
    const ROWCOL r = std::min(range.right, pGrid->GetLastVisibleCol());
    if (t <= b && l <= r) {
      CRect rect = pGrid->RangeToClientRect(t, l, b, r);
      // Inside the grid lines, where they are drawn.
      const CGXProperties* pProps = pGrid->GetParam() != nullptr ? pGrid->GetParam()->GetProperties() : nullptr;
      if (pProps == nullptr || pProps->m_bVerticalLines)
        rect.left += 1;
      if (pProps == nullptr || pProps->m_bHorizontalLines)
        rect.top += 1;
      paint(rect);
      // Exactly the painted rectangle is remembered, because only inverting the same pixels again
      // removes it.
      FillOutline = rect;
    }
  }
}

void CGXGridExcelLikeFillImp::EndFill(CGXGridCore* pGrid) {
  if ((pGrid->m_nMouseTrackFlags & 0x200) == 0)
    return;
  // Taken before the erase, which empties FillTarget.
  const CGXCellRange target = FillTarget;
  EraseFillOutline(pGrid);
  pGrid->m_nMouseTrackFlags &= ~0x200u;
  if (!target.IsValid() || (target.top == 0 && target.left == 0 && target.bottom == 0 && target.right == 0))
    return;
  pGrid->ClearSelection(GX_INVALIDATE);
  pGrid->FillCells(target, FillSource);
  pGrid->SelectFilledRange(target);
}

void CGXGridExcelLikeFillImp::SelectFilledRange(CGXGridCore* pGrid, const CGXCellRange& range) {
  pGrid->SelectRange(range, TRUE, GX_INVALIDATE);
}

void CGXGridExcelLikeFillImp::FillCells(CGXGridCore* pGrid, const CGXCellRange& S, const CGXCellRange& T) {
  const DWORD nWord = GXGetFillWord(pGrid->GetParam());
  if (T == S || nWord == 0 || !S.IsValid() || !T.IsValid() || S.top == 0 || S.left == 0)
    return;
  const BOOL bStyles = (nWord & 2) != 0;
  // Each return below has to commit this transaction first.
  pGrid->BeginTrans("");
  const ROWCOL sRows = S.bottom - S.top + 1, sCols = S.right - S.left + 1;
  const ROWCOL tRows = T.bottom - T.top + 1, tCols = T.right - T.left + 1;
  if (tRows < sRows || tCols < sCols) {
    // Pulled back into the source: the rows (columns) left out are cleared.
    CGXRangeList list;
    // For source rows 1 to 5 and target rows 1 to 2 this clears rows 3 to 5. It relies on the
    // target keeping the source's top left corner, as TrackFill builds it when shrinking.
    if (tRows < sRows)
      list.AddRange(CGXCellRange(T.bottom + 1, T.left, S.bottom, T.right));
    else
      list.AddRange(CGXCellRange(T.top, T.right + 1, S.bottom, S.right));
    pGrid->ClearCells(list, bStyles);
    pGrid->CommitTrans();
    return;
  }
  const BOOL bVertical = tCols == sCols;
  CGXCellRange F;
  // F is the part of the target outside the source, on one side only: source rows 2 to 3 and
  // target rows 2 to 7 give rows 4 to 7. Since F does not overlap the source, no source cell is
  // overwritten while it is still to be read.
  if (bVertical)
    F = T.bottom > S.bottom ? CGXCellRange(S.bottom + 1, S.left, T.bottom, S.right)
                            : CGXCellRange(T.top, S.left, S.top - 1, S.right);
  else
    F = T.right > S.right ? CGXCellRange(S.top, S.right + 1, S.bottom, T.right)
                          : CGXCellRange(S.top, T.left, S.bottom, S.left - 1);
  if (F.top > F.bottom || F.left > F.right) {
    pGrid->CommitTrans();
    return;
  }
  auto fillCell = [&](ROWCOL nSrcRow, ROWCOL nSrcCol, ROWCOL r, ROWCOL c) {
    if (bStyles) {
      CGXStyle style;
      pGrid->ComposeStyleRowCol(nSrcRow, nSrcCol, style);
      pGrid->SetStyleRange(CGXCellRange(r, c, r, c), style, CGXStyle::modeOverride, 0);
    } else {
      const CString sText = pGrid->GetCellTextForCopy(nSrcRow, nSrcCol);
      CGXStyle style;
      // The value goes through the control registered for the target cell's own style, not the
      // source's; without one it is stored directly.
      pGrid->ComposeStyleRowCol(r, c, style);
      if (CGXControl* pControl = pGrid->GetRegisteredControl(style))
        pControl->SetControlText(r, c, sText, 0, &style);
      else
        pGrid->SetValueRange(CGXCellRange(r, c, r, c), sText, 0);
    }
  };
  if (bVertical) {
    ROWCOL nSrc = S.top;
    for (ROWCOL r = F.top; r <= F.bottom; ++r) {
      for (ROWCOL c = F.left; c <= F.right; ++c)
        fillCell(nSrc, c, r, c);
      // Wraps to the first source row after the last: with source rows 2 to 3, rows 4 to 7 take
      // rows 2, 3, 2, 3.
      nSrc = nSrc == S.bottom ? S.top : nSrc + 1;
    }
  } else {
    ROWCOL nSrc = S.left;
    for (ROWCOL c = F.left; c <= F.right; ++c) {
      for (ROWCOL r = F.top; r <= F.bottom; ++r)
        fillCell(r, nSrc, r, c);
      nSrc = nSrc == S.right ? S.left : nSrc + 1;
    }
  }
  pGrid->CommitTrans();
  pGrid->Redraw(GX_INVALIDATE);
}
