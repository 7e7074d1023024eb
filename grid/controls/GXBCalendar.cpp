// The month calendar's days, navigation, panel layout and mouse.
#include "GXBCalendar.h"

#include "GXCurrencyFormat.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// English fallbacks: GetMonthText takes entry nMonth - 1 and keeps it only when the locale
// supplies no name.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first, to match the weekday numbers 1 to 7, so nDay - 1 is the index.
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// The row edges of the day boxes as fractions of the height; the title and the day bar fill the top quarter.
const double kRows[7] = {0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
// The title and day bar edges scale with H - 1 while the rows of boxes scale with H. At a height
// of 200 the bar ends at (int)(0.25 * 199) = 49 and the first row starts at 50.
const double kTitleBottom = 0.175, kDayBarBottom = 0.25;

// The outcome of the split is not passed on, so a date from outside needs the check that
// SetDisplayedDate makes before its fields are relied on.
GX_DATETIME_FIELDS Fields(long nDate) {
  GX_DATETIME_FIELDS f;
  GXSplitDateTime((double)nDate, f);
  return f;
}

// Failure is not reported either, so the three parts must name a real day: the callers pass day 1,
// the month's last day or a day cut to the month's length.
long DateOf(int nYear, int nMonth, int nDay) {
  GX_DATETIME_FIELDS f;
  f.nYear = nYear, f.nMonth = nMonth, f.nDay = nDay;
  double d = 0;
  GXMakeDateTime(f, d);
  return (long)d;
}

}  // namespace

// The key codes the calendar answers.
namespace {
// The values are the Windows virtual-key codes. The numeric pad's 8, 4, 6 and 2 stand in for the
// arrows at the same places and arrive under these codes while Num Lock is on.
enum : UINT {
  kVkCancel = 0x03,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkNumpad2 = 0x62,
  kVkNumpad4 = 0x64,
  kVkNumpad6 = 0x66,
  kVkNumpad8 = 0x68
};
}  // namespace

// Ending the calendar may delete it: nothing of it is touched after OnDateOK or OnDateCancel.
BOOL CGXBCalendar::OnKeyDown(UINT nChar, BOOL bCtrl) {
  if (!(m_nOptions & GXB_CAL_KEYS))
    return FALSE;
  switch (nChar) {
    case kVkCancel:
    case kVkEscape:
      OnDateCancel();
      return TRUE;
    case kVkReturn:
      if (m_nHighlightBox >= 0)
        OnDateOK();
      else
        OnDateCancel();
      return TRUE;
    case kVkSpace:
      ToggleHighlight(m_nFocus);
      return TRUE;
    case kVkHome:
    // The braces give f and nDay their own scope; without them the later case labels would jump
    // past their initialisation, which C++ rejects.
    case kVkEnd: {
      const GX_DATETIME_FIELDS f = Fields(m_nDisplayed);
      const int nDay = nChar == kVkHome ? 1 : GXDaysInMonth(f.nYear, f.nMonth);
      HighlightDate(DateOf(f.nYear, f.nMonth, nDay), TRUE);
      return TRUE;
    }
    case kVkRight:
    case kVkNumpad6:
      // TRUE asks for the highlight to move, not just the displayed month. While no box has been
      // highlighted yet these steps are refused; Home, End and Space need no earlier highlight.
      bCtrl ? NextMonth(TRUE) : NextDay(TRUE);
      return TRUE;
    case kVkLeft:
    case kVkNumpad4:
      bCtrl ? PrevMonth(TRUE) : PrevDay(TRUE);
      return TRUE;
    case kVkDown:
    case kVkNumpad2:
      bCtrl ? NextYear(TRUE) : NextWeek(TRUE);
      return TRUE;
    case kVkUp:
    case kVkNumpad8:
      bCtrl ? PrevYear(TRUE) : PrevWeek(TRUE);
      return TRUE;
    case kVkNext:
      bCtrl ? NextYear(TRUE) : NextMonth(TRUE);
      return TRUE;
    case kVkPrior:
      bCtrl ? PrevYear(TRUE) : PrevMonth(TRUE);
      return TRUE;
    default:
      return FALSE;
  }
}

// The locale numbers its day names from Monday (1) to Sunday (7): long names from 0x2A, abbreviated
// ones from 0x31; month names long from 0x38, abbreviated from 0x44.
BOOL CGXBCalendar::GetDayName(int nDay, BOOL bLong, CString& sName) {
  if (nDay < 1 || nDay > 7)
    return FALSE;
  // Turns Sunday-first numbers into the locale's Monday-first offsets: Monday 2 gives 0, Saturday
  // 7 gives 5 and Sunday 1 gives 6, so the long name of Sunday is read at 0x2A + 6 = 0x30.
  const UINT nIndex = nDay == 1 ? 6 : (UINT)nDay - 2;
  CString s;
  // An empty name counts as none. The text goes through a local string, so sName keeps what the
  // caller put there, which GetDayText relies on.
  if (!GXGetLocaleInfo((bLong ? 0x2A : 0x31) + nIndex, s) || s.IsEmpty())
    return FALSE;
  sName = s;
  return TRUE;
}

BOOL CGXBCalendar::GetMonthName(int nMonth, BOOL bLong, CString& sName) {
  if (nMonth < 1 || nMonth > 12)
    return FALSE;
  CString s;
  if (!GXGetLocaleInfo((bLong ? 0x38 : 0x44) + (UINT)nMonth - 1, s) || s.IsEmpty())
    return FALSE;
  sName = s;
  return TRUE;
}

CString CGXBCalendar::GetDayText(int nDay, BOOL bLong) {
  if (nDay < 1 || nDay > 7)
    return CString();
  // The English name goes in first, cut to three letters for the short form ("Wednesday" to
  // "Wed").
  CString s(kDays[nDay - 1]);
  if (!bLong)
    s = s.Left(3);
  // The result can be ignored: on FALSE the English name is still in s.
  GetDayName(nDay, bLong, s);
  return s;
}

CString CGXBCalendar::GetMonthText(int nMonth, BOOL bLong) {
  if (nMonth < 1 || nMonth > 12)
    return CString();
  CString s(kMonths[nMonth - 1]);
  if (!bLong)
    s = s.Left(3);
  GetMonthName(nMonth, bLong, s);
  return s;
}

// The member defaults are already set when the body runs, so the panels start from them. The
// setters for options and styles only store their values; FillDayBoxes carries them to the panels
// later.
CGXBCalendar::CGXBCalendar() {
  // The displayed month gives the boxes their styles; the title and the day bar are never highlighted.
  // A box made highlighted stays so while it shows a day it may not highlight.
  for (CGXBDayBox& box : m_boxes)
    box.Create(CRect(), TRUE, FALSE, m_nOtherDayStyle, m_nOptions, m_nBandWidth);
  m_dayBar.Create(CRect(), FALSE, FALSE, m_nMonthDayStyle, m_nOptions & ~(GXB_CAL_HIGHLIGHTABLE | GXB_CAL_SELECTABLE),
                  m_nBandWidth);
  m_title.Create(CRect(), FALSE, FALSE, m_nMonthDayStyle | GXB_PS_CENTERED,
                 m_nOptions & ~(GXB_CAL_HIGHLIGHTABLE | GXB_CAL_SELECTABLE), m_nBandWidth);
}

// Sums in 64 bits: a rectangle near the ends of the int range does not wrap.
CPoint GXBCalcPopupPosition(const CRect& rectAnchor, int w, int h, const CRect& rectWork, BOOL bAlignLeft) {
  int y = rectAnchor.bottom;
  // Merely touching the bottom edge already counts as not fitting. With an anchor from 680 to 700,
  // a height of 350 and a work area ending at 1040, 700 + 350 = 1050 is too far, so the top
  // becomes 680 - 350 = 330.
  if ((int64_t)y + h >= rectWork.bottom)
    y = (int)std::max<int64_t>((int64_t)rectAnchor.top - h, INT32_MIN);
  int x = bAlignLeft ? rectAnchor.left : rectAnchor.right;
  // The same test sideways: for an anchor from 1800 to 1900, left aligned, a width of 200 and a
  // work area ending at 1920, 2000 is too far and the pop-up ends at the anchor's right edge,
  // starting at 1700.
  if ((int64_t)x + w >= rectWork.right)
    x = (int)std::max<int64_t>((int64_t)(bAlignLeft ? rectAnchor.right : rectAnchor.left) - w, INT32_MIN);
  return CPoint(x, y);
}

// Leaving out January 100 and December 9999 gives the 42 boxes room for adjacent days: the grid of
// February 100 starts at most six days back, still in January 100, and that of November 9999 ends
// by 12 December.
BOOL CGXBCalendar::IsDateInRange(int nYear, int nMonth, int nDay) {
  (void)nDay;
  if (nYear < 100 || (nYear == 100 && nMonth < 2))
    return FALSE;
  if (nYear < 9999)
    return TRUE;
  return nYear == 9999 && nMonth < 12;
}

void CGXBCalendar::SetCreated() {
  for (CGXBDayBox& box : m_boxes) {
    // Set directly rather than through SetHighlight, so the starting state does not depend on what
    // the options permit; FillDayBoxes then applies the real state box by box.
    box.bHighlighted = TRUE;
    box.bSelected = FALSE;
  }
  FillDayBoxes();
  m_bCreated = TRUE;
}

BOOL CGXBCalendar::SetDisplayedDate(long nDate) {
  // The lock refuses any date, even one in the month already shown, but only after creation, so
  // the first date can still be set.
  if (m_bCreated && (m_nOptions & GXB_CAL_LOCKMONTH)) {
    OnNavigationRefused();
    return FALSE;
  }
  GX_DATETIME_FIELDS f;
  // The split has to succeed before its year and month are tested; the short circuit keeps that
  // order.
  if (!GXSplitDateTime((double)nDate, f) || !IsDateInRange(f.nYear, f.nMonth, f.nDay)) {
    OnNavigationRefused();
    return FALSE;
  }
  m_nDisplayed = nDate;
  FillDayBoxes();
  return TRUE;
}

void CGXBCalendar::FillDayBoxes() {
  // Goes back to the 1st, then on to the first day of the week. For 1 January 1970, a Thursday,
  // and weeks starting on Sunday, that is four days back to 28 December 1969. m_nFirstDayOfWeek
  // must lie in 1 to 7, or the walk finds no match.
  long d = m_nDisplayed - (Fields(m_nDisplayed).nDay - 1);
  while (Fields(d).nDayOfWeek != m_nFirstDayOfWeek)
    --d;
  BOOL bInMonth = FALSE;
  m_nFocus = m_nDisplayed;
  const uint32_t nPanelOptions = m_nOptions & ~(GXB_CAL_HIGHLIGHTABLE | GXB_CAL_SELECTABLE);
  m_dayBar.nStyle = m_nMonthDayStyle;
  m_dayBar.nOptions = nPanelOptions;
  m_dayBar.nFirstDayOfWeek = m_nFirstDayOfWeek;
  m_title.nStyle = m_nMonthDayStyle | GXB_PS_CENTERED;
  m_title.nOptions = nPanelOptions;
  const GX_DATETIME_FIELDS fd = Fields(m_nDisplayed);
  // Format is variadic, so the CString is cast to a plain character pointer.
  m_title.sText.Format("%s %d", (LPCTSTR)GetMonthText(fd.nMonth, (m_title.nStyle & GXB_PS_LONGMONTH) != 0), fd.nYear);
  for (CGXBDayBox& box : m_boxes) {
    // The first 1st met opens the displayed month and the second closes it. At most six days lead
    // in, so the previous month's 1st is never among them. For January 1970 with Sunday first, box
    // 4 switches it on and box 35, 1 February, switches it off.
    if (Fields(d).nDay == 1)
      bInMonth = !bInMonth;
    box.nDate = d;
    box.nStyle = bInMonth ? m_nMonthDayStyle : m_nOtherDayStyle;
    box.nBandWidth = m_nBandWidth;
    box.nOptions = m_nOptions;
    box.SetOtherMonth(!bInMonth);
    box.SetSelected(IsDateSelected(d));
    if (m_bHasHighlight && d == m_nHighlighted)
      m_nFocus = m_nHighlighted;
    // The highlight follows the date, but m_nHighlightBox is left alone: after a month change
    // GetHighlightedDate gives the day now at that place, until HighlightDate sets the index
    // again.
    box.SetHighlight(m_bHasHighlight && d == m_nHighlighted);
    ++d;
  }
}

int CGXBCalendar::FindBox(long nDate) const {
  for (int i = 0; i < 42; ++i)
    if (m_boxes[i].nDate == nDate)
      return i;
  return -1;
}

BOOL CGXBCalendar::HighlightDate(long nDate, BOOL bOn) {
  if (bOn) {
    m_nHighlighted = nDate;
    m_nFocus = nDate;
    m_bHasHighlight = TRUE;
  } else {
    // The date and the focus stay, so Space can switch the same day back on.
    m_bHasHighlight = FALSE;
  }
  // The owner hears of it by posted messages, so that ending the calendar on a highlight waits
  // until the handler that highlighted has returned.
  for (int i = 0; i < 42; ++i) {
    CGXBDayBox& box = m_boxes[i];
    if (box.nDate == nDate) {
      box.SetHighlight(bOn);
      // Remembered when switching off too, which leaves the step keys a day to start from. A date
      // that no box shows leaves the index as it was.
      m_nHighlightBox = i;
      if (m_bCreated) {
        // The pointer leads into m_boxes, so it is good only as long as the calendar itself lives.
        Notify(GXBM_CALHIGHLIGHT, (WPARAM)bOn, reinterpret_cast<LPARAM>(&box));
        if (m_nOptions & GXB_CAL_OKONHIGHLIGHT)
          Notify(GXBM_CALOK, (WPARAM)bOn, reinterpret_cast<LPARAM>(&box));
      }
    } else if (box.bHighlighted) {
      // At most one day stays highlighted by request; the box that loses its highlight to another
      // one sends no message of its own.
      box.SetHighlight(FALSE);
    }
  }
  if (m_bCreated)
    TakeFocus();
  return TRUE;
}

// Ending with OK may delete the calendar: it is the last step.
BOOL CGXBCalendar::ToggleHighlight(long nDate) {
  const int i = FindBox(nDate);
  if (i < 0)
    return FALSE;
  HighlightDate(nDate, !m_boxes[i].bHighlighted);
  if (m_nOptions & GXB_CAL_OKONHIGHLIGHT)
    OnDateOK();
  return TRUE;
}

BOOL CGXBCalendar::DateFromTime(const CGXBTime& time, long& nDate) {
  const std::time_t t = time.GetTime();
  std::tm tmLocal{};
#ifdef _WIN32
  if (localtime_s(&tmLocal, &t) != 0)
    return FALSE;
#else
  if (localtime_r(&t, &tmLocal) == nullptr)
    return FALSE;
#endif
  GX_DATETIME_FIELDS f;
  // tm counts years from 1900 and months from 0: 70, 0, 1 becomes 1 January 1970, serial 25569.
  // The time of day is not carried over.
  f.nYear = tmLocal.tm_year + 1900, f.nMonth = tmLocal.tm_mon + 1, f.nDay = tmLocal.tm_mday;
  double d = 0;
  if (!GXMakeDateTime(f, d))
    return FALSE;
  nDate = (long)d;
  return TRUE;
}

BOOL CGXBCalendar::HighlightDate(const CGXBTime& time, BOOL bOn) {
  long nDate = 0;
  return DateFromTime(time, nDate) && HighlightDate(nDate, bOn);
}

BOOL CGXBCalendar::ToggleHighlight(const CGXBTime& time) {
  long nDate = 0;
  return DateFromTime(time, nDate) && ToggleHighlight(nDate);
}

BOOL CGXBCalendar::SelectDate(const CGXBTime& time, BOOL bOn) {
  long nDate = 0;
  return DateFromTime(time, nDate) && SelectDate(nDate, bOn);
}

BOOL CGXBCalendar::ToggleSelection(const CGXBTime& time) {
  long nDate = 0;
  return DateFromTime(time, nDate) && ToggleSelection(nDate);
}

// Ending may delete the calendar: nothing of it is touched after.
LONG_PTR CGXBCalendar::EndByMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  (void)wParam, (void)lParam;
  // Any message other than GXBM_CALOK ends without a date.
  if (nMessage == GXBM_CALOK)
    OnDateOK();
  else
    OnDateCancel();
  return 0;
}

BOOL CGXBCalendar::SelectDate(long nDate, BOOL bOn) {
  const int i = FindBox(nDate);
  // Only a shown day has a box to mark and report. The list below changes in either case, and
  // FillDayBoxes marks the day once its month is shown.
  if (i >= 0) {
    m_boxes[i].SetSelected(bOn);
    Notify(GXBM_CALSELECT, (WPARAM)bOn, reinterpret_cast<LPARAM>(&m_boxes[i]));
  }
  if (bOn)
    AddSelectedDate(nDate);
  else
    RemoveSelectedDate(nDate);
  return TRUE;
}

BOOL CGXBCalendar::AddSelectedDate(long nDate) {
  // One search serves both the duplicate test and the insertion point: adding 15 to 10, 20 stops
  // at 20 and inserts before it. The order must hold, because IsDateSelected uses a binary search.
  const auto it = std::lower_bound(m_selected.begin(), m_selected.end(), nDate);
  if (it != m_selected.end() && *it == nDate)
    return FALSE;
  m_selected.insert(it, nDate);
  return TRUE;
}

void CGXBCalendar::RemoveSelectedDate(long nDate) {
  const auto it = std::lower_bound(m_selected.begin(), m_selected.end(), nDate);
  if (it != m_selected.end() && *it == nDate)
    m_selected.erase(it);
}

// The boxes lose their selection with the dates.
void CGXBCalendar::ClearSelectedDates() {
  m_selected.clear();
  for (CGXBDayBox& box : m_boxes)
    box.bSelected = FALSE;
}

BOOL CGXBCalendar::ToggleSelection(long nDate) {
  const int i = FindBox(nDate);
  if (i >= 0)
    SelectDate(nDate, !m_boxes[i].bSelected);
  return TRUE;
}

BOOL CGXBCalendar::IsDateSelected(long nDate) const {
  return std::binary_search(m_selected.begin(), m_selected.end(), nDate);
}

int64_t CGXBDateSpan::TotalSeconds() const {
  // Each part is held to 500000000 * 86400 = 43,200,000,000,000 seconds, so the sum fits easily in
  // 64 bits and the resulting shift, about a billion days at most, fits a 32-bit long.
  const int64_t nLimitDays = 500000000, nLimitSeconds = nLimitDays * 86400;
  return std::clamp<int64_t>(nDays, -nLimitDays, nLimitDays) * 86400 +
         std::clamp<int64_t>(nSeconds, -nLimitSeconds, nLimitSeconds);
}

// A date at noon passes midnight after half a day: the shift is the floor of (noon + span) in days.
long CGXBDateSpan::DayShift() const {
  // 43200 seconds is noon, the time of day at which each date stands.
  const int64_t n = 43200 + TotalSeconds();
  // C++ division cuts toward zero, so negative values are rounded away from it by hand. A span of
  // 43199 seconds gives 0 days and 43200 gives 1; -43200 gives 0 and -43201 gives -1.
  return (long)(n >= 0 ? n / 86400 : -((-n + 86399) / 86400));
}

// The range test splits the span's whole days into years of 365 days, months of 28 and days, as the
// title shows them; the date it leads to must be one the calendar has.
BOOL CGXBCalendar::SpanInRange(long nBase, const CGXBDateSpan& span) const {
  const GX_DATETIME_FIELDS f = Fields(nBase);
  const long nDays = span.WholeDays();
  // A span of 400 days splits into 1 year, 1 month and 7 days; -400 gives the same parts, all
  // negative. Counting 28 days to a month can refuse early near the end: from October 9999, 56
  // days count as two months and reach the excluded December.
  const long nYears = nDays / 365, r = nDays - 365 * nYears, nMonths = r / 28, nRest = r - 28 * nMonths;
  // Added in 64 bits, since long has only 32 on Windows and the span may be huge.
  const int64_t nTarget = (int64_t)nBase + span.DayShift();
  return IsDateInRange(f.nYear + (int)nYears, f.nMonth + (int)nMonths, f.nDay + (int)nRest) &&
         nTarget >= (int64_t)GX_DATETIME_MIN && nTarget <= (int64_t)GX_DATETIME_MAX;
}

BOOL CGXBCalendar::MoveDisplayedDate(const CGXBDateSpan& span) {
  if (!SpanInRange(m_nDisplayed, span)) {
    OnNavigationRefused();
    return FALSE;
  }
  // SpanInRange has bounded the sum, so it fits a long. SetDisplayedDate still tests the real date
  // and the month lock.
  return SetDisplayedDate(m_nDisplayed + span.DayShift());
}

BOOL CGXBCalendar::MoveHighlight(const CGXBDateSpan& span) {
  if (m_nHighlightBox < 0) {
    OnNavigationRefused();
    return FALSE;
  }
  const long d = GetHighlightedDate();
  if (!SpanInRange(d, span)) {
    OnNavigationRefused();
    return FALSE;
  }
  const long n = d + span.DayShift();
  const GX_DATETIME_FIELDS fn = Fields(n), fd = Fields(m_nDisplayed);
  // The new month must be shown first, so that the date has a box to highlight: from 31 January
  // one day on, February is filled before the 1st is marked. Within the same month
  // SetDisplayedDate is skipped, so a locked month still lets the highlight move.
  if ((fn.nMonth != fd.nMonth || fn.nYear != fd.nYear) && !SetDisplayedDate(n))
    return FALSE;
  return HighlightDate(n, TRUE);
}

BOOL CGXBCalendar::StepMonthOrYear(BOOL bMove, BOOL bForward, BOOL bYear) {
  if (bMove && m_nHighlightBox < 0) {
    OnNavigationRefused();
    return FALSE;
  }
  const long nBase = bMove ? GetHighlightedDate() : m_nDisplayed;
  TakeFocus();
  const GX_DATETIME_FIELDS f = Fields(nBase);
  long t;
  if (bYear) {
    const int nYear = f.nYear + (bForward ? 1 : -1);
    // This tests only the year, with December as the month: forward it refuses from 9999, backward
    // from 100. The landing month is tested by the move below.
    if (!IsDateInRange(bForward ? f.nYear : f.nYear - 1, 12, 31)) {
      OnNavigationRefused();
      return FALSE;
    }
    // The day is cut to the target month's length: 29 February 2024 goes to 28 February 2025.
    t = DateOf(nYear, f.nMonth, std::min(f.nDay, GXDaysInMonth(nYear, f.nMonth)));
  } else {
    // December wraps to January and back, with the year following on the next line. A month step
    // lands on the 1st whatever day it starts from: 15 March goes to 1 April or 1 February.
    const int nMonth = bForward ? (f.nMonth == 12 ? 1 : f.nMonth + 1) : (f.nMonth == 1 ? 12 : f.nMonth - 1);
    const int nYear = f.nYear + (bForward && f.nMonth == 12 ? 1 : 0) - (!bForward && f.nMonth == 1 ? 1 : 0);
    t = DateOf(nYear, nMonth, 1);
  }
  // Expressed as a span, so that the step passes the same range and lock checks as the day and
  // week steps. Whole days shift by exactly their own number.
  const CGXBDateSpan span{t - nBase, 0};
  const BOOL bResult = bMove ? MoveHighlight(span) : MoveDisplayedDate(span);
  // After the displayed month moved, the highlight stays on the box at the same place.
  if (m_nHighlightBox >= 0)
    HighlightDate(GetHighlightedDate(), TRUE);
  return bResult;
}

// --- the panels -----------------------------------------------------------------------------------

void CGXBCalendar::LayoutPanels(int nWidth, int nHeight) {
  const int W = std::max(nWidth, 0), H = std::max(nHeight, 0);
  // Panel rectangles include their right and bottom edges, hence the last usable pixel H - 1 here
  // and W - 1 below.
  const int nTitleBottom = (int)(kTitleBottom * (H - 1)), nBarBottom = (int)(kDayBarBottom * (H - 1));
  m_title.rect = CRect(0, 0, W - 1, nTitleBottom);
  m_dayBar.rect = CRect(0, nTitleBottom, W - 1, nBarBottom);
  // Neighbouring rows are cut from the same rounded edge, so they leave no gap: at a height of 200
  // the first covers 50 to 74 and the next starts at 75. The columns use the day bar's own edges,
  // which keeps the boxes under their headings.
  for (int i = 0; i < 6; ++i) {
    const int y1 = (int)(H * kRows[i]), y2 = (int)(H * kRows[i + 1]);
    for (int j = 0; j < 7; ++j)
      m_boxes[i * 7 + j].rect =
          CRect(CGXBDayBar::ColumnEdge(W, j), y1, CGXBDayBar::ColumnEdge(W, j + 1) - 1, y2 - 1);
  }
}

int CGXBCalendar::BoxFromPoint(POINT pt) const {
  for (int i = 0; i < 42; ++i)
    if (m_boxes[i].HitTest(pt))
      return i;
  return -1;
}

CSize CGXBCalendar::CalcSize(CGXBPanelPainter& painter) {
  CGXBDayBox& first = m_boxes[0];
  // One box is measured for all 42. It is given the current settings here because the setters do
  // not reach the boxes themselves.
  first.nOptions = m_nOptions;
  first.nStyle = m_nOtherDayStyle;
  first.nBandWidth = m_nBandWidth;
  painter.SelectFont(GXB_FONT_DAYBOX);
  const CSize box = first.CalcSize(painter);
  painter.SelectFont(GXB_FONT_DAYBAR);
  const CSize bar = m_dayBar.CalcSize(painter);
  painter.SelectFont(GXB_FONT_TITLE);
  const CSize title = m_title.CalcSize(painter);
  // The first box takes its month's style again.
  FillDayBoxes();
  // The widest of the seven columns, the day bar and the title decides the width; the heights add
  // up, with six rows of boxes.
  return CSize(std::max({7 * (int)box.cx, (int)bar.cx, (int)title.cx}), title.cy + bar.cy + 6 * box.cy);
}

namespace {

// Grows a font by doubling while the panel's measure stays inside the target, then shrinks it by the
// factor until the measure fits or the stop rule holds. A system font without a width (the height
// decides its shape) keeps the width 0.
template <class Measure, class Stop>
void FitFont(CGXBPanelPainter& painter, GXBCalFont nFont, const CSize& target, double dShrink, Measure measure,
             Stop stop) {
  const CSize start = painter.GetSystemFontSize();
  int h = start.cy, w = start.cx;
  // A width of 0 is never scaled, and the stop rule then receives the height in its place;
  // otherwise a rule such as w < 1 would end the shrinking at once.
  const BOOL bWidth = w > 0;
  // Captures by reference, so each call uses the current h and w. The font must be set and
  // selected before measuring, or the old size would be measured.
  auto apply = [&]() {
    painter.SetFontSize(nFont, h, w);
    painter.SelectFont(nFont);
    return measure();
  };
  CSize m = apply();
  // The cap keeps a measure that never grows from doubling for ever.
  while (m.cx < target.cx && m.cy < target.cy && h > 0 && h < 0x4000) {
    // Doubling stops once either dimension reaches the target, so it may overshoot; the next loop
    // brings the font back down.
    h *= 2, w *= 2;
    m = apply();
  }
  // A font that cannot get smaller measures the same for ever: the height stops at 0 whatever the rule.
  while (!(m.cx <= target.cx && m.cy <= target.cy) && h >= 1 && !stop(h, bWidth ? w : h, m)) {
    // The height falls by at least 1 on each pass, so the loop ends: with a factor of 0.9, 20 goes
    // to 18, 16, 14.
    h = std::min((int)(dShrink * h), h - 1);
    if (bWidth)
      w = std::min((int)(dShrink * w), w - 1);
    m = apply();
  }
}

}  // namespace

// LayoutPanels must have run first, since the panels' rectangles are the targets here.
void CGXBCalendar::FitFonts(CGXBPanelPainter& painter) {
  const CGXBDayBox& first = m_boxes[0];
  FitFont(painter, GXB_FONT_DAYBOX, CSize(first.rect.Width(), first.rect.Height()), 0.9,
          [&] { return first.CalcSize(painter); }, [](int h, int w, const CSize&) { return h < 1 || w < 1; });
  const CRect title = m_title.GetContentRect();
  FitFont(painter, GXB_FONT_TITLE, CSize(title.Width(), title.Height()), 0.95,
          [&] { return m_title.CalcSize(painter); }, [](int h, int w, const CSize&) { return h < 2 || w < 2; });
  // The day bar stops by its measured size, below 3 either way, where the other two stop by the
  // font's own size.
  const CRect bar = m_dayBar.GetContentRect();
  FitFont(painter, GXB_FONT_DAYBAR, CSize(bar.Width(), bar.Height()), 0.9, [&] { return m_dayBar.CalcSize(painter); },
          [](int, int, const CSize& m) { return m.cx < 3 || m.cy < 3; });
}

void CGXBCalendar::Draw(CGXBPanelPainter& painter) const {
  auto visible = [&](const CGXBPanel& p) {
    // The panel's last row and column belong to it, while the painter's test takes an exclusive
    // right and bottom, hence the + 1.
    return painter.RectVisible(CRect(p.rect.left, p.rect.top, p.rect.right + 1, p.rect.bottom + 1));
  };
  painter.SelectFont(GXB_FONT_TITLE);
  if (visible(m_title))
    m_title.Draw(painter);
  painter.SelectFont(GXB_FONT_DAYBAR);
  if (visible(m_dayBar))
    m_dayBar.Draw(painter);
  painter.SelectFont(GXB_FONT_DAYBOX);
  for (const CGXBDayBox& box : m_boxes)
    if (visible(box))
      box.Draw(painter);
}

// --- the mouse ------------------------------------------------------------------------------------

BOOL CGXBCalendar::ClickBox(int nBox) {
  // Read before SetDisplayedDate, which refills the boxes and puts another date at this index.
  const long d = m_boxes[nBox].nDate;
  if (m_boxes[nBox].bOtherMonth && !(m_nOptions & GXB_CAL_OTHERMONTHS) && !SetDisplayedDate(d))
    return FALSE;
  // While tracking, the press, the drag and the release may all click the same box; toggling there
  // would switch the day off again.
  if (m_nOptions & GXB_CAL_TRACK)
    HighlightDate(d, TRUE);
  else
    ToggleHighlight(d);
  return TRUE;
}

void CGXBCalendar::OnLButtonDown(int nBox) {
  if (nBox < 0 || nBox >= 42)
    return;
  // A release outside brings back a highlight of the displayed month.
  m_bSavedHighlight = FALSE;
  // Cleared and taken afresh on each press, before ClickBox can move the highlight or the month.
  if (m_bHasHighlight) {
    const GX_DATETIME_FIELDS h = Fields(m_nHighlighted), d = Fields(m_nDisplayed);
    if (h.nMonth == d.nMonth && h.nYear == d.nYear) {
      m_nSavedHighlight = m_nHighlighted;
      m_bSavedHighlight = TRUE;
    }
  }
  ClickBox(nBox);
  // Tracking starts only if the box really took the highlight; a day that refuses it starts no
  // drag.
  if ((m_nOptions & GXB_CAL_TRACK) && m_nHighlightBox >= 0 && m_boxes[m_nHighlightBox].bHighlighted)
    m_bTracking = TRUE;
}

void CGXBCalendar::OnMouseMove(int nBox, BOOL bInClient) {
  if (!m_bTracking)
    return;
  if (nBox >= 0 && nBox < 42) {
    // Moves within the box already highlighted do nothing, so the owner gets no repeated messages.
    if (!m_boxes[nBox].bHighlighted)
      ClickBox(nBox);
  } else if (!bInClient && m_nHighlightBox >= 0 && m_boxes[m_nHighlightBox].bHighlighted) {
    // Outside the window the highlight goes off but its box stays remembered; over the title or
    // the day bar it stays on.
    HighlightDate(GetHighlightedDate(), FALSE);
  }
}

// Ending with OK may delete the calendar: it is the last step.
void CGXBCalendar::OnLButtonUp(int nBox, BOOL bInClient) {
  if (!m_bTracking)
    return;
  // Cleared before anything else, because OnDateOK may delete the calendar and no member may be
  // written after it.
  m_bTracking = FALSE;
  if (nBox >= 0 && nBox < 42) {
    ClickBox(nBox);
    if (m_nOptions & GXB_CAL_CHOOSE)
      OnDateOK();
  } else if (bInClient) {
    // A release over the title or the day bar still ends with the day highlighted last.
    if (m_nOptions & GXB_CAL_CHOOSE)
      OnDateOK();
  } else if (m_bSavedHighlight) {
    HighlightDate(m_nSavedHighlight, TRUE);
  }
}

void CGXBCalendar::OnCancelMode() {
  if (!m_bTracking)
    return;
  // An interrupted drag restores the earlier highlight, if one was saved, and never ends with OK.
  m_bTracking = FALSE;
  if (m_bSavedHighlight)
    HighlightDate(m_nSavedHighlight, TRUE);
}

void CGXBCalendar::OnRButtonDown(int nBox) {
  if (nBox < 0 || nBox >= 42)
    return;
  const long d = m_boxes[nBox].nDate;
  // Unlike a left click, this switches the month even with GXB_CAL_OTHERMONTHS set. The date was
  // copied first because the switch refills the boxes.
  if (m_boxes[nBox].bOtherMonth && !SetDisplayedDate(d))
    return;
  ToggleSelection(d);
}

void CGXBCalendar::OnLButtonDblClk(int nBox) {
  if (nBox < 0 || nBox >= 42)
    return;
  // The first press of the pair has usually highlighted the day already; clicking it again without
  // tracking would toggle it off just before OK.
  if (!m_boxes[nBox].bHighlighted && !ClickBox(nBox))
    return;
  if (m_nOptions & GXB_CAL_CHOOSE)
    OnDateOK();
}
