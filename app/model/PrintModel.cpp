// Printing's arithmetic and texts: tiling, true scale, the paper head, the
// pen-width table.
#include "model/PrintModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Rounds halves upward (2.5 gives 3, -2.5 gives -2). NaN becomes 0 and values beyond the int range
// are held to its ends, because casting them to int would be undefined.
int RoundToInt(double v) {
  if (!(v == v)) return 0;
  const double r = std::floor(v + 0.5);
  return r <= -2147483648.0 ? INT32_MIN : r >= 2147483647.0 ? INT32_MAX : (int)r;
}

int TileCount(double dArea, double dPage) {
  // The negated tests catch NaN as well as zero and negative sizes, so the division below has a
  // positive divisor and a caller gets at least one tile.
  if (!(dPage > 0) || !(dArea > 0)) return 1;
  const double n = std::ceil(dArea / dPage);
  // The limit is applied while the count is still a double, so a huge quotient is not cast to int.
  // An area of 1000 on pages of 400 gives 2.5, hence 3 tiles.
  return n < 1 ? 1 : n > kMaxPrintTiles ? kMaxPrintTiles : (int)n;
}

}  // namespace

// Columns and rows keep their defaults of 1, so PrintTileRect returns the area itself for page 1.
PrintTiling FitTiling(const CRect& rcArea) {
  PrintTiling t;
  t.dLeft = rcArea.left;
  t.dTop = rcArea.top;
  t.dPageWidth = rcArea.Width();
  t.dPageHeight = rcArea.Height();
  return t;
}

PrintTiling TrueScaleTiling(const CRect& rcArea, double dPageWidth, double dPageHeight) {
  PrintTiling t;
  // TrueScalePageExtent reports an unusable scale as 0; such a print falls back to the single
  // fitted page.
  if (!(dPageWidth > 0) || !(dPageHeight > 0)) return FitTiling(rcArea);
  const double w = rcArea.Width(), h = rcArea.Height();
  t.nColumns = TileCount(w, dPageWidth);
  t.nRows = TileCount(h, dPageHeight);
  t.dPageWidth = dPageWidth;
  t.dPageHeight = dPageHeight;
  t.dLeft = rcArea.left;
  t.dTop = rcArea.top;
  // Centring needs the area to be smaller than the page both ways. An area 100 wide on a page 200
  // wide moves the left edge 50 units out, leaving equal margins on both sides.
  if (w < dPageWidth && h < dPageHeight) {
    t.dLeft -= (dPageWidth - w) / 2;
    t.dTop -= (dPageHeight - h) / 2;
  }
  return t;
}

CRect PrintTileRect(const PrintTiling& t, int nPage) {
  // A page number below 1 is treated as page 1. There is no upper check: a number above
  // PageCount() gives a rectangle below the last row.
  const int n = nPage < 1 ? 0 : nPage - 1;
  const int column = n % t.nColumns, row = n / t.nColumns;
  const double left = t.dLeft + column * t.dPageWidth, top = t.dTop + row * t.dPageHeight;
  // Each edge is rounded from its exact position instead of adding a rounded size, so neighbouring
  // tiles meet and errors do not add up. From 0 with pages 10.4 wide, the first tile is 0 to 10
  // and the second 10 to 21.
  return CRect(RoundToInt(left), RoundToInt(top), RoundToInt(left + t.dPageWidth), RoundToInt(top + t.dPageHeight));
}

double TrueScalePageExtent(double dPaperMm, double dScale1, double dScale2, double dDocUnitsPerMm) {
  if (!(dScale1 > 0) || !(dScale2 > 0) || !std::isfinite(dScale1) || !std::isfinite(dScale2)) return 0;
  const double v = dPaperMm * dScale2 / dScale1 * dDocUnitsPerMm;
  // Overflow or a paper size that is not a positive number also ends as 0, the value
  // TrueScaleTiling takes as "fit instead".
  return std::isfinite(v) && v > 0 ? v : 0;
}

// Walks the sheets with first as the number of the current sheet's first printed page. For counts
// {2, 0, 3}, page 3 is tile 1 of sheet 1, page 4 is tile 1 of sheet 2 and page 7 is beyond the
// last. *pOut is written only on success.
BOOL LocatePrintSheetPage(const int* nPages, int nSheets, int nPage, PrintSheetPage* pOut) {
  if (!nPages || nPage < 1) return FALSE;
  int first = 1;
  for (int i = 0; i < nSheets; ++i) {
    // A sheet with a count below 1 still takes one page, so the numbers of the sheets after it
    // shift by one.
    const int count = nPages[i] < 1 ? 1 : nPages[i];
    if (nPage < first + count) {
      pOut->nSheet = i;
      pOut->nTile = nPage - first + 1;
      return TRUE;
    }
    first += count;
  }
  return FALSE;
}

// --- paper head
// -----------------------------------------------------------------------------------

CString PaperHeadText(const PaperHeadParts& p) {
  CString text;
  if (p.bFileName) text = p.strPath;
  if (p.bScale) {
    text += " ";
    text += p.strScale;
  }
  // The line break depends on the text so far, so a head with only user text or time does not
  // start with an empty line.
  if (!text.IsEmpty() && (p.bText || p.bTime)) text += "\r\n";
  if (p.bText) text += p.strUserText;
  if (p.bTime) {
    text += " ";
    text += p.strDate;
    text += "  -  ";
    text += p.strTime;
  }
  return text;
}

CString PaperHeadScaleText(BOOL bFit, const CString& strScalePair) {
  if (bFit) return CString("Not according to scale");
  return CString("Scale: ") + strScalePair;
}

double ScaleBarValue(double dNominal) {
  if (!(dNominal >= 0.01)) return 0;
  if (dNominal >= 200000) return 200000;
  // Each decade's steps, largest first; values are whole hundredths to stay
  // exact.
  static const struct {
    long long top, step;  // hundredths
  } kDecades[] = {{20000000, 10000}, {9000, 1000}, {900, 100}, {90, 10}, {9, 1}};
  // Working in whole hundredths makes the rounding down below exact integer arithmetic; the small
  // allowance keeps a product just under a whole hundredth from losing it.
  const long long nominal = (long long)std::floor(dNominal * 100 + 1e-6);
  for (const auto& d : kDecades) {
    const long long bottom = d.step;
    if (nominal < bottom) continue;
    // A nominal length between two decades is held to the lower decade's top: 95.5 is 9550
    // hundredths, below the 10000 of the first row, so the second row gives 9000, which is 90.
    // Within a decade it rounds down to a step: 47 gives 40.
    long long v = nominal > d.top ? d.top : nominal / d.step * d.step;
    return v / 100.0;
  }
  return 0;
}

PaperHeadBox LayoutPaperHead(int nLeftMm, int nTopMm, int nTextWidth, int nLines, int nPageWidth, double dBarShare,
                             double dPixelsPerMmX, double dPixelsPerMmY) {
  PaperHeadBox b;
  b.nLeft = RoundToInt(nLeftMm * dPixelsPerMmX);
  b.nTop = RoundToInt(nTopMm * dPixelsPerMmY);
  // The bar is 50 mm on paper at the full nominal length and shrinks with the share: 0.8 at 4
  // pixels per mm gives 160 pixels.
  b.nBarLength = dBarShare > 0 ? RoundToInt(50.0 * dBarShare * dPixelsPerMmX) : 0;
  int width = nTextWidth < nPageWidth ? nTextWidth : nPageWidth;
  if (b.nBarLength > 0) {
    // The bar needs 15 mm beside it. This minimum is applied after the limit to the page width, so
    // it can exceed that width on a narrow page.
    const int least = b.nBarLength + RoundToInt(15 * dPixelsPerMmX);
    if (width < least) width = least;
  }
  b.nWidth = width + RoundToInt(3 * dPixelsPerMmX);
  // A text line takes 4 mm and the bar another 1.2 lines: two lines with a bar are 3.2 lines, or
  // 12.8 mm.
  const double lines = (nLines < 1 ? 1 : nLines) + (b.nBarLength > 0 ? 1.2 : 0.0);
  b.nHeight = RoundToInt(4 * dPixelsPerMmY * lines);
  return b;
}

int PaperHeadBand(const PaperHeadBox& box, int nPageHeight, double dPixelsPerMmY) {
  // Added as long long, so large box values cannot overflow before the limits are applied.
  const long long bottom = (long long)box.nTop + box.nHeight + RoundToInt(dPixelsPerMmY);
  const long long most = (long long)nPageHeight * 3 / 4;
  return bottom < 0 ? 0 : bottom > most ? (int)most : (int)bottom;
}

// --- pen widths
// -----------------------------------------------------------------------------------

CPenWidthList::CPenWidthList() {
  static const int32_t kFirst[] = {13, 20, 35, 50, 70, 18, 120};
  for (int i = 0; i < kPenCount; ++i) m_widths[i] = i < 7 ? kFirst[i] : 20;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the whole pairs present, up to nCount, into pens from nFirst; a pair
// that is no hex number ends the reading.
void ReadPairs(const char* s, int32_t* widths, int nCount) {
  const size_t len = strlen(s);
  // Needs both digits of a pair, so an odd last digit is ignored: "0d14f" sets 13 and 20 and
  // leaves the third width as it was.
  for (int i = 0; i < nCount && (size_t)(2 * i + 1) < len; ++i) {
    const int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return;
    widths[i] = hi * 16 + lo;
  }
}

CString WritePairs(const int32_t* widths, int nCount) {
  CString s;
  char pair[16];
  for (int i = 0; i < nCount; ++i) {
    // Holding the value to 0 to 255 keeps each pen at exactly two digits; a third would shift
    // every later pair when ReadPairs reads the string back.
    const int32_t w = widths[i] < 0 ? 0 : widths[i] > kMaxPenWidth ? kMaxPenWidth : widths[i];
    snprintf(pair, sizeof pair, "%02x", (unsigned)w);
    s += pair;
  }
  return s;
}

}  // namespace

void CPenWidthList::ReadProfile(const char* lpszPenlist1, const char* lpszPenlist2) {
  // Without the first string the second is not looked at either.
  if (!lpszPenlist1 || !*lpszPenlist1) return;
  for (int i = 127; i < kPenCount; ++i) m_widths[i] = 20;
  ReadPairs(lpszPenlist1, m_widths, 127);
  if (lpszPenlist2 && *lpszPenlist2) ReadPairs(lpszPenlist2, m_widths + 127, 128);
}

CString CPenWidthList::GetPenlist1() const { return WritePairs(m_widths, 127); }

CString CPenWidthList::GetPenlist2() const { return WritePairs(m_widths + 127, 128); }

CString CPenWidthList::FormatPenFile() const {
  // Drops the run of equal widths at the end but keeps its first pen, since ReadPenFile repeats
  // the last width read. The fresh table becomes 8 lines, the last being 20.
  int last = kPenCount;
  while (last > 1 && m_widths[last - 1] == m_widths[last - 2]) --last;
  CString text;
  char line[32];
  for (int i = 0; i < last; ++i) {
    snprintf(line, sizeof line, "%d\n", (int)m_widths[i]);
    text += line;
  }
  return text;
}

BOOL CPenWidthList::ReadPenFile(const char* lpszText) {
  // Widths are collected here first, so the table stays untouched when no line is found.
  int32_t read[kPenCount];
  int n = 0;
  const char* p = lpszText;
  while (p && *p && n < kPenCount) {
    const char* end = strchr(p, '\n');
    const size_t len = end ? (size_t)(end - p) : strlen(p);
    char line[64];
    // Only the first 63 characters of a line are kept, which leaves room for the terminator.
    const size_t take = len < sizeof line - 1 ? len : sizeof line - 1;
    memcpy(line, p, take);
    line[take] = '\0';
    // A blank last line is the file's end, not a pen.
    if (take > 0 && !(take == 1 && line[0] == '\r')) read[n++] = (int32_t)atoi(line);
    p = end ? end + 1 : nullptr;
  }
  if (n == 0) return FALSE;
  // "30\n40\n" gives pen 1 the width 30 and all later pens 40.
  for (int i = 0; i < kPenCount; ++i) m_widths[i] = read[i < n ? i : n - 1];
  return TRUE;
}

BOOL ParsePenWidth(const char* lpszText, int32_t* pnWidth) {
  if (!lpszText) return FALSE;
  char* end = nullptr;
  const double v = strtod(lpszText, &end);
  // Only the start of the text must be a number, so FormatPenWidth's "0.35 mm" reads back as 35.
  // The negated test refuses NaN too.
  if (end == lpszText || !(v > 0) || v > kMaxPenWidth / 100.0 + 1e-9) return FALSE;
  // Hundredths, truncated as typed; the tiny allowance keeps 2.55 at 255
  // despite binary fractions.
  *pnWidth = (int32_t)(v * 100 + 1e-6);
  // A positive width under a hundredth, such as 0.004, truncates to 0 and is refused here, after
  // *pnWidth has been set to 0.
  return *pnWidth > 0;
}

CString FormatPenWidth(int32_t nWidth) {
  CString s;
  s.Format("%.2lf mm", nWidth / 100.0);
  return s;
}
