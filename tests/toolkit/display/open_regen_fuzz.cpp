// Fuzzing display generation over whatever the readers make of arbitrary bytes: the bytes are
// opened from memory through the same open road as a file on disk (as a DWG when they start like
// one, else as a DXF, text or binary as the bytes say), and the drawing that loads is regenerated
// in its own space and in model space into a callback block that reads every fill point, in the
// view the file keeps and, as the program draws it, in the view that shows the whole drawing.
// Every load and regeneration must end, without a crash or an over-read, within what a user's
// machine gives one pass (the fuzzer's time and memory limits: the regeneration's own bound ends
// a drawing that asks for too much), and leave nothing open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/toolkit/read/dxf_support.h"
#include "tests/toolkit/display/fuzz_device.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/hdr.h"
#include "toolkit/display/regen.h"

namespace {

bool start() {
  if (!dxf_test::start_toolkit() || tk_init() != 1) return false;
  fuzz_device::install();
  // The bounds of one regeneration on the machine the fuzzer stands for: it gives an input 2 s
  // and 512 MB, and a unit of work costs up to 5 microseconds in this build, so each of the
  // two passes may do 100,000 units beside the reading; its display lists (none are recorded
  // here) 128 MB.
  tk_set_regen_limits(100000, uint64_t(128) << 20);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  if (!started) std::abort();
  if (size == 0) return 0;
  bool dwg = size >= 4 && std::memcmp(data, "AC10", 4) == 0;
  TkDrawing* d = dxf_test::open_bytes(std::vector<uint8_t>(data, data + size),
                                      dwg ? "fuzz.dwg" : "fuzz.dxf");
  if (!load_test::open_files.empty()) std::abort();
  if (!d) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    int16_t tilemode = d->header ? d->header->tilemode : 1;
    if (pass == 1 && d->header) d->header->tilemode = 1;
    int16_t opened = tk_display_open(d, nullptr, 1000, 800, nullptr);
    if (d->header) d->header->tilemode = tilemode;
    if (!opened) continue;
    regen_drawing(d);
    // As the program does: the drawing is drawn again in the view that shows it whole, where
    // its fills cover the view instead of lying outside the one the file kept.
    TkViewDesc full{};
    if (regen_continue && tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 1000, 800};
      tk_display_set_view(d, &full, rect);
      regen_drawing(d);
    }
    tk_display_close(d);
  }
  tk_close_drawing(d);
  return 0;
}
