// Plain text as RTF, styles as rich edit formats, and the rows that rich cells grow.
#include "GXRichText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns plain text into one RTF group, maps a cell style's font, colour and alignment to format
// records and back, and works out the row height and the whole characters for a rich cell being
// edited. Mask bits drive both style mappings, so an attribute one side does not set is left alone
// on the other. The free functions keep no state; only the character input remembers something
// between calls, namely a lead byte waiting for its partner.
CString GXPlainTextToRtf(const CString& sText, int nMaxLength) {
  // The limit counts characters of the source, not of the RTF: with a limit of 3, "a{bc" becomes
  // "{a\{b}".
  const int n = nMaxLength > 0 && sText.GetLength() > nMaxLength ? nMaxLength : sText.GetLength();
  CString s("{");
  for (int i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)sText[i];
    if (c == '\\' || c == '{' || c == '}') {
      s += '\\';
      s += (char)c;
    } else if (c == '\r' || c == '\n') {
      // CR LF makes one paragraph mark, not two. The look-ahead stops at the clipped length, so a
      // pair cut by the limit still gives its one mark.
      if (c == '\r' && i + 1 < n && sText[i + 1] == '\n')
        ++i;
      s += "\\par ";
    } else if (c == '\t') {
      s += "\\tab ";
    } else if (c >= 0x80) {
      char sz[8];
      // Byte 0xE9 becomes \'e9. The unsigned type of c keeps it at two hex digits; a negative char
      // would print as eight.
      std::snprintf(sz, sizeof(sz), "\\'%02x", c);
      s += sz;
    } else {
      s += (char)c;
    }
  }
  s += '}';
  return s;
}

void GXStyleToRichFormat(const CGXStyle* pStyle, GXRICHPARAFORMAT& para, GXRICHCHARFORMAT& chars) {
  // Resetting both records first means a null style returns empty masks, whatever the caller
  // passed in.
  para = GXRICHPARAFORMAT();
  chars = GXRICHCHARFORMAT();
  if (pStyle == nullptr)
    return;
  if (pStyle->GetInclude(CGXStyle::gxHAlign)) {
    para.dwMask |= GX_PFM_ALIGNMENT;
    const UINT nAlign = pStyle->GetHAlignValue();
    // The two numberings differ: the grid has centre 1 and right 2, the control right 2 and centre
    // 3. Another grid value counts as left.
    para.wAlignment = nAlign == 1 ? GX_PFA_CENTER : nAlign == 2 ? GX_PFA_RIGHT : GX_PFA_LEFT;
  }
  if (pStyle->GetInclude(CGXStyle::gxFont) && pStyle->GetFontPtr() != nullptr) {
    const CGXFont& font = *pStyle->GetFontPtr();
    // Only what the font sets: a font that names just a face must not make bold text plain.
    struct Effect {
      BOOL bIncluded, bOn;
      DWORD dwBit;
    } effects[] = {
        {font.GetIncludeWeight(), font.GetWeight() >= 700, GX_CFM_BOLD},
        {font.GetIncludeItalic(), font.GetItalic(), GX_CFM_ITALIC},
        {font.GetIncludeUnderline(), font.GetUnderline(), GX_CFM_UNDERLINE},
        {font.GetIncludeStrikeOut(), font.GetStrikeOut(), GX_CFM_STRIKEOUT},
    };
    for (const Effect& e : effects) {
      if (!e.bIncluded)
        continue;
      chars.dwMask |= e.dwBit;  // each effect bit equals its mask bit
      if (e.bOn)
        chars.dwEffects |= e.dwBit;
    }
    // The face as the window system names it, without the table's script suffix.
    const GXLOGFONT& lf = font.GetLogFont();
    if (font.GetIncludeFaceName() && lf.lfFaceName[0] != '\0') {
      chars.dwMask |= GX_CFM_FACE;
      std::memcpy(chars.szFaceName, lf.lfFaceName, sizeof chars.szFaceName);
      chars.szFaceName[sizeof chars.szFaceName - 1] = '\0';
    }
    if (font.GetIncludeSize()) {
      chars.dwMask |= GX_CFM_SIZE;
      chars.yHeight = (LONG)font.GetSizeQuarterPoints() * 5;  // a quarter point is 5 twips
    }
    chars.bCharSet = lf.lfCharSet;
    chars.bPitchAndFamily = lf.lfPitchAndFamily;
  }
  if (pStyle->GetInclude(CGXStyle::gxTextColor)) {
    chars.dwMask |= GX_CFM_COLOR;
    chars.crTextColor = pStyle->GetTextColor();
  }
}

void GXRichFormatToStyle(CGXStyle& style, const GXRICHCHARFORMAT& chars, const GXRICHPARAFORMAT& para) {
  CGXFont font;
  BOOL bFont = FALSE;
  if (chars.dwMask & GX_CFM_BOLD)
    font.SetWeight((chars.dwEffects & GX_CFE_BOLD) ? 700 : 400), bFont = TRUE;
  if (chars.dwMask & GX_CFM_ITALIC)
    font.SetItalic((chars.dwEffects & GX_CFE_ITALIC) != 0), bFont = TRUE;
  if (chars.dwMask & GX_CFM_UNDERLINE)
    font.SetUnderline((chars.dwEffects & GX_CFE_UNDERLINE) != 0), bFont = TRUE;
  if (chars.dwMask & GX_CFM_STRIKEOUT)
    font.SetStrikeOut((chars.dwEffects & GX_CFE_STRIKEOUT) != 0), bFont = TRUE;
  if (chars.dwMask & GX_CFM_FACE) {
    // The record's name need not be terminated.
    const CString sFace(chars.szFaceName, (int)strnlen(chars.szFaceName, sizeof chars.szFaceName));
    if (!sFace.IsEmpty())
      font.SetFaceName(sFace), bFont = TRUE;
  }
  // 210 twips give 10.5 points; an integer division would lose the half.
  if ((chars.dwMask & GX_CFM_SIZE) && chars.yHeight > 0)
    font.SetSize(chars.yHeight / 20.0), bFont = TRUE;
  if (bFont)
    style.SetFont(font, CGXStyle::modeOverride);
  // The automatic-colour bit has the same value as the colour mask bit, so it must be tested in
  // dwEffects.
  if ((chars.dwMask & GX_CFM_COLOR) && !(chars.dwEffects & GX_CFE_AUTOCOLOR))
    style.SetTextColor(chars.crTextColor & 0xFFFFFF);
  if (para.dwMask & GX_PFM_ALIGNMENT) {
    switch (para.wAlignment) {
      case GX_PFA_LEFT:
        style.SetHAlign(0);
        break;
      case GX_PFA_CENTER:
        style.SetHAlign(1);
        break;
      case GX_PFA_RIGHT:
        style.SetHAlign(2);
        break;
      default:
        break;
    }
  }
}

int GXRichEditRowHeight(int nNeed, int nCurrent, int nInitial, int nRoom) {
  if (nNeed <= nCurrent) {
    // With a current height of 60, a need of 30 and a first height of 40, the row goes to 40. A
    // row already below its first height stays as it is.
    const int nShrunk = std::max(nNeed, nInitial);
    return nShrunk < nCurrent ? nShrunk : nCurrent;
  }
  // From 20 with a need of 50, a room of 35 gives 35, while a room of 10 leaves 20: lack of room
  // never shrinks the row.
  return std::max(nCurrent, std::min(nNeed, std::max(nRoom, 0)));
}

CString CGXRichCharInput::Take(unsigned char c, BOOL bLeadByte) {
  if (m_bPending) {
    // The second byte completes the character whatever bLeadByte says, since a trail byte can have
    // a lead byte's value.
    m_bPending = FALSE;
    const char sz[2] = {m_cLead, (char)c};
    return CString(sz, 2);
  }
  if (bLeadByte) {
    m_bPending = TRUE;
    m_cLead = (char)c;
    return CString();
  }
  const char ch = (char)c;
  return CString(&ch, 1);
}
