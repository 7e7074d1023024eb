// What a stamp's placement and the gathered arrays share: the kinds of a stamp's ops, a line sent
// as the exact road sends it, a fill's points moved to a cell, and the placement itself (which
// hands a gathered array's cells to regen_stamp_gather.cpp). For those two modules only; the rest
// of the toolkit places stamps through regen_stamp.h and gathers through regen_stamp_gather.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/core/display_block.h"

struct TkDrawing;
struct RegenStamp;
struct RegenStampOp;
struct RegenStampGather;

namespace regen_stamp_play {

enum : uint8_t { kStampPiece, kStampLine, kStampColour, kStampLineweight, kStampPolygon, kStampLoops };

// The largest coordinate a line may have: it goes out as a 32-bit integer (as on the exact road).
constexpr double kPieceLimit = 2147483520.0;
// Where the pen stands when nobody knows (as after a set of loops).
constexpr int32_t kPenNowhere = -2000000000;

// The points of a set of loops.
inline size_t points_of(const int32_t* counts, int32_t loops) {
  size_t total = 0;
  for (int32_t k = 0; k < loops; ++k) total += size_t(counts[k]);
  return total;
}

// Scratch space for a fill's moved points, and the ops a crowded placement plays.
extern std::vector<int32_t> g_moved;
extern std::vector<uint32_t> g_played;

void send_line(TkDisplayCallbacks* cb, TkUserData user, double x0, double y0, double x1, double y1);
void move_points(const RegenStamp& stamp, const RegenStampOp& op, size_t count, double x, double y, int32_t dx,
                 int32_t dy);
bool no_area(int32_t count);

// A stamp placed at (x, y) (see regen_stamp_place), its ops into the gather when one is given.
bool place(TkDrawing* drawing, const RegenStamp& stamp, double x, double y, int v, RegenStampGather* gather);
// The ops a placement at (x, y) plays (the crowded choice in g_played when `crowded_here`), into
// the gather instead of to the device.
void gather_ops(TkDrawing* drawing, RegenStampGather& g, const RegenStamp& stamp, bool crowded_here, double x,
                double y, int32_t dx, int32_t dy);

}  // namespace regen_stamp_play
