// The month calendar apart from its window: the displayed month laid out as 42 day boxes from the
// first day of the week, the highlighted date and its box, the sorted selected dates, the steps by
// day, week, month and year that the title buttons and the keys make, the places of the title, the
// day bar and the boxes in a client area, and what a press, a drag and a release of the mouse over
// a box do. Dates are whole day serials (days from 30 December 1899). The pop-up calendar window
// draws this and feeds it clicks and keys.
// Not for: the window, its fonts and painting.
#ifndef GRID_CONTROLS_GXBCALENDAR_H
#define GRID_CONTROLS_GXBCALENDAR_H

#include "GXBPanel.h"
#include "GXDateTimeFields.h"

#include <cstdint>
#include <ctime>
#include <vector>

// Calendar option bits.
enum : uint32_t {
  GXB_CAL_CHOOSE = 0x100,          // a release over the calendar while tracking, or a double click, ends with OK
  GXB_CAL_OTHERMONTHS = 0x200,     // days of the adjacent months are picked without switching the month
  GXB_CAL_HIGHLIGHTABLE = 0x4000,  // days may be highlighted; the title and the day bar go without it
  GXB_CAL_SELECTABLE = 0x8000,     // days may be selected; the title and the day bar go without it
  GXB_CAL_FITFONTS = 0x10000,      // fit the three fonts to their panels
  GXB_CAL_AUTOSIZE = 0x20000,      // size the window from the measured contents
  GXB_CAL_OKONHIGHLIGHT = 0x40000, // every highlight change of a shown day ends the calendar with OK
  GXB_CAL_MONTHBUTTONS = 0x80000,  // the title's "<" and ">"
  GXB_CAL_YEARBUTTONS = 0x100000,  // the title's "<<" and ">>"
  GXB_CAL_KEYS = 0x200000,         // handle the keyboard
  GXB_CAL_LOCKMONTH = 0x400000,    // once the window is made the displayed month never changes
  GXB_CAL_RESIZABLE = 0x800000,    // the window's sizing borders size it; without it they answer as its client area
  GXB_CAL_TRACK = 0x1000000        // a press highlights, and the highlight follows the mouse while it is down
};

// What the calendar tells its owner, posted: wParam the on/off flag (or 0), lParam the day box
// (a const CGXBDayBox*, or 0).
enum : UINT {
  GXBM_CALHIGHLIGHT = 2005,  // a shown day was highlighted or lost its highlight
  GXBM_CALSELECT = 2006,     // a shown day was selected or lost its selection
  GXBM_CALOK = 2007,         // the calendar ends with its highlighted day
  GXBM_CALCANCEL = 2008      // the calendar ends without a day
};

// Where a pop-up of the outer size w by h goes beside its anchor (both in screen coordinates): below
// the anchor, or above it when it would reach the work area's bottom; starting at the anchor's left
// edge (bAlignLeft) or its right edge, and else ending at the other edge when it would reach the work
// area's right. Gives the top-left corner.
CPoint GXBCalcPopupPosition(const CRect& rectAnchor, int w, int h, const CRect& rectWork, BOOL bAlignLeft);

// A moment as seconds from 1 January 1970 (UTC), for the calendar's time-based overloads, which take
// its local date.
struct CGXBTime {
  explicit CGXBTime(std::time_t t) : m_time(t) {}
  std::time_t GetTime() const { return m_time; }

 private:
  std::time_t m_time;
};

// A span to move a date by: whole days and seconds. The calendar's dates stand at noon, so the seconds
// move it to another day once they pass midnight.
struct CGXBDateSpan {
  long nDays = 0;
  long nSeconds = 0;
  // The span of a number of seconds, whole days split off.
  static CGXBDateSpan FromSeconds(int32_t nSeconds) { return CGXBDateSpan{nSeconds / 86400, nSeconds % 86400}; }
  long WholeDays() const { return (long)(TotalSeconds() / 86400); }
  // The days a date at noon moves by.
  long DayShift() const;
  // Days and seconds beyond half a billion days each (far past any date the calendar has) count as
  // that many, so that the sum neither overflows nor wraps back into the calendar's range.
  int64_t TotalSeconds() const;
};

class CGXBCalendar {
 public:
  CGXBCalendar();
  virtual ~CGXBCalendar() = default;

  // Set up before the window is made; each setter gives 1.
  BOOL SetOptions(uint32_t nOptions) {
    m_nOptions = nOptions;
    return TRUE;
  }
  uint32_t GetOptions() const { return m_nOptions; }
  // Whether the window takes its size from the measured contents.
  void SetAutoSize(BOOL bAuto) { m_nOptions = bAuto ? m_nOptions | GXB_CAL_AUTOSIZE : m_nOptions & ~GXB_CAL_AUTOSIZE; }
  BOOL SetMonthDayStyle(uint32_t nStyle) {
    m_nMonthDayStyle = nStyle;
    return TRUE;
  }
  BOOL SetOtherDayStyle(uint32_t nStyle) {
    m_nOtherDayStyle = nStyle;
    return TRUE;
  }
  uint32_t GetOtherDayStyle() const { return m_nOtherDayStyle; }
  // The names of GetDayName and GetMonthName, the English ones where the locale gives none.
  static CString GetDayText(int nDay, BOOL bLong);
  static CString GetMonthText(int nMonth, BOOL bLong);

  // Years 100 (from February) to 9999 (up to November) can be shown; the day is not examined.
  static BOOL IsDateInRange(int nYear, int nMonth, int nDay);
  // The user's locale's name of a weekday (1 Sunday .. 7 Saturday) or a month (1 .. 12), long or
  // abbreviated; FALSE, with the text left as it was, when the locale gives none or the number is
  // out of range.
  static BOOL GetDayName(int nDay, BOOL bLong, CString& sName);
  static BOOL GetMonthName(int nMonth, BOOL bLong, CString& sName);

  // FALSE (and a beep) for a date whose month cannot be shown. A calendar never given a date shows
  // January 1970; one given the date 0 (30 December 1899) shows today's month once its window is made.
  BOOL SetDisplayedDate(long nDate);
  long GetDisplayedDate() const { return m_nDisplayed; }
  const CGXBDayBox& GetBox(int i) const { return m_boxes[(size_t)i]; }
  // The box showing a date, -1 when none does.
  int FindBox(long nDate) const;

  // The local date of a moment; FALSE when it has none.
  static BOOL DateFromTime(const CGXBTime& time, long& nDate);

  BOOL HighlightDate(long nDate, BOOL bOn);
  BOOL ToggleHighlight(long nDate);
  // The same for the local date of a moment; FALSE, changing nothing, for a moment without one.
  BOOL HighlightDate(const CGXBTime& time, BOOL bOn);
  BOOL ToggleHighlight(const CGXBTime& time);
  int GetHighlightBox() const { return m_nHighlightBox; }
  long GetHighlightedDate() const { return m_nHighlightBox >= 0 ? GetBox(m_nHighlightBox).nDate : 0; }

  BOOL SelectDate(long nDate, BOOL bOn);
  BOOL ToggleSelection(long nDate);
  BOOL SelectDate(const CGXBTime& time, BOOL bOn);
  BOOL ToggleSelection(const CGXBTime& time);
  BOOL IsDateSelected(long nDate) const;
  // The sorted list of selected dates, whether shown or not: a date already there is not added again
  // (FALSE); removing one that is not there does nothing.
  BOOL AddSelectedDate(long nDate);
  void RemoveSelectedDate(long nDate);
  void ClearSelectedDates();
  const std::vector<long>& GetSelectedDates() const { return m_selected; }

  // With bMove the highlight moves (keys), else the displayed month (title buttons).
  BOOL NextDay(BOOL bMove) { return MoveBy(1, bMove); }
  BOOL PrevDay(BOOL bMove) { return MoveBy(-1, bMove); }
  BOOL NextWeek(BOOL bMove) {
    TakeFocus();
    return MoveBy(7, bMove);
  }
  BOOL PrevWeek(BOOL bMove) {
    TakeFocus();
    return MoveBy(-7, bMove);
  }
  BOOL NextMonth(BOOL bMove) { return StepMonthOrYear(bMove, TRUE, FALSE); }
  BOOL PrevMonth(BOOL bMove) { return StepMonthOrYear(bMove, FALSE, FALSE); }
  BOOL NextYear(BOOL bMove) { return StepMonthOrYear(bMove, TRUE, TRUE); }
  BOOL PrevYear(BOOL bMove) { return StepMonthOrYear(bMove, FALSE, TRUE); }
  // A span that passes the first or the last month that can be shown is refused with a beep.
  BOOL MoveDisplayedDate(const CGXBDateSpan& span);
  BOOL MoveHighlight(const CGXBDateSpan& span);
  BOOL MoveDisplayedDate(int32_t nSeconds) { return MoveDisplayedDate(CGXBDateSpan::FromSeconds(nSeconds)); }
  BOOL MoveHighlight(int32_t nSeconds) { return MoveHighlight(CGXBDateSpan::FromSeconds(nSeconds)); }

  // The keys: Escape ends without a date; Return ends with the highlighted one (without a highlight
  // it ends without a date); Space toggles the highlight of the focus date (the highlighted date, else
  // the displayed one); Home and End highlight the displayed month's first and last day; Right, Left,
  // Down and Up step the highlight by a day or a week, with Ctrl by a month or a year; Page Down and
  // Page Up by a month, with Ctrl by a year. Other keys do nothing; TRUE when the key was one of them.
  // Space acts on the highlighted date while the month shown has it (also with its highlight toggled
  // off), else on the displayed date.
  BOOL OnKeyDown(UINT nChar, BOOL bCtrl);

  // The panels: the title at the top, the day bar under it and the boxes in six rows of seven, laid
  // out in a client area of the given size; their styles follow the displayed month.
  void LayoutPanels(int nWidth, int nHeight);
  const CGXBCalTitle& GetTitle() const { return m_title; }
  const CGXBDayBar& GetDayBar() const { return m_dayBar; }
  // The first box whose rectangle holds the point, -1 when none does.
  int BoxFromPoint(POINT pt) const;
  // The client size the panels need in their fonts.
  CSize CalcSize(CGXBPanelPainter& painter);
  // Fits each font to its panel: from the system font's size it doubles while the panel's measured
  // size stays inside the target, then shrinks until it fits.
  void FitFonts(CGXBPanelPainter& painter);
  // The title, the day bar and every box whose rectangle needs painting, each in its font.
  void Draw(CGXBPanelPainter& painter) const;

  // The mouse, by the box under the point (-1 for none) and whether the point lies in the client area.
  // With tracking on (GXB_CAL_TRACK) a press highlights the day and tracks the mouse: a drag moves the
  // highlight, and a release over the calendar ends it with OK (GXB_CAL_CHOOSE) while a release outside
  // brings back the highlight of before the press. The window captures the mouse while IsTracking.
  // Ending with OK is the last step of a handler: the owner may delete the calendar there.
  void OnLButtonDown(int nBox);
  void OnMouseMove(int nBox, BOOL bInClient);
  void OnLButtonUp(int nBox, BOOL bInClient);
  void OnCancelMode();
  void OnRButtonDown(int nBox);
  void OnLButtonDblClk(int nBox);
  BOOL IsTracking() const { return m_bTracking; }
  // The window is made: the boxes start over (a day no box may highlight stays as made, highlighted)
  // and from now on the month lock holds and highlights are told to the owner.
  void SetCreated();
  BOOL IsCreated() const { return m_bCreated; }
  // The calendar ends with its highlighted date, or without a date; the owner then closes it.
  virtual void OnDateOK() {}
  virtual void OnDateCancel() {}
  // GXBM_CALOK and GXBM_CALCANCEL sent to the calendar's window end it the same way, the end told to
  // the owner carrying the message's own parameters. Give 0.
  LONG_PTR OnDateOK(WPARAM wParam, LPARAM lParam) { return EndByMessage(GXBM_CALOK, wParam, lParam); }
  LONG_PTR OnDateCancel(WPARAM wParam, LPARAM lParam) { return EndByMessage(GXBM_CALCANCEL, wParam, lParam); }

  int m_nFirstDayOfWeek = 1;  // 1 Sunday .. 7 Saturday

 protected:
  // A refused step or date; the window beeps.
  virtual void OnNavigationRefused() {}
  // Posts a message to the owner; the base has none.
  virtual void Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    (void)nMessage, (void)wParam, (void)lParam;
  }
  // The calendar's window takes the keyboard focus; nothing without one.
  virtual void TakeFocus() {}
  // Ends by a message sent to the window; the base ends as OnDateOK or OnDateCancel, without the
  // parameters.
  virtual LONG_PTR EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);

 private:
  void FillDayBoxes();
  // A click on a box: a day of another month first shows its month (unless GXB_CAL_OTHERMONTHS), then
  // the day is highlighted (tracking) or its highlight toggled. FALSE when the month was refused.
  BOOL ClickBox(int nBox);
  BOOL SpanInRange(long nBase, const CGXBDateSpan& span) const;
  BOOL MoveBy(long nDays, BOOL bMove) {
    const CGXBDateSpan span{nDays, 0};
    return bMove ? MoveHighlight(span) : MoveDisplayedDate(span);
  }
  BOOL StepMonthOrYear(BOOL bMove, BOOL bForward, BOOL bYear);

  long m_nDisplayed = 25569;  // 1 January 1970
  CGXBDayBox m_boxes[42];
  int m_nHighlightBox = -1;
  BOOL m_bHasHighlight = FALSE;
  long m_nHighlighted = 0;
  // The date Space toggles: the highlighted date while its month is shown, else the displayed date.
  long m_nFocus = 0;
  std::vector<long> m_selected;  // sorted, no repeats
  uint32_t m_nOptions = 0x0039C000;
  uint32_t m_nMonthDayStyle = 0x1000017F;
  uint32_t m_nOtherDayStyle = 0x101;
  int m_nBandWidth = 2;
  CGXBCalTitle m_title;
  CGXBDayBar m_dayBar;
  BOOL m_bCreated = FALSE;
  BOOL m_bTracking = FALSE;
  BOOL m_bSavedHighlight = FALSE;
  long m_nSavedHighlight = 0;
};

#endif  // GRID_CONTROLS_GXBCALENDAR_H
