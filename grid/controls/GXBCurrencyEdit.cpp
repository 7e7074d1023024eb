// The currency edit's editing.
#include "GXBCurrencyEdit.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasDigit(const CString& s) {
  for (int i = 0; i < s.GetLength(); ++i)
    if (IsDigit(s[i]))
      return true;
  return false;
}

}  // namespace

// Counts from zero: in "$1,234" digit 1 is the "2" at index 3. The n-- runs only when a digit is
// met, so symbols and separators leave the count alone.
int GXCurrencyDigitIndex(const CString& s, int n) {
  for (int i = 0; i < s.GetLength(); ++i)
    if (IsDigit(s[i]) && n-- == 0)
      return i;
  return -1;
}

// The counterpart of GXCurrencyDigitIndex: for the digit at index 3 of "$1,234" it gives 1.
// Together they find a caret again after grouping has moved the characters. An index past the end
// counts the whole text.
int GXCurrencyDigitsBefore(const CString& s, int nIndex) {
  int n = 0;
  for (int i = 0; i < std::min(nIndex, s.GetLength()); ++i)
    n += IsDigit(s[i]) ? 1 : 0;
  return n;
}

CGXBCurrencyEdit::CGXBCurrencyEdit(BOOL bUseLocale) : m_format(bUseLocale) { Render(); }

// Rebuilds the text from the amount and sign, then brings the caret and selection back inside it.
// Whatever changes m_dValue, m_bNegative or m_format has to call this, or the text no longer
// matches them.
void CGXBCurrencyEdit::Render() {
  m_format.FormatValue(m_dValue, m_sText, m_bNegative);
  m_nCaret = ClampCaret(m_nCaret);
  const int n = m_sText.GetLength();
  // A select-all held as (0, -1) passes this test and survives a change of length; an explicit
  // range that no longer fits is dropped whole, not shortened.
  if (m_nSelStart != -1 && m_nSelEnd != -1 && (m_nSelStart > n || m_nSelEnd > n))
    m_nSelStart = -1, m_nSelEnd = 0;
}

int CGXBCurrencyEdit::ClampCaret(int nCaret) const { return std::clamp(nCaret, 0, m_sText.GetLength()); }

void CGXBCurrencyEdit::SetValue(double dValue) {
  const BOOL bNegative = dValue < 0.0;
  const double dAbs = bNegative ? -dValue : dValue;
  if (dAbs == m_dValue && bNegative == m_bNegative)
    return;
  // Recorded before the fields change, while m_sText still shows the old amount.
  SaveUndoState(nullptr, -1);
  m_dValue = dAbs;
  m_bNegative = bNegative;
  Render();
}

void CGXBCurrencyEdit::SetFormat(const CGXBCurrencyFormat& format) {
  if (m_format != format) {
    m_format = format;
    Render();
  }
}

BOOL CGXBCurrencyEdit::SetText(const CString& sText) {
  double d = 0.0;
  BOOL bNegative = FALSE;
  if (!m_format.ParseValue(sText, d, bNegative))
    return FALSE;
  // A text that parses to the present amount and sign is accepted, but writes no undo record and
  // is not rendered again.
  if (d != m_dValue || bNegative != m_bNegative) {
    SaveUndoState(nullptr, -1);
    m_dValue = d;
    m_bNegative = bNegative;
    Render();
  }
  return TRUE;
}

BOOL CGXBCurrencyEdit::SetSel(int nStart, int nEnd) {
  const int n = m_sText.GetLength();
  if (nStart == -1 && nEnd == 0) {
    m_nSelStart = -1, m_nSelEnd = 0;
    return TRUE;
  }
  if (nStart == 0 && nEnd == -1) {
    m_nSelStart = 0, m_nSelEnd = -1;
    m_nCaret = n;
    return TRUE;
  }
  // A reversed pair is accepted and keeps its direction: (5, 2) puts the caret at 2 with the
  // anchor at 5. GetOrderedSel turns it round for the code that cuts text.
  if (std::min(nStart, nEnd) < 0 || std::max(nStart, nEnd) > n)
    return FALSE;
  m_nSelStart = nStart, m_nSelEnd = nEnd;
  m_nCaret = nEnd;
  return TRUE;
}

void CGXBCurrencyEdit::GetOrderedSel(int& nFirst, int& nLast) const {
  if (!HasSelection()) {
    nFirst = nLast = m_nCaret;
  } else if (m_nSelEnd == -1) {
    nFirst = 0, nLast = m_sText.GetLength();
  } else {
    nFirst = std::min(m_nSelStart, m_nSelEnd), nLast = std::max(m_nSelStart, m_nSelEnd);
  }
}

// An index outside the text never moves the caret; without bExtend it still clears the selection.
void CGXBCurrencyEdit::SetCaretIndex(int nIndex, BOOL bExtend) {
  if (nIndex < 0 || nIndex > m_sText.GetLength()) {
    if (!bExtend)
      SetSel(-1, 0);
    return;
  }
  if (bExtend) {
    // The start of a selection is its fixed end. Extending from 3 to 5 and back to 3 leaves an
    // empty range, which counts as no selection, but the caret is then at 3 again and the anchor
    // is not lost.
    const int nAnchor = HasSelection() ? m_nSelStart : m_nCaret;
    m_nSelStart = nAnchor, m_nSelEnd = nIndex;
  } else {
    SetSel(-1, 0);
  }
  m_nCaret = nIndex;
}

CGXBCurrencyEdit::Layout CGXBCurrencyEdit::LayoutOf(const CString& s) const {
  Layout l;
  if (!m_format.FindNumberSpan(s, l.nFirst, l.nLast))
    return Layout();
  // A format without a decimal separator character is searched for a blank instead. The scan runs
  // from the right, so the last match inside the number span is taken.
  const char cSep = m_format.m_cDecimalSep != '\0' ? m_format.m_cDecimalSep : ' ';
  for (int i = l.nLast; i >= l.nFirst && l.nSep < 0; --i)
    if (s[i] == cSep)
      l.nSep = i;
  return l;
}

int CGXBCurrencyEdit::SeparatorCaret(const Layout& l) const {
  const BOOL bNoInteger = m_format.m_nIntegerDigits == 0;
  if (l.nSep >= 0)
    return bNoInteger ? l.nSep + 1 : l.nSep;
  if (bNoInteger)
    return 0;
  return l.nLast >= 0 ? l.nLast + 1 : m_sText.GetLength();
}

// Reaching past the number is judged against its span: in "$1.00" the span is 1 to 4, so the
// selection 1..5 covers it exactly, while 0..5 also takes in the symbol and sets *pBeyond.
BOOL CGXBCurrencyEdit::IsNumberSelected(BOOL* pBeyond) const {
  if (pBeyond != nullptr)
    *pBeyond = FALSE;
  if (m_nSelStart == 0 && m_nSelEnd == -1) {
    if (pBeyond != nullptr)
      *pBeyond = TRUE;
    return TRUE;
  }
  if (!HasSelection())
    return FALSE;
  int a, b;
  GetOrderedSel(a, b);
  const Layout l = LayoutOf(m_sText);
  if (l.nFirst < 0 || a > l.nFirst || b < l.nLast + 1)
    return FALSE;
  if (pBeyond != nullptr)
    *pBeyond = a < l.nFirst || b > l.nLast + 1;
  return TRUE;
}

// Parses an edited text and takes over its amount and sign. On failure nothing has changed. The
// text is rendered only when the amount or sign differs, so callers compare m_sText with their old
// copy to learn whether anything visible happened, and write the undo record themselves.
BOOL CGXBCurrencyEdit::Commit(const CString& sNewIn, const CString& sOld, int nOldCaret) {
  (void)sOld, (void)nOldCaret;
  CString sNew = sNewIn;
  // Removing every digit has to leave an amount: "$" is parsed as "$0".
  if (!HasDigit(sNew))
    sNew += '0';
  double d = 0.0;
  BOOL bNegative = FALSE;
  if (!m_format.ParseValue(sNew, d, bNegative))
    return FALSE;
  if (d != m_dValue || bNegative != m_bNegative) {
    m_dValue = d;
    m_bNegative = bNegative;
    Render();
  }
  return TRUE;
}

// Builds the edited text by one of three routes (selection replaced, integer part, fraction),
// commits it, then places the caret in the newly formatted text. The caret moves even when the
// text comes out the same, as with a 0 typed over a 0, though the result is then FALSE.
BOOL CGXBCurrencyEdit::InsertText(const CString& sInsert) {
  if (m_bReadOnly || sInsert.IsEmpty())
    return FALSE;
  const CString sOld = m_sText;
  const int nOldCaret = m_nCaret, nLen = sOld.GetLength();
  const Layout l = LayoutOf(sOld);
  const BOOL bSel = HasSelection();
  const BOOL bWhole = bSel && IsNumberSelected();
  int c = m_nCaret;
  // A caret in the symbol or sign, outside the number, is treated as standing at the decimal
  // separator, so the input still lands in the number.
  if (!bSel && l.nFirst >= 0 && (c < l.nFirst || c > l.nLast + 1))
    c = SeparatorCaret(l);
  auto inInteger = [&](int i) { return l.nSep < 0 || i <= l.nSep; };
  // Overwriting must not replace a separator, so the caret steps over it first. Stepping over the
  // decimal separator makes this a fraction edit below.
  if (m_bOverwrite && !bSel && inInteger(c) && c < nLen &&
      (sOld[c] == m_format.m_cDecimalSep || (m_format.m_cThousandSep != '\0' && sOld[c] == m_format.m_cThousandSep)))
    ++c;

  enum { kInteger, kFraction, kSelection } mode;
  CString sNew;
  int nAfter = c;
  if (bSel) {
    int a, b;
    GetOrderedSel(a, b);
    sNew = (a == 0 && b == nLen) ? sInsert : sOld.Left(a) + sInsert + sOld.Mid(b);
    nAfter = a + sInsert.GetLength();
    mode = kSelection;
  } else if (inInteger(c)) {
    if (!m_bOverwrite || (l.nSep < 0 && c >= nLen)) {
      sNew = sOld.Left(c) + sInsert + sOld.Mid(c);
      nAfter = c + sInsert.GetLength();
    } else {
      sNew = sOld.Left(c) + sInsert.Left(1) + sOld.Mid(c + 1);
      nAfter = c + 1;
    }
    mode = kInteger;
  } else if (c <= l.nLast) {
    // The fraction keeps its length: in "$1.00" with the caret at 3, a 5 gives "$1.50" and the
    // caret goes to 4. The input is cut at the end of the text so that the text cannot grow.
    const CString sPut = sInsert.Left(nLen - c);
    sNew = sOld.Left(c) + sPut + sOld.Mid(c + sPut.GetLength());
    mode = kFraction;
  } else {
    if (!m_bRollMode)
      return FALSE;
    // Right of the last fraction digit, roll mode shifts the fraction left and leaves the integer
    // part alone: "$1.23" and a 4 give "$1.34". Input at least as long as the fraction replaces it
    // with its own last digits.
    const CString sFraction = sOld.Mid(l.nSep + 1, l.nLast - l.nSep);
    const int f = sFraction.GetLength(), n = sInsert.GetLength();
    const CString sRolled = n >= f ? sInsert.Right(f) : sFraction.Mid(n) + sInsert;
    sNew = sOld.Left(l.nSep + 1) + sRolled + sOld.Mid(l.nLast + 1);
    mode = kFraction;
  }
  if (!Commit(sNew, sOld, nOldCaret))
    return FALSE;

  const int nNewLen = m_sText.GetLength();
  const Layout ln = LayoutOf(m_sText);
  int nCaret;
  // Grouping is added to the left of the caret, so an integer edit keeps the distance to the right
  // end. With grouping, "$999.00" with a 1 typed at 4 becomes "$9991.00", 3 characters from the
  // end; in "$9,991.00" that is index 6, still right after the 1.
  if (mode == kFraction)
    nCaret = std::min(c + sInsert.GetLength(), nNewLen);
  else if (mode == kSelection && bWhole)
    nCaret = SeparatorCaret(ln);
  else
    nCaret = nNewLen - (sNew.GetLength() - nAfter);
  // Keeps the caret out of a trailing symbol or sign. In roll mode this also holds it at the right
  // end, so the next digit rolls in too.
  if (ln.nLast >= 0)
    nCaret = std::min(nCaret, ln.nLast + 1);
  SetSel(-1, 0);
  m_nCaret = ClampCaret(nCaret);
  if (m_sText == sOld)
    return FALSE;
  SaveUndoState(&sOld, nOldCaret);
  return TRUE;
}

BOOL CGXBCurrencyEdit::DeleteChar() {
  if (m_bReadOnly)
    return FALSE;
  const CString sOld = m_sText;
  const int nOldCaret = m_nCaret, nLen = sOld.GetLength();
  const BOOL bSel = HasSelection();
  if (!bSel && m_nCaret >= nLen)
    return FALSE;
  const Layout l = LayoutOf(sOld);
  CString sNew;
  int nDigitsBefore = 0, nFractionCaret = -1;
  if (bSel) {
    int a, b;
    GetOrderedSel(a, b);
    sNew = sOld.Left(a) + sOld.Mid(b);
    nDigitsBefore = GXCurrencyDigitsBefore(sOld, a);
  } else {
    int p = m_nCaret;
    // Separators and symbols are skipped, so Delete in front of a comma removes the digit behind
    // it.
    while (p < nLen && !IsDigit(sOld[p]))
      ++p;
    if (p >= nLen)
      return FALSE;
    // An integer digit is taken out; a fraction digit becomes 0 and the caret passes it, so
    // repeated Delete clears the fraction from left to right.
    if (l.nSep < 0 || p < l.nSep) {
      sNew = sOld.Left(p) + sOld.Mid(p + 1);
      nDigitsBefore = GXCurrencyDigitsBefore(sOld, p);
    } else {
      sNew = sOld;
      sNew.SetAt(p, '0');
      nFractionCaret = p + 1;
    }
  }
  if (!Commit(sNew, sOld, nOldCaret))
    return FALSE;
  int nCaret;
  if (m_dValue == 0.0) {
    nCaret = SeparatorCaret(LayoutOf(m_sText));
  } else if (nFractionCaret >= 0) {
    nCaret = nFractionCaret;
  } else {
    // The caret returns in front of the digit that followed the deleted part. "$1,234.00" with the
    // caret at 2 loses the "2" and becomes "$134.00"; one digit stood before it, so the caret goes
    // to digit 1, at index 2.
    const int i = GXCurrencyDigitIndex(m_sText, nDigitsBefore);
    nCaret = i >= 0 ? i : m_sText.GetLength();
  }
  SetSel(-1, 0);
  m_nCaret = ClampCaret(nCaret);
  if (m_sText == sOld)
    return FALSE;
  SaveUndoState(&sOld, nOldCaret);
  return TRUE;
}

BOOL CGXBCurrencyEdit::Backspace() {
  if (HasSelection())
    return DeleteChar();
  if (m_bReadOnly)
    return FALSE;
  const CString sOld = m_sText;
  const int nOldCaret = m_nCaret;
  const Layout l = LayoutOf(sOld);
  const int nFirstDigit = GXCurrencyDigitIndex(sOld, 0);
  // With no digit left of the caret there is nothing to remove; the symbol and sign cannot be
  // erased this way.
  if (nFirstDigit < 0 || m_nCaret <= nFirstDigit)
    return FALSE;
  int t = std::min(m_nCaret, sOld.GetLength()) - 1;
  while (t >= 0 && !IsDigit(sOld[t]))
    --t;
  if (t < 0)
    return FALSE;
  const BOOL bInteger = l.nSep < 0 || t < l.nSep;
  const int nDigitsBefore = GXCurrencyDigitsBefore(sOld, t);
  CString sNew = sOld;
  if (bInteger)
    sNew = sOld.Left(t) + sOld.Mid(t + 1);
  else
    sNew.SetAt(t, '0');
  if (!Commit(sNew, sOld, nOldCaret))
    return FALSE;
  int nCaret;
  if (m_dValue == 0.0) {
    nCaret = SeparatorCaret(LayoutOf(m_sText));
  } else if (!bInteger) {
    // The caret lands left of the zeroed digit, so repeated Backspace walks through the fraction
    // and on into the integer part.
    nCaret = t;
  } else if (m_format.m_nIntegerDigits == -1) {
    // The caret goes right after the digit that preceded the removed one: "$1,234.00" with the
    // caret at 5 loses the "3" and gives "$124.00" with the caret at 3. When the first digit was
    // removed, it goes before the new first digit.
    nCaret = nDigitsBefore == 0 ? GXCurrencyDigitIndex(m_sText, 0) : GXCurrencyDigitIndex(m_sText, nDigitsBefore - 1) + 1;
  } else {
    nCaret = t + 1;
  }
  SetSel(-1, 0);
  m_nCaret = ClampCaret(nCaret);
  if (m_sText == sOld)
    return FALSE;
  SaveUndoState(&sOld, nOldCaret);
  return TRUE;
}

void CGXBCurrencyEdit::ToggleSign() {
  if (m_bReadOnly)
    return;
  BOOL bBeyond = FALSE;
  const BOOL bWhole = IsNumberSelected(&bBeyond);
  // The caret is kept relative to the first digit, because the sign can shift the number: 1 past
  // the start of "$12.00" stays 1 past it in "($12.00)".
  const int nRelative = m_nCaret - std::max(LayoutOf(m_sText).nFirst, 0);
  SaveUndoState(nullptr, -1);
  // With more than the number selected, the amount is made negative whatever it was. The selection
  // then shrinks to the number alone, so a digit typed next leaves the characters around it in
  // place, and another "-" flips the sign normally.
  m_bNegative = (bWhole && bBeyond) ? TRUE : !m_bNegative;
  Render();
  const Layout l = LayoutOf(m_sText);
  if (bWhole && bBeyond && l.nFirst >= 0) {
    m_nSelStart = l.nFirst, m_nSelEnd = l.nLast + 1;
    m_nCaret = l.nLast + 1;
  } else {
    SetSel(-1, 0);
    m_nCaret = ClampCaret(std::max(l.nFirst, 0) + nRelative);
  }
}

BOOL CGXBCurrencyEdit::TypeChar(char c) {
  if (c != '\0' && c == m_format.m_cDecimalSep) {
    const Layout l = LayoutOf(m_sText);
    if (l.nFirst < 0)
      return FALSE;
    SetSel(-1, 0);
    m_nCaret = l.nSep >= 0 ? l.nSep + 1 : l.nLast + 1;
    return TRUE;
  }
  if (c == '-') {
    ToggleSign();
    return TRUE;
  }
  if (IsDigit(c)) {
    // The result is not passed on: a digit counts as handled even when the text stays as it was.
    InsertText(CString(&c, 1));
    return TRUE;
  }
  return FALSE;
}

BOOL CGXBCurrencyEdit::FilterPasteText(CString& sText) const {
  // Text replacing the whole number may bring its own sign and separators, which Commit parses.
  // Anywhere else "1,2.5" is reduced to "125"; a text without digits becomes empty and InsertText
  // refuses it.
  if (IsNumberSelected())
    return TRUE;
  CString sDigits;
  for (int i = 0; i < sText.GetLength(); ++i)
    if (IsDigit(sText[i]))
      sDigits += sText[i];
  sText = sDigits;
  return TRUE;
}

BOOL CGXBCurrencyEdit::Paste(const CString& sText) {
  if (m_bReadOnly)
    return FALSE;
  CString s = sText;
  FilterPasteText(s);
  return InsertText(s);
}

BOOL CGXBCurrencyEdit::Clear() {
  if (m_bReadOnly)
    return FALSE;
  const CString sOld = m_sText;
  const int nOldCaret = m_nCaret;
  if (HasSelection()) {
    int a, b;
    GetOrderedSel(a, b);
    if (!Commit(sOld.Left(a) + sOld.Mid(b), sOld, nOldCaret))
      return FALSE;
  } else {
    m_dValue = 0.0;
    m_bNegative = FALSE;
    Render();
  }
  SetSel(-1, 0);
  m_nCaret = 0;
  if (m_sText == sOld)
    return FALSE;
  SaveUndoState(&sOld, nOldCaret);
  return TRUE;
}

// A null pText or a caret of -1 stands for the current one. There is a single record, so each call
// replaces the last. Editing steps that have already changed the text pass their old copy.
void CGXBCurrencyEdit::SaveUndoState(const CString* pText, int nCaret) {
  m_sUndoText = pText != nullptr ? *pText : m_sText;
  m_nUndoCaret = nCaret != -1 ? nCaret : m_nCaret;
  if (HasSelection())
    m_nUndoSelStart = m_nSelStart, m_nUndoSelEnd = m_nSelEnd;
  else
    m_nUndoSelStart = -1, m_nUndoSelEnd = 0;
  m_bCanUndo = TRUE;
}

BOOL CGXBCurrencyEdit::Undo() {
  if (!m_bCanUndo || m_bReadOnly)
    return FALSE;
  // The record is copied out first because SaveUndoState overwrites it with the current state;
  // that exchange is what lets a second Undo redo.
  const CString sText = m_sUndoText;
  const int nCaret = m_nUndoCaret, nSelStart = m_nUndoSelStart, nSelEnd = m_nUndoSelEnd;
  SaveUndoState(nullptr, -1);
  double d = 0.0;
  BOOL bNegative = FALSE;
  if (m_format.ParseValue(sText, d, bNegative)) {
    m_dValue = d;
    m_bNegative = bNegative;
    Render();
  }
  if (!SetSel(nSelStart, nSelEnd))
    SetSel(-1, 0);
  // Set after SetSel, which moves the caret to the end of the selection it restores.
  m_nCaret = ClampCaret(nCaret);
  return TRUE;
}
