// Selecting and resizing by the user, driven as the window drives the engine (button down, moves
// and button up at points), over a grid of 20-pixel rows and 50-pixel columns with one header row
// and one header column: the selected ranges that come out, deselecting part of a block, and the
// stored sizes (with undo) that a dragged or double-clicked boundary leaves, and the marks (the
// drag-line window, the inverted line) shown while a boundary is dragged.
#include "FeatureTestSupport.h"
#include "GXEditStandIn.h"
#include "GXUserDragSelectRangeImp.h"
#include "GXUserResizeCellsImp.h"
#include "GXUserSelectRangeImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const int kRowHeight = 20, kColWidth = 50;

CPoint CellPoint(ROWCOL nRow, ROWCOL nCol) {
  return CPoint((int)nCol * kColWidth + kColWidth / 2, (int)nRow * kRowHeight + kRowHeight / 2);
}

CGXCellRange Rows(ROWCOL a, ROWCOL b) { return CGXCellRange().SetRows(a, b); }
CGXCellRange Cols(ROWCOL a, ROWCOL b) { return CGXCellRange().SetCols(a, b); }
CGXCellRange Table() { return CGXCellRange().SetTable(); }

class UserGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.AttachCommandFactory();
    grid.SetRowCount(10);
    grid.SetColCount(8);
    grid.SetRowHeight(0, 10, kRowHeight);
    grid.SetColWidth(0, 8, kColWidth);
    grid.GetParam()->ClearUndoList();
  }
  std::vector<CGXCellRange> Selection() const {
    std::vector<CGXCellRange> out;
    const CGXRangeList& list = grid.GetParam()->m_selection;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
      out.push_back(*list.GetRangeAt(pos)), list.GetNext(pos);
    return out;
  }
  void Drag(CPoint from, CPoint to, UINT nFlags = 0) {
    grid.HandleLeftButtonDown(nFlags | GX_MK_LBUTTON, from);
    grid.HandleMouseMove(nFlags | GX_MK_LBUTTON, to);
    grid.HandleLeftButtonUp(nFlags, to);
  }
  CGXGridCore grid;
};

TEST_F(UserGridTest, MouseGesturesGiveTheseSelections) {
  struct Step {
    CPoint from, to;
    UINT nFlags;
  };
  struct Case {
    const char* name;
    WORD nSpecialMode;
    std::vector<Step> steps;
    std::vector<CGXCellRange> expected;
    UINT nKeysDown = 0;  // the keys held now, as the click reads them
  } cases[] = {
      {"a drag over cells", 0, {{CellPoint(2, 2), CellPoint(4, 3), 0}}, {CGXCellRange(2, 2, 4, 3)}},
      {"a drag backwards is normalised", 0, {{CellPoint(5, 5), CellPoint(3, 2), 0}}, {CGXCellRange(3, 2, 5, 5)}},
      {"a plain click selects nothing", 0, {{CellPoint(2, 2), CellPoint(2, 2), 0}}, {}},
      {"a drag into the headers stays among the cells", 0, {{CellPoint(3, 3), CellPoint(0, 0), 0}},
       {CGXCellRange(1, 1, 3, 3)}},
      {"row headers select whole rows", 0, {{CellPoint(3, 0), CellPoint(5, 0), 0}}, {Rows(3, 5)}},
      {"column headers select whole columns", 0, {{CellPoint(0, 4), CellPoint(0, 2), 0}}, {Cols(2, 4)}},
      {"the corner selects the table", 0, {{CellPoint(0, 0), CellPoint(0, 0), 0}}, {Table()}},
      {"the corner again takes the table away", 0,
       {{CellPoint(0, 0), CellPoint(0, 0), 0}, {CellPoint(0, 0), CellPoint(0, 0), 0}}, {}},
      {"a new drag replaces the old selection", 0,
       {{CellPoint(2, 2), CellPoint(3, 3), 0}, {CellPoint(6, 6), CellPoint(7, 7), 0}}, {CGXCellRange(6, 6, 7, 7)}},
      {"Ctrl adds a range", 0,
       {{CellPoint(2, 2), CellPoint(3, 3), 0}, {CellPoint(6, 6), CellPoint(7, 7), GX_MK_CONTROL}},
       {CGXCellRange(2, 2, 3, 3), CGXCellRange(6, 6, 7, 7)}},
      {"a Ctrl click keeps its one cell", 0,
       {{CellPoint(2, 2), CellPoint(3, 3), 0}, {CellPoint(6, 6), CellPoint(6, 6), GX_MK_CONTROL}},
       {CGXCellRange(2, 2, 3, 3), CGXCellRange(6, 6, 6, 6)}},
      {"Shift extends from the anchor", 0,
       {{CellPoint(2, 2), CellPoint(3, 3), 0}, {CellPoint(5, 4), CellPoint(5, 4), GX_MK_SHIFT}},
       {CGXCellRange(2, 2, 5, 4)}},
      {"single-row list mode selects the row", 1, {{CellPoint(4, 3), CellPoint(4, 3), 0}}, {Rows(4, 4)}},
      {"single-row list mode ignores Ctrl", 1,
       {{CellPoint(2, 3), CellPoint(2, 3), 0}, {CellPoint(4, 3), CellPoint(4, 3), GX_MK_CONTROL}}, {Rows(4, 4)}},
      {"a Ctrl click on a selected row's header takes the row away", 0,
       {{CellPoint(2, 0), CellPoint(3, 0), 0}, {CellPoint(3, 0), CellPoint(3, 0), GX_MK_CONTROL}}, {Rows(2, 2)},
       GX_MK_CONTROL},
      {"a Ctrl click on a selected column's header takes the column away", 0,
       {{CellPoint(0, 2), CellPoint(0, 4), 0}, {CellPoint(0, 2), CellPoint(0, 2), GX_MK_CONTROL}}, {Cols(3, 4)},
       GX_MK_CONTROL},
      {"a Ctrl click on the corner adds the table and takes no row away", 0,
       {{CellPoint(2, 0), CellPoint(3, 0), 0}, {CellPoint(0, 0), CellPoint(0, 0), GX_MK_CONTROL}},
       {Rows(2, 3), Table()}, GX_MK_CONTROL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_selection.DeleteAll();
    grid.m_userTrack.posSelRange = nullptr;
    grid.GetParam()->m_nSpecialMode = c.nSpecialMode;
    grid.m_nHeadlessKeys = c.nKeysDown;
    for (const Step& s : c.steps)
      Drag(s.from, s.to, s.nFlags);
    grid.m_nHeadlessKeys = 0;
    EXPECT_EQ(c.expected, Selection());
    EXPECT_FALSE(grid.WndHasCapture());
  }
}

TEST_F(UserGridTest, WithTheSelectionFollowingTheCurrentCellADragStillSelectsItsRange) {
  // The press moves the current cell after the select feature began its range: the move must not
  // take the selection (and the range being built) away under it.
  grid.GetParam()->m_bSelectionFollowsCurrentCell = TRUE;
  Drag(CellPoint(2, 2), CellPoint(4, 3));
  EXPECT_EQ(std::vector<CGXCellRange>{CGXCellRange(2, 2, 4, 3)}, Selection());
  Drag(CellPoint(6, 5), CellPoint(5, 4), GX_MK_CONTROL);
  EXPECT_EQ((std::vector<CGXCellRange>{CGXCellRange(2, 2, 4, 3), CGXCellRange(5, 4, 6, 5)}), Selection());
}

TEST_F(UserGridTest, ShiftWithAnArrowAfterTheSelectionWasTakenAwayStartsFromTheCurrentCell) {
  // The selection goes while the select feature still remembers the range it built last: by the
  // grid's own clearing, and by a move of the current cell that the selection follows.
  const struct {
    const char* name;
    std::function<void(CGXGridCore&)> takeAway;
  } cases[] = {
      {"cleared", [](CGXGridCore& g) { g.ClearSelection(); }},
      // A stored layout read into the parameter object empties the list behind the grid's back.
      {"emptied in the parameter object", [](CGXGridCore& g) { g.GetParam()->m_selection.DeleteAll(); }},
      {"followed the current cell", [](CGXGridCore& g) {
         g.GetParam()->m_bSelectionFollowsCurrentCell = TRUE;
         g.ChangeCurrentCell(6, 6);
         g.GetParam()->m_bSelectionFollowsCurrentCell = FALSE;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drag(CellPoint(2, 2), CellPoint(4, 3));
    ASSERT_EQ(std::vector<CGXCellRange>{CGXCellRange(2, 2, 4, 3)}, Selection());
    c.takeAway(grid);
    ASSERT_TRUE(grid.ChangeCurrentCell(6, 6));
    grid.m_nHeadlessKeys = GX_MK_SHIFT;
    EXPECT_TRUE(grid.StepCurrentCellOrSelect(GX_DOWN, 1));
    grid.m_nHeadlessKeys = 0;
    EXPECT_EQ(std::vector<CGXCellRange>{CGXCellRange(6, 6, 7, 6)}, Selection());
  }
}

TEST_F(UserGridTest, PermissionBitsRefuseWhatTheyDoNotAllow) {
  grid.GetParam()->m_nAllowSelection = GX_SELROW | GX_SELMULTIPLE;
  Drag(CellPoint(2, 2), CellPoint(4, 4));
  EXPECT_TRUE(Selection().empty());
  Drag(CellPoint(0, 3), CellPoint(0, 4));
  EXPECT_TRUE(Selection().empty());
  Drag(CellPoint(2, 0), CellPoint(3, 0));
  EXPECT_EQ(std::vector<CGXCellRange>{Rows(2, 3)}, Selection());
  // Shift without its bit starts afresh instead of extending.
  Drag(CellPoint(6, 0), CellPoint(6, 0), GX_MK_SHIFT);
  EXPECT_EQ(std::vector<CGXCellRange>{Rows(6, 6)}, Selection());
}

TEST_F(UserGridTest, DeselectingLeavesThePartsAroundTheHole) {
  struct Case {
    const char* name;
    CGXCellRange selected, removed;
    std::vector<CGXCellRange> left;
  } cases[] = {
      {"the middle of a block", CGXCellRange(2, 2, 6, 6), CGXCellRange(4, 4, 4, 4),
       {CGXCellRange(2, 2, 3, 6), CGXCellRange(5, 2, 6, 6), CGXCellRange(2, 2, 6, 3), CGXCellRange(2, 5, 6, 6)}},
      {"rows out of rows stay rows", Rows(2, 8), Rows(4, 5), {Rows(2, 3), Rows(6, 8)}},
      {"columns out of the table stay columns", Table(), Cols(3, 4), {Cols(1, 2), Cols(5, 8)}},
      {"a column out of rows leaves cells", Rows(2, 4), Cols(3, 3),
       {CGXCellRange(2, 1, 4, 2), CGXCellRange(2, 4, 4, 8)}},
      {"the whole block", CGXCellRange(2, 2, 3, 3), CGXCellRange(1, 1, 5, 5), {}},
      {"a range apart", CGXCellRange(2, 2, 3, 3), CGXCellRange(5, 5, 6, 6), {CGXCellRange(2, 2, 3, 3)}},
  };
  CGXGridUserSelectRangeImp select;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.GetParam()->m_selection.DeleteAll();
    ASSERT_TRUE(select.SelectRange(&grid, c.selected, TRUE, TRUE));
    ASSERT_TRUE(select.SelectRange(&grid, c.removed, FALSE, TRUE));
    EXPECT_EQ(c.left, Selection());
  }
}

TEST_F(UserGridTest, ShiftWithTheArrowKeysExtendsFromTheCurrentCell) {
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 3));
  grid.m_nHeadlessKeys = GX_MK_SHIFT;
  EXPECT_TRUE(grid.StepCurrentCellOrSelect(GX_DOWN, 2));
  EXPECT_TRUE(grid.StepCurrentCellOrSelect(GX_RIGHT, 1));
  EXPECT_EQ(std::vector<CGXCellRange>{CGXCellRange(3, 3, 5, 4)}, Selection());
  grid.m_nHeadlessKeys = 0;
  EXPECT_TRUE(grid.StepCurrentCellOrSelect(GX_DOWN, 1));
  grid.m_nHeadlessKeys = GX_MK_SHIFT;
  EXPECT_TRUE(grid.StepCurrentCellOrSelect(GX_UP, 1));
  EXPECT_EQ(std::vector<CGXCellRange>{CGXCellRange(5, 4, 6, 4)}, Selection());
}

// --- dragging selected rows ------------------------------------------------------------------------

// The rows' first cells, as "1 2 3 ..." by the row each came from.
std::string RowOrder(CGXGridCore& grid) {
  std::string s;
  for (ROWCOL r = 1; r <= grid.GetRowCount(); ++r)
    s += std::string(grid.GetValueRowCol(r, 1)) + (r < grid.GetRowCount() ? " " : "");
  return s;
}

TEST_F(UserGridTest, DroppingABlockOfRowsMovesItInFrontOfTheTarget) {
  struct Case {
    ROWCOL nTarget;
    const char* order;
  } cases[] = {
      {1, "3 4 1 2 5 6 7 8 9 10"},  {2, "1 3 4 2 5 6 7 8 9 10"}, {3, "1 2 3 4 5 6 7 8 9 10"},
      {5, "1 2 3 4 5 6 7 8 9 10"},  {7, "1 2 5 6 3 4 7 8 9 10"}, {11, "1 2 5 6 7 8 9 10 3 4"},
      {0, "1 2 3 4 5 6 7 8 9 10"},
  };
  CGXGridUserDragSelectRangeImp drag;
  grid.m_userTrack.nDragMoveKind = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nTarget);
    for (ROWCOL r = 1; r <= 10; ++r)
      grid.SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(r).c_str());
    drag.Drop(&grid, 3, 4, c.nTarget);
    EXPECT_EQ(c.order, RowOrder(grid));
  }
}

TEST_F(UserGridTest, SelectedRowsAreDraggedByTheirHeader) {
  for (ROWCOL r = 1; r <= 10; ++r)
    grid.SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(r).c_str());
  grid.GetParam()->ClearUndoList();
  Drag(CellPoint(2, 0), CellPoint(3, 0));
  ASSERT_EQ(std::vector<CGXCellRange>{Rows(2, 3)}, Selection());
  // Pressed on the selected rows' header, the block moves; Ctrl starts no drag.
  Drag(CellPoint(2, 0), CellPoint(6, 0));
  EXPECT_EQ("1 4 5 2 3 6 7 8 9 10", RowOrder(grid));
  EXPECT_FALSE(grid.m_userTrack.bDragMoveActive);
  EXPECT_FALSE(grid.m_userTrack.bHoldBack);
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 10", RowOrder(grid));
  grid.GetParam()->m_selection.DeleteAll();
  CGXGridUserSelectRangeImp().SelectRange(&grid, Rows(2, 3), TRUE, FALSE);
  grid.HandleLeftButtonDown(GX_MK_LBUTTON | GX_MK_CONTROL, CellPoint(2, 0));
  EXPECT_FALSE(grid.m_userTrack.bDragMoveActive);
  grid.HandleLeftButtonUp(GX_MK_CONTROL, CellPoint(2, 0));
}

// --- resizing ---------------------------------------------------------------------------------------

// The right boundary of column c in the header row, and a point on the same row x pixels along.
CPoint ColBoundary(ROWCOL nCol) { return CPoint((int)(nCol + 1) * kColWidth - 1, kRowHeight / 2); }
CPoint RowBoundary(ROWCOL nRow) { return CPoint(kColWidth / 2, (int)(nRow + 1) * kRowHeight - 1); }

TEST_F(UserGridTest, DraggedBoundariesStoreTheseSizes) {
  struct Case {
    const char* name;
    WORD nResizeWord;
    BOOL bCols;
    int nBy;
    int nExpected;
    size_t nUndo;
  } cases[] = {
      {"a column wider (preview)", 0xB2, TRUE, 30, 79, 1},
      {"a column wider (live)", 0x102, TRUE, 30, 79, 1},
      {"a column narrower", 0xB2, TRUE, -20, 29, 1},
      {"below the minimum width", 0xB2, TRUE, -45, 5, 1},
      {"one pixel is no change", 0xB2, TRUE, 1, 50, 0},
      {"a row taller", 0xB2, FALSE, 12, 31, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SetColWidth(1, 8, kColWidth);
    grid.SetRowHeight(1, 10, kRowHeight);
    grid.GetParam()->ClearUndoList();
    grid.GetParam()->m_nAllowResizeCol = grid.GetParam()->m_nAllowResizeRow = c.nResizeWord;
    const CPoint from = c.bCols ? ColBoundary(2) : RowBoundary(3);
    const CPoint to = c.bCols ? CPoint(from.x + c.nBy, from.y) : CPoint(from.x, from.y + c.nBy);
    ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, from));
    ASSERT_TRUE(grid.m_userTrack.bResizeActive);
    grid.HandleMouseMove(GX_MK_LBUTTON, to);
    // While the button is held the stored size is the old one, unless the drag is live.
    if (!(c.nResizeWord & GX_RESIZE_LIVE)) {
      EXPECT_EQ(c.bCols ? kColWidth : kRowHeight, c.bCols ? grid.GetColWidth(2) : grid.GetRowHeight(3));
    }
    grid.HandleLeftButtonUp(0, to);
    EXPECT_FALSE(grid.m_userTrack.bResizeActive);
    EXPECT_EQ(c.nExpected, c.bCols ? grid.GetColWidth(2) : grid.GetRowHeight(3));
    EXPECT_EQ(c.nUndo, (size_t)grid.GetParam()->GetUndoList().GetCount());
    EXPECT_EQ(kColWidth, grid.GetColWidth(3));
    if (c.nUndo != 0) {
      ASSERT_TRUE(grid.Undo());
      EXPECT_EQ(c.bCols ? kColWidth : kRowHeight, c.bCols ? grid.GetColWidth(2) : grid.GetRowHeight(3));
    }
  }
}

// The marks a resize puts on the window, in order.
// A cell control that counts how often it is refreshed, and a grid whose every cell uses it.
class RefreshCountingControl : public CGXEditStandIn {
 public:
  using CGXEditStandIn::CGXEditStandIn;
  void Refresh() override {
    ++nRefreshes;
    CGXEditStandIn::Refresh();
  }
  int nRefreshes = 0;
};

class RefreshCountingGrid : public CGXGridCore {
 public:
  CGXControl* GetCellControl(ROWCOL, ROWCOL) override { return &control; }
  RefreshCountingControl control{this};
};

TEST(UserResizeEnd, TheEditedCellsControlIsRefreshedWhenASizeWasStored) {
  struct Case {
    const char* name;
    BOOL bFocus, bEditing;
    int nDelta;
    int nRefreshes;
  } cases[] = {
      {"a stored width with the focus", TRUE, TRUE, 20, 1},
      {"without the focus", FALSE, TRUE, 20, 0},
      {"a current cell that does not edit", TRUE, FALSE, 20, 0},
      {"a boundary moved less than 2 pixels", TRUE, TRUE, 1, 0},
  };
  FeatureState();
  for (const Case& c : cases) {
    RefreshCountingGrid grid;
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(10);
    grid.SetColCount(8);
    grid.SetRowHeight(0, 10, kRowHeight);
    grid.SetColWidth(0, 8, kColWidth);
    ASSERT_TRUE(grid.ChangeCurrentCell(3, 2)) << c.name;
    grid.control.SetActive(c.bEditing);
    grid.m_bHeadlessFocus = c.bFocus;
    grid.control.nRefreshes = 0;
    // Column 2's right boundary in the header row.
    const CPoint from(3 * kColWidth, kRowHeight / 2), to(from.x + c.nDelta, from.y);
    grid.HandleLeftButtonDown(GX_MK_LBUTTON, from);
    grid.HandleMouseMove(GX_MK_LBUTTON, to);
    grid.HandleLeftButtonUp(0, to);
    EXPECT_EQ(grid.GetColWidth(2), c.nDelta < 2 ? kColWidth : kColWidth + c.nDelta) << c.name;
    EXPECT_EQ(grid.control.nRefreshes, c.nRefreshes) << c.name;
  }
}

class RecordingLinePainter : public CGXResizeLinePainter {
 public:
  static std::string Text(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  void ShowDragLine(CGXGridCore*, const CRect& rect) override { calls.push_back("show " + Text(rect)); }
  void DestroyDragLine(CGXGridCore*) override { calls.push_back("destroy"); }
  void HideDragLine(CGXGridCore*) override { calls.push_back("hide"); }
  void InvertLine(CGXGridCore*, const CRect& rect) override { calls.push_back("invert " + Text(rect)); }
  std::vector<std::string> calls;
};

TEST_F(UserGridTest, TheDragLineAndTheInvertedLineFollowTheBoundary) {
  RecordingLinePainter painter;
  CGXResizeLinePainter* pOld = GXGetResizeLinePainter();
  GXSetResizeLinePainter(&painter);
  struct Uninstall {
    CGXResizeLinePainter* p;
    ~Uninstall() { GXSetResizeLinePainter(p); }
  } uninstall{pOld};
  // Column 2's boundary (its last pixel, 149) dragged to 169 and 179 and released there; the
  // lines run down to the last row's end (11 rows of 20 pixels).
  const std::string show = "show 149,0,150,220", at169 = "invert 168,0,169,220", at179 = "invert 178,0,179,220";
  struct Case {
    const char* name;
    WORD nResizeWord;
    BOOL bVerticalLines;
    std::vector<std::string> calls;
  } cases[] = {
      {"both", GX_RESIZE_SINGLE, TRUE, {show, at169, at169, at179, "destroy", at179}},
      {"no drag line", GX_RESIZE_SINGLE | GX_RESIZE_NODRAGLINE, TRUE, {at169, at169, at179, at179}},
      {"no grid lines, no drag line", GX_RESIZE_SINGLE, FALSE, {at169, at169, at179, at179}},
      {"no inverted line", GX_RESIZE_SINGLE | GX_RESIZE_NOINVERTLINE, TRUE, {show, "destroy"}},
      // A preview repaints the grid at each step, which takes the last line off; the lines begin
      // below the header row.
      {"preview", GX_RESIZE_SINGLE | GX_RESIZE_PREVIEW, TRUE,
       {"show 149,20,150,220", "invert 168,20,169,220", "invert 178,20,179,220", "destroy", "invert 178,20,179,220"}},
      {"live", GX_RESIZE_SINGLE | GX_RESIZE_LIVE, TRUE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SetColWidth(1, 8, kColWidth);
    grid.GetParam()->m_nAllowResizeCol = c.nResizeWord;
    grid.GetParam()->GetProperties()->m_bVerticalLines = c.bVerticalLines;
    painter.calls.clear();
    const CPoint from = ColBoundary(2);
    ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, from));
    grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(169, from.y));
    grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(179, from.y));
    grid.HandleLeftButtonUp(0, CPoint(179, from.y));
    EXPECT_EQ(c.calls, painter.calls);
    EXPECT_EQ(79, grid.GetColWidth(2));
  }
  grid.GetParam()->GetProperties()->m_bVerticalLines = TRUE;
  grid.SetColWidth(1, 8, kColWidth);
  // A row's boundary: the lines run across to the last column's end (9 columns of 50 pixels); a
  // cancelled drag takes both marks off.
  grid.GetParam()->m_nAllowResizeRow = GX_RESIZE_SINGLE;
  painter.calls.clear();
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, RowBoundary(3)));
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(RowBoundary(3).x, 95));
  grid.GetUserResizeCellsImp()->CancelResize(&grid);
  const std::vector<std::string> kRow = {"show 0,79,450,80", "invert 0,94,450,95", "destroy", "invert 0,94,450,95"};
  EXPECT_EQ(kRow, painter.calls);
  EXPECT_EQ(kRowHeight, grid.GetRowHeight(3));
}

TEST_F(UserGridTest, ResizingASelectedColumnSizesEverySelectedRun) {
  CGXGridUserSelectRangeImp select;
  select.SelectRange(&grid, Cols(2, 3), TRUE, FALSE);
  select.SelectRange(&grid, Cols(6, 6), TRUE, FALSE);
  Drag(ColBoundary(2), CPoint(ColBoundary(2).x + 20, ColBoundary(2).y));
  for (ROWCOL c : {2u, 3u, 6u})
    EXPECT_EQ(69, grid.GetColWidth(c)) << c;
  EXPECT_EQ(kColWidth, grid.GetColWidth(4));
  // One step of undo takes all of them back.
  ASSERT_TRUE(grid.Undo());
  for (ROWCOL c : {2u, 3u, 6u})
    EXPECT_EQ(kColWidth, grid.GetColWidth(c)) << c;
  // With the table selected the default width changes.
  grid.GetParam()->m_selection.DeleteAll();
  select.SelectRange(&grid, Table(), TRUE, FALSE);
  grid.StoreColWidth(5, -1);
  Drag(ColBoundary(2), CPoint(ColBoundary(2).x + 10, ColBoundary(2).y));
  EXPECT_EQ(59, grid.GetDefaultColWidth());
  EXPECT_EQ(59, grid.GetColWidth(5));
}

TEST_F(UserGridTest, DraggingToNothingHidesAndDoubleClickingShowsAgain) {
  // Dragged back past the left edge the column keeps the minimum; a size below 1 comes only
  // from a minimum of 0.
  grid.GetParam()->m_nMinTrackColWidth = 0;
  Drag(ColBoundary(3), CPoint(ColBoundary(3).x - kColWidth, ColBoundary(3).y));
  EXPECT_TRUE(grid.IsColHidden(3));
  // A double click on the boundary where the hidden column lies shows it.
  ROWCOL nRow = 0, nCol = 0;
  const CPoint at(3 * kColWidth + 3, kRowHeight / 2);
  const int nHit = grid.HitTest(at, &nRow, &nCol);
  ASSERT_TRUE(nHit == GX_HIDDENCOLHIT || nHit == GX_VERTLINE) << nHit;
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, at));
  EXPECT_FALSE(grid.IsColHidden(3));
}

TEST_F(UserGridTest, ADoubleClickGivesTheDefaultSizeBack) {
  grid.SetColWidth(4, 4, 90);
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, CPoint(4 * kColWidth + 89, kRowHeight / 2)));
  EXPECT_FALSE(grid.HasOwnColWidth(4));
  EXPECT_EQ(grid.GetDefaultColWidth(), grid.GetColWidth(4));
}

TEST_F(UserGridTest, FixedHeadersAndRefusingHooksStartNoResize) {
  CGXGridUserResizeCellsImp resize;
  grid.GetParam()->m_nAllowResizeCol = GX_RESIZE_SINGLE | GX_RESIZE_HEADERFIXED;
  EXPECT_FALSE(resize.StartResize(&grid, 0, 0, 2));
  EXPECT_TRUE(resize.StartResize(&grid, 0, 1, 2));
  resize.CancelResize(&grid);
  EXPECT_FALSE(grid.m_userTrack.bResizeActive);
  // A boundary of a direction that may not be resized is not this feature's.
  grid.GetParam()->m_nAllowResizeRow = 0;
  EXPECT_FALSE(resize.ButtonDown(&grid, GX_HORZLINE, 2, 0));
  EXPECT_TRUE(resize.ButtonDown(&grid, GX_VERTLINE, 0, 2));
  grid.HandleCancelMode();
  EXPECT_FALSE(grid.m_userTrack.bResizeActive);
  EXPECT_EQ(kColWidth, grid.GetColWidth(2));
}

// --- what a drag holds while it tracks: the scroll-bar lock, the drawing mode, the drop line ----------

// A grid that records the drawing mode and the scroll-bar lock at every stored size, counts the
// bar layouts made, and can refuse drops, moves and resizes.
class TrackingGrid : public CGXGridCore {
 public:
  BOOL StoreColWidth(ROWCOL nCol, int nWidth) override {
    stores.push_back(std::to_string(GetDrawMode()) + (Locked() ? " locked" : " free"));
    return CGXGridCore::StoreColWidth(nCol, nWidth);
  }
  // Asked for a layout while the bars are locked, the engine makes none.
  void UpdateScrollState(BOOL bRedrawNow, BOOL bOnlyIfCountsChanged) override {
    if (!Locked())
      ++nLayouts;
    CGXGridCore::UpdateScrollState(bRedrawNow, bOnlyIfCountsChanged);
  }
  BOOL CanDropRows(ROWCOL nTop, ROWCOL nBottom, ROWCOL nTarget) override {
    return (void)nTop, (void)nBottom, nTarget != nRefusedTarget;
  }
  BOOL ApproveMoveRows(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTarget) override {
    return (void)nFirst, (void)nLast, nTarget != nRefusedMove;
  }
  BOOL CanResizeColEx(ROWCOL nCol) override { return nCol != nFixedCol; }
  void WndInvalidateRect(const CRect* pRect, BOOL bErase) override {
    if (pRect != nullptr)
      invalidated.push_back(*pRect);
    CGXGridCore::WndInvalidateRect(pRect, bErase);
  }
  std::vector<CRect> invalidated;
  BOOL Locked() {
    const BOOL b = ExchangeScrollbarLock(TRUE);
    ExchangeScrollbarLock(b);
    return b;
  }
  std::vector<std::string> stores;
  int nLayouts = 0;
  ROWCOL nRefusedTarget = 0, nRefusedMove = 0, nFixedCol = 0;
};

class TrackingGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXAttachFeatureLibraryImps(&grid);
    grid.InitialSetUp();
    grid.SetRowCount(10);
    grid.SetColCount(8);
    grid.SetRowHeight(0, 10, kRowHeight);
    grid.SetColWidth(0, 8, kColWidth);
  }
  TrackingGrid grid;
};

TEST_F(TrackingGridTest, ALiveOrPreviewedBoundaryPaintsOffScreenWithTheBarsLocked) {
  struct Case {
    const char* name;
    WORD nResizeWord;
    BOOL bLockedBefore;
  } cases[] = {
      {"live", GX_RESIZE_SINGLE | GX_RESIZE_LIVE, FALSE},
      {"preview", GX_RESIZE_SINGLE | GX_RESIZE_PREVIEW, FALSE},
      {"live, bars locked by the caller", GX_RESIZE_SINGLE | GX_RESIZE_LIVE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SetColWidth(1, 8, kColWidth);
    grid.GetParam()->m_nAllowResizeCol = c.nResizeWord;
    grid.ExchangeScrollbarLock(c.bLockedBefore);
    ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, ColBoundary(2)));
    grid.stores.clear();
    grid.nLayouts = 0;
    grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(ColBoundary(2).x + 20, ColBoundary(2).y));
    // Every size stored during the step is painted off the screen under the lock; afterwards
    // both switches are as they were, and putting the lock back laid no bars out.
    ASSERT_FALSE(grid.stores.empty());
    for (const std::string& s : grid.stores)
      EXPECT_EQ("1 locked", s);
    EXPECT_EQ(0, grid.GetDrawMode());
    EXPECT_EQ(c.bLockedBefore, grid.Locked());
    EXPECT_EQ(0, grid.nLayouts);
    grid.stores.clear();
    grid.HandleLeftButtonUp(0, CPoint(ColBoundary(2).x + 20, ColBoundary(2).y));
    // The commit paints off the screen too and gives the mode back.
    ASSERT_FALSE(grid.stores.empty());
    EXPECT_EQ('1', grid.stores.back()[0]);
    EXPECT_EQ(0, grid.GetDrawMode());
    EXPECT_EQ(69, grid.GetColWidth(2));
    grid.ExchangeScrollbarLock(FALSE);
  }
  // Unlocking through the engine lays the bars out; exchanging the switch does not.
  grid.nLayouts = 0;
  EXPECT_FALSE(grid.LockScrollbars(TRUE));
  EXPECT_TRUE(grid.LockScrollbars(FALSE));
  EXPECT_EQ(1, grid.nLayouts);
}

TEST_F(TrackingGridTest, ADraggedBlockShowsItsDropLineAndWhetherItMayLand) {
  RecordingLinePainter painter;
  CGXResizeLinePainter* pOld = GXGetResizeLinePainter();
  GXSetResizeLinePainter(&painter);
  struct Uninstall {
    CGXResizeLinePainter* p;
    ~Uninstall() { GXSetResizeLinePainter(p); }
  } uninstall{pOld};
  grid.nRefusedTarget = 8;
  CGXGridUserSelectRangeImp().SelectRange(&grid, Rows(2, 3), TRUE, FALSE);
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CellPoint(2, 0)));
  ASSERT_TRUE(grid.m_userTrack.bDragMoveActive);
  // Each step: the pointer's row, the line's calls (hidden, then shown on the edge in front of
  // the target row, across the nine visible columns) and the cursor the grid then shows.
  struct Step {
    ROWCOL nRow;
    std::vector<std::string> calls;
    UINT nCursor;
  } steps[] = {
      {6, {"hide", "show 0,119,450,120"}, 20194},
      {6, {}, 20194},  // the same target shows nothing new
      {8, {"hide", "show 0,159,450,160"}, 20208},
      {1, {"hide", "show 0,19,450,20"}, 20194},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.nRow);
    painter.calls.clear();
    grid.HandleMouseMove(GX_MK_LBUTTON, CellPoint(st.nRow, 0));
    EXPECT_EQ(st.calls, painter.calls);
    UINT nId = 0, nSystem = 0;
    grid.GetHitCursor(CellPoint(5, 5), nId, nSystem);
    EXPECT_EQ(st.nCursor, nId);
  }
  // Below the last row the line stands under it.
  painter.calls.clear();
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(kColWidth / 2, 300));
  EXPECT_EQ((std::vector<std::string>{"hide", "show 0,219,450,220"}), painter.calls);
  EXPECT_EQ(11u, grid.m_userTrack.nDragTarget);
  // Released: the line goes and the cursor is the grid's own again.
  painter.calls.clear();
  grid.HandleLeftButtonUp(0, CPoint(kColWidth / 2, 300));
  EXPECT_EQ(std::vector<std::string>{"destroy"}, painter.calls);
  UINT nId = 0, nSystem = 0;
  grid.GetHitCursor(CellPoint(5, 5), nId, nSystem);
  EXPECT_EQ(0u, nId);
  // Columns: the line runs down the eleven visible rows on the target column's left edge.
  grid.GetParam()->m_selection.DeleteAll();
  CGXGridUserSelectRangeImp().SelectRange(&grid, Cols(2, 2), TRUE, FALSE);
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, CellPoint(0, 2)));
  painter.calls.clear();
  grid.HandleMouseMove(GX_MK_LBUTTON, CellPoint(0, 5));
  EXPECT_EQ((std::vector<std::string>{"hide", "show 249,0,250,220"}), painter.calls);
  grid.HandleCancelMode();
  EXPECT_FALSE(grid.m_userTrack.bDragMoveActive);
  EXPECT_EQ("destroy", painter.calls.back());
}

TEST_F(TrackingGridTest, TheEngineHandsTheMouseToTheFeaturesAndItsHooksHaveTheirSay) {
  for (ROWCOL r = 1; r <= 10; ++r)
    grid.SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(r).c_str());
  CGXGridUserSelectRangeImp().SelectRange(&grid, Rows(2, 3), TRUE, FALSE);
  // A refused move drops nothing; an allowed one moves the block.
  grid.nRefusedMove = 7;
  ASSERT_TRUE(grid.StartDragRows(2, 0));
  EXPECT_FALSE(grid.DropDraggedRows(2, 3, 7));
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 10", RowOrder(grid));
  ASSERT_TRUE(grid.StartDragRows(2, 0));
  EXPECT_TRUE(grid.DropDraggedRows(2, 3, 8));
  EXPECT_EQ("1 4 5 6 7 2 3 8 9 10", RowOrder(grid));
  // A column the derived grid holds fixed starts no resize.
  grid.nFixedCol = 4;
  EXPECT_FALSE(grid.StartResizeTrack(0, 4, 2));
  EXPECT_TRUE(grid.StartResizeTrack(0, 3, 2));
  grid.MoveResizeTrack(0, 3, 2, 70);
  EXPECT_TRUE(grid.EndResizeTrack(0, 3, 2, 70));
  EXPECT_EQ(70, grid.GetColWidth(3));
  // Without the features the engine answers 0 and does nothing.
  CGXGridCore bare;
  bare.InitialSetUp();
  bare.SetUserResizeCellsImp(nullptr);
  bare.SetUserDragSelectRangeImp(nullptr);
  EXPECT_FALSE(bare.StartResizeTrack(0, 1, 2));
  EXPECT_FALSE(bare.EndResizeTrack(0, 1, 2, 80));
  EXPECT_FALSE(bare.StartDragRows(1, 0));
  EXPECT_FALSE(bare.DropDraggedRows(1, 1, 3));
  bare.MoveResizeTrack(0, 1, 2, 80);
  bare.CancelResizeTrack();
  bare.ShowDragTarget(3);
  bare.CancelDragRows();
  EXPECT_FALSE(bare.m_userTrack.bResizeActive);
}

TEST_F(TrackingGridTest, ASelectionChangeRepaintsWhatChangedOnly) {
  CGXGridUserSelectRangeImp select;
  CGXRangeList& list = grid.GetParam()->m_selection;
  auto area = [&](ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r) { return grid.RangeToClientRect(t, l, b, r); };
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<CRect> repainted;
  } steps[] = {
      {"a block selected", [&] { select.SelectRange(&grid, CGXCellRange(2, 2, 3, 3), TRUE, TRUE); },
       {area(2, 2, 3, 3)}},
      {"the same block again changes nothing",
       [&] { select.SelectRange(&grid, CGXCellRange(2, 2, 3, 3), TRUE, TRUE); }, {}},
      {"one cell deselected", [&] { select.SelectRange(&grid, CGXCellRange(3, 3, 3, 3), FALSE, TRUE); },
       {area(3, 3, 3, 3)}},
      {"a range grown: old and new extents as one",
       [&] {
         const POSITION pos = list.AddRange(CGXCellRange(5, 2, 5, 2));
         select.SetRangeCorners(&grid, pos, 5, 2, 6, 4);
       },
       {area(5, 2, 6, 4)}},
      {"whole rows", [&] { select.SelectRange(&grid, Rows(8, 8), TRUE, TRUE); }, {area(8, 1, 8, 8)}},
      {"locked updates draw nothing",
       [&] {
         grid.GetParam()->m_bLockUpdate = TRUE;
         select.SelectRange(&grid, CGXCellRange(9, 1, 9, 1), TRUE, TRUE);
         grid.GetParam()->m_bLockUpdate = FALSE;
       },
       {}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    grid.invalidated.clear();
    st.change();
    EXPECT_EQ(st.repainted, grid.invalidated);
    EXPECT_FALSE(grid.m_userTrack.bHoldBack);
  }
  // Taking the whole selection away repaints every range it had.
  grid.invalidated.clear();
  const size_t nRanges = (size_t)list.GetCount();
  select.SetRangeCorners(&grid, nullptr, 0, 0, 0, 0);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(nRanges, grid.invalidated.size());
}

}  // namespace
