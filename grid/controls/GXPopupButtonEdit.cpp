// The pop-up button of the currency and date/time cells.
#include "GXPopupButtonEdit.h"

namespace {

// Ties a cell's pop-up to the editing state of the cell. Deactivating, hiding, cancelling and
// scrolling close the pop-up before the base class acts, while Alt+Down and the button open it
// only once editing has begun. The derived cell supplies the pop-up and decides through its hooks
// which of these gestures count.
enum : UINT { kVkReturn = 0x0D, kVkDown = 0x28, kWmHScroll = 0x114, kWmVScroll = 0x115 };

}  // namespace

void CGXPopupButtonEdit::SetActive(BOOL bActive) {
  if (!bActive)
    ClosePopup();
  CGXEditControl::SetActive(bActive);
}

void CGXPopupButtonEdit::Hide() {
  ClosePopup();
  CGXEditControl::Hide();
}

void CGXPopupButtonEdit::CancelMode() {
  ClosePopup();
  CGXEditControl::CancelMode();
}

BOOL CGXPopupButtonEdit::HandleGridMessage(UINT nMessage) {
  if (nMessage == kWmHScroll || nMessage == kWmVScroll)
    ClosePopup();
  return CGXEditControl::HandleGridMessage(nMessage);
}

BOOL CGXPopupButtonEdit::SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != kVkDown)
    return CGXEditControl::SysKeyDown(nChar, nRepCnt, nFlags);
  if (IsPopupOpen())
    return PopupKeyDown(kVkReturn);
  // BeginEditing comes last because it acts on the cell: an uninitialised cell, or one that
  // declines Alt+Down, never starts an edit.
  if (!m_bInit || !AltDownEdits() || !BeginEditing())
    return FALSE;
  if (!m_bActive) {
    SetActive(TRUE);
    Refresh();
  }
  if (AltDownOpensPopup())
    OpenPopup();
  return TRUE;
}

BOOL CGXPopupButtonEdit::OnClickedButton(CGXChild* pChild) {
  // The open test comes first, so a second click closes without asking ClickOpensPopup.
  if (IsPopupOpen()) {
    ClosePopup();
  } else if (ClickOpensPopup()) {
    if (!m_bActive) {
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
      Refresh();
    }
    OpenPopup();
  }
  // The base class hears of the click after opening and closing alike, but not when editing was
  // refused.
  return CGXEditControl::OnClickedButton(pChild);
}
