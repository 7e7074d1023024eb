// The arithmetic of printing a grid: cutting rows (columns) into page bands (strips) by their sizes
// and the explicit page breaks, numbering the pages across or down, the page's margins, and
// expanding the page tokens of a header or footer text. Portable: the print feature feeds it sizes
// in the printer's units.
// Not for: drawing a page or the printing framework's loop.
#ifndef GRID_FEATURES_GXPRINTLAYOUT_H
#define GRID_FEATURES_GXPRINTLAYOUT_H

#include "GXCellRange.h"

#include <functional>
#include <vector>

// The most pages a print job counts (the print dialog keeps the page count in 16 bits).
const DWORD GX_MAX_PRINT_PAGES = 65535;

// Starts of the bands that rows nFirst..nLast need on pages nPage units high (or of the strips of
// columns), by the size of each row; the last row of the grid is nGridLast. A row higher than the
// page gets a band of its own. Explicit breaks (rows that begin a page, ascending) are honoured;
// when the rest from nFirst fits one page they alone cut it. The starts always end with the end
// marker nLast + 1, so that band i runs from starts[i] to starts[i + 1] - 1. nScreen's band index
// goes to *pnScreenBand (0 when it lies in none).
void GXPaginateBands(ROWCOL nFirst, ROWCOL nLast, ROWCOL nGridLast, LONG nPage,
                     const std::function<LONG(ROWCOL)>& size, const std::vector<ROWCOL>& breaks, ROWCOL nScreen,
                     std::vector<ROWCOL>& starts, int* pnScreenBand);

// bands × strips, FALSE (and 0) above GX_MAX_PRINT_PAGES.
BOOL GXPrintPageCount(size_t nBands, size_t nStrips, DWORD& nPages);
// The band and strip of a 1-based page: across order takes the strips of a band first, down order
// the bands of a strip.
void GXPageToBandStrip(DWORD nPage, BOOL bDownFirst, size_t nBands, size_t nStrips, size_t& nBand, size_t& nStrip);
DWORD GXBandStripToPage(size_t nBand, size_t nStrip, BOOL bDownFirst, size_t nBands, size_t nStrips);

// The page less its margins. The four margins are the top, left, bottom and right one, in units of
// which nUnitsPerInch make an inch, on a page of nPixelsX (nPixelsY) pixels an inch; a negative
// margin counts as none, and margins that meet leave an empty rectangle where they meet.
CRect GXPageLessMargins(const CRect& page, const LONG margins[4], int nUnitsPerInch, int nPixelsX, int nPixelsY);

// A header or footer text with every token (compared without case) replaced by its value; the
// value function gets the token's index and its argument, the text between "{" and "}" right
// behind the token (empty without one).
CString GXExpandPageText(LPCTSTR pszText, const CStringArray& tokens,
                         const std::function<CString(int, const CString&)>& value);
// A token's argument: when the rest of a text behind a token begins with "{" and holds a "}", the
// text between them, and the rest goes on behind the "}"; else empty and the rest unchanged.
CString GXTakeTokenArgument(CString& sRest);
// The date token's text: the argument as a strftime format ("%c" when empty), at most 255
// characters, empty when it does not fit.
CString GXFormatPageDate(const CString& sFormat, time_t now);

#endif  // GRID_FEATURES_GXPRINTLAYOUT_H
