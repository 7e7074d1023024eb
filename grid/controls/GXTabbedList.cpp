// The columns of the multi-column lists.
#include "GXTabbedList.h"

#include <algorithm>
#include <cctype>

namespace {

// Splits at each tab and keeps empty fields: "a\t\tb" gives "a", "" and "b". Even an empty line
// gives one empty field, which lets callers use front() unchecked.
std::vector<CString> Fields(const CString& sLine) {
  std::vector<CString> fields;
  int nFrom = 0;
  for (;;) {
    const int nTab = sLine.Find('\t', nFrom);
    if (nTab < 0) {
      fields.push_back(sLine.Mid(nFrom));
      return fields;
    }
    fields.push_back(sLine.Mid(nFrom, nTab - nFrom));
    nFrom = nTab + 1;
  }
}

}  // namespace

void ComputeTabbedColumnWidths(CGXTextMeasurer& m, const CString& sItem, int nColumns, std::vector<int>& widths) {
  const std::vector<CString> fields = Fields(sItem);
  // A negative column count becomes 0 before the cast; otherwise it would turn into a huge
  // unsigned limit.
  const size_t n = std::min(fields.size(), (size_t)std::max(nColumns, 0));
  if (widths.size() < n)
    widths.resize(n, -1);
  for (size_t i = 0; i < n; ++i) {
    // An empty field measures 0, not -1, so its column counts as measured and does not end the
    // walk in GXTabbedColumnEdges.
    const int cx = fields[i].IsEmpty() ? 0 : (int)m.GetTextExtent(fields[i], fields[i].GetLength()).cx;
    widths[i] = std::max(widths[i], cx);
  }
}

int GXTabbedColumnEdges(const std::vector<int>& measured, const CString& sWidths, BOOL bShowAll, int nTextCol,
                        std::vector<int>& edges) {
  edges.clear();
  std::vector<int> widths;
  int nAt = 0;
  const int nLength = sWidths.GetLength();
  // With all columns shown, measured widths 30, 50, 20 and the text "40" give 40, 54 and 24: the
  // edges are 40 and 94, the total 118.
  for (size_t i = 0; i < measured.size() && i < (size_t)kGXTabbedMaxColumns && measured[i] >= 0; ++i) {
    int w;
    if (nAt < nLength && std::isdigit((unsigned char)sWidths[nAt])) {
      long n = 0;
      while (nAt < nLength && std::isdigit((unsigned char)sWidths[nAt])) {
        // The cap keeps a long run of digits from overflowing.
        n = std::min(n * 10 + (sWidths[nAt] - '0'), 100000L);
        ++nAt;
      }
      while (nAt < nLength && !std::isdigit((unsigned char)sWidths[nAt]))
        ++nAt;
      w = (int)n;
    } else {
      // A hidden column keeps an entry of width 0, so the edges still match the fields by index.
      w = !bShowAll && (int)i != nTextCol ? 0 : measured[i] + 4;
    }
    widths.push_back(w);
  }
  int nTotal = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    nTotal += widths[i];
    if (i + 1 < widths.size())
      edges.push_back(nTotal);
  }
  return nTotal;
}

std::vector<GXTABBEDCELL> GXLayoutTabbedItem(const CRect& rect, const CString& sItem, BOOL bSingleField, int nKeyCol,
                                             const std::vector<int>& edges, std::vector<int>* pSeparators) {
  std::vector<GXTABBEDCELL> cells;
  std::vector<CString> fields = Fields(sItem);
  if (pSeparators != nullptr)
    pSeparators->clear();
  if (bSingleField) {
    cells.push_back({rect, fields.front()});
    return cells;
  }
  // A line with a single field keeps it, so there is always something to show.
  if (nKeyCol > 0 && fields.size() > 1)
    fields.erase(fields.begin());
  // Separators come from the edges, not the fields, so a line with few fields still gets all of
  // them. An edge of 40 in a rectangle starting at 10 puts one at 48.
  for (int nEdge : edges)
    if (pSeparators != nullptr)
      pSeparators->push_back(rect.left + nEdge - 2);
  int nLeft = rect.left;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The first field without an edge takes the rest of the rectangle, and fields after it are
    // dropped.
    const BOOL bLast = i + 1 >= fields.size() || i >= edges.size();
    const int nRight = bLast ? (int)rect.right : std::min((int)rect.right, (int)rect.left + edges[i]);
    // A column of width 0 adds no cell, which is how hidden columns disappear from the line.
    if (nRight > nLeft)
      cells.push_back({CRect(nLeft, rect.top, nRight, rect.bottom), fields[i]});
    if (bLast)
      break;
    nLeft = std::max(nLeft, nRight);
  }
  return cells;
}

std::vector<GXTABBEDCELL> GXLayoutTabbedHeader(const CRect& client, const CString& sTitles, BOOL bMultiColumn,
                                               int nKeyCol, const std::vector<int>& edges) {
  std::vector<GXTABBEDCELL> cells;
  std::vector<CString> titles = Fields(sTitles);
  if (bMultiColumn && nKeyCol > 0 && titles.size() > 1)
    titles.erase(titles.begin());
  int nLeft = client.left;
  for (size_t i = 0; i < titles.size(); ++i) {
    const BOOL bLast = !bMultiColumn || i + 1 >= titles.size() || i >= edges.size();
    const int nRight = bLast ? (int)client.right : (int)client.left + edges[i] - 1;
    // An edge of 0 makes nRight -1 relative to the client's left. The max turns that into an empty
    // cell rather than an inverted one, and the next title starts at the same place.
    cells.push_back({CRect(nLeft, client.top, std::max(nLeft, nRight), client.bottom), titles[i]});
    if (bLast)
      break;
    nLeft = nRight + 1;
  }
  return cells;
}
