// Vector output and display lists: the quadtree code table, the recorders that
// stand in the drawing slots while a drawing records, the replay that redraws a
// view from the lists, and the decision whether a new view can be served from
// them. See vec_output.h.
#include "toolkit/display/vec_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/display/image_frame.h"
#include "toolkit/display/regen.h"

double vec_unit_size = 1.0;

// What the records starting in a chunk do, so that the replay of a view they lie wholly
// outside passes over them: the reader's state where the first of them begins, the box of
// their points and of the pen the first line starts from, and the attributes they leave.
// Written with the records.
struct TkVecChunkSummary {
  uint16_t entry;  // offset of the first record starting in the chunk
  uint8_t known;   // a record starts in the chunk: the fields below describe it
  uint8_t flags;   // kEntryInFill, kFill, kExtended, kPenUnset, kColour, kLineweight
  int32_t last_x, last_y;  // the node's last point before the first record
  int32_t pen_x, pen_y;    // the recorded point the pen stands on before the first record
  int32_t box[4];          // xmin, ymin, xmax, ymax of the points
  int16_t colour, lineweight;  // the last ones the records set (kColour, kLineweight)
  uint32_t records;
};

struct TkVecChunk {
  TkVecChunk* next;
  uint32_t used;
  TkVecChunkSummary summary;
  uint8_t bytes[4096 - 16 - sizeof(TkVecChunkSummary)];
};

namespace {

constexpr uint32_t kChunkBytes = sizeof(TkVecChunk::bytes);
static_assert(kChunkBytes < 0x10000, "chunk offsets fit 16 bits");

// Summary flags.
enum : uint8_t {
  kEntryInFill = 1,  // the first record lies inside a fill outline
  kFill = 2,         // a fill outline begins or ends in the chunk
  kExtended = 4,     // an extended record starts in or runs through the chunk
  kPenUnset = 8,     // no point has set the pen yet: it stands on the device origin
  kColour = 16,      // a record sets the colour
  kLineweight = 32,  // a record sets the lineweight
};
constexpr int kCellShift = 12;
// A pen no line starts from, as display generation's after a set of loops.
constexpr int32_t kPenUnknown = -2000000000;

// The recorder being written or replayed (one drawing records or replays at a
// time).
TkVecOutput* g_active = nullptr;

const char kCodeString[] = "TPQRS@ADEBCFGHILMJKNO";

void free_chunks(TkVecOutput* o, bool keep);
void free_spare_slabs(TkVecOutput* o);
void free_runs(TkVecOutput* o);

// Registers the display lists with the display state when this module is linked
// in.
struct HookInstaller {
  HookInstaller() {
    tk_display_output_hooks.init_code_table = vec_init_code_table;
    tk_display_output_hooks.set_view = vec_display_set_view;
    tk_display_output_hooks.release = [](TkDisplayState* s) {
      if (!s || !s->vec) return;
      if (g_active == s->vec) g_active = nullptr;
      free_chunks(s->vec, false);
      free_spare_slabs(s->vec);
      free_runs(s->vec);
      mem_free(s->vec);
      s->vec = nullptr;
      s->lists_valid = 0;
    };
  }
} g_installer;

int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

int32_t clamp32(int64_t v) {
  return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Recorded units to device units.
int32_t map_x(const TkVecOutput* o, int64_t x) {
  const int64_t span = o->bx - o->ax;
  if (span == 0) return o->device_rect[0];
  return clamp32(o->device_rect[0] + (x - o->ax) * (o->device_rect[2] - o->device_rect[0]) / span);
}

int32_t map_y(const TkVecOutput* o, int64_t y) {
  const int64_t span = o->by - o->ay;
  if (span == 0) return o->device_rect[1];
  return clamp32(o->device_rect[1] + (y - o->ay) * (o->device_rect[3] - o->device_rect[1]) / span);
}

// --- writing the lists
// ------------------------------------------------------------------------

// Chunks are carved in order out of slabs that double from 4 chunks to 256 (1 MB): a small
// drawing keeps small lists, and a large one's lists are a few hundred allocations instead of
// one per 4 KB, each slab filled through as the recording goes on.
constexpr uint32_t kFirstSlabChunks = 4;
constexpr uint32_t kSlabDoublings = 6;

}  // namespace

// The chunks follow the link, aligned as a chunk.
struct TkVecSlab {
  TkVecSlab* next;
  uint32_t chunks;
};

namespace {

constexpr size_t kSlabHead =
    (sizeof(TkVecSlab) + alignof(TkVecChunk) - 1) / alignof(TkVecChunk) * alignof(TkVecChunk);

TkVecChunk* take_chunk(TkVecOutput* o) {
  if (!o->slab_left) {
    TkVecSlab* slab = o->spare;
    if (slab) {
      o->spare = slab->next;
    } else {
      const uint32_t chunks = kFirstSlabChunks << std::min(o->slab_count, kSlabDoublings);
      const size_t bytes = kSlabHead + size_t(chunks) * sizeof(TkVecChunk);
      slab = static_cast<TkVecSlab*>(mem_alloc(bytes));
      if (!slab) return nullptr;
      mem_fill_ahead(slab, bytes);
      slab->chunks = chunks;
    }
    slab->next = o->slabs;
    o->slabs = slab;
    ++o->slab_count;
    o->slab_next = reinterpret_cast<TkVecChunk*>(reinterpret_cast<uint8_t*>(slab) + kSlabHead);
    o->slab_left = slab->chunks;
  }
  --o->slab_left;
  return o->slab_next++;
}

// Every node's chunks go, and the slabs they were carved from; with keep, the slabs stay for the
// recording pass that discards the lists to record them anew: memory the process has written
// before costs nothing to write again, where each fresh page costs a fault, dear in a virtual
// machine.
void free_chunks(TkVecOutput* o, bool keep) {
  while (TkVecSlab* slab = o->slabs) {
    o->slabs = slab->next;
    if (keep) {
      slab->next = o->spare;
      o->spare = slab;
    } else {
      mem_free(slab);
    }
  }
  o->slab_next = nullptr;
  o->slab_left = 0;
  o->slab_count = 0;
  for (TkVecNode& n : o->nodes) n.first = nullptr;
}

void free_runs(TkVecOutput* o) {
  if (o->runs) mem_free(o->runs);
  o->runs = nullptr;
  o->run_count = o->run_capacity = 0;
  o->run_node = TK_VEC_NODES;
}

// The slabs kept and not taken again go back, at the end of the recording pass.
void free_spare_slabs(TkVecOutput* o) {
  while (TkVecSlab* slab = o->spare) {
    o->spare = slab->next;
    mem_free(slab);
  }
}

TkVecChunk* fresh_chunk(TkVecNode& n) {
  // Lists past their budget are left incomplete, so that the next pass reads the drawing again,
  // and nothing more is allocated for them; the pass draws on to its end without recording, as
  // a print draws.
  const TkDisplayCallbacks* cb = tk_display_callbacks;
  const uint64_t limit = cb && cb->regen_list_limit ? cb->regen_list_limit : TK_REGEN_DEFAULT_LIST_LIMIT;
  if (g_active && g_active->list_bytes + sizeof(TkVecChunk) > limit) {
    g_active->failed = 1;
    return nullptr;
  }
  // The node being written is one of the active recording's.
  TkVecChunk* fresh = g_active ? take_chunk(g_active) : nullptr;
  if (fresh) g_active->list_bytes += sizeof(TkVecChunk);
  if (!fresh) {
    if (g_active && !g_active->failed) {
      g_active->failed = 1;
      tk_fail_alloc(TK_ERR_DISPLAY_ALLOC);
    }
    return nullptr;
  }
  fresh->next = nullptr;
  fresh->used = 0;
  fresh->summary.known = 0;
  if (n.last)
    n.last->next = fresh;
  else
    n.first = fresh;
  n.last = fresh;
  return fresh;
}

bool put_bytes(TkVecNode& n, const uint8_t* p, uint32_t count) {
  while (count) {
    TkVecChunk* c = n.last;
    if (!c || c->used == kChunkBytes) c = fresh_chunk(n);
    if (!c) return false;
    uint32_t room = kChunkBytes - c->used;
    uint32_t k = count < room ? count : room;
    std::memcpy(c->bytes + c->used, p, k);
    c->used += k;
    n.size += k;
    p += k;
    count -= k;
  }
  return true;
}

// Called before each record is written: the summary of the chunk the record starts in, begun
// with the reader's state when the record is the chunk's first; null when no chunk can be had.
// The node's state here follows what the replay's reader does with the records written.
TkVecChunkSummary* begin_record(TkVecNode& n) {
  TkVecChunk* c = n.last;
  if (!c || c->used == kChunkBytes) c = fresh_chunk(n);
  if (!c) return nullptr;
  TkVecChunkSummary& s = c->summary;
  if (!s.known) {
    s.known = 1;
    s.entry = uint16_t(c->used);
    s.flags = uint8_t((n.in_fill ? kEntryInFill : 0) | (n.pen_set ? 0 : kPenUnset));
    s.last_x = n.last_x;
    s.last_y = n.last_y;
    s.pen_x = n.pen_x;
    s.pen_y = n.pen_y;
    s.box[0] = s.box[1] = INT32_MAX;
    s.box[2] = s.box[3] = INT32_MIN;
    if (n.pen_set) {
      s.box[0] = s.box[2] = n.pen_x;
      s.box[1] = s.box[3] = n.pen_y;
    }
    s.records = 0;
  }
  ++s.records;
  return &s;
}

// A point record of the node at (x, y): the box grows, and outside a fill outline the replay's
// pen moves there.
void note_point(TkVecNode& n, TkVecChunkSummary* s, int16_t x, int16_t y) {
  if (s) {
    // Each side stored only when it grows: four stores made one vector store, the four loads of
    // the next point could not be served from it and waited for it to reach the cache.
    if (x < s->box[0]) s->box[0] = x;
    if (y < s->box[1]) s->box[1] = y;
    if (x > s->box[2]) s->box[2] = x;
    if (y > s->box[3]) s->box[3] = y;
  }
  if (!n.in_fill) {
    n.pen_x = x;
    n.pen_y = y;
    n.pen_set = 1;
  }
}

// The bracket that begins or ends a fill outline.
[[gnu::always_inline]] inline void put_fill_bracket(TkVecNode& n) {
  if (TkVecChunkSummary* s = begin_record(n)) s->flags |= kFill;
  const uint8_t bracket = TK_VEC_FILL;
  put_bytes(n, &bracket, 1);
  // A line written next without a move (it starts on the outline's last point) starts there.
  if (n.in_fill) {
    n.pen_x = n.last_x;
    n.pen_y = n.last_y;
    n.pen_set = 1;
  }
  n.in_fill = !n.in_fill;
}

// A record of at most 8 bytes. Records are a few bytes each and there are millions of them: when
// the chunk has room, all 8 bytes of rec are stored in one fixed-size copy (past `used` they are
// overwritten by the next record and never read), instead of a library call per record.
[[gnu::always_inline]] inline void put_record(TkVecNode& n, const uint8_t (&rec)[8], uint32_t len) {
  TkVecChunk* c = n.last;
  if (c && kChunkBytes - c->used >= sizeof rec) {
    std::memcpy(c->bytes + c->used, rec, sizeof rec);
    c->used += len;
    n.size += len;
    return;
  }
  put_bytes(n, rec, len);
}

[[gnu::noinline]] void put_changed_attributes(TkVecOutput* o, TkVecNode& n) {
  // What the record sets is told in its first byte's low bits (a byte a record: fields of
  // small symbols change colour at every symbol).
  uint8_t rec[8] = {};
  uint32_t len = 1;
  uint8_t sets = 0;
  if (n.last_colour != o->colour) {
    sets |= 1;
    rec[len++] = uint8_t(o->colour);
    n.last_colour = o->colour;
  }
  if (n.last_lineweight != o->lineweight) {
    // Lineweights go up to 211 and the resets are negative: two bytes.
    sets |= 2;
    rec[len++] = uint8_t(o->lineweight & 0xFF);
    rec[len++] = uint8_t((o->lineweight >> 8) & 0xFF);
    n.last_lineweight = o->lineweight;
  }
  if (!sets) return;
  rec[0] = uint8_t(TK_VEC_ATTR | sets);
  if (TkVecChunkSummary* s = begin_record(n)) {
    if (sets & 1) {
      s->flags |= kColour;
      s->colour = int16_t(uint8_t(n.last_colour));  // as the record holds it
    }
    if (sets & 2) {
      s->flags |= kLineweight;
      s->lineweight = n.last_lineweight;
    }
  }
  put_record(n, rec, len);
}

inline void put_attributes(TkVecOutput* o, TkVecNode& n) {
  // Most segments come in the colour and lineweight of the one before: a test where the segment
  // is written, no call.
  if (n.last_colour != o->colour || n.last_lineweight != o->lineweight) put_changed_attributes(o, n);
}

// put_point's record `rec` of `len` bytes where it does not go whole into a chunk already begun:
// kept out of the loops that write records.
[[gnu::noinline]] void put_point_anew(TkVecNode& n, uint64_t rec, uint32_t len, int16_t x, int16_t y) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(rec >> (8 * i));
  note_point(n, begin_record(n), x, y);
  put_record(n, bytes, len);
}

// A move (op 1) or line (op 2) to (x, y) relative to the node's last point. The record is put
// together in a register and stored whole: built byte by byte in memory, its one 8-byte load
// waited on the bytes' stores for every segment.
[[gnu::always_inline]] inline void put_point(TkVecNode& n, uint8_t op, int16_t x, int16_t y) {
  const int32_t dx = int32_t(x) - n.last_x, dy = int32_t(y) - n.last_y;
  const uint64_t ux = uint16_t(x), uy = uint16_t(y);
  uint64_t rec;
  uint32_t len;
  if (dx == 0 && dy == 0) {
    // A line of no length: the op alone (the dots of sub-pixel symbols are such lines).
    if (op == TK_VEC_MOVE) return;
    rec = op;
    len = 1;
  } else if (dy == 0) {
    if (dx > -128 && dx < 128) {
      rec = uint8_t(op | TK_VEC_X) | uint64_t(uint8_t(int8_t(dx))) << 8;
      len = 2;
    } else {
      rec = uint8_t(op | TK_VEC_X | TK_VEC_ABS) | ux << 8;
      len = 3;
    }
  } else if (dx == 0) {
    if (dy > -128 && dy < 128) {
      rec = uint8_t(op | TK_VEC_Y) | uint64_t(uint8_t(int8_t(dy))) << 8;
      len = 2;
    } else {
      rec = uint8_t(op | TK_VEC_Y | TK_VEC_ABS) | uy << 8;
      len = 3;
    }
  } else if (dx > -128 && dx < 128 && dy > -128 && dy < 128) {
    rec = uint8_t(op | TK_VEC_X | TK_VEC_Y) | uint64_t(uint8_t(int8_t(dx))) << 8 |
          uint64_t(uint8_t(int8_t(dy))) << 16;
    len = 3;
  } else {
    rec = uint8_t(op | TK_VEC_X | TK_VEC_Y | TK_VEC_ABS) | ux << 8 | uy << 24;
    len = 5;
  }
  // The lists' bytes are little-endian, as the replay reads them.
  uint8_t bytes[8];
  TkVecChunk* c = n.last;
  if (c && c->summary.known && kChunkBytes - c->used >= sizeof bytes) {
    // What begin_record, note_point and put_record do for a record that goes whole into a
    // chunk already begun, which is nearly every record: one test instead of three calls.
    ++c->summary.records;
    note_point(n, &c->summary, x, y);
    // Straight from the register where the host is little-endian: the bytes put together on
    // the stack one by one and then read as one word held every point up.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(c->bytes + c->used, &rec, sizeof rec);
#else
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(rec >> (8 * i));
    std::memcpy(c->bytes + c->used, bytes, sizeof bytes);
#endif
    c->used += len;
    n.size += len;
  } else {
    put_point_anew(n, rec, len, x, y);
  }
  n.last_x = x;
  n.last_y = y;
}

// A batch's move, once a batch at most: kept out of the loops that write its lines.
[[gnu::noinline]] void put_move(TkVecNode& n, int16_t x, int16_t y) { put_point(n, TK_VEC_MOVE, x, y); }

// --- the order of the runs
// ---------------------------------------------------------------------------

// A run's entry: its node in the top bits, its bytes below. A longer run takes several entries of
// its node, which a replay reads on as one.
constexpr uint32_t kRunNodeShift = 25;
constexpr uint32_t kRunMostBytes = (1u << kRunNodeShift) - 1;

bool push_run(TkVecOutput* o, uint32_t entry) {
  if (o->run_count == o->run_capacity) {
    // The table counts with the lists against their budget: a drawing whose records change node
    // at every segment holds an entry for every few bytes of them.
    const TkDisplayCallbacks* cb = tk_display_callbacks;
    const uint64_t limit = cb && cb->regen_list_limit ? cb->regen_list_limit : TK_REGEN_DEFAULT_LIST_LIMIT;
    const uint64_t capacity = o->run_capacity ? uint64_t(o->run_capacity) * 2 : 4096;
    const uint64_t grows = (capacity - o->run_capacity) * sizeof(uint32_t);
    if (capacity > UINT32_MAX || o->list_bytes + grows > limit) return false;
    uint32_t* grown = static_cast<uint32_t*>(mem_alloc(size_t(capacity) * sizeof(uint32_t)));
    if (!grown) {
      tk_fail_alloc(TK_ERR_DISPLAY_ALLOC);
      return false;
    }
    if (o->run_count) std::memcpy(grown, o->runs, size_t(o->run_count) * sizeof(uint32_t));
    if (o->runs) mem_free(o->runs);
    o->runs = grown;
    o->run_capacity = uint32_t(capacity);
    o->list_bytes += grows;
  }
  o->runs[o->run_count++] = entry;
  return true;
}

// The open run ends: its entries go into the table. A table that cannot grow leaves the
// recording incomplete, as a list that cannot grow does.
void close_run(TkVecOutput* o) {
  if (o->run_node >= TK_VEC_NODES) return;
  uint32_t bytes = o->nodes[o->run_node].size - o->run_from;
  while (bytes && !o->failed) {
    const uint32_t part = std::min(bytes, kRunMostBytes);
    if (!push_run(o, uint32_t(o->run_node) << kRunNodeShift | part)) o->failed = 1;
    bytes -= part;
  }
  o->run_node = TK_VEC_NODES;
}

[[gnu::noinline]] void switch_run(TkVecOutput* o, uint8_t node) {
  close_run(o);
  o->run_node = node;
  o->run_from = o->nodes[node].size;
}

// Called with the node the next records go to, before they are written.
inline TkVecNode& enter_node(TkVecOutput* o, uint8_t node) {
  if (node != o->run_node) switch_run(o, node);
  return o->nodes[node];
}

// No run recorded or open (the lists are empty).
void forget_runs(TkVecOutput* o) {
  o->run_count = 0;
  o->run_node = TK_VEC_NODES;
  o->run_from = 0;
}

// --- device output
// ------------------------------------------------------------------------------

// Whether the segment or box from (ax, ay) to (bx, by) lies wholly outside the part of the
// device being drawn again, while only a part is.
bool outside_cull(const TkVecOutput* o, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return o->culling && (std::max(ax, bx) < o->cull[0] || std::min(ax, bx) > o->cull[2] ||
                        std::max(ay, by) < o->cull[1] || std::min(ay, by) > o->cull[3]);
}

// Cohen-Sutherland in integers against the rectangle (xmin, ymin, xmax, ymax);
// the device slots carry what is left. 1 when something was drawn.
int16_t device_line(TkVecOutput* o, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const int32_t rect[4], TkUserData user) {
  auto code = [&](int64_t x, int64_t y) {
    int c = 0;
    if (x < rect[0]) c |= 1;
    if (x > rect[2]) c |= 2;
    if (y < rect[1]) c |= 4;
    if (y > rect[3]) c |= 8;
    return c;
  };
  // Outside the part being drawn again (below) before any cutting: the piece cut out of a
  // segment lies in the segment's own box.
  if (outside_cull(o, x0, y0, x1, y1)) return 0;
  int64_t ax = x0, ay = y0, bx = x1, by = y1;
  int ca = code(ax, ay), cb = code(bx, by);
  while (ca | cb) {
    if (ca & cb) return 0;
    const int c = ca ? ca : cb;
    int64_t x = 0, y = 0;
    if (c & 8) {
      x = ax + (bx - ax) * (rect[3] - ay) / (by - ay);
      y = rect[3];
    } else if (c & 4) {
      x = ax + (bx - ax) * (rect[1] - ay) / (by - ay);
      y = rect[1];
    } else if (c & 2) {
      y = ay + (by - ay) * (rect[2] - ax) / (bx - ax);
      x = rect[2];
    } else {
      y = ay + (by - ay) * (rect[0] - ax) / (bx - ax);
      x = rect[0];
    }
    if (c == ca) {
      ax = x;
      ay = y;
      ca = code(ax, ay);
    } else {
      bx = x;
      by = y;
      cb = code(bx, by);
    }
  }
  // A segment wholly outside the part being drawn again is left out like one off the device:
  // the next one starts with a move.
  if (outside_cull(o, ax, ay, bx, by)) return 0;
  TkDisplayCallbacks* cbk = tk_display_callbacks;
  if (ax != o->last_device[0] || ay != o->last_device[1])
    if (cbk->app_moveto) cbk->app_moveto(int32_t(ax), int32_t(ay), user);
  if (cbk->app_lineto) cbk->app_lineto(int32_t(bx), int32_t(by), user);
  o->last_device[0] = int32_t(bx);
  o->last_device[1] = int32_t(by);
  return 1;
}

// After a fill handed to the device: where it left its pen is its own affair, so the next line
// handed over begins with a move.
void device_pen_unknown(TkVecOutput* o) { o->last_device[0] = o->last_device[1] = kPenUnknown; }

// The device rectangle as (xmin, ymin, xmax, ymax).
void device_bounds(const TkVecOutput* o, int32_t out[4]) {
  out[0] = std::min(o->device_rect[0], o->device_rect[2]);
  out[2] = std::max(o->device_rect[0], o->device_rect[2]);
  out[1] = std::min(o->device_rect[1], o->device_rect[3]);
  out[3] = std::max(o->device_rect[1], o->device_rect[3]);
}

// Below this many bytes of lists a replay maps each point itself: making the tables would cost
// more than it saves.
constexpr uint64_t kTableReplayBytes = 256 * 1024;

// Recorded coordinates are 16-bit: a large replay looks each axis up in a table made once by
// map_x and map_y (the same values, without two divisions a point). The table answers only for
// the mapping it was made for.
struct MapTables {
  std::vector<int32_t> x, y;
  bool on = false;
  int32_t key[8] = {};
  static void key_of(const TkVecOutput* o, int32_t out[8]) {
    std::memcpy(out, o->device_rect, 4 * sizeof(int32_t));
    out[4] = o->ax;
    out[5] = o->ay;
    out[6] = o->bx;
    out[7] = o->by;
  }
  void build(const TkVecOutput* o) {
    x.resize(65536);
    y.resize(65536);
    for (int32_t v = -32768; v < 32768; ++v) {
      x[size_t(v + 32768)] = map_x(o, v);
      y[size_t(v + 32768)] = map_y(o, v);
    }
    key_of(o, key);
    on = true;
  }
  bool serves(const TkVecOutput* o) const {
    if (!on) return false;
    int32_t k[8];
    key_of(o, k);
    return std::memcmp(k, key, sizeof k) == 0;
  }
  // For a table that serves o.
  int32_t mx(const TkVecOutput* o, int32_t v) const {
    return v >= -32768 && v < 32768 ? x[size_t(v + 32768)] : map_x(o, v);
  }
  int32_t my(const TkVecOutput* o, int32_t v) const {
    return v >= -32768 && v < 32768 ? y[size_t(v + 32768)] : map_y(o, v);
  }
};

MapTables g_tables;

// Lines a pass that draws has handed to the device in batches since it began: past this many,
// the pass maps their points through tables, as a large replay does.
constexpr uint64_t kTableLines = 65536;
uint64_t g_lines_mapped = 0;

// --- giving a recording up

// A recorded point the view test would refuse by this much: past the float rounding between the
// extents and the view made of them.
constexpr double kBeyondSpace = 4.0;

// Whether the extents drawn so far reach beyond the recorded space, so that the view of the
// drawing's extents cannot be served by these lists (the view covers the extents).
bool beyond_recorded_space(const TkVecOutput* o) {
  const TkDisplayState* host = tk_regen.host;
  if (!host) return false;
  const double* e = host->drawn;
  return e[0] < -kBeyondSpace || e[1] < -kBeyondSpace || e[2] > o->recorded_width + kBeyondSpace ||
         e[3] > o->recorded_height + kBeyondSpace;
}

void quiet_point(int32_t, int32_t, TkUserData) {}
void quiet_fill(const int16_t[2], const int32_t*, TkUserData) {
  // As the recorder does: a following line moves to its start.
  tk_display_callbacks->pen_x = tk_display_callbacks->pen_y = kPenUnknown;
}
void quiet_loops(const int32_t*, const int32_t*, int32_t, TkUserData) {}
void quiet_attribute(int16_t, TkUserData) {}
void quiet_pixels(const uint8_t*, int32_t, TkUserData) {}
void quiet_picture(const TkPictureRect*, TkUserData) {}
void quiet_image(const TkImageRecord*, TkUserData) {}

}  // namespace

void vec_silence_output() {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  cb->moveto = quiet_point;
  cb->lineto = quiet_point;
  cb->fill_polygon = quiet_fill;
  if (cb->fill_loops) cb->fill_loops = quiet_loops;
  cb->color = quiet_attribute;
  if (cb->lineweight) cb->lineweight = quiet_attribute;
  if (cb->draw_pixels) cb->draw_pixels = quiet_pixels;
  if (cb->picture_rect) cb->picture_rect = quiet_picture;
  if (cb->image_quad) cb->image_quad = quiet_image;
}

namespace {

// As vec_silence_output, and what was recorded goes: the lists could not serve the view of the
// extents the pass goes on to find.
void give_recording_up(TkVecOutput* o) {
  o->watching = 0;
  o->overran = 1;
  o->list_bytes = 0;
  free_chunks(o, false);
  for (TkVecNode& n : o->nodes) {
    n.last = nullptr;
    n.size = 0;
  }
  forget_runs(o);
  vec_silence_output();
}

// --- the recorders
// --------------------------------------------------------------------------------

void rec_move_to(int32_t x, int32_t y, TkUserData) {
  TkVecOutput* o = g_active;
  if (!o) return;
  o->pen[0] = clamp16(x);
  o->pen[1] = clamp16(y);
  // A pass that draws nothing hands no lines over: nothing needs the pen on the device.
  if (o->extents_pass) return;
  // (Through the tables once the pass has them: a move per stroke of text, two divisions each.)
  const bool tables = g_tables.serves(o);
  o->device_pen[0] = tables ? g_tables.mx(o, o->pen[0]) : map_x(o, o->pen[0]);
  o->device_pen[1] = tables ? g_tables.my(o, o->pen[1]) : map_y(o, o->pen[1]);
}

// A line from the pen to (x, y), as rec_line_to takes it; `table` is the callbacks' code table,
// `maps` tables that serve o's mapping to the device or null; `pen_cell`, when given, the cell of
// the pen if known (not negative), and where the cell of its next place is left.
[[gnu::always_inline]] inline void record_line(TkVecOutput* o, const uint8_t* table, int32_t x,
                                               int32_t y, TkUserData user,
                                               const MapTables* maps = nullptr,
                                               int* pen_cell = nullptr) {
  const int16_t ex = clamp16(x), ey = clamp16(y);
  if (!o->device_only) {
    if (o->watching && beyond_recorded_space(o)) {
      give_recording_up(o);
      return;
    }
    const int a = vec_cell(ex, ey);
    const int b = pen_cell && *pen_cell >= 0 ? *pen_cell : vec_cell(o->pen[0], o->pen[1]);
    if (pen_cell) *pen_cell = a;
    TkVecNode& n = enter_node(o, table ? table[a * 64 + b] : vec_node_of(a, b));
    put_attributes(o, n);
    // A stroke that goes on from where the node's last one ended needs no move (put_point would
    // find none to write).
    if (n.last_x != o->pen[0] || n.last_y != o->pen[1])
      put_point(n, TK_VEC_MOVE, o->pen[0], o->pen[1]);
    put_point(n, TK_VEC_LINE, ex, ey);
    ++o->segments;
  }
  if (o->extents_pass) {
    // The application draws nothing in such a pass (it only records, or finds the extents):
    // the segment is not mapped to the device and handed over.
    o->pen[0] = ex;
    o->pen[1] = ey;
    return;
  }
  const int32_t dx = maps ? maps->mx(o, ex) : map_x(o, ex);
  const int32_t dy = maps ? maps->my(o, ey) : map_y(o, ey);
  // A line of no length that goes on from the line last handed over is left out, as a replay
  // leaves it out: redrawing a whole drawing of small text, most strokes are such lines, and the
  // application would be handed millions of them to pass over.
  const bool unseen = o->dots_unseen && o->line_ended && dx == o->device_pen[0] &&
                      dy == o->device_pen[1] && dx == o->last_device[0] && dy == o->last_device[1];
  if (!unseen) {
    int32_t bounds[4];
    device_bounds(o, bounds);
    if (device_line(o, o->device_pen[0], o->device_pen[1], dx, dy, bounds, user)) o->line_ended = 1;
  }
  o->pen[0] = ex;
  o->pen[1] = ey;
  o->device_pen[0] = dx;
  o->device_pen[1] = dy;
}

void rec_line_to(int32_t x, int32_t y, TkUserData user) {
  if (TkVecOutput* o = g_active) record_line(o, tk_display_callbacks->code_table, x, y, user);
}

// Lines from the pen through `count` points, each taking record_line's steps with the same
// records and device calls, when the pen and every point lie in one cell of the recorded space
// (a small symbol's strokes nearly always do): the node, its attributes and the device's
// rectangle are then the same for every line and are found once, and where the box of the
// points maps inside the device's rectangle, with no part being drawn again, no line needs
// cutting (the mapping keeps the order of the units, so the box's corners bound every point).
// How many lines it took: none where the points are not so placed or the recording watches its
// space (each line may then give the recording up), and fewer than count where the callbacks
// stopped sending lines to the recorder on the way.
int32_t record_lines_in_cell(TkVecOutput* o, const uint8_t* table, const int32_t* points, int32_t count,
                             TkUserData user, const MapTables* maps) {
  if (o->watching || o->device_only || count <= 0) return 0;
  int32_t lo[2] = {o->pen[0], o->pen[1]}, hi[2] = {o->pen[0], o->pen[1]};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = points[2 * i], y = points[2 * i + 1];
    lo[0] = x < lo[0] ? x : lo[0];
    lo[1] = y < lo[1] ? y : lo[1];
    hi[0] = x > hi[0] ? x : hi[0];
    hi[1] = y > hi[1] ? y : hi[1];
  }
  // Inside the 16 bits the points are recorded in (no clamping), and one cell: the cell of a
  // point follows each axis in order.
  if (lo[0] < -32768 || lo[1] < -32768 || hi[0] > 32767 || hi[1] > 32767) return 0;
  const int cell = vec_cell(lo[0], lo[1]);
  if (vec_cell(hi[0], hi[1]) != cell) return 0;
  TkVecNode& n = enter_node(o, table ? table[cell * 64 + cell] : vec_node_of(cell, cell));
  put_attributes(o, n);
  const bool draws = !o->extents_pass;
  // (Every point is one of the tables' 16-bit units.)
  const int32_t* tx = maps ? maps->x.data() + 32768 : nullptr;
  const int32_t* ty = maps ? maps->y.data() + 32768 : nullptr;
  auto mx = [&](int32_t v) { return tx ? tx[v] : map_x(o, v); };
  auto my = [&](int32_t v) { return ty ? ty[v] : map_y(o, v); };
  int32_t bounds[4];
  bool inside = false;
  if (draws) {
    device_bounds(o, bounds);
    const int32_t x0 = mx(lo[0]), x1 = mx(hi[0]), y0 = my(lo[1]), y1 = my(hi[1]);
    inside = !o->culling && std::min(x0, x1) >= bounds[0] && std::max(x0, x1) <= bounds[2] &&
             std::min(y0, y1) >= bounds[1] && std::max(y0, y1) <= bounds[3];
  }
  TkDisplayCallbacks* cb = tk_display_callbacks;
  for (int32_t i = 0; i < count; ++i) {
    if (cb->lineto != &rec_line_to) return i;
    const int16_t ex = int16_t(points[2 * i]), ey = int16_t(points[2 * i + 1]);
    if (n.last_x != o->pen[0] || n.last_y != o->pen[1]) put_move(n, o->pen[0], o->pen[1]);
    put_point(n, TK_VEC_LINE, ex, ey);
    ++o->segments;
    o->pen[0] = ex;
    o->pen[1] = ey;
    if (!draws) continue;
    const int32_t dx = mx(ex), dy = my(ey);
    const bool unseen = o->dots_unseen && o->line_ended && dx == o->device_pen[0] &&
                        dy == o->device_pen[1] && dx == o->last_device[0] && dy == o->last_device[1];
    if (!unseen) {
      if (!inside) {
        if (device_line(o, o->device_pen[0], o->device_pen[1], dx, dy, bounds, user)) o->line_ended = 1;
      } else {
        // As device_line draws a line it need not cut.
        if ((o->device_pen[0] != o->last_device[0] || o->device_pen[1] != o->last_device[1]) && cb->app_moveto)
          cb->app_moveto(o->device_pen[0], o->device_pen[1], user);
        if (cb->app_lineto) cb->app_lineto(dx, dy, user);
        o->last_device[0] = dx;
        o->last_device[1] = dy;
        o->line_ended = 1;
      }
    }
    o->device_pen[0] = dx;
    o->device_pen[1] = dy;
  }
  return count;
}

// The smallest node holding every point: that of the two corner cells of their
// bounds.
uint8_t node_of_points(const int32_t* p, int32_t n) {
  int cmin[2] = {7, 7}, cmax[2] = {0, 0};
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k) {
      const int32_t v = clamp16(p[2 * i + k]);
      const int c = v < 0 ? 0 : std::min(7, v >> kCellShift);
      cmin[k] = std::min(cmin[k], c);
      cmax[k] = std::max(cmax[k], c);
    }
  if (n <= 0) return TK_VEC_ROOT;
  return vec_node_of(cmin[0] + 8 * cmin[1], cmax[0] + 8 * cmax[1]);
}

void record_loop(TkVecNode& n, const int32_t* p, int32_t count) {
  if (count <= 0) return;
  // A move to the node's last point writes nothing, yet each loop of a fill
  // starts with one.
  if (n.last_x == clamp16(p[0]) && n.last_y == clamp16(p[1])) {
    const uint8_t rec = TK_VEC_MOVE;
    note_point(n, begin_record(n), n.last_x, n.last_y);
    put_bytes(n, &rec, 1);
  } else {
    put_point(n, TK_VEC_MOVE, clamp16(p[0]), clamp16(p[1]));
  }
  for (int32_t i = 1; i < count; ++i)
    put_point(n, TK_VEC_LINE, clamp16(p[2 * i]), clamp16(p[2 * i + 1]));
  put_point(n, TK_VEC_LINE, clamp16(p[0]), clamp16(p[1]));
  if (g_active) g_active->segments += uint64_t(count);
}

std::vector<int32_t> g_mapped;
std::vector<int32_t> g_clip_a, g_clip_b;

// Points of a fill written or cut to the device for one record's worth of polling.
constexpr uint64_t kFillPointsPerPoll = 64;

// The points into the device's (g_mapped). With `polled`, the pass's poll goes on between runs
// of them, as the lists' writing polls: a set of loops is millions of points for a plate of a
// hundred thousand holes. Every point is mapped all the same: a stop asked meanwhile is heeded
// after the set, which the device takes whole or not at all.
void map_points(const TkVecOutput* o, const int32_t* p, int32_t count, bool polled = false,
                TkUserData user = 0) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  const uint64_t interval = cb && cb->poll_interval ? cb->poll_interval : 100;
  const int32_t run = polled ? int32_t(interval * kFillPointsPerPoll) : count;
  g_mapped.resize(size_t(count) * 2);
  for (int32_t from = 0; from < count; from += run) {
    const int32_t to = count - from > run ? from + run : count;
    for (int32_t i = from; i < to; ++i) {
      g_mapped[2 * size_t(i)] = map_x(o, clamp16(p[2 * i]));
      g_mapped[2 * size_t(i) + 1] = map_y(o, clamp16(p[2 * i + 1]));
    }
    if (polled && to < count && cb->poll) cb->poll(user);
  }
}

// A fill outline into the lists.
void record_polygon(TkVecOutput* o, const int32_t* p, int32_t count) {
  TkVecNode& n = enter_node(o, node_of_points(p, count));
  put_attributes(o, n);
  put_fill_bracket(n);
  o->inside_fill = 1;
  record_loop(n, p, count);
  o->inside_fill = 0;
  put_fill_bracket(n);
}

void rec_fill_polygon(const int16_t range[2], const int32_t* points, TkUserData user) {
  TkVecOutput* o = g_active;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o || !cb || range[1] < range[0] || range[0] < 0) return;
  o->line_ended = 0;
  if (o->watching && beyond_recorded_space(o)) {
    give_recording_up(o);
    quiet_fill(range, points, user);
    return;
  }
  const int32_t* p = points + 2 * range[0];
  const int32_t count = range[1] - range[0] + 1;
  // Lists that could not grow are thrown away at the pass's end: nothing more is written to
  // them. A boundary crossing itself everywhere, filled by rows, hands over millions of pieces,
  // a fifth of them past the lists' budget, and each record tried and refused cost about as
  // much as one written.
  if (!o->device_only && !o->failed) record_polygon(o, p, count);
  // As for a line, the application draws nothing in such a pass: the fill is not mapped to the
  // device and handed over (a fill by rows records millions of them).
  if (!o->extents_pass) {
    map_points(o, p, count);
    const int16_t out_range[2] = {0, int16_t(count - 1)};
    if (cb->app_fill_polygon) cb->app_fill_polygon(out_range, g_mapped.data(), user);
    o->device_pen[0] = g_mapped[0];
    o->device_pen[1] = g_mapped[1];
    device_pen_unknown(o);
  }
  o->pen[0] = clamp16(p[0]);
  o->pen[1] = clamp16(p[1]);
  // Where the device's pen stands after a fill is its own affair (the program's moves it to the
  // polygon's last point): the next line moves to its start, on the device as in the lists.
  cb->pen_x = cb->pen_y = kPenUnknown;
}

// A set of loops into the lists; the points it holds.
int32_t record_loops(TkVecOutput* o, const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (o->failed) {
    // As a fill polygon's: the lists are thrown away, the device still takes the region.
    int32_t total = 0;
    for (int32_t i = 0; i < loops; ++i) total += counts[i] > 0 ? counts[i] : 0;
    return total;
  }
  TkVecNode& n = enter_node(o, TK_VEC_ROOT);
  put_attributes(o, n);
  put_fill_bracket(n);
  int32_t total = 0;
  // A region of a hundred thousand islands is millions of points to write: the pass's look at
  // its queue goes on meanwhile (the region is written whole; a stop ends the pass after it).
  const uint32_t interval = cb->poll_interval ? cb->poll_interval : 100;
  uint64_t since_poll = 0;
  for (int32_t i = 0; i < loops; ++i) {
    record_loop(n, points + 2 * total, counts[i]);
    total += counts[i] > 0 ? counts[i] : 0;
    since_poll += uint64_t(counts[i] > 0 ? counts[i] : 0);
    if (since_poll >= uint64_t(interval) * kFillPointsPerPoll) {
      since_poll = 0;
      if (cb->poll) cb->poll(user);
    }
  }
  put_fill_bracket(n);
  return total;
}

void rec_fill_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user) {
  TkVecOutput* o = g_active;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o || !cb || loops <= 0) return;
  o->line_ended = 0;
  if (o->device_only) {
    int32_t total = 0;
    for (int32_t i = 0; i < loops; ++i) total += counts[i] > 0 ? counts[i] : 0;
    map_points(o, points, total, true, user);
    if (cb->app_fill_loops) cb->app_fill_loops(g_mapped.data(), counts, loops, user);
    device_pen_unknown(o);
    return;
  }
  if (o->watching && beyond_recorded_space(o)) {
    give_recording_up(o);
    return;
  }
  const int32_t total = record_loops(o, points, counts, loops, user);
  map_points(o, points, total, true, user);
  if (cb->app_fill_loops) cb->app_fill_loops(g_mapped.data(), counts, loops, user);
  device_pen_unknown(o);
}

void rec_set_color(int16_t colour, TkUserData user) {
  TkVecOutput* o = g_active;
  if (o) {
    o->colour = colour;
    o->line_ended = 0;
  }
  if (tk_display_callbacks->app_color) tk_display_callbacks->app_color(colour, user);
}

void rec_set_lineweight(int16_t lineweight, TkUserData user) {
  TkVecOutput* o = g_active;
  if (o) {
    o->lineweight = lineweight;
    o->line_ended = 0;
  }
  if (tk_display_callbacks->app_lineweight) tk_display_callbacks->app_lineweight(lineweight, user);
}

// --- pixel-run records
// -------------------------------------------------------------------------

// Maps the coordinates inside a pixel-run record (see image_frame.cpp) from
// recorded to device units, in place. Items: i32 0x1000000 + width, height,
// mode; i32 0x3000000; i32 0x2000000 + two 48-byte end records (x, y, column,
// row, position as f64, colour and filler bytes), i32 count, f64 step x, step
// y, then the pixel bytes.
void map_pixel_record(const TkVecOutput* o, uint8_t* rec, int32_t length, int32_t* mode) {
  int32_t at = 0;
  auto get32 = [&](int32_t pos) {
    int32_t v;
    std::memcpy(&v, rec + pos, 4);
    return v;
  };
  while (at + 4 <= length) {
    const int32_t word = get32(at);
    const int32_t kind = (word >> 24) & 0xFF;
    if (kind == 1) {
      if (at + 16 > length) return;
      *mode = get32(at + 12);
      at += 16;
    } else if (kind == 3) {
      at += 4;
    } else if (kind == 2) {
      if (at + 4 + 96 + 4 + 16 > length) return;
      double xy[4];
      std::memcpy(&xy[0], rec + at + 4, 16);
      std::memcpy(&xy[2], rec + at + 4 + 48, 16);
      const double sx =
          o->bx != o->ax ? double(o->device_rect[2] - o->device_rect[0]) / (o->bx - o->ax) : 1.0;
      const double sy =
          o->by != o->ay ? double(o->device_rect[3] - o->device_rect[1]) / (o->by - o->ay) : 1.0;
      for (int k = 0; k < 2; ++k) {
        xy[2 * k] = o->device_rect[0] + (xy[2 * k] - o->ax) * sx;
        xy[2 * k + 1] = o->device_rect[1] + (xy[2 * k + 1] - o->ay) * sy;
      }
      std::memcpy(rec + at + 4, &xy[0], 16);
      std::memcpy(rec + at + 4 + 48, &xy[2], 16);
      const int32_t count = get32(at + 4 + 96);
      double step[2];
      std::memcpy(step, rec + at + 4 + 96 + 4, 16);
      step[0] *= sx;
      step[1] *= sy;
      std::memcpy(rec + at + 4 + 96 + 4, step, 16);
      at += 4 + 96 + 4 + 16;
      const int64_t bytes = *mode == 2 ? (int64_t(count) + 7) / 8 : int64_t(count) * 3;
      if (count < 0 || bytes > length - at) return;
      at += int32_t(bytes);
    } else {
      return;
    }
  }
}

std::vector<uint8_t> g_pixels;

void forward_pixels(TkVecOutput* o, const uint8_t* record, int32_t length, TkUserData user) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb->app_draw_pixels || length <= 0) return;
  g_pixels.assign(record, record + length);
  map_pixel_record(o, g_pixels.data(), length, &o->pixel_mode);
  cb->app_draw_pixels(g_pixels.data(), length, user);
}

// Picture and image records travel through the lists as bytes: their 32-bit fields and point
// lists with counts in front, then the picture's bytes (a picture) or the pixel clip and the
// application's picture handle (an image). Replay maps every point to the device again.
void put32(std::vector<uint8_t>* out, int32_t v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + 4);
}

void put_points(std::vector<uint8_t>* out, const int32_t* points, int32_t count) {
  put32(out, points && count > 0 ? count : 0);
  if (points && count > 0)
    out->insert(out->end(), reinterpret_cast<const uint8_t*>(points),
                reinterpret_cast<const uint8_t*>(points + 2 * size_t(count)));
}

struct ByteReader {
  const uint8_t* p;
  size_t left;
  bool take(void* out, size_t n) {
    if (n > left) return false;
    if (n) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  // A count of points and the points, mapped to the device (recorded mode) into out.
  bool points(const TkVecOutput* o, std::vector<int32_t>* out) {
    int32_t count;
    if (!take(&count, 4) || count < 0 || size_t(count) > left / 8) return false;
    out->resize(2 * size_t(count));
    if (!take(out->data(), 8 * size_t(count))) return false;
    for (size_t i = 0; i + 1 < out->size(); i += 2) {
      (*out)[i] = map_x(o, (*out)[i]);
      (*out)[i + 1] = map_y(o, (*out)[i + 1]);
    }
    return true;
  }
};

std::vector<uint8_t> picture_bytes(const TkPictureRect* r) {
  std::vector<uint8_t> out;
  put32(&out, r->value);
  for (int32_t c : r->corners) put32(&out, c);
  put_points(&out, r->points, r->count);
  const int32_t length = r->picture ? blob_length(r->picture) : 0;
  if (length > 0) {
    TkBlob* in = blob_open_read(r->picture);
    const size_t at = out.size();
    out.resize(at + size_t(length));
    if (!in || blob_read(in, out.data() + at, size_t(length)) != 1) out.resize(at);
    if (in) blob_close(in);
  }
  return out;
}

std::vector<uint8_t> image_bytes(const TkImageRecord* r) {
  std::vector<uint8_t> out;
  put32(&out, r->value);
  for (int32_t c : r->corners) put32(&out, c);
  put_points(&out, r->outline, r->outline_count);
  put_points(&out, r->clip, r->clip ? r->clip_count : 0);
  const int32_t pixel_count = r->pixel_clip && r->clip_count > 0 ? r->clip_count : 0;
  put32(&out, pixel_count);
  if (pixel_count)
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(r->pixel_clip),
               reinterpret_cast<const uint8_t*>(r->pixel_clip + 2 * size_t(pixel_count)));
  const uint64_t handle = uint64_t(reinterpret_cast<uintptr_t>(r->picture));
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&handle),
             reinterpret_cast<const uint8_t*>(&handle) + 8);
  return out;
}

void map_corners(const TkVecOutput* o, int32_t* xy, size_t pairs) {
  for (size_t i = 0; i < pairs; ++i) {
    xy[2 * i] = map_x(o, xy[2 * i]);
    xy[2 * i + 1] = map_y(o, xy[2 * i + 1]);
  }
}

void forward_picture(const TkVecOutput* o, const uint8_t* bytes, size_t length, TkUserData user) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb->app_picture_rect) return;
  ByteReader in{bytes, length};
  TkPictureRect r{};
  static std::vector<int32_t> points;
  if (!in.take(&r.value, 4) || !in.take(r.corners, sizeof r.corners) || !in.points(o, &points))
    return;
  map_corners(o, r.corners, 2);
  r.count = int32_t(points.size() / 2);
  r.points = points.data();
  // The picture's bytes go back into a blob of their own for the call.
  TkBlob* picture = nullptr;
  if (in.left > 0 && in.left < (size_t(1) << 31)) {
    picture = blob_alloc(4096);
    TkBlob* w = picture ? blob_create(picture) : nullptr;
    if (!w || !blob_write(w, in.p, in.left)) {
      if (w) blob_close_write(w);
      blob_free(picture);
      if (tk_state && tk_state->error_callback) tk_state->error_callback(2);
      return;
    }
    blob_close_write(w);
  }
  r.picture = picture;
  cb->app_picture_rect(&r, user);
  blob_free(picture);
}

void forward_image(const TkVecOutput* o, const uint8_t* bytes, size_t length, TkUserData user) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb->app_image_quad) return;
  ByteReader in{bytes, length};
  TkImageRecord r{};
  static std::vector<int32_t> outline, clip;
  static std::vector<double> pixels;
  int32_t pixel_count = 0;
  if (!in.take(&r.value, 4) || !in.take(r.corners, sizeof r.corners) || !in.points(o, &outline) ||
      !in.points(o, &clip) || !in.take(&pixel_count, 4) || pixel_count < 0 ||
      size_t(pixel_count) > in.left / 16)
    return;
  pixels.resize(2 * size_t(pixel_count));
  uint64_t handle = 0;
  if (!in.take(pixels.data(), 16 * size_t(pixel_count)) || !in.take(&handle, 8)) return;
  map_corners(o, r.corners, 4);
  r.outline_count = int32_t(outline.size() / 2);
  r.outline = outline.data();
  r.clip_count = int32_t(clip.size() / 2);
  r.clip = clip.empty() ? nullptr : clip.data();
  r.pixel_clip = pixel_count ? pixels.data() : nullptr;
  r.picture = reinterpret_cast<void*>(uintptr_t(handle));
  cb->app_image_quad(&r, user);
}

// --- replay
// ---------------------------------------------------------------------------------------

struct Reader {
  TkVecChunk* chunk;
  uint32_t at;
  uint64_t read;
  // Moves past used-up chunks; false at the end of the list.
  bool settle() {
    while (chunk && at >= chunk->used) {
      chunk = chunk->next;
      at = 0;
    }
    return chunk != nullptr;
  }
  bool get(uint8_t* out) {
    if (!settle()) return false;
    *out = chunk->bytes[at++];
    ++read;
    return true;
  }
  bool get16(int16_t* out) {
    uint8_t lo, hi;
    if (!get(&lo) || !get(&hi)) return false;
    *out = int16_t(uint16_t(lo | (hi << 8)));
    return true;
  }
  bool get32(int32_t* out) {
    uint8_t b[4];
    for (uint8_t& v : b)
      if (!get(&v)) return false;
    *out =
        int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
  }
};

// Where the replay stands in one node's list. The runs are read in the order they were written,
// each from where the node's run before it ended, in the state that run left.
struct NodeCursor {
  Reader in;
  const TkVecChunk* started;  // the chunk the last record started in
  uint64_t end;               // the bytes of the list the runs handed over so far reach
  int32_t lx, ly;             // the node's last point as written
  int32_t pen[2];             // device pen
  int16_t colour, lineweight;  // the last ones the node's records set
  bool in_fill, begun;
};

struct Replay {
  TkVecOutput* o;
  TkUserData user;
  bool tables;  // g_tables serves o
  int32_t bounds[4];
  int16_t colour, lineweight;  // the last ones handed to the application
  // The application was last handed a line, ending at o->last_device (no move, fill or picture
  // since), whichever node it came from.
  bool line_ended;
  uint64_t done;  // bytes read before the run being read
  uint64_t next_step, step, total;
  // The bytes of the fill being read: its progress is told by the application as it fills it
  // (vec_replay_progress_tell), not as its points are read.
  uint64_t fill_from, fill_to;
  uint16_t poll;
  std::vector<int32_t> fill;    // device points of the fill being read
  std::vector<int32_t> counts;  // points per loop
  NodeCursor nodes[TK_VEC_NODES];
};

// A recorded loop ends with a line back to its first point, which the fill
// slots do not want.
void drop_closing_point(Replay& r) {
  if (r.counts.empty() || r.counts.back() < 2) return;
  const size_t n = size_t(r.counts.back()), end = r.fill.size();
  if (r.fill[end - 2] == r.fill[end - 2 * n] && r.fill[end - 1] == r.fill[end - 2 * n + 1]) {
    r.fill.resize(end - 2);
    --r.counts.back();
  }
}

// Reports the replay's progress, `at` of its bytes, in its steps.
void replay_progress(Replay& r, uint64_t at) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (cb->progress && at >= r.next_step) {
    cb->progress(int16_t(at * 100 / r.total), r.user);
    while (r.next_step <= at) r.next_step += r.step;
  }
}

// The replay whose fill the application is filling, while it does.
Replay* g_replay_filling = nullptr;

void send_fill(Replay& r) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (r.counts.empty()) return;
  // One loop goes to the polygon slot, whose range holds up to 32,767 points; a longer one goes
  // to the loops slot where there is one.
  if (r.counts.size() == 1 && (r.counts[0] <= 32767 || !cb->app_fill_loops)) {
    const int32_t kept = vec_clip_fill_polygon(r.counts[0], r.fill.data(), r.bounds, &g_clip_a);
    if (kept >= 3 && kept <= 32767 && cb->app_fill_polygon) {
      const int16_t range[2] = {0, int16_t(kept - 1)};
      cb->app_fill_polygon(range, g_clip_a.data(), r.user);
    }
  } else {
    // Each loop clipped to the convex device rectangle alone keeps which device
    // points the region covers, whatever the fill rule.
    g_clip_b.clear();
    std::vector<int32_t> kept_counts;
    int32_t at = 0;
    // A region of a hundred thousand islands is cut a loop at a time, with the replay's polls
    // as its points add up; a stop leaves the rest of it out.
    const uint32_t interval = cb->poll_interval ? cb->poll_interval : 100;
    uint64_t since_poll = 0;
    for (int32_t n : r.counts) {
      since_poll += uint64_t(n > 0 ? n : 0);
      if (since_poll >= uint64_t(interval) * kFillPointsPerPoll) {
        since_poll = 0;
        if (cb->poll) cb->poll(r.user);
        if (!regen_continue) break;
      }
      const int32_t kept =
          vec_clip_fill_polygon(n, r.fill.data() + 2 * size_t(at), r.bounds, &g_clip_a);
      if (kept >= 3) {
        g_clip_b.insert(g_clip_b.end(), g_clip_a.begin(), g_clip_a.begin() + 2 * kept);
        kept_counts.push_back(kept);
      }
      at += n;
    }
    if (!kept_counts.empty() && cb->app_fill_loops && regen_continue) {
      g_replay_filling = &r;
      cb->app_fill_loops(g_clip_b.data(), kept_counts.data(), int32_t(kept_counts.size()), r.user);
      g_replay_filling = nullptr;
    }
  }
  device_pen_unknown(r.o);
  r.fill.clear();
  r.counts.clear();
}

int32_t replay_map_x(const Replay& r, int32_t x) {
  return r.tables ? g_tables.mx(r.o, x) : map_x(r.o, x);
}

int32_t replay_map_y(const Replay& r, int32_t y) {
  return r.tables ? g_tables.my(r.o, y) : map_y(r.o, y);
}

// Whether reading the records that start in the chunk draws nothing: each of their points, and
// the pen the first line starts from, map beyond one side of the device rectangle, so each
// segment is refused whole by the clipping and each fill outline clips to nothing (the mapping
// is monotonic in each axis). Fill outlines running across their ends, extended records
// (forwarded wherever they lie) and a pen still on the device origin keep them read.
bool chunk_unseen(const Replay& r, const TkVecNode& node, const TkVecChunk& c) {
  const TkVecChunkSummary& s = c.summary;
  if (!s.known || (s.flags & (kEntryInFill | kExtended | kPenUnset))) return false;
  // The records must end outside a fill outline too: where the next chunk's first one starts,
  // or at the end of the list.
  if (c.next ? !c.next->summary.known || (c.next->summary.flags & kEntryInFill) : node.in_fill)
    return false;
  const int32_t ax = replay_map_x(r, s.box[0]), bx = replay_map_x(r, s.box[2]);
  const int32_t ay = replay_map_y(r, s.box[1]), by = replay_map_y(r, s.box[3]);
  if (std::max(ax, bx) < r.bounds[0] || std::min(ax, bx) > r.bounds[2] ||
      std::max(ay, by) < r.bounds[1] || std::min(ay, by) > r.bounds[3])
    return true;
  // Outside the part being drawn again each segment is left out whole as well. A fill is handed
  // over wherever it lies: the application's state follows each one it is given.
  return !(s.flags & kFill) && outside_cull(r.o, ax, ay, bx, by);
}

// Moves the reader past the records starting in its chunk, which draw nothing here: on to where
// the next chunk's first record starts, with the state reading them would leave (the last
// point, the pen, the attributes) and the polls they would have made. A run of attribute
// changes that nothing shows collapses into its last. Kept out of the reading loop, which
// runs for every record.
[[gnu::noinline]] void pass_over(Replay& r, NodeCursor& node, Reader& in, int32_t* lx, int32_t* ly,
                                 int32_t pen[2]) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkVecChunk* c = in.chunk;
  const TkVecChunkSummary& s = c->summary;
  if ((s.flags & kColour) && s.colour != r.colour && cb->app_color) cb->app_color(s.colour, r.user);
  if (s.flags & kColour) r.colour = node.colour = s.colour;
  if ((s.flags & kLineweight) && s.lineweight != r.lineweight && cb->app_lineweight)
    cb->app_lineweight(s.lineweight, r.user);
  if (s.flags & kLineweight) r.lineweight = node.lineweight = s.lineweight;
  in.read += c->used - s.entry;
  if (TkVecChunk* n = c->next) {
    const TkVecChunkSummary& e = n->summary;
    in.read += e.entry;
    in.chunk = n;
    in.at = e.entry;
    *lx = e.last_x;
    *ly = e.last_y;
    pen[0] = replay_map_x(r, e.pen_x);
    pen[1] = replay_map_y(r, e.pen_y);
  } else {
    in.chunk = nullptr;
  }
  // The polls the records would have made.
  const uint16_t interval = cb->poll_interval ? cb->poll_interval : 100;
  for (uint32_t k = s.records; k > 0;) {
    const uint32_t to_poll = uint32_t(interval) - std::min<uint32_t>(r.poll, interval);
    if (k < to_poll) {
      r.poll = uint16_t(r.poll + k);
      break;
    }
    k -= to_poll;
    r.poll = 0;
    if (cb->poll) cb->poll(r.user);
  }
}

// Replays the node's list on to the end of its run (cursor.end), from where its run before ended;
// false when it ended on the continue flag.
bool replay_run(Replay& r, NodeCursor& cursor, const TkVecNode& node) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkVecOutput* o = r.o;
  if (!cursor.begun) {
    // As a list's first run begins: the state its records were written from.
    cursor.begun = true;
    cursor.in = Reader{node.first, 0, 0};
    cursor.started = nullptr;
    cursor.lx = cursor.ly = -10000;
    cursor.pen[0] = cursor.pen[1] = 0;
    cursor.colour = 7;
    cursor.lineweight = 0;
    cursor.in_fill = false;
  }
  if (cursor.in.read >= cursor.end) return true;
  // The node's records were written in its own colour and lineweight.
  if (r.colour != cursor.colour && cb->app_color) cb->app_color(cursor.colour, r.user);
  r.colour = cursor.colour;
  if (cb->app_lineweight && r.lineweight != cursor.lineweight) cb->app_lineweight(cursor.lineweight, r.user);
  r.lineweight = cursor.lineweight;
  // The reading state in locals while the run is read, and back into the cursor when it ends.
  Reader in = cursor.in;
  const uint64_t read_before = in.read, end = cursor.end;
  int32_t lx = cursor.lx, ly = cursor.ly;
  int32_t pen[2] = {cursor.pen[0], cursor.pen[1]};
  bool in_fill = cursor.in_fill;
  bool line_ended = r.line_ended;
  const TkVecChunk* started = cursor.started;
  auto leave = [&](bool going_on) {
    cursor.in = in;
    cursor.started = started;
    cursor.lx = lx;
    cursor.ly = ly;
    cursor.pen[0] = pen[0];
    cursor.pen[1] = pen[1];
    cursor.in_fill = in_fill;
    cursor.colour = r.colour;
    cursor.lineweight = r.lineweight;
    r.line_ended = line_ended;
    r.done += in.read - read_before;
    return going_on;
  };
  // Within a fill, where its reading began: the rest of its bytes are told as it is filled.
  auto progress = [&]() { replay_progress(r, in_fill ? r.fill_from : r.done + (in.read - read_before)); };
  // After each record: the poll and the progress; false when the walk is to end.
  auto after_record = [&]() {
    const uint16_t interval = cb->poll_interval ? cb->poll_interval : 100;
    if (++r.poll >= interval) {
      r.poll = 0;
      if (cb->poll) cb->poll(r.user);
    }
    progress();
    return regen_continue != 0;
  };
  auto point = [&](uint8_t op, int32_t x, int32_t y) {
    lx = x;
    ly = y;
    const int32_t dx = r.tables ? g_tables.mx(o, x) : map_x(o, x);
    const int32_t dy = r.tables ? g_tables.my(o, y) : map_y(o, y);
    if (in_fill) {
      if ((op & TK_VEC_MOVE) || r.counts.empty()) {
        drop_closing_point(r);
        r.counts.push_back(0);
      }
      r.fill.push_back(dx);
      r.fill.push_back(dy);
      ++r.counts.back();
    } else {
      // A line of no length that goes on from where the last line handed over ended draws
      // nothing for an application that leaves such dots out: at a view of a whole drawing
      // most strokes of small text are such lines.
      if (!(op & TK_VEC_MOVE) &&
          !(o->dots_unseen && line_ended && dx == pen[0] && dy == pen[1] && dx == o->last_device[0] &&
            dy == o->last_device[1]) &&
          device_line(o, pen[0], pen[1], dx, dy, r.bounds, r.user))
        line_ended = true;
      pen[0] = dx;
      pen[1] = dy;
    }
  };
  for (;;) {
    if (in.read >= end) break;
    if (!in.chunk || in.at >= in.chunk->used) {
      if (!in.settle()) break;
    }
    if (in.chunk != started) {
      // The first record that starts in this chunk.
      TkVecChunk* c = in.chunk;
      started = c;
      if (chunk_unseen(r, node, *c)) {
        // (Past the run's end too, where the chunk holds the start of runs after it: what it
        // holds draws nothing, in any order.)
        pass_over(r, cursor, in, &lx, &ly, pen);
        progress();
        if (!regen_continue) return leave(false);
        continue;
      }
    }
    // Point records, most of all, read straight from the chunk's bytes while a whole record
    // of them is sure to lie inside it.
    const uint8_t* bytes = in.chunk->bytes;
    const uint32_t used = in.chunk->used;
    bool stop = false;
    while (used - in.at >= 5 && in.read < end) {
      const uint8_t op = bytes[in.at];
      if ((op & (TK_VEC_ATTR | TK_VEC_FILL | TK_VEC_EXT)) || !(op & (TK_VEC_MOVE | TK_VEC_LINE)))
        break;
      uint32_t at = in.at + 1;
      int32_t x = lx, y = ly;
      if (op & TK_VEC_X) {
        if (op & TK_VEC_ABS) {
          x = int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
          at += 2;
        } else {
          x = lx + int8_t(bytes[at++]);
        }
      }
      if (op & TK_VEC_Y) {
        if (op & TK_VEC_ABS) {
          y = int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
          at += 2;
        } else {
          y = ly + int8_t(bytes[at++]);
        }
      }
      in.read += at - in.at;
      in.at = at;
      point(op, x, y);
      if (!after_record()) {
        stop = true;
        break;
      }
    }
    if (stop) return leave(false);
    if (in.at >= used || in.read >= end) continue;
    const uint8_t op = in.chunk->bytes[in.at++];
    ++in.read;
    if ((op & ~uint8_t(3)) == TK_VEC_ATTR) {
      const uint8_t flags = op & 3;
      uint8_t c;
      if (flags & 1) {
        if (!in.get(&c)) break;
        if (c != r.colour && cb->app_color) cb->app_color(c, r.user);
        r.colour = c;
      }
      if (flags & 2) {
        int16_t w;
        if (!in.get16(&w)) break;
        if (w != r.lineweight && cb->app_lineweight) cb->app_lineweight(w, r.user);
        r.lineweight = w;
      }
    } else if (op == TK_VEC_FILL) {
      if (in_fill) {
        drop_closing_point(r);
        r.fill_to = r.done + (in.read - read_before);
        send_fill(r);
        line_ended = false;
        // As the recorder took it (put_fill_bracket): a line with no move before it starts on
        // the outline's last point, not where the last line ended.
        pen[0] = replay_map_x(r, lx);
        pen[1] = replay_map_y(r, ly);
      } else {
        r.fill_from = r.done + (in.read - read_before);
      }
      in_fill = !in_fill;
    } else if (op == TK_VEC_EXT) {
      uint8_t sub;
      int32_t length;
      if (!in.get(&sub) || !in.get32(&length) || length < 0) break;
      std::vector<uint8_t> bytes;
      bytes.reserve(size_t(std::min<int32_t>(length, 1 << 20)));
      uint8_t b;
      for (int32_t i = 0; i < length && in.get(&b); ++i) bytes.push_back(b);
      line_ended = false;
      if (sub == TK_VEC_EXT_PIXELS) forward_pixels(o, bytes.data(), int32_t(bytes.size()), r.user);
      if (sub == TK_VEC_EXT_PICTURE) forward_picture(o, bytes.data(), bytes.size(), r.user);
      if (sub == TK_VEC_EXT_IMAGE_QUAD) forward_image(o, bytes.data(), bytes.size(), r.user);
    } else if (op & (TK_VEC_MOVE | TK_VEC_LINE)) {
      int16_t v;
      int32_t x = lx, y = ly;
      if (op & TK_VEC_X) {
        if (op & TK_VEC_ABS) {
          if (!in.get16(&v)) break;
          x = v;
        } else {
          uint8_t d;
          if (!in.get(&d)) break;
          x = lx + int8_t(d);
        }
      }
      if (op & TK_VEC_Y) {
        if (op & TK_VEC_ABS) {
          if (!in.get16(&v)) break;
          y = v;
        } else {
          uint8_t d;
          if (!in.get(&d)) break;
          y = ly + int8_t(d);
        }
      }
      point(op, x, y);
    } else {
      break;  // not a record this writer makes
    }
    if (!after_record()) return leave(false);
  }
  return leave(true);
}

bool same_view_orientation(const TkViewDesc& a, const TkViewDesc& b) {
  for (int i = 0; i < 3; ++i)
    if (a.direction[i] != b.direction[i] || a.up[i] != b.up[i]) return false;
  return true;
}

// The recorded coordinates of the view's lower-left and upper-right corners.
void view_corners(const TkVecOutput* o, const TkViewDesc* view, double a[2], double b[2]) {
  TkViewDesc c = *view;
  view_pan(&c, -view->width / 2, -view->height / 2);
  double p[4] = {c.target[0], c.target[1], c.target[2], 1.0};
  tk_matrix_transform_point4(p, o->transform, p);
  a[0] = p[0];
  a[1] = p[1];
  c = *view;
  view_pan(&c, view->width / 2, view->height / 2);
  double q[4] = {c.target[0], c.target[1], c.target[2], 1.0};
  tk_matrix_transform_point4(q, o->transform, q);
  b[0] = q[0];
  b[1] = q[1];
}

int32_t round_to_int(double v) {
  if (!(v > -2e9)) return -2000000000;
  if (!(v < 2e9)) return 2000000000;
  return int32_t(std::floor(v + 0.5));
}

}  // namespace

// --- code table and nodes
// --------------------------------------------------------------------------

uint8_t vec_node_of(int a, int b) {
  if (a < 0 || a >= TK_VEC_CELLS || b < 0 || b >= TK_VEC_CELLS) return TK_VEC_ROOT;
  if (a == b) return uint8_t(a);
  const int ar = a / 8, ac = a % 8, br = b / 8, bc = b % 8;
  if (ar / 2 == br / 2 && ac / 2 == bc / 2) return uint8_t(64 + 4 * (ar / 2) + ac / 2);
  if (ar / 4 == br / 4 && ac / 4 == bc / 4) return uint8_t(80 + 2 * (ar / 4) + ac / 4);
  return TK_VEC_ROOT;
}

void vec_init_code_table(uint8_t* table) {
  if (!table) return;
  for (int a = 0; a < TK_VEC_CELLS; ++a)
    for (int b = 0; b < TK_VEC_CELLS; ++b) table[a * 64 + b] = vec_node_of(a, b);
}

int vec_cell(int32_t x, int32_t y) {
  const int cx = x < 0 ? 0 : std::min(7, int(x >> kCellShift));
  const int cy = y < 0 ? 0 : std::min(7, int(y >> kCellShift));
  return cx + 8 * cy;
}

uint8_t vec_common_node(uint8_t a, uint8_t b) {
  auto position = [](uint8_t node) {
    const char* p = std::strchr(kCodeString, char(node));
    return node >= 64 && p ? int(p - kCodeString) : 0;
  };
  int pa = position(a), pb = position(b);
  while (pa != pb && pa != 0 && pb != 0) {
    if (pa > pb)
      pa = (pa - 1) / 4;
    else
      pb = (pb - 1) / 4;
  }
  return pa == pb ? uint8_t(kCodeString[pa]) : uint8_t(TK_VEC_ROOT);
}

// --- the state
// ------------------------------------------------------------------------------------

TkVecOutput* vec_output_of(TkDrawing* drawing) {
  TkDisplayState* s = drawing ? drawing->display : nullptr;
  if (!s) return nullptr;
  if (!s->vec) {
    s->vec = static_cast<TkVecOutput*>(mem_alloc(sizeof(TkVecOutput)));
    if (!s->vec) {
      tk_fail_alloc(TK_ERR_DISPLAY_ALLOC);
      return nullptr;
    }
    std::memset(s->vec, 0, sizeof *s->vec);
    s->vec->unit_size = 1.0;
    s->vec->summary_scale = 1e300;
    vec_reset_segments(drawing);
  }
  return s->vec;
}

void vec_set_device_rect(TkDrawing* drawing, const int32_t rect[4], int32_t recorded_out[4]) {
  TkVecOutput* o = vec_output_of(drawing);
  if (!o) return;
  std::memcpy(o->device_rect, rect, sizeof o->device_rect);
  o->device_width = std::abs(rect[2] - rect[0]);
  o->device_height = std::abs(rect[3] - rect[1]);
  const int32_t w = std::max(o->device_width, 1), h = std::max(o->device_height, 1);
  if (w >= h) {
    o->recorded_width = TK_VEC_SPACE;
    o->recorded_height = int16_t(int64_t(TK_VEC_SPACE) * h / w);
  } else {
    o->recorded_height = TK_VEC_SPACE;
    o->recorded_width = int16_t(int64_t(TK_VEC_SPACE) * w / h);
  }
  // The recorded space keeps the device's orientation, so that recorded to
  // device is a plain scale and shift in each axis.
  o->recorded_rect[0] = rect[0] <= rect[2] ? 0 : o->recorded_width;
  o->recorded_rect[2] = rect[0] <= rect[2] ? o->recorded_width : 0;
  o->recorded_rect[1] = rect[1] <= rect[3] ? 0 : o->recorded_height;
  o->recorded_rect[3] = rect[1] <= rect[3] ? o->recorded_height : 0;
  if (recorded_out) std::memcpy(recorded_out, o->recorded_rect, sizeof o->recorded_rect);
  o->unit_size = o->device_width * 3.125e-5;
}

void vec_set_view(TkDrawing* drawing, const TkViewDesc* view) {
  TkVecOutput* o = vec_output_of(drawing);
  if (!o) return;
  o->recorded_view = *view;
  std::memcpy(o->transform, drawing->display->viewports[0].matrix, sizeof o->transform);
}

void vec_set_device_extents(TkDrawing* drawing, const TkViewDesc* view) {
  TkVecOutput* o = vec_output_of(drawing);
  if (!o) return;
  double a[2], b[2];
  view_corners(o, view, a, b);
  o->ax = round_to_int(a[0]);
  o->ay = round_to_int(a[1]);
  o->bx = round_to_int(b[0]);
  o->by = round_to_int(b[1]);
}

void view_pan(TkViewDesc* view, double dx, double dy) {
  const double* d = view->direction;
  double* u = view->up;
  const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (ul > 0)
    for (int i = 0; i < 3; ++i) u[i] /= ul;
  double right[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2],
                     u[0] * d[1] - u[1] * d[0]};
  const double rl = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
  if (rl > 0)
    for (double& c : right) c /= rl;
  for (int i = 0; i < 3; ++i) view->target[i] += dx * right[i] + dy * u[i];
  view->target[3] = 1.0;
}

namespace {

// Whether the lists of o can draw the view on a device of dw x dh: the same orientation, at least
// one recorded unit a device unit, and the view inside the recorded space.
bool lists_serve(const TkVecOutput* o, const TkViewDesc* view, int64_t dw, int64_t dh) {
  const TkViewDesc& rv = o->recorded_view;
  if (!same_view_orientation(*view, rv)) return false;
  if (!(view->width > 0 && view->height > 0 && rv.width > 0 && rv.height > 0)) return false;
  if (view->width / rv.width < double(dw) * 3.125e-5) return false;
  if (view->height / rv.height < double(dh) * 3.125e-5) return false;
  if (double(dw) / view->width > o->summary_scale) return false;
  double a[2], b[2];
  view_corners(o, view, a, b);
  const double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
  const double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
  return !(x0 < -0.5 || y0 < -0.5 || x1 > o->recorded_width + 1.5 ||
           y1 > o->recorded_height + 1.5);
}

}  // namespace

int16_t vec_view_needs_regen(TkDrawing* drawing, const TkViewDesc* view) {
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  if (!o) return 1;
  return lists_serve(o, view, o->device_width, o->device_height) ? 0 : 1;
}

int16_t vec_display_set_view(TkDrawing* drawing, const TkViewDesc* view, const int32_t rect[4]) {
  TkDisplayState* s = drawing->display;
  TkVecOutput* o = vec_output_of(drawing);
  if (!o) {
    // No recorder to be had: the view is drawn straight to the device.
    s->recording = 0;
    std::memcpy(s->device_rect, rect, sizeof s->device_rect);
    tk_compute_view(drawing, view, rect);
    return 1;
  }
  // Another device size is served as well, as long as the lists hold a recorded unit for each
  // of its units (a window's first paint after a pass over a larger device, say).
  const bool same_axes = ((rect[0] <= rect[2]) == (o->device_rect[0] <= o->device_rect[2])) &&
                         ((rect[1] <= rect[3]) == (o->device_rect[1] <= o->device_rect[3]));
  const int64_t dw = std::abs(int64_t(rect[2]) - rect[0]), dh = std::abs(int64_t(rect[3]) - rect[1]);
  if (s->lists_valid && same_axes && dw > 0 && dh > 0 && lists_serve(o, view, dw, dh)) {
    // Served from the lists: only the window over the recorded space moves.
    std::memcpy(o->device_rect, rect, sizeof o->device_rect);
    std::memcpy(s->device_rect, rect, sizeof s->device_rect);
    s->view = *view;
    vec_set_device_extents(drawing, view);
    return 1;
  }
  s->lists_valid = 0;
  std::memcpy(s->device_rect, rect, sizeof s->device_rect);
  int32_t recorded[4];
  vec_set_device_rect(drawing, rect, recorded);
  tk_compute_view(drawing, view, recorded);
  vec_set_view(drawing, view);
  vec_set_device_extents(drawing, view);
  return 1;
}

void vec_note_summary(double extent, double limit) {
  TkVecOutput* o = g_active;
  if (!o || !(extent > 0) || !(o->recorded_view.width > 0) || o->device_width <= 0) return;
  const double scale = double(o->device_width) / o->recorded_view.width * (limit / extent);
  if (scale < o->summary_scale) o->summary_scale = scale;
}

bool vec_leave_out_of_lists() {
  TkVecOutput* o = g_active;
  if (!o || !o->extents_pass) return false;
  o->failed = 1;
  return true;
}

void vec_set_extents_pass(TkDrawing* drawing, uint8_t on) {
  if (TkVecOutput* o = vec_output_of(drawing)) o->extents_pass = on ? 1 : 0;
}

void vec_set_cull_rect(TkDrawing* drawing, const int32_t rect[4]) {
  TkVecOutput* o = vec_output_of(drawing);
  if (!o) return;
  o->culling = rect ? 1 : 0;
  for (int i = 0; i < 4; ++i) o->cull[i] = rect ? rect[i] : 0;
}

void vec_set_dots_unseen(TkDrawing* drawing, uint8_t on) {
  if (TkVecOutput* o = vec_output_of(drawing)) o->dots_unseen = on ? 1 : 0;
}

bool vec_output_quiet() {
  const TkDisplayCallbacks* cb = tk_display_callbacks;
  return g_active && g_active->overran && cb && cb->lineto == quiet_point &&
         cb->moveto == quiet_point;
}

bool vec_measure_rest() {
  TkVecOutput* o = g_active;
  if (!o || !o->extents_pass || o->failed) return false;
  // What was recorded stands, as a pass ended by its bound leaves it, for the views it serves.
  o->watching = 0;
  vec_silence_output();
  return true;
}

uint8_t vec_recording_overran(const TkDrawing* drawing) {
  const TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  return o ? o->overran : 0;
}

void vec_install_default_output(TkDrawing* drawing) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkVecOutput* o = vec_output_of(drawing);
  if (!cb || !o) return;
  cb->moveto = rec_move_to;
  cb->lineto = rec_line_to;
  cb->fill_polygon = rec_fill_polygon;
  // Regeneration keeps several loops together only for an application that
  // fills them.
  cb->fill_loops = cb->app_fill_loops ? rec_fill_loops : nullptr;
  cb->color = rec_set_color;
  cb->lineweight = cb->app_lineweight ? rec_set_lineweight : nullptr;
  cb->draw_pixels = cb->app_draw_pixels ? vec_record_pixels : nullptr;
  cb->picture_rect = cb->app_picture_rect ? vec_record_image_rect : nullptr;
  cb->image_quad = cb->app_image_quad ? vec_record_image_quad : nullptr;
  vec_unit_size = o->unit_size;
}

void vec_install_direct_output(TkDrawing*) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb) return;
  cb->moveto = cb->app_moveto;
  cb->lineto = cb->app_lineto;
  cb->fill_polygon = cb->app_fill_polygon ? tk_fill_wrapper : nullptr;
  cb->fill_loops = cb->app_fill_loops;
  cb->color = cb->app_color;
  cb->lineweight = cb->app_lineweight;
  cb->draw_pixels = cb->app_draw_pixels;
  cb->picture_rect = cb->app_picture_rect;
  cb->image_quad = cb->app_image_quad;
  vec_unit_size = 1.0;
  g_active = nullptr;
}

void vec_begin_recording(TkDrawing* drawing) {
  TkVecOutput* o = vec_output_of(drawing);
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o || !cb) return;
  g_active = o;
  for (TkVecNode& n : o->nodes) {
    n.last_x = n.last_y = -10000;
    n.pen_x = n.pen_y = 0;
    n.pen_set = n.in_fill = 0;
  }
  o->last_device[0] = o->last_device[1] = 0;
  o->line_ended = 0;
  g_lines_mapped = 0;
  o->inside_fill = 0;
  o->failed = 0;
  o->overran = 0;
  o->summary_scale = 1e300;
  // Only a pass that finds the extents (they are not known yet) sees where they lead.
  const TkDisplayState* host = tk_regen.host ? tk_regen.host : drawing->display;
  o->watching = uint8_t(o->extents_pass && host && !host->extents_drawn);
  o->segments = 0;
  o->list_bytes = 0;
  o->colour = 7;
  o->lineweight = 0;
  o->pen[0] = o->pen[1] = 0;
  o->device_pen[0] = map_x(o, 0);
  o->device_pen[1] = map_y(o, 0);
  if (cb->app_moveto) cb->app_moveto(0, 0, drawing->user_data);
}

void vec_reset_segments(TkDrawing* drawing) {
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  if (!o) return;
  forget_runs(o);
  for (TkVecNode& n : o->nodes) {
    n.first = n.last = nullptr;
    n.size = 0;
    n.last_colour = n.last_lineweight = -32000;
    n.last_x = n.last_y = -10000;
    n.pen_x = n.pen_y = 0;
    n.pen_set = n.in_fill = 0;
  }
}

void vec_free_display_lists(TkDrawing* drawing) {
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  if (!o) return;
  free_chunks(o, false);
  free_spare_slabs(o);
  free_runs(o);
}

void vec_discard_display_lists(TkDrawing* drawing) {
  vec_free_display_lists(drawing);
  vec_reset_segments(drawing);
  if (drawing && drawing->display) drawing->display->lists_valid = 0;
}

void vec_discard_display_lists_to_record(TkDrawing* drawing) {
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  if (o) free_chunks(o, true);
  vec_reset_segments(drawing);
  if (drawing && drawing->display) drawing->display->lists_valid = 0;
}

void vec_close_display_lists(TkDrawing* drawing) {
  // The lists are written straight into their chunks: nothing stays open, and a
  // recording that could not grow a list is not complete.
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  if (o) close_run(o);
  if (o && o->failed) vec_discard_display_lists(drawing);
  if (o) free_spare_slabs(o);
}

uint64_t vec_list_bytes(const TkDrawing* drawing) {
  const TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  uint64_t total = 0;
  if (o)
    for (const TkVecNode& n : o->nodes) total += n.size;
  return total;
}

uint64_t vec_list_segments(const TkDrawing* drawing) {
  const TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  return o && vec_list_bytes(drawing) ? o->segments : 0;
}

void vec_visible_nodes(const TkVecOutput* o, uint8_t visible[TK_VEC_NODES]) {
  std::memset(visible, 0, TK_VEC_NODES);
  const int32_t x0 = std::min(o->ax, o->bx), x1 = std::max(o->ax, o->bx);
  const int32_t y0 = std::min(o->ay, o->by), y1 = std::max(o->ay, o->by);
  bool any = false;
  for (int cell = 0; cell < TK_VEC_CELLS; ++cell) {
    const int32_t cx0 = (cell % 8) << kCellShift, cy0 = (cell / 8) << kCellShift;
    const int32_t cx1 = cx0 + (1 << kCellShift), cy1 = cy0 + (1 << kCellShift);
    if (x1 < cx0 || x0 > cx1 || y1 < cy0 || y0 > cy1) continue;
    visible[cell] = 1;
    visible[vec_node_of(cell, cell ^ 1)] = 1;
    const int r = cell / 8, c = cell % 8;
    visible[80 + 2 * (r / 4) + c / 4] = 1;
    any = true;
  }
  if (any) visible[TK_VEC_ROOT] = 1;
}

void vec_replay_progress_tell(uint64_t done, uint64_t total) {
  Replay* r = g_replay_filling;
  if (!r || total == 0 || r->fill_to < r->fill_from) return;
  const double share = std::min(1.0, double(done) / double(total));
  replay_progress(*r, r->fill_from + uint64_t(double(r->fill_to - r->fill_from) * share));
}

int16_t vec_replay(TkDrawing* drawing) {
  TkVecOutput* o = drawing && drawing->display ? drawing->display->vec : nullptr;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o || !cb) return 0;
  g_active = o;
  uint8_t visible[TK_VEC_NODES];
  vec_visible_nodes(o, visible);
  Replay r{};
  r.o = o;
  r.user = drawing->user_data;
  device_bounds(o, r.bounds);
  r.colour = -1;
  r.lineweight = -1;
  for (int i = 0; i < TK_VEC_NODES; ++i)
    if (visible[i]) r.total += o->nodes[i].size;
  o->bytes_to_replay = int64_t(r.total);
  r.step = std::max<uint64_t>(r.total / 20, 1);
  r.next_step = r.step;
  if (r.total >= kTableReplayBytes && !g_tables.serves(o)) g_tables.build(o);
  r.tables = g_tables.serves(o);
  if (r.total == 0) r.total = 1;
  regen_continue = 1;
  o->last_device[0] = o->last_device[1] = 0;
  o->line_ended = 0;
  if (cb->app_moveto) cb->app_moveto(0, 0, r.user);
  // The runs in the order they were written, each visible node's read on from where its run
  // before ended: what was drawn later comes out over what was drawn before it, in whichever
  // nodes the two lie (a line across a field of small symbols over them, and where two nodes
  // meet, what overlaps there in the drawing's order).
  close_run(o);
  for (uint32_t i = 0; i < o->run_count; ++i) {
    const uint32_t entry = o->runs[i];
    const uint32_t node = entry >> kRunNodeShift;
    if (node >= TK_VEC_NODES || !visible[node] || !o->nodes[node].first) continue;
    NodeCursor& cursor = r.nodes[node];
    cursor.end += entry & kRunMostBytes;
    if (!replay_run(r, cursor, o->nodes[node])) break;
  }
  if (cb->progress) cb->progress(100, r.user);
  g_active = nullptr;
  return 1;
}

uint8_t vec_lines_in_batches = 1;

bool vec_device_point(const TkDisplayCallbacks* cb, int32_t x, int32_t y, int32_t out[2]) {
  const TkVecOutput* o = g_active;
  if (!o || !cb || cb->lineto != &rec_line_to || o->extents_pass) return false;
  out[0] = map_x(o, clamp16(x));
  out[1] = map_y(o, clamp16(y));
  return true;
}

namespace {

// A run of recorded units along one axis walked one by one to the device's pixels, as map_x and
// map_y take them, with the quotient and remainder of the last one carried: no division a unit.
struct AxisWalk {
  int64_t q, r, whole, part, span, device;
  int way, sign;
  int32_t pixel() const { return clamp32(device + sign * q); }
  void next() {
    if (way > 0) {
      q += whole;
      r += part;
      if (r >= span) {
        r -= span;
        ++q;
      }
    } else {
      q -= whole;
      r -= part;
      if (r < 0) {
        r += span;
        --q;
      }
    }
  }
};

// False where a walk would not map as map_x and map_y do: units held at the recorded space's edge,
// or on the other side of the view's start (where the division rounds the other way).
bool start_walk(const TkVecOutput* o, int axis, int32_t from, int32_t count, AxisWalk* w) {
  const int64_t a = axis ? o->ay : o->ax, span = (axis ? o->by : o->bx) - a;
  if (span == 0 || from < -32768 || int64_t(from) + count - 1 > 32767) return false;
  w->way = span > 0 ? 1 : -1;
  const int64_t first = (int64_t(from) - a) * w->way, last = first + int64_t(count - 1) * w->way;
  if (first < 0 || last < 0) return false;
  const int64_t size = int64_t(o->device_rect[axis + 2]) - o->device_rect[axis];
  const int64_t step = size < 0 ? -size : size;
  w->span = span * w->way;
  w->sign = size < 0 ? -1 : 1;
  w->device = o->device_rect[axis];
  w->q = first * step / w->span;
  w->r = first * step % w->span;
  w->whole = step / w->span;
  w->part = step % w->span;
  return true;
}

}  // namespace

bool vec_device_run(const TkDisplayCallbacks* cb, int axis, int32_t from, int32_t count, int32_t* out) {
  const TkVecOutput* o = g_active;
  if (!o || !cb || cb->lineto != &rec_line_to || o->extents_pass || count <= 0) return false;
  AxisWalk w;
  if (!start_walk(o, axis, from, count, &w)) {
    const bool tables = g_tables.serves(o);
    for (int32_t i = 0; i < count; ++i) {
      const int16_t u = clamp16(from + i);
      out[i] = tables ? (axis ? g_tables.my(o, u) : g_tables.mx(o, u)) : axis ? map_y(o, u) : map_x(o, u);
    }
    return true;
  }
  for (int32_t i = 0; i < count; ++i, w.next()) out[i] = w.pixel();
  return true;
}

int vec_device_edges(const TkDisplayCallbacks* cb, int axis, int32_t from, int32_t count, int32_t* edges,
                     int most, int* way) {
  const TkVecOutput* o = g_active;
  if (!o || !cb || cb->lineto != &rec_line_to || o->extents_pass || count <= 0) return -1;
  // As start_walk, for units finer than pixels (the common case, asked at every placement of a
  // crowded stamp): only the remainder of the first unit is needed.
  const int64_t a = axis ? o->ay : o->ax, signed_span = (axis ? o->by : o->bx) - a;
  const int64_t size = int64_t(o->device_rect[axis + 2]) - o->device_rect[axis];
  const int64_t step = size < 0 ? -size : size, span = signed_span < 0 ? -signed_span : signed_span;
  const int run_way = signed_span > 0 ? 1 : -1;
  const int64_t first = (int64_t(from) - a) * run_way, last = first + int64_t(count - 1) * run_way;
  if (signed_span == 0 || from < -32768 || int64_t(from) + count - 1 > 32767 || first < 0 || last < 0) return -1;
  if (step >= span) return -1;
  // From one edge straight to the next, where the remainder goes past the span (or below
  // nothing, the other way).
  *way = run_way * (size < 0 ? -1 : 1);
  if (step == 0) return 0;
  int64_t r = first * step % span;
  int n = 0;
  for (int64_t i = 0;;) {
    const int64_t k = run_way > 0 ? (span - r + step - 1) / step : r / step + 1;
    i += k;
    if (i >= count) return n;
    if (n == most) return -1;
    edges[n++] = int32_t(from + i);
    r += run_way > 0 ? k * step - span : span - k * step;
  }
}
namespace {

// What vec_lists_only_begin found, for vec_lists_only_end to put back.
struct ListsOnly {
  bool on;
  uint8_t extents_pass;
  int16_t pen[2];
  int16_t colour, lineweight;
} g_lists_only{};

// The recorder, while the callbacks are its own.
TkVecOutput* listing() {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkVecOutput* o = g_active;
  return g_lists_only.on && o && cb && cb->lineto == &rec_line_to ? o : nullptr;
}

}  // namespace

bool vec_lists_only_begin() {
  TkVecOutput* o = g_active;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o || !cb || cb->lineto != &rec_line_to || cb->moveto != &rec_move_to || o->device_only) return false;
  g_lists_only = {true, o->extents_pass, {o->pen[0], o->pen[1]}, o->colour, o->lineweight};
  // As in a pass that draws nothing: lines and fills are written, not mapped to the device.
  o->extents_pass = 1;
  return true;
}

void vec_lists_only_end() {
  if (!g_lists_only.on) return;
  g_lists_only.on = false;
  TkVecOutput* o = g_active;
  if (!o) return;
  o->extents_pass = g_lists_only.extents_pass;
  o->pen[0] = g_lists_only.pen[0];
  o->pen[1] = g_lists_only.pen[1];
  o->colour = g_lists_only.colour;
  o->lineweight = g_lists_only.lineweight;
}

void vec_lists_colour(int16_t colour) {
  TkVecOutput* o = listing();
  // (As regen_set_color: -1 changes nothing.)
  if (o && colour != -1) o->colour = colour;
}

void vec_lists_lineweight(int16_t lineweight) {
  if (TkVecOutput* o = listing()) o->lineweight = lineweight;
}

void vec_lists_lines(int32_t x, int32_t y, const int32_t* points, int32_t count) {
  TkVecOutput* o = listing();
  if (!o || count <= 0) return;
  o->pen[0] = clamp16(x);
  o->pen[1] = clamp16(y);
  // (As vec_record_lines in a pass that draws nothing.)
  vec_record_lines(points, count, 0);
}

void vec_lists_fill(const int32_t* points, int32_t count) {
  TkVecOutput* o = listing();
  if (!o || count <= 0) return;
  if (o->watching && beyond_recorded_space(o)) {
    give_recording_up(o);
    return;
  }
  record_polygon(o, points, count);
}

void vec_lists_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user) {
  TkVecOutput* o = listing();
  if (!o || loops <= 0) return;
  if (o->watching && beyond_recorded_space(o)) {
    give_recording_up(o);
    return;
  }
  record_loops(o, points, counts, loops, user);
}

void vec_device_only(bool on) {
  if (TkVecOutput* o = g_active) o->device_only = on ? 1 : 0;
}

bool vec_records_lines(const TkDisplayCallbacks* cb) {
  return vec_lines_in_batches && cb && cb->lineto == &rec_line_to && cb->moveto == &rec_move_to &&
         g_active;
}

void vec_record_lines(const int32_t* points, int32_t count, TkUserData user) {
  TkVecOutput* o = g_active;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!o) return;
  const uint8_t* table = cb->code_table;
  const MapTables* maps = nullptr;
  if (!o->extents_pass) {
    if (g_tables.serves(o)) {
      maps = &g_tables;
    } else if ((g_lines_mapped += uint64_t(count)) >= kTableLines) {
      g_tables.build(o);
      maps = &g_tables;
    }
  }
  // Each line goes on from where the one before ended: the cell of its start is that one's end.
  int pen_cell = -1;
  for (int32_t i = record_lines_in_cell(o, table, points, count, user, maps); i < count; ++i) {
    // A recording given up on the way: what follows goes where the callbacks then send it.
    if (cb->lineto != &rec_line_to) {
      if (cb->lineto) cb->lineto(points[2 * i], points[2 * i + 1], user);
      continue;
    }
    record_line(o, table, points[2 * i], points[2 * i + 1], user, maps, &pen_cell);
  }
}

void vec_record_pixels(const uint8_t* record, int32_t length, TkUserData user) {
  TkVecOutput* o = g_active;
  if (!o || length <= 0) return;
  TkVecNode& n = enter_node(o, TK_VEC_ROOT);
  uint8_t head[6] = {TK_VEC_EXT, TK_VEC_EXT_PIXELS};
  std::memcpy(head + 2, &length, 4);
  if (TkVecChunkSummary* s = begin_record(n)) s->flags |= kExtended;
  put_bytes(n, head, 6);
  put_bytes(n, record, uint32_t(length));
  o->line_ended = 0;
  forward_pixels(o, record, length, user);
}

namespace {

void record_extended(TkVecOutput* o, uint8_t sub, const std::vector<uint8_t>& bytes) {
  TkVecNode& n = enter_node(o, TK_VEC_ROOT);
  const int32_t length = int32_t(bytes.size());
  uint8_t head[6] = {TK_VEC_EXT, sub};
  std::memcpy(head + 2, &length, 4);
  if (TkVecChunkSummary* s = begin_record(n)) s->flags |= kExtended;
  if (!put_bytes(n, head, 6) || !put_bytes(n, bytes.data(), uint32_t(bytes.size()))) o->failed = 1;
}

}  // namespace

void vec_record_image_rect(const TkPictureRect* record, TkUserData user) {
  TkVecOutput* o = g_active;
  if (!o || !record) return;
  const std::vector<uint8_t> bytes = picture_bytes(record);
  record_extended(o, TK_VEC_EXT_PICTURE, bytes);
  o->line_ended = 0;
  forward_picture(o, bytes.data(), bytes.size(), user);
}

void vec_record_image_quad(const TkImageRecord* record, TkUserData user) {
  TkVecOutput* o = g_active;
  if (!o || !record) return;
  const std::vector<uint8_t> bytes = image_bytes(record);
  record_extended(o, TK_VEC_EXT_IMAGE_QUAD, bytes);
  o->line_ended = 0;
  forward_image(o, bytes.data(), bytes.size(), user);
}

int32_t vec_clip_fill_polygon(int32_t n, const int32_t* points, const int32_t rect[4],
                              std::vector<int32_t>* out) {
  out->clear();
  if (n < 3) return 0;
  // A clockwise outline is turned round first.
  const int64_t p0x = points[0], p0y = points[1], p1x = points[2], p1y = points[3];
  const int64_t cross = (p1x - p0x) * (points[5] - p1y) - (p1y - p0y) * (points[4] - p1x);
  // An outline wholly inside comes out as it went in (turned round where it was clockwise): a
  // fill by rows hands over millions of small quadrilaterals, twice each on the program's road,
  // and the islands of a plate come by the hundred thousand; each would otherwise take the
  // heap several times for the cut's work lists.
  bool within = true;
  for (int32_t i = 0; i < n && within; ++i)
    within = points[2 * i] >= rect[0] && points[2 * i + 1] >= rect[1] && points[2 * i] <= rect[2] &&
             points[2 * i + 1] <= rect[3];
  if (within) {
    out->resize(2 * size_t(n));
    int32_t* o = out->data();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t from = cross < 0 ? n - 1 - i : i;
      o[2 * i] = points[2 * from];
      o[2 * i + 1] = points[2 * from + 1];
    }
    return n;
  }
  std::vector<int64_t> a(points, points + 2 * n), b;
  if (cross < 0)
    for (int32_t i = 0; i < n / 2; ++i) {
      std::swap(a[2 * i], a[2 * (n - 1 - i)]);
      std::swap(a[2 * i + 1], a[2 * (n - 1 - i) + 1]);
    }
  for (int edge = 0; edge < 4; ++edge) {
    // Inside tests: x >= xmin, y >= ymin, x <= xmax, y <= ymax.
    auto inside = [&](int64_t x, int64_t y) {
      switch (edge) {
        case 0:
          return x >= rect[0];
        case 1:
          return y >= rect[1];
        case 2:
          return x <= rect[2];
        default:
          return y <= rect[3];
      }
    };
    auto cut = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t* x, int64_t* y) {
      auto div_round = [](int64_t num, int64_t den) {
        if (den < 0) {
          num = -num;
          den = -den;
        }
        return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
      };
      if (edge == 0 || edge == 2) {
        const int64_t ex = edge == 0 ? rect[0] : rect[2];
        *x = ex;
        *y = y0 + div_round((y1 - y0) * (ex - x0), x1 - x0);
      } else {
        const int64_t ey = edge == 1 ? rect[1] : rect[3];
        *y = ey;
        *x = x0 + div_round((x1 - x0) * (ey - y0), y1 - y0);
      }
    };
    b.clear();
    const size_t m = a.size() / 2;
    if (m == 0) break;
    int64_t px = a[2 * (m - 1)], py = a[2 * (m - 1) + 1];
    bool pin = inside(px, py);
    for (size_t i = 0; i < m; ++i) {
      const int64_t x = a[2 * i], y = a[2 * i + 1];
      const bool in = inside(x, y);
      if (in != pin) {
        int64_t cx, cy;
        cut(px, py, x, y, &cx, &cy);
        b.push_back(cx);
        b.push_back(cy);
      }
      if (in) {
        b.push_back(x);
        b.push_back(y);
      }
      px = x;
      py = y;
      pin = in;
    }
    a.swap(b);
  }
  const int32_t kept = int32_t(a.size() / 2);
  if (kept < 3) return 0;
  // Every point lies inside the rectangle now, so it fits 32 bits.
  out->assign(a.begin(), a.end());
  return kept;
}
