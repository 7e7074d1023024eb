// Text heights: what the text-height tool keeps from a measured line, how big a text is drawn, and
// that a text keeps its size on the sheet when the scale is calibrated after it was placed.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "AnnDlgFields.h"
#include "TextHeight.h"
#include "Units.h"

namespace {

// A loaded vector drawing: the view maps the larger side of the extent to 10,000,000 units.
AnnTextMeasure Drawing(double dExtent, double dFirst, double dSecond, int nUnit) {
  AnnTextMeasure m;
  m.bDrawing = true;
  m.dFirst = dFirst;
  m.dSecond = dSecond;
  m.nScaleUnit = nUnit;
  m.dImageScale = 10000000.0 / dExtent;
  return m;
}

AnnTextMeasure Raster(double dDpi, double dFirst, double dSecond, int nUnit) {
  AnnTextMeasure m;
  m.dDpi = dDpi;
  m.dFirst = dFirst;
  m.dSecond = dSecond;
  m.nScaleUnit = nUnit;
  m.dImageScale = 254000.0 / dDpi;
  return m;
}

// A line dragged over a text of the drawing gives a height the text tool can use (never 0), reported
// in true millimetres through the drawing's scale and unit, and new texts are drawn at that height.
TEST(TextHeightTest, MeasuredOnADrawingOfAnySize) {
  struct Case {
    AnnTextMeasure m;
    double dTextUnits;  // the text's height in drawing units
    double dMm;         // what the tool reports
    const char* what;
  } const cases[] = {
      {Drawing(10, 1, 1, 0), 0.3, 0.3, "10 units across, 1 : 1 in mm"},
      {Drawing(10, 1, 1, 6), 0.25, 6.35, "10 units across, drawn in inches"},
      {Drawing(10, 1, 100, 0), 0.3, 30, "10 units across at 1 : 100"},
      {Drawing(12.5, 1, 0.001, 3), 0.2, 0.2, "metres scaled back to mm"},
      {Drawing(420000, 1, 1, 0), 3500, 3500, "a site plan in mm"},
      {Drawing(0.01, 1, 1, 0), 0.0002, 0.0002, "a drawing a hundredth of a unit across"},
  };
  for (const Case& c : cases) {
    const double dDoc = c.dTextUnits * c.m.dImageScale;
    const int nStored = AnnTextDrawingLength(dDoc);
    EXPECT_LT(nStored, 0) << c.what << ": a length on the drawing, and the text tool is enabled";
    EXPECT_NEAR(c.dMm, AnnTextHeightMm(nStored, c.m), c.dMm * 1e-4) << c.what;
    EXPECT_NEAR(dDoc * 1.15, AnnTextDocHeight(nStored, c.m), 1.15) << c.what << ": drawn as measured";
  }
}

// A placed text keeps its size on the sheet when the scale is calibrated afterwards; a text of an
// older side file (true millimetres) is drawn through the scale of the moment, as it always was.
TEST(TextHeightTest, CalibratingKeepsPlacedTexts) {
  struct Case {
    AnnTextMeasure before, after;
    const char* what;
  } const cases[] = {
      {Raster(400, 1, 1, 0), Raster(400, 1, 100, 0), "raster calibrated to 1 : 100"},
      {Raster(300, 1, 50, 0), Raster(300, 1, 0.02, 3), "raster scale restated in metres"},
      {Drawing(10, 1, 1, 0), Drawing(10, 1, 20, 6), "drawing given a scale in inches"},
  };
  for (const Case& c : cases) {
    const int nPlaced = AnnTextHeightOnDrawing(5, c.before);
    const double dDrawn = AnnTextDocHeight(nPlaced, c.before);
    EXPECT_NEAR(5 * 1.15, c.before.BaseToTrueMm(dDrawn / c.before.dImageScale), 0.01) << c.what << ": as typed";
    EXPECT_EQ(dDrawn, AnnTextDocHeight(nPlaced, c.after)) << c.what;
    for (const AnnTextMeasure* m : {&c.before, &c.after})
      EXPECT_EQ(m->TrueMmToBase(5 * 1.15) * m->dImageScale, AnnTextDocHeight(5, *m)) << c.what << ": older text";
  }
}

// A height measured on a scan and carried over to a drawing keeps its share of the sheet: the
// letters of a scanned sheet do not fill a drawing 10 units across.
TEST(TextHeightTest, CarriedOverKeepsItsShareOfTheSheet) {
  const AnnTextMeasure scan = Raster(400, 1, 100, 0);
  const int nHeight = AnnTextDrawingLength(47 * scan.dImageScale);  // 3 mm letters, 47 pixels
  const AnnTextMeasure small = Drawing(10, 1, 1, 0);
  const double dShare = AnnTextDocHeight(nHeight, small) / 10000000.0;
  EXPECT_GT(dShare, 0.003);
  EXPECT_LT(dShare, 0.004);
}

// The text dialog shows whole millimetres; a height left as shown keeps what was measured, one
// typed anew is taken at the current scale, a profile's true millimetres become a drawing length.
TEST(TextHeightTest, TextDialogRoundTrip) {
  const AnnTextMeasure small = Drawing(10, 1, 1, 0);
  const int nMeasured = AnnTextDrawingLength(0.3 * small.dImageScale);
  struct Case {
    int nOpened, nDialogMm, nExpected;
    const char* what;
  } const cases[] = {
      {nMeasured, kTextHeightMin, nMeasured, "left as shown"},
      {nMeasured, 2, AnnTextDrawingLength(2 * small.dImageScale), "typed anew"},
      {7, 7, AnnTextDrawingLength(7 * small.dImageScale), "true millimetres of an older profile"},
      {0, kTextHeightMin, AnnTextDrawingLength(small.dImageScale), "no height yet"},
  };
  for (const Case& c : cases) {
    const int nShown = AnnTextHeightDialogMm(c.nOpened, small);
    EXPECT_GE(nShown, kTextHeightMin) << c.what;
    EXPECT_EQ(c.nExpected, AnnTextHeightFromDialog(c.nOpened, nShown, c.nDialogMm, small)) << c.what;
  }
}

// Stored heights come from side files and profiles: any i32 and any scale give a finite size.
TEST(TextHeightTest, HostileValuesStayBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double dDoc;
    int nStored;
  } const lengths[] = {{nan, -1}, {-inf, -1}, {-5, -1}, {0.4, -1}, {1.5, -2}, {inf, -INT_MAX}, {1e12, -INT_MAX}};
  for (const Case& c : lengths) EXPECT_EQ(c.nStored, AnnTextDrawingLength(c.dDoc)) << c.dDoc;

  AnnTextMeasure broken = Drawing(10, 0, 1, 0);
  broken.dImageScale = 0;
  for (int nStored : {INT_MIN, -INT_MAX, -1, 0, 1, INT_MAX}) {
    EXPECT_TRUE(std::isfinite(AnnTextDocHeight(nStored, broken))) << nStored;
    EXPECT_TRUE(std::isfinite(AnnTextHeightMm(nStored, broken))) << nStored;
    EXPECT_GE(AnnTextHeightDialogMm(nStored, broken), kTextHeightMin) << nStored;
  }
  EXPECT_EQ(-1, AnnTextHeightOnDrawing(5, broken));
  EXPECT_EQ(2147483647.0 * 1.15, AnnTextDocHeight(-INT_MAX, Drawing(10, 1, 1, 0)));
}

}  // namespace
