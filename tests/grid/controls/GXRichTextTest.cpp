// Plain text stored as RTF by a rich-edit cell: RTF's own characters and those past ASCII escaped,
// line breaks as paragraph marks, the maximum length counted in typed characters.
#include "GXRichText.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
