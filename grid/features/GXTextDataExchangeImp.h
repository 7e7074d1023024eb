// The grid's text exchange format: blocks of cells written as separated text (fields joined by a
// separator, rows by CR LF) and such text read back into cells. The escaping of line breaks and
// tabs inside a cell and the measuring of a text block are plain functions, so that the format is
// tested without a grid.
// Not for: the clipboard (GXCutPasteImp.h) or the styles format (GXStyleDataExchangeImp.h).
#ifndef GRID_FEATURES_GXTEXTDATAEXCHANGEIMP_H
#define GRID_FEATURES_GXTEXTDATAEXCHANGEIMP_H

#include "GXGridCore.h"

// Appends a cell's text as the copy writes it: without bEscape a TAB becomes "\t" and a CR LF
// pair, a lone CR or a lone LF one space; with bEscape CR, LF and TAB become "\r", "\n" and "\t".
// Double-byte characters are copied whole.
void GXAppendTextForCopy(CString& sOut, const CString& sText, BOOL bEscape);
// The field's bytes as the paste stores them: with bUnescape "\r", "\n" and "\t" turn back into
// CR, LF and TAB; a backslash before anything else stays.
CString GXTextFromPastedField(const char* p, size_t n, BOOL bUnescape);
// The rows and columns of a text block of nSize bytes (ending earlier at a zero byte), with the
// given separator characters (empty: TAB). A last line without a line end counts as a row.
void GXCalcTextDimension(const char* pszText, DWORD nSize, const CString& sSeparators, ROWCOL& nRows,
                         ROWCOL& nCols);

class CGXGridTextDataExchangeImp : public CGXAbstractGridTextDataExchangeImp {
 public:
  BOOL CopyTextToFile(CGXGridCore* pGrid, CFile& file, const CGXRangeList& list) override;
  CString GetCellTextForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) override;
  BOOL PasteTextFromBuffer(CGXGridCore* pGrid, const char* pszText, DWORD nSize, const CGXCellRange& target) override;
  BOOL StoreCellTextForPaste(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol, const CString& sText, UINT flags,
                             const CGXStyle* pStyle) override;
  BOOL CalcBufferDimension(CGXGridCore* pGrid, const char* pszText, DWORD nSize, ROWCOL& nRows,
                           ROWCOL& nCols) override;
};

#endif  // GRID_FEATURES_GXTEXTDATAEXCHANGEIMP_H
