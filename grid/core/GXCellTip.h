// Cell tips: whether a cell whose content does not fit (or lies partly outside the grid window or the
// screen) needs a tip, which kind, and where the text tip lies on the screen. All rectangles are in
// screen coordinates; the window that shows the tip is the window system's.
// Not for: measuring text or drawing the tip.
#ifndef GRID_CORE_GXCELLTIP_H
#define GRID_CORE_GXCELLTIP_H

#include "Framework.h"
#include "GXCellRange.h"

enum {
  GX_TIP_WIDER = 1,
  GX_TIP_TALLER = 2,
  GX_TIP_OUTSIDE_WINDOW_X = 4,
  GX_TIP_OUTSIDE_WINDOW_Y = 8,
  GX_TIP_OFF_SCREEN_X = 16,
  GX_TIP_OFF_SCREEN_Y = 32
};

enum { GX_TIP_TEXT = 1, GX_TIP_BITMAP = 2 };

// 2 (bitmap) for a control that is no edit control and shows a "#BMP" text, else 1 (text).
int GXCellTipKind(BOOL bHasControl, BOOL bEditControl, LPCTSTR pszText);

// Where a rectangle sticks out of the grid window's client area and of the screen.
UINT GXCellTipVisibility(const CRect& rect, const CRect& rectClient, CSize sizeScreen);

// Whether text of the given size overflows the visible part of its text rectangle (wider by more than
// one pixel, taller), with the visibility bits of the rectangle the text needs.
UINT GXCellTipTextOverflow(CSize sizeText, const CRect& rectText, const CRect& rectClient, CSize sizeScreen);

// The rectangle of a text tip: the cell's inner rectangle, the text's rectangle in the cell, the text's
// size, the need bits and the cell's centring; it always lies on the screen.
CRect GXCalcTextTipRect(const CRect& rectCell, const CRect& rectText, CSize sizeText, UINT nBits, BOOL bHCenter,
                        BOOL bVCenter, CSize sizeScreen);

// Where the text lies in the text tip's client area: at its place in the cell as far as the screen
// allows (2 pixels further right when the cell sticks out of the screen horizontally, 1 pixel higher
// for bottom-aligned cells, not above the tip's top).
CRect GXCalcTextTipTextRect(const CRect& rectTip, const CRect& rectText, CSize sizeText, UINT nBits,
                            BOOL bBottom, CSize sizeScreen);

class CGXControl;
class CGXStyle;

// Where a cell lies on the screen, as only the window system knows it: the cell's inner rectangle,
// the control's text rectangle, the grid window's client area (all in screen coordinates), the
// screen's size and, for a "#BMP" cell, the bitmap's size. The grid window fills it in.
struct GXCELLTIPPLACE {
  CRect rectInner;
  CRect rectText;
  CRect rectClient;
  CSize sizeScreen;
  CSize sizeBitmap;
};

// Whether a cell's one-line text overflows its text rectangle (GX_TIP_WIDER, GX_TIP_TALLER with the
// visibility bits): turned text never gets a tip, a style without a font of its own measures (0, 0),
// and the text is measured with the grid's measurer at the grid's zoom.
UINT GetCellTextOverflow(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                         const GXCELLTIPPLACE& place);

// The bitmap twin: the bitmap against the cell's inner rectangle, with the visibility bits of the
// rectangle the bitmap takes at its aligned place in the cell.
UINT GetCellBitmapOverflow(const CGXStyle& style, const GXCELLTIPPLACE& place);

// The tip decider a control owns.
class CGXCellTipBase {
 public:
  virtual ~CGXCellTipBase() = default;
  // The need bits (0 = no tip).
  virtual int NeedsTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) = 0;
};

// The decider for the library's controls; the place comes from the grid window before it asks.
class CGXCellTipStatic : public CGXCellTipBase {
 public:
  explicit CGXCellTipStatic(CGXControl* pControl) : m_pControl(pControl) {}
  int NeedsTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  // GX_TIP_TEXT, or GX_TIP_BITMAP for a "#BMP" text in a control outside the edit family.
  virtual int GetTipKind(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);

  void SetPlace(const GXCELLTIPPLACE& place) { m_place = place; }
  const GXCELLTIPPLACE& GetPlace() const { return m_place; }
  CGXControl* GetControl() const { return m_pControl; }

 private:
  BOOL IsBitmapCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);
  CGXControl* m_pControl;  // the owner
  GXCELLTIPPLACE m_place;
};

#endif  // GRID_CORE_GXCELLTIP_H
