// What one cell of a block insertion draws, taken once from the exact road and placed again for
// each further cell: the sub-pixel cull's way of drawing insertions and array cells of a pixel
// or two at the view. What is placed is the exact road's own output (its colours, lineweights,
// lines and fills, in the device's units), moved by a whole number of device units, so a cell
// looks as the exact road draws it, whatever colours its block mixes. Not for: deciding which
// insertions are small (regen_entity.cpp measures that), nor cells the view cuts (those are
// drawn on the exact road, which clips them).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "toolkit/core/display_block.h"

struct TkDrawing;

// The callbacks that reach the device, where its pen stands and what it was last told: what a walk
// that hands the device nothing of its own (a stamp being taken, a cell walked for its extents)
// puts back as it found it.
struct RegenDeviceSlots {
  TkMoveToFn moveto;
  TkLineToFn lineto;
  TkFillPolygonFn fill_polygon;
  TkFillLoopsFn fill_loops;
  TkColorFn color;
  TkLineweightFn lineweight;
  TkDrawPixelsFn draw_pixels;
  TkPictureRectFn picture_rect;
  TkImageQuadFn image_quad;
  int32_t pen_x, pen_y;
  int16_t last_colour, last_lineweight;
};
// The slots as they stand.
RegenDeviceSlots regen_device_slots();
void regen_put_device_slots(const RegenDeviceSlots& slots);

struct RegenStampOp {
  // kStampPiece (a line as the device's units before they are whole: at into ends), kStampLine
  // (a line in whole units), kStampColour, kStampLineweight, kStampPolygon, kStampLoops
  uint8_t kind;
  bool live;      // false once the same line in the same state comes later: that one covers it
  int16_t value;  // colour, lineweight
  int32_t count;  // points of a polygon, loops of a set
  uint32_t at;    // into points, or ends
  uint32_t counts_at;  // a set of loops: into counts
  // A fill whose points are kept as they were (in ends, from exact_at), made whole where each
  // cell stands.
  bool exact_points;
  uint32_t exact_at;
  // A line's weight (its colour is in value): the state it was drawn in.
  int16_t weight;
};

struct RegenStampLineKey {
  int32_t x0, y0, x1, y1;
  int16_t colour, lineweight;
  bool operator==(const RegenStampLineKey& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && colour == o.colour &&
           lineweight == o.lineweight;
  }
};
struct RegenStampLineKeyHash {
  size_t operator()(const RegenStampLineKey& k) const;
};
// A line kept as it was, by its ends to a thousandth of a unit: lines that close are one line
// wherever a cell stands, but for the rare placement that makes one end whole on either side of
// a unit's edge.
struct RegenStampPieceKey {
  int64_t x0, y0, x1, y1;
  int16_t colour, lineweight;
  bool operator==(const RegenStampPieceKey& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && colour == o.colour &&
           lineweight == o.lineweight;
  }
};
struct RegenStampPieceKeyHash {
  size_t operator()(const RegenStampPieceKey& k) const;
};

struct RegenStamp {
  std::vector<RegenStampOp> ops;
  // Lines as the exact road had them before they were made whole, about the cell's place: each
  // placement makes them whole where the cell stands, as the exact road does.
  std::vector<double> ends;  // x0, y0, x1, y1 each; then the points of fills kept so
  // Fill points offered before their fill reaches the stamp (absolute).
  std::vector<double> offered;
  std::vector<int32_t> points;  // x, y pairs; a line holds two
  std::vector<int32_t> counts;  // loops' point counts
  std::unordered_map<RegenStampLineKey, uint32_t, RegenStampLineKeyHash> lines;  // to its op
  std::unordered_map<RegenStampPieceKey, uint32_t, RegenStampPieceKeyHash> pieces;  // to its op
  // The box of all it draws (x0, y0, x1, y1), and what it adds to the drawing's extents (in the
  // device's units before they are whole: the extents are found from those).
  int32_t box[4];
  double extents[4];
  // Taken in a pass that found the drawing's extents: extents holds what it adds to them.
  bool extents_known = false;
  // It draws in one colour and one lineweight (found once it is taken).
  bool one_look = false;
  uint32_t live_ops = 0;
  // Grown past what is worth keeping line by line (thousands of lines under a pixel or two, as
  // blocks nested in blocks make): its lines are kept in whole units and placed to the nearest.
  bool coarse = false;
  // Something the stamp cannot hold went out (pixels, an image), or it grew past its bound:
  // the cells are drawn on the exact road.
  bool failed = false;
  // The device place of the cell it was taken from (the point its placements are measured
  // from), in the device's units.
  double origin[2] = {0, 0};
  // The lines a crowded placement hands over (see regen_stamp_place), chosen once for each phase
  // of a placement against the stamp's units rather than line by line at every cell: the parts of
  // a unit across and up at which some line's end goes over to the next whole unit, and for each
  // span between them (a phase) the ops played there, in order, each list ended by UINT32_MAX
  // (at, -1 until the phase is first met). Filled as placements meet phases; a stamp of more
  // phases than are worth keeping is chosen for line by line.
  mutable std::vector<double> phase_x, phase_y;
  mutable std::vector<int32_t> phase_at;
  mutable std::vector<uint32_t> phase_ops;
  mutable bool phases_known = false;
  // Whether its lines go to the lists' recorder in batches (-1 until found: see batches_pay in
  // the source).
  mutable int8_t batches_pay = -1;
  // The largest magnitude of any of its coordinates (ends and points), found with batches_pay.
  mutable double reach = 0;
  // Its lines went to the lists' recorder as it was taken: units the device maps several to a
  // pixel.
  bool lists = false;
  // State of the capture under way, and what it replaced.
  int16_t colour = 0, lineweight = 0;
  int32_t pen[2] = {0, 0};
  bool pen_set = false;
  struct Saved;
  Saved* saved = nullptr;
};

// The stamp being taken (null when none is): display generation hands it its lines before they
// are made whole (regen_stamp_take_piece), instead of to the device.
extern RegenStamp* regen_stamp_capture;
// Set while the cells placed belong to an array whose extents were taken from cells walked as the
// exact road walks them: a placement then adds nothing to the extents.
extern bool regen_stamp_extents_taken;
void regen_stamp_take_piece(double x0, double y0, double x1, double y1);
// A point of a fill as display generation had it before making it whole: the fill that then
// reaches the stamp with those points made whole is kept as they were.
void regen_stamp_take_fill_point(double x, double y);

// Starts taking what display generation draws into the stamp: nothing reaches the device, the
// viewport's rectangle does not cut what is drawn and nothing counts in the extents, until
// regen_stamp_end. Captures nest.
void regen_stamp_begin(RegenStamp* stamp, int v);
void regen_stamp_end(RegenStamp* stamp);
// Gives the device its callbacks back from a capture that goes no further (a pass that ends
// inside it); nothing once they are back. Never throws.
void regen_stamp_give_back(RegenStamp* stamp);
// Every capture under way given up so, innermost first, each stamp marked failed.
void regen_stamp_give_back_all();
// Draws the stamp of a cell whose place is (x, y) device units (the device place of its middle)
// to viewport v, as the exact road would have sent the same output from that cell, moved by
// whole units: false, with nothing drawn, when the moved stamp does not lie wholly inside the
// viewport's rectangle (the cell is then drawn on the exact road).
bool regen_stamp_place(TkDrawing* drawing, const RegenStamp& stamp, double x, double y, int v);
