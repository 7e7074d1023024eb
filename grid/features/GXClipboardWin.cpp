// The system clipboard for the grids (GXClipboard.h): the data of a format travels in a
// CSharedFile's global memory block.
#include "GXClipboard.h"

#include "GXGridCore.h"
#include "SharedFile.h"
#include "Wnd.h"

namespace {

HWND GridWindow(CGXGridCore* pGrid) {
  auto* pWnd = dynamic_cast<CWnd*>(pGrid);
  return pWnd != nullptr ? pWnd->m_hWnd : nullptr;
}

// A shared file over the clipboard's block that gives the block back, never frees it.
class ClipboardBlockFile : public CSharedFile {
 public:
  explicit ClipboardBlockFile(HGLOBAL h) : CSharedFile(GMEM_MOVEABLE | GMEM_DDESHARE, 4096) { SetHandle(h, FALSE); }
  ~ClipboardBlockFile() override { Detach(); }
};

class CGXWinClipboard : public CGXClipboard {
 public:
  BOOL IsOpenByOther(CGXGridCore* pGrid) override {
    HWND h = ::GetOpenClipboardWindow();
    return h != nullptr && h != GridWindow(pGrid);
  }
  BOOL Open(CGXGridCore* pGrid) override { return ::OpenClipboard(GridWindow(pGrid)); }
  void Close() override { ::CloseClipboard(); }
  BOOL Empty() override { return ::EmptyClipboard(); }
  UINT RegisterFormat(LPCTSTR pszName) override { return ::RegisterClipboardFormatA(pszName); }
  BOOL IsFormatAvailable(UINT nFormat) override { return ::IsClipboardFormatAvailable(nFormat); }
  CMemFile* NewDataFile() override { return new CSharedFile(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 4096); }
  BOOL SetData(UINT nFormat, CMemFile* pFile) override {
    auto* pShared = dynamic_cast<CSharedFile*>(pFile);
    if (pShared == nullptr)
      return FALSE;
    // Text ends with a zero byte for the readers that look for one.
    if (nFormat == CF_TEXT || nFormat == CF_OEMTEXT) {
      pShared->SeekToEnd();
      pShared->Write("", 1);
    }
    HGLOBAL h = pShared->Detach();
    if (h == nullptr)
      return FALSE;
    if (::SetClipboardData(nFormat, h) != nullptr)
      return TRUE;
    ::GlobalFree(h);
    return FALSE;
  }
  CFile* GetData(UINT nFormat) override {
    HANDLE h = ::GetClipboardData(nFormat);
    if (h == nullptr)
      return nullptr;
    try {
      return new ClipboardBlockFile(static_cast<HGLOBAL>(h));
    } catch (CException* e) {
      e->Delete();
      return nullptr;
    }
  }
};

}  // namespace

CGXClipboard* GXGetSystemClipboard() {
  static CGXWinClipboard s_clipboard;
  return &s_clipboard;
}
