// The masked edit cell.
#include "GXMaskControl.h"

#include "GXStylesMap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

// Shows and edits cell values through two masks: one holds the input of the cell being edited, the
// other is scratch for formatting and parsing the text of whichever cell is asked for. The
// selection is kept in bytes of the shown text while the masks count positions, so the handlers
// convert first, then change the mask, then call Renew to rebuild the shown text from it and place
// the caret, and last notify. What gets stored is the mask's data, not the shown text. A mask
// takes its prompt, pattern and length limit from the style in SetupMask, which has to run before
// a value is fed in.
const GXCONTROLCLASS CGXMaskControl::classCGXMaskControl = {"CGXMaskControl",
                                                            &CGXEditControl::classCGXEditControl};

namespace {

// Two kinds of code share this list: KeyDown compares key codes, Char compares characters. They
// must not be mixed, as 0x2E is Delete as a key but a full stop as a character; Backspace and
// Return have the same value in both.
enum : UINT {
  kVkBack = 0x08,
  kVkReturn = 0x0D,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkRight = 0x27,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kCtrlC = 3,
  kCtrlV = 0x16,
  kCtrlX = 0x18
};

// Not owned: whoever installs the clipboard keeps it alive while it is set. While it is null, Copy
// and Paste return FALSE.
CGXMaskClipboard* g_pMaskClipboard = nullptr;

CGXMaskData* CreateDefaultMask() { return new CGXMaskData; }

// Whether a text holds the m bytes of pszFind at byte offset i (i + m within the text).
BOOL MatchAt(const CString& sText, int i, const char* pszFind, int m, BOOL bMatchCase) {
  int k = 0;
  // The casts to unsigned char are needed because toupper is undefined for the negative values
  // that bytes above 0x7F have where char is signed.
  while (k < m && (bMatchCase ? sText[i + k] == pszFind[k]
                              : std::toupper((unsigned char)sText[i + k]) == std::toupper((unsigned char)pszFind[k])))
    ++k;
  return k == m;
}

// The byte offsets of every occurrence of a text, left to right and not overlapping.
std::vector<int> FindAll(const CString& sText, const char* pszFind, BOOL bMatchCase) {
  std::vector<int> found;
  const int n = sText.GetLength(), m = (int)std::strlen(pszFind);
  // An empty search text must be kept out: it would match everywhere and advance by 0, so the loop
  // would not end.
  for (int i = 0; m > 0 && i + m <= n;) {
    if (MatchAt(sText, i, pszFind, m, bMatchCase)) {
      found.push_back(i);
      // Going on behind the hit keeps the hits apart: "aa" in "aaaa" is found at 0 and 2, not at
      // 1.
      i += m;
    } else {
      ++i;
    }
  }
  return found;
}

// The byte offset of the first occurrence of a text at or behind nFrom; -1 when there is none.
int FindFrom(const CString& sText, int nFrom, const char* pszFind, BOOL bMatchCase) {
  const int n = sText.GetLength(), m = (int)std::strlen(pszFind);
  for (int i = std::max(0, nFrom); m > 0 && i + m <= n; ++i)
    if (MatchAt(sText, i, pszFind, m, bMatchCase))
      return i;
  return -1;
}

}  // namespace

void GXSetMaskClipboard(CGXMaskClipboard* pClipboard) { g_pMaskClipboard = pClipboard; }

CGXMaskClipboard* GXGetMaskClipboard() { return g_pMaskClipboard; }

CGXMaskControl::CGXMaskControl(CGXGridCore* pGrid, UINT nID, GX_CREATEMASKPROC pfnCreateMask)
    : CGXEditControl(pGrid, nID), m_pfnCreateMask(pfnCreateMask != nullptr ? pfnCreateMask : &CreateDefaultMask) {
  // Both masks come from the same factory, so a derived mask class governs editing and display
  // alike. The factory is kept because ReplaceAll makes a temporary mask with it.
  m_pEditMask.reset(m_pfnCreateMask());
  m_pDisplayMask.reset(m_pfnCreateMask());
}

void CGXMaskControl::AddUserAttributes(CGXStylesMap* pStylesMap) {
  pStylesMap->AddUserAttribute(GX_IDS_UA_INPUTMASK);
  CGXStyle prompt;
  prompt.SetMaxLength(1);
  pStylesMap->AddUserAttribute(GX_IDS_UA_INPUTPROMPT, &prompt);
}

void CGXMaskControl::SetupMask(CGXMaskData* pMask, const CGXStyle& style) {
  CString sPrompt = UserAttributeText(style, GX_IDS_UA_INPUTPROMPT);
  if (sPrompt.IsEmpty())
    sPrompt = "_";
  pMask->ClearMask();
  pMask->SetPromptChar(sPrompt, FALSE);
  pMask->SetMask(UserAttributeText(style, GX_IDS_UA_INPUTMASK));
  // The mask is used again for other cells, so the limit is lifted first; otherwise a style
  // without a maximum length would inherit the previous cell's.
  pMask->SetMaxLength(0x7FFFFFFF);
  if (style.GetInclude(CGXStyle::gxMaxLength) && style.GetMaxLength() != 0)
    pMask->SetMaxLength(style.GetMaxLength());
}

// Loads the edit mask with the value, so that the mask and the text returned for the edit agree
// from the start. A null value counts as empty.
CString CGXMaskControl::EditTextForValue(LPCTSTR pszValue) {
  if (LoadStyle() != nullptr)
    SetupMask(m_pEditMask.get(), *CachedStyle());
  m_pEditMask->PushInput(pszValue != nullptr ? pszValue : "", -1, FALSE);
  CString s;
  m_pEditMask->GetDisplayString(s);
  return s;
}

BOOL CGXMaskControl::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  m_pEditMask->GetData(s, 0, -1, TRUE);
  return TRUE;
}

BOOL CGXMaskControl::ValidateInput() {
  // Only an edit in progress that changed something is held to the mask, so a cell with an old
  // value that does not fit can be left untouched.
  if (m_bActive && GetModify() && !m_pEditMask->IsDataValid())
    return FALSE;
  return CGXEditControl::ValidateInput();
}

// Works on the display mask, so that painting or searching other cells leaves a running edit
// alone. A null pszValue means the style's own value; a value the mask refuses gives FALSE with s
// empty.
BOOL CGXMaskControl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  SetupMask(m_pDisplayMask.get(), style);
  const CString sValue = pszValue != nullptr ? CString(pszValue) : CString(style.GetValueRef());
  s.Empty();
  if (sValue.IsEmpty())
    return TRUE;
  if (m_pDisplayMask->PushInput(sValue, -1, FALSE) == -1)
    return FALSE;
  m_pDisplayMask->GetDisplayString(s);
  return TRUE;
}

BOOL CGXMaskControl::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  // Declared outside the block because pStyle may point at it until the end of the method.
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  SetupMask(m_pDisplayMask.get(), *pStyle);
  // A shown text first; a text that is not one is taken as typed input. A text of which not one
  // character fits is refused: it would otherwise store an empty value over the cell's own.
  if (m_pDisplayMask->SetDisplayString(s, -1, FALSE) == -1 || !m_pDisplayMask->IsDataValid()) {
    // Set up afresh, because the failed attempt as a shown text may have left characters in the
    // mask.
    SetupMask(m_pDisplayMask.get(), *pStyle);
    const int n = m_pDisplayMask->PushInput(s, -1, FALSE);
    // The push answers where the input ended. If that is still the first data position, nothing
    // was accepted; for an empty s this is right, and the value becomes empty.
    if (n == -1 || (!s.IsEmpty() && n == m_pDisplayMask->GetNextDataPos(-1)))
      return FALSE;
  }
  m_pDisplayMask->GetData(s, 0, -1, TRUE);
  return TRUE;
}

BOOL CGXMaskControl::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  if (!ValidateText(s))
    return FALSE;
  m_pEditMask->SetDisplayString(s, -1, FALSE);
  Renew(m_pEditMask->GetEndOfInput(m_pEditMask->GetDisplayLength()));
  NotifyChanged();
  return TRUE;
}

void CGXMaskControl::GetPosSel(int& nStart, int& nEnd) const {
  // A selection made backwards has its start behind its end, so the two are ordered here and
  // callers can rely on nStart <= nEnd.
  nStart = m_pEditMask->ByteToPos(std::min(m_nSelStart, m_nSelEnd));
  nEnd = m_pEditMask->ByteToPos(std::max(m_nSelStart, m_nSelEnd));
}

void CGXMaskControl::SetPosSel(int nStart, int nEnd) {
  SetSel(m_pEditMask->PosToByte(nStart), m_pEditMask->PosToByte(nEnd));
}

// The common end of a change to the edit mask. A caret on a literal moves on to the next data
// position: with literals at 3 and 4 and data at 5, caret 3 becomes 5. When no data position
// follows, it goes to the end of the input.
void CGXMaskControl::Renew(int nCaret) {
  m_pEditMask->GetDisplayString(m_sText);
  const int nLength = m_pEditMask->GetDisplayLength();
  if (nCaret >= 0 && nCaret < nLength && m_pEditMask->IsLiteral(nCaret)) {
    const int nNext = m_pEditMask->GetNextDataPos(nCaret);
    nCaret = nNext >= 0 ? nNext : m_pEditMask->GetEndOfInput(nLength);
  }
  nCaret = std::clamp(nCaret, 0, nLength);
  SetPosSel(nCaret, nCaret);
  SetModify(TRUE);
  Relayout();
}

DWORD CGXMaskControl::GetEditStyle(const CGXStyle& style) {
  const DWORD dwAlign = GXEditCenter | GXEditRight;
  DWORD dw = (CGXEditControl::GetEditStyle(style) & (dwAlign | GXEditRtlReading)) | GXEditAutoHScroll;
  if ((dw & dwAlign) == 0 || !m_bInit || !m_bActive)
    return dw;
  CGXTextMeasurer* pMeasurer =
      m_pGrid->WndGetMeasurer(style.GetInclude(CGXStyle::gxFont) ? &style.GetFont() : nullptr);
  if (pMeasurer == nullptr)
    return dw;
  const int nWidth = GetCellRect(m_nRow, m_nCol, nullptr, &style).Width();
  // Centring or right alignment is dropped once the text comes within one average character of the
  // cell's width. In a cell 100 wide with an average of 7, a text wider than 93 pixels is laid out
  // from the left.
  if (pMeasurer->GetTextExtent(m_sText, m_sText.GetLength()).cx > nWidth - pMeasurer->GetTextMetrics().nAveCharWidth)
    dw &= ~dwAlign;
  return dw;
}

// Called after a change of text because the alignment depends on the text's width. Without a
// visible window there is nothing to lay out, and the control works on without one.
void CGXMaskControl::Relayout() {
  CGXEditWindow* pWnd = GetEditWindow();
  const CGXStyle* pStyle = m_bInit && m_bActive ? LoadStyle() : nullptr;
  if (pWnd == nullptr || pStyle == nullptr || !pWnd->IsVisible())
    return;
  pWnd->Show(GetCellRect(m_nRow, m_nCol, nullptr, pStyle), *pStyle, GetEditStyle(*pStyle));
  pWnd->Update();
}

// Takes the data position at p or the next one, else the last before p, but does not go beyond the
// input: a click at 8 when the input ends at 3 puts the caret at 3.
int CGXMaskControl::CaretForClick(int p) const {
  int q = m_pEditMask->GetNextDataPos(p - 1);
  if (q < 0)
    q = m_pEditMask->GetPrevDataPos(p);
  return std::max(0, std::min(q, m_pEditMask->GetEndOfInput(m_pEditMask->GetDisplayLength())));
}

BOOL CGXMaskControl::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL bCtl = m_pGrid->WndIsKeyDown(kVkControl), bShift = m_pGrid->WndIsKeyDown(kVkShift);
  if (!m_bActive) {
    if (!bCtl && (nChar == kVkEnd || nChar == kVkHome)) {
      if (!m_bInit || !BeginEditing())
        return FALSE;
      SetActive(TRUE);
      const int n = nChar == kVkEnd ? m_pEditMask->GetEndOfInput(m_pEditMask->GetDisplayLength())
                                    : std::max(0, m_pEditMask->GetNextDataPos(-1));
      SetPosSel(n, n);
      Refresh();
      return TRUE;
    }
    if (nChar == kVkDelete && GridPastesStyles())
      return FALSE;  // the grid clears the cell's whole style
    return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
  }
  // Ctrl combinations go to the grid as keys; the clipboard ones come back to Char as control
  // characters.
  if (bCtl)
    return FALSE;
  int nStart = 0, nEnd = 0;
  GetPosSel(nStart, nEnd);
  const BOOL bSel = nStart != nEnd;
  const int nLength = m_pEditMask->GetDisplayLength();
  switch (nChar) {
    case kVkLeft:
    case kVkRight:
    case kVkHome:
    case kVkEnd:
      if (bShift)
        return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);  // the selection grows or shrinks
      break;
    case kVkDelete:
      if (IsReadOnly())
        return TRUE;
      if (bShift && bSel)
        return Cut(), TRUE;
      if (bSel) {
        ReplaceSel("");
        return TRUE;
      }
      {
        // DeleteRange takes the end first. The range reaches to the next data position, so
        // literals on the way are passed over: with data at 2 and 5, Delete at 2 covers 2 up to 5.
        // Behind the last data position a range of one is used.
        const int n = m_pEditMask->GetNextDataPos(nStart);
        if (n < 0)
          m_pEditMask->DeleteRange(nStart + 1, nStart);
        else if (n <= nStart || n > nLength)
          return TRUE;
        else
          m_pEditMask->DeleteRange(n, nStart);
      }
      Renew(nStart);
      NotifyChanged();
      return TRUE;
    case kVkInsert:
      if (IsReadOnly())
        return TRUE;
      if (bShift)
        return Paste(), TRUE;
      m_bInsertMode = !m_bInsertMode;
      return TRUE;
    default:
      // Enter, Tab, Escape, the page and function keys and the rest go to the grid.
      return FALSE;
  }
  int p = -1;
  switch (nChar) {
    case kVkLeft:
      if (!bSel && nStart <= 0)
        return FALSE;  // the grid moves to the cell on the left
      // With a selection the arrows go to its edge instead of stepping. For 2 to 6, Left looks for
      // the last data position below 3 and can land on 2, and Right looks for the first one above
      // 5 and can land on 6.
      p = m_pEditMask->GetPrevDataPos(bSel ? nStart + 1 : nStart);
      break;
    case kVkRight:
      if (!bSel && nStart >= nLength)
        return FALSE;  // the grid moves to the cell on the right
      p = m_pEditMask->GetNextDataPos(bSel ? nEnd - 1 : nStart);
      if (p < 0)
        p = m_pEditMask->GetEndOfInput(nLength);
      break;
    case kVkHome:
      p = std::max(0, m_pEditMask->GetNextDataPos(-1));
      break;
    default:
      p = m_pEditMask->GetEndOfInput(nLength);
      break;
  }
  // When only literals lie to the left, p is -1: the caret stays, but the key is still taken.
  if (p >= 0)
    SetPosSel(p, p);
  return TRUE;
}

BOOL CGXMaskControl::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_bActive)
    return CGXEditControl::Char(nChar, nRepCnt, nFlags);
  switch (nChar) {
    case kCtrlC:
      Copy();
      return TRUE;
    case kCtrlV:
      if (!IsReadOnly())
        Paste();
      // The key is swallowed in a read-only cell too, so it does not travel on to the grid.
      return TRUE;
    case kCtrlX:
      if (!IsReadOnly())
        Cut();
      return TRUE;
    case kVkReturn:
    case '\n':
      return TRUE;  // the mask holds no line breaks; the key itself went to the grid
    case kVkBack:
      break;
    default:
      if (nChar < 32 || nChar == 127)
        return FALSE;
      {
        const char c = (char)nChar;
        return CharString(CString(&c, 1), nRepCnt, nFlags);
      }
  }
  if (IsReadOnly())
    return TRUE;
  int nStart = 0, nEnd = 0;
  GetPosSel(nStart, nEnd);
  int nCaret;
  // Without a selection, Backspace steps to the data position before the caret and clears from
  // there, passing over literals between. When there is none, the key is taken and nothing
  // changes.
  if (nStart == nEnd) {
    nCaret = m_pEditMask->GetPrevDataPos(nStart);
    if (nCaret < 0)
      return TRUE;
    m_pEditMask->DeleteRange(nStart, nCaret);
  } else {
    m_pEditMask->DeleteRange(nEnd, nStart);
    nCaret = m_pEditMask->GetNextDataPos(nStart - 1);
    if (nCaret < 0)
      nCaret = std::max(0, m_pEditMask->GetPrevDataPos(-1));
  }
  Renew(nCaret);
  NotifyChanged();
  return TRUE;
}

BOOL CGXMaskControl::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bInit || IsReadOnly())
    return FALSE;
  CString sChar = s;
  if (!m_bActive) {
    // The first typed character of a fresh edit replaces the whole value.
    const int p = std::max(0, m_pEditMask->GetNextDataPos(-1));
    // The character is tested before the edit begins and before the data is reset, so a refused
    // one neither opens the cell nor costs it its value.
    if (!m_pEditMask->IsValidInput(p, sChar) || !BeginEditing())
      return FALSE;
    m_pEditMask->ResetData();
    int nNext = p + 1;
    m_pEditMask->InsertAt(p, sChar, &nNext);
    SetActive(TRUE);
    Renew(nNext);
    NotifyChanged();
    Refresh();
    return TRUE;
  }
  int nStart = 0, nEnd = 0;
  GetPosSel(nStart, nEnd);
  const int p = m_pEditMask->GetNextDataPos(nStart - 1);
  // A selection of literals alone takes no input either: for 3 to 5 with the next data position at
  // 5, p is not below nEnd.
  if (p < 0 || (nStart != nEnd && p >= nEnd)) {
    m_pGrid->WndMessageBeep();  // no editable position ahead
    return TRUE;
  }
  if (!m_pEditMask->IsValidInput(p, sChar)) {
    // The refused character itself, a double-byte one as lead and trail byte, so that a derived cell
    // can tell what was refused.
    const UINT nRefused = sChar.GetLength() == 2 ? ((UINT)(BYTE)sChar[0] << 8 | (BYTE)sChar[1])
                          : sChar.IsEmpty()      ? 0u
                                                 : (UINT)(BYTE)sChar[0];
    // Lead byte 0x81 with trail byte 0x40 is reported as 0x8140, an empty text as 0. The mask and
    // the selection stay as they were.
    ReceiveNotice(nRefused);
    return TRUE;
  }
  int nCaret;
  // Insert mode clears the whole selection and then makes room at p. Overwriting replaces the
  // character at p itself, so it clears only what is selected behind it: for 2 to 6 with p at 2,
  // that is 3 up to 6.
  if (m_bInsertMode) {
    if (p < nEnd)
      m_pEditMask->DeleteRange(nEnd, p);
    nCaret = p + 1;
    if (!m_pEditMask->InsertAt(p, sChar, &nCaret))
      return TRUE;  // a full mask refuses silently
  } else {
    if (p + 1 < nEnd)
      m_pEditMask->DeleteRange(nEnd, p + 1);
    m_pEditMask->PushInput(sChar, p, FALSE);
    nCaret = p + 1;
  }
  Renew(nCaret);
  NotifyChanged();
  return TRUE;
}

BOOL CGXMaskControl::LButtonUp(UINT nFlags, CPoint point) {
  const BOOL bHandled = CGXEditControl::LButtonUp(nFlags, point);
  // Only a bare caret is moved to a data position; a selection dragged with the mouse stays as
  // drawn.
  if (m_bInit && m_bActive && m_nSelStart == m_nSelEnd) {
    const int p = CaretForClick(m_pEditMask->ByteToPos(m_nSelStart));
    SetPosSel(p, p);
  }
  return bHandled;
}

BOOL CGXMaskControl::LButtonDblClk(UINT nFlags, CPoint point) {
  const BOOL bHandled = CGXEditControl::LButtonDblClk(nFlags, point);
  if (m_bInit && m_bActive && m_nSelStart == m_nSelEnd) {
    const int p = CaretForClick(m_pEditMask->ByteToPos(m_nSelStart));
    SetPosSel(p, p);
  }
  return bHandled;
}

// What the window changed by itself: a text that fits the mask is taken as a shown text, any other
// gives way to the mask's; a caret placed with the mouse goes behind the input or to an editable
// position.
void CGXMaskControl::OnEditWindowChanged(const CString& sText, int nStart, int nEnd, BOOL bTextChanged) {
  CString sShown = m_sText;
  if (bTextChanged) {
    // SetDisplayString may change the mask before it turns out that the text does not fit, so the
    // state is copied first and put back on failure. The assignment goes through the base class
    // because the mask may be of a derived type.
    const CGXMaskData saved(*m_pEditMask);
    if (m_pEditMask->SetDisplayString(sText, -1, FALSE) == -1 || !m_pEditMask->IsDataValid())
      static_cast<CGXMaskData&>(*m_pEditMask) = saved;
    m_pEditMask->GetDisplayString(sShown);
    // Judged again after the mask has had its say: a text that was turned back to the old one does
    // not count as a change.
    bTextChanged = sShown != m_sText;
  }
  CGXEditControl::OnEditWindowChanged(sShown, nStart, nEnd, bTextChanged);
  if (m_nSelStart != m_nSelEnd)
    return;
  const int nLength = m_pEditMask->GetDisplayLength();
  const int nInput = m_pEditMask->GetEndOfInput(m_pEditMask->ByteToPos(m_nSelStart));
  int p = m_pEditMask->GetNextDataPos(nInput - 1);
  if (p < 0)
    p = m_pEditMask->GetEndOfInput(nLength);
  SetPosSel(p, p);
}

// --- clipboard, find and replace ---------------------------------------------------------------------

BOOL CGXMaskControl::Copy() {
  CGXMaskClipboard* pClip = GXGetMaskClipboard();
  if (!m_bInit || pClip == nullptr || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
    return FALSE;
  int nFrom = 0, nTo = -1;
  CString sText;
  if (m_bActive) {
    int nStart = 0, nEnd = 0;
    GetPosSel(nStart, nEnd);
    if (nStart != nEnd) {
      nFrom = nStart;
      // GetData takes its last position inclusively, so a selection from 2 to 6 asks for 2 to 5;
      // without a selection, -1 asks for everything.
      nTo = nEnd - 1;
    }
    GetSelectedText(sText);
  } else if (const CGXStyle* pStyle = LoadStyle()) {
    // The whole cell: other programs get the text the cell shows.
    sText = CGXControl::GetControlText(m_nRow, m_nCol, *pStyle);
  }
  CString sData;
  m_pEditMask->GetData(sData, nFrom, nTo, TRUE);
  return pClip->Put(m_pGrid, sData, sText);
}

BOOL CGXMaskControl::GridPastesStyles() const {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  return pParam != nullptr && pParam->m_bPasteStyles;
}

// When the grid pastes styles and the clipboard holds some, the paste is left to the grid, which
// replaces more than this cell's text.
BOOL CGXMaskControl::RefusesPaste() const {
  CGXMaskClipboard* pClip = GXGetMaskClipboard();
  return GridPastesStyles() && pClip != nullptr && pClip->HasGridStyles();
}

BOOL CGXMaskControl::CanPaste() {
  CGXMaskClipboard* pClip = GXGetMaskClipboard();
  return !RefusesPaste() && m_bInit && m_bActive && !IsReadOnly() && pClip != nullptr && pClip->HasMaskData();
}

BOOL CGXMaskControl::Paste() {
  CGXMaskClipboard* pClip = GXGetMaskClipboard();
  if (!m_bInit || pClip == nullptr || RefusesPaste())
    return FALSE;
  CString s;
  BOOL bMaskData = FALSE;
  if (!pClip->Get(m_pGrid, s, bMaskData))
    return FALSE;
  // ReplaceSel receives just the text, so its kind travels in this member. It is cleared right
  // after, or later replacements would be taken as typed input too.
  m_bPasteMaskData = bMaskData;
  ReplaceSel(s);
  m_bPasteMaskData = FALSE;
  return TRUE;
}

int CGXMaskControl::PlaceText(CGXMaskData& mask, const CString& sText, int nStart, int p, int nSelEnd,
                              BOOL bAsInput) {
  const CGXMaskData saved(mask);
  // A shown text brings its own literals and so goes in at nStart, while typed input is data only
  // and starts at p, the first data position from there. The result is the position behind what
  // was placed, or -1 with the mask as it was before the call.
  if (!bAsInput) {
    if (p < nSelEnd)
      mask.DeleteRange(nSelEnd, p);
    const int n = mask.SetDisplayString(sText, nStart, TRUE);
    if (n != -1 && mask.IsDataValid())
      return n;
    // The second attempt needs the original state, because the first has already deleted the
    // selection.
    mask = saved;
  }
  if (p < nSelEnd)
    mask.DeleteRange(nSelEnd, p);
  // A text of which not one character fits is refused, rather than only deleting what it was to replace.
  const int n = mask.PushInput(sText, p, TRUE);
  if (n != -1 && mask.IsDataValid() && (sText.IsEmpty() || n != p))
    return n;
  mask = saved;
  return -1;
}

BOOL CGXMaskControl::ReplaceSel(LPCTSTR pszText) {
  if (!m_bInit || IsReadOnly())
    return FALSE;
  const CString sText = pszText != nullptr ? pszText : "";
  if (!m_bActive) {
    // The text is stored as the cell's value: as a shown text or as typed input.
    CString sValue = sText;
    // The conversion rewrites sValue into the mask's data, and that is what the base class stores;
    // a text the mask refuses leaves the cell alone.
    return ConvertControlTextToValue(sValue, m_nRow, m_nCol, nullptr) && CGXEditControl::ReplaceSel(sValue);
  }
  int nStart = 0, nEnd = 0;
  GetPosSel(nStart, nEnd);
  const int p = m_pEditMask->GetNextDataPos(nStart - 1);
  if (p < 0 || (nStart != nEnd && p >= nEnd))
    return FALSE;
  // Our own clipboard format holds a value text: it is never a shown text.
  const int n = PlaceText(*m_pEditMask, sText, nStart, p, nEnd, m_bPasteMaskData);
  if (n == -1) {
    m_pGrid->WndMessageBeep();
    return FALSE;
  }
  Renew(n);
  NotifyChanged();
  return TRUE;
}

BOOL CGXMaskControl::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                              BOOL bSetCell) {
  if (pszFind == nullptr || *pszFind == 0)
    return FALSE;
  const BOOL bEditing = m_bInit && m_bActive && IsInit(nRow, nCol);
  CString sShown;
  int nFrom = 0;
  if (bEditing) {
    // Searching on moves past a hit that is selected already.
    sShown = m_sText;
    const int nStart = std::min(m_nSelStart, m_nSelEnd);
    nFrom = bCurrentPos ? nStart : nStart + 1;
  } else {
    CGXStyle composed;
    const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
    // The search runs over the text as shown, literals included. A cell whose value does not fit
    // its mask shows nothing to search and counts as no hit.
    if (!GetControlText(sShown, nRow, nCol, nullptr, style))
      return FALSE;
  }
  const int nAt = FindFrom(sShown, nFrom, pszFind, bMatchCase);
  if (nAt < 0)
    return FALSE;
  if (!bSetCell)
    return TRUE;
  m_pGrid->ScrollCellInView(nRow, nCol);
  if (!bEditing) {
    // The hit is selected in the cell's edit, so that a replacement goes through the mask.
    if (!m_pGrid->IsCurrentCell(nRow, nCol) && !m_pGrid->ChangeCurrentCell(nRow, nCol))
      return TRUE;
    // The text was found even if the cell cannot be edited, so the answer stays TRUE; the hit is
    // just not selected.
    if (!IsInit(nRow, nCol) || !BeginEditing())
      return TRUE;
    SetActive(TRUE);
    Refresh();
  }
  // SetSel counts bytes, as FindFrom does, so nothing is converted to positions here. It comes
  // after the activation, which brings in the text being selected.
  SetSel(nAt, nAt + (int)std::strlen(pszFind));
  if (CGXEditWindow* pWnd = GetEditWindow())
    pWnd->Update();
  return TRUE;
}

BOOL CGXMaskControl::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  if (pszFind == nullptr || *pszFind == 0)
    return FALSE;
  const BOOL bEditing = m_bActive && IsInit(nRow, nCol);
  std::unique_ptr<CGXMaskData> pTemp;
  CGXMaskData* pMask = m_pEditMask.get();
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  if (style.GetInclude(CGXStyle::gxReadOnly) && style.GetReadOnly())
    return FALSE;
  if (!bEditing) {
    // A cell that is not being edited gets a mask of its own, so the edit mask keeps the input of
    // the cell the control is bound to.
    pTemp.reset(m_pfnCreateMask());
    pMask = pTemp.get();
    SetupMask(pMask, style);
    if (pMask->PushInput(style.GetValueRef(), -1, FALSE) == -1)
      return FALSE;
  }
  CString sShown;
  pMask->GetDisplayString(sShown);
  const std::vector<int> found = FindAll(sShown, pszFind, bMatchCase);
  if (found.empty())
    return FALSE;
  const int nFind = (int)std::strlen(pszFind);
  const CString sReplace = pszReplace != nullptr ? pszReplace : "";
  int nCaret = -1;
  BOOL bReplaced = FALSE;
  // From right to left, because the offsets were taken from the text before any change: replacing
  // the hit at 2 first leaves the one at 0 where it was.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const int nFrom = pMask->ByteToPos(*it), nTo = pMask->ByteToPos(*it + nFind);
    const int p = pMask->GetNextDataPos(nFrom - 1);
    // A hit that covers no data position, such as one on literals at 3 and 4 with data from 5 on,
    // cannot be replaced and is passed over.
    if (p >= 0 && p < nTo) {
      const int n = PlaceText(*pMask, sReplace, nFrom, p, nTo, FALSE);
      // Keeps the first success, which is the rightmost one, so the caret ends up behind the last
      // replaced hit in the text.
      if (nCaret < 0)
        nCaret = n;
      bReplaced |= n != -1;
    }
  }
  // No hit could be replaced (hits of literals alone): the cell is not stored again.
  if (!bReplaced)
    return FALSE;
  CString sValue;
  pMask->GetData(sValue, 0, -1, TRUE);
  // For the edited cell the live mask was changed directly, so the shown text and caret have to
  // follow before the value is stored.
  if (bEditing) {
    Renew(nCaret);
    NotifyChanged();
  }
  return StoreValue(nRow, nCol, sValue);
}
