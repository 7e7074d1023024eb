// The fixture of the tests that drive cell controls in a real grid window under Wine: a grid of 20 rows
// and 6 columns in a pop-up parent beside a second edit window that can take the focus, and the
// keyboard, mouse and window helpers that act on it as a user would. Each test program that includes it
// gets its own copy.
#pragma once

#include <windows.h>

#include "GXControls.h"
#include "GXGridWnd.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A grid window that counts the values written into cells.
class CountingGridWnd : public CGXGridWnd {
 public:
  BOOL SetValueRange(const CGXCellRange& range, LPCTSTR pszValue, UINT flags) override {
    ++nStores;
    return CGXGridWnd::SetValueRange(range, pszValue, flags);
  }
  int nStores = 0;
};

DWORD g_nTicks = 0;
[[maybe_unused]] DWORD FakeTicks() { return g_nTicks; }

[[maybe_unused]] bool IsDark(COLORREF c) { return GetRValue(c) < 0x40 && GetGValue(c) < 0x40 && GetBValue(c) < 0x40; }

// The pixels of a cell that a test counts, as the grid paints into a bitmap (the cell's frame left out).
[[maybe_unused]] int CountCellPixels(CGXGridWnd& g, const CRect& cell, const std::function<bool(COLORREF)>& counts) {
  RECT rc;
  ::GetClientRect(g.m_hWnd, &rc);
  HDC hScreen = ::GetDC(g.m_hWnd);
  HDC hDC = ::CreateCompatibleDC(hScreen);
  HBITMAP hBmp = ::CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
  HGDIOBJ hOld = ::SelectObject(hDC, hBmp);
  g.DrawGrid(hDC, CRect(rc));
  int n = 0;
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 1; x < cell.right - 1; ++x)
      n += counts(::GetPixel(hDC, x, y) & 0xFFFFFF) ? 1 : 0;
  ::SelectObject(hDC, hOld);
  ::DeleteObject(hBmp);
  ::DeleteDC(hDC);
  ::ReleaseDC(g.m_hWnd, hScreen);
  return n;
}

// The dark pixels of a window's client area as it shows now.
[[maybe_unused]] int CountDarkWindowPixels(HWND hWnd) {
  RECT rc;
  ::GetClientRect(hWnd, &rc);
  HDC hDC = ::GetDC(hWnd);
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      const COLORREF cr = ::GetPixel(hDC, x, y);
      if (cr != CLR_INVALID && GetRValue(cr) + GetGValue(cr) + GetBValue(cr) < 200)
        ++n;
    }
  ::ReleaseDC(hWnd, hDC);
  return n;
}

class ControlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GXInstallCellControls();
    m_hParent = ::CreateWindowExA(0, "STATIC", "controls test", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                                  nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
    m_hOther = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 650, 0, 40, 20, m_hParent, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NO_FATAL_FAILURE(UseGrid(new CountingGridWnd));
  }
  // The grid window the test drives (one that records more, for some tests), in place of the one it had.
  void UseGrid(CountingGridWnd* pGrid) {
    if (grid != nullptr && grid->m_hWnd != nullptr)
      grid->DestroyWindow();
    grid.reset(pGrid);
    grid->m_bQuietMessages = TRUE;
    ASSERT_TRUE(grid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, m_hParent,
                               reinterpret_cast<HMENU>(21400)));
    grid->SetUpGrid();
    ASSERT_TRUE(grid->SetRowCount(20));
    ASSERT_TRUE(grid->SetColCount(6));
    ::SetFocus(grid->m_hWnd);
    Pump();
  }
  void TearDown() override {
    if (grid != nullptr && grid->m_hWnd != nullptr)
      grid->DestroyWindow();
    grid.reset();
    ::DestroyWindow(m_hParent);
    GXSetTickCountProc(nullptr);
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  void SetCell(ROWCOL r, ROWCOL c, WORD nControl, const char* pszValue, const char* pszChoices = nullptr,
               std::vector<std::pair<WORD, const char*>> attrs = {}) {
    CGXStyle style;
    style.SetControl(nControl).SetValue(pszValue);
    if (pszChoices != nullptr)
      style.SetChoiceText(pszChoices);
    for (auto& a : attrs)
      style.SetCustomAttr(a.first, a.second);
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(r, c, r, c), style));
  }
  void Key(UINT vk) {
    grid->SendMessage(WM_KEYDOWN, vk, 1);
    grid->SendMessage(WM_KEYUP, vk, 0xC0000001);
    Pump();
  }
  void AltDown() {
    grid->SendMessage(WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    grid->SendMessage(WM_SYSKEYUP, VK_DOWN, 0xE0000001);
    Pump();
  }
  void Type(const char* psz) {
    for (; *psz != 0; ++psz)
      grid->SendMessage(WM_CHAR, (WPARAM)(unsigned char)*psz, 1);
    Pump();
  }
  void Click(CPoint pt) {
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
  }
  CRect CellRect(ROWCOL r, ROWCOL c) { return grid->CalcRectFromRowCol(r, c); }
  std::string Value(ROWCOL r, ROWCOL c) { return (LPCTSTR)grid->GetValueRowCol(r, c); }
  // The shown pop-up of an open combo list (a multi-column combo keeps its pop-up hidden while closed).
  static HWND OpenList() {
    for (HWND h = ::FindWindowExA(nullptr, nullptr, GXComboListClassName(), nullptr); h != nullptr;
         h = ::FindWindowExA(nullptr, h, GXComboListClassName(), nullptr))
      if (::IsWindowVisible(h))
        return h;
    return nullptr;
  }
  // The system list box inside an open list's pop-up.
  static HWND ListBoxOf(HWND hPopup) { return ::GetWindow(hPopup, GW_CHILD); }
  // A click on a line of an open list's list box.
  void ClickListLine(HWND hPopup, int nLine) {
    HWND hBox = ListBoxOf(hPopup);
    const int h = (int)::SendMessageA(hBox, LB_GETITEMHEIGHT, 0, 0);
    const LPARAM at = MAKELPARAM(5, h * nLine + h / 2);
    ::SendMessageA(hBox, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(hBox, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // A key pressed in a window as the keyboard would: down, its character, up.
  void WinKey(HWND hWnd, UINT vk, char chr = 0) {
    ::SendMessageA(hWnd, WM_KEYDOWN, vk, 1);
    if (chr != 0)
      ::SendMessageA(hWnd, WM_CHAR, (WPARAM)(unsigned char)chr, 1);
    ::SendMessageA(hWnd, WM_KEYUP, vk, 0xC0000001);
    Pump();
  }
  void WinType(HWND hWnd, const char* psz) {
    for (; *psz != 0; ++psz)
      ::SendMessageA(hWnd, WM_CHAR, (WPARAM)(unsigned char)*psz, 1);
    Pump();
  }
  static std::string WindowText(HWND hWnd) {
    char sz[256] = {};
    ::GetWindowTextA(hWnd, sz, (int)sizeof sz);
    return sz;
  }
  static std::string ClassOf(HWND hWnd) {
    char sz[64] = {};
    ::GetClassNameA(hWnd, sz, (int)sizeof sz);
    return sz;
  }
  static int Caret(HWND hWnd) {
    DWORD a = 0, b = 0;
    ::SendMessageA(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return (int)b;
  }
  std::string Current() {
    ROWCOL r = 0, c = 0;
    grid->GetActiveCell(r, c);
    return std::to_string(r) + "," + std::to_string(c);
  }
  HWND CellWindow() { return static_cast<HWND>(grid->GetActiveCellControl()->GetWnd()); }

  HWND m_hParent = nullptr;
  HWND m_hOther = nullptr;
  std::unique_ptr<CountingGridWnd> grid;
};

}  // namespace
