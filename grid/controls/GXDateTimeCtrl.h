// The date/time cell: the cell's value (a serial day number, "%.13g") edited field by field through
// the date/time edit (GXDateTimeCore.h) whose picture comes from the style's format attributes. Left
// and Right move between fields, Up and Down step the current one, digits and names are typed into
// it, or the spin arrows of the current cell step it (repeating while held); the text drawn in the
// cell is the fields' text with the current field selected. Inactive cells
// show the same text from a second edit used for measuring and converting.
// Not for: the serial arithmetic, the picture's fields or the calendar's day boxes.
#ifndef GRID_CONTROLS_GXDATETIMECTRL_H
#define GRID_CONTROLS_GXDATETIMECTRL_H

#include "GXButton.h"
#include "GXCalendarCore.h"
#include "GXDateTimeCore.h"
#include "GXEditControl.h"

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

// The window that shows an open calendar: it draws the calendar's month and hands a click on a day
// back (CGXDateTimeCtrl::OnCalendarDate); the cell deletes it when the calendar closes.
class CGXCalendarWnd {
 public:
  virtual ~CGXCalendarWnd() = default;
  // The displayed month or the highlight changed.
  virtual void UpdateCalendar() = 0;
};
// Makes the window of an open calendar below (or above) the cell rectangle, in grid-window coordinates.
typedef CGXCalendarWnd* (*GX_CREATECALENDAR_PROC)(CGXDateTimeCtrl* pCell, CGXBCalendarCore* pCalendar,
                                                  const CRect& rectCell);
void GXSetCreateCalendarProc(GX_CREATECALENDAR_PROC pfn);

class CGXDateTimeCtrl : public CGXEditControl {
 public:
  // bCalendar: the kind with the drop-down calendar (52543); without it only the fields and spin.
  CGXDateTimeCtrl(CGXGridCore* pGrid, UINT nID, BOOL bCalendar);
  ~CGXDateTimeCtrl() override;
  static const GXCONTROLCLASS classCGXDateTimeCtrl;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXDateTimeCtrl; }

  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  BOOL GetValue(CString& s) override;
  void SetValue(LPCTSTR pszValue) override;
  BOOL GetCurrentText(CString& s) override;
  BOOL SetCurrentText(const CString& s) override;
  BOOL GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) override;
  BOOL ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) override;
  BOOL GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Char(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL CharString(const CString& s, UINT nRepCnt, UINT nFlags) override;
  BOOL ValidateInput() override;
  BOOL OnCancelEditing() override;
  BOOL GetSelectedText(CString& s) override;
  BOOL SysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void SetActive(BOOL bActive) override;
  void Hide() override;
  void CancelMode() override;
  BOOL HandleGridMessage(UINT nMessage) override;
  void InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) override;
  BOOL OnClickedButton(CGXChild* pChild) override;
  using CGXControl::GetControlText;

  // The pop-up calendar (the kind with the calendar only): opened on the value's month with its date
  // highlighted; a day chosen by a click or Enter becomes the date, keeping the time of day.
  BOOL DropDown();
  BOOL IsCalendarOpen() const { return m_pCalendar != nullptr; }
  const CGXBCalendarCore* GetCalendar() const { return m_pCalendar.get(); }
  void OnCalendarDate(long nDate);
  void CloseCalendar();
  static void AddUserAttributes(CGXStylesMap* pStylesMap);

  // Sets a style's picture into an edit; FALSE when the picture shows no date.
  static BOOL ApplyFormatAttributes(CGXBDateTimeCore& target, const CGXStyle& style);
  // A value text as a serial: a number ("0" included), else the empty value, which is today for
  // pictures that show a date and 30 December 1899 otherwise. FALSE for the empty value.
  static BOOL TextToValue(const CString& sText, const CGXBDateTimeCore& format, double& dValue);
  static CString ValueToText(double dValue);

  CGXBDateTimeCore& Editor() { return m_edit; }

  BOOL m_bCalendar;
  BOOL m_bTabMovesFields = FALSE;

 private:
  // The drawn text and the selected field follow the edit; a change marks the cell modified.
  void Sync();
  // Stores an empty value into the cell (Delete).
  BOOL ClearCell();

  BOOL CalendarKeyDown(UINT nChar);

  CGXComboBoxButton* m_pButton;  // the calendar button, one of the children
  CGXUpArrowButton* m_pUp;       // the spin arrows, children too; they repeat while held
  CGXDownArrowButton* m_pDown;
  CGXBDateTimeCore m_edit;
  CGXBDateTimeCore m_measure;  // display texts and conversions of any cell
  std::unique_ptr<CGXBCalendarCore> m_pCalendar;
  CGXCalendarWnd* m_pCalendarWnd = nullptr;  // owned while the calendar is open
};

#endif  // GRID_CONTROLS_GXDATETIMECTRL_H
