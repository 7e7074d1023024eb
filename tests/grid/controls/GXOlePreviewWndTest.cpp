// The OLE object cell in a real grid window under Wine's COM, with a live server program of the
// framework's tests (an object whose picture is a black square): the cell's button opens the object
// in its server, what the server saves comes back into the cell and is stored when the cell is
// left, and those bytes open again; Delete empties the cell; bytes that are no object are refused
// with the cell's message; the clipboard commands and the Insert Object dialog; a grid that serves
// no viewers has no object cell.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include "GXControls.h"
#include "GXGridState.h"
#include "GXGridWnd.h"
#include "GXOlePreviewWin.h"
#include "ComObject.h"
#include "GXUserAttribute.h"
#include "SquareServer.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The square server built beside the framework's tests.
std::string ServerPath() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path(module);
  return path.substr(0, path.find_last_of('\\') + 1) + "..\\..\\framework\\win32\\" + vvtest::kSquareServerExe;
}

// Started by hand, the server writes its class's entries and ends.
bool RegisterServer() {
  char full[MAX_PATH];
  if (GetFullPathNameA(ServerPath().c_str(), sizeof full, full, nullptr) == 0)
    return false;
  std::string cmd = std::string("\"") + full + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(full, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CLSID clsid;
  return ended && SUCCEEDED(CLSIDFromProgID(L"VellTest.Square", &clsid)) &&
         IsEqualCLSID(clsid, vvtest::kSquareServerClsid);
}

// Waits (pumping) until every server program started since `before` has ended.
bool NewServersEnd(const std::vector<DWORD>& before) {
  for (DWORD pid : vvtest::SquareServerProcesses()) {
    if (std::find(before.begin(), before.end(), pid) != before.end())
      continue;
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h == nullptr)
      continue;  // ended meanwhile
    const bool ended = vvtest::ProcessEndsPumping(h);
    CloseHandle(h);
    if (!ended)
      return false;
  }
  return true;
}

// The storage of a new square object, saved the way any container saves an embedded object;
// null on failure.
IStorage* SquareObjectStorage() {
  IStorage* pStorage = nullptr;
  if (FAILED(GXCreateMemoryStorage(&pStorage)))
    return nullptr;
  IOleObject* pObject = nullptr;
  bool bSaved = false;
  if (SUCCEEDED(OleCreate(vvtest::kSquareServerClsid, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, pStorage,
                          reinterpret_cast<void**>(&pObject)))) {
    IPersistStorage* pPersist = nullptr;
    if (SUCCEEDED(pObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&pPersist)))) {
      bSaved = SUCCEEDED(OleSave(pPersist, pStorage, TRUE));
      if (bSaved)
        pPersist->SaveCompleted(nullptr);
      pPersist->Release();
    }
    pObject->Close(OLECLOSE_NOSAVE);
    pObject->Release();
  }
  if (!bSaved) {
    pStorage->Release();
    return nullptr;
  }
  return pStorage;
}

// The cell bytes of a new square object; empty on failure.
std::vector<BYTE> SquareObjectBytes() {
  IStorage* pStorage = SquareObjectStorage();
  if (pStorage == nullptr)
    return {};
  std::vector<BYTE> stream;
  GXStorageToOle1Stream(pStorage, stream);
  pStorage->Release();
  if (stream.empty())
    return {};
  return GXMakeOleObjectData("VellTest Square", "VellTest.Square", stream.data(), stream.size());
}

std::string Text(UINT nId) {
  CString s;
  GXLoadString(nId, s);
  return (LPCTSTR)s;
}

// Data on the clipboard as a container copying an embedded object offers it: the object's storage
// under "Embed Source".
class CEmbedSource final : public CComObject<IDataObject> {
 public:
  explicit CEmbedSource(IStorage* pStorage) : m_pStorage(pStorage) {
    m_pStorage->AddRef();
    m_format = {(CLIPFORMAT)RegisterClipboardFormatA("Embed Source"), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject))
      return E_NOINTERFACE;
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (QueryGetData(f) != S_OK)
      return DV_E_FORMATETC;
    IStorage* pCopy = nullptr;
    HRESULT hr = GXCreateMemoryStorage(&pCopy);
    if (SUCCEEDED(hr))
      hr = m_pStorage->CopyTo(0, nullptr, nullptr, pCopy);
    if (FAILED(hr)) {
      if (pCopy != nullptr)
        pCopy->Release();
      return hr;
    }
    m->tymed = TYMED_ISTORAGE;
    m->pstg = pCopy;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC* f, STGMEDIUM* m) override {
    if (QueryGetData(f) != S_OK || m->tymed != TYMED_ISTORAGE || m->pstg == nullptr)
      return DV_E_FORMATETC;
    return m_pStorage->CopyTo(0, nullptr, nullptr, m->pstg);
  }
  STDMETHODIMP QueryGetData(FORMATETC* f) override {
    return f != nullptr && f->cfFormat == m_format.cfFormat && (f->tymed & TYMED_ISTORAGE) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD dir, IEnumFORMATETC** ppEnum) override {
    if (dir != DATADIR_GET)
      return E_NOTIMPL;
    return SHCreateStdEnumFmtEtc(1, &m_format, ppEnum);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~CEmbedSource() override { m_pStorage->Release(); }
  IStorage* m_pStorage;  // owned reference
  FORMATETC m_format;
};

// Drives the Insert Object dialog from a timer inside its modal loop: cancels it, or picks the
// square's class from its list and confirms.
struct InsertDialogDriver {
  enum Mode { kCancel, kPickSquare } mode = kCancel;
  bool bSeen = false, bPicked = false;
  int nTicks = 0;
};
InsertDialogDriver g_driver;

BOOL CALLBACK FindList(HWND hWnd, LPARAM lParam) {
  char cls[32] = "";
  GetClassNameA(hWnd, cls, sizeof cls);
  if (lstrcmpiA(cls, "ListBox") != 0)
    return TRUE;
  *reinterpret_cast<HWND*>(lParam) = hWnd;
  return FALSE;
}

void CALLBACK DriveInsertDialog(HWND, UINT, UINT_PTR id, DWORD) {
  // Gives up after a while: a dialog that never came must not leave the timer running.
  if (++g_driver.nTicks > 300) {
    KillTimer(nullptr, id);
    return;
  }
  HWND hDlg = FindWindowA(nullptr, Text(GX_IDS_OLE_INSERTCAPTION).c_str());
  if (hDlg == nullptr)
    return;
  KillTimer(nullptr, id);
  g_driver.bSeen = true;
  if (g_driver.mode == InsertDialogDriver::kPickSquare) {
    HWND hList = nullptr;
    EnumChildWindows(hDlg, &FindList, reinterpret_cast<LPARAM>(&hList));
    const LRESULT n = hList != nullptr ? SendMessageA(hList, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
      char item[256] = "";
      if (SendMessageA(hList, LB_GETTEXTLEN, i, 0) >= (LRESULT)sizeof item)
        continue;
      SendMessageA(hList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
      if (strstr(item, "VellTest Square") == nullptr)
        continue;
      SendMessageA(hList, LB_SETCURSEL, i, 0);
      SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hList), LBN_SELCHANGE), reinterpret_cast<LPARAM>(hList));
      g_driver.bPicked = true;
      break;
    }
  }
  PostMessageA(hDlg, WM_COMMAND, g_driver.bPicked ? IDOK : IDCANCEL, 0);
}

// A grid that serves viewers, recording what it hears of them.
class ViewerGridWnd : public CGXGridWnd, public CGXOleViewerHost {
 public:
  CGXOleViewer* OnGetOleViewer(ROWCOL nRow, ROWCOL nCol, int nType, CGXOleViewer* pViewer) override {
    (void)nRow, (void)nCol;
    return nType == nRefusedType ? nullptr : pViewer;
  }
  void OnOleViewerOpened(CGXOleViewer*) override { ++nOpened; }
  void OnOleViewerClosed(CGXOleViewer*) override { ++nClosed; }
  int nOpened = 0, nClosed = 0;
  int nRefusedType = -100;  // the viewer type for which the grid gives no viewer
};

class OlePreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    s_bRegistered = RegisterServer();
    if (s_bRegistered)
      s_object = SquareObjectBytes();
  }
  static void TearDownTestSuite() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, vvtest::kSquareServerClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VellTest.Square");
    OleUninitialize();
  }
  void SetUp() override {
    ASSERT_TRUE(s_bRegistered) << ServerPath();
    ASSERT_FALSE(s_object.empty());
    GXInstallCellControls();
    m_hParent = CreateWindowExA(0, "STATIC", "ole cell test", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hParent, nullptr);
    grid = std::make_unique<ViewerGridWnd>();
    grid->m_bQuietMessages = TRUE;
    ASSERT_TRUE(grid->CreateEx(0, "GXWND", "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, m_hParent,
                               reinterpret_cast<HMENU>(21400)));
    grid->SetUpGrid();
    ASSERT_TRUE(grid->SetRowCount(10));
    ASSERT_TRUE(grid->SetColCount(4));
    SetFocus(grid->m_hWnd);
    Pump();
    m_before = vvtest::SquareServerProcesses();
  }
  void TearDown() override {
    if (grid != nullptr && grid->m_hWnd != nullptr)
      grid->DestroyWindow();
    grid.reset();
    DestroyWindow(m_hParent);
    // Whatever the test left open goes with its cell.
    EXPECT_TRUE(NewServersEnd(m_before));
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  void SetObjectCell(ROWCOL r, ROWCOL c, const COleVariant& value) {
    CGXStyle style;
    style.SetControl(GX_IDS_CTRL_OLEPREVIEW);
    style.SetCustomAttr(GX_IDS_UA_DAOBITMAP, CGXOleVarUserAttribute(value));
    ASSERT_TRUE(grid->SetStyleRange(CGXCellRange(r, c, r, c), style));
  }
  // The cell's stored variant (an empty one when it has none).
  COleVariant Stored(ROWCOL r, ROWCOL c) {
    CGXStyle style;
    grid->ComposeStyleRowCol(r, c, style);
    const COleVariant* p = CGXDaoBitmap::GetPicture(style);
    return p != nullptr ? *p : COleVariant();
  }
  CGXOlePreview* Current(ROWCOL r, ROWCOL c) {
    EXPECT_TRUE(grid->ChangeCurrentCell(r, c));
    auto* p = static_cast<CGXOlePreview*>(grid->GetActiveCellControl());
    EXPECT_TRUE(p != nullptr && p->IsKindOf(&CGXOlePreview::classCGXOlePreview));
    return p;
  }
  // A click on the button, which takes the cell's right 13 pixels at its top.
  void ClickButton(CGXOlePreview* pCell) {
    const CRect r = grid->CalcRectFromRowCol(pCell->GetRow(), pCell->GetCol());
    Click(CPoint(r.right - 8, r.top + 7));
  }
  void Click(CPoint pt) {
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
  }
  void Key(UINT vk) {
    grid->SendMessage(WM_KEYDOWN, vk, 1);
    grid->SendMessage(WM_KEYUP, vk, 0xC0000001);
    Pump();
  }

  static bool s_bRegistered;
  static std::vector<BYTE> s_object;
  HWND m_hParent = nullptr;
  std::unique_ptr<ViewerGridWnd> grid;
  std::vector<DWORD> m_before;
};

bool OlePreviewTest::s_bRegistered = false;
std::vector<BYTE> OlePreviewTest::s_object;

// The button opens the object in a server program of its own; a second click shows it again and
// Delete is refused while it is open. What the server saves through the cell's site comes back
// into the cell and, after the server closed the object, is stored when the cell is left; those
// bytes open again. (Under Wine the object's own streams do not survive the OLE 1 stream the bytes
// hold: it opens in its server, but empty.)
TEST_F(OlePreviewTest, ButtonOpensTheObjectAndWhatItsServerSavesIsStoredAndOpensAgain) {
  SetObjectCell(2, 2, COleVariant(s_object.data(), s_object.size()));
  CGXOlePreview* pCell = Current(2, 2);
  ASSERT_NE(pCell, nullptr);
  EXPECT_TRUE(pCell->CanCopy());
  Click(grid->CalcRectFromRowCol(2, 2).CenterPoint());  // beside the button
  EXPECT_EQ(pCell->GetCurrentViewer(), nullptr);
  ClickButton(pCell);
  CGXOleViewer* pViewer = pCell->GetCurrentViewer();
  ASSERT_NE(pViewer, nullptr);
  ASSERT_NE(pViewer->GetOleObject(), nullptr) << grid->m_sLastMessageBox;
  EXPECT_EQ(grid->nOpened, 1);
  EXPECT_EQ(vvtest::SquareServerProcesses().size(), m_before.size() + 1);

  ClickButton(pCell);
  EXPECT_EQ(pCell->GetCurrentViewer(), pViewer);
  EXPECT_EQ(grid->nOpened, 1);
  grid->m_sLastMessageBox.Empty();
  Key(VK_DELETE);
  EXPECT_EQ((LPCTSTR)grid->m_sLastMessageBox, Text(GX_IDS_OLE_VIEWEROPEN));
  EXPECT_FALSE(pCell->CanCopy());
  EXPECT_FALSE(pCell->CanPaste());

  // The server saves the object through the site the cell gave it.
  IOleClientSite* pSite = pViewer->GetClientSite();
  EXPECT_EQ(pSite->SaveObject(), S_OK);
  EXPECT_EQ(pSite->Release(), 0u);
  EXPECT_TRUE(pCell->GetModify());
  const COleVariant saved = *pViewer->GetVariant();
  ASSERT_EQ(saved.vt, VT_ARRAY | VT_UI1);
  CString sProgId;
  size_t nAt = 0, nStream = 0;
  ASSERT_TRUE(GXReadOleObjectData(saved.bytes.data(), saved.bytes.size(), sProgId, nAt, nStream));
  EXPECT_STREQ((LPCTSTR)sProgId, "VellTest.Square");
  EXPECT_GT(nStream, 0u);

  // The server closes the object (as when the user closes its window): the cell keeps what was
  // saved and stores it when it is left.
  IAdviseSink* pSink = pViewer->GetAdviseSink();
  pSink->OnClose();
  pSink->Release();
  EXPECT_EQ(grid->nClosed, 1);
  EXPECT_EQ(pViewer->GetOleObject(), nullptr);
  EXPECT_TRUE(NewServersEnd(m_before));
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_EQ(grid->nClosed, 1);  // closed once
  EXPECT_TRUE(Stored(2, 2) == saved);

  pCell = Current(2, 2);
  ClickButton(pCell);
  ASSERT_NE(pCell->GetCurrentViewer(), nullptr);
  EXPECT_NE(pCell->GetCurrentViewer()->GetOleObject(), nullptr) << grid->m_sLastMessageBox;
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(NewServersEnd(m_before));
}

// A copy taken after the object's server saved and closed it, before the cell is left, copies what
// was saved and keeps it for the cell to store.
TEST_F(OlePreviewTest, CopyAfterTheServerSavedKeepsWhatItSaved) {
  SetObjectCell(2, 2, COleVariant(s_object.data(), s_object.size()));
  CGXOlePreview* pCell = Current(2, 2);
  ASSERT_NE(pCell, nullptr);
  ClickButton(pCell);
  CGXOleViewer* pViewer = pCell->GetCurrentViewer();
  ASSERT_NE(pViewer, nullptr);
  ASSERT_NE(pViewer->GetOleObject(), nullptr) << grid->m_sLastMessageBox;
  IOleClientSite* pSite = pViewer->GetClientSite();
  EXPECT_EQ(pSite->SaveObject(), S_OK);
  pSite->Release();
  const COleVariant saved = *pViewer->GetVariant();
  ASSERT_EQ(saved.vt, VT_ARRAY | VT_UI1);
  IAdviseSink* pSink = pViewer->GetAdviseSink();
  pSink->OnClose();
  pSink->Release();
  ASSERT_EQ(pViewer->GetOleObject(), nullptr);
  ASSERT_TRUE(pCell->Copy()) << grid->m_sLastMessageBox;
  EXPECT_TRUE(*pViewer->GetVariant() == saved);
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(Stored(2, 2) == saved);
  EXPECT_TRUE(NewServersEnd(m_before));
}

// Escape throws a paste away: the pasted object is closed and forgotten, the cell stays empty.
TEST_F(OlePreviewTest, EscapeThrowsAPasteAway) {
  SetObjectCell(3, 2, COleVariant(s_object.data(), s_object.size()));
  CGXOlePreview* pCell = Current(3, 2);
  ASSERT_NE(pCell, nullptr);
  ASSERT_TRUE(pCell->Copy()) << grid->m_sLastMessageBox;
  SetObjectCell(4, 2, COleVariant());
  pCell = Current(4, 2);
  ASSERT_NE(pCell, nullptr);
  ASSERT_TRUE(pCell->Paste()) << grid->m_sLastMessageBox;
  CGXOleViewer* pViewer = pCell->GetCurrentViewer();
  ASSERT_NE(pViewer, nullptr);
  const int nClosed = grid->nClosed;
  Key(VK_ESCAPE);
  EXPECT_EQ(grid->nClosed, nClosed + 1);
  EXPECT_EQ(pViewer->GetOleObject(), nullptr);
  EXPECT_FALSE(pViewer->HasData());
  EXPECT_TRUE(NewServersEnd(m_before));
  ASSERT_TRUE(grid->ChangeCurrentCell(1, 1));
  EXPECT_EQ(Stored(4, 2).vt, VT_EMPTY);
}

// Delete empties the cell and stores it at once, without starting the server.
TEST_F(OlePreviewTest, DeleteEmptiesTheCellAndStoresIt) {
  SetObjectCell(4, 1, COleVariant(s_object.data(), s_object.size()));
  CGXOlePreview* pCell = Current(4, 1);
  ASSERT_NE(pCell, nullptr);
  Key(VK_DELETE);
  EXPECT_EQ(Stored(4, 1).vt, VT_EMPTY);
  EXPECT_EQ(vvtest::SquareServerProcesses().size(), m_before.size());
  EXPECT_TRUE(grid->m_sLastMessageBox.IsEmpty()) << grid->m_sLastMessageBox;
}

// Each viewer type (the cell's viewer attribute, none being -1) has its viewer, kept by the cell;
// the grid may give none, and then the cell opens nothing.
TEST_F(OlePreviewTest, CellsOfOneViewerTypeShareItsViewerAndTheGridMayRefuseIt) {
  const COleVariant object(s_object.data(), s_object.size());
  const char* types[] = {nullptr, "", "7", "7", "8"};
  std::vector<CGXOleViewer*> viewers;
  for (ROWCOL r = 1; r <= 5; ++r) {
    SetObjectCell(r, 1, object);
    if (types[r - 1] != nullptr)
      grid->SetStyleRange(CGXCellRange(r, 1, r, 1), CGXStyle().SetCustomAttr(GX_IDS_UA_OLEVIEWER, types[r - 1]));
    CGXOlePreview* pCell = Current(r, 1);
    ASSERT_NE(pCell, nullptr);
    viewers.push_back(pCell->GetViewer());
    ASSERT_NE(viewers.back(), nullptr);
  }
  EXPECT_EQ(viewers[0], viewers[1]);  // an empty type is none
  EXPECT_EQ(viewers[2], viewers[3]);
  EXPECT_NE(viewers[0], viewers[2]);
  EXPECT_NE(viewers[2], viewers[4]);

  grid->nRefusedType = 9;
  SetObjectCell(6, 1, object);
  grid->SetStyleRange(CGXCellRange(6, 1, 6, 1), CGXStyle().SetCustomAttr(GX_IDS_UA_OLEVIEWER, "9"));
  CGXOlePreview* pCell = Current(6, 1);
  ASSERT_NE(pCell, nullptr);
  EXPECT_EQ(pCell->GetViewer(), nullptr);
  ClickButton(pCell);
  EXPECT_EQ(pCell->GetCurrentViewer(), nullptr);
  EXPECT_FALSE(pCell->CanPaste());
  EXPECT_EQ(vvtest::SquareServerProcesses().size(), m_before.size());
  Key(VK_DELETE);
  ASSERT_TRUE(grid->ChangeCurrentCell(6, 3));
  EXPECT_TRUE(Stored(6, 1) == object);
}

// Bytes that are not an object of an installed server are refused with the cell's message: no
// viewer stays current, no dialog asks for a new object, the cell keeps its bytes and every
// server started for them ends.
TEST_F(OlePreviewTest, BytesThatAreNoObjectAreRefusedWithTheCellsMessage) {
  std::vector<BYTE> truncated(s_object.begin(), s_object.begin() + 60);
  truncated.insert(truncated.end(), 4, 0);
  const std::vector<BYTE> unknown = GXMakeOleObjectData("Nothing", "VellTest.NoSuchClass", s_object.data() + 40, 200);
  std::vector<BYTE> noSignature = s_object;
  noSignature[0] ^= 0xFF;
  struct Case {
    const char* name;
    COleVariant value;
  } cases[] = {
      {"a number", COleVariant(12L)},
      {"no signature", COleVariant(noSignature.data(), noSignature.size())},
      {"an unknown class", COleVariant(unknown.data(), unknown.size())},
      {"a cut stream", COleVariant(truncated.data(), truncated.size())},
      {"no bytes", COleVariant(s_object.data(), 0)},
  };
  ROWCOL r = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetObjectCell(r, 1, c.value);
    CGXOlePreview* pCell = Current(r, 1);
    ASSERT_NE(pCell, nullptr);
    grid->m_sLastMessageBox.Empty();
    ClickButton(pCell);
    EXPECT_EQ((LPCTSTR)grid->m_sLastMessageBox, Text(GX_IDS_OLE_INVALIDDATA));
    EXPECT_EQ(pCell->GetCurrentViewer(), nullptr);
    EXPECT_EQ(grid->nOpened, 0);
    ASSERT_TRUE(grid->ChangeCurrentCell(r, 3));
    EXPECT_TRUE(Stored(r, 1) == c.value);
    EXPECT_TRUE(NewServersEnd(m_before));
    ++r;
  }
}

// Copy puts the object on the clipboard (its server closes it again) and leaves the cell as it
// was; Paste makes an object of its own from it in another cell. Cut does the same and empties its
// cell. Bytes that name no installed class give nothing to copy.
TEST_F(OlePreviewTest, CopyAndCutPutTheObjectOnTheClipboardForPaste) {
  const COleVariant object(s_object.data(), s_object.size());
  SetObjectCell(2, 1, object);
  CGXOlePreview* pCell = Current(2, 1);
  ASSERT_NE(pCell, nullptr);
  ASSERT_TRUE(pCell->CanCopy());
  ASSERT_TRUE(pCell->Copy()) << grid->m_sLastMessageBox;
  EXPECT_EQ(grid->nClosed, 1);
  EXPECT_TRUE(NewServersEnd(m_before));
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(Stored(2, 1) == object);

  SetObjectCell(3, 1, COleVariant());
  pCell = Current(3, 1);
  ASSERT_NE(pCell, nullptr);
  ASSERT_TRUE(pCell->CanPaste());
  ASSERT_TRUE(pCell->Paste()) << grid->m_sLastMessageBox;
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(NewServersEnd(m_before));
  const COleVariant pasted = Stored(3, 1);
  CString sProgId;
  size_t nAt = 0, nStream = 0;
  ASSERT_TRUE(GXReadOleObjectData(pasted.bytes.data(), pasted.bytes.size(), sProgId, nAt, nStream));
  EXPECT_STREQ((LPCTSTR)sProgId, "VellTest.Square");

  ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
  pCell = Current(2, 1);
  ASSERT_TRUE(pCell->CanCut());
  ASSERT_TRUE(pCell->Cut()) << grid->m_sLastMessageBox;
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(NewServersEnd(m_before));
  EXPECT_EQ(Stored(2, 1).vt, VT_EMPTY);
  SetObjectCell(4, 1, COleVariant());
  pCell = Current(4, 1);
  ASSERT_TRUE(pCell->Paste()) << grid->m_sLastMessageBox;
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_TRUE(NewServersEnd(m_before));
  EXPECT_EQ(Stored(4, 1).vt, VT_ARRAY | VT_UI1);

  const std::vector<BYTE> unknown = GXMakeOleObjectData("Nothing", "VellTest.NoSuchClass", s_object.data() + 40, 200);
  SetObjectCell(5, 1, COleVariant(unknown.data(), unknown.size()));
  pCell = Current(5, 1);
  grid->m_sLastMessageBox.Empty();
  EXPECT_FALSE(pCell->Copy());
  EXPECT_EQ((LPCTSTR)grid->m_sLastMessageBox, Text(GX_IDS_OLE_INVALIDDATA));
  EXPECT_FALSE(pCell->Cut());
  EXPECT_EQ((LPCTSTR)grid->m_sLastMessageBox, Text(GX_IDS_OLE_CUTFAILED));
  ASSERT_TRUE(grid->ChangeCurrentCell(3, 3));
  EXPECT_EQ(Stored(5, 1).bytes, unknown);
}

// A cell without an object asks for a new one in the Insert Object dialog: cancelled, nothing
// changes and nothing is said; the square's class picked, its server shows the new object, which
// the cell keeps (and stores when it is left) even though the server never changed it.
TEST_F(OlePreviewTest, InsertObjectDialogMakesANewObjectOrIsCancelled) {
  SetObjectCell(5, 2, COleVariant());
  CGXOlePreview* pCell = Current(5, 2);
  ASSERT_NE(pCell, nullptr);
  EXPECT_FALSE(pCell->CanCopy());
  g_driver = InsertDialogDriver();
  ASSERT_NE(SetTimer(nullptr, 0, 100, &DriveInsertDialog), 0u);
  ClickButton(pCell);
  EXPECT_TRUE(g_driver.bSeen);
  EXPECT_TRUE(grid->m_sLastMessageBox.IsEmpty()) << grid->m_sLastMessageBox;
  EXPECT_EQ(pCell->GetCurrentViewer(), nullptr);
  EXPECT_FALSE(pCell->GetModify());

  g_driver = InsertDialogDriver();
  g_driver.mode = InsertDialogDriver::kPickSquare;
  ASSERT_NE(SetTimer(nullptr, 0, 100, &DriveInsertDialog), 0u);
  ClickButton(pCell);
  ASSERT_TRUE(g_driver.bSeen);
  ASSERT_TRUE(g_driver.bPicked);
  ASSERT_NE(pCell->GetCurrentViewer(), nullptr) << grid->m_sLastMessageBox;
  EXPECT_NE(pCell->GetCurrentViewer()->GetOleObject(), nullptr);
  EXPECT_TRUE(pCell->GetModify());
  EXPECT_EQ(grid->nOpened, 1);
  ASSERT_TRUE(grid->ChangeCurrentCell(1, 1));
  EXPECT_TRUE(NewServersEnd(m_before));
  const COleVariant stored = Stored(5, 2);
  ASSERT_EQ(stored.vt, VT_ARRAY | VT_UI1);
  CString sProgId;
  size_t nAt = 0, nStream = 0;
  EXPECT_TRUE(GXReadOleObjectData(stored.bytes.data(), stored.bytes.size(), sProgId, nAt, nStream));
  EXPECT_STREQ((LPCTSTR)sProgId, "VellTest.Square");
}

// An object's storage on the clipboard as another container offers it is pasted into the cell as
// its bytes (stored when the cell is left); an empty clipboard is refused with the cell's message.
TEST_F(OlePreviewTest, PasteTakesAnEmbeddedObjectFromTheClipboard) {
  IStorage* pStorage = SquareObjectStorage();
  ASSERT_NE(pStorage, nullptr);
  auto* pSource = new CEmbedSource(pStorage);
  pStorage->Release();
  ASSERT_EQ(OleSetClipboard(pSource), S_OK);
  pSource->Release();

  SetObjectCell(6, 1, COleVariant());
  CGXOlePreview* pCell = Current(6, 1);
  ASSERT_NE(pCell, nullptr);
  EXPECT_TRUE(pCell->CanPaste());
  ASSERT_TRUE(pCell->Paste()) << grid->m_sLastMessageBox;
  EXPECT_TRUE(pCell->GetModify());
  ASSERT_TRUE(grid->ChangeCurrentCell(6, 3));
  EXPECT_TRUE(NewServersEnd(m_before));
  const COleVariant pasted = Stored(6, 1);
  ASSERT_EQ(pasted.vt, VT_ARRAY | VT_UI1);
  CString sProgId;
  size_t nAt = 0, nStream = 0;
  ASSERT_TRUE(GXReadOleObjectData(pasted.bytes.data(), pasted.bytes.size(), sProgId, nAt, nStream));
  EXPECT_STREQ((LPCTSTR)sProgId, "VellTest.Square");

  ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  SetObjectCell(7, 1, COleVariant());
  pCell = Current(7, 1);
  ASSERT_NE(pCell, nullptr);
  EXPECT_FALSE(pCell->Paste());
  EXPECT_EQ((LPCTSTR)grid->m_sLastMessageBox, Text(GX_IDS_OLE_INVALIDDATA));
  EXPECT_EQ(pCell->GetCurrentViewer(), nullptr);
}

// What the sites tell a viewer.
class RecordingViewer : public CGXOleViewerEvents {
 public:
  IOleObject* GetOleObject() override { return nullptr; }
  IStorage* GetStorage() override { return nullptr; }
  void SaveData() override { ++nSaved; }
  void NotifyChanged() override { ++nChanged; }
  void Close() override { ++nClosed; }
  int nSaved = 0, nChanged = 0, nClosed = 0;
};

// A server may hold the sites after their viewer let go of its object: from then on what the
// object does reaches no viewer (which may be gone).
TEST(OleSites, DetachedSitesTellNobody) {
  RecordingViewer viewer;
  auto* pSite = new CGXClientSite(&viewer);
  auto* pSink = new CGXAdviseSink(&viewer);
  pSite->Detach();
  pSink->Detach();
  // Each answers the references left, so that a holder can tell when the last one went.
  IUnknown* pUnknown = nullptr;
  ASSERT_EQ(pSite->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown)), S_OK);
  EXPECT_EQ(pSite->AddRef(), 3u);
  EXPECT_EQ(pSite->Release(), 2u);
  EXPECT_EQ(pUnknown->Release(), 1u);
  EXPECT_EQ(pSink->AddRef(), 2u);
  EXPECT_EQ(pSink->Release(), 1u);
  EXPECT_EQ(pSite->SaveObject(), S_OK);
  pSink->OnClose();
  EXPECT_EQ(viewer.nSaved + viewer.nChanged + viewer.nClosed, 0);
  EXPECT_EQ(pSite->Release(), 0u);
  EXPECT_EQ(pSink->Release(), 0u);
}

// A grid that serves no viewers has no object cell: the factory leaves the id to the grid's other
// controls.
TEST(OlePreviewFactory, AGridThatServesNoViewersHasNoObjectCell) {
  GXInstallCellControls();
  CGXGridWnd plain;
  plain.m_bQuietMessages = TRUE;
  HWND hParent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(plain.CreateEx(0, "GXWND", "", WS_CHILD, 0, 0, 300, 200, hParent, reinterpret_cast<HMENU>(1)));
  plain.SetUpGrid();
  ASSERT_TRUE(plain.SetRowCount(3));
  ASSERT_TRUE(plain.SetColCount(3));
  CGXStyle style;
  style.SetControl(GX_IDS_CTRL_OLEPREVIEW);
  ASSERT_TRUE(plain.SetStyleRange(CGXCellRange(1, 1, 1, 1), style));
  CGXControl* p = plain.GetCellControl(1, 1);
  EXPECT_TRUE(p == nullptr || !p->IsKindOf(&CGXOlePreview::classCGXOlePreview));
  plain.DestroyWindow();
  DestroyWindow(hParent);
}

}  // namespace
