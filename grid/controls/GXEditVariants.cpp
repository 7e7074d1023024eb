// The password, scroll-bar, hot-spot and spin cells.
#include "GXEditVariants.h"

#include "GXStylesMap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Adapts the edit cell in four ways, mostly by overriding steps of its layout, drawing and input.
// The password cell swaps its text for mask characters at the points where it is shown. The
// hot-spot and spin cells narrow the text area and place child buttons in the strip this frees. A
// press on a spin cell first reads the bounds from the style; the button click then steps the text
// with those bounds and marks it modified.
const GXCONTROLCLASS CGXPasswordControl::classCGXPasswordControl = {"CGXPasswordControl",
                                                                     &CGXEditControl::classCGXEditControl};
const GXCONTROLCLASS CGXVScrollEdit::classCGXVScrollEdit = {"CGXVScrollEdit", &CGXEditControl::classCGXEditControl};
const GXCONTROLCLASS CGXHotSpotEdit::classCGXHotSpotEdit = {"CGXHotSpotEdit", &CGXEditControl::classCGXEditControl};
const GXCONTROLCLASS CGXSpinEdit::classCGXSpinEdit = {"CGXSpinEdit", &CGXEditControl::classCGXEditControl};

// --- password --------------------------------------------------------------------------------------

BOOL CGXPasswordControl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue,
                                        const CGXStyle& style) {
  const BOOL b = CGXEditControl::GetControlText(s, nRow, nCol, pszValue, style);
  // The mask has one character per character of the control text, so "abc" comes out as "***".
  if (m_bMaskText)
    s = CString(m_chPasswordChar, s.GetLength());
  return b;
}

CString CGXPasswordControl::EditTextForValue(LPCTSTR pszValue) {
  // While the flag is off, GetControlText and GetShownText give the plain text, so the edit text
  // is not built from mask characters. Afterwards the flag is set to TRUE whatever it was before.
  m_bMaskText = FALSE;
  const CString s = CGXEditControl::EditTextForValue(pszValue);
  m_bMaskText = TRUE;
  return s;
}

void CGXPasswordControl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                              const CGXStyle& style) {
  if (!m_bActive || !IsInit(nRow, nCol) || m_pEditWnd != nullptr) {
    CGXEditControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  // The edit shows the password character for every character it holds.
  const CString sReal = m_sText;
  // The base class draws from m_sText, so the mask takes its place for this one call. The real
  // text must be put back straight after, or the mask itself would be edited and stored.
  m_sText = CString(m_chPasswordChar, sReal.GetLength());
  CGXEditControl::Draw(surface, rect, nRow, nCol, style);
  m_sText = sReal;
}

// Gives no text and FALSE whatever is selected, so a caller gets neither the password nor its
// mask.
BOOL CGXPasswordControl::GetSelectedText(CString& s) {
  s.Empty();
  return FALSE;
}

// --- hot spot --------------------------------------------------------------------------------------

CGXHotSpotEdit::CGXHotSpotEdit(CGXGridCore* pGrid, UINT nID)
    : CGXEditControl(pGrid, nID), m_pHotSpotButton(new CGXHotSpotButton(this)) {
  AddChild(m_pHotSpotButton);
}

CRect CGXHotSpotEdit::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect r = CGXStatic::GetCellRect(nRow, nCol, pRect, pStyle);
  // The 13 taken off here must match the 13 that AddBorders adds, or a cell sized to its text
  // would come out too narrow or too wide.
  r.right -= 13;
  return r;
}

CSize CGXHotSpotEdit::AddBorders(CSize size, const CGXStyle& style) {
  return CGXStatic::AddBorders(CSize(size.cx + 13, size.cy), style);
}

void CGXHotSpotEdit::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  (void)nRow, (void)nCol;
  // In a cell from (0, 0) to (100, 20) the button is (86, 0, 99, 13), then moves down one to (86,
  // 1, 99, 14). A smaller cell clips it, and it moves only if a row is left below it.
  CRect button(rect.right - 14, rect.top, rect.right - 1, rect.top + 13);
  button.IntersectRect(button, rect);
  if (button.Height() < rect.Height() - 1)
    button.OffsetRect(0, 1);
  m_pHotSpotButton->SetRect(button);
}

void CGXHotSpotEdit::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXEditControl::Init(nRow, nCol);
  m_pHotSpotButton->Refresh();
}

// --- spin ------------------------------------------------------------------------------------------

GXSPINBOUNDS GXReadSpinBounds(const CGXStyle& style) {
  auto text = [&style](WORD nId) {
    return style.HasUserAttribute(nId) ? style.GetCustomAttr(nId).GetValue() : CString();
  };
  GXSPINBOUNDS b;
  const CString sMin = text(GX_IDS_UA_SPINBOUND_MIN), sMax = text(GX_IDS_UA_SPINBOUND_MAX);
  const CString sStart = text(GX_IDS_UA_SPINSTART);
  b.bMin = !sMin.IsEmpty();
  b.nMin = std::strtol(sMin, nullptr, 10);
  b.bMax = !sMax.IsEmpty();
  b.nMax = std::strtol(sMax, nullptr, 10);
  b.bWrap = std::atoi(text(GX_IDS_UA_SPINBOUND_WRAP)) != 0;
  b.bStart = !sStart.IsEmpty();
  b.nStart = std::strtol(sStart, nullptr, 10);
  return b;
}

long GXSpinStep(const CString& sText, BOOL bUp, const GXSPINBOUNDS& b) {
  long n;
  // An empty text takes the start value itself, without a step. With no start value it counts as
  // 0, so up gives 1.
  if (b.bStart && sText.IsEmpty()) {
    n = b.nStart;
  } else {
    n = std::strtol(sText, nullptr, 10);
    // At the ends of the number range a step has nowhere to go.
    if (bUp) {
      // With bounds 1 to 10, up from 10 gives 1 if wrapping is on and stays at 10 if not. Wrapping
      // needs the opposite bound, since that is where it lands.
      if ((!b.bMax || n < b.nMax) && n < LONG_MAX)
        n = n + 1;
      else if (b.bWrap && b.bMin)
        n = b.nMin;
    } else {
      if ((!b.bMin || n > b.nMin) && n > LONG_MIN)
        n = n - 1;
      else if (b.bWrap && b.bMax)
        n = b.nMax;
    }
  }
  // Brings a start value or typed number outside the bounds back in: with a maximum of 10, down
  // from 50 gives 49 and then 10. The maximum is applied last, so it wins if the two bounds cross.
  if (b.bMin && n < b.nMin)
    n = b.nMin;
  if (b.bMax && n > b.nMax)
    n = b.nMax;
  return n;
}

CGXSpinEdit::CGXSpinEdit(CGXGridCore* pGrid, UINT nID)
    : CGXEditControl(pGrid, nID), m_pUpButton(new CGXUpArrowButton(this)), m_pDownButton(new CGXDownArrowButton(this)) {
  AddChild(m_pUpButton);
  AddChild(m_pDownButton);
}

CRect CGXSpinEdit::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect r = CGXStatic::GetCellRect(nRow, nCol, pRect, pStyle);
  r.right -= 14;
  return r;
}

CSize CGXSpinEdit::AddBorders(CSize size, const CGXStyle& style) {
  return CGXStatic::AddBorders(CSize(size.cx + 14, size.cy), style);
}

void CGXSpinEdit::InitChildren(ROWCOL nRow, ROWCOL nCol, const CRect& rect) {
  (void)nRow, (void)nCol;
  CRect column(rect.right - 15, rect.top + 1, rect.right - 1, rect.bottom - 1);
  column.IntersectRect(column, rect);
  // An odd height gives the extra row to the down button: a column from 1 to 20 splits at 10, into
  // 9 and 10 rows.
  const int nMiddle = column.top + column.Height() / 2;
  m_pUpButton->SetRect(CRect(column.left, column.top, column.right, nMiddle));
  m_pDownButton->SetRect(CRect(column.left, nMiddle, column.right, column.bottom));
}

void CGXSpinEdit::Init(ROWCOL nRow, ROWCOL nCol) {
  CGXEditControl::Init(nRow, nCol);
  m_pUpButton->Refresh();
  m_pDownButton->Refresh();
  // Drops the cached style and loads it again, so that it belongs to the cell just set.
  FreeStyle(FALSE);
  LoadStyle();
}

BOOL CGXSpinEdit::LButtonDown(UINT nFlags, CPoint point) {
  // Read before the base class handles the press, because OnClickedButton steps with m_bounds. If
  // no style loads, the earlier bounds stay.
  if (LoadStyle() != nullptr)
    m_bounds = GXReadSpinBounds(*CachedStyle());
  return CGXEditControl::LButtonDown(nFlags, point);
}

BOOL CGXSpinEdit::OnClickedButton(CGXChild* pChild) {
  const BOOL bWasActive = m_bActive;
  // A click on an inactive cell must first be allowed to start editing; a refusal ends here with
  // the value unchanged.
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
  }
  if (!IsReadOnly() && (pChild == m_pUpButton || pChild == m_pDownButton)) {
    CString s;
    s.Format("%ld", GXSpinStep(m_sText, pChild == m_pUpButton, m_bounds));
    // The text is set directly, so the modified mark and the notice to the grid have to follow
    // here. The number is written afresh: "007" stepped up becomes "8".
    m_sText = s;
    SetModify(TRUE);
    NotifyChanged();
    SetSel(0, -1);
  }
  (void)bWasActive;
  Refresh();
  return CGXControl::OnClickedButton(pChild);
}

void CGXSpinEdit::AddUserAttributes(CGXStylesMap* pStylesMap) {
  CGXStyle spin;
  spin.SetControl(52519);
  pStylesMap->AddUserAttribute(GX_IDS_UA_SPINBOUND_MIN, &spin);
  pStylesMap->AddUserAttribute(GX_IDS_UA_SPINBOUND_MAX, &spin);
  // Wrapping gets a control of its own because it is read as a flag, zero or not, while the other
  // three are numbers.
  CGXStyle check;
  check.SetControl(52523);
  pStylesMap->AddUserAttribute(GX_IDS_UA_SPINBOUND_WRAP, &check);
  pStylesMap->AddUserAttribute(GX_IDS_UA_SPINSTART, &spin);
}
