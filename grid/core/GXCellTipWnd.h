// The pop-up windows that show a cell tip: a text tip in the cell's font and a bitmap tip, both
// drawn on the tooltip background with a black frame, and shown without taking the activation. Also
// the drawing of a packed DIB into a rectangle, which the bitmap tip and bitmap cells share.
// Not for: deciding whether a cell needs a tip and where it lies (GXCellTip.h).
#ifndef GRID_CORE_GXCELLTIPWND_H
#define GRID_CORE_GXCELLTIPWND_H

#include "GXCellTip.h"
#include "GXDrawDib.h"
#include "GXFont.h"
#include "Wnd.h"

// Moving a tip window: no activation, z-order unchanged (its owner's too), window shown.
const UINT GX_TIP_SWP_FLAGS = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_SHOWWINDOW;

// Draws a bitmap (a packed DIB in global memory, or a bitmap object; GXDIBKind) into a rectangle by
// GXPlaceDib; FALSE when the handle holds no drawable bitmap.
BOOL GXDrawDib(HDC hDC, void* hDIB, int nKind, const CRect& rect, int nMode, UINT nFlags,
               const CRect* pSource = nullptr);
// The same for a packed DIB held as bytes (a bitmap resource's layout); the header, colour table and
// bits are checked against the size first.
BOOL GXDrawPackedDib(HDC hDC, const BYTE* pBytes, SIZE_T nBytes, const CRect& rect, int nMode, UINT nFlags,
                     const CRect* pSource = nullptr);

class CGXCellTipWnd : public CWnd, public CGXCellTipTarget {
  DECLARE_DYNAMIC(CGXCellTipWnd)

 public:
  CGXCellTipWnd();
  ~CGXCellTipWnd() override;

  // The hidden pop-up, owned by the grid's window.
  BOOL CreateTip(CWnd* pOwner);
  // Places the tip at a rectangle of the screen, shows it without activating it and paints it anew.
  void MoveTo(const CRect& rectScreen) override;
  // Draws the tip into a device context of its client area.
  virtual void DrawTip(HDC hDC, const CRect& rectClient) = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void FrameTip(HDC hDC, const CRect& rectClient);
  HBRUSH m_hBackBrush = nullptr;
};

class CGXTextCellTipWnd : public CGXCellTipWnd {
  DECLARE_DYNAMIC(CGXTextCellTipWnd)

 public:
  ~CGXTextCellTipWnd() override;
  int GetKind() const override { return GX_TIP_TEXT; }
  void SetText(LPCTSTR pszText) override { m_sText = pszText != nullptr ? pszText : ""; }
  // The cell's font at the grid's zoom percentage.
  void SetFont(const CGXFont& font, int nZoom) override;
  void SetTextRect(const CRect& rect) override { m_rectText = rect; }
  const CString& GetText() const { return m_sText; }
  const CRect& GetTextRect() const { return m_rectText; }
  void DrawTip(HDC hDC, const CRect& rectClient) override;

 private:
  CString m_sText;
  CGXFont m_font;
  HFONT m_hFont = nullptr;
  CRect m_rectText;
};

class CGXStaticBitmapCellTipWnd : public CGXCellTipWnd {
  DECLARE_DYNAMIC(CGXStaticBitmapCellTipWnd)

 public:
  int GetKind() const override { return GX_TIP_BITMAP; }
  // The bitmap from the DIB pool (not owned).
  void SetDIB(void* hDIB, int nKind) override { m_hDIB = hDIB, m_nKind = nKind; }
  void SetBitmapRect(const CRect& rect) override { m_rectBitmap = rect; }
  void SetAlignment(UINT nFlags) override { m_nAlign = nFlags; }
  void* GetDIB() const { return m_hDIB; }
  const CRect& GetBitmapRect() const { return m_rectBitmap; }
  UINT GetAlignment() const { return m_nAlign; }
  void DrawTip(HDC hDC, const CRect& rectClient) override;

 private:
  void* m_hDIB = nullptr;
  int m_nKind = 0;
  CRect m_rectBitmap;
  UINT m_nAlign = 0;
};

#endif  // GRID_CORE_GXCELLTIPWND_H
