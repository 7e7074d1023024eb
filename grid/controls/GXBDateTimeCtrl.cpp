// The date/time edit's fields and keys.
#include "GXBDateTimeCtrl.h"

#include "GXBCalendar.h"
#include "GXCurrencyFormat.h"
#include "GXGridState.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Events that OnGadgetEvent takes. The parameter depends on the event: a step carries its size, a
// set carries the number for a digit field or the zero-based entry for a list, and Home and End
// ignore it.
enum : int { kStepUp = 1, kStepDown = 2, kSet = 7, kHome = 8, kEnd = 9 };

// How long a type-ahead prefix lives. TypeChar restarts the timer with each letter it accepts, so
// the limit runs from the last letter and not from the first.
const UINT kTypeAheadMilliseconds = 2000;

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A locale text by its item number, or the fallback.
CString LocaleText(UINT nType, const CString& sFallback) {
  CString s;
  return GXGetLocaleInfo(nType, s) ? s : sFallback;
}

// The locale's names, the English ones where it gives none.
std::vector<CString> MonthNames(BOOL bAbbreviated) {
  std::vector<CString> names;
  for (int i = 0; i < 12; ++i) {
    CString s(kMonths[i]);
    if (bAbbreviated)
      s = s.Left(3);
    // The calendar is handed a string that already holds the English name, so a call that leaves
    // it alone still gives a usable entry. Months count from 1 there and from 0 in the list.
    CGXBCalendar::GetMonthName(i + 1, !bAbbreviated, s);
    names.push_back(s);
  }
  return names;
}

// Sunday first.
std::vector<CString> DayNames(BOOL bAbbreviated) {
  std::vector<CString> names;
  for (int i = 0; i < 7; ++i) {
    CString s(kDays[i]);
    if (bAbbreviated)
      s = s.Left(3);
    CGXBCalendar::GetDayName(i + 1, !bAbbreviated, s);
    names.push_back(s);
  }
  return names;
}

// Digits needed for the largest value, up to four: 9 gives 1, 59 gives 2, 9999 gives 4. TypeChar
// commits a field once this many digits are counted, and ReadText reads no more than this for one
// number.
int DigitCount(int nMax) { return nMax < 10 ? 1 : nMax < 100 ? 2 : nMax < 1000 ? 3 : 4; }

// Several fields share one bit because they show the same part of the value: locking the hour also
// locks AM/PM, and locking the day also locks the day name. Literals get 0 here and are kept out
// of the focus by their own test in ParseFormat.
UINT ReadOnlyBit(int nId) {
  switch (nId) {
    case GX_DTID_YEAR2:
    case GX_DTID_YEAR4:
      return GX_DTNOEDIT_YEAR;
    case GX_DTID_MONTH:
    case GX_DTID_MONTHNAME:
      return GX_DTNOEDIT_MONTH;
    case GX_DTID_DAY:
    case GX_DTID_DAYNAME:
      return GX_DTNOEDIT_DAY;
    case GX_DTID_HOUR12:
    case GX_DTID_HOUR24:
    case GX_DTID_AMPM:
      return GX_DTNOEDIT_HOUR;
    case GX_DTID_MINUTE:
      return GX_DTNOEDIT_MINUTE;
    case GX_DTID_SECOND:
      return GX_DTNOEDIT_SECOND;
    default:
      return 0;
  }
}

// The time of day and the date of a serial. Before 30 December 1899 the day counts backwards but its
// time still forwards: -1.25 is 29 December 1899, 06:00.
double TimeOfDay(double d) { return std::fabs(d) - std::floor(std::fabs(d)); }
// Truncates towards zero because the whole part alone names the day: -1.25 gives -1, where
// rounding down would give -2, a day too early.
double DateOf(double d) { return std::trunc(d); }

// A value reduced to what a validation mode compares.
double Comparable(double d, int nMode) {
  // Mode 1 compares times of day, mode 2 compares dates, and the remaining modes compare the whole
  // serial. Value and limits must both pass through here, or a date would be held against a bare
  // time.
  if (nMode == 1)
    return TimeOfDay(d);
  if (nMode == 2)
    return DateOf(d);
  return d;
}

}  // namespace

CGXBDateTimeCtrl::CGXBDateTimeCtrl() { Rebuild(); }

CString CGXBDateTimeCtrl::GetFormatString() const {
  const CString sTime = LocaleText(0x1003, "h:mm:ss tt");
  const CString sShort = LocaleText(0x1F, "M/d/yyyy");
  switch (m_nFormatType) {
    case 0:
      return sTime;
    case 2:
      return LocaleText(0x20, "dddd, MMMM d, yyyy");
    case 3:
      return m_sCustom;
    case 4:
      return sShort + " " + sTime;
    default:
      return sShort;
  }
}

// Drops the custom picture, so one set earlier does not come back with a later change of type.
void CGXBDateTimeCtrl::SetFormatType(int nType) {
  m_sCustom.Empty();
  m_nFormatType = nType;
  Rebuild();
}

// Sets the picture and the type together, as GetFormatString reads m_sCustom only for type 3.
void CGXBDateTimeCtrl::SetCustomFormat(const CString& sPicture) {
  m_sCustom = sPicture;
  m_nFormatType = 3;
  Rebuild();
}

// The mask takes effect through bFocusable, which is worked out while parsing, so the fields are
// rebuilt. That also throws away digits being typed and returns to the first editable field.
void CGXBDateTimeCtrl::SetNoEditFields(UINT nMask) {
  m_nNoEdit = nMask;
  Rebuild();
}

CGXBDTNumericGadget::CGXBDTNumericGadget(int nFieldId, int nLow, int nHigh, BOOL bZeroPad) {
  nId = nFieldId, nMin = nLow, nMax = nHigh, bPad = bZeroPad, nDigits = DigitCount(nHigh);
}

// Searches once round the list from nStart, so the entries before it are tried last. A start
// outside the list becomes 0, which lets a caller pass the current index plus one: from December,
// 12 wraps to January. An empty prefix matches each entry, and an empty list gives -1.
int CGXBDTGadget::FindEntry(const CString& sPrefix, int nStart, const std::function<BOOL(int)>& accept) const {
  const int nCount = (int)entries.size();
  if (nStart < 0 || nStart >= nCount)
    nStart = 0;
  for (int k = 0; k < nCount; ++k) {
    const int i = (nStart + k) % nCount;
    // The prefix is compared first, so accept is asked only about names that already match.
    // Without an accept function the first match wins.
    if (entries[(size_t)i].Left(sPrefix.GetLength()).CompareNoCase(sPrefix) == 0 && (!accept || accept(i)))
      return i;
  }
  return -1;
}

CGXBDTListGadget::CGXBDTListGadget(int nFieldId, std::vector<CString> names) {
  // The size is read before the names are moved out; the other way round nMax would come from an
  // emptied vector.
  nId = nFieldId, nMin = 0, nMax = (int)names.size() - 1, entries = std::move(names);
}

// Everything tied to the old fields goes first: typed digits, scroll position and prefix. The
// current index is cleared after parsing because it may point past the new fields, and it stays -1
// if FirstField finds nothing editable.
void CGXBDateTimeCtrl::Rebuild() {
  m_nTyped = 0;
  m_nScroll = 0;
  EndTypeAhead();
  ParseFormat(GetFormatString());
  m_nCurrent = -1;
  FirstField();
}

// Turns a picture into gadgets from left to right. Plain characters gather in sLiteral until a
// quote, a code or the end flushes them, so "h:mm" gives an hour, the literal ":" and a minute.
// The gadgets are new and have no laid-out rectangle until LayoutGadgets runs.
void CGXBDateTimeCtrl::ParseFormat(const CString& sPicture) {
  m_fields.clear();
  m_bFormatHasDate = FALSE;
  CString sLiteral;
  auto flushLiteral = [&]() {
    if (!sLiteral.IsEmpty()) {
      m_fields.push_back(CGXBDTStaticGadget(sLiteral));
      sLiteral.Empty();
    }
  };
  auto numeric = [&](int nId, int nMin, int nMax, BOOL bPad) {
    m_fields.push_back(CGXBDTNumericGadget(nId, nMin, nMax, bPad));
  };
  auto list = [&](int nId, std::vector<CString> entries) {
    m_fields.push_back(CGXBDTListGadget(nId, std::move(entries)));
  };
  const int n = sPicture.GetLength();
  for (int i = 0; i < n;) {
    const char c = sPicture[i];
    if (c == '\'' || c == '"') {
      flushLiteral();
      // Only the same quote character closes the literal, so the other kind can stand inside it.
      // Without a closing quote the rest of the picture is literal.
      const int nClose = sPicture.Find(c, i + 1);
      sLiteral = sPicture.Mid(i + 1, (nClose < 0 ? n : nClose) - i - 1);
      flushLiteral();
      i = nClose < 0 ? n : nClose + 1;
      continue;
    }
    // A double-byte character is literal text whole: its trail byte may look like a code.
    if (GXIsLeadByte((BYTE)c) && i + 1 < n) {
      sLiteral += sPicture.Mid(i, 2);
      i += 2;
      continue;
    }
    // The test for a zero character is needed because strchr also finds the terminator of its
    // string and would take it for a code.
    if (std::strchr("hHmstdMyg", c) == nullptr || c == '\0') {
      sLiteral += c;
      ++i;
      continue;
    }
    int r = 1;
    // A run counts up to four letters and each case may lower r further. Only r letters are
    // consumed, so the remainder starts a new field: "hhhh" gives two two-digit hours.
    while (i + r < n && sPicture[i + r] == c && r < 4)
      ++r;
    // The text gathered so far must become a gadget before the field does, or it would appear
    // behind it.
    flushLiteral();
    switch (c) {
      case 'h':
        r = std::min(r, 2), numeric(GX_DTID_HOUR12, 1, 12, r == 2);
        break;
      case 'H':
        r = std::min(r, 2), numeric(GX_DTID_HOUR24, 0, 23, r == 2);
        break;
      case 'm':
        r = std::min(r, 2), numeric(GX_DTID_MINUTE, 0, 59, r == 2);
        break;
      case 's':
        r = std::min(r, 2), numeric(GX_DTID_SECOND, 0, 59, r == 2);
        break;
      case 't': {
        r = std::min(r, 2);
        CString sAm = LocaleText(0x28, "AM"), sPm = LocaleText(0x29, "PM");
        // A single "t" shows just the first character of each marker. The order AM, PM matters,
        // since entry 1 means afternoon wherever this field is read or set.
        if (r == 1)
          sAm = sAm.Left(1), sPm = sPm.Left(1);
        list(GX_DTID_AMPM, {sAm, sPm});
        break;
      }
      case 'd':
        // One or two letters give the day number, three the short weekday name, four the full one.
        // Months below follow the same pattern.
        if (r <= 2)
          numeric(GX_DTID_DAY, 1, 31, r == 2);
        else
          list(GX_DTID_DAYNAME, DayNames(r == 3));
        m_bFormatHasDate = TRUE;
        break;
      case 'M':
        if (r <= 2)
          numeric(GX_DTID_MONTH, 1, 12, r == 2);
        else
          list(GX_DTID_MONTHNAME, MonthNames(r == 3));
        m_bFormatHasDate = TRUE;
        break;
      case 'y':
        if (r <= 2)
          numeric(GX_DTID_YEAR2, 0, 99, r == 2);
        else
          numeric(GX_DTID_YEAR4, 0, 9999, FALSE);
        m_bFormatHasDate = TRUE;
        break;
      default:  // 'g': the era shows nothing
        r = std::min(r, 2);
        m_bFormatHasDate = TRUE;
        break;
    }
    i += r;
  }
  flushLiteral();
  // Runs after all fields exist. Focus movement, clicks and SetFieldText rely on this flag alone
  // to keep out literals and locked fields.
  for (CGXBDTGadget& f : m_fields)
    f.bFocusable = f.nId != GX_DTID_STATIC && (ReadOnlyBit(f.nId) & m_nNoEdit) == 0;
  UpdateGadgets();
}

// Copies the parts of m_dValue into the gadgets, which hold only what is shown. Lists store
// zero-based entries, so weekday and month are lowered by one. If the value can't be split, the
// gadgets keep what they had.
void CGXBDateTimeCtrl::UpdateGadgets() {
  GX_DATETIME_FIELDS v;
  if (!GXSplitDateTime(m_dValue, v))
    return;
  for (CGXBDTGadget& f : m_fields) {
    switch (f.nId) {
      case GX_DTID_HOUR12:
        // Midnight and noon both show as 12: hours 0 and 12 leave 0 after the division, while 13
        // shows as 1.
        f.nValue = v.nHour % 12 == 0 ? 12 : v.nHour % 12;
        break;
      case GX_DTID_HOUR24:
        f.nValue = v.nHour;
        break;
      case GX_DTID_MINUTE:
        f.nValue = v.nMinute;
        break;
      case GX_DTID_SECOND:
        f.nValue = v.nSecond;
        break;
      case GX_DTID_AMPM:
        f.nValue = v.nHour >= 12 ? 1 : 0;
        break;
      case GX_DTID_DAY:
        f.nValue = v.nDay;
        break;
      case GX_DTID_DAYNAME:
        f.nValue = v.nDayOfWeek - 1;
        break;
      case GX_DTID_MONTH:
        f.nValue = v.nMonth;
        break;
      case GX_DTID_MONTHNAME:
        f.nValue = v.nMonth - 1;
        break;
      case GX_DTID_YEAR2:
        f.nValue = v.nYear % 100;
        break;
      case GX_DTID_YEAR4:
        f.nValue = v.nYear;
        break;
      default:
        break;
    }
  }
}

// Sets the value from the program: digits being typed are dropped, and neither the range check nor
// the change notifications run, unlike Apply. A value that can't be split changes nothing.
BOOL CGXBDateTimeCtrl::SetDateTime(double dValue) {
  GX_DATETIME_FIELDS v;
  if (!GXSplitDateTime(dValue, v))
    return FALSE;
  m_nTyped = 0;
  m_dValue = dValue;
  UpdateGadgets();
  return TRUE;
}

BOOL CGXBDateTimeCtrl::SetMinMax(double dMin, double dMax, int nMode) {
  GX_DATETIME_FIELDS a, b;
  // An unknown mode would refuse every value: it is refused itself.
  if (!GXSplitDateTime(dMin, a) || !GXSplitDateTime(dMax, b) || dMin > dMax || nMode < 0 || nMode > 3)
    return FALSE;
  if (nMode == 1)
    dMin = TimeOfDay(dMin), dMax = TimeOfDay(dMax);
  else if (nMode == 2)
    dMin = DateOf(dMin), dMax = DateOf(dMax);
  m_dMin = dMin, m_dMax = dMax, m_nMode = nMode;
  // The value shown is pulled into the new range; that is no change by the user.
  double d = m_dValue;
  // Level -1 lets all compared fields move to the limit, so a value out of range lands on the
  // limit itself instead of being refused.
  if (!ValidateDateTime(d, -1))
    return FALSE;
  if (d != m_dValue)
    SetValueAndUpdate(d);
  return TRUE;
}

BOOL CGXBDateTimeCtrl::IsInRange(double dValue) const {
  if (m_nMode == 0)
    return TRUE;
  if (m_nMode < 0 || m_nMode > 3)
    return FALSE;
  const double d = Comparable(dValue, m_nMode);
  // Within a second of a limit counts as on it.
  const double dSecond = 1.0 / 86400.0;
  // The margin is half a second on either side, which absorbs rounding in the serial's fraction.
  // With a lower limit of 12:00:00 a value of 11:59:59.6 passes and 11:59:59 does not.
  return d >= Comparable(m_dMin, m_nMode) - dSecond / 2 && d <= Comparable(m_dMax, m_nMode) + dSecond / 2;
}

// Leaves the current field as it was and returns FALSE if nothing is editable.
BOOL CGXBDateTimeCtrl::FirstField() {
  for (int i = 0; i < (int)m_fields.size(); ++i)
    if (m_fields[(size_t)i].bFocusable) {
      m_nCurrent = i;
      EndTypeAhead();
      ScrollToGadget();
      return TRUE;
    }
  return FALSE;
}

BOOL CGXBDateTimeCtrl::LastField() {
  for (int i = (int)m_fields.size() - 1; i >= 0; --i)
    if (m_fields[(size_t)i].bFocusable) {
      m_nCurrent = i;
      EndTypeAhead();
      ScrollToGadget();
      return TRUE;
    }
  return FALSE;
}

// Digits must be committed before the index moves, because CommitTyping writes to the current
// field. The move goes ahead even if they are refused. With no editable field to the right the
// current one stays and FALSE is returned.
BOOL CGXBDateTimeCtrl::NextField() {
  CommitTyping();
  for (int i = m_nCurrent + 1; i < (int)m_fields.size(); ++i)
    if (m_fields[(size_t)i].bFocusable) {
      m_nCurrent = i;
      EndTypeAhead();
      ScrollToGadget();
      return TRUE;
    }
  return FALSE;
}

BOOL CGXBDateTimeCtrl::PrevField() {
  CommitTyping();
  for (int i = m_nCurrent - 1; i >= 0; --i)
    if (m_fields[(size_t)i].bFocusable) {
      m_nCurrent = i;
      EndTypeAhead();
      ScrollToGadget();
      return TRUE;
    }
  return FALSE;
}

CString CGXBDateTimeCtrl::FieldText(int nIndex) const {
  if (nIndex < 0 || nIndex >= (int)m_fields.size())
    return CString();
  const CGXBDTGadget& f = m_fields[(size_t)nIndex];
  if (f.nId == GX_DTID_STATIC)
    return f.sText;
  if (!f.entries.empty())
    return f.nValue >= 0 && f.nValue < (int)f.entries.size() ? f.entries[(size_t)f.nValue] : CString();
  // Digits still being typed are shown in place of the stored value, but only for the current
  // field. They reach m_dValue when CommitTyping succeeds.
  const int n = nIndex == m_nCurrent && m_nTyped > 0 ? m_nTypedValue : f.nValue;
  CString s;
  if (f.bPad)
    s.Format("%0*d", f.nDigits, n);
  else
    s.Format("%d", n);
  return s;
}

CString CGXBDateTimeCtrl::DisplayText() const {
  CString s;
  for (int i = 0; i < (int)m_fields.size(); ++i)
    s += FieldText(i);
  return s;
}

// Positions are summed from the text as shown now, so they shift when an unpadded number grows, as
// from 9 to 10, or while digits are typed. An index outside the fields gives an empty span.
void CGXBDateTimeCtrl::FieldSpan(int nIndex, int& nStart, int& nEnd) const {
  nStart = 0;
  for (int i = 0; i < nIndex && i < (int)m_fields.size(); ++i)
    nStart += FieldText(i).GetLength();
  nEnd = nStart + FieldText(nIndex).GetLength();
}

// A position inside a literal belongs to the next editable field, and one behind the last editable
// field belongs to that field. The result is -1 only if none is editable.
int CGXBDateTimeCtrl::FieldAt(int nChar) const {
  int nStart = 0, nLastFocusable = -1;
  for (int i = 0; i < (int)m_fields.size(); ++i) {
    const int nEnd = nStart + FieldText(i).GetLength();
    if (m_fields[(size_t)i].bFocusable) {
      nLastFocusable = i;
      if (nChar < nEnd)
        return i;
    }
    nStart = nEnd;
  }
  return nLastFocusable;
}

BOOL CGXBDateTimeCtrl::ValidateDateTime(double& dValue, int nLevel) const {
  if (IsInRange(dValue))
    return TRUE;
  // Level 0 permits no adjustment, so a value out of range is simply refused.
  if (nLevel == 0 || m_nMode < 1 || m_nMode > 3)
    return FALSE;
  // The violated limit's smaller fields are taken over; the larger ones must already be the limit's,
  // so a change is never moved across a larger field. Only the fields the mode compares count: in
  // time mode the value keeps its own date (the limits stand on 30 December 1899), in date mode its
  // own time of day.
  const BOOL bBelow = Comparable(dValue, m_nMode) < Comparable(m_dMin, m_nMode);
  GX_DATETIME_FIELDS v, limit;
  if (!GXSplitDateTime(dValue, v) || !GXSplitDateTime(bBelow ? m_dMin : m_dMax, limit))
    return FALSE;
  // Ordered from the smallest field to the largest, so a level n means the first n entries may be
  // pulled to the limit.
  int* const pValue[6] = {&v.nSecond, &v.nMinute, &v.nHour, &v.nDay, &v.nMonth, &v.nYear};
  const int nLimit[6] = {limit.nSecond, limit.nMinute, limit.nHour, limit.nDay, limit.nMonth, limit.nYear};
  const int nCopied = nLevel < 0 ? 6 : std::min(nLevel, 5);
  // The slice of fields that the mode compares: date mode starts at the day, time mode stops after
  // the hour, and the full mode takes all six.
  const int nFirst = m_nMode == 2 ? 3 : 0, nEnd = m_nMode == 1 ? 3 : 6;
  // Fields above the level must already equal the limit's. With a maximum time of 17:30 and level
  // 2, 17:45 becomes 17:30, but 18:10 is refused because its hour differs.
  for (int i = std::max(nCopied, nFirst); i < nEnd; ++i)
    if (*pValue[i] != nLimit[i])
      return FALSE;
  for (int i = nFirst; i < std::min(nCopied, nEnd); ++i)
    *pValue[i] = nLimit[i];
  // The result is checked once more, since the adjusted fields must still form a date and lie
  // within both limits.
  return GXMakeDateTime(v, dValue) && IsInRange(dValue);
}

// The path for changes by the user. OnChanging sees the value after it was pulled into range and
// can still refuse it; OnChanged runs once the value, the gadgets and the modified flag are all up
// to date.
BOOL CGXBDateTimeCtrl::Apply(double dNew, int nLevel) {
  if (!ValidateDateTime(dNew, nLevel) || !OnChanging(dNew))
    return FALSE;
  SetValueAndUpdate(dNew);
  m_bModified = TRUE;
  OnChanged();
  return TRUE;
}

void CGXBDateTimeCtrl::SetValueAndUpdate(double dValue) {
  m_dValue = dValue;
  UpdateGadgets();
}

namespace {
GX_TWODIGITYEARMAX_PROC g_pfnTwoDigitYearMax = nullptr;
}  // namespace

void GXSetTwoDigitYearMaxProc(GX_TWODIGITYEARMAX_PROC pfn) { g_pfnTwoDigitYearMax = pfn; }

int CGXBDateTimeCtrl::GetCentury(int nTwoDigitYear) const {
  int nMax = g_pfnTwoDigitYearMax != nullptr ? g_pfnTwoDigitYearMax() : 2029;
  // Without a usable setting the limit is 2029, so 29 means 2029 and 30 means 1930.
  if (nMax < 1999 || nMax > 9999)
    nMax = 2029;
  // The hundred years that end with the setting's year.
  const int nCentury = nMax - nMax % 100;
  // Returns the century only; callers add the two digits. With a setting of 2049, 49 gives 2000
  // and 50 gives 1900.
  return nTwoDigitYear <= nMax % 100 ? nCentury : nCentury - 100;
}

// Central point for editing a field. It changes a split copy of the value, derives how far the
// range may adjust it, and then hands the new serial to Apply. With bApply FALSE it only reports
// whether the change would fit the range; TypeChar uses that to skip names.
BOOL CGXBDateTimeCtrl::OnGadgetEvent(int nEvent, int nId, int nParam, BOOL bApply) {
  GX_DATETIME_FIELDS v, limit;
  if (!GXSplitDateTime(m_dValue, v))
    return FALSE;
  const BOOL bUp = nEvent == kStepUp;
  const BOOL bStep = nEvent == kStepUp || nEvent == kStepDown;
  // A spin held long steps a year by 5, but the smaller fields by 2 at most.
  const int nSmallStep = std::min(nParam, 2);
  switch (nId) {
    case GX_DTID_SECOND:
    case GX_DTID_MINUTE: {
      int& n = nId == GX_DTID_SECOND ? v.nSecond : v.nMinute;
      if (bStep)
        GXStepDateTimeField(v, nId == GX_DTID_SECOND ? GX_DTFIELD_SECOND : GX_DTFIELD_MINUTE, nSmallStep, bUp);
      else if (nEvent == kSet && nParam >= 0 && nParam <= 59)
        n = nParam;
      else if (nEvent == kHome || nEvent == kEnd)
        n = nEvent == kHome ? 0 : 59;
      else
        return FALSE;
      break;
    }
    case GX_DTID_HOUR12:
    case GX_DTID_HOUR24:
      if (bStep) {
        GXStepDateTimeField(v, GX_DTFIELD_HOUR, nSmallStep, bUp);
      } else if (nEvent == kSet) {
        if (nId == GX_DTID_HOUR24 && nParam >= 0 && nParam <= 23)
          v.nHour = nParam;
        else if (nId == GX_DTID_HOUR12 && nParam >= 1 && nParam <= 12)
          v.nHour = nParam % 12 + (v.nHour >= 12 ? 12 : 0);
        else
          return FALSE;
      } else {
        v.nHour = nEvent == kHome ? 0 : 23;
      }
      break;
    case GX_DTID_AMPM: {
      BOOL bPm = v.nHour >= 12;
      if (bStep)
        bPm = !bPm;
      else if (nEvent == kSet)
        bPm = nParam == 1 ? TRUE : nParam == 0 ? FALSE : bPm;
      else
        bPm = nEvent == kEnd;
      // Only the half of the day changes: 15:20 turned to AM is 03:20, and 00:20 turned to PM is
      // 12:20.
      v.nHour = v.nHour % 12 + (bPm ? 12 : 0);
      break;
    }
    case GX_DTID_DAY:
    case GX_DTID_DAYNAME: {
      if (bStep) {
        GXStepDateTimeField(v, GX_DTFIELD_DAY, nSmallStep, bUp);
      } else if (nEvent == kSet && nId == GX_DTID_DAY) {
        // A day the current month lacks is refused, not shortened, whereas a change of month or
        // year shortens the day.
        if (nParam < 1 || nParam > GXDaysInMonth(v.nYear, v.nMonth))
          return FALSE;
        v.nDay = nParam;
      } else if (nId == GX_DTID_DAYNAME && (nEvent == kSet || nEvent == kHome || nEvent == kEnd)) {
        // Within the Sunday-to-Saturday week of the date.
        const int nTarget = nEvent == kSet ? nParam + 1 : nEvent == kHome ? 1 : 7;
        if (nTarget < 1 || nTarget > 7)
          return FALSE;
        double d = 0.0;
        // Moves by the distance between the weekdays. From a Wednesday, weekday 4, choosing Sunday
        // as entry 0 gives target 1 and goes back three days, which may cross into another month.
        if (!GXMakeDateTime(v, d) || !GXSplitDateTime(d + (nTarget - v.nDayOfWeek), v))
          return FALSE;
      } else {
        v.nDay = nEvent == kHome ? 1 : GXDaysInMonth(v.nYear, v.nMonth);
      }
      break;
    }
    case GX_DTID_MONTH:
    case GX_DTID_MONTHNAME:
      if (bStep) {
        GXStepDateTimeField(v, GX_DTFIELD_MONTH, 1, bUp);
      } else {
        int nMonth = nEvent == kHome ? 1 : nEvent == kEnd ? 12 : nId == GX_DTID_MONTHNAME ? nParam + 1 : nParam;
        if (nMonth < 1 || nMonth > 12)
          return FALSE;
        v.nMonth = nMonth;
        // Keeps the day within the new month: 31 January set to April becomes 30 April. Without
        // this the date would not exist.
        v.nDay = std::min(v.nDay, GXDaysInMonth(v.nYear, v.nMonth));
      }
      break;
    case GX_DTID_YEAR2:
    case GX_DTID_YEAR4:
      if (bStep) {
        GXStepDateTimeField(v, GX_DTFIELD_YEAR, nParam, bUp);
      } else if (nEvent == kSet) {
        if (nId == GX_DTID_YEAR2 && (nParam < 0 || nParam > 99))
          return FALSE;
        // A two-digit year takes its century from the present value if m_bKeepCentury is set,
        // otherwise from GetCentury. With 1985 shown, 24 gives 1924 in the first case.
        const int nYear = nId == GX_DTID_YEAR4 ? nParam
                          : m_bKeepCentury ? v.nYear - v.nYear % 100 + nParam
                                           : GetCentury(nParam) + nParam;
        if (nYear < 100 || nYear > 9999)
          return FALSE;
        v.nYear = nYear;
      } else {
        // Home and End take only the year of the lower or upper limit. Month and day stay, and the
        // range check below pulls them in if needed.
        if (!GXSplitDateTime(nEvent == kHome ? m_dMin : m_dMax, limit))
          return FALSE;
        v.nYear = limit.nYear;
      }
      // Covers 29 February when the new year has no leap day: the day drops to 28.
      v.nDay = std::min(v.nDay, GXDaysInMonth(v.nYear, v.nMonth));
      break;
    default:
      return FALSE;
  }
  // How many of the smaller fields a range limit may pull: steps and sets, then Home and End.
  int nLevel = 0;
  const BOOL bEdge = nEvent == kHome || nEvent == kEnd;
  switch (nId) {
    case GX_DTID_SECOND:
      nLevel = bEdge ? 1 : 0;
      break;
    case GX_DTID_MINUTE:
      nLevel = bEdge ? 2 : 1;
      break;
    case GX_DTID_HOUR12:
    case GX_DTID_HOUR24:
      nLevel = bEdge ? 3 : 2;
      break;
    case GX_DTID_AMPM:
      nLevel = 2;
      break;
    case GX_DTID_DAY:
    case GX_DTID_DAYNAME:
      nLevel = bEdge ? 4 : 3;
      break;
    case GX_DTID_MONTH:
    case GX_DTID_MONTHNAME:
      nLevel = bEdge ? 5 : 4;
      break;
    default:
      nLevel = 5;
      break;
  }
  double dNew = 0.0;
  if (!GXMakeDateTime(v, dNew))
    return FALSE;
  return bApply ? Apply(dNew, nLevel) : ValidateDateTime(dNew, nLevel);
}

// Pending digits are committed first, so the step starts from what the user sees. If they are
// refused, no step follows.
BOOL CGXBDateTimeCtrl::Step(BOOL bUp, int nStep) {
  EndTypeAhead();
  if (m_nCurrent < 0 || !CommitTyping())
    return FALSE;
  return OnGadgetEvent(bUp ? kStepUp : kStepDown, m_fields[(size_t)m_nCurrent].nId, nStep);
}

BOOL CGXBDateTimeCtrl::Home() {
  EndTypeAhead();
  if (m_nCurrent < 0 || !CommitTyping())
    return FALSE;
  return OnGadgetEvent(kHome, m_fields[(size_t)m_nCurrent].nId, 0);
}

BOOL CGXBDateTimeCtrl::End() {
  EndTypeAhead();
  if (m_nCurrent < 0 || !CommitTyping())
    return FALSE;
  return OnGadgetEvent(kEnd, m_fields[(size_t)m_nCurrent].nId, 0);
}

// Nothing pending counts as success, so callers can go on.
BOOL CGXBDateTimeCtrl::CommitTyping() {
  if (m_nTyped == 0 || m_nCurrent < 0)
    return TRUE;
  // Cleared before the event, so the field shows its real value again whether the digits are
  // accepted or refused, and the same digits are not committed twice.
  m_nTyped = 0;
  if (OnGadgetEvent(kSet, m_fields[(size_t)m_nCurrent].nId, m_nTypedValue))
    return TRUE;
  OnRefused();
  return FALSE;
}

namespace {

// A list's name equal to the text in any case, else the first that begins with it; -1 without.
int NameIndex(const CGXBDTGadget& f, const CString& s) {
  // The full pass for equal names comes first, so a name that is also the start of an earlier
  // entry still finds its own. "Ma" has no equal and falls to the prefix search, which gives
  // March.
  for (int i = 0; i < (int)f.entries.size(); ++i)
    if (f.entries[(size_t)i].CompareNoCase(s) == 0)
      return i;
  return f.FindEntry(s, 0);
}

// At most four digits: no field holds more, and the number can't overflow. -1 for anything else.
int DigitsValue(const CString& s) {
  if (s.IsEmpty() || s.GetLength() > 4)
    return -1;
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] < '0' || s[i] > '9')
      return -1;
  return std::atoi(s);
}

}  // namespace

// Letters and digits are refused because ReadText ends names and numbers at separators; as
// separators they would cut fields apart. A refused set leaves the old one in place.
BOOL CGXBDateTimeCtrl::SetSeparators(const CString& sSeparators) {
  for (int i = 0; i < sSeparators.GetLength(); ++i)
    if (std::isalnum((unsigned char)sSeparators[i]))
      return FALSE;
  m_sSeparators = sSeparators;
  return TRUE;
}

// Reads a text in the order of the picture's fields. Parts the text doesn't reach keep their
// values from dStart, so "3/5" against M/d/yyyy keeps the year. Nothing in the control changes,
// and the result is not held against the range.
BOOL CGXBDateTimeCtrl::ReadText(const CString& sText, double dStart, double& dValue) const {
  GX_DATETIME_FIELDS v;
  if (!GXSplitDateTime(dStart, v))
    return FALSE;
  const CString sBreaks = CString(GX_DATETIME_BREAKS) + m_sSeparators;
  const char* const pszSeparators = sBreaks;
  const int nLength = sText.GetLength();
  int i = 0;
  auto skipSeparators = [&]() {
    while (i < nLength && std::strchr(pszSeparators, sText[i]) != nullptr)
      ++i;
  };
  BOOL bAny = FALSE;
  // Hour and AM/PM wait here until all fields are read, since the marker can come before or after
  // the hour.
  int nHour12 = -1, nPm = -1;
  for (const CGXBDTGadget& f : m_fields) {
    skipSeparators();
    if (f.nId == GX_DTID_STATIC) {
      // A literal of the picture is passed over where the text shows it.
      CString sLiteral = f.sText;
      // Separators at the literal's ends are trimmed because skipSeparators has already passed
      // them in the text. A literal the text leaves out is no error.
      int a = 0, b = sLiteral.GetLength();
      while (a < b && std::strchr(pszSeparators, sLiteral[a]) != nullptr)
        ++a;
      while (b > a && std::strchr(pszSeparators, sLiteral[b - 1]) != nullptr)
        --b;
      sLiteral = sLiteral.Mid(a, b - a);
      if (!sLiteral.IsEmpty() && sText.Mid(i, sLiteral.GetLength()).CompareNoCase(sLiteral) == 0)
        i += sLiteral.GetLength();
      continue;
    }
    if (i == nLength)
      break;
    // A number is its digits, at most as many as the field has; a name runs to the next separator
    // or digit.
    const int nStart = i;
    if (f.IsList()) {
      while (i < nLength && std::strchr(pszSeparators, sText[i]) == nullptr && (sText[i] < '0' || sText[i] > '9'))
        ++i;
    } else {
      // Stopping at the field's digit count lets numbers stand without separators: 01022024 reads
      // as month 01, day 02 and year 2024.
      while (i < nLength && i - nStart < f.nDigits && sText[i] >= '0' && sText[i] <= '9')
        ++i;
    }
    const CString sPiece = sText.Mid(nStart, i - nStart);
    const int n = f.IsList() ? (sPiece.IsEmpty() ? -1 : NameIndex(f, sPiece)) : DigitsValue(sPiece);
    // An unreadable piece gives -1, which is below each field's minimum, so this test refuses it
    // along with numbers out of range.
    if (n < f.nMin || n > f.nMax)
      return FALSE;
    bAny = TRUE;
    switch (f.nId) {
      case GX_DTID_HOUR12:
        nHour12 = n;
        break;
      case GX_DTID_HOUR24:
        v.nHour = n;
        break;
      case GX_DTID_MINUTE:
        v.nMinute = n;
        break;
      case GX_DTID_SECOND:
        v.nSecond = n;
        break;
      case GX_DTID_AMPM:
        nPm = n;
        break;
      case GX_DTID_DAY:
        v.nDay = n;
        break;
      case GX_DTID_MONTH:
        v.nMonth = n;
        break;
      case GX_DTID_MONTHNAME:
        v.nMonth = n + 1;
        break;
      case GX_DTID_YEAR2:
        v.nYear = (m_bKeepCentury ? v.nYear - v.nYear % 100 : GetCentury(n)) + n;
        break;
      case GX_DTID_YEAR4:
        v.nYear = n;
        break;
      default:  // the day name follows from the date
        break;
    }
  }
  skipSeparators();
  // Text left over after the last field makes the whole reading fail, as does text in which no
  // field was found.
  if (!bAny || i < nLength)
    return FALSE;
  // Without a marker the half of the day comes from the hour held so far, so "3:00" read against
  // an afternoon start gives 15:00. "12:30 AM" gives hour 0.
  const BOOL bPm = nPm >= 0 ? nPm == 1 : v.nHour >= 12;
  if (nHour12 >= 0)
    v.nHour = nHour12 % 12 + (bPm ? 12 : 0);
  else if (nPm >= 0)
    v.nHour = v.nHour % 12 + (bPm ? 12 : 0);
  return GXMakeDateTime(v, dValue);
}

// Sets one field from text without moving the focus. The text is checked before pending digits are
// committed, so an unreadable one leaves them alone.
BOOL CGXBDateTimeCtrl::SetFieldText(int nIndex, const CString& sText) {
  if (nIndex < 0 || nIndex >= (int)m_fields.size() || !m_fields[(size_t)nIndex].bFocusable)
    return FALSE;
  const CGXBDTGadget& f = m_fields[(size_t)nIndex];
  CString s = sText;
  s.TrimLeft();
  s.TrimRight();
  if (s.IsEmpty())
    return FALSE;
  const int nValue = f.IsList() ? NameIndex(f, s) : DigitsValue(s);
  if (nValue < 0)
    return FALSE;
  CommitTyping();
  EndTypeAhead();
  return OnGadgetEvent(kSet, f.nId, nValue);
}

BOOL CGXBDateTimeCtrl::TypeChar(char c) {
  if (m_nCurrent < 0)
    return FALSE;
  // The literal after the field, typed, moves on.
  if (m_nCurrent + 1 < (int)m_fields.size() && m_fields[(size_t)m_nCurrent + 1].nId == GX_DTID_STATIC) {
    CString sNext = m_fields[(size_t)m_nCurrent + 1].sText;
    sNext.TrimLeft();
    sNext.TrimRight();
    // A literal of spaces alone is passed with a space, and one with a single other character by
    // typing it: ":" after the hour moves to the minute.
    if ((sNext.IsEmpty() && c == ' ') || (sNext.GetLength() == 1 && sNext[0] == c)) {
      NextField();
      return TRUE;
    }
  }
  CGXBDTGadget& f = m_fields[(size_t)m_nCurrent];
  if (f.entries.empty()) {
    // Another character stops digits being typed, throwing them away; without any it is ignored.
    if (c < '0' || c > '9') {
      // With no digits pending the character counts as handled, so the caller gets TRUE and
      // OnRefused is not called.
      if (m_nTyped == 0)
        return TRUE;
      m_nTyped = 0;
      OnRefused();
      return FALSE;
    }
    if (m_nTyped == 0) {
      m_nTypedValue = 0;
    } else if (m_nTypedValue == 0 && c == '0') {
      // A further zero after a leading zero is not counted. The digits stay pending, and a
      // following 5 still gives 5.
      return TRUE;
    }
    m_nTypedValue = m_nTypedValue * 10 + (c - '0');
    // A full field commits itself: in a minute field 4 and then 5 set 45 at the second digit. A
    // shorter entry waits for a move, a step or another commit.
    if (++m_nTyped >= f.nDigits) {
      const int nIndex = m_nCurrent;
      if (!CommitTyping())
        return FALSE;
      // The index is compared because handlers run during the commit and may have moved to another
      // field; the automatic advance would then skip one.
      if (m_bFastInput && nIndex == m_nCurrent)
        NextField();
    }
    return TRUE;
  }
  // Type-ahead: one letter again cycles through the names with that initial.
  const BOOL bCycle = m_sPrefix.GetLength() == 1 && std::tolower((unsigned char)m_sPrefix[0]) == std::tolower((unsigned char)c);
  // While cycling the prefix stays at one letter; otherwise the new one is added.
  CString sPrefix = bCycle ? m_sPrefix : m_sPrefix + CString(&c, 1);
  // Names the range refuses are passed over.
  const int nId = f.nId;
  // A new or cycling search starts behind the current name, a longer prefix at the name itself.
  // From January, "j" finds June; "u" then makes "ju" and stays on June, while a second "j" goes
  // on to July.
  const int i = f.FindEntry(sPrefix, (bCycle || m_sPrefix.IsEmpty()) ? f.nValue + 1 : f.nValue,
                            [this, nId](int n) { return OnGadgetEvent(kSet, nId, n, FALSE); });
  if (i < 0) {
    EndTypeAhead();
    OnRefused();
    return FALSE;
  }
  m_sPrefix = sPrefix;
  StartTimer(kTypeAheadMilliseconds);
  OnGadgetEvent(kSet, f.nId, i);
  return TRUE;
}

// Timer and prefix end together, so a late timer can't clear a prefix begun afterwards.
void CGXBDateTimeCtrl::EndTypeAhead() {
  StopTimer();
  m_sPrefix.Empty();
}

void CGXBDateTimeCtrl::OnTimer() { EndTypeAhead(); }

// --- measuring, layout and drawing ------------------------------------------------------------------

namespace {

const int kColorHighlight = 13, kColorHighlightText = 14;

// Only the low three bytes, the colour itself, are kept.
DWORD SysColor(int n) { return GXGetSysColorState()->GetColor(n) & 0xFFFFFF; }

CSize Extent(CGXTextMeasurer& m, const CString& s) {
  CSize size = m.GetTextExtent(s, s.GetLength());
  // An empty text still takes a line's height.
  if (size.cy <= 0)
    size.cy = m.GetTextMetrics().nHeight;
  return size;
}

}  // namespace

// A list takes the size of its widest and tallest entry, and a number that of as many zeros as it
// has digits. The width therefore doesn't depend on the value, and the fields behind don't shift
// while it changes.
CSize CGXBDTGadget::CalcSize(CGXTextMeasurer& m) const {
  if (nId == GX_DTID_STATIC)
    return Extent(m, sText);
  if (IsList()) {
    CSize size(0, 0);
    for (const CString& s : entries) {
      const CSize e = Extent(m, s);
      size.cx = std::max(size.cx, e.cx);
      size.cy = std::max(size.cy, e.cy);
    }
    return size;
  }
  return Extent(m, CString("00000").Left(std::max(1, std::min(nDigits, 5))));
}

void CGXBDTGadget::Draw(CGXGridSurface& surface, const CString& sShown, int nScroll, BOOL bSelected,
                        DWORD rgbText, const CRect& clip) const {
  CRect r = rect;
  // Rectangles are stored unscrolled; the offset is applied here only, and GadgetFromPoint adds
  // the same amount to the mouse position.
  r.OffsetRect(-nScroll, 0);
  CRect cut;
  if (!cut.IntersectRect(r, clip))
    return;
  const CSize ext = surface.GetTextExtent(sShown, sShown.GetLength());
  // Fields are centred in their fixed width, as the shown text is often narrower. Literals are
  // measured exactly and start at the left.
  const int x = nId == GX_DTID_STATIC ? (int)r.left : (int)r.left + ((int)r.Width() - (int)ext.cx) / 2;
  if (bSelected && nId != GX_DTID_STATIC) {
    surface.FillRect(cut, SysColor(kColorHighlight));
    rgbText = SysColor(kColorHighlightText);
  }
  if (!sShown.IsEmpty())
    surface.DrawTextLine(x, r.top, sShown, sShown.GetLength(), rgbText, cut);
}

BOOL CGXBDateTimeCtrl::SetCurrentField(int nIndex) {
  if (nIndex < 0 || nIndex >= (int)m_fields.size() || !m_fields[(size_t)nIndex].bFocusable)
    return FALSE;
  if (nIndex != m_nCurrent) {
    // Committed while m_nCurrent still names the old field, or the digits would land in the new
    // one. Choosing the current field again keeps pending digits.
    CommitTyping();
    EndTypeAhead();
    m_nCurrent = nIndex;
  }
  ScrollToGadget();
  return TRUE;
}

// Places the gadgets side by side, one pixel inside the strip, without regard to scrolling. The
// strip is stored first because ScrollToGadget measures against it.
void CGXBDateTimeCtrl::LayoutGadgets(CGXTextMeasurer& m, const CRect& strip) {
  m_rectStrip = strip;
  int x = strip.left + 1;
  for (CGXBDTGadget& f : m_fields) {
    const CSize size = f.CalcSize(m);
    f.rect = CRect(x, strip.top + 1, x + size.cx, strip.top + 1 + size.cy);
    x += size.cx;
  }
  ScrollToGadget();
}

// Literals and locked fields are skipped, so a click on one picks the next editable field to its
// right, or the last editable one if none follows.
int CGXBDateTimeCtrl::GadgetFromPoint(CPoint point) const {
  const int x = point.x + m_nScroll;
  int nLast = -1;
  for (int i = 0; i < (int)m_fields.size(); ++i) {
    const CGXBDTGadget& f = m_fields[(size_t)i];
    if (!f.bFocusable)
      continue;
    if (f.rect.right >= x)
      return i;
    nLast = i;
  }
  return nLast;
}

void CGXBDateTimeCtrl::ScrollToGadget() {
  if (m_nCurrent < 0 || m_nCurrent >= (int)m_fields.size()) {
    m_nScroll = 0;
    return;
  }
  const CRect& g = m_fields[(size_t)m_nCurrent].rect;
  const int nLeft = m_rectStrip.left + 1, nRight = m_rectStrip.right - 1;
  // The first field's left edge is the row's home: nothing scrolls while the row fits.
  if (g.left - m_nScroll < nLeft)
    m_nScroll = std::max(0, (int)g.left - nLeft);
  else if (g.right - m_nScroll > nRight)
    m_nScroll = std::min((int)g.right - nRight, std::max(0, (int)g.left - nLeft));
}

int CGXBDateTimeCtrl::GetGadgetsWidth() const {
  int n = 0;
  for (const CGXBDTGadget& f : m_fields)
    n += f.rect.Width();
  return n;
}

int CGXBDateTimeCtrl::GetGadgetsHeight() const {
  int n = 0;
  for (const CGXBDTGadget& f : m_fields)
    n = std::max(n, (int)f.rect.Height());
  return n;
}

void CGXBDateTimeCtrl::DrawGadgets(CGXGridSurface& surface, DWORD rgbText, BOOL bShowCurrent,
                                   const CRect& clip) const {
  for (int i = 0; i < (int)m_fields.size(); ++i)
    m_fields[(size_t)i].Draw(surface, FieldText(i), m_nScroll, bShowCurrent && i == m_nCurrent, rgbText, clip);
}

// Returns the first field from nFrom whose value equals the text, or -1. Names must match whole,
// and a negative start counts as 0. To find the next match, pass the last result plus one.
int GXFindDateTimeField(const CGXBDateTimeCtrl& edit, const CString& sFind, BOOL bMatchCase, int nFrom) {
  const std::vector<CGXBDTGadget>& fields = edit.Fields();
  if (sFind.IsEmpty())
    return -1;
  const BOOL bDigits = sFind[0] >= '0' && sFind[0] <= '9';
  for (int i = std::max(0, nFrom); i < (int)fields.size(); ++i) {
    const CGXBDTGadget& g = fields[(size_t)i];
    if (g.GetID() == GX_DTID_STATIC)
      continue;
    if (g.IsList()) {
      if (g.nValue < 0 || g.nValue >= (int)g.entries.size())
        continue;
      const CString& sName = g.entries[(size_t)g.nValue];
      if (bMatchCase ? sName == sFind : sName.CompareNoCase(sFind) == 0)
        return i;
    } else if (bDigits && std::strtol(sFind, nullptr, 10) == g.nValue) {
      return i;
    }
  }
  return -1;
}
