// The CALS header editor: the walk through a folder's CALS files, the header grid and the
// specification commands.
#include "CalsHeaderDlg.h"

#include <commctrl.h>

#include <cstring>

#include "CalsLayout.h"
#include "CalsResource.h"
#include "CalsFieldSets.h"
#include "CalsFieldSetDlg.h"
#include "EnterText.h"
#include "CalsGrid.h"
#include "GXControl.h"
#include "Raster.h"
#include "VLRApp.h"
#include "VLRDoc.h"

IMPLEMENT_DYNAMIC(CCalsHeaderDlg, CDialog)

BEGIN_MESSAGE_MAP(CCalsHeaderDlg, CDialog)
ON_BN_CLICKED(IDC_CALS_START, OnStart)
ON_BN_CLICKED(IDC_CALS_SAVE, OnSave)
ON_BN_CLICKED(IDC_CALS_RESTORE, OnRestore)
ON_BN_CLICKED(IDC_CALS_PREVIOUS, OnPrevious)
ON_BN_CLICKED(IDC_CALS_NEXT, OnNext)
ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_CALS_SLIDER, OnSliderReleased)
ON_CBN_SELCHANGE(IDC_CALS_SPEC, OnSelectSpecification)
ON_BN_CLICKED(IDC_CALS_ADDSPEC, OnAddSpecification)
ON_BN_CLICKED(IDC_CALS_EDITSPEC, OnEditSpecification)
ON_BN_CLICKED(IDC_CALS_DELETESPEC, OnDeleteSpecification)
END_MESSAGE_MAP()

namespace {

const int kCalsFormat = 18;  // the imaging library's code of CALS files
const COLORREF kHeldTextColour = RGB(0, 0, 0);
const COLORREF kDefaultTextColour = RGB(128, 128, 128);

// The specifications live in the application's profile.
class CAppCalsProfile : public CCalsProfile {
 public:
  CString GetString(const char* section, const char* key) override {
    return AfxGetApp()->GetProfileString(section, key, "");
  }
  void WriteString(const char* section, const char* key, const char* value) override {
    AfxGetApp()->WriteProfileString(section, key, value);
  }
};

CString Formatted(UINT nID, LPCSTR lpsz1) {
  CString text;
  AfxFormatString1(text, nID, lpsz1);
  return text;
}

CString LoadText(UINT nID) {
  CString text;
  text.LoadString(nID);
  return text;
}

}  // namespace

CCalsHeaderDlg::CCalsHeaderDlg(CWnd* pParentWnd) : CDialog(IDD_CALSHEADER, pParentWnd) {
  CVLRApp* app = GetVLRApp();
  if (app && app->m_pConfig) {
    m_strFolder = app->m_pConfig->m_strCALSDir;
    m_strExtension = app->m_pConfig->m_strCALSExt;
  }
}

CCalsHeaderDlg::~CCalsHeaderDlg() = default;

// Owned by the main window: a tool window over the drawings it opens stays above that window
// whatever activates it, a virtual desktop's stacking included.
BOOL CCalsHeaderDlg::Create() { return CDialog::Create(IDD_CALSHEADER, AfxGetMainWnd()); }

BOOL CCalsHeaderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The folder is typed or browsed: the picker wants a read-only edit to attach to, the user a
  // writable one.
  SendDlgItemMessage(IDC_CALS_DIR, EM_SETREADONLY, FALSE, 0);
  m_grid.SubclassDlgItem(IDC_CALS_GRID, this);
  CGXGridParam* pParam = CGXGridParam::CreateFromResource(IDR_CALS_HEADER_LAYOUT);
  if (pParam) m_grid.AttachParam(pParam, TRUE);
  if (m_grid.GetParam()) m_grid.GetParam()->SetUndoEnabled(FALSE);
  m_grid.SetUpGrid();
  CalsKeepGridShape(m_grid);
  if (m_grid.GetParam()) m_grid.GetParam()->SetUndoEnabled(TRUE);
  m_grid.AttachResizeToFitImp();
  m_grid.SetFocus();

  m_specCombo.SubclassDlgItem(IDC_CALS_SPEC, this);
  SendDlgItemMessage(IDC_CALS_EXT, EM_LIMITTEXT, 3, 0);
  if (m_previousBitmap.LoadBitmap(IDB_CALS_PREVIOUS))
    SendDlgItemMessage(IDC_CALS_PREVIOUS, BM_SETIMAGE, IMAGE_BITMAP,
                       (LPARAM)(HBITMAP)m_previousBitmap);
  if (m_nextBitmap.LoadBitmap(IDB_CALS_NEXT))
    SendDlgItemMessage(IDC_CALS_NEXT, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)(HBITMAP)m_nextBitmap);

  CVLRApp* app = GetVLRApp();
  const int nCount = (int)app->m_calsFiles.GetSize();
  const int nIndex = app->m_nCalsIndex;
  EnableItem(IDC_CALS_PREVIOUS, nIndex >= 1);
  EnableItem(IDC_CALS_NEXT, nIndex + 1 < nCount);
  if (nCount == 0) {
    m_strCurrent.Empty();
    m_strCount.Empty();
    EnableItem(IDC_CALS_SLIDER, FALSE);
  } else {
    m_strCurrent.Format("%d", nIndex + 1);
    m_strCount.Format("%d", nCount);
    SetSlider(nCount, nIndex + 1);
  }
  HWND hSlider = ::GetDlgItem(m_hWnd, IDC_CALS_SLIDER);
  ::SetWindowLongA(hSlider, GWL_STYLE, ::GetWindowLongA(hSlider, GWL_STYLE) | TBS_TOOLTIPS);
  ::SendMessageA(hSlider, TBM_SETTIPSIDE, TBTS_TOP, 0);

  LoadSpecificationNames();
  m_strSpecification = app->m_pConfig ? app->m_pConfig->m_strCALSSpec : CString();
  UpdateData(FALSE);
  if (m_specCombo.GetCurSel() < 0) m_specCombo.SetCurSel(0);
  OnSelectSpecification();

  if (app->m_calsDialogPos.x != 0 || app->m_calsDialogPos.y != 0)
    SetWindowPos(nullptr, app->m_calsDialogPos.x, app->m_calsDialogPos.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  return FALSE;  // the focus is in the grid
}

void CCalsHeaderDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_FolderControl(pDX, IDC_CALS_DIR, m_folderPicker, 0, "Select folder");
  DDX_Text(pDX, IDC_CALS_DIR, m_strFolder);
  DDX_Text(pDX, IDC_CALS_EXT, m_strExtension);
  DDX_Text(pDX, IDC_CALS_CURRENT, m_strCurrent);
  DDX_Text(pDX, IDC_CALS_COUNT, m_strCount);
  // The specification combo is a drop-down list: its text is the selected entry's.
  if (!m_specCombo.m_hWnd) return;
  if (pDX->m_bSaveAndValidate) {
    const int nSel = m_specCombo.GetCurSel();
    m_strSpecification.Empty();
    if (nSel >= 0) m_specCombo.GetLBText(nSel, m_strSpecification);
  } else {
    const int nFound = m_specCombo.FindStringExact(-1, m_strSpecification);
    m_specCombo.SetCurSel(nFound);
  }
}

void CCalsHeaderDlg::EnableItem(int nID, BOOL bEnable) {
  if (CWnd* pItem = GetDlgItem(nID)) pItem->EnableWindow(bEnable);
}

void CCalsHeaderDlg::SetSlider(int nCount, int nPos) {
  EnableItem(IDC_CALS_SLIDER, TRUE);
  SendDlgItemMessage(IDC_CALS_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(1, nCount));
  SendDlgItemMessage(IDC_CALS_SLIDER, TBM_SETPOS, TRUE, nPos);
}

CVLRDoc* CCalsHeaderDlg::CurrentDocument() {
  if (!m_pDocument) return nullptr;
  // The user may have closed the document meanwhile: only one the application still holds counts.
  CWinApp* app = AfxGetApp();
  POSITION tpos = app->GetFirstDocTemplatePosition();
  while (tpos) {
    CDocTemplate* pTemplate = app->GetNextDocTemplate(tpos);
    POSITION dpos = pTemplate->GetFirstDocPosition();
    while (dpos) {
      if (pTemplate->GetNextDoc(dpos) == m_pDocument)
        return m_pDocument->IsKindOf(RUNTIME_CLASS(CVLRDoc)) ? static_cast<CVLRDoc*>(m_pDocument)
                                                             : nullptr;
    }
  }
  m_pDocument = nullptr;
  return nullptr;
}

BOOL CCalsHeaderDlg::IsEditable() {
  CVLRDoc* pDoc = CurrentDocument();
  return pDoc && pDoc->m_pRaster && pDoc->m_pRaster->IsValid() &&
         pDoc->m_pRaster->m_nFormat == kCalsFormat;
}

void CCalsHeaderDlg::StoreGridEdit() {
  CGXControl* pControl = m_grid.GetActiveCellControl();
  if (pControl && pControl->IsActive() && pControl->GetModify() &&
      m_grid.CheckCurrentCellValid(FALSE)) {
    pControl->Store();
    pControl->SetModify(FALSE);
  }
}

void CCalsHeaderDlg::LoadSpecificationNames() {
  m_specCombo.ResetContent();
  m_specCombo.AddString(LoadText(IDS_CALS_DEFAULT_SPEC));
  CAppCalsProfile profile;
  for (const CString& name : CalsLoadSpecNames(&profile)) m_specCombo.AddString(name);
}

BOOL CCalsHeaderDlg::LoadSpecification(const CString& name) {
  CAppCalsProfile profile;
  return CalsLoadSpec(&profile, name, &m_fields);
}

void CCalsHeaderDlg::OnSelectSpecification() {
  UpdateData(TRUE);
  CalsFieldList previous = m_fields;
  if (!LoadSpecification(m_strSpecification)) {
    // The grid keeps its rows, so the fields stay those of the rows.
    m_fields = previous;
    AfxMessageBox(Formatted(IDS_CALS_SPEC_ERROR, m_strSpecification), MB_ICONHAND);
    return;
  }
  const BOOL bStored = !CalsIsBuiltInName(m_strSpecification);
  EnableItem(IDC_CALS_EDITSPEC, bStored);
  EnableItem(IDC_CALS_DELETESPEC, bStored);
  SetUpHeaderGrid();
  ShowHeader();
}

void CCalsHeaderDlg::SetUpHeaderGrid() {
  // The rows are new: nothing of the former specification's texts may be written back.
  m_strShownPath.Empty();
  m_shown.clear();
  CGXGridParam* pParam = m_grid.GetParam();
  const BOOL bLock = pParam ? pParam->m_bLockReadOnly : FALSE;
  if (pParam) pParam->m_bLockReadOnly = FALSE;
  m_grid.SetRowCount((ROWCOL)m_fields.size(), 2);
  m_grid.SetValueRange(CGXCellRange(0, 0, 0, 0), LoadText(IDS_CALS_FIELD));
  m_grid.SetValueRange(CGXCellRange(0, 1, 0, 1), LoadText(IDS_CALS_VALUE));
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const ROWCOL nRow = (ROWCOL)i + 1;
    m_grid.SetValueRange(CGXCellRange(nRow, 0, nRow, 0), m_fields[i].strName);
    CGXStyle style;
    style.SetMaxLength((WORD)(m_fields[i].nLength > 0 ? m_fields[i].nLength : 0));
    m_grid.SetStyleRange(CGXCellRange(nRow, 1, nRow, 1), style);
  }
  // The field names are read whole: the name column is as wide as its widest text.
  if (pParam) pParam->SetUndoEnabled(FALSE);
  m_grid.ResizeColWidthsToFit(CGXCellRange(0, 0, (ROWCOL)m_fields.size(), 0), FALSE, GX_INVALIDATE);
  if (pParam) pParam->SetUndoEnabled(TRUE);
  if (pParam) pParam->m_bLockReadOnly = bLock;
}

void CCalsHeaderDlg::ShowHeader() {
  const BOOL bEditable = IsEditable();
  m_grid.EnableWindow(bEditable);
  EnableItem(IDC_CALS_RESTORE, bEditable);
  EnableItem(IDC_CALS_SAVE, bEditable);
  CString path;
  CVLRDoc* pDoc = CurrentDocument();
  CVLRApp* app = GetVLRApp();
  if (pDoc) {
    path = pDoc->GetPathName();
  } else if (app->m_nCalsIndex >= 0 && app->m_nCalsIndex < (int)app->m_calsFiles.GetSize()) {
    path = app->m_calsFiles[app->m_nCalsIndex];
  }
  ShowFileInTitle(path);
  UpdateData(FALSE);
  if (!bEditable || !ReadHeaderFields()) return;
  CGXGridParam* pParam = m_grid.GetParam();
  const BOOL bLock = pParam ? pParam->m_bLockReadOnly : FALSE;
  if (pParam) pParam->m_bLockReadOnly = FALSE;
  for (size_t i = 0; i < m_fields.size(); ++i) {
    CGXStyle style;
    style.SetReadOnly(m_fields[i].bEditable == 0);
    m_grid.SetStyleRange(CGXCellRange((ROWCOL)i + 1, 1, (ROWCOL)i + 1, 1), style);
  }
  if (pParam) pParam->m_bLockReadOnly = bLock;
}

BOOL CCalsHeaderDlg::ReadHeaderFields() {
  CVLRDoc* pDoc = CurrentDocument();
  if (!pDoc) return FALSE;
  const CString path = pDoc->GetPathName();
  uint8_t header[kCalsHeaderBytes];
  if (!CalsReadHeaderFile(path, header)) return FALSE;
  std::vector<CString> texts(m_fields.size());
  std::vector<bool> fromDefault(m_fields.size());
  for (size_t i = 0; i < m_fields.size(); ++i) {
    bool bDefault = false;
    if (!CalsReadField(header, m_fields[i], &texts[i], &bDefault)) return FALSE;
    fromDefault[i] = bDefault;
  }
  // Whatever the current cell was editing belongs to the file that was shown before.
  if (CGXControl* pControl = m_grid.GetActiveCellControl()) pControl->SetModify(FALSE);
  CGXGridParam* pParam = m_grid.GetParam();
  const BOOL bLock = pParam ? pParam->m_bLockReadOnly : FALSE;
  if (pParam) pParam->m_bLockReadOnly = FALSE;
  for (size_t i = 0; i < texts.size(); ++i) {
    const ROWCOL nRow = (ROWCOL)i + 1;
    m_grid.SetValueRange(CGXCellRange(nRow, 1, nRow, 1), texts[i]);
    // A default value the file does not hold is shown grey: it is a proposal, written when the
    // user edits it or saves.
    CGXStyle style;
    style.SetTextColor(fromDefault[i] ? kDefaultTextColour : kHeldTextColour);
    m_grid.SetStyleRange(CGXCellRange(nRow, 1, nRow, 1), style);
  }
  if (pParam) pParam->m_bLockReadOnly = bLock;
  if (CGXControl* pControl = m_grid.GetActiveCellControl()) pControl->Reset();
  m_shown = texts;
  m_fromDefault = fromDefault;
  m_strShownPath = path;
  return TRUE;
}

BOOL CCalsHeaderDlg::SaveHeader(BOOL bShownDefaults) {
  if (!IsEditable()) return TRUE;
  CVLRDoc* pDoc = CurrentDocument();
  const CString path = pDoc->GetPathName();
  if (path.IsEmpty() || path.CompareNoCase(m_strShownPath) != 0 ||
      m_shown.size() != m_fields.size())
    return TRUE;
  StoreGridEdit();
  std::vector<CString> texts(m_fields.size());
  for (size_t i = 0; i < m_fields.size(); ++i) texts[i] = m_grid.GetValueRowCol((ROWCOL)i + 1, 1);
  // Against what the file holds, a shown default is a change: written when asked for.
  std::vector<CString> held = m_shown;
  if (bShownDefaults) {
    for (size_t i = 0; i < held.size() && i < m_fromDefault.size(); ++i)
      if (m_fromDefault[i]) held[i].Empty();
  }
  switch (CalsSaveHeaderFile(path, m_fields, texts, held)) {
    case kCalsSaveWritten:
      // Shown anew: what was grey is held by the file now.
      ReadHeaderFields();
      return TRUE;
    case kCalsSaveCannotWrite:
      AfxMessageBox(Formatted(IDS_CALS_CANNOT_WRITE, path), MB_ICONHAND);
      return FALSE;
    default:
      return TRUE;
  }
}

void CCalsHeaderDlg::OnSave() { SaveHeader(TRUE); }

void CCalsHeaderDlg::OnRestore() { ShowHeader(); }

void CCalsHeaderDlg::ShowFileInTitle(const CString& path) {
  CString title;
  GetWindowText(title);
  const int nCut = title.Find(" - ");
  if (nCut >= 0) title = title.Left(nCut);
  if (!path.IsEmpty()) title += " - " + path;
  SetWindowText(title);
}

void CCalsHeaderDlg::OnStart() {
  UpdateData(TRUE);
  CVLRApp* app = GetVLRApp();
  app->m_calsFiles.RemoveAll();
  m_strCurrent.Empty();
  m_strCount.Empty();
  EnableItem(IDC_CALS_SLIDER, FALSE);
  // Nothing to step to until something is found.
  EnableItem(IDC_CALS_PREVIOUS, FALSE);
  EnableItem(IDC_CALS_NEXT, FALSE);
  app->m_nCalsIndex = -1;
  const CString pattern = CalsSearchPattern(m_strFolder, m_strExtension);
  const int nSep = pattern.ReverseFind('\\') > pattern.ReverseFind('/') ? pattern.ReverseFind('\\')
                                                                        : pattern.ReverseFind('/');
  const CString dir = pattern.Left(nSep + 1);
  WIN32_FIND_DATAA found;
  HANDLE hFind = ::FindFirstFileA(pattern, &found);
  if (hFind != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (found.cFileName[0] == '.' &&
          (found.cFileName[1] == '\0' || std::strcmp(found.cFileName, "..") == 0))
        continue;
      app->m_calsFiles.Add(dir + found.cFileName);
    } while (::FindNextFileA(hFind, &found));
    ::FindClose(hFind);
  }
  const int nCount = (int)app->m_calsFiles.GetSize();
  if (nCount == 0) {
    UpdateData(FALSE);
    return;
  }
  EnableItem(IDC_CALS_NEXT, TRUE);
  m_strCount.Format("%d", nCount);
  SetSlider(nCount, 1);
  GoToFile(0);
}

void CCalsHeaderDlg::GoToFile(int nIndex) {
  CVLRApp* app = GetVLRApp();
  const int nCount = (int)app->m_calsFiles.GetSize();
  if (nIndex < 0 || nIndex >= nCount) return;
  // The question about the document's unsaved work comes before the header is written, so that
  // its Cancel leaves everything as it was: the user stays on the file with the edits in the
  // grid (and the slider where that file is). So does a header that could not be written.
  if (!CanLeaveDocument() || !SaveHeader()) {
    // A No to the document's question was for the move that did not happen.
    if (CVLRDoc* pDoc = CurrentDocument()) pDoc->TakeBackLetGo();
    SendDlgItemMessage(IDC_CALS_SLIDER, TBM_SETPOS, TRUE, app->m_nCalsIndex + 1);
    // A new start shows what it found even so.
    UpdateData(FALSE);
    return;
  }
  app->m_nCalsIndex = nIndex;
  m_strCurrent.Format("%d", nIndex + 1);
  SendDlgItemMessage(IDC_CALS_SLIDER, TBM_SETPOS, TRUE, nIndex + 1);
  UpdateData(FALSE);
  EnableItem(IDC_CALS_NEXT, nCount > 1 && nIndex + 1 < nCount);
  EnableItem(IDC_CALS_PREVIOUS, nIndex >= 1);
  if (CVLRDoc* pDoc = CurrentDocument()) pDoc->OnCloseDocument();
  m_pDocument = nullptr;
  m_strShownPath.Empty();
  CWnd* pMain = app->m_pMainWnd;
  if (pMain) pMain->LockWindowUpdate();
  m_pDocument = app->OpenDocumentFile(app->m_calsFiles[nIndex]);
  if (m_pDocument) m_pDocument->UpdateAllViews(nullptr, -2, nullptr);
  if (pMain) pMain->UnlockWindowUpdate();
  ShowHeader();
  // The document just opened took the activation: the walk goes on in the editor.
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
}

BOOL CCalsHeaderDlg::CanLeaveDocument() {
  CVLRDoc* pDoc = CurrentDocument();
  return !pDoc || pDoc->SaveUnsavedWork(TRUE);
}

void CCalsHeaderDlg::OnPrevious() { GoToFile(GetVLRApp()->m_nCalsIndex - 1); }

// The move writes the header, after the question about the document's unsaved work.
void CCalsHeaderDlg::OnNext() { GoToFile(GetVLRApp()->m_nCalsIndex + 1); }

void CCalsHeaderDlg::OnSliderReleased(NMHDR*, LRESULT* pResult) {
  const int nIndex = (int)SendDlgItemMessage(IDC_CALS_SLIDER, TBM_GETPOS, 0, 0) - 1;
  if (nIndex != GetVLRApp()->m_nCalsIndex) GoToFile(nIndex);
  *pResult = 0;
}

BOOL CCalsHeaderDlg::EditFields(const CString& name, CalsFieldList* pFields) {
  CCalsSpecDlg dlg(this);
  dlg.m_strName = name;
  dlg.m_fields = *pFields;
  if (dlg.DoModal() != IDOK) return FALSE;
  *pFields = dlg.m_fields;
  CAppCalsProfile profile;
  CalsStoreSpecFields(&profile, name, *pFields);
  return TRUE;
}

void CCalsHeaderDlg::OnAddSpecification() {
  CEnterText enter(this);
  enter.m_strCaption = LoadText(IDS_CALS_NEW_SPEC);
  if (enter.DoModal() != IDOK) return;
  const CString name = enter.m_strText;
  CAppCalsProfile profile;
  switch (CalsCheckNewName(name, CalsLoadSpecNames(&profile))) {
    case kCalsNameBuiltIn:
      AfxMessageBox(Formatted(IDS_CALS_BAD_CHAR, "<"), MB_ICONHAND);
      return;
    case kCalsNameExists:
      AfxMessageBox(Formatted(IDS_CALS_SPEC_EXISTS, name), MB_ICONHAND);
      return;
    default:
      break;
  }
  CalsFieldList fields;
  if (!EditFields(name, &fields)) return;
  CalsAppendSpecName(&profile, name);
  LoadSpecificationNames();
  m_strSpecification = name;
  UpdateData(FALSE);
  OnSelectSpecification();
}

void CCalsHeaderDlg::OnEditSpecification() {
  UpdateData(TRUE);
  if (CalsIsBuiltInName(m_strSpecification) || m_strSpecification.IsEmpty()) return;
  CalsFieldList fields = m_fields;
  if (!EditFields(m_strSpecification, &fields)) return;
  UpdateData(FALSE);
  OnSelectSpecification();
}

void CCalsHeaderDlg::OnDeleteSpecification() {
  UpdateData(TRUE);
  if (CalsIsBuiltInName(m_strSpecification) || m_strSpecification.IsEmpty()) return;
  if (AfxMessageBox(Formatted(IDS_CALS_DELETE_SPEC, m_strSpecification),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  CAppCalsProfile profile;
  CalsDeleteSpec(&profile, m_strSpecification);
  LoadSpecificationNames();
  m_specCombo.SetCurSel(0);
  OnSelectSpecification();
}

BOOL CCalsHeaderDlg::Close() {
  UpdateData(TRUE);
  // The user was told why the file could not be written; the edits stay for another try.
  if (!SaveHeader()) return FALSE;
  CVLRApp* app = GetVLRApp();
  if (app->m_pConfig) {
    app->m_pConfig->m_strCALSDir = m_strFolder;
    app->m_pConfig->m_strCALSExt = m_strExtension;
    app->m_pConfig->m_strCALSSpec = m_strSpecification;
  }
  CRect rect;
  GetWindowRect(&rect);
  app->m_calsDialogPos = CPoint(rect.left, rect.top);
  ShowWindow(SW_HIDE);
  if (app->m_pCalsHeaderDlg == this) app->m_pCalsHeaderDlg = nullptr;
  DestroyWindow();
  delete this;
  return TRUE;
}

void CCalsHeaderDlg::OnOK() { Close(); }

// Esc closes as Close does.
void CCalsHeaderDlg::OnCancel() { Close(); }

void ShowCalsHeaderDialog(CDocument* pDocument) {
  CVLRApp* app = GetVLRApp();
  if (CCalsHeaderDlg* open = app->m_pCalsHeaderDlg) {
    // The walk goes on where it is: the editor only comes forward, restored when minimised.
    if (open->IsIconic()) open->ShowWindow(SW_RESTORE);
    else open->ShowWindow(SW_SHOW);
    open->BringWindowToTop();
    open->SetForegroundWindow();
    return;
  }
  CCalsHeaderDlg* dlg = new CCalsHeaderDlg(nullptr);
  dlg->m_pDocument = pDocument;
  app->m_pCalsHeaderDlg = dlg;
  if (!dlg->Create()) {
    app->m_pCalsHeaderDlg = nullptr;
    delete dlg;
    return;
  }
  dlg->ShowWindow(SW_SHOW);
}
