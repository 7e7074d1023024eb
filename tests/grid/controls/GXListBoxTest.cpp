// The list box cell: the lines passed over so the chosen line is the last in view, the static paint
// (chosen line inverted, none for a value off the list, nothing in a tiny rectangle, the lines
// aligned as the style says), editing by keys and by a click with the selected line stored, a value
// that only begins a line, and read-only cells.
#include "ControlTestSupport.h"

namespace {

const char* const kColours = "Red\nGreen\nBlue\nYellow\nBlack";
const UINT kVkTab = 0x09, kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28;

TEST(ListBoxLayout, SkipsLinesSoTheChosenLineIsLastInView) {
  struct Case {
    int nLines, nChosen, nLineHeight, nHeight, nSkip;
  } cases[] = {
      {5, -1, 14, 28, 0},  // no chosen line: nothing skipped
      {5, 0, 14, 28, 0},   {5, 1, 14, 28, 0}, {5, 2, 14, 28, 1}, {5, 4, 14, 28, 3},
      {5, 4, 14, 10, 4},  // not even one whole line fits: the chosen line is drawn alone
      {5, 4, 14, 100, 0}, {5, 7, 14, 28, 0},  // a chosen index past the list skips nothing
      {0, 0, 14, 28, 0},  {5, 3, 0, 28, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXListBoxSkipLines(c.nLines, c.nChosen, c.nLineHeight, c.nHeight), c.nSkip)
        << c.nLines << " " << c.nChosen << " " << c.nHeight;
}

class ListBoxTest : public ControlTest {
 protected:
  CGXListBox* Current(ROWCOL r, ROWCOL c) {
    CGXControl* p = MakeCurrent(r, c);
    EXPECT_TRUE(p != nullptr && p->IsKindOf(&CGXListBox::classCGXListBox));
    return static_cast<CGXListBox*>(p);
  }
  // Paints the cell into a rectangle as the grid does and returns what was drawn.
  RecordingSurface Paint(ROWCOL r, ROWCOL c, const CRect& rect) {
    RecordingSurface surface;
    CGXStyle style;
    grid.ComposeStyleRowCol(r, c, style);
    grid.GetRegisteredControl(style)->Draw(surface, rect, r, c, style);
    return surface;
  }
};

TEST_F(ListBoxTest, StaticPaintInvertsTheChosenLineAndScrollsItIntoView) {
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Yellow", kColours);
  RecordingSurface tall = Paint(2, 1, CRect(0, 0, 100, 100));
  EXPECT_EQ(tall.texts, (std::vector<std::string>{"Red", "Green", "Blue", "Yellow", "Black"}));
  ASSERT_EQ(tall.inverts.size(), 1u);
  EXPECT_EQ(tall.inverts[0].top, 3 * 14);

  // Two lines high: Blue and Yellow, Yellow the last line in view.
  RecordingSurface low = Paint(2, 1, CRect(0, 0, 100, 28));
  EXPECT_EQ(low.texts, (std::vector<std::string>{"Blue", "Yellow"}));
  ASSERT_EQ(low.inverts.size(), 1u);
  EXPECT_EQ(low.inverts[0].top, 14);

  // A value off the list inverts nothing; a tiny rectangle paints nothing.
  SetCell(3, 1, GX_IDS_CTRL_LISTBOX, "Purple", kColours);
  EXPECT_TRUE(Paint(3, 1, CRect(0, 0, 100, 100)).inverts.empty());
  for (const CRect& rect : {CRect(0, 0, 1, 100), CRect(0, 0, 100, 1)}) {
    RecordingSurface tiny = Paint(2, 1, rect);
    EXPECT_TRUE(tiny.texts.empty()) << rect.Width() << "x" << rect.Height();
    EXPECT_TRUE(tiny.fills.empty()) << rect.Width() << "x" << rect.Height();
  }
}

// A surface that keeps where each line starts.
class PlacingSurface : public RecordingSurface {
 public:
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect& clip) override {
    RecordingSurface::DrawTextLine(x, y, psz, n, rgb, clip);
    xs.push_back(x - clip.left);
    widths.push_back(clip.Width());
  }
  std::vector<int> xs, widths;
};

TEST_F(ListBoxTest, StaticPaintAlignsTheLinesAsTheStyleDoes) {
  struct Case {
    int nAlign;  // -1: none set
    int nFromLeft, nFromRight;  // where "Red" (21 pixels wide) starts: from the box's left, or right
  } cases[] = {{-1, 0, -1}, {0, 0, -1}, {1, -2, -1}, {2, -1, 21}};
  for (const Case& c : cases) {
    SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Red", kColours);
    if (c.nAlign >= 0) {
      CGXStyle align;
      align.SetHAlign((UINT)c.nAlign);
      ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), align));
    }
    PlacingSurface surface;
    CGXStyle style;
    grid.ComposeStyleRowCol(2, 1, style);
    grid.GetRegisteredControl(style)->Draw(surface, CRect(0, 0, 101, 100), 2, 1, style);
    ASSERT_FALSE(surface.xs.empty()) << c.nAlign;
    const int x = surface.xs[0], w = surface.widths[0];
    if (c.nFromLeft >= 0)
      EXPECT_EQ(x, c.nFromLeft) << c.nAlign;
    else if (c.nFromRight >= 0)
      EXPECT_EQ(w - x, c.nFromRight) << c.nAlign;
    else
      EXPECT_EQ(x, (w - 21) / 2) << c.nAlign;
  }
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndLeavingTheCellStoresIt) {
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "green", kColours);
  CGXListBox* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_FALSE(p->IsActive());
  Key(kVkDown);  // the first key activates the list, which takes the key itself
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "Blue");
  EXPECT_EQ(grid.GetActiveCellControl(), p);
  EXPECT_TRUE(p->IsInit(2, 1));
  Key(kVkEnd);
  EXPECT_EQ(EditText(p), "Black");
  Key(kVkDown);  // at the end already
  Key(kVkHome);
  Key(kVkDown);
  Key(kVkDown);
  Key(kVkUp);
  EXPECT_EQ(EditText(p), "Green");
  Key(kVkTab);  // goes to the grid, which stores and moves on
  EXPECT_EQ(Value(2, 1), "Green");
  ASSERT_TRUE(grid.GetActiveCellControl() != nullptr);
  EXPECT_EQ(grid.GetActiveCellControl()->GetCol(), 2u);
}

TEST_F(ListBoxTest, ActivatedListStoresTheLineItsValueBegins) {
  struct Case {
    const char* pszValue;
    const char* pszStored;
  } cases[] = {{"bl", "Blue"}, {"Purple", ""}, {"", ""}};
  for (const Case& c : cases) {
    SetCell(2, 1, GX_IDS_CTRL_LISTBOX, c.pszValue, kColours);
    CGXListBox* p = Current(2, 1);
    ASSERT_TRUE(p != nullptr);
    // An active paint counts the list as changed even without a key.
    p->SetActive(TRUE);
    Paint(2, 1, CRect(0, 0, 100, 100));
    EXPECT_TRUE(p->GetModify());
    ASSERT_TRUE(grid.ChangeCurrentCell(3, 1));
    EXPECT_EQ(Value(2, 1), c.pszStored) << c.pszValue;
  }
}

TEST_F(ListBoxTest, ClickPicksThePaintedLine) {
  SetCell(1, 1, GX_IDS_CTRL_LISTBOX, "Red", kColours);
  grid.StoreRowHeight(1, 100);
  CGXListBox* p = Current(1, 1);
  ASSERT_TRUE(p != nullptr);
  p->SetActive(TRUE);
  const CRect rect = grid.CalcRectFromRowCol(1, 1);
  Paint(1, 1, rect);
  p->LButtonUp(0, CPoint(rect.left + 10, rect.top + 2 * 14 + 3));
  EXPECT_EQ(EditText(p), "Blue");
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  EXPECT_EQ(Value(1, 1), "Blue");
}

TEST_F(ListBoxTest, ReadOnlyCellThrowsTheSelectionAway) {
  SetCell(2, 1, GX_IDS_CTRL_LISTBOX, "Red", kColours);
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), ro));
  CGXListBox* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  p->SetActive(TRUE);
  p->OnSelChange(3);
  EXPECT_FALSE(p->GetModify());
  p->SetModify(TRUE);
  EXPECT_TRUE(p->Store());
  EXPECT_FALSE(p->IsActive());
  EXPECT_EQ(Value(2, 1), "Red");
  EXPECT_EQ(grid.Count("store"), 0);
}

}  // namespace
