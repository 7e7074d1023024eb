// The server side of OLE documents: the COM object a server document hands to containers (its
// embedding, picture, storage, clipboard copy and in-place activation), the embedded item, the in-place frame and
// its resize bar, and the application lock that ends a program OLE started once nothing holds it.
#include "OleDoc.h"
#include "View.h"

#include <shlobj.h>

#include <cstring>

#include "Archive.h"
#include "ComObject.h"
#include "DocTemplate.h"
#include "MemFile.h"
#include "Ole.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(COleServerDoc, COleDocument)
IMPLEMENT_DYNAMIC(COleServerItem, CObject)
IMPLEMENT_DYNAMIC(COleIPFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(COleResizeBar, CControlBar)

// --- the application lock ----------------------------------------------------------------------

namespace {
LONG g_nOleLocks = 0;
BOOL g_bUserCtrl = TRUE;
}  // namespace

void AfxOleLockApp() { ++g_nOleLocks; }

void AfxOleUnlockApp() {
  if (g_nOleLocks > 0) --g_nOleLocks;
  if (g_nOleLocks != 0 || g_bUserCtrl) return;
  // Nothing of this program is held any more and no user works with it: it ends. Its class
  // objects go first: a container that asks for a new object from now on starts another copy of
  // the program, instead of reaching this one as it ends (which would make an object that dies
  // with it, or fail the request).
  COleObjectFactory::RevokeAll();
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) {
    main->PostMessage(WM_CLOSE);
  } else {
    ::PostQuitMessage(0);
  }
}

LONG AfxOleGetLockCount() { return g_nOleLocks; }
void AfxOleSetUserCtrl(BOOL bUserCtrl) { g_bUserCtrl = bUserCtrl; }
BOOL AfxOleGetUserCtrl() { return g_bUserCtrl; }

// --- the COM object of a server document -------------------------------------------------------

namespace {

const LONG kExtentDefault = 3000;  // HIMETRIC, for an item that tells none

HRESULT CopyWide(LPCSTR text, LPOLESTR* out) {
  int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  *out = static_cast<LPOLESTR>(::CoTaskMemAlloc(sizeof(WCHAR) * static_cast<size_t>(n > 0 ? n : 1)));
  if (!*out) return E_OUTOFMEMORY;
  (*out)[0] = 0;
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, *out, n);
  return S_OK;
}

CString Narrow(LPCOLESTR text) {
  CString s;
  if (!text) return s;
  int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return s;
  std::vector<char> buf(static_cast<size_t>(n));
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, buf.data(), n, nullptr, nullptr);
  s = buf.data();
  return s;
}

CLSID ClassOf(COleServerDoc* doc) {
  CLSID clsid = CLSID_NULL;
  CDocTemplate* t = doc->GetDocTemplate();
  if (!t) return clsid;
  CString progId;
  t->GetDocString(progId, CDocTemplate::regFileTypeId);
  std::vector<WCHAR> wide(static_cast<size_t>(progId.GetLength()) + 1);
  ::MultiByteToWideChar(CP_ACP, 0, progId, -1, wide.data(), static_cast<int>(wide.size()));
  if (FAILED(::CLSIDFromProgID(wide.data(), &clsid))) clsid = CLSID_NULL;
  return clsid;
}

const WCHAR kContentsStream[] = L"Contents";

HRESULT CreateMemoryStorage(IStorage** out) {
  *out = nullptr;
  ILockBytes* bytes = nullptr;
  HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (FAILED(hr)) return hr;
  hr = ::StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, out);
  bytes->Release();
  return hr;
}

// An embedded object as a container copies it: a snapshot of its storage ("Embed Source"), from
// which a container that pastes makes an object of its own, and its picture as it was then.
class CClipboardData final : public CComObject<IDataObject> {
 public:
  // Takes the storage's reference and the picture's block.
  CClipboardData(IStorage* stg, HGLOBAL pict) : m_pStorage(stg), m_hPict(pict) {
    m_formats[0] = {static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("Embed Source")), nullptr, DVASPECT_CONTENT,
                    -1, TYMED_ISTORAGE};
    m_formats[1] = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject)) return E_NOINTERFACE;
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    if (IsEmbedSource(format)) {
      IStorage* copy = nullptr;
      HRESULT hr = CreateMemoryStorage(&copy);
      if (SUCCEEDED(hr)) hr = m_pStorage->CopyTo(0, nullptr, nullptr, copy);
      if (FAILED(hr)) {
        if (copy) copy->Release();
        return hr;
      }
      medium->tymed = TYMED_ISTORAGE;
      medium->pstg = copy;
      medium->pUnkForRelease = nullptr;
      return S_OK;
    }
    if (!IsPicture(format)) return DV_E_FORMATETC;
    HGLOBAL pict = CopyPicture();
    if (!pict) return E_OUTOFMEMORY;
    medium->tymed = TYMED_MFPICT;
    medium->hMetaFilePict = pict;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    if (!IsEmbedSource(format) || medium->tymed != TYMED_ISTORAGE || !medium->pstg) return DV_E_FORMATETC;
    return m_pStorage->CopyTo(0, nullptr, nullptr, medium->pstg);
  }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    return IsEmbedSource(format) || IsPicture(format) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return ::SHCreateStdEnumFmtEtc(m_hPict ? 2 : 1, m_formats, ppEnum);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~CClipboardData() override {
    m_pStorage->Release();
    if (m_hPict) {
      auto* mfp = static_cast<METAFILEPICT*>(::GlobalLock(m_hPict));
      if (mfp) {
        ::DeleteMetaFile(mfp->hMF);
        ::GlobalUnlock(m_hPict);
      }
      ::GlobalFree(m_hPict);
    }
  }
  bool IsEmbedSource(const FORMATETC* f) const {
    return f && f->cfFormat == m_formats[0].cfFormat && (f->tymed & TYMED_ISTORAGE);
  }
  bool IsPicture(const FORMATETC* f) const {
    return m_hPict && f && f->cfFormat == CF_METAFILEPICT && (f->tymed & TYMED_MFPICT) &&
           f->dwAspect == DVASPECT_CONTENT;
  }
  // Each caller gets a picture of its own (it deletes what it gets).
  HGLOBAL CopyPicture() const {
    auto* from = static_cast<METAFILEPICT*>(::GlobalLock(m_hPict));
    if (!from) return nullptr;
    HGLOBAL out = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* to = out ? static_cast<METAFILEPICT*>(::GlobalLock(out)) : nullptr;
    if (to) {
      *to = *from;
      to->hMF = ::CopyMetaFileA(from->hMF, nullptr);
      ::GlobalUnlock(out);
      if (!to->hMF) {
        ::GlobalFree(out);
        out = nullptr;
      }
    } else if (out) {
      ::GlobalFree(out);
      out = nullptr;
    }
    ::GlobalUnlock(m_hPict);
    return out;
  }

  IStorage* m_pStorage;  // owned reference: the snapshot
  HGLOBAL m_hPict;       // owned: the picture then, null when there was none
  FORMATETC m_formats[2];
};

}  // namespace

class COleServerDoc::XObject final
    : public CComObject<IOleObject, IDataObject, IPersistStorage, IPersistFile, IOleInPlaceObject,
                        IOleInPlaceActiveObject, IDispatch> {
 public:
  // No reference yet: the document hands out the first one.
  explicit XObject(COleServerDoc* doc) : CComObject(0), m_pDoc(doc) {}
  ~XObject() override {
    if (m_pClientSite) m_pClientSite->Release();
    if (m_pOleAdvise) m_pOleAdvise->Release();
    if (m_pDataAdvise) m_pDataAdvise->Release();
    if (m_pStorage) m_pStorage->Release();
  }

  COleServerDoc* m_pDoc;  // borrowed: null once the document went
  IOleClientSite* m_pClientSite = nullptr;
  IOleAdviseHolder* m_pOleAdvise = nullptr;
  IDataAdviseHolder* m_pDataAdvise = nullptr;
  IStorage* m_pStorage = nullptr;
  SIZEL m_extent = {0, 0};  // set by the container; zero: the item's own

  // --- IUnknown --------------------------------------------------------------------------------
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IDataObject) *ppv = static_cast<IDataObject*>(this);
    else if (riid == IID_IPersistStorage || riid == IID_IPersist) *ppv = static_cast<IPersistStorage*>(this);
    else if (riid == IID_IPersistFile) *ppv = static_cast<IPersistFile*>(this);
    else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IOleInPlaceActiveObject) *ppv = static_cast<IOleInPlaceActiveObject*>(this);
    else if (riid == IID_IDispatch && m_pDoc && m_pDoc->IsAutomationEnabled()) *ppv = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The last outside reference: the document decides whether it closes (and the object goes with
  // it); an object whose document went goes by itself.
  void OnFinalRelease() override {
    if (m_pDoc) {
      m_pDoc->OnFinalRelease();
    } else {
      delete this;
    }
  }

  // --- IOleObject ------------------------------------------------------------------------------
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (site) site->AddRef();
    if (m_pClientSite) m_pClientSite->Release();
    m_pClientSite = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = m_pClientSite;
    if (m_pClientSite) m_pClientSite->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR object) override {
    if (m_pDoc) m_pDoc->m_strContainerObject = object ? Narrow(object) : CString();
    return S_OK;
  }
  STDMETHODIMP Close(DWORD saveOption) override {
    if (!m_pDoc) return S_OK;
    AddRef();  // the document may close while this runs
    if (saveOption == OLECLOSE_SAVEIFDIRTY && m_pClientSite && m_pDoc->IsModified()) m_pClientSite->SaveObject();
    m_pDoc->DeactivateInPlace();
    if (m_pOleAdvise) m_pOleAdvise->SendOnClose();
    SetClientSite(nullptr);
    // The document goes when the container lets go of the object (its handler does so on close).
    Release();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** ppmk) override {
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    // A link source is named by its file; an embedded object has no name of its own.
    if (!m_pDoc || m_pDoc->m_bEmbedded || m_pDoc->GetPathName().IsEmpty()) return E_NOTIMPL;
    WCHAR wide[MAX_PATH];
    if (!::MultiByteToWideChar(CP_ACP, 0, m_pDoc->GetPathName(), -1, wide, MAX_PATH)) return E_FAIL;
    return ::CreateFileMoniker(wide, ppmk);
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!m_pDoc) return E_UNEXPECTED;
    // A snapshot: later changes of the document do not reach what was copied.
    IStorage* stg = nullptr;
    HRESULT hr = CreateMemoryStorage(&stg);
    if (SUCCEEDED(hr)) hr = Save(stg, FALSE);
    if (FAILED(hr)) {
      if (stg) stg->Release();
      return hr;
    }
    COleServerItem* item = m_pDoc->GetEmbeddedItem();
    *ppv = new CClipboardData(stg, item ? item->GetMetafilePict() : nullptr);
    return S_OK;
  }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) override {
    if (!m_pDoc) return E_UNEXPECTED;
    if (site && !m_pClientSite) SetClientSite(site);
    switch (verb) {
      case OLEIVERB_HIDE:
        m_pDoc->DeactivateInPlace();
        return S_OK;
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW: {
        // Edited where it lies when the container can host it there, else in its own window.
        if (m_pDoc->IsOpenEdited()) return ShowOpen();
        HRESULT hr = m_pDoc->ActivateInPlace(m_pClientSite, TRUE);
        return hr == OLEOBJ_S_CANNOT_DOVERB_NOW ? ShowOpen() : hr;
      }
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE:
        return m_pDoc->ActivateInPlace(m_pClientSite, verb != OLEIVERB_INPLACEACTIVATE);
      case OLEIVERB_OPEN:
        return ShowOpen();
      default:
        return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** ppEnum) override {
    CLSID clsid = m_pDoc ? ClassOf(m_pDoc) : CLSID_NULL;
    return ::OleRegEnumVerbs(clsid, ppEnum);
  }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* pClsid) override { return GetClassID(pClsid); }
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* out) override {
    CLSID clsid = m_pDoc ? ClassOf(m_pDoc) : CLSID_NULL;
    return ::OleRegGetUserType(clsid, form, out);
  }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_FAIL;
    m_extent = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (!m_pDoc) return E_UNEXPECTED;
    CSize s(0, 0);
    COleServerItem* item = m_pDoc->GetEmbeddedItem();
    if (!item || !item->OnGetExtent(static_cast<DVASPECT>(aspect), s)) {
      if (aspect != DVASPECT_CONTENT) return E_FAIL;
      s = m_extent.cx ? CSize(m_extent.cx, m_extent.cy) : CSize(kExtentDefault, kExtentDefault);
    }
    size->cx = s.cx;
    size->cy = s.cy;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* conn) override {
    if (!m_pOleAdvise && FAILED(::CreateOleAdviseHolder(&m_pOleAdvise))) return E_OUTOFMEMORY;
    return m_pOleAdvise->Advise(sink, conn);
  }
  STDMETHODIMP Unadvise(DWORD conn) override {
    return m_pOleAdvise ? m_pOleAdvise->Unadvise(conn) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return m_pOleAdvise ? m_pOleAdvise->EnumAdvise(ppEnum) : E_FAIL;
  }
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override {
    CLSID clsid = m_pDoc ? ClassOf(m_pDoc) : CLSID_NULL;
    if (SUCCEEDED(::OleRegGetMiscStatus(clsid, aspect, status))) return S_OK;
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // --- IDataObject -----------------------------------------------------------------------------
  static bool IsPicture(const FORMATETC* f) {
    return f && f->cfFormat == CF_METAFILEPICT && (f->tymed & TYMED_MFPICT) && f->dwAspect == DVASPECT_CONTENT;
  }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_POINTER;
    if (!IsPicture(format)) return DV_E_FORMATETC;
    if (!m_pDoc) return E_UNEXPECTED;
    COleServerItem* item = m_pDoc->GetEmbeddedItem();
    HGLOBAL pict = item ? item->GetMetafilePict() : nullptr;
    if (!pict) return E_OUTOFMEMORY;
    medium->tymed = TYMED_MFPICT;
    medium->hMetaFilePict = pict;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override { return IsPicture(format) ? S_OK : DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return OLE_S_USEREG;  // the class's registered formats
  }
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* conn) override {
    if (!m_pDataAdvise && FAILED(::CreateDataAdviseHolder(&m_pDataAdvise))) return E_OUTOFMEMORY;
    return m_pDataAdvise->Advise(static_cast<IDataObject*>(this), format, advf, sink, conn);
  }
  STDMETHODIMP DUnadvise(DWORD conn) override {
    return m_pDataAdvise ? m_pDataAdvise->Unadvise(conn) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return m_pDataAdvise ? m_pDataAdvise->EnumAdvise(ppEnum) : OLE_E_ADVISENOTSUPPORTED;
  }

  // --- IPersistStorage and IPersistFile --------------------------------------------------------
  STDMETHODIMP GetClassID(CLSID* pClsid) override {
    if (!pClsid) return E_POINTER;
    *pClsid = m_pDoc ? ClassOf(m_pDoc) : CLSID_NULL;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return m_pDoc && m_pDoc->IsModified() ? S_OK : S_FALSE; }
  STDMETHODIMP InitNew(IStorage* stg) override {
    KeepStorage(stg);
    return S_OK;
  }
  STDMETHODIMP Load(IStorage* stg) override {
    if (!m_pDoc || !stg) return E_INVALIDARG;
    KeepStorage(stg);
    IStream* stream = nullptr;
    if (FAILED(stg->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
      return S_OK;  // an object saved before it held anything
    }
    // The stored form is small (the document's item list); a stream larger than this is not ours.
    const ULONG kMaxContents = 1 << 20;
    STATSTG stat = {};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr) || stat.cbSize.QuadPart > kMaxContents) {
      stream->Release();
      return STG_E_READFAULT;
    }
    ULONG size = static_cast<ULONG>(stat.cbSize.QuadPart), got = 0;
    std::vector<BYTE> bytes(size ? size : 1);
    hr = stream->Read(bytes.data(), size, &got);
    stream->Release();
    if (FAILED(hr) || got != size) return STG_E_READFAULT;
    try {
      CMemFile file(bytes.data(), size);
      CArchive ar(&file, CArchive::load);
      ar.m_pDocument = m_pDoc;
      m_pDoc->Serialize(ar);
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      return STG_E_READFAULT;
    }
    return S_OK;
  }
  STDMETHODIMP Save(IStorage* stg, BOOL) override {
    if (!m_pDoc || !stg) return E_INVALIDARG;
    CMemFile file;
    try {
      CArchive ar(&file, CArchive::store);
      ar.m_pDocument = m_pDoc;
      m_pDoc->Serialize(ar);
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      return STG_E_WRITEFAULT;
    }
    IStream* stream = nullptr;
    HRESULT hr = stg->CreateStream(kContentsStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    const ULONG size = static_cast<ULONG>(file.GetLength());
    BYTE* bytes = file.Detach();
    ULONG written = 0;
    hr = stream->Write(bytes, size, &written);
    free(bytes);
    stream->Release();
    if (FAILED(hr) || written != size) return STG_E_WRITEFAULT;
    CLSID clsid;
    GetClassID(&clsid);
    ::WriteClassStg(stg, clsid);
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(IStorage* stg) override {
    if (stg) KeepStorage(stg);
    if (m_pOleAdvise) m_pOleAdvise->SendOnSave();
    return S_OK;
  }
  STDMETHODIMP HandsOffStorage() override {
    KeepStorage(nullptr);
    return S_OK;
  }
  STDMETHODIMP Load(LPCOLESTR fileName, DWORD) override {
    if (!m_pDoc) return E_UNEXPECTED;
    CString path = Narrow(fileName);
    if (path.IsEmpty() || !m_pDoc->OnOpenDocument(path)) return STG_E_FILENOTFOUND;
    m_pDoc->SetPathName(path, FALSE);
    SendDataChange();
    return S_OK;
  }
  STDMETHODIMP Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR* out) override {
    if (!out) return E_POINTER;
    return CopyWide(m_pDoc ? static_cast<LPCSTR>(m_pDoc->GetPathName()) : "", out);
  }

  // --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject --------------------------------
  STDMETHODIMP GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    COleIPFrameWnd* frame = m_pDoc ? m_pDoc->m_pInPlaceFrame : nullptr;
    *phwnd = frame ? frame->m_hWnd : nullptr;
    return *phwnd ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    if (m_pDoc) m_pDoc->DeactivateInPlace();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override {
    if (m_pDoc) m_pDoc->OnDeactivateUI(FALSE);
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    COleIPFrameWnd* frame = m_pDoc ? m_pDoc->m_pInPlaceFrame : nullptr;
    if (!frame || !pos) return E_UNEXPECTED;
    frame->MoveWindow(pos);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }
  STDMETHODIMP TranslateAccelerator(LPMSG) override { return S_FALSE; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // --- IDispatch: an empty dispatch table -------------------------------------------------------
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    if (!ids) return E_POINTER;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT ShowOpen() {
    m_pDoc->DeactivateInPlace();
    m_pDoc->OnShowDocument(TRUE);
    return m_pDoc->IsOpenEdited() ? S_OK : E_FAIL;
  }
  void SendClose() {
    if (m_pOleAdvise) m_pOleAdvise->SendOnClose();
  }
  void SendDataChange() {
    if (m_pDataAdvise) m_pDataAdvise->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0);
  }

 private:
  void KeepStorage(IStorage* stg) {
    if (stg) stg->AddRef();
    if (m_pStorage) m_pStorage->Release();
    m_pStorage = stg;
  }
};

// --- the server document -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COleServerDoc, COleDocument)
  ON_COMMAND(ID_CANCEL_EDIT_SRVR, OnCancelEditSrvr)
END_MESSAGE_MAP()

COleServerDoc::COleServerDoc() : m_pObject(new XObject(this)) {}

COleServerDoc::~COleServerDoc() {
  m_bClosing = TRUE;
  DeactivateInPlace();
  RevokeLink();
  if (XObject* object = m_pObject) {
    m_pObject = nullptr;
    // Outside references that remain (a container that never released) now point at nothing;
    // the object itself goes with the last of them, here when there is none.
    object->m_pDoc = nullptr;
    object->AddRef();
    if (object->GetRefCount() > 1) ::CoDisconnectObject(static_cast<IOleObject*>(object), 0);
    object->Release();
  }
  delete m_pEmbeddedItem;
  m_pEmbeddedItem = nullptr;
}

IUnknown* COleServerDoc::GetInterface() {
  m_pObject->AddRef();
  return static_cast<IOleObject*>(m_pObject);
}

COleServerItem* COleServerDoc::GetEmbeddedItem() {
  if (!m_pEmbeddedItem) m_pEmbeddedItem = OnGetEmbeddedItem();
  return m_pEmbeddedItem;
}

void COleServerDoc::OnShowDocument(BOOL bShow) {
  IOleClientSite* site = m_pObject ? m_pObject->m_pClientSite : nullptr;
  if (!bShow) {
    if (!m_bOpenEdited) return;
    m_bOpenEdited = FALSE;
    if (site) site->OnShowWindow(FALSE);
    return;
  }
  CFrameWnd* frame = nullptr;
  POSITION pos = GetFirstViewPosition();
  if (pos) frame = GetNextView(pos)->GetParentFrame();
  CDocTemplate* tmpl = GetDocTemplate();
  if (!frame && tmpl) {
    if (!m_strContainerObject.IsEmpty()) {
      CString type;
      tmpl->GetDocString(type, CDocTemplate::regFileTypeName);
      SetTitle((type.IsEmpty() ? GetTitle() : type) + " in " + m_strContainerObject);
    }
    frame = tmpl->CreateNewFrame(this, nullptr);
    if (!frame) return;
    // The embedded document's own menu (what an object in a container can do), when the template
    // has one, in place of the menu of documents the user opened.
    auto* child = dynamic_cast<CMDIChildWnd*>(frame);
    if (child && m_bEmbedded && tmpl->m_hMenuEmbedding) child->m_hMenuShared = tmpl->m_hMenuEmbedding;
    tmpl->InitialUpdateFrame(frame, this, TRUE);
  }
  if (!frame) return;
  // A program that OLE started has kept its main window hidden until now.
  CWnd* main = AfxGetMainWnd();
  if (main && main != frame && !main->IsWindowVisible()) main->ShowWindow(SW_SHOW);
  frame->ShowWindow(SW_SHOW);
  frame->ActivateFrame();
  m_bOpenEdited = TRUE;
  if (site) {
    site->ShowObject();
    site->OnShowWindow(TRUE);
  }
}

void COleServerDoc::OnCloseDocument() {
  if (!m_bClosing && m_pObject) {
    // Set first: letting go of the references below may release the object's last one, which
    // must not close the document a second time.
    m_bClosing = TRUE;
    XObject* object = m_pObject;
    object->AddRef();
    if (m_bEmbedded) {
      // Whatever the user changed goes into the container before it is told the object closed;
      // then the container's references are let go, so nothing waits on a closed document.
      DeactivateInPlace();
      OnShowDocument(FALSE);
      if (IsModified() && object->m_pClientSite) object->m_pClientSite->SaveObject();
      object->SendDataChange();
      object->SendClose();
      object->SetClientSite(nullptr);
    }
    RevokeLink();
    ::CoDisconnectObject(static_cast<IOleObject*>(object), 0);
    object->Release();
  }
  COleDocument::OnCloseDocument();
}

void COleServerDoc::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  COleDocument::SetPathName(lpszPathName, bAddToMRU);
  RevokeLink();
  if (m_bEmbedded || m_bClosing || !m_pObject || GetPathName().IsEmpty()) return;
  WCHAR wide[MAX_PATH];
  if (!::MultiByteToWideChar(CP_ACP, 0, GetPathName(), -1, wide, MAX_PATH)) return;
  IMoniker* moniker = nullptr;
  IRunningObjectTable* rot = nullptr;
  if (SUCCEEDED(::CreateFileMoniker(wide, &moniker)) && SUCCEEDED(::GetRunningObjectTable(0, &rot))) {
    // Without a link the document stays usable: failing to register only means links to the
    // file start a program of their own.
    if (FAILED(rot->Register(0, static_cast<IOleObject*>(m_pObject), moniker, &m_dwLinkRegister))) {
      m_dwLinkRegister = 0;
    }
  }
  if (rot) rot->Release();
  if (moniker) moniker->Release();
}

void COleServerDoc::RevokeLink() {
  if (!m_dwLinkRegister) return;
  IRunningObjectTable* rot = nullptr;
  if (SUCCEEDED(::GetRunningObjectTable(0, &rot))) {
    rot->Revoke(m_dwLinkRegister);
    rot->Release();
  }
  m_dwLinkRegister = 0;
}

void COleServerDoc::OnFinalRelease() {
  // Only a document that OLE made goes with its last reference: a document the user opened
  // stays open when the links that bound to it let go.
  if (m_bClosing || !m_bEmbedded) return;
  m_bClosing = TRUE;
  // The document goes with its last reference: OnCloseDocument deletes it (and the object).
  OnCloseDocument();
}

namespace {
// Converts a rectangle of the container's frame client into the frame's own client coordinates.
RECT BorderRect(HWND frame) {
  RECT r = {};
  ::GetClientRect(frame, &r);
  return r;
}
}  // namespace

HRESULT COleServerDoc::ActivateInPlace(IOleClientSite* pSite, BOOL bUIActivate) {
  if (!pSite) return E_INVALIDARG;
  if (!m_pInPlaceFrame) {
    IOleInPlaceSite* site = nullptr;
    if (FAILED(pSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) || !site) {
      return OLEOBJ_S_CANNOT_DOVERB_NOW;
    }
    if (site->CanInPlaceActivate() != S_OK) {
      site->Release();
      return OLEOBJ_S_CANNOT_DOVERB_NOW;
    }
    HWND parent = nullptr;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* uiDoc = nullptr;
    RECT pos = {}, clip = {};
    OLEINPLACEFRAMEINFO info = {};
    info.cb = sizeof info;
    site->OnInPlaceActivate();
    if (FAILED(site->GetWindow(&parent)) || FAILED(site->GetWindowContext(&frame, &uiDoc, &pos, &clip, &info))) {
      if (frame) frame->Release();
      if (uiDoc) uiDoc->Release();
      site->OnInPlaceDeactivate();
      site->Release();
      return E_FAIL;
    }
    CDocTemplate* tmpl = GetDocTemplate();
    CRuntimeClass* frameClass = tmpl ? tmpl->m_pOleFrameClass : nullptr;
    COleIPFrameWnd* ip = frameClass ? dynamic_cast<COleIPFrameWnd*>(frameClass->CreateObject()) : new COleIPFrameWnd;
    if (!ip) ip = new COleIPFrameWnd;
    ip->m_pServerDoc = this;
    HWND containerFrame = nullptr;
    frame->GetWindow(&containerFrame);
    ip->m_containerFrame.AttachTemporary(containerFrame);
    CCreateContext context;
    context.m_pCurrentDoc = this;
    context.m_pNewDocTemplate = tmpl;
    context.m_pNewViewClass = tmpl ? tmpl->GetViewClass() : nullptr;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    CWnd parentWnd;
    parentWnd.AttachTemporary(parent);
    BOOL created = ip->Create(cls, "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, pos, &parentWnd, nullptr, 0,
                              &context);
    parentWnd.DetachTemporary();
    if (!created) {
      // A frame whose creation failed went with its window (PostNcDestroy), or was never made.
      frame->Release();
      if (uiDoc) uiDoc->Release();
      site->OnInPlaceDeactivate();
      site->Release();
      return E_FAIL;
    }
    if (tmpl && tmpl->m_nIDOleInPlaceServer) {
      ip->m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(tmpl->m_nIDOleInPlaceServer));
    }
    ip->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    ip->ShowWindow(SW_SHOW);
    m_pInPlaceFrame = ip;
    m_pInPlaceSite = site;
    m_pContainerFrame = frame;
    m_pContainerDoc = uiDoc;
  }
  if (bUIActivate && !m_bUIActive) {
    m_pInPlaceSite->OnUIActivate();
    if (!m_pInPlaceFrame->OnCreateControlBars(&m_pInPlaceFrame->m_containerFrame, nullptr)) {
      m_pInPlaceSite->OnUIDeactivate(FALSE);
      DeactivateInPlace();
      return E_FAIL;
    }
    // The bars sit at the top of the container's frame, in the space the container grants.
    int height = 0;
    for (CControlBar* bar : m_pInPlaceFrame->m_containerFrame.Bars()) {
      CRect r;
      bar->GetWindowRect(&r);
      height += r.Height();
    }
    BORDERWIDTHS widths = {0, height, 0, 0};
    if (height && m_pContainerFrame->RequestBorderSpace(&widths) == S_OK) {
      m_pContainerFrame->SetBorderSpace(&widths);
    } else {
      m_pContainerFrame->SetBorderSpace(nullptr);
    }
    RECT client = BorderRect(m_pInPlaceFrame->m_containerFrame.m_hWnd);
    int y = 0;
    for (CControlBar* bar : m_pInPlaceFrame->m_containerFrame.Bars()) {
      CRect r;
      bar->GetWindowRect(&r);
      bar->SetWindowPos(nullptr, 0, y, client.right - client.left, r.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
      y += r.Height();
    }
    if (m_pContainerDoc) m_pContainerDoc->SetBorderSpace(nullptr);
    MergeMenus();
    m_pContainerFrame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(m_pObject), L"");
    if (m_pContainerDoc) m_pContainerDoc->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(m_pObject), L"");
    m_bUIActive = TRUE;
    m_pInPlaceFrame->SetFocus();
  }
  return S_OK;
}

void COleServerDoc::MergeMenus() {
  CDocTemplate* tmpl = GetDocTemplate();
  if (!tmpl || !tmpl->m_nIDOleInPlaceServer || !m_pContainerFrame) return;
  HMENU own = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(tmpl->m_nIDOleInPlaceServer));
  if (!own) return;
  HMENU shared = ::CreateMenu();
  OLEMENUGROUPWIDTHS widths = {};
  if (!shared || FAILED(m_pContainerFrame->InsertMenus(shared, &widths))) {
    if (shared) ::DestroyMenu(shared);
    ::DestroyMenu(own);
    return;
  }
  // The server's popups go into the object group (after the container's File, Edit and
  // Container groups); the last one, Help, into the window group's place at the end.
  const int count = ::GetMenuItemCount(own);
  int at = static_cast<int>(widths.width[0] + widths.width[1] + widths.width[2]);
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    ::GetMenuStringA(own, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    HMENU popup = ::GetSubMenu(own, i);
    const bool help = i == count - 1 && count > 1;
    const int pos = help ? ::GetMenuItemCount(shared) : at++;
    ::InsertMenuA(shared, static_cast<UINT>(pos), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text);
    ++widths.width[help ? 5 : 3];
  }
  // The popups now belong to the shared menu; the emptied own menu goes.
  while (::GetMenuItemCount(own) > 0) ::RemoveMenu(own, 0, MF_BYPOSITION);
  ::DestroyMenu(own);
  m_hSharedMenu = shared;
  m_hOleMenu = ::OleCreateMenuDescriptor(shared, &widths);
  m_pContainerFrame->SetMenu(shared, m_hOleMenu, m_pInPlaceFrame ? m_pInPlaceFrame->m_hWnd : nullptr);
}

void COleServerDoc::UnmergeMenus() {
  if (!m_hSharedMenu) return;
  if (m_pContainerFrame) {
    m_pContainerFrame->SetMenu(nullptr, nullptr, nullptr);
    // The container takes its own popups back; what is left (the server's) goes with the menu.
    m_pContainerFrame->RemoveMenus(m_hSharedMenu);
  }
  if (m_hOleMenu) ::OleDestroyMenuDescriptor(m_hOleMenu);
  m_hOleMenu = nullptr;
  ::DestroyMenu(m_hSharedMenu);
  m_hSharedMenu = nullptr;
}

void COleServerDoc::OnDeactivateUI(BOOL bUndoable) {
  if (!m_bUIActive) return;
  m_bUIActive = FALSE;
  if (m_pInPlaceFrame) {
    // The bars were made on the container's frame: they go, the in-place window stays.
    const std::vector<CControlBar*> bars = m_pInPlaceFrame->m_containerFrame.Bars();
    for (CControlBar* bar : bars) bar->DestroyWindow();
    m_pInPlaceFrame->m_containerFrame.ForgetBars();
  }
  if (m_pContainerFrame) m_pContainerFrame->SetActiveObject(nullptr, nullptr);
  if (m_pContainerDoc) m_pContainerDoc->SetActiveObject(nullptr, nullptr);
  UnmergeMenus();
  if (m_pInPlaceSite) m_pInPlaceSite->OnUIDeactivate(bUndoable);
}

void COleServerDoc::DeactivateInPlace() {
  OnDeactivateUI(FALSE);
  if (!m_pInPlaceFrame) return;
  COleIPFrameWnd* frame = m_pInPlaceFrame;
  m_pInPlaceFrame = nullptr;
  frame->m_pServerDoc = nullptr;
  frame->DestroyWindow();
  IOleInPlaceSite* site = m_pInPlaceSite;
  m_pInPlaceSite = nullptr;
  if (m_pContainerFrame) m_pContainerFrame->Release();
  m_pContainerFrame = nullptr;
  if (m_pContainerDoc) m_pContainerDoc->Release();
  m_pContainerDoc = nullptr;
  if (site) {
    site->OnInPlaceDeactivate();
    site->Release();
  }
}

// --- the embedded item -------------------------------------------------------------------------

COleServerItem::COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete), m_pDocument(pServerDoc) {}

BOOL COleServerItem::IsEmbeddedItem() const {
  return m_pDocument && m_pDocument->GetEmbeddedItem() == this;
}

BOOL COleServerItem::OnGetExtent(DVASPECT, CSize&) { return FALSE; }

HGLOBAL COleServerItem::GetMetafilePict() {
  CSize size(0, 0);
  if (!OnGetExtent(DVASPECT_CONTENT, size)) size = CSize(kExtentDefault, kExtentDefault);
  CMetaFileDC dc;
  if (!dc.Create()) return nullptr;
  BOOL drawn = OnDraw(&dc, size);
  HMETAFILE mf = dc.Close();
  if (!mf) return nullptr;
  if (!drawn) {
    ::DeleteMetaFile(mf);
    return nullptr;
  }
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(METAFILEPICT));
  METAFILEPICT* p = h ? static_cast<METAFILEPICT*>(::GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) ::GlobalFree(h);
    ::DeleteMetaFile(mf);
    return nullptr;
  }
  p->mm = MM_ANISOTROPIC;
  p->xExt = size.cx;
  p->yExt = size.cy;
  p->hMF = mf;
  ::GlobalUnlock(h);
  return h;
}

// --- the in-place frame and its resize bar -----------------------------------------------------

BOOL COleResizeBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_SIZENWSE), nullptr, nullptr);
  CRect r;
  pParentWnd->GetClientRect(&r);
  // A hatched border around the frame's client: the frame's own window holds it as a child.
  return CWnd::Create(cls, "", dwStyle | WS_CHILD, r, pParentWnd, nID);
}

COleIPFrameWnd::~COleIPFrameWnd() = default;

BOOL COleIPFrameWnd::OnCreateControlBars(CFrameWnd*, CFrameWnd*) { return TRUE; }

void COleIPFrameWnd::RecalcLayout(BOOL bNotify) {
  CFrameWnd::RecalcLayout(bNotify);
  // The resize bar lies under the whole client; the view sits inside its border.
  HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_RESIZE_BAR);
  if (!bar) return;
  CRect r;
  GetClientRect(&r);
  ::SetWindowPos(bar, HWND_BOTTOM, 0, 0, r.Width(), r.Height(), SWP_NOACTIVATE);
  if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
    const int border = 4;
    ::SetWindowPos(pane, HWND_TOP, border, border, r.Width() - 2 * border, r.Height() - 2 * border, SWP_NOACTIVATE);
  }
}

BOOL COleIPFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The server document first: the in-place commands (Escape) are its own.
  if (m_pServerDoc && m_pServerDoc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void COleIPFrameWnd::PostNcDestroy() {
  if (m_pServerDoc && m_pServerDoc->m_pInPlaceFrame == this) m_pServerDoc->m_pInPlaceFrame = nullptr;
  CFrameWnd::PostNcDestroy();
}
