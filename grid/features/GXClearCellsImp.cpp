// Clearing cells (GXClearCellsImp.h).
#include "GXClearCellsImp.h"

#include "GXExchangeFeatures.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <algorithm>

namespace {

// Empties cells of a grid, either the text they show or their stored styles, as one transaction
// that runs as a long operation. The entry for the selection only collects ranges and hands them
// on to the grid. The clearing itself clips those ranges to the cells behind the headers, splits
// them into row and column spans and works block by block. Styles are replaced a block at a time,
// values cell by cell. Two flags, one for a failed store and one for an abort, end the loops, and
// the transaction is committed in either case.
const char* const kClearCellsText = "Clear Cells";

}  // namespace

BOOL CGXGridClearCellsImp::CanClearCells(CGXGridCore* pGrid) {
  // A read-only grid refuses before the selection is even looked at.
  if (pGrid->IsReadOnly())
    return FALSE;
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam != nullptr && !pParam->m_selection.IsEmpty())
    return TRUE;
  return pGrid->IsCurrentCell((ROWCOL)-1, (ROWCOL)-1);
}

BOOL CGXGridClearCellsImp::ClearSelectedCells(CGXGridCore* pGrid, BOOL bStyles) {
  CGXLongOperation op;
  CGXRangeList list;
  pGrid->GetSelectedRanges(list, TRUE);
  return pGrid->ClearCells(list, bStyles);
}

BOOL CGXGridClearCellsImp::ClearCells(CGXGridCore* pGrid, const CGXRangeList& listIn, BOOL bStyles) {
  // Tested before BeginTrans, so that this early return leaves no transaction open.
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  const CString sText = GXExchangeText(gxTextClearCells, kClearCellsText);
  pGrid->BeginTrans(sText);
  CGXLongOperation op;
  op.SetStatusText(sText);
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  pLong->bCancelAllowed = TRUE;
  pLong->nTextLevelLimit = pLong->nLevel - 1;

  const ROWCOL nFirstRow = pGrid->GetHeaderRows() + 1, nFirstCol = pGrid->GetHeaderCols() + 1;
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  CGXRangeList list;
  for (POSITION pos = listIn.GetHeadPosition(); pos != nullptr;) {
    CGXCellRange range = *listIn.GetRangeAt(pos);
    listIn.GetNext(pos);
    if (!range.IsValid())
      continue;
    range.ExpandToCells(nFirstRow, nFirstCol, nRows, nCols);
    // Header cells are never cleared, and nothing past the grid's last row or column.
    range.top = std::max(range.top, nFirstRow);
    range.left = std::max(range.left, nFirstCol);
    range.bottom = std::min(range.bottom, nRows);
    range.right = std::min(range.right, nCols);
    // Clipping turns a range that lies wholly outside the cells inside out, and it is dropped
    // here. With one header row nFirstRow is 2, so a range on rows 0 to 1 ends with top 2 and
    // bottom 1.
    if (range.top <= range.bottom && range.left <= range.right)
      list.AddRange(range);
  }
  CDWordArray rowFirsts, rowLasts, colFirsts, colLasts;
  list.GetRowSpans(nRows, rowFirsts, rowLasts, TRUE);
  list.GetColSpans(nCols, colFirsts, colLasts, TRUE);

  BOOL bFailed = FALSE, bAborted = FALSE;
  auto checkAbort = [&]() {
    BOOL bAbort = FALSE;
    if (op.CheckAbort(&bAbort) && bAbort)
      bAborted = TRUE;
  };
  for (int rs = 0; rs < rowFirsts.GetSize() && !bFailed && !bAborted; ++rs) {
    for (int cs = 0; cs < colFirsts.GetSize() && !bFailed && !bAborted; ++cs) {
      const CGXCellRange block(rowFirsts[rs], colFirsts[cs], rowLasts[rs], colLasts[cs]);
      if (CGXData* pData = pParam->GetData())
        pData->AddRecalcRange(block);
      if (bStyles) {
        // One null entry stands for each cell of the block: 3 rows by 4 columns give 12.
        CObArray empty;
        empty.SetSize((int)((unsigned long long)(block.bottom - block.top + 1) * (block.right - block.left + 1)));
        if (!pGrid->SetStyleRangeEx(block, nullptr, CGXStyle::modeCopy, 0, &empty, GX_UPDATENOW, gxDo))
          bFailed = TRUE;
        else
          checkAbort();
        continue;
      }
      for (ROWCOL r = block.top; r <= block.bottom && !bFailed && !bAborted; ++r) {
        for (ROWCOL c = block.left; c <= block.right && !bFailed && !bAborted; ++c) {
          CGXStyle style;
          pGrid->ComposeStyleRowCol(r, c, style);
          CGXControl* pControl = pGrid->GetRegisteredControl(style);
          // The control has the first say on what a cell shows; the style's plain value counts
          // only where no control is registered.
          const CString sText = pControl != nullptr ? pControl->GetControlText(r, c, style) : style.GetValue();
          // Cells that show nothing already are left alone: no undo entry for them.
          if (!sText.IsEmpty()) {
            const BOOL bStored = pControl != nullptr
                                     ? pControl->SetControlText(r, c, "", GX_INVALIDATE, &style)
                                     : pGrid->SetValueRange(CGXCellRange(r, c, r, c), "", GX_INVALIDATE);
            if (!bStored)
              bFailed = TRUE;
          }
          if (!bFailed)
            checkAbort();
          // Leaving before the increment keeps c from wrapping to 0 when the last column is the
          // largest ROWCOL; the row loop does the same.
          if (c == block.right)
            break;
        }
        if (r == block.bottom)
          break;
      }
    }
  }
  pGrid->CommitTrans();
  pGrid->Redraw(GX_INVALIDATE);
  return !bFailed && !bAborted;
}
