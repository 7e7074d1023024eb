// What the merged and the floating cells share in working out their spans: the stores each mode
// needs, the walk over the cells of an area (every cell, or only the rows and column runs that a
// delayed-range pool still holds) and the changed area the caller redraws.
// Not for: the pools themselves (GXSpanCellPool.h) or what a span is (the two features).
#ifndef GRID_FEATURES_GXSPANWALK_H
#define GRID_FEATURES_GXSPANWALK_H

#include "GXGridCore.h"
#include "GXSpanCellPool.h"

#include <functional>
#include <initializer_list>

// Makes the span-cell pools in the given slots of the parameter object where they are missing,
// and, with a delayed-range slot (not -1), that pool too (a mode may be set without its stores,
// as a stored layout may hold it); TRUE when the delayed-range pool was made now.
BOOL GXEnsureSpanStores(CGXGridParam* pParam, std::initializer_list<int> spanSlots, int nDelayedSlot);

// Grows the changed area (when one is given) by the range; an invalid area becomes the range.
void GXGrowChangedArea(CGXCellRange* pChanged, const CGXCellRange& range);

// Visits the cells of the area row by row, left to right: with a pending pool only the rows and
// column runs it reports as pending for the area (they are marked done), else every cell. The
// parameter's lock-updates switch is set during the walk. TRUE when a visit reported a change.
BOOL GXWalkSpanArea(CGXGridParam* pParam, CGXDelayedRangePool* pPending, const CGXCellRange& area,
                    const std::function<BOOL(ROWCOL nRow, ROWCOL nCol)>& visit);

// Widens the range (its cells within the grid's counts) by every area that the lookup finds for
// one of its cells, following the range as it grows, until no cell adds anything.
void GXExpandRangeToSpans(CGXGridCore* pGrid, CGXCellRange& range,
                          const std::function<BOOL(ROWCOL nRow, ROWCOL nCol, CGXCellRange& area)>& lookup);

// Tells the other views of the grid's parameter object of a change to spanned cells or to the
// selection frame (a hint code of GXUpdateHintImp.h with the range's corners and the flags), when
// the grid sends hints. Nothing while the grid prints: what printing works out is its own.
void GXSendSpanHint(CGXGridCore* pGrid, UINT nCode, const CGXCellRange& range, UINT flags);

// Redraws the range, grown to the span the lookup finds at its top left cell (unless updates are
// locked), and with bHint tells the other views with the hint code.
void GXRedrawSpanRange(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint, UINT nHintCode,
                       const std::function<BOOL(ROWCOL nRow, ROWCOL nCol, CGXCellRange& area)>& lookup);

#endif  // GRID_FEATURES_GXSPANWALK_H
