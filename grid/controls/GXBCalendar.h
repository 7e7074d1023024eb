// The month calendar apart from its window: the displayed month laid out as 42 day boxes from the
// first day of the week, the highlighted date and its box, the sorted selected dates, and the steps
// by day, week, month and year that the title buttons and the keys make. Dates are whole day serials
// (days from 30 December 1899). The pop-up calendar window draws this and feeds it clicks and keys.
// Not for: the window, its panels, fonts and painting.
#ifndef GRID_CONTROLS_GXBCALENDAR_H
#define GRID_CONTROLS_GXBCALENDAR_H

#include "GXDateTimeFields.h"

#include <vector>

// One of the 42 day boxes: the date it shows, whether that lies outside the displayed month, and
// whether it is highlighted and selected.
struct CGXBDayBox {
  long nDate = 0;
  BOOL bOtherMonth = FALSE;
  BOOL bHighlighted = FALSE;
  BOOL bSelected = FALSE;
};

class CGXBCalendar {
 public:

  CGXBCalendar() = default;
  virtual ~CGXBCalendar() = default;

  // Years 100 (from February) to 9999 (up to November) can be shown; the day is not examined.
  static BOOL IsDateInRange(int nYear, int nMonth, int nDay);
  // The user's locale's name of a weekday (1 Sunday .. 7 Saturday) or a month (1 .. 12), long or
  // abbreviated; FALSE, with the text left as it was, when the locale gives none or the number is
  // out of range.
  static BOOL GetDayName(int nDay, BOOL bLong, CString& sName);
  static BOOL GetMonthName(int nMonth, BOOL bLong, CString& sName);

  // FALSE (and a beep) for a date whose month cannot be shown.
  BOOL SetDisplayedDate(long nDate);
  long GetDisplayedDate() const { return m_nDisplayed; }
  const CGXBDayBox& GetBox(int i) const { return m_boxes[(size_t)i]; }
  // The box showing a date, -1 when none does.
  int FindBox(long nDate) const;

  BOOL HighlightDate(long nDate, BOOL bOn);
  BOOL ToggleHighlight(long nDate);
  int GetHighlightBox() const { return m_nHighlightBox; }
  long GetHighlightedDate() const { return m_nHighlightBox >= 0 ? GetBox(m_nHighlightBox).nDate : 0; }

  BOOL SelectDate(long nDate, BOOL bOn);
  BOOL ToggleSelection(long nDate);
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
  BOOL NextWeek(BOOL bMove) { return MoveBy(7, bMove); }
  BOOL PrevWeek(BOOL bMove) { return MoveBy(-7, bMove); }
  BOOL NextMonth(BOOL bMove) { return StepMonthOrYear(bMove, TRUE, FALSE); }
  BOOL PrevMonth(BOOL bMove) { return StepMonthOrYear(bMove, FALSE, FALSE); }
  BOOL NextYear(BOOL bMove) { return StepMonthOrYear(bMove, TRUE, TRUE); }
  BOOL PrevYear(BOOL bMove) { return StepMonthOrYear(bMove, FALSE, TRUE); }
  BOOL MoveDisplayedDate(long nDays);
  BOOL MoveHighlight(long nDays);

  // The keys: Escape ends without a date; Return ends with the highlighted one (without a highlight
  // it ends without a date); Space toggles the highlight of the focus date (the highlighted date, else
  // the displayed one); Home and End highlight the displayed month's first and last day; Right, Left,
  // Down and Up step the highlight by a day or a week, with Ctrl by a month or a year; Page Down and
  // Page Up by a month, with Ctrl by a year. Other keys do nothing; TRUE when the key was one of them.
  BOOL OnKeyDown(UINT nChar, BOOL bCtrl);

  int m_nFirstDayOfWeek = 1;  // 1 Sunday .. 7 Saturday

 protected:
  // A refused step or date; the window beeps.
  virtual void OnNavigationRefused() {}
  // The calendar ends with its highlighted date, or without a date; the owner then closes it.
  virtual void OnDateOK() {}
  virtual void OnDateCancel() {}

 private:
  void FillDayBoxes();
  BOOL SpanInRange(long nBase, long nDays) const;
  BOOL MoveBy(long nDays, BOOL bMove) { return bMove ? MoveHighlight(nDays) : MoveDisplayedDate(nDays); }
  BOOL StepMonthOrYear(BOOL bMove, BOOL bForward, BOOL bYear);

  long m_nDisplayed = 0;
  CGXBDayBox m_boxes[42];
  int m_nHighlightBox = -1;
  BOOL m_bHasHighlight = FALSE;
  long m_nHighlighted = 0;
  std::vector<long> m_selected;  // sorted, no repeats
};

#endif  // GRID_CONTROLS_GXBCALENDAR_H
