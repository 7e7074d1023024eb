// Vellview as an OLE server, seen from a container of the test's own: the real Vellview.exe
// registers its class on a normal start; the container then embeds a Vellview object through
// the system's OLE (the registered class, the default handler, real marshalling), asks its extent
// and picture, activates it in place in its own window (finding the server's in-place toolbar on
// its frame and the resize bar in its window), lets Escape end the in-place user interface,
// deactivates and releases it, and the server process ends by itself.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>
#include <winsvc.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"

namespace {

const CLSID kVellviewClsid = {0x5B1C7A42, 0x93D0, 0x4E6F, {0xA2, 0xB8, 0x0C, 0x4D, 0x6E, 0x8F, 0x1A, 0x37}};
const char kClassKey[] = "CLSID\\{5B1C7A42-93D0-4E6F-A2B8-0C4D6E8F1A37}";
const UINT kResizeBarId = 0xE803;
const DWORD kLongWait = 60000;  // a loaded machine under Wine starts programs slowly

// A program of an earlier test that registered the class and was killed leaves its registration
// in Wine's COM service (rpcss) for the life of that service: the class then answers with the
// dead program's endpoint and cannot be reached. Stopping the service forgets every registration;
// the next COM call starts it again. Run while no Vellview runs, so nothing live is forgotten.
bool ForgetClassRegistrations() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  SC_HANDLE service = OpenServiceA(manager, "RpcSs", SERVICE_STOP | SERVICE_QUERY_STATUS);
  bool stopped = false;
  if (service) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED) {
      stopped = true;
    } else if (ControlService(service, SERVICE_CONTROL_STOP, &status) ||
               GetLastError() == ERROR_SERVICE_NOT_ACTIVE) {
      for (int i = 0; i < 500 && !stopped; ++i) {
        stopped = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED;
        if (!stopped) Sleep(20);
      }
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return stopped;
}

// Runs the container's messages (COM's incoming calls among them) until done() or the wait ends.
template <typename Done>
bool PumpUntil(Done done, DWORD ms = kLongWait) {
  DWORD start = GetTickCount();
  MSG m;
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
  return true;
}

std::string VellviewPath() {
  char full[MAX_PATH];
  std::string rel = vvapptest::ProgramDir() + "..\\..\\app\\Vellview.exe";
  GetFullPathNameA(rel.c_str(), MAX_PATH, full, nullptr);
  return full;
}

std::vector<DWORD> VellviewProcesses() {
  std::vector<DWORD> pids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 e = {};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
    if (lstrcmpiA(e.szExeFile, "Vellview.exe") == 0) pids.push_back(e.th32ProcessID);
  }
  CloseHandle(snap);
  return pids;
}

// The Vellview process that was not running before.
DWORD NewVellviewProcess(const std::vector<DWORD>& before) {
  for (DWORD pid : VellviewProcesses())
    if (std::find(before.begin(), before.end(), pid) == before.end()) return pid;
  return 0;
}

// Why the class could not be reached, for the failure's message: a server that was started and
// still runs, or none (it failed to start or died, or a stale registration answered).
std::string Unreached(HRESULT hr, const std::vector<DWORD>& before) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string("the class answered ") + code +
         (NewVellviewProcess(before) ? ": a Vellview it started runs and did not answer"
                                     : ": no Vellview it started runs (it failed to start or died, "
                                       "or a registration of a killed program answered)");
}

struct FindWindowOf {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK FindTopWindow(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<FindWindowOf*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == f->pid && IsWindowVisible(h)) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// The site of the embedded object: client site, in-place site and the container's frame in one,
// logging what the server asks of it.
class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IAdviseSink {
 public:
  explicit Site(HWND frame) : frame_(frame) {}
  HWND frame_;
  int uiActivated = 0, uiDeactivated = 0, inPlaceActivated = 0, inPlaceDeactivated = 0, closed = 0;
  int sharedMenuSet = 0, sharedMenuCleared = 0;
  int openShown = 0, openHidden = 0;
  BORDERWIDTHS border = {};
  IOleInPlaceActiveObject* active = nullptr;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow) *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IAdviseSink) *ppv = static_cast<IAdviseSink*>(this);
    else return E_NOINTERFACE;
    return S_OK;  // lives on the test's stack
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** pp) override {
    *pp = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL show) override {
    ++(show ? openShown : openHidden);
    return S_OK;
  }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow (site and frame share the container's window)
  STDMETHODIMP GetWindow(HWND* h) override {
    *h = frame_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override {
    ++inPlaceActivated;
    return S_OK;
  }
  STDMETHODIMP OnUIActivate() override {
    ++uiActivated;
    return S_OK;
  }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    *f = this;
    *d = nullptr;
    SetRect(pos, 20, 60, 320, 300);
    *clip = *pos;
    info->fMDIApp = FALSE;
    info->hwndFrame = frame_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override {
    ++uiDeactivated;
    return S_OK;
  }
  STDMETHODIMP OnInPlaceDeactivate() override {
    ++inPlaceDeactivated;
    return S_OK;
  }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT r) override { return GetClientRect(frame_, r) ? S_OK : E_FAIL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS w) override {
    if (w) border = *w;
    return S_OK;
  }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* a, LPCOLESTR) override {
    if (a) a->AddRef();
    if (active) active->Release();
    active = a;
    return S_OK;
  }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS w) override {
    w->width[0] = w->width[2] = w->width[4] = 0;  // a container without menus of its own
    return S_OK;
  }
  STDMETHODIMP SetMenu(HMENU menu, HOLEMENU ole, HWND) override {
    sharedMenuSet += menu && ole;
    sharedMenuCleared += !menu;
    return S_OK;
  }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
  // IAdviseSink
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override {}
  STDMETHODIMP_(void) OnClose() override { ++closed; }
};

struct ChildSearch {
  UINT id;
  const char* cls;
  HWND found;
};
BOOL CALLBACK FindChild(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  char cls[64] = "";
  GetClassNameA(h, cls, sizeof cls);
  if ((s->id && static_cast<UINT>(GetDlgCtrlID(h)) == s->id) || (s->cls && lstrcmpiA(cls, s->cls) == 0)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
HWND Child(HWND parent, UINT id, const char* cls) {
  ChildSearch s = {id, cls, nullptr};
  EnumChildWindows(parent, &FindChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Whether a plain metafile holds a SetWindowExt record with these extents.
bool HasWindowExtent(HMETAFILE mf, int cx, int cy) {
  UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  if (size < 18) return false;
  std::vector<BYTE> bits(size);
  GetMetaFileBitsEx(mf, size, bits.data());
  size_t at = 18;  // the header
  while (at + 6 <= bits.size()) {
    DWORD words;
    WORD fn;
    memcpy(&words, &bits[at], 4);
    memcpy(&fn, &bits[at + 4], 2);
    if (words < 3 || at + words * 2 > bits.size()) return false;
    if (fn == META_SETWINDOWEXT && words >= 5) {
      SHORT y, x;  // parameters are stored last to first
      memcpy(&y, &bits[at + 6], 2);
      memcpy(&x, &bits[at + 8], 2);
      if (x == cx && y == cy) return true;
    }
    at += words * 2;
  }
  return false;
}

class OleServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Files that open nothing must not wait on the quick viewer's message box.
    std::string ini = vvapptest::ProfilePath("Vellview");
    WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    // VLReg has registered the shell's document type of this program, as a user does once.
    const std::string exe = VellviewPath();
    HKEY type;
    shellTypeWritten_ = RegOpenKeyA(HKEY_CLASSES_ROOT, kShellType, &type) != ERROR_SUCCESS;
    if (!shellTypeWritten_) RegCloseKey(type);
    const std::string open = exe + " \"%1\" /T";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (std::string(kShellType) + "\\shell\\open\\command").c_str(),
                           REG_SZ, open.c_str(), static_cast<DWORD>(open.size())),
              ERROR_SUCCESS);
    // A start by hand writes the class's entries; then the program is closed again.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(kShellType) + "\\CLSID").c_str());
    ASSERT_TRUE(ForgetClassRegistrations()) << "Wine's COM service did not stop";
    StartByHand();
  }

  static void StartByHand() {
    std::string exe = VellviewPath();
    std::string cmd = "\"" + exe + "\" /T";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    FindWindowOf f = {pi.dwProcessId, nullptr};
    ASSERT_TRUE(PumpUntil([&] {
      f.found = nullptr;
      EnumWindows(&FindTopWindow, reinterpret_cast<LPARAM>(&f));
      return f.found != nullptr;
    }));
    PostMessageA(f.found, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kLongWait), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }

  static void TearDownTestSuite() {
    if (shellTypeWritten_) RegDeleteTreeA(HKEY_CLASSES_ROOT, kShellType);
  }

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VVOleTestContainer";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    frame_ = CreateWindowA("VVOleTestContainer", "container", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                           0, 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(frame_);
    OleUninitialize();
  }

  // Waits for a process (found through one of its windows) to end, running COM meanwhile.
  static bool ProcessEnds(HANDLE process) {
    return PumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; });
  }

  // The shell's document type VLReg points the drawing extensions at.
  static constexpr const char* kShellType = "Orvane Vellora";
  static inline bool shellTypeWritten_ = false;
  HWND frame_ = nullptr;
};

TEST_F(OleServerTest, ANormalStartRegistersTheClassWithThisProgramAsItsServer) {
  char server[MAX_PATH] = "";
  LONG size = sizeof server;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\LocalServer32").c_str(), server, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(lstrcmpiA(server, VellviewPath().c_str()), 0) << server;
  char progClsid[64] = "";
  size = sizeof progClsid;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Vellora.Document\\CLSID", progClsid, &size), ERROR_SUCCESS);
  EXPECT_STREQ(progClsid, "{5B1C7A42-93D0-4E6F-A2B8-0C4D6E8F1A37}");
  HKEY key;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Vellora.Document\\Insertable", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // The shell's document type of this program names the class too.
  size = sizeof progClsid;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(kShellType) + "\\CLSID").c_str(), progClsid, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(progClsid, "{5B1C7A42-93D0-4E6F-A2B8-0C4D6E8F1A37}");
}

// The whole life of an embedded object, as a container lives it.
TEST_F(OleServerTest, AContainerEmbedsDrawsActivatesInPlaceAndReleasesTheObject) {
  Site site(frame_);
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &stg), S_OK);
  bytes->Release();

  IOleObject* obj = nullptr;
  const std::vector<DWORD> before = VellviewProcesses();
  // The container caches the picture by naming its format: Wine's cache made for an unnamed
  // drawing format is never filled from a program of its own (it stays blank whatever the
  // program sends).
  FORMATETC picture = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  HRESULT created = OleCreate(kVellviewClsid, IID_IOleObject, OLERENDER_FORMAT, &picture, &site, stg,
                              reinterpret_cast<void**>(&obj));
  ASSERT_EQ(created, S_OK) << Unreached(created, before);
  ASSERT_NE(obj, nullptr);
  ASSERT_EQ(OleRun(obj), S_OK);
  EXPECT_TRUE(OleIsRunning(obj));

  SIZEL extent = {};
  ASSERT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, 3000);
  EXPECT_EQ(extent.cy, 3000);

  // The picture: a metafile of 3000 x 3000 HIMETRIC that sets that window extent.
  IDataObject* data = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
  FORMATETC fmt = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&fmt, &medium), S_OK);
  ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_MFPICT));
  const METAFILEPICT* pict = static_cast<const METAFILEPICT*>(GlobalLock(medium.hMetaFilePict));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 3000);
  EXPECT_EQ(pict->yExt, 3000);
  EXPECT_TRUE(HasWindowExtent(pict->hMF, 3000, 3000));
  GlobalUnlock(medium.hMetaFilePict);
  ReleaseStgMedium(&medium);
  data->Release();

  // Drawn by the container through the object's view.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECTL bounds = {0, 0, 100, 100};
  IViewObject* view = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, mem, &bounds, nullptr, nullptr, 0), S_OK);
  view->Release();
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  // In place, in the container's window: the server's frame with its resize bar, and its
  // toolbar of 14 buttons on the container's frame in the border space it asked for.
  RECT pos = {20, 60, 320, 300};
  ASSERT_EQ(obj->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &site, 0, frame_, &pos), S_OK);
  EXPECT_EQ(site.inPlaceActivated, 1);
  EXPECT_EQ(site.uiActivated, 1);
  HWND resizeBar = nullptr;
  HWND toolbar = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    resizeBar = Child(frame_, kResizeBarId, nullptr);
    toolbar = Child(frame_, 0, TOOLBARCLASSNAMEA);
    return resizeBar && toolbar;
  }));
  EXPECT_EQ(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0), 14);
  EXPECT_EQ(GetParent(toolbar), frame_);
  EXPECT_GT(site.border.top, 0);
  EXPECT_NE(site.active, nullptr);
  EXPECT_EQ(site.sharedMenuSet, 1);  // the in-place menu merged into the container's
  // The object's in-place interface, reached through the active object it handed the frame (Wine's
  // handler in front of a program of its own answers only the interfaces it implements itself).
  IOleInPlaceObject* ip = nullptr;
  ASSERT_EQ(site.active->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)), S_OK);
  HWND ipFrame = GetParent(resizeBar);
  ASSERT_EQ(GetParent(ipFrame), frame_);
  DWORD serverPid = 0;
  GetWindowThreadProcessId(ipFrame, &serverPid);
  ASSERT_NE(serverPid, GetCurrentProcessId());
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, serverPid);
  ASSERT_NE(server, nullptr);

  // Escape in the object ends its user interface: the toolbar goes, the container is told, the
  // object's window stays until the container deactivates it.
  PostMessageA(ipFrame, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(PumpUntil([&] { return site.uiDeactivated == 1 && !IsWindow(toolbar); }));
  EXPECT_TRUE(IsWindow(ipFrame));
  EXPECT_EQ(site.active, nullptr);
  EXPECT_EQ(site.sharedMenuCleared, 1);

  EXPECT_EQ(ip->InPlaceDeactivate(), S_OK);
  ip->Release();
  EXPECT_EQ(site.inPlaceDeactivated, 1);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(ipFrame); }));

  EXPECT_EQ(obj->Close(OLECLOSE_NOSAVE), S_OK);
  obj->Release();
  stg->Release();
  // Nothing holds the program any more: it ends by itself.
  EXPECT_TRUE(ProcessEnds(server));
  CloseHandle(server);
}

// The document's own frame: a child window (the main frame's title repeats its child's).
BOOL CALLBACK FindChildByTitle(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<std::pair<const char*, HWND>*>(lp);
  char title[256] = "";
  GetWindowTextA(h, title, sizeof title);
  if ((GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && strstr(title, s->first)) {
    s->second = h;
    return FALSE;
  }
  return TRUE;
}
BOOL CALLBACK FindByTitle(HWND h, LPARAM lp) {
  EnumChildWindows(h, &FindChildByTitle, lp);
  return reinterpret_cast<std::pair<const char*, HWND>*>(lp)->second == nullptr;
}

// Open editing: the object shows in a window of its own program titled after the container's
// name for it; the user closing that window closes the object, and the container is told both.
TEST_F(OleServerTest, AnObjectOpenedInItsOwnWindowClosesWithIt) {
  Site site(frame_);
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &stg), S_OK);
  bytes->Release();
  const std::vector<DWORD> before = VellviewProcesses();
  FORMATETC picture = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  IOleObject* obj = nullptr;
  HRESULT created = OleCreate(kVellviewClsid, IID_IOleObject, OLERENDER_FORMAT, &picture, &site, stg,
                              reinterpret_cast<void**>(&obj));
  ASSERT_EQ(created, S_OK) << Unreached(created, before);
  ASSERT_EQ(OleRun(obj), S_OK);
  DWORD conn = 0;
  ASSERT_EQ(obj->Advise(&site, &conn), S_OK);
  ASSERT_EQ(obj->SetHostNames(L"Test Container", L"Sheet 7"), S_OK);
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, NewVellviewProcess(before));
  ASSERT_NE(server, nullptr);

  RECT pos = {20, 60, 320, 300};
  ASSERT_EQ(obj->DoVerb(OLEIVERB_OPEN, nullptr, &site, 0, frame_, &pos), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return site.openShown == 1; }));
  std::pair<const char*, HWND> search("in Sheet 7", nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    search.second = nullptr;
    EnumWindows(&FindByTitle, reinterpret_cast<LPARAM>(&search));
    return search.second != nullptr;
  }));
  HWND docFrame = search.second;
  EXPECT_TRUE(IsWindowVisible(GetAncestor(docFrame, GA_ROOT)));
  // The program shows the embedded document's menu: File with Print only, View, Help.
  // Wine keeps a menu's items in the process that made it: another process gets its handle but
  // no items (count -1), so there the items cannot be seen from here. The object is closed and
  // released either way, since an object left behind takes the test program down at its end.
  HMENU bar = GetMenu(GetAncestor(docFrame, GA_ROOT));
  EXPECT_NE(bar, nullptr);
  const int items = bar ? GetMenuItemCount(bar) : -1;
  if (items != -1) {
    EXPECT_EQ(items, 3);
    char title[32] = "";
    GetMenuStringA(bar, 1, title, sizeof title, MF_BYPOSITION);
    EXPECT_STREQ(title, "&View");
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(file), 1);
    EXPECT_EQ(GetMenuItemID(file, 0), 0xE107u);  // Print
  }
  EXPECT_EQ(site.inPlaceActivated, 0);

  PostMessageA(docFrame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return site.openHidden == 1 && site.closed == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(docFrame); }));
  obj->Unadvise(conn);
  obj->Release();
  stg->Release();
  EXPECT_TRUE(ProcessEnds(server));
  CloseHandle(server);
}

// An automation client reaches the document through the class; the document answers for itself
// and has no members, so every name is unknown; released, its program ends.
TEST_F(OleServerTest, AnAutomationClientFindsADocumentWithoutMembers) {
  const std::vector<DWORD> before = VellviewProcesses();
  IDispatch* disp = nullptr;
  HRESULT created = CoCreateInstance(kVellviewClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&disp));
  ASSERT_EQ(created, S_OK) << Unreached(created, before);
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, NewVellviewProcess(before));
  ASSERT_NE(server, nullptr);
  UINT infos = 1;
  EXPECT_EQ(disp->GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 0u);
  WCHAR name[] = L"Open";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  disp->Release();
  EXPECT_TRUE(ProcessEnds(server));
  CloseHandle(server);
}

// A drawing the user opened is a link source: a link to its file binds to the running document
// (no second program), and the link's object names the file. Closing the document by hand takes
// it out of the running object table, and the program ends as the user asked.
TEST_F(OleServerTest, ALinkToAnOpenDrawingBindsToTheRunningDocument) {
  const std::string folder = vvapptest::MakeTempFolder("vv_ole_link_test");
  const std::string tif = folder + "linked.tif";
  ASSERT_TRUE(vvapptest::WriteTiff(tif, 32, 16, 0));
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, tif.c_str(), -1, wide, MAX_PATH);
  IMoniker* file = nullptr;
  ASSERT_EQ(CreateFileMoniker(wide, &file), S_OK);
  IRunningObjectTable* rot = nullptr;
  ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
  EXPECT_NE(rot->IsRunning(file), S_OK);

  std::string exe = VellviewPath();
  // The program takes the raw text after its name as the file list: the path stands alone.
  std::string cmd = "\"" + exe + "\" " + tif;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  EXPECT_TRUE(PumpUntil([&] { return rot->IsRunning(file) == S_OK; }));

  const std::vector<DWORD> running = VellviewProcesses();
  IOleObject* obj = nullptr;
  ASSERT_EQ(BindMoniker(file, 0, IID_IOleObject, reinterpret_cast<void**>(&obj)), S_OK);
  EXPECT_EQ(VellviewProcesses().size(), running.size());  // the running program answered
  IMoniker* named = nullptr;
  ASSERT_EQ(obj->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, &named), S_OK);
  EXPECT_EQ(named->IsEqual(file), S_OK);
  named->Release();
  SIZEL extent = {};
  EXPECT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  obj->Release();

  // The link's release leaves the user's drawing open.
  FindWindowOf f = {pi.dwProcessId, nullptr};
  EnumWindows(&FindTopWindow, reinterpret_cast<LPARAM>(&f));
  ASSERT_NE(f.found, nullptr);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(rot->IsRunning(file), S_OK);
  PostMessageA(f.found, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ProcessEnds(pi.hProcess));
  EXPECT_NE(rot->IsRunning(file), S_OK);
  CloseHandle(pi.hProcess);
  rot->Release();
  file->Release();
}

// An object made straight from the class and loaded from a drawing file answers as the document
// of that file; released, its program ends.
TEST_F(OleServerTest, AnObjectLoadsADrawingFileAndItsProgramEndsWithIt) {
  const std::string folder = vvapptest::MakeTempFolder("vv_ole_server_test");
  const std::string tif = folder + "drawing.tif";
  ASSERT_TRUE(vvapptest::WriteTiff(tif, 32, 16, 0));
  const std::vector<DWORD> before = VellviewProcesses();
  IPersistFile* file = nullptr;
  HRESULT created = CoCreateInstance(kVellviewClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistFile,
                                     reinterpret_cast<void**>(&file));
  ASSERT_EQ(created, S_OK) << Unreached(created, before);
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, tif.c_str(), -1, wide, MAX_PATH);
  ASSERT_EQ(file->Load(wide, STGM_READ), S_OK);
  LPOLESTR cur = nullptr;
  ASSERT_EQ(file->GetCurFile(&cur), S_OK);
  char narrow[MAX_PATH];
  WideCharToMultiByte(CP_ACP, 0, cur, -1, narrow, MAX_PATH, nullptr, nullptr);
  CoTaskMemFree(cur);
  EXPECT_EQ(lstrcmpiA(narrow, tif.c_str()), 0) << narrow;
  CLSID clsid = {};
  ASSERT_EQ(file->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kVellviewClsid));

  IOleObject* obj = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&obj)), S_OK);
  SIZEL extent = {};
  ASSERT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, 3000);
  HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, NewVellviewProcess(before));
  ASSERT_NE(server, nullptr);
  obj->Release();
  file->Release();
  EXPECT_TRUE(ProcessEnds(server));
  CloseHandle(server);
}

// The default value of an extension's key, put back as it was when the test ends.
class ExtensionKey {
 public:
  explicit ExtensionKey(const char* ext) : ext_(ext) {
    char value[MAX_PATH] = "";
    LONG size = sizeof value;
    existed_ = RegQueryValueA(HKEY_CLASSES_ROOT, ext, value, &size) == ERROR_SUCCESS;
    before_ = value;
  }
  ~ExtensionKey() {
    if (existed_) {
      Point(before_.c_str());
    } else {
      RegDeleteTreeA(HKEY_CLASSES_ROOT, ext_);
    }
  }
  bool Point(const char* type) {
    return RegSetValueA(HKEY_CLASSES_ROOT, ext_, REG_SZ, type, static_cast<DWORD>(strlen(type))) == ERROR_SUCCESS;
  }

 private:
  const char* ext_;
  bool existed_ = false;
  std::string before_;
};

// The road of a container's "insert from file": the file's extension names the class. An extension
// pointed at a type that names no class is refused at once with the extension's error and starts
// no program. Pointed at the shell's document type as VLReg points it, which the program's start
// tied to the class, the extension makes the object: its picture cached from the program that
// opened the file, its extent the item's; run again from its storage and released, every program
// it started ends.
TEST_F(OleServerTest, AContainerMakesAnObjectFromADrawingFile) {
  const std::string folder = vvapptest::MakeTempFolder("vv_ole_from_file_test");
  const std::string tif = folder + "inserted.tif";
  ASSERT_TRUE(vvapptest::WriteTiff(tif, 32, 16, 0));
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, tif.c_str(), -1, wide, MAX_PATH);
  ExtensionKey extension(".tif");
  const std::vector<DWORD> before = VellviewProcesses();
  Site site(frame_);
  FORMATETC picture = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  auto create = [&](IStorage** stg, IOleObject** obj) {
    ILockBytes* bytes = nullptr;
    *stg = nullptr;
    *obj = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return E_OUTOFMEMORY;
    HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, stg);
    bytes->Release();
    if (FAILED(hr)) return hr;
    return OleCreateFromFile(CLSID_NULL, wide, IID_IOleObject, OLERENDER_FORMAT, &picture, &site, *stg,
                             reinterpret_cast<void**>(obj));
  };

  IStorage* stg = nullptr;
  IOleObject* obj = nullptr;
  ASSERT_TRUE(extension.Point("VellTest.NoClass"));
  EXPECT_EQ(create(&stg, &obj), MK_E_INVALIDEXTENSION);
  EXPECT_EQ(obj, nullptr);
  if (stg) stg->Release();
  EXPECT_EQ(VellviewProcesses().size(), before.size());

  ASSERT_TRUE(extension.Point(kShellType));
  const HRESULT created = create(&stg, &obj);
  ASSERT_EQ(created, S_OK) << Unreached(created, before);
  ASSERT_NE(obj, nullptr);
  CLSID clsid = {};
  EXPECT_EQ(obj->GetUserClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kVellviewClsid));
  SIZEL extent = {};
  ASSERT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, 3000);
  EXPECT_EQ(extent.cy, 3000);
  // The picture the program drew while it had the file open, kept by the container.
  IDataObject* data = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&picture, &medium), S_OK);
  ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_MFPICT));
  const METAFILEPICT* pict = static_cast<const METAFILEPICT*>(GlobalLock(medium.hMetaFilePict));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->xExt, 3000);
  EXPECT_TRUE(HasWindowExtent(pict->hMF, 3000, 3000));
  GlobalUnlock(medium.hMetaFilePict);
  ReleaseStgMedium(&medium);
  data->Release();

  // Run from the storage the file's document wrote, the object answers from a program again.
  ASSERT_EQ(OleRun(obj), S_OK);
  EXPECT_TRUE(OleIsRunning(obj));
  EXPECT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(obj->Close(OLECLOSE_NOSAVE), S_OK);
  obj->Release();
  stg->Release();
  EXPECT_TRUE(PumpUntil([&] { return VellviewProcesses().size() == before.size(); }));
}

// The shell's document type is tied to the class only while its open command names this program:
// a type another program took over keeps no class of Vellview's after a start.
TEST_F(OleServerTest, AStartTiesTheShellDocumentTypeOnlyWhenItOpensWithThisProgram) {
  const std::string commandKey = std::string(kShellType) + "\\shell\\open\\command";
  const std::string clsidKey = std::string(kShellType) + "\\CLSID";
  auto setCommand = [&](const std::string& open) {
    return RegSetValueA(HKEY_CLASSES_ROOT, commandKey.c_str(), REG_SZ, open.c_str(), static_cast<DWORD>(open.size()));
  };
  auto tied = [&] {
    char value[64] = "";
    LONG size = sizeof value;
    return RegQueryValueA(HKEY_CLASSES_ROOT, clsidKey.c_str(), value, &size) == ERROR_SUCCESS &&
           lstrcmpiA(value, "{5B1C7A42-93D0-4E6F-A2B8-0C4D6E8F1A37}") == 0;
  };
  const std::string exe = VellviewPath();
  const struct {
    std::string open;
    bool tie;
  } cases[] = {{exe + "x.exe \"%1\" /T", false},  // another program whose name begins alike
               {"C:\\Other\\Viewer.exe \"%1\"", false},
               {"\"" + exe + "\" \"%1\"", true},  // the path quoted, as the shell writes it
               {exe + " \"%1\" /T", true}};         // as VLReg writes it
  for (const auto& c : cases) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, clsidKey.c_str());
    ASSERT_EQ(setCommand(c.open), ERROR_SUCCESS);
    StartByHand();
    EXPECT_EQ(tied(), c.tie) << c.open;
  }
}

}
