// The cell control base's defaults: binding, validation against the cell's minimum and maximum,
// the display text and the stored value, choice lists, the child routing of mouse and keys, and the
// double-byte character accumulation.
// Not for: any control's own look or editing (grid/controls).
#include "GXControl.h"

#include "GXCellTip.h"
#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXStylesMap.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#ifdef FindText
#undef FindText
#endif

// The root of the class records. Its null base ends the walk in IsKindOf.
const GXCONTROLCLASS CGXControl::classCGXControl = {"CGXControl", nullptr};

namespace {

// These are the Windows message numbers. DispatchKeyMessage and HandleGridMessage compare the raw
// numbers they are given with them.
enum : UINT {
  kWmKeyDown = 0x100,
  kWmKeyUp = 0x101,
  kWmChar = 0x102,
  kWmDeadChar = 0x103,
  kWmSysKeyDown = 0x104,
  kWmSysKeyUp = 0x105,
  kWmSysChar = 0x106,
  kWmSysDeadChar = 0x107,
  kWmHScroll = 0x114,
  kWmVScroll = 0x115
};
// The Windows index of the button highlight colour, used for the light edges in Draw3dFrame.
const DWORD kColorBtnHighlight = 20;

// The grid parameter's read-only lock with the grid's or the style's read-only state.
BOOL ReadOnlyFor(CGXGridCore* pGrid, const CGXStyle* pStyle) {
  const CGXGridParam* pParam = pGrid->GetParam();
  // With the lock off nothing is read-only. The command factory turns it off while a command runs,
  // which lets undo write to protected cells.
  if (pParam == nullptr || !pParam->m_bLockReadOnly)
    return FALSE;
  // Either the whole grid is read-only, or the style itself includes the attribute and has it set.
  return pGrid->IsReadOnly() || (pStyle != nullptr && pStyle->GetIncludeBits() != 0 &&
                                 pStyle->GetInclude(CGXStyle::gxReadOnly) && pStyle->GetReadOnly());
}

// The first line of a text and the rest after its break (CR, LF or CR LF); FALSE when nothing is left.
BOOL TakeLine(const char*& p, CString& sLine) {
  // p moves past the line and its break. "a\n\nb" gives "a", an empty line and "b", but "a\n"
  // gives only "a": a break at the very end starts no further line.
  if (p == nullptr || *p == 0)
    return FALSE;
  const char* pStart = p;
  while (*p != 0 && *p != '\r' && *p != '\n')
    ++p;
  sLine = CString(pStart, (int)(p - pStart));
  // Testing CR first and then LF swallows CR LF as one break, while two LF remain two.
  if (*p == '\r')
    ++p;
  if (*p == '\n')
    ++p;
  return TRUE;
}

BOOL EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // The casts matter because tolower is undefined for negative values, which characters above
    // 127 have where char is signed.
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
      return FALSE;
    // Both texts end here, as the characters were just found equal; reading on would run past the
    // terminating zero.
    if (a[i] == 0)
      return TRUE;
  }
  return TRUE;
}

}  // namespace

// --- children --------------------------------------------------------------------------------------

BOOL CGXChild::HasFocus() const { return m_pParent != nullptr && m_pParent->GetFocusChild() == this; }

void CGXChild::Draw(CGXGridSurface& surface, BOOL bActive, const CGXStyle& style) {
  (void)style;
  // A child that does not care about the style overrides only the two-argument form; this one
  // forwards to it.
  Draw(surface, bActive);
}

void CGXChild::Refresh() {
  // A child with an empty rectangle has not been laid out or has no room, so there is nothing to
  // invalidate.
  if (m_pParent != nullptr && !m_rect.IsRectEmpty())
    m_pParent->Grid()->WndInvalidateRect(&m_rect, TRUE);
}

namespace {

// One key message to the handler of its kind, for a cell and for a child of a cell alike; WM_CHAR
// bytes go through the double-byte accumulation first, so a lead byte waits for its trail byte.
template <class T>
BOOL DispatchKeyMessage(T& target, UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags, BOOL& bLeadPending,
                        BYTE& nLeadByte) {
  switch (nMessage) {
    case kWmKeyDown:
      return target.KeyDown(nChar, nRepCnt, nFlags);
    case kWmKeyUp:
      return target.KeyUp(nChar, nRepCnt, nFlags);
    case kWmChar: {
      CString s;
      // There are three outcomes. TRUE with an empty text is a lead byte that waits, reported as
      // handled; TRUE with a text is a complete pair for CharString; FALSE is a single byte, which
      // goes to Char.
      if (CGXControl::AccumulateDoubleByteChar(nChar, s, bLeadPending, nLeadByte))
        return s.IsEmpty() ? TRUE : target.CharString(s, nRepCnt, nFlags);
      return target.Char(nChar, nRepCnt, nFlags);
    }
    case kWmDeadChar:
      return target.DeadChar(nChar, nRepCnt, nFlags);
    case kWmSysKeyDown:
      return target.SysKeyDown(nChar, nRepCnt, nFlags);
    case kWmSysKeyUp:
      return target.SysKeyUp(nChar, nRepCnt, nFlags);
    case kWmSysChar:
      return target.SysChar(nChar, nRepCnt, nFlags);
    case kWmSysDeadChar:
      return target.SysDeadChar(nChar, nRepCnt, nFlags);
    default:
      // Other messages count as not handled, so the caller can pass them on.
      return FALSE;
  }
}

}  // namespace

BOOL CGXChild::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The child passes its own pending state, so a lead byte waiting here does not mix with one
  // waiting in the control.
  return DispatchKeyMessage(*this, nMessage, nChar, nRepCnt, nFlags, m_bLeadPending, m_nLeadByte);
}

// --- construction, class records --------------------------------------------------------------------

CGXControl::~CGXControl() {
  // The control owns its tip, its cached style and every child still in the list. A child taken
  // out with RemoveChild is not deleted here.
  delete m_pCellTip;
  delete m_pStyle;
  if (m_pChildList != nullptr) {
    for (POSITION pos = m_pChildList->GetHeadPosition(); pos != nullptr;)
      delete static_cast<CGXChild*>(m_pChildList->GetNext(pos));
    delete m_pChildList;
  }
}

BOOL CGXControl::IsKindOf(const GXCONTROLCLASS* pClass) const {
  // Walks from the object's own class up to the root. Records also match by name, so a caller may
  // describe a class with a record of its own, as GXEditsBitmapTextAsText does.
  for (const GXCONTROLCLASS* p = GetRuntimeClass(); p != nullptr; p = p->pBase)
    if (p == pClass || std::strcmp(p->pszName, pClass->pszName) == 0)
      return TRUE;
  return FALSE;
}

BOOL GXEditsBitmapTextAsText(const CGXControl* pControl) {
  // Holds nothing but the name, which is enough because IsKindOf compares names. The edit
  // control's real record is not needed here.
  static const GXCONTROLCLASS kEditClass = {"CGXEditControl", nullptr};
  return pControl != nullptr && pControl->IsKindOf(&kEditClass);
}

// --- binding ---------------------------------------------------------------------------------------

// The engine clears the modified mark before it asks for the store, so the store does not ask it again.
BOOL CGXControl::StoreValueText() {
  CString s;
  // TRUE when there is nothing to store, so leaving the cell is not held up.
  if (!m_bInit || LoadStyle() == nullptr || !GetValue(s))
    return TRUE;
  // The text is already copied to s; only then may the cached style it came from be freed. The
  // next LoadStyle composes the style afresh and sees the stored value.
  SetActive(FALSE);
  FreeStyle(TRUE);
  return m_pGrid->SetValueRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol), s, 1);
}

BOOL CGXControl::CancelToStoredValue() {
  const BOOL bHad = GetModify();
  if (m_bInit) {
    // The style holding the edited value is dropped first, so SetValue works on a freshly composed
    // one and puts the grid's stored value into it.
    FreeStyle(FALSE);
    SetValue(m_pGrid->GetValueRowCol(m_nRow, m_nCol));
  }
  SetModify(FALSE);
  // Tells whether there was a change to throw away, as read before the mark was cleared.
  return bHad;
}

CGXStyle* CGXControl::LoadStyle() {
  // The composed style is kept until FreeStyle, so repeated calls are cheap but do not see changes
  // made in the grid meanwhile. An unbound control without a cached style gives null, which
  // callers have to test.
  if (m_pStyle == nullptr && m_bInit) {
    CGXStyle style;
    m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
    m_pStyle = style.Clone();
  }
  return m_pStyle;
}

void CGXControl::FreeStyle(BOOL bNotify) {
  (void)bNotify;  // the engine composes the current cell's style afresh each time; nothing to empty
  delete m_pStyle;
  m_pStyle = nullptr;
}

// The qualified call uses the base's computation even where a derived control has a GetCellRect of
// its own.
CRect CGXControl::BoundInnerRect() { return CGXControl::GetCellRect(m_nRow, m_nCol); }

void CGXControl::Init(ROWCOL nRow, ROWCOL nCol) {
  m_nRow = nRow;
  m_nCol = nCol;
  // Position and flag come first, because the calls below work on the bound cell and LoadStyle
  // composes nothing while m_bInit is off.
  m_bInit = TRUE;
  SetActive(FALSE);
  SetModify(FALSE);
  // The cached style belongs to the cell bound before and would otherwise show that cell's
  // contents here.
  FreeStyle(FALSE);
  SetFocusChild(nullptr);
  InitChildren(nRow, nCol, BoundInnerRect());
  m_pGrid->OnInitCurrentCell(nRow, nCol);
  const CGXGridParam* pParam = m_pGrid->GetParam();
  // Bit 4 starts editing as soon as the cell becomes current, but only when BeginEditing gets the
  // grid's consent.
  if (pParam != nullptr && (pParam->m_nActivateFlags & 4) && BeginEditing())
    SetActive(TRUE);
}

void CGXControl::Reset() {
  Hide();
  SetModify(FALSE);
  SetActive(FALSE);
  FreeStyle(TRUE);
  // Cleared last, so the calls above still find the control bound. Afterwards values, mouse
  // buttons and Refresh are turned away until the next Init.
  m_bInit = FALSE;
}

void CGXControl::Refresh() {
  if (!m_bInit)
    return;
  Hide();
  CRect rect = m_pGrid->CalcRectFromRowCol(m_nRow, m_nCol);
  m_pGrid->WndInvalidateRect(&rect, TRUE);
}

// --- editing and its notifications ------------------------------------------------------------------

BOOL CGXControl::ValidateInput() {
  // Only a modified edit is checked against the limits. In other cases the grid's OnValidateCell
  // alone decides.
  if (IsActive() && GetModify()) {
    CString s;
    GetCurrentText(s);
    // An empty text passes the limits, so a cell can be cleared; ValidateText below still gets to
    // see it.
    if (!s.IsEmpty()) {
      CGXStyle style;
      m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
      const CString sMin = UserAttributeText(style, GX_IDS_UA_VALID_MIN);
      const CString sMax = UserAttributeText(style, GX_IDS_UA_VALID_MAX);
      const double d = std::atof(s);
      // Both limits are inclusive, and an empty one does not apply. With "1" and "10" the text 10
      // passes and 10.5 is refused. atof reads a text without a number as 0, which a minimum of 1
      // refuses.
      if ((!sMin.IsEmpty() && d < std::atof(sMin)) || (!sMax.IsEmpty() && d > std::atof(sMax))) {
        // The cell's own message is set before the refusal, so that it is there when the grid
        // reports the warning.
        m_pGrid->SetWarningText(UserAttributeText(style, GX_IDS_UA_VALID_MSG));
        return FALSE;
      }
    }
    if (!ValidateText(s))
      return FALSE;
  }
  return m_pGrid->OnValidateCell(m_nRow, m_nCol);
}

BOOL CGXControl::BeginEditing() {
  // The grid may refuse. This function does not mark the control active; the caller does that on
  // TRUE, as Init shows.
  if (!m_bInit || !m_pGrid->OnStartEditing(m_nRow, m_nCol))
    return FALSE;
  m_pGrid->ScrollCellInView(m_nRow, m_nCol, GX_UPDATENOW);
  return TRUE;
}

void CGXControl::NotifyChanged() {
  if (GetModify())
    m_pGrid->OnModifyCell(m_nRow, m_nCol);
}

BOOL CGXControl::QueryCancelEditing() { return m_pGrid->OnCancelEditing(m_nRow, m_nCol); }

void CGXControl::NotifyEditingCanceled() { m_pGrid->OnCanceledEditing(m_nRow, m_nCol); }

BOOL CGXControl::NotifyEditingEnded() {
  // The grid is only told; it cannot object, so the result is TRUE.
  m_pGrid->OnEndEditing(m_nRow, m_nCol);
  return TRUE;
}

BOOL CGXControl::NotifyCellLeft(ROWCOL nNewRow, ROWCOL nNewCol) {
  return m_pGrid->OnLeftCell(m_nRow, m_nCol, nNewRow, nNewCol);
}

BOOL CGXControl::QueryDeleteContents() { return m_pGrid->OnDeleteCell(m_nRow, m_nCol); }

// --- geometry --------------------------------------------------------------------------------------

// The engine hands the controls the rectangle inside the cell's grid lines; the rectangle of a cell
// given by row and column is taken from the engine the same way. The content lies inside the style's
// borders and 3-D frame besides, and off the line that ends the frozen rows and columns where that line
// falls on the cell (without grid lines, which would have taken its pixel).
CRect CGXControl::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CRect rect;
  if (pRect != nullptr) {
    rect = *pRect;
  } else {
    // A row or column of -1 stands for no cell, so there is no rectangle to ask the grid for.
    if (nRow == (ROWCOL)-1 || nCol == (ROWCOL)-1)
      return CRect();
    rect = m_pGrid->CalcRectFromRowCol(nRow, nCol);
    if (!rect.IsRectEmpty()) {
      // The last pixel column and row belong to the grid lines: a cell from 10 to 60 becomes 10 to
      // 59. A rectangle handed in by the caller already lacks them and is used as it is.
      rect.right -= 1;
      rect.bottom -= 1;
    }
  }
  CGXStyle composed;
  // Without a style the cell's own is composed. If there is no cell either, the bare rectangle is
  // returned below, as no borders are known.
  if (pStyle == nullptr && nRow != (ROWCOL)-1 && nCol != (ROWCOL)-1) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  if (pStyle == nullptr)
    return rect;
  CRect inner;
  m_pGrid->SubtractBorders(inner, rect, *pStyle, FALSE);
  // The 3-D frame takes one pixel on each side, the same strips that Draw3dFrame fills.
  if (pStyle->GetInclude(CGXStyle::gxDraw3dFrame) && pStyle->GetDraw3dFrame() != 0)
    inner.DeflateRect(1, 1);
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const CGXProperties* pProps = pParam != nullptr ? pParam->GetProperties() : nullptr;
  if (!m_pGrid->IsPrinting() && nRow != (ROWCOL)-1 && nCol != (ROWCOL)-1) {
    auto hasBorder = [pStyle](int nSide) {
      return pStyle->GetInclude(CGXStyle::gxBorders) && pStyle->GetBorders(nSide).IsSet();
    };
    const BOOL bVertLines = pProps == nullptr || pProps->m_bVerticalLines;
    const BOOL bHorzLines = pProps == nullptr || pProps->m_bHorizontalLines;
    // Applies to the last frozen column only, and only where columns beyond the headers are
    // frozen. A right border of the cell's own has already been subtracted, so no second pixel is
    // taken. Rows below follow the same rule.
    if (!bVertLines && nCol > m_pGrid->GetHeaderCols() && nCol == m_pGrid->GetFrozenCols() &&
        !hasBorder(CGXStyle::sideRight))
      inner.right -= 1;
    if (!bHorzLines && nRow > m_pGrid->GetHeaderRows() && nRow == m_pGrid->GetFrozenRows() &&
        !hasBorder(CGXStyle::sideBottom))
      inner.bottom -= 1;
  }
  return inner;
}

CSize CGXControl::AddBorders(CSize size, const CGXStyle& style) {
  CSize out;
  m_pGrid->AddBorders(out, size.cx, size.cy, style);
  return out;
}

CSize CGXControl::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  (void)m, (void)nRow, (void)nCol, (void)style, (void)bHeight;
  // The default has no size to ask for; a control that can measure its contents overrides this.
  return CSize(0, 0);
}

BOOL CGXControl::CanFloatCell(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bFloatCell) {
  (void)nRow, (void)nCol, (void)style, (void)bFloatCell;
  return FALSE;
}

BOOL CGXControl::HasText(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  return !style.GetValue().IsEmpty();
}

void CGXControl::DrawCurrentCellFrame(CGXGridSurface& surface, const CRect& rect) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if (pParam == nullptr || pParam->m_bHideCurrentCellFrame || rect.IsRectEmpty())
    return;
  // A cell that is edited in its own window as soon as it becomes current shows that window instead.
  if (pParam->m_nActivateFlags == 4 && GetWnd() != nullptr)
    return;
  // Mode 0 draws the frame regardless of focus, mode 2 only while the grid has it, and any other
  // value draws none.
  if (pParam->m_nCurrentCellFrameMode != 0 && !(pParam->m_nCurrentCellFrameMode == 2 && m_pGrid->HasGridFocus()))
    return;
  // The frame's kind is the text of the properties' "Current Cell." property, one of their five
  // choice texts: Invert Thin., Invert Thick., Thin Border., Thick Border., No Border.
  const CGXProperties* pProps = pParam->GetProperties();
  // Kind 0, the thin inverted frame, is also the fallback for a missing or unknown text. That is
  // why the search starts at index 1.
  int nKind = 0;
  if (pProps != nullptr) {
    const CString sChoice = pProps->GetUserProperty(kCurrentCellFramePropertyId).GetValue();
    // Empty choice texts are skipped, or an empty property would match one of them and pick its
    // kind.
    for (int i = 1; i < 5; ++i)
      if (!pProps->m_sFrameTexts[i].IsEmpty() && sChoice == pProps->m_sFrameTexts[i])
        nKind = i;
  }
  switch (nKind) {
    case 2:
    case 3: {
      const int w = nKind == 2 ? 1 : 2;
      const CGXBorderLine line(0, (UINT)w, 0);
      surface.DrawBorderLine(line, CRect(rect.left, rect.top, rect.right, rect.top + w), CGXStyle::sideTop);
      surface.DrawBorderLine(line, CRect(rect.left, rect.bottom - w, rect.right, rect.bottom), CGXStyle::sideBottom);
      surface.DrawBorderLine(line, CRect(rect.left, rect.top, rect.left + w, rect.bottom), CGXStyle::sideLeft);
      surface.DrawBorderLine(line, CRect(rect.right - w, rect.top, rect.right, rect.bottom), CGXStyle::sideRight);
      return;
    }
    case 4:
      return;
    default: {
      // Strips that do not overlap, or a corner would be inverted back.
      const int w = nKind == 1 ? 2 : 1;
      surface.InvertRect(CRect(rect.left, rect.top, rect.left + w, rect.bottom));
      surface.InvertRect(CRect(rect.right - w, rect.top, rect.right, rect.bottom));
      // The side strips already cover the corners. For a rectangle from 0,0 to 10,10 with w 2 they
      // take x 0 to 2 and 8 to 10, and this strip runs from 2 to 8.
      surface.InvertRect(CRect(rect.left + w, rect.top, rect.right - w, rect.top + w));
      surface.InvertRect(CRect(rect.left + w, rect.bottom - w, rect.right - w, rect.bottom));
      return;
    }
  }
}

void CGXControl::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  // One control draws many cells, so its children are laid out anew for each. They are then left
  // at the cell drawn last, which is why the mouse handlers lay them out again for the bound cell.
  InitChildren(nRow, nCol, rect);
  // The children of the current cell are drawn active (a combo's button shows only there).
  const BOOL bActive = m_pGrid->IsCurrentCell(nRow, nCol);
  for (int i = 0; i < GetChildCount(); ++i)
    if (CGXChild* pChild = GetChild(i))
      pChild->Draw(surface, bActive, style);
}

void CGXControl::DrawBackground(CGXGridSurface& surface, const CRect& rect, const CGXStyle& style, BOOL bErase) {
  // A printout in black and white has white paper: no colour, and a pattern in black on white.
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const CGXProperties* pProps = pParam != nullptr ? pParam->GetProperties() : nullptr;
  const BOOL bMono = m_pGrid->IsPrinting() && pProps != nullptr && pProps->m_bBlackWhite;
  // Without erase the grid has filled the cell already.
  const BOOL bFill = bErase;
  if (bFill && style.GetInclude(CGXStyle::gxInterior)) {
    const CGXInteriorFill& interior = style.GetInterior();
    if (interior.GetBrushStyle() == 3) {
      // Works on a copy, because the interior belongs to the cell's style and has to keep its
      // colours for the screen.
      CGXInteriorFill fill = interior;
      if (bMono)
        fill.SetColor(0).SetBackColor(0xFFFFFF);
      surface.FillInterior(rect, fill);
    } else if (interior.GetBrushStyle() == 0) {
      // The mask keeps the three colour bytes and drops the top byte.
      surface.FillRect(rect, bMono ? (DWORD)0xFFFFFF : interior.GetColor() & 0xFFFFFF);
    } else {
      surface.FillInterior(rect, interior);
    }
  } else if (bFill && bMono) {
    // A cell without an interior of its own still needs white paper in a black-and-white printout.
    surface.FillRect(rect, 0xFFFFFF);
  }
  // The frame is drawn whether or not the background was filled.
  Draw3dFrame(surface, rect, style);
}

void CGXControl::Draw3dFrame(CGXGridSurface& surface, const CRect& rect, const CGXStyle& style) {
  const UINT nKind = style.GetInclude(CGXStyle::gxDraw3dFrame) ? style.GetDraw3dFrame() : 0;
  if (nKind != 1 && nKind != 2)
    return;
  // A black-and-white printout has black ink on white paper only: no light and shadow.
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const CGXProperties* pProps = pParam != nullptr ? pParam->GetProperties() : nullptr;
  if (m_pGrid->IsPrinting() && pProps != nullptr && pProps->m_bBlackWhite)
    return;
  const DWORD light = GXGetSysColorState()->GetColor(kColorBtnHighlight) & 0xFFFFFF;
  const DWORD dark = 0;
  // Kind 1 looks raised, with light at the top and left; kind 2 swaps the two colours and looks
  // sunken.
  const DWORD topLeft = nKind == 1 ? light : dark;
  const DWORD bottomRight = nKind == 1 ? dark : light;
  surface.FillRect(CRect(rect.left, rect.top, rect.right, rect.top + 1), topLeft);
  surface.FillRect(CRect(rect.left, rect.top, rect.left + 1, rect.bottom), topLeft);
  // Drawn after the top and left strips, so the two shared corners take the bottom and right
  // colour.
  surface.FillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), bottomRight);
  surface.FillRect(CRect(rect.right - 1, rect.top, rect.right, rect.bottom), bottomRight);
}

// --- texts and values ------------------------------------------------------------------------------

BOOL CGXControl::GetCurrentText(CString& s) {
  // A cached style that holds a value answers at once with the value as it stands, without a
  // number format.
  if (m_pStyle != nullptr && m_pStyle->GetInclude(CGXStyle::gxValue)) {
    s = m_pStyle->GetValue();
    return TRUE;
  }
  s.Empty();
  if (!m_bInit)
    return FALSE;
  LoadStyle();
  return GetControlText(s, m_nRow, m_nCol, nullptr, *m_pStyle);
}

BOOL CGXControl::SetCurrentText(const CString& s) {
  if (!m_bInit)
    return FALSE;
  // Writes to the grid directly. SetValue, by contrast, changes only the control's cached style.
  return StoreValue(m_nRow, m_nCol, s);
}

BOOL CGXControl::GetValue(CString& s) {
  if (!m_bInit || LoadStyle() == nullptr || !m_pStyle->GetInclude(CGXStyle::gxValue))
    return FALSE;
  s = m_pStyle->GetValue();
  return TRUE;
}

void CGXControl::SetValue(LPCTSTR pszValue) {
  // The grid learns nothing of this change until StoreValueText reads it back through GetValue.
  if (m_bInit && LoadStyle() != nullptr)
    m_pStyle->SetValue(pszValue);
}

BOOL CGXControl::GetControlText(CString& s, ROWCOL nRow, ROWCOL nCol, LPCTSTR pszValue, const CGXStyle& style) {
  (void)nRow, (void)nCol;
  // A value passed in takes precedence over the style's. With neither, the text is empty and the
  // result FALSE, which tells "no value" from an empty value.
  if (pszValue == nullptr && !style.GetInclude(CGXStyle::gxValue)) {
    s.Empty();
    return FALSE;
  }
  const CString sValue = pszValue != nullptr ? CString(pszValue) : style.GetValue();
  // A number format of the style's own shows the value in its form.
  if (style.GetInclude(CGXStyle::gxFormat) && style.GetNumberFormat() != 0)
    s = FormatDisplayText(sValue, style);
  else
    s = sValue;
  return TRUE;
}

CString CGXControl::GetControlText(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  CString s;
  GetControlText(s, nRow, nCol, nullptr, style);
  return s;
}

BOOL CGXControl::SetControlText(ROWCOL nRow, ROWCOL nCol, const CString& s, UINT nFlags, const CGXStyle* pStyle) {
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CString sValue = s;
  // The text becomes a value first, because the length limit below applies to what is stored and
  // not to what is shown. The base conversion changes nothing and accepts any text.
  if (!ConvertControlTextToValue(sValue, nRow, nCol, pStyle))
    return FALSE;
  if (ReadOnlyFor(m_pGrid, pStyle))
    return FALSE;
  // Too long a value is cut, not refused: with a maximum of 5, "abcdefg" is stored as "abcde". A
  // maximum of 0 means no limit.
  if (pStyle->GetInclude(CGXStyle::gxMaxLength) && pStyle->GetMaxLength() > 0 &&
      sValue.GetLength() > (int)pStyle->GetMaxLength())
    sValue = sValue.Left(pStyle->GetMaxLength());
  return m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sValue, nFlags);
}

BOOL CGXControl::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  (void)s, (void)nRow, (void)nCol, (void)pStyle;
  return TRUE;
}

BOOL CGXControl::StoreValue(ROWCOL nRow, ROWCOL nCol, const CString& s, UINT nFlags) {
  // Goes to the grid without the conversion, read-only test and length limit of SetControlText.
  return m_pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), s, nFlags);
}

BOOL CGXControl::StoreStyle(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType,
                            const CGXStyle* pCellStyle) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  if ((pParam != nullptr && pParam->m_bLockReadOnly && m_pGrid->IsReadOnly()) ||
      (pCellStyle != nullptr && pCellStyle->GetInclude(CGXStyle::gxReadOnly) && pCellStyle->GetReadOnly()))
    return FALSE;
  if (!m_pGrid->StoreStyleRowCol(nRow, nCol, pStyle, nMode, nType))
    return FALSE;
  // Only the current cell has state in this control that the stored style could make stale.
  if (m_pGrid->IsCurrentCell(nRow, nCol)) {
    // When the control is bound elsewhere or the style was deleted, it starts over through Init,
    // which also drops an edit in progress.
    if (!IsInit(nRow, nCol) || nMode == CGXStyle::modeDelete) {
      Init(nRow, nCol);
    } else {
      FreeStyle(TRUE);
      LoadStyle();
      // Remembered here because the calls below may change the mark; it is put back at the end.
      // Only modeCopy clears it, since the cell's style is then replaced as a whole.
      const BOOL bModified = GetModify();
      // A new value goes into the cached style, unless the stored style also names a control, in
      // which case the value is left as composed.
      if (pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxValue) && !pStyle->GetInclude(CGXStyle::gxControl))
        SetValue(pStyle->GetValue());
      Refresh();
      SetModify(nMode == CGXStyle::modeCopy ? FALSE : bModified);
    }
  }
  return TRUE;
}

BOOL CGXControl::ApplyEditedValue(ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle) {
  // Hands out the value still being edited, which the grid does not have yet. The value travels
  // only through pStyle: the result is FALSE in either case.
  if (IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol) && pStyle != nullptr) {
    CString s;
    if (GetValue(s))
      pStyle->SetValue(s);
  }
  return FALSE;
}

BOOL CGXControl::GetChoiceListItem(CString& s, LPCTSTR pszChoiceList, int nIndex) {
  s.Empty();
  if (pszChoiceList == nullptr || nIndex < 0)
    return FALSE;
  const char* p = pszChoiceList;
  CString sLine;
  // Counts lines from 0: in "Red\nGreen\nBlue" index 1 gives "Green", and index 3 ends the loop
  // with an empty text and FALSE.
  for (int i = 0; TakeLine(p, sLine); ++i)
    if (i == nIndex) {
      s = sLine;
      return TRUE;
    }
  return FALSE;
}

int CGXControl::FindChoiceListItem(CString& sFound, LPCTSTR pszText, LPCTSTR pszChoiceList, BOOL bExact) {
  sFound.Empty();
  if (pszText == nullptr || *pszText == 0 || pszChoiceList == nullptr)
    return -1;
  const size_t nLen = std::strlen(pszText);
  const char* p = pszChoiceList;
  CString sLine, sPrefix;
  int nPrefix = -1;
  for (int i = 0; TakeLine(p, sLine); ++i) {
    // A full match wins wherever it stands, even after a line that only starts with the text:
    // looking for "red" in "Redwood\nRed" returns 1. Case is ignored in both comparisons.
    if (sLine.CompareNoCase(pszText) == 0) {
      sFound = sLine;
      return i;
    }
    // Remembers the first line starting with the text and goes on looking for a full match. The
    // length test keeps shorter lines out, and with bExact prefixes do not count.
    if (!bExact && nPrefix < 0 && (size_t)sLine.GetLength() >= nLen && EqualNoCase(sLine, pszText, nLen)) {
      nPrefix = i;
      sPrefix = sLine;
    }
  }
  if (nPrefix >= 0)
    sFound = sPrefix;
  return nPrefix;
}

CString CGXControl::UserAttributeText(const CGXStyle& style, WORD nId) {
  // An attribute that is absent gives an empty text, which ValidateInput reads as no limit.
  if (!style.GetInclude(CGXStyle::gxUserAttr) || !style.HasUserAttribute(nId))
    return CString();
  return style.GetCustomAttr(nId).GetValue();
}

// --- mouse -----------------------------------------------------------------------------------------

#define GX_CHILD_DOWN(fn, button)                                     \
  BOOL CGXControl::fn(UINT nFlags, CPoint point) {                    \
    if (!m_bInit)                                                     \
      return FALSE;                                                   \
    InitChildren(m_nRow, m_nCol, BoundInnerRect());                   \
    for (int i = 0; i < GetChildCount(); ++i) {                       \
      CGXChild* pChild = GetChild(i);                                 \
      if (pChild != nullptr && pChild->Intersects(point)) {           \
        SetFocusChild(pChild);                                        \
        return pChild->fn(nFlags, point);                             \
      }                                                               \
    }                                                                 \
    return FALSE;                                                     \
  }

// The release goes to the child that took the press, even if the mouse has left it meanwhile, so a
// pressed button can let go. The grid hears of a click only when the point is still inside the
// cell.
#define GX_CHILD_UP(fn, button)                                                       \
  BOOL CGXControl::fn(UINT nFlags, CPoint point) {                                    \
    if (!m_bInit)                                                                     \
      return FALSE;                                                                   \
    const CRect inner = BoundInnerRect();                                             \
    InitChildren(m_nRow, m_nCol, inner);                                              \
    BOOL bResult = FALSE;                                                             \
    if (CGXChild* pChild = GetFocusChild())                                           \
      bResult = pChild->fn(nFlags, point);                                            \
    if (inner.PtInRect(point))                                                        \
      bResult |= m_pGrid->OnClickedRowCol(button, FALSE, m_nRow, m_nCol, nFlags, point); \
    return bResult;                                                                   \
  }

// Children under the point are tried until one handles the double click. The single | in the
// return makes sure the grid is told as well, whatever a child answered.
#define GX_CHILD_DBL(fn, button)                                                     \
  BOOL CGXControl::fn(UINT nFlags, CPoint point) {                                   \
    if (!m_bInit)                                                                    \
      return FALSE;                                                                  \
    InitChildren(m_nRow, m_nCol, BoundInnerRect());                                  \
    BOOL bResult = FALSE;                                                            \
    for (int i = 0; i < GetChildCount() && !bResult; ++i) {                          \
      CGXChild* pChild = GetChild(i);                                                \
      if (pChild != nullptr && pChild->Intersects(point)) {                          \
        SetFocusChild(pChild);                                                       \
        bResult = pChild->fn(nFlags, point);                                         \
      }                                                                              \
    }                                                                                \
    return bResult | m_pGrid->OnClickedRowCol(button, TRUE, m_nRow, m_nCol, nFlags, point); \
  }

// The second argument is the button number the grid gets with a click: 0 left, 1 middle, 2 right.
// The press handlers do not use it, as they report nothing to the grid.
GX_CHILD_DOWN(LButtonDown, 0)
GX_CHILD_DOWN(MButtonDown, 1)
GX_CHILD_DOWN(RButtonDown, 2)
GX_CHILD_UP(LButtonUp, 0)
GX_CHILD_UP(MButtonUp, 1)
GX_CHILD_UP(RButtonUp, 2)
GX_CHILD_DBL(LButtonDblClk, 0)
GX_CHILD_DBL(MButtonDblClk, 1)
GX_CHILD_DBL(RButtonDblClk, 2)

#undef GX_CHILD_DOWN
#undef GX_CHILD_UP
#undef GX_CHILD_DBL

BOOL CGXControl::MouseMove(UINT nFlags, CPoint point) {
  if (!m_bInit)
    return FALSE;
  InitChildren(m_nRow, m_nCol, BoundInnerRect());
  // Moves go only to the focus child, wherever the point is, so a drag that started in it can
  // continue outside.
  CGXChild* pChild = GetFocusChild();
  return pChild != nullptr ? pChild->MouseMove(nFlags, point) : FALSE;
}

BOOL CGXControl::MouseMoveOver(ROWCOL nRow, ROWCOL nCol, UINT nFlags, CPoint point) {
  // Works for a cell the control is not bound to, so m_bInit is not asked. It moves the children
  // to that cell, and each handler for the bound cell lays them out again first.
  InitChildren(nRow, nCol, GetCellRect(nRow, nCol));
  BOOL bResult = FALSE;
  for (int i = 0; i < GetChildCount() && !bResult; ++i) {
    CGXChild* pChild = GetChild(i);
    if (pChild != nullptr && pChild->Intersects(point))
      bResult = pChild->MouseMoveOver(nFlags, point);
  }
  // With | instead of || the grid is told of the move even when a child has handled it.
  return bResult | m_pGrid->OnMouseMoveOverRowCol(nRow, nCol, nFlags, point);
}

// --- keys ------------------------------------------------------------------------------------------

namespace {
// Null until a procedure is set; every byte then counts as a character of its own.
GX_ISLEADBYTE_PROC g_pfnIsLeadByte = nullptr;
}  // namespace

void GXSetIsLeadByteProc(GX_ISLEADBYTE_PROC pfn) { g_pfnIsLeadByte = pfn; }
BOOL GXIsLeadByte(BYTE c) { return g_pfnIsLeadByte != nullptr && g_pfnIsLeadByte(c); }

BOOL CGXControl::AccumulateDoubleByteChar(UINT nChar, CString& sText, BOOL& bPending, BYTE& nLeadByte) {
  const BYTE c = (BYTE)nChar;
  // The byte after a lead byte completes the pair whatever its value, without being tested as a
  // lead byte itself. If 0x83 is a lead byte, 0x83 returns TRUE with an empty text and a following
  // 0x41 returns TRUE with both bytes.
  if (bPending) {
    bPending = FALSE;
    const char pair[2] = {(char)nLeadByte, (char)c};
    // The length is given because the pair has no terminating zero.
    sText = CString(pair, 2);
    return TRUE;
  }
  if (g_pfnIsLeadByte != nullptr && g_pfnIsLeadByte(c)) {
    bPending = TRUE;
    nLeadByte = c;
    sText.Empty();
    return TRUE;
  }
  const char one = (char)c;
  sText = CString(&one, 1);
  return FALSE;
}

BOOL CGXControl::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The focus child is asked first. If it declines, the control handles the same message, with a
  // lead-byte state of its own.
  if (CGXChild* pChild = GetFocusChild())
    if (pChild->ProcessKeys(nMessage, nChar, nRepCnt, nFlags))
      return TRUE;
  return DispatchKeyMessage(*this, nMessage, nChar, nRepCnt, nFlags, m_bLeadPending, m_nLeadByte);
}

// --- clipboard, find and replace -------------------------------------------------------------------

namespace {
// Without these procedures there is no clipboard for edited text: copying and pasting it return
// FALSE.
GX_SETCLIPBOARDTEXT_PROC g_pfnSetClipboard = nullptr;
GX_GETCLIPBOARDTEXT_PROC g_pfnGetClipboard = nullptr;
}  // namespace

void GXSetClipboardProcs(GX_SETCLIPBOARDTEXT_PROC pfnSet, GX_GETCLIPBOARDTEXT_PROC pfnGet) {
  g_pfnSetClipboard = pfnSet;
  g_pfnGetClipboard = pfnGet;
}

BOOL GXGetClipboardText(CGXGridCore* pGrid, CString& s) {
  // Emptied first, so no old text is left in s when there is no clipboard procedure.
  s.Empty();
  return g_pfnGetClipboard != nullptr && g_pfnGetClipboard(pGrid, s);
}

BOOL GXSetClipboardText(CGXGridCore* pGrid, const CString& s) {
  return g_pfnSetClipboard != nullptr && g_pfnSetClipboard(pGrid, s);
}

// Copying and clearing whole cells belongs to the grid's cut-and-paste feature; a control copies and
// cuts the text it edits.
BOOL CGXControl::Copy() {
  if (!IsActive()) {
    // A current cell that is not being edited is copied whole, as a one-cell range of the grid.
    if (!m_bInit || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
      return FALSE;
    CGXRangeList list;
    list.AddRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol));
    return m_pGrid->CopyRanges(list);
  }
  if (g_pfnSetClipboard == nullptr)
    return FALSE;
  CString s;
  GetSelectedText(s);
  // The text is tested, not the result of GetSelectedText, because the base version returns FALSE
  // although it supplies the whole text.
  return !s.IsEmpty() && g_pfnSetClipboard(m_pGrid, s);
}

BOOL CGXControl::Cut() {
  if (!IsActive()) {
    // Copied before it is cleared: a cut that only cleared would lose the cell.
    if (!m_bInit || !m_pGrid->IsCurrentCell(m_nRow, m_nCol) || !Copy())
      return FALSE;
    CGXRangeList list;
    list.AddRange(CGXCellRange(m_nRow, m_nCol, m_nRow, m_nCol));
    // The styles are cleared along with the values only if the clipboard flags say that styles are
    // copied too.
    return m_pGrid->ClearCells(list, (m_pGrid->m_nClipboardFlags & GX_CLIPSTYLES) != 0);
  }
  if (!Copy())
    return FALSE;
  // An empty replacement removes the selection; in the base, which has none, it empties the whole
  // cell.
  return ReplaceSel("");
}

BOOL CGXControl::CanCut() { return m_bInit && !(LoadStyle() != nullptr && m_pStyle->GetReadOnly()); }

BOOL CGXControl::CanPaste() {
  if (!m_bInit || !IsActive() || (LoadStyle() != nullptr && m_pStyle->GetReadOnly()) || g_pfnGetClipboard == nullptr)
    return FALSE;
  CString s;
  // Fetches the text only to learn whether there is one.
  return g_pfnGetClipboard(m_pGrid, s);
}

BOOL CGXControl::Paste() {
  if (!m_bInit || !IsActive() || (LoadStyle() != nullptr && m_pStyle->GetReadOnly()) || g_pfnGetClipboard == nullptr)
    return FALSE;
  CString s;
  if (!g_pfnGetClipboard(m_pGrid, s))
    return FALSE;
  // The text the control does not accept is dropped, and the result is TRUE all the same.
  if (ValidateInsertion(s))
    ReplaceSel(s);
  return TRUE;
}

BOOL CGXControl::GetSortKey(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CString& sKey) {
  (void)nRow, (void)nCol;
  sKey = style.GetValue();
  return TRUE;
}

BOOL CGXControl::FindText(LPCTSTR pszFind, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol, BOOL bCurrentPos,
                          BOOL bSetCell) {
  // Searching is an optional feature of the grid; without it nothing is found.
  CGXAbstractGridFindReplaceImp* pImp = m_pGrid->GetFindReplaceImp();
  return pImp != nullptr && pImp->FindTextInCell(m_pGrid, this, pszFind, bMatchCase, nRow, nCol, bCurrentPos, bSetCell);
}

BOOL CGXControl::ReplaceSel(LPCTSTR pszText) {
  // The base has no selection, so the text replaces the cell's whole value, and only in the
  // current cell.
  if (!m_bInit || !m_pGrid->IsCurrentCell(m_nRow, m_nCol))
    return FALSE;
  return StoreValue(m_nRow, m_nCol, pszText);
}

BOOL CGXControl::ReplaceAll(LPCTSTR pszFind, LPCTSTR pszReplace, BOOL bMatchCase, ROWCOL nRow, ROWCOL nCol) {
  CGXAbstractGridFindReplaceImp* pImp = m_pGrid->GetFindReplaceImp();
  return pImp != nullptr && pImp->ReplaceAllInCell(m_pGrid, this, pszFind, pszReplace, bMatchCase, nRow, nCol);
}

const CGXStyle& CGXControl::StyleToSearch(ROWCOL nRow, ROWCOL nCol, CGXStyle& composed) const {
  // During a search the feature may lend the style it is examining, which saves composing it
  // again. Otherwise the result refers to the caller's composed object, so that object must live
  // as long as the reference is used.
  if (CGXAbstractGridFindReplaceImp* pImp = m_pGrid->GetFindReplaceImp())
    if (const CGXStyle* pLent = pImp->GetExaminedStyle())
      return *pLent;
  m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
  return composed;
}

BOOL CGXControl::GetSelectedText(CString& s) {
  GetCurrentText(s);
  return FALSE;
}

BOOL CGXControl::OnClickedButton(CGXChild* pChild) {
  (void)pChild;
  return m_pGrid->OnClickedButtonRowCol(m_nRow, m_nCol);
}

BOOL CGXControl::HandleGridMessage(UINT nMessage) {
  if ((nMessage != kWmHScroll && nMessage != kWmVScroll) || !IsActive())
    return FALSE;
  CGXCellRange covered;
  if (!m_pGrid->GetCoveredCellsRange(m_nRow, m_nCol, covered))
    return FALSE;
  const ROWCOL nFrozenRows = m_pGrid->GetFrozenRows(), nFrozenCols = m_pGrid->GetFrozenCols();
  // The cell lies across the edge of the frozen part, so scrolling would move only part of it.
  // With 2 frozen columns, a cell covering 2 to 4 straddles the edge and one covering 3 to 4 does
  // not.
  const BOOL bStraddles = (covered.left <= nFrozenCols && covered.right > nFrozenCols) ||
                          (covered.top <= nFrozenRows && covered.bottom > nFrozenRows);
  if (!bStraddles)
    return FALSE;
  // The change is stored while the control is still active; only then is editing ended and the
  // cell redrawn.
  if (GetModify())
    Store();
  SetActive(FALSE);
  Refresh();
  return TRUE;
}

void CGXControl::UpdateSettings(UINT nFlags) {
  for (int i = 0; i < GetChildCount(); ++i)
    if (CGXChild* pChild = GetChild(i))
      pChild->UpdateSettings(nFlags);
}

void CGXControl::UpdateSysColors() {
  for (int i = 0; i < GetChildCount(); ++i)
    if (CGXChild* pChild = GetChild(i))
      pChild->UpdateSysColors();
}

BOOL CGXControl::IsReadOnly() { return ReadOnlyFor(m_pGrid, LoadStyle()); }

void CGXControl::CancelMode() {
  for (int i = 0; i < GetChildCount(); ++i)
    if (CGXChild* pChild = GetChild(i))
      pChild->CancelMode();
}

// Cell tips come with the tip decider; without one a control needs none.
int CGXControl::NeedsCellTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  return m_pCellTip != nullptr ? m_pCellTip->NeedsTip(nRow, nCol, style) : 0;
}

int CGXControl::GetCellTipKind(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  return m_pCellTip != nullptr ? m_pCellTip->GetTipKind(nRow, nCol, style) : 0x7FFFFFFF;
}

void CGXControl::AttachCellTip() {
  // A second call keeps the existing tip, which the destructor frees.
  if (m_pCellTip == nullptr)
    m_pCellTip = new CGXCellTipStatic(this);
}

void CGXControl::DrawCellTip(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, CGXCellTipTarget* pTipWnd) {
  if (m_pCellTip != nullptr)
    m_pCellTip->InitTipWindow(nRow, nCol, style, pTipWnd);
}

// The grid's header-marks feature decides.
BOOL CGXControl::GetMarkEditHeader(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  (void)style;
  return m_pGrid != nullptr && m_pGrid->IsHeaderCellMarked(this, nRow, nCol);
}

// --- children --------------------------------------------------------------------------------------

void CGXControl::AddChild(CGXChild* pChild) {
  // The list is made with the first child, so controls without children carry none. Its nodes are
  // allocated ten at a time, and the added child belongs to the control.
  if (m_pChildList == nullptr)
    m_pChildList = new CPtrList(10);
  m_pChildList->AddTail(pChild);
}

void CGXControl::RemoveChild(CGXChild* pChild) {
  if (m_pChildList == nullptr)
    return;
  // The child is taken out but not deleted, so the caller owns it again. The focus pointer is
  // cleared as well, or keys and mouse moves would go to a child that is no longer here.
  if (POSITION pos = m_pChildList->Find(pChild))
    m_pChildList->RemoveAt(pos);
  if (m_pFocusChild == pChild)
    m_pFocusChild = nullptr;
}

CGXChild* CGXControl::GetChild(int nIndex) const {
  if (m_pChildList == nullptr || nIndex < 0 || nIndex >= (int)m_pChildList->GetCount())
    return nullptr;
  // Children keep the order in which they were added. FindIndex walks the list on each call, which
  // suits the few children a cell has.
  return static_cast<CGXChild*>(m_pChildList->GetAt(m_pChildList->FindIndex(nIndex)));
}

int CGXControl::GetChildCount() const { return m_pChildList != nullptr ? (int)m_pChildList->GetCount() : 0; }

// --- user attributes -------------------------------------------------------------------------------

void CGXControl::AddUserAttributes(CGXStylesMap* pStylesMap) {
  CGXStyle message;
  // The message text may be long, so it wraps and sizes its cell; the limits below are single-line
  // entries and share one style. ValidateInput reads these three attributes back.
  message.SetControl(52512).SetWrapText(TRUE).SetAutoSize(TRUE);
  pStylesMap->AddUserAttribute(GX_IDS_UA_VALID_MSG, &message);
  CGXStyle bound;
  bound.SetControl(52519).SetWrapText(FALSE);
  pStylesMap->AddUserAttribute(GX_IDS_UA_VALID_MAX, &bound);
  pStylesMap->AddUserAttribute(GX_IDS_UA_VALID_MIN, &bound);
  CGXStyle rtl;
  rtl.SetControl(52523).SetVerticalAlignment(4).SetHAlign(1);
  pStylesMap->AddUserAttribute(GX_IDS_UA_RTLREADING, &rtl);
}
