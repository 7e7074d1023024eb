// Helpers of the cell exchange tests: a grid without a window with the exchange features attached,
// filled from a picture of its values ("a|b;c|" is two rows of two columns, "" an empty cell).
#ifndef TESTS_GRID_FEATURES_EXCHANGETESTSUPPORT_H
#define TESTS_GRID_FEATURES_EXCHANGETESTSUPPORT_H

#include "FeatureTestSupport.h"
#include "GXClipboard.h"
#include "GXExchangeFeatures.h"
#include "GXGridCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

inline CGXCellRange Cell(ROWCOL nRow, ROWCOL nCol) { return CGXCellRange(nRow, nCol, nRow, nCol); }

class ExchangeGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXSetClipboard(&clipboard);
    for (CGXGridCore* p : {&grid, &other}) {
      GXAttachExchangeImps(p);
      p->InitialSetUp();
    }
  }
  void TearDown() override { GXSetClipboard(nullptr); }

  // Sets the counts and values from a picture: rows split by ';', cells by '|'.
  static void Fill(CGXGridCore& g, const std::string& picture) {
    ROWCOL nRows = 1, nCols = 1, nCol = 1;
    for (char c : picture) {
      if (c == ';')
        ++nRows, nCol = 1;
      else if (c == '|')
        nCols = std::max(nCols, ++nCol);
    }
    // Whatever an earlier picture left is gone first.
    g.SetRowCount(0);
    g.SetColCount(0);
    g.SetRowCount(nRows);
    g.SetColCount(nCols);
    ROWCOL r = 1, col = 1;
    std::string cell;
    auto flush = [&]() {
      if (!cell.empty())
        g.SetStyleRange(Cell(r, col), CGXStyle().SetValue(cell.c_str()));
      cell.clear();
    };
    for (char c : picture) {
      if (c == ';') {
        flush();
        ++r, col = 1;
      } else if (c == '|') {
        flush();
        ++col;
      } else {
        cell += c;
      }
    }
    flush();
  }
  // The values as a picture of the grid's whole size.
  static std::string Picture(CGXGridCore& g) {
    std::string s;
    for (ROWCOL r = 1; r <= g.GetRowCount(); ++r) {
      if (r > 1)
        s += ';';
      for (ROWCOL c = 1; c <= g.GetColCount(); ++c) {
        if (c > 1)
          s += '|';
        s += (LPCTSTR)g.GetValueRowCol(r, c);
      }
    }
    return s;
  }

  CGXMemClipboard clipboard;
  CGXGridCore grid;
  CGXGridCore other;
};

#endif  // TESTS_GRID_FEATURES_EXCHANGETESTSUPPORT_H
