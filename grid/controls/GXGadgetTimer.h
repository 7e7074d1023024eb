// The date/time gadgets' timers: thread timers of the window system (no window; the system chooses
// the id), each entered into one process-wide map of id to gadget, so that the timer procedure finds
// the gadget whose time came; an id that is not in the map is ignored. A gadget has at most one timer:
// starting it again restarts it, and it stops when the gadget goes. The timers themselves come through
// hooks the Windows build installs; tests set their own and fire them by hand.
// Not for: the in-cell arrow buttons of the other cells, which repeat by the tick count.
#ifndef GRID_CONTROLS_GXGADGETTIMER_H
#define GRID_CONTROLS_GXGADGETTIMER_H

#include "Framework.h"

#include <cstdint>

class CGXGadgetTimerClient {
 public:
  CGXGadgetTimerClient() = default;
  // A copy starts without a timer.
  CGXGadgetTimerClient(const CGXGadgetTimerClient&) {}
  CGXGadgetTimerClient& operator=(const CGXGadgetTimerClient&) { return *this; }
  virtual ~CGXGadgetTimerClient();

  void StartTimer(UINT nMilliseconds);
  void StopTimer();
  BOOL IsTimerRunning() const;
  // The time came.
  virtual void OnTimer() = 0;
};

// Sets a timer of the given interval and answers its id (0: none could be set); kills one.
typedef uintptr_t (*GX_SETGADGETTIMER_PROC)(UINT nMilliseconds);
typedef void (*GX_KILLGADGETTIMER_PROC)(uintptr_t nId);
void GXSetGadgetTimerProcs(GX_SETGADGETTIMER_PROC pfnSet, GX_KILLGADGETTIMER_PROC pfnKill);
// The timer procedure: the gadget of the id, if any, gets its OnTimer.
void GXOnGadgetTimer(uintptr_t nId);

#endif  // GRID_CONTROLS_GXGADGETTIMER_H
