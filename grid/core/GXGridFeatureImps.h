// The per-grid feature objects of the feature library that the engine forwards to: sorting, find
// and replace, and resize to fit. The engine keeps one pointer for each; a null pointer means the
// feature is absent and the engine's forwarder answers 0 (or does nothing).
// Not for: the core's own per-grid features (undo, freeze menu), which the core attaches itself.
#ifndef GRID_CORE_GXGRIDFEATUREIMPS_H
#define GRID_CORE_GXGRIDFEATUREIMPS_H

#include "Framework.h"
#include "GXGridExchangeImps.h"

#include <vector>

class CGXGridCore;
class CGXControl;
class CGXStyle;
class CGXCellRange;
class CGXSortInfoArray;
struct GXSortLine;
class CGXGridSurface;
class CGXProperties;
class CGXData;
struct GXPrintPages;
struct GXPageTokenValues;

// A sort runs its steps through the engine (the engine's operations of the same names), so that a
// grid can change one step, the comparison or how the key texts are read, and keep the rest.
class CGXAbstractGridSortImp {
 public:
  virtual ~CGXAbstractGridSortImp() = default;
  virtual void SortRows(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) = 0;
  virtual void SortCols(CGXGridCore* pGrid, CGXCellRange range, CGXSortInfoArray& keys, UINT flags) = 0;
  // Puts the lines in key order (the keys' kinds already decided); stable.
  virtual void SortLines(CGXGridCore* pGrid, const CGXSortInfoArray& keys, std::vector<GXSortLine*>& lines) {
    (void)pGrid, (void)keys, (void)lines;
  }
  // Hands an order to the cell store; FALSE when the store refuses it.
  virtual BOOL StoreSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) {
    return (void)pGrid, (void)range, (void)order, FALSE;
  }
  virtual BOOL StoreSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order) {
    return (void)pGrid, (void)range, (void)order, FALSE;
  }
  // Brings the view up to date after the store took an order; with bHint the other views are told.
  virtual void UpdateAfterSortRows(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) {
    (void)pGrid, (void)range, (void)flags, (void)bHint;
  }
  virtual void UpdateAfterSortCols(CGXGridCore* pGrid, const CGXCellRange& range, UINT flags, BOOL bHint) {
    (void)pGrid, (void)range, (void)flags, (void)bHint;
  }
  // The sort text of every key cell of one row (column): texts[k] for key k.
  virtual void GetRowSortTexts(CGXGridCore* pGrid, ROWCOL nRow, const CGXSortInfoArray& keys, CStringArray& texts) {
    (void)pGrid, (void)nRow, (void)keys, (void)texts;
  }
  virtual void GetColSortTexts(CGXGridCore* pGrid, ROWCOL nCol, const CGXSortInfoArray& keys, CStringArray& texts) {
    (void)pGrid, (void)nCol, (void)keys, (void)texts;
  }
  // A double click on a header cell; TRUE when it sorted.
  virtual BOOL SortByHeader(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
    return (void)pGrid, (void)nRow, (void)nCol, (void)nFlags, (void)point, FALSE;
  }
  // Applies an order to the rows (columns) of a range and records its reverse in this command mode.
  virtual BOOL MoveSortedRows(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags,
                              int nCmdMode) {
    return (void)pGrid, (void)range, (void)order, (void)flags, (void)nCmdMode, FALSE;
  }
  virtual BOOL MoveSortedCols(CGXGridCore* pGrid, const CGXCellRange& range, const CDWordArray& order, UINT flags,
                              int nCmdMode) {
    return (void)pGrid, (void)range, (void)order, (void)flags, (void)nCmdMode, FALSE;
  }
};

class CGXAbstractGridFindReplaceImp {
 public:
  virtual ~CGXAbstractGridFindReplaceImp() = default;
  virtual BOOL FindNext(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase) = 0;
  virtual BOOL FindInCells(CGXGridCore* pGrid, ROWCOL& nRow, ROWCOL& nCol, BOOL bSelect) = 0;
  virtual BOOL FindNextFromCurrentCell(CGXGridCore* pGrid, BOOL bSelect) = 0;
  virtual void ReplaceText(CGXGridCore* pGrid, LPCTSTR pszFind, BOOL bDown, BOOL bCase, LPCTSTR pszReplace) = 0;
  virtual void ReplaceAll(CGXGridCore* pGrid, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bCase) = 0;
  // One cell's part of a search or of Replace All for a cell control without a search of its own
  // (pControl may be null): whether the cell's display text holds the text, the current cell only
  // with bSearchCurrent, made current with bSelect; every occurrence replaced and stored through
  // the control, TRUE when something was.
  virtual BOOL FindTextInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind, BOOL bCase, ROWCOL nRow,
                              ROWCOL nCol, BOOL bSearchCurrent, BOOL bSelect) = 0;
  virtual BOOL ReplaceAllInCell(CGXGridCore* pGrid, CGXControl* pControl, LPCTSTR pszFind, LPCTSTR pszReplace,
                                BOOL bCase, ROWCOL nRow, ROWCOL nCol) = 0;
  // The composed style of the cell a walk is asking its control about, lent for that one question;
  // null outside it.
  virtual const CGXStyle* GetExaminedStyle() const { return nullptr; }
  // The find (bFindOnly) or find-and-replace dialog over the grid, and one request the dialog sent
  // (the dialog object); nothing where the grid has no window.
  virtual void ShowFindReplaceDialog(CGXGridCore* pGrid, BOOL bFindOnly) { (void)pGrid, (void)bFindOnly; }
  virtual void OnFindReplace(CGXGridCore* pGrid, void* pDialog) { (void)pGrid, (void)pDialog; }
};

class CGXAbstractGridResizeToFitImp {
 public:
  virtual ~CGXAbstractGridResizeToFitImp() = default;
  virtual BOOL ResizeRowHeightsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells,
                                     UINT flags) = 0;
  virtual BOOL ResizeColWidthsToFit(CGXGridCore* pGrid, CGXCellRange range, BOOL bResizeCoveredCells,
                                    UINT flags) = 0;
};

// Printing: the page grid of a job lives in the job's record, which the printing steps pass in.
class CGXAbstractGridPrintImp {
 public:
  virtual ~CGXAbstractGridPrintImp() = default;
  virtual BOOL PaginateGrid(CGXGridCore* pGrid, const CRect& rectPage, BOOL bSelection, GXPrintPages& pages) = 0;
  virtual BOOL PrintGridPage(CGXGridCore* pGrid, CGXGridSurface& surface, const CRect& rectPage, DWORD nPage,
                             GXPrintPages& pages) = 0;
  virtual void EndGridPrinting(CGXGridCore* pGrid, GXPrintPages& pages) = 0;
  // A header or footer text with its tokens replaced, and one token's text, as the page last
  // printed gives them (before any print: the first page of one). Empty without the feature.
  virtual CString ExpandPageText(const CGXProperties&, LPCTSTR) { return CString(); }
  virtual CString GetPageTokenText(const CGXProperties&, int, LPCTSTR) { return CString(); }
  // The page header and footer of the properties: laid out and drawn on a page, one block
  // measured and drawn, and a token's argument taken from the front of the rest of a text.
  virtual void LayoutHeaderFooter(CGXGridSurface&, const CGXProperties&, const CRect&, CRect&,
                                  const GXPageTokenValues&) {}
  virtual int MeasureHeaderFooterBlock(CGXGridSurface&, const CGXProperties&, const CGXData&,
                                       const GXPageTokenValues&) {
    return 0;
  }
  virtual void DrawHeaderFooterBlock(CGXGridSurface&, const CGXProperties&, const CGXData&, const CRect&,
                                     const GXPageTokenValues&) {}
  virtual CString GetTokenArgument(CString& sRest) {
    (void)sRest;
    return CString();
  }
};

#endif  // GRID_CORE_GXGRIDFEATUREIMPS_H
