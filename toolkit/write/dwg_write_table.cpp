// The symbol tables of the bit-stream releases: one control object per table listing its
// records, and the records themselves (common head, fields, handles) in the reader's order.
// Before R2000 names pass through the shortener that keeps them within the older limits.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/write/dwg_write.h"
#include "toolkit/write/save.h"

namespace {

bool is_null(const TkHandle& h) { return tk_handle_is_null(&h); }
// Handles are compared over all eight raw bytes, so two of them match only if every byte agrees.
bool same(const TkHandle& a, const TkHandle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }

// Chainable front for the bit writer. The ok flag is sticky: once a call fails, the later calls in
// the chain write nothing and ok stays false, so a caller can test it once at the end. It covers
// only what goes through this object; code that writes to the bit stream directly must check ok
// first and carry its own result.
struct Out {
  TkBitWriter* w;
  bool ok = true;
  Out& b(int v) { ok = ok && bits_write_bit(w, v ? 1 : 0) == 1; return *this; }
  // The value is cut to 16 bits on the way out, so callers pass numbers that fit an int16_t.
  Out& bs(int v) { ok = ok && bits_write_bs(w, int16_t(v)) == 1; return *this; }
  Out& bl(int32_t v) { ok = ok && bits_write_bl(w, v) == 1; return *this; }
  Out& rc(int v) { ok = ok && bits_write_rc(w, uint8_t(v)) == 1; return *this; }
  Out& bd(double v) { ok = ok && bits_write_bd(w, v) == 1; return *this; }
  Out& rd(double v) { ok = ok && bits_write_rd(w, v) == 1; return *this; }
  Out& p3(const double p[3]) { ok = ok && bits_write_3bd(w, p) == 1; return *this; }
  Out& p2(const double p[2]) { ok = ok && bits_write_2rd(w, p) == 1; return *this; }
  Out& t(const char* s) { ok = ok && bits_write_text(w, s) == 1; return *this; }
  // The high digit of the code gives the kind of reference: 0x20 soft owner, 0x30 hard owner, 0x40
  // soft pointer, 0x50 hard pointer.
  Out& h(const TkHandle& v, uint8_t code) { ok = ok && bits_write_handle(w, &v, code) == 1; return *this; }
};

// The stored form of a record need not hold every field (a DIMSTYLE keeps no extension
// dictionary): what it does not give stays zero instead of last record's or the stack's.
template <typename Rec>
int16_t next_record(TkDrawing* d, int16_t (*next)(TkDrawing*, Rec*), Rec* r) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  return next(d, r);
}

// Longest name the older releases get, always from 1 to 31. Without state, or with a setting of
// zero or less, it is 26; a setting of 40 gives 31.
int32_t name_limit() {
  int32_t limit = tk_state ? tk_state->max_symbol_name : 26;
  if (limit <= 0) limit = 26;
  return limit < 31 ? limit : 31;
}

// Control object: count, the two null handles, and the records' handles.
int16_t write_control(DwgOut& o, uint16_t type, const TkHandle& control, int32_t count,
                      const std::vector<TkHandle>& entries, size_t hard_from, bool leading_null) {
  if (dwg_object_begin(o, type, control, nullptr, nullptr, false) != 1) return 0;
  // The count is what the caller worked out, not entries.size(): hard-owned entries are left out
  // of it, and the viewport table adds one for its leading null.
  Out out{o.b};
  out.bl(0).bl(count);
  // Type 68 is the DIMSTYLE control, which has one more byte here from version 7 on.
  if (type == 68 && o.version >= 7) out.rc(0);
  // What follows belongs to the handle part of the object, so no data field may be written after
  // this mark.
  bits_mark_data_end(o.b);
  // A null handle is a single byte, the reference kind with a length of zero, so these bytes stand
  // for whole handles.
  out.rc(0x40).rc(0x30);
  if (leading_null) out.rc(0x20);
  // Entries before hard_from are owned softly, those from it on are owned hard. Passing
  // entries.size() as hard_from makes them all soft.
  for (size_t i = 0; i < entries.size(); ++i) out.h(entries[i], i >= hard_from ? 0x30 : 0x20);
  if (!out.ok) return 0;
  return dwg_object_end(o, control);
}

// Record head: frame, reactors, name, referenced, xref index, dependent.
int16_t record_begin(DwgOut& o, uint16_t type, const TkHandle& handle, TkBlob* xdata,
                     uint32_t reactors, const char* name, int32_t number, uint8_t flags,
                     int16_t xref_index, bool dependent_bit = true) {
  // Opens the object and leaves it open. The caller adds its own fields, then calls record_end,
  // then adds any handles of its own, and closes with dwg_object_end.
  if (dwg_object_begin(o, type, handle, xdata, nullptr, false) != 1) return 0;
  Out out{o.b};
  out.bl(int32_t(reactors));
  // The name goes to the stream outside Out, so ok is tested first. The number matters only before
  // version 7, where it can become the tail of a shortened name.
  if (!out.ok || bits_write_name(o, name, number, name_limit()) != 1) return 0;
  // Only whether there is an xref index is written, not its value: index 5 and index 0 both give
  // 1, and -1 gives 0.
  out.b(flags & 64).bs(xref_index >= 0 ? 1 : 0).b(dependent_bit && (flags & 16));
  return out.ok ? 1 : 0;
}

// Closes the data part and writes the handles common to all records. The object stays open,
// because each table has its own handles to append after these. The reactor count must be the one
// given to record_begin, since that number is already in the data.
int16_t record_end(DwgOut& o, const TkHandle& handle, const TkHandle& control,
                   const TkHandle& xdict, uint32_t reactors, TkBlob* blob, Out& out) {
  // Tests the caller's whole chain of fields before the data part is closed over it.
  if (!out.ok) return 0;
  bits_mark_data_end(o.b);
  if (dwg_common_handles(o, handle, control, xdict, reactors, blob) != 1) return 0;
  out.h(TkHandle{}, 0x50);  // no external-reference block
  return out.ok ? 1 : 0;
}

// The fourth bit is the reverse of bit 16: mode 1 gives 1, 0, 0, 1 and mode 17 gives 1, 0, 0, 0.
// Bit 8 is not handled here; write_vports writes it further on.
void view_mode_bits(Out& out, int16_t mode) {
  out.b(mode & 1).b(mode & 2).b(mode & 4).b(!(mode & 16));
}

int16_t write_layers(DwgOut& o) {
  TkLayerRecord r;
  tk_layer_list_rewind(o.d);
  // n is the record's place in the walk, from 0, and serves as the number that a shortened name
  // ends in. The other tables do the same.
  for (int32_t n = 0; next_record(o.d, tk_layer_list_next, &r); ++n) {
    if (!record_begin(o, 51, r.handle, r.xdata, r.reactor_count, r.name, n, r.flags,
                      r.xref_index))
      return 0;
    Out out{o.b};
    // A layer that is off is kept with a negative colour. The sign becomes the off flag and the
    // colour goes out positive: -7 is written as off with colour 7.
    bool off = r.color < 0;
    int16_t colour = int16_t(off ? -r.color : r.color);
    if (o.version < 7) {
      out.b(r.flags & TK_LAYER_FROZEN).b(off).b(r.flags & TK_LAYER_FROZEN_NEW_VIEWPORTS);
      out.b(r.flags & TK_LAYER_LOCKED);
    } else {
      int16_t code = lineweight_to_code(r.lineweight);
      // From version 7 the switches share one short: frozen 1, off 2, frozen in new viewports 4,
      // locked 8, plotted 16, and the lineweight code from bit 32 up. A negative code is replaced
      // by 29. A frozen layer that plots, with code 29, gives 1 + 16 + 928 = 945. DefPoints never
      // gets the plot bit, whatever the record says.
      int values = (r.flags & TK_LAYER_FROZEN ? 1 : 0) | (off ? 2 : 0) |
                   (r.flags & TK_LAYER_FROZEN_NEW_VIEWPORTS ? 4 : 0) |
                   (r.flags & TK_LAYER_LOCKED ? 8 : 0) |
                   (r.plot && tk_name_compare(r.name, "DefPoints") != 0 ? 16 : 0) |
                   32 * (code < 0 ? 29 : code);
      out.bs(values);
    }
    out.bs(colour);
    if (!record_end(o, r.handle, o.controls[1], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    // The plot style comes before the linetype, and only from version 7; the linetype is written
    // for every version.
    if (o.version >= 7) out.h(r.plot_style, 0x50);
    out.h(r.linetype, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_styles(DwgOut& o) {
  TkTextStyleRecord r;
  tk_style_list_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_style_list_next, &r); ++n) {
    // Text styles are written without extended data, so the xdata argument is null.
    if (!record_begin(o, 53, r.handle, nullptr, r.reactor_count, r.name, n, r.flags,
                      r.xref_index))
      return 0;
    Out out{o.b};
    out.b(r.flags & 1).b(r.flags & 4).bd(r.height).bd(r.width_factor).bd(r.oblique_angle);
    out.rc(r.generation_flags).bd(r.last_height).t(r.font_file).t(r.bigfont_file);
    if (!record_end(o, r.handle, o.controls[2], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    if (!dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_ltypes(DwgOut& o) {
  TkLinetypeRecord r;
  tk_ltype_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_ltype_next, &r); ++n) {
    if (!record_begin(o, 57, r.handle, r.xdata, r.reactor_count, r.name, n, r.flags,
                      r.xref_index))
      return 0;
    Out out{o.b};
    // The count is held between 0 and TK_DASH_ELEMENTS, because it bounds two loops over the
    // elements array and is also the number the file states.
    int count = r.element_count < 0 ? 0 : r.element_count > TK_DASH_ELEMENTS ? TK_DASH_ELEMENTS
                                                                            : r.element_count;
    out.t(r.description).bd(r.pattern_length).rc(r.alignment).rc(count);
    for (int i = 0; i < count; ++i) {
      const TkDashElement& e = r.elements[i];
      // One short serves two uses: with bit 2 of the shape flags set it carries the text index,
      // otherwise the shape number.
      out.bd(e.length).bs((e.shape_flags & 2) ? e.text_index : e.shape).rd(e.x_offset);
      out.rd(e.y_offset).bd(e.scale).bd(e.rotation).bs(e.shape_flags);
    }
    // The whole text area is written at its fixed size, however many elements there are. It
    // bypasses Out, so the result is folded into ok by hand.
    out.ok = out.ok && bits_write_bytes(o.b, r.dash_texts, sizeof r.dash_texts) == 1;
    if (!record_end(o, r.handle, o.controls[3], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    // One style handle for each element, by the same clamped count as the data.
    for (int i = 0; i < count; ++i) out.h(r.elements[i].text_style, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_views(DwgOut& o) {
  TkViewRecord r;
  tk_view_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_view_next, &r); ++n) {
    // The -1 means that a view is never marked as having an xref index.
    if (!record_begin(o, 61, r.handle, nullptr, r.reactor_count, r.name, n, r.flags, -1)) return 0;
    Out out{o.b};
    out.bd(r.height).bd(r.width).p2(r.center).p3(r.target).p3(r.direction).bd(r.twist);
    out.bd(r.lens_length).bd(r.front_clip).bd(r.back_clip);
    view_mode_bits(out, r.view_mode);
    if (o.version >= 7) out.rc(r.render_mode);
    out.b(r.flags & 1);
    // This one condition decides the UCS fields in the data and the two UCS handles after
    // record_end. Both must follow it, or the handles would not agree with the bit written in the
    // data.
    bool associated = o.version >= 7 && r.ucs_associated;
    if (o.version >= 7) out.b(associated);
    if (associated) {
      out.p3(r.ucs_origin).p3(r.ucs_x_axis).p3(r.ucs_y_axis).bd(r.elevation).bs(r.ortho_type);
    }
    if (!record_end(o, r.handle, o.controls[4], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    if (associated) out.h(r.ucs, 0x50).h(r.base_ucs, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_ucss(DwgOut& o) {
  TkUcsRecord r;
  tk_ucs_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_ucs_next, &r); ++n) {
    if (!record_begin(o, 63, r.handle, nullptr, r.reactor_count, r.name, n, r.flags,
                      r.xref_index))
      return 0;
    Out out{o.b};
    out.p3(r.origin).p3(r.x_axis).p3(r.y_axis);
    // The elevation and the orthographic fields, like the two handles further down, exist only
    // from version 7.
    if (o.version >= 7) out.bd(r.elevation).bs(r.ortho_view).bs(r.ortho_type);
    if (!record_end(o, r.handle, o.controls[5], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    if (o.version >= 7) out.h(r.base_ucs, 0x50).h(r.ortho_ucs, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_vports(DwgOut& o) {
  TkVportRecord r;
  tk_vport_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_vport_next, &r); ++n) {
    if (!record_begin(o, 65, r.handle, r.xdata, r.reactor_count, r.name, n, r.flags, -1)) return 0;
    Out out{o.b};
    // The record keeps a ratio while the file takes a width: height 10 with ratio 1.5 gives 15.
    out.bd(r.height).bd(r.aspect_ratio * r.height).p2(r.center).p3(r.target).p3(r.direction);
    out.bd(r.twist).bd(r.lens_length).bd(r.front_clip).bd(r.back_clip);
    view_mode_bits(out, r.view_mode);
    if (o.version >= 7) out.rc(r.render_mode);
    // Bit 8 of the view mode, which view_mode_bits leaves out, has its place here after the
    // corners.
    out.p2(r.lower_left).p2(r.upper_right).b(r.view_mode & 8).bs(r.circle_zoom).b(r.fast_zoom);
    out.b(r.ucs_icon & 1).b(r.ucs_icon & 2).b(r.grid_on).p2(r.grid_spacing).b(r.snap_on);
    out.b(r.snap_style).bs(r.snap_isopair).bd(r.snap_angle).p2(r.snap_base).p2(r.snap_spacing);
    if (o.version >= 7) {
      out.b(0).b(r.ucs_per_viewport).p3(r.ucs_origin).p3(r.ucs_x_axis).p3(r.ucs_y_axis);
      out.bd(r.elevation).bs(r.ortho_type);
    }
    if (!record_end(o, r.handle, o.controls[6], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    // The base UCS comes first here, the reverse of the order in write_views.
    if (o.version >= 7) out.h(r.base_ucs, 0x50).h(r.ucs, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

int16_t write_appids(DwgOut& o) {
  TkAppIdRecord r;
  tk_appid_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_appid_next, &r); ++n) {
    // The last argument holds the dependent bit at 0 for application names, even when flag 16 is
    // set.
    if (!record_begin(o, 67, r.handle, r.xdata, r.reactor_count, r.name, n, r.flags,
                      r.xref_index, false))
      return 0;
    Out out{o.b};
    out.rc(0);
    if (!record_end(o, r.handle, o.controls[7], r.xdict, r.reactor_count, r.reactors, out)) return 0;
    if (!dwg_object_end(o, r.handle)) return 0;
  }
  // When the drawing lacks its own record, one named ACAD is added under o.acad_appid.
  // write_control_of lists that handle on the same condition, so the control and the records
  // agree.
  if (!o.add_acad_appid) return 1;
  if (!record_begin(o, 67, o.acad_appid, nullptr, 0, "ACAD", 0, 0, -1, false)) return 0;
  Out out{o.b};
  out.rc(0);
  if (!record_end(o, o.acad_appid, o.controls[7], TkHandle{}, 0, nullptr, out)) return 0;
  return dwg_object_end(o, o.acad_appid);
}

// The viewport entity headers: the first, the sheet's, is the current one.
int16_t write_vpent_headers(DwgOut& o) {
  // Each header points back to the one before it; the first gets a null handle.
  TkHandle previous{};
  for (const DwgOut::Vpent& v : o.vpents) {
    // The current header is found by its handle and named "1"; the others have an empty name.
    bool current = same(v.header, o.current_vpent);
    if (!record_begin(o, 71, v.header, nullptr, 0, current ? "1" : "", 0, 0, -1)) return 0;
    Out out{o.b};
    out.b(v.on);
    if (!record_end(o, v.header, o.controls[9], TkHandle{}, 0, nullptr, out)) return 0;
    out.h(v.viewport, 0x40).h(previous, 0x50);
    if (!out.ok || !dwg_object_end(o, v.header)) return 0;
    previous = v.header;
  }
  return 1;
}

// All headers count and all are owned softly, in the order of o.vpents, which is also the order
// write_vpent_headers uses.
int16_t write_vpent_control(DwgOut& o) {
  std::vector<TkHandle> headers;
  for (const DwgOut::Vpent& v : o.vpents) headers.push_back(v.header);
  return write_control(o, 70, o.controls[9], int32_t(headers.size()), headers, headers.size(),
                       false);
}

// Gives a dimension style's arrow block by name, for versions before 7. A null handle, or one that
// finds no block, becomes an empty text, so the field is still present.
int16_t write_block_name(DwgOut& o, const TkHandle& block) {
  TkBlockRecord b;
  if (is_null(block) || !tk_block_get(o.d, &block, &b)) return bits_write_text(o.b, "") == 1;
  return bits_write_name(o, b.name, 0, name_limit());
}

int16_t write_dimstyles(DwgOut& o) {
  TkDimStyleRecord r;
  tk_dimstyle_rewind(o.d);
  for (int32_t n = 0; next_record(o.d, tk_dimstyle_next, &r); ++n) {
    if (!record_begin(o, 69, r.handle, nullptr, r.reactor_count, r.name, n, r.flags, -1)) return 0;
    Out out{o.b};
    // Takes a byte field as signed before it is widened to a short: 255 goes out as -1, not as
    // 255.
    auto sb = [](uint8_t v) { return int(int8_t(v)); };
    // The two layouts hold many of the same settings in different orders and widths. The older one
    // packs eight switches into its first byte, so dimtih and dimtoh alone give 0x30; the newer
    // one writes each as its own bit.
    if (o.version < 7) {
      out.rc((r.dimtol ? 0x80 : 0) | (r.dimlim ? 0x40 : 0) | (r.dimtih ? 0x20 : 0) |
             (r.dimtoh ? 0x10 : 0) | (r.dimse1 ? 8 : 0) | (r.dimse2 ? 4 : 0) |
             (r.dimalt ? 2 : 0) | (r.dimtofl ? 1 : 0));
      out.b(r.dimsah).b(r.dimtix).b(r.dimsoxd).rc(r.dimaltd).rc(r.dimzin).b(r.dimsd1);
      out.b(r.dimsd2).rc(r.dimtolj).rc(r.dimjust).rc(r.dimfit).b(r.dimupt).rc(r.dimtzin);
      out.rc(r.dimaltz).rc(r.dimalttz).rc(r.dimtad).bs(r.dimlunit).bs(r.dimaunit).bs(r.dimdec);
      out.bs(r.dimtdec).bs(r.dimaltu).bs(r.dimalttd).bd(r.dimscale).bd(r.dimasz).bd(r.dimexo);
      out.bd(r.dimdli).bd(r.dimexe).bd(r.dimrnd).bd(r.dimdle).bd(r.dimtp).bd(r.dimtm);
      out.bd(r.dimtxt).bd(r.dimcen).bd(r.dimtsz).bd(r.dimaltf).bd(r.dimlfac).bd(r.dimtvp);
      out.bd(r.dimtfac).bd(r.dimgap).t(r.dimpost).t(r.dimapost);
      // These names are written past Out, so they run only while ok holds, and their result is put
      // back into it.
      if (out.ok) out.ok = write_block_name(o, r.dimblk) && write_block_name(o, r.dimblk1) &&
                           write_block_name(o, r.dimblk2);
      out.bs(r.dimclrd).bs(r.dimclre).bs(r.dimclrt);
    } else {
      out.t(r.dimpost).t(r.dimapost).bd(r.dimscale).bd(r.dimasz).bd(r.dimexo).bd(r.dimdli);
      out.bd(r.dimexe).bd(r.dimrnd).bd(r.dimdle).bd(r.dimtp).bd(r.dimtm).b(r.dimtol);
      out.b(r.dimlim).b(r.dimtih).b(r.dimtoh).b(r.dimse1).b(r.dimse2).bs(sb(r.dimtad));
      out.bs(sb(r.dimzin)).bs(r.dimazin).bd(r.dimtxt).bd(r.dimcen).bd(r.dimtsz).bd(r.dimaltf);
      out.bd(r.dimlfac).bd(r.dimtvp).bd(r.dimtfac).bd(r.dimgap).bd(r.dimaltrnd).b(r.dimalt);
      out.bs(sb(r.dimaltd)).b(r.dimtofl).b(r.dimsah).b(r.dimtix).b(r.dimsoxd).bs(r.dimclrd);
      out.bs(r.dimclre).bs(r.dimclrt).bs(r.dimadec).bs(r.dimdec).bs(r.dimtdec).bs(r.dimaltu);
      out.bs(r.dimalttd).bs(r.dimaunit).bs(r.dimfrac).bs(r.dimlunit).bs(r.dimdsep);
      out.bs(r.dimtmove).bs(sb(r.dimjust)).b(r.dimsd1).b(r.dimsd2).bs(sb(r.dimtolj));
      out.bs(sb(r.dimtzin)).bs(sb(r.dimaltz)).bs(sb(r.dimalttz)).b(r.dimupt).bs(sb(r.dimfit));
      out.bs(r.dimlwd).bs(r.dimlwe);
    }
    // Both layouts end in this one zero bit.
    out.b(0);
    // The dimension styles the database keeps carry no reliable extension dictionary.
    if (!record_end(o, r.handle, o.controls[8], TkHandle{}, r.reactor_count, r.reactors, out))
      return 0;
    out.h(r.dimtxsty, 0x50);
    // From version 7 the arrow blocks are handles; the older layout has already given three of
    // them as names in its data.
    if (o.version >= 7)
      out.h(r.dimldrblk, 0x50).h(r.dimblk, 0x50).h(r.dimblk1, 0x50).h(r.dimblk2, 0x50);
    if (!out.ok || !dwg_object_end(o, r.handle)) return 0;
  }
  return 1;
}

template <typename Rec>
std::vector<TkHandle> handles_of(TkDrawing* d, int16_t (*rewind)(TkDrawing*),
                                 int16_t (*next)(TkDrawing*, Rec*)) {
  // Walks a table from its start and collects the handles in the order the record writers meet
  // them. It moves the drawing's own position in that table, so it must not be called in the
  // middle of another walk of the same table.
  std::vector<TkHandle> out;
  auto* r = new Rec;
  rewind(d);
  while (next(d, r)) out.push_back(r->handle);
  delete r;
  return out;
}

// Lists one table, 1 to 8, in its control object. The block table and the viewport headers have
// control writers of their own.
int16_t write_control_of(DwgOut& o, int table) {
  std::vector<TkHandle> e;
  switch (table) {
    case 1: e = handles_of<TkLayerRecord>(o.d, tk_layer_list_rewind, tk_layer_list_next); break;
    case 2: e = handles_of<TkTextStyleRecord>(o.d, tk_style_list_rewind, tk_style_list_next); break;
    case 3: e = handles_of<TkLinetypeRecord>(o.d, tk_ltype_rewind, tk_ltype_next); break;
    case 4: e = handles_of<TkViewRecord>(o.d, tk_view_rewind, tk_view_next); break;
    case 5: e = handles_of<TkUcsRecord>(o.d, tk_ucs_rewind, tk_ucs_next); break;
    case 6: e = handles_of<TkVportRecord>(o.d, tk_vport_rewind, tk_vport_next); break;
    case 7:
      e = handles_of<TkAppIdRecord>(o.d, tk_appid_rewind, tk_appid_next);
      if (o.add_acad_appid) e.push_back(o.acad_appid);
      break;
    case 8: e = handles_of<TkDimStyleRecord>(o.d, tk_dimstyle_rewind, tk_dimstyle_next); break;
    default: break;
  }
  // Indexed by table number. A record's type is one above its control's: 50 lists layers, which
  // are written as 51.
  static const uint16_t types[10] = {48, 50, 52, 56, 60, 62, 64, 66, 68, 70};
  int32_t count = int32_t(e.size());
  // By default nothing is owned hard; only the linetypes move this bound.
  size_t hard_from = e.size();
  if (table == 3) {
    // BYLAYER and BYBLOCK are listed last and owned hard, wherever the drawing keeps them.
    std::vector<TkHandle> ordered;
    // The two special linetypes are taken out here and put back at the end, so they are never
    // listed twice. With three others, the count is 3 and five handles are written, the last two
    // hard.
    for (const TkHandle& h : e)
      if (!same(h, o.bylayer) && !same(h, o.byblock)) ordered.push_back(h);
    count = int32_t(ordered.size());
    hard_from = ordered.size();
    ordered.push_back(o.bylayer);
    ordered.push_back(o.byblock);
    e = ordered;
  }
  // The leading null handle is counted as an entry: two viewports give a count of 3.
  if (table == 6) count += 1;
  return write_control(o, types[table], o.controls[table], count, e, hard_from, table == 6);
}

}  // namespace

// Length in characters rather than bytes. A name that starts with \U or \M is taken as a run of
// seven-byte escapes, so \U+00C4\U+00D6 counts as 2; any other name counts one per byte.
int32_t name_char_count(const char* name) {
  size_t n = std::strlen(name);
  bool escaped = n >= 2 && name[0] == '\\' &&
                 (name[1] == 'M' || name[1] == 'U' || name[1] == 'm' || name[1] == 'u');
  return int32_t(escaped ? n / 7 : n);
}

// Makes a name fit the older releases: it cuts the name to the limit, replaces characters and sets
// the case. A name with a bar is split, each half goes through this same function, and the halves
// are joined again. The out buffer must hold TK_NAME_SIZE bytes.
int16_t name_shorten(TkDrawing* drawing, const char* name, int32_t number, int32_t limit,
                     char* out) {
  const char* bar = std::strchr(name, '|');
  if (bar) {
    char prefix[TK_NAME_SIZE] = {}, first[TK_NAME_SIZE], second[TK_NAME_SIZE];
    // The copy stops one byte short of the zeroed buffer, so the prefix is always terminated.
    size_t n = size_t(bar - name) < sizeof prefix - 1 ? size_t(bar - name) : sizeof prefix - 1;
    std::memcpy(prefix, name, n);
    int32_t max = tk_state && tk_state->max_symbol_name > 0 ? tk_state->max_symbol_name : 26;
    // The prefix is shortened as its reference's block name is, so the two still match.
    name_shorten(drawing, prefix, tk_xref_block_number(drawing, prefix),
                 tk_xref_prefix_length(drawing, prefix), first);
    // The part after the bar is measured against the state's own setting, not the limit passed in,
    // which applies only to names without a bar.
    name_shorten(drawing, bar + 1, number, max, second);
    size_t a = std::strlen(first), b = std::strlen(second);
    // Leaves room for the bar and the closing zero. The first half is cut only if it alone would
    // fill the buffer; the second gets what remains.
    if (a > TK_NAME_SIZE - 2) a = TK_NAME_SIZE - 2;
    if (b > TK_NAME_SIZE - 2 - a) b = TK_NAME_SIZE - 2 - a;
    std::memcpy(out, first, a);
    out[a] = '|';
    std::memcpy(out + a + 1, second, b);
    out[a + 1 + b] = 0;
    return 1;
  }
  int32_t n = name_char_count(name);
  size_t bytes = std::strlen(name);
  if (bytes >= TK_NAME_SIZE) bytes = TK_NAME_SIZE - 1;
  int digits = 1;
  // Counts the decimal digits, since they take the place of the last characters of a cut name.
  for (int32_t v = number < 0 ? -number : number; v >= 10; v /= 10) ++digits;
  bool escaped = n != int32_t(bytes);
  // A name is cut only when it is too long and the limit leaves room for at least one character
  // before the number. With limit 26 and number 12, the first 24 characters stay and "12" follows,
  // 26 in all.
  if (n > limit && limit > digits) {
    int32_t keep = limit - digits;
    // The cut falls between escapes, never inside one: 24 characters kept are 24 * 7 = 168 bytes.
    if (escaped) {
      std::memcpy(out, name, size_t(keep) * 7);
      out[keep * 7] = 0;
    } else {
      std::snprintf(out, TK_NAME_SIZE, "%.*s%0*d", int(keep), name, digits, int(number));
    }
    n = limit;
  } else {
    std::memcpy(out, name, bytes);
    out[bytes] = 0;
  }
  // Without state the mode is 0, which means upper case.
  uint16_t mode = tk_state ? tk_state->name_case_mode : 0;
  size_t span = escaped ? std::strlen(out) : std::min(std::strlen(out), size_t(n));
  for (size_t i = 0; i < span; ++i) {
    char& c = out[i];
    // Blanks and round brackets become underscores, so "A (1)" turns into "A__1_". Byte 0xBD is
    // replaced as well, except in mode 2.
    if (c == ' ' || c == '(' || c == ')' || (uint8_t(c) == 0xBD && mode != 2)) c = '_';
  }
  // Modes other than 0 and 1 leave the case as it is.
  if (mode == 0) tk_str_upper(out);
  if (mode == 1) tk_str_lower(out);
  return 1;
}

// From version 7 the name is written unchanged, and number and limit play no part.
int16_t bits_write_name(DwgOut& o, const char* name, int32_t number, int32_t limit) {
  if (o.version >= 7) return bits_write_text(o.b, name) == 1 ? 1 : 0;
  char shortened[TK_NAME_SIZE];
  // Block headers of references pass a limit that has not gone through name_limit, so the cap of
  // 31 is applied here as well.
  if (limit > 31) limit = 31;
  name_shorten(o.d, name, number, limit, shortened);
  return bits_write_text(o.b, shortened) == 1 ? 1 : 0;
}

int16_t dwg_write_block_control(DwgOut& o) {
  std::vector<TkHandle> ordinary;
  TkBlockRecord b;
  block_list_rewind(o.d);
  while (block_list_next(o.d, &b)) {
    // The model and paper space records are held back and listed last, owned hard and outside the
    // count, as the two special linetypes are in their table.
    if (same(b.handle, o.model_record) || same(b.handle, o.paper_record)) continue;
    if (b.skip_mark) continue;  // deleted in the older file it came from; not written
    ordinary.push_back(b.handle);
  }
  int32_t count = int32_t(ordinary.size());
  size_t hard_from = ordinary.size();
  ordinary.push_back(o.model_record);
  ordinary.push_back(o.paper_record);
  return write_control(o, 48, o.controls[0], count, ordinary, hard_from, false);
}

// Writes the controls of tables 1 to 8 and then that of the viewport headers. For version 5
// dwg_write_tables writes the same controls itself, so calling both there would write them twice.
int16_t dwg_write_table_controls(DwgOut& o) {
  for (int table = 1; table <= 8; ++table)
    if (!write_control_of(o, table)) return 0;
  return write_vpent_control(o);
}

int16_t dwg_write_tables(DwgOut& o) {
  // The order is that of the table numbers in write_control_of and o.controls, with table 1 at
  // index 0; a writer moved here would no longer match its control.
  int16_t (*const writers[8])(DwgOut&) = {write_layers, write_styles, write_ltypes, write_views,
                                          write_ucss,   write_vports, write_appids,
                                          write_dimstyles};
  for (int table = 1; table <= 8; ++table) {
    // In version 5 each control stands directly before its records. Its walk of the table is
    // finished before the record writer rewinds and starts its own.
    if (o.version == 5 && !write_control_of(o, table)) return 0;
    if (!writers[table - 1](o)) return 0;
  }
  if (o.version == 5 && !write_vpent_control(o)) return 0;
  return write_vpent_headers(o);
}

// Flags 4 and 8 mark a reference and an overlay. Their block names use the same prefix length that
// name_shorten uses before a bar, which keeps the two alike.
int32_t dwg_block_name_limit(DwgOut& o, const TkBlockRecord& record, const char* name) {
  return (record.flags & 12) ? tk_xref_prefix_length(o.d, name) : name_limit();
}

int16_t dwg_write_block_header(DwgOut& o, const TkBlockRecord& record, int32_t number,
                               const TkHandle& block, const TkHandle& endblk,
                               const TkHandle& first, const TkHandle& last) {
  char name[TK_NAME_SIZE];
  // Works on a copy, because the name may be cut below while the record is const.
  std::memcpy(name, record.name, sizeof name);
  name[sizeof name - 1] = 0;
  bool space = same(record.handle, o.model_record) || same(record.handle, o.paper_record);
  // Before version 7 an unnamed block keeps only its star and letter, so "*U12" becomes "*U".
  // Names that begin with *PAPER_SPACE and the exact name *MODEL_SPACE stay whole, as do the space
  // records whatever their name.
  if (!space && name[0] == '*' && std::strncmp(name, "*PAPER_SPACE", 12) != 0 &&
      std::strcmp(name, "*MODEL_SPACE") != 0 && o.version < 7)
    name[2] = 0;
  if (dwg_object_begin(o, 49, record.handle, nullptr, nullptr, false) != 1) return 0;
  Out out{o.b};
  // No reactors are counted here, which matches the zero and the null list given to
  // dwg_common_handles below.
  out.bl(0);
  bool xref = record.flags & 4, overlaid = record.flags & 8;
  int32_t limit = dwg_block_name_limit(o, record, name);
  if (!out.ok || bits_write_name(o, name, number, limit) != 1) return 0;
  // The space blocks are nobody's reference.
  out.b(!space && (record.flags & 64)).bs(record.index >= 0 ? 1 : 0).b(record.flags & 16);
  out.b(record.flags & 1).b(record.flags & 2).b(xref).b(overlaid);
  if (o.version >= 7) out.b(record.index == -1);
  // The base point and path stand in the block's BLOCK entity.
  double base[3] = {0, 0, 0};
  const char* path = "";
  // The unpack buffers belong to o and are shared, so what they held before is overwritten.
  TkEntityHeader* h = o.look_header;
  TkEntityData* d = o.look_data;
  TkList* list = record.entities;
  // If the block has no entities, or its first one is not a BLOCK or cannot be unpacked, the base
  // point stays at the origin and the path stays empty.
  if (list && list->first && entity_unpack(list->first, h, d, nullptr, nullptr) &&
      h->kind == TK_BLOCK) {
    for (int i = 0; i < 3; ++i) base[i] = tk_data_get<double>(d, 8 * size_t(i));
    path = tk_data_text(d, 536);
  }
  out.p3(base).t(path);
  std::vector<TkHandle> inserts;
  if (o.version >= 7) {
    if (!writer_block_inserts(o.d, record, &inserts)) return 0;
    // One byte of 1 stands for each insert and the zero after them ends the run. The insert
    // handles below come from the same list, so the two numbers agree.
    for (size_t i = 0; i < inserts.size(); ++i) out.rc(1);
    // The block's preview image, as the file it was read from gave it.
    int32_t preview = record.first_blob ? blob_length(record.first_blob) : 0;
    if (preview < 0) preview = 0;
    out.rc(0).t("").bl(preview);
    TkBlob* r = preview ? blob_open_read(record.first_blob) : nullptr;
    uint8_t piece[512];
    // Copies the image in pieces of up to 512 bytes: 1200 bytes go as 512, 512 and 176.
    for (int32_t left = preview; out.ok && r && left > 0;) {
      size_t n = left < int32_t(sizeof piece) ? size_t(left) : sizeof piece;
      if (!blob_read(r, piece, n)) {
        // Leaves the loop rather than the function, so the blob is still closed before ok is
        // tested.
        out.ok = false;
        break;
      }
      out.ok = bits_write_bytes(o.b, piece, n) == 1;
      left -= int32_t(n);
    }
    if (r) blob_close(r);
  }
  if (!out.ok) return 0;
  bits_mark_data_end(o.b);
  if (dwg_common_handles(o, record.handle, o.controls[0], TkHandle{}, 0, nullptr) != 1) return 0;
  out.h(TkHandle{}, 0x50);
  out.h(block, 0x30);
  // References and overlays leave out the first and last entity handles; the end block handle
  // follows in either case.
  if (!xref && !overlaid) out.h(first, 0x40).h(last, 0x40);
  out.h(endblk, 0x30);
  for (const TkHandle& insert : inserts) out.h(insert, 0x40);
  if (o.version >= 7) out.h(record.layout, 0x50);
  if (!out.ok) return 0;
  return dwg_object_end(o, record.handle);
}
