// The two grid layouts the build makes for the CALS dialogs: they load through the grid's own
// loading and hold the columns, cell kinds, defaults and bounds the dialogs rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CalsGrid.h"
#include "CalsLayout.h"
#include "GXComboBox.h"
#include "GXControl.h"
#include "GXControlFactory.h"
#include "GXEditVariants.h"
#include "GXFeatureLibrary.h"
#include "GXGridCore.h"
#include "GXGridParam.h"
#include "GXStatic.h"

namespace {

// Reads the file from CALS_LAYOUT_DIR in binary mode, so no byte is translated. A missing file
// gives no bytes, just like an empty one, and both return null; callers assert on that before
// using the result, which they own.
std::unique_ptr<CGXGridParam> LoadLayout(const char* pszFile) {
  std::ifstream in(std::string(CALS_LAYOUT_DIR) + "/" + pszFile, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  return std::unique_ptr<CGXGridParam>(static_cast<CGXGridParam*>(
      ReadObjectFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), (UINT)bytes.size(),
                          RUNTIME_CLASS(CGXGridParam))));
}

// A cell with no stored style reads as an empty string, so a missing header shows up as a failed
// comparison and not as a null dereference. The param's data must exist. The default nType of 0
// reads a cell; the tests pass -1 with row 0 for a column's own style.
CString Value(const CGXGridParam& param, ROWCOL nRow, ROWCOL nCol, int nType = 0) {
  const CGXStyle* pStyle = param.GetData()->GetStoredStyle(nRow, nCol, nType);
  return pStyle ? pStyle->GetValue() : CString();
}

class CalsLayouts : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the library is set up before any layout is
  // loaded.
  static void SetUpTestSuite() { InitGridLibrary(1536, 0, 0); }
};

TEST_F(CalsLayouts, HeaderGridHasTheValueColumn) {
  std::unique_ptr<CGXGridParam> param = LoadLayout(kCalsHeaderLayoutFile);
  ASSERT_NE(param, nullptr);
  ASSERT_NE(param->GetData(), nullptr);
  ASSERT_NE(param->GetStylesMap(), nullptr);
  EXPECT_EQ(param->GetData()->GetColCount(), 1u);
  // \xe4 is the single ANSI byte of "ä", so the check does not depend on the encoding of this
  // source. The escape ends at the "l" because that is no hex digit.
  EXPECT_STREQ(Value(*param, 0, 0), "F\xe4lt");
  EXPECT_STREQ(Value(*param, 0, 1), "V\xe4rde");
  // No special cells: the value cells are edit cells.
  const CGXStyle* pColumn = param->GetData()->GetStoredStyle(0, 1, -1);
  EXPECT_TRUE(pColumn == nullptr || pColumn->GetControl() == 0);
}

TEST_F(CalsLayouts, SpecificationGridColumns) {
  std::unique_ptr<CGXGridParam> param = LoadLayout(kCalsSpecLayoutFile);
  ASSERT_NE(param, nullptr);
  ASSERT_NE(param->GetData(), nullptr);
  EXPECT_EQ(param->GetData()->GetRowCount(), 20u);
  EXPECT_EQ(param->GetData()->GetColCount(), 7u);
  EXPECT_STREQ(param->m_sText, "Definiering av CALS Header");
  // One row for each of the seven columns. A control of 0 with an empty value also matches a
  // column that has no stored style, as the loop below falls back to both.
  const struct {
    ROWCOL nCol;
    const char* header;
    WORD nControl;
    const char* value;
  } kColumns[] = {
      {1, "Active", GX_IDS_CTRL_CHECKBOX, "0"},
      {2, "Description", 0, ""},
      {3, "Type", GX_IDS_CTRL_ZEROBASED_EX, "0"},
      {4, "Start", GX_IDS_CTRL_SPINEDIT, "1"},
      {5, "Length", GX_IDS_CTRL_SPINEDIT, "1"},
      {6, "Edit", GX_IDS_CTRL_CHECKBOX, "1"},
      {7, "Default value", 0, ""},
  };
  for (const auto& c : kColumns) {
    EXPECT_STREQ(Value(*param, 0, c.nCol), c.header) << c.nCol;
    // Same coordinates as the header cell above, but type -1 gives the style of the whole column.
    const CGXStyle* pColumn = param->GetData()->GetStoredStyle(0, c.nCol, -1);
    EXPECT_EQ(pColumn ? pColumn->GetControl() : 0, c.nControl) << c.header;
    EXPECT_STREQ(pColumn ? pColumn->GetValue() : CString(), c.value) << c.header;
  }
  EXPECT_STREQ(Value(*param, 1, 2), "Field1");
  EXPECT_STREQ(Value(*param, 20, 2), "Field20");
  EXPECT_STREQ(param->GetData()->GetStoredStyle(0, 3, -1)->GetChoiceList(),
               "SRCDOC\nDSTDOC\nNOTES\nDOCCLS");
  // This list leaves out DOCCLS, the last of the four choices, so the two strings differ on
  // purpose.
  EXPECT_STREQ(
      param->GetData()->GetStoredStyle(0, 3, -1)->GetCustomAttr(GX_IDS_UA_TABLIST_UNIQUEID).GetValueText(),
      "SRCDOC\nDSTDOC\nNOTES");
  // Start and length share one bound, the longest field a stored specification may have.
  for (ROWCOL nCol : {4u, 5u}) {
    const CGXStyle* pSpin = param->GetData()->GetStoredStyle(0, nCol, -1);
    // Ends the test on null, since the checks below dereference the style.
    ASSERT_NE(pSpin, nullptr);
    EXPECT_STREQ(pSpin->GetCustomAttr(GX_IDS_UA_VALID_MIN).GetValueText(), "1");
    // The bounds are stored as text, hence the conversion before comparing with the constant.
    EXPECT_EQ(std::atoi(pSpin->GetCustomAttr(GX_IDS_UA_VALID_MAX).GetValueText()),
              kCalsMaxFieldLength);
    EXPECT_EQ(std::atoi(pSpin->GetCustomAttr(GX_IDS_UA_SPINBOUND_MAX).GetValueText()),
              kCalsMaxFieldLength);
    EXPECT_STREQ(pSpin->GetCustomAttr(GX_IDS_UA_SPINBOUND_MIN).GetValueText(), "1");
    EXPECT_STREQ(pSpin->GetCustomAttr(GX_IDS_UA_SPINSTART).GetValueText(), "1");
    // The 512 is spelled out in the message, so changing kCalsMaxFieldLength means changing the
    // layout's text and this string too.
    EXPECT_STREQ(pSpin->GetCustomAttr(GX_IDS_UA_VALID_MSG).GetValueText(),
                 "V\xe4rdet m\xe5ste vara mellan 1 och 512");
  }
}

// Text pasted into either dialog's grid fills the cells that are there: lines below the last row and
// fields right of the last column are left out, and the grid keeps its rows and columns.
TEST_F(CalsLayouts, PastedTextNeverGrowsTheDialogsGrids) {
  GXInstallFeatureLibrary();
  const struct {
    const char* file;
    ROWCOL nRows;  // as the dialog sets them up
    // The single cell where the paste starts.
    ROWCOL nTargetRow, nTargetCol;
    // Tabs part fields and line ends part rows. In the first case "one" lands in row 4 and "three"
    // in row 5, the last; "two" has no column, "four" and "five" no row.
    const char* text;
    ROWCOL nCheckRow, nCheckCol;
    const char* expected;
  } kCases[] = {
      {kCalsHeaderLayoutFile, 5, 4, 1, "one\ttwo\r\nthree\r\nfour\r\nfive\r\n", 5, 1, "three"},
      {kCalsHeaderLayoutFile, 5, 1, 1, "a\tb\tc", 1, 1, "a"},
      {kCalsSpecLayoutFile, kCalsSpecRows, kCalsSpecRows, kCalsSpecColEditable, "1\tdefault\tmore\nextra\n",
       kCalsSpecRows, kCalsSpecColDefault, "default"},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<CGXGridParam> param = LoadLayout(c.file);
    ASSERT_NE(param, nullptr) << c.file;
    CGXGridCore grid;
    // release() empties param, so from here on the param is reached through the grid.
    grid.AttachParam(param.release(), TRUE);
    grid.InitialSetUp();
    grid.GetParam()->SetUndoEnabled(FALSE);
    grid.SetRowCount(c.nRows);
    // Taken before the paste, to compare with afterwards.
    const ROWCOL nCols = grid.GetColCount();
    // Comes after SetRowCount, which still has to change the shape, and before the paste it must
    // restrain.
    CalsKeepGridShape(grid);
    grid.PasteTextFromBuffer(c.text, (DWORD)std::strlen(c.text),
                             CGXCellRange(c.nTargetRow, c.nTargetCol, c.nTargetRow, c.nTargetCol));
    EXPECT_EQ(grid.GetRowCount(), c.nRows) << c.text;
    EXPECT_EQ(grid.GetColCount(), nCols) << c.text;
    // Shows that the paste did take place: a paste that did nothing would pass the two shape
    // checks.
    EXPECT_STREQ(grid.GetValueRowCol(c.nCheckRow, c.nCheckCol), c.expected) << c.text;
  }
}

}  // namespace
