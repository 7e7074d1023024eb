// Sorting: the rows of a range by the contents of key columns, or the columns by key rows. Each
// key's texts are read through the cells' controls, the key decides for itself (when asked to)
// whether its texts are dates, numbers or text, and the sort is stable. The data level reorders
// whole rows or columns of the cell store (CGXGridSortMoveDataImp, application-wide).
// Not for: the update hint to other views (GXUpdateHintImp.h).
#ifndef GRID_FEATURES_GXSORTIMP_H
#define GRID_FEATURES_GXSORTIMP_H

#include "GXGridCore.h"
#include "GXPrintDevice.h"

#include <vector>

// One row (column) being sorted: its key texts, their values once a key is numeric or a date,
// and where it stood in the range.
struct GXSortLine {
  CStringArray texts;
  std::vector<double> values;  // one per key once any key is converted
  DWORD nStart = 0;
  const CGXSortInfoArray* pKeys = nullptr;
};

// Decides the kind of every autodetect key from the lines' texts and converts numeric and date
// keys into values (emptying their texts).
void GXDecideSortKeys(CGXSortInfoArray& keys, std::vector<GXSortLine>& lines);
// A numeric key text as a number: thousands separators, blanks around it and an exponent are
// taken; a text that is no number counts as 0.
double GXSortKeyNumber(const CString& sText);

class CGXGridSortImp : public CGXAbstractGridSortImp {
 public:
  void SortRows(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) override;
  void SortCols(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) override;
  // Stable: lines whose keys are all equal keep their order.
  void SortLines(CGXGridCore* pGrid, const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) override;
  // FALSE, and nothing else happens, when the cell store refuses the order.
  // With undo on, the reverse order is recorded in the command mode's list.
  BOOL MoveSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags,
                      int nCmdMode) override;
  BOOL MoveSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags,
                      int nCmdMode) override;
  BOOL StoreSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) override;
  BOOL StoreSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) override;
  void UpdateAfterSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) override;
  void UpdateAfterSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) override;
  void GetRowSortTexts(CGXGridCore* pGrid, ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts) override;
  void GetColSortTexts(CGXGridCore* pGrid, ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts) override;
  // A click on a column header sorts the rows by it (ascending, then descending on the next
  // click), on a row header the columns; TRUE when it sorted.
  BOOL SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol);
  // The user's double click: sorts only where the parameter object's switch for that header allows.
  BOOL SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) override;

  // What the last sort was keyed on: -1 for the direction not sorted.
  long m_nLastSortedRow = -1;
  long m_nLastSortedCol = -1;
  BOOL m_bLastSortAscending = FALSE;

 private:
  void Sort(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags, BOOL bRows);
  BOOL MoveSorted(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags, int nCmdMode,
                  BOOL bRows);
};

class CGXGridSortMoveDataImp : public CGXAbstractGridSortMoveDataImp {
 public:
  BOOL SortRows(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) override;
  BOOL SortCols(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) override;
};

void InstallGridSortMoveDataImp();

#endif  // GRID_FEATURES_GXSORTIMP_H
