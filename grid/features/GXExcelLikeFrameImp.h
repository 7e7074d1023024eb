// The selection frame: when the parameter's frame switch is on, the selected range is outlined by
// a thick frame with a small fill handle at one corner. Every pixel of it is an inverted
// rectangle, so drawing the same frame twice leaves the screen as it was.
// Not for: the selection itself (GXUserSelectRangeImp.h).
#ifndef GRID_FEATURES_GXEXCELLIKEFRAMEIMP_H
#define GRID_FEATURES_GXEXCELLIKEFRAMEIMP_H

#include "GXGridCore.h"

// Where the handle sits: bottom-right (cells and the table), bottom-left (whole rows), top-right
// (whole columns).
enum { GX_FRAMEHANDLE_BOTTOMRIGHT = 0, GX_FRAMEHANDLE_BOTTOMLEFT = 2, GX_FRAMEHANDLE_TOPRIGHT = 7 };

class CGXGridExcelLikeFrameImp : public CGXAbstractGridExcelLikeFrameImp {
 public:
  // Inverts the frame's rectangles around one pane's piece (L, T, R, B), each clipped to clip
  // unless clip is empty.
  void DrawFramePart(CGXGridCore* pGrid, CGXGridSurface& surface, const CRect& rect, const CRect& clip,
                     BOOL bTopVisible, BOOL bLeftVisible, int nHandleKind, BOOL bHandleOnly) override;
  // Splits the range's outline over the frozen and the scrolled panes.
  void DrawFrame(CGXGridCore* pGrid, CGXGridSurface& surface, const CGXCellRange& range, int nHandleKind,
                 BOOL bHandleOnly) override;
  void UpdateFrame(CGXGridCore* pGrid, CGXGridSurface* pSurface, BOOL bErase, const CGXCellRange& range) override;
  // The grid's paint draws the frame as the state says, so both repaint what they change.
  void HideFrame(CGXGridCore* pGrid) override;
  BOOL ShowFrame(CGXGridCore* pGrid, BOOL bOff, BOOL bHint) override;
  static int HandleKindOf(const CGXCellRange& range);
};

#endif  // GRID_FEATURES_GXEXCELLIKEFRAMEIMP_H
