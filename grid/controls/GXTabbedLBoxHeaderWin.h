// The title bar over an open multi-column list (Windows build): a raised cell per column title with
// the title centred in it, the cells ending at the right edges of the list's columns. The owning combo
// fills in the titles and the columns, then moves and shows the window above its list.
// Not for: where the columns' edges lie (GXTabbedList.h).
#ifndef GRID_CONTROLS_GXTABBEDLBOXHEADERWIN_H
#define GRID_CONTROLS_GXTABBEDLBOXHEADERWIN_H

#include <windows.h>

#include "Framework.h"

class CGXTabbedLBoxHeader {
 public:
  CGXTabbedLBoxHeader() = default;
  ~CGXTabbedLBoxHeader();
  CGXTabbedLBoxHeader(const CGXTabbedLBoxHeader&) = delete;
  CGXTabbedLBoxHeader& operator=(const CGXTabbedLBoxHeader&) = delete;

  // Makes the window, hidden, at (0, 0, 0, 0) on the desktop; a tool window unless the library asks
  // for plain headers. TRUE when it exists.
  BOOL Create();
  // Paints the titles into a device context of the window's client area.
  void OnPaint(HDC hDC);

  HWND m_hWnd = nullptr;
  // Off: one title across the whole bar.
  BOOL m_bMultiColumn = TRUE;
  // With the multi-column switch, a key column above 0 leaves the first title out (the shown
  // column's title put in front of the line).
  int m_nKeyCol = 0;
  int m_nEdges = 0;
  const int* m_pEdges = nullptr;  // the columns' right edges, pixels from the left; not owned
  HFONT m_hFont = nullptr;        // not owned; the system's GUI font without one
  CString m_sTitles;              // separated by tabs

 private:
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The window class of the title bars.
const char* GXTabbedHeaderClassName();

#endif  // GRID_CONTROLS_GXTABBEDLBOXHEADERWIN_H
