// A test program of the harness's own: one test that passes and one that skips, so that
// skip_probe.sh can see what a test program tells ctest when a test is skipped.
#include <gtest/gtest.h>

TEST(Probe, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Probe, Skips) { GTEST_SKIP() << "the probe's reason"; }
