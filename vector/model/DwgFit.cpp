// Window, scale and version text of a vector drawing, in plain numbers.
#include "vector/model/DwgFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kThin = 1e-8;
constexpr double kFar = 1e9;
constexpr double kUnsetSide = 1000.0;

int32_t Truncate(double v) {
  // The fitted side is at most 1e7; anything else (a NaN from a broken header) gives 0.
  if (!(v >= 0) || v > 2147483647.0) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

static DwgWindow WithMargin(DwgWindow w) {
  w.x -= 0.005 * w.width;
  w.y -= 0.005 * w.height;
  w.width *= 1.01;
  w.height *= 1.01;
  return w;
}

DwgViewMode InitialViewMode(int16_t pre_ac1009_or_tilemode) {
  return pre_ac1009_or_tilemode ? kDwgModelExtents : kDwgPaperSpace;
}

DwgWindow WindowOfView(const DwgViewBox& view, double dw, double dh, bool margin) {
  DwgWindow w;
  w.width = view.size[0];
  w.height = view.size[1];
  w.x = view.centre[0] - w.width / 2;
  w.y = view.centre[1] - w.height / 2;
  if (dw < w.width) {
    w.x += (w.width - dw) / 2;
    w.width = dw;
  }
  if (dh < w.height) {
    w.y += (w.height - dh) / 2;
    w.height = dh;
  }
  return margin ? WithMargin(w) : w;
}

DwgWindow WindowOrHeaderExtents(const DwgWindow& window, DwgViewMode mode,
                                const DwgHeaderBoxes& header) {
  if (window.width >= kThin && window.height >= kThin) return window;
  const double* lo = mode == kDwgPaperSpace ? header.pextmin : header.extmin;
  const double* hi = mode == kDwgPaperSpace ? header.pextmax : header.extmax;
  DwgWindow w;
  w.x = lo[0];
  w.y = lo[1];
  w.width = hi[0] - lo[0];
  w.height = hi[1] - lo[1];
  // Boxes that were never set (a drawing of nothing the display draws) would give no scale at
  // all: they take the start window's rules instead.
  if (!(w.x <= kFar)) w.x = 0;
  if (!(w.y <= kFar)) w.y = 0;
  if (!(w.width > 0 && w.width <= kFar)) w.width = kUnsetSide;
  if (!(w.height > 0 && w.height <= kFar)) w.height = kUnsetSide;
  return w;
}

DwgWindow OpeningWindow(const DwgViewBox& view, double dw, double dh, DwgViewMode mode,
                        const DwgHeaderBoxes& header) {
  return WithMargin(WindowOrHeaderExtents(WindowOfView(view, dw, dh, false), mode, header));
}

DwgWindow LimitsWindow(const DwgHeaderBoxes& header) {
  DwgWindow w;
  w.x = header.limmin[0];
  w.y = header.limmin[1];
  w.width = header.limmax[0] - header.limmin[0];
  w.height = header.limmax[1] - header.limmin[1];
  if (!(w.width > 0)) w.width = 1.0;
  if (!(w.height > 0)) w.height = 1.0;
  return w;
}

DwgWindow StartWindow(const DwgHeaderBoxes& header) {
  DwgWindow w;
  w.x = header.extmin[0] > kFar ? 0.0 : header.extmin[0];
  w.y = header.extmin[1] > kFar ? 0.0 : header.extmin[1];
  w.width = header.extmax[0] - header.extmin[0];
  w.height = header.extmax[1] - header.extmin[1];
  if (!(w.width > 0 && w.width <= kFar)) w.width = kUnsetSide;
  if (!(w.height > 0 && w.height <= kFar)) w.height = kUnsetSide;
  return w;
}

bool StartWindowIsGuess(const DwgHeaderBoxes& header) {
  const double width = header.extmax[0] - header.extmin[0];
  const double height = header.extmax[1] - header.extmin[1];
  return header.extmin[0] > kFar || header.extmin[1] > kFar || !(width > 0 && width <= kFar) ||
         !(height > 0 && height <= kFar);
}

DwgFit FitScale(double width, double height) {
  DwgFit f;
  double side = std::max(width, height);
  // A window of no size (or a broken one) has no scale; the drawing then fills nothing.
  if (!(side > 0) || !std::isfinite(side)) return f;
  f.scale = kDwgDeviceSpace / side;
  f.device_width = Truncate(f.scale * width);
  f.device_height = Truncate(f.scale * height);
  return f;
}

DwgViewMode OpeningViewMode(DwgViewMode own, int view_dwg_setting, bool has_viewports) {
  if (own == kDwgPaperSpace) return own;
  if (view_dwg_setting == kDwgModelLimits) return kDwgModelLimits;
  if (view_dwg_setting == kDwgPaperSpace && has_viewports) return kDwgPaperSpace;
  return kDwgModelExtents;
}

DwgFrame FrameOf(bool paper, double scale, double window_x, double window_y, int32_t device_width,
                 int32_t device_height) {
  DwgFrame f;
  // A window that gave no scale gives no frame: each mode then keeps its own units.
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(window_x) || !std::isfinite(window_y)) return f;
  f.set = true;
  f.paper = paper;
  f.scale = scale;
  f.left = window_x;
  f.top = window_y + device_height / scale;
  f.device_width = device_width;
  f.device_height = device_height;
  return f;
}

DwgSpaceLink InverseLink(const DwgSpaceLink& link) {
  DwgSpaceLink inverse;
  inverse.k = 1 / link.k;
  inverse.bx = -link.bx / link.k;
  inverse.by = -link.by / link.k;
  return inverse;
}

bool LinkOfViewport(const double model_on_device[6], const double paper_on_device[6], DwgSpaceLink* link) {
  // Device = origin + x · ex + y · ey for each space; the paper's is solved for the model's points.
  const double* m = model_on_device;
  const double* p = paper_on_device;
  const double pex[2] = {p[2] - p[0], p[3] - p[1]}, pey[2] = {p[4] - p[0], p[5] - p[1]};
  const double det = pex[0] * pey[1] - pex[1] * pey[0];
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
  auto toPaper = [&](double dx, double dy, double out[2]) {
    const double rx = dx - p[0], ry = dy - p[1];
    out[0] = (rx * pey[1] - ry * pey[0]) / det;
    out[1] = (pex[0] * ry - pex[1] * rx) / det;
  };
  double o[2], x[2], y[2];
  toPaper(m[0], m[1], o);
  toPaper(m[2], m[3], x);
  toPaper(m[4], m[5], y);
  const double a = x[0] - o[0], b = x[1] - o[1], c = y[0] - o[0], d = y[1] - o[1];
  const double k = (a + d) / 2;
  // Only a viewport that scales and moves the model keeps a red-line's shape in both spaces.
  const double slack = 1e-6 * std::fabs(k);
  if (!(k > 0) || !std::isfinite(k) || std::fabs(a - d) > slack || std::fabs(b) > slack || std::fabs(c) > slack)
    return false;
  link->k = k;
  link->bx = o[0];
  link->by = o[1];
  return true;
}

DwgPlacement PlaceInFrame(const DwgFrame& frame, const DwgWindow& shown, const DwgSpaceLink& link) {
  constexpr double kFarUnits = 1e9;
  DwgPlacement p;
  p.scale = frame.scale * link.k;
  p.window_x = (frame.left - link.bx) / link.k;
  const double top = (frame.top - link.by) / link.k;
  p.device_width = frame.device_width;
  p.device_height = frame.device_height;
  p.window_y = top - frame.device_height / p.scale;
  auto units = [&](double v) {
    if (!(v > -kFarUnits)) return int32_t(-kFarUnits);
    if (!(v < kFarUnits)) return int32_t(kFarUnits);
    return int32_t(std::llround(v));
  };
  // The sides as the mode's own fit gives them (truncated), so that the mode the frame came
  // from covers the frame's device rectangle exactly: its lower-left corner is where the
  // frame's sides start from.
  p.rect[0] = units((shown.x - p.window_x) * p.scale);
  p.rect[3] = units((top - shown.y) * p.scale);
  p.rect[2] = units(double(p.rect[0]) + std::trunc(shown.width * p.scale));
  p.rect[1] = units(double(p.rect[3]) - std::trunc(shown.height * p.scale));
  return p;
}

DwgVersionText VersionTextOf(bool has_drawing, bool from_hpgl, bool from_calcomp,
                             const char* acadver) {
  static const struct {
    const char* version;
    DwgVersionText text;
  } kVersions[] = {
      {"AC1002", {223, "AutoCAD 2.5"}},  {"AC1003", {224, "AutoCAD 2.6"}},
      {"AC1004", {225, "AutoCAD R9"}},   {"AC1006", {226, "AutoCAD R10"}},
      {"AC1009", {227, "AutoCAD R11/R12"}}, {"AC1012", {228, "AutoCAD R13"}},
      {"AC1014", {230, "AutoCAD R14"}},  {"AC1015", {235, "AutoCAD 2000"}},
  };
  if (!has_drawing) return {0, ""};
  if (from_hpgl) return {236, "HPGL"};
  if (from_calcomp) return {237, "Calcomp 906/907"};
  for (const auto& v : kVersions)
    if (acadver && std::strcmp(acadver, v.version) == 0) return v.text;
  return {229, "Unknown"};
}
