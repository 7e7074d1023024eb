// The static text cell and the header cell.
#include "GXStatic.h"

#include "GXDIBPool.h"
#include "GXDrawDib.h"
#include "GXGridState.h"

#include <algorithm>
#include <cstdlib>

// Draws cells that have no window: the static cell shows a picture or text inside its margins, and
// the header puts a background, button edges and marking around the same drawing. Both kinds of
// Draw fetch the text, pass it to DrawStaticText, which tries DrawPicture first, and end with the
// base class's Draw. The margins in GetCellRect and AddBorders belong together, and changing one
// alone would make measured cells too small or too large for their text.
const GXCONTROLCLASS CGXStatic::classCGXStatic = {"CGXStatic", &CGXControl::classCGXControl};
const GXCONTROLCLASS CGXHeader::classCGXHeader = {"CGXHeader", &CGXStatic::classCGXStatic};

CRect CGXStatic::GetCellRect(ROWCOL nRow, ROWCOL nCol, const CRect* pRect, const CGXStyle* pStyle) {
  CGXStyle composed;
  // Without a style the cell's own is composed, as the right margin depends on its alignment. A
  // row or column of -1 names no cell, so the text then counts as not right-aligned.
  if (pStyle == nullptr && nRow != (ROWCOL)-1 && nCol != (ROWCOL)-1) {
    m_pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CRect rect = CGXControl::GetCellRect(nRow, nCol, pRect, pStyle);
  rect.left += kMargin;
  const BOOL bRight = pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxHAlign) && pStyle->GetHAlignValue() == 2;
  // The left margin is 2 pixels; the right one is 1, or 3 for right-aligned text. A width of 50
  // thus leaves 47 or 45.
  rect.right -= bRight ? kMargin + 1 : kMargin / 2;
  return rect;
}

// Adds 5 pixels, the wider of the two margin sums in GetCellRect (2 + 3), so the width suits
// either alignment.
CSize CGXStatic::AddBorders(CSize size, const CGXStyle& style) {
  return CGXControl::AddBorders(CSize(size.cx + 2 * kMargin + 1, size.cy), style);
}

// The grid's size feature measures the text; a grid without it sizes nothing.
CSize CGXStatic::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  CGXAbstractCalcSizeImp* pImp = m_pGrid->GetCalcSizeImp();
  return pImp != nullptr ? pImp->CalcSize(this, m, nRow, nCol, style, &m_pGrid->GetStandardStyle(), bHeight)
                         : CSize(0, 0);
}

namespace {

// The user attribute that reads a cell's text right to left ("RTL Reading Value").
const WORD kRtlReadingAttribute = 52570;

BOOL IsRtlReading(const CGXStyle& style) {
  return style.HasUserAttribute(kRtlReadingAttribute) &&
         std::atoi(style.GetCustomAttr(kRtlReadingAttribute).GetValue()) != 0;
}

// The picture flags of a style's alignment: centre 1, right 2, vertical centre 4, bottom 8.
UINT PictureFlags(const CGXStyle& style) {
  // An alignment the style does not include adds no flag, nor does the value 0.
  UINT n = 0;
  if (style.GetInclude(CGXStyle::gxHAlign))
    n |= style.GetHAlignValue() == 1 ? GX_DIB_HCENTER : style.GetHAlignValue() == 2 ? GX_DIB_RIGHT : 0;
  if (style.GetInclude(CGXStyle::gxVAlign))
    n |= style.GetVAlignValue() == 1 ? GX_DIB_VCENTER : style.GetVAlignValue() == 2 ? GX_DIB_BOTTOM : 0;
  return n;
}

}  // namespace

BOOL CGXStatic::DrawPicture(CGXGridSurface& surface, const CRect& rect, const CString& s, const CGXStyle& style) {
  if (!GXIsBitmapText(s) || GXEditsBitmapTextAsText(this))
    return FALSE;
  int nKind = 0;
  void* hDIB = GXGetLibraryDIBPool()->GetDIB(s, nKind);
  // When the pool has no picture of that name the result is FALSE, and DrawStaticText draws the
  // name itself as text.
  return hDIB != nullptr && surface.DrawDib(hDIB, nKind, rect, GX_DIB_UNSCALED, PictureFlags(style));
}

void CGXStatic::DrawStaticText(CGXGridSurface& surface, const CRect& rect, const CString& s, const CGXStyle& style) {
  if (DrawPicture(surface, rect, s, style))
    return;
  // The reading order is set on the surface, not passed with the text, so it is switched back
  // afterwards lest it hold for later cells.
  const BOOL bRtl = IsRtlReading(style);
  if (bRtl)
    surface.SetRtlReading(TRUE);
  m_pGrid->DrawCellText(surface, rect, s, style);
  if (bRtl)
    surface.SetRtlReading(FALSE);
}

void CGXStatic::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  const CGXGridParam* pParam = m_pGrid->GetParam();
  // With this display option the cell shows what the grid stores rather than the text made from
  // its style.
  const BOOL bStored = pParam != nullptr && (pParam->m_nDisplayOptions & GX_SHOW_STORED_VALUES) != 0;
  DrawStaticText(surface, rect,
                 bStored ? m_pGrid->ReadStoredCellValue(nRow, nCol) : CGXControl::GetControlText(nRow, nCol, style),
                 style);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

void CGXHeader::DrawCurrentCellFrame(CGXGridSurface& surface, const CRect& rect) { surface.DrawFocusRect(rect); }

BOOL CGXHeader::GetMarkEditHeader(ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  if (CGXControl::GetMarkEditHeader(nRow, nCol, style))
    return TRUE;
  CGXGridParam* pParam = m_pGrid->GetParam();
  if (pParam == nullptr || !pParam->m_bHeaderMarking)
    return FALSE;
  for (POSITION pos = pParam->m_selection.GetHeadPosition(); pos != nullptr;) {
    const CGXCellRange* r = pParam->m_selection.GetRangeAt(pos);
    pParam->m_selection.GetNext(pos);
    // Row headers are column 0 and column headers row 0; a range over rows 3 to 5 marks row
    // headers 3, 4 and 5. The corner cell matches neither test.
    if (nCol == 0 && nRow != 0 && r->IsValid() && nRow >= r->top && nRow <= r->bottom)
      return TRUE;
    if (nRow == 0 && nCol != 0 && r->IsValid() && nCol >= r->left && nCol <= r->right)
      return TRUE;
  }
  return FALSE;
}

void CGXHeader::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  if (rect.IsRectEmpty() || rect.Width() < 2 || rect.Height() < 2)
    return;
  const CGXGridParam* pParam = m_pGrid->GetParam();
  const CGXProperties* pProps = pParam != nullptr ? pParam->GetProperties() : nullptr;
  const BOOL bOption = pParam != nullptr && pParam->m_bHeaderMarking;
  const BOOL bMarked = GetMarkEditHeader(nRow, nCol, style);
  // Without the marking option a marked header lies flat; with it the marked one stands raised and bold.
  const BOOL bFlat = bMarked ? !bOption : bOption;
  const BOOL bMono = m_pGrid->IsPrinting() && pProps != nullptr && pProps->m_bBlackWhite;
  // The changes below go into a copy, for this drawing alone; the base class's Draw at the end
  // gets the caller's style.
  CGXStyle drawn(style);
  if (bOption) {
    CGXFont font = drawn.GetInclude(CGXStyle::gxFont) ? drawn.GetFont() : CGXFont();
    // The weight is forced both ways, so with the option on, a header whose style is bold appears
    // bold only while marked.
    font.SetWeight(bMarked ? 700 : 400);
    drawn.SetFont(font);
  }
  if (bMono)
    drawn.SetTextColor(0);
  if (!drawn.GetInclude(CGXStyle::gxHAlign))
    drawn.SetHAlign(1);
  if (!drawn.GetInclude(CGXStyle::gxVAlign))
    drawn.SetVerticalAlignment(4);
  // The background fills the cell, so it must come before the edges and the text.
  DrawBackground(surface, rect, drawn, TRUE);
  CRect text = rect;
  text.DeflateRect(1, 1);
  // A style with its own 3D frame gets no button edges here, and neither does a printed header.
  const BOOL bOwnFrame = style.GetInclude(CGXStyle::gxDraw3dFrame) && style.GetDraw3dFrame() != 0;
  const BOOL b3dHeaders = pProps == nullptr || pProps->m_b3dHeader;
  if (!bOwnFrame && b3dHeaders && !m_pGrid->IsPrinting()) {
    const DWORD line = bOption ? 0x808080 : 0;
    const DWORD light = GXGetSysColorState()->GetColor(20) & 0xFFFFFF;
    // A raised header has light top and left edges, each ending a pixel short of the corner that
    // the dark lines take.
    if (!bFlat) {
      surface.FillRect(CRect(rect.left, rect.top, rect.right - 1, rect.top + 1), light);
      surface.FillRect(CRect(rect.left, rect.top, rect.left + 1, rect.bottom - 1), light);
    }
    surface.FillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), line);
    surface.FillRect(CRect(rect.right - 1, rect.top, rect.right, rect.bottom), line);
    // Drawn last and at full height, this white line covers the light left edge and the left end
    // of the bottom line.
    if (bOption)
      surface.FillRect(CRect(rect.left, rect.top, rect.left + 1, rect.bottom), 0xFFFFFF);
  }
  // A flat header's text moves one pixel right and down, as on a pressed button.
  if (bFlat)
    text.OffsetRect(1, 1);
  DrawStaticText(surface, text, CGXControl::GetControlText(nRow, nCol, drawn), drawn);
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}
