// Printing a grid: cutting it into pages of row bands and column strips, drawing one page into the
// page rectangle (centred and framed when the properties ask), and the page header and footer with
// their tokens. Portable: it draws through the engine's drawing surface in the page's logical
// units; the window system's side (the framework's page loop and preview) is GXGridPrintWin.h.
// Not for: the arithmetic of bands and tokens alone (GXPrintLayout.h).
#ifndef GRID_FEATURES_GXGRIDPRINTIMP_H
#define GRID_FEATURES_GXGRIDPRINTIMP_H

#include "GXGridCore.h"
#include "GXPrintLayout.h"

// One print job's page grid and where the job stands, kept from pagination to the end.
struct GXPrintPages {
  // Band (strip) i runs from rowStarts[i] (colStarts[i]) to the entry after it less one: the last
  // entry is the end marker.
  std::vector<ROWCOL> rowStarts;
  std::vector<ROWCOL> colStarts;
  DWORD nPages = 0;
  // The band and strip of the rows and columns the screen shows; the page a preview starts at.
  int nScreenBand = 0;
  int nScreenStrip = 0;
  DWORD nScreenPage = 1;
  BOOL bVisibleOnly = FALSE;

  size_t GetBandCount() const { return rowStarts.empty() ? 0 : rowStarts.size() - 1; }
  size_t GetStripCount() const { return colStarts.empty() ? 0 : colStarts.size() - 1; }
};

// The values of the page tokens, by token index: 0 the document's text, 1 the application's name,
// 2 the page number, 3 the page count, 4 the date (its argument a strftime format), 5 the view's
// text.
struct GXPageTokenValues {
  CString sDocument;
  CString sApplication;
  CString sView;
  DWORD nPage = 1;
  DWORD nPages = 1;
  time_t now = 0;
};

class CGXGridPrintImp : public CGXAbstractGridPrintImp {
 public:
  // Cuts the rows and columns (the whole table, the first selected range with bSelection, or only
  // what the window shows with bSelection and no selection) into pages of rectPage, and makes the
  // printout's own float stores (kept to EndGridPrinting). FALSE, and no pages, for more pages than
  // a print job counts.
  BOOL PaginateGrid(CGXGridCore* pGrid, const CRect& rectPage, BOOL bSelection, GXPrintPages& pages) override;
  // Draws page nPage (from 1) into rectPage; the engine has its own origin and grid rectangle
  // back afterwards. FALSE once the page ended at the grid's last row and column (or for a page
  // the job does not have).
  BOOL PrintGridPage(CGXGridCore* pGrid, CGXGridSurface& surface, const CRect& rectPage, DWORD nPage,
                     GXPrintPages& pages) override;
  // Ends printing mode, drops the printout's float stores and redraws the grid.
  void EndGridPrinting(CGXGridCore* pGrid, GXPrintPages& pages) override;

  // Draws the header at the top and the footer at the bottom of rectExtent and takes their room
  // (with the properties' distances) off rectDraw.
  void LayoutHeaderFooter(CGXGridSurface& surface, const CGXProperties& properties, const CRect& rectExtent,
                          CRect& rectDraw, const GXPageTokenValues& values) override;
  // The tallest of the block's three columns, each the sum of the heights of its rows that expand
  // to a text.
  int MeasureHeaderFooterBlock(CGXGridSurface& surface, const CGXProperties& properties, const CGXData& block,
                               const GXPageTokenValues& values) override;
  // The three columns (left, centre, right) of the block into rect inset by 8 units left and right.
  void DrawHeaderFooterBlock(CGXGridSurface& surface, const CGXProperties& properties, const CGXData& block,
                             const CRect& rect, const GXPageTokenValues& values) override;
  virtual CString ExpandHeaderFooterText(const CGXProperties& properties, LPCTSTR pszText,
                                         const GXPageTokenValues& values);
  virtual CString GetTokenValue(const CGXProperties& properties, int nToken, const CString& sArgument,
                                const GXPageTokenValues& values);
  // The argument at the front of the rest of a text (GXTakeTokenArgument).
  CString GetTokenArgument(CString& sRest) override { return GXTakeTokenArgument(sRest); }
  CString ExpandPageText(const CGXProperties& properties, LPCTSTR pszText) override;
  CString GetPageTokenText(const CGXProperties& properties, int nToken, LPCTSTR pszArgument) override;

 private:
  // The page whose header and footer were last laid out; the date and time are taken when asked.
  GXPageTokenValues m_lastPage;
  GXPageTokenValues LastPageValues() const;
};

#endif  // GRID_FEATURES_GXGRIDPRINTIMP_H
