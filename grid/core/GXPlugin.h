// Message plug-ins of the grid window: a component that borrows the grid window's handle and sees
// each of its messages before the window does; and the auto-scroll plug-in, which takes over the
// grid's auto-scroll timer and scrolls towards the pointer with growing speed (GXAutoScroll.h).
// Not for: the engine's own auto-scroll start and stop.
#ifndef GRID_CORE_GXPLUGIN_H
#define GRID_CORE_GXPLUGIN_H

#include "GXAutoScroll.h"
#include "Wnd.h"

class CGXGridWnd;

class CGXPluginComponent : public CWnd {
  DECLARE_DYNAMIC(CGXPluginComponent)

 public:
  CGXPluginComponent() = default;
  // Gives the handle back before the window part goes, so the host window stays.
  ~CGXPluginComponent() override;
  // Takes over the window's handle (null: none); returns 1.
  virtual BOOL PlugIn(CWnd* pWnd);
  // Offers a message: TRUE when the host's own handling is to be skipped (the result is then set).
  BOOL OfferMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  // Cleared before every message; a handler sets them to say it handled the message and whether
  // the host's handling is to be skipped.
  BOOL m_bHandled = FALSE;
  BOOL m_bSkipHost = FALSE;

 protected:
  // A plug-in's handling of a message; the base handles none.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

class CGXAutoScrollPlugin : public CGXPluginComponent, private CGXAutoScrollTarget {
  DECLARE_DYNAMIC(CGXAutoScrollPlugin)

 public:
  explicit CGXAutoScrollPlugin(CGXGridWnd* pGrid);
  const CGXAutoScrollStepper& GetStepper() const { return m_stepper; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL ScrollRowsCols(int nDirection, int nCount) override;
  void SendMouseMove(CPoint point) override;
  void SendKeyDown(UINT nKey, int nRepeat) override;

  CGXGridWnd* m_pGrid;
  CGXAutoScrollStepper m_stepper;
  BOOL m_bStarted = FALSE;
};

#endif  // GRID_CORE_GXPLUGIN_H
