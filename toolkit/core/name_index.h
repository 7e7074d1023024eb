// Name index: a hash table kept beside one symbol-table list that finds a record by its name,
// folded as tk_name_compare folds it, in a few steps instead of a walk of the list. The list stays
// the stored structure every caller walks; the index only points into it. It follows records
// appended at the list's end by itself and is built again when the list changed otherwise (see
// TkList::changes), so no caller has to keep it up to date. Where the first record of a name wins
// a walk, it wins here too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/core/list.h"

struct TkNameIndexSlot {
  uint32_t key;
  TkLink* link;  // null for an empty slot; borrowed from the list
};

// All zeros is an empty index that builds itself at its first look-up.
struct TkNameIndex {
  TkNameIndexSlot* slots;  // owned (mem_alloc); null until the first look-up
  uint32_t capacity;       // a power of two
  uint32_t used;
  uint32_t changes;   // the list's change count the slots were built at
  int32_t covered;    // the list's links from its first on that the index has seen
  TkLink* last;       // the last of them (borrowed)
  uint8_t built;
  // The records in list order as older files number them (those `counted` takes), for look-ups
  // by position; built beside the slots, null until the first such look-up.
  bool (*counted)(const char* name);
  TkLink** positions;  // owned (mem_alloc)
  int32_t position_count;
  int32_t position_capacity;
};

// A keyed hash (KeyedHash.h) of a name with its letters folded as tk_name_compare folds them:
// names it calls equal have the same key within a run; other names share one only by chance.
// Meaningful within one run only: nothing stored or walked in order may depend on it.
uint32_t tk_name_key(const char* name);

// The first record of the list (in list order) whose name, at name_offset in its data, equals
// the name without regard to case; null when none does. Adds the names the look-up compared to
// *steps. Without the memory for the index the list is walked, with the same answer.
TkLink* name_index_find(TkNameIndex* index, TkList* list, size_t name_offset, const char* name,
                        uint64_t* steps);

// The record at the position among the list's records whose name `counted` takes (all of them
// for null), in list order; null past the last. Adds the links it stepped over to *steps.
// Without the memory for the positions the list is walked, with the same answer.
TkLink* name_index_at(TkNameIndex* index, TkList* list, size_t name_offset, int32_t position,
                      bool (*counted)(const char* name), uint64_t* steps);

// Frees the slots and leaves the index empty.
void name_index_free(TkNameIndex* index);
