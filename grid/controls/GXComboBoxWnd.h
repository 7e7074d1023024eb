// The windowed combo box cell (Windows build only): the current cell is edited in a real combo box
// window of the class "GXCOMBOBOX" (the system combo box under the grid library's name), a child of
// the grid window moved over the cell; every other cell is drawn as text without a window. The list
// is the style's choice list; the value is the text (or the chosen line's index with an index base).
// Keys that leave the cell (Tab, Escape, Return with the list closed, Up and Down with it closed,
// Left and Right at the ends of the text) go to the grid; the rest stay with the window.
// Not for: the windowless combo cells (GXComboBox.h), which the native build uses for these ids.
#ifndef GRID_CONTROLS_GXCOMBOBOXWND_H
#define GRID_CONTROLS_GXCOMBOBOXWND_H

#include "GXCellWindowWin.h"

class CGXComboBoxWnd : public CGXCellWindowControl {
 public:
  // dwStyle: the window's combo styles (drop-down 0x00200042 or drop-down list 0x00200003).
  CGXComboBoxWnd(CGXGridCore* pGrid, UINT nID, DWORD dwStyle);
  ~CGXComboBoxWnd() override;
  static const GXCONTROLCLASS classCGXComboBoxWnd;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXComboBoxWnd; }

  void SetModify(BOOL bModified) override;
  BOOL GetModify() const override;
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  BOOL OnCancelEditing() override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetValue(CString& s) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  void Hide() override;
  using CGXControl::GetControlText;

  BOOL IsDroppedDown() const;
  void ShowDropDown(BOOL bShow);
  BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) override;
  BOOL SwallowsChar(UINT nChar) const override { return nChar == '\t' || nChar == '\r' || nChar == 27; }

  int m_nIndexBase = -1;   // -1: the value is the text; 0 or 1: the chosen line's index plus this
  BOOL m_bStoreIndex = FALSE;
  BOOL m_bOpenOnActivation = TRUE;

 protected:
  BOOL CreateWnd() override;
  BOOL HasEdit() const { return m_hEdit != nullptr; }
  void GetEditSel(int& nStart, int& nEnd) const;
  CString WindowText() const;

  DWORD m_dwStyle;
  void* m_hEdit = nullptr;  // the combo box's edit child, the combo's
  CString m_sInitialText;   // the text at binding: a different text counts as modified
  int m_nInitialSel = -1;
};

#endif  // GRID_CONTROLS_GXCOMBOBOXWND_H
