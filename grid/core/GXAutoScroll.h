// The auto-scroll plug-in's steps while the user drags out of the visible area: each timer tick
// either keeps the pointer's position flowing to the grid as mouse moves or, once the step interval
// has passed, scrolls towards the pointer (or in a fixed direction, or by repeating a key),
// speeding up while the pointer stays as far or farther away and slowing down when it comes back.
// Portable; the grid window's timer drives it and the grid does the scrolling.
// Not for: starting and stopping auto-scroll (the engine and the grid window).
#ifndef GRID_CORE_GXAUTOSCROLL_H
#define GRID_CORE_GXAUTOSCROLL_H

#include "Framework.h"

// What the steps ask of the grid.
class CGXAutoScrollTarget {
 public:
  virtual ~CGXAutoScrollTarget() = default;
  // Scrolls by count rows or columns in a direction (1 up, 2 left, 3 down, 4 right); FALSE when
  // nothing moved.
  virtual BOOL ScrollRowsCols(int nDirection, int nCount) = 0;
  virtual void SendMouseMove(CPoint point) = 0;
  virtual void SendKeyDown(UINT nKey, int nRepeat) = 0;
};

class CGXAutoScrollStepper {
 public:
  enum {
    kStartInterval = 80,
    kStartMouseInterval = 100,
    kMaxAcceleration = 80,
    kFastInterval = 40,  // keys and fixed directions only repeat below this interval
    kMoveThreshold = 6   // a pointer move this long (|dx| + |dy|) is passed on at once
  };

  // The first tick: the inner rectangle (the grid rectangle less the frozen rows and columns), the
  // fixed direction (-1: follow the pointer) or the key of keyboard auto-scroll (0: none).
  void Start(DWORD dwTick, CPoint cursor, const CRect& rectInner, int nDirection = -1,
             UINT nKey = 0);
  // One timer tick.
  void Tick(DWORD dwTick, CPoint cursor, CGXAutoScrollTarget& target);

  BOOL m_bVertScroll = TRUE;
  BOOL m_bHorzScroll = TRUE;
  CRect m_rectInner;
  DWORD m_dwStartTick = 0;
  DWORD m_dwLastStep = 0;
  DWORD m_dwLastMouseMove = 0;
  int m_nInterval = kStartInterval;
  int m_nMouseInterval = kStartMouseInterval;
  CPoint m_ptLast;
  int m_nAcceleration = 1;
  int m_nLastDistance = 0;
  int m_nDirection = -1;
  UINT m_nKey = 0;

 private:
  void ResetSpeed() {
    m_nInterval = kStartInterval;
    m_nAcceleration = 1;
  }
};

#endif  // GRID_CORE_GXAUTOSCROLL_H
