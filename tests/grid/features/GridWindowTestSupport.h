// A fixture of the feature tests under Wine: real grid windows (the feature library installed, the
// cell controls' stand-ins registered) in a top-level window of their own, made for each test and
// destroyed after it. Not for grids without a window (FeatureTestSupport.h).
#ifndef TESTS_GRID_FEATURES_GRIDWINDOWTESTSUPPORT_H
#define TESTS_GRID_FEATURES_GRIDWINDOWTESTSUPPORT_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "FeatureTestSupport.h"
#include "GXEditStandIn.h"
#include "GXGridWnd.h"

class GridWindowTest : public ::testing::Test {
 protected:
  // The parent window, w by h at the screen's top left; call first, from SetUp.
  void CreateParent(const char* pszTitle, int w, int h) {
    FeatureState();
    GXInstallControlStandIns();
    m_hParent = ::CreateWindowExA(0, "STATIC", pszTitle, WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
  }
  // A grid window in the parent, set up and quiet (its messages answered, not shown); with pParam
  // it shows that parameter object (another grid's) instead of one of its own, and a test's own
  // kind of grid window may be handed in. Null when the window could not be made.
  CGXGridWnd* AddGrid(int x, int y, int w, int h, UINT nId, CGXGridParam* pParam = nullptr,
                      std::unique_ptr<CGXGridWnd> grid = nullptr) {
    if (grid == nullptr)
      grid = std::make_unique<CGXGridWnd>();
    grid->m_bQuietMessages = TRUE;
    if (!grid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, x, y, w, h, m_hParent,
                        reinterpret_cast<HMENU>((INT_PTR)nId)))
      return nullptr;
    if (pParam != nullptr)
      grid->AttachParam(pParam, FALSE);
    grid->SetUpGrid();
    m_grids.push_back(std::move(grid));
    return m_grids.back().get();
  }
  void TearDown() override {
    // Last made, first gone: a grid that shows another's parameter object goes before its owner.
    while (!m_grids.empty()) {
      if (m_grids.back()->m_hWnd != nullptr)
        m_grids.back()->DestroyWindow();
      m_grids.pop_back();
    }
    if (m_hParent != nullptr)
      ::DestroyWindow(m_hParent);
    m_hParent = nullptr;
  }

  HWND m_hParent = nullptr;
  std::vector<std::unique_ptr<CGXGridWnd>> m_grids;
};

#endif  // TESTS_GRID_FEATURES_GRIDWINDOWTESTSUPPORT_H
