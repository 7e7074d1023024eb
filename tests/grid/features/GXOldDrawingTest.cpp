// Cell-by-cell drawing: without the old-drawing switch the feature declines and the engine paints
// as always; with it, every row is drawn under a clip rectangle of its own (a covered area once, under
// a clip of its own, by its first cell), the area beyond the cells is filled, the selection inverted, and, once the
// switch is off again, the line between two cells of the same interior is left out. Rows are 20
// pixels high, columns 50 wide, one header row and column.
#include "FeatureTestSupport.h"
#include "GXOldDrawingImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Text(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Records what is drawn: the clip rectangles set, the texts (with their clip cut by the current
// clip rectangle, as a device would), inversions, and the interiors filled.
class RecordingSurface : public CGXGridSurface {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 7;
    return tm;
  }
  void FillRect(const CRect& r, DWORD rgb) override { fills.push_back({r, rgb}); }
  void InvertRect(const CRect& r) override { inverted.push_back(Text(r)); }
  // A text shows where its line, its own clip and the clip rectangle meet.
  void DrawTextLine(int x, int y, LPCTSTR psz, int nLength, DWORD, const CRect& clip) override {
    CRect shown(x, y, x + 7 * nLength, y + 14);
    shown.IntersectRect(&shown, &clip);
    if (bClipped)
      shown.IntersectRect(&shown, &clipRect);
    if (!shown.IsRectEmpty())
      texts.push_back({std::string(psz, nLength), shown});
  }
  void SelectFont(const CGXFont&, int) override {}
  void FillInterior(const CRect& r, const CGXInteriorFill& interior) override {
    interiors.push_back(Text(r) + "#" + std::to_string(interior.GetColor() & 0xFFFFFF));
  }
  void SetClipRect(const CRect* p) override {
    bClipped = p != nullptr;
    if (p != nullptr)
      clipRect = *p;
    clips.push_back(p != nullptr ? Text(*p) : "none");
  }
  struct Fill {
    CRect rect;
    DWORD rgb;
  };
  std::vector<Fill> fills;
  struct Shown {
    std::string text;
    CRect rect;
  };
  std::vector<Shown> texts;
  std::vector<std::string> inverted, interiors, clips;
  // Where the text shows, once each; empty when it does not show or shows more than once.
  std::vector<CRect> Where(const std::string& text) const {
    std::vector<CRect> out;
    for (const Shown& t : texts)
      if (t.text == text)
        out.push_back(t.rect);
    return out;
  }
  BOOL bClipped = FALSE;
  CRect clipRect;
};

class OldDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(3);
    grid.SetColCount(2);
    grid.SetRowHeight(0, 3, 20);
    grid.SetColWidth(0, 2, 50);
  }
  RecordingSurface Paint(const CRect& clip = CRect(0, 0, 640, 480)) {
    RecordingSurface s;
    grid.OnGridDraw(s, clip);
    return s;
  }
  CGXGridCore grid;
};

TEST_F(OldDrawingTest, WithoutTheSwitchTheEnginePaints) {
  ASSERT_NE(nullptr, grid.GetOldDrawingImp());
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "a");
  const RecordingSurface s = Paint();
  EXPECT_FALSE(grid.m_bOldDrawing);
  EXPECT_TRUE(s.clips.empty());
  EXPECT_EQ(1u, s.Where("a").size());
}

TEST_F(OldDrawingTest, EachRowIsDrawnUnderItsOwnClip) {
  grid.GetParam()->m_bOldDrawing = TRUE;
  grid.SetValueRange(CGXCellRange(2, 1, 2, 1), "b");
  ASSERT_TRUE(grid.SetCoveredCellsRowCol(1, 2, 3, 2));
  grid.SetValueRange(CGXCellRange(1, 2, 1, 2), "cv");
  grid.GetParam()->m_selection.AddTail(new CGXCellRange(3, 1, 3, 1));
  const RecordingSurface s = Paint();
  EXPECT_TRUE(grid.m_bOldDrawing);
  // One clip per row (the header row and rows 1 to 3), each followed by the block's clip, then
  // none again; in row 1 the covered area is drawn under its own clip.
  const std::vector<std::string> kClips = {"0,0,640,20",  "0,0,640,480", "0,20,640,40", "100,20,150,80",
                                           "none",        "0,0,640,480", "0,40,640,60", "0,0,640,480",
                                           "0,60,640,80", "0,0,640,480", "none"};
  EXPECT_EQ(kClips, s.clips);
  // The covered area (rows 1 to 3 of column 2) is drawn once, from row 1; its text, at the
  // area's top, shows in row 1 only. Every text stays inside its row.
  const std::vector<CRect> covered = s.Where("cv"), b = s.Where("b");
  ASSERT_EQ(1u, covered.size());
  EXPECT_GE(covered[0].top, 20);
  EXPECT_LE(covered[0].bottom, 40);
  ASSERT_EQ(1u, b.size());
  EXPECT_GE(b[0].top, 40);
  EXPECT_LE(b[0].bottom, 60);
  // The selected cell is inverted by the second pass; the area beyond the columns is filled.
  EXPECT_EQ((std::vector<std::string>{"50,60,100,80"}), s.inverted);
  EXPECT_TRUE(std::any_of(s.fills.begin(), s.fills.end(),
                          [](const RecordingSurface::Fill& f) { return Text(f.rect) == "150,0,640,480"; }));
  EXPECT_TRUE(std::any_of(s.fills.begin(), s.fills.end(),
                          [](const RecordingSurface::Fill& f) { return Text(f.rect) == "0,80,150,480"; }));
}

TEST_F(OldDrawingTest, OnceUsedTheLinesBetweenEqualInteriorsAreLeftOut) {
  const DWORD yellow = 0x00FFFF, blue = 0xFF0000;
  grid.SetStyleRange(CGXCellRange(1, 1, 1, 2), CGXStyle().SetInterior(yellow));
  grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), CGXStyle().SetInterior(blue));
  grid.GetParam()->m_bOldDrawing = TRUE;
  EXPECT_EQ(6u, Paint().interiors.size());  // the six cells' interiors, every line kept
  grid.GetParam()->m_bOldDrawing = FALSE;
  const RecordingSurface s = Paint();
  // The vertical line between (1,1) and (1,2) takes the yellow; the line below (1,1) stays, as
  // (2,1) is blue.
  EXPECT_NE(std::find(s.interiors.begin(), s.interiors.end(), "99,20,100,39#" + std::to_string(yellow)),
            s.interiors.end());
  EXPECT_EQ(7u, s.interiors.size());
}

}  // namespace
