// The auto-scroll plug-in's steps.
#include "GXAutoScroll.h"

#include <algorithm>
#include <cstdlib>

// Turns timer ticks into scroll steps, key repeats and mouse moves on a target. Start must come
// before Tick, as it sets the times, the pointer and the mode that every tick reads; a key takes
// precedence over a fixed direction, and that over following the pointer. Until the step interval
// has passed, a tick only passes on the pointer. After that it takes one step, and the distance
// found there sets the interval and size of the next.
void CGXAutoScrollStepper::Start(DWORD dwTick, CPoint cursor, const CRect& rectInner,
                                 int nDirection, UINT nKey) {
  m_rectInner = rectInner;
  m_dwStartTick = m_dwLastStep = m_dwLastMouseMove = dwTick;
  m_ptLast = cursor;
  m_nDirection = nDirection;
  m_nKey = nKey;
  m_nMouseInterval = kStartMouseInterval;
  m_nLastDistance = 0;
  ResetSpeed();
}

void CGXAutoScrollStepper::Tick(DWORD dwTick, CPoint cursor, CGXAutoScrollTarget& target) {
  const BOOL bKeyboard = m_nKey != 0;
  // The unsigned difference stays right when the tick counter wraps around to 0.
  if ((int)(dwTick - m_dwLastStep) < m_nInterval) {
    // Between steps the pointer's moves still reach the grid: small ones ever more often, a long
    // one at once.
    const int nMoved = std::abs(cursor.x - m_ptLast.x) + std::abs(cursor.y - m_ptLast.y);
    // The move is measured from the pointer's place at the last step, not at the last tick.
    if (nMoved < kMoveThreshold) {
      if ((int)(dwTick - m_dwLastMouseMove) >= m_nMouseInterval) {
        if (!bKeyboard)
          target.SendMouseMove(cursor);
        m_dwLastMouseMove = dwTick;
        m_nMouseInterval = std::max(0, m_nMouseInterval - 3);
      }
    } else {
      if (!bKeyboard)
        target.SendMouseMove(cursor);
      m_dwLastMouseMove = dwTick;
      m_nMouseInterval = kStartMouseInterval;
    }
    return;
  }

  m_dwLastStep = dwTick;
  m_ptLast = cursor;
  int nDistance = 0;
  int nDivisor = 1;
  if (bKeyboard) {
    // The fixed distance of 8 shortens the interval by 4 a step, so from 80 the first key goes out
    // on the twelfth step. Fixed directions lose 1 a step and begin on the forty-second.
    if (m_nInterval < kFastInterval)
      target.SendKeyDown(m_nKey, std::max(m_nAcceleration / 5, 1));
    nDistance = 8;
  } else if (m_nDirection >= 0) {
    if (m_nInterval < kFastInterval)
      target.ScrollRowsCols(m_nDirection, std::max(m_nAcceleration / 10, 1));
    nDistance = 2;
  } else {
    const int nCount = std::max(m_nAcceleration / 10, 1);
    BOOL bScrolled = FALSE;
    if (m_bVertScroll && cursor.y < m_rectInner.top) {
      nDistance = m_rectInner.top - cursor.y;
      nDivisor = 5;
      bScrolled = target.ScrollRowsCols(1, nCount);
    } else if (m_bVertScroll && cursor.y > m_rectInner.bottom) {
      nDistance = cursor.y - m_rectInner.bottom;
      nDivisor = 5;
      bScrolled = target.ScrollRowsCols(3, nCount);
    }
    // Sideways scrolling gets its turn only when nothing moved vertically, and its distance then
    // replaces the vertical one.
    if (!bScrolled && m_bHorzScroll) {
      if (cursor.x < m_rectInner.left) {
        nDistance = m_rectInner.left - cursor.x;
        nDivisor = 10;
        bScrolled = target.ScrollRowsCols(2, nCount);
      } else if (cursor.x > m_rectInner.right) {
        nDistance = cursor.x - m_rectInner.right;
        nDivisor = 10;
        bScrolled = target.ScrollRowsCols(4, nCount);
      }
    }
    if (!bScrolled) {
      // Nothing to scroll (the pointer is back inside, or the grid is at its end): start slowly.
      ResetSpeed();
      m_nLastDistance = nDistance;
      target.SendMouseMove(cursor);
      return;
    }
  }

  // The farther away the pointer stays, the shorter the interval; at its end the steps grow.
  if (nDistance >= m_nLastDistance && nDistance > 1) {
    // Integer division sets the pace: 40 pixels below the rectangle take off 40 / 5 / 2 = 4, 40
    // pixels beside it only 2, and less than 10 pixels above or below nothing.
    m_nInterval -= nDistance / nDivisor / 2;
    if (m_nInterval < 0) {
      m_nInterval = 0;
      // Growth starts once the interval is used up. At the cap of 80 a step scrolls 8 rows or
      // columns, or repeats a key 16 times.
      m_nAcceleration = std::min(m_nAcceleration + 2, (int)kMaxAcceleration);
    }
  } else if (nDistance < m_nLastDistance) {
    ResetSpeed();
  }
  m_nLastDistance = nDistance;
  if (!bKeyboard && m_nDirection < 0)
    target.SendMouseMove(cursor);
}
