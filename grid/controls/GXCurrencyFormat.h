// The currency number format: an amount (absolute value and a separate negative flag) turned into the
// text a currency edit shows and back, by symbol, separators, grouping, digit counts and the positive
// and negative patterns. A plain value that the currency edit window owns and the currency cell and the
// calculator copy. The user's locale is read through a hook that the Windows build fills in.
// Not for: the edit window or the cell (their keys, caret and drawing).
#ifndef GRID_CONTROLS_GXCURRENCYFORMAT_H
#define GRID_CONTROLS_GXCURRENCYFORMAT_H

#include "GXGridCore.h"

// The locale items the format reads, by their platform numbers.
enum : UINT {
  GX_LOCALE_IDIGITS = 0x11,
  GX_LOCALE_ILZERO = 0x12,
  GX_LOCALE_SMONDECIMALSEP = 0x16,
  GX_LOCALE_SMONTHOUSANDSEP = 0x17,
  GX_LOCALE_SMONGROUPING = 0x18,
  GX_LOCALE_ICURRDIGITS = 0x19,
  GX_LOCALE_SCURRENCY = 0x14,
  GX_LOCALE_ICURRENCY = 0x1B,
  GX_LOCALE_INEGCURR = 0x1C,
};

// Reads one item of the user's default locale; FALSE (or an empty text) leaves the default.
typedef BOOL (*GX_LOCALEINFO_PROC)(UINT nType, CString& sValue);
void GXSetLocaleInfoProc(GX_LOCALEINFO_PROC pfn);
BOOL GXGetLocaleInfo(UINT nType, CString& sValue);

enum : int { GX_CURRENCY_POSITIVE_FORMATS = 4, GX_CURRENCY_NEGATIVE_FORMATS = 16 };
// The most digits an amount shows on either side of its separator: more than the largest amount has
// before it, so a larger count from a style or the locale pads or rounds nothing more and cannot make
// a text of any length.
enum : int { GX_CURRENCY_MAX_DIGITS = 340 };

class CGXBCurrencyFormat {
 public:
  explicit CGXBCurrencyFormat(BOOL bUseLocale = FALSE);
  virtual ~CGXBCurrencyFormat() = default;
  CGXBCurrencyFormat(const CGXBCurrencyFormat&) = default;

  virtual BOOL ParseValue(const CString& sText, double& dValue, BOOL& bNegative) const;
  virtual void FormatValue(double dValue, CString& sOut, BOOL bNegative) const;
  virtual int FindDecimalSeparator(const CString& sText, char ch = '\0') const;
  virtual BOOL FindNumberSpan(const CString& sText, int& nFirst, int& nLast) const;
  virtual CGXBCurrencyFormat& operator=(const CGXBCurrencyFormat& other);
  virtual BOOL operator==(const CGXBCurrencyFormat& other) const;
  virtual BOOL operator!=(const CGXBCurrencyFormat& other) const { return !(*this == other); }

  void InitFromLocale();
  // FALSE (nothing changes) for a digit other than "0" and for a sign character ("-", "(", ")").
  BOOL SetFillChar(char c);
  void SetBackgroundColor(DWORD cr) { m_crBackground = cr, m_nColorFlags |= 1; }
  void SetNegativeColor(DWORD cr) { m_crNegative = cr, m_nColorFlags |= 2; }
  void SetPositiveColor(DWORD cr) { m_crPositive = cr, m_nColorFlags |= 4; }
  BOOL GetBackgroundColor(DWORD& cr) const { return GetColor(1, m_crBackground, cr); }
  BOOL GetNegativeColor(DWORD& cr) const { return GetColor(2, m_crNegative, cr); }
  BOOL GetPositiveColor(DWORD& cr) const { return GetColor(4, m_crPositive, cr); }
  // An index outside the pattern table changes nothing.
  void SetPositiveFormat(int n);
  void SetNegativeFormat(int n);

  // The pattern's prefix and suffix with the symbol put in; an index outside its table uses entry 0.
  void GetPattern(BOOL bNegative, CString& sPrefix, CString& sSuffix) const;
  // How a pattern shows the amount 1 with the symbol "$" ("($1)", "1 $-"): the texts of the choice
  // lists that pick a pattern, so a label always matches the pattern its index selects.
  static CString PatternLabel(BOOL bNegative, int nIndex);
  static CString PatternChoices(BOOL bNegative);

  BOOL m_bLeadingZero = TRUE;
  BOOL m_bDecimalLine = FALSE;
  BOOL m_bRollDigits = FALSE;
  BOOL m_bFillBeforeGrouping = FALSE;
  CString m_strSymbol = "$";
  CString m_strGrouping = "3;0";
  char m_cThousandSep = ',';
  char m_cDecimalSep = '.';
  char m_cFillChar = ' ';
  // Colours as 0x00BBGGRR.
  DWORD m_crBackground = 0;
  DWORD m_crNegative = 0;
  DWORD m_crPositive = 0;
  DWORD m_crDecimalLine;
  int m_nColorFlags = 0;
  int m_nPositiveFormat = 0;
  int m_nNegativeFormat = 0;
  // Integer digits shown, -1 for unlimited; only the owner sets a limit, the locale never does.
  int m_nIntegerDigits = -1;
  int m_nFractionDigits = 2;

 private:
  BOOL GetColor(int nFlag, DWORD crSet, DWORD& cr) const {
    if ((m_nColorFlags & nFlag) == 0)
      return FALSE;
    cr = crSet;
    return TRUE;
  }
  // The character that stands for the decimal separator in a shown text (a blank when there is none).
  char ShownDecimalSep() const { return m_cDecimalSep != '\0' ? m_cDecimalSep : ' '; }
};

// Step 1 of the formatting, which the cell's stored value also follows: the integer part of an
// absolute amount reduced to its leading nDigits digits (below 0: unlimited), the fraction kept.
double GXCurrencyReduceDigits(double dValue, int nDigits);


// --- the currency cell's format and value texts ---------------------------------------------------

class CGXStyle;
class CGXStylesMap;

enum : WORD {
  GX_IDS_UA_CURRENCY_SEPARATORS = 51045,
  GX_IDS_UA_CURRENCY_ATTRIBUTES = 51046,
  GX_IDS_UA_CURRENCY_POSITIVE = 51047,
  GX_IDS_UA_CURRENCY_NEGATIVE = 51048,
  GX_IDS_UA_CURRENCY_INTEGERDIGITS = 51049,
  GX_IDS_UA_CURRENCY_FRACTIONDIGITS = 51050,
  GX_IDS_UA_CURRENCY_SYMBOL = 51054
};

// Sets a format from the currency attributes a style carries (leading zero, decimal line and fill
// character; patterns; digit counts; symbol, "0..." for none; separators, "0" for no grouping).
void GXApplyCurrencyStyle(const CGXStyle& style, CGXBCurrencyFormat& f);
// The value text a currency cell stores: a plain signed decimal with the format's fractional digits.
CString GXCurrencyValueText(double dValue, BOOL bNegative, int nFractionDigits);
// A typed or shown text as the cell's value text under the style's format; FALSE when it does not
// parse. An empty text stays empty.
BOOL GXCurrencyTextToValue(const CGXStyle& style, CString& sText);
// The currency attributes with the controls that edit them; the pattern lists are made from the
// pattern tables.
void GXAddCurrencyUserAttributes(CGXStylesMap* pStylesMap);

#endif  // GRID_CONTROLS_GXCURRENCYFORMAT_H
