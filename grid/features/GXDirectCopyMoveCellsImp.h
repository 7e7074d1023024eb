// Direct copy and move of rectangular blocks of cells inside one grid, without the clipboard: the
// grid level wraps them in undo, the long-operation bracket and the redraw; the data level moves
// the stored styles inside the cell store and remembers what a move overwrote.
// Not for: the clipboard (GXCutPasteImp.h) or the reordering of whole rows by a sort (GXSortImp.h).
#ifndef GRID_FEATURES_GXDIRECTCOPYMOVECELLSIMP_H
#define GRID_FEATURES_GXDIRECTCOPYMOVECELLSIMP_H

#include "GXGridCore.h"

#include <vector>

// The cells a move overwrote, so that its undo can put them back.
class CGXDataUndoMoveCellsInfo : public CObject {
  DECLARE_DYNAMIC(CGXDataUndoMoveCellsInfo)

 public:
  CGXDataUndoMoveCellsInfo() = default;
  ~CGXDataUndoMoveCellsInfo() override;
  CGXDataUndoMoveCellsInfo(const CGXDataUndoMoveCellsInfo&) = delete;
  CGXDataUndoMoveCellsInfo& operator=(const CGXDataUndoMoveCellsInfo&) = delete;

  struct Entry {
    ROWCOL nRow;
    ROWCOL nCol;
    CGXStyle* pStyle;  // owned
  };
  std::vector<Entry> m_entries;
};

// The reverse of a move: the block at the destination goes back to where it came from, and the
// cells the move overwrote come back.
class CGXMoveCellsCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXMoveCellsCmd)

 public:
  CGXMoveCellsCmd(const CGXCellRange& range, ROWCOL nDestRow, ROWCOL nDestCol, CObject* pInfo)
      : m_range(range), m_nDestRow(nDestRow), m_nDestCol(nDestCol), m_pInfo(pInfo) {}
  ~CGXMoveCellsCmd() override { delete m_pInfo; }
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override { return "Move"; }

  CGXCellRange m_range;  // the block as it lies now
  ROWCOL m_nDestRow, m_nDestCol;
  CObject* m_pInfo;  // owned
};

class CGXGridDirectCopyMoveCellsImp : public CGXAbstractGridDirectCopyMoveCellsImp {
 public:
  BOOL CopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol, UINT flags) override;
  BOOL StoreCopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol) override;
  BOOL MoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo, UINT flags,
                 int nCmdMode) override;
  BOOL StoreMoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo,
                      BOOL bCreateUndoInfo, int nCmdMode) override;
};

class CGXDataCopyMoveCellsImp : public CGXAbstractDataCopyMoveCellsImp {
 public:
  // A block that overlaps its destination is copied as it was before the copy.
  BOOL CopyCells(CGXData* pData, CGXCellRange range, ROWCOL nRow, ROWCOL nCol) override;
  BOOL MoveCells(CGXData* pData, const CGXCellRange& range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo,
                 BOOL bCreateUndoInfo, int nCmdMode) override;
};

void InstallDataCopyMoveCellsImp();

#endif  // GRID_FEATURES_GXDIRECTCOPYMOVECELLSIMP_H
