// Fuzzing the reader of DWG files of AC1002 to AC1009: arbitrary bytes are opened as a drawing
// from a file in memory through tk_open_drawing, so the file check, the header, every table,
// the entity and block walks and the extended data meet hostile files. After a load the
// viewport-entity headers are walked too. Any open must end in a drawing or a clean error with
// no file left open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/toolkit/read/dwg_old_support.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg_old_file.h"
#include "toolkit/read/dwg_old_tables.h"

namespace {

void quiet(int16_t) {}

bool start() {
  if (!dxf_test::start_toolkit()) return false;
  tk_set_error_callback(quiet);
  return true;
}

void walk_viewport_headers(TkDrawing* d) {
  if (d->version > TK_VERSION_AC1009 || !d->reader_state) return;
  d->file = file_open("fuzz.dwg");
  if (!d->file) return;
  if (dwg_old_begin_vpent_headers(d)) {
    int32_t count = d->record_counts[TK_COUNT_VPENT_HEADER];
    TkViewportEntityHeader h;
    for (int32_t i = 0; i < count && i < 64; ++i)
      if (!dwg_old_read_vpent_header(d, &h)) break;
  }
  file_close(d->file);
  d->file = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  if (!started) std::abort();
  load_test::mem_files["fuzz.dwg"].assign(data, data + size);
  TkDrawing* d = tk_open_drawing("fuzz.dwg", 0, 0);
  if (d) {
    walk_viewport_headers(d);
    tk_close_drawing(d);
  }
  if (!load_test::open_files.empty()) std::abort();
  return 0;
}
