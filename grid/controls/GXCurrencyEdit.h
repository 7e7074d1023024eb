// The currency cell: an edit cell whose text is always a formatted amount (the currency editing of
// GXBCurrencyEdit.h), configured per cell from the currency attributes of its style, storing a
// plain signed decimal with the format's fractional digits. Space flips the sign; Alt+Down opens the
// calculator when the style shows the calculator button, whose Enter brings the result back into the
// cell. With its own window (the Windows build's) the calculator is a pop-up of that window which
// takes the focus and sends its result back to it; a cell without a window keeps the calculator
// itself and hands it the grid's keys while it is open.
// Not for: the number format (GXCurrencyFormat.h) or the calculator's arithmetic (GXBCalculator.h).
#ifndef GRID_CONTROLS_GXCURRENCYEDIT_H
#define GRID_CONTROLS_GXCURRENCYEDIT_H

#include "GXButton.h"
#include "GXBCalculator.h"
#include "GXBCurrencyEdit.h"
#include "GXPopupButtonEdit.h"

#include <memory>
#include <vector>

enum : WORD { GX_IDS_CTRL_CURRENCY = 52545 };

class CGXCurrencyEdit;

// The window that shows a calculator (GXBPopupsWin.h): it draws the calculator's keys and display.
class CGXCalculatorWnd {
 public:
  virtual ~CGXCalculatorWnd() = default;
  // The display changed.
  virtual void UpdateDisplay() = 0;
};

// The calculator of a currency cell without a window of its own: it shows nowhere, and the cell
// hands it the grid's keys while it is open. Its display holds as many digits as a calculator shows.
class CGXBPopupCalculator : public CGXBCalculator {
 public:
  CGXBPopupCalculator() { m_nDisplayDigits = 15; }
  CGXBPopupCalculator(const CGXBPopupCalculator&) = delete;
  CGXBPopupCalculator& operator=(const CGXBPopupCalculator&) = delete;
};

// The same editing under another name: the cell's second editor, never shown, which formats and
// parses the values of cells other than the current one.
class CGXCaptiveCurEdit : public CGXBCurrencyEdit {
 public:
  CGXCaptiveCurEdit() = default;
};

// The edit commands of the currency cell's context menu, and one line of a menu (id 0: a separator).
enum : UINT {
  GX_ID_EDIT_CLEAR = 0xE120,
  GX_ID_EDIT_COPY = 0xE122,
  GX_ID_EDIT_CUT = 0xE123,
  GX_ID_EDIT_PASTE = 0xE125,
  GX_ID_EDIT_SELECT_ALL = 0xE12A,
  GX_ID_EDIT_UNDO = 0xE12B
};
struct GXCONTEXTMENUITEM {
  UINT nID;
  const char* pszText;
  BOOL bGrayed;
};
// Shows a context menu at a point of the grid window and answers the chosen command, 0 for none.
typedef UINT (*GX_TRACKCONTEXTMENU_PROC)(CGXGridCore* pGrid, const std::vector<GXCONTEXTMENUITEM>& items,
                                         CPoint point);
void GXSetTrackContextMenuProc(GX_TRACKCONTEXTMENU_PROC pfn);

// Makes the window the current currency cell edits in (in the Windows build a self-drawn window of
// the class "CGXBCurrencyEdit" over the cell, with the calculator button in its frame); the cell keeps
// the amount and decides every key, the window shows it and hands its keys, clicks and edit commands
// back. Without the hook (or without a grid window) the cell draws the amount itself.
class CGXCurrencyWindow : public CGXEditWindow {
 public:
  // The grid painted over the current cell while it lies in the frozen rows or columns (which stay
  // put while the rest scrolls): of the window's part inside the grid's drawing area only what this
  // paint covered (the surface's clip box) is drawn again, so the window neither flickers nor leaves
  // the grid's picture over its amount.
  virtual void PaintFrozenPart(CGXGridSurface& surface, const CRect& rectCell) = 0;
  // Opens the calculator as a pop-up of the window with the signed amount: it takes the focus and
  // sends its result back to the window, which hands it to the cell (OnCalculatorResult). FALSE when
  // it could not be made or is open already.
  virtual BOOL OpenCalculator(double dValue) = 0;
  virtual BOOL IsCalculatorOpen() const = 0;
  virtual void CloseCalculator() = 0;
  // The amount changed: the window tells its parent (EN_UPDATE, then EN_CHANGE), which hands the
  // change to the cell (HandleCommand).
  virtual void NotifyTextChanged() = 0;
};
typedef CGXCurrencyWindow* (*GX_CREATECURRENCYWND_PROC)(CGXCurrencyEdit* pCell);
void GXSetCreateCurrencyWndProc(GX_CREATECURRENCYWND_PROC pfn);

class CGXCurrencyEdit : public CGXPopupButtonEdit {
 public:
  CGXCurrencyEdit(CGXGridCore* pGrid, UINT nID);
  ~CGXCurrencyEdit() override;
  static const GXCONTROLCLASS classCGXCurrencyEdit;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXCurrencyEdit; }

  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetValue(CString& s) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) override;
  BOOL ReplaceSel(LPCTSTR pszText) override;
  // A pasted text goes into the amount as typed digits (all of it, sign included, over the whole
  // number selected); a cut copies the selection and deletes it as Delete does.
  BOOL Paste() override;
  BOOL Cut() override;
  // Copies the editor's selection; nothing without one.
  BOOL Copy() override;
  // The editor's selected text while editing (FALSE without a selection: the whole amount).
  BOOL GetSelectedText(CString& s) override;
  BOOL ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) override;
  BOOL OnCancelEditing() override;
  // A style stored into the bound current cell: a value while the amount is not being changed binds
  // the cell afresh; new currency attributes give the editor their format.
  BOOL StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                  const CGXStyle* pCellStyle) override;
  void InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) override;
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  // The search text in the amount: in the cell being edited a leading currency symbol of the search
  // is passed over and the match found after the selection's start (at it with bCurrentPos); in
  // another cell in its shown amount, a search for the bare fill character finding nothing. With
  // bSetCell a match is made the current cell's selection, the cell scrolled into view and edited.
  BOOL FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos, BOOL bSetCell) override;
  // A click starts editing as the grid's activation flags allow, with the editor's caret at the
  // clicked character (or the whole amount selected beside it).
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;
  // The right button released over the cell being edited opens its context menu.
  BOOL RButtonUp(UINT nFlags, CPoint point) override;
  using CGXControl::GetControlText;

  // The context menu: undo, cut, copy, paste, delete and select all, each grayed where it cannot act;
  // a chosen command does what its key does.
  std::vector<GXCONTEXTMENUITEM> CreateContextMenu();
  BOOL OnContextCommand(UINT nID);

  // The format of a style: the locale's, with the editor's roll and fill switches and the style's
  // currency attributes.
  void ApplyFormatFromStyle(CGXBCurrencyEdit& target, const CGXStyle& style);
  // Whether the style shows the calculator button (the fourth character of "Currency: Attributes").
  static BOOL HasCalculatorButton(const CGXStyle& style);

  // The calculator: open it with the cell's amount (the window's pop-up, or the cell's own without a
  // window); a key pressed in the cell's own; its result (the display text) taken into the cell,
  // ignored in a read-only cell; closed without a result.
  BOOL ShowCalculator();
  BOOL IsCalculatorOpen() const;
  void OnCalculatorKey(int nId);
  void OnCalculatorResult(const CString& sDisplay);
  void CloseCalculator();
  const CGXBPopupCalculator* GetCalculator() const { return m_pCalc.get(); }
  // The window's EN_CHANGE while editing tells the grid of the change.
  BOOL HandleCommand(UINT_PTR wParam, LONG_PTR lParam) override;
  // Alt+Up in a cell not being edited starts editing in its window, which takes the focus.
  BOOL SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

  CGXBCurrencyEdit& Editor() { return m_edit; }
  // The editor's text, selection or sign changed outside the cell's own keys (the window's mouse or
  // commands): the cell shows them, and a changed amount marks it modified.
  void EditorChanged(BOOL bChanged) { Sync(bChanged); }

 protected:
  BOOL IsPopupOpen() const override { return IsCalculatorOpen(); }
  BOOL OpenPopup() override { return ShowCalculator(); }
  void ClosePopup() override { CloseCalculator(); }
  BOOL PopupKeyDown(UINT nChar) override { return CalculatorKeyDown(nChar); }
  BOOL ClickOpensPopup() override { return TRUE; }
  BOOL AltDownEdits() override { return TRUE; }
  BOOL AltDownOpensPopup() override;

 private:
  // The drawn text and selection follow the editor; bChanged marks the cell modified.
  void Sync(BOOL bChanged);
  // The cell painted again, unless its window shows the change already.
  void Redraw();
  // The display text of a value under a style's format; FALSE when it does not parse.
  BOOL FormatForStyle(const CString& sValue, const CGXStyle& style, CString& sOut);
  BOOL CalculatorKeyDown(UINT nChar);
  // The character index under a point of the bound cell; -1 beside the amount, or for a cell with
  // nothing in it that was not changed.
  int CaretFromCellPoint(CPoint point);
  // Starts editing (when not yet) with the caret at an index, or the whole amount selected (-1).
  void ActivateAtCaret(int nPos);

  // The cell's editor: its drop-down (the window's button, F4) opens the cell's calculator.
  class CEditor : public CGXBCurrencyEdit {
   public:
    explicit CEditor(CGXCurrencyEdit* pCell) : m_pCell(pCell) {}
    BOOL ShowCalculator() override { return m_pCell->IsCalculatorOpen() ? FALSE : m_pCell->ShowCalculator(); }

   private:
    CGXCurrencyEdit* m_pCell;  // the owner
  };

  CGXComboBoxButton* m_pButton;  // the calculator button, one of the children
  CEditor m_edit;
  CGXCaptiveCurEdit m_captive;
  std::unique_ptr<CGXBPopupCalculator> m_pCalc;
};

#endif  // GRID_CONTROLS_GXCURRENCYEDIT_H
