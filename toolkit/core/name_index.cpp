// Name index over a symbol-table list: open addressing on the folded name's keyed hash, each
// slot pointing at the first link of its name. The hash's key is drawn at random when the
// program starts, so names in a file cannot be chosen to share a key and lie in one probe run. Names are read from the links at each probe, so the
// index holds no copy of them.
#include "toolkit/core/name_index.h"

#include <cstring>

#include "framework/KeyedHash.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"

namespace {

constexpr uint32_t kFirstCapacity = 64;

const char* name_of(const TkLink* link, size_t name_offset) {
  return static_cast<const char*>(tk_link_data(link)) + name_offset;
}

// A link too short to hold a name is no record of the table: no look-up finds it.
bool holds_name(const TkLink* link, size_t name_offset) { return link->size > name_offset; }

void clear(TkNameIndex* index) {
  if (index->slots) std::memset(index->slots, 0, sizeof *index->slots * index->capacity);
  index->used = 0;
  index->position_count = 0;
  index->covered = 0;
  index->last = nullptr;
}

// Puts the link in a slot of its key; a link of a name already there comes later in the list
// and is not taken.
void place(TkNameIndex* index, uint32_t key, TkLink* link, size_t name_offset) {
  const uint32_t mask = index->capacity - 1;
  for (uint32_t at = key & mask;; at = (at + 1) & mask) {
    TkNameIndexSlot& slot = index->slots[at];
    if (!slot.link) {
      slot.key = key;
      slot.link = link;
      ++index->used;
      return;
    }
    if (slot.key == key &&
        tk_name_compare(name_of(slot.link, name_offset), name_of(link, name_offset)) == 0)
      return;
  }
}

// Doubles the slots (or makes the first ones) once they are half used.
bool grow(TkNameIndex* index, size_t name_offset) {
  if (index->slots && index->used * 2 < index->capacity) return true;
  const uint32_t capacity = index->slots ? index->capacity * 2 : kFirstCapacity;
  if (capacity == 0 || capacity > (UINT32_MAX / 2) / sizeof(TkNameIndexSlot)) return false;
  auto* slots = static_cast<TkNameIndexSlot*>(mem_alloc(sizeof(TkNameIndexSlot) * capacity));
  if (!slots) return false;
  std::memset(slots, 0, sizeof *slots * capacity);
  TkNameIndexSlot* old = index->slots;
  const uint32_t old_capacity = index->slots ? index->capacity : 0;
  index->slots = slots;
  index->capacity = capacity;
  index->used = 0;
  for (uint32_t i = 0; i < old_capacity; ++i)
    if (old[i].link) place(index, old[i].key, old[i].link, name_offset);
  mem_free(old);
  return true;
}

bool counts(const TkNameIndex* index, const TkLink* link, size_t name_offset) {
  return !index->counted || index->counted(name_of(link, name_offset));
}

// Makes room for one more position (the positions are kept once a look-up by position asked
// for them).
bool grow_positions(TkNameIndex* index) {
  if (index->position_count < index->position_capacity) return true;
  const int32_t capacity = index->position_capacity ? index->position_capacity * 2 : 64;
  if (capacity <= index->position_capacity) return false;
  auto* positions = static_cast<TkLink**>(mem_alloc(sizeof(TkLink*) * size_t(capacity)));
  if (!positions) return false;
  if (index->position_count)
    std::memcpy(positions, index->positions, sizeof(TkLink*) * size_t(index->position_count));
  mem_free(index->positions);
  index->positions = positions;
  index->position_capacity = capacity;
  return true;
}

// Brings the index up to the list: built again after a change it cannot follow, then every link
// appended since it last looked. False when memory for the slots runs out.
bool follow(TkNameIndex* index, TkList* list, size_t name_offset) {
  if (!index->built || index->changes != list->changes) {
    clear(index);
    index->changes = list->changes;
    index->built = 1;
  }
  for (TkLink* l = index->last ? index->last->next : list_first(list); l; l = l->next) {
    if (holds_name(l, name_offset)) {
      const bool positioned = index->positions && counts(index, l, name_offset);
      if (!grow(index, name_offset) || (positioned && !grow_positions(index))) {
        index->built = 0;
        return false;
      }
      place(index, tk_name_key(name_of(l, name_offset)), l, name_offset);
      if (positioned) index->positions[index->position_count++] = l;
    }
    index->last = l;
    ++index->covered;
  }
  // A list that lost links without counting the change is not followed: the walk decides.
  if (index->covered != list_count(list)) {
    index->built = 0;
    return false;
  }
  return true;
}

TkLink* walk(TkList* list, size_t name_offset, const char* name, uint64_t* steps) {
  for (TkLink* l = list_first(list); l; l = l->next) {
    if (!holds_name(l, name_offset)) continue;
    ++*steps;
    if (tk_name_compare(name_of(l, name_offset), name) == 0) return l;
  }
  return nullptr;
}

}  // namespace

uint32_t tk_name_key(const char* name) {
  CSipHasher hasher;
  unsigned char folded[64];
  size_t n = 0;
  for (; *name; ++name) {
    auto c = static_cast<unsigned char>(*name);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    folded[n++] = c;
    if (n == sizeof folded) {
      hasher.Add(folded, n);
      n = 0;
    }
  }
  hasher.Add(folded, n);
  return static_cast<uint32_t>(hasher.Finish());
}

TkLink* name_index_find(TkNameIndex* index, TkList* list, size_t name_offset, const char* name,
                        uint64_t* steps) {
  if (!list || !name) return nullptr;
  if (!follow(index, list, name_offset)) return walk(list, name_offset, name, steps);
  if (!index->slots) return nullptr;  // an empty list
  const uint32_t key = tk_name_key(name);
  const uint32_t mask = index->capacity - 1;
  for (uint32_t at = key & mask;; at = (at + 1) & mask) {
    const TkNameIndexSlot& slot = index->slots[at];
    if (!slot.link) return nullptr;
    if (slot.key != key) continue;
    ++*steps;
    if (tk_name_compare(name_of(slot.link, name_offset), name) == 0) return slot.link;
  }
}

TkLink* name_index_at(TkNameIndex* index, TkList* list, size_t name_offset, int32_t position,
                      bool (*counted)(const char* name), uint64_t* steps) {
  if (!list || position < 0) return nullptr;
  // The positions start with the first look-up by position, or again for another way of
  // counting.
  if (!index->positions || index->counted != counted) {
    index->counted = counted;
    index->built = 0;
    if (!index->positions) grow_positions(index);  // without it the list is walked below
  }
  if (index->positions && follow(index, list, name_offset)) {
    ++*steps;
    return position < index->position_count ? index->positions[position] : nullptr;
  }
  int32_t n = 0;
  for (TkLink* l = list_first(list); l; l = l->next) {
    if (!holds_name(l, name_offset)) continue;
    ++*steps;
    if (counted && !counted(name_of(l, name_offset))) continue;
    if (n++ == position) return l;
  }
  return nullptr;
}

void name_index_free(TkNameIndex* index) {
  mem_free(index->positions);
  mem_free(index->slots);
  std::memset(index, 0, sizeof *index);
}
