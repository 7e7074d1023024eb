// Handle index: the per-drawing B-tree from a handle to the stored record that carries it, with
// the small write-back node cache that keeps the upper levels hot while a drawing loads. It maps
// handles to addresses and nothing else; what a record holds is the lists' business.
#pragma once

#include <cstdint>

#include "toolkit/core/error.h"
#include "toolkit/core/handle.h"

enum : TkError {
  TK_ERR_ALLOC_BTNODE = 214,
};

enum : int16_t {
  HIDX_MAX_ENTRIES = 22,
  HIDX_MIN_ENTRIES = 11,  // of a node off the tree's right edge, once a removal is rebalanced
  HIDX_CACHE_SLOTS = 16,
  HIDX_MAX_DEPTH = 32,  // deep enough for any index that fits in memory
};

struct HidxEntry {
  TkHandle key;
  void* value;  // the stored record (borrowed: the index never frees it)
};

// Child i holds the keys between entry i-1 and entry i; all children are null in a leaf.
struct HidxNode {
  int16_t count;
  HidxEntry entries[HIDX_MAX_ENTRIES];
  HidxNode* children[HIDX_MAX_ENTRIES + 1];
};

// A cached node: writes stay in the copy until the slot is taken for another node.
struct HidxCacheSlot {
  int32_t uses;  // -1 for an empty slot
  HidxNode* node;
  HidxNode copy;
};

// A block of nodes the index takes its nodes from (laid out in hidx.cpp).
struct HidxChunk;

// One per drawing. Start it with hidx_reset (all zeros is an empty index as well). Nodes come
// from chunks the index owns and go back to its spare list when a removal frees them, so a
// drawing of a million records costs a few hundred allocations and hidx_free_all frees the
// chunks without walking the tree.
struct TkHandleIndex {
  HidxNode* root;  // null for an empty index
  HidxCacheSlot cache[HIDX_CACHE_SLOTS];
  HidxChunk* chunks;       // the newest first
  HidxNode* spare_nodes;   // freed nodes, linked through children[0]
  int32_t chunk_unused;    // nodes of the newest chunk not handed out yet
  // No key above this one was ever inserted: a look-up of a handle above it needs no descent.
  // Loads add handles in ascending order, and each asks first whether its handle is taken.
  uint64_t top;
  // No key lies strictly between these two: the last key inserted and the one after it. A
  // drawing whose tables hold a handle above its entities' (an application id added last)
  // loads its entities into that gap, and their look-ups need no descent either.
  uint64_t gap_low;
  uint64_t gap_high;
};

void hidx_reset(TkHandleIndex* index);
// The record stored for the handle; null when absent.
void* hidx_lookup(TkHandleIndex* index, const TkHandle* handle);
// A handle above every handle in the index (files and new drawings hand them out in order) splits
// a full node so that the left part keeps all but one entry: such an index stays full instead of
// half full. Other splits halve the node.
// 1 inserted; 2 the handle is already there (error 292, the handle kept as the failing handle);
// 0 when memory for a node runs out (error 214). Failures leave the index unchanged.
int16_t hidx_insert(TkHandleIndex* index, const TkHandle* handle, void* value);
// 1 removed; 0 when the handle is absent (error 303).
int16_t hidx_remove(TkHandleIndex* index, const TkHandle* handle);
// Frees every node and chunk and leaves the index empty.
void hidx_free_all(TkHandleIndex* index);

// Answers whether handles are in the index, as hidx_lookup does, for a caller that asks of many
// handles in ascending order (every handle of a file's object map): it walks the index once in
// order instead of descending it for each. A handle below the one asked before is looked up
// from the root. The index must not change while the cursor is in use.
struct HidxCursor {
  TkHandleIndex* index;
  const HidxNode* nodes[HIDX_MAX_DEPTH];
  int16_t next[HIDX_MAX_DEPTH];  // per level, the entry of the node that comes next in order
  int depth;
  uint64_t asked;  // the handle asked last
};
void hidx_cursor_start(HidxCursor* cursor, TkHandleIndex* index);
void* hidx_cursor_find(HidxCursor* cursor, const TkHandle* handle);

// The number of entries whose key is smaller than the key.
int16_t hidx_node_search(const TkHandle* key, const HidxEntry* entries, int16_t count);

// Node access through the cache; every read and write of a node goes through these.
void hidx_read_node(TkHandleIndex* index, HidxNode* node, HidxNode* copy);
void hidx_write_node(TkHandleIndex* index, HidxNode* node, const HidxNode* copy);
// Takes the node out of the cache and keeps it for the next split.
void hidx_free_node(TkHandleIndex* index, HidxNode* node);
