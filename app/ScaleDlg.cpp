// The "Original scale" dialog: the two numbers with their range check and the unit list.
#include "ScaleDlg.h"

#include "ScaleCheck.h"
#include "Units.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CScale, CDialog)

CScale::CScale(CWnd* pParentWnd) : CDialog(IDD_SCALE, pParentWnd) {}

BOOL CScale::OnInitDialog() {
  HWND hUnit = ::GetDlgItem(m_hWnd, IDC_SCALE_UNIT);
  if (m_nUnit >= 0) {
    const CString names = GetUnitNames();
    int nStart = 0;
    for (int nEnd = names.Find('|'); nEnd >= 0; nStart = nEnd + 1, nEnd = names.Find('|', nStart))
      ::SendMessageA(hUnit, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)names.Mid(nStart, nEnd - nStart));
  } else if (hUnit) {
    // No unit to choose: the list goes and the dialog loses its height.
    RECT unit, dialog;
    ::GetWindowRect(hUnit, &unit);
    ::ShowWindow(hUnit, SW_HIDE);
    ::GetWindowRect(m_hWnd, &dialog);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, dialog.right - dialog.left,
                   (dialog.bottom - dialog.top) - (unit.bottom - unit.top), SWP_NOMOVE | SWP_NOZORDER);
  }
  return CDialog::OnInitDialog();
}

// One number of the scale: shown as the "Decimals" setting shows numbers; read back as the user
// typed it, refused when malformed, and kept exact when its text was left as shown (a calibrated
// 1 : 127.48 stays so though it shows as 127).
void CScale::ExchangeNumber(CDataExchange* pDX, int nID, double& dValue, CString& shown) {
  HWND hEdit = ::GetDlgItem(m_hWnd, nID);
  if (!pDX->m_bSaveAndValidate) {
    shown = FormatTypableValue(dValue);
    ::SetWindowTextA(hEdit, shown);
    return;
  }
  pDX->PrepareEditCtrl(nID);
  char text[128] = {};
  ::GetWindowTextA(hEdit, text, sizeof text);
  double dTyped = dValue;
  if (shown.IsEmpty() || shown != text) {
    if (!ParseTypedDistance(text, 0, &dTyped)) {
      AfxMessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
  }
  DDV_MinMaxDouble(pDX, dTyped, kMinNumber, kMaxNumber);
  dValue = dTyped;
}

void CScale::DoDataExchange(CDataExchange* pDX) {
  ExchangeNumber(pDX, IDC_SCALE_FIRST, m_dFirst, m_strFirstShown);
  ExchangeNumber(pDX, IDC_SCALE_SECOND, m_dSecond, m_strSecondShown);
  if (m_nUnit < 0) return;
  // A unit the list doesn't hold (a damaged side file's) shows no choice and stays as it was.
  int nUnit = m_nUnit;
  DDX_CBIndex(pDX, IDC_SCALE_UNIT, nUnit);
  if (nUnit >= 0) m_nUnit = nUnit;
}

CString CScale::GetScaleText() const { return ::GetScaleText(m_dFirst, m_dSecond, m_nUnit); }
