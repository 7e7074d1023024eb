// The masked edit cell: values shown through the mask and shown texts turned back into values, typing
// through the mask (literals skipped, wrong characters refused, the first character of a fresh edit
// replacing the value), Back and Delete under the mask, overwrite mode, and the value stored on leaving.
#include "ControlTestSupport.h"

namespace {

const char* const kPhone = "(###) ###-####";
const UINT kVkTab = 0x09, kVkBack = 0x08, kVkHome = 0x24, kVkEnd = 0x23, kVkLeft = 0x25, kVkInsert = 0x2D,
           kVkDelete = 0x2E;

class MaskControlTest : public ControlTest {
 protected:
  void SetPhone(ROWCOL r, ROWCOL c, const char* pszValue, const char* pszPrompt = nullptr) {
    std::vector<std::pair<WORD, const char*>> attrs{{GX_IDS_UA_INPUTMASK, kPhone}};
    if (pszPrompt != nullptr)
      attrs.push_back({GX_IDS_UA_INPUTPROMPT, pszPrompt});
    SetCell(r, c, GX_IDS_CTRL_MASKEDIT, pszValue, nullptr, attrs);
  }
  CGXMaskControl* Current(ROWCOL r, ROWCOL c) {
    CGXControl* p = MakeCurrent(r, c);
    EXPECT_TRUE(p != nullptr && p->IsKindOf(&CGXMaskControl::classCGXMaskControl));
    return static_cast<CGXMaskControl*>(p);
  }
};

TEST_F(MaskControlTest, ValuesShowThroughTheMaskAndTextsTurnBack) {
  SetPhone(2, 1, "");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CGXControl* p = grid.GetRegisteredControl(style);
  ASSERT_TRUE(p->IsKindOf(&CGXMaskControl::classCGXMaskControl));
  struct Shown {
    const char* pszValue;
    const char* pszShown;
  } shown[] = {{"5551234567", "(555) 123-4567"}, {"555", "(555) ___-____"}, {"", ""}};
  for (const Shown& c : shown) {
    CString s;
    EXPECT_TRUE(p->GetControlText(s, 2, 1, c.pszValue, style));
    EXPECT_EQ(std::string(s), c.pszShown) << c.pszValue;
  }
  struct Back {
    const char* pszText;
    const char* pszValue;
  } back[] = {{"(555) 123-4567", "5551234567"}, {"5551234567", "5551234567"}, {"(555) 12_-____", "55512"}};
  for (const Back& c : back) {
    CString s = c.pszText;
    EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, &style)) << c.pszText;
    EXPECT_EQ(std::string(s), c.pszValue) << c.pszText;
  }
}

TEST_F(MaskControlTest, TypingGoesThroughTheMaskAndLeavingStoresTheValue) {
  SetPhone(2, 1, "9998887777");
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_EQ(EditText(p), "(999) 888-7777");
  Type("x");  // refused by the first digit position: nothing starts
  EXPECT_FALSE(p->IsActive());
  Type("55a51");  // the first digit replaces the value; the letter is refused
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "(555) 1__-____");
  int nStart = 0, nEnd = 0;
  p->GetSel(nStart, nEnd);
  EXPECT_EQ(nEnd, 7);
  grid.DispatchGridKeys(GX_WM_CHAR, kVkBack, 1, 0);
  EXPECT_EQ(EditText(p), "(555) ___-____");
  grid.DispatchGridKeys(GX_WM_CHAR, kVkBack, 1, 0);  // steps over the literals
  EXPECT_EQ(EditText(p), "(55_) ___-____");
  Key(kVkHome);
  Type("1");  // inserts, shifting the rest right
  EXPECT_EQ(EditText(p), "(155) ___-____");
  Key(kVkHome);
  Key(kVkDelete);
  EXPECT_EQ(EditText(p), "(55_) ___-____");
  Key(kVkEnd);
  Type("3");
  EXPECT_EQ(EditText(p), "(553) ___-____");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "553");
}

TEST_F(MaskControlTest, OverwriteModeAndPrompt) {
  SetPhone(2, 1, "5551234567", "*");
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  Key(kVkEnd);  // activates with the caret at the end of input
  ASSERT_TRUE(p->IsActive());
  Key(kVkInsert);
  EXPECT_FALSE(p->m_bInsertMode);
  Key(kVkHome);
  Type("9");
  EXPECT_EQ(EditText(p), "(955) 123-4567");
  Key(kVkLeft);
  Key(kVkLeft);  // no editable position before the first digit: the caret stays
  Key(kVkDelete);
  EXPECT_EQ(EditText(p), "(551) 234-567*");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "551234567");
}

}  // namespace
