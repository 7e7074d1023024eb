// What the currency and the date/time cells share about their pop-up (the calculator, the
// calendar): the button at the cell's right edge opens it, starting to edit first, and a second
// click closes it; Alt+Down opens it, or, while it is open, takes its choice as Enter does; it
// closes when the cell is deactivated, hidden, cancelled or scrolled.
// Not for: the pop-ups themselves or what their results do to the cell.
#ifndef GRID_CONTROLS_GXPOPUPBUTTONEDIT_H
#define GRID_CONTROLS_GXPOPUPBUTTONEDIT_H

#include "GXEditControl.h"

class CGXPopupButtonEdit : public CGXEditControl {
 public:
  using CGXEditControl::CGXEditControl;
  // The amount and the date keep their own text, shown in the cell.
  BOOL UsesEditWindow() const override { return FALSE; }

  void SetActive(BOOL bActive) override;
  void Hide() override;
  void CancelMode() override;
  BOOL HandleGridMessage(UINT nMessage) override;
  BOOL SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  // The pop-up button's click.
  BOOL OnClickedButton(CGXChild* pChild) override;

 protected:
  virtual BOOL IsPopupOpen() const = 0;
  virtual BOOL OpenPopup() = 0;
  virtual void ClosePopup() = 0;
  // A key while the pop-up is open (Return takes its choice).
  virtual BOOL PopupKeyDown(UINT nChar) = 0;
  // Whether the button's click may open the pop-up.
  virtual BOOL ClickOpensPopup() = 0;
  // Whether Alt+Down starts editing the cell, and whether it then opens the pop-up.
  virtual BOOL AltDownEdits() = 0;
  virtual BOOL AltDownOpensPopup() = 0;
};

#endif  // GRID_CONTROLS_GXPOPUPBUTTONEDIT_H
