// The toolkit started as the program starts it (its built-in start-up data, the file readers,
// the display's hooks and fonts) with the benchmark's own four drawing slots: for the
// benchmarks that open drawings from their files.
#pragma once

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/display/font.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"

namespace display_bench {

inline bool start_toolkit(TkMoveToFn move, TkLineToFn line, TkFillPolygonFn fill, TkColorFn colour) {
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  if (!tk_init_core(nullptr, 1, &status) || !tk_install_file_readers() || !tk_init()) return false;
  regen_install_core_hooks();
  font_install_hooks();
  tk_set_moveto_callback(move);
  tk_set_lineto_callback(line);
  tk_set_fill_polygon_callback(fill);
  tk_set_color_callback(colour);
  return true;
}

}  // namespace display_bench
