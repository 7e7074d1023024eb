// The combo cells: text fit and display choice conversions, the list opened with Alt+Down or the arrow
// button and chosen from by keys and clicks, read-only cells, and the multi-column cell's key and text
// columns.
#include "ControlTestSupport.h"

namespace {

const char* const kFruit = "Apple\napricot\nBanana";

TEST_F(ControlTest, ComboConversionsByMode) {
  struct Case {
    WORD nId;
    const char* pszTyped;
    const char* pszStored;  // nullptr: refused by validation
  } cases[] = {
      {GX_IDS_CTRL_TEXTFIT, "ap", "Apple"},      {GX_IDS_CTRL_TEXTFIT, "APRICOT", "apricot"},
      {GX_IDS_CTRL_TEXTFIT, "x", ""},  // a character no choice begins with is not taken
      {GX_IDS_CTRL_ONEBASED_EX, "banana", "3"},
      {GX_IDS_CTRL_ZEROBASED_EX, "ban", "2"},    {GX_IDS_CTRL_COMBOBOX, "free text", "free text"},
  };
  for (const Case& c : cases) {
    SetCell(2, 1, c.nId, "", kFruit);
    MakeCurrent(2, 1);
    Type(c.pszTyped);
    const BOOL bLeft = grid.ChangeCurrentCell(3, 1);
    EXPECT_EQ(bLeft != FALSE, c.pszStored != nullptr) << c.nId << " " << c.pszTyped;
    if (c.pszStored != nullptr)
      EXPECT_EQ(Value(2, 1), c.pszStored) << c.nId << " " << c.pszTyped;
    else
      grid.CommitCurrentCell(FALSE);
    grid.ChangeCurrentCell(4, 1);
  }
  // Text that matches no choice converts to nothing and does not validate.
  SetCell(2, 1, GX_IDS_CTRL_TEXTFIT, "", kFruit);
  CGXControl* p = MakeCurrent(2, 1);
  EXPECT_FALSE(p->ValidateText("x"));
  CString s = "x";
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_EQ(std::string(s), "");
}

TEST_F(ControlTest, ComboDisplayTexts) {
  struct Case {
    WORD nId;
    const char* pszValue;
    const char* pszShown;
  } cases[] = {
      {GX_IDS_CTRL_ONEBASED_EX, "2", "apricot"}, {GX_IDS_CTRL_ONEBASED_EX, "0", ""},
      {GX_IDS_CTRL_ZEROBASED_EX, "2", "Banana"}, {GX_IDS_CTRL_ZEROBASED_EX, "7", ""},
      {GX_IDS_CTRL_ZEROBASED, "1", "1"},         {GX_IDS_CTRL_TEXTFIT, "Banana", "Banana"},
  };
  for (const Case& c : cases) {
    CGXStyle style;
    style.SetControl(c.nId).SetValue(c.pszValue).SetChoiceText(kFruit);
    EXPECT_EQ(std::string(grid.GetRegisteredControl(style)->GetControlText(1, 1, style)), c.pszShown)
        << c.nId << " " << c.pszValue;
  }
}

TEST_F(ControlTest, ComboIndexesAreNotCutTo16Bits) {
  CString sList;
  for (int i = 0; i <= 65537; ++i) {
    CString s;
    s.Format("L%d\n", i);
    sList += s;
  }
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_ZEROBASED_EX).SetValue("65537").SetChoiceText(sList);
  EXPECT_EQ(std::string(grid.GetRegisteredControl(style)->GetControlText(1, 1, style)), "L65537");
}

TEST_F(ControlTest, ComboListOpensWithAltDownAndIsChosenByKeys) {
  SetCell(2, 1, GX_IDS_CTRL_TEXTFIT, "apricot", kFruit);
  auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
  SysKey(GX_VK_DOWN);
  ASSERT_TRUE(p->IsDroppedDown());
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(p->GetListSel(), 1);
  Key(GX_VK_DOWN);  // the new selection goes into the edit at once
  EXPECT_EQ(EditText(p), "Banana");
  EXPECT_TRUE(p->IsDroppedDown());
  Key(GX_VK_ESCAPE);  // closes, keeping that text
  EXPECT_FALSE(p->IsDroppedDown());
  EXPECT_EQ(EditText(p), "Banana");
  SysKey(GX_VK_DOWN);
  Key(GX_VK_UP);
  Key(GX_VK_RETURN);
  EXPECT_FALSE(p->IsDroppedDown());
  EXPECT_EQ(EditText(p), "apricot");
  Key(GX_VK_RETURN);
  EXPECT_EQ(Value(2, 1), "apricot");
  EXPECT_EQ(grid.Count("store 2,1="), 1);
}

TEST_F(ControlTest, ComboListClickChoosesAndLosingFocusStoresOnce) {
  SetCell(2, 1, GX_IDS_CTRL_ONEBASED_EX, "1", kFruit);
  auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
  Click(CPoint(192, 42));  // the arrow button at the cell's right edge
  ASSERT_TRUE(p->IsDroppedDown());
  p->OnListClick(2);
  EXPECT_FALSE(p->IsDroppedDown());
  EXPECT_EQ(EditText(p), "Banana");
  Click(CPoint(192, 42));
  ASSERT_TRUE(p->IsDroppedDown());
  const int nStores = grid.Count("store");
  grid.HandleKillFocus(FALSE);
  EXPECT_FALSE(p->IsDroppedDown());
  EXPECT_EQ(grid.Count("store") - nStores, 1);
  EXPECT_EQ(Value(2, 1), "3");
}

TEST_F(ControlTest, ComboListSelectionFollowsTheMode) {
  SetCell(2, 1, GX_IDS_CTRL_ZEROBASED, "1", kFruit);
  auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
  EXPECT_EQ(EditText(p), "1");
  p->ShowDropDown(TRUE);
  EXPECT_EQ(p->GetListSel(), 1);
  EXPECT_EQ(p->DropDownHeight(16), 3 * 16 + 8);
  p->ShowDropDown(FALSE);
  SetCell(3, 1, GX_IDS_CTRL_COMBOBOX, "", "");
  p = static_cast<CGXComboBox*>(MakeCurrent(3, 1));
  p->ShowDropDown(TRUE);
  EXPECT_EQ(p->GetListSel(), -1);
  EXPECT_EQ(p->DropDownHeight(16), 8);  // an empty list is half an item high
  p->OnListSelect();                    // nothing selected: nothing taken
  EXPECT_EQ(EditText(p), "");
}

TEST_F(ControlTest, ReadOnlyComboKeepsItsText) {
  SetCell(2, 1, GX_IDS_CTRL_COMBOBOX, "keep", kFruit);
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), ro);
  auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
  p->SetActive(TRUE);
  EXPECT_FALSE(p->ReplaceSel("changed"));
  EXPECT_EQ(EditText(p), "keep");
  p->ShowDropDown(TRUE);  // a read-only cell opens its list, but picking changes nothing
  p->OnListClick(2);
  EXPECT_EQ(EditText(p), "keep");
  EXPECT_FALSE(p->GetModify());
}

// --- multi-column ---------------------------------------------------------------------------------------

const char* const kColours = "Code\tName\n1\tRed\n2\tGreen\n3\tRedwood";

TEST_F(ControlTest, TabFieldsAndEntries) {
  struct Field {
    const char* pszLine;
    int n;
    int nMax;
    const char* pszField;
  } fields[] = {{"a\tb\tc", 1, 127, "b"}, {"a\tb\tc", 3, 127, ""}, {"abcdef", 0, 3, "abc"}, {"\t\t", 1, 127, ""}};
  for (const Field& f : fields)
    EXPECT_EQ(std::string(GXGetTabField(f.pszLine, f.n, f.nMax)), f.pszField) << f.pszLine << " " << f.n;
  CString sLine;
  EXPECT_EQ(GXFindChoiceListEntry("2", 0, kColours, TRUE, sLine, TRUE), 1);
  EXPECT_EQ(std::string(sLine), "2\tGreen");
  EXPECT_EQ(GXFindChoiceListEntry("gr", 1, kColours, TRUE, sLine, FALSE), 1);
  EXPECT_EQ(GXFindChoiceListEntry("Code", 0, kColours, TRUE, sLine, TRUE), -1);  // the title is no entry
  CString sKey;
  // An exact text wins over an earlier entry that only begins with it.
  EXPECT_TRUE(GXTabbedKeyForText("Red", "1\tRedwood\n2\tRed", 0, 1, FALSE, sKey));
  EXPECT_EQ(std::string(sKey), "2");
  EXPECT_TRUE(GXTabbedKeyForText("red", "1\tRedwood\n2\tRed", 0, 1, FALSE, sKey));
  EXPECT_EQ(std::string(sKey), "1");
  EXPECT_FALSE(GXTabbedKeyForText("Blue", "1\tRedwood\n2\tRed", 0, 1, FALSE, sKey));
}

TEST_F(ControlTest, MultiColumnComboStoresTheKeyAndShowsTheText) {
  SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "2", kColours,
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}});
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CGXControl* p = grid.GetRegisteredControl(style);
  EXPECT_EQ(std::string(p->GetControlText(2, 1, style)), "Green");
  p = MakeCurrent(2, 1);
  EXPECT_EQ(EditText(p), "Green");
  p->SetActive(TRUE);
  p->SetCurrentText("Red");
  EXPECT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "1");
  // A prefix passes validation while typing but is never stored as if it were a name of the line.
  p = MakeCurrent(2, 1);
  EXPECT_TRUE(p->ValidateText("Gr"));
  CString s = "Gr";
  EXPECT_FALSE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_TRUE(p->ValidateText("Gr"));
  s = "Gr";
  EXPECT_FALSE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  p->SetCurrentText("Gr");
  EXPECT_FALSE(grid.ChangeCurrentCell(3, 1));
  grid.CommitCurrentCell(FALSE);
  EXPECT_EQ(Value(2, 1), "1");
}

TEST_F(ControlTest, MultiColumnComboCompletesTypedText) {
  SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "1", kColours,
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}});
  auto* p = static_cast<CGXEditControl*>(MakeCurrent(2, 1));
  int a = 0, b = 0;
  struct Step {
    const char* pszTyped;
    const char* pszText;
    int nSelStart;  // the completion past it is selected
  } steps[] = {
      {"g", "Green", 1},    // ignoring case, the first line that begins with it
      {"r", "Green", 2},    // typing on replaces the completion
      {"\b", "Gr", 2},      // a deletion takes the completion away and completes nothing
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.pszTyped);
    Type(step.pszTyped);
    EXPECT_EQ(EditText(p), step.pszText);
    p->GetSel(a, b);
    EXPECT_EQ(std::min(a, b), step.nSelStart);
  }
  // An equal text field comes before an earlier line that only begins with it.
  Key(GX_VK_ESCAPE);
  Type("Red");
  EXPECT_EQ(EditText(p), "Red");
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "1");
}

TEST_F(ControlTest, WindowedMultiColumnValueTakesAnExactTextBeforeAPrefix) {
  const char* const kTrees = "1\tRedwood\n2\tRed\n3\tOak";
  struct Case {
    WORD nId;
    const char* pszTyped;
    BOOL bOk;
    const char* pszKey;
  } cases[] = {
      {GX_IDS_CTRL_TABBED_DROPDOWN, "Red", TRUE, "2"},   {GX_IDS_CTRL_TABBED_DROPDOWN, "Redw", TRUE, "1"},
      {GX_IDS_CTRL_TABBED_DROPDOWN, "o", TRUE, "3"},
      {GX_IDS_CTRL_TABBED_DROPDOWN, "Pine", TRUE, ""},  // refused as typed
      {GX_IDS_CTRL_TABBED_COMBO, "Red", TRUE, "2"},      {GX_IDS_CTRL_TABBED_COMBO, "Redw", FALSE, ""},
  };
  for (const Case& c : cases) {
    SetCell(2, 1, c.nId, "", kTrees, {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}});
    CGXControl* p = MakeCurrent(2, 1);
    p->SetActive(TRUE);
    p->SetCurrentText(c.pszTyped);
    CString s;
    EXPECT_EQ(p->GetValue(s), c.bOk) << c.nId << " " << c.pszTyped;
    EXPECT_EQ(std::string(s), c.pszKey) << c.nId << " " << c.pszTyped;
    grid.CommitCurrentCell(FALSE);
    MakeCurrent(3, 1);
  }
}

TEST_F(ControlTest, MultiColumnCellIsAsWideAsItsWidestShownField) {
  // Every character 7 pixels: the widest field of the text column decides, the title line does not
  // count where the style shows titles.
  struct Case {
    const char* pszName;
    const char* pszTextCol;
    const char* pszTitles;
    int nWidest;  // characters of the widest field that counts
  } cases[] = {
      {"text column 0", "0", "0", 17},  // "A long title line", a line like any other
      {"text column 1", "1", "0", 5},   // "Green"
      {"titles left out", "0", "1", 8},  // "22222222": the title line does not count
  };
  const char* const kChoices = "A long title line\tT\n1\tRed\n22222222\tGreen";
  RecordingSurface m;
  int nBase = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "", kChoices,
            {{GX_IDS_UA_TABLIST_TEXTCOL, c.pszTextCol}, {GX_IDS_UA_TABLIST_TITLES, c.pszTitles}});
    CGXStyle style;
    grid.ComposeStyleRowCol(2, 1, style);
    CGXControl* p = grid.GetRegisteredControl(style);
    const int w = p->CalcSize(m, 2, 1, style, FALSE).cx;
    if (nBase < 0)
      nBase = w - 7 * c.nWidest;  // the borders and the button
    EXPECT_EQ(w, nBase + 7 * c.nWidest);
  }
}

TEST_F(ControlTest, MultiColumnCellBindsAgainWhenItsListChanges) {
  SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "2", kColours,
          {{GX_IDS_UA_TABLIST_KEYCOL, "0"}, {GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}});
  struct Case {
    const char* pszName;
    BOOL bStale;
    void (*pfnSet)(CGXStyle& style);
  } cases[] = {
      {"a text colour", FALSE, [](CGXStyle& s) { s.SetTextColor(0x0000FF); }},
      {"a choice list", TRUE, [](CGXStyle& s) { s.SetChoiceText("Code\tName\n1\tBlue"); }},
      {"a column", TRUE, [](CGXStyle& s) { s.SetCustomAttr(GX_IDS_UA_TABLIST_SORTCOL, "1"); }},
      {"a value", TRUE, [](CGXStyle& s) { s.SetValue("1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    CGXControl* p = MakeCurrent(2, 1);
    ASSERT_TRUE(p->IsInit(2, 1));
    CGXStyle change;
    c.pfnSet(change);
    ASSERT_TRUE(p->StoreStyle(2, 1, &change, CGXStyle::modeOverride, 0, nullptr));
    EXPECT_EQ(p->IsInit(2, 1), !c.bStale);
  }
  // A typed text survives a new value while the cell is being edited.
  CGXControl* p = MakeCurrent(2, 1);
  Type("B");  // Blue, of the list stored above
  ASSERT_TRUE(p->GetModify());
  CGXStyle value;
  value.SetValue("2");
  ASSERT_TRUE(p->StoreStyle(2, 1, &value, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_TRUE(p->IsInit(2, 1));
}

// --- the columns of the multi-column lists --------------------------------------------------------

TEST(TabbedList, ColumnWidthsComeFromTheFieldsOrTheWidthsText) {
  RecordingSurface m;  // 7 pixels a character
  std::vector<int> measured;
  ComputeTabbedColumnWidths(m, "1\tRed\tWarm", kGXTabbedMaxColumns, measured);
  ComputeTabbedColumnWidths(m, "22\tGreen\tCool", kGXTabbedMaxColumns, measured);
  ASSERT_EQ(measured, (std::vector<int>{14, 35, 28}));
  struct Case {
    const char* pszName;
    const char* pszWidths;
    BOOL bShowAll;
    std::vector<int> edges;
    int nTotal;
  } cases[] = {
      {"widest field + 4", "", TRUE, {18, 57}, 89},
      {"given widths win", "40,0,60", TRUE, {40, 40}, 100},
      {"a shorter text leaves the rest measured", "50", TRUE, {50, 89}, 121},
      {"only the text column when not all are shown", "", FALSE, {0, 39}, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::vector<int> edges;
    EXPECT_EQ(GXTabbedColumnEdges(measured, c.pszWidths, c.bShowAll, 1, edges), c.nTotal);
    EXPECT_EQ(edges, c.edges);
  }
  // A column not measured ends the walk; a line's fields past the columns asked for are not measured.
  std::vector<int> edges;
  EXPECT_EQ(GXTabbedColumnEdges({10, -1, 5}, "", TRUE, 0, edges), 14);
  EXPECT_TRUE(edges.empty());
  std::vector<int> two;
  ComputeTabbedColumnWidths(m, "a\tb\tc", 2, two);
  EXPECT_EQ(two.size(), 2u);
}

TEST(TabbedList, FieldsAndTitlesStandInTheirColumns) {
  const CRect rect(10, 0, 200, 16);
  const std::vector<int> edges = {40, 80};
  auto texts = [](const std::vector<GXTABBEDCELL>& cells) {
    std::vector<std::string> v;
    for (const GXTABBEDCELL& c : cells)
      v.push_back(std::string((LPCTSTR)c.sText) + "@" + std::to_string(c.rect.left) + "-" + std::to_string(c.rect.right));
    return v;
  };
  std::vector<int> separators;
  // The shown field in front of the line is left out: the line's own fields in two columns.
  EXPECT_EQ(texts(GXLayoutTabbedItem(rect, "b\ta\tb", FALSE, 1, edges, &separators)),
            (std::vector<std::string>{"a@10-50", "b@50-200"}));
  EXPECT_EQ(separators, (std::vector<int>{48, 88}));
  EXPECT_EQ(texts(GXLayoutTabbedItem(rect, "x\ta\tb", FALSE, 0, edges, &separators)),
            (std::vector<std::string>{"x@10-50", "a@50-90", "b@90-200"}));
  // One field across the line, without column lines.
  EXPECT_EQ(texts(GXLayoutTabbedItem(rect, "x\ta\tb", TRUE, 1, edges, &separators)),
            (std::vector<std::string>{"x@10-200"}));
  EXPECT_TRUE(separators.empty());
  // Titles: one title across the whole header without columns; else a title per column.
  const CRect client(0, 0, 200, 20);
  EXPECT_EQ(texts(GXLayoutTabbedHeader(client, "Key\tName\tKind", FALSE, 1, edges)),
            (std::vector<std::string>{"Key@0-200"}));
  EXPECT_EQ(texts(GXLayoutTabbedHeader(client, "Name\tKey\tName\tKind", TRUE, 1, edges)),
            (std::vector<std::string>{"Key@0-39", "Name@40-79", "Kind@80-200"}));
}

}  // namespace
