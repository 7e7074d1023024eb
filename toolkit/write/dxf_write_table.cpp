// The TABLES, CLASSES and OBJECTS sections of a DXF file: the table heads and
// the records of every symbol table, the CLASS records, and the objects the
// database keeps in fields (dictionaries, multiline styles, groups, plot
// settings, layouts). Objects the writer has no record for are left out and
// counted, never written half.
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "framework/KeyedHash.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/group_desc.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/proxy_data.h"
#include "toolkit/write/dxf_write.h"
#include "toolkit/write/save.h"

namespace {

// Version numbers rise with the release: 5 is AC1012 and 7 is R2000 (AC1015). From 5 on, records
// carry handles, owners and subclass markers; below it they hold only their plain groups.
bool is_new(const DxfOut& o) { return o.version >= 5; }
// Handles are compared as eight raw bytes, so two null handles count as the same.
bool same(const TkHandle& a, const TkHandle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }

// Writes up to count handles, stored back to back at eight bytes each, all under the one group
// code. A null blob writes nothing, and a blob shorter than the count ends the list at the last
// whole handle.
void handles_blob(DxfOut& o, int16_t code, TkBlob* blob, uint32_t count) {
  TkBlob* r = blob ? blob_open_read(blob) : nullptr;
  for (uint32_t i = 0; r && o.ok && i < count; ++i) {
    TkHandle h{};
    if (!blob_read(r, h.bytes, 8)) break;
    dxf_write_handle_group(o, code, h);
  }
  if (r) blob_close(r);
}

// The two 102 groups open and close a bracketed list and have to stay paired. With no reactors the
// brackets are left out too, so no empty list appears.
void reactors(DxfOut& o, uint32_t count, TkBlob* blob) {
  if (count == 0 || !blob) return;
  dxf_write_string_group(o, 102, "{ACAD_REACTORS");
  handles_blob(o, 330, blob, count);
  dxf_write_string_group(o, 102, "}");
}

// Opens a table. The count goes out before any record, so the caller has to know beforehand how
// many records will follow.
void table_head(DxfOut& o, const char* name, int32_t count, const TkHandle& control) {
  dxf_write_string_group(o, 0, "TABLE");
  dxf_write_string_group(o, 2, name);
  // record_head writes this handle as the owner of each record, so table_head has to run before
  // the first record of its table.
  o.table_control = control;
  if (is_new(o)) {
    dxf_write_handle_group(o, 5, control);
    // The null handle as owner says that the table belongs to no other object.
    dxf_write_handle_group(o, 330, TkHandle{});
    dxf_write_string_group(o, 100, "AcDbSymbolTable");
  }
  dxf_write_short_group(o, 70, int16_t(count));
  // From R2000 the DIMSTYLE table has a second subclass marker of its own, with a group 71 that is
  // written here as 0.
  if (o.version >= 7 && std::strcmp(name, "DIMSTYLE") == 0) {
    dxf_write_string_group(o, 100, "AcDbDimStyleTable");
    dxf_write_short_group(o, 71, 0);
  }
}

// Starts a table record. Before AC1012 that is only the type name; afterwards come the handle, the
// extension dictionary, the reactors, the owner and two subclass markers, in that order. The
// handle code is 5 except for DIMSTYLE, which passes 105 because its records use group 5 for a
// block name before R2000.
void record_head(DxfOut& o, const char* type, const char* word, const TkHandle& handle,
                 const TkHandle& xdict, uint32_t reactor_count, TkBlob* reactor_blob,
                 int16_t handle_code = 5) {
  dxf_write_string_group(o, 0, type);
  if (!is_new(o)) return;
  dxf_write_handle_group(o, handle_code, handle);
  if (!tk_handle_is_null(&xdict)) {
    dxf_write_string_group(o, 102, "{ACAD_XDICTIONARY");
    dxf_write_handle_group(o, 360, xdict);
    dxf_write_string_group(o, 102, "}");
  }
  reactors(o, reactor_count, reactor_blob);
  // The owner is the control handle that the last table_head left in the writer. If that handle is
  // null, the record goes out without an owner group.
  if (!tk_handle_is_null(&o.table_control)) dxf_write_handle_group(o, 330, o.table_control);
  dxf_write_string_group(o, 100, "AcDbSymbolTableRecord");
  char marker[64];
  // The word is the middle of the class name and can differ from the table's name: Linetype gives
  // AcDbLinetypeTableRecord, and the APPID table passes RegApp to get AcDbRegAppTableRecord.
  std::snprintf(marker, sizeof marker, "AcDb%sTableRecord", word);
  dxf_write_string_group(o, 100, marker);
}

// Only the newer layout gives table records their extended data.
void record_xdata(DxfOut& o, TkBlob* xdata) {
  if (xdata && is_new(o)) dxf_write_xdata(o, xdata);
}

// Writes one linetype with its dash pattern. The two special linetypes are recognised by handle,
// not by name, so their stored spelling does not matter from R2000 on.
void write_ltype(DxfOut& o, const TkLinetypeRecord& r, int32_t index) {
  record_head(o, "LTYPE", "Linetype", r.handle, r.xdict, r.reactor_count, r.reactors);
  // R2000 names the two special linetypes in mixed case, as its readers expect.
  const char* name = r.name;
  if (o.version >= 7 && same(r.handle, o.bylayer)) name = "ByLayer";
  if (o.version >= 7 && same(r.handle, o.byblock)) name = "ByBlock";
  dxf_write_name_group(o, 2, name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_string_group(o, 3, r.description);
  // Group 72 holds the character code of the alignment letter. A record without one gets 65, the
  // letter A.
  dxf_write_short_group(o, 72, r.alignment ? r.alignment : 65);
  // The element count is brought into the range 0 to TK_DASH_ELEMENTS before it is written, so
  // that group 73 agrees with the number of elements the loop puts out and the loop stays inside
  // the array.
  int16_t n = r.element_count < 0                  ? 0
              : r.element_count > TK_DASH_ELEMENTS ? TK_DASH_ELEMENTS
                                                   : r.element_count;
  dxf_write_short_group(o, 73, n);
  dxf_write_real_group(o, 40, r.pattern_length);
  for (int i = 0; i < n && o.ok; ++i) {
    const TkDashElement& e = r.elements[i];
    dxf_write_real_group(o, 49, e.length);
    // Before AC1012 an element is its length alone, so the shape and text groups are skipped.
    if (!is_new(o)) continue;
    dxf_write_short_group(o, 74, int16_t(e.shape_flags));
    // A flag value of 0 is a plain dash, dot or gap. It ends after group 74, since the style,
    // scale, rotation and offsets matter only to an embedded shape or text.
    if (!e.shape_flags) continue;
    dxf_write_short_group(o, 75, int16_t(e.shape));
    dxf_write_handle_group(o, 340, e.text_style);
    dxf_write_real_group(o, 46, e.scale);
    dxf_write_angle_group(o, 50, e.rotation);
    dxf_write_real_group(o, 44, e.x_offset);
    dxf_write_real_group(o, 45, e.y_offset);
    // Flag bit 2 marks an element that carries text. text_index is an offset into dash_texts, the
    // text store shared by the record's elements, and an offset at or past its end writes no group
    // 9. The copy is cut to 255 characters.
    if ((e.shape_flags & 2) && e.text_index < sizeof r.dash_texts) {
      char text[256];
      std::snprintf(text, sizeof text, "%s", r.dash_texts + e.text_index);
      dxf_write_string_group(o, 9, text);
    }
  }
  record_xdata(o, r.xdata);
}

// The record is taken by value because a missing linetype is filled in on the copy, which leaves
// the caller's record as it was. The table loop does not use the result: a failure reaches it
// through o.ok, which stops the loop before the next layer.
bool write_layer(DxfOut& o, TkLayerRecord r, int32_t index) {
  // From AC1012 a layer without a linetype is given the drawing's continuous one, so that the
  // lookup below can yield that record's name and index.
  if (is_new(o) && tk_handle_is_null(&r.linetype)) r.linetype = o.continuous;
  int32_t ltype_index = 0;
  // The linetype is resolved before the record head is written, so an unknown handle fails without
  // leaving half a layer behind. A null handle that finds no name is no error and becomes
  // CONTINUOUS with index 0.
  const char* ltype = dxf_ltype_name(o, r.linetype, &ltype_index);
  if (!ltype) {
    if (!tk_handle_is_null(&r.linetype)) {
      (void)tk_fail(TK_ERR_RESOLVE_LTYPE);
      return o.ok = false;
    }
    ltype = "CONTINUOUS";
  }
  record_head(o, "LAYER", "Layer", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_short_group(o, 62, r.color);
  dxf_write_name_group(o, 6, ltype, ltype_index);
  if (o.version >= 7) {
    // The layer DEFPOINTS is written as not plotted whatever its record says; other layers keep
    // their own plot flag.
    int8_t plot = int8_t(tk_name_compare(r.name, "DEFPOINTS") == 0 ? 0 : r.plot);
    dxf_write_byte_group(o, 290, plot);
    dxf_write_short_group(o, 370, r.lineweight);
    dxf_write_handle_group(o, 390, r.plot_style);
  }
  record_xdata(o, r.xdata);
  return o.ok;
}

void write_style(DxfOut& o, const TkTextStyleRecord& r, int32_t index) {
  record_head(o, "STYLE", "TextStyle", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_real_group(o, 40, r.height);
  dxf_write_real_group(o, 41, r.width_factor);
  dxf_write_angle_group(o, 50, r.oblique_angle);
  dxf_write_short_group(o, 71, r.generation_flags);
  dxf_write_real_group(o, 42, r.last_height);
  dxf_write_string_group(o, 3, r.font_file);
  dxf_write_string_group(o, 4, r.bigfont_file);
}

void write_view(DxfOut& o, const TkViewRecord& r, int32_t index) {
  record_head(o, "VIEW", "View", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_real_group(o, 40, r.height);
  dxf_write_point2(o, 10, r.center);
  dxf_write_real_group(o, 41, r.width);
  dxf_write_point3(o, 11, r.direction);
  // Records below version 3 end with the view's size and direction; the target, lens, clipping,
  // twist and mode groups start here.
  if (o.version >= 3) {
    dxf_write_point3(o, 12, r.target);
    dxf_write_real_group(o, 42, r.lens_length);
    dxf_write_real_group(o, 43, r.front_clip);
    dxf_write_real_group(o, 44, r.back_clip);
    dxf_write_angle_group(o, 50, r.twist);
    dxf_write_short_group(o, 71, r.view_mode);
  }
  if (o.version >= 7) {
    dxf_write_short_group(o, 281, r.render_mode);
    dxf_write_short_group(o, 72, r.ucs_associated);
    dxf_write_point3_16(o, 110, r.ucs_origin);
    dxf_write_point3_16(o, 111, r.ucs_x_axis);
    dxf_write_point3_16(o, 112, r.ucs_y_axis);
    // The UCS groups follow only when group 72 was written as 1. With any other value the view has
    // no UCS of its own, and the origin and axes above stand alone.
    if (r.ucs_associated == 1) {
      dxf_write_short_group(o, 79, r.ortho_type);
      dxf_write_real_group(o, 146, r.elevation);
      dxf_write_handle_group(o, 345, r.ucs);
      dxf_write_handle_group(o, 346, r.base_ucs);
    }
  }
}

// The origin and axes go to every release that has this table. The orthographic type and the
// elevation are added from R2000.
void write_ucs(DxfOut& o, const TkUcsRecord& r, int32_t index) {
  record_head(o, "UCS", "UCS", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_point3_16(o, 10, r.origin);
  dxf_write_point3_16(o, 11, r.x_axis);
  dxf_write_point3_16(o, 12, r.y_axis);
  if (o.version >= 7) {
    dxf_write_short_group(o, 79, r.ortho_type);
    dxf_write_real_group(o, 146, r.elevation);
    // A base UCS is named only for an orthographic type other than 0. In the same way, groups 71
    // and 13 come as a pair, and only when the record has an orthographic view.
    if (r.ortho_type) dxf_write_handle_group(o, 346, r.base_ucs);
    if (r.ortho_view) {
      dxf_write_short_group(o, 71, r.ortho_view);
      dxf_write_point3_16(o, 13, r.ortho_origin);
    }
  }
}

void write_vport(DxfOut& o, const TkVportRecord& r, int32_t index) {
  // The table is called VPORT but its record class is built from Viewport, giving
  // AcDbViewportTableRecord.
  record_head(o, "VPORT", "Viewport", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_point2(o, 10, r.lower_left);
  dxf_write_point2(o, 11, r.upper_right);
  dxf_write_point2(o, 12, r.center);
  dxf_write_point2(o, 13, r.snap_base);
  dxf_write_point2(o, 14, r.snap_spacing);
  dxf_write_point2(o, 15, r.grid_spacing);
  dxf_write_point3(o, 16, r.direction);
  dxf_write_point3(o, 17, r.target);
  dxf_write_real_group(o, 40, r.height);
  dxf_write_real_group(o, 41, r.aspect_ratio);
  dxf_write_real_group(o, 42, r.lens_length);
  dxf_write_real_group(o, 43, r.front_clip);
  dxf_write_real_group(o, 44, r.back_clip);
  dxf_write_angle_group(o, 50, r.snap_angle);
  dxf_write_angle_group(o, 51, r.twist);
  dxf_write_short_group(o, 71, r.view_mode);
  dxf_write_short_group(o, 72, r.circle_zoom);
  dxf_write_short_group(o, 73, r.fast_zoom);
  dxf_write_short_group(o, 74, r.ucs_icon);
  dxf_write_short_group(o, 75, r.snap_on);
  dxf_write_short_group(o, 76, r.grid_on);
  dxf_write_short_group(o, 77, r.snap_style);
  dxf_write_short_group(o, 78, r.snap_isopair);
  // From R2000 a viewport carries its own UCS in full. These groups are written without a
  // condition, whereas write_view makes the handles depend on ucs_associated.
  if (o.version >= 7) {
    dxf_write_short_group(o, 281, r.render_mode);
    dxf_write_short_group(o, 65, r.ucs_per_viewport);
    dxf_write_point3_16(o, 110, r.ucs_origin);
    dxf_write_point3_16(o, 111, r.ucs_x_axis);
    dxf_write_point3_16(o, 112, r.ucs_y_axis);
    dxf_write_handle_group(o, 345, r.ucs);
    dxf_write_handle_group(o, 346, r.base_ucs);
    dxf_write_short_group(o, 79, r.ortho_type);
    dxf_write_real_group(o, 146, r.elevation);
  }
  record_xdata(o, r.xdata);
}

void write_appid(DxfOut& o, const TkAppIdRecord& r) {
  record_head(o, "APPID", "RegApp", r.handle, r.xdict, r.reactor_count, r.reactors);
  dxf_write_string_group(o, 2, r.name);
  dxf_write_short_group(o, 70, r.flags);
  record_xdata(o, r.xdata);
}

// One dimension variable of the record by its group code, through the table the
// reader fills the record with.
void dimvar(DxfOut& o, const TkDimStyleRecord& r, int16_t code) {
  // The descriptor gives the field's offset in the record and the form it is stored in. A code
  // without a descriptor writes nothing, so write_dimstyle can ask for whole ranges of codes.
  const TkGroupDesc* g = tk_group_find(&tk_group_tables[TK_GROUPS_DIMSTYLE], code);
  if (!g) return;
  // The field is reached by byte offset from the start of the record. The wider values below are
  // copied out with memcpy, which avoids reading them through a pointer of the wrong type or
  // alignment.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r) + g->offset;
  switch (g->store) {
    case TK_GROUP_BYTE:
      dxf_write_short_group(o, code, *p);
      break;
    case TK_GROUP_INT16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      dxf_write_short_group(o, code, v);
      break;
    }
    case TK_GROUP_DOUBLE: {
      double v;
      // A descriptor can point into an array of doubles: element 2 is read 16 bytes after the
      // offset. The other stores take their value at the offset itself.
      std::memcpy(&v, p + 8 * g->element, 8);
      dxf_write_real_group(o, code, v);
      break;
    }
    case TK_GROUP_ANGLE: {
      double v;
      std::memcpy(&v, p, 8);
      dxf_write_angle_group(o, code, v);
      break;
    }
    case TK_GROUP_TEXT:
      dxf_write_string_group(o, code, reinterpret_cast<const char*>(p));
      break;
    case TK_GROUP_HANDLE:
    // Names of this store are held in the record as handles, so both kinds are copied and written
    // as eight handle bytes.
    case TK_GROUP_NAME: {
      TkHandle h;
      std::memcpy(h.bytes, p, 8);
      dxf_write_handle_group(o, code, h);
      break;
    }
    default:
      break;
  }
}

// Writes a dimension style in order of group code, with the release deciding which codes exist.
// Most values go through dimvar; the text, block and text style references need forms of their own
// and are written directly.
void write_dimstyle(DxfOut& o, const TkDimStyleRecord& r, int32_t index) {
  record_head(o, "DIMSTYLE", "DimStyle", r.handle, r.xdict, r.reactor_count, r.reactors, 105);
  dxf_write_name_group(o, 2, r.name, index);
  dxf_write_short_group(o, 70, r.flags);
  dxf_write_string_group(o, 3, r.dimpost);
  dxf_write_string_group(o, 4, r.dimapost);
  // Before R2000 the three arrow blocks are given by name in groups 5, 6 and 7; from R2000 they go
  // out as handles in 342 to 344 further down. A null handle, or one without an entry in the block
  // names, gives an empty name.
  if (o.version < 7) {
    const TkHandle* blocks[3] = {&r.dimblk, &r.dimblk1, &r.dimblk2};
    for (int i = 0; i < 3; ++i) {
      const DxfName* n = tk_handle_is_null(blocks[i]) ? nullptr : dxf_name_of(o.blocks, *blocks[i]);
      dxf_write_string_group(o, int16_t(5 + i), n ? n->name.c_str() : "");
    }
  }
  for (int16_t c = 40; c <= 48; ++c) dimvar(o, r, c);
  for (int16_t c = 71; c <= 78; ++c) dimvar(o, r, c);
  // Code 79 lies just past the range above and is held back before R2000. Codes 148 and 179 are
  // treated the same way after their ranges.
  if (o.version >= 7) dimvar(o, r, 79);
  for (int16_t c = 140; c <= 147; ++c) dimvar(o, r, c);
  if (o.version >= 7) dimvar(o, r, 148);
  for (int16_t c = 170; c <= 178; ++c) dimvar(o, r, c);
  if (o.version >= 7) dimvar(o, r, 179);
  // Releases before AC1012 end here, so a test for a version below 7 further down means versions 5
  // and 6 only.
  if (!is_new(o)) return;
  // Codes 270 and 287 are the reverse of the others: they are written for versions 5 and 6 and
  // dropped from R2000 on.
  if (o.version < 7) dimvar(o, r, 270);
  for (int16_t c = 271; c <= 275; ++c) dimvar(o, r, c);
  if (o.version >= 7)
    for (int16_t c = 276; c <= 279; ++c) dimvar(o, r, c);
  for (int16_t c = 280; c <= 286; ++c) dimvar(o, r, c);
  if (o.version < 7) dimvar(o, r, 287);
  dimvar(o, r, 288);
  if (o.version >= 7) dimvar(o, r, 289);
  dxf_write_handle_group(o, 340, r.dimtxsty);
  if (o.version >= 7) {
    dxf_write_handle_group(o, 341, r.dimldrblk);
    dxf_write_handle_group(o, 342, r.dimblk);
    dxf_write_handle_group(o, 343, r.dimblk1);
    dxf_write_handle_group(o, 344, r.dimblk2);
    dxf_write_short_group(o, 371, r.dimlwd);
    dxf_write_short_group(o, 372, r.dimlwe);
  }
}

// The name is passed apart from the record because the caller may write a block under another name
// than the stored one.
void write_block_record(DxfOut& o, const TkBlockRecord& r, const std::string& name, int32_t index) {
  TkHandle none{};
  // The block record goes out with no extension dictionary and no reactors, so the head gets a
  // null handle and an empty list.
  record_head(o, "BLOCK_RECORD", "Block", r.handle, none, 0, nullptr);
  // The last argument is true when either of the flag bits 4 and 8 is set (0x0C is 4 + 8).
  dxf_write_block_name_group(o, 2, name.c_str(), index, (r.flags & 0x0C) != 0);
  if (o.version >= 7) {
    dxf_write_handle_group(o, 340, r.layout);
    // The block's preview image, as the file it was read from gave it.
    if (r.first_blob) dxf_write_blob_chunks(o, r.first_blob, 310, 127);
    std::vector<TkHandle> inserts;
    // The inserts are collected completely before the bracket is opened, so a failure here cannot
    // leave an unclosed 102 group. It clears o.ok, which stops the rest of the output.
    if (!writer_block_inserts(o.d, r, &inserts)) {
      o.ok = false;
      return;
    }
    if (!inserts.empty()) {
      dxf_write_string_group(o, 102, "{BLKREFS");
      for (const TkHandle& insert : inserts) dxf_write_handle_group(o, 331, insert);
      dxf_write_string_group(o, 102, "}");
    }
  }
}

// The common shape of a table: head, records, ENDTAB. The caller rewinds the list first, and count
// should be what next will yield, because the head is written before any record is read. One
// Record is reused for the whole table, so write must not keep a reference to it. The index runs
// from 0 in list order.
template <typename Record, typename Next, typename Write>
bool table(DxfOut& o, const char* name, const TkHandle& control, int32_t count, Next next,
           Write write) {
  table_head(o, name, count, control);
  Record r;
  for (int32_t index = 0; o.ok && next(&r); ++index) write(r, index);
  dxf_write_string_group(o, 0, "ENDTAB");
  return o.ok;
}

// A class as the older releases declare it: its DXF name, then the application text and the proxy
// flags that dxf_write_classes_section puts in place of those in the drawing's own record.
struct WellKnown {
  const char* name;
  const char* application;
  int16_t proxy;
};

// What releases before AC1015 say about the classes they know.
const WellKnown kWellKnown[] = {
    {"LWPOLYLINE", "\"AutoCAD\"", 0},
    {"IMAGE", "ISM", 127},
    {"OLE2FRAME", "\"\"", 0},
    {"HATCH", "\"ACAD_SEDONA\"", 0},
    {"DICTIONARYVAR", "\"AutoCAD\"", 0},
    {"RASTERVARIABLES", "ISM", 0},
    {"IMAGEDEF", "ISM", 0},
    {"IMAGEDEF_REACTOR", "ISM", 1},
    {"IDBUFFER", "\"Acad\"", 0},
    {"SPATIAL_FILTER", "\"Acad\"", 0},
    {"LAYER_INDEX", "\"Acad\"", 0},
    {"SPATIAL_INDEX", "\"Acad\"", 0},
    {"XRECORD", "\"<Built In>\"", 0},
    {"SORTENTSTABLE", "\"AutoCAD\"", 0},
    {"OBJECT_PTR", "\"ASE-LPNTableRecord\"", 1},
    {"LAYOUT", "\"AutoCAD 2000\"", 1},
    {"PLOTSETTINGS", "\"AutoCAD 2000\"", 1},
    {"ACDBDICTIONARYWDFLT", "\"AutoCAD 2000\"", 1},
    {"ACDBPLACEHOLDER", "\"AutoCAD 2000\"", 1},
    {"VBA_PROJECT", "\"acadvba\"", 1},
    {"WIPEOUT", "WipeOut|AutoCAD Express Tool|expresstools@vellview.invalid", 127},
    {"WIPEOUTVARIABLES", "WipeOut|AutoCAD Express Tool|expresstools@vellview.invalid", 0},
    {"RTEXT", "RText|AutoCAD Express Tool|expresstools@vellview.invalid", 0},
    {"ARCALIGNEDTEXT", "ATEXT|AutoCAD Express Tool|expresstools@vellview.invalid", 0},
};

// Tells the entries that write_dictionary leaves out of the named-object dictionary before R2000.
// Dictionaries other than that one may hold these names and keep them.
bool omitted_before_r2000(const char* name) {
  static const char* const names[] = {"ACAD_LAYOUT", "ACAD_PLOTSETTINGS", "ACAD_WIPEOUT_VARS",
                                      "ACAD_PLOTSTYLENAME", "ACDBHEADERROUNDTRIPXREC"};
  for (const char* n : names)
    if (tk_name_compare(name, n) == 0) return true;
  return false;
}

// The owner an object names: its own record's when that is an object or record the file holds,
// else the dictionary that lists it; the named-object dictionary is owned by nobody ("0").
TkHandle object_owner(DxfOut& o, const TkObjectHeader& h) {
  // This test comes first, so the root is written with a null owner even if its record names one.
  if (same(h.handle, o.d->named_objects)) return TkHandle{};
  if (!tk_handle_is_null(&h.owner)) return h.owner;
  // A dictionary of block references belongs to the block record that refers to it.
  for (const TkLink* l = list_first(&o.d->blocks); h.type == TK_OBJ_DICTIONARY && l; l = l->next) {
    // The scan over the blocks runs only for dictionaries that name no owner. A block list link
    // may carry no record, hence the null test.
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b && same(b->blkrefs_dictionary, h.handle)) return b->handle;
  }
  // The map is filled by survey_objects before the section is written. An object that no
  // dictionary lists gets the null handle.
  auto found = o.dictionary_owners.find(dxf_handle_key(h.handle));
  return found == o.dictionary_owners.end() ? TkHandle{} : found->second;
}

// Starts an object, in a fixed order: type, handle, reactors, owner, then the first subclass
// marker. There is no release test here, so whether an object belongs in the release has to be
// decided before this call. A null or empty marker writes no group 100.
void object_head(DxfOut& o, const char* name, const TkObjectHeader& h, const char* marker) {
  dxf_write_string_group(o, 0, name);
  dxf_write_handle_group(o, 5, h.handle);
  reactors(o, h.reactor_count, h.reactors);
  dxf_write_handle_group(o, 330, object_owner(o, h));
  if (marker && *marker) dxf_write_string_group(o, 100, marker);
}

// Returns false only for the layout dictionary before R2000, and does so before any output, so the
// caller can count it as left out. A write failure still returns true and shows in o.ok.
bool write_dictionary(DxfOut& o, const TkObjectHeader& h, const TkDictionaryData& dict) {
  if (o.version < 7 && same(h.handle, o.d->layout_dictionary)) return false;
  (void)tk_fail(TK_ERR_WRITE_DICTIONARY);
  object_head(o, "DICTIONARY", h, "AcDbDictionary");
  if (o.version >= 7) {
    dxf_write_short_group(o, 280, dict.hard_owner);
    dxf_write_short_group(o, 281, dict.cloning);
  }
  bool named = same(h.handle, o.d->named_objects);
  TkBlob* r = dict.entries ? blob_open_read(dict.entries) : nullptr;
  TkDictEntry e;
  for (uint32_t i = 0; o.ok && r && i < dict.entry_count && tk_dict_entry_read(r, &e); ++i) {
    if (o.version < 7 && named && omitted_before_r2000(e.name)) continue;
    // An entry leads to a record the file holds: not to one it leaves out, nor to a handle no
    // record of the drawing has (an object its reader could not keep).
    if (!dxf_object_will_be_written(o, e.object) || !hidx_lookup(&o.d->index, &e.object))
      continue;
    // Names are put in upper case only after the omission test has seen them as stored. The copy
    // in e is changed, not the drawing's dictionary.
    if (o.version < 7) tk_str_upper(e.name);
    dxf_write_string_group(o, 3, e.name);
    // In version 6 the ACAD_BLKREFS entry is written with the hard owner code 360, and the rest
    // use 350. The plain strcmp is enough because the name was put in upper case just above.
    bool hard = o.version == 6 && std::strcmp(e.name, "ACAD_BLKREFS") == 0;
    dxf_write_handle_group(o, hard ? 360 : 350, e.object);
  }
  if (r) blob_close(r);
  // The dictionary error was set on entry as the one to report if a write fails on the way. It is
  // cleared only when everything went out; otherwise it stays as the last error.
  if (o.ok) (void)tk_fail(TK_ERR_NONE);
  return true;
}

// Writes a multiline style and its elements. The index counts these styles from 0 over the section
// and accompanies the name, as the record index does in the tables.
bool write_mlinestyle(DxfOut& o, const TkObjectHeader& h, const TkMlineStyleData& m,
                      int32_t index) {
  object_head(o, "MLINESTYLE", h, "AcDbMlineStyle");
  dxf_write_name_group(o, 2, m.name, index);
  dxf_write_short_group(o, 70, m.flags);
  dxf_write_string_group(o, 3, m.description);
  dxf_write_short_group(o, 62, m.fill_colour);
  dxf_write_angle_group(o, 51, m.start_angle);
  dxf_write_angle_group(o, 52, m.end_angle);
  dxf_write_short_group(o, 71, int16_t(m.element_count));
  TkBlob* r = m.elements ? blob_open_read(m.elements) : nullptr;
  for (uint16_t i = 0; o.ok && i < m.element_count; ++i) {
    TkMlineElement e;
    // A missing blob fails here as well, unless the element count is 0, in which case the loop
    // does not run.
    if (!r || !blob_read(r, &e, sizeof e)) {
      // Fewer elements than the count says: the record would not be read back.
      (void)tk_fail(TK_ERR_GENERAL);
      o.ok = false;
      break;
    }
    dxf_write_real_group(o, 49, e.offset);
    dxf_write_short_group(o, 62, e.colour);
    std::string name;
    // An element refers to its linetype by position. 32767 and 32766 stand for the two special
    // linetypes and must be tested first, or they would be taken for places in the list.
    if (e.linetype == 32767) {
      name = "BYLAYER";
    } else if (e.linetype == 32766) {
      name = "BYBLOCK";
    } else {
      // The list is walked from its start for each element, so a value of 2 takes the name of the
      // third linetype. If the list ends earlier the name stays empty. The walk moves the
      // drawing's linetype cursor, so it must not run inside another loop over linetypes.
      TkLinetypeRecord lt;
      tk_ltype_rewind(o.d);
      for (int k = 0; k <= e.linetype && tk_ltype_next(o.d, &lt); ++k)
        if (k == e.linetype) name = lt.name;
    }
    dxf_write_name_group(o, 6, name.c_str(), e.linetype);
  }
  if (r) blob_close(r);
  return true;
}

// Writes the groups shared by a PLOTSETTINGS object and the first part of a LAYOUT. The caller
// writes the head and its AcDbPlotSettings marker.
void write_plot_settings(DxfOut& o, const TkPlotSettings& p) {
  dxf_write_string_group(o, 1, p.page_setup);
  dxf_write_string_group(o, 2, p.printer);
  dxf_write_string_group(o, 4, p.paper_size);
  dxf_write_string_group(o, 6, p.plot_view);
  // The order of the array fixes the group codes, 40 plus the position: paper_width at position 4
  // becomes group 44 and window_min[0] at position 8 becomes 48. The four values of the next array
  // become 140 to 143 in the same way.
  const double reals[10] = {p.margins[0],    p.margins[1],   p.margins[2], p.margins[3],
                            p.paper_width,   p.paper_height, p.origin[0],  p.origin[1],
                            p.window_min[0], p.window_min[1]};
  for (int i = 0; i < 10; ++i) dxf_write_real_group(o, int16_t(40 + i), reals[i]);
  const double more[4] = {p.window_max[0], p.window_max[1], p.real_world_units, p.drawing_units};
  for (int i = 0; i < 4; ++i) dxf_write_real_group(o, int16_t(140 + i), more[i]);
  dxf_write_short_group(o, 70, p.layout_flags);
  dxf_write_short_group(o, 72, p.paper_units);
  dxf_write_short_group(o, 73, p.rotation);
  dxf_write_short_group(o, 74, p.plot_type);
  dxf_write_string_group(o, 7, p.style_sheet);
  dxf_write_short_group(o, 75, p.scale_type);
  dxf_write_real_group(o, 147, p.scale_factor);
  dxf_write_real_group(o, 148, p.image_origin[0]);
  dxf_write_real_group(o, 149, p.image_origin[1]);
}

bool write_layout(DxfOut& o, const TkObjectHeader& h, const TkLayoutData& l) {
  object_head(o, "LAYOUT", h, "AcDbPlotSettings");
  write_plot_settings(o, l.plot);
  // The marker separates two sets of groups that reuse codes: 1 is the page setup before it and
  // the layout's name after it, and 70 is the plot flags before and the layout flags after.
  dxf_write_string_group(o, 100, "AcDbLayout");
  dxf_write_string_group(o, 1, l.name);
  dxf_write_short_group(o, 70, l.flags);
  dxf_write_short_group(o, 71, l.tab_order);
  dxf_write_point2(o, 10, l.limits_min);
  dxf_write_point2(o, 11, l.limits_max);
  dxf_write_point3(o, 12, l.insertion_base);
  dxf_write_point3(o, 14, l.extents_min);
  dxf_write_point3(o, 15, l.extents_max);
  dxf_write_real_group(o, 146, l.elevation);
  dxf_write_point3(o, 13, l.ucs_origin);
  dxf_write_point3(o, 16, l.ucs_x_axis);
  dxf_write_point3(o, 17, l.ucs_y_axis);
  dxf_write_short_group(o, 76, l.ortho_type);
  // This 330 names the layout's block record. The 330 written by object_head is the owner, so the
  // two are told apart by the marker between them.
  dxf_write_handle_group(o, 330, l.block_record);
  dxf_write_handle_group(o, 331, l.last_viewport);
  dxf_write_handle_group(o, 345, l.named_ucs);
  dxf_write_handle_group(o, 346, l.base_ucs);
  return true;
}

// An index's time stamp as the day number with the day's fraction.
void index_stamp(DxfOut& o, const TkIndexStamp& stamp) {
  // The factor is one divided by the 86,400,000 milliseconds of a day: 43,200,000 milliseconds,
  // which is noon, adds 0.5 to the day number.
  dxf_write_real_group(o, 40, stamp.days + stamp.msec * 1.1574074074074074e-8);
}

// Each entry of a layer index: its layer name, the handle of its id buffer and its count. A
// short entries blob ends the list rather than inventing names.
void layer_index_entries(DxfOut& o, const TkLayerIndexData& x) {
  TkBlob* entries = x.entries ? blob_open_read(x.entries) : nullptr;
  TkBlob* handles = x.handles ? blob_open_read(x.handles) : nullptr;
  for (uint32_t i = 0; o.ok && entries && i < x.entry_count; ++i) {
    int32_t count = 0;
    uint16_t n = 0;
    char name[TK_OBJECT_NAME_SIZE] = {};
    // An entry is a 4-byte count, a 2-byte name length and that many characters without a
    // terminator. The length must be less than the buffer, and the buffer starts zeroed, so the
    // name always ends in a zero. A length of 0 is a valid empty name.
    if (!blob_read(entries, &count, 4) || !blob_read(entries, &n, 2) || n >= sizeof name ||
        (n && !blob_read(entries, name, n)))
      break;
    TkHandle id{};
    // The handles lie in a blob of their own. If it is absent or too short the entry is still
    // written, with a null handle, so that each name keeps its count.
    if (handles && !blob_read(handles, id.bytes, 8)) id = TkHandle{};
    dxf_write_string_group(o, 8, name);
    dxf_write_handle_group(o, 360, id);
    dxf_write_long_group(o, 90, count);
  }
  if (handles) blob_close(handles);
  if (entries) blob_close(entries);
}

// The two blobs run in parallel: entity i in one belongs to sort handle i in the other. Both are
// read before either is written, so a short blob ends the list at a whole pair, and nothing is
// written if one of them is absent.
void sortents_entries(DxfOut& o, const TkSortEntsTableData& t) {
  TkBlob* entities = t.entity_handles ? blob_open_read(t.entity_handles) : nullptr;
  TkBlob* sorts = t.sort_handles ? blob_open_read(t.sort_handles) : nullptr;
  for (uint32_t i = 0; o.ok && entities && sorts && i < t.count; ++i) {
    TkHandle entity{}, sort{};
    if (!blob_read(entities, entity.bytes, 8) || !blob_read(sorts, sort.bytes, 8)) break;
    dxf_write_handle_group(o, 331, entity);
    dxf_write_handle_group(o, 5, sort);
  }
  if (sorts) blob_close(sorts);
  if (entities) blob_close(entities);
}

// Writes the boundary, the clipping planes and two transforms. The transforms come last, as 24
// groups of the same code 40, so only their order identifies them. Each is transposed on the way
// out: the second value written is stored element 3, and the fifth is stored element 1.
void spatial_filter(DxfOut& o, const TkSpatialFilterData& f) {
  dxf_write_string_group(o, 100, "AcDbSpatialFilter");
  dxf_write_short_group(o, 70, f.point_count);
  TkBlob* r = f.points ? blob_open_read(f.points) : nullptr;
  for (int16_t i = 0; o.ok && r && i < f.point_count; ++i) {
    double p[2];
    // A points blob shorter than the count ends the boundary early, and the groups after it are
    // still written.
    if (!blob_read(r, p, sizeof p)) break;
    dxf_write_point2(o, 10, p);
  }
  if (r) blob_close(r);
  dxf_write_point3(o, 210, f.extrusion);
  dxf_write_point3(o, 11, f.origin);
  dxf_write_short_group(o, 71, f.display_boundary);
  dxf_write_short_group(o, 72, f.front_clip);
  dxf_write_real_group(o, 40, f.front_distance);
  dxf_write_short_group(o, 73, f.back_clip);
  dxf_write_real_group(o, 41, f.back_distance);
  // Kept as four rows of three; the file holds three rows of four.
  for (const double* t : {f.inverse_block_transform, f.clip_transform})
    for (int v = 0; v < 12; ++v) dxf_write_real_group(o, 40, t[(v % 4) * 3 + v / 4]);
}

// An XRECORD's items in stored order, each in the form its group code gives.
void xrecord_items(DxfOut& o, const TkXrecordData& x) {
  // Each item holds its value as raw bytes, and the ranges of group codes below decide how they
  // are read. The values are copied out with memcpy, since the byte array promises no alignment
  // for wider types.
  TkBlob* r = x.items ? blob_open_read(x.items) : nullptr;
  TkGroupItem item;
  for (uint32_t i = 0; o.ok && r && i < x.item_count && resbuf_read_item(r, &item); ++i) {
    int16_t code = int16_t(item.code);
    uint16_t c = item.code;
    // A point is one stored item with all three coordinates, kept under the code of its x
    // coordinate.
    if ((c >= 10 && c <= 19) || (c >= 1010 && c <= 1019)) {
      double p[3];
      std::memcpy(p, item.value, sizeof p);
      dxf_write_point3(o, code, p);
    } else if (c >= 280 && c <= 289) {
      dxf_write_short_group(o, code, int16_t(item.value[0]));  // a byte of 0 to 255
    } else if (c >= 290 && c <= 299) {
      dxf_write_byte_group(o, code, int8_t(item.value[0]));
    } else if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 279) ||
               (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070)) {
      int16_t v;
      std::memcpy(&v, item.value, 2);
      dxf_write_short_group(o, code, v);
    } else if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) ||
               c == 1071) {
      int32_t v;
      std::memcpy(&v, item.value, 4);
      dxf_write_long_group(o, code, v);
    } else if (c >= 160 && c <= 169) {
      int64_t v;
      std::memcpy(&v, item.value, 8);
      dxf_write_long64_group(o, code, v);
    } else if ((c >= 39 && c <= 59) || (c >= 140 && c <= 149) || (c >= 460 && c <= 469) ||
               (c >= 1039 && c <= 1059)) {
      double v;
      std::memcpy(&v, item.value, 8);
      dxf_write_real_group(o, code, v);
    } else if ((c >= 310 && c <= 319) || c == 1004) {
      // Binary data is the one form written by the item's own length, since it may hold zero
      // bytes.
      dxf_write_binary_group(o, code, item.value, item.length);
    } else if ((c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481) {
      TkHandle h;
      std::memcpy(h.bytes, item.value, 8);
      dxf_write_handle_group(o, code, h);
    } else {
      // Codes that no range above claims, such as 1, 100 or 300, are taken as text. The last byte
      // is set to 0 so that a value filling the whole buffer still ends.
      item.value[sizeof item.value - 1] = 0;
      dxf_write_caret_string_group(o, code, reinterpret_cast<const char*>(item.value));
    }
  }
  if (r) blob_close(r);
}

// The groups the DXF reader kept of an object of a class it does not read, given back in stored
// order: each code, its value in the form the reader gave the code's range, handles of 330 to
// 369 from the reference list. False when the data is not such groups (a DWG file's bits).
bool replay_object_groups(DxfOut& o, const TkObjectHeader& h, const TkRawObjectData& raw,
                          const char* name) {
  // Without data there is nothing to replay, and the caller falls back to a proxy object. The
  // reader is created here and freed on each way out.
  TkBitReader* r = raw.data ? bits_reader_create() : nullptr;
  if (!r) return false;
  if (xd_open_proxy_data(r, raw.data) != 1) {
    bits_reader_free(r);
    return false;
  }
  int32_t flags = 0, type = 0;
  // The data opens with two longs, and both must be read to reach the first group. The second has
  // to equal the object's type for the rest to be taken as groups.
  xd_read_long(r, &flags);
  xd_read_long(r, &type);
  bool groups = !r->past_end && type == h.type;
  if (groups) {
    // The head is written only after the data has been accepted. A false result therefore means
    // that nothing has gone out, and the caller can still write the object in another form.
    object_head(o, name, h, nullptr);
    TkBlob* refs = raw.handles ? blob_open_read(raw.handles) : nullptr;
    std::vector<char> text(TK_PROXY_TEXT_MAX + 1);
    while (o.ok) {
      int16_t code = 0;
      xd_read_short(r, &code);
      // The groups end at the end of the data or at a code of 0 or less.
      if (r->past_end || code <= 0) break;
      uint16_t c = uint16_t(code);
      // A handle code has no value in the data itself: the next entry of the reference list
      // supplies it, in step with the codes. An entry is nine bytes, of which the first eight are
      // the handle. If the list runs out, the replay stops.
      if (c >= 330 && c <= 369) {
        uint8_t ref[9];
        if (!refs || !blob_read(refs, ref, 9)) break;
        TkHandle handle;
        std::memcpy(handle.bytes, ref, 8);
        dxf_write_handle_group(o, code, handle);
      } else if (!dxf_write_stored_group(o, *r, code, &text)) {
        break;
      }
    }
    if (refs) blob_close(refs);
  }
  xd_close_proxy_data(r);
  bits_reader_free(r);
  return groups;
}

// An object whose data is kept raw: a DXF file's groups of a class go back under the class's
// name, also when a DWG file this toolkit wrote carried them in a proxy; any other (a proxy, or
// a DWG file's bits) is written as a proxy object.
int write_raw_object(DxfOut& o, const TkObjectHeader& h, const TkRawObjectData& raw) {
  // A proxy of another program may say its data are not in DWG form without their being groups
  // of this toolkit: such a proxy stays one.
  const bool groups =
      o.d->is_dxf || (raw.groups_format && xd_data_holds_groups(raw.data, h.type) == 1);
  // An object stored as a proxy has no class number of its own to look up, so it goes straight to
  // the proxy form below.
  if (h.type != TK_CLASS_ITEM_OBJECT && groups) {
    // Through the class index: a file sets how many classes and raw objects there are.
    const TkClassRecord* c = class_of_number(o.d, h.type);
    const char* name = c && c->dxf_name[0] ? c->dxf_name : nullptr;
    if (name) {
      // Below version 6 an object of a named class is left out, not turned into a proxy. From
      // version 6 on, one whose data cannot be replayed continues to the proxy form.
      if (o.version < 6) return 0;
      if (replay_object_groups(o, h, raw, name)) return 1;
    }
  }
  // Version 5 uses the older name for such an object, and only its head is written, without class
  // numbers or data.
  if (o.version == 5) {
    object_head(o, "ACAD_ZOMBIE_OBJECT", h, "AcDbZombieObject");
    return 1;
  }
  if (o.version == 6) {
    object_head(o, "ACAD_PROXY_OBJECT", h, "AcDbProxyObject");
  } else {
    object_head(o, "ACAD_PROXY_OBJECT", h, "AcDbProxyObject");
  }
  dxf_write_long_group(o, 90, TK_CLASS_ITEM_OBJECT);
  dxf_write_long_group(o, 91, h.type);
  if (o.version >= 7) {
    dxf_write_long_group(o, 95, 0);
    dxf_write_short_group(o, 70, int16_t(raw.groups_format != 0));
  }
  // The data's length in bits, as a reader takes it; the bytes that hold them.
  int32_t stored = raw.data ? blob_stored_size(raw.data) : 0;
  // The length in bits is limited to what the blob really holds: with 3 bytes stored, a claimed 30
  // bits becomes 24. A negative stored size counts as empty, which also keeps the conversion to
  // unsigned from giving a huge limit.
  uint32_t bits = raw.bit_length;
  if (stored < 0) stored = 0;
  if (bits > uint32_t(stored) * 8u) bits = uint32_t(stored) * 8u;
  dxf_write_long_group(o, 93, int32_t(bits));
  // Rounds up to whole bytes, so 20 bits take 3 bytes.
  uint32_t bytes = (bits + 7) / 8;
  TkBlob* r = raw.data && bytes ? blob_open_read(raw.data) : nullptr;
  // The data goes out in pieces of at most 127 bytes, which is 254 hexadecimal digits in a text
  // file: 300 bytes become pieces of 127, 127 and 46.
  uint8_t piece[127];
  for (uint32_t left = bytes; o.ok && r && left > 0;) {
    uint32_t n = left < sizeof piece ? left : uint32_t(sizeof piece);
    if (!blob_read(r, piece, n)) break;
    dxf_write_binary_group(o, 310, piece, n);
    left -= n;
  }
  if (r) blob_close(r);
  dxf_write_references(o, raw.handles);
  // A group 94 with the value 0 closes the list of references written just before it.
  dxf_write_long_group(o, 94, 0);
  return 1;
}

// 1 written, 0 left out (not known to the writer or not held by the release).
int write_object(DxfOut& o, const TkObjectHeader& h, const TkObjectData& data,
                 int32_t* mlinestyle_index) {
  // Built-in objects have fixed type numbers and are handled first. The numbers of class objects
  // come from the drawing's class list, so those are sorted by data kind further down.
  switch (h.type) {
    case TK_OBJ_DICTIONARY:
      return write_dictionary(o, h, data.dictionary) ? 1 : 0;
    case TK_OBJ_MLINESTYLE:
      // The index advances with each style written, so the caller passes the same counter for the
      // whole section.
      return write_mlinestyle(o, h, data.mlinestyle, (*mlinestyle_index)++);
    case TK_OBJ_GROUP:
      object_head(o, "GROUP", h, "AcDbGroup");
      dxf_write_string_group(o, 300, data.group.description);
      dxf_write_short_group(o, 70, data.group.unnamed);
      dxf_write_short_group(o, 71, data.group.selectable);
      handles_blob(o, 340, data.group.entities, data.group.entity_count);
      return 1;
    case TK_OBJ_PLOTSETTINGS:
      object_head(o, "PLOTSETTINGS", h, "AcDbPlotSettings");
      write_plot_settings(o, data.plotsettings);
      return 1;
    default:
      break;
  }
  // Stored proxies are taken out before the lookup by data kind, since their type number stands
  // for a proxy and not for one class.
  if (h.type == TK_CLASS_ITEM_OBJECT) return write_raw_object(o, h, data.generic);
  switch (tk_object_data_kind(o.d, h.type)) {
    case TK_OBJDATA_LAYOUT:
      // Tests like this come before object_head, so an object the release does not hold leaves no
      // output behind. The version at which a kind begins differs: 6 for most of these, 7 for
      // layouts, VBA projects, placeholders, wipeout variables and dictionaries with a default.
      if (o.version < 7) return 0;
      return write_layout(o, h, data.layout);
    case TK_OBJDATA_GENERIC:
      return write_raw_object(o, h, data.generic);
    case TK_OBJDATA_XRECORD:
      object_head(o, "XRECORD", h, "AcDbXrecord");
      if (o.version >= 7) dxf_write_short_group(o, 280, data.xrecord.cloning);
      xrecord_items(o, data.xrecord);
      return 1;
    case TK_OBJDATA_VBA_PROJECT:
      if (o.version < 7) return 0;
      object_head(o, "VBA_PROJECT", h, "AcDbVbaProject");
      dxf_write_long_group(o, 90, int32_t(data.vba_project.size));
      if (data.vba_project.data) dxf_write_blob_chunks(o, data.vba_project.data, 310, 127);
      return 1;
    case TK_OBJDATA_DICTIONARYVAR:
      if (o.version < 6) return 0;
      object_head(o, "DICTIONARYVAR", h, "DictionaryVariables");
      dxf_write_short_group(o, 280, data.dictionaryvar.schema);
      dxf_write_string_group(o, 1, data.dictionaryvar.value);
      return 1;
    case TK_OBJDATA_IMAGEDEF: {
      if (o.version < 6) return 0;
      const TkImageDefData& def = data.imagedef;
      object_head(o, "IMAGEDEF", h, "AcDbRasterImageDef");
      dxf_write_long_group(o, 90, def.class_version);
      // The path is copied so that its last byte can be set to 0 without changing the object's
      // data, which is const here.
      char path[TK_OBJECT_NAME_SIZE];
      std::memcpy(path, def.path, sizeof path);
      path[sizeof path - 1] = 0;
      dxf_write_string_group(o, 1, path);
      dxf_write_point2(o, 10, def.image_size);
      dxf_write_point2(o, 11, def.pixel_size);
      dxf_write_short_group(o, 280, def.loaded);
      dxf_write_short_group(o, 281, def.resolution_units);
      return 1;
    }
    case TK_OBJDATA_IMAGEDEF_REACTOR: {
      if (o.version < 6) return 0;
      object_head(o, "IMAGEDEF_REACTOR", h, "AcDbRasterImageDefReactor");
      dxf_write_long_group(o, 90, data.imagedef_reactor.class_version);
      TkBlob* r = data.imagedef_reactor.image ? blob_open_read(data.imagedef_reactor.image)
                                              : nullptr;
      TkHandle image{};
      // The image handle is kept in a blob. If it cannot be read, the object is written without
      // this second 330 group.
      if (r && blob_read(r, image.bytes, 8)) dxf_write_handle_group(o, 330, image);
      if (r) blob_close(r);
      return 1;
    }
    case TK_OBJDATA_RASTERVARIABLES: {
      if (o.version < 6) return 0;
      const TkRasterVariablesData& v = data.rastervariables;
      object_head(o, "RASTERVARIABLES", h, "AcDbRasterVariables");
      dxf_write_long_group(o, 90, v.class_version);
      dxf_write_short_group(o, 70, v.display_frame);
      dxf_write_short_group(o, 71, v.display_quality);
      dxf_write_short_group(o, 72, v.units);
      return 1;
    }
    case TK_OBJDATA_IDBUFFER:
      if (o.version < 6) return 0;
      object_head(o, "IDBUFFER", h, "AcDbIdBuffer");
      handles_blob(o, 330, data.idbuffer.handles, data.idbuffer.count);
      return 1;
    case TK_OBJDATA_LAYER_INDEX:
      if (o.version < 6) return 0;
      object_head(o, "LAYER_INDEX", h, "AcDbIndex");
      index_stamp(o, data.layer_index.stamp);
      // The time stamp belongs to the AcDbIndex part, so it has to come before the second marker.
      // The spatial index below follows the same order.
      dxf_write_string_group(o, 100, "AcDbLayerIndex");
      layer_index_entries(o, data.layer_index);
      return 1;
    case TK_OBJDATA_OBJECT_PTR:
      if (o.version < 6) return 0;
      // This object is its head alone, with no marker and no groups of its own.
      object_head(o, "OBJECT_PTR", h, nullptr);
      return 1;
    case TK_OBJDATA_SORTENTSTABLE:
      if (o.version < 6) return 0;
      object_head(o, "SORTENTSTABLE", h, "AcDbSortentsTable");
      dxf_write_handle_group(o, 330, data.sortentstable.block_record);
      sortents_entries(o, data.sortentstable);
      return 1;
    case TK_OBJDATA_SPATIAL_FILTER:
      if (o.version < 6) return 0;
      object_head(o, "SPATIAL_FILTER", h, "AcDbFilter");
      spatial_filter(o, data.spatial_filter);
      return 1;
    case TK_OBJDATA_SPATIAL_INDEX:
      if (o.version < 6) return 0;
      object_head(o, "SPATIAL_INDEX", h, "AcDbIndex");
      index_stamp(o, data.spatial_index.stamp);
      dxf_write_string_group(o, 100, "AcDbSpatialIndex");
      return 1;
    case TK_OBJDATA_WIPEOUTVARIABLES:
      if (o.version < 7) return 0;
      object_head(o, "WIPEOUTVARIABLES", h, "AcDbWipeoutVariables");
      dxf_write_short_group(o, 70, data.wipeout_variables.display_frame);
      return 1;
    case TK_OBJDATA_PLACEHOLDER:
      if (o.version < 7) return 0;
      object_head(o, "ACDBPLACEHOLDER", h, nullptr);
      return 1;
    case TK_OBJDATA_DICTIONARYWDFLT: {
      if (o.version < 7) return 0;
      const TkDictionaryWdfltData& w = data.dictionary_wdflt;
      object_head(o, "ACDBDICTIONARYWDFLT", h, "AcDbDictionary");
      dxf_write_short_group(o, 281, w.cloning);
      TkBlob* r = w.entries ? blob_open_read(w.entries) : nullptr;
      TkDictEntry e;
      for (uint32_t i = 0; o.ok && r && i < w.entry_count && tk_dict_entry_read(r, &e); ++i) {
        dxf_write_string_group(o, 3, e.name);
        dxf_write_handle_group(o, 350, e.object);
      }
      if (r) blob_close(r);
      // The entries belong to the AcDbDictionary part and the default entry to this one, so the
      // marker stands between them.
      dxf_write_string_group(o, 100, "AcDbDictionaryWithDefault");
      dxf_write_handle_group(o, 340, w.default_entry);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

// Writes the tables in a fixed order and rewinds each list before walking it. Which tables appear
// depends on the release: VPORT and UCS from version 3, APPID and DIMSTYLE from version 4,
// BLOCK_RECORD from AC1012.
bool dxf_write_tables_section(DxfOut& o) {
  TkDrawing* d = o.d;
  dxf_write_string_group(o, 0, "SECTION");
  dxf_write_string_group(o, 2, "TABLES");
  // Control handles: BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID,
  // DIMSTYLE.
  const TkHandle* c = d->fixed;
  if (o.version >= 3) {
    tk_vport_rewind(d);
    table<TkVportRecord>(
        o, "VPORT", c[6], tk_vport_count(d), [&](TkVportRecord* r) { return tk_vport_next(d, r); },
        [&](const TkVportRecord& r, int32_t i) { write_vport(o, r, i); });
  }
  // The percentages differ because from version 5 on there is a further table to write after
  // these.
  tk_report_progress(d, o.version >= 5 ? 8 : 5);
  // LTYPE: BYBLOCK and BYLAYER first from AC1012, left out before.
  {
    int32_t count = tk_ltype_count(d);
    // The two special linetypes are taken off the count for the older releases, where the loop
    // below skips them and nothing writes them beforehand.
    table_head(o, "LTYPE", is_new(o) ? count : count - 2, c[3]);
    TkLinetypeRecord r;
    if (is_new(o)) {
      if (tk_ltype_get(d, &o.byblock, &r)) write_ltype(o, r, 0);
      if (tk_ltype_get(d, &o.bylayer, &r)) write_ltype(o, r, 1);
    }
    tk_ltype_rewind(d);
    for (int32_t i = 0; o.ok && tk_ltype_next(d, &r); ++i) {
      // The special linetypes are recognised by name as well as by handle, so a further record of
      // either name under another handle is not written a second time.
      if (same(r.handle, o.byblock) || same(r.handle, o.bylayer) ||
          tk_name_compare(r.name, "BYLAYER") == 0 || tk_name_compare(r.name, "BYBLOCK") == 0)
        continue;
      // The index starts at 2 because 0 and 1 belong to the special linetypes. Skipped records are
      // counted too: the third record of the list gets 4 even when the first two were skipped.
      write_ltype(o, r, i + 2);
    }
    dxf_write_string_group(o, 0, "ENDTAB");
  }
  tk_report_progress(d, o.version >= 5 ? 16 : 10);
  tk_layer_list_rewind(d);
  table<TkLayerRecord>(
      o, "LAYER", c[1], tk_layer_list_count(d),
      [&](TkLayerRecord* r) { return tk_layer_list_next(d, r); },
      [&](const TkLayerRecord& r, int32_t i) { write_layer(o, r, i); });
  tk_report_progress(d, o.version >= 5 ? 20 : 15);
  tk_style_list_rewind(d);
  table<TkTextStyleRecord>(
      o, "STYLE", c[2], tk_style_list_count(d),
      [&](TkTextStyleRecord* r) { return tk_style_list_next(d, r); },
      [&](const TkTextStyleRecord& r, int32_t i) { write_style(o, r, i); });
  tk_report_progress(d, o.version >= 5 ? 24 : 20);
  tk_view_rewind(d);
  table<TkViewRecord>(
      o, "VIEW", c[4], tk_view_count(d), [&](TkViewRecord* r) { return tk_view_next(d, r); },
      [&](const TkViewRecord& r, int32_t i) { write_view(o, r, i); });
  tk_report_progress(d, o.version >= 5 ? 28 : 25);
  if (o.version >= 3) {
    tk_ucs_rewind(d);
    table<TkUcsRecord>(
        o, "UCS", c[5], tk_ucs_count(d), [&](TkUcsRecord* r) { return tk_ucs_next(d, r); },
        [&](const TkUcsRecord& r, int32_t i) { write_ucs(o, r, i); });
  }
  tk_report_progress(d, o.version >= 5 ? 32 : 30);
  if (o.version >= 4) {
    tk_appid_rewind(d);
    // APPID does not use the table helper because an ACAD record may have to be added after the
    // listed ones and before ENDTAB. The head already counts it here.
    int32_t apps = tk_appid_count(d) + (o.add_acad_appid ? 1 : 0);
    table_head(o, "APPID", apps, c[7]);
    TkAppIdRecord app;
    while (o.ok && tk_appid_next(d, &app)) write_appid(o, app);
    if (o.add_acad_appid) {
      // The record still holds the last application read, so it is reset before the name and
      // handle are set. Otherwise its flags, reactors and extended data would be written with
      // ACAD.
      tk_init_appid_record(&app);
      std::snprintf(app.name, sizeof app.name, "%s", "ACAD");
      app.handle = o.acad_appid;
      write_appid(o, app);
    }
    dxf_write_string_group(o, 0, "ENDTAB");
    tk_report_progress(d, o.version >= 5 ? 36 : 35);
    tk_dimstyle_rewind(d);
    table<TkDimStyleRecord>(
        o, "DIMSTYLE", c[8], tk_dimstyle_count(d),
        [&](TkDimStyleRecord* r) { return tk_dimstyle_next(d, r); },
        [&](const TkDimStyleRecord& r, int32_t i) { write_dimstyle(o, r, i); });
  }
  if (is_new(o)) {
    tk_report_progress(d, 40);
    std::vector<TkHandle> handles;
    TkBlockRecord b;
    block_list_rewind(d);
    int32_t deleted = 0;
    // A first pass over the blocks keeps only their handles and counts the deleted ones, since the
    // head needs its number before any record is written.
    while (block_list_next(d, &b)) {
      handles.push_back(b.handle);
      if (b.skip_mark) ++deleted;
    }
    int32_t count = int32_t(handles.size());
    // Model space, paper space and the deleted blocks are taken off and the result is kept from
    // going below 0: 7 blocks with 1 deleted give 4.
    table_head(o, "BLOCK_RECORD", count - 2 - deleted > 0 ? count - 2 - deleted : 0, c[0]);
    // Model space and paper space come first, under their stored names. The loop below skips both
    // by handle.
    if (tk_block_get(d, &o.model_record, &b)) write_block_record(o, b, b.name, 0);
    if (tk_block_get(d, &o.paper_record, &b)) write_block_record(o, b, b.name, 0);
    tk_report_progress(d, 44);
    for (int32_t i = 0; o.ok && i < count; ++i) {
      if (same(handles[size_t(i)], o.model_record) || same(handles[size_t(i)], o.paper_record))
        continue;
      if (!tk_block_get(d, &handles[size_t(i)], &b)) continue;
      if (b.skip_mark) continue;  // deleted in the older file it came from
      // Before R2000 there is one paper space, already written above. The comparison covers the
      // first 12 characters, the length of *PAPER_SPACE, so numbered ones such as *PAPER_SPACE0
      // are left out too.
      if (o.version < 7 && tk_name_compare_n(b.name, "*PAPER_SPACE", 12) == 0) continue;
      write_block_record(o, b, dxf_block_written_name(o, b.name, i), i);
    }
    dxf_write_string_group(o, 0, "ENDTAB");
  }
  return dxf_write_string_group(o, 0, "ENDSEC");
}

// Writes one CLASS record for each class in the drawing's list, in list order. Class numbers are
// not written, so the order of the records is all the section tells about them.
bool dxf_write_classes_section(DxfOut& o) {
  dxf_write_string_group(o, 0, "SECTION");
  dxf_write_string_group(o, 2, "CLASSES");
  TkClassRecord c;
  class_list_rewind(o.d);
  while (o.ok && class_list_next(o.d, &c)) {
    const char* application = c.application;
    int32_t proxy = c.proxy_flags;
    // Before R2000 a class found in the table takes its application text and proxy flags from
    // there; a class with another name keeps what its own record says.
    if (o.version < 7)
      for (const WellKnown& k : kWellKnown)
        if (tk_name_compare(c.dxf_name, k.name) == 0) {
          application = k.application;
          proxy = k.proxy;
          break;
        }
    dxf_write_string_group(o, 0, "CLASS");
    dxf_write_string_group(o, 1, c.dxf_name);
    dxf_write_string_group(o, 2, c.class_name);
    dxf_write_string_group(o, 3, application);
    dxf_write_long_group(o, 90, proxy);
    dxf_write_short_group(o, 280, c.was_proxy);
    // Group 281 tells entities from objects: 1 for an item class of 498, 0 for any other value.
    dxf_write_short_group(o, 281, c.item_class == 498 ? 1 : 0);
  }
  tk_report_progress(o.d, 4);
  return dxf_write_string_group(o, 0, "ENDSEC");
}

namespace {

// Before the section is written: which dictionary lists each object (the owner of an object
// whose own record names none), and which objects this release will hold at all (a dictionary
// must not list one it will not find), found by writing every object once into memory.
void survey_objects(DxfOut& o, TkObjectHeader& h, TkObjectData* data) {
  // Both maps are rebuilt from nothing, so results of an earlier run cannot decide what is written
  // now.
  o.dictionary_owners.clear();
  o.objects_written.clear();
  // The probe is a second writer that shares the drawing, the release and the linetype data. Its
  // own maps stay empty, so during the trial every handle counts as written and dictionary entries
  // are not filtered by them. Only success or failure of each object is used, not the text.
  DxfOut probe{};
  probe.d = o.d;
  probe.version = o.version;
  probe.binary = o.binary;
  probe.numbers = o.numbers;
  probe.ok = true;
  probe.bylayer = o.bylayer;
  probe.byblock = o.byblock;
  probe.linetypes = o.linetypes;
  std::vector<uint8_t> scratch;
  probe.memory = &scratch;
  int32_t mlinestyles = 0;
  // Trial writing sets and clears the last error, so the present one is saved here and put back at
  // the end.
  TkError error = TkError(tk_get_last_error());
  std::vector<std::pair<uint64_t, TkHandle>> owned;  // objects whose record names an owner
  tk_object_rewind(o.d);
  while (tk_object_next(o.d, &h, data)) {
    // Owners named by the objects themselves are remembered apart from the dictionary map, because
    // they take precedence when it is decided which objects go with their owner.
    if (!tk_handle_is_null(&h.owner)) owned.emplace_back(dxf_handle_key(h.handle), h.owner);
    if (h.type == TK_OBJ_DICTIONARY) {
      TkBlob* r = data->dictionary.entries ? blob_open_read(data->dictionary.entries) : nullptr;
      TkDictEntry e;
      // The map keeps the first dictionary found to list an object; emplace does not replace it
      // when a later dictionary lists the same one.
      for (uint32_t i = 0; r && i < data->dictionary.entry_count && tk_dict_entry_read(r, &e);
           ++i)
        o.dictionary_owners.emplace(dxf_handle_key(e.object), h.handle);
      if (r) blob_close(r);
    }
    // The state is reset for each object, so one failure does not condemn those after it and the
    // memory holds no more than one object's output.
    probe.ok = true;
    probe.block_used = 0;
    scratch.clear();
    // An object counts as written only if the writer has a record for it in this release and the
    // trial did not fail.
    o.objects_written[dxf_handle_key(h.handle)] =
        write_object(probe, h, *data, &mlinestyles) != 0 && probe.ok;
  }
  // Before R2000 only one paper space is written: the entities of the others are not there to
  // own anything.
  if (o.version < 7) {
    // Raw storage without running constructors; entity_unpack fills it for each entity. It must be
    // released with the matching operator delete, as is done after the loop.
    TkEntityHeader* eh = static_cast<TkEntityHeader*>(::operator new(sizeof(TkEntityHeader)));
    TkEntityData* ed = static_cast<TkEntityData*>(::operator new(sizeof(TkEntityData)));
    for (const TkLink* l = list_first(&o.d->blocks); l; l = l->next) {
      const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      if (!b || same(b->handle, o.paper_record) ||
          tk_name_compare_n(b->name, "*PAPER_SPACE", 12) != 0)
        continue;
      // Block records and entities are not objects of this section. They are entered as false only
      // so that owner_held refuses them as owners.
      o.objects_written[dxf_handle_key(b->handle)] = false;
      for (TkLink* e = b->entities ? b->entities->first : nullptr; e; e = e->next)
        if (entity_unpack(e, eh, ed, nullptr, nullptr))
          o.objects_written[dxf_handle_key(eh->handle)] = false;
    }
    ::operator delete(eh);
    ::operator delete(ed);
  }
  // An owner must be a record the file holds: an object it writes, an entity, a table record.
  std::unordered_set<uint64_t, CKeyedHasher> records;
  {
    // Viewports and views are read through their own cursors, while the other tables have name
    // maps in the writer whose keys are already handle keys.
    TkVportRecord vport;
    tk_vport_rewind(o.d);
    while (tk_vport_next(o.d, &vport)) records.insert(dxf_handle_key(vport.handle));
    TkViewRecord view;
    tk_view_rewind(o.d);
    while (tk_view_next(o.d, &view)) records.insert(dxf_handle_key(view.handle));
    for (const auto* names : {&o.layers, &o.linetypes, &o.styles, &o.blocks, &o.dimstyles,
                              &o.ucss, &o.appids})
      for (const auto& kv : *names) records.insert(kv.first);
    // The table control objects (the TABLE heads).
    for (int i = 0; i < 10; ++i) records.insert(dxf_handle_key(o.d->fixed[i]));
    // Entities: their handle is read from the stored record without unpacking it.
    auto entities = [&](const TkList* list) {
      for (const TkLink* l = list_first(list); l; l = l->next)
        records.insert(dxf_handle_key(tk_stored_entity_handle(l)));
    };
    entities(&o.d->model_entities);
    entities(&o.d->paper_entities);
    for (const TkLink* l = list_first(&o.d->blocks); l; l = l->next) {
      const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      // Model and paper space entities were added just above, so a block that shares one of those
      // lists is not walked again.
      if (b && b->entities && b->entities != &o.d->model_entities &&
          b->entities != &o.d->paper_entities)
        entities(b->entities);
    }
  }
  auto owner_held = [&](const TkHandle& owner) {
    uint64_t key = dxf_handle_key(owner);
    // The survey's answer comes before the set of records. A paper space marked false above may
    // still be among the block names, and this order makes the false count.
    auto found = o.objects_written.find(key);
    if (found != o.objects_written.end()) return found->second;
    return records.count(key) != 0 || hidx_lookup(&o.d->index, &owner) != nullptr;
  };
  // An object owned by one the file leaves out (the extension dictionary of a layout before
  // R2000, the records of such a dictionary) goes with it.
  std::unordered_set<uint64_t, CKeyedHasher> names_owner;
  // Objects that name an owner are judged by that owner alone. The second loop below, which judges
  // by the listing dictionary, passes over them.
  for (const auto& x : owned) names_owner.insert(x.first);
  // Leaving out one object can leave others without an owner, so the passes repeat until nothing
  // changes. If a layout is left out, its extension dictionary goes, and then the records in that
  // dictionary, whatever their order in the lists. A flag only changes from true to false, so the
  // loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [key, owner] : owned) {
      bool& written = o.objects_written[key];
      if (written && !owner_held(owner)) written = false, changed = true;
    }
    for (const auto& [key, owner] : o.dictionary_owners) {
      auto found = o.objects_written.find(key);
      if (found != o.objects_written.end() && found->second &&
          !dxf_object_will_be_written(o, owner) && !names_owner.count(key))
        found->second = false, changed = true;
    }
  }
  (void)tk_fail(error);
}

}  // namespace

// A handle without an entry counts as written. Table records and most entities are never entered
// in the map, so false comes only from a decision made by survey_objects, and before the survey
// the answer is always true.
bool dxf_object_will_be_written(const DxfOut& o, const TkHandle& handle) {
  auto found = o.objects_written.find(dxf_handle_key(handle));
  return found == o.objects_written.end() || found->second;
}

// Writes the objects in two steps: the survey settles what the file will hold, then each object is
// written or counted as dropped. Every object visited adds to exactly one of the two counters.
bool dxf_write_objects_section(DxfOut& o) {
  dxf_write_string_group(o, 0, "SECTION");
  dxf_write_string_group(o, 2, "OBJECTS");
  TkObjectHeader h;
  auto* data = static_cast<TkObjectData*>(::operator new(sizeof(TkObjectData)));
  int32_t mlinestyles = 0;
  // Must come before the first write, because write_dictionary filters its entries by the survey
  // and object_owner reads the owner map. The survey uses h and data as working space, so neither
  // holds anything useful afterwards.
  survey_objects(o, h, data);
  // Readers take the section's first object for the named-object dictionary, the root of every
  // other object; a drawing may keep objects made before it (defaults a reader added) ahead of it.
  const TkHandle root = o.d->named_objects;
  // The root goes first only if it exists, was not left out and can be fetched. Otherwise the
  // objects are written in plain list order and the loop below does not skip it.
  bool root_first = !tk_handle_is_null(&root) && dxf_object_will_be_written(o, root) &&
                    tk_object_get(o.d, &root, &h, data) == 1;
  if (root_first) {
    if (write_object(o, h, *data, &mlinestyles))
      ++o.written_objects;
    else
      ++o.dropped_objects;
  }
  tk_object_rewind(o.d);
  while (o.ok && tk_object_next(o.d, &h, data)) {
    // The root was already written and counted above; without this it would appear twice.
    if (root_first && same(h.handle, root)) continue;
    // Objects ruled out by the survey are not tried again, which keeps the section in agreement
    // with the entries the dictionaries list.
    if (!dxf_object_will_be_written(o, h.handle)) {
      ++o.dropped_objects;
      continue;
    }
    int written = write_object(o, h, *data, &mlinestyles);
    if (written)
      ++o.written_objects;
    else
      ++o.dropped_objects;
  }
  ::operator delete(data);
  // After a failure the section is left without its end mark and the result is false.
  return o.ok && dxf_write_string_group(o, 0, "ENDSEC");
}
