// The engine's operations over its selection and current cell that features and dialogs ask for
// (selected row spans and rows, a cell in a range list, the current control's text, the headers
// redrawn after a selection change), and its forwarders to the sort, span, frame, find and spare
// features and the undo factory's formula information: what each answers without its feature and
// what a feature is handed.
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXGridUserFeatureImps.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Copies into a vector, so that a whole array can be compared in one expectation and printed on
// failure.
std::vector<DWORD> Words(const CDWordArray& a) {
  std::vector<DWORD> v;
  for (int i = 0; i < a.GetSize(); ++i)
    v.push_back(a[i]);
  return v;
}

// 20 rows and 8 columns with the stand-in cell control.
class EngineForwardersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(20));
    ASSERT_TRUE(grid.SetColCount(8));
  }
  // Returns the live list of the grid, so changes made through it bypass the selection functions
  // and their repaints.
  CGXRangeList& Selection() { return grid.GetParam()->m_selection; }
  CGXGridCore grid;
};

// One selection and what both queries should give for it. starts and ends run in parallel, one
// pair for each span, and rows is the same result written out row by row.
struct RowSpanCase {
  const char* name;
  std::vector<CGXCellRange> selection;
  BOOL bAll;
  BOOL bCurrentCell;
  BOOL bHasCurrent;
  std::vector<DWORD> starts, ends, rows;
};

// Builds a range of whole rows, which the grid treats differently from cells that merely lie in
// those rows: with bAll off, just these count.
CGXCellRange Rows(ROWCOL nFrom, ROWCOL nTo) {
  CGXCellRange r;
  r.SetRows(nFrom, nTo);
  return r;
}

CGXCellRange Cols(ROWCOL nFrom, ROWCOL nTo) {
  CGXCellRange r;
  r.SetCols(nFrom, nTo);
  return r;
}

TEST_F(EngineForwardersTest, SelectedRowSpansAndRows) {
  // The current cell, where there is one, stands at row 6.
  const RowSpanCase cases[] = {
      {"cell ranges sorted and joined", {CGXCellRange(9, 1, 10, 2), CGXCellRange(2, 1, 3, 1), CGXCellRange(4, 5, 4, 6)},
       TRUE, FALSE, FALSE, {2, 9}, {4, 10}, {2, 3, 4, 9, 10}},
      {"overlapping ranges become one", {CGXCellRange(3, 1, 6, 1), CGXCellRange(5, 2, 8, 2)},
       TRUE, FALSE, FALSE, {3}, {8}, {3, 4, 5, 6, 7, 8}},
      {"without bAll only whole rows count", {CGXCellRange(2, 1, 3, 1), Rows(7, 8)},
       FALSE, FALSE, FALSE, {7}, {8}, {7, 8}},
      // A columns range keeps row 0 as its top, so its span starts at the header row.
      {"whole columns reach the last row", {Cols(2, 2)}, TRUE, FALSE, FALSE, {0}, {20},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"nothing selected, current cell asked for", {}, TRUE, TRUE, TRUE, {6}, {6}, {6}},
      {"nothing selected, current cell not asked for", {}, TRUE, FALSE, TRUE, {}, {}, {}},
      {"nothing selected and no current cell", {}, TRUE, TRUE, FALSE, {}, {}, {}},
      {"a selection wins over the current cell", {CGXCellRange(11, 1, 11, 1)}, TRUE, TRUE, TRUE, {11}, {11}, {11}},
      {"cells only, bAll off: the current cell", {CGXCellRange(11, 1, 11, 1)}, FALSE, TRUE, TRUE, {6}, {6}, {6}},
  };
  for (const RowSpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one grid, so both the selection and the current cell left by the case before
    // are replaced. In the first case 2-3 and 4-4 touch and become 2-4, while 9-10 stays apart.
    Selection().DeleteAll();
    for (const CGXCellRange& r : c.selection)
      Selection().AddRange(r);
    if (c.bHasCurrent)
      ASSERT_TRUE(grid.ChangeCurrentCell(6, 3));
    else
      grid.SetActiveCellState(FALSE, 0, 0);
    CDWordArray starts, ends, rows;
    starts.Add(99);  // both are emptied first
    rows.Add(99);
    // The answer is the number of spans and not a plain yes or no, in spite of its type: the first
    // case gives 2.
    const BOOL nSpans = grid.GetSelectedRowRanges(starts, ends, c.bAll, c.bCurrentCell);
    EXPECT_EQ(Words(starts), c.starts);
    EXPECT_EQ(Words(ends), c.ends);
    EXPECT_EQ(nSpans, (BOOL)c.starts.size());
    // Asks the same question row by row; the answer must agree with the length of the array, so 5
    // for the spans 2-4 and 9-10.
    EXPECT_EQ(grid.GetSelectedRows(rows, c.bAll, c.bCurrentCell), (ROWCOL)c.rows.size());
    EXPECT_EQ(Words(rows), c.rows);
  }
}

TEST_F(EngineForwardersTest, CellInRangeList) {
  CGXRangeList list;
  list.AddRange(CGXCellRange(2, 2, 3, 4));
  // A range of whole rows contains any column, which is why (10,8) is inside although no cell
  // range names column 8.
  list.AddRange(Rows(10, 10));
  const struct {
    ROWCOL nRow, nCol;
    BOOL bIn;
  } cases[] = {{2, 2, TRUE}, {3, 4, TRUE}, {1, 2, FALSE}, {4, 4, FALSE}, {2, 5, FALSE}, {10, 8, TRUE}, {11, 1, FALSE}};
  for (const auto& c : cases)
    EXPECT_EQ(grid.IsCellInRangeList(c.nRow, c.nCol, list), c.bIn) << c.nRow << "," << c.nCol;
  CGXRangeList empty;
  EXPECT_FALSE(grid.IsCellInRangeList(2, 2, empty));
}

TEST_F(EngineForwardersTest, ActiveCellControlTextIsWhatTheControlHoldsNow) {
  // Starts with a text, so that the call without a current cell is seen emptying it.
  CString s = "stale";
  grid.GetActiveCellControlText(s);
  EXPECT_EQ(std::string(s), "");  // no current cell
  ASSERT_TRUE(grid.SetValueRange(CGXCellRange(4, 2, 4, 2), "stored"));
  ASSERT_TRUE(grid.ChangeCurrentCell(4, 2));
  grid.GetActiveCellControlText(s);
  EXPECT_EQ(std::string(s), "stored");
  // While the cell is edited the typed text is proposed, not the stored value.
  for (const char* p = "typed"; *p != 0; ++p)
    grid.DispatchGridKeys(GX_WM_CHAR, (UINT)(unsigned char)*p, 1, 0);
  ASSERT_TRUE(grid.IsActiveCellControlEditing());
  grid.GetActiveCellControlText(s);
  EXPECT_EQ(std::string(s), "typed");
  // The typed characters live in the control, and the cell store still has its old value.
  EXPECT_EQ(std::string(grid.GetValueRowCol(4, 2)), "stored");
}

// A sort feature that writes down each call it is handed, with its arguments.
class RecordingSortImp : public CGXAbstractGridSortImp {
 public:
  // The log belongs to the test and is held by reference, so it can be read after the grid has
  // taken the feature over.
  explicit RecordingSortImp(std::vector<std::string>& calls) : m_calls(calls) {}
  void SortRows(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) override {
    Note(pGrid, "SortRows", range, keys.GetSize(), flags);
  }
  void SortCols(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) override {
    Note(pGrid, "SortCols", range, keys.GetSize(), flags);
  }
  // There is no range to note here, so an empty one is written, and the number of lines goes where
  // the flags usually stand: "SortLines 0,0-0,0 2 3" means two keys and three lines.
  void SortLines(CGXGridCore* pGrid, const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) override {
    Note(pGrid, "SortLines", CGXCellRange(), keys.GetSize(), (UINT)lines.size());
  }
  BOOL StoreSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) override {
    return Note(pGrid, "StoreSortedRows", range, order.GetSize(), 0);
  }
  BOOL StoreSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) override {
    return Note(pGrid, "StoreSortedCols", range, order.GetSize(), 0);
  }
  // The hint is written in the place of the count, so "1 2" at the end of the expected text is
  // hint 1 with flags 2.
  void UpdateAfterSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) override {
    Note(pGrid, "UpdateAfterSortRows", range, bHint, flags);
  }
  void UpdateAfterSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) override {
    Note(pGrid, "UpdateAfterSortCols", range, bHint, flags);
  }
  // Fills one text for each key, which lets the test see whether the caller's array was really
  // passed through. It needs at least one key, because it writes to the first slot.
  void GetRowSortTexts(CGXGridCore* pGrid, ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts) override {
    Note(pGrid, "GetRowSortTexts", CGXCellRange(nRow, 0, nRow, 0), keys.GetSize(), 0);
    texts.SetSize(keys.GetSize());
    texts[0] = "row";
  }
  void GetColSortTexts(CGXGridCore* pGrid, ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts) override {
    Note(pGrid, "GetColSortTexts", CGXCellRange(0, nCol, 0, nCol), keys.GetSize(), 0);
    texts.SetSize(keys.GetSize());
    texts[0] = "col";
  }
  // Packs the point into one number, so (12, 34) reads 12034. That stays unambiguous while y is
  // below 1000.
  BOOL SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) override {
    return Note(pGrid, "SortByHeader", CGXCellRange(nRow, nCol, nRow, nCol), point.x * 1000 + point.y, nFlags);
  }

 private:
  // Every call answers TRUE, so that a forwarder that drops the answer shows.
  BOOL Note(CGXGridCore* pGrid, const char* pszName, const CGXCellRange& r, INT_PTR n, UINT flags) {
    // Writes the name, then top,left-bottom,right, then the count and the flags. The expected
    // texts in the tests depend on this exact form.
    m_calls.push_back(std::string(pszName) + (pGrid != nullptr ? "" : " without its grid") + " " +
                      std::to_string(r.top) + "," + std::to_string(r.left) + "-" + std::to_string(r.bottom) + "," +
                      std::to_string(r.right) + " " + std::to_string(n) + " " + std::to_string(flags));
    return TRUE;
  }
  std::vector<std::string>& m_calls;
};

TEST_F(EngineForwardersTest, SortStepsReachTheSortFeatureWithTheirArguments) {
  std::vector<std::string> calls;
  CGXSortInfoArray keys;
  // The arrays get different sizes, two keys, four order entries and three lines, so the log shows
  // which of them was handed on. Their contents do not matter, as the recorder reads just the
  // sizes.
  keys.SetSize(2);
  const CGXCellRange range(2, 1, 5, 3);
  CDWordArray order;
  order.SetSize(4);
  std::vector<GXSortLine*> lines(3, nullptr);
  CStringArray texts;
  // Each forwarder, run once without the feature and once with it: the call the feature sees and,
  // for the forwarders with an answer (or texts to fill), that they answer 0 without the feature.
  const struct {
    const char* pszCall;
    BOOL bAnswers;
    // Runs one forwarder. Those without an answer return TRUE from the lambda, and the two that
    // fill texts report whether any arrived.
    std::function<BOOL()> run;
  } cases[] = {
      {"SortRows 2,1-5,3 2 4", FALSE, [&] { grid.SortRows(range, keys, 4); return TRUE; }},
      {"SortCols 2,1-5,3 2 4", FALSE, [&] { grid.SortCols(range, keys, 4); return TRUE; }},
      {"SortLines 0,0-0,0 2 3", FALSE, [&] { grid.SortLines(keys, lines); return TRUE; }},
      {"StoreSortedRows 2,1-5,3 4 0", TRUE, [&] { return grid.StoreSortedRows(range, order); }},
      {"StoreSortedCols 2,1-5,3 4 0", TRUE, [&] { return grid.StoreSortedCols(range, order); }},
      {"UpdateAfterSortRows 2,1-5,3 1 2", FALSE, [&] { grid.UpdateAfterSortRows(range, 2); return TRUE; }},
      {"UpdateAfterSortCols 2,1-5,3 0 2", FALSE, [&] { grid.UpdateAfterSortCols(range, 2, FALSE); return TRUE; }},
      {"GetRowSortTexts 7,0-7,0 2 0", TRUE, [&] { grid.GetRowSortTexts(7, keys, texts); return texts.GetSize() > 0; }},
      {"GetColSortTexts 0,6-0,6 2 0", TRUE, [&] { grid.GetColSortTexts(6, keys, texts); return texts.GetSize() > 0; }},
      {"SortByHeader 0,3-0,3 12034 1", TRUE, [&] { return grid.SortByHeader(0, 3, 1, CPoint(12, 34)); }},
      {"SortByHeader 0,2-0,2 5006 2", TRUE, [&] { return grid.OnLeftDoubleClickCell(0, 2, 2, CPoint(5, 6)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCall);
    // Emptied before each run, because texts left from an earlier one would look like an answer.
    texts.RemoveAll();
    // The case before left its recorder in the grid, so it is taken out for the run without the
    // feature.
    grid.SetSortImp(nullptr);
    const BOOL bWithout = c.run();
    if (c.bAnswers) {
      EXPECT_FALSE(bWithout);
    }
    calls.clear();
    // A new recorder for each case, since the grid owns the one it is given; the log outlives
    // them.
    grid.SetSortImp(new RecordingSortImp(calls));
    texts.RemoveAll();
    EXPECT_TRUE(c.run());
    // Exactly one call is expected, so a forwarder that reaches the feature twice fails too.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], c.pszCall);
  }
}

TEST_F(EngineForwardersTest, ADoubleClickNoControlTakesAsksTheSortFeature) {
  std::vector<std::string> calls;
  grid.SetSortImp(new RecordingSortImp(calls));
  // Fixes the layout the mouse points rely on: a header row of 18 pixels and columns 0 and 1 of
  // 100 each, so x = 250 lies in column 2 and y = 30 in row 1.
  grid.StoreRowHeight(0, 18);
  grid.StoreColWidth(0, 100);
  grid.StoreColWidth(1, 100);
  // Column 2's header: x 200..299 in the header row.
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(0, CPoint(250, 9)));
  ASSERT_EQ(calls.size(), 1u);
  // The point arrives unchanged: 250 * 1000 + 9 gives 250009, and the last 0 is the flags.
  EXPECT_EQ(calls[0], "SortByHeader 0,2-0,2 250009 0");
  calls.clear();
  // A cell's double click that its control does not take reaches the same hook (the sort feature
  // itself sorts only by a header).
  grid.HandleLeftButtonDblClk(0, CPoint(250, 30));  // a cell of row 1
  EXPECT_EQ(calls, std::vector<std::string>{"SortByHeader 1,2-1,2 250030 0"});
}

// A spare slot filled in the test: it answers with the sum of its arguments and the number of its
// operation, so that each forwarder shows which operation it reached and what it handed on.
class SumSpareY : public CGXAbstractGridSpareYImp {
 public:
  // Each operation adds its own thousands to the sum, so the leading digits of the answer name the
  // operation that was reached.
  LONG_PTR OperationA(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c) override { return 1000 + a + b + c; }
  LONG_PTR OperationB(CGXGridCore*, LPARAM a) override { return 2000 + a; }
  LONG_PTR OperationC(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c) override { return 3000 + a + b + c; }
  LONG_PTR OperationD(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d) override { return 4000 + a + b + c + d; }
  LONG_PTR OperationE(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d) override { return 5000 + a + b + c + d; }
  LONG_PTR OperationF(CGXGridCore*) override { return 6000; }
  LONG_PTR OperationG(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d) override { return 7000 + a + b + c + d; }
  LONG_PTR OperationH(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d, LPARAM e) override {
    return 8000 + a + b + c + d + e;
  }
  LONG_PTR OperationI(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c) override { return 9000 + a + b + c; }
  LONG_PTR OperationJ(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d) override {
    // Counts the calls, because a scroll hides the answer of this operation from its caller.
    ++nJ;
    return 10000 + a + b + c + d;
  }
  int nJ = 0;
};

// Uses hundreds where the other slot uses thousands, so an answer also tells which of the two
// slots it came from.
class SumSpareZ : public CGXAbstractGridSpareZImp {
 public:
  LONG_PTR OperationE(CGXGridCore*, LPARAM a, LPARAM b) override { return 500 + a + b; }
  LONG_PTR OperationF(CGXGridCore*, LPARAM a, LPARAM b, LPARAM c, LPARAM d) override { return 600 + a + b + c + d; }
};

TEST_F(EngineForwardersTest, SpareSlotsAnswerZeroUnlessFilled) {
  // The arguments are powers of two, so any one that is lost shows in the sum: H with 1, 2, 4, 8
  // and 16 gives 8031, and without the 4 it would be 8027. The drag step goes through Z's
  // operation E as well, but its answer of 503 comes back as TRUE.
  const struct {
    const char* pszName;
    std::function<LONG_PTR()> run;
    LONG_PTR nFilled;
  } cases[] = {
      {"Y A", [&] { return grid.SpareYOperationA(1, 2, 4); }, 1007},
      {"Y B", [&] { return grid.SpareYOperationB(1); }, 2001},
      {"Y C", [&] { return grid.SpareYOperationC(1, 2, 4); }, 3007},
      {"Y D", [&] { return grid.SpareYOperationD(1, 2, 4, 8); }, 4015},
      {"Y E", [&] { return grid.SpareYOperationE(1, 2, 4, 8); }, 5015},
      {"Y F", [&] { return grid.SpareYOperationF(); }, 6000},
      {"Y G", [&] { return grid.SpareYOperationG(1, 2, 4, 8); }, 7015},
      {"Y H", [&] { return grid.SpareYOperationH(1, 2, 4, 8, 16); }, 8031},
      {"Y I", [&] { return grid.SpareYOperationI(1, 2, 4); }, 9007},
      {"Y J", [&] { return grid.SpareYOperationJ(1, 2, 4, 8); }, 10015},
      {"Z E", [&] { return grid.SpareZOperationE(1, 2); }, 503},
      {"Z F", [&] { return grid.SpareZOperationF(1, 2, 4, 8); }, 615},
      {"drag cells: Z E", [&] { return (LONG_PTR)grid.StartDragCells(1, 2); }, TRUE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.run(), 0) << c.pszName;
  grid.SetSpareYImp(new SumSpareY);
  grid.SetSpareZImp(new SumSpareZ);
  for (const auto& c : cases)
    EXPECT_EQ(c.run(), c.nFilled) << c.pszName;
}

TEST_F(EngineForwardersTest, AScrollAsksTheSpareSlotFirst) {
  // The grid owns the object; the pointer is kept to read its counter between the scrolls.
  SumSpareY* pY = new SumSpareY;
  grid.SetSpareYImp(pY);
  // Gives the grid a small client area to scroll in, as there is no window to ask for one.
  grid.m_rectHeadlessClient = CRect(0, 0, 300, 100);
  ASSERT_TRUE(grid.DoScroll(GX_DOWN, 2));
  EXPECT_EQ(pY->nJ, 1);
  EXPECT_FALSE(grid.DoScroll(GX_UP, 0));  // nothing to move: not asked
  EXPECT_EQ(pY->nJ, 1);
}

// An engine that keeps the rectangles it invalidated.
class InvalidationRecordingGrid : public CGXGridCore {
 public:
  void WndInvalidateRect(const CRect* pRect, BOOL bErase) override {
    // A null rectangle is noted as an empty one here, so a full repaint would not be mistaken for
    // one of the two header strips.
    rects.push_back(pRect != nullptr ? *pRect : CRect());
    CGXGridCore::WndInvalidateRect(pRect, bErase);
  }
  std::vector<CRect> rects;
};

TEST(EngineSelectionChanged, WithHeaderMarkingTheHeadersAreRedrawn) {
  GXInstallControlStandIns();
  InvalidationRecordingGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(20));
  ASSERT_TRUE(grid.SetColCount(8));
  grid.StoreRowHeight(0, 18);
  grid.StoreColWidth(0, 100);
  const CGXCellRange range(2, 2, 3, 3);
  // Forgets what the set-up painted, so that an empty list means the selection change itself
  // painted nothing.
  grid.rects.clear();
  grid.SelectionChanged(&range, FALSE, FALSE);
  EXPECT_TRUE(grid.rects.empty());  // header marking off: nothing to redraw
  grid.GetParam()->m_bHeaderMarking = TRUE;
  // Passes no range at all, and the headers are still repainted: the strips come from the layout
  // and not from the selected cells.
  grid.SelectionChanged(nullptr, TRUE, FALSE);
  ASSERT_EQ(grid.rects.size(), 2u);
  // The row headers below the header row, then the column headers right of the header column,
  // as far as the window shows them.
  const CRect grid_ = grid.GetGridRect();
  EXPECT_EQ(grid.rects[0].left, grid_.left);
  // The row headers are as wide as column 0, which is 100, and start below the header row of 18.
  // The other strip mirrors this and begins right of the header column, so the corner is in
  // neither.
  EXPECT_EQ(grid.rects[0].right, grid_.left + 100);
  EXPECT_EQ(grid.rects[0].top, grid_.top + 18);
  EXPECT_EQ(grid.rects[1].top, grid_.top);
  EXPECT_EQ(grid.rects[1].bottom, grid_.top + 18);
  EXPECT_EQ(grid.rects[1].left, grid_.left + 100);
}

// An engine that counts how often its changes switch the formula side's undo collecting.
class UndoInfoCountingGrid : public CGXGridCore {
 public:
  // Notes the switch and passes it on, so the engine behaves as it would without the recording.
  BOOL EnableUndoCellsInfo(BOOL bEnable) override {
    switches.push_back(bEnable);
    return CGXGridCore::EnableUndoCellsInfo(bEnable);
  }
  std::vector<BOOL> switches;
};

TEST(EngineUndoCellsInfo, ChangesSwitchCollectingThroughTheEngine) {
  GXInstallControlStandIns();
  UndoInfoCountingGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(5));
  ASSERT_TRUE(grid.SetColCount(3));
  ASSERT_TRUE(grid.GetParam()->IsUndoEnabled());
  // Setting the counts can switch collecting too, so the list starts afresh before the change
  // under test.
  grid.switches.clear();
  ASSERT_TRUE(grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x"));
  EXPECT_EQ(grid.switches, (std::vector<BOOL>{TRUE, FALSE}));  // on for the change, then back
  grid.switches.clear();
  ASSERT_TRUE(grid.InsertRows(2, 1));
  // Again one switch on and one back: a change that left collecting on would affect whatever is
  // done next.
  EXPECT_EQ(grid.switches.size(), 2u);
  EXPECT_EQ(grid.switches.front(), TRUE);

  // Without the undo factory each answers nothing.
  grid.SetUndoFeature(nullptr);
  EXPECT_FALSE(grid.EnableUndoCellsInfo(TRUE));
  // With no factory there is no information to take, so the caller must be ready for null.
  EXPECT_EQ(grid.TakeUndoCellsInfo(), nullptr);
  CObArray info;
  EXPECT_FALSE(grid.ApplyUndoCellsInfo(&info, TRUE, 0));
  // Has no answer to compare; it simply has to return without a factory.
  grid.DropUndoCellsInfo();
}

// Span features that answer a fixed span for one cell and write down what they are handed.
class FixedMergeImp : public CGXAbstractGridMergeCellsImp {
 public:
  explicit FixedMergeImp(std::vector<std::string>& calls) : m_calls(calls) {}
  void SetMergeCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayMergeCells(CGXGridCore*, const CGXCellRange& r, ROWCOL, ROWCOL) override {
    m_calls.push_back("delay merge " + std::to_string(r.top));
  }
  // Answers TRUE where the float feature's evaluation answers FALSE, so a forwarder that went to
  // the wrong feature would show.
  BOOL EvalMergeCells(CGXGridCore*, const CGXCellRange& r, CGXCellRange*) override {
    m_calls.push_back("eval merge " + std::to_string(r.top));
    return TRUE;
  }
  // Has one span, 4,2-4,3, and finds it from either of its cells. A hit fills the caller's range
  // and returns its address, so the result is valid as long as that range; null means no span. The
  // direction is noted even for a miss.
  CGXCellRange* GetMergedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range, int nDirection) override {
    m_calls.push_back("merged " + std::to_string(nDirection));
    if (nRow != 4 || nCol < 2 || nCol > 3)
      return nullptr;
    range = CGXCellRange(4, 2, 4, 3);
    return &range;
  }
  void RedrawMergedRange(CGXGridCore*, ROWCOL nTop, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL bHint) override {
    m_calls.push_back("redraw merged " + std::to_string(nTop) + " " + std::to_string(bHint));
  }
  // Widens by a column, while the float feature adds a row, so the result shows which of the two
  // ran.
  void ExpandRangeToMerged(CGXGridCore*, CGXCellRange& range) override { range.right += 1; }
  BOOL CanMergeCell(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, const CGXStyle&, int nDirection) override {
    m_calls.push_back("can merge " + std::to_string(nRow) + "," + std::to_string(nCol) + " " +
                      std::to_string(nDirection));
    return TRUE;
  }
  BOOL CanMergeStyles(const CGXStyle&, const CGXStyle&) override {
    m_calls.push_back("styles merge");
    return TRUE;
  }
  // Writes the direction first, then both corners and the flags, so swapped corners or a lost
  // direction change the text.
  BOOL SpanMergedCells(CGXGridCore*, int nDirection, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol,
                       UINT flags) override {
    m_calls.push_back("span merged " + std::to_string(nDirection) + " " + std::to_string(nRow) + "," +
                      std::to_string(nCol) + "-" + std::to_string(nToRow) + "," + std::to_string(nToCol) + " " +
                      std::to_string(flags));
    return TRUE;
  }

 private:
  std::vector<std::string>& m_calls;
};

class FixedFloatImp : public CGXAbstractGridFloatCellsImp {
 public:
  explicit FixedFloatImp(std::vector<std::string>& calls) : m_calls(calls) {}
  void SetFloatCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayFloatCells(CGXGridCore*, const CGXCellRange& r, ROWCOL) override {
    m_calls.push_back("delay float " + std::to_string(r.top));
  }
  BOOL EvalFloatCells(CGXGridCore*, const CGXCellRange& r, CGXCellRange*) override {
    m_calls.push_back("eval float " + std::to_string(r.top));
    return FALSE;
  }
  // Answers for the first cell (7,1) alone; (7,2) finds nothing although it lies in the span.
  // Lookups are not noted here, so they do not disturb the log shared with the merge feature.
  CGXCellRange* GetFloatedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) override {
    if (nRow != 7 || nCol != 1)
      return nullptr;
    range = CGXCellRange(7, 1, 7, 5);
    return &range;
  }
  void RedrawFloatedRange(CGXGridCore*, ROWCOL nTop, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL bHint) override {
    m_calls.push_back("redraw floated " + std::to_string(nTop) + " " + std::to_string(bHint));
  }
  void ExpandRangeToFloated(CGXGridCore*, CGXCellRange& range) override { range.bottom += 1; }
  BOOL CanFloatCell(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, const CGXStyle&, int nDirection) override {
    m_calls.push_back("can float " + std::to_string(nRow) + "," + std::to_string(nCol) + " " +
                      std::to_string(nDirection));
    return TRUE;
  }
  BOOL SetFloatedCells(CGXGridCore*, ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, UINT flags) override {
    m_calls.push_back("set floated " + std::to_string(nRow) + "," + std::to_string(nCol) + "-" +
                      std::to_string(nToRow) + "," + std::to_string(nToCol) + " " + std::to_string(flags));
    return TRUE;
  }

 private:
  std::vector<std::string>& m_calls;
};

// A selection frame that keeps its switch and counts the switching.
class SwitchFrameImp : public CGXAbstractGridExcelLikeFrameImp {
 public:
  void DrawFramePart(CGXGridCore*, CGXGridSurface&, const CRect&, const CRect&, BOOL, BOOL, int, BOOL) override {}
  void DrawFrame(CGXGridCore*, CGXGridSurface&, const CGXCellRange&, int, BOOL) override {}
  void UpdateFrame(CGXGridCore*, CGXGridSurface*, BOOL, const CGXCellRange& range) override { last = range; }
  void HideFrame(CGXGridCore*) override {}
  // The flag means "off": TRUE hides the frame. The former state is returned so that a caller can
  // put it back later.
  BOOL ShowFrame(CGXGridCore*, BOOL bOff, BOOL) override {
    const BOOL bWas = bFrameOff;
    bFrameOff = bOff;
    ++nSwitches;
    return bWas;
  }
  BOOL bFrameOff = FALSE;
  int nSwitches = 0;
  CGXCellRange last;
};

// Writes a range as top,left-bottom,right, or "none" for null, so lookups with and without a
// result compare as plain text.
std::string RangeText(const CGXCellRange* p) {
  return p == nullptr ? "none"
                      : std::to_string(p->top) + "," + std::to_string(p->left) + "-" + std::to_string(p->bottom) +
                            "," + std::to_string(p->right);
}

// A select feature that writes down the repaints and header clicks it is handed and selects nothing.
class RepaintRecordingSelectImp : public CGXAbstractGridUserSelectRangeImp {
 public:
  explicit RepaintRecordingSelectImp(std::vector<std::string>& calls) : m_calls(calls) {}
  BOOL KeyMove(CGXGridCore*, int, ROWCOL, BOOL) override { return FALSE; }
  BOOL ButtonDown(CGXGridCore*, UINT, CPoint, ROWCOL, ROWCOL) override { return FALSE; }
  BOOL MouseMove(CGXGridCore*, ROWCOL&, ROWCOL&) override { return FALSE; }
  BOOL ButtonUp(CGXGridCore*) override { return FALSE; }
  BOOL SelectRange(CGXGridCore*, const CGXCellRange&, BOOL, BOOL) override { return FALSE; }
  BOOL ChangeRangeList(CGXGridCore*, const CGXCellRange&, BOOL) override { return FALSE; }
  // Notes the old list by its length alone, so "old 1" stands for a list of one range.
  void DrawSelectionChange(CGXGridCore*, const CGXCellRange& range, const CGXRangeList& oldList,
                           BOOL bUpdate) override {
    m_calls.push_back("selection " + RangeText(&range) + " old " + std::to_string(oldList.GetCount()) + " " +
                      std::to_string(bUpdate));
  }
  void SetRangeCorners(CGXGridCore*, POSITION, ROWCOL, ROWCOL, ROWCOL, ROWCOL) override {}
  void DrawRangeChange(CGXGridCore*, const CGXCellRange& oldRange, const CGXCellRange& newRange) override {
    m_calls.push_back("range " + RangeText(&oldRange) + " to " + RangeText(&newRange));
  }
  void DrawAllSelected(CGXGridCore*, BOOL bHint) override { m_calls.push_back("all " + std::to_string(bHint)); }
  // Claims the click by answering TRUE, unlike the other answers in this class, which makes the
  // click forwarders' result visible.
  BOOL CtrlClickHeader(CGXGridCore*, ROWCOL nRow, ROWCOL nCol) override {
    m_calls.push_back("ctrl click " + std::to_string(nRow) + "," + std::to_string(nCol));
    return TRUE;
  }

 private:
  std::vector<std::string>& m_calls;
};

TEST_F(EngineForwardersTest, RepaintAndSpanForwardersHandTheirArgumentsOn) {
  std::vector<std::string> calls;
  CGXRangeList old;
  // One range in the old list makes the count in the expected text 1 and not 0, so an empty list
  // handed on by mistake would fail.
  old.AddRange(CGXCellRange(1, 1, 1, 1));
  // The repaints answer nothing: their steps give TRUE once they have run.
  const struct {
    const char* name;
    // Steps without an answer use the comma operator to yield TRUE after the call has run, so one
    // table holds both kinds.
    std::function<BOOL()> step;
    BOOL bWithout, bWith;
    const char* call;
  } cases[] = {
      {"selection change", [&] { return grid.DrawSelectionChange(CGXCellRange(2, 2, 3, 3), old, TRUE), TRUE; },
       TRUE, TRUE, "selection 2,2-3,3 old 1 1"},
      {"range change",
       [&] { return grid.DrawRangeChange(CGXCellRange(2, 2, 2, 2), CGXCellRange(2, 2, 4, 5)), TRUE; }, TRUE, TRUE,
       "range 2,2-2,2 to 2,2-4,5"},
      {"all selected", [&] { return grid.DrawAllSelected(TRUE), TRUE; }, TRUE, TRUE, "all 1"},
      {"Ctrl click on a header", [&] { return grid.CtrlClickHeader(3, 0); }, FALSE, TRUE, "ctrl click 3,0"},
      {"a click hands its cell on", [&] { return grid.OnLeftClickCell(0, 4, GX_MK_CONTROL, CPoint(1, 2)); }, FALSE,
       TRUE, "ctrl click 0,4"},
      {"merged span", [&] { return grid.SpanMergedCells(1, 4, 2, 6, 2, GX_INVALIDATE); }, FALSE, TRUE,
       "span merged 1 4,2-6,2 1"},
      {"floated area", [&] { return grid.SetFloatedCells(7, 1, 7, 5, GX_INVALIDATE); }, FALSE, TRUE,
       "set floated 7,1-7,5 1"},
      {"can float", [&] { return grid.CanFloatCell(7, 1, CGXStyle(), 1); }, FALSE, TRUE, "can float 7,1 1"},
      {"can merge", [&] { return grid.CanMergeCell(4, 2, CGXStyle(), 0); }, FALSE, TRUE, "can merge 4,2 0"},
      {"styles merge", [&] { return grid.CanMergeStyles(CGXStyle(), CGXStyle()); }, FALSE, TRUE, "styles merge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first pass runs before any feature is installed and shows what the forwarders answer on
    // their own.
    EXPECT_EQ(c.step(), c.bWithout);
    EXPECT_TRUE(calls.empty());
  }
  // The three features write to one log, so a call that reaches the wrong one is found as well.
  grid.SetUserSelectRangeImp(new RepaintRecordingSelectImp(calls));
  grid.SetMergeCellsImp(new FixedMergeImp(calls));
  grid.SetFloatCellsImp(new FixedFloatImp(calls));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    EXPECT_EQ(c.step(), c.bWith);
    // Compares the whole log with a single entry, which catches both a missing call and an extra
    // one.
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
  }
}

TEST_F(EngineForwardersTest, SpanFrameFindAndPrintForwardersWithoutTheirFeatures) {
  // The lookups below are handed this range to fill. It has to come through them unchanged, which
  // is checked after the last of the calls.
  CGXCellRange range(2, 2, 3, 3);
  EXPECT_FALSE(grid.ChangeRangeList(range, TRUE));
  EXPECT_EQ(grid.GetCoveringRange(2, 2, range), nullptr);
  EXPECT_FALSE(grid.StoreCoveredCellsRowCol(2, 2, 3, 3, TRUE));
  EXPECT_EQ(grid.GetCoveredCellsRowCol(2, 2, range), nullptr);
  EXPECT_EQ(grid.GetFloatedCells(2, 2, range), nullptr);
  EXPECT_FALSE(grid.EvalFloatCellsInRange(range, nullptr));
  EXPECT_FALSE(grid.EvalMergeCells(range, nullptr));
  EXPECT_EQ(grid.GetFloatCellsMode(), 0);
  EXPECT_EQ(grid.GetMergeCellsMode(), 0);
  EXPECT_EQ(grid.GetFloatCellsSpanData(), nullptr);
  // The void ones do nothing, the range stays as it was.
  grid.ExpandRangeToFloated(range);
  grid.ExpandRangeToMerged(range);
  grid.RefreshFloatCells(range);
  grid.DelayMergeCells(range);
  grid.SetSelectionRange(nullptr, 1, 1, 2, 2);
  grid.UpdateExcelLikeFrame(nullptr, FALSE, range);
  grid.ShowFindReplaceDialog(TRUE);
  grid.OnFindReplace(nullptr);
  EXPECT_EQ(RangeText(&range), "2,2-3,3");
  // The answer is the former state of the frame; without the feature it counts as not switched
  // off.
  EXPECT_EQ(grid.ShowExcelLikeFrame(TRUE, FALSE), FALSE);
  // A search that finds nothing beeps.
  const int nBeeps = grid.m_nHeadlessBeeps;
  grid.OnTextNotFound("absent");
  EXPECT_EQ(grid.m_nHeadlessBeeps, nBeeps + 1);
}

TEST_F(EngineForwardersTest, TheSpannedAreaFallsThroughCoveredMergedAndFloated) {
  std::vector<std::string> calls;
  grid.SetMergeCellsImp(new FixedMergeImp(calls));
  grid.SetFloatCellsImp(new FixedFloatImp(calls));
  // Without the covered-cells feature the lookup goes on to merged, then floated cells.
  const struct {
    ROWCOL nRow, nCol;
    const char* pszSpan;
  } cases[] = {{4, 3, "4,2-4,3"}, {7, 1, "7,1-7,5"}, {7, 2, "none"}, {1, 1, "none"}};
  for (const auto& c : cases) {
    // Starts on a cell no feature answers for, so the expected span can come just from a lookup
    // that filled it. Cell (4,3) is met by the merge feature; (7,1) misses there and is met by the
    // float feature.
    CGXCellRange range(9, 9, 9, 9);
    EXPECT_EQ(RangeText(grid.GetCoveredCellsRowCol(c.nRow, c.nCol, range)), c.pszSpan) << c.nRow << "," << c.nCol;
  }
  // Merged cells are asked for either direction.
  EXPECT_EQ(calls.front(), "merged -1");
  calls.clear();
  // A single cell, so the growth by the two expansions further down can be read off directly.
  CGXCellRange range(5, 1, 5, 1);
  grid.DelayMergeCells(range);
  grid.RefreshFloatCells(range);
  EXPECT_TRUE(grid.EvalMergeCells(range, nullptr));
  EXPECT_FALSE(grid.EvalFloatCellsInRange(range, nullptr));
  grid.RedrawMergedRange(5, 1, 5, 1, GX_INVALIDATE, TRUE);
  grid.RedrawFloatedRange(6, 1, 6, 1, GX_INVALIDATE, FALSE);
  // These two leave no line in the log. Their work shows in the range: a column from the first and
  // a row from the second turn 5,1-5,1 into 5,1-6,2.
  grid.ExpandRangeToMerged(range);
  grid.ExpandRangeToFloated(range);
  EXPECT_EQ(calls, (std::vector<std::string>{"delay merge 5", "delay float 5", "eval merge 5", "eval float 5",
                                             "redraw merged 5 1", "redraw floated 6 0"}));
  EXPECT_EQ(RangeText(&range), "5,1-6,2");
  // The float store the engine reads is the printout's while it prints.
  grid.GetParam()->m_nFloatCellsMode = 1;
  CObArray screen, print;  // any two objects: the engine only hands them on
  // Both slots are filled with different objects, so the address returned tells which one was
  // read.
  grid.GetParam()->m_pSpan[CGXGridParam::spanFloat] = &screen;
  grid.GetParam()->m_pSpan[CGXGridParam::spanFloatPrint] = &print;
  EXPECT_EQ(grid.GetFloatCellsMode(), 1);
  EXPECT_EQ(grid.GetFloatCellsSpanData(), &screen);
  grid.SetPrinting(TRUE);
  EXPECT_EQ(grid.GetFloatCellsSpanData(), &print);
  grid.SetPrinting(FALSE);
  // The arrays are locals that end with the test while the grid lives on in the fixture, so their
  // addresses are taken out again.
  grid.GetParam()->m_pSpan[CGXGridParam::spanFloat] = nullptr;
  grid.GetParam()->m_pSpan[CGXGridParam::spanFloatPrint] = nullptr;
}

// An engine that writes down the selection changes it is told of.
class SelectionChangingGrid : public CGXGridCore {
 public:
  // Notes a null range as "none", so that a change without a range can be told from one that was
  // not announced.
  void SelectionChanging(const CGXCellRange* pRange) override { seen.push_back(RangeText(pRange)); }
  std::vector<std::string> seen;
};

TEST(EngineFrameGuard, KeepsTheFrameOffAndPutsItBack) {
  GXInstallControlStandIns();
  SelectionChangingGrid grid;
  grid.InitialSetUp();
  auto* pFrame = new SwitchFrameImp;
  grid.SetExcelLikeFrameImp(pFrame);
  // Tries both starting states, since a guard that simply switched the frame on at the end would
  // pass with the first one alone.
  for (BOOL bOffBefore : {FALSE, TRUE}) {
    pFrame->bFrameOff = bOffBefore;
    {
      // The inner scope ends the guard's life, so the next check sees what its destructor
      // restored.
      ExcelLikeFrameGuard guard(&grid);
      EXPECT_TRUE(pFrame->bFrameOff);
    }
    EXPECT_EQ(pFrame->bFrameOff, bOffBefore);
  }
  // Called without a surface; the feature keeps the range, which shows that the forwarder passed
  // it on.
  grid.UpdateExcelLikeFrame(nullptr, FALSE, CGXCellRange(1, 2, 3, 4));
  EXPECT_EQ(RangeText(&pFrame->last), "1,2-3,4");
  // Approving a change tells the grid first.
  const CGXCellRange range(2, 2, 2, 2);
  EXPECT_TRUE(grid.ApproveSelectionChange(&range));
  // A null range is approved like any other and is announced to the grid as well.
  EXPECT_TRUE(grid.ApproveSelectionChange(nullptr));
  EXPECT_EQ(grid.seen, (std::vector<std::string>{"2,2-2,2", "none"}));
}

}  // namespace
