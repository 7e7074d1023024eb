// The field specification dialog.
#include "CalsFieldSetDlg.h"

#include <cstdlib>
#include <vector>

#include "CalsLayout.h"
#include "CalsResource.h"
#include "CalsFieldSets.h"
#include "CalsGrid.h"
#include "GXControl.h"

IMPLEMENT_DYNAMIC(CCalsSpecDlg, CDialog)

CCalsSpecDlg::CCalsSpecDlg(CWnd* pParentWnd) : CDialog(IDD_CALSSPEC, pParentWnd) {}

BOOL CCalsSpecDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_grid.SubclassDlgItem(IDC_CALS_GRID, this);
  CGXGridParam* pParam = CGXGridParam::CreateFromResource(IDR_CALS_SPEC_LAYOUT);
  if (pParam) m_grid.AttachParam(pParam, TRUE);
  if (!m_strName.IsEmpty()) {
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + " - " + m_strName);
  }
  if (m_grid.GetParam()) m_grid.GetParam()->SetUndoEnabled(FALSE);
  m_grid.SetUpGrid();
  CalsKeepGridShape(m_grid);
  FillGrid();
  if (m_grid.GetParam()) m_grid.GetParam()->SetUndoEnabled(TRUE);
  m_grid.SetFocus();
  return FALSE;
}

void CCalsSpecDlg::FillGrid() {
  // A stored specification may hold more fields than the layout has rows: each keeps a row, so
  // that OK gives them all back.
  if (m_fields.size() > m_grid.GetRowCount()) m_grid.SetRowCount((ROWCOL)m_fields.size());
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const CalsSpecRow row = CalsRowFromField(m_fields[i]);
    const ROWCOL nRow = (ROWCOL)i + 1;
    const CString* texts[kCalsSpecCols] = {&row.strActive, &row.strName,   &row.strKind,
                                           &row.strStart,  &row.strLength, &row.strEditable,
                                           &row.strDefault};
    for (ROWCOL nCol = 1; nCol <= kCalsSpecCols; ++nCol) {
      const CGXCellRange cell(nRow, nCol, nRow, nCol);
      if (nCol == kCalsSpecColName || nCol == kCalsSpecColDefault) {
        m_grid.SetValueRange(cell, *texts[nCol - 1]);
      } else {
        // The flags, kind, start and length go in as numbers, as the cells' controls keep them.
        CGXStyle number;
        number.SetValueUnsigned((WORD)std::strtoul(*texts[nCol - 1], nullptr, 10));
        m_grid.SetStyleRange(cell, number);
      }
    }
  }
}

void CCalsSpecDlg::OnOK() {
  UpdateData(TRUE);
  // An edit in progress counts, and a value the cell refuses keeps the dialog open.
  CGXControl* pControl = m_grid.GetActiveCellControl();
  if (pControl && pControl->IsActive() && pControl->GetModify()) {
    if (!m_grid.CheckCurrentCellValid(FALSE)) return;
    pControl->Store();
    pControl->SetModify(FALSE);
  }
  std::vector<CalsSpecRow> rows;
  for (ROWCOL nRow = 1; nRow <= m_grid.GetRowCount(); ++nRow) {
    CalsSpecRow row;
    CString* texts[kCalsSpecCols] = {&row.strActive, &row.strName,   &row.strKind,
                                     &row.strStart,  &row.strLength, &row.strEditable,
                                     &row.strDefault};
    for (ROWCOL nCol = 1; nCol <= kCalsSpecCols; ++nCol)
      *texts[nCol - 1] = m_grid.GetValueRowCol(nRow, nCol);
    rows.push_back(row);
  }
  // A "|" would end the name in the stored form: the user is told and the dialog stays open on
  // that row.
  const int nBad = CalsFindUnstorableName(rows);
  if (nBad >= 0) {
    CString text;
    AfxFormatString1(text, IDS_CALS_BAD_CHAR, "|");
    AfxMessageBox(text, MB_ICONHAND);
    m_grid.ChangeCurrentCell((ROWCOL)nBad + 1, kCalsSpecColName);
    return;
  }
  m_fields = CalsFieldsFromRows(rows);
  CDialog::OnOK();
}
