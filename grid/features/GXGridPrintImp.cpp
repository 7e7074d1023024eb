// Printing a grid page by page (GXGridPrintImp.h).
#include "GXGridPrintImp.h"

#include "GXGridState.h"
#include "GXGridUserFeatureImps.h"
#include "GXSpanCellPool.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The page's frame lines are this thick.
const int kFrameWidth = 2;
// The header and footer texts keep this far from the page's sides.
const int kBlockInset = 8;

// The copy is sorted and the stored array keeps its own order. Duplicates stay in: 9, 4, 4 becomes
// 4, 4, 9.
std::vector<ROWCOL> Breaks(const CDWordArray& array) {
  std::vector<ROWCOL> breaks;
  for (int i = 0; i < array.GetSize(); ++i)
    breaks.push_back(array[i]);
  std::sort(breaks.begin(), breaks.end());
  return breaks;
}

// The font of a header or footer line: its own, of a definite size (10 points when it names none;
// a printer driver may not take a font without a size).
CGXFont BlockFont(const CGXStyle& style) {
  CGXFont font;
  if (style.GetInclude(CGXStyle::gxFont))
    font = style.GetFont();
  if (!font.GetIncludeSize())
    font.SetSize(10);
  return font;
}

// The engine's own origin and grid rectangle for the time one page is drawn: a preview is
// modeless, and the grid window may repaint between two pages.
class PrintOrigin {
 public:
  // The initializers read the screen's origin and rectangle before the body replaces them. A new
  // setter call must stay in the body, or the values saved would already be the page's.
  PrintOrigin(CGXGridCore* pGrid, ROWCOL nTop, ROWCOL nLeft, const CRect& rect)
      : m_pGrid(pGrid),
        m_nTop(pGrid->GetTopRow()),
        m_nLeft(pGrid->GetLeftCol()),
        m_bRectSet(pGrid->IsGridRectSet()),
        m_rect(pGrid->GetGridRect()) {
    pGrid->SetGridRect(TRUE, rect);
    pGrid->SetPrintOrigin(nTop, nLeft);
  }
  // Puts back the flag together with the rectangle, so a grid that had no rectangle set before the
  // page has none set after it.
  ~PrintOrigin() {
    m_pGrid->SetPrintOrigin(m_nTop, m_nLeft);
    m_pGrid->SetGridRect(m_bRectSet, m_rect);
  }
  // A copy would restore the screen's values a second time, possibly in the middle of a page.
  PrintOrigin(const PrintOrigin&) = delete;
  PrintOrigin& operator=(const PrintOrigin&) = delete;

 private:
  CGXGridCore* m_pGrid;
  ROWCOL m_nTop, m_nLeft;
  BOOL m_bRectSet;
  CRect m_rect;
};

// The floating cells of a printout are worked out in stores of its own, from the whole table,
// while the screen keeps its own; made when a job begins, dropped when it ends.
void CreatePrintFloatStores(CGXGridCore* pGrid, CGXGridParam* pParam) {
  GX_GRID_STATE* pState = GXGetAppState();
  // A reference to the slot itself, so the assignment below stores the pool in the parameter
  // object, which keeps it until DeletePrintFloatStores.
  CObject*& pSpan = pParam->m_pSpan[CGXGridParam::spanFloatPrint];
  if (pSpan == nullptr) {
    // The registered pool feature makes the pool when there is one; otherwise the plain class
    // serves.
    auto* pImp = dynamic_cast<CGXAbstractSpanCellPoolImp*>(pState->m_pSpanCellPoolImp);
    pSpan = pImp != nullptr ? pImp->CreatePool() : new CGXSpanCellPool;
  }
  CObject*& pDelayed = pParam->m_pSpan[CGXGridParam::spanFloatPrintDelayed];
  if (pDelayed == nullptr) {
    auto* pImp = dynamic_cast<CGXAbstractDelayedRangePoolImp*>(pState->m_pDelayedRangePoolImp);
    pDelayed = pImp != nullptr ? pImp->CreatePool() : new CGXDelayedRangePool;
  }
  // Runs even when both stores were there already, so cutting the pages a second time works from
  // the cells as they are now. The caller must have printing mode on, since the mode decides which
  // stores are used.
  pGrid->RefreshFloatCells(CGXCellRange().SetTable());
}

// Printing mode for the time a job's pages are cut or one page is drawn: the printout's sizes
// (headers it leaves out) and stores count.
class PrintingMode {
 public:
  // The earlier mode is remembered instead of assuming FALSE, so that a nested use does not switch
  // printing off for the outer one.
  explicit PrintingMode(CGXGridCore* pGrid) : m_pGrid(pGrid), m_bWas(pGrid->IsPrinting()) {
    pGrid->SetPrinting(TRUE);
  }
  ~PrintingMode() { m_pGrid->SetPrinting(m_bWas); }
  PrintingMode(const PrintingMode&) = delete;
  PrintingMode& operator=(const PrintingMode&) = delete;

 private:
  CGXGridCore* m_pGrid;
  BOOL m_bWas;
};

// Clearing the slots matters as much as the delete: CreatePrintFloatStores makes a pool only for a
// null slot and would otherwise go on using a deleted one. Slots that are already null do no harm.
void DeletePrintFloatStores(CGXGridParam* pParam) {
  for (int nSlot : {CGXGridParam::spanFloatPrint, CGXGridParam::spanFloatPrintDelayed}) {
    delete pParam->m_pSpan[nSlot];
    pParam->m_pSpan[nSlot] = nullptr;
  }
}

}  // namespace

// The result is reset first, so an early return leaves no pages of a former job. Then the range to
// print is settled, rows and columns are cut separately into bands and strips, and the page count
// follows from the two. Printing mode ends on return, but the float stores stay for PrintGridPage
// until EndGridPrinting.
BOOL CGXGridPrintImp::PaginateGrid(CGXGridCore* pGrid, const CRect& rectPage, BOOL bSelection,
                                   GXPrintPages& pages) {
  pages.rowStarts.clear();
  pages.colStarts.clear();
  pages.nPages = 0;
  pages.nScreenBand = pages.nScreenStrip = 0;
  pages.nScreenPage = 1;
  pages.bVisibleOnly = FALSE;
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr)
    return FALSE;
  PrintingMode printing(pGrid);
  // Must come after printing mode is on: the refresh inside is meant for the printout's stores,
  // not the screen's.
  CreatePrintFloatStores(pGrid, pParam);
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  const ROWCOL fr = std::min(pGrid->GetFrozenRows(), nRows), fc = std::min(pGrid->GetFrozenCols(), nCols);
  // The header and frozen rows (columns) print on every page; the bands share the rest.
  const LONG nPageHeight = std::max<LONG>(1, (LONG)rectPage.Height() - pGrid->SumRowHeights(0, fr));
  // Column 0 is the header, so the sum covers it and the frozen columns. A page 600 wide with 80
  // of these leaves 520 for each strip; one only 50 wide would leave -30 and gets 1 instead.
  const LONG nPageWidth = std::max<LONG>(1, (LONG)rectPage.Width() - pGrid->SumColWidths(0, fc));
  // The bands start behind the frozen cells, since those are drawn on each page anyway.
  ROWCOL nTop = fr + 1, nLeft = fc + 1, nBottom = nRows, nRight = nCols;
  if (bSelection) {
    if (pParam->m_selection.IsEmpty()) {
      pages.bVisibleOnly = TRUE;
      nTop = std::max(nTop, pGrid->GetTopRow());
      nLeft = std::max(nLeft, pGrid->GetLeftCol());
    } else {
      // Only the first range of the selection counts; further ranges do not print.
      const CGXCellRange& r = *static_cast<const CGXCellRange*>(pParam->m_selection.GetHead());
      // A row, column or table range stands for its cells below and right of the frozen ones.
      if (!r.IsRows() && !r.IsTable()) {
        nLeft = std::max(nLeft, r.left);
        nRight = std::min(nRight, r.right);
      }
      if (!r.IsCols() && !r.IsTable()) {
        nTop = std::max(nTop, r.top);
        nBottom = std::min(nBottom, r.bottom);
      }
    }
  }
  const CGXProperties* pProperties = pParam->GetProperties();
  std::vector<ROWCOL> rowBreaks, colBreaks;
  // The first array holds the column breaks and the second the row breaks. Both lists stay empty
  // when only the visible part prints.
  if (pProperties != nullptr && !pages.bVisibleOnly) {
    colBreaks = Breaks(pProperties->m_array1);
    rowBreaks = Breaks(pProperties->m_array2);
  }
  // A selection wholly inside the frozen rows leaves an end before the start: with 2 frozen rows
  // and row 1 selected, nTop is 3 and nBottom 1. The end is raised to nTop - 1, here 2, which
  // stands for no rows. As nTop is at least 1, the subtraction cannot wrap.
  GXPaginateBands(nTop, std::max(nBottom, nTop - 1), nRows, nPageHeight,
                  [pGrid](ROWCOL n) { return (LONG)pGrid->GetRowHeight(n); }, rowBreaks, pGrid->GetTopRow(),
                  pages.rowStarts, &pages.nScreenBand);
  GXPaginateBands(nLeft, std::max(nRight, nLeft - 1), nCols, nPageWidth,
                  [pGrid](ROWCOL n) { return (LONG)pGrid->GetColWidth(n); }, colBreaks, pGrid->GetLeftCol(),
                  pages.colStarts, &pages.nScreenStrip);
  // A grid without rows (columns) still prints its headers: one band that holds none.
  if (pages.rowStarts.empty())
    pages.rowStarts = {nTop, nTop};
  // Start and end marker are equal, so PrintGridPage finds a last column one before the first and
  // draws just the header and frozen columns.
  if (pages.colStarts.empty())
    pages.colStarts = {nLeft, nLeft};
  if (pages.bVisibleOnly) {
    // Only what the window shows: the first band and strip from its top row and left column.
    pages.rowStarts.resize(2);
    // Two entries are one strip: its start and its end marker.
    pages.colStarts.resize(2);
    // The positions found while cutting may point at bands just dropped; the one page left is band
    // 0, strip 0.
    pages.nScreenBand = pages.nScreenStrip = 0;
  }
  // Without the clearing, a refused job would still report bands and strips.
  if (!GXPrintPageCount(pages.GetBandCount(), pages.GetStripCount(), pages.nPages)) {
    pages.rowStarts.clear();
    pages.colStarts.clear();
    return FALSE;
  }
  // PrintGridPage reads the same property to turn a page number back into band and strip, so the
  // page order must not change during a job.
  const BOOL bDownFirst = pProperties != nullptr && pProperties->m_nPageOrder != 0;
  pages.nScreenPage = GXBandStripToPage((size_t)pages.nScreenBand, (size_t)pages.nScreenStrip, bDownFirst,
                                        pages.GetBandCount(), pages.GetStripCount());
  return TRUE;
}

BOOL CGXGridPrintImp::PrintGridPage(CGXGridCore* pGrid, CGXGridSurface& surface, const CRect& rectPage,
                                    DWORD nPage, GXPrintPages& pages) {
  CGXGridParam* pParam = pGrid->GetParam();
  // This check also keeps the index nBand + 1 below within the vectors. A job with no pages
  // refuses each number.
  if (pParam == nullptr || nPage == 0 || nPage > pages.nPages)
    return FALSE;
  PrintingMode printing(pGrid);
  const CGXProperties* pProperties = pParam->GetProperties();
  const BOOL bDownFirst = pProperties != nullptr && pProperties->m_nPageOrder != 0;
  size_t nBand, nStrip;
  GXPageToBandStrip(nPage, bDownFirst, pages.GetBandCount(), pages.GetStripCount(), nBand, nStrip);
  const ROWCOL nRows = pGrid->GetRowCount(), nCols = pGrid->GetColCount();
  const ROWCOL fr = std::min(pGrid->GetFrozenRows(), nRows), fc = std::min(pGrid->GetFrozenCols(), nCols);
  const ROWCOL nTop = pages.rowStarts[nBand], nLeft = pages.colStarts[nStrip];
  // The next entry less one: starts of 11 and 21 give rows 11 to 20. In an empty band the result
  // lies before nTop.
  const ROWCOL nLastRow = std::min(pages.rowStarts[nBand + 1] - 1, nRows);
  const ROWCOL nLastCol = std::min(pages.colStarts[nStrip + 1] - 1, nCols);
  // An empty band adds nothing; the test keeps a reversed range away from the sum.
  const LONG nHeight = pGrid->SumRowHeights(0, fr) + (nLastRow >= nTop ? pGrid->SumRowHeights(nTop, nLastRow) : 0);
  const LONG nWidth = pGrid->SumColWidths(0, fc) + (nLastCol >= nLeft ? pGrid->SumColWidths(nLeft, nLastCol) : 0);
  CRect rect = rectPage;
  // Centring never pushes a page wider (higher) than the paper off its left (top) edge.
  if (pProperties != nullptr && pProperties->m_bCenterHorizontal && rectPage.Width() > nWidth)
    rect.left += (rectPage.Width() - nWidth) / 2;
  // A page 1000 high with 600 of cells moves down by 200.
  if (pProperties != nullptr && pProperties->m_bCenterVertical && rectPage.Height() > nHeight)
    rect.top += (rectPage.Height() - nHeight) / 2;
  // The rectangle now ends with the last cell, not with the paper. It can be larger than rectPage
  // when a single row or column is.
  rect.right = rect.left + nWidth;
  rect.bottom = rect.top + nHeight;
  if (pProperties != nullptr && pProperties->m_bPrintFrame) {
    // The frame lines lie outside the cells' rectangle, so the grid drawn afterwards does not
    // paint over them.
    const int l = rect.left, t = rect.top, w = (int)nWidth, h = (int)nHeight;
    surface.FillRect(CRect(l - 1, t - 1 - kFrameWidth, l - 1 + w + 3, t - 1), 0);
    surface.FillRect(CRect(l - 1, t + h, l - 1 + w + 3, t + h + kFrameWidth), 0);
    surface.FillRect(CRect(l - 1 - kFrameWidth, t - 1, l - 1, t - 1 + h + 3), 0);
    surface.FillRect(CRect(l + w, t - 1, l + w + kFrameWidth, t - 1 + h + 3), 0);
  }
  {
    // Needs a name and this block: the screen's origin comes back as soon as the page is drawn,
    // before printing mode ends.
    PrintOrigin origin(pGrid, nTop, nLeft, rect);
    pGrid->OnGridDraw(surface, rect);
  }
  // A selection that stops before the grid's last cell gives TRUE on its last page too, so a
  // caller must end the job by pages.nPages.
  return !(nLastRow >= nRows && nLastCol >= nCols);
}

void CGXGridPrintImp::EndGridPrinting(CGXGridCore* pGrid, GXPrintPages& pages) {
  pages.rowStarts.clear();
  pages.colStarts.clear();
  pages.nPages = 0;
  // Printing mode goes off before the stores are deleted, and the redraw comes last, so that it
  // works with the screen's stores.
  pGrid->SetPrinting(FALSE);
  if (CGXGridParam* pParam = pGrid->GetParam())
    DeletePrintFloatStores(pParam);
  pGrid->Redraw(GX_INVALIDATE);
}

void CGXGridPrintImp::LayoutHeaderFooter(CGXGridSurface& surface, const CGXProperties& properties,
                                         const CRect& rectExtent, CRect& rectDraw, const GXPageTokenValues& values) {
  // Kept for ExpandPageText and GetPageTokenText, which have no page of their own to ask. A
  // measuring pass sets it as well.
  m_lastPage = values;
  const int nHeader = MeasureHeaderFooterBlock(surface, properties, properties.m_header, values);
  const int nFooter = MeasureHeaderFooterBlock(surface, properties, properties.m_footer, values);
  const CRect header(rectDraw.left, rectExtent.top + properties.m_nDistances[0], rectDraw.right,
                     rectExtent.top + properties.m_nDistances[0] + nHeader);
  // The distance counts twice, below the footer and above it. With the extent's bottom at 1000, a
  // distance of 20 and a footer 30 high, the footer takes 950 to 980 and the grid ends at 930 or
  // higher.
  const int nFooterBottom = rectExtent.bottom - properties.m_nDistances[1];
  const CRect footer(rectDraw.left, nFooterBottom - nFooter, rectDraw.right, nFooterBottom);
  if (nHeader > 0) {
    DrawHeaderFooterBlock(surface, properties, properties.m_header, header, values);
    // Only ever moves the top down: a margin already larger than the header's room stays.
    rectDraw.top = std::max(rectDraw.top, header.bottom + properties.m_nDistances[0]);
  }
  if (nFooter > 0) {
    DrawHeaderFooterBlock(surface, properties, properties.m_footer, footer, values);
    rectDraw.bottom = std::min(rectDraw.bottom, footer.top - properties.m_nDistances[1]);
  }
  if (rectDraw.bottom < rectDraw.top)
    rectDraw.bottom = rectDraw.top;
}

int CGXGridPrintImp::MeasureHeaderFooterBlock(CGXGridSurface& surface, const CGXProperties& properties,
                                              const CGXData& block, const GXPageTokenValues& values) {
  int nTallest = 0;
  for (ROWCOL nCol = 1; nCol <= std::min<ROWCOL>(block.GetColCount(), 3); ++nCol) {
    int nSum = 0;
    for (ROWCOL nRow = 1; nRow <= block.GetRowCount(); ++nRow) {
      CGXStyle style;
      if (!block.GetStyleRowCol(nRow, nCol, style, CGXStyle::modeCopy, 0) || !style.GetInclude(CGXStyle::gxValue))
        continue;
      // Must skip the same rows as DrawHeaderFooterBlock, or the room taken and the lines drawn
      // would differ.
      if (ExpandHeaderFooterText(properties, style.GetValue(), values).IsEmpty())
        continue;
      surface.SelectFont(BlockFont(style), 100);
      // The line height comes from a fixed letter, as in the drawing, and not from the text.
      nSum += surface.GetTextExtent("X", 1).cy;
    }
    nTallest = std::max(nTallest, nSum);
  }
  return nTallest;
}

void CGXGridPrintImp::DrawHeaderFooterBlock(CGXGridSurface& surface, const CGXProperties& properties,
                                            const CGXData& block, const CRect& rect,
                                            const GXPageTokenValues& values) {
  CRect inner = rect;
  inner.left += kBlockInset;
  inner.right -= kBlockInset;
  for (ROWCOL nCol = 1; nCol <= std::min<ROWCOL>(block.GetColCount(), 3); ++nCol) {
    int y = inner.top;
    for (ROWCOL nRow = 1; nRow <= block.GetRowCount(); ++nRow) {
      CGXStyle style;
      if (!block.GetStyleRowCol(nRow, nCol, style, CGXStyle::modeCopy, 0) || !style.GetInclude(CGXStyle::gxValue))
        continue;
      const CString sText = ExpandHeaderFooterText(properties, style.GetValue(), values);
      if (sText.IsEmpty())
        continue;
      surface.SelectFont(BlockFont(style), 100);
      const CSize extent = surface.GetTextExtent(sText, sText.GetLength());
      // With rect from 0 to 416, inner runs from 8 to 408. A text 100 wide then starts at 8 on the
      // left, 158 in the centre and 308 on the right.
      const int x = nCol == 1 ? inner.left
                    : nCol == 2 ? inner.left + (inner.Width() - extent.cx) / 2
                                : inner.right - extent.cx;
      // Black unless the style names a colour and the properties allow colours; the mask keeps the
      // three colour bytes.
      const DWORD rgb = style.GetInclude(CGXStyle::gxTextColor) && !properties.m_bBlackWhite
                            ? style.GetTextColor() & 0xFFFFFF
                            : 0;
      // Clipped to the whole rect, so a long text may run into the inset but not past the block.
      surface.DrawTextLine(x, y, sText, sText.GetLength(), rgb, rect);
      // Reached only for rows with a text, so the rows below an empty one move up.
      y += surface.GetTextExtent("X", 1).cy;
    }
  }
}

CString CGXGridPrintImp::ExpandHeaderFooterText(const CGXProperties& properties, LPCTSTR pszText,
                                                const GXPageTokenValues& values) {
  // Each token goes through the virtual GetTokenValue, so a derived class can change one value
  // without touching the expansion.
  return GXExpandPageText(pszText, properties.m_tokens, [&](int nToken, const CString& sArgument) {
    return GetTokenValue(properties, nToken, sArgument, values);
  });
}

CString CGXGridPrintImp::GetTokenValue(const CGXProperties& properties, int nToken, const CString& sArgument,
                                       const GXPageTokenValues& values) {
  CString s;
  switch (nToken) {
    case 0:
      return values.sDocument;
    case 1:
      return values.sApplication;
    case 2: {
      // A first page number of its own counts the pages of the job from there.
      const LONG nPage = properties.m_nFirstPage != -1 ? (LONG)values.nPage - 1 + properties.m_nFirstPage
                                                        : (LONG)values.nPage;
      // With a first page number of 10, the third page reads 3 - 1 + 10 = 12; with -1 it reads 3.
      s.Format("%d", (int)nPage);
      return s;
    }
    case 3:
      // Not shifted by the first page number. While the begin step measures, the count is not
      // known yet and stands at 1.
      s.Format("%d", (int)values.nPages);
      return s;
    case 4:
      return GXFormatPageDate(sArgument, values.now);
    case 5:
      return values.sView;
    // An unknown token becomes an empty text.
    default:
      return s;
  }
}

GXPageTokenValues CGXGridPrintImp::LastPageValues() const {
  GXPageTokenValues values = m_lastPage;
  // The time is 0 until a header or footer has been laid out; the current time then stands in,
  // while page and count keep their defaults of 1.
  if (values.now == 0)
    values.now = std::time(nullptr);
  return values;
}

CString CGXGridPrintImp::ExpandPageText(const CGXProperties& properties, LPCTSTR pszText) {
  return ExpandHeaderFooterText(properties, pszText, LastPageValues());
}

CString CGXGridPrintImp::GetPageTokenText(const CGXProperties& properties, int nToken, LPCTSTR pszArgument) {
  return GetTokenValue(properties, nToken, CString(pszArgument), LastPageValues());
}
