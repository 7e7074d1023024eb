// The tab window's arithmetic: tab positions and hit tests, scrolling limits, the splitter and the
// rename edit's place.
#include "GXTabLayout.h"

#include <gtest/gtest.h>

namespace {

// Five tabs of 40 pixels behind two buttons of 17 pixels, in a beam 200 pixels wide.
GXTABSTRIP FiveTabs() {
  GXTABSTRIP strip;
  strip.widths = {40, 40, 40, 40, 40};
  strip.nButtonArea = 34;
  strip.nButtonWidth = 17;
  strip.nHeight = 17;
  strip.nWidth = 200;
  return strip;
}

TEST(TabLayout, TabsLieBehindTheButtonsAndSlopesAndHitTestsWalkTheSameSums) {
  GXTABSTRIP strip = FiveTabs();
  EXPECT_EQ(strip.GetTabX(0), 35);
  EXPECT_EQ(strip.GetTabX(2), 35 + 2 * 47);
  strip.nFirstVisible = 2;
  EXPECT_EQ(strip.GetTabX(2), 35);
  EXPECT_EQ(strip.GetTabX(0), 35 - 2 * 47);  // left of the first visible tab
  strip.nFirstVisible = 0;
  struct Case {
    int x, nTab;
  } cases[] = {{10, -1},
               {35, 0},
               {81, 0},
               {82, 1},
               {35 + 5 * 47 - 1, 4},
               {35 + 5 * 47 + 6, 4},
               {35 + 5 * 47 + 7, -1}};
  strip.nWidth = 1000;
  for (const Case& c : cases)
    EXPECT_EQ(strip.TabFromPoint(c.x), c.nTab) << c.x;
  strip.bShowButtons = FALSE;
  EXPECT_EQ(strip.GetTabX(0), 0);
  EXPECT_EQ(strip.TabFromPoint(10), 0);
}

TEST(TabLayout, ButtonsArePreviousAndNextAndActOnlyWhereTheyCan) {
  GXTABSTRIP strip = FiveTabs();
  EXPECT_EQ(strip.ButtonFromPoint(5, 5), 1);
  EXPECT_EQ(strip.ButtonFromPoint(20, 5), 2);
  EXPECT_EQ(strip.ButtonFromPoint(40, 5), -1);
  EXPECT_EQ(strip.ButtonFromPoint(5, 17), -1);
  strip.nButtonMode = 4;
  EXPECT_EQ(strip.ButtonFromPoint(5, 5), 0);
  EXPECT_EQ(strip.ButtonFromPoint(20, 5), 1);
  strip.nButtonMode = 2;
  EXPECT_FALSE(strip.CanScrollBack());
  EXPECT_TRUE(strip.CanScrollOn());
  // 165 pixels of room: the last tab with both slopes (54) and two more (47 each) fit.
  EXPECT_EQ(strip.MaxFirstVisible(), 2);
  EXPECT_EQ(strip.ScrollTarget(GX_TAB_SCROLL_LAST), 2);
  EXPECT_EQ(strip.ScrollTarget(GX_TAB_SCROLL_NEXT), 1);
  strip.nFirstVisible = 2;
  EXPECT_EQ(strip.ScrollTarget(GX_TAB_SCROLL_NEXT), 2);
  EXPECT_EQ(strip.GetLastVisibleTab(), 4);
  EXPECT_FALSE(strip.CanScrollOn());
  EXPECT_TRUE(strip.CanScrollBack());
  EXPECT_EQ(strip.ScrollTarget(GX_TAB_SCROLL_PREV), 1);
  EXPECT_EQ(strip.ScrollTarget(GX_TAB_SCROLL_FIRST), 0);
}

TEST(TabLayout, ATabIsScrolledIntoViewOnlyWhenItIsHidden) {
  GXTABSTRIP strip = FiveTabs();
  EXPECT_EQ(strip.GetLastVisibleTab(), 2);
  EXPECT_EQ(strip.FirstVisibleFor(1), 0);
  EXPECT_EQ(strip.FirstVisibleFor(4), 2);
  strip.nFirstVisible = 3;
  EXPECT_EQ(strip.FirstVisibleFor(1), 1);
  GXTABSTRIP empty;
  EXPECT_EQ(empty.GetLastVisibleTab(), -1);
  EXPECT_EQ(empty.MaxFirstVisible(), 0);
  EXPECT_FALSE(empty.CanScrollOn());
}

TEST(TabLayout, TheSplitterKeepsItsProportionAboveTheMinimumAndStaysWithinItsLimits) {
  // Half of 400 (x 100) doubles above the minimum (34 - 20) x 100 when the width doubles.
  EXPECT_EQ(GXScaleTabSplitter(20000, TRUE, 400, 800, 34), (20000 - 1400) * 2 + 1400);
  EXPECT_EQ(GXScaleTabSplitter(0, FALSE, 0, 600, 34), 30000);
  EXPECT_FALSE(GXTabSplitterMayMove(53, 34, 600, 16));
  EXPECT_TRUE(GXTabSplitterMayMove(54, 34, 600, 16));
  EXPECT_TRUE(GXTabSplitterMayMove(568, 34, 600, 16));
  EXPECT_FALSE(GXTabSplitterMayMove(569, 34, 600, 16));
}

TEST(TabLayout, TheRenameEditLiesOnTheTabAndStaysInTheStrip) {
  CRect rect = GXTabRenameRect(100, 10, 13, 3, 200, 600);
  EXPECT_EQ(rect, CRect(100, 200 - 32, 250, 200 - 32 + 25));
  rect = GXTabRenameRect(500, 10, 13, 3, 200, 600);  // would pass the right edge
  EXPECT_EQ(rect.right, 600);
  EXPECT_EQ(rect.Width(), 150);
  rect = GXTabRenameRect(-30, 10, 13, 3, 20, 100);  // starts left of 0 in a narrow strip
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.Width(), 100);
  EXPECT_EQ(rect.top, 0);
}

}  // namespace
