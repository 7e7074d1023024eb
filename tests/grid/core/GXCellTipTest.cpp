// Cell tips: which kind a cell gets, when its text needs one, and where a text tip lies on the screen.
#include "GXCellTip.h"

#include "GXControlFactory.h"
#include "GXDIBPool.h"
#include "GXDrawDib.h"
#include "GXEditControl.h"
#include "GXEditStandIn.h"
#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXStatic.h"
#include "GXTextLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

const CSize kScreen(1024, 768);
const CRect kClient(100, 100, 700, 500);

TEST(CellTip, Kinds) {
  struct Case {
    BOOL bControl, bEdit;
    const char* pszText;
    int nKind;
  } cases[] = {
      {FALSE, FALSE, "#BMP(7)", GX_TIP_TEXT},
      {TRUE, TRUE, "#BMP(7)", GX_TIP_TEXT},  // an edit cell shows the text
      {TRUE, FALSE, "#BMP(7)", GX_TIP_BITMAP},
      {TRUE, FALSE, "#bmp(7)", GX_TIP_BITMAP},  // read in any case, as the static cell reads it
      {TRUE, TRUE, "#bmp(7)", GX_TIP_TEXT},
      {TRUE, FALSE, "#B", GX_TIP_TEXT},  // shorter than the prefix: nothing read past the text
      {TRUE, FALSE, "plain", GX_TIP_TEXT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXCellTipKind(c.bControl, c.bEdit, c.pszText), c.nKind) << c.pszText;
}

TEST(CellTip, TextThatFitsNeedsATipOnlyOutsideTheWindow) {
  struct Case {
    CSize text;
    CRect rect;
    UINT nBits;
  } cases[] = {
      {CSize(50, 14), CRect(200, 200, 300, 220), 0},
      {CSize(101, 14), CRect(200, 200, 300, 220), 0},  // one pixel wider still fits
      {CSize(102, 14), CRect(200, 200, 300, 220), GX_TIP_WIDER},
      {CSize(50, 30), CRect(200, 200, 300, 220), GX_TIP_TALLER},
      {CSize(50, 14), CRect(650, 200, 750, 220), GX_TIP_OUTSIDE_WINDOW_X},
      {CSize(400, 14), CRect(650, 200, 750, 220), GX_TIP_WIDER | GX_TIP_OUTSIDE_WINDOW_X | GX_TIP_OFF_SCREEN_X},
      {CSize(50, 14), CRect(200, 90, 300, 110), GX_TIP_OUTSIDE_WINDOW_Y},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXCellTipTextOverflow(c.text, c.rect, kClient, kScreen), c.nBits) << c.rect.left << "," << c.text.cx;
}

TEST(CellTip, ATipAtTheRightScreenEdgeShiftsLeftOntoTheScreen) {
  const CRect cell(950, 300, 1020, 320);
  const CSize text(200, 14);
  const UINT nBits = GXCellTipTextOverflow(text, cell, CRect(0, 0, 1024, 768), kScreen);
  ASSERT_TRUE(nBits & GX_TIP_WIDER);
  const CRect tip = GXCalcTextTipRect(cell, cell, text, nBits, FALSE, FALSE, kScreen);
  EXPECT_EQ(tip.Width(), 206);
  EXPECT_EQ(tip.right, 1024);
  EXPECT_EQ(tip.top, 300);
  EXPECT_GE(tip.left, 0);
}

TEST(CellTip, ATipStartsAtTheCellAndHoldsItsText) {
  const CRect cell(200, 300, 260, 318);
  const CRect text(202, 301, 258, 317);
  const CSize size(120, 14);
  const CRect tip = GXCalcTextTipRect(cell, text, size, GX_TIP_WIDER, FALSE, FALSE, kScreen);
  EXPECT_EQ(tip.left, 200);
  EXPECT_EQ(tip.top, 300);
  EXPECT_EQ(tip.Width(), 2 + 126);  // the text's offset in the cell and its content
  EXPECT_EQ(tip.Height(), 18);      // the cell is higher than the one-line content
}

TEST(CellTip, TheTextKeepsItsPlaceInTheCellAsFarAsTheScreenAllows) {
  const CSize text(80, 14);
  // The tip starts at the cell's left edge; the text 3 pixels into the cell stays 3 pixels in.
  EXPECT_EQ(GXCalcTextTipTextRect(CRect(200, 200, 290, 216), CRect(203, 201, 260, 215), text, 0,
                                  FALSE, kScreen),
            CRect(3, 1, 83, 15));
  // Near the right screen edge the origin is held at screen width - content width + 2, and a cell
  // off the screen moves the text 2 pixels right.
  EXPECT_EQ(GXCalcTextTipTextRect(CRect(938, 200, 1024, 216), CRect(1000, 201, 1100, 215), text,
                                  GX_TIP_OFF_SCREEN_X, FALSE, kScreen)
                .left,
            1024 - 86 + 2 - 938 + 2);
  // Bottom-aligned text is raised one pixel, never above the tip.
  EXPECT_EQ(GXCalcTextTipTextRect(CRect(200, 200, 290, 216), CRect(203, 201, 260, 215), text, 0,
                                  TRUE, kScreen)
                .top,
            0);
}

// Every character 7 pixels wide, lines 14 pixels.
class FixedMeasurer : public CGXTextMeasurer {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength, 14); }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm;
    tm.nHeight = 14;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 7;
    return tm;
  }
};

// Bitmap resources by id: 7 is 40 by 10 pixels, 8 is 80 by 30; no other loads.
class FakeBitmaps : public CGXDIBPlatform {
 public:
  void* LoadDIBResource(LPCTSTR, UINT nId, int& nKind) override {
    if (sizes.count(nId) == 0)
      return nullptr;
    nKind = gxDibObject;
    return reinterpret_cast<void*>((UINT_PTR)nId);
  }
  void FreeDIB(void*, int) override {}
  BOOL ReadHeader(void* h, int, LONG& w, LONG& hgt, int& c) override {
    const CSize size = sizes[(UINT)(UINT_PTR)h];
    w = size.cx, hgt = size.cy, c = 0;
    return TRUE;
  }
  std::map<UINT, CSize> sizes = {{7, CSize(40, 10)}, {8, CSize(80, 30)}};
};

class CellTipDeciderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXSetDIBPlatform(&bitmaps);
    grid.m_pMeasurer = &measurer;
    grid.InitialSetUp();
    place.rectInner = CRect(200, 200, 270, 220);
    place.rectText = CRect(202, 202, 268, 218);
    place.rectClient = kClient;
    place.sizeScreen = kScreen;
    place.sizeWorkArea = CSize(1024, 740);
  }
  void TearDown() override {
    GXGetLibraryDIBPool()->RemoveAll();
    GXSetDIBPlatform(nullptr);
  }
  static CGXStyle Text(LPCTSTR psz) { return CGXStyle().SetValue(psz).SetFont(CGXFont().SetSize(10)); }

  FakeBitmaps bitmaps;
  FixedMeasurer measurer;
  CGXGridCore grid;
  GXCELLTIPPLACE place;
};

// The text test: 66 pixels of room on one 16 pixel line.
TEST_F(CellTipDeciderTest, TheTextTestMeasuresTheDisplayTextAtTheZoom) {
  struct Case {
    const char* pszText;
    int nZoom;
    BOOL bFont, bTurned;
    UINT nBits;
  } cases[] = {
      {"123456789", 100, TRUE, FALSE, 0},                  // 63 pixels fit
      {"1234567890", 100, TRUE, FALSE, GX_TIP_WIDER},      // 70 is more than 1 pixel too wide
      {"123456", 150, TRUE, FALSE, GX_TIP_TALLER},         // 63 by 21 at 150 %
      {"12345678", 150, TRUE, FALSE, GX_TIP_WIDER | GX_TIP_TALLER},
      {"1234567890", 100, FALSE, FALSE, 0},                // no font of its own: (0, 0)
      {"1234567890", 100, TRUE, TRUE, 0},                  // turned text never gets a tip
  };
  CGXStatic control(&grid);
  for (const Case& c : cases) {
    grid.SetZoom(c.nZoom);
    CGXFont font;
    font.SetSize(10);
    if (c.bTurned)
      font.SetOrientation(900);
    CGXStyle style;
    style.SetValue(c.pszText);
    if (c.bFont)
      style.SetFont(font);
    EXPECT_EQ(GetCellTextOverflow(&control, 1, 1, style, place), c.nBits) << c.pszText << " " << c.nZoom;
  }
}

TEST_F(CellTipDeciderTest, TheKindAndTheNeedFollowTheControlAndItsText) {
  struct Case {
    BOOL bEdit;
    const char* pszText;
    BOOL bWrap;
    int nKind, nNeed;
  } cases[] = {
      {FALSE, "#BMP(7)", FALSE, GX_TIP_BITMAP, 0},       // the 40 by 10 bitmap fits
      {FALSE, "#BMP(7)", TRUE, GX_TIP_BITMAP, 0},        // wrapping does not matter to a bitmap
      {FALSE, "#BMP(8)", TRUE, GX_TIP_BITMAP, GX_TIP_WIDER | GX_TIP_TALLER},  // 80 by 30
      {FALSE, "#BMP(9)", FALSE, GX_TIP_BITMAP, 0},       // a bitmap that does not load shows nothing
      {FALSE, "", FALSE, GX_TIP_TEXT, 0},                // nor does an empty cell
      {TRUE, "#BMP(7)", FALSE, GX_TIP_TEXT, 0},          // an edit cell shows its 49 pixels of text
      {TRUE, "#BMP(7)xxxxxx", FALSE, GX_TIP_TEXT, GX_TIP_WIDER},
      {FALSE, "a long text for the cell", FALSE, GX_TIP_TEXT, GX_TIP_WIDER},
      {FALSE, "a long text for the cell", TRUE, GX_TIP_TEXT, 0},  // wrapped text breaks into lines
  };
  CGXStatic stat(&grid);
  CGXEditControl edit(&grid, 52512);
  for (const Case& c : cases) {
    CGXControl& control = c.bEdit ? static_cast<CGXControl&>(edit) : stat;
    control.AttachCellTip();
    control.GetCellTip()->SetPlace(place);
    const CGXStyle style = Text(c.pszText).SetWrapText(c.bWrap);
    EXPECT_EQ(control.GetCellTipKind(1, 1, style), c.nKind) << c.pszText;
    EXPECT_EQ(control.NeedsCellTip(1, 1, style), c.nNeed) << c.pszText << " wrap " << c.bWrap;
  }
}

TEST_F(CellTipDeciderTest, WithoutADeciderAControlNeedsNoTip) {
  CGXStatic control(&grid);
  EXPECT_EQ(control.NeedsCellTip(1, 1, Text("a long text for the cell")), 0);
  control.AttachCellTip();
  CGXCellTipStatic* pTip = control.GetCellTip();
  control.AttachCellTip();  // a second call keeps the first decider
  EXPECT_EQ(control.GetCellTip(), pTip);
  EXPECT_EQ(pTip->GetControl(), &control);
  CGXCellTipStatic orphan(nullptr);
  EXPECT_EQ(orphan.NeedsTip(1, 1, Text("a long text for the cell")), 0);
  EXPECT_EQ(orphan.GetTipKind(1, 1, Text("#BMP(1)")), GX_TIP_TEXT);
}

// The bitmap sits at its aligned place in the 70 by 20 inner rectangle at (200, 200).
TEST_F(CellTipDeciderTest, TheBitmapTestPlacesTheBitmapByTheAlignment) {
  struct Case {
    CSize bmp;
    UINT nHAlign, nVAlign;
    CRect rectClient;
    UINT nBits;
  } cases[] = {
      {CSize(40, 10), 0, 0, kClient, 0},
      {CSize(80, 10), 0, 0, kClient, GX_TIP_WIDER},
      {CSize(40, 30), 0, 0, kClient, GX_TIP_TALLER},
      // Right-aligned it ends at 269: a window ending at 260 cuts it, a left-aligned one not.
      {CSize(40, 10), 2, 0, CRect(100, 100, 260, 500), GX_TIP_OUTSIDE_WINDOW_X},
      {CSize(40, 10), 0, 0, CRect(100, 100, 260, 500), 0},
      // Centred it starts at 215: a window from 210 holds it.
      {CSize(40, 10), 1, 0, CRect(210, 100, 700, 500), 0},
      {CSize(40, 10), 0, 8, CRect(100, 100, 700, 218), GX_TIP_OUTSIDE_WINDOW_Y},
      {CSize(40, 10), 0, 4, CRect(100, 100, 700, 215), 0},
  };
  for (const Case& c : cases) {
    GXCELLTIPPLACE at = place;
    at.rectClient = c.rectClient;
    const CGXStyle style = CGXStyle().SetHAlign(c.nHAlign).SetVerticalAlignment(c.nVAlign);
    EXPECT_EQ(GetCellBitmapOverflow(style, at, c.bmp), c.nBits) << c.bmp.cx << "x" << c.bmp.cy << " " << c.nHAlign;
  }
}

// A tip window that keeps what its decider gives it.
class RecordingTip : public CGXCellTipTarget {
 public:
  explicit RecordingTip(int nKind) : m_nKind(nKind) {}
  int GetKind() const override { return m_nKind; }
  void SetText(LPCTSTR psz) override { sText = psz; }
  void SetFont(const CGXFont& f, int nZoomOf) override { font = f, nZoom = nZoomOf; }
  void SetTextRect(const CRect& r) override { rectText = r; }
  void SetDIB(void* h, int nKindOf) override { hDIB = h, nDibKind = nKindOf; }
  void SetBitmapRect(const CRect& r) override { rectBitmap = r; }
  void SetAlignment(UINT n) override { nAlign = n; }
  void MoveTo(const CRect& r) override { rectScreen = r, ++nMoves; }

  int m_nKind;
  CString sText;
  CGXFont font;
  int nZoom = 0;
  CRect rectText, rectBitmap, rectScreen;
  void* hDIB = nullptr;
  int nDibKind = -1;
  UINT nAlign = 0;
  int nMoves = 0;
};

TEST_F(CellTipDeciderTest, ATextTipGetsTheCellsTextFontAndPlace) {
  CGXStatic control(&grid);
  control.AttachCellTip();
  control.GetCellTip()->SetPlace(place);
  grid.SetZoom(150);
  const CGXStyle style = Text("a long text for the cell").SetVerticalAlignment(8);
  RecordingTip tip(GX_TIP_TEXT);
  control.DrawCellTip(1, 1, style, &tip);
  EXPECT_STREQ(tip.sText, "a long text for the cell");
  EXPECT_EQ(tip.nZoom, 150);
  EXPECT_EQ(tip.font.GetSize(), 10);
  ASSERT_EQ(tip.nMoves, 1);
  // 24 characters at 7 pixels, 150 %: 252 by 21 and 6 by 2 of room; the text 2 pixels into the cell.
  EXPECT_EQ(tip.rectScreen, CRect(200, 200, 200 + 2 + 258, 200 + 2 + 23));
  // Bottom-aligned text is raised one pixel.
  EXPECT_EQ(tip.rectText, CRect(2, 1, 2 + 252, 1 + 21));
  // A text tip takes no bitmap.
  EXPECT_EQ(tip.hDIB, nullptr);
}

TEST_F(CellTipDeciderTest, ABitmapTipGetsTheBitmapAndStaysInTheWorkArea) {
  struct Case {
    const char* pszText;
    CRect rectInner;
    UINT nHAlign, nVAlign;
    CRect rectTip;
    UINT nAlign;
  } cases[] = {
      // As large as the cell, at least the bitmap and one pixel.
      {"#BMP(7)", CRect(200, 200, 270, 220), 0, 0, CRect(200, 200, 270, 220), 0},
      {"#BMP(8)", CRect(200, 200, 270, 220), 1, 8, CRect(200, 200, 281, 231), GX_DIB_HCENTER | GX_DIB_BOTTOM},
      // Moved left and up to stay in the 1024 by 740 work area.
      {"#BMP(8)", CRect(1000, 730, 1020, 745), 2, 4, CRect(943, 709, 1024, 740), GX_DIB_RIGHT | GX_DIB_VCENTER},
  };
  CGXStatic control(&grid);
  control.AttachCellTip();
  for (const Case& c : cases) {
    GXCELLTIPPLACE at = place;
    at.rectInner = c.rectInner;
    control.GetCellTip()->SetPlace(at);
    RecordingTip tip(GX_TIP_BITMAP);
    control.DrawCellTip(1, 1, CGXStyle().SetValue(c.pszText).SetHAlign(c.nHAlign).SetVerticalAlignment(c.nVAlign),
                        &tip);
    EXPECT_NE(tip.hDIB, nullptr) << c.pszText;
    EXPECT_EQ(tip.nDibKind, gxDibObject);
    EXPECT_EQ(tip.nAlign, c.nAlign);
    EXPECT_EQ(tip.rectScreen, c.rectTip) << c.pszText << " at " << c.rectInner.left;
    EXPECT_EQ(tip.rectBitmap, CRect(1, 1, c.rectTip.Width() - 1, c.rectTip.Height() - 1));
    EXPECT_TRUE(tip.sText.IsEmpty());
  }
  // A bitmap that does not load leaves the tip alone.
  RecordingTip tip(GX_TIP_BITMAP);
  control.DrawCellTip(1, 1, CGXStyle().SetValue("#BMP(9)"), &tip);
  EXPECT_EQ(tip.nMoves, 0);
}

// A control may own a decider of its own making: the control's tip questions go to it.
class CountingTip : public CGXCellTipStatic {
 public:
  using CGXCellTipStatic::CGXCellTipStatic;
  int NeedsTip(ROWCOL nRow, ROWCOL, const CGXStyle&) override { return nRow == 2 ? GX_TIP_WIDER : 0; }
  int GetTipKind(ROWCOL, ROWCOL, const CGXStyle&) override { return GX_TIP_TEXT; }
  void InitTipWindow(ROWCOL nRow, ROWCOL nCol, const CGXStyle&, CGXCellTipTarget* pTip) override {
    CString s;
    s.Format("row %u col %u", (unsigned)nRow, (unsigned)nCol);
    pTip->SetText(s);
    pTip->MoveTo(CRect(1, 2, 3, 4));
  }
};

class ControlWithItsOwnTip : public CGXStatic {
 public:
  explicit ControlWithItsOwnTip(CGXGridCore* pGrid) : CGXStatic(pGrid) { m_pCellTip = new CountingTip(this); }
};

TEST_F(CellTipDeciderTest, ADerivedDeciderAnswersForItsControl) {
  ControlWithItsOwnTip control(&grid);
  CGXCellTipStatic* pOwn = control.GetCellTip();
  control.AttachCellTip();  // keeps the control's own
  EXPECT_EQ(control.GetCellTip(), pOwn);
  const CGXStyle style = Text("short");
  EXPECT_EQ(control.NeedsCellTip(1, 1, style), 0);
  EXPECT_EQ(control.NeedsCellTip(2, 1, style), GX_TIP_WIDER);
  RecordingTip tip(GX_TIP_TEXT);
  control.DrawCellTip(2, 5, style, &tip);
  EXPECT_STREQ(tip.sText, "row 2 col 5");
  EXPECT_EQ(tip.rectScreen, CRect(1, 2, 3, 4));
}

// A measuring surface of a window: it measures in the font at the zoom it was given last.
class ZoomingSurface : public CGXGridSurface {
 public:
  CSize GetTextExtent(LPCTSTR, int nLength) override { return CSize(7 * nLength * m_nZoom / 100, 14 * m_nZoom / 100); }
  GXTEXTMETRICS GetTextMetrics() override { return GXTEXTMETRICS(); }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  void SelectFont(const CGXFont&, int nZoom) override { m_nZoom = nZoom; }
  int m_nZoom = 100;
};

// A grid that, like the window, hands out its measurer with the font selected at the zoom.
class WindowLikeGrid : public CGXGridCore {
 public:
  CGXTextMeasurer* WndGetMeasurer(const CGXFont* pFont) override {
    if (pFont != nullptr)
      surface.SelectFont(*pFont, GetZoom());
    return &surface;
  }
  ZoomingSurface surface;
};

TEST_F(CellTipDeciderTest, TheZoomCountsOnceWithAWindowsMeasurer) {
  WindowLikeGrid zoomed;
  zoomed.InitialSetUp();
  zoomed.SetZoom(150);
  CGXStatic control(&zoomed);
  // 6 characters: 63 by 21 pixels at 150 %, taller than the 16 pixel line but not wider than 66.
  EXPECT_EQ(GXMeasureCellTipText(&control, 1, 1, Text("123456")), CSize(63, 21));
  EXPECT_EQ(GetCellTextOverflow(&control, 1, 1, Text("123456"), place), (UINT)GX_TIP_TALLER);
}

// Controls that draw their own content (buttons, check boxes, windowed lists) get no tip decider.
TEST(CellTipFactory, TheFactoryGivesTipsToTheControlsThatShowText) {
  GXSetCreateControlProc([](UINT, CGXGridCore* pGrid) -> CGXControl* { return new CGXControl(pGrid); });
  struct Case {
    UINT nId;
    BOOL bTip;
  } cases[] = {{52512, TRUE}, {52513, TRUE}, {52520, TRUE}, {52545, TRUE}, {52516, FALSE},
               {52524, FALSE}, {52536, FALSE}, {52529, FALSE}, {52521, FALSE}, {20128, FALSE},
               {52530, TRUE}, {4711, TRUE}};  // unknown ids make an edit control
  CGXGridCore grid;
  for (const Case& c : cases) {
    std::unique_ptr<CGXControl> p(GXGetAppState()->m_pControlFactory->CreateControl(c.nId, &grid));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCellTip() != nullptr, c.bTip != FALSE) << c.nId;
  }
  GXInstallControlStandIns();
}

}  // namespace
