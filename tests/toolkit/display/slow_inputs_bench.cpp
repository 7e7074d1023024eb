// Benchmark of the small files that once held the program for seconds (tests/support/SlowInputs.h):
// each is written into a temporary folder and taken, in a process of its own so that its peak
// memory is its own, along the renderer's part of the program's open: the file read (an HP-GL
// plot converted as the program converts it), an extents pass, the pass that records the display
// lists over the view of what that found, and the lists' replay; then a whole redraw (the lists
// recorded anew and replayed). Prints per file the processor time of each step and in all, the
// process's peak resident size, and whether the pass ended at its bound ("too complex"), with the work it counted and the fills it drew row by row.
// The figures the program is held to: 2 s of processor time and 512 MB a file. At the end, each
// input of four times the count of another of its kind (the growth rows) is printed with how
// many times that one's processor time (the whole of its process, the least of three runs) it
// took, which is to stay within about five: every count a file sets is found in a few steps,
// not by a walk. Each file's line ends with a digest of what the replay and the whole redraw
// handed over, so that a build made faster can be held to the same output.
//   slow_inputs_bench [NAME...]   (no NAME: every input; a NAME picks the inputs it is part of)
//   slow_inputs_bench PATH        (the one file at PATH, which holds a '/')
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "SlowInputs.h"
#include "tests/toolkit/display/bench_start.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/display/font.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/read/readers.h"
#include "vector/model/Tavelo.h"

namespace {

uint64_t g_segments = 0, g_fills = 0;
// A digest of what the replay handed over, in order, so that a faster build can be held to the
// same output as the one before it (FNV-1a over the coordinates, a word at a time: the bench's
// figures include it).
uint64_t g_digest = 0;
void digest(int32_t v) { g_digest = (g_digest ^ uint32_t(v)) * 1099511628211u; }
void count_move(int32_t x, int32_t y, TkUserData) {
  digest(x);
  digest(y);
}
void count_line(int32_t x, int32_t y, TkUserData) {
  ++g_segments;
  digest(x);
  digest(y);
}
void count_fill(const int16_t* range, const int32_t* points, TkUserData) {
  ++g_fills;
  for (int i = 2 * range[0]; i <= 2 * range[1] + 1; ++i) digest(points[i]);
}
// The program's device fills a set of loops by parity in one call.
void count_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
  ++g_fills;
  for (int32_t k = 0, at = 0; k < loops; at += counts[k++])
    for (int32_t i = 0; i < 2 * counts[k]; ++i) digest(points[2 * at + i]);
}
void count_colour(int16_t, TkUserData) {}

// Shape fonts an input names are written beside it, and each input is taken in that folder:
// the toolkit opens a font by the name in capitals that the look-up gives, which a folder name
// in small letters would not survive here.
void find_font(const char* name, char* out, TkUserData) {
  std::snprintf(out, TK_PATH_MAX, "%s", name);
}

double children_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The file taken along the program's road in this process; prints one line.
int run_one(const std::string& path) {
  if (!display_bench::start_toolkit(count_move, count_line, count_fill, count_colour)) {
    std::printf("  the toolkit did not start\n");
    return 1;
  }
  tk_set_fill_loops_callback(count_loops);
  tk_set_find_shape_font_callback(find_font);
  const double t0 = cpu_ms();
  TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
  if (!d) {
    int status = 0;
    d = ConvertHpglFile(path.c_str(), nullptr, &status);
  }
  if (!d || !tk_display_open(d, nullptr, 10000, 10000, nullptr)) {
    std::printf("  did not open\n");
    return 1;
  }
  const double t1 = cpu_ms();
  tk_display_set_recording(d, 1);
  vec_set_extents_pass(d, 1);
  int16_t done = regen_drawing(d);
  bool too_complex = regen_too_complex() != 0;
  uint64_t work = regen_work_done();
  uint32_t by_rows = tk_regen.fills_by_rows;
  const double t2 = cpu_ms();
  TkViewDesc full;
  if (done && tk_display_full_view(d, &full)) {
    const int32_t rect[4] = {0, 0, 10000, 10000};
    tk_display_set_view(d, &full, rect);
    done = regen_drawing(d);
    too_complex = too_complex || regen_too_complex();
    work += regen_work_done();
    by_rows += tk_regen.fills_by_rows;
  }
  vec_set_extents_pass(d, 0);
  const double t3 = cpu_ms();
  g_segments = g_fills = 0;  // the recorder hands over what it records as well
  g_digest = 14695981039346656037u;
  vec_replay(d);
  const double t4 = cpu_ms();
  const uint64_t segments = g_segments, fills = g_fills, replayed = g_digest;
  // The whole view drawn again from the drawing, as the program draws it when what it shows
  // changed: the lists recorded anew.
  tk_display_invalidate(d);
  g_digest = 14695981039346656037u;
  vec_set_extents_pass(d, 1);
  regen_drawing(d);
  vec_set_extents_pass(d, 0);
  vec_replay(d);
  const double t5 = cpu_ms();
  const uint64_t redrawn = g_digest;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("  open %.0f ms, extents pass %.0f ms, recording pass %.0f ms, replay %.0f ms: "
              "%.0f ms of processor time; whole redraw %.0f ms; peak %.0f MB%s\n"
              "  work %.1f million units, %u fills by rows, %llu segments and %llu fills replayed%s\n"
              "  digest of the output: replay %016llx, whole redraw %016llx\n",
              t1 - t0, t2 - t1, t3 - t2, t4 - t3, t4 - t0, t5 - t4, u.ru_maxrss / 1024.0,
              too_complex ? "; too complex (told)" : "", work / 1e6, by_rows,
              (unsigned long long)segments, (unsigned long long)fills,
              done ? "" : "; the pass failed", (unsigned long long)replayed,
              (unsigned long long)redrawn);
  tk_close_drawing(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/";
  struct Done {
    const vvtest::SlowInput* input;
    double ms;
  };
  std::vector<Done> done;
  // A NAME that is a file's path: that file alone, taken the same way (an ordinary drawing held
  // beside the slow inputs: the standard large drawing, a drawing of another program).
  if (argc == 2 && access(argv[1], R_OK) == 0 && std::strchr(argv[1], '/')) {
    std::printf("%s\n", argv[1]);
    std::fflush(stdout);
    return run_one(argv[1]);
  }
  const std::vector<vvtest::SlowInput> inputs = vvtest::SlowInputs();
  for (const vvtest::SlowInput& input : inputs) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || input.name.find(argv[i]) != std::string::npos;
    if (!wanted) continue;
    const std::string path = vvtest::WriteSlowInput(input, folder);
    if (path.empty()) {
      std::printf("%s: could not be written\n", input.name.c_str());
      continue;
    }
    std::printf("%s\n", input.name.c_str());
    std::fflush(stdout);
    // A growth row's time is the least of three runs: one run on a busy machine can take half
    // as long again, which would hide or feign the growth the row is there to show. The later
    // runs print nothing.
    bool growth = false;
    for (const vvtest::SlowInput& other : inputs)
      growth = growth || (other.write == input.write && other.variant == input.variant &&
                          (int64_t(other.count) * 4 == input.count ||
                           int64_t(input.count) * 4 == other.count));
    double least = -1;
    for (int run = 0; run < (growth ? 3 : 1); ++run) {
      const pid_t child = fork();
      if (child == 0) {
        if (run > 0 && !std::freopen("/dev/null", "w", stdout)) _exit(1);
        std::fflush(stdout);
        alarm(300);  // a file that takes this long is reported as killed
        if (chdir(folder.c_str()) != 0) _exit(1);
        const int rc = run_one(path);
        std::fflush(stdout);
        _exit(rc);
      }
      const double before = children_cpu_ms();
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child) {
        std::printf("  could not be run\n");
        break;
      }
      if (WIFSIGNALED(status)) {
        std::printf("  ended by signal %d\n", WTERMSIG(status));
        break;
      }
      // The whole child: open, passes, replay and the whole redraw.
      const double ms = children_cpu_ms() - before;
      if (least < 0 || ms < least) least = ms;
    }
    if (least >= 0) done.push_back({&input, least});
    std::fflush(stdout);
    vvtest::RemoveSlowInput(input, path);
  }
  // Each input of four times the count of another of its kind, against that one.
  for (const Done& large : done)
    for (const Done& small : done)
      if (small.input->write == large.input->write && small.input->variant == large.input->variant &&
          int64_t(small.input->count) * 4 == large.input->count) {
        const double base = small.ms > 1 ? small.ms : 1;
        std::printf("growth: %s against %s: %.1f times the processor time (%.0f ms against %.0f)%s\n",
                    large.input->name.c_str(), small.input->name.c_str(), large.ms / base,
                    large.ms, small.ms, large.ms > 5 * base ? "; over 5" : "");
      }
  return 0;
}
