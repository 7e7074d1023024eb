// Gathered arrays: the cells of an array too many to hand the device one by one, placed from their
// stamp into a gather that keeps only the last of each line or fill on the same pixels in the same
// look, and handed to the device in order (see regen_stamp_gather.h).
#include "toolkit/display/regen_stamp_gather.h"

#include <cmath>
#include <cstring>

#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_stamp_play.h"
#include "toolkit/display/vec_output.h"

using namespace regen_stamp_play;

bool regen_stamp_gather(TkDrawing* drawing, RegenStampGather& gather, const RegenStamp& stamp, double x,
                        double y, int v) {
  try {
    return place(drawing, stamp, x, y, v, &gather);
  } catch (const std::bad_alloc&) {
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
    return true;
  }
}

void regen_stamp_gather_flush(TkDrawing* drawing, RegenStampGather& gather) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkUserData user = drawing->user_data;
  struct DeviceOnly {
    explicit DeviceOnly(bool on) : on_(on) {
      if (on_) vec_device_only(true);
    }
    ~DeviceOnly() {
      if (on_) vec_device_only(false);
    }
    bool on_;
  } device_only(gather.listed);
  try {
    for (const RegenStampGathered& item : gather.items) {
      if (!item.live) continue;
      if (item.colour != INT16_MIN) regen_set_color(drawing, item.colour);
      if (item.lineweight != INT16_MIN) regen_set_lineweight(drawing, item.lineweight);
      const int32_t* p = gather.points.data() + item.at;
      if (item.kind == kStampLine) {
        send_line(cb, user, p[0], p[1], p[2], p[3]);
      } else if (item.kind == kStampPolygon) {
        const int16_t range[2] = {0, int16_t(item.count - 1)};
        if (cb->fill_polygon) cb->fill_polygon(range, p, user);
      } else {
        if (cb->fill_loops) cb->fill_loops(p, gather.counts.data() + item.counts_at, item.count, user);
        cb->pen_x = cb->pen_y = kPenNowhere;
      }
    }
  } catch (const std::bad_alloc&) {
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
  }
  for (uint32_t slot : gather.used) gather.keys[slot] = 0;
  gather.used.clear();
  gather.items.clear();
  gather.points.clear();
  gather.counts.clear();
  gather.dead = 0;
}

namespace {

// A gathered fill's points on the device.
std::vector<int32_t> g_device_points;

// Items a gather holds before those a later one covers are dropped from it, or (when few are)
// what it holds goes out; its table has twice the slots.
constexpr size_t kGatherItems = size_t(1) << 16;
constexpr size_t kGatherSlots = 2 * kGatherItems;
constexpr uint64_t kLineKey = uint64_t(1) << 62, kFillKey = uint64_t(1) << 63;

// The slot of the key in the gather's table: its own, or the free one where it goes.
size_t slot_of(const RegenStampGather& g, uint64_t key) {
  uint64_t h = key * 0x9E3779B97F4A7C15ull;
  size_t slot = size_t(h >> 43) & (kGatherSlots - 1);
  while (g.keys[slot] && g.keys[slot] != key) slot = (slot + 1) & (kGatherSlots - 1);
  return slot;
}

// The item `index` found again by its key from now on.
void enter(RegenStampGather& g, size_t slot, uint64_t key, uint32_t index) {
  if (!g.keys[slot]) {
    g.keys[slot] = key;
    g.used.push_back(uint32_t(slot));
  }
  g.last[slot] = index;
}

// Drops the items a later one covers, keeping the order of the rest, and enters the rest anew.
void compact(RegenStampGather& g) {
  size_t n = 0, points = 0, counts = 0;
  for (const RegenStampGathered& seen : g.items) {
    if (!seen.live) continue;
    RegenStampGathered item = seen;
    size_t total = 2 * size_t(item.count);
    if (item.kind == kStampLoops) {
      total = 2 * points_of(&g.counts[item.counts_at], item.count);
      std::memmove(&g.counts[counts], &g.counts[item.counts_at], size_t(item.count) * sizeof(int32_t));
      item.counts_at = uint32_t(counts);
      counts += size_t(item.count);
    }
    std::memmove(&g.points[points], &g.points[item.at], total * sizeof(int32_t));
    item.at = uint32_t(points);
    points += total;
    g.items[n++] = item;
  }
  g.items.resize(n);
  g.points.resize(points);
  g.counts.resize(counts);
  for (uint32_t slot : g.used) g.keys[slot] = 0;
  g.used.clear();
  for (size_t i = 0; i < n; ++i)
    if (g.items[i].key) enter(g, slot_of(g, g.items[i].key), g.items[i].key, uint32_t(i));
  g.dead = 0;
}

// Room for another item: what a later one covers dropped, or what is held handed over.
void make_room(TkDrawing* drawing, RegenStampGather& g) {
  if (g.keys.empty()) {
    g.keys.assign(kGatherSlots, 0);
    g.last.assign(kGatherSlots, 0);
  }
  if (g.items.size() < kGatherItems) return;
  if (g.dead * 2 >= g.items.size()) compact(g);
  else regen_stamp_gather_flush(drawing, g);
}

// The look's number among the gather's (0xFFFF: too many to tell apart).
uint64_t look_of(RegenStampGather& g, int16_t colour, int16_t lineweight) {
  const std::pair<int16_t, int16_t> look{colour, lineweight};
  for (size_t k = 0; k < g.looks.size(); ++k)
    if (g.looks[k] == look) return k;
  if (g.looks.size() >= 0xFFFF) return 0xFFFF;
  g.looks.push_back(look);
  return g.looks.size() - 1;
}

// A line of a placement as the gather tells it apart: the start of its pixels on the device (when
// the lines go to the lists' recorder) or of the units that go there, the step to the end and the
// look, in one number; 0 for a line too long or too far out for it (told apart from none: it
// stays, which draws the same).
uint64_t line_key(RegenStampGather& g, const int32_t ends[4], int16_t colour, int16_t lineweight, bool* mapped) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  int32_t at[4] = {ends[0], ends[1], ends[2], ends[3]};
  *mapped = vec_device_point(cb, ends[0], ends[1], at) && vec_device_point(cb, ends[2], ends[3], at + 2);
  const int64_t dx = int64_t(at[2]) - at[0], dy = int64_t(at[3]) - at[1];
  const uint64_t look = look_of(g, colour, lineweight);
  if (at[0] < INT16_MIN || at[0] > INT16_MAX || at[1] < INT16_MIN || at[1] > INT16_MAX || dx < -64 || dx >= 64 ||
      dy < -64 || dy >= 64 || look >= 0xFFFF)
    return 0;
  return kLineKey | uint64_t(uint16_t(at[0])) << 46 | uint64_t(uint16_t(at[1])) << 30 | uint64_t(dx & 0x7F) << 23 |
         uint64_t(dy & 0x7F) << 16 | look;
}

// A line of no length as the gather's item goes out (see may_leave_out): its key (when it has
// one) steps nowhere.
bool no_length(const RegenStampGather& g, const RegenStampGathered& item) {
  if (item.kind != kStampLine) return false;
  if (item.key) return ((item.key >> 16) & 0x3FFF) == 0;
  const int32_t* p = &g.points[item.at];
  return p[0] == p[2] && p[1] == p[3];
}

// The device's ends of a line by its key (see line_key).
void key_ends(uint64_t key, int32_t out[4]) {
  out[0] = int16_t(uint16_t(key >> 46));
  out[1] = int16_t(uint16_t(key >> 30));
  out[2] = out[0] + int32_t(int8_t(uint8_t(((key >> 23) & 0x7F) << 1)) >> 1);
  out[3] = out[1] + int32_t(int8_t(uint8_t(((key >> 16) & 0x7F) << 1)) >> 1);
}

// How a line of key `key` (not 0) stands to the line or fill `before` it as they go out (see
// paints_surely): 1 when it surely paints its pixels, 0 when that is in doubt, -1 when it paints
// nothing that line does not (a line of no length going on from a line of its look ending on
// it). `tells`: the keys hold the device's pixels, or units the device takes one to a pixel.
[[gnu::always_inline]] inline int key_paints(uint64_t key, const RegenStampGathered* before, bool tells) {
  if (before && before->kind == kStampLoops) return 1;
  if (before && before->kind == kStampPolygon) return ((key >> 16) & 0x3FFF) != 0 && tells;
  if (((key >> 16) & 0x3FFF) != 0) return tells;
  if (!before || !before->key) return 0;
  int32_t p[4], c[4];
  key_ends(before->key, p);
  key_ends(key, c);
  const bool on_it = p[2] == c[0] && p[3] == c[1];
  if (on_it && (before->key & 0xFFFF) == (key & 0xFFFF)) return -1;
  return tells && !on_it;
}

// Whether the gather's item at `index`, covered by a later one, may be left out, seen from the
// item after it (see may_leave_out; after a fill a line begins a stroke whatever came before it).
bool may_leave_out_item(const RegenStampGather& g, uint32_t index) {
  if (size_t(index) + 1 >= g.items.size()) return true;
  const RegenStampGathered& item = g.items[index];
  const RegenStampGathered& next = g.items[index + 1];
  if (!no_length(g, next)) return true;
  return item.kind == kStampLine && item.key && next.key && no_length(g, item) && (item.key >> 16) == (next.key >> 16);
}

// A line of a placement into the gather, `ends` in the units it goes out in; `paints` as key_paints
// finds it from the item before it (or 0, in doubt).
void gather_line(TkDrawing* drawing, RegenStampGather& g, const int32_t ends[4], uint64_t key, bool mapped,
                 int16_t colour, int16_t lineweight, int paints) {
  make_room(drawing, g);
  const uint32_t index = uint32_t(g.items.size());
  if (key) {
    const size_t slot = slot_of(g, key);
    // Only a line that surely paints covers the same line before it, or the same line just
    // after it, which stands where that one stood once that one is left out.
    if (g.keys[slot] && (paints || g.last[slot] + 1 == index) && may_leave_out_item(g, g.last[slot])) {
      RegenStampGathered& before = g.items[g.last[slot]];
      before.live = false;
      ++g.dead;
      // Lines that share the device's pixels here need not share them at a closer view: the
      // lists recorded so serve no view magnified past this one.
      // (Not where the lists took the cells whole.)
      if (mapped && !g.listed && std::memcmp(&g.points[before.at], ends, 4 * sizeof(int32_t)) != 0)
        vec_note_summary(1.0, 1.0);
    }
    enter(g, slot, key, index);
  }
  g.items.push_back({key, kStampLine, true, colour, lineweight, 2, uint32_t(g.points.size()), 0});
  g.points.insert(g.points.end(), ends, ends + 4);
}

// A fill of a placement into the gather (its points in g_moved; a set of loops with its counts).
void gather_fill(TkDrawing* drawing, RegenStampGather& g, uint8_t kind, int16_t colour, int16_t lineweight,
                 size_t total, const int32_t* counts, int32_t loops) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  make_room(drawing, g);
  const int32_t count = kind == kStampLoops ? loops : int32_t(total);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(uint64_t(kind) << 32 | uint64_t(uint16_t(colour)) << 16 | uint16_t(lineweight));
  mix(uint64_t(uint32_t(count)));
  for (int32_t k = 0; counts && k < loops; ++k) mix(uint64_t(uint32_t(counts[k])));
  // Points that share their pixels share the fill's.
  std::vector<int32_t>& device = g_device_points;
  device.resize(2 * total);
  bool mapped = true;
  for (size_t i = 0; i < total && mapped; ++i)
    mapped = vec_device_point(cb, g_moved[2 * i], g_moved[2 * i + 1], &device[2 * i]);
  if (!mapped) device.assign(g_moved.begin(), g_moved.begin() + std::ptrdiff_t(2 * total));
  for (int32_t p : device) mix(uint64_t(uint32_t(p)));
  const uint64_t key = kFillKey | (h & (kFillKey - 1));
  const uint32_t index = uint32_t(g.items.size());
  const size_t slot = slot_of(g, key);
  if (g.keys[slot]) {
    RegenStampGathered& before = g.items[g.last[slot]];
    // The same hash of other points is another fill: both stay (the earlier no longer found).
    bool same = before.kind == kind && before.colour == colour && before.lineweight == lineweight &&
                before.count == count;
    for (int32_t k = 0; same && counts && k < loops; ++k) same = g.counts[before.counts_at + size_t(k)] == counts[k];
    for (size_t i = 0; same && i < total; ++i) {
      int32_t p[2] = {g.points[before.at + 2 * i], g.points[before.at + 2 * i + 1]};
      if (mapped) vec_device_point(cb, p[0], p[1], p);
      same = p[0] == device[2 * i] && p[1] == device[2 * i + 1];
    }
    if (same && may_leave_out_item(g, g.last[slot])) {
      before.live = false;
      ++g.dead;
      if (mapped && !g.listed && std::memcmp(&g.points[before.at], g_moved.data(), 2 * total * sizeof(int32_t)) != 0)
        vec_note_summary(1.0, 1.0);
    }
  }
  enter(g, slot, key, index);
  g.items.push_back({key, kind, true, colour, lineweight, count, uint32_t(g.points.size()), uint32_t(g.counts.size())});
  g.points.insert(g.points.end(), g_moved.begin(), g_moved.begin() + std::ptrdiff_t(2 * total));
  if (counts) g.counts.insert(g.counts.end(), counts, counts + loops);
}

// A placement's lines for the gather: where each goes out, how it is told apart, and whether a
// later line of the same placement covers it.
struct CellLine {
  int32_t ends[4];
  uint64_t key;
  int16_t colour, lineweight;  // the state the line is drawn in
  bool mapped, covered;
  bool beyond;         // past what the device's numbers hold: it does not go out
  uint8_t after_fill;  // a fill went out between it and the line before it (1), or may have (2)
  int8_t paints;       // see key_paints
  // With paints -1 and a key of the device's pixels: it paints nothing the line before it does in
  // the units it goes out in as well (no length there, going on from where that line ends), so
  // that what the lists hold of it draws nothing at a closer view either.
  bool nothing_in_units;
};
std::vector<CellLine> g_cell_lines;

// The ops of a placement at (x, y) into the display lists alone, as a placement that is not
// gathered hands the recorder every line and fill (regen_stamp.cpp's play_ops): the lists then
// hold what the exact road records of the cell, and serve a closer view, where the lines the
// gather leaves out for sharing the view's pixels with others stand apart. False, with nothing
// done, where the pass does not record.
bool list_cell(TkDrawing* drawing, const RegenStamp& stamp, double x, double y, int32_t dx, int32_t dy) {
  if (!vec_lists_only_begin()) return false;
  struct End {
    ~End() { vec_lists_only_end(); }
  } end;
  const int32_t* pts = stamp.points.data();
  // Lines that each go on from the one before go to the recorder together, as a placement's do.
  constexpr int32_t kLines = 64;
  int32_t from[2] = {0, 0}, batch[2 * kLines];
  int32_t count = 0;
  auto hand_over = [&] {
    if (count) vec_lists_lines(from[0], from[1], batch, count);
    count = 0;
  };
  auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (count && (x0 != batch[2 * count - 2] || y0 != batch[2 * count - 1] || count == kLines)) hand_over();
    if (!count) {
      from[0] = x0;
      from[1] = y0;
    }
    batch[2 * count] = x1;
    batch[2 * count + 1] = y1;
    ++count;
  };
  for (const RegenStampOp& op : stamp.ops) {
    if (!op.live) continue;
    if (op.kind != kStampPiece && op.kind != kStampLine) hand_over();
    switch (op.kind) {
      case kStampColour:
        vec_lists_colour(op.value);
        break;
      case kStampLineweight:
        vec_lists_lineweight(op.value);
        break;
      case kStampPiece: {
        const double* e = &stamp.ends[op.at];
        const double d[4] = {e[0] + x, e[1] + y, e[2] + x, e[3] + y};
        // As send_line: a line past what the device's numbers hold does not go out.
        if (!(std::fabs(d[0]) <= kPieceLimit && std::fabs(d[1]) <= kPieceLimit && std::fabs(d[2]) <= kPieceLimit &&
              std::fabs(d[3]) <= kPieceLimit))
          break;
        line(static_cast<int32_t>(d[0]), static_cast<int32_t>(d[1]), static_cast<int32_t>(d[2]),
             static_cast<int32_t>(d[3]));
        break;
      }
      case kStampLine:
        line(pts[op.at] + dx, pts[op.at + 1] + dy, pts[op.at + 2] + dx, pts[op.at + 3] + dy);
        break;
      case kStampPolygon:
        move_points(stamp, op, size_t(op.count), x, y, dx, dy);
        if (!no_area(op.count)) vec_lists_fill(g_moved.data(), op.count);
        break;
      case kStampLoops: {
        const int32_t* counts = stamp.counts.data() + op.counts_at;
        move_points(stamp, op, points_of(counts, op.count), x, y, dx, dy);
        vec_lists_loops(g_moved.data(), counts, op.count, drawing->user_data);
        break;
      }
    }
  }
  hand_over();
  return true;
}
// The keys of a placement's lines met so far (open addressing, a slot in use when its mark is
// the placement's).
std::vector<uint64_t> g_cell_keys;
std::vector<uint32_t> g_cell_marks;
std::vector<uint32_t> g_cell_lasts;
uint32_t g_cell_mark = 0;

}  // namespace

namespace regen_stamp_play {

// The ops a placement at (x, y) plays, into the gather instead of to the device. The lines a
// later line of the same cell covers are left out first, through a table of the cell's few keys,
// so that the gather's own table sees only those the cell leaves standing.
void gather_ops(TkDrawing* drawing, RegenStampGather& g, const RegenStamp& stamp, bool crowded_here, double x,
                double y, int32_t dx, int32_t dy) {
  g.listed = list_cell(drawing, stamp, x, y, dx, dy);
  const int32_t* pts = stamp.points.data();
  const size_t plays = crowded_here ? g_played.size() : stamp.ops.size();
  g_cell_lines.clear();
  // A line is drawn in the colour and weight the ops before it set, as on the device.
  int16_t colour = INT16_MIN, lineweight = INT16_MIN;
  uint8_t fill_since = 0;
  for (size_t k = 0; k < plays; ++k) {
    const RegenStampOp& op = stamp.ops[crowded_here ? g_played[k] : k];
    if (!op.live) continue;
    if (op.kind == kStampColour) colour = op.value;
    if (op.kind == kStampLineweight) lineweight = op.value;
    // (A polygon with no area does not go out.)
    if (op.kind == kStampLoops) fill_since = 1;
    if (op.kind == kStampPolygon && !fill_since) fill_since = 2;
    if (op.kind != kStampPiece && op.kind != kStampLine) continue;
    CellLine line{};
    line.colour = colour;
    line.lineweight = lineweight;
    line.after_fill = fill_since;
    fill_since = 0;
    if (op.kind == kStampPiece) {
      const double* e = &stamp.ends[op.at];
      const double d[4] = {e[0] + x, e[1] + y, e[2] + x, e[3] + y};
      // As send_line: a line past what the device's numbers hold does not go out.
      if (!(std::fabs(d[0]) <= kPieceLimit && std::fabs(d[1]) <= kPieceLimit && std::fabs(d[2]) <= kPieceLimit &&
            std::fabs(d[3]) <= kPieceLimit))
        line.covered = line.beyond = true;
      for (int i = 0; i < 4 && !line.covered; ++i) line.ends[i] = static_cast<int32_t>(d[i]);
    } else {
      const int32_t moved[4] = {pts[op.at] + dx, pts[op.at + 1] + dy, pts[op.at + 2] + dx, pts[op.at + 3] + dy};
      std::memcpy(line.ends, moved, sizeof moved);
    }
    if (!line.covered) line.key = line_key(g, line.ends, colour, lineweight, &line.mapped);
    g_cell_lines.push_back(line);
  }
  // Whether each line surely paints its pixels, from the line before it as they go out.
  const bool records = vec_records_lines(tk_display_callbacks);
  const RegenStampGathered* gathered_last = g.items.empty() ? nullptr : &g.items.back();
  const CellLine* out_before = nullptr;
  for (CellLine& line : g_cell_lines) {
    if (line.beyond) continue;
    if (line.after_fill == 2) {
      line.paints = 0;
    } else if (line.key) {
      RegenStampGathered before{};
      before.kind = line.after_fill ? kStampLoops : kStampLine;
      if (out_before) before.key = out_before->key;
      line.paints = int8_t(key_paints(line.key, out_before || line.after_fill ? &before : gathered_last,
                                      line.mapped || !records));
      if (line.paints < 0 && line.mapped) {
        // The line it goes on from (key_paints found one of its look ending on it): the cell's
        // line before it, or the last one gathered.
        const int32_t* from = out_before ? out_before->ends
                              : gathered_last && gathered_last->kind == kStampLine ? &g.points[gathered_last->at]
                                                                                   : nullptr;
        line.nothing_in_units = from && line.ends[0] == line.ends[2] && line.ends[1] == line.ends[3] &&
                                from[2] == line.ends[0] && from[3] == line.ends[1];
      }
    }
    out_before = &line;
  }
  size_t slots = 16;
  while (slots < 2 * g_cell_lines.size()) slots *= 2;
  if (g_cell_keys.size() < slots) {
    g_cell_keys.assign(slots, 0);
    g_cell_marks.assign(slots, 0);
    g_cell_lasts.assign(slots, 0);
  }
  if (++g_cell_mark == 0) {
    std::fill(g_cell_marks.begin(), g_cell_marks.end(), 0);
    g_cell_mark = 1;
  }
  // A line of no length as it goes out (see may_leave_out): its key (when it has one) steps
  // nowhere.
  auto no_length = [](const CellLine& l) {
    return l.key ? ((l.key >> 16) & 0x3FFF) == 0 : l.ends[0] == l.ends[2] && l.ends[1] == l.ends[3];
  };
  // As the stamps' choice (see leave_out_covered): a line of no length that paints nothing its line
  // before does goes; a line is covered by a later line that surely paints its pixels, or by the
  // same line kept just after it; and it is left out where the line after it as it was (as the
  // device joins lines) is not changed by that.
  const CellLine* after = nullptr;  // the line after the one looked at as it goes out
  const CellLine* kept = nullptr;   // the line kept after the one looked at
  for (size_t i = g_cell_lines.size(); i-- > 0;) {
    CellLine& line = g_cell_lines[i];
    const CellLine* next = after;
    const CellLine* kept_after = kept;
    if (!line.beyond) after = &line;
    if (line.covered) continue;
    if (!line.key) {
      kept = &line;
      continue;
    }
    if (line.paints < 0) {
      line.covered = true;
      // A line of no length on the device's pixels here, but not in the units the lists hold (a
      // ring of a fraction of a pixel drawn in many short lines), paints pixels of its own at a
      // closer view: the lists recorded so serve no view magnified past this one.
      if (line.mapped && !line.nothing_in_units && !g.listed) vec_note_summary(1.0, 1.0);
      continue;
    }
    kept = &line;
    if (next && no_length(*next) && !(no_length(line) && (line.key >> 16) == (next->key >> 16) && next->key))
      continue;
    size_t slot = size_t((line.key * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
    while (g_cell_marks[slot] == g_cell_mark && g_cell_keys[slot] != line.key) slot = (slot + 1) & (slots - 1);
    const bool marked = g_cell_marks[slot] == g_cell_mark;
    const CellLine* cover = marked ? &g_cell_lines[g_cell_lasts[slot]]
                                   : kept_after && kept_after->key == line.key ? kept_after : nullptr;
    if (cover) {
      line.covered = true;
      kept = kept_after;
      // Lines that share the device's pixels here need not share them at a closer view.
      if (line.mapped && !g.listed && std::memcmp(line.ends, cover->ends, sizeof line.ends) != 0)
        vec_note_summary(1.0, 1.0);
      continue;
    }
    if (line.paints > 0) {
      g_cell_marks[slot] = g_cell_mark;
      g_cell_keys[slot] = line.key;
      g_cell_lasts[slot] = uint32_t(i);
    }
  }
  colour = lineweight = INT16_MIN;
  size_t next_line = 0;
  for (size_t k = 0; k < plays; ++k) {
    const RegenStampOp& op = stamp.ops[crowded_here ? g_played[k] : k];
    if (!op.live) continue;
    switch (op.kind) {
      case kStampColour:
        colour = op.value;
        break;
      case kStampLineweight:
        lineweight = op.value;
        break;
      case kStampPiece:
      case kStampLine: {
        const CellLine& line = g_cell_lines[next_line++];
        // The line before it as it goes out is the one before it here, or one that does not
        // change what this one paints (see leave_out_covered); in doubt, 0.
        if (!line.covered)
          gather_line(drawing, g, line.ends, line.key, line.mapped, line.colour, line.lineweight, line.paints);
        break;
      }
      case kStampPolygon: {
        move_points(stamp, op, size_t(op.count), x, y, dx, dy);
        if (no_area(op.count)) break;
        gather_fill(drawing, g, kStampPolygon, colour, lineweight, size_t(op.count), nullptr, 0);
        break;
      }
      case kStampLoops: {
        const int32_t* counts = stamp.counts.data() + op.counts_at;
        const size_t total = points_of(counts, op.count);
        move_points(stamp, op, total, x, y, dx, dy);
        gather_fill(drawing, g, kStampLoops, colour, lineweight, total, counts, op.count);
        break;
      }
    }
  }
}

}  // namespace regen_stamp_play
