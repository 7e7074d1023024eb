// The client site and advise sink of a cell's OLE object.
#include "GXOleSitesWin.h"

// Carries what an OLE object tells its container to the viewer behind it. A save request moves the
// object's state into the viewer's storage and then has the viewer refresh its own bytes, while a
// close notice becomes the viewer's Close. Both classes are reference-counted COM objects that can
// outlive the viewer, so each call tests the viewer pointer, which Detach sets to null.
HRESULT STDMETHODCALLTYPE CGXClientSite::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IOleClientSite))
    return E_NOINTERFACE;
  *ppv = static_cast<IOleClientSite*>(this);
  AddRef();
  return S_OK;
}

// The count that is left; the site goes with the last reference.
ULONG STDMETHODCALLTYPE CGXClientSite::Release() {
  // The count is copied to a local because the member is gone once the object has deleted itself.
  const ULONG n = --m_nRefs;
  if (n == 0)
    delete this;
  return n;
}

HRESULT STDMETHODCALLTYPE CGXClientSite::SaveObject() {
  if (m_pViewer != nullptr) {
    IOleObject* pObject = m_pViewer->GetOleObject();
    IPersistStorage* pPersist = nullptr;
    if (pObject != nullptr &&
        SUCCEEDED(pObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&pPersist)))) {
      HRESULT hr = S_OK;
      if (pPersist->IsDirty() == S_OK) {
        // TRUE says this is the storage the object was loaded from. After OleSave the object may
        // not write to it until SaveCompleted; null there means the storage stays the same.
        hr = ::OleSave(pPersist, m_pViewer->GetStorage(), TRUE);
        if (SUCCEEDED(hr))
          pPersist->SaveCompleted(nullptr);
      }
      pPersist->Release();
      if (FAILED(hr))
        return E_FAIL;
    }
    // Reached only when the storage is up to date or needed no saving; a failed save returns
    // earlier, so the viewer's bytes stay as they were.
    m_pViewer->SaveData();
    m_pViewer->NotifyChanged();
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CGXAdviseSink::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IAdviseSink))
    return E_NOINTERFACE;
  *ppv = static_cast<IAdviseSink*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CGXAdviseSink::Release() {
  const ULONG n = --m_nRefs;
  if (n == 0)
    delete this;
  return n;
}

void STDMETHODCALLTYPE CGXAdviseSink::OnClose() {
  if (m_pViewer != nullptr)
    m_pViewer->Close();
}
