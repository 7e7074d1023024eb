// The library's drawing and formatting service.
#include "GXDrawingAndFormatting.h"

#include "GXFeatures.h"
#include "GXGridState.h"

#include <memory>

// Forwards the text steps to the layout functions, and draws through a CGXGridSurface, one placed
// line or one filled strip at a time. Value formatting, parsing and turned text belong to
// application-wide feature objects, which are looked up in the library's state on each call.
// Without the feature, formatting falls back to the plain value, while parsing and turned text
// report failure or 0. Callers reach the methods through the one shared object that
// GXGetDrawingAndFormatting hands out.
const BYTE* CGXDrawingAndFormatting::GetPatternRows(int nIndex) { return GXGetPatternRows(nIndex); }

int CGXDrawingAndFormatting::DrawTextFitted(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect,
                                            UINT nFormat, const CRect* pClip, int nOverflowMode, DWORD rgb) {
  if (psz == nullptr)
    return 0;
  // The same clip serves twice: the layout places the lines against it, and the surface cuts each
  // line to it.
  const CRect clip = pClip != nullptr ? *pClip : rect;
  for (const GXPLACEDLINE& line : GXPlaceTextLines(surface, psz, nLength, rect, nFormat, &clip, nOverflowMode))
    surface.DrawTextLine(line.x, line.y, line.sText, line.sText.GetLength(), rgb, clip);
  // The result is 0 whether or not text was drawn, so it cannot be used as a height or a line
  // count.
  return 0;
}

int CGXDrawingAndFormatting::DrawTextLines(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect,
                                           UINT nFormat, const CRect* pClip, DWORD rgb) {
  // Overflow mode 0 leaves lines that do not fit without an ellipsis or "#" signs.
  return DrawTextFitted(surface, psz, nLength, rect, nFormat, pClip, 0, rgb);
}

int CGXDrawingAndFormatting::DrawRotatedText(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect,
                                             UINT nFormat, LONG nOrientation, const CRect* pClip, DWORD rgb) {
  // The cast gives null both for an absent feature and for an object of another type, so one test
  // covers both.
  auto* pImp = dynamic_cast<CGXAbstractDrawRotatedTextImp*>(GXGetAppState()->m_pDrawRotatedTextImp);
  if (pImp == nullptr || psz == nullptr)
    return 0;
  return pImp->DrawRotatedText(surface, psz, nLength, rect, nFormat, nOrientation, rgb, pClip);
}

int CGXDrawingAndFormatting::HitTestText(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rect,
                                         UINT nFormat, int x, int y) {
  return GXHitTestText(m, psz, nLength, rect, nFormat, x, y);
}

int CGXDrawingAndFormatting::CountTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rect,
                                            UINT nFormat) {
  return GXCountTextLines(m, psz, nLength, rect, nFormat);
}

int CGXDrawingAndFormatting::BreakTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, CRect& rect,
                                            UINT nFormat, std::vector<GXTEXTLINE>& lines, int nMaxLines) {
  return GXBreakTextLines(m, psz, nLength, rect, nFormat, lines, nMaxLines);
}

CString& CGXDrawingAndFormatting::FormatValue(CString& sResult, const CGXStyle& style, LPCTSTR pszValue,
                                              UINT nValueType, int nUnused1, int nUnused2) {
  // An installed feature takes over completely, null text included; the fallbacks below run only
  // without it.
  if (CGXAbstractNumberFormattingImp* pImp = GXGetAppState()->m_pNumberFormattingImp)
    return pImp->FormatValue(sResult, style, pszValue, nValueType, nUnused1, nUnused2);
  // Only a null pointer falls through to the style. An empty but non-null text counts as the value
  // and gives an empty result, even when the style holds a value.
  if (pszValue != nullptr)
    sResult = pszValue;
  else if (style.GetInclude(CGXStyle::gxValue))
    sResult = style.GetValue();
  else
    sResult.Empty();
  return sResult;
}

BOOL CGXDrawingAndFormatting::ParseValue(LPCTSTR pszText, double& dValue) {
  CGXAbstractNumberFormattingImp* pImp = GXGetAppState()->m_pNumberFormattingImp;
  // When the feature is absent or the text is null, dValue is left as the caller set it.
  return pImp != nullptr && pszText != nullptr && pImp->ParseValue(pszText, dValue);
}

void CGXDrawingAndFormatting::DrawTwoColorFrame(CGXGridSurface& surface, int left, int top, int right, int bottom,
                                                int nWidth, DWORD rgbTopLeft, DWORD rgbBottomRight) {
  // Here right and bottom name the last column and row of the frame, not the ones after it. For 0,
  // 0, 9, 9 and width 1, the top strip covers columns 0 to 8 of row 0 and the bottom strip columns
  // 0 to 9 of row 9. The top right and bottom left corners therefore take the second colour. Each
  // further ring lies one pixel inside the last.
  for (int i = 0; i < nWidth; ++i, ++left, ++top, --right, --bottom) {
    surface.FillRect(CRect(left, top, right, top + 1), rgbTopLeft);
    surface.FillRect(CRect(left, top, left + 1, bottom), rgbTopLeft);
    surface.FillRect(CRect(left, bottom, right + 1, bottom + 1), rgbBottomRight);
    surface.FillRect(CRect(right, top, right + 1, bottom), rgbBottomRight);
  }
}

void CGXDrawingAndFormatting::DrawStaticCell(CGXGridCore& grid, CGXGridSurface& surface, const CRect& rect,
                                             const CString& sText, const CGXStyle& style) {
  grid.DrawCellText(surface, rect, sText, style);
}

CGXDrawingAndFormatting* GXGetDrawingAndFormatting() {
  // The static pointer keeps ownership, so callers must not delete what they are given.
  static std::unique_ptr<CGXDrawingAndFormatting> s_pObject;
  if (s_pObject == nullptr)
    s_pObject.reset(new CGXDrawingAndFormatting);
  return s_pObject.get();
}
