// The masked edit cell in a real grid window under Wine: it edits in its own window over the cell, and
// keys, clicks and the system clipboard go through the mask (literals skipped, refused characters
// changing nothing, the value stored without literals on Enter and thrown away on Escape). The grid's
// find searches the shown text and its Replace All stores values without literals; a press inside the
// selection drags it; a text wider than its window is not right-aligned; a grid that pastes whole
// styles keeps paste and Delete to itself (masked and rich edit cells).
#include "ControlWindowFixture.h"

#include "GXGridState.h"
#include "GXRichEditCtrl.h"

namespace {

const char* const kPhone = "(###) ###-####";

class MaskWindowTest : public ControlWindowTest {
 protected:
  void SetPhone(ROWCOL r, ROWCOL c, const char* pszValue) {
    SetCell(r, c, GX_IDS_CTRL_MASKEDIT, pszValue, nullptr, {{GX_IDS_UA_INPUTMASK, kPhone}});
  }
  // A click in the window at the left edge of one of its characters.
  static void ClickAtChar(HWND hWnd, int nChar) {
    const LRESULT pos = ::SendMessageA(hWnd, EM_POSFROMCHAR, (WPARAM)nChar, 0);
    const LPARAM at = MAKELPARAM(LOWORD(pos) + 1, HIWORD(pos) + 2);
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, at);
    Pump();

  }
  static void PutClipboard(UINT nFormat, const char* psz) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const size_t n = std::strlen(psz) + 1;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(::GlobalLock(h), psz, n);
    ::GlobalUnlock(h);
    ::SetClipboardData(nFormat, h);
    ::CloseClipboard();
  }
  static std::string ClipboardText(UINT nFormat) {
    std::string s;
    if (!::OpenClipboard(nullptr))
      return "(not open)";
    if (HANDLE h = ::GetClipboardData(nFormat)) {
      s = static_cast<const char*>(::GlobalLock(h));
      ::GlobalUnlock(h);
    } else {
      s = "(none)";
    }
    ::CloseClipboard();
    return s;
  }
  static UINT MaskFormat() { return ::RegisterClipboardFormatA("GX_MASKDATA"); }
};

// Typed at the grid and then in the window: digits fill the digit positions over the literals, a
// letter changes nothing and does not beep, a digit with no position ahead beeps; Back and the arrows
// step over the literals; Enter stores the digits alone and the cell draws them through the mask.
TEST_F(MaskWindowTest, TypingGoesThroughTheMaskAndEnterStoresTheValue) {
  SetPhone(2, 1, "9998887777");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("5");  // the first character replaces the value
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(ClassOf(hEdit), "GXEDIT");
  EXPECT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "(5__) ___-____");
  const int nBeeps = grid->m_nHeadlessBeeps;
  WinType(hEdit, "55x1");
  EXPECT_EQ(WindowText(hEdit), "(555) 1__-____");
  EXPECT_EQ(Caret(hEdit), 7);
  EXPECT_EQ(grid->m_nHeadlessBeeps, nBeeps);
  WinKey(hEdit, VK_BACK, '\b');
  WinKey(hEdit, VK_BACK, '\b');  // steps back over ") "
  EXPECT_EQ(WindowText(hEdit), "(55_) ___-____");
  EXPECT_EQ(Caret(hEdit), 3);
  WinKey(hEdit, VK_LEFT);
  WinKey(hEdit, VK_LEFT);
  WinKey(hEdit, VK_LEFT);  // nothing before the first digit: the caret stays, the cell too
  EXPECT_EQ(Caret(hEdit), 1);
  EXPECT_EQ(Current(), "2,1");
  WinKey(hEdit, VK_END);
  WinType(hEdit, "51234567");
  EXPECT_EQ(WindowText(hEdit), "(555) 123-4567");
  WinType(hEdit, "8");
  EXPECT_EQ(WindowText(hEdit), "(555) 123-4567");
  EXPECT_EQ(grid->m_nHeadlessBeeps, nBeeps + 1);
  WinKey(hEdit, VK_HOME);
  WinKey(hEdit, VK_RIGHT);
  WinKey(hEdit, VK_RIGHT);
  WinKey(hEdit, VK_RIGHT);  // over ") " to the fourth digit
  EXPECT_EQ(Caret(hEdit), 6);
  WinKey(hEdit, VK_DELETE);
  EXPECT_EQ(WindowText(hEdit), "(555) 234-567_");
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), "555234567");
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  CString sShown;
  CGXStyle style;
  grid->ComposeStyleRowCol(2, 1, style);
  ASSERT_TRUE(grid->GetRegisteredControl(style)->GetControlText(sShown, 2, 1, nullptr, style));
  EXPECT_EQ(std::string(sShown), "(555) 234-567_");
}

// Escape throws the typed characters away: the stored value stays and the window goes.
TEST_F(MaskWindowTest, EscapeCancels) {
  SetPhone(2, 1, "9998887777");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("12");
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  EXPECT_EQ(WindowText(hEdit), "(12_) ___-____");
  const int nStores = grid->nStores;
  WinKey(hEdit, VK_ESCAPE, 27);
  EXPECT_EQ(Value(2, 1), "9998887777");
  EXPECT_EQ(grid->nStores, nStores);
  EXPECT_FALSE(::IsWindowVisible(hEdit));
  EXPECT_EQ(Current(), "2,1");
}

// A click on a character starts editing with the caret there, a click on a literal or into the
// prompts puts it on the next editable position or behind the typed digits; typing goes in there.
// The shown text stays on one line even where the style wraps text.
TEST_F(MaskWindowTest, ClicksPutTheCaretOffTheLiterals) {
  SetPhone(2, 1, "5551");
  CGXStyle wrap;
  wrap.SetWrapText(TRUE);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 1, 2, 1), wrap));
  const CRect cell = CellRect(2, 1);
  Click(CPoint(cell.left + 3, cell.CenterPoint().y));  // on "(": makes the cell current and edits it
  EXPECT_EQ(Current(), "2,1");
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_TRUE(::IsWindowVisible(hEdit));
  EXPECT_EQ(WindowText(hEdit), "(555) 1__-____");
  EXPECT_EQ(::SendMessageA(hEdit, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(Caret(hEdit), 1);
  ClickAtChar(hEdit, 4);  // on ")"
  EXPECT_EQ(Caret(hEdit), 6);
  ClickAtChar(hEdit, 11);  // among the prompts
  EXPECT_EQ(Caret(hEdit), 7);
  WinType(hEdit, "2");
  EXPECT_EQ(WindowText(hEdit), "(555) 12_-____");
  ClickAtChar(hEdit, 2);
  WinType(hEdit, "0");
  EXPECT_EQ(WindowText(hEdit), "(505) 512-____");
  WinKey(hEdit, VK_TAB, '\t');
  EXPECT_EQ(Value(2, 1), "505512");
}

// Copy puts the selected digits (all of them when the cell is not edited) on the system clipboard as
// "GX_MASKDATA" and the shown text as CF_TEXT; Ctrl+V in another cell takes the digits as input, and a
// plain text of another program is taken as a shown text or as input; what fits neither changes
// nothing. Cut empties the positions.
TEST_F(MaskWindowTest, CopyCutAndPasteThroughTheSystemClipboard) {
  SetPhone(2, 1, "5551234567");
  SetPhone(3, 1, "");
  // The current cell, not being edited, copies its whole value and its shown text.
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  ASSERT_TRUE(grid->GetActiveCellControl()->Copy());
  EXPECT_EQ(ClipboardText(MaskFormat()), "5551234567");
  EXPECT_EQ(ClipboardText(CF_TEXT), "(555) 123-4567");
  grid->SendMessage(WM_KEYDOWN, VK_END, 1);  // edits with the caret at the end
  Pump();
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  auto* pCell = static_cast<CGXMaskControl*>(grid->GetActiveCellControl());
  pCell->SetSel(6, 13);
  WinKey(hEdit, 'C', 3);
  EXPECT_EQ(ClipboardText(MaskFormat()), "123456");
  EXPECT_EQ(ClipboardText(CF_TEXT), "123-456");
  WinKey(hEdit, VK_ESCAPE, 27);

  ASSERT_TRUE(grid->ChangeCurrentCell(3, 1));
  Type("9");
  hEdit = CellWindow();
  WinKey(hEdit, 'V', 22);
  EXPECT_EQ(WindowText(hEdit), "(912) 345-6___");
  struct Case {
    const char* pszText;
    const char* pszShown;
  } cases[] = {{"(111) 222-3333", "(111) 222-3333"},
               {"4445556666", "(444) 555-6666"},
               {"12ab", "(12_) ___-____"},
               {"ab", "(12_) ___-____"}};
  for (const Case& c : cases) {
    PutClipboard(CF_TEXT, c.pszText);
    if (std::string(c.pszText) != "ab")
      pCell->SetSel(0, 14);  // one control serves every masked cell of the grid
    ::SendMessageA(hEdit, WM_PASTE, 0, 0);  // the window's own paste command
    Pump();
    EXPECT_EQ(WindowText(hEdit), c.pszShown) << c.pszText;
  }
  pCell->SetSel(1, 3);
  WinKey(hEdit, 'X', 24);
  EXPECT_EQ(ClipboardText(MaskFormat()), "12");
  EXPECT_EQ(WindowText(hEdit), "(___) ___-____");
  WinKey(hEdit, 'V', 22);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(3, 1), "12");
}

// A paste takes the clipboard's text only when there is one: an empty clipboard leaves the cell's
// text. A clipboard that another window holds open is read and left open for it; one the cell opened
// itself is closed again.
TEST_F(MaskWindowTest, PasteReadsTheClipboardOnlyWhenItHoldsTextAndClosesOnlyWhatItOpened) {
  SetPhone(2, 1, "5551234567");
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->SendMessage(WM_KEYDOWN, VK_END, 1);
  Pump();
  HWND hEdit = CellWindow();
  ASSERT_EQ(::GetFocus(), hEdit);
  auto* pCell = static_cast<CGXMaskControl*>(grid->GetActiveCellControl());
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  pCell->SetSel(0, 14);
  ::SendMessageA(hEdit, WM_PASTE, 0, 0);
  Pump();
  EXPECT_EQ(WindowText(hEdit), "(555) 123-4567");
  EXPECT_EQ(::GetOpenClipboardWindow(), nullptr);

  PutClipboard(CF_TEXT, "4445556666");
  ASSERT_TRUE(::OpenClipboard(m_hOther));
  pCell->SetSel(0, 14);
  ::SendMessageA(hEdit, WM_PASTE, 0, 0);
  Pump();
  EXPECT_EQ(::GetOpenClipboardWindow(), m_hOther);
  ::CloseClipboard();
  EXPECT_EQ(WindowText(hEdit), "(444) 555-6666");

  PutClipboard(CF_TEXT, "(111) 222-3333");
  pCell->SetSel(0, 14);
  ::SendMessageA(hEdit, WM_PASTE, 0, 0);
  Pump();
  EXPECT_EQ(WindowText(hEdit), "(111) 222-3333");
  EXPECT_EQ(::GetOpenClipboardWindow(), nullptr);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), "1112223333");
}

// The grid's find searches the shown text, literals included, and edits the cell it finds with the hit
// selected; searching on moves past that hit. Replace All replaces in the shown texts through the mask
// and stores the values without literals; a literal alone is never replaced.
TEST_F(MaskWindowTest, FindAndReplaceAllGoThroughTheShownText) {
  grid->AttachFindReplaceImp();
  SetPhone(2, 1, "5551234567");
  SetPhone(3, 1, "5559876543");
  SetPhone(4, 1, "1235550000");
  ASSERT_TRUE(grid->ChangeCurrentCell(1, 1));
  ASSERT_TRUE(grid->FindNext(") 9", TRUE, FALSE));
  EXPECT_EQ(Current(), "3,1");
  auto* pCell = static_cast<CGXMaskControl*>(grid->GetActiveCellControl());
  ASSERT_TRUE(pCell->IsActive());
  int a = 0, b = 0;
  pCell->GetSel(a, b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 7);
  Pump();
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_EQ(WindowText(hEdit), "(555) 987-6543");
  EXPECT_EQ((DWORD)::SendMessageA(hEdit, EM_GETSEL, 0, 0), (DWORD)MAKELONG(4, 7));
  ASSERT_TRUE(grid->FindNext("6", TRUE, FALSE));  // further on in the same cell
  EXPECT_EQ(Current(), "3,1");
  EXPECT_EQ((DWORD)::SendMessageA(hEdit, EM_GETSEL, 0, 0), (DWORD)MAKELONG(10, 11));
  ASSERT_TRUE(grid->FindNext("55", TRUE, FALSE));  // (3,1) has "55" only before the hit
  EXPECT_EQ(Current(), "4,1");
  pCell->GetSel(a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 8);
  WinKey(CellWindow(), VK_ESCAPE, 27);
  EXPECT_EQ(Value(4, 1), "1235550000");

  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->ReplaceAll("(555)", "(777)", FALSE);
  EXPECT_EQ(Value(2, 1), "7771234567");
  EXPECT_EQ(Value(3, 1), "7779876543");
  EXPECT_EQ(Value(4, 1), "1235550000");
  const int nStores = grid->nStores;
  grid->ReplaceAll("-", "", FALSE);
  EXPECT_EQ(Value(2, 1), "7771234567");
  EXPECT_EQ(Value(4, 1), "1235550000");
  EXPECT_EQ(grid->nStores, nStores) << "no cell was stored again";
}

// A grid that records the drags of its cells and what the cell's window showed selected meanwhile.
class MaskDragGridWnd : public CountingGridWnd {
 public:
  BOOL StartDragCells(ROWCOL nRow, ROWCOL nCol) override {
    ++nDrags;
    nDragRow = nRow, nDragCol = nCol;
    HWND hEdit = static_cast<HWND>(GetActiveCellControl()->GetWnd());
    dwSel = (DWORD)::SendMessageA(hEdit, EM_GETSEL, 0, 0);
    return bDragRuns;
  }
  int nDrags = 0;
  ROWCOL nDragRow = 0, nDragCol = 0;
  DWORD dwSel = 0;
  BOOL bDragRuns = TRUE;
};

class MaskDragTest : public MaskWindowTest {
 protected:
  void SetUp() override {
    MaskWindowTest::SetUp();
    pDragGrid = new MaskDragGridWnd;
    ASSERT_NO_FATAL_FAILURE(UseGrid(pDragGrid));
  }
  // Edits (2,1) with positions 1 to 9 selected: "555) 123".
  HWND EditSelected() {
    SetPhone(2, 1, "5551234567");
    EXPECT_TRUE(grid->ChangeCurrentCell(2, 1));
    grid->SendMessage(WM_KEYDOWN, VK_END, 1);
    Pump();
    auto* pCell = static_cast<CGXMaskControl*>(grid->GetActiveCellControl());
    pCell->SetSel(1, 9);
    pCell->GetEditWindow()->Update();
    return CellWindow();
  }
  static LPARAM AtChar(HWND hWnd, int nChar) {
    const LRESULT pos = ::SendMessageA(hWnd, EM_POSFROMCHAR, (WPARAM)nChar, 0);
    return MAKELPARAM(LOWORD(pos) + 1, HIWORD(pos) + 2);
  }
  static DWORD Selection(HWND hWnd) { return (DWORD)::SendMessageA(hWnd, EM_GETSEL, 0, 0); }

  MaskDragGridWnd* pDragGrid = nullptr;  // owned by the fixture's grid
};

// A press inside the selection drags it as it stands; afterwards the caret goes where the press was, off
// the literals, and the mouse is not held for selecting. A press outside it starts no drag.
TEST_F(MaskDragTest, APressInsideTheSelectionDragsIt) {
  HWND hEdit = EditSelected();
  ASSERT_NE(hEdit, nullptr);
  ASSERT_EQ(Selection(hEdit), (DWORD)MAKELONG(1, 9));
  const LPARAM at = AtChar(hEdit, 5);  // the blank behind ")"
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ASSERT_EQ(pDragGrid->nDrags, 1);
  EXPECT_EQ(pDragGrid->nDragRow, 2u);
  EXPECT_EQ(pDragGrid->nDragCol, 1u);
  EXPECT_EQ(pDragGrid->dwSel, (DWORD)MAKELONG(1, 9));
  EXPECT_EQ(Caret(hEdit), 6);
  EXPECT_EQ(Selection(hEdit), (DWORD)MAKELONG(6, 6));
  EXPECT_NE(::GetCapture(), hEdit);
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Selection(hEdit), (DWORD)MAKELONG(6, 6));

  ::SendMessageA(hEdit, EM_SETSEL, 1, 4);
  const LPARAM outside = AtChar(hEdit, 11);
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, outside);
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, outside);
  EXPECT_EQ(pDragGrid->nDrags, 1);
  WinKey(hEdit, VK_ESCAPE, 27);
  EXPECT_EQ(Value(2, 1), "5551234567");
}

// When no drag runs, the press is an ordinary one: the window puts the caret under it and holds the
// mouse for selecting.
TEST_F(MaskDragTest, WithoutADragThePressIsTheWindows) {
  pDragGrid->bDragRuns = FALSE;
  HWND hEdit = EditSelected();
  ASSERT_NE(hEdit, nullptr);
  const LPARAM at = AtChar(hEdit, 7);
  ::SendMessageA(hEdit, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(pDragGrid->nDrags, 1);
  EXPECT_EQ(::GetCapture(), hEdit);
  ::SendMessageA(hEdit, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Selection(hEdit), (DWORD)MAKELONG(7, 7));
  WinKey(hEdit, VK_ESCAPE, 27);
}

// A right-aligned cell edits right-aligned while its text fits the window; once the text is wider, the
// window shows it from the left, with every typed character kept.
TEST_F(MaskWindowTest, ATextWiderThanItsWindowIsNotRightAligned) {
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_MASKEDIT).SetHAlign(2);
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(2, 1, 2, 1), style));
  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  Type("a");
  Pump();
  HWND hEdit = CellWindow();
  ASSERT_NE(hEdit, nullptr);
  EXPECT_NE(::GetWindowLongA(hEdit, GWL_STYLE) & ES_RIGHT, 0);
  std::string sTyped = "a";
  RECT rc;
  ::GetClientRect(hEdit, &rc);
  while (sTyped.size() < 200 && (::GetWindowLongA(CellWindow(), GWL_STYLE) & ES_RIGHT) != 0) {
    WinType(CellWindow(), "w");
    sTyped += "w";
  }
  hEdit = CellWindow();
  EXPECT_EQ(::GetWindowLongA(hEdit, GWL_STYLE) & ES_RIGHT, 0);
  EXPECT_EQ(WindowText(hEdit), sTyped);
  EXPECT_GT(sTyped.size(), 3u);
  EXPECT_EQ(::GetFocus(), hEdit);
  // It turned when the text no longer left room for an average character, not before.
  HDC hdc = ::GetDC(hEdit);
  HGDIOBJ hOld = ::SelectObject(hdc, (HGDIOBJ)::SendMessageA(hEdit, WM_GETFONT, 0, 0));
  TEXTMETRICA tm;
  ::GetTextMetricsA(hdc, &tm);
  SIZE before, now;
  ::GetTextExtentPoint32A(hdc, sTyped.c_str(), (int)sTyped.size() - 1, &before);
  ::GetTextExtentPoint32A(hdc, sTyped.c_str(), (int)sTyped.size(), &now);
  ::SelectObject(hdc, hOld);
  ::ReleaseDC(hEdit, hdc);
  EXPECT_LE(before.cx, rc.right - tm.tmAveCharWidth);
  EXPECT_GT(now.cx, rc.right - tm.tmAveCharWidth);
  WinKey(hEdit, VK_RETURN, '\r');
  EXPECT_EQ(Value(2, 1), sTyped);
}

// While the grid pastes whole styles and they are on the clipboard, a masked cell being edited does not
// paste the text beside them, and Delete on a masked or rich edit cell that is not being edited is left
// to the grid; with the switch off both cells do as usual.
TEST_F(MaskWindowTest, AGridThatPastesStylesKeepsPasteAndDeleteToItself) {
  const UINT nStyles = GXGetAppState()->m_nStylesClipboardFormat;
  ASSERT_NE(nStyles, 0u);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  for (UINT nFormat : {(UINT)CF_TEXT, nStyles}) {
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(::GlobalLock(h), "111", 4);
    ::GlobalUnlock(h);
    ::SetClipboardData(nFormat, h);
  }
  ::CloseClipboard();
  SetPhone(2, 1, "5551234567");
  CGXStyle rich;
  rich.SetControl(GX_IDS_CTRL_RICHEDIT).SetValue("kept");
  ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(3, 1, 3, 1), rich));
  grid->GetParam()->m_bPasteStyles = TRUE;

  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->SendMessage(WM_KEYDOWN, VK_END, 1);
  Pump();
  auto* pMask = static_cast<CGXMaskControl*>(grid->GetActiveCellControl());
  pMask->SetSel(0, 14);
  HWND hEdit = CellWindow();
  WinKey(hEdit, 'V', 22);
  EXPECT_EQ(WindowText(hEdit), "(555) 123-4567");
  EXPECT_FALSE(pMask->Paste());
  WinKey(hEdit, VK_ESCAPE, 27);
  EXPECT_FALSE(pMask->KeyDown(VK_DELETE, 1, 0));
  EXPECT_FALSE(pMask->IsActive());

  ASSERT_TRUE(grid->ChangeCurrentCell(3, 1));
  CGXControl* pRich = grid->GetActiveCellControl();
  EXPECT_FALSE(pRich->Paste());
  EXPECT_FALSE(pRich->CanPaste());
  EXPECT_FALSE(pRich->KeyDown(VK_DELETE, 1, 0));
  EXPECT_FALSE(pRich->IsActive());
  grid->GetParam()->m_bPasteStyles = FALSE;
  EXPECT_TRUE(pRich->KeyDown(VK_DELETE, 1, 0));
  EXPECT_TRUE(pRich->IsActive());
  Key(VK_ESCAPE);

  ASSERT_TRUE(grid->ChangeCurrentCell(2, 1));
  grid->SendMessage(WM_KEYDOWN, VK_END, 1);
  Pump();
  pMask->SetSel(0, 14);
  hEdit = CellWindow();
  WinKey(hEdit, 'V', 22);
  EXPECT_EQ(WindowText(hEdit), "(111) ___-____");
  WinKey(hEdit, VK_ESCAPE, 27);
}

}  // namespace
