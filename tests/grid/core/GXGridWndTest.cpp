// A real grid window under Wine: built from a layout made in the test, painted into a memory bitmap and
// checked at the pixels that matter (headers, grid lines, frozen rows, the selection, a spanned cell, an
// interior colour), driven by keyboard and mouse messages, editing and storing a cell, scrolling, and
// inserting, removing and moving rows and columns with the display following.
#include <windows.h>

#include "GXCellTipWnd.h"
#include "GXControls.h"
#include "GXDIBPool.h"
#include "GXDrawingWin.h"
#include "GXEditStandIn.h"
#include "GXGridWnd.h"
#include "GXLongOperationImp.h"
#include "GXPlugin.h"
#include "GXStatic.h"

#include "GridTestSupport.h"
#include "GridPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace {

std::pair<ROWCOL, ROWCOL> Cell(ROWCOL nRow, ROWCOL nCol) { return {nRow, nCol}; }

class GridWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    m_hParent = ::CreateWindowExA(0, "STATIC", "grid test", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
    grid = std::make_unique<CGXGridWnd>();
    grid->m_bQuietMessages = TRUE;
    ASSERT_TRUE(grid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 640, 480,
                               m_hParent, reinterpret_cast<HMENU>(21100)));
    grid->SetUpGrid();
    ASSERT_TRUE(grid->SetRowCount(60));
    ASSERT_TRUE(grid->SetColCount(12));
    ::SetFocus(grid->m_hWnd);
    Pump();
  }
  void TearDown() override {
    if (grid != nullptr && grid->m_hWnd != nullptr)
      grid->DestroyWindow();
    grid.reset();
    ::DestroyWindow(m_hParent);
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  // Keys by messages; the modifier states are set in the thread's keyboard state, where the grid reads
  // them.
  void Key(UINT vk, BOOL bCtrl = FALSE, BOOL bShift = FALSE) {
    BYTE state[256];
    ::GetKeyboardState(state);
    BYTE saved[256];
    memcpy(saved, state, sizeof state);
    state[VK_CONTROL] = bCtrl ? 0x80 : 0;
    state[VK_SHIFT] = bShift ? 0x80 : 0;
    ::SetKeyboardState(state);
    grid->SendMessage(WM_KEYDOWN, vk, 1);
    grid->SendMessage(WM_KEYUP, vk, 0xC0000001);
    ::SetKeyboardState(saved);
  }
  void Type(const char* psz) {
    for (; *psz != 0; ++psz)
      grid->SendMessage(WM_CHAR, (WPARAM)(unsigned char)*psz, 1);
  }
  LPARAM At(CPoint pt) { return MAKELPARAM(pt.x, pt.y); }
  CPoint Inside(ROWCOL r, ROWCOL c) {
    CRect rect = grid->CalcRectFromRowCol(r, c);
    return CPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  }
  std::pair<ROWCOL, ROWCOL> Current() {
    ROWCOL r = 0, c = 0;
    if (!grid->GetActiveCell(r, c))
      return {0, 0};
    return {r, c};
  }
  HWND m_hParent = nullptr;
  std::unique_ptr<CGXGridWnd> grid;
};

TEST_F(GridWindowTest, SetUpFromTheWindowStylesAndALayout) {
  EXPECT_EQ(grid->GetScrollBarMode(GX_SBVERT), 10);
  EXPECT_EQ(grid->GetScrollBarMode(GX_SBHORZ), 10);
  EXPECT_TRUE(grid->IsInitialized());
  // Sizes follow the standard font as the window measures it.
  EXPECT_GT(grid->GetFontHeight(), 5);
  EXPECT_EQ(grid->GetRowHeight(1), (int)(1200 / (1000 / grid->GetFontHeight())));
  EXPECT_TRUE(::IsWindowVisible(grid->m_hWnd));
  EXPECT_EQ(grid->SendMessage(WM_GETDLGCODE) & 0x83, 0x83);
}

TEST_F(GridWindowTest, PaintsHeadersGridLinesFrozenRowsSelectionAndSpans) {
  CGXStyle red;
  red.SetInterior(RGB(255, 0, 0));
  grid->SetStyleRange(CGXCellRange(9, 4, 9, 4), red);
  grid->SetCoveredCellsRowCol(5, 2, 6, 3);
  grid->SelectRange(CGXCellRange(3, 2, 3, 2));
  Picture pic(*grid, 640, 480);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), window = ::GetSysColor(COLOR_WINDOW);
  // The top-left header is plain button face inside its 3-D edge.
  const CRect corner = grid->CalcRectFromRowCol(0, 0);
  EXPECT_EQ(pic.At(corner.left + 5, corner.top + 4), face);
  // A data cell's interior, and its grid line on the right.
  const CRect cell = grid->CalcRectFromRowCol(8, 2);
  EXPECT_EQ(pic.At(cell.left + 3, cell.top + 3), window);
  EXPECT_NE(pic.At(cell.right - 1, cell.top + 3), window);
  // The interior colour of a style.
  const CRect redCell = grid->CalcRectFromRowCol(9, 4);
  EXPECT_EQ(pic.At(redCell.left + 3, redCell.top + 3), RGB(255, 0, 0));
  // The selected cell is inverted.
  const CRect sel = grid->CalcRectFromRowCol(3, 2);
  EXPECT_EQ(pic.At(sel.left + 3, sel.top + 3), (~window) & 0xFFFFFF);
  // Inside the spanned cell no grid line parts columns 2 and 3 or rows 5 and 6.
  const CRect span = grid->CalcRectFromRowCol(5, 2);
  const CRect col2 = grid->RangeToClientRect(5, 2, 5, 2);
  EXPECT_EQ(span, grid->RangeToClientRect(5, 2, 6, 3));
  EXPECT_EQ(pic.At(col2.right - 1, col2.top + 3), window);
  EXPECT_EQ(pic.At(col2.left + 3, col2.bottom - 1), window);
  EXPECT_NE(pic.At(col2.right - 1, grid->CalcRectFromRowCol(8, 2).top + 3), window);
}

TEST_F(GridWindowTest, DrawingResourcesAreSharedUntilTheCachesAreReleased) {
  grid->FreeObjectCache();
  EXPECT_EQ(grid->GetGdiObjectCount(), 0u);
  CGXInteriorFill a, b, c;
  a.SetInterior(2, RGB(0, 0, 255), HS_CROSS).SetBackColor(RGB(255, 255, 255));
  b = a;
  c.SetInterior(2, RGB(0, 0, 255), HS_BDIAGONAL).SetBackColor(RGB(255, 255, 255));
  HBRUSH hA = grid->LookupBrush(a);
  ASSERT_NE(hA, nullptr);
  EXPECT_EQ(grid->LookupBrush(b), hA);
  EXPECT_NE(grid->LookupBrush(c), hA);
  const CGXBorderLine dotted(PS_DOT, 1, RGB(255, 0, 0));
  HPEN hPen = grid->LookupPen(dotted);
  ASSERT_NE(hPen, nullptr);
  EXPECT_EQ(grid->LookupPen(CGXBorderLine(PS_DOT, 1, RGB(255, 0, 0))), hPen);
  // A zoom of 150 makes the font half as large again.
  CGXFont font;
  font.SetFaceName("Arial").SetSize(10);
  LOGFONTA lf100{}, lf150{};
  ASSERT_NE(::GetObjectA(grid->LookupFont(font, 100), sizeof lf100, &lf100), 0);
  ASSERT_NE(::GetObjectA(grid->LookupFont(font, 150), sizeof lf150, &lf150), 0);
  EXPECT_NEAR(std::abs(lf150.lfHeight), std::abs(lf100.lfHeight) * 3 / 2, 1);
  // A paint starts afresh and keeps what it made until the next release; a release deletes it all,
  // unless kept.
  { Picture pic(*grid, 200, 100); }
  EXPECT_GT(grid->GetGdiObjectCount(), 0u);
  EXPECT_EQ(::GetObjectType(hPen), 0u);
  hA = grid->LookupBrush(a);
  grid->m_bKeepGdiObjects = TRUE;
  grid->FreeObjectCache();
  EXPECT_EQ(grid->LookupBrush(a), hA);
  grid->m_bKeepGdiObjects = FALSE;
  grid->FreeObjectCache();
  EXPECT_EQ(grid->GetGdiObjectCount(), 0u);
  EXPECT_EQ(::GetObjectType(hA), 0u);
}

TEST_F(GridWindowTest, TheGridContextMeasuresInTheStandardFont) {
  HDC hDC = grid->GetGridDC();
  ASSERT_NE(hDC, nullptr);
  EXPECT_EQ(grid->GetGridDC(), hDC);
  EXPECT_EQ((HFONT)::GetCurrentObject(hDC, OBJ_FONT), grid->LookupFont(grid->GetStandardStyle().GetFont(), grid->GetZoom()));
  grid->ReleaseGridDC();
  // Releasing the caches releases the context first, so its font can go.
  hDC = grid->GetGridDC();
  ASSERT_NE(hDC, nullptr);
  grid->FreeObjectCache();
  EXPECT_EQ(grid->GetGdiObjectCount(), 0u);
}

TEST_F(GridWindowTest, HatchedInteriorsAndDottedBordersUseTheirBrushesAndPens) {
  CGXStyle hatched;
  CGXInteriorFill fill;
  fill.SetInterior(2, RGB(0, 0, 0), HS_CROSS).SetBackColor(RGB(255, 255, 255));
  hatched.SetInterior(fill);
  grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), hatched);
  CGXStyle bordered;
  bordered.SetBorders(CGXStyle::sideTop, CGXBorderLine(PS_DOT, 1, RGB(255, 0, 0)));
  grid->SetStyleRange(CGXCellRange(6, 3, 6, 3), bordered);
  Picture pic(*grid, 640, 480);
  // The hatch shows both its colours inside the cell (a solid fill would show one).
  const CRect cell = grid->CalcRectFromRowCol(4, 2);
  int nBlack = 0, nWhite = 0;
  for (int y = cell.top + 2; y < cell.bottom - 2; ++y)
    for (int x = cell.left + 2; x < cell.right - 2; ++x) {
      nBlack += pic.At(x, y) == RGB(0, 0, 0);
      nWhite += pic.At(x, y) == RGB(255, 255, 255);
    }
  EXPECT_GT(nBlack, 10);
  EXPECT_GT(nWhite, 10);
  // The dotted top line alternates red with the cell's background.
  const CRect bcell = grid->CalcRectFromRowCol(6, 3);
  int nRed = 0, nOther = 0;
  for (int x = bcell.left + 2; x < bcell.right - 3; ++x)
    (pic.At(x, bcell.top) == RGB(255, 0, 0) ? nRed : nOther) += 1;
  EXPECT_GT(nRed, 5);
  EXPECT_GT(nOther, 5);
}

// An off-screen paint of a box shows there what a paint straight onto the window shows, a hatched
// interior included (its pattern meets the window's at any box origin), and leaves the rest of the
// target alone; after a recalculation the rows without a changed value keep the target's pixels.
// A grid whose recalculation changed the cells it is told, as a formula sheet would report them.
class ChangedCellsGrid : public CGXGridWnd {
 public:
  BOOL IsCellValueChanged(ROWCOL nRow, ROWCOL nCol) override { return nRow == m_nChangedRow && nCol == m_nChangedCol; }
  ROWCOL m_nChangedRow = 0, m_nChangedCol = 0;
};

TEST_F(GridWindowTest, AnOffScreenPaintMatchesTheDirectOneAndKeepsTheUnchangedRows) {
  grid->DestroyWindow();
  auto* pChanged = new ChangedCellsGrid;
  grid.reset(pChanged);
  grid->m_bQuietMessages = TRUE;
  ASSERT_TRUE(grid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 640, 480,
                             m_hParent, reinterpret_cast<HMENU>(21100)));
  grid->SetUpGrid();
  ASSERT_TRUE(grid->SetRowCount(60));
  ASSERT_TRUE(grid->SetColCount(12));
  CGXStyle hatched;
  CGXInteriorFill fill;
  fill.SetInterior(2, RGB(0, 0, 0), HS_DIAGCROSS).SetBackColor(RGB(255, 255, 255));
  hatched.SetInterior(fill);
  grid->SetStyleRange(CGXCellRange(2, 1, 6, 4), hatched);
  Pump();
  const Picture direct(*grid, 640, 480);
  const COLORREF kMarker = RGB(1, 2, 3);
  struct Target {
    HDC hDC = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ hOld = nullptr;
    DWORD* pBits = nullptr;
    Target() {
      HDC hScreen = ::GetDC(nullptr);
      hDC = ::CreateCompatibleDC(hScreen);
      ::ReleaseDC(nullptr, hScreen);
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = 640;
      bi.bmiHeader.biHeight = -480;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      void* p = nullptr;
      hBitmap = ::CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
      pBits = static_cast<DWORD*>(p);
      hOld = ::SelectObject(hDC, hBitmap);
    }
    ~Target() {
      ::SelectObject(hDC, hOld);
      ::DeleteObject(hBitmap);
      ::DeleteDC(hDC);
    }
    void Fill(COLORREF c) {
      ::SelectClipRgn(hDC, nullptr);
      HBRUSH hBrush = ::CreateSolidBrush(c);
      RECT all{0, 0, 640, 480};
      ::FillRect(hDC, &all, hBrush);
      ::DeleteObject(hBrush);
      ::GdiFlush();
    }
    COLORREF At(int x, int y) const {
      const DWORD p = pBits[(size_t)y * 640 + (size_t)x];
      return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  } target;
  ASSERT_NE(target.pBits, nullptr);
  // A box at an origin that is no multiple of the pattern's 8 pixels.
  const CRect box(37, 29, 301, 157);
  target.Fill(kMarker);
  ASSERT_TRUE(grid->DrawGridOffScreen(target.hDC, box));
  ::GdiFlush();
  int nDiffer = 0, nOutsideTouched = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (box.PtInRect(CPoint(x, y)))
        nDiffer += target.At(x, y) != direct.At(x, y);
      else
        nOutsideTouched += target.At(x, y) != kMarker;
    }
  EXPECT_EQ(nDiffer, 0);
  EXPECT_EQ(nOutsideTouched, 0);

  // Only row 3 holds a changed value.
  target.Fill(kMarker);
  pChanged->m_nChangedRow = 3;
  pChanged->m_nChangedCol = 2;
  grid->m_bChangedCellsMode = TRUE;
  ASSERT_TRUE(grid->DrawGridOffScreen(target.hDC, CRect(0, 0, 640, 480)));
  grid->m_bChangedCellsMode = FALSE;
  ::GdiFlush();
  const CRect changed = grid->CalcRectFromRowCol(3, 2), kept = grid->CalcRectFromRowCol(5, 2);
  int nChangedDiffer = 0, nKeptTouched = 0;
  for (int y = changed.top; y < changed.bottom; ++y)
    for (int x = changed.left; x < changed.right; ++x)
      nChangedDiffer += target.At(x, y) != direct.At(x, y);
  for (int y = kept.top; y < kept.bottom; ++y)
    for (int x = kept.left; x < kept.right; ++x)
      nKeptTouched += target.At(x, y) != kMarker;
  EXPECT_EQ(nChangedDiffer, 0);
  EXPECT_EQ(nKeptTouched, 0);
  EXPECT_TRUE(grid->m_skippedCells.empty());
}

TEST_F(GridWindowTest, ACellWhoseTextDoesNotFitShowsItInATipWhileTheMouseRestsOnIt) {
  const char kLong[] = "a text far too long for one narrow column of the grid";
  // The standard style wraps its text: these cells keep theirs on one line.
  grid->SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetValue(kLong).SetWrapText(FALSE));
  grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), CGXStyle().SetValue("ok").SetWrapText(FALSE));
  grid->SetStyleRange(CGXCellRange(5, 2, 5, 2), CGXStyle().SetValue(kLong).SetWrapText(TRUE));
  // A font that gives only its size leaves the text level; a turned one has no line to show.
  grid->SetStyleRange(CGXCellRange(6, 2, 6, 2),
                      CGXStyle().SetValue(kLong).SetWrapText(FALSE).SetFont(CGXFont().SetSize(10)));
  grid->SetStyleRange(CGXCellRange(7, 2, 7, 2),
                      CGXStyle().SetValue(kLong).SetWrapText(FALSE).SetFont(CGXFont().SetOrientation(900)));
  Pump();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 2)));
  auto* pTip = dynamic_cast<CGXTextCellTipWnd*>(grid->GetCellTipWnd());
  ASSERT_NE(pTip, nullptr);
  auto shown = [&] { return ::IsWindowVisible(pTip->m_hWnd) != FALSE; };
  EXPECT_TRUE(shown());
  EXPECT_STREQ(pTip->GetText(), kLong);
  // The tip starts at the cell and is as wide as the text needs.
  CRect rectTip, cell = grid->CalcRectFromRowCol(3, 2);
  ::GetWindowRect(pTip->m_hWnd, &rectTip);
  grid->ClientToScreen(&cell);
  EXPECT_EQ(rectTip.left, cell.left);
  EXPECT_GT(rectTip.Width(), cell.Width());
  // A text that fits, a wrapping cell and a held button show none.
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(4, 2)));
  EXPECT_FALSE(shown());
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(5, 2)));
  EXPECT_FALSE(shown());
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(6, 2)));
  EXPECT_TRUE(shown());
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(7, 2)));
  EXPECT_FALSE(shown());
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Inside(3, 2)));
  EXPECT_FALSE(shown());
  // Back on the long text; leaving the window takes the tip away.
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 2)));
  EXPECT_TRUE(shown());
  grid->SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(shown());
}

TEST_F(GridWindowTest, ATipShowsWithoutTakingTheActivationOrChangingTheZOrder) {
  grid->SetStyleRange(CGXCellRange(3, 2, 3, 2),
                      CGXStyle().SetValue("a text far too long for one narrow column").SetWrapText(FALSE));
  Pump();
  const HWND hActive = ::GetActiveWindow(), hFocus = ::GetFocus();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 2)));
  CGXCellTipWnd* pTip = grid->GetCellTipWnd();
  ASSERT_NE(pTip, nullptr);
  const HWND hTip = pTip->m_hWnd;
  // Shown (not hidden by the move), and the activation and the focus stay where they were.
  EXPECT_TRUE(::IsWindowVisible(hTip));
  EXPECT_EQ(::GetActiveWindow(), hActive);
  EXPECT_EQ(::GetFocus(), hFocus);
  EXPECT_EQ(::GetWindowLongA(hTip, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  // Moving to another long cell moves the tip without changing its place among the windows.
  grid->SetStyleRange(CGXCellRange(4, 2, 4, 2),
                      CGXStyle().SetValue("another text far too long for the column").SetWrapText(FALSE));
  Pump();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 3)));
  const HWND hAbove = ::GetWindow(hTip, GW_HWNDPREV);
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(4, 2)));
  EXPECT_EQ(grid->GetCellTipWnd()->m_hWnd, hTip);
  EXPECT_TRUE(::IsWindowVisible(hTip));
  EXPECT_EQ(::GetWindow(hTip, GW_HWNDPREV), hAbove);
  EXPECT_EQ(::GetActiveWindow(), hActive);
}

TEST_F(GridWindowTest, AStaticCellsTipComesFromItsControlsDecider) {
  GXInstallCellControls();
  const char kLong[] = "a static text far too long for its narrow column";
  grid->SetStyleRange(CGXCellRange(3, 2, 3, 2),
                      CGXStyle().SetControl(GX_IDS_CTRL_STATIC).SetValue(kLong).SetWrapText(FALSE));
  Pump();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 2)));
  CGXControl* pControl = grid->GetRegisteredControl(grid->LookupStyleRowCol(3, 2));
  ASSERT_NE(pControl, nullptr);
  EXPECT_TRUE(pControl->IsKindOf(&CGXStatic::classCGXStatic));
  ASSERT_NE(pControl->GetCellTip(), nullptr);  // given by the control factory
  auto* pTip = dynamic_cast<CGXTextCellTipWnd*>(grid->GetCellTipWnd());
  ASSERT_NE(pTip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(pTip->m_hWnd));
  EXPECT_STREQ(pTip->GetText(), kLong);
  // The decider got the cell's place from the window: the tip starts at the cell on the screen and
  // the text keeps the static cell's margin.
  CRect cell = grid->CalcRectFromRowCol(3, 2), rectTip;
  grid->ClientToScreen(&cell);
  ::GetWindowRect(pTip->m_hWnd, &rectTip);
  EXPECT_EQ(pControl->GetCellTip()->GetPlace().rectInner.left, cell.left);
  EXPECT_EQ(rectTip.left, cell.left);
  EXPECT_EQ(pTip->GetTextRect().left, pControl->GetCellTip()->GetPlace().rectText.left - cell.left);
  EXPECT_GT(pTip->GetTextRect().left, 0);
  GXInstallControlStandIns();
}

// Bitmaps made in memory in place of resources: id 7 is a packed DIB of 150 by 40 pixels.
class MemoryBitmaps : public CGXDIBPlatform {
 public:
  void* LoadDIBResource(LPCTSTR pszName, UINT nId, int& nKind) override {
    if (pszName != nullptr || nId != 7)
      return nullptr;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = 150;
    bih.biHeight = 40;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    const DWORD nBytes = sizeof bih + (150 * 3 + 2) / 4 * 4 * 40;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nBytes);
    std::memcpy(::GlobalLock(h), &bih, sizeof bih);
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

TEST_F(GridWindowTest, ABitmapCellTooSmallForItsPictureShowsItInABitmapTip) {
  MemoryBitmaps bitmaps;
  struct Restore {
    CGXDIBPlatform* pOld = GXGetDIBPlatform();
    ~Restore() {
      GXGetLibraryDIBPool()->RemoveAll();
      GXSetDIBPlatform(pOld);
      GXInstallControlStandIns();
    }
  } restore;
  GXSetDIBPlatform(&bitmaps);
  GXInstallCellControls();
  grid->SetStyleRange(CGXCellRange(3, 2, 3, 2), CGXStyle().SetControl(GX_IDS_CTRL_STATIC).SetValue("#BMP(7)"));
  grid->SetStyleRange(CGXCellRange(4, 2, 4, 2), CGXStyle()
                                                    .SetControl(GX_IDS_CTRL_STATIC)
                                                    .SetValue("a static text far too long for its column")
                                                    .SetWrapText(FALSE));
  Pump();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(3, 2)));
  auto* pTip = dynamic_cast<CGXStaticBitmapCellTipWnd*>(grid->GetCellTipWnd());
  ASSERT_NE(pTip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(pTip->m_hWnd));
  EXPECT_NE(pTip->GetDIB(), nullptr);
  // At the cell, and large enough for the picture and a pixel more.
  CRect rectTip, cell = grid->CalcRectFromRowCol(3, 2);
  grid->ClientToScreen(&cell);
  ::GetWindowRect(pTip->m_hWnd, &rectTip);
  EXPECT_EQ(rectTip.TopLeft(), cell.TopLeft());
  EXPECT_GE(rectTip.Width(), 151);
  EXPECT_GE(rectTip.Height(), 41);
  // A text cell next: the grid shows a text tip in its place.
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(4, 2)));
  EXPECT_NE(dynamic_cast<CGXTextCellTipWnd*>(grid->GetCellTipWnd()), nullptr);
  EXPECT_TRUE(::IsWindowVisible(grid->GetCellTipWnd()->m_hWnd));
  Pump();
}

// A control with a tip decider of its own: it asks for a tip on every cell of row 5, with a text of
// its own, whether the cell's text fits or not.
class RowFiveTip : public CGXCellTipStatic {
 public:
  using CGXCellTipStatic::CGXCellTipStatic;
  int NeedsTip(ROWCOL nRow, ROWCOL, const CGXStyle&) override { return nRow == 5 ? GX_TIP_OUTSIDE_WINDOW_X : 0; }
  void InitTipWindow(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTip) override {
    CGXCellTipStatic::InitTipWindow(nRow, nCol, style, pTip);
    CString s;
    s.Format("cell %u,%u", (unsigned)nRow, (unsigned)nCol);
    pTip->SetText(s);
  }
};

class StandInWithItsOwnTip : public CGXEditStandIn {
 public:
  explicit StandInWithItsOwnTip(CGXGridCore* pGrid) : CGXEditStandIn(pGrid) { m_pCellTip = new RowFiveTip(this); }
};

TEST_F(GridWindowTest, ADerivedDeciderDecidesTheGridsTips) {
  const UINT kId = 30001;
  grid->RegisterControl(kId, new StandInWithItsOwnTip(grid.get()));
  grid->SetStyleRange(CGXCellRange(4, 2, 5, 2), CGXStyle().SetControl(kId).SetValue("ok").SetWrapText(FALSE));
  Pump();
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(4, 2)));
  EXPECT_TRUE(grid->GetCellTipWnd() == nullptr || !::IsWindowVisible(grid->GetCellTipWnd()->m_hWnd));
  grid->SendMessage(WM_MOUSEMOVE, 0, At(Inside(5, 2)));
  auto* pTip = dynamic_cast<CGXTextCellTipWnd*>(grid->GetCellTipWnd());
  ASSERT_NE(pTip, nullptr);
  EXPECT_TRUE(::IsWindowVisible(pTip->m_hWnd));
  EXPECT_STREQ(pTip->GetText(), "cell 5,2");
}

// The whole picture of a small grid without texts, pixel by pixel, against the layout it must show: 3-D
// headers, grid lines, the line under a frozen row, an inverted selection, a spanned cell without inner
// lines, and the area beyond the last row and column.
// A covered span cut by the frozen rows and columns (rows 2-5 and columns 2-5, row and column 3
// scrolled away) shows in all four panes with its top-left cell's interior, also over the cells
// that have an interior of their own; inside it only the frozen boundary parts it.
TEST_F(GridWindowTest, ASpanAcrossTheFrozenBoundaryShowsOnceInItsTopLeftCellsStyle) {
  ASSERT_TRUE(grid->SetFrozenRows(2));
  ASSERT_TRUE(grid->SetFrozenCols(2));
  CGXStyle red, blue;
  red.SetInterior(RGB(255, 0, 0));
  blue.SetInterior(RGB(0, 0, 255));
  grid->SetStyleRange(CGXCellRange(2, 2, 5, 5), blue);
  grid->SetStyleRange(CGXCellRange(2, 2, 2, 2), red);
  grid->SetCoveredCellsRowCol(2, 2, 5, 5);
  grid->SetTopRow(4);
  grid->SetLeftCol(4);
  ASSERT_EQ(grid->GetRow(3), 4u);
  ASSERT_EQ(grid->GetCol(3), 4u);
  Picture pic(*grid, 640, 480);
  const CGXProperties* pProps = grid->GetParam()->GetProperties();
  const COLORREF frozen = GXResolveColor(pProps->GetColor(1)) & 0xFFFFFF;
  const COLORREF line = GXResolveColor(pProps->GetColor(0)) & 0xFFFFFF;
  const ROWCOL kShown[] = {2, 4, 5};
  for (ROWCOL r : kShown)
    for (ROWCOL c : kShown) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      const CRect cell = grid->RangeToClientRect(r, c, r, c);
      EXPECT_EQ(pic.At(cell.left + 3, cell.top + 3), RGB(255, 0, 0));
      // The line at the cell's right: the frozen boundary after column 2, none inside the span,
      // the grid line at its right edge.
      EXPECT_EQ(pic.At(cell.right - 1, cell.top + 3), c == 2 ? frozen : c == 5 ? line : RGB(255, 0, 0));
      if (r != 2) {
        EXPECT_EQ(pic.At(cell.left + 3, cell.bottom - 1), r == 5 ? line : RGB(255, 0, 0));
      }
    }
  // Under the frozen rows, across the span, the frozen boundary.
  const CRect top = grid->RangeToClientRect(2, 4, 2, 4);
  EXPECT_EQ(pic.At(top.left + 3, top.bottom - 1), frozen);
}

TEST(GridPicture, EveryPixelFollowsTheLayout) {
  GXInstallControlStandIns();
  HWND hParent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 220, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
  CGXGridWnd grid;
  ASSERT_TRUE(grid.CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, hParent, nullptr));
  grid.SetUpGrid();
  grid.GetParam()->m_bNumberedColHeaders = FALSE;
  grid.GetParam()->m_bNumberedRowHeaders = FALSE;
  ASSERT_TRUE(grid.SetRowCount(5));
  ASSERT_TRUE(grid.SetColCount(4));
  const int heights[] = {20, 25, 30, 25, 25, 30}, widths[] = {40, 70, 60, 80, 50};
  for (ROWCOL r = 0; r <= 5; ++r)
    grid.StoreRowHeight(r, heights[r]);
  for (ROWCOL c = 0; c <= 4; ++c)
    grid.StoreColWidth(c, widths[c]);
  ASSERT_TRUE(grid.SetFrozenRows(1));
  grid.SetCoveredCellsRowCol(3, 2, 4, 3);
  grid.SelectRange(CGXCellRange(2, 1, 2, 2));
  Picture pic(grid, 400, 200);

  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = ::GetSysColor(COLOR_BTNSHADOW), window = ::GetSysColor(COLOR_WINDOW);
  const CGXProperties* pProps = grid.GetParam()->GetProperties();
  const COLORREF line = GXResolveColor(pProps->GetColor(0)) & 0xFFFFFF;
  const COLORREF frozen = GXResolveColor(pProps->GetColor(1)) & 0xFFFFFF;
  const COLORREF beyond = GXResolveColor(pProps->GetColor(4)) & 0xFFFFFF;
  auto edgeOf = [](const int* sizes, int n) {
    int e = 0;
    for (int i = 0; i < n; ++i)
      e += sizes[i];
    return e;
  };
  const int nRight = edgeOf(widths, 5), nBottom = edgeOf(heights, 6);
  auto indexAt = [](const int* sizes, int count, int v) {
    for (int i = 0, e = 0; i < count; ++i) {
      if (v < e + sizes[i])
        return i;
      e += sizes[i];
    }
    return -1;
  };
  int nWrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      COLORREF want;
      const int c = indexAt(widths, 5, x), r = indexAt(heights, 6, y);
      if (c < 0 || r < 0) {
        want = beyond;
      } else {
        int left = edgeOf(widths, c), top = edgeOf(heights, r);
        int right = left + widths[c], bottom = top + heights[r];
        if (r == 0 || c == 0) {
          if (y == bottom - 1 || x == right - 1)
            want = shadow;
          else if (y == top || x == left)
            want = light;
          else
            want = face;
        } else {
          if (r >= 3 && r <= 4 && c >= 2 && c <= 3) {  // the spanned cell
            left = edgeOf(widths, 2);
            top = edgeOf(heights, 3);
            right = edgeOf(widths, 4);
            bottom = edgeOf(heights, 5);
          }
          want = (x == right - 1 || y == bottom - 1) ? line : window;
          if (r == 2 && (c == 1 || c == 2))  // selected
            want = (~want) & 0xFFFFFF;
        }
        if (y == edgeOf(heights, 2) - 1 && x < nRight)  // under the frozen row
          want = frozen;
      }
      if (y >= nBottom && x < nRight)
        want = beyond;
      if (pic.At(x, y) != want && ++nWrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pic.At(x, y) << " not " << want;
    }
  }
  EXPECT_EQ(nWrong, 0);
  grid.DestroyWindow();
  ::DestroyWindow(hParent);
}

TEST_F(GridWindowTest, FrozenRowsStayWhileTheRestScrolls) {
  ASSERT_TRUE(grid->SetFrozenRows(1));
  grid->SetValueRange(CGXCellRange(1, 1, 1, 1), "frozen");
  CGXStyle blue;
  blue.SetInterior(RGB(0, 0, 255));
  grid->SetStyleRange(CGXCellRange(1, 1, 1, 1), blue);
  grid->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_GT(grid->GetTopRow(), 2u);
  EXPECT_EQ(grid->CGXGridCore::GetScrollPos(GX_SBVERT), grid->GetTopRow());
  Picture pic(*grid, 640, 480);
  const CRect frozen = grid->CalcRectFromRowCol(1, 1);
  EXPECT_EQ(frozen.top, grid->GetRowHeight(0));
  EXPECT_EQ(pic.At(frozen.right - 4, frozen.top + 3), RGB(0, 0, 255));  // right of the text
  // The line that ends the frozen rows, in the frozen-lines colour.
  const COLORREF frozenLine = GXResolveColor(grid->GetParam()->GetProperties()->GetColor(1)) & 0xFFFFFF;
  EXPECT_EQ(pic.At(frozen.left + 20, frozen.bottom - 1), frozenLine);
  // The row below the frozen one is the top row.
  EXPECT_EQ(grid->GetRow(2), grid->GetTopRow());
  grid->SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(grid->GetTopRow(), 2u);
}

TEST_F(GridWindowTest, KeyboardNavigation) {
  ASSERT_TRUE(grid->ChangeCurrentCell(10, 5));
  struct Case {
    UINT vk;
    BOOL ctrl, shift;
    ROWCOL row, col;
  } cases[] = {
      {VK_DOWN, FALSE, FALSE, 11, 5},  {VK_UP, FALSE, FALSE, 10, 5},  {VK_RIGHT, FALSE, FALSE, 10, 6},
      {VK_LEFT, FALSE, FALSE, 10, 5},  {VK_TAB, FALSE, FALSE, 10, 6}, {VK_TAB, FALSE, TRUE, 10, 5},
      {VK_END, TRUE, FALSE, 60, 12},   {VK_HOME, TRUE, FALSE, 1, 1},  {VK_DOWN, TRUE, FALSE, 60, 1},
      {VK_RIGHT, TRUE, FALSE, 60, 12}, {VK_UP, TRUE, FALSE, 1, 12},   {VK_LEFT, TRUE, FALSE, 1, 1},
      {VK_HOME, FALSE, FALSE, 1, 1},
  };
  for (const Case& c : cases) {
    Key(c.vk, c.ctrl, c.shift);
    EXPECT_EQ(Current(), Cell(c.row, c.col)) << "key " << c.vk << " ctrl " << c.ctrl;
  }
  Key(VK_NEXT);
  EXPECT_GT(Current().first, 1u);
  EXPECT_GT(grid->GetTopRow(), 1u);
  Key(VK_PRIOR);
  EXPECT_EQ(grid->GetTopRow(), 1u);
  EXPECT_EQ(Current(), Cell(1u, 1u));
  // Keys moving past the window scroll the current cell into view.
  ASSERT_TRUE(grid->ChangeCurrentCell(1, 1));
  for (int i = 0; i < 40; ++i)
    Key(VK_DOWN);
  EXPECT_EQ(Current().first, 41u);
  EXPECT_GE(grid->GetLastVisibleRow(), 41u);
  EXPECT_GT(grid->GetTopRow(), 1u);
}

TEST_F(GridWindowTest, EditingAndStoringOnEnter) {
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 2));
  Type("hello");
  EXPECT_TRUE(grid->IsActiveCellControlEditing());
  Key(VK_RETURN);
  EXPECT_STREQ(grid->GetValueRowCol(4, 2), "hello");
  EXPECT_EQ(Current(), Cell(4u, 3u));
  // F2 edits, Escape throws the edit away.
  Key(VK_LEFT);
  Key(VK_F2);
  EXPECT_TRUE(grid->IsActiveCellControlEditing());
  Type("!");
  Key(VK_ESCAPE);
  EXPECT_STREQ(grid->GetValueRowCol(4, 2), "hello");
  // A cell that is left by the mouse stores too.
  Type("x");
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(7, 7)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(7, 7)));
  EXPECT_STREQ(grid->GetValueRowCol(4, 2), "x");
  EXPECT_EQ(Current(), Cell(7u, 7u));
}

TEST_F(GridWindowTest, MouseClickDragHeadersAndColumnResize) {
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(3, 2)));
  EXPECT_EQ(Current(), Cell(3u, 2u));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Inside(6, 4)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(6, 4)));
  CGXRangeList& sel = grid->GetParam()->m_selection;
  ASSERT_EQ(sel.GetCount(), 1);
  EXPECT_EQ(*sel.GetRangeAt(sel.GetHeadPosition()), CGXCellRange(3, 2, 6, 4));
  // A column header selects its column.
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(0, 3)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(0, 3)));
  ASSERT_EQ(sel.GetCount(), 1);
  EXPECT_TRUE(sel.GetRangeAt(sel.GetHeadPosition())->IsCols());
  // A row header selects its row.
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(5, 0)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(Inside(5, 0)));
  EXPECT_TRUE(sel.GetRangeAt(sel.GetHeadPosition())->IsRows());
  // Dragging the border of column 2 in the header row.
  const CRect head = grid->CalcRectFromRowCol(0, 2);
  const int nOld = grid->GetColWidth(2);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(CPoint(head.right - 1, head.top + 3)));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(head.right + 30, head.top + 3)));
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(head.right + 30, head.top + 3)));
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  EXPECT_NEAR(grid->GetColWidth(2), nOld + 30, 2);
  EXPECT_EQ(grid->CalcRectFromRowCol(0, 3).left, grid->CalcRectFromRowCol(0, 2).right);
}

TEST_F(GridWindowTest, RightAndMiddleButtonsMakeTheCellCurrentAndAnotherButtonCancels) {
  grid->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(Inside(4, 3)));
  EXPECT_EQ(Current(), Cell(4u, 3u));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  grid->SendMessage(WM_RBUTTONUP, 0, At(Inside(4, 3)));
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  grid->SendMessage(WM_MBUTTONDOWN, MK_MBUTTON, At(Inside(2, 2)));
  EXPECT_EQ(Current(), Cell(2u, 2u));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  // The left button pressed while the middle one is held ends the gesture and frees the mouse.
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, At(Inside(5, 5)));
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  EXPECT_EQ(Current(), Cell(2u, 2u));
  grid->SendMessage(WM_MBUTTONUP, 0, At(Inside(2, 2)));
  // A right click on a header (for its menu, say) leaves the current cell where it is.
  grid->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(Inside(0, 4)));
  EXPECT_EQ(::GetCapture(), grid->m_hWnd);
  grid->SendMessage(WM_RBUTTONUP, 0, At(Inside(0, 4)));
  EXPECT_NE(::GetCapture(), grid->m_hWnd);
  EXPECT_EQ(Current(), Cell(2u, 2u));
}

TEST_F(GridWindowTest, DragBelowTheWindowScrollsByTimer) {
  // The scrolling steps follow the pointer itself, as they do for a user's drag.
  CPoint below(150, 600);
  grid->ClientToScreen(&below);
  ::SetCursorPos(below.x, below.y);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(3, 2)));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(150, 600)));
  EXPECT_TRUE(grid->IsAutoScrolling());
  // The timer runs through the message loop; waited for generously.
  for (int i = 0; i < 500 && grid->GetTopRow() < 4; ++i) {
    Pump();
    ::Sleep(10);
  }
  EXPECT_GE(grid->GetTopRow(), 4u);
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(150, 600)));
  EXPECT_FALSE(grid->IsAutoScrolling());
  const ROWCOL nTop = grid->GetTopRow();
  Pump();
  EXPECT_EQ(grid->GetTopRow(), nTop);
}

// The plug-in takes the engine's timer over and scrolls towards the pointer: a step of one row at
// first, then, while the pointer stays far below, larger steps up to eight rows a tick; brought back
// near the grid it starts slowly again. The ticks are given here one by one (the timer's own wait in
// the queue, which is not pumped meanwhile), each once the plug-in's interval has passed.
TEST_F(GridWindowTest, TheAutoScrollPluginTakesOverTheTimerAndSpeedsUp) {
  // Every grid window has it from its set-up, once.
  CGXPluginComponent* pPlugin = grid->GetAutoScrollPlugin();
  ASSERT_NE(pPlugin, nullptr);
  grid->AttachAutoScrollPlugin();
  EXPECT_EQ(grid->GetAutoScrollPlugin(), pPlugin);
  const CGXAutoScrollStepper& stepper = static_cast<CGXAutoScrollPlugin*>(pPlugin)->GetStepper();
  ASSERT_TRUE(grid->SetRowCount(3000));
  auto pointAt = [&](CPoint pt) {
    grid->ClientToScreen(&pt);
    ::SetCursorPos(pt.x, pt.y);
  };
  const CPoint ptFar(150, 900);
  pointAt(ptFar);
  grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Inside(3, 2)));
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(ptFar));
  ASSERT_TRUE(grid->IsAutoScrolling());
  auto step = [&]() {
    if (stepper.m_nInterval > 0)
      ::Sleep((DWORD)stepper.m_nInterval + 20);
    const ROWCOL nTop = grid->GetTopRow();
    grid->SendMessage(WM_TIMER, 992, 0);
    return grid->GetTopRow() - nTop;
  };
  grid->SendMessage(WM_TIMER, 992, 0);  // the first tick takes over
  std::vector<ROWCOL> steps;
  for (int i = 0; i < 60; ++i)
    steps.push_back(step());
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), 1u);
  for (size_t i = 1; i < steps.size(); ++i)
    EXPECT_GE(steps[i], steps[i - 1]) << "tick " << i;
  EXPECT_EQ(steps.back(), 8u);
  EXPECT_EQ(stepper.m_nAcceleration, (int)CGXAutoScrollStepper::kMaxAcceleration);
  // Near the grid again: one more step at the speed reached, then from the start.
  pointAt(CPoint(150, grid->GetGridRect().bottom + 2));
  step();
  EXPECT_EQ(stepper.m_nAcceleration, 1);
  EXPECT_EQ(step(), 1u);
  grid->SendMessage(WM_LBUTTONUP, 0, At(CPoint(150, 600)));
  EXPECT_FALSE(grid->IsAutoScrolling());
  const ROWCOL nTop = grid->GetTopRow();
  Pump();
  EXPECT_EQ(grid->GetTopRow(), nTop);
}

TEST_F(GridWindowTest, InsertRemoveAndMoveWithTheDisplayFollowing) {
  for (ROWCOL r = 1; r <= 6; ++r) {
    CString s;
    s.Format("v%lu", (unsigned long)r);
    grid->SetValueRange(CGXCellRange(r, 1, r, 1), s);
  }
  ASSERT_TRUE(grid->ChangeCurrentCell(4, 1));
  Pump();
  ::ValidateRect(grid->m_hWnd, nullptr);
  ASSERT_TRUE(grid->InsertRows(2, 1));
  RECT r;
  EXPECT_TRUE(::GetUpdateRect(grid->m_hWnd, &r, FALSE));
  Pump();
  EXPECT_EQ(grid->GetRowCount(), 61u);
  EXPECT_STREQ(grid->GetValueRowCol(3, 1), "v2");
  EXPECT_EQ(Current(), Cell(5u, 1u));
  ASSERT_TRUE(grid->RemoveRows(1, 2));
  EXPECT_STREQ(grid->GetValueRowCol(1, 1), "v2");
  EXPECT_EQ(Current(), Cell(3u, 1u));
  ASSERT_TRUE(grid->MoveRows(1, 1, 4));
  EXPECT_STREQ(grid->GetValueRowCol(4, 1), "v2");
  EXPECT_EQ(Current(), Cell(2u, 1u));
  ASSERT_TRUE(grid->InsertCols(1, 2));
  EXPECT_STREQ(grid->GetValueRowCol(4, 3), "v2");
  ASSERT_TRUE(grid->RemoveCols(1, 1));
  ASSERT_TRUE(grid->MoveCols(2, 2, 5));
  EXPECT_STREQ(grid->GetValueRowCol(4, 5), "v2");
  EXPECT_EQ(grid->GetColCount(), 13u);
  // The painted grid shows the new count of columns in its headers' extent.
  Pump();
  EXPECT_FALSE(::GetUpdateRect(grid->m_hWnd, &r, FALSE));
}

// A removal long enough to give feedback pumps the thread's messages, takes ESC from the queue and stops
// with the grid as it was; then the same removal is undone and redone by Ctrl+Z and Ctrl+R.
TEST_F(GridWindowTest, ALongRemovalStopsOnEscapeAndUndoRedoByKeys) {
  GX_LONGOP_STATE* p = GXGetLongOperationState();
  const DWORD nOldDelay = p->nFirstDelay;
  const BOOL bOldAsk = p->bAskBeforeAbort;
  p->nFirstDelay = 0;
  p->bAskBeforeAbort = FALSE;
  grid->SetValueRange(CGXCellRange(10, 1, 10, 1), "keep");
  grid->GetParam()->ClearUndoList();
  Pump();
  const UINT nProbe = WM_USER + 77;
  ::PostMessageA(m_hParent, nProbe, 0, 0);
  ::PostMessageA(grid->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(grid->RemoveRows(5, 40));
  EXPECT_EQ(grid->GetRowCount(), 60u);
  EXPECT_STREQ(grid->GetValueRowCol(10, 1), "keep");
  EXPECT_TRUE(grid->GetParam()->GetUndoList().IsEmpty());
  MSG msg;
  EXPECT_FALSE(::PeekMessageA(&msg, grid->m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  EXPECT_FALSE(::PeekMessageA(&msg, m_hParent, nProbe, nProbe, PM_NOREMOVE));
  EXPECT_EQ(p->nLevel, 0);
  EXPECT_FALSE(p->bWaitCursor);

  EXPECT_TRUE(grid->RemoveRows(5, 40));
  EXPECT_EQ(grid->GetRowCount(), 24u);
  grid->SendMessage(WM_CHAR, 0x1A, 1);
  EXPECT_EQ(grid->GetRowCount(), 60u);
  EXPECT_STREQ(grid->GetValueRowCol(10, 1), "keep");
  grid->SendMessage(WM_CHAR, 0x12, 1);
  EXPECT_EQ(grid->GetRowCount(), 24u);
  p->nFirstDelay = nOldDelay;
  p->bAskBeforeAbort = bOldAsk;
}

TEST_F(GridWindowTest, ScrollBarsFollowTheGrid) {
  ASSERT_TRUE(grid->SetRowCount(100000));
  grid->UpdateScrollState();
  EXPECT_EQ(grid->GetScrollFactor(GX_SBVERT), 4u);
  // The window's bars are proportional: the range runs to the last row, the thumb a page long.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(::GetScrollInfo(grid->m_hWnd, SB_VERT, &si));
  EXPECT_EQ(si.nMax, (int)(grid->GetRowCount() / 4));
  EXPECT_EQ(si.nPage, (UINT)((grid->GetRowCount() + 1 - grid->CalcLastTopRow()) / 4));
  grid->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000));
  EXPECT_EQ(grid->GetTopRow(), 999u * 4 + 1);
  EXPECT_EQ(::GetScrollPos(grid->m_hWnd, SB_VERT), (int)(grid->GetTopRow() / 4));
  grid->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(grid->GetTopRow(), 999u * 4 + 2);
  grid->SendMessage(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(grid->GetLeftCol(), 2u);
  // Painting the scrolled grid works through the window's own paint message.
  grid->Invalidate();
  Pump();
  RECT r;
  EXPECT_FALSE(::GetUpdateRect(grid->m_hWnd, &r, FALSE));
}

TEST_F(GridWindowTest, AScrollRangeSetsTheBarsScrollInformation) {
  struct Case {
    const char* name;
    int nBar, nMode;
    ROWCOL nCount;  // rows for the vertical bar, columns for the horizontal one
    int nMin;
    ROWCOL nMax;
    int nBarMin, nBarMax;
    UINT nPage;
    ROWCOL nReadMin, nReadMax;  // what GetScrollRange answers
  } cases[] = {
      {"proportional, 100,000 rows", GX_SBVERT, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, 100000, 1, 99980, 1, 25000, 5, 4,
       100000},
      {"plain, 100,000 rows", GX_SBVERT, GX_SBALWAYS, 100000, 1, 99980, 1, 24995, 0, 4, 99980},
      {"proportional, 60 rows", GX_SBVERT, GX_SBAUTOMATIC | GX_SBPROPORTIONAL, 60, 1, 40, 1, 60, 21, 1, 60},
      {"proportional columns", GX_SBHORZ, GX_SBALWAYS | GX_SBPROPORTIONAL, 12, 1, 7, 1, 12, 6, 1, 12},
  };
  for (const Case& c : cases) {
    grid->SetScrollBarMode(c.nBar, c.nMode, FALSE);
    ASSERT_TRUE(c.nBar == GX_SBVERT ? grid->SetRowCount(c.nCount) : grid->SetColCount(c.nCount)) << c.name;
    grid->CGXGridCore::SetScrollRange(c.nBar, c.nMin, c.nMax, TRUE);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(::GetScrollInfo(grid->m_hWnd, c.nBar == GX_SBVERT ? SB_VERT : SB_HORZ, &si)) << c.name;
    EXPECT_EQ(si.nMin, c.nBarMin) << c.name;
    EXPECT_EQ(si.nMax, c.nBarMax) << c.name;
    EXPECT_EQ(si.nPage, c.nPage) << c.name;
    ROWCOL nMin = 0, nMax = 0;
    grid->CGXGridCore::GetScrollRange(c.nBar, nMin, nMax);
    EXPECT_EQ(nMin, c.nReadMin) << c.name;
    EXPECT_EQ(nMax, c.nReadMax) << c.name;
  }
  // Positions go onto the bar in the bar's units and come back in rows.
  ASSERT_TRUE(grid->SetRowCount(100000));
  grid->SetScrollBarMode(GX_SBVERT, GX_SBALWAYS, FALSE);
  grid->CGXGridCore::SetScrollRange(GX_SBVERT, 1, 99980, TRUE);
  grid->CGXGridCore::SetScrollPos(GX_SBVERT, 1001, TRUE);
  EXPECT_EQ(::GetScrollPos(grid->m_hWnd, SB_VERT), 250);
  EXPECT_EQ(grid->CGXGridCore::GetScrollPos(GX_SBVERT), 1000u);
  EXPECT_EQ(grid->CGXGridCore::SetScrollPos(GX_SBVERT, 8, TRUE), 1000);
  EXPECT_EQ(::GetScrollPos(grid->m_hWnd, SB_VERT), 2);
}

// A grid whose parent holds its vertical bar (as a splitter does): the grid window has none.
class SharedBarGridWnd : public CGXGridWnd {
 public:
  void* GetScrollBarCtrl(int nBar) const override { return nBar == GX_SBVERT ? m_hBar : nullptr; }
  HWND m_hBar = nullptr;
};

TEST_F(GridWindowTest, AGridWithoutABarOfItsOwnScrollsWithTheSharedOne) {
  const HWND hBar = ::CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 660, 0, 16, 480, m_hParent,
                                      reinterpret_cast<HMENU>(0xEA10), ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hBar, nullptr);
  auto shared = std::make_unique<SharedBarGridWnd>();
  shared->m_hBar = hBar;
  shared->m_bQuietMessages = TRUE;
  ASSERT_TRUE(shared->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0, 0, 640, 480, m_hParent,
                               reinterpret_cast<HMENU>(21101)));
  shared->SetUpGrid();
  // The mode of a grid whose bar is its parent's: ranges and positions, the bar's showing left to
  // the parent.
  shared->SetScrollBarMode(GX_SBVERT, GX_SBDISABLE | GX_SBPROPORTIONAL, FALSE);
  ASSERT_TRUE(shared->SetRowCount(100000));
  shared->UpdateScrollState();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ASSERT_TRUE(::GetScrollInfo(hBar, SB_CTL, &si));
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 25000);
  EXPECT_EQ(si.nPage, (UINT)((100000 + 1 - shared->CalcLastTopRow()) / 4));
  ROWCOL nMin = 0, nMax = 0;
  shared->CGXGridCore::GetScrollRange(GX_SBVERT, nMin, nMax);
  EXPECT_EQ(nMin, 4u);
  EXPECT_EQ(nMax, 100000u);
  shared->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000));
  EXPECT_EQ(shared->GetTopRow(), 999u * 4 + 1);
  EXPECT_EQ(::GetScrollPos(hBar, SB_CTL), (int)(shared->GetTopRow() / 4));
  EXPECT_EQ(shared->CGXGridCore::GetScrollPos(GX_SBVERT), shared->GetTopRow() / 4 * 4);
  // The grid window never got a vertical bar of its own.
  EXPECT_EQ(shared->GetStyle() & WS_VSCROLL, 0u);
  shared->DestroyWindow();
  ::DestroyWindow(hBar);
}

TEST_F(GridWindowTest, RecordMessagesAndTheRecordCheck) {
  grid->SendMessage(WM_USER + 931, 4, 5);
  EXPECT_EQ(Current(), Cell(5, 1));
  grid->SendMessage(WM_USER + 931, 2, 0);
  EXPECT_EQ(Current(), Cell(6, 1));
  grid->SendMessage(WM_USER + 931, 3, 0);
  EXPECT_EQ(Current(), Cell(60, 1));
  // The record check passes without an edit in progress.
  EXPECT_EQ(grid->SendMessage(WM_USER + 914, 0), 0);
  Type("q");
  EXPECT_EQ(grid->SendMessage(WM_USER + 914, 0), 0);
  EXPECT_EQ(grid->SendMessage(WM_USER + 912), (LRESULT)grid->GetParam()->m_nOptionWord);
}

TEST(GridCustomControl, AWindowOfTheGridClassGetsASelfDeletingGrid) {
  HWND hWnd = ::CreateWindowA("CGXGridWnd", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 200, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hWnd, nullptr);
  CGXGridWnd* pGrid = dynamic_cast<CGXGridWnd*>(CWnd::FromHandlePermanent(hWnd));
  ASSERT_NE(pGrid, nullptr);
  EXPECT_TRUE(pGrid->m_bAutoDelete);
  EXPECT_TRUE(pGrid->IsInitialized());
  EXPECT_EQ(pGrid->GetScrollBarMode(GX_SBVERT), 10);
  EXPECT_EQ(pGrid->GetScrollBarMode(GX_SBHORZ), 0);
  ::UpdateWindow(hWnd);
  ::DestroyWindow(hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// A 2 by 2 bitmap of 4 bits a pixel behind a header of the given size: colour 0 light grey (a button
// colour), colour 1 an ordinary colour; the top row is 0 1, the bottom row 1 0.
std::vector<BYTE> PackedBitmap(DWORD nHeaderSize) {
  std::vector<BYTE> b(nHeaderSize + 16 * 4 + 2 * 4, 0);
  BITMAPINFOHEADER h{};
  h.biSize = nHeaderSize;
  h.biWidth = 2;
  h.biHeight = -2;
  h.biPlanes = 1;
  h.biBitCount = 4;
  h.biCompression = BI_RGB;
  memcpy(b.data(), &h, sizeof h);
  BYTE* pTable = b.data() + nHeaderSize;
  pTable[0] = pTable[1] = pTable[2] = 0xC0;
  pTable[4] = 0x56;  // blue, green, red
  pTable[5] = 0x34;
  pTable[6] = 0x12;
  BYTE* pBits = pTable + 16 * 4;
  pBits[0] = 0x01;
  pBits[4] = 0x10;
  return b;
}

COLORREF PixelOf(HBITMAP hBitmap, int x, int y) {
  HDC hDC = ::CreateCompatibleDC(nullptr);
  HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
  const COLORREF c = ::GetPixel(hDC, x, y);
  ::SelectObject(hDC, hOld);
  ::DeleteDC(hDC);
  return c;
}

TEST(GridDrawing, SystemColouredBitmapsReadTheHeaderTheyHave) {
  for (DWORD nHeader : {40u, 108u, 124u}) {
    std::vector<BYTE> b = PackedBitmap(nHeader);
    HBITMAP h = GXCreateSysColorBitmap(b.data(), (DWORD)b.size());
    ASSERT_NE(h, nullptr) << nHeader;
    EXPECT_EQ(PixelOf(h, 0, 0), ::GetSysColor(COLOR_BTNFACE)) << nHeader;
    EXPECT_EQ(PixelOf(h, 1, 0), RGB(0x12, 0x34, 0x56)) << nHeader;
    EXPECT_EQ(PixelOf(h, 0, 1), RGB(0x12, 0x34, 0x56)) << nHeader;
    ::DeleteObject(h);
    // Cut short, the bytes are refused.
    EXPECT_EQ(GXCreateSysColorBitmap(b.data(), (DWORD)b.size() - 1), nullptr) << nHeader;
  }
  HBITMAP h = nullptr;
  EXPECT_FALSE(LoadSysColorBitmap(h, MAKEINTRESOURCEA(21199)));
}

TEST(GridDrawing, PatternsAndEdges) {
  EXPECT_EQ(GXGetPatternBitmap(-1), nullptr);
  EXPECT_EQ(GXGetPatternBitmap(41), nullptr);
  ASSERT_NE(GXGetPatternBitmap(1), nullptr);
  EXPECT_EQ(GXGetPatternBitmap(1), GXGetPatternBitmap(1));
  // Pattern 1 is a checkerboard: its first row is 0x55.
  EXPECT_NE(PixelOf(GXGetPatternBitmap(1), 0, 0), PixelOf(GXGetPatternBitmap(1), 1, 0));
  // An edge rectangle with the adjust flag still draws its sides.
  HDC hScreen = ::GetDC(nullptr);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, 40, 40);
  ::ReleaseDC(nullptr, hScreen);
  HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
  FillSolidRectXY(hDC, 0, 0, 40, 40, RGB(1, 2, 3));
  EXPECT_EQ(::GetPixel(hDC, 20, 20), RGB(1, 2, 3));
  EXPECT_TRUE(DrawEdgeRect(hDC, 5, 5, 35, 35, EDGE_SUNKEN, TRUE));
  EXPECT_NE(::GetPixel(hDC, 5, 20), RGB(1, 2, 3));
  EXPECT_NE(::GetPixel(hDC, 34, 20), RGB(1, 2, 3));
  EXPECT_NE(::GetPixel(hDC, 20, 5), RGB(1, 2, 3));
  // A packed system colour is filled in the system's colour.
  FillSolidRectXY(hDC, 0, 0, 4, 4, 0xFEu << 24);
  EXPECT_EQ(::GetPixel(hDC, 1, 1), ::GetSysColor(0));
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hDC);
}


// A grid window that writes down the device contexts it is asked to prepare and the parameter
// texts it is asked to refresh.
class HookedGridWnd : public CGXGridWnd {
 public:
  std::vector<void*> prepared;
  std::vector<WPARAM> refreshed;
  void PrepareDeviceContext(void* hDC, void* pPrintInfo) override {
    (void)pPrintInfo;
    prepared.push_back(hDC);
  }
  void RefreshParamText(WPARAM nArg) override { refreshed.push_back(nArg); }
};

TEST(GridWindowHooks, PaintingMessagesAndHeldKeysGoThroughTheEngine) {
  GXInstallControlStandIns();
  HWND hParent = ::CreateWindowExA(0, "STATIC", "grid test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hParent, nullptr);
  HookedGridWnd grid;
  grid.m_bQuietMessages = TRUE;
  ASSERT_TRUE(grid.CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 200, hParent,
                            reinterpret_cast<HMENU>(21101)));
  grid.SetUpGrid();
  ASSERT_TRUE(grid.SetRowCount(10));
  ASSERT_TRUE(grid.SetColCount(4));
  // The paint's context is prepared before anything is drawn into it.
  grid.prepared.clear();
  grid.Invalidate();
  ::UpdateWindow(grid.m_hWnd);
  ASSERT_FALSE(grid.prepared.empty());
  EXPECT_NE(grid.prepared.front(), nullptr);
  // The parameter messages answer through the engine's operations.
  grid.GetParam()->m_nOptionWord = 0x55;
  EXPECT_EQ(grid.SendMessage(WM_USER + 912), 0x55);
  EXPECT_EQ(grid.SendMessage(WM_USER + 913, 7), 0);
  EXPECT_EQ(grid.refreshed, std::vector<WPARAM>{7});
  // Selected rows drag only while neither Ctrl nor Shift is held now.
  BYTE state[256], saved[256];
  ::GetKeyboardState(saved);
  const struct {
    BYTE nCtrl, nShift;
    BOOL bDrag;
  } cases[] = {{0, 0, TRUE}, {0x80, 0, FALSE}, {0, 0x80, FALSE}};
  for (const auto& c : cases) {
    memcpy(state, saved, sizeof state);
    state[VK_CONTROL] = c.nCtrl;
    state[VK_SHIFT] = c.nShift;
    ::SetKeyboardState(state);
    EXPECT_EQ(grid.CanSelectDragRows(1, 2), c.bDrag) << (int)c.nCtrl << " " << (int)c.nShift;
    EXPECT_EQ(grid.CanSelectDragCols(1, 2), c.bDrag) << (int)c.nCtrl << " " << (int)c.nShift;
  }
  ::SetKeyboardState(saved);
  grid.DestroyWindow();
  ::DestroyWindow(hParent);
}


// A 60 by 40 screen-compatible bitmap filled white, selected into a memory context.
struct TestCanvas {
  TestCanvas() {
    HDC hScreen = ::GetDC(nullptr);
    hDC = ::CreateCompatibleDC(hScreen);
    hBitmap = ::CreateCompatibleBitmap(hScreen, 60, 40);
    ::ReleaseDC(nullptr, hScreen);
    hOld = ::SelectObject(hDC, hBitmap);
    FillSolidRectXY(hDC, 0, 0, 60, 40, RGB(255, 255, 255));
  }
  ~TestCanvas() {
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
  }
  COLORREF At(int x, int y) const { return ::GetPixel(hDC, x, y); }
  BOOL AnyNotWhite(int l, int t, int r, int b) const {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (At(x, y) != RGB(255, 255, 255))
          return TRUE;
    return FALSE;
  }
  HDC hDC;
  HBITMAP hBitmap;
  HGDIOBJ hOld;
};

TEST(GridDrawing, FramesInvertedRectanglesAndFittedText) {
  {
    TestCanvas c;
    GXDrawTwoColorFrame(c.hDC, 5, 5, 30, 20, 2, RGB(255, 0, 0), RGB(0, 0, 255));
    struct Pixel {
      int x, y;
      COLORREF rgb;
    } const pixels[] = {
        {10, 5, RGB(255, 0, 0)},  {10, 6, RGB(255, 0, 0)},  {5, 10, RGB(255, 0, 0)}, {10, 20, RGB(0, 0, 255)},
        {10, 19, RGB(0, 0, 255)}, {30, 10, RGB(0, 0, 255)}, {10, 7, RGB(255, 255, 255)},
    };
    for (const Pixel& p : pixels)
      EXPECT_EQ(c.At(p.x, p.y), p.rgb) << p.x << "," << p.y;
    EXPECT_EQ(::GetBkColor(c.hDC), RGB(255, 255, 255));  // the context's colour is given back
    GXDrawTwoColorFrame(c.hDC, 40, 5, 55, 20, 0, RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_FALSE(c.AnyNotWhite(40, 5, 56, 21));
  }
  {
    TestCanvas c;
    GXInvertClippedRect(c.hDC, RECT{0, 0, 20, 20}, RECT{10, 10, 40, 40});
    EXPECT_EQ(c.At(15, 15), RGB(0, 0, 0));
    EXPECT_EQ(c.At(5, 5), RGB(255, 255, 255));
    GXInvertClippedRect(c.hDC, RECT{30, 0, 40, 10}, RECT{0, 0, 0, 0});  // no clip: all of it
    EXPECT_EQ(c.At(35, 5), RGB(0, 0, 0));
    GXInvertClippedRect(c.hDC, RECT{45, 0, 50, 5}, RECT{0, 20, 5, 25});  // apart: nothing
    EXPECT_EQ(c.At(47, 2), RGB(255, 255, 255));
  }
  {
    // A number too wide for its cell shows "#" signs, all inside the cell.
    TestCanvas c;
    ::SetBkMode(c.hDC, TRANSPARENT);
    GXDrawTextLines(c.hDC, "123456789012345", -1, RECT{2, 2, 30, 20}, GX_DT_SINGLELINE, nullptr, 2);
    EXPECT_TRUE(c.AnyNotWhite(2, 2, 30, 20));
    EXPECT_FALSE(c.AnyNotWhite(30, 0, 60, 40));
    // A caption with its focus frame.
    GXDrawCaptionCentered(c.hDC, RECT{32, 2, 58, 38}, TRUE, "Ok", 0);
    EXPECT_TRUE(c.AnyNotWhite(32, 2, 58, 38));
    RECT r{0, 22, 30, 40};
    GXDrawButtonEdge(c.hDC, r, TRUE, TRUE);
    EXPECT_GT(r.left, 0);  // the edge adjusts the rectangle inward
    EXPECT_TRUE(c.AnyNotWhite(0, 22, 2, 40));
  }
  EXPECT_EQ(GXLoadBitmapResourceToGlobal(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(21199)), nullptr);
}

// A grid window that logs which engine operation each window message reached.
class HookLogGridWnd : public CGXGridWnd {
 public:
  BOOL HandleSetCursor(BOOL bOwn, UINT nHit, UINT nMessage) override {
    Log("set cursor");
    return CGXGridWnd::HandleSetCursor(bOwn, nHit, nMessage);
  }
  BOOL HandleShowWindow(BOOL bShow, UINT nStatus) override {
    Log(bShow ? "show" : "hide");
    return CGXGridWnd::HandleShowWindow(bShow, nStatus);
  }
  BOOL HandleMouseActivate(void* hDesktop, UINT nHit, UINT nMessage, int& nResult) override {
    Log("mouse activate");
    nResult = MA_NOACTIVATE;
    return nHit == HTCLIENT || CGXGridWnd::HandleMouseActivate(hDesktop, nHit, nMessage, nResult);
  }
  BOOL ForwardCommandToControl(UINT_PTR wParam, LONG_PTR lParam) override {
    Log("command");
    return CGXGridWnd::ForwardCommandToControl(wParam, lParam);
  }
  BOOL CloseOwnedFindDialog() override { return Log("destroy"), FALSE; }
  void* HandleCtlColor(void* hDC, void* hWnd, UINT nKind) override {
    Log("colour " + std::to_string(nKind));
    return CGXGridWnd::HandleCtlColor(hDC, hWnd, nKind);
  }
  BOOL RoutePluginMessage(UINT nMessage, UINT_PTR wParam, LONG_PTR lParam, LONG_PTR& nResult) override {
    if (nMessage == WM_USER + 5) {
      nResult = 55;
      return TRUE;
    }
    return CGXGridWnd::RoutePluginMessage(nMessage, wParam, lParam, nResult);
  }
  BOOL Log(const std::string& s) {
    log.push_back(s);
    return TRUE;
  }
  std::vector<std::string> log;
};

TEST(GridWindowHooks, MessagesReachTheEnginesOperations) {
  GXInstallControlStandIns();
  HWND hParent = ::CreateWindowExA(0, "STATIC", "hooks", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hParent, nullptr);
  HookLogGridWnd* pGrid = new HookLogGridWnd;
  pGrid->m_bQuietMessages = TRUE;
  ASSERT_TRUE(pGrid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, hParent, nullptr));
  pGrid->SetUpGrid();
  ASSERT_TRUE(pGrid->SetRowCount(10));
  ASSERT_TRUE(pGrid->SetColCount(4));
  const HWND hGrid = pGrid->m_hWnd;
  HDC hDC = ::CreateCompatibleDC(nullptr);
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* pszLog;
    LRESULT result;
  } const cases[] = {
      {"cursor over the client area", WM_SETCURSOR, (WPARAM)hGrid, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), "set cursor", TRUE},
      {"mouse activation the engine takes", WM_MOUSEACTIVATE, (WPARAM)hParent, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN),
       "mouse activate", MA_NOACTIVATE},
      {"a command", WM_COMMAND, 4711, 0, "command", -1},
      {"an edit's colours", WM_CTLCOLOREDIT, (WPARAM)hDC, 0, "colour 1", -1},
      {"a static's colours", WM_CTLCOLORSTATIC, (WPARAM)hDC, 0, "colour 6", -1},
      {"a plug-in's message", WM_USER + 5, 0, 0, nullptr, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pGrid->log.clear();
    const LRESULT r = pGrid->SendMessage(c.message, c.wParam, c.lParam);
    if (c.pszLog != nullptr) {
      EXPECT_EQ(pGrid->log, std::vector<std::string>{c.pszLog});
    } else {
      EXPECT_TRUE(pGrid->log.empty());
    }
    if (c.result != -1) {
      EXPECT_EQ(r, c.result);
    }
  }
  // The colours of a child window follow the current cell: its interior, its text colour and a brush.
  pGrid->SetStyleRange(CGXCellRange(2, 2, 2, 2),
                       CGXStyle().SetInterior(RGB(200, 10, 10)).SetTextColor(RGB(10, 10, 200)));
  ASSERT_TRUE(pGrid->ChangeCurrentCell(2, 2));
  const LRESULT hBrush = pGrid->SendMessage(WM_CTLCOLOREDIT, (WPARAM)hDC, 0);
  EXPECT_NE(hBrush, 0);
  EXPECT_EQ(::GetBkColor(hDC), RGB(200, 10, 10));
  EXPECT_EQ(::GetTextColor(hDC), RGB(10, 10, 200));
  ::DeleteDC(hDC);
  // Hiding and showing reach the engine after the window's own handling.
  pGrid->log.clear();
  ::ShowWindow(hGrid, SW_HIDE);
  ::ShowWindow(hGrid, SW_SHOW);
  EXPECT_EQ(pGrid->log, (std::vector<std::string>{"hide", "show"}));
  pGrid->log.clear();
  pGrid->DestroyWindow();
  // A visible window is hidden on its way out.
  EXPECT_EQ(pGrid->log, (std::vector<std::string>{"hide", "destroy"}));
  delete pGrid;
  ::DestroyWindow(hParent);
}

TEST(GridWindowHooks, AnOverrideCursorTheProgramLacksShowsTheArrow) {
  GXInstallControlStandIns();
  CGXGridWnd grid;
  ASSERT_TRUE(grid.CreateEx(0, "GXWND", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  grid.SetUpGrid();
  grid.SetOverrideCursor(21999);
  EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(grid.m_nLastCursorId, 21999u);
  grid.SetOverrideCursor(0);
  grid.DestroyWindow();
}

}  // namespace
