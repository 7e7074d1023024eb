// Text drawn at an angle inside a cell: where a rotated line of text starts so that it keeps the
// cell's horizontal and vertical alignment. The drawing itself goes through the grid's drawing
// surface, whose selected font carries the escapement.
// Not for: upright cell text (the engine's own text layout).
#ifndef GRID_FEATURES_GXDRAWROTATEDTEXTIMP_H
#define GRID_FEATURES_GXDRAWROTATEDTEXTIMP_H

#include "GXGridCore.h"

// The alignment flags that rotated text reads (the window system's DrawText values).
enum : UINT { GX_RT_CENTER = 1, GX_RT_RIGHT = 2, GX_RT_VCENTER = 4, GX_RT_BOTTOM = 8 };

// The orientation in tenths of a degree as whole degrees from 0 up to (not including) 360.
int GXNormalizeRotationDegrees(LONG nOrientation);
// The start point of a text cx by cy units (measured upright) turned by nOrientation tenths of a
// degree inside rect with the given alignment flags, truncated toward zero.
CPoint GXRotatedTextOrigin(int cx, int cy, const CRect& rect, UINT nFlags, LONG nOrientation);

class CGXDrawRotatedTextImp : public CGXAbstractDrawRotatedTextImp {
 public:
  // Measures the text upright, then draws it from its rotated start, clipped to pClip (the cell
  // when null). nLength -1 takes the text up to its terminating zero. Returns 0.
  int DrawRotatedText(CGXGridSurface& surface, LPCTSTR pszText, int nLength, const CRect& rect, UINT nFlags,
                      LONG nOrientation, DWORD rgb, const CRect* pClip) override;
};

void InstallDrawRotatedTextImp();

#endif  // GRID_FEATURES_GXDRAWROTATEDTEXTIMP_H
