// The deep assignment of a grid parameter object, as a grid's settings are copied from one grid to
// another: every owned part becomes the target's own copy (a formula sheet stays a formula sheet
// and keeps its formulas), the source stays as it was, and assigning an object to itself changes
// nothing.
#include "FeatureTestSupport.h"
#include "GXFormulaSheet.h"
#include "GXGridParam.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Value(CGXData* pData, ROWCOL r, ROWCOL c) {
  CGXStyle style;
  if (pData == nullptr || !pData->GetStyleRowCol(r, c, style, CGXStyle::modeCopy, 0))
    return "<none>";
  return (LPCTSTR)style.GetValue();
}

BOOL Type(CGXData* pData, ROWCOL r, ROWCOL c, const char* pszText) {
  CGXStyle style;
  style.SetValue(pszText);
  return pData->StoreStyleRowCol(r, c, &style, CGXStyle::modeOverride, 1);
}

TEST(ParamCopy, OwnedPartsAreCopiedAndTheFormulaSheetStaysOne) {
  FeatureState();
  CGXGridParam source;
  CGXFormulaSheet* pSheet = new CGXFormulaSheet;
  pSheet->SetRowCount(5);
  pSheet->SetColCount(3);
  source.SetData(pSheet);
  ASSERT_TRUE(Type(pSheet, 1, 1, "4"));
  ASSERT_TRUE(Type(pSheet, 1, 2, "=A1*2"));
  CGXStylesMap* pMap = new CGXStylesMap;
  pMap->CreateStandardStyles();
  pMap->RegisterStyle("Totals", CGXStyle().SetMaxLength(9));
  source.SetStylesMap(pMap);
  CGXProperties* pProperties = new CGXProperties;
  pProperties->m_nFirstPage = 4;
  source.SetProperties(pProperties);
  source.m_bNumberedColHeaders = !source.m_bNumberedColHeaders;
  source.m_bZoomAllViews = FALSE;

  CGXGridParam target;
  target = source;
  CGXFormulaSheet* pCopy = dynamic_cast<CGXFormulaSheet*>(target.GetData());
  ASSERT_NE(nullptr, pCopy);
  EXPECT_NE(pSheet, pCopy);
  EXPECT_STREQ("8", (LPCTSTR)pCopy->GetValueTextAt(1, 2));
  ASSERT_NE(nullptr, target.GetStylesMap());
  EXPECT_NE(pMap, target.GetStylesMap());
  WORD nId = 0;
  EXPECT_TRUE(target.GetStylesMap()->LookupBaseStyleId("Totals", nId));
  ASSERT_NE(nullptr, target.GetProperties());
  EXPECT_NE(pProperties, target.GetProperties());
  EXPECT_EQ(4, target.GetProperties()->m_nFirstPage);
  EXPECT_EQ(source.m_bNumberedColHeaders, target.m_bNumberedColHeaders);
  EXPECT_FALSE(target.m_bZoomAllViews);

  // The copy is the target's own: changing it leaves the source alone.
  ASSERT_TRUE(Type(pCopy, 1, 1, "10"));
  EXPECT_STREQ("10", (LPCTSTR)pCopy->GetValueTextAt(1, 1));
  EXPECT_STREQ("4", (LPCTSTR)pSheet->GetValueTextAt(1, 1));
  target.GetProperties()->m_nFirstPage = 1;
  EXPECT_EQ(4, pProperties->m_nFirstPage);

  // Assigning to itself keeps every part and value.
  CGXGridParam& same = source;
  source = same;
  EXPECT_EQ(pSheet, source.GetData());
  EXPECT_EQ("4", Value(source.GetData(), 1, 1));
  EXPECT_EQ(pMap, source.GetStylesMap());
}

TEST(ParamCopy, APlainStoreStaysPlain) {
  FeatureState();
  CGXGridParam source;
  CGXData* pData = new CGXData;
  pData->SetRowCount(2);
  pData->SetColCount(2);
  source.SetData(pData);
  ASSERT_TRUE(Type(pData, 2, 2, "=1+1"));
  CGXGridParam target;
  target = source;
  ASSERT_NE(nullptr, target.GetData());
  EXPECT_EQ(nullptr, dynamic_cast<CGXFormulaSheet*>(target.GetData()));
  EXPECT_EQ("=1+1", Value(target.GetData(), 2, 2));
}

}  // namespace
