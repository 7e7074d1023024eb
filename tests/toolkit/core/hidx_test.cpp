// Handle index: the B-tree against a std::map model under random insertion and removal and under
// the appending a load does (far more nodes than the 16 cache slots, so slots are reused and
// written back), its shape after a root split, appended handles filling their nodes, runs of
// consecutive handles in every form a leaf takes, duplicates, freed nodes used again, and
// allocation failures that must leave the index as it was.
#include "toolkit/core/hidx.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "records_support.h"

namespace {

TkHandle H(uint64_t v) {
  TkHandle h;
  for (int i = 7; i >= 0; --i, v >>= 8) h.bytes[i] = uint8_t(v);
  return h;
}

uint64_t V(const TkHandle& h) {
  uint64_t v = 0;
  for (uint8_t b : h.bytes) v = v << 8 | b;
  return v;
}

void* value_for(uint64_t key) { return reinterpret_cast<void*>(uintptr_t(key * 16 + 8)); }

struct Shape {
  int leaf_depth = -1;
  long nodes = 0;
  long runs = 0;  // leaves of consecutive handles
};

// Walks the tree through the cache, checking order, node fill (a node on the right edge, which
// appended handles split unevenly, may hold fewer than the minimum) and equal leaf depth; returns
// the keys in order.
void walk(TkHandleIndex* index, HidxNode* node, int depth, bool right_edge, Shape* shape,
          std::vector<std::pair<uint64_t, void*>>* out) {
  HidxNode n;
  hidx_read_node(index, node, &n);
  ++shape->nodes;
  const bool leaf = n.form != HIDX_INNER;
  ASSERT_LE(n.count, n.form == HIDX_LEAF_RUN ? HIDX_RUN_ENTRIES : HIDX_MAX_ENTRIES);
  if (!right_edge) {
    ASSERT_GE(n.count, HIDX_MIN_ENTRIES);
  } else if (depth > 0) {
    ASSERT_GE(n.count, 1);
  }
  if (leaf) {
    if (shape->leaf_depth < 0) shape->leaf_depth = depth;
    ASSERT_EQ(shape->leaf_depth, depth) << "leaves at different depths";
    for (HidxNode* child : n.children) ASSERT_EQ(child, nullptr);
  }
  if (n.form == HIDX_LEAF_RUN) {
    // A run holds more present entries than pairs fit, and its ends are present.
    int present = 0;
    for (int16_t i = 0; i < n.count; ++i) present += n.values[i] != nullptr;
    ASSERT_GT(present, HIDX_MAX_ENTRIES);
    ASSERT_NE(n.values[0], nullptr);
    ASSERT_NE(n.values[n.count - 1], nullptr);
    ++shape->runs;
  }
  for (int16_t i = 0; i <= n.count; ++i) {
    if (!leaf) {
      ASSERT_NE(n.children[i], nullptr);
      walk(index, n.children[i], depth + 1, right_edge && i == n.count, shape, out);
    }
    if (i < n.count) {
      const HidxEntry e = hidx_node_entry(&n, i);
      if (!out->empty()) {
        ASSERT_LT(out->back().first, V(e.key)) << "out of order";
      }
      // A gap of a run is a handle that is not in the index.
      if (e.value) out->push_back({V(e.key), e.value});
      if (!leaf) {
        ASSERT_NE(e.value, nullptr) << "a gap above the leaves";
      }
    }
  }
}

std::vector<std::pair<uint64_t, void*>> contents(TkHandleIndex* index, Shape* shape = nullptr) {
  std::vector<std::pair<uint64_t, void*>> out;
  Shape local;
  if (index->root) walk(index, index->root, 0, true, shape ? shape : &local, &out);
  return out;
}

std::vector<std::pair<uint64_t, void*>> entries_of(const std::map<uint64_t, void*>& model) {
  return {model.begin(), model.end()};
}

class HidxTest : public records_test::StartedToolkit {
 protected:
  void SetUp() override {
    StartedToolkit::SetUp();
    hidx_reset(&index_);
  }
  void TearDown() override {
    hidx_free_all(&index_);
    EXPECT_EQ(index_.root, nullptr);
    StartedToolkit::TearDown();
  }
  TkHandleIndex index_;
};

TEST_F(HidxTest, EmptyIndex) {
  TkHandle h = H(5);
  EXPECT_EQ(hidx_lookup(&index_, &h), nullptr);
  EXPECT_EQ(hidx_remove(&index_, &h), 0);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_HANDLE_NOT_IN_BTREE);
}

TEST_F(HidxTest, TwentyThirdHandleSplitsTheRoot) {
  // Only a handle above all the others keeps the left part full; any other halves the node.
  struct Case {
    const char* name;
    uint64_t last;  // inserted after the keys 10, 20, ..., 220
    uint64_t separator;
    int16_t left_count, right_count;
  } cases[] = {
      {"appended", 230, 220, 21, 1},
      {"first", 5, 110, 11, 11},
      {"middle", 115, 115, 11, 11},
      {"just below the last", 215, 120, 11, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint64_t k = 10; k <= 220; k += 10) {
      TkHandle h = H(k);
      ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
    }
    TkHandle last = H(c.last);
    ASSERT_EQ(hidx_insert(&index_, &last, value_for(c.last)), 1);
    HidxNode root, left, right;
    hidx_read_node(&index_, index_.root, &root);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(V(root.entries[0].key), c.separator);
    hidx_read_node(&index_, root.children[0], &left);
    hidx_read_node(&index_, root.children[1], &right);
    EXPECT_EQ(left.count, c.left_count);
    EXPECT_EQ(right.count, c.right_count);
    EXPECT_EQ(contents(&index_).size(), 23u);
    hidx_free_all(&index_);
  }
}

TEST_F(HidxTest, AppendedHandlesFillTheirNodes) {
  // A load hands out handles in order: all but the right edge's nodes end up full, so the index
  // takes about one node per 21 handles instead of one per 11.
  const uint64_t n = 100000;
  for (uint64_t k = 1; k <= n; ++k) {
    TkHandle h = H(k * 2);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  Shape shape;
  auto all = contents(&index_, &shape);
  ASSERT_EQ(all.size(), n);
  EXPECT_LT(shape.nodes, long(n / 20));
  EXPECT_EQ(shape.leaf_depth, 3);
  // Handles between the appended ones still go in, and lookups find all of them.
  for (uint64_t k = 1; k <= n; k += 97) {
    TkHandle h = H(k * 2 + 1);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k + n)), 1);
  }
  contents(&index_);
  for (uint64_t k = 1; k <= n; ++k) {
    TkHandle h = H(k * 2);
    ASSERT_EQ(hidx_lookup(&index_, &h), value_for(k)) << k;
  }
}

// A load asks of each handle whether it is taken before it adds it, in ascending order: a handle
// above every handle the index was given is answered without reading a node. Removing the
// highest handle, or any other, keeps every answer right.
TEST_F(HidxTest, HandleAboveEveryOtherIsAnsweredWithoutReadingANode) {
  for (uint64_t k = 1; k <= 1000; ++k) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_lookup(&index_, &h), nullptr);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  auto reads = [&] {
    int64_t n = 0;
    for (const HidxCacheSlot& slot : index_.cache) n += slot.uses > 0 ? slot.uses : 0;
    return n;
  };
  const int64_t before = reads();
  TkHandle above = H(1001);
  EXPECT_EQ(hidx_lookup(&index_, &above), nullptr);
  EXPECT_EQ(reads(), before);
  TkHandle inside = H(500);
  EXPECT_EQ(hidx_lookup(&index_, &inside), value_for(500));
  EXPECT_GT(reads(), before);

  TkHandle top = H(1000);
  ASSERT_EQ(hidx_remove(&index_, &top), 1);
  EXPECT_EQ(hidx_lookup(&index_, &top), nullptr);
  TkHandle h999 = H(999);
  EXPECT_EQ(hidx_lookup(&index_, &h999), value_for(999));
  ASSERT_EQ(hidx_insert(&index_, &top, value_for(1000)), 1);
  EXPECT_EQ(hidx_lookup(&index_, &top), value_for(1000));
  hidx_free_all(&index_);
  TkHandle one = H(1);
  EXPECT_EQ(hidx_lookup(&index_, &one), nullptr);
  ASSERT_EQ(hidx_insert(&index_, &one, value_for(1)), 1);
  EXPECT_EQ(hidx_lookup(&index_, &one), value_for(1));
}

// A drawing whose tables hold one handle far above its entities' loads the entities into the gap
// below it: the look-up of each entity's handle before it is added reads no node either, while
// handles on both sides of the gap, the gap's ends and removals keep every answer right.
TEST_F(HidxTest, HandleInTheGapAfterTheLastInsertedIsAnsweredWithoutReadingANode) {
  auto reads = [&] {
    int64_t n = 0;
    for (const HidxCacheSlot& slot : index_.cache) n += slot.uses > 0 ? slot.uses : 0;
    return n;
  };
  for (uint64_t k : {3u, 5u, 8u, 0x70D29u}) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  int64_t gap_reads = 0;
  for (uint64_t k = 0x78; k < 0x78 + 3000; ++k) {
    TkHandle h = H(k);
    const int64_t before = reads();
    ASSERT_EQ(hidx_lookup(&index_, &h), nullptr) << k;
    // The gap is known once the first entity's handle went in.
    if (k > 0x78) gap_reads += reads() - before;
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1) << k;
  }
  EXPECT_EQ(gap_reads, 0);
  // Inside and at the ends of what was loaded, and above and below it.
  for (uint64_t k : {3u, 4u, 8u, 0x77u, 0x78u, 0x100u, 0x78u + 2999, 0x78u + 3000, 0x70D28u,
                     0x70D29u, 0x70D2Au}) {
    TkHandle h = H(k);
    const bool present = k == 3 || k == 8 || (k >= 0x78 && k < 0x78 + 3000) || k == 0x70D29;
    EXPECT_EQ(hidx_lookup(&index_, &h), present ? value_for(k) : nullptr) << std::hex << k;
  }
  // The last handle inserted goes and comes back; one inserted below the gap moves it.
  TkHandle last = H(0x78 + 2999);
  ASSERT_EQ(hidx_remove(&index_, &last), 1);
  EXPECT_EQ(hidx_lookup(&index_, &last), nullptr);
  TkHandle four = H(4);
  ASSERT_EQ(hidx_insert(&index_, &four, value_for(4)), 1);
  EXPECT_EQ(hidx_lookup(&index_, &four), value_for(4));
  TkHandle five = H(5);
  EXPECT_EQ(hidx_lookup(&index_, &five), value_for(5));
  ASSERT_EQ(hidx_insert(&index_, &last, value_for(0x78 + 2999)), 1);
  EXPECT_EQ(hidx_lookup(&index_, &last), value_for(0x78 + 2999));
  TkHandle beyond = H(0x78 + 3000);
  EXPECT_EQ(hidx_lookup(&index_, &beyond), nullptr);
}

TEST_F(HidxTest, DuplicateHandleIsRefusedAndNamed) {
  for (uint64_t k = 10; k < 60; k += 2) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  auto before = contents(&index_);
  TkHandle dup = H(24);
  EXPECT_EQ(hidx_insert(&index_, &dup, value_for(999)), 2);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_DUPLICATE_HANDLE);
  EXPECT_EQ(V(*reinterpret_cast<const TkHandle*>(tk_state->failing_handle)), 24u);
  EXPECT_EQ(contents(&index_), before);
  EXPECT_EQ(hidx_lookup(&index_, &dup), value_for(24));
}

TEST_F(HidxTest, RandomInsertAndRemoveAgreeWithStdMap) {
  std::mt19937_64 rng(5);
  std::map<uint64_t, void*> model;
  // Keys from a small range so that inserts hit duplicates and removals hit absent keys.
  for (int step = 0; step < 40000; ++step) {
    uint64_t k = 1 + rng() % 6000;
    TkHandle h = H(k);
    bool insert = step < 30000 ? rng() % 3 != 0 : rng() % 4 == 0;  // then mostly removals
    if (insert) {
      int16_t r = hidx_insert(&index_, &h, value_for(k));
      ASSERT_EQ(r, model.count(k) ? 2 : 1) << "insert " << k;
      model.emplace(k, value_for(k));
    } else {
      ASSERT_EQ(hidx_remove(&index_, &h), model.erase(k) ? 1 : 0) << "remove " << k;
    }
    if (step % 2500 == 0) {
      ASSERT_EQ(contents(&index_), entries_of(model))
          << "step " << step;
    }
  }
  EXPECT_GT(model.size(), 500u);
  for (const auto& [k, v] : model) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_lookup(&index_, &h), v);
  }
  // Removing every handle leaves no root.
  for (const auto& entry : model) {
    TkHandle h = H(entry.first);
    ASSERT_EQ(hidx_remove(&index_, &h), 1);
  }
  EXPECT_EQ(index_.root, nullptr);
}

TEST_F(HidxTest, AppendingMixedWithRemovalsAgreesWithStdMap) {
  // Mostly appended handles, as a load or an editing session makes them, with removals anywhere
  // and now and then a handle in a gap: the right edge's thin nodes borrow, merge and split.
  std::mt19937_64 rng(11);
  std::map<uint64_t, void*> model;
  uint64_t top = 0;
  for (int step = 0; step < 60000; ++step) {
    uint64_t r = rng() % 10;
    uint64_t k;
    bool insert;
    if (r < 6 || model.empty()) {
      k = top += 1 + rng() % 3;
      insert = true;
    } else if (r < 9) {
      // A present handle, mostly near the top where the thin nodes are.
      auto it = model.end();
      std::advance(it, -long(1 + rng() % (rng() % 2 ? std::min<size_t>(model.size(), 40)
                                                   : model.size())));
      k = it->first;
      insert = false;
    } else {
      k = 1 + rng() % (top + 1);
      insert = true;
    }
    TkHandle h = H(k);
    if (insert) {
      ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), model.count(k) ? 2 : 1) << "insert " << k;
      model.emplace(k, value_for(k));
    } else {
      ASSERT_EQ(hidx_remove(&index_, &h), 1) << "remove " << k;
      model.erase(k);
    }
    if (step % 3000 == 0) {
      ASSERT_EQ(contents(&index_), entries_of(model))
          << "step " << step;
    }
  }
  ASSERT_EQ(contents(&index_), entries_of(model));
  // Emptied from the top down, every step rebalancing the right edge.
  while (!model.empty()) {
    TkHandle h = H(std::prev(model.end())->first);
    ASSERT_EQ(hidx_remove(&index_, &h), 1);
    model.erase(std::prev(model.end()));
    if (model.size() % 1000 == 0) {
      ASSERT_EQ(contents(&index_).size(), model.size());
    }
  }
  EXPECT_EQ(index_.root, nullptr);
}

// Runs of consecutive handles against the model: leaves of a run hold their handles as values
// alone, and every edge of that form answers as the pairs do. Each case is a list of steps
// (insert or remove `count` keys from `from` every `step`); afterwards the contents, a look-up
// and the cursor of every present key and of its neighbours agree with a std::map, and the shape
// holds (runs where the case makes them, none where it cannot).
TEST_F(HidxTest, RunsOfConsecutiveHandlesAgreeWithStdMap) {
  struct Step {
    bool insert;
    uint64_t from, count, step;
  };
  constexpr uint64_t kTop = ~uint64_t(0);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool runs;  // leaves of consecutive handles are expected
  } cases[] = {
      {"a load's handles in order", {{true, 0x20, 5000, 1}}, true},
      {"exactly one run's worth, then one more",
       {{true, 1, HIDX_RUN_ENTRIES, 1}, {true, HIDX_RUN_ENTRIES + 1, 1, 1}}, true},
      {"a pairs leaf full to the last handle before a run",
       {{true, 1, HIDX_MAX_ENTRIES, 1}, {true, HIDX_MAX_ENTRIES + 1, 1, 1}}, true},
      {"sparse handles never make runs", {{true, 2, 3000, 2}}, false},
      {"dense after sparse after dense",
       {{true, 1, 300, 1}, {true, 400, 300, 3}, {true, 1400, 300, 1}}, true},
      {"the highest handles there are", {{true, kTop - 999, 1000, 1}}, true},
      {"descending handles, each below the run",
       {{true, 3000, 1, 1}, {true, 2999, 1000, 0}}, true},
      {"a handle between runs splits a full one",
       {{true, 100, 440, 1}, {true, 10, 20, 3}, {true, 600, 100, 1}, {true, 560, 10, 2}}, true},
      {"gaps made and filled again",
       {{true, 1, 2000, 1}, {false, 5, 600, 3}, {true, 5, 300, 6}}, true},
      {"a run's ends removed",
       {{true, 1, 2000, 1}, {false, 1, 20, 1}, {false, 1981, 20, 1}, {false, 1000, 30, 1}},
       true},
      {"gaps until a run turns to pairs, then emptied",
       {{true, 1, 2000, 1}, {false, 2, 1000, 2}, {false, 1, 1000, 2}}, false},
      {"removed from the top down", {{true, 1, 3000, 1}, {false, 3000, 2900, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<uint64_t, void*> model;
    for (const Step& step : c.steps) {
      for (uint64_t i = 0; i < step.count; ++i) {
        // A step of 0 walks down from `from`.
        const uint64_t k = step.step ? step.from + i * step.step : step.from - i;
        TkHandle h = H(k);
        if (step.insert) {
          ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), model.count(k) ? 2 : 1) << k;
          model.emplace(k, value_for(k));
        } else {
          ASSERT_EQ(hidx_remove(&index_, &h), model.erase(k) ? 1 : 0) << k;
        }
      }
    }
    Shape shape;
    ASSERT_EQ(contents(&index_, &shape), entries_of(model));
    EXPECT_EQ(shape.runs > 0, c.runs);
    HidxCursor cursor;
    hidx_cursor_start(&cursor, &index_);
    uint64_t asked = 0;
    for (const auto& entry : model) {
      for (uint64_t k : {entry.first - 1, entry.first, entry.first + 1}) {
        TkHandle h = H(k);
        auto it = model.find(k);
        void* want = it == model.end() ? nullptr : it->second;
        ASSERT_EQ(hidx_lookup(&index_, &h), want) << std::hex << k;
        if (k >= asked) {
          ASSERT_EQ(hidx_cursor_find(&cursor, &h), want) << std::hex << k;
          asked = k;
        }
      }
    }
    TkHandle zero = H(0);
    EXPECT_EQ(hidx_lookup(&index_, &zero), model.count(0) ? model[0] : nullptr);
    hidx_free_all(&index_);
  }
}

// A load that hands out its handles in order fills leaves of runs: about one leaf a run's worth.
TEST_F(HidxTest, ConsecutiveHandlesTakeALeafARun) {
  const uint64_t n = 100000;
  for (uint64_t k = 1; k <= n; ++k) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  Shape shape;
  ASSERT_EQ(contents(&index_, &shape).size(), n);
  EXPECT_LT(shape.nodes, long(n / 40));  // pairs take one per 21
  EXPECT_GE(shape.runs, long(n / HIDX_RUN_ENTRIES) - 1);
}

// The in-order cursor answers as a look-up does, over a tree of many levels with thin and full
// nodes, for handles asked in ascending order (present, absent, asked twice, below the first and
// above the last) and for a handle asked below the one before.
TEST_F(HidxTest, CursorAnswersAsTheLookUpDoes) {
  std::mt19937_64 rng(23);
  std::map<uint64_t, void*> model;
  for (int step = 0; step < 20000; ++step) {
    uint64_t k = step < 12000 ? 2 + rng() % 9000 : 9000 + uint64_t(step);
    TkHandle h = H(k);
    if (rng() % 5 == 0) {
      hidx_remove(&index_, &h);
      model.erase(k);
    } else if (hidx_insert(&index_, &h, value_for(k)) == 1) {
      model.emplace(k, value_for(k));
    }
  }
  ASSERT_EQ(contents(&index_), entries_of(model));
  HidxCursor cursor;
  hidx_cursor_start(&cursor, &index_);
  for (uint64_t k = 0; k < 9000 + 20002; k += 1 + rng() % 2) {
    TkHandle h = H(k);
    auto it = model.find(k);
    ASSERT_EQ(hidx_cursor_find(&cursor, &h), it == model.end() ? nullptr : it->second) << k;
    if (k % 7 == 3) {
      ASSERT_EQ(hidx_cursor_find(&cursor, &h), it == model.end() ? nullptr : it->second) << k;
    }
    if (k % 1000 == 0 && k > 10) {
      TkHandle lower = H(k - 7);
      auto below = model.find(k - 7);
      ASSERT_EQ(hidx_cursor_find(&cursor, &lower), below == model.end() ? nullptr : below->second);
    }
  }
  HidxCursor empty;
  TkHandleIndex none;
  hidx_reset(&none);
  hidx_cursor_start(&empty, &none);
  TkHandle one = H(1);
  EXPECT_EQ(hidx_cursor_find(&empty, &one), nullptr);
}

TEST_F(HidxTest, FreedNodesAreUsedAgainWithoutAllocating) {
  for (uint64_t k = 1; k <= 5000; ++k) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  for (uint64_t k = 1; k <= 5000; ++k) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_remove(&index_, &h), 1);
  }
  ASSERT_EQ(index_.root, nullptr);
  long calls = core_test::counts.calls;
  for (uint64_t k = 1; k <= 5000; ++k) {
    TkHandle h = H(k);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  EXPECT_EQ(core_test::counts.calls, calls);
  EXPECT_EQ(contents(&index_).size(), 5000u);
}

TEST_F(HidxTest, NodesEvictedFromTheCacheAreWrittenBack) {
  // Ascending inserts write well over 16 distinct nodes; each must be found again through its
  // own memory once its slot went to another node.
  for (uint64_t k = 1; k <= 2000; ++k) {
    TkHandle h = H(k * 3);
    ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
  }
  int cached = 0;
  for (const HidxCacheSlot& slot : index_.cache) cached += slot.node != nullptr;
  EXPECT_EQ(cached, HIDX_CACHE_SLOTS);
  for (uint64_t k = 1; k <= 2000; ++k) {
    TkHandle h = H(k * 3);
    ASSERT_EQ(hidx_lookup(&index_, &h), value_for(k)) << k;
  }
}

TEST_F(HidxTest, FailedNodeAllocationLeavesTheIndexAsItWas) {
  // Ascending keys, each inserted first with the next allocation failing, until the root itself
  // has split: every chunk the splits needed on the way failed once first.
  int failures = 0;
  for (uint64_t k = 1;; ++k) {
    auto before = contents(&index_);
    TkHandle h = H(k);
    fail_allocation(0);
    int16_t r = hidx_insert(&index_, &h, value_for(k));
    fail_allocation(-1);
    if (r != 1) {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(tk_get_last_error(), TK_ERR_ALLOC_BTNODE);
      ASSERT_EQ(contents(&index_), before) << "key " << k;
      EXPECT_EQ(hidx_lookup(&index_, &h), nullptr);
      ++failures;
      ASSERT_EQ(hidx_insert(&index_, &h, value_for(k)), 1);
    }
    HidxNode root, child;
    hidx_read_node(&index_, index_.root, &root);
    if (root.form != HIDX_INNER) continue;
    hidx_read_node(&index_, root.children[0], &child);
    if (child.form == HIDX_INNER) break;  // three levels now: the root itself split
  }
  EXPECT_GE(failures, 3);
}

}  // namespace
