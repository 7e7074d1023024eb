// Benchmark of what opening a drawing costs in the program: the drawing named by VV_BENCH_DRAWING
// (any release the readers take: the standard large drawing and its DWG twins, kept outside the
// repository; or an HP-GL plot, converted as the program converts it) opened from its file on
// disk, as the program opens it; opened and then regenerated the way the program's first paint
// does it, an extents pass that records the display lists and then a drawing pass of the view;
// and the same with the drawing pass at the view of what the extents pass found drawn, as a
// drawing opened to its extents is first shown. One iteration each: pair whole runs of two
// builds (--benchmark_filter picks one row) and compare their processor time.
// Besides, needing no named drawing: a site plan of 20,000 trees each at a rotation of its own
// (the corpus's class), opened, shown and redrawn as the program does it, on the fast roads and
// on the exact road, which the fast roads must cost no more than
// (scripts/count-instructions.sh ANY BM_TreesTurnedFast, then BM_TreesTurnedExact); the same
// followed by zoom steps, and a plan of pipes with a crowded symbol at each crossing, an array of
// sprinkler heads and a field of sub-pixel bolts zoomed so (BM_TreesTurnedZooms...,
// BM_FittingsOnPipesZooms..., BM_SprinklerLayersZooms..., BM_BoltFieldZooms...: the zoom steps'
// processor time a counter, their instructions callgrind's with --toggle-collect='*zoom_steps*').
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <ctime>

#include "tests/toolkit/display/bench_start.h"
#include "tests/toolkit/display/corpus_drawings.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/font.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/read/readers.h"
#include "vector/model/DwgFit.h"
#include "vector/model/Tavelo.h"

namespace {

// What the application is handed, counted and folded into a hash: two builds that hand over
// the same moves, lines and colours in the same order give the same hash.
uint64_t g_segments = 0;
uint64_t g_hash = 0;
void fold(uint64_t v) { g_hash = (g_hash ^ v) * 0x100000001b3u; }
void count_move(int32_t x, int32_t y, TkUserData) {
  fold(1 ^ uint64_t(uint32_t(x)) << 8 ^ uint64_t(uint32_t(y)) << 36);
}
void count_line(int32_t x, int32_t y, TkUserData) {
  ++g_segments;
  fold(2 ^ uint64_t(uint32_t(x)) << 8 ^ uint64_t(uint32_t(y)) << 36);
}
// Fills are folded into a hash of their own, so that the hash of moves, lines and colours stays
// comparable with the figures of earlier builds.
uint64_t g_fill_hash = 0;
void count_fill(const int16_t* range, const int32_t* p, TkUserData) {
  ++g_segments;
  for (int i = range[0]; i <= range[1]; ++i)
    g_fill_hash = (g_fill_hash ^ (uint64_t(uint32_t(p[2 * i])) | uint64_t(uint32_t(p[2 * i + 1])) << 32)) *
                  0x100000001b3u;
  g_fill_hash = (g_fill_hash ^ 4) * 0x100000001b3u;
}
void count_colour(int16_t c, TkUserData) { fold(3 ^ uint64_t(uint16_t(c)) << 8); }

bool start_once() {
  static bool started =
      display_bench::start_toolkit(count_move, count_line, count_fill, count_colour);
  return started;
}

const char* named_drawing(benchmark::State& state) {
  const char* path = std::getenv("VV_BENCH_DRAWING");
  if (!path || !*path) state.SkipWithError("VV_BENCH_DRAWING names no drawing");
  if (!start_once()) state.SkipWithError("the toolkit did not start");
  return path && *path ? path : nullptr;
}

// The drawing of the file, or of the plot the file holds.
TkDrawing* open_named(const char* path) {
  if (TkDrawing* d = tk_open_drawing(path, 1, 0)) return d;
  int status = 0;
  return ConvertHpglFile(path, nullptr, &status);
}

void BM_Load(benchmark::State& state) {
  const char* path = named_drawing(state);
  if (!path) return;
  for (auto _ : state) {
    TkDrawing* d = open_named(path);
    if (!d) {
      state.SkipWithError("the drawing did not open");
      break;
    }
    tk_close_drawing(d);
  }
}

// at_extents 0: the view the drawing opens on; 1: the view of its extents; 2: that view zoomed in
// ten times about its middle (a pattern costs what the view shows of it).
void BM_LoadRegen(benchmark::State& state) {
  const bool at_extents = state.range(0) != 0;
  const char* path = named_drawing(state);
  if (!path) return;
  for (auto _ : state) {
    g_segments = 0;
    TkDrawing* d = open_named(path);
    if (!d || !tk_display_open(d, nullptr, 1600, 1200, nullptr)) {
      state.SkipWithError("the drawing did not open");
      if (d) tk_close_drawing(d);
      break;
    }
    tk_display_set_recording(d, 1);
    vec_set_extents_pass(d, 1);
    const int16_t extents = regen_drawing(d);
    vec_set_extents_pass(d, 0);
    TkViewDesc full;
    if (at_extents && extents && tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 1600, 1200};
      if (state.range(0) == 2) {
        full.width /= 10;
        full.height /= 10;
      }
      tk_display_set_view(d, &full, rect);
    }
    tk_display_invalidate(d);
    if (!extents || !regen_drawing(d)) state.SkipWithError("regeneration failed");
    tk_close_drawing(d);
  }
  state.counters["segments"] = double(g_segments);
}

// The program's open of a drawing whose header states no extents: an extents pass over its start
// view, then a pass that records the lists over the view of what it found, drawing nothing
// (the first paint replays them), on the program's 10,000-unit display square.
void BM_OpenRecord(benchmark::State& state) {
  const char* path = named_drawing(state);
  if (!path) return;
  for (auto _ : state) {
    TkDrawing* d = open_named(path);
    if (!d || !tk_display_open(d, nullptr, 10000, 10000, nullptr)) {
      state.SkipWithError("the drawing did not open");
      if (d) tk_close_drawing(d);
      break;
    }
    tk_display_set_recording(d, 1);
    vec_set_extents_pass(d, 1);
    int16_t done = regen_drawing(d);
    TkViewDesc full;
    if (done && tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 10000, 10000};
      tk_display_set_view(d, &full, rect);
      done = regen_drawing(d);
    }
    vec_set_extents_pass(d, 0);
    if (!done) state.SkipWithError("regeneration failed");
    state.counters["work_units"] = double(regen_work_done());  // of the recording pass
    state.counters["list_segments"] = double(vec_list_segments(d));
    // The lists' replay at the view they were recorded for, hashed (the low 48 bits: a counter
    // holds a double).
    state.PauseTiming();
    g_hash = g_fill_hash = 0xcbf29ce484222325u;
    vec_replay(d);
    state.counters["replay_hash"] = double(g_hash & 0xFFFFFFFFFFFFu);
    state.counters["fill_hash"] = double(g_fill_hash & 0xFFFFFFFFFFFFu);
    state.ResumeTiming();
    tk_close_drawing(d);
  }
}

// A field of 200,000 bolts of two colours under a pixel (a red circle, green centre lines across
// it), single insertions scattered over a square, as the regeneration bench's field of bolts.
std::string bolt_field() {
  DxfDrawing d;
  constexpr double kSpan = 2000;
  d.extents = {0, 0, kSpan, kSpan};
  Dxf bolt;
  circle(bolt, "0", 0, 0, 0.5, 1);
  line(bolt, "0", -0.7, 0, 0.7, 0, 3);
  line(bolt, "0", 0, -0.7, 0, 0.7, 3);
  d.blocks.push_back({"BOLT", bolt});
  for (int i = 0; i < 200000; ++i)
    insert(d.entities, "0", "BOLT", std::fmod(i * 6.1803398875, kSpan), std::fmod(i * 3.7719, kSpan), 0.2);
  return d.text();
}

// The corpus's class (an ordinary drawing whole, or a class of crowded symbols) written once to a
// file of its own, removed at the end of the process; "" when it could not be written.
std::string written_corpus_drawing(const char* name) {
  static std::map<std::string, std::string> paths;
  static struct Remove {
    ~Remove() {
      for (const auto& p : paths) {
        std::remove(p.second.c_str());
        rmdir(p.second.substr(0, p.second.rfind('/')).c_str());
      }
    }
  } remove_at_exit;
  auto at = paths.find(name);
  if (at != paths.end()) return at->second;
  std::string text;
  char dir[] = "/tmp/vv-bench-XXXXXX";
  for (const OrdinaryCase& c : kOrdinaryCorpus)
    if (std::string(c.name) == name && mkdtemp(dir)) text = c.make(dir, 1.0);
  for (const CorpusCase& c : kDenseSymbolsCorpus)
    if (std::string(c.name) == name && mkdtemp(dir)) text = c.make(dir);
  for (const CorpusCase& c : kDrawnOverCorpus)
    if (std::string(c.name) == name && mkdtemp(dir)) text = c.make(dir);
  if (std::string(name) == "bolt_field" && mkdtemp(dir)) text = bolt_field();
  if (text.empty()) return "";
  const std::string file = std::string(dir) + "/drawing.dxf";
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return "";
  const bool written = std::fputs(text.c_str(), f) >= 0;
  if (std::fclose(f) != 0 || !written) return "";
  return paths[name] = file;
}

// The view at the window, on a device of width x height.
bool show_window(TkDrawing* d, const DwgWindow& w, int32_t width, int32_t height) {
  TkViewDesc v;
  if (!tk_display_get_view(d, &v)) return false;
  v.target[0] = w.x + w.width / 2;
  v.target[1] = w.y + w.height / 2;
  v.width = w.width;
  v.height = w.height;
  const int32_t rect[4] = {0, 0, width, height};
  return tk_display_set_view(d, &v, rect) != 0;
}

// The zoom steps of open_and_show, apart so that an instruction count can take them alone
// (callgrind --toggle-collect='*zoom_steps*'); how many the lists served.
[[gnu::noinline]] int zoom_steps(TkDrawing* d, const DwgWindow& window, int32_t width, int32_t height, bool* done) {
  int served = 0;
  for (double zoom : {2.0, 3.0, 8.0}) {
    if (!*done) break;
    DwgWindow in = window;
    in.width = window.width / zoom;
    in.height = window.height / zoom;
    in.x = window.x + (window.width - in.width) / 2;
    in.y = window.y + (window.height - in.height) / 2;
    *done = show_window(d, in, width, height);
    served += d->display->lists_valid != 0;
    *done = *done && regen_drawing(d) && show_window(d, window, width, height) && regen_drawing(d);
  }
  return served;
}

double processor_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// As the program opens and shows a drawing in a window of 1280 x 1024: a pass that records the
// display lists and draws nothing over three times the start window (the header's extents) on
// its 10,000-unit display square, what is under a pixel of the window taken as such, again over
// what it found when the start window was a guess; the first paint of the window of what it
// found, with the program's margin; and a redraw of that window drawn anew from the drawing (as
// after a change of layers, or the redraw the status bar offers). With zooms, then the program's
// zoom steps in 2, 3 and 8 times about the middle and back out after each, from the lists the
// redraw recorded where they serve the view (the zoom's work is the row's less that of the row
// without them).
void open_and_show(benchmark::State& state, const char* name, bool exact, bool zooms = false) {
  if (!start_once()) state.SkipWithError("the toolkit did not start");
  const std::string path = written_corpus_drawing(name);
  if (path.empty()) state.SkipWithError("the drawing could not be written");
  if (!start_once() || path.empty()) return;
  constexpr int32_t kSquare = 10000, kWidth = 1280, kHeight = 1024;
  tk_set_exact_road(exact);
  for (auto _ : state) {
    g_segments = 0;
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    if (!d || !tk_display_open(d, nullptr, kSquare, kSquare, nullptr)) {
      state.SkipWithError("the drawing did not open");
      if (d) tk_close_drawing(d);
      break;
    }
    tk_display_set_recording(d, 1);
    DwgHeaderBoxes header{};
    for (int i = 0; i < 2; ++i) {
      header.extmin[i] = d->header->extmin[i];
      header.extmax[i] = d->header->extmax[i];
      header.pextmin[i] = d->header->pextmin[i];
      header.pextmax[i] = d->header->pextmax[i];
      header.limmin[i] = d->header->limmin[i];
      header.limmax[i] = d->header->limmax[i];
    }
    DwgWindow start = StartWindow(header);
    bool guessed = StartWindowIsGuess(header);
    TkViewDesc full{};
    bool found = false, done = true;
    while (done) {
      start.x -= start.width;
      start.y -= start.height;
      start.width *= 3;
      start.height *= 3;
      show_window(d, start, kSquare, kSquare);
      vec_set_extents_pass(d, 1);
      regen_summary_pixel = std::max(1.0, kSquare / (3.0 * kWidth));
      done = regen_drawing(d) != 0;
      regen_summary_pixel = 1.0;
      vec_set_extents_pass(d, 0);
      found = done && tk_display_full_view(d, &full) != 0;
      if (!guessed || !found) break;
      guessed = false;
      double fw = 0, fh = 0;
      tk_display_get_extents_size(d, &fw, &fh);
      start = WindowOfView({{full.target[0], full.target[1]}, {full.width, full.height}}, fw, fh, false);
    }
    if (found) {
      double dw = 0, dh = 0;
      tk_display_get_extents_size(d, &dw, &dh);
      const DwgViewBox box = {{full.target[0], full.target[1]}, {full.width, full.height}};
      const DwgViewMode mode = d->header->tilemode ? kDwgModelExtents : kDwgPaperSpace;
      const DwgWindow window = OpeningWindow(box, dw, dh, mode, header);
      done = show_window(d, window, kWidth, kHeight) && regen_drawing(d);
      tk_display_invalidate(d);
      vec_set_dots_unseen(d, 1);
      done = done && show_window(d, window, kWidth, kHeight) && regen_drawing(d);
      if (zooms && done) {
        const double before = processor_seconds();
        const int served = zoom_steps(d, window, kWidth, kHeight, &done);
        state.counters["zooms_served"] = served;
        state.counters["zoom_steps_cpu_ms"] = 1000 * (processor_seconds() - before);
      }
      vec_set_dots_unseen(d, 0);
    }
    if (!found || !done) state.SkipWithError("regeneration failed");
    tk_close_drawing(d);
  }
  tk_set_exact_road(false);
  state.counters["segments"] = double(g_segments);
}

void BM_TreesTurnedFast(benchmark::State& state) { open_and_show(state, "trees_turned", false); }
void BM_TreesTurnedExact(benchmark::State& state) { open_and_show(state, "trees_turned", true); }
void BM_TreesTurnedZoomsFast(benchmark::State& state) { open_and_show(state, "trees_turned", false, true); }
void BM_TreesTurnedZoomsExact(benchmark::State& state) { open_and_show(state, "trees_turned", true, true); }
// A plan of pipes with one crowded symbol (a fitting of 300 strokes) at each crossing.
void BM_FittingsOnPipesZoomsFast(benchmark::State& state) { open_and_show(state, "fittings_on_pipes", false, true); }
void BM_FittingsOnPipesZoomsExact(benchmark::State& state) { open_and_show(state, "fittings_on_pipes", true, true); }
// An array of 500 x 400 sprinkler heads of three layers, a cell two pixels apart.
void BM_SprinklerLayersZoomsFast(benchmark::State& state) { open_and_show(state, "sprinkler_layers", false, true); }
void BM_SprinklerLayersZoomsExact(benchmark::State& state) { open_and_show(state, "sprinkler_layers", true, true); }
void BM_BoltFieldZoomsFast(benchmark::State& state) { open_and_show(state, "bolt_field", false, true); }
void BM_BoltFieldZoomsExact(benchmark::State& state) { open_and_show(state, "bolt_field", true, true); }

}  // namespace

BENCHMARK(BM_TreesTurnedFast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreesTurnedExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreesTurnedZoomsFast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreesTurnedZoomsExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FittingsOnPipesZoomsFast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FittingsOnPipesZoomsExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SprinklerLayersZoomsFast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SprinklerLayersZoomsExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BoltFieldZoomsFast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BoltFieldZoomsExact)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadRegen)->ArgName("at_extents")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
