// Plain text stored as RTF by a rich-edit cell: RTF's own characters and those past ASCII escaped,
// line breaks as paragraph marks, the maximum length counted in typed characters. A cell style as the
// rich edit control's character and paragraph formats, and back to the same style. The height of a
// row that grows with the text typed into its rich cell. Typed bytes made whole characters.
#include "GXRichText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(RichText, PlainTextBecomesEscapedRtf) {
  struct Case {
    const char* pszText;
    int nMax;
    const char* pszRtf;
  } cases[] = {
      {"abc", 0, "{abc}"},
      {"abcdefgh", 5, "{abcde}"},
      {"C:\\temp", 0, "{C:\\\\temp}"},
      {"a{b}c", 0, "{a\\{b\\}c}"},
      {"\xe5ngstr\xf6m", 0, "{\\'e5ngstr\\'f6m}"},
      {"one\r\ntwo\nthree", 0, "{one\\par two\\par three}"},
      {"a\tb", 0, "{a\\tab b}"},
      {"{{{{{", 3, "{\\{\\{\\{}"},
      {"", 0, "{}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(GXPlainTextToRtf(c.pszText, c.nMax)), c.pszRtf) << c.pszText;
}

// What a style masks into the formats: only the attributes it sets, so that a font naming just a face
// leaves bold runs of the text bold.
TEST(RichText, StyleMapsToTheFormatsItSets) {
  struct Case {
    const char* pszName;
    std::function<void(CGXStyle&)> make;
    DWORD dwParaMask;
    WORD wAlign;
    DWORD dwCharMask;
    DWORD dwEffects;
    LONG yHeight;
    DWORD crText;
    const char* pszFace;
  } cases[] = {
      {"nothing", [](CGXStyle&) {}, 0, 0, 0, 0, 0, 0, ""},
      {"bold red",
       [](CGXStyle& s) { s.SetFont(CGXFont().SetWeight(700)).SetTextColor(0x0000FFu); },
       0, 0, GX_CFM_BOLD | GX_CFM_COLOR, GX_CFE_BOLD, 0, 0x0000FFu, ""},
      {"heavy counts as bold", [](CGXStyle& s) { s.SetFont(CGXFont().SetWeight(900)); }, 0, 0, GX_CFM_BOLD,
       GX_CFE_BOLD, 0, 0, ""},
      {"plain weight", [](CGXStyle& s) { s.SetFont(CGXFont().SetWeight(400)); }, 0, 0, GX_CFM_BOLD, 0, 0, 0, ""},
      {"italic, underline, no strike-out",
       [](CGXStyle& s) { s.SetFont(CGXFont().SetItalic(TRUE).SetUnderline(TRUE).SetStrikeOut(FALSE)); }, 0, 0,
       GX_CFM_ITALIC | GX_CFM_UNDERLINE | GX_CFM_STRIKEOUT, GX_CFE_ITALIC | GX_CFE_UNDERLINE, 0, 0, ""},
      {"size in twips", [](CGXStyle& s) { s.SetFont(CGXFont().SetSize(10.5)); }, 0, 0, GX_CFM_SIZE, 0, 210, 0, ""},
      {"face only", [](CGXStyle& s) { s.SetFont(CGXFont().SetFaceName("Courier New")); }, 0, 0, GX_CFM_FACE, 0, 0,
       0, "Courier New"},
      {"left", [](CGXStyle& s) { s.SetHAlign(0); }, GX_PFM_ALIGNMENT, GX_PFA_LEFT, 0, 0, 0, 0, ""},
      {"centre", [](CGXStyle& s) { s.SetHAlign(1); }, GX_PFM_ALIGNMENT, GX_PFA_CENTER, 0, 0, 0, 0, ""},
      {"right and blue",
       [](CGXStyle& s) { s.SetHAlign(2).SetTextColor(0xC80000u); }, GX_PFM_ALIGNMENT, GX_PFA_RIGHT,
       GX_CFM_COLOR, 0, 0, 0xC80000u, ""},
  };
  for (const Case& c : cases) {
    CGXStyle style;
    c.make(style);
    GXRICHPARAFORMAT para;
    GXRICHCHARFORMAT chars;
    GXStyleToRichFormat(&style, para, chars);
    EXPECT_EQ(para.dwMask, c.dwParaMask) << c.pszName;
    EXPECT_EQ(para.wAlignment, c.wAlign) << c.pszName;
    EXPECT_EQ(chars.dwMask, c.dwCharMask) << c.pszName;
    EXPECT_EQ(chars.dwEffects, c.dwEffects) << c.pszName;
    EXPECT_EQ(chars.yHeight, c.yHeight) << c.pszName;
    EXPECT_EQ(chars.crTextColor, c.crText) << c.pszName;
    EXPECT_STREQ(chars.szFaceName, c.pszFace) << c.pszName;
    // Back into an empty style and out again: the same formats, and the style's attributes.
    CGXStyle back;
    GXRichFormatToStyle(back, chars, para);
    GXRICHPARAFORMAT para2;
    GXRICHCHARFORMAT chars2;
    GXStyleToRichFormat(&back, para2, chars2);
    EXPECT_EQ(para2.dwMask, para.dwMask) << c.pszName;
    EXPECT_EQ(para2.wAlignment, para.wAlignment) << c.pszName;
    EXPECT_EQ(chars2.dwMask, chars.dwMask) << c.pszName;
    EXPECT_EQ(chars2.dwEffects, chars.dwEffects) << c.pszName;
    EXPECT_EQ(chars2.yHeight, chars.yHeight) << c.pszName;
    EXPECT_EQ(chars2.crTextColor, chars.crTextColor) << c.pszName;
    EXPECT_STREQ(chars2.szFaceName, chars.szFaceName) << c.pszName;
    EXPECT_EQ(back.GetInclude(CGXStyle::gxHAlign), style.GetInclude(CGXStyle::gxHAlign)) << c.pszName;
    EXPECT_EQ(back.GetInclude(CGXStyle::gxTextColor), style.GetInclude(CGXStyle::gxTextColor)) << c.pszName;
    if (style.GetInclude(CGXStyle::gxTextColor)) {
      EXPECT_EQ(back.GetTextColor(), style.GetTextColor()) << c.pszName;
    }
  }
  GXRICHPARAFORMAT para;
  GXRICHCHARFORMAT chars;
  para.dwMask = chars.dwMask = 0xFFFFFFFF;
  GXStyleToRichFormat(nullptr, para, chars);
  EXPECT_EQ(para.dwMask | chars.dwMask, 0u) << "no style clears both";
}

// What the formats do not carry, or carry as nothing the grid has, leaves the style's own.
TEST(RichText, FormatsWithoutAGridMeaningLeaveTheStyle) {
  struct Case {
    const char* pszName;
    std::function<void(GXRICHCHARFORMAT&, GXRICHPARAFORMAT&)> make;
    BOOL bFont, bColor, bAlign;
  } cases[] = {
      {"automatic colour",
       [](GXRICHCHARFORMAT& c, GXRICHPARAFORMAT&) {
         c.dwMask = GX_CFM_COLOR;
         c.dwEffects = GX_CFE_AUTOCOLOR;
       },
       FALSE, FALSE, FALSE},
      {"justified", [](GXRICHCHARFORMAT&, GXRICHPARAFORMAT& p) { p.dwMask = GX_PFM_ALIGNMENT, p.wAlignment = 4; },
       FALSE, FALSE, FALSE},
      {"no height", [](GXRICHCHARFORMAT& c, GXRICHPARAFORMAT&) { c.dwMask = GX_CFM_SIZE, c.yHeight = -40; }, FALSE,
       FALSE, FALSE},
      {"empty face", [](GXRICHCHARFORMAT& c, GXRICHPARAFORMAT&) { c.dwMask = GX_CFM_FACE; }, FALSE, FALSE, FALSE},
      {"effects not masked", [](GXRICHCHARFORMAT& c, GXRICHPARAFORMAT&) { c.dwEffects = GX_CFE_BOLD; }, FALSE, FALSE,
       FALSE},
      {"unterminated face",
       [](GXRICHCHARFORMAT& c, GXRICHPARAFORMAT&) {
         c.dwMask = GX_CFM_FACE;
         std::memset(c.szFaceName, 'F', sizeof c.szFaceName);
       },
       TRUE, FALSE, FALSE},
  };
  for (const Case& c : cases) {
    GXRICHCHARFORMAT chars;
    GXRICHPARAFORMAT para;
    c.make(chars, para);
    CGXStyle style;
    GXRichFormatToStyle(style, chars, para);
    EXPECT_EQ(style.GetInclude(CGXStyle::gxFont), c.bFont) << c.pszName;
    EXPECT_EQ(style.GetInclude(CGXStyle::gxTextColor), c.bColor) << c.pszName;
    EXPECT_EQ(style.GetInclude(CGXStyle::gxHAlign), c.bAlign) << c.pszName;
  }
}

TEST(RichText, EditedRowGrowsWithTheTextAsFarAsItIsSeen) {
  struct Case {
    const char* pszName;
    int nNeed, nCurrent, nInitial, nRoom, nHeight;
  } cases[] = {
      {"fits as it is", 20, 20, 20, 400, 20},
      {"grows to the text", 60, 20, 20, 400, 60},
      {"grows no further than the window shows", 600, 20, 20, 400, 400},
      {"a row taller than the room left stays", 600, 450, 20, 400, 450},
      {"no room at all keeps the row", 60, 20, 20, -5, 20},
      {"shrinks with the text", 40, 60, 20, 400, 40},
      {"never below its first height", 10, 60, 20, 400, 20},
      {"a row made taller before editing stays", 10, 60, 80, 400, 60},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXRichEditRowHeight(c.nNeed, c.nCurrent, c.nInitial, c.nRoom), c.nHeight) << c.pszName;
}

// Bytes as they arrive in the cell's window ("L" a lead byte, "R" a control key between them): what
// each one hands on to be checked and typed, "." for nothing yet.
TEST(RichText, TypedBytesBecomeWholeCharacters) {
  struct Case {
    const char* pszName;
    const char* pszBytes;
    const char* pszLeads;
    std::vector<std::string> out;
  } cases[] = {
      {"single bytes pass one by one", "ab", "..", {"a", "b"}},
      {"a lead byte waits for its second", "\x82\xa0x", "L..", {".", "\x82\xa0", "x"}},
      {"two double-byte characters in a row", "\x82\xa0\x82\xa2", "L.L.", {".", "\x82\xa0", ".", "\x82\xa2"}},
      {"a second byte that looks like a lead still completes", "\x82\x82", "LL", {".", "\x82\x82"}},
      {"a control key drops the waiting lead byte", "\x82\x01y", "LR.", {".", ".", "y"}},
  };
  for (const Case& c : cases) {
    CGXRichCharInput input;
    std::vector<std::string> out;
    for (size_t i = 0; c.pszBytes[i] != 0; ++i) {
      if (c.pszLeads[i] == 'R') {
        input.Reset();
        out.push_back(".");
        continue;
      }
      const CString s = input.Take((unsigned char)c.pszBytes[i], c.pszLeads[i] == 'L');
      out.push_back(s.IsEmpty() ? "." : std::string((LPCTSTR)s, (size_t)s.GetLength()));
    }
    EXPECT_EQ(out, c.out) << c.pszName;
  }
}

}  // namespace
