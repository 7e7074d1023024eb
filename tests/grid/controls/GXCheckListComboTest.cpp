// The check-list combo cell: the caption it shows, the ticks a value gives and the value of ticks,
// the list ticked by Space and clicks, closed by any key with the ticks taken, and lists past the
// last bit of a value.
#include "ControlTestSupport.h"

namespace {

const char* const kFields = "No Edit\nFixed Year\nFixed Month\nFixed Day\nFixed Hour\nFixed Minute\nFixed Second";
const UINT kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20, kVkDown = 0x28;

TEST(CheckListMask, TicksAndValues) {
  struct Case {
    const char* pszValue;
    int nItems;
    const char* pszTicks;  // one '1' or '0' per item
  } cases[] = {
      {"", 3, "000"},   {"0", 3, "000"},   {"5", 3, "101"},  {"5", 2, "10"},
      {"7", 6, "111000"}, {"abc", 2, "00"},
  };
  for (const Case& c : cases) {
    const std::vector<BOOL> ticks = GXCheckListTicks(c.pszValue, c.nItems);
    std::string s;
    for (BOOL b : ticks)
      s += b ? '1' : '0';
    EXPECT_EQ(s, c.pszTicks) << c.pszValue;
  }
  EXPECT_EQ(std::string(GXCheckListValue({FALSE, FALSE})), "");
  EXPECT_EQ(std::string(GXCheckListValue({TRUE, FALSE, TRUE})), "5");
  // The 31st item is the highest bit a value keeps; items past it are not counted.
  std::vector<BOOL> many(33, FALSE);
  many[30] = TRUE;
  EXPECT_EQ(std::string(GXCheckListValue(many)), "1073741824");
  many[31] = many[32] = TRUE;
  EXPECT_EQ(std::string(GXCheckListValue(many)), "1073741824");
  // All 31 ticked is the largest value, which reads back as a positive number everywhere; a value
  // stored with higher bits ticks only the items a list offers.
  const std::vector<BOOL> all(31, TRUE);
  EXPECT_EQ(std::string(GXCheckListValue(all)), "2147483647");
  std::vector<BOOL> first31(33, TRUE);
  first31[31] = first31[32] = FALSE;
  EXPECT_EQ(GXCheckListTicks("4294967295", 33), first31);

  // The open list's ticks: lines it does not have are neither read nor toggled.
  CGXCheckListComboLBox list;
  list.FillListBox(3, "5");
  EXPECT_EQ(list.GetCheck(0), 1);
  EXPECT_EQ(list.GetCheck(1), 0);
  EXPECT_EQ(list.GetCheck(3), -1);
  EXPECT_FALSE(list.ToggleCheck(3));
  EXPECT_FALSE(list.ToggleCheck(-1));
  EXPECT_TRUE(list.ToggleCheck(1));
  EXPECT_EQ(std::string(list.GetValue()), "7");
  for (int i = 0; i < 3; ++i)
    list.ToggleCheck(i);
  EXPECT_EQ(std::string(list.GetValue()), "") << "nothing ticked is the empty value";
}

TEST_F(ControlTest, CheckListShowsCaptionAndTicksByKeys) {
  SetCell(2, 1, GX_IDS_CTRL_CHECKLIST_COMBOBOX, "", kFields);
  CGXControl* p = MakeCurrent(2, 1);
  ASSERT_TRUE(p->IsKindOf(&CGXCheckListComboBox::classCGXCheckListComboBox));
  auto* pList = static_cast<CGXCheckListComboBox*>(p);
  CString s;
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  EXPECT_TRUE(p->GetControlText(s, 2, 1, "5", style));
  EXPECT_EQ(std::string(s), "No Edit");
  // Typing never edits the cell.
  Type("abc");
  EXPECT_FALSE(p->IsActive());
  EXPECT_EQ(Value(2, 1), "");

  SysKey(kVkDown);
  ASSERT_TRUE(pList->IsDroppedDown());
  ASSERT_EQ(pList->GetListLines().size(), 6u);
  EXPECT_EQ(std::string(pList->GetListLines()[0]), "Fixed Year");
  Key(kVkSpace);  // Fixed Year
  Key(kVkDown);
  Key(kVkDown);
  Key(kVkSpace);  // Fixed Day
  EXPECT_EQ(pList->GetListLineCheck(0), 1);
  EXPECT_EQ(pList->GetListLineCheck(1), 0);
  EXPECT_EQ(pList->GetListLineCheck(2), 1);
  Key(kVkReturn);
  EXPECT_FALSE(pList->IsDroppedDown());
  EXPECT_EQ(Value(2, 1), "5");
  EXPECT_EQ(grid.Count("store 2,1="), 1);

  // Reopened with the ticks of the value; Escape also takes the ticks.
  SysKey(kVkDown);
  ASSERT_TRUE(pList->IsDroppedDown());
  EXPECT_EQ(pList->GetListLineCheck(0), 1);
  EXPECT_EQ(pList->GetListLineCheck(2), 1);
  pList->OnListClick(0);
  pList->OnListClick(2);
  EXPECT_TRUE(pList->IsDroppedDown());  // a click never closes the list
  Key(kVkEscape);
  EXPECT_EQ(Value(2, 1), "");

  // Unchanged ticks write nothing and leave the cell unmodified.
  const int nStores = grid.Count("store 2,1=");
  SysKey(kVkDown);
  SysKey(kVkDown);  // Alt+Down again closes
  EXPECT_FALSE(pList->IsDroppedDown());
  EXPECT_FALSE(pList->GetModify());
  EXPECT_EQ(grid.Count("store 2,1="), nStores);
}

TEST_F(ControlTest, CheckListOffersAtMostThe31ItemsAValueHolds) {
  std::string sChoices = "Caption";
  for (int i = 0; i < 40; ++i)
    sChoices += "\nItem " + std::to_string(i);
  SetCell(2, 1, GX_IDS_CTRL_CHECKLIST_COMBOBOX, "", sChoices.c_str());
  auto* pList = static_cast<CGXCheckListComboBox*>(MakeCurrent(2, 1));
  SysKey(kVkDown);
  ASSERT_TRUE(pList->IsDroppedDown());
  EXPECT_EQ(pList->GetListLines().size(), 31u);
  pList->OnListClick(30);
  pList->OnListClick(0);
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "1073741825");
}

TEST_F(ControlTest, CheckListWithOnlyACaptionNeverChanges) {
  SetCell(2, 1, GX_IDS_CTRL_CHECKLIST_COMBOBOX, "", "Caption");
  auto* pList = static_cast<CGXCheckListComboBox*>(MakeCurrent(2, 1));
  SysKey(kVkDown);
  EXPECT_TRUE(pList->GetListLines().empty());
  Key(kVkSpace);
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "");
  EXPECT_EQ(grid.Count("store"), 0);
}

}  // namespace
