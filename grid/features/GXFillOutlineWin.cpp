// The drag fill's outline on a grid window (GXExcelLikeFillImp.h): focus rectangles drawn into
// the window's device context, clipped to the grid's area.
#include "GXExcelLikeFillImp.h"

#include "Wnd.h"

namespace {

class CGXWinFillOutlinePainter : public CGXFillOutlinePainter {
 public:
  void DrawFocusRect(CGXGridCore* pGrid, const CRect& clip, const CRect& rect) override {
    auto* pWnd = dynamic_cast<CWnd*>(pGrid);
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || rect.IsRectEmpty())
      return;
    HDC hDC = ::GetDC(pWnd->m_hWnd);
    if (hDC == nullptr)
      return;
    ::IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
    RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    ::DrawFocusRect(hDC, &r);
    ::ReleaseDC(pWnd->m_hWnd, hDC);
  }
};

}  // namespace

CGXFillOutlinePainter* GXGetWindowFillOutlinePainter() {
  static CGXWinFillOutlinePainter s_painter;
  return &s_painter;
}
