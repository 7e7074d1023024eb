// The cells of an array gathered before they go out, each line or fill that a later cell draws
// again on the same pixels left out: how a stamp is placed for the cells of an array too many to
// hand the device one by one. Not for: taking or placing a stamp (regen_stamp.h), nor choosing
// which arrays are gathered (regen_entity.cpp).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/display/regen_stamp.h"

struct TkDrawing;

// The cells of an array too many to hand the device one by one (more lines than several redraws
// of an ordinary drawing: a plate of a million holes), gathered before they go out. A line or fill
// that a later cell draws again on the same pixels in the same look covers every pixel the earlier
// one did, whatever came between: only the last of each goes out, in the order of those last ones.
// The picture is the one the cells placed in turn draw, in every colour they mix; what goes out is
// bounded by the pixels the array covers rather than by its cells.
struct RegenStampGathered {
  uint64_t key;  // in the gather's table (0: told apart from none)
  uint8_t kind;
  bool live;
  int16_t colour, lineweight;
  int32_t count;       // points of a polygon, loops of a set
  uint32_t at;         // into points: a line's ends, or a fill's points
  uint32_t counts_at;  // a set of loops: into counts
};
struct RegenStampGather {
  std::vector<RegenStampGathered> items;
  std::vector<int32_t> points;  // in the units the lines go out in
  std::vector<int32_t> counts;
  // A line by the pixels it covers (its ends on the device, or the units that go to it) and its
  // look; a fill by a hash of its kind, look and points there: to the last item of each (open
  // addressing, keys of 0 free), and the slots in use.
  std::vector<uint64_t> keys;
  std::vector<uint32_t> last;
  std::vector<uint32_t> used;
  std::vector<std::pair<int16_t, int16_t>> looks;  // colour, lineweight
  size_t dead = 0;
  // The cells went to the display lists whole as they were placed (the pass records): what is
  // gathered goes to the device alone.
  bool listed = false;
};
// Like regen_stamp_place, but what the cell draws is gathered until regen_stamp_gather_flush
// hands it over; false, with nothing gathered, for a cell to be drawn on the exact road (which
// must come after what is gathered: flush first).
bool regen_stamp_gather(TkDrawing* drawing, RegenStampGather& gather, const RegenStamp& stamp, double x,
                        double y, int v);
// Hands the device what is gathered, in order, and empties the gather.
void regen_stamp_gather_flush(TkDrawing* drawing, RegenStampGather& gather);
