// The window-system half of the grid library's start-up: the clipboard formats, the version, the
// window classes, the system colours, the program's resources and the installed fonts.
#include <windows.h>

#include "GXControlFactory.h"
#include "GXFont.h"
#include "GXDrawingWin.h"
#include "GXGridState.h"
#include "GXTextLayout.h"
#include "GXGridWnd.h"
#include "GXTabWnd.h"

#include "FrameworkWin.h"
#include "WinApp.h"
#include "FrameWnd.h"

#include <cstring>

// The long operations' window-system side (GXLongOperationWin.cpp).
void GXInstallWinLongOperationPlatform();
// The DIB pool's bitmaps (GXDIBPoolWin.cpp).
void GXInstallWinDIBPlatform();

namespace {

DWORD SysColor(int nIndex) {
  return ::GetSysColor(nIndex);
}

const BYTE* FindProgramResource(LPCTSTR pszName, LPCTSTR pszType, UINT* pnSize) {
  HINSTANCE hInst = AfxFindResourceHandle(pszName, pszType);
  HRSRC hRsrc = ::FindResourceA(hInst, pszName, pszType);
  if (hRsrc == nullptr) {
    hInst = ::GetModuleHandleA(nullptr);
    hRsrc = ::FindResourceA(hInst, pszName, pszType);
  }
  if (hRsrc == nullptr)
    return nullptr;
  HGLOBAL hGlobal = ::LoadResource(hInst, hRsrc);
  if (hGlobal == nullptr)
    return nullptr;
  *pnSize = ::SizeofResource(hInst, hRsrc);
  return static_cast<const BYTE*>(::LockResource(hGlobal));
}

// A window of the class "CGXGridWnd" that the library did not create: its first message gives it
// a grid window object, which takes over through its own window procedure.
LRESULT CALLBACK GridWndClassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  GX_ATTACHGRIDWND_PROC pfn = GXGetAttachGridWndProc();
  if (pfn != nullptr) {
    pfn(hWnd);
    WNDPROC pfnNew = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    if (pfnNew != nullptr && pfnNew != &GridWndClassProc)
      return ::CallWindowProcA(pfnNew, hWnd, nMsg, wParam, lParam);
  }
  return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
}

// Registers a class unless a class of that name is already known; TRUE when it is there afterwards.
BOOL RegisterOnce(WNDCLASSA& wc) {
  WNDCLASSA existing;
  if (::GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing))
    return TRUE;
  return ::RegisterClassA(&wc) != 0;
}

void NoteClass(LPCSTR pszName) {
  GX_GRID_STATE* pState = GXGetAppState();
  for (int i = 0; i < pState->m_windowClasses.GetSize(); ++i)
    if (pState->m_windowClasses[i] == pszName)
      return;
  pState->m_windowClasses.Add(pszName);
}

// A copy of a system control class under the library's name, global to the process.
void RegisterCopy(HINSTANCE hInst, LPCSTR pszSystem, LPCSTR pszName) {
  WNDCLASSA wc;
  if (::GetClassInfoA(hInst, pszName, &wc)) {
    NoteClass(pszName);
    return;
  }
  if (!::GetClassInfoA(nullptr, pszSystem, &wc))
    return;
  wc.style |= CS_GLOBALCLASS;
  wc.hInstance = hInst;
  wc.lpszClassName = pszName;
  if (::RegisterClassA(&wc))
    NoteClass(pszName);
}

void RegisterPlain(HINSTANCE hInst, LPCSTR pszName, UINT nStyle) {
  WNDCLASSA wc{};
  wc.style = nStyle;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = hInst;
  wc.lpszClassName = pszName;
  if (RegisterOnce(wc))
    NoteClass(pszName);
}

int CALLBACK EnumFace(const LOGFONTA* plf, const TEXTMETRICA*, DWORD nFontType, LPARAM lParam) {
  const ENUMLOGFONTEXA* pElf = reinterpret_cast<const ENUMLOGFONTEXA*>(plf);
  reinterpret_cast<CGXFaceNameTable*>(lParam)->AddSystemFace(
      plf->lfFaceName, reinterpret_cast<LPCSTR>(pElf->elfScript), plf->lfCharSet, plf->lfPitchAndFamily,
      (BYTE)nFontType);
  return 1;
}

const char* const kGridClasses[] = {"CGXGridWnd", "CGXTabBeam", "CGXTabWnd"};

}  // namespace

void GXRegisterGridWindowClasses(void* hInstance) {
  HINSTANCE hInst = static_cast<HINSTANCE>(hInstance);
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = &GridWndClassProc;
  wc.hInstance = hInst;
  wc.lpszClassName = kGridClasses[0];
  if (!RegisterOnce(wc))
    AfxThrowResourceException();
  NoteClass(kGridClasses[0]);
  // The tab window's classes: a window a dialog template makes gets its object on the first message.
  const WNDPROC tabProcs[] = {&GXTabBeamClassProc, &GXTabWndClassProc};
  for (int i = 0; i < 2; ++i) {
    wc.lpfnWndProc = tabProcs[i];
    wc.lpszClassName = kGridClasses[1 + i];
    if (!RegisterOnce(wc))
      AfxThrowResourceException();
    NoteClass(kGridClasses[1 + i]);
  }
}

void GXUnregisterGridWindowClasses(void* hInstance) {
  for (LPCSTR pszName : kGridClasses)
    ::UnregisterClassA(pszName, static_cast<HINSTANCE>(hInstance));
}

namespace {

// The system-coloured bitmaps of the colour table, made again in the current colours; the old ones
// are freed here and, at exit, by the holder below.
struct SysColorBitmaps {
  ~SysColorBitmaps() { Free(GXGetSysColorState()); }
  static void Free(GX_SYSCOLOR_STATE* pState) {
    for (UINT_PTR* p : {&pState->m_hArrowBitmap, &pState->m_hDisabledArrowBitmap}) {
      if (*p != 0)
        ::DeleteObject(reinterpret_cast<HBITMAP>(*p));
      *p = 0;
    }
  }
};

void ReloadSysColorBitmaps(GX_SYSCOLOR_STATE* pState) {
  static SysColorBitmaps s_holder;
  SysColorBitmaps::Free(pState);
  HBITMAP h = nullptr;
  if (LoadSysColorBitmap(h, MAKEINTRESOURCEA(20028)))
    pState->m_hArrowBitmap = reinterpret_cast<UINT_PTR>(h);
  h = nullptr;
  if (LoadSysColorBitmap(h, MAKEINTRESOURCEA(20211)))
    pState->m_hDisabledArrowBitmap = reinterpret_cast<UINT_PTR>(h);
}

}  // namespace

void GXInitWindowSystem(GX_GRID_STATE* pState) {
  HINSTANCE hInst = AfxGetInstanceHandle();
  char szFormat[32];
  wsprintfA(szFormat, "Grid Styles %08x", (unsigned)(UINT_PTR)hInst);
  pState->m_nStylesClipboardFormat = ::RegisterClipboardFormatA(szFormat);
  pState->m_nDirectCopyClipboardFormat = ::RegisterClipboardFormatA("GX_DIRECTCOPY");
  pState->SetVersion(::GetVersion());
  GXSetSysColorProc(&SysColor);
  GXGetSysColorState()->m_hArrowCursor = reinterpret_cast<UINT_PTR>(::LoadCursorA(nullptr, IDC_ARROW));
  // Only once the colour table stands: making the bitmaps reads its colours (the start-up's refresh
  // that follows makes them).
  GXSetSysColorBitmapsProc(&ReloadSysColorBitmaps);
  GXSetFindResourceProc(&FindProgramResource);
  GXInstallWinLongOperationPlatform();
  GXInstallWinDIBPlatform();
  if (GXGetAttachGridWndProc() == nullptr)
    GXSetAttachGridWndProc(&GXAttachGridWndObject);
  if (pState->m_sDragLineWndClass.IsEmpty())
    pState->m_sDragLineWndClass = AfxRegisterWndClass(CS_SAVEBITS);
  if (pState->m_pControlFactory != nullptr)
    pState->m_pControlFactory->RegisterWindowClasses(hInst);
  RegisterCopy(hInst, "edit", "GXEDIT");
  RegisterCopy(hInst, "listbox", "GXLISTBOX");
  RegisterCopy(hInst, "combobox", "GXCOMBOBOX");
  RegisterPlain(hInst, "GXWND", CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  RegisterPlain(hInst, "GXNDBLCLKSWND", CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW);
  RegisterPlain(hInst, "GxMdiFrame", CS_GLOBALCLASS | CS_DBLCLKS);
  // The fill patterns' monochrome bitmaps, shared by every grid's pattern brushes.
  pState->m_patternBitmaps.resize(GX_PATTERN_COUNT);
  for (int i = 0; i < GX_PATTERN_COUNT; ++i)
    pState->m_patternBitmaps[(size_t)i] = reinterpret_cast<UINT_PTR>(GXGetPatternBitmap(i));
}

void GXEnumSystemFaces(CGXFaceNameTable* pTable) {
  HDC hDC = ::CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (hDC == nullptr)
    return;
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  ::EnumFontFamiliesExA(hDC, &lf, reinterpret_cast<FONTENUMPROCA>(&EnumFace), reinterpret_cast<LPARAM>(pTable), 0);
  pTable->m_nLogPixelsY = ::GetDeviceCaps(hDC, LOGPIXELSY);
  pTable->m_nLogPixelsX = ::GetDeviceCaps(hDC, LOGPIXELSX);
  ::DeleteDC(hDC);
}

CView* GetActiveGridView() {
  CFrameWnd* pMain = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (pMain == nullptr)
    return nullptr;
  if (CView* pView = pMain->GetActiveView())
    return pView;
  CFrameWnd* pFrame = pMain->GetActiveFrame();
  return pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
}

CWnd* GetParentOfKind(const CWnd* pWnd, const CRuntimeClass* pClass, BOOL bDirectOnly) {
  if (pWnd == nullptr)
    return nullptr;
  CWnd* pParent = pWnd->GetParent();
  if (bDirectOnly)
    return pParent != nullptr && pParent->IsKindOf(pClass) ? pParent : nullptr;
  for (; pParent != nullptr; pParent = pParent->GetParent()) {
    if (pParent->IsKindOf(pClass))
      return pParent;
    if (pParent->IsIconic())
      return nullptr;
  }
  return nullptr;
}
