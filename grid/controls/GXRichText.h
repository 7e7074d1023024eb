// The RTF a rich-edit cell stores for plain text: the text in braces with RTF's own characters and
// the characters past ASCII escaped, so that typed text such as "C:\temp" reads back as it was typed.
// Not for: the rich-edit window, drawing or formatting.
#ifndef GRID_CONTROLS_GXRICHTEXT_H
#define GRID_CONTROLS_GXRICHTEXT_H

#include "GXGridCore.h"

// At most nMaxLength characters of the text (0: all) go in; a line break becomes a paragraph mark.
CString GXPlainTextToRtf(const CString& sText, int nMaxLength = 0);

#endif  // GRID_CONTROLS_GXRICHTEXT_H
