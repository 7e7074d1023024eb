// The month calendar's light-weight panels: its title, its bar of weekday names and its day boxes
// are plain objects with a rectangle, a style word, an option word and two states (highlighted and
// selected), not windows. Here: the bands each panel draws around its contents (a one-pixel line, a
// bevel and an inner frame, each by style and state), the content rectangle inside them, the places
// of the title's four buttons, the sizes the panels need for their texts, and their drawing through
// a painter that the window fills in with its device context, so that the drawing is recorded and
// tested without a window.
// Not for: the dates the boxes show (GXBCalendar.h) or the calendar's window (GXCalendarWin.cpp).
#ifndef GRID_CONTROLS_GXBPANEL_H
#define GRID_CONTROLS_GXBPANEL_H

#include "Framework.h"

#include <cstdint>

// Panel style word bits.
enum : uint32_t {
  GXB_PS_BEVEL_HI = 0x02,         // bevel band when highlighted
  GXB_PS_BEVEL_LO = 0x04,         // bevel band when not highlighted
  GXB_PS_LINE_HI = 0x08,          // line band when highlighted
  GXB_PS_LINE_LO = 0x10,          // line band when not highlighted
  GXB_PS_FRAME_HI = 0x20,         // inner frame when highlighted and selected
  GXB_PS_FRAME_LO = 0x40,         // inner frame when not highlighted and selected
  GXB_PS_CENTERED = 0x80,         // text centred, else a tenth of the size in from the top left
  GXB_PS_GRAYOTHER = 0x100,       // (day box) a day of another month in the grey-text colour
  GXB_PS_LONGMONTH = 0x10000000,  // (title) long month names
  GXB_PS_LONGDAY = 0x20000000     // (day bar) long weekday names
};

// The colours a panel draws with; the window maps them to the system's.
enum GXBCalColor { GXB_CLR_LINE, GXB_CLR_SHADOW, GXB_CLR_LIGHT, GXB_CLR_INNER, GXB_CLR_TEXT, GXB_CLR_GRAYTEXT };
// The calendar's three fonts.
enum GXBCalFont { GXB_FONT_TITLE, GXB_FONT_DAYBAR, GXB_FONT_DAYBOX };
// Text alignment at the drawing point.
enum GXBTextAlign { GXB_ALIGN_LEFTTOP, GXB_ALIGN_CENTERBASELINE };

// What a panel draws with. Rectangles are the platform's: right and bottom outside.
class CGXBPanelPainter {
 public:
  virtual ~CGXBPanelPainter() = default;
  virtual void SelectFont(GXBCalFont nFont) = 0;
  virtual CSize GetTextExtent(const CString& s) = 0;
  virtual int GetAscent() = 0;
  // FALSE when no part of the rectangle needs painting.
  virtual BOOL RectVisible(const CRect& r) = 0;
  // The system font's height and width, from which fitting a font starts, and a font's new height
  // and width (the window makes the font again).
  virtual CSize GetSystemFontSize() = 0;
  virtual void SetFontSize(GXBCalFont nFont, int nHeight, int nWidth) = 0;
  // The four edges of a rectangle: top and left in the first colour, right and bottom in the second.
  virtual void Draw3dRect(const CRect& r, GXBCalColor nTopLeft, GXBCalColor nBottomRight) = 0;
  // Fills the rectangle with the face colour and draws the text (which may be empty) at the point.
  virtual void TextOpaque(int x, int y, GXBTextAlign nAlign, const CRect& rectFill, const CString& s,
                          GXBCalColor nText) = 0;
};

// The depths of the bands from the panel's edge: the line ends at nLineEnd, the bevel at nBevelEnd,
// the inner frame at nInnerEnd, where the contents begin.
struct GXB_PANEL_BANDS {
  int nLineEnd = 0, nBevelEnd = 0, nInnerEnd = 0;
};

class CGXBPanel {
 public:
  virtual ~CGXBPanel() = default;

  void Create(const CRect& rectInclusive, BOOL bHi, BOOL bSel, uint32_t nPanelStyle, uint32_t nPanelOptions,
              int nBands);
  // The bands for the panel's style in a given state.
  static GXB_PANEL_BANDS CalcBands(uint32_t nStyle, int nBandWidth, BOOL bHi, BOOL bSel);
  GXB_PANEL_BANDS GetBands() const { return CalcBands(nStyle, nBandWidth, bHighlighted, bSelected); }
  // The rectangle inside the bands, inclusive like the panel's own; (0, 0, 0, 0) when the bands
  // leave nothing.
  CRect GetContentRect() const;
  // The point within the rectangle as the platform tests it: the panel's last column and row, which
  // its inclusive rectangle owns, answer FALSE, so the one-pixel seams between boxes hit nothing.
  BOOL HitTest(POINT pt) const { return rect.PtInRect(pt); }
  // The line, the bevel, the background, the contents and the inner frame, in this order.
  virtual void Draw(CGXBPanelPainter& painter) const;
  // The two states as the options allow them: a panel without GXB_CAL_HIGHLIGHTABLE keeps its
  // highlight as it is, one without GXB_CAL_SELECTABLE is never selected. FALSE when refused.
  BOOL SetHighlight(BOOL bOn);
  BOOL SetSelected(BOOL bOn);

  CRect rect;  // inclusive: right and bottom belong to the panel
  uint32_t nStyle = 0x17F;
  uint32_t nOptions = 0;
  int nBandWidth = 3;
  BOOL bHighlighted = FALSE;
  BOOL bSelected = FALSE;
  CString sText;
  GXBCalColor nTextColor = GXB_CLR_TEXT;

 protected:
  virtual void DrawContents(CGXBPanelPainter& painter) const;
  // Rectangles from inset nFrom to nTo inclusive, one pixel apart; nothing when they are equal.
  void DrawBand(CGXBPanelPainter& painter, int nFrom, int nTo, GXBCalColor c1, GXBCalColor c2) const;
};

// The title: the month and year, with up to four buttons that step the displayed year and month.
class CGXBCalTitle : public CGXBPanel {
 public:
  enum { kPrevYear, kPrevMonth, kNextMonth, kNextYear, kButtons };
  static const UINT s_nButtonIds[kButtons];
  static const char* const s_pszButtonCaptions[kButtons];
  // Whether the options create the button at all, and where it goes in the title (right and bottom
  // outside, as a window's placement).
  BOOL HasButton(int i) const;
  CRect GetButtonRect(int i) const;
  BOOL IsButtonVisible(int i) const { return i == kPrevYear || i == kNextYear ? bYearButtons > 0 : bMonthButtons > 0; }
  // The size the title needs in its font.
  CSize CalcSize(CGXBPanelPainter& painter) const;

  BOOL bYearButtons = 1;
  BOOL bMonthButtons = 1;
};

// The row of weekday names above the day boxes.
class CGXBDayBar : public CGXBPanel {
 public:
  int GetFirstDayOfWeek() const { return nFirstDayOfWeek; }
  // The columns' edges inside a width, shared with the day boxes: k = 0 .. 7.
  static int ColumnEdge(int nWidth, int k);
  // The weekday (1 Sunday .. 7 Saturday) of column k = 1 .. 7.
  int DayOfColumn(int k) const { return (nFirstDayOfWeek + k - 2) % 7 + 1; }
  CSize CalcSize(CGXBPanelPainter& painter) const;

  int nFirstDayOfWeek = 1;

 protected:
  void DrawContents(CGXBPanelPainter& painter) const override;
};

// One of the 42 day boxes: the date it shows and whether that lies outside the displayed month.
class CGXBDayBox : public CGXBPanel {
 public:
  CSize CalcSize(CGXBPanelPainter& painter) const;
  // A day of another month may be neither selected nor (unless the calendar picks days of the
  // adjacent months) highlighted; a day of the month may be both. Gives the previous flag.
  BOOL SetOtherMonth(BOOL bOther);

  long nDate = 0;
  BOOL bOtherMonth = FALSE;

 protected:
  void DrawContents(CGXBPanelPainter& painter) const override;
};

#endif  // GRID_CONTROLS_GXBPANEL_H
