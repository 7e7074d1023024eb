// The currency cell.
#include "GXCurrencyEdit.h"

#include "GXGridParam.h"
#include "GXGridState.h"

#include <algorithm>

// Runs the editing of a formatted amount in a grid cell. m_edit holds the amount of the bound
// cell, while m_captive formats and parses under the styles passed in, so such work leaves an edit
// in progress alone. A stored value is plain text with "." as its separator; it is turned into the
// format's text on the way in and back by GXCurrencyValueText on the way out. Keys, clicks,
// clipboard and calculator change m_edit first, then Sync copies its state to the cell and Redraw
// paints it. Init has to bind a cell before most of this acts.
const GXCONTROLCLASS CGXCurrencyEdit::classCGXCurrencyEdit = {"CGXCurrencyEdit",
                                                              &CGXEditControl::classCGXEditControl};

namespace {

enum : UINT {
  kVkBack = 0x08,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kCtrlC = 3,
  kCtrlV = 0x16,
  kCtrlX = 0x18,
  kCtrlZ = 0x1A
};
// An edit window's notification that its text changed.
const UINT kEnChange = 0x0300;

// Both hooks stay null until their setters are called. Without the first, Init makes no window;
// without the second, RButtonUp leaves the click to the base class.
GX_CREATECURRENCYWND_PROC g_pfnCreateCurrencyWnd = nullptr;
GX_TRACKCONTEXTMENU_PROC g_pfnTrackContextMenu = nullptr;

// A value text's run-time "." as the format's decimal separator, so the format reads it.
CString WithFormatSeparator(const CString& sValue, const CGXBCurrencyFormat& f) {
  CString s = sValue;
  const int n = s.Find('.');
  // Only the first "." is replaced: "1234.5" becomes "1234,5" under a comma format. A format
  // without a decimal separator leaves the text as it is.
  if (n >= 0 && f.m_cDecimalSep != '\0')
    s.SetAt(n, f.m_cDecimalSep);
  return s;
}

}  // namespace

void GXSetCreateCurrencyWndProc(GX_CREATECURRENCYWND_PROC pfn) { g_pfnCreateCurrencyWnd = pfn; }

void GXSetTrackContextMenuProc(GX_TRACKCONTEXTMENU_PROC pfn) { g_pfnTrackContextMenu = pfn; }

CGXCurrencyEdit::CGXCurrencyEdit(CGXGridCore* pGrid, UINT nID)
    : CGXPopupButtonEdit(pGrid, nID), m_pButton(new CGXComboBoxButton(this)), m_edit(this) {
  AddChild(m_pButton);
}

// The calculator button stands at the right of the current cell when the style shows it; a cell
// with its own window has the button in the window's frame instead.
void CGXCurrencyEdit::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  const CGXStyle* pStyle = IsInit(nRow, nCol) ? CachedStyle() : nullptr;
  // The button is 15 units wide at most and stops one short of the right edge: a cell from 0 to 80
  // gives 64 to 79. In a cell from 0 to 10 the left side is held at 1 instead of -6. The empty
  // rectangle below takes the button away.
  if (pStyle != nullptr && HasCalculatorButton(*pStyle) && m_pEditWnd == nullptr)
    m_pButton->SetRect(CRect(std::max(rect.left + 1, rect.right - 16), rect.top, rect.right - 1, rect.bottom - 1));
  else
    m_pButton->SetRect(CRect());
}

void CGXCurrencyEdit::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                           const CGXStyle& style) {
  CGXPopupButtonEdit::Draw(surface, rect, nRow, nCol, style);
  // This comes after the base drawing, which has just painted over the part of the window lying in
  // the frozen area. The cast relies on m_pEditWnd holding the CGXCurrencyWindow that Init puts
  // there.
  if (m_pEditWnd != nullptr && m_bActive && IsInit(nRow, nCol) && !m_pGrid->IsPrinting() &&
      (m_pGrid->IsFrozenRow(nRow) || m_pGrid->IsFrozenCol(nCol)))
    static_cast<CGXCurrencyWindow*>(m_pEditWnd)->PaintFrozenPart(surface, rect);
}

BOOL CGXCurrencyEdit::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                               BOOL bSetCell) {
  if (pszFind == nullptr || *pszFind == 0)
    return FALSE;
  CString sFind = pszFind;
  if (!bMatchCase)
    sFind.MakeUpper();
  if (m_bActive && IsInit(nRow, nCol)) {
    // The amount is searched as typed: a symbol in front of the digits sought is not part of them.
    CString sSymbol = m_edit.GetFormat().m_strSymbol;
    if (!bMatchCase)
      sSymbol.MakeUpper();
    if (!sSymbol.IsEmpty() && sFind.Left(sSymbol.GetLength()) == sSymbol)
      sFind = sFind.Mid(sSymbol.GetLength());
    // A search for the symbol alone ends up empty here and finds nothing in the cell being edited.
    if (sFind.IsEmpty())
      return FALSE;
    CString sText = m_edit.GetText();
    if (!bMatchCase)
      sText.MakeUpper();
    int a, b;
    m_edit.GetOrderedSel(a, b);
    // Starting one past the selection's start lets a repeated search move on. In "11.10" with the
    // first "1" selected, a search for "1" finds index 0 again with bCurrentPos and index 1
    // without it. With no selection the search starts at 0, wherever the caret is.
    const int nAt = sText.Find(sFind, !m_edit.HasSelection() ? 0 : bCurrentPos ? a : a + 1);
    if (nAt < 0)
      return FALSE;
    if (bSetCell) {
      m_edit.SetSel(nAt, nAt + sFind.GetLength());
      Sync(FALSE);
      Redraw();
    }
    return TRUE;
  }
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  CString sShown;
  // This call also loads the style's format into m_captive, and the fill character test below
  // reads it from there, so the two cannot change places.
  if (!GetControlText(sShown, nRow, nCol, nullptr, style))
    return FALSE;
  // The fill character only pads the amount: it is no part of what the cell holds.
  if (sFind.GetLength() == 1 && sFind[0] == m_captive.GetFormat().m_cFillChar)
    return FALSE;
  if (!bMatchCase)
    sShown.MakeUpper();
  const int nAt = sShown.Find(sFind);
  if (nAt < 0)
    return FALSE;
  // nAt was found in text formatted by m_captive but is applied to m_edit, so it fits only while
  // both format alike. The match is reported as found even when the grid refuses the move or the
  // editing.
  if (bSetCell) {
    m_pGrid->ScrollCellInView(nRow, nCol, GX_UPDATENOW);
    if (m_pGrid->ChangeCurrentCell(nRow, nCol) && IsInit(nRow, nCol) && BeginEditing()) {
      SetActive(TRUE);
      m_edit.SetSel(nAt, nAt + sFind.GetLength());
      Sync(FALSE);
      Redraw();
    }
  }
  return TRUE;
}

// The window goes first: it draws from the editor, which goes with this object.
CGXCurrencyEdit::~CGXCurrencyEdit() {
  // Closing the calculator still calls into m_pEditWnd, so it has to come before the delete.
  CloseCalculator();
  delete m_pEditWnd;
  m_pEditWnd = nullptr;
}

void CGXCurrencyEdit::ApplyFormatFromStyle(CGXBCurrencyEdit& target, const CGXStyle& style) {
  CGXBCurrencyFormat f(TRUE);
  // The two switches come from m_edit whichever editor is the target, so m_captive formats other
  // cells the way the live editor formats its own.
  f.m_bRollDigits = m_edit.m_bRollMode;
  f.m_bFillBeforeGrouping = m_edit.m_bGroupFill;
  GXApplyCurrencyStyle(style, f);
  target.SetFormat(f);
}

BOOL CGXCurrencyEdit::AltDownOpensPopup() {
  // LoadStyle is tested first, since CachedStyle is dereferenced without a check of its own.
  return LoadStyle() != nullptr && HasCalculatorButton(*CachedStyle());
}

BOOL CGXCurrencyEdit::HasCalculatorButton(const CGXStyle& style) {
  const CString s = UserAttributeText(style, GX_IDS_UA_CURRENCY_ATTRIBUTES);
  // Any fourth character other than "0" shows the button: "0001" does, while "1110" and the three
  // characters "111" do not.
  return s.GetLength() >= 4 && s[3] != '0';
}

// Copies the editor's text and ordered selection into the cell's own fields. Code that changes
// m_edit has to call this afterwards, or those fields go stale. The cell is marked modified and
// its window updated before the change is announced, so whoever is notified finds both in their
// new state. FALSE leaves an earlier modified mark standing.
void CGXCurrencyEdit::Sync(BOOL bChanged) {
  m_sText = m_edit.GetText();
  int a, b;
  m_edit.GetOrderedSel(a, b);
  m_nSelStart = a;
  m_nSelEnd = b;
  if (bChanged)
    SetModify(TRUE);
  if (m_pEditWnd != nullptr && m_bActive && m_pEditWnd->IsVisible())
    m_pEditWnd->Update();
  // A window tells the grid through its parent, which hands it back (HandleCommand): once either way.
  if (bChanged) {
    if (m_pEditWnd != nullptr && m_bActive)
      static_cast<CGXCurrencyWindow*>(m_pEditWnd)->NotifyTextChanged();
    else
      NotifyChanged();
  }
}

// The window shown over the cell being edited has drawn the change (Sync); the grid's paint would hide
// it and show it again, taking its focus away and back.
void CGXCurrencyEdit::Redraw() {
  if (m_pEditWnd == nullptr || !m_bActive || !m_pEditWnd->IsVisible())
    Refresh();
}

BOOL CGXCurrencyEdit::HandleCommand(UINT_PTR wParam, LONG_PTR lParam) {
  // The notification code is the high word of wParam: 0x03000005 shifted right by 16 gives 0x0300.
  // Comparing the handle keeps notifications of other windows from counting as a change of this
  // amount.
  if (m_bActive && m_pEditWnd != nullptr && reinterpret_cast<void*>(lParam) == m_pEditWnd->GetHandle() &&
      ((wParam >> 16) & 0xFFFF) == kEnChange)
    NotifyChanged();
  return CGXPopupButtonEdit::HandleCommand(wParam, lParam);
}

BOOL CGXCurrencyEdit::SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != kVkUp || m_bActive || m_pEditWnd == nullptr)
    return CGXPopupButtonEdit::SysKeyDown(nChar, nRepCnt, nFlags);
  if (!m_bInit || !BeginEditing())
    return FALSE;
  // Shown again, the window takes the focus from the grid.
  SetActive(TRUE);
  Refresh();
  return TRUE;
}

void CGXCurrencyEdit::Init(ROWCOL nRow, ROWCOL nCol) {
  // A calculator left open from the previous cell would write its result into the newly bound one.
  CloseCalculator();
  // The window is there before the binding lays out the cell's children.
  if (m_pEditWnd == nullptr && g_pfnCreateCurrencyWnd != nullptr)
    m_pEditWnd = g_pfnCreateCurrencyWnd(this);
  CGXControl::Init(nRow, nCol);
  const BOOL bActive = m_bActive;
  // The format has to be in place before SetValue, which picks the decimal separator from it and
  // has m_edit lay out the text under it.
  if (const CGXStyle* pStyle = LoadStyle())
    ApplyFormatFromStyle(m_edit, *pStyle);
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  // SetValue leaves the whole amount selected; a freshly bound cell starts with the caret in front
  // and nothing selected.
  m_edit.SetSel(0, 0);
  Sync(FALSE);
  m_bActive = bActive;
  // Loading a value is not a change by the user, so the mark is cleared last.
  SetModify(FALSE);
}

BOOL CGXCurrencyEdit::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                                 const CGXStyle* pCellStyle) {
  // Read before the base call, because binding the cell again through Init clears the mark.
  const BOOL bModified = GetModify();
  if (!CGXControl::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle))
    return FALSE;
  if (pStyle == nullptr || (nMode != CGXStyle::modeOverride && nMode != CGXStyle::modeCopy) || !IsInit(nRow, nCol) ||
      !m_pGrid->IsCurrentCell(nRow, nCol))
    return TRUE;
  if (pStyle->GetInclude(CGXStyle::gxValue) && !bModified)
    return TRUE;  // the base has shown the new value
  // One currency attribute in the stored style is enough: the format is rebuilt once from the full
  // style and the loop ends. The loop relies on the attribute ids running without a break from the
  // first to the last.
  for (WORD nId = GX_IDS_UA_CURRENCY_ATTRIBUTES; nId <= GX_IDS_UA_CURRENCY_FRACTIONDIGITS; ++nId) {
    if (!pStyle->HasUserAttribute(nId))
      continue;
    if (const CGXStyle* pCached = LoadStyle()) {
      CString sValue;
      // The amount is taken out as plain decimal text under the old format and put back under the
      // new one. Keeping the displayed text instead would have the new separators applied to text
      // written with the old ones. SetValue does not touch the modified mark, so an edit in
      // progress stays marked.
      GetValue(sValue);
      ApplyFormatFromStyle(m_edit, *pCached);
      SetValue(sValue);
      Refresh();
    }
    break;
  }
  return TRUE;
}

void CGXCurrencyEdit::SetValue(LPCTSTR pszValue) {
  // Null counts as empty text. The value is expected with "." as its separator, not in the cell's
  // display form.
  m_edit.SetText(WithFormatSeparator(pszValue != nullptr ? pszValue : "", m_edit.GetFormat()));
  m_edit.SetSel(0, -1);
  Sync(FALSE);
}

BOOL CGXCurrencyEdit::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  const CGXBCurrencyFormat& f = m_edit.GetFormat();
  // The amount is handled without its sign, which is passed on separately to the value text. Only
  // when digits do not roll is it first put through GXCurrencyReduceDigits with the format's
  // integer digits.
  const double d = f.m_bRollDigits ? m_edit.GetAbsValue()
                                   : GXCurrencyReduceDigits(m_edit.GetAbsValue(), f.m_nIntegerDigits);
  s = GXCurrencyValueText(d, m_edit.IsNegative(), f.m_nFractionDigits);
  return TRUE;
}

BOOL CGXCurrencyEdit::FormatForStyle(const CString& sValue, const CGXStyle& style, CString& sOut) {
  // The style's format stays in m_captive after the call, and FindText and GetControlText read it
  // from there. The next call with another style replaces it.
  ApplyFormatFromStyle(m_captive, style);
  if (!m_captive.SetText(WithFormatSeparator(sValue, m_captive.GetFormat())))
    return FALSE;
  sOut = m_captive.GetText();
  return TRUE;
}

BOOL CGXCurrencyEdit::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  if (pszValue != nullptr) {
    CString sShown;
    // With a value given, formatting serves only as a test that it parses. The answer is the value
    // itself with the format's separator, so "1234.5" comes back as "1234,5" under a comma format,
    // without symbol or grouping.
    if (!FormatForStyle(pszValue, style, sShown))
      return FALSE;
    s = WithFormatSeparator(pszValue, m_captive.GetFormat());
    return TRUE;
  }
  s.Empty();
  if (!style.GetInclude(CGXStyle::gxValue) || style.GetValue().IsEmpty())
    return FALSE;
  return FormatForStyle(style.GetValue(), style, s) && !s.IsEmpty();
}

BOOL CGXCurrencyEdit::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  // An empty text is a valid empty value, not zero.
  if (s.IsEmpty())
    return TRUE;
  ApplyFormatFromStyle(m_captive, *pStyle);
  const CGXBCurrencyFormat& f = m_captive.GetFormat();
  double d = 0.0;
  BOOL bNegative = FALSE;
  // The text is already in the cell's own notation, so it is parsed without WithFormatSeparator.
  // On failure s keeps what the caller passed in.
  if (!f.ParseValue(s, d, bNegative))
    return FALSE;
  s = GXCurrencyValueText(d, bNegative, f.m_nFractionDigits);
  return TRUE;
}

BOOL CGXCurrencyEdit::GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) {
  (void)nRow, (void)nCol;
  sKey = style.GetValue();
  if (sKey.IsEmpty())
    return TRUE;
  ApplyFormatFromStyle(m_captive, style);
  const CGXBCurrencyFormat& f = m_captive.GetFormat();
  double d = 0.0;
  BOOL bNegative = FALSE;
  // A stored value that does not parse keeps its raw text as the key, and the call still succeeds.
  if (f.ParseValue(WithFormatSeparator(sKey, f), d, bNegative))
    sKey = GXCurrencyValueText(d, bNegative, f.m_nFractionDigits);
  return TRUE;
}

BOOL CGXCurrencyEdit::GetCurrentText(CString& s) {
  if (m_bActive) {
    s = m_edit.GetText();
    return TRUE;
  }
  // A bound cell that is not being edited answers from its style's value and not from m_edit.
  if (m_bInit && LoadStyle() != nullptr)
    return GetControlText(s, m_nRow, m_nCol, nullptr, *CachedStyle());
  s.Empty();
  return FALSE;
}

BOOL CGXCurrencyEdit::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  // A refused text leaves the amount as it was, but the cell stays active.
  if (!ValidateText(s) || !m_edit.SetText(s))
    return FALSE;
  Sync(TRUE);
  return TRUE;
}

BOOL CGXCurrencyEdit::OnCancelEditing() {
  CloseCalculator();
  const BOOL bHad = CGXEditControl::OnCancelEditing();
  Sync(FALSE);
  return bHad;
}

BOOL CGXCurrencyEdit::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_pCalc != nullptr)
    return CalculatorKeyDown(nChar);
  const BOOL bCtl = m_pGrid->WndIsKeyDown(kVkControl), bShift = m_pGrid->WndIsKeyDown(kVkShift);
  // Keys held with Ctrl are left to the caller; copy, paste, cut and undo arrive in Char as
  // control codes instead.
  if (bCtl)
    return FALSE;
  // The editor keeps its own read-only flag, so it is refreshed from the cell before each key is
  // handled.
  m_edit.m_bReadOnly = IsReadOnly();
  if (nChar == kVkSpace) {
    // The sign flips in the cell, active or not; the cell counts as changed.
    if (!m_bInit || IsReadOnly())
      return FALSE;
    if (!m_bActive) {
      // BeginEditing can refuse, so it is asked before the cell is made active.
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
    }
    m_edit.SetValue(-m_edit.GetValue());
    Sync(TRUE);
    Redraw();
    return TRUE;
  }
  if (!m_bActive) {
    if (nChar == kVkHome || nChar == kVkEnd) {
      if (!m_bInit || !BeginEditing())
        return FALSE;
      SetActive(TRUE);
      m_edit.SetCaretIndex(nChar == kVkEnd ? m_edit.GetText().GetLength() : 0, FALSE);
      Sync(FALSE);
      Redraw();
      return TRUE;
    }
    return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
  }
  const int nLength = m_edit.GetText().GetLength();
  switch (nChar) {
    case kVkLeft:
      // At the first position the key is not used up, so the caller can act on it; Right does the
      // same at the end of the text.
      if (m_edit.GetCaret() <= 0)
        return FALSE;
      m_edit.SetCaretIndex(m_edit.GetCaret() - 1, bShift);
      break;
    case kVkRight:
      if (m_edit.GetCaret() >= nLength)
        return FALSE;
      m_edit.SetCaretIndex(m_edit.GetCaret() + 1, bShift);
      break;
    case kVkHome:
      m_edit.SetCaretIndex(0, bShift);
      break;
    case kVkEnd:
      m_edit.SetCaretIndex(nLength, bShift);
      break;
    case kVkInsert:
      // The key counts as handled even when nothing could be pasted; Shift+Delete does likewise
      // with Cut.
      if (bShift)
        return Paste(), TRUE;
      m_edit.ToggleOverwrite();
      return TRUE;
    case kVkDelete:
      if (bShift)
        return Cut(), TRUE;
      // The cell is marked modified only if something was deleted. The Sync(FALSE) after the
      // switch copies the state once more and does not take the mark back.
      Sync(m_edit.DeleteChar());
      break;
    default:
      // Up, Down, Tab, Return, Escape, the page keys and the function keys go to the grid.
      return FALSE;
  }
  Sync(FALSE);
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_pCalc != nullptr) {
    const int nKey = m_pCalc->KeyOfChar((char)nChar);
    if (nKey >= 0)
      OnCalculatorKey(nKey);
    // Characters the calculator does not know are swallowed too, so none reaches the amount while
    // it is open.
    return TRUE;
  }
  m_edit.m_bReadOnly = IsReadOnly();
  if (m_bActive) {
    switch (nChar) {
      case kVkBack:
        Sync(m_edit.Backspace());
        Redraw();
        return TRUE;
      case kCtrlC:
        return Copy(), TRUE;
      case kCtrlV:
        return Paste(), TRUE;
      case kCtrlX:
        return Cut(), TRUE;
      case kCtrlZ:
        Sync(m_edit.Undo());
        Redraw();
        return TRUE;
      default:
        break;
    }
  }
  if (nChar == kVkSpace)
    return m_bInit;  // the key itself flipped the sign
  // Control codes not handled above, and those arriving while the cell is not being edited, are
  // refused here.
  if (nChar < 32 || nChar == 127)
    return FALSE;
  const char c = (char)nChar;
  return CharString(CString(&c, 1), nRepCnt, nFlags);
}

BOOL CGXCurrencyEdit::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bInit || IsReadOnly() || s.IsEmpty())
    return FALSE;
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    // A fresh edit starts with the whole amount selected, so a digit replaces it.
    SetActive(TRUE);
    m_edit.SetSel(0, -1);
  }
  m_edit.m_bReadOnly = FALSE;
  const CString sBefore = m_edit.GetText();
  const BOOL bNegative = m_edit.IsNegative();
  for (int i = 0; i < s.GetLength(); ++i)
    m_edit.TypeChar(s[i]);
  // Text and sign are compared with their state before typing, so characters the editor turns down
  // do not mark the cell modified.
  Sync(m_edit.GetText() != sBefore || m_edit.IsNegative() != bNegative);
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::ReplaceSel(LPCTSTR pszText) {
  if (!m_bActive)
    return CGXEditControl::ReplaceSel(pszText);
  if (IsReadOnly())
    return FALSE;
  int a, b;
  m_edit.GetOrderedSel(a, b);
  const CString& sText = m_edit.GetText();
  // The new text is spliced together and handed over whole: "1234" with 1 to 3 selected and "9"
  // put in gives "194". Null deletes the selection. If the editor refuses the result, neither Sync
  // nor Redraw runs.
  if (!m_edit.SetText(sText.Left(a) + (pszText != nullptr ? pszText : "") + sText.Mid(b)))
    return FALSE;
  m_edit.SetSel(-1, 0);
  Sync(TRUE);
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::Paste() {
  CString s;
  if (!m_bInit || !m_bActive || IsReadOnly() || !GXGetClipboardText(m_pGrid, s))
    return FALSE;
  // The flag may be left over from an earlier key; the cell was just found writable, so it is
  // cleared before the editor is asked to change.
  m_edit.m_bReadOnly = FALSE;
  Sync(m_edit.Paste(s));
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::GetSelectedText(CString& s) {
  if (!m_bActive)
    return CGXControl::GetSelectedText(s);
  if (!m_edit.HasSelection()) {
    s = m_edit.GetText();
    return FALSE;
  }
  int a, b;
  m_edit.GetOrderedSel(a, b);
  s = m_edit.GetText().Mid(a, b - a);
  return TRUE;
}

BOOL CGXCurrencyEdit::Copy() {
  // A selection is required only while editing; otherwise the base class decides what is copied.
  if (m_bActive && !m_edit.HasSelection())
    return FALSE;
  return CGXPopupButtonEdit::Copy();
}

BOOL CGXCurrencyEdit::Cut() {
  // Copy comes last in the test, so nothing is deleted unless the text was copied first.
  if (!m_bActive || IsReadOnly() || !m_edit.HasSelection() || !Copy())
    return FALSE;
  m_edit.m_bReadOnly = FALSE;
  Sync(m_edit.DeleteChar());
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  if (style.GetReadOnly())
    return FALSE;
  CString sText;
  int nFrom = 0;
  if (m_bActive && IsInit(nRow, nCol)) {
    sText = m_edit.GetText();
    int b;
    m_edit.GetOrderedSel(nFrom, b);
    // While editing, replacing starts at the selection's start and runs to the end; without a
    // selection it covers the whole text.
    if (!m_edit.HasSelection())
      nFrom = 0;
  } else if (!GetControlText(sText, nRow, nCol, nullptr, style) || sText.IsEmpty()) {
    // A cell with no amount to show is searched as "0", so replacing "0" with "5" there stores 5.
    sText = "0";
  }
  // The result grows as it needs: many short matches replaced by a long text make a long amount.
  if (GXReplaceAllText(sText, nFrom, pszFind, pszReplace, bMatchCase) == 0)
    return FALSE;
  ApplyFormatFromStyle(m_captive, style);
  const CGXBCurrencyFormat& f = m_captive.GetFormat();
  double d = 0.0;
  BOOL bNegative = FALSE;
  // The text after all replacements has to parse as an amount, or nothing is stored.
  if (!f.ParseValue(sText, d, bNegative))
    return FALSE;
  const CString sValue = GXCurrencyValueText(d, bNegative, f.m_nFractionDigits);
  if (!m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sValue, 1))
    return FALSE;
  // The grid already holds the new value, so the editor takes it over and the cell no longer
  // counts as modified.
  if (m_bInit && IsInit(nRow, nCol)) {
    SetValue(sValue);
    SetModify(FALSE);
  }
  return TRUE;
}

int CGXCurrencyEdit::CaretFromCellPoint(CPoint point) {
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr || (!GetModify() && pStyle->GetValue().IsEmpty()))
    return -1;
  return CaretFromPoint(point);
}

void CGXCurrencyEdit::ActivateAtCaret(int nPos) {
  if (!m_bActive) {
    if (!BeginEditing())
      return;
    SetActive(TRUE);
  }
  if (nPos >= 0)
    m_edit.SetSel(nPos, nPos);
  else
    m_edit.SetSel(0, -1);
  Sync(FALSE);
  Redraw();
}

BOOL CGXCurrencyEdit::LButtonUp(UINT nFlags, CPoint point) {
  if (!m_bInit || m_pEditWnd == nullptr)
    return CGXPopupButtonEdit::LButtonUp(nFlags, point);
  const CGXGridParam* pParam = m_pGrid->GetParam();
  // Without grid parameters no flag is set, and a click starts no editing.
  const WORD nActivate = pParam != nullptr ? pParam->m_nActivateFlags : 0;
  if (CGXControl::GetCellRect(m_nRow, m_nCol).PtInRect(point)) {
    const int nPos = CaretFromCellPoint(point);
    // Flag 2 or 4 starts editing on a click anywhere in the cell, flag 1 only when a character was
    // hit. With flag 1 alone, a click beside the amount gives nPos -1 and nothing starts.
    if ((nActivate & (2 | 4)) != 0 || ((nActivate & 1) != 0 && nPos >= 0))
      ActivateAtCaret(nPos);
  }
  // Names CGXControl directly and so passes over the handlers of the classes in between, unlike
  // the branch for a cell without a window.
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXCurrencyEdit::LButtonDblClk(UINT nFlags, CPoint point) {
  BOOL bActivated = FALSE;
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (m_bInit && m_pEditWnd != nullptr && !m_bActive && pParam != nullptr && (pParam->m_nActivateFlags & 8) != 0 &&
      CGXControl::GetCellRect(m_nRow, m_nCol).PtInRect(point)) {
    ActivateAtCaret(CaretFromCellPoint(point));
    // Editing may have been refused, so the result is read from m_bActive and not assumed.
    bActivated = m_bActive;
  }
  return CGXControl::LButtonDblClk(nFlags, point) || bActivated;
}

// --- the calculator --------------------------------------------------------------------------------

// While the window's pop-up takes the focus, the grid's shared drop-down flag keeps the grid from
// ending the editing for the focus it loses.
BOOL CGXCurrencyEdit::ShowCalculator() {
  if (IsCalculatorOpen() || !m_bInit)
    return FALSE;
  if (m_pEditWnd != nullptr) {
    GX_GRID_STATE* pState = GXGetAppState();
    const BOOL bWasPopup = pState->m_bControlPopup;
    pState->m_bControlPopup = TRUE;
    const BOOL bOpened = static_cast<CGXCurrencyWindow*>(m_pEditWnd)->OpenCalculator(m_edit.GetValue());
    // The earlier state is put back instead of FALSE, so a pop-up that had already set the flag
    // keeps it.
    pState->m_bControlPopup = bWasPopup;
    return bOpened;
  }
  m_pCalc = std::make_unique<CGXBPopupCalculator>();
  m_pCalc->SetValue(m_edit.GetValue());
  return TRUE;
}

BOOL CGXCurrencyEdit::IsCalculatorOpen() const {
  return m_pCalc != nullptr ||
         (m_pEditWnd != nullptr && static_cast<const CGXCurrencyWindow*>(m_pEditWnd)->IsCalculatorOpen());
}

void CGXCurrencyEdit::CloseCalculator() {
  m_pCalc.reset();
  if (m_pEditWnd != nullptr)
    static_cast<CGXCurrencyWindow*>(m_pEditWnd)->CloseCalculator();
}

void CGXCurrencyEdit::OnCalculatorKey(int nId) {
  if (m_pCalc == nullptr)
    return;
  m_pCalc->ExecuteKey(nId);
  if (nId == GX_CALC_ENTER) {
    // Enter closes the calculator with its result; the window goes with it.
    const BOOL bError = m_pCalc->IsError();
    // Error state and display are read before CloseCalculator destroys m_pCalc. After an error the
    // calculator still closes, but the amount stays as it was.
    const CString sDisplay = m_pCalc->DisplayText();
    CloseCalculator();
    if (!bError)
      OnCalculatorResult(sDisplay);
  }
}

BOOL CGXCurrencyEdit::CalculatorKeyDown(UINT nChar) {
  if (nChar == kVkEscape) {
    CloseCalculator();
    return TRUE;
  }
  // Return is mapped here to the Enter key; keys with no calculator meaning are swallowed by the
  // TRUE below.
  const int nKey = nChar == kVkReturn ? GX_CALC_ENTER : CGXBCalculator::KeyOfVirtualKey(nChar);
  if (nKey >= 0)
    OnCalculatorKey(nKey);
  return TRUE;
}

void CGXCurrencyEdit::OnCalculatorResult(const CString& sDisplay) {
  if (!m_bInit || IsReadOnly())
    return;
  // The calculator writes the locale's separator; the amount is read with the cell's.
  CGXBCalculator separator;
  CString s = sDisplay;
  // A calculator is built just to ask for its separator, because the result may come from the
  // window's pop-up, when m_pCalc is null. A display of "12.5" becomes "12,5" for a cell with a
  // comma.
  const char cCalc = separator.GetDecimalSeparator()[0], cCell = m_edit.GetFormat().m_cDecimalSep;
  const int n = s.Find(cCalc);
  if (n >= 0 && cCell != '\0')
    s.SetAt(n, cCell);
  double d = 0.0;
  BOOL bNegative = FALSE;
  if (!m_edit.GetFormat().ParseValue(s, d, bNegative))
    return;
  if (!m_bActive)
    SetActive(TRUE);
  // ParseValue gives the sign separately, so it is joined to the amount again. Selecting
  // everything afterwards lets the next typed digit replace the result.
  m_edit.SetValue(bNegative ? -d : d);
  m_edit.SetSel(0, -1);
  Sync(TRUE);
  Redraw();
}

// --- the context menu ------------------------------------------------------------------------------

std::vector<GXCONTEXTMENUITEM> CGXCurrencyEdit::CreateContextMenu() {
  const BOOL bReadOnly = IsReadOnly();
  const BOOL bEmpty = m_edit.GetText().IsEmpty();
  const BOOL bNoSelection = bEmpty || !m_edit.HasSelection();
  // A clipboard text that is not an amount of the cell's format cannot be pasted.
  CString sClip;
  double d = 0.0;
  BOOL bNegative = FALSE;
  // The order matters: sClip is filled before it is parsed, and for a read-only cell the clipboard
  // is not read at all.
  const BOOL bCanPaste =
      !bReadOnly && GXGetClipboardText(m_pGrid, sClip) && m_edit.GetFormat().ParseValue(sClip, d, bNegative);
  // The last field of each line says grayed, so the conditions name when a command cannot act.
  return {{GX_ID_EDIT_UNDO, "&Undo\tCtrl+Z", !m_edit.CanUndo() || bReadOnly},
          {0, "", FALSE},
          {GX_ID_EDIT_CUT, "Cu&t\tCtrl+X", bNoSelection || bReadOnly},
          {GX_ID_EDIT_COPY, "&Copy\tCtrl+C", bNoSelection},
          {GX_ID_EDIT_PASTE, "&Paste\tCtrl+V", !bCanPaste},
          {GX_ID_EDIT_CLEAR, "&Delete\tDelete", bNoSelection || bReadOnly},
          {0, "", FALSE},
          {GX_ID_EDIT_SELECT_ALL, "Select &All", bEmpty}};
}

BOOL CGXCurrencyEdit::OnContextCommand(UINT nID) {
  if (!m_bActive)
    return FALSE;
  m_edit.m_bReadOnly = IsReadOnly();
  switch (nID) {
    case GX_ID_EDIT_UNDO:
      Sync(m_edit.Undo());
      break;
    case GX_ID_EDIT_CUT:
      // Cut and Paste do their own Sync and Redraw and Copy changes nothing, so these three return
      // directly, with their own result.
      return Cut();
    case GX_ID_EDIT_COPY:
      return Copy();
    case GX_ID_EDIT_PASTE:
      return Paste();
    case GX_ID_EDIT_CLEAR:
      if (m_edit.m_bReadOnly)
        return FALSE;
      Sync(m_edit.Clear());
      break;
    case GX_ID_EDIT_SELECT_ALL:
      m_edit.SetSel(0, -1);
      Sync(FALSE);
      break;
    default:
      return FALSE;
  }
  Redraw();
  return TRUE;
}

BOOL CGXCurrencyEdit::RButtonUp(UINT nFlags, CPoint point) {
  if (!m_bActive || !m_bInit || IsCalculatorOpen() || g_pfnTrackContextMenu == nullptr)
    return CGXPopupButtonEdit::RButtonUp(nFlags, point);
  // An answer of 0 means no command was chosen; the click counts as handled either way.
  if (const UINT nID = g_pfnTrackContextMenu(m_pGrid, CreateContextMenu(), point))
    OnContextCommand(nID);
  return TRUE;
}
