// The calendar's panels: bands, content rectangles, the title's buttons, sizes and drawing.
#include "GXBPanel.h"

#include "GXBCalendar.h"

#include <algorithm>

namespace {

// The column edges as fractions of the width, shared by the day bar and the day boxes.
const double kColumns[8] = {0, 0.143, 0.286, 0.429, 0.572, 0.715, 0.858, 1.0};

}  // namespace

void CGXBPanel::Create(const CRect& rectInclusive, BOOL bHi, BOOL bSel, uint32_t nPanelStyle,
                       uint32_t nPanelOptions, int nBands) {
  // The two states are stored as given, without asking the options as SetHighlight and SetSelected
  // do.
  rect = rectInclusive;
  bHighlighted = bHi;
  bSelected = bSel;
  nStyle = nPanelStyle;
  nOptions = nPanelOptions;
  // Despite the parameter's name this is the thickness of the bevel and of the inner frame, not a
  // count of bands.
  nBandWidth = nBands;
}

BOOL CGXBPanel::SetHighlight(BOOL bOn) {
  if (!(nOptions & GXB_CAL_HIGHLIGHTABLE))
    return FALSE;
  bHighlighted = bOn;
  return TRUE;
}

BOOL CGXBPanel::SetSelected(BOOL bOn) {
  if (!(nOptions & GXB_CAL_SELECTABLE)) {
    // A refusal also clears the state, so a box that has lost GXB_CAL_SELECTABLE drops an old
    // selection at the next call, whatever bOn says.
    bSelected = FALSE;
    return FALSE;
  }
  bSelected = bOn;
  return TRUE;
}

BOOL CGXBDayBox::SetOtherMonth(BOOL bOther) {
  const BOOL bOld = bOtherMonth;
  bOtherMonth = bOther;
  // Only the options change here; the highlighted and selected states stay until their setters are
  // called.
  if (!bOther)
    nOptions |= GXB_CAL_HIGHLIGHTABLE | GXB_CAL_SELECTABLE;
  else if (nOptions & GXB_CAL_OTHERMONTHS)
    nOptions &= ~GXB_CAL_SELECTABLE;
  else
    nOptions &= ~(GXB_CAL_HIGHLIGHTABLE | GXB_CAL_SELECTABLE);
  return bOld;
}

GXB_PANEL_BANDS CGXBPanel::CalcBands(uint32_t nStyle, int nBandWidth, BOOL bHi, BOOL bSel) {
  GXB_PANEL_BANDS b;
  // Each end builds on the one before, so a missing band has equal ends and DrawBand skips it. The
  // default style 0x17F with width 3 gives 1, 4, 7 when selected and 1, 4, 4 when not.
  b.nLineEnd = (nStyle & (bHi ? GXB_PS_LINE_HI : GXB_PS_LINE_LO)) != 0 ? 1 : 0;
  b.nBevelEnd = b.nLineEnd + ((nStyle & (bHi ? GXB_PS_BEVEL_HI : GXB_PS_BEVEL_LO)) != 0 ? nBandWidth : 0);
  b.nInnerEnd =
      b.nBevelEnd + (bSel && (nStyle & (bHi ? GXB_PS_FRAME_HI : GXB_PS_FRAME_LO)) != 0 ? nBandWidth : 0);
  return b;
}

CRect CGXBPanel::GetContentRect() const {
  const int e = GetBands().nInnerEnd;
  CRect r(rect.left + e, rect.top + e, rect.right - e, rect.bottom - e);
  // Edges that meet still leave one pixel, as the rectangle is inclusive; only crossed edges count
  // as nothing.
  return r.left > r.right || r.top > r.bottom ? CRect() : r;
}

void CGXBPanel::DrawBand(CGXBPanelPainter& painter, int nFrom, int nTo, GXBCalColor c1, GXBCalColor c2) const {
  if (nFrom == nTo)
    return;
  // The panel's rectangle is inclusive but the painter's excludes right and bottom, hence the + 1.
  CRect r(rect.left + nFrom, rect.top + nFrom, rect.right - nFrom + 1, rect.bottom - nFrom + 1);
  // The ring at nTo is drawn too, though the next band or the contents begin there. For ends 1 and
  // 4 the rings are 1 to 4, and whatever is drawn next covers ring 4, leaving three visible.
  for (int i = nFrom; i <= nTo; ++i) {
    painter.Draw3dRect(r, c1, c2);
    r.DeflateRect(1, 1);
  }
}

void CGXBPanel::Draw(CGXBPanelPainter& painter) const {
  const GXB_PANEL_BANDS b = GetBands();
  // The order matters, because each band overdraws the last ring of the one before.
  DrawBand(painter, 0, b.nLineEnd, GXB_CLR_LINE, GXB_CLR_LINE);
  // Sunken when highlighted, raised otherwise.
  if (bHighlighted)
    DrawBand(painter, b.nLineEnd, b.nBevelEnd, GXB_CLR_SHADOW, GXB_CLR_LIGHT);
  else
    DrawBand(painter, b.nLineEnd, b.nBevelEnd, GXB_CLR_LIGHT, GXB_CLR_SHADOW);
  const CRect c = GetContentRect();
  // The empty text only fills the background, including the last column and row. It also clears a
  // day box whose DrawContents returns early.
  painter.TextOpaque(0, 0, GXB_ALIGN_LEFTTOP, CRect(c.left, c.top, c.right + 1, c.bottom + 1), CString(),
                     nTextColor);
  DrawContents(painter);
  DrawBand(painter, b.nBevelEnd, b.nInnerEnd, GXB_CLR_INNER, GXB_CLR_INNER);
}

void CGXBPanel::DrawContents(CGXBPanelPainter& painter) const {
  const CRect c = GetContentRect();
  // The baseline lies half an ascent below the middle: in a height of 20 with an ascent of 12 it
  // is at 16, so the letters span 4 to 16.
  if (nStyle & GXB_PS_CENTERED)
    painter.TextOpaque(c.left + c.Width() / 2, c.top + c.Height() / 2 + painter.GetAscent() / 2,
                       GXB_ALIGN_CENTERBASELINE, c, sText, nTextColor);
  else
    painter.TextOpaque(c.left + c.Width() / 10, c.top + c.Height() / 10, GXB_ALIGN_LEFTTOP, c, sText, nTextColor);
}

// --- the title ------------------------------------------------------------------------------------

const UINT CGXBCalTitle::s_nButtonIds[kButtons] = {20030, 20032, 20029, 20031};
// Indexed by the button enum like s_nButtonIds, so a change to its order must be made in both
// tables.
const char* const CGXBCalTitle::s_pszButtonCaptions[kButtons] = {"<<", "<", ">", ">>"};

BOOL CGXBCalTitle::HasButton(int i) const {
  if (i < 0 || i >= kButtons)
    return FALSE;
  return (nOptions & (i == kPrevYear || i == kNextYear ? GXB_CAL_YEARBUTTONS : GXB_CAL_MONTHBUTTONS)) != 0;
}

// In two-hundredths of the title's width: the year buttons at the outer ends, the month buttons
// inside them, or at the ends when there are no year buttons.
CRect CGXBCalTitle::GetButtonRect(int i) const {
  if (!HasButton(i))
    return CRect();
  // In a title 200 wide and 25 high the year buttons span 10 to 30 and 170 to 190, the month
  // buttons 30 to 50 and 150 to 170, all from 5 to 20 in height. Without year buttons the month
  // buttons take the outer places.
  const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const int w = r - l, e = (b - t) / 5;
  const BOOL bYears = (nOptions & GXB_CAL_YEARBUTTONS) != 0;
  int x1 = 0, x2 = 0;
  switch (i) {
    case kPrevYear:
      x1 = l + 10 * w / 200, x2 = l + 30 * w / 200;
      break;
    case kNextYear:
      x1 = r - 30 * w / 200, x2 = r - 10 * w / 200;
      break;
    case kPrevMonth:
      x1 = bYears ? l + 30 * w / 200 : l + 10 * w / 200;
      x2 = bYears ? l + 50 * w / 200 : l + 30 * w / 200;
      break;
    default:
      x1 = bYears ? r - 50 * w / 200 : r - 30 * w / 200;
      x2 = bYears ? r - 30 * w / 200 : r - 10 * w / 200;
      break;
  }
  return CRect(x1, t + e, x2, b - e);
}

CSize CGXBCalTitle::CalcSize(CGXBPanelPainter& painter) const {
  // A fixed sample is measured instead of sText, so the size does not change with the month shown.
  const CSize ext = painter.GetTextExtent((nStyle & GXB_PS_LONGMONTH) ? "September, 2000" : "Sep, 2000");
  // The larger factor makes room for the buttons: a sample 100 wide needs 220 with them and 120
  // without.
  const double f = bYearButtons || bMonthButtons ? 2.2 : 1.2;
  return CSize((int)(ext.cx * f), (int)(ext.cy * 1.2));
}

// --- the day bar ----------------------------------------------------------------------------------

int CGXBDayBar::ColumnEdge(int nWidth, int k) { return (int)(nWidth * kColumns[std::clamp(k, 0, 7)]); }

CSize CGXBDayBar::CalcSize(CGXBPanelPainter& painter) const {
  // All seven columns are given the width of day 4, Wednesday.
  const CSize ext = painter.GetTextExtent(CGXBCalendar::GetDayText(4, (nStyle & GXB_PS_LONGDAY) != 0));
  return CSize(7 * ext.cx, ext.cy);
}

void CGXBDayBar::DrawContents(CGXBPanelPainter& painter) const {
  painter.SelectFont(GXB_FONT_DAYBAR);
  const CRect c = GetContentRect();
  // ColumnEdge truncates: a width of 100 gives the edges 0, 14, 28, 42, 57, 71, 85 and 100.
  // Neighbouring cells share an edge without overlapping, since a cell's right side is outside it.
  const int w = c.Width() - 1;
  const int y = c.top + c.Height() / 2 + painter.GetAscent() / 2;
  for (int k = 1; k <= 7; ++k) {
    // With Monday (2) as the first day, column 1 gives 2 and column 7 wraps round to 1, Sunday.
    const CString sName = CGXBCalendar::GetDayText(DayOfColumn(k), (nStyle & GXB_PS_LONGDAY) != 0);
    const CRect cell(c.left + ColumnEdge(w, k - 1), c.top, c.left + ColumnEdge(w, k), c.bottom);
    if (sName.IsEmpty() || cell.IsRectEmpty())
      continue;
    painter.TextOpaque(cell.left + cell.Width() / 2, y, GXB_ALIGN_CENTERBASELINE, cell, sName, nTextColor);
  }
}

// --- the day boxes --------------------------------------------------------------------------------

CSize CGXBDayBox::CalcSize(CGXBPanelPainter& painter) const {
  // Two digits are measured whatever the date, so all boxes in the same font and style ask for the
  // same size.
  const CSize ext = painter.GetTextExtent("88");
  int w = (int)(1.25 * ext.cx), h = (int)(1.25 * ext.cy);
  if (!(nStyle & GXB_PS_CENTERED))
    w = (int)(w * 1.5), h = (int)(h * 1.5);
  // The bands are taken for the highlighted and selected state, whatever the box's present one, so
  // the size does not depend on it. A centred box with text 16 wide and bands 7 deep asks for 23,
  // not 20.
  const int d = CalcBands(nStyle, nBandWidth, TRUE, TRUE).nInnerEnd;
  return CSize(std::max(w, (int)ext.cx + d), std::max(h, (int)ext.cy + d));
}

void CGXBDayBox::DrawContents(CGXBPanelPainter& painter) const {
  GX_DATETIME_FIELDS f;
  // A date that cannot be split leaves the box blank.
  if (!GXSplitDateTime((double)nDate, f))
    return;
  CString s;
  s.Format("%d", f.nDay);
  const GXBCalColor nColor = bOtherMonth && (nStyle & GXB_PS_GRAYOTHER) ? GXB_CLR_GRAYTEXT : nTextColor;
  const CRect c = GetContentRect();
  if (nStyle & GXB_PS_CENTERED) {
    // The point passed is the text's top left corner, so half the measured size is taken off the
    // middle: a number 10 wide in contents 30 wide starts at 10.
    const CSize ext = painter.GetTextExtent(s);
    painter.TextOpaque(c.left + c.Width() / 2 - ext.cx / 2, c.top + c.Height() / 2 - ext.cy / 2, GXB_ALIGN_LEFTTOP,
                       c, s, nColor);
  } else {
    painter.TextOpaque(c.left + c.Width() / 10, c.top + c.Height() / 10, GXB_ALIGN_LEFTTOP, c, s, nColor);
  }
}
