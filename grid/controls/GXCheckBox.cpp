// The check-box cells.
#include "GXCheckBox.h"

#include "GXButton.h"
#include "GXGridState.h"
#include "GXMeasure.h"
#include "GXStylesMap.h"
#include "GXTextLayout.h"

#include <algorithm>
#include <cstdlib>

// Shows a cell's value as a box with an optional caption and toggles it by mouse or space key. For
// drawing, the value becomes state bits, the bits pick a frame of a bitmap strip, and the strip's
// colours have been replaced by system colours. A press records the box's rectangle in m_rectBox,
// and m_bScope greys the box while the pointer is over it; the release decides whether it was a
// click. Clicks end in OnClickedButton, which writes the next value into the cell, while
// CGXCheckBoxEx changes only the value being edited.
const GXCONTROLCLASS CGXCheckBox::classCGXCheckBox = {"CGXCheckBox", &CGXControl::classCGXControl};
const GXCONTROLCLASS CGXCheckBoxEx::classCGXCheckBoxEx = {"CGXCheckBoxEx", &CGXCheckBox::classCGXCheckBox};

namespace {

const UINT kWmKeyDown = 0x100, kWmChar = 0x102, kVkDelete = 0x2E;

// An attribute that is missing and one that is set but empty look the same to the callers, which
// then fall back to their default.
CString AttrText(const CGXStyle& style, WORD nId) {
  if (!style.HasUserAttribute(nId))
    return CString();
  return style.GetCustomAttr(nId).GetValue();
}

DWORD SysColor(int n) { return GXGetSysColorState()->GetColor(n) & 0xFFFFFF; }

}  // namespace

// A resource id of 0 asks for a default: the flat strip 20026 without a 3D frame, otherwise 20024
// or 20025 depending on m_bWin4. The print strip defaults to the flat one even for a framed box.
CGXCheckBox::CGXCheckBox(CGXGridCore* pGrid, BOOL bDraw3dFrame, UINT nBitmapResourceId, UINT nPrintBitmapResourceId)
    : CGXControl(pGrid),
      m_bDraw3dFrame(bDraw3dFrame),
      m_nBitmapResourceId(nBitmapResourceId != 0 ? nBitmapResourceId
                          : !bDraw3dFrame                ? 20026
                          : GXGetAppState()->m_bWin4     ? 20024
                                                         : 20025),
      m_nPrintBitmapResourceId(nPrintBitmapResourceId != 0 ? nPrintBitmapResourceId : 20026) {}

CString CGXCheckBox::CheckedValue(const CGXStyle& style) {
  const CString s = AttrText(style, GX_IDS_UA_CHECKBOX_CHECKED);
  return s.IsEmpty() ? CString("1") : s;
}

CString CGXCheckBox::UncheckedValue(const CGXStyle& style) {
  const CString s = AttrText(style, GX_IDS_UA_CHECKBOX_UNCHECKED);
  return s.IsEmpty() ? CString("0") : s;
}

// With the default values a two-state box goes from "1" to "0", and from anything else to "1". A
// tri-state box cycles "1", "0", empty, "1".
CString CGXCheckBox::ToggledValue(const CString& sValue, const CGXStyle& style) {
  const CString sChecked = CheckedValue(style), sUnchecked = UncheckedValue(style);
  if (sValue == sChecked)
    return sUnchecked;
  if (!style.GetTriState())
    return sChecked;
  return sValue == sUnchecked ? CString() : sChecked;
}

// Grey shifts a frame by two: checked and grey (4 + 2) gives 1 + 2 = 3, unchecked and grey gives
// 2. With neither value bit the result is 4, whether grey or not.
int CGXCheckBox::FrameOfState(UINT nState) {
  const int nGrey = (nState & GX_CHECK_GREY) ? 2 : 0;
  if (nState & GX_CHECK_CHECKED)
    return 1 + nGrey;
  if (nState & GX_CHECK_UNCHECKED)
    return nGrey;
  return 4;
}

const CGXStyle* CGXCheckBox::BoundStyle() { return LoadStyle(); }

BOOL CGXCheckBox::CellReadOnly(const CGXStyle* pStyle) {
  // The style's read-only flag counts only when the style includes it; a null style leaves the
  // decision to the control alone.
  return IsReadOnly() || (pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxReadOnly) && pStyle->GetReadOnly());
}

// Bits 1 and 2 centre or right-align, 4 and 8 centre vertically or align to the bottom; no bit
// means left and top. Draw merges the result into its text format flags, so these numbers must
// stay equal to the text layout's alignment bits.
UINT CGXCheckBox::AlignFlags(const CGXStyle& style) const {
  UINT n = 0;
  if (style.GetHAlignValue() == 1)
    n |= 1;
  else if (style.GetHAlignValue() == 2)
    n |= 2;
  if (style.GetVAlignValue() == 1)
    n |= 4;
  else if (style.GetVAlignValue() == 2)
    n |= 8;
  return n;
}

UINT CGXCheckBox::GetState(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  UINT n = 0;
  // One control object can draw many cells, so the current state needs both: the control bound to
  // this cell, and the cell being the grid's current one.
  const BOOL bCurrent = IsInit(nRow, nCol) && m_pGrid->IsCurrentCell(nRow, nCol);
  if (bCurrent)
    n |= GX_CHECK_CURRENT;
  // Grey means disabled or, for the current cell only, pressed with the pointer over the box.
  if ((style.GetInclude(CGXStyle::gxEnabled) && !style.GetEnabled()) || (bCurrent && m_bScope))
    n |= GX_CHECK_GREY;
  const CString& sValue = style.GetValue();
  // A two-state box treats every value other than the checked one as unchecked. A tri-state box
  // with an unknown value gets neither bit, which FrameOfState turns into the undetermined frame.
  if (sValue == CheckedValue(style))
    n |= GX_CHECK_CHECKED;
  else if (!style.GetTriState() || sValue == UncheckedValue(style))
    n |= GX_CHECK_UNCHECKED;
  return n;
}

// Aligns box and caption as one block but returns only the box's rectangle. With a 13-pixel box
// and a caption 41 wide the block is 19 + 41 = 60, so centred in a cell 100 wide the box starts 20
// from the left.
CRect CGXCheckBox::ComputeCheckBoxRect(CGXTextMeasurer& m, const CRect& r, const CString& sCaption, UINT nAlign) {
  const int s = m_nBoxSize;
  int nWidth = s, nHeight = s;
  if (!sCaption.IsEmpty()) {
    const GXTEXTMETRICS tm = m.GetTextMetrics();
    // One and a half box widths cover the box and the gap after it; Draw starts the caption at the
    // same distance, and the two must agree.
    nWidth = s * 3 / 2 + (int)m.GetTextExtent(sCaption, sCaption.GetLength()).cx;
    nHeight = std::min(s, tm.nHeight);
  }
  int x = r.left + 3, y = r.top + 3;
  if (nAlign & 1) {
    x = r.left + (r.Width() - nWidth) / 2;
    // A block wider than the cell starts at the left edge, so the box stays in view and the
    // caption is what gets cut.
    if (x - r.left < 1)
      x = r.left;
  } else if (nAlign & 2) {
    x = r.left + (r.Width() - nWidth);
    if (x - r.left < 1)
      x = r.left;
  }
  if (nAlign & 4) {
    const int d = std::abs(r.Height() - nHeight) / 2;
    y = r.top + (d < 1 ? 0 : d);
  } else if (nAlign & 8) {
    y = r.top + (r.Height() - nHeight);
    if (y - r.top < 1)
      y = r.top;
  }
  // Clipped to the cell on the right and bottom. In a cell narrower than the margin this can come
  // out empty, which DrawCheckBox checks for.
  return CRect(x, y, std::min((int)r.right, x + s), std::min((int)r.bottom, y + s));
}

DWORD CGXCheckBox::GetColorValue(DWORD rgb, BOOL bPrint) {
  switch (rgb & 0xFFFFFF) {
    case 0x000000:
      return bPrint ? 0 : SysColor(8);  // COLOR_WINDOWTEXT
    case 0x0000FF:
      return bPrint ? 0xFFFFFF : SysColor(5);  // COLOR_WINDOW
    case 0x00FF00:
      return SysColor(6);  // COLOR_WINDOWFRAME
    case 0xC0C0C0:
      return SysColor(15);  // COLOR_BTNFACE
    default:
      return rgb & 0xFFFFFF;
  }
}

BOOL CGXCheckBox::LoadBitmaps() {
  auto load = [this](UINT nId, BOOL bPrint, std::vector<BYTE>& strip) {
    // Emptied first, so a failed load leaves an empty strip, the sign for "not loaded" that the
    // drawing code tests.
    strip.clear();
    UINT nSize = 0;
    const BYTE* p = GXFindResource(reinterpret_cast<LPCTSTR>((UINT_PTR)nId), reinterpret_cast<LPCTSTR>(2), &nSize);
    GXDIBLAYOUT layout;
    if (p == nullptr || !GXGetDibLayout(p, nSize, layout))
      return FALSE;
    // The colours are replaced in a copy. The resource keeps its original colours, so a later
    // reload can map them afresh.
    strip.assign(p, p + nSize);
    // The colour table holds blue, green, red and a spare byte per entry.
    for (DWORD i = 0; i < layout.nColors; ++i) {
      BYTE* e = strip.data() + layout.nColorTableOffset + 4 * i;
      // The table stores blue first, while GetColorValue expects red in the low byte. An entry of
      // bytes 0, 0, 255 becomes 0x0000FF, the red that stands for the window colour; the result is
      // swapped back below.
      const DWORD rgb = GetColorValue((DWORD)e[2] | ((DWORD)e[1] << 8) | ((DWORD)e[0] << 16), bPrint);
      e[0] = (BYTE)(rgb >> 16);
      e[1] = (BYTE)(rgb >> 8);
      e[2] = (BYTE)rgb;
    }
    return TRUE;
  };
  // A missing print strip is not an error: printing then uses the screen strip.
  load(m_nPrintBitmapResourceId, TRUE, m_printStrip);
  return load(m_nBitmapResourceId, FALSE, m_screenStrip);
}

void CGXCheckBox::UpdateSysColors() {
  // Strips not loaded yet are left alone, since the first draw will load them with the new
  // colours.
  if (!m_screenStrip.empty())
    LoadBitmaps();
  CGXControl::UpdateSysColors();
}

// The frame of the state copied from the strip (the print strip on paper), squeezed into a cell
// smaller than the box.
void CGXCheckBox::DrawCheckBox(CGXGridSurface& surface, const CRect& rect, UINT nState) {
  if (m_screenStrip.empty() && !LoadBitmaps())
    return;
  const std::vector<BYTE>& strip = m_pGrid->IsPrinting() && !m_printStrip.empty() ? m_printStrip : m_screenStrip;
  const int nFrame = FrameOfState(nState);
  // The target shrinks to the given rectangle while the source stays a full frame, so the image is
  // scaled down rather than cut.
  const CRect r(rect.left, rect.top, rect.left + std::min(m_nBoxSize, rect.Width()),
                rect.top + std::min(m_nBoxSize, rect.Height()));
  if (r.IsRectEmpty())
    return;
  // Frames lie side by side in the strip: with a box size of 13, frame 3 covers columns 39 to 52.
  surface.DrawPackedDib(strip.data(), (DWORD)strip.size(),
                        CRect(nFrame * m_nBoxSize, 0, (nFrame + 1) * m_nBoxSize, m_nBoxSize), r);
}

void CGXCheckBox::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  const UINT nState = GetState(nRow, nCol, style);
  const UINT nAlign = AlignFlags(style);
  // The font has to be selected before the box is placed, because the placement measures the
  // caption.
  if (style.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(style.GetFont(), m_pGrid->GetZoom());
  const CString sCaption = style.GetChoiceList();
  const CRect box = ComputeCheckBoxRect(surface, rect, sCaption, nAlign);
  DrawCheckBox(surface, box, nState);
  // The caption lies in the cell right of where a left-aligned box ends, placed there by the cell's
  // alignment: so an aligned box and caption stay together as the box's rectangle placed them.
  const int nTextLeft = rect.left + m_nBoxSize * 3 / 2;
  // With a box size of 13 the caption begins 19 pixels in; a cell no wider than that shows only
  // the box.
  if (!sCaption.IsEmpty() && nTextLeft < rect.right) {
    const DWORD rgb = style.GetInclude(CGXStyle::gxTextColor) ? style.GetTextColor() & 0xFFFFFF
                                                              : GXGetSysColorState()->GetColor(8) & 0xFFFFFF;
    const UINT nFormat = nAlign | GX_DT_NOPREFIX | (style.GetWrapText() ? GX_DT_WORDBREAK : GX_DT_SINGLELINE);
    const CRect text(nTextLeft, rect.top, rect.right, rect.bottom);
    for (const GXPLACEDLINE& line : GXPlaceTextLines(surface, sCaption, sCaption.GetLength(), text, nFormat, &text, 0))
      surface.DrawTextLine(line.x, line.y, line.sText, line.sText.GetLength(), rgb, text);
  }
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

CSize CGXCheckBox::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  (void)nRow, (void)nCol, (void)bHeight;
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  const int nMargin = 3, nLine = tm.nHeight + tm.nExternalLeading;
  // Without a caption, room is still kept for the widest character and one line of text.
  int nWidth = tm.nMaxCharWidth + 2 * nMargin, nHeight = nLine + 1;
  const CString& sCaption = style.GetChoiceList();
  if (!sCaption.IsEmpty()) {
    int nWidest = 0, nLines = 0;
    // The comparison includes the end of the text, so a trailing line break counts as one more,
    // empty line: "ab" followed by a newline measures as two lines.
    for (int nStart = 0; nStart <= sCaption.GetLength();) {
      int nEnd = nStart;
      while (nEnd < sCaption.GetLength() && sCaption[nEnd] != '\n' && sCaption[nEnd] != '\r')
        ++nEnd;
      nWidest = std::max(nWidest, (int)m.GetTextExtent((LPCTSTR)sCaption + nStart, nEnd - nStart).cx);
      ++nLines;
      // A carriage return followed by a newline is one break; either of them alone is a break too.
      if (nEnd < sCaption.GetLength() && sCaption[nEnd] == '\r' && nEnd + 1 < sCaption.GetLength() &&
          sCaption[nEnd + 1] == '\n')
        ++nEnd;
      nStart = nEnd + 1;
    }
    nWidth = nWidest + 2 * nMargin;
    nHeight = (nLine + 1) * nLines;
  }
  // The 6 is the box's margin of 3 on both sides. A widest line of 40 gives 13 + 6 + 46 = 65
  // before the borders are added, and the height is never below the box plus 4.
  return AddBorders(CSize(m_nBoxSize + 6 + nWidth, std::max(m_nBoxSize + 4, nHeight)), style);
}

BOOL CGXCheckBox::ConvertControlTextToValue(CString& s, ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle) {
  // Declared outside the branch because pStyle may point to it for the rest of the method.
  CGXStyle composed;
  if (pStyle == nullptr) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  const CString sChecked = CheckedValue(*pStyle), sUnchecked = UncheckedValue(*pStyle);
  if (s.CompareNoCase(sChecked) == 0)
    return TRUE;
  // In a tri-state cell a text that is neither of the two values becomes empty, the same value
  // ToggledValue uses for undetermined.
  if (pStyle->GetTriState() && s.CompareNoCase(sUnchecked) != 0)
    s.Empty();
  return TRUE;
}

BOOL CGXCheckBox::LButtonDown(UINT nFlags, CPoint point) {
  const CGXStyle* pStyle = BoundStyle();
  // A read-only cell leaves before the rectangle and the pressed look are set up.
  if (pStyle == nullptr || CellReadOnly(pStyle))
    return FALSE;
  CGXDefaultMeasurer fallback;
  // Worked out once per press; MouseMove and the release test the pointer against this stored
  // rectangle.
  m_rectBox = ComputeCheckBoxRect(GXMeasurerFor(m_pGrid, fallback), BoundInnerRect(),
                                  pStyle->GetChoiceList(), AlignFlags(*pStyle));
  // The press only greys the box. The value changes on release, so the user can still drag away.
  if (m_rectBox.PtInRect(point)) {
    m_bScope = TRUE;
    Refresh();
  }
  CGXControl::LButtonDown(nFlags, point);
  return TRUE;
}

BOOL CGXCheckBox::MouseMove(UINT nFlags, CPoint point) {
  const BOOL bScope = m_rectBox.PtInRect(point);
  // Redraws only when the pointer crosses the edge of the box, not on every move.
  if (bScope != m_bScope) {
    m_bScope = bScope;
    Refresh();
  }
  CGXControl::MouseMove(nFlags, point);
  return TRUE;
}

BOOL CGXCheckBox::LButtonUp(UINT nFlags, CPoint point) {
  // Cleared before the click is handled, so a redraw caused by the new value does not show the box
  // pressed.
  m_bScope = FALSE;
  // The base class is asked first, and a click it takes does not toggle the box. A release outside
  // the box changes nothing.
  if (!CGXControl::LButtonUp(nFlags, point) && m_rectBox.PtInRect(point))
    OnClickedButton(nullptr);
  return TRUE;
}

BOOL CGXCheckBox::LButtonDblClk(UINT nFlags, CPoint point) {
  m_bScope = FALSE;
  if (!CGXControl::LButtonDblClk(nFlags, point) && m_rectBox.PtInRect(point))
    OnClickedButton(nullptr);
  return TRUE;
}

BOOL CGXCheckBox::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The base class has the first say; only a space character it leaves over toggles the box. The
  // space then counts as handled even if the toggle was refused.
  if (CGXControl::ProcessKeys(nMessage, nChar, nRepCnt, nFlags))
    return TRUE;
  if (nMessage == kWmChar && nChar == ' ') {
    OnClickedButton(nullptr);
    return TRUE;
  }
  return FALSE;
}

BOOL CGXCheckBox::OnClickedButton(CGXChild* pChild) {
  // Editing must be allowed to begin and the cell must be writable, otherwise nothing is stored
  // and the base class is not told of a click.
  if (!BeginEditing() || CellReadOnly(LoadStyle()))
    return FALSE;
  CGXStyle style;
  // The value to toggle comes from a style composed anew from the grid, not from the cached one.
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  StoreValue(m_nRow, m_nCol, ToggledValue(style.GetValue(), style));
  // The cached style still holds the value from before the click, so it is dropped once the new
  // one is stored.
  FreeStyle(FALSE);
  return CGXControl::OnClickedButton(pChild);
}

void CGXCheckBox::CancelMode() {
  // An interrupted press loses its pressed look without toggling the value.
  if (m_bScope) {
    m_bScope = FALSE;
    Refresh();
  }
  CGXControl::CancelMode();
}

// Registers the two attributes that CheckedValue and UncheckedValue read from a style.
void CGXCheckBox::AddUserAttributes(CGXStylesMap* pStylesMap) {
  pStylesMap->AddUserAttribute(GX_IDS_UA_CHECKBOX_CHECKED);
  pStylesMap->AddUserAttribute(GX_IDS_UA_CHECKBOX_UNCHECKED);
}

// --- the edit-in-progress kind ----------------------------------------------------------------------

const CGXStyle* CGXCheckBoxEx::BoundStyle() { return LoadStyle(); }

void CGXCheckBoxEx::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                         const CGXStyle& style) {
  // While the cell is being edited the toggled value exists only in the cached style, so that one
  // is drawn. Other cells drawn by the same control use the style passed in.
  if (m_bActive && IsInit(nRow, nCol) && CachedStyle() != nullptr)
    CGXCheckBox::Draw(surface, rect, nRow, nCol, *CachedStyle());
  else
    CGXCheckBox::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXCheckBoxEx::OnClickedButton(CGXChild* pChild) {
  // The first click also starts the edit. SetActive comes before LoadStyle so that the value is
  // changed in the style of the active edit.
  if (!m_bActive) {
    if (!BeginEditing())
      return FALSE;
    SetActive(TRUE);
  }
  CGXStyle* pStyle = LoadStyle();
  if (pStyle != nullptr && !CellReadOnly(pStyle))
    ChangeValue(ToggledValue(pStyle->GetValue(), *pStyle));
  // Calls CGXControl directly and skips the CGXCheckBox version, which would write a toggled value
  // into the cell at once.
  return CGXControl::OnClickedButton(pChild);
}

BOOL CGXCheckBoxEx::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CGXCheckBox::ProcessKeys(nMessage, nChar, nRepCnt, nFlags))
    return TRUE;
  if (nMessage == kWmKeyDown && nChar == kVkDelete && m_bActive && LoadStyle() != nullptr) {
    // An empty value shows as undetermined in a tri-state box and as unchecked in a two-state one,
    // since neither configured value can be empty.
    ChangeValue("");
    return TRUE;
  }
  return FALSE;
}
