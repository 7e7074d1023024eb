// Cut, copy and paste through a clipboard held in the process: copying in one grid and pasting in
// another, the preferred format, text put there by another program, multi-area selections, the
// direct copy and move inside one grid and its marker, and a cut whose clearing fails.
#include "ExchangeTestSupport.h"
#include "GXControlFactory.h"
#include "GXCutPasteImp.h"
#include "GXEditStandIn.h"

#include <string>
#include <vector>

namespace {

class CutPasteTest : public ExchangeGridTest {
 protected:
  // The clipboard's text as a reader of CF_TEXT sees it (up to its zero byte).
  std::string ClipboardText() {
    if (!clipboard.Open(nullptr))
      return "<closed>";
    std::string s;
    if (CFile* pFile = clipboard.GetData(GX_CF_TEXT)) {
      std::vector<char> bytes(pFile->GetLength());
      pFile->Read(bytes.data(), (UINT)bytes.size());
      s.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
      delete pFile;
    }
    clipboard.Close();
    return s;
  }
};

TEST_F(CutPasteTest, CopyInOneGridPasteInAnother) {
  Fill(grid, "a|b|c;d|e|f");
  grid.SelectRange(CGXCellRange(1, 2, 2, 3));
  EXPECT_TRUE(grid.CanCopy());
  EXPECT_TRUE(grid.Copy());
  EXPECT_EQ("b\tc\r\ne\tf\r\n", ClipboardText());
  Fill(other, "x|x;x|x;x|x");
  other.ChangeCurrentCell(2, 1);
  EXPECT_TRUE(other.CanPaste());
  EXPECT_TRUE(other.Paste());
  EXPECT_EQ("x|x;b|c;e|f", Picture(other));
  // The styles format is preferred: a value's type and attributes travel with it.
  grid.SetStyleRange(Cell(1, 2), CGXStyle().SetValue("b").SetReadOnly(TRUE));
  EXPECT_TRUE(grid.Copy());
  EXPECT_TRUE(other.Paste());
  CGXStyle style;
  ASSERT_TRUE(other.GetStyleRowCol(2, 1, style));
  EXPECT_TRUE(style.GetReadOnly());
  // With the text format alone the same paste stores values only.
  other.m_nClipboardFlags = GX_CLIPTEXT;
  Fill(other, "x|x;x|x;x|x");
  other.ChangeCurrentCell(2, 1);
  EXPECT_TRUE(other.Paste());
  CGXStyle plain;
  ASSERT_TRUE(other.GetStyleRowCol(2, 1, plain));
  EXPECT_FALSE(plain.GetInclude(CGXStyle::gxReadOnly));
}

TEST_F(CutPasteTest, TextFromAnotherProgram) {
  const struct {
    UINT nFormat;
    std::string bytes;
    const char* pszAfter;
  } kCases[] = {
      {GX_CF_TEXT, std::string("1\t2\r\n3\t4\r\n\0", 11), "1|2;3|4"},
      {GX_CF_OEMTEXT, std::string("o\r\n\0", 4), "o|;|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszAfter);
    Fill(grid, "|;|");
    grid.ChangeCurrentCell(1, 1);
    ASSERT_TRUE(clipboard.Open(nullptr));
    clipboard.Empty();
    clipboard.SetForeignData(c.nFormat, c.bytes.data(), c.bytes.size());
    clipboard.Close();
    EXPECT_TRUE(grid.CanPaste());
    EXPECT_TRUE(grid.Paste());
    EXPECT_EQ(c.pszAfter, Picture(grid));
  }
}

TEST_F(CutPasteTest, RefusalsAndMessages) {
  Fill(grid, "a|b;c|d");
  grid.SelectRange(Cell(1, 1));
  grid.SelectRange(Cell(2, 2));
  EXPECT_TRUE(grid.Copy());
  EXPECT_EQ("a\tb\r\nc\td\r\n", ClipboardText());  // two ranges: the block of their rows and columns
  EXPECT_FALSE(grid.Paste());
  EXPECT_STREQ("Pasting is not possible for multi-area selections.", (LPCTSTR)grid.m_sLastMessageBox);
  // Nothing selected and no current cell: nothing to copy.
  grid.ClearSelection();
  EXPECT_FALSE(other.Copy());
  // Another window holding the clipboard open.
  clipboard.m_bHeldByOther = TRUE;
  EXPECT_FALSE(grid.CanCopy());
  EXPECT_FALSE(grid.CanCut());
  EXPECT_FALSE(grid.Copy());
  clipboard.m_bHeldByOther = FALSE;
  grid.SetReadOnly(TRUE);
  EXPECT_FALSE(grid.CanPaste());
  EXPECT_FALSE(grid.CanCut());
}

TEST_F(CutPasteTest, CutClearsAndIsOneStep) {
  Fill(grid, "a|b;c|d");
  grid.SelectRange(CGXCellRange(1, 1, 1, 2));
  EXPECT_TRUE(grid.Cut());
  EXPECT_EQ("|;c|d", Picture(grid));
  EXPECT_EQ("a\tb\r\n", ClipboardText());
  CObList& undo = grid.GetParam()->GetUndoList();
  ASSERT_FALSE(undo.IsEmpty());
  EXPECT_STREQ("Cut Data.", (LPCTSTR) static_cast<CGXCommand*>(undo.GetHead())->GetDescription());
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ("a|b;c|d", Picture(grid));
  // A clearing the grid refuses makes the cut fail, and nothing is left half done.
  grid.SetReadOnly(TRUE);
  EXPECT_FALSE(grid.CutRange(CGXCellRange(1, 1, 1, 2), TRUE));
  EXPECT_EQ("a|b;c|d", Picture(grid));
}

// The current cell's control copies and cuts its cell when it is not being edited: the cell as a
// one-cell range, and a cut puts it on the clipboard before clearing it.
TEST_F(CutPasteTest, TheControlOfACurrentCellNotBeingEditedCopiesAndCutsItsCell) {
  // The cells need a control here; the other tests of this program run without.
  GXInstallControlStandIns();
  Fill(grid, "a|b;c|d");
  ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
  CGXControl* pControl = grid.GetActiveCellControl();
  ASSERT_NE(pControl, nullptr);
  ASSERT_FALSE(pControl->IsActive());
  const struct {
    bool bCut;
    const char* clipboard;
    const char* after;
  } kCases[] = {{false, "c", "a|b;c|d"}, {true, "c", "a|b;|d"}};
  for (const auto& c : kCases) {
    ASSERT_TRUE(clipboard.Open(nullptr));
    clipboard.Empty();
    clipboard.Close();
    EXPECT_TRUE(c.bCut ? pControl->Cut() : pControl->Copy()) << c.bCut;
    EXPECT_EQ(c.clipboard, ClipboardText().substr(0, 1)) << c.bCut;
    EXPECT_EQ(c.after, Picture(grid)) << c.bCut;
  }
  // Bound to a cell that is not the current one, it leaves the grid to do it.
  pControl->Init(1, 1);
  EXPECT_FALSE(pControl->Copy());
  GXSetCreateControlProc(nullptr);
}

TEST_F(CutPasteTest, DirectCopyAndMoveInsideTheGrid) {
  CGXGridParam* pParam = grid.GetParam();
  pParam->m_bDirectCopyPaste = TRUE;
  pParam->m_bDirectCutPaste = TRUE;
  Fill(grid, "a|b;;");
  grid.SetStyleRange(CGXCellRange(2, 1, 3, 2), CGXStyle().SetValue(""));
  grid.SelectRange(CGXCellRange(1, 1, 1, 2));
  EXPECT_TRUE(grid.Copy());
  grid.ClearSelection();
  grid.ChangeCurrentCell(2, 1);
  EXPECT_TRUE(grid.Paste());
  EXPECT_EQ("a|b;a|b;|", Picture(grid));
  // Another process's block (or an older copy) on the clipboard is not this grid's copy: the
  // clipboard's formats are read instead.
  std::vector<BYTE> marker;
  GXDirectCopyMarker::Make(pParam, marker);
  EXPECT_TRUE(GXDirectCopyMarker::Names(pParam, marker.data(), marker.size()));
  std::vector<BYTE> foreign = marker;
  foreign[0] ^= 1;
  EXPECT_FALSE(GXDirectCopyMarker::Names(pParam, foreign.data(), foreign.size()));
  std::vector<BYTE> older = marker;
  GXDirectCopyMarker::Make(pParam, marker);
  EXPECT_FALSE(GXDirectCopyMarker::Names(pParam, older.data(), older.size()));
  EXPECT_FALSE(GXDirectCopyMarker::Names(other.GetParam(), marker.data(), marker.size()));
  EXPECT_FALSE(GXDirectCopyMarker::Names(pParam, marker.data(), 4));

  // A cut in move mode leaves the cells until the paste moves them.
  grid.SelectRange(CGXCellRange(1, 1, 1, 2));
  EXPECT_TRUE(grid.Cut());
  EXPECT_TRUE(pParam->m_bCutMarking);
  EXPECT_EQ("a|b;a|b;|", Picture(grid));
  grid.ClearSelection();
  grid.ChangeCurrentCell(3, 1);
  EXPECT_TRUE(grid.Paste());
  EXPECT_EQ("|;a|b;a|b", Picture(grid));
  EXPECT_FALSE(pParam->m_bCutMarking);
  EXPECT_TRUE(pParam->m_markedRanges.IsEmpty());
}

TEST_F(CutPasteTest, KeysReachTheCommands) {
  Fill(grid, "a|b;c|d;|");
  auto key = [&](UINT nKey, UINT nModifiers) {
    grid.m_nHeadlessKeys = nModifiers;
    grid.HandleKeyDown(nKey, 1, 0);
    grid.m_nHeadlessKeys = 0;
  };
  grid.SelectRange(CGXCellRange(1, 1, 1, 2));
  grid.ChangeCurrentCell(1, 1);
  key(GX_VK_INSERT, GX_MK_CONTROL);  // copy
  EXPECT_EQ("a\tb\r\n", ClipboardText());
  grid.ClearSelection();
  grid.ChangeCurrentCell(3, 1);
  key(GX_VK_INSERT, GX_MK_SHIFT);  // paste
  EXPECT_EQ("a|b;c|d;a|b", Picture(grid));
  grid.SelectRange(CGXCellRange(2, 1, 2, 2));
  key(GX_VK_DELETE, 0);  // clear the selection's values
  EXPECT_EQ("a|b;|;a|b", Picture(grid));
  grid.ClearSelection();
  grid.SelectRange(CGXCellRange(1, 1, 1, 1));
  key(GX_VK_DELETE, GX_MK_SHIFT);  // cut
  EXPECT_EQ("|b;|;a|b", Picture(grid));
  EXPECT_EQ("a", ClipboardText());
  grid.ClearSelection();
  grid.ChangeCurrentCell(2, 2);
  EXPECT_TRUE(grid.HandleChar(0x16, 1, 0));  // Ctrl+V
  EXPECT_EQ("|b;|a;a|b", Picture(grid));
}

TEST_F(CutPasteTest, DirectPastePacksRangesAndACopyCancelsAMove) {
  CGXGridParam* pParam = grid.GetParam();
  pParam->m_bDirectCopyPaste = TRUE;
  pParam->m_bDirectCutPaste = TRUE;
  Fill(grid, "a||b;||;c||d;||;||");
  grid.SelectRange(Cell(1, 1));
  grid.SelectRange(Cell(3, 3));
  EXPECT_TRUE(grid.Copy());
  grid.ClearSelection();
  grid.ChangeCurrentCell(4, 1);
  EXPECT_TRUE(grid.Paste());
  // The rows and columns between the ranges are left out: the blocks land side by side.
  EXPECT_EQ("a||b;||;c||d;a|b|;c|d|", Picture(grid));
  EXPECT_TRUE(grid.Undo());
  EXPECT_EQ("a||b;||;c||d;||;||", Picture(grid));
  // A copy after a cut in move mode takes the pending move back: the paste copies.
  grid.SelectRange(Cell(1, 1));
  EXPECT_TRUE(grid.Cut());
  EXPECT_TRUE(pParam->m_bCutMarking);
  EXPECT_TRUE(grid.Copy());
  EXPECT_FALSE(pParam->m_bCutMarking);
  grid.ClearSelection();
  grid.ChangeCurrentCell(5, 3);
  EXPECT_TRUE(grid.Paste());
  EXPECT_EQ("a||b;||;c||d;||;||a", Picture(grid));
}

}  // namespace

namespace {

// An engine made after the library's start-up carries the exchange features; without them every
// forwarder answers FALSE (or an empty text) and the cells stay.
TEST(ExchangeForwarding, WithAndWithoutTheFeatures) {
  FeatureState();
  CGXGridCore grid(nullptr, nullptr, FALSE);
  EXPECT_NE(nullptr, grid.GetCutPasteImp());
  EXPECT_NE(nullptr, grid.GetTextDataExchangeImp());
  EXPECT_NE(nullptr, grid.GetStyleDataExchangeImp());
  EXPECT_NE(nullptr, grid.GetDirectCopyMoveCellsImp());
  EXPECT_NE(nullptr, grid.GetClearCellsImp());
  EXPECT_NE(nullptr, grid.GetExcelLikeFillImp());
  grid.InitialSetUp();
  grid.SetRowCount(2);
  grid.SetColCount(2);
  grid.SetStyleRange(Cell(1, 1), CGXStyle().SetValue("v"));
  grid.SelectRange(Cell(1, 1));
  grid.FreeExchangeImps();
  CGXRangeList list;
  list.AddRange(Cell(1, 1));
  CMemFile file;
  ROWCOL nRows = 0, nCols = 0;
  EXPECT_FALSE(grid.CanCopy() || grid.Copy() || grid.CopyRanges(list) || grid.CanCut() || grid.Cut() ||
               grid.CutRanges(list, TRUE) || grid.CanPaste() || grid.HasPastableFormat() || grid.Paste() ||
               grid.CopyTextToFile(file, list) || grid.PasteTextFromBuffer("x", 1, Cell(1, 1)) ||
               grid.CalcBufferDimension("x", 1, nRows, nCols) || grid.CopyCells(Cell(1, 1), 2, 2) ||
               grid.MoveCells(Cell(1, 1), 2, 2) || grid.CanClearCells() || grid.ClearSelectedCells() ||
               grid.ClearCells(list));
  EXPECT_STREQ("", (LPCTSTR)grid.GetCellTextForCopy(1, 1));
  grid.FillCells(CGXCellRange(1, 1, 2, 1), Cell(1, 1));
  EXPECT_STREQ("v", (LPCTSTR)grid.GetValueRowCol(1, 1));
  EXPECT_STREQ("", (LPCTSTR)grid.GetValueRowCol(2, 2));
  EXPECT_STREQ("", (LPCTSTR)grid.GetValueRowCol(2, 1));
}

}  // namespace
