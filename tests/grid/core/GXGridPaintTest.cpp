// The steps of a paint without a window: the block of visible cells a clip box gives, the spans
// worked out before the block is drawn, the grid lines drawn in runs through the line operation
// (and broken inside a span), the kinds of line that operation draws, the inverted selection and
// current cell, and a spanned cell drawn once with its top-left cell's style, pane by pane where
// frozen rows or columns cut it.
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXProperties.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Str(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Fills and inversions in order, and the clip rectangle the surface has at each.
class ClipSurface : public CGXGridSurface {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
  void FillRect(const CRect& rect, DWORD rgb) override { ops.push_back("F " + Str(rect) + " " + std::to_string(rgb)); }
  void InvertRect(const CRect& rect) override { ops.push_back("I " + Str(rect)); }
  void DrawTextLine(int, int, LPCTSTR psz, int n, DWORD, const CRect&) override { texts.emplace_back(psz, (size_t)n); }
  void SelectFont(const CGXFont&, int) override {}
  void SetClipRect(const CRect* pRect) override { clip = pRect != nullptr ? *pRect : CRect(); }
  BOOL Has(const std::string& op) const {
    for (const std::string& o : ops)
      if (o == op)
        return TRUE;
    return FALSE;
  }
  std::vector<std::string> ops, texts;
  CRect clip;
};

// Cells of one rectangle merged.
class OneMerge : public CGXAbstractGridMergeCellsImp {
 public:
  explicit OneMerge(const CGXCellRange& range) : m_range(range) {}
  void SetMergeCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayMergeCells(CGXGridCore*, const CGXCellRange&, ROWCOL, ROWCOL) override {}
  BOOL EvalMergeCells(CGXGridCore*, const CGXCellRange&, CGXCellRange*) override { return FALSE; }
  CGXCellRange* GetMergedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int) override {
    if (!m_range.IsCellInRange(nRow, nCol))
      return nullptr;
    range = m_range;
    return &range;
  }
  void RedrawMergedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToMerged(CGXGridCore*, CGXCellRange&) override {}

 private:
  CGXCellRange m_range;
};

// An engine that writes down the paint steps it is taken through; cells are recorded (with the
// clip in force and the value of the style they get), not drawn.
class PaintGrid : public CGXGridCore {
 public:
  void DrawGridRange(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, CGXGridSurface& surface) override {
    log.push_back("range " + std::to_string(nTop) + "," + std::to_string(nLeft) + "," + std::to_string(nBottom) +
                  "," + std::to_string(nRight));
    CGXGridCore::DrawGridRange(nTop, nLeft, nBottom, nRight, surface);
  }
  BOOL DrawHookGridArea(const CGXCellRange& range, ROWCOL fr, ROWCOL fc, ROWCOL nTopRow, ROWCOL nLeftCol,
                        ROWCOL nLastRow, ROWCOL nLastCol, CGXCellRange* pChanged) override {
    log.push_back("hook " + std::to_string(range.top) + "," + std::to_string(range.left) + "," +
                  std::to_string(range.bottom) + "," + std::to_string(range.right) + " " + std::to_string(fr) + "," +
                  std::to_string(fc) + " " + std::to_string(nTopRow) + "," + std::to_string(nLeftCol) + " " +
                  std::to_string(nLastRow) + "," + std::to_string(nLastCol));
    return CGXGridCore::DrawHookGridArea(range, fr, fc, nTopRow, nLeftCol, nLastRow, nLastCol, pChanged);
  }
  void DrawGridLine(CGXGridSurface& surface, int x, int y, int w, int h, int nMode, ROWCOL nIndex,
                    UINT flags) override {
    lines.push_back(Str(CRect(x, y, x + w, y + h)) + " m" + std::to_string(nMode));
    CGXGridCore::DrawGridLine(surface, x, y, w, h, nMode, nIndex, flags);
  }
  void DrawInvertCell(CGXGridSurface& surface, ROWCOL nRow, ROWCOL nCol, int l, int t, int r, int b) override {
    log.push_back("invert " + std::to_string(nRow) + "," + std::to_string(nCol) + " " + Str(CRect(l, t, r, b)));
    CGXGridCore::DrawInvertCell(surface, nRow, nCol, l, t, r, b);
  }
  void DrawCell(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override {
    const ClipSurface* pClip = dynamic_cast<const ClipSurface*>(&surface);
    cells.push_back(std::to_string(nRow) + "," + std::to_string(nCol) + " " + Str(rect) + " clip " +
                    (pClip != nullptr ? Str(pClip->clip) : std::string("-")) + " " +
                    std::string((LPCTSTR)style.GetValue()));
    if (log.empty() || log.back() != "cell")
      log.push_back("cell");
  }
  // Cells whose values a recalculation changed, as a formula sheet would report them.
  BOOL IsCellValueChanged(ROWCOL nRow, ROWCOL nCol) override {
    for (const auto& cell : changed)
      if (cell.first == nRow && cell.second == nCol)
        return TRUE;
    return CGXGridCore::IsCellValueChanged(nRow, nCol);
  }
  void TakeFocus() { m_bHasFocus = TRUE; }
  std::vector<std::string> log, lines, cells;
  std::vector<std::pair<ROWCOL, ROWCOL>> changed;
};

// Ten rows 10 pixels high and six columns 20 wide (headers too) in a 200 by 100 client area: the
// columns end at x 140, the rows fill the height.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    grid.m_rectHeadlessClient = CRect(0, 0, 200, 100);
    ASSERT_TRUE(grid.SetRowCount(10));
    ASSERT_TRUE(grid.SetColCount(6));
    grid.SetRowHeight(0, 10, 10);
    grid.SetColWidth(0, 6, 20);
  }
  CGXProperties& Props() { return *grid.GetParam()->GetProperties(); }
  DWORD Color(int n) { return GXResolveColor(Props().GetColor(n)) & 0xFFFFFF; }
  PaintGrid grid;
  ClipSurface surface;
};

TEST_F(PaintTest, AClipBoxGivesTheBlockOfVisibleCellsItMeets) {
  struct Case {
    CRect clip;
    const char* range;
    BOOL bBeyondFilled;  // the area right of the last column
  };
  const Case kCases[] = {
      {CRect(0, 0, 200, 100), "range 0,0,9,6", TRUE},
      {CRect(45, 25, 65, 35), "range 2,2,3,3", FALSE},
      // Right of the last column: the index is clamped to the last column, and the area beyond
      // is filled.
      {CRect(150, 0, 200, 100), "range 0,6,9,6", TRUE},
      {CRect(0, 0, 200, 10), "range 0,0,0,6", TRUE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.range);
    grid.log.clear();
    ClipSurface s;
    grid.OnGridDraw(s, c.clip);
    ASSERT_FALSE(grid.log.empty());
    EXPECT_EQ(grid.log.front(), c.range);
    EXPECT_EQ(s.Has("F 140,0,200,100 " + std::to_string(Color(CGXProperties::colorBackground))), c.bBeyondFilled);
  }
  // An update lock or an empty box draws nothing.
  grid.log.clear();
  grid.OnGridDraw(surface, CRect(300, 300, 400, 400));
  grid.GetParam()->m_bLockUpdate = TRUE;
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  grid.GetParam()->m_bLockUpdate = FALSE;
  EXPECT_TRUE(grid.log.empty());
  EXPECT_TRUE(surface.ops.empty());
}

// A block asked for directly with indices out of order or past the grid draws nothing, or stops at
// the last row and column and the grid's edge.
TEST_F(PaintTest, ABlockOutOfOrderOrPastTheGridIsCutToWhatThereIs) {
  struct Case {
    ROWCOL nTop, nLeft, nBottom, nRight;
    size_t nCells;
  };
  const Case kCases[] = {
      {5, 2, 4, 3, 0},                                   // rows out of order
      {2, 5, 3, 4, 0},                                   // columns out of order
      {0, 0, (ROWCOL)-2, (ROWCOL)-2, 10 * 7},            // to the end: rows 0-9 fill the height
      {9, 6, 500, 500, 1},                               // the last visible cell
      {(ROWCOL)-2, (ROWCOL)-2, (ROWCOL)-2, (ROWCOL)-2, 0},  // far past the last row and column
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.nTop) + "," + std::to_string(c.nLeft));
    grid.cells.clear();
    ClipSurface s;
    grid.DrawGridRange(c.nTop, c.nLeft, c.nBottom, c.nRight, s);
    EXPECT_EQ(grid.cells.size(), c.nCells);
  }
}

TEST_F(PaintTest, TheSpansOfTheBlockAreWorkedOutBeforeItsCellsAreDrawn) {
  ASSERT_TRUE(grid.SetFrozenRows(2));
  grid.SetTopRow(5, 0);
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  // Rows 0-2 frozen, then 5 to 10 (the last); every column.
  ASSERT_GE(grid.log.size(), 3u);
  EXPECT_EQ(grid.log[1], "hook 0,0,10,6 2,0 5,1 10,6");
  EXPECT_EQ(grid.log[2], "cell");
}

TEST_F(PaintTest, GridLinesAreDrawnInRunsAndBreakInsideASpan) {
  struct Line {
    const char* line;
    BOOL bDrawn;
  };
  // Without a span: one vertical line per column down the rows 1-9, one horizontal line per row
  // across the columns 1-6.
  const Line kPlain[] = {{"59,10,60,100 m1", TRUE}, {"139,10,140,100 m1", TRUE}, {"20,39,140,40 m2", TRUE},
                         {"20,99,140,100 m2", TRUE}, {"19,10,20,100 m1", FALSE}};
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  for (const Line& l : kPlain) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(std::count(grid.lines.begin(), grid.lines.end(), l.line), l.bDrawn ? 1 : 0);
  }
  // Cells (3, 2) to (4, 3) merged: the line between columns 2 and 3 stops above row 3 and goes on
  // below row 4; the line between rows 3 and 4 stops left of column 2 and goes on right of 3.
  grid.SetMergeCellsImp(new OneMerge(CGXCellRange(3, 2, 4, 3)));
  grid.lines.clear();
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  const Line kSpanned[] = {{"59,10,60,30 m1", TRUE},  {"59,50,60,100 m1", TRUE}, {"59,10,60,100 m1", FALSE},
                           {"20,39,40,40 m2", TRUE},  {"80,39,140,40 m2", TRUE}, {"20,49,140,50 m2", TRUE},
                           {"79,10,80,100 m1", TRUE}};
  for (const Line& l : kSpanned) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(std::count(grid.lines.begin(), grid.lines.end(), l.line), l.bDrawn ? 1 : 0);
  }
}

TEST_F(PaintTest, TheLineOperationDrawsEachKindOfLine) {
  const DWORD grid0 = Color(CGXProperties::colorGridLines), track = Color(CGXProperties::colorTrackingLine),
              drag = Color(CGXProperties::colorDraggingLine);
  auto F = [](const char* r, DWORD rgb) { return std::string("F ") + r + " " + std::to_string(rgb); };
  struct Case {
    UINT flags;
    int nMode;
    BOOL bPrintingBlackWhite;
    CRect line;
    std::vector<std::string> ops;
  };
  const Case kCases[] = {
      {0, 1, FALSE, CRect(5, 0, 6, 4), {F("5,0,6,4", grid0)}},
      {1, 1, FALSE, CRect(5, 0, 6, 4), {F("5,0,6,4", track)}},
      {8, 1, FALSE, CRect(5, 0, 6, 4), {"I 5,0,6,4"}},
      {4, 1, FALSE, CRect(5, 0, 6, 4), {"I 5,0,6,4"}},
      {12, 1, FALSE, CRect(5, 0, 6, 4), {"I 5,0,6,4"}},
      // Bit 2 with another bit is no inversion.
      {5, 1, FALSE, CRect(5, 0, 6, 4), {F("5,0,6,4", track)}},
      // Dotted: the line in the grid-line colour, every other pixel from the start in the dragging
      // colour, down or across.
      {2, 1, FALSE, CRect(5, 0, 6, 4), {F("5,0,6,4", grid0), F("5,0,6,1", drag), F("5,2,6,3", drag)}},
      {2, 2, FALSE, CRect(0, 7, 3, 8), {F("0,7,3,8", grid0), F("0,7,1,8", drag), F("2,7,3,8", drag)}},
      // A printout in black and white draws black.
      {0, 1, TRUE, CRect(5, 0, 6, 4), {F("5,0,6,4", 0)}},
      {1, 2, TRUE, CRect(0, 7, 3, 8), {F("0,7,3,8", 0)}},
      // Nothing for an empty line.
      {0, 1, FALSE, CRect(5, 0, 5, 4), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags * 10 + c.nMode);
    Props().m_bBlackWhite = c.bPrintingBlackWhite;
    grid.SetPrinting(c.bPrintingBlackWhite);
    ClipSurface s;
    grid.DrawGridLine(s, c.line.left, c.line.top, c.line.Width(), c.line.Height(), c.nMode, 0, c.flags);
    EXPECT_EQ(s.ops, c.ops);
  }
  grid.SetPrinting(FALSE);
}

TEST_F(PaintTest, TheSelectionIsInvertedButTheCurrentCellOnlyAsItsModeSays) {
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  const CRect cur(60, 30, 80, 40);
  struct Case {
    const char* name;
    ROWCOL nRow, nCol;
    WORD nInvertMode;
    BOOL bFollows;
    std::vector<std::string> ops;
  };
  const Case kCases[] = {
      {"another cell", 2, 2, 2, FALSE, {"I 60,30,80,40"}},
      {"the current cell", 3, 3, 2, FALSE, {}},
      {"the current cell, inverted mode", 3, 3, 1, FALSE, {"I 60,30,80,40"}},
      // A frame of strips that do not overlap.
      {"the current cell, selection follows",
       3,
       3,
       2,
       TRUE,
       {"I 60,30,80,32", "I 60,38,80,40", "I 60,32,62,38", "I 78,32,80,38"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_nInvertCurrentCell = c.nInvertMode;
    grid.GetParam()->m_bSelectionFollowsCurrentCell = c.bFollows;
    ClipSurface s;
    grid.DrawInvertCell(s, c.nRow, c.nCol, cur.left, cur.top, cur.right, cur.bottom);
    EXPECT_EQ(s.ops, c.ops);
  }
  // In a paint every selected cell goes to the operation, the current one too; a merged area is
  // inverted once over its visible part.
  grid.GetParam()->m_nInvertCurrentCell = 2;
  grid.GetParam()->m_bSelectionFollowsCurrentCell = FALSE;
  grid.SetMergeCellsImp(new OneMerge(CGXCellRange(5, 1, 6, 2)));
  grid.SelectRange(CGXCellRange(3, 1, 6, 3));
  grid.log.clear();
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  std::vector<std::string> inverted;
  for (const std::string& e : grid.log)
    if (e.rfind("invert", 0) == 0)
      inverted.push_back(e);
  EXPECT_EQ(inverted, (std::vector<std::string>{"invert 3,1 20,30,40,40", "invert 3,2 40,30,60,40",
                                                "invert 3,3 60,30,80,40", "invert 4,1 20,40,40,50",
                                                "invert 4,2 40,40,60,50", "invert 4,3 60,40,80,50",
                                                "invert 5,1 20,50,60,70", "invert 5,3 60,50,80,60",
                                                "invert 6,3 60,60,80,70"}));
  EXPECT_FALSE(surface.Has("I 60,30,80,40"));
  EXPECT_TRUE(surface.Has("I 20,50,60,70"));
}

// A request to invert the current cell once overrides its mode for the next inversion only.
TEST_F(PaintTest, TheOneShotInvertRequestInvertsTheCurrentCellOnce) {
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  grid.GetParam()->m_nInvertCurrentCell = 2;
  grid.m_bInvertCurrentOnce = TRUE;
  ClipSurface first, second;
  grid.DrawInvertCell(first, 3, 3, 60, 30, 80, 40);
  EXPECT_EQ(first.ops, std::vector<std::string>{"I 60,30,80,40"});
  EXPECT_FALSE(grid.m_bInvertCurrentOnce);
  grid.DrawInvertCell(second, 3, 3, 60, 30, 80, 40);
  EXPECT_TRUE(second.ops.empty());
}

// The line that closes the cells: below a row across the visible columns, or right of a column
// down the visible rows, one pixel further in with the lines at the right and bottom edge, and
// never outside the grid rectangle.
TEST_F(PaintTest, TheSeparatorLineLiesAtTheEdgeOfItsRowOrColumn) {
  struct Case {
    const char* name;
    int nMode;
    ROWCOL nIndex;
    BOOL bRightBottom;
    const char* line;  // empty: nothing drawn
  };
  const Case kCases[] = {
      {"right of the last column", 1, 6, FALSE, "140,0,141,100 m1"},
      {"right of the last column, lines right", 1, 6, TRUE, "139,0,140,100 m1"},
      {"below a row", 2, 3, FALSE, "0,40,140,41 m2"},
      {"below a row, lines at the bottom", 2, 3, TRUE, "0,39,140,40 m2"},
      {"below a row past the grid rectangle", 2, 9, FALSE, ""},
      {"an index far beyond the grid", 2, (ROWCOL)-1, FALSE, ""},
      {"a column index far beyond the grid", 1, (ROWCOL)-1, TRUE, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_bGridLinesRightBottom = c.bRightBottom;
    grid.lines.clear();
    ClipSurface s;
    grid.DrawSeparatorLine(s, c.nMode, c.nIndex, 0);
    EXPECT_EQ(grid.lines, c.line[0] != 0 ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

// After a recalculation only the rows that hold a changed value are drawn; the cells of the other
// rows are noted (an off-screen paint leaves them out) and keep their inversions, which inverting
// again would undo.
TEST_F(PaintTest, AChangedCellsPaintDrawsOnlyTheRowsWithAChangedValue) {
  grid.SelectRange(CGXCellRange(2, 1, 5, 1));
  grid.changed = {{4, 3}};
  grid.m_bChangedCellsMode = TRUE;
  grid.log.clear();
  grid.cells.clear();
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  grid.m_bChangedCellsMode = FALSE;
  ASSERT_EQ(grid.cells.size(), 7u);
  for (const std::string& cell : grid.cells)
    EXPECT_EQ(cell.rfind("4,", 0), 0u) << cell;
  std::vector<std::string> inverted;
  for (const std::string& e : grid.log)
    if (e.rfind("invert", 0) == 0)
      inverted.push_back(e);
  EXPECT_EQ(inverted, std::vector<std::string>{"invert 4,1 20,40,40,50"});
  // Nine rows of seven cells kept, the drawn row not among them.
  EXPECT_EQ(grid.m_skippedCells.size(), 63u);
  for (const CRect& cell : grid.m_skippedCells)
    EXPECT_NE(cell.top, 40) << Str(cell);
  // An ordinary paint draws every row and keeps nothing.
  grid.cells.clear();
  grid.OnGridDraw(surface, CRect(0, 0, 200, 100));
  EXPECT_EQ(grid.cells.size(), 70u);
  EXPECT_TRUE(grid.m_skippedCells.empty());
}

// The current cell's frame is inverted again only where the changed-cells paint drew: on a kept
// row the screen shows it still.
TEST_F(PaintTest, AChangedCellsPaintFramesTheCurrentCellOnlyOnADrawnRow) {
  grid.changed = {{4, 3}};
  struct Case {
    ROWCOL nRow;
    const char* leftStrip;
    BOOL bFramed;
  };
  // Each inversion with the clip it is made in: the band of the row drawn.
  class BandSurface : public ClipSurface {
   public:
    void InvertRect(const CRect& rect) override { ops.push_back("I " + Str(rect) + " in " + Str(clip)); }
  };
  const Case kCases[] = {{7, "I 100,70,101,80 in 0,70,200,80", FALSE}, {4, "I 100,40,101,50 in 0,40,200,50", TRUE}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.leftStrip);
    ASSERT_TRUE(grid.ChangeCurrentCell(c.nRow, 5));
    grid.TakeFocus();
    grid.m_bChangedCellsMode = TRUE;
    BandSurface s;
    grid.OnGridDraw(s, CRect(0, 0, 200, 100));
    grid.m_bChangedCellsMode = FALSE;
    EXPECT_EQ(s.Has(c.leftStrip), c.bFramed);
  }
}

// Neighbouring cells of one interior are filled by one rectangle and leave their own fill out; a
// cell alone, or one of another interior, fills itself.
TEST(GridPaintBackgrounds, NeighboursOfOneInteriorAreFilledAsOneRectangle) {
  GXInstallControlStandIns();
  CGXGridCore grid;
  grid.InitialSetUp();
  grid.m_rectHeadlessClient = CRect(0, 0, 200, 100);
  ASSERT_TRUE(grid.SetRowCount(10));
  ASSERT_TRUE(grid.SetColCount(6));
  grid.SetRowHeight(0, 10, 10);
  grid.SetColWidth(0, 6, 20);
  const DWORD kRed = 0x0000FF, kBlue = 0xFF0000;  // red and blue as packed colours
  grid.SetStyleRange(CGXCellRange(3, 2, 3, 4), CGXStyle().SetInterior(kRed));
  grid.SetStyleRange(CGXCellRange(3, 5, 3, 5), CGXStyle().SetInterior(kBlue));
  grid.SetStyleRange(CGXCellRange(5, 1, 5, 1), CGXStyle().SetInterior(kRed));
  ClipSurface s;
  grid.OnGridDraw(s, CRect(0, 0, 200, 100));
  struct Case {
    std::string op;
    BOOL bDrawn;
  };
  const Case kCases[] = {
      {"F 40,30,100,40 " + std::to_string(kRed), TRUE},  // the run of three, grid-line pixels too
      {"F 40,30,59,39 " + std::to_string(kRed), FALSE},  // none of its cells fills itself
      {"F 60,30,79,39 " + std::to_string(kRed), FALSE},
      {"F 100,30,119,39 " + std::to_string(kBlue), TRUE},  // another interior: alone
      {"F 20,50,39,59 " + std::to_string(kRed), TRUE},     // alone in its row
  };
  for (const Case& c : kCases)
    EXPECT_EQ(s.Has(c.op), c.bDrawn) << c.op;
  EXPECT_FALSE(grid.m_bCellBackgroundFilled);
}

// A span cut by the frozen rows and columns: drawn at its first cell only, as one cell of the
// top-left cell's style, in every pane it shows in, each pane clipped to its part and laid out as
// if the whole span lay there.
TEST_F(PaintTest, ASpanAcrossTheFrozenBoundaryIsDrawnPaneByPane) {
  struct Case {
    const char* name;
    ROWCOL nFrozenRows, nFrozenCols, nTopRow, nLeftCol;
    CGXCellRange span;
    std::vector<std::string> drawn;  // the span's DrawCell calls
  };
  const Case kCases[] = {
      {"no frozen lines", 0, 0, 1, 1, CGXCellRange(3, 2, 4, 3), {"3,2 40,30,80,50 clip 40,30,80,50 anchor"}},
      // Rows 0-2 stay, row 3 is scrolled away: the frozen part shows row 2 of a span laid out down
      // to row 5; the scrolled part rows 4-5 of one laid out up from row 2.
      {"frozen rows",
       2,
       0,
       4,
       1,
       CGXCellRange(2, 2, 5, 3),
       {"2,2 40,20,80,60 clip 40,20,80,30 anchor", "2,2 40,10,80,50 clip 40,30,80,50 anchor"}},
      // Columns 0-2 stay too, column 3 is scrolled away: four panes.
      {"frozen rows and columns",
       2,
       2,
       4,
       4,
       CGXCellRange(2, 2, 5, 5),
       {"2,2 40,20,120,60 clip 40,20,60,30 anchor", "2,2 20,20,100,60 clip 60,20,100,30 anchor",
        "2,2 40,10,120,50 clip 40,30,60,50 anchor", "2,2 20,10,100,50 clip 60,30,100,50 anchor"}},
      // The span's frozen part is all there is: one pane, clipped to it.
      {"scrolled out below the frozen rows",
       2,
       0,
       6,
       1,
       CGXCellRange(1, 1, 4, 1),
       {"1,1 20,10,40,50 clip 20,10,40,30 anchor"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PaintGrid g;
    g.InitialSetUp();
    g.m_rectHeadlessClient = CRect(0, 0, 200, 100);
    ASSERT_TRUE(g.SetRowCount(10));
    ASSERT_TRUE(g.SetColCount(6));
    g.SetRowHeight(0, 10, 10);
    g.SetColWidth(0, 6, 20);
    ASSERT_TRUE(g.SetFrozenRows(c.nFrozenRows));
    ASSERT_TRUE(g.SetFrozenCols(c.nFrozenCols));
    g.SetTopRow(c.nTopRow, 0);
    g.SetLeftCol(c.nLeftCol, 0);
    ASSERT_EQ(g.GetTopRow(), c.nTopRow);
    ASSERT_EQ(g.GetLeftCol(), c.nLeftCol);
    // Every cell has a value of its own; the span shows its top-left cell's.
    for (ROWCOL r = 1; r <= 10; ++r)
      for (ROWCOL col = 1; col <= 6; ++col)
        g.SetValueRange(CGXCellRange(r, col, r, col), "cell");
    g.SetValueRange(CGXCellRange(c.span.top, c.span.left, c.span.top, c.span.left), "anchor");
    g.SetMergeCellsImp(new OneMerge(c.span));
    ClipSurface s;
    g.OnGridDraw(s, CRect(0, 0, 200, 100));
    std::vector<std::string> spanned;
    for (const std::string& e : g.cells) {
      const ROWCOL r = (ROWCOL)std::stoul(e), col = (ROWCOL)std::stoul(e.substr(e.find(',') + 1));
      // No cell of the span is drawn on its own.
      if (c.span.IsCellInRange(r, col))
        spanned.push_back(e);
    }
    EXPECT_EQ(spanned, c.drawn);
  }
}

// The block's cells of a span share one style, its top-left cell's, and the first of them is the
// only one that draws; a merged span does not draw over the cell whose editor is open.
TEST_F(PaintTest, ASpansCellsShareTheTopLeftStyleAndAnOpenEditorKeepsItsCell) {
  grid.SetMergeCellsImp(new OneMerge(CGXCellRange(2, 2, 3, 4)));
  GXDrawingContext ctx;
  grid.PrepareDrawingContext(ctx, surface, CRect(0, 0, 200, 100));
  const CGXStyle* pAnchor = ctx.styles[ctx.Cell(2, 2)];
  ASSERT_NE(pAnchor, nullptr);
  for (ROWCOL i = 2; i <= 3; ++i)
    for (ROWCOL j = 2; j <= 4; ++j) {
      const WORD flags = ctx.cellFlags[ctx.Cell(i, j)];
      EXPECT_EQ(ctx.styles[ctx.Cell(i, j)], pAnchor) << i << "," << j;
      EXPECT_TRUE(flags & GXDrawingContext::cellSpanned);
      EXPECT_EQ((flags & GXDrawingContext::cellSpanFollower) != 0, i != 2 || j != 2) << i << "," << j;
    }
  EXPECT_FALSE(ctx.cellFlags[ctx.Cell(2, 5)] & GXDrawingContext::cellSpanned);

  // The editor of cell (3, 3) open: the span is drawn around it, and the cell on its own (under no
  // clip: the span gives back the surface's own).
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  CGXControl* pControl = grid.GetActiveCellControl();
  ASSERT_NE(pControl, nullptr);
  pControl->SetActive(TRUE);
  grid.cells.clear();
  ClipSurface s;
  grid.OnGridDraw(s, CRect(0, 0, 200, 100));
  std::vector<std::string> inSpan;
  for (const std::string& e : grid.cells)
    if (e.rfind("2,2 ", 0) == 0 || e.rfind("3,3 ", 0) == 0)
      inSpan.push_back(e.substr(0, e.rfind(' ')));
  EXPECT_EQ(inSpan, (std::vector<std::string>{"2,2 40,20,100,40 clip 40,20,100,30", "2,2 40,20,100,40 clip 40,30,60,40",
                                              "2,2 40,20,100,40 clip 80,30,100,40", "3,3 60,30,80,40 clip 0,0,0,0"}));
  pControl->SetActive(FALSE);
}

}  // namespace
