// The text exchange format both ways: escaping inside cells, the size of a text block, copying
// blocks of cells (separators, line ends, several ranges, empty blocks) and pasting text into a
// grid (line ends, growing the grid, columns the grid cannot take).
#include "ExchangeTestSupport.h"
#include "GXControl.h"
#include "GXTextDataExchangeImp.h"

#include <string>

namespace {

TEST(TextForCopy, EscapesOrFlattensLineBreaksAndTabs) {
  const struct {
    const char* pszCell;
    BOOL bEscape;
    const char* pszOut;
  } kCases[] = {
      {"plain", FALSE, "plain"},
      {"a\tb", FALSE, "a\\tb"},  // a TAB is escaped either way
      {"a\tb", TRUE, "a\\tb"},
      {"a\r\nb", FALSE, "a b"},  // a CR LF pair is one space
      {"a\rb\nc", FALSE, "a b c"},
      {"a\r\nb", TRUE, "a\\r\\nb"},
      {"\n", TRUE, "\\n"},
      {"", FALSE, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszCell);
    CString s;
    GXAppendTextForCopy(s, c.pszCell, c.bEscape);
    EXPECT_STREQ(c.pszOut, (LPCTSTR)s);
  }
}

TEST(TextFromPaste, UnescapesOnlyWhenAsked) {
  const struct {
    const char* pszField;
    BOOL bUnescape;
    const char* pszCell;
  } kCases[] = {
      {"a\\tb", TRUE, "a\tb"},     {"a\\tb", FALSE, "a\\tb"}, {"\\r\\n", TRUE, "\r\n"},
      {"c:\\x", TRUE, "c:\\x"},    {"end\\", TRUE, "end\\"},  {"", TRUE, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszField);
    EXPECT_STREQ(c.pszCell, (LPCTSTR)GXTextFromPastedField(c.pszField, std::strlen(c.pszField), c.bUnescape));
  }
}

TEST(TextDimension, RowsAndColumnsOfABlock) {
  const struct {
    std::string text;  // the block's bytes (its size is the string's)
    const char* pszSeparators;
    ROWCOL nRows, nCols;
  } kCases[] = {
      {"abc", "", 1, 1},  // a last line without a line end is a row
      {std::string("abc\0", 4), "", 1, 1},
      {"a\tb\r\n", "", 1, 2},
      {"a\tb\r\nc", "", 2, 2},
      {"a\r\nb\r\n", "", 2, 1},
      {std::string("a\r\n\0junk\tx\ty", 10), "", 1, 1},  // nothing after the terminating zero
      {"a\t\t\r\nb", "", 2, 3},
      {"a;b,c", ";,", 1, 3},
      {"a\nb\rc", "", 3, 1},
      {"", "", 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ROWCOL nRows = 99, nCols = 99;
    GXCalcTextDimension(c.text.data(), (DWORD)c.text.size(), c.pszSeparators, nRows, nCols);
    EXPECT_EQ(c.nRows, nRows);
    EXPECT_EQ(c.nCols, nCols);
  }
}

// In a double-byte code page a trail byte may look like a backslash or a separator: it stays part
// of its character.
TEST(TextDoubleByte, TrailBytesAreNeverDelimitersOrEscapes) {
  GXSetIsLeadByteProc([](BYTE c) -> BOOL { return c >= 0x81 && c <= 0x9F; });
  const std::string sLead = "\x81\\t";  // lead byte, then a trail byte that reads as a backslash
  EXPECT_STREQ(sLead.c_str(), (LPCTSTR)GXTextFromPastedField(sLead.data(), sLead.size(), TRUE));
  CString sCopy;
  GXAppendTextForCopy(sCopy, "\x82\t", FALSE);  // a trail byte that reads as a TAB
  EXPECT_STREQ("\x82\t", (LPCTSTR)sCopy);
  ROWCOL nRows = 0, nCols = 0;
  const std::string sBlock = "\x83\tx\ty";  // the first TAB is a trail byte
  GXCalcTextDimension(sBlock.data(), (DWORD)sBlock.size(), "", nRows, nCols);
  EXPECT_EQ(1u, nRows);
  EXPECT_EQ(2u, nCols);
  GXSetIsLeadByteProc(nullptr);
}

class TextExchangeTest : public ExchangeGridTest {
 protected:
  // The text the copy writes for a list of ranges, and its result.
  std::string CopyText(const CGXRangeList& list, BOOL* pResult = nullptr) {
    CMemFile file;
    BOOL b = grid.CopyTextToFile(file, list);
    if (pResult != nullptr)
      *pResult = b;
    const DWORD n = file.GetLength();
    BYTE* p = file.Detach();
    std::string s(reinterpret_cast<const char*>(p), n);
    std::free(p);
    return s;
  }
  std::string CopyText(const CGXCellRange& range, BOOL* pResult = nullptr) {
    CGXRangeList list;
    list.AddRange(range);
    return CopyText(list, pResult);
  }
  BOOL PasteText(const std::string& text, ROWCOL nRow = 1, ROWCOL nCol = 1) {
    return grid.PasteTextFromBuffer(text.data(), (DWORD)text.size(), Cell(nRow, nCol));
  }
};

TEST_F(TextExchangeTest, CopiesBlocksWithSeparatorsAndLineEnds) {
  Fill(grid, "a|b|c;d|e|f;g|h|i;j|k|l");
  EXPECT_EQ("a", CopyText(Cell(1, 1)));  // a single cell has no line end
  EXPECT_EQ("a\tb\r\n", CopyText(CGXCellRange(1, 1, 1, 2)));
  EXPECT_EQ("a\r\nd\r\n", CopyText(CGXCellRange(1, 1, 2, 1)));
  EXPECT_EQ(2u, grid.m_nLastCopyRows);
  EXPECT_EQ(1u, grid.m_nLastCopyCols);
  // Two ranges give the block of their rows and columns, cells outside both included.
  CGXRangeList two;
  two.AddRange(Cell(1, 1));
  two.AddRange(Cell(3, 3));
  EXPECT_EQ("a\tc\r\ng\ti\r\n", CopyText(two));
  grid.m_sCopySeparator = ";";
  EXPECT_EQ("e;f\r\n", CopyText(CGXCellRange(2, 2, 2, 3)));
}

TEST_F(TextExchangeTest, EmptyCellsAndCellsWithBreaks) {
  Fill(grid, "|;|");
  BOOL bResult = TRUE;
  EXPECT_EQ("\t\r\n\t\r\n", CopyText(CGXCellRange(1, 1, 2, 2), &bResult));
  EXPECT_FALSE(bResult);  // nothing but empty cells is no copy
  grid.SetStyleRange(Cell(1, 1), CGXStyle().SetValue("x\ty"));
  grid.SetStyleRange(Cell(1, 2), CGXStyle().SetValue("two\r\nlines"));
  EXPECT_EQ("x\\ty\ttwo lines\r\n", CopyText(CGXCellRange(1, 1, 1, 2), &bResult));
  EXPECT_TRUE(bResult);
  // Escaped, the text pastes back into the very same cells.
  grid.m_nClipboardFlags |= GX_CLIPESCAPE;
  const std::string text = CopyText(CGXCellRange(1, 1, 1, 2));
  EXPECT_EQ("x\\ty\ttwo\\r\\nlines\r\n", text);
  Fill(other, "|");
  other.m_nClipboardFlags |= GX_CLIPESCAPE;
  EXPECT_TRUE(other.PasteTextFromBuffer(text.data(), (DWORD)text.size(), Cell(1, 1)));
  EXPECT_STREQ("x\ty", (LPCTSTR)other.GetValueRowCol(1, 1));
  EXPECT_STREQ("two\r\nlines", (LPCTSTR)other.GetValueRowCol(1, 2));
}

TEST_F(TextExchangeTest, PastesIntoTheGrid) {
  const struct {
    const char* pszName;
    std::string text;
    DWORD nFlags;
    const char* pszBefore;
    ROWCOL nRow, nCol;
    const char* pszAfter;
  } kCases[] = {
      {"plain block", "1\t2\r\n3\t4\r\n", 0, "|;|", 1, 1, "1|2;3|4"},
      {"no extra row after the last line end", "1\r\n", 0, "a;b", 1, 1, "1;b"},
      {"grows rows and columns", "1\t2\t3\r\n4\t5\t6", 0, "|", 1, 1, "1|2|3;4|5|6"},
      {"at an offset", "x\ty", 0, "|;|", 2, 1, "|;x|y"},
      {"no rows may be added", "1\r\n2\r\n3", GX_CLIPNOADDROWS, "|;|", 1, 1, "1|;2|"},
      // Fields past the last column are left out, and every later row is still pasted.
      {"no columns may be added", "1\t2\t3\r\n4\t5\t6\r\n7", GX_CLIPNOADDCOLS, "|;|;|", 1, 1, "1|2;4|5;7|"},
      {"stops at a zero byte", std::string("1\r\n\0" "2", 5), 0, "a;b", 1, 1, "1;b"},
      {"other separators", "1;2,3", 0, "||", 1, 1, "1|2|3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Fill(grid, c.pszBefore);
    grid.m_nClipboardFlags = GX_CLIPTEXT | c.nFlags;
    grid.m_sPasteSeparators = std::string(c.pszName) == "other separators" ? ";," : "";
    EXPECT_TRUE(PasteText(c.text, c.nRow, c.nCol));
    EXPECT_EQ(c.pszAfter, Picture(grid));
  }
}

TEST_F(TextExchangeTest, PasteIsOneUndoStepAndARefusedStoreFails) {
  Fill(grid, "a|b");
  EXPECT_TRUE(PasteText("1\t2"));
  EXPECT_EQ("1|2", Picture(grid));
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ("a|b", Picture(grid));
  grid.SetReadOnly(TRUE);
  EXPECT_FALSE(PasteText("1\t2"));
  EXPECT_EQ("a|b", Picture(grid));
}

}  // namespace
