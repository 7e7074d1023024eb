// Stamps: one cell's output on the exact road, kept and placed again for each further cell (see
// regen_stamp.h). While a stamp is taken, the display callbacks that reach the device are this
// module's: they keep each call instead of passing it on.
#include "toolkit/display/regen_stamp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_stamp_gather.h"
#include "toolkit/display/regen_stamp_play.h"
#include "toolkit/display/vec_output.h"

using namespace regen_stamp_play;

namespace {

// A stamp of more than this is not worth keeping: its cells are drawn on the exact road.
constexpr size_t kStampOps = 1 << 16;
constexpr size_t kStampPoints = 1 << 19;
// Lines a stamp for the lists' recorder keeps as they were before it keeps them in whole units
// (past this, blocks nested in blocks whose lines would cost more to take and place one by one
// than the few units they cover).
constexpr size_t kStampPieces = 1 << 13;
// A crowded stamp's lines kept as they were up to this many.
constexpr size_t kCrowdedPieces = 512;
// Parts of a unit to which lines kept as they were are told apart.
constexpr double kPieceGrain = 1024.0;
// What the viewport's rectangle is while a stamp is taken: nothing a cell draws is cut there.
constexpr double kOpenRect = 1.0e9;

void grow_box(int32_t box[4], int32_t x, int32_t y) {
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x);
  box[3] = std::max(box[3], y);
}

// Whether a line (ends a) that a later one covers may be left out when the line after it is b,
// each as its ends go out. A device draws a line of no length as a dot where it begins a stroke
// and draws nothing for it where it goes on from the line before (whose end a pen leaves
// unpainted): left out, a line before one of no length would change which of the two that one
// does, but for a line of no length at the same place, which leaves it as it was.
bool may_leave_out(const int32_t a[4], const int32_t b[4]) {
  if (b[0] != b[2] || b[1] != b[3]) return true;
  return a[0] == a[2] && a[1] == a[3] && a[0] == b[0] && a[1] == b[1];
}

// Whether a line (ends c) surely paints its pixels, to cover an earlier line of its look with:
// one of no length paints its dot only where it begins a stroke, so only after a set of loops
// (which leaves the pen nowhere), or after a line (ends p) that ends elsewhere (c's units being
// the device's). With nothing before it, the line before the placement may end on it; after a
// polygon (which leaves the pen where it was, or is not drawn where it has no area), so may the
// line before that.
enum class Before { kNothing, kLine };
bool paints_surely(const int32_t c[4], Before before, const int32_t p[4]) {
  if (c[0] != c[2] || c[1] != c[3]) return true;
  if (before == Before::kNothing) return false;
  return p[2] != c[0] || p[3] != c[1];
}

// Memory that fails while a stamp is taken ends the pass, told, as any failure of memory in a pass
// does: the callbacks the toolkit's walk calls never throw (an exception through its walk would
// leave what the walk holds behind), and the stamp, failed, is never placed.
void out_of_memory(RegenStamp* s) {
  s->failed = true;
  regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
}

bool room_for(RegenStamp* s, size_t points) {
  if (s->ops.size() + 1 > kStampOps || s->points.size() + 2 * points > kStampPoints) s->failed = true;
  return !s->failed;
}

void add_points(RegenStamp* s, const int32_t* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t x = points[2 * i], y = points[2 * i + 1];
    s->points.push_back(x);
    s->points.push_back(y);
    grow_box(s->box, x, y);
  }
}

void stamp_move(int32_t x, int32_t y, TkUserData) {
  RegenStamp* s = regen_stamp_capture;
  s->pen[0] = x;
  s->pen[1] = y;
  s->pen_set = true;
}

// Whether the stamp's line at `index`, covered by a later one, may be left out, seen from the op
// after it that draws (see may_leave_out): a line there that may be of no length where a cell is
// placed keeps it, but for one of no length at the same place in whole units.
bool may_leave_out_op(const RegenStamp* s, uint32_t index) {
  const RegenStampOp& op = s->ops[index];
  for (size_t k = size_t(index) + 1; k < s->ops.size(); ++k) {
    const RegenStampOp& next = s->ops[k];
    if (next.kind == kStampColour || next.kind == kStampLineweight) continue;
    if (next.kind == kStampLine) {
      const int32_t* b = &s->points[next.at];
      if (op.kind != kStampLine) return b[0] != b[2] || b[1] != b[3];
      return may_leave_out(&s->points[op.at], b);
    }
    if (next.kind != kStampPiece) return true;
    const double* e = &s->ends[next.at];
    return !(std::fabs(e[2] - e[0]) < 1 && std::fabs(e[3] - e[1]) < 1);
  }
  return true;
}

// Whether a line being taken (from (x0, y0) to (x1, y1) in the capture's units, whole or as they
// were) surely paints its pixels wherever the stamp is placed, from the op before it (see
// paints_surely): it has a length of a unit or more, or it begins a stroke (after a set of loops,
// or a line ending a unit or more away). Units that the device maps several to a pixel tell
// neither; and the same line of the same look just before it stands where that one stood once it
// is left out.
bool taken_paints(const RegenStamp* s, double x0, double y0, double x1, double y1, bool same_before) {
  if (same_before) return true;
  for (size_t k = s->ops.size(); k-- > 0;) {
    const RegenStampOp& op = s->ops[k];
    if (op.kind == kStampColour || op.kind == kStampLineweight) continue;
    if (op.kind == kStampLoops) return true;
    if (s->lists) return false;
    if (std::fabs(x1 - x0) >= 1 || std::fabs(y1 - y0) >= 1) return true;
    if (op.kind == kStampPolygon) return false;
    double p[2];
    if (op.kind == kStampLine) {
      p[0] = s->points[op.at + 2];
      p[1] = s->points[op.at + 3];
    } else {
      p[0] = s->ends[op.at + 2] + s->origin[0];
      p[1] = s->ends[op.at + 3] + s->origin[1];
    }
    return std::fabs(p[0] - x0) >= 1 || std::fabs(p[1] - y0) >= 1;
  }
  return false;
}

// A line in whole units. The same line in the same colour and weight drawn again later covers
// every pixel this one does, whatever came between, where the later one surely paints them: only
// the later one is kept.
void add_line(RegenStamp* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!room_for(s, 2)) return;
  const RegenStampLineKey key{x0, y0, x1, y1, s->colour, s->lineweight};
  const uint32_t index = uint32_t(s->ops.size());
  auto found = s->lines.find(key);
  if (found != s->lines.end()) {
    if (taken_paints(s, x0, y0, x1, y1, found->second + 1 == index) && may_leave_out_op(s, found->second)) {
      s->ops[found->second].live = false;
      --s->live_ops;
    }
    found->second = index;
  } else {
    s->lines.emplace(key, index);
  }
  s->ops.push_back({kStampLine, true, s->colour, 2, uint32_t(s->points.size()), 0, false, 0, s->lineweight});
  ++s->live_ops;
  const int32_t ends[4] = {x0, y0, x1, y1};
  add_points(s, ends, 2);
}

void stamp_line(int32_t x, int32_t y, TkUserData) {
  RegenStamp* s = regen_stamp_capture;
  const int32_t from[2] = {s->pen_set ? s->pen[0] : x, s->pen_set ? s->pen[1] : y};
  s->pen[0] = x;
  s->pen[1] = y;
  s->pen_set = true;
  try {
    add_line(s, from[0], from[1], x, y);
  } catch (const std::bad_alloc&) {
    out_of_memory(s);
  }
}

// The stamp's lines kept as they were go over to whole units (at the cell it was taken from),
// and keep only the last of each. Fills keep their points as they were (a few of them against
// thousands of lines): each cell still makes them whole where it stands, as the exact road does.
void make_coarse(RegenStamp* s) {
  s->coarse = true;
  std::vector<RegenStampOp> ops;
  ops.swap(s->ops);
  std::vector<double> ends;
  ends.swap(s->ends);
  s->lines.clear();
  s->pieces.clear();
  s->live_ops = 0;
  const int16_t colour = s->colour, lineweight = s->lineweight;
  for (const RegenStampOp& op : ops) {
    if (op.kind == kStampPiece) {
      if (!op.live) continue;
      const double* e = &ends[op.at];
      add_line(s, int32_t(e[0] + s->origin[0]), int32_t(e[1] + s->origin[1]), int32_t(e[2] + s->origin[0]),
               int32_t(e[3] + s->origin[1]));
      continue;
    }
    if (op.kind == kStampColour) s->colour = op.value;
    if (op.kind == kStampLineweight) s->lineweight = op.value;
    s->ops.push_back(op);
    RegenStampOp& kept = s->ops.back();
    if (kept.exact_points) {
      const size_t count =
          kept.kind == kStampLoops ? points_of(&s->counts[kept.counts_at], kept.count) : size_t(kept.count);
      kept.exact_at = uint32_t(s->ends.size());
      s->ends.insert(s->ends.end(), ends.begin() + std::ptrdiff_t(op.exact_at),
                     ends.begin() + std::ptrdiff_t(op.exact_at + 2 * count));
    }
    if (op.live) ++s->live_ops;
  }
  s->colour = colour;
  s->lineweight = lineweight;
}

void stamp_state(uint8_t kind, int16_t value) {
  RegenStamp* s = regen_stamp_capture;
  if (!room_for(s, 0)) return;
  (kind == kStampColour ? s->colour : s->lineweight) = value;
  try {
    s->ops.push_back({kind, true, value, 0, 0, 0, false, 0, 0});
  } catch (const std::bad_alloc&) {
    out_of_memory(s);
    return;
  }
  ++s->live_ops;
}

void stamp_colour(int16_t colour, TkUserData) { stamp_state(kStampColour, colour); }
void stamp_lineweight(int16_t lineweight, TkUserData) { stamp_state(kStampLineweight, lineweight); }

// Keeps the fill's points as they were before they were made whole when the points offered last
// are those: the op then refers to them in ends.
void keep_exact_points(RegenStamp* s, RegenStampOp& op, const int32_t* points, size_t count) {
  if (s->offered.size() < 2 * count) return;
  const double* d = s->offered.data() + s->offered.size() - 2 * count;
  for (size_t i = 0; i < 2 * count; ++i)
    if (static_cast<int32_t>(d[i]) != points[i]) return;
  op.exact_points = true;
  op.exact_at = uint32_t(s->ends.size());
  for (size_t i = 0; i < count; ++i) {
    s->ends.push_back(d[2 * i] - s->origin[0]);
    s->ends.push_back(d[2 * i + 1] - s->origin[1]);
  }
}

void stamp_polygon(const int16_t range[2], const int32_t* points, TkUserData) {
  RegenStamp* s = regen_stamp_capture;
  const int32_t count = range[1] - range[0] + 1;
  if (count <= 0 || !room_for(s, size_t(count))) return;
  RegenStampOp op{kStampPolygon, true, 0, count, uint32_t(s->points.size()), 0, false, 0, 0};
  try {
    add_points(s, points + 2 * range[0], size_t(count));
    keep_exact_points(s, op, points + 2 * range[0], size_t(count));
    s->offered.clear();
    s->ops.push_back(op);
  } catch (const std::bad_alloc&) {
    out_of_memory(s);
    return;
  }
  ++s->live_ops;
}

void stamp_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
  RegenStamp* s = regen_stamp_capture;
  size_t total = 0;
  for (int32_t k = 0; k < loops; ++k) total += size_t(std::max(counts[k], 0));
  if (loops <= 0 || !room_for(s, total)) return;
  RegenStampOp op{kStampLoops, true, 0, loops, uint32_t(s->points.size()), uint32_t(s->counts.size()), false, 0, 0};
  try {
    s->counts.insert(s->counts.end(), counts, counts + loops);
    add_points(s, points, total);
    keep_exact_points(s, op, points, total);
    s->offered.clear();
    s->ops.push_back(op);
  } catch (const std::bad_alloc&) {
    out_of_memory(s);
    return;
  }
  ++s->live_ops;
}

// Pixels and pictures are the device's own business: a cell that draws them cannot be placed.
void stamp_pixels(const uint8_t*, int32_t, TkUserData) { regen_stamp_capture->failed = true; }
void stamp_picture(const TkPictureRect*, TkUserData) { regen_stamp_capture->failed = true; }
void stamp_quad(const TkImageRecord*, TkUserData) { regen_stamp_capture->failed = true; }

}  // namespace

namespace regen_stamp_play {

// Stamps are taken and placed while a pass draws: scratch space for moved points.
std::vector<int32_t> g_moved;
// The ops a crowded placement plays.
std::vector<uint32_t> g_played;

}  // namespace regen_stamp_play

namespace {

// Scratch space for the lines of a crowded placement that a later one covers.
std::vector<uint8_t> g_skip;
// Lines of one placement told apart: open addressing over a table kept from placement to
// placement (a slot is in use when its mark is the placement's), not a node a line.
class LineSet {
 public:
  void start(size_t lines) {
    size_t slots = 16;
    while (slots < 2 * lines) slots *= 2;
    if (keys_.size() < slots) {
      keys_.resize(slots);
      marks_.assign(slots, 0);
      mark_ = 0;
    }
    mask_ = slots - 1;
    if (++mark_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0);
      mark_ = 1;
    }
  }
  // Whether the line is in the set; one that is not goes in when `add`.
  bool seen(const RegenStampLineKey& key, bool add) {
    size_t slot = RegenStampLineKeyHash()(key) & mask_;
    while (marks_[slot] == mark_ && !(keys_[slot] == key)) slot = (slot + 1) & mask_;
    if (marks_[slot] == mark_) return true;
    if (add) {
      marks_[slot] = mark_;
      keys_[slot] = key;
    }
    return false;
  }

 private:
  std::vector<RegenStampLineKey> keys_;
  std::vector<uint32_t> marks_;
  uint32_t mark_ = 0;
  size_t mask_ = 0;
};
LineSet g_seen;
// A placement's lines and fills in the order they go out, each line with its ends where they go.
struct LineEnds {
  uint32_t op;
  bool fill;
  bool paints;  // surely, to cover the same line before it (see line_paints); for a fill: a set
                // of loops, after which the next line begins a stroke
  int32_t ends[4];
};
std::vector<LineEnds> g_line_ends;

// Whether the last line of g_line_ends surely paints its pixels, the line or fill before it
// there (see paints_surely). A line of no length after the same line of its look stands where that
// one stood once that one is left out (it is covered, and may be: see may_leave_out), and paints
// as that one would have.
void line_paints(const RegenStamp& stamp) {
  LineEnds& l = g_line_ends.back();
  const size_t n = g_line_ends.size() - 1;
  if (l.fill) {
    const RegenStampOp& op = stamp.ops[l.op];
    l.paints = op.kind == kStampLoops;
    return;
  }
  if (n == 0) {
    l.paints = paints_surely(l.ends, Before::kNothing, l.ends);
    return;
  }
  const LineEnds& p = g_line_ends[n - 1];
  if (p.fill) {
    l.paints = p.paints || (l.ends[0] != l.ends[2] || l.ends[1] != l.ends[3]);
    return;
  }
  const RegenStampOp& a = stamp.ops[p.op];
  const RegenStampOp& b = stamp.ops[l.op];
  if (std::memcmp(p.ends, l.ends, sizeof l.ends) == 0 && a.value == b.value && a.weight == b.weight) {
    l.paints = p.paints;
    return;
  }
  l.paints = paints_surely(l.ends, Before::kLine, p.ends);
}

// Leaves out of g_line_ends (each line's `paints` found) the lines that change no pixel of the
// placement's picture, latest first, and tells how many: a line of no length going on from a line
// of its look that ends on it (the device paints nothing for it, or the dot that line ends on), and
// a line that a later one of its look covers (one that surely paints them, or the same line kept
// just after it, which then stands where it stood) where the line after it, as it was, is not
// changed by that (see may_leave_out; the device joins a line to the one before it when it goes
// straight on, and such a pair is drawn otherwise than either line alone). same_look(a, b) of two
// lines; seen(l, add) whether a later line that surely paints covers l's pixels, l going in when
// `add`; drop(l) leaves l out.
template <typename SameLook, typename Seen, typename Drop>
uint64_t leave_out_covered(SameLook same_look, Seen seen, Drop drop) {
  uint64_t dropped = 0;
  const LineEnds* after = nullptr;  // the line kept after the one looked at (none after a fill)
  int32_t next[4] = {0, 0, 1, 1};   // the ends of the line after it as it was; after a fill, a
                                    // line begins a stroke
  for (size_t n = g_line_ends.size(); n-- > 0;) {
    const LineEnds& l = g_line_ends[n];
    if (l.fill) {
      next[0] = next[1] = 0, next[2] = next[3] = 1;
      after = nullptr;
      continue;
    }
    const int32_t* e = l.ends;
    if (e[0] == e[2] && e[1] == e[3] && n > 0) {
      const LineEnds& p = g_line_ends[n - 1];
      if (!p.fill && p.ends[2] == e[0] && p.ends[3] == e[1] && same_look(p, l)) {
        drop(l);
        ++dropped;
        std::memcpy(next, e, sizeof next);
        continue;
      }
    }
    const bool covered = seen(l, l.paints) || (after && std::memcmp(after->ends, e, sizeof next) == 0 &&
                                               same_look(*after, l));
    if (covered && may_leave_out(e, next)) {
      drop(l);
      ++dropped;
      std::memcpy(next, e, sizeof next);
      continue;
    }
    std::memcpy(next, e, sizeof next);
    after = &l;
  }
  return dropped;
}
// Phases of a stamp worth keeping the choice of, and op numbers kept for them all.
constexpr size_t kPhases = 1 << 12;
constexpr size_t kPhaseOps = 1 << 15;

}  // namespace

namespace regen_stamp_play {

// A line of a placement, as regen_output hands a piece to the device: a move only where the pen
// is elsewhere; into the stamp being taken, when one is.
void send_line(TkDisplayCallbacks* cb, TkUserData user, double x0, double y0, double x1, double y1) {
  if (regen_stamp_capture) {
    regen_stamp_take_piece(x0, y0, x1, y1);
    return;
  }
  if (!(std::fabs(x0) <= kPieceLimit && std::fabs(y0) <= kPieceLimit && std::fabs(x1) <= kPieceLimit &&
        std::fabs(y1) <= kPieceLimit))
    return;
  const int32_t sx = static_cast<int32_t>(x0), sy = static_cast<int32_t>(y0);
  if ((sx != cb->pen_x || sy != cb->pen_y) && cb->moveto) cb->moveto(sx, sy, user);
  const int32_t ex = static_cast<int32_t>(x1), ey = static_cast<int32_t>(y1);
  cb->pen_x = ex;
  cb->pen_y = ey;
  if (cb->lineto) cb->lineto(ex, ey, user);
}

// A fill's points where the cell at (x, y) puts them: made whole there as the exact road makes
// them, or moved by whole units when only those were kept.
void move_points(const RegenStamp& stamp, const RegenStampOp& op, size_t count, double x, double y, int32_t dx,
                 int32_t dy) {
  g_moved.resize(2 * count);
  if (op.exact_points) {
    const double* d = &stamp.ends[op.exact_at];
    for (size_t i = 0; i < count; ++i) {
      g_moved[2 * i] = static_cast<int32_t>(d[2 * i] + x);
      g_moved[2 * i + 1] = static_cast<int32_t>(d[2 * i + 1] + y);
    }
    return;
  }
  const int32_t* pts = stamp.points.data() + op.at;
  for (size_t i = 0; i < count; ++i) {
    g_moved[2 * i] = pts[2 * i] + dx;
    g_moved[2 * i + 1] = pts[2 * i + 1] + dy;
  }
}

// As the exact road: a polygon whose moved points (in g_moved) all stand on one row or column is
// no fill.
bool no_area(int32_t count) {
  bool same_x = true, same_y = true;
  for (int32_t i = 1; i < count; ++i) {
    same_x = same_x && g_moved[2 * size_t(i)] == g_moved[0];
    same_y = same_y && g_moved[2 * size_t(i) + 1] == g_moved[1];
  }
  return count <= 1 || same_x || same_y;
}

}  // namespace regen_stamp_play

namespace {

// A placement into a stamp being taken offers that stamp the fill's points as they were.
void offer_points(const RegenStamp& stamp, const RegenStampOp& op, size_t count, double x, double y) {
  if (!op.exact_points) return;
  const double* d = &stamp.ends[op.exact_at];
  for (size_t i = 0; i < count; ++i) regen_stamp_take_fill_point(d[2 * i] + x, d[2 * i + 1] + y);
}

// The part of a unit at which floor(e + f) goes over to the next whole number as f runs over
// [0, 1): none when e is whole.
void add_break(std::vector<double>* breaks, double e) {
  const double f = std::ceil(e) - e;
  if (f > 0 && f < 1) breaks->push_back(f);
}

// What the phases of a stamp hang on, found once: the breaks of each line's ends kept as they
// were, and of the rounding of whole-unit lines' moves (x - origin to the nearest).
void find_phases(const RegenStamp& stamp) {
  stamp.phases_known = true;
  stamp.phase_x.clear();
  stamp.phase_y.clear();
  bool whole_lines = false;
  for (size_t i = 0; i < stamp.ops.size(); ++i) {
    const RegenStampOp& op = stamp.ops[i];
    if (!op.live || (op.kind != kStampPiece && op.kind != kStampLine)) continue;
    if (op.kind == kStampLine) {
      whole_lines = true;
    } else {
      const double* e = &stamp.ends[op.at];
      add_break(&stamp.phase_x, e[0]);
      add_break(&stamp.phase_x, e[2]);
      add_break(&stamp.phase_y, e[1]);
      add_break(&stamp.phase_y, e[3]);
    }
  }
  if (whole_lines)
    for (int axis = 0; axis < 2; ++axis) {
      const double o = stamp.origin[axis] - std::floor(stamp.origin[axis]);
      for (double f : {o + 0.5, o - 0.5})
        if (f > 0 && f < 1) (axis ? stamp.phase_y : stamp.phase_x).push_back(f);
    }
  for (std::vector<double>* b : {&stamp.phase_x, &stamp.phase_y}) {
    std::sort(b->begin(), b->end());
    b->erase(std::unique(b->begin(), b->end()), b->end());
  }
  const size_t phases = (stamp.phase_x.size() + 1) * (stamp.phase_y.size() + 1);
  stamp.phase_at.assign(phases <= kPhases ? phases : 0, -1);
  stamp.phase_ops.clear();
}

// The ops of a crowded placement into g_played, in order: every live op but the lines a later
// line of the same look covers, told apart in the stamp's units at the phase (fx, fy) of the
// placement (the parts of a unit of its place): wherever a cell of that phase stands, the same
// lines share their units, and so share every pixel at any view.
void choose_in_units(const RegenStamp& stamp, double fx, double fy) {
  g_seen.start(stamp.live_ops);
  g_skip.assign(stamp.ops.size(), 0);
  const double o[2] = {stamp.origin[0] - std::floor(stamp.origin[0]), stamp.origin[1] - std::floor(stamp.origin[1])};
  const int32_t shift[2] = {int32_t(std::nearbyint(fx - o[0]) - std::floor(stamp.origin[0])),
                            int32_t(std::nearbyint(fy - o[1]) - std::floor(stamp.origin[1]))};
  // Each line's units, forwards (a line's dot hangs on the line before it), as the op numbers' ends;
  // a fill as its op number with no ends.
  g_line_ends.clear();
  for (size_t i = 0; i < stamp.ops.size(); ++i) {
    const RegenStampOp& op = stamp.ops[i];
    if (!op.live) continue;
    if (op.kind == kStampPolygon || op.kind == kStampLoops) {
      g_line_ends.push_back({uint32_t(i), true, true, {0, 0, 0, 0}});
      continue;
    }
    if (op.kind != kStampPiece && op.kind != kStampLine) continue;
    LineEnds l{uint32_t(i), false, false, {}};
    if (op.kind == kStampPiece) {
      const double* e = &stamp.ends[op.at];
      l.ends[0] = int32_t(std::floor(e[0] + fx));
      l.ends[1] = int32_t(std::floor(e[1] + fy));
      l.ends[2] = int32_t(std::floor(e[2] + fx));
      l.ends[3] = int32_t(std::floor(e[3] + fy));
    } else {
      const int32_t* q = &stamp.points[op.at];
      l.ends[0] = q[0] + shift[0];
      l.ends[1] = q[1] + shift[1];
      l.ends[2] = q[2] + shift[0];
      l.ends[3] = q[3] + shift[1];
    }
    g_line_ends.push_back(l);
    line_paints(stamp);
  }
  leave_out_covered(
      [&](const LineEnds& a, const LineEnds& b) {
        return stamp.ops[a.op].value == stamp.ops[b.op].value && stamp.ops[a.op].weight == stamp.ops[b.op].weight;
      },
      [&](const LineEnds& l, bool add) {
        const RegenStampOp& op = stamp.ops[l.op];
        return g_seen.seen({l.ends[0], l.ends[1], l.ends[2], l.ends[3], op.value, op.weight}, add);
      },
      [&](const LineEnds& l) { g_skip[l.op] = 1; });
  g_played.clear();
  for (size_t i = 0; i < stamp.ops.size(); ++i)
    if (stamp.ops[i].live && !g_skip[i]) g_played.push_back(uint32_t(i));
}

// The ops a crowded placement at (x, y) plays, in the stamp's units, into g_played: kept for its
// phase when the stamp keeps its phases. Whether they were told apart anew (not kept).
bool choose_for_phase(const RegenStamp& stamp, double x, double y) {
  if (!stamp.phases_known) find_phases(stamp);
  const double fx = x - std::floor(x), fy = y - std::floor(y);
  const size_t ix = size_t(std::upper_bound(stamp.phase_x.begin(), stamp.phase_x.end(), fx) - stamp.phase_x.begin());
  const size_t iy = size_t(std::upper_bound(stamp.phase_y.begin(), stamp.phase_y.end(), fy) - stamp.phase_y.begin());
  // The middle of the phase's span stands for it: every line's units are the same all through.
  auto middle = [](const std::vector<double>& b, size_t i) {
    return ((i ? b[i - 1] : 0.0) + (i < b.size() ? b[i] : 1.0)) / 2;
  };
  const size_t phase = ix * (stamp.phase_y.size() + 1) + iy;
  if (phase < stamp.phase_at.size() && stamp.phase_at[phase] >= 0) {
    g_played.clear();
    for (const uint32_t* k = &stamp.phase_ops[size_t(stamp.phase_at[phase])]; *k != UINT32_MAX; ++k)
      g_played.push_back(*k);
    return false;
  }
  choose_in_units(stamp, middle(stamp.phase_x, ix), middle(stamp.phase_y, iy));
  if (phase < stamp.phase_at.size() && stamp.phase_ops.size() + g_played.size() + 1 <= kPhaseOps) {
    stamp.phase_at[phase] = int32_t(stamp.phase_ops.size());
    stamp.phase_ops.insert(stamp.phase_ops.end(), g_played.begin(), g_played.end());
    stamp.phase_ops.push_back(UINT32_MAX);
  }
  return true;
}

}  // namespace

bool regen_stamp_extents_taken = false;
RegenStamp* regen_stamp_capture = nullptr;

void regen_stamp_take_fill_point(double x, double y) {
  RegenStamp* s = regen_stamp_capture;
  if (s->offered.size() < kStampPoints) {
    try {
      s->offered.push_back(x);
      s->offered.push_back(y);
    } catch (const std::bad_alloc&) {
      out_of_memory(s);
    }
  }
}

namespace {

void take_piece(RegenStamp* s, double x0, double y0, double x1, double y1);

}  // namespace

void regen_stamp_take_piece(double x0, double y0, double x1, double y1) {
  RegenStamp* s = regen_stamp_capture;
  if (s->failed) return;
  try {
    take_piece(s, x0, y0, x1, y1);
  } catch (const std::bad_alloc&) {
    out_of_memory(s);
  }
}

namespace {

void take_piece(RegenStamp* s, double x0, double y0, double x1, double y1) {
  if (!(std::fabs(x0) <= kPieceLimit && std::fabs(y0) <= kPieceLimit && std::fabs(x1) <= kPieceLimit &&
        std::fabs(y1) <= kPieceLimit))
    return;
  if (s->coarse) {
    add_line(s, int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1));
    return;
  }
  if (!room_for(s, 2)) return;
  const double rel[4] = {x0 - s->origin[0], y0 - s->origin[1], x1 - s->origin[0], y1 - s->origin[1]};
  const RegenStampPieceKey key{std::llround(rel[0] * kPieceGrain), std::llround(rel[1] * kPieceGrain),
                               std::llround(rel[2] * kPieceGrain), std::llround(rel[3] * kPieceGrain),
                               s->colour, s->lineweight};
  const uint32_t index = uint32_t(s->ops.size());
  auto found = s->pieces.find(key);
  if (found != s->pieces.end()) {
    if (taken_paints(s, x0, y0, x1, y1, found->second + 1 == index) && may_leave_out_op(s, found->second)) {
      s->ops[found->second].live = false;
      --s->live_ops;
    }
    found->second = index;
  } else {
    s->pieces.emplace(key, index);
  }
  s->ops.push_back({kStampPiece, true, s->colour, 2, uint32_t(s->ends.size()), 0, false, 0, s->lineweight});
  ++s->live_ops;
  s->ends.insert(s->ends.end(), rel, rel + 4);
  const int32_t ends[4] = {int32_t(std::floor(x0)), int32_t(std::floor(y0)), int32_t(std::ceil(x1)),
                           int32_t(std::ceil(y1))};
  // The box holds the line wherever a placement's whole units put it.
  grow_box(s->box, std::min(ends[0], ends[2]) - 1, std::min(ends[1], ends[3]) - 1);
  grow_box(s->box, std::max(ends[0], ends[2]) + 1, std::max(ends[1], ends[3]) + 1);
  // Whole units placed to the nearest are finer than a pixel only where the lists' recorder takes
  // the lines; on the device's own pixels (a print, a picture drawn without the lists) they would
  // move a cell's pixels and let its colours cover one another otherwise than the exact road's
  // (nested symbols of four colours printed on a page of 1600 x 1200: 3,804 pixels): there the
  // lines stay as they were, placed where the exact road places them, up to the stamp's room.
  if (s->live_ops > kStampPieces && s->lists) make_coarse(s);
}

}  // namespace

size_t RegenStampPieceKeyHash::operator()(const RegenStampPieceKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : {k.x0, k.y0, k.x1, k.y1, int64_t(k.colour) << 16 | uint16_t(k.lineweight)})
    h = (h ^ uint64_t(v)) * 1099511628211ull;
  return size_t(h ^ h >> 29);
}

size_t RegenStampLineKeyHash::operator()(const RegenStampLineKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (int32_t v : {k.x0, k.y0, k.x1, k.y1, int32_t(k.colour) << 16 | uint16_t(k.lineweight)})
    h = (h ^ uint32_t(v)) * 1099511628211ull;
  return size_t(h ^ h >> 29);
}

RegenDeviceSlots regen_device_slots() {
  const TkDisplayCallbacks* cb = tk_display_callbacks;
  const TkRegenContext& r = tk_regen;
  return {cb->moveto,       cb->lineto,       cb->fill_polygon, cb->fill_loops, cb->color,
          cb->lineweight,   cb->draw_pixels,  cb->picture_rect, cb->image_quad, cb->pen_x,
          cb->pen_y,        r.last_colour,    r.last_lineweight};
}

void regen_put_device_slots(const RegenDeviceSlots& s) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  cb->moveto = s.moveto;
  cb->lineto = s.lineto;
  cb->fill_polygon = s.fill_polygon;
  cb->fill_loops = s.fill_loops;
  cb->color = s.color;
  cb->lineweight = s.lineweight;
  cb->draw_pixels = s.draw_pixels;
  cb->picture_rect = s.picture_rect;
  cb->image_quad = s.image_quad;
  cb->pen_x = s.pen_x;
  cb->pen_y = s.pen_y;
  r.last_colour = s.last_colour;
  r.last_lineweight = s.last_lineweight;
}

struct RegenStamp::Saved {
  RegenDeviceSlots device;
  double rect[4];
  TkDisplayState* host;
  RegenStamp* outer;
  int v;
  // What the cell adds to the extents is found as the exact road finds it, into a copy of the
  // display state that collects it (null when the pass has none).
  TkDisplayState* collector;
};

void regen_stamp_begin(RegenStamp* stamp, int v) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  // (Inside a stamp being taken, as that one's lines go.)
  stamp->lists = regen_stamp_capture ? regen_stamp_capture->lists : vec_records_lines(cb);
  stamp->batches_pay = -1;
  stamp->saved = new RegenStamp::Saved{regen_device_slots(), {}, r.host, regen_stamp_capture, v, nullptr};
  std::memcpy(stamp->saved->rect, r.state->viewports[v].rect, sizeof stamp->saved->rect);
  stamp->box[0] = stamp->box[1] = INT32_MAX;
  stamp->box[2] = stamp->box[3] = INT32_MIN;
  stamp->extents[0] = stamp->extents[1] = 1e300;
  stamp->extents[2] = stamp->extents[3] = -1e300;
  stamp->colour = stamp->lineweight = INT16_MIN;
  stamp->pen_set = false;
  cb->moveto = stamp_move;
  cb->lineto = stamp_line;
  cb->fill_polygon = stamp_polygon;
  // A device without the slot that fills several loops at once is handed a fill with holes as
  // polygons on the exact road: the stamp takes them as such, since a set of loops placed there
  // would reach no slot and draw nothing.
  cb->fill_loops = stamp->saved->device.fill_loops ? stamp_loops : nullptr;
  cb->color = stamp_colour;
  cb->lineweight = stamp_lineweight;
  cb->draw_pixels = stamp_pixels;
  cb->picture_rect = stamp_picture;
  cb->image_quad = stamp_quad;
  // Whatever the device was last told, the cell says all it needs: its first colour, weight and
  // move are kept.
  cb->pen_x = cb->pen_y = kPenNowhere;
  r.last_colour = INT16_MIN;
  r.last_lineweight = INT16_MIN;
  double* rect = r.state->viewports[v].rect;
  const bool flip_x = rect[0] > rect[2], flip_y = rect[1] > rect[3];
  rect[flip_x ? 2 : 0] = -kOpenRect;
  rect[flip_x ? 0 : 2] = kOpenRect;
  rect[flip_y ? 3 : 1] = -kOpenRect;
  rect[flip_y ? 1 : 3] = kOpenRect;
  // Each placement counts in the extents where it lands, this one too.
  if (r.host) {
    stamp->saved->collector = new TkDisplayState(*r.host);
    stamp->saved->collector->drawn[0] = stamp->saved->collector->drawn[1] = 1e300;
    stamp->saved->collector->drawn[2] = stamp->saved->collector->drawn[3] = -1e300;
  }
  r.host = stamp->saved->collector;
  regen_stamp_capture = stamp;
}

namespace {

// Many lines in a few units: more lines than whole-unit lines could tell apart.
bool crowded(const RegenStamp& stamp) {
  if (stamp.box[0] > stamp.box[2]) return false;
  const uint64_t span = uint64_t(stamp.box[2] - stamp.box[0] + 3) * uint64_t(stamp.box[3] - stamp.box[1] + 3);
  return stamp.live_ops > 4 * span;
}

}  // namespace

void regen_stamp_give_back(RegenStamp* stamp) {
  if (!stamp || !stamp->saved) return;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  const RegenStamp::Saved& s = *stamp->saved;
  regen_put_device_slots(s.device);
  std::memcpy(r.state->viewports[s.v].rect, s.rect, sizeof s.rect);
  r.host = s.host;
  regen_stamp_capture = s.outer;
  if (s.collector) {
    stamp->extents_known = !s.collector->extents_drawn && cb->bounded;
    std::memcpy(stamp->extents, s.collector->drawn, sizeof stamp->extents);
    for (int i = 0; i < 2; ++i) {
      stamp->extents[i] -= stamp->origin[i];
      stamp->extents[i + 2] -= stamp->origin[i];
    }
    delete s.collector;
  }
  delete stamp->saved;
  stamp->saved = nullptr;
}

void regen_stamp_give_back_all() {
  while (RegenStamp* stamp = regen_stamp_capture) {
    stamp->failed = true;
    regen_stamp_give_back(stamp);
    // A capture whose record is lost cannot be unwound further: the callbacks are the device's.
    if (regen_stamp_capture == stamp) regen_stamp_capture = nullptr;
  }
}

void regen_stamp_end(RegenStamp* stamp) {
  // The device's callbacks first: nothing after them may leave the stamp's in place.
  regen_stamp_give_back(stamp);
  if (stamp->failed) {
    stamp->lines.clear();
    stamp->pieces.clear();
    return;
  }
  try {
    // A crowded stamp of many lines (blocks nested in blocks under a pixel) keeps them in whole
    // units, each once: placed to the nearest unit, it draws the few pixels it covers, and a
    // stamp that holds it as a piece takes a few lines rather than thousands. One of fewer lines
    // (a symbol of a few hundred strokes) keeps them as they were, placed where the exact road
    // places them. The lines are counted, not the changes of colour and weight between them: a
    // symbol whose strokes take turns in three colours has as few lines as one in a single colour,
    // and placed to the nearest unit its colours would cover one another otherwise than the exact
    // road's.
    // (Not on the device's own pixels, where a unit is a pixel: see take_piece.)
    if (stamp->lists && !stamp->coarse && stamp->live_ops > kCrowdedPieces && crowded(*stamp)) {
      size_t lines = 0;
      for (const RegenStampOp& op : stamp->ops) lines += op.live && op.kind == kStampPiece;
      if (lines > kCrowdedPieces) make_coarse(stamp);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory(stamp);
    return;
  }
  int16_t last[2] = {INT16_MIN, INT16_MIN};  // colour, lineweight
  stamp->one_look = true;
  for (const RegenStampOp& op : stamp->ops) {
    if (op.kind != kStampColour && op.kind != kStampLineweight) continue;
    int16_t& seen = last[op.kind == kStampColour ? 0 : 1];
    if (seen != INT16_MIN && seen != op.value) stamp->one_look = false;
    seen = op.value;
  }
  stamp->lines.clear();
  stamp->pieces.clear();
}

bool regen_stamp_place(TkDrawing* drawing, const RegenStamp& stamp, double x, double y, int v) {
  // Scratch space that cannot grow ends the pass for want of memory, as any allocation of the pass
  // that fails does: what was drawn stands.
  try {
    return place(drawing, stamp, x, y, v, nullptr);
  } catch (const std::bad_alloc&) {
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
    return true;
  }
}

namespace {

// A placement's lines as send_line hands them over, those for the lists' recorder gathered into
// batches of lines that each go on from the one before (see vec_record_lines): a line that begins
// elsewhere hands the batch over before its move. Handed over whole before anything else goes
// out (a colour, a fill: see other_op), and at the end. Every line goes to the recorder, those of
// no length too: one that goes on from a line that began a stroke as a dot takes the dot off a
// printer's page, as on the exact road.
class LineBatch {
 public:
  // For callbacks whose lines go to the recorder (see vec_records_lines).
  // within: every line of the placement lies inside what the device's numbers hold.
  LineBatch(TkDisplayCallbacks* cb, TkUserData user, bool within) : cb_(cb), user_(user), within_(within) {}
  void line(double x0, double y0, double x1, double y1) {
    if (!on_) {
      send_line(cb_, user_, x0, y0, x1, y1);
      return;
    }
    if (!within_ && !(std::fabs(x0) <= kPieceLimit && std::fabs(y0) <= kPieceLimit &&
                      std::fabs(x1) <= kPieceLimit && std::fabs(y1) <= kPieceLimit))
      return;
    const int32_t sx = static_cast<int32_t>(x0), sy = static_cast<int32_t>(y0);
    if (sx != cb_->pen_x || sy != cb_->pen_y) {
      hand_over();
      if (!on_) {
        send_line(cb_, user_, x0, y0, x1, y1);
        return;
      }
      cb_->moveto(sx, sy, user_);
    }
    const int32_t ex = static_cast<int32_t>(x1), ey = static_cast<int32_t>(y1);
    cb_->pen_x = points_[2 * count_] = ex;
    cb_->pen_y = points_[2 * count_ + 1] = ey;
    if (++count_ == kLines) hand_over();
  }
  // Before anything but a line goes out.
  void other_op() { hand_over(); }
  void hand_over() {
    if (!count_) return;
    vec_record_lines(points_, count_, user_);
    count_ = 0;
    // A recording given up on the way takes no more: what follows goes where the callbacks
    // then send it.
    on_ = vec_records_lines(cb_);
  }

 private:
  static constexpr int32_t kLines = 64;
  TkDisplayCallbacks* cb_;
  TkUserData user_;
  bool within_;
  bool on_ = true;
  int32_t count_ = 0;
  int32_t points_[2 * kLines];
};

// Whether a stamp's lines go to the recorder in batches: where most of them go on from the line
// before (a circle, a spline), not where each stroke begins elsewhere (a batch of one line costs
// more to hand over than the line alone).
[[gnu::noinline]] bool batches_pay(const RegenStamp& stamp) {
  if (stamp.batches_pay < 0) {
    size_t lines = 0, going_on = 0;
    const RegenStampOp* before = nullptr;
    for (const RegenStampOp& op : stamp.ops) {
      if (!op.live || (op.kind != kStampPiece && op.kind != kStampLine)) continue;
      ++lines;
      if (before && before->kind == op.kind) {
        if (op.kind == kStampPiece) {
          const double *a = &stamp.ends[before->at], *b = &stamp.ends[op.at];
          going_on += a[2] == b[0] && a[3] == b[1];
        } else {
          const int32_t *a = &stamp.points[before->at], *b = &stamp.points[op.at];
          going_on += a[2] == b[0] && a[3] == b[1];
        }
      }
      before = &op;
    }
    stamp.batches_pay = 2 * going_on >= lines ? 1 : 0;
    double reach = 0;
    for (double v : stamp.ends) reach = std::max(reach, std::fabs(v));
    for (int32_t v : stamp.points) reach = std::max(reach, std::fabs(double(v)));
    stamp.reach = reach;
  }
  return stamp.batches_pay != 0;
}

// A placement's lines handed over one by one (see send_line), as to a device.
struct DirectLines {
  TkDisplayCallbacks* cb;
  TkUserData user;
  void line(double x0, double y0, double x1, double y1) { send_line(cb, user, x0, y0, x1, y1); }
  void other_op() {}
  void hand_over() {}
};

// The ops a placement at (x, y) plays (every op, or `plays` of them from `played`), its lines
// through `batch` (DirectLines or LineBatch).
template <typename Lines>
[[gnu::always_inline]] inline void play_ops(TkDrawing* drawing, const RegenStamp& stamp, const uint32_t* played, size_t plays, double x, double y,
              int32_t dx, int32_t dy, Lines& batch) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkUserData user = drawing->user_data;
  const int32_t* pts = stamp.points.data();
  for (size_t k = 0; k < plays; ++k) {
    const size_t i = played ? played[k] : k;
    const RegenStampOp& op = stamp.ops[i];
    if (!op.live) continue;
    if (op.kind != kStampPiece && op.kind != kStampLine) batch.other_op();
    switch (op.kind) {
      case kStampColour:
        regen_set_color(drawing, op.value);
        break;
      case kStampLineweight:
        regen_set_lineweight(drawing, op.value);
        break;
      case kStampPiece: {
        const double* e = &stamp.ends[op.at];
        batch.line(e[0] + x, e[1] + y, e[2] + x, e[3] + y);
        break;
      }
      case kStampLine:
        batch.line(pts[op.at] + dx, pts[op.at + 1] + dy, pts[op.at + 2] + dx, pts[op.at + 3] + dy);
        break;
      case kStampPolygon: {
        move_points(stamp, op, size_t(op.count), x, y, dx, dy);
        // Into a stamp being taken it goes as it is: made whole elsewhere it may have an area.
        if (regen_stamp_capture) offer_points(stamp, op, size_t(op.count), x, y);
        else if (no_area(op.count)) break;
        const int16_t range[2] = {0, int16_t(op.count - 1)};
        if (cb->fill_polygon) cb->fill_polygon(range, g_moved.data(), user);
        break;
      }
      case kStampLoops: {
        const int32_t* counts = stamp.counts.data() + op.counts_at;
        const size_t total = points_of(counts, op.count);
        move_points(stamp, op, total, x, y, dx, dy);
        if (regen_stamp_capture) offer_points(stamp, op, total, x, y);
        if (cb->fill_loops) cb->fill_loops(g_moved.data(), counts, op.count, user);
        // As after any set of loops: the next line moves to its start.
        cb->pen_x = cb->pen_y = kPenNowhere;
        break;
      }
    }
  }
  batch.hand_over();
}

}  // namespace

namespace regen_stamp_play {

bool place(TkDrawing* drawing, const RegenStamp& stamp, double x, double y, int v, RegenStampGather* gather) {
  if (stamp.failed) return false;
  const double mx = std::nearbyint(x - stamp.origin[0]), my = std::nearbyint(y - stamp.origin[1]);
  if (!(std::fabs(mx) < kOpenRect && std::fabs(my) < kOpenRect)) return false;
  const int32_t dx = int32_t(mx), dy = int32_t(my);
  TkRegenContext& r = tk_regen;
  if (stamp.box[0] > stamp.box[2]) {
    // A cell that draws nothing.
    return true;
  }
  const double* rc = r.state->viewports[v].rect;
  const double rect[4] = {std::min(rc[0], rc[2]), std::min(rc[1], rc[3]), std::max(rc[0], rc[2]) - 1,
                          std::max(rc[1], rc[3]) - 1};
  const double box[4] = {double(stamp.box[0]) + dx, double(stamp.box[1]) + dy,
                         double(stamp.box[2]) + dx, double(stamp.box[3]) + dy};
  if (!(box[0] >= rect[0] && box[1] >= rect[1] && box[2] <= rect[2] && box[3] <= rect[3])) return false;
  // A stamp of more lines than the few pixels it covers could tell apart (a circle or a spline
  // of a pixel or two, blocks nested in blocks) makes the same line on the device many times over
  // wherever it is placed: only the last of each goes out, as it covers every pixel the others
  // do. (What the device is handed is then the same pixels, with fewer lines.) Not where the
  // lines go to the lists' recorder: its units are finer than the device's pixels, and a line
  // left out there changes how the device joins the lines about it where they meet on a pixel
  // (one going straight on from the line before it is drawn otherwise than alone), which a choice
  // in those units cannot see and a choice by this view's pixels would leave the lists unable to
  // serve a closer view. The recorder is handed every line, as on the exact road.
  TkDisplayCallbacks* cb = tk_display_callbacks;
  const int64_t across[2] = {int64_t(stamp.box[2]) - stamp.box[0], int64_t(stamp.box[3]) - stamp.box[1]};
  const uint64_t span = uint64_t(across[0] + 3) * uint64_t(across[1] + 3);
  const bool records = !gather && vec_records_lines(cb);
  // Nor on a device that turns a run round to go on from its start (see
  // regen_runs_joined_at_start): there the same line twice over inks another pixel than once (a
  // bolt's centre lines, the same two pixels at the view, printed on a page of 1600 x 1200 left
  // the red of its circle where the exact road's green covers it).
  const bool crowded_here = !regen_stamp_capture && !gather && stamp.live_ops > 8 && stamp.live_ops > span &&
                            !records && !regen_runs_joined_at_start;
  uint64_t work = stamp.live_ops;
  // The ops a crowded placement plays, in order.
  const uint32_t* played = nullptr;
  size_t plays = stamp.ops.size();
  if (crowded_here) {
    // The lines that share the stamp's units at this phase, chosen once a phase. A placement
    // costs what it draws, as on the exact road; telling the lines apart is work too, though less
    // than drawing them, but only where it is done: a placement at a phase whose choice is kept
    // does none (blocks nested under a pixel, their stamp of hundreds of lines placed a thousand
    // times at a few phases, were charged their choice at each placement and cut by the bound).
    const bool chosen = choose_for_phase(stamp, x, y);
    played = g_played.data();
    plays = g_played.size();
    work = g_played.size() + (chosen ? stamp.live_ops / 16 : 0);
  }
  regen_count_work(drawing, work);
  if (!regen_continue) return true;
  TkUserData user = drawing->user_data;
  const TkDisplayState* host = r.host;
  if (host && !host->extents_drawn && cb->bounded && stamp.extents[0] <= stamp.extents[2] &&
      !regen_stamp_extents_taken) {
    regen_widen_extents(stamp.extents[0] + x, stamp.extents[1] + y);
    regen_widen_extents(stamp.extents[2] + x, stamp.extents[3] + y);
  }
  if (gather) {
    gather_ops(drawing, *gather, stamp, crowded_here, x, y, dx, dy);
    return true;
  }
  // Lines for the lists' recorder go to it in batches, as the exact road's paths do: the same
  // moves and lines, without a call and two divisions a line.
  if (!records || !batches_pay(stamp)) {
    DirectLines direct{cb, user};
    play_ops(drawing, stamp, played, plays, x, y, dx, dy, direct);
  } else {
    // Each coordinate of a line is one of the stamp's moved by one of the moves: half the
    // device's limit leaves room for any rounding of the sum (a move that is no number fails).
    const double room = 0.5 * kPieceLimit - stamp.reach;
    const bool within = std::fabs(x) < room && std::fabs(y) < room && std::fabs(double(dx)) < room &&
                        std::fabs(double(dy)) < room;
    LineBatch batch(cb, user, within);
    play_ops(drawing, stamp, played, plays, x, y, dx, dy, batch);
  }
  return true;
}

}  // namespace regen_stamp_play
