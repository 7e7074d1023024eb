// The find dialog over a grid window under Wine: it opens with the current cell's text, its Find
// Next, Replace and Replace All reach the grid through the registered message, opening the same
// variant again only re-activates it while the other variant replaces it, Cancel ends it, and it
// closes with the grid window that opened it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CommonDialogs.h"
#include "GXFindReplaceImp.h"
#include "GXFindReplaceWin.h"
#include "GridWindowTestSupport.h"
#include "WinTestSupport.h"

namespace {

// The system dialog's controls.
const int kFindEdit = 0x480, kReplaceEdit = 0x481, kReplaceButton = 0x400, kReplaceAllButton = 0x401;

class FindDialogTest : public GridWindowTest {
 protected:
  void SetUp() override {
    CreateParent("find test", 500, 400);
    grid = AddGrid(0, 0, 400, 300, 0);
    ASSERT_NE(nullptr, grid);
    GXAttachFindReplacePlugin(grid);
    grid->SetRowCount(8);
    grid->SetColCount(2);
    const char* kTexts[] = {"start", "Green", "blue", "green tea", "navy", "GREEN", "teal", "end"};
    for (ROWCOL r = 1; r <= 8; ++r)
      grid->SetStyleRange(CGXCellRange(r, 1, r, 1), CGXStyle().SetValue(kTexts[r - 1]));
    CGXFindReplaceParams& params = GXGetFindReplaceParams();
    params.strFind = params.strReplace = "";
    params.bCase = FALSE;
    params.bNext = TRUE;
  }
  void TearDown() override {
    GridWindowTest::TearDown();
    vvtest::Pump(20);
  }
  HWND Dialog() {
    CFindReplaceDialog* p = static_cast<CFindReplaceDialog*>(GXGetFindReplaceParams().pDialog);
    return p != nullptr ? p->m_hWnd : nullptr;
  }
  static void Click(HWND hDlg, int nId) {
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)::GetDlgItem(hDlg, nId));
    vvtest::Pump(20);
  }
  static std::string Text(HWND hDlg, int nId) {
    char sz[128] = "";
    ::GetDlgItemTextA(hDlg, nId, sz, sizeof sz);
    return sz;
  }
  ROWCOL Row() {
    ROWCOL r = 0, c = 0;
    grid->GetActiveCell(r, c);
    return r;
  }
  std::string Value(ROWCOL r) { return (LPCTSTR)grid->GetValueRowCol(r, 1); }
  CGXGridWnd* grid = nullptr;
};

TEST_F(FindDialogTest, FindsAndReplacesThroughTheDialog) {
  GXShowFindReplaceDialog(grid, FALSE);
  HWND hDlg = Dialog();
  ASSERT_TRUE(::IsWindow(hDlg));
  EXPECT_EQ(1u, Row());  // a grid without a current cell gets one at its top left
  EXPECT_EQ("start", Text(hDlg, kFindEdit));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hDlg, 0x410)));  // no whole-word box

  ::SetDlgItemTextA(hDlg, kFindEdit, "green");
  Click(hDlg, IDOK);  // Find Next
  EXPECT_EQ(2u, Row());
  Click(hDlg, IDOK);
  EXPECT_EQ(4u, Row());

  // Replace: the current cell's hit, then on to the next cell that holds the text.
  ::SetDlgItemTextA(hDlg, kReplaceEdit, "gray");
  Click(hDlg, kReplaceButton);
  EXPECT_EQ("gray tea", Value(4));
  EXPECT_EQ(6u, Row());

  // Replace All from the current row down.
  ::SetDlgItemTextA(hDlg, kFindEdit, "e");
  ::SetDlgItemTextA(hDlg, kReplaceEdit, "E");
  Click(hDlg, kReplaceAllButton);
  EXPECT_EQ("GREEN", Value(6));
  EXPECT_EQ("tEal", Value(7));
  EXPECT_EQ("End", Value(8));
  EXPECT_EQ("Green", Value(2));  // above the current row: untouched
  EXPECT_EQ("e", std::string((LPCTSTR)GXGetFindReplaceParams().strFind));

  Click(hDlg, IDCANCEL);
  EXPECT_FALSE(::IsWindow(hDlg));
  EXPECT_EQ(nullptr, GXGetFindReplaceParams().pDialog);
}

TEST_F(FindDialogTest, TheSameVariantReactivatesTheOtherReplacesAndTheOwnerClosesIt) {
  GXShowFindReplaceDialog(grid, TRUE);
  HWND hFind = Dialog();
  ASSERT_TRUE(::IsWindow(hFind));
  EXPECT_EQ(nullptr, ::GetDlgItem(hFind, kReplaceEdit));  // find only
  GXShowFindReplaceDialog(grid, TRUE);
  EXPECT_EQ(hFind, Dialog());
  ::SetDlgItemTextA(hFind, kFindEdit, "navy");
  Click(hFind, IDOK);
  EXPECT_EQ(5u, Row());

  GXShowFindReplaceDialog(grid, FALSE);
  HWND hReplace = Dialog();
  EXPECT_FALSE(::IsWindow(hFind));
  ASSERT_TRUE(::IsWindow(hReplace));
  EXPECT_NE(nullptr, ::GetDlgItem(hReplace, kReplaceEdit));
  EXPECT_EQ("navy", Text(hReplace, kFindEdit));  // the current cell's text

  grid->DestroyWindow();
  vvtest::Pump(20);
  EXPECT_FALSE(::IsWindow(hReplace));
  EXPECT_EQ(nullptr, GXGetFindReplaceParams().pDialog);
  EXPECT_EQ(nullptr, GXGetFindReplaceParams().pActiveGrid);
}

TEST_F(FindDialogTest, AnEmptyGridOpensNothing) {
  grid->SetRowCount(0);
  GXShowFindReplaceDialog(grid, FALSE);
  EXPECT_EQ(nullptr, Dialog());
}

}  // namespace
