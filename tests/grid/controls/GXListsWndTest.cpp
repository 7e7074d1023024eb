// The list box and check-list combo cells in a real grid window under Wine, edited by the mouse: a
// click on a list box cell starts editing on the line under the pointer and leaving the cell stores
// it, its list in the cell's font on the cell's colour, shown only where the cell shows when it is
// scrolled under the frozen rows; the check list opens from its button, ticks by clicks and Space, and
// closing it in any way (Tab, a click outside, the focus going elsewhere) stores the mask once.
#include "ControlWindowFixture.h"

namespace {

const char* const kColours = "Red\nGreen\nBlue\nYellow";

// The fixture under a name of its own: each test program's file has its own copy of the fixture.
class ListsWindowTest : public ControlWindowTest {};

TEST_F(ListsWindowTest, ListBoxClickPicksTheLineUnderThePointerAndLeavingStoresIt) {
  grid->SetRowHeight(2, 2, 100);
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Green", kColours);
  // The height of the list's lines in the cell's font, from the window shown once.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->GetActiveCellControl()->SetActive(TRUE);
  grid->GetActiveCellControl()->Refresh();
  grid->UpdateWindow();
  HWND hList = ::FindWindowExA(grid->m_hWnd, nullptr, "GXLISTBOX", nullptr);
  ASSERT_NE(hList, nullptr);
  const int h = (int)::SendMessageA(hList, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(h, 0);
  grid->GetActiveCellControl()->SetActive(FALSE);
  ASSERT_TRUE(grid->ChangeCurrentCell(6, 3));
  ASSERT_EQ(Value(2, 1), "Green");
  const CRect cell = CellRect(2, 1);
  Click(CPoint(cell.left + 12, cell.top + 3 * h + h / 2));  // Yellow
  EXPECT_EQ(Current(), "2,1");
  EXPECT_TRUE(::IsWindowVisible(hList));
  EXPECT_EQ(::GetFocus(), hList);
  CString s;
  grid->GetActiveCellControl()->GetCurrentText(s);
  EXPECT_EQ(std::string(s), "Yellow");
  const int nStores = grid->nStores;
  Click(CellRect(6, 3).CenterPoint());
  EXPECT_EQ(Current(), "6,3");
  EXPECT_EQ(grid->nStores - nStores, 1);
  EXPECT_EQ(Value(2, 1), "Yellow");
  EXPECT_FALSE(::IsWindowVisible(hList));

  // A click on the list of a read-only cell picks nothing that is stored.
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 1, 2, 1), ro));
  Click(CPoint(cell.left + 12, cell.top + h / 2));  // Red
  Click(CellRect(6, 3).CenterPoint());
  EXPECT_EQ(Value(2, 1), "Yellow");

  // The list shows the lines in the cell's font.
  grid->SetRowHeight(4, 4, 100);
  SetCell(4, 1, GX_IDS_CTRL_LISTBOX, "Green", kColours);
  CGXStyle large;
  large.SetFont(CGXFont().SetSize(20));
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(4, 1, 4, 1), large));
  Click(CellRect(4, 1).CenterPoint());
  ASSERT_TRUE(::IsWindowVisible(hList));
  LOGFONTA lf{};
  ASSERT_NE(::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(hList, WM_GETFONT, 0, 0)), sizeof lf, &lf), 0);
  EXPECT_GE(std::abs(lf.lfHeight), 20);
  EXPECT_GT((int)::SendMessageA(hList, LB_GETITEMHEIGHT, 0, 0), h);
  Key(VK_ESCAPE);
}

// The check list opens from its button; clicks and Space tick; Tab, a click on another cell and the
// focus going to another window each close it and store the ticks once.
TEST_F(ListsWindowTest, CheckListOpensByItsButtonTicksByClicksAndStoresOnEveryClose) {
  struct Case {
    const char* pszHow;
    std::function<void()> close;
    const char* pszCurrent;
  } cases[] = {
      {"Tab", [&] { Key(VK_TAB); }, "5,3"},
      {"a click on another cell", [&] { Click(CellRect(8, 4).CenterPoint()); }, "8,4"},
      {"the focus elsewhere", [&] { ::SetFocus(m_hOther), Pump(); }, "5,2"},
  };
  for (const Case& c : cases) {
    SetCell(5, 2, GX_IDS_CTRL_CHECKLIST_COMBOBOX, "1", "No Edit\nFixed Year\nFixed Month\nFixed Day");
    ASSERT_TRUE(grid->ChangeCurrentCell(7, 1));
    ::SetFocus(grid->m_hWnd);
    const CRect r = CellRect(5, 2);
    Click(r.CenterPoint());
    ASSERT_EQ(Current(), "5,2") << c.pszHow;
    Click(CPoint(r.right - 8, r.top + r.Height() / 2));  // the arrow button
    HWND hList = OpenList();
    ASSERT_NE(hList, nullptr) << c.pszHow;
    ClickListLine(hList, 0);  // Fixed Year off
    ClickListLine(hList, 2);  // Fixed Day on
    ClickListLine(hList, 1);  // Fixed Month on
    EXPECT_EQ(OpenList(), hList) << c.pszHow;  // clicks never close the list
    const int nStores = grid->nStores;
    c.close();
    EXPECT_EQ(OpenList(), nullptr) << c.pszHow;
    EXPECT_EQ(grid->nStores - nStores, 1) << c.pszHow;
    EXPECT_EQ(Value(5, 2), "6") << c.pszHow;
    EXPECT_EQ(Current(), c.pszCurrent) << c.pszHow;
  }
}

// The edited list stands on the cell's own colour, below its lines too.
TEST_F(ListsWindowTest, ListBoxShowsTheCellsInteriorBehindItsLines) {
  grid->SetRowHeight(2, 2, 120);
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Green", kColours);
  CGXStyle yellow;
  yellow.SetInterior(RGB(255, 255, 0));
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 1, 2, 1), yellow));
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->GetActiveCellControl()->SetActive(TRUE);
  grid->GetActiveCellControl()->Refresh();
  grid->UpdateWindow();
  Pump();
  HWND hList = ::FindWindowExA(grid->m_hWnd, nullptr, "GXLISTBOX", nullptr);
  ASSERT_TRUE(hList != nullptr && ::IsWindowVisible(hList));
  // Painted into a bitmap as the window paints itself: erased, then its lines.
  RECT rc;
  ::GetClientRect(hList, &rc);
  HDC hScreen = ::GetDC(hList);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBmp = ::CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
  HGDIOBJ hOld = ::SelectObject(hDC, hBmp);
  ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::SendMessageA(hList, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0);
  ::SendMessageA(hList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hDC), PRF_CLIENT);
  const int nLine = (int)::SendMessageA(hList, LB_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(::GetPixel(hDC, rc.right / 2, rc.bottom - 3) & 0xFFFFFF, RGB(255, 255, 0));
  EXPECT_EQ(::GetPixel(hDC, rc.right - 3, nLine / 2) & 0xFFFFFF, RGB(255, 255, 0));
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBmp);
  ::DeleteDC(hDC);
  ::ReleaseDC(hList, hScreen);
  Key(VK_ESCAPE);
}

// An edited list box cell scrolled partly under the frozen rows shows only where the cell shows: the
// frozen cells above it stay visible and take their own clicks.
TEST_F(ListsWindowTest, ListBoxUnderTheFrozenRowsShowsOnlyBelowThem) {
  ASSERT_TRUE(grid->SetFrozenRows(2));
  SetCell(4, 1, GX_IDS_CTRL_LISTBOX, "Green", kColours);
  ASSERT_TRUE(grid->SetCoveredCellsRowCol(4, 1, 9, 1));
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 1));
  grid->GetActiveCellControl()->SetActive(TRUE);
  grid->SetTopRow(6);
  grid->GetActiveCellControl()->Refresh();
  grid->UpdateWindow();
  Pump();
  HWND hList = ::FindWindowExA(grid->m_hWnd, nullptr, "GXLISTBOX", nullptr);
  ASSERT_TRUE(hList != nullptr && ::IsWindowVisible(hList));
  const int nFrozenBottom = grid->CalcRectFromRowCol(2, 1).bottom;
  RECT rcList;
  ::GetWindowRect(hList, &rcList);
  ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&rcList), 2);
  // What of the list shows, in the grid's coordinates.
  HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
  RECT shown = rcList;
  if (::GetWindowRgn(hList, hRgn) != ERROR) {
    ::GetRgnBox(hRgn, &shown);
    ::OffsetRect(&shown, rcList.left, rcList.top);
  }
  ::DeleteObject(hRgn);
  EXPECT_GE(shown.top, nFrozenBottom);
  EXPECT_GT(shown.bottom, shown.top);
  POINT frozen{(rcList.left + rcList.right) / 2, nFrozenBottom - 4};
  ::ClientToScreen(grid->m_hWnd, &frozen);
  EXPECT_EQ(::WindowFromPoint(frozen), grid->m_hWnd);
  // Scrolled back into view whole, the list shows whole again.
  grid->SetTopRow(3);
  grid->GetActiveCellControl()->Refresh();
  grid->UpdateWindow();
  Pump();
  ASSERT_TRUE(::IsWindowVisible(hList));
  HRGN hWhole = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(::GetWindowRgn(hList, hWhole), ERROR);
  ::DeleteObject(hWhole);
  Key(VK_ESCAPE);
}

}  // namespace
