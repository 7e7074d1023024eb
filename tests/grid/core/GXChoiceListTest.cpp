// Choice lists of the combo-box and list cells: lines taken off one by one, TAB fields, finding a line
// by a field (exact or by its start, with and without a header line) and sorting by a field.
#include "GXChoiceList.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {

// A call cuts the first line off the text, hands it out through sLine and returns the position of
// the break, or -1 when there is none and nothing remains. "\r\n" counts as one break, while
// "one\n\ntwo" loses only its first "\n", so the empty line stays for the next call.
TEST(ChoiceList, LinesComeOffOneByOne) {
  struct Case {
    const char* text;
    const char* line;
    const char* rest;
    int nBreak;
  } const cases[] = {
      {"one\r\ntwo", "one", "two", 3}, {"one\ntwo", "one", "two", 3},   {"one\rtwo", "one", "two", 3},
      {"\r\ntwo", "", "two", 0},       {"one\n\ntwo", "one", "\ntwo", 3}, {"last", "last", "", -1},
      {"", "", "", -1},
  };
  for (const Case& c : cases) {
    // sLine starts with old content, so the cases that expect an empty line also prove that the
    // call overwrites it.
    CString sText = c.text, sLine = "old";
    EXPECT_EQ(GXExtractLine(sText, sLine), c.nBreak) << c.text;
    EXPECT_STREQ(sLine, c.line) << c.text;
    EXPECT_STREQ(sText, c.rest) << c.text;
  }
}

TEST(ChoiceList, TabFieldsAreCutToTheBuffer) {
  struct Case {
    const char* line;
    int n, nMax;
    const char* field;
  } const cases[] = {
      {"a\tbb\tccc", 0, 10, "a"}, {"a\tbb\tccc", 2, 10, "ccc"}, {"a\tbb\tccc", 3, 10, ""},
      {"a\t\tccc", 1, 10, ""},    {"abcdef", 0, 3, "abc"},       {"", 0, 5, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // With no zero byte in the buffer beforehand, the comparison holds only if the call ends the
    // text itself. nMax does not count that end: "abcdef" with 3 gives "abc" plus the zero byte.
    std::memset(buffer, 'x', sizeof buffer);
    GXGetTabField(c.line, c.n, buffer, c.nMax);
    EXPECT_STREQ(buffer, c.field) << c.line << " " << c.n;
  }
}

TEST(ChoiceList, FindsALineByAFieldExactlyOrByItsStart) {
  const char* kList = "Name\tKind\r\nPear\tfruit\r\nApple\tfruit\r\nleek\tvegetable\r\n";
  struct Case {
    const char* key;
    int nColumn;
    BOOL bHeader, bExact;
    int nIndex;
    const char* line;
  } const cases[] = {
      {"ap", 0, TRUE, FALSE, 1, "Apple\tfruit"},
      {"ap", 0, TRUE, TRUE, -1, ""},
      {"Apple", 0, TRUE, TRUE, 1, "Apple\tfruit"},
      {"apple", 0, TRUE, TRUE, -1, ""},  // the exact compare minds case
      {"ap", 0, FALSE, FALSE, 2, "Apple\tfruit"},
      {"name", 0, FALSE, FALSE, 0, "Name\tKind"},
      {"name", 0, TRUE, FALSE, -1, ""},  // the header is never found
      {"VEG", 1, TRUE, FALSE, 2, "leek\tvegetable"},
      {"fruit", 1, TRUE, TRUE, 0, "Pear\tfruit"},
      {"x", 5, TRUE, FALSE, -1, ""},
  };
  for (const Case& c : cases) {
    // A miss has to empty sLine as well as return -1.
    CString sLine = "old";
    EXPECT_EQ(GXFindChoiceListEntry(c.key, c.nColumn, kList, c.bHeader, sLine, c.bExact), c.nIndex) << c.key;
    EXPECT_STREQ(sLine, c.line) << c.key;
  }
}

TEST(ChoiceList, SortsByTheWholeLineOrAFieldAndEndsEveryLine) {
  // Lines may come in with "\r", "\n" or "\r\n" and go out with "\r\n", the last one included;
  // only an empty list gains no line end.
  struct Case {
    const char* list;
    int nColumn;
    BOOL bHeader;
    const char* sorted;
  } const cases[] = {
      {"pear\nApple\rbanana", 0, FALSE, "Apple\r\nbanana\r\npear\r\n"},
      {"H\r\nb\t2\r\na\t3\r\nc\t1", 1, TRUE, "H\r\nc\t1\r\nb\t2\r\na\t3\r\n"},
      // Equal keys keep their order.
      {"x\t1\r\ny\t1\r\nw\t0\r\n", 1, FALSE, "w\t0\r\nx\t1\r\ny\t1\r\n"},
      {"", 0, FALSE, ""},
      {"H", 0, TRUE, "H\r\n"},
  };
  for (const Case& c : cases) {
    CString s = c.list;
    GXSortChoiceList(s, c.nColumn, c.bHeader);
    EXPECT_STREQ(s, c.sorted) << c.list;
  }
}

}  // namespace
