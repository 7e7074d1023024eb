// Test support: the toolkit started for each test as a program that opens drawings and draws
// them starts it, over the counting allocator, with the file readers and the display's hooks;
// its stop checks that the toolkit freed everything it allocated.
#pragma once

#include <gtest/gtest.h>

#include "tests/toolkit/core/core_support.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/state.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"

namespace display_test {

template <class Base = ::testing::Test>
class DrawingsStarted : public Base {
 protected:
  void SetUp() override {
    core_test::use_counting_allocator();
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1) << "status " << status;
    ASSERT_EQ(tk_install_file_readers(), 1);
    ASSERT_EQ(tk_init(), 1);
    regen_install_core_hooks();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    tk_shutdown();
    tk_shutdown_core();
    EXPECT_EQ(core_test::counts.live, 0) << "blocks left allocated";
    tk_set_host_layer(nullptr);
  }
  bool started_ = false;
};

}  // namespace display_test
