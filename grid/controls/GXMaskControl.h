// The masked edit cell: an edit cell whose text always follows the input mask of its style (user
// attributes "Maskedit: Input Mask" and "Maskedit: Prompt Char"). The cell stores the value text (the
// editable positions, prompts as blanks, trailing blanks cut) and shows the shown text (literals,
// typed characters, prompts). Typing, deleting, clicks and the clipboard go through the mask:
// characters are checked and case-converted, literals are skipped, and the caret never rests on a
// literal. An empty mask edits plain text. The cell edits in the edit cells' window.
// Not for: the mask itself (GXMaskData.h).
#ifndef GRID_CONTROLS_GXMASKCONTROL_H
#define GRID_CONTROLS_GXMASKCONTROL_H

#include "GXEditControl.h"
#include "GXMaskData.h"

#include <memory>

enum : WORD {
  GX_IDS_CTRL_MASKEDIT = 52535,
  GX_IDS_UA_INPUTMASK = 51023,
  GX_IDS_UA_INPUTPROMPT = 51024
};

// The clipboard as the masked edit cell reaches it. Copied positions go there twice: their value text
// as the format "GX_MASKDATA" (a zero-terminated single-byte string) and their shown text as plain
// text; a paste takes "GX_MASKDATA" first, then plain text. The Windows build installs the system
// clipboard; without one the cell has no clipboard.
class CGXMaskClipboard {
 public:
  virtual ~CGXMaskClipboard() = default;
  // Empties the clipboard and puts the texts that are not empty there; TRUE when any was taken.
  virtual BOOL Put(CGXGridCore* pGrid, const CString& sMaskData, const CString& sText) = 0;
  // The clipboard's "GX_MASKDATA" (bMaskData set) or else its plain text; FALSE when it holds neither.
  virtual BOOL Get(CGXGridCore* pGrid, CString& s, BOOL& bMaskData) = 0;
  virtual BOOL HasMaskData() = 0;
  // Whether the clipboard holds the grid's own format of whole cell styles.
  virtual BOOL HasGridStyles() = 0;
};
// Installs the clipboard (null: none); the caller keeps ownership.
void GXSetMaskClipboard(CGXMaskClipboard* pClipboard);
CGXMaskClipboard* GXGetMaskClipboard();

// Makes the masks of a masked edit cell, so that a derived mask class can replace CGXMaskData.
typedef CGXMaskData* (*GX_CREATEMASKPROC)();

class CGXMaskControl : public CGXEditControl {
 public:
  CGXMaskControl(CGXGridCore* pGrid, UINT nID, GX_CREATEMASKPROC pfnCreateMask = nullptr);
  static const GXCONTROLCLASS classCGXMaskControl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXMaskControl; }

  BOOL ValidateInput() override;
  BOOL GetValue(CString& s) override;
  CString EditTextForValue(LPCTSTR pszValue) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL Copy() override;
  BOOL Paste() override;
  BOOL CanCopy() override { return m_bInit; }
  BOOL CanPaste() override;
  BOOL ReplaceSel(LPCTSTR pszText) override;
  // Searches the shown text, literals included: the edited text from one character behind the
  // selection start (from the start itself with bCurrentPos); any other cell's shown text. A hit with
  // bSetCell edits the cell with the hit selected.
  BOOL FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos, BOOL bSetCell) override;
  BOOL ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) override;
  void OnEditWindowChanged(const CString& sText, int nStart, int nEnd, BOOL bTextChanged) override;
  // The shown text stays on one line, scrolled sideways, whatever the style says of wrapping; while it
  // is edited and wider than its window, it is not centred or right-aligned (its start would be lost).
  DWORD GetEditStyle(const CGXStyle& style) override;
#ifdef _WIN32
  // A press inside the window's selection drags the selection as the grid's cells; the caret then
  // goes where the press was. A press elsewhere is the window's.
  BOOL HandleCellWindowMessage(UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;
#endif
  using CGXControl::GetControlText;

  // Prepares a mask from a style's mask and prompt attributes and its maximum length.
  virtual void SetupMask(CGXMaskData* pMask, const CGXStyle& style);
  static void AddUserAttributes(CGXStylesMap* pStylesMap);

  BOOL m_bInsertMode = TRUE;  // the Insert key toggles it; off overwrites

 private:
  // The window text follows the edit mask after each step; the cell counts as changed. The caret
  // goes to nCaret, or past a literal there to the next editable position.
  void Renew(int nCaret);
  // Places a text where the selection nStart..nEnd stood, replacing it: first as a shown text from
  // nStart on (literals included), then as typed input from p, the first editable position of the
  // selection; the mask is left as it was when neither fits. The position behind the placed text,
  // or -1.
  int PlaceText(CGXMaskData& mask, const CString& sText, int nStart, int p, int nEnd, BOOL bAsInput);
  // The grid pastes whole styles (its parameter says so): Delete on a cell not being edited is left to
  // the grid, and while the clipboard holds styles the cell refuses to paste.
  BOOL GridPastesStyles() const;
  BOOL RefusesPaste() const;
  // The edit window takes the style the text needs now (see GetEditStyle) and shows the text.
  void Relayout();
  // The caret for a click on the character at p.
  int CaretForClick(int p) const;
  // The selection in positions of the mask (the window counts bytes).
  void GetPosSel(int& nStart, int& nEnd) const;
  void SetPosSel(int nStart, int nEnd);

  GX_CREATEMASKPROC m_pfnCreateMask;
  std::unique_ptr<CGXMaskData> m_pEditMask;     // the text being edited
  std::unique_ptr<CGXMaskData> m_pDisplayMask;  // formats and converts any cell's value
  BOOL m_bPasteMaskData = FALSE;                // a paste of "GX_MASKDATA" is being placed
};

#endif  // GRID_CONTROLS_GXMASKCONTROL_H
