// What the cells that edit in a system window (the windowed combo box, the rich edit cell) share in
// the Windows build: the window hands its keys, the characters of keys the grid took, and its loss of
// the focus to the cell first, through a subclassing of its window procedure; the cell makes its
// window on first use, shows it only while active, stores what it holds and takes its stored value
// back on a cancel.
// Not for: the cells' own key routing or drawing.
#ifndef GRID_CONTROLS_GXCELLWINDOWWIN_H
#define GRID_CONTROLS_GXCELLWINDOWWIN_H

#include "GXGridCore.h"
#include "GXStatic.h"

#include <cstdint>

class CGXCellWindowHandler {
 public:
  virtual ~CGXCellWindowHandler() = default;
  // A key pressed in the window: TRUE when the cell handed it to the grid.
  virtual BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) = 0;
  // The character that follows a key the grid took, which the window must not see (no beep, no tab
  // in the text).
  virtual BOOL SwallowsChar(UINT nChar) const = 0;
  // The window lost the focus to another window.
  virtual void OnWindowKillFocus(void* hNewFocus) = 0;
  // The window handled a key, a character or the mouse itself (its selection may have moved).
  virtual void AfterWindowInput() {}
  // Any message of the window (or of another window the cell subclassed) before all else: TRUE with
  // the result when the cell answered it. The grid window hands WM_DRAWITEM and WM_MEASUREITEM back
  // to its child as their reflected forms (0x2000 above).
  virtual BOOL OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    (void)hWnd, (void)message, (void)wParam, (void)lParam, (void)result;
    return FALSE;
  }
};

// The function keys, which every windowed cell leaves to the grid.
BOOL GXIsFunctionKey(UINT nKey);
// A key pressed in a cell's window that the cell leaves to the grid (bToGrid) goes to the grid's key
// handling as a key of its own; TRUE when it went.
BOOL GXKeyDownToGrid(CGXGridCore* pGrid, BOOL bToGrid, UINT nKey, UINT nRepCnt, UINT nFlags);

// The window handles are HWNDs.
void GXSubclassCellWindow(void* hWnd, CGXCellWindowHandler* pHandler);
void GXUnsubclassCellWindow(void* hWnd);
// The window's own handling of a message, past the cell (for a cell that answers a message after it).
intptr_t GXCallCellWindowDefault(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam);
// A cell's hidden window, a child of the grid window with the control id, of the grid library's copy
// of a system class (or the system class itself where the copy is not registered), in the dialog
// font and subclassed for the handler; nullptr without a grid window.
void* GXCreateCellWindow(CGXGridCore* pGrid, const char* pszClass, const char* pszSystemClass, DWORD dwStyle,
                         UINT nID, CGXCellWindowHandler* pHandler);
// Unsubclasses and destroys a cell's window (nothing for nullptr).
void GXDestroyCellWindow(void* hWnd);
// A cell window that lost the focus to a window outside the grid: the grid's own loss of the focus
// stores the cell being edited.
void GXCellWindowLostFocus(CGXGridCore* pGrid, BOOL bActive, void* hCellWnd, void* hNewFocus);
// The grid's window, nullptr for a windowless grid.
void* GXGridHwnd(CGXGridCore* pGrid);
// Hides a cell's window that shows (moved to an empty rectangle with bMoveAway) and gives the focus
// back to the grid when the window or one of its children had it.
void GXHideCellWindow(void* hWnd, CGXGridCore* pGrid, BOOL bMoveAway);
// One format of the clipboard, which the caller has opened: a text put as a zero-terminated string in
// a shared movable block (FALSE, nothing left behind, when it cannot be), or read without going past
// its block whatever another program put there.
BOOL GXPutClipboardString(UINT nFormat, const CString& s);
BOOL GXReadClipboardString(UINT nFormat, CString& s);
// Whether a window that took the focus from a cell's window leaves the grid altogether (not the grid,
// not the cell's window or one of its children).
BOOL GXFocusLeavesGrid(CGXGridCore* pGrid, void* hCellWnd, void* hNewFocus);

// The frame of a cell edited in a system window: the window (m_hWnd) is a child of the grid window,
// subclassed so that its keys reach the cell; it goes with the cell.
class CGXCellWindowControl : public CGXStatic, public CGXCellWindowHandler {
 public:
  CGXCellWindowControl(CGXGridCore* pGrid, UINT nID) : CGXStatic(pGrid), m_nID(nID) {}
  ~CGXCellWindowControl() override;

  void* GetWnd() const override { return m_hWnd; }
  void SetActive(BOOL bActive) override;
  BOOL IsActive() const override { return m_bActive; }
  BOOL Store() override;
  BOOL OnCancelEditing() override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void Hide() override;
  void OnWindowKillFocus(void* hNewFocus) override;

 protected:
  // Makes the window when there is none; FALSE when it cannot be made (no grid window).
  virtual BOOL CreateWnd() = 0;
  // Types a text into the window (or one of its children) as the keyboard would.
  static void TypeInto(void* hWnd, const CString& s);

  UINT m_nID;
  void* m_hWnd = nullptr;  // the cell's window (HWND), owned
  BOOL m_bActive = FALSE;
  BOOL m_bModified = FALSE;
};

#endif  // GRID_CONTROLS_GXCELLWINDOWWIN_H
