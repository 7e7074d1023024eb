// The fast roads of display generation against the exact road, on a corpus of ordinary drawings
// the test writes itself: grids of small solid hatches (as hatches and as insertions of one
// hatched block), a sheet of TrueType texts, fields of small symbols whose lines are on layers
// that are off, frozen or frozen in the viewport, red symbols inserted in another colour, a
// reference placed through a block, small blocks of heavy lines, a perforated plate, nested
// arrays, HP-GL fills that share vertices with the fill before them, symbols whose parts have
// colours of their own (single, in arrays, turned and mirrored), fields of parts at a pitch of a
// pixel or two, a ceiling grid of tiles with fittings, colours by block through nests, and arrays
// of two-colour symbols past the lines worth handing the device cell by cell (corpus_drawings.h); and the ordinary drawings users saw drawn in part (an estate of house
// blocks, TrueType schedules, pattern-hatched parcels, symbols each at a rotation of its own, a
// photo under lines, a long spline, fine linetypes and others), at the share of their size that
// this test can draw under the sanitizers in its time.
//
// Each drawing is taken along the program's road twice, once with every approximation off and
// once with the fast roads the program draws with: the extents pass over three times the
// header's window on a device of 10,000 x 10,000 (recording display lists, as the screen does),
// the paint of the extents found on a window of 1280 x 1024 and that view drawn anew (the lists
// recorded again at the window, as a redraw does), each followed by zooms of 2, 3 and 8 about the
// view's middle as the program zooms (the lists replayed where they serve, the view drawn anew
// where they do not), the same in a window of 3840 x 3072 (maximised on a screen of 4K), then, as a print copy does, an extents pass of its own and the print of
// what it found on 9,900 x 7,000. Per picture: neither road is too complex, both find the same
// extents (to a pixel of the view), and both pictures are the same, pixel for pixel. Where they
// are not, the failure says which ink stands further than a pixel from ink of its colour in the
// other picture and which is only moved: a fill the device takes whole against the same fill sent
// as triangles, an array drawn as its area a pixel short of its cells' ink, a text under a pixel
// drawn as a dot on a pixel beside its strokes. Nested arrays of squares under a pixel are also
// drawn in windows of several sizes (StrictSizesTest).
//
// Two programs are built from this file, each within the time one test program may take: the
// corpus's classes (tk_fast_roads_test), and with VV_ORDINARY_DRAWINGS the ordinary drawings
// (tk_ordinary_drawings_test).
//
// The device is the program's as far as the pictures go: lines of pens as wide as the lineweight
// at the device's dots per millimetre, polygons and sets of loops filled by parity and outlined
// with the pen. The rings of a solid hatch with holes are also drawn on a device without the
// slot that fills several loops at once, which the toolkit's callers need not have. A pass draws the whole drawing however long it takes: nothing but the user ends
// one, and no drawing here, however costly, may be drawn in part on either road.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/core/init_data_support.h"
#include "tests/toolkit/display/corpus_drawings.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/font.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/read/readers.h"
#include "vector/model/DwgFit.h"
#include "vector/model/Tavelo.h"
#include "vector/model/TrueTypeText.h"

namespace {

// --- the device --------------------------------------------------------------------------------

// What a pass drew: the colour number of each pixel's last ink, 0 where nothing was drawn. Row 0
// is the device's lowest (display generation sends y upward).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
};

struct Device {
  Picture* picture = nullptr;  // not owned; none during an extents pass, which draws nothing
  uint8_t colour = 7;
  int pen = 1;                 // pixels
  double dots_per_mm = 0;
  bool lineweights_shown = false;
  int32_t x = 0, y = 0;
};
Device g_device;
// The view is drawn anew a hair's breadth from where the paint showed it (a view of its own, so
// that the pass that draws it also finds the extents), instead of at the same view; and both
// roads find the same extents to the last digit, not only to a pixel.
bool g_redraw_moved = false;
// The device has the slot that fills several loops at once (optional: without it display
// generation hands it each fill as polygons).
bool g_loops_slot = true;
// A fill leaves the device's pen on the polygon's last point, as the program's device does
// (otherwise where the last line ended, as the renderer's).
bool g_fill_moves_pen = false;

void stamp(int x, int y) {
  Picture& p = *g_device.picture;
  const int lo = -(g_device.pen - 1) / 2, hi = g_device.pen / 2;
  const int x0 = std::max(0, x + lo), x1 = std::min(p.width - 1, x + hi);
  if (x0 > x1) return;
  for (int r = std::max(0, y + lo); r <= std::min(p.height - 1, y + hi); ++r)
    std::memset(&p.ink[size_t(r) * p.width + x0], g_device.colour, size_t(x1 - x0 + 1));
}

// A line of the pen, cut first to the picture and the pen's reach around it.
void draw_line(double x0, double y0, double x1, double y1) {
  if (!g_device.picture) return;
  const double reach = g_device.pen + 1;
  const double lo[2] = {-reach, -reach};
  const double hi[2] = {g_device.picture->width + reach, g_device.picture->height + reach};
  double t0 = 0, t1 = 1;
  const double d[2] = {x1 - x0, y1 - y0}, s[2] = {x0, y0};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (s[k] < lo[k] || s[k] > hi[k]) return;
      continue;
    }
    double a = (lo[k] - s[k]) / d[k], b = (hi[k] - s[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return;
  int xa = int(std::lround(x0 + t0 * d[0])), ya = int(std::lround(y0 + t0 * d[1]));
  const int xb = int(std::lround(x0 + t1 * d[0])), yb = int(std::lround(y0 + t1 * d[1]));
  const int dx = std::abs(xb - xa), sx = xa < xb ? 1 : -1;
  const int dy = -std::abs(yb - ya), sy = ya < yb ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    stamp(xa, ya);
    if (xa == xb && ya == yb) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      xa += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ya += sy;
    }
  }
}

// Loops filled together by parity at the centres of the pixels' rows, then outlined by the pen.
void fill_loops(const int32_t* points, const int32_t* counts, int32_t loops) {
  if (!g_device.picture) return;
  Picture& p = *g_device.picture;
  struct Edge {
    double ylo, yhi, x, slope;
  };
  std::vector<Edge> edges;
  int64_t ymin = INT64_MAX, ymax = INT64_MIN;
  const int32_t* at = points;
  for (int32_t k = 0; k < loops; ++k) {
    const int32_t n = counts[k];
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = (i + 1) % n;
      double xa = at[2 * i], ya = at[2 * i + 1], xb = at[2 * j], yb = at[2 * j + 1];
      ymin = std::min<int64_t>(ymin, int64_t(ya));
      ymax = std::max<int64_t>(ymax, int64_t(ya));
      if (ya == yb) continue;
      if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
      }
      edges.push_back({ya, yb, xa, (xb - xa) / (yb - ya)});
    }
    at += 2 * size_t(n);
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ylo < b.ylo; });
  std::vector<const Edge*> active;
  std::vector<double> xs;
  size_t next = 0;
  const int64_t first = std::max<int64_t>(0, ymin), last = std::min<int64_t>(p.height - 1, ymax);
  for (int64_t row = first; row <= last; ++row) {
    const double sy = double(row) + 0.5;
    while (next < edges.size() && edges[next].ylo <= sy) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->yhi <= sy; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active) xs.push_back(e->x + (sy - e->ylo) * e->slope);
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const double a = std::max(0.0, std::ceil(xs[k]));
      const double b = std::min(double(p.width - 1), std::floor(xs[k + 1]));
      if (a <= b)
        std::memset(&p.ink[size_t(row) * p.width + size_t(a)], g_device.colour, size_t(b - a + 1));
    }
  }
  at = points;
  for (int32_t k = 0; k < loops; ++k) {
    const int32_t n = counts[k];
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = (i + 1) % n;
      draw_line(at[2 * i], at[2 * i + 1], at[2 * j], at[2 * j + 1]);
    }
    at += 2 * size_t(n);
  }
}

void on_move(int32_t x, int32_t y, TkUserData) {
  g_device.x = x;
  g_device.y = y;
}
void on_line(int32_t x, int32_t y, TkUserData) {
  draw_line(g_device.x, g_device.y, x, y);
  g_device.x = x;
  g_device.y = y;
}
void on_fill(const int16_t range[2], const int32_t* points, TkUserData) {
  const int32_t count = range[1] - range[0] + 1;
  fill_loops(points + 2 * range[0], &count, 1);
  // As the program's device: a line handed over after a fill without a move is drawn from the
  // polygon's last point.
  if (g_fill_moves_pen) {
    g_device.x = points[2 * range[1]];
    g_device.y = points[2 * range[1] + 1];
  }
}
void on_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
  fill_loops(points, counts, loops);
}
void on_colour(int16_t colour, TkUserData) { g_device.colour = uint8_t(colour); }
// As the program's device: lineweights in hundredths of a millimetre, when the drawing shows them,
// as pens of that width; a pen of one pixel or less is the thin pen.
void on_lineweight(int16_t lineweight, TkUserData) {
  int width = 0;
  if (g_device.lineweights_shown && lineweight > 0)
    width = int(lineweight * g_device.dots_per_mm / 100.0 + 0.5);
  g_device.pen = width <= 1 ? 1 : width;
}

std::set<std::string> g_not_opened;
void on_not_opened(const char* path, TkUserData) { g_not_opened.insert(path); }

const char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

// The drawings' TrueType style names the font's file alone; it is found where Debian keeps it.
void locate_truetype(TkTrueTypeRequest* r, TkUserData) {
  const bool ours = std::strstr(r->file, kFontFile) != nullptr;
  r->face[0] = 0;
  if (ours)
    std::snprintf(r->file, sizeof r->file, "%s%s", kFontDir, kFontFile);
  else
    r->file[0] = 0;
}

void install_device() {
  tk_set_moveto_callback(on_move);
  tk_set_lineto_callback(on_line);
  tk_set_fill_polygon_callback(on_fill);
  tk_set_fill_loops_callback(g_loops_slot ? on_loops : nullptr);
  tk_set_color_callback(on_colour);
  tk_set_lineweight_callback(on_lineweight);
  tk_set_xref_not_opened_callback(on_not_opened);
  tk_set_find_truetype_font_callback(locate_truetype);
  tk_set_draw_truetype_text_callback(DwgDrawTrueTypeText);
  if (tk_display_callbacks)
    for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i) tk_display_callbacks->colour_map[i] = int16_t(i);
}

// --- the road ----------------------------------------------------------------------------------

constexpr int kViewWidth = 1280, kViewHeight = 1024;
// A window maximised on a screen of 4K.
constexpr int kLargeWidth = 3840, kLargeHeight = 3072;
constexpr int kPrintWidth = 9900, kPrintHeight = 7000;
constexpr int32_t kPassDevice = 10000;

// Zooms in about the middle of the window, as the program's zoom shows them: the display lists
// recorded at the view replayed, where they serve such a view, or the view drawn anew.
constexpr double kZooms[] = {2, 3, 8};
constexpr int kZoomCount = int(sizeof kZooms / sizeof kZooms[0]);

struct Sized {
  Picture picture;
  Picture redrawn;        // the screen's: the view drawn anew from the drawing after the paint
  // The window's of 1280 x 1024: zoomed in from the lists the paint replayed (those of the
  // extents pass), and from the lists the redraw recorded at the window; whether the lists served
  // each zoom; and on the exact road each zoom drawn anew, what the fast roads are held to where
  // their lists do not serve it (a replay magnified and a pass drawn anew round apart, as a moire
  // shows).
  Picture zoomed[kZoomCount], zoomed_after_redraw[kZoomCount];
  bool served[kZoomCount] = {}, served_after_redraw[kZoomCount] = {};
  Picture zoomed_anew[kZoomCount], zoomed_after_redraw_anew[kZoomCount];
  DwgWindow window;       // the window the extents pass found, margin and all
  std::string stopped;    // the passes that ended at their bound ("too complex") or found nothing
};

struct Road {
  Sized view, large, print;
  std::set<std::string> not_opened;
};

DwgHeaderBoxes boxes_of(const TkDrawing* d) {
  DwgHeaderBoxes b{};
  const auto* h = d->header;
  for (int i = 0; i < 2; ++i) {
    b.extmin[i] = h->extmin[i];
    b.extmax[i] = h->extmax[i];
    b.pextmin[i] = h->pextmin[i];
    b.pextmax[i] = h->pextmax[i];
    b.limmin[i] = h->limmin[i];
    b.limmax[i] = h->limmax[i];
  }
  return b;
}

DwgWindow zoomed_window(const DwgWindow& w, double zoom) {
  DwgWindow z = w;
  z.width = w.width / zoom;
  z.height = w.height / zoom;
  z.x = w.x + (w.width - z.width) / 2;
  z.y = w.y + (w.height - z.height) / 2;
  return z;
}

void show_window(TkDrawing* d, const DwgWindow& w, int width, int height) {
  TkViewDesc v;
  ASSERT_EQ(tk_display_get_view(d, &v), 1);
  v.target[0] = w.x + w.width / 2;
  v.target[1] = w.y + w.height / 2;
  v.width = w.width;
  v.height = w.height;
  const int32_t rect[4] = {0, 0, width, height};
  ASSERT_EQ(tk_display_set_view(d, &v, rect), 1);
}

// As the program opens a view: a pass that draws nothing over three times the start window (the
// screen's with the display lists recorded and what is under a pixel of the screen taken as
// such, on a screen as wide as the window), again over what it found when the start window was a
// guess; the window is that of the extents found, with the program's margin. Then the paint of
// that window on the canvas.
void draw_sized(TkDrawing* d, bool screen, int width, int height, double dots_per_mm, Sized* out) {
  g_device.picture = nullptr;
  // A print's passes are on paper, as the program's: no bound of the screen ends them.
  regen_on_paper = screen ? 0 : 1;
  ASSERT_EQ(tk_display_open(d, nullptr, kPassDevice, kPassDevice, nullptr), 1);
  if (screen) tk_display_set_recording(d, 1);
  install_device();
  const DwgHeaderBoxes header = boxes_of(d);
  const DwgViewMode mode = d->header->tilemode ? kDwgModelExtents : kDwgPaperSpace;
  DwgWindow start = StartWindow(header);
  bool guessed = StartWindowIsGuess(header);
  TkViewDesc full{};
  bool found = false;
  for (;;) {
    start.x -= start.width;
    start.y -= start.height;
    start.width *= 3;
    start.height *= 3;
    show_window(d, start, kPassDevice, kPassDevice);
    if (screen) {
      vec_set_extents_pass(d, 1);
      regen_summary_pixel = std::max(1.0, kPassDevice / (3.0 * width));
    }
    regen_drawing(d);
    regen_summary_pixel = 1.0;
    vec_set_extents_pass(d, 0);
    if (regen_too_complex()) out->stopped += " extents-pass";
    found = tk_display_full_view(d, &full) != 0;
    if (!found) out->stopped += " nothing-found";
    if (!guessed || !found || regen_too_complex()) break;
    guessed = false;
    double fw = 0, fh = 0;
    tk_display_get_extents_size(d, &fw, &fh);
    start = WindowOfView({{full.target[0], full.target[1]}, {full.width, full.height}}, fw, fh, false);
  }
  double dw = 0, dh = 0;
  tk_display_get_extents_size(d, &dw, &dh);
  // Where the pass found nothing, the paint shows the start window.
  const DwgViewBox box = {{full.target[0], full.target[1]}, {full.width, full.height}};
  out->window = found ? OpeningWindow(box, dw, dh, mode, header) : StartWindow(header);
  out->picture.width = width;
  out->picture.height = height;
  out->picture.ink.assign(size_t(width) * height, 0);
  g_device = Device{};
  g_device.picture = &out->picture;
  g_device.dots_per_mm = dots_per_mm;
  g_device.lineweights_shown = d->header->lwdisplay != 0;
  show_window(d, out->window, width, height);
  regen_drawing(d);
  if (regen_too_complex()) out->stopped += " paint";
  // The zooms from the lists the paint replayed (the program's zoom in after its first paint),
  // each from the view itself, into the screen's bitmap.
  const bool zooms = screen && width == kViewWidth;
  auto blank = [&](Picture* p) {
    p->width = width;
    p->height = height;
    p->ink.assign(size_t(width) * height, 0);
    g_device.picture = p;
  };
  auto zoom_in = [&](Picture* zoomed, bool* served, Picture* anew, const char* name) {
    for (int k = 0; k < kZoomCount; ++k) {
      blank(&zoomed[k]);
      vec_set_dots_unseen(d, 1);
      show_window(d, zoomed_window(out->window, kZooms[k]), width, height);
      // A view the lists do not serve lets them go.
      served[k] = d->display->lists_valid != 0;
      regen_drawing(d);
      vec_set_dots_unseen(d, 0);
      if (regen_too_complex()) out->stopped += std::string(" ") + name;
      // Back at the view, as the program's zoom out, for the next zoom from it.
      g_device.picture = nullptr;
      show_window(d, out->window, width, height);
      if (!served[k]) regen_drawing(d);
    }
    if (!tk_fast_roads.subpixel_cull)
      for (int k = 0; k < kZoomCount; ++k) {
        blank(&anew[k]);
        tk_display_invalidate(d);
        vec_set_dots_unseen(d, 1);
        show_window(d, zoomed_window(out->window, kZooms[k]), width, height);
        regen_drawing(d);
        vec_set_dots_unseen(d, 0);
      }
    g_device.picture = nullptr;
    show_window(d, out->window, width, height);
  };
  if (zooms) zoom_in(out->zoomed, out->served, out->zoomed_anew, "zoom");
  // As the program redraws the view when what it shows changed: the lists recorded anew at the
  // window, whose pixel the pass then knows, into the screen's bitmap, which draws no dot for a
  // line of no length going on from the last.
  if (screen) {
    out->redrawn.width = width;
    out->redrawn.height = height;
    out->redrawn.ink.assign(size_t(width) * height, 0);
    g_device.picture = &out->redrawn;
    tk_display_invalidate(d);
    vec_set_dots_unseen(d, 1);
    DwgWindow window = out->window;
    if (g_redraw_moved) window.x += window.width * 1e-12;
    show_window(d, window, width, height);
    regen_drawing(d);
    vec_set_dots_unseen(d, 0);
    if (regen_too_complex()) out->stopped += " redraw";
    if (zooms)
      zoom_in(out->zoomed_after_redraw, out->served_after_redraw, out->zoomed_after_redraw_anew,
              "zoom-after-redraw");
  }
  g_device.picture = nullptr;
  regen_on_paper = 0;
  tk_display_close(d);
}

// The zooms the fast roads' lists served, of those drawn, over the cases run (told at the end).
int g_zooms_served = 0, g_zooms = 0;

class RoadsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1) << status;
    ASSERT_EQ(tk_install_file_readers(), 1);
    ASSERT_EQ(tk_init(), 1);
    regen_install_core_hooks();
    font_install_hooks();
    ResetTrueTypeFaceCache();
  }
  static void TearDownTestSuite() {
    std::printf("zooms served from the fast roads' lists: %d of %d\n", g_zooms_served, g_zooms);
    tk_set_exact_road(false);
    FreeTrueTypeFaceCache();
    tk_shutdown();
    tk_shutdown_core();
  }
  void SetUp() override {
    char dir[] = "/tmp/vv-roads-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
  }
  void TearDown() override {
    tk_set_exact_road(false);
    for (const char* name : {"drawing.dxf", "drawing.plt", "sheet.dxf", "photo.bmp"})
      std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  // The drawing opened (converted, for a plot) and drawn on one road in both windows and as a
  // print.
  void draw(const std::string& path, bool hpgl, bool exact, Road* road) {
    tk_set_exact_road(exact);
    g_not_opened.clear();
    road->view.stopped.clear();
    road->large.stopped.clear();
    road->print.stopped.clear();
    for (int size = 0; size < 3; ++size) {
      int status = 0;
      TkDrawing* d =
          hpgl ? ConvertHpglFile(path.c_str(), nullptr, &status) : tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
      // The screen's dots are 96 to the inch; the print is an A3 sheet at 600.
      if (size == 0)
        draw_sized(d, true, kViewWidth, kViewHeight, 96 / 25.4, &road->view);
      else if (size == 1)
        draw_sized(d, true, kLargeWidth, kLargeHeight, 96 / 25.4, &road->large);
      else
        draw_sized(d, false, print_size[0], print_size[1], 600 / 25.4, &road->print);
      tk_close_drawing(d);
    }
    road->not_opened = g_not_opened;
  }
  // The drawing written to the folder and drawn on both roads, each picture held against the
  // other; shown and hidden: a colour whose ink the exact road's view must show, and one it must
  // not (0: none). With zooms_served, every zoom the exact road's lists serve is served by the
  // fast roads' lists as well (a zoom step then replays them rather than drawing the drawing anew).
  void check_roads(const std::string& text, bool hpgl, int shown, int hidden, bool zooms_served = false);
  std::string folder;
  // The print's pixels.
  int print_size[2] = {kPrintWidth, kPrintHeight};
};

// Pixels of a's ink (of the colour `only`, when not 0) with no ink of the same colour in b at or
// beside them (one pixel either way, diagonals included).
uint64_t unmatched(const Picture& a, const Picture& b, uint8_t only = 0) {
  uint64_t n = 0;
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(&a.ink[size_t(y) * a.width], &b.ink[size_t(y) * b.width], size_t(a.width)) == 0)
      continue;
    for (int x = 0; x < a.width; ++x) {
      const uint8_t c = a.ink[size_t(y) * a.width + x];
      if (!c || (only && c != only) || b.ink[size_t(y) * b.width + x] == c) continue;
      bool near = false;
      for (int v = std::max(0, y - 1); v <= std::min(a.height - 1, y + 1) && !near; ++v)
        for (int u = std::max(0, x - 1); u <= std::min(a.width - 1, x + 1) && !near; ++u)
          near = b.ink[size_t(v) * b.width + u] == c;
      if (!near) ++n;
    }
  }
  return n;
}

// Pixels whose ink differs between the pictures.
uint64_t differing(const Picture& a, const Picture& b) {
  uint64_t n = 0;
  for (size_t i = 0; i < a.ink.size() && i < b.ink.size(); ++i) n += a.ink[i] != b.ink[i];
  return n;
}

// Pixels of ink of the colour (any colour: 0), a word of eight at a time where there is none.
uint64_t ink_of(const Picture& p, int colour = 0) {
  uint64_t n = 0;
  const size_t size = p.ink.size();
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, &p.ink[i], 8);
    if (!word) continue;
    for (size_t k = i; k < i + 8; ++k) n += colour ? p.ink[k] == colour : p.ink[k] != 0;
  }
  for (; i < size; ++i) n += colour ? p.ink[i] == colour : p.ink[i] != 0;
  return n;
}

// The drawing's text written to the file.
void write_drawing(const std::string& path, const std::string& text) {
  ASSERT_FALSE(text.empty());
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  ASSERT_EQ(std::fclose(f), 0);
}

void RoadsFixture::check_roads(const std::string& text, bool hpgl, int shown, int hidden, bool zooms_served) {
  const std::string path = folder + (hpgl ? "/drawing.plt" : "/drawing.dxf");
  ASSERT_NO_FATAL_FAILURE(write_drawing(path, text));
  // Kept from case to case: a print's picture is 69 MB, cleared faster than made anew.
  static Road exact, fast;
  ASSERT_NO_FATAL_FAILURE(draw(path, hpgl, true, &exact));
  ASSERT_NO_FATAL_FAILURE(draw(path, hpgl, false, &fast));

  // What the class is about is drawn on the exact road.
  if (shown) {
    EXPECT_GT(ink_of(exact.view.picture, shown), 0u) << "colour " << shown;
  }
  if (hidden) {
    EXPECT_EQ(ink_of(exact.view.picture, hidden), 0u) << "colour " << hidden;
  }
  // A reference that is missing is asked for on both roads.
  EXPECT_EQ(fast.not_opened, exact.not_opened);
  for (int k = 0; k < kZoomCount && zooms_served; ++k) {
    SCOPED_TRACE("zoomed " + std::to_string(int(kZooms[k])) + "x");
    EXPECT_TRUE(exact.view.served[k] && exact.view.served_after_redraw[k]) << "the exact road's lists";
    EXPECT_EQ(fast.view.served[k], exact.view.served[k]) << "from the lists of the paint";
    EXPECT_EQ(fast.view.served_after_redraw[k], exact.view.served_after_redraw[k]) << "from the lists of the redraw";
  }

  struct Compared {
    std::string size;
    const Sized& exact;
    const Sized& fast;
    const Picture& exact_picture;
    const Picture& fast_picture;
  };
  std::vector<Compared> sizes = {
      {"view 1280 x 1024", exact.view, fast.view, exact.view.picture, fast.view.picture},
      {"view redrawn", exact.view, fast.view, exact.view.redrawn, fast.view.redrawn},
      {"window 3840 x 3072", exact.large, fast.large, exact.large.picture, fast.large.picture},
      {"window 3840 x 3072 redrawn", exact.large, fast.large, exact.large.redrawn, fast.large.redrawn},
      {"print " + std::to_string(print_size[0]) + " x " + std::to_string(print_size[1]), exact.print, fast.print,
       exact.print.picture, fast.print.picture}};
  // Each zoom against the exact road's: its replay where the fast roads' lists served the zoom,
  // the exact road's pass drawn anew there where they did not.
  for (int k = 0; k < kZoomCount; ++k) {
    const std::string zoom = "zoomed " + std::to_string(int(kZooms[k])) + "x";
    const bool paint = fast.view.served[k], redraw = fast.view.served_after_redraw[k];
    if (paint) ++g_zooms_served;
    if (redraw) ++g_zooms_served;
    g_zooms += 2;
    sizes.push_back({zoom + (paint ? " from the lists of the paint" : " anew after the paint"), exact.view,
                     fast.view, paint ? exact.view.zoomed[k] : exact.view.zoomed_anew[k], fast.view.zoomed[k]});
    sizes.push_back({zoom + (redraw ? " from the lists of the redraw" : " anew after the redraw"), exact.view,
                     fast.view,
                     redraw ? exact.view.zoomed_after_redraw[k] : exact.view.zoomed_after_redraw_anew[k],
                     fast.view.zoomed_after_redraw[k]});
  }
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    EXPECT_EQ(s.exact.stopped, "") << "the exact road's passes: too complex or nothing found";
    EXPECT_EQ(s.fast.stopped, "") << "the fast roads' passes: too complex or nothing found";
    // The extents agree to a pixel of the view: the extents pass's device has 10,000 pixels over
    // three times the drawing, and a dot drawn for an insertion under a pixel lies within one.
    const DwgWindow& e = s.exact.window;
    const DwgWindow& f = s.fast.window;
    const double pixel = std::max(e.width, e.height) / kViewWidth;
    EXPECT_TRUE(std::fabs(f.x - e.x) <= pixel && std::fabs(f.y - e.y) <= pixel &&
                std::fabs(f.width - e.width) <= pixel && std::fabs(f.height - e.height) <= pixel)
        << "extents found: (" << f.x << ", " << f.y << ") " << f.width << " x " << f.height
        << " on the fast roads, (" << e.x << ", " << e.y << ") " << e.width << " x " << e.height
        << " on the exact road";
    // Extents a rounding apart fit views a rounding apart: a line that ends on a unit's edge then
    // ends a unit off, and lines of a fine grid stand a pixel off in whole rows.
    if (g_redraw_moved) {
      EXPECT_TRUE(f.x == e.x && f.y == e.y && f.width == e.width && f.height == e.height)
          << std::setprecision(17) << "extents found: (" << f.x << ", " << f.y << ") " << f.width << " x "
          << f.height << " on the fast roads, (" << e.x << ", " << e.y << ") " << e.width << " x " << e.height
          << " on the exact road";
    }
    // The pictures: each road's ink beside ink of the same colour in the other's. A fill the
    // device takes whole and the same fill as triangles, a line and the dot of an insertion
    // under a pixel, round to different pixels along their edges, never further than one.
    const uint64_t ink = ink_of(s.exact_picture);
    // A zoom into the middle of the view may show none of the drawing's ink.
    if (s.size.rfind("zoomed", 0) != 0) {
      EXPECT_GT(ink, 0u);
    }
    EXPECT_EQ(unmatched(s.exact_picture, s.fast_picture), 0u)
        << "pixels of the exact road's " << ink << " left out on the fast roads";
    EXPECT_EQ(unmatched(s.fast_picture, s.exact_picture), 0u)
        << "pixels drawn on the fast roads beyond the exact road's " << ink;
    // And pixel for pixel: matching ink beside ink would pass an array's edge rounded a pixel off,
    // or a line of one colour drawn a pixel over in another.
    EXPECT_EQ(differing(s.exact_picture, s.fast_picture), 0u) << "pixels of another colour, of " << ink;
  }
}


#if !VV_ORDINARY_DRAWINGS

class FastRoadsTest : public RoadsFixture, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(FastRoadsTest, DrawsWhatTheExactRoadDraws) {
  const CorpusCase& c = GetParam();
  check_roads(c.make(folder), c.hpgl, c.shown, c.hidden);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FastRoadsTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           return std::string(info.param.name);
                         });
// Symbols of hundreds of strokes in three colours crowded under a pixel or two, in arrays mirrored,
// and turned and scaled unevenly, and inserted one by one among the lines of a plan: drawn as the
// exact road draws them, and zoomed from their lists wherever the exact road's are.
class CrowdedSymbolsTest : public RoadsFixture, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(CrowdedSymbolsTest, DrawAndZoomAsTheExactRoad) {
  const CorpusCase& c = GetParam();
  check_roads(c.make(folder), c.hpgl, c.shown, c.hidden, true);
}

INSTANTIATE_TEST_SUITE_P(Fittings, CrowdedSymbolsTest, ::testing::ValuesIn(kDenseSymbolsCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           return std::string(info.param.name);
                         });

// Arrays whose cells would hand the device more lines than are worth handing it cell by cell: cells
// of one colour are summarised, cells of several gathered, each line going out once for the pixels
// it covers, in every colour the cells mix. The arrays of two-colour symbols at a ninth of their
// cells, with the bound on lines a ninth of the program's, so that they take that road here as
// they do whole in the program.
class GatheredArraysTest : public RoadsFixture {};

TEST_F(GatheredArraysTest, DrawWhatTheExactRoadDraws) {
  struct Bound {
    uint64_t saved = regen_stamped_lines;
    Bound() { regen_stamped_lines = saved / 9; }
    ~Bound() { regen_stamped_lines = saved; }
  } bound;
  check_roads(two_colour_arrays(folder, 1.0 / 9), false, 3, 0);
}

// Arrays of arrays whose outer array has cells enough that a pass finding the extents takes
// those of the cells it does not walk from the cells it walks for them (warehouse bays of bins of
// three colours, straight, turned and mirrored), drawn anew at a view of their own, which finds
// the extents as it draws: every bin where the exact road draws it, the view found from the same
// extents to the last digit.
class ArraysOfArraysTest : public RoadsFixture, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(ArraysOfArraysTest, DrawWhatTheExactRoadDraws) {
  const CorpusCase& c = GetParam();
  struct Moved {
    Moved() { g_redraw_moved = true; }
    ~Moved() { g_redraw_moved = false; }
  } moved;
  check_roads(c.make(folder), c.hpgl, c.shown, c.hidden);
}

INSTANTIATE_TEST_SUITE_P(Bays, ArraysOfArraysTest, ::testing::ValuesIn(kArraysOfArraysCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           return std::string(info.param.name);
                         });

// Arrays gathered past the lines worth handing the device cell by cell, zoomed in after the paint
// and after the redraw, served by the fast roads' lists wherever the exact road's serve the zoom:
// from the fast roads' lists where they serve the zoom, each colour holds as
// much ink as the exact road's zoom from its own lists, else as much as the exact road drawn anew
// there, within a twentieth (the pictures above are held to a pixel either way, which lets a ring
// drawn half as thick pass). A sprinkler layout: rings of half a pixel across under a bar and a
// stub, in three colours, whose short lines of no length on the view's pixels have a length in the
// lists' units and show at a closer view.
struct ZoomedCase {
  const char* name;
  std::string (*make)();
  uint64_t bound;  // the bound on lines an array may hand the device cell by cell
};

inline void PrintTo(const ZoomedCase& c, std::ostream* os) { *os << c.name; }

// Pixels of ink of each colour.
std::array<uint64_t, 256> ink_by_colour(const Picture& p) {
  std::array<uint64_t, 256> n{};
  for (uint8_t c : p.ink) ++n[c];
  return n;
}

class ZoomedArraysTest : public RoadsFixture, public ::testing::WithParamInterface<ZoomedCase> {};

TEST_P(ZoomedArraysTest, ZoomsHoldTheInkOfTheExactRoads) {
  const ZoomedCase& c = GetParam();
  struct Bound {
    uint64_t saved = regen_stamped_lines;
    explicit Bound(uint64_t bound) { regen_stamped_lines = bound; }
    ~Bound() { regen_stamped_lines = saved; }
  } bound(c.bound);
  const std::string path = folder + "/drawing.dxf";
  ASSERT_NO_FATAL_FAILURE(write_drawing(path, c.make()));
  static Sized exact, fast;
  for (Sized* road : {&exact, &fast}) {
    road->stopped.clear();
    tk_set_exact_road(road == &exact);
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
    draw_sized(d, true, kViewWidth, kViewHeight, 96 / 25.4, road);
    tk_close_drawing(d);
    EXPECT_EQ(road->stopped, "");
  }
  // The lists the fast roads recorded serve every zoom the exact road's serve: the lines the gather
  // leaves out for sharing the view's pixels with others stand apart at a closer view, and the lists
  // hold them all, as a zoom step of the program replays them.
  for (int k = 0; k < kZoomCount; ++k) {
    SCOPED_TRACE("zoomed " + std::to_string(int(kZooms[k])) + "x");
    EXPECT_TRUE(exact.served[k] && exact.served_after_redraw[k]) << "the exact road's lists";
    EXPECT_EQ(fast.served[k], exact.served[k]) << "from the lists of the paint";
    EXPECT_EQ(fast.served_after_redraw[k], exact.served_after_redraw[k]) << "from the lists of the redraw";
  }
  uint64_t ink = 0;
  for (int k = 0; k < kZoomCount; ++k)
    for (int after_redraw = 0; after_redraw < 2; ++after_redraw) {
      const bool served = after_redraw ? fast.served_after_redraw[k] : fast.served[k];
      SCOPED_TRACE("zoomed " + std::to_string(int(kZooms[k])) + "x" + (after_redraw ? " after the redraw" : "") +
                   (served ? " from the lists" : " anew"));
      const Picture& held = served ? (after_redraw ? exact.zoomed_after_redraw[k] : exact.zoomed[k])
                                   : (after_redraw ? exact.zoomed_after_redraw_anew[k] : exact.zoomed_anew[k]);
      const std::array<uint64_t, 256> want = ink_by_colour(held);
      const std::array<uint64_t, 256> got = ink_by_colour(after_redraw ? fast.zoomed_after_redraw[k] : fast.zoomed[k]);
      for (int colour = 1; colour < 256; ++colour) {
        ink += want[colour];
        const int64_t diff = int64_t(got[colour]) - int64_t(want[colour]);
        EXPECT_LE(std::llabs(diff), int64_t(want[colour] / 20 + 20))
            << "colour " << colour << ": " << got[colour] << " pixels on the fast roads, " << want[colour]
            << " on the exact road";
      }
    }
  EXPECT_GT(ink, 0u);
}

// Rings of about half a pixel across at the view, ten pixels apart; and of about a pixel, four
// apart.
std::string sprinklers_apart() { return sprinkler_array(100, 80, 10); }
std::string sprinklers_closer() { return sprinkler_array(150, 120, 4); }

const ZoomedCase kZoomedCases[] = {
    {"gathered_sprinklers", sprinklers_apart, 20000},
    {"gathered_sprinklers_closer", sprinklers_closer, 20000},
};

INSTANTIATE_TEST_SUITE_P(Gathered, ZoomedArraysTest, ::testing::ValuesIn(kZoomedCases),
                         [](const ::testing::TestParamInfo<ZoomedCase>& info) {
                           return std::string(info.param.name);
                         });

// A device without the slot that fills several loops at once: the fills with holes of cells of a
// pixel or two (rings of a solid hatch, an outer square and a hole), placed from a stamp and, past
// the lines worth handing the device cell by cell (the bound cut to fewer lines than the array
// has cells), gathered, are handed to it as the exact road hands them there.
struct LooplessCase {
  const char* name;
  bool crossed;
  uint64_t bound;  // the bound on lines an array may hand the device cell by cell; 0: the program's
  bool pen_moved;  // a fill leaves the device's pen on its last point, as the program's device does
  // Printed as large as the view, without display lists, where the cells lie under a pixel, and
  // held to the exact road's pixels exactly.
  bool printed_small;
};

inline void PrintTo(const LooplessCase& c, std::ostream* os) { *os << c.name; }

class LooplessDeviceTest : public RoadsFixture, public ::testing::WithParamInterface<LooplessCase> {};

TEST_P(LooplessDeviceTest, DrawsWhatTheExactRoadDraws) {
  const LooplessCase& c = GetParam();
  struct Loopless {
    uint64_t saved = regen_stamped_lines;
    Loopless(uint64_t bound, bool pen_moved) {
      g_loops_slot = false;
      g_fill_moves_pen = pen_moved;
      if (bound) regen_stamped_lines = bound;
    }
    ~Loopless() {
      g_loops_slot = true;
      g_fill_moves_pen = false;
      regen_stamped_lines = saved;
    }
  } loopless(c.bound, c.pen_moved);
  if (c.printed_small) {
    print_size[0] = kViewWidth;
    print_size[1] = kViewHeight;
  }
  check_roads(hatch_rings(150, c.crossed), false, 1, 0);
}

const LooplessCase kLooplessCases[] = {
    {"stamped_rings", false, 0, false, false},
    {"stamped_rings_printed_small", false, 0, true, true},
    {"gathered_crossed_rings", true, 20000, false, false},
    {"gathered_crossed_rings_printed_small", true, 20000, false, true},
};

INSTANTIATE_TEST_SUITE_P(Rings, LooplessDeviceTest, ::testing::ValuesIn(kLooplessCases),
                         [](const ::testing::TestParamInfo<LooplessCase>& info) {
                           return std::string(info.param.name);
                         });

// Windows of other sizes, where an array's edge falls at other fractions of a pixel: nested arrays
// of squares a third of a pixel across, three to a pixel and a half, drawn as the exact road draws
// each square, in arrays of 3 x 3 and of 40 x 40 (more lines than a few hundred ordinary entities
// hand the device). Each size is drawn on three roads: the
// screen's (the paint and the redraw), a print's, and a view fitted to the extents with no margin
// (as a zoom to a window drawn round the drawing shows it).
enum class StrictRoad { kScreen, kPrint, kFitted };

struct StrictSize {
  int width, height;
};

inline void PrintTo(const StrictSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// The nest's innermost and top arrays' cells each way (see nested_arrays_var).
struct StrictNest {
  int first, top;
};

inline void PrintTo(const StrictNest& n, std::ostream* os) { *os << n.first << " in " << n.top; }

using StrictCase = std::tuple<StrictNest, StrictSize, StrictRoad>;

// A pass that finds the extents on a device of the window's size, then the view of those extents
// widened by two pixels (the device's middle lies half a pixel past the rectangle's, which would
// put the top and right edges beyond it), drawn.
void draw_fitted(TkDrawing* d, int width, int height, Picture* out) {
  g_device = Device{};
  g_device.dots_per_mm = 96 / 25.4;
  ASSERT_EQ(tk_display_open(d, nullptr, width, height, nullptr), 1);
  install_device();
  regen_drawing(d);
  TkViewDesc full{};
  ASSERT_NE(tk_display_full_view(d, &full), 0);
  const double widen = std::max(double(width) / (width - 2), double(height) / (height - 2));
  full.width *= widen;
  full.height *= widen;
  const int32_t rect[4] = {0, 0, width, height};
  ASSERT_EQ(tk_display_set_view(d, &full, rect), 1);
  out->width = width;
  out->height = height;
  out->ink.assign(size_t(width) * height, 0);
  g_device.picture = out;
  regen_drawing(d);
  EXPECT_FALSE(regen_too_complex());
  g_device.picture = nullptr;
  tk_display_close(d);
}

class StrictSizesTest : public RoadsFixture, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(StrictSizesTest, DrawTheExactRoadsPixels) {
  const StrictSize size = std::get<1>(GetParam());
  const StrictRoad road_drawn = std::get<2>(GetParam());
  const std::string path = folder + "/drawing.dxf";
  ASSERT_NO_FATAL_FAILURE(write_drawing(path, nested_arrays_var(std::get<0>(GetParam()).first, std::get<0>(GetParam()).top)));
  Sized exact, fast;
  for (Sized* road : {&exact, &fast}) {
    tk_set_exact_road(road == &exact);
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
    if (road_drawn == StrictRoad::kFitted)
      draw_fitted(d, size.width, size.height, &road->picture);
    else
      draw_sized(d, road_drawn == StrictRoad::kScreen, size.width, size.height,
                 road_drawn == StrictRoad::kScreen ? 96 / 25.4 : 600 / 25.4, road);
    tk_close_drawing(d);
    EXPECT_EQ(road->stopped, "");
  }
  EXPECT_GT(ink_of(exact.picture), 0u);
  EXPECT_EQ(differing(fast.picture, exact.picture), 0u)
      << "of the exact road's " << ink_of(exact.picture) << " pixels of ink, the fast roads' "
      << ink_of(fast.picture);
  if (road_drawn == StrictRoad::kScreen) {
    EXPECT_EQ(differing(fast.redrawn, exact.redrawn), 0u)
        << "redrawn: of the exact road's " << ink_of(exact.redrawn) << " pixels of ink, the fast roads' "
        << ink_of(fast.redrawn);
  }
}

// Sizes where the arrays' edges fall at other fractions of a pixel.
const StrictSize kStrictSizes[] = {{800, 600},   {900, 700},   {1024, 768},
                                   {1200, 900},  {1264, 949},  {1280, 1024}};

// The corpus's nest, and arrays of 40 x 40 squares (more lines than are worth placing cell by
// cell) in a nest of 3 x 3.
const StrictNest kStrictNests[] = {{3, 5}, {40, 3}};

std::string strict_case_name(const ::testing::TestParamInfo<StrictCase>& info) {
  static const char* const kRoads[] = {"screen", "print", "fitted"};
  const StrictSize size = std::get<1>(info.param);
  const StrictNest nest = std::get<0>(info.param);
  return "nested_arrays_" + std::to_string(nest.first) + "_in_" + std::to_string(nest.top) + "_" +
         kRoads[int(std::get<2>(info.param))] + "_" +
         std::to_string(size.width) + "x" + std::to_string(size.height);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StrictSizesTest,
    ::testing::Combine(::testing::ValuesIn(kStrictNests), ::testing::ValuesIn(kStrictSizes),
                       ::testing::Values(StrictRoad::kScreen, StrictRoad::kPrint, StrictRoad::kFitted)),
    strict_case_name);

#else

// The ordinary drawings users saw drawn in part, at the share of their size this test can draw
// in its time under the sanitizers.
class OrdinaryDrawingsTest : public RoadsFixture, public ::testing::WithParamInterface<OrdinaryCase> {};

TEST_P(OrdinaryDrawingsTest, DrawsWhatTheExactRoadDraws) {
  const OrdinaryCase& c = GetParam();
  SCOPED_TRACE("at " + std::to_string(c.model_share) + " of its size");
  check_roads(c.make(folder, c.model_share), false, c.shown, 0);
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryDrawingsTest, ::testing::ValuesIn(kOrdinaryCorpus),
                         [](const ::testing::TestParamInfo<OrdinaryCase>& info) {
                           return std::string(info.param.name);
                         });

#endif

}  // namespace
