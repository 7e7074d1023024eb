// Find and replace over the cells of one column: direction, case, substrings (there is no
// whole-word match), the start cell left out, no wrap at the ends, and Replace All from the current
// row down with its undo transaction.
#include "FeatureTestSupport.h"
#include "GXFindReplaceImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CGXCellRange One(ROWCOL nRow, ROWCOL nCol) { return CGXCellRange(nRow, nCol, nRow, nCol); }

TEST(ReplaceInText, Occurrences) {
  const struct {
    const char* pszText;
    const char* pszFind;
    const char* pszReplace;
    BOOL bCase;
    int nHits;
    const char* pszResult;
  } kCases[] = {
      {"abab", "AB", "x", FALSE, 2, "xx"},
      {"aaa", "AA", "b", FALSE, 1, "ba"},
      {"xaBy", "AB", "--", FALSE, 1, "x--y"},
      {"xaBy", "AB", "--", TRUE, 0, "xaBy"},
      {"xABy", "AB", "--", TRUE, 1, "x--y"},
      {"ab", "AB", "abab", FALSE, 1, "abab"},  // the replacement is not searched again
      {"abc", "", "x", FALSE, 0, "abc"},       // an empty text matches nothing
      {"", "A", "x", FALSE, 0, ""},
      {"concatenate", "CAT", "dog", FALSE, 1, "condogenate"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    CString s;
    EXPECT_EQ(c.nHits, GXReplaceAllInText(c.pszText, c.pszFind, c.pszReplace, c.bCase, s));
    EXPECT_STREQ(c.pszResult, (LPCTSTR)s);
  }
  // A long cell with many hits grows its result as far as it needs.
  CString sLong;
  for (int i = 0; i < 2000; ++i)
    sLong += "ab";
  CString s;
  EXPECT_EQ(2000, GXReplaceAllInText(sLong, "B", "xyz", FALSE, s));
  EXPECT_EQ(8000, s.GetLength());
}

// Column 2 of ten rows holds the texts; column 1 holds "alpha" everywhere.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    grid.InitialSetUp();
    grid.SetRowCount(10);
    grid.SetColCount(2);
    const char* kTexts[] = {"red", "Green", "blue", "", "green tea", "GREEN", "navy", "teal", "green", "end"};
    for (ROWCOL r = 1; r <= 10; ++r) {
      grid.SetStyleRange(One(r, 1), CGXStyle().SetValue("alpha"));
      grid.SetStyleRange(One(r, 2), CGXStyle().SetValue(kTexts[r - 1]));
    }
  }
  ROWCOL Row() {
    ROWCOL r = 0, c = 0;
    grid.GetActiveCell(r, c);
    return r;
  }
  CGXGridCore grid;
  CGXGridFindReplaceImp find;
};

TEST_F(FindTest, FindsByDirectionAndCase) {
  const struct {
    ROWCOL nStart;
    const char* pszFind;
    BOOL bDown;
    BOOL bCase;
    ROWCOL nFound;  // 0: not found, the current cell stays
  } kCases[] = {
      {1, "green", TRUE, FALSE, 2}, {2, "green", TRUE, FALSE, 5}, {5, "green", TRUE, TRUE, 9},
      {9, "green", TRUE, FALSE, 0},  // no wrap past the last row
      {9, "green", FALSE, FALSE, 6}, {6, "GREEN", FALSE, TRUE, 0}, {1, "green", FALSE, FALSE, 0},
      {1, "EA", TRUE, FALSE, 5},     // a substring, no whole words
      {2, "green", TRUE, FALSE, 5},  {3, "", TRUE, FALSE, 0},    {1, "alpha", TRUE, FALSE, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.pszFind << " from " << c.nStart << (c.bDown ? " down" : " up"));
    ASSERT_TRUE(grid.ChangeCurrentCell(c.nStart, 2));
    int nNotFound = find.m_nNotFound;
    EXPECT_EQ(c.nFound != 0, find.FindNext(&grid, c.pszFind, c.bDown, c.bCase));
    EXPECT_EQ(c.nFound != 0 ? c.nFound : c.nStart, Row());
    EXPECT_EQ(nNotFound + (c.nFound == 0), find.m_nNotFound);
  }
}

TEST_F(FindTest, TheStartCellIsNotExaminedAndDisabledCellsAreSkipped) {
  ASSERT_TRUE(grid.ChangeCurrentCell(7, 2));
  EXPECT_FALSE(find.FindNext(&grid, "navy", TRUE, FALSE));
  grid.SetStyleRange(One(9, 2), CGXStyle().SetEnabled(FALSE));
  ASSERT_TRUE(grid.ChangeCurrentCell(6, 2));
  EXPECT_FALSE(find.FindNext(&grid, "green", TRUE, TRUE));
}

TEST_F(FindTest, ReplaceAllFromTheCurrentRowDown) {
  grid.SetStyleRange(One(9, 2), CGXStyle().SetEnabled(FALSE));  // Replace All does not skip it
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 2));
  find.ReplaceAll(&grid, "green", "GRAY", FALSE);
  const char* kExpected[] = {"red", "Green", "blue", "", "GRAY tea", "GRAY", "navy", "teal", "GRAY", "end"};
  for (ROWCOL r = 1; r <= 10; ++r) {
    EXPECT_STREQ(kExpected[r - 1], (LPCTSTR)grid.GetValueRowCol(r, 2)) << r;
    EXPECT_STREQ("alpha", (LPCTSTR)grid.GetValueRowCol(r, 1));
  }
  int nNotFound = find.m_nNotFound;
  find.ReplaceAll(&grid, "nothing", "x", FALSE);
  EXPECT_EQ(nNotFound + 1, find.m_nNotFound);
}

TEST_F(FindTest, ReplaceOneThenMoveOn) {
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 2));
  find.ReplaceText(&grid, "e", TRUE, FALSE, "E");
  // The first "e" of the current cell is replaced; the cell holds more, so it stays current.
  EXPECT_STREQ("grEen tea", (LPCTSTR)grid.GetValueRowCol(5, 2));
  EXPECT_EQ(5u, Row());
  // A cell without the text: nothing replaced, the next cell with it becomes current.
  ASSERT_TRUE(grid.ChangeCurrentCell(7, 2));
  find.ReplaceText(&grid, "tea", TRUE, FALSE, "x");
  EXPECT_STREQ("navy", (LPCTSTR)grid.GetValueRowCol(7, 2));
  EXPECT_EQ(8u, Row());
}

TEST_F(FindTest, EmptyGridsAndNoCurrentCellDoNothing) {
  CGXGridCore empty;
  empty.InitialSetUp();
  empty.SetRowCount(0);
  EXPECT_FALSE(find.FindNext(&empty, "x", TRUE, FALSE));
  find.ReplaceAll(&empty, "x", "y", FALSE);
  EXPECT_FALSE(find.FindNext(&grid, "green", TRUE, FALSE));  // no current cell yet
  find.ReplaceAll(&grid, "green", "x", FALSE);
  EXPECT_STREQ("Green", (LPCTSTR)grid.GetValueRowCol(2, 2));
}

// A cell control that shows its value in brackets and reads the brackets off again, as the cells that
// format their values (amounts, dates, masks) do; with m_bEditing it stands for a control editing the
// current cell in a text of its own.
class BracketControl : public CGXControl {
 public:
  explicit BracketControl(CGXGridCore* pGrid) : CGXControl(pGrid) {}
  BOOL GetControlText(CString& s, ROWCOL, ROWCOL, LPCTSTR pszValue, const CGXStyle& style) override {
    s = "[" + (pszValue != nullptr ? CString(pszValue) : style.GetValue()) + "]";
    return TRUE;
  }
  BOOL ConvertControlTextToValue(CString& s, ROWCOL, ROWCOL, const CGXStyle*) override {
    if (s.GetLength() < 2 || s[0] != '[' || s[s.GetLength() - 1] != ']')
      return FALSE;
    s = s.Mid(1, s.GetLength() - 2);
    return TRUE;
  }
  BOOL IsActive() const override { return m_bEditing; }
  BOOL FindText(LPCTSTR pszFind, BOOL bCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos, BOOL bSetCell) override {
    if (m_bEditing && Grid()->IsCurrentCell(nRow, nCol)) {
      asked.push_back("find " + std::to_string(nRow));
      return m_sEdited.Find(pszFind) >= 0;
    }
    if (m_bOwnSearch) {
      // As the cells that format their values search: their display text, whichever cell it is.
      CGXStyle style;
      Grid()->ComposeStyleRowCol(nRow, nCol, style);
      if (CGXControl::GetControlText(nRow, nCol, style).Find(pszFind) < 0)
        return FALSE;
      if (bSetCell)
        Grid()->ChangeCurrentCell(nRow, nCol);
      return TRUE;
    }
    return CGXControl::FindText(pszFind, bCase, nRow, nCol, bCurrentPos, bSetCell);
  }
  BOOL ReplaceSel(LPCTSTR pszText) override {
    asked.push_back(std::string("replace ") + pszText);
    m_sEdited.Replace("old", pszText);
    return TRUE;
  }
  BOOL m_bEditing = FALSE;
  BOOL m_bOwnSearch = FALSE;
  CString m_sEdited;
  std::vector<std::string> asked;
};

// Column 1 of the find test's grid shown through the bracket control; row 3 read-only.
class ControlFindTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    control = new BracketControl(&grid);
    grid.RegisterControl(61000, control);
    for (ROWCOL r = 1; r <= 10; ++r)
      grid.SetStyleRange(One(r, 1), CGXStyle().SetControl(61000));
    grid.SetStyleRange(One(3, 1), CGXStyle().SetReadOnly(TRUE));
    grid.SetStyleRange(One(6, 1), CGXStyle().SetValue("beta"));
  }
  BracketControl* control = nullptr;  // the grid's
};

TEST_F(ControlFindTest, CellsAreSearchedAndStoredThroughTheirControl) {
  // The display text is what is found: the brackets are there to be searched for.
  ASSERT_TRUE(grid.ChangeCurrentCell(1, 1));
  EXPECT_TRUE(find.FindNext(&grid, "[alpha]", TRUE, FALSE));
  EXPECT_EQ(2u, Row());
  EXPECT_TRUE(find.FindNext(&grid, "[b", TRUE, FALSE));
  EXPECT_EQ(6u, Row());

  // Replace All stores the replaced display text through the control: its brackets come off again,
  // and the read-only cell keeps its value.
  ASSERT_TRUE(grid.ChangeCurrentCell(1, 1));
  find.ReplaceAll(&grid, "ALPHA", "gamma", FALSE);
  for (ROWCOL r = 1; r <= 10; ++r)
    EXPECT_STREQ(r == 3 ? "alpha" : r == 6 ? "beta" : "gamma", (LPCTSTR)grid.GetValueRowCol(r, 1)) << r;

  // A replacement that the control cannot read back is refused, and the cell keeps its value.
  ASSERT_TRUE(grid.ChangeCurrentCell(6, 1));
  find.ReplaceText(&grid, "]", TRUE, FALSE, ")");
  EXPECT_STREQ("beta", (LPCTSTR)grid.GetValueRowCol(6, 1));

  // A cell that is not edited has its first occurrence replaced, the rest of its text kept.
  grid.SetStyleRange(One(7, 1), CGXStyle().SetValue("aXbXc"));
  ASSERT_TRUE(grid.ChangeCurrentCell(7, 1));
  find.ReplaceText(&grid, "x", TRUE, FALSE, "-");
  EXPECT_STREQ("a-bXc", (LPCTSTR)grid.GetValueRowCol(7, 1));
  EXPECT_EQ(7u, Row());
}

TEST_F(ControlFindTest, FindNextMovesOnFromACurrentCellThatIsNotEdited) {
  // A control that finds the text in any cell's display text, the current one included, is not
  // asked about the current cell while it does not edit it: Find Next goes on down the column.
  control->m_bOwnSearch = TRUE;
  ASSERT_TRUE(grid.ChangeCurrentCell(4, 1));
  for (ROWCOL nExpected : {5u, 7u, 8u}) {  // row 6 holds "beta"
    EXPECT_TRUE(find.FindNext(&grid, "alpha", TRUE, TRUE));
    EXPECT_EQ(nExpected, Row());
  }
}

TEST_F(ControlFindTest, AnEditingControlSearchesAndReplacesInItsOwnText) {
  ASSERT_TRUE(grid.ChangeCurrentCell(4, 1));
  control->m_bEditing = TRUE;
  control->m_sEdited = "an old text";
  // The current cell's control is asked first: its edited text holds the text, the walk is not needed.
  EXPECT_TRUE(find.FindNext(&grid, "old", TRUE, FALSE));
  EXPECT_EQ(4u, Row());
  // Replace takes the control's selection, and the next hit is looked for in the cells below.
  find.ReplaceText(&grid, "old", TRUE, FALSE, "new");
  EXPECT_STREQ("an new text", (LPCTSTR)control->m_sEdited);
  EXPECT_EQ((std::vector<std::string>{"find 4", "find 4", "replace new", "find 4"}), control->asked);
  EXPECT_STREQ("alpha", (LPCTSTR)grid.GetValueRowCol(4, 1));  // the edit is the control's until it stores
}

}  // namespace
