// The entity records of the bit-stream releases: object type, common entity data, the body of
// each kind in stream order (the mirror of the reader's bodies), and the common handles with
// the links that chain a list's entities together. Kinds the writer has no body for are left
// out by the list walk and reported, never written half.
#include <cmath>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/write/dwg_write.h"
#include "toolkit/write/dwg_write_body.h"
#include "toolkit/write/save.h"

namespace {

bool is_null(const TkHandle& h) { return tk_handle_is_null(&h); }
// Compares the eight handle bytes exactly, so two null handles count as the same.
bool same(const TkHandle& a, const TkHandle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }

// Entity data is addressed by byte offset. A point is three doubles in a row, so get_pt at 24
// reads offsets 24, 32 and 40, and get_2 stops after the second.
double get_d(const TkEntityData* d, size_t at) { return tk_data_get<double>(d, at); }
void get_pt(const TkEntityData* d, size_t at, double p[3]) {
  for (int i = 0; i < 3; ++i) p[i] = get_d(d, at + 8 * size_t(i));
}
void get_2(const TkEntityData* d, size_t at, double p[2]) {
  p[0] = get_d(d, at);
  p[1] = get_d(d, at + 8);
}

using Bits = DwgBits;
using Body = DwgBody;

// Shared by TEXT, ATTRIB and ATTDEF. The insertion point lies at offset 0 in all three, while
// attrs tells where the kind keeps its block of text attributes. The caller picks the string,
// since the kinds store their value in different places.
void write_text_part(Body& b, size_t attrs, const char* value) {
  const TkEntityData* d = b.data;
  double ins[3];
  get_pt(d, 0, ins);
  double align[2];
  get_2(d, attrs + tk_attrs::alignment, align);
  double oblique = get_d(d, attrs + tk_attrs::oblique), rotation = get_d(d, attrs + tk_attrs::rotation);
  double height = get_d(d, attrs + tk_attrs::height), width = get_d(d, attrs + tk_attrs::width);
  int generation = tk_data_get<int8_t>(d, attrs + tk_attrs::generation);
  int halign = tk_data_get<int8_t>(d, attrs + tk_attrs::halign);
  int valign = tk_data_get<int8_t>(d, attrs + tk_attrs::valign);
  Bits& o = b.out;
  // Before R2000 each value is written in full and in this fixed order, with the elevation ahead
  // of the 2D points.
  if (!b.r15) {
    o.bd(ins[2]).p2(ins).p2(align).p3(b.h->extrusion).bd(b.h->thickness);
    o.bd(oblique).bd(rotation).bd(height).bd(width).t(value);
    o.bs(generation).bs(halign).bs(valign);
    return;
  }
  // In R2000 a set bit means that the value equals its default and is left out, so each test here
  // must match the condition on its write below. A plain text at z 0 with width factor 1 and
  // everything else zero gives 0xFF, and only insertion point, extrusion, thickness, height and
  // string follow. The default of the width is 1.0, not 0.
  uint8_t flags = 0;
  if (ins[2] == 0.0) flags |= 0x01;
  if (align[0] == 0.0 && align[1] == 0.0) flags |= 0x02;
  if (oblique == 0.0) flags |= 0x04;
  if (rotation == 0.0) flags |= 0x08;
  if (width == 1.0) flags |= 0x10;
  if (generation == 0) flags |= 0x20;
  if (halign == 0) flags |= 0x40;
  if (valign == 0) flags |= 0x80;
  o.rc(flags);
  if (!(flags & 0x01)) o.rd(ins[2]);
  o.p2(ins);
  // The alignment point is packed against the insertion point, so the insertion point has to be in
  // the stream first.
  if (!(flags & 0x02)) o.dd(align[0], ins[0]).dd(align[1], ins[1]);
  b.extrusion();
  b.thickness();
  if (!(flags & 0x04)) o.rd(oblique);
  if (!(flags & 0x08)) o.rd(rotation);
  o.rd(height);
  if (!(flags & 0x10)) o.rd(width);
  o.t(value);
  if (!(flags & 0x20)) o.bs(generation);
  if (!(flags & 0x40)) o.bs(halign);
  if (!(flags & 0x80)) o.bs(valign);
}

// The common entity handles: owner, reactors, extension dictionary, layer, linetype and links.
void write_common(Body& b, uint16_t mode, bool no_links, uint8_t linetype_mode) {
  DwgOut& o = b.o;
  TkEntityHeader* h = b.h;
  Bits& out = b.out;
  // Only an entity of a block definition (mode 0) names its owner. For modes 1 and 2 the mode bits
  // already tell the space.
  if ((mode & 3) == 0)
    out.ok = out.ok && bits_write_handle_ref(o.b, &o.owner, &h->handle, 0x30) == 1;
  // The release and kind test repeats the one dwg_write_entity uses for the count it writes. The
  // two must change together, or the reader would take the following handles for reactors.
  if (h->reactor_count > 0 && h->reactors && (b.o.version >= 6 || h->kind >= 498)) {
    TkBlob* r = blob_open_read(h->reactors);
    for (uint32_t i = 0; r && i < h->reactor_count; ++i) {
      TkHandle x{};
      if (!blob_read(r, x.bytes, 8)) break;
      out.h(x, 0x40);
    }
    if (r) blob_close(r);
  }
  out.h(dwg_xdictionary_named(o, h->xdictionary), 0x30);
  // The links are given relative to the entity's own handle, and a missing neighbour is written as
  // the entity itself: a first entity 2A names 2A as its previous one. Nothing is written when the
  // no-links bit has told the reader that the neighbours are the adjacent handles.
  auto links = [&] {
    if (no_links) return;
    TkHandle prev = is_null(o.previous) ? h->handle : o.previous;
    TkHandle next = is_null(o.next) ? h->handle : o.next;
    out.ok = out.ok && bits_write_handle_ref(o.b, &prev, &h->handle, 0x40) == 1;
    out.ok = out.ok && bits_write_handle_ref(o.b, &next, &h->handle, 0x40) == 1;
  };
  // The releases differ in order only: layer and linetype come before the links up to R14 and
  // after them in R2000. The linetype handle is present only for mode 3, because the other modes
  // name the linetype by the mode itself.
  if (!b.r15) {
    out.h(h->layer, 0x50);
    if (linetype_mode == 3) out.h(h->linetype, 0x50);
    links();
  } else {
    links();
    out.h(h->layer, 0x50);
    if (linetype_mode == 3) out.h(h->linetype, 0x50);
  }
}

// The handles must be set in o before the owning POLYLINE or INSERT is written, as the owner's
// record precedes those of its sub-entities. dwg_write_entity_list finds them by looking ahead,
// and write_lwpline_r13 computes them.
void write_sub_handles(Body& b) {
  b.out.h(b.o.first_sub, 0x40).h(b.o.last_sub, 0x40).h(b.o.seqend, 0x30);
}

// Relies on write_polyline having run for the owning polyline, which leaves the elevation and
// default widths in o.
void write_vertex(Body& b, uint16_t type) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  // A face record has no flags and no point, just four vertex indices, stored 8 bytes apart at 74,
  // 82, 90 and 98.
  if (type == 14) {
    for (size_t i = 0; i < 4; ++i) o.bs(tk_data_get<int16_t>(d, 74 + 8 * i));
    return;
  }
  o.rc(tk_data_get<uint16_t>(d, TK_VERTEX_FLAGS) & 0xFF);
  double p[3];
  get_pt(d, 0, p);
  if (type != 10) {
    o.p3(p);
    return;
  }
  // The z of a 2D vertex is not taken from the vertex: R2000 gets the elevation of its polyline,
  // earlier releases get 0.
  o.bd(p[0]).bd(p[1]).bd(b.r15 ? b.o.polyline_elevation : 0.0);
  double start = get_d(d, 32), end = get_d(d, 40);
  // A zero width takes the polyline's default only while the word at 48 (start) or 50 (end) is
  // zero. With a polyline start width of 0.5, a vertex start of 0 becomes 0.5 if that word is
  // zero, and stays 0 if it is set.
  if (!tk_data_get<uint16_t>(d, 48) && start == 0.0) start = b.o.polyline_start_width;
  if (!tk_data_get<uint16_t>(d, 50) && end == 0.0) end = b.o.polyline_end_width;
  // Equal widths are packed into one negative number: 0.5 and 0.5 give the single value -0.5. Two
  // zero widths have no negative form and are written as two values.
  if (start == end && start != 0.0)
    o.bd(-start);
  else
    o.bd(start).bd(end);
  o.bd(get_d(d, 56)).bd(get_d(d, 64));
}

void write_polyline(Body& b, uint16_t type) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  uint16_t flags = tk_data_get<uint16_t>(d, 34);
  int16_t curve = tk_data_get<int16_t>(d, 24);
  switch (type) {
    case 15:
      // Kept for the vertices that follow, which write_vertex fills from these three values. They
      // stay in o until the next 2D polyline replaces them.
      b.o.polyline_elevation = get_d(d, 0);
      b.o.polyline_start_width = get_d(d, 8);
      b.o.polyline_end_width = get_d(d, 16);
      o.bs(flags).bs(curve).bd(get_d(d, 8)).bd(get_d(d, 16));
      b.thickness();
      o.bd(get_d(d, 0));
      b.extrusion();
      break;
    case 16:
      // The curve kind shrinks to a byte (5 gives 1, 6 gives 2, anything else 0), and bits 4 and 8
      // are masked from the flags. Bit 8 is already expressed by the object type, so a closed 3D
      // polyline with flags 9 writes 1.
      o.rc(curve == 5 ? 1 : curve == 6 ? 2 : 0).rc(flags & 0xF3);
      break;
    case 29:
      o.bs(tk_data_get<int16_t>(d, 30)).bs(tk_data_get<int16_t>(d, 32));
      break;
    default:
      o.bs(flags).bs(curve).bs(tk_data_get<int16_t>(d, 30)).bs(tk_data_get<int16_t>(d, 32));
      o.bs(tk_data_get<int16_t>(d, 26)).bs(tk_data_get<int16_t>(d, 28));
      break;
  }
}

// Writes the part common to all dimensions first, then the points of the type. The offsets mean
// the same place in the data for every type, but the stream wants them in a different order for
// each.
void write_dimension(Body& b, uint16_t type) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  uint8_t flags = tk_data_get<uint8_t>(d, 32);
  double p[3];
  o.p3(b.h->extrusion);
  get_pt(d, 168, p);
  // The low bit of this byte is the inverse of stored bit 128, and the next bit is set in both
  // cases: 2 when the stored bit is set, 3 when it is clear.
  o.p2(p).bd(p[2]).rc((flags & 128) ? 2 : 3).t(tk_data_text(d, TK_DIMENSION_STRING));
  // The last four values are constants here, not taken from the entity.
  o.bd(get_d(d, 152)).bd(get_d(d, 216)).bd(1.0).bd(1.0).bd(1.0).bd(0.0);
  if (b.r15) {
    o.bs(tk_data_get<int16_t>(d, 224)).bs(tk_data_get<int16_t>(d, 226));
    o.bd(get_d(d, 232)).bd(get_d(d, 240));
  }
  get_pt(d, 8, p);
  o.p2(p);
  auto pt = [&](size_t at) {
    double q[3];
    get_pt(d, at, q);
    o.p3(q);
  };
  // The point at 192 comes first for some types and last for others. Types 25 and 26 carry the
  // same three values and differ just in which point leads, and type 24 starts with a point
  // written without its z. A wrong order still gives a well-formed record, but with the points
  // swapped.
  switch (type) {
    case 20: pt(192); pt(64); pt(88); o.rc((flags & 64) ? 1 : 0); break;
    case 21: pt(64); pt(88); pt(192); o.bd(get_d(d, 160)).bd(get_d(d, 144)); break;
    case 22: pt(64); pt(88); pt(192); o.bd(get_d(d, 160)); break;
    case 23: pt(192); pt(64); pt(88); pt(112); break;
    case 24: {
      double q[3];
      get_pt(d, 40, q);
      o.p2(q);
      pt(64); pt(88); pt(112); pt(192);
      break;
    }
    case 25: pt(192); pt(112); o.bd(get_d(d, 136)); break;
    default: pt(112); pt(192); o.bd(get_d(d, 136)); break;
  }
}

void write_3dface(Body& b) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  double c[4][3];
  for (size_t i = 0; i < 4; ++i) get_pt(d, 24 * i, c[i]);
  int16_t flags = tk_data_get<int16_t>(d, 96);
  if (!b.r15) {
    for (auto& p : c) o.p3(p);
    o.bs(flags);
    return;
  }
  // The flat bit speaks for the first corner's z alone. The other corners are packed coordinate by
  // coordinate against the corner before, so a first z of 0 and a second z of 2 set the bit and
  // still store the 2.
  bool flat = c[0][2] == 0.0;
  // The first bit tells the reader that the edge flags are zero and do not follow the corners.
  o.b(flags == 0).b(flat).rd(c[0][0]).rd(c[0][1]);
  if (!flat) o.rd(c[0][2]);
  for (int i = 1; i < 4; ++i)
    for (int k = 0; k < 3; ++k) o.dd(c[i][k], c[i - 1][k]);
  if (flags != 0) o.bs(flags);
}

void write_mtext(Body& b) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  double p[3];
  get_pt(d, 0, p);
  o.p3(p).p3(b.h->extrusion);
  get_pt(d, 24, p);
  o.p3(p).bd(get_d(d, 56)).bd(get_d(d, 48));
  o.bs(tk_data_get<uint8_t>(d, 64)).bs(tk_data_get<uint8_t>(d, 65));
  o.bd(get_d(d, 72)).bd(get_d(d, 80));
  // Text is kept either in a blob or as a string in the data, and the blob wins when there is one.
  TkBlob* blob = tk_data_blob(d, TK_MTEXT_BLOB);
  if (!blob) {
    o.t(tk_data_text(d, TK_MTEXT_STRING));
  } else {
    // The blob holds the characters and a closing zero.
    TkBlob* r = blob_open_read(blob);
    int32_t length = r ? blob_length(r) : 0;
    // The count covers the characters without the closing zero and is capped at what a signed
    // 16-bit length can hold. A blob of 601 bytes gives the count 600, copied in pieces of 512 and
    // 88. A blob that cannot be opened gives the count 0.
    if (length > 0) --length;
    if (length > 32767) length = 32767;
    o.bs(length);
    uint8_t piece[512];
    for (int32_t left = length; o.ok && r && left > 0;) {
      int32_t n = left < 512 ? left : 512;
      // The count is already in the stream, so a failed read must clear ok and end the record
      // instead of leaving it short.
      o.ok = blob_read(r, piece, size_t(n)) && bits_write_bytes(b.o.b, piece, size_t(n)) == 1;
      left -= n;
    }
    if (r) blob_close(r);
  }
  if (b.r15) o.bs(tk_data_get<int16_t>(d, 88)).bd(get_d(d, 96)).b(0);
}

void write_lwpolyline(Body& b) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  uint16_t stored = tk_data_get<uint16_t>(d, TK_LWPOLYLINE_FLAGS);
  uint32_t count = tk_data_get<uint32_t>(d, TK_LWPOLYLINE_COUNT);
  double elevation = get_d(d, TK_LWPOLYLINE_ELEVATION);
  // These three bits are worked out afresh from the values, so that each bit agrees with whether
  // its value follows. A thickness of 1e-12 falls under the limit: its bit is cleared and no value
  // is written.
  uint16_t flags = stored & uint16_t(~(TK_LWPL_ELEVATION | TK_LWPL_THICKNESS | TK_LWPL_EXTRUDED));
  if (std::fabs(elevation) >= 1e-10) flags |= TK_LWPL_ELEVATION;
  if (std::fabs(b.h->thickness) >= 1e-10) flags |= TK_LWPL_THICKNESS;
  const double* e = b.h->extrusion;
  if (!(e[0] == 0.0 && e[1] == 0.0 && e[2] == 1.0)) flags |= TK_LWPL_EXTRUDED;
  // The stored bits are used because they also describe how the vertex blob is laid out. They pass
  // unchanged into the written flags.
  bool bulges = stored & TK_LWPL_BULGES, widths = stored & TK_LWPL_WIDTHS;
  o.bs(int16_t(flags));
  if (flags & TK_LWPL_CONSTANT_WIDTH) o.bd(get_d(d, TK_LWPOLYLINE_WIDTH));
  if (flags & TK_LWPL_ELEVATION) o.bd(elevation);
  if (flags & TK_LWPL_THICKNESS) o.bd(b.h->thickness);
  if (flags & TK_LWPL_EXTRUDED) o.p3(e);
  TkBlob* blob = tk_data_blob(d, TK_LWPOLYLINE_VERTICES);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  // Doubles per vertex: x and y, then the bulge if present, then start and end width if present.
  // With both there are 5, or 40 bytes a vertex.
  size_t per = 2 + (bulges ? 1 : 0) + (widths ? 2 : 0);
  // The vertices are read once per group of values the stream wants.
  int32_t length = r ? blob_length(r) : 0;
  // The count is cut to the whole vertices the blob really holds: 10 vertices of 40 bytes against
  // a blob of 360 bytes become 9. Without a blob it is 0. The product is taken in 64 bits so that
  // a large count cannot wrap and pass the test.
  if (uint64_t(count) * per * 8 > uint64_t(length)) count = uint32_t(length / int32_t(per * 8));
  o.bl(int32_t(count));
  if (bulges) o.bl(int32_t(count));
  if (widths) o.bl(int32_t(count));
  // Reads double k of vertex i: with 5 doubles a vertex, value 2 of vertex 3 lies at byte (15 + 2)
  // * 8 = 136. Where nothing can be read the result is 0.
  auto value = [&](uint32_t i, size_t k) {
    double v = 0;
    if (r && blob_seek(r, int32_t((i * per + k) * 8))) blob_read(r, &v, 8);
    return v;
  };
  double prev[2] = {0, 0};
  for (uint32_t i = 0; o.ok && i < count; ++i) {
    double x = value(i, 0), y = value(i, 1);
    // In R2000 the first point is raw and each later one is packed against the point before it.
    // Earlier releases write all points raw.
    if (b.r15 && i > 0)
      o.dd(x, prev[0]).dd(y, prev[1]);
    else
      o.rd(x).rd(y);
    prev[0] = x;
    prev[1] = y;
  }
  // The stream is grouped by value, not by vertex: all points, then all bulges, then all width
  // pairs. The widths start at index 3 behind a bulge and at index 2 without one.
  for (uint32_t i = 0; bulges && o.ok && i < count; ++i) o.bd(value(i, 2));
  for (uint32_t i = 0; widths && o.ok && i < count; ++i)
    o.bd(value(i, bulges ? 3 : 2)).bd(value(i, bulges ? 4 : 3));
  if (r) blob_close(r);
}

// The body of the type; false when the writer has none.
bool write_body(Body& b, uint16_t type, bool* known) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  double p[3];
  *known = true;
  // The numbers are those of dwg_object_type_of_entity, not the entity kinds. A false result can
  // also mean that a bit write failed, as ok stays false after the first failure.
  switch (type) {
    case 1: write_text_part(b, TK_TEXT_ATTRS, tk_data_text(d, TK_TEXT_STRING)); break;
    case 2:
      // An ATTRIB's value is its second string, with the first one after it. An ATTDEF's value is
      // its third, followed by the second and, behind the flags, the first.
      write_text_part(b, TK_ATTDEF_ATTRS, tk_data_text(d, TK_ATTDEF_SECOND));
      o.t(tk_data_text(d, TK_ATTDEF_STRINGS)).bs(tk_data_get<int16_t>(d, 26));
      o.rc(tk_data_get<uint8_t>(d, 24));
      break;
    case 3:
      write_text_part(b, TK_ATTDEF_ATTRS, tk_data_text(d, TK_ATTDEF_THIRD));
      o.t(tk_data_text(d, TK_ATTDEF_SECOND)).bs(tk_data_get<int16_t>(d, 26));
      o.rc(tk_data_get<uint8_t>(d, 24)).t(tk_data_text(d, TK_ATTDEF_STRINGS));
      break;
    case 4:
      // A limit of 0 means that none was set for this block, and 31 is used.
      o.ok = o.ok && bits_write_name(b.o, tk_data_text(d, 24), b.o.block_name_number,
                                     b.o.block_name_limit ? b.o.block_name_limit : 31) == 1;
      break;
    case 5:
    case 6: break;
    case 7:
    case 8: {
      get_pt(d, 8, p);
      o.p3(p);
      double s[3] = {get_d(d, 32), get_d(d, 40), get_d(d, 48)};
      // Two bits choose the form in R2000: 1,1 for unit scale; 0,1 when x is 1; 1,0 for one scale
      // on all axes; 0,0 otherwise. So (1,1,1) stores nothing more, (1,2,1) stores y and z against
      // 1, (2,2,2) stores a single 2, and (2,3,2) stores x raw and the others against it. Unit
      // scale must be tested first, since it fits the next two tests as well.
      if (!b.r15) {
        o.bd(s[0]).bd(s[1]).bd(s[2]);
      } else if (s[0] == 1.0 && s[1] == 1.0 && s[2] == 1.0) {
        o.b(1).b(1);
      } else if (s[0] == 1.0) {
        o.b(0).b(1).dd(s[1], s[0]).dd(s[2], s[0]);
      } else if (s[1] == s[0] && s[2] == s[0]) {
        o.b(1).b(0).rd(s[0]);
      } else {
        o.b(0).b(0).rd(s[0]).dd(s[1], s[0]).dd(s[2], s[0]);
      }
      // The last bit announces attributes. write_own_handles tests the same word before it writes
      // their handles, so the two must stay in step.
      o.bd(get_d(d, 56)).p3(b.h->extrusion).b(tk_data_get<int16_t>(d, 0) != 0);
      if (type == 8) {
        // Columns go before rows in both pairs, the reverse of their order in the data.
        int16_t columns = tk_data_get<int16_t>(d, 82), rows = tk_data_get<int16_t>(d, 80);
        o.bs(columns).bs(rows).bd(get_d(d, 72)).bd(get_d(d, 64));
      }
      break;
    }
    case 10: case 11: case 12: case 13: case 14: write_vertex(b, type); break;
    case 15: case 16: case 29: case 30: write_polyline(b, type); break;
    case 17:
    case 18:
      get_pt(d, 0, p);
      o.p3(p).bd(get_d(d, 24));
      b.thickness();
      b.extrusion();
      if (type == 17) {
        // The end angle as the reader gives it back: never below the start.
        double start = get_d(d, 32), end = get_d(d, 40);
        const double turn = 6.283185307179586;
        // Adds as many whole turns as bring the end up to the start: from 6.109 to 0.175 the
        // quotient is 0.94, rounded up to one turn, and the end becomes 6.458. The second test
        // adds a turn if rounding still left the end below the start.
        if (end < start) end += std::ceil((start - end) / turn) * turn;
        if (end < start) end += turn;
        o.bd(start).bd(end);
      }
      break;
    case 19: {
      double e[3];
      get_pt(d, 0, p);
      get_pt(d, 24, e);
      if (b.r15) {
        o.ok = o.ok && bits_write_line_points(b.o.b, p, e) == 1;
        b.thickness();
        b.extrusion();
      } else {
        o.p3(p).p3(e).bd(b.h->thickness).p3(b.h->extrusion);
      }
      break;
    }
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: write_dimension(b, type); break;
    case 27:
      get_pt(d, 0, p);
      o.p3(p);
      b.thickness();
      b.extrusion();
      o.bd(get_d(d, 24));
      break;
    case 28: write_3dface(b); break;
    case 31:
    case 32: {
      b.thickness();
      get_pt(d, 0, p);
      // One elevation serves the whole figure: the first corner's z is written, and the corners
      // themselves go out in 2D.
      o.bd(p[2]);
      for (size_t i = 0; i < 4; ++i) {
        get_pt(d, 24 * i, p);
        o.p2(p);
      }
      b.extrusion();
      break;
    }
    case 33:
      get_pt(d, 0, p);
      o.p3(p).bd(get_d(d, 24)).bd(get_d(d, 40)).bd(get_d(d, 48)).bd(get_d(d, 56));
      // Thickness and extrusion are written in full for every release here, so the
      // release-dependent helpers of the body do not fit this kind.
      o.bd(b.h->thickness).bs(int16_t(tk_data_get<uint32_t>(d, TK_SHAPE_NUMBER)));
      o.p3(b.h->extrusion);
      break;
    case 35: {
      double a[3];
      get_pt(d, 0, p);
      get_pt(d, 24, a);
      o.p3(p).p3(a).p3(b.h->extrusion).bd(get_d(d, 48)).bd(get_d(d, 56)).bd(get_d(d, 64));
      break;
    }
    case 40:
    case 41: {
      double a[3];
      get_pt(d, 0, p);
      get_pt(d, 24, a);
      o.p3(p).p3(a);
      break;
    }
    case 44: write_mtext(b); break;
    default:
      // LWPOLYLINE has no constant type: its number is the one the drawing's class list gives it,
      // and 77 is accepted too.
      if (type == tk_class_lwpolyline(b.o.d) || type == 77) {
        write_lwpolyline(b);
        break;
      }
      return dwg_write_more_body(b, type, known);
  }
  return o.ok;
}

// The handles a type carries after the common ones.
void write_own_handles(Body& b, uint16_t type) {
  TkEntityData* d = b.data;
  Bits& o = b.out;
  switch (type) {
    case 1: o.h(tk_data_get<TkHandle>(d, TK_TEXT_ATTRS + tk_attrs::style), 0x50); break;
    case 2:
    case 3: o.h(tk_data_get<TkHandle>(d, TK_ATTDEF_ATTRS + tk_attrs::style), 0x50); break;
    case 7:
    case 8:
      o.h(tk_data_get<TkHandle>(d, TK_INSERT_BLOCK), 0x50);
      // Without attributes the three handles are absent, as the attribute bit in the body has
      // announced.
      if (tk_data_get<int16_t>(d, 0) != 0) write_sub_handles(b);
      break;
    case 15: case 16: case 29: case 30: write_sub_handles(b); break;
    case 20: case 21: case 22: case 23: case 24: case 25: case 26:
      o.h(tk_data_get<TkHandle>(d, TK_DIMENSION_STYLE), 0x50);
      o.h(tk_data_get<TkHandle>(d, TK_DIMENSION_BLOCK), 0x50);
      break;
    case 33: o.h(tk_data_get<TkHandle>(d, TK_SHAPE_STYLE), 0x50); break;
    case 44: o.h(tk_data_get<TkHandle>(d, TK_MTEXT_STYLE), 0x50); break;
    default: dwg_write_more_handles(b, type); break;
  }
}

}  // namespace

uint16_t dwg_object_type_of_entity(DwgOut& o, const TkEntityHeader& h, const TkEntityData& data) {
  const TkEntityData* d = &data;
  switch (h.kind) {
    case TK_TEXT: return 1;
    case TK_ATTRIB: return 2;
    case TK_ATTDEF: return 3;
    case TK_BLOCK: return 4;
    case TK_ENDBLK: return 5;
    case TK_SEQEND: return 6;
    case TK_INSERT: {
      // Only a real array becomes type 8. A 1 by 1 insert goes out as type 7 and its spacings are
      // not written.
      int16_t columns = tk_data_get<int16_t>(d, 82), rows = tk_data_get<int16_t>(d, 80);
      return (columns > 1 || rows > 1) ? 8 : 7;
    }
    case TK_VERTEX: {
      uint16_t flags = tk_data_get<uint16_t>(d, TK_VERTEX_FLAGS);
      // The order of the tests matters: 128 alone is a face record (14), while 64 and 128 together
      // are a mesh point (13), which must be caught before the test for 64 alone (12).
      if ((flags & 128) && !(flags & 64)) return 14;
      if (flags & 32) return 11;
      if ((flags & 64) && (flags & 128)) return 13;
      if (flags & 64) return 12;
      return 10;
    }
    case TK_POLYLINE: {
      uint16_t flags = tk_data_get<uint16_t>(d, 34);
      // The tests run from 64 over 16 to 8, so the first bit found decides when several are set.
      if (flags & 64) return 29;
      if (flags & 16) return 30;
      if (flags & 8) return 16;
      return 15;
    }
    case TK_DIMENSION: {
      // The low three bits of the dimension flags index the table. Flags 0x84 give index 4 and so
      // type 25; the unused index 7 falls back to 21.
      static const uint16_t types[8] = {21, 22, 24, 26, 25, 23, 20, 21};
      return types[tk_data_get<uint8_t>(d, 32) & 7];
    }
    case TK_ARC: return 17;
    case TK_CIRCLE: return 18;
    case TK_LINE:
    case TK_3DLINE: return 19;
    case TK_POINT: return 27;
    case TK_3DFACE: return 28;
    case TK_SOLID: return 31;
    case TK_TRACE: return 32;
    case TK_SHAPE: return 33;
    case TK_VIEWPORT: return 34;
    case TK_ELLIPSE: return 35;
    case TK_SPLINE: return 36;
    case TK_REGION: return 37;
    case TK_3DSOLID: return 38;
    case TK_BODY: return 39;
    case TK_RAY: return 40;
    case TK_XLINE: return 41;
    case TK_MTEXT: return 44;
    case TK_LEADER: return 45;
    case TK_TOLERANCE: return 46;
    case TK_MLINE: return 47;
    default: break;
  }
  (void)o;
  // A kind not listed above serves as its own type number.
  return h.kind;
}

bool dwg_entity_writable(DwgOut& o, const TkEntityHeader& h, const TkEntityData& data) {
  // The number has to be looked up before this test: dwg_link_writable and the list walk both call
  // tk_complete_shape first.
  if (h.kind == TK_SHAPE && tk_data_get<uint16_t>(&data, TK_SHAPE_NUMBER) == 255) return false;
  switch (h.kind) {
    case TK_LINE: case TK_3DLINE: case TK_POINT: case TK_CIRCLE: case TK_SHAPE: case TK_ELLIPSE:
    case TK_TEXT: case TK_ARC: case TK_TRACE: case TK_SOLID: case TK_BLOCK: case TK_ENDBLK:
    case TK_INSERT: case TK_ATTDEF: case TK_ATTRIB: case TK_SEQEND: case TK_POLYLINE:
    case TK_VERTEX: case TK_3DFACE: case TK_DIMENSION: case TK_RAY: case TK_XLINE: case TK_MTEXT:
      return true;
    default:
      break;
  }
  if (h.kind > TK_LAST_FIXED_KIND && h.kind == tk_class_lwpolyline(o.d)) return true;
  return dwg_more_writable(o, h, data);
}

// Must give the same answer as dwg_entity_writable. The links are chosen with this function and
// the records are written by the other, so a disagreement would leave a link to an entity that the
// file does not hold.
bool dwg_link_writable(DwgOut& o, TkLink* l, uint16_t* kind) {
  const auto* stored = static_cast<const uint8_t*>(tk_link_data(l));
  if (!stored) return false;
  std::memcpy(kind, stored + TK_STORED_KIND, 2);
  // Most kinds are writable or not by their kind alone; the record is unpacked (a copy of
  // some 2 KB) only for those whose data decides.
  switch (*kind) {
    case TK_LINE: case TK_3DLINE: case TK_POINT: case TK_CIRCLE: case TK_ELLIPSE: case TK_TEXT:
    case TK_ARC: case TK_TRACE: case TK_SOLID: case TK_BLOCK: case TK_ENDBLK: case TK_INSERT:
    case TK_ATTDEF: case TK_ATTRIB: case TK_SEQEND: case TK_POLYLINE: case TK_VERTEX:
    case TK_3DFACE: case TK_DIMENSION: case TK_RAY: case TK_XLINE: case TK_MTEXT: case TK_SPLINE:
    case TK_REGION: case TK_3DSOLID: case TK_BODY: case TK_LEADER: case TK_TOLERANCE:
    case TK_MLINE: case TK_VIEWPORT:
      return true;
    default: break;
  }
  if (*kind > TK_LAST_FIXED_KIND &&
      (*kind == tk_class_lwpolyline(o.d) || *kind == tk_class_hatch(o.d)))
    return true;
  // Unpacks into the look records, so the entity the list walk is holding stays untouched. SHAPE
  // comes this way because its number decides.
  if (!entity_unpack(l, o.look_header, o.look_data, nullptr, nullptr)) return false;
  *kind = o.look_header->kind;
  if (*kind == TK_SHAPE) tk_complete_shape(o.d, o.look_data, false);
  return dwg_entity_writable(o, *o.look_header, *o.look_data);
}

// Writes one record from frame to frame: object header, entity flags, body, data end mark,
// handles. The links, the owner and the sub-entity handles are taken from o, so the caller must
// set them before each call.
int16_t dwg_write_entity(DwgOut& o, TkEntityHeader* h, TkEntityData* data, uint16_t mode) {
  uint16_t type = dwg_object_type_of_entity(o, *h, *data);
  uint16_t header_type = type;
  // Two numbers are kept apart: header_type goes into the object frame, while type goes on
  // choosing the body and the handles.
  if (o.version >= 7 && type > TK_LAST_FIXED_KIND && type == tk_class_lwpolyline(o.d))
    header_type = 77;
  else
    header_type = dwg_more_header_type(o, type);
  // Before R2000 a viewport's view travels in its extended data.
  TkBlob* made = nullptr;
  if (h->kind == TK_VIEWPORT && o.version < 7 && !is_null(o.acad_appid)) {
    made = dwg_viewport_to_mview_xdata(o, *h, *data);
    if (!made) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
  }
  TkBlob* graphics = nullptr;
  if (!dwg_more_made_graphics(o, *h, *data, &graphics)) {
    blob_free(made);
    return 0;
  }
  // Extended data or graphics made here take the place of the entity's own. They belong to this
  // function and are released right after the frame has begun, before the result is tested, so
  // that a failure does not leak them.
  int16_t begun = dwg_object_begin(o, header_type, h->handle, made ? made : h->xdata,
                                   graphics ? graphics : dwg_more_graphics(o, *h, *data), true);
  blob_free(made);
  blob_free(graphics);
  if (begun != 1) return 0;
  Body b{o, h, data, Bits{o.b}, o.version >= 7};
  Bits& out = b.out;
  // Entity mode, reactors, links, colour, linetype and visibility.
  out.b((mode >> 1) & 1).b(mode & 1);
  // The count must equal the number of handles that write_common writes later, and is 0 when there
  // is no list to read them from.
  uint32_t reactors = (o.version == 5 && h->kind < 498) ? 0 : h->reactor_count;
  if (!h->reactors) reactors = 0;
  out.bl(int32_t(reactors));
  // Handles are big-endian, so this is the number 1. An entity 2A between 29 and 2B sets the
  // no-links bit and saves both link handles; any other neighbour, or none, makes both links
  // explicit.
  TkHandle one{};
  one.bytes[7] = 1;
  TkHandle below, above;
  handle_sub(&h->handle, &one, &below);
  handle_add(&h->handle, &one, &above);
  bool no_links = same(o.previous, below) && same(o.next, above);
  uint8_t linetype_mode = 3;
  bool invisible = (h->flags & 4) != 0;
  if (!b.r15) {
    // Before R2000 a single bit tells BYLAYER from everything else, so BYBLOCK is named by its
    // handle like any other linetype.
    bool by_layer = same(h->linetype, o.bylayer);
    if (by_layer) linetype_mode = 0;
    out.b(by_layer).b(no_links).bs(int16_t(h->colour)).bd(h->linetype_scale).bs(invisible);
  } else {
    // R2000 has two bits: 0 for BYLAYER, 1 for BYBLOCK and 3 for a linetype named by handle. The
    // value 2 is not produced here.
    if (same(h->linetype, o.bylayer)) linetype_mode = 0;
    else if (same(h->linetype, o.byblock)) linetype_mode = 1;
    int16_t code = lineweight_to_code(h->lineweight);
    out.b(no_links).bs(int16_t(h->colour)).bd(h->linetype_scale);
    out.b(linetype_mode >> 1).b(linetype_mode & 1).b(0).b(0).bs(invisible);
    // A lineweight that has no code comes back negative and is written as 29.
    out.rc(code < 0 ? 29 : code);
  }
  TkEntityHeader saved_reactors = *h;
  // write_common goes by the header's count, so it is zeroed for the time of the write when 0 was
  // announced. The caller's value is put back below, on failure too.
  if (!reactors) h->reactor_count = 0;
  bool known = false;
  bool ok = out.ok && write_body(b, type, &known);
  if (ok) {
    // Marks the border between values and handles. All body values must be written before it and
    // all handles after it.
    bits_mark_data_end(o.b);
    write_common(b, mode, no_links, linetype_mode);
    write_own_handles(b, type);
    ok = out.ok;
  }
  h->reactor_count = saved_reactors.reactor_count;
  if (!ok) return 0;
  return dwg_object_end(o, h->handle);
}

namespace {

bool is_sub(uint16_t kind) { return kind == TK_ATTRIB || kind == TK_VERTEX || kind == TK_SEQEND; }

// The next link at or after `from` whose entity is writable; its kind in *kind.
TkLink* next_writable(DwgOut& o, TkLink* from, uint16_t* kind) {
  // When null is returned, kind may hold that of the last entity refused, so callers test the link
  // first.
  for (TkLink* l = from; l; l = l->next)
    if (dwg_link_writable(o, l, kind)) return l;
  return nullptr;
}

TkHandle handle_of(TkLink* l) { return tk_stored_entity_handle(l); }

// The handle of the next main entity after `from` (sub-entities passed over); null at the end
// of the list or at an ENDBLK.
TkHandle next_main(DwgOut& o, TkLink* from) {
  // For INSERT, ATTRIB, SEQEND, LINE the search from behind the INSERT passes over two entities
  // and returns the LINE's handle. Entities that cannot be written are skipped as well, which
  // keeps the chain unbroken.
  for (TkLink* l = from; l;) {
    uint16_t kind = 0;
    l = next_writable(o, l, &kind);
    if (!l || kind == TK_ENDBLK || kind == TK_BLOCK) return TkHandle{};
    if (!is_sub(kind)) return handle_of(l);
    l = l->next;
  }
  return TkHandle{};
}

}  // namespace

namespace {

// An LWPOLYLINE of an R13 file: its POLYLINE (with the LWPOLYLINE's handle, links and extended
// data), a VERTEX per vertex chained behind it, and the SEQEND. o.previous and o.next hold the
// POLYLINE's links.
int16_t write_lwpline_r13(DwgOut& o, const TkEntityHeader& h, const TkEntityData& data,
                          uint16_t mode) {
  // Allocated at the first LWPOLYLINE and kept in o for those that follow.
  if (!o.expand_header) {
    o.expand_header = static_cast<TkEntityHeader*>(mem_alloc(sizeof(TkEntityHeader)));
    o.expand_data = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
    if (!o.expand_header || !o.expand_data) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
  }
  TkEntityHeader* sh = o.expand_header;
  TkEntityData* sd = o.expand_data;
  TkLwplineWalk walk;
  tk_lwpline_to_polyline(&h, &data, sh, sd, &walk);
  uint32_t count = walk.count;
  // The POLYLINE's record names its sub-entities before they exist, so their handles are computed
  // from the reserved run. With 3 vertices and 100 as the next handle, the vertices take 100 to
  // 102 and the SEQEND 103. With no vertices, first and last are null and the SEQEND takes 100.
  TkHandle first_vertex = o.next_expansion;
  o.first_sub = count ? first_vertex : TkHandle{};
  o.last_sub = first_vertex;
  if (count) tk_handle_add_int(&o.last_sub, count - 1);
  if (!count) o.last_sub = TkHandle{};
  o.seqend = first_vertex;
  tk_handle_add_int(&o.seqend, count);
  TkHandle polyline = h.handle;
  TkHandle saved_owner = o.owner, saved_previous = o.previous, saved_next = o.next;
  bool ok = dwg_write_entity(o, sh, sd, mode) == 1;
  // From here on the POLYLINE is the owner, and mode 0 makes each sub-entity write that owner.
  o.owner = polyline;
  TkHandle previous = polyline;
  // The vertices reuse the scratch records of the POLYLINE, which must therefore be written by
  // now.
  tk_lwpline_vertex_init(sh);
  while (ok && tk_lwpline_read_vertex(&walk, sh, sd)) {
    sh->handle = o.next_expansion;
    tk_handle_increment(&o.next_expansion);
    // The first vertex names the POLYLINE as its previous entity, each later one the vertex
    // before. The last vertex has no next, since the SEQEND is reached through its own handle in
    // the POLYLINE.
    o.previous = previous;
    o.next = o.next_expansion;
    if (same(sh->handle, o.last_sub)) o.next = TkHandle{};
    ok = dwg_write_entity(o, sh, sd, 0) == 1;
    previous = sh->handle;
    o.w->written_entities++;
  }
  tk_lwpline_seqend(&walk, sh, sd);
  if (ok) {
    // A blob that ran short leaves handles unused: the SEQEND keeps the one the POLYLINE names.
    sh->handle = o.seqend;
    o.next_expansion = o.seqend;
    tk_handle_increment(&o.next_expansion);
    o.previous = previous;
    o.next = TkHandle{};
    ok = dwg_write_entity(o, sh, sd, 0) == 1;
    o.w->written_entities++;
  }
  // The list walk goes on with its own owner and links, whether the expansion succeeded or not.
  o.owner = saved_owner;
  o.previous = saved_previous;
  o.next = saved_next;
  return ok ? 1 : 0;
}

}  // namespace

// Keeps two chains at once: the main entities, linked to each other across any sub-entities, and
// the sub-entities of the current POLYLINE or INSERT. Each is written in list order with its links
// looked up ahead.
int16_t dwg_write_entity_list(DwgOut& o, TkList* list, uint16_t mode, TkHandle* first,
                              TkHandle* last) {
  TkEntityHeader h;
  TkEntityData data;
  TkHandle previous{};
  TkHandle owner_of_subs{};
  TkHandle saved_owner = o.owner;
  bool in_subs = false;
  TkHandle sub_previous{};
  if (first) *first = TkHandle{};
  if (last) *last = TkHandle{};
  for (TkLink* l = list ? list->first : nullptr; l; l = l->next) {
    if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
    // These two are not part of the chain; dwg_write_block_header takes their handles separately
    // from first and last.
    if (h.kind == TK_BLOCK || h.kind == TK_ENDBLK) continue;
    bool shape_known = h.kind != TK_SHAPE || tk_complete_shape(o.d, &data, false);
    // An entity the release cannot hold is counted and reported, and the save goes on.
    if (!dwg_entity_writable(o, h, data)) {
      o.w->dropped_entities++;
      if (!shape_known) o.w->shapes_without_number++;
      tk_warn(h.kind == TK_SHAPE ? TK_ERR_DROPPED_SHAPE : 0, &h.handle);
      continue;
    }
    if (is_sub(h.kind)) {
      if (!in_subs) continue;  // a sub-entity without its owner
      o.owner = owner_of_subs;
      o.previous = sub_previous;
      if (h.kind == TK_SEQEND) {
        o.next = TkHandle{};
        in_subs = false;
      } else {
        uint16_t kind = 0;
        TkLink* n = next_writable(o, l->next, &kind);
        // The last sub-entity before the SEQEND has no next one.
        o.next = (n && is_sub(kind) && kind != TK_SEQEND) ? handle_of(n) : TkHandle{};
      }
      // Mode 0 even in model or paper space, because a sub-entity has to name its owner
      // explicitly.
      if (!dwg_write_entity(o, &h, &data, 0)) return 0;
      o.w->written_entities++;
      sub_previous = h.handle;
      continue;
    }
    // A main entity: its subs follow until a SEQEND.
    in_subs = false;
    o.first_sub = o.last_sub = o.seqend = TkHandle{};
    bool has_subs = h.kind == TK_POLYLINE || (h.kind == TK_INSERT && tk_data_get<int16_t>(&data, 0));
    if (has_subs) {
      // Looks ahead because the owner's record, written first, names these handles. POLYLINE 20,
      // VERTEX 21 and 22, SEQEND 23 give first 21, last 22 and end 23.
      for (TkLink* s = l->next; s;) {
        uint16_t kind = 0;
        s = next_writable(o, s, &kind);
        if (!s || !is_sub(kind)) break;
        if (kind == TK_SEQEND) {
          o.seqend = handle_of(s);
          break;
        }
        if (is_null(o.first_sub)) o.first_sub = handle_of(s);
        o.last_sub = handle_of(s);
        s = s->next;
      }
      // Without a SEQEND the sub-entities are passed over by the walk. An INSERT then has its
      // attribute word cleared, so that its record announces none; this changes the unpacked copy,
      // not the drawing.
      in_subs = !is_null(o.seqend);
      if (!in_subs && h.kind == TK_INSERT) tk_data_put(&data, 0, int16_t(0));
    }
    // Set again for each main entity, as the sub-entities before it have replaced the owner and
    // links in o.
    o.owner = saved_owner;
    o.previous = previous;
    o.next = next_main(o, l->next);
    if (o.version == 5 && h.kind > TK_LAST_FIXED_KIND && h.kind == tk_class_lwpolyline(o.d)) {
      if (!write_lwpline_r13(o, h, data, mode)) return 0;
    } else if (!dwg_write_entity(o, &h, &data, mode)) {
      return 0;
    }
    o.w->written_entities++;
    // Only main entities count for the first and last handles. Both stay null if nothing was
    // written.
    if (first && is_null(*first)) *first = h.handle;
    if (last) *last = h.handle;
    previous = h.handle;
    owner_of_subs = h.handle;
    // The first sub-entity links back to its owner.
    sub_previous = h.handle;
  }
  o.owner = saved_owner;
  return 1;
}
