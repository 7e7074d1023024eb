// The corpus of ordinary drawings the fast roads of display generation are held to: drawings the
// tests write themselves (DXF text, and HP-GL plots), each a class of what users open whose
// small parts the fast roads draw otherwise than the exact road would if they went wrong. Used by
// the toolkit's test of both roads and by the test of the same classes on the program's road.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kFontFile[] = "DejaVuSans.ttf";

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
  // (Added one by one: GCC 12 at -O3 warns of a null copy for a braced list assigned to them.)
  void add_layer(const char* name, int colour, int flags) { layers.push_back({name, colour, flags}); }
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
  d.add_layer("MARKS", 1, 0);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) solid_hatch(d.entities, "MARKS", {triangle(5.0 * i, 5.0 * j)});
  return d.text();
}

std::string marks_as_inserts() {
  DxfDrawing d;
  d.extents = {0, 0, 498, 497.6};
  d.add_layer("MARKS", 1, 0);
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
  d.add_layer("TEXT", 5, 0);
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
  d.add_layer("TEXT", 5, 0);
  d.add_layer("RED", 1, 0);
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
  d.add_layer("TEXT", 5, 0);
  d.add_layer("RED", 1, 0);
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
  d.add_layer("RED", 1, 0);
  d.add_layer("BLUE", 5, 0);
  d.add_layer("GREEN", 3, 0);
  d.add_layer("FILL", 8, 0);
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
  d.add_layer("HIDDEN", colour, flags);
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
  d.add_layer("HIDDEN", 6, 0);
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
  d.add_layer("PLATE", 4, 0);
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

Dxf& circle(Dxf& f, const char* layer, double x, double y, double radius, int colour = 256) {
  f.g(0, "CIRCLE").g(8, layer).g(62, colour);
  return f.at(10, x, y).r(40, radius);
}

Dxf& solid_square(Dxf& f, const char* layer, double x, double y, double side, int colour = 256) {
  f.g(0, "SOLID").g(8, layer).g(62, colour);
  return f.at(10, x, y).at(11, x + side, y).at(12, x, y + side).at(13, x + side, y + side);
}

// An insertion scaled (x and y apart, a negative x mirrors it) and turned (degrees), as one cell
// or an array.
Dxf& placed(Dxf& f, const char* layer, const std::string& block, double x, double y, double sx, double sy,
            double degrees, int colour = 256, int cols = 1, int rows = 1, double dx = 0, double dy = 0) {
  f.g(0, "INSERT").g(8, layer).g(62, colour).g(2, block).at(10, x, y).r(41, sx).r(42, sy).r(43, 1);
  f.r(50, degrees);
  if (cols > 1 || rows > 1) f.g(70, cols).g(71, rows).r(44, dx).r(45, dy);
  return f;
}

// Symbols of a unit or so whose parts have colours of their own: a bolt hole (a red circle, then
// green centre lines across it), a benchmark (a green square, a yellow dot, a magenta tag) and a
// flag of layer 0 (its pole follows the layer it is inserted on, its cloth red), each from 0.3 to
// 5 pixels at the view, single and in arrays spaced and closer than a pixel, turned and mirrored.
std::string multicolour_symbols() {
  DxfDrawing d;
  d.extents = {0, 0, 600, 600};
  d.add_layer("PIPES", 4, 0);
  d.add_layer("SURVEY", 2, 0);
  Dxf bolt, bench, flag;
  circle(bolt, "0", 0, 0, 0.5, 1);
  line(bolt, "0", -0.7, 0, 0.7, 0, 3);
  line(bolt, "0", 0, -0.7, 0, 0.7, 3);
  line(bench, "0", -0.5, -0.5, 0.5, -0.5, 3);
  line(bench, "0", 0.5, -0.5, 0.5, 0.5, 3);
  line(bench, "0", 0.5, 0.5, -0.5, 0.5, 3);
  line(bench, "0", -0.5, 0.5, -0.5, -0.5, 3);
  solid_square(bench, "0", -0.15, -0.15, 0.3, 2);
  line(bench, "0", 0.5, 0.5, 0.9, 0.9, 6);
  line(flag, "0", 0, 0, 0, 1);
  solid_square(flag, "0", 0, 0.6, 0.4, 1);
  d.blocks.push_back({"BOLT", bolt});
  d.blocks.push_back({"BENCH", bench});
  d.blocks.push_back({"FLAG", flag});
  const char* names[3] = {"BOLT", "BENCH", "FLAG"};
  const char* layers[3] = {"PIPES", "0", "SURVEY"};
  const double sizes[5] = {0.15, 0.3, 0.6, 1.2, 2.5};
  for (int b = 0; b < 3; ++b)
    for (int k = 0; k < 5; ++k) {
      const double s = sizes[k], x0 = 10 + 200 * b, y0 = 10 + 118 * k;
      // Single ones: upright, turned, mirrored and both.
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 6; ++j) {
          const double sx = (j % 2) ? -s : s, turn = (j / 2) * 37.0;
          placed(d.entities, layers[b], names[b], x0 + 15 * i + 0.37 * j, y0 + 8 * j, sx, s, turn);
        }
      // Arrays spaced three sizes apart, and closer than a pixel.
      placed(d.entities, layers[b], names[b], x0, y0 + 55, s, s, 0, 256, 40, 12, 3 * s, 3 * s);
      placed(d.entities, layers[b], names[b], x0 + 100, y0 + 55, -s, s, 20, 256, 30, 30, 0.5 * s, 0.5 * s);
    }
  frame(d.entities, "0", {0, 0, 600, 600});
  return d.text();
}

// Fields of one-unit-wide parts (an outline and a diagonal) at pitches of one to two pixels, as
// arrays and as single insertions, beside a field of two-coloured parts.
std::string parts_fields() {
  DxfDrawing d;
  d.extents = {0, 0, 600, 600};
  d.add_layer("PARTS", 5, 0);
  Dxf part, pair;
  frame(part, "PARTS", {0, 0, 0.5, 0.5});
  line(part, "PARTS", 0, 0, 0.5, 0.5);
  frame(pair, "0", {0, 0, 0.5, 0.5});
  circle(pair, "0", 0.25, 0.25, 0.1, 1);
  d.blocks.push_back({"PART", part});
  d.blocks.push_back({"PAIR", pair});
  const double pitches[4] = {0.55, 0.7, 0.9, 1.15};
  for (int k = 0; k < 4; ++k) {
    const double p = pitches[k], x0 = 5 + 150 * k;
    insert(d.entities, "0", "PART", x0, 5, 1, 256, int(80 / p), int(80 / p), p, p);
    insert(d.entities, "PARTS", "PAIR", x0, 155, 1, 256, int(80 / p), int(80 / p), p, p);
    for (int i = 0; i < int(40 / p); ++i)
      for (int j = 0; j < int(40 / p); ++j) insert(d.entities, "0", "PART", x0 + p * i, 305 + p * j, 1);
  }
  frame(d.entities, "0", {0, 0, 600, 600});
  return d.text();
}

// A ceiling plan: grey tiles with a red light fitting in each, at the tile's pitch, in arrays of
// tiles of two pixels, of one and of half a pixel, and turned.
std::string ceiling_grid() {
  DxfDrawing d;
  d.extents = {0, 0, 600, 600};
  d.add_layer("CEILING", 8, 0);
  const double tiles[3] = {1.2, 0.6, 0.3};
  for (int k = 0; k < 3; ++k) {
    const double t = tiles[k];
    Dxf tile;
    frame(tile, "CEILING", {0, 0, t, t});
    solid_square(tile, "CEILING", 0.35 * t, 0.4 * t, 0.3 * t, 1);
    const std::string name = "TILE" + std::to_string(k);
    d.blocks.push_back({name, tile});
    const int n = int(60 / t);
    placed(d.entities, "0", name, 10 + 195 * k, 10, 1, 1, 0, 256, n, n, t, t);
    placed(d.entities, "0", name, 10 + 195 * k + 90, 300, 1, 1, 30, 256, n / 2, n, t, t);
  }
  frame(d.entities, "0", {0, 0, 600, 600});
  return d.text();
}

// Colours by block through nests: an inner block of lines by block and one red line, held by a
// middle block (inserted by block, with a green circle), inserted in blue and magenta small and in
// arrays; and a layer-0 symbol inserted on coloured layers.
std::string by_block_nests() {
  DxfDrawing d;
  d.extents = {0, 0, 600, 600};
  d.add_layer("WALLS", 4, 0);
  d.add_layer("DOORS", 2, 0);
  Dxf inner, middle, symbol0;
  line(inner, "0", 0, 0, 0.6, 0, 0);
  line(inner, "0", 0.6, 0, 0.6, 0.6, 0);
  line(inner, "0", 0, 0.3, 0.6, 0.3, 1);
  insert(middle, "0", "INNER", 0, 0, 1, 0);
  circle(middle, "0", 0.3, 0.9, 0.25, 3);
  line(symbol0, "0", 0, 0, 0.8, 0.8);
  line(symbol0, "0", 0, 0.8, 0.8, 0, 6);
  d.blocks.push_back({"INNER", inner});
  d.blocks.push_back({"MIDDLE", middle});
  d.blocks.push_back({"SYM0", symbol0});
  const double sizes[4] = {0.4, 0.8, 1.6, 3.2};
  for (int k = 0; k < 4; ++k) {
    const double s = sizes[k], y0 = 10 + 145 * k;
    for (int i = 0; i < 20; ++i) {
      placed(d.entities, "0", "MIDDLE", 10 + 6 * i, y0, s, s, 15 * i, i % 2 ? 5 : 6);
      placed(d.entities, i % 2 ? "WALLS" : "DOORS", "SYM0", 10 + 6 * i, y0 + 10, s, i % 3 ? s : -s, 0);
    }
    placed(d.entities, "0", "MIDDLE", 150, y0, s, s, 0, 5, 60, 40, 2 * s, 2 * s);
    placed(d.entities, "WALLS", "SYM0", 300, y0, s, s, 0, 256, 60, 60, 0.6 * s, 0.6 * s);
    placed(d.entities, "0", "MIDDLE", 450, y0, s, s, 45, 6, 50, 50, 0.7 * s, 1.1 * s);
  }
  frame(d.entities, "0", {0, 0, 600, 600});
  return d.text();
}

// A block holding an insertion of a reference (a title sheet placed as sheets are), and one
// holding a reference whose file is missing; the folder holds the referenced drawing.
std::string reference_in_block(const std::string& folder) {
  DxfDrawing sheet;
  sheet.extents = {0, 0, 100, 60};
  sheet.add_layer("SHEET", 3, 0);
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

// Large solid fills at print size. A closed polyline of the points.
Dxf& outline(Dxf& f, const char* layer, const std::vector<std::array<double, 2>>& points) {
  f.g(0, "LWPOLYLINE").g(8, layer).g(100, "AcDbEntity").g(100, "AcDbPolyline").g(90, int(points.size())).g(70, 1);
  for (const auto& p : points) f.r(10, p[0]).r(20, p[1]);
  return f;
}

// Contour k of 60 of a hill: a wavy oval, 1,500 by 1,080 at its foot.
std::vector<std::array<double, 2>> contour(int k) {
  std::vector<std::array<double, 2>> p;
  const double r = 1000 * (1 - k / 62.0);
  for (int i = 0; i < 180; ++i) {
    const double a = 2 * kPi * i / 180;
    const double w = r * (1 + 0.08 * std::sin(3 * a + 0.3 * k));
    p.push_back({1.4 * w * std::cos(a), w * std::sin(a)});
  }
  return p;
}

// A terrain of 60 elevation bands, each a solid hatch between its contour and the next (its
// hole), in ten colours; the contour lines over them, a label on every fifth and a title.
std::string terrain_bands() {
  DxfDrawing d;
  d.extents = {-1520, -1400, 1520, 1100};
  static const char* const bands[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"};
  const int colours[] = {1, 2, 3, 4, 6, 30, 40, 50, 140, 210};
  for (int k = 0; k < 10; ++k) d.add_layer(bands[k], colours[k], 0);
  d.add_layer("CONTOUR", 5, 0);
  d.add_layer("LABEL", 7, 0);
  d.add_layer("TITLE", 250, 0);
  for (int k = 0; k < 60; ++k) solid_hatch(d.entities, bands[k % 10], {contour(k), contour(k + 1)});
  for (int k = 0; k <= 60; ++k) outline(d.entities, "CONTOUR", contour(k));
  for (int k = 0; k < 60; k += 5)
    d.entities.g(0, "TEXT").g(8, "LABEL").g(7, "Standard").at(10, contour(k)[0][0] - 60, 0).r(40, 12)
        .g(1, std::to_string(100 + 5 * k) + " m");
  d.entities.g(0, "TEXT").g(8, "TITLE").g(7, "Standard").at(10, -700, -1350).r(40, 120).g(1, "NORTH HILL");
  return d.text();
}

// Twelve wall outlines of a building's storeys laid over one another, each a solid hatch of the
// outer face with the inner face as its hole, in two colours; a label in the middle.
std::string wall_rings() {
  DxfDrawing d;
  d.extents = {0, 0, 3000, 2100};
  d.add_layer("WALLS", 3, 0);
  d.add_layer("UPPER", 5, 0);
  d.add_layer("LABEL", 1, 0);
  for (int i = 0; i < 12; ++i) {
    const double x0 = 15.0 * i, y0 = 10.0 * i, x1 = 3000 - 12.0 * i, y1 = 2100 - 9.0 * i, t = 24;
    solid_hatch(d.entities, i < 6 ? "WALLS" : "UPPER",
                {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
                 {{x0 + t, y0 + t}, {x1 - t, y0 + t}, {x1 - t, y1 - t}, {x0 + t, y1 - t}}});
  }
  d.entities.g(0, "TEXT").g(8, "LABEL").g(7, "Standard").at(10, 1100, 1000).r(40, 80).g(1, "LEVELS 1-12");
  return d.text();
}

// Sixteen zones of a site plan stacked, the largest first, each a solid rectangle with its corners
// cut, of its own colour, over the one before.
std::string stacked_zones() {
  DxfDrawing d;
  d.extents = {-1400, -1000, 1400, 1000};
  static std::string names[16];
  for (int i = 0; i < 16; ++i) {
    names[i] = "Z" + std::to_string(i);
    d.add_layer(names[i].c_str(), i + 1, 0);
  }
  for (int i = 0; i < 16; ++i) {
    const double w = 1400 * (1 - 0.012 * i), h = 1000 * (1 - 0.012 * i), c = 100;
    const std::vector<std::array<double, 2>> p = {{-w + c, -h}, {w - c, -h}, {w, -h + c}, {w, h - c},
                                                  {w - c, h},   {-w + c, h}, {-w, h - c}, {-w, -h + c}};
    solid_hatch(d.entities, names[i].c_str(), {p});
  }
  return d.text();
}

// Nested symbols of a pixel or two: a block of four small circles of four colours, inserted four
// times in a symbol, the symbol at three sizes from about 1.2 to 2.5 pixels at the view, in arrays
// and as single insertions, some turned. (The test of a pass that runs out of memory takes stamps
// within stamps of it.)
inline std::string nested_circle_symbols() {
  DxfDrawing d;
  d.extents = {0, 0, 600, 600};
  Dxf quad, symbol;
  const int colours[4] = {1, 3, 5, 6};
  for (int k = 0; k < 4; ++k) circle(quad, "0", k % 2 ? 0.15 : -0.15, k / 2 ? 0.15 : -0.15, 0.1, colours[k]);
  for (int k = 0; k < 4; ++k) insert(symbol, "0", "QUAD", k % 2 ? 0.4 : -0.4, k / 2 ? 0.4 : -0.4);
  d.blocks.push_back({"QUAD", quad});
  d.blocks.push_back({"NEST", symbol});
  const double scales[3] = {0.6, 0.9, 1.3};
  for (int k = 0; k < 3; ++k) {
    const double s = scales[k], x0 = 10 + 195 * k;
    for (int i = 0; i < 15; ++i)
      for (int j = 0; j < 10; ++j)
        placed(d.entities, "0", "NEST", x0 + 12 * i + 0.31 * j, 10 + 12 * j, s, s, (i + j) % 3 ? 0 : 25);
    placed(d.entities, "0", "NEST", x0, 200, s, s, 0, 256, 24, 24, 2.5 * s, 2.5 * s);
    placed(d.entities, "0", "NEST", x0, 420, s, s, 30, 256, 16, 16, 1.7 * s, 2.2 * s);
  }
  frame(d.entities, "0", {0, 0, 600, 600});
  return d.text();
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
    {"multicolour_symbols", plain<multicolour_symbols>, false, 1, 0},
    {"parts_fields", plain<parts_fields>, false, 5, 0},
    {"ceiling_grid", plain<ceiling_grid>, false, 1, 0},
    {"by_block_nests", plain<by_block_nests>, false, 1, 0},
    {"terrain_bands", plain<terrain_bands>, false, 5, 0},
    {"wall_rings", plain<wall_rings>, false, 1, 0},
    {"stacked_zones", plain<stacked_zones>, false, 16, 0},
};

}  // namespace
