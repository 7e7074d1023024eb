// Handle index: B-tree insertion, lookup and removal over nodes reached through the node cache.
// Insertion makes sure of every node a split will need before it changes anything, and removal
// allocates nothing, so a failed operation always leaves the index as it was.
//
// Nodes off the right edge of the tree hold at least HIDX_MIN_ENTRIES. The nodes on the right
// edge may hold fewer: an appended handle splits the full nodes of the edge into a full left part
// and a right part of one entry. Removal copes with that as it is: a node below the minimum
// borrows from a sibling above it or merges with one at or below it, and such a merge fits.
//
// Leaves change through their entries as an array (leaf_entries, then leaf_store, which picks the
// form), except for the cases a load repeats millions of times: a run or a leaf of pairs taking
// one more handle in place.
#include "toolkit/core/hidx.h"

#include <cstddef>
#include <cstring>

#include "toolkit/core/mem.h"

namespace {

// Deep enough for any index that fits in memory: every level multiplies the keys by at least 12.
constexpr int kMaxDepth = HIDX_MAX_DEPTH;

// Chunks grow from a few nodes (most drawings are small, and a test makes thousands) to about
// 64 KB, which the C library still serves from its heap rather than mapping afresh each time.
constexpr int32_t kFirstChunkNodes = 4;
constexpr int32_t kLargestChunkNodes = 120;

// A leaf's memory: the node without its children.
constexpr size_t kLeafSize = offsetof(HidxNode, children);
static_assert(kLeafSize % alignof(HidxNode) == 0, "leaves follow each other in a chunk");

// Entries of a leaf while it changes: at most a full run and the entry it takes.
constexpr int kLeafWork = HIDX_RUN_ENTRIES + 1;

}  // namespace

struct HidxChunk {
  HidxChunk* next;
  int32_t capacity;  // nodes that follow this header
  int32_t stride;    // bytes per node: a leaf's or an inner node's size
};

namespace {

bool is_leaf(const HidxNode* n) { return n->form != HIDX_INNER; }

size_t node_size(const HidxNode* n) { return is_leaf(n) ? kLeafSize : sizeof(HidxNode); }

HidxNodeSupply* supply_of(TkHandleIndex* index, bool leaf) {
  return leaf ? &index->leaves : &index->inner;
}

HidxNode* chunk_node(HidxChunk* chunk, int32_t i) {
  return reinterpret_cast<HidxNode*>(reinterpret_cast<uint8_t*>(chunk + 1) +
                                     size_t(chunk->stride) * size_t(i));
}

HidxNode* next_spare(const HidxNode* n) { return static_cast<HidxNode*>(n->values[0]); }

// Makes sure the next `needed` node takes of the kind succeed, allocating a chunk when the spare
// list and the open chunk hold too few. 0 when memory runs out; the index is then unchanged.
int16_t reserve_nodes(TkHandleIndex* index, bool leaf, int needed) {
  HidxNodeSupply* supply = supply_of(index, leaf);
  int have = supply->unused;
  for (HidxNode* n = supply->spare; n && have < needed; n = next_spare(n)) ++have;
  if (have >= needed) return 1;
  int32_t capacity = supply->open ? supply->open->capacity * 2 : kFirstChunkNodes;
  if (capacity > kLargestChunkNodes) capacity = kLargestChunkNodes;
  if (capacity < needed) capacity = needed;
  const size_t stride = leaf ? kLeafSize : sizeof(HidxNode);
  auto* chunk = static_cast<HidxChunk*>(mem_alloc(sizeof(HidxChunk) + stride * size_t(capacity)));
  if (!chunk) return 0;
  chunk->capacity = capacity;
  chunk->stride = int32_t(stride);
  // The open chunk's unused nodes would be lost behind the new one: they join the spare list.
  for (int32_t i = supply->unused; i > 0; --i) {
    HidxNode* n = chunk_node(supply->open, supply->open->capacity - i);
    n->values[0] = supply->spare;
    supply->spare = n;
  }
  chunk->next = index->chunks;
  index->chunks = chunk;
  supply->open = chunk;
  supply->unused = capacity;
  return 1;
}

// A node of the kind, from the spare list or the open chunk; reserve_nodes has made sure there is
// one. A leaf starts as an empty leaf of pairs.
HidxNode* take_node(TkHandleIndex* index, bool leaf) {
  HidxNodeSupply* supply = supply_of(index, leaf);
  HidxNode* n = supply->spare;
  if (n) {
    supply->spare = next_spare(n);
  } else {
    n = chunk_node(supply->open, supply->open->capacity - supply->unused);
    --supply->unused;
  }
  memset(n, 0, leaf ? kLeafSize : sizeof(HidxNode));
  n->form = leaf ? HIDX_LEAF_PAIRS : HIDX_INNER;
  return n;
}

// A handle's bytes run from the most significant: as one number they order as the bytes do.
uint64_t key_value(const TkHandle* h) {
  uint64_t v;
  memcpy(&v, h->bytes, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(v);
#else
  v = 0;
  for (uint8_t b : h->bytes) v = v << 8 | b;
  return v;
#endif
}

TkHandle handle_of(uint64_t key) {
  TkHandle h;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  key = __builtin_bswap64(key);
  memcpy(h.bytes, &key, 8);
#else
  for (int i = 7; i >= 0; --i, key >>= 8) h.bytes[i] = uint8_t(key);
#endif
  return h;
}

uint64_t key_at(const HidxNode* n, int16_t i) {
  return n->form == HIDX_LEAF_RUN ? n->first + uint64_t(i) : key_value(&n->entries[i].key);
}

void* value_at(const HidxNode* n, int16_t i) {
  return n->form == HIDX_LEAF_RUN ? n->values[i] : n->entries[i].value;
}

// The number of the node's entries whose key is smaller than the key, in any form.
int16_t node_search(const HidxNode* n, const TkHandle* handle) {
  if (n->form != HIDX_LEAF_RUN) return hidx_node_search(handle, n->entries, n->count);
  const uint64_t key = key_value(handle);
  if (key < n->first) return 0;
  return key - n->first < uint64_t(n->count) ? int16_t(key - n->first) : n->count;
}

// The cache slot that holds the node; null when none does.
HidxCacheSlot* cache_slot_of(TkHandleIndex* index, const HidxNode* node) {
  for (HidxCacheSlot& slot : index->cache)
    if (slot.node == node) return &slot;
  return nullptr;
}

// The current contents of a node without copying them: its cached copy (counted as a read) or
// its memory. Valid until the next write through the cache.
const HidxNode* peek_node(TkHandleIndex* index, HidxNode* node) {
  HidxCacheSlot* slot = cache_slot_of(index, node);
  if (!slot) return node;
  if (slot->uses < INT32_MAX) ++slot->uses;  // a hot root is read billions of times
  return &slot->copy;
}

void insert_at(HidxNode* n, int16_t pos, const HidxEntry& entry, HidxNode* right) {
  memmove(&n->entries[pos + 1], &n->entries[pos], sizeof(HidxEntry) * size_t(n->count - pos));
  memmove(&n->children[pos + 2], &n->children[pos + 1],
          sizeof(HidxNode*) * size_t(n->count - pos));
  n->entries[pos] = entry;
  n->children[pos + 1] = right;
  ++n->count;
}

// Removes entry pos of an inner node and the child to its right.
void erase_at(HidxNode* n, int16_t pos) {
  memmove(&n->entries[pos], &n->entries[pos + 1], sizeof(HidxEntry) * size_t(n->count - pos - 1));
  memmove(&n->children[pos + 1], &n->children[pos + 2],
          sizeof(HidxNode*) * size_t(n->count - pos - 1));
  n->children[n->count] = nullptr;
  --n->count;
}

// A leaf's entries in order, the gaps of a run included; their count.
int leaf_entries(const HidxNode* n, HidxEntry* out) {
  if (n->form != HIDX_LEAF_RUN) {
    memcpy(out, n->entries, sizeof(HidxEntry) * size_t(n->count));
  } else {
    for (int16_t i = 0; i < n->count; ++i) out[i] = {handle_of(n->first + uint64_t(i)), n->values[i]};
  }
  return n->count;
}

// Fills a leaf with the entries, gaps (null values) included, none at either end: as pairs when
// the present ones fit (the gaps then go), else as a run, which they then are.
void leaf_store(HidxNode* n, const HidxEntry* entries, int count) {
  int present = count;
  if (count > HIDX_MAX_ENTRIES) {
    present = 0;
    for (int i = 0; i < count; ++i) present += entries[i].value != nullptr;
  }
  if (present <= HIDX_MAX_ENTRIES) {
    n->form = HIDX_LEAF_PAIRS;
    n->first = 0;
    n->count = 0;
    for (int i = 0; i < count; ++i)
      if (entries[i].value) n->entries[n->count++] = entries[i];
    return;
  }
  n->form = HIDX_LEAF_RUN;
  n->first = key_value(&entries[0].key);
  n->count = int16_t(count);
  for (int i = 0; i < count; ++i) n->values[i] = entries[i].value;
}

// Drops the gaps at both ends of a leaf's entries (a removal can leave one there); the count left.
int trim_gaps(HidxEntry* entries, int count) {
  int from = 0;
  while (from < count && !entries[from].value) ++from;
  while (count > from && !entries[count - 1].value) --count;
  if (from) memmove(entries, entries + from, sizeof(HidxEntry) * size_t(count - from));
  return count - from;
}

// Whether a leaf can take a key that is not among its entries without splitting: it fits as
// pairs, or the entries stay consecutive and fit as a run.
bool leaf_takes(const HidxNode* n, uint64_t key) {
  if (n->count < HIDX_MAX_ENTRIES) return true;
  if (n->count >= HIDX_RUN_ENTRIES) return false;
  const uint64_t low = key_at(n, 0), high = key_at(n, int16_t(n->count - 1));
  return (key < low && low - key == 1 && high - low == uint64_t(n->count - 1)) ||
         (key > high && key - low == uint64_t(n->count));
}

// leaf_add's other cases: a handle just below a run or into full pairs of consecutive keys.
void leaf_add_through_entries(HidxNode* n, int16_t pos, const HidxEntry& entry) {
  HidxEntry all[kLeafWork];
  int count = leaf_entries(n, all);
  memmove(&all[pos + 1], &all[pos], sizeof(HidxEntry) * size_t(count - pos));
  all[pos] = entry;
  leaf_store(n, all, count + 1);
}

// Adds an entry whose key is not among the leaf's; leaf_takes has said it fits. A load's handles
// come in order, one above the other: those cases change the leaf in place.
void leaf_add(HidxNode* n, int16_t pos, const HidxEntry& entry) {
  if (n->form == HIDX_LEAF_PAIRS && n->count < HIDX_MAX_ENTRIES) {
    if (pos < n->count)
      memmove(&n->entries[pos + 1], &n->entries[pos], sizeof(HidxEntry) * size_t(n->count - pos));
    n->entries[pos] = entry;
    ++n->count;
    return;
  }
  if (n->form == HIDX_LEAF_PAIRS && pos == n->count) {
    // Full pairs of consecutive keys and the next one: they become a run. Each value moves to a
    // place at or below its pair's, which has been read by then.
    n->first = key_value(&n->entries[0].key);
    for (int16_t i = 0; i < n->count; ++i) {
      void* value = n->entries[i].value;
      memcpy(&n->values[i], &value, sizeof value);
    }
    n->form = HIDX_LEAF_RUN;
  }
  if (n->form == HIDX_LEAF_RUN && pos == n->count) {
    n->values[n->count++] = entry.value;
    return;
  }
  leaf_add_through_entries(n, pos, entry);
}

// The largest entry of a subtree.
HidxEntry last_entry(TkHandleIndex* index, HidxNode* node) {
  HidxNode n;
  hidx_read_node(index, node, &n);
  while (!is_leaf(&n)) hidx_read_node(index, n.children[n.count], &n);
  return hidx_node_entry(&n, int16_t(n.count - 1));
}

// Leaf child i of the parent fell below the minimum: the leaf version of rebalance_child, over
// the leaves' entries. The ends of a run are present, so what moves up is a present entry.
void rebalance_leaf(TkHandleIndex* index, HidxNode* parent, int16_t i, HidxNode* child,
                    HidxNode* left, HidxNode* right) {
  HidxEntry c[kLeafWork * 2 + 1], s[kLeafWork];
  int nc = leaf_entries(child, c);
  if (left && left->count > HIDX_MIN_ENTRIES) {
    int ns = leaf_entries(left, s);
    memmove(&c[1], &c[0], sizeof(HidxEntry) * size_t(nc));
    c[0] = parent->entries[i - 1];
    parent->entries[i - 1] = s[ns - 1];
    leaf_store(left, s, trim_gaps(s, ns - 1));
    leaf_store(child, c, nc + 1);
    hidx_write_node(index, parent->children[i - 1], left);
    hidx_write_node(index, parent->children[i], child);
  } else if (right && right->count > HIDX_MIN_ENTRIES) {
    int ns = leaf_entries(right, s);
    c[nc] = parent->entries[i];
    parent->entries[i] = s[0];
    leaf_store(right, s + 1, trim_gaps(s + 1, ns - 1));
    leaf_store(child, c, nc + 1);
    hidx_write_node(index, parent->children[i + 1], right);
    hidx_write_node(index, parent->children[i], child);
  } else {
    // Merge the right one of the pair into the left one together with their separator: both
    // are at or below the minimum, so their entries fit as pairs.
    int16_t sep = left ? int16_t(i - 1) : i;
    HidxNode* keep_node = parent->children[sep];
    HidxNode* gone_node = parent->children[sep + 1];
    HidxNode* keep = left ? left : child;
    const HidxNode* gone = left ? child : right;
    int nk = leaf_entries(keep, c);
    c[nk] = parent->entries[sep];
    int ng = leaf_entries(gone, c + nk + 1);
    leaf_store(keep, c, nk + 1 + ng);
    erase_at(parent, sep);
    hidx_write_node(index, keep_node, keep);
    hidx_free_node(index, gone_node);
  }
}

// Child i of the parent fell below the minimum: borrow from a sibling with entries to spare, or
// merge with one. The parent's copy is updated and written back.
void rebalance_child(TkHandleIndex* index, HidxNode* parent_node, HidxNode* parent, int16_t i) {
  HidxNode child;
  hidx_read_node(index, parent->children[i], &child);
  if (child.count >= HIDX_MIN_ENTRIES) return;

  HidxNode left, right;
  bool has_left = i > 0, has_right = i < parent->count;
  if (has_left) hidx_read_node(index, parent->children[i - 1], &left);
  if (has_right) hidx_read_node(index, parent->children[i + 1], &right);

  if (is_leaf(&child)) {
    rebalance_leaf(index, parent, i, &child, has_left ? &left : nullptr,
                   has_right ? &right : nullptr);
  } else if (has_left && left.count > HIDX_MIN_ENTRIES) {
    insert_at(&child, 0, parent->entries[i - 1], child.children[0]);
    child.children[0] = left.children[left.count];
    parent->entries[i - 1] = left.entries[left.count - 1];
    left.children[left.count] = nullptr;
    --left.count;
    hidx_write_node(index, parent->children[i - 1], &left);
    hidx_write_node(index, parent->children[i], &child);
  } else if (has_right && right.count > HIDX_MIN_ENTRIES) {
    insert_at(&child, child.count, parent->entries[i], right.children[0]);
    parent->entries[i] = right.entries[0];
    right.children[0] = right.children[1];
    erase_at(&right, 0);
    hidx_write_node(index, parent->children[i + 1], &right);
    hidx_write_node(index, parent->children[i], &child);
  } else {
    // Merge the right one of the pair into the left one together with their separator.
    int16_t sep = has_left ? int16_t(i - 1) : i;
    HidxNode* keep_node = parent->children[sep];
    HidxNode* gone_node = parent->children[sep + 1];
    HidxNode keep = has_left ? left : child;
    const HidxNode& gone = has_left ? child : right;
    keep.entries[keep.count] = parent->entries[sep];
    memcpy(&keep.entries[keep.count + 1], gone.entries, sizeof(HidxEntry) * size_t(gone.count));
    memcpy(&keep.children[keep.count + 1], gone.children,
           sizeof(HidxNode*) * size_t(gone.count + 1));
    keep.count = int16_t(keep.count + 1 + gone.count);
    erase_at(parent, sep);
    hidx_write_node(index, keep_node, &keep);
    hidx_free_node(index, gone_node);
  }
  hidx_write_node(index, parent_node, parent);
}

int16_t remove_from(TkHandleIndex* index, HidxNode* node, const TkHandle* key, int depth) {
  if (depth > kMaxDepth) return 0;
  HidxNode n;
  hidx_read_node(index, node, &n);
  int16_t pos = node_search(&n, key);
  bool found = pos < n.count && key_at(&n, pos) == key_value(key) && value_at(&n, pos);
  if (is_leaf(&n)) {
    if (!found) return 0;
    // The entry becomes a gap, and the gaps at the ends go: a run keeps the rest as it is.
    HidxEntry all[kLeafWork];
    int count = leaf_entries(&n, all);
    all[pos].value = nullptr;
    leaf_store(&n, all, trim_gaps(all, count));
    hidx_write_node(index, node, &n);
    return 1;
  }
  if (found) {
    // An inner entry gives way to its predecessor, which then leaves its leaf.
    HidxEntry pred = last_entry(index, n.children[pos]);
    n.entries[pos] = pred;
    hidx_write_node(index, node, &n);
    remove_from(index, n.children[pos], &pred.key, depth + 1);
  } else if (!remove_from(index, n.children[pos], key, depth + 1)) {
    return 0;
  }
  rebalance_child(index, node, &n, pos);
  return 1;
}

}  // namespace

void hidx_reset(TkHandleIndex* index) {
  index->root = nullptr;
  for (HidxCacheSlot& slot : index->cache) {
    slot.uses = -1;
    slot.node = nullptr;
  }
  index->chunks = nullptr;
  index->leaves = HidxNodeSupply{};
  index->inner = HidxNodeSupply{};
  index->top = 0;
  index->gap_low = index->gap_high = 0;
}

int16_t hidx_node_search(const TkHandle* key, const HidxEntry* entries, int16_t count) {
  uint64_t k = key_value(key);
  if (count == 0 || k > key_value(&entries[count - 1].key)) return count;
  int16_t lo = 0, hi = int16_t(count - 1);
  while (lo < hi) {
    int16_t mid = int16_t((lo + hi) / 2);
    if (key_value(&entries[mid].key) < k)
      lo = int16_t(mid + 1);
    else
      hi = mid;
  }
  return lo;
}

HidxEntry hidx_node_entry(const HidxNode* node, int16_t i) {
  return {handle_of(key_at(node, i)), value_at(node, i)};
}

void hidx_read_node(TkHandleIndex* index, HidxNode* node, HidxNode* copy) {
  const HidxNode* n = peek_node(index, node);
  const size_t size = node_size(n);
  memcpy(copy, n, size);
  if (size < sizeof(HidxNode)) memset(copy->children, 0, sizeof copy->children);
}

void hidx_write_node(TkHandleIndex* index, HidxNode* node, const HidxNode* copy) {
  HidxCacheSlot* target = cache_slot_of(index, node);
  if (!target) {
    int32_t least = 2000000000;
    for (HidxCacheSlot& slot : index->cache) {
      if (slot.uses < least) {
        least = slot.uses;
        target = &slot;
      }
    }
    if (!target) target = &index->cache[0];
    if (target->node) memcpy(target->node, &target->copy, node_size(&target->copy));
  }
  target->uses = 0;
  target->node = node;
  memcpy(&target->copy, copy, node_size(copy));
}

void hidx_free_node(TkHandleIndex* index, HidxNode* node) {
  // The form is the same in the node and in a cached copy: a node never changes its kind.
  for (HidxCacheSlot& slot : index->cache) {
    if (slot.node == node) {
      slot.node = nullptr;
      slot.uses = -1;
    }
  }
  HidxNodeSupply* supply = supply_of(index, is_leaf(node));
  node->values[0] = supply->spare;
  supply->spare = node;
}

void* hidx_lookup(TkHandleIndex* index, const TkHandle* handle) {
  const uint64_t key = key_value(handle);
  if (key > index->top || (key > index->gap_low && key < index->gap_high)) return nullptr;
  HidxNode* node = index->root;
  for (int depth = 0; node && depth <= kMaxDepth; ++depth) {
    const HidxNode* n = peek_node(index, node);
    int16_t pos = node_search(n, handle);
    if (pos < n->count && key_at(n, pos) == key) return value_at(n, pos);
    if (is_leaf(n)) return nullptr;
    node = n->children[pos];
  }
  return nullptr;
}

namespace {

// Goes down the leftmost children from the node, each level's walk starting at its first entry.
void cursor_descend(HidxCursor* c, HidxNode* node) {
  while (node && c->depth < kMaxDepth) {
    const HidxNode* n = peek_node(c->index, node);
    c->nodes[c->depth] = n;
    c->next[c->depth] = 0;
    ++c->depth;
    node = is_leaf(n) ? nullptr : n->children[0];
  }
}

// Leaves the levels whose entries are all walked: the level above then stands at its next entry.
void cursor_settle(HidxCursor* c) {
  while (c->depth > 0 && c->next[c->depth - 1] >= c->nodes[c->depth - 1]->count) --c->depth;
}

}  // namespace

void hidx_cursor_start(HidxCursor* cursor, TkHandleIndex* index) {
  cursor->index = index;
  cursor->depth = 0;
  cursor->asked = 0;
  cursor_descend(cursor, index->root);
  cursor_settle(cursor);
}

void* hidx_cursor_find(HidxCursor* cursor, const TkHandle* handle) {
  const uint64_t key = key_value(handle);
  if (key < cursor->asked) return hidx_lookup(cursor->index, handle);
  cursor->asked = key;
  HidxCursor* c = cursor;
  while (c->depth > 0) {
    const int level = c->depth - 1;
    const HidxNode* n = c->nodes[level];
    int16_t at = c->next[level];
    const uint64_t here = key_at(n, at);
    if (here == key) return value_at(n, at);
    if (here > key) return nullptr;
    if (n->form == HIDX_LEAF_RUN) {
      // A run answers by arithmetic: on to the key's place in it, or past its end.
      const uint64_t skip = key - here;
      if (skip < uint64_t(n->count - at)) {
        c->next[level] = int16_t(at + int16_t(skip));
        return value_at(n, c->next[level]);
      }
      c->next[level] = n->count;
      cursor_settle(c);
      continue;
    }
    // Past this entry: on to the subtree right of it, or to the next entry up.
    c->next[level] = int16_t(at + 1);
    if (!is_leaf(n)) cursor_descend(c, n->children[at + 1]);
    cursor_settle(c);
  }
  return nullptr;
}

int16_t hidx_insert(TkHandleIndex* index, const TkHandle* handle, void* value) {
  const uint64_t key = key_value(handle);
  // Walk down once, remembering the path, to find a duplicate or a gap of a run to fill and count
  // the splits ahead.
  HidxNode* path[kMaxDepth];
  int16_t path_pos[kMaxDepth];
  int depth = 0;
  int full_run = 0;  // nodes at the bottom of the path that split: the leaf and full ones above
  bool appended = true;  // the handle is above every handle in the index
  uint64_t after = key;  // the key next above the handle; the handle's own when none is
  for (HidxNode* node = index->root; node;) {
    if (depth == kMaxDepth) return tk_fail(TK_ERR_BTREE);
    const HidxNode* n = peek_node(index, node);
    int16_t pos = node_search(n, handle);
    if (pos < n->count && key_at(n, pos) == key) {
      if (n->form == HIDX_LEAF_RUN && !n->values[pos]) {
        // A gap of a run takes its handle back in place.
        HidxNode leaf;
        hidx_read_node(index, node, &leaf);
        leaf.values[pos] = value;
        hidx_write_node(index, node, &leaf);
        index->gap_low = key;
        index->gap_high = key_at(n, int16_t(pos + 1 < n->count ? pos + 1 : pos));
        return 1;
      }
      tk_fail_handle(TK_ERR_DUPLICATE_HANDLE, handle->bytes);
      return 2;
    }
    if (is_leaf(n))
      full_run = leaf_takes(n, key) ? 0 : full_run + 1;
    else
      full_run = n->count == HIDX_MAX_ENTRIES ? full_run + 1 : 0;
    appended = appended && pos == n->count;
    if (pos < n->count) after = key_at(n, pos);
    path[depth] = node;
    path_pos[depth] = pos;
    ++depth;
    node = is_leaf(n) ? nullptr : n->children[pos];
  }

  // The leaf splits into a new leaf, each full inner node into a new inner node, and a new root
  // comes over them when every level splits; an empty index starts with a leaf.
  const bool new_root = full_run == depth;
  const int leaves_needed = depth == 0 || full_run > 0 ? 1 : 0;
  const int inner_needed = (full_run > 0 ? full_run - 1 : 0) + (new_root && depth > 0 ? 1 : 0);
  if ((leaves_needed && !reserve_nodes(index, true, leaves_needed)) ||
      (inner_needed && !reserve_nodes(index, false, inner_needed)))
    return tk_fail_alloc(TK_ERR_ALLOC_BTNODE);
  // From here the insertion cannot fail.
  if (key > index->top) index->top = key;
  index->gap_low = key;
  index->gap_high = after;

  HidxEntry carry{*handle, value};
  if (depth == 0) {
    HidxNode* root_node = take_node(index, true);
    HidxNode root{};
    root.form = HIDX_LEAF_PAIRS;
    root.count = 1;
    root.entries[0] = carry;
    hidx_write_node(index, root_node, &root);
    index->root = root_node;
    return 1;
  }

  // The leaf: the usual case (a load adds handles in order, so the same last leaf takes one
  // after the other) changes the cached copy itself, which is what a read, an insertion and a
  // write back through the cache would leave.
  HidxNode* leaf_node = path[depth - 1];
  const int16_t leaf_pos = path_pos[depth - 1];
  if (full_run == 0) {
    if (HidxCacheSlot* slot = cache_slot_of(index, leaf_node)) {
      leaf_add(&slot->copy, leaf_pos, carry);
      slot->uses = 0;
      return 1;
    }
    HidxNode n;
    hidx_read_node(index, leaf_node, &n);
    leaf_add(&n, leaf_pos, carry);
    hidx_write_node(index, leaf_node, &n);
    return 1;
  }
  // Split the leaf's entries and the new one. An appended handle leaves all but the last entry
  // where they are (a run keeps its gaps: its ends are present), sends the last up and starts a
  // new right edge with the handle alone, since the handles after it will land there too. Any
  // other split halves the present entries, each half fitting as pairs.
  HidxNode* right_node = take_node(index, true);
  HidxNode leaf;
  hidx_read_node(index, leaf_node, &leaf);
  if (appended) {
    // In place: the leaf gives up its last entry, and a gap that then ends it goes too.
    const HidxEntry last = hidx_node_entry(&leaf, int16_t(leaf.count - 1));
    --leaf.count;
    if (leaf.form == HIDX_LEAF_RUN) {
      while (!leaf.values[leaf.count - 1]) --leaf.count;
      int present = 0;
      for (int16_t i = 0; i < leaf.count; ++i) present += leaf.values[i] != nullptr;
      if (present <= HIDX_MAX_ENTRIES) {
        HidxEntry all[kLeafWork];
        leaf_store(&leaf, all, leaf_entries(&leaf, all));
      }
    }
    HidxNode right{};
    right.form = HIDX_LEAF_PAIRS;
    right.count = 1;
    right.entries[0] = carry;
    hidx_write_node(index, leaf_node, &leaf);
    hidx_write_node(index, right_node, &right);
    carry = last;
  } else {
    HidxEntry all[kLeafWork];
    int count = leaf_entries(&leaf, all);
    memmove(&all[leaf_pos + 1], &all[leaf_pos], sizeof(HidxEntry) * size_t(count - leaf_pos));
    all[leaf_pos] = carry;
    ++count;
    int present = count;
    if (leaf.form == HIDX_LEAF_RUN) {
      present = 0;
      for (int i = 0; i < count; ++i)
        if (all[i].value) all[present++] = all[i];
    }
    const int keep = (present - 1) / 2;
    HidxNode right{};
    leaf_store(&leaf, all, keep);
    leaf_store(&right, &all[keep + 1], present - keep - 1);
    hidx_write_node(index, leaf_node, &leaf);
    hidx_write_node(index, right_node, &right);
    carry = all[keep];
  }
  HidxNode* carry_right = right_node;

  for (int level = depth - 2; level >= 0; --level) {
    int16_t pos = path_pos[level];
    if (HidxCacheSlot* slot = cache_slot_of(index, path[level])) {
      if (slot->copy.count < HIDX_MAX_ENTRIES) {
        insert_at(&slot->copy, pos, carry, carry_right);
        slot->uses = 0;
        return 1;
      }
    }
    HidxNode n;
    hidx_read_node(index, path[level], &n);
    if (n.count < HIDX_MAX_ENTRIES) {
      insert_at(&n, pos, carry, carry_right);
      hidx_write_node(index, path[level], &n);
      return 1;
    }
    // Split the 23 entries: 0-10 stay, 11 goes up, 12-22 move to a new node. An appended handle
    // leaves 0-20 where they are, sends 21 up and starts a new right edge with 22 alone, as a
    // leaf's split does.
    HidxEntry entries[HIDX_MAX_ENTRIES + 1];
    HidxNode* children[HIDX_MAX_ENTRIES + 2];
    memcpy(entries, n.entries, sizeof(HidxEntry) * size_t(pos));
    entries[pos] = carry;
    memcpy(&entries[pos + 1], &n.entries[pos], sizeof(HidxEntry) * size_t(HIDX_MAX_ENTRIES - pos));
    memcpy(children, n.children, sizeof(HidxNode*) * size_t(pos + 1));
    children[pos + 1] = carry_right;
    memcpy(&children[pos + 2], &n.children[pos + 1],
           sizeof(HidxNode*) * size_t(HIDX_MAX_ENTRIES - pos));

    int16_t keep = appended ? int16_t(HIDX_MAX_ENTRIES - 1) : int16_t(HIDX_MIN_ENTRIES);
    int16_t moved = int16_t(HIDX_MAX_ENTRIES - keep);
    HidxNode right{};
    HidxNode* right_node = take_node(index, false);
    n.count = keep;
    memcpy(n.entries, entries, sizeof(HidxEntry) * size_t(keep));
    memset(n.children, 0, sizeof n.children);
    memcpy(n.children, children, sizeof(HidxNode*) * size_t(keep + 1));
    right.form = HIDX_INNER;
    right.count = moved;
    memcpy(right.entries, &entries[keep + 1], sizeof(HidxEntry) * size_t(moved));
    memcpy(right.children, &children[keep + 1], sizeof(HidxNode*) * size_t(moved + 1));
    hidx_write_node(index, path[level], &n);
    hidx_write_node(index, right_node, &right);
    carry = entries[keep];
    carry_right = right_node;
  }

  // The root split: a new root over what is below.
  HidxNode* root_node = take_node(index, false);
  HidxNode root{};
  root.form = HIDX_INNER;
  root.count = 1;
  root.entries[0] = carry;
  root.children[0] = index->root;
  root.children[1] = carry_right;
  hidx_write_node(index, root_node, &root);
  index->root = root_node;
  return 1;
}

int16_t hidx_remove(TkHandleIndex* index, const TkHandle* handle) {
  if (!index->root || !remove_from(index, index->root, handle, 0))
    return tk_fail(TK_ERR_HANDLE_NOT_IN_BTREE);
  HidxNode root;
  hidx_read_node(index, index->root, &root);
  if (root.count == 0) {
    HidxNode* old = index->root;
    index->root = root.children[0];  // null when the root was a leaf
    hidx_free_node(index, old);
  }
  return 1;
}

void hidx_free_all(TkHandleIndex* index) {
  for (HidxChunk* chunk = index->chunks; chunk;) {
    HidxChunk* next = chunk->next;
    mem_free(chunk);
    chunk = next;
  }
  hidx_reset(index);
}
