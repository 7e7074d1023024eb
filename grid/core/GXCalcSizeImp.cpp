// The size feature: the cell's area, its text broken as the cell draws it, and the widest line or
// the lines' height.
#include "GXCalcSizeImp.h"

#include "GXDIBPool.h"

#include <algorithm>
#include <vector>

namespace {

// The widest of the lines that the text's own line breaks (CR, LF or CR LF) make.
int WidestExplicitLine(CGXTextMeasurer& m, const CString& s) {
  int nWidest = 0;
  const int n = s.GetLength();
  int nStart = 0;
  for (int i = 0; i <= n; ++i) {
    if (i < n && s[i] != '\r' && s[i] != '\n')
      continue;
    if (i > nStart)
      nWidest = std::max(nWidest, (int)m.GetTextExtent((LPCTSTR)s + nStart, i - nStart).cx);
    if (i < n && s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')
      ++i;
    nStart = i + 1;
  }
  return nWidest;
}

}  // namespace

CSize CGXCalcSizeImp::CalcSize(CGXControl* pControl, CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol,
                               const CGXStyle& style, const CGXStyle* pStandard, BOOL bVertical) {
  (void)pStandard;  // the measurer comes with the font the caller chose
  CGXGridCore* pGrid = pControl->Grid();
  const CGXGridParam* pParam = pGrid->GetParam();
  const CString sText = pParam != nullptr && (pParam->m_nDisplayOptions & GX_SHOW_STORED_VALUES) != 0
                            ? pGrid->ReadStoredCellValue(nRow, nCol)
                            : pControl->GetControlText(nRow, nCol, style);
  // A text that names a picture of the DIB pool sizes the cell to the picture, unless the cell edits
  // it as text (and so draws it as text).
  if (GXIsBitmapText(sText) && !GXEditsBitmapTextAsText(pControl)) {
    int nKind = 0;
    void* hDIB = GXGetLibraryDIBPool()->GetDIB(sText, nKind);
    LONG nWidth = 0, nHeight = 0;
    int nColors = 0;
    if (hDIB != nullptr && GXGetDIBPlatform() != nullptr &&
        GXGetDIBPlatform()->ReadHeader(hDIB, nKind, nWidth, nHeight, nColors))
      return pControl->AddBorders(CSize((int)nWidth, (int)(nHeight < 0 ? -nHeight : nHeight)), style);
  }
  // The area the cell is drawn over: the span that holds it, else the cell.
  CGXCellRange area(nRow, nCol, nRow, nCol);
  CGXCellRange span;
  if (pGrid->GetCoveredCellsRowCol(nRow, nCol, span) != nullptr)
    area = span;
  const CRect rectArea(0, 0, (int)pGrid->SumColWidths(area.left, area.right),
                       (int)pGrid->SumRowHeights(area.top, area.bottom));
  const CRect rectText = pControl->GetCellRect(nRow, nCol, &rectArea, &style);
  const int W = std::max(0, rectText.Width()), H = std::max(0, rectText.Height());
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  const int L = tm.nHeight + tm.nExternalLeading;
  CSize size;
  if (sText.IsEmpty()) {
    size = CSize(tm.nMaxCharWidth, L + 1);
  } else {
    const UINT nFlags = (style.GetHAlign() & (GX_DT_CENTER | GX_DT_RIGHT)) |
                        (style.GetVerticalAlignment() & (GX_DT_VCENTER | GX_DT_BOTTOM)) | GX_DT_NOPREFIX |
                        GX_DT_WORDBREAK;
    const BOOL bWrap = style.GetInclude(CGXStyle::gxWrapText) && style.GetWrapText();
    std::vector<GXTEXTLINE> lines;
    int nLines = 1;
    if (bWrap) {
      CRect rect(0, 0, W, 32767);
      nLines = std::max(1, GXBreakTextLines(m, sText, sText.GetLength(), rect, nFlags, lines, GX_MAXLINES));
    }
    if (!bVertical) {
      int nWidth = 0;
      if (bWrap && nLines * L + 1 <= H) {
        // The blanks where a line was broken take no room.
        for (const GXTEXTLINE& line : lines) {
          if (line.nStart < 0 || line.nLength <= 0 || line.nStart + line.nLength > sText.GetLength())
            continue;
          int nStart = line.nStart, nEnd = line.nStart + line.nLength;
          while (nStart < nEnd && sText[nStart] == ' ')
            ++nStart;
          while (nEnd > nStart && sText[nEnd - 1] == ' ')
            --nEnd;
          if (nEnd > nStart)
            nWidth = std::max(nWidth, (int)m.GetTextExtent((LPCTSTR)sText + nStart, nEnd - nStart).cx);
        }
      } else {
        nWidth = WidestExplicitLine(m, sText);
      }
      size = CSize(nWidth, H);
    } else {
      size = CSize(W, (bWrap ? nLines : 1) * L + 1);
    }
  }
  return pControl->AddBorders(size, style);
}
