// The container side of an OLE object shown from a cell (Windows build only): the client site the
// object saves itself through, and the advise sink that hears it close. Both count their references
// from 1, answer the true count from AddRef and Release, and delete themselves when it reaches 0.
// They tell their viewer (when they have one) what the object did.
// Not for: loading the object (its server must be installed) or the cell's byte format
// (GXOleObjectData.h).
#ifndef GRID_CONTROLS_GXOLESITESWIN_H
#define GRID_CONTROLS_GXOLESITESWIN_H

#include <ole2.h>

// What the sites tell the viewer of an object.
class CGXOleViewerEvents {
 public:
  virtual ~CGXOleViewerEvents() = default;
  // The object asks to be saved: it is saved into the viewer's storage, then the viewer's data.
  virtual IOleObject* GetOleObject() = 0;
  virtual IStorage* GetStorage() = 0;
  virtual void SaveData() = 0;
  virtual void NotifyChanged() = 0;
  // The object closed.
  virtual void Close() = 0;
};

class CGXClientSite : public IOleClientSite {
 public:
  explicit CGXClientSite(CGXOleViewerEvents* pViewer) : m_pViewer(pViewer) {}
  virtual ~CGXClientSite() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  // The viewer lets go: what the object does from now on reaches nobody.
  void Detach() { m_pViewer = nullptr; }

 private:
  ULONG m_nRefs = 1;
  CGXOleViewerEvents* m_pViewer;  // not owned
};

class CGXAdviseSink : public IAdviseSink {
 public:
  explicit CGXAdviseSink(CGXOleViewerEvents* pViewer) : m_pViewer(pViewer) {}
  virtual ~CGXAdviseSink() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override;
  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
  void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override;
  // The viewer lets go: what the object does from now on reaches nobody.
  void Detach() { m_pViewer = nullptr; }

 private:
  ULONG m_nRefs = 1;
  CGXOleViewerEvents* m_pViewer;  // not owned
};

#endif  // GRID_CONTROLS_GXOLESITESWIN_H
