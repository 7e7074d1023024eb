// Whether one HP-GL solid fill lies wholly within another: the weighing behind the converter's
// fast road that leaves out a fill painted over, or painted again, in its own colour. The answer
// is exact on the plotter's integer coordinates (thousandths of a plotter unit), touching and
// collinear edges included, and errs only towards "not within": whatever cannot be weighed
// exactly, or within the steps allowed, is kept.
// Not for: deciding when a fill may be left out (the converter knows what was drawn between two
// fills and whether the fast road is taken), nor drawing anything.
#pragma once

#include <cstddef>
#include <vector>

#include "vector/model/Hpgl.h"

// Whether every point that the fill of `inner` paints (its buffer's line segments, any number of
// closed sub-polygons, by any fill rule) is a point of the closed region of `outer` (one closed
// sub-polygon of line segments that neither crosses nor touches itself; a slit that runs out and
// back along itself, as a wedge of a whole turn has, encloses nothing and is passed over). False
// when either holds an arc, a point that is no whole number of thousandths of a unit, or more
// than `most_steps` steps of weighing would be needed.
bool HpglFillWithin(const std::vector<HpglPoint>& outer, const std::vector<HpglPoint>& inner,
                    size_t most_steps);
