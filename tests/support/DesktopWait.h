// Wine's desktop process, waited for before a program's first window. Under Wine the first call of
// a process that reaches the display starts the desktop's process when none runs and waits for it
// about ten seconds; on a loaded machine that process can take longer, and the process that gave
// up waiting can then make no window for the rest of its life (the main frame fails with "invalid
// parameter"), nor can any other process while one still holds that desktop. The program's own
// DLLs (common controls, OLE) reach the display as they load, before its code runs: so a small
// program that loads none of them waits here as long as it takes, and then starts the one that
// makes windows. Nothing is done outside Wine, nor where a desktop stands already.
#pragma once

#include <windows.h>

// TRUE once the desktop stands (at once where it did); FALSE when it did not within the time.
BOOL WaitForDesktop(DWORD timeoutMs);
