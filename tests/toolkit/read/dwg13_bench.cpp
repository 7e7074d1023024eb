// Opening DWG files of AC1012 to AC1015: time and peak memory of the open (file header, header
// variables, preview, object map, control objects) followed by a pass that looks up every object
// of the map and reads the start of its frame, on the largest shared test file and on a built
// file with a large object map. Bytes per second count the whole file; the peak is the toolkit's
// largest live allocation total during one open, reported against the file size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwg13_fixture.h"
#include "tests/support/TestData.h"
#include "tests/toolkit/core/counting_alloc.h"
#include "tests/toolkit/core/init_data_support.h"
#include "tests/toolkit/core/load_support.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/dwg13_file.h"

namespace {

using counting_alloc::live_bytes;
using counting_alloc::peak_bytes;
int64_t objects_read = 0;

bool start() {
  core_test::serve_init_data(core_test::builtin_init_data());
  load_test::use_memory_files(counting_alloc::sized_alloc, counting_alloc::sized_free);
  uint16_t status = 0;
  return tk_init_core(nullptr, 1, &status) == 1;
}

// One open and object pass; false when the file does not open.
bool open_and_walk(const char* name) {
  auto* d = static_cast<TkDrawing*>(mem_alloc(sizeof(TkDrawing)));
  std::memset(d, 0, sizeof *d);
  d->header = static_cast<TkHeader*>(mem_alloc(sizeof(TkHeader)));
  header_set_defaults(d->header);
  d->file = file_open(name);
  const std::vector<uint8_t>& bytes = load_test::mem_files[name];
  char v[7] = {0};
  std::memcpy(v, bytes.data(), 6);
  d->version = tk_version_from_string(v);
  bool ok = d->file && dwg_open_check(d) == 1;
  if (ok) {
    Dwg13File* f = dwg13_file(d);
    std::vector<TkHandle> handles(size_t(f->map_count));
    handles.resize(size_t(dwg13_map_handles(d, handles.data(), f->map_count)));
    for (TkHandle& h : handles) {
      if (dwg_objmap_seek(d, &h) && dwg13_open_object_window(d)) {
        ++objects_read;
        TkBitReader* b = f->bits;
        bits_read_short(b);
        if (d->version >= TK_VERSION_AC1015) bits_read_raw_long(b);
        bits_read_handle(b, &h);
      }
    }
  }
  if (d->file) file_close(d->file);
  d->file = nullptr;
  tk_close_drawing(d);
  return ok;
}

void run(benchmark::State& state, const char* name) {
  static bool started = start();
  if (!started) {
    state.SkipWithError("toolkit did not start");
    return;
  }
  size_t size = load_test::mem_files[name].size();
  for (auto _ : state) {
    objects_read = 0;
    peak_bytes = live_bytes;
    size_t base = live_bytes;
    if (!open_and_walk(name)) {
      state.SkipWithError("file did not open");
      return;
    }
    state.counters["peak_bytes"] = double(peak_bytes - base);
    state.counters["objects"] = double(objects_read);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.counters["peak_per_file_byte"] = state.counters["peak_bytes"] / double(size);
  state.counters["file_bytes"] = double(size);
}

void BM_LargestSharedFile(benchmark::State& state) {
  std::string best;
  std::vector<unsigned char> best_bytes;
  for (const std::string& name : vvtest::TestDataFiles("dwg")) {
    std::vector<unsigned char> bytes;
    if (name.size() < 4 || name.substr(name.size() - 4) != ".dwg" ||
        !vvtest::ReadWholeFile(vvtest::TestDataPath("dwg/" + name), bytes) || bytes.size() < 6)
      continue;
    std::string v(bytes.begin(), bytes.begin() + 6);
    if ((v == "AC1012" || v == "AC1014" || v == "AC1015") && bytes.size() > best_bytes.size())
      best = name, best_bytes = bytes;
  }
  if (best.empty()) {
    state.SkipWithError("shared test data not present");
    return;
  }
  state.SetLabel(best);
  load_test::mem_files["largest.dwg"].assign(best_bytes.begin(), best_bytes.end());
  run(state, "largest.dwg");
}
BENCHMARK(BM_LargestSharedFile)->Unit(benchmark::kMillisecond);

// A built file whose map names 300,000 objects over the ten control objects.
void BM_BuiltFileWithLargeMap(benchmark::State& state) {
  dwg13_fixture::Layout s;
  s.extra_map_entries = 300000;
  s.bmp = std::vector<uint8_t>(200000, 0x42);
  load_test::mem_files["built.dwg"] = dwg13_fixture::build(s);
  run(state, "built.dwg");
}
BENCHMARK(BM_BuiltFileWithLargeMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
