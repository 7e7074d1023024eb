// The engines the DXF record readers share: the reader's per-drawing state, position lists, the
// extended-data collector, reactor lists, and the record reader that stores groups into a record
// through its kind's group-code descriptor table. Which records are read when is the table,
// class and object readers' business.
#include <cstdio>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/dxf_reader.h"
#include "toolkit/write/bits_writer.h"

namespace {

// Keeps one DxfState per drawing and turns the group in s->group into stored data.
// dxf_state_create attaches the state together with free_state, which releases the lists, writer
// and buffers it owns. dxf_read_table_record reads group after group and passes each to the
// reactor list, the extended-data buffer or, through dxf_record_group, to store_by_type. These
// functions share the current group, so reading another overwrites it; looking ahead means
// dxf_tell, a read, and dxf_seek back. Extended data gathers in a fixed buffer until
// dxf_xdata_blob copies it out.
void free_state(void* p) {
  auto* s = static_cast<DxfState*>(p);
  dxf_positions_free(&s->blocks);
  dxf_positions_free(&s->viewports);
  if (s->proxy_writer) bits_discard(s->proxy_writer);
  mem_free(s->proxy_writer);
  mem_free(s->block_names);
  mem_free(s->block_name_at);
  mem_free(s);
}

// The item's head in the stored extended-data form: code, length and four zero bytes.
bool xdata_put(DxfState* s, uint16_t code, const void* value, size_t n) {
  // An item that does not fit is dropped whole, never cut. The overflow flag then stays set until
  // dxf_xdata_reset.
  if (s->xdata_length + TK_XDATA_ITEM_HEAD + n > DXF_XDATA_CAPACITY) {
    s->xdata_overflow = 1;
    return false;
  }
  uint8_t* out = s->xdata + s->xdata_length;
  auto length = static_cast<uint16_t>(n);
  std::memset(out, 0, TK_XDATA_ITEM_HEAD);
  std::memcpy(out, &code, 2);
  std::memcpy(out + 2, &length, 2);
  if (n) std::memcpy(out + TK_XDATA_ITEM_HEAD, value, n);
  s->xdata_length += TK_XDATA_ITEM_HEAD + n;
  return true;
}

// The row's store type alone decides which member of the group is read and how many bytes go to
// the field, so a descriptor must match its field's real width.
void store_by_type(DxfState* s, const TkGroupDesc* row, uint8_t* field) {
  const TkDxfGroup& g = s->group;
  switch (row->store) {
    case TK_GROUP_BYTE: field[0] = static_cast<uint8_t>(g.i16); break;
    case TK_GROUP_INT16:
      // A 32-bit group into a 16-bit field keeps its low 16 bits.
      if (g.code >= 90 && g.code <= 99) {
        auto v = static_cast<int16_t>(g.i32);
        std::memcpy(field, &v, 2);
      } else {
        std::memcpy(field, &g.i16, 2);
      }
      break;
    case TK_GROUP_DOUBLE:
      // The element picks one double of an array field: with a size of 24, element 2 ends at byte
      // 24 and is stored, while element 3 would end at 32 and is dropped.
      if (static_cast<size_t>(row->element) * 8 + 8 <= row->size)
        std::memcpy(field + 8 * row->element, &g.real, 8);
      break;
    case TK_GROUP_ANGLE: {
      // Files give degrees and records hold radians: 180 is stored as about 3.14159.
      double radians = g.real * 0.017453292519943295;
      std::memcpy(field, &radians, 8);
      break;
    }
    case TK_GROUP_TEXT:
    case TK_GROUP_NAME:
      dxf_copy_text(reinterpret_cast<char*>(field), row->size, s->text);
      break;
    case TK_GROUP_HANDLE: std::memcpy(field, g.handle.bytes, 8); break;
    case TK_GROUP_INT32: std::memcpy(field, &g.i32, 4); break;
    default: break;
  }
}

}  // namespace

DxfState* dxf_state(TkDrawing* drawing) {
  // The free function serves as the type tag: a state attached by another reader has a different
  // one, so it is answered with null rather than cast to DxfState.
  return drawing && drawing->reader_state_free == free_state
             ? static_cast<DxfState*>(drawing->reader_state)
             : nullptr;
}

DxfState* dxf_state_create(TkDrawing* drawing) {
  // A state left from an earlier open is released by its own free function, which need not be the
  // one of this reader.
  if (drawing->reader_state && drawing->reader_state_free)
    drawing->reader_state_free(drawing->reader_state);
  drawing->reader_state = nullptr;
  auto* s = static_cast<DxfState*>(mem_alloc(sizeof(DxfState)));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof *s);
  s->drawing = drawing;
  s->file_length = drawing->file ? file_length(drawing->file) : 0;
  // The group's text points into the state itself, so a DxfState must not be copied or moved in
  // memory.
  s->group.text = s->text;
  drawing->reader_state = s;
  drawing->reader_state_free = free_state;
  return s;
}

// Capacity goes 256, 512, 1024 and so on. A failed growth leaves the old list whole, and a
// successful one moves the items, so pointers into them do not outlive a call.
int16_t dxf_positions_add(DxfPositions* list, uint32_t position) {
  if (list->count == list->capacity) {
    uint32_t grown = list->capacity ? list->capacity * 2 : 256;
    // Doubling a 32-bit capacity can wrap round to a smaller number, which would make the copy
    // below overrun the new array.
    if (grown < list->capacity) return 0;
    auto* items = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * grown));
    if (!items) return tk_fail_alloc(TK_ERR_DXF_TEMP_LIST);
    if (list->count) std::memcpy(items, list->items, sizeof(uint32_t) * list->count);
    mem_free(list->items);
    list->items = items;
    list->capacity = grown;
  }
  list->items[list->count++] = position;
  return 1;
}

void dxf_positions_free(DxfPositions* list) {
  mem_free(list->items);
  *list = DxfPositions{};
}

// Neither dxf_read_table_record nor dxf_read_group_xdata does this, so without a call between
// records the items of the earlier one stay in front of the new ones.
void dxf_xdata_reset(DxfState* s) {
  s->xdata_length = 0;
  s->xdata_overflow = 0;
}

// Appends the current group as one item. The answer is 0 for a code that is not handled or an item
// that does not fit; the callers in this file ignore it and read on.
int16_t dxf_read_xdata_group(DxfState* s) {
  const TkDxfGroup& g = s->group;
  uint16_t code = g.code;
  TkDrawing* d = s->drawing;
  switch (code) {
    case 1000:
    case 1003: {
      if (code == 1003) {
        // A layer named in extended data is kept as the layer's handle.
        TkHandle h{};
        tk_layer_find(d, s->text, &h);
        return xdata_put(s, code, h.bytes, 8);
      }
      // Strings are cut to 255 bytes and stored without a closing zero; the length in the item's
      // head tells where they end.
      size_t n = g.length < 255 ? g.length : 255;
      return xdata_put(s, code, s->text, n);
    }
    case 1001: {
      TkHandle h{};
      tk_appid_find(d, s->text, &h);
      return xdata_put(s, code, h.bytes, 8);
    }
    case 1002: {
      // An opening brace is stored as 0, any other text as 1.
      uint8_t v = s->text[0] == '{' ? 0 : 1;
      return xdata_put(s, code, &v, 1);
    }
    case 1004: {
      uint8_t bytes[255];
      size_t n = 0;
      // Binary files hold the chunk as raw bytes, which may include zeros, so the group's length
      // counts here; text files hold it as hex digits.
      if (d->file_kind == TK_FILE_BINARY_DXF) {
        n = g.length < sizeof bytes ? g.length : sizeof bytes;
        std::memcpy(bytes, s->text, n);
      } else {
        n = dxf_hex_to_bytes(s->text, bytes, sizeof bytes);
      }
      return xdata_put(s, code, bytes, n);
    }
    case 1005: return xdata_put(s, code, g.handle.bytes, 8);
    case 1070: return xdata_put(s, code, &g.i16, 2);
    case 1071: return xdata_put(s, code, &g.i32, 4);
    default: break;
  }
  if (code >= 1010 && code <= 1013) {
    double p[3];
    // This reads on in the file: 1011 takes the 1021 and 1031 groups that follow and stores all
    // three as one 24-byte item under 1011.
    if (!dxf_read_point(s, p)) return 0;
    return xdata_put(s, code, p, sizeof p);
  }
  if (code >= 1040 && code <= 1042) return xdata_put(s, code, &g.real, 8);
  return 0;
}

// Null means either no data or a failure, so a caller that must tell them apart looks at
// xdata_length. The blob returned belongs to the caller.
TkBlob* dxf_xdata_blob(DxfState* s) {
  if (s->xdata_length == 0) return nullptr;
  TkBlob* blob = dxf_blob_for(s->xdata_length);
  if (!blob) return nullptr;
  TkBlob* w = blob_create(blob);
  bool ok = w && blob_write(w, s->xdata, s->xdata_length);
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(blob);
    return nullptr;
  }
  return blob;
}

// Collects extended data up to the first group below 1000. That group is already read on return,
// and *position is where it starts, so the caller can use it or seek back. The flag is only ever
// set here, never cleared.
int16_t dxf_read_group_xdata(DxfState* s, uint8_t* has_xdata, uint32_t* position) {
  for (;;) {
    *position = dxf_tell(s);
    if (!dxf_read_group(s)) return 0;
    if (s->group.code < 1000) return 1;
    dxf_read_xdata_group(s);
    if (has_xdata) *has_xdata = 1;
    if (dxf_at_end(s)) return 1;
  }
}

// Starts with the x group as the current one and looks for codes 10 and 20 higher: after 11 come
// 21 and 31. Missing coordinates read as 0. On return s->group may no longer be the x group, so a
// caller that needs its code saves it first.
int16_t dxf_read_point(DxfState* s, double point[3]) {
  const uint16_t x_code = s->group.code;
  point[0] = s->group.real;
  point[1] = point[2] = 0;
  for (int axis = 1; axis < 3; ++axis) {
    uint32_t position = dxf_tell(s);
    if (!dxf_read_group(s)) return 0;
    // A coordinate that is missing leaves the group that stands in its place to its reader;
    // in a damaged file that may be the next record's group 0.
    if (s->group.code != x_code + 10 * axis || dxf_at_end(s)) {
      dxf_seek(s, position);
      return 1;
    }
    point[axis] = s->group.real;
  }
  return 1;
}

// Whatever *reactors holds on entry is freed, so it must be null or a blob the caller owns. On
// failure the partly written blob is freed and the count goes back to 0.
int16_t dxf_read_reactors(DxfState* s, uint32_t* count, TkBlob** reactors) {
  blob_free(*reactors);
  *reactors = nullptr;
  *count = 0;
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  bool ok = w != nullptr;
  while (ok) {
    if (!dxf_read_group(s)) {
      ok = false;
      break;
    }
    if (s->group.code == 102 || s->group.code == 0 || dxf_at_end(s)) break;
    ok = blob_write(w, s->group.handle.bytes, 8) != 0;
    ++*count;
  }
  // The writer is closed even after a failed write, and a failed close counts as a failure of the
  // whole list.
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(blob);
    *count = 0;
    return 0;
  }
  *reactors = blob;
  return 1;
}

void dxf_record_group(DxfState* s, const TkGroupTable* table, void* record) {
  const TkGroupDesc* row = tk_group_find(table, static_cast<int16_t>(s->group.code));
  // A code without a descriptor row is skipped silently, so groups the table does not know do no
  // harm to the record.
  if (!row) return;
  auto* field = static_cast<uint8_t*>(record) + row->offset;
  if (row->store == TK_GROUP_NAME && table == &tk_group_tables[TK_GROUPS_DIMSTYLE]) {
    // Older files name the arrow blocks; the field keeps the named block's handle.
    TkHandle h{};
    // When no handle can be stored, the name waits in pending_arrows, codes 5, 6 and 7 going to
    // entries 0, 1 and 2.
    if (tk_find_record_by_name(s->drawing, s->text, &h) && row->size >= 8)
      std::memcpy(field, h.bytes, 8);
    else if (s->group.code >= 5 && s->group.code <= 7)
      dxf_copy_text(s->pending_arrows[s->group.code - 5], DXF_NAME_SIZE, s->text);
    return;
  }
  store_by_type(s, row, field);
}

// Skips ahead to the next record of the table's kind and reads it up to the following group 0. The
// answer 0 covers both no further record and a failed read. A reactor blob handed out before a
// later failure stays with the caller.
int16_t dxf_read_table_record(DxfState* s, const TkGroupTable* table, void* record,
                              uint8_t* has_xdata, uint32_t* reactor_count, TkBlob** reactors,
                              TkHandle* owner) {
  if (has_xdata) *has_xdata = 0;
  for (;;) {
    if (!dxf_read_group(s)) return 0;
    if (dxf_text_is(s, table->kind) && s->group.code == 0) break;
    // Only ENDSEC or the file's end stops the search, not ENDTAB, so a call after the table's last
    // record runs on through the tables behind it.
    if (dxf_text_is(s, "ENDSEC") || dxf_at_end(s)) return 0;
  }
  // Compared by address, so the table passed must be the entry of tk_group_tables itself; a copy
  // would lose the layer handling.
  const bool layer = table == &tk_group_tables[TK_GROUPS_LAYER];
  for (;;) {
    uint32_t position = dxf_tell(s);
    if (!dxf_read_group(s)) return 0;
    uint16_t code = s->group.code;
    if (code == 0 || dxf_at_end(s)) {
      // The next record's opening group is put back, as the following call searches for it.
      if (code == 0) dxf_seek(s, position);
      return 1;
    }
    if (code == 102 && dxf_text_is(s, "{ACAD_REACTORS")) {
      uint32_t n = 0;
      TkBlob* blob = nullptr;
      if (!dxf_read_reactors(s, &n, &blob)) return 0;
      // The first reactor list is kept and any further one is freed. A caller that passes reactors
      // must pass reactor_count too.
      if (reactors && !*reactors) {
        *reactors = blob;
        *reactor_count = n;
      } else {
        blob_free(blob);
      }
      continue;
    }
    // The linetype comes as a name, so it is kept aside in both pending places instead of going
    // through the descriptor table.
    if (layer && code == 6) {
      dxf_copy_text(s->pending_layer_linetype, sizeof s->pending_layer_linetype, s->text);
      dxf_copy_text(tk_state->pending.linetype, sizeof tk_state->pending.linetype, s->text);
      continue;
    }
    // Handles of reactors also use 330, but dxf_read_reactors has consumed those by now. With
    // several owners the last one stays; without an owner argument the group goes to the
    // descriptor table.
    if (code == 330 && owner) {
      *owner = s->group.handle;
      continue;
    }
    if (code >= 1000) {
      dxf_read_xdata_group(s);
      if (has_xdata) *has_xdata = 1;
      continue;
    }
    dxf_record_group(s, table, record);
  }
}

TkDate dxf_date(double value) {
  // Dates beyond any calendar are damage and read as day 0.
  TkDate date{0, 0};
  // Keeps the cast to int32_t within its range; a NaN fails both comparisons and gives day 0 too.
  if (value > -2147483648.0 && value < 2147483648.0) {
    double whole = static_cast<double>(static_cast<int32_t>(value));
    date.day = static_cast<int32_t>(whole);
    // To the nearest millisecond: a cut-off one would lose a millisecond on every save.
    double msec = (value - whole) * 86400000.0;
    date.msec = static_cast<int32_t>(msec < 0 ? msec - 0.5 : msec + 0.5);
    // Rounding can fill up the day: a fraction of 0.999999999 gives 86400000 ms, which becomes 0
    // ms of the next day. A value of 10.5 gives day 10 and 43200000 ms.
    if (date.msec >= 86400000 && date.day < 2147483647) date.msec -= 86400000, ++date.day;
  }
  return date;
}

// Two digits make one byte, so "1F3" gives 0x1F and the single 3 is dropped. A character that is
// no hex digit counts as 0.
size_t dxf_hex_to_bytes(const char* text, uint8_t* out, size_t capacity) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  size_t n = 0;
  while (text[0] && text[1] && n < capacity) {
    out[n++] = static_cast<uint8_t>(digit(text[0]) << 4 | digit(text[1]));
    text += 2;
  }
  return n;
}

// Gathers consecutive 310 groups from the next group on into one blob. With none there it still
// succeeds, giving an empty blob and a total of 0.
int16_t dxf_read_preview(DxfState* s, TkBlob** out, uint32_t* bytes) {
  *out = nullptr;
  if (bytes) *bytes = 0;
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  bool ok = w != nullptr;
  uint32_t total = 0;
  s->preview_damaged = 0;
  for (;;) {
    uint32_t position = dxf_tell(s);
    if (!ok || !dxf_read_group(s)) {
      ok = false;
      break;
    }
    if (s->group.code != 310 || dxf_at_end(s)) {
      // The first group of another code is put back for the caller to read.
      dxf_seek(s, position);
      break;
    }
    // A line cut short by a control byte, of an odd length or with a byte that is no hex digit
    // was damaged: its bytes are kept as they read, and the caller may tell.
    const size_t digits = s->group.length;
    bool hex = digits % 2 == 0 && dxf_value_bytes(s) == digits;
    for (size_t i = 0; hex && i < digits; ++i) {
      const char c = s->text[i];
      hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }
    if (!hex) s->preview_damaged = 1;
    uint8_t chunk[1100];
    size_t n = dxf_hex_to_bytes(s->text, chunk, sizeof chunk);
    ok = blob_write(w, chunk, n) != 0;
    total += static_cast<uint32_t>(n);
  }
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(blob);
    return 0;
  }
  *out = blob;
  if (bytes) *bytes = total;
  return 1;
}

// The tens above 320 choose the kind: 330 to 339 give 1, 340 to 349 give 2, and so on up to 369;
// other codes take the default.
uint8_t dxf_reference_kind(uint16_t code) {
  switch ((code - 320) / 10) {
    case 1: return TK_REF_SOFT_POINTER;
    case 2: return TK_REF_HARD_POINTER;
    case 3: return TK_REF_SOFT_OWNER;
    case 4: return TK_REF_HARD_OWNER;
    default: return TK_REF_KIND_3;
  }
}

// Writes the code and then the value. The answer is 1 when written, 0 for a code not covered here,
// with nothing written, and -1 when reading or writing failed.
int16_t dxf_group_to_bits(DxfState* s, TkBitWriter* w) {
  const TkDxfGroup& g = s->group;
  // A copy, not a reference: dxf_read_point replaces the current group, and the code written must
  // still be that of x.
  const uint16_t c = g.code;
  auto code = [&]() { return bits_blob_put_bs(w, static_cast<int16_t>(c)) == 1; };
  bool ok;
  if ((c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210) {
    double p[3];
    if (!dxf_read_point(s, p)) return -1;
    ok = code() && bits_blob_put_3bd(w, p) == 1;
  } else if ((c >= 40 && c <= 48) || (c >= 140 && c <= 149) || (c >= 460 && c <= 469)) {
    ok = code() && bits_blob_put_bd(w, g.real) == 1;
  } else if (c >= 50 && c <= 58) {
    ok = code() && bits_blob_put_bd(w, g.real * 0.017453292519943295) == 1;
  } else if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 299) ||
             (c >= 370 && c <= 389) || (c >= 400 && c <= 409)) {
    ok = code() && bits_blob_put_bs(w, g.i16) == 1;
  } else if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459)) {
    ok = code() && bits_blob_put_bl(w, g.i32) == 1;
  } else if ((c >= 1 && c <= 9) || c == 100 || (c >= 300 && c <= 319) ||
             (c >= 410 && c <= 419) || (c >= 430 && c <= 439) || (c >= 470 && c <= 479) ||
             c == 999) {
    // Subclass markers too: a writer has no other way to know them.
    ok = code() && bits_blob_put_text(w, s->text) == 1;
  } else if ((c >= 320 && c <= 329) || (c >= 390 && c <= 399) || c == 480 || c == 481) {
    ok = code() && bits_blob_put_handle(w, &g.handle) == 1;
  } else {
    return 0;
  }
  return ok ? 1 : -1;
}

TkBlob* dxf_blob_for(size_t bytes) {
  // The chunk is kept between 16 bytes and TK_BLOB_CHUNK_SIZE: 5 bytes get a chunk of 16, and data
  // above the limit gets the largest chunk. The limit must fit int16_t for the cast below.
  size_t chunk = bytes < 16 ? 16 : bytes;
  if (chunk > TK_BLOB_CHUNK_SIZE) chunk = TK_BLOB_CHUNK_SIZE;
  return blob_alloc(static_cast<int16_t>(chunk));
}

void dxf_copy_text(char* field, size_t size, const char* text) {
  if (size == 0) return;
  // Text that is too long is cut to size - 1 bytes, so the closing zero has room: a field of 4
  // keeps "ABC" of "ABCDE".
  size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}
