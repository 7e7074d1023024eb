// The date/time cell: the cell's value (a serial day number, "%.13g", or the date and time as the
// locale writes them) edited field by field through the date/time edit (GXBDateTimeCtrl.h) whose
// picture comes from the style's format attributes. Left and Right move between fields, Up and Down
// step the current one, digits and names are typed into it, a click picks it, or the spin arrows of
// the current cell (of every cell, by an option) step it, repeating while held. The cell draws the
// edit's fields themselves, the current one highlighted; other cells draw the fields of their stored
// value from an edit kept for drawing, and a third one measures, converts and searches. The grid's
// find and replace go through the cell field by field.
// Not for: the serial arithmetic, the picture's fields or the calendar's day boxes.
#ifndef GRID_CONTROLS_GXDATETIMECTRL_H
#define GRID_CONTROLS_GXDATETIMECTRL_H

#include "GXButton.h"
#include "GXBCalendar.h"
#include "GXBDateTimeCtrl.h"
#include "GXPopupButtonEdit.h"

#include <memory>

enum : WORD {
  GX_IDS_CTRL_DATETIME = 52543,
  GX_IDS_CTRL_DATETIMENOCAL = 52544,
  GX_IDS_UA_DATENOEDIT = 51034,
  GX_IDS_UA_DATEMIN = 51035,
  GX_IDS_UA_DATEMAX = 51036,
  GX_IDS_UA_DATEVALIDMODE = 51037,
  GX_IDS_UA_DATEFORMATTYPE = 51038,
  GX_IDS_UA_CUSTOMFORMAT = 51039,
  GX_IDS_UA_FASTINPUT = 51044,
  GX_IDS_UA_DATETIMEASNUMBER = 52571
};

class CGXDateTimeCtrl;

// The arrow of one half of the date/time spin as rows one pixel high (x, y, width), apex first: its
// size a quarter of the height inside the half's two frames plus one, at most 4, its base twice the
// size less one, centred, one pixel lower and to the right when pressed. None when the half has no
// room inside its frames.
int GXDateTimeSpinArrowRows(const CRect& half, BOOL bUp, BOOL bPressed, GXARROWROW rows[4]);
// Draws one half of the spin: the face, two frames (raised, or sunken when pressed) and the arrow.
void GXDrawDateTimeSpinHalf(CGXGridSurface& surface, const CRect& half, BOOL bUp, BOOL bPressed);

// A spin arrow of the date/time cell: a press steps at once; while it stays held on the arrow a
// gadget timer steps again after 500 ms and then every 100 ms, by 1, from the 21st repeat by 2 and
// from the 51st by 5. Moving off the arrow stops the repeating; moving back starts it again at once
// with the short interval.
template <class TArrow>
class CGXBDTSpinGadget : public TArrow, public CGXGadgetTimerClient {
 public:
  explicit CGXBDTSpinGadget(CGXControl* pParent) : TArrow(pParent) {}
  void Draw(CGXGridSurface& surface, BOOL bActive) override {
    if (!this->m_rect.IsRectEmpty())
      GXDrawDateTimeSpinHalf(surface, this->m_rect, m_bUp, this->ShownPressed(bActive));
  }
  BOOL LButtonDown(UINT nFlags, CPoint point) override {
    CGXButton::LButtonDown(nFlags, point);
    m_nRepeats = 0;
    m_nStep = 1;
    m_bFirstInterval = TRUE;
    StartTimer(500);
    this->m_pParent->OnClickedButton(this);
    return TRUE;
  }
  BOOL MouseMove(UINT nFlags, CPoint point) override {
    CGXButton::MouseMove(nFlags, point);
    if (!this->m_bMouseDown)
      return TRUE;
    if (!this->m_bPressed) {
      StopTimer();
    } else if (!IsTimerRunning()) {
      m_nRepeats = 0;
      m_bFirstInterval = FALSE;
      StartTimer(100);
    }
    return TRUE;
  }
  BOOL LButtonUp(UINT nFlags, CPoint point) override {
    StopTimer();
    return TArrow::LButtonUp(nFlags, point);
  }
  void CancelMode() override {
    StopTimer();
    TArrow::CancelMode();
  }
  void OnTimer() override {
    if (m_bFirstInterval) {
      m_bFirstInterval = FALSE;
      StartTimer(100);
    }
    ++m_nRepeats;
    m_nStep = m_nRepeats < 21 ? 1 : m_nRepeats < 51 ? 2 : 5;
    this->m_pParent->OnClickedButton(this);
  }

  // The step of the latest click or repeat.
  int m_nStep = 1;
  BOOL m_bUp = TRUE;  // the upper half

 private:
  int m_nRepeats = 0;
  BOOL m_bFirstInterval = FALSE;
};

// The button gadget at the cell's right edge that drops the calendar down. Raised, it has an outer
// frame of face and window frame and an inner one of highlight and shadow; pressed, a flat frame of
// shadow and one of face. Its picture, a small downward arrow, sits centred inside both frames, one
// pixel lower and to the right while pressed.
class CGXBDTButtonGadget : public CGXComboBoxButton {
 public:
  using CGXComboBoxButton::CGXComboBoxButton;
  void Draw(CGXGridSurface& surface, BOOL bActive) override;
};

// The window that shows an open calendar: it draws the calendar's month and takes its mouse and keys;
// what the calendar tells its owner it posts to a window of its own that hands the end back to the
// cell (CGXDateTimeCtrl::OnCalendarEnd), which deletes the calendar and this window with it.
class CGXCalendarWnd {
 public:
  virtual ~CGXCalendarWnd() = default;
  // The displayed month or the highlight changed.
  virtual void UpdateCalendar() = 0;
  virtual void PostToOwner(UINT nMessage, WPARAM wParam, LPARAM lParam) = 0;
  virtual void TakeFocus() = 0;
  // The calendar has ended: the window hides, handing the focus back to the grid unless the focus
  // is leaving for another window.
  virtual void Hide(BOOL bKeepFocusAway) = 0;
};
// Makes the window of an open calendar below (or above) the cell rectangle, in grid-window coordinates;
// nullptr for a windowless grid. A grid window in which the calendar's could not be made is told by
// the calendar's SetWindowFailed.
typedef CGXCalendarWnd* (*GX_CREATECALENDAR_PROC)(CGXDateTimeCtrl* pCell, CGXBCalendar* pCalendar,
                                                  const CRect& rectCell);
// Gives the one installed before.
GX_CREATECALENDAR_PROC GXSetCreateCalendarProc(GX_CREATECALENDAR_PROC pfn);

// The calendar opened beside a date/time cell: its month and highlight with the window that shows
// them (made through the hook when the build has one). The cell deletes it when it closes, and the
// window with it.
class CGXBPopupCalendar : public CGXBCalendar {
 public:
  // Ends with a release or a double click over it; flat boxes with the highlighted day sunken.
  CGXBPopupCalendar() {
    SetOptions(0x0039C100);
    SetMonthDayStyle(0x83);
    SetOtherDayStyle(0x181);
  }
  CGXBPopupCalendar(const CGXBPopupCalendar&) = delete;
  CGXBPopupCalendar& operator=(const CGXBPopupCalendar&) = delete;
  ~CGXBPopupCalendar() override { delete m_pWnd; }
  // Makes the window below (or above) the cell's rectangle and gives it the focus; FALSE when there is
  // none (a windowless grid), and the calendar then works without showing itself.
  BOOL Create(CGXDateTimeCtrl* pCell, const CRect& rectCell);
  // Whether losing the activation ends with OK (1, when a day is highlighted) or cancels (2). Gives
  // the previous mode.
  int SetOkOnDeactivate(int nMode) {
    const int nOld = m_bOkOnDeactivate ? 1 : 2;
    m_bOkOnDeactivate = nMode == 1;
    return nOld;
  }
  // A window was due and could not be made: the cell closes the calendar rather than leave one
  // nobody sees taking its keys.
  void SetWindowFailed() { m_bWindowFailed = TRUE; }
  BOOL HasWindowFailed() const { return m_bWindowFailed; }
  // The window lost the activation.
  void OnDeactivate();
  // Ending posts the end to the owner and hides the window; the cell then takes the date (OK) and
  // deletes the calendar. Without a window the cell is told at once.
  void OnDateOK() override;
  void OnDateCancel() override;
  // The displayed month or the highlight changed: the window paints them again.
  void RedrawCalendar() {
    if (m_pWnd != nullptr)
      m_pWnd->UpdateCalendar();
  }

 protected:
  void Notify(UINT nMessage, WPARAM wParam, LPARAM lParam) override;
  void TakeFocus() override;
  // A month it can't show, or a step of the highlight it hasn't, beeps through the cell's grid.
  void OnNavigationRefused() override;

 private:
  void End(UINT nMessage);

  CGXDateTimeCtrl* m_pCell = nullptr;
  CGXCalendarWnd* m_pWnd = nullptr;
  BOOL m_bOkOnDeactivate = TRUE;
  BOOL m_bEnding = FALSE;     // the end is posted: nothing more ends it
  BOOL m_bDeactivated = FALSE;  // the end comes from losing the activation
  BOOL m_bWindowFailed = FALSE;
};

// The same date/time editing under another name: the cell's second editor, never shown, which
// measures and converts the values of any cell.
class CGXCaptiveDateTimeCtrl : public CGXBDateTimeCtrl {
 public:
  CGXCaptiveDateTimeCtrl() = default;
};

// The editor of the bound cell: typed input it refuses beeps through the grid.
class CGXDateTimeCellEdit : public CGXBDateTimeCtrl {
 public:
  explicit CGXDateTimeCellEdit(CGXGridCore* pGrid) : m_pGrid(pGrid) {}

 protected:
  void OnRefused() override { m_pGrid->WndMessageBeep(); }

 private:
  CGXGridCore* m_pGrid;
};

class CGXDateTimeCtrl : public CGXPopupButtonEdit {
 public:
  // bCalendar: the kind with the drop-down calendar (52543); without it only the fields and spin.
  CGXDateTimeCtrl(CGXGridCore* pGrid, UINT nID, BOOL bCalendar);
  ~CGXDateTimeCtrl() override;
  static const GXCONTROLCLASS classCGXDateTimeCtrl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXDateTimeCtrl; }

  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  BOOL GetValue(CString& s) override;
  // The value shown in the bound cell; the grid hears of it as of a change when the cell is modified.
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) override;
  // A picture, format type or read-only fields stored into the edited cell take effect at once, the
  // value and its edits kept, the current field still current where the picture has it and it may be
  // edited.
  BOOL StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                  const CGXStyle* pCellStyle) override;
  // The system's settings changed: the locale's pictures and names are read again, for the edited
  // cell (its value, edit and current field kept) and for the cells drawn and measured.
  void UpdateSettings(UINT nFlags) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL ValidateInput() override;
  BOOL OnCancelEditing() override;
  BOOL GetSelectedText(CString& s) override;
  // Copies the bound cell through the grid's copy (its shown date); without the grid's copy the
  // shown date goes to the clipboard itself.
  BOOL Copy() override;
  // Searches the fields: a number field matches a text that begins with a digit and reads as its
  // number, a field of names the name itself (in any case unless bMatchCase). In the edited cell the
  // same text searched again in the same cell and value goes on after the last match, or takes it
  // again with bCurrentPos (a replace); nothing more found: FALSE, and the next search starts over.
  // Other cells answer whether the fields of their value hold a match (the current one only with
  // bCurrentPos); with bSetCell the cell found becomes current and, when it may be edited, is edited
  // with the match as its selected field.
  BOOL FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                BOOL bSetCell) override;
  // Replaces the field find selected with a text of one piece, as a typed value would go (FALSE,
  // changing nothing, when the field can't take it); any other text, pasted, is read as the cell
  // reads a shown date and stored into the bound cell.
  BOOL ReplaceSel(LPCTSTR pszText) override;
  // Every field of a writable cell that find matches takes the replacement as a typed value would (a
  // number, or a name or its beginning), through the cell's range and read-only fields; the new
  // value is stored into the cell. In the edited cell the edit's value is stored with its other
  // changes. FALSE when nothing matched or no match took the replacement: nothing is stored.
  BOOL ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) override;
  // The fields' row as wide as its fields and as high as the font's line, at least its tallest field.
  CSize CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) override;
  CSize AddBorders(CSize size, const CGXStyle& style) override;
  // The fields drawn as gadgets: the edited ones of the active cell with the current field
  // highlighted, those of the stored value in other cells (nothing for an empty or unreadable one).
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  // A press on the fields (not on the buttons) keeps the mouse; its release makes the field under
  // it current, activating the cell first.
  BOOL LButtonDown(UINT nFlags, CPoint point) override;
  BOOL LButtonUp(UINT nFlags, CPoint point) override;
  BOOL LButtonDblClk(UINT nFlags, CPoint point) override;
  // Lays the edited fields out in the bound cell and makes the focusable field under the point
  // current, activating the cell when it may be edited; bAlways activates an empty cell too.
  BOOL ActivateAtPoint(CPoint point, BOOL bAlways);
  void InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) override;
  BOOL OnClickedButton(CGXChild* pChild) override;
  using CGXControl::GetControlText;

  // The pop-up calendar (the kind with the calendar only): opened on the value's month with its date
  // highlighted; a day chosen by a click or Enter becomes the date, keeping the time of day.
  BOOL DropDown();
  // The calendar DropDown opens, before it shows a month.
  virtual std::unique_ptr<CGXBPopupCalendar> CreatePopupCalendar();
  BOOL IsCalendarOpen() const { return m_pCalendar != nullptr; }
  const CGXBPopupCalendar* GetCalendar() const { return m_pCalendar.get(); }
  void OnCalendarDate(long nDate);
  // The calendar's end reached the owner: GXBM_CALOK takes its highlighted day, GXBM_CALCANCEL only
  // closes it.
  void OnCalendarEnd(UINT nMessage);
  void CloseCalendar();
  static void AddUserAttributes(CGXStylesMap* pStylesMap);

  // Sets a style's picture into an edit; FALSE when the picture shows no date.
  static BOOL ApplyFormatAttributes(CGXBDateTimeCtrl& target, const CGXStyle& style);
  // Sets a style's minimum, maximum, validation mode and fast input into an edit.
  static void ApplyRange(CGXBDateTimeCtrl& target, const CGXStyle& style);
  // A value text as a serial: a number ("0" included) or, unless bForceNumber, a date as the format's
  // picture shows it; else the empty value, which is today for pictures that show a date and
  // 30 December 1899 otherwise. FALSE for the empty value.
  // Unless bForceNumber, a text in the locale's date and time (ReadLocaleText) is read too: before the
  // picture with bLocaleFirst (a cell that stores such texts), else after it.
  static BOOL TextToValue(const CString& sText, const CGXBDateTimeCtrl& format, double& dValue,
                          BOOL bForceNumber = FALSE, BOOL bLocaleFirst = FALSE);
  // The value as the locale writes a date and time (its short date and time pictures): the date
  // alone at midnight, the time alone on 30 December 1899, the day of serial 0. Empty for a value
  // out of range.
  static CString LocaleText(double dValue);
  // A text as LocaleText writes it, the date and time, the date or the time alone; the parts it
  // leaves out are those of serial 0.
  static BOOL ReadLocaleText(const CString& sText, double& dValue);
  // The value text written into the cell: the serial, or the locale's text unless m_bStoreAsNumber.
  CString StoredText(double dValue) const;
  // The style's "Force DateTime input as number": value texts are read as serials only.
  static BOOL ForceNumber(const CGXStyle& style);
  // A text typed or pasted: a date as the format's picture shows it (the fields it does not show
  // taken from dStart), else a serial, else a date and time as the locale writes them; only a serial
  // with bForceNumber.
  static BOOL InputToValue(const CString& sText, const CGXBDateTimeCtrl& format, double dStart, BOOL bForceNumber,
                           double& dValue);
  static CString ValueToText(double dValue);

  CGXBDateTimeCtrl& Editor() { return m_edit; }

  // The characters that cut a pasted or typed text into the fields' pieces, besides blanks, line ends
  // and / . - :; "," by default. FALSE, keeping the old ones, for a letter or a digit.
  BOOL SetSeparators(const CString& sSeparators);
  const CString& GetSeparators() const { return m_edit.GetSeparators(); }

  BOOL m_bCalendar;
  // The spin, and the calendar button of the kind with one, drawn in every cell, not only in the
  // current one (never in a printout).
  BOOL m_bAlwaysShowSpin = FALSE;
  BOOL m_bAlwaysShowButton = FALSE;
  BOOL m_bTabMovesFields = FALSE;
  // The cell's value is written as the serial ("%.13g"); else as the locale writes the date and time.
  BOOL m_bStoreAsNumber = TRUE;
  BOOL m_bForceNumber = FALSE;  // of the bound cell

 protected:
  BOOL IsPopupOpen() const override { return m_pCalendar != nullptr; }
  BOOL OpenPopup() override { return DropDown(); }
  void ClosePopup() override { CloseCalendar(); }
  BOOL PopupKeyDown(UINT nChar) override { return CalendarKeyDown(nChar); }
  BOOL ClickOpensPopup() override { return m_bCalendar && m_bInit && !IsReadOnly(); }
  BOOL AltDownEdits() override { return m_bCalendar; }
  BOOL AltDownOpensPopup() override { return TRUE; }

 private:
  // The drawn text and the selected field follow the edit; a change the user made marks the cell
  // modified and tells the grid, every time. TRUE when the grid was told.
  BOOL Sync();
  // Stores an empty value into the cell (Delete).
  BOOL ClearCell();
  // Makes the edited fields anew, from the style's picture and read-only fields or (without a style)
  // the locale's, keeping the value, its edit and the current field where the new fields have it.
  void RebuildEditor(const CGXStyle* pStyle);

  // The last match is still the one find would go on from: the same text in the same cell and value.
  BOOL IsFindLive(const CString& sFind, BOOL bMatchCase) const;
  void RememberFound(int nField, const CString& sFind);
  // The found field of the bound cell becomes the selected one, the cell edited when it may be.
  void SelectFound(int nField, const CString& sFind);

  BOOL CalendarKeyDown(UINT nChar);
  // Where the fields stand in a cell's inner rectangle: left of the buttons when they show.
  CRect FieldStrip(ROWCOL nRow, ROWCOL nCol, const CRect& rect);

  BOOL m_bFieldPress = FALSE;  // the mouse went down on the fields
  double m_dSynced = 0.0;      // the edit's value when Sync ran last
  // The last field found in the edited cell, and the text, cell and value it was found for.
  int m_nFoundField = -1;
  double m_dFoundValue = 0.0;
  CString m_sFoundText;
  ROWCOL m_nFoundRow = 0, m_nFoundCol = 0;

  CGXBDTButtonGadget* m_pButton;  // one of the children
  CGXBDTSpinGadget<CGXUpArrowButton>* m_pUp;  // the spin arrows, children too; they repeat while held
  CGXBDTSpinGadget<CGXDownArrowButton>* m_pDown;
  CGXDateTimeCellEdit m_edit;
  CGXCaptiveDateTimeCtrl m_measure;
  CGXCaptiveDateTimeCtrl m_drawn;  // lays out and draws the cells that are not being edited
  std::unique_ptr<CGXBPopupCalendar> m_pCalendar;
};

#endif  // GRID_CONTROLS_GXDATETIMECTRL_H
