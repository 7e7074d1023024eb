// The entity walk of the bit-stream releases and the data every entity shares. Entities are not
// stored in file order but chained by handles: paper space, then model space, each block from
// its BLOCK to its ENDBLK, complex entities through their sub-entities to their SEQEND. Damage
// costs what it touched: an entity whose data cannot be read is counted against the drawing and
// the walk takes the links of its handle stream on; a chain that names an object the map does
// not hold, or comes back on itself, goes on at the complex entity's SEQEND, or has the rest of
// its space found through the object map, never read on from wherever the file happens to stand.
// A block's chain that breaks ends the block.
#include "toolkit/read/dwg13_entity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/read/dwg13_object.h"
#include "toolkit/read/dwg13_object_read.h"
#include "toolkit/read/dwg13_xdata.h"

namespace {

constexpr uint8_t flag_paper_space = 1;
constexpr uint8_t flag_invisible = 4;

bool same(const TkHandle& a, const TkHandle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }
bool is_null(const TkHandle& h) { return tk_handle_is_null(&h); }

struct CodeKind {
  uint16_t first, last, kind;
};
const CodeKind code_kinds[] = {
    {1, 1, TK_TEXT},         {2, 2, TK_ATTRIB},      {3, 3, TK_ATTDEF},
    {4, 4, TK_BLOCK},        {5, 5, TK_ENDBLK},      {6, 6, TK_SEQEND},
    {7, 8, TK_INSERT},       {10, 14, TK_VERTEX},    {15, 16, TK_POLYLINE},
    {17, 17, TK_ARC},        {18, 18, TK_CIRCLE},    {19, 19, TK_LINE},
    {20, 26, TK_DIMENSION},  {27, 27, TK_POINT},     {28, 28, TK_3DFACE},
    {29, 30, TK_POLYLINE},   {31, 31, TK_SOLID},     {32, 32, TK_TRACE},
    {33, 33, TK_SHAPE},      {34, 34, TK_VIEWPORT},  {35, 35, TK_ELLIPSE},
    {36, 36, TK_SPLINE},     {37, 37, TK_REGION},    {38, 38, TK_3DSOLID},
    {39, 39, TK_BODY},       {40, 40, TK_RAY},       {41, 41, TK_XLINE},
    {44, 44, TK_MTEXT},      {45, 45, TK_LEADER},    {46, 46, TK_TOLERANCE},
    {47, 47, TK_MLINE},
};

// The range of the block record in the ranges the block-header reader noted; null when none.
const Dwg13BlockRange* find_range(const Dwg13Objects* o, const TkHandle& record) {
  for (size_t i = 0; i < o->range_count; ++i)
    if (same(o->ranges[i].block_record, record)) return &o->ranges[i];
  return nullptr;
}

void first_layer(TkDrawing* d, TkHandle* out) {
  const TkLink* l = list_first(&d->layers);
  if (l) std::memcpy(out, &static_cast<const TkLayerRecord*>(tk_link_data(l))->handle, 8);
}

// None of the map's entries marked read; without memory for the marks the walk goes on without
// the search a broken chain would need. The marks go by the entries' numbers in the map, which
// the map gives as it finds a handle: the walk pays nothing for them but the marking.
void start_marks(TkDrawing* d, Dwg13Objects* o) {
  mem_free(o->map_handles);
  mem_free(o->map_seen);
  o->map_handles = nullptr;
  o->map_seen = nullptr;
  o->map_count = 0;
  int32_t count = dwg13_object_count(d);
  if (count <= 0) return;
  auto* seen = static_cast<uint8_t*>(mem_alloc(size_t(count)));
  if (!seen) return;
  std::memset(seen, 0, size_t(count));
  o->map_seen = seen;
  o->map_count = count;
}

// The map's handles in map order, which the search of a broken chain goes through: listed only
// when a search first needs them. False without memory for them (the search then finds
// nothing).
bool list_map_handles(TkDrawing* d, Dwg13Objects* o) {
  if (o->map_handles) return true;
  if (o->map_count <= 0) return false;
  auto* handles = static_cast<TkHandle*>(mem_alloc(sizeof(TkHandle) * size_t(o->map_count)));
  if (!handles) return false;
  int32_t listed = dwg13_map_handles(d, handles, o->map_count);
  // Entries past those listed have no handle to look at: they are not searched.
  for (int32_t i = listed; i < o->map_count; ++i) o->map_seen[i] = 1;
  o->map_handles = handles;
  return true;
}

// Marks a handle read by the space walk; false when it was read already.
bool mark_seen(TkDrawing* d, Dwg13Objects* o, const TkHandle& h) {
  if (!o->map_seen) return true;
  int32_t at = dwg13_map_entry(d, &h);
  if (at < 0 || at >= o->map_count) return true;
  if (o->map_seen[at]) return false;
  o->map_seen[at] = 1;
  return true;
}

bool is_seen(TkDrawing* d, Dwg13Objects* o, const TkHandle& h) {
  if (!o->map_seen) return false;
  int32_t at = dwg13_map_entry(d, &h);
  return at >= 0 && at < o->map_count && o->map_seen[at];
}

// The walk's end: no error when the chain simply ran out.
int16_t walk_over(Dwg13Walk* w) {
  w->next = TkHandle{};
  w->pass = 1;
  return 0;
}

// Decides which entity comes after the one just read.
void choose_next(Dwg13Objects* o, uint16_t kind, const TkHandle& own) {
  Dwg13Walk& w = o->walk;
  const Dwg13EntityScratch& e = o->entity;
  bool complex = false;
  bool last_of_block = w.in_block && same(own, w.block.last);
  switch (kind) {
    case TK_INSERT:
    case TK_POLYLINE: {
      bool has_subs = kind == TK_POLYLINE || e.has_attributes;
      w.resume = e.next;
      if (last_of_block) w.resume = w.block.endblk;
      if (!has_subs) {
        w.next = w.resume;
        break;
      }
      complex = true;
      w.in_subs = 1;
      w.last_sub = e.last_sub;
      w.seqend = e.seqend;
      w.next = is_null(e.first_sub) ? e.seqend : e.first_sub;
      break;
    }
    case TK_VERTEX:
    case TK_ATTRIB:
      w.next = same(own, w.last_sub) ? w.seqend : e.next;
      break;
    case TK_BLOCK:
      w.next = is_null(w.block.first) ? w.block.endblk : w.block.first;
      break;
    case TK_SEQEND:
      w.in_subs = 0;
      w.next = w.resume;
      if (w.end_flag == 1) w.next = w.block.endblk;
      if (w.end_flag == 2) w.next = TkHandle{};
      w.end_flag = 0;
      break;
    default:
      w.next = e.next;
      break;
  }
  // The end of a chain waits for the SEQEND of a complex entity that stands last.
  if (kind == TK_VERTEX || kind == TK_ATTRIB || kind == TK_SEQEND) return;
  w.came_from = own;
  if (!w.in_block) {
    const Dwg13BlockRange& space = w.pass == 0 ? o->paper : o->model;
    if (same(own, space.last)) {
      if (complex) {
        w.end_flag = 2;
      } else {
        w.next = TkHandle{};
      }
    }
  } else if (last_of_block && kind != TK_ENDBLK) {
    if (complex) {
      w.end_flag = 1;
    } else {
      w.next = w.block.endblk;
    }
  }
}

}  // namespace

uint16_t dwg13_kind_of_code(uint16_t code) {
  // Asked of every object a load reads: the ranges spread once into a table by code.
  constexpr size_t kCodes = 48;
  static const auto kinds = [] {
    std::array<uint16_t, kCodes> t{};
    for (const CodeKind& c : code_kinds)
      for (uint16_t k = c.first; k <= c.last && k < kCodes; ++k) t[k] = c.kind;
    return t;
  }();
  return code < kCodes ? kinds[code] : 0;
}

void dwg_read_extrusion13(TkBitReader* r, double out[3]) {
  bits_read_3bd(r, out);
  if (out[0] == 0.0 && out[1] == 0.0) out[2] = out[2] > 0.0 ? 1.0 : -1.0;
}

void dwg_read_extrusion(TkBitReader* r, double out[3]) {
  if (bits_read_bit(r)) {
    out[0] = out[1] = 0.0;
    out[2] = 1.0;
    return;
  }
  dwg_read_extrusion13(r, out);
}

double dwg_read_thickness(TkBitReader* r) { return bits_read_bit(r) ? 0.0 : bits_read_double(r); }

int16_t dwg_rewind(TkDrawing* d) {
  Dwg13Objects* o = dwg13_objects(d);
  // Load progress is measured over the object area, where the entities stand.
  if (Dwg13File* f = dwg13_file(d)) {
    d->progress_start = 0;
    d->progress_end = f->objmap_seeker;
  }
  if (!dwg13_read_space_ranges(d) || !dwg13_ensure_fixed_classes(d)) return 0;
  Dwg13Walk& w = o->walk;
  w = Dwg13Walk{};
  ++o->walks;
  w.pass = 0;
  w.next = o->paper.first;
  start_marks(d, o);
  if (!is_null(w.next)) dwg_objmap_seek(d, &w.next);
  return 1;
}

int16_t dwg_begin_block_entities(TkDrawing* d) {
  Dwg13Objects* o = dwg13_objects(d);
  Dwg13Walk& w = o->walk;
  w = Dwg13Walk{};
  ++o->walks;
  w.pass = 1;
  w.in_block = 1;
  if (!dwg13_ensure_fixed_classes(d)) return 0;
  const Dwg13BlockRange* range =
      d->reading_block ? find_range(o, d->reading_block->handle) : nullptr;
  if (!range) return 1;  // nothing known of the block: its walk is empty
  w.block = *range;
  w.next = range->block;
  return 1;
}

int16_t dwg_read_entity(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, uint8_t* xd) {
  return dwg_read_entity_body(d, h, data, xd);
}

namespace {

constexpr int16_t kPassedOver = 2;

// Whether an object of the type may stand in a space's own chain: an entity that is neither
// part of a complex one nor a block's bracket.
bool is_top_entity_type(const TkDrawing* d, uint16_t code) {
  if (code > 497) return dwg13_is_entity_type(d, code);
  if (d->version >= TK_VERSION_AC1014 &&
      (code == DWG13_TYPE_OLE2FRAME || code == DWG13_TYPE_LWPOLYLINE || code == DWG13_TYPE_HATCH))
    return true;
  uint16_t kind = dwg13_kind_of_code(code);
  return kind != 0 && kind != TK_VERTEX && kind != TK_ATTRIB && kind != TK_SEQEND &&
         kind != TK_BLOCK && kind != TK_ENDBLK;
}

// The data every entity begins with, after its frame: the entity-mode bits, reactors, links
// flag, colour, linetype scale and visibility (and from AC1015 the linetype, plot-style and
// lineweight fields).
void read_entity_prefix(TkDrawing* d, TkEntityHeader* h) {
  TkBitReader* r = dwg13_bits(d);
  Dwg13Objects* o = dwg13_objects(d);
  Dwg13Walk& w = o->walk;
  Dwg13EntityScratch& e = o->entity;
  uint8_t first = bits_read_bit(r), second = bits_read_bit(r);
  e.this_space = (w.pass == 0 && !w.in_block) ? second : first;
  e.owner_present = first == 0 && second == 0;
  e.reactor_count = static_cast<uint32_t>(bits_read_long(r));
  if (d->version < TK_VERSION_AC1015) {
    e.linetype_by_layer = bits_read_bit(r);
    e.no_links = bits_read_bit(r);
    h->colour = static_cast<uint16_t>(bits_read_short(r));
    h->linetype_scale = bits_read_double(r);
    if (bits_read_short(r) == 1) h->flags |= flag_invisible;
  } else {
    e.no_links = bits_read_bit(r);
    h->colour = static_cast<uint16_t>(bits_read_short(r));
    h->linetype_scale = bits_read_double(r);
    e.linetype_flags = static_cast<uint8_t>(bits_read_bit(r) << 1);
    e.linetype_flags = static_cast<uint8_t>(e.linetype_flags | bits_read_bit(r));
    e.plot_style_flags = static_cast<uint8_t>(bits_read_bit(r) << 1);
    e.plot_style_flags = static_cast<uint8_t>(e.plot_style_flags | bits_read_bit(r));
    if (bits_read_short(r) == 1) h->flags |= flag_invisible;
    h->lineweight = lineweight_from_code(bits_read_char(r));
  }
}

// Looks through the map, from where the search stands, for an entity of the space being walked
// that the walk has not read yet; its handle goes to the walk's next. False when none is left.
bool scan_next(TkDrawing* d, Dwg13Objects* o) {
  Dwg13Walk& w = o->walk;
  TkBitReader* r = dwg13_bits(d);
  if (!o->map_seen || !list_map_handles(d, o)) return false;
  while (w.scan_at < o->map_count) {
    int32_t at = w.scan_at++;
    if (o->map_seen[at]) continue;
    const TkHandle h = o->map_handles[at];
    if (!dwg_objmap_seek(d, &h)) continue;
    TkHandle own;
    uint16_t code = dwg_read_object_start(d, &own, nullptr, 1, nullptr);
    if (code == 0 || !same(own, h) || !is_top_entity_type(d, code)) continue;
    uint8_t first = bits_read_bit(r), second = bits_read_bit(r);
    bool in_space = w.pass == 0 ? (first == 0 && second == 1) : (first == 1 && second == 0);
    if (!in_space || r->past_end) continue;
    w.next = h;
    w.came_from = TkHandle{};
    return true;
  }
  return false;
}

// The entity at `at` could not be read (or the link to it led nowhere): it is counted against
// the drawing, and the walk goes on where it still can: inside a complex entity at its SEQEND,
// in a space by finding the space's entities the walk has not read yet. A block's walk ends:
// what it loses is that block's own.
int16_t chain_broken(TkDrawing* d, Dwg13Objects* o, const TkHandle& at, TkError error) {
  Dwg13Walk& w = o->walk;
  tk_pass_over_record(d, error, &at);
  if (!w.in_block) mark_seen(d, o, at);
  if (w.in_subs && !is_null(w.seqend) && !same(at, w.seqend) &&
      (w.in_block || !is_seen(d, o, w.seqend))) {
    w.next = w.seqend;
    return kPassedOver;
  }
  if (w.in_subs && same(at, w.seqend) && !is_null(w.resume) && w.end_flag == 0 &&
      (w.in_block || !is_seen(d, o, w.resume))) {
    w.in_subs = 0;
    w.next = w.resume;
    return kPassedOver;
  }
  w.in_subs = 0;
  w.end_flag = 0;
  w.came_from = TkHandle{};
  if (w.in_block || !o->map_seen) {
    // Without the search, a broken chain ends its space; the other space is still read.
    if (w.in_block || w.pass == 1) return walk_over(&w);
    w.next = TkHandle{};
    return kPassedOver;
  }
  w.scanning = 1;
  w.next = TkHandle{};
  return kPassedOver;
}

// An AC1015 entity keeps its handles in a stream of their own behind its data: when the data
// cannot be read, its links still can be, and the walk goes on past it. False when they cannot.
bool read_links_only(TkDrawing* d, const TkHandle& expected) {
  if (d->version < TK_VERSION_AC1015 || !dwg_objmap_seek(d, &expected)) return false;
  TkBitReader* r = dwg13_bits(d);
  TkHandle handle;
  uint16_t code = dwg_read_object_start(d, &handle, nullptr, 1, nullptr);
  if (code == 0 || !same(handle, expected)) return false;
  TkEntityHeader h{};
  h.kind = dwg13_kind_of_code(code);
  h.handle = handle;
  read_entity_prefix(d, &h);
  uint32_t rest = dwg13_bits_left(r);
  if (rest) bits_skip(r, rest);
  bool read = dwg_read_entity_common(d, &h) != 0 && !r->past_end;
  blob_free(h.reactors);
  return read;
}

// One entity of the walk: 1 delivered, 0 the walk is over, kPassedOver for an entity of a code
// that has no body reader (old OLE frames and the like) or one that could not be read: the
// first is passed over by the size its frame gives, and its own handle stream gives the links
// on; the second is counted against the drawing.
int16_t read_one_entity(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, uint8_t* xd) {
  TkBitReader* r = dwg13_bits(d);
  Dwg13Objects* o = dwg13_objects(d);
  Dwg13Walk& w = o->walk;
  Dwg13EntityScratch& e = o->entity;
  blob_free(e.graphics);
  e = Dwg13EntityScratch{};
  if (xd) *xd = 0;

  // A suspect chain that came to its end may have jumped entities: the search looks for them.
  if (is_null(w.next) && w.suspect && !w.scanning && !w.in_block && o->map_seen) {
    w.scanning = 1;
    w.scan_at = 0;
  }
  if (is_null(w.next) && w.scanning && !w.in_block && scan_next(d, o) && w.suspect) {
    // It found some: the link that jumped them was damaged.
    tk_pass_over_record(d, TK_ERR_BAD_ENTITY, &w.suspect_at);
    w.suspect = 0;
  }
  if (is_null(w.next)) {
    if (w.pass == 1 || w.in_block || is_null(o->model.first)) return walk_over(&w);
    w.next = o->model.first;
    w.pass = 1;
    w.scanning = 0;
    w.scan_at = 0;
    w.came_from = TkHandle{};
    w.suspect = 0;
  }
  // A space's chain that comes back to an entity read already is damaged; while the search
  // runs, a chain it follows simply ends there.
  if (!w.in_block && is_seen(d, o, w.next)) {
    if (w.scanning) {
      w.next = TkHandle{};
      w.in_subs = 0;
      return kPassedOver;
    }
    TkHandle at = w.next;
    w.next = TkHandle{};
    tk_pass_over_record(d, TK_ERR_BAD_ENTITY, &at);
    w.in_subs = 0;
    w.end_flag = 0;
    if (!o->map_seen) return kPassedOver;
    w.scanning = 1;
    return kPassedOver;
  }
  // Each entity is one object of the map: a walk longer than that goes round in circles, and
  // walks longer than that together go over the same entities again (blocks whose chains all
  // run into one long chain would cost blocks times objects).
  uint32_t objects = static_cast<uint32_t>(dwg13_object_count(d));
  if (++w.steps > objects + 1 || ++o->walked > objects + o->walks) {
    tk_fail_handle(TK_ERR_BAD_ENTITY, w.next.bytes);
    return walk_over(&w);
  }
  TkHandle expected = w.next;
  if (!dwg_objmap_seek(d, &w.next)) return chain_broken(d, o, expected, TK_ERR_BAD_ENTITY);

  uint8_t has_xdata = 0;
  TkHandle handle;
  uint16_t code = dwg_read_object_start(d, &handle, &has_xdata, 1, &e.graphics);
  if (code == 0 || !same(handle, expected)) return chain_broken(d, o, expected, TK_ERR_BAD_ENTITY);
  if (!w.in_block) mark_seen(d, o, expected);
  if (d->version >= TK_VERSION_AC1014) {
    if (code == DWG13_TYPE_OLE2FRAME) code = tk_class_ole2frame(d);
    if (code == DWG13_TYPE_LWPOLYLINE) code = tk_class_lwpolyline(d);
    if (code == DWG13_TYPE_HATCH) code = tk_class_hatch(d);
  }
  // An R13 file keeps its proxy entities under a class of their own, the zombie entity class
  // its writer adds: they are read back as the proxies they are.
  TkClassRecord zombie;
  if (code >= TK_FIRST_CLASS_NUMBER && class_find(d, "DxfZombieEntity", &zombie) &&
      zombie.number == code)
    code = DWG13_TYPE_PROXY_ENTITY;
  uint16_t kind = code > 497 ? code : dwg13_kind_of_code(code);
  // The start of every entity (the header cleared, the data zeroed) is the toolkit's own.
  h->kind = kind;
  tk_init_entity(d, h, data);
  h->handle = handle;
  if (w.pass == 0 && !w.in_block) h->flags |= flag_paper_space;
  read_entity_prefix(d, h);

  if (kind == 0) {
    uint32_t rest = dwg13_bits_left(r);
    if (rest) bits_skip(r, rest);
    bool read = dwg_read_entity_common(d, h) != 0 && !r->past_end;
    tk_free_entity_blobs(d, h, data);
    if (!read) return chain_broken(d, o, expected, TK_ERR_BAD_ENTITY);
    choose_next(o, kind, handle);
    return kPassedOver;
  }
  // A body that ran past the end of its object read what is not its own.
  bool ok = (code > 497 ? dwg13_read_class_entity(d, code, h, data) != 0
                        : dwg13_read_entity_fields(d, code, h, data) != 0) &&
            !r->past_end;
  if (ok && has_xdata) {
    ok = eed13_to_blob(dwg13_xdata_buffer(), dwg13_xdata_length(d), &h->xdata) != 0;
    if (xd) *xd = h->xdata != nullptr;
  }
  if (!ok) {
    tk_free_entity_blobs(d, h, data);
    std::memset(h, 0, sizeof *h);
    if (tk_error_is_memory(tk_state->last_error)) {
      tk_fail_alloc(tk_state->last_error);
      return walk_over(&w);
    }
    if (read_links_only(d, expected)) {
      // Only this entity is lost; a complex one loses its parts with it.
      // Its parts are not reached then: the walk takes it for a simple entity.
      tk_pass_over_record(d, TK_ERR_BAD_ENTITY, &expected);
      choose_next(o, kind == TK_INSERT || kind == TK_POLYLINE ? 0 : kind, expected);
      return kPassedOver;
    }
    return chain_broken(d, o, expected, TK_ERR_BAD_ENTITY);
  }

  bool extruded = !(h->extrusion[0] == 0.0 && h->extrusion[1] == 0.0 && h->extrusion[2] == 1.0);
  if (extruded) {
    h->flags |= TK_ENTITY_EXTRUDED;
  } else {
    h->flags &= static_cast<uint8_t>(~TK_ENTITY_EXTRUDED);
  }
  // In a space's chain each entity names the one before it: one reached through a link that
  // it does not name was reached through a damaged link, and entities may have been jumped.
  if (!w.in_block && is_top_entity_type(d, code) && !is_null(w.came_from) &&
      !same(e.previous, w.came_from)) {
    if (!w.suspect) w.suspect_at = w.came_from;
    w.suspect = 1;
  }
  choose_next(o, kind, h->handle);
  if ((kind == TK_BLOCK || kind == TK_ENDBLK) && is_null(h->layer)) first_layer(d, &h->layer);
  return 1;
}

}  // namespace

int16_t dwg_read_entity_body(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, uint8_t* xd) {
  // The walk's step bound ends a chain of nothing but passed-over entities.
  for (;;) {
    int16_t got = read_one_entity(d, h, data, xd);
    if (got != kPassedOver) return got;
  }
}

int16_t dwg_read_entity_common(TkDrawing* d, TkEntityHeader* h) {
  TkBitReader* r = dwg13_bits(d);
  Dwg13Objects* o = dwg13_objects(d);
  Dwg13EntityScratch& e = o->entity;
  TkHandle owner{};
  bool viewport = h->kind == TK_VIEWPORT;
  if ((!viewport && e.this_space == 0) || (viewport && e.owner_present))
    bits_read_handle_rel(r, &h->handle, &owner);
  h->reactor_count = 0;
  if (!dwg_read_reactors(r, e.reactor_count, &h->reactors)) return 0;
  if (h->reactors) h->reactor_count = e.reactor_count;
  bits_read_handle(r, &h->xdictionary);

  auto read_links = [&] {
    if (e.no_links) {
      TkHandle one{};
      one.bytes[7] = 1;
      handle_sub(&h->handle, &one, &e.previous);
      handle_add(&h->handle, &one, &e.next);
    } else {
      bits_read_handle_rel(r, &h->handle, &e.previous);
      bits_read_handle_rel(r, &h->handle, &e.next);
    }
  };
  if (d->version < TK_VERSION_AC1015) {
    bits_read_handle(r, &h->layer);
    if (e.linetype_by_layer) {
      h->linetype = d->bylayer_linetype;
    } else {
      bits_read_handle(r, &h->linetype);
    }
    read_links();
  } else {
    read_links();
    bits_read_handle(r, &h->layer);
    switch (e.linetype_flags) {
      case 0: h->linetype = d->bylayer_linetype; break;
      case 1: h->linetype = d->byblock_linetype; break;
      case 2: {
        Dwg13File* f = dwg13_file(d);
        if (f && !tk_handle_is_null(&f->held[DWG13_HELD_CONTINUOUS])) {
          h->linetype = f->held[DWG13_HELD_CONTINUOUS];
        } else {
          std::memcpy(h->linetype.bytes, tk_state->continuous_linetype_handle, 8);
        }
        break;
      }
      default: bits_read_handle(r, &h->linetype); break;
    }
    if (e.plot_style_flags == 3) {
      bits_read_handle(r, &h->plot_style);
    } else if (e.plot_style_flags < 2) {
      h->plot_style = TkHandle{};
    }
  }
  return 1;
}
