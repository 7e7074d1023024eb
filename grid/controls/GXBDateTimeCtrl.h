// The date/time edit apart from its window: a picture string (d, M, y, h, H, m, s, t and quoted
// texts) turned into a row of fields (numbers, lists of names, literal texts), the value shown in
// them, the current field, and what the keys do to it: steps up and down, Home and End, digits typed
// into a number field (committed when the field has all its digits, then the next field with fast
// input), type-ahead in a list of names (its prefix forgotten 2 seconds after the last letter, by a
// gadget timer), and the separators that move on. The date/time cell edits through one and draws its
// text.
// The fields also measure and draw themselves: the row is laid out in a strip, scrolls so that the
// current field shows, and a point in it finds the field under it.
// Not for: the serial arithmetic (GXDateTimeFields.h), the spin button or the calendar.
#ifndef GRID_CONTROLS_GXBDATETIMECTRL_H
#define GRID_CONTROLS_GXBDATETIMECTRL_H

#include "GXDateTimeFields.h"
#include "GXGadgetTimer.h"

#include <functional>
#include <vector>

// The field gadget ids (one bit each, so that sets of fields are masks); -1 a literal text.
enum : int {
  GX_DTID_HOUR12 = 1,
  GX_DTID_HOUR24 = 2,
  GX_DTID_MINUTE = 4,
  GX_DTID_SECOND = 8,
  GX_DTID_AMPM = 16,
  GX_DTID_DAY = 32,
  GX_DTID_DAYNAME = 64,
  GX_DTID_MONTH = 128,
  GX_DTID_MONTHNAME = 256,
  GX_DTID_YEAR2 = 512,
  GX_DTID_YEAR4 = 1024,
  GX_DTID_STATIC = -1
};

// The no-edit mask's bits.
enum : UINT {
  GX_DTNOEDIT_YEAR = 0x01,
  GX_DTNOEDIT_MONTH = 0x02,
  GX_DTNOEDIT_DAY = 0x04,
  GX_DTNOEDIT_HOUR = 0x08,
  GX_DTNOEDIT_MINUTE = 0x10,
  GX_DTNOEDIT_SECOND = 0x20
};

// One gadget of the row: a number, a list of names or a literal text. The kinds differ only in what
// they are made from (the constructors below), so the row keeps them alike and the id tells the kind.
struct CGXBDTGadget {
  int GetID() const { return nId; }
  BOOL IsList() const { return !entries.empty(); }
  // Its size in the measurer's font: a number as wide as its count of digits of "00000", a list as
  // its widest and its tallest name, a literal as its text.
  CSize CalcSize(CGXTextMeasurer& m) const;
  // Draws the shown text in the gadget's rectangle moved left by nScroll, cut to the clip: numbers
  // and names centred, literals from the left; a selected field in the highlight colours.
  void Draw(CGXGridSurface& surface, const CString& sShown, int nScroll, BOOL bSelected, DWORD rgbText,
            const CRect& clip) const;
  // A list's first name from nStart on (0 when outside the list), wrapping round once, that begins
  // with the prefix in any case (and that accept, when given, takes); -1 when none does.
  int FindEntry(const CString& sPrefix, int nStart, const std::function<BOOL(int)>& accept = nullptr) const;

  int nId = GX_DTID_STATIC;
  int nMin = 0, nMax = 0;
  int nDigits = 0;
  BOOL bPad = FALSE;
  BOOL bFocusable = FALSE;
  CString sText;                 // a literal text
  std::vector<CString> entries;  // a list's names
  int nValue = 0;                // a number, or a list's index
  CRect rect;                    // where the layout put it, before scrolling
};

// A literal text between the fields.
struct CGXBDTStaticGadget : CGXBDTGadget {
  explicit CGXBDTStaticGadget(const CString& sLiteral) { sText = sLiteral; }
};

// A number from nMin to nMax, typed with as many digits as nMax has; bPad shows leading zeros.
struct CGXBDTNumericGadget : CGXBDTGadget {
  CGXBDTNumericGadget(int nFieldId, int nLow, int nHigh, BOOL bZeroPad);
};

// One of a list of names (month or day names, AM/PM), its index the value.
struct CGXBDTListGadget : CGXBDTGadget {
  CGXBDTListGadget(int nFieldId, std::vector<CString> names);
};

// The last year a typed two-digit year may stand for: the system's setting, which the Windows build
// reads; 2029 (00 to 29 are of the 2000s, 30 to 99 of the 1900s) without the procedure or when it
// answers a year outside 1999 to 9999.
typedef int (*GX_TWODIGITYEARMAX_PROC)();
void GXSetTwoDigitYearMaxProc(GX_TWODIGITYEARMAX_PROC pfn);

// What always cuts a typed or pasted text into pieces, besides the separators: blanks, line ends and
// the date's own / . - :.
inline constexpr char GX_DATETIME_BREAKS[] = "/.-: \t\r\n";

class CGXBDateTimeCtrl;
// The first field from nFrom on that shows the text: a number field when the text begins with a digit
// and reads as its number, a field of names when the text is its name (in any case unless
// bMatchCase); -1 when none does.
int GXFindDateTimeField(const CGXBDateTimeCtrl& edit, const CString& sFind, BOOL bMatchCase, int nFrom);

class CGXBDateTimeCtrl : public CGXGadgetTimerClient {
 public:
  CGXBDateTimeCtrl();
  virtual ~CGXBDateTimeCtrl() = default;

  // 0 time, 1 short date, 2 long date, 3 custom, 4 date and time.
  void SetFormatType(int nType);
  void SetCustomFormat(const CString& sPicture);
  int GetFormatType() const { return m_nFormatType; }
  CString GetFormatString() const;
  BOOL FormatHasDate() const { return m_bFormatHasDate; }
  void SetNoEditFields(UINT nMask);
  // The locale's pictures and names may have changed: the fields are made anew, keeping the value;
  // the first field becomes current.
  void ReloadLocale() { Rebuild(); }

  // FALSE for a serial that cannot be split; no range check.
  BOOL SetDateTime(double dValue);
  double GetDateTime() const { return m_dValue; }
  // FALSE, changing nothing, when either limit cannot be split, the minimum is later or the mode is
  // none of 0 none, 1 time of day, 2 date, 3 date and time. The value is pulled onto the limit it
  // passes (in the fields the mode compares), without counting as a change.
  BOOL SetMinMax(double dMin, double dMax, int nMode);
  BOOL IsInRange(double dValue) const;

  const std::vector<CGXBDTGadget>& Fields() const { return m_fields; }
  int GetCurrent() const { return m_nCurrent; }
  // The first or last focusable field becomes current; FALSE when there is none.
  BOOL FirstField();
  BOOL LastField();
  BOOL NextField();
  BOOL PrevField();
  // The fields' texts in order, and where a field stands in it.
  CString DisplayText() const;
  void FieldSpan(int nIndex, int& nStart, int& nEnd) const;
  CString FieldText(int nIndex) const;
  // The field at a character index of the display text (the nearest focusable one), -1 without.
  int FieldAt(int nChar) const;
  // Makes a focusable field current, digits being typed committed first; FALSE for any other index.
  BOOL SetCurrentField(int nIndex);

  // Places the fields in a row in the strip: from its left edge + 1 and one pixel down, each as wide
  // and high as it measures; the scroll then brings the current field into view.
  void LayoutGadgets(CGXTextMeasurer& m, const CRect& strip);
  // The focusable field under a point of the strip (the first whose right edge is at or right of
  // its x, else the last); -1 without one.
  int GadgetFromPoint(CPoint point) const;
  // Scrolls the row so that the current field stands whole in the strip (its left edge when it is
  // wider than the strip).
  void ScrollToGadget();
  int GetScrollOffset() const { return m_nScroll; }
  // The width of the laid-out row.
  int GetGadgetsWidth() const;
  int GetGadgetsHeight() const;
  // Draws the fields that meet the clip; the current field highlighted when bShowCurrent.
  void DrawGadgets(CGXGridSurface& surface, DWORD rgbText, BOOL bShowCurrent, const CRect& clip) const;

  // The current field's keys; each answers whether the value changed.
  BOOL Step(BOOL bUp, int nStep = 1);
  BOOL Home();
  BOOL End();
  // A digit, a letter of a name, or the separator that stands after the field (which moves on).
  // FALSE when refused: a number the field can't take, another character while digits are being
  // typed (they are thrown away), a letter no name goes on with.
  BOOL TypeChar(char c);
  // Sets a focusable field from a text: a number field from its digits, a field of names from a name
  // (in any case) or the beginning of one; through the range check like a typed value. FALSE when
  // the text does not fit the field or the value is refused.
  BOOL SetFieldText(int nIndex, const CString& sText);
  // The characters that cut a typed or pasted text into pieces besides GX_DATETIME_BREAKS; "," by
  // default. FALSE, keeping the old ones, for a letter or a digit (which would cut the pieces).
  BOOL SetSeparators(const CString& sSeparators);
  const CString& GetSeparators() const { return m_sSeparators; }
  // Reads a text as this picture shows a value: its pieces, cut at GX_DATETIME_BREAKS and the
  // separators, go into the fields in order (a number field takes digits within its range,
  // a field of names a name or its beginning, in any case; a day name is only checked, the date
  // decides it), the picture's literal texts passed over; the fields the text does not reach keep
  // those of dStart. FALSE when a piece does not fit its field, pieces are left over, or the fields
  // make no date.
  BOOL ReadText(const CString& sText, double dStart, double& dValue) const;
  // Ends digits being typed into a number field; FALSE when the typed number is refused.
  BOOL CommitTyping();
  BOOL IsTyping() const { return m_nTyped > 0; }
  // The type-ahead prefix of a list field, and its time running out.
  const CString& GetTypeAheadPrefix() const { return m_sPrefix; }
  void OnTimer() override;

  BOOL GetFastInput() const { return m_bFastInput; }

  BOOL m_bFastInput = TRUE;
  BOOL m_bModified = FALSE;
  // A two-digit year typed keeps the century of the value instead of the system's rule.
  BOOL m_bKeepCentury = FALSE;

 protected:
  // The century of a typed two-digit year (0 to 99), by the system's two-digit-year setting.
  virtual int GetCentury(int nTwoDigitYear) const;
  // A change about to be made; FALSE refuses it.
  virtual BOOL OnChanging(double dNew) {
    (void)dNew;
    return TRUE;
  }
  // A change made by a key (after OnChanging agreed).
  virtual void OnChanged() {}
  // Typed input was refused (see TypeChar and CommitTyping): the window beeps.
  virtual void OnRefused() {}

 private:
  void Rebuild();
  void ParseFormat(const CString& sPicture);
  void UpdateGadgets();
  // Forgets the type-ahead prefix (a key, another field, a failed search).
  void EndTypeAhead();
  // Sets one field of the value (a step, a set, Home or End) through the range check; without bApply
  // only answers whether the change would be taken.
  BOOL OnGadgetEvent(int nEvent, int nId, int nParam, BOOL bApply = TRUE);
  BOOL Apply(double dNew, int nLevel);
  // A value outside the range pulled onto the violated limit: level n takes the limit's n smallest
  // fields (second, minute, hour, day, month) and requires the others to be the limit's already;
  // 0 pulls nothing, -1 everything.
  BOOL ValidateDateTime(double& dValue, int nLevel) const;
  // Stores a value that passed and shows it in the fields.
  void SetValueAndUpdate(double dValue);

  int m_nFormatType = 1;
  CString m_sCustom;
  BOOL m_bFormatHasDate = FALSE;
  UINT m_nNoEdit = 0;
  double m_dValue = 0.0;
  double m_dMin = GX_DATETIME_MIN, m_dMax = GX_DATETIME_MAX;
  int m_nMode = 0;
  std::vector<CGXBDTGadget> m_fields;
  int m_nCurrent = -1;
  int m_nTyped = 0, m_nTypedValue = 0;
  CString m_sPrefix;  // a list's type-ahead
  CString m_sSeparators = ",";
  CRect m_rectStrip;  // where the fields were laid out last
  int m_nScroll = 0;  // pixels the row is moved left in the strip
};

#endif  // GRID_CONTROLS_GXBDATETIMECTRL_H
