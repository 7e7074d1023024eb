// Painting a set of loops by their parity (holes and crossings) in bands of device rows, with a
// look at the queue between bands: one GDI call for a plate of 100,000 holes is most of a
// second of the device's work and hundreds of megabytes of its edges. Not for single polygons.
#pragma once

#include <windows.h>

// Fills the loops (`sizes` points each, device points of an MM_TEXT device context) with the
// brush and pen selected in `dc`, by the ALTERNATE rule, as one PolyPolygon call paints them.
// Loops that hold more than `bandPoints` points in all go in bands of rows: each band is painted
// with the loops whose rows, widened by `margin` (the pen's reach), come near it, the rows outside
// it clipped away; a row's parity is that of the edges across it alone, so the bands paint the
// pixels the one call paints. `look` is called between bands with the rows painted so far of
// all the loops' rows (for the pass's progress); once it answers TRUE the rest is left unpainted
// and FALSE returned. Where bands would not pay (loops that each span most rows,
// as rings about one centre) the set goes in one call.
BOOL DwgPaintLoopsInBands(HDC dc, const POINT* points, const INT* sizes, int loops, int margin,
                          size_t bandPoints, BOOL (*look)(LONG rowsDone, LONG rows));
