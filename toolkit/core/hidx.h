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
  HIDX_MAX_ENTRIES = 22,  // of an inner node, and of a leaf that holds its entries as pairs
  HIDX_MIN_ENTRIES = 11,  // of a node off the tree's right edge, once a removal is rebalanced
  HIDX_RUN_ENTRIES = 44,  // of a leaf of consecutive handles, which holds their values alone
  HIDX_CACHE_SLOTS = 16,
  HIDX_MAX_DEPTH = 32,  // deep enough for any index that fits in memory
};

// What a node holds. A leaf keeps (key, value) pairs while they fit; a leaf of more entries must
// hold consecutive keys, kept as the first key and the values: a load that hands out handles in
// order (the vertices of a polyline of millions) then costs 8 bytes a handle instead of 16. Its
// keys are all in the index except those whose value is null, which a removal from the middle of
// a run leaves behind (its ends are always present); such a leaf always holds more present
// entries than pairs fit, so the gaps waste at most half of it.
enum : uint8_t {
  HIDX_INNER = 0,
  HIDX_LEAF_PAIRS = 1,
  HIDX_LEAF_RUN = 2,
};

struct HidxEntry {
  TkHandle key;
  void* value;  // the stored record (borrowed: the index never frees it)
};

// Child i holds the keys between entry i-1 and entry i. A leaf's memory ends before the children
// (a leaf is allocated without them): only an inner node's children may be read.
struct HidxNode {
  int16_t count;  // entries, the gaps of a run included
  uint8_t form;   // HIDX_INNER, HIDX_LEAF_PAIRS or HIDX_LEAF_RUN
  uint64_t first;  // of a run: the key of values[0]
  union {
    HidxEntry entries[HIDX_MAX_ENTRIES];  // of an inner node or a leaf of pairs
    void* values[HIDX_RUN_ENTRIES];       // of a run; a free node links the next through [0]
  };
  HidxNode* children[HIDX_MAX_ENTRIES + 1];
};

// A cached node: writes stay in the copy until the slot is taken for another node.
struct HidxCacheSlot {
  int32_t uses;  // -1 for an empty slot
  HidxNode* node;
  HidxNode copy;
};

// A block of nodes of one kind, leaves or inner nodes, the index takes its nodes from (laid out
// in hidx.cpp).
struct HidxChunk;

// Where nodes of one kind come from: the chunk they are carved from and the freed ones.
struct HidxNodeSupply {
  HidxChunk* open;  // the newest chunk of this kind
  HidxNode* spare;  // freed nodes, linked through values[0]
  int32_t unused;   // nodes of the open chunk not handed out yet
};

// One per drawing. Start it with hidx_reset (all zeros is an empty index as well). Nodes come
// from chunks the index owns and go back to their kind's spare list when a removal frees them,
// so a drawing of a million records costs a few hundred allocations and hidx_free_all frees the
// chunks without walking the tree.
struct TkHandleIndex {
  HidxNode* root;  // null for an empty index
  HidxCacheSlot cache[HIDX_CACHE_SLOTS];
  HidxChunk* chunks;  // every chunk, the newest first
  HidxNodeSupply leaves;
  HidxNodeSupply inner;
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
// The value must not be null. 1 inserted; 2 the handle is already there (error 292, the handle
// kept as the failing handle); 0 when memory for a node runs out (error 214). Failures leave the
// index unchanged.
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
// Entry i of a node of any form (a gap of a run: its key with a null value).
HidxEntry hidx_node_entry(const HidxNode* node, int16_t i);

// Node access through the cache; every read and write of a node goes through these. A copy of a
// leaf reads with null children.
void hidx_read_node(TkHandleIndex* index, HidxNode* node, HidxNode* copy);
void hidx_write_node(TkHandleIndex* index, HidxNode* node, const HidxNode* copy);
// Takes the node out of the cache and keeps it for the next split.
void hidx_free_node(TkHandleIndex* index, HidxNode* node);
