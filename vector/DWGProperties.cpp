// The vector properties and SHX mapping dialogs.
#include "vector/DWGProperties.h"

#include <cstring>
#include <vector>

#include "vector/Dwg.h"
#include "vector/VectorResource.h"
#include "vector/model/DwgPropertyItems.h"

namespace {

// A missing string leaves text as it was, so callers put their default in first.
void LoadInto(CString& text, UINT id) {
  CString s;
  if (s.LoadString(id)) text = s;
}

// Without a host, %g keeps six significant digits: 1234567.8 becomes 1.23457e+06.
CString Number(double value) {
  if (DwgHost* host = GetDwgHost()) return host->FormatNumber(value);
  CString s;
  s.Format("%g", value);
  return s;
}

}  // namespace

CDWGProperties::CDWGProperties(CWnd* parent) : CDialog(IDD_DWG_PROPERTIES, parent) {}

void CDWGProperties::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DWGPROP_TREE, m_tree);
}

BOOL CDWGProperties::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_images.Create(IDB_DWG_PROPERTIES, 16, 1, RGB(255, 255, 255))) m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  DwgPropertyLabels labels;
  LoadInto(labels.root, IDS_DWG_PROPERTIES);
  LoadInto(labels.file_name, IDS_DWGPROP_FILENAME);
  LoadInto(labels.annotations, IDS_DWGPROP_ANNOTATIONS);
  LoadInto(labels.file_type, IDS_DWGPROP_FILETYPE);
  LoadInto(labels.size, IDS_DWGPROP_SIZE);
  LoadInto(labels.width, IDS_DWGPROP_WIDTH);
  LoadInto(labels.height, IDS_DWGPROP_HEIGHT);
  LoadInto(labels.units, IDS_DWGPROP_UNITS);
  // parents[n] holds the last item inserted at level n, so a level 1 item hangs under the latest
  // level 0 item. Each parent must therefore come before its children, and levels must stay within
  // 0 to 2.
  HTREEITEM parents[3] = {TVI_ROOT, TVI_ROOT, TVI_ROOT};
  for (const DwgPropertyItem& item : DwgPropertyItems(labels, m_strFileName, m_strAnnotations, m_strFileType,
                                                      Number(m_dWidth), Number(m_dHeight), m_strLoadNote)) {
    const HTREEITEM parent = item.level == 0 ? TVI_ROOT : parents[item.level - 1];
    parents[item.level] = m_tree.InsertItem(item.text, item.image, item.image, parent);
  }
  m_tree.Expand(m_tree.GetRootItem(), TVE_EXPAND);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CShxMapDlg, CDialog)
  ON_NOTIFY(LVN_GETDISPINFOA, IDC_SHXMAP_LIST, OnGetPairInfo)
  ON_NOTIFY(LVN_GETDISPINFOW, IDC_SHXMAP_LIST, OnGetPairInfoW)
END_MESSAGE_MAP()

CShxMapDlg::CShxMapDlg(CWnd* parent) : CDialog(IDD_SHXMAP, parent) {}

void CShxMapDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SHXMAP_LIST, m_list);
}

BOOL CShxMapDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Columns show only in report view, so the style is forced whatever the dialog template says.
  m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  CRect window;
  m_list.GetWindowRect(&window);
  CString original = "Original", replaced = "Replaced with";
  LoadInto(original, IDS_SHXMAP_ORIGINAL);
  LoadInto(replaced, IDS_SHXMAP_REPLACED);
  // A window 500 wide gives columns of 120 and 370. If a column fails, the line count is never set
  // and the list stays empty.
  if (m_list.InsertColumn(0, original, LVCFMT_LEFT, static_cast<int>(window.Width() * 0.24)) < 0) return FALSE;
  if (m_list.InsertColumn(1, replaced, LVCFMT_LEFT, static_cast<int>(window.Width() * 0.74)) < 0) return FALSE;
  DwgHost* host = GetDwgHost();
  // The array is borrowed and read again whenever the list draws a line, so it must outlive the
  // dialog.
  m_pPairs = host ? host->FontSubstitutions() : nullptr;
  // Two strings make one line; an odd last string is dropped, so 5 strings give 2 lines.
  const int rows = m_pPairs ? static_cast<int>(m_pPairs->GetSize() / 2) : 0;
  m_list.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), 0);
  return TRUE;
}

namespace {

// Column 0 the font asked for, column 1 the file drawn in its place.
const char* PairText(const CStringArray* pairs, int row, int column) {
  // Row 3, column 1 reads string 3 * 2 + 1 = 7. The sum is done in INT_PTR so that a large row
  // does not overflow an int.
  const INT_PTR at = INT_PTR(row) * 2 + (column == 1 ? 1 : 0);
  if (!pairs || row < 0 || column < 0 || column > 1 || at >= pairs->GetSize()) return "";
  // The pointer leads into the array's own string and holds only until the array changes; both
  // callers copy the text at once.
  return pairs->GetData()[at];
}

}  // namespace

void CShxMapDlg::OnGetPairInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item;
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    // strncpy leaves a text that fills the buffer without an end, which the next line adds.
    std::strncpy(item.pszText, PairText(m_pPairs, item.iItem, item.iSubItem), size_t(item.cchTextMax - 1));
    item.pszText[item.cchTextMax - 1] = 0;
  }
  if (pResult) *pResult = 0;
}

void CShxMapDlg::OnGetPairInfoW(NMHDR* pNMHDR, LRESULT* pResult) {
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR)->item;
  // A result of 0 means the text did not fit or could not be converted; only then is the end set
  // by hand, as a successful call has already copied the zero.
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0 &&
      !::MultiByteToWideChar(CP_ACP, 0, PairText(m_pPairs, item.iItem, item.iSubItem), -1, item.pszText,
                             item.cchTextMax))
    item.pszText[item.cchTextMax - 1] = 0;
  if (pResult) *pResult = 0;
}
