// The selection frame, drawn onto a pixel buffer that inverts as the screen does: where its
// handle sits for cells, whole rows and whole columns, that a second drawing takes it off again,
// that a range running from the frozen rows into the scrolled ones has one top edge only, and
// that the paint follows the frame switched off and on and its handle taken off and put back, and
// that scrolling and inserting, removing or moving lines take the frame off around the change.
#include "FeatureTestSupport.h"
#include "GXExcelLikeFrameImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class PixelSurface : public CGXGridSurface {
 public:
  PixelSurface() : bits(640 * 480, 0) {}
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
  void FillRect(const CRect&, DWORD) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  void SelectFont(const CGXFont&, int) override {}
  void InvertRect(const CRect& r) override {
    for (int y = std::max(0, (int)r.top); y < std::min(480, (int)r.bottom); ++y)
      for (int x = std::max(0, (int)r.left); x < std::min(640, (int)r.right); ++x)
        bits[(size_t)y * 640 + (size_t)x] ^= 1;
  }
  bool At(int x, int y) const { return bits[(size_t)y * 640 + (size_t)x] != 0; }
  size_t Count() const {
    size_t n = 0;
    for (char b : bits)
      n += b != 0;
    return n;
  }
  std::vector<char> bits;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    grid.InitialSetUp();
    grid.SetRowCount(20);
    grid.SetColCount(10);
    grid.SetRowHeight(0, 20, 20);
    grid.SetColWidth(0, 10, 50);
  }
  CGXGridCore grid;
  CGXGridExcelLikeFrameImp frame;
};

TEST_F(FrameTest, TheHandleSitsAtTheCornerOfTheRangeKind) {
  struct Case {
    const char* name;
    CGXCellRange range;
    int nKind;
    CPoint handle;  // a pixel of the handle's outer stub
  } cases[] = {
      // Cells (2,2)-(3,3): L 100, T 40, R 200, B 80.
      {"cells: bottom-right", CGXCellRange(2, 2, 3, 3), GX_FRAMEHANDLE_BOTTOMRIGHT, CPoint(202, 82)},
      {"rows: bottom-left", CGXCellRange().SetRows(2, 3), GX_FRAMEHANDLE_BOTTOMLEFT, CPoint(55, 82)},
      {"columns: top-right", CGXCellRange().SetCols(2, 3), GX_FRAMEHANDLE_TOPRIGHT, CPoint(202, 23)},
      {"table: bottom-right", CGXCellRange().SetTable(), GX_FRAMEHANDLE_BOTTOMRIGHT, CPoint(552, 422)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.nKind, CGXGridExcelLikeFrameImp::HandleKindOf(c.range));
    PixelSurface s;
    frame.DrawFrame(&grid, s, c.range, c.nKind, TRUE);
    EXPECT_TRUE(s.At(c.handle.x, c.handle.y));
    const size_t nHandle = s.Count();
    EXPECT_GT(nHandle, 0u);
    // The whole frame is more than the handle, and drawing it again takes it all off.
    PixelSurface whole;
    frame.DrawFrame(&grid, whole, c.range, c.nKind, FALSE);
    EXPECT_GT(whole.Count(), nHandle);
    frame.DrawFrame(&grid, whole, c.range, c.nKind, FALSE);
    EXPECT_EQ(0u, whole.Count());
  }
}

TEST_F(FrameTest, AFrameAcrossTheFrozenRowsHasItsTopEdgeInTheFrozenPaneOnly) {
  grid.SetRowCount(60);
  ASSERT_TRUE(grid.SetFrozenRows(2));
  // Row 2 is frozen; the scrolled rows follow it from the top row on.
  const ROWCOL nFirstScrolled = std::max<ROWCOL>(grid.GetTopRow(), 3);
  const CRect frozen = grid.CalcRectFromRowCol(2, 2), scrolled = grid.CalcRectFromRowCol(nFirstScrolled, 2);
  ASSERT_EQ(frozen.bottom, scrolled.top);
  PixelSurface s;
  frame.DrawFrame(&grid, s, CGXCellRange(2, 2, nFirstScrolled + 2, 3), GX_FRAMEHANDLE_BOTTOMRIGHT, FALSE);
  EXPECT_TRUE(s.At(150, frozen.top - 1));      // the top edge, above row 2
  EXPECT_FALSE(s.At(150, scrolled.top - 1));   // no top edge where the scrolled piece begins
  EXPECT_TRUE(s.At(200, scrolled.top + 10));   // the right edge in the scrolled piece
}

TEST_F(FrameTest, UpdateFrameKeepsTheRangeAsCellsAndErasesTheOldOne) {
  grid.GetParam()->m_bExcelLikeFrame = TRUE;
  PixelSurface s;
  frame.UpdateFrame(&grid, &s, TRUE, CGXCellRange().SetCols(4, 4));
  EXPECT_EQ(CGXCellRange(1, 4, 20, 4), grid.m_userTrack.frameRange);
  EXPECT_EQ(GX_FRAMEHANDLE_TOPRIGHT, grid.m_userTrack.nFrameHandleKind);
  EXPECT_GT(s.Count(), 0u);
  frame.UpdateFrame(&grid, &s, TRUE, CGXCellRange(2, 2, 2, 2));
  PixelSurface only;
  frame.DrawFrame(&grid, only, CGXCellRange(2, 2, 2, 2), GX_FRAMEHANDLE_BOTTOMRIGHT, FALSE);
  EXPECT_EQ(only.bits, s.bits);
  // With the switch off nothing moves.
  grid.GetParam()->m_bExcelLikeFrame = FALSE;
  frame.UpdateFrame(&grid, &s, TRUE, CGXCellRange(5, 5, 5, 5));
  EXPECT_EQ(CGXCellRange(2, 2, 2, 2), grid.m_userTrack.frameRange);
}

TEST_F(FrameTest, ShowFrameSwitchesItAndHideFrameTakesTheHandleOff) {
  grid.SetExcelLikeFrameImp(new CGXGridExcelLikeFrameImp);
  CGXGridParam* p = grid.GetParam();
  p->m_selection.AddTail(new CGXCellRange(CGXCellRange().SetRows(2, 3)));
  auto paint = [&] {
    PixelSurface s;
    grid.OnGridDraw(s, grid.GetGridRect());
    return s.bits;
  };
  // Without the frame switch nothing is switched.
  const std::vector<char> bare = paint();
  EXPECT_FALSE(grid.ShowExcelLikeFrame(TRUE, FALSE));
  EXPECT_FALSE(grid.m_userTrack.bFrameSuppressed);
  p->m_bExcelLikeFrame = TRUE;
  const std::vector<char> framed = paint();
  ASSERT_NE(bare, framed);
  // Whole rows: the handle at the bottom-left, whose outer stub lies in row 4.
  auto handleShown = [](const std::vector<char>& bits) { return bits[(size_t)82 * 640 + 55] != 0; };
  EXPECT_TRUE(handleShown(framed));
  // The handle comes off (and the area is repainted), then back on.
  int nInvalidations = grid.m_nInvalidations;
  grid.HideExcelLikeFrame();
  EXPECT_GT(grid.m_nInvalidations, nInvalidations);
  const std::vector<char> handleOff = paint();
  EXPECT_FALSE(handleShown(handleOff));
  EXPECT_NE(bare, handleOff);
  grid.HideExcelLikeFrame();
  EXPECT_EQ(framed, paint());
  // Off, the paint draws no frame; on again, the frame of the last selected range.
  nInvalidations = grid.m_nInvalidations;
  EXPECT_FALSE(grid.ShowExcelLikeFrame(TRUE, FALSE));
  EXPECT_GT(grid.m_nInvalidations, nInvalidations);
  EXPECT_EQ(bare, paint());
  EXPECT_TRUE(grid.ShowExcelLikeFrame(TRUE, FALSE));  // already off: nothing changes
  EXPECT_TRUE(grid.ShowExcelLikeFrame(FALSE, FALSE));
  EXPECT_EQ(framed, paint());
  // A cell range's handle sits at the bottom-right and is never taken off.
  p->m_selection.AddTail(new CGXCellRange(5, 2, 6, 3));
  const std::vector<char> cells = paint();
  grid.HideExcelLikeFrame();
  EXPECT_EQ(cells, paint());
}

// The frame's calls that scrolling and the structural operations make, with the top row at each.
class RecordingFrameImp : public CGXGridExcelLikeFrameImp {
 public:
  void HideFrame(CGXGridCore* pGrid) override {
    calls.push_back("hide at " + std::to_string(pGrid->GetTopRow()));
    CGXGridExcelLikeFrameImp::HideFrame(pGrid);
  }
  BOOL ShowFrame(CGXGridCore* pGrid, BOOL bOff, BOOL bHint) override {
    const BOOL bOld = CGXGridExcelLikeFrameImp::ShowFrame(pGrid, bOff, bHint);
    calls.push_back(std::string(bOff ? "off" : "on") + (bHint ? " hint" : "") + " was " + (bOld ? "off" : "on"));
    return bOld;
  }
  std::vector<std::string> calls;
};

TEST_F(FrameTest, ScrollingAndMovingCellsTakeTheFrameOffAroundTheChange) {
  auto* pFrame = new RecordingFrameImp;
  grid.SetExcelLikeFrameImp(pFrame);
  grid.GetParam()->m_bExcelLikeFrame = TRUE;
  grid.GetParam()->m_selection.AddTail(new CGXCellRange(CGXCellRange().SetRows(2, 3)));
  grid.SetRowCount(100);
  // A scroll takes the handle off before the rows move and puts it back after; a frame left off
  // by the caller stays off through a structural change, which switches it off for its time.
  struct Case {
    const char* name;
    BOOL bOffBefore;
    std::function<BOOL()> step;
    std::vector<std::string> calls;
  } cases[] = {
      {"scrolled down", FALSE, [&] { return grid.DoScroll(GX_DOWN, 2); }, {"hide at 1", "hide at 3"}},
      {"scrolled up", FALSE, [&] { return grid.DoScroll(GX_UP, 1); }, {"hide at 3", "hide at 2"}},
      {"rows inserted", FALSE, [&] { return grid.InsertRows(5, 2); }, {"off hint was on", "on hint was off"}},
      {"rows removed", FALSE, [&] { return grid.RemoveRows(5, 6); }, {"off hint was on", "on hint was off"}},
      {"rows moved", FALSE, [&] { return grid.MoveRows(5, 6, 9); }, {"off hint was on", "on hint was off"}},
      {"columns moved, frame off", TRUE, [&] { return grid.MoveCols(2, 3, 6); }, {"off hint was off", "off hint was off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.ShowExcelLikeFrame(c.bOffBefore, FALSE);
    pFrame->calls.clear();
    EXPECT_TRUE(c.step());
    EXPECT_EQ(c.calls, pFrame->calls);
    EXPECT_EQ(c.bOffBefore, grid.m_userTrack.bFrameSuppressed);
  }
  // The guard puts the switch back on every way out, an exception's too.
  grid.ShowExcelLikeFrame(FALSE, FALSE);
  try {
    const ExcelLikeFrameGuard guard(&grid);
    EXPECT_TRUE(grid.m_userTrack.bFrameSuppressed);
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(grid.m_userTrack.bFrameSuppressed);
}

}  // namespace
