// The selecting, resizing and merged-cells features in a real grid window under Wine, driven by
// mouse messages as a user drives them: a drag over cells selects and shows them inverted, a
// dragged column or row boundary moves what is drawn and stores the size (undoable), a double
// click gives the size back, and equal neighbours are painted as one cell without the lines
// between them.
#include <windows.h>

#include "GXMergeCellsImp.h"
#include "GridWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The grid painted into a 32-bit bitmap of its client size.
class Picture {
 public:
  Picture(CGXGridWnd& grid, int w, int h) : m_w(w) {
    HDC hScreen = ::GetDC(nullptr);
    m_hDC = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(m_hDC, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    m_pBits = static_cast<const DWORD*>(pBits);
    m_hOld = ::SelectObject(m_hDC, m_hBitmap);
    grid.DrawGrid(m_hDC, CRect(0, 0, w, h));
    ::GdiFlush();
  }
  ~Picture() {
    ::SelectObject(m_hDC, m_hOld);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hDC);
  }
  COLORREF At(int x, int y) const {
    const DWORD p = m_pBits[(size_t)y * (size_t)m_w + (size_t)x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int m_w;
  HDC m_hDC;
  HBITMAP m_hBitmap;
  HGDIOBJ m_hOld;
  const DWORD* m_pBits = nullptr;
};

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

}  // namespace
