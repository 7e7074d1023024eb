// The fitting of a drawing into its device space: the start window of a view-mode change, the
// 1% centred margin, narrowing to the display's extent, the fall-back to the header's boxes, the
// limits window, the scale, the opening view mode and the version texts.
#include <gtest/gtest.h>

#include <string>

#include "vector/model/DwgFit.h"

namespace {

DwgHeaderBoxes Header(double ex0, double ey0, double ex1, double ey1) {
  DwgHeaderBoxes h = {};
  h.extmin[0] = ex0;
  h.extmin[1] = ey0;
  h.extmax[0] = ex1;
  h.extmax[1] = ey1;
  return h;
}

TEST(DwgFit, NeverSetExtentsStartFromAThousandSquareWindow) {
  DwgWindow w = StartWindow(Header(1e20, 1e20, -1e20, -1e20));
  EXPECT_EQ(w.x, 0.0);
  EXPECT_EQ(w.y, 0.0);
  EXPECT_EQ(w.width, 1000.0);
  EXPECT_EQ(w.height, 1000.0);
  DwgFit f = FitScale(w.width, w.height);
  EXPECT_EQ(f.scale, 10000.0);
  EXPECT_EQ(f.device_width, 10000000);
  EXPECT_EQ(f.device_height, 10000000);
}

TEST(DwgFit, StartWindowKeepsSetExtentsAndReplacesEachBadSide) {
  // A window with any stand-in (a side or a corner) is a guess, which the pass over it may miss.
  struct Case {
    double ex0, ey0, ex1, ey1;
    DwgWindow expected;
    bool guess;
  } cases[] = {
      {10, 20, 110, 70, {10, 20, 100, 50}, false},
      {10, 20, 10, 70, {10, 20, 1000, 50}, true},     // no width
      {0, 0, 2e9, 5, {0, 0, 1000, 5}, true},          // a side beyond 1e9
      {-5, 2e9, 5, 4e9, {-5, 0, 10, 1000}, true},     // a corner beyond 1e9 goes to 0
      {-5, 2e9, 5, 2e9 + 7, {-5, 0, 10, 7}, true},    // a corner beyond 1e9, sides set
      {1e20, 1e20, -1e20, -1e20, {0, 0, 1000, 1000}, true},  // never set
  };
  for (const Case& c : cases) {
    const DwgHeaderBoxes h = Header(c.ex0, c.ey0, c.ex1, c.ey1);
    DwgWindow w = StartWindow(h);
    EXPECT_EQ(w.x, c.expected.x) << c.ex0;
    EXPECT_EQ(w.y, c.expected.y) << c.ey0;
    EXPECT_EQ(w.width, c.expected.width) << c.ex1;
    EXPECT_EQ(w.height, c.expected.height) << c.ey1;
    EXPECT_EQ(StartWindowIsGuess(h), c.guess) << c.ex0 << " " << c.ey0;
  }
}

TEST(DwgFit, MarginIsOnePercentCentredOnTheExtent) {
  // The view is wider than what the display drew: the window narrows to the extent, centred.
  DwgViewBox view = {{50, 20}, {200, 40}};
  DwgWindow w = WindowOfView(view, 100, 80, true);
  EXPECT_DOUBLE_EQ(w.width, 101.0);
  EXPECT_DOUBLE_EQ(w.height, 40.4);
  EXPECT_DOUBLE_EQ(w.x, 0.0 - 0.5);
  EXPECT_DOUBLE_EQ(w.y, 0.0 - 0.2);
  EXPECT_DOUBLE_EQ(w.x + w.width / 2, 50.0);
  EXPECT_DOUBLE_EQ(w.y + w.height / 2, 20.0);

  DwgWindow plain = WindowOfView(view, 100, 80, false);
  EXPECT_DOUBLE_EQ(plain.x, 0.0);
  EXPECT_DOUBLE_EQ(plain.width, 100.0);
  EXPECT_DOUBLE_EQ(plain.height, 40.0);
}

TEST(DwgFit, ThinWindowFallsBackToTheSpacesExtents) {
  DwgHeaderBoxes h = Header(1, 2, 11, 22);
  h.pextmin[0] = 0;
  h.pextmin[1] = 0;
  h.pextmax[0] = 420;
  h.pextmax[1] = 297;
  DwgWindow thin = {5, 5, 1e-9, 10};
  DwgWindow model = WindowOrHeaderExtents(thin, kDwgModelExtents, h);
  EXPECT_EQ(model.x, 1.0);
  EXPECT_EQ(model.width, 10.0);
  EXPECT_EQ(model.height, 20.0);
  DwgWindow paper = WindowOrHeaderExtents(thin, kDwgPaperSpace, h);
  EXPECT_EQ(paper.width, 420.0);
  EXPECT_EQ(paper.height, 297.0);
  // Nothing drawn and the header's extents never set: a 1000 x 1000 window, not a scale of 0.
  DwgWindow unset = WindowOrHeaderExtents(thin, kDwgModelExtents, Header(1e20, 1e20, -1e20, -1e20));
  EXPECT_EQ(unset.x, 0.0);
  EXPECT_EQ(unset.width, 1000.0);
  EXPECT_EQ(unset.height, 1000.0);
  DwgWindow wide = {5, 5, 3, 4};
  EXPECT_EQ(WindowOrHeaderExtents(wide, kDwgModelExtents, h).width, 3.0);
}

// The window a drawing opens in has its margin also when it is the header's extents (a drawing
// of one point, whose extent has no size): a point on EXTMAX stays inside.
TEST(DwgFit, OpeningWindowHasItsMarginAlsoFromTheHeader) {
  const DwgHeaderBoxes h = Header(10, 20, 110, 70);
  const DwgViewBox point = {{110, 45}, {0, 0}};
  const DwgWindow w = OpeningWindow(point, 0, 0, kDwgModelExtents, h);
  EXPECT_DOUBLE_EQ(w.width, 101.0);
  EXPECT_DOUBLE_EQ(w.height, 50.5);
  EXPECT_DOUBLE_EQ(w.x, 10 - 0.5);
  EXPECT_DOUBLE_EQ(w.y, 20 - 0.25);
  EXPECT_GT(w.x + w.width, 110.0);
  // A view with an extent: the same as its window with the margin.
  const DwgViewBox view = {{50, 20}, {200, 40}};
  const DwgWindow a = OpeningWindow(view, 100, 80, kDwgModelExtents, h), b = WindowOfView(view, 100, 80, true);
  EXPECT_DOUBLE_EQ(a.x, b.x);
  EXPECT_DOUBLE_EQ(a.y, b.y);
  EXPECT_DOUBLE_EQ(a.width, b.width);
  EXPECT_DOUBLE_EQ(a.height, b.height);
}

TEST(DwgFit, LimitsWindowAndScale) {
  DwgHeaderBoxes h = {};
  h.limmin[0] = -10;
  h.limmin[1] = 5;
  h.limmax[0] = 410;
  h.limmax[1] = 302;
  DwgWindow w = LimitsWindow(h);
  EXPECT_EQ(w.x, -10.0);
  EXPECT_EQ(w.width, 420.0);
  EXPECT_EQ(w.height, 297.0);
  DwgFit f = FitScale(w.width, w.height);
  EXPECT_DOUBLE_EQ(f.scale, 1e7 / 420);
  EXPECT_EQ(f.device_width, 10000000);
  EXPECT_EQ(f.device_height, 7071428);  // trunc(297e7 / 420)

  DwgHeaderBoxes empty = {};
  DwgWindow unit = LimitsWindow(empty);
  EXPECT_EQ(unit.width, 1.0);
  EXPECT_EQ(unit.height, 1.0);
  EXPECT_EQ(FitScale(0, 0).device_width, 0);
}

TEST(DwgFit, ViewModeByReleaseAndTilemode) {
  // tk_is_pre_ac1009 answers nonzero for an older drawing whatever its TILEMODE.
  EXPECT_EQ(InitialViewMode(1), kDwgModelExtents);
  EXPECT_EQ(InitialViewMode(0), kDwgPaperSpace);
}

TEST(DwgFit, SettingChoosesTheViewOfADrawingSavedInModelSpace) {
  struct Case {
    DwgViewMode own;
    int setting;
    bool viewports;
    DwgViewMode opens;
  } cases[] = {
      {kDwgModelExtents, 0, true, kDwgModelExtents},
      {kDwgModelExtents, 1, false, kDwgModelLimits},
      {kDwgModelExtents, 2, true, kDwgPaperSpace},
      {kDwgModelExtents, 2, false, kDwgModelExtents},  // no sheet to show
      {kDwgModelExtents, 7, true, kDwgModelExtents},   // a value the sheet never stores
      {kDwgPaperSpace, 0, true, kDwgPaperSpace},       // saved on its sheet: opens there
      {kDwgPaperSpace, 1, true, kDwgPaperSpace},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpeningViewMode(c.own, c.setting, c.viewports), c.opens) << c.own << " " << c.setting;
}

// Model (x, y) through a device matrix of a display: device = origin + x * ex + y * ey.
void OnDevice(double ox, double oy, double exx, double exy, double eyx, double eyy, double out[6]) {
  const double p[6] = {ox, oy, ox + exx, oy + exy, ox + eyx, oy + eyy};
  for (int i = 0; i < 6; ++i) out[i] = p[i];
}

TEST(DwgFit, ViewportLinksModelToPaperOnlyByScaleAndShift) {
  // Paper: one unit is 20 device units, y downwards, paper (0, 0) at device (100, 5000).
  double paper[6];
  OnDevice(100, 5000, 20, 0, 0, -20, paper);
  // The viewport shows model (500, 250) at paper (210, 148.5) at 0.4 paper units a model unit.
  auto modelOrigin = [](double k, double cx, double cy, double px, double py, double out[2]) {
    out[0] = 100 + 20 * (px - k * cx);
    out[1] = 5000 - 20 * (py - k * cy);
  };
  double o[2];
  modelOrigin(0.4, 500, 250, 210, 148.5, o);
  double model[6];
  OnDevice(o[0], o[1], 8, 0, 0, -8, model);
  DwgSpaceLink link;
  ASSERT_TRUE(LinkOfViewport(model, paper, &link));
  EXPECT_NEAR(link.k, 0.4, 1e-12);
  EXPECT_NEAR(link.bx + 0.4 * 500, 210, 1e-9);
  EXPECT_NEAR(link.by + 0.4 * 250, 148.5, 1e-9);
  const DwgSpaceLink back = InverseLink(link);
  EXPECT_NEAR(back.k * 210 + back.bx, 500, 1e-9);
  EXPECT_NEAR(back.k * 148.5 + back.by, 250, 1e-9);

  double turned[6];
  OnDevice(o[0], o[1], 0, -8, -8, 0, turned);  // a quarter turn
  EXPECT_FALSE(LinkOfViewport(turned, paper, &link));
  double mirrored[6];
  OnDevice(o[0], o[1], -8, 0, 0, -8, mirrored);
  EXPECT_FALSE(LinkOfViewport(mirrored, paper, &link));
  double stretched[6];
  OnDevice(o[0], o[1], 8, 0, 0, -4, stretched);
  EXPECT_FALSE(LinkOfViewport(stretched, paper, &link));
  double flat[6];
  OnDevice(100, 5000, 20, 0, 40, 0, flat);  // a paper of no height
  EXPECT_FALSE(LinkOfViewport(model, flat, &link));
}

// Document units of a drawing point under a placement, as the drawing pass maps them.
void ToDocument(const DwgPlacement& p, double x, double y, double out[2]) {
  out[0] = (x - p.window_x) * p.scale;
  out[1] = (p.window_y + p.device_height / p.scale - y) * p.scale;
}

TEST(DwgFit, ModesKeepTheFramesDocumentUnitsForEveryPlace) {
  // The drawing opened to its extents: 1010 x 505 from (-5, -2.5).
  const DwgWindow extents = {-5, -2.5, 1010, 505};
  const DwgFit fit = FitScale(extents.width, extents.height);
  const DwgFrame frame = FrameOf(false, fit.scale, extents.x, extents.y, fit.device_width, fit.device_height);
  ASSERT_TRUE(frame.set);
  const DwgSpaceLink same;
  // The frame's own mode covers its device rectangle exactly, as before.
  const DwgPlacement own = PlaceInFrame(frame, extents, same);
  EXPECT_EQ(own.rect[0], 0);
  EXPECT_EQ(own.rect[1], 0);
  EXPECT_EQ(own.rect[2], fit.device_width);
  EXPECT_EQ(own.rect[3], fit.device_height);
  EXPECT_EQ(own.scale, fit.scale);

  // Limits of another size and place: the diagonal's middle (500, 250) keeps its document point.
  const DwgPlacement limits = PlaceInFrame(frame, {-1000, -1000, 4000, 2500}, same);
  double a[2], b[2];
  ToDocument(own, 500, 250, a);
  ToDocument(limits, 500, 250, b);
  EXPECT_NEAR(a[0], b[0], 1e-6);
  EXPECT_NEAR(a[1], b[1], 1e-6);
  // The limits window lies around the extents in the same units.
  EXPECT_LT(limits.rect[0], 0);
  EXPECT_LT(limits.rect[1], 0);
  EXPECT_GT(limits.rect[2], fit.device_width);
  EXPECT_GT(limits.rect[3], fit.device_height);
  EXPECT_NEAR(limits.rect[2] - limits.rect[0], 4000 * fit.scale, 1);

  // Paper space through a viewport that shows the model at 0.4 with (500, 250) at (210, 148.5):
  // the paper point there has the model point's document units, and paper lengths count 0.4.
  DwgSpaceLink modelToPaper;
  modelToPaper.k = 0.4;
  modelToPaper.bx = 210 - 0.4 * 500;
  modelToPaper.by = 148.5 - 0.4 * 250;
  const DwgPlacement sheet = PlaceInFrame(frame, {0, 0, 420, 297}, InverseLink(modelToPaper));
  ToDocument(sheet, 210, 148.5, b);
  EXPECT_NEAR(a[0], b[0], 1e-6);
  EXPECT_NEAR(a[1], b[1], 1e-6);
  EXPECT_NEAR(sheet.scale, fit.scale / 0.4, 1e-9 * fit.scale);

  // A drawing that opened on its sheet keeps paper units; its model extents come through the
  // same viewport the other way.
  const DwgFit paperFit = FitScale(420, 297);
  const DwgFrame paperFrame = FrameOf(true, paperFit.scale, 0, 0, paperFit.device_width, paperFit.device_height);
  const DwgPlacement onSheet = PlaceInFrame(paperFrame, {0, 0, 420, 297}, same);
  const DwgPlacement inModel = PlaceInFrame(paperFrame, extents, modelToPaper);
  ToDocument(onSheet, 210, 148.5, a);
  ToDocument(inModel, 500, 250, b);
  EXPECT_NEAR(a[0], b[0], 1e-6);
  EXPECT_NEAR(a[1], b[1], 1e-6);
}

TEST(DwgFit, FrameNeedsAScaleAndFarWindowsAreCut) {
  EXPECT_FALSE(FrameOf(false, 0, 0, 0, 0, 0).set);
  const DwgFit fit = FitScale(1, 1);
  const DwgFrame frame = FrameOf(false, fit.scale, 0, 0, fit.device_width, fit.device_height);
  // Limits a million times the extents: the rectangle stops at a billion units either way.
  const DwgPlacement far = PlaceInFrame(frame, {-1e6, -1e6, 2e6, 2e6}, DwgSpaceLink());
  EXPECT_EQ(far.rect[0], -1000000000);
  EXPECT_EQ(far.rect[1], -1000000000);
  EXPECT_EQ(far.rect[2], 1000000000);
  EXPECT_EQ(far.rect[3], 1000000000);
}

TEST(DwgFit, VersionTexts) {
  struct Case {
    const char* version;
    int id;
    const char* text;
  } cases[] = {
      {"AC1002", 223, "AutoCAD 2.5"},     {"AC1003", 224, "AutoCAD 2.6"},
      {"AC1004", 225, "AutoCAD R9"},      {"AC1006", 226, "AutoCAD R10"},
      {"AC1009", 227, "AutoCAD R11/R12"}, {"AC1012", 228, "AutoCAD R13"},
      {"AC1014", 230, "AutoCAD R14"},     {"AC1015", 235, "AutoCAD 2000"},
      {"AC1021", 229, "Unknown"},         {"", 229, "Unknown"},
  };
  for (const Case& c : cases) {
    DwgVersionText t = VersionTextOf(true, false, false, c.version);
    EXPECT_EQ(t.id, c.id) << c.version;
    EXPECT_EQ(std::string(t.text), c.text) << c.version;
  }
  // The converters' names win over the header's version.
  EXPECT_EQ(std::string(VersionTextOf(true, true, true, "AC1014").text), "HPGL");
  EXPECT_EQ(std::string(VersionTextOf(true, false, true, "AC1014").text), "Calcomp 906/907");
  EXPECT_EQ(std::string(VersionTextOf(false, true, false, "AC1014").text), "");
}

}  // namespace
