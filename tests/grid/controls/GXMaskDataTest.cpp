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

}  // namespace
