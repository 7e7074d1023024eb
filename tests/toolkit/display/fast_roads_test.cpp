// The fast roads of display generation against the exact road, on a corpus of ordinary drawings
// the test writes itself: grids of small solid hatches (as hatches and as insertions of one
// hatched block), a sheet of TrueType texts, fields of small symbols whose lines are on layers
// that are off, frozen or frozen in the viewport, red symbols inserted in another colour, a
// reference placed through a block, small blocks of heavy lines, a perforated plate, nested
// arrays, and HP-GL fills that share vertices with the fill before them.
//
// Each drawing is taken along the program's road twice, once with every approximation off and
// once with the fast roads the program draws with: the extents pass over three times the
// header's window on a device of 10,000 x 10,000 (recording display lists, as the screen does),
// the paint of the extents found on a window of 1280 x 1024 and that view drawn anew (the lists
// recorded again at the window, as a redraw does), then, as a print copy does, an extents pass
// of its own and the print of what it found on 9,900 x 7,000. Per picture: neither
// road is too complex, both find the same extents (to a pixel of the view), and both pictures
// hold the same ink, colour by colour. The tolerance is one pixel: a pixel of ink is matched when
// ink of its colour lies on it or on one of its eight neighbours in the other picture, and no
// pixel of either may go unmatched. That is what the fast roads may move: a fill the device takes
// whole and the same fill sent as triangles round their edges to neighbouring pixels, and an
// insertion under a pixel drawn as a dot or a bar at its box lands on a pixel its lines touch or
// the next one.
//
// The device is the program's as far as the pictures go: lines of pens as wide as the lineweight
// at the device's dots per millimetre, polygons and sets of loops filled by parity and outlined
// with the pen. Every drawing here is within what one redraw may cost on the exact road.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/core/init_data_support.h"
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
const char kFontFile[] = "DejaVuSans.ttf";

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
  tk_set_fill_loops_callback(on_loops);
  tk_set_color_callback(on_colour);
  tk_set_lineweight_callback(on_lineweight);
  tk_set_xref_not_opened_callback(on_not_opened);
  tk_set_find_truetype_font_callback(locate_truetype);
  tk_set_draw_truetype_text_callback(DwgDrawTrueTypeText);
  if (tk_display_callbacks)
    for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i) tk_display_callbacks->colour_map[i] = int16_t(i);
}

// --- the drawings ------------------------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

// DXF text, group by group.
struct Dxf {
  std::string text;
  Dxf& g(int code, const std::string& value) {
    text += std::to_string(code);
    text += '\n';
    text += value;
    text += '\n';
    return *this;
  }
  Dxf& g(int code, const char* value) { return g(code, std::string(value)); }
  Dxf& g(int code, int value) { return g(code, std::to_string(value)); }
  Dxf& r(int code, double value) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", value);
    return g(code, std::string(b));
  }
  Dxf& at(int code, double x, double y) { return r(code, x).r(code + 10, y).r(code + 20, 0.0); }
};

struct Layer {
  const char* name;
  int colour;  // negative: off
  int flags;   // 1: frozen
};

// Layers are given as a new list moved in: GCC 12 at -O3 takes the assignment of a brace list
// to the empty vector for a copy into a null pointer (-Wnonnull), which stops the optimised
// build with warnings as errors.
using Layers = std::vector<Layer>;

struct Box {
  double x0, y0, x1, y1;
};

// A drawing of AC1015 with the layers (each with a handle, 0x100 on), a TrueType style "TT" and a
// style "Standard" of the shapes font "txt" (the program's own where none is found), the blocks
// and the entities given as DXF text.
struct DxfDrawing {
  Box extents{0, 0, 0, 0};
  Box paper{0, 0, 0, 0};  // paper extents; the drawing opens on its sheet when set
  bool lineweights = false;
  std::vector<Layer> layers;
  std::vector<std::pair<std::string, Dxf>> blocks;  // name, entities; a name "path|NAME" is a reference
  Dxf entities;

  std::string text() const {
    Dxf f;
    f.g(0, "SECTION").g(2, "HEADER").g(9, "$ACADVER").g(1, "AC1015");
    f.g(9, "$EXTMIN").at(10, extents.x0, extents.y0).g(9, "$EXTMAX").at(10, extents.x1, extents.y1);
    const bool sheet = paper.x1 > paper.x0;
    if (sheet) f.g(9, "$PEXTMIN").at(10, paper.x0, paper.y0).g(9, "$PEXTMAX").at(10, paper.x1, paper.y1);
    f.g(9, "$TILEMODE").g(70, sheet ? 0 : 1).g(9, "$LWDISPLAY").g(290, lineweights ? 1 : 0);
    f.g(0, "ENDSEC").g(0, "SECTION").g(2, "TABLES");
    f.g(0, "TABLE").g(2, "LAYER").g(70, int(layers.size()) + 1);
    f.g(0, "LAYER").g(5, "FF").g(2, "0").g(70, 0).g(62, 7).g(6, "CONTINUOUS");
    for (size_t i = 0; i < layers.size(); ++i) {
      char handle[16];
      std::snprintf(handle, sizeof handle, "%X", unsigned(0x100 + i));
      f.g(0, "LAYER").g(5, handle).g(2, layers[i].name).g(70, layers[i].flags);
      f.g(62, layers[i].colour).g(6, "CONTINUOUS");
    }
    f.g(0, "ENDTAB").g(0, "TABLE").g(2, "STYLE").g(70, 2);
    f.g(0, "STYLE").g(2, "TT").g(70, 0).r(40, 0).r(41, 1).r(50, 0).g(71, 0).r(42, 2.5);
    f.g(3, kFontFile).g(4, "");
    f.g(0, "STYLE").g(2, "Standard").g(70, 0).r(40, 0).r(41, 1).r(50, 0).g(71, 0).r(42, 2.5);
    f.g(3, "txt").g(4, "");
    f.g(0, "ENDTAB").g(0, "ENDSEC").g(0, "SECTION").g(2, "BLOCKS");
    for (const auto& [name, body] : blocks) {
      const size_t bar = name.find('|');
      f.g(0, "BLOCK").g(8, "0").g(2, bar == std::string::npos ? name : name.substr(bar + 1));
      f.g(70, bar == std::string::npos ? 0 : 4).at(10, 0, 0);
      if (bar != std::string::npos) f.g(1, name.substr(0, bar));
      f.text += body.text;
      f.g(0, "ENDBLK").g(8, "0");
    }
    f.g(0, "ENDSEC").g(0, "SECTION").g(2, "ENTITIES");
    f.text += entities.text;
    f.g(0, "ENDSEC").g(0, "EOF");
    return f.text;
  }
};

Dxf& line(Dxf& f, const char* layer, double x0, double y0, double x1, double y1, int colour = 256,
          int lineweight = -1) {
  f.g(0, "LINE").g(8, layer).g(62, colour).g(370, lineweight);
  return f.at(10, x0, y0).at(11, x1, y1);
}

Dxf& frame(Dxf& f, const char* layer, const Box& b) {
  line(f, layer, b.x0, b.y0, b.x1, b.y0);
  line(f, layer, b.x1, b.y0, b.x1, b.y1);
  line(f, layer, b.x1, b.y1, b.x0, b.y1);
  return line(f, layer, b.x0, b.y1, b.x0, b.y0);
}

// A solid hatch of polyline loops and circles (centre, radius), the first loop outermost.
Dxf& solid_hatch(Dxf& f, const char* layer, const std::vector<std::vector<std::array<double, 2>>>& loops,
                 const std::vector<std::array<double, 3>>& circles = {}) {
  f.g(0, "HATCH").g(8, layer).g(100, "AcDbHatch").at(10, 0, 0).r(210, 0).r(220, 0).r(230, 1);
  f.g(2, "SOLID").g(70, 1).g(71, 0).g(91, int(loops.size() + circles.size()));
  for (size_t k = 0; k < loops.size(); ++k) {
    f.g(92, k == 0 ? 3 : 2).g(72, 0).g(73, 1).g(93, int(loops[k].size()));
    for (const auto& p : loops[k]) f.r(10, p[0]).r(20, p[1]);
    f.g(97, 0);
  }
  for (const auto& c : circles)
    f.g(92, 0).g(93, 1).g(72, 2).r(10, c[0]).r(20, c[1]).r(40, c[2]).r(50, 0).r(51, 360).g(73, 1).g(97, 0);
  return f.g(75, 0).g(76, 1).g(98, 0);
}

Dxf& insert(Dxf& f, const char* layer, const std::string& block, double x, double y, double scale = 1,
            int colour = 256, int cols = 1, int rows = 1, double dx = 0, double dy = 0) {
  f.g(0, "INSERT").g(8, layer).g(62, colour).g(2, block).at(10, x, y).r(41, scale).r(42, scale).r(43, scale);
  if (cols > 1 || rows > 1) f.g(70, cols).g(71, rows).r(44, dx).r(45, dy);
  return f;
}

std::vector<std::array<double, 2>> triangle(double x, double y) {
  return {{x, y}, {x + 3, y}, {x + 1.5, y + 2.6}};
}

// 10,000 solid triangles 3 units wide at a pitch of 5, as survey marks are drawn.
std::string marks_as_hatches() {
  DxfDrawing d;
  d.extents = {0, 0, 498, 497.6};
  d.layers = Layers{{"MARKS", 1, 0}};
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) solid_hatch(d.entities, "MARKS", {triangle(5.0 * i, 5.0 * j)});
  return d.text();
}

std::string marks_as_inserts() {
  DxfDrawing d;
  d.extents = {0, 0, 498, 497.6};
  d.layers = Layers{{"MARKS", 1, 0}};
  Dxf mark;
  solid_hatch(mark, "0", {triangle(0, 0)});
  d.blocks.push_back({"MARK", mark});
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) insert(d.entities, "MARKS", "MARK", 5.0 * i, 5.0 * j);
  return d.text();
}

// 1,000 texts of ten letters in the TrueType style, 25 columns of 40.
std::string truetype_sheet() {
  DxfDrawing d;
  d.extents = {0, 0, 400, 160};
  d.layers = Layers{{"TEXT", 5, 0}};
  static const char* const words[] = {"ABCDEFGHIJ", "Kilometres", "WELD-08 X4", "bolt M12x4"};
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 40; ++j)
      d.entities.g(0, "TEXT").g(8, "TEXT").g(7, "TT").at(10, 16.0 * i, 4.0 * j).r(40, 2.0)
          .g(1, words[(i + j) % 4]);
  return d.text();
}

// Schedules: 4,000 texts in the shapes font of the default style, from a quarter of a pixel to
// under one high at the view and several at the print; plain, turned, slanted, narrowed and
// centred; with blanks wider than a pixel, descenders, signs, a control code and a single
// letter; on the sheet in two colours, and in a block inserted once upright and once turned and
// halved; and titles larger than a pixel.
std::string schedule_sheet() {
  DxfDrawing d;
  d.extents = {0, 0, 1800, 1420};
  d.layers = Layers{{"TEXT", 5, 0}, {"RED", 1, 0}};
  static const char* const items[] = {"ITEM 1234", "gjpq_yQ.,-", "A        B   C", "M12x40 BOLT",
                                      "i", "50%% OFF", "WELD-08 X4", "Kilometres"};
  auto text = [](Dxf& f, const char* layer, int n, double x, double y) {
    const double h = 0.3 + 0.15 * (n % 7);
    f.g(0, "TEXT").g(8, layer).g(7, "Standard").at(10, x, y).r(40, h).g(1, items[n % 8]);
    if (n % 5 == 0) f.r(50, 30);
    if (n % 7 == 3) f.r(50, 90);
    if (n % 3 == 1) f.r(41, 0.6);
    if (n % 4 == 2) f.r(51, 15);
    if (n % 6 == 5) f.g(72, 1).at(11, x + 4, y);
  };
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 100; ++j) text(d.entities, j % 9 ? "TEXT" : "RED", i * 100 + j, 45.0 * i, 13.0 * j);
  Dxf table;
  for (int n = 0; n < 500; ++n) text(table, "0", n, 40.0 * (n % 10), 8.0 * (n / 10));
  d.blocks.push_back({"TABLE", table});
  insert(d.entities, "TEXT", "TABLE", 1380, 0);
  d.entities.g(0, "INSERT").g(8, "RED").g(2, "TABLE").at(10, 1790, 450).r(41, 0.5).r(42, 0.5).r(43, 0.5).r(50, 90);
  for (int k = 0; k < 3; ++k)
    d.entities.g(0, "TEXT").g(8, "TEXT").g(7, "Standard").at(10, 20, 1310 + 35.0 * k).r(40, 25)
        .g(1, "SCHEDULE OF PARTS");
  return d.text();
}

// Styles taking turns: 2,000 texts, one in the TrueType style and the next in the shapes font's,
// from under a pixel to a few high at the view, on two layers: each text's style (read once while
// texts of it follow one another) gives the font the fast roads measure it with.
std::string styles_taking_turns() {
  DxfDrawing d;
  d.extents = {0, 0, 800, 500};
  d.layers = Layers{{"TEXT", 5, 0}, {"RED", 1, 0}};
  static const char* const words[] = {"NOTE 12", "Kilometres", "gjpq", "A   B"};
  for (int k = 0; k < 2000; ++k) {
    // Turns at every text, then runs of ten.
    const bool truetype = k < 1000 ? k % 2 : (k / 10) % 2;
    d.entities.g(0, "TEXT").g(8, k % 3 ? "TEXT" : "RED").g(7, truetype ? "TT" : "Standard")
        .at(10, 20.0 * (k % 40), 10.0 * (k / 40)).r(40, 0.3 + 0.4 * (k % 5)).g(1, words[k % 4]);
  }
  return d.text();
}

// Labels over fills: 3,000 small texts of the shapes font in three colours taking turns on the
// same few places, with letters it lacks, accented letters and signs, written over solid fills of
// another colour that come between them; the screen then draws text of one colour over pixels
// its pen has inked, over a fill, and over another colour's ink.
std::string labels_over_fills() {
  DxfDrawing d;
  d.extents = {0, 0, 1200, 900};
  d.layers = Layers{{"RED", 1, 0}, {"BLUE", 5, 0}, {"GREEN", 3, 0}, {"FILL", 8, 0}};
  static const char* const layers[] = {"RED", "BLUE", "GREEN"};
  static const char* const labels[] = {"P-101 \\U+00E9t\\U+00E9", "\\U+4E2D\\U+6587 ~{}",
                                       "%%c 12 %%d", "VALVE 3/4\\U+00B0"};
  for (int k = 0; k < 3000; ++k) {
    const double x = 40.0 * (k % 30), y = 30.0 * ((k / 30) % 30);
    if (k % 90 == 45)
      d.entities.g(0, "SOLID").g(8, "FILL").at(10, x, y).at(11, x + 30, y).at(12, x, y + 3)
          .at(13, x + 30, y + 3);
    d.entities.g(0, "TEXT").g(8, layers[(k / 7) % 3]).g(7, "Standard").at(10, x + 0.2 * (k % 3), y)
        .r(40, 0.4 + 0.2 * (k % 4)).g(1, labels[k % 4]);
  }
  return d.text();
}

// A symbol of 0.3 units (under a pixel at the view, a few at the print): a square, its diagonal
// and a filled bar, on the layer given.
Dxf symbol(const char* layer, int colour = 256, int lineweight = -1) {
  Dxf s;
  const Box b{0, 0, 0.3, 0.3};
  line(s, layer, b.x0, b.y0, b.x1, b.y0, colour, lineweight);
  line(s, layer, b.x1, b.y0, b.x1, b.y1, colour, lineweight);
  line(s, layer, b.x1, b.y1, b.x0, b.y1, colour, lineweight);
  line(s, layer, b.x0, b.y1, b.x0, b.y0, colour, lineweight);
  line(s, layer, b.x0, b.y0, b.x1, b.y1, colour, lineweight);
  s.g(0, "SOLID").g(8, layer).g(62, colour).g(370, lineweight);
  return s.at(10, 0, 0).at(11, 0.3, 0).at(12, 0, 0.05).at(13, 0.3, 0.05);
}

// A field of 3,600 insertions of the block at a pitch of 10, three arrays of it whose cells are
// under a pixel (a row, a column, a patch), and a frame on layer 0 around them all.
void symbol_field(DxfDrawing& d, const char* block, int colour = 256) {
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j) insert(d.entities, "0", block, 10.0 * i + 2, 10.0 * j + 2, 1, colour);
  insert(d.entities, "0", block, 5, 605, 1, colour, 400, 1, 0.5, 0);
  insert(d.entities, "0", block, 605, 5, 1, colour, 1, 400, 0, 0.5);
  insert(d.entities, "0", block, 610, 610, 1, colour, 20, 20, 0.4, 0.4);
  frame(d.entities, "0", {0, 0, 625, 625});
  d.extents = {0, 0, 625, 625};
}

std::string symbols_on_layer(int colour, int flags) {
  DxfDrawing d;
  d.layers = Layers{{"HIDDEN", colour, flags}};
  d.blocks.push_back({"SYM", symbol("HIDDEN")});
  symbol_field(d, "SYM");
  return d.text();
}

std::string symbols_layer_off() { return symbols_on_layer(-6, 0); }
std::string symbols_layer_frozen() { return symbols_on_layer(6, 1); }

// The field in model space, shown on an A3 sheet through a viewport whose frozen layers are the
// symbols' (layer handle 100).
std::string symbols_viewport_frozen() {
  DxfDrawing d;
  d.layers = Layers{{"HIDDEN", 6, 0}};
  d.blocks.push_back({"SYM", symbol("HIDDEN")});
  symbol_field(d, "SYM");
  d.paper = {0, 0, 420, 297};
  Dxf& f = d.entities;
  f.g(0, "VIEWPORT").g(8, "0").g(67, 1).at(10, 210, 148.5).r(40, 420).r(41, 297).g(68, 1).g(69, 1);
  f.at(12, 210, 148.5).r(45, 297);
  f.g(0, "VIEWPORT").g(8, "0").g(67, 1).at(10, 210, 148.5).r(40, 400).r(41, 280).g(68, 2).g(69, 2);
  f.at(12, 312.5, 312.5).r(45, 640).g(331, "100");
  f.g(0, "LINE").g(8, "0").g(67, 1).at(10, 0, 0).at(11, 420, 297);
  return d.text();
}

// Red symbols (their own colour) inserted in blue.
std::string coloured_symbols() {
  DxfDrawing d;
  d.blocks.push_back({"RED", symbol("0", 1)});
  symbol_field(d, "RED", 5);
  return d.text();
}

// Symbols of lines 2.11 mm wide, with lineweights shown: at the view each is a blot of pen, at
// the print a small square of heavy strokes.
std::string heavy_lineweights() {
  DxfDrawing d;
  d.lineweights = true;
  d.blocks.push_back({"HEAVY", symbol("0", 3, 211)});
  symbol_field(d, "HEAVY");
  return d.text();
}

// One hatch: a plate of 500 x 300 with 2,100 holes of radius 2 at a pitch of 8.
std::string perforated_plate() {
  DxfDrawing d;
  d.extents = {0, 0, 500, 300};
  d.layers = Layers{{"PLATE", 4, 0}};
  std::vector<std::array<double, 3>> holes;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 35; ++j) holes.push_back({12.0 + 8 * i, 12.0 + 8 * j, 2.0});
  solid_hatch(d.entities, "PLATE", {{{0, 0}, {500, 0}, {500, 300}, {0, 300}}}, holes);
  return d.text();
}

// Arrays of arrays four deep: a square of 0.1 in cells of 3 x 3, those in cells of 3 x 3 twice
// more, and those in 5 x 5: 18,225 squares, the innermost under a pixel at the view.
std::string nested_arrays() {
  DxfDrawing d;
  d.extents = {0, 0, 285.1, 285.1};
  Dxf leaf;
  frame(leaf, "0", {0, 0, 0.1, 0.1});
  d.blocks.push_back({"A0", leaf});
  const double pitch[4] = {0.3, 1.8, 10.8, 64.8};
  for (int level = 1; level < 4; ++level) {
    Dxf cells;
    const double p = pitch[level - 1];
    insert(cells, "0", "A" + std::to_string(level - 1), 0, 0, 1, 256, 3, 3, p, p);
    d.blocks.push_back({"A" + std::to_string(level), cells});
  }
  insert(d.entities, "0", "A3", 0, 0, 1, 256, 5, 5, pitch[3], pitch[3]);
  return d.text();
}

// A block holding an insertion of a reference (a title sheet placed as sheets are), and one
// holding a reference whose file is missing; the folder holds the referenced drawing.
std::string reference_in_block(const std::string& folder) {
  DxfDrawing sheet;
  sheet.extents = {0, 0, 100, 60};
  sheet.layers = Layers{{"SHEET", 3, 0}};
  frame(sheet.entities, "SHEET", {0, 0, 100, 60});
  line(sheet.entities, "SHEET", 0, 0, 100, 60);
  line(sheet.entities, "SHEET", 60, 0, 60, 20);
  const std::string path = folder + "/sheet.dxf";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fputs(sheet.text().c_str(), f);
  std::fclose(f);
  DxfDrawing d;
  d.extents = {0, 0, 300, 200};
  d.blocks.push_back({path + "|SHEET", Dxf()});
  d.blocks.push_back({folder + "/missing.dxf|GONE", Dxf()});
  Dxf holder, other;
  insert(holder, "0", "SHEET", 0, 0);
  insert(other, "0", "GONE", 0, 0);
  d.blocks.push_back({"PLACED", holder});
  d.blocks.push_back({"PLACED_GONE", other});
  insert(d.entities, "0", "PLACED", 20, 20);
  insert(d.entities, "0", "PLACED", 150, 100, 1.2);
  insert(d.entities, "0", "PLACED_GONE", 150, 20);
  frame(d.entities, "0", {0, 0, 300, 200});
  return d.text();
}

// HP-GL: filled pentagons, each then a star in the same pen whose outline of ten corners has its
// points at the pentagon's corners; the pentagon shows between the star's points.
std::string pentagon_and_star() {
  std::string s = "IN;SP1;";
  auto point = [&](double cx, double cy, double r, double angle) {
    return std::to_string(std::lround(cx + r * std::cos(angle))) + "," +
           std::to_string(std::lround(cy + r * std::sin(angle)));
  };
  for (int figure = 0; figure < 2; ++figure) {
    const double cx = 4000 + 9000 * figure, cy = 4000, r = 3500;
    for (int corners : {5, 10}) {
      for (int k = 0; k < corners; ++k) {
        const double a = kPi / 2 + 2 * kPi * k / corners;
        const std::string p = point(cx, cy, k % 2 && corners == 10 ? 0.382 * r : r, a);
        s += k == 0 ? "PU" + p + ";PM0;PD" : p + (k + 1 < corners ? "," : ";");
      }
      s += "PM2;FP;";
    }
  }
  return s + "PU;SP0;";
}

// HP-GL: a filled square, then a U of the same outline in the same pen; the square fills the
// U's notch.
std::string square_and_u() {
  return "IN;SP1;PU0,0;PM0;PD6000,0,6000,6000,0,6000;PM2;FP;"
         "PU0,0;PM0;PD6000,0,6000,6000,4000,6000,4000,2000,2000,2000,2000,6000,0,6000;PM2;FP;"
         "PU;SP0;";
}

// --- the road ----------------------------------------------------------------------------------

constexpr int kViewWidth = 1280, kViewHeight = 1024;
constexpr int kPrintWidth = 9900, kPrintHeight = 7000;
constexpr int32_t kPassDevice = 10000;

struct Sized {
  Picture picture;
  Picture redrawn;        // the screen's: the view drawn anew from the drawing after the paint
  DwgWindow window;       // the window the extents pass found, margin and all
  std::string stopped;    // the passes that ended at their bound ("too complex") or found nothing
};

struct Road {
  Sized view, print;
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
// such), again over what it found when the start window was a guess; the window is that of the
// extents found, with the program's margin. Then the paint of that window on the canvas.
void draw_sized(TkDrawing* d, bool screen, int width, int height, double dots_per_mm, Sized* out) {
  g_device.picture = nullptr;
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
      regen_summary_pixel = std::max(1.0, kPassDevice / (3.0 * kViewWidth));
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
    show_window(d, out->window, width, height);
    regen_drawing(d);
    vec_set_dots_unseen(d, 0);
    if (regen_too_complex()) out->stopped += " redraw";
  }
  g_device.picture = nullptr;
  tk_display_close(d);
}

struct CorpusCase {
  const char* name;
  std::string (*make)(const std::string& folder);
  bool hpgl;
  // Fixture checks on the exact road's view: a colour whose ink must show (the class's subject is
  // drawn), and one that must not (0: none).
  int shown, hidden;
};

template <std::string (*F)()>
std::string plain(const std::string&) {
  return F();
}

class FastRoadsTest : public ::testing::TestWithParam<CorpusCase> {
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
    for (const char* name : {"drawing.dxf", "drawing.plt", "sheet.dxf"})
      std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  // The drawing opened (converted, for a plot) and drawn on one road at both sizes.
  void draw(const std::string& path, bool hpgl, bool exact, Road* road) {
    tk_set_exact_road(exact);
    g_not_opened.clear();
    road->view.stopped.clear();
    road->print.stopped.clear();
    for (int size = 0; size < 2; ++size) {
      int status = 0;
      TkDrawing* d =
          hpgl ? ConvertHpglFile(path.c_str(), nullptr, &status) : tk_open_drawing(path.c_str(), 1, 0);
      ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
      // The screen's dots are 96 to the inch; the print is an A3 sheet at 600.
      if (size == 0)
        draw_sized(d, true, kViewWidth, kViewHeight, 96 / 25.4, &road->view);
      else
        draw_sized(d, false, kPrintWidth, kPrintHeight, 600 / 25.4, &road->print);
      tk_close_drawing(d);
    }
    road->not_opened = g_not_opened;
  }
  std::string folder;
};

// Pixels of a's ink with no ink of the same colour in b at or beside them (one pixel either way,
// diagonals included).
uint64_t unmatched(const Picture& a, const Picture& b) {
  uint64_t n = 0;
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(&a.ink[size_t(y) * a.width], &b.ink[size_t(y) * b.width], size_t(a.width)) == 0)
      continue;
    for (int x = 0; x < a.width; ++x) {
      const uint8_t c = a.ink[size_t(y) * a.width + x];
      if (!c || b.ink[size_t(y) * b.width + x] == c) continue;
      bool near = false;
      for (int v = std::max(0, y - 1); v <= std::min(a.height - 1, y + 1) && !near; ++v)
        for (int u = std::max(0, x - 1); u <= std::min(a.width - 1, x + 1) && !near; ++u)
          near = b.ink[size_t(v) * b.width + u] == c;
      if (!near) ++n;
    }
  }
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

TEST_P(FastRoadsTest, DrawsWhatTheExactRoadDraws) {
  const CorpusCase& c = GetParam();
  const std::string path = folder + (c.hpgl ? "/drawing.plt" : "/drawing.dxf");
  {
    const std::string text = c.make(folder);
    ASSERT_FALSE(text.empty());
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  // Kept from case to case: a print's picture is 69 MB, cleared faster than made anew.
  static Road exact, fast;
  ASSERT_NO_FATAL_FAILURE(draw(path, c.hpgl, true, &exact));
  ASSERT_NO_FATAL_FAILURE(draw(path, c.hpgl, false, &fast));

  // What the class is about is drawn on the exact road.
  if (c.shown) {
    EXPECT_GT(ink_of(exact.view.picture, c.shown), 0u) << "colour " << c.shown;
  }
  if (c.hidden) {
    EXPECT_EQ(ink_of(exact.view.picture, c.hidden), 0u) << "colour " << c.hidden;
  }
  // A reference that is missing is asked for on both roads.
  EXPECT_EQ(fast.not_opened, exact.not_opened);

  const struct {
    const char* size;
    const Sized& exact;
    const Sized& fast;
    const Picture& exact_picture;
    const Picture& fast_picture;
  } sizes[] = {
      {"view 1280 x 1024", exact.view, fast.view, exact.view.picture, fast.view.picture},
      {"view redrawn", exact.view, fast.view, exact.view.redrawn, fast.view.redrawn},
      {"print 9900 x 7000", exact.print, fast.print, exact.print.picture, fast.print.picture}};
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
    // The pictures: each road's ink beside ink of the same colour in the other's. A fill the
    // device takes whole and the same fill as triangles, a line and the dot of an insertion
    // under a pixel, round to different pixels along their edges, never further than one.
    const uint64_t ink = ink_of(s.exact_picture);
    EXPECT_GT(ink, 0u);
    EXPECT_EQ(unmatched(s.exact_picture, s.fast_picture), 0u)
        << "pixels of the exact road's " << ink << " left out on the fast roads";
    EXPECT_EQ(unmatched(s.fast_picture, s.exact_picture), 0u)
        << "pixels drawn on the fast roads beyond the exact road's " << ink;
  }
}

const CorpusCase kCorpus[] = {
    {"marks_as_hatches", plain<marks_as_hatches>, false, 1, 0},
    {"marks_as_inserts", plain<marks_as_inserts>, false, 1, 0},
    {"truetype_sheet", plain<truetype_sheet>, false, 5, 0},
    {"schedule_sheet", plain<schedule_sheet>, false, 1, 0},
    {"labels_over_fills", plain<labels_over_fills>, false, 1, 0},
    {"styles_taking_turns", plain<styles_taking_turns>, false, 1, 0},
    {"symbols_layer_off", plain<symbols_layer_off>, false, 7, 6},
    {"symbols_layer_frozen", plain<symbols_layer_frozen>, false, 7, 6},
    {"symbols_viewport_frozen", plain<symbols_viewport_frozen>, false, 7, 6},
    {"coloured_symbols", plain<coloured_symbols>, false, 1, 0},
    {"reference_in_block", reference_in_block, false, 3, 0},
    {"heavy_lineweights", plain<heavy_lineweights>, false, 3, 0},
    {"perforated_plate", plain<perforated_plate>, false, 4, 0},
    {"nested_arrays", plain<nested_arrays>, false, 7, 0},
    {"hpgl_pentagon_and_star", plain<pentagon_and_star>, true, 0, 0},
    {"hpgl_square_and_u", plain<square_and_u>, true, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Corpus, FastRoadsTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
