// The layer dialog's controls over the layer dialog model.
#include "vector/DWGLayers.h"

#include <cstring>
#include <vector>

#include "vector/VectorResource.h"

namespace {

// The fallback keeps captions and titles readable when the string table has no text for the id.
CString LoadText(UINT id, const char* fallback) {
  CString s;
  if (!s.LoadString(id)) s = fallback;
  return s;
}

}  // namespace

// A list control sends these notifications in their ANSI or wide form, depending on the format it
// settled with its parent, so both forms are mapped; the wide handlers end in the same text and
// search code.
BEGIN_MESSAGE_MAP(CDWGLayers, CDialog)
  ON_BN_CLICKED(IDC_DWGLAY_HIDEALL, OnHideAll)
  ON_BN_CLICKED(IDC_DWGLAY_SHOWALL, OnShowAll)
  ON_NOTIFY(NM_CLICK, IDC_DWGLAY_LIST, OnClickLayer)
  ON_NOTIFY(LVN_KEYDOWN, IDC_DWGLAY_LIST, OnKeyDownLayer)
  ON_NOTIFY(LVN_GETDISPINFOA, IDC_DWGLAY_LIST, OnGetLayerInfo)
  ON_NOTIFY(LVN_GETDISPINFOW, IDC_DWGLAY_LIST, OnGetLayerInfoW)
  ON_NOTIFY(LVN_ODFINDITEMA, IDC_DWGLAY_LIST, OnFindLayer)
  ON_NOTIFY(LVN_ODFINDITEMW, IDC_DWGLAY_LIST, OnFindLayerW)
  ON_BN_CLICKED(IDC_DWGLAY_DELETE, OnDeleteSetting)
  ON_BN_CLICKED(IDC_DWGLAY_SAVE, OnSaveSetting)
  ON_CBN_SELCHANGE(IDC_DWGLAY_SETTING, OnSelchangeSetting)
END_MESSAGE_MAP()

CDWGLayers::CDWGLayers(CDwg* dwg, CWnd* parent)
    : CDialog(IDD_DWG_LAYERS, parent), m_pDwg(dwg), m_layers(dwg->GetDrawing()) {
  // m_layers is declared before m_pModel, so the model is destroyed first and never outlives the
  // layers it was given. dwg must not be null: it is dereferenced here and in the initialiser
  // list.
  m_pModel.reset(new CDwgLayersModel(m_layers, *dwg->GetLayerLists(), dwg->m_userLayerStates,
                                     dwg->m_strCurrentLayerList));
}

CDWGLayers::~CDWGLayers() = default;

void CDWGLayers::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DWGLAY_DELETE, m_btnDelete);
  DDX_Control(pDX, IDC_DWGLAY_SETTING, m_cbSetting);
  DDX_Control(pDX, IDC_DWGLAY_LIST, m_lcLayers);
  DDX_CBIndex(pDX, IDC_DWGLAY_SETTING, m_nSetting);
}

BOOL CDWGLayers::OnInitDialog() {
  CDialog::OnInitDialog();
  // Pure green is the transparent colour. Picture 0 is a layer switched off and 1 a layer switched
  // on, as OnGetLayerInfo answers; if the bitmap fails to load, the list merely has no pictures.
  if (m_images.Create(IDB_DWG_LAYER_STATES, 16, 2, RGB(0, 255, 0))) m_lcLayers.SetImageList(&m_images, LVSIL_SMALL);
  CRect client;
  m_lcLayers.GetClientRect(&client);
  m_lcLayers.InsertColumn(0, LoadText(IDS_DWGLAY_LAYER, "Layer"), LVCFMT_LEFT, 140);
  // The 140 of the name column and 18 more are taken off, so a client area 400 wide leaves 242 for
  // the description.
  m_lcLayers.InsertColumn(1, LoadText(IDS_DWGLAY_DESCRIPTION, "Description"), LVCFMT_LEFT, client.Width() - 158);
  // Only this first fill starts from the user's states; the fills after a setting is picked, saved
  // or deleted pass FALSE.
  FillLayerList(TRUE);
  FillSettingCombo();
  return TRUE;
}

void CDWGLayers::ShowState(int item) {
  // The list asks for the line's picture again when it draws it.
  m_lcLayers.SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(item), static_cast<LPARAM>(item));
}

// A layer out of range or a column other than 0 and 1 gives an empty string. strncpy does not end
// a text it has to cut, so the last byte is set by hand: with size 10, at most 9 bytes of text are
// kept.
void CDWGLayers::LayerText(int layer, int column, char* text, int size) {
  if (size <= 0) return;
  text[0] = 0;
  if (layer < 0 || layer >= m_pModel->LayerCount()) return;
  const CString name = m_pModel->LayerName(layer);
  const CString value = column == 0 ? name : column == 1 ? m_pDwg->GetLayerLists()->GetDescription(name) : CString();
  std::strncpy(text, value, static_cast<size_t>(size - 1));
  text[size - 1] = 0;
}

void CDWGLayers::OnGetLayerInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  // The mask says which fields the list wants, and only those are filled. lParam is the layer's
  // own index, which is what OnFindLayer relies on when it searches by parameter.
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item;
  const int layer = item.iItem;
  if (layer >= 0 && layer < m_pModel->LayerCount()) {
    if ((item.mask & LVIF_TEXT) && item.pszText) LayerText(layer, item.iSubItem, item.pszText, item.cchTextMax);
    if (item.mask & LVIF_IMAGE) item.iImage = m_pModel->IsOn(layer) ? 1 : 0;
    if (item.mask & LVIF_PARAM) item.lParam = layer;
  }
  if (pResult) *pResult = 0;
}

void CDWGLayers::OnGetLayerInfoW(NMHDR* pNMHDR, LRESULT* pResult) {
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR)->item;
  const int layer = item.iItem;
  if (layer >= 0 && layer < m_pModel->LayerCount()) {
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      // A character may take two bytes in a double-byte code page, hence twice the room and one
      // for the end: 260 wide characters ask for 521 bytes.
      std::vector<char> text(static_cast<size_t>(item.cchTextMax) * 2 + 1);
      LayerText(layer, item.iSubItem, text.data(), static_cast<int>(text.size()));
      // The conversion returns 0 when the text does not fit, and may then leave it without an end,
      // so the last place is closed here.
      if (!::MultiByteToWideChar(CP_ACP, 0, text.data(), -1, item.pszText, item.cchTextMax))
        item.pszText[item.cchTextMax - 1] = 0;
    }
    if (item.mask & LVIF_IMAGE) item.iImage = m_pModel->IsOn(layer) ? 1 : 0;
    if (item.mask & LVIF_PARAM) item.lParam = layer;
  }
  if (pResult) *pResult = 0;
}

void CDWGLayers::OnFindLayer(NMHDR* pNMHDR, LRESULT* pResult) {
  // The search starts at iStart (the line after the chosen one, as the list's typing asks it).
  const NMLVFINDITEMA* find = reinterpret_cast<const NMLVFINDITEMA*>(pNMHDR);
  // The answer is an item index, so "not found" has to be -1; 0 would name the first layer.
  int found = -1;
  if ((find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) && find->lvfi.psz)
    found = m_pModel->FindLayer(find->lvfi.psz, (find->lvfi.flags & LVFI_PARTIAL) != 0, find->iStart,
                                (find->lvfi.flags & LVFI_WRAP) != 0);
  else if (find->lvfi.flags & LVFI_PARAM)
    found = find->lvfi.lParam >= 0 && find->lvfi.lParam < m_pModel->LayerCount() ? int(find->lvfi.lParam) : -1;
  if (pResult) *pResult = found;
}

void CDWGLayers::OnFindLayerW(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLVFINDITEMW* find = reinterpret_cast<const NMLVFINDITEMW*>(pNMHDR);
  NMLVFINDITEMA narrow = {};
  narrow.hdr = find->hdr;
  narrow.iStart = find->iStart;
  narrow.lvfi.flags = find->lvfi.flags;
  narrow.lvfi.lParam = find->lvfi.lParam;
  std::vector<char> text;
  if (find->lvfi.psz) {
    // The length counts the ending zero because -1 was passed. A failed conversion gives 0, and
    // the one zero byte then stands for an empty string.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, find->lvfi.psz, -1, nullptr, 0, nullptr, nullptr);
    text.assign(static_cast<size_t>(n > 0 ? n : 1), 0);
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, find->lvfi.psz, -1, text.data(), n, nullptr, nullptr);
    narrow.lvfi.psz = text.data();
  }
  // The buffer text must live until this call returns, since narrow points into it. A null search
  // string stays null, which leaves the search by parameter reachable.
  OnFindLayer(&narrow.hdr, pResult);
}

void CDWGLayers::FillLayerList(BOOL fromUserStates) {
  // The model is refilled first, because the line count below is taken from it.
  m_pModel->Refill(fromUserStates != FALSE);
  // As a list filled anew: no line chosen, the first at the top.
  LVITEMA none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1 applies the change to all lines at once.
  m_lcLayers.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  m_lcLayers.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_pModel->LayerCount()), 0);
  m_lcLayers.EnsureVisible(0, FALSE);
  m_lcLayers.Invalidate();
}

void CDWGLayers::FillSettingCombo() {
  m_cbSetting.ResetContent();
  CStringArray names;
  m_pModel->SettingNames(names);
  for (int i = 0; i < names.GetSize(); ++i) {
    // The standard setting must stay at index 0, so the combo has to keep the order of insertion:
    // ChosenText, OnDeleteSetting and the Delete button all take index 0 for it.
    const int item = m_cbSetting.AddString(i == 0 ? LoadText(IDS_DWGLAY_STANDARD, CDwgLayersModel::kStandardText)
                                                  : names.GetAt(i));
    m_cbSetting.SetItemData(item, i == 0 ? 1 : 0);
  }
  m_nSetting = m_pModel->CurrentSettingIndex();
  m_cbSetting.SetCurSel(m_nSetting);
  m_btnDelete.EnableWindow(m_nSetting != 0);
}

// For the standard setting, or no selection (-1), this gives the model's fixed name and not the
// translated text shown, so the model gets the same name in any language.
CString CDWGLayers::ChosenText() {
  const int sel = m_cbSetting.GetCurSel();
  if (sel <= 0) return CDwgLayersModel::kStandardText;
  CString text;
  m_cbSetting.GetLBText(sel, text);
  return text;
}

void CDWGLayers::OnShowAll() {
  m_pModel->ShowAll();
  m_lcLayers.Invalidate();
}

void CDWGLayers::OnHideAll() {
  m_pModel->HideAll();
  m_lcLayers.Invalidate();
}

void CDWGLayers::OnClickLayer(NMHDR*, LRESULT* pResult) {
  // The line comes from the selection and not from the notification, so the space key can share
  // this handler. With nothing selected the index is -1 and no layer changes.
  const int item = m_lcLayers.GetNextItem(-1, LVNI_SELECTED);
  if (item >= 0 && item < m_pModel->LayerCount()) {
    m_pModel->Toggle(item);
    ShowState(item);
  }
  if (pResult) *pResult = 0;
}

void CDWGLayers::OnKeyDownLayer(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLVKEYDOWN* key = reinterpret_cast<const NMLVKEYDOWN*>(pNMHDR);
  if (key && key->wVKey == VK_SPACE) OnClickLayer(pNMHDR, nullptr);
  if (pResult) *pResult = 0;
}

void CDWGLayers::OnSelchangeSetting() {
  m_nSetting = m_cbSetting.GetCurSel();
  // The setting is selected before the refill, so that the list shows the states of the new
  // choice.
  const bool named = m_pModel->SelectSetting(ChosenText());
  m_btnDelete.EnableWindow(named);
  FillLayerList(FALSE);
}

void CDWGLayers::OnDeleteSetting() {
  if (m_cbSetting.GetCurSel() <= 0) return;
  // The name is copied before the combo is rebuilt.
  const CString name = ChosenText();
  CString question;
  AfxFormatString1(question, IDS_DWGLAY_DELETE_ASK, name);
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_pModel->DeleteSetting(name);
  FillLayerList(FALSE);
  FillSettingCombo();
}

void CDWGLayers::OnSaveSetting() {
  CString name = m_cbSetting.GetCurSel() > 0 ? ChosenText() : CString();
  DwgHost* host = GetDwgHost();
  // The name is asked in front of this dialog, which owns the question.
  if (!host || !host->AskText(this, LoadText(IDS_DWGLAY_NAME_TITLE, "Give a name for the layer setting"), name)) return;
  // The translated standard name is refused too, in any case of letters; otherwise the combo could
  // show two entries that read alike.
  if (CDwgLayersModel::IsReservedName(name) ||
      name.CompareNoCase(LoadText(IDS_DWGLAY_STANDARD, CDwgLayersModel::kStandardText)) == 0) {
    CString message;
    AfxFormatString1(message, IDS_DWGLAY_INVALID_NAME, name);
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return;
  }
  if (m_pModel->SettingExists(name)) {
    CString question;
    AfxFormatString1(question, IDS_DWGLAY_OVERWRITE, name);
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  m_pModel->SaveSetting(name);
  FillLayerList(FALSE);
  FillSettingCombo();
}

void CDWGLayers::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The combo is read while its window still exists; the caller finds the choice in
  // m_strChosenSetting after the dialog has closed.
  m_strChosenSetting = ChosenText();
  m_pModel->Ok(m_strChosenSetting);
  m_pDwg->DiscardCachedBitmap(TRUE);
  EndDialog(IDOK);
}

void CDWGLayers::OnCancel() {
  m_bCancelRestoredLayers = m_pModel->Cancel() ? TRUE : FALSE;
  if (m_bCancelRestoredLayers) m_pDwg->DiscardCachedBitmap(TRUE);
  EndDialog(IDCANCEL);
}
