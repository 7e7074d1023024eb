// The thin window that shows the line while the user drags a row or column boundary: the engine
// moves and sizes it along the boundary; it paints a plain pen line or a patterned fill.
// Not for: the dragging itself (the engine's resizing).
#ifndef GRID_CORE_GXDRAGLINEWND_H
#define GRID_CORE_GXDRAGLINEWND_H

#include "Wnd.h"

class CGXGridCore;

class CGXDragLineWnd : public CWnd {
  DECLARE_DYNAMIC(CGXDragLineWnd)

 public:
  explicit CGXDragLineWnd(CGXGridCore* pGrid = nullptr);
  // A 1 x 1 child of the grid's window, of the library's plain window class.
  BOOL CreateLine(CWnd* pGridWnd);
  // A plain line in this pen.
  void SetPen(const LOGPEN& pen) { m_logPen = pen, m_wPattern = 0; }
  // A patterned line: the brush (not owned) drawn with the raster operation.
  void SetPattern(WORD wPattern, HBRUSH hBrush, DWORD dwRop) {
    m_wPattern = wPattern, m_hBrush = hBrush, m_dwRop = dwRop;
  }
  void DrawLine(HDC hDC, const CRect& rectClient);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CGXGridCore* m_pGrid;
  LOGPEN m_logPen;
  WORD m_wPattern = 0;  // 0: a plain pen line
  HBRUSH m_hBrush = nullptr;
  DWORD m_dwRop = PATCOPY;
};

#endif  // GRID_CORE_GXDRAGLINEWND_H
