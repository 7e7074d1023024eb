// The edit cell: the default control of every style. Unbound or inactive it draws its cell as the static
// cell does; as the active editor of the current cell it edits the text in place (selection, caret,
// the keys that stay in the cell and those that go to the grid, the typed text replacing the selection),
// and it stores the text into the cell when the grid asks. It is the base of the password, scroll-bar,
// hot-spot, spin and combo cells.
// Not for: the other cells' own behaviour.
#ifndef GRID_CONTROLS_GXEDITCONTROL_H
#define GRID_CONTROLS_GXEDITCONTROL_H

#include "GXStatic.h"

class CGXEditControl;

// The window the current cell edits in: in the Windows build a "GXEDIT" window (the system edit
// control under the grid library's name) over the cell, which shows the text, caret and selection and
// holds the focus while the cell is active. The cell keeps the text and decides what each key does
// (the window hands its keys to the grid, which offers them to the cell first); the window follows
// the cell, and what the window changes by itself (a selection made with the mouse, its own clipboard
// commands) comes back to the cell (CGXEditControl::OnEditWindowChanged). Made through a hook, so that
// the cell runs and is tested without one.
class CGXEditWindow {
 public:
  virtual ~CGXEditWindow() = default;
  // The window's handle (an HWND).
  virtual void* GetHandle() const = 0;
  // Lays the window out over the rectangle (grid-window coordinates) with the look of the style and
  // the edit styles (GXEditStyle bits), shows it and gives it the focus when the grid window has it.
  virtual void Show(const CRect& rect, const CGXStyle& style, DWORD dwEditStyle) = 0;
  virtual void Hide() = 0;
  virtual BOOL IsVisible() const = 0;
  // The cell's text or selection changed: the window shows them.
  virtual void Update() = 0;
};
typedef CGXEditWindow* (*GX_CREATEEDITWND_PROC)(CGXEditControl* pEdit);
void GXSetCreateEditWndProc(GX_CREATEEDITWND_PROC pfn);

// The edit window's styles a cell asks for (the system edit control's own bit values).
enum : DWORD {
  GXEditCenter = 0x0001,
  GXEditRight = 0x0002,
  GXEditMultiLine = 0x0004,
  GXEditPassword = 0x0020,
  GXEditAutoVScroll = 0x0040,
  GXEditAutoHScroll = 0x0080,
  GXEditWantReturn = 0x1000,
  GXEditVScroll = 0x00200000,
  GXEditRtlReading = 0x80000000  // stands for the extended style WS_EX_RTLREADING
};

class CGXEditControl : public CGXStatic {
 public:
  CGXEditControl(CGXGridCore* pGrid, UINT nID);
  ~CGXEditControl() override;
  static const GXCONTROLCLASS classCGXEditControl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXEditControl; }

  void SetActive(BOOL bActive) override;
  BOOL IsActive() const override { return m_bActive; }
  void SetModify(BOOL bModified) override { m_bModified = bModified; }
  BOOL GetModify() const override { return m_bModified; }
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  BOOL CanFloatCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bFloatCell) override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetValue(CString& s) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;
  void NotifyChanged() override;
  BOOL NotifyEditingEnded() override;
  BOOL FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos, BOOL bSetCell) override;
  BOOL ReplaceSel(LPCTSTR pszText) override;
  BOOL ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) override;
  BOOL GetSelectedText(CString& s) override;
  BOOL ValidateInsertion(const CString& s) override;
  BOOL OnCancelEditing() override;
  void Hide() override;
  void* GetWnd() const override { return m_pEditWnd != nullptr ? m_pEditWnd->GetHandle() : nullptr; }

  // The edit window: whether this kind of cell edits in one (the cells that keep a text of their own
  // make do without), the window when it has been made, and the styles it takes for a cell's style.
  virtual BOOL UsesEditWindow() const { return TRUE; }
  CGXEditWindow* GetEditWindow() const { return m_pEditWnd; }
  virtual DWORD GetEditStyle(const CGXStyle& style);
  // The character a password window shows for each one it holds.
  virtual char GetPasswordChar() const { return '*'; }
  // What the window changed by itself: its text (when bTextChanged) and selection.
  virtual void OnEditWindowChanged(const CString& sText, int nStart, int nEnd, BOOL bTextChanged);
  // A message to the edit window that the cell handles itself (a pop-up's reports); FALSE leaves it to
  // the window.
  virtual BOOL HandleCellWindowMessage(UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    (void)message, (void)wParam, (void)lParam, (void)result;
    return FALSE;
  }
  // Whether a window belongs to a pop-up of this cell (the focus going there stays with the cell).
  virtual BOOL IsPopupWindow(void* hWnd) const {
    (void)hWnd;
    return FALSE;
  }
  // The text the window shows and its selection, as the cell holds them.
  const CString& GetEditText() const { return m_sText; }
  // The child id of the window (the control id given at construction).
  UINT GetEditID() const { return m_nID; }
  // On while an input-method composition runs in an edit window (one for the whole program): the
  // cell does not lay its window out then.
  static BOOL s_bImeComposing;

  // The selection in the edit text (start, end; the caret stands at the end).
  void SetSel(int nStart, int nEnd);
  void GetSel(int& nStart, int& nEnd) const {
    nStart = m_nSelStart;
    nEnd = m_nSelEnd;
  }
  // The text the cell shows for a value while it edits (the display text of the value).
  virtual CString EditTextForValue(LPCTSTR pszValue);

  // The caret position under a point of the bound cell (grid-window coordinates), found in the text as
  // the cell draws it; -1 beside the text.
  int CaretFromPoint(CPoint point);
  // The text as the cell shows it, character for character (a password cell shows its masks).
  virtual CString GetShownText() const { return m_sText; }
  // The window's styles were changed from outside (the user switched its alignment or reading order):
  // the bound cell's style takes the change. bExStyle: the extended styles; the bits as the window
  // has them (GXEditRight, GXEditCenter; GXEditRtlReading for the extended style).
  void OnEditStyleChanged(BOOL bExStyle, DWORD dwOld, DWORD dwNew);
  // A cell with "AutoSize" grows its column (one line) or its row (lines) to the text being typed;
  // TRUE when a size changed.
  BOOL GrowToText();
  // The bound cell's text decides how far it floats over its neighbours: its floated area is marked
  // for a fresh look and, with bEvaluate, worked out again at once; TRUE when that moved the area.
  BOOL RefreshFloatArea(BOOL bEvaluate);

 protected:
  // Replaces the selection by the text within the cell's maximum length; the caret moves behind it.
  void InsertText(const CString& s);
  // The maximum length in force (0: none).
  int MaxLength();
  // Whether the bound cell's style lets Enter start a new line.
  BOOL AllowsEnter();
  // Whether the bound cell's text reads right to left.
  BOOL ReadsRightToLeft();

  UINT m_nID;
  BOOL m_bActive = FALSE;
  BOOL m_bModified = FALSE;
  CString m_sText;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  CGXEditWindow* m_pEditWnd = nullptr;  // owned; made at the first binding when a hook makes one
  BOOL m_bAutoSize = FALSE;             // the bound cell grows to its text while it is typed

 private:
  // Starts editing (when not yet) with the caret at a position, or the whole text selected (-1).
  void ActivateAtCaret(int nPos);
  BOOL m_bGrowing = FALSE;
};

// How large the last column (row) of a cell's span must become so that the span holds nNeed pixels:
// nSpan is the span's size now, nLast the last column's (row's); never smaller than it is (typing does
// not shrink a cell), never larger than nLimit unless it is already.
int GXAutoSizeExtent(int nNeed, int nSpan, int nLast, int nLimit);

// Every occurrence of a text replaced in a line of text, from a position on; the characters around each
// match are kept. Matching ignores case (ASCII) unless bMatchCase. Returns the number replaced.
int GXReplaceAllText(CString& sText, int nFrom, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase);

#endif  // GRID_CONTROLS_GXEDITCONTROL_H
