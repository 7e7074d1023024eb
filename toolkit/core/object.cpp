// Objects of the drawing's object list and the item layouts of extended data, group items,
// dictionary entries and handle references in their blobs. Item reads take lengths from the
// blob, which came from a file: every length is checked against the caller's buffer first.
#include "toolkit/core/object.h"

#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/dict_index.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The value length an extended-data code implies; -1 where the caller gives it.
int xdata_fixed_length(uint16_t code) {
  // xdata_append_item writes these lengths over whatever the caller set, so item->length is
  // ignored for these codes. Text (1000) and binary data (1004) get -1.
  switch (code) {
    case 1001:
    case 1003:
    case 1005: return 8;
    case 1002: return 1;
    case 1070: return 2;
    case 1071: return 4;
    default: break;
  }
  if (code >= 1010 && code <= 1013) return 24;
  if (code >= 1040 && code <= 1042) return 8;
  return -1;
}

enum class GroupForm {
  String, Bytes1004, Point, Byte, Short, Long, Long64, Double, Binary, Handle, None
};

// How a DWG file's XRECORD holds the value of each group code (the codes 280 to 299 in one byte).
GroupForm group_form(uint16_t c) {
  // Tested first, because 1004 also lies in the string range 999 to 1008 below.
  if (c == 1004) return GroupForm::Bytes1004;
  if (c <= 9 || c == 100 || c == 102 || (c >= 300 && c <= 309) || (c >= 410 && c <= 419) ||
      (c >= 430 && c <= 439) || (c >= 470 && c <= 479) || (c >= 999 && c <= 1008))
    return GroupForm::String;
  if ((c >= 10 && c <= 19) || (c >= 1010 && c <= 1019)) return GroupForm::Point;
  if (c >= 280 && c <= 299) return GroupForm::Byte;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 279) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return GroupForm::Short;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
    return GroupForm::Long;
  if (c >= 160 && c <= 169) return GroupForm::Long64;
  if ((c >= 39 && c <= 59) || (c >= 140 && c <= 149) || (c >= 460 && c <= 469) ||
      (c >= 1039 && c <= 1059))
    return GroupForm::Double;
  if (c >= 310 && c <= 319) return GroupForm::Binary;
  if ((c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481)
    return GroupForm::Handle;
  // A point keeps its three coordinates under one code, so 20 and 30, for example, have no form of
  // their own. Both item functions fail on such a code with TK_ERR_BAD_GROUP_CODE.
  return GroupForm::None;
}

// The handle bytes of this code stand in reverse order in the blob; resbuf_read_item and
// xd_append_group turn them, so the caller's item has them in TkHandle's order.
constexpr uint16_t kHandleSwapCode = 330;

size_t data_size(const TkDrawing* drawing, uint16_t type) {
  return tk_object_data_size(tk_object_data_kind(drawing, type));
}

void free_blob(TkBlob** blob) {
  blob_free(*blob);
  *blob = nullptr;
}

void free_raw(TkRawObjectData* raw) {
  free_blob(&raw->data);
  free_blob(&raw->handles);
}

// A link counts only when its owner is the drawing's object list: a handle that leads to a record
// elsewhere gives null, just like an unknown one.
TkLink* object_link(TkDrawing* drawing, const TkHandle* handle) {
  auto* link = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  return link && link->owner == &drawing->objects ? link : nullptr;
}

// A flat copy: the blob pointers in data are those of the stored record, so freeing them through
// the copy frees the record's own blobs. Whatever the record does not store reads as zero.
void copy_out(const TkLink* link, TkObjectHeader* header, TkObjectData* data) {
  const auto* r = static_cast<const uint8_t*>(tk_link_data(link));
  std::memcpy(header, r, sizeof *header);
  std::memset(data, 0, sizeof *data);
  size_t n = link->size - sizeof *header;
  if (n > sizeof *data) n = sizeof *data;
  std::memcpy(data, r + sizeof *header, n);
}

// Header and the type's data record as one buffer; null on no memory (error 223).
uint8_t* build_record(const TkDrawing* drawing, const TkObjectHeader* header,
                      const TkObjectData* data, size_t* size) {
  size_t n = data_size(drawing, header->type);
  *size = sizeof *header + n;
  auto* r = static_cast<uint8_t*>(mem_alloc(*size));
  if (!r) {
    tk_fail_alloc(TK_ERR_ALLOC_STRUCTURE);
    return nullptr;
  }
  std::memcpy(r, header, sizeof *header);
  std::memcpy(r + sizeof *header, data, n);
  return r;
}

// Its own inverse, so reading and writing share it: 00 00 00 00 00 00 01 2F becomes 2F 01 00 00 00
// 00 00 00, and the other way round.
void swap_bytes(TkHandle* h) {
  for (int i = 0; i < 4; ++i) std::swap(h->bytes[i], h->bytes[7 - i]);
}

}  // namespace

// The head's first four bytes hold the code and the length; that many value bytes follow. The
// item's code is set only once the value has been read.
int16_t xdata_read_item(TkBlob* blob, TkXdataItem* item) {
  if (!blob) return tk_fail(TK_ERR_READ_NULL_BLOB);
  uint8_t head[TK_XDATA_ITEM_HEAD];
  if (!blob_read(blob, head, sizeof head)) return 0;
  uint16_t code, length;
  std::memcpy(&code, head, 2);
  std::memcpy(&length, head + 2, 2);
  // A string needs room for its zero.
  size_t room = code == 1000 ? sizeof item->value - 1 : sizeof item->value;
  // Checked before any value byte is read, so a damaged length cannot make the read run past
  // item->value. A length that does not fit is reported to the error callback and ends the read.
  if (length > room) {
    if (tk_state && tk_state->error_callback) tk_state->error_callback(5);
    return 0;
  }
  if (length > 0 && !blob_read(blob, item->value, length)) return 0;
  item->code = code;
  std::memset(item->padding, 0, sizeof item->padding);
  if (code == 1000) item->value[length] = 0;
  // Only 1004 reports its length. For the other codes the caller gets 0 and must know the size
  // from the code or, for 1000, from the closing zero.
  item->length = code == 1004 ? length : 0;
  return 1;
}

// Sets item->length, so the caller's item changes. Text is measured up to one byte less than the
// value buffer, which xdata_read_item can take back with its zero. Codes with neither a fixed
// length nor text keep the length the caller gave.
int16_t xdata_append_item(TkBlob* blob, TkXdataItem* item) {
  if (!blob) return tk_fail(TK_ERR_WRITE_NULL_BLOB);
  int fixed = xdata_fixed_length(item->code);
  if (fixed >= 0)
    item->length = uint16_t(fixed);
  else if (item->code == 1000)
    item->length = uint16_t(strnlen(reinterpret_cast<const char*>(item->value),
                                    sizeof item->value - 1));
  if (item->length > sizeof item->value) return tk_fail(TK_ERR_WRITE_NULL_BLOB);
  uint8_t head[TK_XDATA_ITEM_HEAD] = {};
  std::memcpy(head, &item->code, 2);
  std::memcpy(head + 2, &item->length, 2);
  return blob_write(blob, head, sizeof head) && blob_write(blob, item->value, item->length) ? 1
                                                                                            : 0;
}

// Items carry no overall length: two bytes of code are followed by as many bytes as the form says.
// A code with the wrong form in group_form would therefore put every later item of the blob out of
// step.
int16_t resbuf_read_item(TkBlob* blob, TkGroupItem* item) {
  if (!blob) return tk_fail(TK_ERR_READ_NULL_BLOB);
  uint16_t code;
  if (!blob_read(blob, &code, 2)) return 0;
  item->code = code;
  item->length = 0;
  std::memset(item->padding, 0, sizeof item->padding);
  switch (group_form(code)) {
    case GroupForm::String: {
      uint16_t n;
      uint8_t mark;
      // One mark byte stands between the length and the text; it is read and dropped here, and
      // xd_append_group writes it as 0.
      if (!blob_read(blob, &n, 2) || !blob_read(blob, &mark, 1)) return 0;
      // An empty text is an item too, also as the last one of the blob.
      if (n >= sizeof item->value || (n > 0 && !blob_read(blob, item->value, n))) return 0;
      item->value[n] = 0;
      return 1;
    }
    case GroupForm::Bytes1004:
    case GroupForm::Binary: {
      uint8_t n;
      if (!blob_read(blob, &n, 1) || (n > 0 && !blob_read(blob, item->value, n))) return 0;
      if (code == 1004) item->value[n] = 0;
      item->length = n;  // the only way a caller learns the size of binary data
      return 1;
    }
    case GroupForm::Point: return blob_read(blob, item->value, 24);
    case GroupForm::Byte: return blob_read(blob, item->value, 1);
    case GroupForm::Short: return blob_read(blob, item->value, 2);
    case GroupForm::Long: return blob_read(blob, item->value, 4);
    case GroupForm::Long64:
    case GroupForm::Double: return blob_read(blob, item->value, 8);
    case GroupForm::Handle: {
      TkHandle h;
      if (!blob_read(blob, h.bytes, 8)) return 0;
      if (code == kHandleSwapCode) swap_bytes(&h);
      std::memcpy(item->value, h.bytes, 8);
      return 1;
    }
    case GroupForm::None: break;
  }
  return tk_fail(TK_ERR_BAD_GROUP_CODE);
}

int16_t xd_append_group(TkBlob* blob, const TkGroupItem* item) {
  if (!blob) return tk_fail(TK_ERR_WRITE_NULL_BLOB);
  GroupForm form = group_form(item->code);
  // Decided before the first write, so an unknown code adds nothing to the blob.
  if (form == GroupForm::None) return tk_fail(TK_ERR_BAD_GROUP_CODE);
  if (!blob_write(blob, &item->code, 2)) return 0;
  switch (form) {
    case GroupForm::String: {
      // Code 1 with the text ABC gives, on a little-endian machine, 01 00, 03 00, the mark 00 and
      // 41 42 43: eight bytes without a closing zero, which the reader puts back.
      auto n = uint16_t(strnlen(reinterpret_cast<const char*>(item->value),
                                sizeof item->value - 1));
      uint8_t mark = 0;
      return blob_write(blob, &n, 2) && blob_write(blob, &mark, 1) &&
                     blob_write(blob, item->value, n)
                 ? 1
                 : 0;
    }
    case GroupForm::Bytes1004:
    case GroupForm::Binary: {
      // The stored length is a single byte, so of 300 bytes of data the first 255 are kept.
      uint8_t n = item->length > 255 ? 255 : uint8_t(item->length);
      return blob_write(blob, &n, 1) && blob_write(blob, item->value, n) ? 1 : 0;
    }
    case GroupForm::Point: return blob_write(blob, item->value, 24);
    case GroupForm::Byte: return blob_write(blob, item->value, 1);
    case GroupForm::Short: return blob_write(blob, item->value, 2);
    case GroupForm::Long: return blob_write(blob, item->value, 4);
    case GroupForm::Long64:
    case GroupForm::Double: return blob_write(blob, item->value, 8);
    case GroupForm::Handle: {
      TkHandle h;
      std::memcpy(h.bytes, item->value, 8);
      if (item->code == kHandleSwapCode) swap_bytes(&h);
      return blob_write(blob, h.bytes, 8);
    }
    case GroupForm::None: break;
  }
  return 0;
}

int16_t tk_dict_entry_read(TkBlob* blob, TkDictEntry* entry) {
  if (!blob) return tk_fail(TK_ERR_READ_NULL_BLOB);
  if (!blob_read(blob, entry->name, TK_OBJECT_NAME_SIZE)) return 0;
  // A name field from a file may be full without a zero; this ends it, so that comparing names
  // stops inside the field.
  entry->name[TK_OBJECT_NAME_SIZE - 1] = 0;
  return blob_read(blob, entry->object.bytes, 8);
}

int16_t tk_dict_entry_write(TkBlob* blob, const TkDictEntry* entry) {
  if (!blob) return tk_fail(TK_ERR_WRITE_NULL_BLOB);
  return blob_write(blob, entry->name, TK_OBJECT_NAME_SIZE) &&
                 blob_write(blob, entry->object.bytes, 8)
             ? 1
             : 0;
}

// Builds a whole new entries blob and swaps it in at the end; until then the stored dictionary is
// unchanged. With A and B stored, putting B and C gives A, B with its new handle, then C: stored
// entries keep their order and new names follow.
int16_t tk_dict_put_entries(TkDrawing* drawing, const TkHandle* dictionary,
                            const TkDictEntry* entries, int count) {
  TkObjectHeader h;
  TkObjectData data;
  if (!tk_object_get(drawing, dictionary, &h, &data) || h.type != TK_OBJ_DICTIONARY) return 0;
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = stored ? blob_create(stored) : nullptr;
  TkBlob* r = w && data.dictionary.entries ? blob_open_read(data.dictionary.entries) : nullptr;
  bool ok = w != nullptr;
  std::vector<bool> present(size_t(count > 0 ? count : 0));
  uint32_t written = 0;
  static TkDictEntry e;
  // The count came from a file: the entries blob's own length ends the walk as well.
  for (uint32_t i = 0; ok && r && i < data.dictionary.entry_count && tk_dict_entry_read(r, &e);
       ++i) {
    // There is no break: when the caller gives a stored name twice, the last handle wins and both
    // count as present, so neither is appended below.
    for (int k = 0; k < count; ++k)
      if (tk_name_compare(e.name, entries[k].name) == 0) {
        e.object = entries[k].object;
        present[size_t(k)] = true;
      }
    ok = tk_dict_entry_write(w, &e) != 0;
    ++written;
  }
  if (r) blob_close(r);
  for (int k = 0; ok && k < count; ++k) {
    if (present[size_t(k)]) continue;
    ok = tk_dict_entry_write(w, &entries[k]) != 0;
    ++written;
  }
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(stored);
    return 0;
  }
  TkBlob* old = data.dictionary.entries;
  data.dictionary.entries = stored;
  data.dictionary.entry_count = written;
  // The old blob is freed only once the record points at the new one. If replacing fails, the
  // record still refers to the old blob, and the new one is freed instead.
  if (!tk_object_replace(drawing, &h, &data)) {
    blob_free(stored);
    return 0;
  }
  blob_free(old);
  return 1;
}

int16_t tk_handle_ref_read(TkBlob* blob, TkHandleRef* ref) {
  if (!blob) return tk_fail(TK_ERR_READ_NULL_BLOB);
  uint8_t b[9];
  if (!blob_read(blob, b, 9)) return 0;
  std::memcpy(ref->handle.bytes, b, 8);
  ref->kind = b[8];
  return 1;
}

// Swaps the two flags of each pair and keeps all other bits: 0x21 becomes 0x42, while 0x03 stays
// 0x03. A second call restores the first value.
uint16_t tk_mlstyle_flags_exchange(uint16_t flags) {
  static const uint16_t pairs[3][2] = {{0x01, 0x02}, {0x20, 0x40}, {0x200, 0x400}};
  uint16_t out = flags;
  for (const auto& p : pairs) {
    out = uint16_t(out & ~(p[0] | p[1]));
    if (flags & p[0]) out |= p[1];
    if (flags & p[1]) out |= p[0];
  }
  return out;
}

int16_t tk_mlstyle_element_write(TkBlob* blob, const TkMlineElement* element) {
  if (!blob) return tk_fail(TK_ERR_WRITE_NULL_BLOB);
  // A fixed layout of 16 bytes: colour at 0, linetype at 2, offset at 8, and zeros in bytes 4 to
  // 7. Copying field by field keeps the struct's own padding out of the blob.
  uint8_t bytes[16] = {};
  std::memcpy(bytes, &element->colour, 2);
  std::memcpy(bytes + 2, &element->linetype, 2);
  std::memcpy(bytes + 8, &element->offset, 8);
  return blob_write(blob, bytes, sizeof bytes);
}

int16_t tk_dict_lookup(TkDrawing* drawing, const TkHandle* dictionary, const char* name,
                       TkHandle* object) {
  *object = TkHandle{};
  TkLink* link = object_link(drawing, dictionary);
  if (!link) return 0;
  TkObjectHeader h;
  TkObjectData d;
  copy_out(link, &h, &d);
  if (h.type != TK_OBJ_DICTIONARY || !d.dictionary.entries) return 0;
  int16_t indexed = 0;
  // When the dictionary index can answer, its answer is final, found or not. Otherwise the entries
  // are read in stored order and the first one with the name wins.
  if (tk_dict_index_find(drawing, &d.dictionary, name, true, object, &indexed)) return indexed;
  TkBlob* r = blob_open_read(d.dictionary.entries);
  if (!r) return 0;
  // The entry count comes from a file; the blob's own length bounds the walk.
  int16_t found = 0;
  static TkDictEntry e;
  for (uint32_t i = 0; i < d.dictionary.entry_count && tk_dict_entry_read(r, &e); ++i)
    if (tk_name_compare(e.name, name) == 0) {
      *object = e.object;
      found = 1;
      break;
    }
  blob_close(r);
  return found;
}

int16_t tk_object_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->objects);
  return 1;
}

// Copies the current object out and moves the list on, so repeated calls after tk_object_rewind
// visit the objects in list order. Past the last one it returns 0 and leaves header and data as
// they were.
int16_t tk_object_next(TkDrawing* drawing, TkObjectHeader* header, TkObjectData* data) {
  TkLink* link = list_current(&drawing->objects);
  if (!link) return 0;
  copy_out(link, header, data);
  list_next(&drawing->objects, link->next);
  return 1;
}

int32_t tk_object_count(const TkDrawing* drawing) { return list_count(&drawing->objects); }

// Makes the object current and lets tk_object_next copy it. This moves the list's position, so a
// walk in progress goes on after this object, not where it was.
int16_t tk_object_get(TkDrawing* drawing, const TkHandle* handle, TkObjectHeader* header,
                      TkObjectData* data) {
  TkLink* link = object_link(drawing, handle);
  if (!link) return tk_fail(TK_ERR_HANDLE_NOT_IN_BTREE);
  list_next(&drawing->objects, link);
  return tk_object_next(drawing, header, data);
}

// The stored record takes the blob pointers in data as they are; the blobs themselves are not
// copied here. When the result is 0 this function has freed none of them.
int16_t tk_object_add(TkDrawing* drawing, const TkObjectHeader* header, const TkObjectData* data) {
  size_t size;
  uint8_t* r = build_record(drawing, header, data, &size);
  if (!r) return 0;
  TkLink* link = record_store_indexed(&header->handle, &drawing->index, r, size,
                                      &drawing->objects, TK_POS_END, nullptr);
  mem_free(r);
  if (link) class_note_kind(drawing, header->type);
  return link ? 1 : 0;
}

// The blobs are freed through a copy while the link still exists, then the link leaves the list
// and is freed, and the index entry goes last. The handle is read after the link is freed, so it
// must not point into the record itself.
int16_t tk_object_delete(TkDrawing* drawing, const TkHandle* handle) {
  if (tk_state) tk_state->last_error = TK_ERR_NONE;
  TkLink* link = object_link(drawing, handle);
  if (!link) return tk_fail(TK_ERR_OBJECT_UNKNOWN);
  list_next(&drawing->objects, link);
  if (!list_current(&drawing->objects)) return tk_fail(TK_ERR_OBJECT_NO_CURRENT);
  TkObjectHeader h;
  TkObjectData d;
  copy_out(link, &h, &d);
  tk_object_free_data(drawing, &h, &d);
  if (!list_remove(&drawing->objects, link)) return tk_fail(TK_ERR_OBJECT_UNLINK);
  mem_free(link);
  if (h.type == TK_OBJ_DICTIONARY) tk_dict_index_forget(drawing);
  hidx_remove(&drawing->index, handle);
  return 1;
}

// Overwrites the record in place, so its link and its index entry stay valid. The blobs of the old
// record are not freed: a caller that puts in other blobs frees the old ones afterwards, as
// tk_dict_put_entries does.
int16_t tk_object_replace(TkDrawing* drawing, const TkObjectHeader* header,
                          const TkObjectData* data) {
  TkLink* old = object_link(drawing, &header->handle);
  if (!old) return tk_fail(TK_ERR_OBJECT_UNKNOWN);
  if (static_cast<const TkObjectHeader*>(tk_link_data(old))->type != header->type)
    return tk_fail(TK_ERR_OBJECT_OTHER_TYPE);
  size_t size = sizeof *header + data_size(drawing, header->type);
  // The size follows from the kind the type number has now. If the drawing's class numbers changed
  // after the record was stored and the kind has another size, the replacement is refused, as it
  // would not fit the link's data.
  if (old->size != size) return tk_fail(TK_ERR_OBJECT_OTHER_TYPE);
  // The dictionary's old entries blob may be freed and its memory given to another's.
  if (header->type == TK_OBJ_DICTIONARY) tk_dict_index_forget(drawing);
  auto* r = static_cast<uint8_t*>(tk_link_data(old));
  std::memcpy(r, header, sizeof *header);
  std::memcpy(r + sizeof *header, data, size - sizeof *header);
  return 1;
}

// Frees the reactors and the blobs of the type's kind, and clears the pointers in the header and
// data it was given. When those are copies, the stored record still holds the old pointers and has
// to be deleted or replaced next.
int16_t tk_object_free_data(TkDrawing* drawing, TkObjectHeader* header, TkObjectData* data) {
  blob_free(header->reactors);
  header->reactors = nullptr;
  header->reactor_count = 0;
  switch (tk_object_data_kind(drawing, header->type)) {
    case TK_OBJDATA_DICTIONARY: free_blob(&data->dictionary.entries); break;
    case TK_OBJDATA_MLINESTYLE: free_blob(&data->mlinestyle.elements); break;
    case TK_OBJDATA_GROUP: free_blob(&data->group.entities); break;
    case TK_OBJDATA_XRECORD: free_blob(&data->xrecord.items); break;
    case TK_OBJDATA_IDBUFFER: free_blob(&data->idbuffer.handles); break;
    case TK_OBJDATA_IMAGEDEF_REACTOR: free_blob(&data->imagedef_reactor.image); break;
    case TK_OBJDATA_LAYER_INDEX:
      free_blob(&data->layer_index.entries);
      free_blob(&data->layer_index.handles);
      break;
    case TK_OBJDATA_OBJECT_PTR: free_raw(&data->object_ptr); break;
    case TK_OBJDATA_SORTENTSTABLE:
      free_blob(&data->sortentstable.sort_handles);
      free_blob(&data->sortentstable.entity_handles);
      break;
    case TK_OBJDATA_SPATIAL_FILTER: free_blob(&data->spatial_filter.points); break;
    case TK_OBJDATA_SPATIAL_INDEX: free_raw(&data->spatial_index.raw); break;
    case TK_OBJDATA_DICTIONARYWDFLT: free_blob(&data->dictionary_wdflt.entries); break;
    case TK_OBJDATA_VBA_PROJECT: free_blob(&data->vba_project.data); break;
    case TK_OBJDATA_GENERIC: free_raw(&data->generic); break;
    case TK_OBJDATA_PLOTSETTINGS:
    case TK_OBJDATA_DICTIONARYVAR:
    case TK_OBJDATA_IMAGEDEF:
    case TK_OBJDATA_RASTERVARIABLES:
    case TK_OBJDATA_PLACEHOLDER:
    case TK_OBJDATA_LAYOUT:
    case TK_OBJDATA_WIPEOUTVARIABLES: break;
  }
  return 1;
}

// The types with fixed numbers come first. The others are found through class_numbers, which
// belongs to the drawing, so one number can mean different kinds in two drawings. A type that
// matches nothing is generic.
TkObjectDataKind tk_object_data_kind(const TkDrawing* drawing, uint16_t type) {
  switch (type) {
    case TK_OBJ_DICTIONARY: return TK_OBJDATA_DICTIONARY;
    case TK_OBJ_MLINESTYLE: return TK_OBJDATA_MLINESTYLE;
    case TK_OBJ_GROUP: return TK_OBJDATA_GROUP;
    case TK_OBJ_PLOTSETTINGS: return TK_OBJDATA_PLOTSETTINGS;
    default: break;
  }
  static const struct {
    TkClassSlot slot;
    TkObjectDataKind kind;
  } classes[] = {
      {TK_CLASS_XRECORD, TK_OBJDATA_XRECORD},
      {TK_CLASS_IDBUFFER, TK_OBJDATA_IDBUFFER},
      {TK_CLASS_DICTIONARYVAR, TK_OBJDATA_DICTIONARYVAR},
      {TK_CLASS_IMAGEDEF_REACTOR, TK_OBJDATA_IMAGEDEF_REACTOR},
      {TK_CLASS_IMAGEDEF, TK_OBJDATA_IMAGEDEF},
      {TK_CLASS_LAYER_INDEX, TK_OBJDATA_LAYER_INDEX},
      {TK_CLASS_OBJECT_PTR, TK_OBJDATA_OBJECT_PTR},
      {TK_CLASS_RASTERVARIABLES, TK_OBJDATA_RASTERVARIABLES},
      {TK_CLASS_SORTENTSTABLE, TK_OBJDATA_SORTENTSTABLE},
      {TK_CLASS_SPATIAL_FILTER, TK_OBJDATA_SPATIAL_FILTER},
      {TK_CLASS_SPATIAL_INDEX, TK_OBJDATA_SPATIAL_INDEX},
      {TK_CLASS_DICTIONARYWDFLT, TK_OBJDATA_DICTIONARYWDFLT},
      {TK_CLASS_PLACEHOLDER, TK_OBJDATA_PLACEHOLDER},
      {TK_CLASS_LAYOUT, TK_OBJDATA_LAYOUT},
      {TK_CLASS_VBA_PROJECT, TK_OBJDATA_VBA_PROJECT},
      {TK_CLASS_WIPEOUTVARIABLES, TK_OBJDATA_WIPEOUTVARIABLES},
  };
  // Zero is kept out of the search, since it would match any slot whose number is zero.
  if (type != 0)
    for (const auto& c : classes)
      if (drawing->class_numbers[c.slot] == type) return c.kind;
  return TK_OBJDATA_GENERIC;
}

// build_record stores this many bytes after the header and tk_object_replace compares against
// them, so each size must be that of the struct the other switches use for the kind. A
// placeholder's record is the header alone.
size_t tk_object_data_size(TkObjectDataKind kind) {
  switch (kind) {
    case TK_OBJDATA_DICTIONARY: return sizeof(TkDictionaryData);
    case TK_OBJDATA_MLINESTYLE: return sizeof(TkMlineStyleData);
    case TK_OBJDATA_GROUP: return sizeof(TkGroupData);
    case TK_OBJDATA_PLOTSETTINGS: return sizeof(TkPlotSettings);
    case TK_OBJDATA_XRECORD: return sizeof(TkXrecordData);
    case TK_OBJDATA_IDBUFFER: return sizeof(TkIdBufferData);
    case TK_OBJDATA_DICTIONARYVAR: return sizeof(TkDictionaryVarData);
    case TK_OBJDATA_IMAGEDEF_REACTOR: return sizeof(TkImageDefReactorData);
    case TK_OBJDATA_IMAGEDEF: return sizeof(TkImageDefData);
    case TK_OBJDATA_LAYER_INDEX: return sizeof(TkLayerIndexData);
    case TK_OBJDATA_OBJECT_PTR: return sizeof(TkRawObjectData);
    case TK_OBJDATA_RASTERVARIABLES: return sizeof(TkRasterVariablesData);
    case TK_OBJDATA_SORTENTSTABLE: return sizeof(TkSortEntsTableData);
    case TK_OBJDATA_SPATIAL_FILTER: return sizeof(TkSpatialFilterData);
    case TK_OBJDATA_SPATIAL_INDEX: return sizeof(TkSpatialIndexData);
    case TK_OBJDATA_DICTIONARYWDFLT: return sizeof(TkDictionaryWdfltData);
    case TK_OBJDATA_PLACEHOLDER: return 0;
    case TK_OBJDATA_LAYOUT: return sizeof(TkLayoutData);
    case TK_OBJDATA_VBA_PROJECT: return sizeof(TkVbaProjectData);
    case TK_OBJDATA_WIPEOUTVARIABLES: return sizeof(TkWipeoutVariablesData);
    case TK_OBJDATA_GENERIC: break;
  }
  return sizeof(TkGenericObjectData);
}

void tk_init_plot_settings(TkPlotSettings* plot) {
  std::memset(plot, 0, sizeof *plot);
  // One drawing unit to one paper unit, the plot of a new layout.
  plot->real_world_units = 1.0;
  plot->drawing_units = 1.0;
  plot->scale_factor = 1.0;
}

// The caller sets header->type first; it is the one field kept. Everything else is cleared before
// the kind's own defaults go in, so the blob pointers and counts start empty.
void tk_init_object(TkDrawing* drawing, TkObjectHeader* header, TkObjectData* data) {
  uint16_t type = header->type;
  *header = TkObjectHeader{};
  header->type = type;
  std::memset(data, 0, sizeof *data);
  switch (tk_object_data_kind(drawing, type)) {
    case TK_OBJDATA_DICTIONARY: data->dictionary.cloning = 1; break;
    case TK_OBJDATA_MLINESTYLE:
      std::strcpy(data->mlinestyle.name, "STANDARD");
      data->mlinestyle.fill_colour = 256;
      data->mlinestyle.start_angle = data->mlinestyle.end_angle = kHalfPi;
      break;
    case TK_OBJDATA_GROUP: data->group.selectable = 1; break;
    case TK_OBJDATA_PLOTSETTINGS: tk_init_plot_settings(&data->plotsettings); break;
    case TK_OBJDATA_XRECORD: data->xrecord.cloning = 1; break;
    case TK_OBJDATA_DICTIONARYWDFLT: data->dictionary_wdflt.cloning = 1; break;
    case TK_OBJDATA_SPATIAL_FILTER:
      data->spatial_filter.extrusion[2] = 1.0;
      data->spatial_filter.display_boundary = 1;
      break;
    case TK_OBJDATA_LAYOUT: {
      TkLayoutData& l = data->layout;
      tk_init_plot_settings(&l.plot);
      // A new layout's sheet and empty extents, as a drawing program starts one.
      l.limits_max[0] = 12.0;
      l.limits_max[1] = 9.0;
      for (int i = 0; i < 3; ++i) {
        // With the minimum above the maximum, the first point taken in replaces both: for x = 3,
        // min(1e20, 3) and max(-1e20, 3) both give 3.
        l.extents_min[i] = 1e20;
        l.extents_max[i] = -1e20;
      }
      l.ucs_x_axis[0] = 1.0;
      l.ucs_y_axis[1] = 1.0;
      break;
    }
    default: break;
  }
}

// The drawing's named_objects handle wins when it leads to a dictionary. Otherwise the first
// dictionary in list order that has no owner, or whose owner is not in the index, is taken. When
// there is none, *handle is left as it was.
int16_t tk_root_dictionary(TkDrawing* drawing, TkHandle* handle) {
  if (const TkLink* named = object_link(drawing, &drawing->named_objects)) {
    if (static_cast<const TkObjectHeader*>(tk_link_data(named))->type == TK_OBJ_DICTIONARY) {
      *handle = drawing->named_objects;
      return 1;
    }
  }
  for (const TkLink* l = list_first(&drawing->objects); l; l = l->next) {
    const auto* h = static_cast<const TkObjectHeader*>(tk_link_data(l));
    if (h->type != TK_OBJ_DICTIONARY) continue;
    // Looks in the whole index, not only among the objects, so an owner of any kind makes the
    // dictionary a child and passes it over.
    if (!tk_handle_is_null(&h->owner) && hidx_lookup(&drawing->index, &h->owner)) continue;
    *handle = h->handle;
    return 1;
  }
  return 0;
}

int16_t tk_object_first_of_type(const TkDrawing* drawing, uint16_t type, TkHandle* handle) {
  for (const TkLink* l = list_first(&drawing->objects); l; l = l->next) {
    const auto* h = static_cast<const TkObjectHeader*>(tk_link_data(l));
    if (h->type == type) {
      *handle = h->handle;
      return 1;
    }
  }
  return 0;
}
