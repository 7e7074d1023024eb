// Moving cells in and out of a grid: the styles exchange format (round trip, the grid's limits, a
// damaged or foreign block), direct copy and move of blocks (overlaps, undo), clearing cells, and
// drag fill (the pointer's direction, repeating and clearing).
#include "ExchangeTestSupport.h"
#include "GXDirectCopyMoveCellsImp.h"
#include "GXExcelLikeFillImp.h"
#include "GXLongOperationImp.h"
#include "GXStyleDataExchangeImp.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// --- styles exchange ----------------------------------------------------------------------------------

class StylesExchangeTest : public ExchangeGridTest {
 protected:
  std::vector<BYTE> CopyStyles(const CGXCellRange& range) {
    CGXRangeList list;
    list.AddRange(range);
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      EXPECT_TRUE(grid.CopyStylesToArchive(ar, list, FALSE));
      ar.Close();
    }
    const DWORD n = file.GetLength();
    BYTE* p = file.Detach();
    std::vector<BYTE> bytes(p, p + n);
    std::free(p);
    return bytes;
  }
  BOOL PasteStyles(CGXGridCore& g, std::vector<BYTE> bytes, const CGXCellRange& target, BOOL bNoQuestion = TRUE) {
    CMemFile file(bytes.data(), (UINT)bytes.size());
    try {
      CArchive ar(&file, CArchive::load);
      return g.PasteStylesFromArchive(ar, target, bNoQuestion);
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
};

TEST_F(StylesExchangeTest, RoundTripAndTheGridsLimits) {
  Fill(grid, "a|b|c;d||f;g|h|i");
  const std::vector<BYTE> bytes = CopyStyles(CGXCellRange(1, 1, 3, 3));
  EXPECT_EQ(3u, grid.m_nLastCopyRows);
  const struct {
    const char* pszName;
    DWORD nFlags;
    const char* pszBefore;
    const char* pszAfter;
  } kCases[] = {
      {"same size", 0, "x|x|x;x|x|x;x|x|x", "a|b|c;d||f;g|h|i"},  // the empty cell empties its target
      {"grows", 0, "x", "a|b|c;d||f;g|h|i"},
      {"no columns may be added", GX_CLIPNOADDCOLS, "x|x;x|x;x|x", "a|b;d|;g|h"},
      {"no rows may be added", GX_CLIPNOADDROWS, "x|x|x", "a|b|c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Fill(other, c.pszBefore);
    other.m_nClipboardFlags = GX_CLIPSTYLES | c.nFlags;
    EXPECT_TRUE(PasteStyles(other, bytes, Cell(1, 1)));
    EXPECT_EQ(c.pszAfter, Picture(other));
  }
}

TEST_F(StylesExchangeTest, SizeQuestionAndDamagedBlocks) {
  Fill(grid, "a|b");
  const std::vector<BYTE> bytes = CopyStyles(CGXCellRange(1, 1, 1, 2));
  Fill(other, "x|y;z|w");
  other.m_bHeadlessAnswerOk = FALSE;
  EXPECT_FALSE(PasteStyles(other, bytes, CGXCellRange(1, 1, 2, 2), FALSE));
  EXPECT_STREQ("Clipboard size is different from selected range", (LPCTSTR)other.m_sLastMessageBox);
  EXPECT_EQ("x|y;z|w", Picture(other));
  // Every cut of the block, and every byte changed, is refused or read without harm.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(PasteStyles(other, std::vector<BYTE>(bytes.begin(), bytes.begin() + (long)n), Cell(1, 1)));
    std::vector<BYTE> changed = bytes;
    changed[n] ^= 0x5A;
    PasteStyles(other, changed, Cell(1, 1));
  }
  // A block naming one style twice, or another class, is refused.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CGXStyle style;
    style.SetValue("s");
    CObArray array;
    array.Add(&style);
    array.Add(&style);
    ar << (DWORD)1 << (DWORD)2 << &array;
    ar.Close();
  }
  const DWORD n = file.GetLength();
  BYTE* p = file.Detach();
  std::vector<BYTE> twice(p, p + n);
  std::free(p);
  EXPECT_FALSE(PasteStyles(other, twice, Cell(1, 1)));
}

// --- direct copy and move -----------------------------------------------------------------------------

class CopyMoveTest : public ExchangeGridTest {};

TEST_F(CopyMoveTest, CopiesAndMovesBlocks) {
  const struct {
    const char* pszName;
    BOOL bMove;
    CGXCellRange source;
    ROWCOL nRow, nCol;
    const char* pszBefore;
    const char* pszAfter;
  } kCases[] = {
      {"copy empties cells", FALSE, CGXCellRange(1, 1, 1, 2), 2, 1, "a|;x|y", "a|;a|"},
      // An overlapping copy takes the source as it was, never what it already wrote.
      {"copy down over itself", FALSE, CGXCellRange(1, 1, 2, 1), 2, 1, "a;b;c", "a;a;b"},
      {"copy up over itself", FALSE, CGXCellRange(2, 1, 3, 1), 1, 1, "a;b;c", "b;c;c"},
      {"copy right over itself", FALSE, CGXCellRange(1, 1, 1, 2), 1, 2, "a|b|c", "a|a|b"},
      {"move", TRUE, CGXCellRange(1, 1, 1, 1), 2, 2, "a|;|x", "|;|a"},
      {"move down over itself", TRUE, CGXCellRange(1, 1, 2, 1), 2, 1, "a;b;c", ";a;b"},
      {"move up over itself", TRUE, CGXCellRange(2, 1, 3, 1), 1, 1, "a;b;c", "b;c;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Fill(grid, c.pszBefore);
    EXPECT_TRUE(c.bMove ? grid.MoveCells(c.source, c.nRow, c.nCol) : grid.CopyCells(c.source, c.nRow, c.nCol));
    EXPECT_EQ(c.pszAfter, Picture(grid));
    EXPECT_TRUE(grid.Undo());
    EXPECT_EQ(c.pszBefore, Picture(grid));
    EXPECT_TRUE(grid.Redo());
    EXPECT_EQ(c.pszAfter, Picture(grid));
  }
}

TEST_F(CopyMoveTest, RefusalsAndRollback) {
  Fill(grid, "a|b");
  grid.SetReadOnly(TRUE);
  EXPECT_FALSE(grid.CopyCells(Cell(1, 1), 1, 2));
  EXPECT_FALSE(grid.MoveCells(Cell(1, 1), 1, 2));
  grid.SetReadOnly(FALSE);
  const INT_PTR nUndo = grid.GetParam()->GetUndoList().GetCount();
  EXPECT_TRUE(grid.MoveCells(Cell(1, 1), 1, 2, nullptr, GX_INVALIDATE, gxRollback));
  EXPECT_EQ("|a", Picture(grid));
  EXPECT_EQ(nUndo, grid.GetParam()->GetUndoList().GetCount());
  // A block reaching past the store's largest index is refused, not wrapped.
  EXPECT_FALSE(grid.CopyCells(CGXCellRange(1, 1, 1, 2), 1, 0x7FFFFFFE));
  // A destination too large for the undo buffer asks first: Cancel copies nothing, OK copies
  // without an undo step.
  grid.SetRowCount(0x8000);
  grid.SetStyleRange(Cell(0x8000, 1), CGXStyle().SetValue("last"));
  const CGXCellRange tall(1, 1, 0x8000, 1);
  grid.m_bHeadlessAnswerOk = FALSE;
  EXPECT_FALSE(grid.CopyCells(tall, 1, 2));
  EXPECT_STREQ("Operation is too large for the undo buffer. Do you want to continue?", (LPCTSTR)grid.m_sLastMessageBox);
  EXPECT_STREQ("", (LPCTSTR)grid.GetValueRowCol(0x8000, 2));
  grid.m_bHeadlessAnswerOk = TRUE;
  const INT_PTR nBefore = grid.GetParam()->GetUndoList().GetCount();
  EXPECT_TRUE(grid.CopyCells(tall, 1, 2));
  EXPECT_STREQ("last", (LPCTSTR)grid.GetValueRowCol(0x8000, 2));
  EXPECT_EQ(nBefore, grid.GetParam()->GetUndoList().GetCount());
}

// --- clearing -----------------------------------------------------------------------------------------

class ClearTest : public ExchangeGridTest {};

TEST_F(ClearTest, ClearsSelectionCurrentCellOrNothing) {
  Fill(grid, "h|h;a|b;c|d");
  grid.GetParam()->m_nHeaderRows = 1;
  grid.ChangeCurrentCell(3, 2);
  EXPECT_TRUE(grid.CanClearCells());
  EXPECT_TRUE(grid.ClearSelectedCells(TRUE));
  EXPECT_EQ("h|h;a|b;c|", Picture(grid));
  // Whole rows are cleared from the first column after the headers, never in the header rows.
  CGXRangeList rows;
  rows.AddRange(CGXCellRange().SetRows(1, 3));
  EXPECT_TRUE(grid.ClearCells(rows, FALSE));
  EXPECT_EQ("h|h;|;|", Picture(grid));
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ("h|h;a|b;c|", Picture(grid));
  // A grid that refuses to store reports the failure.
  grid.SetReadOnly(TRUE);
  EXPECT_FALSE(grid.CanClearCells());
  EXPECT_FALSE(grid.ClearCells(rows, TRUE));
  EXPECT_FALSE(grid.ClearCells(rows, FALSE));
  EXPECT_EQ("h|h;a|b;c|", Picture(grid));
}

// A platform whose clock always runs past the delays and whose user presses ESC after a few checks.
class AbortingPlatform : public CGXLongOperationPlatform {
 public:
  DWORD GetTickCount() override { return nNow += 1000; }
  BOOL PumpMessages() override { return ++nPumps > 3; }
  DWORD nNow = 0;
  int nPumps = 0;
};

// Runs fn with ESC pressed after a few checks and no question asked.
template <class FN>
void WithEscape(FN fn) {
  AbortingPlatform platform;
  GXSetLongOperationPlatform(&platform);
  GX_LONGOP_STATE* pState = GXGetLongOperationState();
  const BOOL bAsk = pState->bAskBeforeAbort;
  pState->bAskBeforeAbort = FALSE;
  fn();
  GXSetLongOperationPlatform(nullptr);
  pState->bAskBeforeAbort = bAsk;
}

TEST_F(ClearTest, AnAbortStopsTheClearingAndTheCut) {
  const char* kBefore = "a|b;c|d;e|f;g|h";
  Fill(grid, kBefore);
  CGXRangeList all;
  all.AddRange(CGXCellRange(1, 1, 4, 2));
  BOOL bCleared = TRUE;
  WithEscape([&] { bCleared = grid.ClearCells(all, FALSE); });
  EXPECT_FALSE(bCleared);
  // What was cleared stays cleared, as one step.
  const std::string sAfter = Picture(grid);
  EXPECT_NE(kBefore, sAfter);
  EXPECT_NE("|;|;|;|", sAfter);
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ(kBefore, Picture(grid));
  // A cut that is aborted is no success and leaves every cell.
  grid.SelectRange(CGXCellRange(1, 1, 4, 2));
  BOOL bCut = TRUE;
  WithEscape([&] { bCut = grid.Cut(); });
  EXPECT_FALSE(bCut);
  EXPECT_EQ(kBefore, Picture(grid));
}

// --- drag fill ----------------------------------------------------------------------------------------

TEST(FillDirection, FollowsTheOrderOfTheTests) {
  const CRect source(100, 100, 200, 150);  // mid x 150, mid y 125
  const struct {
    CPoint pt;
    GXFillDirection d;
  } kCases[] = {
      {CPoint(150, 125), gxFillNone}, {CPoint(150, 50), gxFillUp},    {CPoint(150, 300), gxFillDown},
      {CPoint(400, 125), gxFillRight}, {CPoint(10, 125), gxFillLeft},
      // Beside a corner, equally far beyond both edges: the later test decides.
      {CPoint(250, 200), gxFillDown}, {CPoint(250, 50), gxFillUp},  {CPoint(50, 50), gxFillUp},
      {CPoint(50, 200), gxFillDown},   {CPoint(260, 190), gxFillRight}, {CPoint(40, 60), gxFillLeft},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
    EXPECT_EQ(c.d, GXGetFillDirection(source, c.pt));
  }
}

class FillTest : public ExchangeGridTest {
 protected:
  void SetUp() override {
    ExchangeGridTest::SetUp();
    grid.GetParam()->m_bSpreadsheetFill = 1;
  }
};

TEST_F(FillTest, RepeatsOrClears) {
  const struct {
    const char* pszName;
    CGXCellRange source, target;
    const char* pszBefore;
    const char* pszAfter;
  } kCases[] = {
      {"two rows down five", CGXCellRange(1, 1, 2, 1), CGXCellRange(1, 1, 7, 1), "1;2;;;;;", "1;2;1;2;1;2;1"},
      {"upwards starts with the top row", CGXCellRange(4, 1, 5, 1), CGXCellRange(1, 1, 5, 1), ";;;a;b", "a;b;a;a;b"},
      {"right", CGXCellRange(1, 1, 1, 2), CGXCellRange(1, 1, 1, 5), "x|y|||", "x|y|x|y|x"},
      {"left", CGXCellRange(1, 3, 1, 3), CGXCellRange(1, 1, 1, 3), "||z", "z|z|z"},
      {"pulled back clears rows", CGXCellRange(1, 1, 3, 2), CGXCellRange(1, 1, 1, 2), "a|b;c|d;e|f", "a|b;|;|"},
      {"pulled back clears columns", CGXCellRange(1, 1, 2, 3), CGXCellRange(1, 1, 2, 1), "a|b|c;d|e|f", "a||;d||"},
      {"same range", CGXCellRange(1, 1, 1, 1), CGXCellRange(1, 1, 1, 1), "a|b", "a|b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Fill(grid, c.pszBefore);
    grid.FillCells(c.target, c.source);
    EXPECT_EQ(c.pszAfter, Picture(grid));
  }
  // The whole fill is one undo step.
  Fill(grid, "1;;");
  grid.FillCells(CGXCellRange(1, 1, 3, 1), Cell(1, 1));
  EXPECT_EQ("1;1;1", Picture(grid));
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ("1;;", Picture(grid));
  // Without the fill word nothing is filled.
  grid.GetParam()->m_bSpreadsheetFill = 0;
  grid.FillCells(CGXCellRange(1, 1, 3, 1), Cell(1, 1));
  EXPECT_EQ("1;;", Picture(grid));
}

// The focus rectangles the outline draws, in order.
class RecordingPainter : public CGXFillOutlinePainter {
 public:
  void DrawFocusRect(CGXGridCore* pGrid, const CRect& clip, const CRect& rect) override {
    (void)pGrid, (void)clip;
    rects.push_back(rect);
  }
  std::vector<CRect> rects;
};

TEST_F(FillTest, DragFromTheHandle) {
  RecordingPainter painter;
  GXSetFillOutlinePainter(&painter);
  struct Uninstall {
    ~Uninstall() { GXSetFillOutlinePainter(nullptr); }
  } uninstall;
  Fill(grid, "a;b;;;");
  grid.SelectRange(CGXCellRange(1, 1, 2, 1));
  auto* pFill = static_cast<CGXGridExcelLikeFillImp*>(grid.GetExcelLikeFillImp());
  const CRect cell4 = grid.CalcRectFromRowCol(4, 1);
  ASSERT_TRUE(pFill->BeginFill(&grid, cell4.TopLeft(), 0, GX_FILLHANDLEHIT, 2, 1));
  // Releasing without moving changes nothing.
  pFill->EndFill(&grid);
  EXPECT_EQ("a;b;;;", Picture(grid));
  grid.SelectRange(CGXCellRange(1, 1, 2, 1));
  ASSERT_TRUE(pFill->BeginFill(&grid, cell4.TopLeft(), 0, GX_FILLHANDLEHIT, 2, 1));
  pFill->TrackFill(&grid, CPoint(cell4.left + 5, cell4.bottom - 2), 4, 1);
  EXPECT_EQ(CGXCellRange(1, 1, 4, 1), pFill->FillTarget);
  // A two-pixel outline inside the grid lines of rows 1 to 4; the same move draws nothing more.
  CRect outline = grid.RangeToClientRect(1, 1, 4, 1);
  outline.left += 1;
  outline.top += 1;
  CRect inner = outline;
  inner.DeflateRect(1, 1);
  ASSERT_EQ(2u, painter.rects.size());
  EXPECT_TRUE(painter.rects[0] == outline);
  EXPECT_TRUE(painter.rects[1] == inner);
  pFill->TrackFill(&grid, CPoint(cell4.left + 5, cell4.bottom - 2), 4, 1);
  EXPECT_EQ(2u, painter.rects.size());
  pFill->EndFill(&grid);
  // The release takes the outline off by drawing it again.
  ASSERT_EQ(4u, painter.rects.size());
  EXPECT_TRUE(painter.rects[2] == outline);
  EXPECT_TRUE(painter.rects[3] == inner);
  EXPECT_EQ("a;b;a;b;", Picture(grid));
  EXPECT_TRUE(grid.IsCellInSelection(4, 1));
  EXPECT_FALSE(grid.IsCellInSelection(5, 1));
}

// The mouse reaches the fill through the frame's handle: the bottom-right corner of the selection
// hits as the handle, its other edges as the frame; a drag from the handle fills, a cancelled one
// fills nothing and leaves no outline behind.
TEST_F(FillTest, TheMouseDragsTheFillHandle) {
  RecordingPainter painter;
  GXSetFillOutlinePainter(&painter);
  struct Uninstall {
    ~Uninstall() { GXSetFillOutlinePainter(nullptr); }
  } uninstall;
  Fill(grid, "a;b;;;");
  grid.SelectRange(CGXCellRange(1, 1, 2, 1));
  const CRect first = grid.CalcRectFromRowCol(1, 1);
  const CRect last = grid.CalcRectFromRowCol(2, 1);
  const CPoint handle(last.right - 2, last.bottom - 2);
  const struct {
    CPoint point;
    int nHit;
  } kHits[] = {{handle, GX_FILLHANDLEHIT},
               {CPoint(first.left + 2, first.CenterPoint().y), GX_SELEDGEHIT},
               {CPoint(first.CenterPoint().x, first.top + 2), GX_SELEDGEHIT},
               {first.CenterPoint(), GX_CELLHIT},
               {grid.CalcRectFromRowCol(4, 1).CenterPoint(), GX_CELLHIT}};
  for (const auto& h : kHits)
    EXPECT_EQ(h.nHit, grid.HitTest(h.point)) << h.point.x << "," << h.point.y;

  const CRect cell4 = grid.CalcRectFromRowCol(4, 1);
  const CPoint row4(cell4.left + 5, cell4.bottom - 2);
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, handle));
  grid.HandleMouseMove(GX_MK_LBUTTON, row4);
  grid.HandleCancelMode();
  EXPECT_EQ("a;b;;;", Picture(grid));
  EXPECT_EQ(0u, painter.rects.size() % 4);  // every outline drawn was drawn again, so erased

  grid.SelectRange(CGXCellRange(1, 1, 2, 1));
  ASSERT_TRUE(grid.HandleLeftButtonDown(GX_MK_LBUTTON, handle));
  grid.HandleMouseMove(GX_MK_LBUTTON, row4);
  grid.HandleLeftButtonUp(0, row4);
  EXPECT_EQ("a;b;a;b;", Picture(grid));
  EXPECT_TRUE(grid.IsCellInSelection(4, 1));

  // Without the fill the corner is only the frame's edge, and a press there is a press on the cell.
  grid.GetParam()->m_bSpreadsheetFill = 0;
  grid.GetParam()->m_bExcelLikeFrame = 1;
  grid.SelectRange(CGXCellRange(1, 1, 2, 1));
  EXPECT_EQ(GX_SELEDGEHIT, grid.HitTest(handle));
}

}  // namespace
