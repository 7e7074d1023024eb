// The masked edit cell.
#include "GXMaskControl.h"

#include "GXStylesMap.h"

#include <algorithm>

const GXCONTROLCLASS CGXMaskControl::classCGXMaskControl = {"CGXMaskControl",
                                                            &CGXEditControl::classCGXEditControl};

namespace {

enum : UINT {
  kVkBack = 0x08,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkRight = 0x27,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkShift = 0x10,
  kVkControl = 0x11
};

}  // namespace

CGXMaskControl::CGXMaskControl(CGXGridCore* pGrid, UINT nID) : CGXEditControl(pGrid, nID) {}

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
  pMask->SetMaxLength(0x7FFFFFFF);
  if (style.GetInclude(CGXStyle::gxMaxLength) && style.GetMaxLength() != 0)
    pMask->SetMaxLength(style.GetMaxLength());
}

CString CGXMaskControl::EditTextForValue(LPCTSTR pszValue) {
  if (LoadStyle() != nullptr)
    SetupMask(&m_editMask, *CachedStyle());
  m_editMask.PushInput(pszValue != nullptr ? pszValue : "", -1, FALSE);
  CString s;
  m_editMask.GetDisplayString(s);
  return s;
}

BOOL CGXMaskControl::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  m_editMask.GetData(s, 0, -1, TRUE);
  return TRUE;
}

BOOL CGXMaskControl::ValidateInput() {
  if (m_bActive && GetModify() && !m_editMask.IsDataValid())
    return FALSE;
  return CGXEditControl::ValidateInput();
}

BOOL CGXMaskControl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  SetupMask(&m_displayMask, style);
  const CString sValue = pszValue != nullptr ? CString(pszValue) : CString(style.GetValueRef());
  s.Empty();
  if (sValue.IsEmpty())
    return TRUE;
  if (m_displayMask.PushInput(sValue, -1, FALSE) == -1)
    return FALSE;
  m_displayMask.GetDisplayString(s);
  return TRUE;
}

BOOL CGXMaskControl::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  SetupMask(&m_displayMask, *pStyle);
  // A shown text first; a text that is not one is taken as typed input.
  if (m_displayMask.SetDisplayString(s, -1, FALSE) == -1 || !m_displayMask.IsDataValid()) {
    SetupMask(&m_displayMask, *pStyle);
    if (m_displayMask.PushInput(s, -1, FALSE) == -1)
      return FALSE;
  }
  m_displayMask.GetData(s, 0, -1, TRUE);
  return TRUE;
}

BOOL CGXMaskControl::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  if (!ValidateText(s))
    return FALSE;
  m_editMask.SetDisplayString(s, -1, FALSE);
  Renew(m_editMask.GetEndOfInput(m_editMask.GetDisplayLength()));
  NotifyChanged();
  return TRUE;
}

void CGXMaskControl::Renew(int nCaret) {
  m_editMask.GetDisplayString(m_sText);
  nCaret = std::clamp(nCaret, 0, m_sText.GetLength());
  SetSel(nCaret, nCaret);
  SetModify(TRUE);
}

BOOL CGXMaskControl::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL bCtl = m_pGrid->WndIsKeyDown(kVkControl), bShift = m_pGrid->WndIsKeyDown(kVkShift);
  if (!m_bActive) {
    if (!bCtl && (nChar == kVkEnd || nChar == kVkHome)) {
      if (!m_bInit || !BeginEditing())
        return FALSE;
      SetActive(TRUE);
      const int n = nChar == kVkEnd ? m_editMask.GetEndOfInput(m_editMask.GetDisplayLength())
                                    : std::max(0, m_editMask.GetNextDataPos(-1));
      SetSel(n, n);
      Refresh();
      return TRUE;
    }
    return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
  }
  if (bCtl || bShift)
    return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
  const int nStart = std::min(m_nSelStart, m_nSelEnd), nEnd = std::max(m_nSelStart, m_nSelEnd);
  const BOOL bSel = nStart != nEnd;
  const int nLength = m_editMask.GetDisplayLength();
  switch (nChar) {
    case kVkLeft: {
      if (!bSel && nStart <= 0)
        return FALSE;
      const int p = m_editMask.GetPrevDataPos(bSel ? nStart + 1 : nStart);
      if (p >= 0)
        SetSel(p, p);
      return TRUE;
    }
    case kVkRight: {
      if (!bSel && nStart >= nLength)
        return FALSE;
      int p = m_editMask.GetNextDataPos(bSel ? nEnd - 1 : nStart);
      if (p < 0)
        p = m_editMask.GetEndOfInput(nLength);
      SetSel(p, p);
      return TRUE;
    }
    case kVkHome: {
      const int p = std::max(0, m_editMask.GetNextDataPos(-1));
      SetSel(p, p);
      return TRUE;
    }
    case kVkEnd: {
      const int p = m_editMask.GetEndOfInput(nLength);
      SetSel(p, p);
      return TRUE;
    }
    case kVkDelete: {
      if (IsReadOnly())
        return TRUE;
      if (bSel) {
        m_editMask.DeleteRange(nEnd, nStart);
      } else {
        const int n = m_editMask.GetNextDataPos(nStart);
        if (n < 0)
          m_editMask.DeleteRange(nStart + 1, nStart);
        else if (n <= nStart || n > nLength)
          return TRUE;
        else
          m_editMask.DeleteRange(n, nStart);
      }
      Renew(nStart);
      NotifyChanged();
      return TRUE;
    }
    case kVkInsert:
      if (!IsReadOnly())
        m_bInsertMode = !m_bInsertMode;
      return TRUE;
    default:
      return CGXEditControl::KeyDown(nChar, nRepCnt, nFlags);
  }
}

BOOL CGXMaskControl::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != kVkBack)
    return CGXEditControl::Char(nChar, nRepCnt, nFlags);
  if (!m_bActive)
    return FALSE;
  if (IsReadOnly())
    return TRUE;
  const int nStart = std::min(m_nSelStart, m_nSelEnd), nEnd = std::max(m_nSelStart, m_nSelEnd);
  int nCaret;
  if (nStart == nEnd) {
    nCaret = m_editMask.GetPrevDataPos(nStart);
    if (nCaret < 0)
      return TRUE;
    m_editMask.DeleteRange(nStart, nCaret);
  } else {
    m_editMask.DeleteRange(nEnd, nStart);
    nCaret = m_editMask.GetNextDataPos(nStart - 1);
    if (nCaret < 0)
      nCaret = std::max(0, m_editMask.GetPrevDataPos(-1));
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
    const int p = std::max(0, m_editMask.GetNextDataPos(-1));
    if (!m_editMask.IsValidInput(p, sChar) || !BeginEditing())
      return FALSE;
    m_editMask.ResetData();
    int nNext = p + 1;
    m_editMask.InsertAt(p, sChar, &nNext);
    SetActive(TRUE);
    Renew(nNext);
    NotifyChanged();
    Refresh();
    return TRUE;
  }
  const int nStart = std::min(m_nSelStart, m_nSelEnd), nEnd = std::max(m_nSelStart, m_nSelEnd);
  const int p = m_editMask.GetNextDataPos(nStart - 1);
  if (p < 0 || (nStart != nEnd && p >= nEnd))
    return TRUE;  // no editable position left: the character is refused
  if (!m_editMask.IsValidInput(p, sChar)) {
    ReceiveNotice(0);
    return TRUE;
  }
  int nCaret;
  if (m_bInsertMode) {
    if (p < nEnd)
      m_editMask.DeleteRange(nEnd, p);
    nCaret = p + 1;
    if (!m_editMask.InsertAt(p, sChar, &nCaret))
      return TRUE;  // a full mask refuses silently
  } else {
    if (p + 1 < nEnd)
      m_editMask.DeleteRange(nEnd, p + 1);
    m_editMask.PushInput(sChar, p, FALSE);
    nCaret = p + 1;
  }
  Renew(nCaret);
  NotifyChanged();
  return TRUE;
}
