// The cell control base: validation against a cell's minimum and maximum with its warning text, choice
// list look-ups, the stored value's conversion and maximum length, double-byte characters, class records
// and the factory's controls by id.
#include "ControlTestSupport.h"

#include "GXControlFactory.h"
#include "GXStylesMap.h"
#include "GridTestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

TEST_F(ControlTest, ValidationRefusesOutOfRangeValuesWithTheWarningText) {
  struct Case {
    const char* pszMin;
    const char* pszMax;
    const char* pszText;
    bool bValid;
  } cases[] = {
      {"10", "20", "15", true},   {"10", "20", "9.5", false}, {"10", "20", "21", false},
      {"10", "", "abc", false},   // text that is no number counts as 0
      {"10", "20", "", true},     // an empty text is not range-checked
      {"", "20", "-5", true},     {"", "", "anything", true}, {"10", "20", "20", true},
  };
  for (const Case& c : cases) {
    SetCell(2, 2, GX_IDS_CTRL_EDIT, "12", nullptr,
            {{GX_IDS_UA_VALID_MIN, c.pszMin}, {GX_IDS_UA_VALID_MAX, c.pszMax}, {GX_IDS_UA_VALID_MSG, "Out of range"}});
    CGXControl* p = MakeCurrent(2, 2);
    ASSERT_NE(p, nullptr);
    grid.SetWarningText(nullptr);
    p->SetCurrentText(c.pszText);
    EXPECT_EQ(p->ValidateInput() != FALSE, c.bValid) << c.pszMin << ".." << c.pszMax << " " << c.pszText;
    EXPECT_EQ(std::string(grid.Warning()), c.bValid ? "" : "Out of range") << c.pszText;
    grid.CommitCurrentCell(FALSE);
  }
}

TEST_F(ControlTest, LeavingAnOutOfRangeCellKeepsItCurrentWithItsText) {
  SetCell(2, 2, GX_IDS_CTRL_EDIT, "12", nullptr, {{GX_IDS_UA_VALID_MAX, "20"}, {GX_IDS_UA_VALID_MSG, "Too big"}});
  MakeCurrent(2, 2);
  Type("99");
  EXPECT_FALSE(grid.ChangeCurrentCell(3, 2));
  ROWCOL r = 0, c = 0;
  ASSERT_TRUE(grid.GetActiveCell(r, c));
  EXPECT_EQ(RecordingGrid::Rc(r, c), "2,2");
  EXPECT_EQ(EditText(grid.GetActiveCellControl()), "99");
  EXPECT_EQ(Value(2, 2), "12");
  EXPECT_EQ(std::string(grid.m_sLastMessageBox), "Too big");
}

TEST_F(ControlTest, ChoiceListLookups) {
  CGXControl& base = *grid.GetRegisteredControl(CGXStyle().SetControl(GX_IDS_CTRL_EDIT));
  struct Find {
    const char* pszList;
    const char* pszText;
    BOOL bExact;
    int nIndex;
    const char* pszFound;
  } finds[] = {
      {"Abc\nab", "ab", FALSE, 1, "ab"},  // an equal line wins over an earlier prefix
      {"Abc\nabd", "ab", FALSE, 0, "Abc"},
      {"Abc\nabd", "ab", TRUE, -1, ""},
      {"one\r\ntwo\rthree", "THREE", TRUE, 2, "three"},
      {"one\ntwo", "", FALSE, -1, ""},
      {"", "x", FALSE, -1, ""},
  };
  for (const Find& f : finds) {
    CString s;
    EXPECT_EQ(base.FindChoiceListItem(s, f.pszText, f.pszList, f.bExact), f.nIndex) << f.pszList << "/" << f.pszText;
    EXPECT_EQ(std::string(s), f.pszFound);
  }
  struct Item {
    const char* pszList;
    int nIndex;
    BOOL bFound;
    const char* pszItem;
  } items[] = {{"a\nb", 3, FALSE, ""}, {"a\nb", 1, TRUE, "b"}, {"a\r\n\r\nc", 1, TRUE, ""},
               {"a\r\n\r\nc", 2, TRUE, "c"}, {"a", -1, FALSE, ""}, {nullptr, 0, FALSE, ""}};
  for (const Item& i : items) {
    CString s = "junk";
    EXPECT_EQ(base.GetChoiceListItem(s, i.pszList, i.nIndex), i.bFound) << i.nIndex;
    EXPECT_EQ(std::string(s), i.pszItem);
  }
}

TEST_F(ControlTest, SetControlTextCutsToTheMaximumLengthAndRespectsReadOnly) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_EDIT).SetMaxLength(5);
  grid.SetStyleRange(CGXCellRange(1, 1, 1, 2), style);
  CGXControl& edit = *grid.GetRegisteredControl(style);
  EXPECT_TRUE(edit.SetControlText(1, 1, "123456"));
  EXPECT_EQ(Value(1, 1), "12345");
  CGXStyle ro;
  ro.SetReadOnly(TRUE);
  grid.SetStyleRange(CGXCellRange(1, 2, 1, 2), ro);
  EXPECT_FALSE(edit.SetControlText(1, 2, "x"));
  EXPECT_EQ(Value(1, 2), "");
}

BOOL FakeLeadByte(BYTE c) { return c >= 0x81 && c <= 0x9F; }

// Records what reaches the character operations.
class CharRecorder : public CGXControl {
 public:
  explicit CharRecorder(CGXGridCore* pGrid) : CGXControl(pGrid) {}
  BOOL Char(UINT nChar, UINT, UINT) override {
    calls.push_back("char " + std::to_string(nChar));
    return TRUE;
  }
  BOOL CharString(const CString& s, UINT, UINT) override {
    calls.push_back("string " + std::to_string(s.GetLength()));
    return TRUE;
  }
  std::vector<std::string> calls;
};

TEST_F(ControlTest, ADoubleByteCharacterReachesCharStringOnce) {
  GXSetIsLeadByteProc(&FakeLeadByte);
  CharRecorder rec(&grid);
  EXPECT_TRUE(rec.ProcessKeys(0x102, 0x88, 1, 0));  // the lead byte is swallowed
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(rec.ProcessKeys(0x102, 0x40, 1, 0));
  EXPECT_TRUE(rec.ProcessKeys(0x102, 'a', 1, 0));
  GXSetIsLeadByteProc(nullptr);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"string 2", "char 97"}));
  EXPECT_FALSE(rec.ProcessKeys(0x200, 0, 1, 0));  // not a key message
}

// A windowless cell that takes no click: the engine starts its editing itself.
class PlainEditable : public CGXControl {
 public:
  explicit PlainEditable(CGXGridCore* pGrid) : CGXControl(pGrid) {}
  void SetActive(BOOL b) override { bActive = b; }
  BOOL IsActive() const override { return bActive; }
  BOOL bActive = FALSE;
};

// A double click that the current cell's control does not take is pressed again through the engine;
// that press starts editing only when the activation flags let a double click.
TEST_F(ControlTest, ADoubleClickNobodyTakesStartsEditingOnlyWithItsFlag) {
  const WORD kId = 60010;
  auto* pCell = new PlainEditable(&grid);
  grid.RegisterControl(kId, pCell);
  CGXStyle style;
  style.SetControl(kId);
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), style));
  const CPoint inCell(150, 44);
  struct Case {
    WORD nActivate;
    BOOL bActive;
  } cases[] = {{0, FALSE}, {1, FALSE}, {2, FALSE}, {8, TRUE}, {1 | 8, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nActivate);
    grid.GetParam()->m_nActivateFlags = c.nActivate;
    ASSERT_TRUE(grid.ChangeCurrentCell(3, 1));
    ASSERT_TRUE(grid.ChangeCurrentCell(2, 1));
    ASSERT_EQ(grid.GetActiveCellControl(), pCell);
    pCell->bActive = FALSE;
    grid.HandleLeftButtonDblClk(0, inCell);
    grid.HandleLeftButtonUp(0, inCell);
    EXPECT_EQ(pCell->bActive, c.bActive);
  }
}

TEST_F(ControlTest, TheFactoryMakesEachControlByItsId) {
  struct Case {
    WORD nId;
    const char* pszClass;
  } cases[] = {
      {52512, "CGXEditControl"}, {52513, "CGXStatic"},        {52514, "CGXPushbutton"},
      {52515, "CGXRadioButton"}, {52524, "CGXRadioButton"},   {52516, "CGXCheckBox"},
      {52523, "CGXCheckBox"},    {52517, "CGXComboBox"},      {52525, "CGXComboBox"},
      {52531, "CGXComboBox"},    {52518, "CGXHotSpotEdit"},   {52519, "CGXSpinEdit"},
      {52520, "CGXHeader"},      {52521, "CGXVScrollEdit"},   {52536, "CGXProgressCtrl"},
      {52537, "CGXPasswordControl"}, {52541, "CGXTabbedComboBox"}, {20128, "CGXDaoBitmap"},
      {20130, "CGXCheckBoxEx"},  {20131, "CGXCheckBoxEx"},    {20136, "CGXRadioButtonEx"},
      {20137, "CGXRadioButtonEx"}, {52530, "CGXEditControl"}, {4711, "CGXEditControl"},
  };
  for (const Case& c : cases) {
    CGXControl* p = grid.GetRegisteredControl(CGXStyle().SetControl(c.nId));
    ASSERT_NE(p, nullptr) << c.nId;
    EXPECT_STREQ(p->GetRuntimeClass()->pszName, c.pszClass) << c.nId;
  }
  CGXControl* pSpin = grid.GetRegisteredControl(CGXStyle().SetControl(52519));
  EXPECT_TRUE(pSpin->IsKindOf(&CGXStatic::classCGXStatic));
  EXPECT_TRUE(pSpin->IsKindOf(&CGXControl::classCGXControl));
  EXPECT_FALSE(pSpin->IsKindOf(&CGXCheckBox::classCGXCheckBox));
  // The factory gives a tip decider to the controls that show text; without one the kind is none.
  EXPECT_EQ(pSpin->GetCellTipKind(1, 1, CGXStyle()), 1);
  CGXControl* pCheck = grid.GetRegisteredControl(CGXStyle().SetControl(52516));
  EXPECT_EQ(pCheck->GetCellTip(), nullptr);
  EXPECT_EQ(pCheck->GetCellTipKind(1, 1, CGXStyle()), 0x7FFFFFFF);
}

#ifndef _WIN32
// Every attribute has a name in the string table.
int AnyAttributeName(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
  return std::snprintf(lpszBuf, nMaxBuf, "Attribute %u", nID);
}
#endif

TEST_F(ControlTest, EveryControlsAttributesAreRegistered) {
  CGXStylesMap map;
#ifndef _WIN32
  AfxSetLoadStringProc(&AnyAttributeName);
#endif
  GXRegisterCellControlAttributes(&map);
#ifndef _WIN32
  AfxSetLoadStringProc(&GridTestLoadString);
#endif
  for (WORD nId : {51011, 51012, 51013, 52570, 51019, 51020, 51014, 51015, 51016, 51021, 51025, 51026, 51027,
                   51057, 52568, 52569, 51028, 51029, 51030, 51031, 51033}) {
    void* p = nullptr;
    EXPECT_TRUE(map.GetCustomAttrMap().Lookup(nId, p)) << nId;
  }
}

}  // namespace

// The current cell's frame comes from its control, as the properties' "Current Cell." choice and the
// parameter's switches say: inverted strips of one or two pixels, solid black sides of one or two, or
// none; none at all while switched off, or while the grid lacks the focus in the focus-only mode.
TEST_F(ControlTest, TheCurrentCellFrameFollowsTheChoiceAndTheSwitches) {
  CGXControl* pControl = MakeCurrent(2, 2);
  ASSERT_NE(pControl, nullptr);
  CGXGridParam* pParam = grid.GetParam();
  CGXProperties* pProps = pParam->GetProperties();
  // The choice texts may be missing from a test's string table: name them.
  const char* kTexts[5] = {"Invert Thin.", "Invert Thick.", "Thin Border.", "Thick Border.", "No Border."};
  for (int i = 0; i < 5; ++i)
    pProps->m_sFrameTexts[i] = kTexts[i];
  grid.HandleSetFocus();
  const CRect cell(10, 20, 60, 40);
  const struct {
    const char* choice;
    BOOL bHidden;
    WORD nMode;
    BOOL bFocus;
    int nInverts;  // strips inverted
    int nWidth;    // thickness of the left strip, inverted or filled
    int nFills;    // black strips filled
  } kCases[] = {
      {"Invert Thin.", FALSE, 2, TRUE, 4, 1, 0},  {"Invert Thick.", FALSE, 2, TRUE, 4, 2, 0},
      {"Thin Border.", FALSE, 2, TRUE, 0, 1, 4},  {"Thick Border.", FALSE, 2, TRUE, 0, 2, 4},
      {"No Border.", FALSE, 2, TRUE, 0, 0, 0},    {"Something else", FALSE, 2, TRUE, 4, 1, 0},
      {"Invert Thin.", TRUE, 2, TRUE, 0, 0, 0},   {"Invert Thin.", FALSE, 2, FALSE, 0, 0, 0},
      {"Invert Thin.", FALSE, 0, FALSE, 4, 1, 0}, {"Invert Thin.", FALSE, 1, TRUE, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    CGXStyle choice(pProps->GetUserProperty(kCurrentCellFramePropertyId));
    choice.SetValue(c.choice);
    pProps->AddUserProperty(kCurrentCellFramePropertyId, choice);
    pParam->m_bHideCurrentCellFrame = c.bHidden;
    pParam->m_nCurrentCellFrameMode = c.nMode;
    if (c.bFocus)
      grid.HandleSetFocus();
    else
      grid.HandleKillFocus(FALSE);
    RecordingSurface surface;
    pControl->DrawCurrentCellFrame(surface, cell);
    const std::string what = std::string(c.choice) + " mode " + std::to_string(c.nMode);
    ASSERT_EQ((int)surface.inverts.size(), c.nInverts) << what;
    ASSERT_EQ((int)surface.fills.size(), c.nFills) << what;
    if (c.nInverts > 0) {
      // Four strips along the edges that together cover the frame once.
      int nArea = 0;
      for (const CRect& r : surface.inverts)
        nArea += r.Width() * r.Height();
      EXPECT_EQ(nArea, cell.Width() * cell.Height() - (cell.Width() - 2 * c.nWidth) * (cell.Height() - 2 * c.nWidth))
          << what;
      EXPECT_EQ(surface.inverts[0], CRect(10, 20, 10 + c.nWidth, 40)) << what;
    }
    for (const auto& f : surface.fills)
      EXPECT_EQ(f.rgb, 0u) << what;
    if (c.nFills > 0) {
      EXPECT_EQ(surface.fills[2].rect, CRect(10, 20, 10 + c.nWidth, 40)) << what;
    }
  }
}

// A push button shows no frame; a header shows a dotted focus rectangle: every other pixel of its
// edges inverted, no two of them side by side.
TEST_F(ControlTest, APushButtonHasNoFrameAndAHeaderAFocusRectangle) {
  grid.HandleSetFocus();
  const CRect frame(0, 0, 30, 20);
  const struct {
    WORD nControl;
    size_t nInverts;
  } kCases[] = {{GX_IDS_CTRL_PUSHBTN, 0}, {52520 /* header */, (2 * 30 + 2 * 18) / 2}};
  for (const auto& c : kCases) {
    SetCell(3, 3, c.nControl, "x");
    CGXControl* pControl = MakeCurrent(3, 3);
    ASSERT_NE(pControl, nullptr);
    RecordingSurface surface;
    pControl->DrawCurrentCellFrame(surface, frame);
    EXPECT_EQ(surface.inverts.size(), c.nInverts) << c.nControl;
    for (const CRect& r : surface.inverts) {
      EXPECT_TRUE(r.Width() == 1 && r.Height() == 1) << c.nControl;
      EXPECT_TRUE(r.left == 0 || r.top == 0 || r.right == 30 || r.bottom == 20) << r.left << "," << r.top;
      for (const CRect& s : surface.inverts)
        EXPECT_NE(std::abs(s.left - r.left) + std::abs(s.top - r.top), 1) << r.left << "," << r.top;
    }
    ASSERT_TRUE(grid.ChangeCurrentCell(1, 1));
  }
}
