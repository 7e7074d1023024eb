// The engine's overridable steps that derived grids take part in: the origin-changed notices, scrolling
// with the other views told, the hover cell, cursors, the window hooks (cursor, colours, mouse
// activation, commands), recalculation through the data object, the inner rectangle of a cell inside
// its borders, the font and character size of the standard font, and the older entry points that
// now reach the overridable operations.
#include "GXEditStandIn.h"
#include "GXGridCore.h"

#include "GXData.h"
#include "GXDrawingAndFormatting.h"
#include "GXProperties.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Red sits in the low byte, green in the next and blue in the third, so Rgb(1, 2, 3) is 0x030201.
// Nothing is masked: a component outside 0 to 255 would spill into its neighbour.
constexpr DWORD Rgb(int r, int g, int b) { return (DWORD)r | ((DWORD)g << 8) | ((DWORD)b << 16); }

// A grid that logs the overridable steps it is taken through.
class HookGrid : public CGXGridCore {
 public:
  // Passes a null window, so a grid built this way is not attached. The tests that look at notices
  // to other views use the other constructor.
  HookGrid() : CGXGridCore(nullptr) {}
  explicit HookGrid(void* pWnd) : CGXGridCore(pWnd) {}
  // The two origin notices and the hover notice are only logged and not passed to the base class.
  // The overrides further down log first and then call the base, so the real operation still takes
  // place, and whatever it triggers is logged after it.
  void OnTopRowChanged() override { log.push_back("top"); }
  void OnLeftColChanged() override { log.push_back("left"); }
  void OnHoverCellChanged(ROWCOL nRow, ROWCOL nCol) override {
    log.push_back("hover " + std::to_string(nRow) + "," + std::to_string(nCol));
  }
  BOOL ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags, BOOL bWithFloated) override {
    log.push_back("into view");
    return CGXGridCore::ScrollCellInView(nRow, nCol, flags, bWithFloated);
  }
  void UpdateScrollState(BOOL bRedrawNow, BOOL bOnlyIfCountsChanged) override {
    log.push_back("scroll bars");
    CGXGridCore::UpdateScrollState(bRedrawNow, bOnlyIfCountsChanged);
  }
  void ShowScrollBar(int nBar, BOOL bShow) override {
    // The bar's number becomes part of the entry, so "hide 1" and "show 0" tell which bar was
    // meant as well as what was done to it.
    log.push_back(std::string(bShow ? "show " : "hide ") + std::to_string(nBar));
    CGXGridCore::ShowScrollBar(nBar, bShow);
  }
  void SetModified(BOOL bModified) override {
    log.push_back(bModified ? "modified" : "unmodified");
    CGXGridCore::SetModified(bModified);
  }
  // Looks for an exact entry anywhere in the log. It suits operations that may log other steps
  // too; where order or the absence of other steps matters, the tests compare the whole vector.
  BOOL HasLog(const std::string& s) const {
    for (const std::string& e : log)
      if (e == s)
        return TRUE;
    return FALSE;
  }
  std::vector<std::string> log;
};

// A control that answers the window's hooks and counts the times it was told to hide.
class HookControl : public CGXEditStandIn {
 public:
  explicit HookControl(CGXGridCore* pGrid) : CGXEditStandIn(pGrid) {}
  // Counts without calling the base class, so the count shows how often the grid asked and the
  // control itself is left as it was.
  void Hide() override { ++nHides; }
  // Takes command 77 and refuses others, which lets a test see that the grid returns the control's
  // own answer and not a fixed one.
  BOOL HandleCommand(UINT_PTR wParam, LONG_PTR) override { return wParam == 77; }
  BOOL HandleMouseActivate(UINT nHitTest, UINT, int& nResult) override {
    // The result is written even when the hit code is refused, so a caller must go by the return
    // value and not by nResult.
    nResult = 3;
    return nHitTest == 1;
  }
  // The control's own address serves as a recognisable non-null answer. It is compared with the
  // control pointer and is not a brush to draw with.
  void* GetCtlColorBrush(void*, void*, UINT nKind) override { return nKind == 6 ? this : nullptr; }
  int nHides = 0;
};

// 100 rows and 8 columns of the stand-in control, headers as high and wide as the other cells (rows 18,
// columns 100 pixels).
class EngineHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallControlStandIns();
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(100));
    ASSERT_TRUE(grid.SetColCount(8));
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
    grid.log.clear();
  }
  HookGrid grid;
};

// An origin set with flags 0 or GX_INVALIDATE is reported through the hook, and the repainting
// flag also updates the scroll bars, before the notice. With GX_SMART or GX_UPDATENOW neither
// entry is expected, though the origin still moves.
TEST_F(EngineHooksTest, SettingTheOriginTellsTheChangedHookOnlyWhenNotScrolled) {
  struct Case {
    const char* name;
    BOOL bRows;
    UINT flags;
    std::vector<std::string> expected;
  } const cases[] = {
      {"top row, repaint", TRUE, GX_INVALIDATE, {"scroll bars", "top"}},
      {"top row, no repaint", TRUE, 0, {"top"}},
      {"top row, scrolled", TRUE, GX_SMART, {}},
      {"left column, repaint", FALSE, GX_INVALIDATE, {"scroll bars", "left"}},
      {"left column, scrolled and updated", FALSE, GX_UPDATENOW, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one grid, so both origins go back to 1 first; otherwise a later case could
    // set an origin that is already in place. These calls may log notices of their own, hence the
    // clear after them.
    grid.SetTopRow(1, 0);
    grid.SetLeftCol(1, 0);
    grid.log.clear();
    if (c.bRows)
      grid.SetTopRow(4, c.flags);
    else
      grid.SetLeftCol(3, c.flags);
    std::vector<std::string> got;
    // Keeps the three kinds of entry under test in the order they came, so other logged steps do
    // not disturb the comparison while a wrong order still fails.
    for (const std::string& e : grid.log)
      if (e == "top" || e == "left" || e == "scroll bars")
        got.push_back(e);
    EXPECT_EQ(got, c.expected);
    // The origin must have moved in the silent cases too: a missing notice does not mean that the
    // call was ignored.
    EXPECT_EQ(c.bRows ? grid.GetTopRow() : grid.GetLeftCol(), c.bRows ? 4u : 3u);
  }
}

// Records the scroll hints the engine sends.
class ScrollHintImp : public CGXAbstractGridUpdateHintImp {
 public:
  // The comma operator counts the call and then returns TRUE.
  BOOL HintRedrawAll(CGXGridCore*, UINT) override { return ++nRedrawAll, TRUE; }
  BOOL HintRedrawRange(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintChangedRowHeights(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintChangedColWidths(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintInsertedRows(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintInsertedCols(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintRemovedRows(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintRemovedCols(CGXGridCore*, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintMoveRows(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintMoveCols(CGXGridCore*, ROWCOL, ROWCOL, ROWCOL, UINT) override { return FALSE; }
  BOOL HintUpdateStyleRange(CGXGridCore*, const CGXCellRange&, UINT) override { return FALSE; }
  BOOL HintUpdateProperties(CGXGridCore*, UINT) override { return FALSE; }
  BOOL HintUpdateStylesMap(CGXGridCore*, UINT) override { return FALSE; }
  BOOL HintUpdateBaseStyle(CGXGridCore*, WORD, UINT) override { return FALSE; }
  BOOL SendHint(CGXGridCore*, CObject*) override { return FALSE; }
  // Stores direction and count as a pair, so a test can check both what was sent and how many
  // times.
  BOOL HintScrollGrid(CGXGridCore*, int nDirection, ROWCOL nCount) override {
    scrolls.push_back({nDirection, nCount});
    return TRUE;
  }
  std::vector<std::pair<int, ROWCOL>> scrolls;
  int nRedrawAll = 0;
};

// Three things must come together before a hint goes out: a window, an installed hint object and a
// scroll that really moved the grid. The cases take away one at a time; without a window or
// without hints the scroll itself still succeeds.
TEST(EngineScrollNotice, OtherViewsHearOfAScrollOnlyWhenTheGridScrolledInAWindow) {
  GXInstallControlStandIns();
  int nWindow = 0;  // any non-null window pointer: the engine is attached
  struct Case {
    const char* name;
    BOOL bAttached;
    BOOL bHint;
    int nDirection;
    BOOL bScrolled;
    size_t nHints;
  } const cases[] = {
      {"down in a window with hints", TRUE, TRUE, GX_DOWN, TRUE, 1},
      {"up at the top", TRUE, TRUE, GX_UP, FALSE, 0},
      {"down without a window", FALSE, TRUE, GX_DOWN, TRUE, 0},
      {"down without the hint feature", TRUE, FALSE, GX_DOWN, TRUE, 0},
      {"by cells, down", TRUE, TRUE, -GX_DOWN, TRUE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new grid for each case starts at the top, which is why scrolling up has nowhere to go and
    // returns FALSE.
    HookGrid grid(c.bAttached ? &nWindow : nullptr);
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(100));
    ASSERT_TRUE(grid.SetColCount(8));
    // Once installed, the hint object is left to the grid and the test does not delete it. The
    // case that never installs it must delete it itself, at the end of the loop body, after its
    // records have been read.
    ScrollHintImp* pHint = new ScrollHintImp;
    if (c.bHint)
      grid.SetUpdateHintImp(pHint);
    // A negative direction in the table is only a mark for the other entry point: -GX_DOWN becomes
    // ScrollByCells(GX_DOWN, 2). Both ways must send the same hint, GX_DOWN with a count of 2.
    const BOOL bScrolled = c.nDirection < 0 ? grid.ScrollByCells(-c.nDirection, 2)
                                            : grid.ScrollGridAndNotify(c.nDirection, 2);
    EXPECT_EQ(bScrolled, c.bScrolled);
    EXPECT_EQ(pHint->scrolls.size(), c.nHints);
    if (c.nHints == 1) {
      EXPECT_EQ(pHint->scrolls[0], std::make_pair((int)GX_DOWN, ROWCOL(2)));
    }
    if (!c.bHint)
      delete pHint;
  }
}

// Four calls give three notices, because repeating (3, 4) changes nothing. A change of the column
// alone counts, and so does going to (0, 0). The whole log is compared, so an extra step of
// another kind would fail the test as well.
TEST_F(EngineHooksTest, TheHoverHookHearsOfEveryChangeOfTheHoveredCellOnly) {
  grid.SetHoverCell(3, 4);
  grid.SetHoverCell(3, 4);
  grid.SetHoverCell(3, 5);
  grid.SetHoverCell(0, 0);
  EXPECT_EQ(grid.log, (std::vector<std::string>{"hover 3,4", "hover 3,5", "hover 0,0"}));
  EXPECT_EQ(grid.GetHoverRow(), 0u);
}

TEST(EngineWindowHooks, TheCurrentControlHearsTheWindowsHooksAndNothingAnswersWithoutACurrentCell) {
  // The pointer is static because the creation procedure is a lambda without captures, which can
  // reach a static local but not an ordinary one. It holds the control created last.
  static HookControl* pControl = nullptr;
  GXSetCreateControlProc([](UINT, CGXGridCore* pGrid) -> CGXControl* { return pControl = new HookControl(pGrid); });
  HookGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(20));
  ASSERT_TRUE(grid.SetColCount(8));
  int nResult = 0;
  // Before a cell is current each hook has to give its neutral answer, FALSE or null, and hiding
  // the current control has to do nothing. The arguments are ones the control would accept, so a
  // refusal here can only come from the missing current cell.
  EXPECT_FALSE(grid.ForwardCommandToControl(77, 0));
  EXPECT_FALSE(grid.HandleMouseActivate(nullptr, 1, 0x201, nResult));
  EXPECT_EQ(grid.HandleCtlColor(nullptr, nullptr, 6), nullptr);
  grid.HideCurrentControl();

  // Making a cell current brings the control into play; from here on the same calls must return
  // the control's answers.
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 3));
  GXInstallControlStandIns();
  ASSERT_NE(pControl, nullptr);
  EXPECT_TRUE(grid.ForwardCommandToControl(77, 0));
  EXPECT_FALSE(grid.ForwardCommandToControl(78, 0));
  EXPECT_TRUE(grid.HandleMouseActivate(nullptr, 1, 0x201, nResult));
  EXPECT_EQ(nResult, 3);
  // Only the return value is checked here, as nResult still holds 3 from the accepted press and
  // the control writes 3 again when it refuses.
  EXPECT_FALSE(grid.HandleMouseActivate(nullptr, 2, 0x201, nResult));
  EXPECT_EQ(grid.HandleCtlColor(nullptr, nullptr, 6), pControl);
  // Freezing rows hides the current control's window before the grid is drawn again.
  ASSERT_TRUE(grid.SetFrozenRows(1));
  // Exactly one hide is expected, which also shows that the forwarded commands and mouse messages
  // before it hid nothing.
  EXPECT_EQ(pControl->nHides, 1);
}

// A solid interior gives its own colour as the background. A pattern gives its back colour
// instead: with colour (1, 2, 3) and back colour (9, 8, 7), the control's background is (9, 8, 7).
TEST_F(EngineHooksTest, ChildWindowColoursComeFromTheCurrentCellsStyle) {
  struct Case {
    const char* name;
    CGXStyle style;
    DWORD rgbBack, rgbText;
  } const cases[] = {
      {"solid interior", CGXStyle().SetInterior(Rgb(255, 0, 0)).SetTextColor(Rgb(0, 0, 255)), Rgb(255, 0, 0),
       Rgb(0, 0, 255)},
      {"pattern shows its background",
       CGXStyle().SetInterior(CGXInteriorFill().SetPattern(5).SetColor(Rgb(1, 2, 3)).SetBackColor(Rgb(9, 8, 7)))
           .SetTextColor(Rgb(4, 5, 6)),
       Rgb(9, 8, 7), Rgb(4, 5, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.SetStyleRange(CGXCellRange(4, 2, 4, 2), c.style);
    ASSERT_TRUE(grid.ChangeCurrentCell(4, 2));
    // The grid has no window and returns no brush, yet it still records the two colours it chose,
    // and those members are what the test reads.
    EXPECT_EQ(grid.HandleCtlColor(nullptr, nullptr, 1), nullptr);  // no brushes without a window
    EXPECT_EQ(grid.m_rgbLastCtlBack, c.rgbBack);
    EXPECT_EQ(grid.m_rgbLastCtlText, c.rgbText);
    // Leaves the cell, so that the next case enters (4, 2) anew after its style has been changed.
    ASSERT_TRUE(grid.ChangeCurrentCell(1, 1));
  }
}

// With the fixture's sizes, x 200 is the border between columns 1 and 2, and y 10 lies in the
// header row, which ends at 18. The point (150, 40) is inside column 1 and row 2. The overridden
// case keeps x 200 but moves to y 40, below the header.
TEST_F(EngineHooksTest, CursorsComeFromTheHitCodeUnlessOverridden) {
  struct Case {
    const char* name;
    UINT nOverride;
    CPoint point;
    UINT nId, nSystem;
  } const cases[] = {
      {"column border in the header row", 0, CPoint(200, 10), 20190, 32644},
      {"inside a cell", 0, CPoint(150, 40), 0, 0},
      {"overridden", 4711, CPoint(200, 40), 4711, 32512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every case, because the override stays on the shared grid; 0 means that there is none
    // and the hit code decides.
    grid.SetOverrideCursor(c.nOverride);
    grid.UpdateCursor(c.point);
    EXPECT_EQ(grid.m_nLastCursorId, c.nId);
    EXPECT_EQ(grid.m_nLastSystemCursor, c.nSystem);
  }
  // The override is applied at once.
  grid.SetOverrideCursor(99);
  EXPECT_EQ(grid.m_nLastCursorId, 99u);
  grid.SetOverrideCursor(0);

  struct SetCursorCase {
    BOOL bOwn;
    UINT nHit;
    BOOL bTaken;
  } const setCursor[] = {{TRUE, 1, TRUE}, {TRUE, 2, FALSE}, {FALSE, 1, FALSE}};
  // The message is taken only when both conditions hold, the grid's own window and hit code 1. The
  // other two rows each break one of them.
  for (const SetCursorCase& c : setCursor)
    EXPECT_EQ(grid.HandleSetCursor(c.bOwn, c.nHit, 0x200), c.bTaken) << c.bOwn << " " << c.nHit;
}

// A data object that reports recalculation state and logs what the engine asks of it; an error it is
// given arises at its next recalculation.
class RecalcData : public CGXData {
 public:
  // Reports one chosen cell as changed, so a test can tell that the grid passes row and column on
  // unaltered.
  BOOL GetUpdateFlag(ROWCOL nRow, ROWCOL nCol) override { return nRow == changedRow && nCol == changedCol; }
  void SetUpdateFlag(ROWCOL nRow, ROWCOL nCol, BOOL bFlag) override {
    log.push_back("flag " + std::to_string(nRow) + "," + std::to_string(nCol) + "=" + std::to_string(bFlag));
  }
  void AddRecalcRange(const CGXCellRange& r) override { log.push_back("range " + std::to_string(r.top)); }
  // Copies the pending error and does not use it up, so each recalculation raises it again. The
  // engine's reset clears only sError; an error prepared by a test therefore survives a reset that
  // comes before the recalculation.
  void Recalc(BOOL bForce) override {
    log.push_back(bForce ? "recalc all" : "recalc");
    sError = sPendingError;
  }
  void ResetError() override {
    log.push_back("reset");
    sError.Empty();
  }
  // The text is handed over even when it is empty; the return value says whether there is an
  // error.
  BOOL GetError(CString& s) override {
    s = sError;
    return !sError.IsEmpty();
  }
  ROWCOL changedRow = 0, changedCol = 0;
  CString sError, sPendingError;
  std::vector<std::string> log;
};

TEST_F(EngineHooksTest, RecalculationGoesThroughTheDataObject) {
  RecalcData* pData = new RecalcData;
  // The test keeps a plain pointer for looking at the log and never deletes the object itself. The
  // counts are set after the exchange, so they apply with the new data object in place.
  grid.GetParam()->SetData(pData, TRUE);
  ASSERT_TRUE(grid.SetRowCount(20));
  ASSERT_TRUE(grid.SetColCount(8));
  pData->changedRow = 3;
  pData->changedCol = 2;
  EXPECT_TRUE(grid.IsCellValueChanged(3, 2));
  EXPECT_FALSE(grid.IsCellValueChanged(3, 3));
  pData->log.clear();
  grid.SetCellValueChanged(5, 6, TRUE);
  grid.RecalcRange(CGXCellRange(7, 1, 7, 1));
  // While m_bInUpdate is set, RecalcRange must not reach the data object, so row 8 is missing from
  // the expected log. The flag is cleared before the cases that follow.
  grid.m_bInUpdate = TRUE;
  grid.RecalcRange(CGXCellRange(8, 1, 8, 1));  // marks nothing while updating
  grid.m_bInUpdate = FALSE;
  EXPECT_EQ(pData->log, (std::vector<std::string>{"flag 5,6=1", "range 7"}));

  // A forced recalculation resets the error and then asks for two passes, each as an ordinary
  // "recalc" and not as "recalc all". If an error is left, it is reported, reset again and the
  // result is FALSE. It goes to the caller's text if one is given, otherwise to the message box,
  // never to both. A plain recalculation does not ask for the error and returns TRUE even when one
  // arose.
  struct Case {
    const char* name;
    BOOL bForce;
    const char* pszError;
    BOOL bWantText;
    BOOL bResult;
    std::vector<std::string> log;
    const char* pszText;
    const char* pszBox;
  } const cases[] = {
      {"plain", FALSE, "", FALSE, TRUE, {"recalc"}, "", ""},
      {"plain, an error is not asked for", FALSE, "Circular", FALSE, TRUE, {"recalc"}, "", ""},
      {"forced", TRUE, "", FALSE, TRUE, {"reset", "recalc", "recalc"}, "", ""},
      {"forced, the error into the text", TRUE, "Circular", TRUE, FALSE, {"reset", "recalc", "recalc", "reset"},
       "Circular", ""},
      {"forced, the error shown", TRUE, "Circular", FALSE, FALSE, {"reset", "recalc", "recalc", "reset"}, "",
       "Circular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pData->log.clear();
    // An error left by the case before, as in the plain case with "Circular", would otherwise
    // still be there when this one starts. The recorded message box is emptied for the same
    // reason.
    pData->sError.Empty();
    pData->sPendingError = c.pszError;
    grid.m_sLastMessageBox.Empty();
    CString sText;
    EXPECT_EQ(grid.Recalc(c.bForce, c.bWantText ? &sText : nullptr, FALSE), c.bResult);
    EXPECT_EQ(pData->log, c.log);
    EXPECT_STREQ(sText, c.pszText);
    EXPECT_STREQ(grid.m_sLastMessageBox, c.pszBox);
  }
  // An empty grid recalculates nothing.
  ASSERT_TRUE(grid.SetRowCount(0));
  // Changing the row count may itself touch the data object. With the log emptied after it, what
  // remains comes from Recalc alone, which has to return FALSE without a reset or a pass even when
  // forced.
  pData->log.clear();
  EXPECT_FALSE(grid.Recalc(TRUE));
  EXPECT_TRUE(pData->log.empty());
}

TEST_F(EngineHooksTest, TheInnerRectangleOfACellLiesInsideItsBordersAndGridLine) {
  // A width of 3 takes 3 pixels and a width of 0 still takes 1. The last line has a width of 2 but
  // a style without a pen, so it takes none.
  const CGXBorderLine thick(0, 3, Rgb(0, 0, 0));
  const CGXBorderLine thin(0, 0, Rgb(0, 0, 0));
  const CGXBorderLine none(5, 2, Rgb(0, 0, 0));
  // A border replaces the grid line on its side and is not added to it: the thick left border
  // moves x from 10 to 13, not 14, while the top still loses 1 to the grid line. The 3-D frame
  // takes 1 more on every side, so left goes from 10 to 12 and right from 110 to 109.
  struct Case {
    const char* name;
    CGXStyle style;
    BOOL bGridLines;
    BOOL bRightBottom;
    BOOL bVertLines;
    CRect expected;  // from (10, 20, 110, 60)
    CSize added;     // to 50 by 30
  } const cases[] = {
      {"plain, grid lines at left and top", CGXStyle(), TRUE, FALSE, TRUE, CRect(11, 21, 110, 60), CSize(51, 31)},
      {"plain, grid lines at right and bottom", CGXStyle(), TRUE, TRUE, TRUE, CRect(10, 20, 109, 59), CSize(51, 31)},
      {"without grid lines", CGXStyle(), FALSE, FALSE, TRUE, CRect(10, 20, 110, 60), CSize(51, 31)},
      {"vertical lines off", CGXStyle(), TRUE, FALSE, FALSE, CRect(10, 21, 110, 60), CSize(50, 31)},
      {"thick left border instead of the line", CGXStyle().SetBorders(CGXStyle::sideLeft, thick), TRUE, FALSE,
       TRUE, CRect(13, 21, 110, 60), CSize(53, 31)},
      {"a thin border counts one", CGXStyle().SetBorders(CGXStyle::sideRight, thin), FALSE, FALSE, TRUE,
       CRect(10, 20, 109, 60), CSize(52, 31)},
      {"a border of no pen takes no room", CGXStyle().SetBorders(CGXStyle::sideTop, none), FALSE, FALSE, TRUE,
       CRect(10, 20, 110, 60), CSize(51, 31)},
      {"3-D frame", CGXStyle().SetDraw3dFrame(1), TRUE, FALSE, TRUE, CRect(12, 22, 109, 59), CSize(53, 33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings live on the shared grid and would carry over to the next case, so each case
    // sets them.
    grid.GetParam()->m_bGridLinesRightBottom = c.bRightBottom;
    grid.GetParam()->GetProperties()->m_bVerticalLines = c.bVertLines;
    CRect inner;
    grid.SubtractBorders(inner, CRect(10, 20, 110, 60), c.style, c.bGridLines);
    EXPECT_EQ(inner, c.expected);
    // AddBorders is given no grid-line argument, so its result is compared only in the cases with
    // grid lines. It works the other way round, from inner size to cell size: 50 by 30 with a
    // 3-pixel left border and a top grid line becomes 53 by 31.
    if (c.bGridLines) {
      CSize size;
      grid.AddBorders(size, 50, 30, c.style);
      EXPECT_EQ(size, c.added);
    }
  }
}

TEST_F(EngineHooksTest, MarginsComeOffThePage) {
  // Points straight into the properties, so writing through it changes the grid's margins. Their
  // order is top, left, bottom, right: the page's left becomes 6, its top 5, its right 500 - 8 =
  // 492 and its bottom 700 - 7 = 693.
  LONG* m = grid.GetParam()->GetProperties()->m_nMargins;
  m[0] = 5, m[1] = 6, m[2] = 7, m[3] = 8;
  CRect page(0, 0, 500, 700);
  grid.SubtractMargins(page);
  EXPECT_EQ(page, CRect(6, 5, 492, 693));
}

// Measures every font alike and logs the fonts selected.
class FontSurface : public CGXGridSurface {
 public:
  // The width depends on the number of characters alone, 7 pixels for each, which lets expected
  // positions be worked out by hand.
  CSize GetTextExtent(LPCTSTR, int n) override { return CSize(7 * n, 14); }
  GXTEXTMETRICS GetTextMetrics() override { return tm; }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  // Only size and zoom are kept, so fonts that differ in other ways look alike in this log.
  void SelectFont(const CGXFont& font, int nZoom) override { selected.push_back({font.GetSize(), nZoom}); }
  GXTEXTMETRICS tm;
  std::vector<std::pair<double, int>> selected;
};

TEST_F(EngineHooksTest, DefaultCharacterSizeAndStyleFonts) {
  // Line height is font height plus external leading, 13 + 3 = 16. A fixed-pitch font keeps its
  // average width of 7, while a variable-pitch one is widened by half, rounded down: 7 gives 10
  // and 9 gives 13.
  struct Case {
    int nHeight, nLeading, nAve;
    BOOL bVariable;
    int nWidth, nLineHeight;
  } const cases[] = {{13, 3, 7, TRUE, 10, 16}, {13, 0, 7, FALSE, 7, 13}, {20, 2, 9, TRUE, 13, 22}};
  FontSurface surface;
  for (const Case& c : cases) {
    surface.tm.nHeight = c.nHeight;
    surface.tm.nExternalLeading = c.nLeading;
    surface.tm.nAveCharWidth = c.nAve;
    surface.tm.bVariablePitch = c.bVariable;
    int w = 0, h = 0;
    grid.CalcDefaultCharSize(surface, w, h);
    EXPECT_EQ(w, c.nWidth) << c.nAve;
    EXPECT_EQ(h, c.nLineHeight) << c.nHeight;
  }

  // The optional last argument is the style whose font was selected before. ten and ten2 are
  // separate objects with equal fonts, so the second selection is skipped by content. A style
  // without a font selects nothing. Four calls thus leave two selections, and the zoom of 150 is
  // passed beside the size, not multiplied into it.
  CGXStyle ten, ten2, twelve, plain;
  ten.SetFont(CGXFont().SetSize(10));
  ten2.SetFont(CGXFont().SetSize(10));
  twelve.SetFont(CGXFont().SetSize(12));
  ASSERT_TRUE(grid.SetZoom(150));
  EXPECT_FALSE(grid.SelectStyleFont(surface, plain));
  EXPECT_TRUE(grid.SelectStyleFont(surface, ten));
  EXPECT_FALSE(grid.SelectStyleFont(surface, ten2, &ten));  // the same font again
  EXPECT_TRUE(grid.SelectStyleFont(surface, twelve, &ten));
  EXPECT_EQ(surface.selected, (std::vector<std::pair<double, int>>{{10, 150}, {12, 150}}));
}

TEST_F(EngineHooksTest, SmallOperationsDoWhatTheirNamesSay) {
  // A text goes into the cell through its control.
  EXPECT_TRUE(grid.StoreTextViaControl(2, 2, "hello"));
  EXPECT_STREQ(grid.GetValueRowCol(2, 2), "hello");
  grid.log.clear();
  grid.MarkGridModified(1, 1);
  EXPECT_TRUE(grid.HasLog("modified"));
  // No feature drags cells by the selection's edge.
  EXPECT_FALSE(grid.StartDragCells(2, 2));
  // Hiding the window forgets the visible cells; showing it keeps them.
  EXPECT_TRUE(grid.HandleShowWindow(FALSE, 0));
  EXPECT_TRUE(grid.HandleShowWindow(TRUE, 0));
  // The engine routes no messages by itself and translates none.
  LONG_PTR nResult = 0;
  EXPECT_FALSE(grid.RoutePluginMessage(0x200, 0, 0, nResult));
  EXPECT_FALSE(grid.PreTranslateGridMessage(0x100, 0x25, 0));
  EXPECT_EQ(grid.GetScrollBarCtrl(GX_SBVERT), nullptr);
  EXPECT_FALSE(grid.CloseOwnedFindDialog());
}

// Each lambda captures nothing, so it converts to the plain function pointer in the table. The
// cases run one after another on the same grid and only ask whether the expected step is in the
// log, as an operation may log others too.
TEST_F(EngineHooksTest, OlderEntryPointsReachTheOverridableOperations) {
  struct Case {
    const char* name;
    void (*run)(HookGrid& g);
    const char* pszExpected;
  } const cases[] = {
      {"scrolling a cell into view", [](HookGrid& g) { g.BringCellIntoView(15, 2); }, "into view"},
      {"making a far cell current", [](HookGrid& g) { g.ChangeCurrentCell(19, 7, 0x08); }, "into view"},
      {"updating the scroll state", [](HookGrid& g) { g.UpdateScrollBarsState(); }, "scroll bars"},
      {"a scroll-bar mode that hides", [](HookGrid& g) { g.SetScrollBarMode(GX_SBVERT, 0); }, "hide 1"},
      {"a scroll-bar mode that shows", [](HookGrid& g) { g.SetScrollBarMode(GX_SBHORZ, GX_SBALWAYS); }, "show 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.log.clear();
    c.run(grid);
    EXPECT_TRUE(grid.HasLog(c.pszExpected));
  }
}

// A grid that may drag cells by the selection's edge.
class DragCellsGrid : public CGXGridCore {
 public:
  // The call is recorded before it is answered, so a refused drag can be told from one that was
  // never offered.
  BOOL StartDragCells(ROWCOL nRow, ROWCOL nCol) override {
    starts.push_back({nRow, nCol});
    return bTake;
  }
  std::vector<std::pair<ROWCOL, ROWCOL>> starts;
  BOOL bTake = TRUE;
};

// The current cell shows who got the press. It starts at (5, 2) and stays there if the drag takes
// the press; otherwise the press works as a click and makes (3, 2) current. With cell dragging
// off, StartDragCells must not be called at all.
TEST(EngineDragCells, APressOnTheSelectionsEdgeStartsADragOnlyWhenTheGridOffersOne) {
  GXInstallControlStandIns();
  struct Case {
    const char* name;
    BOOL bDragCells, bTake;
    size_t nStarts;
    std::pair<ROWCOL, ROWCOL> current;  // after the press
  } const cases[] = {
      {"no cell dragging", FALSE, TRUE, 0, {3, 2}},
      {"the drag takes the press", TRUE, TRUE, 1, {5, 2}},
      {"the drag refuses: a press on the cell", TRUE, FALSE, 1, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragCellsGrid grid;
    grid.InitialSetUp();
    ASSERT_TRUE(grid.SetRowCount(20));
    ASSERT_TRUE(grid.SetColCount(8));
    grid.StoreRowHeight(0, 18);
    grid.StoreColWidth(0, 100);
    grid.GetParam()->m_bExcelLikeFrame = TRUE;
    grid.m_bDragCells = c.bDragCells;
    grid.bTake = c.bTake;
    ASSERT_TRUE(grid.ChangeCurrentCell(5, 2));
    grid.GetParam()->m_selection.AddRange(CGXCellRange(3, 2, 6, 3));
    // Cell (3, 2) spans x 200 to 300 and y 54 to 72: x 201 lies on the range's left edge.
    CPoint point(201, 60);
    // Makes sure that the point really hits the selection's edge. Were it an ordinary cell hit,
    // the cases without a drag would pass without testing anything.
    ASSERT_EQ(grid.HitTest(point), GX_SELEDGEHIT);
    EXPECT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, point));
    grid.HandleLeftButtonUp(0, point);
    EXPECT_EQ(grid.starts.size(), c.nStarts);
    if (c.nStarts == 1) {
      EXPECT_EQ(grid.starts[0], std::make_pair(ROWCOL(3), ROWCOL(2)));
    }
    ROWCOL r = 0, col = 0;
    grid.GetActiveCell(r, col);
    EXPECT_EQ(std::make_pair(r, col), c.current);
  }
}

// Records the fills and text lines drawn; every character 7 pixels wide, lines 16 pixels.
class LineSurface : public FontSurface {
 public:
  LineSurface() {
    // Height and external leading add up to the 16 pixels from one line to the next.
    tm.nHeight = 14;
    tm.nExternalLeading = 2;
    tm.nAscent = 11;
    tm.nAveCharWidth = 7;
    tm.nMaxCharWidth = 12;
  }
  void FillRect(const CRect& rect, DWORD rgb) override { fills.push_back({rect, rgb}); }
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD, const CRect&) override {
    // Exactly n characters are copied, so psz may point into a longer text, as it does when one
    // line of several is drawn.
    texts.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(psz, (size_t)n));
  }
  std::vector<std::pair<CRect, DWORD>> fills;
  std::vector<std::string> texts;
};

TEST(DrawingAndFormatting, OneServiceObjectFormatsAndDrawsText) {
  CGXDrawingAndFormatting* p = GXGetDrawingAndFormatting();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, GXGetDrawingAndFormatting());
  EXPECT_EQ(p->GetPatternRows(41), nullptr);
  EXPECT_NE(p->GetPatternRows(40), nullptr);

  // Without the number-formatting feature a value shows as it is, else the style's value.
  GX_GRID_STATE* pState = GXGetAppState();
  // The formatting object belongs to the program's shared state and is put back below. The checks
  // in between are EXPECTs, which carry on after a failure; an ASSERT there would return early and
  // leave the pointer null for later tests.
  CGXAbstractNumberFormattingImp* pSaved = pState->m_pNumberFormattingImp;
  pState->m_pNumberFormattingImp = nullptr;
  CGXStyle style;
  style.SetValue("style");
  CString s;
  EXPECT_STREQ(p->FormatValue(s, style, "given"), "given");
  EXPECT_STREQ(p->FormatValue(s, style, nullptr), "style");
  EXPECT_STREQ(p->FormatValue(s, CGXStyle(), nullptr), "");
  double d = 0;
  EXPECT_FALSE(p->ParseValue("12", d));
  pState->m_pNumberFormattingImp = pSaved;

  // Worked out at 7 pixels a character: "abc" is 21 wide and starts at 100 - 21 = 79. "ab cd"
  // needs 35 and breaks in a width of 30, the blank staying with the second line. Sixteen
  // characters need 112, but 14 fit into 100, so the ellipsis leaves 11 letters and 3 dots, and
  // the number overflow fills the room with 14 signs.
  struct Case {
    const char* name;
    const char* text;
    UINT format;
    int nOverflow;
    std::vector<std::string> lines;
  } const cases[] = {
      {"right aligned", "abc", GX_DT_RIGHT | GX_DT_SINGLELINE, 0, {"79,0 abc"}},
      {"two lines", "ab cd", GX_DT_WORDBREAK, 0, {"0,0 ab", "0,16  cd"}},
      {"ellipsis", "abcdefghijklmnop", GX_DT_SINGLELINE, 1, {"0,0 abcdefghijk..."}},
      {"number overflow", "1234567890123456", GX_DT_SINGLELINE, 2, {"0,0 ##############"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineSurface surface;
    const CRect rect(0, 0, c.format & GX_DT_WORDBREAK ? 30 : 100, c.format & GX_DT_WORDBREAK ? 40 : 16);
    p->DrawTextFitted(surface, c.text, -1, rect, c.format, nullptr, c.nOverflow, 0);
    EXPECT_EQ(surface.texts, c.lines);
  }
  LineSurface frame;
  p->DrawTwoColorFrame(frame, 0, 0, 10, 10, 2, 1, 2);
  // A frame 2 pixels wide takes two fills on each of its four sides. This is an ASSERT because
  // entries 0 and 6 are read next. Entry 6 is the lowest line, in the second colour, starting one
  // pixel in from the left.
  ASSERT_EQ(frame.fills.size(), 8u);
  EXPECT_EQ(frame.fills[0].first, CRect(0, 0, 10, 1));
  EXPECT_EQ(frame.fills[6].first, CRect(1, 9, 10, 10));
  EXPECT_EQ(frame.fills[6].second, 2u);
  LineSurface none;
  p->DrawTwoColorFrame(none, 0, 0, 10, 10, 0, 1, 2);
  EXPECT_TRUE(none.fills.empty());
}

// Logs the key hooks a message reaches, and takes the ones it is told to.
class KeyHookGrid : public CGXGridCore {
 public:
  BOOL HandleKeyUp(UINT nKey, UINT, UINT) override { return Log("key up", nKey); }
  BOOL HandleDeadChar(UINT nKey, UINT, UINT) override { return Log("dead char", nKey); }
  BOOL HandleSysKeyUp(UINT nKey, UINT, UINT) override { return Log("sys key up", nKey); }
  BOOL HandleSysChar(UINT nKey, UINT, UINT) override { return Log("sys char", nKey); }
  BOOL HandleSysDeadChar(UINT nKey, UINT, UINT) override { return Log("sys dead char", nKey); }
  // Logs the hook's name before deciding, and takes key 1 only, so that a refused key also shows
  // which hook it reached.
  BOOL Log(const char* psz, UINT nKey) {
    log.push_back(psz);
    return nKey == 1;
  }
  std::vector<std::string> log;
};

TEST(EngineKeyHooks, KeyMessagesNoBindingTakesReachTheirHooks) {
  GXInstallControlStandIns();
  KeyHookGrid grid;
  grid.InitialSetUp();
  ASSERT_TRUE(grid.SetRowCount(5));
  ASSERT_TRUE(grid.SetColCount(5));
  struct Case {
    UINT nMessage;
    const char* pszHook;
  } const cases[] = {{GX_WM_KEYUP, "key up"},       {GX_WM_DEADCHAR, "dead char"}, {GX_WM_SYSKEYUP, "sys key up"},
                     {GX_WM_SYSCHAR, "sys char"}, {0x107, "sys dead char"}};
  for (const Case& c : cases) {
    grid.log.clear();
    // Each message is sent with key 1, which the hook takes, and key 2, which it refuses. The
    // dispatcher has to return the hook's own answer both times, and two equal entries show that
    // both keys reached that hook and no other.
    EXPECT_TRUE(grid.DispatchGridKeys(c.nMessage, 1, 1, 0)) << c.pszHook;
    EXPECT_FALSE(grid.DispatchGridKeys(c.nMessage, 2, 1, 0)) << c.pszHook;
    EXPECT_EQ(grid.log, (std::vector<std::string>{c.pszHook, c.pszHook}));
  }
  // The engine's own hooks take nothing.
  CGXGridCore plain;
  EXPECT_FALSE(plain.HandleKeyUp(1, 1, 0));
  EXPECT_FALSE(plain.HandleSysChar(1, 1, 0));
  EXPECT_EQ(plain.HandleGetDlgCode(0x10), 0x93u);
}

}  // namespace
