// The combo cells and the multi-column combo cell.
#include "GXComboBox.h"

#include "GXMeasure.h"
#include "GXStylesMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Implements two combo cells: an edit cell with a button and a drop-down of choice-list lines, and
// a variant whose lines hold tab-separated fields, one column shown and another stored.
// ShowDropDown fills m_lines and m_nListSel and then opens the window. A pick goes through
// SetValueFromListBox into the edit text; OnListSelect closes with the highlighted line taken,
// OnListClose without taking it. m_bDropped guards these paths and is cleared before the window
// goes, so a nested close returns at once. Derived cells change the list through ListLines,
// ListIndexFor and ValueOfListLine. Multi-column cells with the same unique id share look-up maps
// kept in the grid's parameters.
const GXCONTROLCLASS CGXComboBox::classCGXComboBox = {"CGXComboBox", &CGXEditControl::classCGXEditControl};
const GXCONTROLCLASS CGXTabbedComboBox::classCGXTabbedComboBox = {"CGXTabbedComboBox", &CGXComboBox::classCGXComboBox};

namespace {

const UINT kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22, kVkUp = 0x26,
           kVkDown = 0x28;
const UINT kWmHScroll = 0x114, kWmVScroll = 0x115;
// GetCellRect takes this width off the text area and AddBorders adds it to the wanted size.
// InitChildren places the button in the same strip, so the three must change together.
const int kButtonStrip = 15;
const int kDefaultDropDownHeight = 100;

// One hook for all combo cells. While it is null, CreateDropDownWnd gives no window, yet a list
// still opens in the cell's own state and answers the keys.
GX_CREATEDROPDOWN_PROC g_pfnCreateDropDown = nullptr;

// An empty sText begins every line, so a caller for which empty means no match has to test for it
// first.
BOOL BeginsNoCase(const CString& sLine, const CString& sText) {
  if (sLine.GetLength() < sText.GetLength())
    return FALSE;
  return sLine.Left(sText.GetLength()).CompareNoCase(sText) == 0;
}

// A missing attribute reads as empty text, which atoi turns into 0; the column defaults in
// ReadColumns rest on this.
CString AttrText(const CGXStyle& style, WORD nId) {
  return style.HasUserAttribute(nId) ? style.GetCustomAttr(nId).GetValue() : CString();
}

CString IndexText(long n) {
  CString s;
  s.Format("%ld", n);
  return s;
}

}  // namespace

// The lines of a text, one per break (CR, LF or CR LF); the last piece counts without a break.
std::vector<CString> GXChoiceListLines(const CString& s) {
  std::vector<CString> lines;
  const int n = s.GetLength();
  int nStart = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(s.Mid(nStart, i - nStart));
      // The LF of a CR LF pair is skipped here; otherwise each such break would add an empty line.
      if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')
        ++i;
      nStart = i + 1;
    }
  }
  // A break at the very end adds no empty line, but empty lines in between are kept: "a\nb\n"
  // gives two lines and "a\n\nb" gives three.
  if (nStart < n)
    lines.push_back(s.Mid(nStart));
  return lines;
}

void GXSetCreateDropDownProc(GX_CREATEDROPDOWN_PROC pfn) { g_pfnCreateDropDown = pfn; }

// --- choice-list helpers of the multi-column cells --------------------------------------------------

CString GXGetTabField(const CString& sLine, int n, int nMax) {
  // Skips n tabs, so n counts from 0. In "k\tName\tCity" field 1 starts at 2 and ends before the
  // tab at 6, giving "Name". A line with too few tabs gives an empty field, and a negative nMax
  // counts as 0.
  int nStart = 0;
  for (int i = 0; i < n; ++i) {
    const int nTab = sLine.Find('\t', nStart);
    if (nTab < 0)
      return CString();
    nStart = nTab + 1;
  }
  int nEnd = sLine.Find('\t', nStart);
  if (nEnd < 0)
    nEnd = sLine.GetLength();
  return sLine.Mid(nStart, std::min(nEnd - nStart, std::max(0, nMax)));
}

// The returned index counts from the first line after the title, so it is not a position in
// sChoices when bHasTitle is set. sLine receives the whole line, from which the caller cuts
// another column, and is empty when the result is -1.
int GXFindChoiceListEntry(const CString& sKey, int nColumn, const CString& sChoices, BOOL bHasTitle, CString& sLine,
                          BOOL bExact) {
  sLine.Empty();
  std::vector<CString> lines = GXChoiceListLines(sChoices);
  const int nFirst = bHasTitle ? 1 : 0;
  for (int i = nFirst; i < (int)lines.size(); ++i) {
    const CString sField = GXGetTabField(lines[i], nColumn);
    // The exact comparison respects case, the prefix one does not. With bExact off an empty key
    // matches the first line.
    if (bExact ? sField == sKey : BeginsNoCase(sField, sKey)) {
      sLine = lines[i];
      return i - nFirst;
    }
  }
  return -1;
}

BOOL GXTabbedKeyForText(const CString& sText, const CString& sChoices, int nKeyColumn, int nTextColumn,
                        BOOL bHasTitle, CString& sKey) {
  CString sLine;
  // The whole list is searched for an exact field before a prefix counts, so "Ann" finds its own
  // line even when "Anna" stands earlier.
  if (GXFindChoiceListEntry(sText, nTextColumn, sChoices, bHasTitle, sLine, TRUE) < 0 &&
      GXFindChoiceListEntry(sText, nTextColumn, sChoices, bHasTitle, sLine, FALSE) < 0) {
    sKey.Empty();
    return FALSE;
  }
  sKey = GXGetTabField(sLine, nKeyColumn);
  return TRUE;
}

// --- the combo cell --------------------------------------------------------------------------------

CGXComboBox::CGXComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID, UINT nFlags)
    : CGXEditControl(pGrid, nEditID), m_nFlags(nFlags), m_pButton(new CGXComboBoxButton(this)),
      m_nListBoxID(nListBoxID) {
  AddChild(m_pButton);
}

CGXComboBox::~CGXComboBox() { delete m_pDropDownWnd; }

// Closes the list directly instead of through OnListClose, which itself calls SetActive(FALSE).
// Each of them clears m_bDropped first, so neither runs the other's closing again. The highlighted
// line is not taken here.
void CGXComboBox::SetActive(BOOL bActive) {
  if (!bActive && m_bDropped) {
    m_bDropped = FALSE;
    CloseDropDownWnd();
  }
  CGXEditControl::SetActive(bActive);
}

CGXComboDropDownWnd* CGXComboBox::CreateDropDownWnd() {
  return g_pfnCreateDropDown != nullptr ? g_pfnCreateDropDown(this) : nullptr;
}

BOOL CGXComboBox::CreateListBox(CGXComboDropDownWnd* pWnd, UINT nID) {
  return pWnd != nullptr && pWnd->CreateListBox(nID);
}

void CGXComboBox::DestroyDropDownWnd(CGXComboDropDownWnd* pWnd) {
  if (pWnd == nullptr)
    return;
  pWnd->Close();
  delete pWnd;
}

// The member is cleared before the window is destroyed, so a message arriving during Close finds
// no window to ask. DestroyDropDownWnd is virtual: the multi-column cell only closes its window
// there and keeps it.
void CGXComboBox::CloseDropDownWnd() {
  CGXComboDropDownWnd* pWnd = m_pDropDownWnd;
  m_pDropDownWnd = nullptr;
  DestroyDropDownWnd(pWnd);
}

void CGXComboBox::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXEditControl::Init(nRow, nCol);
  m_pButton->Refresh();
}

void CGXComboBox::Reset() {
  // The list is closed before the base resets the cell, because closing still works on the current
  // cell: it either notifies or deactivates and refreshes it.
  ShowDropDown(FALSE);
  CGXEditControl::Reset();
}

CRect CGXComboBox::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect r = CGXStatic::GetCellRect(nRow, nCol, pRect, pStyle);
  r.right -= kButtonStrip;
  return r;
}

CSize CGXComboBox::AddBorders(CSize size, const CGXStyle& style) {
  return CGXEditControl::AddBorders(CSize(size.cx + kButtonStrip, size.cy), style);
}

CSize CGXComboBox::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  CSize size(0, 0);
  if (bHeight) {
    const GXTEXTMETRICS tm = m.GetTextMetrics();
    size.cy = tm.nHeight + tm.nExternalLeading + 1;
  } else {
    // Room is made for the widest line of the list, whatever the current value is. The maximum
    // with the static cell's size below also covers a value wider than any choice.
    for (const CString& s : GXChoiceListLines(style.GetChoiceList()))
      size.cx = std::max(size.cx, m.GetTextExtent(s, s.GetLength()).cx);
  }
  size = AddBorders(size, style);
  const CSize other = CGXStatic::CalcSize(m, nRow, nCol, style, bHeight);
  return CSize(std::max(size.cx, other.cx), std::max(size.cy, other.cy));
}

BOOL CGXComboBox::GetValue(CString& s) {
  if (!CGXEditControl::GetValue(s))
    return FALSE;
  // The edit holds display text; the conversion turns it into the stored form, a line or an index
  // according to the flags. If LoadStyle gives null, the conversion composes the style itself.
  return ConvertControlTextToValue(s, m_nRow, m_nCol, LoadStyle());
}

BOOL CGXComboBox::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  if ((m_nFlags & GXComboDisplayChoice) && style.GetInclude(CGXStyle::gxChoiceList)) {
    const CString sValue = pszValue != nullptr ? CString(pszValue) : style.GetValue();
    if (pszValue == nullptr && (!style.GetInclude(CGXStyle::gxValue) || sValue.IsEmpty())) {
      s.Empty();
      return FALSE;
    }
    // The whole number: an index beyond 32767 names its own line, not a wrapped one.
    long n = std::atol(sValue);
    // One-based "3" becomes index 2 and "0" becomes -1. A negative index looks nothing up and
    // leaves sItem empty. The upper bound below is tested before the cast to int, which could
    // otherwise cut a larger long down to the index of another line.
    if ((m_nFlags & GXComboOneBased) && n != -1)
      n -= 1;
    CString sItem;
    if (n >= 0 && n <= 0x7FFFFFFF)
      GetChoiceListItem(sItem, style.GetChoiceList(), (int)n);
    return CGXEditControl::GetControlText(s, nRow, nCol, sItem, style);
  }
  return CGXEditControl::GetControlText(s, nRow, nCol, pszValue, style);
}

// The reverse of GetControlText. It returns TRUE on every path: a text that matches no line
// becomes empty here instead of failing, and refusing such a text is left to ValidateText.
BOOL CGXComboBox::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  if (!(m_nFlags & (GXComboTextFit | GXComboDisplayChoice)))
    return TRUE;
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  if (!pStyle->GetInclude(CGXStyle::gxChoiceList))
    return TRUE;
  CString sFound;
  const int n = FindChoiceListItem(sFound, s, pStyle->GetChoiceList(), FALSE);
  // A text-fit cell stores the line that was found in place of the text passed in. A
  // display-choice cell stores its number: index 2 becomes "3" when one-based and "2" otherwise.
  if (!(m_nFlags & GXComboDisplayChoice))
    s = n >= 0 ? sFound : CString();
  else
    s = n >= 0 ? IndexText(n + ((m_nFlags & GXComboOneBased) ? 1 : 0)) : CString();
  return TRUE;
}

BOOL CGXComboBox::ValidateText(const CString& s) {
  // Empty text is accepted whatever the flags, and a cell with neither flag accepts any text. With
  // one of the flags set but no choice list there is nothing to match, so non-empty text is
  // refused.
  if (s.IsEmpty() || !(m_nFlags & (GXComboTextFit | GXComboDisplayChoice)))
    return TRUE;
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr || !pStyle->GetInclude(CGXStyle::gxChoiceList))
    return FALSE;
  CString sFound;
  return FindChoiceListItem(sFound, s, pStyle->GetChoiceList(), FALSE) >= 0;
}

BOOL CGXComboBox::ReplaceSel(LPCTSTR pszText) {
  if (!m_bActive)
    return CGXEditControl::ReplaceSel(pszText);
  // A read-only cell keeps its text, as the edit cell's does.
  if (IsReadOnly())
    return FALSE;
  InsertText(pszText != nullptr ? pszText : "");
  return TRUE;
}

BOOL CGXComboBox::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The open list sees the key first. What ListKeyDown answers with FALSE, such as Tab or an
  // ordinary key, goes on to the edit, so editing continues under an open list.
  if (m_bDropped && ListKeyDown(nChar))
    return TRUE;
  return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
}

BOOL CGXComboBox::SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != kVkDown)
    return CGXEditControl::SysKeyDown(nChar, nRepCnt, nFlags);
  if (m_bDropped) {
    OnListClose(TRUE);
    return TRUE;
  }
  // The list works on an active cell, so the cell is activated before opening. If BeginEditing
  // refuses, nothing is activated or opened and the key is reported as not handled.
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
    Refresh();
  }
  // The cell's window is laid out (and takes the focus) before the list opens above it.
  m_pGrid->WndUpdateWindow();
  ShowDropDown(TRUE);
  return TRUE;
}

BOOL CGXComboBox::OnClickedButton(CGXChild* pChild) {
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
    Refresh();
  }
  m_pGrid->WndUpdateWindow();
  // The button toggles. Closing this way ends in OnListClose with m_bActive as its argument, so an
  // active cell stays in editing.
  ShowDropDown(!IsDroppedDown());
  return CGXEditControl::OnClickedButton(pChild);
}

BOOL CGXComboBox::HandleGridMessage(UINT nMessage) {
  // The window is placed once, from the cell's rectangle at the time of opening. Scrolling would
  // move the cell away from under it, so the list closes first.
  if (nMessage == kWmHScroll || nMessage == kWmVScroll)
    ShowDropDown(FALSE);
  return CGXEditControl::HandleGridMessage(nMessage);
}

void CGXComboBox::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  // In a cell from 0 to 100 the button runs from 84 to 99. The maximum keeps its left edge inside
  // a cell narrower than the button.
  CRect button(std::max(rect.left + 1, rect.right - 16), rect.top, rect.right - 1, rect.bottom - 1);
  // Only the cell this control is bound to has a cached style to align by; for other cells the
  // alignment steps are skipped.
  const CGXStyle* pStyle = IsInit(nRow, nCol) ? CachedStyle() : nullptr;
  // Zero means not measured yet. The height is kept in the member and shared with ShowDropDown, so
  // whichever runs first measures it.
  if (pStyle != nullptr && m_nTextHeight == 0) {
    CGXDefaultMeasurer fallback;
    m_nTextHeight = GXMeasurerFor(m_pGrid, fallback).GetTextMetrics().nHeight;
  }
  if (m_bSizeToContent) {
    const int nMargin = 1, nCellHeight = rect.Height();
    int h = nCellHeight;
    if (pStyle != nullptr) {
      // With text height 16 in a cell from 0 to 40, h is 18. The button then spans 0 to 19 by
      // default, 10 to 29 for alignment 1 and 20 to 39 for alignment 2.
      h = std::min(m_nTextHeight + 2, nCellHeight - 2 * nMargin);
      if (pStyle->GetInclude(CGXStyle::gxVAlign)) {
        if (pStyle->GetVAlignValue() == 1)
          button.top += (nCellHeight - h) / 2 - nMargin;
        else if (pStyle->GetVAlignValue() == 2)
          button.top = rect.bottom - 2 * nMargin - h;
      }
    }
    button.bottom = button.top + 2 * nMargin - 1 + h;
  }
  m_pButton->SetRect(button);
}

// --- the list --------------------------------------------------------------------------------------

std::vector<CString> CGXComboBox::ListLines(const CGXStyle& style) { return GXChoiceListLines(style.GetChoiceList()); }

// Without text matching, an index flag makes the text a number: one-based "3" gives 2 and "0"
// gives -1. The number is not checked against the list here; FillListBox turns one past the end
// into -1.
int CGXComboBox::ListIndexFor(const CString& sText, BOOL bMatchText) {
  if (!bMatchText) {
    if (m_nFlags & GXComboZeroBased)
      return sText.IsEmpty() ? -1 : std::atoi(sText);
    if (m_nFlags & GXComboOneBased)
      return sText.IsEmpty() ? -1 : std::atoi(sText) - 1;
  }
  if (sText.IsEmpty())
    return -1;
  // A whole-line match anywhere wins over a prefix match on an earlier line. When bMatchText is
  // off and no index flag is set, only the prefix search below runs.
  if (bMatchText)
    for (int i = 0; i < (int)m_lines.size(); ++i)
      if (m_lines[i].CompareNoCase(sText) == 0)
        return i;
  for (int i = 0; i < (int)m_lines.size(); ++i)
    if (BeginsNoCase(m_lines[i], sText))
      return i;
  return -1;
}

CString CGXComboBox::ValueOfListLine(int nIndex) {
  if (m_nFlags & GXComboZeroBased)
    return IndexText(nIndex);
  if (m_nFlags & GXComboOneBased)
    return IndexText(nIndex + 1);
  return m_lines[nIndex];
}

void CGXComboBox::FillListBox() {
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  m_lines = ListLines(style);
  // While editing, the text on screen decides the highlight, not the value still stored in the
  // grid.
  const CString sText = m_bActive ? m_sText : m_pGrid->GetValueRowCol(m_nRow, m_nCol);
  // The edit of an active display-choice cell shows a line, so it is matched as text. Inactive,
  // the same cell has an index as its value, which has to be parsed as a number instead.
  const BOOL bMatchText = m_bActive ? (m_nFlags & (GXComboTextFit | GXComboDisplayChoice)) != 0
                                    : (m_nFlags & GXComboTextFit) != 0;
  m_nListSel = ListIndexFor(sText, bMatchText);
  if (m_nListSel >= (int)m_lines.size())
    m_nListSel = -1;
}

int CGXComboBox::DropDownHeight(int nTextHeight) const {
  // Half a line is added to the sum: 3 lines of height 16 give 56, while 10 lines give 168 and are
  // cut to 100.
  const int nWanted = nTextHeight * (int)m_lines.size() + nTextHeight / 2;
  return std::min(nWanted, kDefaultDropDownHeight);
}

void CGXComboBox::ShowDropDown(BOOL bShow) {
  if (!bShow) {
    // An active cell goes on editing after the close; an inactive one is taken through the
    // deactivating branch of OnListClose.
    if (m_bDropped)
      OnListClose(m_bActive);
    return;
  }
  if (m_bDropped || !m_bInit)
    return;
  FillListBox();
  // When nothing matches, the first line is highlighted so that Return has a line to take. Nothing
  // is written to the cell by this.
  if (m_nListSel < 0 && !m_lines.empty())
    m_nListSel = 0;
  m_bDropped = TRUE;
  if (m_nTextHeight == 0) {
    CGXDefaultMeasurer fallback;
    m_nTextHeight = GXMeasurerFor(m_pGrid, fallback).GetTextMetrics().nHeight;
  }
  CGXComboDropDownWnd* pWnd = CreateDropDownWnd();
  // If the list box cannot be created the window goes again, but m_bDropped stays set: the list is
  // then open without a window, and the window calls elsewhere test the pointer for null.
  if (pWnd != nullptr && !CreateListBox(pWnd, m_nListBoxID)) {
    DestroyDropDownWnd(pWnd);
    pWnd = nullptr;
  }
  // Known as the combo's own before the list takes the focus, so that the cell's window, losing the
  // focus to it, keeps editing.
  m_pDropDownWnd = pWnd;
  if (pWnd != nullptr)
    pWnd->Open(m_pGrid->CalcRectFromRowCol(m_nRow, m_nCol), DropDownHeight(m_nTextHeight));
}

void CGXComboBox::SetValueFromListBox() {
  if (m_nListSel < 0 || m_nListSel >= (int)m_lines.size())
    return;
  const CString s = ValueOfListLine(m_nListSel);
  // The choice goes into the edit of an active cell, not straight into the grid, so an inactive
  // cell is activated first. SetValue is given the stored form from ValueOfListLine, an index or
  // key where the cell uses one.
  if (!m_bActive)
    SetActive(TRUE);
  SetValue(s);
  SetSel(0, -1);
  SetModify(TRUE);
  Refresh();
}

void CGXComboBox::OnListSelect() {
  if (!m_bDropped)
    return;
  // The value is taken while the list still counts as open; then the flag is cleared, the window
  // closed and the change notified. A read-only cell closes its list the same way but takes
  // nothing.
  if (!IsReadOnly())
    SetValueFromListBox();
  m_bDropped = FALSE;
  CloseDropDownWnd();
  NotifyChanged();
}

void CGXComboBox::OnListClose(BOOL bKeepFocus) {
  if (!m_bDropped)
    return;
  m_bDropped = FALSE;
  CloseDropDownWnd();
  // With the focus kept, editing goes on and the change is notified. Otherwise the cell is
  // deactivated and its modify flag dropped; m_bDropped is already FALSE, so SetActive does not
  // close the list a second time.
  if (bKeepFocus) {
    NotifyChanged();
  } else {
    SetActive(FALSE);
    SetModify(FALSE);
    Refresh();
  }
}

void CGXComboBox::OnListSelChange() {
  // In a read-only cell the highlight may have moved, but nothing is written or notified.
  if (IsReadOnly())
    return;
  // Walking the list writes each line into the edit at once while the list stays open. OnListClose
  // keeps no earlier text, so Escape afterwards only closes the list.
  SetValueFromListBox();
  NotifyChanged();
  if (m_pDropDownWnd != nullptr)
    m_pDropDownWnd->UpdateList();
}

void CGXComboBox::SelectListLine(int nIndex) {
  // The -1 and -2 of ListLineForKey end here, as does the line already highlighted, so pressing Up
  // on the first line neither writes nor notifies.
  if (!m_bDropped || nIndex < 0 || nIndex >= (int)m_lines.size() || nIndex == m_nListSel)
    return;
  m_nListSel = nIndex;
  OnListSelChange();
}

void CGXComboBox::OnListFocusLost(ListFocus where) {
  if (!m_bDropped || where == listFocusInGrid)
    return;
  OnListClose(TRUE);
  // The focus went out of the grid while the list held it: the grid did not see it go, so it lets go
  // of the cell now, storing what the list put into it.
  if (where == listFocusGone)
    m_pGrid->HandleKillFocus(FALSE);
}

void CGXComboBox::OnListClick(int nIndex) {
  if (!m_bDropped || nIndex < 0 || nIndex >= (int)m_lines.size())
    return;
  // Unlike SelectListLine, a click on the line already highlighted still counts: it is taken and
  // closes the list.
  m_nListSel = nIndex;
  OnListSelect();
  m_pGrid->RedrawRowCol(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol));
}

int CGXComboBox::ListLineForKey(UINT nChar) const {
  // Two kinds of nothing: -2 for a key that does not move in a list, -1 for a list without lines.
  if (nChar != kVkUp && nChar != kVkDown && nChar != kVkPrior && nChar != kVkNext)
    return -2;
  const int nCount = (int)m_lines.size();
  if (nCount == 0)
    return -1;
  const int nStep = nChar == kVkUp ? -1 : nChar == kVkDown ? 1 : nChar == kVkPrior ? -5 : 5;
  return std::clamp(m_nListSel < 0 ? 0 : m_nListSel + nStep, 0, nCount - 1);
}

BOOL CGXComboBox::HandleCellWindowMessage(UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  (void)wParam;
  result = 0;
  switch (message) {
    case GXM_LISTSELECT:
      // The line the list window shows selected is the one taken.
      if (m_pDropDownWnd != nullptr) {
        const int nSel = m_pDropDownWnd->GetListBoxSel();
        if (nSel >= 0 && nSel < (int)m_lines.size())
          m_nListSel = nSel;
      }
      OnListSelect();
      return TRUE;
    case GXM_LISTCLOSE:
      // Closed from the list itself (Escape, Alt+Down), the editing goes on in the cell.
      OnListClose(lParam != 0 || (m_pDropDownWnd != nullptr && m_pDropDownWnd->HoldsFocus()));
      return TRUE;
    // SelectListLine ignores an unchanged or out-of-range line, so a selection that the cell
    // itself set does not start another round of writing.
    case GXM_LISTSELCHANGE:
      if (m_pDropDownWnd != nullptr)
        SelectListLine(m_pDropDownWnd->GetListBoxSel());
      return TRUE;
    case GXM_LISTKILLFOCUS:
      // Posted: the list may have been closed since.
      if (m_bDropped && m_pDropDownWnd != nullptr)
        m_pDropDownWnd->ListLostFocus();
      return TRUE;
    default:
      return CGXEditControl::HandleCellWindowMessage(message, wParam, lParam, result);
  }
}

BOOL CGXComboBox::ListKeyDown(UINT nChar) {
  switch (nChar) {
    case kVkUp:
    case kVkDown:
    case kVkPrior:
    case kVkNext:
      // The key counts as handled even when the highlight cannot move, so an arrow at the end of
      // the list does not reach the edit.
      SelectListLine(ListLineForKey(nChar));
      return TRUE;
    case kVkReturn:
      OnListSelect();
      return TRUE;
    case kVkEscape:
      OnListClose(TRUE);
      return TRUE;
    case kVkTab:
      // The choice is taken and the grid moves on, as after Tab in the edit.
      OnListSelect();
      return FALSE;
    default:
      return FALSE;
  }
}

// --- the multi-column combo cell --------------------------------------------------------------------

CGXTabbedComboBox::CGXTabbedComboBox(CGXGridCore* pGrid, UINT nEditID, UINT nListBoxID)
    : CGXComboBox(pGrid, nEditID, nListBoxID, GXComboNoTextFit) {
  // InitChildren then skips the fitting to the text height, and the button keeps the height of the
  // cell.
  m_bSizeToContent = FALSE;
}

CGXTabbedComboBox::~CGXTabbedComboBox() {
  // The base destructor deletes m_pDropDownWnd. While the list is open both members name the same
  // window, so one is cleared here to avoid deleting it twice.
  if (m_pDropDownWnd == m_pKeptDropDown)
    m_pDropDownWnd = nullptr;
  delete m_pKeptDropDown;
}

CGXComboDropDownWnd* CGXTabbedComboBox::CreateDropDownWnd() {
  // The window is created at the first opening and used again afterwards. If creation gave null,
  // the next opening tries again.
  if (m_pKeptDropDown == nullptr)
    m_pKeptDropDown = CGXComboBox::CreateDropDownWnd();
  return m_pKeptDropDown;
}

BOOL CGXTabbedComboBox::CreateListBox(CGXComboDropDownWnd* pWnd, UINT nID) {
  if (pWnd != m_pKeptDropDown)
    return CGXComboBox::CreateListBox(pWnd, nID);
  // The kept window needs its list box only once. A failed creation leaves the flag FALSE, so it
  // is tried again at the next opening.
  if (!m_bKeptListBox)
    m_bKeptListBox = CGXComboBox::CreateListBox(pWnd, nID);
  return m_bKeptListBox;
}

void CGXTabbedComboBox::DestroyDropDownWnd(CGXComboDropDownWnd* pWnd) {
  if (pWnd == nullptr)
    return;
  if (pWnd != m_pKeptDropDown) {
    CGXComboBox::DestroyDropDownWnd(pWnd);
    return;
  }
  // The kept window is only closed; the destructor deletes it.
  pWnd->Close();
}

CGXTabbedComboBox::Columns CGXTabbedComboBox::ReadColumns(const CGXStyle& style) {
  Columns c;
  // Without attributes the key and the text are both column 0 and there is no title line.
  c.nKey = std::atoi(AttrText(style, GX_IDS_UA_TABLIST_KEYCOL));
  c.nText = std::atoi(AttrText(style, GX_IDS_UA_TABLIST_TEXTCOL));
  const CString sShowAll = AttrText(style, GX_IDS_UA_TABLIST_SHOWALLCOLS);
  // Showing all columns is the default only when the attribute is absent; one that is present but
  // empty reads as 0 and turns it off.
  c.bShowAll = style.HasUserAttribute(GX_IDS_UA_TABLIST_SHOWALLCOLS) ? std::atoi(sShowAll) != 0 : TRUE;
  c.bTitles = std::atoi(AttrText(style, GX_IDS_UA_TABLIST_TITLES)) != 0;
  c.sWidths = AttrText(style, GX_IDS_UA_TABLIST_COLWIDTHS);
  // Column 0 can be sorted by, so a missing attribute has to read as -1, which ListLines takes as
  // unsorted.
  c.nSort = style.HasUserAttribute(GX_IDS_UA_TABLIST_SORTCOL) ? std::atoi(AttrText(style, GX_IDS_UA_TABLIST_SORTCOL))
                                                               : -1;
  return c;
}

void CGXTabbedComboBox::Init(ROWCOL nRow, ROWCOL nCol) { CGXComboBox::Init(nRow, nCol); }

CSize CGXTabbedComboBox::TextColumnSize(CGXTextMeasurer& m, const CGXStyle& style, BOOL bHeight) {
  CSize size(0, 0);
  if (bHeight) {
    const GXTEXTMETRICS tm = m.GetTextMetrics();
    size.cy = tm.nHeight + tm.nExternalLeading + 1;
    return size;
  }
  const Columns c = ReadColumns(style);
  std::vector<CString> lines = GXChoiceListLines(style.GetChoiceList());
  // Only the text column is measured, since the cell shows no other, and a title line does not
  // widen it.
  for (size_t i = c.bTitles ? 1 : 0; i < lines.size(); ++i) {
    const CString sField = GXGetTabField(lines[i], c.nText);
    size.cx = std::max(size.cx, m.GetTextExtent(sField, sField.GetLength()).cx);
  }
  return size;
}

BOOL CGXTabbedComboBox::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL bTaken = CGXComboBox::ProcessKeys(nMessage, nChar, nRepCnt, nFlags);
  // The base has handled the character first, so m_sText already holds it. Control characters such
  // as Backspace (8) are left out; completing after them would put back what was just deleted.
  if (nMessage == GX_WM_CHAR && nChar >= 32 && nChar != 127 && !IsReadOnly())
    AutoComplete();
  return bTaken;
}

void CGXTabbedComboBox::AutoComplete() {
  const CGXStyle* pStyle = LoadStyle();
  if (!m_bActive || pStyle == nullptr || !pStyle->GetInclude(CGXStyle::gxChoiceList) || m_sText.IsEmpty())
    return;
  const Columns c = ReadColumns(*pStyle);
  const CString sTyped = m_sText;
  CString sLine;
  CMapStringToString *pKeyMap = nullptr, *pTextMap = nullptr;
  if (GetChoiceListMaps(m_pGrid->GetParam(), *pStyle, pKeyMap, pTextMap)) {
    // A typed beginning that passed validation is a name of its line in the text map.
    if (!pTextMap->Lookup(sTyped, sLine))
      return;
  } else if (GXFindChoiceListEntry(sTyped, c.nText, pStyle->GetChoiceList(), c.bTitles, sLine, TRUE) < 0 &&
             GXFindChoiceListEntry(sTyped, c.nText, pStyle->GetChoiceList(), c.bTitles, sLine, FALSE) < 0) {
    return;
  }
  const CString sField = GXGetTabField(sLine, c.nText);
  // Typing "be" with a field "Berlin" replaces the text by the field in its own spelling. The
  // selection set below then covers "rlin", so the next character typed replaces the completed
  // part.
  if (sField != sTyped)
    SetCurrentText(sField);
  SetSel(sTyped.GetLength(), -1);
}

BOOL CGXTabbedComboBox::GetListColumns(ListColumns& cols) {
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr)
    return FALSE;
  const Columns c = ReadColumns(*pStyle);
  cols.nTextCol = c.nText;
  cols.bShowAll = c.bShowAll;
  cols.sWidths = c.sWidths;
  cols.sTitles.Empty();
  const std::vector<CString> lines = GXChoiceListLines(pStyle->GetChoiceList());
  // When the text column is not the first, its title is put in front of the whole title line:
  // "Id\tName" with text column 1 gives "Name\tId\tName".
  if (c.bTitles && !lines.empty())
    cols.sTitles = c.nText > 0 ? GXGetTabField(lines.front(), c.nText) + "\t" + lines.front() : lines.front();
  return TRUE;
}

BOOL CGXTabbedComboBox::StyleMakesListStale(const CGXStyle* pStyle, BOOL bModified) {
  if (pStyle == nullptr)
    return FALSE;
  // A new value alone makes the binding stale only if the cell held no modified text before the
  // store; a new list, column attribute or control does so in any case.
  return StyleChangesList(pStyle) || pStyle->GetInclude(CGXStyle::gxControl) ||
         (pStyle->GetInclude(CGXStyle::gxValue) && !bModified);
}

BOOL CGXTabbedComboBox::StyleChangesList(const CGXStyle* pStyle) {
  if (pStyle == nullptr)
    return FALSE;
  if (pStyle->GetInclude(CGXStyle::gxChoiceList))
    return TRUE;
  for (WORD nId : {GX_IDS_UA_TABLIST_KEYCOL, GX_IDS_UA_TABLIST_TEXTCOL, GX_IDS_UA_TABLIST_SHOWALLCOLS,
                   GX_IDS_UA_TABLIST_TITLES, GX_IDS_UA_TABLIST_COLWIDTHS, GX_IDS_UA_TABLIST_SORTCOL,
                   GX_IDS_UA_TABLIST_UNIQUEID})
    if (pStyle->HasUserAttribute(nId))
      return TRUE;
  return FALSE;
}

BOOL CGXTabbedComboBox::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                                   const CGXStyle* pCellStyle) {
  // The binding, the modify flag and the old id are read before the base stores, so that the tests
  // below see the state the cell had before the change.
  const BOOL bBound = IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol);
  const BOOL bModified = GetModify();
  const int nBoundId = bBound && CachedStyle() != nullptr ? UniqueId(*CachedStyle()) : 0;
  if (!CGXComboBox::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle))
    return FALSE;
  // The list and the columns are read at the binding: a new list or new columns bind again, and the
  // shared maps built from the old ones go.
  if (bBound && (nMode == CGXStyle::modeOverride || nMode == CGXStyle::modeAddMissing) &&
      StyleMakesListStale(pStyle, bModified)) {
    if (StyleChangesList(pStyle)) {
      // The id in the new style wins; if it has none, the id the cell was bound with is used. When
      // both are 0 there is no shared list and FreeChoiceListMaps returns without doing anything.
      const int nNewId = UniqueId(*pStyle);
      FreeChoiceListMaps(m_pGrid->GetParam(), nNewId > 0 ? nNewId : nBoundId);
    }
    Reset();
  }
  return TRUE;
}

CSize CGXTabbedComboBox::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                                  BOOL bHeight) {
  const CSize size = AddBorders(TextColumnSize(m, style, bHeight), style);
  const CSize other = CGXStatic::CalcSize(m, nRow, nCol, style, bHeight);
  return CSize(std::max(size.cx, other.cx), std::max(size.cy, other.cy));
}

CString CGXTabbedComboBox::EditTextForValue(LPCTSTR pszValue) {
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr)
    return CString();
  CString s;
  // Null is passed on as empty text, because GetControlText takes null as a request for the
  // style's own value.
  GetControlText(s, m_nRow, m_nCol, pszValue != nullptr ? pszValue : "", *pStyle);
  return s;
}

BOOL CGXTabbedComboBox::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  if (m_sText.IsEmpty()) {
    s.Empty();
    return TRUE;
  }
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr)
    return FALSE;
  const Columns c = ReadColumns(*pStyle);
  // A unique beginning of a name is not required here: the first line the text begins gives the
  // key. This applies only without a shared id; otherwise the text must name a line for FindLine,
  // or the value is refused.
  if (m_bValueByPrefix && UniqueId(*pStyle) == 0)
    return GXTabbedKeyForText(m_sText, pStyle->GetChoiceList(), c.nKey, c.nText, c.bTitles, s);
  CString sLine;
  if (!FindLine(*pStyle, m_sText, TRUE, sLine))
    return FALSE;
  s = GXGetTabField(sLine, c.nKey);
  return TRUE;
}

BOOL CGXTabbedComboBox::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue,
                                       const CGXStyle& style) {
  (void)nRow, (void)nCol;
  s.Empty();
  const CString sValue = pszValue != nullptr ? CString(pszValue) : style.GetValue();
  const Columns c = ReadColumns(style);
  CString sLine;
  // The value is a key: its line is looked up and the text column shown. A key without a line
  // gives empty text and FALSE, not the raw key.
  if (sValue.IsEmpty() || !FindLine(style, sValue, FALSE, sLine))
    return FALSE;
  s = GXGetTabField(sLine, c.nText);
  return TRUE;
}

BOOL CGXTabbedComboBox::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  if (s.IsEmpty())
    return TRUE;
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CMapStringToString *pKeyMap = nullptr, *pTextMap = nullptr;
  // A style without a choice list is still enough when the maps of its id have already been built
  // by another style.
  if (!GetChoiceListMaps(m_pGrid->GetParam(), *pStyle, pKeyMap, pTextMap) &&
      !pStyle->GetInclude(CGXStyle::gxChoiceList))
    return FALSE;
  const Columns c = ReadColumns(*pStyle);
  CString sLine;
  // Unlike the plain combo, text that names no line fails and leaves s as it was, instead of
  // becoming empty.
  if (!FindLine(*pStyle, s, TRUE, sLine))
    return FALSE;
  s = GXGetTabField(sLine, c.nKey);
  return TRUE;
}

BOOL CGXTabbedComboBox::FindLine(const CGXStyle& style, const CString& sText, BOOL bByText, CString& sLine) {
  sLine.Empty();
  CMapStringToString *pKeyMap = nullptr, *pTextMap = nullptr;
  // Once shared maps exist their answer is final: a miss does not fall back to scanning the
  // style's own list.
  if (GetChoiceListMaps(m_pGrid->GetParam(), style, pKeyMap, pTextMap))
    return (bByText ? pTextMap : pKeyMap)->Lookup(sText, sLine);
  const Columns c = ReadColumns(style);
  return GXFindChoiceListEntry(sText, bByText ? c.nText : c.nKey, style.GetChoiceList(), c.bTitles, sLine, TRUE) >= 0;
}

int CGXTabbedComboBox::UniqueId(const CGXStyle& style) {
  if (!style.HasUserAttribute(GX_IDS_UA_TABLIST_UNIQUEID))
    return 0;
  const long n = std::strtol(AttrText(style, GX_IDS_UA_TABLIST_UNIQUEID), nullptr, 10);
  // The id is used directly as an array index in GetChoiceListMaps, which grows the arrays to id +
  // 1, so the upper bound also limits their size. Anything out of range counts as 0, meaning not
  // shared.
  return n >= 1 && n <= kMaxUniqueId ? (int)n : 0;
}

BOOL CGXTabbedComboBox::GetChoiceListMaps(CGXGridParam* pParam, const CGXStyle& style, CMapStringToString*& pKeyMap,
                                          CMapStringToString*& pTextMap) {
  pKeyMap = pTextMap = nullptr;
  const int nId = UniqueId(style);
  if (pParam == nullptr || nId < 1)
    return FALSE;
  CObArray& keys = pParam->m_choiceKeyMaps;
  CObArray& texts = pParam->m_choiceTextMaps;
  // Existing maps are returned without comparing the style's list with the one they came from. The
  // first list seen for an id therefore serves every cell with that id until FreeChoiceListMaps
  // runs.
  if (nId < keys.GetSize() && nId < texts.GetSize() && keys[nId] != nullptr && texts[nId] != nullptr) {
    pKeyMap = static_cast<CMapStringToString*>(keys[nId]);
    pTextMap = static_cast<CMapStringToString*>(texts[nId]);
    return TRUE;
  }
  // Nothing to build from: the maps are made by a style that carries the shared list.
  if (!style.GetInclude(CGXStyle::gxChoiceList))
    return FALSE;
  if (keys.GetSize() <= nId)
    keys.SetSize(nId + 1);
  if (texts.GetSize() <= nId)
    texts.SetSize(nId + 1);
  // Only one map of the pair may be present at this point, so both slots are emptied before new
  // maps are stored.
  delete keys[nId];
  delete texts[nId];
  pKeyMap = new CMapStringToString;
  pTextMap = new CMapStringToString;
  keys[nId] = pKeyMap;
  texts[nId] = pTextMap;
  // The table size has to be set while the map is still empty.
  pKeyMap->InitHashTable(257);
  pTextMap->InitHashTable(257);
  const Columns c = ReadColumns(style);
  const std::vector<CString> lines = GXChoiceListLines(style.GetChoiceList());
  for (size_t i = c.bTitles ? 1 : 0; i < lines.size(); ++i) {
    // The first line of a field wins, as in a look-up along the list.
    CString sFound;
    const CString sKey = GXGetTabField(lines[i], c.nKey), sText = GXGetTabField(lines[i], c.nText);
    if (!pKeyMap->Lookup(sKey, sFound))
      pKeyMap->SetAt(sKey, lines[i]);
    if (!pTextMap->Lookup(sText, sFound))
      pTextMap->SetAt(sText, lines[i]);
  }
  return TRUE;
}

void CGXTabbedComboBox::FreeChoiceListMaps(CGXGridParam* pParam, int nId) {
  // Ids count from 1, and -1 stands for all of them. Other values return before the generation is
  // raised.
  if (pParam == nullptr || (nId < 1 && nId != -1))
    return;
  if (nId == -1) {
    GXDeleteAllObjects(pParam->m_choiceKeyMaps);
    GXDeleteAllObjects(pParam->m_choiceTextMaps);
  } else {
    for (CObArray* pArray : {&pParam->m_choiceKeyMaps, &pParam->m_choiceTextMaps}) {
      if (nId < pArray->GetSize()) {
        // The slot stays in the array as null, which makes the next GetChoiceListMaps for this id
        // build the maps again.
        delete (*pArray)[nId];
        (*pArray)[nId] = nullptr;
      }
    }
  }
  // Cells that kept the lines of a shared list compare this counter in ListLines; raising it makes
  // them read their list again.
  ++pParam->m_nChoiceMapGeneration;
}

// Without a shared list it only answers: a typed beginning is no name of a line, so storing it is still
// refused. A shared list's text map takes the beginning as another name of the first line (in the map's
// order) that it begins, so that completing and storing the typed text find that line.
BOOL CGXTabbedComboBox::ValidateText(const CString& s) {
  const CGXStyle* pStyle = LoadStyle();
  if (s.IsEmpty() || pStyle == nullptr || !pStyle->GetInclude(CGXStyle::gxChoiceList))
    return TRUE;
  const Columns c = ReadColumns(*pStyle);
  CString sLine;
  CMapStringToString *pKeyMap = nullptr, *pTextMap = nullptr;
  if (GetChoiceListMaps(m_pGrid->GetParam(), *pStyle, pKeyMap, pTextMap)) {
    if (pTextMap->Lookup(s, sLine))
      return TRUE;
    for (POSITION pos = pTextMap->GetStartPosition(); pos != nullptr;) {
      CString sName;
      pTextMap->GetNextAssoc(pos, sName, sLine);
      // The line's text field is tested and not the map's name, because a name may itself be a
      // beginning added earlier.
      if (BeginsNoCase(GXGetTabField(sLine, c.nText), s)) {
        // After typing "Be" the map holds "Be" as well as "Berlin", both with the same line. The
        // walk ends right after the insertion, so the position is not used on a changed map.
        pTextMap->SetAt(s, sLine);
        return TRUE;
      }
    }
    return FALSE;
  }
  return GXFindChoiceListEntry(s, c.nText, pStyle->GetChoiceList(), c.bTitles, sLine, FALSE) >= 0;
}

BOOL CGXTabbedComboBox::ValidateInput() {
  // Modified text that gives no key is refused before the base validates. Unmodified text skips
  // this test, so a stored key missing from the list does not hold the user in the cell.
  if (IsActive() && GetModify()) {
    CString s;
    if (!GetValue(s))
      return FALSE;
  }
  return CGXComboBox::ValidateInput();
}

std::vector<CString> CGXTabbedComboBox::ListLines(const CGXStyle& style) {
  // A shared list stays as it was filled while its maps live.
  CGXGridParam* pParam = m_pGrid->GetParam();
  CMapStringToString *pKeyMap = nullptr, *pTextMap = nullptr;
  const int nId = GetChoiceListMaps(pParam, style, pKeyMap, pTextMap) ? UniqueId(style) : 0;
  // Reuse needs the same id and the same generation, and saves splitting and sorting a long shared
  // list at each opening. An id of 0 never passes, so an unshared list is read every time.
  if (nId > 0 && nId == m_nFilledId && pParam->m_nChoiceMapGeneration == m_nFilledGeneration)
    return m_lines;
  m_nFilledId = nId;
  m_nFilledGeneration = pParam != nullptr ? pParam->m_nChoiceMapGeneration : (DWORD)-1;
  std::vector<CString> lines = GXChoiceListLines(style.GetChoiceList());
  const Columns c = ReadColumns(style);
  if (c.bTitles && !lines.empty())
    lines.erase(lines.begin());
  // Lines with equal sort fields keep their list order. Positions in m_lines may then differ from
  // those in the choice list, which does no harm because ValueOfListLine returns the key field and
  // not a number.
  if (c.nSort >= 0)
    std::stable_sort(lines.begin(), lines.end(), [&c](const CString& a, const CString& b) {
      return GXGetTabField(a, c.nSort).CompareNoCase(GXGetTabField(b, c.nSort)) < 0;
    });
  return lines;
}

int CGXTabbedComboBox::ListIndexFor(const CString& sText, BOOL bMatchText) {
  (void)bMatchText;
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr || sText.IsEmpty())
    return -1;
  const Columns c = ReadColumns(*pStyle);
  // The edit shows the text column; the stored value is the key.
  const BOOL bEditing = m_bActive;
  // An exact field, case included, is preferred over the whole list before the first line with a
  // matching beginning in any case is taken.
  for (int i = 0; i < (int)m_lines.size(); ++i)
    if (GXGetTabField(m_lines[i], bEditing ? c.nText : c.nKey) == sText)
      return i;
  for (int i = 0; i < (int)m_lines.size(); ++i)
    if (BeginsNoCase(GXGetTabField(m_lines[i], bEditing ? c.nText : c.nKey), sText))
      return i;
  return -1;
}

CString CGXTabbedComboBox::ValueOfListLine(int nIndex) {
  const CGXStyle* pStyle = LoadStyle();
  return pStyle != nullptr ? GXGetTabField(m_lines[nIndex], ReadColumns(*pStyle).nKey) : CString();
}

void CGXTabbedComboBox::AddUserAttributes(CGXStylesMap* pStylesMap) {
  // This style goes with the two attributes that ReadColumns reads as zero or non-zero; the
  // attributes holding numbers are added without one.
  CGXStyle check;
  check.SetControl(52523).SetHAlign(1).SetVerticalAlignment(4);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_KEYCOL);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_TEXTCOL);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_SHOWALLCOLS, &check);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_TITLES, &check);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_SORTCOL);
  pStylesMap->AddUserAttribute(GX_IDS_UA_TABLIST_UNIQUEID);
}
