// The check-list combo cell: a combo whose drop-down ticks any number of the choice list's items. The
// first line of the choice list is the caption the cell always shows; item k of the other lines stands
// for the bit 2^k of the value, an unsigned decimal (empty when nothing is ticked). Typing never edits
// the cell; Alt+Down or the button opens the list, and closing it in any way takes the ticks.
// Not for: the plain combo cells (GXComboBox.h).
#ifndef GRID_CONTROLS_GXCHECKLISTCOMBOBOX_H
#define GRID_CONTROLS_GXCHECKLISTCOMBOBOX_H

#include "GXComboBox.h"

enum : WORD { GX_IDS_CTRL_CHECKLIST_COMBOBOX = 52542 };

// A stored value holds a bit for each of at most 31 items: the list offers no more.
enum : int { GX_CHECKLIST_MAX_ITEMS = 31 };

// The ticks of a value for nItems items, and the value of ticks ("" for none).
std::vector<BOOL> GXCheckListTicks(const CString& sValue, int nItems);
CString GXCheckListValue(const std::vector<BOOL>& ticks);

// The check list in the open drop-down: a tick per item, filled from the cell's value and giving the
// value of its ticks. Apart from any window; the list window draws a check box per line from it.
class CGXCheckListComboLBox {
 public:
  // nItems lines, ticked as the value's bits say.
  void FillListBox(int nItems, const CString& sValue) { m_ticks = GXCheckListTicks(sValue, nItems); }
  int GetCount() const { return (int)m_ticks.size(); }
  // 1 ticked, 0 not, -1 for a line the list does not have.
  int GetCheck(int nIndex) const;
  // FALSE for a line the list does not have.
  BOOL ToggleCheck(int nIndex);
  CString GetValue() const { return GXCheckListValue(m_ticks); }

 private:
  std::vector<BOOL> m_ticks;
};

class CGXCheckListComboBox : public CGXComboBox {
 public:
  CGXCheckListComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID);
  static const GXCONTROLCLASS classCGXCheckListComboBox;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXCheckListComboBox; }
  // The caption of the ticked items is shown in the cell.
  BOOL UsesEditWindow() const override { return FALSE; }

  void SetActive(BOOL bActive) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) override;
  using CGXControl::GetControlText;

  void FillListBox() override;
  void SetValueFromListBox() override;
  void OnListSelect() override;
  void OnListClose(BOOL bKeepFocus) override;
  void OnListClick(int nIndex) override;
  BOOL ListKeyDown(UINT nChar) override;
  int GetListLineCheck(int nIndex) const override;
  // Ticks or unticks an item of the open list.
  void ToggleListItem(int nIndex);

  int m_nCheckItems = 0;

 protected:
  std::vector<CString> ListLines(const CGXStyle& style) override;

  CGXCheckListComboLBox m_listBox;
};

#endif  // GRID_CONTROLS_GXCHECKLISTCOMBOBOX_H
