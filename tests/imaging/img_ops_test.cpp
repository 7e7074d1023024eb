// Rotation, mirroring, inversion, resizing, depth reduction and regions against per-pixel
// references, at every depth and at widths that leave pad bits in bitonal rows.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "img_core.h"
#include "img_fixture.h"

namespace {

using imgtest::Pixel;

struct Shape {
  int32_t bpp, w, h;
};

// Bitonal rows 37 and 13 pixels wide end inside a byte (37 = 4 * 8 + 5, so three bits are
// padding), while 64 and 8 end on a byte boundary. At 4 bpp the odd width 11 ends on half a byte.
const Shape kShapes[] = {
    {1, 37, 23}, {1, 64, 16}, {1, 13, 70}, {1, 8, 8}, {4, 11, 7}, {8, 10, 13}, {24, 9, 5}, {32, 6, 11},
};

// The two resolutions differ on purpose: a turn that exchanges width and height without exchanging
// dpi_x and dpi_y would go unnoticed if they were equal.
ImgImage Source(const Shape& s) {
  ImgImage img = s.bpp == 1 ? imgtest::Drawing(s.w, s.h) : imgtest::Pattern(s.w, s.h, s.bpp);
  img.dpi_x = 200;
  img.dpi_y = 300;
  return img;
}

class ImgOps : public ::testing::TestWithParam<Shape> {};

TEST_P(ImgOps, QuarterTurnsMatchTheReference) {
  const ImgImage src = Source(GetParam());
  const int32_t W = src.width, H = src.height;
  struct Turn {
    // In hundredths of a degree; negative angles and angles of a full turn or more are accepted
    // too.
    int32_t angle;
    bool side;  // width and height exchanged
  } turns[] = {{9000, true}, {18000, false}, {27000, true}, {-9000, true}, {36000, false}, {45000, true}};
  for (const Turn& t : turns) {
    ImgImage img = src;
    ASSERT_EQ(img_rotate(img, t.angle), IMG_OK);
    ASSERT_EQ(img.width, t.side ? H : W) << t.angle;
    ASSERT_EQ(img.height, t.side ? W : H) << t.angle;
    EXPECT_EQ(img.dpi_x, t.side ? 300 : 200);
    // The region has to follow the new width; one kept from before a quarter turn would fail here
    // for each shape that is not square.
    EXPECT_EQ(img.region.w, img.width);
    // C++ gives a remainder the sign of the dividend, so -9000 % 36000 stays -9000; adding 36000
    // and reducing again gives 27000. In the same way 36000 becomes 0 and 45000 becomes 9000.
    int32_t a = ((t.angle % 36000) + 36000) % 36000;
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x) {
        // Maps each destination pixel back to its source. For a 37 x 23 sheet turned by 9000, (0,
        // 0) reads source (0, 22): the bottom left corner moves to the top left. By 27000 it reads
        // (36, 0), the top right corner.
        uint32_t expected = a == 9000    ? Pixel(src, y, H - 1 - x)   // clockwise
                            : a == 18000 ? Pixel(src, W - 1 - x, H - 1 - y)
                            : a == 27000 ? Pixel(src, W - 1 - y, x)
                                         : Pixel(src, x, y);
        ASSERT_EQ(Pixel(img, x, y), expected) << "angle " << t.angle << " at " << x << "," << y;
      }
  }
}

TEST_P(ImgOps, MirrorsMatchTheReference) {
  const ImgImage src = Source(GetParam());
  ImgImage mx = src, my = src;
  ASSERT_EQ(img_mirror_x(mx), IMG_OK);
  ASSERT_EQ(img_mirror_y(my), IMG_OK);
  for (int32_t y = 0; y < src.height; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      // With a 13 pixel bitonal row, x = 0 must show column 12, which sits in the middle of the
      // second byte. Reversing whole bytes without allowing for the three pad bits would shift the
      // row.
      ASSERT_EQ(Pixel(mx, x, y), Pixel(src, src.width - 1 - x, y)) << x << "," << y;
      ASSERT_EQ(Pixel(my, x, y), Pixel(src, x, src.height - 1 - y)) << x << "," << y;
    }
}

TEST_P(ImgOps, InvertShowsEveryColourInverted) {
  const ImgImage src = Source(GetParam());
  ImgImage img = src;
  ASSERT_EQ(img_invert(img), IMG_OK);
  for (int32_t y = 0; y < src.height; ++y)
    for (int32_t x = 0; x < src.width; ++x) {
      // Each image is read through its own palette, so inverting the palette entries or flipping
      // the stored indices both satisfy the test; what counts is the colour shown.
      uint32_t a = src.bpp <= 8 ? src.palette[Pixel(src, x, y)] : Pixel(src, x, y);
      uint32_t b = img.bpp <= 8 ? img.palette[Pixel(img, x, y)] : Pixel(img, x, y);
      // The mask drops the top byte that ~ sets: 0x123456 becomes 0xFFEDCBA9 and then 0xEDCBA9.
      ASSERT_EQ(b, ~a & 0xFFFFFFu) << x << "," << y;
    }
}

TEST_P(ImgOps, ResizeSamplesTheNearestPixelAndKeepsThePhysicalSize) {
  const ImgImage src = Source(GetParam());
  ImgImage img = src;
  // Different factors for the two axes expose a mix-up between them. Pixels per inch must grow
  // with the pixel count to keep the printed size: 200 * 2 = 400 across and 300 * 3 = 900 down.
  ASSERT_EQ(img_resize(img, src.width * 2, src.height * 3), IMG_OK);
  EXPECT_EQ(img.dpi_x, 400);
  EXPECT_EQ(img.dpi_y, 900);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) ASSERT_EQ(Pixel(img, x, y), Pixel(src, x / 2, y / 3));
  EXPECT_EQ(img_resize(img, 0, 5), IMG_ERR_ARGUMENT);
}

TEST_P(ImgOps, CropAtAnyOffsetKeepsThePixels) {
  const ImgImage src = Source(GetParam());
  // Offsets 0 to 8 start the crop at each bit position of a byte and at the first bit of the next
  // one. The second condition keeps the rectangle at least one pixel wide for narrow shapes: at
  // width 6 the last offset is 4, leaving 6 - 4 - 1 = 1.
  for (int32_t x0 = 0; x0 < 9 && x0 < src.width - 1; ++x0) {
    // Leaves out the top row, the bottom row and the last column, so both far edges are cut as
    // well.
    ImgRect r{x0, 1, src.width - x0 - 1, src.height - 2};
    ImgImage part;
    ASSERT_EQ(img_crop(src, r, part), IMG_OK);
    for (int32_t y = 0; y < r.h; ++y)
      for (int32_t x = 0; x < r.w; ++x) ASSERT_EQ(Pixel(part, x, y), Pixel(src, r.x + x, r.y + y));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ImgOps, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           // GoogleTest wants unique names of letters, digits and underscores; the
                           // first shape becomes 1bpp_37x23.
                           return std::to_string(i.param.bpp) + "bpp_" + std::to_string(i.param.w) + "x" +
                                  std::to_string(i.param.h);
                         });

TEST(ImgRotate, FreeAngleGrowsTheCanvasWithWhiteCorners) {
  ImgImage img = imgtest::Drawing(100, 60);
  ASSERT_EQ(img_rotate(img, 4500), IMG_OK);
  // 100 x 60 turned by 45 degrees needs (100 + 60) / sqrt(2) in both directions.
  EXPECT_EQ(img.width, 114);
  // 160 / 1.41421 is 113.14, which is rounded up so that the turned sheet fits.
  EXPECT_EQ(img.height, 114);
  EXPECT_EQ(img.palette[Pixel(img, 0, 0)], 0xFFFFFFu);
  EXPECT_EQ(img.palette[Pixel(img, img.width - 1, img.height - 1)], 0xFFFFFFu);
  ImgImage colour = imgtest::Pattern(20, 20, 24);
  ASSERT_EQ(img_rotate(colour, 3000), IMG_OK);
  EXPECT_EQ(Pixel(colour, 0, 0), 0xFFFFFFu);
  // The turn is about the centre, so the middle of the grown canvas must still show the middle of
  // the 20 x 20 source.
  EXPECT_EQ(Pixel(colour, colour.width / 2, colour.height / 2), Pixel(imgtest::Pattern(20, 20, 24), 10, 10));
}

TEST(ImgRotate, FreeAngleCornersArePaperWhateverTheColoursAtTheTurn) {
  // Turned while inverted, then inverted back: the corners are the sheet's white paper (they
  // showed black while it was inverted), as the pixels saved from it are.
  struct Case {
    // One row fixes the colour the corners must show at the end. With {1, 1, 0} the turn happens
    // while inverted and nothing undoes it, so they show black; with {1, 2, 0} the two inversions
    // cancel before the turn and they show white.
    int32_t bpp;
    int before, after;  // inversions before and after the turn
    uint32_t corner;
  } cases[] = {
      {1, 1, 1, 0xFFFFFFu}, {1, 1, 0, 0x000000u}, {1, 0, 0, 0xFFFFFFu}, {1, 2, 0, 0xFFFFFFu},
      {8, 1, 1, 0xFFFFFFu}, {8, 1, 0, 0x000000u}, {24, 1, 1, 0xFFFFFFu}, {24, 1, 0, 0x000000u},
      {32, 1, 1, 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    ImgImage img = c.bpp == 1 ? imgtest::Drawing(100, 60) : imgtest::Pattern(40, 30, c.bpp, true);
    for (int i = 0; i < c.before; ++i) ASSERT_EQ(img_invert(img), IMG_OK);
    ASSERT_EQ(img_rotate(img, 3000), IMG_OK);
    for (int i = 0; i < c.after; ++i) ASSERT_EQ(img_invert(img), IMG_OK);
    for (const auto& at : {std::make_pair(0, 0), std::make_pair(img.width - 1, img.height - 1)}) {
      const uint32_t v = Pixel(img, at.first, at.second);
      EXPECT_EQ(c.bpp <= 8 ? img.palette[v] : v, c.corner)
          << c.bpp << " bpp, inverted " << c.before << " then " << c.after << " times, at " << at.first;
    }
  }
}

TEST(ImgRotate, FreeAngleKeepsTheSheetsInk) {
  // A 30 degree turn of a line drawing keeps about as much ink (nearest-pixel resampling).
  ImgImage src = imgtest::Drawing(200, 150), img = src;
  ASSERT_EQ(img_rotate(img, 3000), IMG_OK);
  // Bitonal pixels read as 0 or 1 with 1 as the ink, so their sum is the number of ink pixels.
  // Corners filled with the wrong index would raise it.
  auto ink = [](const ImgImage& i) {
    long n = 0;
    for (int32_t y = 0; y < i.height; ++y)
      for (int32_t x = 0; x < i.width; ++x) n += Pixel(i, x, y);
    return n;
  };
  // The margin works both ways: for 1000 ink pixels, 800 to 1200 pass.
  EXPECT_NEAR(double(ink(img)), double(ink(src)), ink(src) * 0.2);
}

TEST(ImgOps, ShrinkingABitonalSheetKeepsThinLines) {
  // Fitting a sheet to smaller paper: one-pixel lines must not fall between sampled rows.
  for (bool ink_is_zero : {false, true}) {
    ImgImage img;
    ASSERT_EQ(img_create(img, 300, 200, 1), IMG_OK);
    // Swaps the meaning of the indices so that the lines stay black on white; the reduction must
    // favour the ink by its colour and not by the index 1.
    if (ink_is_zero) img.palette = {0x000000u, 0xFFFFFFu};
    // The comparison with ink_is_zero flips the index: a line pixel is stored as 1 normally and as
    // 0 when index 0 is the ink.
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x) imgtest::SetPixel(img, x, y, (x == 151 || y == 77) != ink_is_zero);
    // Seven rows are left of every ten, so sampling one source row for each would lose some lines
    // altogether.
    ASSERT_EQ(img_resize(img, 210, 140), IMG_OK);
    const uint32_t ink = ink_is_zero ? 0 : 1;
    // The reduced pixel whose span of source pixels holds the line.
    auto under = [](int32_t src, int32_t from, int32_t to) {
      // Finds the reduced pixel whose span ends after src. For column 151, 106 * 300 / 210 is 151,
      // not yet past it, and 107 * 300 / 210 is 152, so the result is 106. Row 77 gives 54 in the
      // same way.
      int32_t d = 0;
      while ((d + 1) * from / to <= src) ++d;
      return d;
    };
    int32_t col = under(151, 300, 210), row = under(77, 200, 140);
    for (int32_t y = 0; y < 140; ++y) EXPECT_EQ(Pixel(img, col, y), ink) << y;
    for (int32_t x = 0; x < 210; ++x) EXPECT_EQ(Pixel(img, x, row), ink) << x;
    // A pixel away from both lines must stay paper, or a reduction that turned everything to ink
    // would pass.
    EXPECT_NE(Pixel(img, 5, 5), ink);
  }
}

TEST(ImgOps, ReduceTo24KeepsTheColoursAndTheRegion) {
  ImgImage src = imgtest::Pattern(9, 7, 32), img = src;
  // Set before the reduction, so that a conversion which resets the region to the full width of 9
  // is caught below.
  ASSERT_EQ(img_set_region(img, ImgRect{1, 1, 3, 3}), IMG_OK);
  ASSERT_EQ(img_reduce_to_24(img), IMG_OK);
  EXPECT_EQ(img.bpp, 24);
  EXPECT_EQ(imgtest::SameColours(src, img), "");
  EXPECT_EQ(img.region.w, 3);
}

TEST(ImgOps, RegionsAreClippedToTheImage) {
  ImgImage img = imgtest::Drawing(40, 30);
  struct Case {
    // Clipping moves the edges, not just the origin: {-5, -5, 20, 20} ends at 15, so 15 x 15
    // remains. {40, 0, 5, 5} begins one past the last column, 39, and with nothing left is refused
    // like an empty or negative size.
    ImgRect in;
    int32_t rc;
    ImgRect out;
  } cases[] = {
      {{0, 0, 40, 30}, IMG_OK, {0, 0, 40, 30}},     {{-5, -5, 20, 20}, IMG_OK, {0, 0, 15, 15}},
      {{30, 20, 100, 100}, IMG_OK, {30, 20, 10, 10}}, {{40, 0, 5, 5}, IMG_ERR_ARGUMENT, {}},
      {{0, 0, 0, 10}, IMG_ERR_ARGUMENT, {}},         {{5, 5, -3, 4}, IMG_ERR_ARGUMENT, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(img_set_region(img, c.in), c.rc);
    if (c.rc == IMG_OK) {
      EXPECT_EQ(img.region.x, c.out.x);
      EXPECT_EQ(img.region.y, c.out.y);
      EXPECT_EQ(img.region.w, c.out.w);
      EXPECT_EQ(img.region.h, c.out.h);
    }
  }
  // No pixels have been created yet, which must give its own error and not count as a bad
  // argument.
  ImgImage empty;
  EXPECT_EQ(img_rotate(empty, 9000), IMG_ERR_NO_IMAGE);
  EXPECT_EQ(img_invert(empty), IMG_ERR_NO_IMAGE);
}

}  // namespace
