// Entity and block access. Every operation that fails part-way undoes what it did, so a list,
// the handle index, the block references and the paper-space viewport list always agree.
#include "toolkit/core/entity_list.h"

#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/free.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"

namespace {

// Scratch records for the unpacks done behind the caller's back; the toolkit is not re-entrant.
TkEntityHeader scratch_header;
// Filled together with scratch_header by each unpack in tk_delete_entity and in the fallback of
// tk_delete_block, so nothing may rely on either of them across another delete.
TkEntityData scratch_data;

// The index covers the whole drawing, not one list, so the owner is compared as well: a handle
// that exists but stands in another list gives null, just like an unknown one.
TkLink* entity_link(TkDrawing* drawing, TkList* list, const TkHandle* handle) {
  auto* link = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  return link && link->owner == list ? link : nullptr;
}

// The owner test keeps an entity's handle from being cast to a block record: only links of the
// drawing's own block list pass.
TkLink* block_link(TkDrawing* drawing, const TkHandle* handle) {
  auto* link = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  return link && link->owner == &drawing->blocks ? link : nullptr;
}

TkBlockRecord* block_of(TkLink* link) { return static_cast<TkBlockRecord*>(tk_link_data(link)); }

bool is_paper_list(const TkDrawing* drawing, const TkList* list) {
  return list == &drawing->paper_entities;
}

struct ClassName {
  TkClassSlot slot;
  const char* name;
};
// The names go to class_mark_used as they stand, while the kind number of each class is looked up
// per drawing through its slot.
constexpr ClassName kUsedClasses[] = {
    {TK_CLASS_LWPOLYLINE, "LWPOLYLINE"}, {TK_CLASS_RTEXT, "RTEXT"},
    {TK_CLASS_ARCALIGNEDTEXT, "ARCALIGNEDTEXT"}, {TK_CLASS_WIPEOUT, "WIPEOUT"},
    {TK_CLASS_IMAGE, "IMAGE"}, {TK_CLASS_HATCH, "HATCH"}, {TK_CLASS_OLE2FRAME, "OLE2FRAME"},
};

// A slot holding 0 has no class number in this drawing and is skipped. If the HATCH slot holds
// 505, an entity of kind 505 marks "HATCH"; a kind equal to none of the slots marks nothing.
void mark_class_used(TkDrawing* drawing, uint16_t kind) {
  for (const auto& c : kUsedClasses)
    if (drawing->class_numbers[c.slot] != 0 && drawing->class_numbers[c.slot] == kind)
      class_mark_used(drawing, c.name);
}

// Rewrites the block's references blob without the INSERT's handle (its first occurrence).
bool drop_block_reference(TkLink* block, const TkHandle* insert) {
  TkBlockRecord* b = block_of(block);
  if (!b->references) return true;
  // The remaining handles are copied into a new blob and the old one stays attached until the copy
  // is closed, so a failure leaves the block's references as they were.
  TkBlob* fresh = blob_alloc(128);
  if (!fresh) return false;
  TkBlob* r = blob_open_read(b->references);
  TkBlob* w = r ? blob_create(fresh) : nullptr;
  bool ok = r && w, dropped = false;
  TkHandle h;
  while (ok && blob_read(r, h.bytes, 8)) {
    // Only one occurrence goes, because a replace under the same handle has the INSERT noted twice
    // for a moment. From A, B, A dropping A leaves B, A.
    if (!dropped && tk_handle_compare(&h, insert) == 0) {
      dropped = true;
      continue;
    }
    ok = blob_write(w, h.bytes, 8) == 1;
  }
  if (r) blob_close(r);
  // The close stands before "&& ok" so that it runs even after a failed write; the other way round
  // the writer would stay open.
  if (w) ok = blob_close_write(w) && ok;
  if (!ok) {
    blob_free(fresh);
    return false;
  }
  blob_free(b->references);
  b->references = fresh;
  return true;
}

// The block an INSERT's data names; null when it does not resolve.
TkLink* insert_block(TkDrawing* drawing, const TkEntityData* data) {
  // The handle is copied out of the byte record first, then resolved as a block, so a handle
  // naming anything else gives null and the callers simply skip the reference work.
  TkHandle block = tk_data_get<TkHandle>(data, TK_INSERT_BLOCK);
  return block_link(drawing, &block);
}

bool add_viewport_entry(TkDrawing* drawing, TkLink* stored, const TkEntityHeader* header,
                        const TkEntityData* data) {
  TkPspaceViewport entry{};
  entry.handle = header->handle;
  std::memcpy(entry.value, data->bytes + TK_VIEWPORT_LIST_VALUE, sizeof entry.value);
  // Borrowed, and also the key by which remove_viewport_of finds this entry, so the entry has to
  // go when the stored record does.
  entry.stored = stored;
  // Number 1 is put at the front and the others at the end, in the order they arrive: adding 2, 3,
  // 1 gives 1, 2, 3.
  bool first = tk_data_get<uint16_t>(data, TK_VIEWPORT_NUMBER) == 1;
  return record_store_sized(&entry, sizeof entry, &drawing->pspace_viewports,
                            first ? TK_POS_FRONT : TK_POS_END, nullptr) != nullptr;
}

// Takes out the first entry with this handle. It fits a plain delete, where one entry carries the
// handle; during a replace two may, and remove_viewport_of is used instead.
void remove_viewport_entry(TkDrawing* drawing, const TkHandle* handle) {
  for (TkLink* l = list_first(&drawing->pspace_viewports); l; l = l->next) {
    auto* e = static_cast<TkPspaceViewport*>(tk_link_data(l));
    if (tk_handle_compare(&e->handle, handle) == 0) {
      mem_free(list_remove(&drawing->pspace_viewports, l));
      return;
    }
  }
}

// Goes by the stored record and not by the handle, so it picks the right entry while the old and
// the new VIEWPORT share one handle. Does nothing when the record has no entry.
void remove_viewport_of(TkDrawing* drawing, const TkLink* stored) {
  for (TkLink* l = list_first(&drawing->pspace_viewports); l; l = l->next)
    if (static_cast<TkPspaceViewport*>(tk_link_data(l))->stored == stored) {
      mem_free(list_remove(&drawing->pspace_viewports, l));
      return;
    }
}

// Takes a freshly packed record out again: its block reference and the record itself.
void unstore(TkDrawing* drawing, TkList* list, TkLink* link, const TkEntityHeader* header,
             const TkEntityData* data) {
  // Packing an INSERT notes its handle with the block it names, so that note is taken back before
  // the record goes. When the old INSERT of a replace has the same handle and block, one of the
  // two notes remains for it.
  if (header->kind == TK_INSERT)
    if (TkLink* block = insert_block(drawing, data)) drop_block_reference(block, &header->handle);
  tk_release_entity_record(drawing, list_remove(list, link));
}

// Packs at the position, registers the handle and the paper-space viewport entry; on any
// failure nothing of it stays. Returns the stored link.
TkLink* store_entity(TkDrawing* drawing, TkList* list, const TkEntityHeader* header,
                     const TkEntityData* data, uint16_t position, TkLink* before,
                     uint16_t pack_flags, TkError viewport_error) {
  // The index refuses a duplicate handle itself, and the record it was packed into is simply
  // given back. An INSERT is looked for first: packing it may fail for its block, and it notes
  // itself with that block, and a duplicate must fail for the handle and leave the block alone.
  if (header->kind == TK_INSERT && hidx_lookup(&drawing->index, &header->handle)) {
    tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, header->handle.bytes);
    return nullptr;
  }
  TkLink* link = entity_pack(drawing, list, header, data, position, before, pack_flags);
  if (!link) return nullptr;
  // 1 means registered and 2 means the handle is already taken; any other result is reported as an
  // index failure. By now the record is in the list, so both failures must unstore it.
  int16_t r = hidx_insert(&drawing->index, &header->handle, link);
  if (r != 1) {
    unstore(drawing, list, link, header, data);
    if (r == 2)
      tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, header->handle.bytes);
    else
      tk_fail(TK_ERR_BTREE);
    return nullptr;
  }
  if (header->kind == TK_VIEWPORT && is_paper_list(drawing, list) &&
      !add_viewport_entry(drawing, link, header, data)) {
    // Undone in reverse order: the index must forget the link before the record behind it is
    // released. The error is set last, so that nothing in the clean-up replaces it.
    hidx_remove(&drawing->index, &header->handle);
    unstore(drawing, list, link, header, data);
    tk_fail(viewport_error);
    return nullptr;
  }
  return link;
}

// These two lists are part of the drawing itself, so tk_delete_block must neither empty nor free
// them when it deletes a block that points to one.
bool is_owned_by_drawing(const TkDrawing* drawing, const TkList* list) {
  return list == &drawing->model_entities || list == &drawing->paper_entities;
}

}  // namespace

int16_t entity_list_rewind(TkList* list) {
  if (!list) return 0;
  list_rewind(list);
  return 1;
}

int16_t entity_list_next(TkList* list, TkEntityHeader* header, TkEntityData* data) {
  TkLink* link = list_current(list);
  if (!link) return 0;
  TkLink* next = nullptr;
  // The unpack also tells which link follows, and the list moves only after it succeeded. After a
  // failure the position stays, so calling again tries the same entity.
  if (!entity_unpack(link, header, data, nullptr, &next)) return 0;
  list_next(list, next);
  return 1;
}

int16_t tk_get_entity_by_handle(TkDrawing* drawing, TkList* list, const TkHandle* handle,
                                TkEntityHeader* header, TkEntityData* data) {
  TkLink* link = entity_link(drawing, list, handle);
  if (!link) return tk_fail(TK_ERR_HANDLE_NOT_IN_BTREE);
  // Puts the list's own position on the entity and reads it through the normal walk. Any walk in
  // progress on this list therefore continues behind this entity, not where it was.
  list_next(list, link);
  return entity_list_next(list, header, data);
}

int16_t tk_add_entity(TkDrawing* drawing, TkList* list, const TkEntityHeader* header,
                      const TkEntityData* data) {
  return tk_add_entity_flags(drawing, list, header, data, 0);
}

int16_t tk_add_entity_flags(TkDrawing* drawing, TkList* list, const TkEntityHeader* header,
                            const TkEntityData* data, uint16_t pack_flags) {
  if (!list) return tk_fail(TK_ERR_DELETE_FROM_NULL_LIST);
  // Class numbers are handed out per drawing above the fixed kinds, so the kinds up to
  // TK_LAST_FIXED_KIND need no lookup.
  if (header->kind > TK_LAST_FIXED_KIND) mark_class_used(drawing, header->kind);
  return store_entity(drawing, list, header, data, TK_POS_END, nullptr, pack_flags,
                      TK_ERR_ALLOC_STRUCTURE)
             ? 1
             : 0;
}

// Handles only the record and its blobs. The index entry, the block reference and the viewport
// entry are not touched here, so a caller that needs them gone uses tk_delete_entity. With
// free_blobs 0, header and data are not filled.
int16_t tk_free_entity_record(TkDrawing* drawing, TkList* list, TkLink* location,
                              TkEntityHeader* header, TkEntityData* data, int16_t free_blobs) {
  if (!list || !location || location->owner != list) return tk_fail(TK_ERR_FREE_ENTITY_RECORD);
  if (free_blobs && entity_unpack(location, header, data, nullptr, nullptr))
    tk_free_entity_blobs(drawing, header, data);
  tk_release_entity_record(drawing, list_remove(list, location));
  return 1;
}

int16_t tk_delete_entity(TkDrawing* drawing, TkList* list, const TkHandle* handle,
                         int16_t free_blobs) {
  if (!list) return tk_fail(TK_ERR_DELETE_FROM_NULL_LIST);
  TkLink* link = entity_link(drawing, list, handle);
  TkEntityHeader& h = scratch_header;
  TkEntityData& d = scratch_data;
  // The unpack comes first because the steps below need the values: the block an INSERT names, the
  // kind and the blobs cannot be read once the record is released.
  if (!link || !entity_unpack(link, &h, &d, nullptr, nullptr))
    return tk_fail(TK_ERR_ENTITY_NOT_IN_LIST);
  const TkHandle own = h.handle;
  if (h.kind == TK_INSERT)
    if (TkLink* block = insert_block(drawing, &d)) drop_block_reference(block, &own);
  if (h.kind == TK_VIEWPORT && is_paper_list(drawing, list)) remove_viewport_entry(drawing, &own);
  if (free_blobs) tk_free_entity_blobs(drawing, &h, &d);
  tk_release_entity_record(drawing, list_remove(list, link));
  // The caller's handle is read again here, after the record was released, so it must not point
  // into the stored record.
  hidx_remove(&drawing->index, handle);
  return 1;
}

int16_t tk_replace_entity(TkDrawing* drawing, TkList* list, const TkHandle* handle,
                          const TkEntityHeader* header, const TkEntityData* data) {
  if (!list) return tk_fail(TK_ERR_DELETE_FROM_NULL_LIST);
  // Looked up without the owner test of entity_link, so that an unknown handle and an entity of
  // another list can be reported as different errors.
  auto* old = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  if (!old) return tk_fail(TK_ERR_REPLACE_NOT_FOUND);
  if (old->owner != list) return tk_fail(TK_ERR_REPLACE_SET_CURRENT);
  // Kept apart from the scratch records because the old entity's values are needed until its blobs
  // are sorted out near the end.
  static TkEntityHeader oh;
  static TkEntityData od;
  if (!entity_unpack(old, &oh, &od, nullptr, nullptr)) return tk_fail(TK_ERR_ENTITY_NOT_IN_LIST);
  const bool same_handle = tk_handle_compare(&header->handle, handle) == 0;
  // A changed handle must be free. This is tested before anything is packed, so a refusal needs no
  // undoing.
  if (!same_handle && hidx_lookup(&drawing->index, &header->handle))
    return tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, header->handle.bytes);

  // The new record goes in right in front of the old one before anything of the old one is
  // given up, so a failure part-way leaves the old entity as it was.
  TkLink* fresh = entity_pack(drawing, list, header, data, TK_POS_BEFORE, old, 0);
  if (!fresh) {
    // An unknown block is the more exact reason and is kept; other pack failures are reported as a
    // failed store.
    if (tk_get_last_error() != TK_ERR_INSERT_BLOCK_UNKNOWN) tk_fail(TK_ERR_REPLACE_STORE);
    return 0;
  }
  if (header->kind == TK_VIEWPORT && is_paper_list(drawing, list) &&
      !add_viewport_entry(drawing, fresh, header, data)) {
    unstore(drawing, list, fresh, header, data);
    return tk_fail(TK_ERR_REPLACE_VIEWPORT);
  }
  // The index learns the new record (under the old handle: instead of the old record).
  if (same_handle) hidx_remove(&drawing->index, handle);
  if (hidx_insert(&drawing->index, &header->handle, fresh) != 1) {
    if (same_handle) hidx_insert(&drawing->index, handle, old);
    // Must go by the record: under an unchanged handle, a search by handle could take the old
    // entity's entry instead.
    remove_viewport_of(drawing, fresh);
    unstore(drawing, list, fresh, header, data);
    return tk_fail(TK_ERR_BTREE);
  }

  // Now the old record goes, with its bookkeeping.
  if (oh.kind == TK_INSERT)
    if (TkLink* block = insert_block(drawing, &od)) drop_block_reference(block, handle);
  if (oh.kind == TK_VIEWPORT && is_paper_list(drawing, list)) {
    // The new entry of the same handle stands in the list too; drop the old one's.
    remove_viewport_of(drawing, old);
  }
  // Shared blobs are looked for only when the kind is unchanged. With a different kind every blob
  // of the old entity is freed, so the new one must not carry any of them over.
  if (oh.kind == header->kind) {
    // The new entity may share blobs with the old one; free only those it dropped.
    if (oh.xdata && oh.xdata != header->xdata) blob_free(oh.xdata);
    if (oh.reactors && oh.reactors != header->reactors) blob_free(oh.reactors);
    // Room for four places each, so no kind may report more blob places than that.
    size_t old_places[4], new_places[4];
    int n_old = tk_entity_blob_places(drawing, &oh, &od, old_places);
    int n_new = tk_entity_blob_places(drawing, header, data, new_places);
    for (int i = 0; i < n_old; ++i) {
      TkBlob* b = tk_data_blob(&od, old_places[i]);
      bool kept = false;
      // Compared by pointer and not by place, so a blob that moved to another place is kept too.
      // With old blobs A, B and new ones B, C, only A is freed.
      for (int j = 0; j < n_new; ++j) kept = kept || tk_data_blob(data, new_places[j]) == b;
      if (b && !kept) blob_free(b);
    }
  } else {
    tk_free_entity_blobs(drawing, &oh, &od);
  }
  // A walk standing on the old record would be left on freed memory, so it moves to the
  // replacement.
  if (list->current == old) list->current = fresh;
  tk_release_entity_record(drawing, list_remove(list, old));
  if (!same_handle) hidx_remove(&drawing->index, handle);
  return 1;
}

TkList* tk_block_entity_list(TkDrawing* drawing, const TkHandle* handle) {
  // Set ahead of the search so that both ways to fail, an unresolved handle and a block without a
  // list, report it; success clears it again. The returned list still belongs to the block.
  if (tk_state) tk_state->last_error = TK_ERR_NO_ENTITY_LIST;
  TkLink* link = block_link(drawing, handle);
  if (!link || !block_of(link)->entities) return nullptr;
  if (tk_state) tk_state->last_error = TK_ERR_NONE;
  return block_of(link)->entities;
}

// 0 stands both for a handle that is no block and for a block without entities;
// tk_block_entity_list tells the two apart.
int32_t tk_block_entity_count(TkDrawing* drawing, const TkHandle* handle) {
  TkLink* link = block_link(drawing, handle);
  return link ? list_count(block_of(link)->entities) : 0;
}

int16_t tk_add_block(TkDrawing* drawing, const TkBlockRecord* record) {
  if (list_count(&drawing->blocks) == 0) return tk_fail(TK_ERR_NO_BLOCKS);
  if (hidx_lookup(&drawing->index, &record->handle))
    return tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, record->handle.bytes);
  // Position 0 leaves the copy outside the list, which is why the failure paths can free it
  // without unlinking. It is linked in only after the index has accepted it.
  TkLink* link = record_store_sized(record, sizeof *record, &drawing->blocks, 0, nullptr);
  TkList* entities = link ? list_new() : nullptr;
  if (!entities) {
    mem_free(link);
    return tk_fail_alloc(TK_ERR_ALLOC_BLOCK);
  }
  TkBlockRecord* b = block_of(link);
  // The list and references pointers copied from the caller's record are overwritten, so the new
  // block shares neither with it.
  b->entities = entities;
  b->references = nullptr;
  int16_t r = hidx_insert(&drawing->index, &record->handle, link);
  if (r != 1) {
    list_free(entities);
    mem_free(link);
    return r == 2 ? tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, record->handle.bytes)
                  : tk_fail(TK_ERR_BTREE);
  }
  // Newer blocks go in front of the space blocks, which readers expect at the end.
  TkLink* at = list_last(&drawing->blocks);
  // Looks at the last two records and otherwise stops at the third from the end. With A,
  // *MODEL_SPACE, *PAPER_SPACE the first step goes back to *MODEL_SPACE, the second finds the
  // name, and the list becomes A, new, *MODEL_SPACE, *PAPER_SPACE. A shorter list ends the search
  // at its first record.
  for (int visited = 1; visited < 3 && at->prev; ++visited) {
    if (tk_name_compare(block_of(at)->name, "*MODEL_SPACE") == 0) break;
    at = at->prev;
  }
  list_insert_before(&drawing->blocks, at, link);
  return 1;
}

int16_t tk_delete_block(TkDrawing* drawing, const TkHandle* handle) {
  if (tk_state) tk_state->last_error = TK_ERR_NONE;
  if (list_count(&drawing->blocks) == 0) return tk_fail(TK_ERR_NO_BLOCKS);
  TkLink* link = list_first(&drawing->blocks);
  while (link && tk_handle_compare(&block_of(link)->handle, handle) != 0) link = link->next;
  if (!link) return tk_fail(TK_ERR_BLOCK_NOT_FOUND);
  TkBlockRecord* b = block_of(link);
  blob_free(b->first_blob);
  blob_free(b->second_blob);
  blob_free(b->references);
  // Cleared before the entities go: an INSERT inside that names this same block would otherwise
  // have drop_block_reference read the freed references.
  b->first_blob = b->second_blob = b->references = nullptr;
  // The entities go with their block; the space blocks' lists belong to the drawing.
  if (!is_owned_by_drawing(drawing, b->entities)) {
    // Through the delete, so the index and other blocks' references forget them too.
    while (TkLink* first = list_first(b->entities)) {
      TkHandle h = tk_stored_entity_handle(first);
      // When the index has no entry for the handle or leads to another record, a delete by handle
      // would miss this one, so the record is freed directly. Either way the first record leaves
      // the list, which keeps the loop moving.
      if (entity_link(drawing, b->entities, &h) != first ||
          !tk_delete_entity(drawing, b->entities, &h, 1))
        tk_free_entity_record(drawing, b->entities, first, &scratch_header, &scratch_data, 1);
    }
    list_free(b->entities);
  }
  if (!list_remove(&drawing->blocks, link)) return tk_fail(TK_ERR_UNLINK_BLOCK);
  mem_free(link);
  hidx_remove(&drawing->index, handle);
  return 1;
}

int16_t tk_add_block_refs_dictionary(TkDrawing* drawing, const TkHandle* dictionary,
                                     const TkHandle* record) {
  if (tk_state) tk_state->last_error = TK_ERR_NONE;
  // 0 means the drawing has no XRECORD class; giving up here comes before either object exists.
  uint16_t xrecord_type = drawing->class_numbers[TK_CLASS_XRECORD];
  if (xrecord_type == 0) return tk_fail(TK_ERR_OBJECT_UNKNOWN);

  TkObjectHeader h{};
  TkObjectData data;
  h.type = TK_OBJ_DICTIONARY;
  tk_init_object(drawing, &h, &data);
  // Set after tk_init_object, so whatever that call fills in cannot replace it; the type goes in
  // before the call.
  h.handle = *dictionary;
  TkDictEntry entry{};
  std::strcpy(entry.name, "ACAD_BLKREFS");
  entry.object = *record;
  data.dictionary.entries = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = data.dictionary.entries ? blob_create(data.dictionary.entries) : nullptr;
  bool ok = w && tk_dict_entry_write(w, &entry);
  if (w) ok = blob_close_write(w) && ok;
  data.dictionary.entry_count = 1;
  // The blob passes to the stored object when the add succeeds; until then it is freed here.
  if (!ok || !tk_object_add(drawing, &h, &data)) {
    blob_free(data.dictionary.entries);
    return 0;
  }

  TkObjectHeader xh{};
  TkObjectData xd;
  xh.type = xrecord_type;
  tk_init_object(drawing, &xh, &xd);
  xh.handle = *record;
  // The XRECORD names the dictionary as its one reactor, so the blob holds a single 8-byte handle
  // and the count is 1.
  xh.reactors = blob_alloc(128);
  w = xh.reactors ? blob_create(xh.reactors) : nullptr;
  ok = w && blob_write(w, dictionary->bytes, 8);
  if (w) ok = blob_close_write(w) && ok;
  xh.reactor_count = 1;
  // Left empty on purpose of the bookkeeping: tk_note_xref_insert appends the handles later.
  xd.xrecord.items = blob_alloc(TK_BLOB_CHUNK_SIZE);
  if (!ok || !xd.xrecord.items || !tk_object_add(drawing, &xh, &xd)) {
    // Saved first because the clean-up calls may set an error of their own. If none was recorded,
    // the failure counts as a failed allocation.
    TkError error = tk_get_last_error();
    blob_free(xh.reactors);
    blob_free(xd.xrecord.items);
    tk_object_delete(drawing, dictionary);
    return tk_fail(error ? error : TK_ERR_ALLOC_STRUCTURE);
  }
  return 1;
}

int16_t tk_note_xref_insert(TkDrawing* drawing, const TkHandle* insert, const TkHandle* block) {
  TkLink* link = block_link(drawing, block);
  if (!link) return tk_fail(TK_ERR_BLOCK_NOT_FOUND);
  if (!(block_of(link)->flags & TK_BLOCK_XREF)) return 1;
  TkHandle record;
  if (!tk_dict_lookup(drawing, &block_of(link)->blkrefs_dictionary, "ACAD_BLKREFS", &record))
    return tk_fail(TK_ERR_OBJECT_UNKNOWN);
  TkObjectHeader h;
  TkObjectData data;
  if (!tk_object_get(drawing, &record, &h, &data)) return 0;
  if (h.type != drawing->class_numbers[TK_CLASS_XRECORD] || !data.xrecord.items)
    return tk_fail(TK_ERR_OBJECT_UNKNOWN);
  TkBlob* w = blob_open_append(data.xrecord.items);
  if (!w) return 0;
  bool ok = blob_write(w, insert->bytes, 8) == 1;
  ok = blob_close_append(w) && ok;
  if (!ok) return 0;
  // Counted only after the append was closed successfully. The count is raised in a local copy, so
  // the object has to be replaced for the drawing to see it.
  ++data.xrecord.item_count;
  return tk_object_replace(drawing, &h, &data);
}

int16_t tk_set_handle_seed(TkDrawing* drawing, const TkHandle* handle) {
  // The seed is held twice, in the drawing and in its header, and both must be set together; a
  // drawing without a header keeps just its own.
  drawing->seed = *handle;
  if (drawing->header) drawing->header->handseed = *handle;
  return 1;
}

int16_t tk_init_handle_seed(TkDrawing* drawing, TkHeader* header) {
  // Without toolkit state the drawing's present seed is kept, and the header receives that one.
  if (tk_state) std::memcpy(drawing->seed.bytes, tk_state->default_handle_seed, 8);
  header->handseed = drawing->seed;
  header->handling = 1;
  return 1;
}
