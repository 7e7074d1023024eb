// The arithmetic that places a vector drawing in its device space: the window of drawing units
// that is shown (from the display's view, its extents, or the header's extents and limits), the
// scale that maps the larger side of that window onto 10,000,000 device units, the view mode a
// drawing opens in, and the file-type text of the properties dialog.
// Not for: talking to the toolkit (the vector drawing object reads the view and header and hands
// the numbers over).
#pragma once

#include <cstdint>

// The device space's larger side.
constexpr double kDwgDeviceSpace = 1e7;

enum DwgViewMode : int32_t {
  kDwgModelExtents = 0,
  kDwgModelLimits = 1,
  kDwgPaperSpace = 2,
};

// A window in drawing units: lower-left corner and size.
struct DwgWindow {
  double x = 0, y = 0;
  double width = 0, height = 0;
};

// What the display's view gives: its centre and size in drawing units.
struct DwgViewBox {
  double centre[2];
  double size[2];
};

// The header's boxes (x and y only).
struct DwgHeaderBoxes {
  double extmin[2], extmax[2];
  double pextmin[2], pextmax[2];
  double limmin[2], limmax[2];
};

struct DwgFit {
  double scale = 0;  // device units per drawing unit
  int32_t device_width = 0;
  int32_t device_height = 0;
};

// Model space for a drawing older than AC1009 or with TILEMODE set (the toolkit's
// tk_is_pre_ac1009 answer), else paper space.
DwgViewMode InitialViewMode(int16_t pre_ac1009_or_tilemode);

// The view's window, narrowed to the display's extent size (dw, dh) where that is smaller and
// kept centred; with margin grown by 1% (0.5% on each side).
DwgWindow WindowOfView(const DwgViewBox& view, double dw, double dh, bool margin);
// A window thinner than 1e-8 either way is replaced by the header's extents (paper extents in
// paper space).
DwgWindow WindowOrHeaderExtents(const DwgWindow& window, DwgViewMode mode,
                                const DwgHeaderBoxes& header);
// The window a drawing opens in: the view's window narrowed to the extent, or the header's
// extents where that is thin (a drawing of one point), grown by the margin either way. The
// display puts the window's edges half a device unit inside its rectangle on the low side and
// half a unit past it on the high side: what lies on the high edges (a lone point at EXTMAX) is
// kept only by the margin.
DwgWindow OpeningWindow(const DwgViewBox& view, double dw, double dh, DwgViewMode mode,
                        const DwgHeaderBoxes& header);
// The limits window of model space: LIMMIN and LIMMAX - LIMMIN, a side not above 0 being 1.
DwgWindow LimitsWindow(const DwgHeaderBoxes& header);
// The window a view-mode change starts its drawing pass from: EXTMIN (a coordinate above 1e9
// being 0) and EXTMAX - EXTMIN, a side outside (0, 1e9] being 1000, so that never-set extents
// give a 1000 x 1000 window at the origin.
DwgWindow StartWindow(const DwgHeaderBoxes& header);
// True when StartWindow put a stand-in for a corner or a side: the header does not say where the
// drawing lies, so the pass over the start window may well miss most of it.
bool StartWindowIsGuess(const DwgHeaderBoxes& header);
// scale := 1e7 / the larger side; device sizes truncated.
DwgFit FitScale(double width, double height);

// The view mode a drawing opens in: the one its own TILEMODE names (`own`), or, for a drawing
// last shown in model space, the one the setting "View DWG files" names (0 model space to the
// extents, 1 to the limits, 2 paper space, the last only when the drawing has viewports). A
// drawing saved in paper space opens on its sheet whatever the setting.
DwgViewMode OpeningViewMode(DwgViewMode own, int view_dwg_setting, bool has_viewports);

// Where the document units lie in the drawing: red-lines, measurements and the zoom are kept
// in them, so they stay fixed for the life of the drawing, whatever view mode shows it. They
// are those of the window the drawing opened in by its own TILEMODE, in the units of that
// mode's space (model or paper).
struct DwgFrame {
  bool set = false;
  bool paper = false;      // the frame's units are paper space's
  double scale = 0;        // document units per drawing unit of the frame's space
  double left = 0, top = 0;  // the drawing point at document (0, 0)
  int32_t device_width = 0, device_height = 0;
};
DwgFrame FrameOf(bool paper, double scale, double window_x, double window_y, int32_t device_width,
                 int32_t device_height);

// How the drawing units of one space sit in those of the other: other = k · shown + (bx, by).
// Paper and model space meet through a viewport, which shows the model scaled and moved (a
// turned viewport gives no such link).
struct DwgSpaceLink {
  double k = 1, bx = 0, by = 0;
};
DwgSpaceLink InverseLink(const DwgSpaceLink& link);
// The link from model to paper units of a viewport, from where three model points and three
// paper points land on the device: (0, 0), (1, 0) and (0, 1) of each space, as (x, y) pairs.
// False when the viewport turns, mirrors, stretches or is of no size.
bool LinkOfViewport(const double model_on_device[6], const double paper_on_device[6], DwgSpaceLink* link);

// What the drawing object keeps for a view mode: the window of the shown space that the document
// units map onto (its lower-left at the device height's end), their scale, and the rectangle of
// document units the mode's window covers.
struct DwgPlacement {
  double scale = 0;
  double window_x = 0, window_y = 0;
  int32_t device_width = 0, device_height = 0;
  int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
};
// The mode's window `shown` (in the shown space's units) placed in the frame; `link` takes the
// shown space's units to the frame's (identity within one space). A rectangle beyond a billion
// document units either way is cut there.
DwgPlacement PlaceInFrame(const DwgFrame& frame, const DwgWindow& shown, const DwgSpaceLink& link);

// The resource number and text of the file-type line of the properties dialog: empty (number 0)
// without a drawing; the converters' names before the header's version text.
struct DwgVersionText {
  uint16_t id;
  const char* text;
};
DwgVersionText VersionTextOf(bool has_drawing, bool from_hpgl, bool from_calcomp,
                             const char* acadver);
