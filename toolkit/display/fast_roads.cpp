// The switches of display generation's approximations (see fast_roads.h).
#include "toolkit/display/fast_roads.h"

TkFastRoads tk_fast_roads = {1, 1, 1, 1};

void tk_set_exact_road(bool exact) {
  const uint8_t on = exact ? 0 : 1;
  tk_fast_roads = {on, on, on, on};
}
