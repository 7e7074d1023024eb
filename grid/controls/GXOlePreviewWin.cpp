// The OLE object preview cell and its viewers.
#include "GXOlePreviewWin.h"

#include <oledlg.h>

#include "GXCellWindowWin.h"
#include "GXDaoBitmap.h"
#include "GXGridState.h"
#include "GXUserAttribute.h"

#include <algorithm>
#include <cstring>

// Edits OLE objects embedded in grid cells and moves them through the clipboard. A cell takes a
// viewer for its style; the viewer turns the cell's bytes into a storage and a running server
// object, and SaveData turns that object back into bytes in m_data. Changes mark the cell
// modified, and Store copies the viewer's variant into the style. A viewer's COM references sit in
// one table and its memory handles in another, so both are let go together. Closing comes before
// clearing, because a server may still save while it closes and clearing drops what it saved.
const GXCONTROLCLASS CGXOlePreview::classCGXOlePreview = {"CGXOlePreview", &CGXStatic::classCGXStatic};

namespace {

// Both the width and the full height of the button; GetCellRect and AddBorders reserve the same
// width beside the cell's content.
const int kButtonWidth = 13;

HWND GridHwnd(CGXGridCore* pGrid) { return pGrid != nullptr ? static_cast<HWND>(GXGridHwnd(pGrid)) : nullptr; }

// Null when the grid does not implement the host interface; GetViewer and LoadObject then refuse
// to work.
CGXOleViewerHost* ViewerHost(CGXGridCore* pGrid) { return dynamic_cast<CGXOleViewerHost*>(pGrid); }

void ShowText(CGXGridCore* pGrid, const CString& s) {
  if (pGrid != nullptr && !s.IsEmpty())
    pGrid->WndMessageBox(s);
}

void ShowId(CGXGridCore* pGrid, UINT nId) {
  CString s;
  GXLoadString(nId, s);
  ShowText(pGrid, s);
}

// The system's text for a result code, when it has one.
void ShowResult(CGXGridCore* pGrid, HRESULT hr) {
  // FormatMessageA allocates this buffer itself, so it has to go back through LocalFree whether or
  // not the text is shown.
  char* psz = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, (DWORD)hr, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<char*>(&psz), 0, nullptr);
  if (n > 0 && psz != nullptr)
    ShowText(pGrid, CString(psz));
  if (psz != nullptr)
    ::LocalFree(psz);
}

CString Narrow(LPCOLESTR psz) {
  if (psz == nullptr)
    return CString();
  const int n = ::WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the NUL, so 1 means an empty string and 0 a failed conversion.
  if (n <= 1)
    return CString();
  std::vector<char> buf((size_t)n);
  ::WideCharToMultiByte(CP_ACP, 0, psz, -1, buf.data(), n, nullptr, nullptr);
  return CString(buf.data());
}

std::vector<WCHAR> Widen(const CString& s) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, (LPCTSTR)s, -1, nullptr, 0);
  // At least one zero element, so that data() is a terminated, empty wide string even when the
  // conversion fails.
  std::vector<WCHAR> buf((size_t)std::max(n, 1), 0);
  if (n > 0)
    ::MultiByteToWideChar(CP_ACP, 0, (LPCTSTR)s, -1, buf.data(), n);
  return buf;
}

// The picture attribute's variant of a style, null when it has none.
const COleVariant* CellVariant(const CGXStyle* pStyle) {
  return pStyle != nullptr ? CGXDaoBitmap::GetPicture(*pStyle) : nullptr;
}

BOOL IsEmptyVariant(const COleVariant* p) { return p == nullptr || p->vt == VT_EMPTY || p->vt == VT_NULL; }

// An OLE 1 stream over bytes in memory: reading stops at their end (a short read is the converter's
// error), writing appends.
struct GXMemOleStream {
  OLESTREAM base;  // first: the converter hands back its address
  const BYTE* pIn;
  size_t nIn;
  size_t nPos;
  std::vector<BYTE>* pOut;
};

DWORD CALLBACK GetOleStream(LPOLESTREAM pStream, void* pv, DWORD cb) {
  auto* p = reinterpret_cast<GXMemOleStream*>(pStream);
  const size_t nLeft = p->nIn - p->nPos;
  // Limited to what is left, so nPos cannot pass nIn and the subtraction above cannot wrap. With
  // 10 bytes left, a request for 16 copies 10 and returns 10.
  const DWORD n = (DWORD)std::min<size_t>(cb, nLeft);
  if (n > 0)
    std::memcpy(pv, p->pIn + p->nPos, n);
  p->nPos += n;
  return n;
}

DWORD CALLBACK PutOleStream(LPOLESTREAM pStream, const void* pv, DWORD cb) {
  auto* p = reinterpret_cast<GXMemOleStream*>(pStream);
  // A stream set up for reading has no output vector; returning 0 reports the write as failed.
  if (p->pOut == nullptr)
    return 0;
  const BYTE* pb = static_cast<const BYTE*>(pv);
  p->pOut->insert(p->pOut->end(), pb, pb + cb);
  return cb;
}

// Static because each OLESTREAM keeps only a pointer to this table.
OLESTREAMVTBL g_oleStreamVtbl = {&GetOleStream, &PutOleStream};

}  // namespace

// Converts a storage to OLE 1 bytes in out. The vector is emptied first, and after a failure it
// may hold part of a stream, so callers must check the result before using it. The caller keeps
// its reference to pStorage.
HRESULT GXStorageToOle1Stream(IStorage* pStorage, std::vector<BYTE>& out, BOOL bWithoutPictures) {
  out.clear();
  if (pStorage == nullptr)
    return E_POINTER;
  // Either the caller's storage or the scratch one; the comparison with pStorage at the end
  // decides whether there is a reference to release.
  IStorage* pFrom = pStorage;
  if (bWithoutPictures) {
    // The object's own streams into a scratch storage, its cached pictures left behind.
    static const WCHAR kPictures[] = L"\002OlePres000";
    HRESULT hr = GXCreateMemoryStorage(&pFrom);
    if (SUCCEEDED(hr)) {
      // The exclusion list is an array of names ended by a null pointer.
      const WCHAR* exclude[] = {kPictures, nullptr};
      hr = pStorage->CopyTo(0, nullptr, const_cast<SNB>(exclude), pFrom);
    }
    if (FAILED(hr)) {
      if (pFrom != nullptr)
        pFrom->Release();
      return hr;
    }
  }
  GXMemOleStream s = {{&g_oleStreamVtbl}, nullptr, 0, 0, &out};
  const HRESULT hr = ::OleConvertIStorageToOLESTREAM(pFrom, &s.base);
  if (pFrom != pStorage)
    pFrom->Release();
  return hr;
}

HRESULT GXOle1StreamToStorage(const BYTE* pBytes, size_t nSize, IStorage* pStorage) {
  // A null pointer is allowed only together with size 0.
  if (pStorage == nullptr || (pBytes == nullptr && nSize > 0))
    return E_POINTER;
  GXMemOleStream s = {{&g_oleStreamVtbl}, pBytes, nSize, 0, nullptr};
  return ::OleConvertOLESTREAMToIStorage(&s.base, pStorage, nullptr);
}

HRESULT GXCreateMemoryStorage(IStorage** ppStorage) {
  *ppStorage = nullptr;
  ILockBytes* pLock = nullptr;
  // TRUE ties the global memory to the byte array object: it is freed with that object's last
  // reference.
  HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &pLock);
  if (FAILED(hr))
    return hr;
  hr = ::StgCreateDocfileOnILockBytes(pLock, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, ppStorage);
  // The new storage holds its own reference to the byte array. If creating the storage failed,
  // this release is the last one and frees the memory.
  pLock->Release();
  return hr;
}

// --- the viewer's tables ----------------------------------------------------------------------------

void CGXInterfaceManager::Set(REFIID riid, IUnknown* p) {
  // Takes over the caller's reference without adding one; a null p just removes the entry. The old
  // pointer leaves the table before its release, so code called back from that release cannot find
  // it there.
  auto it = m_map.find(riid);
  if (it != m_map.end()) {
    IUnknown* pOld = it->second;
    m_map.erase(it);
    if (pOld != nullptr)
      pOld->Release();
  }
  if (p != nullptr)
    m_map[riid] = p;
}

// The result is borrowed: no reference is added, and it is good only until the entry is replaced
// or the table is emptied.
IUnknown* CGXInterfaceManager::Get(REFIID riid) const {
  auto it = m_map.find(riid);
  return it != m_map.end() ? it->second : nullptr;
}

void CGXInterfaceManager::RemoveAll() {
  // Released one by one off the table: a release may call back into the viewer that holds it.
  while (!m_map.empty()) {
    IUnknown* p = m_map.begin()->second;
    m_map.erase(m_map.begin());
    if (p != nullptr)
      p->Release();
  }
}

// Frees the blocks that GetData handed out, so none of those handles may be used afterwards.
void CGXHandleManager::RemoveAll() {
  for (HGLOBAL h : m_handles)
    ::GlobalFree(h);
  m_handles.clear();
}

// --- the viewer ------------------------------------------------------------------------------------

void CGXOleViewer::NotifyChanged() {
  // There is no owner before a viewer is opened or taken for a change, nor after it has closed; a
  // notice then goes nowhere.
  if (CGXOlePreview* pOwner = GetOwner()) {
    pOwner->NotifyChanged();
    pOwner->SetModify(TRUE);
  }
}

CGXGenericViewerImpl::~CGXGenericViewerImpl() {
  // The server may outlive the cell: it is let go without saving into a cell that is gone.
  if (IOleObject* pObject = GetOleObject()) {
    // Disconnected first, so that closing the object sends no notice to a sink that points to this
    // half-destroyed viewer.
    if (m_dwConnection != 0)
      pObject->Unadvise(m_dwConnection);
    pObject->Close(OLECLOSE_NOSAVE);
  }
  Clear();
}

IStorage* CGXGenericViewerImpl::GetStorage() {
  // The table stores plain IUnknown pointers. The cast holds because each pointer is stored under
  // the identifier of the interface type it was obtained as.
  return static_cast<IStorage*>(m_interfaces.Get(IID_IStorage));
}

IOleObject* CGXGenericViewerImpl::GetOleObject() {
  return static_cast<IOleObject*>(m_interfaces.Get(IID_IOleObject));
}

// Makes a new site on each call; KeptClientSite is the way to reach the one in the table.
IOleClientSite* CGXGenericViewerImpl::GetClientSite() { return new CGXClientSite(this); }

IAdviseSink* CGXGenericViewerImpl::GetAdviseSink() { return new CGXAdviseSink(this); }

void CGXGenericViewerImpl::ReleaseInterfaces() {
  // The sites stop reaching this viewer before their last references (which the server may hold
  // longer) go.
  if (auto* pSite = static_cast<CGXClientSite*>(static_cast<IOleClientSite*>(m_interfaces.Get(IID_IOleClientSite))))
    pSite->Detach();
  if (auto* pSink = static_cast<CGXAdviseSink*>(static_cast<IAdviseSink*>(m_interfaces.Get(IID_IAdviseSink))))
    pSink->Detach();
  m_interfaces.RemoveAll();
  // A connection number belongs to the object that issued it, which has just been released.
  m_dwConnection = 0;
}

// Lets go of the running object but leaves m_data alone, so bytes saved by the server survive
// until the cell stores them.
void CGXGenericViewerImpl::ReleaseObject() {
  ReleaseInterfaces();
  m_handles.RemoveAll();
}

// Also drops the saved bytes; a caller that still needs them must store them first.
void CGXGenericViewerImpl::Clear() {
  m_data.Clear();
  ReleaseObject();
}

// The table owns the new storage and releases any earlier one. The returned pointer is borrowed,
// and null means the error has already been shown.
IStorage* CGXGenericViewerImpl::CreateStorage() {
  IStorage* pStorage = nullptr;
  const HRESULT hr = GXCreateMemoryStorage(&pStorage);
  if (FAILED(hr)) {
    ShowResult(m_pGrid, hr);
    return nullptr;
  }
  m_interfaces.Set(IID_IStorage, pStorage);
  return pStorage;
}

// Hands out one site for as long as the table keeps it, so the object, its verbs and the insert
// dialog all talk to the same one.
IOleClientSite* CGXGenericViewerImpl::KeptClientSite() {
  auto* pSite = static_cast<IOleClientSite*>(m_interfaces.Get(IID_IOleClientSite));
  if (pSite == nullptr) {
    pSite = GetClientSite();
    m_interfaces.Set(IID_IOleClientSite, pSite);
  }
  return pSite;
}

// Runs the object's verb when bShow is set, then connects an advise sink. Copying passes FALSE,
// which connects the object without asking it to show itself. The sink goes into the table before
// Advise, so ReleaseInterfaces can detach it even if connecting fails.
HRESULT CGXGenericViewerImpl::ShowAndAdvise(CGXGridCore* pGrid, BOOL bShow) {
  IOleObject* pObject = GetOleObject();
  if (pObject == nullptr)
    return E_UNEXPECTED;
  if (bShow) {
    HWND hGrid = GridHwnd(pGrid);
    RECT rect = {0, 0, 0, 0};
    if (hGrid != nullptr)
      ::GetClientRect(hGrid, &rect);
    const HRESULT hr = pObject->DoVerb(GetVerb(), nullptr, KeptClientSite(), 0, hGrid, &rect);
    if (FAILED(hr))
      return hr;
  }
  IAdviseSink* pSink = GetAdviseSink();
  m_interfaces.Set(IID_IAdviseSink, pSink);
  return pObject->Advise(pSink, &m_dwConnection);
}

// Copies the object's bytes into a global memory block. The handle stays in m_handles, so the
// caller must not free it. An empty cell gives null silently, while a variant of another type
// gives null with a message.
HGLOBAL CGXGenericViewerImpl::GetData(const CGXStyle* pStyle, CGXGridCore* pGrid) {
  if (pGrid != nullptr)
    m_pGrid = pGrid;
  // The viewer's own bytes come before the style's, since they may be newer than what the cell has
  // stored.
  const COleVariant* p = m_data.vt != VT_EMPTY ? &m_data : CellVariant(pStyle);
  if (IsEmptyVariant(p))
    return nullptr;
  if (p->vt != (VT_ARRAY | VT_UI1)) {
    ShowId(m_pGrid, GX_IDS_OLE_INVALIDDATA);
    return nullptr;
  }
  const size_t n = p->bytes.size();
  // At least one byte, because a movable block of size 0 is created as discarded and cannot be
  // locked.
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(n, 1));
  if (h == nullptr)
    return nullptr;
  if (n > 0) {
    void* pv = ::GlobalLock(h);
    if (pv == nullptr) {
      ::GlobalFree(h);
      return nullptr;
    }
    std::memcpy(pv, p->bytes.data(), n);
    ::GlobalUnlock(h);
  }
  m_handles.Add(h);
  return h;
}

// Opens the cell's object, or asks for a new one when there are no bytes. The owner stays set only
// on success, and the host hears only of viewers that did open.
BOOL CGXGenericViewerImpl::Open(const CGXStyle* pStyle, CGXGridCore* pGrid, CGXOlePreview* pOwner, BOOL bFlag) {
  (void)bFlag;
  // Set before loading or inserting, because InsertObject calls NotifyChanged, which reaches the
  // cell through the owner.
  m_pOwner = pOwner;
  m_pGrid = pGrid;
  BOOL bOk = FALSE;
  // Only a cell without bytes asks for a new object; bytes that are no object are refused (by
  // GetData or LoadObject, with the message).
  if (IsEmptyVariant(m_data.vt != VT_EMPTY ? &m_data : CellVariant(pStyle))) {
    bOk = InsertObject(pGrid);
  } else {
    HGLOBAL h = GetData(pStyle, pGrid);
    bOk = h != nullptr && LoadObject(h, pGrid, TRUE);
  }
  if (!bOk) {
    m_pOwner = nullptr;
    return FALSE;
  }
  if (CGXOleViewerHost* pHost = ViewerHost(pGrid))
    pHost->OnOleViewerOpened(this);
  return TRUE;
}

BOOL CGXGenericViewerImpl::Show() {
  // Runs the verb again on an object that is already loaded; without one it fails and shows no
  // message.
  IOleObject* pObject = GetOleObject();
  if (pObject == nullptr)
    return FALSE;
  HWND hGrid = GridHwnd(m_pGrid);
  RECT rect = {0, 0, 0, 0};
  if (hGrid != nullptr)
    ::GetClientRect(hGrid, &rect);
  const HRESULT hr = pObject->DoVerb(GetVerb(), nullptr, KeptClientSite(), 0, hGrid, &rect);
  if (FAILED(hr)) {
    ShowResult(m_pGrid, hr);
    return FALSE;
  }
  return TRUE;
}

// Builds a running object from a block of bytes: ProgID to class, class to server, bytes to
// storage, then the storage is loaded into the server. Each step runs only if the one before
// succeeded, and one failure path at the end cleans up after all of them.
BOOL CGXGenericViewerImpl::LoadObject(HGLOBAL hData, CGXGridCore* pGrid, BOOL bShow) {
  if (pGrid != nullptr)
    m_pGrid = pGrid;
  if (ViewerHost(m_pGrid) == nullptr || hData == nullptr)
    return FALSE;
  // Only the interfaces are released, not the handles: hData is normally a block from GetData, and
  // ReleaseObject would free it before it is read.
  ReleaseInterfaces();
  const size_t nSize = ::GlobalSize(hData);
  const BYTE* pBytes = static_cast<const BYTE*>(::GlobalLock(hData));
  HRESULT hr = E_FAIL;
  CString sProgId;
  size_t nAt = 0, nStream = 0;
  if (pBytes != nullptr && GXReadOleObjectData(pBytes, nSize, sProgId, nAt, nStream)) {
    CLSID clsid;
    hr = ::CLSIDFromProgID(Widen(sProgId).data(), &clsid);
    IStorage* pStorage = SUCCEEDED(hr) ? CreateStorage() : nullptr;
    IOleObject* pObject = nullptr;
    // If the storage could not be made, hr still holds the success of the class lookup. That is
    // why the check at the end also asks whether an object exists.
    if (pStorage != nullptr)
      hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOleObject, reinterpret_cast<void**>(&pObject));
    if (pObject != nullptr) {
      // Put in the table at once, so that the failure path below finds the object and can close
      // it.
      m_interfaces.Set(IID_IOleObject, pObject);
      // The storage has to be filled before Load reads it.
      hr = GXOle1StreamToStorage(pBytes + nAt, nStream, pStorage);
      if (SUCCEEDED(hr))
        hr = pObject->SetClientSite(KeptClientSite());
      IPersistStorage* pPersist = nullptr;
      if (SUCCEEDED(hr))
        hr = pObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&pPersist));
      if (SUCCEEDED(hr)) {
        // By now the object has its client site, so it can already reach its container while it
        // loads.
        hr = pPersist->Load(pStorage);
        pPersist->Release();
      }
      if (SUCCEEDED(hr))
        hr = ShowAndAdvise(m_pGrid, bShow);
    }
  }
  if (pBytes != nullptr)
    ::GlobalUnlock(hData);
  if (FAILED(hr) || GetOleObject() == nullptr) {
    if (IOleObject* pObject = GetOleObject())
      pObject->Close(OLECLOSE_NOSAVE);
    ReleaseInterfaces();
    ShowId(m_pGrid, GX_IDS_OLE_INVALIDDATA);
    return FALSE;
  }
  return TRUE;
}

// Lets the user choose a new object in the system's dialog, saves its first bytes, then shows it.
// Storage and client site must exist before the dialog opens, because the dialog creates the
// object with them.
BOOL CGXGenericViewerImpl::InsertObject(CGXGridCore* pGrid) {
  if (pGrid != nullptr)
    m_pGrid = pGrid;
  ReleaseObject();
  IStorage* pStorage = CreateStorage();
  if (pStorage == nullptr)
    return FALSE;
  CString sCaption;
  GXLoadString(GX_IDS_OLE_INSERTCAPTION, sCaption);
  char szFile[MAX_PATH] = "";
  IOleObject* pObject = nullptr;
  OLEUIINSERTOBJECTA io = {};
  io.cbStruct = sizeof io;
  // IOF_CREATENEWOBJECT makes the dialog create the object itself and return it in ppvObj.
  io.dwFlags = IOF_SELECTCREATENEW | IOF_CREATENEWOBJECT;
  io.hWndOwner = GridHwnd(m_pGrid);
  io.lpszCaption = sCaption;
  io.lpszFile = szFile;
  io.cchFile = (UINT)sizeof szFile;
  io.iid = IID_IOleObject;
  io.oleRender = OLERENDER_DRAW;
  io.lpIOleClientSite = KeptClientSite();
  io.lpIStorage = pStorage;
  io.ppvObj = reinterpret_cast<void**>(&pObject);
  const UINT nResult = ::OleUIInsertObjectA(&io);
  if (nResult == OLEUI_OK && pObject != nullptr) {
    // The table takes over the reference that came from the dialog.
    m_interfaces.Set(IID_IOleObject, pObject);
    // A new object is kept at once: a server that closes it unchanged never asks to save it, and
    // the cell would lose the object the user just made.
    pObject->Update();
    IPersistStorage* pPersist = nullptr;
    if (SUCCEEDED(pObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&pPersist)))) {
      // TRUE says that the target is the storage the object already uses, so SaveCompleted needs
      // no new storage and gets null. The call lets the object write to its storage again after
      // the save.
      if (SUCCEEDED(::OleSave(pPersist, pStorage, TRUE)))
        pPersist->SaveCompleted(nullptr);
      pPersist->Release();
      // Reads the storage that OleSave has just filled, so it has to come after it.
      SaveData();
      if (HasData())
        NotifyChanged();
    }
    // Without a host the new object is kept and saved but not shown.
    if (ViewerHost(m_pGrid) != nullptr) {
      const HRESULT hr = ShowAndAdvise(m_pGrid, TRUE);
      if (FAILED(hr)) {
        ShowResult(m_pGrid, hr);
        pObject->Close(OLECLOSE_NOSAVE);
        ReleaseObject();
        return FALSE;
      }
    }
    return TRUE;
  }
  // This pointer has not reached the table, so ReleaseObject would not release it.
  if (pObject != nullptr)
    pObject->Release();
  ReleaseObject();
  // Wine ends a cancelled dialog with OLEUI_FALSE, Windows with OLEUI_CANCEL: neither is an error.
  if (nResult != OLEUI_CANCEL && nResult != OLEUI_FALSE)
    ShowId(m_pGrid, GX_IDS_OLE_INSERTFAILED);
  return FALSE;
}

// Turns the running object into the cell's byte format in m_data. m_data is assigned only at the
// very end, so after any failure it still holds the earlier bytes.
void CGXGenericViewerImpl::SaveData() {
  IStorage* pStorage = GetStorage();
  IOleObject* pObject = GetOleObject();
  if (pStorage == nullptr || pObject == nullptr)
    return;
  CString sUserType, sProgId;
  LPOLESTR psz = nullptr;
  // A missing user type name is tolerated and stays empty. The ProgID is required, because
  // LoadObject finds the server through it.
  if (SUCCEEDED(pObject->GetUserType(USERCLASSTYPE_FULL, &psz))) {
    sUserType = Narrow(psz);
    ::CoTaskMemFree(psz);
  }
  CLSID clsid;
  HRESULT hr = pObject->GetUserClassID(&clsid);

  psz = nullptr;
  if (SUCCEEDED(hr))
    hr = ::ProgIDFromCLSID(clsid, &psz);
  if (SUCCEEDED(hr)) {
    sProgId = Narrow(psz);
    ::CoTaskMemFree(psz);
    pStorage->Commit(STGC_DEFAULT);
  }
  std::vector<BYTE> stream;
  // TRUE leaves out the cached picture stream, so the cell does not carry it.
  if (SUCCEEDED(hr))
    hr = GXStorageToOle1Stream(pStorage, stream, TRUE);
  if (FAILED(hr)) {
    ShowResult(m_pGrid, hr);
    return;
  }
  const std::vector<BYTE> bytes = GXMakeOleObjectData(sUserType, sProgId, stream.data(), stream.size());
  m_data = COleVariant(bytes.data(), bytes.size());
}

// Closes the object, then tells the owner and the host. m_data is kept, so the caller can still
// store what the server saved during the close; Clear is a separate step.
void CGXGenericViewerImpl::Close() {
  // A viewer closed already (by its object, or before) has nothing more to tell.
  if (m_bClosing || (GetOleObject() == nullptr && m_pOwner == nullptr))
    return;
  // Closing the object can call back into this viewer; the flag makes a nested Close return at
  // once.
  m_bClosing = TRUE;
  if (IOleObject* pObject = GetOleObject()) {
    // No advice while closing: the object's own close notice would close it again.
    if (m_dwConnection != 0)
      pObject->Unadvise(m_dwConnection);
    m_dwConnection = 0;
    // The server may save through the client site during this call, so site, storage and owner
    // must all still be in place. They are let go only afterwards.
    const HRESULT hr = pObject->Close(OLECLOSE_SAVEIFDIRTY);
    if (FAILED(hr))
      ShowResult(m_pGrid, hr);
  }
  ReleaseObject();
  if (m_pOwner != nullptr)
    m_pOwner->EndPopupMode();
  if (CGXOleViewerHost* pHost = ViewerHost(m_pGrid))
    pHost->OnOleViewerClosed(this);
  // Dropped last, after the owner has left popup mode. With neither object nor owner, a second
  // Close does nothing.
  m_pOwner = nullptr;
  m_bClosing = FALSE;
}

// Tells only whether the clipboard yields a data object. Whether an embedded object can be made
// from it shows when PasteFromClipboard tries.
BOOL CGXGenericViewerImpl::CanPaste() {
  IDataObject* pData = nullptr;
  if (FAILED(::OleGetClipboard(&pData)) || pData == nullptr)
    return FALSE;
  pData->Release();
  return TRUE;
}

BOOL CGXGenericViewerImpl::PasteFromClipboard(const CGXStyle* pStyle, CGXGridCore* pGrid) {
  (void)pStyle;
  if (pGrid != nullptr)
    m_pGrid = pGrid;
  // The viewer's old bytes go first, so a failed paste leaves the viewer empty. The cell's style
  // is not touched here.
  Clear();
  IDataObject* pData = nullptr;
  HRESULT hr = ::OleGetClipboard(&pData);
  if (FAILED(hr) || pData == nullptr)
    return FALSE;
  IStorage* pStorage = CreateStorage();
  IOleObject* pObject = nullptr;
  // OLERENDER_NONE asks for no cached picture; SaveData would leave it out anyway.
  if (pStorage != nullptr)
    hr = ::OleCreateFromData(pData, IID_IOleObject, OLERENDER_NONE, nullptr, KeptClientSite(), pStorage,
                             reinterpret_cast<void**>(&pObject));
  pData->Release();
  if (pStorage == nullptr || FAILED(hr) || pObject == nullptr) {
    ReleaseObject();
    return FALSE;
  }
  m_interfaces.Set(IID_IOleObject, pObject);
  SaveData();
  // SaveData returns nothing, so the presence of bytes is the sign that it worked.
  return HasData();
}

// Loads the object without showing it and asks it for a clipboard copy. On success the caller owns
// one reference to the data object, and the server object keeps running until the caller closes
// this viewer.
IDataObject* CGXGenericViewerImpl::CopyToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) {
  if (pGrid != nullptr)
    m_pGrid = pGrid;
  HGLOBAL h = GetData(pStyle, m_pGrid);
  if (h == nullptr || !LoadObject(h, m_pGrid, FALSE))
    return nullptr;
  IDataObject* pData = nullptr;
  const HRESULT hr = GetOleObject()->GetClipboardData(0, &pData);
  if (FAILED(hr) || pData == nullptr) {
    ShowResult(m_pGrid, hr);
    ShowId(m_pGrid, GX_IDS_OLE_COPYFAILED);
    Close();
    return nullptr;
  }
  return pData;
}

IDataObject* CGXGenericViewerImpl::CutToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) {
  IDataObject* pData = CopyToClipboardData(pStyle, pGrid);
  if (pData == nullptr)
    return nullptr;
  // Emptied only after the copy succeeded. Store later writes this empty variant into the style,
  // which is what removes the object from the cell.
  m_data.Clear();
  if (m_pOwner != nullptr)
    m_pOwner->SetModify(TRUE);
  return pData;
}

// --- the cell --------------------------------------------------------------------------------------

CGXOlePreview::CGXOlePreview(CGXGridCore* pGrid, CGXViewerManager* pViewers)
    : CGXStatic(pGrid),
      m_pViewers(pViewers != nullptr ? pViewers : new CGXViewerManager),
      m_bOwnViewers(pViewers == nullptr),
      m_pButton(new CGXHotSpotButton(this)) {
  AddChild(m_pButton);
}

CGXOlePreview::~CGXOlePreview() {
  // A manager passed to the constructor stays the caller's; only one made by this cell is deleted.
  if (m_bOwnViewers)
    delete m_pViewers;
}

void CGXOlePreview::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXStatic::Init(nRow, nCol);
  CRect rect = m_pButton->GetRect();
  m_pGrid->WndInvalidateRect(&rect, FALSE);
  Refresh();
}

// A viewer alone does not count as open: after Delete or Cut, m_pViewer stays set without a
// running object, so that its emptied variant can be stored.
BOOL CGXOlePreview::ViewerIsOpen() const { return m_pViewer != nullptr && m_pViewer->GetOleObject() != nullptr; }

// Writes the style back to the cell, with the picture attribute replaced by the viewer's variant
// if there is a viewer. Nothing to store counts as success.
BOOL CGXOlePreview::Store() {
  // The engine takes the modified mark off before it asks a cell to store.
  if (m_pStyle == nullptr || !m_bInit)
    return TRUE;
  SetActive(FALSE);
  if (m_pViewer != nullptr)
    m_pStyle->SetCustomAttr(GX_IDS_UA_DAOBITMAP, CGXOleVarUserAttribute(*m_pViewer->GetVariant()));
  return m_pGrid->SetStyleRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), *m_pStyle, CGXStyle::modeOverride,
                                GX_INVALIDATE);
}

// Discards whatever the server saved while closing, which suits cancelling; NotifyCellLeft stores
// between these two steps instead.
void CGXOlePreview::CloseViewer() {
  if (m_pViewer == nullptr)
    return;
  m_pViewer->Close();
  m_pViewer->Clear();
}

BOOL CGXOlePreview::QueryCancelEditing() {
  CloseViewer();
  return CGXStatic::QueryCancelEditing();
}

BOOL CGXOlePreview::OnCancelEditing() {
  // Read before closing, since a server that saves as it closes could set the modified mark.
  const BOOL bModified = GetModify();
  CloseViewer();
  return bModified;
}

BOOL CGXOlePreview::NotifyCellLeft(ROWCOL nNewRow, ROWCOL nNewCol) {
  if (m_pViewer != nullptr) {
    // A server that still held changes saves them as it closes; they are stored before the viewer
    // forgets them.
    m_pViewer->Close();
    // LoadStyle fills the style that Store writes; without one the changes cannot be stored.
    if (GetModify() && LoadStyle() != nullptr) {
      SetModify(FALSE);
      Store();
    }
    m_pViewer->Clear();
    m_pViewer = nullptr;
  }
  return CGXStatic::NotifyCellLeft(nNewRow, nNewCol);
}

CRect CGXOlePreview::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect r = CGXStatic::GetCellRect(nRow, nCol, pRect, pStyle);
  // A cell rectangle 100 pixels wide leaves 87 for the content.
  r.right -= kButtonWidth;
  return r;
}

CSize CGXOlePreview::AddBorders(CSize size, const CGXStyle& style) {
  // The counterpart of GetCellRect: the width taken off there is added here when a size is worked
  // out.
  return CGXStatic::AddBorders(CSize(size.cx + kButtonWidth, size.cy), style);
}

void CGXOlePreview::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  (void)nRow, (void)nCol;
  // Top right corner, one pixel in from the right edge. In a 100 by 40 cell at the origin the
  // button spans 86 to 99 across and, after the shift below, 1 to 14 down. In a cell 10 high it is
  // clipped to 10 and stays at the top.
  CRect button(rect.right - kButtonWidth - 1, rect.top, rect.right - 1, rect.top + kButtonWidth);
  button.IntersectRect(button, rect);
  if (button.Height() < rect.Height() - 1)
    button.OffsetRect(0, 1);
  m_pButton->SetRect(button);
}

BOOL CGXOlePreview::HasObjectData() {
  const COleVariant* p = CellVariant(LoadStyle());
  // Looks at the stored style and checks the variant's type only; the signature is checked when
  // the object is loaded.
  return p != nullptr && p->vt == (VT_ARRAY | VT_UI1);
}

HWND CGXOlePreview::LockGridFocus() {
  HWND hFocus = ::GetFocus();
  // Keys typed while the server starts belong to nobody.
  MSG msg;
  // PM_REMOVE takes each waiting key message off the queue, and none is dispatched.
  while (hFocus != nullptr && ::PeekMessageA(&msg, hFocus, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  if (m_bInit)
    m_pGrid->ScrollCellInView(m_nRow, m_nCol, GX_UPDATENOW);
  return hFocus;
}

void CGXOlePreview::RestoreGridFocus(HWND hWnd) {
  // The window may have been destroyed while the server was starting.
  if (hWnd != nullptr && ::IsWindow(hWnd))
    ::SetFocus(hWnd);
}

// Saves the application-wide popup flag and sets it. Calls must pair with EndPopupMode, because a
// second begin would overwrite the saved value with TRUE.
void CGXOlePreview::BeginPopupMode() {
  GX_GRID_STATE* pState = GXGetAppState();
  m_bSavedPopup = pState->m_bControlPopup;
  pState->m_bControlPopup = TRUE;
}

void CGXOlePreview::EndPopupMode() {
  GXGetAppState()->m_bControlPopup = m_bSavedPopup;
  m_bSavedPopup = FALSE;
}

void CGXOlePreview::OnViewerAlreadyOpen() {
  ShowId(m_pGrid, GX_IDS_OLE_VIEWEROPEN);
  if (m_pViewer != nullptr)
    m_pViewer->Show();
}

// Picks the viewer for the type number in the cell's style, -1 when the attribute is absent. The
// host sees the manager's choice and has the last word: it may return another viewer, or null for
// none.
CGXOleViewer* CGXOlePreview::GetViewer() {
  const CGXStyle* pStyle = LoadStyle();
  CGXOleViewerHost* pHost = ViewerHost(m_pGrid);
  if (pHost == nullptr || pStyle == nullptr)
    return nullptr;
  int nType = -1;
  const CString sType = UserAttributeText(*pStyle, GX_IDS_UA_OLEVIEWER);
  if (!sType.IsEmpty())
    nType = std::atoi(sType);
  CGXOleViewer* pViewer = m_pViewers->GetViewer(nType);
  return pHost->OnGetOleViewer(m_nRow, m_nCol, nType, pViewer);
}

void CGXOlePreview::ShowMessage(UINT nId) { ShowId(m_pGrid, nId); }

// Shows the running object again, or opens a viewer for the cell. Popup mode begins before Open
// and normally ends in the viewer's Close.
BOOL CGXOlePreview::OnClickedButton(CGXChild* pChild) {
  CGXStatic::OnClickedButton(pChild);
  if (!BeginEditing())
    return FALSE;
  if (ViewerIsOpen()) {
    m_pViewer->Show();
    return TRUE;
  }
  CGXOleViewer* pViewer = GetViewer();
  if (pViewer == nullptr)
    return FALSE;
  HWND hFocus = LockGridFocus();
  SetActive(TRUE);
  BeginPopupMode();
  const BOOL bOk = pViewer->Open(LoadStyle(), m_pGrid, this, FALSE);
  RestoreGridFocus(hFocus);
  if (!bOk) {
    // A failed Open has already dropped its owner, so the viewer will not end popup mode for this
    // cell.
    EndPopupMode();
    return FALSE;
  }
  m_pViewer = pViewer;
  return TRUE;
}

// Delete, cut and paste change the cell's object, and begin alike: the cell starts editing and
// becomes active, and its type's viewer is taken for this cell. Null when one of them fails.
CGXOleViewer* CGXOlePreview::TakeViewerForChange() {
  if (!BeginEditing())
    return nullptr;
  SetActive(TRUE);
  CGXOleViewer* pViewer = GetViewer();
  // Set before the change is made, so that the viewer's notices and its modified mark reach this
  // cell.
  if (pViewer != nullptr)
    pViewer->SetOwner(this);
  return pViewer;
}

BOOL CGXOlePreview::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Delete with Ctrl held goes to the base class and leaves the object alone.
  if (nChar != VK_DELETE || m_pGrid->WndIsKeyDown(GX_VK_CONTROL))
    return CGXStatic::KeyDown(nChar, nRepCnt, nFlags);
  if (ViewerIsOpen()) {
    OnViewerAlreadyOpen();
    return TRUE;
  }
  CGXOleViewer* pViewer = TakeViewerForChange();
  if (pViewer == nullptr)
    return FALSE;
  pViewer->Clear();
  // Made current so that the commit below reaches Store with a viewer whose variant is empty; this
  // clears the cell's object.
  m_pViewer = pViewer;
  SetModify(TRUE);
  m_pGrid->CommitCurrentCell(TRUE, GX_UPDATENOW, TRUE);
  return TRUE;
}

// Puts the cell's object on the clipboard through a temporarily loaded server. An open viewer
// blocks this, since loading would release the object being edited.
BOOL CGXOlePreview::Copy() {
  if (ViewerIsOpen()) {
    OnViewerAlreadyOpen();
    return FALSE;
  }
  CGXOleViewer* pViewer = GetViewer();
  if (pViewer == nullptr)
    return FALSE;
  pViewer->SetOwner(this);
  // The viewer has said why when it gives no data.
  IDataObject* pData = pViewer->CopyToClipboardData(LoadStyle(), m_pGrid);
  if (pData == nullptr)
    return FALSE;
  HRESULT hr = ::OleSetClipboard(pData);
  // Flushing makes the clipboard hold the data itself. It has to happen before the viewer closes,
  // because until then the data may come from the running server.
  if (SUCCEEDED(hr))
    hr = ::OleFlushClipboard();
  pData->Release();
  pViewer->Close();
  // The cell's current viewer holds what its server saved and the cell has not stored yet: a copy
  // must not throw that away.
  if (pViewer != m_pViewer)
    pViewer->Clear();
  if (FAILED(hr)) {
    ShowResult(m_pGrid, hr);
    ShowId(m_pGrid, GX_IDS_OLE_COPYFAILED);
    return FALSE;
  }
  return TRUE;
}

BOOL CGXOlePreview::Cut() {
  if (ViewerIsOpen()) {
    OnViewerAlreadyOpen();
    return FALSE;
  }
  CGXOleViewer* pViewer = TakeViewerForChange();
  if (pViewer == nullptr)
    return FALSE;
  IDataObject* pData = pViewer->CutToClipboardData(LoadStyle(), m_pGrid);
  // A missing data object is turned into a failure code, so both cases share the message below.
  HRESULT hr = pData != nullptr ? ::OleSetClipboard(pData) : E_FAIL;
  if (SUCCEEDED(hr))
    hr = ::OleFlushClipboard();
  if (pData != nullptr)
    pData->Release();
  if (FAILED(hr)) {
    ShowId(m_pGrid, GX_IDS_OLE_CUTFAILED);
    return FALSE;
  }
  // Closed after the flush, as in Copy; m_data stays empty for Store.
  pViewer->Close();
  // Current, so that the emptied cell is stored.
  m_pViewer = pViewer;
  return TRUE;
}

BOOL CGXOlePreview::Paste() {
  if (ViewerIsOpen()) {
    OnViewerAlreadyOpen();
    return FALSE;
  }
  CGXOleViewer* pViewer = TakeViewerForChange();
  if (pViewer == nullptr)
    return FALSE;
  if (pViewer->PasteFromClipboard(LoadStyle(), m_pGrid)) {
    m_pViewer = pViewer;
    // The owner was set by TakeViewerForChange, so this notice reaches the cell.
    pViewer->NotifyChanged();
    SetModify(TRUE);
    return TRUE;
  }
  ShowId(m_pGrid, GX_IDS_OLE_INVALIDDATA);
  pViewer->Clear();
  // With neither object nor owner left, a later Close of this viewer returns at once.
  pViewer->SetOwner(nullptr);
  return FALSE;
}

BOOL CGXOlePreview::CanCopy() {
  if (!m_bInit || ViewerIsOpen())
    return FALSE;
  CGXOleViewer* pViewer = GetViewer();
  // Bytes the viewer holds count even if the cell has not stored them yet; otherwise the stored
  // style decides.
  return (pViewer != nullptr && pViewer->HasData()) || HasObjectData();
}

BOOL CGXOlePreview::CanCut() { return CanCopy(); }

BOOL CGXOlePreview::CanPaste() {
  // Refused while an object is open, matching Paste, which would only show the message that a
  // viewer is open.
  if (!m_bInit || ViewerIsOpen())
    return FALSE;
  CGXOleViewer* pViewer = GetViewer();
  return pViewer != nullptr && pViewer->CanPaste();
}
