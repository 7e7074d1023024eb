// Entity records of the byte-record DWG layout: the short record head, the common part chosen
// by flag bits (extended data, colour, linetype, elevation, thickness, handle, paper space),
// the fields of the kind chosen by option bits, the record length and, for AC1009, the record
// CRC. The z values follow the reader of these releases: a record flag says "no z", and then
// the elevation stands for them. Also the LWPOLYLINE written as POLYLINE, VERTEX and SEQEND,
// and the kinds a release cannot hold, counted and reported instead of written.
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg_old_entity.h"
#include "toolkit/write/crc16.h"
#include "toolkit/write/dwg12_write_body.h"
#include "toolkit/write/dwg_write.h"
#include "toolkit/write/save.h"
#include "toolkit/write/xdata_write.h"

namespace {

using namespace dwg_old_place;

// Starts the CRC of an AC1009 entity record, which runs from the record's first byte up to the CRC
// itself.
constexpr uint16_t kEntityCrcSeed = 0xC0C1;
constexpr size_t kTextLimit = 2048;
constexpr size_t kAttributeLimit = 512;
constexpr size_t kDimensionLimit = 1024;
constexpr size_t kBlockTextLimit = 511;
// Added to the offset of the text-attribute block in hand, so TEXT, ATTDEF and ATTRIB find their
// style with one constant.
constexpr size_t kStyleInTextAttrs = 56;  // the style handle within a text-attribute block

// Offsets are in bytes: a point at 0 has its z at 16, the next point starts at 24 and has its z at
// 40.
double get_d(const TkEntityData* d, size_t at) { return tk_data_get<double>(d, at); }

// Releases are compared by order, so each of these two tests also holds for later ones: r10 is
// true for AC1006 and AC1009, r11 from AC1009 on.
bool r10(const Dwg12Out& o) { return o.version >= TK_VERSION_AC1006; }
bool r11(const Dwg12Out& o) { return o.version >= TK_VERSION_AC1009; }

void point2(Dwg12Out& o, const TkEntityData* d, size_t at) { rec_put_2rd(o, reinterpret_cast<const double*>(d->bytes + at)); }

// x, y and, from AC1006 on, z unless the record says its points have none.
void point2z(Dwg12Out& o, const TkEntityData* d, size_t at, bool no_z) {
  point2(o, d, at);
  if (r10(o) && !no_z) rec_put_rd(o, get_d(d, at + 16));
}

// Value and option bit go together: a zero leaves both out, and the reader takes a clear bit as
// zero. The fields carry no tag of their own, so the order of these calls is the order in the file
// and must not change.
void opt_rd(Dwg12Out& o, double v, uint16_t bit) {
  if (v == 0.0) return;
  rec_put_rd(o, v);
  o.options |= bit;
}
// The cast keeps the bit pattern of a negative number: -1 is written as 0xFFFF.
void opt_rs(Dwg12Out& o, int16_t v, uint16_t bit) {
  if (v == 0) return;
  rec_put_rs(o, uint16_t(v));
  o.options |= bit;
}
void opt_byte(Dwg12Out& o, uint8_t v, uint16_t bit) {
  if (v == 0) return;
  rec_put_byte(o, v);
  o.options |= bit;
}

// The extrusion, from AC1006 on and only when it is not the default.
void extrusion(Dwg12Out& o, const TkEntityHeader* h, uint16_t bit) {
  if (!r10(o) || !(h->flags & TK_ENTITY_EXTRUDED)) return;
  rec_put_3rd(o, h->extrusion);
  o.options |= bit;
}

// A handle that names no style gives 0. In text_tail opt_byte then leaves the field out, while a
// SHAPE writes the byte even when it is 0.
uint8_t style_index(Dwg12Out& o, const TkEntityData* d, size_t place) {
  return uint8_t(dwg12_index(o.styles, tk_data_get<TkHandle>(d, place), 0));
}

// The search stops one byte short of the end of the entity data, so a string without a terminator
// cannot lead the read past the block.
size_t text_length(const TkEntityData* d, size_t at, size_t limit) {
  size_t room = TK_ENTITY_DATA_SIZE - at - 1;
  return strnlen(tk_data_text(d, at), limit < room ? limit : room);
}

// The measured length serves as the limit, so the bounds set by text_length hold for the copy too.
void text(Dwg12Out& o, const TkEntityData* d, size_t at, size_t limit) {
  rec_put_text(o, tk_data_text(d, at), text_length(d, at, limit));
}

// The optional fields that TEXT, ATTDEF and ATTRIB share; b is the kind's first option bit.
void text_tail(Dwg12Out& o, const TkEntityHeader* h, const TkEntityData* d, size_t attrs,
               uint16_t b) {
  // The bits double from b in the order of the fields. TEXT passes 0x01 and so has rotation at
  // 0x01 and vertical alignment at 0x100; ATTDEF and ATTRIB pass 0x02, which moves them to 0x02
  // and 0x200 and keeps 0x01 for the ATTRIB's field length.
  opt_rd(o, get_d(d, attrs + tk_attrs::rotation), b);
  double width = get_d(d, attrs + tk_attrs::width);
  // The default here is 1, not 0, so opt_rd would not do: it would write the common case and drop
  // a width of 0.
  if (width != 1.0) {
    rec_put_rd(o, width);
    o.options |= uint16_t(b * 2);
  }
  opt_rd(o, get_d(d, attrs + tk_attrs::oblique), uint16_t(b * 4));
  opt_byte(o, style_index(o, d, attrs + kStyleInTextAttrs), uint16_t(b * 8));
  opt_byte(o, d->bytes[attrs + tk_attrs::generation], uint16_t(b * 16));
  uint8_t horizontal = d->bytes[attrs + tk_attrs::halign];
  uint8_t vertical = d->bytes[attrs + tk_attrs::valign];
  opt_byte(o, horizontal, uint16_t(b * 32));
  double ax = get_d(d, attrs + tk_attrs::alignment), ay = get_d(d, attrs + tk_attrs::alignment + 8);
  // An alignment point at the origin is still written when the text is aligned. Vertical alignment
  // counts only for AC1009, as earlier records do not carry it.
  if (ax != 0.0 || ay != 0.0 || horizontal != 0 || (r11(o) && vertical != 0)) {
    point2(o, d, attrs + tk_attrs::alignment);
    o.options |= uint16_t(b * 64);
  }
  extrusion(o, h, uint16_t(b * 128));
  if (r11(o)) opt_byte(o, vertical, uint16_t(b * 256));
}

// The z the record's common part carries as elevation; 0 for kinds that carry none.
double elevation_of(const Dwg12Out& o, const TkEntityHeader* h, const TkEntityData* d) {
  switch (h->kind) {
    case TK_LINE:
    case TK_POINT:
      // From AC1006 on these two write z with their points, or set flag 0x04 in body to say there
      // is none. The common part uses the same flag for an elevation that follows, so 0 here keeps
      // the two uses apart.
      return r10(o) ? 0.0 : get_d(d, 16);
    case TK_CIRCLE: case TK_SHAPE: case TK_TEXT: case TK_ARC: case TK_TRACE: case TK_SOLID:
    case TK_BLOCK: case TK_ATTDEF: case TK_ATTRIB: case TK_VERTEX:
      return get_d(d, 16);
    case TK_INSERT: return get_d(d, insert_point + 16);
    case TK_POLYLINE: return get_d(d, polyline_elevation);
    // dimension_body writes the middle point as x and y only, so its z travels as the elevation.
    case TK_DIMENSION: return get_d(d, dim_middle + 16);
    default: return 0.0;
  }
}

// Both ends must lie at z 0; a line from z 0 to z 5 keeps both z values.
bool no_z_line(const TkEntityData* d) { return get_d(d, 16) == 0.0 && get_d(d, 40) == 0.0; }

bool no_z_face(const TkEntityData* d) {
  // Looks at the z of the four corners, at offsets 16, 40, 64 and 88; one that is not zero makes
  // the record keep all four.
  for (size_t i = 0; i < 4; ++i)
    if (get_d(d, 24 * i + 16) != 0.0) return false;
  return true;
}

void dimension_body(Dwg12Out& o, const TkEntityHeader* h, const TkEntityData* d, bool no_z) {
  TkHandle block = tk_data_get<TkHandle>(d, TK_DIMENSION_BLOCK);
  // A dimension whose block has no record gets -1, stored as 0xFFFF, since 0 is a valid table
  // position.
  rec_put_rs(o, uint16_t(dwg12_index(o.blocks, block, -1)));
  point2z(o, d, dim_definition, no_z);
  point2(o, d, dim_middle);
  if (get_d(d, dim_clone) != 0.0 || get_d(d, dim_clone + 8) != 0.0) {
    point2(o, d, dim_clone);
    o.options |= 0x01;
  }
  uint8_t type = d->bytes[dim_type];
  opt_byte(o, type, 0x02);
  if (text_length(d, TK_DIMENSION_STRING, kDimensionLimit)) {
    text(o, d, TK_DIMENSION_STRING, kDimensionLimit);
    o.options |= 0x04;
  }
  // Only the low three bits choose the points, while the whole byte was written above: a type of
  // 0x86 is stored as it is and takes the branch for 6.
  switch (type & 7) {
    case 6:
      // Before AC1009 a type 6 record gets no points of its own, only the fields after the switch;
      // from AC1009 on it shares those of 0 and 1. Type 5 stands to type 2 in the same way.
      if (!r11(o)) break;
      [[fallthrough]];
    case 0:
    case 1:
      point2z(o, d, dim_second, no_z);
      point2z(o, d, dim_third, no_z);
      // These bits are set whatever the coordinates are: once the type calls for the points they
      // are written, zeros included.
      o.options |= 0x08 | 0x10;
      break;
    case 5:
      if (!r11(o)) break;
      [[fallthrough]];
    case 2:
      point2z(o, d, dim_second, no_z);
      point2z(o, d, dim_third, no_z);
      point2z(o, d, dim_fourth, no_z);
      point2(o, d, dim_arc);
      o.options |= 0x08 | 0x10 | 0x20 | 0x40;
      break;
    case 3:
    case 4:
      point2z(o, d, dim_fourth, no_z);
      o.options |= 0x20;
      break;
    default:
      break;
  }
  opt_rd(o, get_d(d, dim_leader), 0x80);
  opt_rd(o, get_d(d, dim_angle), 0x100);
  // The same field has another bit in each release: text rotation is 0x2000 in AC1006 but 0x400 in
  // AC1009, where 0x2000 marks dim_extra. The two lists therefore cannot be merged.
  if (o.version == TK_VERSION_AC1006) {
    opt_rd(o, get_d(d, dim_text_rotation), 0x2000);
    extrusion(o, h, 0x4000);
  } else if (r11(o)) {
    opt_rd(o, get_d(d, dim_oblique), 0x200);
    opt_rd(o, get_d(d, dim_text_rotation), 0x400);
    opt_rd(o, get_d(d, dim_horizontal), 0x1000);
    opt_rd(o, get_d(d, dim_extra), 0x2000);
    extrusion(o, h, 0x4000);
    // A handle without a record gives -1 and fails the test below just as position 0 does, so both
    // leave the field out.
    int16_t style = dwg12_index(o.dimstyles, tk_data_get<TkHandle>(d, TK_DIMENSION_STYLE), -1);
    // The reader takes a record without one as naming the first style.
    if (style > 0) {
      rec_put_rs(o, uint16_t(style));
      o.options |= 0x8000;
    }
  }
}

// Notes where an INSERT or POLYLINE record starts, for the SEQEND that closes its run. Within the
// block-entity section the offset counts from the section's start: with blocks_start 5000, a
// record at 5200 is noted as 200.
void open_sequence(Dwg12Out& o, uint32_t record_at) {
  o.sequence_pending = true;
  o.sequence_at = o.in_blocks ? record_at - o.blocks_start : record_at;
}

// Writes the fields of the kind behind the common part, in file order. It may still set bits in
// o.record_flags and o.options, because dwg12_write_entity copies both into the record's head only
// after this returns.
void body(Dwg12Out& o, TkEntityHeader* h, const TkEntityData* d, int32_t block_number,
          const char* block_name, uint32_t record_at) {
  switch (h->kind) {
    case TK_LINE: {
      bool no_z = r10(o) && no_z_line(d);
      if (no_z) o.record_flags |= 0x04;
      point2z(o, d, 0, no_z);
      point2z(o, d, 24, no_z);
      extrusion(o, h, 0x01);
      break;
    }
    case TK_POINT: {
      bool no_z = r10(o) && get_d(d, 16) == 0.0;
      if (no_z) o.record_flags |= 0x04;
      point2z(o, d, 0, no_z);
      if (r10(o)) {
        extrusion(o, h, 0x01);
        opt_rd(o, get_d(d, 24), 0x02);
      }
      break;
    }
    case TK_CIRCLE:
    case TK_ARC:
      point2(o, d, 0);
      rec_put_rd(o, get_d(d, 24));
      if (h->kind == TK_ARC) {
        rec_put_rd(o, get_d(d, 32));
        rec_put_rd(o, get_d(d, 40));
      }
      extrusion(o, h, 0x01);
      break;
    case TK_SHAPE: {
      point2(o, d, 0);
      rec_put_rd(o, get_d(d, shape_size));
      rec_put_byte(o, uint8_t(tk_data_get<uint32_t>(d, TK_SHAPE_NUMBER)));
      opt_rd(o, get_d(d, shape_rotation), 0x01);
      rec_put_byte(o, style_index(o, d, TK_SHAPE_STYLE));
      // The style byte is always present in a SHAPE, so its bit is set without a test.
      o.options |= 0x02;
      double width = get_d(d, shape_width);
      if (width != 1.0) {
        rec_put_rd(o, width);
        o.options |= 0x04;
      }
      opt_rd(o, get_d(d, shape_oblique), 0x08);
      extrusion(o, h, 0x10);
      break;
    }
    case TK_TEXT:
      point2(o, d, 0);
      rec_put_rd(o, get_d(d, text_attrs + tk_attrs::height));
      text(o, d, TK_TEXT_STRING, kTextLimit);
      text_tail(o, h, d, text_attrs, 0x01);
      break;
    case TK_TRACE:
    case TK_SOLID:
      // The corners go out as x and y only; the z of the first one stands for all four as the
      // record's elevation.
      for (size_t i = 0; i < 4; ++i) point2(o, d, 24 * i);
      extrusion(o, h, 0x01);
      break;
    case TK_BLOCK: {
      point2(o, d, 0);
      // Earlier releases hold only the base point here; path and name are fields of AC1009.
      if (!r11(o)) break;
      size_t path = text_length(d, block_path, kBlockTextLimit);
      if (path) {
        rec_put_text(o, tk_data_text(d, block_path), path);
        o.options |= 0x02;
      }
      if (block_name && block_name[0]) {
        char shortened[TK_NAME_SIZE];
        name_shorten(o.d, block_name, block_number, path ? 5 : o.max_name, shortened);
        rec_put_text(o, shortened, kBlockTextLimit);
        o.options |= 0x04;
      }
      break;
    }
    case TK_ENDBLK:
      // Has no fields of its own: the record is the head and the common part.
      break;
    case TK_INSERT: {
      TkHandle block = tk_data_get<TkHandle>(d, TK_INSERT_BLOCK);
      rec_put_rs(o, uint16_t(dwg12_index(o.blocks, block, -1)));
      point2(o, d, insert_point);
      // Flag 0x80 tells that attributes follow. The sequence is opened with it, so the SEQEND
      // behind them can point back to this INSERT.
      if (tk_data_get<int16_t>(d, insert_attribs) != 0) {
        o.record_flags |= 0x80;
        open_sequence(o, record_at);
      }
      double sx = get_d(d, insert_scale), sy = get_d(d, insert_scale + 8);
      double sz = get_d(d, insert_scale + 16);
      // The z scale comes after the rotation, as the option bits do (0x01, 0x02, 0x04, 0x08). A
      // scale is left out at 1, not at 0.
      if (sx != 1.0) rec_put_rd(o, sx), o.options |= 0x01;
      if (sy != 1.0) rec_put_rd(o, sy), o.options |= 0x02;
      opt_rd(o, get_d(d, insert_rotation), 0x04);
      if (sz != 1.0) rec_put_rd(o, sz), o.options |= 0x08;
      uint16_t columns = tk_data_get<uint16_t>(d, insert_columns);
      uint16_t rows = tk_data_get<uint16_t>(d, insert_rows);
      // Counts of 0 and 1 both mean a single column or row and are left out.
      if (columns > 1) rec_put_rs(o, columns), o.options |= 0x10;
      if (rows > 1) rec_put_rs(o, rows), o.options |= 0x20;
      opt_rd(o, get_d(d, insert_column_spacing), 0x40);
      opt_rd(o, get_d(d, insert_row_spacing), 0x80);
      extrusion(o, h, 0x100);
      break;
    }
    case TK_ATTDEF:
    case TK_ATTRIB: {
      point2(o, d, 0);
      rec_put_rd(o, get_d(d, attdef_attrs + tk_attrs::height));
      if (h->kind == TK_ATTDEF) {
        // Default value, prompt, tag: the order the other programs read back.
        text(o, d, TK_ATTDEF_THIRD, kAttributeLimit);    // default value
        text(o, d, TK_ATTDEF_STRINGS, kAttributeLimit);  // prompt
        text(o, d, TK_ATTDEF_SECOND, kAttributeLimit);   // tag
        rec_put_byte(o, d->bytes[att_flags]);
      } else {
        text(o, d, TK_ATTDEF_SECOND, kAttributeLimit);   // value
        text(o, d, TK_ATTDEF_STRINGS, kAttributeLimit);  // tag
        rec_put_byte(o, d->bytes[att_flags]);
        opt_byte(o, uint8_t(tk_data_get<int16_t>(d, att_field_length)), 0x01);
      }
      text_tail(o, h, d, attdef_attrs, 0x02);
      break;
    }
    case TK_SEQEND:
      // The offset is written only when an INSERT with attributes or a POLYLINE came before.
      // Clearing the mark keeps a later SEQEND from repeating a position already used.
      if (o.sequence_pending) rec_put_rl(o, o.sequence_at);
      o.sequence_pending = false;
      break;
    case TK_POLYLINE:
      opt_byte(o, uint8_t(tk_data_get<int16_t>(d, polyline_flags)), 0x01);
      open_sequence(o, record_at);
      opt_rd(o, get_d(d, polyline_start_width), 0x02);
      opt_rd(o, get_d(d, polyline_end_width), 0x04);
      if (r10(o)) {
        extrusion(o, h, 0x08);
        opt_rs(o, tk_data_get<int16_t>(d, polyline_m_count), 0x10);
        opt_rs(o, tk_data_get<int16_t>(d, polyline_n_count), 0x20);
        opt_rs(o, tk_data_get<int16_t>(d, polyline_m_density), 0x40);
        opt_rs(o, tk_data_get<int16_t>(d, polyline_n_density), 0x80);
        opt_rs(o, tk_data_get<int16_t>(d, polyline_curve), 0x100);
      }
      break;
    case TK_VERTEX: {
      int16_t flags = tk_data_get<int16_t>(d, TK_VERTEX_FLAGS);
      int16_t faces[4];
      bool any_face = false;
      for (size_t i = 0; i < 4; ++i) {
        faces[i] = tk_data_get<int16_t>(d, vertex_face + 8 * i);
        any_face = any_face || faces[i] != 0;
      }
      // A face vertex has flag 128 without 64 and at least one index, and its record leaves the
      // position out. With flags 128, indices 1, 2, 3, 0 and no widths, bulge or tangent, the
      // options come to 0x4000 + 0x20 + 0x40 + 0x80 + 0x08 = 0x40E8. Flags of 192 keep the
      // position.
      bool face = r11(o) && (flags & 128) && !(flags & 64) && any_face;
      if (!face) point2(o, d, 0);
      // A DXF vertex brings its widths without the given-flags that an older DWG's record sets:
      // a width is written where either says the vertex has its own, or it would go back to the
      // polyline's default.
      const double start = get_d(d, vertex_start_width), end = get_d(d, vertex_end_width);
      if (tk_data_get<uint16_t>(d, vertex_start_given) || start != 0.0)
        rec_put_rd(o, start), o.options |= 0x01;
      if (tk_data_get<uint16_t>(d, vertex_end_given) || end != 0.0)
        rec_put_rd(o, end), o.options |= 0x02;
      opt_rd(o, get_d(d, vertex_bulge), 0x04);
      opt_byte(o, uint8_t(flags), 0x08);
      opt_rd(o, get_d(d, vertex_tangent), 0x10);
      // Bit 0x20 means the extrusion in a plain vertex and the first index in a face record, so
      // only one of the two may be written; 0x4000 tells the reader which it is.
      if (!face) {
        extrusion(o, h, 0x20);
      } else {
        o.options |= 0x4000;
        for (int i = 0; i < 4; ++i) opt_rs(o, faces[i], uint16_t(0x20 << i));
      }
      break;
    }
    case TK_3DLINE:
      if (r10(o)) {
        bool no_z = no_z_line(d);
        if (no_z) o.record_flags |= 0x04;
        point2z(o, d, 0, no_z);
        point2z(o, d, 24, no_z);
        extrusion(o, h, 0x01);
      } else {
        // Before AC1006 each z is optional by itself and follows its own point, with a bit for
        // each end.
        point2(o, d, 0);
        opt_rd(o, get_d(d, 16), 0x01);
        point2(o, d, 24);
        opt_rd(o, get_d(d, 40), 0x02);
      }
      break;
    case TK_3DFACE:
      if (r10(o)) {
        bool no_z = no_z_face(d);
        if (no_z) o.record_flags |= 0x04;
        for (size_t i = 0; i < 4; ++i) point2z(o, d, 24 * i, no_z);
        // Bit 0x01 marks the face flags here, but the z of the first corner in the older form
        // below, where the corners use 1, 2, 4 and 8.
        opt_rs(o, tk_data_get<int16_t>(d, face_flags), 0x01);
      } else {
        for (size_t i = 0; i < 4; ++i) {
          point2(o, d, 24 * i);
          opt_rd(o, get_d(d, 24 * i + 16), uint16_t(1 << i));
        }
      }
      break;
    case TK_DIMENSION:
      // From AC1006 on, an elevation in the common part stands for every z of the record.
      dimension_body(o, h, d, r10(o) && get_d(d, dim_middle + 16) != 0.0);
      break;
    case TK_VIEWPORT:
      rec_put_3rd(o, reinterpret_cast<const double*>(d->bytes + viewport_centre));
      rec_put_rd(o, get_d(d, viewport_width));
      rec_put_rd(o, get_d(d, viewport_height));
      rec_put_rs(o, uint16_t(o.viewport_number));
      // Position and number are noted for the viewport links, which are filled in after the
      // entities. The number is raised afterwards, so the next VIEWPORT gets its own.
      o.viewports.push_back({h->handle, record_at, o.viewport_number});
      ++o.viewport_number;
      break;
    default:
      break;
  }
}

// The entity's extended data in the byte form, with its applications and layers as table
// positions; items of an application the drawing has no record of cannot be named and are
// left out with it.
bool serialize_xdata(Dwg12Out& o, TkBlob* xdata) {
  // Emptied before anything can return, since the caller takes o.xdata.used above 0 as the sign
  // that there is extended data to write.
  xdata_buffer_reset(&o.xdata);
  TkBlob* r = blob_open_read(xdata);
  if (!r) return true;
  // One static item serves all calls, so two calls must not run at the same time.
  static TkXdataItem item;
  TkXdataTarget target{o.version, 0, 0, 0, nullptr, nullptr};
  bool skipping = false, ok = true;
  while (ok && xdata_read_item(r, &item)) {
    TkHandle ref{};
    // The first 8 bytes are copied for every item but mean a handle only for codes 1001 and 1003,
    // the two that use ref below.
    std::memcpy(ref.bytes, item.value, 8);
    if (item.code == 1001) {
      auto found = o.appids.find(dwg12_key(ref));
      // A 1001 item opens an application's run, and the choice holds until the next 1001. With
      // items 1001 A, 1000, 1040, 1001 B, 1000 and no record for A, only the last two are written.
      skipping = found == o.appids.end();
      if (skipping) continue;
      target.app_number = uint16_t(found->second);
    } else if (skipping) {
      continue;
    } else if (item.code == 1003) {
      target.layer_number = uint16_t(dwg12_index(o.layers, ref, 0));
    }
    // A failure ends the loop but still passes through blob_close below.
    ok = xdata_serialize(&o.xdata, &target, &item) == 1;
  }
  blob_close(r);
  return ok;
}

}  // namespace

// Builds the record in o.rec and hands it over in one piece. The head goes in first with its
// flags, length and options at zero, since these are known only after the body, and is completed
// just before the CRC.
int16_t dwg12_write_entity(Dwg12Out& o, TkEntityHeader* h, TkEntityData* d, int32_t block_number,
                           const char* block_name) {
  // A VIEWPORT keeps its view in "ACAD" "MVIEW" extended data; one read from such a file has it
  // already.
  TkBlob* made = nullptr;
  TkBlob* xdata = h->xdata;
  if (h->kind == TK_VIEWPORT && o.have_acad && !xdata_starts_with_mview(h->xdata)) {
    DwgOut view{};
    view.d = o.d;
    view.acad_appid = o.acad_appid;
    made = dwg_viewport_to_mview_xdata(view, *h, *d);
    if (!made) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
    xdata = made;
  }
  bool has_xdata = false;
  if (xdata && r11(o)) {
    bool serialized = serialize_xdata(o, xdata);
    // Only the blob made here is freed; h->xdata stays with the entity. It is freed before the
    // result is looked at, so the failing path does not leak it.
    blob_free(made);
    if (!serialized) return 0;
    has_xdata = o.xdata.used > 0;
  } else {
    blob_free(made);
  }

  // The place this record will take, read before any of its bytes are put; body uses it for
  // sequence offsets and the list of viewports.
  uint32_t record_at = o.position;
  rec_reset(o);
  o.record_flags = 0;
  o.options = 0;
  o.extra_flags = (r11(o) && (h->flags & 1)) ? 1 : 0;
  uint16_t kind = h->kind;
  // The head is 8 bytes: kind, flags, length (2 bytes), layer (2) and options (2). The zeros hold
  // the places filled in at the end through rec[1] to rec[7].
  rec_put_byte(o, uint8_t(kind));
  rec_put_byte(o, 0);
  rec_put_rs(o, 0);
  rec_put_rs(o, uint16_t(dwg12_index(o.layers, h->layer, 0)));
  rec_put_rs(o, 0);

  if (r11(o) && (has_xdata || o.extra_flags)) {
    o.record_flags |= 0x40;
    // Says which extras the record has: 2 for extended data, 4 for extra_flags, 6 for both. The
    // data follows at once, but the extra_flags value comes only after the handle.
    rec_put_byte(o, uint8_t((has_xdata ? 2 : 0) | (o.extra_flags ? 4 : 0)));
    if (has_xdata) {
      rec_put_rs(o, uint16_t(o.xdata.used));
      rec_put_bytes(o, o.xdata.data, o.xdata.used);
    }
  }
  if (h->colour != TK_COLOUR_BYLAYER) {
    o.record_flags |= 0x01;
    rec_put_byte(o, uint8_t(h->colour));
  }
  // A null linetype counts as BYLAYER, which is the default and takes no field.
  bool by_layer = tk_handle_compare(&h->linetype, &o.bylayer) == 0 || tk_handle_is_null(&h->linetype);
  if (!by_layer) {
    o.record_flags |= 0x02;
    bool by_block = tk_handle_compare(&h->linetype, &o.byblock) == 0;
    int16_t index = by_block ? o.byblock_number : dwg12_index(o.linetypes, h->linetype, -1);
    if (index == -1) {
      // The linetype has no record, so the flag set above is taken back and the entity reads as
      // BYLAYER. A flag left standing without its field would shift all that follows.
      o.record_flags &= uint8_t(~0x02);
    } else if (r11(o)) {
      rec_put_rs(o, uint16_t(index));
    } else {
      rec_put_byte(o, uint8_t(index));
    }
  }
  double elevation = elevation_of(o, h, d);
  if (elevation != 0.0) {
    o.record_flags |= 0x04;
    rec_put_rd(o, elevation);
  }
  if (h->thickness != 0.0) {
    o.record_flags |= 0x08;
    rec_put_rd(o, h->thickness);
  }
  if (r10(o) && o.handles) {
    o.record_flags |= 0x20;
    int16_t n = tk_handle_length(&h->handle);
    rec_put_byte(o, uint8_t(n));
    // The handle is stored at the end of its 8 bytes, so the last n are taken: a length of 2
    // writes the byte 2 and then bytes 6 and 7.
    rec_put_bytes(o, h->handle.bytes + (8 - n), size_t(n));
  }
  if (o.extra_flags) rec_put_rs(o, o.extra_flags);

  body(o, h, d, block_number, block_name, record_at);

  // Both tests come before dwg12_put, so a record that is too long leaves no part of itself in the
  // output.
  if (o.overflow) return tk_fail(TK_ERR_WRITE_BUFFER);
  // The length counts the two CRC bytes although they are not there yet, because the CRC covers
  // the length field: 100 bytes built give a stored length of 102. The field has 16 bits, hence
  // the limit of 65535.
  size_t length = o.at + (r11(o) ? 2 : 0);
  if (length > DWG12_RECORD_CAPACITY) return tk_fail(TK_ERR_WRITE_BUFFER);
  uint8_t* rec = o.rec.data();
  rec[1] = o.record_flags;
  rec[2] = uint8_t(length);
  rec[3] = uint8_t(length >> 8);
  rec[6] = uint8_t(o.options);
  rec[7] = uint8_t(o.options >> 8);
  if (r11(o)) {
    // Must come after the head is complete, as any later change to rec would make the CRC wrong.
    // rec_put_rs then moves o.at past it, so dwg12_put sends the CRC too.
    uint16_t crc = crc16(kEntityCrcSeed, rec, o.at);
    rec_put_rs(o, crc);
  }
  return dwg12_put(o, rec, o.at) ? 1 : 0;
}

// Takes entities of any kind, in drawing order, since o.dropping_vertices carries over from one
// call to the next. It returns 1 for an entity left out as well, so that the save goes on; 0 means
// a record could not be built or written.
int16_t dwg12_write_lwpline_as_polyline(Dwg12Out& o, TkEntityHeader* h, TkEntityData* d,
                                        int32_t block_number, const char* block_name) {
  // The vertices and SEQEND of a polyline left out go with it.
  if (o.dropping_vertices && (h->kind == TK_VERTEX || h->kind == TK_SEQEND)) {
    // A VERTEX keeps the state and the SEQEND ends it.
    o.dropping_vertices = h->kind == TK_VERTEX;
    return 1;
  }
  // Any other kind ends the state too, so a polyline without a SEQEND does not take later entities
  // with it.
  o.dropping_vertices = false;
  // The result only feeds the count of shapes without a number; tk_entity_kind_writable decides
  // whether the entity is written.
  bool shape_known = h->kind != TK_SHAPE || tk_complete_shape(o.d, d, false);
  if (!tk_entity_kind_writable(h, d, o.d, o.version)) {
    ++o.dropped;
    if (!shape_known) ++o.shapes_without_number;
    o.dropping_vertices = h->kind == TK_POLYLINE;
    tk_warn(h->kind == TK_SHAPE ? TK_ERR_DROPPED_SHAPE : 0, &h->handle);
    return 1;
  }
  // An LWPOLYLINE counts once here, however many records it becomes.
  ++o.written;
  if (h->kind <= TK_LAST_FIXED_KIND) return dwg12_write_entity(o, h, d, block_number, block_name);
  // An LWPOLYLINE: POLYLINE, one VERTEX per stored vertex, SEQEND, the added records taking
  // the handles reserved for them.
  TkEntityHeader* sh = o.scratch_header;
  TkEntityData* sd = o.scratch_data;
  TkLwplineWalk walk;
  tk_lwpline_to_polyline(h, d, sh, sd, &walk);
  bool ok = dwg12_write_entity(o, sh, sd, block_number, block_name) == 1;
  tk_lwpline_vertex_init(sh);
  while (ok && tk_lwpline_read_vertex(&walk, sh, sd)) {
    // Each added record takes the next handle and moves the counter on: four vertices and the
    // SEQEND use five handles in a row.
    sh->handle = o.next_expansion;
    tk_handle_increment(&o.next_expansion);
    ok = dwg12_write_entity(o, sh, sd, block_number, block_name) == 1;
  }
  // Called before ok is tested, so it also runs when a write has failed; below the return it would
  // be skipped on that path.
  tk_lwpline_seqend(&walk, sh, sd);
  if (!ok) return 0;
  sh->handle = o.next_expansion;
  tk_handle_increment(&o.next_expansion);
  // The POLYLINE record opened the sequence and the vertices left it open, so this SEQEND writes
  // the offset of that POLYLINE.
  return dwg12_write_entity(o, sh, sd, block_number, block_name);
}
