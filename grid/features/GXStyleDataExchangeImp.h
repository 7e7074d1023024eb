// The grid's styles exchange format: a block of cells as the number of rows and columns and one
// object array of their styles (row by row, null for a cell without one), in the framework's
// archive forms; and such a block read back into a grid.
// Not for: the clipboard (GXCutPasteImp.h) or the text format (GXTextDataExchangeImp.h).
#ifndef GRID_FEATURES_GXSTYLEDATAEXCHANGEIMP_H
#define GRID_FEATURES_GXSTYLEDATAEXCHANGEIMP_H

#include "GXGridCore.h"

// Reads a styles block: its size and its styles (owned by the caller, null where none). FALSE,
// with nothing left to free, when the block is damaged or holds anything but styles.
BOOL GXReadStylesBlock(CArchive& ar, DWORD& nRows, DWORD& nCols, CObArray& styles);

class CGXGridStyleDataExchangeImp : public CGXAbstractGridStyleDataExchangeImp {
 public:
  BOOL CopyStylesToArchive(CGXGridCore* pGrid, CArchive& ar, const CGXRangeList& list, BOOL bComposed) override;
  BOOL GetStyleForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXStyle& style, BOOL bComposed) override;
  BOOL PasteStylesFromArchive(CGXGridCore* pGrid, CArchive& ar, const CGXCellRange& target,
                              BOOL bNoQuestion) override;
};

#endif  // GRID_FEATURES_GXSTYLEDATAEXCHANGEIMP_H
