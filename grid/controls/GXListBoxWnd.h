// The list box cell in the Windows build: while the current cell is edited its lines are a real list
// box window of the class "GXLISTBOX" over the cell, which takes the focus, the keys that move in a
// list and the mouse; its selection is the cell's (a move marks the cell changed) and leaving the
// cell stores the chosen line. Other cells, and the cell while it is not edited, are painted as the
// portable list box cell paints them.
// Not for: the list's lines and values themselves (GXListBox.h).
#ifndef GRID_CONTROLS_GXLISTBOXWND_H
#define GRID_CONTROLS_GXLISTBOXWND_H

#include "GXCellWindowWin.h"
#include "GXListBox.h"

class CGXListBoxWnd : public CGXListBox, public CGXCellWindowHandler {
 public:
  CGXListBoxWnd(CGXGridCore* pGrid, UINT nID) : CGXListBox(pGrid, nID) {}
  ~CGXListBoxWnd() override;

  void* GetWnd() const override { return m_hWnd; }
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  void SetActive(BOOL bActive) override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  void Hide() override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;

  BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) override;
  BOOL SwallowsChar(UINT nChar) const override { return nChar == '\t' || nChar == '\r' || nChar == 27; }
  void OnWindowKillFocus(void* hNewFocus) override;
  void AfterWindowInput() override;

 private:
  BOOL CreateWnd();
  // The window's lines and selection made the control's.
  void FillWindow();

  // A cell partly scrolled under the frozen rows or columns: the window shows (and takes clicks) only
  // where the cell shows, not over the frozen cells.
  void ClipToShownPart(const CRect& r, ROWCOL nRow, ROWCOL nCol);

  // The window's font: the cell style's at the grid's zoom.
  void SetWindowFont(const CGXStyle& style);

  void* m_hWnd = nullptr;  // the list box window (HWND), owned
  BOOL m_bFilled = FALSE;  // the window holds the lines of this binding
  void* m_hFont = nullptr;  // HFONT, owned
  GXLOGFONT m_lf = {};  // what m_hFont was made from
};

#endif  // GRID_CONTROLS_GXLISTBOXWND_H
