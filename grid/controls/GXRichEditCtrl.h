// The rich edit cell (Windows build only): the cell's value is RTF. The current cell is edited in a
// system rich edit window over the cell; other cells are drawn by rendering their RTF into the grid's
// device context from a hidden rich edit window, and their plain text (for display texts and finding)
// comes from another. Plain text given to the cell becomes RTF with its own characters escaped.
// Keys that leave the cell (Tab, Escape, Return without allow-Enter, the page keys, and the arrows at
// the edges of the text) go to the grid. An auto-size cell's row grows and shrinks with the text while
// it is edited; the clipboard carries formatted text as "Rich Text Format". A typed character goes in
// only when ValidateText takes the text it would make; find and replace keep the runs' formatting.
// Not for: RTF of plain text itself (GXRichText.h); the native build keeps the edit cell for the id.
#ifndef GRID_CONTROLS_GXRICHEDITCTRL_H
#define GRID_CONTROLS_GXRICHEDITCTRL_H

#include "GXCellWindowWin.h"
#include "GXRichText.h"

#include <string>

enum : WORD { GX_IDS_CTRL_RICHEDIT = 52534 };

// The rich edit control's character and paragraph format records (CHARFORMATA, PARAFORMAT2).
struct _charformat;
struct PARAFORMAT2;

class CGXRichEditCtrl : public CGXCellWindowControl {
 public:
  CGXRichEditCtrl(CGXGridCore* pGrid, UINT nID);
  ~CGXRichEditCtrl() override;
  static const GXCONTROLCLASS classCGXRichEditCtrl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXRichEditCtrl; }

  void SetModify(BOOL bModified) override;
  BOOL GetModify() const override;
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetValue(CString& s) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  CRect GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect = nullptr, const CGXStyle* pStyle = nullptr) override;
  CSize AddBorders(CSize size, const CGXStyle& style) override;
  // The height the cell's RTF takes at the cell's width, laid out by the rich edit control itself.
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  // A click starts editing with the caret where the user clicked.
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;
  // The edited text goes through the clipboard with its formatting; a paste of "Rich Text Format"
  // replaces the whole value of a cell not being edited.
  BOOL Copy() override;
  BOOL Cut() override;
  BOOL Paste() override;
  BOOL CanCopy() override { return m_bInit; }
  BOOL CanPaste() override;
  // Find and replace work on the text and keep its formatting: a replaced run keeps its font and
  // colour, and a cell replaced while not edited stores its RTF with the runs as they were. The
  // edited cell is searched from its selection on; another cell's value is searched in a hidden window
  // and, when selected, the cell becomes current and edited with the match selected.
  BOOL FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos, BOOL bSetCell) override;
  BOOL ReplaceSel(LPCTSTR pszText) override;
  BOOL ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) override;
  BOOL GetSelectedText(CString& s) override;
  // The text as it would read with the selection replaced, checked by ValidateText.
  BOOL ValidateInsertion(const CString& s) override;
  // Plain text stored into a cell becomes RTF (at most the style's maximum length of its characters);
  // the RTF itself is never cut.
  BOOL SetControlText(ROWCOL nRow, ROWCOL nCol, const CString& s, UINT nFlags = 1,
                      const CGXStyle* pStyle = nullptr) override;
  BOOL HandleCommand(UINT_PTR wParam, LONG_PTR lParam) override;
  // Font, text colour and alignment given to a rich cell go into its RTF (the active cell's selection,
  // else all of the value) and not into its style; the formats of the text come back as a style.
  BOOL StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                  const CGXStyle* pCellStyle) override;
  BOOL ApplyEditedValue(ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle) override;
  using CGXControl::GetControlText;

  // The style's font, text colour and alignment as the control's formats (both records cleared and
  // sized first), and the formats back into a style (GXRichText.h has the mapping).
  virtual void StyleToFormat(PARAFORMAT2& para, _charformat& chars, const CGXStyle* pStyle);
  virtual void FormatToStyle(CGXStyle& style, const _charformat& chars, const PARAFORMAT2& para);

  BOOL ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) override;
  BOOL SwallowsChar(UINT nChar) const override { return nChar == '\t' || nChar == 27; }
  BOOL OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;

 protected:
  BOOL CreateWnd() override;

 private:
  // The size the rich edit control asks for its text: the edited cell's row follows it.
  void OnRequestResize(const CRect& rcRequested);
  // Starts editing for a click at a point of the grid and hands the click to the window.
  BOOL ActivateAt(CPoint point);
  // A character typed into the window: checked whole (a double-byte one once both bytes came) before
  // the window takes it; FALSE lets the window have the byte as it is.
  BOOL OnWindowChar(void* hWnd, uintptr_t wParam, intptr_t lParam);
  // The default character format of a window: the grid's standard font.
  void SetStandardFormat(void* hWnd);

  // The editing window is m_hWnd; the hidden ones are its children.
  void* m_hText = nullptr;  // hidden: plain texts of values
  void* m_hDraw = nullptr;  // hidden: renders inactive cells
  void* m_hMeasure = nullptr;  // hidden: lays values out for CalcSize
  CString m_sTextHolds, m_sDrawHolds, m_sMeasureHolds;  // what the hidden windows hold, streamed once
  std::string m_sDrawFormat, m_sMeasureFormat;  // the character formats their texts default to
  int m_nInitialRowHeight = 0;  // the row never shrinks below the height it had when bound
  BOOL m_bAutoSize = FALSE;
  BOOL m_bMeasuring = FALSE;
  CRect m_rcRequested;
  // No row resizing while a click or a paste is handled, until the next key, measuring or drawing.
  BOOL m_bNoResize = FALSE;
  CGXRichCharInput m_input;  // a lead byte typed into the window waits here for its second byte
};

#endif  // GRID_CONTROLS_GXRICHEDITCTRL_H
