// The OLE object preview cell (Windows build only): a static cell with a hot-spot button whose
// bytes (the picture attribute's byte array, GXOleObjectData.h) hold an embedded object. The button,
// Delete and the clipboard commands hand the object to a viewer, which loads it into its server,
// shows it there and writes it back into the cell when the server saves it. Viewers are kept per
// viewer type by the cell's viewer store and live as long as the cell.
// The cell opens objects only in a grid that serves viewers (CGXOleViewerHost, the browser grid's
// side); in any other grid it has no viewer and the control factory does not make it.
// Not for: drawing the object's picture in the cell (the cell draws as a static cell).
#ifndef GRID_CONTROLS_GXOLEPREVIEWWIN_H
#define GRID_CONTROLS_GXOLEPREVIEWWIN_H

#include <ole2.h>

#include "GXButton.h"
#include "GXOleObjectData.h"
#include "GXOleSitesWin.h"
#include "GXStatic.h"
#include "OleVariant.h"

#include <map>
#include <vector>

class CGXOlePreview;

// The message ids the cell and its viewers show.
enum : UINT {
  GX_IDS_OLE_INVALIDDATA = 20134,
  GX_IDS_OLE_COPYFAILED = 20203,
  GX_IDS_OLE_CUTFAILED = 20204,
  GX_IDS_OLE_INSERTCAPTION = 20205,
  GX_IDS_OLE_VIEWEROPEN = 20206,
  GX_IDS_OLE_INSERTFAILED = 20207
};

// A viewer of a cell's object: it holds the object's bytes (a byte-array variant) and, while the
// object is loaded, the object and its storage.
class CGXOleViewer : public CGXOleViewerEvents {
 public:
  ~CGXOleViewer() override = default;
  // Loads the cell's object (or, when the cell holds none, asks the user for a new one) and shows
  // it; on failure the viewer has no owner.
  virtual BOOL Open(const CGXStyle* pStyle, CGXGridCore* pGrid, CGXOlePreview* pOwner, BOOL bFlag) = 0;
  // Runs the object's primary verb again.
  virtual BOOL Show() = 0;
  // The viewer's bytes, or the cell's when the viewer has none, in a new global memory block (the
  // viewer frees it); null when there are none or they are not a byte array.
  virtual HGLOBAL GetData(const CGXStyle* pStyle, CGXGridCore* pGrid) = 0;
  // The owner hears that the object changed and is marked modified.
  void NotifyChanged() override;
  // Forgets the bytes and lets go of the object.
  virtual void Clear() = 0;
  virtual COleVariant* GetVariant() = 0;
  // A new client site of this viewer (the caller holds its one reference).
  virtual IOleClientSite* GetClientSite() = 0;
  virtual BOOL CanPaste() = 0;
  virtual BOOL PasteFromClipboard(const CGXStyle* pStyle, CGXGridCore* pGrid) = 0;
  virtual BOOL CanCopy() = 0;
  // The object's data for the clipboard (the caller holds the reference); null on failure.
  virtual IDataObject* CopyToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) = 0;
  virtual BOOL CanCut() = 0;
  // As CopyToClipboardData, and the viewer's bytes are emptied.
  virtual IDataObject* CutToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) = 0;
  // A new advise sink of this viewer (the caller holds its one reference).
  virtual IAdviseSink* GetAdviseSink() = 0;
  virtual BOOL InsertObject(CGXGridCore* pGrid) = 0;
  virtual LONG GetVerb() = 0;
  // Loads the object of the bytes in hData into its server; with bShow its primary verb runs.
  virtual BOOL LoadObject(HGLOBAL hData, CGXGridCore* pGrid, BOOL bShow) = 0;
  virtual BOOL HasData() = 0;
  virtual CGXOlePreview* GetOwner() const = 0;
  virtual void SetOwner(CGXOlePreview* pOwner) = 0;
};

// What the cell asks of a grid that serves viewers (the browser grid's side).
class CGXOleViewerHost {
 public:
  virtual ~CGXOleViewerHost() = default;
  // The viewer for the cell; pViewer is the one of the cell's store.
  virtual CGXOleViewer* OnGetOleViewer(ROWCOL nRow, ROWCOL nCol, int nType, CGXOleViewer* pViewer) {
    (void)nRow, (void)nCol, (void)nType;
    return pViewer;
  }
  virtual void OnOleViewerOpened(CGXOleViewer* pViewer) { (void)pViewer; }
  virtual void OnOleViewerClosed(CGXOleViewer* pViewer) { (void)pViewer; }
};

// The interfaces a viewer holds, by interface id; it releases them when it lets go.
class CGXInterfaceManager {
 public:
  CGXInterfaceManager() = default;
  CGXInterfaceManager(const CGXInterfaceManager&) = delete;
  CGXInterfaceManager& operator=(const CGXInterfaceManager&) = delete;
  ~CGXInterfaceManager() { RemoveAll(); }
  // Keeps the reference the caller hands over (a held one of the same id is released).
  void Set(REFIID riid, IUnknown* p);
  IUnknown* Get(REFIID riid) const;
  void RemoveAll();

 private:
  struct Less {
    bool operator()(const IID& a, const IID& b) const { return memcmp(&a, &b, sizeof(IID)) < 0; }
  };
  std::map<IID, IUnknown*, Less> m_map;  // owned references
};

// The global memory blocks a viewer handed out; freed when it lets go.
class CGXHandleManager {
 public:
  CGXHandleManager() = default;
  CGXHandleManager(const CGXHandleManager&) = delete;
  CGXHandleManager& operator=(const CGXHandleManager&) = delete;
  ~CGXHandleManager() { RemoveAll(); }
  void Add(HGLOBAL h) { m_handles.push_back(h); }
  void RemoveAll();

 private:
  std::vector<HGLOBAL> m_handles;  // owned
};

// The viewer over any server: the object is loaded from its OLE 1 stream into a storage in memory
// and written back the same way when its server saves it.
class CGXGenericViewerImpl : public CGXOleViewer {
 public:
  CGXGenericViewerImpl() = default;
  ~CGXGenericViewerImpl() override;

  BOOL Open(const CGXStyle* pStyle, CGXGridCore* pGrid, CGXOlePreview* pOwner, BOOL bFlag) override;
  BOOL Show() override;
  HGLOBAL GetData(const CGXStyle* pStyle, CGXGridCore* pGrid) override;
  void Close() override;
  void Clear() override;
  void SaveData() override;
  COleVariant* GetVariant() override { return &m_data; }
  IStorage* GetStorage() override;
  IOleObject* GetOleObject() override;
  IOleClientSite* GetClientSite() override;
  BOOL CanPaste() override;
  BOOL PasteFromClipboard(const CGXStyle* pStyle, CGXGridCore* pGrid) override;
  BOOL CanCopy() override { return HasData(); }
  IDataObject* CopyToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) override;
  BOOL CanCut() override { return HasData(); }
  IDataObject* CutToClipboardData(const CGXStyle* pStyle, CGXGridCore* pGrid) override;
  IAdviseSink* GetAdviseSink() override;
  BOOL InsertObject(CGXGridCore* pGrid) override;
  LONG GetVerb() override { return 0; }
  BOOL LoadObject(HGLOBAL hData, CGXGridCore* pGrid, BOOL bShow) override;
  CGXInterfaceManager* GetInterfaceManager() { return &m_interfaces; }
  BOOL HasData() override { return m_data.vt == (VT_ARRAY | VT_UI1); }
  CGXOlePreview* GetOwner() const override { return m_pOwner; }
  void SetOwner(CGXOlePreview* pOwner) override { m_pOwner = pOwner; }

 private:
  // A new storage on global memory, kept as the viewer's; null (after the message) on failure.
  IStorage* CreateStorage();
  // The client site the viewer keeps for its object, made on first use.
  IOleClientSite* KeptClientSite();
  // Lets go of the object, its storage and sites (the sites stop reaching the viewer).
  void ReleaseInterfaces();
  // The same, and the global memory blocks handed out.
  void ReleaseObject();
  // Runs the primary verb in the grid's window and advises a new sink.
  HRESULT ShowAndAdvise(CGXGridCore* pGrid, BOOL bShow);
  // The grid the viewer last worked for (for messages and the primary verb's window).
  CGXGridCore* m_pGrid = nullptr;  // borrowed
  CGXOlePreview* m_pOwner = nullptr;  // borrowed; null when closed
  COleVariant m_data;
  CGXInterfaceManager m_interfaces;
  CGXHandleManager m_handles;
  DWORD m_dwConnection = 0;
  BOOL m_bClosing = FALSE;
};

// Nodes kept by a 32-bit key, made on first request and deleted with the store.
template <class TYPE>
class CGXNodeManager {
 public:
  CGXNodeManager() = default;
  CGXNodeManager(const CGXNodeManager&) = delete;
  CGXNodeManager& operator=(const CGXNodeManager&) = delete;
  virtual ~CGXNodeManager() {
    for (auto& it : m_nodes)
      delete it.second;
  }
  TYPE* GetNode(LONG nKey) {
    auto it = m_nodes.find(nKey);
    if (it != m_nodes.end())
      return it->second;
    TYPE* p = CreateNode(nKey);
    if (p != nullptr)
      m_nodes[nKey] = p;
    return p;
  }

 protected:
  virtual TYPE* CreateNode(LONG nKey) = 0;

 private:
  std::map<LONG, TYPE*> m_nodes;  // owned
};

// The viewers of a cell, one per viewer type.
class CGXViewerManager : public CGXNodeManager<CGXOleViewer> {
 public:
  CGXOleViewer* GetViewer(LONG nType) { return GetNode(nType); }

 protected:
  CGXOleViewer* CreateNode(LONG) override { return new CGXGenericViewerImpl; }
};

class CGXOlePreview : public CGXStatic {
 public:
  // Without a viewer store the cell makes its own (and owns it).
  explicit CGXOlePreview(CGXGridCore* pGrid, CGXViewerManager* pViewers = nullptr);
  ~CGXOlePreview() override;
  static const GXCONTROLCLASS classCGXOlePreview;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXOlePreview; }

  void SetActive(BOOL bActive) override { m_bActive = bActive; }
  BOOL IsActive() const override { return m_bActive; }
  void SetModify(BOOL bModified) override { m_bModified = bModified; }
  BOOL GetModify() const override { return m_bModified; }
  void Init(ROWCOL nRow, ROWCOL nCol) override;
  BOOL Store() override;
  BOOL QueryCancelEditing() override;
  // The engine's cancel (Escape): the open object is closed and forgotten as QueryCancelEditing does.
  BOOL OnCancelEditing() override;
  BOOL NotifyCellLeft(ROWCOL nNewRow, ROWCOL nNewCol) override;
  CRect GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect = nullptr, const CGXStyle* pStyle = nullptr) override;
  CSize AddBorders(CSize size, const CGXStyle& style) override;
  void InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) override;
  BOOL OnClickedButton(CGXChild* pChild) override;
  BOOL KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL Copy() override;
  BOOL Paste() override;
  BOOL Cut() override;
  BOOL CanCopy() override;
  BOOL CanCut() override;
  BOOL CanPaste() override;
  BOOL SetCurrentText(const CString&) override { return FALSE; }
  BOOL CanFloatCell(ROWCOL, ROWCOL, const CGXStyle&, BOOL) override { return FALSE; }

  // TRUE when the cached style holds an object (a byte array in the picture attribute).
  virtual BOOL HasObjectData();
  // Keeps the grid's pending keys from reaching it while a server starts; the window that had the
  // focus.
  virtual HWND LockGridFocus();
  virtual void RestoreGridFocus(HWND hWnd);
  virtual void EndPopupMode();
  virtual void BeginPopupMode();
  virtual void OnViewerAlreadyOpen();
  // The viewer for the cell's viewer type; null outside a grid that serves viewers.
  virtual CGXOleViewer* GetViewer();

  CGXOleViewer* GetCurrentViewer() const { return m_pViewer; }
  // The message with the id as the cell shows it (through the grid).
  void ShowMessage(UINT nId);

 private:
  // Closes and clears the current viewer.
  void CloseViewer();
  // TRUE while the current viewer holds its object in its server.
  BOOL ViewerIsOpen() const;
  CGXOleViewer* TakeViewerForChange();

  CGXOleViewer* m_pViewer = nullptr;   // one of the store's; null when none is open
  CGXViewerManager* m_pViewers;        // owned only when m_bOwnViewers
  BOOL m_bOwnViewers = FALSE;
  BOOL m_bModified = FALSE;
  BOOL m_bActive = FALSE;
  BOOL m_bSavedPopup = FALSE;
  CGXHotSpotButton* m_pButton;  // one of the children
};

// The bytes of an OLE 1 stream converted from a storage; bWithoutPictures leaves the object's
// cached picture out.
HRESULT GXStorageToOle1Stream(IStorage* pStorage, std::vector<BYTE>& out, BOOL bWithoutPictures = FALSE);
// Fills a storage from the bytes of an OLE 1 stream; reads never reach past nSize.
HRESULT GXOle1StreamToStorage(const BYTE* pBytes, size_t nSize, IStorage* pStorage);
// A new storage on global memory (the caller holds the reference).
HRESULT GXCreateMemoryStorage(IStorage** ppStorage);

#endif  // GRID_CONTROLS_GXOLEPREVIEWWIN_H
