// Sorting rows and columns of a grid without a window: how a key decides between dates, numbers and
// text, the orders that result, stability for equal keys, header clicks, a sort that cannot run
// reported, and the cell store's reordering of whole rows and columns.
#include "FeatureTestSupport.h"
#include "GXGridCore.h"
#include "GXSortImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sorts small grids and reads the outcome from column 2, where Fill numbers the rows before the
// sort, so the string from Rows is the permutation itself. SortColumn1 runs one key through the
// fixture's own sort object and keeps the kind it settled on, while undo, redo and mouse input go
// through the feature attached to the grid. The last tests call the cell store and the number
// reader directly, with no grid.
CGXCellRange One(ROWCOL nRow, ROWCOL nCol) { return CGXCellRange(nRow, nCol, nRow, nCol); }

// A grid whose column 1 holds the key texts and column 2 each row's original number.
class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    grid.InitialSetUp();
    // A sort runs its steps through the grid's own sort feature.
    GXAttachFeatureLibraryImps(&grid);
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void Fill(const std::vector<const char*>& keys) {
    ASSERT_TRUE(grid.SetRowCount((ROWCOL)keys.size()));
    ASSERT_TRUE(grid.SetColCount(2));
    for (size_t i = 0; i < keys.size(); ++i) {
      grid.SetStyleRange(One((ROWCOL)i + 1, 1), CGXStyle().SetValue(keys[i]));
      grid.SetStyleRange(One((ROWCOL)i + 1, 2), CGXStyle().SetValue(std::to_string(i + 1).c_str()));
    }
  }
  // The original row numbers from top to bottom.
  std::string Rows() {
    // "3,1,2" means that the row filled third is now on top.
    std::string s;
    for (ROWCOL r = 1; r <= grid.GetRowCount(); ++r)
      s += (r > 1 ? "," : "") + std::string((LPCTSTR)grid.GetValueRowCol(r, 2));
    return s;
  }
  void SortColumn1(int nKind, int nOrder, int bCase = 0) {
    CGXSortInfoArray keys;
    keys.SetSize(1);
    keys[0].nIndex = 1;
    keys[0].sortType = nKind;
    keys[0].sortOrder = nOrder;
    keys[0].bCase = bCase;
    CGXCellRange table;
    table.SetTable();
    sort.SortRows(&grid, table, keys, 0);
    // The sort writes the kind it chose back into the key array, replacing autodetect.
    decided = keys[0].sortType;
    // Both detection flags must be clear again once the sort is done.
    EXPECT_EQ(0, keys[0].bAllNumbers + keys[0].bAllDates);
  }
  CGXGridCore grid;
  CGXGridSortImp sort;
  int decided = -1;
};

// The table below fills these fields by position, so their order matters.
struct SortCase {
  const char* pszName;
  std::vector<const char*> keys;
  int nKind;
  int nOrder;
  int bCase;
  int nDecided;
  const char* pszRows;
};

// One text that is no number turns the whole column to text: with "1-2" present, "10" sorts before
// "9". Empty texts veto no kind, so an all-empty column stays a date key, yet on a numeric key
// they count as 0 and come before 2 and 5. "3/1/2026" is read month first and therefore lands
// after 1-Feb-26. With case, capitals precede small letters: Alpha, Gamma, alpha, beta. A single
// row needs no comparison, so its kind remains autodetect.
const SortCase kCases[] = {
    {"numbers", {"10", "9", "-3"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0, GXSortInfo::numeric, "3,2,1"},
    {"numbers descending", {"10", "9", "-3"}, GXSortInfo::autodetect, GXSortInfo::descending, 0,
     GXSortInfo::numeric, "1,2,3"},
    {"a minus inside makes text", {"10", "9", "-3", "1-2"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::text, "3,4,1,2"},
    {"thousands and blanks", {"1,200", "  30", "1e2", "7.5"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::numeric, "4,2,3,1"},
    {"empty texts do not vote", {"5", "", "2"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::numeric, "2,3,1"},
    {"all empty is a date key", {"", "", ""}, GXSortInfo::autodetect, GXSortInfo::descending, 0, GXSortInfo::date,
     "1,2,3"},
    {"dates", {"3/1/2026", "2026-01-15", "1-Feb-26", "12/31/25 11:00 PM"}, GXSortInfo::autodetect,
     GXSortInfo::ascending, 0, GXSortInfo::date, "4,2,3,1"},
    {"text without case", {"beta", "Alpha", "alpha", "Gamma"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::text, "2,3,1,4"},
    {"text with case", {"beta", "alpha", "Alpha", "Gamma"}, GXSortInfo::text, GXSortInfo::ascending, 1,
     GXSortInfo::text, "3,4,2,1"},
    {"mixed numbers and words", {"20", "abc", "3", "10"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::text, "4,1,3,2"},
    {"numbers as text", {"20", "3", "10"}, GXSortInfo::text, GXSortInfo::ascending, 0, GXSortInfo::text, "3,1,2"},
    {"words on a numeric key count as 0", {"5", "x", "-1"}, GXSortInfo::numeric, GXSortInfo::ascending, 0,
     GXSortInfo::numeric, "3,2,1"},
    {"equal keys keep their order", {"b", "a", "b", "a", "b"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0,
     GXSortInfo::text, "2,4,1,3,5"},
    {"equal keys keep their order descending", {"1", "2", "1", "2"}, GXSortInfo::autodetect,
     GXSortInfo::descending, 0, GXSortInfo::numeric, "2,4,1,3"},
    {"one row", {"x"}, GXSortInfo::autodetect, GXSortInfo::ascending, 0, GXSortInfo::autodetect, "1"},
};

TEST_F(SortTest, OrdersByKind) {
  for (const SortCase& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // The cases share one grid, so the rows of the previous case go before the next is filled.
    grid.SetRowCount(0);
    Fill(c.keys);
    SortColumn1(c.nKind, c.nOrder, c.bCase);
    EXPECT_EQ(c.pszRows, Rows());
    EXPECT_EQ(c.nDecided, decided);
  }
}

TEST_F(SortTest, SecondKeyBreaksTies) {
  Fill({"b", "a", "b", "a"});
  // Column 2 is now 9, 2, 3, 4 and serves as second key and as label. The "a" rows come out as 4,
  // 2 and the "b" rows as 9, 3; stability alone would have left the "a" rows as 2, 4.
  grid.SetStyleRange(One(1, 2), CGXStyle().SetValue("9"));
  CGXSortInfoArray keys;
  keys.SetSize(2);
  keys[0].nIndex = 1;
  keys[0].sortType = GXSortInfo::text;
  keys[1].nIndex = 2;
  keys[1].sortType = GXSortInfo::autodetect;
  keys[1].sortOrder = GXSortInfo::descending;
  CGXCellRange table;
  table.SetTable();
  sort.SortRows(&grid, table, keys, 0);
  EXPECT_EQ("4,2,9,3", Rows());
  EXPECT_EQ(GXSortInfo::numeric, keys[1].sortType);
}

// A cell whose control cannot give a sort key.
class KeylessCell : public CGXControl {
 public:
  explicit KeylessCell(CGXGridCore* pGrid) : CGXControl(pGrid) {}
  // Throws from inside the key reading, so the sort itself has to catch it.
  BOOL GetSortKey(ROWCOL, ROWCOL, const CGXStyle&, CString&) override { AfxThrowNotSupportedException(); }
};

TEST_F(SortTest, AnOperationTheSortCannotDoIsReportedAndNothingMoves) {
  Fill({"c", "b", "a"});
  grid.RegisterControl(60001, new KeylessCell(&grid));
  // Only the middle row has this control, so the failure comes with other rows still sortable. The
  // order must be untouched all the same, and the message lands in the grid's last message box
  // text.
  grid.SetStyleRange(One(2, 1), CGXStyle().SetControl(60001));
  CGXSortInfoArray keys;
  keys.SetSize(1);
  keys[0].nIndex = 1;
  keys[0].sortType = GXSortInfo::text;
  CGXCellRange table;
  table.SetTable();
  sort.SortRows(&grid, table, keys, 0);
  EXPECT_EQ("1,2,3", Rows());
  EXPECT_STREQ("The sort was stopped: an operation it needs is not supported.", (LPCTSTR)grid.m_sLastMessageBox);
}

TEST_F(SortTest, HeaderRowsAndOtherRowsStay) {
  Fill({"c", "b", "a", "z"});
  grid.SetStyleRange(One(0, 1), CGXStyle().SetValue("Key"));
  CGXSortInfoArray keys;
  keys.SetSize(1);
  keys[0].nIndex = 1;
  keys[0].sortType = GXSortInfo::text;
  CGXCellRange rows;
  // The range holds rows 1 to 3 only; row 0 with the header text and row 4 are outside it.
  rows.SetRows(1, 3);
  sort.SortRows(&grid, rows, keys, 0);
  EXPECT_EQ("3,2,1,4", Rows());
  EXPECT_STREQ("Key", (LPCTSTR)grid.GetValueRowCol(0, 1));
}

TEST_F(SortTest, HeaderClicksToggleTheOrder) {
  Fill({"2", "3", "1"});
  // Row 0 with a column number sorts the rows by that column. The first call gives ascending 1, 2,
  // 3, the repeat descending 3, 2, 1.
  EXPECT_TRUE(sort.SortByHeader(&grid, 0, 1));
  EXPECT_EQ("3,1,2", Rows());
  EXPECT_TRUE(sort.SortByHeader(&grid, 0, 1));
  EXPECT_EQ("2,1,3", Rows());
  // Another column starts ascending again.
  EXPECT_TRUE(sort.SortByHeader(&grid, 0, 2));
  EXPECT_EQ("1,2,3", Rows());
  // The corner belongs to neither header and cell (2, 2) is no header, so both are refused.
  EXPECT_FALSE(sort.SortByHeader(&grid, 0, 0));
  EXPECT_FALSE(sort.SortByHeader(&grid, 2, 2));
}

TEST_F(SortTest, AUsersDoubleClickOnAHeaderSortsOnlyWhereItsSwitchAllows) {
  Fill({"2", "3", "1"});
  grid.StoreRowHeight(0, 20);
  grid.StoreColWidth(0, 50);
  grid.StoreColWidth(1, 50);
  // Column 0 covers x from 0 to 50 and column 1 from 50 to 100, and row 0 is 20 high, so this
  // point is inside the header of column 1.
  const CPoint ptColumn1Header(75, 10);
  // A double click the sort does not take is a second press on the header (it holds the mouse
  // until its release).
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, ptColumn1Header));
  EXPECT_TRUE(grid.WndHasCapture());
  EXPECT_TRUE(grid.HandleLeftButtonUp(0, ptColumn1Header));
  EXPECT_EQ("1,2,3", Rows());
  grid.GetParam()->m_bSortColsByRowHeader = TRUE;  // the other header's switch
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, ptColumn1Header));
  EXPECT_TRUE(grid.HandleLeftButtonUp(0, ptColumn1Header));
  EXPECT_EQ("1,2,3", Rows());
  // From here the double click itself sorts, with no release needed, and a second one reverses the
  // order as a repeated header click does.
  grid.GetParam()->m_bSortRowsByColHeader = TRUE;
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, ptColumn1Header));
  EXPECT_EQ("3,1,2", Rows());
  EXPECT_FALSE(grid.WndHasCapture());  // a sorting double click is no press
  EXPECT_TRUE(grid.HandleLeftButtonDblClk(GX_MK_LBUTTON, ptColumn1Header));
  EXPECT_EQ("2,1,3", Rows());
}

TEST_F(SortTest, ColumnsByAKeyRow) {
  ASSERT_TRUE(grid.SetRowCount(2));
  ASSERT_TRUE(grid.SetColCount(4));
  const char* kKeys[] = {"30", "10", "40", "20"};
  for (ROWCOL c = 1; c <= 4; ++c) {
    grid.SetStyleRange(One(1, c), CGXStyle().SetValue(kKeys[c - 1]));
    grid.SetStyleRange(One(2, c), CGXStyle().SetValue(std::to_string(c).c_str()));
  }
  // A row number with column 0 sorts the columns by that row: 10, 20, 30, 40 stood in columns 2,
  // 4, 1, 3.
  EXPECT_TRUE(sort.SortByHeader(&grid, 1, 0));
  std::string s;
  for (ROWCOL c = 1; c <= 4; ++c)
    s += (LPCTSTR)grid.GetValueRowCol(2, c);
  EXPECT_EQ("2413", s);
}

TEST_F(SortTest, UndoPutsTheRowsBackAndRedoSortsThemAgain) {
  // SortColumn1 uses the fixture's object, but undo and redo run the recorded step through the
  // grid's own feature, which therefore has to exist.
  if (grid.GetSortImp() == nullptr)
    grid.SetSortImp(new CGXGridSortImp);
  ASSERT_NE(grid.GetUndoFeature(), nullptr);
  Fill({"pear", "apple", "fig", "banana"});
  SortColumn1(GXSortInfo::text, GXSortInfo::ascending);
  ASSERT_EQ("2,4,3,1", Rows());
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ("1,2,3,4", Rows());
  ASSERT_TRUE(grid.Redo());
  EXPECT_EQ("2,4,3,1", Rows());
  ASSERT_TRUE(grid.Undo());
  EXPECT_EQ("1,2,3,4", Rows());
  // Without the sort feature the recorded step cannot run and stays where it was.
  ASSERT_TRUE(grid.Redo());
  // Takes the feature away while the sort is in effect; Undo then has to fail and leave the rows
  // sorted.
  grid.SetSortImp(nullptr);
  EXPECT_FALSE(grid.Undo());
  EXPECT_EQ("2,4,3,1", Rows());
}

TEST(SortMoveData, RefusesWhatIsNoPermutation) {
  FeatureState();
  CGXData data;
  data.SetRowCount(5);
  data.StoreStyleRowCol(1, 1, &CGXStyle().SetValue("a"), CGXStyle::modeOverride, 0);
  data.StoreStyleRowCol(3, 1, &CGXStyle().SetValue("c"), CGXStyle::modeOverride, 0);
  CGXCellRange rows;
  rows.SetRows(1, 3);
  CDWordArray order;
  // Entries are zero-based offsets into the range, each to appear once. The first row repeats 0,
  // and the other two hold 3 and 5, past the last offset of 2.
  const DWORD kBad[][3] = {{0, 0, 1}, {0, 1, 3}, {5, 1, 0}};
  for (const auto& bad : kBad) {
    order.SetSize(3);
    for (int i = 0; i < 3; ++i)
      order[i] = bad[i];
    EXPECT_FALSE(data.SortRows(&rows, &order));
  }
  // Rows past the stored ones count as empty: the row of "c" moves down one, row 3 becomes empty.
  rows.SetRows(3, 5);
  order.SetSize(3);
  // Each entry names the source of its position: row 3 takes row 5, row 4 takes row 3 with "c",
  // and row 5 takes row 4.
  order[0] = 2, order[1] = 0, order[2] = 1;
  ASSERT_TRUE(data.SortRows(&rows, &order));
  CGXStyle style;
  // The read fails because nothing is stored in the cell any more.
  EXPECT_FALSE(data.GetStyleRowCol(3, 1, style, CGXStyle::modeCopy, 0));
  ASSERT_TRUE(data.GetStyleRowCol(4, 1, style, CGXStyle::modeCopy, 0));
  EXPECT_STREQ("c", (LPCTSTR)style.GetValue());
  EXPECT_TRUE(data.GetStyleRowCol(1, 1, style, CGXStyle::modeCopy, 0));
}

TEST(SortKeys, NumbersOfAnyLength) {
  // Two thousand leading zeros show that a long text is read to its end rather than cut at a fixed
  // length.
  CString sLong('0', 2000);
  sLong += "42.5";
  EXPECT_DOUBLE_EQ(42.5, GXSortKeyNumber(sLong));
  EXPECT_DOUBLE_EQ(-1234.5, GXSortKeyNumber(" -1,234.5 "));
  // An unfinished exponent spoils the whole text, so the result is 0 and not 1.
  EXPECT_DOUBLE_EQ(0, GXSortKeyNumber("1e"));
  EXPECT_DOUBLE_EQ(0, GXSortKeyNumber(""));
}

}  // namespace
