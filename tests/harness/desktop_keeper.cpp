// vv_desktop_keeper: holds Wine's desktop for a test run (scripts/env.sh). It starts the desktop's
// process when none stands and waits for it as long as it takes (tests/support/DesktopWait.h),
// says "vv-desktop-up" on its standard output once the desktop stands ("vv-desktop-missing" when
// it did not), and then holds the desktop until its standard input ends, so that the desktop stays
// up from one test program to the next.
#include <windows.h>

#include <cstdio>

#include "DesktopWait.h"

int main() {
  const bool up = WaitForDesktop(300000) && GetDesktopWindow() != nullptr;
  std::puts(up ? "vv-desktop-up" : "vv-desktop-missing");
  std::fflush(stdout);
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  return up ? 0 : 1;
}
