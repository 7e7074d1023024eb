// Entity records: defaults, the blobs each kind owns, and the compact stored form. Stored
// records are only ever made by entity_pack, yet unpacking checks every size against the record
// so that a damaged record reads as a failure and never past its end.
#include "toolkit/core/entity.h"

#include <algorithm>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/pool.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"

namespace {

// The end angle, in radians, of a new ARC or ELLIPSE; with the start left at zero it makes a full
// turn.
constexpr double kTwoPi = 6.283185307179586;

// Describes the data part of a kind. Blob places are offsets of pointers inside the fixed bytes.
// For VERTEX and the kinds that carry strings, stored_data works out the length itself and does
// not use the fixed size.
struct KindLayout {
  uint16_t fixed;      // data bytes always stored
  uint8_t blob_count;
  uint16_t blobs[4];   // byte places of owned blobs
};

// Kinds 0 to 39.
constexpr KindLayout kFixedKinds[TK_LAST_FIXED_KIND + 1] = {
    {0, 0, {}},        {48, 0, {}},   {32, 0, {}},  {32, 0, {}},  {72, 0, {}},
    {72, 0, {}},       {96, 1, {TK_SPLINE_BLOB}},   {88, 0, {}},  {48, 0, {}},
    {96, 0, {}},       {40, 2, {TK_MODELER_BLOB_1, TK_MODELER_BLOB_2}},
    {96, 0, {}},       {1048, 0, {}}, {0, 0, {}},   {96, 0, {}},  {96, 0, {}},
    {96, 0, {}},       {0, 0, {}},    {0, 0, {}},   {40, 0, {}},  {88, 0, {}},
    {48, 0, {}},       {104, 0, {}},  {272, 0, {}}, {888, 1, {TK_VIEWPORT_BLOB}},
    {40, 2, {TK_MODELER_BLOB_1, TK_MODELER_BLOB_2}},
    {48, 0, {}},       {48, 0, {}},   {120, 1, {TK_MTEXT_BLOB}},
    {128, 1, {TK_LEADER_BLOB}},       {64, 0, {}},  {56, 1, {TK_MLINE_BLOB}},
    {0, 0, {}},        {0, 0, {}},    {0, 0, {}},
    {40, 2, {TK_MODELER_BLOB_1, TK_MODELER_BLOB_2}},
    {0, 0, {}},        {0, 0, {}},    {0, 0, {}},   {0, 0, {}},
};

// Indexed by kind number like kFixedKinds, so the two tables must keep the same order and length.
// An empty name marks a number without a named kind.
const char* const kKindNames[TK_LAST_FIXED_KIND + 1] = {
    "",        "LINE",   "POINT",    "CIRCLE",  "SHAPE",  "ELLIPSE",   "SPLINE",   "TEXT",
    "ARC",     "TRACE",  "REGION",   "SOLID",   "BLOCK",  "ENDBLK",    "INSERT",   "ATTDEF",
    "ATTRIB",  "SEQEND", "",         "POLYLINE", "VERTEX", "3DLINE",   "3DFACE",   "DIMENSION",
    "VIEWPORT", "3DSOLID", "RAY",    "XLINE",   "MTEXT",  "LEADER",    "TOLERANCE", "MLINE",
    "",        "",       "",         "BODY",    "",       "",          "",         "",
};

// Class kinds have no constant number: each drawing numbers its classes itself. The layouts are
// therefore tied to a slot of class_numbers and matched through the drawing.
struct ClassLayout {
  TkClassSlot slot;
  KindLayout layout;
};

// The fixed size has to reach past the last pointer, or a stored record would lose it: HATCH has
// its last at 592, which with 8 bytes ends at 600. The third place of IMAGE holds a plain memory
// block instead of a blob, and tk_free_entity_blobs treats it apart.
constexpr ClassLayout kClassKinds[] = {
    {TK_CLASS_LWPOLYLINE, {32, 1, {TK_LWPOLYLINE_VERTICES}}},
    {TK_CLASS_HATCH, {600, 4, {544, 568, 576, 592}}},
    {TK_CLASS_IMAGE, {176, 3, {144, 152, TK_IMAGE_BUFFER}}},
    {TK_CLASS_WIPEOUT, {168, 2, {144, 152}}},
    {TK_CLASS_OLE2FRAME, {72, 1, {64}}},
    {TK_CLASS_RTEXT, {1080, 1, {56}}},
    {TK_CLASS_ARCALIGNEDTEXT, {2192, 1, {TK_ARCTEXT_GRAPHICS}}},
};

// Any other class kind: blobs at 16 and 32, and at 24 when the word at 8 says so.
constexpr uint16_t kOtherClassFixed = 40;

bool is_class_kind(uint16_t kind) { return kind > TK_LAST_FIXED_KIND; }

// Null means a class kind without a layout of its own, which layout_of then gives the general
// class form.
const ClassLayout* class_layout(const TkDrawing* drawing, uint16_t kind) {
  for (const auto& c : kClassKinds)
    if (drawing->class_numbers[c.slot] != 0 && drawing->class_numbers[c.slot] == kind) return &c;
  return nullptr;
}

// The data may be null when just the kind is known; the optional blob of a general class kind is
// then left out. With data, a nonzero flag word gives the places 16, 24 and 32, and a zero one
// gives 16 and 32.
KindLayout layout_of(const TkDrawing* drawing, uint16_t kind, const TkEntityData* data) {
  if (!is_class_kind(kind)) return kFixedKinds[kind];
  if (const ClassLayout* c = class_layout(drawing, kind)) return c->layout;
  KindLayout l{kOtherClassFixed, 0, {}};
  l.blobs[l.blob_count++] = 16;
  if (data && tk_data_get<uint32_t>(data, TK_CLASS_DATA_FLAG) != 0) l.blobs[l.blob_count++] = 24;
  l.blobs[l.blob_count++] = 32;
  return l;
}

// The length of the string at the offset, cut so that it and its zero fit before `end`.
size_t bounded_length(const TkEntityData* data, size_t offset, size_t end) {
  const char* s = tk_data_text(data, offset);
  return strnlen(s, end - offset - 1);
}

// The result 0 doubles as "no string", since callers test it as a condition. A kind whose string
// stood at offset 0 could not be expressed here.
size_t text_offset(uint16_t kind) {
  switch (kind) {
    case TK_TEXT: return TK_TEXT_STRING;
    case TK_DIMENSION: return TK_DIMENSION_STRING;
    case TK_MTEXT: return TK_MTEXT_STRING;
    case TK_TOLERANCE: return TK_TOLERANCE_STRING;
    case TK_SHAPE: return TK_SHAPE_NAME;
    default: return 0;
  }
}

// Picks the shortest form that loses nothing, relying on entity_unpack to fill the rest with
// zeros. A vertex with neither height, flags nor widths takes 16 bytes; a height of 5 makes it 32,
// and a start width makes it 88. A field added to the data must be tested here or it vanishes on
// storing.
size_t vertex_size(const TkEntityData* data) {
  // Widths count as well as their given-flags: a DXF vertex brings widths without the flags.
  bool plain = tk_data_get<uint16_t>(data, 48) == 0 && tk_data_get<uint16_t>(data, 50) == 0 &&
               tk_data_get<double>(data, 32) == 0.0 && tk_data_get<double>(data, 40) == 0.0 &&
               tk_data_get<double>(data, 56) == 0.0 && tk_data_get<double>(data, 64) == 0.0 &&
               (tk_data_get<uint16_t>(data, TK_VERTEX_FLAGS) & (64 | 128)) == 0;
  // The third and fourth vertex indexes of a polyface face stand at 90 and 98, behind the usual
  // 88 bytes: a face that uses them keeps 100.
  if (!plain)
    return tk_data_get<uint16_t>(data, 90) || tk_data_get<uint16_t>(data, 98) ? 100 : 88;
  // Flags other than 64 and 128 still need the 32-byte form, even at height zero.
  bool flat = tk_data_get<uint16_t>(data, TK_VERTEX_FLAGS) == 0 &&
              tk_data_get<double>(data, TK_VERTEX_Z) == 0.0;
  return flat ? 16 : 32;
}

// Attribute strings: where each stands in the data record.
constexpr size_t kAttrPlaces[3] = {TK_ATTDEF_STRINGS, TK_ATTDEF_SECOND, TK_ATTDEF_THIRD};

// The count also serves as the test for an attribute kind, 0 meaning the entity is stored in
// another way.
int attr_string_count(uint16_t kind) {
  return kind == TK_ATTDEF ? 3 : kind == TK_ATTRIB ? 2 : 0;
}

// Builds the data bytes of the stored form into out (TK_ENTITY_DATA_SIZE bytes); their count.
size_t stored_data(TkDrawing* drawing, const TkEntityHeader* header, const TkEntityData* data,
                   uint8_t* out) {
  uint16_t kind = header->kind;
  if (int n = attr_string_count(kind)) {
    // The strings are packed one behind the other, each with its zero, instead of at their places
    // in the data record. "A", "TAG" and an empty string take 2 + 4 + 1 = 7 bytes after the fixed
    // front.
    size_t at = TK_ATTDEF_STRINGS;
    std::memcpy(out, data->bytes, at);
    for (int i = 0; i < n; ++i) {
      // The cut is at the same limit above which entity_unpack refuses a string, so what is stored
      // here can be read back.
      size_t len = strnlen(tk_data_text(data, kAttrPlaces[i]), TK_ATTR_STRING_MAX);
      std::memcpy(out + at, data->bytes + kAttrPlaces[i], len);
      out[at + len] = 0;
      at += len + 1;
    }
    return at;
  }
  // The string ends the stored data: a two-letter text at offset t gives t + 3 bytes. Whatever
  // stands behind the string's zero in the data record is not kept.
  if (size_t t = text_offset(kind)) {
    size_t len = bounded_length(data, t, TK_ENTITY_DATA_SIZE);
    std::memcpy(out, data->bytes, t + len);
    out[t + len] = 0;
    return t + len + 1;
  }
  size_t d = kind == TK_VERTEX ? vertex_size(data) : layout_of(drawing, kind, data).fixed;
  std::memcpy(out, data->bytes, d);
  return d;
}

void put_bytes(uint8_t*& p, const void* value, size_t n) {
  std::memcpy(p, value, n);
  p += n;
}

// The handle's n significant bytes (its last n). Every stored entity writes three handles: as
// one 8-byte store, where the record being built has room past them, instead of a copy of a
// varying length.
void put_significant(uint8_t*& p, const TkHandle* h, int16_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // With n at 0 the shift below would be by 64 bits, which C++ leaves undefined.
  if (n > 0) {
    uint64_t v;
    std::memcpy(&v, h->bytes, 8);
    // Handle 1A2 has n = 2 and ends in the bytes 01 A2. Read as a little-endian number and shifted
    // down by 48 bits it is A201, which is stored as 01 A2 followed by six zero bytes.
    v >>= 8 * (8 - n);  // the last n bytes to the front
    std::memcpy(p, &v, 8);
  }
#else
  std::memcpy(p, h->bytes + 8 - n, size_t(n));
#endif
  // The cursor moves by n alone, so the next field overwrites the surplus zeros. This holds only
  // while a record is written strictly from front to back.
  p += n;
}

// A length byte goes in front: handle 1A2 becomes 02 01 A2.
void put_compact(uint8_t*& p, const TkHandle* h) {
  const int16_t n = tk_handle_length(h);
  *p++ = uint8_t(n);
  put_significant(p, h, n);
}

// Cursor over the variable part that refuses to run past it.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  // Once false it stays false and later reads do nothing, so entity_unpack can make a whole run of
  // reads and test the outcome once at the end.
  bool ok = true;
  void get(void* out, size_t n) {
    // Comparing with the bytes left avoids forming a pointer beyond the record, which a bad length
    // could otherwise cause.
    if (!ok || size_t(end - p) < n) {
      ok = false;
      return;
    }
    std::memcpy(out, p, n);
    p += n;
  }
  void significant(TkHandle* h, size_t n) {
    // Clearing first supplies the leading zero bytes of a shortened handle.
    std::memset(h->bytes, 0, 8);
    // A length comes from the record and may be as high as 255, or 15 from a half byte. Above 8
    // the copy would start in front of the handle.
    if (n > 8) {
      ok = false;
      return;
    }
    get(h->bytes + 8 - n, n);
  }
  void compact(TkHandle* h) {
    uint8_t n = 0;
    get(&n, 1);
    if (ok) significant(h, n);
  }
};

// The pointer leads into the list's own record, so it is good only while that record stays. Null
// for an empty list or a first record too short to hold the handle.
const TkHandle* first_record_handle(const TkList* list, size_t handle_offset) {
  const TkLink* l = list_first(list);
  if (!l || l->size < handle_offset + sizeof(TkHandle)) return nullptr;
  return reinterpret_cast<const TkHandle*>(static_cast<const uint8_t*>(tk_link_data(l)) +
                                           handle_offset);
}

// Without a first record a null handle is written, so the field never keeps what stood there
// before.
void put_first_handle(TkEntityData* data, size_t offset, const TkList* list,
                      size_t handle_offset) {
  const TkHandle* h = first_record_handle(list, handle_offset);
  tk_data_put(data, offset, h ? *h : TkHandle{});
}

void put_point(TkEntityData* data, size_t offset, double x, double y, double z) {
  tk_data_put(data, offset, x);
  tk_data_put(data, offset + 8, y);
  tk_data_put(data, offset + 16, z);
}

// Appends the INSERT's handle to the references blob of its stored block record.
bool note_block_reference(TkLink* block_link, const TkHandle* insert) {
  auto* block = static_cast<TkBlockRecord*>(tk_link_data(block_link));
  bool fresh = block->references == nullptr;
  if (fresh) {
    block->references = blob_alloc(128);
    if (!block->references) return false;
  }
  TkBlob* w = blob_open_append(block->references);
  bool ok = w && blob_write(w, insert->bytes, 8);
  // The close stands first in the condition so that it runs even after a failed write. A failed
  // close makes the whole step fail too.
  if (w) ok = blob_close_append(w) && ok;
  // Only a blob made in this call is taken back; one that was there before still holds the
  // references of other INSERTs.
  if (!ok && fresh) {
    blob_free(block->references);
    block->references = nullptr;
  }
  return ok;
}

// Takes the pointer by reference and clears it, so a second call finds null and counts as success.
bool free_blob(TkBlob*& blob) {
  if (!blob) return true;
  bool ok = blob_free(blob) == 1;
  blob = nullptr;
  return ok;
}

}  // namespace

const char* tk_entity_kind_name(uint16_t kind) {
  return kind <= TK_LAST_FIXED_KIND ? kKindNames[kind] : "";
}

TkHandle tk_stored_entity_handle(const TkLink* stored) {
  TkHandle h{};
  // The handle is the first field of the variable part, which is why it can be read without
  // unpacking. A record with nothing behind its head gives the null handle.
  if (stored->size <= TK_STORED_HEAD_SIZE) return h;
  tk_handle_from_compact(static_cast<const uint8_t*>(tk_link_data(stored)) + TK_STORED_HEAD_SIZE,
                         stored->size - TK_STORED_HEAD_SIZE, &h);
  return h;
}

// Builds the stored bytes for real and returns their count, so the answer cannot drift from what
// entity_pack stores. The scratch buffer is shared by all calls and its content is of no further
// use.
size_t tk_entity_data_size(TkDrawing* drawing, const TkEntityHeader* header,
                           const TkEntityData* data) {
  static uint8_t scratch[TK_ENTITY_DATA_SIZE];
  return stored_data(drawing, header, data, scratch);
}

// Writes the entity's handle, then the optional fields, then layer, linetype, data size and data;
// entity_unpack reads in the same order, so a change here needs its match there. Blob pointers are
// stored as they are, without copying the blobs: after success the record and the caller's header
// and data name the same ones.
TkLink* entity_pack(TkDrawing* drawing, TkList* list, const TkEntityHeader* header,
                    const TkEntityData* data, uint16_t position, TkLink* before, uint16_t flags) {
  TkLink* block_link = nullptr;
  if (header->kind == TK_INSERT) {
    TkHandle block = tk_data_get<TkHandle>(data, TK_INSERT_BLOCK);
    auto* found = static_cast<TkLink*>(hidx_lookup(&drawing->index, &block));
    // The index holds records of other tables and entities too. The owner test makes sure the link
    // is a block record before note_block_reference treats it as one.
    if (found && found->owner == &drawing->blocks) block_link = found;
    // Refusing here, before anything is stored, leaves the list unchanged. With the keep flag the
    // INSERT is stored, but no block notes the reference.
    if (!block_link && !(flags & TK_PACK_KEEP_UNRESOLVED)) {
      tk_fail(TK_ERR_INSERT_BLOCK_UNKNOWN);
      return nullptr;
    }
  }

  // Head, variable part (at most 9+8+2+24+8+8+4+12+9+9+2+17+2 bytes) and data.
  // Built aside, then stored in one record of its final size; the toolkit is not re-entrant.
  constexpr size_t kVarMax = 128;
  static uint8_t record[TK_STORED_HEAD_SIZE + kVarMax + TK_ENTITY_DATA_SIZE];
  uint8_t present = 0, present2 = 0;
  uint8_t* p = record + TK_STORED_HEAD_SIZE;
  put_compact(p, &header->handle);
  // From here on a field is written only when it differs from its default, and a bit in a present
  // byte tells that it was. The defaults tested here must be those entity_unpack sets before
  // reading, or left-out fields would come back changed.
  if (header->thickness != 0.0) {
    present |= TK_HAS_THICKNESS;
    put_bytes(p, &header->thickness, 8);
  }
  if (header->colour != TK_COLOUR_BYLAYER) {
    present |= TK_HAS_COLOUR;
    put_bytes(p, &header->colour, 2);
  }
  // The flag decides, not the vector: an extrusion without its flag is dropped and reads back as
  // 0, 0, 1.
  if (header->flags & TK_ENTITY_EXTRUDED) {
    present |= TK_HAS_EXTRUSION;
    put_bytes(p, header->extrusion, 24);
  }
  if (header->xdata) {
    present |= TK_HAS_XDATA;
    put_bytes(p, &header->xdata, sizeof header->xdata);
  }
  if (header->linetype_scale != 1.0) {
    present |= TK_HAS_LTSCALE;
    put_bytes(p, &header->linetype_scale, 8);
  }
  if (header->word_a != 0) {
    present |= TK_HAS_WORD_A;
    put_bytes(p, &header->word_a, 4);
  }
  // The count goes along with the pointer, so a count without a blob reads back as 0.
  if (header->reactors) {
    present |= TK_HAS_REACTORS;
    put_bytes(p, &header->reactor_count, 4);
    put_bytes(p, &header->reactors, sizeof header->reactors);
  }
  if (!tk_handle_is_null(&header->xdictionary)) {
    present |= TK_HAS_XDICTIONARY;
    put_compact(p, &header->xdictionary);
  }
  // The first present byte has all eight bits taken, so plot style and lineweight are marked in a
  // second one.
  if (!tk_handle_is_null(&header->plot_style)) {
    present2 |= TK_HAS_PLOT_STYLE;
    put_compact(p, &header->plot_style);
  }
  if (header->lineweight != TK_LINEWEIGHT_BYLAYER) {
    present2 |= TK_HAS_LINEWEIGHT;
    put_bytes(p, &header->lineweight, 2);
  }
  // Both lengths are at most 8 and share one byte, the layer's in the upper half: a layer handle
  // of 2 bytes and a linetype handle of 1 give 21 hexadecimal.
  int16_t layer_len = tk_handle_length(&header->layer);
  int16_t ltype_len = tk_handle_length(&header->linetype);
  *p++ = uint8_t(layer_len << 4 | ltype_len);
  put_significant(p, &header->layer, layer_len);
  put_significant(p, &header->linetype, ltype_len);
  // The place is kept free because the data size is known only after stored_data has run, and the
  // data goes directly behind it.
  uint8_t* size_place = p;
  p += 2;
  // The size word counts as part of the variable part. Handle 1A2 with one-byte layer and linetype
  // handles and no optional field gives 3 + 1 + 1 + 1 + 2 = 8.
  auto var_size = uint16_t(p - (record + TK_STORED_HEAD_SIZE));
  auto d = uint16_t(stored_data(drawing, header, data, p));
  std::memcpy(size_place, &d, 2);

  std::memcpy(record + TK_STORED_KIND, &header->kind, 2);
  record[TK_STORED_FLAGS] = header->flags;
  record[TK_STORED_PRESENT] = present;
  record[TK_STORED_PRESENT2] = present2;
  std::memcpy(record + TK_STORED_VAR_SIZE, &var_size, 2);

  // The records of a load live as long as the drawing: they come from its pool.
  TkRecordPool* pool = drawing->loading ? &drawing->entity_pool : nullptr;
  TkLink* link = record_store_pooled(pool, record, TK_STORED_HEAD_SIZE + var_size + d, list,
                                     position, before);
  if (!link) return nullptr;
  // The reference is noted once the INSERT is in its list. If that fails the record is taken out
  // again, so no INSERT stays that its block does not know of.
  if (block_link && !note_block_reference(block_link, &header->handle)) {
    tk_release_entity_record(drawing, list_remove(list, link));
    tk_fail_alloc(TK_ERR_ALLOC_BINDATA);
    return nullptr;
  }
  // These notes come after the last step that can fail, so an entity that was not stored leaves no
  // trace in them.
  class_note_kind(drawing, header->kind);
  if (header->kind == TK_VIEWPORT) drawing->viewport_stored = 1;
  return link;
}

// Fills the caller's header and data only after all checks have passed; on failure both stay as
// they were. The data location points into the stored record itself and lasts no longer than the
// record does.
int16_t entity_unpack(const TkLink* stored, TkEntityHeader* header, TkEntityData* data,
                      const uint8_t** data_location, TkLink** next) {
  const auto* r = static_cast<const uint8_t*>(tk_link_data(stored));
  if (stored->size < TK_STORED_HEAD_SIZE) return tk_fail(TK_ERR_GET_ITEM);
  uint16_t var_size;
  std::memcpy(&var_size, r + TK_STORED_VAR_SIZE, 2);
  // Four bytes is the least possible: a zero length for the handle, the shared length byte and the
  // size word.
  if (var_size < 4 || stored->size - TK_STORED_HEAD_SIZE < var_size)
    return tk_fail(TK_ERR_GET_ITEM);

  TkEntityHeader h = *header;  // the transient words stay as the caller had them
  std::memcpy(&h.kind, r + TK_STORED_KIND, 2);
  h.flags = r[TK_STORED_FLAGS];
  uint8_t present = r[TK_STORED_PRESENT], present2 = r[TK_STORED_PRESENT2];
  h.thickness = 0.0;
  h.colour = TK_COLOUR_BYLAYER;
  h.extrusion[0] = h.extrusion[1] = 0.0;
  h.extrusion[2] = 1.0;
  h.xdata = nullptr;
  h.linetype_scale = 1.0;
  h.word_a = 0;
  h.reactor_count = 0;
  h.reactors = nullptr;
  h.xdictionary = TkHandle{};
  h.plot_style = TkHandle{};

  h.lineweight = TK_LINEWEIGHT_BYLAYER;

  Reader in{r + TK_STORED_HEAD_SIZE, r + TK_STORED_HEAD_SIZE + var_size};
  in.compact(&h.handle);
  if (present & TK_HAS_THICKNESS) in.get(&h.thickness, 8);
  if (present & TK_HAS_COLOUR) in.get(&h.colour, 2);
  // Without a stored vector the flag is cleared too, so that flag and vector agree.
  if (present & TK_HAS_EXTRUSION)
    in.get(h.extrusion, 24);
  else
    h.flags &= uint8_t(~TK_ENTITY_EXTRUDED);
  if (present & TK_HAS_XDATA) in.get(&h.xdata, sizeof h.xdata);
  if (present & TK_HAS_LTSCALE) in.get(&h.linetype_scale, 8);
  if (present & TK_HAS_WORD_A) in.get(&h.word_a, 4);
  if (present & TK_HAS_REACTORS) {
    in.get(&h.reactor_count, 4);
    in.get(&h.reactors, sizeof h.reactors);
  }
  if (present & TK_HAS_XDICTIONARY) in.compact(&h.xdictionary);
  if (present2 & TK_HAS_PLOT_STYLE) in.compact(&h.plot_style);
  if (present2 & TK_HAS_LINEWEIGHT) in.get(&h.lineweight, 2);
  uint8_t lengths = 0;
  in.get(&lengths, 1);
  in.significant(&h.layer, lengths >> 4);
  in.significant(&h.linetype, lengths & 15);
  uint16_t d = 0;
  in.get(&d, 2);
  // The reads must end exactly at the end of the variable part. Bytes left over mean that the
  // present bits and the content disagree, which is refused just like a part that is too short.
  if (!in.ok || in.p != in.end) return tk_fail(TK_ERR_GET_ITEM);
  const uint8_t* bytes = in.end;
  // The size word must agree with the record's real length and also fit the caller's data record,
  // which is copied into below.
  if (size_t(stored->size) - TK_STORED_HEAD_SIZE - var_size != d || d > TK_ENTITY_DATA_SIZE)
    return tk_fail(TK_ERR_GET_ITEM);

  // Strings must end inside the record; checked before anything is written to the caller.
  size_t attr_at[3] = {}, attr_len[3] = {};
  const int attrs = attr_string_count(h.kind);
  if (attrs) {
    if (d < TK_ATTDEF_STRINGS) return tk_fail(TK_ERR_GET_ITEM);
    size_t at = TK_ATTDEF_STRINGS;
    for (int i = 0; i < attrs; ++i) {
      if (at >= d) return tk_fail(TK_ERR_GET_ITEM);
      // Looking one byte beyond the limit tells a string of exactly the greatest length, which is
      // accepted, from a longer one.
      size_t len = strnlen(reinterpret_cast<const char*>(bytes + at),
                           std::min<size_t>(d - at, TK_ATTR_STRING_MAX + 1));
      // Reaching the end of the data means that no zero was found: with three bytes left holding
      // "ABC", the length is 3 and at + len equals d.
      if (len > TK_ATTR_STRING_MAX || at + len >= d) return tk_fail(TK_ERR_GET_ITEM);
      attr_at[i] = at;
      attr_len[i] = len;
      at += len + 1;
    }
  } else if (size_t t = text_offset(h.kind)) {
    // A zero as the last byte is enough to guarantee that the string ends inside the data,
    // wherever its first zero stands.
    if (d <= t || bytes[d - 1] != 0) return tk_fail(TK_ERR_GET_ITEM);
  }
  *header = h;
  // The rest of the record reads as zero, which is also what the short VERTEX forms and the
  // VIEWPORT's working word need.
  if (attrs) {
    std::memcpy(data->bytes, bytes, TK_ATTDEF_STRINGS);
    // The clearing must come before the copies, which bring the characters without their zeros.
    std::memset(data->bytes + TK_ATTDEF_STRINGS, 0, sizeof data->bytes - TK_ATTDEF_STRINGS);
    for (int i = 0; i < attrs; ++i)
      std::memcpy(data->bytes + kAttrPlaces[i], bytes + attr_at[i], attr_len[i]);
  } else {
    std::memcpy(data->bytes, bytes, d);
    std::memset(data->bytes + d, 0, sizeof data->bytes - d);
  }
  if (data_location) *data_location = bytes;
  if (next) *next = stored->next;
  return 1;
}

// Sets up the 64-byte block that TEXT, ATTDEF and ATTRIB share at different offsets. The style is
// the first one in the drawing's list, or the null handle when there is none.
void tk_init_text_attrs(TkDrawing* drawing, TkEntityData* data, size_t offset) {
  std::memset(data->bytes + offset, 0, 64);
  tk_data_put(data, offset, 1.0);
  tk_data_put(data, offset + 16, 1.0);
  put_first_handle(data, offset + 56, &drawing->styles, offsetof(TkTextStyleRecord, handle));
}

void tk_init_viewport_data(TkEntityData* data) {
  // This clears the blob pointer as well, so the data must not own a blob any more when it comes
  // in.
  std::memset(data->bytes, 0, 888);
  // The explicit type fixes how many bytes are written; a bare 1 would be an int and spill into
  // the next field.
  tk_data_put<uint16_t>(data, 8, 1);
  tk_data_put<uint16_t>(data, 600, 1);
  tk_data_put<int16_t>(data, 60, -1);
  tk_data_put<uint32_t>(data, 80, 32800);
  tk_data_put<uint16_t>(data, 816, 100);
  tk_data_put(data, 792, 50.0);
  for (size_t o : {824, 832, 840, 848}) tk_data_put(data, o, 0.5);
  tk_data_put(data, 632, 1.0);
  tk_data_put(data, 664, 1.0);
}

// The kind is the one thing taken from the caller. Pointers in the old header and data are
// overwritten without being freed, so blobs they own must be released or stored beforehand.
void tk_init_entity(TkDrawing* drawing, TkEntityHeader* header, TkEntityData* data) {
  uint16_t kind = header->kind;
  *header = TkEntityHeader{};
  header->kind = kind;
  header->colour = TK_COLOUR_BYLAYER;
  header->extrusion[2] = 1.0;
  header->linetype_scale = 1.0;
  header->lineweight = TK_LINEWEIGHT_BYLAYER;
  // The first layer of the list is the default; a drawing without layers leaves the null handle.
  const TkHandle* layer = first_record_handle(&drawing->layers, offsetof(TkLayerRecord, handle));
  if (layer) header->layer = *layer;
  header->linetype = drawing->bylayer_linetype;
  if (tk_state) tk_state->pending.text_height = 0.0;

  // Everything is zero first, so the cases below set just the values that must differ. Kinds
  // without a case, such as LINE and POINT, start with all data zero.
  std::memset(data->bytes, 0, sizeof data->bytes);
  switch (kind) {
    case TK_CIRCLE: tk_data_put(data, 24, 1.0); break;
    case TK_SHAPE:
      tk_data_put(data, 24, 1.0);
      tk_data_put(data, 48, 1.0);
      break;
    case TK_ELLIPSE:
      tk_data_put(data, 48, 1.0);
      tk_data_put(data, 64, kTwoPi);
      break;
    case TK_SPLINE:
      tk_data_put<int16_t>(data, 0, 3);
      for (size_t o : {16, 24, 32}) tk_data_put(data, o, 1e-6);
      break;
    case TK_TEXT: tk_init_text_attrs(drawing, data, TK_TEXT_ATTRS); break;
    case TK_ARC:
      tk_data_put(data, 24, 1.0);
      tk_data_put(data, 40, kTwoPi);
      break;
    case TK_TRACE:
    case TK_SOLID:
      // With the first corner left at the origin the four make a unit square. They run crosswise,
      // as these two kinds expect: the third lies opposite the second, not next to it along the
      // outline.
      put_point(data, 24, 0, 1, 0);
      put_point(data, 48, 1, 0, 0);
      put_point(data, 72, 1, 1, 0);
      break;
    case TK_INSERT:
      for (size_t o : {32, 40, 48}) tk_data_put(data, o, 1.0);
      tk_data_put<uint16_t>(data, 80, 1);
      tk_data_put<uint16_t>(data, 82, 1);
      break;
    case TK_ATTDEF:
    case TK_ATTRIB: tk_init_text_attrs(drawing, data, TK_ATTDEF_ATTRS); break;
    case TK_DIMENSION:
      tk_data_put<uint16_t>(data, 224, 5);
      tk_data_put<uint16_t>(data, 226, 1);
      tk_data_put(data, 232, 1.0);
      break;
    case TK_VIEWPORT: tk_init_viewport_data(data); break;
    case TK_RAY:
    case TK_XLINE: tk_data_put(data, 24, 1.0); break;
    case TK_MTEXT:
      tk_data_put(data, 24, 1.0);
      tk_data_put(data, 96, 1.0);
      data->bytes[64] = data->bytes[65] = 1;
      tk_data_put<uint16_t>(data, 88, 1);
      put_first_handle(data, 104, &drawing->styles, offsetof(TkTextStyleRecord, handle));
      break;
    case TK_LEADER:
      data->bytes[3] = data->bytes[4] = data->bytes[9] = 1;
      tk_data_put(data, 56, 1.0);
      put_first_handle(data, 112, &drawing->dimstyles, offsetof(TkDimStyleRecord, handle));
      break;
    case TK_TOLERANCE:
      tk_data_put(data, 24, 1.0);
      put_first_handle(data, 48, &drawing->dimstyles, offsetof(TkDimStyleRecord, handle));
      break;
    case TK_MLINE: {
      tk_data_put(data, 0, 1.0);
      // Starts as null because the result of the look-up is not tested before the handle is
      // stored.
      TkHandle style{};
      tk_object_first_of_type(drawing, TK_OBJ_MLINESTYLE, &style);
      tk_data_put(data, 40, style);
      break;
    }
    default: break;
  }
}

// The function is kept in the toolkit's state and so serves all drawings; it is told the drawing's
// user data to tell them apart. Without a state the call does nothing.
void tk_set_image_release_callback(TkImageReleaseFn fn) {
  if (tk_state) tk_state->image_release = fn;
}

// The caller provides room for four places, of which the returned number is filled. For an IMAGE
// one of them is the pixel buffer, which must not be handled as a blob.
int tk_entity_blob_places(TkDrawing* drawing, const TkEntityHeader* header,
                          const TkEntityData* data, size_t places[4]) {
  KindLayout l = layout_of(drawing, header->kind, data);
  for (int i = 0; i < l.blob_count; ++i) places[i] = l.blobs[i];
  return l.blob_count;
}

// Gives back the record alone. Blobs it names have to be freed through tk_free_entity_blobs
// before, as their pointers are lost with it.
void tk_release_entity_record(TkDrawing* drawing, TkLink* stored) {
  pool_release(&drawing->entity_pool, stored);
}

// Answers from the head of the record without unpacking it. True means that blobs are possible,
// not that there are any: the pointers may all be null, and a record too short to judge counts as
// true.
bool tk_stored_entity_owns_blobs(TkDrawing* drawing, const TkLink* stored) {
  const auto* r = static_cast<const uint8_t*>(tk_link_data(stored));
  if (stored->size < TK_STORED_HEAD_SIZE) return true;
  if (r[TK_STORED_PRESENT] & (TK_HAS_XDATA | TK_HAS_REACTORS)) return true;
  uint16_t kind;
  std::memcpy(&kind, r + TK_STORED_KIND, 2);
  return layout_of(drawing, kind, nullptr).blob_count != 0;
}

// Works on an unpacked entity and clears the pointers in it. The stored record still holds the old
// ones, so it must be released or replaced afterwards and never unpacked for use.
int16_t tk_free_entity_blobs(TkDrawing* drawing, TkEntityHeader* header, TkEntityData* data) {
  free_blob(header->xdata);
  free_blob(header->reactors);
  header->reactor_count = 0;
  size_t places[4];
  int n = tk_entity_blob_places(drawing, header, data, places);
  bool image = is_class_kind(header->kind) &&
               drawing->class_numbers[TK_CLASS_IMAGE] == header->kind;
  int16_t result = 1;
  for (int i = 0; i < n; ++i) {
    if (image && places[i] == TK_IMAGE_BUFFER) {
      // The image buffer is a plain block of the application's pixels, not a blob; the
      // application may hold references into it.
      void* image = tk_data_get<void*>(data, places[i]);
      // The application is told before the memory goes, while the address still means this buffer
      // to it.
      if (image && tk_state && tk_state->image_release)
        tk_state->image_release(image, drawing->user_data);
      mem_free(image);
      tk_data_put<void*>(data, places[i], nullptr);
      continue;
    }
    TkBlob* blob = tk_data_blob(data, places[i]);
    // A failure does not stop the loop, so the remaining blobs are still freed; the error of the
    // first failure is the one kept. For a general class kind the first place has its own error
    // and the later ones share the second.
    if (!free_blob(blob) && result) {
      bool other_class = is_class_kind(header->kind) && !class_layout(drawing, header->kind);
      result = tk_fail(!other_class ? TK_ERR_FREE_ENTITY_BLOB
                       : i == 0     ? TK_ERR_FREE_CLASS_BLOB_1
                                    : TK_ERR_FREE_CLASS_BLOB_2);
    }
    tk_data_put<TkBlob*>(data, places[i], nullptr);
  }
  return result;
}
