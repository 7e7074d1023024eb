// Plain text as RTF.
#include "GXRichText.h"

#include <cstdio>

CString GXPlainTextToRtf(const CString& sText, int nMaxLength) {
  const int n = nMaxLength > 0 && sText.GetLength() > nMaxLength ? nMaxLength : sText.GetLength();
  CString s("{");
  for (int i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)sText[i];
    if (c == '\\' || c == '{' || c == '}') {
      s += '\\';
      s += (char)c;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < n && sText[i + 1] == '\n')
        ++i;
      s += "\\par ";
    } else if (c == '\t') {
      s += "\\tab ";
    } else if (c >= 0x80) {
      char sz[8];
      std::snprintf(sz, sizeof(sz), "\\'%02x", c);
      s += sz;
    } else {
      s += (char)c;
    }
  }
  s += '}';
  return s;
}
