// Load throughput of the DXF reader: the largest shared test drawing, generated drawings of
// about 50 MB, text and binary, with many entities of many kinds, a drawing of text in a
// double-byte code page in both text encodings, and a drawing named by
// VV_BENCH_DXF, opened from memory through the open road. Reports MB/s of the load, the peak of
// the toolkit's allocations against the file's size, and the time of the close apart.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/toolkit/core/counting_alloc.h"
#include "tests/toolkit/read/dxf_bench_drawing.h"
#include "tests/toolkit/read/dxf_support.h"

namespace {

// Allocations with their size in front, so the peak of live bytes is known.
using counting_alloc::live_bytes;
using counting_alloc::peak_bytes;
using counting_alloc::sized_alloc;
using counting_alloc::sized_free;

void start_once() {
  // A closed drawing's memory stays with the process, so that every iteration after the first
  // measures the load and not how the C library trims its heap: whether it gives a freed drawing
  // back to the system depends on what else the heap holds, and the first touch of fresh pages is
  // half of a load's time on some machines. The first load is reported apart, cold.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  static bool started = dxf_test::start_toolkit(sized_alloc, sized_free);
  if (!started) std::abort();
}

// Opens the drawing and closes it again; the milliseconds of the open, or -1 when it fails.
double load_once() {
  auto start = std::chrono::steady_clock::now();
  TkDrawing* d = tk_open_drawing("bench.dxf", 1, 0);
  if (!d) return -1;
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  tk_close_drawing(d);
  return took.count();
}

void load(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  start_once();
  load_test::mem_files["bench.dxf"] = bytes;
  // The first load of the process is made before the timed ones and reported apart: it is the
  // one that touches the drawing's memory for the first time, when this benchmark runs first
  // (alone, with a filter, for a true figure). In later repetitions it is warm.
  static std::map<const void*, double> cold;
  double first_ms = load_once();
  double cold_ms = cold.emplace(&bytes, first_ms).first->second;
  double peak_ratio = 0;
  double close_ms = 0;
  for (auto _ : state) {
    peak_bytes = live_bytes;
    size_t base = live_bytes;
    TkDrawing* d = tk_open_drawing("bench.dxf", 1, 0);
    if (!d) {
      std::string why = "the drawing did not load: error " + std::to_string(tk_get_last_error());
      state.SkipWithError(why.c_str());
      break;
    }
    peak_ratio = double(peak_bytes - base) / double(bytes.size());
    state.PauseTiming();
    // What was loaded, so that a load that stops early cannot pass for a fast one.
    size_t count = 0;
    for (const TkLink* l = list_first(&d->model_entities); l; l = l->next) ++count;
    state.counters["entities"] = double(count);
    // Closing is timed apart: the figure is the load's, but a close that grew slow would show.
    auto closing = std::chrono::steady_clock::now();
    tk_close_drawing(d);
    std::chrono::duration<double, std::milli> close_took = std::chrono::steady_clock::now() - closing;
    close_ms += close_took.count();
    state.ResumeTiming();
  }
  state.counters["close_ms"] = state.iterations() ? close_ms / double(state.iterations()) : 0;
  state.counters["cold_load_ms"] = cold_ms;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["peak_x_file"] = peak_ratio;
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void BM_GeneratedText(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = dxf_bench::generate(false, 50u << 20);
  load(state, bytes);
}
void BM_GeneratedBinary(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = dxf_bench::generate(true, 50u << 20);
  load(state, bytes);
}

// About 0.9 MB of TEXT entities whose strings are Chinese characters, in a drawing of the
// ANSI_936 page: written in UTF-8 as AC1021 (argument 1), which the reader turns into the page's
// codes character by character, and as AC1018 (argument 0), whose text is kept as it stands.
std::vector<uint8_t> later_release_text(bool utf8) {
  dxf_test::TextDxf f;
  f.section("HEADER").g(9, "$ACADVER").g(1, utf8 ? "AC1021" : "AC1018");
  f.g(9, "$DWGCODEPAGE").g(3, "ANSI_936").endsec();
  f.section("ENTITIES");
  std::string text;
  for (uint32_t c = 0x4E00; text.size() < 90; c += 37) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  for (int i = 0; f.out.size() < 900000; ++i) {
    f.g(0, "TEXT").g(5, std::to_string(0x100 + i)).g(8, "0").g(10, double(i)).g(20, 0.0);
    f.g(30, 0.0).g(40, 2.5).g(1, text);
  }
  f.endsec().eof();
  return std::vector<uint8_t>(f.out.begin(), f.out.end());
}

void BM_CodePageText(benchmark::State& state) {
  static const std::vector<uint8_t> utf8 = later_release_text(true);
  static const std::vector<uint8_t> plain = later_release_text(false);
  load(state, state.range(0) ? utf8 : plain);
}

// The largest DXF of the shared test data, when it is on this machine.
void BM_LargestTestFile(benchmark::State& state) {
  const char* root = std::getenv("VV_TESTDATA");
  std::string path = std::string(root ? root : "../shared/testdata") + "/dxf/example_2000.dxf";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError("shared test data not present");
    return;
  }
  static const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  load(state, bytes);
}

// A drawing named by VV_BENCH_DXF (the standard large drawing of the speed targets, kept outside
// the tree), when it is set.
void BM_NamedFile(benchmark::State& state) {
  const char* path = std::getenv("VV_BENCH_DXF");
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) {
    state.SkipWithError("VV_BENCH_DXF names no file");
    return;
  }
  static const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  load(state, bytes);
}

BENCHMARK(BM_GeneratedText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeneratedBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CodePageText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargestTestFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamedFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
