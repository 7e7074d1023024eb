// The tab window's arithmetic.
#include "GXTabLayout.h"

#include <algorithm>

// Turns the tab widths, scroll offset and button area of a strip into positions, hit tests and
// scroll limits, and places the splitter and the rename edit. Tabs run from TabsStart() with the
// first visible one in front, each advancing by its width plus one gap, while a tab needs two gaps
// to fit because both slopes count. Nothing here changes the strip: scrolling returns a new
// offset, which the caller has to store.
int GXTABSTRIP::GetTabX(int nTab) const {
  int x = TabsStart();
  if (nTab >= nFirstVisible) {
    for (int i = nFirstVisible; i < nTab && i < (int)widths.size(); ++i)
      x += widths[i] + GX_TAB_GAP;
  } else {
    for (int i = std::max(nTab, 0); i < nFirstVisible && i < (int)widths.size(); ++i)
      x -= widths[i] + GX_TAB_GAP;
  }
  return x;
}

// With hidden buttons and widths 50 and 40, x 0 to 56 hits tab 0, 57 to 103 tab 1, and the closing
// slope, 104 to 110, tab 1 too.
int GXTABSTRIP::TabFromPoint(int x) const {
  const int nCount = (int)widths.size();
  int nPos = TabsStart();
  if (x < nPos)
    return -1;
  for (int i = std::max(nFirstVisible, 0); i < nCount; ++i) {
    const int nEnd = nPos + widths[i] + GX_TAB_GAP;
    if (x < nEnd)
      return i;
    // The last tab's trailing slope belongs to it as well.
    if (i == nCount - 1 && x < nEnd + GX_TAB_GAP)
      return i;
    nPos = nEnd;
  }
  return -1;
}

int GXTABSTRIP::ButtonFromPoint(int x, int y) const {
  if (!bShowButtons || nButtonWidth <= 0 || x < 0 || x >= nButtonArea || y < 0 || y >= nHeight)
    return -1;
  int nButton = x / nButtonWidth;
  // Two-button mode has no "first" button, so index 0 becomes code 1 and index 1 becomes code 2.
  if (nButtonMode == 2)
    nButton += 1;
  return nButton <= 3 ? nButton : -1;
}

int GXTABSTRIP::GetLastVisibleTab() const {
  const int nCount = (int)widths.size();
  if (nCount == 0)
    return -1;
  const int nFirst = std::min(std::max(nFirstVisible, 0), nCount - 1);
  int nLast = nFirst;
  int nPos = TabsStart();
  for (int i = nFirst; i < nCount; ++i) {
    if (nPos + widths[i] + 2 * GX_TAB_GAP > nWidth)
      break;
    nLast = i;
    nPos += widths[i] + GX_TAB_GAP;
  }
  return nLast;
}

// Walks back from the last tab: with widths 50, 40 and 30 and room for 120, the need grows from 44
// to 91 to 148, so the result is 1.
int GXTABSTRIP::MaxFirstVisible() const {
  const int nCount = (int)widths.size();
  if (nCount == 0)
    return 0;
  const int nRoom = nWidth - TabsStart();
  int nFirst = nCount - 1;
  int nNeed = widths[nFirst] + 2 * GX_TAB_GAP;
  while (nFirst > 0 && nNeed + widths[nFirst - 1] + GX_TAB_GAP <= nRoom) {
    nNeed += widths[nFirst - 1] + GX_TAB_GAP;
    --nFirst;
  }
  return nFirst;
}

BOOL GXTABSTRIP::CanScrollOn() const {
  const int nCount = (int)widths.size();
  return nCount > 0 && GetLastVisibleTab() < nCount - 1;
}

int GXTABSTRIP::ScrollTarget(int nCode) const {
  const int nMax = MaxFirstVisible();
  switch (nCode) {
    case GX_TAB_SCROLL_FIRST:
      return 0;
    case GX_TAB_SCROLL_PREV:
      // An offset beyond nMax counts as nMax + 1, so that one step back lands on nMax.
      return std::max(0, std::min(nFirstVisible, nMax + 1) - 1);
    case GX_TAB_SCROLL_NEXT:
      return std::min(nFirstVisible + 1, nMax);
    case GX_TAB_SCROLL_LAST:
      return nMax;
    default:
      return std::min(nFirstVisible, nMax);
  }
}

int GXTABSTRIP::FirstVisibleFor(int nTab) const {
  const int nCount = (int)widths.size();
  if (nTab < 0 || nTab >= nCount)
    return nFirstVisible;
  if (nTab < nFirstVisible)
    return nTab;
  if (nTab <= GetLastVisibleTab())
    return nFirstVisible;
  // Scroll on until the tab with its slopes fits.
  const int nRoom = nWidth - TabsStart();
  int nNeed = widths[nTab] + 2 * GX_TAB_GAP;
  int nFirst = nTab;
  while (nFirst > nFirstVisible && nNeed + widths[nFirst - 1] + GX_TAB_GAP <= nRoom) {
    nNeed += widths[nFirst - 1] + GX_TAB_GAP;
    --nFirst;
  }
  return nFirst;
}

LONG GXScaleTabSplitter(LONG nSplitter100, BOOL bSet, int nOldWidth, int nNewWidth,
                        int nButtonArea) {
  if (!bSet || nOldWidth <= 0)
    return (LONG)nNewWidth * 50;
  // The 64-bit nMin widens the product too. Position 20000 with button area 32 and a width going
  // from 400 to 800 gives 18800 * 2 + 1200 = 38800.
  const long long nMin = (long long)(nButtonArea - 20) * 100;
  return (LONG)((nSplitter100 - nMin) * nNewWidth / nOldWidth + nMin);
}

BOOL GXTabSplitterMayMove(int x, int nButtonArea, int nClientWidth, int nVScrollWidth) {
  return x >= nButtonArea + 20 && x <= nClientWidth - 2 * nVScrollWidth;
}

CRect GXTabRenameRect(int xTab, int nCharWidth, int nLetterHeight, int nDlgFrame, int nStripBottom,
                      int nStripWidth) {
  int nLeft = xTab;
  int nWidth = 15 * nCharWidth;
  const int nTop = std::max(0, nStripBottom - 2 * (nLetterHeight + nDlgFrame));
  const int nHeight = nLetterHeight + 4 * nDlgFrame;
  if (nLeft + nWidth > nStripWidth)
    nLeft = std::max(0, nStripWidth - nWidth);
  if (nLeft < 0)
    nLeft = 0;
  if (nLeft == 0)
    nWidth = std::min(nWidth, nStripWidth);
  return CRect(nLeft, nTop, nLeft + nWidth, nTop + nHeight);
}
