// Shared helpers that need nothing of the window system.
#include "PlainHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int CountLines(const char* text) {
  int n = 1;
  if (!text) return n;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++n;
  return n;
}

std::vector<CString> SplitFileList(const char* commandLine) {
  std::vector<CString> pieces;
  if (!commandLine || !*commandLine) return pieces;
  const char* p = commandLine;
  for (;;) {
    const char* semi = strchr(p, ';');
    if (!semi) {
      pieces.emplace_back(p);
      break;
    }
    pieces.emplace_back(p, static_cast<int>(semi - p));
    p = semi + 1;
  }
  return pieces;
}
