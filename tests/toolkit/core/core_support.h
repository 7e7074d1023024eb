// Test support for the toolkit's foundation: a counting allocator that can fail a chosen call,
// installed as the host layer, and a started toolkit over it (the init-data hooks come from
// init_data_support.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"

namespace core_test {

struct Counts {
  long calls = 0;     // allocations asked for
  long live = 0;      // allocated and not freed
  long fail_at = -1;  // this call number (0-based) fails; -1 none
};

inline Counts counts;

inline void* counting_alloc(size_t size) {
  long call = counts.calls++;
  if (call == counts.fail_at) return nullptr;
  void* p = std::malloc(size ? size : 1);
  if (p) ++counts.live;
  return p;
}

inline void counting_free(void* block) {
  if (!block) return;
  --counts.live;
  std::free(block);
}

inline void use_counting_allocator(long fail_at = -1) {
  counts = Counts{};
  counts.fail_at = fail_at;
  TkHostLayer layer{};
  layer.alloc = counting_alloc;
  layer.free = counting_free;
  tk_set_host_layer(&layer);
}

// A started toolkit over the counting allocator; checks at the end that shutdown freed all.
class StartedToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    use_counting_allocator();
    serve_init_data(builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1) << "status " << status;
  }
  void TearDown() override {
    tk_shutdown_core();
    EXPECT_EQ(counts.live, 0) << "blocks left allocated";
    tk_set_host_layer(nullptr);
  }
};

}  // namespace core_test
