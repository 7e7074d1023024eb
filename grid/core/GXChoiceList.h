// The multi-line choice lists of the combo-box and list cells: taking a list apart line by line,
// reading a TAB-separated field of a line, finding the line whose field matches a key, and sorting a
// list by a field. A list's lines end at CR LF (a lone CR or LF also ends one); its first line may be a
// header that searching and sorting skip and keep.
// Not for: showing a list (the cell controls do).
#ifndef GRID_CORE_GXCHOICELIST_H
#define GRID_CORE_GXCHOICELIST_H

#include "Framework.h"

// Moves the first line of sText into sLine and takes it and its line break out of sText. The index of
// the break in the old text, or -1 when there is none (the whole text moved).
int GXExtractLine(CString& sText, CString& sLine);

// Field n (from 0) of a TAB-separated line into pszBuffer, which holds nMax + 1 bytes: at most nMax
// characters and a terminator; empty when the line has fewer fields.
void GXGetTabField(LPCTSTR pszLine, int n, char* pszBuffer, int nMax);

// The index (from the first line after a header) of the first line whose field nColumn matches the
// key, with the line in sLine; -1 with sLine empty when none does. bExact compares the whole field with
// case; otherwise a field matches when it begins with the key, case aside.
int GXFindChoiceListEntry(LPCTSTR pszKey, int nColumn, LPCTSTR pszList, BOOL bHasHeader, CString& sLine,
                          BOOL bExact);

// Sorts the lines case aside: by the whole line for a column below 1, else by that field (its first 127
// characters). Lines of equal keys keep their order. Every line of the result, the last one too, ends
// with CR LF.
void GXSortChoiceList(CString& sList, int nColumn, BOOL bHasHeader);

#endif  // GRID_CORE_GXCHOICELIST_H
