// The text forms in which saved grid state keeps a font, an interior fill and a choice list as one
// profile value.
// Not for: reading or writing the profile itself.
#ifndef GRID_FEATURES_GXPROFILETEXT_H
#define GRID_FEATURES_GXPROFILETEXT_H

#include "GXStyle.h"

// "kind pattern fr fg fb br bg bb ftop": the fill kind, its pattern (the bitmap index for kind 3),
// the foreground's and background's colour bytes from the lowest, and the foreground's top byte.
CString GXInteriorDescription(const CGXInteriorFill& fill);
// Up to nine numbers of that form. A bitmap index that names no registered pattern bitmap makes
// the fill a plain background, as a stored archive's does. FALSE for a text without a number.
BOOL GXParseInteriorDescription(LPCTSTR pszText, CGXInteriorFill& fill);

// "face,size,weight,italic,underline,strikeout[,orientation]": a field the font does not include
// is empty; the orientation and its comma only when the font has one.
CString GXFontDescription(const CGXFont& font);
// The font reset, then set from the fields that are not empty.
void GXParseFontDescription(LPCTSTR pszText, CGXFont& font);

// The border line's text form is the archive's own (GXSerializeImp.h).

// A choice list as one line: line feeds as the two characters "\n", backslashes doubled, carriage
// returns dropped; and back.
CString GXEscapeChoiceList(const CString& s);
CString GXUnescapeChoiceList(const CString& s);

#endif  // GRID_FEATURES_GXPROFILETEXT_H
