// The plot-file converters' drawing drawn through the wrapper's own display callbacks under
// Wine, in-process with the program's toolkit resources: lines land where the device fit puts
// them in their palette colours, solid fills are drawn lighter than their outlines, a
// TrueType-styled text is drawn once in a GDI font in its colour and not at all on a layer that
// is off, a suppressed or empty draw paints nothing, and more colours than slots recycle them.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/symtab.h"
#include "vector/TaveloDisplay.h"
#include "vector/ToolkitSession.h"
#include "vector/model/AciPalette.h"
#include "vector/model/Tavelo.h"

namespace {

// A 32-bit canvas filled with grey, read back pixel by pixel.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = ::CreateCompatibleDC(nullptr);
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                 nullptr, 0);
    old_ = ::SelectObject(dc_, bitmap_);
    Clear();
  }
  ~Canvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  void Clear() {
    RECT all = {0, 0, w_, h_};
    ::FillRect(dc_, &all, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    ::GdiFlush();
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    ::GdiFlush();
    const uint32_t v = bits_[size_t(y) * size_t(w_) + size_t(x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += At(x, y) == colour;
    return n;
  }
  std::set<COLORREF> Colours() const {
    std::set<COLORREF> c;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) c.insert(At(x, y));
    return c;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

const COLORREF kGrey = RGB(128, 128, 128);

class TaveloDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr))); }

  // The drawing is 100 by 50 units (its frame spans the extents); the canvas 200 by 100 pixels.
  void Frame(CTavelo& owner) {
    const double a[3] = {0, 0, 0}, b[3] = {100, 50, 0};
    const double c[3] = {0, 50, 0}, d[3] = {100, 0, 0};
    CTLLine(&owner, a, c, nullptr, RGB(0, 0, 0));
    CTLLine(&owner, d, b, nullptr, RGB(0, 0, 0));
  }
  void DrawAll(CTaveloDisplay& display, Canvas& canvas) {
    const RECT device = {0, 0, 200, 100};
    const RECT view = {0, 0, 10000000, 5000000};
    display.Draw(canvas.dc(), device, view);
  }
};

TEST_F(TaveloDisplayTest, LinesAndFillsLandWhereTheFitPutsThemInPaletteColours) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  const double a[3] = {10, 10, 0}, b[3] = {90, 10, 0};
  CTLLine(&owner, a, b, nullptr, RGB(255, 0, 0));  // colour 1
  // A solid blue square from (40, 30) to (60, 45).
  const std::vector<HpglPoint> square = {{40, 30, 0}, {60, 30, 0}, {60, 30, 0}, {60, 45, 0},
                                         {60, 45, 0}, {40, 45, 0}, {40, 45, 0}, {40, 30, 0}};
  CTLHatch(&owner, square, nullptr, RGB(0, 0, 255));  // colour 5
  CTaveloDisplay display(&owner, "");
  ASSERT_TRUE(display.IsOpen());
  EXPECT_DOUBLE_EQ(display.Scale(), 100000.0);
  Canvas canvas(200, 100);
  int progressCalls = 0;
  static int* calls;
  calls = &progressCalls;
  display.SetProgress([](int) { ++*calls; });
  DrawAll(display, canvas);

  // (10, 10) to (90, 10): device x 20 to 180 at y 80.
  const TaveloPoint left = display.WorldToDevice(10, 10), right = display.WorldToDevice(90, 10);
  EXPECT_EQ(left.x, 20);
  EXPECT_EQ(left.y, 80);
  EXPECT_EQ(right.x, 180);
  int red = 0;
  for (int x = 25; x <= 175; ++x)
    for (int y = 79; y <= 81; ++y) red += canvas.At(x, y) == RGB(255, 0, 0);
  EXPECT_GE(red, 140);
  // The fill is the lightened palette blue, inside (80, 10) to (120, 40).
  EXPECT_EQ(canvas.At(100, 25), RGB(0, 0, 255)) << std::hex << canvas.At(100, 25);
  EXPECT_GT(canvas.Count(RGB(0, 0, 255)), 0);
  EXPECT_EQ(canvas.At(100, 60), kGrey);
  EXPECT_GT(progressCalls, 0);

  // Quiet redraw: a second draw reports no progress. Suppressed, nothing is drawn.
  progressCalls = 0;
  canvas.Clear();
  display.SetSuppressDrawing(true);
  DrawAll(display, canvas);
  EXPECT_EQ(canvas.Colours(), std::set<COLORREF>{kGrey});
  EXPECT_EQ(progressCalls, 0);
  display.SetSuppressDrawing(false);
  // An empty device rectangle draws nothing.
  const RECT none = {0, 0, 0, 100}, view = {0, 0, 10000000, 5000000};
  display.Draw(canvas.dc(), none, view);
  EXPECT_EQ(canvas.Colours(), std::set<COLORREF>{kGrey});
  // Black background first when asked.
  display.SetClearBackground(true);
  DrawAll(display, canvas);
  EXPECT_EQ(canvas.At(100, 60), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(100, 80), RGB(255, 0, 0));
}

// The wrapper's view offset (view units) moves what is drawn and where WorldToDevice puts it
// alike: 1,000,000 by 500,000 view units are 20 by 10 pixels on this canvas.
TEST_F(TaveloDisplayTest, TheViewOffsetMovesTheDrawingOnTheDevice) {
  CTavelo owner("", "", 1000000, 500000);
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  const double a[3] = {10, 10, 0}, b[3] = {90, 10, 0};
  CTLLine(&owner, a, b, nullptr, RGB(255, 0, 0));
  CTaveloDisplay display(&owner, "");
  ASSERT_TRUE(display.IsOpen());
  Canvas canvas(200, 100);
  DrawAll(display, canvas);
  const TaveloPoint left = display.WorldToDevice(10, 10);
  EXPECT_EQ(left.x, 40);
  EXPECT_EQ(left.y, 90);
  int red = 0, redUnmoved = 0;
  for (int x = 45; x <= 195; ++x)
    for (int y = 89; y <= 91; ++y) red += canvas.At(x, y) == RGB(255, 0, 0);
  for (int x = 0; x < 200; ++x)
    for (int y = 78; y <= 82; ++y) redUnmoved += canvas.At(x, y) == RGB(255, 0, 0);
  EXPECT_GE(red, 140);
  EXPECT_EQ(redUnmoved, 0);
}

// A second draw in the same scales is a pan: the view moves by the request (20 pixels here); a
// request larger than the last view is a new view. The pen widths without a profile section are
// 18 for every pen.
TEST_F(TaveloDisplayTest, APanMovesTheViewAndKeepsItsSize) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  CTaveloDisplay display(&owner, "");
  ASSERT_TRUE(display.IsOpen());
  EXPECT_EQ(display.PenTable().GetWidth(0), 18);
  EXPECT_EQ(display.PenTable().GetWidth(253), 18);
  Canvas canvas(200, 100);
  DrawAll(display, canvas);
  EXPECT_FALSE(display.LastDrawPanned());
  canvas.Clear();
  const RECT device = {0, 0, 200, 100};
  const RECT moved = {1000000, 0, 11000000, 5000000};
  display.Draw(canvas.dc(), device, moved);
  EXPECT_TRUE(display.LastDrawPanned());
  const TaveloRect drawn = display.DrawnView();
  EXPECT_EQ(drawn.left, 1000000);
  EXPECT_EQ(drawn.right, 11000000);
  EXPECT_EQ(drawn.bottom, 5000000);
  // The right edge of the frame (100 units, 200 pixels unmoved) now stands 20 pixels left.
  int black = 0;
  for (int y = 10; y < 90; ++y)
    for (int x = 178; x <= 181; ++x) black += canvas.At(x, y) == RGB(0, 0, 0);
  EXPECT_GE(black, 70);
  const RECT larger = {1000000, 0, 11000150, 5000000};
  display.Draw(canvas.dc(), device, larger);
  EXPECT_FALSE(display.LastDrawPanned());
  EXPECT_EQ(display.DrawnView().right, 11000150);
}

// The view covers the model extents, the limits or the paper-space extents as the space asks,
// and the header's tile mode follows (paper space alone clears it).
TEST_F(TaveloDisplayTest, TheSpaceChoosesTheExtentsOrTheLimitsForTheView) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  TkHeader* h = tk_get_header(owner.Drawing());
  h->limmin[0] = -100, h->limmin[1] = 0, h->limmax[0] = 300, h->limmax[1] = 200;
  h->pextmin[0] = 0, h->pextmin[1] = 0, h->pextmax[0] = 500, h->pextmax[1] = 1000;
  CTaveloDisplay display(&owner, "");
  ASSERT_TRUE(display.IsOpen());
  const struct {
    int space;
    double scale;
    int16_t tilemode;
  } cases[] = {{1, 25000.0, 1}, {2, 10000.0, 0}, {0, 100000.0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    display.SetSpace(c.space);
    EXPECT_TRUE(display.IsOpen());
    EXPECT_EQ(display.Space(), c.space);
    EXPECT_DOUBLE_EQ(display.Scale(), c.scale);
    EXPECT_EQ(h->tilemode, c.tilemode);
  }
  // Limits that enclose nothing give a one-unit view.
  h->limmax[0] = h->limmin[0];
  display.SetSpace(1);
  EXPECT_DOUBLE_EQ(display.Scale(), 10000000.0 / 200);
}

TEST_F(TaveloDisplayTest, MoreColoursThanSlotsRecycleThemAndEachLineKeepsItsColour) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  // Twelve lines in twelve colour numbers above 7, one a row.
  std::vector<int> numbers;
  for (int i = 0; i < 12; ++i) {
    const int number = 10 + 10 * i;
    numbers.push_back(number);
    const double a[3] = {10, 2.0 + 4 * i, 0}, b[3] = {90, 2.0 + 4 * i, 0};
    CTLLine line(&owner, a, b, nullptr, -1);
    CTLLine read(&owner, &line.Handle());
    read.Header().colour = uint16_t(number);
    ASSERT_EQ(read.Update(), 1);
  }
  CTaveloDisplay display(&owner, "");
  Canvas canvas(200, 100);
  DrawAll(display, canvas);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(numbers[size_t(i)]);
    const TaveloPoint p = display.WorldToDevice(50, 2.0 + 4 * i);
    const COLORREF want = AciRgbPalette[numbers[size_t(i)]];
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) found = found || canvas.At(p.x, p.y + dy) == want;
    EXPECT_TRUE(found);
  }
}

TEST_F(TaveloDisplayTest, TrueTypeTextIsDrawnByTheHookInItsColourOnlyOnLayersThatAreOn) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  Frame(owner);
  CTLLayer layer(&owner, "labels", RGB(0, 0, 0));
  ASSERT_TRUE(layer.IsValid());
  const double at[3] = {10, 15, 0};
  CTLText(&owner, at, "WWWW", 20, "Tahoma", 0, 700, 0, &layer.Handle(), RGB(0, 0, 255));
  CTaveloDisplay display(&owner, "");
  Canvas canvas(200, 100);
  DrawAll(display, canvas);
  // The text's cell lies above its insertion point (device y 70); its ink is blue, in a GDI font.
  const int blue = canvas.Count(RGB(0, 0, 255));
  // Filled bold glyphs: several times the ink of the shape font's hairline strokes (about 600
  // pixels for these four letters), which the display would draw were the hook to leave them.
  EXPECT_GT(blue, 1500);
  int below = 0;
  for (int y = 75; y < 100; ++y)
    for (int x = 0; x < 200; ++x) below += canvas.At(x, y) == RGB(0, 0, 255);
  EXPECT_LT(below, blue / 4);

  ASSERT_TRUE(tk_layer_set_state(owner.Drawing(), &layer.Handle(), 0, 0, 0, 0));
  canvas.Clear();
  DrawAll(display, canvas);
  EXPECT_EQ(canvas.Count(RGB(0, 0, 255)), 0);
}

}  // namespace
