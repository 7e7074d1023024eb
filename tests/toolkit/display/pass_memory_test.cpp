// Memory that runs out in a pass: inside the capture of a stamp (the stamp's own records, the
// maps that find its lines, what the cell's drawing allocates while it is taken) and in the
// device's own callbacks. Each ends the pass as drawn in part, told (a memory error number, the
// application's error callback called with code 2), with the device's callbacks its own again,
// and the next pass draws the drawing whole, as a pass that never failed draws it. (An exception
// never goes back through the toolkit's walk: the stamp's callbacks catch their own, and the
// program's device ends the pass itself, as the device here does.)
//
// This program replaces the global operator new, to make the allocation it is told to fail throw
// std::bad_alloc as the standard library's would, counted only while a stamp is being taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/toolkit/core/init_data_support.h"
#include "tests/toolkit/display/corpus_drawings.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/error.h"
#include "toolkit/core/load.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/regen_stamp.h"
#include "toolkit/read/readers.h"

namespace {

// Allocations made while a stamp is taken, counted down while armed: the one that reaches zero
// throws. -1: none fails.
long g_fail_in_capture = -1;
bool g_failed = false;

void* allocate(size_t size) {
  if (g_fail_in_capture >= 0 && regen_stamp_capture && g_fail_in_capture-- == 0) {
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 640, kHeight = 640;

// The device: each pixel's last colour, lines as whole-pixel steps (enough to tell two pictures
// apart), fills by their points alone.
struct Device {
  std::vector<uint8_t> ink;
  uint8_t colour = 7;
  int32_t x = 0, y = 0;
  long lines = 0;
  // Runs out of memory at this line (as a device that cannot grow its buffer of held lines); -1:
  // never.
  long throw_at = -1;
};
Device g_device;

void dot(int32_t x, int32_t y) {
  if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) g_device.ink[size_t(y) * kWidth + size_t(x)] = g_device.colour;
}
void on_move(int32_t x, int32_t y, TkUserData) {
  g_device.x = x;
  g_device.y = y;
}
void on_line(int32_t x, int32_t y, TkUserData) {
  if (g_device.lines++ == g_device.throw_at) {
    // As the program's device: memory it cannot have ends the pass there, not an exception
    // through the toolkit's walk.
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
    return;
  }
  const int32_t dx = x - g_device.x, dy = y - g_device.y;
  const int32_t steps = std::max(std::abs(dx), std::abs(dy));
  for (int32_t i = 0; i <= steps && i <= 4 * kWidth; ++i)
    dot(g_device.x + (steps ? int32_t(int64_t(dx) * i / steps) : 0), g_device.y + (steps ? int32_t(int64_t(dy) * i / steps) : 0));
  g_device.x = x;
  g_device.y = y;
}
void on_fill(const int16_t range[2], const int32_t* points, TkUserData) {
  for (int32_t i = range[0]; i <= range[1]; ++i) dot(points[2 * i], points[2 * i + 1]);
}
void on_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
  size_t at = 0;
  for (int32_t k = 0; k < loops; ++k)
    for (int32_t i = 0; i < counts[k]; ++i, ++at) dot(points[2 * at], points[2 * at + 1]);
}
void on_colour(int16_t colour, TkUserData) { g_device.colour = uint8_t(colour); }

std::vector<int16_t> g_told;
void on_error(int16_t code) { g_told.push_back(code); }

class PassMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1) << status;
    ASSERT_EQ(tk_install_file_readers(), 1);
    ASSERT_EQ(tk_init(), 1);
    regen_install_core_hooks();
  }
  static void TearDownTestSuite() {
    tk_shutdown();
    tk_shutdown_core();
  }
  void SetUp() override {
    char name[] = "/tmp/vv-pass-memory-XXXXXX.dxf";
    const int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    // Nested symbols of circles of four colours under a pixel or two: stamps taken within stamps.
    const std::string text = nested_circle_symbols();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
    drawing = tk_open_drawing(path.c_str(), 1, 0);
    ASSERT_NE(drawing, nullptr) << tk_error_text(tk_get_last_error());
    ASSERT_EQ(tk_display_open(drawing, nullptr, kWidth, kHeight, nullptr), 1);
    tk_set_moveto_callback(on_move);
    tk_set_lineto_callback(on_line);
    tk_set_fill_polygon_callback(on_fill);
    tk_set_fill_loops_callback(on_loops);
    tk_set_color_callback(on_colour);
    for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i) tk_display_callbacks->colour_map[i] = int16_t(i);
    TkViewDesc v;
    ASSERT_EQ(tk_display_get_view(drawing, &v), 1);
    v.target[0] = v.target[1] = 300;
    v.width = v.height = 610;
    const int32_t rect[4] = {0, 0, kWidth, kHeight};
    ASSERT_EQ(tk_display_set_view(drawing, &v, rect), 1);
    before = tk_state->error_callback;
    tk_state->error_callback = on_error;
  }
  void TearDown() override {
    g_fail_in_capture = -1;
    g_device.throw_at = -1;
    if (tk_state) tk_state->error_callback = before;
    if (drawing) {
      tk_display_close(drawing);
      tk_close_drawing(drawing);
    }
    std::remove(path.c_str());
  }
  // One pass into a clean picture: what it returned.
  int16_t pass() {
    g_device.ink.assign(size_t(kWidth) * kHeight, 0);
    g_device.lines = 0;
    g_told.clear();
    return regen_drawing(drawing);
  }
  // A pass that ran out of memory: ended, told, and the toolkit left as after any pass.
  void expect_ended_told(const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(tk_error_is_memory(TkError(tk_get_last_error()))) << tk_get_last_error();
    EXPECT_EQ(std::count(g_told.begin(), g_told.end(), int16_t(2)), 1);
    EXPECT_EQ(regen_out_of_memory(), 1);
    EXPECT_EQ(regen_stamp_capture, nullptr);
    TkDisplayCallbacks* cb = tk_display_callbacks;
    EXPECT_EQ(cb->lineto, on_line);
    EXPECT_EQ(cb->moveto, on_move);
    EXPECT_EQ(cb->color, on_colour);
    EXPECT_EQ(cb->fill_loops, on_loops);
    EXPECT_EQ(cb->regen_busy, 0);
  }
  std::string path;
  TkDrawing* drawing = nullptr;
  TkErrorCallback before = nullptr;
};

TEST_F(PassMemoryTest, AllocationFailingWhileAStampIsTakenEndsThePassTold) {
  tk_set_exact_road(false);
  ASSERT_EQ(pass(), 1);
  const std::vector<uint8_t> whole = g_device.ink;
  ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](uint8_t c) { return c == 5; }), 100);
  // Every allocation of the first few while a stamp is taken, then a growing step: until a pass
  // takes all its stamps without reaching the one armed.
  int failures = 0;
  for (long n = 0;; n = n < 48 ? n + 1 : n + n / 3) {
    SCOPED_TRACE("failing allocation " + std::to_string(n) + " inside a capture");
    // What display generation kept of the drawing (its stamps) is forgotten: each pass takes its
    // stamps again.
    drawing->serial = tk_drawing_serial();
    g_failed = false;
    g_fail_in_capture = n;
    const int16_t drawn = pass();
    g_fail_in_capture = -1;
    if (!g_failed) {
      EXPECT_EQ(drawn, 1);
      EXPECT_EQ(g_device.ink, whole);
      break;
    }
    ++failures;
    EXPECT_EQ(drawn, 0);
    expect_ended_told("the pass that failed");
    // The next pass draws the drawing whole.
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(regen_out_of_memory(), 0);
    EXPECT_TRUE(g_device.ink == whole) << "the pass after the failure drew another picture";
    if (HasFailure()) break;
  }
  EXPECT_GT(failures, 48);
}

// With the display lists recorded, as the screen's passes: the lists of a pass ended so are not
// replayed by the next, which draws the drawing whole.
TEST_F(PassMemoryTest, DeviceRunningOutOfMemoryEndsThePassTold) {
  tk_display_set_recording(drawing, 1);
  for (bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "exact road" : "fast roads");
    tk_set_exact_road(exact);
    tk_display_invalidate(drawing);
    ASSERT_EQ(pass(), 1);
    const std::vector<uint8_t> whole = g_device.ink;
    const long lines = g_device.lines;
    ASSERT_GT(lines, 1000);
    for (long at : {0L, lines / 3, lines - 1}) {
      SCOPED_TRACE("line " + std::to_string(at));
      tk_display_invalidate(drawing);
      g_device.throw_at = at;
      EXPECT_EQ(pass(), 0);
      g_device.throw_at = -1;
      expect_ended_told("the device failed");
      EXPECT_EQ(pass(), 1);
      EXPECT_TRUE(g_device.ink == whole);
      EXPECT_EQ(g_device.lines, lines);
    }
  }
  tk_set_exact_road(false);
}

}  // namespace
