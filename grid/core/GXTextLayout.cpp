// The cells' text layout, the fill patterns and the arithmetic of the bitmap helpers.
#include "GXTextLayout.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Turns a cell text into lines, drawing positions and hit-test offsets, using only the sizes a
// measurer returns. GXBreakTextLines is the base: counting, placing and hit testing each run it
// again on their own copy of the rectangle, because it moves the top edge for vertical alignment.
// Lines are byte offsets into the caller's text, so they mean nothing once that text changes. The
// rest is independent of text: it hands out pattern rows, reads the header of a device-independent
// bitmap and swaps colours in its colour table. No state is kept between calls.
BOOL IsBreak(TCHAR c) { return c == '\r' || c == '\n'; }

int LineHeight(const GXTEXTMETRICS& tm) { return tm.nHeight + tm.nExternalLeading; }

}  // namespace

int GXDrawLineHeight(const GXTEXTMETRICS& tm) {
  int n = LineHeight(tm);
  // A height of 18 with a leading of 2 makes 20 and so a step of 19, while a sum of 19 stays 19.
  return n >= 20 ? n - 1 : n;
}

int GXBreakTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, CRect& rect, UINT nFormat,
                     std::vector<GXTEXTLINE>& lines, int nMaxLines) {
  // Emptied before the checks, so a null or empty text leaves no lines from an earlier call.
  lines.clear();
  if (psz == nullptr)
    return 0;
  if (nLength == -1)
    nLength = (int)std::strlen(psz);
  if (nLength < 1 || nMaxLines < 1)
    return 0;
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  // Kept at 1 or more because it divides the rectangle's height below.
  const int nLineHeight = std::max(1, LineHeight(tm));
  // A line may be one pixel wider than the rectangle: in a width of 50, an extent of 51 still fits
  // and 52 does not.
  const int nAvail = rect.right - rect.left + 1;
  const BOOL bWrap = (nFormat & GX_DT_WORDBREAK) != 0;
  // Counts how often another line may follow. A height of 50 with 16-pixel lines passes 50 - 5 >
  // 16 and gives 3, so up to four lines of text come out. A height of 20 fails 20 - 5 > 16 and
  // leaves 0, so no further text is laid out after the first line.
  int nCountdown = 0;
  if (rect.bottom - rect.top - nLineHeight / 3 > nLineHeight)
    nCountdown = std::max(0, (int)(rect.bottom - rect.top) / nLineHeight);
  int y = rect.top;
  int nStart = 0;
  for (;;) {
    int p = nStart, nWords = 0, nLastWordBlanks = nStart, nHeight = nLineHeight;
    BOOL bTooWide = FALSE;
    // Each round extends the line by the blanks before a word and the word itself, then measures
    // again from nStart. Blanks thus belong to the word after them, and nLastWordBlanks remembers
    // where the line could end without its last word.
    for (;;) {
      const int nBlanks = p;
      while (p < nLength && psz[p] == ' ')
        ++p;
      const int nWord = p;
      while (p < nLength && psz[p] != ' ' && !IsBreak(psz[p]))
        ++p;
      if (p > nWord) {
        ++nWords;
        nLastWordBlanks = nBlanks;
      }
      CSize ext = m.GetTextExtent(psz + nStart, p - nStart);
      nHeight = ext.cy;
      if (ext.cx > nAvail) {
        bTooWide = TRUE;
        break;
      }
      if (p >= nLength || IsBreak(psz[p]))
        break;
    }
    y += nHeight + 1;
    BOOL bStop = FALSE;
    if (bTooWide) {
      // Wrapping at a word needs a second word to push down and a line left for it. If "ab cd" is
      // too wide, the line is bytes 0 and 1, and the next one starts at byte 2 with the blank. A
      // single long word, the last permitted line or a text without GX_DT_WORDBREAK is cut between
      // characters instead.
      if (nWords >= 2 && nCountdown >= 1 && bWrap && nLastWordBlanks > nStart) {
        lines.push_back({nStart, nLastWordBlanks - nStart});
        nStart = nLastWordBlanks;
      } else {
        // Cut by characters; one is always taken so that the layout moves on.
        int n = 1;
        while (nStart + n < nLength && !IsBreak(psz[nStart + n]) && m.GetTextExtent(psz + nStart, n + 1).cx <= nAvail)
          ++n;
        lines.push_back({nStart, n});
        nStart += n;
      }
      if (nCountdown == 0)
        bStop = TRUE;
      else
        --nCountdown;
    } else if (p < nLength && IsBreak(psz[p])) {
      lines.push_back({nStart, p - nStart});
      int nNext = p + 1;
      // A CR LF pair is one break; CR or LF alone, or LF followed by CR, count singly.
      if (psz[p] == '\r' && nNext < nLength && psz[nNext] == '\n')
        ++nNext;
      nStart = nNext;
      if (nStart >= nLength) {
        // A text that ends in a break gets an empty last line when wrapping, so "ab" plus LF gives
        // the lines {0,2} and {3,0}.
        if ((int)lines.size() < nMaxLines && bWrap)
          lines.push_back({nLength, 0});
        bStop = TRUE;
      } else if (nCountdown == 0) {
        bStop = TRUE;
      } else {
        --nCountdown;
      }
    } else {
      lines.push_back({nStart, p - nStart});
      bStop = TRUE;
    }
    // Without GX_DT_WORDBREAK the first line is the only one, even if the text contains breaks.
    if (bStop || (int)lines.size() >= nMaxLines || !bWrap || nStart >= nLength)
      break;
  }
  // y is now one pixel per line below the summed heights. With a top of 0, a bottom of 50 and one
  // 16-pixel line, y is 17: centring without leading moves the top to 16, bottom alignment to 33.
  // A text that fills the rectangle keeps its top, so its start stays visible.
  if (y < rect.bottom) {
    if (nFormat & GX_DT_VCENTER)
      rect.top += (rect.bottom - y + tm.nExternalLeading) / 2;
    else if (nFormat & GX_DT_BOTTOM)
      rect.top += rect.bottom - y;
  }
  return (int)lines.size();
}

int GXCountTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat) {
  // The alignment shift lands in this copy and is dropped; the caller's rectangle stays as it was.
  CRect r = rect;
  std::vector<GXTEXTLINE> lines;
  return GXBreakTextLines(m, psz, nLength, r, nFormat, lines, GX_MAXLINES);
}

std::vector<GXPLACEDLINE> GXPlaceTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rectIn,
                                           UINT nFormat, const CRect* pClip, int nOverflowMode) {
  std::vector<GXPLACEDLINE> placed;
  if (psz == nullptr)
    return placed;
  if (nLength == -1)
    nLength = (int)std::strlen(psz);
  CRect rect = rectIn;
  // The default clip is the rectangle as passed in, not the copy whose top the line breaking may
  // move.
  const CRect clip = pClip != nullptr ? *pClip : rectIn;
  std::vector<GXTEXTLINE> lines;
  GXBreakTextLines(m, psz, nLength, rect, nFormat, lines);
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  const int nStep = GXDrawLineHeight(tm);
  const int nCellWidth = rect.right - rect.left;
  int y = rect.top;
  for (size_t i = 0; i < lines.size(); ++i, y += nStep) {
    const GXTEXTLINE& line = lines[i];
    GXPLACEDLINE out;
    out.sText = CString(psz + line.nStart, line.nLength);
    out.y = y;
    const int w = m.GetTextExtent(out.sText, line.nLength).cx;
    BOOL bPlaced = FALSE;
    // Line breaking takes at least one character however narrow the cell is, so a one-character
    // line can be wider than its cell. Wider than the clip area, it starts at the clip's left edge
    // and is marked as clipped.
    if (line.nLength == 1) {
      if (w > clip.Width()) {
        out.bClipped = TRUE;
        out.x = clip.left;
        bPlaced = TRUE;
      } else if (w > nCellWidth) {
        // The character may leave the cell but not pass the clip's right edge: with a cell from
        // 100 to 110, a clip ending at 110 and a width of 14, it starts at 96.
        out.x = std::min((int)clip.right - w, (int)rect.left);
        bPlaced = TRUE;
      }
    }
    if (!bPlaced) {
      // The lower bound at rect.left keeps the start of a line that is too wide in view; the
      // excess runs out on the right.
      if (nFormat & GX_DT_RIGHT)
        out.x = std::max((int)rect.left, (int)rect.right - w);
      else if (nFormat & GX_DT_CENTER)
        out.x = std::max((int)rect.left, (int)rect.left + (nCellWidth - w) / 2);
      else
        out.x = rect.left;
    }
    const BOOL bLast = i + 1 == lines.size();
    // Asks for a full step plus three quarters of the ascent below this line. With an ascent of
    // 12, a step of 16 and a bottom of 50, the line at 0 passes (25 <= 34) and the line at 16 does
    // not (25 <= 18), so overflow is handled there even if more lines follow.
    const BOOL bRoomBelow = tm.nAscent * 3 / 4 + nStep <= rect.bottom - (y + nStep);
    const BOOL bMoreText = line.nStart + line.nLength < nLength;
    if (nOverflowMode != 0 && (bLast || !bRoomBelow)) {
      if (nOverflowMode == 1 && line.nLength >= 2 && bMoreText) {
        int n = line.nLength;
        CString sDots = "...";
        // Characters go first, one at a time, down to a single one; only then are the dots dropped
        // singly. The first character survives even if it alone is too wide, which also ends the
        // loop.
        for (;;) {
          CString s = CString(psz + line.nStart, n) + sDots;
          if (m.GetTextExtent(s, s.GetLength()).cx <= nCellWidth)
            break;
          if (n > 1)
            --n;
          else if (!sDots.IsEmpty())
            sDots = sDots.Left(sDots.GetLength() - 1);
          else
            break;
          if (n + sDots.GetLength() < 2)
            break;
        }
        out.sText = CString(psz + line.nStart, n) + sDots;
      } else if (nOverflowMode == 2 && (nFormat & GX_DT_SINGLELINE) && (bMoreText || out.bClipped)) {
        // A cell 50 wide with a 7-pixel sign gets 50 / 7 = 7 signs. The floor of 1 avoids dividing
        // by zero. If not even one sign fits, a single clipped one is drawn from the clip's left
        // edge.
        const int nHash = std::max(1, (int)m.GetTextExtent("#", 1).cx);
        const int nCount = nCellWidth / nHash;
        if (nCount >= 1 && !out.bClipped) {
          out.sText = CString(std::string((size_t)nCount, '#').c_str());
        } else {
          out.sText = "#";
          out.x = clip.left;
          out.bClipped = TRUE;
        }
      }
    }
    placed.push_back(out);
  }
  return placed;
}

int GXHitTestText(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rectIn, UINT nFormat, int x, int y) {
  if (psz == nullptr)
    return -1;
  if (nLength == -1)
    nLength = (int)std::strlen(psz);
  CRect rect = rectIn;
  std::vector<GXTEXTLINE> lines;
  GXBreakTextLines(m, psz, nLength, rect, nFormat, lines);
  // rect.top is already shifted by the vertical alignment, so a point in the empty space above
  // centred text is a miss.
  if (lines.empty() || y < rect.top)
    return -1;
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  const int nLineHeight = std::max(1, LineHeight(tm));
  const int nLine = (y - rect.top) / nLineHeight;
  if (nLine >= (int)lines.size())
    return -1;
  const GXTEXTLINE& line = lines[nLine];
  const LPCTSTR pLine = psz + line.nStart;
  const int w = m.GetTextExtent(pLine, line.nLength).cx;
  // A click may miss the line by a third of the widest character at either end and still count.
  const int nTolerance = tm.nMaxCharWidth / 3;
  const BOOL bRtl = m.IsRtlReading();
  int x0;
  if (!bRtl) {
    x0 = rect.left;
    if (nFormat & GX_DT_RIGHT)
      x0 = std::max((int)rect.left, (int)rect.right - w);
    else if (nFormat & GX_DT_CENTER)
      x0 = std::max((int)rect.left, (int)(rect.left + (rect.right - w - rect.left) / 2));
    if (x < x0 - nTolerance)
      return -1;
  } else {
    // For right-to-left text x0 is the right edge of the line, where reading starts, so each
    // alignment is worked out from that side.
    if (nFormat & GX_DT_CENTER)
      x0 = std::min((int)rect.right, (int)(rect.right - (rect.right - w - rect.left) / 2));
    else if (nFormat & GX_DT_RIGHT)
      x0 = rect.right;
    else
      x0 = std::min((int)rect.right, (int)rect.left + w);
    if (x > x0 + nTolerance)
      return -1;
  }
  // Distance from the line's start edge, measured in the reading direction.
  const int d = bRtl ? x0 - x : x - x0;
  int nPrev = 0;
  // Finds the first prefix that reaches beyond d and returns the byte where its last character
  // starts. With characters 10 wide and d = 25 the prefixes measure 10, 20 and 30, so the third
  // matches and the offset is 2. A slightly negative d gives the first character.
  for (int n = 1; n <= line.nLength; ++n) {
    const int nExtent = m.GetTextExtent(pLine, n).cx;
    if (nExtent > d)
      return line.nStart + nPrev;
    nPrev = n;
  }
  if (d > w + nTolerance)
    return -1;
  // Just past the end, the offset is the one after the last character, as for a caret at the
  // line's end.
  return line.nStart + line.nLength;
}

namespace {

const BYTE kPatterns[GX_PATTERN_COUNT][8] = {
    {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11}, {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa},
    {0xbb, 0xee, 0xbb, 0xee, 0xbb, 0xee, 0xbb, 0xee}, {0xee, 0xff, 0xbb, 0xff, 0xee, 0xff, 0xbb, 0xff},
    {0xff, 0xff, 0xee, 0xff, 0xff, 0xff, 0xbb, 0xff}, {0xfb, 0xff, 0xbf, 0xff, 0xfa, 0xff, 0xaf, 0xff},
    {0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00}, {0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc},
    {0x55, 0xcc, 0x99, 0x44, 0x55, 0xcc, 0x99, 0x44}, {0x44, 0x99, 0xcc, 0x55, 0x44, 0x99, 0xcc, 0x55},
    {0x55, 0x55, 0x99, 0x99, 0x55, 0x55, 0x99, 0x99}, {0x55, 0x00, 0x99, 0x00, 0x55, 0x00, 0x99, 0x00},
    {0xff, 0x00, 0xff, 0xff, 0xff, 0x00, 0xff, 0xff}, {0xdd, 0xdd, 0xdd, 0xdd, 0xdd, 0xdd, 0xdd, 0xdd},
    {0xee, 0xdd, 0xbb, 0x77, 0xee, 0xdd, 0xbb, 0x77}, {0x77, 0xbb, 0xdd, 0xee, 0x77, 0xbb, 0xdd, 0xee},
    {0xee, 0x00, 0xee, 0xee, 0xee, 0x00, 0xee, 0xee}, {0xee, 0x55, 0xbb, 0x55, 0xee, 0xbb, 0x55, 0xee},
    {0x88, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0xfe, 0xff, 0xfe, 0xff, 0xfe, 0xff, 0xfe, 0xff},
    {0xfe, 0xff, 0xfb, 0xff, 0xef, 0xff, 0xbf, 0xff}, {0xf7, 0xff, 0xfd, 0xff, 0x7f, 0xff, 0xdf, 0xff},
    {0x88, 0xff, 0xfe, 0xff, 0xfe, 0xff, 0xfe, 0xff}, {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
    {0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe}, {0xfe, 0xfd, 0xfb, 0xf7, 0xef, 0xdf, 0xbf, 0x7f},
    {0xf7, 0xfb, 0xfd, 0xfe, 0x7f, 0xbf, 0xdf, 0xef}, {0x00, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe},
    {0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0xf3, 0xf3, 0xf3, 0xf3, 0xf3, 0xf3, 0xf3, 0xf3},
    {0xf3, 0xf9, 0xfc, 0x7e, 0x3f, 0x9f, 0xcf, 0xe7}, {0xe7, 0xcf, 0x9f, 0x3f, 0x7e, 0xfc, 0xf9, 0xf3},
    {0x00, 0x00, 0xf3, 0xf3, 0xf3, 0xf3, 0xf3, 0xf3}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
    {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, {0xb1, 0xb1, 0xb1, 0xb1, 0xb1, 0xb1, 0xb1, 0xb1},
    {0x51, 0x51, 0x51, 0x51, 0x51, 0x51, 0x51, 0x51}, {0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff},
    {0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff}, {0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0xff},
    {0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff}};

// Built byte by byte, low byte first, so the address needs no alignment; the bytes 28 00 00 00 in
// hex give 40.
DWORD ReadDword(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }
WORD ReadWord(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

}  // namespace

const BYTE* GXGetPatternRows(int nIndex) {
  if (nIndex < 0 || nIndex >= GX_PATTERN_COUNT)
    return nullptr;
  // Points into the constant table, so the caller neither frees nor changes the rows.
  return kPatterns[nIndex];
}

DWORD GXDibNumColors(DWORD nClrUsed, WORD nBitCount) {
  if (nClrUsed != 0)
    return nClrUsed;
  switch (nBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

BOOL GXGetDibLayout(const BYTE* pBytes, DWORD nSize, GXDIBLAYOUT& layout) {
  // Reset first, but later refusals leave some fields filled in; use the layout only after TRUE.
  layout = GXDIBLAYOUT();
  // Only the headers that carry the 40-byte fields (and their longer versions) are read.
  if (pBytes == nullptr || nSize < 40)
    return FALSE;
  const DWORD nHeader = ReadDword(pBytes);
  if (nHeader < 40 || nHeader > nSize)
    return FALSE;
  layout.nHeaderSize = nHeader;
  layout.nWidth = (LONG)ReadDword(pBytes + 4);
  layout.nHeight = (LONG)ReadDword(pBytes + 8);
  layout.nBitCount = ReadWord(pBytes + 14);
  const DWORD nClrUsed = ReadDword(pBytes + 32);
  layout.nColors = GXDibNumColors(nClrUsed, layout.nBitCount);
  // Limits the count before it is multiplied, so the colour table takes at most 1024 bytes, and a
  // 4-bit image may not claim more than 16 colours.
  if (layout.nColors > 256 || (layout.nBitCount <= 8 && layout.nColors > (1u << layout.nBitCount)))
    return FALSE;
  layout.nColorTableOffset = nHeader;
  // A 40-byte header with 8 bits per pixel and no colour count has 256 entries of 4 bytes, so the
  // bits start at 40 + 1024 = 1064. A negative height is accepted, since bitmaps stored top row
  // first use it; only zero is refused.
  layout.nBitsOffset = nHeader + 4 * layout.nColors;
  if (layout.nBitsOffset > nSize || layout.nWidth <= 0 || layout.nHeight == 0)
    return FALSE;
  return TRUE;
}

int GXMapSysColorTable(BYTE* pTable, DWORD nColors, DWORD (*pfnSysColor)(int nIndex)) {
  static const struct {
    DWORD rgb;
    int nSysColor;
  } kMap[4] = {{0x000000, 18}, {0x808080, 16}, {0xC0C0C0, 15}, {0xFFFFFF, 20}};
  int nChanged = 0;
  for (DWORD i = 0; i < nColors; ++i) {
    BYTE* p = pTable + 4 * i;
    const DWORD rgb = ((DWORD)p[2] << 16) | ((DWORD)p[1] << 8) | p[0];  // blue, green, red in the table
    for (const auto& entry : kMap) {
      if (rgb == entry.rgb) {
        // The byte order is reversed on the way: a system colour of 0x123456 is written as 12, 34,
        // 56. The fourth byte of the entry is left alone, and a match counts as changed even if
        // the new colour equals the old.
        const DWORD c = pfnSysColor(entry.nSysColor);  // COLORREF: red low
        p[0] = (BYTE)(c >> 16);
        p[1] = (BYTE)(c >> 8);
        p[2] = (BYTE)c;
        ++nChanged;
        break;
      }
    }
  }
  return nChanged;
}

// Both results hold the four low bits; adjusting only adds 0x2000.
UINT GXEdgeRectFlags(BOOL bAdjust) { return bAdjust ? 0x200F : 0x000F; }
