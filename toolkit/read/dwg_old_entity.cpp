// Entity records of DWG files of AC1002 to AC1009: a short record header, common fields chosen
// by flag bits, then the fields of the kind, chosen by option bits. Each record is read whole
// (its length checked against the section being walked) and parsed within itself, so a damaged
// record can neither read past its end nor put the walk out of step. Erased records are passed
// over; the table references are left as indexes for the load to resolve.
#include "toolkit/read/dwg_old_entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg_old_file.h"
#include "toolkit/read/dwg_old_xdata.h"
#include "toolkit/write/crc16.h"

namespace {

constexpr uint8_t erased_bit = 0x80;
constexpr uint8_t paper_space = 1;  // entity header flag
constexpr uint8_t kind_closed_polyline = 18;
constexpr uint16_t min_record = 8;  // kind, flags, length and four more bytes
// Bytes a sound record keeps after its fields: a check value, an attribute sequence's back
// pointer. A record with more after its fields has its length looked at, a bounded number of
// times a drawing, each look reading the rest of the walk.
constexpr size_t record_slack = 8;
constexpr uint16_t max_length_checks = 16;
// An AC1009 record ends in the CRC of its bytes before them, from this seed.
constexpr uint16_t check_seed = 0xC0C1;
constexpr uint8_t max_handle_length = 8;
constexpr size_t back_pointer = 4;  // a SEQEND's pointer back at the record its sequence opens with

using namespace dwg_old_place;

// Longest texts the records hold. A text within its limit but longer than its field is read
// whole and cut to the field, so that the rest of the record and the section still load.
constexpr int16_t text_limit = 2048;
constexpr int16_t attribute_limit = 513;
constexpr int16_t attribute_value_limit = 2049;
constexpr int16_t dimension_limit = 1024;
constexpr int16_t block_text_limit = 512;
constexpr size_t block_text_room = 511;  // the BLOCK record's fields are 512 bytes

struct Record {
  TkDrawing* d;
  DwgOldCursor c;
  int16_t version;
  uint8_t flags;
  uint16_t options;
  double elevation;
  TkEntityHeader* h;
  TkEntityData* data;
  uint32_t position;  // of the record in the file
  bool erased = false;  // read only to find where its fields end: it costs and tells nothing
  size_t handle_length_at = 0;  // where the handle's length byte lies in the record (0: none)
};

bool has(const Record& r, uint16_t bit) { return (r.options & bit) != 0; }
bool r10(const Record& r) { return r.version >= TK_VERSION_AC1006; }
bool r11(const Record& r) { return r.version >= TK_VERSION_AC1009; }

void put_double(Record& r, size_t place) { tk_data_put(r.data, place, r.c.rd()); }
void put_point2(Record& r, size_t place) {
  put_double(r, place);
  put_double(r, place + 8);
}
// x, y and z: the elevation, except that AC1006 and later carry a z of their own unless flags
// bit 4 is set.
void put_point(Record& r, size_t place) {
  put_point2(r, place);
  double z = r.elevation;
  if (r10(r) && !(r.flags & 4)) z = r.c.rd();
  tk_data_put(r.data, place + 16, z);
}
void put_point_elevation(Record& r, size_t place) {
  put_point2(r, place);
  tk_data_put(r.data, place + 16, r.elevation);
}
void put_point3(Record& r, size_t place) {
  for (int i = 0; i < 3; ++i) put_double(r, place + 8 * static_cast<size_t>(i));
}

void extrusion(Record& r) {
  double e[3];
  r.c.point(e, 3);
  if (e[0] == 0.0 && e[1] == 0.0 && e[2] == 1.0) return;
  std::memcpy(r.h->extrusion, e, sizeof e);
  r.h->flags |= TK_ENTITY_EXTRUDED;
}

// A signed length and that many characters, of which the field keeps the first `room`; a length
// outside 0..limit is a damaged record.
bool text(Record& r, size_t place, int16_t limit, size_t room) {
  int16_t n = r.c.i16();
  if (r.c.bad) return false;
  if (n < 0 || n > limit) {
    if (tk_state->error_callback && !r.erased) tk_state->error_callback(5);
    r.c.bad = true;
    return false;
  }
  size_t kept = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
  char* out = tk_data_text(r.data, place);
  r.c.bytes(out, kept);
  out[kept] = 0;
  r.c.skip(static_cast<size_t>(n) - kept);
  return !r.c.bad;
}
bool text(Record& r, size_t place, int16_t limit) {
  return text(r, place, limit, static_cast<size_t>(limit));
}
bool attribute_text(Record& r, size_t place, int16_t limit) {
  return text(r, place, limit, TK_ATTR_STRING_MAX);
}

// The block an INSERT or a dimension names, as its position among the blocks the loader keeps.
// One the table marks deleted was not read: the entity keeps no block (another must not stand
// in for it), and the drawing counts the block as left out.
int16_t block_reference(Record& r, int16_t index) {
  const DwgOldState* s = dwg_old_state(r.d);
  if (s && index >= 0 && (s->deleted_blocks[index >> 3] & (1u << (index & 7)))) {
    if (r.erased) return -1;
    tk_pass_over_record(r.d, TK_ERR_BLOCK_HEADER_INVALID, nullptr);
    return -1;
  }
  return dwg_old_kept_block_index(s, index);
}

void text_options(Record& r, size_t attrs, uint16_t b) {
  if (has(r, b)) put_double(r, attrs + tk_attrs::rotation);
  if (has(r, b * 2)) put_double(r, attrs + tk_attrs::width);
  if (has(r, b * 4)) put_double(r, attrs + tk_attrs::oblique);
  if (has(r, b * 8)) tk_state->pending.style_index = r.c.u8();
  if (has(r, b * 16)) tk_data_put(r.data, attrs + tk_attrs::generation, r.c.u8());
  if (has(r, b * 32)) tk_data_put(r.data, attrs + tk_attrs::halign, r.c.u8());
  if (has(r, b * 64)) put_point2(r, attrs + tk_attrs::alignment);
  if (r10(r) && has(r, b * 128)) extrusion(r);
  if (r11(r) && has(r, b * 256)) tk_data_put(r.data, attrs + tk_attrs::valign, r.c.u8());
}

bool read_kind(Record& r, DwgOldState* s) {
  DwgOldCursor& c = r.c;
  switch (r.h->kind) {
    case TK_LINE:
      put_point(r, 0);
      put_point(r, 24);
      if (r10(r) && has(r, 1)) extrusion(r);
      break;
    case TK_POINT:
      put_point(r, 0);
      if (r10(r) && has(r, 1)) extrusion(r);
      if (r10(r) && has(r, 2)) put_double(r, 24);
      break;
    case TK_CIRCLE:
    case TK_ARC: {
      put_point_elevation(r, 0);
      double radius = c.rd();
      tk_data_put(r.data, 24, radius < 0 ? 0.0 : radius);
      if (r.h->kind == TK_ARC) {
        put_double(r, 32);
        put_double(r, 40);
      }
      if (r10(r) && has(r, 1)) extrusion(r);
      break;
    }
    case TK_TRACE:
    case TK_SOLID:
      for (size_t i = 0; i < 4; ++i) put_point_elevation(r, 24 * i);
      if (r10(r) && has(r, 1)) extrusion(r);
      break;
    case TK_SHAPE:
      put_point_elevation(r, 0);
      put_double(r, shape_size);
      tk_data_put(r.data, shape_number, static_cast<uint32_t>(c.u8()));
      if (has(r, 1)) put_double(r, shape_rotation);
      tk_state->pending.style_index = c.u8();
      if (has(r, 4)) put_double(r, shape_width);
      if (has(r, 8)) put_double(r, shape_oblique);
      if (r10(r) && has(r, 16)) extrusion(r);
      break;
    case TK_TEXT:
      put_point_elevation(r, 0);
      put_double(r, text_attrs + tk_attrs::height);
      if (!text(r, TK_TEXT_STRING, text_limit)) return false;
      text_options(r, text_attrs, 1);
      break;
    case TK_ATTDEF:
    case TK_ATTRIB: {
      bool def = r.h->kind == TK_ATTDEF;
      put_point_elevation(r, 0);
      put_double(r, attdef_attrs + tk_attrs::height);
      if (def) {
        // The files hold the default value first, then the prompt, then the tag.
        if (!attribute_text(r, TK_ATTDEF_THIRD, attribute_limit) ||    // default value
            !attribute_text(r, TK_ATTDEF_STRINGS, attribute_limit) ||  // prompt
            !attribute_text(r, TK_ATTDEF_SECOND, attribute_limit))     // tag
          return false;
      } else if (!attribute_text(r, TK_ATTDEF_SECOND, attribute_value_limit) ||  // value
                 !attribute_text(r, TK_ATTDEF_STRINGS, attribute_limit)) {       // tag
        return false;
      }
      tk_data_put(r.data, att_flags, c.u8());
      if (has(r, 1)) tk_data_put(r.data, att_field_length, static_cast<int16_t>(static_cast<int8_t>(c.u8())));
      text_options(r, attdef_attrs, 2);
      break;
    }
    case TK_BLOCK: {
      put_point_elevation(r, 0);
      if (r10(r) && has(r, 1)) c.skip(8);
      if (r11(r) && has(r, 2) && !text(r, block_path, block_text_limit, block_text_room))
        return false;
      bool named = r11(r) && has(r, 4);
      if (named && !text(r, block_name, block_text_limit, block_text_room)) return false;
      // Older releases leave the name to the block's table record.
      if (!named && r.d->reading_block) {
        char* out = tk_data_text(r.data, block_name);
        size_t n = strnlen(r.d->reading_block->name, block_text_room);
        std::memcpy(out, r.d->reading_block->name, n);
        out[n] = 0;
      }
      break;
    }
    case TK_INSERT: {
      tk_state->pending.block_index = block_reference(r, static_cast<int16_t>(c.u16()));
      put_point_elevation(r, insert_point);
      double scale[3] = {1.0, 1.0, 1.0};
      if (has(r, 1)) scale[0] = c.rd();
      if (has(r, 2)) scale[1] = c.rd();
      if (has(r, 4)) put_double(r, insert_rotation);
      if (has(r, 8)) scale[2] = c.rd();
      if (has(r, 16)) tk_data_put(r.data, insert_columns, c.u16());
      if (has(r, 32)) tk_data_put(r.data, insert_rows, c.u16());
      if (has(r, 64)) put_double(r, insert_column_spacing);
      if (has(r, 128)) put_double(r, insert_row_spacing);
      for (double& v : scale)
        if (std::fabs(v) < 1e-12) v = 1.0;
      std::memcpy(r.data->bytes + insert_scale, scale, sizeof scale);
      if (r10(r) && has(r, 256)) extrusion(r);
      bool attributes = (r.flags & 128) != 0;
      tk_data_put(r.data, insert_attribs, static_cast<int16_t>(attributes ? 1 : 0));
      if (attributes) s->attributes_follow = 1;
      break;
    }
    case TK_SEQEND:
      if (s->attributes_follow) c.skip(back_pointer);
      s->attributes_follow = 0;
      break;
    case TK_ENDBLK: break;
    case TK_POLYLINE: {
      tk_data_put(r.data, polyline_elevation, r.elevation);
      uint8_t flags = has(r, 1) ? c.u8() : 0;
      tk_data_put(r.data, polyline_flags, static_cast<int16_t>(flags));
      if (has(r, 2)) put_double(r, polyline_start_width);
      if (has(r, 4)) put_double(r, polyline_end_width);
      if (flags & 8) {
        tk_data_put(r.data, polyline_start_width, 0.0);
        tk_data_put(r.data, polyline_end_width, 0.0);
      }
      if (r10(r)) {
        if (has(r, 8)) extrusion(r);
        const size_t counts[] = {polyline_m_count, polyline_n_count, polyline_m_density,
                                 polyline_n_density, polyline_curve};
        for (int i = 0; i < 5; ++i)
          if (has(r, static_cast<uint16_t>(16 << i))) tk_data_put(r.data, counts[i], c.i16());
      }
      break;
    }
    case TK_VERTEX: {
      bool face = r11(r) && has(r, 0x4000);
      if (!face) put_point_elevation(r, 0);
      if (has(r, 1)) {
        put_double(r, vertex_start_width);
        tk_data_put(r.data, vertex_start_given, uint16_t{1});
      }
      if (has(r, 2)) {
        put_double(r, vertex_end_width);
        tk_data_put(r.data, vertex_end_given, uint16_t{1});
      }
      if (has(r, 4)) put_double(r, vertex_bulge);
      if (has(r, 8)) tk_data_put(r.data, TK_VERTEX_FLAGS, static_cast<int16_t>(c.u8()));
      if (has(r, 16)) put_double(r, vertex_tangent);
      if (face) {
        for (int i = 0; i < 4; ++i)
          if (has(r, static_cast<uint16_t>(32 << i)))
            tk_data_put(r.data, vertex_face + 8 * static_cast<size_t>(i), c.i16());
      } else if (r10(r) && has(r, 32)) {
        extrusion(r);
      }
      break;
    }
    case TK_3DLINE:
      r.h->kind = TK_LINE;
      if (r.version == TK_VERSION_AC1002) break;
      if (r10(r)) {
        put_point(r, 0);
        put_point(r, 24);
        if (has(r, 1)) extrusion(r);
      } else {
        put_point_elevation(r, 0);
        if (has(r, 1)) put_double(r, 16);
        put_point_elevation(r, 24);
        if (has(r, 2)) put_double(r, 40);
      }
      break;
    case TK_3DFACE:
      for (size_t i = 0; i < 4; ++i) {
        put_point2(r, 24 * i);
        tk_data_put(r.data, 24 * i + 16, 0.0);
        bool z = r10(r) ? !(r.flags & 4) : has(r, static_cast<uint16_t>(1 << i));
        if (z) put_double(r, 24 * i + 16);
      }
      if (r10(r) && has(r, 1)) tk_data_put(r.data, face_flags, c.i16());
      break;
    case TK_VIEWPORT:
      put_point3(r, viewport_centre);
      put_double(r, viewport_width);
      put_double(r, viewport_height);
      tk_data_put(r.data, TK_VIEWPORT_NUMBER, c.i16());
      // The viewport-entity headers name their VIEWPORT by this position.
      tk_data_put(r.data, TK_VIEWPORT_LIST_VALUE, uint64_t{r.position});
      break;
    case TK_DIMENSION: {
      std::memset(r.data->bytes, 0, sizeof r.data->bytes);
      tk_state->pending.block_index = block_reference(r, static_cast<int16_t>(c.u16()));
      put_point(r, dim_definition);
      double z = tk_data_get<double>(r.data, dim_definition + 16);
      if (!r10(r)) tk_data_put(r.data, dim_definition + 16, r.elevation);
      put_point_elevation(r, dim_middle);
      if (has(r, 1)) put_point_elevation(r, dim_clone);
      if (has(r, 2)) tk_data_put(r.data, dim_type, c.u8());
      if (has(r, 4) && !text(r, TK_DIMENSION_STRING, dimension_limit)) return false;
      const size_t points[] = {dim_second, dim_third, dim_fourth};
      for (int i = 0; i < 3; ++i)
        if (has(r, static_cast<uint16_t>(8 << i))) put_point(r, points[i]);
      if (has(r, 64)) {
        put_point2(r, dim_arc);
        tk_data_put(r.data, dim_arc + 16, r10(r) ? z : r.elevation);
      }
      if (has(r, 128)) put_double(r, dim_leader);
      if (has(r, 256)) put_double(r, dim_angle);
      if (r.version == TK_VERSION_AC1006) {
        if (has(r, 0x2000)) put_double(r, dim_text_rotation);
        if (has(r, 0x4000)) extrusion(r);
      } else if (r11(r)) {
        if (has(r, 0x200)) put_double(r, dim_oblique);
        if (has(r, 0x400)) put_double(r, dim_text_rotation);
        if (has(r, 0x800)) c.skip(8);
        if (has(r, 0x1000)) put_double(r, dim_horizontal);
        if (has(r, 0x2000)) put_double(r, dim_extra);
        if (has(r, 0x4000)) extrusion(r);
        if (has(r, 0x8000)) tk_state->pending.dimstyle_index = static_cast<int16_t>(c.u16());
      }
      break;
    }
    default: return false;
  }
  return !c.bad;
}

bool accepted(uint8_t kind, int16_t version) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 7: case 8: case 9: case 11: case 12: case 13:
    case 14: case 15: case 16: case 17: case 19: case 20: case 21:
      return true;
    case 22: case 23: return version >= TK_VERSION_AC1003;
    case 24: return version >= TK_VERSION_AC1009;
    default: return false;
  }
}

// The records of a walk, damaged, may fall out of step: a length that cannot be right, or one
// that leads into the middle of a record. Where they are in step again is the first position
// after `from` from which records of kinds the release writes, each of a length that fits, run
// exactly to the end of the walk, as a sound section's do. Found by one pass from the end over
// the bytes between; 0 when there is none, or the span is beyond what is looked through.
constexpr uint32_t resync_span = 8u << 20;

uint32_t next_in_step(TkDrawing* d, const DwgOldState* s, uint32_t from) {
  const uint32_t end = s->walk_end;
  if (from >= end || end - from > resync_span || !d->file) return 0;
  const size_t n = end - from;
  auto* bytes = static_cast<uint8_t*>(mem_alloc(n));
  auto* reach = static_cast<uint8_t*>(mem_alloc(n + 1));
  uint32_t found = 0;
  if (bytes && reach) {
    file_seek(d->file, from, 0);
    if (file_read(bytes, 1, n, d->file) == n) {
      std::memset(reach, 0, n + 1);
      reach[n] = 1;
      for (size_t i = n; i-- > 0;) {
        if (n - i < 4) continue;
        uint8_t kind = bytes[i] & 0x7F;
        if (kind == kind_closed_polyline) kind = TK_POLYLINE;
        const size_t length = bytes[i + 2] | bytes[i + 3] << 8;
        reach[i] = length >= min_record && length <= n - i && accepted(kind, d->version) &&
                   reach[i + length];
      }
      for (size_t i = 1; i < n && !found; ++i)
        if (reach[i]) found = from + static_cast<uint32_t>(i);
    }
  }
  mem_free(bytes);
  mem_free(reach);
  return found;
}

// Whether the bytes from `at` to `end` are all zeros: a section filled out, not records lost.
bool zeros_between(TkDrawing* d, uint32_t at, uint32_t end) {
  while (at < end) {
    const uint32_t n = end - at < TK_READ_BUFFER_SIZE ? end - at : uint32_t{TK_READ_BUFFER_SIZE};
    if (!dwg_old_read_at(d, at, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (tk_state->read_buffer[i]) return false;
    at += n;
  }
  return true;
}

// Whether nothing but erased records (or zeros) stands from `at` to the end of the walk: what a
// block holds after its ENDBLK, where records the block lost would stand. Erased records are
// stepped over by their heads alone and the zeros looked for once, behind the last of them, so
// each byte is read a bounded number of times however many erased records there are.
bool only_erased_to_end(TkDrawing* d, const DwgOldState* s, uint32_t at) {
  while (at < s->walk_end) {
    if (s->walk_end - at < 4 || !dwg_old_read_at(d, at, 4)) break;
    const uint8_t* b = tk_state->read_buffer;
    const uint32_t length = static_cast<uint32_t>(b[2] | b[3] << 8);
    if (!(b[0] & erased_bit) || length < min_record || length > s->walk_end - at) break;
    at += length;
  }
  // A record head with the erased bit is no zero: what stands from here on is zeros or lost.
  return zeros_between(d, at, s->walk_end);
}

// The end of the walk of the block that begins at `offset` in the block-entity section: the
// next block's start, or the section's end.
uint32_t block_walk_end(DwgOldState* s, uint32_t offset, uint64_t section_end) {
  if (!s->block_starts || s->block_start_count <= 0) return static_cast<uint32_t>(section_end);
  uint32_t* first = s->block_starts;
  uint32_t* last = s->block_starts + s->block_start_count;
  if (!s->block_starts_sorted) {
    std::sort(first, last);
    s->block_starts_sorted = 1;
  }
  const uint32_t* next = std::upper_bound(first, last, offset);
  if (next == last) return static_cast<uint32_t>(section_end);
  const uint64_t end = static_cast<uint64_t>(s->blocks_start) + *next;
  return static_cast<uint32_t>(end < section_end ? end : section_end);
}

// Whether the block table begins a block where the block-entity section begins, as every
// table that describes its section does; records there that no block begins at were lost with
// the table (its place or count damaged).
bool blocks_described(TkDrawing* d, DwgOldState* s) {
  uint64_t end = static_cast<uint64_t>(s->blocks_start) + s->blocks_size;
  if (end > s->file_length) end = s->file_length;
  if (s->blocks_start >= end) return true;
  for (int32_t i = 0; i < s->block_start_count; ++i)
    if (s->block_starts[i] == 0) return true;
  return zeros_between(d, s->blocks_start, static_cast<uint32_t>(end));
}

// Reads the record's common fields and those of its kind into its header and data; false where
// they do not fit within the record. A closed polyline's options word carries no fields.
bool read_fields(Record& r, DwgOldState* s, uint8_t kind, bool closed_polyline,
                 size_t* xdata_size) {
  TkDrawing* d = r.d;
  TkEntityHeader* h = r.h;
  TkEntityData* data = r.data;
  DwgOldCursor& c = r.c;
  c.pos = 1;
  r.flags = c.u8();
  c.u16();
  int16_t layer = static_cast<int16_t>(c.u16());
  r.options = c.u16();
  uint8_t extra = (r.flags & 64) ? c.u8() : 0;
  if (extra & 2) {
    *xdata_size = c.u16();
    if (*xdata_size > TK_XDATA_READ_BUFFER_SIZE || !c.take(*xdata_size)) return false;
    std::memcpy(tk_state->xdata_read_buffer, c.data + c.pos, *xdata_size);
    c.pos += *xdata_size;
  }

  std::memset(h, 0, sizeof *h);
  h->kind = kind;
  tk_init_entity(d, h, data);
  h->transient[0] = h->transient[1] = 0;
  TkPendingRefs& p = tk_state->pending;
  p.layer_index = kind == TK_BLOCK && layer < 0 ? int16_t{0} : layer;
  // A layer the file marks deleted is no layer the loader keeps: the entity names it by name,
  // and the load makes it.
  p.layer[0] = 0;
  if (s->deleted_layer_count)
    p.layer_index = dwg_old_kept_layer_index(s, p.layer_index, p.layer, sizeof p.layer);
  p.linetype_index = 32767;
  p.dimstyle_index = 0;

  if (r.flags & 1) h->colour = c.u8();
  if (r.flags & 2) {
    if (d->version >= TK_VERSION_AC1009) {
      p.linetype_index = static_cast<int16_t>(c.u16());
    } else {
      uint8_t n = c.u8();
      p.linetype_index = n == 255 ? int16_t{32766} : int16_t{n};
    }
  }
  bool own_z = d->version >= TK_VERSION_AC1006 &&
               (kind == TK_LINE || kind == TK_POINT || kind == TK_3DLINE || kind == TK_3DFACE);
  if ((r.flags & 4) && !own_z) r.elevation = c.rd();
  if (r.flags & 8) h->thickness = c.rd();
  if ((r.flags & 32) && d->version >= TK_VERSION_AC1006) {
    r.handle_length_at = c.pos;
    uint8_t n = c.u8();
    if (n > max_handle_length) return false;
    c.bytes(h->handle.bytes + (8 - n), n);
  }
  if (d->version >= TK_VERSION_AC1009 && (extra & 4) && (c.u16() & 1)) h->flags |= paper_space;
  if (closed_polyline && !c.bad) {
    r.options = 0;
    tk_data_put(data, polyline_elevation, r.elevation);
    tk_data_put(data, polyline_flags, int16_t{1});
    return true;
  }
  return !c.bad && read_kind(r, s);
}

// Fields that end well before the record's length: the length may have been damaged into one
// that reaches over the records after it. Where records are in step again from the end of the
// fields on, before that length ends, the walk goes on there: the length is mended, and the
// application hears of it. The place the walk goes on at, or 0.
uint32_t mended_end(TkDrawing* d, DwgOldState* s, uint32_t at, uint16_t length,
                    size_t fields_end) {
  if (length - fields_end <= record_slack || s->length_checks >= max_length_checks) return 0;
  ++s->length_checks;
  const uint32_t next = next_in_step(d, s, at + static_cast<uint32_t>(fields_end) - 1);
  if (!next || next >= at + length) return 0;
  if (tk_state->error_callback) tk_state->error_callback(5);
  return next;
}

// The bytes a sound record keeps after its fields: the check value of AC1009.
size_t check_bytes(const Record& r) { return r11(r) ? 2 : 0; }

// Whether the fields read end where the record's check value (or end) begins. A SEQEND's
// fields are its back pointer, which the releases' writers give every sequence and the reader
// takes only after attributes: one that ends four bytes early ends there too.
bool fields_fill(const Record& r, uint8_t kind, uint16_t length) {
  const size_t end = r.c.pos + check_bytes(r);
  return end == length || (kind == TK_SEQEND && end + back_pointer == length);
}

bool check_holds(const uint8_t* record, uint16_t length) {
  return crc16(check_seed, record, length - 2u) == (record[length - 2] | record[length - 1] << 8);
}

// What reading a record's fields sets in the pending references, kept before a reading that may
// have to be undone: the indexes, the text height the entity's set-up clears, and the layer name
// of a layer marked deleted, which is one of the names the file's deleted layers kept or "LAYERn"
// and so never longer than those. No reading of these releases writes the other names, so a
// sound record keeps a few words instead of every name's room; an empty layer name (as every
// record finds it) is kept as empty, the bytes behind its end being no part of it.
struct PendingMark {
  static constexpr size_t kLayerBytes = sizeof DwgOldState::deleted_layer_name[0];
  static_assert(kLayerBytes >= sizeof "LAYER-32768", "room for a made layer name");
  int16_t layer_index, linetype_index, block_index, dimstyle_index, style_index;
  double text_height;
  char layer[kLayerBytes];

  static PendingMark take() {
    const TkPendingRefs& p = tk_state->pending;
    PendingMark m;
    m.layer_index = p.layer_index;
    m.linetype_index = p.linetype_index;
    m.block_index = p.block_index;
    m.dimstyle_index = p.dimstyle_index;
    m.style_index = p.style_index;
    m.text_height = p.text_height;
    m.layer[0] = p.layer[0];
    if (m.layer[0]) std::memcpy(m.layer, p.layer, sizeof m.layer);
    return m;
  }
  void put_back() const {
    TkPendingRefs& p = tk_state->pending;
    p.layer_index = layer_index;
    p.linetype_index = linetype_index;
    p.block_index = block_index;
    p.dimstyle_index = dimstyle_index;
    p.style_index = style_index;
    p.text_height = text_height;
    if (layer[0])
      std::memcpy(p.layer, layer, sizeof layer);
    else
      p.layer[0] = 0;
  }
};

// Reads the record in the read buffer again from its first field; what each reading sets for
// the records after it starts as it was before the first. A trial is read quietly, as an erased
// record is.
bool read_again(Record& r, DwgOldState* s, uint8_t kind, size_t* xdata_size, uint16_t length,
                const PendingMark& pending, uint8_t attributes_follow, bool trial) {
  tk_free_entity_blobs(r.d, r.h, r.data);
  std::memset(r.data->bytes, 0, sizeof r.data->bytes);
  pending.put_back();
  s->attributes_follow = attributes_follow;
  r.c = dwg_old_cursor(tk_state->read_buffer, length);
  r.elevation = 0.0;
  r.handle_length_at = 0;
  *xdata_size = 0;
  r.erased = trial;
  const bool read = read_fields(r, s, kind, false, xdata_size);
  r.erased = false;
  return read;
}

// A handle whose length reads 0 in a record that its fields do not fill (or that could not be
// read): the byte may have been damaged, leaving the handle's bytes to be read as the first
// fields and every field after them shifted. It is read again with the length that makes it
// whole: the one whose check value holds (AC1009, where the drawing's writer keeps the values
// and the check does not hold as the record stands), else the one whose fields end where the
// record's check value (or end) begins. The application hears of a length mended so; a record
// left as it was is counted as unsure. What each reading sets for the records after it starts as
// it was before the first.
bool read_handle_length_again(Record& r, DwgOldState* s, uint8_t kind, size_t* xdata_size,
                              uint16_t length, bool read, const PendingMark& pending,
                              uint8_t attributes_follow, bool values_kept, bool known_to_hold) {
  uint8_t* bytes = tk_state->read_buffer;
  const size_t at = r.handle_length_at;
  auto read_with = [&](uint8_t n, bool trial) {
    bytes[at] = n;
    return read_again(r, s, kind, xdata_size, length, pending, attributes_follow, trial);
  };
  const bool checked = values_kept && r11(r) && length >= min_record;
  // The record is as it was written.
  if (checked && (known_to_hold || check_holds(bytes, length))) return read;
  uint8_t found = 0;
  for (uint8_t n = 1; checked && !found && n <= max_handle_length; ++n) {
    bytes[at] = n;
    if (check_holds(bytes, length)) found = n;
  }
  for (uint8_t n = 1; !found && n <= max_handle_length; ++n)
    if (read_with(n, true) && fields_fill(r, kind, length)) found = n;
  if (found && read_with(found, false)) {
    if (tk_state->error_callback) tk_state->error_callback(6);
    return true;
  }
  const bool as_it_stands = read_with(0, false);
  if (as_it_stands) tk_note(r.d, TK_NOTE_HANDLE_UNSURE);
  return as_it_stands;
}

// The bytes of a record's head that choose its fields: the flags, the options word and the
// extra flags (where the flags say the record has them; a single damaged byte left the flags
// as they were when it was the extra flags).
constexpr size_t layout_bytes[] = {1, 6, 7, 8};
constexpr size_t extra_flags_at = 8;

// The change of one byte, followed by `tail` bytes of the record before its check value, that
// changes the record's CRC by `syndrome` (the CRC as the record stands XOR its check value), or
// -1 where none does. The CRC is linear: a byte changed by e changes it by the CRC from seed 0 of
// e followed by `tail` zeros, whatever the other bytes are, and that is linear in e's bits. As
// no burst of up to 16 bits leaves the CRC as it was, at most one change can do it.
int byte_that_holds(uint16_t syndrome, size_t tail) {
  if (!syndrome) return -1;
  static const uint8_t zeros[256] = {};
  uint16_t basis[8];
  for (int b = 0; b < 8; ++b) {
    const auto e = static_cast<uint8_t>(1u << b);
    uint16_t c = crc16(0, &e, 1);
    for (size_t left = tail; left > 0;) {
      const size_t n = left < sizeof zeros ? left : sizeof zeros;
      c = crc16(c, zeros, n);
      left -= n;
    }
    basis[b] = c;
  }
  for (int e = 1; e < 256; ++e) {
    uint16_t change = 0;
    for (int b = 0; b < 8; ++b)
      if (e >> b & 1) change = static_cast<uint16_t>(change ^ basis[b]);
    if (change == syndrome) return e;
  }
  return -1;
}

// An AC1009 record whose check value fails: one damaged byte of its head's flags, options or
// extra flags moves every field after it, while the record still fills its length, and what it
// points at after them (a SEQEND's back pointer) is read wrong. Of the 256 values a byte can
// take, one at most makes the check value hold again; a byte of the head so found whose fields
// then end where the check value begins is the byte as it was written, when it is the only one.
// The record is read with it and the application hears of the mend (true); else the record is
// read as it stands, and `*read` says whether that reading held.
bool read_layout_again(Record& r, DwgOldState* s, uint8_t kind, size_t* xdata_size,
                       uint16_t length, const PendingMark& pending, uint8_t attributes_follow,
                       bool* read) {
  uint8_t* bytes = tk_state->read_buffer;
  size_t found_at = 0;
  uint8_t found_value = 0;
  int found = 0;
  const uint16_t syndrome =
      crc16(check_seed, bytes, length - 2u) ^ (bytes[length - 2] | bytes[length - 1] << 8);
  for (size_t at : layout_bytes) {
    if (at + 2 >= length || (at == extra_flags_at && !(bytes[1] & 64))) continue;
    const int v = byte_that_holds(syndrome, length - 2u - at - 1);
    if (v < 0) continue;
    const uint8_t was = bytes[at];
    bytes[at] = static_cast<uint8_t>(was ^ v);
    if (read_again(r, s, kind, xdata_size, length, pending, attributes_follow, true) &&
        fields_fill(r, kind, length)) {
      ++found;
      found_at = at;
      found_value = bytes[at];
    }
    bytes[at] = was;
  }
  if (found == 1) {
    const uint8_t was = bytes[found_at];
    bytes[found_at] = found_value;
    if (read_again(r, s, kind, xdata_size, length, pending, attributes_follow, false)) {
      if (tk_state->error_callback) tk_state->error_callback(6);
      *read = true;
      return true;
    }
    bytes[found_at] = was;
  }
  *read = read_again(r, s, kind, xdata_size, length, pending, attributes_follow, false);
  return false;
}

// Whether the SEQEND in the read buffer points back at the record its sequence began with: its
// position in the file, or within a block its place in the block-entity section, as the
// releases' writers put it, in the four bytes before the record's check value (or end).
bool points_back(const Record& r, const DwgOldState* s, uint16_t length) {
  const size_t end = length - check_bytes(r);
  if (end < min_record + back_pointer || !s->sequence_at) return false;
  const uint8_t* p = tk_state->read_buffer + end - back_pointer;
  const uint32_t to = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return to == s->sequence_at || (s->in_block && to == s->sequence_at - s->blocks_start);
}

// A record whose check value fails, or whose handle's length reads 0: mended where it can be
// (see read_layout_again and read_handle_length_again), else read as it stands and counted.
// Whether the reading holds. `checked` (the record has a check value its writer keeps) and
// `holds` are the check value's verdict as read; kept out of the walk of sound records, which it
// would otherwise slow.
__attribute__((noinline)) bool mend_record(Record& r, DwgOldState* s, uint8_t kind,
                                           size_t* xdata_size, uint16_t length, bool read,
                                           bool checked, bool holds, bool closed_polyline,
                                           const PendingMark& pending,
                                           uint8_t attributes_follow) {
  if (!holds && !closed_polyline &&
      read_layout_again(r, s, kind, xdata_size, length, pending, attributes_follow, &read))
    holds = true;
  if (r.handle_length_at && tk_state->read_buffer[r.handle_length_at] == 0 && !closed_polyline &&
      (!read || (r.c.pos + check_bytes(r) < length && !fields_fill(r, kind, length))))
    read = read_handle_length_again(r, s, kind, xdata_size, length, read, pending,
                                    attributes_follow, checked, checked && holds);
  if (!holds && !check_holds(tk_state->read_buffer, length)) tk_note(r.d, TK_NOTE_CHECK_FAILED);
  return read;
}

// Reads the four bytes that begin the record at `at` (its kind and length). The walk takes the
// records one after another, so the file mostly stands there already: the last one read ended
// there.
inline bool read_head(TkDrawing* d, const DwgOldState* s, uint32_t at) {
  TkFile* f = d->file;
  if (f && f->slot >= 0 && !f->end && file_tell(f) == at && uint64_t{at} + 4 <= s->file_length &&
      tk_state->read_buffer)
    return file_read(tk_state->read_buffer, 1, 4, f) == 4;
  return dwg_old_read_at(d, at, 4);
}

// Reads the rest of a record of `length` bytes at `at` whose first four bytes were the last read.
inline bool read_rest(TkDrawing* d, const DwgOldState* s, uint32_t at, uint16_t length) {
  if (uint64_t{at} + length > s->file_length) return false;
  const size_t rest = length - 4u;
  return file_read(tk_state->read_buffer + 4, 1, rest, d->file) == rest;
}

// Gives the loader a record to pass over in place of one whose content could not be read, and
// counts it against the drawing.
void pass_over(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, TkError error) {
  tk_free_entity_blobs(d, h, data);
  std::memset(h, 0, sizeof *h);
  std::memset(data->bytes, 0, sizeof data->bytes);
  tk_pass_over_record(d, error, nullptr);
  tk_state->skip_entity = 1;
}

}  // namespace

bool dwg_old_kind_accepted(uint8_t kind, int16_t version) {
  return accepted(kind == kind_closed_polyline ? uint8_t{TK_POLYLINE} : kind, version);
}

int16_t dwg_old_begin_entities(TkDrawing* d) {
  DwgOldState* s = dwg_old_state(d);
  if (!s) return 0;
  if (!blocks_described(d, s)) tk_note_damage(d, TK_ERR_BLOCK_HEADER_INVALID, s->blocks_start);
  s->entity_next = s->last_record_at = s->entities_start;
  s->walk_end = s->entities_end;
  s->walk_cut = s->entities_cut;
  s->in_block = 0;
  s->attributes_follow = 0;
  s->sequence_at = 0;
  return 1;
}

int16_t dwg_old_begin_block_entities(TkDrawing* d) {
  DwgOldState* s = dwg_old_state(d);
  const TkBlockRecord* b = d->reading_block;
  if (!s || !b) return 0;
  uint64_t end = static_cast<uint64_t>(s->blocks_start) + s->blocks_size;
  if (end > s->file_length) end = s->file_length;
  uint64_t start = static_cast<uint64_t>(s->blocks_start) + b->flag_word;
  // A block that begins in the part of its section that the file lost (it was cut short, which
  // the open noted) has no entities left; one that begins past its section is damage.
  const bool cut_off = start < static_cast<uint64_t>(s->blocks_start) + s->blocks_size &&
                       start >= s->file_length;
  if (cut_off) start = end;
  if (start >= end && !cut_off) return tk_fail(TK_ERR_BAD_DWG_INFO);
  s->entity_next = s->last_record_at = static_cast<uint32_t>(start);
  s->walk_end = cut_off ? static_cast<uint32_t>(end) : block_walk_end(s, b->flag_word, end);
  s->walk_cut = static_cast<uint64_t>(s->blocks_start) + s->blocks_size > s->file_length &&
                s->walk_end >= s->file_length;
  s->in_block = 1;
  ++s->block_walks;
  s->block_started = 0;
  s->attributes_follow = 0;
  s->sequence_at = 0;
  return 1;
}

int16_t dwg_old_read_entity(TkDrawing* d, TkEntityHeader* h, TkEntityData* data,
                            uint8_t* has_xdata) {
  *has_xdata = 0;
  DwgOldState* s = dwg_old_state(d);
  if (!s) return 0;
  // Each pass takes one record; erased ones are passed over. Every record is at least 8 bytes
  // long, so the walk ends at the section's end.
  for (;;) {
    uint32_t at = s->entity_next;
    if (at >= s->walk_end) {
      // A block's walk ends at its ENDBLK, which the loader stops at: one that reaches the next
      // block's start lost its ENDBLK, or a damaged length carried it past records it did not
      // read.
      if (s->in_block && s->block_started && !s->walk_cut)
        tk_note_damage(d, TK_ERR_BLOCK_ENTITY_INVALID, s->last_record_at);
      return 0;
    }
    if (s->walk_end - at < 4) {
      // A few bytes too few for a record: the walk fell out of step, unless they fill it out
      // or the file was cut there.
      if (!s->walk_cut && !zeros_between(d, at, s->walk_end))
        tk_note_damage(d, TK_ERR_ENTITY_INVALID, at);
      return 0;
    }
    if (!read_head(d, s, at)) return 0;
    if (s->in_block && ++s->block_records_read > s->blocks_size / min_record + s->block_walks)
      return tk_fail(TK_ERR_BAD_DWG_INFO);
    const uint8_t* b = tk_state->read_buffer;
    uint8_t kind = b[0] & 0x7F;
    // Kind 18 opens a vertex sequence as a POLYLINE does (its SEQEND points back at it) and
    // the releases' own DXF shows a closed polyline there; ending the walk at it, as if it
    // were a jump, would lose every entity behind it.
    bool closed_polyline = kind == kind_closed_polyline;
    if (closed_polyline) kind = TK_POLYLINE;
    bool erased = (b[0] & erased_bit) != 0;
    uint16_t length = static_cast<uint16_t>(b[2] | b[3] << 8);
    // A walk that the end of the file cut short (the open noted where): what came before the
    // record the cut went through is kept. A section that ends where the file does was not cut.
    if ((length < min_record || length > s->walk_end - at) && s->walk_cut) {
      if (!accepted(kind, d->version)) return 0;
      return tk_fail(TK_ERR_UNEXPECTED_EOF);
    }
    if (length < min_record || length > s->walk_end - at) {
      // Damage: this record, or the length of the one before, which led here. The walk goes on
      // where the records are in step again, the record passed over counted; where they never
      // are, the walk ends here and the drawing says where. Zeros that fill the section out
      // are no damage.
      const uint32_t from = s->last_record_at < at ? s->last_record_at : at;
      const uint32_t next = next_in_step(d, s, from);
      if (next) {
        tk_pass_over_record(d, TK_ERR_ENTITY_INVALID, nullptr);
        s->entity_next = s->last_record_at = next;
        continue;
      }
      if (!zeros_between(d, at, s->walk_end))
        tk_note_damage(d, length < min_record ? TkError{TK_ERR_ENTITY_INVALID} : TkError{TK_ERR_UNEXPECTED_EOF}, at);
      return 0;
    }
    // The head was the last read: the rest of the record follows it.
    if (!read_rest(d, s, at, length)) return tk_fail(TK_ERR_UNEXPECTED_EOF);
    s->entity_next = at + length;
    s->last_record_at = at;
    // A record of a kind this release does not have, whose length fits the section, is passed
    // over on its own: the records after it are still in step. Marked erased or not, it was an
    // entity before its kind was damaged.
    if (!accepted(kind, d->version)) {
      pass_over(d, h, data, TK_ERR_ENTITY_INVALID);
      return 1;
    }
    if (s->in_block && !erased) {
      // A block's walk ends where the next block begins: a second BLOCK before then is one the
      // table lost, and its entities are not this block's.
      if (kind == TK_BLOCK && s->block_started) {
        tk_note_damage(d, TK_ERR_BLOCK_ENTITY_INVALID, at);
        return 0;
      }
      // A walk that does not begin at its BLOCK began where the table's damaged start put it;
      // what it reads there is kept, and the drawing says so.
      if (kind != TK_BLOCK && !s->block_started) tk_note_damage(d, TK_ERR_BLOCK_ENTITY_INVALID, at);
      s->block_started = 1;
      // Records between the ENDBLK and the next block's start belong to no block: they are lost
      // unless erased.
      if (kind == TK_ENDBLK && s->entity_next < s->walk_end) {
        if (!only_erased_to_end(d, s, s->entity_next))
          tk_note_damage(d, TK_ERR_BLOCK_ENTITY_INVALID, s->entity_next);
        // The look read over the record's own bytes.
        if (!dwg_old_read_at(d, at, length)) return tk_fail(TK_ERR_UNEXPECTED_EOF);
      }
    }

    Record r{d, dwg_old_cursor(tk_state->read_buffer, length), d->version, 0, 0, 0.0, h, data, at,
             erased};
    size_t xdata_size = 0;
    if (erased) {
      // Passed over, but its length looked at as a live record's is: one damaged into a length
      // that reaches over the records after it, in step again where it ends, lost them without
      // a word. What reading it sets for the records after it is put back.
      const PendingMark pending = PendingMark::take();
      const uint8_t attributes_follow = s->attributes_follow;
      std::memset(h, 0, sizeof *h);  // what the record leaves behind is freed below
      if (read_fields(r, s, kind, closed_polyline, &xdata_size) && !closed_polyline) {
        const uint32_t next = mended_end(d, s, at, length, r.c.pos);
        if (next) s->entity_next = next;
      }
      tk_free_entity_blobs(d, h, data);
      std::memset(h, 0, sizeof *h);
      std::memset(data->bytes, 0, sizeof data->bytes);
      pending.put_back();
      s->attributes_follow = attributes_follow;
      continue;
    }
    const PendingMark pending = PendingMark::take();
    const uint8_t attributes_follow = s->attributes_follow;
    bool read = read_fields(r, s, kind, closed_polyline, &xdata_size);
    // An AC1009 record ends in its check value: one that fails is damage, whether or not the
    // fields still seem to fit. It is mended where one byte of the head makes it hold again;
    // else read as it stands and counted. Where the writer stored no values in the section, the
    // record is read as a sound one is: the fields are the release's, whatever its value.
    const bool checked = r11(r) && length >= min_record + 2;
    bool holds = !checked || check_holds(tk_state->read_buffer, length);
    if (!holds &&
        !dwg_old_checks_kept(d, s, s->in_block ? DWG_OLD_CHECK_BLOCKS : DWG_OLD_CHECK_ENTITIES))
      holds = true;
    if (!holds || (r.handle_length_at && tk_state->read_buffer[r.handle_length_at] == 0))
      read = mend_record(r, s, kind, &xdata_size, length, read, checked, holds, closed_polyline,
                         pending, attributes_follow);
    if (!read) {
      // The record's length held, so the next one is in step: only this one is lost.
      pass_over(d, h, data, TK_ERR_UNEXPECTED_EOF);
      return 1;
    }
    uint32_t next = 0;
    if (!closed_polyline) {
      next = mended_end(d, s, at, length, r.c.pos);
      if (next) s->entity_next = next;
    }
    // Without a check value, what tells of damage that moved the fields is that they no longer
    // fill the record, or that a SEQEND no longer points back at the record its sequence began
    // with (the four bytes before its end).
    if (!checked && !closed_polyline && !next && !fields_fill(r, kind, length))
      tk_note(d, TK_NOTE_FIELDS_SHORT);
    if (!checked && kind == TK_SEQEND && !points_back(r, s, length)) tk_note(d, TK_NOTE_BACK_POINTER);
    // An INSERT begins a sequence only when attributes follow it.
    if (kind == TK_POLYLINE || (kind == TK_INSERT && (r.flags & 128))) s->sequence_at = at;
    if (xdata_size) {
      bool failed = false;
      h->xdata = dwg_old_eed_to_blob(tk_state->xdata_read_buffer, xdata_size, &failed);
      if (failed) {
        tk_free_entity_blobs(d, h, data);
        return tk_fail_alloc(TK_ERR_XDATA_READ_ALLOC);
      }
      *has_xdata = 1;
    }
    return 1;
  }
}
