// DXF entity records: the type name, the common groups, the groups of each kind
// in file order under their release conditions, the class entities the writer
// knows (LWPOLYLINE, HATCH) and the entity's extended data. An LWPOLYLINE
// written before AC1014 becomes a POLYLINE with its VERTEX records and a
// SEQEND. Kinds the writer has no record for are left out by the drivers and
// reported, never written half.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/write/dxf_write.h"
#include "toolkit/write/save.h"
#include "toolkit/write/xdata_write.h"

namespace {

// Lengths, bulges and spacings below this count as zero where big() guards them, and their
// optional group is left out. The comparison is >=, so exactly 5e-7 is still written.
constexpr double kLinear = 5e-7;
// The same half millionth, but taken in degrees and turned into radians: 5e-7 * pi / 180 =
// 8.7266e-9. The angles tested against it are radians too.
constexpr double kAngular = 8.726646259971647e-9;
// One full turn in radians. write_hatch adds whole multiples of it to put a converted angle back
// into the turn it came from.
constexpr double kTurn = 6.283185307179586;

double get_d(const TkEntityData* d, size_t at) { return tk_data_get<double>(d, at); }
// A point is three doubles in a row, so one stored at offset 0 has its z at 16. alignment() and
// elevation_of() read that z directly by its offset.
void get_pt(const TkEntityData* d, size_t at, double p[3]) {
  for (int i = 0; i < 3; ++i) p[i] = get_d(d, at + 8 * size_t(i));
}
int16_t get_s(const TkEntityData* d, size_t at) { return tk_data_get<int16_t>(d, at); }
int8_t get_b(const TkEntityData* d, size_t at) { return tk_data_get<int8_t>(d, at); }
// A NaN compares false here, so a value that is not a number counts as zero and its group is left
// out.
bool big(double v, double tolerance) { return std::fabs(v) >= tolerance; }

// Version 5 is AC1012, 6 is AC1014 and 7 is AC1015. From 5 on, records are split into sections by
// subclass markers, and the order of groups in many records changes with it.
bool is_new(const DxfOut& o) { return o.version >= 5; }

// Older versions have no subclass markers, so the call does nothing for them and the record
// writers can call it without testing the version themselves.
void marker(DxfOut& o, const char* name) {
  if (is_new(o)) dxf_write_string_group(o, 100, name);
}

// In the new layout the thickness belongs inside the kind's own section, after its marker. Before
// version 5 the same group 39 goes out from common(), so the version test keeps it from appearing
// twice.
void thickness_new(DxfOut& o, const TkEntityHeader* h) {
  if (is_new(o) && big(h->thickness, kLinear)) dxf_write_real_group(o, 39, h->thickness);
}

// The header flag alone decides; the vector itself is not looked at. An entity without the flag
// has the default direction, and the missing group tells the reader so.
void extrusion(DxfOut& o, const TkEntityHeader* h) {
  if (!(h->flags & TK_ENTITY_EXTRUDED)) return;
  dxf_write_point3_16(o, 210, h->extrusion);
}

// For the kinds whose record states its direction even when it is the default one: ELLIPSE, SPLINE
// and HATCH.
void extrusion_always(DxfOut& o, const TkEntityHeader* h) {
  dxf_write_point3_16(o, 210, h->extrusion);
}

// The returned text belongs to the entry in o.styles and is not a copy. The index is set only when
// a name is found, so look at the pointer before using it.
const char* style_name(DxfOut& o, const TkHandle& handle, int32_t* index) {
  const DxfName* n = dxf_name_of(o.styles, handle);
  if (!n) return nullptr;
  *index = n->index;
  return n->name.c_str();
}

// 7 the text style unless it is STANDARD; false when the handle names no style.
bool style_group(DxfOut& o, const TkHandle& handle, bool skip_empty) {
  int32_t index = 0;
  const char* name = style_name(o, handle, &index);
  if (!name) {
    // A null handle means that the entity names no style, which is allowed: nothing is written and
    // the call succeeds. Only a handle that is set but matches no entry stops the save.
    if (tk_handle_is_null(&handle)) return true;
    (void)tk_fail(TK_ERR_RESOLVE_STYLE);
    o.ok = false;
    return false;
  }
  // Group 7 is optional and a reader takes STANDARD when it is missing. MTEXT passes skip_empty to
  // leave out a nameless style as well; the text and attribute writers pass false, so there an
  // empty name is still written.
  if ((skip_empty && !*name) || tk_name_compare(name, "STANDARD") == 0) return true;
  return dxf_write_name_group(o, 7, name, index);
}

// The second point matters only when the text is not plain left and baseline, so both codes at
// zero leave it out. The data keeps just x and y for it.
void alignment(DxfOut& o, const TkEntityData* d, size_t attrs) {
  int halign = get_b(d, attrs + tk_attrs::halign), valign = get_b(d, attrs + tk_attrs::valign);
  if (halign == 0 && valign == 0) return;
  double a[2] = {get_d(d, attrs + tk_attrs::alignment), get_d(d, attrs + tk_attrs::alignment + 8)};
  dxf_write_point2(o, 11, a);
  // The alignment point shares its height with the insertion point, whose z lies at offset 16.
  // Before version 3 no z goes out here, because common() gives the height as group 38.
  double z = get_d(d, 16);
  if (o.version >= 3 && (o.numbers.z_flag || z != 0.0)) dxf_write_real_group(o, 31, z);
}

// The alignment part of ATTDEF and ATTRIB.
void text_tail(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d, size_t attrs) {
  double rotation = get_d(d, attrs + tk_attrs::rotation), width = get_d(d, attrs + tk_attrs::width);
  double oblique = get_d(d, attrs + tk_attrs::oblique);
  if (big(rotation, kAngular)) dxf_write_angle_group(o, 50, rotation);
  if (width != 1.0) dxf_write_real_group(o, 41, width);
  if (big(oblique, kAngular)) dxf_write_angle_group(o, 51, oblique);
  style_group(o, tk_data_get<TkHandle>(d, attrs + tk_attrs::style), false);
  // The alignment codes go out before the alignment point, which alignment() writes only if one of
  // them is set. The order of calls here is the order of groups in the file.
  int generation = get_b(d, attrs + tk_attrs::generation);
  int halign = get_b(d, attrs + tk_attrs::halign), valign = get_b(d, attrs + tk_attrs::valign);
  if (generation) dxf_write_short_group(o, 71, int16_t(generation));
  if (halign) dxf_write_short_group(o, 72, int16_t(halign));
  alignment(o, d, attrs);
  if (o.version >= 3) extrusion(o, h);
  // In version 4 the vertical alignment closes this part. From version 5 write_attribute writes
  // the same group after the second subclass marker, so it must not go out here as well.
  if (valign && o.version == 4) dxf_write_short_group(o, 74, int16_t(valign));
}

// The order of the calls is the order of groups in the record. Width and rotation are left out at
// their defaults, 1 and 0, while height and text are written without a test.
void write_text(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  const size_t a = TK_TEXT_ATTRS;
  double p[3];
  get_pt(d, 0, p);
  marker(o, "AcDbText");
  thickness_new(o, h);
  dxf_write_point(o, 10, p);
  dxf_write_real_group(o, 40, get_d(d, a + tk_attrs::height));
  dxf_write_caret_string_group(o, 1, tk_data_text(d, TK_TEXT_STRING));
  double rotation = get_d(d, a + tk_attrs::rotation), width = get_d(d, a + tk_attrs::width);
  double oblique = get_d(d, a + tk_attrs::oblique);
  if (big(rotation, kAngular)) dxf_write_angle_group(o, 50, rotation);
  if (width != 1.0) dxf_write_real_group(o, 41, width);
  if (big(oblique, kAngular)) dxf_write_angle_group(o, 51, oblique);
  style_group(o, tk_data_get<TkHandle>(d, a + tk_attrs::style), false);
  int generation = get_b(d, a + tk_attrs::generation), halign = get_b(d, a + tk_attrs::halign);
  int valign = get_b(d, a + tk_attrs::valign);
  if (generation) dxf_write_short_group(o, 71, int16_t(generation));
  if (halign) dxf_write_short_group(o, 72, int16_t(halign));
  alignment(o, d, a);
  if (o.version >= 3) extrusion(o, h);
  // TEXT carries the AcDbText marker twice, and its vertical alignment belongs to the second
  // section. The marker goes out even when no group 73 follows it. TEXT uses 73 for this value,
  // where ATTDEF and ATTRIB use 74.
  marker(o, "AcDbText");
  if (o.version >= 4 && valign) dxf_write_short_group(o, 73, int16_t(valign));
}

// ATTDEF and ATTRIB share their fixed fields but not the order of their strings. An ATTDEF holds
// prompt, tag and default value; an ATTRIB holds tag and value. So the same offset constant means
// different text in the two branches, and mixing them up swaps the tag with the value.
void write_attribute(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d, bool def) {
  const size_t a = TK_ATTDEF_ATTRS;
  double p[3];
  get_pt(d, 0, p);
  marker(o, "AcDbText");
  dxf_write_point(o, 10, p);
  dxf_write_real_group(o, 40, get_d(d, a + tk_attrs::height));
  int valign = get_b(d, a + tk_attrs::valign);
  int8_t flags = get_b(d, 24);
  if (def) {
    dxf_write_caret_string_group(o, 1, tk_data_text(d, TK_ATTDEF_THIRD));
    // With subclass markers the whole text part has to be finished before the attribute's own
    // section opens. The older layout has no sections and puts the text part last.
    if (is_new(o)) {
      text_tail(o, h, d, a);
      marker(o, "AcDbAttributeDefinition");
    }
    dxf_write_string_group(o, 3, tk_data_text(d, TK_ATTDEF_STRINGS));
    dxf_write_string_group(o, 2, tk_data_text(d, TK_ATTDEF_SECOND));
    dxf_write_short_group(o, 70, flags);
    if (!is_new(o)) text_tail(o, h, d, a);
  } else {
    dxf_write_caret_string_group(o, 1, tk_data_text(d, TK_ATTDEF_SECOND));
    // An old ATTRIB has its tag and flags ahead of the text part, a new one has them behind the
    // AcDbAttribute marker. The two tests are exact opposites, so these groups go out once.
    if (!is_new(o)) {
      dxf_write_string_group(o, 2, tk_data_text(d, TK_ATTDEF_STRINGS));
      dxf_write_short_group(o, 70, flags);
    }
    text_tail(o, h, d, a);
    if (is_new(o)) {
      marker(o, "AcDbAttribute");
      dxf_write_string_group(o, 2, tk_data_text(d, TK_ATTDEF_STRINGS));
      dxf_write_short_group(o, 70, flags);
    }
  }
  // This comes last in both new layouts, inside the section opened by the second marker. Version 4
  // has already had its group 74 from text_tail().
  if (is_new(o) && valign) dxf_write_short_group(o, 74, int16_t(valign));
}

// The block's name, index and flags come from the state in o, not from the entity, which supplies
// only the base point and the path. Whoever writes a block must set these fields before its BLOCK
// entity is written.
void write_block(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbBlockBegin");
  // Bits 4 and 8 mark an external reference and an overlaid one. Either is enough for the name to
  // be written as that of an external reference.
  bool xref = (o.block_flags & 0x0C) != 0;
  dxf_write_block_name_group(o, 2, o.block_name.c_str(), o.block_index, xref);
  dxf_write_short_group(o, 70, o.block_flags);
  if (o.block_xref) dxf_write_short_group(o, 71, 1);
  double p[3];
  get_pt(d, 0, p);
  dxf_write_point2(o, 10, p);
  // Below version 4 the base point is flat. Its height then goes out as group 38 from common(),
  // which is why version 3 makes an exception for BLOCK there.
  if (o.version >= 4) dxf_write_real_group(o, 30, p[2]);
  const char* path = tk_data_text(d, 536);
  if (is_new(o)) {
    dxf_write_block_name_group(o, 3, o.block_name.c_str(), o.block_index, xref);
    dxf_write_string_group(o, 1, path);
  } else if (o.version == 4) {
    if (*path) dxf_write_string_group(o, 1, path);
    dxf_write_string_group(o, 3, o.block_name.c_str());
  }
  (void)h;
}

void write_insert(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  int16_t rows = get_s(d, 80), columns = get_s(d, 82);
  // One row and one column is a plain reference. A count other than 1 in either direction makes it
  // an array, which has a marker of its own.
  if (is_new(o)) marker(o, columns != 1 || rows != 1 ? "AcDbMInsertBlock" : "AcDbBlockReference");
  if (get_s(d, 0)) dxf_write_short_group(o, 66, 1);
  TkHandle block = tk_data_get<TkHandle>(d, TK_INSERT_BLOCK);
  const DxfName* n = dxf_name_of(o.blocks, block);
  // An insert without its block means nothing to a reader, so the save is stopped here. By now
  // common() has already put the start of the record into the output.
  if (!n) {
    (void)tk_fail(TK_ERR_RESOLVE_BLOCK);
    o.ok = false;
    return;
  }
  std::string name = dxf_block_written_name(o, n->name, n->index);
  TkBlockRecord record;
  // The block record is asked for only below version 7. The tests run from left to right, so
  // record.flags is read only after tk_block_get has filled the record.
  bool xref = o.version < 7 && tk_block_get(o.d, &block, &record) && (record.flags & 0x0C);
  dxf_write_block_name_group(o, 2, name.c_str(), n->index, xref);
  double p[3];
  get_pt(d, 8, p);
  dxf_write_point(o, 10, p);
  double sx = get_d(d, 32), sy = get_d(d, 40), sz = get_d(d, 48), rotation = get_d(d, 56);
  if (sx != 1.0) dxf_write_real_group(o, 41, sx);
  if (sy != 1.0) dxf_write_real_group(o, 42, sy);
  // Rotation and z scale change places between the two layouts: 50 then 43 in the old one, 43 then
  // 50 in the new one.
  if (!is_new(o)) {
    if (big(rotation, kAngular)) dxf_write_angle_group(o, 50, rotation);
    if (sz != 1.0) dxf_write_real_group(o, 43, sz);
  } else {
    if (sz != 1.0) dxf_write_real_group(o, 43, sz);
    if (big(rotation, kAngular)) dxf_write_angle_group(o, 50, rotation);
  }
  if (columns != 1) dxf_write_short_group(o, 70, columns);
  if (rows != 1) dxf_write_short_group(o, 71, rows);
  // The data holds the row spacing at 64 before the column spacing at 72, while the file has the
  // columns (44) before the rows (45). The offsets are crossed for that reason.
  if (big(get_d(d, 72), kLinear)) dxf_write_real_group(o, 44, get_d(d, 72));
  if (big(get_d(d, 64), kLinear)) dxf_write_real_group(o, 45, get_d(d, 64));
  if (o.version >= 3) extrusion(o, h);
}

void write_polyline(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  uint16_t flags = tk_data_get<uint16_t>(d, 34);
  if (is_new(o)) {
    // The tests run in rising priority and the last match wins. Flags of 24 (8 and 16) first
    // select the 3D polyline and end as a polygon mesh; with none of the three bits it stays a 2D
    // polyline.
    const char* m = "AcDb2dPolyline";
    if (flags & 8) m = "AcDb3dPolyline";
    if (flags & 64) m = "AcDbPolyFaceMesh";
    if (flags & 16) m = "AcDbPolygonMesh";
    marker(o, m);
  }
  // Tells the reader that VERTEX records follow until a SEQEND, so a POLYLINE must not be written
  // without them.
  dxf_write_short_group(o, 66, 1);
  if (o.version >= 3) {
    // A POLYLINE has no position of its own: x and y are zero and only z has a meaning, the height
    // of the whole curve.
    double p[3] = {0.0, 0.0, get_d(d, 0)};
    dxf_write_point3(o, 10, p);
  }
  thickness_new(o, h);
  if (flags) dxf_write_short_group(o, 70, int16_t(flags));
  if (big(get_d(d, 8), kLinear)) dxf_write_real_group(o, 40, get_d(d, 8));
  if (big(get_d(d, 16), kLinear)) dxf_write_real_group(o, 41, get_d(d, 16));
  if (o.version >= 3) extrusion(o, h);
  // The values are listed in group order, 71 to 75, which is not their order in the data. A zero
  // is skipped without moving the others: if only the last is set, it still goes out as 75.
  const int16_t counts[5] = {get_s(d, 30), get_s(d, 32), get_s(d, 26), get_s(d, 28), get_s(d, 24)};
  for (int i = 0; i < 5; ++i)
    if (counts[i]) dxf_write_short_group(o, int16_t(71 + i), counts[i]);
}

void write_vertex(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  uint16_t flags = tk_data_get<uint16_t>(d, TK_VERTEX_FLAGS);
  // Bit 128 alone marks a face of a polyface mesh, bits 128 and 64 together one of its corner
  // points. So flags of 128 give a face record and 192 a mesh vertex.
  bool face = (flags & 128) && !(flags & 64);
  if (is_new(o)) {
    if (face) {
      marker(o, "AcDbFaceRecord");
    } else {
      marker(o, "AcDbVertex");
      // As with the polyline, a later test overrides an earlier one, so bit 64 beats bit 32. Both
      // tests have to come after the 2D default.
      const char* m = "AcDb2dVertex";
      if (flags & 32) m = "AcDb3dPolylineVertex";
      if (flags & 64) m = (flags & 128) ? "AcDbPolyFaceMeshVertex" : "AcDbPolygonMeshVertex";
      marker(o, m);
    }
  }
  double p[3];
  get_pt(d, 0, p);
  dxf_write_point(o, 10, p);
  // The field at 48 forces the group out even when the width is zero, so a width given as zero
  // stays distinct from one that was not given. The end width uses the field at 50 in the same
  // way.
  if (tk_data_get<uint16_t>(d, 48) || get_d(d, 32) != 0.0)
    dxf_write_real_group(o, 40, get_d(d, 32));
  if (tk_data_get<uint16_t>(d, 50) || get_d(d, 40) != 0.0)
    dxf_write_real_group(o, 41, get_d(d, 40));
  if (big(get_d(d, 56), kLinear)) dxf_write_real_group(o, 42, get_d(d, 56));
  if (flags) dxf_write_short_group(o, 70, int16_t(flags));
  if (big(get_d(d, 64), kAngular)) dxf_write_angle_group(o, 50, get_d(d, 64));
  // Version 3 writes the direction for faces too. From version 4 on, a face has its four corner
  // indices in that place, and other vertices keep the direction.
  if (o.version == 3) extrusion(o, h);
  if (o.version >= 4) {
    if (face) {
      // The indices lie eight bytes apart, at 74, 82, 90 and 98, and become groups 71 to 74. Zeros
      // are written too, so a triangle still has four groups.
      for (int i = 0; i < 4; ++i)
        dxf_write_short_group(o, int16_t(71 + i), get_s(d, 74 + 8 * size_t(i)));
    } else {
      extrusion(o, h);
    }
  }
}

// The version chooses between two complete layouts. The first ends with its own return, so a group
// added to one does not appear in the other.
void write_dimension(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  uint8_t flags = tk_data_get<uint8_t>(d, 32);
  // The low four bits give the kind: 0 rotated, 1 aligned, 2 angular, 3 diameter, 4 radius, 5
  // angular by three points, 6 ordinate. The higher bits are options; group 70 carries the whole
  // byte, not just the kind.
  int type = flags & 15;
  double p[3];
  TkHandle block = tk_data_get<TkHandle>(d, TK_DIMENSION_BLOCK);
  std::string block_name;
  // A dimension whose picture block is not found is still written, with an empty block name. A
  // style handle that matches nothing, below, stops the save instead.
  if (const DxfName* n = dxf_name_of(o.blocks, block))
    block_name = dxf_block_written_name(o, n->name, n->index);
  TkHandle style = tk_data_get<TkHandle>(d, TK_DIMENSION_STYLE);
  const DxfName* ds = dxf_name_of(o.dimstyles, style);
  if (!ds && !tk_handle_is_null(&style)) {
    (void)tk_fail(TK_ERR_RESOLVE_DIMSTYLE);
    o.ok = false;
    return;
  }
  // A null style handle gets here with ds null. The name is then only a placeholder: both layouts
  // test ds before they write group 3.
  const char* style_name = ds ? ds->name.c_str() : "*UNNAMED";
  // The lambda reads into the p it shares with the rest of the function, so a point loaded earlier
  // is gone after a call.
  auto pt = [&](int16_t code, size_t at) {
    get_pt(d, at, p);
    dxf_write_point(o, code, p);
  };
  const char* text = tk_data_text(d, TK_DIMENSION_STRING);
  if (is_new(o)) {
    marker(o, "AcDbDimension");
    dxf_write_string_group(o, 2, block_name.c_str());
    pt(10, 192);
    get_pt(d, 168, p);
    dxf_write_point3(o, 11, p);
    get_pt(d, 8, p);
    if (p[0] != 0.0 || p[1] != 0.0) dxf_write_point(o, 12, p);
    if (flags) dxf_write_short_group(o, 70, int16_t(flags));
    if (o.version >= 7) {
      dxf_write_short_group(o, 71, get_s(d, 224));
      dxf_write_short_group(o, 72, get_s(d, 226));
      dxf_write_real_group(o, 41, get_d(d, 232));
      dxf_write_real_group(o, 42, get_d(d, 240));
    }
    if (big(get_d(d, 216), kAngular)) dxf_write_angle_group(o, 51, get_d(d, 216));
    extrusion(o, h);
    // Group 52 has two possible places. For a rotated dimension (type 0) it belongs to the kind's
    // own section and follows further down; for the others it goes here among the common groups.
    // The two conditions exclude each other.
    if (big(get_d(d, 160), kAngular) && type != 0) dxf_write_angle_group(o, 52, get_d(d, 160));
    if (big(get_d(d, 152), kAngular)) dxf_write_angle_group(o, 53, get_d(d, 152));
    if (*text) dxf_write_caret_string_group(o, 1, text);
    if (ds && tk_name_compare(style_name, "*UNNAMED") != 0)
      dxf_write_name_group(o, 3, style_name, ds->index);
    // Indexed by type. A rotated dimension first opens the aligned section, as it shares that
    // section's points, and adds its own marker at the end. Types from 7 up have no entry, so the
    // range test below must stay.
    static const char* const kMarkers[7] = {
        "AcDbAlignedDimension",   "AcDbAlignedDimension", "AcDb2LineAngularDimension",
        "AcDbDiametricDimension", "AcDbRadialDimension",  "AcDb3PointAngularDimension",
        "AcDbOrdinateDimension"};
    if (type < 7) marker(o, kMarkers[type]);
    // The comma joins both calls into one statement, so 13 and 14 are written together or not at
    // all. An angular dimension of type 2, for instance, gets 13, 14, 15 and 16, while a radius
    // gets only 15 and the length in group 40.
    if (type == 0 || type == 1 || type == 2 || type == 5 || type == 6) pt(13, 64), pt(14, 88);
    if (type >= 2 && type <= 5) pt(15, 112);
    if (type == 2) pt(16, 40);
    if (type == 3 || type == 4) dxf_write_real_group(o, 40, get_d(d, 136));
    if (big(get_d(d, 144), kAngular)) dxf_write_angle_group(o, 50, get_d(d, 144));
    if (type == 0 && big(get_d(d, 160), kAngular)) dxf_write_angle_group(o, 52, get_d(d, 160));
    if (big(get_d(d, 264), kAngular)) dxf_write_angle_group(o, 54, get_d(d, 264));
    if (type == 0) marker(o, "AcDbRotatedDimension");
    return;
  }
  // The older layout: every point the type uses, then the angles.
  dxf_write_string_group(o, 2, block_name.c_str());
  pt(10, 192);
  pt(11, 168);
  get_pt(d, 8, p);
  if (p[0] != 0.0 || p[1] != 0.0) dxf_write_point(o, 12, p);
  if (flags) dxf_write_short_group(o, 70, int16_t(flags));
  if (*text) dxf_write_caret_string_group(o, 1, text);
  if (type == 0 || type == 1 || type == 2 || type == 5 || type == 6) pt(13, 64), pt(14, 88);
  if (type >= 2 && type <= 5) pt(15, 112);
  if (type == 2) pt(16, 40);
  if (type == 3 || type == 4) dxf_write_real_group(o, 40, get_d(d, 136));
  if (big(get_d(d, 144), kAngular)) dxf_write_angle_group(o, 50, get_d(d, 144));
  if (big(get_d(d, 160), kAngular)) dxf_write_angle_group(o, 52, get_d(d, 160));
  if (big(get_d(d, 152), kAngular)) dxf_write_angle_group(o, 53, get_d(d, 152));
  // The oblique angle and the style name come in with version 4; version 3 adds only the extrusion
  // to what stands above, and still older files not even that.
  if (o.version >= 4) {
    if (big(get_d(d, 216), kAngular)) dxf_write_angle_group(o, 51, get_d(d, 216));
    if (ds) dxf_write_name_group(o, 3, style_name, ds->index);
  }
  if (o.version >= 3) extrusion(o, h);
}

void write_mtext(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbMText");
  double p[3];
  get_pt(d, 0, p);
  dxf_write_point3_z_opt(o, 10, p);
  dxf_write_real_group(o, 40, get_d(d, 48));
  dxf_write_real_group(o, 41, get_d(d, 56));
  dxf_write_short_group(o, 71, tk_data_get<uint8_t>(d, 64));
  dxf_write_short_group(o, 72, tk_data_get<uint8_t>(d, 65));
  // The text in pieces of 250 bytes: 3 for all but the last, 1 for the last.
  std::string text;
  TkBlob* blob = tk_data_blob(d, TK_MTEXT_BLOB);
  if (blob) {
    // Long text lives in a blob and short text in the string field. If the blob cannot be opened
    // or read in full, the text becomes empty and the record is still completed.
    TkBlob* r = blob_open_read(blob);
    int32_t length = r ? blob_length(r) : 0;
    text.resize(size_t(length > 0 ? length : 0));
    if (r && length > 0 && !blob_read(r, &text[0], size_t(length))) text.clear();
    if (r) blob_close(r);
    // Cuts the text at its first zero byte. The pieces below are passed on as C strings, so
    // without the cut the length used for splitting could differ from what gets written.
    text.resize(std::strlen(text.c_str()));
  } else {
    text = tk_data_text(d, TK_MTEXT_STRING);
  }
  size_t at = 0;
  // Text of 600 bytes gives two groups 3 and a last group 1 of 100 bytes. Exactly 500 bytes give
  // one group 3 and one group 1, because the test is > and not >=. Since at never passes the end,
  // the unsigned subtraction cannot wrap; empty text still yields one empty group 1.
  while (text.size() - at > 250) {
    dxf_write_caret_string_group(o, 3, text.substr(at, 250).c_str());
    at += 250;
  }
  dxf_write_caret_string_group(o, 1, text.c_str() + at);
  TkHandle style = tk_data_get<TkHandle>(d, TK_MTEXT_STYLE);
  style_group(o, style, true);
  extrusion(o, h);
  get_pt(d, 24, p);
  // The x axis is the default direction of the text, so exactly (1, 0, 0) is left out. The
  // comparison has no tolerance: a direction that is nearly the axis is written.
  if (!(p[0] == 1.0 && p[1] == 0.0 && p[2] == 0.0)) dxf_write_point3_z_opt(o, 11, p);
  // Line spacing, its style and its factor, exists only from AC1015 on.
  if (o.version >= 7) {
    dxf_write_short_group(o, 73, get_s(d, 88));
    dxf_write_real_group(o, 44, get_d(d, 96));
  }
}

void write_spline(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbSpline");
  extrusion_always(o, h);
  // These counts drive the loops below as well as the groups 72 to 74, so the announced numbers
  // and the loop limits come from the same fields.
  int16_t flags = get_s(d, 2), knots = get_s(d, 4), controls = get_s(d, 6), fits = get_s(d, 8);
  dxf_write_short_group(o, 70, flags);
  dxf_write_short_group(o, 71, get_s(d, 0));
  dxf_write_short_group(o, 72, knots);
  dxf_write_short_group(o, 73, controls);
  dxf_write_short_group(o, 74, fits);
  // Each tolerance goes with one of the lists and is written only if that list has entries: 42 for
  // knots, 43 for control points, 44 for fit points.
  if (knots) dxf_write_real16_group(o, 42, get_d(d, 16));
  if (controls) dxf_write_real16_group(o, 43, get_d(d, 24));
  if (fits) dxf_write_real16_group(o, 44, get_d(d, 32));
  double p[3];
  get_pt(d, 40, p);
  // A zero vector means that no start tangent is given, as no direction can have zero length. The
  // end tangent in group 13 follows the same rule.
  if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) dxf_write_point3_16(o, 12, p);
  get_pt(d, 64, p);
  if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) dxf_write_point3_16(o, 13, p);
  TkBlob* blob = tk_data_blob(d, TK_SPLINE_BLOB);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  if (!r) return;
  // In a rational spline the blob has a weight after each control point. Reading it under the
  // wrong condition would shift all the values that follow.
  bool rational = (flags & 4) != 0;
  auto next = [&](double* v) { return blob_read(r, v, 8) != 0; };
  double v = 0;
  // The blob is read straight through: knots, then control points, then fit points. The loops must
  // stay in this order, and each one stops early when the data ends or the output fails.
  for (int i = 0; i < knots && o.ok && next(&v); ++i) dxf_write_real16_group(o, 40, v);
  for (int i = 0; i < controls && o.ok; ++i) {
    if (!next(&p[0]) || !next(&p[1]) || !next(&p[2])) break;
    dxf_write_point3_16(o, 10, p);
    if (rational && next(&v)) dxf_write_real16_group(o, 41, v);
  }
  for (int i = 0; i < fits && o.ok; ++i) {
    if (!next(&p[0]) || !next(&p[1]) || !next(&p[2])) break;
    dxf_write_point3_16(o, 11, p);
  }
  blob_close(r);
}

// The vertices as the reader gives them back: with a hook line the file holds
// one vertex more (before the last), which the reader takes out again, so the
// count never grows.
void write_leader(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbLeader");
  TkHandle style = tk_data_get<TkHandle>(d, TK_LEADER_DIMSTYLE);
  const DxfName* ds = dxf_name_of(o.dimstyles, style);
  // A leader whose style is not found falls back to STANDARD, where write_dimension would stop the
  // save. Unlike most style names here, it is written even when it is the default.
  dxf_write_string_group(o, 3, ds ? ds->name.c_str() : "STANDARD");
  int arrow = get_b(d, 3), path = get_b(d, 2), hook_dir = get_b(d, 4), hook = get_b(d, 5);
  if (arrow != 1) dxf_write_short_group(o, 71, int16_t(arrow));
  if (path) dxf_write_short_group(o, 72, int16_t(path));
  dxf_write_short_group(o, 73, get_s(d, 6));
  dxf_write_short_group(o, 74, int16_t(hook_dir));
  dxf_write_short_group(o, 75, int16_t(hook));
  dxf_write_real_group(o, 40, get_d(d, 16));
  if (get_d(d, 24) != 0.0) dxf_write_real_group(o, 41, get_d(d, 24));
  std::vector<double> v;
  TkBlob* blob = tk_data_blob(d, TK_LEADER_BLOB);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  uint16_t count = tk_data_get<uint16_t>(d, 0);
  for (uint16_t i = 0; r && i < count; ++i) {
    double p[3];
    if (!blob_read(r, p, 24)) break;
    v.insert(v.end(), p, p + 3);
  }
  if (r) blob_close(r);
  // Taken from the vertices that were really read, not from the stored count, so group 76 matches
  // the points that follow even if the blob ends early.
  size_t n = v.size() / 3;
  // With three stored vertices and a hook line, group 76 says 4 and the points go out as first,
  // second, extra, third. Without any vertex there is nothing to derive the extra one from.
  bool copy = hook && n >= 1;
  dxf_write_short_group(o, 76, int16_t(n + (copy ? 1 : 0)));
  double dir[3];
  get_pt(d, 56, dir);
  // The extra vertex lies one scaled arrow length away from the last one. Without a drawing header
  // the distance is zero and the two coincide.
  double offset = o.d->header ? o.d->header->dimasz * o.d->header->dimscale : 0.0;
  // The hook direction flag chooses the side. With an arrow length of 0.18 at scale 1, the
  // direction (1, 0, 0) and a last vertex of (5, 2, 0), the extra point is (5.18, 2, 0) if the
  // flag is set and (4.82, 2, 0) if not.
  double sense = hook_dir ? 1.0 : -1.0;
  for (size_t i = 0; i < n && o.ok; ++i) {
    if (copy && i + 1 == n) {
      double c[3];
      for (int k = 0; k < 3; ++k) c[k] = v[3 * i + k] + sense * offset * dir[k];
      dxf_write_point3_z_opt(o, 10, c);
    }
    dxf_write_point3_z_opt(o, 10, &v[3 * i]);
  }
  dxf_write_short_group(o, 77, get_s(d, 8));
  TkHandle annotation = tk_data_get<TkHandle>(d, 104);
  if (!tk_handle_is_null(&annotation)) dxf_write_handle_group(o, 340, annotation);
  double p[3];
  if (!(dir[0] == 1.0 && dir[1] == 0.0 && dir[2] == 0.0)) dxf_write_point3_16(o, 211, dir);
  get_pt(d, 80, p);
  if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) dxf_write_point3_16(o, 212, p);
  get_pt(d, 32, p);
  if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) dxf_write_point3_16(o, 213, p);
  extrusion(o, h);
}

void write_tolerance(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbFcf");
  TkHandle style = tk_data_get<TkHandle>(d, TK_TOLERANCE_DIMSTYLE);
  const DxfName* ds = dxf_name_of(o.dimstyles, style);
  // As for a leader, a style that cannot be found is written as STANDARD and does not stop the
  // save.
  dxf_write_string_group(o, 3, ds ? ds->name.c_str() : "STANDARD");
  double p[3];
  get_pt(d, 0, p);
  dxf_write_point3_z_opt(o, 10, p);
  // Only line feeds become "^J" here: the frame's own codes keep their carets as they are.
  std::string text;
  for (const char* c = tk_data_text(d, TK_TOLERANCE_STRING); *c; ++c)
    text += *c == '\n' ? std::string("^J") : std::string(1, *c);
  dxf_write_string_group(o, 1, text.c_str());
  extrusion(o, h);
  get_pt(d, 24, p);
  if (!(p[0] == 1.0 && p[1] == 0.0 && p[2] == 0.0)) dxf_write_point3_z_opt(o, 11, p);
}

void write_lwpolyline(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbPolyline");
  uint16_t stored = tk_data_get<uint16_t>(d, TK_LWPOLYLINE_FLAGS);
  uint32_t count = tk_data_get<uint32_t>(d, TK_LWPOLYLINE_COUNT);
  bool bulges = stored & TK_LWPL_BULGES, widths = stored & TK_LWPL_WIDTHS;
  // Doubles stored for one vertex: x and y, then one for the bulge and two for the widths if the
  // polyline has them. The result lies between 2 and 5, which is the size of the buffer v below.
  size_t per = 2 + (bulges ? 1 : 0) + (widths ? 2 : 0);
  TkBlob* blob = tk_data_blob(d, TK_LWPOLYLINE_VERTICES);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  int32_t length = r ? blob_length(r) : 0;
  // Limits the count to whole vertices present in the blob, before it is announced in group 90.
  // With bulges a vertex takes 24 bytes, so a blob of 100 bytes holds 4. Without a blob the length
  // is zero and so is the count. The product is formed in 64 bits so that a large count cannot
  // wrap.
  if (uint64_t(count) * per * 8 > uint64_t(length)) count = uint32_t(length / int32_t(per * 8));
  dxf_write_long_group(o, 90, int32_t(count));
  // The stored bits are not the file's bits, so the two that matter are translated one by one:
  // closed becomes 1, continuous linetype generation becomes 128. The rest only describe how the
  // data is stored.
  int16_t flags =
      int16_t(((stored & TK_LWPL_CLOSED) ? 1 : 0) | ((stored & TK_LWPL_PLINEGEN) ? 128 : 0));
  dxf_write_short_group(o, 70, flags);
  double width = get_d(d, TK_LWPOLYLINE_WIDTH), elevation = get_d(d, TK_LWPOLYLINE_ELEVATION);
  if (width != 0.0) dxf_write_real_group(o, 43, width);
  if (elevation != 0.0) dxf_write_real_group(o, 38, elevation);
  if (h->thickness != 0.0) dxf_write_real_group(o, 39, h->thickness);
  double v[5];
  for (uint32_t i = 0; r && o.ok && i < count; ++i) {
    if (!blob_read(r, v, per * 8)) break;
    dxf_write_real_group(o, 10, v[0]);
    dxf_write_real_group(o, 20, v[1]);
    size_t k = 2;
    // The bulge is stored before the widths but written after them, so it is taken out first. That
    // moves k on to the widths: they start at v[3] with bulges and at v[2] without.
    double bulge = bulges ? v[k++] : 0.0;
    if (widths) {
      dxf_write_real_group(o, 40, v[k]);
      dxf_write_real_group(o, 41, v[k + 1]);
    }
    if (bulges && bulge != 0.0) dxf_write_real_group(o, 42, bulge);
  }
  if (r) blob_close(r);
  extrusion(o, h);
}

// HATCH boundary paths, pattern lines and seeds from the hatch's blobs.
void write_hatch(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  marker(o, "AcDbHatch");
  double p[3];
  get_pt(d, TK_HATCH_ELEVATION, p);
  // A hatch is flat, so only its height is given here; x and y of this point are written as zero.
  double elevation[3] = {0.0, 0.0, p[2]};
  dxf_write_point3_16(o, 10, elevation);
  extrusion_always(o, h);
  dxf_write_string_group(o, 2, tk_data_text(d, TK_HATCH_PATTERN));
  dxf_write_short_group(o, 70, get_s(d, TK_HATCH_SOLID));
  dxf_write_short_group(o, 71, get_s(d, TK_HATCH_ASSOCIATIVE));
  uint32_t paths = tk_data_get<uint32_t>(d, TK_HATCH_PATH_COUNT);
  TkBlob* blob = tk_data_blob(d, TK_HATCH_PATHS);
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  // Without boundary data the announced count has to be zero too, or a reader would look for paths
  // that never come.
  if (!r) paths = 0;
  dxf_write_long_group(o, 91, int32_t(paths));
  TkBlob* sources = tk_data_blob(d, TK_HATCH_SOURCES);
  TkBlob* sr = sources ? blob_open_read(sources) : nullptr;
  // Fails when there is no blob as well as when it is too short. The three readers below turn that
  // into o.ok = false, which ends the nested loops; the value they return is then just zero.
  auto rd = [&](void* v, size_t n) { return r && blob_read(r, v, n) != 0; };
  auto real = [&]() {
    double v = 0;
    if (!rd(&v, 8)) o.ok = false;
    return v;
  };
  auto i16 = [&]() {
    int16_t v = 0;
    if (!rd(&v, 2)) o.ok = false;
    return v;
  };
  auto i32 = [&]() {
    int32_t v = 0;
    if (!rd(&v, 4)) o.ok = false;
    return v;
  };
  for (uint32_t k = 0; k < paths && o.ok; ++k) {
    int32_t flags = i32();
    dxf_write_long_group(o, 92, flags);
    // Bit 2 marks a path stored as one polyline. Other paths are a list of edges with a different
    // layout in the blob, so the bit decides how the next bytes are read.
    if (flags & 2) {
      int16_t has_bulge = i16(), closed = i16();
      int32_t n = i32();
      dxf_write_short_group(o, 72, has_bulge);
      dxf_write_short_group(o, 73, closed);
      dxf_write_long_group(o, 93, n);
      for (int32_t i = 0; i < n && o.ok; ++i) {
        // Braces make the two calls run from left to right, so x is read before y. As arguments of
        // one function call they would have no fixed order.
        double q[2] = {real(), real()};
        dxf_write_point2_16(o, 10, q);
        if (has_bulge) dxf_write_real16_group(o, 42, real());
      }
    } else {
      int32_t edges = i32();
      dxf_write_long_group(o, 93, edges);
      for (int32_t e = 0; e < edges && o.ok; ++e) {
        int16_t type = i16();
        dxf_write_short_group(o, 72, type);
        auto point = [&](int16_t code) {
          double q[2];
          q[0] = real(), q[1] = real();
          dxf_write_point2_16(o, code, q);
        };
        // A circular or elliptic arc's size (radius or axis ratio), its angles and direction.
        // An elliptic edge is kept with the ellipse parameters of its ends; the file gives the
        // angles of those ends as seen from the centre, each in its own turn.
        auto arc_tail = [&](bool elliptic) {
          double size = real(), start = real(), end = real();
          if (elliptic && size > 0 && std::isfinite(size))
            for (double* t : {&start, &end}) {
              // Turns the ellipse parameter into the angle seen from the centre. With an axis
              // ratio of 0.5, a parameter of 0.7854 (45 degrees) becomes atan2(0.3536, 0.7071) =
              // 0.4636, about 26.6 degrees.
              const double a = std::atan2(size * std::sin(*t), std::cos(*t));
              // atan2 only gives angles within half a turn of zero, so the lost whole turns are
              // added back. A parameter of 7.0686 gives 0.4636 and a difference of 1.05 turns,
              // rounded to 1, hence 6.7468. Without this an ellipse running from 0 to a full turn
              // would shrink to nothing.
              if (std::isfinite(a)) *t = a + kTurn * std::nearbyint((*t - a) / kTurn);
            }
          dxf_write_real16_group(o, 40, size);
          dxf_write_angle_group(o, 50, start);
          dxf_write_angle_group(o, 51, end);
          dxf_write_short_group(o, 73, i16());
        };
        switch (type) {
          case 1:
            point(10);
            point(11);
            break;
          case 2:
            point(10);
            arc_tail(false);
            break;
          case 3:
            point(10);
            point(11);
            arc_tail(true);
            break;
          case 4: {
            // The counts must be read in the order in which they are stored, ahead of the lists
            // they describe. They are then written before those lists, in the order of the file.
            int32_t degree = i32();
            int16_t rational = i16(), periodic = i16();
            int32_t knots = i32(), controls = i32();
            dxf_write_long_group(o, 94, degree);
            dxf_write_short_group(o, 73, rational);
            dxf_write_short_group(o, 74, periodic);
            dxf_write_long_group(o, 95, knots);
            dxf_write_long_group(o, 96, controls);
            for (int32_t i = 0; i < knots && o.ok; ++i) dxf_write_real16_group(o, 40, real());
            // The blob has each weight next to its control point, but the file wants all points
            // first and then all weights. They are collected while the points go out.
            std::vector<double> weights;
            for (int32_t i = 0; i < controls && o.ok; ++i) {
              point(10);
              if (rational) weights.push_back(real());
            }
            for (double w : weights) dxf_write_real16_group(o, 42, w);
            break;
          }
          default:
            // The size of an unknown edge is not known, so the start of the next one cannot be
            // found. The whole hatch has to fail here.
            o.ok = false;
            break;
        }
      }
    }
    int32_t n = i32();
    dxf_write_long_group(o, 97, n);
    for (int32_t i = 0; i < n && o.ok; ++i) {
      TkHandle s{};
      // One reader runs through all paths, so the source handles must lie in path order without
      // gaps. If the sources are missing the handle stays null but is still written, which keeps
      // the announced count true.
      if (sr) blob_read(sr, s.bytes, 8);
      dxf_write_handle_group(o, 330, s);
    }
  }
  if (r) blob_close(r);
  if (sr) blob_close(sr);
  // Both readers are closed before this test, so the early return leaves neither open. The
  // boundary readers only clear o.ok without setting an error, so a general one is set unless a
  // more exact one is already there.
  if (!o.ok) {
    if (!tk_get_last_error()) (void)tk_fail(TK_ERR_GENERAL);
    return;
  }
  dxf_write_short_group(o, 75, get_s(d, TK_HATCH_STYLE));
  dxf_write_short_group(o, 76, get_s(d, TK_HATCH_PATTERN_TYPE));
  // A solid fill has no pattern, so angle, scale and lines are left out for it.
  if (!get_s(d, TK_HATCH_SOLID)) {
    dxf_write_angle_group(o, 52, get_d(d, TK_HATCH_ANGLE));
    dxf_write_real_group(o, 41, get_d(d, TK_HATCH_SCALE));
    dxf_write_short_group(o, 77, get_s(d, TK_HATCH_DOUBLE));
    int16_t lines = get_s(d, TK_HATCH_LINE_COUNT);
    TkBlob* lb = tk_data_blob(d, TK_HATCH_LINES);
    TkBlob* lr = lb ? blob_open_read(lb) : nullptr;
    if (!lr) lines = 0;
    dxf_write_short_group(o, 78, lines);
    for (int16_t i = 0; i < lines && o.ok; ++i) {
      // A pattern line is stored as its angle, base point and offset, five doubles or 40 bytes,
      // then a 16-bit dash count and that many dash lengths. The dashes must be read even if
      // nobody needs them, or the next line would start in the wrong place.
      double v[5];
      int16_t dashes = 0;
      if (!blob_read(lr, v, 40) || !blob_read(lr, &dashes, 2)) break;
      dxf_write_angle_group(o, 53, v[0]);
      dxf_write_real16_group(o, 43, v[1]);
      dxf_write_real16_group(o, 44, v[2]);
      dxf_write_real16_group(o, 45, v[3]);
      dxf_write_real16_group(o, 46, v[4]);
      dxf_write_short_group(o, 79, dashes);
      for (int16_t k = 0; k < dashes && o.ok; ++k) {
        double dash = 0;
        if (!blob_read(lr, &dash, 8)) break;
        dxf_write_real16_group(o, 49, dash);
      }
    }
    if (lr) blob_close(lr);
  }
  if (get_d(d, TK_HATCH_PIXEL_SIZE) != 0.0)
    dxf_write_real_group(o, 47, get_d(d, TK_HATCH_PIXEL_SIZE));
  uint32_t seeds = tk_data_get<uint32_t>(d, TK_HATCH_SEED_COUNT);
  TkBlob* sb = tk_data_blob(d, TK_HATCH_SEEDS);
  TkBlob* seed_r = sb ? blob_open_read(sb) : nullptr;
  // Again the count follows the data: no readable seed blob means that zero seeds are announced.
  if (!seed_r) seeds = 0;
  dxf_write_long_group(o, 98, int32_t(seeds));
  for (uint32_t i = 0; i < seeds && o.ok; ++i) {
    double q[2];
    if (!blob_read(seed_r, q, 16)) break;
    dxf_write_point2_16(o, 10, q);
  }
  if (seed_r) blob_close(seed_r);
}

// Fixed kinds have their names in a table. Kinds above them are numbered by the drawing's own
// class list, so the name depends on the drawing.
const char* type_name(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  if (h->kind <= TK_LAST_FIXED_KIND) return tk_entity_kind_name(h->kind);
  return dxf_class_entity_name(o, *h, *d);
}

// Reactors: every one, not only the first (the table records write them all
// too).
void reactors(DxfOut& o, const TkEntityHeader* h) {
  if (!h->reactors || h->reactor_count == 0) return;
  TkBlob* r = blob_open_read(h->reactors);
  if (!r) return;
  // The opening brace is written only once the blob is open, and the closing one follows the loop
  // even when it breaks off, so the group stays balanced.
  dxf_write_string_group(o, 102, "{ACAD_REACTORS");
  for (uint32_t i = 0; i < h->reactor_count && o.ok; ++i) {
    TkHandle x{};
    if (!blob_read(r, x.bytes, 8)) break;
    dxf_write_handle_group(o, 330, x);
  }
  blob_close(r);
  dxf_write_string_group(o, 102, "}");
}

// Writes what all entities have in common, from the type name to visibility, before the kind's own
// part. It relies on o.elevation being set already. False means the caller must not go on, because
// the layer or linetype could not be named or the output has failed.
bool common(DxfOut& o, const TkEntityHeader* h, const TkEntityData* d) {
  dxf_write_string_group(o, 0, type_name(o, h, d));
  if (is_new(o)) {
    dxf_write_handle_group(o, 5, h->handle);
    if (!tk_handle_is_null(&h->xdictionary)) {
      dxf_write_string_group(o, 102, "{ACAD_XDICTIONARY");
      dxf_write_handle_group(o, 360, h->xdictionary);
      dxf_write_string_group(o, 102, "}");
    }
    if (o.version >= 6 || h->kind >= 498) reactors(o, h);
    // Vertices, attributes and their SEQEND belong to the entity they follow; every other
    // entity to the block record of its list.
    bool sub = h->kind == TK_VERTEX || h->kind == TK_ATTRIB || h->kind == TK_SEQEND;
    const TkHandle& owner = sub ? o.sub_owner : o.entity_owner;
    if (!tk_handle_is_null(&owner)) dxf_write_handle_group(o, 330, owner);
    // From here on, vertices, attributes and the SEQEND name this entity as their owner. This
    // works only if they are written directly after it, before another POLYLINE or INSERT replaces
    // the handle.
    if (h->kind == TK_POLYLINE || h->kind == TK_INSERT) o.sub_owner = h->handle;
    dxf_write_string_group(o, 100, "AcDbEntity");
    if (h->flags & 1) dxf_write_short_group(o, 67, 1);
  }
  const DxfName* layer = dxf_name_of(o.layers, h->layer);
  if (!layer) {
    (void)tk_fail_handle(TK_ERR_RESOLVE_LAYER, h->handle.bytes);
    o.ok = false;
    return false;
  }
  dxf_write_name_group(o, 8, layer->name.c_str(), layer->index);
  if (o.version >= 7 && h->lineweight != -1 && h->lineweight != 28)
    dxf_write_short_group(o, 370, h->lineweight);
  int32_t index = 0;
  const char* ltype = dxf_ltype_name(o, h->linetype, &index);
  if (!ltype) {
    (void)tk_fail_handle(TK_ERR_RESOLVE_LTYPE, h->handle.bytes);
    o.ok = false;
    return false;
  }
  // BYLAYER is what a reader assumes when group 6 is missing, so it is not written. The colour
  // follows the same rule below, where 256 stands for BYLAYER.
  if (tk_name_compare(ltype, "BYLAYER") != 0) dxf_write_name_group(o, 6, ltype, index);
  if (h->colour != 256) dxf_write_short_group(o, 62, int16_t(h->colour));
  if (h->linetype_scale != 1.0) dxf_write_real_group(o, 48, h->linetype_scale);
  // Below version 3 the height of an entity goes out here as a single group; version 3 still does
  // so for a BLOCK. Otherwise the z values in the points carry it.
  bool elevation = big(o.elevation, o.numbers.tolerance) &&
                   (o.version < 3 || (o.version == 3 && h->kind == TK_BLOCK) ||
                    h->kind == TK_SEQEND || h->kind == TK_ENDBLK);
  if (elevation) dxf_write_real_group(o, 38, o.elevation);
  if (!is_new(o) && big(h->thickness, o.numbers.tolerance))
    dxf_write_real_group(o, 39, h->thickness);
  // The old layout has the handle after the common groups, not first, and only when the drawing
  // uses handles. In version 3, entities inside block definitions get none.
  if (o.version == 3 || o.version == 4) {
    if (!tk_handle_is_null(&h->handle) && o.handling && !(o.version == 3 && o.in_blocks))
      dxf_write_handle_group(o, 5, h->handle);
    if (h->flags & 1) dxf_write_short_group(o, 67, 1);
  }
  if (is_new(o) && (h->flags & 4)) dxf_write_short_group(o, 60, 1);
  return o.ok;
}

// The height is the z of the entity's main point, so the offset depends on where that point is
// stored. It is at 0 for the numbered kinds, at 8 for an INSERT and at 192 for a DIMENSION; a
// POLYLINE stores its height alone. Kinds not listed count as zero.
double elevation_of(const TkEntityHeader* h, const TkEntityData* d) {
  switch (h->kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 15:
    case 16:
    case 20:
      return get_d(d, 16);
    case TK_INSERT:
      return get_d(d, 24);
    case TK_POLYLINE:
      return get_d(d, 0);
    case TK_DIMENSION:
      return get_d(d, 192 + 16);
    default:
      return 0.0;
  }
}

}  // namespace

// Has to be asked before dxf_write_entity, which sends out the common groups before it looks at
// the kind and so cannot take a record back. The answer depends on the target version as well as
// on the kind.
bool dxf_entity_writable(DxfOut& o, const TkEntityHeader& h, const TkEntityData& data) {
  // A shape is named by its font; only the name a DXF file gave is kept.
  if (h.kind == TK_SHAPE) return tk_data_text(&data, TK_SHAPE_NAME)[0] != 0;
  if (h.kind > TK_LAST_FIXED_KIND) {
    // The lightweight polyline passes for every version, because dxf_write_entity_expanded turns
    // it into an old POLYLINE where the target does not know it. A hatch has no such replacement.
    if (h.kind == tk_class_lwpolyline(o.d)) return true;
    if (h.kind == tk_class_hatch(o.d)) return o.version >= 5;
    return dxf_class_entity_writable(o, h);
  }
  switch (h.kind) {
    case TK_VIEWPORT:
      // Before AC1015 its view goes out as "MVIEW" extended data (made from its fields when
      // the readers moved the view there).
      return o.version >= 4;
    case TK_REGION:
    case TK_3DSOLID:
    case TK_BODY:
    case TK_MLINE:
    case TK_ELLIPSE:
    case TK_SPLINE:
    case TK_RAY:
    case TK_XLINE:
    case TK_MTEXT:
    case TK_LEADER:
    case TK_TOLERANCE:
      return o.version >= 5;
    case TK_3DLINE:
      // A 3DLINE is a LINE from AC1012 on.
      return o.version >= 1;
    default:
      break;
  }
  if (o.version == 0 && (h.kind == TK_3DFACE || h.kind == TK_DIMENSION)) return false;
  if (o.version < 4 && tk_polyline_is_polyface(&h, &data)) return false;
  // A fixed kind with an empty name in the table has no record name to write, so it is refused.
  return *tk_entity_kind_name(h.kind) != 0;
}

// Zero is returned both for a kind that version 0 does not have and for a failure. Only the
// failure leaves o.ok false, so the caller can tell them apart.
int16_t dxf_write_entity(DxfOut& o, TkEntityHeader* h, TkEntityData* d) {
  if (h->kind > 20 && h->kind <= TK_LAST_FIXED_KIND && o.version < 1) return 0;
  o.elevation = elevation_of(h, d);
  // The kind is changed in a copy, so the record can go out as a LINE while the caller's header
  // keeps its own kind. The choice of the record below goes by the copy.
  TkEntityHeader shown = *h;
  if (o.version >= 5 && shown.kind == TK_3DLINE) shown.kind = TK_LINE;
  if (!common(o, &shown, d)) return 0;
  bool xdata_written = false;
  double p[3];
  switch (shown.kind) {
    case TK_LINE:
    case TK_3DLINE: {
      marker(o, "AcDbLine");
      thickness_new(o, h);
      double a[3], b[3];
      get_pt(d, 0, a);
      get_pt(d, 24, b);
      int16_t z = o.numbers.z_flag;
      // If one end has a height, both ends are written with z: a line from (0, 0, 0) to (1, 1, 5)
      // has group 30 as well as 31. The flag is shared by the whole output, so its old value is
      // put back straight after.
      if (a[2] != 0.0 || b[2] != 0.0) o.numbers.z_flag = 1;
      dxf_write_point(o, 10, a);
      dxf_write_point(o, 11, b);
      o.numbers.z_flag = z;
      if (o.version >= 3) extrusion(o, h);
      break;
    }
    case TK_POINT:
      marker(o, "AcDbPoint");
      get_pt(d, 0, p);
      dxf_write_point(o, 10, p);
      thickness_new(o, h);
      if (o.version >= 3) {
        extrusion(o, h);
        if (get_d(d, 24) != 0.0) dxf_write_angle_group(o, 50, get_d(d, 24));
      }
      break;
    case TK_CIRCLE:
      marker(o, "AcDbCircle");
      thickness_new(o, h);
      get_pt(d, 0, p);
      dxf_write_point(o, 10, p);
      dxf_write_real_group(o, 40, get_d(d, 24));
      if (o.version >= 3) extrusion(o, h);
      break;
    case TK_ELLIPSE:
      marker(o, "AcDbEllipse");
      get_pt(d, 0, p);
      dxf_write_point3_z_opt(o, 10, p);
      get_pt(d, 24, p);
      dxf_write_point3_16(o, 11, p);
      extrusion_always(o, h);
      dxf_write_real_group(o, 40, get_d(d, 48));
      dxf_write_real16_group(o, 41, get_d(d, 56));
      dxf_write_real16_group(o, 42, get_d(d, 64));
      break;
    case TK_SPLINE:
      write_spline(o, h, d);
      break;
    case TK_TEXT:
      write_text(o, h, d);
      break;
    case TK_ARC:
      marker(o, "AcDbCircle");
      thickness_new(o, h);
      get_pt(d, 0, p);
      dxf_write_point(o, 10, p);
      dxf_write_real_group(o, 40, get_d(d, 24));
      // In the new layout the extrusion belongs to the circle section, so it must precede the
      // arc's marker. The old layout has it after the angles, and from version 3 only.
      if (is_new(o)) {
        extrusion(o, h);
        marker(o, "AcDbArc");
      }
      dxf_write_angle_group(o, 50, get_d(d, 32));
      dxf_write_angle_group(o, 51, get_d(d, 40));
      if (!is_new(o) && o.version >= 3) extrusion(o, h);
      break;
    case TK_SHAPE:
      marker(o, "AcDbShape");
      thickness_new(o, h);
      get_pt(d, 0, p);
      dxf_write_point(o, 10, p);
      dxf_write_real_group(o, 40, get_d(d, 24));
      dxf_write_string_group(o, 2, tk_data_text(d, TK_SHAPE_NAME));
      if (get_d(d, 40) != 0.0) dxf_write_angle_group(o, 50, get_d(d, 40));
      if (get_d(d, 48) != 1.0) dxf_write_real_group(o, 41, get_d(d, 48));
      if (big(get_d(d, 56), kLinear)) dxf_write_angle_group(o, 51, get_d(d, 56));
      if (o.version >= 3) extrusion(o, h);
      break;
    case TK_TRACE:
    case TK_SOLID:
      marker(o, "AcDbTrace");
      // The corners become points 10 to 13 in the order in which they are stored. That order is
      // not the outline of the shape, so it must not be rearranged.
      for (int i = 0; i < 4; ++i) {
        get_pt(d, 24 * size_t(i), p);
        dxf_write_point(o, int16_t(10 + i), p);
      }
      thickness_new(o, h);
      if (o.version >= 3) extrusion(o, h);
      break;
    case TK_BLOCK:
      write_block(o, h, d);
      break;
    case TK_ENDBLK:
      marker(o, "AcDbBlockEnd");
      break;
    case TK_INSERT:
      write_insert(o, h, d);
      break;
    case TK_ATTDEF:
      write_attribute(o, h, d, true);
      break;
    case TK_ATTRIB:
      write_attribute(o, h, d, false);
      break;
    case TK_POLYLINE:
      write_polyline(o, h, d);
      break;
    case TK_VERTEX:
      write_vertex(o, h, d);
      break;
    case TK_3DFACE:
      marker(o, "AcDbFace");
      for (int i = 0; i < 4; ++i) {
        get_pt(d, 24 * size_t(i), p);
        dxf_write_point3_z_opt(o, int16_t(10 + i), p);
      }
      if (o.version >= 3 && get_s(d, 96)) dxf_write_short_group(o, 70, get_s(d, 96));
      break;
    case TK_DIMENSION:
      write_dimension(o, h, d);
      break;
    case TK_RAY:
    case TK_XLINE:
      marker(o, shown.kind == TK_RAY ? "AcDbRay" : "AcDbXline");
      get_pt(d, 0, p);
      dxf_write_point3_z_opt(o, 10, p);
      get_pt(d, 24, p);
      dxf_write_point3_16(o, 11, p);
      break;
    case TK_MTEXT:
      write_mtext(o, h, d);
      break;
    case TK_LEADER:
      write_leader(o, h, d);
      break;
    case TK_TOLERANCE:
      write_tolerance(o, h, d);
      break;
    default:
      // The numbers of class kinds are known only from the drawing at run time, so they cannot be
      // case labels and are compared here.
      if (h->kind == tk_class_lwpolyline(o.d))
        write_lwpolyline(o, h, d);
      else if (h->kind == tk_class_hatch(o.d))
        write_hatch(o, h, d);
      else
        dxf_write_kind_extra(o, h, d, &xdata_written);
      break;
  }
  // Some kinds put out their extended data within their own record and set xdata_written, which
  // prevents a second copy. Extended data comes last in a record and exists from version 4 on.
  if (o.ok && o.version >= 4 && h->xdata && !xdata_written) dxf_write_xdata(o, h->xdata);
  return o.ok ? 1 : 0;
}

// Takes the place of dxf_write_entity for callers that may meet a lightweight polyline. From
// AC1014 on, and for all other kinds, it just passes the entity on.
int16_t dxf_write_entity_expanded(DxfOut& o, TkEntityHeader* h, TkEntityData* d) {
  if (o.version >= 6 || h->kind <= TK_LAST_FIXED_KIND || h->kind != tk_class_lwpolyline(o.d))
    return dxf_write_entity(o, h, d);
  // POLYLINE, one VERTEX per stored vertex, SEQEND, each with the next reserved
  // handle.
  TkEntityHeader* sh = o.scratch_header;
  // The scratch header and data are used again for each record. The POLYLINE must therefore be
  // written before the first vertex is read into them.
  TkEntityData* sd = o.scratch_data;
  TkLwplineWalk walk;
  tk_lwpline_to_polyline(h, d, sh, sd, &walk);
  bool ok = dxf_write_entity(o, sh, sd);
  tk_lwpline_vertex_init(sh);
  // Keeps group 48 out of the vertices; the POLYLINE itself still carries its scale.
  sh->linetype_scale = 1.0;
  // Handles are taken from a range set aside beforehand: one for each vertex and one for the
  // SEQEND, so a polyline with 4 vertices uses 5. Writing more records than were counted would run
  // past that range.
  while (ok && tk_lwpline_read_vertex(&walk, sh, sd)) {
    sh->handle = o.next_expansion;
    tk_handle_increment(&o.next_expansion);
    ok = dxf_write_entity(o, sh, sd);
  }
  // Called before the result is tested, so the walk gets its last step even when a vertex could
  // not be written.
  tk_lwpline_seqend(&walk, sh, sd);
  if (!ok) return 0;
  sh->handle = o.next_expansion;
  tk_handle_increment(&o.next_expansion);
  return dxf_write_entity(o, sh, sd);
}

bool dxf_write_xdata(DxfOut& o, TkBlob* xdata) {
  TkBlob* r = xdata ? blob_open_read(xdata) : nullptr;
  if (!r) return o.ok;
  TkXdataItem item;
  int16_t z = o.numbers.z_flag;
  // Points in extended data are written with their z whatever the drawing's setting is. The old
  // value is restored after the loop, which has no early return for that reason.
  o.numbers.z_flag = 1;
  bool skipping = false;
  while (o.ok && xdata_read_item(r, &item)) {
    const char* text = reinterpret_cast<const char*>(item.value);
    int16_t code = int16_t(item.code);
    // Once an application is unknown, its items are passed over until the next 1001 names another
    // one. An unknown application with three items adds 4 to the count, its name included.
    if (skipping && item.code != 1001) {
      ++o.dropped_xdata_items;
      continue;
    }
    switch (item.code) {
      case 1000:
        dxf_write_caret_string_group(o, code, text);
        break;
      case 1001: {
        TkHandle app;
        // The value is a plain byte buffer, so handles and numbers are copied out of it and not
        // read through a cast pointer, which could be misaligned.
        std::memcpy(app.bytes, item.value, 8);
        // Items of an application the drawing has no APPID record for cannot be
        // named in the file: they are left out, not the whole save (a DXF reader
        // meets table records' extended data before the APPID table and keeps
        // such items).
        const DxfName* n = dxf_name_of(o.appids, app);
        skipping = n == nullptr;
        if (n) dxf_write_string_group(o, code, n->name.c_str());
        else ++o.dropped_xdata_items;
        break;
      }
      case 1002:
        dxf_write_char_group(o, code, xdata_opens(&item) ? '{' : '}');
        break;
      case 1003: {
        TkHandle layer;
        std::memcpy(layer.bytes, item.value, 8);
        const DxfName* n = tk_handle_is_null(&layer) ? nullptr : dxf_name_of(o.layers, layer);
        if (n) dxf_write_string_group(o, code, n->name.c_str());
        break;
      }
      case 1004: {
        // A group holds at most 127 bytes: a longer chunk goes out as several that follow
        // each other, none cut.
        size_t n = item.length < sizeof item.value ? item.length : sizeof item.value;
        size_t at = 0;
        // A chunk of 300 bytes becomes three groups of 127, 127 and 46 bytes. The test stands at
        // the end of the loop so that an empty chunk still yields one empty group.
        do {
          size_t piece = n - at > 127 ? 127 : n - at;
          dxf_write_binary_group(o, code, item.value + at, piece);
          at += piece;
        } while (at < n);
        break;
      }
      case 1005: {
        TkHandle handle;
        std::memcpy(handle.bytes, item.value, 8);
        dxf_write_handle_group(o, code, handle);
        break;
      }
      case 1010:
      case 1011:
      case 1012:
      case 1013: {
        double p[3];
        std::memcpy(p, item.value, 24);
        dxf_write_point(o, code, p);
        break;
      }
      case 1040:
      case 1041:
      case 1042: {
        double v;
        std::memcpy(&v, item.value, 8);
        dxf_write_real_group(o, code, v);
        break;
      }
      case 1070: {
        int16_t v;
        std::memcpy(&v, item.value, 2);
        dxf_write_short_group(o, code, v);
        break;
      }
      case 1071: {
        int32_t v;
        std::memcpy(&v, item.value, 4);
        dxf_write_long_group(o, code, v);
        break;
      }
      default:
        break;
    }
  }
  o.numbers.z_flag = z;
  blob_close(r);
  return o.ok;
}
