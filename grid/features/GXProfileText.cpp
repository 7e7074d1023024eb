// Text forms of saved grid state (GXProfileText.h).
#include "GXProfileText.h"

#include "GXGridState.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns fills, fonts and choice lists into single-line text and back. Fills become nine numbers
// separated by spaces and fonts a comma-separated list in which an empty field means an attribute
// that is not set; both readers accept text that ends early. Choice lists have their line breaks
// and backslashes escaped. The order of the fields is the format, so each writer and its reader
// must change together.
CString GXInteriorDescription(const CGXInteriorFill& fill) {
  const UINT nKind = fill.GetBrushStyle();
  const DWORD fore = fill.GetColor(), back = fill.GetBackColor();
  CString s;
  s.Format("%u %u %u %u %u %u %u %u %u", nKind, nKind == 3 ? fill.GetPattern() : fill.GetHatch(),
           (unsigned)(fore & 0xFF), (unsigned)((fore >> 8) & 0xFF), (unsigned)((fore >> 16) & 0xFF),
           (unsigned)(back & 0xFF), (unsigned)((back >> 8) & 0xFF), (unsigned)((back >> 16) & 0xFF),
           (unsigned)((fill.GetColorTagged() >> 24) & 0xFF));
  return s;
}

BOOL GXParseInteriorDescription(LPCTSTR pszText, CGXInteriorFill& fill) {
  long n[9] = {};
  int nCount = 0;
  const char* q = pszText != nullptr ? pszText : "";
  // Stops at the first thing that is not a number; fields not reached stay 0, so a text with only
  // a kind gives a black foreground.
  while (nCount < 9) {
    char* pEnd = nullptr;
    long v = std::strtol(q, &pEnd, 10);
    if (pEnd == q)
      break;
    n[nCount++] = v;
    q = pEnd;
  }
  if (nCount == 0)
    return FALSE;
  CGXInteriorFill result;
  // The mask keeps any number within the four kinds: 7 becomes 3.
  UINT nKind = (UINT)n[0] & 3;
  const DWORD rgb = (DWORD)(n[2] & 0xFF) | ((DWORD)(n[3] & 0xFF) << 8) | ((DWORD)(n[4] & 0xFF) << 16);
  DWORD fore = rgb;
  // Tag 1 keeps just the low 16 bits, so red 2 and green 1 give 0x01000102 and the blue field is
  // ignored. A tag that none of these cases accepts leaves a plain colour.
  if (n[8] == 1)
    fore = 0x01000000 | (rgb & 0xFFFF);
  else if (n[8] == 2)
    fore = 0x02000000 | rgb;
  else if (n[8] >= 65 && n[8] <= 254)
    fore = ((DWORD)n[8] << 24) | rgb;
  result.SetColor(fore);
  // The background is set only when all three of its parts were read; otherwise a new fill's own
  // background stays.
  if (nCount >= 8)
    result.SetBackColor((DWORD)(n[5] & 0xFF) | ((DWORD)(n[6] & 0xFF) << 8) | ((DWORD)(n[7] & 0xFF) << 16));
  if (nKind == 3) {
    // The index comes from text anyone may edit: one that names no registered bitmap is not looked
    // up, and the fill falls back to its background as a stored archive's does.
    const GX_GRID_STATE* pState = GXGetAppState();
    if (n[1] < 0 || n[1] > 63 || n[1] >= pState->GetPatternCount()) {
      nKind = 1;
    } else {
      result.SetPattern((UINT)n[1]);
      // For kind 3 the second number is the pattern's index, so the hatch comes from the
      // registered pattern.
      result.SetHatch(pState->m_patternHatches[(size_t)n[1]]);
    }
  } else {
    result.SetHatch((UINT)n[1] & 7);
  }
  result.SetBrushStyle(nKind);
  // The caller's fill changes only here, so a text without numbers leaves it untouched.
  fill = result;
  return TRUE;
}

CString GXEscapeChoiceList(const CString& s) {
  CString out;
  for (int i = 0; i < s.GetLength(); ++i) {
    const char c = s[i];
    // Carriage returns are dropped, so "\r\n" comes back from GXUnescapeChoiceList as "\n" alone.
    if (c == '\r')
      continue;
    if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

CString GXUnescapeChoiceList(const CString& s) {
  CString out;
  for (int i = 0; i < s.GetLength(); ++i) {
    const char c = s[i];
    // Pairs are taken from the left, so an escaped backslash followed by an n does not turn into a
    // line break. A backslash before any other character, or at the end, stays as it is.
    if (c == '\\' && i + 1 < s.GetLength() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// A font with only face, size 10 and weight 700 gives "Face,10,700,,,". The orientation is added
// as a seventh field only when it is set, and a size of 10.5 is written as 10.
CString GXFontDescription(const CGXFont& font) {
  CString s;
  if (font.GetIncludeFaceName())
    s = font.GetFaceName();
  s += ',';
  CString f;
  if (font.GetIncludeSize()) {
    f.Format("%d", (int)font.GetSize());
    s += f;
  }
  s += ',';
  if (font.GetIncludeWeight()) {
    f.Format("%ld", (long)font.GetWeight());
    s += f;
  }
  s += ',';
  if (font.GetIncludeItalic())
    s += font.GetItalic() ? "1" : "0";
  s += ',';
  if (font.GetIncludeUnderline())
    s += font.GetUnderline() ? "1" : "0";
  s += ',';
  if (font.GetIncludeStrikeOut())
    s += font.GetStrikeOut() ? "1" : "0";
  if (font.GetIncludeOrientation()) {
    f.Format(",%ld", (long)font.GetOrientation());
    s += f;
  }
  return s;
}

void GXParseFontDescription(LPCTSTR pszText, CGXFont& font) {
  font.Clear();
  std::vector<CString> fields;
  CString sField;
  for (const char* q = pszText != nullptr ? pszText : ""; ; ++q) {
    // The end of the text also closes a field, so the last one is stored without a comma behind
    // it.
    if (*q == ',' || *q == '\0') {
      fields.push_back(sField);
      sField.Empty();
      if (*q == '\0')
        break;
    } else {
      sField += *q;
    }
  }
  // An absent or empty field leaves its attribute as Clear left it, while a "0" sets it
  // explicitly. Text that is not a number reads as 0.
  auto number = [&](size_t i, long& n) {
    if (i >= fields.size() || fields[i].IsEmpty())
      return false;
    n = std::atol(fields[i]);
    return true;
  };
  long n;
  if (!fields.empty() && !fields[0].IsEmpty())
    font.SetFaceName(fields[0]);
  // Unlike the other numbers, a size of 0 or less is ignored.
  if (number(1, n) && n > 0)
    font.SetSize((double)n);
  if (number(2, n))
    font.SetWeight(n);
  if (number(3, n))
    font.SetItalic(n != 0);
  if (number(4, n))
    font.SetUnderline(n != 0);
  if (number(5, n))
    font.SetStrikeOut(n != 0);
  if (number(6, n))
    font.SetOrientation(n);
}
