// The date/time cell.
#include "GXDateTimeCtrl.h"

#include "GXGridState.h"
#include "GXMeasure.h"
#include "GXStylesMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Implements a grid cell that edits a date and time field by field, with spin arrows and an
// optional drop-down calendar. Stored text is turned into a serial day number by TextToValue,
// entered text by InputToValue, and StoredText writes the number back. m_edit holds the cell being
// edited, m_measure reads, sizes and searches cells from their styles, and m_drawn paints cells
// that are not being edited. Handlers that change m_edit then call Sync, which copies its text and
// selection into the control and reports the change, and Refresh. Init has to load a cell first,
// because the editing paths test m_bInit.
const GXCONTROLCLASS CGXDateTimeCtrl::classCGXDateTimeCtrl = {"CGXDateTimeCtrl",
                                                              &CGXEditControl::classCGXEditControl};

namespace {

// The values are the Windows virtual-key codes, which KeyDown compares with nChar. kVkBack is also
// the backspace character, and Char relies on that.
enum : UINT {
  kVkTab = 0x09,
  kVkBack = 0x08,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D
};

// Today at midnight as a serial.
double Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tmNow{};
#ifdef _WIN32
  localtime_s(&tmNow, &t);
#else
  localtime_r(&t, &tmNow);
#endif
  GX_DATETIME_FIELDS f;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 stand for January 2024.
  f.nYear = tmNow.tm_year + 1900, f.nMonth = tmNow.tm_mon + 1, f.nDay = tmNow.tm_mday;
  double d = 0.0;
  GXMakeDateTime(f, d);
  return d;
}

// Null until a hook is installed; CGXBPopupCalendar::Create then makes no window and returns
// FALSE.
GX_CREATECALENDAR_PROC g_pfnCreateCalendar = nullptr;

// A missing or empty attribute gives the default. Other text goes through atoi, so "12abc" reads
// as 12 and text with no leading number as 0, not as the default.
int AttrNumber(const CGXStyle& style, WORD nId, int nDefault) {
  if (!style.HasUserAttribute(nId))
    return nDefault;
  const CString s = style.GetCustomAttr(nId).GetValue();
  return s.IsEmpty() ? nDefault : std::atoi(s);
}

}  // namespace

// Returns the hook that was set before, so a caller can put it back.
GX_CREATECALENDAR_PROC GXSetCreateCalendarProc(GX_CREATECALENDAR_PROC pfn) {
  const GX_CREATECALENDAR_PROC pfnOld = g_pfnCreateCalendar;
  g_pfnCreateCalendar = pfn;
  return pfnOld;
}

// Fills one entry for each pixel row of the arrow and returns how many there are, 0 when the half
// is too small. A half of 14 by 10 leaves an inner area of 10 by 6, so the arrow has 2 rows:
// pointing up, one pixel at (6, 4) and three from (5, 5), counted from the half's corner.
int GXDateTimeSpinArrowRows(const CRect& half, BOOL bUp, BOOL bPressed, GXARROWROW rows[4]) {
  CRect inner = half;
  inner.DeflateRect(2, 2);
  if (inner.Width() <= 0 || inner.Height() <= 0)
    return 0;
  // The cap of 4 keeps the loop inside rows[4]; an inner height of 12 or more reaches it.
  const int nSize = std::min(inner.Height() / 4 + 1, 4);
  const int nBase = 2 * nSize - 1;
  const int nShift = bPressed ? 1 : 0;
  // xMid is the column of the arrow's tip. Each row spreads evenly to both sides of it, which is
  // why the widths are odd. The pressed look moves the arrow one pixel right and down.
  const int xMid = inner.left + (inner.Width() - nBase) / 2 + nSize - 1 + nShift;
  const int y0 = inner.top + (inner.Height() - nSize) / 2 + nShift;
  for (int i = 0; i < nSize; ++i) {
    const int nHalf = bUp ? i : nSize - 1 - i;  // half the row's width less one
    rows[i] = {xMid - nHalf, y0 + i, 2 * nHalf + 1};
  }
  return nSize;
}

namespace {

// A one-pixel 3-D frame: its top and left side in one colour, its bottom and right in another.
void GXFrameRect3d(CGXGridSurface& surface, const CRect& r, DWORD topLeft, DWORD bottomRight) {
  if (r.IsRectEmpty())
    return;
  // The top and left sides stop one pixel short, so the top right and bottom left corners take the
  // bottomRight colour. In a rectangle one pixel wide or high some sides come out empty and are
  // skipped below.
  const CRect sides[4] = {CRect(r.left, r.top, r.right - 1, r.top + 1), CRect(r.left, r.top, r.left + 1, r.bottom - 1),
                          CRect(r.left, r.bottom - 1, r.right, r.bottom), CRect(r.right - 1, r.top, r.right, r.bottom)};
  for (int i = 0; i < 4; ++i)
    if (!sides[i].IsRectEmpty())
      surface.FillRect(sides[i], i < 2 ? topLeft : bottomRight);
}

}  // namespace

// Two nested one-pixel frames make the half look raised or sunken, and the arrow is then filled
// row by row from GXDateTimeSpinArrowRows, which also applies the pressed shift.
void GXDrawDateTimeSpinHalf(CGXGridSurface& surface, const CRect& half, BOOL bUp, BOOL bPressed) {
  GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  auto color = [pColors](int n) { return pColors->GetColor(n) & 0xFFFFFF; };
  const DWORD face = color(15), shadow = color(16), light = color(20), frame = color(6);
  surface.FillRect(half, face);
  auto frame3d = [&surface](const CRect& r, DWORD topLeft, DWORD bottomRight) {
    GXFrameRect3d(surface, r, topLeft, bottomRight);
  };
  CRect inner = half;
  inner.DeflateRect(1, 1);
  if (bPressed) {
    frame3d(half, shadow, light);
    frame3d(inner, frame, face);
  } else {
    frame3d(half, face, frame);
    frame3d(inner, light, shadow);
  }
  GXARROWROW rows[4];
  const int n = GXDateTimeSpinArrowRows(half, bUp, bPressed, rows);
  for (int i = 0; i < n; ++i)
    surface.FillRect(CRect(rows[i].x, rows[i].y, rows[i].x + rows[i].nWidth, rows[i].y + 1), 0);
}

void CGXBPopupCalendar::End(UINT nMessage) {
  if (m_bEnding)
    return;
  // Set before the window is hidden: a deactivation that arrives during Hide finds the flag and
  // returns, so the owner gets one end message and not two.
  m_bEnding = TRUE;
  m_pWnd->PostToOwner(nMessage, 0, 0);
  m_pWnd->Hide(m_bDeactivated);
}

void CGXBDTButtonGadget::Draw(CGXGridSurface& surface, BOOL bActive) {
  // An empty rectangle is how InitChildren hides the button, so it has to stop the drawing even
  // when m_bShowAlways is set.
  if ((!bActive && !m_bShowAlways) || m_rect.IsRectEmpty())
    return;
  GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  auto color = [pColors](int n) { return pColors->GetColor(n) & 0xFFFFFF; };
  const DWORD face = color(15), shadow = color(16), light = color(20), frame = color(6);
  const CRect& r = m_rect;
  surface.FillRect(r, face);
  auto frame3d = [&surface](const CRect& rc, DWORD topLeft, DWORD bottomRight) {
    GXFrameRect3d(surface, rc, topLeft, bottomRight);
  };
  CRect inner = r;
  inner.DeflateRect(1, 1);
  const BOOL bPressed = ShownPressed(bActive);
  // Pressed, the button is flat with a plain shadow border, unlike the sunken spin halves.
  if (bPressed) {
    frame3d(r, shadow, shadow);
    frame3d(inner, face, face);
  } else {
    frame3d(r, face, frame);
    frame3d(inner, light, shadow);
  }
  CRect inside = inner;
  inside.DeflateRect(1, 1);
  if (inside.IsRectEmpty())
    return;
  surface.FillRect(inside, face);
  // The pressed arrow is shifted by one pixel, and the same pixel is taken off the width and
  // height passed with it.
  const int nShift = bPressed ? 1 : 0;
  GXDrawArrowBitmap(surface, inside, FALSE, inside.Width() - nShift, inside.Height() - nShift, nShift);
}

// Without a window both delete this calendar through the cell: nothing of it is touched afterwards.
void CGXBPopupCalendar::OnDateOK() {
  if (m_pWnd != nullptr)
    End(GXBM_CALOK);
  else if (m_pCell != nullptr)
    m_pCell->OnCalendarDate(GetHighlightedDate());
}

void CGXBPopupCalendar::OnDateCancel() {
  if (m_pWnd != nullptr)
    End(GXBM_CALCANCEL);
  else if (m_pCell != nullptr)
    m_pCell->CloseCalendar();
}

// Losing the activation ends the calendar with the highlighted day when m_bOkOnDeactivate is set
// and a day is highlighted, otherwise as a cancel. m_bDeactivated is set first because End hands
// it to Hide.
void CGXBPopupCalendar::OnDeactivate() {
  if (m_bEnding)
    return;
  m_bDeactivated = TRUE;
  if (m_bOkOnDeactivate && GetHighlightBox() >= 0)
    OnDateOK();
  else
    OnDateCancel();
}

void CGXBPopupCalendar::Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_pWnd != nullptr)
    m_pWnd->PostToOwner(nMessage, wParam, lParam);
}

// Ignored once the calendar is ending, so that a closing window does not take the focus back.
void CGXBPopupCalendar::TakeFocus() {
  if (m_pWnd != nullptr && !m_bEnding)
    m_pWnd->TakeFocus();
}

void CGXBPopupCalendar::OnNavigationRefused() {
  if (m_pCell != nullptr)
    m_pCell->Grid()->WndMessageBeep();
}

// Asks the installed hook for a window unless there is one already. Without a window it returns
// FALSE before SetCreated, so the calendar is not marked as created.
BOOL CGXBPopupCalendar::Create(CGXDateTimeCtrl* pCell, const CRect& rectCell) {
  m_pCell = pCell;
  if (m_pWnd == nullptr && g_pfnCreateCalendar != nullptr)
    m_pWnd = g_pfnCreateCalendar(pCell, this, rectCell);
  if (m_pWnd == nullptr)
    return FALSE;
  SetCreated();
  m_pWnd->UpdateCalendar();
  TakeFocus();
  return TRUE;
}

CGXDateTimeCtrl::CGXDateTimeCtrl(CGXGridCore* pGrid, UINT nID, BOOL bCalendar)
    : CGXPopupButtonEdit(pGrid, nID),
      m_bCalendar(bCalendar),
      m_pButton(new CGXBDTButtonGadget(this)),
      m_pUp(new CGXBDTSpinGadget<CGXUpArrowButton>(this)),
      m_pDown(new CGXBDTSpinGadget<CGXDownArrowButton>(this)),
      m_edit(pGrid) {
  m_pDown->m_bUp = FALSE;
  AddChild(m_pButton);
  AddChild(m_pUp);
  AddChild(m_pDown);
}

// The current cell shows the spin arrows at its right edge (not in a read-only cell) and, for the kind
// with the calendar, the calendar button left of them; with the options set every cell shows them.
// A printout shows none.
void CGXDateTimeCtrl::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  // The rectangles are emptied first because the same three children serve every cell: one not
  // shown here must not keep its place from the cell laid out before. FieldStrip skips children
  // with empty rectangles.
  m_pButton->SetRect(CRect());
  m_pUp->SetRect(CRect());
  m_pDown->SetRect(CRect());
  m_pButton->m_bShowAlways = m_bAlwaysShowButton;
  if (m_pGrid->IsPrinting())
    return;
  const BOOL bCurrent = IsInit(nRow, nCol);
  int nRight = (int)rect.right - 1;
  if (m_bAlwaysShowSpin || (bCurrent && CachedStyle() != nullptr && !CachedStyle()->GetReadOnly())) {
    // For a cell from 0 to 100 the arrows take columns 85 to 99 and the calendar button 70 to 85.
    // In a narrow cell the left edge stops one pixel inside the cell. With an odd height the lower
    // half gets the extra pixel.
    CRect column(std::max((int)rect.left + 1, nRight - 14), rect.top + 1, nRight, rect.bottom - 1);
    const int nMiddle = column.top + column.Height() / 2;
    m_pUp->SetRect(CRect(column.left, column.top, column.right, nMiddle));
    m_pDown->SetRect(CRect(column.left, nMiddle, column.right, column.bottom));
    nRight = column.left;
  }
  if (m_bCalendar && (bCurrent || m_bAlwaysShowButton))
    m_pButton->SetRect(CRect(std::max((int)rect.left + 1, nRight - 15), rect.top, nRight, rect.bottom - 1));
}

// The arrows change the value here and then go to CGXEditControl's handler, past
// CGXPopupButtonEdit; other children are left to CGXPopupButtonEdit.
BOOL CGXDateTimeCtrl::OnClickedButton(CGXChild* pChild) {
  if (pChild == m_pUp || pChild == m_pDown) {
    if (!m_bInit || IsReadOnly())
      return FALSE;
    // A click on an arrow of a cell not yet in edit mode starts the editing, and BeginEditing may
    // refuse it. Only then is the value stepped.
    if (!m_bActive) {
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
    }
    m_edit.Step(pChild == m_pUp, pChild == m_pUp ? m_pUp->m_nStep : m_pDown->m_nStep);
    Sync();
    Refresh();
    return CGXEditControl::OnClickedButton(pChild);
  }
  return CGXPopupButtonEdit::OnClickedButton(pChild);
}

CGXDateTimeCtrl::~CGXDateTimeCtrl() = default;

void CGXDateTimeCtrl::AddUserAttributes(CGXStylesMap* pStylesMap) {
  CGXStyle checkList;
  checkList.SetControl(52542).SetChoiceText(
      "No Edit\nFixed Year\nFixed Month\nFixed Day\nFixed Hour\nFixed Minute\nFixed Second");
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATENOEDIT, &checkList);
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATEMIN);
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATEMAX);
  CGXStyle tabbed;
  tabbed.SetControl(52541)
      .SetCustomAttr(51028, "1")
      .SetCustomAttr(51029, "0")
      .SetCustomAttr(51030, "0")
      .SetChoiceText("No Validation\t0\nTime\t1\nDate\t2\nDate and Time\t3");
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATEVALIDMODE, &tabbed);
  // The numbers after the tabs are the format types ApplyFormatAttributes works with, such as 0
  // for the time alone and 3 for the custom picture. Changing them would change what stored styles
  // mean.
  tabbed.SetChoiceText("Time\t0\nShortDate\t1\nLongDate\t2\nCustom\t3\nDateTime\t4");
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATEFORMATTYPE, &tabbed);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CUSTOMFORMAT);
  CGXStyle check;
  check.SetControl(52523).SetHAlign(1).SetVerticalAlignment(1);
  pStylesMap->AddUserAttribute(GX_IDS_UA_FASTINPUT, &check);
  pStylesMap->AddUserAttribute(GX_IDS_UA_DATETIMEASNUMBER);
}

// Sets the target's picture from a style and returns whether that picture shows a date. A missing
// type means the custom picture if there is one, else type 1; types of 5 and more count as 4. The
// custom text is ignored when the style names another type. Code that reads or shows a value
// through the target has to call this first.
BOOL CGXDateTimeCtrl::ApplyFormatAttributes(CGXBDateTimeCtrl& target, const CGXStyle& style) {
  int nType = AttrNumber(style, GX_IDS_UA_DATEFORMATTYPE, -1);
  const CString sCustom = UserAttributeText(style, GX_IDS_UA_CUSTOMFORMAT);
  if (nType >= 5)
    nType = 4;
  // The picture is parsed again only when it changes: every cell drawn applies its style's.
  if (nType == 3 || (nType == -1 && !sCustom.IsEmpty())) {
    if (target.GetFormatType() != 3 || target.GetFormatString() != sCustom || target.Fields().empty())
      target.SetCustomFormat(sCustom);
    nType = 3;
  } else {
    if (nType < 0)
      nType = 1;
    if (nType != target.GetFormatType() || target.Fields().empty())
      target.SetFormatType(nType);
  }
  return nType >= 1 && (nType != 3 || target.FormatHasDate());
}

// Reads stored text: a serial first, then, unless bForceNumber is set, the locale's form and the
// target's picture in the order bLocaleFirst asks for. On failure it returns FALSE but still sets
// dValue to a start value, which SetValue uses to open an empty cell on today.
BOOL CGXDateTimeCtrl::TextToValue(const CString& sText, const CGXBDateTimeCtrl& format, double& dValue,
                                  BOOL bForceNumber, BOOL bLocaleFirst) {
  if (GXDateTimeSerialOfText(sText, dValue))
    return TRUE;
  const int nType = format.GetFormatType();
  // Today for a picture with a date, 0 for one with the time alone. It is also the start value
  // handed to ReadText.
  const double dEmpty = nType != 0 && (nType != 3 || format.FormatHasDate()) ? Today() : 0.0;
  if (!bForceNumber && !sText.IsEmpty()) {
    // Cells that store texts hold what LocaleText wrote, so the locale has to be tried before the
    // picture. With a day-first picture and a month-first locale, "03/04/2023" would otherwise
    // come back as another day.
    if (bLocaleFirst && ReadLocaleText(sText, dValue))
      return TRUE;
    if (format.ReadText(sText, dEmpty, dValue) || (!bLocaleFirst && ReadLocaleText(sText, dValue)))
      return TRUE;
  }
  // The attempts above may have written to dValue, so the start value is set again here.
  dValue = dEmpty;
  return FALSE;
}

// Writes only the parts the value has: 45000.5 as date and time, 45000 as a date, 0.5 as a time.
CString CGXDateTimeCtrl::LocaleText(double dValue) {
  GX_DATETIME_FIELDS f;
  if (!GXSplitDateTime(dValue, f))
    return CString();
  // 30 December 1899 is serial 0, so a value on that day counts as having no date. Serial 0 itself
  // has neither part and is written as a time, midnight.
  const BOOL bDate = f.nYear != 1899 || f.nMonth != 12 || f.nDay != 30;
  const BOOL bTime = f.nHour != 0 || f.nMinute != 0 || f.nSecond != 0;
  CGXBDateTimeCtrl locale;
  locale.SetFormatType(bDate && bTime ? 4 : bDate ? 1 : 0);
  locale.SetDateTime(dValue);
  return locale.DisplayText();
}

BOOL CGXDateTimeCtrl::ReadLocaleText(const CString& sText, double& dValue) {
  // The date and time, the date alone or the time alone; what the text leaves out is of serial 0.
  CGXBDateTimeCtrl locale;
  for (int nType : {4, 0}) {
    locale.SetFormatType(nType);
    if (locale.ReadText(sText, 0.0, dValue))
      return TRUE;
  }
  return FALSE;
}

// The counterpart of TextToValue with bLocaleFirst set to !m_bStoreAsNumber. Both have to follow
// the same setting, or a stored value may not read back as itself.
CString CGXDateTimeCtrl::StoredText(double dValue) const {
  return m_bStoreAsNumber ? ValueToText(dValue) : LocaleText(dValue);
}

BOOL CGXDateTimeCtrl::ForceNumber(const CGXStyle& style) {
  return AttrNumber(style, GX_IDS_UA_DATETIMEASNUMBER, 0) != 0;
}

CString CGXDateTimeCtrl::ValueToText(double dValue) {
  CString s;
  // Thirteen significant digits leave eight decimals after a five-digit day number, well below one
  // second, which is about 0.0000116 of a day.
  s.Format("%.13g", dValue);
  return s;
}

// Brings the control's text, selection and modified mark in line with m_edit. Returns TRUE only
// when it has notified of a change itself, so SetValue and SetCurrentText can send the notice in
// the other case and not send it twice.
BOOL CGXDateTimeCtrl::Sync() {
  m_sText = m_edit.DisplayText();
  int a = 0, b = 0;
  if (m_edit.GetCurrent() >= 0)
    m_edit.FieldSpan(m_edit.GetCurrent(), a, b);
  m_nSelStart = a;
  m_nSelEnd = b;
  // Compared before m_dSynced is overwritten. Moving between fields leaves the value alone, so a
  // cell already marked as modified is not reported again.
  const BOOL bChanged = m_edit.GetDateTime() != m_dSynced;
  m_dSynced = m_edit.GetDateTime();
  if (!m_edit.m_bModified || (m_bModified && !bChanged))
    return FALSE;
  SetModify(TRUE);
  NotifyChanged();
  return TRUE;
}

void CGXDateTimeCtrl::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXControl::Init(nRow, nCol);
  // An edit the cell left before could not store is no change of this one.
  m_edit.m_bModified = FALSE;
  // Kept over the loading below and put back at the end, so that loading a value does not alter
  // whether the cell is in edit mode.
  const BOOL bActive = m_bActive;
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle != nullptr) {
    // The locked fields and the picture have to be in place before SetValue, which reads the
    // cell's text through that picture.
    m_edit.SetNoEditFields((UINT)AttrNumber(*pStyle, GX_IDS_UA_DATENOEDIT, 0));
    ApplyFormatAttributes(m_edit, *pStyle);
  }
  m_bForceNumber = pStyle != nullptr && ForceNumber(*pStyle);
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  if (pStyle != nullptr)
    ApplyRange(m_edit, *pStyle);
  m_edit.FirstField();
  // Cleared before Sync, which would otherwise take a set flag for an edit and report the freshly
  // loaded cell as changed.
  m_edit.m_bModified = FALSE;
  Sync();
  m_bActive = bActive;
  SetModify(FALSE);
}

// Sets the limits and the fast input option from a style. The limits are read through the target's
// own picture, so ApplyFormatAttributes has to come first.
void CGXDateTimeCtrl::ApplyRange(CGXBDateTimeCtrl& target, const CGXStyle& style) {
  double dMin = GX_DATETIME_MIN, dMax = GX_DATETIME_MAX, d = 0.0;
  const BOOL bForceNumber = ForceNumber(style);
  // TextToValue fails on an empty attribute and the widest limit stays. A limit of serial 0 counts
  // as no limit too.
  if (TextToValue(UserAttributeText(style, GX_IDS_UA_DATEMIN), target, d, bForceNumber) && d != 0.0)
    dMin = d;
  if (TextToValue(UserAttributeText(style, GX_IDS_UA_DATEMAX), target, d, bForceNumber) && d != 0.0)
    dMax = d;
  // A range that makes no sense (the minimum after the maximum, an unknown mode) checks nothing; the
  // range of the cell edited before is never kept.
  if (!target.SetMinMax(dMin, dMax, AttrNumber(style, GX_IDS_UA_DATEVALIDMODE, 0)))
    target.SetMinMax(GX_DATETIME_MIN, GX_DATETIME_MAX, 0);
  target.m_bFastInput = AttrNumber(style, GX_IDS_UA_FASTINPUT, 1) != 0;
}

// Text that can't be read is no error here: the edit then shows the start value TextToValue
// supplies. Once a cell is loaded, a notice goes out either from Sync or from here.
void CGXDateTimeCtrl::SetValue(LPCTSTR pszValue) {
  double d = 0.0;
  TextToValue(pszValue != nullptr ? pszValue : "", m_edit, d, m_bForceNumber, !m_bStoreAsNumber);
  m_edit.SetDateTime(d);
  if (!Sync() && m_bInit)
    NotifyChanged();
}

// The three edits need the same separators, since they read and show the same cells. The chain
// stops at the first edit that refuses.
BOOL CGXDateTimeCtrl::SetSeparators(const CString& sSeparators) {
  return m_edit.SetSeparators(sSeparators) && m_measure.SetSeparators(sSeparators) &&
         m_drawn.SetSeparators(sSeparators);
}

BOOL CGXDateTimeCtrl::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  // Without an edit the grid's own text is returned and not the edit's. An empty cell, whose edit
  // stands on today, stays empty, and a stored text is not rewritten in another form.
  if (!m_edit.m_bModified) {
    s = m_pGrid->GetValueRowCol(m_nRow, m_nCol);
    return TRUE;
  }
  m_edit.CommitTyping();
  s = StoredText(m_edit.GetDateTime());
  return TRUE;
}

// Returns TRUE when there is nothing to store. GetValue has to run before m_bModified is cleared,
// as it would otherwise hand back the old text from the grid.
BOOL CGXDateTimeCtrl::Store() {
  CString s;
  // The engine clears the cell's modified mark before it asks for the store: the edit keeps its own.
  if (!m_bInit || !m_edit.m_bModified || !GetValue(s))
    return TRUE;
  m_edit.m_bModified = FALSE;
  SetActive(FALSE);
  FreeStyle(TRUE);
  return m_pGrid->SetValueRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), s, 1);
}

BOOL CGXDateTimeCtrl::ValidateInput() {
  // Digits still being typed are committed before the base class validates. If the edit refuses
  // them, Sync brings the control's text back in line with it.
  if (m_bActive && !m_edit.CommitTyping())
    Sync();
  return CGXEditControl::ValidateInput();
}

BOOL CGXDateTimeCtrl::OnCancelEditing() {
  // Read before the mark is cleared: the result tells whether there was a change to cancel.
  const BOOL bHad = GetModify();
  SetModify(FALSE);  // the value set back is no change
  if (m_bInit) {
    FreeStyle(FALSE);
    SetValue(m_pGrid->GetValueRowCol(m_nRow, m_nCol));
    m_edit.m_bModified = FALSE;
  }
  // SetValue runs Sync while m_edit.m_bModified may still be set, which can mark the cell as
  // modified again, so the mark is cleared a second time.
  SetModify(FALSE);
  return bHad;
}

BOOL CGXDateTimeCtrl::GetCurrentText(CString& s) {
  if (!m_bInit)
    return CGXControl::GetCurrentText(s);
  s = m_edit.DisplayText();
  return TRUE;
}

BOOL CGXDateTimeCtrl::SetCurrentText(const CString& s) {
  if (!m_bInit || IsReadOnly())
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  // A date as the cell shows it, or a serial.
  double d = 0.0;
  // Fields the text leaves out are taken from the value now in the edit. Empty text skips the
  // reading and sets serial 0.
  if (!s.IsEmpty() && (!ValidateText(s) || !InputToValue(s, m_edit, m_edit.GetDateTime(), m_bForceNumber, d)))
    return FALSE;
  if (!m_edit.SetDateTime(d))
    return FALSE;
  m_edit.m_bModified = TRUE;
  if (!Sync())
    NotifyChanged();
  return TRUE;
}

// An empty or unreadable value gives FALSE and empty text, although TextToValue would supply a
// start value. On success m_measure is left holding this cell's value, and FindText depends on
// that.
BOOL CGXDateTimeCtrl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  s.Empty();
  const CString sValue = pszValue != nullptr ? CString(pszValue)
                         : style.GetInclude(CGXStyle::gxValue) ? style.GetValue()
                                                               : CString();
  ApplyFormatAttributes(m_measure, style);
  double d = 0.0;
  if (!TextToValue(sValue, m_measure, d, ForceNumber(style), !m_bStoreAsNumber) || !m_measure.SetDateTime(d))
    return FALSE;
  s = m_measure.DisplayText();
  return TRUE;
}

BOOL CGXDateTimeCtrl::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  if (s.IsEmpty())
    return TRUE;
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  ApplyFormatAttributes(m_measure, *pStyle);
  double dEmpty = 0.0, d = 0.0;
  // Called with empty text just for its start value, today or 0, which then fills the fields the
  // entered text leaves out. The result is not needed.
  TextToValue(CString(), m_measure, dEmpty);
  if (!InputToValue(s, m_measure, dEmpty, ForceNumber(*pStyle), d))
    return FALSE;
  s = StoredText(d);
  return TRUE;
}

// Reads text a user enters, where TextToValue reads stored text. dStart supplies the fields the
// text does not give. With bForceNumber only a serial is accepted.
BOOL CGXDateTimeCtrl::InputToValue(const CString& sText, const CGXBDateTimeCtrl& format, double dStart,
                                   BOOL bForceNumber, double& dValue) {
  // The shown date first: "2000" in a year field is the year, not the day 2000 after 1899.
  // A date and time as the locale writes them (as a cell that stores texts does) is read as well.
  return (!bForceNumber && format.ReadText(sText, dStart, dValue)) || GXDateTimeSerialOfText(sText, dValue) ||
         (!bForceNumber && ReadLocaleText(sText, dValue));
}

BOOL CGXDateTimeCtrl::GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) {
  (void)nRow, (void)nCol;
  sKey = style.GetValue();
  ApplyFormatAttributes(m_measure, style);
  double d = 0.0;
  if (TextToValue(sKey, m_measure, d, ForceNumber(style), !m_bStoreAsNumber))
    sKey.Format("%f", d);
  return TRUE;
}

BOOL CGXDateTimeCtrl::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                                 const CGXStyle* pCellStyle) {
  if (!CGXPopupButtonEdit::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle))
    return FALSE;
  // The editor is rebuilt only when the style went into the current cell that this control has
  // loaded, and when it carries one of the attributes that decide the picture or the locked
  // fields.
  if (pStyle == nullptr || (nMode != CGXStyle::modeOverride && nMode != CGXStyle::modeAddMissing) ||
      !IsInit(nRow, nCol) || !m_pGrid->IsCurrentCell(nRow, nCol) ||
      !(pStyle->HasUserAttribute(GX_IDS_UA_DATENOEDIT) || pStyle->HasUserAttribute(GX_IDS_UA_DATEFORMATTYPE) ||
        pStyle->HasUserAttribute(GX_IDS_UA_CUSTOMFORMAT)))
    return TRUE;
  if (const CGXStyle* pCached = LoadStyle())
    RebuildEditor(pCached);
  return TRUE;
}

// m_measure and m_drawn can be reloaded directly, since they are set up again for each cell.
// m_edit may hold an unsaved edit and goes through RebuildEditor, which keeps it.
void CGXDateTimeCtrl::UpdateSettings(UINT nFlags) {
  CGXPopupButtonEdit::UpdateSettings(nFlags);
  m_measure.ReloadLocale();
  m_drawn.ReloadLocale();
  if (m_bInit)
    RebuildEditor(nullptr);
}

// Changes the picture under a running edit without losing the value, its modified flag or the
// current field. A null style means that just the locale is read again.
void CGXDateTimeCtrl::RebuildEditor(const CGXStyle* pStyle) {
  m_edit.CommitTyping();
  const double dValue = m_edit.GetDateTime();
  const BOOL bModified = m_edit.m_bModified;
  const int nCurrent = m_edit.GetCurrent();
  // The field is remembered by its nId and not by its index, because the new picture may order the
  // fields differently: a month at index 0 can move to index 2.
  const int nCurrentId = nCurrent >= 0 ? m_edit.Fields()[(size_t)nCurrent].nId : GX_DTID_STATIC;
  if (pStyle != nullptr) {
    m_edit.SetNoEditFields((UINT)AttrNumber(*pStyle, GX_IDS_UA_DATENOEDIT, 0));
    ApplyFormatAttributes(m_edit, *pStyle);
  } else {
    m_edit.ReloadLocale();
  }
  m_edit.SetDateTime(dValue);
  // Put back before Sync, so that rebuilding neither drops an unsaved edit nor turns an untouched
  // cell into a changed one.
  m_edit.m_bModified = bModified;
  // The same field stays current where the new picture has it.
  const std::vector<CGXBDTGadget>& fields = m_edit.Fields();
  const auto same = std::find_if(fields.begin(), fields.end(),
                                 [nCurrentId](const CGXBDTGadget& f) { return f.bFocusable && f.nId == nCurrentId; });
  if (same == fields.end() || !m_edit.SetCurrentField((int)(same - fields.begin())))
    m_edit.FirstField();
  Sync();
  Refresh();
}

// Writes an empty text into the cell, which m_edit can't express as a value. The flags are cleared
// first, so that a later Store finds nothing to write over it.
BOOL CGXDateTimeCtrl::ClearCell() {
  SetActive(FALSE);
  SetModify(FALSE);
  m_edit.m_bModified = FALSE;
  FreeStyle(TRUE);
  return m_pGrid->SetValueRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), "", 1);
}

// TRUE means the key is used up; FALSE leaves it to the grid. An open calendar gets the keys
// first. Keys pressed with Ctrl are always left to the grid otherwise.
BOOL CGXDateTimeCtrl::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (m_pCalendar != nullptr)
    return CalendarKeyDown(nChar);
  const BOOL bCtl = m_pGrid->WndIsKeyDown(kVkControl), bShift = m_pGrid->WndIsKeyDown(kVkShift);
  if (bCtl || !m_bInit)
    return FALSE;
  // Outside edit mode just Home, End and Delete do something here: the first two start editing at
  // the first or last field, Delete clears the cell. The arrow keys stay with the grid, which can
  // move to another cell.
  if (!m_bActive) {
    if (nChar == kVkHome || nChar == kVkEnd) {
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
      if (nChar == kVkHome)
        m_edit.FirstField();
      else
        m_edit.LastField();
      Sync();
      Refresh();
      return TRUE;
    }
    if (nChar == kVkDelete && !bShift && !IsReadOnly() && QueryDeleteContents() && BeginEditing())
      return ClearCell();
    return FALSE;
  }
  const BOOL bReadOnly = IsReadOnly();
  switch (nChar) {
    case kVkLeft:
      m_edit.PrevField();
      break;
    case kVkRight:
      m_edit.NextField();
      break;
    case kVkTab:
      // Tab is used up while there is a further field in its direction. When the move fails the
      // grid gets the key and can leave the cell.
      if (!m_bTabMovesFields || !(bShift ? m_edit.PrevField() : m_edit.NextField()))
        return FALSE;
      break;
    case kVkUp:
    case kVkAdd:
    case kVkDown:
    case kVkSubtract:
      // In a read-only cell the key is still used up, so it neither changes the value nor moves
      // the grid.
      if (!bReadOnly)
        m_edit.Step(nChar == kVkUp || nChar == kVkAdd);
      break;
    case kVkHome:
    case kVkEnd:
      if (!bReadOnly)
        nChar == kVkHome ? m_edit.Home() : m_edit.End();
      break;
    case kVkDelete:
      return bReadOnly ? TRUE : ClearCell();
    default:
      // Return, Escape, the page keys and the function keys go to the grid.
      return FALSE;
  }
  Sync();
  Refresh();
  return TRUE;
}

BOOL CGXDateTimeCtrl::Char(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Reported as handled while editing, but not typed into a field. Other control characters go to
  // the base class below.
  if (nChar == kVkBack || nChar == '\r' || nChar == '\n')
    return m_bActive;
  if (nChar < 32 || nChar == 127)
    return CGXEditControl::Char(nChar, nRepCnt, nFlags);
  const char c = (char)nChar;
  return CharString(CString(&c, 1), nRepCnt, nFlags);
}

BOOL CGXDateTimeCtrl::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  // Characters are swallowed while the calendar is open, so they can't change the value behind it.
  if (m_pCalendar != nullptr)
    return TRUE;
  if (!m_bInit || IsReadOnly() || s.IsEmpty())
    return FALSE;
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
    m_edit.FirstField();
  }
  // The text is fed in one character at a time, so a longer string goes through the same field
  // logic as single key presses.
  for (int i = 0; i < s.GetLength(); ++i)
    m_edit.TypeChar(s[i]);
  Sync();
  Refresh();
  return TRUE;
}

BOOL CGXDateTimeCtrl::Copy() {
  // The whole cell as the grid copies it: a field alone pasted back would read as a day count.
  if (!m_bInit)
    return FALSE;
  if (m_pGrid->CopyRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol)))
    return TRUE;
  // Reached when the grid could not copy the cell: the text as shown goes to the clipboard
  // instead.
  CString s;
  return GetCurrentText(s) && !s.IsEmpty() && GXSetClipboardText(m_pGrid, s);
}

BOOL CGXDateTimeCtrl::GetSelectedText(CString& s) {
  if (!m_bActive || m_edit.GetCurrent() < 0)
    return CGXControl::GetSelectedText(s);
  s = m_edit.FieldText(m_edit.GetCurrent());
  return TRUE;
}

BOOL CGXDateTimeCtrl::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                               BOOL bSetCell) {
  if (pszFind == nullptr || *pszFind == 0)
    return FALSE;
  const CString sFind = pszFind;
  if (!m_bActive || !IsInit(nRow, nCol)) {
    // Another cell: its value shown through its own picture in the measuring edit.
    CGXStyle composed;
    const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
    CString sShown;
    if (!GetControlText(sShown, nRow, nCol, nullptr, style))
      return FALSE;
    // GetControlText has just loaded m_measure with this cell, so its fields can be searched. Code
    // that uses m_measure must not come between the two calls.
    const int nAt = GXFindDateTimeField(m_measure, sFind, bMatchCase, 0);
    if (nAt < 0 || !bSetCell)
      return nAt >= 0;
    // The cell found becomes current and, when it may be edited, its field the selected one, so
    // that the search goes on after it and a replace sets it.
    if (!m_pGrid->IsCurrentCell(nRow, nCol) && !m_pGrid->ChangeCurrentCell(nRow, nCol))
      return TRUE;
    CGXControl* pCurrent = m_pGrid->GetActiveCellControl();
    // The cell found may belong to another control object of this class, so the match is selected
    // in the grid's active control and not in this one.
    if (pCurrent != nullptr && pCurrent->IsKindOf(&classCGXDateTimeCtrl) && pCurrent->IsInit(nRow, nCol))
      static_cast<CGXDateTimeCtrl*>(pCurrent)->SelectFound(nAt, sFind);
    return TRUE;
  }
  // A find goes on after the last match; a replace (bCurrentPos) takes that match again. A value
  // changed since is searched from its first field.
  const BOOL bLive = IsFindLive(sFind, bMatchCase);
  // After a match in field 2 a new find starts at field 3 and a replace at field 2 again.
  const int nFrom = !bLive ? 0 : bCurrentPos ? m_nFoundField : m_nFoundField + 1;
  const int nAt = GXFindDateTimeField(m_edit, sFind, bMatchCase, nFrom);
  if (nAt < 0) {
    m_nFoundField = -1;
    m_sFoundText.Empty();
    return FALSE;
  }
  if (bSetCell)
    SelectFound(nAt, sFind);
  else
    RememberFound(nAt, sFind);
  return TRUE;
}

// The remembered match holds only for the same cell, the same value and the same search text. Any
// other value could have moved or removed it.
BOOL CGXDateTimeCtrl::IsFindLive(const CString& sFind, BOOL bMatchCase) const {
  return m_nFoundField >= 0 && m_nFoundRow == m_nRow && m_nFoundCol == m_nCol &&
         m_dFoundValue == m_edit.GetDateTime() &&
         (bMatchCase ? m_sFoundText == sFind : m_sFoundText.CompareNoCase(sFind) == 0);
}

void CGXDateTimeCtrl::RememberFound(int nField, const CString& sFind) {
  m_nFoundField = nField;
  m_dFoundValue = m_edit.GetDateTime();
  m_sFoundText = sFind;
  m_nFoundRow = m_nRow;
  m_nFoundCol = m_nCol;
}

// The match is remembered before editing is tried, so it is kept even when the cell is read-only
// or the editing is refused.
void CGXDateTimeCtrl::SelectFound(int nField, const CString& sFind) {
  RememberFound(nField, sFind);
  if (!m_bActive) {
    if (IsReadOnly() || !BeginEditing())
      return;
    SetActive(TRUE);
  }
  if (m_edit.SetCurrentField(nField)) {
    Sync();
    Refresh();
  }
}

BOOL CGXDateTimeCtrl::ReplaceSel(LPCTSTR pszText) {
  if (!m_bInit || IsReadOnly())
    return FALSE;
  CString s = pszText != nullptr ? pszText : "";
  // The field find selected takes a replacement of one piece as a typed value would; one it can't
  // take changes nothing (read as a whole date, "13" for a month would become a day).
  const int nCurrent = m_edit.GetCurrent();
  // Passing m_sFoundText to IsFindLive compares that text with itself, so the call checks only
  // that the cell and its value are still those of the match. Text with a separator in it is no
  // single piece and is read as a whole date below.
  if (m_bActive && nCurrent >= 0 && nCurrent == m_nFoundField && IsFindLive(m_sFoundText, TRUE) &&
      !s.IsEmpty() && s.FindOneOf(m_edit.GetSeparators() + CString(GX_DATETIME_BREAKS)) < 0) {
    if (!m_edit.SetFieldText(nCurrent, s))
      return FALSE;
    m_edit.m_bModified = TRUE;
    Sync();
    Refresh();
    return TRUE;
  }
  // The edit's text is drawn from the fields: a paste goes into the cell as a value, never into it.
  // The fields the text does not show keep the edited value's.
  double d = 0.0;
  if (!s.IsEmpty()) {
    if (!InputToValue(s, m_edit, m_edit.GetDateTime(), m_bForceNumber, d))
      return FALSE;
    s = StoredText(d);
  }
  // s now stands for the whole value, so the pending edit is dropped before the base class takes
  // the text.
  m_edit.m_bModified = FALSE;
  SetModify(FALSE);
  if (!CGXControl::ReplaceSel(s))
    return FALSE;
  if (m_bInit) {
    // The edit is loaded again from the grid, so it shows what was really stored. The flags are
    // cleared afterwards because it is no new edit.
    SetValue(m_pGrid->GetValueRowCol(m_nRow, m_nCol));
    m_edit.m_bModified = FALSE;
    SetModify(FALSE);
  }
  Refresh();
  return TRUE;
}

// Replaces in each matching field and then stores the cell once. A cell being edited is changed in
// m_edit, with its unsaved value; another cell in a separate edit, so that m_edit is not
// disturbed.
BOOL CGXDateTimeCtrl::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  if (pszFind == nullptr || *pszFind == 0)
    return FALSE;
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  if (style.GetReadOnly())
    return FALSE;
  const CString sFind = pszFind, sReplace = pszReplace != nullptr ? pszReplace : "";
  const BOOL bEdited = m_bActive && IsInit(nRow, nCol);
  // Another cell is replaced in an edit of its own, set up as the cell's editor would be.
  CGXCaptiveDateTimeCtrl other;
  CGXBDateTimeCtrl& edit = bEdited ? static_cast<CGXBDateTimeCtrl&>(m_edit) : other;
  if (bEdited) {
    m_edit.CommitTyping();
  } else {
    other.SetSeparators(GetSeparators());
    other.SetNoEditFields((UINT)AttrNumber(style, GX_IDS_UA_DATENOEDIT, 0));
    ApplyFormatAttributes(other, style);
    const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
    double d = 0.0;
    // An empty or unreadable value shows no fields: nothing in it is found.
    if (!TextToValue(sValue, other, d, ForceNumber(style), !m_bStoreAsNumber) || !other.SetDateTime(d))
      return FALSE;
    ApplyRange(other, style);
  }
  int nReplaced = 0;
  // The search goes on at the next field, so a field just replaced is not searched again:
  // replacing "1" by "11" comes to an end. Fields that refuse the new text are not counted, and
  // with none replaced the cell is not written.
  for (int i = GXFindDateTimeField(edit, sFind, bMatchCase, 0); i >= 0;
       i = GXFindDateTimeField(edit, sFind, bMatchCase, i + 1))
    nReplaced += edit.SetFieldText(i, sReplace) ? 1 : 0;
  if (nReplaced == 0)
    return FALSE;
  const CString sValue = StoredText(edit.GetDateTime());
  if (!m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sValue, 1))
    return FALSE;
  // When this control has the cell loaded, its edit still shows the old value or holds flags from
  // the replacing, so both are brought in line with what was stored.
  if (m_bInit && IsInit(nRow, nCol)) {
    SetValue(sValue);
    m_edit.m_bModified = FALSE;
    SetModify(FALSE);
    Refresh();
  }
  return TRUE;
}

// An empty or unreadable value asks for no room. Otherwise the fields are laid out in an empty
// rectangle just to learn their size, and the height is at least one text line.
CSize CGXDateTimeCtrl::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  (void)nRow, (void)nCol, (void)bHeight;
  ApplyFormatAttributes(m_measure, style);
  double d = 0.0;
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (!TextToValue(sValue, m_measure, d, ForceNumber(style), !m_bStoreAsNumber) || !m_measure.SetDateTime(d))
    return CSize(0, 0);
  m_measure.LayoutGadgets(m, CRect(0, 0, 0, 0));
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  const int nHeight = std::max(tm.nHeight + tm.nExternalLeading + 1, m_measure.GetGadgetsHeight());
  return AddBorders(CSize(m_measure.GetGadgetsWidth(), nHeight), style);
}

CSize CGXDateTimeCtrl::AddBorders(CSize size, const CGXStyle& style) {
  return CGXPopupButtonEdit::AddBorders(CSize(size.cx + 5, size.cy), style);
}

// The part of the cell left for the fields, up to the leftmost visible child: with arrows from 85
// and the button from 70, the strip ends at 70. It places the children itself by calling
// InitChildren. Drawing and mouse handling both use it, so a click meets the fields where they are
// drawn.
CRect CGXDateTimeCtrl::FieldStrip(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  InitChildren(nRow, nCol, rect);
  CRect strip = rect;
  for (int i = 0; i < GetChildCount(); ++i) {
    const CGXChild* pChild = GetChild(i);
    if (pChild != nullptr && !pChild->GetRect().IsRectEmpty())
      strip.right = std::min(strip.right, pChild->GetRect().left);
  }
  return strip;
}

void CGXDateTimeCtrl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                           const CGXStyle& style) {
  // A printout shows the stored value, even for the cell being edited.
  const BOOL bEditing = m_bActive && IsInit(nRow, nCol) && !m_pGrid->IsPrinting();
  const CGXStyle& shown = bEditing && CachedStyle() != nullptr ? *CachedStyle() : style;
  if (shown.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(shown.GetFont(), m_pGrid->GetZoom());
  // A black-and-white printout has black ink only, whatever the cell's colour.
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const BOOL bBlackWhite = m_pGrid->IsPrinting() && pParam != nullptr && pParam->GetProperties() != nullptr &&
                           pParam->GetProperties()->m_bBlackWhite;
  const DWORD rgb = bBlackWhite                               ? 0
                    : shown.GetInclude(CGXStyle::gxTextColor) ? shown.GetTextColor() & 0xFFFFFF
                                                              : GXGetSysColorState()->GetColor(8) & 0xFFFFFF;
  const CRect strip = FieldStrip(nRow, nCol, rect);
  if (bEditing) {
    m_edit.LayoutGadgets(surface, strip);
    m_edit.DrawGadgets(surface, rgb, TRUE, strip);
  } else {
    const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
    double d = 0.0;
    // m_drawn is kept apart from m_measure, so painting can't replace the value that a search or a
    // size calculation has loaded there.
    ApplyFormatAttributes(m_drawn, style);
    // TextToValue returns FALSE for a value it can't read, and such a cell is left without fields
    // instead of showing the start value.
    if (!sValue.IsEmpty() && TextToValue(sValue, m_drawn, d, ForceNumber(style), !m_bStoreAsNumber) &&
        m_drawn.SetDateTime(d)) {
      m_drawn.LayoutGadgets(surface, strip);
      m_drawn.DrawGadgets(surface, rgb, FALSE, strip);
    }
  }
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

// The base class goes first, so that its handling of the buttons wins. A press on the fields is
// only remembered; LButtonUp acts on it.
BOOL CGXDateTimeCtrl::LButtonDown(UINT nFlags, CPoint point) {
  m_bFieldPress = FALSE;
  if (CGXPopupButtonEdit::LButtonDown(nFlags, point))
    return TRUE;
  if (!m_bInit || !FieldStrip(m_nRow, m_nCol, BoundInnerRect()).PtInRect(point))
    return FALSE;
  m_bFieldPress = TRUE;
  return TRUE;
}

BOOL CGXDateTimeCtrl::LButtonUp(UINT nFlags, CPoint point) {
  const BOOL bField = m_bFieldPress;
  m_bFieldPress = FALSE;
  BOOL bResult = CGXPopupButtonEdit::LButtonUp(nFlags, point);
  const CGXGridParam* pParam = m_pGrid->GetParam();
  // A click counts when both press and release were on the fields. If the cell is not in edit mode
  // yet, the grid's activation flags must also allow it.
  if (bField && m_bInit && (m_bActive || (pParam != nullptr && (pParam->m_nActivateFlags & 0x7) != 0)) &&
      FieldStrip(m_nRow, m_nCol, BoundInnerRect()).PtInRect(point))
    bResult |= ActivateAtPoint(point, FALSE);
  return bResult;
}

BOOL CGXDateTimeCtrl::LButtonDblClk(UINT nFlags, CPoint point) {
  BOOL bResult = CGXPopupButtonEdit::LButtonDblClk(nFlags, point);
  // A double click opens the cell whatever the activation flags say, and TRUE lets it open an
  // empty cell as well.
  if (m_bInit && !m_bActive && FieldStrip(m_nRow, m_nCol, BoundInnerRect()).PtInRect(point))
    bResult |= ActivateAtPoint(point, TRUE);
  return bResult;
}

BOOL CGXDateTimeCtrl::ActivateAtPoint(CPoint point, BOOL bAlways) {
  if (!m_bInit)
    return FALSE;
  const CGXStyle* pStyle = LoadStyle();
  CGXDefaultMeasurer fallback;
  CGXTextMeasurer* pMeasurer =
      m_pGrid->WndGetMeasurer(pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxFont) ? &pStyle->GetFont() : nullptr);
  // The fields get their places from this layout, so it has to come before GadgetFromPoint. It
  // measures with the cell's own font when the style has one.
  m_edit.LayoutGadgets(pMeasurer != nullptr ? *pMeasurer : fallback, FieldStrip(m_nRow, m_nCol, BoundInnerRect()));
  const int nHit = m_edit.GadgetFromPoint(point);
  if (!m_bActive) {
    // A single click leaves an empty cell closed, so it does not open on a date that was never
    // stored.
    if (!bAlways && m_pGrid->GetValueRowCol(m_nRow, m_nCol).IsEmpty())
      return FALSE;
    if (IsReadOnly() || !BeginEditing())
      return FALSE;
    SetActive(TRUE);
  }
  // A click beside the fields, or on one that can't become current, selects the first field.
  if (nHit < 0 || !m_edit.SetCurrentField(nHit))
    m_edit.FirstField();
  Sync();
  Refresh();
  return TRUE;
}

// --- the calendar ---------------------------------------------------------------------------------

BOOL CGXDateTimeCtrl::DropDown() {
  if (m_pCalendar != nullptr || !m_bInit)
    return FALSE;
  // Digits being typed count before the calendar shows the value.
  m_edit.CommitTyping();
  Sync();
  GX_GRID_STATE* pState = GXGetAppState();
  // The earlier state is kept and put back on both ways out below, so a popup flag that was
  // already set is not cleared by this one.
  const BOOL bWasPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
  m_pCalendar = CreatePopupCalendar();
  // Another window taking the activation closes the calendar without a date.
  m_pCalendar->SetOkOnDeactivate(2);
  // A press highlights the day under the mouse and the release over the calendar chooses it; the
  // days of the adjacent months are chosen too, in grey.
  m_pCalendar->SetOptions(m_pCalendar->GetOptions() | GXB_CAL_TRACK | GXB_CAL_OTHERMONTHS);
  m_pCalendar->SetOtherDayStyle(m_pCalendar->GetOtherDayStyle() | 0x0102);
  // floor drops the time of day: 45000.75 shows the day 45000. OnCalendarDate puts the time back.
  const long nDate = (long)std::floor(m_edit.GetDateTime());
  if (!m_pCalendar->SetDisplayedDate(nDate)) {
    // December 9999 has no month to show: the press is refused aloud.
    m_pGrid->WndMessageBeep();
    m_pCalendar.reset();
    pState->m_bControlPopup = bWasPopup;
    return FALSE;
  }
  m_pCalendar->HighlightDate(nDate, TRUE);
  m_pCalendar->Create(this, m_pGrid->CalcRectFromRowCol(m_nRow, m_nCol));
  pState->m_bControlPopup = bWasPopup;
  // Create also returns FALSE when no hook is installed, so its result is not used and
  // HasWindowFailed decides.
  if (m_pCalendar->HasWindowFailed()) {
    m_pGrid->WndMessageBeep();
    m_pCalendar.reset();
    return FALSE;
  }
  return TRUE;
}

std::unique_ptr<CGXBPopupCalendar> CGXDateTimeCtrl::CreatePopupCalendar() {
  return std::make_unique<CGXBPopupCalendar>();
}

// Deletes the calendar object, so code running inside the calendar must not touch it after this
// call.
void CGXDateTimeCtrl::CloseCalendar() {
  if (m_pCalendar == nullptr)
    return;
  m_pCalendar.reset();
}

void CGXDateTimeCtrl::OnCalendarEnd(UINT nMessage) {
  // The calendar may already be gone when its end message arrives, for instance after the cell
  // closed it.
  if (m_pCalendar == nullptr)
    return;
  if (nMessage == GXBM_CALOK && m_pCalendar->GetHighlightBox() >= 0)
    OnCalendarDate(m_pCalendar->GetHighlightedDate());
  else
    CloseCalendar();
}

void CGXDateTimeCtrl::OnCalendarDate(long nDate) {
  // The calendar goes first, in every case. nDate is a copy and outlives it.
  CloseCalendar();
  if (!m_bInit || IsReadOnly())
    return;
  // The chosen day with the time of day of the value.
  GX_DATETIME_FIELDS day, time;
  double d = 0.0;
  if (!GXSplitDateTime((double)nDate, day) || !GXSplitDateTime(m_edit.GetDateTime(), time))
    return;
  // With a value of 45000.75, choosing day 45010 gives 45010.75, still 18:00. A result outside the
  // cell's range leaves the old value in place.
  day.nHour = time.nHour, day.nMinute = time.nMinute, day.nSecond = time.nSecond;
  if (!GXMakeDateTime(day, d) || !m_edit.IsInRange(d) || !m_edit.SetDateTime(d))
    return;
  if (!m_bActive)
    SetActive(TRUE);
  m_edit.m_bModified = TRUE;
  Sync();
  Refresh();
}

BOOL CGXDateTimeCtrl::CalendarKeyDown(UINT nChar) {
  // Ending the calendar (Return, Escape) deletes it.
  if (m_pCalendar->OnKeyDown(nChar, m_pGrid->WndIsKeyDown(kVkControl)) && m_pCalendar != nullptr)
    m_pCalendar->RedrawCalendar();
  return TRUE;
}
