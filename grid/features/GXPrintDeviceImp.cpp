// A grid's own printer (GXPrintDeviceImp.h).
#include "GXPrintDeviceImp.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "CommonDialogs.h"
#include "GXGridState.h"
#include "View.h"
#include "WinApp.h"

// The operation's name, not the window system's function of that name.
#undef SetDefaultPrinter

namespace {

// Movable and discardable, as the print dialog's own blocks.
const UINT kBlockFlags = GMEM_MOVEABLE | GMEM_DISCARDABLE;
// The print dialog asked only for the default printer: no selection, no page numbers, copies kept
// in the device mode, print-to-file hidden.
const DWORD kDefaultPrinterFlags = 0x14000c;

// Returns null both for empty input and for a failed allocation, so a caller tells the two apart
// by the size it passed in. The new block is unlocked and belongs to the caller.
HGLOBAL CopyToBlock(const BYTE* p, DWORD n) {
  if (p == nullptr || n == 0)
    return nullptr;
  HGLOBAL h = ::GlobalAlloc(kBlockFlags, n);
  if (h == nullptr)
    return nullptr;
  void* pDest = ::GlobalLock(h);
  if (pDest == nullptr) {
    ::GlobalFree(h);
    return nullptr;
  }
  std::memcpy(pDest, p, n);
  ::GlobalUnlock(h);
  return h;
}

// The bytes of a block (empty for a null or discarded one).
struct LockedBlock {
  // When the handle is null or cannot be locked, p stays null and n stays 0, so readers need to
  // test only n before they touch the bytes.
  explicit LockedBlock(void* h) : hBlock(static_cast<HGLOBAL>(h)) {
    if (hBlock != nullptr && (p = static_cast<const BYTE*>(::GlobalLock(hBlock))) != nullptr)
      n = (DWORD)::GlobalSize(hBlock);
  }
  ~LockedBlock() {
    // Unlocks only what the constructor managed to lock, which keeps the block's lock count
    // balanced.
    if (p != nullptr)
      ::GlobalUnlock(hBlock);
  }
  // A copy would unlock the same block a second time.
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  HGLOBAL hBlock;
  const BYTE* p = nullptr;
  DWORD n = 0;
};

BOOL SameBytes(void* hBlock, const BYTE* p, DWORD n) {
  LockedBlock block(hBlock);
  // Sizes are compared first, so that memcmp stays inside both buffers; two empty sides are equal
  // without their null pointers being read.
  if (block.n != n)
    return FALSE;
  return n == 0 || std::memcmp(block.p, p, n) == 0;
}

}  // namespace

void CGXPrintDeviceImp::MakeApplicationPrinter(CGXPrintDevice* pDevice) {
  CWinApp* pApp = AfxGetApp();
  if (pDevice == nullptr || pApp == nullptr)
    return;
  void* hNames;
  void* hMode;
  GetDeviceHandles(pDevice, &hNames, &hMode);
  // The application keeps the handles it is given and frees them later, so it gets the copies from
  // GetDeviceHandles and not the device's own blocks.
  pApp->SelectPrinter(hNames, hMode, TRUE);
}

INT_PTR CGXPrintDeviceImp::DoPrintDialog(CGXPrintDevice* pDevice, CPrintDialog* pDialog) {
  // Without a device the dialog's handles are left alone and stay with the caller; the clean-up
  // below applies only to the copies made here.
  if (pDevice == nullptr)
    return pDialog->DoModal();
  HCURSOR hOld = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  // Must come before GetDeviceHandles, which gives two nulls for a device that holds no blocks.
  pDevice->EnsureDevice();
  void* hNames;
  void* hMode;
  GetDeviceHandles(pDevice, &hNames, &hMode);
  // The dialog works on copies, so whatever it does to them before a Cancel does not reach the
  // device.
  pDialog->m_pd.hDevNames = hNames;
  pDialog->m_pd.hDevMode = hMode;
  ::SetCursor(hOld);
  const INT_PTR nResult = pDialog->DoModal();
  // SetDeviceHandles copies the bytes, so the dialog's blocks are still to be freed after an OK as
  // well as after a Cancel.
  if (nResult == IDOK)
    SetDeviceHandles(pDevice, pDialog->m_pd.hDevNames, pDialog->m_pd.hDevMode);
  // The dialog may have replaced the blocks it was given; whichever it holds now are ours to free.
  if (pDialog->m_pd.hDevNames != nullptr)
    ::GlobalFree(pDialog->m_pd.hDevNames);
  if (pDialog->m_pd.hDevMode != nullptr)
    ::GlobalFree(pDialog->m_pd.hDevMode);
  // The dialog object outlives this call and must not keep handles to freed blocks.
  pDialog->m_pd.hDevNames = pDialog->m_pd.hDevMode = nullptr;
  return nResult;
}

BOOL CGXPrintDeviceImp::DoPreparePrinting(CGXPrintDevice* pDevice, CView* pView, CPrintInfo* pInfo) {
  if (pDevice == nullptr)
    return pView->DoPreparePrinting(pInfo);
  HCURSOR hOld = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  pDevice->EnsureDevice();
  // Has to happen before the view prepares, because the framework takes the printer it offers from
  // the application.
  MakeApplicationPrinter(pDevice);
  ::SetCursor(hOld);
  // On a cancelled or failed preparation the device keeps the printer it had.
  if (!pView->DoPreparePrinting(pInfo))
    return FALSE;
  const PRINTDLGA& pd = pInfo->m_pPD->m_pd;
  // An unchanged choice leaves the device's blocks in place. The handles compared here stay with
  // the framework's print dialog, so they are not freed, unlike those in DoPrintDialog.
  if (!IsSameDevice(pDevice, pd.hDevNames, pd.hDevMode))
    SetDeviceHandles(pDevice, pd.hDevNames, pd.hDevMode);
  return TRUE;
}

void CGXPrintDeviceImp::SetDeviceHandles(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode) {
  if (pDevice == nullptr)
    return;
  // The handles may be the device's own: copy their bytes before the old blocks go.
  std::unique_ptr<BYTE[]> names, mode;
  DWORD nNames = 0, nMode = 0;
  {
    // The inner scope ends both locks before SetDeviceBytes frees the device's old blocks, which
    // may be these very ones. A null handle gives 0 bytes and so empties that block of the device.
    LockedBlock n(hDevNames), m(hDevMode);
    if (n.n != 0) {
      names.reset(new BYTE[n.n]);
      std::memcpy(names.get(), n.p, n.n);
      nNames = n.n;
    }
    if (m.n != 0) {
      mode.reset(new BYTE[m.n]);
      std::memcpy(mode.get(), m.p, m.n);
      nMode = m.n;
    }
  }
  SetDeviceBytes(pDevice, names.get(), nNames, mode.get(), nMode);
}

void CGXPrintDeviceImp::SetDeviceBytes(CGXPrintDevice* pDevice, const BYTE* pNames, DWORD nNames,
                                       const BYTE* pMode, DWORD nMode) {
  if (pDevice == nullptr)
    return;
  // The old blocks go first, so pNames and pMode must not point into them; SetDeviceHandles passes
  // heap copies for that reason.
  pDevice->FreeDevice();
  pDevice->m_hDevNames = CopyToBlock(pNames, nNames);
  pDevice->m_hDevMode = CopyToBlock(pMode, nMode);
  // A null handle counts as a failure only when there were bytes to copy; with a size of 0 it just
  // means that the device has no such block.
  if ((nNames != 0 && pNames != nullptr && pDevice->m_hDevNames == nullptr) ||
      (nMode != 0 && pMode != nullptr && pDevice->m_hDevMode == nullptr))
    AfxThrowMemoryException();
}

void CGXPrintDeviceImp::ResetDevice(CGXPrintDevice* pDevice) {
  if (pDevice == nullptr)
    return;
  pDevice->ResetDevice();
  if (pDevice->m_hDevNames != nullptr)
    ::GlobalFree(pDevice->m_hDevNames);
  if (pDevice->m_hDevMode != nullptr)
    ::GlobalFree(pDevice->m_hDevMode);
  // Null handles are how GetDeviceHandles recognises a device without a printer.
  pDevice->m_hDevNames = pDevice->m_hDevMode = nullptr;
}

void CGXPrintDeviceImp::GetDeviceBytes(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode, BYTE** ppNames,
                                       DWORD* pnNames, BYTE** ppMode, DWORD* pnMode) {
  (void)pDevice;
  // Reads the handles passed in, not those of the device. The caller owns the arrays and releases
  // them with delete[]; a null or empty block gives null and 0.
  auto copy = [](void* h, BYTE** pp, DWORD* pn) {
    *pp = nullptr;
    *pn = 0;
    LockedBlock block(h);
    if (block.n == 0)
      return;
    *pp = new BYTE[block.n];
    std::memcpy(*pp, block.p, block.n);
    *pn = block.n;
  };
  copy(hDevNames, ppNames, pnNames);
  copy(hDevMode, ppMode, pnMode);
}

void CGXPrintDeviceImp::SetDefaultPrinter(CGXPrintDevice* pDevice) {
  if (pDevice == nullptr)
    return;
  CPrintDialog dialog(TRUE, kDefaultPrinterFlags);
  // Fetches the default printer's blocks without showing a dialog; if that fails, the device is
  // left as it was.
  if (!dialog.GetDefaults())
    return;
  if (dialog.m_pd.hDevMode != nullptr) {
    // Set in the dialog's block before SetDeviceHandles copies it, so that the device's copy
    // carries the value.
    if (DEVMODEA* pMode = static_cast<DEVMODEA*>(::GlobalLock(dialog.m_pd.hDevMode))) {
      pMode->dmTTOption = 1;
      ::GlobalUnlock(dialog.m_pd.hDevMode);
    }
  }
  // Device names are required: a mode block alone does not replace the device's printer.
  if (dialog.m_pd.hDevNames != nullptr)
    SetDeviceHandles(pDevice, dialog.m_pd.hDevNames, dialog.m_pd.hDevMode);
  // The dialog's blocks are the caller's; the device keeps copies.
  if (dialog.m_pd.hDevNames != nullptr)
    ::GlobalFree(dialog.m_pd.hDevNames);
  if (dialog.m_pd.hDevMode != nullptr)
    ::GlobalFree(dialog.m_pd.hDevMode);
  dialog.m_pd.hDevNames = dialog.m_pd.hDevMode = nullptr;
}

void* CGXPrintDeviceImp::GetPrinterDC(CGXPrintDevice* pDevice) {
  if (pDevice == nullptr)
    return nullptr;
  // The context is created on first use and kept in the device until ReleasePrinterDC, so callers
  // must not delete it. A failed creation leaves null, and the next call tries again.
  if (pDevice->m_hPrinterDC == nullptr) {
    pDevice->EnsureDevice();
    LockedBlock names(pDevice->m_hDevNames), mode(pDevice->m_hDevMode);
    // The offsets can be read only when the whole DEVNAMES header lies in the block.
    if (names.n < sizeof(DEVNAMES))
      return nullptr;
    const DEVNAMES* pNames = reinterpret_cast<const DEVNAMES*>(names.p);
    // The offsets come from a stored layout too: each name must end inside the block.
    auto name = [&](WORD nOffset) -> CString {
      // In a block of 40 bytes, offset 40 is refused, and offset 30 is accepted only if one of the
      // last 10 bytes is zero.
      if (nOffset >= names.n || std::memchr(names.p + nOffset, 0, names.n - nOffset) == nullptr)
        return CString();
      return CString(reinterpret_cast<const char*>(names.p + nOffset));
    };
    const CString sDriver = name(pNames->wDriverOffset), sDevice = name(pNames->wDeviceOffset);
    // dmSize and dmDriverExtra lie before dmFields, so a block that reaches this far is long
    // enough for the check that follows.
    const DEVMODEA* pMode =
        mode.n >= offsetof(DEVMODEA, dmFields) ? reinterpret_cast<const DEVMODEA*>(mode.p) : nullptr;
    // A mode that claims more bytes than the block holds is dropped: 156 + 100 = 256 does not fit
    // in 200. The context then gets the driver's default settings.
    if (pMode != nullptr && (DWORD)pMode->dmSize + pMode->dmDriverExtra > mode.n)
      pMode = nullptr;
    if (!sDevice.IsEmpty())
      pDevice->m_hPrinterDC = ::CreateDCA(sDriver.IsEmpty() ? nullptr : (LPCSTR)sDriver, sDevice, nullptr, pMode);
  }
  return pDevice->m_hPrinterDC;
}

void CGXPrintDeviceImp::ReleasePrinterDC(CGXPrintDevice* pDevice) {
  if (pDevice == nullptr || pDevice->m_hPrinterDC == nullptr)
    return;
  ::DeleteDC(static_cast<HDC>(pDevice->m_hPrinterDC));
  // Makes the next GetPrinterDC create a new context.
  pDevice->m_hPrinterDC = nullptr;
}

void CGXPrintDeviceImp::GetDeviceHandles(CGXPrintDevice* pDevice, void** phDevNames, void** phDevMode) {
  *phDevNames = *phDevMode = nullptr;
  if (pDevice == nullptr || (pDevice->m_hDevNames == nullptr && pDevice->m_hDevMode == nullptr))
    return;
  LockedBlock names(pDevice->m_hDevNames), mode(pDevice->m_hDevMode);
  HGLOBAL hNames = CopyToBlock(names.p, names.n);
  HGLOBAL hMode = CopyToBlock(mode.p, mode.n);
  // Both copies succeed or neither is handed out: the one that was made is freed before the
  // exception, and the caller's handles are still null.
  if ((names.n != 0 && hNames == nullptr) || (mode.n != 0 && hMode == nullptr)) {
    if (hNames != nullptr)
      ::GlobalFree(hNames);
    if (hMode != nullptr)
      ::GlobalFree(hMode);
    AfxThrowMemoryException();
  }
  *phDevNames = hNames;
  *phDevMode = hMode;
}

BOOL CGXPrintDeviceImp::IsSameDevice(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode) {
  LockedBlock names(hDevNames), mode(hDevMode);
  return IsSameDeviceBytes(pDevice, names.p, names.n, mode.p, mode.n);
}

BOOL CGXPrintDeviceImp::IsSameDeviceBytes(CGXPrintDevice* pDevice, const BYTE* pNames, DWORD nNames,
                                          const BYTE* pMode, DWORD nMode) {
  if (pDevice == nullptr)
    return FALSE;
  // A null pointer counts as size 0 whatever length came with it, and so matches only an absent or
  // empty block.
  return SameBytes(pDevice->m_hDevNames, pNames, pNames != nullptr ? nNames : 0) &&
         SameBytes(pDevice->m_hDevMode, pMode, pMode != nullptr ? nMode : 0);
}

void InstallPrintDeviceImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // A repeated call keeps the object already installed.
  if (pState->m_pPrintDeviceImp != nullptr)
    return;
  pState->m_pPrintDeviceImp = new CGXPrintDeviceImp;
  pState->AddAppAutoDelete(pState->m_pPrintDeviceImp);
}
