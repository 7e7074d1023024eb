// Class list: numbering, finding and updating a drawing's class records and keeping the class
// numbers of the known classes in the drawing's slots.
#include "toolkit/core/class_list.h"

#include <cstddef>
#include <cstring>

#include "toolkit/core/mem.h"

namespace {

// Slot order of TkClassSlot.
const char* const kSlotNames[TK_CLASS_SLOT_COUNT] = {
    "OLE2FRAME",       "HATCH",           "LWPOLYLINE",     "IMAGE",
    "RTEXT",           "ARCALIGNEDTEXT",  "WIPEOUT",        "XRECORD",
    "IDBUFFER",        "DICTIONARYVAR",   "IMAGEDEF",       "IMAGEDEF_REACTOR",
    "RASTERVARIABLES", "SPATIAL_FILTER",  "SORTENTSTABLE",  "LAYER_INDEX",
    "SPATIAL_INDEX",   "OBJECT_PTR",      "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER",
    "LAYOUT",          "VBA_PROJECT",     "WIPEOUTVARIABLES",
};

TkClassRecord* stored_record(TkLink* link) { return static_cast<TkClassRecord*>(tk_link_data(link)); }

// The index by number brought up to the list: built again after a change it cannot follow, then
// every link appended since it last looked. False when memory for a page runs out, or when the
// list lost links without counting the change: the caller walks the list then.
bool follow_numbers(TkDrawing* drawing) {
  TkClassIndex& x = drawing->class_index;
  TkList* list = &drawing->classes;
  if (!x.built || x.changes != list->changes) {
    for (int p = 0; x.pages && p < 256; ++p)
      if (x.pages[p]) std::memset(x.pages[p], 0, sizeof(TkLink*) * 256);
    x.largest = 0;
    x.covered = 0;
    x.last = nullptr;
    x.changes = list->changes;
    x.built = 1;
  }
  for (TkLink* l = x.last ? x.last->next : list_first(list); l; l = l->next) {
    if (l->size < sizeof(TkClassRecord)) {
      x.built = 0;
      return false;
    }
    const uint16_t number = stored_record(l)->number;
    if (!x.pages) {
      x.pages = static_cast<TkLink***>(mem_alloc(sizeof(TkLink**) * 256));
      if (!x.pages) {
        x.built = 0;
        return false;
      }
      std::memset(x.pages, 0, sizeof(TkLink**) * 256);
    }
    TkLink**& page = x.pages[number >> 8];
    if (!page) {
      page = static_cast<TkLink**>(mem_alloc(sizeof(TkLink*) * 256));
      if (!page) {
        x.built = 0;
        return false;
      }
      std::memset(page, 0, sizeof(TkLink*) * 256);
    }
    if (!page[number & 0xFF]) page[number & 0xFF] = l;  // the first of a number wins, as in a walk
    if (number > x.largest) x.largest = number;
    x.last = l;
    ++x.covered;
  }
  if (x.covered != list_count(list)) {
    x.built = 0;
    return false;
  }
  return true;
}

// The first stored record of that number. Counts the records it compared among the drawing's
// look-up steps, as the look-ups by name do.
TkLink* number_link(TkDrawing* drawing, uint16_t number) {
  if (follow_numbers(drawing)) {
    ++drawing->name_steps;
    TkLink*** pages = drawing->class_index.pages;
    TkLink** page = pages ? pages[number >> 8] : nullptr;
    return page ? page[number & 0xFF] : nullptr;
  }
  for (TkLink* l = list_first(&drawing->classes); l; l = l->next) {
    ++drawing->name_steps;
    if (stored_record(l)->number == number) return l;
  }
  return nullptr;
}

// The stored record of that DXF name, without moving the list position.
TkLink* find_link(TkDrawing* drawing, const char* dxf_name) {
  return name_index_find(&drawing->class_index.names, &drawing->classes,
                         offsetof(TkClassRecord, dxf_name), dxf_name, &drawing->name_steps);
}

void copy_text(char* field, const char* text) {
  strncpy(field, text ? text : "", 511);
  field[511] = 0;
}

}  // namespace

int16_t class_list_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->classes);
  return 1;
}

int16_t class_list_next(TkDrawing* drawing, TkClassRecord* record) {
  return record_read(&drawing->classes, record, sizeof *record);
}

int32_t class_list_count(const TkDrawing* drawing) { return list_count(&drawing->classes); }

int16_t class_find(TkDrawing* drawing, const char* dxf_name, TkClassRecord* record) {
  TkLink* l = find_link(drawing, dxf_name);
  if (!l) {
    memset(record, 0, sizeof *record);
    return 0;
  }
  memcpy(record, stored_record(l), sizeof *record);
  return 1;
}

// The index is kept up by whoever asks first, a reader of a const drawing included: it changes
// no answer, only what an answer costs.
int16_t class_has_number(const TkDrawing* drawing, uint16_t number) {
  return number_link(const_cast<TkDrawing*>(drawing), number) ? 1 : 0;
}

const TkClassRecord* class_of_number(const TkDrawing* drawing, uint16_t number) {
  TkLink* l = number_link(const_cast<TkDrawing*>(drawing), number);
  return l ? stored_record(l) : nullptr;
}

int16_t class_put(TkDrawing* drawing, const TkClassRecord* record) {
  TkLink* l = number_link(drawing, record->number);
  if (!l) return 0;
  // A class put back under another name moves in the index by name.
  if (tk_name_compare(stored_record(l)->dxf_name, record->dxf_name) != 0)
    list_note_change(&drawing->classes);
  memcpy(stored_record(l), record, sizeof *record);
  return 1;
}

int16_t class_add(TkDrawing* drawing, const TkClassRecord* record) {
  if (!record_store_sized(record, sizeof *record, &drawing->classes, TK_POS_END, nullptr)) return 0;
  class_slot_by_name(drawing, record->dxf_name, record->number);
  return 1;
}

uint16_t class_next_number(TkDrawing* drawing) {
  uint16_t largest = drawing->highest_class_kind;
  if (follow_numbers(drawing)) {
    if (drawing->class_index.largest > largest) largest = drawing->class_index.largest;
  } else {
    for (TkLink* l = list_first(&drawing->classes); l; l = l->next) {
      ++drawing->name_steps;
      if (stored_record(l)->number > largest) largest = stored_record(l)->number;
    }
  }
  if (largest == 0xFFFF) return 0;
  return largest < TK_FIRST_CLASS_NUMBER ? TK_FIRST_CLASS_NUMBER : uint16_t(largest + 1);
}

void class_note_kind(TkDrawing* drawing, uint16_t kind) {
  if (kind >= TK_FIRST_CLASS_NUMBER && kind > drawing->highest_class_kind)
    drawing->highest_class_kind = kind;
}

uint16_t class_ensure(TkDrawing* drawing, const char* dxf_name, const char* class_name,
                      const char* application, int16_t proxy_flags, int16_t item_class,
                      int16_t was_proxy) {
  if (find_link(drawing, dxf_name)) return 1;
  TkClassRecord record{};
  record.number = class_next_number(drawing);
  if (record.number == 0) return 0;
  copy_text(record.dxf_name, dxf_name);
  copy_text(record.class_name, class_name);
  copy_text(record.application, application);
  record.proxy_flags = proxy_flags;
  record.item_class = item_class;
  record.was_proxy = was_proxy;
  return class_add(drawing, &record) ? record.number : 0;
}

void class_slot_by_name(TkDrawing* drawing, const char* name, uint16_t number) {
  // A damaged file may number a class below the class kinds, where the fixed object and entity
  // kinds and the proxy items stand: such a number must not give them the class's record.
  if (number < TK_FIRST_CLASS_NUMBER) return;
  for (int i = 0; i < TK_CLASS_SLOT_COUNT; ++i) {
    if (tk_name_compare(kSlotNames[i], name) == 0) {
      drawing->class_numbers[i] = number;
      return;
    }
  }
}

int16_t class_mark_used(TkDrawing* drawing, const char* dxf_name) {
  TkLink* l = find_link(drawing, dxf_name);
  if (!l) return 0;
  stored_record(l)->proxy_flags = int16_t(uint16_t(stored_record(l)->proxy_flags) & ~TK_CLASS_UNUSED);
  return 1;
}

void class_index_free(TkDrawing* drawing) {
  TkClassIndex& x = drawing->class_index;
  name_index_free(&x.names);
  for (int p = 0; x.pages && p < 256; ++p)
    if (x.pages[p]) mem_free(x.pages[p]);
  mem_free(x.pages);
  std::memset(&x, 0, sizeof x);
}

uint16_t tk_class_ole2frame(const TkDrawing* d) { return d->class_numbers[TK_CLASS_OLE2FRAME]; }
uint16_t tk_class_hatch(const TkDrawing* d) { return d->class_numbers[TK_CLASS_HATCH]; }
uint16_t tk_class_lwpolyline(const TkDrawing* d) { return d->class_numbers[TK_CLASS_LWPOLYLINE]; }
uint16_t tk_class_image(const TkDrawing* d) { return d->class_numbers[TK_CLASS_IMAGE]; }
uint16_t tk_class_rtext(const TkDrawing* d) { return d->class_numbers[TK_CLASS_RTEXT]; }
uint16_t tk_class_arcalignedtext(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_ARCALIGNEDTEXT];
}
uint16_t tk_class_wipeout(const TkDrawing* d) { return d->class_numbers[TK_CLASS_WIPEOUT]; }
uint16_t tk_class_xrecord(const TkDrawing* d) { return d->class_numbers[TK_CLASS_XRECORD]; }
uint16_t tk_class_idbuffer(const TkDrawing* d) { return d->class_numbers[TK_CLASS_IDBUFFER]; }
uint16_t tk_class_dictionaryvar(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_DICTIONARYVAR];
}
uint16_t tk_class_imagedef(const TkDrawing* d) { return d->class_numbers[TK_CLASS_IMAGEDEF]; }
uint16_t tk_class_imagedef_reactor(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_IMAGEDEF_REACTOR];
}
uint16_t tk_class_rastervariables(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_RASTERVARIABLES];
}
uint16_t tk_class_spatial_filter(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_SPATIAL_FILTER];
}
uint16_t tk_class_sortentstable(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_SORTENTSTABLE];
}
uint16_t tk_class_layer_index(const TkDrawing* d) { return d->class_numbers[TK_CLASS_LAYER_INDEX]; }
uint16_t tk_class_spatial_index(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_SPATIAL_INDEX];
}
uint16_t tk_class_object_ptr(const TkDrawing* d) { return d->class_numbers[TK_CLASS_OBJECT_PTR]; }
uint16_t tk_class_dictionarywdflt(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_DICTIONARYWDFLT];
}
uint16_t tk_class_placeholder(const TkDrawing* d) { return d->class_numbers[TK_CLASS_PLACEHOLDER]; }
uint16_t tk_class_layout(const TkDrawing* d) { return d->class_numbers[TK_CLASS_LAYOUT]; }
uint16_t tk_class_vba_project(const TkDrawing* d) { return d->class_numbers[TK_CLASS_VBA_PROJECT]; }
uint16_t tk_class_wipeoutvariables(const TkDrawing* d) {
  return d->class_numbers[TK_CLASS_WIPEOUTVARIABLES];
}
