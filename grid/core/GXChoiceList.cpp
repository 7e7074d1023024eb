// Choice lists: lines, TAB fields, finding and sorting.
#include "GXChoiceList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compared fields are cut to this many characters.
const int kFieldChars = 127;

// Orders by the first differing character in lower case; when one text begins with the other, the
// shorter comes first, "ab" before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The casts matter because tolower is undefined for negative char values.
    const int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Field(LPCTSTR pszLine, int nColumn) {
  char buffer[kFieldChars + 1];
  GXGetTabField(pszLine, nColumn, buffer, kFieldChars);
  return buffer;
}

}  // namespace

int GXExtractLine(CString& sText, CString& sLine) {
  const char* p = sText;
  const char* pBreak = std::strpbrk(p, "\r\n");
  if (pBreak == nullptr) {
    sLine = sText;
    sText.Empty();
    return -1;
  }
  const int nBreak = (int)(pBreak - p);
  sLine = CString(p, nBreak);
  // CR LF counts as one break; taken as two it would add an empty line after each line.
  const int nSkip = (pBreak[0] == '\r' && pBreak[1] == '\n') ? 2 : 1;
  // pBreak points into sText's own buffer, so the rest is copied to a temporary before sText
  // changes, and sLine is filled earlier.
  sText = CString(pBreak + nSkip);
  return nBreak;
}

void GXGetTabField(LPCTSTR pszLine, int n, char* pszBuffer, int nMax) {
  if (pszBuffer == nullptr || nMax < 0)
    return;
  // Emptied first, so the early returns below leave a terminated string.
  pszBuffer[0] = 0;
  if (pszLine == nullptr || n < 0)
    return;
  const char* p = pszLine;
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, '\t');
    if (p == nullptr)
      return;
    ++p;
  }
  int nLen = 0;
  while (nLen < nMax && p[nLen] != 0 && p[nLen] != '\t')
    ++nLen;
  std::memcpy(pszBuffer, p, (size_t)nLen);
  pszBuffer[nLen] = 0;
}

int GXFindChoiceListEntry(LPCTSTR pszKey, int nColumn, LPCTSTR pszList, BOOL bHasHeader, CString& sLine,
                          BOOL bExact) {
  sLine.Empty();
  if (pszKey == nullptr || pszList == nullptr)
    return -1;
  const std::string key = pszKey;
  CString sRest = pszList;
  CString sCurrent;
  if (bHasHeader)
    GXExtractLine(sRest, sCurrent);
  // A break at the end of the list adds no line, but an empty line in the middle takes an index.
  for (int i = 0; !sRest.IsEmpty(); ++i) {
    GXExtractLine(sRest, sCurrent);
    const std::string field = Field(sCurrent, nColumn);
    // Fields are cut to 127 characters, so a longer key matches nothing. An empty key matches the
    // first line unless bExact is set.
    const BOOL bMatch = bExact ? field == key
                               : field.size() >= key.size() && CompareNoCase(field.substr(0, key.size()), key) == 0;
    if (bMatch) {
      sLine = sCurrent;
      return i;
    }
  }
  return -1;
}

void GXSortChoiceList(CString& sList, int nColumn, BOOL bHasHeader) {
  CString sRest = sList;
  CString sHeader, sLine;
  if (bHasHeader)
    GXExtractLine(sRest, sHeader);
  struct Entry {
    std::string key;
    CString line;
  };
  std::vector<Entry> lines;
  while (!sRest.IsEmpty()) {
    GXExtractLine(sRest, sLine);
    // The key is taken once per line, not in each comparison; only a whole-line key escapes the
    // cut.
    lines.push_back({nColumn < 1 ? std::string((LPCTSTR)sLine) : Field(sLine, nColumn), sLine});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Entry& a, const Entry& b) { return CompareNoCase(a.key, b.key) < 0; });
  CString sResult;
  if (bHasHeader)
    sResult = sHeader + "\r\n";
  for (const Entry& e : lines)
    sResult += e.line + "\r\n";
  sList = sResult;
}
