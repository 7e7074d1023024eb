// CCalsHeaderDlg: the modeless CALS header editor. The user walks the CALS files of a folder one
// at a time (each opens as a document of the application) and edits text fields of each file's
// 2048-byte header in a grid; which fields, where and whether they may change is the selected
// named field specification. Changed fields are written back before every move and on close.
// The file list, the position in it and the dialog's place live in the application, so a reopened
// dialog goes on where the last one stopped.
// Not for: the header bytes and the stored specifications (CalsHeader.h, CalsFieldSets.h).
#pragma once

#include <vector>

#include "CalsHeader.h"
#include "FrameworkWin.h"
#include "GXGridWnd.h"
#include "GetFolderControl.h"

class CDocument;
class CVLRDoc;

class CCalsHeaderDlg : public CDialog {
  DECLARE_DYNAMIC(CCalsHeaderDlg)
 public:
  explicit CCalsHeaderDlg(CWnd* pParentWnd = nullptr);
  ~CCalsHeaderDlg() override;
  // Creates the modeless window with no parent.
  BOOL Create();

  // The document of the walk: the one whose command opened the dialog, then the current file's.
  CDocument* m_pDocument = nullptr;  // borrowed: the application owns documents

  // The buttons and notifications.
  void OnStart();
  void OnPrevious();
  void OnNext();
  void OnSliderReleased(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelectSpecification();
  void OnAddSpecification();
  void OnEditSpecification();
  void OnDeleteSpecification();
  void OnSave();
  void OnRestore();
  // Writes the fields the user changed back into the current file; FALSE (after telling the user)
  // when the file could not be written, and the grid keeps the edits. bShownDefaults also writes
  // the default values the grid shows where the file holds nothing ("&Save" asks for what the
  // grid shows; moving on and closing write only what the user changed).
  BOOL SaveHeader(BOOL bShownDefaults = FALSE);
  void ShowHeader();
  // Saves, stores the settings and the dialog's place, and closes the dialog for good; FALSE when
  // the save failed: the dialog stays, with the user's edits.
  BOOL Close();
  void OnOK() override;
  void OnCancel() override;

  CGXGridWnd m_grid;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()

 private:
  void GoToFile(int nIndex);
  BOOL ReadHeaderFields();
  void SetUpHeaderGrid();
  void LoadSpecificationNames();
  BOOL LoadSpecification(const CString& name);
  void ShowFileInTitle(const CString& path);
  // The walk closes the document it leaves: the document's unsaved work (its annotations) is
  // asked about first, through the document, with Cancel. FALSE on Cancel, or when the work could
  // not be saved: the walk stays on that document.
  BOOL CanLeaveDocument();
  // The walk's document while it is still open in the application, else null.
  CVLRDoc* CurrentDocument();
  BOOL IsEditable();
  // An edit in progress in the grid goes into its cell.
  void StoreGridEdit();
  void EnableItem(int nID, BOOL bEnable);
  void SetSlider(int nCount, int nPos);
  // Stores the fields under the name after the specification dialog's OK; FALSE on cancel.
  BOOL EditFields(const CString& name, CalsFieldList* pFields);

  CString m_strFolder;
  CString m_strExtension;
  CString m_strSpecification;
  CString m_strCurrent;
  CString m_strCount;
  CalsFieldList m_fields;
  // The texts the grid showed for the current file, and that file: a field whose text is still the
  // one shown is not written, and nothing is written into a file whose header was not shown.
  std::vector<CString> m_shown;
  // Which of them are a field's default value, not what the file holds.
  std::vector<bool> m_fromDefault;
  CString m_strShownPath;
  CGetFolderControl m_folderPicker;
  CComboBox m_specCombo;
  CBitmap m_previousBitmap;
  CBitmap m_nextBitmap;
};

// The CALS header command of the application (no document) and of a document: creates and shows
// the dialog when it is closed; brings it to the front, with its walk as it is, when it is open.
void ShowCalsHeaderDialog(CDocument* pDocument);
