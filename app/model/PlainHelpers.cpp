// Shared helpers that need nothing of the window system.
#include "PlainHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The pieces of a text between the separators, from left to right, empty ones kept.
std::vector<CString> SplitAt(const char* text, char separator) {
  std::vector<CString> pieces;
  for (const char* p = text;;) {
    const char* end = strchr(p, separator);
    if (!end) {
      pieces.emplace_back(p);
      return pieces;
    }
    pieces.emplace_back(p, static_cast<int>(end - p));
    p = end + 1;
  }
}

}  // namespace

int CountLines(const char* text) {
  int n = 1;
  if (!text) return n;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++n;
  return n;
}

std::vector<CString> SplitFileList(const char* commandLine) {
  if (!commandLine || !*commandLine) return {};
  return SplitAt(commandLine, ';');
}

bool FilterNamesExtension(const char* filter, const char* path) {
  if (!filter || !path) return false;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* dot = strrchr(name, '.');
  if (!dot || !dot[1]) return false;
  const CString extension(dot + 1);
  // The patterns are every second field, the first after the first "|".
  const std::vector<CString> fields = SplitAt(filter, '|');
  for (size_t i = 1; i < fields.size(); i += 2) {
    for (const CString& pattern : SplitAt(fields[i], ';')) {
      if (pattern.GetLength() < 3 || pattern.Left(2) != "*.") continue;
      const CString wanted = pattern.Mid(2);
      if (wanted != "*" && wanted.CompareNoCase(extension) == 0) return true;
    }
  }
  return false;
}
