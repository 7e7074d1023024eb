// The corpus of ordinary drawings the fast roads of display generation are held to: drawings the
// tests write themselves (DXF text, and HP-GL plots), each a class of what users open whose
// small parts the fast roads draw otherwise than the exact road would if they went wrong
// (kCorpus); and ordinary drawings at the sizes users open them, which passes bounded by time or
// work once drew in part (kOrdinaryCorpus). Used by the toolkit's test of both roads and by the
// test of the same classes on the program's road.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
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
  // Linetypes beside CONTINUOUS, each its name and its elements (a dash, a gap when negative, a
  // dot when 0), at the drawing's LTSCALE.
  std::vector<std::pair<std::string, std::vector<double>>> linetypes;
  double ltscale = 1;
  // The records of the objects section (raster image definitions), with the classes of raster
  // images declared; none: no such sections.
  Dxf objects;

  std::string text() const {
    Dxf f;
    f.g(0, "SECTION").g(2, "HEADER").g(9, "$ACADVER").g(1, "AC1015");
    f.g(9, "$EXTMIN").at(10, extents.x0, extents.y0).g(9, "$EXTMAX").at(10, extents.x1, extents.y1);
    const bool sheet = paper.x1 > paper.x0;
    if (sheet) f.g(9, "$PEXTMIN").at(10, paper.x0, paper.y0).g(9, "$PEXTMAX").at(10, paper.x1, paper.y1);
    f.g(9, "$TILEMODE").g(70, sheet ? 0 : 1).g(9, "$LWDISPLAY").g(290, lineweights ? 1 : 0);
    if (ltscale != 1) f.g(9, "$LTSCALE").r(40, ltscale);
    f.g(0, "ENDSEC");
    if (!objects.text.empty()) {
      f.g(0, "SECTION").g(2, "CLASSES");
      f.g(0, "CLASS").g(1, "IMAGE").g(2, "AcDbRasterImage").g(3, "corpus").g(90, 127).g(280, 0).g(281, 1);
      f.g(0, "CLASS").g(1, "IMAGEDEF").g(2, "AcDbRasterImageDef").g(3, "corpus").g(90, 0).g(280, 0).g(281, 0);
      f.g(0, "ENDSEC");
    }
    f.g(0, "SECTION").g(2, "TABLES");
    if (!linetypes.empty()) {
      f.g(0, "TABLE").g(2, "LTYPE").g(70, int(linetypes.size()) + 1);
      f.g(0, "LTYPE").g(2, "CONTINUOUS").g(70, 0).g(3, "Solid line").g(72, 65).g(73, 0).r(40, 0);
      for (const auto& [name, elements] : linetypes) {
        double length = 0;
        for (double e : elements) length += std::fabs(e);
        f.g(0, "LTYPE").g(2, name).g(70, 0).g(3, "").g(72, 65).g(73, int(elements.size())).r(40, length);
        for (double e : elements) f.r(49, e).g(74, 0);
      }
      f.g(0, "ENDTAB");
    }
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
    f.g(0, "ENDSEC");
    if (!objects.text.empty()) {
      f.g(0, "SECTION").g(2, "OBJECTS");
      f.text += objects.text;
      f.g(0, "ENDSEC");
    }
    f.g(0, "EOF");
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
                 const std::vector<std::array<double, 3>>& circles = {}, int colour = 256) {
  f.g(0, "HATCH").g(8, layer);
  if (colour != 256) f.g(62, colour);
  // The entity's subclass marker before the hatch's own, as other readers require.
  f.g(100, "AcDbEntity").g(100, "AcDbHatch").at(10, 0, 0).r(210, 0).r(220, 0).r(230, 1);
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

// Arrays of arrays four deep: a square of 0.1 in cells of first x first, those in cells of 3 x 3
// twice more, and those in top x top, each level's pitch twice its cell's span. The corpus's: 3 x 3
// in 5 x 5, 18,225 squares, the innermost under a pixel at the view. With first 40 the arrays of
// squares hand the device more lines than are worth placing cell by cell.
std::string nested_arrays_var(int first, int top) {
  DxfDrawing d;
  double pitch[4] = {0.3, 0, 0, 0};
  pitch[1] = 2 * first * pitch[0];
  pitch[2] = 6 * pitch[1];
  pitch[3] = 6 * pitch[2];
  const double span = 2 * pitch[2] + 2 * pitch[1] + (first - 1) * pitch[0] + 0.1;
  d.extents = {0, 0, pitch[3] * (top - 1) + span, pitch[3] * (top - 1) + span};
  Dxf leaf;
  frame(leaf, "0", {0, 0, 0.1, 0.1});
  d.blocks.push_back({"A0", leaf});
  for (int level = 1; level < 4; ++level) {
    Dxf cells;
    const int count = level == 1 ? first : 3;
    const double p = pitch[level - 1];
    insert(cells, "0", "A" + std::to_string(level - 1), 0, 0, 1, 256, count, count, p, p);
    d.blocks.push_back({"A" + std::to_string(level), cells});
  }
  insert(d.entities, "0", "A3", 0, 0, 1, 256, top, top, pitch[3], pitch[3]);
  return d.text();
}

std::string nested_arrays() { return nested_arrays_var(3, 5); }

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

// --- colours past the pen slots ----------------------------------------------------------------

// A cell of colours_past_the_slots: its middle, the colour number of all its ink, and its group
// (what the cell holds, the same in every cell of the group but for colour and turn).
struct ColourCell {
  double x, y;
  int colour;
  int group;
};

enum ColourGroup {
  kColourSymbols,      // a symbol of a circle, a cross and a fill with a hole, by the insertion's colour
  kColourLines,        // a line and a circle of the entity's colour
  kColourWeighted,     // the same, the line 0.5 mm wide
  kColourLayerArrays,  // an array of 2 x 2 squares, each outlined, crossed and filled round a hole, by layer
  kColourFills,        // a fill with two holes, by layer
  kColourGroups
};

// The cells of colours_past_the_slots in the order it draws them, 40 to a row of 10 units, each's
// ink within 4 units of its middle: the 253 colours 1 to 254 but black (7), each once, in symbols
// each at its own turn; 40 colours six times round, in lines and circles by entity (every third
// line with a lineweight); 253 layers of those colours, each an array, the last colour first; 40
// layers twice round, in fills with holes.
inline std::vector<ColourCell> colour_cells() {
  std::vector<ColourCell> cells;
  auto add = [&](int colour, int group) {
    const int k = int(cells.size());
    cells.push_back({5.0 + 10 * (k % 40), 215.0 - 10 * (k / 40), colour, group});
  };
  for (int c = 1; c <= 254; ++c)
    if (c != 7) add(c, kColourSymbols);
  for (int i = 0; i < 240; ++i) add(10 + 6 * (i % 40), i % 3 == 2 ? kColourWeighted : kColourLines);
  for (int c = 254; c >= 1; --c)
    if (c != 7) add(c, kColourLayerArrays);
  for (int i = 0; i < 80; ++i) add(11 + 6 * (i % 40), kColourFills);
  return cells;
}

// The box colours_past_the_slots frames in black (7), the only black of the drawing.
inline constexpr Box kColourCellsFrame = {-5, -5, 405, 225};

// Entities and symbols in far more colours than the 16 pen slots of the program's pass hold, so
// that nearly every entity takes a slot from another colour and a colour comes back after others
// took its slot: its pen and brush must be its own colour's again, by entity, by block and by layer,
// singly and in arrays, in lines, lineweights and fills with holes (colour_cells).
inline std::string colours_past_the_slots() {
  DxfDrawing d;
  d.extents = kColourCellsFrame;
  d.lineweights = true;
  static std::string names[255];
  for (int c = 1; c <= 254; ++c) {
    names[c] = "C" + std::to_string(c);
    if (c != 7) d.add_layer(names[c].c_str(), c, 0);
  }
  Dxf symbol, square;
  circle(symbol, "0", 0, 0, 2.6, 0);
  line(symbol, "0", -2, 0, 2.5, 0, 0);
  line(symbol, "0", 0, -2, 0, 1, 0);
  solid_hatch(symbol, "0", {{{-1.1, -1.1}, {1.1, -1.1}, {1.1, 1.1}, {-1.1, 1.1}}}, {{0.4, 0.4, 0.4}}, 0);
  frame(square, "0", {0, 0, 1.2, 1.2});
  line(square, "0", 0, 0, 1.2, 1.2);
  solid_hatch(square, "0", {{{0.2, 0.2}, {1.0, 0.2}, {1.0, 1.0}, {0.2, 1.0}}, {{0.4, 0.4}, {0.8, 0.4}, {0.8, 0.8}, {0.4, 0.8}}});
  d.blocks.push_back({"SYMBOL", symbol});
  d.blocks.push_back({"SQUARE", square});
  int k = 0;
  for (const ColourCell& cell : colour_cells()) {
    const double turn = (37 * k++) % 360, a = turn * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    switch (cell.group) {
      case kColourSymbols:
        placed(d.entities, "0", "SYMBOL", cell.x, cell.y, 1, 1, turn, cell.colour);
        break;
      case kColourLines:
      case kColourWeighted:
        line(d.entities, "0", cell.x - 3 * ca, cell.y - 3 * sa, cell.x + 3 * ca, cell.y + 3 * sa, cell.colour,
             cell.group == kColourWeighted ? 50 : -1);
        circle(d.entities, "0", cell.x, cell.y, 1.8, cell.colour);
        break;
      case kColourLayerArrays:
        placed(d.entities, names[cell.colour].c_str(), "SQUARE", cell.x, cell.y, 1, 1, turn, 256, 2, 2, 1.6, 1.6);
        break;
      case kColourFills: {
        std::vector<std::array<double, 2>> outer;
        for (int j = 0; j < 6; ++j)
          outer.push_back({cell.x + 3.4 * std::cos(a + j * kPi / 3), cell.y + 3.4 * std::sin(a + j * kPi / 3)});
        const std::vector<std::array<double, 2>> hole = {
            {cell.x + 0.5, cell.y - 1.5}, {cell.x + 1.5, cell.y - 1.5}, {cell.x + 1.5, cell.y - 0.5}, {cell.x + 0.5, cell.y - 0.5}};
        solid_hatch(d.entities, names[cell.colour].c_str(), {outer, hole}, {{cell.x - 1, cell.y + 1, 0.8}});
        break;
      }
    }
  }
  d.entities.g(0, "LWPOLYLINE").g(8, "0").g(62, 7).g(100, "AcDbEntity").g(100, "AcDbPolyline").g(90, 4).g(70, 1);
  for (const auto& [x, y] : {std::pair<double, double>{-5, -5}, {405, -5}, {405, 225}, {-5, 225}}) d.entities.r(10, x).r(20, y);
  return d.text();
}

// --- ordinary drawings at the sizes users open ----------------------------------------------------
//
// Drawings of the kinds users open at the sizes they open them, whose passes on the screen a
// bound of processor time or of work once ended in part: an estate of many house blocks, one
// house inserted thousands of times, TrueType schedules and spot heights, pattern-hatched
// parcels, arrays of small filled markers, symbols each at a rotation of its own, a photo under
// lines, a long spline, fine linetypes, a plan held in one block, contours, a ceiling of wide
// polylines, a perforated plate, plans of services seen in a large window, and a sheet of text
// blocks. Each is written at a share of its size (1: as users open it), for a test that cannot
// draw it whole in its time.

// A repeatable stream of numbers in [0, 1), the same on every machine and compiler.
struct Lcg {
  uint64_t state;
  explicit Lcg(uint64_t seed) : state(seed * 2862933555777941757ULL + 3037000493ULL) {}
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) * (1.0 / 9007199254740992.0);
  }
  double in(double lo, double hi) { return lo + (hi - lo) * next(); }
  int below(int n) { return std::min(n - 1, int(next() * n)); }
};

// A count at a share of the whole, at least one.
int part(int whole, double share) { return std::max(1, int(whole * share + 0.5)); }

using Points = std::vector<std::array<double, 2>>;

Dxf& arc(Dxf& f, const char* layer, double x, double y, double radius, double from, double to) {
  f.g(0, "ARC").g(8, layer).g(62, 256);
  return f.at(10, x, y).r(40, radius).r(50, from).r(51, to);
}

Dxf& text(Dxf& f, const char* layer, const char* style, double x, double y, double height,
          const std::string& value, double degrees = 0) {
  f.g(0, "TEXT").g(8, layer).g(7, style).at(10, x, y).r(40, height).g(1, value);
  if (degrees != 0) f.r(50, degrees);
  return f;
}

// A polyline of the points, closed or open, in a linetype ("": the layer's) with a width for
// all its segments, or widths of its own at each vertex (start and end, in pairs).
Dxf& polyline(Dxf& f, const char* layer, const Points& points, bool closed, double width = 0,
              const char* linetype = "", const std::vector<std::array<double, 2>>& widths = {}) {
  f.g(0, "LWPOLYLINE").g(8, layer);
  if (linetype[0]) f.g(6, linetype);
  f.g(100, "AcDbEntity").g(100, "AcDbPolyline").g(90, int(points.size())).g(70, closed ? 1 : 0);
  if (width > 0) f.r(43, width);
  for (size_t i = 0; i < points.size(); ++i) {
    f.r(10, points[i][0]).r(20, points[i][1]);
    if (i < widths.size()) f.r(40, widths[i][0]).r(41, widths[i][1]);
  }
  return f;
}

// A hatch of one polyline loop by a pattern: lines at `degrees`, `spacing` apart, a second
// family across them when crossed, the first dashed when dashes are given (a dash, a gap when
// negative).
Dxf& pattern_hatch(Dxf& f, const char* layer, const Points& loop, double degrees, double spacing,
                   bool crossed, const std::vector<double>& dashes = {}) {
  f.g(0, "HATCH").g(8, layer).g(100, "AcDbEntity").g(100, "AcDbHatch").at(10, 0, 0).r(210, 0).r(220, 0).r(230, 1);
  f.g(2, "USER").g(70, 0).g(71, 0).g(91, 1);
  f.g(92, 3).g(72, 0).g(73, 1).g(93, int(loop.size()));
  for (const auto& p : loop) f.r(10, p[0]).r(20, p[1]);
  f.g(97, 0).g(75, 0).g(76, 1).r(52, degrees).r(41, 1).g(77, 0).g(78, crossed ? 2 : 1);
  for (int k = 0; k < (crossed ? 2 : 1); ++k) {
    const double a = (degrees + 90.0 * k) * kPi / 180;
    f.r(53, degrees + 90.0 * k).r(43, 0).r(44, 0).r(45, -spacing * std::sin(a)).r(46, spacing * std::cos(a));
    const bool dashed = k == 0 && !dashes.empty();
    f.g(79, dashed ? int(dashes.size()) : 0);
    if (dashed)
      for (double d : dashes) f.r(49, d);
  }
  return f.g(98, 0);
}

Points rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// House type `type` of a plot of about 14 x 10 units, of about 400 entities: its walls and
// partitions, windows along its walls, a door and a label in each room, kitchen and bathroom
// fittings, furniture and a filled chimney, on layers of their own.
Dxf house(int type) {
  Lcg r(1000 + type);
  Dxf f;
  const double w = 12 + 4 * r.next(), h = 8 + 3 * r.next(), t = 0.3;
  frame(f, "WALLS", {0, 0, w, h});
  frame(f, "WALLS", {t, t, w - t, h - t});
  const int nx = 2 + r.below(3), ny = 2 + r.below(2);
  int n = 8;
  for (int i = 1; i < nx; ++i, ++n) line(f, "WALLS", w * i / nx, t, w * i / nx, h - t);
  for (int j = 1; j < ny; ++j, ++n) line(f, "WALLS", t, h * j / ny, w - t, h * j / ny);
  const double pane = 0.7 + 0.3 * r.next();
  for (double x = 0.8; x + pane < w - 0.5; x += 1.5) {
    for (double y : {0.0, h - t}) {
      frame(f, "WINDOWS", {x, y, x + pane, y + t});
      line(f, "WINDOWS", x, y + t / 2, x + pane, y + t / 2);
      n += 5;
    }
  }
  for (double y = 0.8; y + pane < h - 0.5; y += 1.5) {
    for (double x : {0.0, w - t}) {
      frame(f, "WINDOWS", {x, y, x + t, y + pane});
      line(f, "WINDOWS", x + t / 2, y, x + t / 2, y + pane);
      n += 5;
    }
  }
  static const char* const rooms[] = {"LIVING", "KITCHEN", "BED 1", "BED 2", "BATH", "HALL", "STUDY", "WC"};
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j, n += 4) {
      const double x0 = w * i / nx + t, y0 = h * j / ny + t;
      line(f, "DOORS", x0 + 0.2, y0, x0 + 0.2, y0 + 0.8);
      arc(f, "DOORS", x0 + 0.2, y0, 0.8, 0, 90);
      line(f, "DOORS", x0 + 0.2, y0, x0 + 1.0, y0);
      text(f, "LABELS", "Standard", x0 + 0.4, y0 + 1.2, 0.25, rooms[(i * ny + j + type) % 8]);
    }
  solid_square(f, "WALLS", w * 0.7, h - t - 0.6, 0.6, 8);
  ++n;
  // Fittings and furniture up to the type's count: tables, chairs, beds and cupboards.
  const int count = 380 + type % 40;
  while (n < count) {
    const double x = r.in(t + 0.3, w - t - 1.2), y = r.in(t + 0.3, h - t - 1.2);
    switch (r.below(4)) {
      case 0:
        circle(f, "FURNITURE", x, y, 0.1 + 0.3 * r.next());
        ++n;
        break;
      case 1:
        frame(f, "FURNITURE", {x, y, x + 0.4 + 0.6 * r.next(), y + 0.3 + 0.5 * r.next()});
        n += 4;
        break;
      case 2:
        line(f, "FURNITURE", x, y, x + r.in(0.2, 1.0), y);
        ++n;
        break;
      default:
        arc(f, "FURNITURE", x, y, r.in(0.1, 0.4), 0, 180);
        ++n;
    }
  }
  return f;
}

void estate_layers(DxfDrawing& d) {
  d.add_layer("WALLS", 7, 0);
  d.add_layer("WINDOWS", 5, 0);
  d.add_layer("DOORS", 3, 0);
  d.add_layer("LABELS", 2, 0);
  d.add_layer("FURNITURE", 8, 0);
  d.add_layer("ROADS", 1, 0);
}

// A housing estate: 2,000 houses of 60 types in plots of 25 x 20, each turned by quarters as its
// plot faces the road, 50 to a row, with the roads between the rows; 15 to 30 pixels a house at
// a window of 1280.
std::string housing_estate(const std::string&, double share) {
  DxfDrawing d;
  estate_layers(d);
  for (int type = 0; type < 60; ++type) d.blocks.push_back({"HOUSE" + std::to_string(type), house(type)});
  const int houses = part(2000, share), columns = 50, rows = (houses + columns - 1) / columns;
  Lcg r(7);
  for (int k = 0; k < houses; ++k) {
    const double x = 25.0 * (k % columns), y = 20.0 * (k / columns);
    const std::string block = "HOUSE" + std::to_string(r.below(60));
    // Each turn keeps the house (at most 16 x 11) inside its plot.
    const int turn = r.below(4);
    const double at[4][2] = {{x + 4, y + 4}, {x + 17, y + 2}, {x + 21, y + 16}, {x + 6, y + 18}};
    placed(d.entities, "0", block, at[turn][0], at[turn][1], 1, 1, 90.0 * turn);
  }
  for (int j = 0; j <= rows; j += 2) line(d.entities, "ROADS", 0, 20.0 * j, 25.0 * columns, 20.0 * j);
  d.extents = {0, 0, 25.0 * columns, 20.0 * rows};
  return d.text();
}

// One house inserted 4,000 times, 80 to a row: a terrace of identical plots.
std::string house_inserted_often(const std::string&, double share) {
  DxfDrawing d;
  estate_layers(d);
  d.blocks.push_back({"HOUSE", house(0)});
  const int houses = part(4000, share), columns = 80, rows = (houses + columns - 1) / columns;
  for (int k = 0; k < houses; ++k) insert(d.entities, "0", "HOUSE", 18.0 * (k % columns), 13.0 * (k / columns));
  d.extents = {0, 0, 18.0 * columns, 13.0 * rows};
  return d.text();
}

// A schedule of 12,000 TrueType texts: six panels of 200 rows of ten columns (a code, a
// description, quantities and references) two units high, with the panels' rules and titles.
std::string truetype_schedule(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("TEXT", 5, 0);
  d.add_layer("RULES", 8, 0);
  d.add_layer("TITLES", 1, 0);
  static const char* const parts[] = {"Steel beam 203x133x25", "Bolt M20 grade 8.8", "Plate 10 mm S355",
                                      "Angle 75x75x8", "Channel 150x75", "Weld 6 mm fillet"};
  static const double columns[] = {0, 14, 52, 64, 74, 84, 94, 104, 114, 124};
  const int rows = part(200, share);
  Lcg r(12);
  for (int p = 0; p < 6; ++p) {
    const double x0 = 145.0 * p, top = 3.0 * rows;
    text(d.entities, "TITLES", "TT", x0, top + 4, 6, "SCHEDULE " + std::to_string(p + 1));
    frame(d.entities, "RULES", {x0 - 1, -1, x0 + 135, top + 2});
    for (double c : columns) line(d.entities, "RULES", x0 + c - 0.5, -1, x0 + c - 0.5, top + 2);
    for (int row = 0; row < rows; ++row) {
      const double y = 3.0 * row;
      if (row % 5 == 0) line(d.entities, "RULES", x0 - 1, y - 0.5, x0 + 135, y - 0.5);
      for (int c = 0; c < 10; ++c) {
        char cell[40];
        if (c == 0)
          std::snprintf(cell, sizeof cell, "D-%04d", p * 1000 + row);
        else if (c == 1)
          std::snprintf(cell, sizeof cell, "%s", parts[(row + p) % 6]);
        else
          std::snprintf(cell, sizeof cell, "%.1f", r.in(0, 99));
        text(d.entities, "TEXT", "TT", x0 + columns[c], y, 2, cell);
      }
    }
  }
  d.extents = {-1, -1, 145.0 * 5 + 135, 3.0 * rows + 10};
  return d.text();
}

// A survey sheet of 10,000 spot heights over 1,000 x 700: a cross and its level in a TrueType
// style each, and the sheet's grid.
std::string truetype_spot_heights(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("CROSSES", 1, 0);
  d.add_layer("LEVELS", 5, 0);
  d.add_layer("GRID", 8, 0);
  for (int i = 0; i <= 10; ++i) line(d.entities, "GRID", 100.0 * i, 0, 100.0 * i, 700);
  for (int j = 0; j <= 7; ++j) line(d.entities, "GRID", 0, 100.0 * j, 1000, 100.0 * j);
  Lcg r(13);
  const int spots = part(10000, share);
  for (int k = 0; k < spots; ++k) {
    const double x = r.in(2, 990), y = r.in(2, 695);
    line(d.entities, "CROSSES", x - 0.3, y, x + 0.3, y);
    line(d.entities, "CROSSES", x, y - 0.3, x, y + 0.3);
    char level[16];
    std::snprintf(level, sizeof level, "%.2f", 100 + 40 * std::sin(x / 170) * std::cos(y / 130) + r.in(0, 2));
    text(d.entities, "LEVELS", "TT", x + 0.5, y + 0.3, 1.2, level);
  }
  d.extents = {0, 0, 1000, 700};
  return d.text();
}

// 5,600 parcels of land, 80 to a row, each a quadrilateral of corners shared with its neighbours,
// outlined and hatched by a pattern of its own: lines at one of six angles and a spacing of half
// a pixel to two at the view, crossed in a quarter of them and dashed in a fifth.
std::string hatched_parcels(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("BOUNDARY", 7, 0);
  d.add_layer("ARABLE", 3, 0);
  d.add_layer("PASTURE", 4, 0);
  d.add_layer("WOOD", 6, 0);
  const int columns = 80, rows = part(70, share);
  Lcg r(14);
  std::vector<std::array<double, 2>> corner(size_t(columns + 1) * (rows + 1));
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      const bool edge = i == 0 || j == 0 || i == columns || j == rows;
      corner[size_t(j) * (columns + 1) + i] = {10.0 * i + (edge ? 0 : r.in(-2, 2)), 10.0 * j + (edge ? 0 : r.in(-2, 2))};
    }
  static const char* const uses[] = {"ARABLE", "PASTURE", "WOOD"};
  static const double angles[] = {0, 30, 45, 60, 90, 135};
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      auto at = [&](int a, int b) { return corner[size_t(j + b) * (columns + 1) + i + a]; };
      const Points loop = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
      const double spacing = r.in(0.3, 1.2);
      std::vector<double> dashes;
      if (r.below(5) == 0) {
        dashes.push_back(3 * spacing);
        dashes.push_back(-spacing);
      }
      pattern_hatch(d.entities, uses[r.below(3)], loop, angles[r.below(6)], spacing, r.below(4) == 0, dashes);
      polyline(d.entities, "BOUNDARY", loop, true);
    }
  d.extents = {0, 0, 10.0 * columns, 10.0 * rows};
  return d.text();
}

// 72 arrays of small filled markers (a triangle, a disc and a square, each a solid fill a unit
// or so across) of 30 x 30 cells at pitches of two to five pixels, nine to a row, in six colours.
std::string filled_marker_arrays(const std::string&, double share) {
  DxfDrawing d;
  static const char* const layers[] = {"M1", "M2", "M3", "M4", "M5", "M6"};
  for (int k = 0; k < 6; ++k) d.add_layer(layers[k], k + 1, 0);
  Dxf triangle_mark, disc, square;
  solid_hatch(triangle_mark, "0", {{{0, 0}, {1, 0}, {0.5, 0.87}}});
  Points ring;
  for (int k = 0; k < 16; ++k) ring.push_back({0.5 + 0.5 * std::cos(kPi * k / 8), 0.5 + 0.5 * std::sin(kPi * k / 8)});
  solid_hatch(disc, "0", {ring});
  solid_square(square, "0", 0, 0, 0.9);
  d.blocks.push_back({"TRIANGLE", triangle_mark});
  d.blocks.push_back({"DISC", disc});
  d.blocks.push_back({"SQUARE", square});
  static const char* const marks[] = {"TRIANGLE", "DISC", "SQUARE"};
  const int arrays = part(72, share);
  for (int a = 0; a < arrays; ++a) {
    const double pitch = 1.5 + 0.5 * (a % 6), x = 130.0 * (a % 9), y = 130.0 * (a / 9);
    insert(d.entities, layers[a % 6], marks[a % 3], x, y, 1, 256, 30, 30, pitch, pitch);
  }
  d.extents = {0, 0, 130.0 * 8 + 120, 130.0 * ((arrays - 1) / 9) + 120};
  return d.text();
}

// A tree of a unit across: a crown, its shadow's tick and a filled trunk to one side, so that
// every turn of it looks otherwise.
Dxf tree() {
  Dxf t;
  circle(t, "0", 0, 0, 0.5);
  line(t, "0", 0, 0, 0.7, 0.2);
  solid_hatch(t, "0", {{{-0.1, -0.5}, {0.1, -0.5}, {0.1, -0.2}, {-0.1, -0.2}}});
  return t;
}

// A site plan of 20,000 trees, each at a rotation of its own and about 1.5 pixels across at the
// view, among the plots' boundaries.
std::string trees_turned(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("TREES", 3, 0);
  d.add_layer("PLOTS", 7, 0);
  d.blocks.push_back({"TREE", tree()});
  for (int i = 0; i <= 8; ++i) line(d.entities, "PLOTS", 100.0 * i, 0, 100.0 * i, 640);
  for (int j = 0; j <= 8; ++j) line(d.entities, "PLOTS", 0, 80.0 * j, 800, 80.0 * j);
  Lcg r(15);
  const int trees = part(20000, share);
  for (int k = 0; k < trees; ++k)
    placed(d.entities, "TREES", "TREE", r.in(1, 799), r.in(1, 639), 1, 1, r.in(0, 360));
  d.extents = {0, 0, 800, 640};
  return d.text();
}

// An aerial photo as a Windows bitmap of 24 bits: fields of many colours, shaded across and
// grained, none as white as the paper.
bool write_photo(const std::string& path, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u, pixels = stride * uint32_t(height);
  uint8_t head[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) head[at + k] = uint8_t(v >> (8 * k));
  };
  put(2, 54 + pixels, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
  std::vector<uint8_t> row(stride, 0);
  const int field = std::max(8, width / 12);
  for (int y = 0; y < height && ok; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t cell = uint32_t(x / field) * 7919u + uint32_t(y / field) * 104729u;
      const uint32_t grain = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) >> 27;
      const int shade = 40 * x / width + 30 * y / height;
      row[3 * size_t(x)] = uint8_t(30 + (cell * 37 % 120) + grain);               // blue
      row[3 * size_t(x) + 1] = uint8_t(60 + (cell * 59 % 110) + shade / 2);       // green
      row[3 * size_t(x) + 2] = uint8_t(40 + (cell * 83 % 100) + shade + grain);   // red
    }
    ok = std::fwrite(row.data(), 1, stride, f) == stride;
  }
  return std::fclose(f) == 0 && ok;
}

// A photo of 6000 x 4000 pixels (the drawing's folder holds it) as an IMAGE 600 x 400 units, under
// 200 lines of a survey in four colours.
std::string photo_under_lines(const std::string& folder, double share) {
  const double side = std::sqrt(share);
  const int width = part(6000, side), height = part(4000, side);
  const std::string path = folder + "/photo.bmp";
  if (!write_photo(path, width, height)) return {};
  DxfDrawing d;
  static const char* const layers[] = {"ROADS", "PLOTS", "DRAINS", "SURVEY"};
  d.add_layer("PHOTO", 7, 0);
  for (int k = 0; k < 4; ++k) d.add_layer(layers[k], 2 * k + 1, 0);
  const double unit = 600.0 / width;
  d.entities.g(0, "IMAGE").g(8, "PHOTO").g(100, "AcDbEntity").g(100, "AcDbRasterImage").g(90, 0);
  d.entities.at(10, 0, 0).at(11, unit, 0).at(12, 0, unit).r(13, width).r(23, height).g(340, "A000");
  d.entities.g(70, 7).g(280, 0).g(281, 50).g(282, 50).g(283, 0);
  d.objects.g(0, "IMAGEDEF").g(5, "A000").g(100, "AcDbRasterImageDef").g(90, 0).g(1, path);
  d.objects.r(10, width).r(20, height).r(11, 1).r(21, 1).g(280, 1).g(281, 0);
  Lcg r(16);
  for (int k = 0; k < 200; ++k) {
    const double x = r.in(0, 600), y = r.in(0, 400);
    const double a = r.in(0, 2 * kPi), l = r.in(20, 200);
    line(d.entities, layers[k % 4], x, y, std::clamp(x + l * std::cos(a), 0.0, 600.0),
         std::clamp(y + l * std::sin(a), 0.0, 400.0));
  }
  d.extents = {0, 0, 600, 400};
  return d.text();
}

// A survey line: one spline through 80,000 fit points about half a unit apart, sweeping over
// 1,200 x 800 and across itself, and the sheet's frame.
std::string long_spline(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("SURVEY", 1, 0);
  const int points = part(80000, share);
  Dxf& f = d.entities;
  f.g(0, "SPLINE").g(8, "SURVEY").g(100, "AcDbEntity").g(100, "AcDbSpline").r(210, 0).r(220, 0).r(230, 1);
  f.g(70, 8).g(71, 3).g(72, 0).g(73, 0).g(74, points).r(42, 1e-10).r(43, 1e-10).r(44, 1e-10);
  for (int k = 0; k < points; ++k) {
    const double t = 0.0005 * k;
    f.r(11, 600 + 520 * std::sin(0.7 * t) + 40 * std::sin(5.3 * t) + 8 * std::sin(23 * t));
    f.r(21, 400 + 340 * std::sin(1.1 * t + 0.5) + 30 * std::sin(4.1 * t) + 6 * std::sin(19 * t)).r(31, 0);
  }
  frame(d.entities, "0", {0, 0, 1200, 800});
  d.extents = {0, 0, 1200, 800};
  return d.text();
}

// Services of a site of 200 x 150 at LTSCALE 0.05: 2,400 lines and polylines in linetypes of
// dashes, gaps and dots (gas and drains dashed a few pixels long at the view, water finer, and
// cables dotted), along the site's roads and across them.
std::string fine_linetypes(const std::string&, double share) {
  DxfDrawing d;
  d.ltscale = 0.05;
  static const char* const kinds[] = {"GAS", "WATER", "DRAIN", "CABLE"};
  const double elements[4][4] = {{12, -3, 0, 0}, {6, -2, 0, -2}, {20, -4, 4, -4}, {0, -1.5, 0, 0}};
  const int counts[4] = {2, 4, 4, 2};
  for (int k = 0; k < 4; ++k) {
    std::vector<double> pattern;
    for (int i = 0; i < counts[k]; ++i) pattern.push_back(elements[k][i]);
    d.linetypes.push_back({kinds[k], pattern});
    d.add_layer(kinds[k], k + 1, 0);
  }
  Lcg r(18);
  const int services = part(2400, share);
  for (int k = 0; k < services; ++k) {
    const char* kind = kinds[k % 4];
    const double x = r.in(2, 198), y = r.in(2, 148), l = r.in(30, 180);
    if (k % 3 == 2) {
      // A run that turns at right angles.
      Points run = {{x, y}};
      for (int v = 0; v < 4; ++v) {
        const auto& p = run.back();
        run.push_back(v % 2 ? std::array<double, 2>{p[0], std::clamp(p[1] + r.in(-l, l), 1.0, 149.0)}
                            : std::array<double, 2>{std::clamp(p[0] + r.in(-l, l), 1.0, 199.0), p[1]});
      }
      polyline(d.entities, kind, run, false, 0, kind);
    } else {
      const bool along = r.below(2) == 0;
      d.entities.g(0, "LINE").g(8, kind).g(6, kind);
      d.entities.at(10, x, y).at(11, along ? std::min(x + l, 199.0) : x, along ? y : std::min(y + l, 149.0));
    }
  }
  d.extents = {0, 0, 200, 150};
  return d.text();
}

// A floor plan of 21,300 entities held in one block inserted once: 600 rooms of 6 x 5 with their
// walls, door, windows, furniture and label, and the building's grid.
std::string plan_in_one_block(const std::string&, double share) {
  DxfDrawing d;
  estate_layers(d);
  d.add_layer("GRID", 1, 0);
  Dxf plan;
  const int rooms = part(600, share), columns = 30, rows = (rooms + columns - 1) / columns;
  Lcg r(19);
  static const char* const names[] = {"OFFICE", "STORE", "MEETING", "PLANT", "WC", "STAIR"};
  for (int k = 0; k < rooms; ++k) {
    const double x = 6.0 * (k % columns), y = 5.0 * (k / columns);
    frame(plan, "WALLS", {x + 0.1, y + 0.1, x + 5.9, y + 4.9});
    line(plan, "DOORS", x + 0.5, y + 0.1, x + 0.5, y + 1.0);
    arc(plan, "DOORS", x + 0.5, y + 0.1, 0.9, 0, 90);
    for (double wx : {1.5, 3.5}) {
      frame(plan, "WINDOWS", {x + wx, y + 4.8, x + wx + 1.2, y + 5.0});
      line(plan, "WINDOWS", x + wx, y + 4.9, x + wx + 1.2, y + 4.9);
    }
    for (int c = 0; c < 6; ++c) circle(plan, "FURNITURE", x + r.in(1, 5), y + r.in(1, 4), r.in(0.15, 0.3));
    for (int b = 0; b < 3; ++b) {
      const double fx = x + r.in(1, 4.5), fy = y + r.in(1, 3.5);
      frame(plan, "FURNITURE", {fx, fy, fx + r.in(0.4, 1.2), fy + r.in(0.4, 0.8)});
    }
    text(plan, "LABELS", "Standard", x + 1.5, y + 2.4, 0.35, names[k % 6]);
  }
  // The grid: a line on every room's wall line, and a mark and a number at each end of them.
  for (int i = 0; i <= columns; ++i) line(plan, "GRID", 6.0 * i, -2, 6.0 * i, 5.0 * rows + 2);
  for (int j = 0; j <= rows; ++j) line(plan, "GRID", -2, 5.0 * j, 6.0 * columns + 2, 5.0 * j);
  for (int i = 0; i <= columns; ++i) {
    circle(plan, "GRID", 6.0 * i, -3, 1);
    text(plan, "GRID", "Standard", 6.0 * i - 0.4, -3.3, 0.6, std::to_string(i + 1));
  }
  d.blocks.push_back({"PLAN", plan});
  insert(d.entities, "0", "PLAN", 0, 0);
  d.extents = {-4, -4, 6.0 * columns + 2, 5.0 * rows + 2};
  return d.text();
}

// A contour map of 270 closed polylines of 800 vertices: the levels of three hills, every fifth
// in a heavier colour, over 1,200 x 900.
std::string contour_map(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("MINOR", 3, 0);
  d.add_layer("MAJOR", 1, 0);
  const double hills[3][3] = {{350, 420, 330}, {820, 520, 380}, {600, 230, 250}};
  const int levels = part(90, share);
  for (int h = 0; h < 3; ++h)
    for (int k = 0; k < levels; ++k) {
      const double radius = hills[h][2] * (1 - k / 92.0);
      Points ring;
      for (int i = 0; i < 800; ++i) {
        const double a = 2 * kPi * i / 800;
        const double wave = 1 + 0.07 * std::sin(5 * a + 0.2 * k + h) + 0.03 * std::sin(17 * a - 0.1 * k);
        ring.push_back({hills[h][0] + 1.2 * radius * wave * std::cos(a), hills[h][1] + radius * wave * std::sin(a)});
      }
      polyline(d.entities, k % 5 ? "MINOR" : "MAJOR", ring, true);
    }
  d.extents = {-120, -120, 1320, 1000};
  return d.text();
}

// A ceiling of 60 x 40: tiles of 0.6 each a closed polyline, light fittings and diffusers as
// closed polylines 50 and 80 mm wide, and trunking as polylines whose width changes from vertex
// to vertex.
std::string ceiling_wide_polylines(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("TILES", 8, 0);
  d.add_layer("LIGHTS", 2, 0);
  d.add_layer("DIFFUSERS", 4, 0);
  d.add_layer("TRUNKING", 1, 0);
  const int columns = 100, rows = part(66, share);
  const double height = 0.6 * rows;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i)
      polyline(d.entities, "TILES", rectangle(0.6 * i, 0.6 * j, 0.6 * i + 0.6, 0.6 * j + 0.6), true);
  Lcg r(20);
  for (int k = 0; k < part(1200, share); ++k) {
    const double x = 0.6 * r.below(columns - 2) + 0.3, y = 0.6 * r.below(std::max(1, rows - 1)) + 0.15;
    polyline(d.entities, "LIGHTS", rectangle(x, y, x + 1.2, y + 0.3), true, 0.05);
  }
  for (int k = 0; k < part(300, share); ++k) {
    const double x = 0.6 * r.below(columns) + 0.05, y = 0.6 * r.below(rows) + 0.05;
    polyline(d.entities, "DIFFUSERS", rectangle(x, y, x + 0.5, y + 0.5), true, 0.08);
    line(d.entities, "DIFFUSERS", x, y, x + 0.5, y + 0.5);
    line(d.entities, "DIFFUSERS", x, y + 0.5, x + 0.5, y);
  }
  for (int k = 0; k < 40; ++k) {
    Points run;
    std::vector<std::array<double, 2>> widths;
    double x = r.in(1, 59), y = r.in(0.5, height - 0.5);
    for (int v = 0; v < 6; ++v) {
      run.push_back({x, y});
      widths.push_back({r.in(0.1, 0.3), r.in(0.1, 0.3)});
      if (v % 2)
        y = std::clamp(y + r.in(-8, 8), 0.5, height - 0.5);
      else
        x = std::clamp(x + r.in(-15, 15), 1.0, 59.0);
    }
    polyline(d.entities, "TRUNKING", run, false, 0, "", widths);
  }
  d.extents = {0, 0, 60, height};
  return d.text();
}

// A plate of 95 x 95 holes: one solid hatch of style 0, its outline and 9,025 circles of
// radius 3 at a pitch of 10.
std::string perforated_plate_large(const std::string&, double share) {
  DxfDrawing d;
  const int holes = part(95, std::sqrt(share));
  const double side = 10.0 * holes + 10;
  d.extents = {0, 0, side, side};
  d.add_layer("PLATE", 4, 0);
  std::vector<std::array<double, 3>> circles;
  for (int i = 0; i < holes; ++i)
    for (int j = 0; j < holes; ++j) circles.push_back({10.0 + 10 * i, 10.0 + 10 * j, 3.0});
  solid_hatch(d.entities, "PLATE", {rectangle(0, 0, side, side)}, circles);
  return d.text();
}

// Sprinklers of a building: 8,000 of one symbol (a disc, its cross and its deflector, all by
// block) inserted red, blue and green by zone, on their pipes and among the rooms' walls; a
// pixel or so at a window of 1280, four at 3840.
std::string sprinklers_by_block(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("SPRINKLERS", 7, 0);
  d.add_layer("PIPES", 8, 0);
  d.add_layer("WALLS", 7, 0);
  Dxf head;
  circle(head, "0", 0, 0, 0.15, 0);
  line(head, "0", -0.2, 0, 0.2, 0, 0);
  line(head, "0", 0, -0.2, 0, 0.2, 0);
  solid_square(head, "0", -0.05, 0.16, 0.1, 0);
  d.blocks.push_back({"HEAD", head});
  const int columns = 100, rows = part(80, share);
  static const int zones[] = {1, 5, 3};
  for (int j = 0; j < rows; ++j) {
    line(d.entities, "PIPES", 1.5, 3.0 * j + 1.5, 3.0 * columns - 1.5, 3.0 * j + 1.5);
    for (int i = 0; i < columns; ++i)
      insert(d.entities, "SPRINKLERS", "HEAD", 3.0 * i + 1.5, 3.0 * j + 1.5, 1, zones[i * 3 / columns]);
  }
  for (int i = 0; i <= 10; ++i) line(d.entities, "WALLS", 30.0 * i, 0, 30.0 * i, 3.0 * rows);
  for (int j = 0; j <= rows / 10; ++j) line(d.entities, "WALLS", 0, 30.0 * j, 3.0 * columns, 30.0 * j);
  d.extents = {0, 0, 3.0 * columns, 3.0 * rows};
  return d.text();
}

// Equipment tags: 15,000 labels of the shapes font ("AHU-12", "FCU-0345") each in a frame, a
// pixel high at a window of 1280 and three at 3840, 150 to a row.
std::string text_tags(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("TAGS", 5, 0);
  d.add_layer("FRAMES", 8, 0);
  static const char* const kinds[] = {"AHU", "FCU", "VAV", "FD", "SD", "EF"};
  const int tags = part(15000, share), columns = 150;
  for (int k = 0; k < tags; ++k) {
    const double x = 4.0 * (k % columns), y = 4.5 * (k / columns);
    polyline(d.entities, "FRAMES", rectangle(x, y, x + 3.2, y + 1.0), true);
    text(d.entities, "TAGS", "Standard", x + 0.2, y + 0.25, 0.5, std::string(kinds[k % 6]) + "-" + std::to_string(k % 997));
  }
  d.extents = {0, 0, 4.0 * columns, 4.5 * ((tags - 1) / columns) + 1};
  return d.text();
}

// A pumping plan: 12,000 small pumps (a casing, a triangle of three lines, an outlet and a filled
// base) upright and turned by quarters, on the lines of their pipes; two pixels at a window of
// 1280, six at 3840.
std::string small_pumps(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("PUMPS", 6, 0);
  d.add_layer("PIPES", 4, 0);
  Dxf pump;
  circle(pump, "0", 0, 0, 0.5);
  line(pump, "0", -0.3, -0.25, 0.3, 0);
  line(pump, "0", 0.3, 0, -0.3, 0.25);
  line(pump, "0", -0.3, 0.25, -0.3, -0.25);
  line(pump, "0", 0.5, 0, 0.8, 0);
  solid_square(pump, "0", -0.4, -0.7, 0.8, 1);
  d.blocks.push_back({"PUMP", pump});
  const int columns = 120, rows = part(100, share);
  Lcg r(21);
  for (int j = 0; j < rows; ++j) {
    line(d.entities, "PIPES", 0, 5.0 * j + 2.5, 5.0 * columns, 5.0 * j + 2.5);
    for (int i = 0; i < columns; ++i)
      placed(d.entities, "PUMPS", "PUMP", 5.0 * i + 2.5, 5.0 * j + 2.5, 1, 1, 90.0 * r.below(4));
  }
  d.extents = {0, 0, 5.0 * columns, 5.0 * rows};
  return d.text();
}

// A landscape plan of 90,000 trees: one symbol at five sizes, upright, scattered over woods of
// 1,500 x 1,200; under a pixel at a window of 1280, two to four at 3840.
std::string many_trees(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("TREES", 3, 0);
  d.add_layer("WOODS", 7, 0);
  d.blocks.push_back({"TREE", tree()});
  static const double sizes[] = {0.6, 0.8, 1.0, 1.3, 1.7};
  Lcg r(22);
  const int trees = part(90000, share);
  for (int k = 0; k < trees; ++k) insert(d.entities, "TREES", "TREE", r.in(1, 1499), r.in(1, 1199), sizes[r.below(5)]);
  frame(d.entities, "WOODS", {0, 0, 1500, 1200});
  d.extents = {0, 0, 1500, 1200};
  return d.text();
}

// Sections of a building: 3,000 walls and slabs cut by them, each a rectangle outlined and
// hatched (brick at 45 degrees; concrete crossed, its first family dashed), twenty sections of
// 150, over 400 x 300.
std::string section_hatches(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("BRICK", 1, 0);
  d.add_layer("CONCRETE", 5, 0);
  d.add_layer("OUTLINE", 7, 0);
  Lcg r(23);
  const int elements = part(3000, share);
  for (int k = 0; k < elements; ++k) {
    const int section = k / 150;
    const double x0 = 80.0 * (section % 5), y0 = 75.0 * (section / 5);
    const bool wall = r.below(3) != 0;
    const double x = x0 + r.in(2, 70), y = y0 + r.in(2, 62);
    const Points box = wall ? rectangle(x, y, x + r.in(0.3, 0.6), y + r.in(3, 9)) : rectangle(x, y, x + r.in(4, 9), y + r.in(0.25, 0.5));
    if (wall)
      pattern_hatch(d.entities, "BRICK", box, 45, r.in(0.4, 0.8), false);
    else
      pattern_hatch(d.entities, "CONCRETE", box, 30, r.in(0.4, 0.8), true, {0.9, -0.3});
    polyline(d.entities, "OUTLINE", box, true);
  }
  d.extents = {0, 0, 400, 75.0 * ((elements - 1) / 150 / 5) + 75};
  return d.text();
}

// A room of an imperial detail and the slab beneath it: a square of 100 inches hatched with
// dashes of 1/8 and gaps of 1/16 on lines 1/8 apart (some 427,000 dashes), over a slab of 100 x 25
// hatched with grains of sand (dots 0.1 apart on lines 0.1 apart at 37 degrees, some 250,000), each
// outlined. At a share of its size both keep their pattern and lose area.
std::string dash_hatched_room(const std::string&, double share) {
  DxfDrawing d;
  d.add_layer("WALLS", 1, 0);
  d.add_layer("SLAB", 3, 0);
  const double side = 100 * std::sqrt(share), slab = 25 * std::sqrt(share);
  const Points room = rectangle(0, 0, side, side), under = rectangle(0, -5 - slab, side, -5);
  pattern_hatch(d.entities, "WALLS", room, 0, 0.125, false, {0.125, -0.0625});
  pattern_hatch(d.entities, "SLAB", under, 37, 0.1, false, {0, -0.1});
  polyline(d.entities, "0", room, true);
  polyline(d.entities, "0", under, true);
  d.extents = {0, -5 - slab, side, side};
  return d.text();
}

// One dashed polyline of 500 legs of 3 at LTSCALE 0.015 (a zigzag 0.006 up a leg: dashes of
// 0.0075 and gaps of 0.00375, some 267,000 pieces), as a service run of many legs is drawn. At a
// share of its size it keeps that share of its legs.
std::string dashed_zigzag(const std::string&, double share) {
  DxfDrawing d;
  d.ltscale = 0.015;
  d.linetypes.push_back({"DASHED", {0.5, -0.25}});
  d.add_layer("SERVICES", 4, 0);
  const int legs = part(500, share);
  Points run;
  for (int i = 0; i <= legs; ++i) run.push_back({i % 2 ? 3.0 : 0.0, 0.006 * i});
  polyline(d.entities, "SERVICES", run, false, 0, "DASHED");
  d.extents = {0, 0, 3, 0.006 * legs};
  return d.text();
}

// The sheet of text blocks: 50 blocks of 4,000 short texts of the shapes font (schedules and
// title blocks), each inserted once, ten to a row; every text well under a pixel at the view.
std::string text_block_sheet(const std::string&, double share) {
  DxfDrawing d;
  const int blocks = part(50, share);
  for (int b = 0; b < blocks; ++b) {
    Dxf schedule;
    for (int t = 0; t < 4000; ++t)
      text(schedule, "0", "Standard", 20.0 * (t % 20), 3.0 * (t / 20), 2, "ITEM " + std::to_string(t));
    d.blocks.push_back({"SCHEDULE" + std::to_string(b), schedule});
    insert(d.entities, "0", "SCHEDULE" + std::to_string(b), 450.0 * (b % 10), 650.0 * (b / 10));
  }
  d.extents = {0, 0, 450.0 * std::min(blocks, 10), 650.0 * ((blocks - 1) / 10) + 600};
  return d.text();
}

// Symbols of many fine strokes with a small filled mark (400 short blue lines and a red solid in a
// cell of a unit and a half, as a hatched fitting with its tag), 50 x 50 of them at a pitch of 3.37
// units on a sheet of 10,000: a pixel or two each on paper, far more lines than their pixels tell
// apart. Each cell fills its mark and draws its strokes where the exact road does (not to the
// nearest unit of a cell taken once, up to a pixel and a pen's width off on paper).
inline std::string marked_dense_symbols() {
  DxfDrawing d;
  d.extents = {0, 0, 10000, 7000};
  Dxf symbol;
  Lcg random(7);
  for (int i = 0; i < 400; ++i) {
    const double x = random.in(0, 1.5), y = random.in(0, 1.5);
    line(symbol, "0", x, y, x + random.in(-0.05, 0.05), y + random.in(-0.05, 0.05), 5);
  }
  solid_square(symbol, "0", 0.5, 0.5, 0.5, 1);
  d.blocks.push_back({"SYM", symbol});
  insert(d.entities, "0", "SYM", 100, 100, 1, 256, 50, 50, 3.37, 3.37);
  frame(d.entities, "0", {0, 0, 10000, 7000});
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
    {"marked_dense_symbols", plain<marked_dense_symbols>, false, 5, 0},
    {"nested_circle_symbols", plain<nested_circle_symbols>, false, 6, 0},
    {"colours_past_the_slots", plain<colours_past_the_slots>, false, 200, 0},
};

// Fins of a heat exchanger: three overlapping arrays of 600 x 250 fins (a stem of the array's
// colour, a red foot across it and a red ring at its tip, a pixel or two at the view) in green, blue
// and grey, more lines than are worth handing the device cell by cell, and after them two magenta
// lines across all three: drawn last, they lie over the fins on every road.
inline std::string fins_under_lines() {
  DxfDrawing d;
  d.extents = {0, 0, 481, 251.5};
  Dxf fin;
  line(fin, "0", 0, 0, 0, 0.9, 0);
  line(fin, "0", -0.2, 0, 0.2, 0, 1);
  circle(fin, "0", 0, 0.9, 0.12, 1);
  d.blocks.push_back({"FIN", fin});
  static const int colours[] = {3, 5, 8};
  for (int k = 0; k < 3; ++k)
    insert(d.entities, "0", "FIN", 0.5 + 0.27 * k, 0.5 + 0.33 * k, 1, colours[k], 600, 250, 0.8, 1.0);
  line(d.entities, "0", 0, 0, 481, 251.5, 6);
  line(d.entities, "0", 0, 125.3, 481, 125.3, 6);
  return d.text();
}

// A perforated plate turned 30 degrees: an array of 420 x 300 holes (a red ring, a green cross in
// it), a wide blue cutting line (a polyline 4 units wide) across it and a magenta line over that,
// both drawn after the holes and so over them.
inline std::string turned_plate_cut() {
  DxfDrawing d;
  d.extents = {-151, -1, 365, 471};
  Dxf hole;
  circle(hole, "0", 0, 0, 0.3, 1);
  line(hole, "0", -0.25, 0, 0.25, 0, 3);
  line(hole, "0", 0, -0.25, 0, 0.25, 3);
  d.blocks.push_back({"HOLE", hole});
  placed(d.entities, "0", "HOLE", 0, 0, 1, 1, 30, 256, 420, 300, 1, 1);
  d.entities.g(0, "LWPOLYLINE").g(8, "0").g(62, 5).g(100, "AcDbEntity").g(100, "AcDbPolyline").g(90, 2).g(70, 0);
  d.entities.r(43, 4).r(10, -140).r(20, 60).r(10, 355).r(20, 300);
  line(d.entities, "0", -140, 250, 355, 40, 6);
  return d.text();
}

// A sprinkler layout: an array of cols x rows heads `pitch` units apart, each a head (a ring of a
// quarter of a unit), a deflector (a bar over it) and a stub (a short line down) on three layers of
// their own colours: every cell draws the three colours over one another in that order. A unit is
// about a pixel at the view of 1000 x 800 units.
inline std::string sprinkler_array(int cols, int rows, double pitch) {
  DxfDrawing d;
  d.extents = {-0.5, -0.5, cols * pitch, rows * pitch};
  d.add_layer("HEADS", 1, 0);
  d.add_layer("DEFLECTORS", 5, 0);
  d.add_layer("STUBS", 3, 0);
  Dxf head;
  circle(head, "HEADS", 0, 0, 0.25, 256);
  line(head, "DEFLECTORS", -0.3, 0.1, 0.3, 0.1);
  line(head, "STUBS", 0, 0.1, 0, -0.4);
  d.blocks.push_back({"SPRINKLER", head});
  insert(d.entities, "0", "SPRINKLER", 0, 0, 1, 256, cols, rows, pitch, pitch);
  return d.text();
}

// The layout of 500 x 400 heads two units apart (two pixels at the view).
inline std::string sprinkler_layers() { return sprinkler_array(500, 400, 2); }

// Arrays gathered in the program (more lines than are worth handing the device cell by cell) with
// what the drawing draws after them over them, and an array whose cells draw three colours over
// one another: what the program's redraw of a view (F5) draws in the drawing's order. Drawn by the
// program's test only: each is hundreds of thousands of cells, which the toolkit's test would draw
// for many minutes under the sanitizers on each of its roads.
const CorpusCase kDrawnOverCorpus[] = {
    {"fins_under_lines", plain<fins_under_lines>, false, 6, 0},
    {"turned_plate_cut", plain<turned_plate_cut>, false, 5, 0},
    {"sprinkler_layers", plain<sprinkler_layers>, false, 1, 0},
};

// Arrays of symbols of two colours with more cells than are worth handing the device line by
// line: a screen of 460 x 460 holes a pixel or two across (a red circle, then a green cross over
// its middle) and, beside it, a floor of 600 x 600 tiles closer than a pixel (a grey outline, then
// a red corner square and a red ring), in a frame. The exact road leaves a red mesh with green,
// and a grey floor with red; not one colour over each. At a share of its size each array keeps
// that share of its cells, as large at the view.
std::string two_colour_arrays(const std::string&, double share) {
  DxfDrawing d;
  d.extents = {-1, -1, 712, 461};
  Dxf hole, tile;
  circle(hole, "0", 0, 0, 0.3, 1);
  line(hole, "0", -0.08, 0, 0.08, 0, 3);
  line(hole, "0", 0, -0.08, 0, 0.08, 3);
  line(tile, "0", 0, 0, 0.4, 0, 8);
  line(tile, "0", 0.4, 0, 0.4, 0.4, 8);
  line(tile, "0", 0.4, 0.4, 0, 0.4, 8);
  line(tile, "0", 0, 0.4, 0, 0, 8);
  solid_square(tile, "0", 0.02, 0.02, 0.06, 1);
  circle(tile, "0", 0.3, 0.3, 0.05, 1);
  d.blocks.push_back({"HOLE", hole});
  d.blocks.push_back({"TILE", tile});
  const double side = std::sqrt(share);
  const int holes = std::max(1, int(460 * side)), tiles = std::max(1, int(600 * side));
  insert(d.entities, "0", "HOLE", 0, 0, 1, 256, holes, holes, 1, 1);
  insert(d.entities, "0", "TILE", 470, 0, 1, 256, tiles, tiles, 0.4, 0.4);
  frame(d.entities, "0", {-1, -1, 712, 461});
  return d.text();
}

// Bolts (a red ring, then green centre lines across it, each drawn twice a hundredth of a unit
// apart, as a block copied onto itself a hair off holds its strokes) in two arrays of a pixel or two
// a cell printed: one on the default page of 1600 x 1200 (cols_a x rows_a, a pixel and a half apart
// there), one on a page of 9,900 x 7,000 (cols_b x rows_b, two pixels apart there), and a frame.
// Each array has more lines than are worth handing the device cell by cell. Printed, where the
// device turns a run round to go on from its start, a line drawn twice over inks both its ends,
// drawn once only its first: the exact road's bolts show their green over the red ring's pixels at
// both ends of each centre line. (No cell stands on the view's middle, where a line of a placed
// cell may end a rounding apart from the exact road's.)
inline std::string bolt_arrays(int cols_a, int rows_a, int cols_b, int rows_b) {
  DxfDrawing d;
  d.extents = {0, 0, 1000, 750};
  Dxf bolt;
  circle(bolt, "0", 0, 0, 0.5, 1);
  for (int k = 0; k < 2; ++k) line(bolt, "0", -0.7 + 0.01 * k, 0, 0.7 + 0.01 * k, 0, 3);
  for (int k = 0; k < 2; ++k) line(bolt, "0", 0.01 * k, -0.7, 0.01 * k, 0.7, 3);
  d.blocks.push_back({"BOLT", bolt});
  placed(d.entities, "0", "BOLT", 5.37, 5, 0.8, 0.8, 0, 256, cols_a, rows_a, 0.9, 0.9);
  placed(d.entities, "0", "BOLT", 5.37, 5, 0.07, 0.07, 0, 256, cols_b, rows_b, 0.2, 0.2);
  frame(d.entities, "0", {0, 0, 1000, 750});
  return d.text();
}

inline std::string printed_bolts(const std::string&) { return bolt_arrays(1100, 820, 1400, 1400); }

// Warehouse bays: a bay is an array of 25 x 40 bins, a bin three short racks of three colours;
// the bays stand in one array of cols x rows, turned by `degrees`, mirrored when `mirrored`. The
// header holds no extents, as files of some writers do: the view is found from the drawing.
inline std::string warehouse_bays(int cols, int rows, double degrees, bool mirrored) {
  DxfDrawing d;
  Dxf bin, bay;
  const int colours[3] = {1, 3, 5};
  for (int k = 0; k < 3; ++k) line(bin, "0", 0, 0.3 * k, 0.6, 0.3 * k, colours[k]);
  insert(bay, "0", "BIN", 0, 0, 1, 256, 25, 40, 1, 1);
  d.blocks.push_back({"BIN", bin});
  d.blocks.push_back({"BAY", bay});
  placed(d.entities, "0", "BAY", 0, 0, mirrored ? -1 : 1, 1, degrees, 256, cols, rows, 30, 45);
  return d.text();
}

template <int kCols, int kRows, int kDegrees, bool kMirrored>
std::string bays(const std::string&) {
  return warehouse_bays(kCols, kRows, kDegrees, kMirrored);
}

// Pipe fittings of 300 strokes in blue, green and magenta, taking turns, with a red mark over
// them, in one array of 50 x 50 on a sheet of 10,000 x 7,000 (a pixel or two each printed on
// 9,900 x 7,000, far under a pixel at the view), placed with x scale sx, y scale sy (a negative
// one mirrors) and turned by `degrees`: far more strokes than the pixels they cover tell apart,
// each colour where the exact road draws it.
inline Dxf dense_fitting() {
  Dxf fitting;
  Lcg random(11);
  static const int colours[3] = {5, 3, 6};
  for (int i = 0; i < 300; ++i) {
    const double x = random.in(0, 1.5), y = random.in(0, 1.5);
    line(fitting, "0", x, y, x + random.in(-0.1, 0.1), y + random.in(-0.1, 0.1), colours[i % 3]);
  }
  solid_square(fitting, "0", 0.6, 0.6, 0.3, 1);
  return fitting;
}

inline std::string dense_fittings(double sx, double sy, double degrees) {
  DxfDrawing d;
  d.extents = {0, 0, 10000, 7000};
  d.blocks.push_back({"FITTING", dense_fitting()});
  placed(d.entities, "0", "FITTING", 2000, 1500, sx, sy, degrees, 256, 50, 50, 3.37, 3.37);
  frame(d.entities, "0", {0, 0, 10000, 7000});
  return d.text();
}

template <int kSxTenths, int kSyTenths, int kDegrees>
std::string fittings(const std::string&) {
  return dense_fittings(kSxTenths / 10.0, kSyTenths / 10.0, kDegrees);
}

// A pipe plan: a grid of runs in grey on a sheet of 10,000 x 7,000, a fitting of 300 strokes
// (dense_fitting) inserted one by one where the runs cross, a pixel or two at the view, and a red
// run drawn over the last row of them. One crowded symbol among the lines of a plan: zoomed in, the
// plan's lists serve the view as they do on the exact road.
inline std::string fittings_on_pipes(const std::string&) {
  DxfDrawing d;
  d.extents = {0, 0, 10000, 7000};
  d.blocks.push_back({"FITTING", dense_fitting()});
  for (int i = 0; i <= 20; ++i) line(d.entities, "0", 500.0 * i, 0, 500.0 * i, 7000, 8);
  for (int j = 0; j <= 14; ++j) line(d.entities, "0", 0, 500.0 * j, 10000, 500.0 * j, 8);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 14; ++j) placed(d.entities, "0", "FITTING", 500.0 * i - 6, 500.0 * j - 6, 8, 8, 0);
  line(d.entities, "0", 0, 6995, 10000, 7005, 1);
  return d.text();
}

// Crowded symbols placed mirrored, and turned and scaled unevenly: printed, each stroke keeps its
// colour where the exact road puts it; and one among the lines of a plan. Every zoom the exact
// road's lists serve, the fast roads' lists serve too.
const CorpusCase kDenseSymbolsCorpus[] = {
    {"fittings_mirrored", fittings<-10, 10, 0>, false, 5, 0},
    {"fittings_turned_uneven", fittings<10, 6, 30>, false, 5, 0},
    {"fittings_on_pipes", fittings_on_pipes, false, 5, 0},
};
// Racks of arrays in arrays: a bin of three short racks of three colours, an array of bins, an
// array of those and so on, levels[0] the array of bins and the last level's array in the drawing,
// scaled by sx and sy (a negative sx mirrors) and turned by `degrees` (each level's pitch a little
// more than its block, so that no line ends on another's place). No extents in the header: the view
// is found from the drawing.
struct RackLevel {
  int cols, rows;
  double dx, dy;
};
inline std::string racks_nested(const RackLevel* levels, int count, double degrees, double sx, double sy) {
  static const char* const names[] = {"BIN", "SHELF", "BAY", "AISLE", "HALL", "DEPOT"};
  DxfDrawing d;
  Dxf bin;
  const int colours[3] = {1, 3, 5};
  for (int k = 0; k < 3; ++k) line(bin, "0", 0, 0.3 * k, 0.6, 0.3 * k, colours[k]);
  d.blocks.push_back({names[0], bin});
  for (int k = 0; k + 1 < count; ++k) {
    Dxf block;
    insert(block, "0", names[k], 0, 0, 1, 256, levels[k].cols, levels[k].rows, levels[k].dx, levels[k].dy);
    d.blocks.push_back({names[k + 1], block});
  }
  const RackLevel& top = levels[count - 1];
  placed(d.entities, "0", names[count - 1], 0, 0, sx, sy, degrees, 256, top.cols, top.rows, top.dx, top.dy);
  return d.text();
}

// Three levels of 8 x 8; four and five of arrays of 2 x 2 to 8 x 8, a quarter of a million bins
// each as the three levels hold.
inline constexpr RackLevel kRacksThreeDeep[] = {{8, 8, 1, 1}, {8, 8, 10.37, 11.29}, {8, 8, 104.07, 124.48}};
inline constexpr RackLevel kRacksFourDeep[] = {
    {8, 8, 1, 1}, {4, 4, 10.37, 11.29}, {2, 2, 43.13, 45.83}, {8, 8, 93.07, 97.48}};
inline constexpr RackLevel kRacksFiveDeep[] = {
    {4, 4, 1, 1}, {2, 2, 4.37, 5.29}, {4, 4, 9.43, 10.61}, {2, 2, 39.93, 43.17}, {8, 8, 80.07, 89.48}};

template <const RackLevel* kLevels, int kCount, int kDegrees, int kSxTenths, int kSyTenths>
std::string racks(const std::string&) {
  return racks_nested(kLevels, kCount, kDegrees, kSxTenths / 10.0, kSyTenths / 10.0);
}

// Arrays of arrays from the outer array's 64 cells, where a pass finding the extents stops
// walking every cell, nested two to five deep, with arrays of fewer cells inside: the extents found
// on both roads to the last digit, or the views fitted to them put the bins' rows a pixel apart.
const CorpusCase kArraysOfArraysCorpus[] = {
    {"bays_straight_8x8", bays<8, 8, 0, false>, false, 3, 0},
    {"bays_turned_8x8", bays<8, 8, 30, false>, false, 3, 0},
    {"bays_mirrored_8x8", bays<8, 8, 0, true>, false, 3, 0},
    {"bays_straight_20x10", bays<20, 10, 0, false>, false, 3, 0},
    {"racks_straight_three_deep", racks<kRacksThreeDeep, 3, 0, 10, 10>, false, 3, 0},
    {"racks_turned_three_deep", racks<kRacksThreeDeep, 3, 30, 10, 10>, false, 3, 0},
    {"racks_mirrored_turned_three_deep", racks<kRacksThreeDeep, 3, 45, -10, 10>, false, 3, 0},
    {"racks_straight_four_deep", racks<kRacksFourDeep, 4, 0, 10, 10>, false, 3, 0},
    {"racks_turned_four_deep", racks<kRacksFourDeep, 4, 30, 10, 10>, false, 3, 0},
    {"racks_mirrored_turned_four_deep", racks<kRacksFourDeep, 4, 30, -10, 10>, false, 3, 0},
    {"racks_uneven_turned_four_deep", racks<kRacksFourDeep, 4, 30, 13, 7>, false, 3, 0},
    {"racks_turned_five_deep", racks<kRacksFiveDeep, 5, 30, 10, 10>, false, 3, 0},
    {"racks_mirrored_uneven_five_deep", racks<kRacksFiveDeep, 5, 60, -7, 12>, false, 3, 0},
};

// Rings of a solid hatch, an outer square with a square hole, in an array of n x n on a sheet of
// 8,000 x 5,600 (two pixels or so each when printed on 9,900 x 7,000, under a pixel at the view);
// with a green cross over each ring's hole when crossed (two colours, which an array past the lines
// worth handing the device cell by cell gathers).
inline std::string hatch_rings(int n, bool crossed) {
  DxfDrawing d;
  d.extents = {0, 0, 8000, 5600};
  d.add_layer("RINGS", 1, 0);
  Dxf ring;
  solid_hatch(ring, "0", {{{0, 0}, {1.6, 0}, {1.6, 1.6}, {0, 1.6}}, {{0.5, 0.5}, {1.1, 0.5}, {1.1, 1.1}, {0.5, 1.1}}});
  if (crossed) {
    line(ring, "0", 0.6, 0.8, 1.0, 0.8, 3);
    line(ring, "0", 0.8, 0.6, 0.8, 1.0, 3);
  }
  d.blocks.push_back({"RING", ring});
  insert(d.entities, "RINGS", "RING", 100, 100, 1, 256, n, n, 2, 2);
  frame(d.entities, "0", {0, 0, 8000, 5600});
  return d.text();
}

// The ordinary drawings: each class, the shares of its size the program's test draws it at and
// the toolkit's own test (on its model of the device, under the sanitizers, which the whole of
// most would hold for many minutes), and a colour whose ink the exact road's view shows. The
// program's test draws most whole. Six of them whole would take it far past five minutes under
// Wine (its six opens and draws of each): the estate, the terrace, the schedule and the sheet of
// text blocks keep a third or less of their rows (a row of ten text blocks), which leaves their
// width, and so the size of a house or a text at the view, as it was; the spot heights and the
// trees keep a third of their number over the same ground, each as large at the view and still
// thousands of them. The photo is a quarter of its width and height (1,500 pixels across,
// still more than the window of 1280 shows of it): its reading on each open would hold the test
// for minutes.
struct OrdinaryCase {
  const char* name;
  std::string (*make)(const std::string& folder, double share);
  double program_share, model_share;
  int shown;
};

// A failing case is named, not dumped as bytes.
inline void PrintTo(const OrdinaryCase& c, std::ostream* os) { *os << c.name; }

const OrdinaryCase kOrdinaryCorpus[] = {
    {"housing_estate", housing_estate, 0.3, 0.03, 5},
    {"house_inserted_often", house_inserted_often, 0.15, 0.02, 5},
    {"truetype_schedule", truetype_schedule, 0.3, 0.02, 5},
    {"truetype_spot_heights", truetype_spot_heights, 0.3, 0.05, 5},
    {"hatched_parcels", hatched_parcels, 1, 0.05, 3},
    {"filled_marker_arrays", filled_marker_arrays, 1, 0.05, 1},
    {"trees_turned", trees_turned, 1, 0.15, 3},
    {"photo_under_lines", photo_under_lines, 1.0 / 16, 0.05, 5},
    {"long_spline", long_spline, 1, 0.2, 1},
    {"fine_linetypes", fine_linetypes, 1, 0.1, 4},
    {"plan_in_one_block", plan_in_one_block, 1, 0.25, 5},
    {"contour_map", contour_map, 1, 0.25, 1},
    {"ceiling_wide_polylines", ceiling_wide_polylines, 1, 0.1, 1},
    {"perforated_plate_large", perforated_plate_large, 1, 0.25, 4},
    {"sprinklers_by_block", sprinklers_by_block, 1, 0.25, 5},
    {"text_tags", text_tags, 1, 0.15, 5},
    {"small_pumps", small_pumps, 1, 0.15, 6},
    {"many_trees", many_trees, 0.3, 0.05, 3},
    {"section_hatches", section_hatches, 1, 0.3, 5},
    {"text_block_sheet", text_block_sheet, 0.2, 0.02, 7},
    {"two_colour_arrays", two_colour_arrays, 1, 0.02, 3},
    {"dash_hatched_room", dash_hatched_room, 1, 0.6, 1},
    {"dashed_zigzag", dashed_zigzag, 1, 0.6, 4},
};

}  // namespace
