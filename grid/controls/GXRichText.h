// The RTF a rich-edit cell stores for plain text: the text in braces with RTF's own characters and
// the characters past ASCII escaped, so that typed text such as "C:\temp" reads back as it was typed.
// And the cell's style as the rich edit control's character and paragraph formats and back: font,
// text colour and horizontal alignment, which the cell keeps in its RTF rather than in its style.
// The format records carry the control's own mask, effect and alignment values, so the mapping is
// the same apart from any window; the Windows build copies them into the control's records.
// And the height of an auto-size row while its rich cell is edited, and the characters typed into
// it byte by byte.
// Not for: the rich-edit window, drawing or streaming.
#ifndef GRID_CONTROLS_GXRICHTEXT_H
#define GRID_CONTROLS_GXRICHTEXT_H

#include "GXGridCore.h"

// At most nMaxLength characters of the text (0: all) go in; a line break becomes a paragraph mark.
CString GXPlainTextToRtf(const CString& sText, int nMaxLength = 0);

// The mask and effect bits of a character format, and the mask and alignments of a paragraph format,
// with the rich edit control's values.
enum : DWORD {
  GX_CFM_BOLD = 0x00000001,
  GX_CFM_ITALIC = 0x00000002,
  GX_CFM_UNDERLINE = 0x00000004,
  GX_CFM_STRIKEOUT = 0x00000008,
  GX_CFM_FACE = 0x20000000,
  GX_CFM_COLOR = 0x40000000,
  GX_CFM_SIZE = 0x80000000,
  GX_CFE_BOLD = 0x00000001,
  GX_CFE_ITALIC = 0x00000002,
  GX_CFE_UNDERLINE = 0x00000004,
  GX_CFE_STRIKEOUT = 0x00000008,
  GX_CFE_AUTOCOLOR = 0x40000000,
  GX_PFM_ALIGNMENT = 0x00000008
};
enum : WORD { GX_PFA_LEFT = 1, GX_PFA_RIGHT = 2, GX_PFA_CENTER = 3 };

// The fields of the control's character format that a style maps to (heights in twips).
struct GXRICHCHARFORMAT {
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;
  DWORD crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[32] = {};
};
struct GXRICHPARAFORMAT {
  DWORD dwMask = 0;
  WORD wAlignment = 0;
};

// The formats of a style (none: both empty). Only what the style sets is masked in: the alignment;
// bold (by a weight of 700 or more), italic, underline and strike-out, the face and the size of its
// font, each when the font sets it; the text colour. The character set and pitch come with a font.
void GXStyleToRichFormat(const CGXStyle* pStyle, GXRICHPARAFORMAT& para, GXRICHCHARFORMAT& chars);
// The inverse: what the formats mask in goes into the style, the font attributes merged into its
// font. An automatic colour and an alignment the grid has none of leave the style's own.
void GXRichFormatToStyle(CGXStyle& style, const GXRICHCHARFORMAT& chars, const GXRICHPARAFORMAT& para);

// The height an auto-size row takes while its rich cell is edited: nNeed is the height the text asks
// for, nCurrent the row's height now, nInitial its height when the cell was bound, nRoom what the grid
// window shows below the rows above the cell. The row grows with the text as far as it can be seen and
// shrinks with it, never below its first height.
int GXRichEditRowHeight(int nNeed, int nCurrent, int nInitial, int nRoom);

// The characters typed into a rich cell, which arrive a byte at a time: the lead byte of a double-byte
// character waits for the byte that completes it, so that the character is checked whole.
class CGXRichCharInput {
 public:
  // The character that this byte completes: one byte, two (a lead byte and this one), or empty while
  // a lead byte waits.
  CString Take(unsigned char c, BOOL bLeadByte);
  // A byte that is no character (a control key) drops a waiting lead byte.
  void Reset() { m_bPending = FALSE; }

 private:
  BOOL m_bPending = FALSE;
  char m_cLead = 0;
};

#endif  // GRID_CONTROLS_GXRICHTEXT_H
