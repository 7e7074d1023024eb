// The input mask and the text edited under it.
#include "GXMaskData.h"

#include <algorithm>

// Keeps a text, stored as one string per character, in step with an input mask in which each
// position is either a literal or accepts one class of character. SetMask parses the mask and
// ResetData lays out literals and prompts; PushInput and SetDisplayString then check characters
// through IsValidInput and place them, InsertAt and DeleteRange shift the editable positions
// around the literals, and GetData and GetDisplayString read the result. With an empty mask the
// same methods edit plain text bounded by m_nMaxLength. Classification and case conversion go
// through one table shared by all masks.
BOOL CGXMaskData::s_bDbcsEnabled = FALSE;

namespace {

BOOL IsAsciiDigit(UINT c) { return c >= '0' && c <= '9'; }
BOOL IsAsciiLetter(UINT c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
UINT AsciiLower(UINT c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
UINT AsciiUpper(UINT c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

const GXMBCHARPROCS g_asciiProcs = {&IsAsciiDigit, &IsAsciiLetter, &AsciiLower, &AsciiUpper};
const GXMBCHARPROCS* g_pCharProcs = &g_asciiProcs;

// Packs a double-byte character with its lead byte high, so bytes 0x82 0x60 give 0x8260. The BYTE
// casts keep values from 0x80 up from being sign-extended. The string must not be empty.
UINT CharCode(const CString& s) {
  return s.GetLength() > 1 ? (UINT)(BYTE)s[0] << 8 | (BYTE)s[1] : (UINT)(BYTE)s[0];
}

// A converted code back into the character; a double-byte character stays two bytes.
CString CodeChar(UINT nCode, const CString& sOld) {
  if (sOld.GetLength() > 1) {
    if (nCode <= 0xFF)
      return sOld;
    const char pair[2] = {(char)(nCode >> 8), (char)(nCode & 0xFF)};
    return CString(pair, 2);
  }
  // A conversion that would change the character's width is ignored in both branches, and the old
  // character stays.
  return nCode <= 0xFF ? CString((char)nCode, 1) : sOld;
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use. Null brings back the ASCII table.
void CGXMaskData::SetCharProcs(const GXMBCHARPROCS* pProcs) {
  g_pCharProcs = pProcs != nullptr ? pProcs : &g_asciiProcs;
}

std::vector<CString> CGXMaskData::SplitChars(const char* psz) {
  std::vector<CString> chars;
  if (psz == nullptr)
    return chars;
  while (*psz != '\0') {
    // A lead byte without its trail byte at the end of the text is dropped.
    if (GXIsLeadByte((BYTE)*psz)) {
      if (psz[1] == '\0')
        break;
      chars.push_back(CString(psz, 2));
      psz += 2;
    } else {
      chars.push_back(CString(psz, 1));
      ++psz;
    }
  }
  return chars;
}

void CGXMaskData::ClearMask() {
  m_mask.clear();
  m_literal.clear();
}

BOOL CGXMaskData::IsMaskChar(char c) const {
  return c == '#' || c == '&' || c == '?' || c == 'A' || c == 'L' || c == 'U';
}

BOOL CGXMaskData::IsLiteral(int nPos) const {
  return nPos >= 0 && nPos < (int)m_literal.size() && m_literal[(size_t)nPos] != 0;
}

// The current text is not rebuilt here. The editing methods notice a new mask only by its
// different length, so ResetData must be called when the lengths may match.
void CGXMaskData::SetMask(const char* pszMask) {
  ClearMask();
  if (pszMask == nullptr || *pszMask == '\0') {
    // An empty mask lifts the length limit, so a limit for plain text has to be set after this
    // call.
    m_nMaxLength = 0x7FFFFFFF;
    return;
  }
  BOOL bEscape = FALSE;
  for (const CString& c : SplitChars(pszMask)) {
    if (c.GetLength() == 2) {
      m_mask.push_back(c);
      // A double-byte character is a literal, escaped or not.
      m_literal.push_back(1);
    } else if (c[0] == '\\' && !bEscape) {
      // The backslash takes no position itself: "\#" gives one literal '#', and "\\" gives one
      // literal backslash.
      bEscape = TRUE;
      continue;
    } else {
      m_mask.push_back(c);
      m_literal.push_back(bEscape || !IsMaskChar(c[0]) ? 1 : 0);
    }
    bEscape = FALSE;
  }
}

void CGXMaskData::ResetData() {
  m_data.clear();
  for (int i = 0; i < MaskLength(); ++i)
    m_data.push_back(IsLiteral(i) ? m_mask[(size_t)i] : m_sPrompt);
}

// May rewrite sChar: a blank becomes the prompt, and 'L' and 'U' positions convert the case.
// Callers therefore pass a copy they can store afterwards.
BOOL CGXMaskData::IsValidInput(int nPos, CString& sChar) const {
  if (IsEmptyMask())
    return TRUE;
  if (nPos < 0 || nPos >= MaskLength() || IsLiteral(nPos) || sChar.IsEmpty())
    return FALSE;
  if (sChar == " ") {
    sChar = m_sPrompt;
    return TRUE;
  }
  if (sChar == m_sPrompt)
    return TRUE;
  const UINT nCode = CharCode(sChar);
  const GXMBCHARPROCS& f = *g_pCharProcs;
  switch (m_mask[(size_t)nPos][0]) {
    case '#':
      return f.pfnIsDigit(nCode);
    case '&':
      return TRUE;
    case '?':
      return f.pfnIsAlpha(nCode);
    case 'A':
      return f.pfnIsAlpha(nCode) || f.pfnIsDigit(nCode);
    case 'L':
      if (!f.pfnIsAlpha(nCode))
        return FALSE;
      sChar = CodeChar(f.pfnToLower(nCode), sChar);
      return TRUE;
    case 'U':
      if (!f.pfnIsAlpha(nCode))
        return FALSE;
      sChar = CodeChar(f.pfnToUpper(nCode), sChar);
      return TRUE;
    default:
      return FALSE;
  }
}

// Passing -1 finds the first editable position. The result is -1 when none follows, but a position
// already at or behind the bound comes back unchanged, so loops test the upper bound as well as
// the sign.
int CGXMaskData::GetNextDataPos(int nPos) const {
  const int nBound = IsEmptyMask() ? m_nMaxLength : MaskLength();
  if (nBound <= 0 || nPos >= nBound)
    return nPos;
  for (int i = nPos + 1; i < nBound; ++i)
    if (!IsLiteral(i))
      return i;
  return -1;
}

int CGXMaskData::GetPrevDataPos(int nPos) const {
  int i = nPos - 1;
  while (i >= 0 && IsLiteral(i))
    --i;
  return i;
}

// Takes text as typed: literals are skipped, not matched, and the first unsuitable character ends
// the input while those before it stay. With mask "##-##", "123" from 0 fills positions 0, 1 and 3
// and returns 4. An nPos of -1 clears the text first.
int CGXMaskData::PushInput(const char* pszText, int nPos, BOOL bInsert) {
  if (IsEmptyMask())
    return SetDisplayString(pszText, nPos, bInsert);
  if (nPos == -1) {
    ResetData();
    nPos = 0;
  }
  if ((int)m_data.size() != MaskLength())
    ResetData();
  if (nPos < 0 || nPos >= MaskLength())
    return -1;
  if (IsLiteral(nPos)) {
    nPos = GetNextDataPos(nPos);
    if (nPos < 0)
      return -1;
  }
  for (CString c : SplitChars(pszText)) {
    if (nPos >= MaskLength())
      break;
    if (IsLiteral(nPos)) {
      nPos = GetNextDataPos(nPos);
      if (nPos < 0)
        return -1;
    }
    if (!IsValidInput(nPos, c))
      break;
    if (bInsert) {
      if (!InsertAt(nPos, c))
        break;
    } else {
      m_data[(size_t)nPos] = c;
    }
    ++nPos;
  }
  return nPos;
}

// Unlike PushInput, this expects the literals in the text and returns -1 at the first mismatch.
// Characters placed before that stay, so a caller that needs the old text must keep a copy.
int CGXMaskData::SetDisplayString(const char* pszText, int nPos, BOOL bInsert) {
  if (nPos == -1) {
    ResetData();
    nPos = 0;
  }
  if (nPos < 0)
    return -1;
  const std::vector<CString> chars = SplitChars(pszText);
  if (IsEmptyMask()) {
    // Sized beforehand so that the indexed writes below stay in range; this also drops whatever
    // stood behind the placed characters.
    if (!bInsert)
      m_data.resize(chars.size() + (size_t)nPos);
    for (const CString& c : chars) {
      if (bInsert) {
        if (nPos > (int)m_data.size())
          m_data.resize((size_t)nPos);
        m_data.insert(m_data.begin() + nPos, c);
      } else {
        m_data[(size_t)nPos] = c;
      }
      ++nPos;
    }
    if ((int)m_data.size() > m_nMaxLength)
      m_data.resize((size_t)std::max(m_nMaxLength, 0));
    return nPos;
  }
  if ((int)m_data.size() != MaskLength())
    ResetData();
  for (CString c : chars) {
    if (nPos >= MaskLength())
      break;
    if (IsLiteral(nPos)) {
      if (c != m_mask[(size_t)nPos])
        return -1;
      if (!bInsert)
        m_data[(size_t)nPos] = c;
    } else {
      if (!IsValidInput(nPos, c))
        return -1;
      if (bInsert) {
        if (!InsertAt(nPos, c))
          return -1;
      } else {
        m_data[(size_t)nPos] = c;
      }
    }
    ++nPos;
  }
  m_data.resize((size_t)MaskLength());
  return nPos;
}

// nTo is inclusive, and -1 means up to the end. Under "##-##", the text "12-__" yields "12" when
// trimmed and "12" with two blanks otherwise.
void CGXMaskData::GetData(CString& sOut, int nFrom, int nTo, BOOL bTrimRight) const {
  if (IsEmptyMask()) {
    GetDisplayString(sOut, nFrom, nTo);
    return;
  }
  sOut.Empty();
  int nEnd = MaskLength();
  if (nTo != -1 && nTo + 1 <= nEnd)
    nEnd = nTo + 1;
  for (int i = std::max(nFrom, 0); i < nEnd && i < (int)m_data.size(); ++i) {
    if (IsLiteral(i))
      continue;
    sOut += m_data[(size_t)i] == m_sPrompt ? CString(" ") : m_data[(size_t)i];
  }
  if (bTrimRight)
    sOut.TrimRight();
}

void CGXMaskData::GetDisplayString(CString& sOut, int nFrom, int nTo) const {
  sOut.Empty();
  int nEnd = (int)m_data.size();
  if (nTo != -1 && nTo + 1 <= nEnd)
    nEnd = nTo + 1;
  for (int i = std::max(nFrom, 0); i < nEnd; ++i)
    sOut += m_data[(size_t)i];
}

// Pulls a caret position back to just behind the last filled position when it stands on a prompt:
// in "12-__", position 4 becomes 2. With nothing filled before it, the first editable position is
// returned.
int CGXMaskData::GetEndOfInput(int nPos) const {
  if (IsEmptyMask())
    return std::min(nPos, (int)m_data.size());
  if (nPos >= MaskLength() && nPos != 0) {
    const int nBefore = std::min(nPos, MaskLength()) - 1;
    if (!IsLiteral(nBefore) && !IsPrompt(nBefore))
      return nPos;
    nPos = nBefore;
  }
  const int q = IsLiteral(nPos) ? GetNextDataPos(nPos) : nPos;
  if (q >= 0 && q < MaskLength() && !IsPrompt(q))
    return nPos;
  int i = IsLiteral(nPos) ? GetPrevDataPos(nPos) : nPos;
  while (i > 0 && (IsLiteral(i) || IsPrompt(i)))
    --i;
  if (i > 0)
    return i + 1;
  // The loop above stops at 0 without testing it, so a filled first position is handled here.
  if (MaskLength() > 0 && !IsLiteral(0) && !IsPrompt(0))
    return 1;
  return GetNextDataPos(-1);
}

// Does not check sChar against the mask; callers do that first.
BOOL CGXMaskData::InsertAt(int nPos, const CString& sChar, int* pNext) {
  if (pNext != nullptr)
    *pNext = -1;
  if (IsEmptyMask()) {
    if ((int)m_data.size() >= m_nMaxLength || nPos < 0)
      return FALSE;
    m_data.insert(m_data.begin() + std::min(nPos, (int)m_data.size()), sChar);
    if (pNext != nullptr)
      *pNext = nPos + 1;
    return TRUE;
  }
  if (nPos < 0 || nPos > MaskLength())
    return FALSE;
  if ((int)m_data.size() != MaskLength())
    ResetData();
  // A literal keeps its place: the character goes to the editable position behind it.
  if (nPos < MaskLength() && IsLiteral(nPos))
    nPos = GetNextDataPos(nPos);
  const int nLast = GetPrevDataPos(MaskLength());
  if (nLast < 0 || nPos < 0 || nPos > nLast)
    return FALSE;
  int nFilled = nLast;
  while (nFilled >= 0 && (IsLiteral(nFilled) || IsPrompt(nFilled)))
    --nFilled;
  // The last editable position must be free, since shifting would otherwise push a character out.
  if (nFilled == nLast)
    return FALSE;
  // Runs from right to left so that no character is overwritten before it has moved. Inserting '9'
  // at 0 into "12-__" moves '2' to 3 and '1' to 1, giving "91-2_".
  for (int i = nFilled; i >= nPos; --i) {
    if (IsLiteral(i))
      continue;
    const int nNext = GetNextDataPos(i);
    if (nNext >= 0)
      m_data[(size_t)nNext] = m_data[(size_t)i];
  }
  m_data[(size_t)nPos] = sChar;
  if (pNext != nullptr) {
    const int nNext = GetNextDataPos(nPos);
    *pNext = nNext >= 0 ? nNext : nPos + 1;
  }
  return TRUE;
}

// The end comes first in the parameters and is exclusive. Deleting from 0 to 1 in "12-34" closes
// the gap across the literal and leaves "23-4_".
void CGXMaskData::DeleteRange(int nEnd, int nStart) {
  if (IsEmptyMask()) {
    nStart = std::clamp(nStart, 0, (int)m_data.size());
    nEnd = std::clamp(nEnd, nStart, (int)m_data.size());
    m_data.erase(m_data.begin() + nStart, m_data.begin() + nEnd);
    return;
  }
  if (nEnd < 0 || nEnd > MaskLength() || nStart < 0 || nStart >= MaskLength())
    return;
  if ((int)m_data.size() != MaskLength())
    ResetData();
  int nTarget = nStart;
  if (IsLiteral(nTarget)) {
    nTarget = GetNextDataPos(nTarget);
    if (nTarget < 0 || nTarget > nEnd)
      return;
  }
  int nSource = nEnd == MaskLength() ? -1 : (IsLiteral(nEnd) ? GetNextDataPos(nEnd) : nEnd);
  while (nSource >= 0 && nSource < MaskLength() && nTarget >= 0) {
    m_data[(size_t)nTarget] = m_data[(size_t)nSource];
    nTarget = GetNextDataPos(nTarget);
    nSource = GetNextDataPos(nSource);
  }
  for (; nTarget >= 0 && nTarget < MaskLength(); nTarget = GetNextDataPos(nTarget))
    m_data[(size_t)nTarget] = m_sPrompt;
}

BOOL CGXMaskData::IsDataValid() const {
  if (IsEmptyMask())
    return (int)m_data.size() <= m_nMaxLength;
  if ((int)m_data.size() != MaskLength())
    return FALSE;
  for (int i = 0; i < MaskLength(); ++i) {
    // A copy, because IsValidInput may rewrite it; a letter in the wrong case therefore still
    // counts as valid.
    CString c = m_data[(size_t)i];
    if (IsLiteral(i) ? c != m_mask[(size_t)i] : !IsValidInput(i, c))
      return FALSE;
  }
  return TRUE;
}

int CGXMaskData::PosToByte(int nPos) const {
  if (!s_bDbcsEnabled || nPos == -1)
    return nPos;
  int nBytes = 0;
  for (int i = 0; i < nPos && i < (int)m_data.size(); ++i)
    nBytes += m_data[(size_t)i].GetLength();
  return nPos < 1 ? 0 : nBytes;
}

// An offset inside a double-byte character rounds up to the position behind it.
int CGXMaskData::ByteToPos(int nOffset) const {
  if (!s_bDbcsEnabled || nOffset == -1)
    return nOffset;
  if (nOffset < 1)
    return 0;
  int nBytes = 0, i = 0;
  while (i < (int)m_data.size() && nBytes < nOffset)
    nBytes += m_data[(size_t)i++].GetLength();
  return i;
}

BOOL CGXMaskData::SetPromptChar(const CString& sPrompt, BOOL bReplaceInData) {
  if (sPrompt.GetLength() > 2 || (sPrompt.GetLength() == 2 && !GXIsLeadByte((BYTE)sPrompt[0])))
    return FALSE;
  const CString sNew = sPrompt.IsEmpty() ? CString("_") : sPrompt;
  // Must run before m_sPrompt changes, as the old prompt identifies the unfilled positions.
  // Literals that look like the prompt are left alone.
  if (bReplaceInData)
    for (int i = 0; i < (int)m_data.size(); ++i)
      if (!IsLiteral(i) && m_data[(size_t)i] == m_sPrompt)
        m_data[(size_t)i] = sNew;
  m_sPrompt = sNew;
  return TRUE;
}
