// A grid's printing steps over the framework's print loop (GXGridPrintWin.h).
#include "GXGridPrintWin.h"

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

#include "Document.h"
#include "GXGridPrintImp.h"
#include "GXGridState.h"
#include "GXGridWnd.h"
#include "GXPrintDeviceImp.h"
#include "GXPrintLayout.h"
#include "Gdi.h"
#include "View.h"
#include "WinApp.h"

namespace {

// What one job keeps from its begin step to its end.
struct GXGridPrintJob {
  GXPrintPages pages;
  std::map<std::string, HFONT> fonts;  // owned
  ~GXGridPrintJob() {
    for (auto& f : fonts)
      if (f.second != nullptr)
        ::DeleteObject(f.second);
  }
};

// Measures like the page but draws nothing: the room of the header and footer before the job's
// pages are cut.
class CMeasureOnlySurface : public CGXGridSurface {
 public:
  explicit CMeasureOnlySurface(CGXGridSurface& inner) : m_inner(inner) {}
  CSize GetTextExtent(LPCTSTR psz, int nLength) override { return m_inner.GetTextExtent(psz, nLength); }
  GXTEXTMETRICS GetTextMetrics() override { return m_inner.GetTextMetrics(); }
  void FillRect(const CRect&, DWORD) override {}
  void InvertRect(const CRect&) override {}
  void DrawTextLine(int, int, LPCTSTR, int, DWORD, const CRect&) override {}
  void SelectFont(const CGXFont& font, int nZoom) override { m_inner.SelectFont(font, nZoom); }

 private:
  CGXGridSurface& m_inner;
};

CGXGridPrintImp* PrintImp(CGXGridCore* pGrid) { return dynamic_cast<CGXGridPrintImp*>(pGrid->GetPrintImp()); }

// The grid measures in pixels of the screen; the page is drawn in the printer's pixels, each
// position and font scaled on the way. (A printer driver may not scale fonts by a mapping mode:
// Wine's PostScript driver then writes text of size 0.)
class CPrinterSurface : public CGXGridSurface {
 public:
  CPrinterSurface(CDC* pDC, std::map<std::string, HFONT>* pFonts)
      : m_inner(pDC->m_hDC, pFonts),
        m_nScreenX(std::max(1, GXGetAppState()->m_nLogPixelsX)),
        m_nScreenY(std::max(1, GXGetAppState()->m_nLogPixelsY)),
        m_nPrinterX(std::max(1, pDC->GetDeviceCaps(LOGPIXELSX))),
        m_nPrinterY(std::max(1, pDC->GetDeviceCaps(LOGPIXELSY))) {}
  // The page in screen pixels.
  CRect GetExtent(CDC* pDC) const {
    return CRect(0, 0, ::MulDiv(pDC->GetDeviceCaps(HORZRES), m_nScreenX, m_nPrinterX),
                 ::MulDiv(pDC->GetDeviceCaps(VERTRES), m_nScreenY, m_nPrinterY));
  }
  CRect ToDevice(const CRect& r) const { return CRect(X(r.left), Y(r.top), X(r.right), Y(r.bottom)); }
  CSize GetTextExtent(LPCTSTR psz, int nLength) override {
    const CSize s = m_inner.GetTextExtent(psz, nLength);
    return CSize(::MulDiv(s.cx, m_nScreenX, m_nPrinterX), ::MulDiv(s.cy, m_nScreenY, m_nPrinterY));
  }
  GXTEXTMETRICS GetTextMetrics() override {
    GXTEXTMETRICS tm = m_inner.GetTextMetrics();
    tm.nHeight = ::MulDiv(tm.nHeight, m_nScreenY, m_nPrinterY);
    tm.nExternalLeading = ::MulDiv(tm.nExternalLeading, m_nScreenY, m_nPrinterY);
    tm.nAscent = ::MulDiv(tm.nAscent, m_nScreenY, m_nPrinterY);
    tm.nAveCharWidth = ::MulDiv(tm.nAveCharWidth, m_nScreenX, m_nPrinterX);
    tm.nMaxCharWidth = ::MulDiv(tm.nMaxCharWidth, m_nScreenX, m_nPrinterX);
    return tm;
  }
  BOOL IsRtlReading() override { return m_inner.IsRtlReading(); }
  void FillRect(const CRect& rect, DWORD rgb) override { m_inner.FillRect(ToDevice(rect), rgb); }
  void InvertRect(const CRect& rect) override { m_inner.InvertRect(ToDevice(rect)); }
  void DrawTextLine(int x, int y, LPCTSTR psz, int nLength, DWORD rgb, const CRect& clip) override {
    m_inner.DrawTextLine(X(x), Y(y), psz, nLength, rgb, ToDevice(clip));
  }
  void SelectFont(const CGXFont& font, int nZoom) override {
    m_inner.SelectFont(font, ::MulDiv(nZoom, m_nPrinterY, m_nScreenY));
  }

 private:
  int X(int x) const { return ::MulDiv(x, m_nPrinterX, m_nScreenX); }
  int Y(int y) const { return ::MulDiv(y, m_nPrinterY, m_nScreenY); }
  CGXGdiSurface m_inner;
  int m_nScreenX, m_nScreenY, m_nPrinterX, m_nPrinterY;
};

CGXFont StandardFont(CGXGridCore* pGrid) {
  CGXFont font;
  if (pGrid->GetParam() != nullptr && pGrid->GetParam()->GetStylesMap() != nullptr)
    font = pGrid->GetStandardStyle().GetFont();
  if (!font.GetIncludeSize())
    font.SetSize(10);
  return font;
}

// The part of the page the grid and its header and footer may take: the page less the properties'
// margins (in the library's base unit an inch; the page in screen pixels).
CRect PrintableArea(const CRect& extent, const CGXProperties* pProperties) {
  if (pProperties == nullptr)
    return extent;
  const GX_GRID_STATE* pState = GXGetAppState();
  return GXPageLessMargins(extent, pProperties->m_nMargins, pState->m_nBaseUnit, std::max(1, pState->m_nLogPixelsX),
                           std::max(1, pState->m_nLogPixelsY));
}

GXPageTokenValues TokenValues(CView* pView, const CPrintInfo* pInfo, DWORD nPages) {
  GXPageTokenValues values;
  if (pView != nullptr && pView->GetDocument() != nullptr)
    values.sDocument = pView->GetDocument()->GetTitle();
  if (AfxGetAppName() != nullptr)
    values.sApplication = AfxGetAppName();
  if (pView != nullptr && pView->m_hWnd != nullptr) {
    char szTitle[256] = "";
    ::GetWindowTextA(pView->m_hWnd, szTitle, sizeof szTitle);
    values.sView = szTitle;
  }
  values.nPage = pInfo->m_nCurPage - pInfo->GetMinPage() + 1;
  values.nPages = nPages;
  values.now = std::time(nullptr);
  return values;
}

}  // namespace

BOOL GXGridPreparePrinting(CGXGridCore* pGrid, CView* pView, CPrintInfo* pInfo) {
  CGXGridParam* pParam = pGrid->GetParam();
  CGXPrintDevice* pDevice = pParam != nullptr ? pParam->GetPrintDevice() : nullptr;
  auto* pDeviceImp = dynamic_cast<CGXPrintDeviceImp*>(GXGetAppState()->m_pPrintDeviceImp);
  if (pDevice != nullptr && pDeviceImp != nullptr && !pInfo->m_bDirect && !pInfo->m_bPreview)
    return pDeviceImp->DoPreparePrinting(pDevice, pView, pInfo);
  return pView->DoPreparePrinting(pInfo);
}

void GXGridBeginPrinting(CGXGridCore* pGrid, CView* pView, CDC* pDC, CPrintInfo* pInfo) {
  GXGridEndPrinting(pGrid, pInfo);
  CGXGridPrintImp* pImp = PrintImp(pGrid);
  CGXGridParam* pParam = pGrid->GetParam();
  if (pImp == nullptr || pParam == nullptr)
    return;
  GXGridPrintJob* pJob = new GXGridPrintJob;
  pInfo->m_lpUserData = pJob;
  const int nSaved = pDC->SaveDC();
  {
    CPrinterSurface surface(pDC, &pJob->fonts);
    const CRect extent = surface.GetExtent(pDC);
    CRect rectDraw = PrintableArea(extent, pParam->GetProperties());
    if (const CGXProperties* pProperties = pParam->GetProperties()) {
      CMeasureOnlySurface measure(surface);
      pImp->LayoutHeaderFooter(measure, *pProperties, extent, rectDraw, TokenValues(pView, pInfo, 1));
    }
    // A grid that would need more pages than a job counts prints none rather than a cut count.
    const BOOL bSelection = (pInfo->m_pPD->m_pd.Flags & PD_SELECTION) != 0;
    if (!pGrid->PaginateGrid(rectDraw, bSelection, pJob->pages))
      pJob->pages.nPages = 0;
  }
  pDC->RestoreDC(nSaved);
  pInfo->SetMaxPage(pJob->pages.nPages);
  if (pJob->pages.nPages == 0)
    pInfo->m_bContinuePrinting = FALSE;
  // A preview opens at the page that shows what the window shows.
  if (pInfo->m_bPreview)
    pInfo->m_nCurPage = pJob->pages.nScreenPage;
}

void GXGridPrint(CGXGridCore* pGrid, CView* pView, CDC* pDC, CPrintInfo* pInfo) {
  GXGridPrintJob* pJob = static_cast<GXGridPrintJob*>(pInfo->m_lpUserData);
  CGXGridPrintImp* pImp = PrintImp(pGrid);
  CGXGridParam* pParam = pGrid->GetParam();
  if (pJob == nullptr || pImp == nullptr || pParam == nullptr)
    return;
  const int nSaved = pDC->SaveDC();
  {
    CPrinterSurface surface(pDC, &pJob->fonts);
    const CRect extent = surface.GetExtent(pDC);
    CRect rectDraw = PrintableArea(extent, pParam->GetProperties());
    if (const CGXProperties* pProperties = pParam->GetProperties())
      pImp->LayoutHeaderFooter(surface, *pProperties, extent, rectDraw,
                               TokenValues(pView, pInfo, pJob->pages.nPages));
    const CRect clip = surface.ToDevice(rectDraw);
    ::IntersectClipRect(pDC->m_hDC, clip.left, clip.top, clip.right, clip.bottom);
    // Cells without a font of their own draw in the one selected last: the standard style's, of a
    // definite size, not the printer's stock font.
    surface.SelectFont(StandardFont(pGrid), 100);
    pGrid->PrintGridPage(surface, rectDraw, pInfo->m_nCurPage, pJob->pages);
  }
  pDC->RestoreDC(nSaved);
}

void GXGridEndPrinting(CGXGridCore* pGrid, CPrintInfo* pInfo) {
  GXGridPrintJob* pJob = static_cast<GXGridPrintJob*>(pInfo->m_lpUserData);
  if (pJob == nullptr)
    return;
  pGrid->EndGridPrinting(pJob->pages);
  delete pJob;
  pInfo->m_lpUserData = nullptr;
}
