// The combo cells: the edit cell with an arrow button and a drop-down list of the style's choice list,
// storing the chosen text or its index (mode bits), and the multi-column kind whose lines are records of
// tab-separated fields (a key column stored, a text column shown and typed). The list itself lives in
// the combo: its lines, its selection and what its keys and clicks do; the window that shows it is made
// through a hook the Windows build installs, so that the combo runs and is tested without one.
// Not for: the windowed combo boxes over the system combo box.
#ifndef GRID_CONTROLS_GXCOMBOBOX_H
#define GRID_CONTROLS_GXCOMBOBOX_H

#include "GXButton.h"
#include "GXEditControl.h"

#include <vector>

enum : UINT {
  GXComboTextFit = 1,
  GXComboNoTextFit = 2,
  GXComboZeroBased = 4,
  GXComboOneBased = 8,
  GXComboDisplayChoice = 16
};

class CGXComboBox;

// What an open list reports to the cell's window: take the selection and close; close without taking
// it (lParam: keep the editing and the focus in the cell); the selection moved by a key (the list
// stays open); the list lost the focus.
enum : UINT {
  GXM_LISTSELECT = 0x0400 + 941,
  GXM_LISTCLOSE = 0x0400 + 952,
  GXM_LISTSELCHANGE = 0x0400 + 963,
  GXM_LISTKILLFOCUS = 0x0400 + 964
};

// The pop-up window that shows an open list: it draws the combo's lines and selection, takes the focus
// while open and reports keys, clicks and the loss of the focus to the cell's window (GXM_LIST...), which
// hands them to the combo. The combo makes it through CreateDropDownWnd and CreateListBox and closes it
// through DestroyDropDownWnd.
class CGXComboDropDownWnd {
 public:
  virtual ~CGXComboDropDownWnd() = default;
  // Makes the list box inside the pop-up; a pop-up that has one already keeps it. FALSE when it cannot.
  virtual BOOL CreateListBox(UINT nID) {
    (void)nID;
    return TRUE;
  }
  // Fills the list with the combo's lines, places the pop-up below the cell (above it where the screen
  // ends; rectCell in grid-window coordinates) nHeight high, shows it and gives the list the focus.
  virtual void Open(const CRect& rectCell, int nHeight) {
    (void)rectCell, (void)nHeight;
  }
  // Hides the pop-up; the cell's window takes the focus back when the pop-up held it.
  virtual void Close() {}
  // The lines or the selection changed.
  virtual void UpdateList() = 0;
  // Whether a window (an HWND) is this window or one of its children.
  virtual BOOL Contains(void* hWnd) const {
    (void)hWnd;
    return FALSE;
  }
  // The line the list window shows selected (its own keys and search move it); -1 for none.
  virtual int GetListBoxSel() const { return -1; }
  // Whether the focus is in the pop-up (on the list).
  virtual BOOL HoldsFocus() const { return FALSE; }
  // The list lost the focus a while ago: the pop-up looks where it went and tells the combo
  // (OnListFocusLost).
  virtual void ListLostFocus() {}
};
// Makes the (hidden) pop-up window of a combo's list; null without a window system.
typedef CGXComboDropDownWnd* (*GX_CREATEDROPDOWN_PROC)(CGXComboBox* pCombo);
void GXSetCreateDropDownProc(GX_CREATEDROPDOWN_PROC pfn);

class CGXComboBox : public CGXEditControl {
 public:
  CGXComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID, UINT nFlags);
  ~CGXComboBox() override;
  static const GXCONTROLCLASS classCGXComboBox;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXComboBox; }

  void SetActive(BOOL bActive) override;
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  void Reset() override;
  CRect GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect = nullptr, const CGXStyle* pStyle = nullptr) override;
  CSize AddBorders(CSize size, const CGXStyle& style) override;
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  BOOL GetValue(CString& s) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL ReplaceSel(LPCTSTR pszText) override;
  BOOL OnClickedButton(CGXChild* pChild) override;
  BOOL HandleGridMessage(UINT nMessage) override;
  void InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) override;
  BOOL ValidateText(const CString& s) override;
  BOOL IsPopupWindow(void* hWnd) const override {
    return m_pDropDownWnd != nullptr && hWnd != nullptr && m_pDropDownWnd->Contains(hWnd);
  }
  using CGXControl::GetControlText;

  // The list's pop-up window: made at each opening and destroyed at each closing (the multi-column
  // cell keeps one).
  virtual CGXComboDropDownWnd* CreateDropDownWnd();
  virtual BOOL CreateListBox(CGXComboDropDownWnd* pWnd, UINT nID);
  virtual void DestroyDropDownWnd(CGXComboDropDownWnd* pWnd);

  // The list.
  virtual void ShowDropDown(BOOL bShow);
  virtual BOOL IsDroppedDown() const { return m_bDropped; }
  virtual void SetValueFromListBox();
  virtual void FillListBox();
  // What the list reports: take the selection and close; close without taking it (keeping the edit
  // active or not); the selection moved by a key; a click on a line.
  virtual void OnListSelect();
  virtual void OnListClose(BOOL bKeepFocus);
  void OnListSelChange();
  virtual void OnListClick(int nIndex);
  // The list's own search moved its selection to a line.
  void SelectListLine(int nIndex);
  // Where the focus went when the open list lost it: to the cell's own window (the list closes, the
  // editing goes on there), elsewhere in the grid (the list stays open) or out of the grid (the list
  // closes keeping its text and the grid gives up the cell, storing it once).
  enum ListFocus { listFocusToCell, listFocusInGrid, listFocusGone };
  void OnListFocusLost(ListFocus where);
  // A key while the list is open: TRUE when the list took it.
  virtual BOOL ListKeyDown(UINT nChar);
  // The line a key that moves in the list (Up, Down, Page Up, Page Down) goes to: -1 in an empty list,
  // -2 for any other key.
  int ListLineForKey(UINT nChar) const;
  // The list's reports (GXM_LIST...) that reach the cell's window.
  BOOL HandleCellWindowMessage(UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;
  // The check box a list line shows: -1 none, 0 clear, 1 ticked.
  virtual int GetListLineCheck(int nIndex) const {
    (void)nIndex;
    return -1;
  }
  // The columns the list shows its lines in: FALSE for a list of plain lines.
  struct ListColumns {
    int nTextCol = 0;
    BOOL bShowAll = TRUE;
    CString sWidths;  // the style's widths text
    CString sTitles;  // the titles line (the shown column's title in front), empty without titles
  };
  virtual BOOL GetListColumns(ListColumns& cols) {
    (void)cols;
    return FALSE;
  }
  const std::vector<CString>& GetListLines() const { return m_lines; }
  int GetListSel() const { return m_nListSel; }
  // The list's height for its number of lines, at most the grid's drop-down height.
  int DropDownHeight(int nTextHeight) const;

  UINT m_nFlags;
  BOOL m_bSizeToContent = TRUE;
  CGXComboBoxButton* m_pButton;  // one of the children
  UINT m_nListBoxID;
  int m_nTextHeight = 0;

 protected:
  // The lines the list offers for the cell's style.
  virtual std::vector<CString> ListLines(const CGXStyle& style);
  // The index a list line has for a text or value, -1 for none.
  virtual int ListIndexFor(const CString& sText, BOOL bMatchText);
  virtual CString ValueOfListLine(int nIndex);

  // Forgets the open pop-up and closes it.
  void CloseDropDownWnd();

  BOOL m_bDropped = FALSE;
  std::vector<CString> m_lines;
  int m_nListSel = -1;
  CGXComboDropDownWnd* m_pDropDownWnd = nullptr;  // owned while the list is open
};

// The n-th (zero-based) tab-separated field of a line, at most nMax characters; empty when missing.
CString GXGetTabField(const CString& sLine, int n, int nMax = 127);
// The zero-based index (title line skipped) of the first line whose field nColumn equals the key, or,
// without bExact, begins with it ignoring case; -1 and an empty line when none.
// The lines of a choice list, one per break (CR, LF or CR LF); the last piece counts without one.
std::vector<CString> GXChoiceListLines(const CString& sChoices);

int GXFindChoiceListEntry(const CString& sKey, int nColumn, const CString& sChoices, BOOL bHasTitle,
                          CString& sLine, BOOL bExact);
// The key of a typed text in a multi-column list: an entry whose text field equals the text wins over an
// earlier one that only begins with it. FALSE when no entry begins with the text.
BOOL GXTabbedKeyForText(const CString& sText, const CString& sChoices, int nKeyColumn, int nTextColumn,
                        BOOL bHasTitle, CString& sKey);

enum : WORD {
  GX_IDS_UA_TABLIST_KEYCOL = 51028,
  GX_IDS_UA_TABLIST_TEXTCOL = 51029,
  GX_IDS_UA_TABLIST_SHOWALLCOLS = 51030,
  GX_IDS_UA_TABLIST_TITLES = 51031,
  GX_IDS_UA_TABLIST_COLWIDTHS = 51032,
  GX_IDS_UA_TABLIST_SORTCOL = 51033,
  GX_IDS_UA_TABLIST_UNIQUEID = 51055
};

class CGXTabbedComboBox : public CGXComboBox {
 public:
  CGXTabbedComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID);
  ~CGXTabbedComboBox() override;
  static const GXCONTROLCLASS classCGXTabbedComboBox;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXTabbedComboBox; }

  void Init(ROWCOL nRow, ROWCOL nCol) override;
  CString EditTextForValue(LPCTSTR pszValue) override;
  BOOL GetValue(CString& s) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL ValidateText(const CString& s) override;
  BOOL ValidateInput() override;
  BOOL StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                  const CGXStyle* pCellStyle) override;
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  static void AddUserAttributes(CGXStylesMap* pStylesMap);
  BOOL GetListColumns(ListColumns& cols) override;
  // One pop-up and list box, made at the first opening and kept (hidden) until the control goes.
  CGXComboDropDownWnd* CreateDropDownWnd() override;
  BOOL CreateListBox(CGXComboDropDownWnd* pWnd, UINT nID) override;
  void DestroyDropDownWnd(CGXComboDropDownWnd* pWnd) override;
  // A typed character completes the text to the first line whose text field begins with it.
  BOOL ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) override;
  using CGXControl::GetControlText;

  // The column settings of a style.
  struct Columns {
    int nKey = 0, nText = 0;
    BOOL bShowAll = TRUE, bTitles = FALSE;
    int nSort = -1;
    CString sWidths;  // the columns' widths in pixels, separated by anything but digits
  };
  static Columns ReadColumns(const CGXStyle& style);
  // The size the text column's fields need (bHeight: a line's height, else the widest field), before
  // borders.
  static CSize TextColumnSize(CGXTextMeasurer& m, const CGXStyle& style, BOOL bHeight);
  // Whether a style stored into the bound current cell makes what the cell built from the old one
  // stale: a choice list, a column attribute, a control, or a value while nothing is typed.
  static BOOL StyleMakesListStale(const CGXStyle* pStyle, BOOL bModified);
  // Whether a style carries a choice list or a column attribute (the shared maps of the list go).
  static BOOL StyleChangesList(const CGXStyle* pStyle);

  // The look-up maps of a shared choice list (a style whose unique id is 1 or more), kept in the grid
  // parameter: the key map (key field to line) and the text map (text field, or a typed beginning of
  // one that passed validation, to line). Built from the style's list on first use; FALSE when the
  // style shares no list or there is no parameter.
  static BOOL GetChoiceListMaps(CGXGridParam* pParam, const CGXStyle& style, CMapStringToString*& pKeyMap,
                                CMapStringToString*& pTextMap);
  // Frees the maps of one id (-1: of every id) and counts the parameter's generation up; ids below 1
  // other than -1 do nothing.
  static void FreeChoiceListMaps(CGXGridParam* pParam, int nId);
  // The unique id of a style's shared list, 0 when it shares none (or names an id out of range).
  static int UniqueId(const CGXStyle& style);
  // The highest unique id: the maps are kept in arrays indexed by it.
  static const int kMaxUniqueId = 65535;

  // The windowed multi-column kind (ids 52539, 52540) takes the value of a typed text that only begins
  // an entry's text, as its list's search does; an entry equal to the text still comes first.
  BOOL m_bValueByPrefix = FALSE;

 protected:
  std::vector<CString> ListLines(const CGXStyle& style) override;
  // The text completed to the text field of the line it is, or else begins, the part past what was
  // typed selected, so that typing on replaces it.
  void AutoComplete();
  int ListIndexFor(const CString& sText, BOOL bMatchText) override;
  CString ValueOfListLine(int nIndex) override;
  // The line whose key (bByText: text) field equals the text: through the shared maps when the style
  // has a unique id, else from its choice list. FALSE when none does.
  BOOL FindLine(const CGXStyle& style, const CString& sText, BOOL bByText, CString& sLine);

  CGXComboDropDownWnd* m_pKeptDropDown = nullptr;  // owned
  BOOL m_bKeptListBox = FALSE;                      // the kept pop-up has its list box
  // The unique id and the parameter's generation the list was last filled with.
  int m_nFilledId = 0;
  DWORD m_nFilledGeneration = (DWORD)-1;
};

#endif  // GRID_CONTROLS_GXCOMBOBOX_H
