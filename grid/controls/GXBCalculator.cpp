// The calculator's keys and arithmetic.
#include "GXBCalculator.h"

#include "GXCurrencyFormat.h"
#include "GXGridState.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Both are in COLORREF order, 0x00BBGGRR, so 0x800000 is a half-bright blue and 0x000080 a
// half-bright red.
const DWORD kBlue = 0x800000, kRed = 0x000080, kBlack = 0;

// The point the C runtime reads and prints in sscanf and Format. It can differ from
// GetDecimalSeparator, so OnOperator and FormatNumber swap one for the other.
char RuntimeDecimalPoint() {
  const lconv* lc = std::localeconv();
  return lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0' ? lc->decimal_point[0]
                                                                                       : '.';
}

}  // namespace

// Digit ids must run on from GX_CALC_DIGIT0, because ExecuteKey tests them as a range and OnDigit
// gets the character by subtraction. Both lookups return the first entry that matches, so a
// character or virtual key should appear once.
const CGXBCalcBtn gxCalcKeys[20] = {
    {"C", GX_CALC_CLEAR, "c", 0, 1, TRUE, kBlue},
    {"CE", GX_CALC_CLEARENTRY, "e", 0, 1, FALSE, kBlue},
    {"<-", GX_CALC_BACKSPACE, "\b", 46, 1, FALSE, kBlue},
    {"%", GX_CALC_PERCENT, "%", 0, 1, FALSE, kBlue},
    {"7", 16, "7", 0, 1, TRUE, kRed},
    {"8", 17, "8", 0, 1, FALSE, kRed},
    {"9", 18, "9", 0, 1, FALSE, kRed},
    {"/", GX_CALC_DIVIDE, "/", 0, 1, FALSE, kBlue},
    {"4", 13, "4", 0, 1, TRUE, kRed},
    {"5", 14, "5", 0, 1, FALSE, kRed},
    {"6", 15, "6", 0, 1, FALSE, kRed},
    {"*", GX_CALC_MULTIPLY, "*", 0, 1, FALSE, kBlue},
    {"1", 10, "1", 0, 1, TRUE, kRed},
    {"2", 11, "2", 0, 1, FALSE, kRed},
    {"3", 12, "3", 0, 1, FALSE, kRed},
    {"-", GX_CALC_SUBTRACT, "-", 0, 1, FALSE, kBlue},
    {"0", GX_CALC_DIGIT0, "0", 0, 2, TRUE, kRed},
    {"", GX_CALC_DECIMAL, "", 0, 1, FALSE, kRed},
    {"+", GX_CALC_ADD, "+", 0, 1, FALSE, kBlue},
    {"Enter", GX_CALC_ENTER, "=", 13, 4, TRUE, kBlack},
};

// Looked up on the first call and cached in m_strDecimal. Only the first character of the locale's
// string is kept, since callers search for and replace a single character.
const CString& CGXBCalculator::GetDecimalSeparator() {
  if (m_strDecimal.IsEmpty()) {
    CString s;
    m_strDecimal = GXGetLocaleInfo(GX_LOCALE_SDECIMAL, s) ? CString(s[0], 1) : CString(".");
  }
  return m_strDecimal;
}

int CGXBCalculator::KeyOfChar(char ch) {
  const char c = (ch >= 'A' && ch <= 'Z') ? (char)(ch - 'A' + 'a') : ch;
  for (const CGXBCalcBtn& key : gxCalcKeys) {
    // The decimal key is matched against the locale's separator: where that is ',', a typed '.'
    // finds no key. The test for '\0' is needed because strchr would find the terminator of every
    // string.
    const BOOL bHit = key.nId == GX_CALC_DECIMAL ? c == GetDecimalSeparator()[0]
                                                 : c != '\0' && std::strchr(key.pszChars, c) != nullptr;
    if (bHit)
      return key.nId;
  }
  return -1;
}

// An nExtraKey of 0 marks a key without a virtual key, so it is skipped before comparing.
int CGXBCalculator::KeyOfVirtualKey(UINT nVirtKey) {
  for (const CGXBCalcBtn& key : gxCalcKeys)
    if (key.nExtraKey != 0 && key.nExtraKey == nVirtKey)
      return key.nId;
  return -1;
}

// Reset comes first because it may zero the accumulator. A value set before the window exists
// raises GX_CALC_PRESET, which makes later Resets keep both the value and its text.
void CGXBCalculator::SetValue(double dValue) {
  Reset();
  m_dAccumulator = dValue;
  if (!IsWindowCreated())
    m_nCalcFlags |= GX_CALC_PRESET;
  UpdateDisplay();
}

// One digit less than fits beside the separator, so that a "-" still has room; never below one.
void CGXBCalculator::CalcDisplayCapacity(int cxDisplay, int cxSeparator, int cxZero) {
  const int nDigits = std::max(1, (cxDisplay - 4 - cxSeparator) / std::max(1, cxZero) - 1);
  m_nDisplayDigits = nDigits;
  // The decimals are only ever lowered here; a wider display later does not bring them back.
  m_nMaxDecimals = std::min(m_nMaxDecimals, nDigits);
}

void CGXBCalculator::Reset() {
  if ((m_nCalcFlags & GX_CALC_PRESET) == 0) {
    m_dAccumulator = 0.0;
    m_strEntry.Empty();
  }
  // The error, the pending operator and the entry state are cleared even when a preset value is
  // kept.
  m_nCalcFlags &= ~GX_CALC_ERROR;
  m_nPendingOp = 0;
  m_bNewEntry = TRUE;
}

// Digits, separator and backspace edit m_strEntry directly; operators work on m_dAccumulator and
// write the result back to the entry through UpdateDisplay. FALSE means an unknown id or a key
// that was refused.
BOOL CGXBCalculator::ExecuteKey(int nId) {
  if (nId >= GX_CALC_DIGIT0 && nId <= GX_CALC_DIGIT0 + 9)
    return OnDigit(nId);
  switch (nId) {
    case GX_CALC_DECIMAL:
      return OnDecimalPoint();
    case GX_CALC_BACKSPACE:
      return OnBackspace();
    case GX_CALC_ADD:
    case GX_CALC_SUBTRACT:
    case GX_CALC_DIVIDE:
    case GX_CALC_MULTIPLY:
    case GX_CALC_ENTER:
    case GX_CALC_PERCENT:
      return OnOperator(nId);
    case GX_CALC_CLEAR:
      return OnClear();
    case GX_CALC_CLEARENTRY:
      return OnClearEntry();
    default:
      return FALSE;
  }
}

// Neither count includes the sign or the separator: "-12.50" gives 2 and 2, and an empty string
// gives 0 and 0.
void CGXBCalculator::CountDigits(const CString& s, int& nInt, int& nFrac) {
  const int nStart = s.GetLength() > 0 && s[0] == '-' ? 1 : 0;
  const int nSep = s.Find(GetDecimalSeparator()[0]);
  nInt = (nSep < 0 ? s.GetLength() : nSep) - nStart;
  nFrac = nSep < 0 ? 0 : s.GetLength() - nSep - 1;
}

BOOL CGXBCalculator::OnDigit(int nId) {
  if (IsError()) {
    Beep();
    return FALSE;
  }
  if (m_bNewEntry) {
    m_strEntry.Empty();
    m_bNewEntry = FALSE;
  }
  const char c = (char)('0' + nId - GX_CALC_DIGIT0);
  // A leading zero is accepted but not stored, so typing 007 leaves "7". DisplayText shows an
  // empty entry as 0.
  if (c == '0' && m_strEntry.IsEmpty())
    return TRUE;
  const int nStart = m_strEntry.GetLength() > 0 && m_strEntry[0] == '-' ? 1 : 0;
  // A double holds 15 significant decimal digits. The zero in "0.123" is not significant but
  // CountDigits counts it, hence 16.
  const int nLimit = std::min(m_nDisplayDigits, m_strEntry.Mid(nStart).Left(1) == "0" ? 16 : 15);
  int i, f;
  CountDigits(m_strEntry, i, f);
  const BOOL bHasSep = m_strEntry.Find(GetDecimalSeparator()[0]) >= 0;
  // The 13 integer digits match the limit in UpdateDisplay, beyond which a result is an error.
  if (f < m_nMaxDecimals && (bHasSep || i < 13) && i + f < nLimit) {
    m_strEntry += c;
    return TRUE;
  }
  Beep();
  return FALSE;
}

BOOL CGXBCalculator::OnDecimalPoint() {
  if (IsError()) {
    Beep();
    return FALSE;
  }
  if (m_bNewEntry) {
    m_strEntry.Empty();
    m_bNewEntry = FALSE;
  }
  // A second separator is ignored without a beep.
  if (m_strEntry.Find(GetDecimalSeparator()[0]) < 0) {
    if (m_strEntry.IsEmpty())
      m_strEntry = "0";
    m_strEntry += GetDecimalSeparator();
  }
  return TRUE;
}

BOOL CGXBCalculator::OnBackspace() {
  if (IsError()) {
    Beep();
    return FALSE;
  }
  // Only digits being typed can be removed; a shown result stays as it is.
  if (!m_bNewEntry && !m_strEntry.IsEmpty())
    m_strEntry = m_strEntry.Left(m_strEntry.GetLength() - 1);
  return TRUE;
}

// Applies the operator pressed earlier to the accumulator and the entry, then stores the new one
// as pending. There is no precedence: 2 + 3 * 4 Enter first makes 5, then 20.
BOOL CGXBCalculator::OnOperator(int nId) {
  if (IsError()) {
    Beep();
    return FALSE;
  }
  double x = 0.0;
  if (!m_strEntry.IsEmpty()) {
    CString s = m_strEntry;
    const int nSep = s.Find(GetDecimalSeparator()[0]);
    if (nSep >= 0)
      s.SetAt(nSep, RuntimeDecimalPoint());
    if (std::sscanf(s, "%lf", &x) != 1)
      return FALSE;
  }
  if (nId == GX_CALC_PERCENT) {
    // 200 * 5 % gives 5 * 200 * 0.01 = 10, and leaves no operator pending.
    x = (m_nPendingOp == GX_CALC_MULTIPLY || m_nPendingOp == GX_CALC_DIVIDE) ? x * m_dAccumulator * 0.01 : 0.0;
    nId = 0;
  } else {
    switch (m_nPendingOp) {
      case GX_CALC_MULTIPLY:
        x = x * m_dAccumulator;
        break;
      case GX_CALC_ADD:
        x = x + m_dAccumulator;
        break;
      case GX_CALC_SUBTRACT:
        // The accumulator is the left operand, the entry the right one; the order matters here and
        // in the division.
        x = m_dAccumulator - x;
        break;
      case GX_CALC_DIVIDE:
        if (x == 0.0)
          m_nCalcFlags |= GX_CALC_ERROR;
        else
          x = m_dAccumulator / x;
        break;
      default:
        break;
    }
  }
  // After a division by zero the accumulator and pending operator stay untouched, and the error
  // blocks digits and operators until C or CE resets it.
  if (!IsError()) {
    m_dAccumulator = x;
    m_bNewEntry = TRUE;
    m_nPendingOp = nId == GX_CALC_ENTER ? 0 : nId;
    UpdateDisplay();
  }
  return TRUE;
}

BOOL CGXBCalculator::OnClear() {
  Reset();
  return TRUE;
}

BOOL CGXBCalculator::OnClearEntry() {
  if (IsError()) {
    Reset();
    return TRUE;
  }
  // Only the operand is dropped; the accumulator and pending operator remain, so 8 + 5 CE 3 Enter
  // gives 11.
  m_strEntry.Empty();
  m_bNewEntry = TRUE;
  return TRUE;
}

// Printed into a growing string: a double may have 309 integer digits before the overflow test.
CString CGXBCalculator::FormatNumber(double dValue, int nDecimals) {
  CString s;
  s.Format("%.*f", std::max(nDecimals, 0), dValue);
  const int nPoint = s.ReverseFind(RuntimeDecimalPoint());
  if (nPoint >= 0) {
    s.SetAt(nPoint, GetDecimalSeparator()[0]);
    int nEnd = s.GetLength();
    // Trailing zeros go but the separator stays: 2.50 becomes "2.5" and 3.00 becomes "3.". Without
    // a separator nothing is stripped, so the zeros of 100 survive.
    while (nEnd > nPoint + 1 && s[nEnd - 1] == '0')
      --nEnd;
    s = s.Left(nEnd);
  }
  // A negative value too small for the decimals shown is zero, not "-0.".
  if (s.GetLength() > 1 && s[0] == '-' && s.Mid(1).SpanIncluding("0" + GetDecimalSeparator()) == s.Mid(1))
    s = s.Mid(1);
  return s;
}

// An amount with more than 13 integer digits, or none at all (an infinite result), is an error.
void CGXBCalculator::UpdateDisplay() {
  if (!std::isfinite(m_dAccumulator)) {
    m_nCalcFlags |= GX_CALC_ERROR;
    return;
  }
  const int nLimit = std::min(m_nDisplayDigits, (m_dAccumulator > -1.0 && m_dAccumulator < 1.0) ? 16 : 15);
  CString s = FormatNumber(m_dAccumulator, m_nMaxDecimals);
  int i, f;
  CountDigits(s, i, f);
  if (i > nLimit || i > 13) {
    m_nCalcFlags |= GX_CALC_ERROR;
    return;
  }
  // With a limit of 8, 1234.56789 has 4 + 5 digits, so it is printed again with 4 decimals as
  // 1234.5679.
  if (i + f > nLimit) {
    // Fewer decimals may round the integer part up by a digit (9.99 to 10.): tested once more.
    s = FormatNumber(m_dAccumulator, nLimit - i);
    CountDigits(s, i, f);
    if (i > nLimit || i > 13) {
      m_nCalcFlags |= GX_CALC_ERROR;
      return;
    }
  }
  // The text becomes the entry, so the next operator reads back the rounded number as its operand,
  // not the full accumulator. On the error paths above, the old entry is left in place.
  m_strEntry = s;
}

// The error text is string 20125 of the resources, "Error " where they have none.
CString CGXBCalculator::DisplayText() const {
  if (IsError()) {
    CString sError;
    return GXLoadString(GX_IDS_CALC_ERROR, sError) ? sError : CString("Error ");
  }
  CString s = m_strEntry.IsEmpty() ? CString("0") : m_strEntry;
  // This method is const, so it reads the cached separator instead of calling GetDecimalSeparator,
  // with "." until the cache is filled.
  const CString sSep = m_strDecimal.IsEmpty() ? CString(".") : m_strDecimal;
  // The separator is shown even for whole numbers: "12" appears as "12.".
  if (s.Find(sSep[0]) < 0)
    s += sSep;
  return s;
}
