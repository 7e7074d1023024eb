// The list box cell: the cell shows the lines of its style's choice list and its value as the chosen
// line, inverted; the value stored is the text of the chosen line. While the cell is edited the list
// and its selection live in the control (keys move the selection, and any move marks the cell
// changed), so the cell runs and is tested without a list window.
// Not for: the combo cells (GXComboBox.h).
#ifndef GRID_CONTROLS_GXLISTBOX_H
#define GRID_CONTROLS_GXLISTBOX_H

#include "GXStatic.h"

#include <vector>

enum : WORD { GX_IDS_CTRL_LISTBOX = 52522 };

// How many leading lines a list painted into a box of nHeight pixels (lines nLineHeight high) passes
// over so that the chosen line (-1: none) is the last whole line in view; the first line in view is
// always drawn, even when it does not fit whole.
int GXListBoxSkipLines(int nLines, int nChosen, int nLineHeight, int nHeight);

class CGXListBox : public CGXControl {
 public:
  CGXListBox(CGXGridCore* pGrid, UINT nID);
  static const GXCONTROLCLASS classCGXListBox;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXListBox; }

  void SetActive(BOOL bActive) override;
  BOOL IsActive() const override { return m_bActive; }
  void SetModify(BOOL bModified) override { m_bModified = bModified; }
  BOOL GetModify() const override { return m_bModified; }
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  CRect GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect = nullptr, const CGXStyle* pStyle = nullptr) override;
  CSize AddBorders(CSize size, const CGXStyle& style) override;
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;

  // Refills the list from the cell's style and selects the first line that begins with the cell's
  // display text, ignoring case (none when no line does).
  virtual void FillList();
  // What the list window reports: the selection moved to a line (-1: none).
  void OnSelChange(int nIndex);

  const std::vector<CString>& GetListLines() const { return m_lines; }
  int GetListSel() const { return m_nSel; }

  UINT m_nID;

 private:
  // Activates by mouse when the grid's activation flags allow it and editing may begin.
  BOOL ActivateByMouse();

  BOOL m_bActive = FALSE;
  // Where the last paint put the lines, for a click to find its line.
  int m_nLineHeight = 0;
  int m_nTopLine = 0;
  int m_nLinesTop = 0;
  BOOL m_bModified = FALSE;
  std::vector<CString> m_lines;
  int m_nSel = -1;
};

#endif  // GRID_CONTROLS_GXLISTBOX_H
