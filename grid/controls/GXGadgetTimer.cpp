// The date/time gadgets' timers and their process-wide map.
#include "GXGadgetTimer.h"

#include <map>

namespace {

// Routes timer ticks to the clients that started them. StartTimer gets an id from the installed
// set procedure and maps it to the client, GXOnGadgetTimer looks the id up, and StopTimer or the
// destructor removes it.
GX_SETGADGETTIMER_PROC g_pfnSet = nullptr;
GX_KILLGADGETTIMER_PROC g_pfnKill = nullptr;

std::map<uintptr_t, CGXGadgetTimerClient*>& Timers() {
  static std::map<uintptr_t, CGXGadgetTimerClient*> s_timers;
  return s_timers;
}

}  // namespace

void GXSetGadgetTimerProcs(GX_SETGADGETTIMER_PROC pfnSet, GX_KILLGADGETTIMER_PROC pfnKill) {
  g_pfnSet = pfnSet;
  g_pfnKill = pfnKill;
}

CGXGadgetTimerClient::~CGXGadgetTimerClient() { StopTimer(); }

void CGXGadgetTimerClient::StartTimer(UINT nMilliseconds) {
  // Ends the old timer first, so a client has at most one entry.
  StopTimer();
  if (g_pfnSet == nullptr)
    return;
  if (const uintptr_t nId = g_pfnSet(nMilliseconds))
    Timers()[nId] = this;
}

void CGXGadgetTimerClient::StopTimer() {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->second == this) {
      if (g_pfnKill != nullptr)
        g_pfnKill(it->first);
      timers.erase(it);
      return;
    }
  }
}

BOOL CGXGadgetTimerClient::IsTimerRunning() const {
  for (const auto& entry : Timers())
    if (entry.second == this)
      return TRUE;
  return FALSE;
}

void GXOnGadgetTimer(uintptr_t nId) {
  auto& timers = Timers();
  const auto it = timers.find(nId);
  // An id not in the map is ignored, such as a late tick after StopTimer.
  if (it != timers.end())
    it->second->OnTimer();
}
