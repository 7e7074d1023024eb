// The windowed combo box cell.
#include "GXComboBoxWnd.h"

#include <windows.h>

#include "GXComboBox.h"
#include "GXGridParam.h"
#include "Wnd.h"

#include <algorithm>

// Puts a system combo box window into a grid cell. CreateWnd makes the window at the first Init,
// and each Init refills its list from the style's choice list, selects the cell's value and
// records that state as the unmodified one. While the cell is active, Draw places and shows the
// window; otherwise the cell is painted as static text. The window changes itself as the user
// types or picks, so GetModify compares it with the recorded state and GetValue reads the result
// back, as text or as a line number counted from m_nIndexBase (negative for text).
const GXCONTROLCLASS CGXComboBoxWnd::classCGXComboBoxWnd = {"CGXComboBoxWnd", &CGXStatic::classCGXStatic};

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

HWND GridHwnd(CGXGridCore* pGrid) { return H(GXGridHwnd(pGrid)); }

}  // namespace

CGXComboBoxWnd::CGXComboBoxWnd(CGXGridCore* pGrid, UINT nID, DWORD dwStyle)
    : CGXCellWindowControl(pGrid, nID), m_dwStyle(dwStyle) {}

// The edit field was subclassed with this object as its target, so the hook comes off before the
// object goes.
CGXComboBoxWnd::~CGXComboBoxWnd() { GXUnsubclassCellWindow(m_hEdit); }

BOOL CGXComboBoxWnd::CreateWnd() {
  if (m_hWnd != nullptr)
    return TRUE;
  m_hWnd = GXCreateCellWindow(m_pGrid, "GXCOMBOBOX", "COMBOBOX", m_dwStyle, m_nID, this);
  if (m_hWnd == nullptr)
    return FALSE;
  // A combo box with an edit field holds it as a child window that receives the keys itself, so it
  // has to be subclassed separately from the combo box.
  if (HWND hEdit = ::GetWindow(H(m_hWnd), GW_CHILD)) {
    m_hEdit = hEdit;
    GXSubclassCellWindow(hEdit, this);
  }
  return TRUE;
}

CString CGXComboBoxWnd::WindowText() const {
  if (m_hWnd == nullptr)
    return CString();
  if (HasEdit()) {
    const int n = ::GetWindowTextLengthA(H(m_hWnd));
    // One more than the length for the closing null: 5 characters need 6 bytes. The reported
    // length may exceed the real one, so the string is rebuilt from c_str(), which stops at the
    // null.
    std::string s((size_t)n + 1, '\0');
    ::GetWindowTextA(H(m_hWnd), &s[0], n + 1);
    return CString(s.c_str());
  }
  // Without an edit field the text is that of the selected list line, and empty when no line is
  // selected.
  const LRESULT nSel = ::SendMessageA(H(m_hWnd), CB_GETCURSEL, 0, 0);
  if (nSel == CB_ERR)
    return CString();
  const LRESULT n = ::SendMessageA(H(m_hWnd), CB_GETLBTEXTLEN, (WPARAM)nSel, 0);
  if (n == CB_ERR)
    return CString();
  std::string s((size_t)n + 1, '\0');
  ::SendMessageA(H(m_hWnd), CB_GETLBTEXT, (WPARAM)nSel, reinterpret_cast<LPARAM>(&s[0]));
  return CString(s.c_str());
}

void CGXComboBoxWnd::GetEditSel(int& nStart, int& nEnd) const {
  nStart = nEnd = 0;
  if (m_hWnd == nullptr || !HasEdit())
    return;
  // The reply packs the start into the low word and the end into the high word: 0x00050002 is a
  // selection from 2 to 5.
  const DWORD r = (DWORD)::SendMessageA(H(m_hWnd), CB_GETEDITSEL, 0, 0);
  nStart = std::max(0, (int)(short)LOWORD(r));
  nEnd = (int)HIWORD(r);
}

BOOL CGXComboBoxWnd::IsDroppedDown() const {
  return m_hWnd != nullptr && ::SendMessageA(H(m_hWnd), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void CGXComboBoxWnd::ShowDropDown(BOOL bShow) {
  if (m_hWnd != nullptr)
    ::SendMessageA(H(m_hWnd), CB_SHOWDROPDOWN, bShow, 0);
}

void CGXComboBoxWnd::SetModify(BOOL bModified) {
  m_bModified = bModified;
  // Clearing the flag also takes the window's present text and selection as the new reference for
  // GetModify, so call it after the window has been filled.
  if (!bModified && m_hWnd != nullptr) {
    m_sInitialText = WindowText();
    m_nInitialSel = (int)::SendMessageA(H(m_hWnd), CB_GETCURSEL, 0, 0);
  }
}

// The window changes its text and selection by itself (typing, the list): a difference from the
// binding's state is a modification.
BOOL CGXComboBoxWnd::GetModify() const {
  if (m_bModified)
    return TRUE;
  if (!m_bActive || m_hWnd == nullptr)
    return FALSE;
  // The selection is compared as well as the text, so picking another line with the same text
  // counts as a change.
  return WindowText() != m_sInitialText || (int)::SendMessageA(H(m_hWnd), CB_GETCURSEL, 0, 0) != m_nInitialSel;
}

void CGXComboBoxWnd::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXControl::Init(nRow, nCol);
  const BOOL bActive = m_bActive;
  if (!CreateWnd())
    return;
  ::SendMessageA(H(m_hWnd), CB_RESETCONTENT, 0, 0);
  if (const CGXStyle* pStyle = LoadStyle()) {
    for (const CString& sLine : GXChoiceListLines(pStyle->GetChoiceList()))
      ::SendMessageA(H(m_hWnd), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCTSTR)sLine));
  }
  // The lines must be in the list before this, because SetValue selects among them.
  // SetModify(FALSE) comes last, so that filling the window doesn't count as an edit.
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  m_bActive = bActive;
  SetModify(FALSE);
}

void CGXComboBoxWnd::SetValue(LPCTSTR pszValue) {
  if (m_hWnd == nullptr)
    return;
  const CString s = pszValue != nullptr ? pszValue : "";
  LRESULT nSel = CB_ERR;
  if (!s.IsEmpty()) {
    if (m_nIndexBase < 0)
      nSel = ::SendMessageA(H(m_hWnd), CB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)s));
    else
      nSel = ::SendMessageA(H(m_hWnd), CB_SETCURSEL, (WPARAM)(std::atoi(s) - m_nIndexBase), 0);
  } else {
    ::SendMessageA(H(m_hWnd), CB_SETCURSEL, (WPARAM)-1, 0);
  }
  // A value that selects no line can still be shown in an edit field, with the whole text
  // selected. An empty value clears the field the same way.
  if ((s.IsEmpty() || nSel == CB_ERR) && HasEdit()) {
    ::SetWindowTextA(H(m_hWnd), s);
    ::SendMessageA(H(m_hWnd), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  }
}

BOOL CGXComboBoxWnd::GetCurrentText(CString& s) {
  s.Empty();
  if (!m_bInit)
    return FALSE;
  s = WindowText();
  return TRUE;
}

BOOL CGXComboBoxWnd::SetCurrentText(const CString& s) {
  if (!m_bInit || m_hWnd == nullptr)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  // A text that ValidateText rejects leaves the window's text as it was, yet the result is still
  // TRUE and the cell stays active.
  if (ValidateText(s)) {
    if (HasEdit())
      ::SetWindowTextA(H(m_hWnd), s);
    else
      ::SendMessageA(H(m_hWnd), CB_SELECTSTRING, (WPARAM)-1, reinterpret_cast<LPARAM>((LPCTSTR)s));
    m_bModified = TRUE;
    NotifyChanged();
  }
  return TRUE;
}

BOOL CGXComboBoxWnd::GetValue(CString& s) {
  if (!m_bInit || m_hWnd == nullptr)
    return FALSE;
  if (m_nIndexBase >= 0) {
    const LRESULT nSel = ::SendMessageA(H(m_hWnd), CB_GETCURSEL, 0, 0);
    s.Empty();
    // With base 1 the line at index 2 gives "3"; with no line selected the value stays empty.
    if (nSel != CB_ERR)
      s.Format("%d", (int)nSel + m_nIndexBase);
    return TRUE;
  }
  s = WindowText();
  return TRUE;
}

BOOL CGXComboBoxWnd::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  if (m_nIndexBase < 0 || !m_bStoreIndex || !style.GetInclude(CGXStyle::gxChoiceList))
    return CGXStatic::GetControlText(s, nRow, nCol, pszValue, style);
  const CString sValue = pszValue != nullptr ? CString(pszValue) : style.GetValue();
  s.Empty();
  if (sValue.IsEmpty())
    return FALSE;
  // Turns a stored index back into its line: "2" with base 1 gives 1, the second line. An index
  // outside the list gives an empty text and TRUE, while an empty value gives FALSE.
  const int n = (short)std::atoi(sValue) - m_nIndexBase;
  const std::vector<CString> lines = GXChoiceListLines(style.GetChoiceList());
  if (n >= 0 && n < (int)lines.size())
    s = lines[(size_t)n];
  return TRUE;
}

BOOL CGXComboBoxWnd::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  if (m_nIndexBase < 0 && !m_bStoreIndex)
    return CGXStatic::ConvertControlTextToValue(s, nRow, nCol, pStyle);
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CString sLine;
  // The text may be just the beginning of a line, in any case. With the lines Apple and Banana,
  // "ban" gives index 1: stored as "2" with base 1, or as "Banana" when indexes aren't stored. A
  // text that matches nothing becomes empty.
  const int n = GXFindChoiceListEntry(s, 0, pStyle->GetChoiceList(), FALSE, sLine, FALSE);
  if (!m_bStoreIndex)
    s = sLine;
  else if (n < 0)
    s.Empty();
  else
    s.Format("%d", n + std::max(m_nIndexBase, 0));
  return TRUE;
}

BOOL CGXComboBoxWnd::Store() {
  // A read-only cell writes nothing: it is bound again from the grid, which drops whatever the
  // window showed, and reports success.
  if (IsReadOnly()) {
    if (m_bInit)
      Init(m_nRow, m_nCol);
    SetModify(FALSE);
    Refresh();
    return TRUE;
  }
  return CGXCellWindowControl::Store();
}

// The modification counts as it was before the open list closes.
BOOL CGXComboBoxWnd::OnCancelEditing() {
  const BOOL bHad = GetModify();
  if (m_bInit)
    ShowDropDown(FALSE);
  CGXCellWindowControl::OnCancelEditing();
  return bHad;
}

void CGXComboBoxWnd::Hide() {
  if (m_hWnd != nullptr && ::IsWindowVisible(H(m_hWnd)))
    ShowDropDown(FALSE);
  CGXCellWindowControl::Hide();
}

void CGXComboBoxWnd::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  // The one window can stand in only for the active cell it is bound to; other cells get their
  // text painted.
  if (!m_bActive || !IsInit(nRow, nCol) || m_hWnd == nullptr) {
    CGXStatic::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  DrawBackground(surface, rect, style, TRUE);
  // An open list stays as it is: moving or resizing the window would close it.
  if (IsDroppedDown()) {
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  // The selection field as high as the cell; the list below it up to 8 lines.
  const int nItemHeight = std::max(8, rect.Height() - 6);
  ::SendMessageA(H(m_hWnd), CB_SETITEMHEIGHT, (WPARAM)-1, nItemHeight);
  // The window's height includes its open list, so room for 1 to 8 lines is added to the cell's
  // height. Three lines of 16 pixels add 3 * (16 + 2 + 6) = 72.
  const int nLines = std::clamp((int)::SendMessageA(H(m_hWnd), CB_GETCOUNT, 0, 0), 1, 8);
  // Each line of the list counts with its 3-D border above and below.
  const int nListItem = (int)::SendMessageA(H(m_hWnd), CB_GETITEMHEIGHT, 0, 0), nBorder = 3;
  ::MoveWindow(H(m_hWnd), rect.left, rect.top, rect.Width(),
               rect.Height() + nLines * (std::max(nListItem, 1) + 2 + 2 * nBorder), FALSE);
  HWND hGrid = GridHwnd(m_pGrid);
  // Taking the focus selects the whole text: the caret typed so far stays where it was.
  int nStart = 0, nEnd = 0;
  GetEditSel(nStart, nEnd);
  ::ShowWindow(H(m_hWnd), SW_SHOWNA);
  // The focus moves on only when the grid itself holds it, so a repaint doesn't take it from some
  // other window.
  if (::GetFocus() == hGrid)
    ::SetFocus(H(m_hWnd));
  if (HasEdit())
    ::SendMessageA(H(m_hWnd), CB_SETEDITSEL, 0, MAKELPARAM(nStart, nEnd));
  ::InvalidateRect(H(m_hWnd), nullptr, TRUE);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXComboBoxWnd::ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) {
  BOOL bToGrid = FALSE;
  const BOOL bDropped = IsDroppedDown();
  // Ctrl combinations go to the grid, even while the list is open.
  if (::GetKeyState(VK_CONTROL) < 0) {
    bToGrid = TRUE;
  } else {
    switch (nKey) {
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
        bToGrid = !bDropped;
        break;
      case VK_LEFT:
      case VK_RIGHT: {
        int nStart = 0, nEnd = 0;
        GetEditSel(nStart, nEnd);
        // The arrow stays in the edit field while the caret can still move that way. In "abc",
        // Right goes to the grid with the caret at 3 but not at 1. Without an edit field it goes
        // to the grid unless the list is open.
        const BOOL bInside = HasEdit() && (nKey == VK_LEFT ? nStart != 0 : nEnd < WindowText().GetLength());
        bToGrid = !bDropped && !bInside;
        break;
      }
      case VK_RETURN:
        // Enter on an open list just closes it and is used up; a second Enter reaches the grid.
        if (bDropped) {
          ShowDropDown(FALSE);
          return TRUE;
        }
        bToGrid = TRUE;
        break;
      case VK_TAB:
      case VK_ESCAPE:
        bToGrid = TRUE;
        break;
      default:
        bToGrid = GXIsFunctionKey(nKey);
        break;
    }
  }
  return GXKeyDownToGrid(m_pGrid, bToGrid, nKey, nRepCnt, nFlags);
}

BOOL CGXComboBoxWnd::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  // Handles a cell that is bound but not yet being edited: Home and End start the editing with the
  // caret at that end of the text.
  if (m_bActive || ::GetKeyState(VK_CONTROL) < 0 || !m_bInit)
    return FALSE;
  if (nChar != VK_HOME && nChar != VK_END)
    return FALSE;
  if (!BeginEditing())
    return FALSE;
  SetActive(TRUE);
  if (HasEdit()) {
    const int n = nChar == VK_END ? WindowText().GetLength() : 0;
    ::SendMessageA(H(m_hWnd), CB_SETEDITSEL, 0, MAKELPARAM(n, n));
  }
  Refresh();
  return TRUE;
}

BOOL CGXComboBoxWnd::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bInit || IsReadOnly() || m_hWnd == nullptr)
    return FALSE;
  if (m_bActive) {
    // During editing the characters go to the window that takes the typing: the edit field, or the
    // combo box itself when it has none.
    TypeInto(HasEdit() ? m_hEdit : m_hWnd, s);
    return TRUE;
  }
  if (!BeginEditing())
    return FALSE;
  SetActive(TRUE);
  if (HasEdit()) {
    ::SetWindowTextA(H(m_hWnd), s);
    ::SendMessageA(H(m_hWnd), CB_SETEDITSEL, 0, MAKELPARAM(s.GetLength(), s.GetLength()));
  } else {
    // The next line after the chosen one that begins with the text, wrapping round.
    const LRESULT nSel = ::SendMessageA(H(m_hWnd), CB_GETCURSEL, 0, 0);
    // The search starts after the chosen line: with Ash, Beech and Birch and Beech chosen, "B"
    // finds Birch. With nothing chosen the index is -1 and it starts at the top.
    const LRESULT nFound = ::SendMessageA(H(m_hWnd), CB_FINDSTRING, (WPARAM)nSel, reinterpret_cast<LPARAM>((LPCTSTR)s));
    if (nFound != CB_ERR)
      ::SendMessageA(H(m_hWnd), CB_SETCURSEL, (WPARAM)nFound, 0);
  }
  // Set outright, so the cell counts as modified even when the text equals the old one or no line
  // was found.
  m_bModified = TRUE;
  NotifyChanged();
  Refresh();
  return TRUE;
}

BOOL CGXComboBoxWnd::SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_DOWN)
    return CGXStatic::SysKeyDown(nChar, nRepCnt, nFlags);
  if (!m_bInit || !BeginEditing())
    return FALSE;
  SetActive(TRUE);
  // Draw is what places and shows the window, so the repaint is forced through before the list
  // opens; once the list is open, Draw leaves the window where it is.
  Refresh();
  ::UpdateWindow(GridHwnd(m_pGrid));
  ShowDropDown(TRUE);
  return TRUE;
}

BOOL CGXComboBoxWnd::LButtonUp(UINT nFlags, CPoint point) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const WORD nActivate = pParam != nullptr ? pParam->m_nActivateFlags : 0;
  // A click starts editing only if one of the three low activation flags is set and the right
  // button isn't held down. Without a grid parameter the flags are 0, so a click doesn't activate
  // the cell.
  if (m_bInit && !m_bActive && (nActivate & 0x7) != 0 && ::GetKeyState(VK_RBUTTON) >= 0 && BeginEditing()) {
    SetActive(TRUE);
    Refresh();
    ::UpdateWindow(GridHwnd(m_pGrid));
    if (!HasEdit() && m_bOpenOnActivation)
      ShowDropDown(TRUE);
  }
  CGXStatic::LButtonUp(nFlags, point);
  return TRUE;
}
