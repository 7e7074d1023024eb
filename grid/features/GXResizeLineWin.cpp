// The boundary of a row or column being resized, on a grid window (GXUserResizeCellsImp.h): the
// drag-line window as a child of the grid's window, and lines inverted in the window's device
// context.
#include "GXUserResizeCellsImp.h"

#include "GXDragLineWnd.h"

#include <memory>

namespace {

class CGXWinResizeLinePainter : public CGXResizeLinePainter {
 public:
  void ShowDragLine(CGXGridCore* pGrid, const CRect& rect) override {
    auto* pWnd = dynamic_cast<CWnd*>(pGrid);
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || rect.IsRectEmpty())
      return;
    // One resize at a time holds the mouse, so one window serves every grid.
    if (m_pLine != nullptr && ::GetParent(m_pLine->m_hWnd) != pWnd->m_hWnd)
      DestroyDragLine(pGrid);
    if (m_pLine == nullptr) {
      auto pLine = std::make_unique<CGXDragLineWnd>(pGrid);
      if (!pLine->CreateLine(pWnd))
        return;
      m_pLine = std::move(pLine);
    }
    m_pLine->MoveWindow(&rect, FALSE);
    m_pLine->ShowWindow(SW_SHOWNA);
    ::UpdateWindow(m_pLine->m_hWnd);
  }
  void DestroyDragLine(CGXGridCore* pGrid) override {
    (void)pGrid;
    if (m_pLine == nullptr)
      return;
    m_pLine->DestroyWindow();
    m_pLine.reset();
  }
  void HideDragLine(CGXGridCore* pGrid) override {
    (void)pGrid;
    if (m_pLine != nullptr)
      m_pLine->ShowWindow(SW_HIDE);
  }
  void InvertLine(CGXGridCore* pGrid, const CRect& rect) override {
    auto* pWnd = dynamic_cast<CWnd*>(pGrid);
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || rect.IsRectEmpty())
      return;
    HDC hDC = ::GetDC(pWnd->m_hWnd);
    if (hDC == nullptr)
      return;
    RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    ::InvertRect(hDC, &r);
    ::ReleaseDC(pWnd->m_hWnd, hDC);
  }

 private:
  std::unique_ptr<CGXDragLineWnd> m_pLine;
};

}  // namespace

CGXResizeLinePainter* GXGetWindowResizeLinePainter() {
  static CGXWinResizeLinePainter s_painter;
  return &s_painter;
}
