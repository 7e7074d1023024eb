// The device the display fuzz targets draw into: it takes every call of the drawing slots and
// reads every fill point handed over, so that a fill that reaches past its points shows under
// the sanitizers.
#pragma once

#include <cstdint>

#include "toolkit/core/display_block.h"

namespace fuzz_device {

inline void take_xy(int32_t, int32_t, TkUserData) {}
inline void read_fill(const int16_t* range, const int32_t* points, TkUserData) {
  volatile int32_t sum = 0;
  for (int i = range[0]; i <= range[1]; ++i) sum = sum + points[2 * i] + points[2 * i + 1];
}
inline void take_colour(int16_t, TkUserData) {}

inline void install() {
  tk_set_moveto_callback(take_xy);
  tk_set_lineto_callback(take_xy);
  tk_set_fill_polygon_callback(read_fill);
  tk_set_color_callback(take_colour);
}

}  // namespace fuzz_device
