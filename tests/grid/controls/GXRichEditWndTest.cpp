// The rich edit cell in a real grid window under Wine: its runs are drawn into the grid in their own
// colours and weights, an auto-size row grows with the lines typed and shrinks back, a click starts
// editing with the caret where it landed, formatted text goes through the clipboard from one cell
// into another, Ctrl with the arrows edits inside the text, plain text given to the cell reads back
// as it was given, and a value's height is measured as the control lays it out. The grid's find and
// replace keep the runs' formatting, replace just the match in the edited cell and find text in a
// cell that is not current; a typed character the cell refuses never reaches its text.
#include <richedit.h>

#include "ControlWindowFixture.h"

#include "GXRichEditCtrl.h"

namespace {

bool IsRed(COLORREF c) { return GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90; }

class RichEditWindowTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    grid->AttachFindReplaceImp();
  }
  void SetRich(ROWCOL r, ROWCOL c, const char* pszValue, BOOL bAutoSize = FALSE) {
    CGXStyle style;
    style.SetControl(GX_IDS_CTRL_RICHEDIT).SetValue(pszValue);
    if (bAutoSize)
      style.SetAutoSize(TRUE).SetAllowEnter(TRUE);
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(r, c, r, c), style));
  }
  std::string PlainValue(ROWCOL r, ROWCOL c) {
    CGXStyle style;
    grid->ComposeStyleRowCol(r, c, style);
    CString s;
    grid->GetRegisteredControl(style)->GetControlText(s, r, c, nullptr, style);
    return (LPCTSTR)s;
  }
  // A key pressed in a window with Ctrl (or another modifier) held.
  void CtrlKey(HWND hWnd, UINT vk, UINT nModifier = VK_CONTROL) {
    BYTE state[256] = {}, saved[256] = {};
    ::GetKeyboardState(saved);
    std::memcpy(state, saved, sizeof state);
    state[nModifier] = 0x80;
    ::SetKeyboardState(state);
    ::SendMessageA(hWnd, WM_KEYDOWN, vk, 1);
    ::SendMessageA(hWnd, WM_KEYUP, vk, 0xC0000001);
    ::SetKeyboardState(saved);
    Pump();
  }
};

// The cell's own style is black text: what comes out red or heavier comes from the RTF's runs.
TEST_F(RichEditWindowTest, InactiveCellDrawsItsRunsInTheirColoursAndWeights) {
  struct Case {
    const char* pszRtf;
    bool bRed;
  } cases[] = {
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}black {\\cf1 RED RED}}", true},
      {"{\\rtf1 black only}", false},
  };
  ASSERT_TRUE(grid->ChangeCurrentCell(8, 5));
  for (const Case& c : cases) {
    SetRich(2, 2, c.pszRtf);
    const int nRed = CountCellPixels(*grid, CellRect(2, 2), IsRed);
    EXPECT_EQ(nRed > 10, c.bRed) << c.pszRtf << ": " << nRed << " red pixels";
    EXPECT_GT(CountCellPixels(*grid, CellRect(2, 2), IsDark), 10) << c.pszRtf;
  }
  // In a face that has a plain weight (the font given to the cells goes into their RTF): the bold run
  // comes out heavier.
  grid->SetColWidth(2, 2, 200);
  for (ROWCOL r : {ROWCOL(2), ROWCOL(3)}) {
    SetRich(r, 2, r == 2 ? "{\\rtf1 WWWWW}" : "{\\rtf1{\\b WWWWW}}");
    CGXStyle font;
    font.SetFont(CGXFont().SetFaceName("Arial").SetSize(10));
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(r, 2, r, 2), font));
  }
  EXPECT_GT(CountCellPixels(*grid, CellRect(3, 2), IsDark), CountCellPixels(*grid, CellRect(2, 2), IsDark) * 11 / 10);
}

TEST_F(RichEditWindowTest, AutoSizeRowGrowsWithTheLinesTypedAndShrinksNoLowerThanItWas) {
  SetRich(3, 2, "", TRUE);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const int nInitial = grid->GetRowHeight(3);
  Type("one");
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  for (const char* psz : {"two", "three", "four"}) {
    WinKey(hEdit, VK_RETURN, '\r');
    WinType(hEdit, psz);
  }
  ASSERT_GE(::SendMessageA(hEdit, EM_GETLINECOUNT, 0, 0), 4);
  const int nGrown = grid->GetRowHeight(3);
  EXPECT_GT(nGrown, nInitial + 30);
  // Far more lines than the window shows: the row ends at the window's bottom.
  for (int i = 0; i < 40; ++i)
    WinKey(hEdit, VK_RETURN, '\r');
  const CRect cell = CellRect(3, 2);
  EXPECT_LE(cell.bottom, grid->GetGridRect().bottom + 1);
  EXPECT_GT(grid->GetRowHeight(3), nGrown);
  // Emptied, the row shrinks back to the height it had when editing began.
  ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
  WinKey(hEdit, VK_DELETE);
  EXPECT_EQ(grid->GetRowHeight(3), nInitial);
  WinType(hEdit, "x");
  EXPECT_EQ(grid->GetRowHeight(3), nInitial);
}

// A click on a rich cell starts editing with the caret under the pointer: before the text at its
// left, after it at the cell's right.
TEST_F(RichEditWindowTest, ClickStartsEditingWithTheCaretWhereItLanded) {
  struct Case {
    bool bLeft;
    const char* pszStored;
  } cases[] = {{true, "Xabc"}, {false, "abcX"}};
  for (const Case& c : cases) {
    SetRich(2, 2, "{\\rtf1 abc}");
    ASSERT_TRUE(grid->ChangeCurrentCell(6, 4));
    const CRect cell = CellRect(2, 2);
    Click(CPoint(c.bLeft ? cell.left + 3 : cell.right - 4, cell.top + cell.Height() / 2));
    EXPECT_EQ(Current(), "2,2");
    HWND hEdit = CellWindow();
    ASSERT_TRUE(::IsWindowVisible(hEdit)) << c.pszStored;
    EXPECT_EQ(::GetFocus(), hEdit);
    WinType(hEdit, "X");
    WinKey(hEdit, VK_RETURN);
    EXPECT_FALSE(::IsWindowVisible(hEdit));
    EXPECT_EQ(PlainValue(2, 2), c.pszStored);
  }
}

// Bold text copied from one rich cell is pasted into another as bold text; plain text pasted into an
// edited rich cell goes in at the caret.
TEST_F(RichEditWindowTest, FormattedTextGoesThroughTheClipboardIntoAnotherCell) {
  ::OleInitialize(nullptr);
  SetRich(2, 2, "{\\rtf1{\\b Bold} plain}");
  SetRich(3, 2, "");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);  // starts editing with the caret at the end
  HWND hEdit = CellWindow();
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  ::SendMessageA(hEdit, EM_SETSEL, 0, (LPARAM)std::strlen("Bold plain"));
  ::SendMessageA(hEdit, WM_CHAR, 3, 1);  // Ctrl+C
  Pump();
  EXPECT_TRUE(::IsClipboardFormatAvailable(::RegisterClipboardFormatA("Rich Text Format")));
  Key(VK_ESCAPE);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  // The grid's paste: the cell not being edited takes the formatted text as its whole value.
  CGXControl* pCell = grid->GetActiveCellControl();
  ASSERT_TRUE(pCell->CanPaste());
  ASSERT_TRUE(pCell->Paste());
  ASSERT_TRUE(pCell->IsActive());
  Key(VK_RETURN);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const std::string sValue = Value(3, 2);
  EXPECT_NE(sValue.find("\\b"), std::string::npos) << sValue;
  EXPECT_EQ(PlainValue(3, 2), "Bold plain");

  // Plain text from the clipboard goes in at the caret of the edited cell.
  ASSERT_TRUE(::OpenClipboard(m_hOther));
  ::EmptyClipboard();
  HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memcpy(::GlobalLock(hText), "C:\\x", 5);
  ::GlobalUnlock(hText);
  ::SetClipboardData(CF_TEXT, hText);
  ::CloseClipboard();
  Key(VK_HOME);
  hEdit = CellWindow();
  ::SendMessageA(hEdit, WM_CHAR, 0x16, 1);  // Ctrl+V
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(PlainValue(3, 2), "C:\\xBold plain");
  ::OleUninitialize();
}

// Shift+Delete cuts the selection with its formatting, Shift+Insert pastes it back at the caret.
TEST_F(RichEditWindowTest, ShiftDeleteCutsAndShiftInsertPastesWithTheFormatting) {
  ::OleInitialize(nullptr);
  SetRich(2, 2, "{\\rtf1{\\b ab}cd}");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ::SendMessageA(hEdit, EM_SETSEL, 0, 2);
  CtrlKey(hEdit, VK_DELETE, VK_SHIFT);
  EXPECT_EQ(WindowText(hEdit), "cd");
  EXPECT_TRUE(::IsClipboardFormatAvailable(::RegisterClipboardFormatA("Rich Text Format")));
  ::SendMessageA(hEdit, EM_SETSEL, 2, 2);
  CtrlKey(hEdit, VK_INSERT, VK_SHIFT);
  EXPECT_EQ(WindowText(hEdit), "cdab");
  WinKey(hEdit, VK_RETURN);
  EXPECT_EQ(PlainValue(2, 2), "cdab");
  EXPECT_NE(Value(2, 2).find("\\b"), std::string::npos) << Value(2, 2);
  ::OleUninitialize();
}

// With Ctrl the arrows move by words and lines inside the text instead of leaving the cell. In a
// dialog the window keeps its arrows and Tab from the dialog, so that the cell routes them.
// Without Ctrl, Left at the start of the text and Down on its last line leave the cell; inside the
// text they move the caret.
TEST_F(RichEditWindowTest, CtrlArrowsStayInTheTextWhereThePlainArrowsLeaveTheCell) {
  const char* const kOneLine = "{\\rtf1 one two}";
  const char* const kTwoLines = "{\\rtf1 one\\par two}";
  struct Case {
    const char* pszRtf;
    int nCaret;  // where the caret starts, -1 at the end
    UINT vk;
    BOOL bCtrl;
    const char* pszCurrent;
    int nCaretAfter;  // -1: not looked at
  } cases[] = {
      {kOneLine, -1, VK_DOWN, FALSE, "3,2", -1},
      {kOneLine, -1, VK_DOWN, TRUE, "2,2", -1},
      {kOneLine, -1, VK_RIGHT, FALSE, "2,3", -1},
      {kOneLine, -1, VK_RIGHT, TRUE, "2,2", -1},
      {kOneLine, 0, VK_LEFT, FALSE, "2,1", -1},
      {kOneLine, 3, VK_LEFT, FALSE, "2,2", 2},
      {kTwoLines, 1, VK_DOWN, FALSE, "2,2", 5},
  };
  for (const Case& c : cases) {
    SetRich(2, 2, c.pszRtf);
    ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
    Key(VK_END);
    HWND hEdit = CellWindow();
    ASSERT_TRUE(::IsWindowVisible(hEdit));
    if (c.nCaret >= 0)
      ::SendMessageA(hEdit, EM_SETSEL, (WPARAM)c.nCaret, (LPARAM)c.nCaret);
    const LRESULT nCode = ::SendMessageA(hEdit, WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(nCode & (DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS),
              DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS);
    if (c.bCtrl)
      CtrlKey(hEdit, c.vk);
    else
      WinKey(hEdit, c.vk);
    EXPECT_EQ(Current(), c.pszCurrent) << c.vk << " " << c.bCtrl << " from " << c.nCaret;
    if (c.nCaretAfter >= 0) {
      EXPECT_EQ(Caret(hEdit), c.nCaretAfter) << c.vk << " from " << c.nCaret;
    }
    Key(VK_ESCAPE);
  }
}

// RTF's own characters and those past ASCII in plain text are escaped on the way in: the cell's text
// reads back as it was given, a backslash included.
TEST_F(RichEditWindowTest, PlainTextGivenToTheCellReadsBackAsGiven) {
  SetRich(2, 2, "");
  CGXStyle style;
  grid->ComposeStyleRowCol(2, 2, style);
  CGXControl* p = grid->GetRegisteredControl(style);
  for (const char* psz : {"C:\\temp\\new", "a{b}c \\par d", "\xc5ngstr\xf6m \xe9t\xe9", "tab\there"}) {
    ASSERT_TRUE(p->SetControlText(2, 2, psz));
    EXPECT_EQ(PlainValue(2, 2), psz) << Value(2, 2);
  }
  // Typed into the cell, then stored by Return: the same.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("{x}\\y");
  WinKey(CellWindow(), VK_RETURN);
  EXPECT_EQ(PlainValue(2, 2), "{x}\\y");
}

// Typing at the grid on a rich cell starts a new value of the typed text, stored as RTF, whatever the
// old value held: RTF, RTF cut short or no RTF at all. What is not RTF is left to the rich edit
// control to read; the cell says nothing about it.
TEST_F(RichEditWindowTest, TypingStartsANewValueWhateverTheOldValueHeld) {
  struct Case {
    const char* pszOld;
    bool bDrawsText;
  } cases[] = {{"{\\rtf1 old}", true}, {"{\\rtf1 {\\b cut short", false}, {"no rtf at all", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszOld);
    SetRich(2, 2, c.pszOld);
    ASSERT_TRUE(grid->ChangeCurrentCell(5, 5));
    grid->m_sLastMessageBox.Empty();
    const int nDark = CountCellPixels(*grid, CellRect(2, 2), IsDark);
    if (c.bDrawsText) {
      EXPECT_GT(nDark, 10);
    }
    ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
    Type("new");
    HWND hEdit = CellWindow();
    ASSERT_EQ(::GetFocus(), hEdit);
    EXPECT_EQ(WindowText(hEdit), "new");
    WinKey(hEdit, VK_RETURN);
    EXPECT_EQ(Value(2, 2).compare(0, 6, "{\\rtf1"), 0) << Value(2, 2);
    EXPECT_EQ(PlainValue(2, 2), "new");
    EXPECT_TRUE(grid->m_sLastMessageBox.IsEmpty()) << grid->m_sLastMessageBox;
  }
}

TEST_F(RichEditWindowTest, HeightOfAValueIsMeasuredAsTheControlLaysItOut) {
  SetRich(2, 2, "{\\rtf1 one}");
  SetRich(3, 2, "{\\rtf1 one\\par two\\par three}");
  SetRich(4, 2, "{\\rtf1\\fs60 one}");
  auto height = [&](ROWCOL r) {
    CGXStyle style;
    grid->ComposeStyleRowCol(r, 2, style);
    CGXTextMeasurer* pMeasurer = grid->WndGetMeasurer(nullptr);
    return pMeasurer != nullptr ? (int)grid->GetRegisteredControl(style)->CalcSize(*pMeasurer, r, 2, style, TRUE).cy
                                : 0;
  };
  const int nOne = height(2);
  EXPECT_GT(nOne, 5);
  EXPECT_GT(height(3), nOne * 2);
  EXPECT_GT(height(4), nOne * 3 / 2);
}

// The character format of a word of an RTF value, read back by a rich edit window of the test's own
CHARFORMATA FormatOf(const std::string& rtf, const char* pszWord) {
  ::LoadLibraryA("riched20.dll");
  HWND h = ::CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_POPUP | ES_MULTILINE, 0, 0, 300, 100, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
  // Text that the RTF does not make bold is plain (the control's own default font may be bold).
  CHARFORMATA plain{};
  plain.cbSize = sizeof plain;
  plain.dwMask = CFM_BOLD;
  ::SendMessageA(h, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
  ::SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rtf.c_str()));
  char sz[512] = {};
  ::GetWindowTextA(h, sz, (int)sizeof sz);
  const std::string text = sz;
  // The format the whole word has (a mask bit missing where the word's characters differ).
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  const size_t nAt = text.find(pszWord);
  if (nAt != std::string::npos) {
    CHARRANGE word{(LONG)nAt, (LONG)(nAt + std::strlen(pszWord))};
    ::SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&word));
    ::SendMessageA(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  ::DestroyWindow(h);
  return cf;
}

bool IsBold(const CHARFORMATA& cf) { return (cf.dwMask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD); }
bool IsRedText(const CHARFORMATA& cf) {
  return (cf.dwMask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR) && cf.crTextColor == RGB(255, 0, 0);
}

// Replace All over rich cells replaces inside their RTF: a red or bold run keeps its colour or weight,
// text outside the runs stays plain, a cell without the text keeps its value to the byte, a locked
// read-only cell keeps its text, and matching by case leaves a cell whose case differs.
TEST_F(RichEditWindowTest, ReplaceAllKeepsTheFormattingOfEachRun) {
  const char* pszRich = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}cat {\\cf1 red cat} and {\\b bold CAT}}";
  SetRich(2, 2, pszRich);
  SetRich(3, 2, "{\\rtf1 no match here}");
  SetRich(4, 2, "{\\rtf1 a cat read only}");
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), CGXStyle().SetReadOnly(TRUE)));
  SetRich(5, 2, pszRich);
  const std::string sUntouched = Value(3, 2);
  // Matching case, from row 5 down: only the lower-case words are replaced, in their runs.
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 2));
  grid->ReplaceAll("cat", "cow", TRUE);
  EXPECT_EQ(PlainValue(5, 2), "cow red cow and bold CAT") << Value(5, 2);
  EXPECT_TRUE(IsRedText(FormatOf(Value(5, 2), "red cow"))) << Value(5, 2);
  EXPECT_EQ(PlainValue(2, 2), "cat red cat and bold CAT");
  // The current cell, edited now, has the replaced text.
  Key(VK_END);
  EXPECT_EQ(WindowText(CellWindow()), "cow red cow and bold CAT");
  Key(VK_ESCAPE);
  // Any case, from row 1 down.
  ASSERT_TRUE(grid->ChangeCurrentCell(1, 2));
  grid->ReplaceAll("cat", "dog", FALSE);
  EXPECT_EQ(PlainValue(2, 2), "dog red dog and bold dog") << Value(2, 2);
  EXPECT_TRUE(IsRedText(FormatOf(Value(2, 2), "red dog"))) << Value(2, 2);
  EXPECT_TRUE(IsBold(FormatOf(Value(2, 2), "bold dog"))) << Value(2, 2);
  const CHARFORMATA first = FormatOf(Value(2, 2), "dog ");
  EXPECT_FALSE(IsBold(first) || IsRedText(first)) << Value(2, 2);
  EXPECT_EQ(Value(3, 2), sUntouched);
  EXPECT_EQ(PlainValue(4, 2), "a cat read only");
  EXPECT_EQ(PlainValue(5, 2), "cow red cow and bold dog") << Value(5, 2);
  EXPECT_TRUE(IsBold(FormatOf(Value(5, 2), "bold dog"))) << Value(5, 2);
  // A replacement that holds the text it replaces is not replaced again.
  SetRich(6, 2, "{\\rtf1 a-a}");
  ASSERT_TRUE(grid->ChangeCurrentCell(6, 2));
  grid->ReplaceAll("a", "aa", FALSE);
  EXPECT_EQ(PlainValue(6, 2), "aa-aa");
}

// In the cell being edited a replace replaces the selected match only, which keeps its run's weight;
// the next replace goes on to the next match, and what is stored keeps the formatting.
TEST_F(RichEditWindowTest, ReplaceInTheEditedCellReplacesTheSelection) {
  SetRich(2, 2, "{\\rtf1{\\b one} two one}");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_HOME);
  HWND hEdit = CellWindow();
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  grid->ReplaceText("one", TRUE, FALSE, "1st");
  EXPECT_EQ(WindowText(hEdit), "1st two one");
  // The next match is selected, ready for the next replace.
  CString sSelected;
  EXPECT_TRUE(grid->GetActiveCellControl()->GetSelectedText(sSelected));
  EXPECT_EQ(std::string((LPCTSTR)sSelected), "one");
  grid->ReplaceText("one", TRUE, FALSE, "2nd");
  EXPECT_EQ(WindowText(hEdit), "1st two 2nd");
  WinKey(hEdit, VK_RETURN);
  EXPECT_EQ(PlainValue(2, 2), "1st two 2nd");
  EXPECT_TRUE(IsBold(FormatOf(Value(2, 2), "1st"))) << Value(2, 2);
  EXPECT_FALSE(IsBold(FormatOf(Value(2, 2), "2nd"))) << Value(2, 2);

  // Replace All in the edited cell replaces from the caret on, each match in its own run's format; a
  // replacement that holds the text it replaces is not replaced again.
  SetRich(2, 2, "{\\rtf1 ab {\\b ab} ab}");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_HOME);
  hEdit = CellWindow();
  ::SendMessageA(hEdit, EM_SETSEL, 1, 1);
  grid->ReplaceAll("ab", "[ab]", FALSE);
  EXPECT_EQ(WindowText(hEdit), "ab [ab] [ab]");
  WinKey(hEdit, VK_RETURN);
  EXPECT_TRUE(IsBold(FormatOf(Value(2, 2), "[ab]"))) << Value(2, 2);
  EXPECT_FALSE(IsBold(FormatOf(Value(2, 2), "ab "))) << Value(2, 2);
}

// Find Next finds text in a rich cell that is not current, in any case unless case matters: the cell
// becomes current and edited with the match selected; the next Find Next goes on past it.
TEST_F(RichEditWindowTest, FindNextSelectsTheMatchInAnotherCell) {
  SetRich(2, 2, "{\\rtf1 alpha}");
  SetRich(5, 2, "{\\rtf1 the {\\i needle} here}");
  SetRich(7, 2, "{\\rtf1 one more Needle}");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  EXPECT_FALSE(grid->FindNext("NEEDLE", TRUE, TRUE));
  EXPECT_EQ(Current(), "2,2");
  ASSERT_TRUE(grid->FindNext("NEEDLE", TRUE, FALSE));
  Pump();
  EXPECT_EQ(Current(), "5,2");
  CGXControl* pCell = grid->GetActiveCellControl();
  ASSERT_TRUE(pCell->IsActive());
  HWND hEdit = CellWindow();
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  CHARRANGE sel{};
  ::SendMessageA(hEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  EXPECT_EQ(sel.cpMin, 4);
  EXPECT_EQ(sel.cpMax, 10);
  ASSERT_TRUE(grid->FindNext("NEEDLE", TRUE, FALSE));
  Pump();
  EXPECT_EQ(Current(), "7,2");
  CString sSelected;
  EXPECT_TRUE(grid->GetActiveCellControl()->GetSelectedText(sSelected));
  EXPECT_EQ(std::string((LPCTSTR)sSelected), "Needle");
  EXPECT_FALSE(grid->FindNext("NEEDLE", TRUE, FALSE));
  EXPECT_FALSE(grid->FindNext("", TRUE, FALSE));
}

// A rich cell that takes digits only: a letter typed into its window, or typed while the grid has the
// focus, is refused and noticed; digits go in.
class DigitsOnlyRichEdit : public CGXRichEditCtrl {
 public:
  using CGXRichEditCtrl::CGXRichEditCtrl;
  BOOL ValidateText(const CString& s) override {
    return std::all_of((LPCTSTR)s, (LPCTSTR)s + s.GetLength(), [](char c) { return c >= '0' && c <= '9'; });
  }
  void ReceiveNotice(UINT nArg) override { refused.push_back((char)nArg); }
  std::string refused;
};

TEST_F(RichEditWindowTest, TypedCharactersTheCellRefusesNeverReachItsText) {
  auto* pCell = new DigitsOnlyRichEdit(grid.get(), GX_IDS_CTRL_RICHEDIT);
  grid->RegisterControl(GX_IDS_CTRL_RICHEDIT, pCell);
  SetRich(2, 2, "{\\rtf1 12}");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  WinType(hEdit, "3x4");
  EXPECT_EQ(WindowText(hEdit), "1234");
  EXPECT_EQ(pCell->refused, "x");
  // A selection that a refused character would replace stays.
  ::SendMessageA(hEdit, EM_SETSEL, 1, 3);
  WinType(hEdit, "y");
  EXPECT_EQ(WindowText(hEdit), "1234");
  // With the focus on the grid, typed characters go to the end of the text when the cell takes them.
  ::SetFocus(grid->m_hWnd);
  Type("5z");
  EXPECT_EQ(WindowText(hEdit), "12345");
  EXPECT_EQ(pCell->refused, "xy");
  WinKey(hEdit, VK_RETURN);
  EXPECT_EQ(PlainValue(2, 2), "12345");
}

// Plain text stored into a cell with a maximum length keeps that many characters, and its RTF stays
// whole; the current cell not being edited takes a replacement of its selection as its whole value,
// as RTF; a locked read-only cell refuses plain text.
TEST_F(RichEditWindowTest, PlainTextStoredIntoACellBecomesWholeRtf) {
  SetRich(2, 2, "{\\rtf1 old}");
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 2, 2, 2), CGXStyle().SetMaxLength(5)));
  CGXStyle style;
  grid->ComposeStyleRowCol(2, 2, style);
  CGXControl* p = grid->GetRegisteredControl(style);
  ASSERT_TRUE(p->SetControlText(2, 2, "abcdefgh"));
  EXPECT_EQ(PlainValue(2, 2), "abcde") << Value(2, 2);
  // The current cell not being edited has no selection: a replacement becomes its value, as RTF.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  ASSERT_FALSE(grid->GetActiveCellControl()->IsActive());
  ASSERT_TRUE(grid->GetActiveCellControl()->ReplaceSel("C:\\t"));
  EXPECT_EQ(PlainValue(2, 2), "C:\\t") << Value(2, 2);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 2, 2, 2), CGXStyle().SetReadOnly(TRUE)));
  EXPECT_FALSE(p->SetControlText(2, 2, "xyz"));
  EXPECT_EQ(PlainValue(2, 2), "C:\\t");
}

}  // namespace
