// The rich edit cell.
#include "GXRichEditCtrl.h"

#include <windows.h>
#include <richedit.h>

#include "GXGridParam.h"
#include "GXGridWnd.h"
#include "GXRichText.h"

#include <algorithm>
#include <cstring>
#include <string>

const GXCONTROLCLASS CGXRichEditCtrl::classCGXRichEditCtrl = {"CGXRichEditCtrl", &CGXStatic::classCGXStatic};

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

HWND GridHwnd(CGXGridCore* pGrid) { return H(GXGridHwnd(pGrid)); }

// Streaming: the reader hands out the rest of a string in pieces; the writer appends.
struct StreamIn {
  const char* p;
  size_t nLeft;
};

DWORD CALLBACK ReadRtf(DWORD_PTR dwCookie, LPBYTE pBuffer, LONG cb, LONG* pcb) {
  auto* pIn = reinterpret_cast<StreamIn*>(dwCookie);
  const size_t n = std::min(pIn->nLeft, (size_t)std::max(cb, 0L));
  std::memcpy(pBuffer, pIn->p, n);
  pIn->p += n;
  pIn->nLeft -= n;
  *pcb = (LONG)n;
  return 0;
}

DWORD CALLBACK WriteRtf(DWORD_PTR dwCookie, LPBYTE pBuffer, LONG cb, LONG* pcb) {
  reinterpret_cast<std::string*>(dwCookie)->append(reinterpret_cast<const char*>(pBuffer), (size_t)std::max(cb, 0L));
  *pcb = cb;
  return 0;
}

// A value without the RTF header (plain text made RTF is a bare group) gets one: the rich edit
// control reads a stream as RTF only from "{\rtf" on.
void StreamRtfIn(HWND hWnd, const CString& sValue) {
  const CString sRtf = sValue.Left(5) == "{\\rtf" ? sValue : CString("{\\rtf1") + sValue + "}";
  StreamIn in{(LPCTSTR)sRtf, (size_t)sRtf.GetLength()};
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&in);
  es.pfnCallback = &ReadRtf;
  ::SendMessageA(hWnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
}

CString StreamRtfOut(HWND hWnd) {
  std::string out;
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
  es.pfnCallback = &WriteRtf;
  ::SendMessageA(hWnd, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&es));
  return CString(out.c_str(), (int)out.size());
}

CString PlainText(HWND hWnd) {
  const int n = ::GetWindowTextLengthA(hWnd);
  std::string s((size_t)n + 1, '\0');
  ::GetWindowTextA(hWnd, &s[0], n + 1);
  return CString(s.c_str());
}

}  // namespace

// The portable records carry the control's own values.
static_assert(GX_CFM_BOLD == CFM_BOLD && GX_CFM_ITALIC == CFM_ITALIC && GX_CFM_UNDERLINE == CFM_UNDERLINE &&
                  GX_CFM_STRIKEOUT == CFM_STRIKEOUT && GX_CFM_FACE == CFM_FACE && GX_CFM_COLOR == CFM_COLOR &&
                  GX_CFM_SIZE == CFM_SIZE && GX_CFE_AUTOCOLOR == CFE_AUTOCOLOR,
              "character format bits");
static_assert(GX_PFM_ALIGNMENT == PFM_ALIGNMENT && GX_PFA_LEFT == PFA_LEFT && GX_PFA_RIGHT == PFA_RIGHT &&
                  GX_PFA_CENTER == PFA_CENTER,
              "paragraph format values");

CGXRichEditCtrl::CGXRichEditCtrl(CGXGridCore* pGrid, UINT nID) : CGXCellWindowControl(pGrid, nID) {}

void CGXRichEditCtrl::StyleToFormat(PARAFORMAT2& para, CHARFORMATA& chars, const CGXStyle* pStyle) {
  GXRICHPARAFORMAT p;
  GXRICHCHARFORMAT c;
  GXStyleToRichFormat(pStyle, p, c);
  std::memset(&para, 0, sizeof para);
  para.cbSize = sizeof para;
  para.dwMask = p.dwMask;
  para.wAlignment = p.wAlignment;
  std::memset(&chars, 0, sizeof chars);
  chars.cbSize = sizeof chars;
  chars.dwMask = c.dwMask;
  chars.dwEffects = c.dwEffects;
  chars.yHeight = c.yHeight;
  chars.crTextColor = c.crTextColor;
  chars.bCharSet = c.bCharSet;
  chars.bPitchAndFamily = c.bPitchAndFamily;
  static_assert(sizeof chars.szFaceName == sizeof c.szFaceName, "LF_FACESIZE");
  std::memcpy(chars.szFaceName, c.szFaceName, sizeof chars.szFaceName);
}

void CGXRichEditCtrl::FormatToStyle(CGXStyle& style, const CHARFORMATA& chars, const PARAFORMAT2& para) {
  GXRICHPARAFORMAT p;
  p.dwMask = para.dwMask;
  p.wAlignment = para.wAlignment;
  GXRICHCHARFORMAT c;
  c.dwMask = chars.dwMask;
  c.dwEffects = chars.dwEffects;
  c.yHeight = chars.yHeight;
  c.crTextColor = chars.crTextColor;
  c.bCharSet = chars.bCharSet;
  c.bPitchAndFamily = chars.bPitchAndFamily;
  std::memcpy(c.szFaceName, chars.szFaceName, sizeof c.szFaceName);
  GXRichFormatToStyle(style, c, p);
}

CGXRichEditCtrl::~CGXRichEditCtrl() = default;

BOOL CGXRichEditCtrl::CreateWnd() {
  if (m_hWnd != nullptr)
    return TRUE;
  static HMODULE s_hRichEdit = ::LoadLibraryA("riched20.dll");
  if (s_hRichEdit == nullptr)
    return FALSE;
  HWND hEdit = H(GXCreateCellWindow(m_pGrid, RICHEDIT_CLASSA, nullptr, ES_MULTILINE | ES_AUTOVSCROLL, m_nID, this));
  if (hEdit == nullptr)
    return FALSE;
  // Off every screen, as children of the editing window.
  HINSTANCE hInst = ::GetModuleHandleA(nullptr);
  HWND hText = ::CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 30000, 30000, 100, 100, hEdit,
                                 nullptr, hInst, nullptr);
  HWND hDraw = ::CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 30000, 30000, 100, 100, hEdit,
                                 nullptr, hInst, nullptr);
  if (hText == nullptr || hDraw == nullptr) {
    GXDestroyCellWindow(hEdit);
    return FALSE;
  }
  m_hWnd = hEdit, m_hText = hText, m_hDraw = hDraw;
  return TRUE;
}

void CGXRichEditCtrl::SetModify(BOOL bModified) {
  m_bModified = bModified;
  if (m_hWnd != nullptr)
    ::SendMessageA(H(m_hWnd), EM_SETMODIFY, bModified, 0);
}

BOOL CGXRichEditCtrl::GetModify() const {
  return m_bModified || (m_hWnd != nullptr && ::SendMessageA(H(m_hWnd), EM_GETMODIFY, 0, 0) != 0);
}

void CGXRichEditCtrl::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXControl::Init(nRow, nCol);
  const BOOL bActive = m_bActive;
  if (!CreateWnd())
    return;
  // The style's font, colour and alignment are the window's defaults; the value's RTF may set its own.
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, LoadStyle());
  ::SendMessageA(H(m_hWnd), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chars));
  SetValue(m_pGrid->GetValueRowCol(nRow, nCol));
  ::SendMessageA(H(m_hWnd), EM_SETSEL, 0, -1);
  // The style's alignment is only the default: a value whose RTF aligns its text keeps that.
  PARAFORMAT2 own{};
  own.cbSize = sizeof own;
  ::SendMessageA(H(m_hWnd), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&own));
  if ((own.dwMask & PFM_ALIGNMENT) == 0 || own.wAlignment == PFA_LEFT)
    ::SendMessageA(H(m_hWnd), EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
  m_bActive = bActive;
  SetModify(FALSE);
}

void CGXRichEditCtrl::SetValue(LPCTSTR pszValue) {
  if (m_hWnd != nullptr)
    StreamRtfIn(H(m_hWnd), pszValue != nullptr ? pszValue : "");
}

BOOL CGXRichEditCtrl::GetValue(CString& s) {
  if (!m_bInit)
    return FALSE;
  if (m_bActive && m_hWnd != nullptr)
    s = StreamRtfOut(H(m_hWnd));
  else
    s = m_pGrid->GetValueRowCol(m_nRow, m_nCol);
  return TRUE;
}

BOOL CGXRichEditCtrl::GetCurrentText(CString& s) {
  s.Empty();
  if (m_bActive && m_hWnd != nullptr) {
    s = PlainText(H(m_hWnd));
    return TRUE;
  }
  if (m_bInit && LoadStyle() != nullptr)
    return GetControlText(s, m_nRow, m_nCol, nullptr, *CachedStyle());
  return FALSE;
}

BOOL CGXRichEditCtrl::SetCurrentText(const CString& s) {
  if (!m_bInit || m_hWnd == nullptr)
    return FALSE;
  if (!m_bActive)
    SetActive(TRUE);
  if (ValidateText(s)) {
    StreamRtfIn(H(m_hWnd), GXPlainTextToRtf(s));
    SetModify(TRUE);
    NotifyChanged();
  }
  return TRUE;
}

BOOL CGXRichEditCtrl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  s.Empty();
  const CString sValue = pszValue != nullptr ? CString(pszValue)
                         : style.GetInclude(CGXStyle::gxValue) ? style.GetValue()
                                                               : CString();
  if (sValue.IsEmpty() || !CreateWnd())
    return FALSE;
  if (sValue != m_sTextHolds) {
    StreamRtfIn(H(m_hText), sValue);
    m_sTextHolds = sValue;
  }
  s = PlainText(H(m_hText));
  return TRUE;
}

// Plain text becomes RTF with its own characters escaped, so "C:\temp" reads back as typed.
BOOL CGXRichEditCtrl::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  const int nMax = pStyle->GetInclude(CGXStyle::gxMaxLength) ? pStyle->GetMaxLength() : 0;
  s = GXPlainTextToRtf(s, nMax);
  return TRUE;
}

void CGXRichEditCtrl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  DrawBackground(surface, rect, style, TRUE);
  const CRect inner = CGXControl::GetCellRect(nRow, nCol, &rect, &style);
  if (m_bActive && IsInit(nRow, nCol) && m_hWnd != nullptr) {
    const BOOL bWantReturn = style.GetInclude(CGXStyle::gxAllowEnter) && style.GetAllowEnter();
    ::SetWindowLongPtrA(H(m_hWnd), GWL_STYLE,
                        (::GetWindowLongPtrA(H(m_hWnd), GWL_STYLE) & ~(LONG_PTR)ES_WANTRETURN) |
                            (bWantReturn ? ES_WANTRETURN : 0));
    ::SendMessageA(H(m_hWnd), EM_SETREADONLY, IsReadOnly(), 0);
    ::MoveWindow(H(m_hWnd), inner.left, inner.top, inner.Width(), inner.Height(), FALSE);
    // Taking the focus must not move the caret typed so far.
    CHARRANGE sel{};
    ::SendMessageA(H(m_hWnd), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    ::ShowWindow(H(m_hWnd), SW_SHOWNA);
    if (::GetFocus() == GridHwnd(m_pGrid))
      ::SetFocus(H(m_hWnd));
    ::SendMessageA(H(m_hWnd), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    ::InvalidateRect(H(m_hWnd), nullptr, TRUE);
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  auto* pGdi = dynamic_cast<CGXGdiSurface*>(&surface);
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (pGdi == nullptr || sValue.IsEmpty() || inner.Width() < 2 || inner.Height() < 2 || !CreateWnd()) {
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  if (sValue != m_sDrawHolds) {
    StreamRtfIn(H(m_hDraw), sValue);
    m_sDrawHolds = sValue;
  }
  // The RTF rendered into the cell's inner rectangle, measured in twips.
  HDC hDC = pGdi->GetHdc();
  const int nPxX = ::GetDeviceCaps(hDC, LOGPIXELSX), nPxY = ::GetDeviceCaps(hDC, LOGPIXELSY);
  auto twipsX = [&](int x) { return ::MulDiv(x, 1440, nPxX); };
  auto twipsY = [&](int y) { return ::MulDiv(y, 1440, nPxY); };
  FORMATRANGE fr{};
  fr.hdc = hDC;
  fr.hdcTarget = hDC;
  // The area reaches down to the window's bottom so that a first line taller than the cell is still
  // laid out; the clip keeps the drawing inside the cell.
  RECT client{};
  ::GetClientRect(GridHwnd(m_pGrid), &client);
  fr.rc = RECT{twipsX(inner.left), twipsY(inner.top), twipsX(inner.right),
               twipsY(std::max((int)client.bottom, (int)inner.bottom))};
  fr.rcPage = RECT{0, 0, twipsX(client.right), twipsY(client.bottom)};
  fr.chrg.cpMin = 0;
  fr.chrg.cpMax = -1;
  const int nSaved = ::SaveDC(hDC);
  ::IntersectClipRect(hDC, inner.left, inner.top, inner.right, inner.bottom);
  const LRESULT nRendered = ::SendMessageA(H(m_hDraw), EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&fr));
  ::SendMessageA(H(m_hDraw), EM_FORMATRANGE, FALSE, 0);  // frees the cached rendering data
  ::RestoreDC(hDC, nSaved);
  // A rich edit control that renders nothing (Wine's does not) leaves the cell its plain text.
  CString sText;
  if (nRendered <= 0 && GetControlText(sText, nRow, nCol, nullptr, style))
    DrawStaticText(surface, rect, sText, style);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXRichEditCtrl::ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) {
  BOOL bToGrid = FALSE;
  HWND h = H(m_hWnd);
  if (::GetKeyState(VK_CONTROL) < 0) {
    bToGrid = nKey != VK_RETURN && nKey != VK_LEFT && nKey != VK_RIGHT && nKey != VK_HOME && nKey != VK_END &&
              nKey != VK_INSERT && nKey != VK_DELETE && nKey != VK_BACK;
  } else {
    CHARRANGE sel{};
    ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    const LONG nLength = (LONG)::GetWindowTextLengthA(h);
    const LRESULT nLines = ::SendMessageA(h, EM_GETLINECOUNT, 0, 0);
    switch (nKey) {
      case VK_DOWN:
        bToGrid = ::SendMessageA(h, EM_EXLINEFROMCHAR, 0, sel.cpMax) >= nLines - 1;
        break;
      case VK_UP:
        bToGrid = ::SendMessageA(h, EM_EXLINEFROMCHAR, 0, sel.cpMin) == 0;
        break;
      case VK_LEFT:
        bToGrid = sel.cpMin == 0 && sel.cpMax == 0;
        break;
      case VK_RIGHT:
        bToGrid = sel.cpMax >= nLength;
        break;
      case VK_RETURN:
        bToGrid = (::GetWindowLongPtrA(h, GWL_STYLE) & ES_WANTRETURN) == 0;
        break;
      case VK_TAB:
      case VK_ESCAPE:
      case VK_PRIOR:
      case VK_NEXT:
        bToGrid = TRUE;
        break;
      default:
        bToGrid = nKey >= VK_F1 && nKey <= VK_F24;
        break;
    }
  }
  if (!bToGrid)
    return FALSE;
  m_pGrid->DispatchGridKeys(GX_WM_KEYDOWN, nKey, nRepCnt, nFlags);
  return TRUE;
}

BOOL CGXRichEditCtrl::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (m_bActive || ::GetKeyState(VK_CONTROL) < 0 || !m_bInit || m_hWnd == nullptr)
    return FALSE;
  if (nChar == VK_HOME || nChar == VK_END) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
    const LPARAM n = nChar == VK_END ? ::GetWindowTextLengthA(H(m_hWnd)) : 0;
    ::SendMessageA(H(m_hWnd), EM_SETSEL, n, n);
    Refresh();
    return TRUE;
  }
  if (nChar == VK_DELETE && ::GetKeyState(VK_SHIFT) >= 0 && !IsReadOnly() && QueryDeleteContents() &&
      BeginEditing()) {
    SetActive(TRUE);
    SetCurrentText("");
    Refresh();
    return TRUE;
  }
  return FALSE;
}

BOOL CGXRichEditCtrl::CharString(const CString& s, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bInit || IsReadOnly() || m_hWnd == nullptr)
    return FALSE;
  if (m_bActive) {
    TypeInto(m_hWnd, s);
    return TRUE;
  }
  // Typing into a cell not being edited starts a new value with the typed text.
  if (!ValidateText(s) || !BeginEditing())
    return FALSE;
  SetActive(TRUE);
  SetCurrentText(s);
  ::SendMessageA(H(m_hWnd), EM_SETSEL, s.GetLength(), s.GetLength());
  Refresh();
  return TRUE;
}

BOOL CGXRichEditCtrl::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                                 const CGXStyle* pCellStyle) {
  if (pStyle == nullptr || nMode == CGXStyle::modeCopy || nMode == CGXStyle::modeDelete || !CreateWnd())
    return CGXControl::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle);
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, pStyle);
  const BOOL bValue = pStyle->GetInclude(CGXStyle::gxValue);
  if (para.dwMask == 0 && chars.dwMask == 0 && !bValue && !pStyle->GetInclude(CGXStyle::gxFont))
    return CGXControl::StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle);
  CGXStyle style(*pStyle);
  const BOOL bEditedHere = m_bActive && IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol);
  auto apply = [&](HWND hWnd) {
    if (para.dwMask != 0)
      ::SendMessageA(hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
    if (chars.dwMask != 0)
      ::SendMessageA(hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&chars));
  };
  if (!bEditedHere || bValue) {
    // All of the value (the new one, else the cell's) takes the formats; its RTF is stored.
    HWND hText = H(m_hText);
    StreamRtfIn(hText, bValue ? pStyle->GetValue() : m_pGrid->GetValueRowCol(nRow, nCol));
    ::SendMessageA(hText, EM_SETSEL, 0, -1);
    apply(hText);
    m_sTextHolds = StreamRtfOut(hText);
    style.SetValue(m_sTextHolds);
  } else {
    apply(H(m_hWnd));
    SetModify(TRUE);
    NotifyChanged();
  }
  // The formatting lives in the RTF: the style keeps none of its own.
  style.SetInclude(CGXStyle::gxHAlign, FALSE);
  style.SetInclude(CGXStyle::gxTextColor, FALSE);
  if (style.GetFontPtr() != nullptr)
    style.SetFont(CGXFont(*style.GetFontPtr()), CGXStyle::modeRemove);
  style.SetInclude(CGXStyle::gxFont, FALSE);
  return CGXControl::StoreStyle(nRow, nCol, &style, nMode, nType, pCellStyle);
}

BOOL CGXRichEditCtrl::ApplyEditedValue(ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle) {
  if (pStyle == nullptr || !CreateWnd())
    return FALSE;
  HWND hWnd = nullptr;
  if (m_bActive && IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol)) {
    hWnd = H(m_hWnd);
  } else if (pStyle->GetInclude(CGXStyle::gxValue)) {
    hWnd = H(m_hText);
    if (pStyle->GetValue() != m_sTextHolds) {
      StreamRtfIn(hWnd, pStyle->GetValue());
      m_sTextHolds = pStyle->GetValue();
    }
    ::SendMessageA(hWnd, EM_SETSEL, 0, -1);
  } else {
    return FALSE;
  }
  CHARFORMATA chars{};
  chars.cbSize = sizeof chars;
  ::SendMessageA(hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&chars));
  PARAFORMAT2 para{};
  para.cbSize = sizeof para;
  ::SendMessageA(hWnd, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
  FormatToStyle(*pStyle, chars, para);
  return (chars.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE | CFM_COLOR)) != 0 ||
         (para.dwMask & PFM_ALIGNMENT) != 0;
}
