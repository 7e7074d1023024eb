// CCalsSpecDlg: the modal dialog in which the user defines the fields of one CALS header field
// specification, one grid row per field (active, name, kind, start, length, editable, default).
// The caller fills the name and the fields before DoModal and reads the fields after IDOK.
// Not for: storing the specification (the header editor does, CalsFieldSets.h).
#pragma once

#include "CalsHeader.h"
#include "FrameworkWin.h"
#include "GXGridWnd.h"

class CCalsSpecDlg : public CDialog {
  DECLARE_DYNAMIC(CCalsSpecDlg)
 public:
  explicit CCalsSpecDlg(CWnd* pParentWnd = nullptr);

  CString m_strName;
  CalsFieldList m_fields;
  CGXGridWnd m_grid;

  BOOL OnInitDialog() override;
  // The active rows, every one of them, become the fields, ordered by kind and start.
  void OnOK() override;

 private:
  void FillGrid();
};
