// The cell tip windows under Wine: shown at their rectangle without taking the activation, drawn on
// the tooltip background with a black frame, a bitmap tip drawing its bitmap unscaled and nothing
// without one.
#include <windows.h>

#include "GXCellTipWnd.h"
#include "GXControl.h"
#include "GXDIBPool.h"
#include "GXDragLineWnd.h"
#include "GXGridCore.h"
#include "GXStyle.h"
#include "GXTextLayout.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 32-bit bitmap of the client size that a tip is drawn into.
class Canvas {
 public:
  // Sets up a memory DC with a bitmap whose pixels the test can read directly through m_pBits.
  Canvas(int w, int h) : m_w(w) {
    HDC hScreen = ::GetDC(nullptr);
    m_hDC = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so row y starts at y * m_w. At 32
    // bits a pixel the rows need no padding.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(m_hDC, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    // The grey fill marks pixels that no drawing has reached; tests look for RGB(0x55, 0x55, 0x55)
    // to prove that a place was left alone.
    std::memset(pBits, 0x55, (size_t)w * (size_t)h * 4);
    m_pBits = static_cast<const DWORD*>(pBits);
    // The previous bitmap is kept for the destructor, since a bitmap should not be deleted while
    // it is selected into a DC.
    m_hOld = ::SelectObject(m_hDC, m_hBitmap);
  }
  ~Canvas() {
    ::SelectObject(m_hDC, m_hOld);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hDC);
  }
  HDC DC() const { return m_hDC; }
  // Flushes first, because GDI may batch drawing calls and the pixels are read from memory behind
  // its back. The DIB holds red in bits 16 to 23 while a COLORREF holds it in the lowest byte,
  // hence the reordering. The coordinates must lie inside the canvas, as they are not checked.
  COLORREF At(int x, int y) const {
    ::GdiFlush();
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

// A packed bottom-up 24-bit DIB in global memory: its top half red, its bottom half blue.
HGLOBAL MakePackedDib(int w, int h) {
  // Rows of a DIB are padded to whole DWORDs: 10 pixels take 30 bytes, and (240 + 31) / 32 * 4
  // gives 32.
  const DWORD nStride = ((DWORD)w * 24 + 31) / 32 * 4;
  HGLOBAL hDIB = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + nStride * (DWORD)h);
  BYTE* p = static_cast<BYTE*>(::GlobalLock(hDIB));
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  std::memcpy(p, &bih, sizeof bih);
  // The pixels follow the header directly, since a 24-bit DIB without a colour table has nothing
  // in between.
  BYTE* pBits = p + sizeof bih;
  for (int y = 0; y < h; ++y)  // row 0 is the bottom row
    for (int x = 0; x < w; ++x) {
      BYTE* px = pBits + (DWORD)y * nStride + (DWORD)x * 3;
      // Row 0 is at the bottom of the picture, so the upper half is the one with the higher row
      // numbers.
      const BOOL bTop = y >= h / 2;
      px[0] = bTop ? 0 : 255;  // blue
      px[1] = 0;
      px[2] = bTop ? 255 : 0;  // red
    }
  ::GlobalUnlock(hDIB);
  // The caller owns the memory and frees it with GlobalFree.
  return hDIB;
}

// Gives each test a visible, active owner window, wrapped in a CWnd for the create calls of the
// tips and the drag line.
class CellTipWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hOwner = ::CreateWindowExA(0, "STATIC", "tip owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hOwner, nullptr);
    ::SetActiveWindow(m_hOwner);
    m_owner.Attach(m_hOwner);
  }
  void TearDown() override {
    // Detaches first, so that m_owner no longer holds the handle when the window is destroyed.
    m_owner.Detach();
    ::DestroyWindow(m_hOwner);
  }
  HWND m_hOwner = nullptr;
  CWnd m_owner;
};

TEST_F(CellTipWindowTest, TheFlagsShowTheTipWithoutActivationOrZOrderChange) {
  EXPECT_EQ(GX_TIP_SWP_FLAGS & SWP_HIDEWINDOW, 0u);
  EXPECT_NE(GX_TIP_SWP_FLAGS & SWP_SHOWWINDOW, 0u);
  EXPECT_NE(GX_TIP_SWP_FLAGS & SWP_NOACTIVATE, 0u);
  EXPECT_NE(GX_TIP_SWP_FLAGS & SWP_NOZORDER, 0u);
  EXPECT_NE(GX_TIP_SWP_FLAGS & SWP_NOOWNERZORDER, 0u);

  CGXTextCellTipWnd tip;
  ASSERT_TRUE(tip.CreateTip(&m_owner));
  EXPECT_EQ(tip.GetKind(), GX_TIP_TEXT);
  EXPECT_FALSE(tip.IsWindowVisible());
  // Taken before the tip is shown, so that the comparison at the end reveals a change of
  // activation.
  const HWND hActive = ::GetActiveWindow();
  // MoveTo both places and shows the window; the rectangle is in screen coordinates, as
  // GetWindowRect confirms.
  tip.MoveTo(CRect(40, 50, 140, 70));
  EXPECT_TRUE(tip.IsWindowVisible());
  CRect rect;
  tip.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(40, 50, 140, 70));
  EXPECT_EQ(::GetActiveWindow(), hActive);
}

// Every text 150 by 14 pixels.
class WideMeasurer : public CGXTextMeasurer {
 public:
  CSize GetTextExtent(LPCTSTR, int) override { return CSize(150, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
};

TEST_F(CellTipWindowTest, ATipForACellAtTheRightScreenEdgeStaysOnTheScreen) {
  WideMeasurer measurer;
  CGXGridCore grid;
  grid.m_pMeasurer = &measurer;
  grid.InitialSetUp();
  CGXControl control(&grid);
  control.AttachCellTip();
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  GXCELLTIPPLACE place;
  // The cell starts 40 pixels before the right screen edge and runs 60 past it. The 150 pixel text
  // is wider than the cell and would leave the screen if the tip began at the cell.
  place.rectInner = place.rectText = CRect(cx - 40, 100, cx + 60, 120);
  place.rectClient = CRect(0, 0, cx, 800);
  place.sizeScreen = CSize(cx, cy);
  place.sizeWorkArea = CSize(cx, cy);
  control.GetCellTip()->SetPlace(place);
  CGXFont font;
  font.SetFaceName("Arial");
  const CGXStyle style = CGXStyle().SetValue("A long text").SetFont(font).SetWrapText(FALSE);
  EXPECT_NE(control.NeedsCellTip(1, 1, style) & GX_TIP_OFF_SCREEN_X, 0);

  CGXTextCellTipWnd tip;
  ASSERT_TRUE(tip.CreateTip(&m_owner));
  control.DrawCellTip(1, 1, style, &tip);
  CRect rect;
  tip.GetWindowRect(&rect);
  EXPECT_TRUE(tip.IsWindowVisible());
  // The tip moves left until it ends at the screen edge, and keeps its full width of 156: 150 for
  // the text and 6 of room around it.
  EXPECT_EQ(rect.right, cx);
  EXPECT_EQ(rect.Width(), 156);
  EXPECT_EQ(tip.GetText(), CString("A long text"));
}

TEST_F(CellTipWindowTest, ATextTipIsFramedOnTheTooltipBackground) {
  // No window is created here: DrawTip paints into whatever DC it is given, using the font, text
  // and rectangle set before.
  CGXTextCellTipWnd tip;
  CGXFont font;
  font.SetFaceName("Arial");
  font.SetSize(10);
  tip.SetFont(font, 150);
  tip.SetText("Tip");
  tip.SetTextRect(CRect(3, 1, 200, 30));
  Canvas canvas(220, 34);
  tip.DrawTip(canvas.DC(), CRect(0, 0, 220, 34));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(219, 33), RGB(0, 0, 0));
  // This point lies inside the frame but beyond the text rectangle, which ends at (200, 30), so it
  // must show plain background.
  EXPECT_EQ(canvas.At(217, 31), ::GetSysColor(COLOR_INFOBK));
  // Counts pixels that differ from the background instead of comparing shapes, because the exact
  // glyphs depend on the installed fonts.
  int nText = 0;
  for (int x = 3; x < 200; ++x)
    for (int y = 2; y < 30; ++y)
      nText += canvas.At(x, y) != ::GetSysColor(COLOR_INFOBK);
  EXPECT_GT(nText, 20);
}

TEST_F(CellTipWindowTest, ABitmapTipDrawsItsBitmapUnscaledAndNothingWithout) {
  CGXStaticBitmapCellTipWnd tip;
  EXPECT_EQ(tip.GetKind(), GX_TIP_BITMAP);
  // Without a bitmap not even the frame or the background is painted.
  Canvas empty(40, 40);
  tip.DrawTip(empty.DC(), CRect(0, 0, 40, 40));
  EXPECT_EQ(empty.At(0, 0), RGB(0x55, 0x55, 0x55));  // untouched

  HGLOBAL hDIB = MakePackedDib(10, 10);
  tip.SetDIB(hDIB, gxDibGlobal);
  tip.SetBitmapRect(CRect(5, 5, 35, 35));
  // The 10 by 10 picture goes to the lower right corner of the 5..35 rectangle and covers 25..35
  // both ways. Background at (10, 10) and at (24, 33), just left of the picture, shows that it was
  // not stretched to fill the 30 by 30 area.
  tip.SetAlignment(GX_DIB_RIGHT | GX_DIB_BOTTOM);
  Canvas canvas(40, 40);
  tip.DrawTip(canvas.DC(), CRect(0, 0, 40, 40));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(10, 10), ::GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(canvas.At(26, 26), RGB(255, 0, 0));  // the top half of the picture at 25..35
  EXPECT_EQ(canvas.At(33, 33), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(24, 33), ::GetSysColor(COLOR_INFOBK));
  ::GlobalFree(hDIB);
}

TEST_F(CellTipWindowTest, TheDragLineIsAPenLineOrAPatternedFill) {
  CGXDragLineWnd line;
  ASSERT_TRUE(line.CreateLine(&m_owner));
  EXPECT_EQ(::GetParent(line.m_hWnd), m_hOwner);
  EXPECT_FALSE(line.IsWindowVisible());
  Canvas canvas(4, 40);
  // Without a pattern the line is drawn in black. The rectangle is one pixel wide, so column 1 is
  // painted and column 2 keeps the canvas fill.
  line.DrawLine(canvas.DC(), CRect(1, 0, 2, 40));
  EXPECT_EQ(canvas.At(1, 10), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(2, 10), RGB(0x55, 0x55, 0x55));
  HBRUSH hBrush = ::CreateSolidBrush(RGB(255, 0, 0));
  // From here on the whole rectangle is filled with the brush, down to its last pixel at (3, 39).
  // The brush has to exist until DrawLine has run, so it is deleted after that.
  line.SetPattern(0x5555, hBrush, PATCOPY);
  line.DrawLine(canvas.DC(), CRect(0, 0, 4, 40));
  EXPECT_EQ(canvas.At(3, 39), RGB(255, 0, 0));
  ::DeleteObject(hBrush);
  // The line window goes before TearDown destroys its owner.
  line.DestroyWindow();
}

}  // namespace
