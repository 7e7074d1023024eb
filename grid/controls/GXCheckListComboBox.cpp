// The check-list combo cell.
#include "GXCheckListComboBox.h"

#include <algorithm>
#include <cstdlib>

const GXCONTROLCLASS CGXCheckListComboBox::classCGXCheckListComboBox = {"CGXCheckListComboBox",
                                                                         &CGXComboBox::classCGXComboBox};

namespace {

const UINT kWmKeyDown = 0x100, kWmSysKeyDown = 0x104;
const UINT kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20, kVkUp = 0x26, kVkDown = 0x28;

}  // namespace

std::vector<BOOL> GXCheckListTicks(const CString& sValue, int nItems) {
  const unsigned long nMask = std::strtoul(sValue, nullptr, 10);
  std::vector<BOOL> ticks((size_t)std::max(nItems, 0), FALSE);
  for (int k = 0; k < nItems && k < GX_CHECKLIST_MAX_ITEMS; ++k)
    ticks[(size_t)k] = (nMask >> k) & 1;
  return ticks;
}

CString GXCheckListValue(const std::vector<BOOL>& ticks) {
  unsigned long nMask = 0;
  for (size_t k = 0; k < ticks.size() && k < (size_t)GX_CHECKLIST_MAX_ITEMS; ++k)
    if (ticks[k])
      nMask |= 1ul << k;
  CString s;
  if (nMask > 0)
    s.Format("%lu", nMask);
  return s;
}

int CGXCheckListComboLBox::GetCheck(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? (m_ticks[(size_t)nIndex] ? 1 : 0) : -1;
}

BOOL CGXCheckListComboLBox::ToggleCheck(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount())
    return FALSE;
  m_ticks[(size_t)nIndex] = !m_ticks[(size_t)nIndex];
  return TRUE;
}

CGXCheckListComboBox::CGXCheckListComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID)
    : CGXComboBox(pGrid, nEditID, nListBoxID, GXComboNoTextFit) {}

// Never made active by the grid: the cell is edited in its list only. A grid that leaves the cell
// while its list is open closes the list, which takes the ticks as every other way of closing does.
void CGXCheckListComboBox::SetActive(BOOL bActive) {
  if (!bActive && m_bDropped)
    OnListSelect();
}

BOOL CGXCheckListComboBox::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue,
                                          const CGXStyle& style) {
  (void)nRow, (void)nCol, (void)pszValue;
  const std::vector<CString> lines = CGXComboBox::ListLines(style);
  s = lines.empty() ? CString() : lines[0];
  return TRUE;
}

BOOL CGXCheckListComboBox::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nMessage == kWmSysKeyDown)
    return CGXControl::ProcessKeys(nMessage, nChar, nRepCnt, nFlags);
  if (nMessage == kWmKeyDown && m_bDropped)
    return ListKeyDown(nChar);
  return FALSE;
}

// The caption line is dropped; items past the last bit of a value are not offered.
std::vector<CString> CGXCheckListComboBox::ListLines(const CGXStyle& style) {
  std::vector<CString> lines = CGXComboBox::ListLines(style);
  if (!lines.empty())
    lines.erase(lines.begin());
  if ((int)lines.size() > GX_CHECKLIST_MAX_ITEMS)
    lines.resize(GX_CHECKLIST_MAX_ITEMS);
  return lines;
}

void CGXCheckListComboBox::FillListBox() {
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  m_lines = ListLines(style);
  m_nCheckItems = (int)m_lines.size();
  m_listBox.FillListBox(m_nCheckItems, style.GetValue());
  m_nListSel = m_lines.empty() ? -1 : 0;
}

int CGXCheckListComboBox::GetListLineCheck(int nIndex) const { return m_listBox.GetCheck(nIndex); }

void CGXCheckListComboBox::ToggleListItem(int nIndex) {
  if (!m_bDropped || !m_listBox.ToggleCheck(nIndex))
    return;
  m_nListSel = nIndex;
  if (m_pDropDownWnd != nullptr)
    m_pDropDownWnd->UpdateList();
}

// Only a changed mask is written, straight into the cell.
void CGXCheckListComboBox::SetValueFromListBox() {
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  const CString sOld = GXCheckListValue(GXCheckListTicks(style.GetValue(), m_nCheckItems));
  const CString sNew = m_listBox.GetValue();
  if (sNew == sOld)
    return;
  SetModify(TRUE);
  m_pGrid->SetValueRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), sNew);
}

// Every way of closing the list takes the ticks: there is no cancel.
void CGXCheckListComboBox::OnListSelect() {
  if (!m_bDropped)
    return;
  LoadStyle();
  CGXComboBox::OnListSelect();
  SetModify(FALSE);
  Refresh();
}

void CGXCheckListComboBox::OnListClose(BOOL bKeepFocus) {
  (void)bKeepFocus;
  OnListSelect();
}

// A click ticks or unticks its line and leaves the list open.
void CGXCheckListComboBox::OnListClick(int nIndex) { ToggleListItem(nIndex); }

BOOL CGXCheckListComboBox::ListKeyDown(UINT nChar) {
  const int nCount = (int)m_lines.size();
  switch (nChar) {
    case kVkUp:
    case kVkDown:
      if (nCount > 0) {
        m_nListSel = std::clamp(m_nListSel + (nChar == kVkUp ? -1 : 1), 0, nCount - 1);
        if (m_pDropDownWnd != nullptr)
          m_pDropDownWnd->UpdateList();
      }
      return TRUE;
    case kVkSpace:
      ToggleListItem(m_nListSel);
      return TRUE;
    case kVkReturn:
    case kVkEscape:
      OnListSelect();
      return TRUE;
    case kVkTab:
      OnListSelect();
      return FALSE;
    default:
      return TRUE;
  }
}
