// Pagination and page tokens of a printed grid (GXPrintLayout.h).
#include "GXPrintLayout.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// Cuts rows or columns into pages, converts between page numbers and band and strip positions,
// takes margins off a page and fills in header and footer text. The starts built here end with a
// marker, so the number of bands is one less than their count; that number, taken for rows and for
// columns, is what the page functions work with. Token expansion leaves the meaning of each token
// to a callback and passes it the text in braces. The functions share no state.
void GXPaginateBands(ROWCOL nFirst, ROWCOL nLast, ROWCOL nGridLast, LONG nPage,
                     const std::function<LONG(ROWCOL)>& size, const std::vector<ROWCOL>& breaks, ROWCOL nScreen,
                     std::vector<ROWCOL>& starts, int* pnScreenBand) {
  starts.clear();
  if (pnScreenBand != nullptr)
    *pnScreenBand = 0;
  if (nLast < nFirst)
    return;
  // The first row that does not fit completely on a page that begins at nStart.
  auto cut = [&](ROWCOL nStart) {
    LONG nUsed = 0;
    // Measures on to the grid's last row, not just to nLast. With rows of 40 on a page of 100,
    // cut(1) adds 40, 80, 120 and returns 3.
    for (ROWCOL r = nStart; r <= nGridLast; ++r) {
      nUsed += size(r);
      if (nUsed > nPage)
        return r;
    }
    return nGridLast + 1;
  };
  auto remember = [&](ROWCOL nStart, ROWCOL nNext) {
    // Must run after nStart has been pushed, since the band's index is the last one in starts.
    if (pnScreenBand != nullptr && nScreen >= nStart && nScreen < nNext)
      *pnScreenBand = (int)starts.size() - 1;
  };
  size_t nBreak = 0;
  // A break at or before the first row would cut nothing, as that row begins a band anyway.
  while (nBreak < breaks.size() && breaks[nBreak] <= nFirst)
    ++nBreak;
  if (nBreak < breaks.size() && cut(nFirst) > nLast) {
    starts.push_back(nFirst);
    for (; nBreak < breaks.size() && breaks[nBreak] <= nLast; ++nBreak) {
      // Skips a repeated break, which would make an empty band.
      if (breaks[nBreak] > starts.back()) {
        remember(starts.back(), breaks[nBreak]);
        starts.push_back(breaks[nBreak]);
      }
    }
    remember(starts.back(), nLast + 1);
  } else {
    for (ROWCOL nStart = nFirst; nStart <= nLast;) {
      starts.push_back(nStart);
      ROWCOL nNext = cut(nStart);
      // A row higher than the page makes cut return nStart itself; without this step the loop
      // would never move on.
      if (nNext <= nStart)
        nNext = nStart + 1;
      while (nBreak < breaks.size() && breaks[nBreak] <= nStart)
        ++nBreak;
      // An explicit break wins when it comes no later than the natural cut. With rows 1 to 5 of
      // 40, a page of 100 and a break at 4, the starts are 1, 3, 4 and the marker 6.
      if (nBreak < breaks.size() && breaks[nBreak] <= nNext)
        nNext = breaks[nBreak++];
      remember(nStart, nNext);
      nStart = nNext;
    }
  }
  // The end marker closes the last band whichever way the bands were cut, so that reading the
  // starts never runs past them.
  starts.push_back(nLast + 1);
}

BOOL GXPrintPageCount(size_t nBands, size_t nStrips, DWORD& nPages) {
  nPages = 0;
  // Dividing avoids an overflow in the product. For 300 bands the limit is 65535 / 300 = 218
  // strips, so 219 are refused.
  if (nBands != 0 && nStrips > GX_MAX_PRINT_PAGES / nBands)
    return FALSE;
  nPages = (DWORD)(nBands * nStrips);
  return TRUE;
}

void GXPageToBandStrip(DWORD nPage, BOOL bDownFirst, size_t nBands, size_t nStrips, size_t& nBand, size_t& nStrip) {
  nBand = nStrip = 0;
  if (nPage == 0 || nBands == 0 || nStrips == 0)
    return;
  // With 2 bands and 3 strips, page 4 is band 1, strip 1 in down order and band 1, strip 0 in
  // across order, both counted from 0.
  if (bDownFirst) {
    nBand = (nPage - 1) % nBands;
    nStrip = (nPage - 1) / nBands;
  } else {
    nBand = (nPage - 1) / nStrips;
    nStrip = (nPage - 1) % nStrips;
  }
}

DWORD GXBandStripToPage(size_t nBand, size_t nStrip, BOOL bDownFirst, size_t nBands, size_t nStrips) {
  // The inverse of GXPageToBandStrip: band 1, strip 1 of 2 bands in down order gives 2 * 1 + 1 + 1
  // = 4. The indexes are not checked.
  return (DWORD)(bDownFirst ? nBands * nStrip + nBand + 1 : nStrips * nBand + nStrip + 1);
}

CRect GXPageLessMargins(const CRect& page, const LONG margins[4], int nUnitsPerInch, int nPixelsX, int nPixelsY) {
  if (nUnitsPerInch <= 0)
    return page;
  // A margin from a stored layout may be any number: none is wider than the page.
  const long long nMost = std::max<long long>(0, std::max(page.Width(), page.Height()));
  auto pixels = [nUnitsPerInch, nMost](LONG nMargin, int nPerInch) {
    // Multiplies in 64 bits and then caps the result. A margin of 127 at 254 units an inch and 600
    // pixels an inch gives 300 pixels.
    return nMargin <= 0 ? 0 : (LONG)std::min(nMost, (long long)nMargin * std::max(0, nPerInch) / nUnitsPerInch);
  };
  CRect rect(page.left + pixels(margins[1], nPixelsX), page.top + pixels(margins[0], nPixelsY),
             page.right - pixels(margins[3], nPixelsX), page.bottom - pixels(margins[2], nPixelsY));
  // Margins of 800 and 600 on a width of 1000 cross at 800 and 400 and collapse to 600. The clamp
  // is needed because the cap is the page's longer side, which can exceed this one.
  if (rect.right < rect.left)
    rect.left = rect.right = std::clamp<LONG>((rect.left + rect.right) / 2, page.left, page.right);
  if (rect.bottom < rect.top)
    rect.top = rect.bottom = std::clamp<LONG>((rect.top + rect.bottom) / 2, page.top, page.bottom);
  return rect;
}

namespace {

// The argument at p, and where the text goes on behind it (p itself without one).
const char* TakeArgument(const char* p, CString& sArgument) {
  sArgument.Empty();
  if (*p != '{')
    return p;
  const char* pClose = std::strchr(p, '}');
  // An unclosed brace is ordinary text and stays in the output.
  if (pClose == nullptr)
    return p;
  sArgument = CString(p + 1, (int)(pClose - p - 1));
  return pClose + 1;
}

}  // namespace

CString GXTakeTokenArgument(CString& sRest) {
  CString sArgument;
  const char* p = sRest;
  const char* pNext = TakeArgument(p, sArgument);
  // Comparing pointers, not the argument, also removes an empty "{}" from the rest.
  if (pNext != p)
    sRest = CString(pNext);
  return sArgument;
}

CString GXExpandPageText(LPCTSTR pszText, const CStringArray& tokens,
                         const std::function<CString(int, const CString&)>& value) {
  CString sOut;
  if (pszText == nullptr)
    return sOut;
  const char* q = pszText;
  while (*q != '\0') {
    int nToken = -1;
    size_t nLength = 0;
    for (int i = 0; i < tokens.GetSize() && nToken < 0; ++i) {
      const CString& t = tokens[i];
      nLength = (size_t)t.GetLength();
      // The first matching token wins, so a token that begins with another one must stand before
      // it in the list. An empty token is passed over, as it would match everywhere without moving
      // q on.
      if (nLength > 0 && CString(q, (int)std::min(nLength, std::strlen(q))).CompareNoCase(t) == 0)
        nToken = i;
    }
    if (nToken < 0) {
      sOut += *q++;
      continue;
    }
    CString sArgument;
    q = TakeArgument(q + nLength, sArgument);
    // The value goes straight to the output and is not searched for tokens again.
    sOut += value(nToken, sArgument);
  }
  return sOut;
}

CString GXFormatPageDate(const CString& sFormat, time_t now) {
  const struct tm* pLocal = std::localtime(&now);
  if (pLocal == nullptr)
    return CString();
  char buf[256];
  size_t n = std::strftime(buf, sizeof buf, sFormat.IsEmpty() ? "%c" : (LPCTSTR)sFormat, pLocal);
  // strftime returns 0 when the text does not fit, and the buffer's content is then undefined.
  return n == 0 ? CString() : CString(buf, (int)n);
}
