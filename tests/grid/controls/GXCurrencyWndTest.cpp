// The currency cell's own window in a real grid window under Wine: over a cell of the frozen rows or
// columns it draws again only what a paint of the grid covered, and stays over its cell while the rest
// scrolls; Shift+F10 opens its context menu and Alt+Backspace undoes the editing; its drop-down button
// is drawn raised and pressed; a press inside its selection hands the selection to the grid's cell drag
// and puts the caret where the press was afterwards, while a press elsewhere places the caret and a
// drag selects digits that typing then replaces and Enter stores. The window tells the grid of its
// focus and of each change of the amount once, selects the whole amount when the focus comes back to
// it, and Alt+Up in a cell not yet edited hands it the focus. A text set into it that is no amount is
// refused, and a cut while another window holds the clipboard deletes nothing.
#include "ControlWindowFixture.h"
#include "GXBPopupsWin.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

const COLORREF kMarker = RGB(255, 0, 255);

// Paints a small square of the marker colour into a window's client area, as if something else had
// drawn there, and tells whether it is still there.
void PutMarker(HWND hWnd, int x, int y) {
  HDC hDC = ::GetDC(hWnd);
  HBRUSH hBrush = ::CreateSolidBrush(kMarker);
  const RECT rc{x, y, x + 3, y + 3};
  ::FillRect(hDC, &rc, hBrush);
  ::DeleteObject(hBrush);
  ::ReleaseDC(hWnd, hDC);
}
BOOL HasMarker(HWND hWnd, int x, int y) {
  HDC hDC = ::GetDC(hWnd);
  const BOOL bThere = ::GetPixel(hDC, x + 1, y + 1) == kMarker;
  ::ReleaseDC(hWnd, hDC);
  return bThere;
}

RECT RectInGrid(HWND hWnd, HWND hGrid) {
  RECT rc;
  ::GetWindowRect(hWnd, &rc);
  ::MapWindowPoints(nullptr, hGrid, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}


// The grid window fixture under a suite name of this file's own.
class CurrencyWndTest : public ControlWindowTest {};

TEST_F(CurrencyWndTest, FrozenCurrencyCellDrawsAgainOnlyWhatTheGridPainted) {
  // More rows and columns than the window shows, so that they scroll.
  ASSERT_TRUE(grid->SetRowCount(100));
  ASSERT_TRUE(grid->SetColCount(40));
  struct Case {
    const char* pszName;
    BOOL bRows;  // frozen rows, else frozen columns
    ROWCOL nRow, nCol;
  } cases[] = {{"a frozen row", TRUE, 1, 2}, {"a frozen column", FALSE, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_TRUE(c.bRows ? grid->SetFrozenRows(1) : grid->SetFrozenCols(1));
    SetCell(c.nRow, c.nCol, GX_IDS_CTRL_CURRENCY, "1234.5");
    ASSERT_TRUE(grid->ChangeCurrentCell(c.nRow, c.nCol));
    Key(VK_END);
    HWND hEdit = CellWindow();
    ASSERT_NE(hEdit, nullptr);
    ASSERT_TRUE(::IsWindowVisible(hEdit));
    ::UpdateWindow(grid->m_hWnd);
    Pump();
    RECT rc;
    ::GetClientRect(hEdit, &rc);
    ASSERT_GT(rc.right, 30);
    const int xLeft = 2, xRight = rc.right - 6, y = 2;
    PutMarker(hEdit, xLeft, y);
    PutMarker(hEdit, xRight, y);
    ASSERT_TRUE(HasMarker(hEdit, xLeft, y));
    ASSERT_TRUE(HasMarker(hEdit, xRight, y));
    // The grid paints a strip over the left end of the window: the window draws that strip again
    // over what the grid put there, and leaves the rest of itself alone.
    const RECT wr = RectInGrid(hEdit, grid->m_hWnd);
    const RECT strip{wr.left, wr.top, wr.left + 12, wr.bottom};
    ::InvalidateRect(grid->m_hWnd, &strip, FALSE);
    ::UpdateWindow(grid->m_hWnd);
    Pump();
    EXPECT_FALSE(HasMarker(hEdit, xLeft, y)) << "the painted strip is drawn again";
    EXPECT_TRUE(HasMarker(hEdit, xRight, y)) << "the rest is not drawn again";
    EXPECT_EQ(WindowText(hEdit), "$1,234.50");

    // The rest scrolls; the frozen cell's window stays over its cell, drawing its amount, and the
    // cell goes on being edited.
    const CRect cellBefore = CellRect(c.nRow, c.nCol);
    const ROWCOL nOrigin = c.bRows ? grid->GetTopRow() : grid->GetLeftCol();
    ASSERT_TRUE(grid->DoScroll(c.bRows ? GX_DOWN : GX_RIGHT, 2));
    ::UpdateWindow(grid->m_hWnd);
    Pump();
    ASSERT_EQ(c.bRows ? grid->GetTopRow() : grid->GetLeftCol(), nOrigin + 2) << "the rest scrolled";
    EXPECT_EQ(CellRect(c.nRow, c.nCol), cellBefore);
    EXPECT_TRUE(::IsWindowVisible(hEdit));
    const RECT after = RectInGrid(hEdit, grid->m_hWnd);
    EXPECT_EQ(after.top, wr.top);
    EXPECT_EQ(after.left, wr.left);
    ::InvalidateRect(hEdit, nullptr, FALSE);
    ::UpdateWindow(hEdit);
    EXPECT_GT(CountDarkWindowPixels(hEdit), 10);
    WinType(hEdit, "-");
    WinKey(hEdit, VK_RETURN, '\r');
    EXPECT_EQ(Value(c.nRow, c.nCol), "-1234.50");
    // Back to the start, nothing frozen, for the next case.
    grid->DoScroll(c.bRows ? GX_UP : GX_LEFT, 2);
    if (c.bRows)
      grid->SetFrozenRows(0);
    else
      grid->SetFrozenCols(0);
  }
}

// A context menu that records where it was asked for and chooses Select All.
struct MenuSeen {
  int nShown = 0;
  CPoint at;
  size_t nItems = 0;
};
MenuSeen g_menu;
UINT ChooseSelectAll(CGXGridCore*, const std::vector<GXCONTEXTMENUITEM>& items, CPoint point) {
  ++g_menu.nShown;
  g_menu.at = point;
  g_menu.nItems = items.size();
  return GX_ID_EDIT_SELECT_ALL;
}

// Shift+F10, a key the grid leaves to the amount's window, opens the context menu at the window's
// centre; an emptied undo buffer has nothing to undo; Alt+Backspace undoes the editing.
TEST_F(CurrencyWndTest, ShiftF10OpensTheMenuAndAltBackspaceUndoes) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("12");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  g_menu = MenuSeen();
  GXSetTrackContextMenuProc(&ChooseSelectAll);
  BYTE saved[256], state[256];
  ::GetKeyboardState(saved);
  std::memcpy(state, saved, sizeof state);
  state[VK_SHIFT] = 0x80;
  ::SetKeyboardState(state);
  ::SendMessageA(hEdit, WM_SYSKEYDOWN, VK_F10, 0x00440001);
  ::SetKeyboardState(saved);
  Pump();
  GXInstallCellControls();  // the real menu again
  ASSERT_EQ(g_menu.nShown, 1);
  EXPECT_EQ(g_menu.nItems, 8u);
  RECT rc;
  ::GetClientRect(hEdit, &rc);
  POINT centre{rc.right / 2, rc.bottom / 2};
  ::MapWindowPoints(hEdit, grid->m_hWnd, &centre, 1);
  EXPECT_EQ(g_menu.at, CPoint(centre.x, centre.y));
  EXPECT_EQ(::SendMessageA(hEdit, EM_GETSEL, 0, 0), MAKELONG(0, 6)) << "Select All was chosen";

  WinKey(hEdit, VK_DELETE);
  EXPECT_EQ(WindowText(hEdit), "$0.00");
  EXPECT_TRUE(::SendMessageA(hEdit, EM_CANUNDO, 0, 0));
  ::SendMessageA(hEdit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(::SendMessageA(hEdit, EM_CANUNDO, 0, 0));
  ::SendMessageA(hEdit, WM_UNDO, 0, 0);
  EXPECT_EQ(WindowText(hEdit), "$0.00") << "nothing to undo";
  // Alt+Backspace undoes the editing: the cell shows its stored amount again.
  ::SendMessageA(hEdit, WM_SYSKEYDOWN, VK_BACK, 0x20000001);
  Pump();
  CString s;
  grid->GetActiveCellControl()->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "$5.00");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 2), "5");
}

// A text set into the window that is no amount is refused and the amount stays; with the clipboard
// held open by another window, a cut can copy nothing and so deletes nothing.
TEST_F(CurrencyWndTest, ARefusedTextOrAClipboardHeldElsewhereLeavesTheAmount) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("12");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  const std::string sShown = WindowText(hEdit);
  for (const char* pszText : {"apples", "(12", "12)"}) {
    EXPECT_FALSE(::SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszText))) << pszText;
    EXPECT_EQ(WindowText(hEdit), sShown) << pszText;
  }
  EXPECT_TRUE(::SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("-7")));
  EXPECT_EQ(WindowText(hEdit), "($7.00)");

  HWND hHolder = ::CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hHolder, nullptr);
  ASSERT_TRUE(::OpenClipboard(hHolder));
  ::SendMessageA(hEdit, EM_SETSEL, 2, 3);
  ::SendMessageA(hEdit, WM_CUT, 0, 0);
  ::CloseClipboard();
  ::DestroyWindow(hHolder);
  EXPECT_EQ(WindowText(hEdit), "($7.00)");
  Key(VK_ESCAPE);
  EXPECT_EQ(Value(2, 2), "5");
}

// The colours of the drop-down button in the window's frame at its middle row: the two outermost
// and the two innermost columns from the left and from the right.
struct ButtonEdges {
  COLORREF crLeft0, crLeft1, crRight0, crRight1;
};
ButtonEdges EdgesOf(HWND hEdit) {
  RECT rw;
  ::GetWindowRect(hEdit, &rw);
  POINT client{0, 0};
  ::ClientToScreen(hEdit, &client);
  RECT rc;
  ::GetClientRect(hEdit, &rc);
  const int nBorder = client.x - rw.left;
  const int xLeft = nBorder + rc.right, xRight = (rw.right - rw.left) - nBorder - 1;
  const int y = (rw.bottom - rw.top) / 2;
  HDC hDC = ::GetWindowDC(hEdit);
  const ButtonEdges e{::GetPixel(hDC, xLeft, y), ::GetPixel(hDC, xLeft + 1, y), ::GetPixel(hDC, xRight, y),
                      ::GetPixel(hDC, xRight - 1, y)};
  ::ReleaseDC(hEdit, hDC);
  return e;
}

// The button stands raised in two frames while released, and in one shadow frame while pressed.
TEST_F(CurrencyWndTest, TheDropDownButtonIsDrawnRaisedAndPressed) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ::RedrawWindow(hEdit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  ButtonEdges e = EdgesOf(hEdit);
  EXPECT_EQ(e.crLeft0, ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(e.crLeft1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(e.crRight0, ::GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(e.crRight1, ::GetSysColor(COLOR_BTNSHADOW));
  // Pressed on the frame's button: a shadow frame round the face.
  RECT rw;
  ::GetWindowRect(hEdit, &rw);
  ::SendMessageA(hEdit, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(rw.right - 3, (rw.top + rw.bottom) / 2));
  e = EdgesOf(hEdit);
  EXPECT_EQ(e.crLeft0, ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(e.crLeft1, ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(e.crRight0, ::GetSysColor(COLOR_BTNSHADOW));
  ::SendMessageA(hEdit, WM_CANCELMODE, 0, 0);
  e = EdgesOf(hEdit);
  EXPECT_EQ(e.crLeft1, ::GetSysColor(COLOR_BTNHIGHLIGHT)) << "released again";
  auto* pCell = static_cast<CGXCurrencyEdit*>(grid->GetActiveCellControl());
  EXPECT_FALSE(pCell->IsCalculatorOpen());
  Key(VK_ESCAPE);
}

// A grid that records the drags of its cells and answers whether one ran.
class DragRecordingGridWnd : public CountingGridWnd {
 public:
  BOOL StartDragCells(ROWCOL nRow, ROWCOL nCol) override {
    ++nDrags;
    nDragRow = nRow, nDragCol = nCol;
    // What the cell's window shows as selected while the drag runs.
    HWND hEdit = static_cast<HWND>(GetActiveCellControl()->GetWnd());
    ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwSelStart), reinterpret_cast<LPARAM>(&dwSelEnd));
    return bDragRuns;
  }
  int nDrags = 0;
  ROWCOL nDragRow = 0, nDragCol = 0;
  DWORD dwSelStart = 0, dwSelEnd = 0;
  BOOL bDragRuns = TRUE;
};

class CurrencyDragTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    pDragGrid = new DragRecordingGridWnd;
    ASSERT_NO_FATAL_FAILURE(UseGrid(pDragGrid));
  }
  // Edits the amount of cell (2,2) in its window, all of it selected.
  HWND EditAllSelected() {
    SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "1234.5");
    EXPECT_TRUE(grid->ChangeCurrentCell(2, 2));
    Key(VK_END);
    HWND hEdit = CellWindow();
    ::SendMessageA(hEdit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    return hEdit;
  }
  static DWORD Selection(HWND hEdit) { return (DWORD)::SendMessageA(hEdit, EM_GETSEL, 0, 0); }

  DragRecordingGridWnd* pDragGrid = nullptr;  // owned by the fixture's grid
};

TEST_F(CurrencyDragTest, APressInsideTheSelectionDragsItAndThenPlacesTheCaret) {
  HWND hEdit = EditAllSelected();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_EQ(Selection(hEdit), (DWORD)MAKELONG(0, 9));
  const LPARAM at = MAKELPARAM(15, 3);
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ASSERT_EQ(pDragGrid->nDrags, 1);
  EXPECT_EQ(pDragGrid->nDragRow, 2u);
  EXPECT_EQ(pDragGrid->nDragCol, 2u);
  EXPECT_EQ(pDragGrid->dwSelStart, 0u) << "the selection is dragged as it was";
  EXPECT_EQ(pDragGrid->dwSelEnd, 9u);
  // After the drag the caret stands where the press was; the mouse is not held for selecting.
  EXPECT_EQ(Selection(hEdit), (DWORD)-1);
  const int nCaret = Caret(hEdit);
  EXPECT_GT(nCaret, 0);
  EXPECT_LT(nCaret, 9);
  EXPECT_NE(::GetCapture(), hEdit);
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Caret(hEdit), nCaret);
  EXPECT_EQ(Selection(hEdit), (DWORD)-1);

  // A press outside a selection starts no drag.
  ::SendMessageA(hEdit, EM_SETSEL, 7, 9);
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(pDragGrid->nDrags, 1);
  Key(VK_ESCAPE);
  EXPECT_EQ(Value(2, 2), "1234.5");
}

// Without a drag the press is an ordinary one: the caret goes under it and a drag of the mouse selects
// the digits, which typing replaces; Enter stores the amount.
TEST_F(CurrencyDragTest, WithoutADragThePressPlacesTheCaretAndTheMouseSelects) {
  pDragGrid->bDragRuns = FALSE;
  HWND hEdit = EditAllSelected();
  ASSERT_NE(hEdit, nullptr);
  RECT rc;
  ::GetClientRect(hEdit, &rc);
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 3));
  EXPECT_EQ(pDragGrid->nDrags, 1);
  EXPECT_EQ(Selection(hEdit), (DWORD)-1);
  EXPECT_EQ(::GetCapture(), hEdit);
  const int nFrom = Caret(hEdit);
  // Dragged to the window's right end: the selection reaches from the press to the text's end.
  ::SendMessageA(hEdit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right - 2, 3));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 2, 3));
  EXPECT_NE(::GetCapture(), hEdit);
  EXPECT_EQ(Selection(hEdit), (DWORD)MAKELONG(nFrom, 9));
  WinType(hEdit, "7");
  const std::string sShown = WindowText(hEdit);
  EXPECT_NE(sShown, "$1,234.50");
  WinKey(hEdit, VK_RETURN, '\r');
  double d = 0;
  BOOL bNegative = FALSE;
  CGXBCurrencyFormat f;
  ASSERT_TRUE(f.ParseValue(sShown.c_str(), d, bNegative));
  EXPECT_EQ(Value(2, 2), std::string(GXCurrencyValueText(d, bNegative, 2)));
  EXPECT_EQ(pDragGrid->nDrags, 1);
}

// A grid that records the notifications its cell windows send it and the changes the cells tell it of.
class NotifyRecordingGridWnd : public CountingGridWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam != 0)
      codes.push_back(HIWORD(wParam));
    return CountingGridWnd::OnCommand(wParam, lParam);
  }
  void OnModifyCell(ROWCOL nRow, ROWCOL nCol) override {
    ++nModified;
    CountingGridWnd::OnModifyCell(nRow, nCol);
  }
  std::vector<UINT> codes;
  int nModified = 0;
};

class CurrencyFocusTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    pGrid = new NotifyRecordingGridWnd;
    ASSERT_NO_FATAL_FAILURE(UseGrid(pGrid));
    SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  }
  static DWORD Selection(HWND hEdit) { return (DWORD)::SendMessageA(hEdit, EM_GETSEL, 0, 0); }
  NotifyRecordingGridWnd* pGrid = nullptr;
};

TEST_F(CurrencyFocusTest, TheWindowTellsItsFocusAndEachChangeOnceAndSelectsAllWhenTheFocusComesBack) {
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_HOME);  // editing starts with the caret where the key put it, nothing selected
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(Selection(hEdit), (DWORD)-1);
  EXPECT_NE(std::find(pGrid->codes.begin(), pGrid->codes.end(), (UINT)EN_SETFOCUS), pGrid->codes.end());
  pGrid->codes.clear();
  pGrid->nModified = 0;
  WinType(hEdit, "7");
  EXPECT_EQ(WindowText(hEdit), "$57.00");
  EXPECT_EQ(pGrid->codes, (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(pGrid->nModified, 1) << "the change is told to the grid once";
  // The calculator takes the focus and gives it back without a result: the whole amount is selected,
  // and typing replaces it.
  pGrid->codes.clear();
  WinKey(hEdit, VK_F4);
  HWND hCalc = ::FindWindowA(GXCalculatorClassName(), nullptr);
  ASSERT_NE(hCalc, nullptr);
  EXPECT_EQ(pGrid->codes, std::vector<UINT>{EN_KILLFOCUS});
  WinKey(hCalc, VK_ESCAPE);
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(Selection(hEdit), (DWORD)MAKELONG(0, 6));
  EXPECT_EQ(pGrid->codes, (std::vector<UINT>{EN_KILLFOCUS, EN_SETFOCUS}));
  EXPECT_EQ(pGrid->nModified, 1);
  WinType(hEdit, "9");
  EXPECT_EQ(WindowText(hEdit), "$9.00");
  // The calculator's result set into the window marks the cell changed once.
  pGrid->nModified = 0;
  EXPECT_EQ(::SendMessageA(hEdit, GXBM_CALCRESULT, 0, reinterpret_cast<LPARAM>("42.")), TRUE);
  EXPECT_EQ(WindowText(hEdit), "$42.00");
  EXPECT_EQ(pGrid->nModified, 1);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 2), "42.00");
}

// The editing ended while the calculator is open (here by the program moving the current cell): the
// calculator closes and the focus it held goes back to the grid, not to some other window.
TEST_F(CurrencyFocusTest, EndingTheEditingClosesTheCalculatorAndTheGridKeepsTheFocus) {
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  WinKey(hEdit, VK_F2);
  HWND hCalc = ::FindWindowA(GXCalculatorClassName(), nullptr);
  ASSERT_NE(hCalc, nullptr);
  ASSERT_EQ(::GetFocus(), hCalc);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Pump();
  EXPECT_FALSE(::IsWindow(hCalc));
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), grid->m_hWnd);
  EXPECT_EQ(Current(), "3,2");
}

TEST_F(CurrencyFocusTest, AltUpInACellNotYetEditedHandsTheWindowTheFocus) {
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  ASSERT_EQ(::GetFocus(), grid->m_hWnd);
  grid->SendMessage(WM_SYSKEYDOWN, VK_UP, 0x20000001);
  grid->SendMessage(WM_SYSKEYUP, VK_UP, 0xE0000001);
  Pump();
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(Current(), "2,2");
  EXPECT_EQ(WindowText(hEdit), "$5.00");
  Key(VK_ESCAPE);
}

}  // namespace
