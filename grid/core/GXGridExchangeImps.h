// The per-grid feature objects that move cells in and out of a grid: cut, copy and paste, the text
// and styles exchange formats, direct copy and move of blocks, clearing and drag fill; and the
// application-wide object that copies and moves blocks inside a cell store. The engine keeps one
// pointer for each per-grid feature; a null pointer means the feature is absent and the engine's
// forwarder answers 0 (or does nothing).
// Not for: what the features do (grid/features) or the clipboard itself.
#ifndef GRID_CORE_GXGRIDEXCHANGEIMPS_H
#define GRID_CORE_GXGRIDEXCHANGEIMPS_H

#include "GXFeatures.h"

class CGXGridCore;
class CGXCellRange;
class CGXRangeList;
class CGXStyle;
class CGXData;

// Bits of the engine's clipboard flags.
enum : DWORD {
  GX_CLIPHEADERROWS = 0x0001,    // ranges start at row 0, else after the header rows
  GX_CLIPHEADERCOLS = 0x0002,    // ranges start at column 0, else after the header columns
  GX_CLIPTEXT = 0x0008,          // CF_TEXT is written and read
  GX_CLIPSTYLES = 0x0010,        // the styles format is written and read
  GX_CLIPCOMPOSED = 0x0020,      // the styles copy writes composed styles
  GX_CLIPASKSIZE = 0x0100,       // a styles paste of another size asks first
  GX_CLIPNOADDROWS = 0x0200,     // pasting may not add rows
  GX_CLIPNOADDCOLS = 0x0400,     // pasting may not add columns
  GX_CLIPVALUEKIND = 0x0800,     // stored styles are read with the engine's value kind
  GX_CLIPESCAPE = 0x1000         // CR, LF and TAB inside a cell are escaped and unescaped
};

class CGXAbstractGridCutPasteImp {
 public:
  virtual ~CGXAbstractGridCutPasteImp() = default;
  virtual BOOL CanCopy(CGXGridCore* pGrid) = 0;
  virtual BOOL Copy(CGXGridCore* pGrid) = 0;
  virtual BOOL CopyRanges(CGXGridCore* pGrid, const CGXRangeList& list) = 0;
  virtual BOOL CopyTextToClipboard(CGXGridCore* pGrid, const CGXRangeList& list) = 0;
  virtual BOOL CopyStylesToClipboard(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bComposed) = 0;
  virtual BOOL CanCut(CGXGridCore* pGrid) = 0;
  virtual BOOL Cut(CGXGridCore* pGrid) = 0;
  virtual BOOL CutRanges(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bStyles) = 0;
  virtual BOOL CanPaste(CGXGridCore* pGrid) = 0;
  virtual BOOL HasPastableFormat(CGXGridCore* pGrid) = 0;
  virtual BOOL Paste(CGXGridCore* pGrid) = 0;
  virtual BOOL PasteCopiedCells(CGXGridCore* pGrid, const CGXCellRange& target) = 0;
  virtual BOOL PasteFromClipboard(CGXGridCore* pGrid, const CGXCellRange& target) = 0;
  virtual BOOL ConfirmSizeMismatch(CGXGridCore* pGrid) = 0;
};

class CGXAbstractGridTextDataExchangeImp {
 public:
  virtual ~CGXAbstractGridTextDataExchangeImp() = default;
  virtual BOOL CopyTextToFile(CGXGridCore* pGrid, CFile& file, const CGXRangeList& list) = 0;
  virtual CString GetCellTextForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL PasteTextFromBuffer(CGXGridCore* pGrid, const char* pszText, DWORD nSize, const CGXCellRange& target) = 0;
  virtual BOOL StoreCellTextForPaste(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags,
                                     const CGXStyle* pStyle) = 0;
  virtual BOOL CalcBufferDimension(CGXGridCore* pGrid, const char* pszText, DWORD nSize, ROWCOL& nRows,
                                   ROWCOL& nCols) = 0;
};

class CGXAbstractGridStyleDataExchangeImp {
 public:
  virtual ~CGXAbstractGridStyleDataExchangeImp() = default;
  virtual BOOL CopyStylesToArchive(CGXGridCore* pGrid, CArchive& ar, const CGXRangeList& list, BOOL bComposed) = 0;
  virtual BOOL GetStyleForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, CGXStyle& style, BOOL bComposed) = 0;
  virtual BOOL PasteStylesFromArchive(CGXGridCore* pGrid, CArchive& ar, const CGXCellRange& target,
                                      BOOL bNoQuestion) = 0;
};

class CGXAbstractGridDirectCopyMoveCellsImp {
 public:
  virtual ~CGXAbstractGridDirectCopyMoveCellsImp() = default;
  virtual BOOL CopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol, UINT flags) = 0;
  virtual BOOL StoreCopyCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL MoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo,
                         UINT flags, int nCmdMode) = 0;
  virtual BOOL StoreMoveCells(CGXGridCore* pGrid, CGXCellRange range, ROWCOL nRow, ROWCOL nCol,
                              CObject** ppUndoInfo, BOOL bCreateUndoInfo, int nCmdMode) = 0;
};

class CGXAbstractGridClearCellsImp {
 public:
  virtual ~CGXAbstractGridClearCellsImp() = default;
  virtual BOOL CanClearCells(CGXGridCore* pGrid) = 0;
  virtual BOOL ClearSelectedCells(CGXGridCore* pGrid, BOOL bStyles) = 0;
  virtual BOOL ClearCells(CGXGridCore* pGrid, const CGXRangeList& list, BOOL bStyles) = 0;
};

class CGXAbstractGridExcelLikeFillImp {
 public:
  virtual ~CGXAbstractGridExcelLikeFillImp() = default;
  virtual BOOL BeginFill(CGXGridCore* pGrid, CPoint point, UINT nFlags, int nHit, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual void TrackFill(CGXGridCore* pGrid, CPoint point, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual void EndFill(CGXGridCore* pGrid) = 0;
  virtual void EraseFillOutline(CGXGridCore* pGrid) = 0;
  virtual void DrawFillOutline(CGXGridCore* pGrid, const CGXCellRange& range, BOOL bErase, BOOL bDraw) = 0;
  virtual void FillCells(CGXGridCore* pGrid, const CGXCellRange& source, const CGXCellRange& target) = 0;
  virtual void SelectFilledRange(CGXGridCore* pGrid, const CGXCellRange& range) = 0;
};

// Copies and moves blocks of stored cell styles inside a cell store (the store forwards its
// CopyCells and MoveCells here).
class CGXAbstractDataCopyMoveCellsImp : public CGXAbstractFeature {
 public:
  virtual BOOL CopyCells(CGXData* pData, CGXCellRange range, ROWCOL nRow, ROWCOL nCol) = 0;
  virtual BOOL MoveCells(CGXData* pData, const CGXCellRange& range, ROWCOL nRow, ROWCOL nCol, CObject** ppUndoInfo,
                         BOOL bCreateUndoInfo, int nCmdMode) = 0;
};

#endif  // GRID_CORE_GXGRIDEXCHANGEIMPS_H
