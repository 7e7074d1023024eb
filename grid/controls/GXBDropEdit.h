// The drop-down button of an edit: a push button showing a bitmap inside the edit's frame, right
// of the text (or left of it), which runs the edit's drop-down action when it is clicked or when F4
// or Alt+Down is pressed. This is the button apart from any window: the strip its frame takes off
// the client area, the hit test, and the press tracked from the button going down to its release
// (the action runs only when the release is on the button). A window draws the button from this
// state; the currency edit opens its calculator as the drop-down.
// Not for: the edit's text, its drawing, or loading the bitmap.
#ifndef GRID_CONTROLS_GXBDROPEDIT_H
#define GRID_CONTROLS_GXBDROPEDIT_H

#include "Framework.h"

// The button's state bits.
enum : WORD { GX_DROPEDIT_PRESSED = 1, GX_DROPEDIT_TRACKING = 2, GX_DROPEDIT_RIGHT = 4 };

class CGXBDropEdit {
 public:
  CGXBDropEdit() = default;
  virtual ~CGXBDropEdit() = default;

  // The button's bitmap by resource id and width in pixels; id 0 (or a bitmap that could not be
  // loaded, width 0) leaves no button. The button's rectangle is laid out again with the frame.
  BOOL SetButtonBitmap(UINT nBitmapId, int cxBitmap);
  UINT GetButtonBitmap() const { return m_nBitmapId; }
  BOOL HasButton() const { return m_nBitmapId != 0; }
  // The frame's layout: with a button, its strip (the bitmap, its margins and 4) is taken off the
  // proposed client rectangle on the button's side and becomes the button's rectangle, of the full
  // height. Both rectangles are in the same (the parent's) coordinates.
  void CalcButtonRect(CRect& rectClient);
  // Whether a point (in the button rectangle's coordinates) lies on the button.
  virtual BOOL HitTestButton(int x, int y) const;

  // The mouse on the frame and the window: a press on the button starts tracking (TRUE, the button
  // is drawn pressed); while tracking, moving shows it pressed only over the button (TRUE when that
  // changed, the button to be drawn again); the release ends tracking and runs OnDropDown when
  // it is on the button; a cancelled mode ends tracking without it. Each answers FALSE when it is
  // not the button's (the window's own handling then runs).
  BOOL ButtonDown(CPoint point);
  BOOL ButtonMove(CPoint point);
  BOOL ButtonUp(CPoint point);
  BOOL CancelButtonMode();
  BOOL IsButtonPressed() const { return (m_wButtonState & GX_DROPEDIT_PRESSED) != 0; }
  BOOL IsTracking() const { return (m_wButtonState & GX_DROPEDIT_TRACKING) != 0; }
  // The button on the right (the default) or on the left of the text.
  void SetButtonRight(BOOL bRight);

  // F4, and Alt+Down, run the drop-down with or without a button; TRUE when the key did so.
  BOOL DropDownKeyDown(UINT nChar);
  BOOL DropDownSysKeyDown(UINT nChar);

  // The drop-down action; the plain edit has none of its own (its window tells the parent).
  virtual void OnDropDown() {}

  CRect m_rcButton;
  UINT m_nBitmapId = 0;
  int m_cxBitmap = 0;
  WORD m_wButtonState = GX_DROPEDIT_RIGHT;
  WORD m_cxButtonMarginLeft = 1;
  WORD m_cxButtonMarginRight = 1;
};

#endif  // GRID_CONTROLS_GXBDROPEDIT_H
