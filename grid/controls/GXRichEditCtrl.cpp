// The rich edit cell.
#include "GXRichEditCtrl.h"

#include <windows.h>
#include <richedit.h>

#include "GXGridParam.h"
#include "GXGridState.h"
#include "GXProperties.h"
#include "GXGridWnd.h"
#include "GXRichText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

const GXCONTROLCLASS CGXRichEditCtrl::classCGXRichEditCtrl = {"CGXRichEditCtrl", &CGXStatic::classCGXStatic};

namespace {

HWND H(void* p) { return static_cast<HWND>(p); }

HWND GridHwnd(CGXGridCore* pGrid) { return H(GXGridHwnd(pGrid)); }

// The grid window hands a child's notifications back to it in this form.
const UINT kReflectedNotify = 0x2000 + WM_NOTIFY;

// What the editing window reports and how it edits: changes, the size its text asks for, the
// selection and protected text; words selected whole, scrolled as the caret moves, the selection kept
// and shown without the focus.
const DWORD kEventMask = ENM_CHANGE | ENM_UPDATE | ENM_REQUESTRESIZE | ENM_SELCHANGE | ENM_PROTECTED;
const DWORD kOptions = ECO_AUTOWORDSELECTION | ECO_AUTOVSCROLL | ECO_NOHIDESEL | ECO_SAVESEL;

UINT RtfClipboardFormat() {
  static const UINT s_nFormat = ::RegisterClipboardFormatA("Rich Text Format");
  return s_nFormat;
}

// The grid pastes whole cell styles (its parameter says so); with bOnClipboard, only while the
// clipboard holds them. Then the cell leaves pasting and deleting a cell not being edited to the grid.
BOOL GridPastesStyles(CGXGridCore* pGrid, BOOL bOnClipboard) {
  const CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || !pParam->m_bPasteStyles)
    return FALSE;
  const UINT nStyles = GXGetAppState()->m_nStylesClipboardFormat;
  return !bOnClipboard || (nStyles != 0 && ::IsClipboardFormatAvailable(nStyles));
}

// The margin left of the text (half of it on the right): half the sizing frame, at least 2 pixels.
int Margin() { return std::max(2, ::GetSystemMetrics(SM_CXFRAME) / 2); }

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

// The text of a rich edit window run by run, each in its font and colour, a paragraph a line, aligned
// as its paragraph is: for a rich edit control that renders nothing into a device context (Wine's).
void DrawRuns(HWND hRich, HDC hDC, const CRect& inner, COLORREF rgbAuto) {
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  const LONG nLength = (LONG)::SendMessageA(hRich, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
  if (nLength <= 0)
    return;
  // Character positions count a paragraph's end as one character, as the text of a range does.
  std::string text((size_t)nLength + 1, '\0');
  TEXTRANGEA range{{0, nLength}, &text[0]};
  text.resize((size_t)std::max(0L, (LONG)::SendMessageA(hRich, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
  auto formatAt = [&](LONG nAt) {
    CHARRANGE one{nAt, nAt + 1};
    ::SendMessageA(hRich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    ::SendMessageA(hRich, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
  };
  const int nPxY = ::GetDeviceCaps(hDC, LOGPIXELSY);
  struct Run {
    LONG nFrom, nTo;
    CHARFORMATA cf;
    HFONT hFont;
    SIZE size;
    int nAscent;
  };
  const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
  const HGDIOBJ hOldFont = ::GetCurrentObject(hDC, OBJ_FONT);
  int y = inner.top;
  for (LONG nStart = 0; nStart <= (LONG)text.size() && y < inner.bottom;) {
    LONG nEnd = nStart;
    while (nEnd < (LONG)text.size() && text[(size_t)nEnd] != '\r' && text[(size_t)nEnd] != '\n')
      ++nEnd;
    std::vector<Run> runs;
    for (LONG i = nStart; i < std::max(nEnd, nStart + 1); ++i) {
      const CHARFORMATA cf = formatAt(i);
      if (!runs.empty() && std::memcmp(&runs.back().cf, &cf, sizeof cf) == 0)
        runs.back().nTo = i + 1;
      else
        runs.push_back(Run{i, std::min(i + 1, nEnd), cf, nullptr, {0, 0}, 0});
    }
    int nWidth = 0, nHeight = 0, nAscent = 0;
    for (Run& run : runs) {
      LOGFONTA lf{};
      lf.lfHeight = -::MulDiv(run.cf.yHeight, nPxY, 1440);
      lf.lfWeight = (run.cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (run.cf.dwEffects & CFE_ITALIC) != 0;
      lf.lfUnderline = (run.cf.dwEffects & CFE_UNDERLINE) != 0;
      lf.lfStrikeOut = (run.cf.dwEffects & CFE_STRIKEOUT) != 0;
      lf.lfCharSet = run.cf.bCharSet;
      lf.lfPitchAndFamily = run.cf.bPitchAndFamily;
      std::memcpy(lf.lfFaceName, run.cf.szFaceName, sizeof lf.lfFaceName);
      lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
      run.hFont = ::CreateFontIndirectA(&lf);
      ::SelectObject(hDC, run.hFont);
      TEXTMETRICA tm{};
      ::GetTextMetricsA(hDC, &tm);
      ::GetTextExtentPoint32A(hDC, text.data() + run.nFrom, (int)(run.nTo - run.nFrom), &run.size);
      run.nAscent = tm.tmAscent;
      nWidth += run.size.cx;
      nAscent = std::max(nAscent, (int)tm.tmAscent);
      nHeight = std::max(nHeight, (int)tm.tmHeight);
    }
    CHARRANGE caret{nStart, nStart};
    ::SendMessageA(hRich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    ::SendMessageA(hRich, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    int x = inner.left;
    if (pf.wAlignment == PFA_CENTER)
      x += (inner.Width() - nWidth) / 2;
    else if (pf.wAlignment == PFA_RIGHT)
      x = inner.right - nWidth;
    for (const Run& run : runs) {
      ::SelectObject(hDC, run.hFont);
      ::SetTextColor(hDC, (run.cf.dwEffects & CFE_AUTOCOLOR) ? rgbAuto : run.cf.crTextColor);
      ::TextOutA(hDC, x, y + nAscent - run.nAscent, text.data() + run.nFrom, (int)(run.nTo - run.nFrom));
      x += run.size.cx;
    }
    ::SelectObject(hDC, hOldFont);
    for (const Run& run : runs)
      ::DeleteObject(run.hFont);
    y += nHeight;
    nStart = nEnd + 1;
  }
  ::SetBkMode(hDC, nOldMode);
}

CString PlainText(HWND hWnd) {
  const int n = ::GetWindowTextLengthA(hWnd);
  std::string s((size_t)n + 1, '\0');
  ::GetWindowTextA(hWnd, &s[0], n + 1);
  return CString(s.c_str());
}

// Character positions, as the control counts them (a paragraph's end is one character).
LONG TextLength(HWND hWnd) {
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  return std::max(0L, (LONG)::SendMessageA(hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
}

CString TextRange(HWND hWnd, LONG nFrom, LONG nTo) {
  if (nTo <= nFrom)
    return CString();
  // Room for a double-byte character per character and the terminator.
  std::string buffer((size_t)(nTo - nFrom) * 2 + 1, '\0');
  TEXTRANGEA range{{nFrom, nTo}, &buffer[0]};
  ::SendMessageA(hWnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  return CString(buffer.c_str());
}

// The first match of a text at or after a position, as [nAt, nEnd); FALSE when there is none.
BOOL FindIn(HWND hWnd, LONG nFrom, LPCTSTR pszFind, BOOL bMatchCase, LONG& nAt, LONG& nEnd) {
  FINDTEXTEXA find{};
  find.chrg.cpMin = nFrom;
  find.chrg.cpMax = -1;
  find.lpstrText = pszFind;
  const WPARAM nFlags = FR_DOWN | (bMatchCase ? FR_MATCHCASE : 0);
  nAt = (LONG)::SendMessageA(hWnd, EM_FINDTEXTEX, nFlags, reinterpret_cast<LPARAM>(&find));
  if (nAt < 0)
    return FALSE;
  // Where the control does not say where the match ends, it is as long as the text, in characters.
  nEnd = find.chrgText.cpMax > nAt ? find.chrgText.cpMax
                                   : nAt + std::max(1, ::MultiByteToWideChar(CP_ACP, 0, pszFind, -1, nullptr, 0) - 1);
  return TRUE;
}

// The selection replaced by a text that takes the selection's character format, as typing over it
// does: a replaced bold or coloured word stays bold or coloured. Leaves the caret after the text.
void ReplaceSelKeepingFormat(HWND hWnd, LPCTSTR pszText) {
  CHARRANGE sel{};
  ::SendMessageA(hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  CHARFORMATA chars{};
  chars.cbSize = sizeof chars;
  ::SendMessageA(hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&chars));
  ::SendMessageA(hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pszText));
  CHARRANGE inserted{};
  ::SendMessageA(hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
  inserted.cpMin = std::min(sel.cpMin, sel.cpMax);
  if (inserted.cpMax > inserted.cpMin && chars.dwMask != 0) {
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
    ::SendMessageA(hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&chars));
    inserted.cpMin = inserted.cpMax;
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
  }
}

// Every match from a position on replaced (each keeping its format); the number replaced. Each
// replacement takes at least one character of the text as it was, so the walk ends even when the
// control refuses a change.
int ReplaceEach(HWND hWnd, LONG nFrom, LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase,
                const std::function<void(LPCTSTR)>& replaceSel) {
  int nCount = 0;
  LONG nAt, nEnd;
  for (LONG nLeft = TextLength(hWnd) + 1; nLeft > 0 && FindIn(hWnd, nFrom, pszFind, bMatchCase, nAt, nEnd); --nLeft) {
    CHARRANGE match{nAt, nEnd};
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&match));
    replaceSel(pszReplace);
    CHARRANGE after{};
    ::SendMessageA(hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    nFrom = std::max(after.cpMax, nAt);
    ++nCount;
  }
  return nCount;
}

// Whether the grid keeps a read-only cell (or all of a read-only grid) from being written.
BOOL LockedReadOnly(CGXGridCore* pGrid, const CGXStyle& style) {
  const CGXGridParam* pParam = pGrid->GetParam();
  return pParam != nullptr && pParam->m_bLockReadOnly &&
         (pGrid->IsReadOnly() || (style.GetInclude(CGXStyle::gxReadOnly) && style.GetReadOnly()));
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
  HWND hMeasure = ::CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 30000, 30000, 100, 100, hEdit,
                                    nullptr, hInst, nullptr);
  if (hText == nullptr || hDraw == nullptr || hMeasure == nullptr) {
    GXDestroyCellWindow(hEdit);
    return FALSE;
  }
  m_hWnd = hEdit, m_hText = hText, m_hDraw = hDraw, m_hMeasure = hMeasure;
  for (HWND h : {hEdit, hText, hDraw, hMeasure})
    SetStandardFormat(h);
  return TRUE;
}

// Text that the RTF does not format is in the grid's standard font, plain unless that font says
// otherwise: the control's own default (the system font) is bold where the platform's is.
void CGXRichEditCtrl::SetStandardFormat(void* hWnd) {
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, &m_pGrid->GetStandardStyle());
  chars.dwMask |= CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  ::SendMessageA(H(hWnd), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chars));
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
  m_nInitialRowHeight = m_pGrid->GetRowHeight(nRow);
  m_bNoResize = TRUE;
  // Loading the value is no change the grid hears of; the window reports again once it shows.
  ::SendMessageA(H(m_hWnd), EM_SETEVENTMASK, 0, 0);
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

CRect CGXRichEditCtrl::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect rect = CGXControl::GetCellRect(nRow, nCol, pRect, pStyle);
  rect.left += Margin();
  rect.right -= Margin() / 2;
  return rect;
}

CSize CGXRichEditCtrl::AddBorders(CSize size, const CGXStyle& style) {
  return CGXControl::AddBorders(CSize(size.cx + Margin() + Margin() / 2, size.cy), style);
}

// The hidden measuring window, as wide as the cell's text, says how high its text stands.
CSize CGXRichEditCtrl::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (sValue.IsEmpty() || !CreateWnd())
    return CGXStatic::CalcSize(m, nRow, nCol, style, bHeight);
  CGXCellRange span(nRow, nCol, nRow, nCol);
  CGXCellRange covered;
  if (m_pGrid->GetCoveredCellsRange(nRow, nCol, covered) && covered.IsCellInRange(nRow, nCol))
    span = covered;
  const CRect cell(0, 0, (int)m_pGrid->SumColWidths(span.left, span.right),
                   (int)m_pGrid->SumRowHeights(span.top, span.bottom));
  const CRect inner = GetCellRect(nRow, nCol, &cell, &style);
  HWND hMeasure = H(m_hMeasure);
  ::MoveWindow(hMeasure, 30000, 30000, std::max(1, inner.Width()), std::max(1, inner.Height()), FALSE);
  ::SendMessageA(hMeasure, EM_SETTARGETDEVICE, 0, 0);
  ::SendMessageA(hMeasure, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
  // Laid out in the style's font where the RTF sets none, as it is drawn.
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, &style);
  const std::string sFormat(reinterpret_cast<const char*>(&chars), sizeof chars);
  if (sValue != m_sMeasureHolds || sFormat != m_sMeasureFormat) {
    ::SendMessageA(hMeasure, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chars));
    StreamRtfIn(hMeasure, sValue);
    m_sMeasureHolds = sValue;
    m_sMeasureFormat = sFormat;
  }
  m_bNoResize = FALSE;
  m_bMeasuring = TRUE;
  m_rcRequested = CRect(0, 0, inner.Width(), 0);
  ::SendMessageA(hMeasure, EM_REQUESTRESIZE, 0, 0);
  m_bMeasuring = FALSE;
  return AddBorders(CSize(m_rcRequested.Width(), m_rcRequested.Height() + 1), style);
}

void CGXRichEditCtrl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  DrawBackground(surface, rect, style, TRUE);
  const CRect inner = GetCellRect(nRow, nCol, &rect, &style);
  if (m_bActive && IsInit(nRow, nCol) && m_hWnd != nullptr) {
    HWND h = H(m_hWnd);
    // The options are the window's style bits: read-only is set after them.
    const BOOL bWantReturn = style.GetInclude(CGXStyle::gxAllowEnter) && style.GetAllowEnter();
    ::SendMessageA(h, EM_SETOPTIONS, ECOOP_SET, kOptions | (bWantReturn ? ECO_WANTRETURN : 0));
    ::SendMessageA(h, EM_SETREADONLY, IsReadOnly(), 0);
    ::MoveWindow(h, inner.left, inner.top, inner.Width(), inner.Height(), FALSE);
    const DWORD rgbBack =
        style.GetInclude(CGXStyle::gxInterior) ? style.GetInterior().GetColor() & 0xFFFFFF : 0xFFFFFF;
    ::SendMessageA(h, EM_SETBKGNDCOLOR, 0, rgbBack);
    ::SendMessageA(h, EM_SETTARGETDEVICE, 0, 0);  // wrapped at the window's width
    m_bAutoSize = style.GetInclude(CGXStyle::gxAutoSize) && style.GetAutoSize();
    ::SendMessageA(h, EM_SETEVENTMASK, 0, kEventMask);
    ::SendMessageA(h, EM_EXLIMITTEXT, 0, style.GetInclude(CGXStyle::gxMaxLength) ? style.GetMaxLength() : 0);
    // Taking the focus must not move the caret typed so far.
    CHARRANGE sel{};
    ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    if (!::IsWindowVisible(h)) {
      // Shown for a new editing: from the top of its text, with nothing to undo from before.
      ::SendMessageA(h, EM_SCROLL, SB_PAGEUP, 0);
      ::SendMessageA(h, EM_EMPTYUNDOBUFFER, 0, 0);
    }
    ::ShowWindow(h, SW_SHOWNA);
    if (::GetFocus() == GridHwnd(m_pGrid))
      ::SetFocus(h);
    ::SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    ::InvalidateRect(h, nullptr, TRUE);
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    m_bNoResize = FALSE;
    return;
  }
  auto* pGdi = dynamic_cast<CGXGdiSurface*>(&surface);
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (pGdi == nullptr || sValue.IsEmpty() || inner.Width() < 2 || inner.Height() < 2 || !CreateWnd()) {
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  // The style's font, colour and alignment are the defaults of the RTF's text, as in the editing window.
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, &style);
  const std::string sFormat(reinterpret_cast<const char*>(&chars), sizeof chars);
  if (sValue != m_sDrawHolds || sFormat != m_sDrawFormat) {
    ::SendMessageA(H(m_hDraw), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chars));
    StreamRtfIn(H(m_hDraw), sValue);
    m_sDrawHolds = sValue;
    m_sDrawFormat = sFormat;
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
  // The text the RTF does not colour has the style's colour, on the cell's own background.
  const BOOL bBlackWhite = m_pGrid->IsPrinting() && m_pGrid->GetParam() != nullptr &&
                           m_pGrid->GetParam()->GetProperties() != nullptr &&
                           m_pGrid->GetParam()->GetProperties()->m_bBlackWhite;
  const COLORREF rgbText =
      !bBlackWhite && style.GetInclude(CGXStyle::gxTextColor) ? style.GetTextColor() & 0xFFFFFF : RGB(0, 0, 0);
  ::SetTextColor(hDC, rgbText);
  ::SetBkMode(hDC, TRANSPARENT);
  const LRESULT nRendered = ::SendMessageA(H(m_hDraw), EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&fr));
  ::SendMessageA(H(m_hDraw), EM_FORMATRANGE, FALSE, 0);  // frees the cached rendering data
  if (nRendered <= 0)
    DrawRuns(H(m_hDraw), hDC, inner, rgbText);
  ::RestoreDC(hDC, nSaved);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

// With Ctrl the arrows, Home, End and Enter edit in the window (by words, to the text's ends, a new
// line); Ctrl+C, Ctrl+V and Ctrl+X go to the grid, and the character that follows them copies, pastes
// or cuts through the cell.
BOOL CGXRichEditCtrl::ProcessKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags) {
  m_bNoResize = FALSE;
  HWND h = H(m_hWnd);
  const BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0, bShift = ::GetKeyState(VK_SHIFT) < 0;
  CHARRANGE sel{};
  ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  const BOOL bSelection = sel.cpMin != sel.cpMax;
  const LONG nLength = (LONG)::GetWindowTextLengthA(h);
  const LRESULT nLines = ::SendMessageA(h, EM_GETLINECOUNT, 0, 0);
  BOOL bToGrid = FALSE;
  switch (nKey) {
    case VK_DOWN:
      bToGrid = !bCtrl && ::SendMessageA(h, EM_EXLINEFROMCHAR, 0, sel.cpMax) >= nLines - 1;
      break;
    case VK_UP:
      bToGrid = !bCtrl && ::SendMessageA(h, EM_EXLINEFROMCHAR, 0, sel.cpMin) == 0;
      break;
    case VK_LEFT:
      bToGrid = !bCtrl && sel.cpMin == 0 && sel.cpMax == 0;
      break;
    case VK_RIGHT:
      bToGrid = !bCtrl && sel.cpMax >= nLength;
      break;
    case VK_RETURN:
      bToGrid = !bCtrl && (::GetWindowLongPtrA(h, GWL_STYLE) & ES_WANTRETURN) == 0;
      break;
    case VK_TAB:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
      bToGrid = TRUE;
      break;
    case 'C':
    case 'V':
    case 'X':
      bToGrid = bCtrl;
      break;
    case VK_INSERT:
      if (bShift && !bCtrl) {
        Paste();
        return TRUE;
      }
      if (bCtrl && !bShift && bSelection) {
        Copy();
        return TRUE;
      }
      break;
    case VK_DELETE:
      if (bShift && !bCtrl && bSelection) {
        Cut();
        return TRUE;
      }
      break;
    default:
      bToGrid = GXIsFunctionKey(nKey);
      break;
  }
  return GXKeyDownToGrid(m_pGrid, bToGrid, nKey, nRepCnt, nFlags);
}

BOOL CGXRichEditCtrl::OnWindowMessage(void* hWnd, UINT message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  if (hWnd != m_hWnd)
    return FALSE;
  switch (message) {
    case WM_NOTIFY:
    case kReflectedNotify: {
      // The measuring window (a child) notifies the editing window; the editing window's own
      // notifications come back from the grid.
      const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
      if (pHdr == nullptr || pHdr->code != EN_REQUESTRESIZE)
        return FALSE;
      const CRect rc(reinterpret_cast<const REQRESIZE*>(lParam)->rc);
      if (message == kReflectedNotify)
        OnRequestResize(rc);
      else if (m_bMeasuring && pHdr->hwndFrom == H(m_hMeasure))
        m_rcRequested = rc;
      result = 0;
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      m_bNoResize = TRUE;
      return FALSE;
    case WM_GETDLGCODE:
      // In a dialog too the cell has its arrows, Tab and characters: the grid decides where they go.
      result = GXCallCellWindowDefault(hWnd, message, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTTAB |
               DLGC_WANTCHARS;
      return TRUE;
    case WM_CHAR:
      if (wParam == 3)
        Copy();
      else if (wParam == 0x16)
        Paste();
      else if (wParam == 0x18)
        Cut();
      else if (!OnWindowChar(hWnd, wParam, lParam))
        return FALSE;
      result = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

void CGXRichEditCtrl::OnRequestResize(const CRect& rcRequested) {
  if (m_bNoResize || !m_bInit || !m_bAutoSize || !m_bActive || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
    return;
  const CGXStyle* pStyle = LoadStyle();
  if (pStyle == nullptr)
    return;
  // A cell over several rows grows in its first; the others keep their heights.
  int nOthers = 0;
  CGXCellRange covered;
  if (m_pGrid->GetCoveredCellsRange(m_nRow, m_nCol, covered) && covered.IsCellInRange(m_nRow, m_nCol))
    nOthers = (int)m_pGrid->SumRowHeights(covered.top, covered.bottom) - m_pGrid->GetRowHeight(m_nRow);
  const int nNeed = AddBorders(CSize(rcRequested.Width(), rcRequested.Height()), *pStyle).cy + 1 - nOthers;
  const int nCurrent = m_pGrid->GetRowHeight(m_nRow);
  const int nRoom = m_pGrid->GetGridRect().bottom - m_pGrid->CalcRectFromRowCol(m_nRow, m_nCol).top - nOthers;
  const int nHeight = GXRichEditRowHeight(nNeed, nCurrent, m_nInitialRowHeight, nRoom);
  if (nHeight == nCurrent)
    return;
  m_bNoResize = TRUE;
  m_pGrid->SetRowHeight(m_nRow, m_nRow, nHeight);
  if (nHeight > nCurrent)
    m_pGrid->ScrollCellInView(m_nRow, m_nCol);
  m_bNoResize = FALSE;
}

BOOL CGXRichEditCtrl::ActivateAt(CPoint point) {
  if (m_hWnd == nullptr || !GetCellRect(m_nRow, m_nCol).PtInRect(point) || !BeginEditing())
    return FALSE;
  SetActive(TRUE);
  Refresh();
  HWND hGrid = GridHwnd(m_pGrid);
  ::UpdateWindow(hGrid);
  HWND h = H(m_hWnd);
  ::SendMessageA(h, EM_SETSEL, 0, 0);
  RECT r;
  ::GetWindowRect(h, &r);
  ::MapWindowPoints(nullptr, hGrid, reinterpret_cast<POINT*>(&r), 2);
  const LPARAM at = MAKELPARAM(point.x - r.left, point.y - r.top);
  ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(h, WM_LBUTTONUP, 0, at);
  return TRUE;
}

BOOL CGXRichEditCtrl::LButtonUp(UINT nFlags, CPoint point) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (!m_bInit || m_bActive || pParam == nullptr || (pParam->m_nActivateFlags & (1 | 2 | 4)) == 0 ||
      !ActivateAt(point))
    return CGXStatic::LButtonUp(nFlags, point);
  CGXStatic::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXRichEditCtrl::LButtonDblClk(UINT nFlags, CPoint point) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (!m_bInit || m_bActive || pParam == nullptr || (pParam->m_nActivateFlags & 8) == 0 || !ActivateAt(point))
    return CGXStatic::LButtonDblClk(nFlags, point);
  CGXStatic::LButtonDblClk(nFlags, point);
  return TRUE;
}

// An empty selection copies or cuts the whole text.
BOOL CGXRichEditCtrl::Copy() {
  if (!m_bInit || !m_bActive || m_hWnd == nullptr || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
    return CGXStatic::Copy();
  HWND h = H(m_hWnd);
  CHARRANGE sel{};
  ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  if (sel.cpMin == sel.cpMax)
    ::SendMessageA(h, EM_SETSEL, 0, -1);
  ::SendMessageA(h, WM_COPY, 0, 0);
  ::SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  return TRUE;
}

BOOL CGXRichEditCtrl::Cut() {
  if (!m_bInit || !m_bActive || m_hWnd == nullptr || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
    return CGXStatic::Cut();
  if (IsReadOnly())
    return FALSE;
  HWND h = H(m_hWnd);
  CHARRANGE sel{};
  ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  if (sel.cpMin == sel.cpMax)
    ::SendMessageA(h, EM_SETSEL, 0, -1);
  ::SendMessageA(h, WM_CUT, 0, 0);
  SetModify(TRUE);
  NotifyChanged();
  return TRUE;
}

BOOL CGXRichEditCtrl::CanPaste() {
  if (GridPastesStyles(m_pGrid, TRUE))
    return FALSE;
  if (m_bInit && !IsReadOnly() && ::IsClipboardFormatAvailable(RtfClipboardFormat()))
    return TRUE;
  return CGXStatic::CanPaste();
}

// Formatted text goes into the window, which keeps its formatting; plain text goes in as typed.
BOOL CGXRichEditCtrl::Paste() {
  if (GridPastesStyles(m_pGrid, TRUE))
    return FALSE;
  if (!m_bInit || m_hWnd == nullptr || IsReadOnly() || !::IsClipboardFormatAvailable(RtfClipboardFormat()))
    return CGXStatic::Paste();
  HWND h = H(m_hWnd);
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
    ::SendMessageA(h, EM_SETSEL, 0, -1);
  }
  m_bNoResize = TRUE;
  ::SendMessageA(h, WM_PASTE, 0, 0);
  SetModify(TRUE);
  NotifyChanged();
  Refresh();
  ::UpdateWindow(GridHwnd(m_pGrid));
  ::SendMessageA(h, EM_REQUESTRESIZE, 0, 0);
  return TRUE;
}

// A cell not being edited has no selection: the text becomes its whole value, as RTF.
BOOL CGXRichEditCtrl::ReplaceSel(LPCTSTR pszText) {
  if (pszText == nullptr)
    pszText = "";
  if (!m_bActive || m_hWnd == nullptr) {
    if (!m_bInit || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
      return FALSE;
    return SetControlText(m_nRow, m_nCol, pszText, GX_INVALIDATE);
  }
  if (IsReadOnly())
    return FALSE;
  ReplaceSelKeepingFormat(H(m_hWnd), pszText);
  SetModify(TRUE);
  NotifyChanged();
  return TRUE;
}

BOOL CGXRichEditCtrl::GetSelectedText(CString& s) {
  if (!m_bActive || m_hWnd == nullptr)
    return CGXStatic::GetSelectedText(s);
  HWND h = H(m_hWnd);
  CHARRANGE sel{};
  ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  if (sel.cpMin >= sel.cpMax) {
    s = PlainText(h);
    return FALSE;
  }
  s = TextRange(h, sel.cpMin, sel.cpMax);
  return TRUE;
}

BOOL CGXRichEditCtrl::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                               BOOL bSetCell) {
  // An empty text is found nowhere, so a search for it ends instead of stopping everywhere.
  if (pszFind == nullptr || *pszFind == 0 || !CreateWnd())
    return FALSE;
  LONG nAt, nEnd;
  if (m_bActive && IsInit(nRow, nCol)) {
    // From the selection on; one character further when the selection is a match already passed.
    HWND h = H(m_hWnd);
    CHARRANGE sel{};
    ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    const LONG nFrom = sel.cpMin + (!bCurrentPos && sel.cpMin != sel.cpMax ? 1 : 0);
    if (!FindIn(h, nFrom, pszFind, bMatchCase, nAt, nEnd))
      return FALSE;
    if (bSetCell) {
      m_pGrid->ScrollCellInView(nRow, nCol);
      CHARRANGE match{nAt, nEnd};
      ::SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&match));
    }
    return TRUE;
  }
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (sValue.IsEmpty())
    return FALSE;
  if (sValue != m_sTextHolds) {
    StreamRtfIn(H(m_hText), sValue);
    m_sTextHolds = sValue;
  }
  if (!FindIn(H(m_hText), 0, pszFind, bMatchCase, nAt, nEnd))
    return FALSE;
  if (!bSetCell)
    return TRUE;
  // The cell is edited with the match selected: a replace that follows replaces just the match.
  if (!m_pGrid->IsCurrentCell(nRow, nCol) && !m_pGrid->ChangeCurrentCell(nRow, nCol))
    return TRUE;
  m_pGrid->ScrollCellInView(nRow, nCol);
  if (!IsInit(nRow, nCol) || m_hWnd == nullptr)
    return TRUE;
  if (!m_bActive) {
    SetActive(TRUE);
    Refresh();
  }
  HWND h = H(m_hWnd);
  if (FindIn(h, 0, pszFind, bMatchCase, nAt, nEnd)) {
    CHARRANGE match{nAt, nEnd};
    ::SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&match));
  }
  return TRUE;
}

BOOL CGXRichEditCtrl::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  if (pszFind == nullptr || *pszFind == 0 || !CreateWnd())
    return FALSE;
  if (pszReplace == nullptr)
    pszReplace = "";
  if (m_bActive && IsInit(nRow, nCol)) {
    if (IsReadOnly())
      return FALSE;
    HWND h = H(m_hWnd);
    CHARRANGE sel{};
    ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    return ReplaceEach(h, sel.cpMin, pszFind, pszReplace, bMatchCase, [this](LPCTSTR psz) { ReplaceSel(psz); }) > 0;
  }
  // Another cell: replaced inside its RTF, whose runs keep their formats, and the RTF stored.
  CGXStyle composed;
  const CGXStyle& style = StyleToSearch(nRow, nCol, composed);
  const CString sValue = style.GetInclude(CGXStyle::gxValue) ? style.GetValue() : CString();
  if (sValue.IsEmpty() || LockedReadOnly(m_pGrid, style))
    return FALSE;
  // Laid out in the cell style's font where its RTF sets none, as the cell is edited, so the RTF
  // stored says what the cell showed.
  HWND hText = H(m_hText);
  PARAFORMAT2 para;
  CHARFORMATA chars;
  StyleToFormat(para, chars, &style);
  ::SendMessageA(hText, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chars));
  StreamRtfIn(hText, sValue);
  // No limit of the control's own cuts a replacement short: what the user replaces is replaced whole.
  ::SendMessageA(hText, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  const int nCount = ReplaceEach(hText, 0, pszFind, pszReplace, bMatchCase,
                                 [hText](LPCTSTR psz) { ReplaceSelKeepingFormat(hText, psz); });
  const CString sNew = StreamRtfOut(hText);
  SetStandardFormat(hText);
  m_sTextHolds.Empty();  // streamed again when next asked for
  if (nCount == 0)
    return FALSE;
  return m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sNew, GX_INVALIDATE);
}

BOOL CGXRichEditCtrl::ValidateInsertion(const CString& s) {
  if (!m_bActive || m_hWnd == nullptr)
    return ValidateText(s);
  HWND h = H(m_hWnd);
  CHARRANGE sel{};
  ::SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  return ValidateText(TextRange(h, 0, sel.cpMin) + s + TextRange(h, sel.cpMax, TextLength(h)));
}

BOOL CGXRichEditCtrl::SetControlText(ROWCOL nRow, ROWCOL nCol, const CString& s, UINT nFlags, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  if (LockedReadOnly(m_pGrid, *pStyle))
    return FALSE;
  CString sValue = s;
  if (!ConvertControlTextToValue(sValue, nRow, nCol, pStyle))
    return FALSE;
  return m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sValue, nFlags);
}

BOOL CGXRichEditCtrl::OnWindowChar(void* hWnd, uintptr_t wParam, intptr_t lParam) {
  if (!m_bInit || !m_bActive || (::GetWindowLongPtrA(H(hWnd), GWL_STYLE) & ES_READONLY) != 0 || wParam < 32 ||
      wParam == 127 || wParam > 255) {
    m_input.Reset();
    return FALSE;
  }
  const CString sChar = m_input.Take((unsigned char)wParam, ::IsDBCSLeadByte((BYTE)wParam));
  if (sChar.IsEmpty())
    return TRUE;  // a lead byte: the window has it with its second byte
  if (!ValidateInsertion(sChar)) {
    ReceiveNotice(sChar.GetLength() == 2 ? ((UINT)(BYTE)sChar[0] << 8 | (BYTE)sChar[1]) : (UINT)wParam);
    return TRUE;
  }
  if (sChar.GetLength() == 1)
    return FALSE;
  GXCallCellWindowDefault(hWnd, WM_CHAR, (BYTE)sChar[0], lParam);
  GXCallCellWindowDefault(hWnd, WM_CHAR, (BYTE)sChar[1], lParam);
  return TRUE;
}

BOOL CGXRichEditCtrl::HandleCommand(UINT_PTR wParam, LONG_PTR lParam) {
  if (m_bActive && m_hWnd != nullptr && reinterpret_cast<HWND>(lParam) == H(m_hWnd) && HIWORD(wParam) == EN_CHANGE)
    NotifyChanged();
  return CGXStatic::HandleCommand(wParam, lParam);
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
  if (nChar == VK_DELETE && ::GetKeyState(VK_SHIFT) >= 0 && !GridPastesStyles(m_pGrid, FALSE) && !IsReadOnly() &&
      QueryDeleteContents() && BeginEditing()) {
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
    // Typed while the grid has the focus: the characters go to the end of the text, when they fit.
    HWND h = H(m_hWnd);
    const LONG nLength = TextLength(h);
    ::SendMessageA(h, EM_SETSEL, nLength, nLength);
    const CGXStyle* pStyle = LoadStyle();
    const int nMax = pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxMaxLength) ? pStyle->GetMaxLength() : 0;
    if ((nMax <= 0 || nLength + s.GetLength() <= nMax) && ValidateText(TextRange(h, 0, nLength) + s))
      ReplaceSel(s);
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
