// The bodies of the class-registered entities of the bit-stream releases (LWPOLYLINE, HATCH,
// IMAGE, WIPEOUT, OLE2FRAME, RTEXT, ARCALIGNEDTEXT) and of proxies and classes the toolkit does
// not know, which keep their data raw. The class numbers of the drawing say which is which.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/dwg13_entity.h"
#include "toolkit/read/dwg13_entity_class.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/read/dwg13_object.h"

namespace {

// Guards loops and allocations against a count the record cannot hold. bits_each is a low estimate
// of one item's size, so a count that fails cannot be real: with 100 bits left and 4 bits each, 25
// passes and 26 does not. Dividing instead of multiplying matters, since 0x40000000 * 4 would wrap
// to 0 in 32 bits and pass.
bool count_fits(TkBitReader* r, uint32_t count, uint32_t bits_each) {
  return count <= dwg13_object_bits_left(r) / bits_each;
}

// Reads one handle at the stream's current position. Callers use it after dwg_read_entity_common,
// because the class's own handles follow the common data.
void put_h(TkBitReader* r, TkEntityData* data, size_t at) {
  TkHandle h;
  bits_read_handle(r, &h);
  tk_data_put(data, at, h);
}

// A blob writer that frees its blob when it is not handed on.
struct BlobOut {
  TkBlob* blob = nullptr;
  TkBlob* w = nullptr;
  // Stays true only while every step so far has worked. Once false it is never set back, so a
  // caller may run several writes and test it once.
  bool ok = false;
  BlobOut() {
    blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
    w = blob ? blob_create(blob) : nullptr;
    ok = w != nullptr;
  }
  // Closes the writer and hands the blob to the caller, who then owns it. Any earlier failure, or
  // a failed close, gives null and frees the blob here. Both pointers are cleared, so the
  // destructor has nothing left to release.
  TkBlob* finish() {
    if (w && !blob_close_write(w)) ok = false;
    w = nullptr;
    if (!ok) {
      blob_free(blob);
      blob = nullptr;
    }
    TkBlob* out = blob;
    blob = nullptr;
    return out;
  }
  // Covers the early returns: a reader that leaves before finish() drops the half-written blob
  // here, closing the writer before its blob is freed.
  ~BlobOut() {
    if (w) blob_close_write(w);
    blob_free(blob);
  }
  // After a failure the write is skipped, but the argument has already been evaluated, so a value
  // read from the stream in the call is still consumed.
  void d(double v) { ok = ok && blob_write_double(w, v); }
  void u32(uint32_t v) { ok = ok && blob_write(w, &v, 4); }
  void u8(uint8_t v) { ok = ok && blob_write_byte(w, v); }
  void i16(int16_t v) { ok = ok && blob_write(w, &v, 2); }
  // Reads the point before testing ok, so the stream moves on by one point even when nothing is
  // written.
  void p2(TkBitReader* r) {
    double p[2];
    bits_read_2rd(r, p);
    ok = ok && blob_write_point2(w, p);
  }
};

// Reads the optional fields, the three counts, then the three value lists, and regroups the lists
// by vertex before writing them as one blob. Returns 0 when memory or the blob fails, otherwise
// the result of the common entity data.
int16_t read_lwpolyline(TkDrawing* d, TkEntityHeader* h, TkEntityData* data) {
  TkBitReader* r = dwg13_bits(d);
  bool r15 = d->version >= TK_VERSION_AC1015;
  uint16_t flags = static_cast<uint16_t>(bits_read_short(r));
  // Each optional value is in the stream only when its flag is set, so these tests must stay in
  // this order; reading one that is absent would shift everything after it.
  if (flags & TK_LWPL_CONSTANT_WIDTH) tk_data_put(data, TK_LWPOLYLINE_WIDTH, bits_read_double(r));
  if (flags & TK_LWPL_ELEVATION) tk_data_put(data, TK_LWPOLYLINE_ELEVATION, bits_read_double(r));
  if (flags & TK_LWPL_THICKNESS) h->thickness = bits_read_double(r);
  if (flags & TK_LWPL_EXTRUDED) dwg_read_extrusion13(r, h->extrusion);
  uint32_t points = static_cast<uint32_t>(bits_read_long(r));
  uint32_t bulges = (flags & TK_LWPL_BULGES) ? static_cast<uint32_t>(bits_read_long(r)) : 0;
  uint32_t widths = (flags & TK_LWPL_WIDTHS) ? static_cast<uint32_t>(bits_read_long(r)) : 0;
  // The sizes are the shortest codings: two bits for a compressed double, so 4 for a point or a
  // width pair and 2 for a bulge. One bad count clears all three, since the lists after it could
  // not be located.
  if (!count_fits(r, points, 4) || !count_fits(r, bulges, 2) || !count_fits(r, widths, 4)) {
    points = bulges = widths = 0;
  }
  tk_data_put(data, TK_LWPOLYLINE_FLAGS, flags);
  tk_data_put(data, TK_LWPOLYLINE_COUNT, points);
  // The stream gives all points, then all bulges, then all widths; a vertex keeps its own
  // together, so the values wait in temporary storage first.
  size_t per_vertex = 2 + (bulges ? 1 : 0) + (widths ? 2 : 0);
  double* values = nullptr;
  if (points > 0) {
    values = static_cast<double*>(mem_alloc(sizeof(double) * per_vertex * points));
    if (!values) {
      tk_fail_alloc(224);
      if (tk_state->error_callback) tk_state->error_callback(2);
      return 0;
    }
    // Vertices beyond the end of a shorter bulge or width list keep 0 for those values.
    std::memset(values, 0, sizeof(double) * per_vertex * points);
  }
  double prev[2] = {0, 0};
  for (uint32_t i = 0; i < points; ++i) {
    double p[2];
    // From AC1015 each coordinate after the first vertex is coded against the same coordinate of
    // the vertex before, so prev must be updated on every pass. The first vertex, and all vertices
    // of older releases, are stored in full.
    if (r15 && i > 0) {
      p[0] = bits_read_default_double(r, prev[0]);
      p[1] = bits_read_default_double(r, prev[1]);
    } else {
      bits_read_2rd(r, p);
    }
    values[i * per_vertex] = p[0];
    values[i * per_vertex + 1] = p[1];
    prev[0] = p[0];
    prev[1] = p[1];
  }
  for (uint32_t i = 0; i < bulges; ++i) {
    double bulge = bits_read_double(r);
    // A bulge with no vertex is read and dropped, because the widths start only after the last
    // bulge.
    if (i < points) values[i * per_vertex + 2] = bulge;
  }
  // Widths follow the bulge when there is one: indexes 3 and 4 of the vertex, otherwise 2 and 3.
  size_t width_at = bulges ? 3 : 2;
  for (uint32_t i = 0; i < widths; ++i) {
    double start = bits_read_double(r), end = bits_read_double(r);
    if (i < points) {
      values[i * per_vertex + width_at] = start;
      values[i * per_vertex + width_at + 1] = end;
    }
  }
  // Flags say what each stored vertex holds; they follow what the stream gave.
  if (!bulges) flags &= static_cast<uint16_t>(~TK_LWPL_BULGES);
  if (!widths) flags &= static_cast<uint16_t>(~TK_LWPL_WIDTHS);
  // Replaces the flags stored earlier. A reader of the blob derives the vertex size from them, so
  // a bit left set for an empty list would make it step wrongly.
  tk_data_put(data, TK_LWPOLYLINE_FLAGS, flags);
  BlobOut out;
  for (uint32_t i = 0; i < points && out.ok; ++i)
    out.ok = blob_write(out.w, values + i * per_vertex, per_vertex * sizeof(double)) != 0;
  mem_free(values);
  TkBlob* blob = out.finish();
  if (!blob) return 0;
  tk_data_put(data, TK_LWPOLYLINE_VERTICES, blob);
  return dwg_read_entity_common(d, h);
}

// Copies the boundary paths, pattern lines and seed points into separate blobs, in stream order.
// The source object handles come last, after the common entity data, so their number is summed
// while the paths are read.
int16_t read_hatch(TkDrawing* d, TkEntityHeader* h, TkEntityData* data) {
  // The record's layout is the core's, which the DXF reader fills as well.
  TkBitReader* r = dwg13_bits(d);
  // The value goes 16 bytes into the field, the place of the third double of a point.
  tk_data_put(data, TK_HATCH_ELEVATION + 16, bits_read_double(r));
  dwg_read_extrusion13(r, h->extrusion);
  bits_read_text(r, tk_data_text(data, TK_HATCH_PATTERN), TK_HATCH_PATTERN_SIZE);
  uint8_t solid = bits_read_bit(r);
  tk_data_put(data, TK_HATCH_SOLID, static_cast<int16_t>(solid));
  tk_data_put(data, TK_HATCH_ASSOCIATIVE, static_cast<int16_t>(bits_read_bit(r)));
  uint32_t paths = static_cast<uint32_t>(bits_read_long(r));
  if (!count_fits(r, paths, 8)) paths = 0;
  tk_data_put(data, TK_HATCH_PATH_COUNT, paths);

  BlobOut loops;
  bool pixel_size = false;
  uint32_t boundary_total = 0;
  for (uint32_t i = 0; i < paths && loops.ok; ++i) {
    uint32_t flags = static_cast<uint32_t>(bits_read_long(r));
    loops.u32(flags);
    // One path with this bit is enough to put a single pixel size in the stream after the pattern
    // data, so the flag is kept across all paths.
    if (flags & 4) pixel_size = true;
    // Bit 2 marks a path given as a vertex list, with two leading bits and a count. Without it the
    // path is a list of typed segments.
    if (flags & 2) {
      uint8_t bulges = bits_read_bit(r);
      loops.i16(bulges);
      loops.i16(bits_read_bit(r));
      uint32_t n = static_cast<uint32_t>(bits_read_long(r));
      if (!count_fits(r, n, 4)) n = 0;
      loops.u32(n);
      for (uint32_t k = 0; k < n && loops.ok; ++k) {
        loops.p2(r);
        // The first bit of the path decides whether each vertex carries a bulge, so a stored
        // vertex is either two or three doubles.
        if (bulges) loops.d(bits_read_double(r));
      }
    } else {
      uint32_t n = static_cast<uint32_t>(bits_read_long(r));
      if (!count_fits(r, n, 8)) n = 0;
      loops.u32(n);
      for (uint32_t k = 0; k < n && loops.ok; ++k) {
        uint8_t type = bits_read_char(r);
        loops.i16(type);
        // Each type has its own fixed run of values, copied to the blob in the order read. The
        // type is written first, so that a reader of the blob can tell how much follows.
        switch (type) {
          case 1: loops.p2(r); loops.p2(r); break;
          case 2:
            loops.p2(r);
            for (int j = 0; j < 3; ++j) loops.d(bits_read_double(r));
            loops.i16(bits_read_bit(r));
            break;
          case 3:
            loops.p2(r);
            loops.p2(r);
            for (int j = 0; j < 3; ++j) loops.d(bits_read_double(r));
            loops.i16(bits_read_bit(r));
            break;
          case 4: {
            loops.u32(static_cast<uint32_t>(bits_read_long(r)));
            uint8_t rational = bits_read_bit(r);
            loops.i16(rational);
            loops.i16(bits_read_bit(r));
            uint32_t knots = static_cast<uint32_t>(bits_read_long(r));
            uint32_t controls = static_cast<uint32_t>(bits_read_long(r));
            // Knots and control points are dropped together, so the blob never holds one list with
            // a rejected count for the other. The counts are written after this test and match
            // what follows.
            if (!count_fits(r, knots, 2) || !count_fits(r, controls, 4)) knots = controls = 0;
            loops.u32(knots);
            loops.u32(controls);
            for (uint32_t j = 0; j < knots; ++j) loops.d(bits_read_double(r));
            for (uint32_t j = 0; j < controls && loops.ok; ++j) {
              loops.p2(r);
              if (rational) loops.d(bits_read_double(r));
            }
            break;
          }
          default:
            // An unknown segment type has no known length: the rest of the path cannot be read.
            loops.ok = false;
            break;
        }
      }
    }
    uint32_t boundary = static_cast<uint32_t>(bits_read_long(r));
    loops.u32(boundary);
    // Only the number of source handles stands here. Paths with 3 and 1 give 4 handles, read in
    // one run at the end.
    boundary_total += boundary;
  }
  if (!loops.ok) return 0;
  TkBlob* loop_blob = loops.finish();
  if (!loop_blob) return 0;
  tk_data_put(data, TK_HATCH_PATHS, loop_blob);
  if (pixel_size) data->bytes[TK_HATCH_DERIVED] = 1;

  tk_data_put(data, TK_HATCH_STYLE, static_cast<int16_t>(bits_read_short(r)));
  tk_data_put(data, TK_HATCH_PATTERN_TYPE, static_cast<int16_t>(bits_read_short(r)));
  // A solid fill has no angle, scale, double flag or pattern lines in the stream, so reading them
  // would take the bits of the fields that follow.
  if (!solid) {
    tk_data_put(data, TK_HATCH_ANGLE, bits_read_double(r));
    tk_data_put(data, TK_HATCH_SCALE, bits_read_double(r));
    tk_data_put(data, TK_HATCH_DOUBLE, static_cast<int16_t>(bits_read_bit(r)));
    uint16_t lines = static_cast<uint16_t>(bits_read_short(r));
    // The count is stored as a signed 16-bit value, so one above 0x7FFF is refused as well as one
    // that cannot fit. Ten bits is five doubles at their shortest.
    if (!count_fits(r, lines, 10) || lines > 0x7FFF) lines = 0;
    tk_data_put(data, TK_HATCH_LINE_COUNT, static_cast<int16_t>(lines));
    BlobOut out;
    // Each line becomes five doubles, a 16-bit dash count and the dashes: with two dashes, 40 + 2
    // + 16 = 58 bytes. Lines therefore differ in size and can only be walked from the start.
    for (uint16_t i = 0; i < lines && out.ok; ++i) {
      for (int k = 0; k < 5; ++k) out.d(bits_read_double(r));
      uint16_t dashes = static_cast<uint16_t>(bits_read_short(r));
      if (!count_fits(r, dashes, 2) || dashes > 0x7FFF) dashes = 0;
      out.i16(static_cast<int16_t>(dashes));
      for (uint16_t k = 0; k < dashes; ++k) out.d(bits_read_double(r));
    }
    // With no lines the field gets null, and the unused blob is released when out goes out of
    // scope.
    TkBlob* line_blob = lines ? out.finish() : nullptr;
    if (lines && !line_blob) return 0;
    tk_data_put(data, TK_HATCH_LINES, line_blob);
  }
  if (pixel_size) tk_data_put(data, TK_HATCH_PIXEL_SIZE, bits_read_double(r));
  uint32_t seeds = static_cast<uint32_t>(bits_read_long(r));
  if (!count_fits(r, seeds, 4)) seeds = 0;
  tk_data_put(data, TK_HATCH_SEED_COUNT, seeds);
  if (seeds) {
    BlobOut out;
    for (uint32_t i = 0; i < seeds && out.ok; ++i) out.p2(r);
    TkBlob* seed_blob = out.finish();
    if (!seed_blob) return 0;
    tk_data_put(data, TK_HATCH_SEEDS, seed_blob);
  }
  if (!dwg_read_entity_common(d, h)) return 0;
  // Tested only now, because the handles lie behind the common data and the bits left must be
  // measured from here. A handle takes at least one byte.
  if (!count_fits(r, boundary_total, 8)) boundary_total = 0;
  tk_data_put(data, TK_HATCH_SOURCE_COUNT, boundary_total);
  if (boundary_total) {
    TkBlob* handles = nullptr;
    if (!dwg_read_reactors(r, boundary_total, &handles)) return 0;
    tk_data_put(data, TK_HATCH_SOURCES, handles);
  }
  return 1;
}

// Serves both the image and the wipeout class, whose records share one layout. The image argument
// only decides whether a second handle is read at the end.
int16_t read_image(TkDrawing* d, TkEntityHeader* h, TkEntityData* data, bool image) {
  TkBitReader* r = dwg13_bits(d);
  tk_data_put(data, DWG13_IMAGE_VERSION, static_cast<uint32_t>(bits_read_long(r)));
  double p[3];
  for (size_t at : {DWG13_IMAGE_INSERTION, DWG13_IMAGE_U, DWG13_IMAGE_V}) {
    bits_read_3bd(r, p);
    // Each of the three vectors fills three doubles in a row, at 0, 8 and 16 bytes from its
    // offset.
    for (int i = 0; i < 3; ++i) tk_data_put(data, at + 8 * static_cast<size_t>(i), p[i]);
  }
  double size[2];
  bits_read_2rd(r, size);
  tk_data_put(data, DWG13_IMAGE_SIZE, size[0]);
  tk_data_put(data, DWG13_IMAGE_SIZE + 8, size[1]);
  tk_data_put(data, DWG13_IMAGE_DISPLAY, static_cast<int16_t>(bits_read_short(r)));
  tk_data_put(data, DWG13_IMAGE_CLIPPING, static_cast<uint8_t>(bits_read_bit(r)));
  tk_data_put(data, DWG13_IMAGE_BRIGHTNESS, bits_read_char(r));
  tk_data_put(data, DWG13_IMAGE_CONTRAST, bits_read_char(r));
  tk_data_put(data, DWG13_IMAGE_FADE, bits_read_char(r));
  int16_t clip = bits_read_short(r);
  tk_data_put(data, DWG13_IMAGE_CLIP_TYPE, clip);
  // Clip type 1 has no count in the stream and is always two points; other types give their number
  // of points first.
  uint32_t n = clip == 1 ? 2 : static_cast<uint32_t>(bits_read_long(r));
  if (!count_fits(r, n, 4)) n = 0;
  tk_data_put(data, DWG13_IMAGE_CLIP_COUNT, n);
  if (n) {
    BlobOut out;
    for (uint32_t i = 0; i < n && out.ok; ++i) out.p2(r);
    TkBlob* blob = out.finish();
    if (!blob) return 0;
    tk_data_put(data, DWG13_IMAGE_CLIP, blob);
  }
  if (!dwg_read_entity_common(d, h)) return 0;
  put_h(r, data, DWG13_IMAGE_DEFINITION);
  if (image) put_h(r, data, DWG13_IMAGE_REACTOR);
  return 1;
}

// Copies the embedded data to a blob in pieces of up to 4096 bytes, so its full length is never
// held in one buffer. A length of 10000 takes steps of 4096, 4096 and 1808.
int16_t read_ole2frame(TkDrawing* d, TkEntityHeader* h, TkEntityData* data) {
  TkBitReader* r = dwg13_bits(d);
  bool r15 = d->version >= TK_VERSION_AC1015;
  tk_data_put(data, DWG13_OLE_FLAGS, static_cast<int16_t>(bits_read_short(r)));
  // Releases before AC1015 have no such field in the stream, so 0 is stored and nothing is read.
  // The trailer byte below is treated the same way, with 1.
  tk_data_put(data, DWG13_OLE_MODE, static_cast<int16_t>(r15 ? bits_read_short(r) : 0));
  uint32_t length = static_cast<uint32_t>(bits_read_long(r));
  if (!count_fits(r, length, 8)) length = 0;
  tk_data_put(data, DWG13_OLE_LENGTH, length);
  auto* piece = static_cast<uint8_t*>(mem_alloc(4096));
  if (!piece) {
    tk_fail_alloc(208);
    if (tk_state->error_callback) tk_state->error_callback(2);
    return 0;
  }
  BlobOut out;
  bool first = true;
  for (uint32_t left = length; left > 0 && out.ok;) {
    uint32_t step = left < 4096 ? left : 4096;
    bits_read_bytes(r, piece, step);
    // The two corners lie inside the data, at bytes 2 to 25 and 50 to 73, so the first piece must
    // have at least 74 bytes. Shorter data leaves both fields untouched. The bytes also stay in
    // the blob.
    if (first && step >= 74) {
      std::memcpy(data->bytes + DWG13_OLE_CORNER1, piece + 2, 24);
      std::memcpy(data->bytes + DWG13_OLE_CORNER2, piece + 50, 24);
    }
    first = false;
    out.ok = blob_write(out.w, piece, step) != 0;
    left -= step;
  }
  mem_free(piece);
  TkBlob* blob = out.finish();
  if (!blob) return 0;
  tk_data_put(data, DWG13_OLE_DATA, blob);
  tk_data_put(data, DWG13_OLE_TRAILER, static_cast<uint8_t>(r15 ? bits_read_char(r) : 1));
  return dwg_read_entity_common(d, h);
}

// Reads the fields in stream order, then the common data, then the style handle.
int16_t read_rtext(TkDrawing* d, TkEntityHeader* h, TkEntityData* data) {
  TkBitReader* r = dwg13_bits(d);
  double p[3];
  bits_read_3bd(r, p);
  for (int i = 0; i < 3; ++i) tk_data_put(data, DWG13_RTEXT_INSERTION + 8 * static_cast<size_t>(i), p[i]);
  bits_read_3bd(r, h->extrusion);
  tk_data_put(data, DWG13_RTEXT_ROTATION, bits_read_double(r));
  tk_data_put(data, DWG13_RTEXT_HEIGHT, bits_read_double(r));
  tk_data_put(data, DWG13_RTEXT_FLAGS, static_cast<int16_t>(bits_read_short(r)));
  bits_read_text(r, tk_data_text(data, DWG13_RTEXT_CONTENTS), 1016);
  if (!dwg_read_entity_common(d, h)) return 0;
  put_h(r, data, DWG13_RTEXT_STYLE);
  return 1;
}

// Six of its reals are stored as text ("%f"); they are kept as numbers, so that every writer
// gives them back. A text that is no number keeps 0.
double number_of_text(const char* text) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // strtod leaves end at the start when it finds no number. Text after a number is ignored, so
  // "2.5x" gives 2.5, while "nan", "inf" and an overflowing "1e999" give 0.
  return end != text && std::isfinite(v) ? v : 0.0;
}

// The stream order differs from the record order, so each value is placed by its code or index.
// Every text must be read even when its value is not usable, to keep the stream in step.
int16_t read_arcalignedtext(TkDrawing* d, TkEntityHeader* h, TkEntityData* data) {
  TkBitReader* r = dwg13_bits(d);
  char scratch[1024];
  // Text height (42), width factor (41), character spacing (43).
  static const int kFirstReals[3] = {42, 41, 43};
  for (int code : kFirstReals) {
    bits_read_text(r, scratch, sizeof scratch);
    // The reals are indexed from code 41, though the stream starts with 42: code 42 goes to byte
    // 8, 41 to byte 0 and 43 to byte 16.
    tk_data_put(data, TK_ARCTEXT_REALS + 8 * static_cast<size_t>(code - 41),
                number_of_text(scratch));
  }
  // The style by name: the tables are read before the entities.
  bits_read_text(r, scratch, sizeof scratch);
  TkHandle style{};
  // An empty or unknown style name stores a zero handle, whatever the lookup may have left in the
  // variable.
  if (!scratch[0] || !tk_style_find(d, scratch, &style)) style = TkHandle{};
  tk_data_put(data, TK_ARCTEXT_STYLE, style);
  bits_read_text(r, tk_data_text(data, TK_ARCTEXT_FONT), 512);
  bits_read_text(r, tk_data_text(data, TK_ARCTEXT_BIGFONT), TK_ARCTEXT_BIGFONT_SIZE);
  bits_read_text(r, tk_data_text(data, TK_ARCTEXT_TEXT), 1024);
  // Offset from the arc (44), right offset (45), left offset (46).
  for (size_t i = 0; i < 3; ++i) {
    bits_read_text(r, scratch, sizeof scratch);
    // These continue the same array behind codes 41 to 43, at bytes 24, 32 and 40.
    tk_data_put(data, TK_ARCTEXT_REALS + 8 * (3 + i), number_of_text(scratch));
  }
  double p[3];
  bits_read_3bd(r, p);
  for (size_t i = 0; i < 3; ++i) tk_data_put(data, TK_ARCTEXT_CENTRE + 8 * i, p[i]);
  tk_data_put(data, TK_ARCTEXT_RADIUS, bits_read_double(r));
  // The file holds the angles in radians; the record in degrees, as a DXF file writes them.
  tk_data_put(data, TK_ARCTEXT_START, bits_read_double(r) * kArcTextDegreesPerRadian);
  tk_data_put(data, TK_ARCTEXT_END, bits_read_double(r) * kArcTextDegreesPerRadian);
  bits_read_3bd(r, h->extrusion);
  tk_data_put(data, TK_ARCTEXT_COLOUR, static_cast<uint32_t>(bits_read_long(r)));
  for (int code : kArcTextSettingCodes) {
    // Settings are 16-bit values placed by code from 70 on, so code 72 would be at byte 4. Code
    // 280 is far outside that run and has a field of its own.
    size_t at = code == 280 ? size_t(TK_ARCTEXT_WIZARD) : TK_ARCTEXT_SHORTS + 2 * size_t(code - 70);
    tk_data_put(data, at, static_cast<int16_t>(bits_read_short(r)));
  }
  if (!dwg_read_entity_common(d, h)) return 0;
  put_h(r, data, TK_ARCTEXT_ARC);
  return 1;
}

// Proxies and classes without a reader of their own: the data kept raw, then the handles.
int16_t read_raw_entity(TkDrawing* d, uint16_t code, TkEntityHeader* h, TkEntityData* data) {
  TkBitReader* r = dwg13_bits(d);
  // Only a proxy of AC1015 or later has these leading fields. The second long is read just to pass
  // over it; for other records the raw data starts at once.
  if (d->version >= TK_VERSION_AC1015 && code == DWG13_TYPE_PROXY_ENTITY) {
    tk_data_put(data, DWG13_RAW_CLASS_ID, static_cast<uint32_t>(bits_read_long(r)));
    bits_read_long(r);
    tk_data_put(data, DWG13_RAW_FORMAT, static_cast<uint32_t>(bits_read_bit(r)));
    h->kind = DWG13_TYPE_PROXY_ENTITY;
  }
  // For AC1015 the handles begin where the data ends; the raw data runs up to there.
  TkBlob* raw = nullptr;
  uint32_t bytes = 0;
  if (!dwg_read_proxy_data(r, &raw, &bytes)) return 0;
  tk_data_put(data, DWG13_RAW_DATA, raw);
  tk_data_put(data, DWG13_RAW_SIZE, bytes);
  if (!dwg_read_entity_common(d, h)) return 0;
  TkBlob* handles = nullptr;
  if (!dwg_read_proxy_handles(r, &handles)) return 0;
  // Tells whether a handle blob came back: 1 if so, 0 if the pointer is null.
  tk_data_put(data, TK_CLASS_DATA_FLAG, static_cast<uint32_t>(handles != nullptr));
  tk_data_put(data, DWG13_RAW_HANDLES, handles);
  return 1;
}

}  // namespace

// Picks the reader by class number and settles who owns the graphics blob read earlier. The
// numbers belong to the drawing, so they are compared one by one instead of in a switch; a code
// that matches none is kept raw.
int16_t dwg13_read_class_entity(TkDrawing* d, uint16_t code, TkEntityHeader* h,
                                TkEntityData* data) {
  Dwg13EntityScratch& e = dwg13_objects(d)->entity;
  TkBlob* graphics = e.graphics;
  // Takes the blob out of the shared scratch, so that from here on only this function can store or
  // free it.
  e.graphics = nullptr;
  int16_t ok;
  // 0 means the class has no field for graphics, as for the polyline, the hatch and the OLE frame.
  size_t graphics_at = 0;
  if (code == tk_class_lwpolyline(d)) {
    ok = read_lwpolyline(d, h, data);
  } else if (code == tk_class_hatch(d)) {
    ok = read_hatch(d, h, data);
  } else if (code == tk_class_image(d)) {
    ok = read_image(d, h, data, true);
    graphics_at = DWG13_IMAGE_GRAPHICS;
  } else if (code == tk_class_wipeout(d)) {
    ok = read_image(d, h, data, false);
    graphics_at = DWG13_IMAGE_GRAPHICS;
  } else if (code == tk_class_ole2frame(d)) {
    ok = read_ole2frame(d, h, data);
  } else if (code == tk_class_rtext(d)) {
    ok = read_rtext(d, h, data);
    graphics_at = DWG13_RTEXT_GRAPHICS;
  } else if (code == tk_class_arcalignedtext(d)) {
    ok = read_arcalignedtext(d, h, data);
    graphics_at = TK_ARCTEXT_GRAPHICS;
  } else {
    ok = read_raw_entity(d, code, h, data);
    graphics_at = DWG13_RAW_GRAPHICS;
  }
  if (ok && graphics_at && graphics) {
    tk_data_put(data, graphics_at, graphics);
    // The record holds the blob now; clearing the pointer keeps the call below from freeing it.
    graphics = nullptr;
  }
  // Releases graphics that were not handed on, because the read failed or the class has no field
  // for them.
  blob_free(graphics);
  return ok;
}
