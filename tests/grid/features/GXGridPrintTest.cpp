// Printing a grid: the pages a grid is cut into (bands by the page height, strips by its width,
// explicit breaks, the visible part only, the page-count limit), what one page draws (its rows and
// columns with the headers, centred and framed, the print switches for lines, headers and black
// and white; covered and floating cells across page breaks, the floats in the printout's own
// stores), the engine given back its own origin, and the page header and footer with their tokens.
#include "FeatureTestSupport.h"
#include "GXFloatCellsImp.h"
#include "GXGridPrintImp.h"
#include "GXSpanCellPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every character 7 wide, 14 high; records texts and fills.
class PageSurface : public CGXGridSurface {
 public:
  struct Text {
    int x, y;
    std::string text;
    DWORD rgb;
  };
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 7;
    return tm;
  }
  void FillRect(const CRect& rect, DWORD rgb) override { fills.push_back({rect, rgb}); }
  void InvertRect(const CRect& rect) override { inverts.push_back(rect); }
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect&) override {
    texts.push_back({x, y, std::string(psz, (size_t)n), rgb});
  }
  void SelectFont(const CGXFont&, int) override {}
  BOOL Drew(const std::string& s) const {
    return std::any_of(texts.begin(), texts.end(), [&](const Text& t) { return t.text == s; });
  }
  const Text* Find(const std::string& s) const {
    for (const Text& t : texts)
      if (t.text == s)
        return &t;
    return nullptr;
  }
  struct Fill {
    CRect rect;
    DWORD rgb;
  };
  // The fills one unit wide (vertical lines) or high (horizontal ones).
  size_t Lines() const {
    return (size_t)std::count_if(fills.begin(), fills.end(),
                                 [](const Fill& f) { return f.rect.Width() == 1 || f.rect.Height() == 1; });
  }
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<CRect> inverts;
};

std::string CellText(ROWCOL r, ROWCOL c) { return "v" + std::to_string(r) + "." + std::to_string(c); }

// 25 rows 20 high and 4 columns 50 wide; the page holds the headers and 10 rows by 4 columns, so
// the grid prints on three pages.
class GridPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(25);
    grid.SetColCount(4);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(50);
    for (ROWCOL r = 1; r <= 25; ++r)
      for (ROWCOL c = 1; c <= 4; ++c)
        grid.SetStyleRange(CGXCellRange(r, c, r, c), CGXStyle().SetValue(CellText(r, c).c_str()));
    props().m_bCenterHorizontal = FALSE;
    props().m_bCenterVertical = FALSE;
    props().m_bPrintFrame = FALSE;
    h0 = grid.GetRowHeight(0);
    w0 = grid.GetColWidth(0);
    page = CRect(100, 50, 100 + w0 + 4 * 50, 50 + h0 + 10 * 20);
  }
  CGXProperties& props() { return *grid.GetParam()->GetProperties(); }
  CGXGridCore grid;
  CGXGridPrintImp print;
  GXPrintPages pages;
  int h0 = 0, w0 = 0;
  CRect page;
};

TEST_F(GridPrintTest, BandsAndStripsFollowThePageAndTheBreaks) {
  const struct {
    const char* pszName;
    int nExtraWidth;    // added to the page width
    int nExtraHeight;   // added to the page height
    std::vector<DWORD> colBreaks, rowBreaks;
    std::vector<ROWCOL> rowStarts, colStarts;
  } kCases[] = {
      {"three bands", 0, 0, {}, {}, {1, 11, 21, 26}, {1, 5}},
      {"a row short", 0, -1, {}, {}, {1, 10, 19, 26}, {1, 5}},
      {"two strips", -50, 0, {}, {}, {1, 11, 21, 26}, {1, 4, 5}},
      {"all on one page", 1000, 1000, {}, {}, {1, 26}, {1, 5}},
      {"row break before the cut", 0, 0, {}, {5}, {1, 5, 15, 25, 26}, {1, 5}},
      {"breaks alone cut what fits", 1000, 1000, {3}, {8, 20}, {1, 8, 20, 26}, {1, 3, 5}},
      {"a column wider than the page", -190, 0, {}, {}, {1, 11, 21, 26}, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    props().m_array1.RemoveAll();
    props().m_array2.RemoveAll();
    for (DWORD n : c.colBreaks)
      props().m_array1.Add(n);
    for (DWORD n : c.rowBreaks)
      props().m_array2.Add(n);
    CRect rect = page;
    rect.right += c.nExtraWidth;
    rect.bottom += c.nExtraHeight;
    ASSERT_TRUE(print.PaginateGrid(&grid, rect, FALSE, pages));
    EXPECT_EQ(c.rowStarts, pages.rowStarts);
    EXPECT_EQ(c.colStarts, pages.colStarts);
    EXPECT_EQ((c.rowStarts.size() - 1) * (c.colStarts.size() - 1), pages.nPages);
  }
}

TEST_F(GridPrintTest, APageDrawsItsBandWithTheHeadersAndGivesTheEngineItsOriginBack) {
  grid.SetTopRow(5);
  ASSERT_TRUE(print.PaginateGrid(&grid, page, FALSE, pages));
  ASSERT_EQ(3u, pages.nPages);
  EXPECT_EQ(1u, pages.nScreenPage);  // row 5 lies in the first band
  PageSurface surface;
  EXPECT_TRUE(print.PrintGridPage(&grid, surface, page, 2, pages));
  EXPECT_TRUE(surface.Drew(CellText(11, 1)));
  EXPECT_TRUE(surface.Drew(CellText(20, 4)));
  EXPECT_FALSE(surface.Drew(CellText(10, 1)));
  EXPECT_FALSE(surface.Drew(CellText(21, 1)));
  // Row 11 is the first below the header row, at the page's left edge after the header column.
  const PageSurface::Text* pFirst = surface.Find(CellText(11, 1));
  ASSERT_NE(nullptr, pFirst);
  EXPECT_GE(pFirst->y, page.top + h0);
  EXPECT_LT(pFirst->y, page.top + h0 + 20);
  EXPECT_GE(pFirst->x, page.left + w0);
  EXPECT_LT(pFirst->x, page.left + w0 + 50);
  EXPECT_EQ(5u, grid.GetTopRow());
  EXPECT_FALSE(grid.IsPrinting());
  EXPECT_FALSE(grid.IsGridRectSet());
  PageSurface last;
  EXPECT_FALSE(print.PrintGridPage(&grid, last, page, 3, pages));  // the grid's end: no more pages
  EXPECT_TRUE(last.Drew(CellText(25, 4)));
  PageSurface none;
  EXPECT_FALSE(print.PrintGridPage(&grid, none, page, 4, pages));
  EXPECT_TRUE(none.texts.empty());
}

// Frozen rows print again at the top of every page, beside the column headers; a printout without
// its column headers prints them once, in their place, like any other row.
TEST_F(GridPrintTest, FrozenRowsRepeatOnlyWithTheHeaders) {
  ASSERT_TRUE(grid.SetFrozenRows(2, 0, 0, gxDo));
  for (BOOL bHeaders : {TRUE, FALSE}) {
    SCOPED_TRACE(bHeaders ? "with headers" : "without headers");
    props().m_bPrintColHeaders = bHeaders;
    CRect rect = page;
    rect.bottom -= bHeaders ? 0 : h0;  // the same room for the rows below the headers
    ASSERT_TRUE(print.PaginateGrid(&grid, rect, FALSE, pages));
    ASSERT_LE(2u, pages.nPages);
    PageSurface second;
    print.PrintGridPage(&grid, second, rect, 2, pages);
    EXPECT_EQ(bHeaders, second.Drew(CellText(1, 1)));
    EXPECT_EQ(bHeaders, second.Drew(CellText(2, 1)));
    EXPECT_EQ(bHeaders ? 3u : 1u, pages.rowStarts.front());
  }
  EXPECT_EQ(2u, grid.GetFrozenRows());
}

TEST_F(GridPrintTest, CentredAndFramed) {
  props().m_bCenterHorizontal = TRUE;
  props().m_bCenterVertical = TRUE;
  props().m_bPrintFrame = TRUE;
  CRect wide = page;
  wide.right += 100;
  wide.bottom += 19;  // not room for an eleventh row: the last band holds 5 rows
  ASSERT_TRUE(print.PaginateGrid(&grid, wide, FALSE, pages));
  ASSERT_EQ(3u, pages.nPages);
  PageSurface surface;
  print.PrintGridPage(&grid, surface, wide, 3, pages);
  const int nHeight = h0 + 5 * 20, nWidth = w0 + 4 * 50;
  const int left = wide.left + 50, top = wide.top + (wide.Height() - nHeight) / 2;
  const PageSurface::Text* pFirst = surface.Find(CellText(21, 1));
  ASSERT_NE(nullptr, pFirst);
  EXPECT_GE(pFirst->x, left + w0);
  EXPECT_GE(pFirst->y, top + h0);
  EXPECT_LT(pFirst->y, top + h0 + 20);
  // The four frame lines come first, two units thick, around the centred area.
  ASSERT_GE(surface.fills.size(), 4u);
  EXPECT_EQ(CRect(left - 1, top - 3, left + nWidth + 2, top - 1), surface.fills[0].rect);
  EXPECT_EQ(CRect(left - 1, top + nHeight, left + nWidth + 2, top + nHeight + 2), surface.fills[1].rect);
  EXPECT_EQ(CRect(left - 3, top - 1, left - 1, top + nHeight + 2), surface.fills[2].rect);
  EXPECT_EQ(CRect(left + nWidth, top - 1, left + nWidth + 2, top + nHeight + 2), surface.fills[3].rect);
}

TEST_F(GridPrintTest, ThePrintSwitchesDecideLinesHeadersAndColours) {
  grid.SetStyleRange(CGXCellRange(1, 1, 1, 1), CGXStyle().SetTextColor(0x0000FF).SetInterior(0xFF0000));
  ASSERT_TRUE(grid.SetFrozenRows(1));  // and the line below the frozen row in its own colour
  // The user's selection is the screen's: a printout does not show it.
  grid.GetParam()->m_selection.AddTail(new CGXCellRange(2, 1, 3, 2));
  grid.ChangeCurrentCell(4, 2);
  const struct {
    const char* pszName;
    BOOL bLines, bHeaders, bBlackWhite;
  } kCases[] = {
      {"all on", TRUE, TRUE, TRUE},
      {"in colour", TRUE, TRUE, FALSE},
      {"no lines, no headers", FALSE, FALSE, TRUE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    props().m_bPrintVertLines = props().m_bPrintHorzLines = c.bLines;
    props().m_bPrintRowHeaders = props().m_bPrintColHeaders = c.bHeaders;
    props().m_bBlackWhite = c.bBlackWhite;
    ASSERT_TRUE(print.PaginateGrid(&grid, page, FALSE, pages));
    PageSurface surface;
    print.PrintGridPage(&grid, surface, page, 1, pages);
    print.EndGridPrinting(&grid, pages);
    EXPECT_EQ(c.bHeaders, surface.Drew("A"));
    EXPECT_EQ(c.bHeaders, surface.Drew("1"));
    // Without grid lines and headers the line below the frozen row is the only one.
    EXPECT_EQ(c.bLines || c.bHeaders, surface.Lines() > 1);
    // Without the headers the first cell sits at the page's corner.
    const PageSurface::Text* pFirst = surface.Find(CellText(1, 1));
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(c.bHeaders, pFirst->x >= page.left + w0);
    EXPECT_EQ(c.bHeaders, pFirst->y >= page.top + h0);
    EXPECT_EQ(c.bBlackWhite ? 0u : 0x0000FFu, pFirst->rgb);
    const BOOL bBlue = std::any_of(surface.fills.begin(), surface.fills.end(),
                                   [](const PageSurface::Fill& f) { return f.rgb == 0xFF0000; });
    EXPECT_EQ(!c.bBlackWhite, bBlue);
    if (c.bBlackWhite) {
      for (const PageSurface::Fill& f : surface.fills)
        EXPECT_TRUE(f.rgb == 0 || f.rgb == 0xFFFFFF) << std::hex << f.rgb;
    }
    EXPECT_TRUE(surface.inverts.empty());
  }
  // On the screen the headers are back.
  EXPECT_EQ(h0, grid.GetRowHeight(0));
  EXPECT_EQ(w0, grid.GetColWidth(0));
}

TEST_F(GridPrintTest, SpannedCellsPrintOnEveryPageTheyReach) {
  // Two strips (columns 1-3 and 4) by three bands (rows 1-10, 11-20, 21-25).
  CRect narrow = page;
  narrow.right -= 50;
  // Covered cells across the first band break.
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(9, 1, 12, 2));
  // A text of row 5 that floats from column 1 over the empty columns 2 to 4, across the strip break.
  CGXGridParam* pParam = grid.GetParam();
  grid.GetFloatCellsImp()->SetFloatCellsMode(&grid, GX_FLOAT_DELAYED, FALSE);
  grid.SetStyleRange(CGXCellRange().SetTable(), CGXStyle().SetFloatCell(TRUE).SetFloodCell(TRUE));
  grid.SetValueRange(CGXCellRange(5, 2, 5, 4), "");
  const std::string sLong(19, 'x');  // more than three columns' width
  grid.SetValueRange(CGXCellRange(5, 1, 5, 1), sLong.c_str());
  auto floated = [&](ROWCOL c) {
    CGXCellRange r;
    return grid.GetFloatCellsImp()->GetFloatedCells(&grid, 5, c, r) != nullptr ? r : CGXCellRange();
  };
  ASSERT_FALSE(floated(2).IsValid());  // the screen has not worked its floats out yet

  ASSERT_TRUE(print.PaginateGrid(&grid, narrow, FALSE, pages));
  ASSERT_EQ(std::vector<ROWCOL>({1, 4, 5}), pages.colStarts);
  ASSERT_EQ(6u, pages.nPages);
  ASSERT_NE(nullptr, pParam->m_pSpan[CGXGridParam::spanFloatPrint]);
  ASSERT_NE(nullptr, pParam->m_pSpan[CGXGridParam::spanFloatPrintDelayed]);
  const struct {
    DWORD nPage;
    std::vector<std::string> drawn, notDrawn;
    BOOL bFloat;  // row 5 shows the floating text
  } kPages[] = {
      {1, {CellText(9, 1), sLong}, {CellText(11, 1)}, TRUE},                          // band 0, strip 0
      {2, {CellText(4, 4)}, {CellText(5, 4)}, TRUE},                                  // band 0, strip 1
      {3, {CellText(9, 1), CellText(13, 1)}, {CellText(11, 1), CellText(12, 2)}, FALSE},  // band 1, strip 0
  };
  for (const auto& p : kPages) {
    SCOPED_TRACE(p.nPage);
    PageSurface surface;
    print.PrintGridPage(&grid, surface, narrow, p.nPage, pages);
    for (const std::string& s : p.drawn)
      EXPECT_TRUE(surface.Drew(s)) << s;
    for (const std::string& s : p.notDrawn)
      EXPECT_FALSE(surface.Drew(s)) << s;
    // The text that floats into the second strip is drawn there too, by its source cell.
    const BOOL bFloat = std::any_of(surface.texts.begin(), surface.texts.end(), [](const PageSurface::Text& t) {
      return !t.text.empty() && t.text.find_first_not_of('x') == std::string::npos;
    });
    EXPECT_EQ(p.bFloat, bFloat);
  }
  // The printout's floats went to its own store; the screen's stays as it was.
  CGXCellRange r;
  ASSERT_NE(nullptr, GXSpanCellPoolIn(pParam->m_pSpan[CGXGridParam::spanFloatPrint]));
  EXPECT_TRUE(GXSpanCellPoolIn(pParam->m_pSpan[CGXGridParam::spanFloatPrint])->GetSpan(5, 3, r));
  EXPECT_EQ(CGXCellRange(5, 1, 5, 4), r);
  EXPECT_FALSE(floated(3).IsValid());
  print.EndGridPrinting(&grid, pages);
  EXPECT_EQ(nullptr, pParam->m_pSpan[CGXGridParam::spanFloatPrint]);
  EXPECT_EQ(nullptr, pParam->m_pSpan[CGXGridParam::spanFloatPrintDelayed]);
  EXPECT_FALSE(floated(3).IsValid());
}

TEST_F(GridPrintTest, SelectionOrWhatTheWindowShows) {
  // No selection: one page of what the window shows from its top row and left column.
  grid.SetTopRow(7);
  ASSERT_TRUE(print.PaginateGrid(&grid, page, TRUE, pages));
  EXPECT_TRUE(pages.bVisibleOnly);
  EXPECT_EQ(std::vector<ROWCOL>({7, 17}), pages.rowStarts);
  EXPECT_EQ(1u, pages.nPages);
  // A selected block prints only its rows and columns; selected rows print all their columns.
  grid.GetParam()->m_selection.AddTail(new CGXCellRange(3, 2, 14, 3));
  ASSERT_TRUE(print.PaginateGrid(&grid, page, TRUE, pages));
  EXPECT_EQ(std::vector<ROWCOL>({3, 13, 15}), pages.rowStarts);
  EXPECT_EQ(std::vector<ROWCOL>({2, 4}), pages.colStarts);
  grid.GetParam()->m_selection.DeleteAll();
  grid.GetParam()->m_selection.AddTail(new CGXCellRange(CGXCellRange().SetRows(20, 22)));
  ASSERT_TRUE(print.PaginateGrid(&grid, page, TRUE, pages));
  EXPECT_EQ(std::vector<ROWCOL>({20, 23}), pages.rowStarts);
  EXPECT_EQ(std::vector<ROWCOL>({1, 5}), pages.colStarts);
}

TEST_F(GridPrintTest, MorePagesThanAJobCountsAreRefused) {
  grid.SetRowCount(70000);
  CRect oneRow(0, 0, page.Width(), h0 + 20);
  EXPECT_FALSE(print.PaginateGrid(&grid, oneRow, FALSE, pages));
  EXPECT_EQ(0u, pages.nPages);
  EXPECT_TRUE(pages.rowStarts.empty());
  PageSurface surface;
  EXPECT_FALSE(print.PrintGridPage(&grid, surface, oneRow, 1, pages));
  grid.SetRowCount(65535);
  EXPECT_TRUE(print.PaginateGrid(&grid, oneRow, FALSE, pages));
  EXPECT_EQ(65535u, pages.nPages);
}

TEST_F(GridPrintTest, AnEmptyGridStillPrintsItsHeadersOnOnePage) {
  grid.SetRowCount(0);
  grid.SetColCount(0);
  ASSERT_TRUE(print.PaginateGrid(&grid, page, FALSE, pages));
  EXPECT_EQ(1u, pages.nPages);
  PageSurface surface;
  EXPECT_FALSE(print.PrintGridPage(&grid, surface, page, 1, pages));
}

TEST_F(GridPrintTest, HeaderAndFooterTokens) {
  GXPageTokenValues values;
  values.sDocument = "doc.cal";
  values.sApplication = "Vellview";
  values.sView = "sheet";
  values.nPage = 2;
  values.nPages = 7;
  values.now = 86400 * 365;  // 1971
  const struct {
    const char* pszText;
    LONG nFirstPage;
    const char* pszResult;
  } kCases[] = {
      {"$P/$N", -1, "2/7"},
      {"page $p of $n", 10, "page 11 of 7"},  // tokens match without case; numbering from 10
      {"$F - $A - $R", -1, "doc.cal - Vellview - sheet"},
      {"$D{%Y}!", -1, "1971!"},
      {"$$P", -1, "$2"},
      {"no tokens", -1, "no tokens"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    props().m_nFirstPage = c.nFirstPage;
    EXPECT_STREQ(c.pszResult, (LPCTSTR)print.ExpandHeaderFooterText(props(), c.pszText, values));
  }
}

TEST_F(GridPrintTest, HeaderAndFooterTakeTheirRoomOffThePage) {
  GXPageTokenValues values;
  values.sView = "Title";
  values.nPage = 3;
  values.nPages = 4;
  props().m_nDistances[0] = 10;
  props().m_nDistances[1] = 20;
  // The default blocks: the view's text in the header's centre; the date left and "$P/$N" right in
  // the footer. One line each, 14 high.
  PageSurface surface;
  EXPECT_EQ(14, print.MeasureHeaderFooterBlock(surface, props(), props().m_header, values));
  const CRect extent(0, 0, 1000, 800);
  CRect draw = extent;
  print.LayoutHeaderFooter(surface, props(), extent, draw, values);
  EXPECT_EQ(CRect(0, 10 + 14 + 10, 1000, 800 - 20 - 14 - 20), draw);
  const PageSurface::Text* pTitle = surface.Find("Title");
  ASSERT_NE(nullptr, pTitle);
  EXPECT_EQ(10, pTitle->y);
  EXPECT_EQ(8 + (1000 - 16 - 35) / 2, pTitle->x);
  const PageSurface::Text* pPage = surface.Find("3/4");
  ASSERT_NE(nullptr, pPage);
  EXPECT_EQ(800 - 20 - 14, pPage->y);
  EXPECT_EQ(1000 - 8 - 21, pPage->x);
  EXPECT_EQ(0u, pTitle->rgb);
  // A coloured text prints in its colour unless the printout is in black and white.
  CGXStyle red;
  red.SetTextColor(0x0000FF);
  props().m_header.StoreStyleRowCol(1, 2, &red, CGXStyle::modeOverride, 0);
  for (BOOL bBlackWhite : {TRUE, FALSE}) {
    props().m_bBlackWhite = bBlackWhite;
    PageSurface coloured;
    print.DrawHeaderFooterBlock(coloured, props(), props().m_header, extent, values);
    ASSERT_NE(nullptr, coloured.Find("Title"));
    EXPECT_EQ(bBlackWhite ? 0u : 0x0000FFu, coloured.Find("Title")->rgb);
  }
  // A block whose texts all expand to nothing takes no room.
  values.sView = "";
  EXPECT_EQ(0, print.MeasureHeaderFooterBlock(surface, props(), props().m_header, values));
}

TEST_F(GridPrintTest, ThePropertiesExpandPageTextsThroughTheirGridsPrintFeature) {
  // Before any print: the first page of one.
  EXPECT_STREQ("1/1", (LPCTSTR)props().GetPageText("$P/$N"));
  EXPECT_STREQ("1", (LPCTSTR)props().GetPageTextRange(2, ""));
  // Once a page's header and footer are laid out: that page.
  auto* pPrint = dynamic_cast<CGXGridPrintImp*>(grid.GetPrintImp());
  ASSERT_NE(nullptr, pPrint);
  GXPageTokenValues values;
  values.sDocument = "doc.cal";
  values.nPage = 3;
  values.nPages = 4;
  PageSurface surface;
  CRect draw(0, 0, 1000, 800);
  pPrint->LayoutHeaderFooter(surface, props(), CRect(0, 0, 1000, 800), draw, values);
  EXPECT_STREQ("3/4 doc.cal", (LPCTSTR)props().GetPageText("$P/$N $F"));
  EXPECT_STREQ("4", (LPCTSTR)props().GetPageTextRange(3, nullptr));
  // Properties that no grid shows have no print feature to ask.
  CGXProperties lone;
  EXPECT_TRUE(lone.GetPageText("$P").IsEmpty());
  EXPECT_TRUE(lone.GetPageTextRange(2, "").IsEmpty());
}

TEST_F(GridPrintTest, ThePropertiesLayOutTheirHeaderAndFooterThroughTheirGridsPrintFeature) {
  GXPageTokenValues values;
  values.sView = "Title";
  values.nPage = 2;
  values.nPages = 5;
  props().m_nDistances[0] = 10;
  props().m_nDistances[1] = 20;
  // The same as the print feature's own: one 14 high line in each block.
  PageSurface surface;
  EXPECT_EQ(14, props().MeasureHeaderFooterBlock(surface, props().m_header, values));
  const CRect extent(0, 0, 1000, 800);
  CRect draw = extent;
  props().LayoutHeaderFooter(surface, extent, draw, values);
  EXPECT_EQ(CRect(0, 10 + 14 + 10, 1000, 800 - 20 - 14 - 20), draw);
  ASSERT_NE(nullptr, surface.Find("2/5"));
  PageSurface block;
  props().DrawHeaderFooterBlock(block, props().m_header, CRect(0, 0, 500, 40), values);
  ASSERT_NE(nullptr, block.Find("Title"));
  EXPECT_EQ(0, block.Find("Title")->y);
  CString sRest = "{%Y}-$P";
  EXPECT_STREQ("%Y", (LPCTSTR)props().GetTokenArgument(sRest));
  EXPECT_STREQ("-$P", (LPCTSTR)sRest);
  // Properties that no grid shows do nothing.
  CGXProperties lone;
  PageSurface none;
  CRect untouched = extent;
  lone.LayoutHeaderFooter(none, extent, untouched, values);
  EXPECT_EQ(extent, untouched);
  EXPECT_EQ(0, lone.MeasureHeaderFooterBlock(none, lone.m_header, values));
  lone.DrawHeaderFooterBlock(none, lone.m_header, extent, values);
  EXPECT_TRUE(none.texts.empty());
  sRest = "{%Y}";
  EXPECT_TRUE(lone.GetTokenArgument(sRest).IsEmpty());
  EXPECT_STREQ("{%Y}", (LPCTSTR)sRest);
}

TEST_F(GridPrintTest, EveryEngineGetsThePrintFeature) {
  CGXGridCore other;
  other.InitialSetUp();
  EXPECT_NE(nullptr, dynamic_cast<CGXGridPrintImp*>(other.GetPrintImp()));
}

}  // namespace
