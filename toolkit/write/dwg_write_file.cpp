// The file layout of DWG AC1012 to AC1015 as written: file header and locators, the header
// variables (in the order of the table the reader uses), the classes, the object data in the
// order the format expects, the object map, the second header and the preview, then the
// locators patched and the header's CRC stamped. Framed sections are assembled in memory
// first, so each CRC is taken over the very bytes written.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/read/dwg13_header_table.h"
#include "toolkit/write/crc16.h"
#include "toolkit/write/dwg_write.h"
#include "toolkit/write/save.h"

namespace {

// The file header ends with this sentinel and has no matching start. The framed sections below
// have both, and each end sentinel is the bitwise complement of its start (0xCF becomes 0x30 for
// the header variables), so a change to one of a pair must be made in the other.
const uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                    0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
const uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                  0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                   0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
const uint8_t kPreviewStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                   0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
const uint8_t kPreviewEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                 0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
const uint8_t kSecondStart[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                  0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
const uint8_t kSecondEnd[16] = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

// Starting value for the framed sections, the sections of the object map and the second header.
// The file header is stamped through crc_stamp_record with its own XOR table instead.
constexpr uint16_t kSeed = 0xC0C1;

// The auxiliary block of R2000 at offset 97 (123 bytes).
std::vector<uint8_t> auxiliary_block() {
  // The pieces add up to 42 + 22 + 17 + 9 + 1 + 13 + 1 + 18 = 123 bytes. dwg_write_file states
  // that size in locator 5 before this block is built, so the two must agree.
  std::vector<uint8_t> b = {0xFF, 0x77, 0x00, 0x17, 0x00, 0x06, 0x00, 0x07, 0x00, 0x00, 0x00,
                            0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x16, 0x00, 0x2E, 0x00, 0x16, 0x00, 0x2E, 0x00, 0x04, 0x00,
                            0x65, 0x05, 0x04, 0x00, 0x65, 0x05, 0x00, 0x00, 0x01};
  b.insert(b.end(), 22, 0);
  const uint8_t mid[] = {0x6E, 0x67, 0x25, 0x00, 0x53, 0x43, 0x55, 0x04, 0x6F,
                         0x67, 0x25, 0x00, 0x87, 0x9B, 0x50, 0x03, 0x4A};
  b.insert(b.end(), mid, mid + sizeof mid);
  b.insert(b.end(), 9, 0);
  b.push_back(0x03);
  b.insert(b.end(), 13, 0);
  b.push_back(0x07);
  // The block is 123 bytes (the locator's size, and the header variables at 97 + 123): its
  // closing run of zeros is 18 bytes long.
  b.insert(b.end(), 18, 0);
  return b;
}

// Compares all eight bytes, so two null handles count as the same; callers that care test is_null
// first.
bool same(const TkHandle& a, const TkHandle& b) { return std::memcmp(a.bytes, b.bytes, 8) == 0; }
bool is_null(const TkHandle& h) { return tk_handle_is_null(&h); }

// Least significant byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01.
void put_rl(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Threshold in bytes (1 MiB) at which sink empties the gathered objects into the file. It is
// tested after the append, so the buffer can grow past it by the size of the last piece.
constexpr size_t kPendingLimit = size_t(1) << 20;

// Sends the gathered objects to the file; 1, or 0 with error 27 after the application's answer.
int16_t flush_pending(DwgOut& o) {
  // An empty buffer counts as success. The buffer is cleared even when the write fails, so the
  // same bytes are not sent a second time.
  int16_t ok = o.pending.empty() ? 1 : out_write(o.w, o.pending.data(), o.pending.size());
  o.pending.clear();
  return ok;
}

// Output callback of the bit writer, installed by dwg_write_file with the DwgOut as its context.
// Object bytes gather in pending rather than going straight to the file, which spares a write per
// object.
int16_t sink(void* context, const void* data, size_t n) {
  auto* o = static_cast<DwgOut*>(context);
  // Counted here because the file position lags behind while bytes wait in pending. dwg_object_end
  // adds this count to o.position to learn where the next object starts.
  o->sunk += uint32_t(n);
  const auto* bytes = static_cast<const uint8_t*>(data);
  o->pending.insert(o->pending.end(), bytes, bytes + n);
  return o->pending.size() < kPendingLimit ? 1 : flush_pending(*o);
}

// The bits written since bits_blob_begin, as whole bytes.
bool take_blob(DwgOut& o, std::vector<uint8_t>* bytes) {
  // Closes what bits_blob_begin opened, so callers run it even after a failed write; otherwise the
  // bit writer would be left inside the blob.
  uint32_t bit_count = 0;
  TkBlob* blob = bits_blob_end(o.b, &bit_count);
  if (!blob) return false;
  // Rounds up to whole bytes: 13 bits give (13 + 7) / 8 = 2 bytes. The assign also throws away
  // what the caller's vector held from an earlier section.
  bytes->assign((bit_count + 7) / 8, 0);
  TkBlob* r = blob_open_read(blob);
  // A blob with no bits is a success with no bytes, and no read is attempted for it.
  bool ok = r && (bytes->empty() || blob_read(r, bytes->data(), bytes->size()));
  if (r) blob_close(r);
  blob_free(blob);
  return ok;
}

// Sentinel, RL size, data, RS CRC (seed 0xC0C1 over size and data), sentinel.
int16_t write_framed(DwgOut& o, const uint8_t start[16], const std::vector<uint8_t>& data,
                     const uint8_t end[16]) {
  // The stored size counts the data alone. The frame adds 16 + 4 + 2 + 16 = 38 bytes, which the
  // locators do include, because dwg_write_file measures from file positions.
  uint8_t size[4];
  put_rl(size, uint32_t(data.size()));
  uint16_t crc = crc16(kSeed, size, 4);
  crc = crc16(crc, data.data(), data.size());
  // Low byte first, the opposite of the object map, which stores its CRC high byte first.
  uint8_t c[2] = {uint8_t(crc), uint8_t(crc >> 8)};
  return out_write(o.w, start, 16) && out_write(o.w, size, 4) &&
                 out_write(o.w, data.data(), data.size()) && out_write(o.w, c, 2) &&
                 out_write(o.w, end, 16)
             ? 1
             : 0;
}

// The value of a header variable as an integer.
int32_t int_of(const TkHeader* h, const TkHeaderVarDesc* desc) {
  // A table row without a known variable has no descriptor and yields 0, so the section keeps its
  // layout. Types not listed in the switch yield 0 as well.
  if (!desc) return 0;
  const void* p = hdr_value(h, desc);
  switch (desc->type) {
    // The byte is read as signed, so 0xFF comes out as -1 and not 255.
    case TK_HV_BYTE: return int8_t(*static_cast<const uint8_t*>(p));
    case TK_HV_INT16:
    case TK_HV_USER_INT:
    case TK_HV_CODEPAGE: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: return 0;
  }
}

// Fills all three values whatever the variable's type, so a caller may write one, two or three of
// them. A missing descriptor or a type that holds no doubles leaves zeros, and a 2D point leaves
// v[2] at 0.
void doubles_of(const TkHeader* h, const TkHeaderVarDesc* desc, double v[3]) {
  v[0] = v[1] = v[2] = 0;
  if (!desc) return;
  int n = desc->type == TK_HV_POINT3 ? 3 : desc->type == TK_HV_POINT2 ? 2
          : (desc->type == TK_HV_DOUBLE || desc->type == TK_HV_USER_DOUBLE) ? 1 : 0;
  std::memcpy(v, hdr_value(h, desc), sizeof(double) * size_t(n));
}

// handle_offset is the place of the handle inside the record type the list holds, given with
// offsetof, so one function serves layers, styles and dimension styles. An empty list gives a null
// handle.
TkHandle first_handle_of(TkList* list, size_t handle_offset) {
  TkHandle h{};
  const TkLink* l = list_first(list);
  if (l) std::memcpy(h.bytes, static_cast<const uint8_t*>(tk_link_data(l)) + handle_offset, 8);
  return h;
}

// What a header's record variable stands for; a variable the drawing never resolved takes
// the first record of its table.
TkHandle header_ref(DwgOut& o, int ref) {
  // Picks the handle for a DWG13_REF row of the header table. Layer, text style, linetype,
  // dimension style and dimension text style have a fallback; the other references go out null
  // when the drawing has not set them.
  const TkHeader* h = o.w->header;
  auto pick = [&](int hnv) { return h->name_handles[hnv]; };
  TkHandle v{};
  switch (ref) {
    case DWG13_REF_CLAYER:
      v = pick(TK_HNV_CLAYER);
      if (is_null(v)) v = first_handle_of(&o.d->layers, offsetof(TkLayerRecord, handle));
      break;
    case DWG13_REF_TEXTSTYLE:
      v = pick(TK_HNV_TEXTSTYLE);
      if (is_null(v)) v = first_handle_of(&o.d->styles, offsetof(TkTextStyleRecord, handle));
      break;
    case DWG13_REF_CELTYPE:
      v = pick(TK_HNV_CELTYPE);
      // The current linetype falls back to the ByLayer linetype record, not to the first record of
      // a table.
      if (is_null(v)) v = o.bylayer;
      break;
    case DWG13_REF_DIMSTYLE:
      v = pick(TK_HNV_DIMSTYLE);
      if (is_null(v)) v = first_handle_of(&o.d->dimstyles, offsetof(TkDimStyleRecord, handle));
      break;
    case DWG13_REF_CMLSTYLE: v = pick(TK_HNV_CMLSTYLE); break;
    case DWG13_REF_PUCSNAME: v = pick(TK_HNV_PUCSNAME); break;
    case DWG13_REF_UCSNAME: v = pick(TK_HNV_UCSNAME); break;
    case DWG13_REF_DIMTXSTY:
      v = pick(TK_HNV_DIMTXSTY);
      if (is_null(v)) v = first_handle_of(&o.d->styles, offsetof(TkTextStyleRecord, handle));
      break;
    case DWG13_REF_PUCSORTHOREF: v = pick(TK_HNV_PUCSORTHOREF); break;
    case DWG13_REF_PUCSBASE: v = pick(TK_HNV_PUCSBASE); break;
    case DWG13_REF_UCSORTHOREF: v = pick(TK_HNV_UCSORTHOREF); break;
    case DWG13_REF_UCSBASE: v = pick(TK_HNV_UCSBASE); break;
    // Arrow blocks are kept in an array of their own, not among the name handles, and null is
    // passed on as it stands.
    case DWG13_REF_DIMLDRBLK: v = h->arrow_blocks[TK_ARROW_DIMLDRBLK]; break;
    case DWG13_REF_DIMBLK: v = h->arrow_blocks[TK_ARROW_DIMBLK]; break;
    case DWG13_REF_DIMBLK1: v = h->arrow_blocks[TK_ARROW_DIMBLK1]; break;
    case DWG13_REF_DIMBLK2: v = h->arrow_blocks[TK_ARROW_DIMBLK2]; break;
    default: break;
  }
  return v;
}

// Translates a DWG13_HELD row into a handle that prepare_handles stored in DwgOut, so it gives
// useful answers only after that call. dwg_write_file also uses it to check the required handles
// before the first byte is written. An unlisted code gives null.
TkHandle held_handle(DwgOut& o, int held) {
  switch (held) {
    case DWG13_HELD_VPENT_CURRENT: return o.current_vpent;
    case DWG13_HELD_GROUP_DICTIONARY: return o.group_dictionary;
    case DWG13_HELD_MLINESTYLE_DICTIONARY: return o.mlinestyle_dictionary;
    case DWG13_HELD_NAMED_OBJECTS: return o.named_objects;
    case DWG13_HELD_PAPER_BLOCK_RECORD: return o.paper_record;
    case DWG13_HELD_MODEL_BLOCK_RECORD: return o.model_record;
    case DWG13_HELD_BYLAYER: return o.bylayer;
    case DWG13_HELD_BYBLOCK: return o.byblock;
    case DWG13_HELD_CONTINUOUS: return o.continuous;
    case DWG13_HELD_LAYOUTS: return o.layout_dictionary;
    case DWG13_HELD_PLOT_SETTINGS: return o.plotsettings_dictionary;
    case DWG13_HELD_PLOT_STYLES: return o.plotstyle_dictionary;
    default: return TkHandle{};
  }
}

// The header variables section's data, in the reader's table order.
bool header_variables(DwgOut& o, std::vector<uint8_t>* bytes) {
  // Walks the item table and writes one row after another into a bit blob. The rows have no tags
  // in the file, so their order and bit lengths are all a reader has to go by: a row that writes
  // too much or too little shifts everything after it.
  TkHeader* h = o.w->header;
  // The output versions used here are 5 for AC1012, 6 for AC1014 and 7 or above for AC1015.
  bool r15 = o.version >= 7;
  const Dwg13HeaderItem* items = r15 ? dwg13_header_r15 : dwg13_header_r13;
  size_t count = r15 ? dwg13_header_r15_count : dwg13_header_r13_count;
  // Values the header block holds without a name, in the order they stand.
  const double drop_bd[] = {412148564080.0, 1.0, 1.0, 1.0, 0.5};
  const int16_t drop_bs_r13[] = {0, 4, 50};
  const int16_t drop_bs_r15[] = {4, 50, 0, 0};
  const int32_t drop_bl[] = {24, 0};
  // Positions in the drop lists. They advance as unnamed rows are met, so adding or moving such a
  // row in the table changes which value later ones receive.
  size_t n_bd = 0, n_bs = 0, n_bl = 0;
  if (!bits_blob_begin(o.b)) return false;
  TkBitWriter* w = o.b;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    const Dwg13HeaderItem& it = items[i];
    // A row with no name keeps a null descriptor, and the helpers then supply zero or an empty
    // text.
    const TkHeaderVarDesc* desc = it.name ? hdr_find(it.name) : nullptr;
    double v[3];
    // Starts as success because some rows write nothing: an unknown code, or the plot style when
    // its type is not 3.
    int16_t r = 1;
    switch (it.code) {
      case DWG13_HV_B: r = bits_write_bit(w, int_of(h, desc) != 0); break;
      case DWG13_HV_BS: {
        int32_t value = int_of(h, desc);
        // The shared order table names the unit row by its later name, DIMLUNIT; the field
        // is the one DIMUNIT shares.
        if (!r15 && desc && desc->position == offsetof(TkHeader, dimlunit)) {
          // The older single unit setting carries the fraction format in its upper values.
          int16_t frac = h->dimfrac;
          // With dimfrac 2, unit 4 becomes 6 and unit 5 becomes 7, while a plain 6 becomes 8. The
          // else matters: without it a 4 turned into 6 would go on to become 8.
          if ((value == 4 || value == 5) && frac == 2) value += 2;
          else if (value == 6) value = 8;
        }
        r = bits_write_bs(w, int16_t(value));
        break;
      }
      case DWG13_HV_BL: r = bits_write_bl(w, int_of(h, desc)); break;
      case DWG13_HV_RC: r = bits_write_rc(w, uint8_t(int_of(h, desc))); break;
      case DWG13_HV_BD:
        doubles_of(h, desc, v);
        r = bits_write_bd(w, v[0]);
        break;
      case DWG13_HV_3BD:
        doubles_of(h, desc, v);
        r = bits_write_3bd(w, v);
        break;
      case DWG13_HV_2RD:
        doubles_of(h, desc, v);
        r = bits_write_2rd(w, v);
        break;
      case DWG13_HV_TV:
        r = bits_write_text(w, desc && desc->type == TK_HV_TEXT
                                   ? static_cast<const char*>(hdr_value(h, desc))
                                   : "");
        break;
      case DWG13_HV_DATE: {
        TkDate date{};
        if (desc && desc->type == TK_HV_DATE) std::memcpy(&date, hdr_value(h, desc), sizeof date);
        // A date is two values, the day and then the milliseconds. If the day fails, the second
        // write is skipped and the row reports failure.
        r = bits_write_bl(w, date.day) == 1 ? bits_write_bl(w, date.msec) : -1;
        break;
      }
      case DWG13_HV_REF: {
        TkHandle ref = header_ref(o, it.arg);
        r = bits_write_handle(w, &ref, 0x50);
        break;
      }
      case DWG13_HV_HELD: {
        TkHandle held = held_handle(o, it.arg);
        // The named-object dictionary is written with code 0x30, as the table controls are below;
        // the other held handles use 0x50 like the references.
        uint8_t code = it.arg == DWG13_HELD_NAMED_OBJECTS ? 0x30 : 0x50;
        r = bits_write_handle(w, &held, code);
        break;
      }
      case DWG13_HV_CONTROL: r = bits_write_handle(w, &o.controls[it.arg], 0x30); break;
      case DWG13_HV_HANDSEED: r = bits_write_handle(w, &h->handseed, 0); break;
      case DWG13_HV_FLAGS: {
        // Packs several settings into one integer: bits 0 to 4 the lineweight code (0 if
        // negative), 5 and 6 endcaps, 7 and 8 joinstyle. Bits 0x200 and 0x400 are inverted, set
        // when lwdisplay or xedit is off; 0x800 is constant. Code 0x1D with endcaps and joinstyle
        // 0, lwdisplay off, xedit on and pstylemode set gives 0x1D + 0x200 + 0x800 + 0x2000 =
        // 0x2A1D.
        int16_t code = lineweight_to_code(h->celweight);
        int32_t flags = (code < 0 ? 0 : code & 0x1F) | (h->endcaps & 3) << 5 |
                        (h->joinstyle & 3) << 7 | (h->lwdisplay ? 0 : 0x200) |
                        (h->xedit ? 0 : 0x400) | 0x800 | (h->pstylemode ? 0x2000 : 0);
        r = bits_write_bl(w, flags);
        break;
      }
      case DWG13_HV_PLOTSTYLE:
        // The handle is present in the file only when the type is 3, and it is then written null.
        // For other types not a single bit may be written.
        if (h->cepsntype == 3) {
          TkHandle none{};
          r = bits_write_handle(w, &none, 0x50);
        }
        break;
      case DWG13_HV_DROP_B: r = bits_write_bit(w, 0); break;
      case DWG13_HV_DROP_BS: {
        const int16_t* list = r15 ? drop_bs_r15 : drop_bs_r13;
        size_t n = r15 ? 4 : 3;
        // Rows beyond the end of the list get 0, so a longer table does not read past the array.
        r = bits_write_bs(w, n_bs < n ? list[n_bs] : 0);
        ++n_bs;
        break;
      }
      case DWG13_HV_DROP_BL: r = bits_write_bl(w, n_bl < 2 ? drop_bl[n_bl] : 0), ++n_bl; break;
      case DWG13_HV_DROP_BD: r = bits_write_bd(w, n_bd < 5 ? drop_bd[n_bd] : 0), ++n_bd; break;
      case DWG13_HV_DROP_TV: r = bits_write_text(w, ""); break;
      default: break;
    }
    ok = r == 1;
  }
  // What follows the table differs by version: the older formats take one more handle, the
  // continuous linetype, and R2000 takes four zero shorts.
  if (ok && !r15) ok = bits_write_handle(w, &o.continuous, 0x50) == 1;
  for (int i = 0; ok && r15 && i < 4; ++i) ok = bits_write_bs(w, 0) == 1;
  // Runs whether or not the rows succeeded, so that the blob opened above is closed before the
  // result is reported.
  bool taken = take_blob(o, bytes);
  return ok && taken;
}

// A row of the table below. dxf is the key that write_class compares; app and proxy then replace
// the class record's own values. The quotation marks inside app are part of the text that is
// written.
struct ZombieName {
  const char* dxf;
  const char* app;
  int16_t proxy;
};

// R13 and R14 give the well-known classes fixed application names and proxy flags.
const ZombieName kWellKnown[] = {
    {"LWPOLYLINE", "\"AutoCAD\"", 0}, {"DICTIONARYVAR", "\"AutoCAD\"", 0},
    {"SORTENTSTABLE", "\"AutoCAD\"", 0}, {"IMAGE", "\"ISM\"", 127},
    {"RASTERVARIABLES", "\"ISM\"", 0}, {"IMAGEDEF", "\"ISM\"", 0},
    {"IMAGEDEF_REACTOR", "\"ISM\"", 1}, {"OLE2FRAME", "\"\"", 0},
    {"HATCH", "\"ACAD_SEDONA\"", 0}, {"IDBUFFER", "\"Acad\"", 0},
    {"SPATIAL_FILTER", "\"Acad\"", 0}, {"LAYER_INDEX", "\"Acad\"", 0},
    {"SPATIAL_INDEX", "\"Acad\"", 0}, {"XRECORD", "\"<Built In>\"", 0},
    {"OBJECT_PTR", "\"ASE-LPNTableRecord\"", 1}, {"LAYOUT", "\"AutoCAD 2000\"", 1},
    {"PLOTSETTINGS", "\"AutoCAD 2000\"", 1}, {"ACDBDICTIONARYWDFLT", "\"AutoCAD 2000\"", 1},
    {"ACDBPLACEHOLDER", "\"AutoCAD 2000\"", 1}, {"VBA_PROJECT", "\"acadvba\"", 1},
    {"WIPEOUT", "\"WipeOut|AutoCAD Express Tool|expresstools@vellview.invalid\"", 127},
    {"WIPEOUTVARIABLES", "\"WipeOut|AutoCAD Express Tool|expresstools@vellview.invalid\"", 0},
    {"RTEXT", "\"RText|AutoCAD Express Tool|expresstools@vellview.invalid\"", 0},
    {"ARCALIGNEDTEXT", "\"ATEXT|AutoCAD Express Tool|expresstools@vellview.invalid\"", 0},
};

// The record is taken by value because the substitutions for versions before R2000 belong to the
// file alone; the drawing's class list keeps its own names and flags.
bool write_class(DwgOut& o, TkClassRecord c) {
  if (o.version < 7)
    for (const ZombieName& z : kWellKnown)
      if (tk_name_compare(c.dxf_name, z.dxf) == 0) {
        // Bounded by the size of the record's field, so a long application name is cut instead of
        // running over the next member.
        std::snprintf(c.application, sizeof c.application, "%s", z.app);
        c.proxy_flags = z.proxy;
      }
  TkBitWriter* w = o.b;
  // The fields carry no tags, so this order is the record's layout. The chain stops at the first
  // write that fails.
  return bits_write_bs(w, int16_t(c.number)) == 1 && bits_write_bs(w, c.proxy_flags) == 1 &&
         bits_write_text(w, c.application) == 1 && bits_write_text(w, c.class_name) == 1 &&
         bits_write_text(w, c.dxf_name) == 1 && bits_write_bit(w, c.was_proxy ? 1 : 0) == 1 &&
         bits_write_bs(w, c.item_class) == 1;
}

// Writes the class list and, on the way, settles the two zombie class numbers in DwgOut. It
// therefore has to run before the objects are written, and dwg_write_file keeps that order.
bool classes_section(DwgOut& o, std::vector<uint8_t>* bytes) {
  if (!bits_blob_begin(o.b)) return false;
  bool ok = true;
  int32_t count = class_list_count(o.d);
  // Class numbers start at 500, so these defaults are the next ones after the list: three classes
  // take 500 to 502, leaving 503 and 504. The loop replaces a default when the drawing already has
  // that class.
  o.zombie_entity_class = uint16_t(count + 500);
  o.zombie_object_class = uint16_t(count + 501);
  bool have_entity = false, have_object = false;
  TkClassRecord c;
  class_list_rewind(o.d);
  for (int32_t i = 0; ok && class_list_next(o.d, &c); ++i) {
    if (std::strcmp(c.class_name, "AcDbDxfZombieEntity") == 0) {
      // The number comes from the position in the list: the third class, i = 2, is 502.
      o.zombie_entity_class = uint16_t(i + 500);
      have_entity = true;
    }
    if (std::strcmp(c.class_name, "AcDbDxfZombieObject") == 0) {
      o.zombie_object_class = uint16_t(i + 500);
      have_object = true;
    }
    ok = write_class(o, c);
  }
  // AC1012 files get the zombie classes that the drawing lacks, appended after its own. The other
  // versions write the list as it is, and keep the default numbers without a record for them.
  if (ok && o.version == 5) {
    for (int k = 0; ok && k < 2; ++k) {
      if (k == 0 ? have_entity : have_object) continue;
      TkClassRecord z{};
      z.number = k == 0 ? o.zombie_entity_class : o.zombie_object_class;
      std::strcpy(z.application, "AutoCAD");
      std::strcpy(z.class_name, k == 0 ? "AcDbDxfZombieEntity" : "AcDbDxfZombieObject");
      std::strcpy(z.dxf_name, k == 0 ? "DxfZombieEntity" : "DxfZombieObject");
      // The item class tells the two kinds apart: 498 marks a class of entities, 499 a class of
      // objects.
      z.item_class = k == 0 ? 498 : 499;
      ok = write_class(o, z);
    }
  }
  bool taken = take_blob(o, bytes);
  return ok && taken;
}

// The map in sections of at most about 2,032 bytes, each with its big-endian size and CRC,
// ended by an empty section.
int16_t write_object_map(DwgOut& o) {
  // Handles compare as big-endian numbers; most drawings come in handle order already.
  auto key = [](const TkHandle& h) {
    // The first byte is the most significant, so the ordering of these integers is the ordering of
    // the handles.
    uint64_t k = 0;
    for (uint8_t byte : h.bytes) k = k << 8 | byte;
    return k;
  };
  auto before = [&key](const DwgMapEntry& a, const DwgMapEntry& b) {
    return key(a.handle) < key(b.handle);
  };
  // The check costs one pass and spares the sort for a map already in order. The loop below needs
  // sorted entries to take differences and to find duplicates side by side.
  if (!std::is_sorted(o.map.begin(), o.map.end(), before))
    std::sort(o.map.begin(), o.map.end(), before);
  // Two objects under one handle would make the map ambiguous, so the save fails and the error
  // names the handle. After sorting, comparing neighbours is enough.
  for (size_t i = 1; i < o.map.size(); ++i)
    if (same(o.map[i].handle, o.map[i - 1].handle))
      return tk_fail_handle(TK_ERR_OBJMAP_DUPLICATE, o.map[i].handle.bytes);
  std::vector<uint8_t> section;
  // Sends the gathered section with its size and CRC, then empties it for the next one. Called
  // with nothing gathered it writes the empty section that ends the map.
  auto flush = [&]() -> bool {
    // The size counts its own two bytes but not the CRC, so the empty section has size 2.
    uint16_t size = uint16_t(section.size() + 2);
    uint8_t head[2] = {uint8_t(size >> 8), uint8_t(size)};
    uint16_t crc = crc16(kSeed, head, 2);
    crc = crc16(crc, section.data(), section.size());
    uint8_t tail[2] = {uint8_t(crc >> 8), uint8_t(crc)};
    bool written = out_write(o.w, head, 2) && out_write(o.w, section.data(), section.size()) &&
                   out_write(o.w, tail, 2);
    section.clear();
    return written;
  };
  // Entries are stored as differences from the entry before, and these two hold that entry's
  // values. They start from zero, so the first entry of a section is stored in full.
  TkHandle last{};
  uint32_t last_offset = 0;
  for (const DwgMapEntry& e : o.map) {
    TkHandle step;
    // Handles ascend, so their step is never negative and takes the unsigned encoding. Offsets
    // follow the order of writing and can go back: handle 0x10 at 1000 followed by 0x12 at 900 is
    // stored as steps of 2 and -100.
    handle_sub(&e.handle, &last, &step);
    // Modular characters carry seven bits per byte, so a 64-bit step needs at most ten of them.
    uint8_t buf[10];
    size_t n = modular_char_encode(&step, buf);
    section.insert(section.end(), buf, buf + n);
    uint8_t sbuf[6];
    // The unsigned subtraction wraps when the offset goes back, and the cast turns that into the
    // negative step.
    n = modular_char_encode_signed(int32_t(e.offset - last_offset), sbuf);
    section.insert(section.end(), sbuf, sbuf + n);
    last = e.handle;
    last_offset = e.offset;
    // Tested after a whole entry, so an entry is never split between sections. Before the last
    // entry the total is at most 2031, and the two buffers add at most 16 bytes, which keeps a
    // section within 2047.
    if (section.size() + 2 >= 2032) {
      if (!flush()) return 0;
      // The next section starts again from zero, so that it can be read without the one before it.
      last = TkHandle{};
      last_offset = 0;
    }
  }
  // The remainder goes out first, if there is any; the flush after it is then the empty closing
  // section.
  if (!section.empty() && !flush()) return 0;
  return flush() ? 1 : 0;
}

// The second header: where the sections are and the handles a reader needs first.
bool second_header(DwgOut& o, uint32_t start, const uint32_t seeker[6], const uint32_t size[6],
                   int records, std::vector<uint8_t>* bytes) {
  // Repeats the locators and the main handles in a bit blob; dwg_write_file adds the frame. start
  // is the address at which this header itself will stand, and seeker and size must already be
  // filled in for the given number of records.
  if (!bits_blob_begin(o.b)) return false;
  TkBitWriter* w = o.b;
  bool ok = bits_write_bl(w, int32_t(start)) == 1;
  const char* version = o.version == 5 ? "AC1012" : o.version == 6 ? "AC1014" : "AC1015";
  for (int i = 0; ok && i < 6; ++i) ok = bits_write_rc(w, uint8_t(version[i])) == 1;
  for (int i = 0; ok && i < 5; ++i) ok = bits_write_rc(w, 0) == 1;
  ok = ok && bits_write_rc(w, o.version >= 7 ? 6 : 0) == 1;
  for (int i = 0; ok && i < 4; ++i) ok = bits_write_bit(w, 0) == 1;
  const uint8_t r13[] = {0x18, 0x78, 0x01, uint8_t(o.version == 5 ? 4 : 5)};
  const uint8_t r15[] = {0x10, 0x5C, 0x18, 0x78, 0x01, 0x06};
  const uint8_t* mark = o.version >= 7 ? r15 : r13;
  size_t marks = o.version >= 7 ? sizeof r15 : sizeof r13;
  for (size_t i = 0; ok && i < marks; ++i) ok = bits_write_rc(w, mark[i]) == 1;
  ok = ok && bits_write_rc(w, 0) == 1;
  // One entry per locator: its number, its address and its size, with the same values that the
  // file header gets at the end.
  for (int i = 0; ok && i < records; ++i)
    ok = bits_write_rc(w, uint8_t(i)) == 1 && bits_write_bl(w, int32_t(seeker[i])) == 1 &&
         bits_write_bl(w, int32_t(size[i])) == 1;
  ok = ok && bits_write_bs(w, 14) == 1;
  // The index of a handle in this list is written beside it, so the order is part of the format
  // and an entry cannot be moved.
  TkHandle list[14] = {o.w->header->handseed, o.controls[0], o.controls[1], o.controls[2],
                       o.controls[3], o.controls[4], o.controls[5], o.controls[6],
                       o.controls[7], o.controls[8], o.controls[9], o.named_objects,
                       o.mlinestyle_dictionary, o.group_dictionary};
  for (int i = 0; ok && i < 14; ++i) {
    // Only the significant bytes are stored, after their count and the index. Handle 0x12F has
    // length 2, so the loop starts at byte 8 - 2 = 6 and writes 01 2F.
    int16_t n = tk_handle_length(&list[i]);
    ok = bits_write_rc(w, uint8_t(n)) == 1 && bits_write_rc(w, uint8_t(i)) == 1;
    for (int k = 8 - n; ok && k < 8; ++k) ok = bits_write_rc(w, list[i].bytes[k]) == 1;
  }
  bool taken = take_blob(o, bytes);
  return ok && taken;
}

// Reads the kind straight from the stored entity, without unpacking it. memcmp avoids any demand
// on alignment, and a link with no data simply does not match.
bool link_is(TkLink* l, uint16_t kind) {
  return l && tk_link_data(l) &&
         std::memcmp(static_cast<const uint8_t*>(tk_link_data(l)) + TK_STORED_KIND, &kind, 2) == 0;
}

}  // namespace

// Looks through model space, paper space and then the blocks, and stops at the first VIEWPORT
// found.
bool dwg_drawing_has_viewport(TkDrawing* d) {
  bool any = false;
  auto scan = [&](TkList* list) {
    for (TkLink* l = list_first(list); l && !any; l = l->next) any = link_is(l, TK_VIEWPORT);
  };
  scan(&d->model_entities);
  scan(&d->paper_entities);
  for (const TkLink* b = list_first(&d->blocks); b && !any; b = b->next)
    scan(static_cast<const TkBlockRecord*>(tk_link_data(b))->entities);
  return any;
}

namespace {

// A header for every VIEWPORT of paper space, in list order. A file of this family named them
// already (the handle the viewport keeps); others get fresh handles.
bool prepare_viewport_headers(DwgOut& o) {
  // Gathers an entry in o.vpents for each paper space VIEWPORT that can be unpacked, pairing its
  // handle with that of its header. It may draw handles from the drawing, so prepare_handles calls
  // it before the seed is copied to the header.
  TkDrawing* d = o.d;
  bool named = !d->is_dxf && d->version >= TK_VERSION_AC1012;
  for (TkLink* l = list_first(&d->paper_entities); l; l = l->next) {
    if (!link_is(l, TK_VIEWPORT)) continue;
    if (!entity_unpack(l, o.look_header, o.look_data, nullptr, nullptr)) continue;
    DwgOut::Vpent v{o.look_header->handle, TkHandle{}, true};
    v.on = tk_data_get<int16_t>(o.look_data, TK_VIEWPORT_STATUS) != 0;
    TkHandle kept = tk_data_get<TkHandle>(o.look_data, TK_VIEWPORT_LIST_VALUE);
    bool taken = false;
    // Two viewports can keep the same header handle, for example after a copy. The first one gets
    // it; this scan makes the later one take a fresh handle.
    for (const DwgOut::Vpent& other : o.vpents) taken = taken || same(other.header, kept);
    // The kept handle is reused only when the source was a DWG of this family, the handle is not
    // null, no earlier viewport took it and no record in the index has it.
    if (named && !is_null(kept) && !taken && !hidx_lookup(&d->index, &kept))
      v.header = kept;
    else if (!tk_next_handle(d, nullptr, 0, &v.header))
      return false;
    o.vpents.push_back(v);
  }
  // The first viewport in list order is named as the current one in the header variables. Without
  // any, the handle stays null.
  if (!o.vpents.empty()) o.current_vpent = o.vpents.front().header;
  // Before R2000 every VIEWPORT keeps its view in extended data of the "ACAD" application.
  if (o.version < 7 && !tk_appid_find(d, "ACAD", &o.acad_appid)) {
    // The application record is added only if a VIEWPORT exists somewhere in the drawing;
    // otherwise the file would gain a record that nothing needs.
    if (!o.vpents.empty() || dwg_drawing_has_viewport(d)) {
      if (!tk_next_handle(d, nullptr, 0, &o.acad_appid)) return false;
      o.add_acad_appid = true;
    }
  }
  return true;
}

// R13 writes each LWPOLYLINE as a POLYLINE, a VERTEX per vertex and a SEQEND: the added records
// take handles from the seed, which the file's HANDSEED then follows.
void reserve_lwpline_handles(DwgOut& o) {
  TkDrawing* d = o.d;
  // The class number that LWPOLYLINE entities are stored under. It is 0 when the drawing has no
  // such class, and the counting loops then end at once.
  uint16_t lw = tk_class_lwpolyline(d);
  uint32_t n = 0;
  auto count = [&](TkList* list) {
    for (TkLink* l = list ? list->first : nullptr; lw && l; l = l->next)
      if (link_is(l, lw) && entity_unpack(l, o.look_header, o.look_data, nullptr, nullptr))
        n += tk_data_get<uint32_t>(o.look_data, TK_LWPOLYLINE_COUNT) + 1;
  };
  count(&d->model_entities);
  count(&d->paper_entities);
  for (const TkLink* b = list_first(&d->blocks); b; b = b->next) {
    const auto* record = static_cast<const TkBlockRecord*>(tk_link_data(b));
    // The space blocks' lists were counted above. Counting them again here would reserve their
    // handles twice.
    if (record && record->entities != &d->model_entities &&
        record->entities != &d->paper_entities)
      count(record->entities);
  }
  // The reserved range begins at the seed as it was and the seed moves past it: from 0x100 with n
  // = 5, the range is 0x100 to 0x104 and the seed becomes 0x105.
  o.next_expansion = d->seed;
  tk_handle_add_int(&d->seed, n);
}

// The handles the file names beside the drawing's own: space blocks' BLOCK and ENDBLK
// entities are kept with the drawing so that a second save gives the same file.
bool prepare_handles(DwgOut& o) {
  // Settles the handles that the header variables and the objects will refer to, before anything
  // is written. The steps that may draw new handles come first and the seed is copied last.
  TkDrawing* d = o.d;
  for (int i = 0; i < 10; ++i) o.controls[i] = d->fixed[i];
  o.model_record = d->fixed[TK_FIXED_MODEL_SPACE];
  o.paper_record = d->fixed[TK_FIXED_PAPER_SPACE];
  // A DXF file need not name every table's control object.
  for (TkHandle& control : o.controls)
    if (is_null(control) && !tk_next_handle(d, nullptr, 0, &control)) return false;
  // A handle some record of the drawing already has (a DXF file hands out its own) is
  // replaced by a fresh one.
  for (int i = 0; i < 4; ++i) {
    // Draws again until the handle is neither null nor known to the index, and gives up after
    // about a thousand tries so that a bad index cannot hang the save.
    for (int tries = 0; is_null(d->further[i]) || hidx_lookup(&d->index, &d->further[i]); ++tries)
      if (tries > 1000 || !tk_next_handle(d, nullptr, 0, &d->further[i])) return false;
  }
  o.model_block = d->further[0];
  o.model_endblk = d->further[1];
  o.paper_block = d->further[2];
  o.paper_endblk = d->further[3];
  o.bylayer = d->bylayer_linetype;
  o.byblock = d->byblock_linetype;
  if (!tk_ltype_find(d, "CONTINUOUS", &o.continuous)) o.continuous = TkHandle{};
  if (!tk_root_dictionary(d, &o.named_objects)) o.named_objects = TkHandle{};
  // What the drawing does not keep by itself is looked up in the named-object dictionary.
  auto entry = [&](const TkHandle& kept, const char* name) {
    // A handle the drawing keeps wins. Otherwise the named-object dictionary is asked, and a
    // failed lookup gives null, which dwg_write_file then turns into an error if the reader
    // requires that handle.
    TkHandle h = kept;
    if (is_null(h) && !is_null(o.named_objects) && !tk_dict_lookup(d, &o.named_objects, name, &h))
      h = TkHandle{};
    return h;
  };
  o.group_dictionary = entry(d->group_dictionary, "ACAD_GROUP");
  o.mlinestyle_dictionary = entry(d->mlinestyle_dictionary, "ACAD_MLINESTYLE");
  o.layout_dictionary = entry(d->layout_dictionary, "ACAD_LAYOUT");
  o.plotsettings_dictionary = entry(d->plotsettings_dictionary, "ACAD_PLOTSETTINGS");
  o.plotstyle_dictionary = entry(d->plotstyle_dictionary, "ACAD_PLOTSTYLENAME");
  if (!prepare_viewport_headers(o)) return false;
  if (o.version == 5) reserve_lwpline_handles(o);
  // Has to come after the calls above, which move the seed; an earlier copy would let HANDSEED
  // point at handles this file already uses.
  o.w->header->handseed = d->seed;
  return true;
}

// The space blocks' BLOCK and ENDBLK entities, made up from their block records.
// which: 1 the BLOCK, 2 the ENDBLK, 3 both.
int16_t write_space_bounds(DwgOut& o, const TkBlockRecord& b, const TkHandle& block,
                           const TkHandle& endblk, bool paper, int which) {
  // Builds the entities in the shared look buffers, so whatever a caller had unpacked there is
  // lost. The previous and next links are left null, while the owner is put back on success and
  // failure alike.
  TkEntityHeader* h = o.look_header;
  TkEntityData* d = o.look_data;
  TkHandle saved_owner = o.owner;
  o.owner = b.handle;
  o.previous = o.next = TkHandle{};
  int16_t ok = 1;
  for (int k = 0; ok && k < 2; ++k) {
    // which is a bit mask: bit 0 asks for the BLOCK and bit 1 for the ENDBLK, so 3 writes both, in
    // that order.
    if (!(which & (1 << k))) continue;
    std::memset(h, 0, sizeof *h);
    std::memset(d->bytes, 0, sizeof d->bytes);
    h->kind = k == 0 ? TK_BLOCK : TK_ENDBLK;
    h->handle = k == 0 ? block : endblk;
    h->layer = first_handle_of(&o.d->layers, offsetof(TkLayerRecord, handle));
    h->linetype = o.bylayer;
    h->colour = TK_COLOUR_BYLAYER;
    // The header was zeroed just above, so the values that must not be zero are set here: the
    // linetype scale and an extrusion along +Z.
    h->linetype_scale = 1.0;
    h->extrusion[2] = 1.0;
    if (paper) h->flags |= 1;
    // Only the BLOCK carries the name, and it is cut to 511 characters to fit the text field.
    if (k == 0) std::snprintf(tk_data_text(d, 24), 512, "%s", b.name);
    ok = dwg_write_entity(o, h, d, 0);
  }
  o.owner = saved_owner;
  return ok;
}

bool is_kind(TkLink* l, uint16_t kind) {
  return l && tk_link_data(l) &&
         std::memcmp(static_cast<const uint8_t*>(tk_link_data(l)) + TK_STORED_KIND, &kind, 2) == 0;
}

TkHandle link_handle(TkLink* l) { return tk_stored_entity_handle(l); }

// A block record and its entities: the header first (it names its first and last entities),
// then the BLOCK entity, the entities and the ENDBLK.
int16_t write_block(DwgOut& o, TkBlockRecord& b, int32_t number) {
  // The two space blocks are recognised by handle, not by name. Their entities come from the
  // drawing's own lists, and their bounds use the handles that prepare_handles set aside.
  bool model = same(b.handle, o.model_record), paper = same(b.handle, o.paper_record);
  TkList* list = model ? &o.d->model_entities : paper ? &o.d->paper_entities : b.entities;
  TkHandle block = model ? o.model_block : paper ? o.paper_block : TkHandle{};
  TkHandle endblk = model ? o.model_endblk : paper ? o.paper_endblk : TkHandle{};
  if (!model && !paper) {
    TkLink* first = list ? list->first : nullptr;
    TkLink* last = list ? list->last : nullptr;
    // An ordinary block keeps its BLOCK as the first entity of its list and its ENDBLK as the
    // last, so their own handles are used when they are there.
    if (is_kind(first, TK_BLOCK)) block = link_handle(first);
    if (is_kind(last, TK_ENDBLK)) endblk = link_handle(last);
    // A block whose list lacks its bounds gets them from the seed (the seed was taken
    // into the header before, so these handles stay new).
    if (is_null(block) && !tk_next_handle(o.d, nullptr, 0, &block)) return 0;
    if (is_null(endblk) && !tk_next_handle(o.d, nullptr, 0, &endblk)) return 0;
  }
  // First and last writable main entities, found by a dry walk of the links.
  TkHandle first_entity{}, last_entity{};
  // The block header names its first and last entities but is written before them, so the list is
  // walked once here just for the handles. Links that will not be written are left out, since the
  // header would otherwise name entities missing from the file.
  for (TkLink* l = list ? list->first : nullptr; l; l = l->next) {
    uint16_t kind = 0;
    if (!dwg_link_writable(o, l, &kind)) continue;
    // The bounds are named separately, and attributes, vertices and sequence ends belong to the
    // entity before them, so none of these can be the first or last entity.
    if (kind == TK_BLOCK || kind == TK_ENDBLK || kind == TK_ATTRIB || kind == TK_VERTEX ||
        kind == TK_SEQEND)
      continue;
    if (is_null(first_entity)) first_entity = link_handle(l);
    last_entity = link_handle(l);
  }
  if (!dwg_write_block_header(o, b, number, block, endblk, first_entity, last_entity)) return 0;
  // Tells dwg_write_entity_list where the entities live: 2 for model space, 1 for paper space, 0
  // for any other block.
  uint16_t mode = model ? 2 : paper ? 1 : 0;
  o.owner = b.handle;
  o.block_name_number = number;
  o.block_name_limit = dwg_block_name_limit(o, b, b.name);
  // Writes the block's own BLOCK (0) or ENDBLK (1) from its list. Both are copied out of the look
  // buffers first, so unpacking something else during the write cannot change them.
  auto bounds = [&](int which) -> int16_t {
    TkLink* l = which == 0 ? list->first : list->last;
    if (!entity_unpack(l, o.look_header, o.look_data, nullptr, nullptr)) return 0;
    TkEntityHeader h = *o.look_header;
    auto* d = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
    if (!d) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
    std::memcpy(d, o.look_data, sizeof *d);
    char* name = tk_data_text(d, 24);
    // Anonymous blocks are renumbered in file order before R2000.
    if (which == 0 && o.version < 7 && name[0] == '*' && std::strncmp(name, "*PAPER_SPACE", 12))
      std::snprintf(name + 2, 510, "%d", o.anonymous_number++);
    o.previous = o.next = TkHandle{};
    int16_t ok = dwg_write_entity(o, &h, d, 0);
    mem_free(d);
    return ok;
  };
  // An ordinary block gets its BLOCK before the entities, copied from the list or made up when the
  // list has none.
  if (!model && !paper) {
    if (list && is_kind(list->first, TK_BLOCK)) {
      if (!bounds(0)) return 0;
    } else if (!write_space_bounds(o, b, block, endblk, false, 1)) {
      return 0;
    }
  }
  TkHandle first{}, last{};
  if (!dwg_write_entity_list(o, list, mode, &first, &last)) return 0;
  // For the two spaces both bounds are written here, after the entities, and not around them.
  if (model || paper) return write_space_bounds(o, b, block, endblk, paper, 3);
  if (list && is_kind(list->last, TK_ENDBLK)) return bounds(1);
  return write_space_bounds(o, b, block, endblk, false, 2);
}

// The preview directory: the 80 bytes of header data (zeros), then the BMP and WMF images of
// the source file when it was a DWG of this family that had them, copied as read.
int16_t write_preview(DwgOut& o, uint32_t* at) {
  *at = out_tell(o.w);
  // Null when the drawing has no such source file; the section is then written with the 80 zero
  // bytes alone.
  const Dwg13File* source = dwg13_file(o.d);
  TkBlob* images[2] = {nullptr, nullptr};
  uint32_t sizes[2] = {0, 0};
  for (int k = 0; source && k < 2; ++k) {
    TkBlob* image = k == 0 ? source->preview.bmp : source->preview.wmf;
    int32_t length = image ? blob_length(image) : 0;
    if (length > 0) images[k] = image, sizes[k] = uint32_t(length);
  }
  // One entry for the header data and one for each image present, so between 1 and 3.
  uint8_t entries = uint8_t(1 + (images[0] ? 1 : 0) + (images[1] ? 1 : 0));
  // First byte after the sentinel, the size, the entry count and the 9-byte entries. With the
  // section at 1000 and two entries this is 1000 + 16 + 4 + 1 + 18 = 1039, which puts the image at
  // 1039 + 80 = 1119.
  uint32_t data_start = *at + 16 + 4 + 1 + 9u * entries;
  uint8_t head[4 + 1 + 3 * 9];
  // The size runs from the entry count to the end of the last image and leaves out itself and the
  // sentinels. This section has no CRC, so write_framed cannot serve it.
  put_rl(head, 1 + 9u * entries + 80 + sizes[0] + sizes[1]);
  head[4] = entries;
  size_t used = 5;
  uint32_t start = data_start;
  // Appends a code, an absolute address and a size, then moves start on. The calls must therefore
  // come in the order in which the data is written below.
  auto entry = [&](uint8_t code, uint32_t size) {
    head[used] = code;
    put_rl(head + used + 1, start);
    put_rl(head + used + 5, size);
    used += 9;
    start += size;
  };
  entry(1, 80);
  for (int k = 0; k < 2; ++k)
    if (images[k]) entry(uint8_t(2 + k), sizes[k]);
  uint8_t zeros[80] = {};
  if (!out_write(o.w, kPreviewStart, 16) || !out_write(o.w, head, used) ||
      !out_write(o.w, zeros, sizeof zeros))
    return 0;
  uint8_t piece[8192];
  // Copied in pieces of at most 8192 bytes, so a large image is never held in one buffer here. The
  // last piece is whatever is left.
  for (int k = 0; k < 2; ++k) {
    if (!images[k]) continue;
    TkBlob* r = blob_open_read(images[k]);
    if (!r) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
    bool ok = true;
    for (uint32_t left = sizes[k]; ok && left > 0;) {
      size_t n = left < sizeof piece ? left : sizeof piece;
      ok = blob_read(r, piece, n) == 1 && out_write(o.w, piece, n) == 1;
      left -= uint32_t(n);
    }
    // Closed before the result is looked at, so a failed copy does not leave the reader open.
    blob_close(r);
    if (!ok) return 0;
  }
  return out_write(o.w, kPreviewEnd, 16) ? 1 : 0;
}

}  // namespace

namespace {

// Callback through which the bit writer asks whether an application id will be in the file. It
// looks in o.apps, which dwg_write_file fills before the first object is written.
bool app_known(void* context, const TkHandle* app) {
  const DwgOut& o = *static_cast<const DwgOut*>(context);
  return o.apps.count(dwg_handle_key(*app)) != 0;
}

}  // namespace

// The handle as a number, first byte most significant, the form in which o.apps stores its keys;
// filling the set and looking in it must both go through here.
uint64_t dwg_handle_key(const TkHandle& h) {
  uint64_t k = 0;
  for (uint8_t byte : h.bytes) k = k << 8 | byte;
  return k;
}

int16_t dwg_object_begin(DwgOut& o, uint16_t type, const TkHandle& handle, TkBlob* xdata,
                         TkBlob* graphics, bool entity) {
  int16_t r = bits_begin_object_eed(o.b, nullptr, type, &handle, 0, xdata, graphics,
                                    entity ? 1 : 0);
  // The file offset at which the object will stand, from the running count and not from the file,
  // since earlier objects may still be waiting in pending. dwg_object_end puts it in the map.
  o.b->object_start = o.position;
  return r == 1 ? 1 : 0;
}

namespace {

// What the file will hold: the table records, the objects, the block records and the entities of
// every block.
uint32_t records_to_write(TkDrawing* d) {
  // An estimate for the progress steps. The sum is made in 64 bits, forced by the first operand,
  // and capped, so that large counts cannot wrap to a small one.
  uint64_t n = uint64_t(d->layers.count) + d->styles.count + d->linetypes.count + d->views.count +
               d->ucss.count + d->vports.count + d->appids.count + d->dimstyles.count +
               d->objects.count + d->blocks.count;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->entities) n += uint64_t(b->entities->count);
  }
  return n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
}

}  // namespace

int16_t dwg_object_end(DwgOut& o, const TkHandle& handle) {
  // Taken before the object is closed, and sunk is reset at the same point, so that afterwards
  // sunk holds the bytes of this object alone.
  uint32_t start = o.b->object_start;
  o.sunk = 0;
  if (bits_end_object(o.b) != 1) return 0;
  o.position += o.sunk;
  o.map.push_back({handle, start});
  // With 1000 records the step is 50, and 5 percent is reported for every 50 objects closed. The
  // records are an estimate and more objects may come, so the figure stops at 100. A step of 0
  // means that nobody asked for progress.
  if (o.progress_step && --o.progress_countdown == 0) {
    o.progress_countdown = o.progress_step;
    if (o.progress_percent < 100) tk_report_progress(o.d, o.progress_percent += 5);
  }
  return 1;
}

int16_t dwg_common_handles(DwgOut& o, const TkHandle& own, const TkHandle& owner,
                           const TkHandle& xdictionary, uint32_t reactor_count, TkBlob* reactors) {
  // The order is fixed: the owner, written relative to the object's own handle, then the reactors,
  // then the extension dictionary. Without a reactor blob the middle part is empty.
  TkBitWriter* w = o.b;
  if (bits_write_handle_ref(w, &owner, &own, 0x40) != 1) return 0;
  TkBlob* r = reactors && reactor_count ? blob_open_read(reactors) : nullptr;
  for (uint32_t i = 0; r && i < reactor_count; ++i) {
    TkHandle h{};
    if (!blob_read(r, h.bytes, 8)) break;
    if (bits_write_handle(w, &h, 0x40) != 1) {
      blob_close(r);
      return 0;
    }
  }
  if (r) blob_close(r);
  const TkHandle named = dwg_xdictionary_named(o, xdictionary);
  return bits_write_handle(w, &named, 0x30) == 1 ? 1 : 0;
}

TkHandle dwg_xdictionary_named(DwgOut& o, const TkHandle& xdictionary) {
  // For AC1012 the dictionary is not named: the caller gets null and the writer counts the link
  // that was left out. Later versions, and objects without a dictionary, pass through unchanged.
  if (o.version != 5 || is_null(xdictionary)) return xdictionary;
  o.w->unlinked_dictionaries++;
  return TkHandle{};
}

int16_t dwg_write_file(TkDrawing* d, TkWriter* writer) {
  // Lives on the stack, while the bit writer keeps pointers to it through the sink and app
  // contexts. The release object below takes the callbacks away before it goes out of scope.
  DwgOut o{};
  o.d = d;
  o.w = writer;
  o.b = &writer->bits;
  o.version = writer->output_version;
  o.b->sink = sink;
  o.b->sink_context = &o;
  o.b->app_known = app_known;
  o.b->app_context = &o;
  o.b->xdata_items_dropped = 0;
  o.b->output_version = o.version;
  o.look_header = static_cast<TkEntityHeader*>(mem_alloc(sizeof(TkEntityHeader)));
  o.look_data = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
  // Runs on all the returns that follow, the failures included: it frees the buffers, discards an
  // unfinished object and hands the count of dropped extended data to the writer.
  struct Free {
    DwgOut& o;
    ~Free() {
      mem_free(o.look_header);
      mem_free(o.look_data);
      mem_free(o.expand_header);
      mem_free(o.expand_data);
      bits_discard(o.b);
      o.b->sink = nullptr;
      o.w->dropped_xdata_items = o.b->xdata_items_dropped;
      o.b->app_known = nullptr;
    }
  } release{o};
  if (!o.look_header || !o.look_data) return tk_fail_alloc(TK_ERR_SAVE_ALLOC);
  if (tk_state && tk_state->progress) {
    // A twentieth of the records, to match the 5 percent steps. Fewer than 20 records would give
    // 0, which switches reporting off, so 1 is used instead.
    uint32_t step = records_to_write(d) / 20;
    o.progress_step = o.progress_countdown = step ? step : 1;
  }
  // Comes before any output, because the header variables are written first and already name these
  // handles.
  if (!prepare_handles(o)) return 0;
  // A header that leaves a handle its reader requires null makes a file no reader opens: the
  // save fails rather than report it written (the save gives a drawing the dictionaries these
  // name, so only a drawing it could not complete gets here).
  for (int i = 0; i < DWG13_HELD_COUNT; ++i)
    if (dwg13_held_required(i) && is_null(held_handle(o, i))) return tk_fail(TK_ERR_WRITE_HEADER);
  {
    // Filled after prepare_handles, which decides whether the "ACAD" application has to be added
    // to the drawing's own.
    TkAppIdRecord app;
    tk_appid_rewind(d);
    while (tk_appid_next(d, &app)) o.apps.insert(dwg_handle_key(app.handle));
    if (o.add_acad_appid) o.apps.insert(dwg_handle_key(o.acad_appid));
  }

  // File header with empty locators, its end sentinel and (R2000) the auxiliary block.
  int records = o.version == 5 ? 4 : o.version == 6 ? 5 : 6;
  // 25 fixed bytes, 9 per locator and a 2-byte CRC: 63, 72 or 81 bytes for 4, 5 or 6 records.
  size_t head_size = 25 + 9 * size_t(records) + 2;
  std::vector<uint8_t> head(head_size, 0);
  const char* version = o.version == 5 ? "AC1012" : o.version == 6 ? "AC1014" : "AC1015";
  std::memcpy(head.data(), version, 6);
  head[11] = o.version >= 7 ? 6 : 4;
  head[12] = 1;
  if (o.version >= 7) head[17] = 0x13, head[18] = 0x06;
  uint16_t codepage = uint16_t(writer->header->dwgcodepage);
  head[19] = uint8_t(codepage);
  head[20] = uint8_t(codepage >> 8);
  put_rl(&head[21], uint32_t(records));
  uint32_t seeker[6] = {}, size[6] = {};
  // The auxiliary block follows the R2000 header of 81 bytes and its sentinel of 16, hence address
  // 97.
  if (records == 6) seeker[5] = 97, size[5] = 123;
  if (!out_write(writer, head.data(), head.size()) || !out_write(writer, kFileHeaderEnd, 16))
    return tk_fail(TK_ERR_WRITE_HEADER);
  if (o.version >= 7) {
    std::vector<uint8_t> aux = auxiliary_block();
    if (!out_write(writer, aux.data(), aux.size())) return tk_fail(TK_ERR_WRITE_HEADER);
  }
  std::vector<uint8_t> bytes;
  // Taken before the start sentinel, so the address and the size in a locator cover the whole
  // frame.
  seeker[0] = out_tell(writer);
  if (!header_variables(o, &bytes) || !write_framed(o, kHeaderStart, bytes, kHeaderEnd))
    return tk_fail(TK_ERR_WRITE_HEADER);
  seeker[1] = out_tell(writer);
  size[0] = seeker[1] - seeker[0];
  if (!classes_section(o, &bytes) || !write_framed(o, kClassesStart, bytes, kClassesEnd))
    return 0;
  size[1] = out_tell(writer) - seeker[1];

  // The gap: for R14 and R2000 MEASUREMENT where the reader looks for it.
  uint8_t gap[512] = {};
  // All versions get the 512-byte gap, but AC1012 has only four locators and so none that points
  // at it. For the others the locator covers its first 4 bytes, with the measurement in the third.
  if (o.version >= 6) {
    seeker[4] = out_tell(writer);
    size[4] = 4;
    gap[2] = uint8_t(writer->header->measurement);
  }
  if (!out_write(writer, gap, sizeof gap)) return 0;
  uint32_t objects_start = out_tell(writer);
  // From here on object positions are counted from this base as dwg_object_end closes the objects,
  // and are compared with the file once all of them are out.
  o.position = objects_start;
  // The map takes an entry per object: the space lists' entities set its size at the start.
  int32_t space_entities = d->model_entities.count + d->paper_entities.count;
  if (space_entities > 0) o.map.reserve(size_t(space_entities) + 1024);

  // The objects.
  dwg_survey_objects(o);
  if (!dwg_write_block_control(o)) return 0;
  // AC1012 skips this step; its blocks follow the block control directly.
  if (o.version >= 6 && (!dwg_write_table_controls(o) || !dwg_write_named_objects(o))) return 0;
  TkBlockRecord b;
  // The handles are gathered first and each record is fetched again by handle, so the loop does
  // not depend on the list's cursor staying put while a block is written.
  std::vector<TkHandle> blocks;
  block_list_rewind(d);
  while (block_list_next(d, &b)) blocks.push_back(b.handle);
  int32_t number = 0;
  for (const TkHandle& handle : blocks) {
    if (!tk_block_get(d, &handle, &b)) continue;
    // A block the older file marked deleted stays in the list only for its place in the table.
    if (b.skip_mark) continue;
    // The number advances only for blocks that are written, so skipped ones leave no holes in the
    // numbering.
    if (!write_block(o, b, number++)) return 0;
  }
  if (!dwg_write_tables(o)) return 0;
  if (!dwg_write_objects(o)) return 0;

  // Has to come before the position is asked for: objects still in pending would make it fall
  // short of the count and fail the check below.
  if (!flush_pending(o)) return 0;
  seeker[2] = out_tell(writer);
  // The map's offsets were counted, not asked for: they must have come out where the file is.
  if (seeker[2] != o.position) return tk_fail(TK_ERR_OBJECT_MAP_WRITE);
  if (!write_object_map(o)) {
    // A duplicate handle has already been reported with the handle itself, and the general error
    // would hide it.
    if (tk_get_last_error() != TK_ERR_OBJMAP_DUPLICATE) (void)tk_fail(TK_ERR_OBJECT_MAP_WRITE);
    return 0;
  }
  size[2] = out_tell(writer) - seeker[2];
  seeker[3] = out_tell(writer);
  size[3] = 53;
  // A block of 8 + 45 = 53 bytes. Two values vary: the entry count plus 3 at offset 4, and the
  // address of the first object at offset 16, which is patched in after the constant bytes are
  // copied because they cover that place.
  uint8_t block53[53] = {0, 0, 0, 0};
  put_rl(block53 + 4, uint32_t(o.map.size() + 3));
  const uint8_t tail45[45] = {0xA7, 0x62, 0x25, 0x00, 0xF6, 0xAF, 0x25, 0x02, 0, 0, 0, 0,
                              0x04, 0x32, 0,    0,    0,    0,    0,    0,    0, 0x64, 0, 0,
                              0,    0,    0,    0,    0,    0,    0x02, 0,    0, 0, 0, 0,
                              0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0};
  std::memcpy(block53 + 8, tail45, 45);
  put_rl(block53 + 16, objects_start);
  if (!out_write(writer, block53, sizeof block53)) return 0;

  // The address is needed before the section is built, because it is the first value inside it.
  uint32_t second = out_tell(writer);
  if (!second_header(o, second, seeker, size, records, &bytes)) return 0;
  {
    // Unlike write_framed, this size counts more than the data: 4 for itself and 2 for the CRC,
    // plus the 8 zero bytes from AC1014 on. 100 bytes of data give 106 or 114. The sentinels are
    // not counted, and the CRC does not cover the 8 zero bytes.
    uint32_t frame = uint32_t(bytes.size()) + (o.version == 5 ? 6 : 14);
    uint8_t rl[4];
    put_rl(rl, frame);
    uint16_t crc = crc16(crc16(kSeed, rl, 4), bytes.data(), bytes.size());
    uint8_t c[2] = {uint8_t(crc), uint8_t(crc >> 8)};
    uint8_t skipped[8] = {};
    if (!out_write(writer, kSecondStart, 16) || !out_write(writer, rl, 4) ||
        !out_write(writer, bytes.data(), bytes.size()) || !out_write(writer, c, 2) ||
        (o.version >= 6 && !out_write(writer, skipped, 8)) || !out_write(writer, kSecondEnd, 16))
      return 0;
  }
  uint32_t preview = 0;
  if (!write_preview(o, &preview)) return 0;

  // The locators and the preview address, then the header's CRC over the patched bytes.
  put_rl(&head[13], preview);
  // Locators start at byte 25 and take 9 bytes each. Number 2 has its number at 43, its address at
  // 44 and its size at 48.
  for (int i = 0; i < records; ++i) {
    head[25 + 9 * i] = uint8_t(i);
    put_rl(&head[26 + 9 * i], seeker[i]);
    put_rl(&head[30 + 9 * i], size[i]);
  }
  static const uint16_t kXor[3] = {0x8101, 0x3CC4, 0x8461};
  // The XOR value depends on the number of locators, 4 to 6, which gives index 0 to 2. The stamp
  // must come after the last change to the head, or the CRC would not match the bytes.
  crc_stamp_record(head.data(), head.size(), kXor[records - 4]);
  // The header is written a second time over the one with empty locators. The end is remembered
  // and restored, so the file position is left behind the last byte and not behind the header.
  uint32_t end = out_tell(writer);
  if (!out_seek(writer, 0) || !out_write(writer, head.data(), head.size()) ||
      !out_seek(writer, end))
    return 0;
  (void)tk_fail(TK_ERR_NONE);
  return 1;
}
