// The rich edit cell in a real grid window under Wine: its runs are drawn into the grid in their own
// colours and weights, an auto-size row grows with the lines typed and shrinks back, a click starts
// editing with the caret where it landed, formatted text goes through the clipboard from one cell
// into another, Ctrl with the arrows edits inside the text, plain text given to the cell reads back
// as it was given, and a value's height is measured as the control lays it out.
#include <richedit.h>

#include "ControlWindowFixture.h"

namespace {

// The pixels of a cell, as the grid paints into a bitmap, that a test counts.
int CountPixels(CGXGridWnd& g, const CRect& cell, const std::function<bool(COLORREF)>& counts) {
  RECT rc;
  ::GetClientRect(g.m_hWnd, &rc);
  HDC hScreen = ::GetDC(g.m_hWnd);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBmp = ::CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
  HGDIOBJ hOld = ::SelectObject(hDC, hBmp);
  g.DrawGrid(hDC, CRect(rc));
  int n = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x)
      n += counts(::GetPixel(hDC, x, y) & 0xFFFFFF) ? 1 : 0;
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBmp);
  ::DeleteDC(hDC);
  ::ReleaseDC(g.m_hWnd, hScreen);
  return n;
}

bool IsRed(COLORREF c) { return GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90; }
bool IsDark(COLORREF c) { return GetRValue(c) < 0x40 && GetGValue(c) < 0x40 && GetBValue(c) < 0x40; }

class RichEditWindowTest : public ControlWindowTest {
 protected:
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
    const int nRed = CountPixels(*grid, CellRect(2, 2), IsRed);
    EXPECT_EQ(nRed > 10, c.bRed) << c.pszRtf << ": " << nRed << " red pixels";
    EXPECT_GT(CountPixels(*grid, CellRect(2, 2), IsDark), 10) << c.pszRtf;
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
  EXPECT_GT(CountPixels(*grid, CellRect(3, 2), IsDark), CountPixels(*grid, CellRect(2, 2), IsDark) * 11 / 10);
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
TEST_F(RichEditWindowTest, CtrlArrowsStayInTheTextWhereThePlainArrowsLeaveTheCell) {
  struct Case {
    UINT vk;
    BOOL bCtrl;
    const char* pszCurrent;
  } cases[] = {
      {VK_DOWN, FALSE, "3,2"},
      {VK_DOWN, TRUE, "2,2"},
      {VK_RIGHT, FALSE, "2,3"},
      {VK_RIGHT, TRUE, "2,2"},
  };
  for (const Case& c : cases) {
    SetRich(2, 2, "{\\rtf1 one two}");
    ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
    Key(VK_END);
    HWND hEdit = CellWindow();
    ASSERT_TRUE(::IsWindowVisible(hEdit));
    const LRESULT nCode = ::SendMessageA(hEdit, WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(nCode & (DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS),
              DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS);
    if (c.bCtrl)
      CtrlKey(hEdit, c.vk);
    else
      WinKey(hEdit, c.vk);
    EXPECT_EQ(Current(), c.pszCurrent) << c.vk << " " << c.bCtrl;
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

}  // namespace
