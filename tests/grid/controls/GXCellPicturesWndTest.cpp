// What the windowless cells paint in a real grid window under Wine, pixel by pixel: check boxes and
// radio buttons copied from the bitmaps the build made (read here from the same files and coloured as
// the cells colour them), a pattern interior, the headers of the current cell's row and column, and the
// current cell's frame over each kind of cell (none over a push button).
#include "ControlWindowFixture.h"

#include "GXCheckBox.h"
#include "GXDateTimeCtrl.h"
#include "GXGridState.h"
#include "GXMeasure.h"
#include "GXRadioButton.h"
#include "GXStatic.h"

#include "GridPicture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// A bitmap file the build made, as rows of colours (top row first) with its palette remapped.
struct Image {
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[(size_t)y * (size_t)w + (size_t)x]; }
};

Image ReadBitmap(const char* pszName, const std::function<COLORREF(COLORREF)>& map) {
  Image image;
  // The build's folder as Wine shows it.
  std::ifstream in(std::string("Z:") + GRID_CELL_BITMAP_DIR + "/" + pszName, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 14 + 40 + 64)
    return image;
  auto dword = [&](size_t at) { return (DWORD)b[at] | (DWORD)b[at + 1] << 8 | (DWORD)b[at + 2] << 16 | (DWORD)b[at + 3] << 24; };
  const DWORD nBits = dword(10);
  image.w = (int)dword(18);
  image.h = (int)dword(22);
  const int nStride = ((image.w * 4 + 31) / 32) * 4;
  COLORREF palette[16];
  for (int i = 0; i < 16; ++i) {
    const size_t e = 14 + 40 + 4 * (size_t)i;
    palette[i] = map(RGB(b[e + 2], b[e + 1], b[e]));
  }
  image.pixels.resize((size_t)image.w * (size_t)image.h);
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      const unsigned char byte = b[nBits + (size_t)(image.h - 1 - y) * (size_t)nStride + (size_t)x / 2];
      image.pixels[(size_t)y * (size_t)image.w + (size_t)x] = palette[x % 2 == 0 ? byte >> 4 : byte & 15];
    }
  return image;
}

// The check boxes' colours on the screen.
COLORREF CheckBoxColor(COLORREF c) {
  switch (c) {
    case RGB(0, 0, 0): return ::GetSysColor(COLOR_WINDOWTEXT);
    case RGB(255, 0, 0): return ::GetSysColor(COLOR_WINDOW);
    case RGB(0, 255, 0): return ::GetSysColor(COLOR_WINDOWFRAME);
    case RGB(192, 192, 192): return ::GetSysColor(COLOR_BTNFACE);
    default: return c;
  }
}

// The button colours of the radio buttons.
COLORREF ButtonColor(COLORREF c) {
  switch (c) {
    case RGB(0, 0, 0): return ::GetSysColor(COLOR_BTNTEXT);
    case RGB(128, 128, 128): return ::GetSysColor(COLOR_BTNSHADOW);
    case RGB(192, 192, 192): return ::GetSysColor(COLOR_BTNFACE);
    case RGB(255, 255, 255): return ::GetSysColor(COLOR_BTNHIGHLIGHT);
    default: return c;
  }
}

// Where in a rectangle of a picture a part of an image shows exactly; (-1, -1) when nowhere.
CPoint Find(const Picture& pic, const CRect& where, const Image& image, const CRect& part) {
  for (int y = where.top; y + part.Height() <= where.bottom; ++y)
    for (int x = where.left; x + part.Width() <= where.right; ++x) {
      bool bSame = true;
      for (int j = 0; j < part.Height() && bSame; ++j)
        for (int i = 0; i < part.Width() && bSame; ++i)
          bSame = pic.At(x + i, y + j) == image.At(part.left + i, part.top + j);
      if (bSame)
        return CPoint(x, y);
    }
  return CPoint(-1, -1);
}

class CellPicturesTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    // Room for a whole box in every row; the frame drawn whether or not the window has the focus.
    grid->SetRowHeight(1, 12, 30);
    grid->GetParam()->m_nCurrentCellFrameMode = 0;
  }
  // The current cell parked where no cell of the test lies.
  void Park() { ASSERT_TRUE(grid->ChangeCurrentCell(1, 6)); }
};

// Each box shows its frame of the strip: unchecked, checked and undetermined, in both looks.
TEST_F(CellPicturesTest, CheckBoxesAreTheFramesOfTheirStrips) {
  const struct {
    WORD nControl;
    const char* pszValue;
    BOOL bTriState;
    int nFrame;
  } kCases[] = {
      {GX_IDS_CTRL_CHECKBOX, "0", FALSE, 0},   {GX_IDS_CTRL_CHECKBOX, "1", FALSE, 1},
      {GX_IDS_CTRL_CHECKBOX3D, "0", FALSE, 0}, {GX_IDS_CTRL_CHECKBOX3D, "1", FALSE, 1},
      {GX_IDS_CTRL_CHECKBOX3D, "", TRUE, 4},
  };
  ROWCOL nRow = 2;
  for (const auto& c : kCases) {
    SetCell(nRow, 2, c.nControl, c.pszValue);
    if (c.bTriState)
      grid->SetStyleRange(CGXCellRange(nRow, 2, nRow, 2), CGXStyle().SetTriState(TRUE));
    ++nRow;
  }
  Park();
  Picture pic(*grid, 640, 480);
  nRow = 2;
  for (const auto& c : kCases) {
    auto* pBox = static_cast<CGXCheckBox*>(grid->GetRegisteredControl(CGXStyle().SetControl(c.nControl)));
    ASSERT_NE(pBox, nullptr);
    char szFile[32];
    std::snprintf(szFile, sizeof szFile, "check_%u.bmp", pBox->m_nBitmapResourceId);
    const Image strip = ReadBitmap(szFile, &CheckBoxColor);
    ASSERT_EQ(strip.w, 65) << szFile;
    const CRect frame(c.nFrame * 13, 0, c.nFrame * 13 + 13, 13);
    EXPECT_NE(Find(pic, CellRect(nRow, 2), strip, frame).x, -1) << c.nControl << " " << c.pszValue;
    // And no other frame of the strip.
    for (int n = 0; n < 5; ++n) {
      if (n == c.nFrame)
        continue;
      EXPECT_EQ(Find(pic, CellRect(nRow, 2), strip, CRect(n * 13, 0, n * 13 + 13, 13)).x, -1)
          << c.nControl << " " << c.pszValue << " frame " << n;
    }
    ++nRow;
  }
}

// A 3-D radio cell shows an unselected and a selected button of the shared frames, one under the other,
// in the button colours.
TEST_F(CellPicturesTest, RadioButtonsAreTheFramesOfTheirBitmap) {
  SetCell(3, 3, GX_IDS_CTRL_RADIOBTN3D, "1", "first\nsecond");
  grid->SetRowHeight(3, 3, 60);
  Park();
  Picture pic(*grid, 640, 480);
  const Image frames = ReadBitmap("radio_20019.bmp", &ButtonColor);
  ASSERT_EQ(frames.w, 70);
  const CRect cell = CellRect(3, 3);
  // The buttons stand one line apart; a line may be a pixel lower than a frame, so the next button
  // covers the first one's last row.
  const CPoint off = Find(pic, cell, frames, CRect(0, 13, 14, 25));
  const CPoint on = Find(pic, cell, frames, CRect(14, 13, 28, 26));
  ASSERT_NE(off.x, -1);
  ASSERT_NE(on.x, -1);
  EXPECT_EQ(on.x, off.x);
  EXPECT_GT(on.y, off.y);
}

// The dark pixels of a block of a picture, as rows of flags.
std::vector<bool> DarkMask(const Picture& pic, int x0, int y0, int w, int h) {
  std::vector<bool> mask;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      mask.push_back(IsDark(pic.At(x, y)));
  return mask;
}

// What the window system draws for an ellipse in a 12 by 12 box, a smaller black one inside when
// selected: the shape a flat radio button is to have, as a mask of its dark pixels.
std::vector<bool> EllipseMask(bool bDot) {
  HDC hScreen = ::GetDC(nullptr);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, 12, 12);
  ::ReleaseDC(nullptr, hScreen);
  HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
  RECT all = {0, 0, 12, 12};
  ::FillRect(hDC, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SelectObject(hDC, ::GetStockObject(BLACK_PEN));
  ::SelectObject(hDC, ::GetStockObject(WHITE_BRUSH));
  ::Ellipse(hDC, 0, 0, 12, 12);
  if (bDot) {
    ::SelectObject(hDC, ::GetStockObject(BLACK_BRUSH));
    ::Ellipse(hDC, 2, 2, 10, 10);
  }
  std::vector<bool> mask;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      mask.push_back(IsDark(::GetPixel(hDC, x, y) & 0xFFFFFF));
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBitmap);
  ::DeleteDC(hDC);
  return mask;
}

// A flat radio cell's buttons are circles in a black outline, the selected one with a round black
// dot; the texts of every radio cell are in the style's text colour.
TEST_F(CellPicturesTest, RadioButtonsAreRoundAndTheirTextsInTheTextColour) {
  const COLORREF red = RGB(255, 0, 0);
  const struct {
    ROWCOL nRow;
    WORD nControl;
  } kCells[] = {{2, GX_IDS_CTRL_RADIOBTN}, {3, GX_IDS_CTRL_RADIOBTNEX}, {4, GX_IDS_CTRL_RADIOBTN3D},
                {5, GX_IDS_CTRL_RADIOBTN3DEX}};
  for (const auto& c : kCells) {
    SetCell(c.nRow, 3, c.nControl, "0", "WWW\nWWW", {{GX_IDS_UA_RADIOBUTTONTEXTALIGN, "1"}});
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(c.nRow, 3, c.nRow, 3), CGXStyle().SetTextColor(red)));
    grid->SetRowHeight(c.nRow, c.nRow, 60);
  }
  Park();
  Picture pic(*grid, 640, 480);
  const std::vector<bool> selected = EllipseMask(true), unselected = EllipseMask(false);
  for (const auto& c : kCells) {
    const CRect cell = CellRect(c.nRow, 3);
    // Right of the buttons only the texts: red ink (smoothed towards the white paper at its edges),
    // and no ink of another colour.
    int nRed = 0, nOther = 0;
    for (int y = cell.top; y < cell.bottom - 1; ++y)
      for (int x = cell.left + 18; x < cell.right - 1; ++x) {
        const COLORREF p = pic.At(x, y);
        if (p == RGB(255, 255, 255))
          continue;
        const bool bReddish = GetRValue(p) >= GetGValue(p) + 10 && GetRValue(p) >= GetBValue(p) + 10;
        nRed += bReddish;
        nOther += !bReddish;
      }
    EXPECT_GT(nRed, 20) << c.nControl;
    EXPECT_EQ(nOther, 0) << c.nControl;
    if (c.nControl != GX_IDS_CTRL_RADIOBTN && c.nControl != GX_IDS_CTRL_RADIOBTNEX)
      continue;
    // The buttons, found by their first dark row and column, one under the other.
    std::vector<CPoint> corners;
    for (int y = cell.top; y < cell.bottom - 1 && corners.size() < 2; ++y) {
      int x0 = -1;
      for (int x = cell.left; x < cell.left + 18 && x0 < 0; ++x)
        if (IsDark(pic.At(x, y)))
          x0 = x;
      if (x0 < 0)
        continue;
      // The top row of a circle is its middle part: the box starts left of it.
      int nLeft = cell.right;
      for (int yy = y; yy < y + 12; ++yy)
        for (int x = cell.left; x < cell.left + 18; ++x)
          if (IsDark(pic.At(x, yy)))
            nLeft = std::min(nLeft, x);
      corners.push_back(CPoint(nLeft, y));
      y += 11;
    }
    ASSERT_EQ(corners.size(), 2u) << c.nControl;
    EXPECT_EQ(DarkMask(pic, corners[0].x, corners[0].y, 12, 12), selected) << c.nControl;
    EXPECT_EQ(DarkMask(pic, corners[1].x, corners[1].y, 12, 12), unselected) << c.nControl;
  }
}

// "#BMP(n)" in a cell that edits its text (edit, spin and combo cells) is the text itself, drawn and
// sized as such; in a static or header cell it names the bitmap in upper or lower case alike, and the
// cell is sized to the bitmap.
TEST_F(CellPicturesTest, BitmapTextsAreTextsInTheCellsThatEditThem) {
  const Image arrow = ReadBitmap("arrow_20028.bmp", [](COLORREF c) { return c; });
  ASSERT_EQ(arrow.w, 9);
  int nArrowDark = 0;
  for (COLORREF c : arrow.pixels)
    nArrowDark += IsDark(c);
  const struct {
    ROWCOL nRow, nCol;
    WORD nControl;
    const char* pszValue;
    bool bPicture;
  } kCases[] = {
      {2, 2, GX_IDS_CTRL_EDIT, "#BMP(20028)", false},   {3, 2, GX_IDS_CTRL_SPINEDIT, "#BMP(20028)", false},
      {4, 2, GX_IDS_CTRL_COMBOBOX, "#BMP(20028)", false}, {5, 2, GX_IDS_CTRL_EDIT, "#bmp(20028)", false},
      {6, 2, GX_IDS_CTRL_STATIC, "#bmp(20028)", true},  {7, 2, GX_IDS_CTRL_STATIC, "#Bmp(20028)", true},
      {0, 4, 0, "#bmp(20028)", true},
  };
  for (const auto& c : kCases) {
    CGXStyle style;
    style.SetValue(c.pszValue);
    if (c.nControl != 0)
      style.SetControl(c.nControl);
    if (c.nControl == GX_IDS_CTRL_COMBOBOX)
      style.SetChoiceText("#BMP(20028)\nother");
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(c.nRow, c.nCol, c.nRow, c.nCol), style));
  }
  grid->SetColWidth(2, 2, 120);
  Park();
  Picture pic(*grid, 640, 480);
  CGXDefaultMeasurer fallback;
  CGXTextMeasurer& m = GXMeasurerFor(grid.get(), fallback);
  for (const auto& c : kCases) {
    const CRect cell = CellRect(c.nRow, c.nCol);
    EXPECT_EQ(Find(pic, cell, arrow, CRect(0, 0, 9, 6)).x != -1, c.bPicture) << c.nRow << "," << c.nCol;
    int nDark = 0;
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
      for (int x = cell.left + 1; x < cell.right - 1; ++x)
        nDark += IsDark(pic.At(x, y));
    if (c.bPicture)
      EXPECT_LE(nDark, nArrowDark) << c.nRow << "," << c.nCol;
    else
      EXPECT_GT(nDark, 2 * nArrowDark) << c.nRow << "," << c.nCol;
    if (c.nRow == 0)
      continue;
    // Sized as drawn: the text's width, or the picture's.
    CGXStyle composed;
    grid->ComposeStyleRowCol(c.nRow, c.nCol, composed);
    CGXControl* pControl = grid->GetRegisteredControl(composed);
    ASSERT_NE(pControl, nullptr);
    const CSize size = pControl->CalcSize(m, c.nRow, c.nCol, composed, FALSE);
    const int nText = (int)m.GetTextExtent(c.pszValue, (int)std::strlen(c.pszValue)).cx;
    if (c.bPicture)
      EXPECT_LT(size.cx, 9 + 10) << c.nRow;
    else
      EXPECT_GE(size.cx, nText) << c.nRow;
  }
}

// A pattern interior paints its pattern in the fill's two colours: the checkerboard of pattern 1
// alternates from pixel to pixel.
TEST_F(CellPicturesTest, APatternInteriorIsPainted) {
  const COLORREF fore = RGB(0, 0, 128), back = RGB(255, 255, 0);
  CGXInteriorFill fill;
  fill.SetPattern(1).SetColor(fore).SetBackColor(back);
  grid->SetStyleRange(CGXCellRange(4, 4, 4, 4), CGXStyle().SetInterior(fill));
  Park();
  Picture pic(*grid, 640, 480);
  const CRect cell = CellRect(4, 4);
  int nFore = 0, nBack = 0, nOther = 0, nRepeats = 0;
  for (int y = cell.top + 2; y < cell.bottom - 3; ++y)
    for (int x = cell.left + 2; x < cell.right - 3; ++x) {
      const COLORREF c = pic.At(x, y);
      nFore += c == fore;
      nBack += c == back;
      nOther += c != fore && c != back;
      nRepeats += c == pic.At(x + 1, y) || c == pic.At(x, y + 1);
    }
  EXPECT_EQ(nOther, 0);
  EXPECT_EQ(nRepeats, 0);
  EXPECT_GT(nFore, 0);
  EXPECT_GT(nBack, 0);
}

// The headers of the current cell's row and column lie flat (no light edge); the others stand raised.
// With the header-marking option the marked ones stand raised and the others lie flat.
TEST_F(CellPicturesTest, TheHeadersOfTheCurrentCellAreMarked) {
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 2));
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  for (BOOL bOption : {FALSE, TRUE}) {
    grid->GetParam()->m_bHeaderMarking = bOption;
    Picture pic(*grid, 640, 480);
    const struct {
      ROWCOL nRow, nCol;
      BOOL bMarked;
    } kHeaders[] = {{3, 0, TRUE}, {0, 2, TRUE}, {4, 0, FALSE}, {0, 3, FALSE}};
    for (const auto& h : kHeaders) {
      const CRect r = CellRect(h.nRow, h.nCol);
      const BOOL bRaised = h.bMarked == bOption;
      EXPECT_EQ(pic.At(r.left + r.Width() / 2, r.top) == light, bRaised)
          << h.nRow << "," << h.nCol << " option " << bOption;
    }
  }
}

// The current cell's frame comes from its control: one inverted pixel along the edges of most cells,
// none over a push button; with "Thick Border." two black pixels.
TEST_F(CellPicturesTest, TheCurrentCellFrameOfEachKindOfCell) {
  const struct {
    WORD nControl;
    const char* pszValue;
    const char* pszChoices;
    bool bFrame;
  } kCases[] = {
      {GX_IDS_CTRL_EDIT, "text", nullptr, true},          {GX_IDS_CTRL_STATIC, "static", nullptr, true},
      {GX_IDS_CTRL_CHECKBOX3D, "1", nullptr, true},       {GX_IDS_CTRL_RADIOBTN3D, "0", "a\nb", true},
      {GX_IDS_CTRL_COMBOBOX, "x", "x\ny", true},          {GX_IDS_CTRL_SPINEDIT, "5", nullptr, true},
      {GX_IDS_CTRL_PUSHBTN, "", "Push", false},
  };
  ROWCOL nRow = 2;
  for (const auto& c : kCases)
    SetCell(nRow++, 3, c.nControl, c.pszValue, c.pszChoices);
  Park();
  const Picture before(*grid, 640, 480);
  nRow = 2;
  for (const auto& c : kCases) {
    ASSERT_TRUE(grid->ChangeCurrentCell(nRow, 3));
    const Picture after(*grid, 640, 480);
    const CRect r = CellRect(nRow, 3);
    // The left edge (below the corner, where no in-cell button reaches).
    int nInverted = 0, nSame = 0;
    for (int y = r.top + 3; y < r.bottom - 3; ++y) {
      nInverted += after.At(r.left, y) == ((~before.At(r.left, y)) & 0xFFFFFF);
      nSame += after.At(r.left + 1, y) == before.At(r.left + 1, y);
    }
    const int nRows = r.Height() - 6;
    EXPECT_EQ(nInverted, c.bFrame ? nRows : 0) << c.nControl;
    EXPECT_EQ(nSame, nRows) << c.nControl;
    ++nRow;
  }
  // A thick black border in place of the inversion.
  CGXProperties* pProps = grid->GetParam()->GetProperties();
  CGXStyle choice(pProps->GetUserProperty(kCurrentCellFramePropertyId));
  choice.SetValue(pProps->m_sFrameTexts[3]);
  pProps->AddUserProperty(kCurrentCellFramePropertyId, choice);
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 3));
  const Picture thick(*grid, 640, 480);
  const CRect r = CellRect(2, 3);
  for (int y = r.top + 3; y < r.bottom - 3; ++y) {
    EXPECT_EQ(thick.At(r.left, y), 0u) << y;
    EXPECT_EQ(thick.At(r.left + 1, y), 0u) << y;
    EXPECT_EQ(thick.At(r.left + 2, y), before.At(r.left + 2, y)) << y;
  }
}

// "#BMP(n)" in a static or a header cell shows bitmap n as it stands, placed by the cell's alignment
// (a header centres it), and none of the text; a number that names no bitmap shows the text instead.
TEST_F(CellPicturesTest, BitmapTextsShowTheirBitmap) {
  const Image arrow = ReadBitmap("arrow_20028.bmp", [](COLORREF c) { return c; });
  ASSERT_EQ(arrow.w, 9);
  ASSERT_EQ(arrow.h, 6);
  int nArrowDark = 0;
  for (COLORREF c : arrow.pixels)
    nArrowDark += IsDark(c);
  enum { kLeft, kCentre, kEnd };
  const struct {
    ROWCOL nRow, nCol;
    int nHorz, nVert;  // where the bitmap lies across and down
  } kCases[] = {
      {2, 2, kLeft, kLeft}, {3, 2, kCentre, kCentre}, {4, 2, kEnd, kEnd}, {0, 3, kCentre, kCentre}, {5, 0, kCentre, kCentre},
  };
  for (const auto& c : kCases) {
    CGXStyle style;
    style.SetValue("#BMP(20028)");
    if (c.nRow != 0 && c.nCol != 0) {
      style.SetControl(GX_IDS_CTRL_STATIC).SetHAlign((UINT)c.nHorz);
      style.SetVerticalAlignment(c.nVert == kCentre ? 4 : c.nVert == kEnd ? 8 : 0);
    }
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(c.nRow, c.nCol, c.nRow, c.nCol), style));
  }
  SetCell(6, 2, GX_IDS_CTRL_STATIC, "#BMP(65000)");
  Park();
  Picture pic(*grid, 640, 480);
  auto place = [](int nWhere, int nLow, int nHigh, int nSize, int at) {
    const int nBefore = at - nLow, nAfter = nHigh - (at + nSize);
    return nWhere == kLeft ? nBefore <= 3 : nWhere == kEnd ? nAfter <= 4 : std::abs(nBefore - nAfter) <= 3;
  };
  for (const auto& c : kCases) {
    const CRect cell = CellRect(c.nRow, c.nCol);
    // A header without an alignment of its own centres the bitmap; the row headers' base style
    // has one.
    CGXStyle composed;
    grid->ComposeStyleRowCol(c.nRow, c.nCol, composed);
    const int nHorz = composed.GetInclude(CGXStyle::gxHAlign) ? (int)composed.GetHAlignValue() : c.nHorz;
    const int nVert = composed.GetInclude(CGXStyle::gxVAlign) ? (int)composed.GetVAlignValue() : c.nVert;
    const CPoint at = Find(pic, cell, arrow, CRect(0, 0, 9, 6));
    ASSERT_NE(at.x, -1) << c.nRow << "," << c.nCol;
    EXPECT_TRUE(place(nHorz, cell.left, cell.right, 9, at.x)) << c.nRow << "," << c.nCol << " x " << at.x;
    EXPECT_TRUE(place(nVert, cell.top, cell.bottom, 6, at.y)) << c.nRow << "," << c.nCol << " y " << at.y;
    // Inside the cell's frame nothing dark but the bitmap: no text.
    CRect inner = cell;
    inner.DeflateRect(2, 2);
    const CRect bitmap(at.x, at.y, at.x + 9, at.y + 6);
    int nDark = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
      for (int x = inner.left; x < inner.right; ++x)
        nDark += !bitmap.PtInRect(CPoint(x, y)) && IsDark(pic.At(x, y));
    EXPECT_EQ(nDark, 0) << c.nRow << "," << c.nCol;
  }
  const CRect missing = CellRect(6, 2);
  EXPECT_EQ(Find(pic, missing, arrow, CRect(0, 0, 9, 6)).x, -1);
  int nText = 0;
  for (int y = missing.top + 1; y < missing.bottom - 1; ++y)
    for (int x = missing.left + 1; x < missing.right - 1; ++x)
      nText += IsDark(pic.At(x, y));
  EXPECT_GT(nText, 2 * nArrowDark);
}

// The drop-down button of a combo box cell and the calendar button of a date/time cell show the
// library's arrow bitmap whole, centred in the button, in the colours the grid's colour table gives the
// button colours: a table whose button text is blue gives a blue arrow.
TEST_F(CellPicturesTest, DropDownButtonsShowTheArrowBitmap) {
  GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  struct Restore {
    ~Restore() { GXGetSysColorState()->Refresh(); }
  } restore;
  for (COLORREF text : {::GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 200)}) {
    pColors->Refresh();
    pColors->m_colors[COLOR_BTNTEXT] = text;
    pColors->m_arrowDibs[0].clear();
    auto tableColor = [pColors](COLORREF c) {
      switch (c) {
        case RGB(0, 0, 0): return pColors->GetColor(COLOR_BTNTEXT) & 0xFFFFFF;
        case RGB(128, 128, 128): return pColors->GetColor(COLOR_BTNSHADOW) & 0xFFFFFF;
        case RGB(192, 192, 192): return pColors->GetColor(COLOR_BTNFACE) & 0xFFFFFF;
        case RGB(255, 255, 255): return pColors->GetColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
        default: return c;
      }
    };
    const Image arrow = ReadBitmap("arrow_20028.bmp", tableColor);
    ASSERT_EQ(arrow.w, 9);
    SetCell(2, 2, GX_IDS_CTRL_COMBOBOX, "x", "x\ny");
    SetCell(4, 2, GX_IDS_CTRL_DATETIME, "45000");
    auto* pDate = static_cast<CGXDateTimeCtrl*>(grid->GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_DATETIME)));
    ASSERT_NE(pDate, nullptr);
    pDate->m_bAlwaysShowButton = TRUE;
    ASSERT_TRUE(grid->ChangeCurrentCell(2, 2));
    Picture pic(*grid, 640, 480);
    for (ROWCOL nRow : {2u, 4u}) {
      const CRect cell = CellRect(nRow, 2);
      // The button stands at the cell's right end.
      const CRect end(cell.right - 22, cell.top, cell.right, cell.bottom);
      const CPoint at = Find(pic, end, arrow, CRect(0, 0, 9, 6));
      EXPECT_NE(at.x, -1) << "row " << nRow << " text colour " << std::hex << text;
    }
    pDate->m_bAlwaysShowButton = FALSE;
  }
}

}  // namespace
