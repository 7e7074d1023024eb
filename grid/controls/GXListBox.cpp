// The list box cell.
#include "GXListBox.h"

#include "GXComboBox.h"

#include <algorithm>

// Keeps the list cell's lines and the chosen index in the control itself: activation fills both
// from the cell's style, keys and clicks move the index, and leaving the cell writes the chosen
// line's text back as the value. The edited cell is painted from this state and other cells from
// their style alone. Painting the edited cell also records the line height, the first line in view
// and its top edge, which paging and the mapping of clicks read afterwards.
const GXCONTROLCLASS CGXListBox::classCGXListBox = {"CGXListBox", &CGXControl::classCGXControl};

namespace {

const UINT kWmKeyDown = 0x100;
const UINT kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28,
           kVkControl = 0x11;

int FindPrefixNoCase(const std::vector<CString>& lines, const CString& s) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].GetLength() >= s.GetLength() && lines[i].Left(s.GetLength()).CompareNoCase(s) == 0)
      return (int)i;
  return -1;
}

// The margin the cell keeps left of its list (half of it on the right): half the sizing frame, at least 2.
const int kFrame = 2;

}  // namespace

int GXListBoxSkipLines(int nLines, int nChosen, int nLineHeight, int nHeight) {
  if (nChosen < 0 || nChosen >= nLines || nLineHeight <= 0)
    return 0;
  const int nFit = std::max(1, nHeight / nLineHeight);
  return std::max(0, nChosen + 1 - nFit);
}

CGXListBox::CGXListBox(CGXGridCore* pGrid, UINT nID) : CGXControl(pGrid), m_nID(nID) {}

void CGXListBox::SetActive(BOOL bActive) {
  // Only the step from inactive to active fills the list. A repeated TRUE must not, or it would
  // throw away the selection the user has moved.
  if (bActive && !m_bActive) {
    m_bActive = TRUE;
    FreeStyle(TRUE);
    LoadStyle();
    FillList();
    return;
  }
  m_bActive = bActive;
}

void CGXListBox::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXControl::Init(nRow, nCol);
  LoadStyle();
  // SetActive is virtual, so a derived cell with a window hides it here as well. The lines stay as
  // they are until the next activation refills them.
  SetActive(FALSE);
  SetModify(FALSE);
}

void CGXListBox::FillList() {
  m_lines.clear();
  // An index into the old lines means nothing in the new ones, so the selection goes before any
  // early return.
  m_nSel = -1;
  if (!m_bInit)
    return;
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  m_lines = GXChoiceListLines(style.GetChoiceList());
  const CString sText = CGXControl::GetControlText(m_nRow, m_nCol, style);
  if (!sText.IsEmpty())
    m_nSel = FindPrefixNoCase(m_lines, sText);
}

void CGXListBox::OnSelChange(int nIndex) {
  // This check keeps m_nSel either -1 or a valid index, which the unchecked accesses to m_lines
  // rely on.
  if (nIndex < -1 || nIndex >= (int)m_lines.size())
    return;
  m_nSel = nIndex;
  if (!IsReadOnly()) {
    SetModify(TRUE);
    NotifyChanged();
  }
}

BOOL CGXListBox::GetCurrentText(CString& s) {
  if (!m_bActive)
    return CGXControl::GetCurrentText(s);
  s = m_nSel >= 0 ? m_lines[(size_t)m_nSel] : CString();
  return TRUE;
}

// A list box has no text of its own to set: the text picks the line it begins, as the list's search does.
BOOL CGXListBox::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  // Activation comes before the search: it fills m_lines, and its own choice of a line would
  // otherwise overwrite the one made below.
  if (!m_bActive)
    SetActive(TRUE);
  if (!ValidateText(s))
    return FALSE;
  m_nSel = FindPrefixNoCase(m_lines, s);
  SetModify(TRUE);
  NotifyChanged();
  return TRUE;
}

// The engine asks for the store only when the cell is modified and clears the mark first.
BOOL CGXListBox::Store() {
  if (!m_bInit)
    return TRUE;
  // Painting marks an edited cell as changed even when it is read-only, so the store has to tell
  // the two apart itself.
  if (IsReadOnly()) {
    // The selection made in a read-only cell is thrown away.
    Init(m_nRow, m_nCol);
    SetModify(FALSE);
    Refresh();
    return TRUE;
  }
  // The text and the active state are taken before SetActive(FALSE), which clears the flag both
  // depend on.
  const CString s = m_bActive && m_nSel >= 0 ? m_lines[(size_t)m_nSel] : CString();
  const BOOL bWasActive = m_bActive;
  SetActive(FALSE);
  if (LoadStyle() == nullptr || !bWasActive)
    return TRUE;
  return m_pGrid->SetValueRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), s, 1);
}

CRect CGXListBox::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect rect = CGXControl::GetCellRect(nRow, nCol, pRect, pStyle);
  rect.left += kFrame;
  rect.right -= kFrame / 2;
  return rect;
}

// Gives back the 3 pixels (2 left, 1 right) that GetCellRect takes off; the two have to change
// together.
CSize CGXListBox::AddBorders(CSize size, const CGXStyle& style) {
  return CGXControl::AddBorders(CSize(size.cx + kFrame + kFrame / 2, size.cy), style);
}

CSize CGXListBox::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  (void)nRow, (void)nCol, (void)bHeight;
  int nWidth = 0, nHeight = 0;
  for (const CString& s : GXChoiceListLines(style.GetChoiceList())) {
    const CSize size = m.GetTextExtent(s, s.GetLength());
    nWidth = std::max(nWidth, (int)size.cx);
    nHeight += size.cy;
  }
  return AddBorders(CSize(nWidth + 4, nHeight + 4), style);
}

void CGXListBox::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  if (rect.Width() < 2 || rect.Height() < 2)
    return;
  // One control paints many cells; the live list belongs just to the cell it is bound to.
  const BOOL bActive = m_bActive && IsInit(nRow, nCol);
  if (bActive)
    // An edited list always counts as changed: leaving the cell stores the selected line.
    SetModify(TRUE);
  if (style.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(style.GetFont(), m_pGrid->GetZoom());
  DWORD rgbText = style.GetInclude(CGXStyle::gxTextColor) ? style.GetTextColor() & 0xFFFFFF : 0;
  DrawBackground(surface, rect, style, bActive);

  std::vector<CString> lines;
  int nChosen = -1;
  if (bActive) {
    lines = m_lines;
    nChosen = m_nSel;
  } else if (style.GetInclude(CGXStyle::gxChoiceList)) {
    lines = GXChoiceListLines(style.GetChoiceList());
    const CString sValue = style.GetInclude(CGXStyle::gxValue) ? CString(style.GetValueRef()) : CString();
    for (size_t i = 0; i < lines.size() && nChosen < 0; ++i)
      if (lines[i] == sValue)
        nChosen = (int)i;
  }
  const CRect r = GetCellRect(nRow, nCol, &rect, &style);
  const GXTEXTMETRICS tm = surface.GetTextMetrics();
  const int h = std::max(1, tm.nHeight + tm.nExternalLeading);
  const int nSkip = GXListBoxSkipLines((int)lines.size(), nChosen, h, rect.Height());
  // Recorded for the edited cell alone, since the paint of another cell would otherwise send
  // clicks to the wrong line.
  if (bActive) {
    m_nLineHeight = h;
    m_nTopLine = nSkip;
    m_nLinesTop = r.top;
  }
  // Each line stands in its box as the style aligns it: left, centred (1) or right (2).
  const UINT nAlign = style.GetInclude(CGXStyle::gxHAlign) ? style.GetHAlignValue() : 0;
  for (int i = nSkip, k = 0; i < (int)lines.size(); ++i, ++k) {
    // From top 100 to bottom 150 with 16-pixel lines, the third ends at 148 and is drawn; the
    // fourth would end at 164 and stops the loop. The test on k lets the first line through in any
    // case.
    if (k > 0 && rect.top + (k + 1) * h > rect.bottom)
      break;
    const CRect box(r.left + 2, r.top + k * h, r.right, rect.top + (k + 1) * h);
    const CString& sLine = lines[(size_t)i];
    const int cx = nAlign == 1 || nAlign == 2 ? (int)surface.GetTextExtent(sLine, sLine.GetLength()).cx : 0;
    const int x = nAlign == 1 ? box.left + (box.Width() - cx) / 2 : nAlign == 2 ? box.right - cx : box.left;
    surface.DrawTextLine(x, box.top, sLine, sLine.GetLength(), rgbText, box);
    if (i == nChosen)
      surface.InvertRect(box);
  }
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXListBox::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  LoadStyle();
  if (nMessage != kWmKeyDown)
    return FALSE;
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    // The key that starts the edit is passed on below as well, so the same press can already move
    // the selection.
    SetActive(TRUE);
  }
  const BOOL bDone = CGXControl::ProcessKeys(nMessage, nChar, nRepCnt, nFlags);
  if (bDone)
    Refresh();
  return bDone;
}

// The keys the list itself takes; the rest (Tab, Enter, Escape, Left, Right, Delete, F-keys and every
// key with Ctrl) go to the grid.
BOOL CGXListBox::KeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bActive || m_pGrid->WndIsKeyDown(kVkControl) || m_lines.empty())
    return FALSE;
  const int nLast = (int)m_lines.size() - 1;
  // Before the first paint of an edit the line height is 0, and a page is then one line.
  const int nPage = std::max(1, m_nLineHeight > 0 ? BoundInnerRect().Height() / m_nLineHeight : 1);
  int n = m_nSel;
  switch (nChar) {
    case kVkUp:
      n = n < 0 ? 0 : std::max(0, n - 1);
      break;
    case kVkDown:
      n = std::min(nLast, n + 1);
      break;
    case kVkPrior:
      n = std::max(0, n - nPage);
      break;
    case kVkNext:
      n = std::min(nLast, std::max(0, n) + nPage);
      break;
    case kVkHome:
      n = 0;
      break;
    case kVkEnd:
      n = nLast;
      break;
    default:
      return FALSE;
  }
  // At either end of the list nothing moves and nothing is marked, yet the key counts as taken and
  // does not reach the grid.
  if (n != m_nSel)
    OnSelChange(n);
  return TRUE;
}

BOOL CGXListBox::ActivateByMouse() {
  if (!m_bInit || !BeginEditing())
    return FALSE;
  SetActive(TRUE);
  Refresh();
  return TRUE;
}

BOOL CGXListBox::LButtonUp(UINT nFlags, CPoint point) {
  // The flags are tested first because ActivateByMouse already starts the edit.
  if ((m_pGrid->GetParam()->m_nActivateFlags & (1 | 2 | 4)) == 0 || !ActivateByMouse())
    return CGXControl::LButtonUp(nFlags, point);
  // The click lands on the line painted under it.
  if (m_nLineHeight > 0 && point.y >= m_nLinesTop) {
    const int n = m_nTopLine + (point.y - m_nLinesTop) / m_nLineHeight;
    if (n < (int)m_lines.size() && n != m_nSel)
      OnSelChange(n);
  }
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXListBox::LButtonDblClk(UINT nFlags, CPoint point) {
  // Unlike a single click, this picks no line: the selection stays the one the cell's text gave.
  if (!m_bActive && (m_pGrid->GetParam()->m_nActivateFlags & 8) != 0 && ActivateByMouse()) {
    CGXControl::LButtonDblClk(nFlags, point);
    return TRUE;
  }
  return CGXControl::LButtonDblClk(nFlags, point);
}
