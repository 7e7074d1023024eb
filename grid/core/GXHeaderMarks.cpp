// The header marks' decision.
#include "GXHeaderMarks.h"

namespace {

// Permission bit 0x10 of a resize word keeps the dragged row or column's header unmarked.
const WORD kNoResizeMark = 0x10;

}  // namespace

// Tells whether one header cell is marked: the current cell gives a first answer, which a
// permitted boundary drag replaces.
BOOL GXIsHeaderCellMarked(const GXHEADERMARKSTATE& state, ROWCOL nRow, ROWCOL nCol,
                          const CGXCellRange& block) {
  BOOL bMarked = FALSE;
  // A current cell inside the headers marks nothing: with nHeaderRows 1, row 1 fails here and row
  // 2 passes.
  if (state.bCurrentCell && state.nCurrentRow > state.nHeaderRows &&
      state.nCurrentCol > state.nHeaderCols) {
    const BOOL bRowMark = nRow != 0 && !state.bSpecialMode3 && state.bMarkRowHeader &&
                          state.nCurrentRow >= block.top && state.nCurrentRow <= block.bottom;
    const BOOL bColMark = nCol != 0 && state.bMarkColHeader && state.nCurrentCol >= block.left &&
                          state.nCurrentCol <= block.right;
    bMarked = bRowMark || bColMark;
  }
  // While column 5 is dragged, a block over columns 4 to 6 is marked and one over 1 to 3 is not,
  // wherever the current cell is.
  if (state.nResizing == 2 && !(state.wColResize & kNoResizeMark))
    return state.nResizeIndex >= block.left && state.nResizeIndex <= block.right;
  if (state.nResizing == 1 && !(state.wRowResize & kNoResizeMark))
    return state.nResizeIndex >= block.top && state.nResizeIndex <= block.bottom;
  return bMarked;
}
