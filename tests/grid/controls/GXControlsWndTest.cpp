// The cell controls in a real grid window under Wine, driven by messages as a user would: an edit cell
// takes typed text and stores it on Enter or when the grid loses the focus and cancels on Escape, and
// edits in its own window over the cell (keys, clicks, lines, a password), a click on its text puts the
// caret there, an "AutoSize" cell grows its column while typed into, and a switch of its window's
// alignment or reading order goes into the cell's style; a check
// box toggles by click and space; spin arrows step and repeat; a combo's list (a system list box in a
// pop-up) opens with Alt+Down or its button, is chosen from by keys and by a click in the list, and closes when the focus leaves,
// storing once; a value outside the cell's minimum and maximum is refused with the cell's warning text;
// a check-list combo ticks items by Space and clicks and stores their mask when its list closes; a
// masked edit takes typed text through its mask; a list box cell is chosen from by keys; a bitmap cell
// paints its field's picture; the currency cell edits in its own self-drawn window, whose frame
// button opens the calculator, and its context menu edits its amount; a date cell's spin
// arrow repeats by its timer while held and a click picks one of its fields; a list box cell edits
// in a system list window; a multi-column
// windowed combo completes typed text, shows its columns and stores the key; an OLE object's sites
// count their references; a rich edit cell shows the font and colour of its style.
#include "ControlWindowFixture.h"

#include <windows.h>
#include <richedit.h>

#include "GXDIBPool.h"
#include "GXOleSitesWin.h"
#include "GXTabbedLBoxHeaderWin.h"

#include <gtest/gtest.h>

namespace {

TEST_F(ControlWindowTest, EditCellTypesStoresAndCancels) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "old");
  const CRect r = CellRect(2, 1);
  Click(r.CenterPoint());
  Type("new");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 1), "new");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("thrown away");
  Key(VK_ESCAPE);
  EXPECT_EQ(Value(2, 1), "new");
  Type("by focus");
  const int nStores = grid->nStores;
  ::SetFocus(m_hOther);
  Pump();
  EXPECT_EQ(Value(2, 1), "by focus");
  EXPECT_EQ(grid->nStores - nStores, 1);
}

TEST_F(ControlWindowTest, EditCellEditsInItsOwnWindowOverTheCell) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "old");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("ab");  // typed at the grid: editing starts in the cell's window
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(ClassOf(hEdit), "GXEDIT");
  EXPECT_EQ(::GetParent(hEdit), grid->m_hWnd);
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "ab");
  RECT wr;
  ::GetWindowRect(hEdit, &wr);
  ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&wr), 2);
  const CRect cell = CellRect(2, 1);
  EXPECT_TRUE(wr.left >= cell.left && wr.top >= cell.top && wr.right <= cell.right && wr.bottom <= cell.bottom);
  // Keys pressed in the window: Left moves the caret inside the text, a character goes in there.
  WinKey(hEdit, VK_LEFT);
  WinType(hEdit, "X");
  EXPECT_EQ(WindowText(hEdit), "aXb");
  EXPECT_EQ(Caret(hEdit), 2);
  // A click in the window puts the caret under it, and typing goes in there.
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 4));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(0, 4));
  Pump();
  WinType(hEdit, "Y");
  EXPECT_EQ(WindowText(hEdit), "YaXb");
  // Right at the end of the text leaves the cell, storing it; the window goes with the editing.
  WinKey(hEdit, VK_END);
  EXPECT_EQ(Current(), "2,1");
  WinKey(hEdit, VK_RIGHT);
  EXPECT_EQ(Current(), "2,2");
  EXPECT_EQ(Value(2, 1), "YaXb");
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), grid->m_hWnd);
  // Escape in the window throws the edit away; its character does not reach the next editing.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("zz");
  hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  WinKey(hEdit, VK_ESCAPE, 27);
  EXPECT_EQ(Value(2, 1), "YaXb");
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  // Enter in the window stores and moves on.
  Type("new");
  WinKey(CellWindow(), VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), "new");
  EXPECT_NE(Current(), "2,1");
}

TEST_F(ControlWindowTest, EditWindowTakesLinesWhereTheCellAllowsEnter) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_EDIT).SetValue("").SetAllowEnter(TRUE);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), style));
  ASSERT_TRUE(grid->SetRowHeight(4, 4, 60));
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 2));
  Type("a");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  WinKey(hEdit, VK_RETURN, '\r');
  WinType(hEdit, "b");
  EXPECT_EQ(WindowText(hEdit), "a\r\nb");
  EXPECT_TRUE(::GetWindowLongA(hEdit, GWL_STYLE) & ES_MULTILINE);
  EXPECT_EQ(Current(), "4,2");
  // Up from the second line stays in the window; from the first it leaves the cell and stores.
  WinKey(hEdit, VK_UP);
  EXPECT_EQ(Current(), "4,2");
  EXPECT_EQ(::SendMessageA(hEdit, EM_LINEFROMCHAR, (WPARAM)Caret(hEdit), 0), 0);
  WinKey(hEdit, VK_UP);
  EXPECT_EQ(Current(), "3,2");
  EXPECT_EQ(Value(4, 2), "a\r\nb");
  // A password cell's window hides what it holds.
  SetCell(5, 2, GX_IDS_CTRL_PASSWORD, "");
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 2));
  static_cast<CGXPasswordControl*>(grid->GetActiveCellControl())->m_chPasswordChar = '#';
  Type("pw");
  EXPECT_TRUE(::GetWindowLongA(CellWindow(), GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(::SendMessageA(CellWindow(), EM_GETPASSWORDCHAR, 0, 0), '#');
  WinKey(CellWindow(), VK_RETURN, '\r');
  EXPECT_EQ(Value(5, 2), "pw");
}

TEST_F(ControlWindowTest, ComboListIsASystemListBoxInAPopup) {
  SetCell(2, 3, GX_IDS_CTRL_TEXTFIT, "apricot", "Apple\napricot\nBanana");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  HWND hPopup = OpenList();
  ASSERT_NE(hPopup, nullptr);
  HWND hBox = ListBoxOf(hPopup);
  ASSERT_NE(hBox, nullptr);
  EXPECT_EQ(_stricmp(ClassOf(hBox).c_str(), "ComboLBox"), 0);
  EXPECT_EQ(::SendMessageA(hBox, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(::SendMessageA(hBox, LB_GETCURSEL, 0, 0), 1);  // the cell's text
  // The pop-up lies under the cell.
  RECT pr;
  ::GetWindowRect(hPopup, &pr);
  POINT below = {CellRect(2, 3).left, CellRect(2, 3).bottom};
  ::ClientToScreen(grid->m_hWnd, &below);
  EXPECT_EQ(pr.top, below.y);
  // The list has the focus; a key in it moves its selection and copies it into the edit.
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hBox);
  WinKey(hBox, VK_DOWN);
  EXPECT_EQ(::SendMessageA(hBox, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(WindowText(hEdit), "Banana");
  // The pop-up cannot be closed by a system command (Alt+F4).
  ::SendMessageA(hPopup, WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_EQ(OpenList(), hPopup);
  // A click on a line picks it and closes the list; the cell's window has the focus back.
  ClickListLine(hPopup, 0);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(WindowText(hEdit), "Apple");
  EXPECT_EQ(::GetFocus(), hEdit);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 3), "Apple");
}

// The edit-based multi-column combo's list shows its lines' fields in columns, as wide as they need.
TEST_F(ControlWindowTest, MultiColumnComboListShowsColumnsAndStoresTheKeyOfThePickedLine) {
  SetCell(3, 3, GX_IDS_CTRL_TABBED_COMBO, "1", "1\tRed\tA warm colour of fire\n2\tBlue\tA cold colour of ice",
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}});
  grid->SetColWidth(3, 3, 60);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  AltDown();
  HWND hPopup = OpenList();
  ASSERT_NE(hPopup, nullptr);
  HWND hBox = ListBoxOf(hPopup);
  EXPECT_TRUE(::GetWindowLongA(hBox, GWL_STYLE) & LBS_OWNERDRAWFIXED);
  RECT pr;
  ::GetWindowRect(hPopup, &pr);
  EXPECT_GT(pr.right - pr.left, CellRect(3, 3).Width() * 2);  // three columns of text
  ClickListLine(hPopup, 1);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(WindowText(CellWindow()), "Blue");
  WinKey(CellWindow(), VK_RETURN, '\r');
  EXPECT_EQ(Value(3, 3), "2");
  // With titles, the first line titles the columns above the list instead of being a line to pick.
  SetCell(4, 3, GX_IDS_CTRL_TABBED_COMBO, "2", "Code\tName\tKind\n1\tRed\tWarm\n2\tBlue\tCold",
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 3));
  AltDown();
  hPopup = OpenList();
  ASSERT_NE(hPopup, nullptr);
  hBox = ListBoxOf(hPopup);
  EXPECT_EQ(::SendMessageA(hBox, LB_GETCOUNT, 0, 0), 2);
  RECT br, tr;
  ::GetWindowRect(hBox, &br);
  HWND hTitles = ::FindWindowA(GXTabbedHeaderClassName(), nullptr);
  ASSERT_NE(hTitles, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hTitles));
  ::GetWindowRect(hTitles, &tr);
  EXPECT_LE(tr.bottom, br.top);  // the titles above the lines
  ClickListLine(hPopup, 0);
  WinKey(CellWindow(), VK_RETURN, '\r');
  EXPECT_EQ(Value(4, 3), "1");
}

TEST_F(ControlWindowTest, ValidationRefusesAValueOutOfRangeWithTheCellsMessage) {
  SetCell(2, 1, GX_IDS_CTRL_SPINEDIT, "5", nullptr,
          {{51011, "1"}, {51012, "10"}, {51013, "Enter 1 to 10"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("42");
  Key(VK_RETURN);
  EXPECT_EQ(std::string(grid->m_sLastMessageBox), "Enter 1 to 10");
  EXPECT_EQ(Value(2, 1), "5");
  ROWCOL row = 0, col = 0;
  grid->GetActiveCell(row, col);
  EXPECT_EQ(row, 2u);
  EXPECT_EQ(col, 1u);
}

TEST_F(ControlWindowTest, CheckBoxTogglesByClickAndSpace) {
  SetCell(3, 2, GX_IDS_CTRL_CHECKBOX3D, "0");
  const CRect r = CellRect(3, 2);
  const CPoint box(r.left + 8, r.top + 8);
  Click(box);
  EXPECT_EQ(Value(3, 2), "1");
  grid->SendMessage(WM_CHAR, ' ', 1);
  EXPECT_EQ(Value(3, 2), "0");
  Click(CPoint(r.right - 5, r.top + 8));  // beside the box
  EXPECT_EQ(Value(3, 2), "0");
}

TEST_F(ControlWindowTest, SpinArrowsStepAndRepeat) {
  GXSetTickCountProc(&FakeTicks);
  g_nTicks = 10000;
  SetCell(4, 1, GX_IDS_CTRL_SPINEDIT, "7");
  const CRect r = CellRect(4, 1);
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 1));
  const CPoint up(r.right - 8, r.top + 4);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(up.x, up.y));
  g_nTicks += 500;
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
  g_nTicks += 150;
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
  grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
  Key(VK_RETURN);
  EXPECT_EQ(Value(4, 1), "10");
}

TEST_F(ControlWindowTest, ComboListOpensAndIsChosenByKeys) {
  SetCell(2, 3, GX_IDS_CTRL_TEXTFIT, "Apple", "Apple\napricot\nBanana");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  HWND hList = OpenList();
  ASSERT_NE(hList, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hList));
  // The list takes the focus without the cell being stored or given up.
  HWND hBox = ListBoxOf(hList);
  EXPECT_EQ(::GetFocus(), hBox);
  EXPECT_EQ(grid->nStores, 0);
  EXPECT_TRUE(grid->GetActiveCellControl()->IsActive());
  WinKey(hBox, VK_DOWN);
  WinKey(hBox, VK_DOWN);
  EXPECT_EQ(OpenList(), hList);
  WinKey(hBox, VK_RETURN, '\r');  // takes the choice and closes
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(::GetFocus(), CellWindow());
  EXPECT_EQ(grid->nStores, 0);
  WinKey(CellWindow(), VK_RETURN, '\r');  // stores
  EXPECT_EQ(Value(2, 3), "Banana");
  EXPECT_EQ(grid->nStores, 1);
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  ASSERT_NE(OpenList(), nullptr);
  AltDown();  // Alt+Down again closes
  EXPECT_EQ(OpenList(), nullptr);
  // Alt+Down in the list itself closes it too, the cell's window taking the focus back.
  AltDown();
  hList = OpenList();
  ASSERT_NE(hList, nullptr);
  ::SendMessageA(ListBoxOf(hList), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
  Pump();
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(::GetFocus(), CellWindow());
}

// Keys typed into the open list: Escape closes it keeping the text its arrows chose, Tab takes the
// choice and moves on to the next cell, storing once; a letter selects by the list's own search.
TEST_F(ControlWindowTest, ComboListKeysEscapeTabAndSearch) {
  SetCell(2, 3, GX_IDS_CTRL_TEXTFIT, "Apple", "Apple\napricot\nBanana");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  HWND hList = OpenList();
  ASSERT_NE(hList, nullptr);
  WinKey(ListBoxOf(hList), VK_DOWN);
  WinKey(ListBoxOf(hList), VK_ESCAPE, 27);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(::GetFocus(), CellWindow());
  EXPECT_EQ(WindowText(CellWindow()), "apricot");
  EXPECT_EQ(Current(), "2,3");
  AltDown();
  hList = OpenList();
  ASSERT_NE(hList, nullptr);
  HWND hBox = ListBoxOf(hList);
  ASSERT_EQ(::GetFocus(), hBox);
  // Alt+F4 in the list does not close its pop-up.
  ::SendMessageA(hBox, WM_SYSKEYDOWN, VK_F4, 0x20000001);
  ::SendMessageA(hBox, WM_SYSKEYUP, VK_F4, 0xE0000001);
  Pump();
  EXPECT_EQ(OpenList(), hList);
  ::SendMessageA(hBox, WM_CHAR, 'b', 1);
  Pump();
  EXPECT_EQ(::SendMessageA(hBox, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(WindowText(CellWindow()), "Banana");
  WinKey(hBox, VK_TAB);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(Value(2, 3), "Banana");
  EXPECT_EQ(grid->nStores, 1);
  EXPECT_EQ(Current(), "2,4");
}

// The messages that reach a combo cell's window from its open list.
std::vector<UINT> g_listReports;
WNDPROC g_pfnCellWindowProc = nullptr;

LRESULT CALLBACK RecordListReports(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == GXM_LISTSELECT || message == GXM_LISTCLOSE || message == GXM_LISTSELCHANGE ||
      message == GXM_LISTKILLFOCUS)
    g_listReports.push_back(message);
  return ::CallWindowProcA(g_pfnCellWindowProc, hWnd, message, wParam, lParam);
}

// The open list tells the cell's window what happened in it by the list's messages: a key that moved
// the selection, Return, Escape, Alt+Down, a click on a line, and the focus leaving it.
TEST_F(ControlWindowTest, TheOpenListReportsToTheCellsWindowByItsMessages) {
  SetCell(2, 3, GX_IDS_CTRL_TEXTFIT, "Apple", "Apple\napricot\nBanana");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  ASSERT_NE(OpenList(), nullptr);
  HWND hCell = CellWindow();
  ASSERT_NE(hCell, nullptr);
  g_pfnCellWindowProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hCell, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordListReports)));
  struct Case {
    const char* pszName;
    std::function<void(HWND hPopup)> act;
    std::vector<UINT> reports;
    BOOL bOpen;
    const char* pszText;
  } cases[] = {
      {"a key moves the selection", [&](HWND h) { WinKey(ListBoxOf(h), VK_DOWN); }, {GXM_LISTSELCHANGE}, TRUE,
       "apricot"},
      {"Return takes it", [&](HWND h) { WinKey(ListBoxOf(h), VK_RETURN, '\r'); }, {GXM_LISTSELECT}, FALSE, "apricot"},
      {"Escape closes", [&](HWND h) { WinKey(ListBoxOf(h), VK_ESCAPE, 27); }, {GXM_LISTCLOSE}, FALSE, "apricot"},
      {"Alt+Down closes",
       [&](HWND h) {
         ::SendMessageA(ListBoxOf(h), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
         Pump();
       },
       {GXM_LISTCLOSE}, FALSE, "apricot"},
      {"a click takes the line", [&](HWND h) { ClickListLine(h, 2); }, {GXM_LISTSELECT}, FALSE, "Banana"},
      {"the focus leaves",
       [&](HWND) {
         ::SetFocus(m_hOther);
         Pump();
       },
       {GXM_LISTKILLFOCUS}, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    if (OpenList() == nullptr)
      AltDown();
    HWND hPopup = OpenList();
    ASSERT_NE(hPopup, nullptr);
    g_listReports.clear();
    c.act(hPopup);
    // The list closing may lose the focus after its report: that report comes late and changes nothing.
    std::vector<UINT> reports = g_listReports;
    if (reports.size() > c.reports.size() && reports.back() == GXM_LISTKILLFOCUS)
      reports.pop_back();
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(OpenList() != nullptr, c.bOpen != FALSE);
    if (c.pszText != nullptr) {
      EXPECT_EQ(WindowText(hCell), c.pszText);
    }
  }
  ::SetWindowLongPtrA(hCell, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pfnCellWindowProc));
}

// The list opened while the grid window itself has the focus (the cell not yet edited): neither the
// grid nor the cell's window gives up the cell when the list takes the focus; the focus going to
// another window afterwards closes the list and stores once.
TEST_F(ControlWindowTest, ComboListTakesTheFocusFromTheGridKeepingTheCell) {
  SetCell(3, 2, GX_IDS_CTRL_ONEBASED_EX, "1", "Apple\napricot\nBanana");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  ::SetFocus(grid->m_hWnd);
  Pump();
  ASSERT_EQ(::GetFocus(), grid->m_hWnd);
  AltDown();
  HWND hList = OpenList();
  ASSERT_NE(hList, nullptr);
  EXPECT_EQ(::GetFocus(), ListBoxOf(hList));
  CGXControl* pCell = grid->GetActiveCellControl();
  EXPECT_TRUE(pCell->IsActive());
  EXPECT_EQ(grid->nStores, 0);
  WinKey(ListBoxOf(hList), VK_DOWN);
  EXPECT_EQ(OpenList(), hList);  // a key in the list keeps it open
  ::SetFocus(m_hOther);
  Pump();
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(grid->nStores, 1);
  EXPECT_EQ(Value(3, 2), "2");
  EXPECT_FALSE(pCell->IsActive());
  // Coming back and going again stores nothing more.
  ::SetFocus(grid->m_hWnd);
  Pump();
  ::SetFocus(m_hOther);
  Pump();
  EXPECT_EQ(grid->nStores, 1);
}

// The multi-column list's title bar: one raised cell per column title, the cells' right edges at the
// list's columns, above the lines and gone with the list.
TEST_F(ControlWindowTest, MultiColumnComboTitleBarShowsTheColumns) {
  struct Case {
    const char* pszShowAll;
    int nCells;
  } cases[] = {{"1", 3}, {"0", 1}};  // with only the shown column, one title across the bar
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszShowAll);
    SetCell(4, 3, GX_IDS_CTRL_TABBED_COMBO, "2", "Code\tName\tKind\n1\tRed\tWarm\n2\tBlue\tCold",
            {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"},
             {GX_IDS_UA_TABLIST_SHOWALLCOLS, c.pszShowAll}});
    ASSERT_TRUE(grid->ChangeCurrentCell(4, 3));
    AltDown();
    HWND hPopup = OpenList();
    ASSERT_NE(hPopup, nullptr);
    HWND hTitles = ::FindWindowA(GXTabbedHeaderClassName(), nullptr);
    ASSERT_NE(hTitles, nullptr);
    ASSERT_TRUE(::IsWindowVisible(hTitles));
    RECT tr{}, pr{};
    ::GetWindowRect(hTitles, &tr);
    ::GetWindowRect(hPopup, &pr);
    EXPECT_EQ(tr.left, pr.left);
    EXPECT_EQ(tr.right, pr.right);
    EXPECT_EQ(tr.bottom, pr.top);
    ::UpdateWindow(hTitles);
    // Each title cell's right side is a shadow line; the row just below the cells' top line holds no
    // text.
    HDC hDC = ::GetDC(hTitles);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    int nShadows = 0;
    for (int x = 0; x < tr.right - tr.left; ++x)
      nShadows += ::GetPixel(hDC, x, 1) == shadow;
    ::ReleaseDC(hTitles, hDC);
    EXPECT_EQ(nShadows, c.nCells);
    WinKey(ListBoxOf(hPopup), VK_ESCAPE, 27);
    EXPECT_FALSE(::IsWindowVisible(hTitles));
    WinKey(CellWindow(), VK_ESCAPE, 27);
  }
}

// Pictures made in memory in place of resources: id 7 is a red packed DIB of 8 by 6 pixels.
class RedPictures : public CGXDIBPlatform {
 public:
  void* LoadDIBResource(LPCTSTR pszName, UINT nId, int& nKind) override {
    if (pszName != nullptr || nId != 7)
      return nullptr;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = 8;
    bih.biHeight = 6;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    const DWORD nRow = 8 * 3;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof bih + nRow * 6);
    auto* p = static_cast<BYTE*>(::GlobalLock(h));
    std::memcpy(p, &bih, sizeof bih);
    for (DWORD i = 0; i < 8 * 6; ++i)
      p[sizeof bih + i * 3 + 2] = 0xFF;  // blue, green, red
    ::GlobalUnlock(h);
    nKind = gxDibGlobal;
    return h;
  }
  void FreeDIB(void* h, int) override { ::GlobalFree(static_cast<HGLOBAL>(h)); }
  BOOL ReadHeader(void* h, int, LONG& w, LONG& hgt, int& c) override {
    const auto* p = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(static_cast<HGLOBAL>(h)));
    w = p->biWidth, hgt = p->biHeight, c = 0;
    ::GlobalUnlock(static_cast<HGLOBAL>(h));
    return TRUE;
  }
};

// A title that names a bitmap of the library's pool shows the picture centred in its cell; a title
// naming none is drawn as text.
TEST(TabbedListTitles, ATitleNamingAPictureShowsThePicture) {
  RedPictures pictures;
  struct Restore {
    CGXDIBPlatform* pOld = GXGetDIBPlatform();
    ~Restore() {
      GXGetLibraryDIBPool()->RemoveAll();
      GXSetDIBPlatform(pOld);
    }
  } restore;
  GXGetLibraryDIBPool()->RemoveAll();
  GXSetDIBPlatform(&pictures);
  CGXTabbedLBoxHeader header;
  ASSERT_TRUE(header.Create());
  ::SetWindowPos(header.m_hWnd, nullptr, 0, 0, 120, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  const int edges[] = {40, 80};
  header.m_pEdges = edges;
  header.m_nEdges = 2;
  HDC hScreen = ::GetDC(nullptr);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBits = ::CreateCompatibleBitmap(hScreen, 120, 20);
  ::ReleaseDC(nullptr, hScreen);
  HGDIOBJ hOld = ::SelectObject(hDC, hBits);
  auto redIn = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 20; ++y)
        n += ::GetPixel(hDC, x, y) == RGB(255, 0, 0);
    return n;
  };
  struct Case {
    const char* pszTitles;
    int nRedFirst, nRedSecond;
  } cases[] = {
      {"#BMP(7)\tName\tKind", 8 * 6, 0},  // the first cell (0..38) holds the whole picture
      {"Code\t#BMP(7)\tKind", 0, 8 * 6},
      {"#BMP(8)\tName\tKind", 0, 0},  // no such picture: the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTitles);
    header.m_sTitles = c.pszTitles;
    header.OnPaint(hDC);
    EXPECT_EQ(redIn(0, 40), c.nRedFirst);
    EXPECT_EQ(redIn(40, 80), c.nRedSecond);
  }
  // Centred in the first cell, inside its raised edge.
  header.m_sTitles = "#BMP(7)";
  header.m_bMultiColumn = FALSE;
  header.OnPaint(hDC);
  EXPECT_EQ(::GetPixel(hDC, 60, 10), RGB(255, 0, 0));
  EXPECT_NE(::GetPixel(hDC, 55, 10), RGB(255, 0, 0));
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBits);
  ::DeleteDC(hDC);
}

TEST_F(ControlWindowTest, ComboListIsChosenByMouseAndClosesOnFocusLossStoringOnce) {
  SetCell(3, 3, GX_IDS_CTRL_ONEBASED_EX, "1", "Apple\napricot\nBanana");
  const CRect r = CellRect(3, 3);
  Click(r.CenterPoint());
  Click(CPoint(r.right - 8, r.top + r.Height() / 2));  // the arrow button
  HWND hList = OpenList();
  ASSERT_NE(hList, nullptr);
  auto* pCombo = static_cast<CGXComboBox*>(grid->GetActiveCellControl());
  ClickListLine(hList, 2);
  EXPECT_EQ(OpenList(), nullptr);
  CString s;
  pCombo->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "Banana");
  Click(CPoint(r.right - 8, r.top + r.Height() / 2));
  ASSERT_NE(OpenList(), nullptr);
  Key(VK_UP);
  const int nStores = grid->nStores;
  ::SetFocus(m_hOther);
  Pump();
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(grid->nStores - nStores, 1);
  EXPECT_EQ(Value(3, 3), "2");
}

TEST_F(ControlWindowTest, CheckListTicksByKeyAndClickAndStoresTheMaskOnClose) {
  SetCell(5, 2, GX_IDS_CTRL_CHECKLIST_COMBOBOX, "", "No Edit\nFixed Year\nFixed Month\nFixed Day");
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 2));
  AltDown();
  HWND hList = OpenList();
  ASSERT_NE(hList, nullptr);
  Key(VK_SPACE);  // Fixed Year
  ClickListLine(hList, 2);  // Fixed Day
  EXPECT_EQ(OpenList(), hList);  // a click does not close the list
  const int nStores = grid->nStores;
  Key(VK_RETURN);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(Value(5, 2), "5");
  EXPECT_EQ(grid->nStores - nStores, 1);
  // Escape keeps the ticks as well.
  AltDown();
  ASSERT_NE(OpenList(), nullptr);
  Key(VK_SPACE);
  Key(VK_ESCAPE);
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(Value(5, 2), "4");
}

}  // namespace

namespace {

TEST_F(ControlWindowTest, MaskedEditTypesThroughTheMaskAndStores) {
  SetCell(2, 1, GX_IDS_CTRL_MASKEDIT, "9998887777", nullptr, {{GX_IDS_UA_INPUTMASK, "(###) ###-####"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("55x5123\b");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 1), "55512");
}

TEST_F(ControlWindowTest, ListBoxIsChosenByKeysAndStores) {
  grid->SetRowHeight(2, 2, 100);
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Green", "Red\nGreen\nBlue\nYellow");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Key(VK_DOWN);
  Key(VK_TAB);
  EXPECT_EQ(Value(2, 1), "Blue");
}

// The edited list box cell is a system list window over the cell: it has the focus, its own keys and
// clicks choose, and the keys that leave the cell go to the grid, which stores the chosen line.
TEST_F(ControlWindowTest, ListBoxCellIsEditedInASystemListWindow) {
  grid->SetRowHeight(2, 2, 100);
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Green", "Red\nGreen\nBlue\nYellow");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Key(VK_DOWN);
  HWND hList = ::FindWindowExA(grid->m_hWnd, nullptr, "GXLISTBOX", nullptr);
  ASSERT_NE(hList, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hList));
  EXPECT_EQ(::GetFocus(), hList);
  EXPECT_EQ(::SendMessageA(hList, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(::SendMessageA(hList, LB_GETCURSEL, 0, 0), 2);
  ::SendMessageA(hList, WM_KEYDOWN, VK_DOWN, 1);
  Pump();
  CString s;
  grid->GetActiveCellControl()->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "Yellow");
  const int h = (int)::SendMessageA(hList, LB_GETITEMHEIGHT, 0, 0);
  const LPARAM first = MAKELPARAM(5, h / 2);
  ::SendMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, first);
  ::SendMessageA(hList, WM_LBUTTONUP, 0, first);
  Pump();
  grid->GetActiveCellControl()->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "Red");
  const int nStores = grid->nStores;
  ::SendMessageA(hList, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(grid->nStores - nStores, 1);
  EXPECT_EQ(Value(2, 1), "Red");
  EXPECT_FALSE(::IsWindowVisible(hList));
}

}  // namespace

namespace {

HWND OpenCalculator() { return ::FindWindowA(GXCalculatorClassName(), nullptr); }

TEST_F(ControlWindowTest, CurrencyCellTypesAnAmountAndTheCalculatorBringsItsResult) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("1234.5");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 2), "1234.50");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  AltDown();
  HWND hCalc = OpenCalculator();
  ASSERT_NE(hCalc, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hCalc));
  EXPECT_EQ(::GetFocus(), hCalc);  // the calculator takes the focus; the cell stays edited meanwhile
  EXPECT_EQ(::GetWindow(hCalc, GW_OWNER), m_hParent) << "owned by the cell window's top-level window";
  WinType(hCalc, "*2");
  // The Enter key spans the calculator's bottom row.
  RECT rc;
  ::GetClientRect(hCalc, &rc);
  const LPARAM enter = MAKELPARAM(rc.right / 2, rc.bottom - 4);
  ::SendMessageA(hCalc, WM_LBUTTONDOWN, MK_LBUTTON, enter);
  ::SendMessageA(hCalc, WM_LBUTTONUP, 0, enter);
  Pump();
  EXPECT_EQ(OpenCalculator(), nullptr);
  EXPECT_EQ(::GetFocus(), CellWindow()) << "the focus comes back to the cell's window";
  auto* pCell = static_cast<CGXCurrencyEdit*>(grid->GetActiveCellControl());
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "$2,469.00");
  const int nStores = grid->nStores;
  AltDown();
  ASSERT_NE(OpenCalculator(), nullptr);
  ::SetFocus(m_hOther);  // focus loss closes the calculator and stores the cell once
  Pump();
  EXPECT_EQ(OpenCalculator(), nullptr);
  EXPECT_EQ(grid->nStores - nStores, 1);
  EXPECT_EQ(Value(2, 2), "2469.00");
}

}  // namespace

namespace {

HWND OpenCalendar() { return ::FindWindowA(GXCalendarClassName(), nullptr); }

TEST_F(ControlWindowTest, DateCellStepsByKeysAndTheCalendarIsChosenFromByMouse) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Type("3");
  Key(VK_RIGHT);
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 2), "36559.5");  // 3 February 2000, 12:00
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  AltDown();
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hCal));
  EXPECT_EQ(::GetFocus(), hCal);  // the calendar takes the focus
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  // The boxes stand where the calendar laid them out in the window's client area.
  const int i = pCell->GetCalendar()->FindBox(36580);  // 24 February 2000
  ASSERT_GE(i, 0);
  const CPoint center = CRect(pCell->GetCalendar()->GetBox(i).rect).CenterPoint();
  const LPARAM at = MAKELPARAM(center.x, center.y);
  ::SendMessageA(hCal, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(hCal, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(OpenCalendar(), nullptr);
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "24/02/2000");
  const int nStores = grid->nStores;
  AltDown();
  ASSERT_NE(OpenCalendar(), nullptr);
  ::SetFocus(m_hOther);  // focus loss closes the calendar and stores the cell once
  Pump();
  EXPECT_EQ(OpenCalendar(), nullptr);
  EXPECT_EQ(grid->nStores - nStores, 1);
  EXPECT_EQ(Value(3, 2), "36580.5");
}

// The calendar's title: the month and year between "<<" "<" and ">" ">>", buttons that step the month
// and the year without taking the focus from the grid; the panels fill the client area.
TEST_F(ControlWindowTest, CalendarTitleButtonsStepTheMonthAndYear) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36580.25", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  AltDown();
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  const CGXBCalendar* pCal = pCell->GetCalendar();
  RECT rc;
  ::GetClientRect(hCal, &rc);
  EXPECT_EQ(pCal->GetBox(41).rect.right, rc.right - 1);
  EXPECT_EQ(pCal->GetBox(41).rect.bottom, rc.bottom - 1);
  EXPECT_EQ(std::string(pCal->GetTitle().sText), "Feb 2000");
  struct Step {
    UINT nId;
    const char* pszCaption;
    int nYear, nMonth;
  } steps[] = {{20029, ">", 2000, 3}, {20030, "<<", 1999, 3}, {20031, ">>", 2000, 3}, {20032, "<", 2000, 2},
               {20032, "<", 2000, 1}, {20032, "<", 1999, 12}};
  for (const Step& st : steps) {
    HWND hButton = ::GetDlgItem(hCal, (int)st.nId);
    ASSERT_NE(hButton, nullptr) << st.pszCaption;
    EXPECT_EQ(WindowText(hButton), st.pszCaption);
    EXPECT_TRUE(::IsWindowVisible(hButton)) << st.pszCaption;
    RECT rb;
    ::GetWindowRect(hButton, &rb);
    ::MapWindowPoints(nullptr, hCal, reinterpret_cast<POINT*>(&rb), 2);
    EXPECT_LE(rb.bottom, pCal->GetTitle().rect.bottom) << st.pszCaption;
    const LPARAM at = MAKELPARAM((rb.right - rb.left) / 2, (rb.bottom - rb.top) / 2);
    ::SendMessageA(hButton, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(hButton, WM_LBUTTONUP, 0, at);
    Pump();
    ASSERT_EQ(OpenCalendar(), hCal) << st.pszCaption;
    EXPECT_EQ(::GetFocus(), hCal) << st.pszCaption;
    GX_DATETIME_FIELDS f;
    ASSERT_TRUE(GXSplitDateTime((double)pCal->GetDisplayedDate(), f));
    EXPECT_EQ(f.nYear * 100 + f.nMonth, st.nYear * 100 + st.nMonth) << st.pszCaption;
  }
  EXPECT_EQ(std::string(pCal->GetTitle().sText), "Dec 1999");
  // The highlight stayed on its box; Escape closes without storing.
  const int nStores = grid->nStores;
  Key(VK_ESCAPE);
  EXPECT_EQ(OpenCalendar(), nullptr);
  EXPECT_EQ(grid->nStores, nStores);
  EXPECT_EQ(Value(3, 2), "36580.25");
}

// A press on a day takes the mouse and highlights the day, the highlight follows a drag, and a
// release outside the calendar gives the mouse back and brings back the day of before, storing nothing;
// a release over a day chooses it.
TEST_F(ControlWindowTest, CalendarDragAndReleaseOutside) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36580.25", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  AltDown();
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  const CGXBCalendar* pCal = pCell->GetCalendar();
  auto at = [&](long nDate) {
    const CPoint pt = CRect(pCal->GetBox(pCal->FindBox(nDate)).rect).CenterPoint();
    return MAKELPARAM(pt.x, pt.y);
  };
  const LPARAM outside = MAKELPARAM(-20, -20);
  ::SendMessageA(hCal, WM_LBUTTONDOWN, MK_LBUTTON, at(36570));  // 14 February 2000
  EXPECT_EQ(::GetCapture(), hCal);
  EXPECT_EQ(pCal->GetHighlightedDate(), 36570);
  ::SendMessageA(hCal, WM_MOUSEMOVE, MK_LBUTTON, at(36571));
  EXPECT_EQ(pCal->GetHighlightedDate(), 36571);
  ::SendMessageA(hCal, WM_MOUSEMOVE, MK_LBUTTON, outside);
  EXPECT_FALSE(pCal->GetBox(pCal->GetHighlightBox()).bHighlighted);
  ::SendMessageA(hCal, WM_LBUTTONUP, 0, outside);
  Pump();
  ASSERT_EQ(OpenCalendar(), hCal);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(pCal->GetHighlightedDate(), 36580);
  EXPECT_TRUE(pCal->GetBox(pCal->GetHighlightBox()).bHighlighted);
  ::SendMessageA(hCal, WM_LBUTTONDOWN, MK_LBUTTON, at(36570));
  ::SendMessageA(hCal, WM_MOUSEMOVE, MK_LBUTTON, at(36577));
  ::SendMessageA(hCal, WM_LBUTTONUP, 0, at(36577));
  Pump();
  EXPECT_EQ(OpenCalendar(), nullptr);
  EXPECT_EQ(::GetCapture(), nullptr);
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 2), "36577.25");  // 21 February 2000, the time of day kept
}

// The keys move the highlighted day across month and year ends, the month shown following it; Enter
// stores the day with the time of day, Escape leaves the value as it was.
TEST_F(ControlWindowTest, CalendarKeysMoveTheDayAcrossMonthsAndYears) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36525.5", nullptr,  // 31 December 1999, 12:00
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  struct Case {
    std::vector<std::pair<UINT, BOOL>> keys;  // key, with Ctrl
    UINT nEnd;                                // VK_RETURN or VK_ESCAPE
    const char* pszValue;
  } cases[] = {
      {{{VK_RIGHT, FALSE}}, VK_RETURN, "36526.5"},                       // 1 January 2000
      {{{VK_LEFT, FALSE}, {VK_LEFT, FALSE}}, VK_RETURN, "36524.5"},      // back to 30 December 1999
      {{{VK_DOWN, TRUE}}, VK_RETURN, "36890.5"},                         // Ctrl+Down: a year on
      {{{VK_NEXT, FALSE}, {VK_END, FALSE}}, VK_RETURN, "36922.5"},       // 1 January 2001, then its month's end
      {{{VK_UP, TRUE}, {VK_RIGHT, FALSE}}, VK_ESCAPE, "36922.5"},        // nothing stored
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
    AltDown();
    ASSERT_NE(OpenCalendar(), nullptr) << c.pszValue;
    for (const auto& k : c.keys) {
      BYTE state[256] = {}, saved[256] = {};
      ::GetKeyboardState(saved);
      std::memcpy(state, saved, sizeof(state));
      state[VK_CONTROL] = k.second ? 0x80 : 0;
      ::SetKeyboardState(state);
      grid->SendMessage(WM_KEYDOWN, k.first, 1);
      ::SetKeyboardState(saved);
      Pump();
      ASSERT_NE(OpenCalendar(), nullptr) << c.pszValue;
    }
    Key(c.nEnd);
    EXPECT_EQ(OpenCalendar(), nullptr) << c.pszValue;
    if (grid->GetActiveCellControl() != nullptr && grid->GetActiveCellControl()->IsActive())
      Key(c.nEnd);  // Enter stores the cell; Escape leaves it
    EXPECT_EQ(Value(3, 2), c.pszValue);
  }
}

// The calendar takes the focus while the grid keeps its cell unstored, and answers keys of its own;
// ending it with a key gives the focus back to the grid, still unstored; another window taking the
// activation closes it without taking its day and stores the cell once.
TEST_F(ControlWindowTest, CalendarTakesTheFocusAndClosesOnDeactivationStoringOnce) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", nullptr,  // 1 January 2000, 12:00
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  struct Case {
    const char* pszWhat;
    UINT nEnd;  // a key to the calendar, or 0 for another window taking the focus
    BOOL bFocusToOther;  // the focus ends on the other window, else on the grid
    int nStores;
    const char* pszText;  // the cell's text after
  } cases[] = {
      {"Enter takes the day", VK_RETURN, FALSE, 0, "03/01/2000"},
      {"Escape leaves the day typed", VK_ESCAPE, FALSE, 0, "02/01/2000"},
      {"losing the activation cancels and stores", 0, TRUE, 1, "02/01/2000"},
  };
  for (const Case& c : cases) {
    SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36526.5");
    ::SetFocus(grid->m_hWnd);
    ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
    Type("2");  // the day typed: 2 January, not stored yet
    const int nStores = grid->nStores;
    AltDown();
    HWND hCal = OpenCalendar();
    ASSERT_NE(hCal, nullptr) << c.pszWhat;
    EXPECT_EQ(::GetFocus(), hCal) << c.pszWhat;
    EXPECT_EQ(grid->nStores, nStores) << c.pszWhat;
    // Below the cell from its left edge: the screen has room there.
    POINT corner = {CellRect(3, 2).left, CellRect(3, 2).bottom};
    ::ClientToScreen(grid->m_hWnd, &corner);
    RECT rw;
    ::GetWindowRect(hCal, &rw);
    EXPECT_EQ(rw.left, corner.x) << c.pszWhat;
    EXPECT_EQ(rw.top, corner.y) << c.pszWhat;
    CGXControl* pCell = grid->GetActiveCellControl();
    ASSERT_NE(pCell, nullptr) << c.pszWhat;
    EXPECT_TRUE(pCell->IsActive()) << c.pszWhat;
    WinKey(hCal, VK_RIGHT);  // the calendar's own key: the 3rd
    ASSERT_EQ(OpenCalendar(), hCal) << c.pszWhat;
    if (c.nEnd != 0)
      WinKey(hCal, c.nEnd);
    else
      ::SetFocus(m_hOther);
    Pump();
    EXPECT_EQ(OpenCalendar(), nullptr) << c.pszWhat;
    EXPECT_EQ(::GetFocus(), c.bFocusToOther ? m_hOther : grid->m_hWnd) << c.pszWhat;
    EXPECT_EQ(grid->nStores - nStores, c.nStores) << c.pszWhat;
    CString s;
    pCell->GetCurrentText(s);
    EXPECT_EQ(std::string(s), c.pszText) << c.pszWhat;
    if (c.nStores > 0) {
      EXPECT_EQ(Value(3, 2), "36527.5") << c.pszWhat;
    }
  }
}

// A date cell whose calendar has options of its own added.
class OptionDateCtrl : public CGXDateTimeCtrl {
 public:
  OptionDateCtrl(CGXGridCore* pGrid, UINT nID, uint32_t nOptions)
      : CGXDateTimeCtrl(pGrid, nID, TRUE), m_nOptions(nOptions) {}
  std::unique_ptr<CGXBPopupCalendar> CreatePopupCalendar() override {
    auto p = std::make_unique<CGXBPopupCalendar>();
    p->SetOptions(p->GetOptions() | m_nOptions);
    return p;
  }

 private:
  uint32_t m_nOptions;
};

// With the month locked neither the title's buttons nor the keys change the month shown; a day of the
// next month shown beside it is still chosen.
TEST_F(ControlWindowTest, CalendarMonthLockKeepsTheMonth) {
  grid->RegisterControl(GX_IDS_CTRL_DATETIME,
                        new OptionDateCtrl(grid.get(), GX_IDS_CTRL_DATETIME, GXB_CAL_LOCKMONTH));
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36580.25", nullptr,  // 24 February 2000
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  AltDown();
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  const CGXBCalendar* pCal = pCell->GetCalendar();
  ASSERT_NE(pCal, nullptr);
  auto month = [&] {
    GX_DATETIME_FIELDS f;
    EXPECT_TRUE(GXSplitDateTime((double)pCal->GetDisplayedDate(), f));
    return f.nYear * 100 + f.nMonth;
  };
  for (UINT nId : {20029u, 20031u, 20032u}) {
    HWND hButton = ::GetDlgItem(hCal, (int)nId);
    ASSERT_NE(hButton, nullptr) << nId;
    ::SendMessageA(hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageA(hButton, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    Pump();
    EXPECT_EQ(month(), 200002) << nId;
  }
  WinKey(hCal, VK_NEXT);
  WinKey(hCal, VK_END);
  EXPECT_EQ(month(), 200002);
  EXPECT_EQ(pCal->GetHighlightedDate(), 36585);  // 29 February 2000
  const int i = pCal->FindBox(36586);             // 1 March, beside February
  ASSERT_GE(i, 0);
  const CPoint center = CRect(pCal->GetBox(i).rect).CenterPoint();
  ::SendMessageA(hCal, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(center.x, center.y));
  ::SendMessageA(hCal, WM_LBUTTONUP, 0, MAKELPARAM(center.x, center.y));
  Pump();
  EXPECT_EQ(OpenCalendar(), nullptr);
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "01/03/2000");
}

// With the calendar ending on every highlight, the press that highlights a day ends it once the press
// has been handled (the calendar is still there while it is), with the day taken, the focus back on
// the grid and nothing stored.
TEST_F(ControlWindowTest, CalendarEndingOnAHighlightEndsAfterThePress) {
  grid->RegisterControl(GX_IDS_CTRL_DATETIME,
                        new OptionDateCtrl(grid.get(), GX_IDS_CTRL_DATETIME, GXB_CAL_OKONHIGHLIGHT));
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36580.25", nullptr,  // 24 February 2000
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const int nStores = grid->nStores;
  AltDown();
  HWND hCal = OpenCalendar();
  ASSERT_NE(hCal, nullptr);
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  const CGXBCalendar* pCal = pCell->GetCalendar();
  const int i = pCal->FindBox(36570);  // 14 February 2000
  ASSERT_GE(i, 0);
  const CPoint center = CRect(pCal->GetBox(i).rect).CenterPoint();
  ::SendMessageA(hCal, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(center.x, center.y));
  EXPECT_EQ(OpenCalendar(), hCal);
  EXPECT_EQ(pCell->GetCalendar(), pCal);
  Pump();
  EXPECT_EQ(OpenCalendar(), nullptr);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(::GetFocus(), grid->m_hWnd);
  EXPECT_EQ(grid->nStores, nStores);
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "14/02/2000");
}

}  // namespace

namespace {

// The system list of an open combo box window: a click on one of its lines picks it.
void ClickComboLine(HWND hCombo, int nLine) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(hCombo, &info));
  const int h = (int)::SendMessageA(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
  const LPARAM at = MAKELPARAM(5, nLine * h + h / 2);
  ::SendMessageA(info.hwndList, WM_MOUSEMOVE, 0, at);
  ::SendMessageA(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(info.hwndList, WM_LBUTTONUP, 0, at);
}

TEST_F(ControlWindowTest, WindowedComboListIsOpenedPickedFromAndStored) {
  SetCell(4, 3, GX_IDS_CTRL_CBS_DROPDOWNLIST, "Green", "Red\nGreen\nBlue\nYellow");
  SetCell(5, 3, GX_IDS_CTRL_CBS_DROPDOWN, "free", "Red\nGreen\nBlue");
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 3));
  AltDown();
  auto* pCell = static_cast<CGXComboBoxWnd*>(grid->GetActiveCellControl());
  ASSERT_TRUE(pCell->IsKindOf(&CGXComboBoxWnd::classCGXComboBoxWnd));
  HWND hCombo = static_cast<HWND>(pCell->GetWnd());
  ASSERT_NE(hCombo, nullptr);
  Pump();
  EXPECT_TRUE(::IsWindowVisible(hCombo));
  EXPECT_TRUE(pCell->IsDroppedDown());
  ClickComboLine(hCombo, 3);  // Yellow
  Pump();
  EXPECT_FALSE(pCell->IsDroppedDown());
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "Yellow");
  // Return with the list closed leaves the cell through the grid and stores.
  ::SendMessageA(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(Value(4, 3), "Yellow");

  // The drop-down kind takes typed text in its edit; Tab stores it and moves on.
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 3));
  Type("Bl");
  auto* pFree = static_cast<CGXComboBoxWnd*>(grid->GetActiveCellControl());
  ASSERT_TRUE(pFree->IsKindOf(&CGXComboBoxWnd::classCGXComboBoxWnd));
  EXPECT_TRUE(pFree->IsActive());
  HWND hEdit = ::GetWindow(static_cast<HWND>(pFree->GetWnd()), GW_CHILD);
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(::GetFocus(), hEdit);
  ::SendMessageA(hEdit, WM_CHAR, 'u', 1);
  ::SendMessageA(hEdit, WM_CHAR, 'e', 1);
  ::SendMessageA(hEdit, WM_KEYDOWN, VK_TAB, 1);
  Pump();
  EXPECT_EQ(Value(5, 3), "Blue");
  EXPECT_FALSE(::IsWindowVisible(static_cast<HWND>(pFree->GetWnd())));
  ROWCOL row = 0, col = 0;
  grid->GetActiveCell(row, col);
  EXPECT_EQ(col, 4u);
  // Escape in the window takes an edit back.
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 3));
  Type("x");
  ::SendMessageA(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  const int nStores = grid->nStores;
  Key(VK_RETURN);
  EXPECT_EQ(Value(5, 3), "Blue");
  EXPECT_EQ(grid->nStores, nStores);
}

}  // namespace

namespace {


TEST_F(ControlWindowTest, RichEditCellIsTypedIntoStoresRtfAndDrawsItsText) {
  SetCell(2, 2, GX_IDS_CTRL_RICHEDIT, "{\\rtf1 {\\b Bold} text}");
  SetCell(3, 2, GX_IDS_CTRL_RICHEDIT, "");
  CGXStyle style;
  grid->ComposeStyleRowCol(2, 2, style);
  CGXControl* p = grid->GetRegisteredControl(style);
  ASSERT_TRUE(p->IsKindOf(&CGXRichEditCtrl::classCGXRichEditCtrl));
  CString s;
  EXPECT_TRUE(p->GetControlText(s, 2, 2, nullptr, style));
  EXPECT_EQ(std::string(s), "Bold text");
  // Plain text set into the cell keeps its backslash.
  s = "C:\\temp";
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 3, 2, nullptr));
  EXPECT_EQ(std::string(s), "{C:\\\\temp}");
  // Typing starts a new value; Return stores it as RTF that reads back as typed.
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Type("C:\\temp");
  Pump();
  HWND hEdit = static_cast<HWND>(p->GetWnd());
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(::GetFocus(), hEdit);
  ::SendMessageA(hEdit, WM_CHAR, '!', 1);
  ::SendMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  const std::string sValue = Value(3, 2);
  EXPECT_EQ(sValue.compare(0, 6, "{\\rtf1"), 0) << sValue;
  EXPECT_TRUE(p->GetControlText(s, 3, 2, sValue.c_str(), style));
  EXPECT_EQ(std::string(s), "C:\\temp!");
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  // An inactive rich cell renders its text into the grid; an empty one draws only its background.
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 5));
  EXPECT_GT(CountCellPixels(*grid, CellRect(2, 2), IsDark), 10);
  SetCell(3, 2, GX_IDS_CTRL_RICHEDIT, "");
  EXPECT_EQ(CountCellPixels(*grid, CellRect(3, 2), IsDark), 0);
}

// A bold red style shows its text bold and red in the cell's rich edit window, and the style goes
// through the control's formats and back unchanged.
TEST_F(ControlWindowTest, RichEditCellShowsItsStyleAndTheFormatsGiveTheStyleBack) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_RICHEDIT).SetValue("{Warning}");
  style.SetFont(CGXFont().SetWeight(700).SetItalic(FALSE)).SetTextColor(RGB(255, 0, 0)).SetHAlign(2);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), style));
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 2));
  auto* p = dynamic_cast<CGXRichEditCtrl*>(grid->GetActiveCellControl());
  ASSERT_NE(p, nullptr);
  HWND hEdit = static_cast<HWND>(p->GetWnd());
  ASSERT_NE(hEdit, nullptr);
  ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
  CHARFORMATA shown{};
  shown.cbSize = sizeof shown;
  ::SendMessageA(hEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(WindowText(hEdit), "Warning");
  EXPECT_TRUE((shown.dwMask & CFM_BOLD) && (shown.dwEffects & CFE_BOLD));
  EXPECT_TRUE((shown.dwMask & CFM_COLOR) && !(shown.dwEffects & CFE_AUTOCOLOR));
  EXPECT_EQ(shown.crTextColor, RGB(255, 0, 0));
  PARAFORMAT2 align{};
  align.cbSize = sizeof align;
  ::SendMessageA(hEdit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&align));
  EXPECT_EQ(align.wAlignment, PFA_RIGHT);
  // The style into the records and back: bold, not italic, red and right-aligned again.
  PARAFORMAT2 para;
  CHARFORMATA chars;
  p->StyleToFormat(para, chars, &style);
  EXPECT_EQ(chars.cbSize, sizeof chars);
  EXPECT_EQ(para.cbSize, sizeof para);
  CGXStyle back;
  p->FormatToStyle(back, chars, para);
  EXPECT_EQ(back.GetFont().GetWeight(), 700);
  EXPECT_TRUE(back.GetFont().GetIncludeItalic());
  EXPECT_FALSE(back.GetFont().GetItalic());
  EXPECT_EQ(back.GetTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(back.GetHAlignValue(), 2u);
  // The window's own formats of its text read back as the same style.
  CGXStyle fromWindow;
  p->FormatToStyle(fromWindow, shown, align);
  EXPECT_GE(fromWindow.GetFont().GetWeight(), 700);
  EXPECT_EQ(fromWindow.GetTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(fromWindow.GetHAlignValue(), 2u);
}

// The grid's own style store reaches the rich cell too: a font set on the cell through the grid ends
// up in the cell's RTF, for the current cell as for another, and the cell's style keeps none.
TEST_F(ControlWindowTest, RichEditCellTakesFormattingStoredThroughTheGrid) {
  for (const ROWCOL nCurrent : {ROWCOL(6), ROWCOL(5)}) {
    SCOPED_TRACE(nCurrent);
    SetCell(5, 2, GX_IDS_CTRL_RICHEDIT, "{plain}");
    ASSERT_TRUE(grid->ChangeCurrentCell(nCurrent, 2));
    CGXStyle bold;
    bold.SetFont(CGXFont().SetWeight(700));
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(5, 2, 5, 2), bold));
    const std::string sValue = Value(5, 2);
    EXPECT_EQ(sValue.compare(0, 6, "{\\rtf1"), 0) << sValue;
    EXPECT_NE(sValue.find("\\b"), std::string::npos) << sValue;
    CGXStyle stored;
    grid->GetStyleRowCol(5, 2, stored);
    EXPECT_FALSE(stored.GetInclude(CGXStyle::gxFont));
    ASSERT_TRUE(grid->ChangeCurrentCell(7, 2));
  }
}

// Font, colour and alignment stored on an inactive rich cell go into its RTF, the cell's style keeps
// none of them, and the formats of the RTF read back as that style.
TEST_F(ControlWindowTest, RichEditCellKeepsStoredFormattingInItsRtf) {
  SetCell(5, 2, GX_IDS_CTRL_RICHEDIT, "{plain}");
  ASSERT_TRUE(grid->ChangeCurrentCell(6, 6));
  CGXStyle composed;
  grid->ComposeStyleRowCol(5, 2, composed);
  auto* p = dynamic_cast<CGXRichEditCtrl*>(grid->GetRegisteredControl(composed));
  ASSERT_NE(p, nullptr);
  CGXStyle format;
  format.SetFont(CGXFont().SetWeight(700)).SetTextColor(RGB(255, 0, 0)).SetHAlign(1);
  ASSERT_TRUE(p->StoreStyle(5, 2, &format, CGXStyle::modeOverride, 0, &composed));
  const std::string sValue = Value(5, 2);
  EXPECT_EQ(sValue.compare(0, 6, "{\\rtf1"), 0) << sValue;
  EXPECT_NE(sValue.find("\\b"), std::string::npos) << sValue;
  CString s;
  EXPECT_TRUE(p->GetControlText(s, 5, 2, sValue.c_str(), composed));
  EXPECT_EQ(std::string(s), "plain");
  CGXStyle stored;
  grid->GetStyleRowCol(5, 2, stored);
  EXPECT_FALSE(stored.GetInclude(CGXStyle::gxFont));
  EXPECT_FALSE(stored.GetInclude(CGXStyle::gxTextColor));
  EXPECT_FALSE(stored.GetInclude(CGXStyle::gxHAlign));
  CGXStyle back;
  back.SetValue(sValue.c_str());
  EXPECT_TRUE(p->ApplyEditedValue(5, 2, &back));
  EXPECT_GE(back.GetFont().GetWeight(), 700);
  EXPECT_EQ(back.GetTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(back.GetHAlignValue(), 1u);
}

}  // namespace

namespace {

// A bitmap file of 8 by 8 red pixels (24 bits, rows of 24 bytes), after 30 bytes of a database
// field's header.
std::vector<BYTE> RedBitmapField() {
  std::vector<BYTE> b(30, 0x5A);
  const size_t nAt = b.size(), nBits = 8 * 24;
  b.resize(nAt + 54 + nBits, 0);
  BYTE* p = b.data() + nAt;
  p[0] = 'B', p[1] = 'M';
  const DWORD nFile = (DWORD)(54 + nBits), nOffset = 54, nInfo = 40;
  std::memcpy(p + 2, &nFile, 4);
  std::memcpy(p + 10, &nOffset, 4);
  std::memcpy(p + 14, &nInfo, 4);
  p[18] = 8, p[22] = 8, p[26] = 1, p[28] = 24;
  for (size_t i = 0; i < 64; ++i)
    p[54 + i * 3 + 2] = 0xFF;  // blue, green, red
  return b;
}

TEST_F(ControlWindowTest, BitmapCellPaintsThePictureOfItsField) {
  const std::vector<BYTE> field = RedBitmapField();
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_DAOBITMAP).SetHAlign(1).SetVerticalAlignment(1);
  style.SetCustomAttr(GX_IDS_UA_DAOBITMAP, CGXOleVarUserAttribute(COleVariant(field.data(), field.size())));
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(4, 3, 4, 3), style));
  SetCell(5, 3, GX_IDS_CTRL_DAOBITMAP, "no picture");
  ::InvalidateRect(grid->m_hWnd, nullptr, TRUE);
  ::UpdateWindow(grid->m_hWnd);
  const CPoint centre = CellRect(4, 3).CenterPoint();
  HDC hDC = ::GetDC(grid->m_hWnd);
  EXPECT_EQ(::GetPixel(hDC, centre.x, centre.y), RGB(255, 0, 0));
  EXPECT_NE(::GetPixel(hDC, CellRect(4, 3).left + 2, centre.y), RGB(255, 0, 0));  // centred, 8 wide
  EXPECT_NE(::GetPixel(hDC, CellRect(5, 3).CenterPoint().x, CellRect(5, 3).CenterPoint().y), RGB(255, 0, 0));
  ::ReleaseDC(grid->m_hWnd, hDC);
}

// While a context menu is open (its window of the system's menu class), the thread timer reads the
// grayed state of its Paste item and picks an item by its mnemonic.
struct MenuPick {
  char cMnemonic = 0;
  BOOL bSeen = FALSE;
  BOOL bPasteGrayed = FALSE;
};
MenuPick g_pick;

void CALLBACK PickFromMenu(HWND, UINT, UINT_PTR nId, DWORD) {
  HWND hMenuWnd = ::FindWindowA("#32768", nullptr);
  if (hMenuWnd == nullptr || !::IsWindowVisible(hMenuWnd))
    return;
  ::KillTimer(nullptr, nId);
  g_pick.bSeen = TRUE;
  const HMENU hMenu = reinterpret_cast<HMENU>(::SendMessageA(hMenuWnd, MN_GETHMENU, 0, 0));
  g_pick.bPasteGrayed = (::GetMenuState(hMenu, GX_ID_EDIT_PASTE, MF_BYCOMMAND) & MF_GRAYED) != 0;
  ::PostMessageA(hMenuWnd, WM_CHAR, (WPARAM)(unsigned char)g_pick.cMnemonic, 1);
}

TEST_F(ControlWindowTest, CurrencyContextMenuCommandsEditTheAmount) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("12");
  const CPoint at = CellRect(2, 2).CenterPoint();
  auto rightClick = [&](char cMnemonic) {
    g_pick = MenuPick();
    g_pick.cMnemonic = cMnemonic;
    const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 50, &PickFromMenu);
    grid->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    grid->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ::KillTimer(nullptr, nTimer);
    Pump();
  };
  rightClick('a');  // Select All
  ASSERT_TRUE(g_pick.bSeen);
  auto* pCell = static_cast<CGXCurrencyEdit*>(grid->GetActiveCellControl());
  ASSERT_NE(pCell, nullptr);
  EXPECT_TRUE(pCell->IsActive());
  rightClick('c');  // Copy
  ASSERT_TRUE(g_pick.bSeen);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE hText = ::GetClipboardData(CF_TEXT);
  std::string sClip = hText != nullptr ? std::string(static_cast<const char*>(::GlobalLock(hText))) : "";
  if (hText != nullptr)
    ::GlobalUnlock(hText);
  ::CloseClipboard();
  EXPECT_EQ(sClip, "$12.00");
  rightClick('d');  // Delete: the selected amount goes, 0 stays
  EXPECT_FALSE(g_pick.bPasteGrayed);  // an amount is on the clipboard
  CString s;
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "$0.00");
  rightClick('u');  // Undo
  pCell->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "$12.00");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 2), "12.00");
}

// Dark pixels in a window's client area as it paints itself.
int DarkWindowPixels(HWND hWnd) {
  ::InvalidateRect(hWnd, nullptr, TRUE);
  ::UpdateWindow(hWnd);
  return CountDarkWindowPixels(hWnd);
}

// The pixels of a window's client area as it paints itself, row by row.
std::vector<COLORREF> WindowPixels(HWND hWnd, int& nWidth) {
  ::InvalidateRect(hWnd, nullptr, TRUE);
  ::UpdateWindow(hWnd);
  RECT rc;
  ::GetClientRect(hWnd, &rc);
  nWidth = rc.right;
  std::vector<COLORREF> pixels;
  HDC hDC = ::GetDC(hWnd);
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x)
      pixels.push_back(::GetPixel(hDC, x, y));
  ::ReleaseDC(hWnd, hDC);
  return pixels;
}

// The currency window draws a selection in the highlight colours and, where the style asks for it, a
// line over the whole height in place of the decimal separator.
TEST_F(ControlWindowTest, CurrencyWindowDrawsTheSelectionAndTheDecimalLine) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "1234.5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "11 0"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(WindowText(hEdit), "$1,234.50");  // the separator stays in the text, only drawn as a line
  int nWidth = 0;
  std::vector<COLORREF> pixels = WindowPixels(hEdit, nWidth);
  ASSERT_GT(nWidth, 0);
  const int nHeight = (int)pixels.size() / nWidth;
  const COLORREF crLine = ::GetSysColor(COLOR_BTNSHADOW), crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
  auto lineColumns = [&]() {
    int n = 0;
    for (int x = 0; x < nWidth; ++x) {
      int y = 0;
      while (y < nHeight && pixels[(size_t)(y * nWidth + x)] == crLine)
        ++y;
      n += y == nHeight;
    }
    return n;
  };
  EXPECT_EQ(lineColumns(), 1);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), crHighlight), 0);
  // A click left of the number selects all of it, drawn highlighted.
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 3));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(1, 3));
  DWORD a = 1, b = 0;
  EXPECT_EQ(::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b)),
            MAKELONG(0, 9));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 9u);
  pixels = WindowPixels(hEdit, nWidth);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), crHighlight), 20);
  // Without a selection the window answers -1, as an edit window does.
  ::SendMessageA(hEdit, EM_SETSEL, (WPARAM)-1, 0);
  EXPECT_EQ(::SendMessageA(hEdit, EM_GETSEL, 0, 0), -1) << "no selection";
  Key(VK_ESCAPE);
}

// The currency cell edits in its own window over the cell, a window that draws the amount itself:
// keys pressed there edit the formatted amount, and Enter stores the plain value.
TEST_F(ControlWindowTest, CurrencyCellEditsInItsOwnWindowAndStoresOnEnter) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("1");  // typed at the grid: editing starts in the cell's window with the amount replaced
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(ClassOf(hEdit), "CGXBCurrencyEdit");
  EXPECT_EQ(::GetParent(hEdit), grid->m_hWnd);
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "$1.00");
  RECT wr;
  ::GetWindowRect(hEdit, &wr);
  ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&wr), 2);
  const CRect cell = CellRect(2, 2);
  EXPECT_TRUE(wr.left >= cell.left && wr.top >= cell.top && wr.right <= cell.right && wr.bottom <= cell.bottom);
  EXPECT_GT(DarkWindowPixels(hEdit), 10);  // the amount is drawn by the window itself
  // Keys pressed in the window edit the amount; the caret stands left of the decimal separator.
  WinType(hEdit, "23");
  EXPECT_EQ(WindowText(hEdit), "$123.00");
  POINT caretAtSep;
  ASSERT_TRUE(::GetCaretPos(&caretAtSep));
  WinType(hEdit, ".4");
  EXPECT_EQ(WindowText(hEdit), "$123.40");
  POINT caretInFraction;
  ASSERT_TRUE(::GetCaretPos(&caretInFraction));
  EXPECT_GT(caretInFraction.x, caretAtSep.x);
  WinKey(hEdit, VK_BACK, '\b');
  EXPECT_EQ(WindowText(hEdit), "$123.00");
  // With Ctrl held the caret keys stay in the amount: Ctrl+Home and Ctrl+Delete remove the first
  // digit, and the grid's current cell does not move.
  BYTE saved[256], state[256];
  ::GetKeyboardState(saved);
  std::memcpy(state, saved, sizeof state);
  state[VK_CONTROL] = 0x80;
  ::SetKeyboardState(state);
  WinKey(hEdit, VK_HOME);
  WinKey(hEdit, VK_DELETE);
  ::SetKeyboardState(saved);
  EXPECT_EQ(WindowText(hEdit), "$23.00");
  EXPECT_EQ(Current(), "2,2");
  EXPECT_EQ(::GetFocus(), hEdit);
  WinType(hEdit, "1");
  EXPECT_EQ(WindowText(hEdit), "$123.00");
  WinType(hEdit, "-");
  EXPECT_EQ(WindowText(hEdit), "($123.00)");
  // A double click selects all of it.
  ::SendMessageA(hEdit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  DWORD a = 0, b = 0;
  ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 9u);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 2), "-123.00");
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), grid->m_hWnd);
}

// The button in the currency window's frame opens the calculator; the keys pressed in the window
// reach the calculator, and its result comes back into the window and is stored.
TEST_F(ControlWindowTest, CurrencyWindowButtonOpensTheCalculatorAndItsResultComesBack) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  SetCell(3, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  RECT rw, rc;
  ::GetWindowRect(hEdit, &rw);
  ::GetClientRect(hEdit, &rc);
  EXPECT_EQ(rw.right - rw.left, rc.right) << "without the button no strip is taken";
  WinKey(hEdit, VK_F2);
  EXPECT_EQ(OpenCalculator(), nullptr) << "F2 opens nothing without the button";
  Key(VK_ESCAPE);
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  ASSERT_EQ(CellWindow(), hEdit);
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  ::GetWindowRect(hEdit, &rw);
  ::GetClientRect(hEdit, &rc);
  EXPECT_GT((rw.right - rw.left) - rc.right, 4) << "the button takes a strip of the frame";
  ::SendMessageA(hEdit, WM_SYSCOLORCHANGE, 0, 0);  // the picture made again keeps the strip
  RECT rcAfter;
  ::GetClientRect(hEdit, &rcAfter);
  EXPECT_EQ(rcAfter.right, rc.right);
  const POINT onButton{rw.right - 3, (rw.top + rw.bottom) / 2};
  EXPECT_EQ(::SendMessageA(hEdit, WM_NCHITTEST, 0, MAKELPARAM(onButton.x, onButton.y)), HTBORDER);
  // Pressed on the button and released off it: nothing opens.
  POINT off{rw.left + 2, onButton.y};
  ::ScreenToClient(hEdit, &off);
  ::SendMessageA(hEdit, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(onButton.x, onButton.y));
  ::SendMessageA(hEdit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(off.x, off.y));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(off.x, off.y));
  Pump();
  EXPECT_EQ(OpenCalculator(), nullptr);
  POINT on = onButton;
  ::ScreenToClient(hEdit, &on);
  // A press that loses the mouse to another window is over: its release opens nothing.
  ::SendMessageA(hEdit, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(onButton.x, onButton.y));
  ::SetCapture(m_hOther);
  ::ReleaseCapture();
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  Pump();
  EXPECT_EQ(OpenCalculator(), nullptr);
  ::SendMessageA(hEdit, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(onButton.x, onButton.y));
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  Pump();
  HWND hCalc = OpenCalculator();
  ASSERT_NE(hCalc, nullptr);
  EXPECT_EQ(::GetFocus(), hCalc);
  // Placed at the window: below it from its left edge (or above it where the screen ends).
  RECT rCalc;
  ::GetWindowRect(hCalc, &rCalc);
  EXPECT_TRUE(rCalc.left == rw.left || rCalc.right == rw.right);
  EXPECT_TRUE(rCalc.top == rw.bottom || rCalc.bottom == rw.top);
  WinType(hCalc, "*3");
  WinKey(hCalc, VK_RETURN, '\r');  // Enter takes the calculator's result
  EXPECT_EQ(OpenCalculator(), nullptr);
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "$15.00");
  WinKey(hEdit, VK_F4);  // F4 opens it again where the button is shown
  ASSERT_NE(OpenCalculator(), nullptr);
  WinKey(OpenCalculator(), VK_ESCAPE);
  EXPECT_EQ(OpenCalculator(), nullptr);
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "$15.00") << "Escape brings no result";
  WinKey(hEdit, VK_F2);  // so does F2
  ASSERT_NE(OpenCalculator(), nullptr);
  WinKey(OpenCalculator(), VK_ESCAPE);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 2), "15.00");
}

// Pixels of the given colour inside the currency window's button, two pixels in from its edges, as
// the window paints its frame.
int ButtonPixelsOf(HWND hEdit, COLORREF cr) {
  ::RedrawWindow(hEdit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT rw;
  ::GetWindowRect(hEdit, &rw);
  POINT client{0, 0};
  ::ClientToScreen(hEdit, &client);
  RECT rc;
  ::GetClientRect(hEdit, &rc);
  const int xButton = client.x - rw.left + rc.right;  // the strip right of the text
  const int nBorder = client.x - rw.left;
  HDC hDC = ::GetWindowDC(hEdit);
  int n = 0;
  for (int y = nBorder + 3; y < (rw.bottom - rw.top) - nBorder - 3; ++y)
    for (int x = xButton + 3; x < (rw.right - rw.left) - nBorder - 3; ++x)
      n += ::GetPixel(hDC, x, y) == cr;
  ::ReleaseDC(hEdit, hDC);
  return n;
}

// A disabled currency window shows its drop-down button's picture engraved: the picture in the shadow
// colour with a highlight one pixel right and down, no longer in the button text colour.
TEST_F(ControlWindowTest, DisabledCurrencyButtonShowsItsPictureEngraved) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Key(VK_END);
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  const COLORREF text = ::GetSysColor(COLOR_BTNTEXT), light = ::GetSysColor(COLOR_3DHILIGHT),
                 shadow = ::GetSysColor(COLOR_BTNSHADOW);
  EXPECT_GT(ButtonPixelsOf(hEdit, text), 0);
  EXPECT_EQ(ButtonPixelsOf(hEdit, light), 0);
  ::EnableWindow(hEdit, FALSE);
  EXPECT_EQ(ButtonPixelsOf(hEdit, text), 0);
  EXPECT_GT(ButtonPixelsOf(hEdit, light), 0);
  EXPECT_GT(ButtonPixelsOf(hEdit, shadow), 0);
  ::EnableWindow(hEdit, TRUE);
  EXPECT_GT(ButtonPixelsOf(hEdit, text), 0);
  EXPECT_EQ(ButtonPixelsOf(hEdit, light), 0);
  Key(VK_ESCAPE);
}

// The edit commands of the currency window's context menu, the clipboard messages and text set into
// the window reach the cell's handlers; a text that is no amount is refused.
TEST_F(ControlWindowTest, CurrencyWindowTakesItsEditCommands) {
  SetCell(2, 2, GX_IDS_CTRL_CURRENCY, "5");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type("12");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ::SendMessageA(hEdit, WM_COMMAND, GX_ID_EDIT_SELECT_ALL, 0);
  DWORD a = 1, b = 0;
  ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 6u);
  ::SendMessageA(hEdit, WM_COMMAND, GX_ID_EDIT_COPY, 0);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE hText = ::GetClipboardData(CF_TEXT);
  const std::string sClip = hText != nullptr ? std::string(static_cast<const char*>(::GlobalLock(hText))) : "";
  if (hText != nullptr)
    ::GlobalUnlock(hText);
  ::CloseClipboard();
  EXPECT_EQ(sClip, "$12.00");
  ::SendMessageA(hEdit, WM_COMMAND, GX_ID_EDIT_CLEAR, 0);
  EXPECT_EQ(WindowText(hEdit), "$0.00");
  ::SendMessageA(hEdit, WM_UNDO, 0, 0);
  EXPECT_EQ(WindowText(hEdit), "$12.00");
  EXPECT_FALSE(::SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc")));
  EXPECT_EQ(WindowText(hEdit), "$12.00");
  EXPECT_TRUE(::SendMessageA(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7.5")));
  EXPECT_EQ(WindowText(hEdit), "$7.50");
  // The right button in the window opens the cell's menu; its Select All reaches the cell.
  g_pick = MenuPick();
  g_pick.cMnemonic = 'a';
  const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 50, &PickFromMenu);
  ::SendMessageA(hEdit, WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
  ::KillTimer(nullptr, nTimer);
  Pump();
  EXPECT_TRUE(g_pick.bSeen);
  ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 5u);
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 2), "7.50");
}

// The spin arrow of a date cell held down repeats by its thread timer without the mouse moving,
// and stops when it is released.
TEST_F(ControlWindowTest, DateSpinArrowHeldDownRepeatsByItsTimer) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "yyyy"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const CRect r = CellRect(3, 2);
  const CPoint up(r.right - 8, r.top + 4);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(up.x, up.y));
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  ASSERT_NE(pCell, nullptr);
  auto year = [&]() {
    CString s;
    pCell->GetCurrentText(s);
    return std::atoi(s);
  };
  EXPECT_EQ(year(), 2001);  // at once
  // A generous wait for the first interval and two repeats.
  for (int i = 0; i < 200 && year() < 2003; ++i) {
    ::Sleep(25);
    Pump();
  }
  EXPECT_GE(year(), 2003);
  grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
  Pump();
  const int nReleased = year();
  for (int i = 0; i < 10; ++i) {
    ::Sleep(50);
    Pump();
  }
  EXPECT_EQ(year(), nReleased);
  Key(VK_RETURN);
  EXPECT_NE(Value(3, 2), "36526.5");
}

// A click on a date cell's fields picks the field under it: the current one is drawn in the
// highlight colour and takes the typed digits and the arrow keys; Enter stores the value.
TEST_F(ControlWindowTest, DateCellFieldIsPickedByAClick) {
  SetCell(3, 2, GX_IDS_CTRL_DATETIME, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  grid->SetColWidth(2, 2, 200);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Pump();
  const CRect r = CellRect(3, 2);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  auto highlighted = [&](int x0, int x1) {
    ::UpdateWindow(grid->m_hWnd);
    HDC hdc = ::GetDC(grid->m_hWnd);
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = r.top + 1; y < r.bottom - 1; ++y)
        n += ::GetPixel(hdc, x, y) == highlight;
    ::ReleaseDC(grid->m_hWnd, hdc);
    return n;
  };
  // Past the row's end, left of the buttons: the last field, the year.
  Click(CPoint(r.right - 50, r.top + r.Height() / 2));
  auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
  ASSERT_NE(pCell, nullptr);
  EXPECT_TRUE(pCell->IsActive());
  CString s;
  pCell->GetSelectedText(s);
  EXPECT_EQ(std::string(s), "2000");
  const CRect year = pCell->Editor().Fields().back().rect;
  EXPECT_GT(highlighted(year.left, year.right), 0);
  EXPECT_EQ(highlighted(r.left + 2, r.left + 6), 0);
  Type("1999");
  Click(CPoint(r.left + 3, r.top + r.Height() / 2));  // the day
  pCell->GetSelectedText(s);
  EXPECT_EQ(std::string(s), "01");
  EXPECT_GT(highlighted(r.left + 2, r.left + 6), 0);
  EXPECT_EQ(highlighted(year.left, year.right), 0);
  Key(VK_UP);
  Key(VK_RIGHT);
  Type("7");
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 2), "36343.5");  // 2 July 1999, 12:00
}

// A stored 0 is 30 December 1899, not an empty value that would show today; the day stepped down
// from the 1st becomes the month's last day.
TEST_F(ControlWindowTest, DateCellZeroIsADayAndTheDayWrapsDown) {
  const struct {
    const char* pszValue;
    const char* pszShown;
    const char* pszStepped;
    const char* pszStored;
  } cases[] = {{"0", "30/12/1899", "29/12/1899", "-1"}, {"36617", "01/04/2000", "30/04/2000", "36646"}};
  for (const auto& c : cases) {
    SetCell(3, 2, GX_IDS_CTRL_DATETIMENOCAL, c.pszValue, nullptr,
            {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
    ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
    auto* pCell = static_cast<CGXDateTimeCtrl*>(grid->GetActiveCellControl());
    ASSERT_NE(pCell, nullptr);
    CString s;
    pCell->GetCurrentText(s);
    EXPECT_EQ(std::string(s), c.pszShown) << c.pszValue;
    Key(VK_HOME);  // activates with the day current
    Key(VK_DOWN);
    pCell->GetCurrentText(s);
    EXPECT_EQ(std::string(s), c.pszStepped) << c.pszValue;
    Key(VK_RETURN);
    EXPECT_EQ(Value(3, 2), c.pszStored) << c.pszValue;
  }
}

}  // namespace

namespace {

// A multi-column windowed combo: the edit shows and completes the text column, the list shows the
// columns as wide as their fields, and the key column is stored; an exact text wins over a longer
// one that begins with it.
TEST_F(ControlWindowTest, TabbedComboCompletesTypedTextAndStoresTheKey) {
  SetCell(2, 3, GX_IDS_CTRL_TABBED_DROPDOWN, "2", "1\tRed\tWarm colour\n2\tRedwood\tA tree\n3\tBlue\tCold",
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}});
  grid->SetColWidth(3, 3, 60);
  CGXStyle style;
  grid->ComposeStyleRowCol(2, 3, style);
  CGXControl* pControl = grid->GetRegisteredControl(style);
  ASSERT_TRUE(pControl->IsKindOf(&CGXTabbedComboBoxWnd::classCGXTabbedComboBoxWnd));
  CString s;
  pControl->GetControlText(s, 2, 3, nullptr, style);
  EXPECT_EQ(std::string(s), "Redwood");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  Type("b");
  HWND hCombo = static_cast<HWND>(pControl->GetWnd());
  ASSERT_NE(hCombo, nullptr);
  HWND hEdit = ::GetWindow(hCombo, GW_CHILD);
  ASSERT_NE(hEdit, nullptr);
  auto editText = [&]() {
    char sz[64] = {};
    ::GetWindowTextA(hEdit, sz, (int)sizeof(sz));
    return std::string(sz);
  };
  EXPECT_EQ(editText(), "Blue");
  DWORD nStart = 0, nEnd = 0;
  ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
  EXPECT_EQ(nStart, 1u);
  EXPECT_EQ(nEnd, 4u);
  ::SendMessageA(hEdit, WM_CHAR, 'x', 1);  // no line continues "bx"
  EXPECT_EQ(editText(), "Blue");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 3), "3");

  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  Type("red");
  EXPECT_EQ(editText(), "Red");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 3), "1");  // not the earlier-sorted prefix match "Redwood"

  // The list opens as wide as its columns and a click in it shows the chosen line's text field.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  AltDown();
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(hCombo, &info));
  ASSERT_TRUE(::SendMessageA(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0);
  RECT rcList{}, rcCombo{};
  ::GetWindowRect(info.hwndList, &rcList);
  ::GetWindowRect(hCombo, &rcCombo);
  auto* pTabbed = static_cast<CGXTabbedComboBoxWnd*>(pControl);
  ASSERT_EQ(pTabbed->GetColumnEdges().size(), 2u);  // the last of three columns runs to the line's end
  EXPECT_GE(rcList.right - rcList.left, std::min<int>(pTabbed->GetListWidth(), 600));
  EXPECT_GT(pTabbed->GetListWidth(), rcCombo.right - rcCombo.left);
  ClickComboLine(hCombo, 1);
  Pump();
  EXPECT_EQ(editText(), "Redwood");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 3), "2");
  // A read-only cell's edit takes no typing.
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 3, 2, 3), ro));
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  ::SendMessageA(hEdit, WM_CHAR, 'b', 1);
  EXPECT_EQ(editText(), "Redwood");
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 3), "2");
}

}  // namespace

namespace {

// What an OLE object's sites tell the viewer.
class RecordingViewer : public CGXOleViewerEvents {
 public:
  IOleObject* GetOleObject() override { return nullptr; }
  IStorage* GetStorage() override { return nullptr; }
  void SaveData() override { ++nSaved; }
  void NotifyChanged() override { ++nChanged; }
  void Close() override { ++nClosed; }
  int nSaved = 0, nChanged = 0, nClosed = 0;
};

// The sites answer the references left (a count the object's server relies on to let them go) and
// pass the object's save and close to the viewer. Opening a real object needs its server installed.
TEST(OleSites, ReferencesAreCountedTrulyAndTheViewerHearsTheObject) {
  RecordingViewer viewer;
  auto* pSite = new CGXClientSite(&viewer);
  IUnknown* pUnknown = nullptr;
  ASSERT_EQ(pSite->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown)), S_OK);
  void* pNone = nullptr;
  EXPECT_EQ(pSite->QueryInterface(IID_IStorage, &pNone), E_NOINTERFACE);
  EXPECT_EQ(pNone, nullptr);
  EXPECT_EQ(pSite->AddRef(), 3u);
  EXPECT_EQ(pSite->Release(), 2u);
  EXPECT_EQ(pSite->SaveObject(), S_OK);
  EXPECT_EQ(viewer.nSaved, 1);
  EXPECT_EQ(viewer.nChanged, 1);
  EXPECT_EQ(pSite->GetMoniker(0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(pSite->ShowObject(), S_OK);
  EXPECT_EQ(pUnknown->Release(), 1u);
  EXPECT_EQ(pSite->Release(), 0u);  // gone

  auto* pSink = new CGXAdviseSink(&viewer);
  IAdviseSink* pAdvise = nullptr;
  ASSERT_EQ(pSink->QueryInterface(IID_IAdviseSink, reinterpret_cast<void**>(&pAdvise)), S_OK);
  pAdvise->OnSave();
  EXPECT_EQ(viewer.nClosed, 0);
  pAdvise->OnClose();
  EXPECT_EQ(viewer.nClosed, 1);
  EXPECT_EQ(pAdvise->Release(), 1u);
  EXPECT_EQ(pSink->Release(), 0u);
}

}  // namespace

namespace {

// A list wider than its cell opens at the width of its columns and stays on the screen when the cell
// ends near the screen's right edge; Escape in the edit closes it and takes the typed text back.
TEST_F(ControlWindowTest, TabbedComboListStaysOnTheScreenAndEscapeTakesTheEditBack) {
  SetCell(2, 3, GX_IDS_CTRL_TABBED_DROPDOWN, "2",
          "1\tRed\tA warm colour, of fire and of blood\n2\tRedwood\tA very tall tree of the coast\n3\tBlue\tCold",
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}});
  grid->SetColWidth(3, 3, 60);
  const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN);
  const CRect cell = CellRect(2, 3);
  ::SetWindowPos(m_hParent, nullptr, cxScreen - cell.right - 4, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  Type("b");
  auto* pCell = static_cast<CGXTabbedComboBoxWnd*>(grid->GetActiveCellControl());
  HWND hCombo = static_cast<HWND>(pCell->GetWnd());
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(hCombo, &info));
  EXPECT_EQ(WindowText(info.hwndItem), "Blue");
  AltDown();
  ASSERT_TRUE(::SendMessageA(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0);
  Pump();
  RECT rcList{}, rcCombo{};
  ::GetWindowRect(info.hwndList, &rcList);
  ::GetWindowRect(hCombo, &rcCombo);
  ASSERT_GT(pCell->GetListWidth(), rcCombo.right - rcCombo.left);
  EXPECT_GE(rcList.right - rcList.left, std::min(pCell->GetListWidth(), cxScreen));
  EXPECT_LE(rcList.right, cxScreen);
  EXPECT_LT(rcList.left, rcCombo.left);  // moved left to stay on the screen
  WinKey(info.hwndItem, VK_ESCAPE, 27);
  EXPECT_EQ(::SendMessageA(hCombo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(WindowText(info.hwndItem), "Redwood");
  EXPECT_EQ(::GetFocus(), grid->m_hWnd);
  Key(VK_RETURN);
  EXPECT_EQ(Value(2, 3), "2");
}

// A style with titles: the choice list's first line titles the columns in a window at the open list's
// top (not a line to choose), which goes when the list closes.
TEST_F(ControlWindowTest, TabbedComboListShowsItsColumnTitlesWhileOpen) {
  SetCell(3, 3, GX_IDS_CTRL_TABBED_DROPDOWNLIST, "1", "Key\tName\tKind\n1\tRed\tWarm\n2\tBlue\tCold",
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}});
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  auto* pCell = static_cast<CGXTabbedComboBoxWnd*>(grid->GetActiveCellControl());
  ASSERT_TRUE(pCell != nullptr && pCell->IsKindOf(&CGXTabbedComboBoxWnd::classCGXTabbedComboBoxWnd));
  HWND hCombo = static_cast<HWND>(pCell->GetWnd());
  EXPECT_EQ(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0), 2);
  AltDown();
  ASSERT_TRUE(::SendMessageA(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0);
  HWND hTitle = static_cast<HWND>(pCell->GetTitleWnd());
  ASSERT_NE(hTitle, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hTitle));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(hCombo, &info));
  RECT rcTitle{}, rcList{};
  ::GetWindowRect(hTitle, &rcTitle);
  ::GetWindowRect(info.hwndList, &rcList);
  EXPECT_EQ(rcTitle.left, rcList.left);
  EXPECT_LE(rcTitle.bottom, rcList.top);  // the lines below their titles
  EXPECT_GT(rcTitle.bottom - rcTitle.top, 4);
  Key(VK_ESCAPE);
  EXPECT_EQ(::SendMessageA(hCombo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_FALSE(::IsWindowVisible(hTitle));
  EXPECT_EQ(Value(3, 3), "1");
}

TEST_F(ControlWindowTest, AClickOnAnEditCellsTextPutsTheCaretThereAndTypingGoesIn) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "abcdef");
  SetCell(3, 1, GX_IDS_CTRL_EDIT, "abcdef");
  // The cell's text starts at its 2-pixel margin, in the cell's font; one pixel past "abc" is on the "d".
  CGXStyle cell;
  grid->ComposeStyleRowCol(2, 1, cell);
  CGXTextMeasurer* pMeasurer = grid->WndGetMeasurer(&cell.GetFont());
  ASSERT_NE(pMeasurer, nullptr);
  const int xD = CellRect(2, 1).left + 2 + (int)pMeasurer->GetTextExtent("abc", 3).cx + 1;
  Click(CPoint(xD, CellRect(2, 1).CenterPoint().y));
  EXPECT_EQ(Current(), "2,1");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(Caret(hEdit), 3);
  WinType(hEdit, "X");
  EXPECT_EQ(WindowText(hEdit), "abcXdef");
  EXPECT_EQ(Caret(hEdit), 4);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), "abcXdef");
  // Beside the text a click only makes the cell current: typed text replaces the cell's.
  Click(CPoint(CellRect(3, 1).right - 4, CellRect(3, 1).CenterPoint().y));
  EXPECT_EQ(Current(), "3,1");
  EXPECT_FALSE(::IsWindowVisible(CellWindow()));
  Type("Y");
  Key(VK_RETURN);
  EXPECT_EQ(Value(3, 1), "Y");
}

TEST_F(ControlWindowTest, AnAutoSizeEditCellGrowsItsColumnOrItsRowWhileTyping) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_EDIT).SetValue("").SetAutoSize(TRUE).SetWrapText(FALSE);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 2, 2, 2), style));
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle(style).SetAutoSize(FALSE)));
  const int nWidth = grid->GetColWidth(2);
  const std::string sLong((size_t)nWidth / 2, 'w');  // wider than the column in any font
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  Type(sLong.c_str());
  Key(VK_RETURN);
  EXPECT_EQ(grid->GetColWidth(2), nWidth);  // without the switch the text scrolls in its cell
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
  Type(sLong.substr(0, 2).c_str());
  EXPECT_EQ(grid->GetColWidth(2), nWidth);
  HWND hEdit = CellWindow();
  WinType(hEdit, sLong.c_str() + 2);
  const int nGrown = grid->GetColWidth(2);
  CGXStyle cell;
  grid->ComposeStyleRowCol(2, 2, cell);
  CGXTextMeasurer* pMeasurer = grid->WndGetMeasurer(&cell.GetFont());
  ASSERT_NE(pMeasurer, nullptr);
  EXPECT_GT(nGrown, (int)pMeasurer->GetTextExtent(sLong.c_str(), (int)sLong.size()).cx);
  EXPECT_LT(nGrown, 640);
  // The window follows the cell and shows the whole text.
  RECT wr;
  ::GetWindowRect(hEdit, &wr);
  EXPECT_GT(wr.right - wr.left, nWidth);
  EXPECT_EQ(WindowText(hEdit), sLong);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 2), sLong);
  EXPECT_EQ(grid->GetColWidth(2), nGrown);
  // A wrapped cell keeps its width and grows its row to the lines.
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(5, 3, 5, 3), CGXStyle(style).SetWrapText(TRUE)));
  const int nHeight = grid->GetRowHeight(5), nColWidth = grid->GetColWidth(3);
  ASSERT_TRUE(grid->ChangeCurrentCell(5, 3));
  Type(sLong.substr(0, 1).c_str());
  std::string sWords;
  for (int i = 0; i < 20; ++i)
    sWords += "wwww ";
  WinType(CellWindow(), sWords.c_str());
  EXPECT_GT(grid->GetRowHeight(5), nHeight);
  EXPECT_EQ(grid->GetColWidth(3), nColWidth);
  WinKey(CellWindow(), VK_RETURN, '\r');
}

TEST_F(ControlWindowTest, SwitchingTheEditWindowsAlignmentOrReadingOrderChangesTheCell) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("ab");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  auto stored = [&]() {
    CGXStyle style;
    grid->GetStyleRowCol(2, 1, style);
    return style;
  };
  ::SetWindowLongA(hEdit, GWL_STYLE, ::GetWindowLongA(hEdit, GWL_STYLE) | ES_RIGHT);
  Pump();
  ASSERT_TRUE(stored().GetInclude(CGXStyle::gxHAlign));
  EXPECT_EQ((int)stored().GetHAlignValue(), 2);
  ::SetWindowLongA(hEdit, GWL_EXSTYLE, ::GetWindowLongA(hEdit, GWL_EXSTYLE) | WS_EX_RTLREADING);
  Pump();
  EXPECT_EQ(std::string((LPCTSTR)stored().GetCustomAttr(GX_IDS_UA_RTLREADING).GetValue()), "1");
  ::SetWindowLongA(hEdit, GWL_STYLE, ::GetWindowLongA(hEdit, GWL_STYLE) & ~(ES_RIGHT | ES_CENTER));
  Pump();
  EXPECT_EQ((int)stored().GetHAlignValue(), 0);
  // The editing goes on in the same window with the text typed so far.
  EXPECT_EQ(CellWindow(), hEdit);
  EXPECT_TRUE(grid->GetActiveCellControl()->IsActive());
  WinType(CellWindow(), "c");
  WinKey(CellWindow(), VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), "abc");
  EXPECT_EQ(std::string((LPCTSTR)stored().GetCustomAttr(GX_IDS_UA_RTLREADING).GetValue()), "1");
}

}  // namespace
