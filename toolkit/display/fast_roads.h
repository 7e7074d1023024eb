// The approximations display generation takes so that large drawings draw fast, each behind one
// switch. With every switch off a pass takes the exact road: every entity, insertion and fill is
// drawn as it is. Tests draw ordinary drawings both ways and hold that
// the fast roads draw what the exact road draws. Which approximations exist and what each may
// change is said at its field; the routines that take them read the switches, nothing else does.
#pragma once

#include <cstdint>

struct TkFastRoads {
  // Insertions and array cells of a pixel or two at the view drawn as the exact road draws one
  // of them, placed for each (regen_stamp.h); arrays closer than a pixel both ways of a block of
  // one colour, past a few thousand lines, as their filled area (a pixel off the cells' lines at
  // its edges), and texts smaller than a pixel as dots: from a measure of what their block covers.
  uint8_t subpixel_cull;
  // A fill handed to the device whole only when its filling is reckoned cheap enough; off, every
  // fill goes to the device whole, whatever it costs.
  uint8_t device_estimate;
  // HP-GL: a solid fill that the next fill of its pen covers whole is left out.
  uint8_t covered_fills;
  // The lines of a hatch's pattern, the dashes along them and the repetitions of a linetype's
  // pattern that lie wholly outside every viewport's rectangle are stepped over by their number
  // instead of walked one by one (the first and last ink of each line and segment still walked
  // while the extents are found): a pattern costs what the view shows of it.
  uint8_t unseen_pieces;
};

// Every switch on: what the program draws with.
extern TkFastRoads tk_fast_roads;

// All switches off (true) or all on (false).
void tk_set_exact_road(bool exact);
