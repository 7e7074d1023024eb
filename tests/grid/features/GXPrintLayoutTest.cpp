// The arithmetic of a printed grid: bands and strips by size and explicit breaks, page numbering
// in both orders, the page-count limit, the margins, and the page tokens of headers and footers.
#include "GXPrintLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Calls the layout functions with plain numbers and compares whole results, so neither a printer
// nor a grid is needed. Bands turns a list of sizes into the callback that GXPaginateBands asks
// and hands back the starts it collects, closed by an entry one past the last row unless the range
// is empty. The page mapping is checked in both directions, and the text expansion through a
// callback that prints what it was given.
std::vector<ROWCOL> Bands(ROWCOL nFirst, ROWCOL nLast, ROWCOL nGridLast, LONG nPage, const std::vector<LONG>& sizes,
                          const std::vector<ROWCOL>& breaks, ROWCOL nScreen = 0, int* pnScreen = nullptr) {
  std::vector<ROWCOL> starts;
  // Row r takes sizes[r - 1]; a row past the end of the list is 10 high, so an empty list means
  // equal rows.
  GXPaginateBands(
      nFirst, nLast, nGridLast, nPage, [&](ROWCOL r) { return r - 1 < sizes.size() ? sizes[r - 1] : 10; }, breaks,
      nScreen, starts, pnScreen);
  return starts;
}

TEST(PrintLayout, BandsBySizeAndBreaks) {
  // With rows of 10 on a page of 30 and a break at 6, rows 1 to 3 fill a page, the break ends the
  // next one after row 5, and counting restarts: 6 to 8, then 9 to 10. A row of 50 on that page
  // gets a page to itself instead of being split.
  const struct {
    const char* pszName;
    ROWCOL nFirst, nLast, nGridLast;
    LONG nPage;
    std::vector<LONG> sizes;
    std::vector<ROWCOL> breaks;
    std::vector<ROWCOL> expected;
  } kCases[] = {
      {"all fit on one page", 1, 5, 5, 100, {10, 10, 10, 10, 10}, {}, {1, 6}},
      {"three pages", 1, 10, 10, 30, {}, {}, {1, 4, 7, 10, 11}},
      {"exact fit", 1, 6, 6, 30, {}, {}, {1, 4, 7}},
      {"a row higher than the page", 1, 4, 4, 30, {10, 50, 10, 10}, {}, {1, 2, 3, 5}},
      {"breaks when all fit", 1, 5, 5, 100, {}, {3, 5}, {1, 3, 5, 6}},
      {"breaks beyond the range end it", 1, 5, 8, 1000, {}, {3, 7}, {1, 3, 6}},
      {"a break inside a page cuts it early", 1, 10, 10, 50, {}, {3}, {1, 3, 8, 11}},
      {"a break after the cut waits", 1, 10, 10, 30, {}, {6}, {1, 4, 6, 9, 11}},
      {"a range inside the grid", 4, 7, 20, 25, {}, {}, {4, 6, 8}},
      {"breaks before the start are passed over", 5, 8, 8, 1000, {}, {2, 6}, {5, 6, 9}},
      {"an empty range", 5, 4, 8, 100, {}, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.expected, Bands(c.nFirst, c.nLast, c.nGridLast, c.nPage, c.sizes, c.breaks));
  }
  // Row 8 lies in the band that starts at 7, the third, so its zero-based index is 2; the initial
  // -1 shows up an index that was not set.
  int nScreen = -1;
  Bands(1, 10, 10, 30, {}, {}, 8, &nScreen);
  EXPECT_EQ(2, nScreen);
}

TEST(PrintLayout, PagesAcrossAndDown) {
  size_t nBand, nStrip;
  // Page 4 is zero-based 3. Across first, 3 / 3 strips gives band 1, strip 0; down first, 3 % 2
  // bands gives band 1 and 3 / 2 gives strip 1.
  GXPageToBandStrip(4, FALSE, 2, 3, nBand, nStrip);
  EXPECT_EQ(1u, nBand);
  EXPECT_EQ(0u, nStrip);
  GXPageToBandStrip(4, TRUE, 2, 3, nBand, nStrip);
  EXPECT_EQ(1u, nBand);
  EXPECT_EQ(1u, nStrip);
  for (BOOL bDown : {FALSE, TRUE}) {
    for (DWORD p = 1; p <= 6; ++p) {
      GXPageToBandStrip(p, bDown, 2, 3, nBand, nStrip);
      EXPECT_EQ(p, GXBandStripToPage(nBand, nStrip, bDown, 2, 3));
    }
  }
  DWORD nPages;
  EXPECT_TRUE(GXPrintPageCount(1, 1, nPages));
  EXPECT_EQ(1u, nPages);
  EXPECT_TRUE(GXPrintPageCount(255, 257, nPages));
  EXPECT_EQ(65535u, nPages);
  // One more page than the job can count is refused, not cut to its low 16 bits.
  EXPECT_FALSE(GXPrintPageCount(256, 256, nPages));
  EXPECT_EQ(0u, nPages);
  // The product is 2 to the 32nd, which 32-bit arithmetic would wrap to 0 pages.
  EXPECT_FALSE(GXPrintPageCount(0x10000, 0x10000, nPages));
}

TEST(PrintLayout, TheMarginsComeOffThePage) {
  // A page 8 by 10 inches at 100 pixels an inch; margins in 72nds of an inch.
  const CRect page(0, 0, 800, 1000);
  // Margins run top, left, bottom, right, but CRect runs left, top, right, bottom. 108 / 72 inch
  // at 100 pixels is 150. Two margins of 432 take 600 pixels each from a width of 800, so the
  // crossed edges collapse to the middle, 400.
  const struct {
    const char* pszName;
    LONG margins[4];  // top, left, bottom, right
    CRect rect;
  } kCases[] = {
      {"the defaults", {108, 72, 108, 72}, CRect(100, 150, 700, 850)},
      {"none", {0, 0, 0, 0}, page},
      {"a negative one counts as none", {-72, 36, 0, 0}, CRect(50, 0, 800, 1000)},
      {"left and right meet", {0, 432, 0, 432}, CRect(400, 0, 400, 1000)},
      {"a stored margin of any size", {0x7FFFFFFF, 0, 0, 0}, CRect(0, 1000, 800, 1000)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.rect, GXPageLessMargins(page, c.margins, 72, 100, 100));
  }
  const LONG margins[4] = {72, 72, 72, 72};
  EXPECT_EQ(CRect(0, 0, 800, 1000), GXPageLessMargins(page, margins, 0, 100, 100));  // no unit, no margins
  // The two resolutions apply separately: one inch is 96 pixels horizontally and 120 vertically.
  EXPECT_EQ(CRect(96, 120, 704, 880), GXPageLessMargins(page, margins, 72, 96, 120));
}

TEST(PrintLayout, PageTokens) {
  CStringArray tokens;
  for (const char* t : {"$F", "$A", "$P", "$N", "$D", "$R"})
    tokens.Add(t);
  // Writes the token's index in the array and its argument, so $P shows as 2 and $D as 4.
  auto value = [](int nToken, const CString& sArg) {
    CString s;
    s.Format("<%d:%s>", nToken, (LPCTSTR)sArg);
    return s;
  };
  const struct {
    const char* pszText;
    const char* pszExpected;
  } kCases[] = {
      {"Page $P of $n", "Page <2:> of <3:>"},
      {"$d{%Y} and $D", "<4:%Y> and <4:>"},
      {"$D{no close", "<4:>{no close"},
      {"$$P$", "$<2:>$"},
      {"", ""},
  };
  for (const auto& c : kCases)
    EXPECT_STREQ(c.pszExpected, (LPCTSTR)GXExpandPageText(c.pszText, tokens, value)) << c.pszText;
  // A token's argument alone: taken off the front of the rest, or nothing taken.
  const struct {
    const char* pszRest;
    const char* pszArgument;
    const char* pszLeft;
  } kArguments[] = {
      {"{%d.%m.}rest", "%d.%m.", "rest"},
      {"{}", "", ""},
      {"{no close", "", "{no close"},
      {" {a}", "", " {a}"},
      {"", "", ""},
  };
  for (const auto& c : kArguments) {
    CString sRest = c.pszRest;
    EXPECT_STREQ(c.pszArgument, (LPCTSTR)GXTakeTokenArgument(sRest)) << c.pszRest;
    EXPECT_STREQ(c.pszLeft, (LPCTSTR)sRest) << c.pszRest;
  }
  // Noon UTC is still 1970 in a zone twelve hours behind, where second 0 would fall in 1969.
  EXPECT_STREQ("1970", (LPCTSTR)GXFormatPageDate("%Y", 12 * 3600));
  EXPECT_FALSE(GXFormatPageDate("", 0).IsEmpty());
  // A result of 300 characters comes back empty, not cut short.
  CString sHuge('x', 300);
  EXPECT_TRUE(GXFormatPageDate(sHuge, 0).IsEmpty());
}

}  // namespace
