// The clipboard commands against the real clipboard under Wine: a block copied in one grid window
// is pasted into another grid and into a plain edit control, text another program put there is
// pasted into a grid, a plain Win32 reader sees the copied CF_TEXT, and the direct copy inside one
// grid gives way once another program replaced the clipboard.
#include <windows.h>

#include "GXCutPasteImp.h"
#include "GXEditStandIn.h"
#include "GXExchangeFeatures.h"
#include "GXGridWnd.h"

#include "FeatureTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

CGXCellRange Cell(ROWCOL r, ROWCOL c) { return CGXCellRange(r, c, r, c); }

// What any program reads as CF_TEXT, or "<none>".
std::string ReadClipboardText() {
  for (int i = 0; i < 50 && !::OpenClipboard(nullptr); ++i)
    ::Sleep(20);
  std::string s = "<none>";
  if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(::GlobalLock(h))) {
      s.assign(p, strnlen(p, ::GlobalSize(h)));
      ::GlobalUnlock(h);
    }
  }
  ::CloseClipboard();
  return s;
}

// What another program does: empties the clipboard and puts only text there.
void WriteClipboardText(const std::string& text) {
  for (int i = 0; i < 50 && !::OpenClipboard(nullptr); ++i)
    ::Sleep(20);
  ::EmptyClipboard();
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(::GlobalLock(h), text.c_str(), text.size() + 1);
  ::GlobalUnlock(h);
  ::SetClipboardData(CF_TEXT, h);
  ::CloseClipboard();
}

class ClipboardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FeatureState();
    GXInstallExchangeFeatures();
    GXInstallControlStandIns();
    m_hParent = ::CreateWindowExA(0, "STATIC", "clipboard test", WS_POPUP | WS_VISIBLE, 0, 0, 900, 500, nullptr,
                                  nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
    for (int i = 0; i < 2; ++i) {
      grids[i] = std::make_unique<CGXGridWnd>();
      CGXGridWnd& g = *grids[i];
      g.m_bQuietMessages = TRUE;
      ASSERT_TRUE(g.CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, i * 420, 0, 400, 300, m_hParent,
                             reinterpret_cast<HMENU>((INT_PTR)(21200 + i))));
      g.SetUpGrid();
      GXAttachExchangeImps(&g);
      g.SetRowCount(6);
      g.SetColCount(4);
    }
    m_hEdit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 320, 400, 100, m_hParent,
                                nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hEdit, nullptr);
  }
  void TearDown() override {
    for (auto& g : grids)
      if (g != nullptr && g->m_hWnd != nullptr)
        g->DestroyWindow();
    ::DestroyWindow(m_hParent);
  }
  std::string Value(int i, ROWCOL r, ROWCOL c) { return (LPCTSTR)grids[i]->GetValueRowCol(r, c); }

  HWND m_hParent = nullptr;
  HWND m_hEdit = nullptr;
  std::unique_ptr<CGXGridWnd> grids[2];
};

TEST_F(ClipboardWindowTest, CopyInOneGridPasteInAnotherAndInAnEdit) {
  CGXGridWnd& a = *grids[0];
  CGXGridWnd& b = *grids[1];
  a.SetStyleRange(Cell(1, 1), CGXStyle().SetValue("one"));
  a.SetStyleRange(Cell(1, 2), CGXStyle().SetValue("two").SetReadOnly(TRUE));
  a.SetStyleRange(Cell(2, 1), CGXStyle().SetValue("three"));
  a.SelectRange(CGXCellRange(1, 1, 2, 2));
  ASSERT_TRUE(a.CanCopy());
  ASSERT_TRUE(a.Copy());
  EXPECT_EQ("one\ttwo\r\nthree\t\r\n", ReadClipboardText());
  EXPECT_TRUE(::IsClipboardFormatAvailable(GXGetStylesClipboardFormat()));

  // The other grid takes the styles format: the values and their attributes.
  b.ChangeCurrentCell(3, 2);
  ASSERT_TRUE(b.CanPaste());
  ASSERT_TRUE(b.Paste());
  EXPECT_EQ("one", Value(1, 3, 2));
  EXPECT_EQ("two", Value(1, 3, 3));
  EXPECT_EQ("three", Value(1, 4, 2));
  CGXStyle style;
  ASSERT_TRUE(b.GetStyleRowCol(3, 3, style));
  EXPECT_TRUE(style.GetReadOnly());

  // A plain edit control takes the text.
  ::SendMessageA(m_hEdit, WM_PASTE, 0, 0);
  char sz[256] = {};
  ::GetWindowTextA(m_hEdit, sz, sizeof sz);
  EXPECT_STREQ("one\ttwo\r\nthree\t\r\n", sz);
}

TEST_F(ClipboardWindowTest, TextFromAnotherProgram) {
  CGXGridWnd& g = *grids[0];
  WriteClipboardText("10\t20\r\n30\t40\r\n");
  g.ChangeCurrentCell(2, 2);
  ASSERT_TRUE(g.CanPaste());
  ASSERT_TRUE(g.Paste());
  EXPECT_EQ("10", Value(0, 2, 2));
  EXPECT_EQ("20", Value(0, 2, 3));
  EXPECT_EQ("30", Value(0, 3, 2));
  EXPECT_EQ("40", Value(0, 3, 3));
  EXPECT_EQ("", Value(0, 4, 2));  // no extra row for the closing line end
  EXPECT_TRUE(g.Undo());
  EXPECT_EQ("", Value(0, 2, 2));
}

TEST_F(ClipboardWindowTest, DirectCopyOnlyWhileTheClipboardHoldsIt) {
  CGXGridWnd& g = *grids[0];
  g.GetParam()->m_bDirectCopyPaste = TRUE;
  g.SetStyleRange(Cell(1, 1), CGXStyle().SetValue("src"));
  g.SelectRange(Cell(1, 1));
  ASSERT_TRUE(g.Copy());
  g.ClearSelection();
  g.ChangeCurrentCell(5, 1);
  ASSERT_TRUE(g.Paste());
  EXPECT_EQ("src", Value(0, 5, 1));
  // Another program replaced the clipboard: the paste reads its text, not the remembered cells.
  WriteClipboardText("theirs");
  g.ChangeCurrentCell(6, 1);
  ASSERT_TRUE(g.Paste());
  EXPECT_EQ("theirs", Value(0, 6, 1));
}

TEST_F(ClipboardWindowTest, KeysByMessages) {
  CGXGridWnd& a = *grids[0];
  CGXGridWnd& b = *grids[1];
  a.SetStyleRange(Cell(1, 1), CGXStyle().SetValue("k1"));
  a.SetStyleRange(Cell(1, 2), CGXStyle().SetValue("k2"));
  a.SelectRange(CGXCellRange(1, 1, 1, 2));
  a.ChangeCurrentCell(1, 1);
  a.SendMessage(WM_CHAR, 0x03, 1);  // Ctrl+C
  EXPECT_EQ("k1\tk2\r\n", ReadClipboardText());
  b.ChangeCurrentCell(2, 2);
  b.SendMessage(WM_CHAR, 0x16, 1);  // Ctrl+V
  EXPECT_EQ("k1", Value(1, 2, 2));
  EXPECT_EQ("k2", Value(1, 2, 3));
  // Delete clears the selected cells.
  b.SelectRange(CGXCellRange(2, 2, 2, 3));
  b.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  b.SendMessage(WM_KEYUP, VK_DELETE, 0xC0000001);
  EXPECT_EQ("", Value(1, 2, 2));
  EXPECT_EQ("", Value(1, 2, 3));
}

}  // namespace
