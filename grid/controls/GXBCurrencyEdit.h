// The currency edit's editing apart from any window: a formatted amount with its caret and selection,
// where every keystroke edits the formatted text, which is parsed and formatted again so grouping,
// symbol and sign stay in place while the user types. Fraction digits are overwritten, never inserted
// or removed; roll mode pushes typed fraction digits in from the right; an undo record swaps with the
// current state, so a second undo redoes. The currency cell edits through one of these; its window
// (the Windows build's self-drawn "CGXBCurrencyEdit" window) or the cell itself draws it.
// Not for: the number format itself (GXCurrencyFormat.h), drawing, the clipboard or the calculator.
#ifndef GRID_CONTROLS_GXBCURRENCYEDIT_H
#define GRID_CONTROLS_GXBCURRENCYEDIT_H

#include "GXBDropEdit.h"
#include "GXCurrencyFormat.h"

class CGXBCurrencyEdit : public CGXBDropEdit {
 public:
  explicit CGXBCurrencyEdit(BOOL bUseLocale = TRUE);
  ~CGXBCurrencyEdit() override = default;

  // The drop-down opens the calculator; the plain editing has none to open (FALSE), the cell does.
  virtual BOOL ShowCalculator() { return FALSE; }
  void OnDropDown() override { ShowCalculator(); }

  // The signed value; the text is formatted again only when the amount or the sign differs.
  void SetValue(double dValue);
  double GetValue() const { return m_bNegative ? -m_dValue : m_dValue; }
  double GetAbsValue() const { return m_dValue; }
  BOOL IsNegative() const { return m_bNegative; }
  // A different format renders the text again from the stored value.
  void SetFormat(const CGXBCurrencyFormat& format);
  const CGXBCurrencyFormat& GetFormat() const { return m_format; }
  // The text parsed and shown formatted; FALSE (nothing changes) when it does not parse.
  BOOL SetText(const CString& sText);
  const CString& GetText() const { return m_sText; }

  // (-1, 0) clears the selection and leaves the caret; (0, -1) selects all with the caret at the end;
  // any other pair out of 0..length is refused.
  BOOL SetSel(int nStart, int nEnd);
  BOOL HasSelection() const { return m_nSelStart != -1 && m_nSelStart != m_nSelEnd; }
  // The ordered selection; (caret, caret) without one.
  void GetOrderedSel(int& nFirst, int& nLast) const;
  int GetCaret() const { return m_nCaret; }
  // Moves the caret; with bExtend the selection reaches from its anchor to the caret.
  void SetCaretIndex(int nIndex, BOOL bExtend);

  // The editing steps; each answers whether the text changed.
  BOOL InsertText(const CString& sText);
  BOOL DeleteChar();
  BOOL Backspace();
  void ToggleSign();
  void ToggleOverwrite() { m_bOverwrite = !m_bOverwrite; }
  // A typed character: the decimal separator moves the caret into the fraction, "-" flips the sign,
  // a digit is inserted; TRUE when the character did something.
  BOOL TypeChar(char c);
  // Keeps only the digits of a pasted text unless the whole number is selected.
  BOOL FilterPasteText(CString& sText) const;
  BOOL Paste(const CString& sText);
  // The selection removed, or the value 0 without one.
  BOOL Clear();
  BOOL Undo();
  BOOL CanUndo() const { return m_bCanUndo; }
  void EmptyUndoBuffer() { m_bCanUndo = FALSE; }
  void SaveUndoState(const CString* pText, int nCaret);
  // Whether the selection covers the number from its first to its last digit; *pBeyond tells that it
  // reaches past it. (0, -1) counts as both.
  BOOL IsNumberSelected(BOOL* pBeyond = nullptr) const;

  BOOL m_bRollMode = FALSE;
  BOOL m_bGroupFill = FALSE;
  BOOL m_bOverwrite = FALSE;
  BOOL m_bReadOnly = FALSE;

 private:
  struct Layout {
    int nFirst = -1, nLast = -1;  // the number span, -1 without digits
    int nSep = -1;                // the decimal separator inside the span, -1 without one
  };
  Layout LayoutOf(const CString& s) const;
  // Where the caret goes in the fraction: the decimal separator (after it with an integer limit of 0),
  // else right of the last digit.
  int SeparatorCaret(const Layout& l) const;
  // Sets an edited text (a "0" added to a text without digits), keeping the old state for undo.
  BOOL Commit(const CString& sNew, const CString& sOld, int nOldCaret);
  void Render();
  int ClampCaret(int nCaret) const;

  CGXBCurrencyFormat m_format;
  double m_dValue = 0.0;
  BOOL m_bNegative = FALSE;
  CString m_sText;
  int m_nCaret = 0;
  int m_nSelStart = -1, m_nSelEnd = 0;
  BOOL m_bCanUndo = FALSE;
  CString m_sUndoText;
  int m_nUndoCaret = -1, m_nUndoSelStart = -1, m_nUndoSelEnd = 0;
};

// The n-th digit's index in a text (-1 when it has fewer), and the number of digits before an index.
int GXCurrencyDigitIndex(const CString& s, int n);
int GXCurrencyDigitsBefore(const CString& s, int nIndex);

#endif  // GRID_CONTROLS_GXBCURRENCYEDIT_H
