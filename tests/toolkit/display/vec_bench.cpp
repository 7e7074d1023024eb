// Benchmark of display lists on the 1,000,000-line drawing of the regeneration benchmark:
// regeneration while recording, replay of the whole recorded view, replay of a quarter of it
// (half the width and height, off the centre), and the bytes the lists hold per segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"

namespace {

// Set back to zero inside each timed loop, so the counters read after a loop report the segments
// of its last pass, not a sum over all iterations.
uint64_t g_segments = 0;
void count_move(int32_t, int32_t, TkUserData) {}
void count_line(int32_t, int32_t, TkUserData) { ++g_segments; }
void count_fill(const int16_t*, const int32_t*, TkUserData) {}
void count_colour(int16_t, TkUserData) {}

// Built on the first call and kept in a static, so the million insertions are paid once, outside
// the timed loops. The benchmarks share this one drawing, and the recording switch, view and lists
// one of them leaves are still there for the next. Each therefore sets its own before timing.
TkDrawing* lines_drawing() {
  static TkDrawing* d = [] {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    if (!tk_init_core(nullptr, 1, &status) || !tk_init()) std::abort();
    tk_set_moveto_callback(count_move);
    tk_set_lineto_callback(count_line);
    tk_set_fill_polygon_callback(count_fill);
    tk_set_color_callback(count_colour);
    TkDrawing* drawing = tk_new_drawing(nullptr, nullptr, 0, 6);
    TkEntityHeader h;
    static TkEntityData data;
    for (int64_t i = 0; i < 1000000; ++i) {
      h = TkEntityHeader{};
      h.kind = TK_LINE;
      tk_init_entity(drawing, &h, &data);
      // Spreads the starts over a 1000 by 1000 square without random numbers, so each run draws
      // the same lines: i = 2000 gives x = 1236 mod 1000 = 236 and y = 754.
      const double x = std::fmod(i * 0.618, 1000.0), y = std::fmod(i * 0.377, 1000.0);
      tk_data_put(&data, 0, x);
      tk_data_put(&data, 8, y);
      tk_data_put(&data, 24, x + 3);
      tk_data_put(&data, 32, y + 2);
      tk_next_handle(drawing, nullptr, 0, &h.handle);
      if (!tk_add_entity(drawing, &drawing->model_entities, &h, &data)) std::abort();
    }
    if (!tk_display_open(drawing, nullptr, 2000, 2000, nullptr)) std::abort();
    return drawing;
  }();
  return d;
}

TkViewDesc view_of(double cx, double cy, double side) {
  TkViewDesc v{};
  v.direction[2] = 1;
  v.target[0] = cx;
  v.target[1] = cy;
  v.target[3] = 1;
  v.up[1] = 1;
  v.width = side;
  v.height = side;
  return v;
}

const int32_t kRect[4] = {0, 0, 2000, 2000};

void record(TkDrawing* d) {
  tk_display_set_recording(d, 1);
  // The lines span x from 0 to 1003 and y from 0 to 1002 at most; this view covers -0.5 to 1003.5
  // and -1 to 1003, so none is cut off.
  TkViewDesc full = view_of(501.5, 501, 1004);
  tk_display_set_view(d, &full, kRect);
  // Without valid lists the replay benchmarks would time a regeneration instead, so the run stops
  // here.
  if (regen_drawing(d) != 1 || !d->display->lists_valid) std::abort();
}

void BM_RegenDirect(benchmark::State& state) {
  TkDrawing* d = lines_drawing();
  tk_display_set_recording(d, 0);
  TkViewDesc full = view_of(501.5, 501, 1004);
  tk_display_set_view(d, &full, kRect);
  for (auto _ : state) {
    g_segments = 0;
    regen_drawing(d);
  }
  state.counters["segments"] = double(g_segments);
}

void BM_RegenRecording(benchmark::State& state) {
  TkDrawing* d = lines_drawing();
  for (auto _ : state) {
    g_segments = 0;
    record(d);
  }
  state.counters["segments"] = double(g_segments);
  state.counters["list_bytes"] = double(vec_list_bytes(d));
  state.counters["bytes_per_segment"] = double(vec_list_bytes(d)) / double(g_segments);
}

void BM_ReplayWhole(benchmark::State& state) {
  TkDrawing* d = lines_drawing();
  // Recorded before the loop, so only the replays are timed.
  record(d);
  for (auto _ : state) {
    g_segments = 0;
    regen_drawing(d);
  }
  state.counters["segments"] = double(g_segments);
}

void BM_ReplayQuarter(benchmark::State& state) {
  TkDrawing* d = lines_drawing();
  record(d);
  // Covers x 49 to 551 and y 449 to 951, inside the recorded view; 502 is half of 1004, hence a
  // quarter of the area.
  TkViewDesc quarter = view_of(300, 700, 502);
  tk_display_set_view(d, &quarter, kRect);
  // Checked after the view changes, since a view the lists cannot serve makes them invalid.
  if (!d->display->lists_valid) std::abort();
  for (auto _ : state) {
    g_segments = 0;
    regen_drawing(d);
  }
  state.counters["segments"] = double(g_segments);
}

}  // namespace

BENCHMARK(BM_RegenDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
