// The framework's OLE server under Wine's real COM and registry: a template server whose
// documents are server documents hands COM a class object that makes them, writes the class's
// entries and takes them back; one whose documents cannot serve hands nothing and writes nothing
// (and removes what it left before); the object's storage round trip and clipboard copy, a
// damaged storage refused, the document closed with its last reference, and the application lock
// that ends a program only OLE controls. As container: an item embeds an object of a live server
// program of its own and draws the picture that program sends.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Archive.h"
#include "ComObject.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameWnd.h"
#include "Ole.h"
#include "OleDoc.h"
#include "SquareServer.h"
#include "TestResource.h"
#include "View.h"
#include "WinApp.h"
#include "WinTestSupport.h"

namespace {

// {0C9D3E51-7A2B-4F16-9E84-35D1B7A6C201}
const CLSID kTestClsid = {0x0C9D3E51, 0x7A2B, 0x4F16, {0x9E, 0x84, 0x35, 0xD1, 0xB7, 0xA6, 0xC2, 0x01}};
const char kClassKey[] = "CLSID\\{0C9D3E51-7A2B-4F16-9E84-35D1B7A6C201}";

int g_serializedItems = -1;

}  // namespace

class CPlainDoc : public CDocument {
  DECLARE_DYNCREATE(CPlainDoc)
};
IMPLEMENT_DYNCREATE(CPlainDoc, CDocument)

class CTestServerDoc;

class CTestServerItem : public COleServerItem {
 public:
  explicit CTestServerItem(COleServerDoc* doc) : COleServerItem(doc, TRUE) {}
  BOOL OnDraw(CDC* pDC, CSize&) override {
    ::Rectangle(pDC->m_hDC, 0, 0, 10, 10);
    return TRUE;
  }
  BOOL OnGetExtent(DVASPECT aspect, CSize& size) override {
    if (aspect != DVASPECT_CONTENT) return FALSE;
    size = CSize(1234, 567);
    return TRUE;
  }
};

class CTestServerDoc : public COleServerDoc {
  DECLARE_DYNCREATE(CTestServerDoc)
 public:
  COleServerItem* OnGetEmbeddedItem() override { return new CTestServerItem(this); }
  void Serialize(CArchive& ar) override {
    COleServerDoc::Serialize(ar);
    if (!ar.IsStoring()) g_serializedItems = static_cast<int>(GetClientItems().size());
  }
};
IMPLEMENT_DYNCREATE(CTestServerDoc, COleServerDoc)

class CTestOleView : public CView {
  DECLARE_DYNCREATE(CTestOleView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CTestOleView, CView)

namespace {

class CTestApp : public CWinApp {};

std::string ModulePath() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  return module;
}

std::string QueryClassesValue(const std::string& key) {
  char value[MAX_PATH] = "";
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "<none>";
  return value;
}

IStorage* MemoryStorage() {
  ILockBytes* bytes = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return nullptr;
  IStorage* stg = nullptr;
  StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &stg);
  bytes->Release();
  return stg;
}

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine_, SW_SHOWNORMAL));
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    vvtest::MessageBoxes::Install();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VellTest.Document");
  }
  void TearDown() override {
    delete server_;
    server_ = nullptr;
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VellTest.Document");
    AfxOleSetUserCtrl(TRUE);
    OleUninitialize();
  }
  CDocTemplate* Connect(CRuntimeClass* docClass) {
    auto* t = new CMultiDocTemplate(IDR_TESTTYPE, docClass, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CTestOleView));
    app_.AddDocTemplate(t);
    server_ = new COleTemplateServer;
    server_->ConnectTemplate(kTestClsid, t, FALSE);
    return t;
  }
  static int DocumentCount(CDocTemplate* t) {
    int n = 0;
    for (POSITION p = t->GetFirstDocPosition(); p; t->GetNextDoc(p)) ++n;
    return n;
  }

  char cmdLine_[1] = "";
  CTestApp app_;
  COleTemplateServer* server_ = nullptr;
};

TEST_F(OleTest, AServerTemplateRegistersAClassObjectThatMakesItsDocuments) {
  CDocTemplate* t = Connect(RUNTIME_CLASS(CTestServerDoc));
  EXPECT_TRUE(server_->CanServe());
  ASSERT_TRUE(COleObjectFactory::RegisterAll());
  ASSERT_TRUE(server_->UpdateRegistry(OAT_INPLACE_SERVER));
  const std::string cls = kClassKey;
  EXPECT_EQ(QueryClassesValue(cls + "\\LocalServer32"), ModulePath());
  EXPECT_EQ(QueryClassesValue(cls + "\\InprocHandler32"), "ole32.dll");
  EXPECT_EQ(QueryClassesValue(cls + "\\ProgID"), "VellTest.Document");
  EXPECT_EQ(QueryClassesValue(cls + "\\Insertable"), "");
  EXPECT_EQ(QueryClassesValue("VellTest.Document\\CLSID"), "{0C9D3E51-7A2B-4F16-9E84-35D1B7A6C201}");

  IOleObject* obj = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOleObject, reinterpret_cast<void**>(&obj)),
            S_OK);
  EXPECT_EQ(DocumentCount(t), 1);
  SIZEL extent = {};
  ASSERT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, 1234);
  EXPECT_EQ(extent.cy, 567);
  EXPECT_EQ(obj->GetExtent(DVASPECT_ICON, &extent), E_FAIL);
  CLSID clsid = {};
  EXPECT_EQ(obj->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kTestClsid));

  // Saved into a storage and loaded by a second object: the document's archive goes round.
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  IStorage* stg = MemoryStorage();
  ASSERT_NE(stg, nullptr);
  ASSERT_EQ(persist->Save(stg, FALSE), S_OK);
  persist->Release();
  IPersistStorage* second = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistStorage,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  g_serializedItems = -1;
  EXPECT_EQ(second->Load(stg), S_OK);
  EXPECT_EQ(g_serializedItems, 0);
  EXPECT_EQ(DocumentCount(t), 2);
  second->Release();
  stg->Release();
  EXPECT_EQ(DocumentCount(t), 1);

  // The last reference closes the document.
  obj->Release();
  EXPECT_EQ(DocumentCount(t), 0);

  // Taken back: COM offers the class no more from this program.
  COleObjectFactory::RevokeAll();
  IClassFactory* factory = nullptr;
  EXPECT_NE(CoGetClassObject(kTestClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  if (factory) factory->Release();
}

// A container copying the object gets a snapshot of it: its storage as "Embed Source", from which
// another object of the class loads, and its picture; nothing else is offered.
TEST_F(OleTest, AServerObjectGivesItsClipboardCopyAsEmbedSourceAndPicture) {
  CDocTemplate* t = Connect(RUNTIME_CLASS(CTestServerDoc));
  ASSERT_TRUE(COleObjectFactory::RegisterAll());
  ASSERT_TRUE(server_->UpdateRegistry(OAT_INPLACE_SERVER));
  IOleObject* obj = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOleObject, reinterpret_cast<void**>(&obj)),
            S_OK);
  IDataObject* data = nullptr;
  ASSERT_EQ(obj->GetClipboardData(0, &data), S_OK);
  ASSERT_NE(data, nullptr);

  const CLIPFORMAT embedSource = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Embed Source"));
  std::vector<CLIPFORMAT> offered;
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC f;
  while (formats->Next(1, &f, nullptr) == S_OK) offered.push_back(f.cfFormat);
  formats->Release();
  EXPECT_EQ(offered, (std::vector<CLIPFORMAT>{embedSource, CF_METAFILEPICT}));

  FORMATETC want = {embedSource, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&want, &medium), S_OK);
  ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_ISTORAGE));
  CLSID clsid = {};
  EXPECT_EQ(ReadClassStg(medium.pstg, &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kTestClsid));
  IPersistStorage* second = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistStorage,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  g_serializedItems = -1;
  EXPECT_EQ(second->Load(medium.pstg), S_OK);
  EXPECT_EQ(g_serializedItems, 0);
  second->Release();
  ReleaseStgMedium(&medium);

  FORMATETC picture = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  ASSERT_EQ(data->GetData(&picture, &medium), S_OK);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_MFPICT));
  EXPECT_NE(medium.hMetaFilePict, nullptr);
  ReleaseStgMedium(&medium);
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);

  data->Release();
  obj->Release();
  EXPECT_EQ(DocumentCount(t), 0);
  COleObjectFactory::RevokeAll();
}

// A storage whose contents were cut short or are not this program's is refused, and the object
// stays usable.
TEST_F(OleTest, ADamagedStorageIsRefused) {
  Connect(RUNTIME_CLASS(CTestServerDoc));
  ASSERT_TRUE(COleObjectFactory::RegisterAll());
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"count cut short", std::string("\xFF\xFF\x01", 3)}, {"one byte", std::string("\x05", 1)}};
  for (const auto& c : cases) {
    IPersistStorage* persist = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistStorage,
                               reinterpret_cast<void**>(&persist)),
              S_OK);
    IStorage* stg = MemoryStorage();
    IStream* stream = nullptr;
    ASSERT_EQ(stg->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    ULONG written = 0;
    stream->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), &written);
    stream->Release();
    EXPECT_EQ(persist->Load(stg), STG_E_READFAULT) << c.name;
    IOleObject* obj = nullptr;
    ASSERT_EQ(persist->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&obj)), S_OK);
    SIZEL extent = {};
    EXPECT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK) << c.name;
    obj->Release();
    persist->Release();
    stg->Release();
  }
}

// Documents that cannot serve: no class object, no entries, and entries this program left before
// are removed (another program's stay).
TEST_F(OleTest, ATemplateThatCannotServeOffersNothing) {
  const std::string server = std::string(kClassKey) + "\\LocalServer32";
  static const struct {
    const char* leftBy;
    bool staysAfter;
  } cases[] = {{"this", false}, {"C:\\other\\Server.exe", true}};
  Connect(RUNTIME_CLASS(CPlainDoc));
  EXPECT_FALSE(server_->CanServe());
  EXPECT_FALSE(COleObjectFactory::RegisterAll());
  for (const auto& c : cases) {
    const std::string value = std::string(c.leftBy) == "this" ? ModulePath() : c.leftBy;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, server.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);
    EXPECT_FALSE(server_->UpdateRegistry(OAT_INPLACE_SERVER)) << c.leftBy;
    EXPECT_EQ(QueryClassesValue(server) != "<none>", c.staysAfter) << c.leftBy;
  }
  IClassFactory* factory = nullptr;
  EXPECT_NE(CoGetClassObject(kTestClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  if (factory) factory->Release();
}

// The last lock of a program that only OLE controls ends it; a program the user started runs on.
TEST_F(OleTest, TheLastLockEndsOnlyAProgramOleControls) {
  for (BOOL userCtrl : {TRUE, FALSE}) {
    AfxOleSetUserCtrl(userCtrl);
    AfxOleLockApp();
    AfxOleLockApp();
    AfxOleUnlockApp();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    AfxOleUnlockApp();
    EXPECT_EQ(AfxOleGetLockCount(), 0);
    EXPECT_EQ(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, !userCtrl) << userCtrl;
  }
}

// The item's picture drawn into a white canvas: black inside the place, white around it.
void ExpectSquareDrawnAt(COleClientItem* item, const CRect& place) {
  HDC screen = GetDC(nullptr);
  CDC dc;
  dc.Attach(CreateCompatibleDC(screen));
  HBITMAP bmp = CreateCompatibleBitmap(screen, 300, 300);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc.m_hDC, bmp);
  RECT all = {0, 0, 300, 300};
  FillRect(dc.m_hDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(item->Draw(&dc, &place));
  const struct {
    int x, y;
    bool black;
  } probes[] = {{place.left + 2, place.top + 2, true},   {place.CenterPoint().x, place.CenterPoint().y, true},
                {place.right - 5, place.bottom - 5, true}, {place.left - 5, place.top - 5, false},
                {place.right + 40, place.CenterPoint().y, false}, {place.CenterPoint().x, place.bottom + 40, false}};
  for (const auto& p : probes) {
    EXPECT_EQ((GetPixel(dc.m_hDC, p.x, p.y) & 0xFFFFFF) == 0, p.black) << p.x << "," << p.y;
  }
  SelectObject(dc.m_hDC, old);
  DeleteObject(bmp);
}

// A container's item of an object whose program runs apart: the item caches the object's picture
// in a named format, so what the program draws is what the container shows at the item's place;
// released, the program ends.
TEST_F(OleTest, AContainerItemDrawsThePictureItsServerProgramSends) {
  ASSERT_TRUE(vvtest::RegisterSquareServer());
  const std::vector<DWORD> before = vvtest::SquareServerProcesses();
  COleDocument doc;
  auto* item = new COleClientItem(&doc);  // the document owns it
  ASSERT_TRUE(item->CreateNewItem(vvtest::kSquareServerClsid));
  HANDLE server = vvtest::OpenNewSquareServer(before);
  ASSERT_NE(server, nullptr);
  SIZE extent = {};
  ASSERT_TRUE(item->GetExtent(&extent));
  EXPECT_EQ(extent.cx, vvtest::kSquareExtent);
  EXPECT_EQ(extent.cy, vvtest::kSquareExtent);

  ExpectSquareDrawnAt(item, CRect(10, 10, 210, 210));

  delete item;
  EXPECT_TRUE(doc.GetClientItems().empty());
  EXPECT_TRUE(vvtest::ProcessEndsPumping(server));
  CloseHandle(server);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, vvtest::kSquareServerClassKey);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "VellTest.Square");
}

// An item made from a file: the file's extension names the class, the class's program opens the
// file, and the item keeps the picture that program drew of it; every program it started ends.
TEST_F(OleTest, AContainerItemMadeFromAFileDrawsThePictureOfItsProgram) {
  ASSERT_TRUE(vvtest::RegisterSquareServer());
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string file = std::string(temp) + "vv_ole_item.vvsquare";
  // The stored form of a document without objects: its item count, none.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const BYTE none[2] = {0, 0};
  DWORD written = 0;
  WriteFile(h, none, sizeof none, &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".vvsquare", REG_SZ, "VellTest.Square", 15), ERROR_SUCCESS);
  const std::vector<DWORD> before = vvtest::SquareServerProcesses();

  COleDocument doc;
  auto* item = new COleClientItem(&doc);
  ASSERT_TRUE(item->CreateFromFile(file.c_str()));
  SIZE extent = {};
  ASSERT_TRUE(item->GetExtent(&extent));
  EXPECT_EQ(extent.cx, vvtest::kSquareExtent);
  ExpectSquareDrawnAt(item, CRect(20, 30, 120, 130));
  delete item;

  for (DWORD pid : vvtest::SquareServerProcesses()) {
    if (std::find(before.begin(), before.end(), pid) != before.end()) continue;
    HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!server) continue;  // ended meanwhile
    EXPECT_TRUE(vvtest::ProcessEndsPumping(server));
    CloseHandle(server);
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vvsquare");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, vvtest::kSquareServerClassKey);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "VellTest.Square");
  DeleteFileA(file.c_str());
}

// --- dragging over a window through real OLE drag and drop ---------------------------------------

// Data offered by a drag: nothing a target could take; the drop targets under test never ask.
class CNoData final : public CComObject<IDataObject> {
 public:
  CNoData() : CComObject(0) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = (riid == IID_IUnknown || riid == IID_IDataObject) ? static_cast<IDataObject*>(this) : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 protected:
  void OnFinalRelease() override {}
};

// The user's hand: holds the pointer over a point for a few rounds, then lets go. It records the
// effect each round's target gave back.
class CHandDropSource final : public CComObject<IDropSource> {
 public:
  explicit CHandDropSource(POINT at) : CComObject(0), at_(at) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = (riid == IID_IUnknown || riid == IID_IDropSource) ? static_cast<IDropSource*>(this) : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override {
    SetCursorPos(at_.x, at_.y);
    return ++rounds_ > 10 ? DRAGDROP_S_DROP : S_OK;
  }
  STDMETHODIMP GiveFeedback(DWORD effect) override {
    effects.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> effects;

 protected:
  void OnFinalRelease() override {}

 private:
  POINT at_;
  int rounds_ = 0;
};

// A target that takes any drop as a copy: shows that a drag reaches the window at all.
class CTakingDropTarget final : public CComObject<IDropTarget> {
 public:
  CTakingDropTarget() : CComObject(0) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = (riid == IID_IUnknown || riid == IID_IDropTarget) ? static_cast<IDropTarget*>(this) : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Take(effect); }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override { return Take(effect); }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    return Take(effect);
  }
  int drops = 0;

 protected:
  void OnFinalRelease() override {}

 private:
  static HRESULT Take(DWORD* effect) {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
};

struct DragResult {
  HRESULT hr;
  DWORD effect;
  std::vector<DWORD> feedback;
};

DragResult DragOnto(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  CHandDropSource hand({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  CNoData data;
  DragResult result = {};
  result.hr = DoDragDrop(&data, &hand, DROPEFFECT_COPY | DROPEFFECT_MOVE, &result.effect);
  result.feedback = hand.effects;
  return result;
}

bool Offered(const DragResult& drag, DWORD effect) {
  return std::find(drag.feedback.begin(), drag.feedback.end(), effect) != drag.feedback.end();
}

// The frame edited in place registers itself as a drop target that refuses whatever is dragged
// over it, so nothing is dropped into a document a container shows. The same drag onto the same
// window with a taking target shows the drag reaches it; the window's registration is held while
// the framework's target lives and handed back when it is revoked or goes.
TEST_F(OleTest, ADropTargetRefusesWhatADragOffersAndGivesTheWindowBack) {
  // A window of its own class: a static control lets the pointer through to what lies below.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VVDropTestWindow";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "drop", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300,
                           nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(h, nullptr);
  SetForegroundWindow(h);
  vvtest::Pump(100);
  CWnd wnd;
  wnd.Attach(h);
  CTakingDropTarget taking;

  ASSERT_EQ(RegisterDragDrop(h, &taking), S_OK);
  const DragResult taken = DragOnto(h);
  EXPECT_EQ(taken.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(taken.effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(taking.drops, 1);
  ASSERT_TRUE(Offered(taken, DROPEFFECT_COPY)) << "the drag never reached the window (" << taken.feedback.size()
                                                << " rounds)";
  ASSERT_EQ(RevokeDragDrop(h), S_OK);

  {
    COleDropTarget target;
    CWnd windowless;
    EXPECT_FALSE(target.Register(&windowless));
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_EQ(RegisterDragDrop(h, &taking), DRAGDROP_E_ALREADYREGISTERED);
    const DragResult refused = DragOnto(h);
    // Letting go over a refusing target ends the drag with nothing done (Wine says "dropped").
    EXPECT_TRUE(refused.hr == DRAGDROP_S_DROP || refused.hr == DRAGDROP_S_CANCEL) << std::hex << refused.hr;
    EXPECT_EQ(refused.effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(Offered(refused, DROPEFFECT_COPY));
    EXPECT_FALSE(Offered(refused, DROPEFFECT_MOVE));
    EXPECT_EQ(taking.drops, 1);

    target.Revoke();
    ASSERT_EQ(RegisterDragDrop(h, &taking), S_OK);
    ASSERT_EQ(RevokeDragDrop(h), S_OK);
    ASSERT_TRUE(target.Register(&wnd));
  }
  // The target went with its window still there: the window is free for another.
  EXPECT_EQ(RegisterDragDrop(h, &taking), S_OK);
  EXPECT_EQ(RevokeDragDrop(h), S_OK);
  wnd.Detach();
  DestroyWindow(h);
}

}  // namespace
