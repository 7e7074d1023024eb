// The edit mask: positions parsed from a mask, characters accepted and converted per mask character,
// the lenient and the strict way of placing text, inserting and deleting under the mask, the prompt,
// and the plain-text buffer without a mask.
#include "GXMaskData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Shown(const CGXMaskData& m) {
  CString s;
  m.GetDisplayString(s);
  return std::string(s);
}

std::string Value(const CGXMaskData& m, BOOL bTrim = FALSE) {
  CString s;
  m.GetData(s, 0, -1, bTrim);
  return std::string(s);
}

TEST(MaskData, PhoneMask) {
  CGXMaskData m;
  m.SetMask("(###) ###-####");
  m.ResetData();
  EXPECT_EQ(m.GetDisplayLength(), 14);
  int nEditable = 0;
  for (int i = 0; i < 14; ++i)
    nEditable += !m.IsLiteral(i);
  EXPECT_EQ(nEditable, 10);
  EXPECT_EQ(Shown(m), "(___) ___-____");
  EXPECT_EQ(Value(m), std::string(10, ' '));
  EXPECT_EQ(Value(m, TRUE), "");
  EXPECT_EQ(m.GetNextDataPos(-1), 1);
  EXPECT_EQ(m.GetNextDataPos(3), 6);
  EXPECT_EQ(m.GetPrevDataPos(6), 3);
  EXPECT_EQ(m.GetPrevDataPos(0), -1);
  EXPECT_EQ(m.PushInput("5551234567", 0, FALSE), 14);
  EXPECT_EQ(Shown(m), "(555) 123-4567");
  EXPECT_EQ(Value(m), "5551234567");
  EXPECT_TRUE(m.IsDataValid());
}

TEST(MaskData, EscapedMaskCharacterIsALiteral) {
  CGXMaskData m;
  m.SetMask("\\#A");
  m.ResetData();
  EXPECT_EQ(m.GetDisplayLength(), 2);
  EXPECT_TRUE(m.IsLiteral(0));
  EXPECT_FALSE(m.IsLiteral(1));
  EXPECT_EQ(Shown(m), "#_");
}

TEST(MaskData, AcceptsAndConvertsPerMaskCharacter) {
  struct Case {
    const char* pszMask;
    const char* pszChar;
    const char* pszStored;  // nullptr: refused
  } cases[] = {
      {"#", "7", "7"}, {"#", "x", nullptr}, {"&", "%", "%"}, {"?", "q", "q"}, {"?", "3", nullptr},
      {"A", "3", "3"}, {"A", "z", "z"},     {"A", "-", nullptr}, {"U", "a", "A"}, {"L", "B", "b"},
      {"L", "1", nullptr}, {"#", " ", "_"}, {"#", "_", "_"}, {"-", "-", nullptr},
  };
  for (const Case& c : cases) {
    CGXMaskData m;
    m.SetMask(c.pszMask);
    m.ResetData();
    CString s = c.pszChar;
    EXPECT_EQ(m.IsValidInput(0, s) != FALSE, c.pszStored != nullptr) << c.pszMask << " " << c.pszChar;
    if (c.pszStored != nullptr) {
      EXPECT_EQ(std::string(s), c.pszStored) << c.pszMask << " " << c.pszChar;
    }
  }
}

TEST(MaskData, LenientAndStrictPlacing) {
  CGXMaskData m;
  m.SetMask("##/##");
  EXPECT_EQ(m.PushInput("12/34", 0, FALSE), 3);
  EXPECT_EQ(Shown(m), "12/__");
  EXPECT_EQ(m.SetDisplayString("12/34", 0, FALSE), 5);
  EXPECT_EQ(Shown(m), "12/34");
  EXPECT_EQ(m.SetDisplayString("12-34", -1, FALSE), -1);
  EXPECT_EQ(m.PushInput("9", 2, FALSE), 4);  // a literal start moves to the next editable position
  EXPECT_EQ(Shown(m), "12/9_");  // the refused text above had placed its first two digits
}

TEST(MaskData, InsertAndDelete) {
  CGXMaskData m;
  m.SetMask("##-##");
  EXPECT_EQ(m.SetDisplayString("12-34", -1, FALSE), 5);
  EXPECT_FALSE(m.InsertAt(0, "9"));  // full: nothing moves
  EXPECT_EQ(Shown(m), "12-34");
  m.DeleteRange(1, 0);
  EXPECT_EQ(Shown(m), "23-4_");
  int nNext = 0;
  EXPECT_TRUE(m.InsertAt(0, "1", &nNext));
  EXPECT_EQ(nNext, 1);
  EXPECT_EQ(Shown(m), "12-34");
  m.DeleteRange(5, 3);
  EXPECT_EQ(Shown(m), "12-__");
  EXPECT_EQ(m.GetEndOfInput(5), 2);
  // A character in the last editable position refuses an insert even with prompts before it.
  EXPECT_EQ(m.SetDisplayString("1_-_4", -1, FALSE), 5);
  nNext = 0;
  EXPECT_FALSE(m.InsertAt(0, "9", &nNext));
  EXPECT_EQ(nNext, -1);
  EXPECT_EQ(Shown(m), "1_-_4");
}

TEST(MaskData, PromptCharacter) {
  CGXMaskData m;
  EXPECT_FALSE(m.SetPromptChar("ab", FALSE));
  EXPECT_TRUE(m.SetPromptChar("", FALSE));
  EXPECT_EQ(std::string(m.GetPromptChar()), "_");
  m.SetMask("##");
  m.ResetData();
  EXPECT_TRUE(m.SetPromptChar("*", TRUE));
  EXPECT_EQ(Shown(m), "**");
}

TEST(MaskData, PlainTextWithMaximumLength) {
  CGXMaskData m;
  m.SetMask(nullptr);
  m.SetMaxLength(5);
  EXPECT_TRUE(m.IsEmptyMask());
  EXPECT_EQ(m.SetDisplayString("abcdefg", -1, FALSE), 7);
  EXPECT_EQ(Shown(m), "abcde");
  EXPECT_FALSE(m.InsertAt(0, "x"));
  EXPECT_FALSE(m.IsLiteral(0));
  m.DeleteRange(2, 0);
  EXPECT_EQ(Shown(m), "cde");
  EXPECT_EQ(Value(m), "cde");
  EXPECT_TRUE(m.InsertAt(3, "f"));
  EXPECT_EQ(Shown(m), "cdef");
}

// Per mask character: a text typed through a mask of that character and a literal, what is shown, the
// value that is stored and where the typing stopped (a refused character stops it, nothing of it is
// placed; a literal in the text is tried as input for the next editable position).
TEST(MaskData, TypingThroughEachMaskCharacter) {
  struct Case {
    const char* pszMask;
    const char* pszTyped;
    int nReturned;
    const char* pszShown;
    const char* pszValue;  // trailing blanks cut
  } cases[] = {
      {"##-#", "123", 4, "12-3", "123"},   {"##-#", "1a3", 1, "1_-_", "1"},
      {"##-#", "1-3", 1, "1_-_", "1"},     {"&&-&", "%a ", 4, "%a-_", "%a"},
      {"&&-&", "-x9", 4, "-x-9", "-x9"},   {"?" "?-?", "ab9", 3, "ab-_", "ab"},
      {"?" "?-?", "aBc", 4, "aB-c", "aBc"},   {"AA-A", "a9Z", 4, "a9-Z", "a9Z"},
      {"AA-A", "a-Z", 1, "a_-_", "a"},     {"LL-L", "ABc", 4, "ab-c", "abc"},
      {"LL-L", "a1", 1, "a_-_", "a"},      {"UU-U", "abC", 4, "AB-C", "ABC"},
      {"UU-U", "a b", 4, "A_-B", "A B"},   {"\\##", "5", 2, "#5", "5"},
      {"\\\\#", "7", 2, "\\7", "7"},       {"#\\U", "9a", -1, "9U", "9"},
  };
  for (const Case& c : cases) {
    CGXMaskData m;
    m.SetMask(c.pszMask);
    EXPECT_EQ(m.PushInput(c.pszTyped, -1, FALSE), c.nReturned) << c.pszMask << " " << c.pszTyped;
    EXPECT_EQ(Shown(m), c.pszShown) << c.pszMask << " " << c.pszTyped;
    EXPECT_EQ(Value(m, TRUE), c.pszValue) << c.pszMask << " " << c.pszTyped;
  }
}

// A whole shown text is taken only when every literal stands in place and every character fits.
TEST(MaskData, ShownTextsTakenOrRefused) {
  struct Case {
    const char* pszMask;
    const char* pszText;
    int nReturned;  // -1: refused
    const char* pszValue;
  } cases[] = {
      {"(###) ###-####", "(555) 123-4567", 14, "5551234567"}, {"(###) ###-####", "(555) 12", 8, "55512"},
      {"(###) ###-####", "555-123", -1, ""},                  {"UU-##", "ab-12", 5, "AB12"},
      {"UU-##", "AB-1x", -1, ""},                             {"##", "1234", 2, "12"},
  };
  for (const Case& c : cases) {
    CGXMaskData m;
    m.SetMask(c.pszMask);
    const int n = m.SetDisplayString(c.pszText, -1, FALSE);
    EXPECT_EQ(n, c.nReturned) << c.pszMask << " " << c.pszText;
    if (n != -1) {
      EXPECT_EQ(Value(m, TRUE), c.pszValue) << c.pszMask << " " << c.pszText;
      EXPECT_TRUE(m.IsDataValid()) << c.pszMask << " " << c.pszText;
    }
  }
}

// Where the caret goes for a requested position: behind the last character typed, never into the
// prompts after it; on an empty mask at the first editable position.
TEST(MaskData, EndOfInput) {
  CGXMaskData m;
  m.SetMask("(###) ###");
  m.ResetData();
  EXPECT_EQ(m.GetEndOfInput(9), 1);
  EXPECT_EQ(m.GetEndOfInput(0), 1);
  m.PushInput("12", 1, FALSE);
  EXPECT_EQ(m.GetEndOfInput(9), 3);
  EXPECT_EQ(m.GetEndOfInput(2), 2);
  m.PushInput("3456", 3, FALSE);
  EXPECT_EQ(Shown(m), "(123) 456");
  EXPECT_EQ(m.GetEndOfInput(9), 9);
  EXPECT_EQ(m.GetEndOfInput(4), 4);
}

// Inserting at a literal never overwrites it: the character goes to the editable position behind it.
TEST(MaskData, InsertAtALiteralKeepsTheLiteral) {
  CGXMaskData m;
  m.SetMask("#-##");
  m.ResetData();
  int nNext = 0;
  EXPECT_TRUE(m.InsertAt(1, "7", &nNext));
  EXPECT_EQ(Shown(m), "_-7_");
  EXPECT_EQ(nNext, 3);
  EXPECT_TRUE(m.IsDataValid());
  CGXMaskData tail;
  tail.SetMask("#-");
  tail.ResetData();
  EXPECT_FALSE(tail.InsertAt(1, "7"));  // no editable position behind the literal
  EXPECT_FALSE(tail.InsertAt(2, "7"));  // the end of the mask
  EXPECT_EQ(Shown(tail), "_-");
}

// Double-byte characters: a mask's double-byte character is a literal, typed ones count as one
// position and are taken only where any character is; positions and bytes of the shown text convert
// both ways.
TEST(MaskData, DoubleByteCharacters) {
  GXSetIsLeadByteProc([](BYTE c) -> BOOL { return c >= 0x81 && c <= 0x9F; });
  const BOOL bWasDbcs = CGXMaskData::s_bDbcsEnabled;
  CGXMaskData::s_bDbcsEnabled = TRUE;
  CGXMaskData m;
  m.SetMask("&\x82\xA0#");
  m.ResetData();
  EXPECT_EQ(m.GetDisplayLength(), 3);
  EXPECT_TRUE(m.IsLiteral(1));
  EXPECT_EQ(m.PushInput("\x88\x9F" "5", 0, FALSE), 3);
  EXPECT_EQ(Shown(m), "\x88\x9F\x82\xA0" "5");
  EXPECT_EQ(Value(m), "\x88\x9F" "5");
  CString sDouble = "\x88\x9F";
  EXPECT_FALSE(m.IsValidInput(2, sDouble));
  EXPECT_EQ(m.PosToByte(2), 4);
  EXPECT_EQ(m.PosToByte(3), 5);
  EXPECT_EQ(m.ByteToPos(4), 2);
  EXPECT_EQ(m.ByteToPos(2), 1);
  EXPECT_EQ(m.ByteToPos(-1), -1);
  EXPECT_TRUE(m.SetPromptChar("\x88\x9F", TRUE));
  m.DeleteRange(3, 2);
  EXPECT_EQ(Shown(m), "\x88\x9F\x82\xA0\x88\x9F");
  // Where the code page has double-byte digits and letters, they fit the mask characters as the
  // single-byte ones do, and keep their two bytes when their case changes.
  static const GXMBCHARPROCS s_fullWidth = {
      [](UINT c) -> BOOL { return (c >= '0' && c <= '9') || (c >= 0x824F && c <= 0x8258); },
      [](UINT c) -> BOOL { return (c >= 0x8260 && c <= 0x8279) || (c >= 0x8281 && c <= 0x829A); },
      [](UINT c) -> UINT { return c >= 0x8260 && c <= 0x8279 ? c + 0x21 : c; },
      [](UINT c) -> UINT { return c >= 0x8281 && c <= 0x829A ? c - 0x21 : c; }};
  CGXMaskData::SetCharProcs(&s_fullWidth);
  CGXMaskData wide;
  wide.SetMask("#?LU");
  EXPECT_EQ(wide.PushInput("\x82\x51" "\x82\x60" "\x82\x60" "\x82\x81" "x", -1, FALSE), 4);
  EXPECT_EQ(Shown(wide), "\x82\x51\x82\x60\x82\x81\x82\x60");
  CString sDigit = "\x82\x51";
  EXPECT_FALSE(wide.IsValidInput(1, sDigit));
  CString sAscii = "a";
  EXPECT_FALSE(wide.IsValidInput(1, sAscii));  // not a letter for this code page's procedures
  CGXMaskData::SetCharProcs(nullptr);
  CGXMaskData::s_bDbcsEnabled = bWasDbcs;
  GXSetIsLeadByteProc(nullptr);
}

}  // namespace
