// The month calendar's days and navigation.
#include "GXBCalendar.h"

#include "GXCurrencyFormat.h"

#include <algorithm>

namespace {

GX_DATETIME_FIELDS Fields(long nDate) {
  GX_DATETIME_FIELDS f;
  GXSplitDateTime((double)nDate, f);
  return f;
}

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
      ToggleHighlight(m_nHighlightBox >= 0 ? GetHighlightedDate() : m_nDisplayed);
      return TRUE;
    case kVkHome:
    case kVkEnd: {
      const GX_DATETIME_FIELDS f = Fields(m_nDisplayed);
      const int nDay = nChar == kVkHome ? 1 : GXDaysInMonth(f.nYear, f.nMonth);
      HighlightDate(DateOf(f.nYear, f.nMonth, nDay), TRUE);
      return TRUE;
    }
    case kVkRight:
    case kVkNumpad6:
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
  const UINT nIndex = nDay == 1 ? 6 : (UINT)nDay - 2;
  CString s;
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

BOOL CGXBCalendar::IsDateInRange(int nYear, int nMonth, int nDay) {
  (void)nDay;
  if (nYear < 100 || (nYear == 100 && nMonth < 2))
    return FALSE;
  if (nYear < 9999)
    return TRUE;
  return nYear == 9999 && nMonth < 12;
}

BOOL CGXBCalendar::SetDisplayedDate(long nDate) {
  GX_DATETIME_FIELDS f;
  if (!GXSplitDateTime((double)nDate, f) || !IsDateInRange(f.nYear, f.nMonth, f.nDay)) {
    OnNavigationRefused();
    return FALSE;
  }
  m_nDisplayed = nDate;
  FillDayBoxes();
  return TRUE;
}

void CGXBCalendar::FillDayBoxes() {
  long d = m_nDisplayed - (Fields(m_nDisplayed).nDay - 1);
  while (Fields(d).nDayOfWeek != m_nFirstDayOfWeek)
    --d;
  BOOL bInMonth = FALSE;
  for (CGXBDayBox& box : m_boxes) {
    if (Fields(d).nDay == 1)
      bInMonth = !bInMonth;
    box.nDate = d;
    box.bOtherMonth = !bInMonth;
    box.bSelected = IsDateSelected(d);
    box.bHighlighted = m_bHasHighlight && d == m_nHighlighted;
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
    m_bHasHighlight = TRUE;
  } else {
    m_bHasHighlight = FALSE;
  }
  for (int i = 0; i < 42; ++i) {
    if (m_boxes[i].nDate == nDate) {
      m_boxes[i].bHighlighted = bOn;
      m_nHighlightBox = i;
    } else if (m_boxes[i].bHighlighted) {
      m_boxes[i].bHighlighted = FALSE;
    }
  }
  return TRUE;
}

BOOL CGXBCalendar::ToggleHighlight(long nDate) {
  const int i = FindBox(nDate);
  if (i < 0)
    return FALSE;
  return HighlightDate(nDate, !m_boxes[i].bHighlighted);
}

BOOL CGXBCalendar::SelectDate(long nDate, BOOL bOn) {
  const int i = FindBox(nDate);
  if (i >= 0)
    m_boxes[i].bSelected = bOn;
  if (bOn)
    AddSelectedDate(nDate);
  else
    RemoveSelectedDate(nDate);
  return TRUE;
}

BOOL CGXBCalendar::AddSelectedDate(long nDate) {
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

// The range test splits the span into years of 365 days, months of 28 and days, as the title shows them.
BOOL CGXBCalendar::SpanInRange(long nBase, long nDays) const {
  const GX_DATETIME_FIELDS f = Fields(nBase);
  const long nYears = nDays / 365, r = nDays - 365 * nYears, nMonths = r / 28, nRest = r - 28 * nMonths;
  return IsDateInRange(f.nYear + (int)nYears, f.nMonth + (int)nMonths, f.nDay + (int)nRest) &&
         nBase + nDays >= (long)GX_DATETIME_MIN && nBase + nDays <= (long)GX_DATETIME_MAX;
}

BOOL CGXBCalendar::MoveDisplayedDate(long nDays) {
  if (!SpanInRange(m_nDisplayed, nDays)) {
    OnNavigationRefused();
    return FALSE;
  }
  return SetDisplayedDate(m_nDisplayed + nDays);
}

BOOL CGXBCalendar::MoveHighlight(long nDays) {
  if (m_nHighlightBox < 0) {
    OnNavigationRefused();
    return FALSE;
  }
  const long d = GetHighlightedDate();
  if (!SpanInRange(d, nDays)) {
    OnNavigationRefused();
    return FALSE;
  }
  const long n = d + nDays;
  const GX_DATETIME_FIELDS fn = Fields(n), fd = Fields(m_nDisplayed);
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
  const GX_DATETIME_FIELDS f = Fields(nBase);
  long t;
  if (bYear) {
    const int nYear = f.nYear + (bForward ? 1 : -1);
    if (!IsDateInRange(bForward ? f.nYear : f.nYear - 1, 12, 31)) {
      OnNavigationRefused();
      return FALSE;
    }
    t = DateOf(nYear, f.nMonth, std::min(f.nDay, GXDaysInMonth(nYear, f.nMonth)));
  } else {
    const int nMonth = bForward ? (f.nMonth == 12 ? 1 : f.nMonth + 1) : (f.nMonth == 1 ? 12 : f.nMonth - 1);
    const int nYear = f.nYear + (bForward && f.nMonth == 12 ? 1 : 0) - (!bForward && f.nMonth == 1 ? 1 : 0);
    t = DateOf(nYear, nMonth, 1);
  }
  const BOOL bResult = bMove ? MoveHighlight(t - nBase) : MoveDisplayedDate(t - nBase);
  // After the displayed month moved, the highlight stays on the box at the same place.
  if (m_nHighlightBox >= 0)
    HighlightDate(GetHighlightedDate(), TRUE);
  return bResult;
}
