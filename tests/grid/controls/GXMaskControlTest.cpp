// The masked edit cell: values shown through the mask and shown texts turned back into values, typing
// through the mask (literals skipped, wrong characters refused, the first character of a fresh edit
// replacing the value), Back and Delete under the mask, overwrite mode, the value stored on leaving,
// the clipboard (its own format and plain text), Enter, the caret a click leaves and replacing.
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
    const char* pszValue;  // nullptr: the text fits neither as a shown text nor as input
  } back[] = {{"(555) 123-4567", "5551234567"}, {"5551234567", "5551234567"}, {"(555) 12_-____", "55512"},
              {"555-12x", "555"}, {"(55a) 123-4567", nullptr}, {"abc", nullptr}};
  for (const Back& c : back) {
    CString s = c.pszText;
    EXPECT_EQ(p->ConvertControlTextToValue(s, 2, 1, &style) != FALSE, c.pszValue != nullptr) << c.pszText;
    if (c.pszValue != nullptr) {
      EXPECT_EQ(std::string(s), c.pszValue) << c.pszText;
    }
  }
  // A text set into a cell (a paste of text, say) that fits nowhere leaves the cell's value.
  SetPhone(3, 1, "5551234567");
  EXPECT_FALSE(p->SetControlText(3, 1, "abc"));
  EXPECT_EQ(Value(3, 1), "5551234567");
  EXPECT_TRUE(p->SetControlText(3, 1, "(444) 555-6666"));
  EXPECT_EQ(Value(3, 1), "4445556666");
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

// A clipboard of this process: what was put there last, and what a paste finds.
class FakeMaskClipboard : public CGXMaskClipboard {
 public:
  BOOL Put(CGXGridCore*, const CString& sMaskData, const CString& sText) override {
    sData = (LPCTSTR)sMaskData;
    sPlain = (LPCTSTR)sText;
    return !sMaskData.IsEmpty() || !sText.IsEmpty();
  }
  BOOL Get(CGXGridCore*, CString& s, BOOL& bMaskData) override {
    bMaskData = !sData.empty();
    s = bMaskData ? sData.c_str() : sPlain.c_str();
    return bMaskData || !sPlain.empty();
  }
  BOOL HasMaskData() override { return !sData.empty(); }
  BOOL HasGridStyles() override { return bStyles; }
  std::string sData, sPlain;
  BOOL bStyles = FALSE;  // the grid's styles are there too
};

class MaskClipboardTest : public MaskControlTest {
 protected:
  void SetUp() override {
    MaskControlTest::SetUp();
    GXSetMaskClipboard(&clip);
  }
  void TearDown() override { GXSetMaskClipboard(nullptr); }
  FakeMaskClipboard clip;
};

// Copy puts the value text of the selected positions (of the whole cell while it is not edited) as the
// cell's own format beside their shown text; that value pastes as input, a plain text first as a shown
// text and then as input, and a text that fits neither leaves the cell as it was.
TEST_F(MaskClipboardTest, CopyAndPasteGoThroughTheMask) {
  SetCell(2, 1, GX_IDS_CTRL_MASKEDIT, "1234", nullptr, {{GX_IDS_UA_INPUTMASK, "##-##"}});
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_TRUE(p->CanCopy());
  EXPECT_FALSE(p->CanPaste());  // not being edited
  EXPECT_TRUE(p->Copy());       // the whole cell
  EXPECT_EQ(clip.sData, "1234");
  EXPECT_EQ(clip.sPlain, "12-34");
  Key(kVkHome);
  p->SetSel(1, 4);
  Type("\x03");  // Ctrl+C
  EXPECT_EQ(clip.sData, "23");
  EXPECT_EQ(clip.sPlain, "2-3");
  EXPECT_TRUE(p->CanPaste());
  p->SetSel(0, 5);
  Type("\x16");  // Ctrl+V: the value text goes in as input
  EXPECT_EQ(EditText(p), "23-__");
  struct Case {
    const char* pszPlain;
    BOOL bSelectAll;
    const char* pszShown;
  } cases[] = {{"12-34", TRUE, "12-34"},
               {"5678", TRUE, "56-78"},
               {"1x", TRUE, "1_-__"},
               {"ab", FALSE, "12-34"},
               {"ab", TRUE, "12-34"}};  // nothing of it fits: the selection is not deleted
  clip.sData.clear();
  for (const Case& c : cases) {
    p->SetCurrentText("12-34");
    if (c.bSelectAll)
      p->SetSel(0, 5);
    clip.sPlain = c.pszPlain;
    EXPECT_TRUE(p->Paste()) << c.pszPlain;
    EXPECT_EQ(EditText(p), c.pszShown) << c.pszPlain;
  }
  // Cut takes the selection out and shifts the rest left.
  p->SetCurrentText("12-34");
  p->SetSel(0, 2);
  Type("\x18");  // Ctrl+X
  EXPECT_EQ(clip.sData, "12");
  EXPECT_EQ(EditText(p), "34-__");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "34");
}

// While the grid pastes whole styles, the cell leaves them to the grid: it refuses to paste while they
// are on the clipboard, and Delete on it while it is not being edited is not its own to handle.
TEST_F(MaskClipboardTest, AGridThatPastesStylesKeepsPasteAndDeleteToItself) {
  SetCell(2, 1, GX_IDS_CTRL_MASKEDIT, "1234", nullptr, {{GX_IDS_UA_INPUTMASK, "##-##"}});
  SetCell(3, 1, GX_IDS_CTRL_MASKEDIT, "1234", nullptr, {{GX_IDS_UA_INPUTMASK, "##-##"}});
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  Key(kVkHome);
  clip.sData = "56";
  clip.bStyles = TRUE;
  EXPECT_TRUE(p->CanPaste()) << "the grid does not paste styles yet";
  grid.GetParam()->m_bPasteStyles = TRUE;
  p->SetSel(0, 5);
  EXPECT_FALSE(p->CanPaste());
  EXPECT_FALSE(p->Paste());
  Type("\x16");  // Ctrl+V
  EXPECT_EQ(EditText(p), "12-34");
  clip.bStyles = FALSE;
  EXPECT_TRUE(p->CanPaste()) << "no styles on the clipboard";
  EXPECT_TRUE(p->Paste());
  EXPECT_EQ(EditText(p), "56-__");
  Key(kVkHome);
  Key(kVkDelete);  // while editing, Delete still deletes under the mask
  EXPECT_EQ(EditText(p), "6_-__");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "6");

  p = Current(3, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_FALSE(p->KeyDown(kVkDelete, 1, 0)) << "the grid clears the cell's style";
  EXPECT_FALSE(p->IsActive());
  EXPECT_EQ(EditText(p), "12-34");
  grid.GetParam()->m_bPasteStyles = FALSE;
  Key(kVkDelete);
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "__-__");
}

// Enter ends the editing and stores the value; its character never reaches the mask. A character with
// no editable position ahead beeps; one that does not fit changes nothing and does not.
TEST_F(MaskControlTest, EnterStoresAndRefusedCharactersChangeNothing) {
  SetCell(2, 1, GX_IDS_CTRL_MASKEDIT, "", nullptr, {{GX_IDS_UA_INPUTMASK, "##-##"}});
  CGXStyle allowEnter;
  allowEnter.SetAllowEnter(TRUE);
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), allowEnter));
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  Type("12\r\n34");
  EXPECT_EQ(EditText(p), "12-34");
  const int nBeeps = grid.m_nHeadlessBeeps;
  Type("x");
  EXPECT_EQ(grid.m_nHeadlessBeeps, nBeeps + 1);
  p->SetSel(0, 0);
  Type("x");
  EXPECT_EQ(grid.m_nHeadlessBeeps, nBeeps + 1);
  EXPECT_EQ(EditText(p), "12-34");
  Type("9");  // fits, but the full mask has no room to insert it: refused without a beep
  EXPECT_EQ(grid.m_nHeadlessBeeps, nBeeps + 1);
  EXPECT_EQ(EditText(p), "12-34");
  Key(0x0D);
  EXPECT_EQ(Value(2, 1), "1234");
}

// A caret the window placed (a click) goes behind the typed characters or to an editable position,
// never onto a literal; a text the window changed by itself is kept only when it fits the mask.
TEST_F(MaskControlTest, WindowChangesFollowTheMask) {
  SetPhone(2, 1, "555");
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  Key(kVkEnd);
  ASSERT_TRUE(p->IsActive());
  struct Case {
    int nClicked;
    int nCaret;
  } cases[] = {{0, 1}, {2, 2}, {4, 6}, {5, 6}, {12, 6}, {14, 6}};
  for (const Case& c : cases) {
    p->OnEditWindowChanged(p->GetEditText(), c.nClicked, c.nClicked, FALSE);
    int a = 0, b = 0;
    p->GetSel(a, b);
    EXPECT_EQ(b, c.nCaret) << c.nClicked;
  }
  p->SetCurrentText("(555) 123-4567");
  p->OnEditWindowChanged(p->GetEditText(), 14, 14, FALSE);  // behind a full mask the caret stays
  int a = 0, b = 0;
  p->GetSel(a, b);
  EXPECT_EQ(b, 14);
  p->OnEditWindowChanged("(555) 1__-____", 7, 7, TRUE);
  EXPECT_EQ(EditText(p), "(555) 1__-____");
  p->OnEditWindowChanged("555) 1", 6, 6, TRUE);
  EXPECT_EQ(EditText(p), "(555) 1__-____");
}

// Replacing every occurrence works through the mask and stores the value, in the edited cell and in
// any other.
TEST_F(MaskControlTest, ReplaceAllGoesThroughTheMask) {
  SetPhone(2, 1, "5551235555");
  SetPhone(3, 1, "1115551111");
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_TRUE(p->ReplaceAll("555", "9", FALSE, 3, 1));
  EXPECT_EQ(Value(3, 1), "11191111");
  EXPECT_FALSE(p->ReplaceAll("777", "9", FALSE, 3, 1));
  EXPECT_FALSE(p->ReplaceAll(") ", "9", FALSE, 3, 1)) << "literals alone are never replaced";
  EXPECT_EQ(Value(3, 1), "11191111");
  Key(kVkEnd);
  EXPECT_TRUE(p->ReplaceAll("5", "", FALSE, 2, 1));
  EXPECT_EQ(Value(2, 1), "123");
  EXPECT_EQ(EditText(p), "(123) ___-____");
}

// At the edges of the mask: Back at the first editable position and Left behind a leading literal do
// nothing, Left at position 0 goes to the grid (the cell on the left); overwriting a selection puts
// the character in its first position and deletes the rest, shifting what follows left; Delete before
// editing empties the cell.
TEST_F(MaskControlTest, EdgesOfTheMaskAndOverwritingASelection) {
  SetCell(2, 2, GX_IDS_CTRL_MASKEDIT, "1234", nullptr, {{GX_IDS_UA_INPUTMASK, "##-##"}});
  CGXMaskControl* p = Current(2, 2);
  ASSERT_TRUE(p != nullptr);
  Key(kVkHome);
  ASSERT_TRUE(p->IsActive());
  grid.DispatchGridKeys(GX_WM_CHAR, kVkBack, 1, 0);
  EXPECT_EQ(EditText(p), "12-34");
  Key(kVkInsert);
  p->SetSel(1, 4);
  Type("9");
  EXPECT_EQ(EditText(p), "19-4_");
  Key(kVkHome);
  Key(kVkLeft);
  ROWCOL r = 0, c = 0;
  grid.GetActiveCell(r, c);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(Value(2, 2), "194");
  // Delete on the cell before editing empties it.
  p = Current(2, 2);
  Key(kVkDelete);
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "__-__");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 2), "");
}

// Ten digits typed into an empty cell fill every digit position with the caret behind the last; the
// value is the digits alone, which another cell draws through the mask, and an empty value draws as
// nothing at all.
TEST_F(MaskControlTest, TypedDigitsFillTheMaskAndOtherCellsDrawThroughIt) {
  SetPhone(2, 1, "");
  SetPhone(3, 1, "");
  CGXMaskControl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  Type("5551234567");
  EXPECT_EQ(EditText(p), "(555) 123-4567");
  int nStart = 0, nEnd = 0;
  p->GetSel(nStart, nEnd);
  EXPECT_EQ(nEnd, 14);
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "5551234567");
  struct Case {
    const char* pszValue;
    std::vector<std::string> drawn;
  } cases[] = {{"5551234567", {"(555) 123-4567"}}, {"", {}}};
  for (const Case& c : cases) {
    SetPhone(3, 1, c.pszValue);
    CGXStyle style;
    grid.ComposeStyleRowCol(3, 1, style);
    RecordingSurface surface;
    grid.GetRegisteredControl(style)->Draw(surface, CRect(0, 0, 140, 18), 3, 1, style);
    std::vector<std::string> drawn;
    for (const std::string& s : surface.texts)
      if (!s.empty())
        drawn.push_back(s);
    EXPECT_EQ(drawn, c.drawn) << c.pszValue;
  }
}

// A character that does not fit its position is dropped and handed to the cell's notice hook.
class NoticingMaskControl : public CGXMaskControl {
 public:
  using CGXMaskControl::CGXMaskControl;
  void ReceiveNotice(UINT nArg) override { notices.push_back(nArg); }
  std::vector<UINT> notices;
};

TEST_F(MaskControlTest, RefusedCharactersAreHandedToTheNoticeHook) {
  auto* pControl = new NoticingMaskControl(&grid, 31002);
  grid.RegisterControl(31002, pControl);
  SetCell(2, 1, 31002, "", nullptr, {{GX_IDS_UA_INPUTMASK, "##-UU"}});
  ASSERT_EQ(MakeCurrent(2, 1), pControl);
  Type("1x2-a3");
  EXPECT_EQ(EditText(pControl), "12-A_");
  EXPECT_EQ(pControl->notices, (std::vector<UINT>{'x', '-', '3'}));
}

// A mask class of the caller's own is used for editing and for showing other cells' values.
class DigitsAsLettersMask : public CGXMaskData {
 public:
  BOOL IsValidInput(int nPos, CString& sChar) const override {
    if (sChar.GetLength() == 1 && sChar[0] >= '0' && sChar[0] <= '9')
      sChar = CString((char)('a' + sChar[0] - '0'), 1);
    return CGXMaskData::IsValidInput(nPos, sChar);
  }
};

TEST_F(MaskControlTest, ADerivedMaskClassReplacesTheMask) {
  auto* pControl = new CGXMaskControl(&grid, 31001, []() -> CGXMaskData* { return new DigitsAsLettersMask; });
  grid.RegisterControl(31001, pControl);
  SetCell(2, 1, 31001, "12", nullptr, {{GX_IDS_UA_INPUTMASK, "??"}});
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CString s;
  EXPECT_TRUE(pControl->GetControlText(s, 2, 1, "34", style));
  EXPECT_EQ(std::string(s), "de");
  ASSERT_EQ(MakeCurrent(2, 1), pControl);
  Type("5");
  EXPECT_EQ(EditText(pControl), "f_");
}

}  // namespace
