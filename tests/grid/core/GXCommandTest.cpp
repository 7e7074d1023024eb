// Undo and redo through the command factory on the engine without a window: every kind of command
// undoes and redoes its operation exactly (cells, styles, sizes, hidden and frozen rows and columns,
// covered cells, selection and the current cell), transactions nest, roll back and vanish when empty,
// a failing undo or removal leaves nothing half-done, a command that cannot be filed takes its change
// back, and the Edit menu's texts.
#include "GXCommandFactory.h"
#include "GXEditStandIn.h"
#include "GXGridCore.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// The include bits are part of the text, so a style that sets an empty value differs from one that
// sets none. The interior is written only when it is included, because otherwise its colour says
// nothing about the cell.
std::string StyleText(const CGXStyle& s) {
  std::ostringstream o;
  o << std::hex << s.GetIncludeBits() << ':' << (LPCTSTR)s.GetValue();
  if (s.GetInclude(CGXStyle::gxInterior))
    o << ":i" << s.GetInterior().GetColor();
  return o.str();
}

// Everything an undo step must put back, as text, so that a difference shows where it lies.
std::string Snapshot(CGXGridCore& grid, bool bCurrentCell = true) {
  CGXGridParam* p = grid.GetParam();
  std::ostringstream o;
  const ROWCOL nRows = grid.GetRowCount(), nCols = grid.GetColCount();
  o << "size " << nRows << 'x' << nCols << " frozen " << grid.GetFrozenRows() << '/' << grid.GetHeaderRows()
    << ' ' << grid.GetFrozenCols() << '/' << grid.GetHeaderCols() << " default " << grid.GetDefaultRowHeight()
    << ',' << grid.GetDefaultColWidth() << '\n';
  // The loop runs two rows past the end so that heights or styles left behind there show up. If
  // undoing an insertion of two rows into ten forgot to drop an entry for row 11 or 12, the grid
  // would look right but the snapshots would differ.
  for (ROWCOL r = 0; r <= nRows + 2; ++r) {
    // -1 stands for a row without a stored height of its own, so a stored height that happens to
    // equal the default still counts as a difference.
    LONG n = -1;
    o << "row " << r << ' ' << (p->m_rowHeights.Lookup(r, n) ? n : -1) << ' ' << grid.IsRowHidden(r);
    CGXStyle s;
    if (grid.GetStyleRowCol(r, 0, s, CGXStyle::modeCopy, -1))
      o << " style " << StyleText(s);
    o << '\n';
  }
  for (ROWCOL c = 0; c <= nCols + 2; ++c) {
    LONG n = -1;
    o << "col " << c << ' ' << (p->m_colWidths.Lookup(c, n) ? n : -1) << ' ' << grid.IsColHidden(c);
    CGXStyle s;
    // Cell (0, 0) was already written by the row loop as row 0, so it is skipped here.
    if (c != 0 && grid.GetStyleRowCol(0, c, s, CGXStyle::modeCopy, -1))
      o << " style " << StyleText(s);
    o << '\n';
  }
  for (ROWCOL r = 0; r <= nRows; ++r)
    for (ROWCOL c = 0; c <= nCols; ++c) {
      CGXStyle s;
      if (grid.GetStyleRowCol(r, c, s, CGXStyle::modeCopy, 0))
        o << "cell " << r << ',' << c << ' ' << StyleText(s) << '\n';
    }
  // The ranges are written in list order, so an undo that restores the same ranges in another
  // order is reported as a difference. The range is fetched before GetNext moves pos on.
  for (POSITION pos = p->m_coveredCells.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* r = p->m_coveredCells.GetRangeAt(pos);
    p->m_coveredCells.GetNext(pos);
    o << "covered " << r->top << ',' << r->left << ',' << r->bottom << ',' << r->right << '\n';
  }
  for (POSITION pos = p->m_selection.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* r = p->m_selection.GetRangeAt(pos);
    p->m_selection.GetNext(pos);
    o << "selected " << r->top << ',' << r->left << ',' << r->bottom << ',' << r->right << '\n';
  }
  ROWCOL r = 0, c = 0;
  // The current cell is left out on request, for comparisons after a redo, which may put it
  // elsewhere.
  if (bCurrentCell && grid.GetActiveCell(r, c))
    o << "current " << r << ',' << c << '\n';
  o << "standard " << StyleText(grid.GetStandardStyle()) << '\n';
  // Only these three flags are compared; a test that changes another property would see no
  // difference until it is added here.
  const CGXProperties* pProps = p->GetProperties();
  o << "properties " << pProps->m_b3dHeader << pProps->m_bVerticalLines << pProps->m_bMarkRowHeader << '\n';
  return o.str();
}

// The first line in which two snapshots differ (empty when they are equal).
std::string Difference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  while (true) {
    // Both streams are read on every pass, even when the first has ended, so that they stay in
    // step. With "a\nb\n" against "a\n" the second pass returns "[b] vs []".
    const bool bA = (bool)std::getline(sa, la), bB = (bool)std::getline(sb, lb);
    if (!bA && !bB)
      return "";
    if (!bA || !bB || la != lb)
      return "[" + la + "] vs [" + lb + "]";
  }
}

// Fixture with a grid of 10 rows and 5 columns whose layout is uneven on purpose: styled, resized,
// hidden and selected parts give each operation something that its undo could lose.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_NE(grid.GetUndoFeature(), nullptr);
    CGXGridParam* p = grid.GetParam();
    // The starting layout is not part of the history.
    p->SetUndoEnabled(FALSE);
    ASSERT_TRUE(grid.SetRowCount(10));
    ASSERT_TRUE(grid.SetColCount(5));
    for (ROWCOL r = 1; r <= 10; ++r)
      for (ROWCOL c = 1; c <= 5; ++c) {
        CString s;
        // Each cell names its own starting place, so after a move the text tells where it came
        // from: "2.3" found in column 1 was in column 3.
        s.Format("%lu.%lu", (unsigned long)r, (unsigned long)c);
        grid.SetValueRange(CGXCellRange(r, c, r, c), s);
      }
    CGXStyle green;
    green.SetInterior(0x00FF00u);
    grid.SetStyleRange(CGXCellRange().SetRows(3, 3), green);
    grid.SetStyleRange(CGXCellRange().SetCols(2, 2), green);
    grid.SetRowHeight(3, 3, 40);
    grid.SetColWidth(3, 3, 120);
    // Row 9 is hidden so that the case showing rows 8 and 9 has something to change.
    grid.HideRows(9, 9);
    grid.SelectRange(CGXCellRange(10, 5, 10, 5));
    ASSERT_TRUE(grid.ChangeCurrentCell(1, 1));
    // Recording starts only now. The check that follows makes sure that the counts in the tests
    // begin at zero.
    p->SetUndoEnabled(TRUE);
    ASSERT_TRUE(p->GetUndoList().IsEmpty());
  }
  CObList& UndoList() { return grid.GetParam()->GetUndoList(); }
  CObList& RedoList() { return grid.GetParam()->GetRedoList(); }
  CGXGridCore grid;
};

// One operation for the round trip. It has to succeed, change something that Snapshot writes and
// file exactly one command; its name becomes part of the test name and therefore has to be unique.
struct OperationCase {
  const char* name;
  std::function<BOOL(CGXGridCore&)> run;
};

CGXStyle Red() {
  CGXStyle s;
  s.SetInterior(0x0000FFu);
  return s;
}

// The ranges are chosen to meet the uneven layout: removing rows 2 to 4 takes away row 3 with its
// own height and style, and removing columns 2 and 3 takes the styled and the widened column. Move
// and remove take a first and a last index, insert takes an index and a count.
const OperationCase kOperations[] = {
    {"row heights", [](CGXGridCore& g) { return g.SetRowHeight(2, 4, 30); }},
    {"column widths", [](CGXGridCore& g) { return g.SetColWidth(1, 3, 77); }},
    {"hide rows", [](CGXGridCore& g) { return g.HideRows(3, 4); }},
    {"show a hidden row", [](CGXGridCore& g) { return g.HideRows(8, 9, FALSE); }},
    {"hide columns", [](CGXGridCore& g) { return g.HideCols(2, 2); }},
    {"default row height", [](CGXGridCore& g) { return g.SetDefaultRowHeight(25); }},
    {"default column width", [](CGXGridCore& g) { return g.SetDefaultColWidth(90); }},
    {"move rows down", [](CGXGridCore& g) { return g.MoveRows(2, 3, 6); }},
    {"move rows up", [](CGXGridCore& g) { return g.MoveRows(6, 8, 2); }},
    {"move columns", [](CGXGridCore& g) { return g.MoveCols(1, 1, 4); }},
    {"insert rows", [](CGXGridCore& g) { return g.InsertRows(3, 2); }},
    {"insert columns", [](CGXGridCore& g) { return g.InsertCols(2, 1); }},
    {"remove rows", [](CGXGridCore& g) { return g.RemoveRows(2, 4); }},
    {"remove columns", [](CGXGridCore& g) { return g.RemoveCols(2, 3); }},
    {"cover cells", [](CGXGridCore& g) { return g.SetCoveredCellsRowCol(2, 2, 3, 3); }},
    {"cell values", [](CGXGridCore& g) { return g.SetValueRange(CGXCellRange(1, 1, 2, 5), "new"); }},
    {"row styles", [](CGXGridCore& g) { return g.SetStyleRange(CGXCellRange().SetRows(3, 5), Red()); }},
    {"column styles", [](CGXGridCore& g) { return g.SetStyleRange(CGXCellRange().SetCols(2, 3), Red()); }},
    {"table style", [](CGXGridCore& g) { return g.SetStyleRange(CGXCellRange().SetTable(), Red()); }},
    {"frozen rows", [](CGXGridCore& g) { return g.SetFrozenRows(2, 1); }},
    {"frozen columns", [](CGXGridCore& g) { return g.SetFrozenCols(1, 0); }},
    {"styles map",
     [](CGXGridCore& g) {
       // The new colour is set in a local map, and only ChangeStylesMap brings it into the grid,
       // since that is the call that files the command. The standard style is used because
       // Snapshot writes it.
       CGXStylesMap map(*g.GetParam()->GetStylesMap());
       CGXStyle* pStandard = nullptr;
       map.LookupStyle(map.m_nStandardStyleId, pStandard);
       pStandard->SetInterior(0x123456u);
       return g.ChangeStylesMap(map);
     }},
    {"properties",
     [](CGXGridCore& g) {
       CGXProperties props;
       props = *g.GetParam()->GetProperties();
       // Negating the flags guarantees a change whatever their present values are, and both belong
       // to the three that Snapshot compares.
       props.m_b3dHeader = !props.m_b3dHeader;
       props.m_bMarkRowHeader = !props.m_bMarkRowHeader;
       return g.ChangeProperties(props);
     }},
    {"base style",
     [](CGXGridCore& g) { return g.ChangeBaseStyle(g.GetParam()->GetStylesMap()->m_nStandardStyleId, Red()); }},
};

class CommandRoundTrip : public CommandTest, public ::testing::WithParamInterface<OperationCase> {};

// The redo puts the current cell back where the step was undone, so that cell is compared only for the
// undo.
TEST_P(CommandRoundTrip, UndoRedoUndo) {
  const OperationCase& op = GetParam();
  const std::string before = Snapshot(grid);
  const std::string beforeElsewhere = Snapshot(grid, false);
  ASSERT_TRUE(op.run(grid));
  const std::string after = Snapshot(grid, false);
  // Without a visible change the comparisons below would hold even if undo did nothing.
  ASSERT_NE(Difference(before, Snapshot(grid)), "");
  ASSERT_EQ(UndoList().GetCount(), 1);
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid), before), "");
  EXPECT_TRUE(UndoList().IsEmpty());
  ASSERT_EQ(RedoList().GetCount(), 1);
  EXPECT_TRUE(grid.Redo());
  EXPECT_EQ(Difference(Snapshot(grid, false), after), "");
  EXPECT_TRUE(RedoList().IsEmpty());
  // The second undo runs the command that the redo filed, not the one filed by the operation
  // itself, so both directions have to save complete data.
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid, false), beforeElsewhere), "");
}

// Test names may hold only letters, digits and underscores, so "hide rows" becomes "hide_rows".
INSTANTIATE_TEST_SUITE_P(EveryKind, CommandRoundTrip, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (ch == ' ')
                               ch = '_';
                           return s;
                         });

// A list holds the command that reverses a step, not the step itself: inserting files a removal,
// undoing runs it and files an insertion for redo, and redoing files a removal again.
TEST_F(CommandTest, InsertingAndRemovingAlternateTheirCommands) {
  ASSERT_TRUE(grid.InsertRows(4, 2));
  EXPECT_NE(dynamic_cast<CGXRemoveRowsCmd*>(UndoList().GetHead()), nullptr);
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(grid.GetRowCount(), 10u);
  EXPECT_NE(dynamic_cast<CGXInsertRowsCmd*>(RedoList().GetHead()), nullptr);
  ASSERT_TRUE(grid.Redo());
  EXPECT_EQ(grid.GetRowCount(), 12u);
  EXPECT_NE(dynamic_cast<CGXRemoveRowsCmd*>(UndoList().GetHead()), nullptr);
}

TEST_F(CommandTest, NestedTransactionsAreOneStep) {
  const std::string before = Snapshot(grid);
  grid.BeginTrans("Outer");
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "a");
  grid.BeginTrans("Inner");
  grid.SetRowHeight(5, 5, 33);
  grid.CommitTrans();
  // The inner commit only lowers the nesting from 2 to 1, so the transaction is still open and the
  // removal after it joins the same block.
  EXPECT_EQ(grid.GetParam()->m_nTransNesting, 1);
  grid.RemoveRows(6, 6);
  grid.CommitTrans();
  const std::string after = Snapshot(grid);
  ASSERT_EQ(UndoList().GetCount(), 1);
  CGXBlockCmd* pBlock = dynamic_cast<CGXBlockCmd*>(UndoList().GetHead());
  ASSERT_NE(pBlock, nullptr);
  // Three sub-commands: the value, the height and the removal. The inner level adds no block of
  // its own, and the step takes its text from the outer BeginTrans.
  EXPECT_EQ(pBlock->m_subCommands.GetCount(), 3);
  GXMENUITEMSTATE item;
  item.bMenu = TRUE;
  EXPECT_TRUE(grid.UpdateUndoMenuItem(&item));
  EXPECT_STREQ(item.sText, "Undo Outer");
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid), before), "");
  ASSERT_EQ(RedoList().GetCount(), 1);
  EXPECT_NE(dynamic_cast<CGXBlockCmd*>(RedoList().GetHead()), nullptr);
  EXPECT_TRUE(grid.Redo());
  EXPECT_EQ(Difference(Snapshot(grid), after), "");
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid), before), "");
}

TEST_F(CommandTest, OnlyTheOutermostRollbackRunsTheTransactionBack) {
  const std::string before = Snapshot(grid);
  grid.BeginTrans("Outer");
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "a");
  grid.BeginTrans(nullptr);
  grid.InsertCols(1, 2);
  grid.Rollback();
  const std::string inner = Snapshot(grid);
  EXPECT_NE(inner, before);  // the inner level undoes nothing
  // The outermost level takes back everything since the first BeginTrans, the two inserted columns
  // as well as the value. Steps rolled back are not offered for redo either.
  grid.Rollback();
  EXPECT_EQ(Difference(Snapshot(grid), before), "");
  EXPECT_TRUE(UndoList().IsEmpty());
  EXPECT_TRUE(RedoList().IsEmpty());
  EXPECT_EQ(grid.GetParam()->m_nTransNesting, 0);
}

TEST_F(CommandTest, EmptyAndSwitchedOffTransactionsLeaveNoEntry) {
  grid.BeginTrans("Nothing");
  grid.CommitTrans();
  EXPECT_TRUE(UndoList().IsEmpty());
  grid.GetParam()->SetUndoEnabled(FALSE);
  grid.BeginTrans("Off");
  // With recording off, BeginTrans does not open a level, so the commit and the rollback below
  // find nothing to close or run back and the new value stays.
  EXPECT_EQ(grid.GetParam()->m_nTransNesting, 0);
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
  grid.CommitTrans();
  grid.Rollback();
  EXPECT_TRUE(UndoList().IsEmpty());
  EXPECT_STREQ(grid.GetValueRowCol(1, 1), "x");
}

TEST_F(CommandTest, ANewOperationEmptiesTheRedoListAndTheUndoListIsBounded) {
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(RedoList().GetCount(), 1);
  grid.SetValueRange(CGXCellRange(1, 2, 1, 2), "y");
  EXPECT_TRUE(RedoList().IsEmpty());
  EXPECT_FALSE(grid.Redo());
  grid.GetParam()->m_nMaxUndo = 3;
  for (int i = 0; i < 10; ++i)
    grid.SetRowHeight(2, 2, 20 + i);
  // The list keeps one entry more than m_nMaxUndo, so 3 leaves 4. The loop sets the heights 20 to
  // 29, and one undo goes from 29 back to 28.
  EXPECT_EQ(UndoList().GetCount(), 4);
  // The newest steps are the ones kept.
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(grid.GetRowHeight(2), 28);
}

// The data refuses inserts on request, so that undoing a removal fails.
class SwitchableData : public CGXData {
 public:
  BOOL InsertRows(ROWCOL nRow, ROWCOL nCount) override {
    // A refusal returns before the base class is reached, so the data stays as it was. Undoing a
    // removal has to insert the rows again and therefore fails here.
    return m_bRefuseInserts ? FALSE : CGXData::InsertRows(nRow, nCount);
  }
  // The user's ESC (a user exception) or a lack of memory while the rows about to be removed are saved
  // for undo.
  BOOL GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, int nMode, int nType) const override {
    // Only one row throws, so a test can choose how far the saving of several rows gets before it
    // is broken off.
    if (m_bThrowOnRead && nRow == m_nThrowRow) {
      // A throw ends the call, so the user exception is reached only while m_bThrowMemory is
      // FALSE.
      if (m_bThrowMemory)
        AfxThrowMemoryException();
      AfxThrowUserException();
    }
    return CGXData::GetStyleRowCol(nRow, nCol, style, nMode, nType);
  }
  CObject* GetUndoInfo() override {
    // A countdown: 1 makes the next call throw and leaves 0, which switches the failure off again,
    // so later calls succeed without a reset. A value of 3 would let two calls pass first.
    if (m_nThrowOnUndoInfo > 0 && --m_nThrowOnUndoInfo == 0)
      AfxThrowMemoryException();
    return nullptr;
  }
  BOOL m_bRefuseInserts = FALSE;
  int m_nThrowOnUndoInfo = 0;
  BOOL m_bThrowOnRead = FALSE;
  BOOL m_bThrowMemory = FALSE;
  ROWCOL m_nThrowRow = 0;
};

// Fixture whose grid works on a SwitchableData, so that tests can make undo fail at a chosen
// point.
class FailingCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGXGridParam* pParam = new CGXGridParam;
    pData = new SwitchableData;
    // The data object goes into the parameter object, and that into the grid, before InitialSetUp
    // runs, so that everything the grid sets up already uses the switchable data.
    pParam->SetData(pData, TRUE);
    pData->InitParam(pParam);
    grid.AttachParam(pParam, TRUE);
    grid.InitialSetUp();
    pParam->SetUndoEnabled(FALSE);
    grid.SetRowCount(10);
    grid.SetColCount(3);
    grid.SetValueRange(CGXCellRange(4, 1, 4, 1), "four");
    pParam->SetUndoEnabled(TRUE);
  }
  CGXGridCore grid;
  // Kept only to flip the switches while the grid uses the object; the fixture does not delete it.
  SwitchableData* pData = nullptr;
};

TEST_F(FailingCommandTest, AFailingUndoStaysAndLeavesNoReverseBlock) {
  grid.BeginTrans("Two steps");
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
  // The removal comes second because undo runs a block backwards: its reverse, the insertion, is
  // tried first, before the value in row 1 is touched.
  ASSERT_TRUE(grid.RemoveRows(4, 5));
  grid.CommitTrans();
  pData->m_bRefuseInserts = TRUE;
  const std::string before = Snapshot(grid);
  // The newest sub-command (re-inserting the rows) fails: the older one does not run.
  EXPECT_FALSE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid), before), "");
  EXPECT_EQ(grid.GetParam()->GetUndoList().GetCount(), 1);
  EXPECT_TRUE(grid.GetParam()->GetRedoList().IsEmpty());
  // Once inserts work again the same entry undoes both steps, which shows that the failed attempt
  // had kept the block complete.
  pData->m_bRefuseInserts = FALSE;
  EXPECT_TRUE(grid.Undo());
  EXPECT_STREQ(grid.GetValueRowCol(4, 1), "four");
  EXPECT_STREQ(grid.GetValueRowCol(1, 1), "");
}

// A block broken off part-way, by ESC (the step fails) or by a lack of memory (the step throws), leaves
// both lists matching the grid: the undo list holds only the steps still to undo and the redo list only
// the reverse of those that ran, so that finishing the undo and redoing everything comes out right.
TEST_F(FailingCommandTest, ABlockBrokenOffPartWayKeepsBothListsMatchingTheGrid) {
  for (BOOL bMemory : {FALSE, TRUE}) {
    SCOPED_TRACE(bMemory ? "memory" : "ESC");
    CGXGridParam* p = grid.GetParam();
    // The previous pass leaves its steps in the redo list, and the counts below need both lists
    // empty.
    p->ClearUndoList();
    p->ClearRedoList();
    const std::string start = Snapshot(grid, false);
    grid.BeginTrans("Three steps");
    grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
    ASSERT_TRUE(grid.InsertRows(6, 2));
    // This is the newest step, so it is the first to be undone. Undo then reaches the insertion
    // and breaks off there, leaving "x" untouched.
    grid.SetValueRange(CGXCellRange(2, 1, 2, 1), "y");
    grid.CommitTrans();
    const std::string done = Snapshot(grid, false);
    // Undoing the insertion saves rows 6 and 7 before removing them; reading row 6 is broken off.
    pData->m_bThrowOnRead = TRUE;
    pData->m_bThrowMemory = bMemory;
    pData->m_nThrowRow = 6;
    bool bThrown = false;
    try {
      // ESC is turned into a FALSE result inside Undo, while the memory exception passes through
      // to the caller.
      EXPECT_FALSE(grid.Undo());
    } catch (CException* e) {
      // An MFC exception caught by pointer has to be released by whoever catches it.
      e->Delete();
      bThrown = true;
    }
    // Switched off before the checks, which have to read row 6 again.
    pData->m_bThrowOnRead = FALSE;
    EXPECT_EQ(bThrown, bMemory != FALSE);
    // "y" is taken back, the rows and "x" stand.
    EXPECT_STREQ(grid.GetValueRowCol(2, 1), "");
    EXPECT_EQ(grid.GetRowCount(), 12u);
    EXPECT_STREQ(grid.GetValueRowCol(1, 1), "x");
    ASSERT_EQ(p->GetUndoList().GetCount(), 1);
    ASSERT_EQ(p->GetRedoList().GetCount(), 1);
    // Of the three steps the insertion and "x" are still to be undone, and only the reverse of "y"
    // can be redone.
    EXPECT_EQ(dynamic_cast<CGXBlockCmd*>(p->GetUndoList().GetHead())->m_subCommands.GetCount(), 2);
    EXPECT_EQ(dynamic_cast<CGXBlockCmd*>(p->GetRedoList().GetHead())->m_subCommands.GetCount(), 1);
    // The rest of the undo, then both redo steps.
    ASSERT_TRUE(grid.Undo());
    EXPECT_EQ(Difference(Snapshot(grid, false), start), "");
    EXPECT_TRUE(p->GetUndoList().IsEmpty());
    // The undo took two calls, and each left its own redo block, so two redos are needed to reach
    // the finished state. The same holds for the two undos at the end.
    ASSERT_TRUE(grid.Redo());
    ASSERT_TRUE(grid.Redo());
    EXPECT_EQ(Difference(Snapshot(grid, false), done), "");
    // Back to the start for the next case.
    ASSERT_TRUE(grid.Undo());
    ASSERT_TRUE(grid.Undo());
    EXPECT_EQ(Difference(Snapshot(grid, false), start), "");
  }
}

// Broken off at its first step, a block changes nothing: it stays whole and no reverse block is left.
TEST_F(FailingCommandTest, ABlockBrokenOffAtItsFirstStepStaysWhole) {
  CGXGridParam* p = grid.GetParam();
  grid.BeginTrans("Two steps");
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
  // The insertion is the newest step here, so undo breaks off before anything has been reversed.
  ASSERT_TRUE(grid.InsertRows(6, 2));
  grid.CommitTrans();
  const std::string done = Snapshot(grid, false);
  pData->m_bThrowOnRead = TRUE;
  pData->m_bThrowMemory = TRUE;
  pData->m_nThrowRow = 6;
  bool bThrown = false;
  try {
    grid.Undo();
  } catch (CException* e) {
    e->Delete();
    bThrown = true;
  }
  pData->m_bThrowOnRead = FALSE;
  EXPECT_TRUE(bThrown);
  EXPECT_EQ(Difference(Snapshot(grid, false), done), "");
  ASSERT_EQ(p->GetUndoList().GetCount(), 1);
  // Both sub-commands are still in the block. An empty reverse block in the redo list would offer
  // a redo that does nothing.
  EXPECT_EQ(dynamic_cast<CGXBlockCmd*>(p->GetUndoList().GetHead())->m_subCommands.GetCount(), 2);
  EXPECT_TRUE(p->GetRedoList().IsEmpty());
}

TEST_F(FailingCommandTest, ACommandThatCannotBeFiledTakesItsChangeBackAndSaysSo) {
  const int nOld = grid.GetRowHeight(2);
  // The next request for undo information throws, which happens while the height change is being
  // filed.
  pData->m_nThrowOnUndoInfo = 1;
  grid.SetRowHeight(2, 2, nOld + 17);
  // A change that could not be undone is not kept: the old height returns, no entry is filed and
  // the user gets a message that mentions undo.
  EXPECT_EQ(grid.GetRowHeight(2), nOld);
  EXPECT_TRUE(grid.GetParam()->GetUndoList().IsEmpty());
  EXPECT_NE(grid.m_sLastMessageBox.Find("undo"), -1);
  // The next change is recorded as usual.
  grid.SetRowHeight(2, 2, nOld + 17);
  EXPECT_EQ(grid.GetParam()->GetUndoList().GetCount(), 1);
}

TEST_F(CommandTest, UndoFirstThrowsAwayAnEditInProgress) {
  grid.SetValueRange(CGXCellRange(2, 2, 2, 2), "stored");
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 2));
  // Typing starts an edit in the current cell that is not stored yet, so the menu offers to undo
  // the cell rather than the last command.
  grid.DispatchGridKeys(GX_WM_CHAR, 'q', 1, 0);
  GXMENUITEMSTATE item;
  item.bMenu = TRUE;
  EXPECT_TRUE(grid.UpdateUndoMenuItem(&item));
  EXPECT_STREQ(item.sText, "Undo Current Cell");
  const INT_PTR nCount = UndoList().GetCount();
  EXPECT_TRUE(grid.Undo());
  // Dropping the edit uses up no entry, so the command that stored the value is still there for
  // the next undo.
  EXPECT_EQ(UndoList().GetCount(), nCount);
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "stored");
  // Ctrl+Z then takes back the stored value.
  grid.DispatchGridKeys(GX_WM_CHAR, 0x1A, 1, 0);
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "2.2");
  grid.DispatchGridKeys(GX_WM_CHAR, 0x12, 1, 0);
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "stored");
  // The grid's own keys: Alt+Backspace undoes and Ctrl+Backspace redoes; a plain Backspace is not
  // the grid's.
  EXPECT_TRUE(grid.HandleSysKeyDown(GX_VK_BACK, 1, 0));
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "2.2");
  EXPECT_FALSE(grid.HandleKeyDown(GX_VK_BACK, 1, 0));
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "2.2");
  // Without a window the state of the Ctrl key comes from this member. It is reset afterwards so
  // that later keys do not count as pressed with Ctrl.
  grid.m_nHeadlessKeys = GX_MK_CONTROL;
  EXPECT_TRUE(grid.HandleKeyDown(GX_VK_BACK, 1, 0));
  grid.m_nHeadlessKeys = 0;
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "stored");
}

TEST_F(CommandTest, MenuTexts) {
  // The description replaces %1 and the rest of the menu text stays, including the shortcut after
  // the tab. With an empty menu text a plain "Undo " is put in front.
  struct Case {
    UINT nID;
    const char* pszMenuText;
    const char* pszExpected;
  } cases[] = {
      {0, "&Undo %1\tCtrl+Z", "&Undo Insert Rows\tCtrl+Z"},
      {0, "", "Undo Insert Rows"},
      {20158, "Ignored %1", "Ignored Insert Rows"},  // a string without two line breaks
  };
  // The text names what the user did, "Insert Rows", although the filed command is the removal
  // that reverses it.
  ASSERT_TRUE(grid.InsertRows(2, 1));
  for (const Case& c : cases) {
    // The template is kept in the grid between calls; without emptying it a case could be answered
    // with the text of the one before.
    grid.m_sUndoTemplate.Empty();
    GXMENUITEMSTATE item;
    item.nID = c.nID;
    item.bMenu = TRUE;
    item.sMenuText = c.pszMenuText;
    EXPECT_TRUE(grid.UpdateUndoMenuItem(&item));
    EXPECT_TRUE(item.bEnabled);
    EXPECT_STREQ(item.sText, c.pszExpected);
  }
  GXMENUITEMSTATE redo;
  redo.bMenu = TRUE;
  EXPECT_FALSE(grid.UpdateRedoMenuItem(&redo));
  // The text is filled in even when there is nothing to redo; only the description after the blank
  // is missing.
  EXPECT_STREQ(redo.sText, "Redo ");
  ASSERT_TRUE(grid.RemoveRows(2, 2));
  grid.m_sUndoTemplate.Empty();
  GXMENUITEMSTATE item;
  item.bMenu = TRUE;
  grid.UpdateUndoMenuItem(&item);
  EXPECT_STREQ(item.sText, "Undo Removing rows ...");
}

TEST_F(CommandTest, FreezingColumnsMovesThemToTheEdgeAndBackInOneStepEach) {
  // Drops the cell selected by the fixture, so that only the ranges chosen here decide whether
  // freezing is possible.
  grid.ClearSelection();
  grid.SelectRange(CGXCellRange(1, 1, 1, 1));
  grid.SelectRange(CGXCellRange().SetCols(2, 2));
  grid.SelectRange(CGXCellRange().SetCols(4, 4));
  EXPECT_FALSE(grid.CanFreezeCols());  // two spans
  grid.ClearSelection();
  // Undo does not bring the selection back, which the freeze cleared.
  const std::string before = Snapshot(grid, false);
  grid.SelectRange(CGXCellRange().SetCols(3, 5));
  ASSERT_TRUE(grid.CanFreezeCols());
  grid.FreezeCols();
  EXPECT_EQ(grid.GetFrozenCols(), 3u);
  // Columns 3 to 5 move to 1 to 3, so the old column 3 is now the first and the old column 5 the
  // third. The move and the new frozen count are filed as one step.
  EXPECT_STREQ(grid.GetValueRowCol(2, 1), "2.3");
  EXPECT_STREQ(grid.GetValueRowCol(2, 3), "2.5");
  EXPECT_TRUE(grid.GetParam()->m_selection.IsEmpty());
  EXPECT_EQ(UndoList().GetCount(), 1);
  EXPECT_FALSE(grid.CanFreezeCols());
  ASSERT_TRUE(grid.CanUnfreezeCols());
  // Unfreezing returns the columns to where they came from instead of leaving them at the edge,
  // and it is a step of its own.
  grid.UnfreezeCols();
  EXPECT_EQ(grid.GetFrozenCols(), 0u);
  EXPECT_STREQ(grid.GetValueRowCol(2, 3), "2.3");
  EXPECT_STREQ(grid.GetValueRowCol(2, 5), "2.5");
  EXPECT_EQ(UndoList().GetCount(), 2);
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(grid.GetFrozenCols(), 3u);
  EXPECT_STREQ(grid.GetValueRowCol(2, 1), "2.3");
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ(Difference(Snapshot(grid, false), before), "");
}

// With a header row the frozen block starts below it, and the whole block goes back.
TEST_F(CommandTest, UnfreezingRowsBelowAHeaderRowMovesTheWholeBlockBack) {
  ASSERT_TRUE(grid.SetFrozenRows(0, 1));
  // The header setting is dropped from the history, so the count at the end covers only the freeze
  // and the unfreeze.
  grid.GetParam()->ClearUndoList();
  grid.ClearSelection();
  grid.SelectRange(CGXCellRange().SetRows(5, 6));
  ASSERT_TRUE(grid.CanFreezeRows());
  grid.FreezeRows();
  // The header row is not counted as frozen: rows 5 and 6 land in rows 2 and 3, directly below
  // header row 1, and the count is 2.
  EXPECT_EQ(grid.GetFrozenRows(), 2u);
  EXPECT_STREQ(grid.GetValueRowCol(2, 1), "5.1");
  EXPECT_STREQ(grid.GetValueRowCol(3, 1), "6.1");
  grid.UnfreezeRows();
  EXPECT_EQ(grid.GetFrozenRows(), 0u);
  // The freeze shifts rows 2 to 6, and row 7 is the first one beyond them; a block moved back one
  // row too far or too short would show here.
  for (ROWCOL r = 2; r <= 7; ++r) {
    CString s;
    s.Format("%lu.1", (unsigned long)r);
    EXPECT_STREQ(grid.GetValueRowCol(r, 1), s) << r;
  }
  EXPECT_EQ(UndoList().GetCount(), 2);  // one step each
}

TEST(CommandWithoutFactory, NothingIsRecordedAndUndoFails) {
  CGXGridCore grid;
  grid.InitialSetUp();
  // Without the factory changes still take effect, but nothing files a command, so undo has
  // nothing to run and the menu item stays disabled.
  grid.SetUndoFeature(nullptr);
  ASSERT_TRUE(grid.SetRowCount(5));
  grid.SetValueRange(CGXCellRange(1, 1, 1, 1), "x");
  EXPECT_FALSE(grid.Undo());
  EXPECT_TRUE(grid.GetParam()->GetUndoList().IsEmpty());
  GXMENUITEMSTATE item;
  EXPECT_FALSE(grid.UpdateUndoMenuItem(&item));
}

TEST(CommandBlock, FallsBackToItsDefaultDescription) {
  // A null description is allowed and gives way to the default text of the block.
  CGXBlockCmd block(nullptr);
  EXPECT_STREQ(block.GetDescription(), "Block");
#ifndef _WIN32
  CGXSetCoveredCellsCmd cmd(1, 1, 1, 1);
  EXPECT_STREQ(cmd.GetDescription(), " ");  // the native test table lacks its string
#endif
}

}  // namespace
