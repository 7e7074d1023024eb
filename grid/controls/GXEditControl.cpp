// The edit cell.
#include "GXEditControl.h"

#include "GXDrawingAndFormatting.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// Edits the text of one grid cell in place, holding the text and selection itself while an
// optional edit window displays them. Init binds the control to a cell, loads its display text and
// selects it, and SetActive switches between static drawing and editing. Keys and characters reach
// KeyDown, Char and CharString, which check a change and then apply it, mainly through InsertText;
// NotifyChanged then reworks the floated area or grows the cell. A key handler that returns FALSE
// leaves the key to the grid. Changes made inside the window come back through
// OnEditWindowChanged.
const GXCONTROLCLASS CGXEditControl::classCGXEditControl = {"CGXEditControl", &CGXStatic::classCGXStatic};

BOOL CGXEditControl::s_bImeComposing = FALSE;

namespace {

// Null until GXSetCreateEditWndProc sets it; without it a cell edits with no window and Draw
// paints the caret and selection itself.
GX_CREATEEDITWND_PROC g_pfnCreateEditWnd = nullptr;

// The kVk values are Windows virtual-key codes, the kCtrl values the control characters that Char
// receives. kVkBack and kVkReturn serve both handlers, because backspace (8) and carriage return
// (13) have the same number as key and as character.
enum : UINT {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kCtrlC = 3,
  kCtrlV = 0x16,
  kCtrlX = 0x18
};

BOOL SameChar(char a, char b, BOOL bMatchCase) {
  // The casts matter: toupper is undefined for a negative char, which a character above 127
  // becomes where char is signed.
  return bMatchCase ? a == b : std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
}

// Returns the index of the first match at or after nFrom, or -1. A negative nFrom counts as 0, and
// one too near the end for a match to fit gives -1 without comparing.
int FindFrom(const CString& sText, int nFrom, LPCTSTR pszFind, BOOL bMatchCase) {
  const int n = sText.GetLength(), m = (int)std::strlen(pszFind);
  // An empty search text counts as not found; otherwise it would match at whichever position the
  // search starts.
  if (m == 0)
    return -1;
  for (int i = std::max(0, nFrom); i + m <= n; ++i) {
    int k = 0;
    while (k < m && SameChar(sText[i + k], pszFind[k], bMatchCase))
      ++k;
    if (k == m)
      return i;
  }
  return -1;
}

}  // namespace

// Copies into a separate buffer while searching the unchanged source, so inserted text is not
// searched again: replacing "a" by "aa" in "bab" gives "baab" and a count of 1. An empty or null
// search text replaces nothing, a null replacement deletes the matches.
int GXReplaceAllText(CString& sText, int nFrom, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase) {
  if (pszFind == nullptr || *pszFind == 0)
    return 0;
  if (pszReplace == nullptr)
    pszReplace = "";
  const int nFind = (int)std::strlen(pszFind);
  // The part before nFrom is copied unsearched. The same clamped position starts the search, so no
  // character is lost or doubled where the two parts join.
  std::string out((LPCTSTR)sText, (size_t)std::clamp(nFrom, 0, sText.GetLength()));
  int nCount = 0, i = std::clamp(nFrom, 0, sText.GetLength());
  for (int nAt; (nAt = FindFrom(sText, i, pszFind, bMatchCase)) >= 0; i = nAt + nFind, ++nCount) {
    out.append((LPCTSTR)sText + i, (size_t)(nAt - i));
    out.append(pszReplace);
  }
  out.append((LPCTSTR)sText + i);
  // Without a match the caller's string is not assigned to at all.
  if (nCount > 0)
    sText = CString(out.c_str(), (int)out.size());
  return nCount;
}

// The last column or row takes the whole shortfall of the span. With nNeed 120, nSpan 100, nLast
// 40 and nLimit 200 the result is 40 + 20 = 60; with nLimit 110 it is 50. A span already at or
// above the target keeps nLast, so the result is never below it.
int GXAutoSizeExtent(int nNeed, int nSpan, int nLast, int nLimit) {
  const int nTarget = std::min(nNeed, nLimit);
  if (nTarget <= nSpan)
    return nLast;
  return nLast + (nTarget - nSpan);
}

void GXSetCreateEditWndProc(GX_CREATEEDITWND_PROC pfn) { g_pfnCreateEditWnd = pfn; }

CGXEditControl::CGXEditControl(CGXGridCore* pGrid, UINT nID) : CGXStatic(pGrid), m_nID(nID) {}

CGXEditControl::~CGXEditControl() { delete m_pEditWnd; }

void CGXEditControl::SetActive(BOOL bActive) {
  // Only the change from inactive to active reloads the style; repeated activation keeps the one
  // in use.
  if (bActive && !m_bActive) {
    FreeStyle(FALSE);
    LoadStyle();
  }
  if (!bActive && m_pEditWnd != nullptr)
    m_pEditWnd->Hide();
  // Set before the float area is worked out, so that anything asking IsActive during that
  // evaluation sees the new state.
  m_bActive = bActive;
  // Edited, the cell's text stands in its own rectangle; stopped, it may float again.
  RefreshFloatArea(TRUE);
}

BOOL CGXEditControl::RefreshFloatArea(BOOL bEvaluate) {
  if (!m_bInit)
    return FALSE;
  const CGXCellRange cell(m_nRow, m_nCol, m_nRow, m_nCol);
  m_pGrid->RefreshFloatCells(cell);
  if (!bEvaluate)
    return FALSE;
  CGXCellRange changed;
  return m_pGrid->EvalFloatCellsInRange(cell, &changed);
}

void CGXEditControl::Init(ROWCOL nRow, ROWCOL nCol) {
  // The composing flag is shared by all edit cells; binding a cell clears it so that Draw does not
  // go on skipping the window layout.
  s_bImeComposing = FALSE;
  CGXControl::Init(nRow, nCol);
  // The window is made once and kept for later cells. While there is none, each binding tries
  // again, so a hook set late still takes effect at the next Init.
  if (m_pEditWnd == nullptr && g_pfnCreateEditWnd != nullptr && UsesEditWindow())
    m_pEditWnd = g_pfnCreateEditWnd(this);
  const BOOL bActive = m_bActive;  // immediate activation may have come with the binding
  const CGXStyle* pStyle = LoadStyle();
  // Read afresh for every cell: the last cell's switch must not make this one grow.
  m_bAutoSize = pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxAutoSize) && pStyle->GetAutoSize();
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  SetSel(0, -1);
  m_bActive = bActive;
  // Comes last so that a freshly loaded value does not count as an edit; NotifyChanged does
  // nothing beyond its base call while the flag is off.
  SetModify(FALSE);
}

void CGXEditControl::Hide() {
  if (m_pEditWnd != nullptr)
    m_pEditWnd->Hide();
}

// Builds the window's style bits from the attributes the cell's style includes. Wrapping or
// allowing Enter makes the window multi-line; otherwise it scrolls sideways. A centred cell that
// wraps and allows Enter gets 0x0001 | 0x0004 | 0x0040 | 0x1000 = 0x1045.
DWORD CGXEditControl::GetEditStyle(const CGXStyle& style) {
  DWORD dw = 0;
  if (style.GetInclude(CGXStyle::gxHAlign) && style.GetHAlignValue() == 1)
    dw |= GXEditCenter;
  else if (style.GetInclude(CGXStyle::gxHAlign) && style.GetHAlignValue() == 2)
    dw |= GXEditRight;
  const BOOL bWrap = style.GetInclude(CGXStyle::gxWrapText) && style.GetWrapText();
  const BOOL bEnter = style.GetInclude(CGXStyle::gxAllowEnter) && style.GetAllowEnter();
  dw |= bWrap || bEnter ? GXEditMultiLine | GXEditAutoVScroll : GXEditAutoHScroll;
  if (bEnter)
    dw |= GXEditWantReturn;
  // A vertical scroll bar is asked for only together with the multi-line style.
  if (style.GetInclude(CGXStyle::gxVertScroll) && style.GetVertScrollBar() && (bWrap || bEnter))
    dw |= GXEditVScroll;
  if (UserAttributeText(style, GX_IDS_UA_RTLREADING) == "1")
    dw |= GXEditRtlReading;
  return dw;
}

// Takes over what the window reports. The selection is stored directly, not through SetSel, which
// would call Update on the window that has just reported it.
void CGXEditControl::OnEditWindowChanged(const CString& sText, int nStart, int nEnd, BOOL bTextChanged) {
  if (bTextChanged)
    m_sText = sText;
  // Measured after the new text is taken, so the offsets are clamped to the text they belong to. A
  // change of selection alone neither marks the cell modified nor notifies.
  const int n = m_sText.GetLength();
  m_nSelStart = std::clamp(nStart, 0, n);
  m_nSelEnd = std::clamp(nEnd, 0, n);
  if (bTextChanged) {
    SetModify(TRUE);
    NotifyChanged();
  }
}

CString CGXEditControl::EditTextForValue(LPCTSTR pszValue) {
  CString s;
  // LoadStyle comes first because the formatting below reads the style through CachedStyle.
  // Without a style the value is shown unformatted.
  if (LoadStyle() != nullptr)
    GetControlText(s, m_nRow, m_nCol, pszValue, *CachedStyle());
  else
    s = pszValue;
  return s;
}

// Loads a value for display, with null taken as empty. Unlike SetCurrentText it does not validate,
// mark the cell modified or notify, so it is not a way to make an edit.
void CGXEditControl::SetValue(LPCTSTR pszValue) {
  m_sText = EditTextForValue(pszValue != nullptr ? pszValue : "");
  SetSel(0, -1);
}

BOOL CGXEditControl::GetCurrentText(CString& s) {
  if (!m_bInit)
    return CGXControl::GetCurrentText(s);
  s = m_sText;
  return TRUE;
}

// Replaces the whole text as an edit, activating the cell if needed. TRUE means that the control
// is bound, not that the text was accepted: a text ValidateText refuses leaves the old one in
// place.
BOOL CGXEditControl::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  if (ValidateText(s)) {
    m_sText = s;
    SetSel(s.GetLength(), s.GetLength());
    SetModify(TRUE);
    NotifyChanged();
  }
  return TRUE;
}

BOOL CGXEditControl::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  s = m_sText;
  return TRUE;
}

BOOL CGXEditControl::Store() { return StoreValueText(); }

BOOL CGXEditControl::OnCancelEditing() { return CancelToStoredValue(); }

BOOL CGXEditControl::CanFloatCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bFloatCell) {
  (void)nRow, (void)nCol;
  // The cell that would float needs a value to show; a cell to be floated over must be empty.
  return bFloatCell ? !style.GetValue().IsEmpty() : style.GetValue().IsEmpty();
}

// Clamps both ends to the text; a negative nEnd means the end of the text, so SetSel(0, -1)
// selects everything. nStart may be greater than nEnd, as after Shift+Left, which is why users of
// the selection take the minimum and maximum first.
void CGXEditControl::SetSel(int nStart, int nEnd) {
  const int n = m_sText.GetLength();
  if (nEnd < 0)
    nEnd = n;
  m_nSelStart = std::clamp(nStart, 0, n);
  m_nSelEnd = std::clamp(nEnd, 0, n);
  // A hidden or inactive window is left alone; Draw updates it when it next shows it.
  if (m_pEditWnd != nullptr && m_bActive && m_pEditWnd->IsVisible())
    m_pEditWnd->Update();
}

BOOL CGXEditControl::ReadsRightToLeft() {
  const CGXStyle* pStyle = LoadStyle();
  return pStyle != nullptr && UserAttributeText(*pStyle, GX_IDS_UA_RTLREADING) == "1";
}

BOOL CGXEditControl::AllowsEnter() {
  const CGXStyle* pStyle = LoadStyle();
  return pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxAllowEnter) && pStyle->GetAllowEnter();
}

int CGXEditControl::MaxLength() {
  const CGXStyle* pStyle = LoadStyle();
  return pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxMaxLength) ? pStyle->GetMaxLength() : 0;
}

// The common path for typing, deleting and replacing: an empty text just removes the selection. It
// applies the maximum length but does not validate, so the key handlers call ValidateInsertion
// first.
void CGXEditControl::InsertText(const CString& sTyped) {
  const int s = std::min(m_nSelStart, m_nSelEnd), e = std::max(m_nSelStart, m_nSelEnd);
  CString sInsert = sTyped;
  const int nMax = MaxLength();
  if (nMax > 0) {
    // The selected characters are about to go, so they count as room. With a maximum of 5 and two
    // of "abcd" selected, room is 5 - (4 - 2) = 3 and "wxyz" goes in as "wxy". A text already over
    // the maximum gives a negative room, taken as 0.
    const int nRoom = nMax - (m_sText.GetLength() - (e - s));
    sInsert = sInsert.Left(std::max(0, nRoom));
  }
  m_sText = m_sText.Left(s) + sInsert + m_sText.Mid(e);
  SetSel(s + sInsert.GetLength(), s + sInsert.GetLength());
  SetModify(TRUE);
  NotifyChanged();
}

// Validates the text that would result, not the inserted piece alone: "x" over the "23" of "1234"
// is checked as "1x4". The maximum length plays no part here.
BOOL CGXEditControl::ValidateInsertion(const CString& s) {
  const int a = std::min(m_nSelStart, m_nSelEnd), b = std::max(m_nSelStart, m_nSelEnd);
  return ValidateText(m_sText.Left(a) + s + m_sText.Mid(b));
}

BOOL CGXEditControl::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  // 0x11 and 0x10 are the virtual-key codes of Ctrl and Shift.
  const BOOL bCtl = m_pGrid->WndIsKeyDown(0x11), bShift = m_pGrid->WndIsKeyDown(0x10);
  if (!m_bActive) {
    if (bCtl)
      return FALSE;
    if (nChar == kVkEnd || nChar == kVkHome) {
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
      SetSel(nChar == kVkEnd ? m_sText.GetLength() : 0, nChar == kVkEnd ? m_sText.GetLength() : 0);
      Refresh();
      return TRUE;
    }
    // Delete on an inactive cell clears the whole value. The conditions run left to right, so
    // BeginEditing is asked last, once the cell is known to be writable and the deletion is agreed
    // to.
    if (nChar == kVkDelete && !bShift && !IsReadOnly() && QueryDeleteContents() && BeginEditing()) {
      SetActive(TRUE);
      SetModify(TRUE);
      SetCurrentText("");
      return TRUE;
    }
    return FALSE;
  }
  // Ctrl combinations are not handled as keys; copy, paste and cut arrive in Char as control
  // characters.
  if (bCtl)
    return FALSE;
  const int n = m_sText.GetLength();
  if (bShift && nChar == kVkInsert)
    return Paste(), TRUE;
  if (bShift && nChar == kVkDelete && m_nSelStart != m_nSelEnd)
    return Cut(), TRUE;
  switch (nChar) {
    case kVkLeft:
    case kVkRight:
      // A text read right to left runs towards its end to the left.
      if ((nChar == kVkRight) != ReadsRightToLeft()) {
        // Both ends must be at the end before the key goes to the grid. With "abc" fully selected,
        // the first Right asks for 4, clamped to 3, and drops the selection; only the next one
        // returns FALSE.
        if (m_nSelStart >= n && m_nSelEnd >= n)
          return FALSE;
        SetSel(bShift ? m_nSelStart : m_nSelEnd + 1, m_nSelEnd + 1);
      } else {
        // Besides handing the key to the grid at the start of the text, this keeps nSelEnd - 1
        // from reaching -1, which SetSel would read as the end of the text.
        if (m_nSelEnd <= 0)
          return FALSE;
        SetSel(bShift ? m_nSelStart : m_nSelEnd - 1, m_nSelEnd - 1);
      }
      return TRUE;
    case kVkHome:
      SetSel(bShift ? m_nSelStart : 0, 0);
      return TRUE;
    case kVkEnd:
      SetSel(bShift ? m_nSelStart : n, n);
      return TRUE;
    case kVkDelete:
      if (IsReadOnly())
        return TRUE;
      // With no selection, the character after the caret is selected and then removed. At the end
      // of the text SetSel clamps the range back to empty, so nothing is deleted and no change is
      // notified.
      if (m_nSelStart == m_nSelEnd)
        SetSel(m_nSelStart, m_nSelStart + 1);
      if (m_nSelStart != m_nSelEnd && ValidateInsertion(""))
        InsertText("");
      return TRUE;
    case kVkReturn:
      // A cell that allows Enter takes a line break (the character that follows brings it).
      return AllowsEnter();
    case kVkUp:
    case kVkDown:
    case kVkTab:
    case kVkEscape:
      return FALSE;
    default:
      // Page keys, F1 to F24 and the rest go to the grid.
      return FALSE;
  }
}

BOOL CGXEditControl::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Backspace mirrors Delete, selecting the character before the caret. An active cell consumes it
  // even when read-only or at the start of the text, so the grid does not act on it.
  if (nChar == kVkBack) {
    if (!m_bActive)
      return FALSE;
    if (!IsReadOnly()) {
      if (m_nSelStart == m_nSelEnd && m_nSelStart > 0)
        SetSel(m_nSelStart - 1, m_nSelStart);
      if (m_nSelStart != m_nSelEnd && ValidateInsertion(""))
        InsertText("");
    }
    return TRUE;
  }
  // Copying stays possible in a read-only cell, while cutting is skipped; the character is
  // consumed either way.
  if (m_bActive && (nChar == kCtrlC || nChar == kCtrlV || nChar == kCtrlX)) {
    if (nChar == kCtrlC)
      Copy();
    else if (nChar == kCtrlV)
      Paste();
    else if (!IsReadOnly())
      Cut();
    return TRUE;
  }
  // The other half of Enter: KeyDown keeps the key from the grid, and the line break is inserted
  // here as two characters.
  if (nChar == kVkReturn && m_bActive && AllowsEnter()) {
    if (!IsReadOnly() && ValidateInsertion("\r\n"))
      InsertText("\r\n");
    return TRUE;
  }
  if (nChar < 32 || nChar == 127)
    return FALSE;
  const char c = (char)nChar;
  return CharString(CString(&c, 1), nRepCnt, nFlags);
}

// While active, the text replaces the selection, and refused text is still consumed. On an
// inactive cell it starts editing and replaces the old value, so it is validated as the entire
// text.
BOOL CGXEditControl::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bInit || IsReadOnly())
    return FALSE;
  if (m_bActive) {
    if (ValidateInsertion(s))
      InsertText(s);
    return TRUE;
  }
  // Validation comes before BeginEditing so that a refused character does not start an edit.
  if (!ValidateText(s) || !BeginEditing())
    return FALSE;
  SetActive(TRUE);
  SetCurrentText("");
  InsertText(s);
  Refresh();
  return TRUE;
}

int CGXEditControl::CaretFromPoint(CPoint point) {
  if (!m_bInit || m_sText.IsEmpty())
    return -1;
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr)
    return -1;
  CGXTextMeasurer* pMeasurer =
      m_pGrid->WndGetMeasurer(pStyle->GetInclude(CGXStyle::gxFont) ? &pStyle->GetFont() : nullptr);
  if (pMeasurer == nullptr)
    return -1;
  // The text lies where the cell draws it: the cell's text margins inside its grid lines.
  CRect rect = CGXControl::GetCellRect(m_nRow, m_nCol);
  rect.DeflateRect(2, 1);
  const CString sShown = GetShownText();
  const int nPos = GXGetDrawingAndFormatting()->HitTestText(*pMeasurer, sShown, sShown.GetLength(), rect,
                                                            CGXGridCore::GetCellTextFormat(*pStyle), point.x,
                                                            point.y);
  // The shown text may come from an override of GetShownText; a position past the end of the
  // edited text is treated as a miss.
  return nPos < 0 || nPos > m_sText.GetLength() ? -1 : nPos;
}

// Needs an edit window, which both mouse handlers check before calling. BeginEditing may refuse,
// and then nothing changes.
void CGXEditControl::ActivateAtCaret(int nPos) {
  if (!m_bActive) {
    if (!BeginEditing())
      return;
    SetActive(TRUE);
  }
  if (nPos >= 0)
    SetSel(nPos, nPos);
  else
    SetSel(0, -1);
  // A window shown already has the caret; a hidden one shows with it at the next paint.
  if (!m_pEditWnd->IsVisible())
    Refresh();
}

// A click starts editing in the cell's window as the grid's activation flags allow: on a character
// (1) with the caret before it, anywhere in the cell (2, 4) with the caret there or the text selected.
BOOL CGXEditControl::LButtonUp(UINT nFlags, CPoint point) {
  if (!m_bInit || m_pEditWnd == nullptr)
    return CGXControl::LButtonUp(nFlags, point);
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const WORD nActivate = pParam != nullptr ? pParam->m_nActivateFlags : 0;
  if (CGXControl::GetCellRect(m_nRow, m_nCol).PtInRect(point)) {
    const int nPos = CaretFromPoint(point);
    // With flag 2 or 4 a click beside the text still activates: nPos is then -1 and
    // ActivateAtCaret selects the whole text. With flag 1 alone such a click does nothing here.
    if ((nActivate & (2 | 4)) != 0 || ((nActivate & 1) != 0 && nPos >= 0))
      ActivateAtCaret(nPos);
  }
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXEditControl::LButtonDblClk(UINT nFlags, CPoint point) {
  BOOL bActivated = FALSE;
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (m_bInit && m_pEditWnd != nullptr && pParam != nullptr && (pParam->m_nActivateFlags & 8) != 0 &&
      CGXControl::GetCellRect(m_nRow, m_nCol).PtInRect(point)) {
    ActivateAtCaret(CaretFromPoint(point));
    // Read back rather than assumed, because BeginEditing may have refused.
    bActivated = m_bActive;
  }
  return CGXControl::LButtonDblClk(nFlags, point) || bActivated;
}

void CGXEditControl::NotifyChanged() {
  CGXControl::NotifyChanged();
  if (!GetModify())
    return;
  // A text that changed how far the cell floats has room already: only a cell whose floats stayed
  // as they were grows to its text.
  if (!RefreshFloatArea(TRUE))
    GrowToText();
}

BOOL CGXEditControl::NotifyEditingEnded() {
  const BOOL bEnded = CGXControl::NotifyEditingEnded();
  // Only marks the floated area, without evaluating it, and only when the base class reports that
  // editing has ended.
  if (bEnded)
    RefreshFloatArea(FALSE);
  return bEnded;
}

BOOL CGXEditControl::GrowToText() {
  // m_bGrowing stops a call that comes back here while a size is being set. It is raised only
  // after the early returns, so none of them can leave it on.
  if (!m_bInit || !m_bActive || !m_bAutoSize || m_bGrowing)
    return FALSE;
  const CGXStyle* pCached = LoadStyle();
  if (pCached == nullptr)
    return FALSE;
  // The typed text is measured as it stands, not formatted again as a value would be.
  CGXStyle style(*pCached);
  style.SetValue(m_sText);
  style.SetInclude(CGXStyle::gxFormat, FALSE);
  // A grid's measurer lasts until it is asked for the next one (a repaint after a size change may ask):
  // it is asked for afresh before each measurement.
  const CGXFont* pFont = style.GetInclude(CGXStyle::gxFont) ? &style.GetFont() : nullptr;
  // Only tests that a measurer exists; the pointer is not kept, for the reason given above.
  if (m_pGrid->WndGetMeasurer(pFont) == nullptr)
    return FALSE;
  const BOOL bWrap = style.GetInclude(CGXStyle::gxWrapText) && style.GetWrapText();
  const BOOL bLines = bWrap || m_sText.Find('\n') >= 0 || m_sText.Find('\r') >= 0;
  // A covered cell is measured against its whole covered range, and only the last column or row of
  // that range is resized.
  CGXCellRange span(m_nRow, m_nCol, m_nRow, m_nCol);
  CGXCellRange covered;
  if (m_pGrid->GetCoveredCellsRange(m_nRow, m_nCol, covered) && covered.IsCellInRange(m_nRow, m_nCol))
    span = covered;
  // The span may grow to fill what the grid shows of its part (frozen, or the part that scrolls) but no
  // further: a cell wider or taller than that could not be seen whole any more.
  const CRect area = m_pGrid->GetGridRect();
  // The largest size the span may take in one direction: the visible area less what stands before
  // it, less one pixel. With a width of 500, two frozen columns and columns 0 to 2 taking 120, a
  // span starting at column 5 gets 500 - 120 - 1 = 379. Inside the frozen part, the columns before
  // the span are subtracted instead. An area without size sets a limit of 32767.
  auto limit = [&](BOOL bRows) -> int {
    const int nArea = bRows ? area.Height() : area.Width();
    if (nArea <= 0)
      return 32767;
    const ROWCOL nFirst = bRows ? span.top : span.left;
    const ROWCOL nFrozen = bRows ? m_pGrid->GetFrozenRows() : m_pGrid->GetFrozenCols();
    LONG nHeld = 0;
    if (nFirst > 0) {
      const ROWCOL nBefore = nFirst <= nFrozen ? nFirst - 1 : nFrozen;
      nHeld = bRows ? m_pGrid->SumRowHeights(0, nBefore) : m_pGrid->SumColWidths(0, nBefore);
    }
    return std::max(0, nArea - (int)nHeld - 1);
  };
  m_bGrowing = TRUE;
  BOOL bChanged = FALSE;
  // Width is settled before height, because the lines below are measured at the width the column
  // then has. A wrapping cell grows only in height.
  if (!bWrap) {
    CGXTextMeasurer* pMeasurer = m_pGrid->WndGetMeasurer(pFont);
    // Without a measurer the need is 0, which GXAutoSizeExtent turns into the present size.
    const int nNeed = pMeasurer != nullptr ? CalcSize(*pMeasurer, m_nRow, m_nCol, style, FALSE).cx : 0;
    const int nLast = m_pGrid->GetColWidth(span.right);
    const int nNew = GXAutoSizeExtent(nNeed, (int)m_pGrid->SumColWidths(span.left, span.right), nLast, limit(FALSE));
    if (nNew != nLast && m_pGrid->SetColWidth(span.right, span.right, nNew))
      bChanged = TRUE;
  }
  if (bLines) {
    // Lines of their own are measured as lines, at the width the cell has now.
    style.SetWrapText(TRUE);
    CGXTextMeasurer* pMeasurer = m_pGrid->WndGetMeasurer(pFont);
    const int nNeed = pMeasurer != nullptr ? CalcSize(*pMeasurer, m_nRow, m_nCol, style, TRUE).cy : 0;
    const int nLast = m_pGrid->GetRowHeight(span.bottom);
    const int nNew = GXAutoSizeExtent(nNeed, (int)m_pGrid->SumRowHeights(span.top, span.bottom), nLast, limit(TRUE));
    if (nNew != nLast && m_pGrid->SetRowHeight(span.bottom, span.bottom, nNew))
      bChanged = TRUE;
  }
  m_bGrowing = FALSE;
  return bChanged;
}

void CGXEditControl::OnEditStyleChanged(BOOL bExStyle, DWORD dwOld, DWORD dwNew) {
  if (!m_bInit || !m_bActive)
    return;
  // This style carries just the attribute that changed, so storing it with modeOverride does not
  // write the cell's other attributes. It is recycled whether or not anything was stored.
  CGXStyle* pChange = m_pGrid->CreateStyle();
  pChange->Free();
  BOOL bChange = FALSE;
  if (!bExStyle) {
    const DWORD kAlign = GXEditCenter | GXEditRight;
    if (!(dwOld & GXEditRight) && (dwNew & GXEditRight)) {
      pChange->SetHAlign(2);
      bChange = TRUE;
    } else if ((dwOld & kAlign) != 0 && (dwNew & kAlign) == 0) {
      pChange->SetHAlign(0);
      bChange = TRUE;
    }
  } else if ((dwOld & GXEditRtlReading) != (dwNew & GXEditRtlReading)) {
    pChange->SetCustomAttr(GX_IDS_UA_RTLREADING, (dwNew & GXEditRtlReading) != 0 ? "1" : "0");
    bChange = TRUE;
  }
  if (bChange)
    StoreStyle(m_nRow, m_nCol, pChange, CGXStyle::modeOverride, 0, LoadStyle());
  m_pGrid->RecycleStyle(pChange);
}

void CGXEditControl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                          const CGXStyle& style) {
  if (!m_bActive || !IsInit(nRow, nCol)) {
    CGXStatic::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  // The style cached for the bound cell takes precedence over the one passed in, so drawing agrees
  // with the style used for editing.
  const CGXStyle& shown = CachedStyle() != nullptr ? *CachedStyle() : style;
  if (m_pEditWnd != nullptr && !m_pGrid->IsPrinting()) {
    // The window shows the text, the caret and the selection; nothing is drawn while a composition
    // runs in it.
    if (s_bImeComposing)
      return;
    DrawBackground(surface, rect, shown, TRUE);
    m_pEditWnd->Show(GetCellRect(nRow, nCol, &rect, &shown), shown, GetEditStyle(shown));
    m_pEditWnd->Update();
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  DrawStaticText(surface, rect, m_sText, shown);
  // The caret and the selection of a one-line, left-aligned text: the engine's text starts two pixels in.
  const GXTEXTMETRICS tm = surface.GetTextMetrics();
  const int x0 = rect.left + 2;
  const int a = std::min(m_nSelStart, m_nSelEnd), b = std::max(m_nSelStart, m_nSelEnd);
  // Offset 0 is taken as the left edge without measuring.
  const int xa = x0 + (a > 0 ? surface.GetTextExtent(m_sText, a).cx : 0);
  const int xb = x0 + (b > 0 ? surface.GetTextExtent(m_sText, b).cx : 0);
  const int y0 = rect.top + 1, y1 = std::min((int)rect.bottom, y0 + std::max(tm.nHeight, 1));
  // A selection is inverted as a block cut off at the cell's right edge. An empty one becomes a
  // caret one pixel wide, left out when it would fall beyond that edge.
  if (xb > xa)
    surface.InvertRect(CRect(xa, y0, std::min(xb, (int)rect.right), y1));
  else if (xa < rect.right)
    surface.InvertRect(CRect(xa, y0, xa + 1, y1));
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXEditControl::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                              BOOL bSetCell) {
  if (!m_bActive || !IsInit(nRow, nCol) || pszFind == nullptr)
    return CGXControl::FindText(pszFind, bMatchCase, nRow, nCol, bCurrentPos, bSetCell);
  // With the hit under the selection included the search starts at the selection; otherwise one
  // character on, so that Find Next moves past a hit it selected and Replace finds that hit again.
  const int nStart = std::min(m_nSelStart, m_nSelEnd);
  // In "abab" with the first "ab" selected, Find Next starts at 1 and hits 2; with bCurrentPos it
  // starts at 0 and hits the selected one again. A bare caret has no selected hit to pass, so the
  // search starts right at it.
  const int nAt = FindFrom(m_sText, bCurrentPos || m_nSelStart == m_nSelEnd ? nStart : nStart + 1, pszFind, bMatchCase);
  if (nAt < 0)
    return FALSE;
  if (bSetCell)
    SetSel(nAt, nAt + (int)std::strlen(pszFind));
  return TRUE;
}

BOOL CGXEditControl::ReplaceSel(LPCTSTR pszText) {
  if (!m_bActive)
    return CGXControl::ReplaceSel(pszText);
  if (IsReadOnly())
    return FALSE;
  // Going through InsertText keeps the maximum length in force; a null text deletes the selection.
  InsertText(pszText != nullptr ? pszText : "");
  return TRUE;
}

BOOL CGXEditControl::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  // An inactive, differently bound or read-only cell is left to the base class; only the text
  // being edited is changed here, and it reaches the cell when stored.
  if (!m_bActive || !IsInit(nRow, nCol) || IsReadOnly())
    return CGXControl::ReplaceAll(pszFind, pszReplace, bMatchCase, nRow, nCol);
  CString s = m_sText;
  if (GXReplaceAllText(s, 0, pszFind, pszReplace, bMatchCase) == 0)
    return FALSE;
  m_sText = s;
  SetSel(s.GetLength(), s.GetLength());
  SetModify(TRUE);
  NotifyChanged();
  return TRUE;
}

// FALSE does not mean an empty result: with nothing selected, s receives the whole text and FALSE
// tells the caller so.
BOOL CGXEditControl::GetSelectedText(CString& s) {
  if (!m_bActive)
    return CGXControl::GetSelectedText(s);
  const int a = std::min(m_nSelStart, m_nSelEnd), b = std::max(m_nSelStart, m_nSelEnd);
  if (a == b) {
    s = m_sText;
    return FALSE;
  }
  s = m_sText.Mid(a, b - a);
  return TRUE;
}
