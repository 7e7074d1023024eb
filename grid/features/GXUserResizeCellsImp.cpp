// Resizing rows and columns by the user (GXUserResizeCellsImp.h). A row and a column are one
// routine over an axis: kind 1 rows (heights), kind 2 columns (widths).
#include "GXUserResizeCellsImp.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

enum { kRows = 1, kCols = 2 };

CGXResizeLinePainter* g_pLinePainter = nullptr;  // not owned

// The side of the grid that a resize of this kind works on.
struct Axis {
  CGXGridCore* g;
  BOOL bCols;

  ROWCOL Count() const { return bCols ? g->GetColCount() : g->GetRowCount(); }
  ROWCOL Headers() const { return bCols ? g->GetHeaderCols() : g->GetHeaderRows(); }
  BOOL Allowed(WORD nBits) const {
    return bCols ? g->GetParam()->IsColResizeAllowed(nBits) : g->GetParam()->IsRowResizeAllowed(nBits);
  }
  int MinTrack() const { return bCols ? g->GetParam()->m_nMinTrackColWidth : g->GetParam()->m_nMinTrackRowHeight; }
  int Size(ROWCOL n) const { return bCols ? g->GetColWidth(n) : g->GetRowHeight(n); }
  BOOL HasOwn(ROWCOL n) const { return bCols ? g->HasOwnColWidth(n) : g->HasOwnRowHeight(n); }
  BOOL Hidden(ROWCOL n) const { return bCols ? g->IsColHidden(n) : g->IsRowHidden(n); }
  void Store(ROWCOL n, int nSize) const {
    if (bCols)
      g->StoreColWidth(n, nSize);
    else
      g->StoreRowHeight(n, nSize);
  }
  // Hidden state changed without undo or repaint.
  void RawHide(ROWCOL n, BOOL bHide) const {
    if (bCols)
      g->HideColsEx(n, n, bHide, nullptr, 0, gxRollback);
    else
      g->HideRowsEx(n, n, bHide, nullptr, 0, gxRollback);
  }
  BOOL SetSizes(ROWCOL nFrom, ROWCOL nTo, int nSize, UINT flags) const {
    return bCols ? g->SetColWidth(nFrom, nTo, nSize, flags) : g->SetRowHeight(nFrom, nTo, nSize, flags);
  }
  BOOL SetDefault(int nSize, UINT flags) const {
    return bCols ? g->SetDefaultColWidth(nSize, flags) : g->SetDefaultRowHeight(nSize, flags);
  }
  BOOL Hide(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, UINT flags) const {
    return bCols ? g->HideCols(nFrom, nTo, bHide, flags) : g->HideRows(nFrom, nTo, bHide, flags);
  }
  BOOL CanResize(ROWCOL n) const {
    return bCols ? g->CanResizeCol(n) && g->CanResizeColEx(n) : g->CanResizeRow(n) && g->CanResizeRowEx(n);
  }
  BOOL ApproveTrack(ROWCOL n, int nSize) const {
    return bCols ? g->ApproveTrackColWidth(n, nSize) : g->ApproveTrackRowHeight(n, nSize);
  }
  BOOL Approve(ROWCOL n, int nSize) const { return bCols ? g->ApproveColWidth(n, nSize) : g->ApproveRowHeight(n, nSize); }
  // The row's top (column's left) edge in the window.
  int Edge(ROWCOL n) const {
    return bCols ? g->CalcLeftFromClientCol(g->ColToVisibleIndex(n)) : g->CalcTopFromClientRow(g->RowToVisibleIndex(n));
  }
  int GridEnd() const { return bCols ? g->GetGridRect().right : g->GetGridRect().bottom; }
  int Coord(CPoint pt) const { return bCols ? pt.x : pt.y; }
  // The repaint after the size of line n changed from nOld pixels.
  void UpdateChanged(ROWCOL n, int nOld, UINT flags) const {
    if (bCols)
      g->UpdateChangedColWidths(n, n, &nOld, flags, FALSE);
    else
      g->UpdateChangedRowHeights(n, n, &nOld, flags, FALSE);
  }
  void Repaint(ROWCOL n, UINT flags) const {
    CGXCellRange r;
    if (bCols)
      r.SetCols(n, n);
    else
      r.SetRows(n, n);
    g->RedrawRowCol(r, flags);
  }
  // The runs of this axis's lines selected as whole lines, in list order; TRUE when the first
  // selected range is the whole table.
  BOOL SelectedRuns(std::vector<std::pair<ROWCOL, ROWCOL>>& runs) const {
    const CGXRangeList& list = g->GetParam()->m_selection;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      const CGXCellRange* p = list.GetRangeAt(pos);
      if (pos == list.GetHeadPosition() && p->IsValid() && p->IsTable())
        return TRUE;
      list.GetNext(pos);
      if (p->IsValid() && (bCols ? p->IsCols() : p->IsRows()))
        runs.emplace_back(std::max<ROWCOL>(bCols ? p->left : p->top, 1), bCols ? p->right : p->bottom);
    }
    return FALSE;
  }
  BOOL IsSelectedWhole(ROWCOL n) const {
    const CGXRangeList& list = g->GetParam()->m_selection;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      const CGXCellRange* p = list.GetRangeAt(pos);
      list.GetNext(pos);
      if (p->IsValid() && (p->IsTable() || (bCols ? p->IsCols() && n >= p->left && n <= p->right
                                                  : p->IsRows() && n >= p->top && n <= p->bottom)))
        return TRUE;
    }
    return FALSE;
  }
};

// The one-pixel line of a boundary at the coordinate (the last pixel of the row or column before
// it, where its grid line lies), across the grid from its top (below the header rows in preview
// mode, where the headers are repainted) to the end of the last visible line of the other axis.
CRect LineRect(CGXGridCore* g, BOOL bCols, BOOL bPreview, int nCoord) {
  const CRect grid = g->GetGridRect();
  int nFrom, nTo;
  if (bCols) {
    nFrom = bPreview ? g->CalcTopFromClientRow(g->GetHeaderRows() + 1) : grid.top;
    const ROWCOL nLast = g->GetLastVisibleRow();
    nTo = g->CalcTopFromClientRow(g->RowToVisibleIndex(nLast)) + g->GetRowHeight(nLast);
    nTo = std::min(nTo, (int)grid.bottom);
    return CRect(nCoord - 1, nFrom, nCoord, std::max(nFrom, nTo));
  }
  nFrom = bPreview ? g->CalcLeftFromClientCol(g->GetHeaderCols() + 1) : grid.left;
  const ROWCOL nLast = g->GetLastVisibleCol();
  nTo = g->CalcLeftFromClientCol(g->ColToVisibleIndex(nLast)) + g->GetColWidth(nLast);
  nTo = std::min(nTo, (int)grid.right);
  return CRect(nFrom, nCoord - 1, std::max(nFrom, nTo), nCoord);
}

// The moving line inverted (again) unless it stands where the drag began.
void InvertMovingLine(CGXGridCore* pGrid, int nCoord) {
  const GXUserTrackState& t = pGrid->m_userTrack;
  if (g_pLinePainter != nullptr && t.bResizeInvert && nCoord != t.nResizeStartLine)
    g_pLinePainter->InvertLine(pGrid, LineRect(pGrid, t.nResizeKind == kCols, t.bResizePreview, nCoord));
}

// Both marks come off the window: the drag-line window and the inverted line.
void TakeLinesOff(CGXGridCore* pGrid) {
  if (g_pLinePainter == nullptr)
    return;
  if (pGrid->m_userTrack.bResizeUseLineWnd)
    g_pLinePainter->DestroyDragLine(pGrid);
  InvertMovingLine(pGrid, pGrid->m_userTrack.nResizeLine);
}

Axis AxisOf(CGXGridCore* pGrid) { return Axis{pGrid, pGrid->m_userTrack.nResizeKind == kCols}; }

ROWCOL LineOf(const GXUserTrackState& t) { return t.nResizeKind == kCols ? t.nResizeCol : t.nResizeRow; }

// Puts the size from before the drag back: its hidden state and whether it had a size of its own.
void RestoreOldSize(const Axis& a, const GXUserTrackState& t) {
  const ROWCOL n = LineOf(t);
  a.Store(n, t.bResizeHadOwnSize ? t.nResizeOldSize : -1);
  if (t.bResizeWasHidden)
    a.RawHide(n, TRUE);
}

// The resized line's strip, from its fixed edge to the farther of the boundaries (whichever of
// them lies on the window), across the whole grid including its headers, painted at once.
void RepaintStrip(CGXGridCore* pGrid, int nFarLine) {
  const GXUserTrackState& t = pGrid->m_userTrack;
  CRect strip = pGrid->GetGridRect();
  const int nEnd = std::max(nFarLine, t.nResizeStartLine) + 1;
  if (t.nResizeKind == kCols) {
    strip.left = std::max((int)strip.left, t.nResizeFixedEdge);
    strip.right = std::min((int)strip.right, nEnd);
  } else {
    strip.top = std::max((int)strip.top, t.nResizeFixedEdge);
    strip.bottom = std::min((int)strip.bottom, nEnd);
  }
  if (strip.IsRectEmpty())
    return;
  pGrid->WndInvalidateRect(&strip, FALSE);
  pGrid->WndUpdateWindow();
}

}  // namespace

void GXSetResizeLinePainter(CGXResizeLinePainter* pPainter) { g_pLinePainter = pPainter; }
CGXResizeLinePainter* GXGetResizeLinePainter() { return g_pLinePainter; }

BOOL CGXGridUserResizeCellsImp::ButtonDown(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return FALSE;
  int nKind = 0;
  if ((nHit == GX_VERTLINE || nHit == GX_HIDDENCOLHIT) && p->IsColResizeAllowed(GX_RESIZE_DEFAULT | GX_RESIZE_SINGLE))
    nKind = kCols;
  else if ((nHit == GX_HORZLINE || nHit == GX_HIDDENROWHIT) &&
           p->IsRowResizeAllowed(GX_RESIZE_DEFAULT | GX_RESIZE_SINGLE))
    nKind = kRows;
  if (nKind == 0)
    return FALSE;
  if (pGrid->StartResizeTrack(nRow, nCol, nKind) && !pGrid->WndHasCapture())
    pGrid->WndSetCapture(TRUE);
  return TRUE;
}

BOOL CGXGridUserResizeCellsImp::StartResize(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, int nKind) {
  if (pGrid->GetParam() == nullptr || (nKind != kRows && nKind != kCols))
    return FALSE;
  const Axis a{pGrid, nKind == kCols};
  const ROWCOL n = a.bCols ? nCol : nRow;
  if (n <= a.Headers() && a.Allowed(GX_RESIZE_HEADERFIXED))
    return FALSE;
  if (!a.CanResize(n))
    return FALSE;
  GXUserTrackState& t = pGrid->m_userTrack;
  t.nResizeKind = nKind;
  t.nResizeRow = nRow;
  t.nResizeCol = nCol;
  t.bResizeLive = a.Allowed(GX_RESIZE_LIVE);
  t.bResizePreview = !t.bResizeLive && a.Allowed(GX_RESIZE_PREVIEW);
  t.bResizeInvert = !t.bResizeLive && !a.Allowed(GX_RESIZE_NOINVERTLINE);
  t.bResizeRepaintCell = !t.bResizeLive && !a.Allowed(GX_RESIZE_NOHEADERREPAINT);
  // The drag-line window stands on a grid line; without the lines of that direction it has none.
  const CGXProperties* pProps = pGrid->GetParam()->GetProperties();
  const BOOL bLines = pProps == nullptr || (a.bCols ? pProps->m_bVerticalLines : pProps->m_bHorizontalLines);
  t.bResizeUseLineWnd = !t.bResizeLive && !a.Allowed(GX_RESIZE_NODRAGLINE) && bLines;
  t.nResizeOldSize = a.Size(n);
  t.bResizeHadOwnSize = a.HasOwn(n);
  t.bResizeWasHidden = a.Hidden(n);
  t.nResizeFixedEdge = a.Edge(n);
  t.nResizeStartLine = t.nResizeFixedEdge + t.nResizeOldSize;
  t.nResizeLine = t.nResizeStartLine;
  if (t.bResizeUseLineWnd && g_pLinePainter != nullptr)
    g_pLinePainter->ShowDragLine(pGrid, LineRect(pGrid, a.bCols, t.bResizePreview, t.nResizeStartLine));
  t.bResizeMoved = FALSE;
  t.bResizeActive = TRUE;
  if (t.bResizeRepaintCell)
    pGrid->RedrawRowCol(CGXCellRange(nRow, nCol, nRow, nCol));
  return TRUE;
}

BOOL CGXGridUserResizeCellsImp::TrackMove(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bResizeActive)
    return FALSE;
  pGrid->MoveResizeTrack(t.nResizeRow, t.nResizeCol, t.nResizeKind, AxisOf(pGrid).Coord(point) - t.nResizeFixedEdge);
  return TRUE;
}

void CGXGridUserResizeCellsImp::MoveResize(CGXGridCore* pGrid, int nSize) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bResizeActive)
    return;
  const Axis a = AxisOf(pGrid);
  const ROWCOL n = LineOf(t);
  t.bResizeMoved = TRUE;
  nSize = std::max(nSize, a.MinTrack());
  if (!a.ApproveTrack(n, nSize))
    return;
  // The bars keep still while the size changes under them; the previous switch comes back
  // without the layout that unlocking would make.
  const BOOL bOldLock = pGrid->ExchangeScrollbarLock(TRUE);
  // A boundary dragged out of the window snaps back to where it began.
  const int nLine = t.nResizeFixedEdge + nSize;
  const int nOld = t.nResizeLine;
  t.nResizeLine = nLine < a.GridEnd() - 1 ? std::max(nLine, t.nResizeFixedEdge) : t.nResizeStartLine;
  if (t.nResizeLine != nOld) {
    // A preview repaints the line's strip, which takes the old line off by itself.
    if (!t.bResizePreview)
      InvertMovingLine(pGrid, nOld);
    const int nNew = t.nResizeOldSize + (t.nResizeLine - t.nResizeStartLine);
    if (t.bResizeLive) {
      const int nOldMode = pGrid->ExchangeDrawMode(1);
      const int nPrevious = a.Size(n);
      if (t.bResizeWasHidden && nNew > 0 && a.Hidden(n))
        a.RawHide(n, FALSE);
      a.Store(n, nNew);
      a.UpdateChanged(n, nPrevious, GX_UPDATENOW);
      pGrid->ExchangeDrawMode(nOldMode);
    } else if (t.bResizePreview) {
      // The line is painted at the new size, then the stored size is put back: nothing is kept
      // until the button is released.
      const int nOldMode = pGrid->ExchangeDrawMode(1);
      if (t.bResizeWasHidden)
        a.RawHide(n, FALSE);
      a.Store(n, nNew);
      RepaintStrip(pGrid, std::max(nOld, t.nResizeLine));
      RestoreOldSize(a, t);
      pGrid->ExchangeDrawMode(nOldMode);
    }
    InvertMovingLine(pGrid, t.nResizeLine);
  }
  pGrid->ExchangeScrollbarLock(bOldLock);
}

void CGXGridUserResizeCellsImp::CancelResize(CGXGridCore* pGrid) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bResizeActive)
    return;
  TakeLinesOff(pGrid);
  t.bResizeActive = FALSE;
  const Axis a = AxisOf(pGrid);
  const ROWCOL n = LineOf(t);
  if (t.bResizeLive) {
    const int nPrevious = a.Size(n);
    RestoreOldSize(a, t);
    a.UpdateChanged(n, nPrevious, GX_UPDATENOW);
  } else if (t.bResizePreview) {
    RestoreOldSize(a, t);
    RepaintStrip(pGrid, t.nResizeLine);
  } else if (t.bResizeRepaintCell) {
    pGrid->RedrawRowCol(CGXCellRange(t.nResizeRow, t.nResizeCol, t.nResizeRow, t.nResizeCol));
  }
}

BOOL CGXGridUserResizeCellsImp::ButtonUp(CGXGridCore* pGrid, CPoint point) {
  GXUserTrackState& t = pGrid->m_userTrack;
  pGrid->WndSetCapture(FALSE);
  if (!t.bResizeActive)
    return FALSE;
  return pGrid->EndResizeTrack(t.nResizeRow, t.nResizeCol, t.nResizeKind,
                               AxisOf(pGrid).Coord(point) - t.nResizeFixedEdge);
}

BOOL CGXGridUserResizeCellsImp::EndResize(CGXGridCore* pGrid, int nSize) {
  GXUserTrackState& t = pGrid->m_userTrack;
  if (!t.bResizeActive)
    return FALSE;
  const Axis a = AxisOf(pGrid);
  const ROWCOL n = LineOf(t);
  if (t.bResizeMoved)
    MoveResize(pGrid, nSize);
  nSize = std::max(nSize, a.MinTrack());
  TakeLinesOff(pGrid);
  t.bResizeActive = FALSE;
  // The commit repaints off the screen too, so that the line does not flicker at its new size.
  const int nOldMode = pGrid->ExchangeDrawMode(1);
  UINT flags = GX_UPDATENOW;
  if (t.bResizeLive) {
    RestoreOldSize(a, t);
    flags = GX_INVALIDATE;
  } else if (t.bResizePreview) {
    RestoreOldSize(a, t);
    RepaintStrip(pGrid, t.nResizeLine);
  }
  if (!a.Approve(n, nSize) || std::abs(t.nResizeLine - t.nResizeStartLine) < 2 || !t.bResizeMoved) {
    a.UpdateChanged(n, a.Size(n), flags);
    pGrid->ExchangeDrawMode(nOldMode);
    return TRUE;
  }
  const int nNew = t.nResizeOldSize + (t.nResizeLine - t.nResizeStartLine);
  std::vector<std::pair<ROWCOL, ROWCOL>> runs;
  if (n != 0 && a.Allowed(GX_RESIZE_DEFAULT)) {
    a.SetDefault(nNew, flags);
  } else if (n != 0 && a.IsSelectedWhole(n)) {
    if (a.SelectedRuns(runs)) {
      a.SetDefault(nNew, flags);
    } else {
      // Every selected run takes the size, as one step of undo.
      pGrid->BeginTrans(nullptr);
      for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (it->first > it->second)
          continue;
        if (nNew < 1)
          a.Hide(it->first, it->second, TRUE, flags);
        else
          a.SetSizes(it->first, it->second, nNew, flags);
      }
      pGrid->CommitTrans();
    }
  } else if (nNew < 1) {
    a.Hide(n, n, TRUE, flags);
  } else {
    if (a.Hidden(n)) {
      a.RawHide(n, FALSE);
      a.Store(n, 0);
    }
    a.SetSizes(n, n, nNew, flags);
  }
  pGrid->WndUpdateWindow();
  pGrid->ScrollCellInView(a.bCols ? pGrid->GetTopRow() : n, a.bCols ? n : pGrid->GetLeftCol(), GX_UPDATENOW);
  pGrid->UpdateScrollState(FALSE);
  pGrid->ExchangeDrawMode(nOldMode);
  // The current cell's edit window was laid out for the old sizes: it is taken down and drawn
  // again where the cell lies now.
  if (pGrid->WndHasFocus()) {
    CGXControl* pControl = pGrid->GetActiveCellControl();
    if (pControl != nullptr && pControl->IsActive())
      pControl->Refresh();
  }
  pGrid->UpdateScrollState(TRUE);
  return TRUE;
}

BOOL CGXGridUserResizeCellsImp::DoubleClick(CGXGridCore* pGrid, int nHit, ROWCOL nRow, ROWCOL nCol) {
  CGXGridParam* p = pGrid->GetParam();
  if (p == nullptr)
    return FALSE;
  Axis a{pGrid, TRUE};
  if ((nHit == GX_VERTLINE || nHit == GX_HIDDENCOLHIT) && p->IsColResizeAllowed(GX_RESIZE_DEFAULT | GX_RESIZE_SINGLE))
    a.bCols = TRUE;
  else if ((nHit == GX_HORZLINE || nHit == GX_HIDDENROWHIT) &&
           p->IsRowResizeAllowed(GX_RESIZE_DEFAULT | GX_RESIZE_SINGLE))
    a.bCols = FALSE;
  else
    return FALSE;
  const ROWCOL n = a.bCols ? nCol : nRow;
  if (!a.CanResize(n))
    return FALSE;
  if (n != 0 && a.Allowed(GX_RESIZE_DEFAULT))
    return TRUE;
  const UINT flags = GX_INVALIDATE;
  if (!a.Hidden(n) && (n >= a.Count() || !a.Hidden(n + 1))) {
    std::vector<std::pair<ROWCOL, ROWCOL>> runs;
    if (n != 0 && a.IsSelectedWhole(n) && !a.SelectedRuns(runs)) {
      pGrid->BeginTrans(nullptr);
      for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (it->first > it->second)
          continue;
        if (a.Hidden(it->first))
          a.Hide(it->first, it->second, FALSE, flags);
        else
          a.SetSizes(it->first, it->second, -1, flags);
      }
      pGrid->CommitTrans();
    } else {
      a.SetSizes(n, n, -1, flags);
    }
    return TRUE;
  }
  // The hidden lines at the boundary come back.
  ROWCOL nFirst = n, nLast = n;
  if (a.Hidden(n)) {
    while (nFirst > 1 && a.Hidden(nFirst - 1) && a.CanResize(nFirst - 1))
      --nFirst;
  } else {
    nFirst = nLast = n + 1;
  }
  while (nLast < a.Count() && a.Hidden(nLast + 1) && a.CanResize(nLast + 1))
    ++nLast;
  a.Hide(nFirst, nLast, FALSE, flags);
  return TRUE;
}
