// The windowed multi-column combo box cell.
#include "GXTabbedComboBoxWnd.h"

#include <windows.h>

#include "GXGridWnd.h"
#include "GXTabbedLBoxHeaderWin.h"
#include "GXTabbedList.h"

#include <algorithm>
#include <map>
#include <string>

// Runs a combo box window whose lines are tab-separated columns: one column holds the key stored
// in the cell, another the text shown. Init reads the column layout and fills m_lines and the
// window's list from the style's choice list; SetValue then goes from key to line, and GetValue
// from shown text back to key. Typed characters are completed from the list, and the owner-drawn
// items and the title window share the column edges in m_edges. The titles follow the open list
// through the messages passing OnWindowMessage, so they have to be hidden on each way it can
// close.
const GXCONTROLCLASS CGXTabbedComboBoxWnd::classCGXTabbedComboBoxWnd = {"CGXTabbedComboBoxWnd",
                                                                         &CGXComboBoxWnd::classCGXComboBoxWnd};

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

// WS_VSCROLL | CBS_NOINTEGRALHEIGHT | CBS_HASSTRINGS | CBS_OWNERDRAWVARIABLE | CBS_DROPDOWN, and
// CBS_AUTOHSCROLL: without it the edit refuses every character that would not fit its width, so a
// narrow cell could not be typed into (nor a hidden one, before it is laid out).
const DWORD kTabbedStyle = 0x00200622 | CBS_AUTOHSCROLL;
// The owner-draw messages come back to the combo box with this added to their number, which is how
// OnWindowMessage tells them apart.
const UINT kReflectBase = 0x2000;
const COLORREF kGridLineColor = RGB(0xC0, 0xC0, 0xC0);

// Ignores case, and an empty text begins each line; callers that mean "no text" must test for it
// first.
BOOL BeginsNoCase(const CString& sLine, const CString& sText) {
  return sLine.GetLength() >= sText.GetLength() && sLine.Left(sText.GetLength()).CompareNoCase(sText) == 0;
}

CString WindowTextOf(HWND h) {
  const int n = ::GetWindowTextLengthA(h);
  std::string s((size_t)n + 1, '\0');
  ::GetWindowTextA(h, &s[0], n + 1);
  return CString(s.c_str());
}

}  // namespace

CGXTabbedComboBoxWnd::CGXTabbedComboBoxWnd(CGXGridCore* pGrid, UINT nID, DWORD dwStyle)
    : CGXComboBoxWnd(pGrid, nID, dwStyle | kTabbedStyle) {
  m_bOpenOnActivation = FALSE;
}

// The title window is made only when titles are first shown, so the pointer may still be null
// here, which delete allows.
CGXTabbedComboBoxWnd::~CGXTabbedComboBoxWnd() { delete m_pTitle; }

void* CGXTabbedComboBoxWnd::GetTitleWnd() const { return m_pTitle != nullptr ? m_pTitle->m_hWnd : nullptr; }

void CGXTabbedComboBoxWnd::ShowTitles(void* hListIn) {
  HWND hList = H(hListIn);
  if (m_sTitles.IsEmpty() || hList == nullptr)
    return;
  if (m_pTitle == nullptr)
    m_pTitle = new CGXTabbedLBoxHeader;
  // The open list asks for its colours again and again. The visibility test lets the titles be
  // placed once per opening; otherwise each request would push the list further down.
  if (!m_pTitle->Create() || ::IsWindowVisible(m_pTitle->m_hWnd))
    return;
  m_pTitle->m_bMultiColumn = m_cols.bShowAll;
  m_pTitle->m_nKeyCol = m_cols.nText;
  m_pTitle->m_nEdges = (int)m_edges.size();
  // The title window gets a pointer into m_edges, not a copy, so FillComboList must renew it after
  // changing the edges.
  m_pTitle->m_pEdges = m_edges.empty() ? nullptr : m_edges.data();
  m_pTitle->m_sTitles = m_sTitles;
  RECT rcList{}, rcCombo{};
  ::GetWindowRect(hList, &rcList);
  ::GetWindowRect(H(m_hWnd), &rcCombo);
  const int nHeight = m_nItemHeight + 4;
  int nTop = rcList.top;
  // A list at 100 with titles 20 high puts the titles at 100 and the list at 120. A list opened
  // above the cell stays where it is, and the titles go on top of it. The -1 lets a list that
  // overlaps the cell's border by a pixel count as below.
  if (rcList.top >= rcCombo.bottom - 1) {
    // The list below the cell: the titles at its top, the lines moved down under them.
    ::SetWindowPos(hList, nullptr, rcList.left, rcList.top + nHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    nTop = rcList.top - nHeight;
  }
  ::SetWindowPos(m_pTitle->m_hWnd, HWND_TOPMOST, rcList.left, nTop, rcList.right - rcList.left, nHeight,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(m_pTitle->m_hWnd, nullptr, TRUE);
}

void CGXTabbedComboBoxWnd::PlaceList(void* hListIn) {
  HWND hList = H(hListIn);
  RECT rcList{}, rcCombo{}, rcDesk{};
  ::GetWindowRect(hList, &rcList);
  ::GetWindowRect(H(m_hWnd), &rcCombo);
  ::GetWindowRect(::GetDesktopWindow(), &rcDesk);
  CRect r(rcList);
  // At least as wide as the cell, and wide enough for the columns and a scroll bar.
  r.right = r.left + std::max((int)(rcCombo.right - rcCombo.left), m_nListWidth);
  // On a desktop ending at 1920, a list from 1800 to 2000 moves left by 80. One wider than the
  // desktop is then clipped by the intersection.
  if (r.right > rcDesk.right)
    r.OffsetRect(rcDesk.right - r.right, 0);
  r.IntersectRect(r, CRect(rcDesk));
  // Nothing moves when the list already lies there or was last sent there, so repeated colour
  // requests do not place it anew.
  if (r == m_rectList || r == CRect(rcList))
    return;
  m_rectList = r;
  ::SetWindowPos(hList, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CGXTabbedComboBoxWnd::HideTitles() {
  // Forgetting the rectangle lets the next opening place the list afresh, even at the same spot.
  m_rectList.SetRectEmpty();
  if (m_pTitle != nullptr && ::IsWindowVisible(m_pTitle->m_hWnd))
    ::ShowWindow(m_pTitle->m_hWnd, SW_HIDE);
}

void CGXTabbedComboBoxWnd::Hide() {
  // The titles are a window of their own and would stay on the screen if only the combo box were
  // hidden.
  HideTitles();
  CGXComboBoxWnd::Hide();
}

void CGXTabbedComboBoxWnd::FillComboList(const CGXStyle& style) {
  m_lines = GXChoiceListLines(style.GetChoiceList());
  m_sTitles.Empty();
  CString sTitleLine;  // measured with the lines
  if (m_cols.bTitles && !m_lines.empty()) {
    const CString& sLine = m_lines.front();
    sTitleLine = sLine;
    // Laid out like the entries below: with text column 1, the line "7<tab>Blue" becomes
    // "Blue<tab>7<tab>Blue". With text column 0 the line already begins with the shown field.
    m_sTitles = m_cols.nText > 0 ? GXGetTabField(sLine, m_cols.nText) + "\t" + sLine : sLine;
    m_lines.erase(m_lines.begin());
  }
  // The title line is out of m_lines by now, so it cannot be sorted in among the data. Fields
  // compare as text without case, which puts "10" before "9"; equal ones keep their order, and a
  // negative column means no sorting.
  if (m_cols.nSort >= 0)
    std::stable_sort(m_lines.begin(), m_lines.end(), [this](const CString& a, const CString& b) {
      return GXGetTabField(a, m_cols.nSort).CompareNoCase(GXGetTabField(b, m_cols.nSort)) < 0;
    });
  HWND h = H(m_hWnd);
  // Each column as wide as its widest field, with 4 pixels to spare.
  HDC hDC = ::GetDC(h);
  HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  ::GetTextMetricsA(hDC, &tm);
  // Set before the entries are added, because a combo box with variable item heights asks for the
  // height of its items as they come in, and MeasureItem answers with this value.
  m_nItemHeight = tm.tmHeight + tm.tmExternalLeading + 2;
  std::vector<int> widths;
  ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
  {
    // The inner block ends the measurer's life before the old font goes back and the device
    // context is released.
    CGXGdiSurface measurer(hDC, static_cast<std::map<std::string, HFONT>*>(nullptr));
    if (!sTitleLine.IsEmpty())
      ComputeTabbedColumnWidths(measurer, sTitleLine, kGXTabbedMaxColumns, widths);
    // The entries are added in the order of m_lines, since SetValue uses a line's index as the
    // entry's index in the window.
    for (const CString& sLine : m_lines) {
      ComputeTabbedColumnWidths(measurer, sLine, kGXTabbedMaxColumns, widths);
      // The entry begins with the shown field, so that the window's own search finds it.
      const CString sEntry = m_cols.nText > 0 ? GXGetTabField(sLine, m_cols.nText) + "\t" + sLine : sLine;
      ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCTSTR)sEntry));
    }
  }
  ::SelectObject(hDC, hOld);
  ::ReleaseDC(h, hDC);
  m_nListWidth = GXTabbedColumnEdges(widths, m_cols.sWidths, m_cols.bShowAll, m_cols.nText, m_edges) +
                 ::GetSystemMetrics(SM_CXVSCROLL);
  if (m_pTitle != nullptr) {
    // The title window reads the edges where they are now.
    m_pTitle->m_nEdges = (int)m_edges.size();
    m_pTitle->m_pEdges = m_edges.empty() ? nullptr : m_edges.data();
  }
  if (m_cols.bShowAll)
    ::SendMessageA(h, CB_SETDROPPEDWIDTH, (WPARAM)m_nListWidth, 0);
}

void CGXTabbedComboBoxWnd::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXControl::Init(nRow, nCol);
  // Kept over the creation of the window and the loading of the value, and put back below, so that
  // binding a cell does not change whether it is being edited.
  const BOOL bActive = m_bActive;
  if (!CreateWnd())
    return;
  if (const CGXStyle* pStyle = LoadStyle()) {
    // The columns come first, as FillComboList depends on them; the value comes after both, as
    // SetValue looks its key up in the filled lines.
    m_cols = CGXTabbedComboBox::ReadColumns(*pStyle);
    FillComboList(*pStyle);
    // The list's lines in the cell's colours.
    m_rgbListBack = pStyle->GetInterior().GetColor();
    m_rgbListText = pStyle->GetTextColor();
  }
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  m_bActive = bActive;
  // Comes after the value is set, so that loading it does not count as a change by the user.
  SetModify(FALSE);
  // A read-only cell's edit takes no typing; a read-only drop-down list does not open.
  const BOOL bReadOnly = IsReadOnly();
  if (HasEdit())
    ::SendMessageA(H(m_hEdit), EM_SETREADONLY, bReadOnly, 0);
  else
    ::EnableWindow(H(m_hWnd), !bReadOnly);
}

// Two passes: an exact match anywhere, with case, wins over any line that merely begins with the
// text, without case. For the lines "Redwood" and "Red", "Red" gives 1 but "red" gives 0. No match
// gives -1.
int CGXTabbedComboBoxWnd::FindLine(const CString& sText, int nColumn, BOOL bPrefix) const {
  for (int i = 0; i < (int)m_lines.size(); ++i)
    if (GXGetTabField(m_lines[(size_t)i], nColumn) == sText)
      return i;
  if (bPrefix)
    for (int i = 0; i < (int)m_lines.size(); ++i)
      if (BeginsNoCase(GXGetTabField(m_lines[(size_t)i], nColumn), sText))
        return i;
  return -1;
}

void CGXTabbedComboBoxWnd::SetValue(LPCTSTR pszValue) {
  if (m_hWnd == nullptr)
    return;
  const CString s = pszValue != nullptr ? pszValue : "";
  // Takes the key, not the shown text. An empty or unknown key gives -1, which clears the
  // selection, so a value missing from the list leaves the cell blank.
  const int n = s.IsEmpty() ? -1 : FindLine(s, m_cols.nKey, FALSE);
  ::SendMessageA(H(m_hWnd), CB_SETCURSEL, (WPARAM)n, 0);
  if (n < 0 && HasEdit())
    ::SetWindowTextA(H(m_hWnd), "");
}

// A drop-down list shows the line's first field.
BOOL CGXTabbedComboBoxWnd::GetCurrentText(CString& s) {
  if (!m_bInit)
    return FALSE;
  s = WindowText();
  if (!HasEdit())
    s = GXGetTabField(s, 0);
  return TRUE;
}

// The key of the line the shown text stands for: a line whose text field equals it comes before an
// earlier one that only begins with it.
BOOL CGXTabbedComboBoxWnd::GetValue(CString& s) {
  if (!m_bInit || m_hWnd == nullptr)
    return FALSE;
  CString sText;
  GetCurrentText(sText);
  s.Empty();
  if (sText.IsEmpty())
    return TRUE;
  const int n = FindLine(sText, m_cols.nText, TRUE);
  // A text without a line fails and leaves s empty; an empty text succeeds with an empty value.
  if (n < 0)
    return FALSE;
  s = GXGetTabField(m_lines[(size_t)n], m_cols.nKey);
  return TRUE;
}

BOOL CGXTabbedComboBoxWnd::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue,
                                          const CGXStyle& style) {
  (void)nRow, (void)nCol;
  const CString sValue = pszValue != nullptr ? CString(pszValue) : style.GetValue();
  s.Empty();
  if (sValue.IsEmpty())
    return FALSE;
  // Works from the given style's choice list rather than m_lines, so it also serves cells the
  // window is not bound to.
  const CGXTabbedComboBox::Columns c = CGXTabbedComboBox::ReadColumns(style);
  CString sLine;
  // A value with no line in the list is shown as it stands instead of being hidden.
  if (GXFindChoiceListEntry(sValue, c.nKey, style.GetChoiceList(), c.bTitles, sLine, TRUE) < 0)
    s = sValue;
  else
    s = GXGetTabField(sLine, c.nText);
  return TRUE;
}

// A text that is no line's text field is refused.
BOOL CGXTabbedComboBoxWnd::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  if (s.IsEmpty())
    return TRUE;
  // The way back from GetControlText: with key column 0 and text column 1, "Blue" in the line
  // "7<tab>Blue" becomes "7". On refusal s keeps the text as typed.
  const CGXTabbedComboBox::Columns c = CGXTabbedComboBox::ReadColumns(*pStyle);
  CString sLine;
  if (GXFindChoiceListEntry(s, c.nText, pStyle->GetChoiceList(), c.bTitles, sLine, TRUE) < 0)
    return FALSE;
  s = GXGetTabField(sLine, c.nKey);
  return TRUE;
}

BOOL CGXTabbedComboBoxWnd::ValidateText(const CString& s) {
  // The beginning of a line is enough, so half-typed text passes: with "Blue" in the list "Bl" is
  // accepted, and "Bx" is refused unless another line begins with it.
  return s.IsEmpty() || !m_bInit || FindLine(s, m_cols.nText, TRUE) >= 0;
}

BOOL CGXTabbedComboBoxWnd::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                                      const CGXStyle* pCellStyle) {
  // Both states are read before the base class stores the style, as storing may change them.
  const BOOL bBound = IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol);
  const BOOL bModified = GetModify();
  if (!CGXComboBoxWnd::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle))
    return FALSE;
  // A style that makes the loaded list stale resets the control, but only when this very cell is
  // bound and current.
  if (bBound && (nMode == CGXStyle::modeOverride || nMode == CGXStyle::modeAddMissing) &&
      CGXTabbedComboBox::StyleMakesListStale(pStyle, bModified))
    Reset();
  return TRUE;
}

CSize CGXTabbedComboBoxWnd::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                                     BOOL bHeight) {
  CSize size = CGXTabbedComboBox::TextColumnSize(m, style, bHeight);
  if (!bHeight)
    size.cx += ::GetSystemMetrics(SM_CXVSCROLL);  // the combo box's arrow
  // The borders go on after the arrow's width; the result is then the larger of this size and the
  // static cell's own measure in each direction.
  size = AddBorders(size, style);
  const CSize other = CGXStatic::CalcSize(m, nRow, nCol, style, bHeight);
  return CSize(std::max(size.cx, other.cx), std::max(size.cy, other.cy));
}

BOOL CGXTabbedComboBoxWnd::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  if (m_bActive || !HasEdit())
    return CGXComboBoxWnd::CharString(s, nRepCnt, nFlags);
  // BeginEditing is tried last, so it is not called for a read-only or unbound cell.
  if (!m_bInit || IsReadOnly() || m_hWnd == nullptr || !BeginEditing())
    return FALSE;
  // Typing into a cell not being edited starts a new text, completed as it is typed.
  SetActive(TRUE);
  ::SetWindowTextA(H(m_hEdit), "");
  // The cell must be active by now: OnWindowMessage passes typed characters to EditChar for
  // completion only while it is.
  TypeInto(m_hEdit, s);
  m_bModified = TRUE;
  NotifyChanged();
  Refresh();
  return TRUE;
}

// Lets the edit insert the character, then looks for an entry beginning with the result. With
// "Blue" in the list, "B" becomes "Blue" with "lue" selected, so the next character replaces the
// completed part.
BOOL CGXTabbedComboBoxWnd::EditChar(UINT nChar) {
  HWND hEdit = H(m_hEdit);
  const CString sOld = WindowTextOf(hEdit);
  DWORD nStart = 0, nEnd = 0;
  ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
  // Goes to the window's default handling, since sending WM_CHAR to the edit would lead back into
  // this method.
  GXCallCellWindowDefault(hEdit, WM_CHAR, nChar, 1);
  const CString sTyped = WindowTextOf(hEdit);
  // The search runs from the top of the list and ignores case. It works on the shown column
  // because each entry begins with that field.
  const LRESULT n = ::SendMessageA(H(m_hWnd), CB_FINDSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)sTyped));
  // No entry fits: the old text and selection return, and the key counts as handled.
  if (n == CB_ERR) {
    ::SetWindowTextA(hEdit, sOld);
    ::SendMessageA(hEdit, EM_SETSEL, nStart, nEnd);
    ::MessageBeep((UINT)-1);
    return TRUE;
  }
  const LRESULT nLength = ::SendMessageA(H(m_hWnd), CB_GETLBTEXTLEN, (WPARAM)n, 0);
  std::string entry((size_t)std::max<LRESULT>(nLength, 0) + 1, '\0');
  ::SendMessageA(H(m_hWnd), CB_GETLBTEXT, (WPARAM)n, reinterpret_cast<LPARAM>(&entry[0]));
  const CString sShown = GXGetTabField(CString(entry.c_str()), 0);
  ::SetWindowTextA(hEdit, sShown);
  ::SendMessageA(hEdit, EM_SETSEL, (WPARAM)sTyped.GetLength(), -1);
  ::SendMessageA(hEdit, EM_SCROLLCARET, 0, 0);
  // Typing "l" over the selected "lue" of "Blue" gives "Blue" again, which only moves the
  // selection and is no change.
  if (sShown != sOld) {
    m_bModified = TRUE;
    NotifyChanged();
  }
  return TRUE;
}

// TRUE means the message is dealt with and result holds the answer; FALSE lets it take its usual
// course.
BOOL CGXTabbedComboBoxWnd::OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam,
                                           intptr_t& result) {
  if (hWnd == m_hWnd && message == kReflectBase + WM_DRAWITEM) {
    DrawItem(reinterpret_cast<void*>(lParam));
    result = TRUE;
    return TRUE;
  }
  if (hWnd == m_hWnd && message == kReflectBase + WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<void*>(lParam));
    result = TRUE;
    return TRUE;
  }
  // The list closed by any way (a click, a key, a call): the titles go with it.
  if (message != CB_GETDROPPEDSTATE && m_pTitle != nullptr && ::IsWindowVisible(m_pTitle->m_hWnd) && !IsDroppedDown())
    HideTitles();
  if (hWnd == m_hWnd) {
    // The open list asks for its colours as it draws: it gets its titles; the selection field asks
    // for its colours once the list has closed: the titles go.
    if (message == WM_CTLCOLORLISTBOX && IsDroppedDown()) {
      // The list gets its final width first, because ShowTitles makes the title window as wide as
      // the list it finds.
      PlaceList(reinterpret_cast<void*>(lParam));
      ShowTitles(reinterpret_cast<void*>(lParam));
    }
    else if ((message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) && !IsDroppedDown())
      HideTitles();
    else if (message == WM_SHOWWINDOW && wParam == FALSE)
      HideTitles();
    // The colour requests were only a signal for the titles and still need their normal answer.
    return FALSE;
  }
  if (hWnd != m_hEdit || m_hEdit == nullptr)
    return FALSE;
  if (message == WM_SETTEXT && lParam != 0) {
    // The edit shows a line's first field only.
    const CString sText = reinterpret_cast<LPCSTR>(lParam);
    // Choosing an entry makes the combo box write the whole line into the edit, which is cut here
    // at the first tab. Only the first 255 characters are searched, so a tab further on leaves the
    // text whole.
    const int nTab = sText.Left(255).Find('\t');
    if (nTab < 0)
      return FALSE;
    const CString sField = sText.Left(nTab);
    result = GXCallCellWindowDefault(hWnd, message, wParam, reinterpret_cast<intptr_t>((LPCTSTR)sField));
    return TRUE;
  }
  // Control characters such as backspace, and keys typed with Ctrl, skip the completion, so text
  // can be deleted without being filled in again.
  if (message == WM_CHAR && wParam >= 32 && wParam != 127 && m_bActive && !IsReadOnly() &&
      ::GetKeyState(VK_CONTROL) >= 0) {
    result = 0;
    return EditChar((UINT)wParam);
  }
  return FALSE;
}

void CGXTabbedComboBoxWnd::MeasureItem(void* pMeasureItem) {
  auto* pmi = static_cast<MEASUREITEMSTRUCT*>(pMeasureItem);
  // Before the list has been measured the height is 0, and the system's own proposal stands.
  if (m_nItemHeight > 0)
    pmi->itemHeight = (UINT)m_nItemHeight;
}

void CGXTabbedComboBoxWnd::DrawItem(void* pDrawItem) {
  const auto* pdi = static_cast<const DRAWITEMSTRUCT*>(pDrawItem);
  HDC hDC = pdi->hDC;
  RECT rc = pdi->rcItem;
  // The focus rectangle is drawn by inverting, so a second drawing removes it. Painting the item
  // as well would upset that pairing.
  if (pdi->itemAction == ODA_FOCUS) {
    ::DrawFocusRect(hDC, &rc);
    return;
  }
  const BOOL bSelected = (pdi->itemState & ODS_SELECTED) != 0;
  const COLORREF back = bSelected ? ::GetSysColor(COLOR_HIGHLIGHT) : (COLORREF)(m_rgbListBack & 0xFFFFFF);
  const COLORREF text = bSelected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : (COLORREF)(m_rgbListText & 0xFFFFFF);
  HBRUSH hBack = ::CreateSolidBrush(back);
  ::FillRect(hDC, &rc, hBack);
  ::DeleteObject(hBack);
  // No item, as in an empty selection field: the background alone is drawn.
  if (pdi->itemID == (UINT)-1)
    return;
  const LRESULT nLength = ::SendMessageA(pdi->hwndItem, CB_GETLBTEXTLEN, pdi->itemID, 0);
  if (nLength == CB_ERR)
    return;
  // The length does not include the terminating zero, for which one more byte is needed.
  std::string entry((size_t)nLength + 1, '\0');
  ::SendMessageA(pdi->hwndItem, CB_GETLBTEXT, pdi->itemID, reinterpret_cast<LPARAM>(&entry[0]));
  // The selection field, and a list that shows one column, show the first field across the line.
  const BOOL bSingle = (pdi->itemState & ODS_COMBOBOXEDIT) != 0 || !m_cols.bShowAll;
  std::vector<int> separators;
  // Lays the columns out on the same edges the titles use, and fills separators with the places of
  // the lines between them.
  const std::vector<GXTABBEDCELL> cells =
      GXLayoutTabbedItem(CRect(rc), CString(entry.c_str()), bSingle, m_cols.nText, m_edges, &separators);
  HBRUSH hLine = ::CreateSolidBrush(kGridLineColor);
  for (int x : separators) {
    RECT line = {x, rc.top, x + 1, rc.bottom};
    ::FillRect(hDC, &line, hLine);
  }
  ::DeleteObject(hLine);
  ::SetBkMode(hDC, TRANSPARENT);
  ::SetTextColor(hDC, text);
  for (const GXTABBEDCELL& cell : cells) {
    // Two pixels on each side use up the 4 that FillComboList allows for; a column too narrow for
    // them draws no text.
    RECT r = {cell.rect.left + 2, cell.rect.top, cell.rect.right - 2, cell.rect.bottom};
    if (r.right > r.left)
      ::DrawTextA(hDC, cell.sText, cell.sText.GetLength(), &r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}
