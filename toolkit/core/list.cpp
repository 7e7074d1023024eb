// Stored lists and records: linking, unlinking and copying records in and out of a TkList.
// Every operation that can fail checks before it changes anything, so a failure leaves the list
// exactly as it was; handle registration lives in hidx.cpp, only its roll-back is done here.
#include "toolkit/core/list.h"

#include <cstring>

#include "toolkit/core/handle.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/pool.h"

TkList* list_new() {
  TkList* list = static_cast<TkList*>(mem_alloc(sizeof(TkList)));
  if (!list) {
    tk_fail_alloc(TK_ERR_ALLOC_LLIST);
    return nullptr;
  }
  // All zero bytes form a valid empty list: count 0 and null first, current and last, which the
  // insertions below test for.
  memset(list, 0, sizeof(TkList));
  return list;
}

int32_t list_count(const TkList* list) { return list ? list->count : 0; }
TkLink* list_first(const TkList* list) { return list ? list->first : nullptr; }
TkLink* list_last(const TkList* list) { return list ? list->last : nullptr; }
TkLink* list_current(const TkList* list) { return list ? list->current : nullptr; }

void list_rewind(TkList* list) {
  if (list) list->current = list->first;
}

// Makes the given link the current one; it does not step forward by itself. A null link is
// accepted and leaves the list without a current record, so the next record_read returns 0. A link
// owned by another list is refused with 0xFFFF.
uint16_t list_next(TkList* list, TkLink* link) {
  if (!list) return 0xFFFF;
  if (link && link->owner != list) return 0xFFFF;
  list->current = link;
  return 0;
}

// Splices a null-terminated chain in behind "after", or at the front when "after" is null, and
// returns the number of links added. The links' owner is overwritten unchecked and their inner
// prev pointers are kept as they stand, so the chain must be properly linked and belong to no
// list.
int32_t list_insert_chain(TkList* list, TkLink* after, TkLink* chain) {
  if (!list) return -1;
  if (after && after->owner != list) return -2;
  if (!chain) return 0;

  int32_t n = 0;
  TkLink* tail = chain;
  for (TkLink* l = chain; l; l = l->next) {
    l->owner = list;
    tail = l;
    ++n;
  }
  // Tested before any pointer moves, while last is still the old tail. With links A and B,
  // inserting after B leaves the counter alone, while inserting after A or at the front raises it
  // by one; filling an empty list does not count either.
  if (list->first && after != list->last) ++list->changes;
  if (!list->first) {
    chain->prev = nullptr;
    list->first = list->current = chain;
    list->last = tail;
  } else if (after) {
    chain->prev = after;
    tail->next = after->next;
    if (after->next)
      after->next->prev = tail;
    else
      list->last = tail;
    after->next = chain;
  } else {
    chain->prev = nullptr;
    tail->next = list->first;
    list->first->prev = tail;
    list->first = chain;
  }
  list->count += n;
  return n;
}

int32_t list_insert_front(TkList* list, TkLink* chain) { return list_insert_chain(list, nullptr, chain); }

// On an empty list last is null, which list_insert_chain would read as the front; both places are
// the same there.
int32_t list_insert_end(TkList* list, TkLink* chain) {
  return list_insert_chain(list, list ? list->last : nullptr, chain);
}

int32_t list_insert_after_current(TkList* list, TkLink* chain) {
  if (!list) return -1;
  if (!list->current) return -1;
  return list_insert_chain(list, list->current, chain);
}

int32_t list_insert_before(TkList* list, TkLink* before, TkLink* chain) {
  if (!list) return -1;
  if (!before || before->owner != list) return -2;
  // When "before" is the first link its prev is null, so the chain goes to the front.
  return list_insert_chain(list, before->prev, chain);
}

int32_t list_append(TkList* list, TkLink* link) {
  if (!list) return -1;
  if (!link) return 0;
  // Cuts off whatever followed the link, so exactly one record is added even if the caller passes
  // the head of a chain.
  link->next = nullptr;
  return list_insert_end(list, link) > 0 ? 1 : 0;
}

void list_note_change(TkList* list) {
  if (list) ++list->changes;
}

// Unlinks the records from "from" to "to", both included, and returns them as a null-terminated
// chain that the caller now owns; nothing is freed. Null means that nothing was removed.
TkLink* list_remove_range(TkList* list, TkLink* from, TkLink* to) {
  if (!list || list->count == 0 || !from || !to) return nullptr;
  if (from->owner != list || to->owner != list) return nullptr;

  // Count the run first: a "to" that does not follow "from" must leave the list untouched.
  int32_t n = 1;
  bool holds_current = from == list->current;
  TkLink* l = from;
  while (l != to) {
    l = l->next;
    if (!l) return nullptr;
    if (l == list->current) holds_current = true;
    ++n;
  }

  ++list->changes;
  TkLink* before = from->prev;
  TkLink* after = to->next;
  if (before)
    before->next = after;
  else
    list->first = after;
  if (after)
    after->prev = before;
  else
    list->last = before;
  // A current link inside the run would dangle once the run is freed: move it past the run.
  if (holds_current) list->current = after;
  // Both ends must be cut before the loop, which stops at the null next and would otherwise clear
  // the owner of records still in the list.
  from->prev = nullptr;
  to->next = nullptr;
  for (TkLink* r = from; r; r = r->next) r->owner = nullptr;
  list->count -= n;
  if (list->count == 0) list->first = list->current = list->last = nullptr;
  return from;
}

TkLink* list_remove(TkList* list, TkLink* link) { return list_remove_range(list, link, link); }

TkLink* list_remove_last(TkList* list) {
  TkLink* last = list_last(list);
  return list_remove_range(list, last, last);
}

void list_free_links(TkList* list) {
  if (!list) return;
  TkLink* l = list->first;
  while (l) {
    TkLink* next = l->next;
    mem_free(l);
    l = next;
  }
  ++list->changes;
  list->count = 0;
  list->first = list->current = list->last = nullptr;
}

void list_free(TkList* list) {
  if (!list) return;
  list_free_links(list);
  mem_free(list);
}

// Link and data share one block, so freeing the link frees the record. Null data gives a
// zero-filled record, and the new link has no owner until it is inserted.
static TkLink* new_record(const void* data, size_t size, TkRecordPool* pool = nullptr) {
  size_t bytes = sizeof(TkLink) + size;
  TkLink* link = static_cast<TkLink*>(pool ? pool_alloc(pool, bytes) : mem_alloc(bytes));
  if (!link) return nullptr;
  link->next = link->prev = nullptr;
  link->owner = nullptr;
  link->size = size;
  if (size) {
    if (data)
      memcpy(tk_link_data(link), data, size);
    else
      memset(tk_link_data(link), 0, size);
  }
  return link;
}

TkLink* record_store(const void* data, size_t size, TkList* list, TkRecordPool* pool) {
  if (!list) return nullptr;
  TkLink* link = new_record(data, size, pool);
  if (!link) {
    tk_fail_alloc(TK_ERR_ALLOC_BINDATA);
    return nullptr;
  }
  // The result needs no check: list and link are both non-null here.
  list_append(list, link);
  return link;
}

int16_t record_read(TkList* list, void* buffer, size_t size) {
  if (!list || !list->current) return 0;
  TkLink* link = list->current;
  // Copies the smaller of the two sizes and zeroes the rest: a 24-byte record read into 40 bytes
  // gives 24 copied and 16 zero bytes, while a longer record is cut short without an error.
  size_t n = size < link->size ? size : link->size;
  memcpy(buffer, tk_link_data(link), n);
  if (n < size) memset(static_cast<uint8_t*>(buffer) + n, 0, size - n);
  list->current = link->next;
  return 1;
}

// Links a fresh record by its position code; false when the code names a link of another list.
static bool link_by_position(TkList* list, TkLink* link, uint16_t position, TkLink* before) {
  switch (position) {
    case TK_POS_FRONT: return list_insert_front(list, link) > 0;
    case TK_POS_END: return list_insert_end(list, link) > 0;
    case TK_POS_BEFORE: return list_insert_before(list, before, link) > 0;
    // The record stays without an owner and counts as a success, so the caller must keep the
    // returned link to reach it.
    default: return true;
  }
}

TkLink* record_store_sized(const void* data, size_t size, TkList* list, uint16_t position,
                           TkLink* before) {
  return record_store_pooled(nullptr, data, size, list, position, before);
}

TkLink* record_store_pooled(TkRecordPool* pool, const void* data, size_t size, TkList* list,
                            uint16_t position, TkLink* before) {
  TkLink* link = new_record(data, size, pool);
  if (!link) {
    tk_fail_alloc(TK_ERR_ALLOC_STRUCTURE);
    return nullptr;
  }
  if (!link_by_position(list, link, position, before)) {
    pool_release(pool, link);
    tk_fail(TK_ERR_SET_CURRENT_NODE);
    return nullptr;
  }
  return link;
}

TkLink* record_store_indexed(const TkHandle* handle, TkHandleIndex* index, const void* data,
                             size_t size, TkList* list, uint16_t position, TkLink* before) {
  if (tk_handle_is_null(handle)) {
    tk_fail(TK_ERR_NULL_OBJHANDLE);
    return nullptr;
  }
  TkLink* link = new_record(data, size);
  if (!link) {
    tk_fail_alloc(TK_ERR_ALLOC_STRUCTURE);
    return nullptr;
  }
  // The record must exist first because the index stores the address of its link, not of its data.
  int16_t r = hidx_insert(index, handle, link);
  if (r != 1) {
    mem_free(link);
    if (r == 2) {
      tk_fail_handle(TK_ERR_ADD_DUPLICATE_HANDLE, handle->bytes);
    } else {
      tk_fail(TK_ERR_BTREE);
    }
    return nullptr;
  }
  if (!link_by_position(list, link, position, before)) {
    // The handle must leave the index before the link is freed, or a later look-up would return a
    // dangling address.
    hidx_remove(index, handle);
    mem_free(link);
    tk_fail(TK_ERR_SET_CURRENT_NODE);
    return nullptr;
  }
  return link;
}
