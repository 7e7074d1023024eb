// The arithmetic of the tab window and its beam of sheet tabs: where each tab lies, which tab or
// scroll button a point hits, how far the tabs may scroll, where the splitter between the beam and
// the horizontal scroll bar may go and where the in-place rename edit lies. Portable, so that the
// window classes (GXTabWnd.h) keep only the window system's side.
// Not for: drawing or the windows themselves.
#ifndef GRID_CORE_GXTABLAYOUT_H
#define GRID_CORE_GXTABLAYOUT_H

#include "Framework.h"

#include <vector>

enum {
  GX_TAB_GAP = 7,       // the slope between two tabs, in pixels
  GX_TAB_SPLITTER = 6,  // the width of the splitter bar
  GX_TAB_SCROLL_FIRST = 0,
  GX_TAB_SCROLL_PREV = 1,
  GX_TAB_SCROLL_NEXT = 2,
  GX_TAB_SCROLL_LAST = 3
};

// The beam's tabs as its hit tests and scrolling see them.
struct GXTABSTRIP {
  std::vector<int> widths;  // each tab's width without the gap
  int nFirstVisible = 0;    // the scroll offset
  int nButtonArea = 0;      // width of the scroll-button area (0 when the buttons are hidden)
  BOOL bShowButtons = TRUE;
  int nButtonWidth = 0;
  int nButtonMode = 2;  // 2: previous and next; 4: first, previous, next and last
  int nHeight = 0;      // the beam's height
  int nWidth = 0;       // the beam's client width

  // Where the tabs begin: right of the buttons when they are shown.
  int TabsStart() const { return bShowButtons ? nButtonArea + 1 : 0; }
  // Tab n's x (negative for tabs left of the first visible one).
  int GetTabX(int nTab) const;
  // The tab under x, -1 for none; past the last tab the last one when x lies beyond its area's
  // start.
  int TabFromPoint(int x) const;
  // The scroll button under a point: 1 previous, 2 next (0 first, 3 last with four buttons); -1
  // none.
  int ButtonFromPoint(int x, int y) const;
  // The last tab that is wholly visible (at least the first visible one), -1 without tabs.
  int GetLastVisibleTab() const;
  // The largest first visible tab that still shows as many of the last tabs as fit.
  int MaxFirstVisible() const;
  // The first visible tab after a scroll step (GX_TAB_SCROLL_...), limited.
  int ScrollTarget(int nCode) const;
  // The first visible tab that brings a tab into view (unchanged when it is visible already).
  int FirstVisibleFor(int nTab) const;
  // Whether the previous (next) buttons can act.
  BOOL CanScrollBack() const { return nFirstVisible > 0; }
  BOOL CanScrollOn() const;
};

// The splitter's precise position (x 100) after the window's width changed: scaled with the width
// above the minimum (the button area less 20, x 100), or half the width when none was set.
LONG GXScaleTabSplitter(LONG nSplitter100, BOOL bSet, int nOldWidth, int nNewWidth,
                        int nButtonArea);

// Whether the splitter may move to x: not closer than 20 pixels to the buttons, nor than two
// vertical scroll-bar widths to the right edge.
BOOL GXTabSplitterMayMove(int x, int nButtonArea, int nClientWidth, int nVScrollWidth);

// The rename edit's rectangle in the tab window: on the tab at x, 15 "W"s wide, above the strip's
// bottom, moved left to end at the right edge, or starting at 0 and at most as wide as the strip.
CRect GXTabRenameRect(int xTab, int nCharWidth, int nLetterHeight, int nDlgFrame, int nStripBottom,
                      int nStripWidth);

#endif  // GRID_CORE_GXTABLAYOUT_H
