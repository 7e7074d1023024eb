// Covered cells: one cell (the top-left one) spans a block, hiding the others under it. The
// ranges live in the parameter object's list; the pool beside it tells at once which range holds
// a cell. The per-grid feature stores, finds, redraws and fits the ranges to removed rows and
// columns, with undo.
// Not for: drawing a covered cell (the engine draws every spanned area once).
#ifndef GRID_FEATURES_GXCOVEREDCELLSIMP_H
#define GRID_FEATURES_GXCOVEREDCELLSIMP_H

#include "GXGridCore.h"

#include <map>

// By row, then by column: the list node of the range that covers the cell. The pool holds at most
// kMaxCells cells (a stored layout may name huge ranges); a range beyond that is not entered, the
// pool then says it is incomplete and lookups walk the list instead.
class CGXCoveredCellPool : public CObject {
  DECLARE_DYNAMIC(CGXCoveredCellPool)

 public:
  enum : size_t { kMaxCells = 1u << 20 };

  POSITION Lookup(ROWCOL nRow, ROWCOL nCol) const;
  // Enters (with a node) or clears (null) the span whose top-left cell is (top, left). Every row
  // is checked before any changes: a span that meets another range's cells, or one that does not
  // fit the pool, changes nothing and gives FALSE.
  BOOL SetSpan(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, POSITION node);
  void RemoveAll();
  BOOL IsComplete() const { return m_bComplete; }
  void SetComplete(BOOL b) { m_bComplete = b; }

 private:
  std::map<ROWCOL, std::map<ROWCOL, POSITION>> m_rows;
  size_t m_nCells = 0;
  BOOL m_bComplete = TRUE;
};

class CGXCoveredCellPoolImp : public CGXAbstractCoveredCellPoolImp {
 public:
  CObject* CreatePool() override;
  // Empties the pool and enters every range of the list in list order.
  void RefillPool(CObject* pPool, const CGXRangeList& list) override;
};

class CGXGridCoveredCellsImp : public CGXAbstractGridCoveredCellsImp {
 public:
  BOOL SetCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                             UINT flags, int nCmdMode) override;
  CGXCellRange* GetCoveredRange(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) override;
  BOOL StoreCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                               BOOL bSet) override;
  void UpdateCoveredCellsRowCol(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight,
                                UINT flags, BOOL bHint) override;
  BOOL ExpandRangeToCovered(CGXGridCore* pGrid, CGXCellRange& range) override;
  BOOL AdjustForRemovedRows(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged, BOOL bSkip) override;
  BOOL AdjustForRemovedCols(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged, BOOL bSkip) override;

 private:
  BOOL AdjustForRemoved(CGXGridCore* pGrid, ROWCOL nFrom, ROWCOL nTo, BOOL* pChanged, BOOL bSkip, BOOL bRows);
};

void InstallCoveredCellPoolImp();

#endif  // GRID_FEATURES_GXCOVEREDCELLSIMP_H
