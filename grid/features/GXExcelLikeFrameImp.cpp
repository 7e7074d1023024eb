// The selection frame (GXExcelLikeFrameImp.h).
#include "GXExcelLikeFrameImp.h"

#include "GXSpanWalk.h"
#include "GXUpdateHintImp.h"

#include <algorithm>

namespace {

// Outlines the selected range by inverting pixels, with the state kept in the grid's m_userTrack.
// UpdateFrame and ShowFrame decide which range is framed and record it there; DrawFrame cuts that
// range into pieces for the frozen and scrolled panes, and DrawFramePart inverts the rectangles of
// one piece. Because drawing twice erases, the recorded range, handle kind and shown flag have to
// match what is on the screen. Changes made without a surface alter only the state and leave the
// drawing to the grid's next paint.
void Invert(CGXGridSurface& s, const CRect& clip, int l, int t, int r, int b) {
  CRect rect(l, t, r, b);
  if (!clip.IsRectEmpty())
    rect.IntersectRect(&rect, &clip);
  if (!rect.IsRectEmpty())
    s.InvertRect(rect);
}

// Repaints the cells a frame around the range reaches: the frame lies on the range's edges and
// its handle a few pixels beyond them, in the neighbouring cells.
void RedrawFrameArea(CGXGridCore* pGrid, const CGXCellRange& range) {
  if (!range.IsValid() || pGrid->GetParam()->m_bLockUpdate || !pGrid->WndIsVisible())
    return;
  CGXCellRange area = range;
  // The test for 0 comes first because ROWCOL is unsigned and 0 - 1 would wrap to a huge row.
  area.top = area.top > 0 ? area.top - 1 : 0;
  area.left = area.left > 0 ? area.left - 1 : 0;
  area.bottom = std::min(area.bottom + 1, pGrid->GetRowCount());
  area.right = std::min(area.right + 1, pGrid->GetColCount());
  pGrid->RedrawRowCol(area, GX_INVALIDATE);
}

}  // namespace

int CGXGridExcelLikeFrameImp::HandleKindOf(const CGXCellRange& range) {
  if (range.IsRows())
    return GX_FRAMEHANDLE_BOTTOMLEFT;
  if (range.IsCols())
    return GX_FRAMEHANDLE_TOPRIGHT;
  return GX_FRAMEHANDLE_BOTTOMRIGHT;
}

void CGXGridExcelLikeFrameImp::DrawFramePart(CGXGridCore* pGrid, CGXGridSurface& s, const CRect& rect,
                                             const CRect& clip, BOOL bTop, BOOL bLeft, int nHandleKind,
                                             BOOL bHandleOnly) {
  (void)pGrid;
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  if (!bHandleOnly) {
    if (bTop) {
      // The rectangles of the frame touch but do not overlap, since a pixel inverted twice would
      // look untouched. The outer top line takes the corner pixels in row T - 1, so the outer left
      // line starts at T; the inner left line likewise starts at T + 3, below the inner top line
      // at T + 2.
      Invert(s, clip, L - 1, T - 1, R + 2, T);
      Invert(s, clip, L + 2, T + 2, R - 2, T + 3);
    }
    if (bLeft) {
      Invert(s, clip, L - 1, T, L, B + 2);
      Invert(s, clip, L + 2, T + 3, L + 3, B - 2);
    }
    // The range starts above this piece, so there is no top edge to join. The inner left line
    // starts at T + 3 and the inner right one at T + 1, and these two strips carry both up to the
    // piece's edge.
    if (bLeft && !bTop && B > T) {
      Invert(s, clip, L + 2, T, L + 3, T + 3);
      Invert(s, clip, R - 2, T, R - 1, T + 1);
    }
    // The same for a range that starts left of the piece: the inner bottom and top lines begin at
    // L + 2, and the two missing pixels are added.
    if (bTop && !bLeft && R > L) {
      Invert(s, clip, L, B - 2, L + 2, B - 1);
      Invert(s, clip, L, T + 2, L + 2, T + 3);
    }
    Invert(s, clip, L, B, R, B + 2);
    Invert(s, clip, L + 2, B - 2, R - 2, B - 1);
    Invert(s, clip, R, T, R + 2, B + 2);
    Invert(s, clip, R - 2, bTop ? T + 2 : T + 1, R - 1, B - 1);
  }
  switch (nHandleKind) {
    case GX_FRAMEHANDLE_BOTTOMRIGHT:
      // The first two rectangles overlap in the 3 by 3 pixels from (R - 1, B - 1) to (R + 1, B +
      // 1). There they cancel out and leave the frame's pixels as they were, so the look of the
      // handle depends on the frame beneath it.
      Invert(s, clip, R - 1, B - 2, R + 2, B + 3);
      Invert(s, clip, R - 2, B - 1, R + 3, B + 2);
      Invert(s, clip, R + 2, B + 2, R + 3, B + 3);
      break;
    case GX_FRAMEHANDLE_TOPRIGHT:
      Invert(s, clip, R - 1, T + 2, R + 2, T + 7);
      Invert(s, clip, R - 3, T + 3, R - 2, T + 7);
      Invert(s, clip, R - 2, T + 1, R + 3, T + 6);
      Invert(s, clip, R + 2, T + 1, R + 3, T + 2);
      break;
    case GX_FRAMEHANDLE_BOTTOMLEFT:
      Invert(s, clip, L + 2, B - 1, L + 7, B + 2);
      Invert(s, clip, L + 3, B - 3, L + 7, B - 2);
      Invert(s, clip, L + 1, B - 2, L + 6, B + 3);
      Invert(s, clip, L + 1, B + 2, L + 2, B + 3);
      break;
    default:
      break;
  }
}

void CGXGridExcelLikeFrameImp::DrawFrame(CGXGridCore* pGrid, CGXGridSurface& s, const CGXCellRange& rangeIn,
                                         int nHandleKind, BOOL bHandleOnly) {
  if (pGrid->GetParam() == nullptr || !rangeIn.IsValid())
    return;
  CGXCellRange range = rangeIn;
  range.ExpandToCells(pGrid->GetHeaderRows() + 1, pGrid->GetHeaderCols() + 1, pGrid->GetRowCount(),
                      pGrid->GetColCount());
  // Nothing is left to frame, for instance when the grid has no rows below its headers.
  if (range.bottom < range.top || range.right < range.left)
    return;
  const CRect grid = pGrid->GetGridRect();
  // The bands: the frozen lines and the scrolled ones, each drawn as a piece of its own.
  const ROWCOL fr = pGrid->GetFrozenRows(), fc = pGrid->GetFrozenCols();
  // With 2 frozen rows and top row 10, the range of rows 2 to 12 gives the pieces 2 to 2 and 10 to
  // 12; the rows between are scrolled away. Without frozen rows the first band is 1 to 0 and is
  // skipped. The (ROWCOL)-1 is the largest row number, so only the range limits the second band.
  const ROWCOL rowBands[2][2] = {{1, fr}, {std::max<ROWCOL>(fr + 1, pGrid->GetTopRow()), (ROWCOL)-1}};
  const ROWCOL colBands[2][2] = {{1, fc}, {std::max<ROWCOL>(fc + 1, pGrid->GetLeftCol()), (ROWCOL)-1}};
  // The handle's corner.
  const ROWCOL hRow = nHandleKind == GX_FRAMEHANDLE_TOPRIGHT ? range.top : range.bottom;
  const ROWCOL hCol = nHandleKind == GX_FRAMEHANDLE_BOTTOMLEFT ? range.left : range.right;
  for (const auto& rb : rowBands) {
    const ROWCOL t = std::max(range.top, rb[0]), b = std::min(range.bottom, rb[1]);
    if (t > b)
      continue;
    for (const auto& cb : colBands) {
      const ROWCOL l = std::max(range.left, cb[0]), r = std::min(range.right, cb[1]);
      if (l > r)
        continue;
      const CRect piece = pGrid->RangeToClientRect(t, l, b, r);
      if (piece.IsRectEmpty())
        continue;
      const GXUserTrackState& track = pGrid->m_userTrack;
      // A handle taken off stays off while its frame is drawn again (by a paint), but a handle
      // asked for alone is inverted as asked.
      const BOOL bHidden = !bHandleOnly && track.bFrameHandleHidden && range == track.frameRange;
      // Only the piece that holds the corner cell draws the handle; if that cell is scrolled out
      // of view, none does.
      const BOOL bHandle = !bHidden && hRow >= t && hRow <= b && hCol >= l && hCol <= r;
      // An edge is drawn only where the piece starts at the range's own first row or column; -1
      // matches no handle kind.
      DrawFramePart(pGrid, s, piece, grid, range.top == t, range.left == l, bHandle ? nHandleKind : -1,
                    bHandleOnly);
    }
  }
}

void CGXGridExcelLikeFrameImp::UpdateFrame(CGXGridCore* pGrid, CGXGridSurface* pSurface, BOOL bErase,
                                           const CGXCellRange& range) {
  CGXGridParam* p = pGrid->GetParam();
  GXUserTrackState& t = pGrid->m_userTrack;
  if (p == nullptr || !p->m_bExcelLikeFrame || t.bFrameSuppressed)
    return;
  // The old frame has to go before anything below changes the range, the handle kind or the hidden
  // flag, because erasing means drawing exactly the same pixels again.
  if (bErase && t.bFrameShown && pSurface != nullptr) {
    DrawFrame(pGrid, *pSurface, t.frameRange, t.nFrameHandleKind, FALSE);
    t.bFrameShown = FALSE;
  }
  if (!range.IsValid()) {
    t.bFrameShown = FALSE;
    return;
  }
  CGXCellRange cells = range;
  cells.ExpandToCells(pGrid->GetHeaderRows() + 1, pGrid->GetHeaderCols() + 1, pGrid->GetRowCount(),
                      pGrid->GetColCount());
  // A frame moved elsewhere shows its handle again.
  if (!(cells == t.frameRange))
    t.bFrameHandleHidden = FALSE;
  // Asked of the range as passed in: cells has been expanded to explicit bounds and no longer
  // tells whole rows or columns from a block.
  t.nFrameHandleKind = HandleKindOf(range);
  t.frameRange = cells;
  // Without a surface the caller is the paint, which draws the frame next.
  if (pSurface != nullptr)
    DrawFrame(pGrid, *pSurface, t.frameRange, t.nFrameHandleKind, FALSE);
  t.bFrameShown = TRUE;
}

void CGXGridExcelLikeFrameImp::HideFrame(CGXGridCore* pGrid) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bFrameShown || t.nFrameHandleKind == GX_FRAMEHANDLE_BOTTOMRIGHT)
    return;
  // Toggles the handle and not the frame, so a second call brings it back. A bottom-right handle
  // is left alone by the test above.
  t.bFrameHandleHidden = !t.bFrameHandleHidden;
  RedrawFrameArea(pGrid, t.frameRange);
}

BOOL CGXGridExcelLikeFrameImp::ShowFrame(CGXGridCore* pGrid, BOOL bOff, BOOL bHint) {
  CGXGridParam* p = pGrid->GetParam();
  GXUserTrackState& t = pGrid->m_userTrack;
  if (p == nullptr || !p->m_bExcelLikeFrame)
    return FALSE;
  const BOOL bWasOff = t.bFrameSuppressed;
  // The negations make any two nonzero values equal. An unchanged state causes neither a repaint
  // nor a hint.
  if (!bOff == !bWasOff)
    return bWasOff;
  // Set before UpdateFrame is called below, which returns at once while the frame is suppressed.
  t.bFrameSuppressed = bOff ? TRUE : FALSE;
  if (bOff) {
    // Off: the frame on the screen goes.
    if (t.bFrameShown)
      RedrawFrameArea(pGrid, t.frameRange);
    t.bFrameShown = FALSE;
  } else if (!p->m_selection.IsEmpty()) {
    // On: the frame of the last selected range is drawn.
    const CGXCellRange last = *p->m_selection.GetRangeAt(p->m_selection.GetTailPosition());
    // Without a surface this only records the frame; the repaint that follows draws it.
    UpdateFrame(pGrid, nullptr, FALSE, last);
    RedrawFrameArea(pGrid, t.frameRange);
  }
  if (bHint)
    GXSendSpanHint(pGrid, GX_HINT_SHOWEXCELLIKEFRAME, CGXCellRange(), t.bFrameSuppressed);
  // The former state, which a caller can pass back as bOff to restore it.
  return bWasOff;
}
