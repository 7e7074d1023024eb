// The calculator's keys and arithmetic apart from its window: the 20 keys with their characters, the
// entry being typed, the accumulator, the pending operator and the error state, and the display text.
// The pop-up calculator window draws this and feeds it the keys; the tests drive it directly.
// Not for: the window, its layout, fonts and painting.
#ifndef GRID_CONTROLS_GXBCALCULATOR_H
#define GRID_CONTROLS_GXBCALCULATOR_H

#include "GXGridCore.h"

enum : UINT { GX_LOCALE_SDECIMAL = 0x0E };

// The key ids that ExecuteKey takes.
enum : int {
  GX_CALC_MULTIPLY = 1,
  GX_CALC_ADD = 2,
  GX_CALC_SUBTRACT = 3,
  GX_CALC_DIVIDE = 4,
  GX_CALC_PERCENT = 5,
  GX_CALC_ENTER = 6,
  GX_CALC_CLEAR = 7,
  GX_CALC_CLEARENTRY = 8,
  GX_CALC_DIGIT0 = 9,  // to 18 for the digit 9
  GX_CALC_DECIMAL = 19,
  GX_CALC_BACKSPACE = 20,
};

// The resource strings of the Enter key's label and of the display in the error state.
enum : UINT { GX_IDS_CALC_ENTER = 20124, GX_IDS_CALC_ERROR = 20125 };

// The calculator's flags.
enum : int { GX_CALC_TRACKING = 1, GX_CALC_LEADBYTE = 2, GX_CALC_PRESET = 4, GX_CALC_ERROR = 8 };

// One key of the block, in creation order; an empty label on the separator key takes the separator.
struct CGXBCalcBtn {
  const char* pszLabel;
  int nId;
  const char* pszChars;  // the characters that press it (the separator key: none, it takes the separator)
  UINT nExtraKey;        // a virtual-key code that presses it, or 0
  int nColumns;
  BOOL bNewRow;
  DWORD rgbText;
};
extern const CGXBCalcBtn gxCalcKeys[20];

class CGXBCalculator {
 public:
  CGXBCalculator() = default;
  virtual ~CGXBCalculator() = default;

  // Before its window is made the value waits in the accumulator (the display has no room yet):
  // making the window keeps it, clearing the error its display gave.
  void SetValue(double dValue);
  // C: the accumulator and the entry cleared (not a value set before the window), no error, no
  // operator pending.
  void Reset();
  // The digits that fit a display of a width, from the widths of the separator and of "0"; the
  // fractional digits shown or typed are lowered to that capacity.
  void CalcDisplayCapacity(int cxDisplay, int cxSeparator, int cxZero);
  // FALSE for an id outside the key table.
  virtual BOOL ExecuteKey(int nId);
  // The key a typed character presses (lower-cased), or a virtual-key code; -1 when none.
  int KeyOfChar(char ch);
  static int KeyOfVirtualKey(UINT nVirtKey);

  // What the display shows: "Error " in the error state, else the entry ("0" when empty) with the
  // separator after it when it has none.
  CString DisplayText() const;
  const CString& GetDecimalSeparator();
  BOOL IsError() const { return (m_nCalcFlags & GX_CALC_ERROR) != 0; }
  // The accumulator's text with nDecimals digits, the separator in place and the trailing zeros of the
  // fraction cut off ("12." for 12).
  CString FormatNumber(double dValue, int nDecimals);

  int m_nCalcFlags = 0;
  double m_dAccumulator = 0.0;
  int m_nPendingOp = 0;
  BOOL m_bNewEntry = FALSE;
  int m_nMaxDecimals = 15;
  int m_nDisplayDigits = 0;  // set by the window's layout
  CString m_strEntry;
  CString m_strDecimal;

 protected:
  // A refused key; the window beeps.
  virtual void Beep() {}
  // Whether the calculator's own window is made; one shown by another's window (the currency
  // cell's) has none to wait for.
  virtual BOOL IsWindowCreated() const { return TRUE; }
  virtual void UpdateDisplay();
  BOOL OnDigit(int nId);
  BOOL OnDecimalPoint();
  BOOL OnBackspace();
  BOOL OnOperator(int nId);
  BOOL OnClear();
  BOOL OnClearEntry();

 private:
  // Characters before (a leading "-" not counted) and after the separator.
  void CountDigits(const CString& s, int& nInt, int& nFrac);
};

#endif  // GRID_CONTROLS_GXBCALCULATOR_H
