// The grid engine without a window: geometry with hidden, frozen and zoomed rows and columns, hit codes
// at the borders, scrolling arithmetic, the current cell and its edit (with the re-entry a message box
// causes), keys, mouse, inserting, removing and moving rows and columns, and painting onto a recording
// surface.
#include "GXEditStandIn.h"
#include "GXGridCore.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::pair<ROWCOL, ROWCOL> Cell(ROWCOL nRow, ROWCOL nCol) { return {nRow, nCol}; }

// Every character 7 pixels wide, lines 16 pixels.
class RecordingSurface : public CGXGridSurface {
 public:
  struct Fill {
    CRect rect;
    DWORD rgb;
  };
  struct Text {
    int x, y;
    std::string text;
  };
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nExternalLeading = 2;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 12;
    return tm;
  }
  void FillRect(const CRect& rect, DWORD rgb) override { fills.push_back({rect, rgb}); }
  void InvertRect(const CRect& rect) override { inverts.push_back(rect); }
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD, const CRect&) override {
    texts.push_back({x, y, std::string(psz, (size_t)n)});
  }
  void SelectFont(const CGXFont&, int) override {}
  int CountText(const std::string& s) const {
    int n = 0;
    for (const Text& t : texts)
      n += t.text == s;
    return n;
  }
  std::vector<Fill> fills;
  std::vector<CRect> inverts;
  std::vector<Text> texts;
};

// A grid of 20 rows and 8 columns in a 640 by 480 window, with the stand-in cell control. Rows (the
// header row too) are 18 pixels high and columns 100 pixels wide (the standard font measured as 15 by
// 10).
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(20));
    ASSERT_TRUE(grid.SetColCount(8));
    // A new layout's headers are 1.4 characters high and 6 wide; these tests make them the size of the
    // other rows and columns.
    EXPECT_EQ(grid.GetRowHeight(0), 1400 / 66);
    EXPECT_EQ(grid.GetColWidth(0), 60);
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
  }
  void Key(UINT nKey, UINT nMods = 0) {
    grid.m_nHeadlessKeys = nMods;
    grid.DispatchGridKeys(GX_WM_KEYDOWN, nKey, 1, 0);
    grid.m_nHeadlessKeys = 0;
  }
  void Type(const char* psz) {
    for (; *psz != 0; ++psz)
      grid.DispatchGridKeys(GX_WM_CHAR, (UINT)(unsigned char)*psz, 1, 0);
  }
  std::pair<ROWCOL, ROWCOL> Current() {
    ROWCOL r = 0, c = 0;
    if (!grid.GetActiveCell(r, c))
      return {0, 0};
    return {r, c};
  }
  CGXGridCore grid;
};

TEST_F(GridTest, SizesFollowTheStandardFontAndZoom) {
  EXPECT_EQ(grid.GetRowHeight(1), 1200 / (1000 / 15));
  EXPECT_EQ(grid.GetColWidth(1), 100);
  EXPECT_TRUE(grid.StoreRowHeight(3, 40));
  EXPECT_EQ(grid.GetRowHeight(3), 40);
  EXPECT_EQ(grid.GetParam()->m_rowHeights[3], 66 * 40);
  EXPECT_TRUE(grid.StoreRowHeight(3, -1));
  EXPECT_EQ(grid.GetRowHeight(3), 18);
  EXPECT_FALSE(grid.StoreDefaultRowHeight(0));
  EXPECT_EQ(grid.GetDefaultRowHeight(), 18);
  grid.StoreRowHeight(3, 40);
  ASSERT_TRUE(grid.SetZoom(200));
  EXPECT_EQ(grid.GetFontHeight(), 30);
  EXPECT_EQ(grid.GetRowHeight(3),
            66 * 40 / 33);  // the stored value follows the font
  EXPECT_EQ(grid.GetColWidth(1), 10000 / 50);
  grid.GetParam()->m_bNoZoom = TRUE;
  EXPECT_EQ(grid.GetZoom(), 100);
}

TEST_F(GridTest, VisibleIndexMappingWithFrozenRows) {
  ASSERT_TRUE(grid.SetFrozenRows(2));
  grid.SetTopRow(5, 0);
  EXPECT_EQ(grid.GetTopRow(), 5u);
  struct {
    ROWCOL index, row;
  } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}};
  for (auto& r : rows)
    EXPECT_EQ(grid.GetRow(r.index), r.row) << r.index;
  EXPECT_EQ(grid.RowToVisibleIndex(3), 0u);  // scrolled out
  EXPECT_EQ(grid.RowToVisibleIndex(4), 0u);
  EXPECT_EQ(grid.RowToVisibleIndex(6), 4u);
  EXPECT_EQ(grid.RowToVisibleIndex(2), 2u);
  grid.SetTopRow(1, 0);
  EXPECT_EQ(grid.GetTopRow(), 3u);  // never above the frozen rows
  grid.SetTopRow(0, 0);
  EXPECT_EQ(grid.GetTopRow(), 3u);
}

TEST_F(GridTest, CoordinatesToRowsAndColumns) {
  grid.HideRows(3, 3);
  struct Case {
    int y;
    int index;
    int top;
  } cases[] = {
      {-5, 0, 0},       {0, 0, 0},   {17, 0, 0}, {18, 1, 18},  // a boundary belongs to the row below
      {36, 2, 36},      {54, 4, 54},                           // row 3 is hidden: no pixels
      {18 * 20, -1, 0},                                        // past the last row
  };
  for (const Case& c : cases) {
    int top = -99;
    EXPECT_EQ(grid.CalcClientRowFromY(c.y, &top), c.index) << c.y;
    if (c.index > 0) {
      EXPECT_EQ(top, c.top) << c.y;
    }
  }
  EXPECT_EQ(grid.CalcClientColFromX(899), 8);
  EXPECT_EQ(grid.CalcClientColFromX(900), -1);
  BOOL bPast = FALSE;
  EXPECT_EQ(grid.CalcRightColFromRect(CRect(0, 0, 2000, 10), &bPast), 8u);
  EXPECT_TRUE(bPast);
  EXPECT_EQ(grid.CalcBottomRowFromRect(CRect(0, 0, 10, 480), &bPast), 20u);
  EXPECT_TRUE(bPast);
  EXPECT_EQ(grid.CalcBottomRowFromRect(CRect(0, 0, 10, 100), &bPast),
            6u);  // row 3 has no pixels
  EXPECT_FALSE(bPast);
}

TEST_F(GridTest, RangeRectanglesWithScrolledAndFrozenParts) {
  grid.SetFrozenCols(1);
  grid.SetLeftCol(4, 0);
  // Columns 0 (header), 1 (frozen), then 4, 5...
  EXPECT_EQ(grid.RangeToClientRect(1, 4, 1, 4), CRect(200, 18, 300, 36));
  EXPECT_EQ(grid.RangeToClientRect(1, 2, 1, 3), CRect());  // wholly scrolled out
  // Starting scrolled out and ending visible: from the first scrolled column shown.
  EXPECT_EQ(grid.RangeToClientRect(1, 2, 1, 5), CRect(200, 18, 400, 36));
  EXPECT_EQ(grid.RangeToClientRect(1, 1, 2, 1), CRect(100, 18, 200, 54));
  EXPECT_EQ(grid.CalcRectFromRowCol(2, 4), CRect(200, 36, 300, 54));
  grid.SetCoveredCellsRowCol(2, 4, 3, 5);
  EXPECT_EQ(grid.CalcRectFromRowCol(3, 5), CRect(200, 36, 400, 72));
}

TEST_F(GridTest, HitCodesAtEveryBorder) {
  grid.HideCols(3, 3);  // column 4 now starts at x 300
  struct Case {
    CPoint pt;
    int hit;
    ROWCOL row, col;
  } cases[] = {
      {CPoint(150, 50), GX_CELLHIT, 2, 1},
      {CPoint(50, 45), GX_HEADERHIT, 2, 0},
      {CPoint(50, 50), GX_HORZLINE, 2, 0},  // 4 pixels above the border
      {CPoint(150, 9), GX_HEADERHIT, 0, 1},
      // Column borders in the header row, within half the resize zone.
      {CPoint(199, 5), GX_VERTLINE, 0, 1},
      {CPoint(196, 5), GX_VERTLINE, 0, 1},
      {CPoint(202, 5), GX_VERTLINE, 0, 1},  // the left edge belongs to the column before
      {CPoint(303, 5), GX_HIDDENCOLHIT, 0, 3},
      {CPoint(301, 5), GX_VERTLINE, 0, 2},  // too near the line: the visible column before
      {CPoint(195, 50), GX_CELLHIT, 2, 1},  // not in the header row: no column border
      // Row borders in the header column.
      {CPoint(50, 35), GX_HORZLINE, 1, 0},
      {CPoint(50, 38), GX_HORZLINE, 1, 0},
      {CPoint(150, 35), GX_CELLHIT, 1, 1},
      {CPoint(700, 10), GX_NOHIT, 0, 0},
  };
  for (const Case& c : cases) {
    ROWCOL r = 99, col = 99;
    EXPECT_EQ(grid.HitTest(c.pt, &r, &col), c.hit) << c.pt.x << "," << c.pt.y;
    if (c.hit != GX_NOHIT) {  // the out-parameters
      EXPECT_EQ(r, c.row) << c.pt.x << "," << c.pt.y;
      EXPECT_EQ(col, c.col) << c.pt.x << "," << c.pt.y;
    }
  }
  grid.HideRows(4, 4);
  ROWCOL r = 0;
  EXPECT_EQ(grid.HitTest(CPoint(50, 18 * 4 + 3), &r), GX_HIDDENROWHIT);
  EXPECT_EQ(r, 4u);
}

TEST_F(GridTest, ScrollBarsScaleLargeGrids) {
  ASSERT_TRUE(grid.SetRowCount(100000));
  grid.UpdateScrollState();
  EXPECT_EQ(grid.GetScrollFactor(GX_SBVERT), 4u);
  EXPECT_EQ(grid.m_headlessScroll[1].nMax, (int)(grid.CalcLastTopRow() / 4));
  grid.SetScrollPos(GX_SBVERT, 3, FALSE);
  EXPECT_EQ(grid.m_headlessScroll[1].nPos, 0);
  grid.HandleVerticalScroll(GX_SB_THUMBPOSITION, 1000);
  EXPECT_EQ(grid.GetTopRow(), (1000u - 1) * 4 + 1);
  EXPECT_EQ(grid.GetScrollPos(GX_SBVERT), grid.GetTopRow() / 4 * 4);
  grid.HandleVerticalScroll(GX_SB_BOTTOM, 0);
  EXPECT_EQ(grid.GetTopRow(), grid.CalcLastTopRow());
  grid.HandleVerticalScroll(GX_SB_TOP, 0);
  EXPECT_EQ(grid.GetTopRow(), 1u);
}

// A grid whose window may have no scroll information to give or take (a view without bars of its
// own), and which counts the range calls that fall back to a plain range.
class ScrollInfoGrid : public CGXGridCore {
 public:
  BOOL WndGetScrollInfo(int nBar, GXSCROLLINFO& info) const override {
    return m_bCanRead && CGXGridCore::WndGetScrollInfo(nBar, info);
  }
  BOOL WndSetScrollInfo(int nBar, const GXSCROLLINFO& info, BOOL bRedraw) override {
    return m_bCanWrite && CGXGridCore::WndSetScrollInfo(nBar, info, bRedraw);
  }
  void WndSetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) override {
    ++m_nPlainRanges;
    CGXGridCore::WndSetScrollRange(nBar, nMin, nMax, bRedraw);
  }
  BOOL m_bCanRead = TRUE, m_bCanWrite = TRUE;
  int m_nPlainRanges = 0;
};

TEST(GridScrollInfo, TheRangeIsScaledAndAProportionalBarGetsItsPage) {
  enum { kPrevPage = 77 };
  struct Case {
    const char* name;
    int nBar;
    ROWCOL nCount;  // rows for the vertical bar, columns for the horizontal one
    int nMode;
    BOOL bCanRead, bCanWrite;
    int nMin;
    ROWCOL nMax;
    ROWCOL nFactor;
    int nBarMin, nBarMax;
    UINT nPage;  // kPrevPage: the page was not touched
    int nPlainRanges;
  } cases[] = {
      {"plain bar", GX_SBVERT, 20, GX_SBAUTOMATIC, TRUE, TRUE, 1, 15, 1, 1, 15, 0, 0},
      {"proportional bar runs to the last row", GX_SBVERT, 20, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, TRUE, TRUE, 1, 15,
       1, 1, 20, 6, 0},
      {"proportional, 100,000 rows", GX_SBVERT, 100000, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, TRUE, TRUE, 1, 99980, 4,
       1, 25000, 5, 0},
      {"plain, 200,000 rows", GX_SBVERT, 200000, GX_SBALWAYS, TRUE, TRUE, 1, 199990, 7, 1, 28570, 0, 0},
      {"exactly 32767 lines need factor 2", GX_SBVERT, 40000, GX_SBAUTOMATIC, TRUE, TRUE, 1, 32767, 2, 1, 16383, 0,
       0},
      {"an end below the start closes the bar", GX_SBVERT, 20, GX_SBAUTOMATIC, TRUE, TRUE, 5, 2, 1, 2, 2, 1, 0},
      {"proportional horizontal bar", GX_SBHORZ, 8, GX_SBALWAYS | GX_SBPROPORTIONAL, TRUE, TRUE, 1, 3, 1, 1, 8, 6, 0},
      {"no information: a plain range, no page", GX_SBVERT, 100000, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, FALSE, TRUE,
       1, 99980, 4, 1, 24995, kPrevPage, 1},
      {"information refused: a plain range", GX_SBVERT, 20, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, TRUE, FALSE, 1, 15, 1,
       1, 20, kPrevPage, 1},
      {"a bar without a mode is left alone", GX_SBVERT, 100000, 0, TRUE, TRUE, 1, 99980, 1, -5, -5, kPrevPage, 0},
  };
  GXInstallControlStandIns();
  for (const Case& c : cases) {
    ScrollInfoGrid grid;
    grid.InitialSetUp();
    grid.SetScrollBarMode(GX_SBBOTH, c.nMode, FALSE);
    ASSERT_TRUE(c.nBar == GX_SBVERT ? grid.SetRowCount(c.nCount) : grid.SetColCount(c.nCount)) << c.name;
    grid.m_nPlainRanges = 0;
    grid.m_bCanRead = c.bCanRead;
    grid.m_bCanWrite = c.bCanWrite;
    CGXGridCore::HeadlessScrollBar& bar = grid.m_headlessScroll[c.nBar == GX_SBVERT];
    bar.nMin = bar.nMax = -5;
    bar.nPage = kPrevPage;
    grid.SetScrollRange(c.nBar, c.nMin, c.nMax, FALSE);
    EXPECT_EQ(grid.GetScrollFactor(c.nBar), c.nFactor) << c.name;
    EXPECT_EQ(bar.nMin, c.nBarMin) << c.name;
    EXPECT_EQ(bar.nMax, c.nBarMax) << c.name;
    EXPECT_EQ(bar.nPage, c.nPage) << c.name;
    EXPECT_EQ(grid.m_nPlainRanges, c.nPlainRanges) << c.name;
  }
}

TEST(GridScrollInfo, PositionsAndRangesAnswerInRowsOfTheBarsFactor) {
  GXInstallControlStandIns();
  CGXGridCore grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(100000));
  grid.SetScrollBarMode(GX_SBBOTH, GX_SBAUTOMATIC, FALSE);
  grid.SetScrollRange(GX_SBVERT, 1, 99980, FALSE);
  ASSERT_EQ(grid.GetScrollFactor(GX_SBVERT), 4u);
  struct {
    ROWCOL nPos;
    int nBarPos;
    ROWCOL nRead;
  } positions[] = {{0, 0, 0}, {3, 0, 0}, {4, 1, 4}, {1001, 250, 1000}, {99999, 24999, 99996}};
  int nPrevBarPos = grid.m_headlessScroll[1].nPos;
  for (const auto& p : positions) {
    EXPECT_EQ(grid.SetScrollPos(GX_SBVERT, p.nPos, FALSE), nPrevBarPos * 4) << p.nPos;
    EXPECT_EQ(grid.m_headlessScroll[1].nPos, p.nBarPos) << p.nPos;
    EXPECT_EQ(grid.GetScrollPos(GX_SBVERT), p.nRead) << p.nPos;
    nPrevBarPos = p.nBarPos;
  }
  ROWCOL nMin = 99, nMax = 99;
  grid.GetScrollRange(GX_SBVERT, nMin, nMax);
  EXPECT_EQ(nMin, 4u);
  EXPECT_EQ(nMax, 24995u * 4);
  // The horizontal bar keeps its own factor.
  grid.SetScrollRange(GX_SBHORZ, 1, 7, FALSE);
  grid.GetScrollRange(GX_SBHORZ, nMin, nMax);
  EXPECT_EQ(nMin, 1u);
  EXPECT_EQ(nMax, 7u);
  // Ends a window reports below 0 are 0, not rows past four thousand million.
  grid.m_headlessScroll[0].nMin = -3;
  grid.GetScrollRange(GX_SBHORZ, nMin, nMax);
  EXPECT_EQ(nMin, 0u);
  // A bar without a mode keeps its position.
  grid.SetScrollBarMode(GX_SBVERT, 0, FALSE);
  EXPECT_EQ(grid.SetScrollPos(GX_SBVERT, 8, FALSE), 0);
  EXPECT_EQ(grid.m_headlessScroll[1].nPos, 24999);
}

// A derived grid that keeps the bars itself: the engine's scrolling reaches it for every range
// and position.
class OwnBarsGrid : public CGXGridCore {
 public:
  void SetScrollRange(int nBar, int nMin, ROWCOL nMax, BOOL) override {
    m_range[nBar == GX_SBVERT] = {(ROWCOL)nMin, nMax};
  }
  int SetScrollPos(int nBar, ROWCOL nPos, BOOL) override {
    const ROWCOL nOld = m_pos[nBar == GX_SBVERT];
    m_pos[nBar == GX_SBVERT] = nPos;
    return (int)nOld;
  }
  ROWCOL GetScrollPos(int nBar) const override { return m_pos[nBar == GX_SBVERT]; }
  std::pair<ROWCOL, ROWCOL> m_range[2] = {{0, 0}, {0, 0}};
  ROWCOL m_pos[2] = {0, 0};
};

TEST(GridScrollInfo, ADerivedGridAnswersForTheBars) {
  GXInstallControlStandIns();
  OwnBarsGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(100000));
  ASSERT_TRUE(grid.SetColCount(8));
  grid.UpdateScrollState();
  EXPECT_EQ(grid.m_range[1].first, 1u);
  EXPECT_EQ(grid.m_range[1].second, grid.CalcLastTopRow());
  EXPECT_EQ(grid.m_range[0].second, grid.CalcLastLeftCol());
  EXPECT_EQ(grid.m_headlessScroll[1].nMax, 0);  // the window's bar was never touched
  EXPECT_TRUE(grid.DoScroll(GX_DOWN, 7));
  EXPECT_EQ(grid.m_pos[1], 8u);
  EXPECT_EQ(grid.m_headlessScroll[1].nPos, 0);
}

TEST_F(GridTest, ScrollingByLinesAndPages) {
  grid.HandleVerticalScroll(GX_SB_LINEDOWN, 0);
  EXPECT_EQ(grid.GetTopRow(), 1u);  // every row fits: nothing to scroll
  ASSERT_TRUE(grid.SetRowCount(200));
  grid.HandleVerticalScroll(GX_SB_LINEDOWN, 0);
  EXPECT_EQ(grid.GetTopRow(), 2u);
  grid.HandleVerticalScroll(GX_SB_LINEUP, 0);
  EXPECT_EQ(grid.GetTopRow(), 1u);
  grid.HandleVerticalScroll(GX_SB_PAGEDOWN, 0);
  EXPECT_EQ(grid.GetTopRow(),
            26u);  // the row cut by the bottom edge becomes the top row
  grid.HandleVerticalScroll(GX_SB_PAGEUP, 0);
  EXPECT_EQ(grid.GetTopRow(), 1u);
  // Hidden rows are passed over and not counted.
  grid.HideRows(3, 4);
  EXPECT_TRUE(grid.DoScroll(GX_DOWN, 2));
  EXPECT_EQ(grid.GetTopRow(), 5u);
  EXPECT_TRUE(grid.DoScroll(GX_UP, 1));
  EXPECT_EQ(grid.GetTopRow(), 2u);
  EXPECT_FALSE(grid.DoScroll(GX_UP, 5) && grid.GetTopRow() != 1u);
  EXPECT_FALSE(grid.DoScroll(GX_UP, 1));  // already at the first row
  // A grid whose rows all fit hides its vertical bar in automatic mode.
  ASSERT_TRUE(grid.SetRowCount(5));
  grid.UpdateScrollState();
  EXPECT_FALSE(grid.m_headlessScroll[1].bShown);
  grid.SetScrollBarMode(GX_SBBOTH, 0);
  EXPECT_FALSE(grid.m_headlessScroll[0].bShown);
}

TEST_F(GridTest, ScrollCellIntoView) {
  ASSERT_TRUE(grid.SetRowCount(100));
  EXPECT_TRUE(grid.ScrollCellInView(50, 1));
  EXPECT_EQ(grid.GetTopRow(),
            26u);  // row 50 is the last one wholly in the window
  EXPECT_LE(grid.CalcRectFromRowCol(50, 1).bottom, 480);
  EXPECT_GT(grid.CalcRectFromRowCol(51, 1).bottom, 480);
  EXPECT_FALSE(grid.ScrollCellInView(40, 1));
  EXPECT_TRUE(grid.ScrollCellInView(3, 1));
  EXPECT_EQ(grid.GetTopRow(), 3u);
  EXPECT_TRUE(grid.ScrollCellInView(1, 8));
  EXPECT_GT(grid.GetLeftCol(), 1u);
}

TEST_F(GridTest, CurrentCellRules) {
  EXPECT_TRUE(grid.ChangeCurrentCell(2, 3));
  EXPECT_EQ(Current(), Cell(2u, 3u));
  EXPECT_FALSE(grid.ChangeCurrentCell(21, 3));  // outside: nothing changes
  EXPECT_EQ(Current(), Cell(2u, 3u));
  CGXStyle disabled;
  disabled.SetEnabled(FALSE);
  grid.SetStyleRange(CGXCellRange(4, 3, 4, 3), disabled);
  EXPECT_FALSE(grid.ChangeCurrentCell(4, 3));
  // Arrows skip disabled cells and hidden rows.
  grid.HideRows(3, 3);
  Key(GX_VK_DOWN);
  EXPECT_EQ(Current(), Cell(5u, 3u));
  // A covered area is entered at its top-left cell.
  grid.SetCoveredCellsRowCol(7, 2, 8, 4);
  EXPECT_TRUE(grid.ChangeCurrentCell(8, 3));
  EXPECT_EQ(Current(), Cell(7u, 2u));
  // The counts shrinking below the current cell clear it.
  grid.GetParam()->GetData()->SetRowCount(6);
  EXPECT_EQ(Current(), Cell(0u, 0u));
}

TEST_F(GridTest, KeyboardNavigation) {
  ASSERT_TRUE(grid.SetRowCount(100));
  struct Case {
    UINT key, mods;
    ROWCOL row, col;
  } cases[] = {
      {GX_VK_UP, 0, 9, 5},
      {GX_VK_DOWN, 0, 11, 5},
      {GX_VK_LEFT, 0, 10, 4},
      {GX_VK_RIGHT, 0, 10, 6},
      {GX_VK_UP, GX_MK_CONTROL, 1, 5},
      {GX_VK_DOWN, GX_MK_CONTROL, 100, 5},
      {GX_VK_LEFT, GX_MK_CONTROL, 10, 1},
      {GX_VK_RIGHT, GX_MK_CONTROL, 10, 8},
      {GX_VK_HOME, GX_MK_CONTROL, 1, 1},
      {GX_VK_END, GX_MK_CONTROL, 100, 8},
      {GX_VK_HOME, 0, 10, 5},  // not handled without Ctrl
      {GX_VK_TAB, 0, 10, 6},
      {GX_VK_TAB, GX_MK_SHIFT, 10, 4},
      {GX_VK_RETURN, 0, 10, 6},            // the direction after Enter is right
      {GX_VK_RETURN, GX_MK_SHIFT, 10, 5},  // not handled
  };
  for (const Case& c : cases) {
    grid.SetTopRow(1, 0);
    ASSERT_TRUE(grid.ChangeCurrentCell(10, 5));
    Key(c.key, c.mods);
    EXPECT_EQ(Current(), Cell(c.row, c.col)) << "key " << c.key << " mods " << c.mods;
  }
  ASSERT_TRUE(grid.ChangeCurrentCell(10, 5));
  Key(GX_VK_NEXT);
  EXPECT_EQ(grid.GetTopRow(), 26u);
  EXPECT_EQ(Current(), Cell(35u, 5u));  // moved with the page
  Key(GX_VK_PRIOR);
  EXPECT_EQ(grid.GetTopRow(), 1u);
  EXPECT_EQ(Current(), Cell(10u, 5u));
  // The current cell stays visible when the arrows leave the window.
  ASSERT_TRUE(grid.ChangeCurrentCell(25, 5));
  Key(GX_VK_DOWN);
  Key(GX_VK_DOWN);
  EXPECT_GE(grid.GetLastVisibleRow(), 27u);
  EXPECT_EQ(grid.HandleGetDlgCode(0) & 0x83u, 0x83u);
}

TEST_F(GridTest, TypingEditsAndEnterStores) {
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  Type("ab");
  ASSERT_NE(grid.GetActiveCellControl(), nullptr);
  EXPECT_TRUE(grid.IsActiveCellControlEditing());
  EXPECT_STREQ(grid.GetValueRowCol(3, 3), "");
  Key(GX_VK_RETURN);
  EXPECT_STREQ(grid.GetValueRowCol(3, 3), "ab");
  EXPECT_EQ(Current(), Cell(3u, 4u));
  // Escape throws the typed text away.
  Type("zz");
  Key(GX_VK_ESCAPE);
  EXPECT_FALSE(grid.IsActiveCellControlEditing());
  EXPECT_STREQ(grid.GetValueRowCol(3, 4), "");
  // F2 edits the text that is there; Backspace takes a character back; an arrow stores.
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  Key(GX_VK_F2);
  EXPECT_TRUE(grid.IsActiveCellControlEditing());
  grid.DispatchGridKeys(GX_WM_CHAR, 8, 1, 0);
  Type("c");
  Key(GX_VK_DOWN);
  EXPECT_STREQ(grid.GetValueRowCol(3, 3), "ac");
  EXPECT_EQ(Current(), Cell(4u, 3u));
  // A read-only grid does not start editing.
  grid.SetReadOnly(TRUE);
  Type("q");
  EXPECT_FALSE(grid.IsActiveCellControlEditing());
}

// A grid whose validation fails once with a message, and which, while the message box is up, receives
// what a message loop would deliver then: keys, a click elsewhere, a focus change.
class ReentrantGrid : public CGXGridCore {
 public:
  BOOL OnValidateCell(ROWCOL, ROWCOL) override {
    ++nValidations;
    if (nFailures > 0) {
      --nFailures;
      SetWarningText("Not a valid value");
      return FALSE;
    }
    return TRUE;
  }
  int WndMessageBox(LPCTSTR psz) override {
    ++nBoxes;
    reentered.push_back(DispatchGridKeys(GX_WM_KEYDOWN, GX_VK_RETURN, 1, 0));
    reentered.push_back(DispatchGridKeys(GX_WM_CHAR, 'x', 1, 0));
    reentered.push_back(ChangeCurrentCell(1, 1));
    reentered.push_back(CommitCurrentCell());
    HandleKillFocus(FALSE);
    return CGXGridCore::WndMessageBox(psz);
  }
  BOOL SetStyleRange(const CGXCellRange& range, const CGXStyle& style, int nMode, UINT flags) override {
    // Storing runs a nested commit, as a focus change during the store would.
    reentered.push_back(CommitCurrentCell());
    return CGXGridCore::SetStyleRange(range, style, nMode, flags);
  }
  int nFailures = 1, nValidations = 0, nBoxes = 0;
  std::vector<BOOL> reentered;
};

TEST(GridReentry, AValueIsStoredOnceAndNeverLost) {
  GXInstallControlStandIns();
  ReentrantGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(5));
  ASSERT_TRUE(grid.SetColCount(5));
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 2));
  for (const char* p = "42"; *p != 0; ++p)
    grid.DispatchGridKeys(GX_WM_CHAR, (UINT)*p, 1, 0);
  auto* pControl = dynamic_cast<CGXEditStandIn*>(grid.GetActiveCellControl());
  ASSERT_NE(pControl, nullptr);
  // The first attempt fails validation: one message, the text and edit mode stay, nothing stored.
  EXPECT_FALSE(grid.ChangeCurrentCell(3, 3));
  EXPECT_EQ(grid.nBoxes, 1);
  EXPECT_EQ(grid.m_sLastMessageBox, CString("Not a valid value"));
  // Every re-entry during the message box was refused or swallowed without effect.
  ASSERT_EQ(grid.reentered.size(), 4u);
  EXPECT_TRUE(grid.reentered[0]);   // the key was swallowed
  EXPECT_TRUE(grid.reentered[1]);   // the character too
  EXPECT_FALSE(grid.reentered[2]);  // no second change
  EXPECT_FALSE(grid.reentered[3]);  // no nested commit
  ROWCOL r, c;
  ASSERT_TRUE(grid.GetActiveCell(r, c));
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(c, 2u);
  CString s;
  pControl->GetCurrentText(s);
  EXPECT_STREQ(s, "42");
  EXPECT_TRUE(pControl->IsActive());
  EXPECT_TRUE(pControl->GetModify());
  EXPECT_EQ(pControl->m_nStores, 0);
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "");
  // The next attempt validates again and stores once, though the store itself re-enters.
  grid.reentered.clear();
  EXPECT_TRUE(grid.ChangeCurrentCell(3, 3));
  EXPECT_EQ(grid.nValidations, 2);
  EXPECT_EQ(pControl->m_nStores, 1);
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "42");
  ASSERT_EQ(grid.reentered.size(), 1u);
  EXPECT_FALSE(grid.reentered[0]);
}

TEST_F(GridTest, MouseClicksDragsHeadersAndResizing) {
  // A click makes the cell current; a drag selects from it.
  EXPECT_TRUE(grid.HandleLeftButtonDown(0, CPoint(150, 50)));
  EXPECT_EQ(Current(), Cell(2u, 1u));
  grid.HandleMouseMove(0, CPoint(350, 100));
  grid.HandleLeftButtonUp(0, CPoint(350, 100));
  CGXRangeList& sel = grid.GetParam()->m_selection;
  ASSERT_EQ(sel.GetCount(), 1);
  EXPECT_EQ(*sel.GetRangeAt(sel.GetHeadPosition()), CGXCellRange(2, 1, 5, 3));
  // A column header selects the column; Shift extends it.
  grid.HandleLeftButtonDown(0, CPoint(450, 5));
  grid.HandleLeftButtonUp(0, CPoint(450, 5));
  ASSERT_EQ(sel.GetCount(), 1);
  EXPECT_TRUE(sel.GetRangeAt(sel.GetHeadPosition())->IsCols());
  grid.HandleLeftButtonDown(GX_MK_SHIFT, CPoint(650 - 100, 5));
  grid.HandleLeftButtonUp(GX_MK_SHIFT, CPoint(550, 5));
  EXPECT_EQ(sel.GetRangeAt(sel.GetHeadPosition())->left, 4u);
  EXPECT_EQ(sel.GetRangeAt(sel.GetHeadPosition())->right, 5u);
  // A row header selects the row.
  grid.HandleLeftButtonDown(0, CPoint(50, 60));
  grid.HandleLeftButtonUp(0, CPoint(50, 60));
  EXPECT_TRUE(sel.GetRangeAt(sel.GetHeadPosition())->IsRows());
  EXPECT_EQ(sel.GetRangeAt(sel.GetHeadPosition())->top, 3u);
  // Dragging a column border in the header sets the width.
  grid.HandleLeftButtonDown(0, CPoint(199, 5));
  EXPECT_TRUE(grid.WndHasCapture());
  grid.HandleMouseMove(0, CPoint(240, 5));
  grid.HandleLeftButtonUp(0, CPoint(240, 5));
  EXPECT_FALSE(grid.WndHasCapture());
  EXPECT_EQ(grid.GetColWidth(1), 140);
  // A click on the current cell starts editing it, at the release (the press may begin a drag).
  grid.HandleLeftButtonDown(0, CPoint(300, 100));
  grid.HandleLeftButtonUp(0, CPoint(300, 100));
  EXPECT_FALSE(grid.IsActiveCellControlEditing());
  grid.HandleLeftButtonDown(0, CPoint(300, 100));
  EXPECT_FALSE(grid.IsActiveCellControlEditing());
  grid.HandleLeftButtonUp(0, CPoint(300, 100));
  EXPECT_TRUE(grid.IsActiveCellControlEditing());
}

TEST_F(GridTest, InsertRemoveAndMoveKeepTheCurrentCellHeightsAndSelection) {
  for (ROWCOL r = 1; r <= 20; ++r) {
    CString s;
    s.Format("r%lu", (unsigned long)r);
    grid.SetValueRange(CGXCellRange(r, 1, r, 1), s);
  }
  grid.StoreRowHeight(10, 40);
  grid.SelectRange(CGXCellRange(8, 1, 12, 2));
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 2));
  ASSERT_TRUE(grid.InsertRows(3, 2));
  EXPECT_EQ(grid.GetRowCount(), 22u);
  EXPECT_EQ(Current(), Cell(7u, 2u));
  EXPECT_EQ(grid.GetRowHeight(12), 40);
  EXPECT_STREQ(grid.GetValueRowCol(5, 1), "r3");
  ASSERT_TRUE(grid.InsertRows(20, 1));  // after the current cell: it stays
  EXPECT_EQ(Current(), Cell(7u, 2u));
  ASSERT_TRUE(grid.RemoveRows(1, 1));
  EXPECT_EQ(Current(), Cell(6u, 2u));
  CGXRangeList& sel = grid.GetParam()->m_selection;
  EXPECT_EQ(sel.GetRangeAt(sel.GetHeadPosition())->top, 9u);
  // A selection that spans the removal shrinks by the overlap.
  ASSERT_TRUE(grid.RemoveRows(10, 11));
  EXPECT_EQ(*sel.GetRangeAt(sel.GetHeadPosition()), CGXCellRange(9, 1, 11, 2));
  // Removing the current cell's row leaves no current cell.
  ASSERT_TRUE(grid.RemoveRows(6, 6));
  EXPECT_EQ(Current(), Cell(0u, 0u));
  // Moving rows carries the values, the heights and the current cell.
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  const CString sTwo = grid.GetValueRowCol(2, 1), sThree = grid.GetValueRowCol(3, 1);
  ASSERT_TRUE(grid.MoveRows(2, 3, 6));
  EXPECT_STREQ(grid.GetValueRowCol(6, 1), sTwo);
  EXPECT_STREQ(grid.GetValueRowCol(7, 1), sThree);
  EXPECT_EQ(Current(), Cell(6u, 1u));
  ASSERT_TRUE(grid.MoveCols(1, 1, 3));
  EXPECT_STREQ(grid.GetValueRowCol(6, 3), sTwo);
  EXPECT_EQ(Current(), Cell(6u, 3u));
  ASSERT_TRUE(grid.InsertCols(1, 1));
  EXPECT_EQ(Current(), Cell(6u, 4u));
  ASSERT_TRUE(grid.RemoveCols(1, 2));
  EXPECT_EQ(Current(), Cell(6u, 2u));
  EXPECT_TRUE(grid.SetRowCount(grid.GetRowCount()));
}

TEST_F(GridTest, ARemovalWithAPendingEditStoresItFirst) {
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 1));
  Type("x");
  ASSERT_TRUE(grid.RemoveRows(1, 1));
  EXPECT_STREQ(grid.GetValueRowCol(4, 1), "x");
}

class RefusingData : public CGXData {
 public:
  BOOL RemoveRows(ROWCOL, ROWCOL) override { return FALSE; }
  BOOL RemoveCols(ROWCOL, ROWCOL) override { return FALSE; }
};

TEST(GridRemoval, AFailedStoreReportsFailureAndRollsItsTransactionBack) {
  CGXGridCore grid;
  CGXGridParam* pParam = new CGXGridParam;
  RefusingData* pData = new RefusingData;
  pParam->SetData(pData, TRUE);
  pData->InitParam(pParam);
  grid.AttachParam(pParam, TRUE);
  grid.InitialSetUp();
  pData->SetRowCount(10);
  pData->SetColCount(4);
  ASSERT_NE(grid.GetUndoFeature(), nullptr);
  EXPECT_FALSE(grid.RemoveRows(2, 3));
  EXPECT_EQ(grid.GetRowCount(), 10u);
  EXPECT_TRUE(pParam->GetUndoList().IsEmpty());
  EXPECT_EQ(pParam->m_nTransNesting, 0);
  EXPECT_FALSE(grid.RemoveCols(1, 1));
  EXPECT_TRUE(pParam->GetUndoList().IsEmpty());
  EXPECT_EQ(pParam->m_nTransNesting, 0);
}

TEST(GridRemoval, ASuccessfulRemovalRecordsAndCommits) {
  CGXGridCore grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(10));
  grid.GetParam()->ClearUndoList();
  EXPECT_TRUE(grid.RemoveRows(2, 3));
  EXPECT_EQ(grid.GetRowCount(), 8u);
  CObList& list = grid.GetParam()->GetUndoList();
  ASSERT_EQ(list.GetCount(), 1);
  CGXBlockCmd* pBlock = dynamic_cast<CGXBlockCmd*>(list.GetHead());
  ASSERT_NE(pBlock, nullptr);
  EXPECT_STREQ(pBlock->GetDescription(), "Removing rows ...");
  ASSERT_EQ(pBlock->m_subCommands.GetCount(), 1);
  EXPECT_NE(dynamic_cast<CGXInsertRowsCmd*>(pBlock->m_subCommands.GetHead()), nullptr);
  EXPECT_EQ(grid.GetParam()->m_nTransNesting, 0);
}

TEST_F(GridTest, PaintingHeadersFrozenLinesSpansSelectionAndCurrentCell) {
  grid.SetFrozenRows(1);
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "spanned");
  grid.SetValueRange(CGXCellRange(3, 2, 3, 2), "hidden under the span");
  grid.SetCoveredCellsRowCol(2, 2, 3, 3);
  grid.SelectRange(CGXCellRange(5, 1, 5, 2));
  ASSERT_TRUE(grid.ChangeCurrentCell(6, 1));
  RecordingSurface s;
  grid.OnGridDraw(s, grid.GetGridRect());
  // Headers: column letters and row numbers.
  EXPECT_EQ(s.CountText("A"), 1);
  EXPECT_EQ(s.CountText("F"), 1);
  EXPECT_EQ(s.CountText("G"), 0);  // right of the window
  EXPECT_EQ(s.CountText("20"), 1);
  // The spanned cell is drawn once over its whole area, the covered cell's own value not at all.
  EXPECT_EQ(s.CountText("spanned"), 1);
  EXPECT_EQ(s.CountText("hidden under the span"), 0);
  const CRect span = grid.RangeToClientRect(2, 2, 3, 3);
  bool bSpanFill = false;
  for (const auto& f : s.fills)
    bSpanFill |= f.rect == CRect(span.left, span.top, span.right - 1, span.bottom - 1);
  EXPECT_TRUE(bSpanFill);
  // The selection is inverted cell by cell; the current cell gets its frame (by default one inverted
  // pixel along its edges).
  EXPECT_TRUE(std::find(s.inverts.begin(), s.inverts.end(), grid.CalcRectFromRowCol(5, 1)) != s.inverts.end());
  EXPECT_TRUE(std::find(s.inverts.begin(), s.inverts.end(), grid.CalcRectFromRowCol(5, 2)) != s.inverts.end());
  const CRect cur = grid.CalcRectFromRowCol(6, 1);
  EXPECT_TRUE(std::find(s.inverts.begin(), s.inverts.end(), CRect(cur.left, cur.top, cur.left + 1, cur.bottom)) !=
              s.inverts.end());
  // The frozen rows end with a line across the grid.
  const int y = 2 * 18 - 1;
  bool bFrozenLine = false;
  for (const auto& f : s.fills)
    bFrozenLine |= f.rect.top == y && f.rect.bottom == y + 1 && f.rect.left == 0;
  EXPECT_TRUE(bFrozenLine);
  // Scrolled, the frozen row stays and the span keeps out of it.
  grid.SetTopRow(3, 0);
  RecordingSurface s2;
  grid.OnGridDraw(s2, grid.GetGridRect());
  EXPECT_EQ(s2.CountText("1"), 1);
  EXPECT_EQ(s2.CountText("2"), 0);
  EXPECT_EQ(s2.CountText("spanned"), 1);
}

TEST_F(GridTest, PaintingOnlyTheClipArea) {
  RecordingSurface s;
  grid.OnGridDraw(s, CRect(0, 0, 100, 18));
  EXPECT_EQ(s.texts.size(), 0u);  // the top-left header has no text
  EXPECT_FALSE(s.fills.empty());
  for (const auto& f : s.fills)
    EXPECT_TRUE(f.rect.left < 100 || f.rect.top >= 18 * 21 || f.rect.left >= 900) << f.rect.left;
}

}  // namespace

namespace {

TEST_F(GridTest, StylesOfRangesBaseStylesAndHeaders) {
  ASSERT_TRUE(grid.SetColCount(28));
  EXPECT_STREQ(grid.GetHeaderText(0, 26), "Z");
  EXPECT_STREQ(grid.GetHeaderText(0, 28), "AB");
  EXPECT_STREQ(grid.GetHeaderText(12, 0), "12");
  // A base style changed shows in every cell that does not say otherwise.
  CGXStyle red;
  red.SetInterior(0x0000FFu);
  const WORD nStandard = grid.GetParam()->GetStylesMap()->m_nStandardStyleId;
  ASSERT_TRUE(grid.ChangeBaseStyle(nStandard, red));
  CGXStyle composed;
  grid.ComposeStyleRowCol(5, 5, composed);
  EXPECT_EQ(composed.GetInterior().GetColor() & 0xFFFFFF, (DWORD)0x0000FFu);
  EXPECT_EQ(grid.GetStandardStyle().GetInterior().GetColor() & 0xFFFFFF, (DWORD)0x0000FFu);
  bool bThrown = false;
  try {
    grid.GetBaseStyle(9999);
  } catch (CNotSupportedException* e) {
    bThrown = true;
    e->Delete();
  }
  EXPECT_TRUE(bThrown);
  // Stored styles of a range, and the stored value apart from the composed one.
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "x");
  CGXStyle rowStyle;
  rowStyle.SetValue("row");
  grid.SetStyleRange(CGXCellRange().SetRows(3, 3), rowStyle);
  EXPECT_STREQ(grid.GetValueRowCol(3, 4), "row");
  EXPECT_STREQ(grid.ReadStoredCellValue(3, 4), "");
  std::vector<CGXStyle*> styles = grid.CopyStyleRange(CGXCellRange(2, 2, 3, 2));
  ASSERT_EQ(styles.size(), 2u);
  ASSERT_NE(styles[0], nullptr);
  EXPECT_STREQ(styles[0]->GetValue(), "x");
  EXPECT_EQ(styles[1], nullptr);
  for (CGXStyle* p : styles)
    delete p;
}

TEST_F(GridTest, ARangeTooLargeForUndoAsksFirst) {
  ASSERT_TRUE(grid.SetRowCount(40000));
  CObList& list = grid.GetParam()->GetUndoList();
  grid.GetParam()->ClearUndoList();
  grid.m_bHeadlessAnswerOk = FALSE;
  EXPECT_FALSE(grid.SetValueRange(CGXCellRange(1, 1, 40000, 1), "v"));
  EXPECT_NE(grid.m_sLastMessageBox.Find("too large for the undo buffer"), -1);
  EXPECT_STREQ(grid.GetValueRowCol(1, 1), "");
  grid.m_bHeadlessAnswerOk = TRUE;
  EXPECT_TRUE(grid.SetValueRange(CGXCellRange(1, 1, 40000, 1), "v"));
  EXPECT_STREQ(grid.GetValueRowCol(40000, 1), "v");
  EXPECT_TRUE(list.IsEmpty());  // nothing was saved for undo
  EXPECT_TRUE(grid.SetValueRange(CGXCellRange(1, 2, 2, 2), "w"));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_NE(dynamic_cast<CGXSetStyleRangeCmd*>(list.GetHead()), nullptr);
}

}  // namespace

namespace {

TEST_F(GridTest, CursorsByHitCode) {
  grid.HideCols(3, 3);
  struct Case {
    CPoint pt;
    UINT id, system;
  } cases[] = {
      {CPoint(199, 5), 20190, 32644},  // column border in the header row
      {CPoint(50, 35), 20191, 32645},  // row border in the header column
      {CPoint(303, 5), 20192, 32644},  // a hidden column can be shown
      {CPoint(50, 45), 20196, 0},      // a row header selects the row
      {CPoint(150, 9), 20195, 0},      // a column header selects the column
      {CPoint(150, 45), 0, 0},         // a cell: the window's cursor
  };
  for (const Case& c : cases) {
    UINT id = 1, sys = 1;
    grid.GetHitCursor(c.pt, id, sys);
    EXPECT_EQ(id, c.id) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(sys, c.system) << c.pt.x << "," << c.pt.y;
  }
  // A selected row's header shows the arrow for dragging it.
  grid.SelectRange(CGXCellRange().SetRows(2, 2));
  UINT id = 1, sys = 1;
  grid.GetHitCursor(CPoint(50, 45), id, sys);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(sys, 32512u);
}

TEST_F(GridTest, RecordNavigationAndCheck) {
  grid.MoveToRecord(4, 7);
  EXPECT_EQ(Current(), Cell(7, 1));
  grid.MoveToRecord(1, 0);
  EXPECT_EQ(Current(), Cell(6, 1));
  grid.MoveToRecord(0, 0);
  EXPECT_EQ(Current(), Cell(1, 1));
  grid.MoveToRecord(4, 500);
  EXPECT_EQ(Current(), Cell(20, 1));
  EXPECT_TRUE(grid.CheckCurrentCellValid(FALSE));
}

}  // namespace

namespace {

TEST_F(GridTest, DraggingBeyondTheWindowScrollsAndExtendsTheSelection) {
  ASSERT_TRUE(grid.SetRowCount(100));
  grid.HandleLeftButtonDown(0, CPoint(150, 50));
  grid.HandleMouseMove(0, CPoint(150, 600));
  EXPECT_TRUE(grid.IsAutoScrolling());
  EXPECT_TRUE(grid.m_bHeadlessTimer);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(grid.HandleTimer(992));
  EXPECT_EQ(grid.GetTopRow(), 6u);
  CGXRangeList& sel = grid.GetParam()->m_selection;
  ASSERT_FALSE(sel.IsEmpty());
  EXPECT_EQ(sel.GetRangeAt(sel.GetTailPosition())->bottom, grid.GetLastVisibleRow());
  // Back inside the window the scrolling stops; releasing the button ends it all.
  grid.HandleMouseMove(0, CPoint(150, 300));
  EXPECT_FALSE(grid.IsAutoScrolling());
  grid.HandleMouseMove(0, CPoint(150, 700));
  grid.HandleLeftButtonUp(0, CPoint(150, 700));
  EXPECT_FALSE(grid.IsAutoScrolling());
  EXPECT_FALSE(grid.m_bHeadlessTimer);
  EXPECT_FALSE(grid.HandleTimer(992));
}

}  // namespace

// A cell control that records the middle- and right-button gestures it is handed.
class ButtonRecordingControl : public CGXEditStandIn {
 public:
  explicit ButtonRecordingControl(CGXGridCore* pGrid) : CGXEditStandIn(pGrid) {}
  BOOL MButtonDown(UINT, CPoint) override { return Log("M down"); }
  BOOL MButtonUp(UINT, CPoint) override { return Log("M up"); }
  BOOL RButtonDown(UINT, CPoint) override { return Log("R down"); }
  BOOL RButtonUp(UINT, CPoint) override { return Log("R up"); }
  BOOL RButtonDblClk(UINT, CPoint) override { return Log("R dbl"), bTakeDoubleClick; }
  BOOL MouseMove(UINT, CPoint) override { return Log("move"); }
  // The left press is taken only when asked (a check box, an in-cell button).
  BOOL LButtonDown(UINT, CPoint) override { return bTakeLeftPress && Log("L down"); }
  BOOL LButtonUp(UINT, CPoint) override { return Log("L up"); }
  BOOL LButtonDblClk(UINT, CPoint) override { return Log("L dbl"), bTakeDoubleClick; }
  void UpdateSysColors() override { Log("colours"); }
  void UpdateSettings(UINT) override { Log("settings"); }
  void CancelMode() override { Log("cancel"); }
  BOOL Log(const char* psz) {
    log.push_back(psz);
    return TRUE;
  }
  static std::vector<std::string> log;
  static BOOL bTakeDoubleClick;
  static BOOL bTakeLeftPress;
};
std::vector<std::string> ButtonRecordingControl::log;
BOOL ButtonRecordingControl::bTakeDoubleClick = FALSE;
BOOL ButtonRecordingControl::bTakeLeftPress = FALSE;

class ButtonGrid : public CGXGridCore {
 public:
  BOOL OnRightButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point, UINT nFlags,
                            UINT nHitState) override {
    states.push_back({nRow, nCol, nHitState});
    return CGXGridCore::OnRightButtonHitCell(nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
  }
  // The left button's handler can refuse the press, as a derived grid may.
  BOOL OnLeftButtonHitCell(ROWCOL nStartRow, ROWCOL nStartCol, ROWCOL nRow, ROWCOL nCol, CPoint point, UINT nFlags,
                           UINT nHitState) override {
    leftStates.push_back({nRow, nCol, nHitState});
    if (bRefuseLeft)
      return FALSE;
    return CGXGridCore::OnLeftButtonHitCell(nStartRow, nStartCol, nRow, nCol, point, nFlags, nHitState);
  }
  BOOL OnLeftClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) override {
    clicks.push_back(std::to_string(nRow) + "," + std::to_string(nCol));
    return CGXGridCore::OnLeftClickCell(nRow, nCol, nFlags, point);
  }
  BOOL OnRightClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) override {
    clicks.push_back("right " + std::to_string(nRow) + "," + std::to_string(nCol));
    return CGXGridCore::OnRightClickCell(nRow, nCol, nFlags, point);
  }
  BOOL ChangeCurrentCell(ROWCOL nRow, ROWCOL nCol, UINT flags = 0x0A) override {
    changes.push_back(flags);
    return CGXGridCore::ChangeCurrentCell(nRow, nCol, flags);
  }
  struct Hit {
    ROWCOL nRow, nCol;
    UINT nState;
  };
  std::vector<Hit> states, leftStates;
  std::vector<std::string> clicks;
  std::vector<UINT> changes;  // the flags of each move of the current cell
  BOOL bRefuseLeft = FALSE;
};

class OtherButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXSetCreateControlProc([](UINT, CGXGridCore* pGrid) -> CGXControl* { return new ButtonRecordingControl(pGrid); });
    ButtonRecordingControl::log.clear();
    ButtonRecordingControl::bTakeDoubleClick = FALSE;
    ButtonRecordingControl::bTakeLeftPress = FALSE;
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(20));
    ASSERT_TRUE(grid.SetColCount(8));
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
  }
  void TearDown() override { GXInstallControlStandIns(); }
  std::pair<ROWCOL, ROWCOL> Current() {
    ROWCOL r = 0, c = 0;
    grid.GetActiveCell(r, c);
    return {r, c};
  }
  ButtonGrid grid;
  std::vector<std::string>& log = ButtonRecordingControl::log;
};

// Rows are 18 pixels and columns 100 wide below and right of the headers: (150, 50) is cell (2, 1).
TEST_F(OtherButtonTest, ARightPressMakesTheCellCurrentAndTheControlSeesTheGesture) {
  EXPECT_TRUE(grid.HandleRightButtonDown(GX_MK_RBUTTON, CPoint(150, 50)));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(2), ROWCOL(1)));
  EXPECT_TRUE(grid.WndHasCapture());
  // Moving off the start cell, back onto it, then beyond the last row and over the header row.
  grid.HandleMouseMove(GX_MK_RBUTTON, CPoint(250, 50));
  grid.HandleMouseMove(GX_MK_RBUTTON, CPoint(150, 50));
  grid.HandleMouseMove(GX_MK_RBUTTON, CPoint(250, 470));
  grid.HandleMouseMove(GX_MK_RBUTTON, CPoint(250, 5));
  EXPECT_TRUE(grid.HandleRightButtonUp(0, CPoint(150, 50)));
  EXPECT_FALSE(grid.WndHasCapture());
  EXPECT_TRUE(grid.IsMouseDragged());
  struct Expected {
    ROWCOL nRow, nCol;
    UINT nState;
  } const expected[] = {
      {2, 1, 0x01 | 0x44},         // down on a cell that was not current
      {2, 2, 0x01 | 0x08 | 0x20},  // just left the start cell
      {2, 1, 0x01 | 0x08 | 0x40},  // back on it
      {20, 2, 0x01 | 0x08 | 0x20}, // the last move was the start cell; below the grid: the last row
      {1, 2, 0x01 | 0x08},         // over the header row: the first row below it
      {2, 1, 0x01 | 0x10 | 0x40},  // released on the start cell
  };
  ASSERT_EQ(grid.states.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.states[i].nRow, expected[i].nRow);
    EXPECT_EQ(grid.states[i].nCol, expected[i].nCol);
    EXPECT_EQ(grid.states[i].nState, expected[i].nState);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"R down", "move", "move", "move", "move", "R up"}));
  // A second press on the now current cell is marked so and does not make it current again.
  grid.states.clear();
  grid.HandleRightButtonDown(GX_MK_RBUTTON | GX_MK_CONTROL, CPoint(150, 50));
  ASSERT_EQ(grid.states.size(), 1u);
  EXPECT_EQ(grid.states[0].nState, 0x01u | 0x0100 | 0x0080 | 0x44);
  grid.HandleRightButtonUp(0, CPoint(150, 50));
  EXPECT_FALSE(grid.IsMouseDragged());
}

TEST_F(OtherButtonTest, AnotherButtonPressedWhileOneIsHeldCancelsTheGesture) {
  // The right button while the left drags: the drag ends and the capture is released.
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CPoint(150, 50)));
  ASSERT_TRUE(grid.WndHasCapture());
  EXPECT_FALSE(grid.HandleRightButtonDown(GX_MK_LBUTTON | GX_MK_RBUTTON, CPoint(250, 50)));
  EXPECT_FALSE(grid.WndHasCapture());
  EXPECT_TRUE(grid.states.empty());
  // The left button while the middle is held: the same.
  ASSERT_TRUE(grid.HandleMiddleButtonDown(GX_MK_MBUTTON, CPoint(250, 50)));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(2), ROWCOL(2)));
  ASSERT_TRUE(grid.WndHasCapture());
  EXPECT_FALSE(grid.HandleLeftButtonDown(GX_MK_LBUTTON | GX_MK_MBUTTON, CPoint(150, 50)));
  EXPECT_FALSE(grid.WndHasCapture());
  // The middle button's release after the cancel finds no gesture.
  EXPECT_FALSE(grid.HandleMiddleButtonUp(0, CPoint(250, 50)));
  // Each cancelled gesture also tells the current control to cancel its mode.
  EXPECT_EQ(log, (std::vector<std::string>{"cancel", "M down", "cancel"}));
  // Presses outside the cells are left to the window.
  EXPECT_FALSE(grid.HandleRightButtonDown(GX_MK_RBUTTON, CPoint(199, 5)));
  EXPECT_FALSE(grid.WndHasCapture());
  // A left press while the grid still holds the mouse (the last press's release never came) ends
  // that gesture instead of starting another.
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CPoint(150, 50)));
  log.clear();
  EXPECT_FALSE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CPoint(350, 68)));
  EXPECT_FALSE(grid.WndHasCapture());
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(2), ROWCOL(1)));
  EXPECT_EQ(log, std::vector<std::string>{"cancel"});
}

TEST_F(OtherButtonTest, ADoubleClickNobodyTakesIsASecondPress) {
  EXPECT_TRUE(grid.HandleRightButtonDoubleClick(GX_MK_RBUTTON, CPoint(350, 68)));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(3)));
  EXPECT_EQ(log, (std::vector<std::string>{"R dbl", "R down"}));
  EXPECT_TRUE(grid.WndHasCapture());
  grid.HandleRightButtonUp(0, CPoint(350, 68));
  log.clear();
  ButtonRecordingControl::bTakeDoubleClick = TRUE;
  EXPECT_TRUE(grid.HandleRightButtonDoubleClick(GX_MK_RBUTTON, CPoint(350, 68)));
  EXPECT_EQ(log, (std::vector<std::string>{"R dbl"}));
  EXPECT_FALSE(grid.WndHasCapture());
}

TEST_F(OtherButtonTest, EveryStepOfALeftGestureGoesThroughTheCellHandler) {
  EXPECT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CPoint(150, 50)));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(2), ROWCOL(1)));
  EXPECT_TRUE(grid.WndHasCapture());
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(250, 50));
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(150, 50));
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(250, 470));
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(250, 5));
  EXPECT_TRUE(grid.HandleLeftButtonUp(0, CPoint(150, 50)));
  EXPECT_FALSE(grid.WndHasCapture());
  EXPECT_TRUE(grid.IsMouseDragged());
  struct Expected {
    ROWCOL nRow, nCol;
    UINT nState;
  } const expected[] = {
      {2, 1, 0x01 | 0x44},         // down on a cell that was not current
      {2, 2, 0x01 | 0x08 | 0x20},  // just left the start cell
      {2, 1, 0x01 | 0x08 | 0x40},  // back on it
      {20, 2, 0x01 | 0x08 | 0x20}, // below the grid: the last row
      {1, 2, 0x01 | 0x08},         // over the header row: the first row below it, never the header
      {2, 1, 0x01 | 0x10 | 0x40},  // released on the start cell
  };
  ASSERT_EQ(grid.leftStates.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.leftStates[i].nRow, expected[i].nRow);
    EXPECT_EQ(grid.leftStates[i].nCol, expected[i].nCol);
    EXPECT_EQ(grid.leftStates[i].nState, expected[i].nState);
  }
  // The start cell is current with its control bound: the control follows every move of the held
  // button and has the release, and the click hook hears nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"move", "move", "move", "move", "L up"}));
  EXPECT_TRUE(grid.clicks.empty());
  EXPECT_TRUE(grid.states.empty());
  // A second press, with Ctrl, on the now current cell is marked so.
  grid.leftStates.clear();
  grid.HandleLeftButtonDown(GX_MK_LBUTTON | GX_MK_CONTROL, CPoint(150, 50));
  ASSERT_FALSE(grid.leftStates.empty());
  EXPECT_EQ(grid.leftStates[0].nState, 0x01u | 0x0100 | 0x0080 | 0x44);
  grid.HandleLeftButtonUp(0, CPoint(150, 50));
}

TEST_F(OtherButtonTest, ALeftPressIsRefusedByTheHandlerOrTakenByTheControl) {
  const struct {
    const char* name;
    BOOL bRefuse, bControlTakes;
    std::pair<ROWCOL, ROWCOL> current;
    BOOL bCapture;
    std::vector<std::string> log, clicks;
  } cases[] = {
      // A refused press changes nothing and holds no mouse; its release is no click.
      {"refused", TRUE, FALSE, {0, 0}, FALSE, {}, {}},
      // The control that takes the press follows the pointer and gets the release, not the hook.
      {"taken by the control", FALSE, TRUE, {3, 3}, TRUE, {"L down", "move", "L up"}, {}},
      // A press the control did not take: the bound control still follows the moves, and the
      // release on the cell goes to it.
      {"a plain click", FALSE, FALSE, {3, 3}, TRUE, {"move", "L up"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.bRefuseLeft = c.bRefuse;
    ButtonRecordingControl::bTakeLeftPress = c.bControlTakes;
    grid.SetActiveCellState(FALSE, 0, 0);
    log.clear();
    grid.clicks.clear();
    EXPECT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CPoint(350, 68)));
    EXPECT_EQ(Current(), c.current);
    EXPECT_EQ(grid.WndHasCapture(), c.bCapture);
    grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(360, 70));
    grid.HandleLeftButtonUp(0, CPoint(360, 70));
    EXPECT_FALSE(grid.WndHasCapture());
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(grid.clicks, c.clicks);
  }
}

TEST_F(OtherButtonTest, ALeftDoubleClickNoControlTakesIsASecondPress) {
  // The double-clicked cell is made current first, so that its control is asked; refused there, the
  // second press lands on the current cell with its control bound.
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, CPoint(350, 68)));
  EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(3)));
  EXPECT_TRUE(grid.WndHasCapture());
  ASSERT_EQ(grid.leftStates.size(), 1u);
  EXPECT_EQ(grid.leftStates[0].nState, 0x01u | 0x0100 | 0x44);
  grid.HandleLeftButtonUp(0, CPoint(350, 68));
  EXPECT_TRUE(grid.clicks.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"L dbl", "L up"}));
  log.clear();
  // On the current cell a control that takes the double click has it alone.
  grid.leftStates.clear();
  ButtonRecordingControl::bTakeDoubleClick = TRUE;
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, CPoint(350, 68)));
  EXPECT_EQ(log, std::vector<std::string>{"L dbl"});
  EXPECT_TRUE(grid.leftStates.empty());
  EXPECT_FALSE(grid.WndHasCapture());
}

TEST_F(OtherButtonTest, ALeftPressMovesTheCurrentCellUnlessItIsTheBoundControlsCell) {
  const struct {
    const char* name;
    BOOL bFollows;       // the selection follows the current cell
    BOOL bOnCurrent;     // the press lands on the cell that is current already
    UINT nKeys;
    std::vector<UINT> changes;  // the flags of the moves of the current cell the press made
    std::vector<CGXCellRange> selection;
  } cases[] = {
      {"another cell", FALSE, FALSE, 0, {0x04}, {}},
      {"another cell with Ctrl", FALSE, FALSE, GX_MK_CONTROL, {0x84}, {}},
      {"the current cell goes to its control as it is", FALSE, TRUE, 0, {}, {}},
      {"the selection follows to another cell", TRUE, FALSE, 0, {0x04}, {CGXCellRange(3, 3, 3, 3)}},
      {"the selection follows to the current cell", TRUE, TRUE, 0, {0x04}, {CGXCellRange(3, 3, 3, 3)}},
      {"Ctrl keeps the selection there was", TRUE, FALSE, GX_MK_CONTROL, {0x84}, {CGXCellRange(5, 5, 5, 5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_bSelectionFollowsCurrentCell = c.bFollows;
    grid.GetParam()->m_selection.DeleteAll();
    ASSERT_TRUE(grid.ChangeCurrentCell(c.bOnCurrent ? 3 : 5, c.bOnCurrent ? 3 : 5));
    grid.changes.clear();
    EXPECT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON | c.nKeys, CPoint(350, 68)));  // cell (3, 3)
    EXPECT_EQ(grid.changes, c.changes);
    EXPECT_EQ(Current(), std::make_pair(ROWCOL(3), ROWCOL(3)));
    grid.HandleLeftButtonUp(c.nKeys, CPoint(350, 68));
    std::vector<CGXCellRange> selection;
    const CGXRangeList& list = grid.GetParam()->m_selection;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; list.GetNext(pos))
      selection.push_back(*list.GetRangeAt(pos));
    EXPECT_EQ(selection, c.selection);
  }
}

TEST_F(OtherButtonTest, ARightOrMiddleButtonOnAHeaderLeavesTheCurrentCell) {
  using Handler = BOOL (CGXGridCore::*)(UINT, CPoint);
  const struct {
    const char* name;
    UINT nButton;
    Handler down, up;
    CPoint point;
    std::vector<std::string> clicks;
  } cases[] = {
      {"right on a column header", GX_MK_RBUTTON, &CGXGridCore::HandleRightButtonDown,
       &CGXGridCore::HandleRightButtonUp, CPoint(250, 9), {"right 0,2"}},
      {"right on a row header", GX_MK_RBUTTON, &CGXGridCore::HandleRightButtonDown,
       &CGXGridCore::HandleRightButtonUp, CPoint(50, 45), {"right 2,0"}},
      {"right double click on a column header", GX_MK_RBUTTON, &CGXGridCore::HandleRightButtonDoubleClick,
       &CGXGridCore::HandleRightButtonUp, CPoint(250, 9), {"right 0,2"}},
      {"middle on a column header", GX_MK_MBUTTON, &CGXGridCore::HandleMiddleButtonDown,
       &CGXGridCore::HandleMiddleButtonUp, CPoint(250, 9), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(grid.ChangeCurrentCell(5, 5));
    grid.clicks.clear();
    EXPECT_TRUE((grid.*c.down)(c.nButton, c.point));
    EXPECT_TRUE(grid.WndHasCapture());
    EXPECT_TRUE((grid.*c.up)(0, c.point));
    EXPECT_EQ(Current(), std::make_pair(ROWCOL(5), ROWCOL(5)));
    EXPECT_EQ(grid.clicks, c.clicks);
  }
}

TEST_F(OtherButtonTest, AReleaseWithoutTheCaptureEndsNoGesture) {
  using Handler = BOOL (CGXGridCore::*)(UINT, CPoint);
  const struct {
    const char* name;
    UINT nButton;
    Handler down, up;
  } cases[] = {
      {"left", GX_MK_LBUTTON, &CGXGridCore::HandleLeftButtonDown, &CGXGridCore::HandleLeftButtonUp},
      {"middle", GX_MK_MBUTTON, &CGXGridCore::HandleMiddleButtonDown, &CGXGridCore::HandleMiddleButtonUp},
      {"right", GX_MK_RBUTTON, &CGXGridCore::HandleRightButtonDown, &CGXGridCore::HandleRightButtonUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE((grid.*c.down)(c.nButton, CPoint(350, 68)));
    ASSERT_TRUE(grid.WndHasCapture());
    log.clear();
    grid.leftStates.clear();
    grid.states.clear();
    grid.WndSetCapture(FALSE);  // taken by another window while the button was held
    // Moves no longer reach the gesture, and its release is no click for the control or the hook.
    grid.HandleMouseMove(c.nButton, CPoint(450, 100));
    EXPECT_FALSE((grid.*c.up)(0, CPoint(350, 68)));
    EXPECT_TRUE(grid.leftStates.empty());
    EXPECT_TRUE(grid.states.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(grid.clicks.empty());
    EXPECT_TRUE(grid.GetParam()->m_selection.IsEmpty());
    // Nothing is held afterwards: a release is left to the window, and the next press is taken.
    EXPECT_FALSE((grid.*c.up)(0, CPoint(350, 68)));
    grid.HandleMouseMove(c.nButton, CPoint(450, 100));
    EXPECT_TRUE(grid.leftStates.empty());
  }
}

TEST_F(GridTest, ComposedStylesAreKeptUntilTheNextReleaseAndObjectsAreReused) {
  grid.SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetValue("a"));
  const CGXStyle& kept = grid.LookupStyleRowCol(3, 2);
  EXPECT_STREQ(kept.GetValue(), "a");
  EXPECT_EQ(&grid.LookupStyleRowCol(3, 2), &kept);  // composed once
  EXPECT_EQ(grid.GetCachedStyleCount(), 1u);
  // Storing a style releases what was composed before, so no lookup shows the old one.
  grid.SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetValue("b"));
  EXPECT_STREQ(grid.LookupStyleRowCol(3, 2).GetValue(), "b");
  // The current cell's style is kept apart from the cache: composed once, then its own copy serves.
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 2));
  EXPECT_STREQ(grid.LookupStyleRowCol(3, 2).GetValue(), "b");
  ASSERT_NE(grid.GetCurrentCellStyle(), nullptr);
  EXPECT_EQ(&grid.LookupStyleRowCol(3, 2), grid.GetCurrentCellStyle());
  // A store into the current cell is seen at once; leaving the cell empties the copy.
  grid.SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetValue("c"));
  EXPECT_STREQ(grid.LookupStyleRowCol(3, 2).GetValue(), "c");
  ASSERT_TRUE(grid.ChangeCurrentCell(4, 2));
  EXPECT_TRUE(grid.GetCurrentCellStyle()->IsEmpty());
  EXPECT_STREQ(grid.LookupStyleRowCol(3, 2).GetValue(), "c");
  // Held apart, a release of the cache keeps it; the switch off, each lookup composes again.
  grid.LookupStyleRowCol(4, 2);
  grid.m_bKeepCurrentCellStyle = TRUE;
  grid.FreeObjectCache();
  EXPECT_EQ(&grid.LookupStyleRowCol(4, 2), grid.GetCurrentCellStyle());
  grid.m_bKeepCurrentCellStyle = FALSE;
  grid.m_bCacheCurrentCellStyle = FALSE;
  EXPECT_NE(&grid.LookupStyleRowCol(4, 2), &grid.LookupStyleRowCol(4, 2));
  grid.m_bCacheCurrentCellStyle = TRUE;
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 2));
  // A read-only grid marks what it composes.
  grid.SetReadOnly(TRUE);
  grid.FreeObjectCache();
  EXPECT_TRUE(grid.LookupStyleRowCol(4, 4).GetReadOnly());
  grid.SetReadOnly(FALSE);
  // Kept rows and columns survive a release; the rest goes back to the pool.
  grid.FreeObjectCache();
  for (ROWCOL r = 1; r <= 4; ++r)
    grid.LookupStyleRowCol(r, 1);
  grid.LookupStyleRowCol(5, 5);
  grid.SetKeepRanges(2, 5, 0, 0);
  const size_t nPooled = grid.GetRecycledStyleCount();
  grid.FreeObjectCache();
  EXPECT_EQ(grid.GetCachedStyleCount(), 2u);  // (2, 1) by its row, (5, 5) by its column
  EXPECT_EQ(grid.GetRecycledStyleCount(), nPooled + 3);
  grid.SetKeepRanges(0, 0, 0, 0);
  grid.FreeObjectCache();
  EXPECT_EQ(grid.GetCachedStyleCount(), 0u);
}

TEST_F(GridTest, TheStylePoolHoldsAtMost501Objects) {
  std::vector<CGXStyle*> styles;
  for (int i = 0; i < 600; ++i)
    styles.push_back(grid.CreateStyle());
  for (CGXStyle* p : styles) {
    p->SetValue("x");
    grid.RecycleStyle(p);  // past 501 the object is deleted (the sanitizer sees no leak)
  }
  EXPECT_EQ(grid.GetRecycledStyleCount(), 501u);
  // A style from the pool comes back empty.
  CGXStyle* p = grid.CreateStyle();
  EXPECT_TRUE(p->IsEmpty());
  EXPECT_EQ(grid.GetRecycledStyleCount(), 500u);
  grid.RecycleStyle(p);
}

TEST_F(OtherButtonTest, CancellingTheModeReachesTheCurrentControl) {
  EXPECT_TRUE(grid.HandleCancelMode());  // without a current cell there is no control to tell
  EXPECT_TRUE(ButtonRecordingControl::log.empty());
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 2));
  ButtonRecordingControl::log.clear();
  grid.HandleRightButtonDown(GX_MK_RBUTTON, CPoint(350, 68));
  ButtonRecordingControl::log.clear();
  EXPECT_TRUE(grid.HandleCancelMode());
  EXPECT_EQ(ButtonRecordingControl::log, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(grid.WndHasCapture());
}

TEST_F(OtherButtonTest, ColourAndSettingChangesReachEveryControl) {
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 2));  // the cell's control is made on first need
  const size_t nControls = grid.GetRegisteredControlCount();
  ASSERT_GT(nControls, 0u);
  const int nInvalidations = grid.m_nInvalidations;
  grid.HandleSysColorChange();
  EXPECT_EQ(log, std::vector<std::string>(nControls, "colours"));
  log.clear();
  grid.HandleSettingChange("intl");
  EXPECT_EQ(log, std::vector<std::string>(nControls, "settings"));
  EXPECT_GT(grid.m_nInvalidations, nInvalidations);
}

// A grid without a current cell that records the characters and double-byte strings it is handed.
class CharGrid : public CGXGridCore {
 public:
  BOOL HandleChar(UINT nChar, UINT, UINT) override {
    log.push_back(std::string(1, (char)nChar));
    return TRUE;
  }
  BOOL OnGridString(const CString& s) override {
    log.push_back("[" + std::string((LPCTSTR)s, (size_t)s.GetLength()) + "]");
    return TRUE;
  }
  std::vector<std::string> log;
};

TEST(GridKeys, ADoubleByteCharacterWaitsForItsTrailByteAndGoesToTheStringHook) {
  GXInstallControlStandIns();
  GXSetIsLeadByteProc([](BYTE c) -> BOOL { return c >= 0x81 && c <= 0x9F; });
  CharGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(3));
  ASSERT_TRUE(grid.SetColCount(3));
  for (UINT c : {(UINT)'a', 0x82u, 0xA0u, (UINT)'b', 0x9Fu, 0x41u})
    EXPECT_TRUE(grid.DispatchGridKeys(GX_WM_CHAR, c, 1, 0));
  GXSetIsLeadByteProc(nullptr);
  EXPECT_EQ(grid.log, (std::vector<std::string>{"a", "[\x82\xA0]", "b", "[\x9F" "A]"}));
}
