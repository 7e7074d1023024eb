// The masked edit cell's platform in the Windows build: its clipboard (the value text of the copied
// positions as the registered format "GX_MASKDATA" beside their shown text as CF_TEXT, each a
// zero-terminated single-byte string in a shared movable global block; a paste takes "GX_MASKDATA",
// then CF_TEXT, then CF_OEMTEXT), the run-time library's multibyte classification and case of
// characters for the edit mask, and a press in the edit window that drags its selection.
// Not for: what the cell does with the texts (GXMaskControl.cpp).
#include "GXMaskControl.h"

#include <mbstring.h>
#include <windows.h>

#include "GXCellWindowWin.h"
#include "GXGridState.h"

namespace {

HWND GridWindow(CGXGridCore* pGrid) { return static_cast<HWND>(GXGridHwnd(pGrid)); }

class CGXWinMaskClipboard : public CGXMaskClipboard {
 public:
  BOOL Put(CGXGridCore* pGrid, const CString& sMaskData, const CString& sText) override {
    if (!::OpenClipboard(GridWindow(pGrid)))
      return FALSE;
    ::EmptyClipboard();
    BOOL bSet = FALSE;
    if (!sMaskData.IsEmpty())
      bSet |= GXPutClipboardString(Format(), sMaskData);
    if (!sText.IsEmpty())
      bSet |= GXPutClipboardString(CF_TEXT, sText);
    ::CloseClipboard();
    return bSet;
  }
  BOOL Get(CGXGridCore* pGrid, CString& s, BOOL& bMaskData) override {
    s.Empty();
    bMaskData = FALSE;
    // A clipboard this program holds open already is read as it is.
    const BOOL bOpened = ::GetOpenClipboardWindow() == nullptr && ::OpenClipboard(GridWindow(pGrid));
    BOOL bFound = GXReadClipboardString(Format(), s);
    bMaskData = bFound;
    if (!bFound)
      bFound = GXReadClipboardString(CF_TEXT, s) || GXReadClipboardString(CF_OEMTEXT, s);
    if (bOpened)
      ::CloseClipboard();
    return bFound;
  }
  BOOL HasMaskData() override { return ::IsClipboardFormatAvailable(Format()); }
  BOOL HasGridStyles() override {
    const UINT nStyles = GXGetAppState()->m_nStylesClipboardFormat;
    return nStyles != 0 && ::IsClipboardFormatAvailable(nStyles);
  }

 private:
  static UINT Format() {
    static const UINT s_nFormat = ::RegisterClipboardFormatA("GX_MASKDATA");
    return s_nFormat;
  }
};

BOOL MbIsDigit(UINT nCode) { return _ismbcdigit(nCode) != 0; }
BOOL MbIsAlpha(UINT nCode) { return _ismbcalpha(nCode) != 0; }
UINT MbToLower(UINT nCode) { return _mbctolower(nCode); }
UINT MbToUpper(UINT nCode) { return _mbctoupper(nCode); }

const GXMBCHARPROCS kRuntimeCharProcs = {&MbIsDigit, &MbIsAlpha, &MbToLower, &MbToUpper};

}  // namespace

BOOL CGXMaskControl::HandleCellWindowMessage(UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  HWND hWnd = static_cast<HWND>(GetWnd());
  if (message != WM_LBUTTONDOWN || hWnd == nullptr || !m_bInit || !m_bActive)
    return CGXEditControl::HandleCellWindowMessage(message, wParam, lParam, result);
  DWORD dwStart = 0, dwEnd = 0;
  ::SendMessageA(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
  const int nChar = (int)LOWORD(::SendMessageA(hWnd, EM_CHARFROMPOS, 0, lParam));
  if (dwStart == dwEnd || nChar < (int)dwStart || nChar > (int)dwEnd)
    return FALSE;
  // The selection stays as it is while the grid drags it.
  const ROWCOL nRow = m_nRow, nCol = m_nCol;
  const BOOL bDragged = m_pGrid->StartDragCells(nRow, nCol);
  if (!::IsWindow(hWnd) || !m_bActive || !IsInit(nRow, nCol) || !m_pGrid->IsCurrentCell(nRow, nCol))
    return TRUE;
  if (!bDragged)
    return FALSE;  // an ordinary press: the window places the caret and the mouse selects
  const int p = CaretForClick(m_pEditMask->ByteToPos(nChar));
  SetPosSel(p, p);
  if (CGXEditWindow* pWnd = GetEditWindow())
    pWnd->Update();
  return TRUE;
}

void GXInstallMaskControlPlatform() {
  static CGXWinMaskClipboard s_clipboard;
  GXSetMaskClipboard(&s_clipboard);
  CGXMaskData::SetCharProcs(&kRuntimeCharProcs);
}
