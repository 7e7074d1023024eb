// The windowed multi-column combo box cell (Windows build only): the windowed combo box over an
// owner-drawn system combo box whose lines are records of tab-separated fields. A key column is
// stored, a text column is shown in the selection field and typed; the open list shows the other
// columns beside it, in columns as wide as their widest field, the list as wide as its columns. Typed
// text completes to the first line whose shown field begins with it; a letter that no line continues
// is refused. Other cells show the text field of their key's line.
// Not for: the edit-based multi-column cell (GXComboBox.h), which the native build uses for these ids.
#ifndef GRID_CONTROLS_GXTABBEDCOMBOBOXWND_H
#define GRID_CONTROLS_GXTABBEDCOMBOBOXWND_H

#include "GXComboBox.h"
#include "GXComboBoxWnd.h"

#include <vector>

class CGXTabbedLBoxHeader;

class CGXTabbedComboBoxWnd : public CGXComboBoxWnd {
 public:
  // dwStyle: drop-down (CBS_DROPDOWN) or drop-down list (CBS_DROPDOWNLIST); the owner-drawn part is added.
  CGXTabbedComboBoxWnd(CGXGridCore* pGrid, UINT nID, DWORD dwStyle);
  ~CGXTabbedComboBoxWnd() override;
  static const GXCONTROLCLASS classCGXTabbedComboBoxWnd;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXTabbedComboBoxWnd; }

  void Init(ROWCOL nRow, ROWCOL nCol) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL GetValue(CString& s) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL ValidateText(const CString& s) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                  const CGXStyle* pCellStyle) override;
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  BOOL OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;
  void Hide() override;
  using CGXControl::GetControlText;

  // The title window (HWND) once the list has shown titles, else nullptr.
  void* GetTitleWnd() const;

  // The right edges of the list's columns (pixels from the list's left), and its whole width.
  const std::vector<int>& GetColumnEdges() const { return m_edges; }
  int GetListWidth() const { return m_nListWidth; }

 private:
  // The lines of the style (titles left out, sorted by the sort column) into the window.
  void FillComboList(const CGXStyle& style);
  // The line whose field nColumn equals the text, or else the first that begins with it; -1 for none.
  int FindLine(const CString& sText, int nColumn, BOOL bPrefix) const;
  void DrawItem(void* pDrawItem);
  void MeasureItem(void* pMeasureItem);
  // A character typed into the edit: completion to the first line that begins with the text.
  BOOL EditChar(UINT nChar);
  // The open list as wide as its columns (at least the combo's width) and kept on the screen.
  void PlaceList(void* hList);
  // The open list placed with its title window above its lines; the title window hidden.
  void ShowTitles(void* hList);
  void HideTitles();

  CGXTabbedComboBox::Columns m_cols;
  std::vector<CString> m_lines;  // the list's lines, in the window's order
  std::vector<int> m_edges;
  int m_nListWidth = 0;
  int m_nItemHeight = 0;
  DWORD m_rgbListBack = 0xFFFFFF, m_rgbListText = 0;  // the cell's interior and text colours
  CRect m_rectList;  // where the open list was put last; empty while closed
  CString m_sTitles;       // the titles line as an entry, when the style shows titles
  CGXTabbedLBoxHeader* m_pTitle = nullptr;  // the title window, owned
};

#endif  // GRID_CONTROLS_GXTABBEDCOMBOBOXWND_H
