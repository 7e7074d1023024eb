// The selecting, resizing, frame and spanned-cells features in a real grid window under Wine,
// driven by mouse messages as a user drives them: a drag over cells selects and shows them
// inverted, a dragged column or row boundary shows its old place (the drag-line window) and its
// new one (an inverted line) while the button is held, then moves what is drawn and stores the
// size (undoable), a double click gives the size back, the selection frame's handle comes off and
// the frame is switched off, equal neighbours are painted as one cell without the lines between
// them, a cover made in one window repaints another window on the same cells, the grid drawn
// cell by cell looks as the grid's own paint draws it, the paint through an off-screen bitmap (a
// boundary tracked live) shows what the window's own paint shows, a dragged block of rows
// shows the line where it would land, a grid of the program's own kind sees the clicks and the
// steps of a row drag, and a cell's edit window follows its cell when a row or column is resized
// while it edits.
#include <windows.h>

#include "FeatureTestSupport.h"
#include "GXControls.h"
#include "GXEditStandIn.h"
#include "GXExcelLikeFrameImp.h"
#include "GXGridWnd.h"
#include "GXMergeCellsImp.h"
#include "GXUserResizeCellsImp.h"
#include "GridWindowTestSupport.h"
#include "GridPicture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class UserFeaturesWindowTest : public GridWindowTest {
 protected:
  void SetUp() override {
    CreateParent("grid test", 700, 500);
    grid = AddGrid(0, 0, 640, 480, 21100);
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->SetRowCount(30));
    ASSERT_TRUE(grid->SetColCount(8));
    ASSERT_NE(nullptr, grid->GetUserSelectRangeImp());
    ASSERT_NE(nullptr, grid->GetUserResizeCellsImp());
    ::SetFocus(grid->m_hWnd);
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  static LPARAM At(CPoint pt) { return MAKELPARAM(pt.x, pt.y); }
  CPoint Inside(ROWCOL r, ROWCOL c) {
    CRect rect = grid->CalcRectFromRowCol(r, c);
    return CPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  }
  void Drag(CPoint from, CPoint to) {
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(from));
    grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2)));
    grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(to));
    grid->SendMessage(WM_LBUTTONUP, 0, At(to));
    Pump();
  }
  CGXGridWnd* grid = nullptr;
};

TEST_F(UserFeaturesWindowTest, DragSelectShowsTheBlockInverted) {
  Drag(Inside(3, 2), Inside(6, 4));
  const CGXRangeList& sel = grid->GetParam()->m_selection;
  ASSERT_EQ(1, sel.GetCount());
  EXPECT_EQ(CGXCellRange(3, 2, 6, 4), *sel.GetRangeAt(sel.GetHeadPosition()));
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  Picture pic(*grid, 640, 480);
  const CRect in = grid->CalcRectFromRowCol(5, 3), out = grid->CalcRectFromRowCol(8, 3);
  EXPECT_EQ((~window) & 0xFFFFFF, pic.At(in.left + 3, in.top + 3));
  EXPECT_EQ(window, pic.At(out.left + 3, out.top + 3));
  // A plain click elsewhere leaves the current cell and no selection.
  Drag(Inside(10, 5), Inside(10, 5));
  EXPECT_EQ(0, sel.GetCount());
}

TEST_F(UserFeaturesWindowTest, DraggingAColumnEdgeMovesTheDisplayAndStoresTheWidth) {
  const CRect head = grid->CalcRectFromRowCol(0, 2);
  const int nOld = grid->GetColWidth(2);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(CPoint(head.right - 1, head.top + 3)));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  EXPECT_TRUE(grid->m_userTrack.bResizeActive);
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 20, head.top + 3)));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 40, head.top + 3)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(head.right + 40, head.top + 3)));
  Pump();
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  EXPECT_EQ(nOld + 40, grid->GetColWidth(2));
  // The grid line that ends column 2 is drawn at its new place, and none at the old one.
  const CRect cell = grid->CalcRectFromRowCol(4, 2);
  EXPECT_EQ(head.right + 40, cell.right);
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  {
    Picture pic(*grid, 640, 480);
    EXPECT_NE(window, pic.At(cell.right - 1, cell.top + 3));
    EXPECT_EQ(window, pic.At(head.right - 1, cell.top + 3));
  }
  ASSERT_TRUE(grid->Undo());
  EXPECT_EQ(nOld, grid->GetColWidth(2));
}

// What the window shows: one pixel of the grid's window as it is on the screen.
COLORREF ScreenPixel(HWND hWnd, int x, int y) {
  HDC hDC = ::GetDC(hWnd);
  const COLORREF c = ::GetPixel(hDC, x, y);
  ::ReleaseDC(hWnd, hDC);
  return c;
}

TEST_F(UserFeaturesWindowTest, WhileAColumnEdgeIsDraggedItsOldAndNewPlacesAreShown) {
  const CRect head = grid->CalcRectFromRowCol(0, 2), body = grid->CalcRectFromRowCol(5, 2);
  const int y = body.top + body.Height() / 2;
  const COLORREF window = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  // Single columns resized, with the drag-line window and the inverted line (no preview).
  grid->GetParam()->m_nAllowResizeCol = GX_RESIZE_SINGLE;
  ::UpdateWindow(grid->m_hWnd);
  ASSERT_EQ(window, ScreenPixel(grid->m_hWnd, head.right + 19, y));
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(CPoint(head.right - 1, head.top + 3)));
  Pump();
  // The drag-line window stands on the boundary where the drag began, down the visible rows.
  const CString& sClass = GXGetAppState()->m_sDragLineWndClass;
  HWND hLine = ::FindWindowExA(grid->m_hWnd, nullptr, sClass, nullptr);
  ASSERT_NE(hLine, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hLine));
  RECT rLine;
  ::GetWindowRect(hLine, &rLine);
  ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&rLine), 2);
  EXPECT_EQ(head.right - 1, rLine.left);
  EXPECT_EQ(1, rLine.right - rLine.left);
  EXPECT_GT(rLine.bottom, y);
  // The boundary where the pointer is now is an inverted line.
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 20, head.top + 3)));
  EXPECT_EQ((~window) & 0xFFFFFF, ScreenPixel(grid->m_hWnd, head.right + 19, y));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 30, head.top + 3)));
  EXPECT_EQ(window, ScreenPixel(grid->m_hWnd, head.right + 19, y));
  EXPECT_EQ((~window) & 0xFFFFFF, ScreenPixel(grid->m_hWnd, head.right + 29, y));
  // Released: both marks go, and the column ends at the new place.
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(head.right + 30, head.top + 3)));
  Pump();
  EXPECT_EQ(nullptr, ::FindWindowExA(grid->m_hWnd, nullptr, sClass, nullptr));
  EXPECT_EQ(window, ScreenPixel(grid->m_hWnd, head.right + 19, y));
  EXPECT_EQ(head.right + 30, grid->CalcRectFromRowCol(5, 2).right);
}

TEST_F(UserFeaturesWindowTest, TheFrameOfSelectedRowsLosesItsHandleAndIsSwitchedOff) {
  grid->GetParam()->m_bExcelLikeFrame = TRUE;
  const CRect h2 = grid->CalcRectFromRowCol(2, 0), h3 = grid->CalcRectFromRowCol(3, 0);
  Drag(CPoint(h2.left + 5, h2.top + h2.Height() / 2), CPoint(h3.left + 5, h3.top + h3.Height() / 2));
  const CRect below = grid->CalcRectFromRowCol(4, 1);
  // The handle of whole rows sits at the bottom-left, reaching into row 4.
  const CPoint handle(below.left + 5, below.top + 2);
  const COLORREF window = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  auto pixel = [&](CPoint pt) {
    Picture pic(*grid, 640, 480);
    return pic.At(pt.x, pt.y);
  };
  ASSERT_NE(window, pixel(handle));
  grid->HideExcelLikeFrame();
  EXPECT_EQ(window, pixel(handle));
  grid->HideExcelLikeFrame();
  EXPECT_NE(window, pixel(handle));
  // Switched off, no frame is drawn; the window was told to repaint it.
  ::ValidateRect(grid->m_hWnd, nullptr);
  EXPECT_FALSE(grid->ShowExcelLikeFrame(TRUE, FALSE));
  RECT update;
  EXPECT_TRUE(::GetUpdateRect(grid->m_hWnd, &update, FALSE));
  EXPECT_EQ(window, pixel(handle));
  EXPECT_TRUE(grid->ShowExcelLikeFrame(FALSE, FALSE));
  EXPECT_NE(window, pixel(handle));
}

TEST_F(UserFeaturesWindowTest, ACoverInOneWindowRepaintsAnotherOnTheSameCells) {
  CGXGridWnd other;
  other.m_bQuietMessages = TRUE;
  other.AttachParam(grid->GetParam(), FALSE);
  ASSERT_TRUE(other.CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, m_hParent,
                             reinterpret_cast<HMENU>(21101)));
  other.SetUpGrid();
  Pump();
  ::ValidateRect(other.m_hWnd, nullptr);
  ASSERT_TRUE(grid->SetCoveredCellsRowCol(2, 2, 4, 3));
  RECT update;
  ASSERT_TRUE(::GetUpdateRect(other.m_hWnd, &update, FALSE));
  const CRect covered = other.RangeToClientRect(2, 2, 4, 3);
  EXPECT_LE(update.left, covered.left);
  EXPECT_GE(update.bottom, covered.bottom);
  Pump();
  // Drawn once, as one cell: no grid line inside the cover.
  Picture pic(other, 640, 480);
  const COLORREF window = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  const CRect first = other.RangeToClientRect(2, 2, 2, 2), whole = other.RangeToClientRect(2, 2, 4, 3);
  ASSERT_LT(first.right, whole.right);
  EXPECT_EQ(window, pic.At(first.right - 1, first.top + 5));
  EXPECT_NE(window, pic.At(whole.right - 1, first.top + 5));
  other.DestroyWindow();
}

TEST_F(UserFeaturesWindowTest, CellByCellDrawingShowsWhatThePaintShows) {
  grid->SetValueRange(CGXCellRange(2, 2, 2, 2), "a text that wraps in its cell");
  ASSERT_TRUE(grid->SetCoveredCellsRowCol(4, 2, 6, 3));
  grid->SetValueRange(CGXCellRange(4, 2, 4, 2), "covered");
  const DWORD yellow = RGB(255, 255, 0);
  grid->SetStyleRange(CGXCellRange(8, 2, 8, 3), CGXStyle().SetInterior(yellow));
  grid->GetParam()->m_selection.AddTail(new CGXCellRange(10, 1, 11, 4));
  auto pixels = [&] {
    Picture pic(*grid, 640, 480);
    std::vector<COLORREF> out;
    for (int y = 0; y < 480; y += 1)
      for (int x = 0; x < 640; x += 1)
        out.push_back(pic.At(x, y));
    return out;
  };
  const std::vector<COLORREF> engine = pixels();
  grid->GetParam()->m_bOldDrawing = TRUE;
  EXPECT_EQ(engine, pixels());
  EXPECT_TRUE(grid->m_bOldDrawing);
  // Once drawn this way and the switch off again, the two yellow cells lose the line between them.
  grid->GetParam()->m_bOldDrawing = FALSE;
  const CRect left = grid->CalcRectFromRowCol(8, 2);
  Picture pic(*grid, 640, 480);
  EXPECT_EQ(yellow, pic.At(left.right - 1, left.top + 5));
  EXPECT_NE(yellow, pic.At(left.right - 1, left.bottom - 1));
}

TEST_F(UserFeaturesWindowTest, DraggingARowEdgeAndDoubleClickingItBack) {
  const CRect head = grid->CalcRectFromRowCol(3, 0);
  const int nOld = grid->GetRowHeight(3);
  Drag(CPoint(head.left + 5, head.bottom - 1), CPoint(head.left + 5, head.bottom + 15));
  EXPECT_EQ(nOld + 15, grid->GetRowHeight(3));
  EXPECT_EQ(grid->CalcRectFromRowCol(4, 0).top, head.top + nOld + 15);
  const CRect grown = grid->CalcRectFromRowCol(3, 0);
  grid->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(CPoint(grown.left + 5, grown.bottom - 1)));
  Pump();
  EXPECT_EQ(nOld, grid->GetRowHeight(3));
}

TEST_F(UserFeaturesWindowTest, MergedCellsArePaintedAsOne) {
  grid->SetStyleRange(CGXCellRange().SetTable(), CGXStyle().SetMergeCell(GX_MERGE_HORIZONTAL));
  grid->GetMergeCellsImp()->SetMergeCellsMode(grid, GX_MERGE_DELAYED, FALSE);
  grid->SetValueRange(CGXCellRange(4, 2, 4, 4), "same");
  grid->SetValueRange(CGXCellRange(6, 2, 6, 2), "one");
  grid->SetValueRange(CGXCellRange(6, 3, 6, 3), "two");
  // The first paint works the spans out; the picture after it shows them.
  { Picture first(*grid, 640, 480); }
  Picture pic(*grid, 640, 480);
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  const CRect merged = grid->CalcRectFromRowCol(4, 2), apart = grid->CalcRectFromRowCol(6, 2);
  const int x = grid->RangeToClientRect(4, 2, 4, 2).right - 1;
  EXPECT_EQ(window, pic.At(x, merged.bottom - 3));
  EXPECT_NE(window, pic.At(x, apart.bottom - 3));
}

// What the window shows: its client area as it is on the screen, after a full repaint.
std::vector<DWORD> ScreenShot(HWND hWnd) {
  ::InvalidateRect(hWnd, nullptr, FALSE);
  ::UpdateWindow(hWnd);
  RECT rc;
  ::GetClientRect(hWnd, &rc);
  HDC hWndDC = ::GetDC(hWnd);
  HDC hDC = ::CreateCompatibleDC(hWndDC);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = rc.right;
  bi.bmiHeader.biHeight = -rc.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* pBits = nullptr;
  HBITMAP hBitmap = ::CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
  HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
  ::BitBlt(hDC, 0, 0, rc.right, rc.bottom, hWndDC, 0, 0, SRCCOPY);
  ::GdiFlush();
  std::vector<DWORD> out;
  if (pBits != nullptr)
    out.assign(static_cast<DWORD*>(pBits), static_cast<DWORD*>(pBits) + (size_t)rc.right * (size_t)rc.bottom);
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hDC);
  ::ReleaseDC(hWnd, hWndDC);
  return out;
}

TEST_F(UserFeaturesWindowTest, ALiveBoundaryIsPaintedOffTheScreenAsTheWindowPaintsIt) {
  for (ROWCOL r = 1; r <= 12; ++r)
    grid->SetValueRange(CGXCellRange(r, 1, r, 3), ("text " + std::to_string(r)).c_str());
  grid->SelectRange(CGXCellRange(3, 2, 5, 3));
  Pump();
  // The paint through the bitmap shows what the paint onto the window shows.
  const std::vector<DWORD> direct = ScreenShot(grid->m_hWnd);
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(0, grid->ExchangeDrawMode(1));
  EXPECT_EQ(direct, ScreenShot(grid->m_hWnd));
  EXPECT_EQ(1, grid->ExchangeDrawMode(0));
  // A live drag shows the column at its new width while the button is held, leaves the drawing
  // mode as it was after each step and stores the width on release.
  grid->GetParam()->m_nAllowResizeCol = GX_RESIZE_SINGLE | GX_RESIZE_LIVE;
  const CRect head = grid->CalcRectFromRowCol(0, 2), body = grid->CalcRectFromRowCol(15, 2);
  const int nOld = grid->GetColWidth(2), y = body.top + body.Height() / 2;
  const COLORREF window = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(CPoint(head.right - 1, head.top + 3)));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 30, head.top + 3)));
  EXPECT_EQ(nOld + 30, grid->GetColWidth(2));
  EXPECT_EQ(0, grid->GetDrawMode());
  EXPECT_NE(window, ScreenPixel(grid->m_hWnd, head.right + 29, y));
  EXPECT_EQ(window, ScreenPixel(grid->m_hWnd, head.right - 1, y));
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(head.right + 30, head.top + 3)));
  Pump();
  EXPECT_EQ(nOld + 30, grid->GetColWidth(2));
  EXPECT_EQ(0, grid->GetDrawMode());
  ASSERT_TRUE(grid->Undo());
  EXPECT_EQ(nOld, grid->GetColWidth(2));
}

TEST_F(UserFeaturesWindowTest, DraggedRowsShowWhereTheyWouldLand) {
  for (ROWCOL r = 1; r <= 12; ++r)
    grid->SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(r).c_str());
  Drag(Inside(3, 0), Inside(4, 0));
  ASSERT_EQ(1, grid->GetParam()->m_selection.GetCount());
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(3, 0)));
  ASSERT_TRUE(grid->m_userTrack.bDragMoveActive);
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  // Over row 8 the drag line lies on row 8's top edge, across the grid.
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Inside(8, 0)));
  Pump();
  const CString& sClass = GXGetAppState()->m_sDragLineWndClass;
  HWND hLine = ::FindWindowExA(grid->m_hWnd, nullptr, sClass, nullptr);
  ASSERT_NE(hLine, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hLine));
  RECT rLine;
  ::GetWindowRect(hLine, &rLine);
  ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&rLine), 2);
  const CRect row8 = grid->CalcRectFromRowCol(8, 0);
  EXPECT_EQ(row8.top - 1, rLine.top);
  EXPECT_EQ(1, rLine.bottom - rLine.top);
  EXPECT_GT(rLine.right, grid->CalcRectFromRowCol(8, 3).right);
  // Dropped there: rows 3 and 4 now stand in front of row 8, and the line is gone.
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(8, 0)));
  Pump();
  EXPECT_EQ(nullptr, ::FindWindowExA(grid->m_hWnd, nullptr, sClass, nullptr));
  EXPECT_FALSE(grid->m_userTrack.bDragMoveActive);
  const char* expected[] = {"1", "2", "5", "6", "7", "3", "4", "8"};
  for (ROWCOL r = 1; r <= 8; ++r)
    EXPECT_EQ(CString(expected[r - 1]), grid->GetValueRowCol(r, 1)) << r;
}

// A grid of the program's own kind that watches the clicks and the steps of a row drag reach it.
class WatchingGridWnd : public CGXGridWnd {
 public:
  BOOL OnLeftClickCell(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) override {
    calls.push_back("click " + std::to_string(nRow) + "," + std::to_string(nCol));
    return CGXGridWnd::OnLeftClickCell(nRow, nCol, nFlags, point);
  }
  BOOL OnSelDragStart(ROWCOL nRow, ROWCOL nCol) override {
    calls.push_back("start " + std::to_string(nRow) + "," + std::to_string(nCol));
    return CGXGridWnd::OnSelDragStart(nRow, nCol);
  }
  void OnSelDragMove(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) override {
    calls.push_back("move " + std::to_string(nFirst) + "-" + std::to_string(nLast) + " to " +
                    std::to_string(nTargetRow) + "," + std::to_string(nTargetCol));
    CGXGridWnd::OnSelDragMove(nFirst, nLast, nTargetRow, nTargetCol);
  }
  BOOL OnSelDragDrop(ROWCOL nFirst, ROWCOL nLast, ROWCOL nTargetRow, ROWCOL nTargetCol) override {
    calls.push_back("drop " + std::to_string(nFirst) + "-" + std::to_string(nLast) + " at " +
                    std::to_string(nTargetRow) + "," + std::to_string(nTargetCol));
    return CGXGridWnd::OnSelDragDrop(nFirst, nLast, nTargetRow, nTargetCol);
  }
  std::vector<std::string> calls;
};

class WatchingWindowTest : public UserFeaturesWindowTest {
 protected:
  void SetUp() override {
    CreateParent("grid test", 700, 500);
    watching = new WatchingGridWnd;
    grid = AddGrid(0, 0, 640, 480, 21100, nullptr, std::unique_ptr<CGXGridWnd>(watching));
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->SetRowCount(30));
    ASSERT_TRUE(grid->SetColCount(8));
    ::SetFocus(grid->m_hWnd);
    Pump();
  }
  WatchingGridWnd* watching = nullptr;  // owned by the fixture's list of grids
  std::pair<ROWCOL, ROWCOL> Current() {
    ROWCOL r = 0, c = 0;
    grid->GetActiveCell(r, c);
    return {r, c};
  }
};

TEST_F(WatchingWindowTest, ADerivedGridSeesClicksOnTheirCellAndTheStepsOfARowDrag) {
  // A click, and a drag over cells: the click makes the cell current, the drag still selects.
  Drag(Inside(4, 3), Inside(4, 3));
  EXPECT_EQ(std::make_pair(ROWCOL(4), ROWCOL(3)), Current());
  Drag(Inside(3, 2), Inside(6, 4));
  const CGXRangeList& sel = grid->GetParam()->m_selection;
  ASSERT_EQ(1, sel.GetCount());
  EXPECT_EQ(CGXCellRange(3, 2, 6, 4), *sel.GetRangeAt(sel.GetHeadPosition()));
  // The releases on cells were their controls'; the click hook hears a header's, on its own cell.
  EXPECT_TRUE(watching->calls.empty());
  Drag(Inside(5, 0), Inside(5, 0));
  EXPECT_EQ((std::vector<std::string>{"click 5,0"}), watching->calls);
  // Rows 2 and 3 selected by their headers, then dragged by row 2's header to row 6.
  for (ROWCOL r = 1; r <= 8; ++r)
    grid->SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(r).c_str());
  Drag(Inside(2, 0), Inside(3, 0));
  watching->calls.clear();
  Drag(Inside(2, 0), Inside(6, 0));
  EXPECT_EQ((std::vector<std::string>{"start 2,0", "move 2-3 to 4,0", "move 2-3 to 6,0", "drop 2-3 at 6,0"}),
            watching->calls);
  const char* expected[] = {"1", "4", "5", "2", "3", "6", "7", "8"};
  for (ROWCOL r = 1; r <= 8; ++r)
    EXPECT_EQ(CString(expected[r - 1]), grid->GetValueRowCol(r, 1)) << r;
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
}

TEST_F(WatchingWindowTest, AReleaseAfterTheMouseWasTakenIsNoClickAndAHeaderDoubleClickIsASecondPress) {
  // Another window takes the mouse while the button is held on a row header: the release that
  // follows is no click.
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(5, 0)));
  ASSERT_EQ(::GetCapture(), grid->m_hWnd);
  ::SetCapture(m_hParent);
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(5, 0)));
  ::ReleaseCapture();
  EXPECT_TRUE(watching->calls.empty());
  // A double click on a column header that sorts nothing presses the header a second time: the
  // grid holds the mouse until the release, which is the header's click.
  grid->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(Inside(0, 3)));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(0, 3)));
  Pump();
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  EXPECT_EQ((std::vector<std::string>{"click 0,3"}), watching->calls);
  const CGXRangeList& sel = grid->GetParam()->m_selection;
  ASSERT_EQ(1, sel.GetCount());
  EXPECT_EQ(CGXCellRange().SetCols(3, 3), *sel.GetRangeAt(sel.GetHeadPosition()));
}

// Grids whose cells edit in real edit windows, one grid for each case.
class EditWindowResizeTest : public UserFeaturesWindowTest {
 protected:
  void SetUp() override { CreateParent("grid test", 700, 500); }
  void MakeGrid() {
    if (!m_grids.empty()) {
      m_grids.back()->DestroyWindow();
      m_grids.pop_back();
    }
    GXInstallCellControls();
    grid = AddGrid(0, 0, 640, 480, 21101);
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->SetRowCount(30));
    ASSERT_TRUE(grid->SetColCount(8));
    CGXStyle edit;
    edit.SetControl(GX_IDS_CTRL_EDIT);
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(1, 1, 30, 8), edit));
    ::SetFocus(grid->m_hWnd);
    Pump();
  }
  HWND EditWindow() {
    CGXControl* pControl = grid->GetActiveCellControl();
    return pControl != nullptr ? static_cast<HWND>(pControl->GetWnd()) : nullptr;
  }
  CRect WindowInGrid(HWND hWnd) {
    RECT r;
    ::GetWindowRect(hWnd, &r);
    ::MapWindowPoints(nullptr, grid->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return CRect(r.left, r.top, r.right, r.bottom);
  }
};

TEST_F(EditWindowResizeTest, TheEditWindowFollowsTheCellWhenAResizeEnds) {
  struct Case {
    const char* name;
    ROWCOL nRow, nCol;  // the edited cell
    BOOL bColumn;
    ROWCOL nLine;  // the row or column whose far boundary is dragged
    int nDelta;
  } cases[] = {
      {"the edited cell's column grows", 3, 2, TRUE, 2, 40},
      {"the edited cell's column shrinks", 3, 2, TRUE, 2, -30},
      {"a column in front of the cell grows", 3, 2, TRUE, 1, 30},
      {"the edited cell's row grows", 3, 2, FALSE, 3, 15},
      {"a row above the cell grows", 3, 2, FALSE, 1, 12},
      {"a column in front pushes the cell out of the window", 3, 5, TRUE, 1, 200},
      {"a row above pushes the cell out of the window", 20, 2, FALSE, 1, 150},
  };
  for (const Case& c : cases) {
    MakeGrid();
    ASSERT_TRUE(grid->ChangeCurrentCell(c.nRow, c.nCol)) << c.name;
    for (const char* psz = "ab"; *psz != 0; ++psz)
      grid->SendMessage(WM_CHAR, (WPARAM)(unsigned char)*psz, 1);
    Pump();
    const HWND hEdit = EditWindow();
    ASSERT_NE(hEdit, nullptr) << c.name;
    ASSERT_TRUE(::IsWindowVisible(hEdit)) << c.name;
    const CRect cellBefore = grid->CalcRectFromRowCol(c.nRow, c.nCol), editBefore = WindowInGrid(hEdit);
    const int nOld = c.bColumn ? grid->GetColWidth(c.nLine) : grid->GetRowHeight(c.nLine);
    const CRect head = c.bColumn ? grid->CalcRectFromRowCol(0, c.nLine) : grid->CalcRectFromRowCol(c.nLine, 0);
    const CPoint from = c.bColumn ? CPoint(head.right - 1, head.top + 3) : CPoint(head.left + 5, head.bottom - 1);
    const CPoint to = c.bColumn ? CPoint(head.right + c.nDelta, from.y) : CPoint(from.x, head.bottom + c.nDelta);
    Drag(from, to);
    ASSERT_EQ(nOld + c.nDelta, c.bColumn ? grid->GetColWidth(c.nLine) : grid->GetRowHeight(c.nLine)) << c.name;
    // Still editing, in the same window.
    ASSERT_EQ(hEdit, EditWindow()) << c.name;
    EXPECT_TRUE(grid->GetActiveCellControl()->IsActive()) << c.name;
    char sz[16] = {};
    ::GetWindowTextA(hEdit, sz, (int)sizeof sz);
    EXPECT_STREQ(sz, "ab") << c.name;
    CRect client;
    grid->GetClientRect(&client);
    const CRect cell = grid->CalcRectFromRowCol(c.nRow, c.nCol);
    EXPECT_NE(cellBefore, cell) << c.name;
    if (cell.bottom > client.bottom || cell.right > client.right) {
      // Pushed out of sight, the cell takes its window with it rather than leaving it over another.
      EXPECT_FALSE(::IsWindowVisible(hEdit)) << c.name;
      continue;
    }
    // The window keeps its place inside the cell's new rectangle.
    EXPECT_TRUE(::IsWindowVisible(hEdit)) << c.name;
    const CRect edit = WindowInGrid(hEdit);
    EXPECT_EQ(edit.left - cell.left, editBefore.left - cellBefore.left) << c.name;
    EXPECT_EQ(edit.top - cell.top, editBefore.top - cellBefore.top) << c.name;
    EXPECT_EQ(edit.right - cell.right, editBefore.right - cellBefore.right) << c.name;
    EXPECT_EQ(edit.bottom - cell.bottom, editBefore.bottom - cellBefore.bottom) << c.name;
  }
}

}  // namespace
