// What a process holds of the limited things of its session, read where the system's own counts
// read 0 (GetGuiResources and GetProcessHandleCount under Wine): by how many more objects it can
// still make, and by its windows counted one by one.
#pragma once

#include <windows.h>

#include <vector>

namespace vvtest {

// Makes objects with make until one is refused (or the cap), frees them, and gives how many were
// made.
template <typename Make, typename Free>
int Headroom(Make make, Free free, int cap = 200000) {
  std::vector<void*> made;
  made.reserve(size_t(cap));
  while (int(made.size()) < cap) {
    void* h = make();
    if (!h) break;
    made.push_back(h);
  }
  for (void* h : made) free(h);
  return int(made.size());
}

inline int GdiHeadroom() {
  return Headroom([] { return static_cast<void*>(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); },
                  [](void* h) { DeleteObject(static_cast<HGDIOBJ>(h)); });
}

inline int UserHeadroom() {
  return Headroom([] { return static_cast<void*>(CreateMenu()); },
                  [](void* h) { DestroyMenu(static_cast<HMENU>(h)); });
}

// Every window of the process: its top-level windows and all their children.
inline int CountWindows(DWORD pid) {
  struct Count {
    DWORD pid;
    int n;
  } count = {pid, 0};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        Count& c = *reinterpret_cast<Count*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != c.pid) return TRUE;
        ++c.n;
        EnumChildWindows(
            w,
            [](HWND, LPARAM q) -> BOOL {
              ++*reinterpret_cast<int*>(q);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&c.n));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.n;
}

}  // namespace vvtest
