// A parity fill of many loops painted in bands of rows (DwgPaintLoopsInBands) against the same
// loops handed to GDI's PolyPolygon in one call: the same pixels to the byte, with the pen of
// the fill of any width, and a look at the queue between bands that can stop the rest.
#include "vector/DwgFillBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Loops {
  std::vector<POINT> points;
  std::vector<INT> sizes;
  void Add(const std::vector<POINT>& loop) {
    points.insert(points.end(), loop.begin(), loop.end());
    sizes.push_back(INT(loop.size()));
  }
  void Circle(double cx, double cy, double r, int n) {
    std::vector<POINT> loop;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      loop.push_back({LONG(std::lround(cx + r * std::cos(a))), LONG(std::lround(cy + r * std::sin(a)))});
    }
    Add(loop);
  }
};

// A plate: a square with a grid of round holes, the holes `r` across `pitch` apart (touching
// where 2r is the pitch), handed in the order a hatch keeps them.
Loops Plate(int pitch, double r) {
  Loops l;
  l.Add({{10, 10}, {300, 10}, {300, 230}, {10, 230}});
  for (int x = 10 + pitch / 2; x + r <= 300; x += pitch)
    for (int y = 10 + pitch / 2; y + r <= 230; y += pitch) l.Circle(x, y, r, 12);
  return l;
}

// Rings about one centre: every loop spans most rows.
Loops Rings() {
  Loops l;
  for (int k = 1; k <= 40; ++k) l.Circle(160, 120, 2.7 * k, 48);
  return l;
}

// Bow ties (outlines crossing themselves) over squares they overlap, in rows down the picture.
Loops Crossings() {
  Loops l;
  for (int y = 4; y + 14 < kHeight; y += 12)
    for (int x = 4; x + 14 < kWidth; x += 12) {
      l.Add({{x, y}, {x + 14, y + 14}, {x + 14, y}, {x, y + 14}});
      l.Add({{x + 3, y + 3}, {x + 11, y + 3}, {x + 11, y + 11}, {x + 3, y + 11}});
    }
  return l;
}

// A 32-bit picture of the loops filled with a red brush and a blue pen of `penWidth` (0: no pen),
// painted by one call or in bands.
class Canvas {
 public:
  explicit Canvas(int penWidth) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dc = ::CreateCompatibleDC(nullptr);
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
    std::memset(m_bits, 0xFF, size_t(kWidth) * kHeight * 4);
    m_brush = ::CreateSolidBrush(RGB(255, 0, 0));
    m_pen = penWidth > 0 ? ::CreatePen(PS_SOLID, penWidth, RGB(0, 0, 255)) : nullptr;
    m_oldBrush = ::SelectObject(m_dc, m_brush);
    m_oldPen = ::SelectObject(m_dc, m_pen ? m_pen : ::GetStockObject(NULL_PEN));
    ::SetPolyFillMode(m_dc, ALTERNATE);
  }
  ~Canvas() {
    ::SelectObject(m_dc, m_oldPen);
    ::SelectObject(m_dc, m_oldBrush);
    ::SelectObject(m_dc, m_oldBitmap);
    if (m_pen) ::DeleteObject(m_pen);
    ::DeleteObject(m_brush);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
  }
  HDC dc() const { return m_dc; }
  std::vector<uint8_t> Pixels() const {
    ::GdiFlush();
    const auto* b = static_cast<const uint8_t*>(m_bits);
    return std::vector<uint8_t>(b, b + size_t(kWidth) * kHeight * 4);
  }

 private:
  HDC m_dc;
  HBITMAP m_bitmap;
  void* m_bits = nullptr;
  HBRUSH m_brush;
  HPEN m_pen;
  HGDIOBJ m_oldBitmap, m_oldBrush, m_oldPen;
};

int g_looks = 0, g_stopAt = 0;
LONG g_rowsDone = 0;
// Each look tells more of the rows painted, never all of them (the last band needs no look).
BOOL CountLook(LONG rowsDone, LONG rows) {
  ++g_looks;
  EXPECT_GT(rowsDone, g_rowsDone);
  EXPECT_LT(rowsDone, rows);
  g_rowsDone = rowsDone;
  return g_stopAt != 0 && g_looks >= g_stopAt;
}

struct Case {
  const char* name;
  Loops (*make)();
  int pen;            // width of the outline's pen, 0 for none
  size_t bandPoints;  // points a band is to hold
  int leastLooks;     // looks at the queue the fill must make at least
  int mostLooks;
};

Loops SmallHoles() { return Plate(8, 3); }
Loops TouchingHoles() { return Plate(10, 5); }

const Case kCases[] = {
    {"holes, no pen", SmallHoles, 0, 300, 8, 1000},
    {"holes, thin pen", SmallHoles, 1, 300, 8, 1000},
    {"holes, pen 7 wide", SmallHoles, 7, 300, 3, 1000},
    {"touching holes, pen 3 wide", TouchingHoles, 3, 200, 3, 1000},
    {"bow ties over squares", Crossings, 1, 300, 3, 1000},
    // Every ring spans most rows: bands would paint each many times over, so one call.
    {"rings about one centre", Rings, 1, 100, 0, 0},
    // Few enough points for one call.
    {"holes under the band size", SmallHoles, 1, 1000000, 0, 0},
};

class FillBandsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FillBandsTest, PaintsWhatOneCallPaintsAndLooksBetweenBands) {
  const Case& c = GetParam();
  const Loops loops = c.make();
  Canvas whole(c.pen), bands(c.pen);
  ASSERT_TRUE(::PolyPolygon(whole.dc(), loops.points.data(), loops.sizes.data(), int(loops.sizes.size())));
  g_looks = 0;
  g_stopAt = 0;
  g_rowsDone = 0;
  EXPECT_TRUE(DwgPaintLoopsInBands(bands.dc(), loops.points.data(), loops.sizes.data(),
                                   int(loops.sizes.size()), c.pen + 2, c.bandPoints, &CountLook));
  const std::vector<uint8_t> a = whole.Pixels(), b = bands.Pixels();
  size_t differ = 0, inked = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    differ += std::memcmp(&a[i], &b[i], 3) != 0;
    inked += a[i] != 0xFF || a[i + 1] != 0xFF || a[i + 2] != 0xFF;
  }
  EXPECT_EQ(differ, 0u) << c.name;
  EXPECT_GT(inked, 1000u) << c.name;
  EXPECT_GE(g_looks, c.leastLooks) << c.name;
  EXPECT_LE(g_looks, c.mostLooks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Loops, FillBandsTest, ::testing::ValuesIn(kCases));

// A look that asks to stop ends the fill there: the bands after it are not painted.
TEST(FillBandsStop, ALookThatStopsLeavesTheRestUnpainted) {
  const Loops loops = SmallHoles();
  Canvas whole(1), stopped(1);
  ::PolyPolygon(whole.dc(), loops.points.data(), loops.sizes.data(), int(loops.sizes.size()));
  g_looks = 0;
  g_rowsDone = 0;
  g_stopAt = 2;
  EXPECT_FALSE(DwgPaintLoopsInBands(stopped.dc(), loops.points.data(), loops.sizes.data(),
                                    int(loops.sizes.size()), 3, 300, &CountLook));
  g_stopAt = 0;
  EXPECT_EQ(g_looks, 2);
  // The first rows are painted as one call paints them; the last are not painted at all.
  const std::vector<uint8_t> a = whole.Pixels(), b = stopped.Pixels();
  const size_t row = size_t(kWidth) * 4;
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 20 * row));
  EXPECT_NE(0, std::memcmp(a.data() + 200 * row, b.data() + 200 * row, 30 * row));
  for (size_t i = 200 * row; i < 230 * row; ++i) ASSERT_EQ(b[i], 0xFF);
}

}  // namespace
