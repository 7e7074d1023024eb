// The drop-down edit's button.
#include "GXBDropEdit.h"

namespace {
enum : UINT { kVkDown = 0x28, kVkF4 = 0x73 };
}  // namespace

BOOL CGXBDropEdit::SetButtonBitmap(UINT nBitmapId, int cxBitmap) {
  // The old rectangle was measured for the old bitmap; emptied, it takes no hit until
  // CalcButtonRect runs again.
  m_rcButton.SetRectEmpty();
  // A bitmap that could not be loaded leaves no button, as no bitmap does.
  m_nBitmapId = cxBitmap > 0 ? nBitmapId : 0;
  m_cxBitmap = m_nBitmapId != 0 ? cxBitmap : 0;
  return TRUE;
}

void CGXBDropEdit::CalcButtonRect(CRect& rectClient) {
  if (!HasButton()) {
    m_rcButton.SetRectEmpty();
    return;
  }
  // With a 10-pixel bitmap and the default margins the strip is 10 + 1 + 1 + 4 = 16 wide, so a
  // client area from 0 to 100 keeps 0 to 84 and the button gets 84 to 100.
  const int cx = m_cxBitmap + m_cxButtonMarginLeft + m_cxButtonMarginRight + 4;
  m_rcButton = rectClient;
  if ((m_wButtonState & GX_DROPEDIT_RIGHT) != 0) {
    rectClient.right -= cx;
    m_rcButton.left = rectClient.right;
  } else {
    rectClient.left += cx;
    m_rcButton.right = rectClient.left;
  }
}

BOOL CGXBDropEdit::HitTestButton(int x, int y) const {
  return HasButton() && m_rcButton.PtInRect(CPoint(x, y));
}

void CGXBDropEdit::SetButtonRight(BOOL bRight) {
  if (bRight)
    m_wButtonState |= GX_DROPEDIT_RIGHT;
  else
    m_wButtonState &= (WORD)~GX_DROPEDIT_RIGHT;
}

BOOL CGXBDropEdit::ButtonDown(CPoint point) {
  if (IsButtonPressed() || !HitTestButton(point.x, point.y))
    return FALSE;
  m_wButtonState |= GX_DROPEDIT_PRESSED | GX_DROPEDIT_TRACKING;
  return TRUE;
}

BOOL CGXBDropEdit::ButtonMove(CPoint point) {
  if (!IsTracking())
    return FALSE;
  const BOOL bOver = HitTestButton(point.x, point.y);
  // An unchanged look answers FALSE, which spares a redraw for each mouse move.
  if (bOver == IsButtonPressed())
    return FALSE;
  if (bOver)
    m_wButtonState |= GX_DROPEDIT_PRESSED;
  else
    m_wButtonState &= (WORD)~GX_DROPEDIT_PRESSED;
  return TRUE;
}

BOOL CGXBDropEdit::ButtonUp(CPoint point) {
  if (!IsTracking())
    return FALSE;
  // Both bits go before OnDropDown runs, so an override already finds the press ended. The release
  // point is tested afresh, not the pressed bit, which may date from an earlier move.
  m_wButtonState &= (WORD) ~(GX_DROPEDIT_PRESSED | GX_DROPEDIT_TRACKING);
  if (HitTestButton(point.x, point.y))
    OnDropDown();
  return TRUE;
}

BOOL CGXBDropEdit::CancelButtonMode() {
  if (!IsTracking())
    return FALSE;
  m_wButtonState &= (WORD) ~(GX_DROPEDIT_PRESSED | GX_DROPEDIT_TRACKING);
  return TRUE;
}

BOOL CGXBDropEdit::DropDownKeyDown(UINT nChar) {
  if (nChar != kVkF4)
    return FALSE;
  OnDropDown();
  return TRUE;
}

BOOL CGXBDropEdit::DropDownSysKeyDown(UINT nChar) {
  // Alt is not tested here, so the caller must pass only keys pressed with it.
  if (nChar != kVkDown)
    return FALSE;
  OnDropDown();
  return TRUE;
}
