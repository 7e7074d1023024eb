// The windowless cells and the edit family, bound to cells of a windowless grid: typing, keys that stay
// in the cell or go to the grid, storing and cancelling, check boxes and radio buttons by click and space,
// the spin arithmetic and the arrows' repeat, the progress bar's arithmetic, the bitmap reader's checks
// and the bitmap cell's picture, an OLE object's bytes, and the password cell; the edit window that
// follows an edit cell (a recording stand-in for the system window) and the styles it is given.
#include "ControlTestSupport.h"
#include "GXDrawDib.h"
#include "GXGridState.h"
#include "GXOleObjectData.h"

#include <climits>
#include <cstring>

namespace {

// --- static and header cells ----------------------------------------------------------------------------

TEST_F(ControlTest, StaticTextMarginsAndTinyHeaders) {
  CGXStatic text(&grid);
  CGXStyle left, right;
  right.SetHAlign(2);
  const CRect cell(0, 0, 100, 20);
  EXPECT_EQ(text.GetCellRect(1, 1, &cell, &left), CRect(2, 0, 99, 20));
  EXPECT_EQ(text.GetCellRect(1, 1, &cell, &right), CRect(2, 0, 97, 20));
  EXPECT_EQ(text.AddBorders(CSize(10, 10), left), CSize(10 + 5 + 1, 11));
  CGXHeader header(&grid);
  RecordingSurface surface;
  CGXStyle value;
  value.SetValue("A");
  header.Draw(surface, CRect(0, 0, 1, 20), 0, 1, value);
  EXPECT_TRUE(surface.fills.empty());
  EXPECT_TRUE(surface.texts.empty());
  header.Draw(surface, CRect(0, 0, 40, 20), 0, 1, value);
  EXPECT_EQ(surface.texts, std::vector<std::string>{"A"});
}

// A header lies flat when marked and stands raised otherwise; with the header-marking option the other
// way round, in bold, and a selected range marks the headers it touches too.
TEST_F(ControlTest, HeaderMarksFlatRaisedAndBold) {
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 2));
  grid.SelectRange(CGXCellRange(5, 3, 6, 3));
  CGXHeader header(&grid);
  const DWORD light = GXGetSysColorState()->GetColor(20) & 0xFFFFFF;
  const CRect rect(0, 0, 40, 20);
  // Raised: the light line along the top.
  auto raised = [&](const RecordingSurface& s) {
    for (const auto& f : s.fills)
      if (f.rect == CRect(0, 0, 39, 1) && f.rgb == light)
        return true;
    return false;
  };
  const struct {
    BOOL bOption;
    ROWCOL nRow, nCol;
    bool bMarked;
  } kCases[] = {
      {FALSE, 3, 0, true},  {FALSE, 0, 2, true},  {FALSE, 4, 0, false}, {FALSE, 5, 0, false},
      {TRUE, 3, 0, true},   {TRUE, 0, 2, true},   {TRUE, 4, 0, false},  {TRUE, 5, 0, true},
      {TRUE, 0, 3, true},   {TRUE, 7, 0, false},
  };
  // The weight of the font the text is drawn in.
  class FontSurface : public RecordingSurface {
   public:
    void SelectFont(const CGXFont& font, int) override { nWeight = font.GetWeight(); }
    void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect& clip) override {
      RecordingSurface::DrawTextLine(x, y, psz, n, rgb, clip);
      weights.push_back(nWeight);
    }
    LONG nWeight = 0;
    std::vector<LONG> weights;
  };
  for (const auto& c : kCases) {
    grid.GetParam()->m_bHeaderMarking = c.bOption;
    CGXStyle style;
    style.SetValue("H");
    EXPECT_EQ(header.GetMarkEditHeader(c.nRow, c.nCol, style) != FALSE, c.bMarked)
        << c.nRow << "," << c.nCol << " option " << c.bOption;
    FontSurface surface;
    header.Draw(surface, rect, c.nRow, c.nCol, style);
    EXPECT_EQ(raised(surface), c.bMarked == (c.bOption != FALSE)) << c.nRow << "," << c.nCol << " option " << c.bOption;
    EXPECT_EQ(surface.texts, std::vector<std::string>{"H"});
    // With the option the marked headers are bold and the others of normal weight; without it the
    // header keeps the weight of its style (none here).
    const LONG nWeight = !c.bOption ? 0 : c.bMarked ? 700 : 400;
    EXPECT_EQ(surface.weights, std::vector<LONG>{nWeight}) << c.nRow << "," << c.nCol << " option " << c.bOption;
  }
  grid.GetParam()->m_bHeaderMarking = FALSE;
}

// A non-zero number in the "RTL Reading Value" attribute draws the text right to left; anything else,
// and no attribute, left to right. The reading order goes back once the text is drawn, so the next cell
// is not drawn right to left by accident.
TEST_F(ControlTest, TheRightToLeftAttributeTurnsTheReadingOrderForItsTextOnly) {
  class ReadingSurface : public RecordingSurface {
   public:
    void SetRtlReading(BOOL bRtl) override { m_bRtl = bRtl; }
    void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect& clip) override {
      RecordingSurface::DrawTextLine(x, y, psz, n, rgb, clip);
      rtl.push_back(m_bRtl != FALSE);
    }
    BOOL m_bRtl = FALSE;
    std::vector<bool> rtl;
  };
  const struct {
    const char* pszAttr;  // null: no attribute
    bool bRtl;
  } kCases[] = {{nullptr, false}, {"1", true}, {"2", true}, {"-1", true}, {"0", false},
                {"", false},      {"x", false}, {"7x", true}};
  CGXStatic text(&grid);
  CGXHeader header(&grid);
  for (CGXControl* pControl : {static_cast<CGXControl*>(&text), static_cast<CGXControl*>(&header)}) {
    for (const auto& c : kCases) {
      CGXStyle style;
      style.SetValue("abc");
      if (c.pszAttr != nullptr)
        style.SetCustomAttr(52570, c.pszAttr);
      ReadingSurface surface;
      pControl->Draw(surface, CRect(0, 0, 60, 20), 1, 1, style);
      const char* pszWho = pControl == &text ? "static " : "header ";
      ASSERT_EQ(surface.texts, std::vector<std::string>{"abc"}) << pszWho << (c.pszAttr ? c.pszAttr : "none");
      EXPECT_EQ(surface.rtl[0], c.bRtl) << pszWho << (c.pszAttr ? c.pszAttr : "none");
      EXPECT_FALSE(surface.m_bRtl) << pszWho << (c.pszAttr ? c.pszAttr : "none");
    }
  }
}

// --- edit cell ---------------------------------------------------------------------------------------

TEST_F(ControlTest, TypingIntoAnInactiveEditCellReplacesItsText) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "123");
  CGXControl* p = MakeCurrent(2, 1);
  EXPECT_FALSE(p->IsActive());
  Type("7");
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "7");
  int s = -1, e = -1;
  static_cast<CGXEditControl*>(p)->GetSel(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 1);
  Type("8");
  Key(GX_VK_RETURN);
  EXPECT_EQ(Value(2, 1), "78");
  EXPECT_EQ(grid.Count("store 2,1=78"), 1);
}

TEST_F(ControlTest, EscapeThrowsTheEditAway) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "123");
  CGXControl* p = MakeCurrent(2, 1);
  Type("45");
  Key(GX_VK_ESCAPE);
  EXPECT_FALSE(p->IsActive());
  EXPECT_EQ(EditText(p), "123");
  EXPECT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "123");
  EXPECT_EQ(grid.Count("store"), 0);
}

TEST_F(ControlTest, EditKeysStayInTheCellOrGoToTheGrid) {
  SetCell(2, 2, GX_IDS_CTRL_EDIT, "abc");
  CGXControl* p = MakeCurrent(2, 2);
  Key(GX_VK_END);  // starts editing with the caret at the end
  EXPECT_TRUE(p->IsActive());
  Key(GX_VK_LEFT);
  Key(GX_VK_LEFT);
  Type("X");
  EXPECT_EQ(EditText(p), "aXbc");
  Type("\b");
  EXPECT_EQ(EditText(p), "abc");
  Key(GX_VK_DELETE);
  EXPECT_EQ(EditText(p), "ac");
  Key(GX_VK_RIGHT);  // to the end, still inside
  ROWCOL r = 0, c = 0;
  grid.GetActiveCell(r, c);
  EXPECT_EQ(RecordingGrid::Rc(r, c), "2,2");
  Key(GX_VK_RIGHT);  // at the end: the grid moves on and stores
  grid.GetActiveCell(r, c);
  EXPECT_EQ(RecordingGrid::Rc(r, c), "2,3");
  EXPECT_EQ(Value(2, 2), "ac");
}

TEST_F(ControlTest, ArrowsAtTheEndsOfTheTextFollowItsReadingOrder) {
  struct Case {
    const char* pszName;
    const char* pszRtl;
    UINT nKey;
    int nCaret;    // where the caret stands before the key
    int nExpected;  // where it stands after it, -1: the key went to the grid
  } cases[] = {
      {"left at the start", "0", GX_VK_LEFT, 0, -1},
      {"right at the end", "0", GX_VK_RIGHT, 3, -1},
      {"left inside", "0", GX_VK_LEFT, 2, 1},
      {"right to left: left at the end", "1", GX_VK_LEFT, 3, -1},
      {"right to left: right at the start", "1", GX_VK_RIGHT, 0, -1},
      {"right to left: left inside", "1", GX_VK_LEFT, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    SetCell(2, 2, GX_IDS_CTRL_EDIT, "abc", nullptr, {{GX_IDS_UA_RTLREADING, c.pszRtl}});
    auto* p = static_cast<CGXEditControl*>(MakeCurrent(2, 2));
    Key(GX_VK_HOME);
    p->SetSel(c.nCaret, c.nCaret);
    Key(c.nKey);
    ROWCOL r = 0, col = 0;
    grid.GetActiveCell(r, col);
    if (c.nExpected < 0) {
      EXPECT_NE(RecordingGrid::Rc(r, col), "2,2");
    } else {
      int a = 0, b = 0;
      p->GetSel(a, b);
      EXPECT_EQ(b, c.nExpected);
      EXPECT_EQ(RecordingGrid::Rc(r, col), "2,2");
    }
    grid.CommitCurrentCell(FALSE);
  }
}

TEST_F(ControlTest, DeleteEmptiesAnEditableCellOnly) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "abc");
  CGXControl* p = MakeCurrent(2, 1);
  Key(GX_VK_DELETE);
  EXPECT_TRUE(p->GetModify());
  EXPECT_EQ(EditText(p), "");
  grid.CommitCurrentCell(FALSE);
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), ro);
  p = MakeCurrent(2, 1);
  Key(GX_VK_DELETE);
  Type("z");
  EXPECT_FALSE(p->GetModify());
  EXPECT_EQ(EditText(p), "abc");
}

TEST_F(ControlTest, TypingStopsAtTheMaximumLength) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_EDIT).SetMaxLength(3);
  grid.SetStyleRange(CGXCellRange(1, 1, 1, 1), style);
  CGXControl* p = MakeCurrent(1, 1);
  Type("abcdef");
  EXPECT_EQ(EditText(p), "abc");
}

TEST_F(ControlTest, ReplaceAllKeepsTheTextAroundEachMatch) {
  struct Case {
    const char* pszText;
    int nFrom;
    const char* pszFind;
    const char* pszReplace;
    BOOL bMatchCase;
    int nCount;
    const char* pszResult;
  } cases[] = {
      {"abXcdXe", 0, "X", "--", TRUE, 2, "ab--cd--e"},
      {"abXcdXe", 3, "X", "-", TRUE, 1, "abXcd-e"},
      {"Hello hello", 0, "HELLO", "bye", FALSE, 2, "bye bye"},
      {"Hello hello", 0, "HELLO", "bye", TRUE, 0, "Hello hello"},
      {"aaa", 0, "a", "aa", TRUE, 3, "aaaaaa"},
      {"short", 0, "", "x", TRUE, 0, "short"},
      {"xy", 9, "x", "z", TRUE, 0, "xy"},
  };
  for (const Case& c : cases) {
    CString s = c.pszText;
    EXPECT_EQ(GXReplaceAllText(s, c.nFrom, c.pszFind, c.pszReplace, c.bMatchCase), c.nCount) << c.pszText;
    EXPECT_EQ(std::string(s), c.pszResult);
  }
  // Far longer than any fixed buffer.
  CString sLong(CString('x', 5000));
  EXPECT_EQ(GXReplaceAllText(sLong, 0, "x", "yy", TRUE), 5000);
  EXPECT_EQ(sLong.GetLength(), 10000);
}

std::string g_clipboard;
BOOL FakeSet(CGXGridCore*, const CString& s) {
  g_clipboard = (LPCTSTR)s;
  return TRUE;
}
BOOL FakeGet(CGXGridCore*, CString& s) {
  s = g_clipboard.c_str();
  return !g_clipboard.empty();
}

TEST_F(ControlTest, EditCellCopiesCutsAndPastesItsSelection) {
  GXSetClipboardProcs(&FakeSet, &FakeGet);
  g_clipboard.clear();
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "hello world");
  auto* p = static_cast<CGXEditControl*>(MakeCurrent(2, 1));
  EXPECT_FALSE(p->Copy());  // not editing: whole cells are the grid's business
  Key(GX_VK_END);
  p->SetSel(0, 5);
  Type("\x03");  // Ctrl+C
  EXPECT_EQ(g_clipboard, "hello");
  Type("\x18");  // Ctrl+X
  EXPECT_EQ(EditText(p), " world");
  Key(GX_VK_END);
  Type("\x16");  // Ctrl+V
  EXPECT_EQ(EditText(p), " worldhello");
  p->SetSel(0, 1);
  Key(GX_VK_DELETE, GX_MK_SHIFT);  // Shift+Delete cuts
  EXPECT_EQ(g_clipboard, " ");
  Key(GX_VK_INSERT, GX_MK_SHIFT);  // Shift+Insert pastes
  EXPECT_EQ(EditText(p), " worldhello");
  // The password cell keeps its text off the clipboard.
  SetCell(3, 1, GX_IDS_CTRL_PASSWORD, "secret");
  CGXControl* pPassword = MakeCurrent(3, 1);
  Key(GX_VK_END);
  static_cast<CGXEditControl*>(pPassword)->SetSel(0, -1);
  g_clipboard = "before";
  Type("\x03");
  Type("\x18");
  EXPECT_EQ(g_clipboard, "before");
  EXPECT_EQ(EditText(pPassword), "secret");
  GXSetClipboardProcs(nullptr, nullptr);
}

// --- check boxes ---------------------------------------------------------------------------------------

TEST_F(ControlTest, CheckBoxStatesAndToggles) {
  struct Case {
    const char* pszValue;
    BOOL bTriState;
    const char* pszChecked;
    int nFrame;
    const char* pszNext;
  } cases[] = {
      {"1", FALSE, "", 1, "0"},  {"0", FALSE, "", 0, "1"},   {"", FALSE, "", 0, "1"},
      {"yes", FALSE, "", 0, "1"}, {"Y", FALSE, "Y", 1, "0"}, {"y", FALSE, "Y", 0, "Y"},
      {"0", TRUE, "", 0, ""},    {"", TRUE, "", 4, "1"},     {"2", TRUE, "", 4, "1"},
  };
  CGXCheckBox& box = *static_cast<CGXCheckBox*>(grid.GetRegisteredControl(CGXStyle().SetControl(52516)));
  for (const Case& c : cases) {
    CGXStyle style;
    style.SetValue(c.pszValue).SetTriState(c.bTriState);
    if (*c.pszChecked != 0)
      style.SetCustomAttr(GX_IDS_UA_CHECKBOX_CHECKED, c.pszChecked);
    EXPECT_EQ(CGXCheckBox::FrameOfState(box.GetState(5, 1, style)), c.nFrame) << c.pszValue << " " << c.bTriState;
    EXPECT_EQ(std::string(CGXCheckBox::ToggledValue(c.pszValue, style)), c.pszNext) << c.pszValue;
  }
  CGXStyle checkedY;
  checkedY.SetCustomAttr(GX_IDS_UA_CHECKBOX_CHECKED, "Y");
  CString s = "y";
  EXPECT_TRUE(box.ConvertControlTextToValue(s, 1, 1, &checkedY));
  EXPECT_EQ(std::string(s), "y");
  CGXStyle tri;
  tri.SetTriState(TRUE);
  s = "maybe";
  box.ConvertControlTextToValue(s, 1, 1, &tri);
  EXPECT_EQ(std::string(s), "");
}

TEST_F(ControlTest, CheckBoxBoxPlacement) {
  CGXCheckBox box(&grid);
  RecordingSurface m;
  struct Case {
    CRect cell;
    const char* pszCaption;
    UINT nAlign;
    CRect box;
  } cases[] = {
      {CRect(0, 0, 100, 10), "", 0, CRect(3, 3, 16, 10)},            // squeezed into a low cell
      {CRect(0, 0, 100, 20), "", 1 | 4, CRect(43, 3, 56, 16)},
      {CRect(0, 0, 100, 20), "abc", 2, CRect(60, 3, 73, 16)},        // 19 + 21 wide block at the right
      {CRect(0, 0, 100, 20), "", 8, CRect(3, 7, 16, 20)},
  };
  for (const Case& c : cases) {
    const CRect r = box.ComputeCheckBoxRect(m, c.cell, c.pszCaption, c.nAlign);
    EXPECT_EQ(r, c.box) << c.nAlign << " " << c.pszCaption;
  }
}

// Where the caption stands: right of a left-aligned box's place, placed in the rest of the cell by the
// cell's alignment (so that the block of box and caption stays together) and broken into lines only
// with word wrap.
TEST_F(ControlTest, CheckBoxCaptionFollowsTheAlignmentAndWraps) {
  class PlacingSurface : public RecordingSurface {
   public:
    void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect& clip) override {
      RecordingSurface::DrawTextLine(x, y, psz, n, rgb, clip);
      lines.push_back({CRect(x, y, x + 7 * n, y + 14), std::string(psz, (size_t)n)});
    }
    std::vector<std::pair<CRect, std::string>> lines;
  };
  CGXCheckBox box(&grid);
  const CRect cell(0, 0, 120, 60);
  const struct {
    UINT nHAlign, nVAlign;
    BOOL bWrap;
    const char* pszCaption;
    bool bSeveralLines;
  } kCases[] = {
      {0, 0, FALSE, "abc", false},
      {2, 0, FALSE, "abc", false},
      {1, 1, FALSE, "abc", false},
      {0, 2, FALSE, "abc", false},
      {0, 0, FALSE, "one two three four", false},
      {0, 0, TRUE, "one two three four", true},
      {2, 0, TRUE, "one two three four", true},
  };
  for (const auto& c : kCases) {
    CGXStyle style;
    style.SetValue("1").SetChoiceText(c.pszCaption).SetHAlign(c.nHAlign).SetVerticalAlignment(c.nVAlign == 1 ? 4 : c.nVAlign == 2 ? 8 : 0);
    style.SetWrapText(c.bWrap);
    PlacingSurface surface;
    box.Draw(surface, cell, 5, 1, style);
    const std::string what = std::string(c.pszCaption) + " align " + std::to_string(c.nHAlign) + "/" +
                             std::to_string(c.nVAlign) + " wrap " + std::to_string(c.bWrap);
    ASSERT_FALSE(surface.lines.empty()) << what;
    EXPECT_EQ(surface.lines.size() > 1, c.bSeveralLines) << what;
    if (c.bSeveralLines) {
      std::string sAll;
      for (const std::string& t : surface.texts)
        sAll += t;
      EXPECT_NE(sAll.find("four"), std::string::npos) << what;
    }
    const UINT nAlign = c.nHAlign | (c.nVAlign == 1 ? 4u : c.nVAlign == 2 ? 8u : 0u);
    const CRect boxRect = box.ComputeCheckBoxRect(surface, cell, c.pszCaption, nAlign);
    for (const auto& line : surface.lines)
      EXPECT_GE(line.first.left, cell.left + 19) << what;
    const CRect& first = surface.lines.front().first;
    if (!c.bSeveralLines && std::strlen(c.pszCaption) < 5) {
      // One line that fits: left of it the box's room when the block lies at the left, else the
      // block the box was placed in.
      EXPECT_EQ(first.left, c.nHAlign == 0 ? cell.left + 19 : boxRect.left + 19) << what;
    } else if (c.nHAlign == 2) {
      for (const auto& line : surface.lines)
        EXPECT_GE(line.first.right, cell.right - 8) << what;  // each line ends at the right (a blank may trail)
    }
    if (c.nVAlign == 0)
      EXPECT_LE(first.top, cell.top + 3) << what;
    else if (c.nVAlign == 1)
      EXPECT_NEAR((first.top + first.bottom) / 2, cell.CenterPoint().y, 2) << what;
    else
      EXPECT_GE(first.bottom, cell.bottom - 3) << what;
  }
}

TEST_F(ControlTest, CheckBoxTogglesByClickAndSpaceAndIgnoresReadOnly) {
  SetCell(2, 1, GX_IDS_CTRL_CHECKBOX, "0");
  MakeCurrent(2, 1);
  Click(CPoint(108, 45));
  EXPECT_EQ(Value(2, 1), "1");
  EXPECT_EQ(grid.Count("button 2,1"), 1);
  Type(" ");
  EXPECT_EQ(Value(2, 1), "0");
  // Pressing on the box and releasing outside it does nothing.
  grid.HandleLeftButtonDown(0, CPoint(108, 45));
  grid.HandleMouseMove(0x40, CPoint(160, 45));
  grid.HandleLeftButtonUp(0, CPoint(160, 45));
  EXPECT_EQ(Value(2, 1), "0");
  // A double click toggles twice.
  Click(CPoint(108, 45));
  grid.HandleLeftButtonDblClk(0, CPoint(108, 45));
  EXPECT_EQ(Value(2, 1), "0");
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), ro);
  MakeCurrent(3, 1);
  MakeCurrent(2, 1);
  Click(CPoint(108, 45));
  Type(" ");
  EXPECT_EQ(Value(2, 1), "0");
}

TEST_F(ControlTest, CheckBoxWithModifyStateStoresOnlyWhenTheCellIsLeft) {
  SetCell(2, 1, GX_IDS_CTRL_CHECKBOXEX, "0");
  CGXControl* p = MakeCurrent(2, 1);
  Click(CPoint(108, 45));
  EXPECT_EQ(Value(2, 1), "0");
  EXPECT_TRUE(p->GetModify());
  EXPECT_EQ(grid.Count("modify 2,1"), 1);
  EXPECT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "1");
  MakeCurrent(2, 1);
  Type(" ");
  Key(GX_VK_ESCAPE);
  MakeCurrent(3, 1);
  EXPECT_EQ(Value(2, 1), "1");
}

// --- radio buttons -------------------------------------------------------------------------------------

TEST_F(ControlTest, RadioItemsAndIndexes) {
  EXPECT_EQ(GXRadioItems("a\r\n\nb\rc").size(), 3u);
  EXPECT_EQ(GXRadioItems("").size(), 0u);
  EXPECT_EQ(GXRadioIndex(""), -1);
  EXPECT_EQ(GXRadioIndex("x"), 0);
  EXPECT_EQ(GXRadioIndex("2"), 2);
}

TEST_F(ControlTest, RadioButtonsChooseByClickAndSpace) {
  // Lines 14 high (the fallback measurer's 15 here): items at y 36, 51, 66 in cell (2, 1), 100 wide.
  grid.StoreRowHeight(2, 60);
  SetCell(2, 1, GX_IDS_CTRL_RADIOBTN, "2", "one\n\ntwo\nthree");
  MakeCurrent(2, 1);
  Type(" ");
  EXPECT_EQ(Value(2, 1), "0");
  Click(CPoint(100 + 18 + 5, 36 + 15 + 5));  // on the text of "two"
  EXPECT_EQ(Value(2, 1), "1");
  Click(CPoint(100 + 18 + 60, 36 + 30 + 5));  // right of the text of "three"
  EXPECT_EQ(Value(2, 1), "1");
  const int nStores = grid.Count("store");
  Click(CPoint(100 + 5, 36 + 15 + 5));  // the selected button again: no store, still a click
  EXPECT_EQ(grid.Count("store"), nStores);
  EXPECT_EQ(grid.Count("button 2,1"), 2);
  SetCell(2, 1, GX_IDS_CTRL_RADIOBTN, "");
  MakeCurrent(3, 1);
  MakeCurrent(2, 1);
  Type(" ");
  EXPECT_EQ(Value(2, 1), "0");
}

TEST_F(ControlTest, RadioButtonExKeepsTheChoiceUntilStored) {
  grid.StoreRowHeight(2, 60);
  SetCell(2, 1, GX_IDS_CTRL_RADIOBTNEX, "0", "one\ntwo", {{GX_IDS_UA_RADIOBUTTONTEXTALIGN, "1"}});
  CGXControl* p = MakeCurrent(2, 1);
  Type(" ");
  EXPECT_EQ(Value(2, 1), "0");
  EXPECT_TRUE(p->GetModify());
  Key(GX_VK_DELETE);
  EXPECT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "");
}

// Without the bitmap of the 3-D buttons a 3-D radio cell draws nothing, neither buttons nor texts, and
// counts no buttons; the flat look does not need it.
TEST_F(ControlTest, ThreeDRadioButtonsWithoutTheirBitmapDrawNothing) {
  struct Restore {
    GX_FINDRESOURCE_PROC pfn = GXGetFindResourceProc();
    ~Restore() {
      GXSetFindResourceProc(pfn);
      GXGetAppState()->m_radioBitmap.clear();
    }
  } restore;
  GXSetFindResourceProc([](LPCTSTR, LPCTSTR, UINT* pnSize) -> const BYTE* {
    *pnSize = 0;
    return nullptr;
  });
  GXGetAppState()->m_radioBitmap.clear();
  const struct {
    WORD nControl;
    bool bDrawn;
  } kCases[] = {{GX_IDS_CTRL_RADIOBTN3D, false}, {GX_IDS_CTRL_RADIOBTN3DEX, false}, {GX_IDS_CTRL_RADIOBTN, true},
                {GX_IDS_CTRL_RADIOBTNEX, true}};
  for (const auto& c : kCases) {
    CGXStyle style;
    style.SetControl(c.nControl).SetValue("1").SetChoiceText("one\ntwo");
    CGXControl* p = grid.GetRegisteredControl(style);
    ASSERT_NE(p, nullptr);
    RecordingSurface surface;
    p->Draw(surface, CRect(0, 0, 100, 40), 5, 1, style);
    EXPECT_EQ(surface.texts.size(), c.bDrawn ? 2u : 0u) << c.nControl;
    EXPECT_EQ(surface.fills.empty(), !c.bDrawn) << c.nControl;
    const int nCount = c.nControl == GX_IDS_CTRL_RADIOBTN3D || c.nControl == GX_IDS_CTRL_RADIOBTN
                           ? static_cast<CGXRadioButton*>(p)->m_nCount
                           : static_cast<CGXRadioButtonEx*>(p)->m_nCount;
    EXPECT_EQ(nCount, c.bDrawn ? 2 : 0) << c.nControl;
  }
}

// The character that Ctrl+Backspace brings (0x7F) is swallowed, by an edited cell of each kind that
// takes typing and by the grid, and never lands in the text (the key itself is the grid's redo).
TEST_F(ControlTest, CtrlBackspacesCharacterIsSwallowed) {
  const struct {
    WORD nControl;
    const char* pszChoices;
  } kCases[] = {{GX_IDS_CTRL_EDIT, nullptr},   {GX_IDS_CTRL_SPINEDIT, nullptr}, {GX_IDS_CTRL_COMBOBOX, "ab\nabx"},
                {GX_IDS_CTRL_PASSWORD, nullptr}, {GX_IDS_CTRL_HOTSPOT, nullptr}, {GX_IDS_CTRL_SCROLLEDIT, nullptr}};
  auto ctrlChar = [&]() {
    grid.m_nHeadlessKeys = GX_MK_CONTROL;
    const BOOL bTaken = grid.DispatchGridKeys(GX_WM_CHAR, 0x7F, 1, 0);
    grid.m_nHeadlessKeys = 0;
    return bTaken;
  };
  for (const auto& c : kCases) {
    SetCell(2, 1, c.nControl, "", c.pszChoices);
    CGXControl* p = MakeCurrent(2, 1);
    ASSERT_NE(p, nullptr);
    Type("ab");
    ASSERT_TRUE(p->IsActive()) << c.nControl;
    // The character while the cell is edited.
    EXPECT_TRUE(ctrlChar()) << c.nControl;
    EXPECT_EQ(EditText(p), "ab") << c.nControl;
    // The whole key: down, its character; whatever the redo made of the editing, no 0x7F in it.
    Key(GX_VK_BACK, GX_MK_CONTROL);
    const std::string sAfterKey = EditText(p);
    EXPECT_TRUE(ctrlChar()) << c.nControl;
    EXPECT_EQ(EditText(p), sAfterKey) << c.nControl;
    Key(GX_VK_ESCAPE);
    MakeCurrent(3, 1);
    EXPECT_EQ(Value(2, 1).find('\x7f'), std::string::npos) << c.nControl;
  }
  // With no cell edited the grid swallows it too.
  MakeCurrent(3, 1);
  EXPECT_TRUE(ctrlChar());
  EXPECT_EQ(Value(3, 1), "");
}

// A control draws its content inside the cell's borders and 3-D frame, and off the line that ends the
// frozen columns (rows) where that line falls on the cell itself (the grid draws no lines there);
// a printout has no such line.
TEST_F(ControlTest, TheContentRectangleLiesInsideBordersFrameAndTheFrozenLine) {
  ASSERT_TRUE(grid.SetFrozenCols(2, 0));
  ASSERT_TRUE(grid.SetFrozenRows(3, 0));
  CGXCheckBox box(&grid);
  CGXProperties* pProps = grid.GetParam()->GetProperties();
  const CRect cell(100, 50, 200, 70);
  CGXStyle plain, bordered, framed;
  bordered.SetBorders(CGXStyle::sideLeft, CGXBorderLine().SetStyle(0).SetWidth(2))
      .SetBorders(CGXStyle::sideRight, CGXBorderLine().SetStyle(0).SetWidth(1))
      .SetBorders(CGXStyle::sideBottom, CGXBorderLine().SetStyle(0).SetWidth(1));
  framed.SetDraw3dFrame(1);
  const struct {
    ROWCOL nRow, nCol;
    const CGXStyle* pStyle;
    BOOL bLines;
    BOOL bPrinting;
    CRect inner;
  } kCases[] = {
      {5, 4, &plain, TRUE, FALSE, CRect(100, 50, 200, 70)},
      {5, 4, &bordered, TRUE, FALSE, CRect(102, 50, 199, 69)},
      {5, 4, &framed, TRUE, FALSE, CRect(101, 51, 199, 69)},
      {5, 2, &plain, TRUE, FALSE, CRect(100, 50, 200, 70)},   // the grid line took the frozen line's pixel
      {5, 2, &plain, FALSE, FALSE, CRect(100, 50, 199, 70)},  // last frozen column
      {3, 4, &plain, FALSE, FALSE, CRect(100, 50, 200, 69)},  // last frozen row
      {3, 2, &plain, FALSE, FALSE, CRect(100, 50, 199, 69)},
      {5, 1, &plain, FALSE, FALSE, CRect(100, 50, 200, 70)},  // a frozen column that is not the last
      {5, 2, &bordered, FALSE, FALSE, CRect(102, 50, 199, 69)},  // its right border stands in
      {5, 2, &plain, FALSE, TRUE, CRect(100, 50, 200, 70)},
  };
  for (const auto& c : kCases) {
    pProps->m_bVerticalLines = pProps->m_bHorizontalLines = c.bLines;
    grid.SetPrinting(c.bPrinting);
    EXPECT_EQ(box.GetCellRect(c.nRow, c.nCol, &cell, c.pStyle), c.inner)
        << c.nRow << "," << c.nCol << " lines " << c.bLines << " printing " << c.bPrinting;
  }
  grid.SetPrinting(FALSE);
  pProps->m_bVerticalLines = pProps->m_bHorizontalLines = TRUE;
  // The sizes grow by what the borders take.
  EXPECT_EQ(box.AddBorders(CSize(10, 10), bordered), CSize(10 + 3, 10 + 1 + 1));
}

// --- spin, hot spot and arrows --------------------------------------------------------------------------

TEST_F(ControlTest, SpinSteps) {
  struct Case {
    const char* pszText;
    BOOL bUp;
    const char *pszMin, *pszMax, *pszWrap, *pszStart;
    long nResult;
  } cases[] = {
      {"10", TRUE, "1", "10", "1", "", 1},   {"1", FALSE, "1", "10", "1", "", 10},
      {"10", TRUE, "1", "10", "0", "", 10},  {"1", FALSE, "1", "10", "0", "", 1},
      {"", TRUE, "", "", "", "5", 5},        {"", FALSE, "", "", "", "5", 5},
      {"abc", TRUE, "", "", "", "", 1},      {"50", FALSE, "1", "10", "0", "", 10},
      {"50", TRUE, "1", "10", "0", "", 10},  {"50", TRUE, "1", "10", "1", "", 1},
      {"-3", FALSE, "", "", "", "", -4},
      {"99999999999999999999", TRUE, "", "", "", "", LONG_MAX},  // no overflow past the largest
  };
  for (const Case& c : cases) {
    CGXStyle style;
    style.SetCustomAttr(GX_IDS_UA_SPINBOUND_MIN, c.pszMin)
        .SetCustomAttr(GX_IDS_UA_SPINBOUND_MAX, c.pszMax)
        .SetCustomAttr(GX_IDS_UA_SPINBOUND_WRAP, c.pszWrap)
        .SetCustomAttr(GX_IDS_UA_SPINSTART, c.pszStart);
    EXPECT_EQ(GXSpinStep(c.pszText, c.bUp, GXReadSpinBounds(style)), c.nResult) << c.pszText << " " << c.bUp;
  }
}

TEST_F(ControlTest, SpinArrowRows) {
  GXARROWROW rows[4];
  ASSERT_EQ(GXSpinArrowRows(CRect(0, 0, 14, 6), TRUE, FALSE, rows), 3);
  EXPECT_EQ(rows[0].nWidth, 1);
  EXPECT_EQ(rows[2].nWidth, 5);
  ASSERT_EQ(GXSpinArrowRows(CRect(0, 0, 14, 6), FALSE, FALSE, rows), 3);
  EXPECT_EQ(rows[0].nWidth, 7);
  EXPECT_EQ(rows[2].nWidth, 3);
  EXPECT_EQ(GXSpinArrowRows(CRect(0, 0, 14, 4), TRUE, FALSE, rows), 0);
  EXPECT_EQ(GXSpinArrowRows(CRect(0, 0, 14, 9), TRUE, FALSE, rows), 4);
}

DWORD g_nFakeTicks = 0;
DWORD FakeTicks() { return g_nFakeTicks; }

TEST_F(ControlTest, SpinArrowsStepTheCellAndRepeatWhileHeld) {
  GXSetTickCountProc(&FakeTicks);
  g_nFakeTicks = 1000;
  SetCell(2, 1, GX_IDS_CTRL_SPINEDIT, "5", nullptr, {{GX_IDS_UA_SPINBOUND_MAX, "100"}});
  CGXControl* p = MakeCurrent(2, 1);
  // Cell (2, 1) is (100, 36)-(200, 54); the arrows stand in its right 15 pixels, the up arrow on top.
  const CPoint up(192, 40), down(192, 50);
  grid.HandleLeftButtonDown(0, up);  // the press is the first click
  EXPECT_EQ(EditText(p), "6");
  g_nFakeTicks += 499;
  grid.HandleMouseMove(0, up);
  EXPECT_EQ(EditText(p), "6");
  g_nFakeTicks += 1;
  grid.HandleMouseMove(0, up);
  EXPECT_EQ(EditText(p), "7");
  g_nFakeTicks += 150;
  grid.HandleMouseMove(0, up);
  EXPECT_EQ(EditText(p), "8");
  g_nFakeTicks += 144;
  grid.HandleMouseMove(0, up);
  EXPECT_EQ(EditText(p), "8");  // the next delay is 145
  g_nFakeTicks += 1;
  grid.HandleMouseMove(0, up);
  EXPECT_EQ(EditText(p), "9");
  grid.HandleLeftButtonUp(0, up);
  Click(down);
  EXPECT_EQ(EditText(p), "8");
  Key(GX_VK_RETURN);
  EXPECT_EQ(Value(2, 1), "8");
  GXSetTickCountProc(nullptr);
}

TEST_F(ControlTest, HotSpotButtonTellsTheGridAndLeavesTheValue) {
  SetCell(2, 1, GX_IDS_CTRL_HOTSPOT, "v");
  MakeCurrent(2, 1);
  Click(CPoint(190, 42));
  EXPECT_EQ(grid.Count("button 2,1"), 1);
  EXPECT_EQ(Value(2, 1), "v");
  CGXHotSpotEdit hot(&grid, GX_IDS_CTRL_HOTSPOT);
  hot.InitChildren(1, 1, CRect(0, 0, 100, 10));
  EXPECT_EQ(hot.m_pHotSpotButton->GetRect(), CRect(86, 0, 99, 10));  // cut to a low cell
}

// --- progress, bitmap, password, push button -------------------------------------------------------------

TEST_F(ControlTest, ProgressBarWidths) {
  struct Case {
    long nValue, nLower, nUpper;
    int nWidth, nFilled;
  } cases[] = {
      {50, 0, 100, 101, 50}, {-5, 0, 100, 100, 0},   {100, 0, 100, 100, 100}, {150, 0, 100, 100, 100},
      {5, 5, 5, 100, 100},   {4, 5, 5, 100, 0},      {0, 0, 0, 80, 80},       {50, 100, 0, 100, 0},
      {0, 100, 0, 100, 100}, {50, 0, 100, 0, 0},
      {LONG_MAX, LONG_MIN, LONG_MAX, 100, 100}, {LONG_MIN, LONG_MIN, LONG_MAX, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXProgressFilledWidth(c.nValue, c.nLower, c.nUpper, c.nWidth), c.nFilled)
        << c.nValue << " in " << c.nLower << ".." << c.nUpper;
  EXPECT_EQ(std::string(GXFormatProgressCaption("%d%%", 42)), "42%");
  EXPECT_EQ(std::string(GXFormatProgressCaption("%s %n %d", 7)), "%s %n 7");
}

TEST_F(ControlTest, ProgressCellKeepsStoredValuesInsideItsBounds) {
  SetCell(2, 1, GX_IDS_CTRL_PROGRESS, "10", nullptr,
          {{GX_IDS_UA_PROGRESS_LOW, "0"}, {GX_IDS_UA_PROGRESS_HIGH, "100"}, {GX_IDS_UA_PROGRESS_CAPTION, "%d%%"}});
  CGXControl* p = grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_PROGRESS));
  CGXStyle value;
  value.SetValue("150");
  EXPECT_TRUE(p->StoreStyle(2, 1, &value, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_EQ(Value(2, 1), "100");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  RecordingSurface surface;
  style.SetValue("42");
  p->Draw(surface, CRect(0, 0, 101, 18), 2, 1, style);
  ASSERT_FALSE(surface.fills.empty());
  EXPECT_EQ(surface.fills[0].rect, CRect(0, 0, 42, 18));
  ASSERT_FALSE(surface.texts.empty());
  EXPECT_EQ(surface.texts[0], "42%");
}

// The grid's own ways of storing into a cell reach the cell's control, which keeps the value in
// bounds; a style that brings its own control id is stored by that control.
TEST_F(ControlTest, GridStoresGoThroughTheCellsControl) {
  const std::vector<std::pair<WORD, const char*>> bounds = {{GX_IDS_UA_PROGRESS_LOW, "0"},
                                                            {GX_IDS_UA_PROGRESS_HIGH, "100"}};
  struct Case {
    const char* pszName;
    WORD nCellControl;  // the control the cell has before the store
    BOOL bStyleBringsControl;
    BOOL bThroughValueRange;
    const char* pszStored;
    const char* pszExpected;
  };
  static const Case cases[] = {
      {"value range above", GX_IDS_CTRL_PROGRESS, FALSE, TRUE, "150", "100"},
      {"value range below", GX_IDS_CTRL_PROGRESS, FALSE, TRUE, "-3", "0"},
      {"style range", GX_IDS_CTRL_PROGRESS, FALSE, FALSE, "250", "100"},
      {"inside bounds", GX_IDS_CTRL_PROGRESS, FALSE, FALSE, "42", "42"},
      {"new control id", GX_IDS_CTRL_EDIT, TRUE, FALSE, "150", "100"},
      {"edit cell", GX_IDS_CTRL_EDIT, FALSE, FALSE, "150", "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    SetCell(3, 2, c.nCellControl, "10", nullptr, bounds);
    if (c.bThroughValueRange) {
      ASSERT_TRUE(grid.SetValueRange(CGXCellRange(3, 2, 3, 2), c.pszStored, GX_INVALIDATE));
    } else {
      CGXStyle style;
      style.SetValue(c.pszStored);
      if (c.bStyleBringsControl)
        style.SetControl(GX_IDS_CTRL_PROGRESS);
      ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(3, 2, 3, 2), style));
    }
    EXPECT_EQ(Value(3, 2), c.pszExpected);
  }
  // Undo puts the stored style back through the control as well.
  SetCell(3, 2, GX_IDS_CTRL_PROGRESS, "10", nullptr, bounds);
  ASSERT_TRUE(grid.SetValueRange(CGXCellRange(3, 2, 3, 2), "20", GX_INVALIDATE));
  if (grid.Undo()) {
    EXPECT_EQ(Value(3, 2), "10");
  }
}

// A value stored into the current cell shows in its control at once, also while it is not edited.
TEST_F(ControlTest, ValueStoredIntoTheCurrentCellShowsInItsControl) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "old");
  CGXControl* p = MakeCurrent(2, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(grid.SetValueRange(CGXCellRange(2, 1, 2, 1), "new", GX_INVALIDATE));
  EXPECT_EQ(EditText(p), "new");
  EXPECT_FALSE(p->GetModify());
}

// A BMP file of 2 by 2 pixels, 24 bits: 14 + 40 header bytes and two rows of 8 bytes.
std::vector<BYTE> TinyBmp() {
  std::vector<BYTE> b(14 + 40 + 16, 0);
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = 2;
  b[22] = 2;
  b[26] = 1;
  b[28] = 24;
  return b;
}

TEST_F(ControlTest, BitmapBytesAreCheckedBeforeUse) {
  std::vector<BYTE> prefixed(78, 0x11);
  const std::vector<BYTE> bmp = TinyBmp();
  prefixed.insert(prefixed.end(), bmp.begin(), bmp.end());
  struct Case {
    const char* pszName;
    std::vector<BYTE> bytes;
    BOOL bKeep;
    BOOL bOk;
    int nSize;
  } cases[] = {
      {"whole", bmp, FALSE, TRUE, 56},
      {"with file header", bmp, TRUE, TRUE, 70},
      {"after a database header", prefixed, FALSE, TRUE, 56},
      {"no signature", std::vector<BYTE>(100, 0), FALSE, FALSE, 0},
      {"signature at the end", {0, 'B', 'M'}, FALSE, FALSE, 0},
      {"cut in the info header", std::vector<BYTE>(bmp.begin(), bmp.begin() + 40), FALSE, FALSE, 0},
      {"cut in the bits", std::vector<BYTE>(bmp.begin(), bmp.end() - 1), FALSE, FALSE, 0},
  };
  std::vector<BYTE> huge = bmp;
  huge[18] = 0xFF;  // width 255: rows past the end
  huge[22] = 0xFF;
  for (const Case& c : cases) {
    CByteArray out;
    EXPECT_EQ(GXCreateDIBFromBytes(c.bytes.data(), c.bytes.size(), c.bKeep, out), c.bOk) << c.pszName;
    EXPECT_EQ((int)out.GetSize(), c.nSize) << c.pszName;
  }
  CByteArray out;
  EXPECT_FALSE(GXCreateDIBFromBytes(huge.data(), huge.size(), FALSE, out));
  std::vector<BYTE> bigHeader = bmp;
  bigHeader[14] = 0xF0;  // an information header longer than the bytes
  EXPECT_FALSE(GXCreateDIBFromBytes(bigHeader.data(), bigHeader.size(), FALSE, out));
  EXPECT_FALSE(GXCreateDIBFromBytes(nullptr, 10, FALSE, out));
}

struct DrawnDib {
  int nCalls = 0;
  int nSize = 0;
  BYTE first = 0;
  CRect rect;
  UINT nFlags = 0;
};
DrawnDib g_drawnDib;

void RecordDib(CGXGridSurface&, const CByteArray& dib, const CRect& rect, UINT nFlags) {
  ++g_drawnDib.nCalls;
  g_drawnDib.nSize = (int)dib.GetSize();
  g_drawnDib.first = dib.GetSize() > 0 ? dib[0] : 0;
  g_drawnDib.rect = rect;
  g_drawnDib.nFlags = nFlags;
}

// The picture of a bitmap cell is its picture attribute's byte array (a database header before the
// bitmap is skipped), drawn in the cell as its alignment says; a variant of another kind draws no
// picture and no text, and a cell without the attribute its text.
TEST_F(ControlTest, BitmapCellDrawsThePictureOfItsByteArray) {
  std::vector<BYTE> bytes(78, 0x11);
  const std::vector<BYTE> bmp = TinyBmp();
  bytes.insert(bytes.end(), bmp.begin(), bmp.end());
  CGXControl* p = grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_DAOBITMAP));
  ASSERT_NE(p, nullptr);
  GXSetDrawDibBytesProc(&RecordDib);
  struct Case {
    const char* pszName;
    COleVariant picture;
    UINT nHAlign, nVAlign;
    int nCalls;
    UINT nFlags;
  } cases[] = {
      {"top left", COleVariant(bytes.data(), bytes.size()), 0, 0, 1, 0},
      {"centred at the bottom", COleVariant(bytes.data(), bytes.size()), 1, 8, 1, GX_DIB_HCENTER | GX_DIB_BOTTOM},
      {"right, centred", COleVariant(bytes.data(), bytes.size()), 2, 4, 1, GX_DIB_RIGHT | GX_DIB_VCENTER},
      {"text variant", COleVariant("BM"), 0, 0, 0, 0},
      {"no signature", COleVariant(bytes.data(), 78), 0, 0, 0, 0},
  };
  for (Case& c : cases) {
    g_drawnDib = DrawnDib();
    CGXStyle style;
    style.SetControl(GX_IDS_CTRL_DAOBITMAP).SetValue("caption");
    style.SetHAlign(c.nHAlign).SetVerticalAlignment(c.nVAlign);
    style.SetCustomAttr(GX_IDS_UA_DAOBITMAP, CGXOleVarUserAttribute(c.picture));
    RecordingSurface surface;
    p->Draw(surface, CRect(10, 20, 110, 60), 2, 1, style);
    EXPECT_EQ(g_drawnDib.nCalls, c.nCalls) << c.pszName;
    EXPECT_TRUE(surface.texts.empty()) << c.pszName;
    if (c.nCalls == 0)
      continue;
    EXPECT_EQ(g_drawnDib.nSize, 56) << c.pszName;
    EXPECT_EQ(g_drawnDib.first, 40) << c.pszName;  // the information header's size comes first
    EXPECT_EQ(g_drawnDib.nFlags, c.nFlags) << c.pszName;
    EXPECT_TRUE(CRect(10, 20, 110, 60).PtInRect(g_drawnDib.rect.TopLeft())) << c.pszName;
  }
  g_drawnDib = DrawnDib();
  RecordingSurface surface;
  p->Draw(surface, CRect(10, 20, 110, 60), 2, 1, CGXStyle().SetControl(GX_IDS_CTRL_DAOBITMAP).SetValue("caption"));
  EXPECT_EQ(g_drawnDib.nCalls, 0);
  ASSERT_EQ(surface.texts.size(), 1u);
  EXPECT_EQ(surface.texts[0], "caption");
}

// An OLE object's bytes carry its names and its stream; reading finds the ProgID and the stream and
// refuses bytes whose header points past them.
TEST(OleObjectData, TheHeaderLeadsToTheProgIdAndTheStream) {
  const BYTE stream[] = {1, 2, 3, 4, 5};
  const std::vector<BYTE> data = GXMakeOleObjectData("Paintbrush Picture", "Paint.Picture", stream, sizeof stream);
  ASSERT_EQ(data.size(), 20u + 19 + 14 + 5 + 4);
  EXPECT_EQ(data[0], 0x15);
  EXPECT_EQ(data[1], 0x1C);
  EXPECT_EQ(data[14], 20 + 19);  // the ProgID's offset
  CString sProgId;
  size_t nAt = 0, nSize = 0;
  ASSERT_TRUE(GXReadOleObjectData(data.data(), data.size(), sProgId, nAt, nSize));
  EXPECT_EQ(std::string(sProgId), "Paint.Picture");
  ASSERT_EQ(nSize, sizeof stream);
  EXPECT_EQ(std::memcmp(&data[nAt], stream, nSize), 0);
  struct Case {
    const char* pszName;
    size_t nAt;
    BYTE value;
    size_t nCut;
  } refused[] = {
      {"another signature", 0, 0x16, 0},
      {"a ProgID past the end", 14, 0xF0, 0},
      {"a ProgID longer than the bytes", 10, 0xF0, 0},
      {"an empty ProgID", 10, 0, 0},
      {"a ProgID inside the header", 14, 4, 0},
      {"cut into the ProgID", 0, 0x15, 20 + 19 + 14 + 5 + 4 - 40},
      {"header only", 0, 0x15, data.size() - 19},
  };
  for (const Case& c : refused) {
    std::vector<BYTE> bad = data;
    bad[c.nAt] = c.value;
    bad.resize(bad.size() - c.nCut);
    EXPECT_FALSE(GXReadOleObjectData(bad.data(), bad.size(), sProgId, nAt, nSize)) << c.pszName;
  }
  // Without a stream the object still has its names and trailer.
  const std::vector<BYTE> bare = GXMakeOleObjectData("", "X", nullptr, 7);
  ASSERT_TRUE(GXReadOleObjectData(bare.data(), bare.size(), sProgId, nAt, nSize));
  EXPECT_EQ(std::string(sProgId), "X");
  EXPECT_EQ(nSize, 0u);
}

TEST_F(ControlTest, PasswordCellShowsMaskAndCannotCut) {
  SetCell(2, 1, GX_IDS_CTRL_PASSWORD, "secret");
  CGXControl* p = grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_PASSWORD));
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  EXPECT_EQ(std::string(p->GetControlText(2, 1, style)), "******");
  p = MakeCurrent(2, 1);
  Key(GX_VK_END);
  EXPECT_EQ(EditText(p), "secret");  // the edit holds the real text
  EXPECT_TRUE(p->Copy());
  EXPECT_FALSE(p->Cut());
  EXPECT_EQ(EditText(p), "secret");
  CString s;
  EXPECT_FALSE(p->GetSelectedText(s));
  EXPECT_EQ(std::string(s), "");
  RecordingSurface surface;
  p->Draw(surface, CRect(100, 36, 199, 53), 2, 1, style);
  ASSERT_FALSE(surface.texts.empty());
  EXPECT_EQ(surface.texts[0], "******");
}

TEST_F(ControlTest, PushButtonClickTellsTheGrid) {
  SetCell(2, 1, GX_IDS_CTRL_PUSHBTN, nullptr, "Go");
  MakeCurrent(2, 1);
  grid.HandleLeftButtonDown(0, CPoint(150, 45));
  grid.HandleLeftButtonUp(0, CPoint(250, 45));  // released outside: no click
  EXPECT_EQ(grid.Count("button"), 0);
  Click(CPoint(150, 45));
  EXPECT_EQ(grid.Count("button 2,1"), 1);
  // Space clicks on release.
  grid.DispatchGridKeys(GX_WM_KEYDOWN, ' ', 1, 0);
  EXPECT_EQ(grid.Count("button 2,1"), 1);
  grid.DispatchGridKeys(GX_WM_KEYUP, ' ', 1, 0);
  EXPECT_EQ(grid.Count("button 2,1"), 2);
  RecordingSurface surface;
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  grid.GetActiveCellControl()->Draw(surface, CRect(100, 36, 199, 53), 2, 1, style);
  ASSERT_FALSE(surface.texts.empty());
  EXPECT_EQ(surface.texts.back(), "Go");
}

// --- the edit window --------------------------------------------------------------------------------

// Records what the cell asks of its window; the window's own changes are given to the cell by the test.
class FakeEditWindow : public CGXEditWindow {
 public:
  explicit FakeEditWindow(CGXEditControl* p) : pEdit(p) {}
  void* GetHandle() const override { return const_cast<FakeEditWindow*>(this); }
  void Show(const CRect& rect, const CGXStyle&, DWORD dwEditStyle) override {
    shown = rect;
    dwStyle = dwEditStyle;
    bVisible = TRUE;
  }
  void Hide() override { bVisible = FALSE; }
  BOOL IsVisible() const override { return bVisible; }
  void Update() override {
    sText = (LPCTSTR)pEdit->GetEditText();
    pEdit->GetSel(nStart, nEnd);
  }

  CGXEditControl* pEdit;
  CRect shown;
  DWORD dwStyle = 0;
  BOOL bVisible = FALSE;
  std::string sText;
  int nStart = -1, nEnd = -1;
};

std::vector<FakeEditWindow*> g_editWindows;

CGXEditWindow* MakeFakeEditWindow(CGXEditControl* pEdit) {
  g_editWindows.push_back(new FakeEditWindow(pEdit));
  return g_editWindows.back();
}

class EditWindowTest : public ControlTest {
 protected:
  void SetUp() override {
    g_editWindows.clear();
    ControlTest::SetUp();  // installs the controls, with the Windows build's own window
    GXSetCreateEditWndProc(&MakeFakeEditWindow);
  }
  void TearDown() override { GXSetCreateEditWndProc(nullptr); }
};

TEST_F(EditWindowTest, TheWindowShowsTheActiveCellAndGivesBackWhatItChanged) {
  SetCell(2, 1, GX_IDS_CTRL_EDIT, "abc");
  auto* p = static_cast<CGXEditControl*>(MakeCurrent(2, 1));
  ASSERT_EQ(g_editWindows.size(), 1u);  // made at the binding, hidden until editing
  FakeEditWindow& w = *g_editWindows[0];
  EXPECT_EQ(p->GetWnd(), w.GetHandle());
  EXPECT_FALSE(w.bVisible);
  Type("x");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  RecordingSurface surface;
  const CRect rect(100, 36, 199, 53);
  p->Draw(surface, rect, 2, 1, style);
  EXPECT_TRUE(w.bVisible);
  EXPECT_EQ(w.shown, p->GetCellRect(2, 1, &rect, &style));
  EXPECT_TRUE(surface.texts.empty());  // the window shows the text, not the grid
  EXPECT_EQ(w.sText, "x");
  EXPECT_EQ(w.nEnd, 1);
  // The mouse selects in the window: only the selection comes back, nothing is marked changed.
  p->SetModify(FALSE);
  const int nModified = grid.Count("modify");
  p->OnEditWindowChanged("x", 0, 1, FALSE);
  int a = 0, b = 0;
  p->GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(p->GetModify());
  // The window's own paste changes the text: the cell is modified and the grid told.
  p->OnEditWindowChanged("xyz", 3, 3, TRUE);
  EXPECT_EQ(EditText(p), "xyz");
  EXPECT_TRUE(p->GetModify());
  EXPECT_EQ(grid.Count("modify") - nModified, 1);
  Key(GX_VK_RETURN);
  EXPECT_EQ(Value(2, 1), "xyz");
  EXPECT_FALSE(w.bVisible);  // hidden with the editing
  // The masked cell edits in a window of its own; cells that show a text of their own make none.
  SetCell(3, 1, GX_IDS_CTRL_MASKEDIT, "12", nullptr, {{GX_IDS_UA_INPUTMASK, "##"}});
  MakeCurrent(3, 1);
  EXPECT_EQ(g_editWindows.size(), 2u);
  SetCell(4, 1, GX_IDS_CTRL_CURRENCY, "1");
  MakeCurrent(4, 1);
  EXPECT_EQ(g_editWindows.size(), 2u);
}

TEST_F(EditWindowTest, WindowStylesFollowTheCellsStyle) {
  struct Case {
    const char* pszName;
    UINT nHAlign;  // 3: not set
    BOOL bWrap, bEnter, bScroll, bRtl;
    DWORD dwExpected;
  } cases[] = {
      {"plain", 3, FALSE, FALSE, FALSE, FALSE, GXEditAutoHScroll},
      {"centred", 1, FALSE, FALSE, FALSE, FALSE, GXEditAutoHScroll | GXEditCenter},
      {"right", 2, FALSE, FALSE, FALSE, FALSE, GXEditAutoHScroll | GXEditRight},
      {"wrapped", 0, TRUE, FALSE, FALSE, FALSE, GXEditMultiLine | GXEditAutoVScroll},
      {"enter", 0, FALSE, TRUE, FALSE, FALSE, GXEditMultiLine | GXEditAutoVScroll | GXEditWantReturn},
      {"scroll bar needs lines", 0, FALSE, FALSE, TRUE, FALSE, GXEditAutoHScroll},
      {"wrapped with scroll bar", 0, TRUE, FALSE, TRUE, FALSE, GXEditMultiLine | GXEditAutoVScroll | GXEditVScroll},
      {"right to left", 3, FALSE, FALSE, FALSE, TRUE, GXEditAutoHScroll | GXEditRtlReading},
  };
  auto* pEdit = static_cast<CGXEditControl*>(grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_EDIT)));
  auto* pPassword =
      static_cast<CGXEditControl*>(grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_PASSWORD)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    CGXStyle style;
    if (c.nHAlign != 3)
      style.SetHAlign(c.nHAlign);
    if (c.bWrap)
      style.SetWrapText(TRUE);
    if (c.bEnter)
      style.SetAllowEnter(TRUE);
    if (c.bScroll)
      style.SetVertScrollBar(TRUE);
    if (c.bRtl)
      style.SetCustomAttr(GX_IDS_UA_RTLREADING, "1");
    EXPECT_EQ(pEdit->GetEditStyle(style), c.dwExpected);
    // A password window keeps to one line.
    const DWORD dwPassword = (c.dwExpected & (GXEditCenter | GXEditRight | GXEditRtlReading)) | GXEditAutoHScroll;
    EXPECT_EQ(pPassword->GetEditStyle(style), dwPassword | GXEditPassword);
  }
}

TEST_F(ControlTest, EnterStartsANewLineOnlyWhereTheCellAllowsIt) {
  for (BOOL bAllow : {FALSE, TRUE}) {
    SCOPED_TRACE(bAllow ? "allows Enter" : "plain");
    CGXStyle style;
    style.SetControl(GX_IDS_CTRL_EDIT).SetValue("ab").SetAllowEnter(bAllow);
    ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), style));
    CGXControl* p = MakeCurrent(2, 1);
    Key(GX_VK_END);
    Key(GX_VK_RETURN);
    Type("\r");
    ROWCOL r = 0, c = 0;
    grid.GetActiveCell(r, c);
    if (bAllow) {
      EXPECT_EQ(RecordingGrid::Rc(r, c), "2,1");
      Type("c");
      EXPECT_EQ(EditText(p), "ab\r\nc");
      ASSERT_TRUE(grid.ChangeCurrentCell(4, 1));
      EXPECT_EQ(Value(2, 1), "ab\r\nc");
    } else {
      EXPECT_NE(RecordingGrid::Rc(r, c), "2,1");  // Enter moved on
      EXPECT_EQ(Value(2, 1), "ab");
    }
  }
}

}  // namespace
