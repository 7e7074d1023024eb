// Cut, copy and paste of a grid: what a command takes (the selection, or the current cell's edit),
// which clipboard formats are written and read (text, the grid's styles, the direct-copy marker),
// and whether a paste is a clipboard paste or a direct copy or move of cells inside the grid.
// Not for: the formats themselves (GXTextDataExchangeImp.h, GXStyleDataExchangeImp.h) or the
// block copy and move (GXDirectCopyMoveCellsImp.h).
#ifndef GRID_FEATURES_GXCUTPASTEIMP_H
#define GRID_FEATURES_GXCUTPASTEIMP_H

#include "GXGridCore.h"

#include <vector>

// The block of the direct-copy marker: which process, grid parameter object and copy it stands
// for. A paste takes the remembered cells only when all three are this grid's last copy.
struct GXDirectCopyMarker {
  enum { kSize = 20 };
  static void Make(const CGXGridParam* pParam, std::vector<BYTE>& bytes);
  static BOOL Names(const CGXGridParam* pParam, const BYTE* pBytes, size_t nSize);
};

class CGXGridCutPasteImp : public CGXAbstractGridCutPasteImp {
 public:
  BOOL CanCopy(CGXGridCore* pGrid) override;
  BOOL Copy(CGXGridCore* pGrid) override;
  BOOL CopyRanges(CGXGridCore* pGrid, const CGXRangeList& list) override;
  BOOL CopyTextToClipboard(CGXGridCore* pGrid, const CGXRangeList& list) override;
  BOOL CopyStylesToClipboard(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bComposed) override;
  BOOL CanCut(CGXGridCore* pGrid) override;
  BOOL Cut(CGXGridCore* pGrid) override;
  BOOL CutRanges(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bStyles) override;
  BOOL CanPaste(CGXGridCore* pGrid) override;
  BOOL HasPastableFormat(CGXGridCore* pGrid) override;
  BOOL Paste(CGXGridCore* pGrid) override;
  BOOL PasteCopiedCells(CGXGridCore* pGrid, const CGXCellRange& target) override;
  BOOL PasteFromClipboard(CGXGridCore* pGrid, const CGXCellRange& target) override;
  BOOL ConfirmSizeMismatch(CGXGridCore* pGrid) override;
};

// The registered clipboard formats of the grid's styles and of the direct-copy marker.
UINT GXGetStylesClipboardFormat();
UINT GXGetDirectCopyClipboardFormat();

#endif  // GRID_FEATURES_GXCUTPASTEIMP_H
