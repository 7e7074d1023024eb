// The calendar's panels without a window: the bands each style draws in each state and the content
// rectangle inside them, the places of the title's buttons, the drawing recorded as a trace of the
// painter's calls, the calendar's size measured from its texts and the fonts fitted to the panels.
#include "GXBCalendar.h"
#include "GXBPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string RectText(const RECT& r) {
  char sz[64];
  std::snprintf(sz, sizeof(sz), "(%d,%d,%d,%d)", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
  return sz;
}

const char* const kColors[] = {"line", "shadow", "light", "inner", "text", "gray"};
const char* const kFonts[] = {"title", "bar", "box"};

// A painter whose characters are half as wide as their font is high (or the font's width when it has
// one), with the ascent at three quarters of the height, and which writes down what is drawn.
class RecordingPainter : public CGXBPanelPainter {
 public:
  std::string m_sTrace;
  int m_nHeight[3] = {16, 16, 16};
  int m_nWidth[3] = {0, 0, 0};
  CSize m_systemFont = CSize(0, 16);
  GXBCalFont m_nFont = GXB_FONT_TITLE;
  CRect m_visible = CRect(-10000, -10000, 10000, 10000);
  int m_nMinHeight = 0;  // the smallest text the font gives, whatever its height

  void SelectFont(GXBCalFont nFont) override { m_nFont = nFont; }
  // A negative height is the characters' height, as the platform's fonts take it.
  CSize GetTextExtent(const CString& s) override {
    const int h = std::max(std::abs(m_nHeight[m_nFont]), m_nMinHeight);
    const int nChar = m_nWidth[m_nFont] > 0 ? m_nWidth[m_nFont] : std::max(h / 2, m_nMinHeight / 4);
    return CSize(s.GetLength() * nChar, h);
  }
  int GetAscent() override { return m_nHeight[m_nFont] * 3 / 4; }
  BOOL RectVisible(const CRect& r) override {
    CRect x;
    return x.IntersectRect(&r, &m_visible);
  }
  CSize GetSystemFontSize() override { return m_systemFont; }
  void SetFontSize(GXBCalFont nFont, int nHeight, int nWidth) override {
    m_nHeight[nFont] = nHeight;
    m_nWidth[nFont] = nWidth;
  }
  void Draw3dRect(const CRect& r, GXBCalColor c1, GXBCalColor c2) override {
    m_sTrace += "3d" + RectText(r) + kColors[c1] + "/" + kColors[c2] + " ";
  }
  void TextOpaque(int x, int y, GXBTextAlign nAlign, const CRect& rectFill, const CString& s,
                  GXBCalColor nText) override {
    char sz[160];
    std::snprintf(sz, sizeof(sz), "%s@%d,%d%s%s'%s'%s ", kFonts[m_nFont], x, y,
                  nAlign == GXB_ALIGN_CENTERBASELINE ? "cb" : "lt", RectText(rectFill).c_str(), (LPCTSTR)s,
                  s.IsEmpty() ? "" : kColors[nText]);
    m_sTrace += sz;
  }
};

TEST(CalendarPanel, BandsAndContentByStyleAndState) {
  struct Case {
    uint32_t nStyle;
    int nBandWidth;
    BOOL bHi, bSel;
    int nLine, nBevel, nInner;
    const char* pszContent;  // of the panel (0,0,20,10)
  } cases[] = {
      {0x17F, 3, FALSE, FALSE, 1, 4, 4, "(4,4,16,6)"},   // line and raised bevel
      {0x17F, 3, TRUE, TRUE, 1, 4, 7, "(0,0,0,0)"},      // the inner frame leaves nothing of 10 high
      {0x17F, 2, FALSE, TRUE, 1, 3, 5, "(5,5,15,5)"},    // one row of contents remains
      {0x83, 2, FALSE, FALSE, 0, 0, 0, "(0,0,20,10)"},   // the pop-up's days: flat
      {0x83, 2, TRUE, FALSE, 0, 2, 2, "(2,2,18,8)"},     // sunken when highlighted
      {0x83, 2, TRUE, TRUE, 0, 2, 2, "(2,2,18,8)"},      // no frame for the selection
      {0x08 | 0x20, 3, TRUE, TRUE, 1, 1, 4, "(4,4,16,6)"},
      {0x10 | 0x40, 3, TRUE, TRUE, 0, 0, 0, "(0,0,20,10)"},  // the not-highlighted bands only
  };
  for (const Case& c : cases) {
    CGXBPanel p;
    p.Create(CRect(0, 0, 20, 10), c.bHi, c.bSel, c.nStyle, 0, c.nBandWidth);
    const GXB_PANEL_BANDS b = p.GetBands();
    const std::string sWhat = std::to_string(c.nStyle) + (c.bHi ? " hi" : "") + (c.bSel ? " sel" : "");
    EXPECT_EQ(b.nLineEnd, c.nLine) << sWhat;
    EXPECT_EQ(b.nBevelEnd, c.nBevel) << sWhat;
    EXPECT_EQ(b.nInnerEnd, c.nInner) << sWhat;
    EXPECT_EQ(RectText(p.GetContentRect()), c.pszContent) << sWhat;
  }
}

// The title (0,0,199,34): buttons a fifth of the height in from top and bottom, placed in
// two-hundredths of the width.
TEST(CalendarPanel, TitleButtonsByOptions) {
  struct Case {
    uint32_t nOptions;
    const char* pszRects;  // "<<", "<", ">", ">>"; empty rectangles for buttons not made
  } cases[] = {
      {0x180000, "(9,6,29,28) (29,6,49,28) (150,6,170,28) (170,6,190,28)"},
      {0x080000, "(0,0,0,0) (9,6,29,28) (170,6,190,28) (0,0,0,0)"},
      {0x100000, "(9,6,29,28) (0,0,0,0) (0,0,0,0) (170,6,190,28)"},
      {0, "(0,0,0,0) (0,0,0,0) (0,0,0,0) (0,0,0,0)"},
  };
  for (const Case& c : cases) {
    CGXBCalTitle title;
    title.Create(CRect(0, 0, 199, 34), FALSE, FALSE, 0x83, c.nOptions, 2);
    std::string s;
    for (int i = 0; i < CGXBCalTitle::kButtons; ++i)
      s += (i ? " " : "") + RectText(title.GetButtonRect(i));
    EXPECT_EQ(s, c.pszRects) << std::hex << c.nOptions;
    EXPECT_FALSE(title.HasButton(-1));
    EXPECT_FALSE(title.HasButton(4));
  }
}

// Each panel as the pop-up calendar draws it: bands by state, then the text in its font.
TEST(CalendarPanel, DrawingTraces) {
  struct Case {
    const char* pszWhat;
    int nKind;  // 0 day box, 1 title, 2 day bar
    uint32_t nStyle;
    BOOL bHi, bSel, bOther;
    const char* pszTrace;
  } cases[] = {
      {"a highlighted day: sunken, the text centred", 0, 0x83, TRUE, FALSE, FALSE,
       "3d(0,0,21,11)shadow/light 3d(1,1,20,10)shadow/light 3d(2,2,19,9)shadow/light "
       "box@0,0lt(2,2,19,9)'' box@6,1lt(2,2,18,8)'24'text "},
      {"a day of another month: flat and grey", 0, 0x183, FALSE, FALSE, TRUE,
       "box@0,0lt(0,0,21,11)'' box@6,1lt(0,0,20,10)'24'gray "},
      {"grey only with the style", 0, 0x83, FALSE, FALSE, TRUE, "box@0,0lt(0,0,21,11)'' box@6,1lt(0,0,20,10)'24'text "},
      {"raised with a line and a selection frame, text a tenth in", 0, 0x1F | 0x40, FALSE, TRUE, FALSE,
       "3d(0,0,21,11)line/line 3d(1,1,20,10)line/line 3d(1,1,20,10)light/shadow 3d(2,2,19,9)light/shadow "
       "3d(3,3,18,8)light/shadow box@0,0lt(5,5,16,6)'' box@6,5lt(5,5,15,5)'24'text "
       "3d(3,3,18,8)inner/inner 3d(4,4,17,7)inner/inner 3d(5,5,16,6)inner/inner "},
      {"the title: centred on the baseline", 1, 0x83, FALSE, FALSE, FALSE,
       "title@10,11cb(0,0,20,10)'Feb 2000'text "},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    painter.m_nHeight[GXB_FONT_DAYBOX] = 8;
    painter.m_nHeight[GXB_FONT_TITLE] = 16;
    CGXBCalTitle title;
    CGXBDayBox box;
    CGXBPanel& panel = c.nKind == 0 ? static_cast<CGXBPanel&>(box) : title;
    panel.Create(CRect(0, 0, 20, 10), c.bHi, c.bSel, c.nStyle, 0, 2);
    box.nDate = 36580;  // 24 February 2000
    box.bOtherMonth = c.bOther;
    title.sText = "Feb 2000";
    painter.SelectFont(c.nKind == 0 ? GXB_FONT_DAYBOX : GXB_FONT_TITLE);
    if (c.nKind == 1) {
      // Only the contents: the background fill is the day boxes' trace.
      painter.m_sTrace.clear();
      panel.Draw(painter);
      const std::string sTrace = painter.m_sTrace;
      EXPECT_EQ(sTrace.substr(sTrace.find("title@10")), c.pszTrace) << c.pszWhat;
      continue;
    }
    panel.Draw(painter);
    EXPECT_EQ(painter.m_sTrace, c.pszTrace) << c.pszWhat;
  }
}

// The seven columns of the bar share the day boxes' edges and start from its first day of the week.
TEST(CalendarPanel, DayBarNamesTheColumnsFromTheFirstDay) {
  struct Case {
    int nFirstDay;
    uint32_t nStyle;
    const char* pszTrace;
  } cases[] = {
      {1, 0x83,
       "bar@0,0lt(0,0,71,11)'' bar@4,8cbcell0'Sun'text bar@14,8cbcell1'Mon'text bar@24,8cbcell2'Tue'text "
       "bar@34,8cbcell3'Wed'text bar@44,8cbcell4'Thu'text bar@54,8cbcell5'Fri'text bar@64,8cbcell6'Sat'text "},
      {2, 0x20000083,
       "bar@0,0lt(0,0,71,11)'' bar@4,8cbcell0'Monday'text bar@14,8cbcell1'Tuesday'text "
       "bar@24,8cbcell2'Wednesday'text bar@34,8cbcell3'Thursday'text bar@44,8cbcell4'Friday'text "
       "bar@54,8cbcell5'Saturday'text bar@64,8cbcell6'Sunday'text "},
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    painter.m_nHeight[GXB_FONT_DAYBAR] = 8;
    CGXBDayBar bar;
    bar.Create(CRect(0, 0, 70, 10), FALSE, FALSE, c.nStyle, 0, 2);
    bar.nFirstDayOfWeek = c.nFirstDay;
    painter.SelectFont(GXB_FONT_DAYBAR);
    bar.Draw(painter);
    // The cells: w = 70 - 1, edges at trunc(69 * fraction).
    std::string sTrace = painter.m_sTrace;
    const char* const kCells[7] = {"(0,0,9,10)", "(9,0,19,10)", "(19,0,29,10)", "(29,0,39,10)",
                                   "(39,0,49,10)", "(49,0,59,10)", "(59,0,69,10)"};
    for (int k = 0; k < 7; ++k) {
      const std::string sCell = kCells[k], sName = "cell" + std::to_string(k);
      const size_t at = sTrace.find(sCell);
      ASSERT_NE(at, std::string::npos) << sCell;
      sTrace.replace(at, sCell.size(), sName);
    }
    EXPECT_EQ(sTrace, c.pszTrace) << c.nFirstDay;
  }
}

// The pop-up's size from its texts: seven boxes of "88" (with the bevel's depth), the day bar of
// seven names, the title of "Sep, 2000" with room for its buttons.
TEST(CalendarPanel, SizeFromTheMeasuredTexts) {
  struct Case {
    int nTitle, nBar, nBox;  // font heights
    uint32_t nOtherDayStyle;
    int cx, cy;
  } cases[] = {
      {16, 8, 16, 0x183, 158, 19 + 8 + 6 * 20},   // the title is the widest: trunc(9 * 8 * 2.2)
      {8, 16, 16, 0x183, 168, 9 + 16 + 6 * 20},   // the day bar: 7 * "Wed" of 8 pixels a letter
      {8, 8, 40, 0x183, 7 * 50, 9 + 8 + 6 * 50},  // the boxes: 1.25 * "88"
      {8, 8, 16, 0x103, 7 * 30, 9 + 8 + 6 * 30},  // not centred: half as much again
      {8, 8, 2, 0x183, 84, 9 + 8 + 6 * 4},        // tiny text: its extent and the bevel's depth
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    painter.m_nHeight[GXB_FONT_TITLE] = c.nTitle;
    painter.m_nHeight[GXB_FONT_DAYBAR] = c.nBar;
    painter.m_nHeight[GXB_FONT_DAYBOX] = c.nBox;
    CGXBCalendar cal;
    cal.SetOptions(0x0139C300);
    cal.SetMonthDayStyle(0x83);
    cal.SetOtherDayStyle(c.nOtherDayStyle);
    ASSERT_TRUE(cal.SetDisplayedDate(36580));
    const CSize size = cal.CalcSize(painter);
    EXPECT_EQ(size.cx, c.cx) << c.nTitle << " " << c.nBar << " " << c.nBox;
    EXPECT_EQ(size.cy, c.cy) << c.nTitle << " " << c.nBar << " " << c.nBox;
  }
}

// Fitting: each font grows from the system font's height by doubling while its panel's measure stays
// inside, then shrinks by a tenth (the title by a twentieth) until the measure fits.
TEST(CalendarPanel, FontsFitTheirPanels) {
  struct Case {
    int cx, cy;  // the client area
    int nMinHeight;
    int nTitle, nBar, nBox;
  } cases[] = {
      {280, 200, 0, 28, 14, 19},  // the title and the boxes grow, then shrink to fit
      {140, 100, 0, 14, 7, 9},
      {7, 8, 0, 1, 2, 0},  // too small for anything: the fonts stop shrinking at their limits
      {0, 0, 0, 1, 2, 0},
      {7, 8, 4, 1, 0, 0},  // a font that never measures below 4 pixels stops at height 0
  };
  for (const Case& c : cases) {
    RecordingPainter painter;
    painter.m_nMinHeight = c.nMinHeight;
    CGXBCalendar cal;
    cal.SetOptions(0x0139C300);
    cal.SetMonthDayStyle(0x83);
    cal.SetOtherDayStyle(0x183);
    ASSERT_TRUE(cal.SetDisplayedDate(36580));
    cal.LayoutPanels(c.cx, c.cy);
    cal.FitFonts(painter);
    EXPECT_EQ(painter.m_nHeight[GXB_FONT_TITLE], c.nTitle) << c.cx << "x" << c.cy;
    EXPECT_EQ(painter.m_nHeight[GXB_FONT_DAYBAR], c.nBar) << c.cx << "x" << c.cy;
    EXPECT_EQ(painter.m_nHeight[GXB_FONT_DAYBOX], c.nBox) << c.cx << "x" << c.cy;
  }
}

// Only the panels whose rectangles need painting are drawn, each after its font.
TEST(CalendarPanel, DrawsOnlyWhatNeedsPainting) {
  RecordingPainter painter;
  CGXBCalendar cal;
  cal.SetOptions(0x0139C300);
  cal.SetMonthDayStyle(0x83);
  cal.SetOtherDayStyle(0x183);
  ASSERT_TRUE(cal.SetDisplayedDate(36580));
  cal.LayoutPanels(140, 160);
  painter.m_visible = CRect(0, 0, 140, 10);  // the title only
  cal.Draw(painter);
  EXPECT_NE(painter.m_sTrace.find("'Feb 2000'"), std::string::npos);
  EXPECT_EQ(painter.m_sTrace.find("bar@"), std::string::npos);
  EXPECT_EQ(painter.m_sTrace.find("box@"), std::string::npos);
  painter.m_sTrace.clear();
  painter.m_visible = CRect(0, 150, 20, 160);  // the bottom left box
  cal.Draw(painter);
  EXPECT_EQ(painter.m_sTrace.find("title@"), std::string::npos);
  EXPECT_NE(painter.m_sTrace.find("'5'gray"), std::string::npos) << painter.m_sTrace;  // 5 March 2000
}

}  // namespace
