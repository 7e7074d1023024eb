// Cell tips: whether a cell whose content does not fit (or lies partly outside the grid window or the
// screen) needs a tip, which kind, where the tip lies on the screen and what it shows. All rectangles
// are in screen coordinates; the window that shows the tip is the window system's, reached through
// CGXCellTipTarget.
// Not for: drawing the tip (GXCellTipWnd.h).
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
class CGXFont;
class CGXStyle;

// The bitmap tip's rectangle: the cell's inner rectangle, at least one pixel larger than the bitmap
// each way, moved to stay within the full-screen work area.
CRect GXCalcBitmapTipRect(const CRect& rectInner, CSize sizeBitmap, CSize sizeWorkArea);

// Where a cell lies on the screen, as only the window system knows it: the cell's inner rectangle,
// the control's text rectangle, the grid window's client area (all in screen coordinates), the
// screen's size and the full-screen work area. The grid window fills it in before it asks.
struct GXCELLTIPPLACE {
  CRect rectInner;
  CRect rectText;
  CRect rectClient;
  CSize sizeScreen;
  CSize sizeWorkArea;
};

// A cell's one-line display text measured with the grid's measurer in the style's font at 100 %,
// then scaled by the grid's zoom; (0, 0) for a style without a font of its own.
CSize GXMeasureCellTipText(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);

// Whether a cell's one-line text overflows its text rectangle (GX_TIP_WIDER, GX_TIP_TALLER with the
// visibility bits): turned text never gets a tip.
UINT GetCellTextOverflow(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                         const GXCELLTIPPLACE& place);

// The bitmap twin: a bitmap of the given size against the cell's inner rectangle, with the
// visibility bits of the rectangle the bitmap takes at its aligned place in the cell.
UINT GetCellBitmapOverflow(const CGXStyle& style, const GXCELLTIPPLACE& place, CSize sizeBitmap);

// The bitmap a cell's "#BMP(" text names, from the library's pool, with how it was made and its
// size; null when the text names none or it cannot be loaded.
void* GXGetCellTipBitmap(LPCTSTR pszText, int& nKind, CSize& size);

// What a tip window takes from its decider: its content, where the content lies in it, and the
// rectangle of the screen it moves to. A tip window shows one kind of content and ignores the rest.
class CGXCellTipTarget {
 public:
  virtual ~CGXCellTipTarget() = default;
  // GX_TIP_TEXT or GX_TIP_BITMAP.
  virtual int GetKind() const = 0;
  virtual void SetText(LPCTSTR pszText) { (void)pszText; }
  // The cell's font, drawn at the zoom percentage.
  virtual void SetFont(const CGXFont& font, int nZoom) { (void)font, (void)nZoom; }
  virtual void SetTextRect(const CRect& rect) { (void)rect; }
  // A bitmap of the DIB pool (not owned) and how it was made (GXDIBKind).
  virtual void SetDIB(void* hDIB, int nKind) { (void)hDIB, (void)nKind; }
  virtual void SetBitmapRect(const CRect& rect) { (void)rect; }
  // The cell's alignment (GX_DIB_HCENTER, GX_DIB_RIGHT, GX_DIB_VCENTER, GX_DIB_BOTTOM).
  virtual void SetAlignment(UINT nFlags) { (void)nFlags; }
  // Places the tip at a rectangle of the screen and shows it without activating it.
  virtual void MoveTo(const CRect& rectScreen) = 0;
};

// A cell value as a cell shows it for a style: formatted by the number-formatting feature when it
// is installed, else the value itself. Cell controls take their display texts from it.
CString FormatDisplayText(LPCTSTR pszValue, const CGXStyle& style);

// A cell's display text as its control shows it (empty without a control).
CString GetCellControlText(CGXControl* pControl, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);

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
  // Fills a tip window of the kind it carries with the cell's content and moves it to its place:
  // a text tip gets the display text in the cell's font at the grid's zoom, a bitmap tip the
  // cell's bitmap with the cell's alignment.
  virtual void InitTipWindow(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip);

  void SetPlace(const GXCELLTIPPLACE& place) { m_place = place; }
  const GXCELLTIPPLACE& GetPlace() const { return m_place; }
  CGXControl* GetControl() const { return m_pControl; }

 protected:
  BOOL IsBitmapCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style);
  CGXControl* m_pControl;  // the owner
  GXCELLTIPPLACE m_place;

 private:
  void InitTextTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip);
  void InitBitmapTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip);
};

#endif  // GRID_CORE_GXCELLTIP_H
