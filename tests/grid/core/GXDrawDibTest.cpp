// Where a bitmap lands in a rectangle: unscaled and placed by its flags or cut, stretched, or
// scaled keeping its aspect ratio.
#include "GXDrawDib.h"

#include <gtest/gtest.h>

namespace {

const CRect kRect(10, 20, 110, 70);  // 100 x 50

TEST(DrawDib, UnscaledPicturesArePlacedByTheirFlagsOrCutToTheRectangle) {
  struct Case {
    CSize size;
    UINT nFlags;
    CRect dest, source;
  } cases[] = {
      {CSize(40, 20), 0, CRect(10, 20, 50, 40), CRect(0, 0, 40, 20)},
      {CSize(41, 21), GX_DIB_HCENTER | GX_DIB_VCENTER, CRect(39, 34, 80, 55),
       CRect(0, 0, 41, 21)},  // odd pixel after
      {CSize(40, 20), GX_DIB_RIGHT | GX_DIB_BOTTOM, CRect(70, 50, 110, 70), CRect(0, 0, 40, 20)},
      {CSize(150, 80), 0, CRect(10, 20, 110, 70), CRect(0, 0, 100, 50)},  // the top left part
      {CSize(150, 80), GX_DIB_BOTTOM, CRect(10, 20, 110, 70),
       CRect(0, 30, 100, 80)},  // the bottom part
      {CSize(150, 80), GX_DIB_RIGHT, CRect(10, 20, 110, 70),
       CRect(0, 0, 100, 50)},  // still the left part
  };
  for (const Case& c : cases) {
    const GXDIBPLACEMENT place = GXPlaceDib(c.size, kRect, GX_DIB_UNSCALED, c.nFlags);
    EXPECT_EQ(place.dest, c.dest) << c.size.cx << "x" << c.size.cy << " flags " << c.nFlags;
    EXPECT_EQ(place.source, c.source) << c.size.cx << "x" << c.size.cy << " flags " << c.nFlags;
  }
}

TEST(DrawDib, StretchedFillsTheRectangleAndAspectKeepsTheRatio) {
  EXPECT_EQ(GXPlaceDib(CSize(30, 30), kRect, GX_DIB_STRETCHED, 0).dest, kRect);
  // 200 x 50 into 100 x 50: scale 500 per mille, 100 x 25; spare height at the bottom, centred or
  // on top.
  EXPECT_EQ(GXPlaceDib(CSize(200, 50), kRect, GX_DIB_ASPECT, 0).dest, CRect(10, 20, 110, 45));
  EXPECT_EQ(GXPlaceDib(CSize(200, 50), kRect, GX_DIB_ASPECT, GX_DIB_VCENTER).dest,
            CRect(10, 32, 110, 57));
  EXPECT_EQ(GXPlaceDib(CSize(200, 50), kRect, GX_DIB_ASPECT, GX_DIB_BOTTOM).dest,
            CRect(10, 45, 110, 70));
  // 30 x 30 grows by the smaller ratio, 1666 per mille (not 3333), to 49 x 49.
  EXPECT_EQ(GXPlaceDib(CSize(30, 30), kRect, GX_DIB_ASPECT, GX_DIB_RIGHT).dest,
            CRect(61, 20, 110, 69));
  EXPECT_EQ(GXPlaceDib(CSize(30, 30), kRect, GX_DIB_ASPECT, GX_DIB_HCENTER).dest,
            CRect(35, 20, 84, 69));
  // 3 x 3 into 100 x 50: scale 16666 per mille, rounded down to 49 pixels.
  EXPECT_EQ(GXPlaceDib(CSize(3, 3), kRect, GX_DIB_ASPECT, 0).dest.Width(), 49);
}

TEST(DrawDib, APartOfTheBitmapAndAnEmptyBitmap) {
  const CRect part(5, 5, 25, 15);
  const GXDIBPLACEMENT place =
      GXPlaceDib(CSize(100, 100), kRect, GX_DIB_UNSCALED, GX_DIB_RIGHT, &part);
  EXPECT_EQ(place.dest, CRect(90, 20, 110, 30));
  EXPECT_EQ(place.source, part);
  EXPECT_TRUE(GXPlaceDib(CSize(0, 10), kRect, GX_DIB_ASPECT, 0).dest.IsRectEmpty());
}

}  // namespace
