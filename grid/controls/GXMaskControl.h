// The masked edit cell: an edit cell whose text always follows the input mask of its style (user
// attributes "Maskedit: Input Mask" and "Maskedit: Prompt Char"). The cell stores the value text (the
// editable positions, prompts as blanks, trailing blanks cut) and shows the shown text (literals,
// typed characters, prompts). Typing goes through the mask: characters are checked and case-converted,
// literals are skipped, and the caret never rests on a literal. An empty mask edits plain text.
// Not for: the mask itself (GXMaskData.h).
#ifndef GRID_CONTROLS_GXMASKCONTROL_H
#define GRID_CONTROLS_GXMASKCONTROL_H

#include "GXEditControl.h"
#include "GXMaskData.h"

enum : WORD {
  GX_IDS_CTRL_MASKEDIT = 52535,
  GX_IDS_UA_INPUTMASK = 51023,
  GX_IDS_UA_INPUTPROMPT = 51024
};

class CGXMaskControl : public CGXEditControl {
 public:
  CGXMaskControl(CGXGridCore* pGrid, UINT nID);
  static const GXCONTROLCLASS classCGXMaskControl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXMaskControl; }
  // The text under the mask is shown in the cell.
  BOOL UsesEditWindow() const override { return FALSE; }

  BOOL ValidateInput() override;
  BOOL GetValue(CString& s) override;
  CString EditTextForValue(LPCTSTR pszValue) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  using CGXControl::GetControlText;

  // Prepares a mask from a style's mask and prompt attributes and its maximum length.
  virtual void SetupMask(CGXMaskData* pMask, const CGXStyle& style);
  static void AddUserAttributes(CGXStylesMap* pStylesMap);

  BOOL m_bInsertMode = TRUE;  // the Insert key toggles it; off overwrites

 private:
  // The window text follows the edit mask after each step; the cell counts as changed.
  void Renew(int nCaret);

  CGXMaskData m_editMask;
  CGXMaskData m_displayMask;
};

#endif  // GRID_CONTROLS_GXMASKCONTROL_H
