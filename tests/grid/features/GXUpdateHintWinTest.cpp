// Two views of one grid under Wine: two grid windows on one parameter object, as two windows on one
// document. A change made in one (a sort, a value, inserted rows, a wider column, a hidden row,
// covered cells, frozen rows and columns, the zoom, the selection) is repainted in the other, which then shows it, and the same the other way round;
// a grid of its own data beside them is not touched.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GXUpdateHintImp.h"
#include "GridWindowTestSupport.h"
#include "WinTestSupport.h"

namespace {

// A grid window that notes the parts of itself it paints.
class CPaintNotingGridWnd : public CGXGridWnd {
 public:
  void OnGridDraw(CGXGridSurface& surface, const CRect& clip) override {
    painted.push_back(clip);
    CGXGridWnd::OnGridDraw(surface, clip);
  }
  // Whether a paint since the last Forget reached the visible part of the cell.
  bool Painted(ROWCOL nRow, ROWCOL nCol) {
    CRect client, cell;
    const CRect whole = CalcRectFromRowCol(nRow, nCol);
    ::GetClientRect(m_hWnd, &client);
    cell.IntersectRect(&client, &whole);
    for (const CRect& clip : painted) {
      CRect both;
      if (both.IntersectRect(&clip, &cell))
        return true;
    }
    return false;
  }
  void Forget() { painted.clear(); }
  std::vector<CRect> painted;
};

class TwoViewsTest : public GridWindowTest {
 protected:
  void SetUp() override {
    CreateParent("two views", 900, 400);
    a = Add(0, nullptr);
    ASSERT_NE(nullptr, a);
    ASSERT_TRUE(a->SetRowCount(20));
    ASSERT_TRUE(a->SetColCount(4));
    for (ROWCOL r = 1; r <= 20; ++r)
      a->SetValueRange(CGXCellRange(r, 1, r, 1), std::to_string(100 - r).c_str());
    b = Add(1, a->GetParam());
    other = Add(2, nullptr);
    ASSERT_TRUE(b != nullptr && other != nullptr);
    ASSERT_TRUE(other->SetRowCount(20));
    ASSERT_TRUE(other->SetColCount(4));
    ASSERT_NE(nullptr, GXGetUpdateHintImp(a));
    ASSERT_NE(nullptr, GXGetUpdateHintImp(b));
    vvtest::Pump(50);
    for (CPaintNotingGridWnd* g : {a, b, other})
      g->Forget();
  }
  CPaintNotingGridWnd* Add(int i, CGXGridParam* pParam) {
    auto grid = std::make_unique<CPaintNotingGridWnd>();
    CPaintNotingGridWnd* p = grid.get();
    return AddGrid(i * 300, 0, 280, 300, 21300 + i, pParam, std::move(grid)) != nullptr ? p : nullptr;
  }
  static std::string Value(CGXGridWnd* g, ROWCOL r, ROWCOL c) { return (LPCTSTR)g->GetValueRowCol(r, c); }

  CPaintNotingGridWnd* a = nullptr;
  CPaintNotingGridWnd* b = nullptr;
  CPaintNotingGridWnd* other = nullptr;
};

TEST_F(TwoViewsTest, AChangeInOneViewIsRepaintedInTheOther) {
  const struct {
    const char* pszName;
    std::function<void(CGXGridWnd*)> change;
    ROWCOL nRow, nCol;  // a cell of the other view that must be repainted
    std::function<bool(CGXGridWnd*)> shows;
  } kCases[] = {
      {"rows sorted",
       [](CGXGridWnd* g) {
         CGXSortInfoArray keys;
         keys.SetSize(1);
         keys[0].nIndex = 1;
         keys[0].sortType = GXSortInfo::numeric;
         keys[0].sortOrder = GXSortInfo::ascending;
         g->SortRows(CGXCellRange().SetRows(1, g->GetRowCount()), keys);
       },
       2, 1, [](CGXGridWnd* g) { return Value(g, 1, 1) == "80" && Value(g, 20, 1) == "99"; }},
      {"a value", [](CGXGridWnd* g) { g->SetValueRange(CGXCellRange(3, 2, 3, 2), "typed"); }, 3, 2,
       [](CGXGridWnd* g) { return Value(g, 3, 2) == "typed"; }},
      {"rows inserted", [](CGXGridWnd* g) { g->InsertRows(2, 3); }, 6, 1,
       [](CGXGridWnd* g) { return g->GetRowCount() == 23 && Value(g, 5, 1) == "81"; }},
      {"a wider column", [](CGXGridWnd* g) { g->SetColWidth(2, 2, 120); }, 1, 3,
       [](CGXGridWnd* g) { return g->GetColWidth(2) == 120; }},
      {"a hidden row", [](CGXGridWnd* g) { g->HideRows(4, 4); }, 5, 1,
       [](CGXGridWnd* g) { return g->GetRowHeight(4) == 0; }},
      {"cells covered", [](CGXGridWnd* g) { g->SetCoveredCellsRowCol(8, 1, 9, 2); }, 9, 2,
       [](CGXGridWnd* g) {
         CGXCellRange r;
         return g->GetCoveredCellsRange(9, 2, r) && r == CGXCellRange(8, 1, 9, 2);
       }},
      {"rows frozen", [](CGXGridWnd* g) { g->SetFrozenRows(2); }, 1, 1,
       [](CGXGridWnd* g) { return g->GetFrozenRows() == 2 && g->GetTopRow() == 3; }},
      {"columns frozen", [](CGXGridWnd* g) { g->SetFrozenCols(1); }, 1, 1,
       [](CGXGridWnd* g) { return g->GetFrozenCols() == 1 && g->GetLeftCol() == 2; }},
      {"zoomed", [](CGXGridWnd* g) { g->SetZoom(150); }, 1, 1, [](CGXGridWnd* g) { return g->GetZoom() == 150; }},
      // In the frozen column, which the wider, zoomed columns leave in view.
      {"a range selected", [](CGXGridWnd* g) { g->SelectRange(CGXCellRange(5, 1, 6, 1)); }, 6, 1,
       [](CGXGridWnd* g) { return g->IsCellInSelection(6, 1) != FALSE; }},
      {"the selection cleared", [](CGXGridWnd* g) { g->ClearSelection(); }, 5, 1,
       [](CGXGridWnd* g) { return g->IsCellInSelection(5, 1) == FALSE; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    c.change(a);
    vvtest::Pump(50);
    EXPECT_TRUE(b->Painted(c.nRow, c.nCol));
    EXPECT_TRUE(c.shows(b));
    EXPECT_TRUE(other->painted.empty());
    for (CPaintNotingGridWnd* g : {a, b, other})
      g->Forget();
  }
}

TEST_F(TwoViewsTest, AChangeInTheSecondViewReachesTheFirst) {
  b->SetValueRange(CGXCellRange(7, 3, 7, 3), "from b", GX_UPDATENOW);
  vvtest::Pump(50);
  EXPECT_TRUE(a->Painted(7, 3));
  EXPECT_EQ("from b", Value(a, 7, 3));
  EXPECT_TRUE(other->painted.empty());
}

}  // namespace
