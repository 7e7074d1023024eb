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

// The pop-up windows the combos make, open and close, counted.
struct PopupCounts {
  int nMade = 0, nLists = 0, nOpens = 0, nCloses = 0, nDeleted = 0;
  UINT nListId = 0;
  int nListBoxSel = -1;        // the line the list window shows selected
  BOOL bHoldsFocus = FALSE;    // the list has the focus
  int nLostFocus = 0;          // the pop-up was asked where the focus went
};
PopupCounts g_popups;

class CountingDropDown : public CGXComboDropDownWnd {
 public:
  ~CountingDropDown() override { ++g_popups.nDeleted; }
  BOOL CreateListBox(UINT nID) override {
    ++g_popups.nLists;
    g_popups.nListId = nID;
    return TRUE;
  }
  void Open(const CRect&, int) override { ++g_popups.nOpens; }
  void Close() override { ++g_popups.nCloses; }
  void UpdateList() override {}
  int GetListBoxSel() const override { return g_popups.nListBoxSel; }
  BOOL HoldsFocus() const override { return g_popups.bHoldsFocus; }
  void ListLostFocus() override { ++g_popups.nLostFocus; }
};

CGXComboDropDownWnd* MakeCountingDropDown(CGXComboBox*) {
  ++g_popups.nMade;
  return new CountingDropDown;
}

class ComboPopupTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_popups = PopupCounts();
    GXSetCreateDropDownProc(&MakeCountingDropDown);
  }
  void TearDown() override { GXInstallCellControls(); }  // the platform's pop-ups again
};

TEST_F(ComboPopupTest, PlainCombosMakeAPopupPerOpeningTheMultiColumnOneKeepsOne) {
  struct Case {
    WORD nId;
    int nMade, nDeleted;  // after two openings and closings
  } cases[] = {{GX_IDS_CTRL_TEXTFIT, 2, 2}, {GX_IDS_CTRL_TABBED_COMBO, 1, 0}};
  for (const Case& c : cases) {
    g_popups = PopupCounts();
    SetCell(2, 1, c.nId, "", "1\tRed\n2\tGreen");
    auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
    for (int i = 0; i < 2; ++i) {
      SysKey(GX_VK_DOWN);
      ASSERT_TRUE(p->IsDroppedDown());
      Key(GX_VK_ESCAPE);
      EXPECT_FALSE(p->IsDroppedDown());
    }
    EXPECT_EQ(g_popups.nMade, c.nMade) << c.nId;
    EXPECT_EQ(g_popups.nLists, c.nMade) << c.nId;
    EXPECT_EQ(g_popups.nListId, (UINT)c.nId) << c.nId;
    EXPECT_EQ(g_popups.nOpens, 2) << c.nId;
    EXPECT_EQ(g_popups.nCloses, 2) << c.nId;
    EXPECT_EQ(g_popups.nDeleted, c.nDeleted) << c.nId;
    grid.CommitCurrentCell(FALSE);
  }
}

// What the open list reports to the cell's window: its selected line taken or copied, the list closed
// keeping the editing (asked for, or the list had the focus) or ending it, the loss of the focus handed
// to the pop-up to look into; other messages are the window's own.
TEST_F(ComboPopupTest, TheListsReportsReachingTheCellsWindow) {
  struct Case {
    const char* pszName;
    UINT nMessage;
    intptr_t lParam;
    int nListBoxSel;
    BOOL bHoldsFocus;
    BOOL bHandled, bOpen, bActive;
    const char* pszText;
    int nLostFocus;
  } cases[] = {
      {"take the line and close", GXM_LISTSELECT, 0, 2, FALSE, TRUE, FALSE, TRUE, "Banana", 0},
      {"the list window shows none: the combo's own line", GXM_LISTSELECT, 0, -1, FALSE, TRUE, FALSE, TRUE, "Apple", 0},
      {"copy the line, stay open", GXM_LISTSELCHANGE, 0, 1, FALSE, TRUE, TRUE, TRUE, "apricot", 0},
      {"close keeping the editing", GXM_LISTCLOSE, 1, 2, FALSE, TRUE, FALSE, TRUE, "Apple", 0},
      {"close from the focused list", GXM_LISTCLOSE, 0, 2, TRUE, TRUE, FALSE, TRUE, "Apple", 0},
      {"close ending the editing", GXM_LISTCLOSE, 0, 2, FALSE, TRUE, FALSE, FALSE, "Apple", 0},
      {"the focus left the list", GXM_LISTKILLFOCUS, 0, 2, FALSE, TRUE, TRUE, TRUE, "Apple", 1},
      {"not a list's report", GXM_LISTSELECT + 1, 0, 2, FALSE, FALSE, TRUE, TRUE, "Apple", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    SetCell(2, 1, GX_IDS_CTRL_ONEBASED_EX, "1", kFruit);
    auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
    SysKey(GX_VK_DOWN);
    ASSERT_TRUE(p->IsDroppedDown());
    g_popups.nListBoxSel = c.nListBoxSel;
    g_popups.bHoldsFocus = c.bHoldsFocus;
    g_popups.nLostFocus = 0;
    intptr_t result = 7;
    EXPECT_EQ(p->HandleCellWindowMessage(c.nMessage, 0, c.lParam, result) != FALSE, c.bHandled);
    if (c.bHandled) {
      EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(p->IsDroppedDown() != FALSE, c.bOpen);
    EXPECT_EQ(p->IsActive() != FALSE, c.bActive);
    EXPECT_EQ(EditText(p), c.pszText);
    EXPECT_EQ(g_popups.nLostFocus, c.nLostFocus);
    // A loss of the focus posted before the list closed finds it closed: nothing more happens.
    p->ShowDropDown(FALSE);
    EXPECT_TRUE(p->HandleCellWindowMessage(GXM_LISTKILLFOCUS, 0, 0, result));
    EXPECT_EQ(g_popups.nLostFocus, c.nLostFocus);
    grid.CommitCurrentCell(FALSE);
  }
}

// Where the focus goes when the open list loses it decides whether the list closes and whether the
// grid gives up the cell (storing it once).
TEST_F(ComboPopupTest, ListLosingTheFocus) {
  struct Case {
    const char* pszName;
    CGXComboBox::ListFocus where;
    BOOL bOpen, bActive;
    int nStores;
  } cases[] = {
      {"to the cell's window", CGXComboBox::listFocusToCell, FALSE, TRUE, 0},
      {"elsewhere in the grid", CGXComboBox::listFocusInGrid, TRUE, TRUE, 0},
      {"out of the grid", CGXComboBox::listFocusGone, FALSE, FALSE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    SetCell(2, 1, GX_IDS_CTRL_ONEBASED_EX, "1", kFruit);
    auto* p = static_cast<CGXComboBox*>(MakeCurrent(2, 1));
    SysKey(GX_VK_DOWN);
    Key(GX_VK_DOWN);
    ASSERT_EQ(EditText(p), "apricot");
    const int nStores = grid.Count("store");
    p->OnListFocusLost(c.where);
    EXPECT_EQ(p->IsDroppedDown() != FALSE, c.bOpen);
    EXPECT_EQ(p->IsActive() != FALSE, c.bActive);
    EXPECT_EQ(grid.Count("store") - nStores, c.nStores);
    if (c.nStores > 0) {
      EXPECT_EQ(Value(2, 1), "2");
    }
    p->OnListFocusLost(c.where);  // a second report changes nothing
    EXPECT_EQ(grid.Count("store") - nStores, c.nStores);
    grid.CommitCurrentCell(FALSE);
    grid.HandleSetFocus();
  }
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

// --- shared multi-column lists ---------------------------------------------------------------------

TEST_F(ControlTest, SharedListIdsOutOfRangeShareNothing) {
  struct Case {
    const char* pszId;
    int nId;
  } cases[] = {{"7", 7}, {"65535", 65535}, {"0", 0}, {"-3", 0}, {"65536", 0}, {"abc", 0}, {"99999999999999999999", 0}};
  for (const Case& c : cases) {
    CGXStyle style;
    style.SetChoiceText(kColours).SetCustomAttr(GX_IDS_UA_TABLIST_UNIQUEID, c.pszId);
    EXPECT_EQ(CGXTabbedComboBox::UniqueId(style), c.nId) << c.pszId;
    CMapStringToString *pKeys = nullptr, *pTexts = nullptr;
    EXPECT_EQ(CGXTabbedComboBox::GetChoiceListMaps(grid.GetParam(), style, pKeys, pTexts) != FALSE, c.nId > 0)
        << c.pszId;
  }
  // An id beyond the range still shows and stores through the style's own list.
  SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "2", kColours,
          {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}, {GX_IDS_UA_TABLIST_UNIQUEID, "2147483647"}});
  CGXControl* p = MakeCurrent(2, 1);
  EXPECT_EQ(EditText(p), "Green");
  EXPECT_EQ(grid.GetParam()->m_choiceKeyMaps.GetSize(), 65536);  // only the ids in range above
}

TEST_F(ControlTest, SharedListMapsHoldEveryEntryByKeyAndByText) {
  CGXStyle style;
  style.SetChoiceText("Code\tName\n1\tRed\n2\tGreen\n2\tLime\n3\tRed")
      .SetCustomAttr(GX_IDS_UA_TABLIST_TEXTCOL, "1")
      .SetCustomAttr(GX_IDS_UA_TABLIST_TITLES, "1")
      .SetCustomAttr(GX_IDS_UA_TABLIST_UNIQUEID, "4");
  CMapStringToString *pKeys = nullptr, *pTexts = nullptr;
  ASSERT_TRUE(CGXTabbedComboBox::GetChoiceListMaps(grid.GetParam(), style, pKeys, pTexts));
  struct Case {
    BOOL bByText;
    const char* pszName;
    const char* pszLine;  // nullptr: not in the map
  } cases[] = {
      {FALSE, "2", "2\tGreen"},  // the first line of a key, as a look-up along the list finds
      {TRUE, "Red", "1\tRed"},   {TRUE, "Lime", "2\tLime"}, {FALSE, "Code", nullptr},  // the titles are no entry
      {TRUE, "red", nullptr},     // exact names only
  };
  for (const Case& c : cases) {
    CString sLine;
    const BOOL bFound = (c.bByText ? pTexts : pKeys)->Lookup(c.pszName, sLine);
    EXPECT_EQ(bFound != FALSE, c.pszLine != nullptr) << c.pszName;
    if (c.pszLine != nullptr) {
      EXPECT_EQ(std::string(sLine), c.pszLine) << c.pszName;
    }
  }
  // Built once: a style of the same id with another list finds the maps of the first.
  CGXStyle other = style;
  other.SetChoiceText("9\tBlue");
  CMapStringToString *pKeys2 = nullptr, *pTexts2 = nullptr;
  ASSERT_TRUE(CGXTabbedComboBox::GetChoiceListMaps(grid.GetParam(), other, pKeys2, pTexts2));
  EXPECT_EQ(pKeys2, pKeys);
  EXPECT_EQ(pTexts2, pTexts);
}

TEST_F(ControlTest, SharedListMapsAreFreedByIdOrAll) {
  CGXGridParam* pParam = grid.GetParam();
  auto build = [pParam](const char* pszId) {
    CGXStyle style;
    style.SetChoiceText(kColours).SetCustomAttr(GX_IDS_UA_TABLIST_UNIQUEID, pszId);
    CMapStringToString *pKeys = nullptr, *pTexts = nullptr;
    CGXTabbedComboBox::GetChoiceListMaps(pParam, style, pKeys, pTexts);
  };
  auto has = [pParam](int nId) {
    return nId < pParam->m_choiceKeyMaps.GetSize() && pParam->m_choiceKeyMaps[nId] != nullptr &&
           pParam->m_choiceTextMaps[nId] != nullptr;
  };
  struct Case {
    int nFree;
    BOOL bKeeps3, bKeeps5, bCounts;
  } cases[] = {
      {0, TRUE, TRUE, FALSE}, {-2, TRUE, TRUE, FALSE}, {5, TRUE, FALSE, TRUE},
      {9, TRUE, TRUE, TRUE},  // no maps of that id: lists filled before are still filled again
      {-1, FALSE, FALSE, TRUE},
  };
  for (const Case& c : cases) {
    build("3");
    build("5");
    const DWORD nGeneration = pParam->m_nChoiceMapGeneration;
    CGXTabbedComboBox::FreeChoiceListMaps(pParam, c.nFree);
    EXPECT_EQ(has(3) != FALSE, c.bKeeps3) << c.nFree;
    EXPECT_EQ(has(5) != FALSE, c.bKeeps5) << c.nFree;
    EXPECT_EQ(pParam->m_nChoiceMapGeneration != nGeneration, c.bCounts) << c.nFree;
  }
  EXPECT_EQ(pParam->m_choiceKeyMaps.GetSize(), 0);
  CGXTabbedComboBox::FreeChoiceListMaps(nullptr, -1);
}

// A typed beginning of a name that passed validation becomes a name of its line in the shared text map,
// so that the completion finds the line and storing the typed text stores its key.
TEST_F(ControlTest, SharedListTakesAValidatedBeginningAsANameOfItsLine) {
  SetCell(2, 1, GX_IDS_CTRL_TABBED_COMBO, "1", kColours,
          {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}, {GX_IDS_UA_TABLIST_UNIQUEID, "7"}});
  auto* p = static_cast<CGXEditControl*>(MakeCurrent(2, 1));
  Type("g");
  EXPECT_EQ(EditText(p), "Green");
  int a = 0, b = 0;
  p->GetSel(a, b);
  EXPECT_EQ(std::min(a, b), 1);
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CMapStringToString *pKeys = nullptr, *pTexts = nullptr;
  ASSERT_TRUE(CGXTabbedComboBox::GetChoiceListMaps(grid.GetParam(), style, pKeys, pTexts));
  CString sLine;
  EXPECT_TRUE(pTexts->Lookup("g", sLine));
  EXPECT_EQ(std::string(sLine), "2\tGreen");
  // A beginning of no name is refused and named nothing.
  EXPECT_FALSE(p->ValidateText("x"));
  EXPECT_FALSE(pTexts->Lookup("x", sLine));
  // The typed beginning is stored as its line's key.
  p->SetCurrentText("gre");
  ASSERT_TRUE(grid.ChangeCurrentCell(3, 1));
  EXPECT_EQ(Value(2, 1), "2");
  EXPECT_EQ(grid.Count("store 2,1=2"), 1);
  // Another cell sharing the list finds the name too.
  SetCell(4, 1, GX_IDS_CTRL_TABBED_COMBO, "", kColours,
          {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}, {GX_IDS_UA_TABLIST_UNIQUEID, "7"}});
  CGXControl* q = MakeCurrent(4, 1);
  CString s = "gre";
  EXPECT_TRUE(q->ConvertControlTextToValue(s, 4, 1, nullptr));
  EXPECT_EQ(std::string(s), "2");
}

TEST_F(ControlTest, SharedListIsFilledOnceUntilItsMapsAreFreed) {
  const char* const kOther = "Code\tName\n1\tBlue";
  for (ROWCOL r : {2, 3})
    SetCell(r, 1, GX_IDS_CTRL_TABBED_COMBO, "1", r == 2 ? kColours : kOther,
            {{GX_IDS_UA_TABLIST_TEXTCOL, "1"}, {GX_IDS_UA_TABLIST_TITLES, "1"}, {GX_IDS_UA_TABLIST_UNIQUEID, "9"}});
  auto open = [this](ROWCOL r) {
    auto* p = static_cast<CGXComboBox*>(MakeCurrent(r, 1));
    p->ShowDropDown(TRUE);
    const size_t n = p->GetListLines().size();
    p->ShowDropDown(FALSE);
    return n;
  };
  EXPECT_EQ(open(2), 3u);
  EXPECT_EQ(open(3), 3u);  // the list of the id, as it was filled
  CGXTabbedComboBox::FreeChoiceListMaps(grid.GetParam(), 9);
  EXPECT_EQ(open(3), 1u);
  // A new list stored into the bound cell frees the maps built from the old one.
  CGXControl* p = MakeCurrent(3, 1);
  CGXStyle change;
  change.SetChoiceText("Code\tName\n1\tBlue\n2\tGrey");
  ASSERT_TRUE(p->StoreStyle(3, 1, &change, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_EQ(open(3), 2u);
  // A text colour leaves the maps alone.
  p = MakeCurrent(3, 1);
  CGXStyle colour;
  colour.SetTextColor(0x0000FF);
  const DWORD nGeneration = grid.GetParam()->m_nChoiceMapGeneration;
  ASSERT_TRUE(p->StoreStyle(3, 1, &colour, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_EQ(grid.GetParam()->m_nChoiceMapGeneration, nGeneration);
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
