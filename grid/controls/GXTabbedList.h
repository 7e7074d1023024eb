// The columns of the multi-column combo cells' lists: how wide each column is (the widest of its
// fields, or a width the style gives), where the fields of a line stand in them with the lines
// between the columns, and where the titles of the list's title window stand. The cells' windows draw
// what is laid out here.
// Not for: drawing, or the look-ups of lines by their fields (GXComboBox.h).
#ifndef GRID_CONTROLS_GXTABBEDLIST_H
#define GRID_CONTROLS_GXTABBEDLIST_H

#include "GXGridCore.h"

#include <vector>

// The most columns a list measures.
const int kGXTabbedMaxColumns = 10;

// Widens the first nColumns entries of widths (grown as needed; -1 is a column not measured yet) to
// the extents of the line's tab-separated fields.
void ComputeTabbedColumnWidths(CGXTextMeasurer& m, const CString& sItem, int nColumns, std::vector<int>& widths);

// The columns' widths from the measured ones and the style's widths text, read left to right: a
// number in the text gives its column that width; otherwise a column is its widest field + 4, or 0
// when not all columns are shown and it is not the text column. The walk ends at the first column not
// measured. Fills the right edges of every column but the last (which runs to the line's end) and
// answers the sum of the widths.
int GXTabbedColumnEdges(const std::vector<int>& measured, const CString& sWidths, BOOL bShowAll, int nTextCol,
                        std::vector<int>& edges);

// One field of a line or one title, in its place.
struct GXTABBEDCELL {
  CRect rect;
  CString sText;
};

// Where a line's fields stand in a rectangle of a list: with bSingleField only the first field,
// across the whole rectangle; else the first field is left out when nKeyCol is above 0 (it is the
// shown field put in front of the line) and each field runs from the previous column's edge to its
// own (the last to the rectangle's right). pSeparators gets the x of the line drawn left of each edge.
std::vector<GXTABBEDCELL> GXLayoutTabbedItem(const CRect& rect, const CString& sItem, BOOL bSingleField, int nKeyCol,
                                             const std::vector<int>& edges, std::vector<int>* pSeparators);

// Where the titles stand in a title window: one title always; with bMultiColumn the first is left
// out when nKeyCol is above 0, and a title per column while edges remain, each cell ending one pixel
// before its column's edge, the last reaching the window's right.
std::vector<GXTABBEDCELL> GXLayoutTabbedHeader(const CRect& client, const CString& sTitles, BOOL bMultiColumn,
                                               int nKeyCol, const std::vector<int>& edges);

#endif  // GRID_CONTROLS_GXTABBEDLIST_H
