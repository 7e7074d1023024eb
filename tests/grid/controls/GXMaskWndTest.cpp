// The masked edit cell in a real grid window under Wine: it edits in its own window over the cell, and
// keys, clicks and the system clipboard go through the mask (literals skipped, refused characters
// changing nothing, the value stored without literals on Enter and thrown away on Escape).
#include "ControlWindowFixture.h"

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

}  // namespace
