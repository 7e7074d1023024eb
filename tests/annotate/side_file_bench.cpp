// Benchmark of naming a side file through the annotation folder's index, by hand: the first open
// of a new drawing in a folder of 1,000 side files whose index is sound (every file named), an open
// of a drawing it knows, and the first open in the same folder with the index lost (every file's
// drawing to be found again, once).
#include <benchmark/benchmark.h>

#include <string>

#include "AnnLayer.h"
#include "AnnObj.h"
#include "VlrTestHost.h"

namespace {

const int kSideFiles = 1000;

// A folder of kSideFiles side files of drawings named scan0001.tif in as many folders, each with
// a line, and their index.
struct Folder {
  fs::path dir = fs::temp_directory_path() / "vv_side_file_bench";
  std::string notes = (dir / "notes").string() + "/";
  CTestHost host;
  Folder() {
    fs::remove_all(dir);
    fs::create_directories(dir / "notes");
    SetVlrHost(&host);
    for (int i = 0; i < kSideFiles; ++i) {
      const std::string drawing = (dir / ("sheets" + std::to_string(i)) / "scan0001.tif").string();
      CVlr set(drawing.c_str(), TRUE, notes.c_str());
      set.Load();
      set.Add(new CAnnLine(RECT{i, i, i + 1, i + 1}, set.GetLayer(0), 0));
      set.Save(TRUE);
    }
  }
  ~Folder() {
    SetVlrHost(nullptr);
    fs::remove_all(dir);
  }
};

// Each run names a drawing the index has not seen; the index grows by one entry a run.
void BM_FirstOpenSoundIndex(benchmark::State& state) {
  Folder folder;
  int n = 0;
  for (auto _ : state) {
    const std::string drawing = (folder.dir / ("new" + std::to_string(n++)) / "scan0001.tif").string();
    benchmark::DoNotOptimize(VlrSideFileName(drawing.c_str(), TRUE, folder.notes.c_str(), folder.host));
  }
}
BENCHMARK(BM_FirstOpenSoundIndex)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each run opens a drawing the index knows: a sound entry costs no lock, only the look for side
// files of the drawing that no entry names (the folder's listing).
void BM_OpenKnownDrawing(benchmark::State& state) {
  Folder folder;
  int n = 0;
  for (auto _ : state) {
    const std::string drawing =
        (folder.dir / ("sheets" + std::to_string(n++ % kSideFiles)) / "scan0001.tif").string();
    benchmark::DoNotOptimize(VlrSideFileName(drawing.c_str(), TRUE, folder.notes.c_str(), folder.host));
  }
}
BENCHMARK(BM_OpenKnownDrawing)->Unit(benchmark::kMillisecond)->Iterations(20);

// The index lost: the first open reads the folder's side files and gives each back to its
// drawing; the open after it costs what a sound index costs.
void BM_FirstOpenIndexLost(benchmark::State& state) {
  Folder folder;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder.notes + kVlrIndexName);
    state.ResumeTiming();
    const std::string drawing = (folder.dir / ("new" + std::to_string(n++)) / "scan0001.tif").string();
    benchmark::DoNotOptimize(VlrSideFileName(drawing.c_str(), TRUE, folder.notes.c_str(), folder.host));
  }
}
BENCHMARK(BM_FirstOpenIndexLost)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two copies of one drawing's side file, each adding n lines on n layers of its own under the
// same ids, saved one after the other: the second save merges the first's work (its objects
// found by their bytes, its own layers moved to free ids). Run at n and 4n: the merge is to
// grow with n, not with n squared.
void BM_MergeOfTwoCopies(benchmark::State& state) {
  const int n = int(state.range(0));
  const fs::path dir = fs::temp_directory_path() / "vv_side_file_merge_bench";
  CTestHost host;
  SetVlrHost(&host);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string drawing = (dir / "plan.tif").string();
    CVlr first(drawing.c_str(), FALSE, ""), second(drawing.c_str(), FALSE, "");
    first.Load();
    second.Load();
    for (CVlr* set : {&first, &second}) {
      const char* own = set == &first ? "a" : "b";
      for (int i = 0; i < n; ++i) {
        const WORD id = WORD(i + 1);
        set->SetLayer(id, new CAnnLayer(("L" + std::to_string(i) + own).c_str(), 0x000000FF, 1));
        set->Add(new CAnnLine(RECT{i, *own == 'a' ? 0 : 1, i + 1, 2}, set->GetLayer(id), id));
      }
    }
    first.Save(TRUE);
    state.ResumeTiming();
    second.Save(TRUE);
    state.PauseTiming();
    state.counters["merged"] = second.m_nMergedObjects;
    state.ResumeTiming();
  }
  SetVlrHost(nullptr);
  fs::remove_all(dir);
}
BENCHMARK(BM_MergeOfTwoCopies)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
