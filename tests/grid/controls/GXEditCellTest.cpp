// The edit cell's mouse, growth and window-style steps in a windowless grid: a click (through the
// engine's press and release) starts editing with the caret on the clicked character as the grid's
// activation flags allow (a password cell's on the mask clicked), and a press dragged off the cell is no
// click; an "AutoSize" cell grows its column or row to the text being typed, within the grid's area; a
// change of the window's alignment or reading order goes into the cell's style. The cell's window is a
// recording stand-in here. Also: a control's 3-D frame is left out of a black-and-white printout.
#include "ControlTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what the cell shows in its window.
class StandInEditWindow : public CGXEditWindow {
 public:
  explicit StandInEditWindow(CGXEditControl* p) : pEdit(p) {}
  void* GetHandle() const override { return const_cast<StandInEditWindow*>(this); }
  void Show(const CRect& rect, const CGXStyle&, DWORD) override {
    shown = rect;
    bVisible = TRUE;
  }
  void Hide() override { bVisible = FALSE; }
  BOOL IsVisible() const override { return bVisible; }
  void Update() override {}

  CGXEditControl* pEdit;
  CRect shown;
  BOOL bVisible = FALSE;
};

CGXEditWindow* MakeStandIn(CGXEditControl* pEdit) { return new StandInEditWindow(pEdit); }

// The cell (2, 1) spans x 100..199 and y 36..53 inside its grid lines; its text starts 2 pixels in.
const int kTextLeft = 102, kTextRight = 197, kTextY = 44;

class EditCellTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    GXSetCreateEditWndProc(&MakeStandIn);
    grid.m_pMeasurer = &surface;
  }
  void TearDown() override {
    GXSetCreateEditWndProc(nullptr);
    grid.m_pMeasurer = nullptr;
  }
  CGXEditControl* EditCell(ROWCOL r, ROWCOL c, const CGXStyle& extra, const char* pszValue) {
    CGXStyle style(extra);
    style.SetControl(GX_IDS_CTRL_EDIT).SetValue(pszValue);
    EXPECT_TRUE(grid.SetStyleRange(CGXCellRange(r, c, r, c), style));
    return static_cast<CGXEditControl*>(grid.GetRegisteredControl(style));
  }
  std::pair<int, int> Sel(CGXEditControl* p) {
    int a = 0, b = 0;
    p->GetSel(a, b);
    return {a, b};
  }

  RecordingSurface surface;  // 7 pixels a character, 14 a line
};

TEST(AutoSizeExtent, GrowsTheLastColumnByWhatTheSpanLacksUpToTheLimit) {
  struct Case {
    const char* pszName;
    int nNeed, nSpan, nLast, nLimit, nExpected;
  } cases[] = {
      {"fits already", 80, 100, 100, 500, 100},
      {"exactly fits", 100, 100, 100, 500, 100},
      {"grows by the lack", 130, 100, 100, 500, 130},
      {"span of two: the last takes it", 250, 200, 100, 500, 150},
      {"stops at the limit", 900, 100, 100, 500, 500},
      {"span stops at the limit", 900, 200, 100, 500, 400},
      {"never shrinks below its size", 50, 300, 300, 200, 300},
      {"limit below the span: no growth", 400, 300, 300, 200, 300},
      {"nothing needed", 0, 100, 100, 500, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(GXAutoSizeExtent(c.nNeed, c.nSpan, c.nLast, c.nLimit), c.nExpected);
  }
}

TEST_F(EditCellTest, AClickStartsEditingAtTheClickedCharacterAsTheFlagsAllow) {
  struct Case {
    const char* pszName;
    WORD nActivate;
    UINT nHAlign;
    int x;
    BOOL bActive;
    int nStart, nEnd;  // the selection when active
  } cases[] = {
      {"on the third character", 1, 0, kTextLeft + 2 * 7 + 3, TRUE, 2, 2},
      {"on the first pixel of the text", 1, 0, kTextLeft, TRUE, 0, 0},
      {"just past the text's end", 1, 0, kTextLeft + 6 * 7 + 2, TRUE, 6, 6},
      {"beside the text, on text only", 1, 0, kTextLeft + 60, FALSE, 0, 0},
      {"beside the text, anywhere", 2, 0, kTextLeft + 60, TRUE, 0, 6},
      {"beside the text, at once", 4, 0, kTextLeft + 60, TRUE, 0, 6},
      {"on a character, anywhere", 2, 0, kTextLeft + 7 + 1, TRUE, 1, 1},
      {"no click activation", 8, 0, kTextLeft + 3, FALSE, 0, 0},
      {"right-aligned: on the first character", 1, 2, kTextRight - 6 * 7 + 1, TRUE, 0, 0},
      {"right-aligned: left of the text", 1, 2, kTextLeft + 5, FALSE, 0, 0},
      {"centred: on the last character", 1, 1, (kTextLeft + kTextRight) / 2 + 2 * 7 + 1, TRUE, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    grid.GetParam()->m_nActivateFlags = c.nActivate;
    CGXStyle align;
    align.SetHAlign(c.nHAlign);
    CGXEditControl* p = EditCell(2, 1, align, "abcdef");
    ASSERT_TRUE(grid.ChangeCurrentCell(3, 2));
    Click(CPoint(c.x, kTextY));  // the press makes the cell current, the release is the click
    ASSERT_EQ(grid.GetActiveCellControl(), p);
    EXPECT_EQ(p->IsActive(), c.bActive || (c.nActivate & 4) != 0);
    if (c.bActive) {
      EXPECT_EQ(Sel(p), std::make_pair(c.nStart, c.nEnd));
      Type("X");
      std::string sExpected = "abcdef";
      sExpected.replace((size_t)c.nStart, (size_t)(c.nEnd - c.nStart), "X");
      EXPECT_EQ(EditText(p), sExpected);
    }
    Key(GX_VK_ESCAPE);
    EXPECT_EQ(Value(2, 1), "abcdef");
  }
}

TEST_F(EditCellTest, APressDraggedOffTheCellIsNoClickAndBesideTheTextOnlyADoubleClickEdits) {
  CGXEditControl* p = EditCell(2, 1, CGXStyle(), "abcdef");
  const CPoint onText(kTextLeft + 3, kTextY);
  grid.HandleLeftButtonDown(0, onText);
  grid.HandleMouseMove(GX_MK_LBUTTON, CPoint(onText.x, onText.y + 36));
  grid.HandleLeftButtonUp(0, CPoint(onText.x, onText.y + 36));
  EXPECT_FALSE(p->IsActive());
  // With the flag for clicks on the text, a click beside it starts no editing, the first click on the
  // cell nor a second one; a double click with its flag does.
  ASSERT_TRUE(grid.ChangeCurrentCell(5, 3));
  const CPoint beside(kTextLeft + 80, kTextY);
  Click(beside);
  EXPECT_FALSE(p->IsActive());
  Click(beside);
  EXPECT_FALSE(p->IsActive());
  grid.GetParam()->m_nActivateFlags = 1 | 8;
  grid.HandleLeftButtonDblClk(0, CPoint(kTextLeft + 3 * 7 + 2, kTextY));
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(Sel(p), std::make_pair(3, 3));
}

TEST_F(EditCellTest, ADoubleClickStartsEditingOnlyWithItsFlag) {
  for (WORD nActivate : {(WORD)0, (WORD)8}) {
    SCOPED_TRACE(nActivate);
    grid.GetParam()->m_nActivateFlags = nActivate;
    CGXEditControl* p = EditCell(2, 1, CGXStyle(), "abcdef");
    ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
    EXPECT_EQ(p->LButtonDblClk(0, CPoint(kTextLeft + 4 * 7 + 1, kTextY)), nActivate != 0);
    EXPECT_EQ(p->IsActive(), nActivate != 0);
    if (nActivate != 0) {
      EXPECT_EQ(Sel(p), std::make_pair(4, 4));
    }
    Key(GX_VK_ESCAPE);
  }
}

TEST_F(EditCellTest, AnAutoSizeCellGrowsToTheTypedTextWithinTheGridArea) {
  struct Case {
    const char* pszName;
    BOOL bAutoSize, bWrap;
    int nChars;
    int nWidth, nHeight;  // of column 1 and row 2 afterwards
  } cases[] = {
      {"fits: no growth", TRUE, FALSE, 10, 100, 18},
      // 20 characters of 7 pixels, the text margins (2 + 2), the margin's extra pixel and the grid line.
      {"one line grows its column", TRUE, FALSE, 20, 140 + 4 + 1 + 1, 18},
      {"without the switch the text scrolls", FALSE, FALSE, 20, 100, 18},
      // A line of the cell holds 14 characters: 40 make 3 lines of 14 pixels, plus a pixel and the line.
      {"wrapped text grows its row", TRUE, TRUE, 40, 100, 3 * 14 + 1 + 1},
      {"wrapped text that fits: no growth", TRUE, TRUE, 14, 100, 18},
      // The grid is 640 pixels wide and shows its row headers: the column stops at the rest, less one.
      {"a column stops at the grid's width", TRUE, FALSE, 200, 640 - 100 - 1, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_TRUE(grid.SetColWidth(1, 1, 100));
    ASSERT_TRUE(grid.SetRowHeight(2, 2, 18));
    CGXStyle extra;
    extra.SetAutoSize(c.bAutoSize).SetWrapText(c.bWrap);
    EditCell(2, 1, extra, "");
    ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
    Type(std::string((size_t)c.nChars, 'w').c_str());
    EXPECT_EQ(grid.GetColWidth(1), c.nWidth);
    EXPECT_EQ(grid.GetRowHeight(2), c.nHeight);
    // Deleting the text again does not shrink the cell.
    Key(GX_VK_HOME);
    for (int i = 0; i < c.nChars; ++i)
      Key(GX_VK_DELETE);
    EXPECT_EQ(grid.GetColWidth(1), c.nWidth);
    Key(GX_VK_ESCAPE);
  }
  // The switch is the bound cell's: a cell without it beside an AutoSize one does not grow.
  ASSERT_TRUE(grid.SetColWidth(1, 2, 100));
  CGXStyle on;
  on.SetAutoSize(TRUE);
  EditCell(2, 1, on, "");
  EditCell(2, 2, CGXStyle(), "");
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 2));
  Type(std::string(30, 'w').c_str());
  EXPECT_EQ(grid.GetColWidth(2), 100);
}

// Records what the edit cell asks of the grid's floating cells; an evaluation answers as told.
class RecordingFloats : public CGXAbstractGridFloatCellsImp {
 public:
  void SetFloatCellsMode(CGXGridCore*, WORD, BOOL) override {}
  void DelayFloatCells(CGXGridCore*, const CGXCellRange& r, ROWCOL) override { log.push_back("mark " + Cell(r)); }
  BOOL EvalFloatCells(CGXGridCore*, const CGXCellRange& r, CGXCellRange*) override {
    log.push_back("eval " + Cell(r));
    return bMoves;
  }
  CGXCellRange* GetFloatedCells(CGXGridCore*, ROWCOL, ROWCOL, CGXCellRange&) override { return nullptr; }
  void RedrawFloatedRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT, BOOL) override {}
  void ExpandRangeToFloated(CGXGridCore*, CGXCellRange&) override {}
  static std::string Cell(const CGXCellRange& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "-" + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
  }
  std::vector<std::string> log;
  BOOL bMoves = FALSE;
};

// The floated area of the edited cell is looked at again when editing starts and stops, and on every
// change of its text; a cell whose floats moved with the change does not grow to its text.
TEST_F(EditCellTest, EditingLooksAtTheCellsFloatsAgainAndOnlyUnmovedFloatsLetItGrow) {
  auto* pFloats = new RecordingFloats;
  grid.SetFloatCellsImp(pFloats);
  CGXStyle on;
  on.SetAutoSize(TRUE).SetWrapText(FALSE);
  CGXEditControl* p = EditCell(2, 1, on, "");
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  const std::vector<std::string> both = {"mark 2,1-2,1", "eval 2,1-2,1"};
  struct Case {
    const char* pszName;
    std::function<void()> step;
    std::vector<std::string> expected;
  } cases[] = {
      {"editing starts", [&] { p->SetActive(TRUE); }, both},
      {"the text changes", [&] { ASSERT_TRUE(p->SetCurrentText("abc")); }, both},
      {"editing ended", [&] { EXPECT_TRUE(p->NotifyEditingEnded()); }, {"mark 2,1-2,1"}},
      {"editing stops", [&] { p->SetActive(FALSE); }, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    pFloats->log.clear();
    c.step();
    EXPECT_EQ(pFloats->log, c.expected);
  }
  Key(GX_VK_ESCAPE);
  // 30 characters need more than the column's 100 pixels: growth only while the floats stay.
  for (BOOL bMoves : {TRUE, FALSE}) {
    SCOPED_TRACE(bMoves);
    ASSERT_TRUE(grid.SetColWidth(1, 1, 100));
    pFloats->bMoves = bMoves;
    ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
    Type(std::string(30, 'w').c_str());
    EXPECT_EQ(grid.GetColWidth(1) > 100, !bMoves);
    Key(GX_VK_ESCAPE);
  }
}

TEST_F(EditCellTest, AWindowStyleChangeWhileEditingGoesIntoTheCellsStyle) {
  struct Case {
    const char* pszName;
    BOOL bEx;
    DWORD dwOld, dwNew;
    int nHAlign;           // afterwards; -1 not set
    const char* pszRtl;    // afterwards; "" not set
  } cases[] = {
      {"right switched on", FALSE, 0, GXEditRight, 2, ""},
      {"centre to right", FALSE, GXEditCenter, GXEditRight, 2, ""},
      {"right switched off", FALSE, GXEditRight, 0, 0, ""},
      {"centre switched off", FALSE, GXEditCenter, 0, 0, ""},
      {"centre switched on is not taken", FALSE, 0, GXEditCenter, -1, ""},
      {"reading order right to left", TRUE, 0, GXEditRtlReading, -1, "1"},
      {"reading order left to right", TRUE, GXEditRtlReading, 0, -1, "0"},
  };
  ROWCOL nRow = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    ++nRow;  // a cell of its own for each case
    CGXEditControl* p = EditCell(nRow, 1, CGXStyle(), "abc");
    ASSERT_TRUE(grid.ChangeCurrentCell(nRow, 1));
    // Not editing: the cell's style stays as it is.
    p->OnEditStyleChanged(c.bEx, c.dwOld, c.dwNew);
    CGXStyle before;
    grid.GetStyleRowCol(nRow, 1, before);
    EXPECT_FALSE(before.GetInclude(CGXStyle::gxHAlign));
    Type("d");
    p->OnEditStyleChanged(c.bEx, c.dwOld, c.dwNew);
    CGXStyle after;
    grid.GetStyleRowCol(nRow, 1, after);
    if (c.nHAlign < 0) {
      EXPECT_FALSE(after.GetInclude(CGXStyle::gxHAlign));
    } else {
      ASSERT_TRUE(after.GetInclude(CGXStyle::gxHAlign));
      EXPECT_EQ((int)after.GetHAlignValue(), c.nHAlign);
    }
    const CString sRtl = after.HasUserAttribute(GX_IDS_UA_RTLREADING)
                             ? CString(after.GetCustomAttr(GX_IDS_UA_RTLREADING).GetValue())
                             : CString();
    EXPECT_EQ(std::string((LPCTSTR)sRtl), c.pszRtl);
    // The typed text stays in the cell being edited.
    EXPECT_TRUE(p->IsActive());
    EXPECT_EQ(EditText(p), "d");
    Key(GX_VK_ESCAPE);
  }
}

TEST_F(ControlTest, ThreeDFramesAreLeftOutOfABlackAndWhitePrintout) {
  struct Case {
    const char* pszName;
    BOOL bPrinting, bBlackWhite, bFrame;
  } cases[] = {
      {"screen", FALSE, TRUE, TRUE},
      {"colour printout", TRUE, FALSE, TRUE},
      {"black-and-white printout", TRUE, TRUE, FALSE},
  };
  CGXProperties* pProps = grid.GetParam()->GetProperties();
  ASSERT_NE(pProps, nullptr);
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_STATIC).SetDraw3dFrame(1);
  CGXControl* p = grid.GetRegisteredControl(style);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    pProps->m_bBlackWhite = c.bBlackWhite;
    grid.SetPrinting(c.bPrinting);
    RecordingSurface surface;
    p->Draw3dFrame(surface, CRect(100, 36, 199, 53), style);
    EXPECT_EQ(!surface.fills.empty(), c.bFrame);
    grid.SetPrinting(FALSE);
  }
}

// Letters 7 pixels wide, the password mask 4.
class MaskMeasurer : public RecordingSurface {
 public:
  CSize GetTextExtent(LPCTSTR psz, int nLength) override {
    int cx = 0;
    for (int i = 0; i < nLength; ++i)
      cx += psz[i] == '*' ? 4 : 7;
    return CSize(cx, 14);
  }
};

TEST_F(EditCellTest, APasswordCellsCaretLandsOnTheMaskThatWasClicked) {
  MaskMeasurer masks;
  grid.m_pMeasurer = &masks;
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_PASSWORD).SetValue("abcdef");
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), style));
  auto* p = static_cast<CGXEditControl*>(grid.GetRegisteredControl(style));
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  // On the third mask (8..11 pixels in); the letters there would give the second character.
  EXPECT_EQ(p->CaretFromPoint(CPoint(kTextLeft + 9, kTextY)), 2);
  // Beside the six masks (24 pixels) but on the letters' width: no character.
  EXPECT_EQ(p->CaretFromPoint(CPoint(kTextLeft + 35, kTextY)), -1);
}

TEST_F(EditCellTest, FindInTheEditedTextMovesOnOrIncludesTheSelectedHit) {
  struct Case {
    const char* pszName;
    int nSelStart, nSelEnd;
    BOOL bIncludeCurrent;
    int nFound;  // the start of the selected hit, -1 for none
  } cases[] = {
      {"a selected hit moves on to the next", 0, 2, FALSE, 3},
      {"a selected hit is found again when included", 3, 5, TRUE, 3},
      {"the last hit selected: none further", 6, 8, FALSE, -1},
      {"a caret searches from itself", 4, 4, FALSE, 6},
      {"a caret on a hit finds it", 3, 3, FALSE, 3},
      {"a reversed selection counts from its start", 2, 0, FALSE, 3},
  };
  CGXEditControl* p = EditCell(2, 1, CGXStyle(), "ab ab ab");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
    p->SetActive(TRUE);
    p->SetSel(c.nSelStart, c.nSelEnd);
    EXPECT_EQ(p->FindText("AB", FALSE, 2, 1, c.bIncludeCurrent, TRUE), c.nFound >= 0);
    if (c.nFound >= 0) {
      EXPECT_EQ(Sel(p), std::make_pair(c.nFound, c.nFound + 2));
    }
  }
}

}  // namespace
