// The view's printing: File/Print with the print options, print all, the direct
// print of the shell's command, and the framework's printing steps (prepare,
// begin, page, end): fit or true scale, tiles over several sheets, every page of
// a multi-page raster in one job, raster, drawing, annotations and the paper
// head in a band of its own above the drawing. Not for: the page loop and the
// printer's device context (the framework), the arithmetic of tiles and the
// head's layout (model/PrintModel).
#include <cmath>

#include "AnnotateWin.h"
#include "DoPrint.h"
#include "PointArray.h"
#include "PrintJob.h"
#include "Raster.h"
#include "RasterPrintDlg.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"
#include "model/RasterPrintModel.h"
#include "model/ScaleCheck.h"
#include "model/Units.h"
#include "resource.h"
#include "vector/Dwg.h"

namespace {

CConfig* Settings() {
  CVLRApp* app = GetVLRApp();
  return app ? app->m_pConfig : nullptr;
}

// Every view of every open document, in template and document order.
template <typename Fn>
void ForEachFirstView(Fn fn) {
  CWinApp* app = AfxGetApp();
  POSITION tp = app ? app->GetFirstDocTemplatePosition() : nullptr;
  while (tp) {
    CDocTemplate* t = app->GetNextDocTemplate(tp);
    POSITION dp = t->GetFirstDocPosition();
    while (dp) {
      CDocument* d = t->GetNextDoc(dp);
      POSITION vp = d->GetFirstViewPosition();
      CView* v = vp ? d->GetNextView(vp) : nullptr;
      if (v && v->IsKindOf(RUNTIME_CLASS(CVLRView))) fn(static_cast<CVLRView*>(v));
    }
  }
}

// A drawing far thinner than it is long (a long profile, a row of parts far smaller than its
// length) spans no whole unit of the document one way, nor a whole pixel of the page: a rectangle
// of no height or width has no area, and such a page came out blank without a word. It prints
// a unit (a pixel) thick instead, which holds the whole drawing.
CRect WithThickness(CRect r) {
  r.NormalizeRect();
  if (r.right == r.left) ++r.right;
  if (r.bottom == r.top) ++r.bottom;
  return r;
}

}  // namespace

// --- settings
// -------------------------------------------------------------------------------------

void CVLRView::LoadPrintSettings() {
  const CConfig* c = Settings();
  m_bPrintSettingsLoaded = TRUE;
  if (!c) return;
  CViewPrintSettings& p = m_print;
  p.nUse = c->m_nHeadUse;
  p.nFileName = c->m_nHeadFileName;
  p.nTime = c->m_nHeadTime;
  p.nScale = c->m_nHeadScale;
  p.nText = c->m_nHeadText;
  p.strUserText = c->m_strHeadUserText;
  p.nAll = c->m_nPrintAll;
  p.nFit = c->m_nPrintFit;
  p.dScale1 = c->m_dScale1;
  p.dScale2 = c->m_dScale2;
  p.nCopies = c->m_nCopies;
  p.nWhat = c->m_nPrintWhat;
  p.nPort = c->m_nPrintChoice;
  p.nSize = c->m_nPaperSize;
  p.nPenType = c->m_nPenType;
  p.nPenWidth = c->m_nPenWidth;
}

void CVLRView::StorePrintSettings() const {
  CConfig* c = Settings();
  if (!c) return;
  // Only what describes the user's sheet goes on to later documents: the head and its parts,
  // the pens. What to print and at which scale belong to this document (an area of it, a ratio
  // of its drawing) and stay with its view; a document opened later starts from the stored
  // choice again instead of quietly printing another drawing's area or scale.
  const CViewPrintSettings& p = m_print;
  c->m_nHeadUse = p.nUse;
  c->m_nHeadFileName = p.nFileName;
  c->m_nHeadTime = p.nTime;
  c->m_nHeadScale = p.nScale;
  c->m_nHeadText = p.nText;
  c->m_strHeadUserText = p.strUserText;
  c->m_nCopies = p.nCopies;
  c->m_nPrintWhat = p.nWhat;
  c->m_nPaperSize = p.nSize;
  c->m_nPenType = p.nPenType;
  c->m_nPenWidth = p.nPenWidth;
}

// --- commands
// -------------------------------------------------------------------------------------

namespace {

// The print options over a view's settings; the answer, with the view's
// settings updated.
INT_PTR RunPrintOptions(CVLRView* view, BOOL bPreview) {
  CViewPrintSettings& p = view->m_print;
  CDoPrint dlg(bPreview, view, view);
  dlg.m_bVector = view->GetDocument()->IsVector();
  dlg.SetChoices(p);
  const INT_PTR result = dlg.DoModal();
  if (result == IDCANCEL) return result;
  dlg.GetChoices(&p);
  // A head with nothing in it is no head.
  if (p.nUse && !p.nFileName && !p.nTime && !p.nScale && !p.nText) p.nUse = 0;
  view->StorePrintSettings();
  return result;
}

}  // namespace

void CVLRView::OnFilePrintCommand() {
  // A drawing not painted yet (its window minimised, say) has not been asked about its side file:
  // what is printed carries the annotations of the answer.
  AnnAskDeferredSideFile(GetDocument());
  if (!m_bPrintSettingsLoaded) LoadPrintSettings();
  const INT_PTR result = RunPrintOptions(this, TRUE);
  if (result == IDC_DOPRINT_PREVIEW) {
    OnFilePrintPreview();
    return;
  }
  if (result != IDOK) return;
  // Every page of a multi-page raster goes in this one job: the begin step takes them as
  // sheets, as the options' page count and the preview said.
  OnFilePrintDirect();
}

void CVLRView::OnFilePrintAll() {
  if (!m_bPrintSettingsLoaded) LoadPrintSettings();
  if (RunPrintOptions(this, FALSE) != IDOK) return;
  if (AfxMessageBox("All open documents will now be printed with the selected settings.",
                    MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  const CViewPrintSettings settings = m_print;
  ForEachFirstView([&settings](CVLRView* view) {
    view->m_print = settings;
    view->m_bPrintSettingsLoaded = TRUE;
    view->DirectPrint(FALSE);
  });
}

// --- raster printers on parallel ports
// -------------------------------------------------------------------

namespace {

// The job header of the given kind to the port through a temporary file; FALSE (shown) when it
// could not be sent. A kind that has no header sends nothing and succeeds.
BOOL SendJobHeader(int nKind, int nCopies, const CString& port, const CString& docPath) {
  const CString header = RasterJobHeader(nKind, nCopies);
  if (header.IsEmpty()) return TRUE;
  char dir[MAX_PATH], name[MAX_PATH];
  const DWORD n = ::GetTempPathA(MAX_PATH, dir);
  HANDLE f = INVALID_HANDLE_VALUE;
  if (n > 0 && n < MAX_PATH && ::GetTempFileNameA(dir, "VLR", 0, name))
    f = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    AfxMessageBox("Can't print the raster file: " + docPath, MB_ICONSTOP);
    return FALSE;
  }
  DWORD put = 0;
  const BOOL written = ::WriteFile(f, (LPCSTR)header, header.GetLength(), &put, nullptr) &&
                       put == (DWORD)header.GetLength();
  ::CloseHandle(f);
  const BOOL sent = written && CRaster::CopyToPort(name, port);
  ::DeleteFileA(name);
  if (!sent) AfxMessageBox("Can't print the raster file: " + docPath, MB_ICONSTOP);
  return sent;
}

}  // namespace

CRect CVLRView::RasterPrintRect(BOOL bSelected) const {
  const CRaster* raster = GetDocument()->m_pRaster;
  if (!bSelected || !m_pGraph) return CRect(0, 0, raster->m_nWidth, raster->m_nHeight);
  const CPolyPolygon* selection = GetDocument()->GetRasterSelection();
  CRect doc = (selection && selection->GetSize() > 0) ? selection->GetBounds() : m_rcZoom;
  CRect pixels(m_pGraph->DocToImage(doc.left, doc.top), m_pGraph->DocToImage(doc.right, doc.bottom));
  pixels.NormalizeRect();
  // A zoom rectangle reaches past the image where the window is wider than the image's shape.
  pixels.IntersectRect(&pixels, CRect(0, 0, raster->m_nWidth, raster->m_nHeight));
  return pixels;
}

void CVLRView::OnUpdateFilePrintRaster(CCmdUI* pCmdUI) {
  const CVLRDoc* doc = GetDocument();
  pCmdUI->Enable(doc && doc->IsRaster());
}

void CVLRView::OnFilePrintRaster() {
  CVLRDoc* doc = GetDocument();
  if (!doc->IsRaster()) return;
  LoadPrintSettingsOnce();
  const CConfig* c = Settings();
  CRasterPrintDlg dlg(this);
  dlg.m_nCopies = m_print.nCopies;
  dlg.m_nSize = m_print.nSize;
  dlg.m_nArea = m_print.nWhat;
  dlg.m_nPort = RasterPortOf(m_print.nPort, c ? c->m_nRasterPort : 0);
  if (dlg.DoModal() != IDOK) return;
  m_print.nCopies = dlg.m_nCopies;
  m_print.nSize = dlg.m_nSize;
  m_print.nWhat = dlg.m_nArea;
  m_print.nPort = dlg.m_nPort;

  const int port = RasterPortOf(m_print.nPort, c ? c->m_nRasterPort : 0);
  const BOOL softwareCopies = c && c->m_nSWCopies;
  if (!softwareCopies && m_print.nCopies > 1 &&
      !SendJobHeader(c ? c->m_nRasterPrinter : 0, m_print.nCopies, RasterPortName(port), doc->GetPathName()))
    return;
  doc->m_pRaster->PrintToRasterPrinter(m_print.nSize, RasterPrintRect(m_print.nWhat == 1), port,
                                       softwareCopies ? m_print.nCopies : 1);
}

void CVLRView::DirectPrint(BOOL bDialog) {
  // A drawing printed before it was ever painted (from the shell, or with all open documents)
  // is asked about its side file first, as its paint would have asked.
  AnnAskDeferredSideFile(GetDocument());
  if (!m_bPrintSettingsLoaded) LoadPrintSettings();
  if (bDialog)
    OnFilePrintCommand();
  else
    OnFilePrintDirect();
}

// --- the framework's printing steps
// -----------------------------------------------------------------

BOOL CVLRView::OnPreparePrinting(CPrintInfo* pInfo) {
  if (!m_bPrintSettingsLoaded) LoadPrintSettings();
  if (m_hWnd) ::LockWindowUpdate(m_hWnd);
  pInfo->m_nCurPage = 1;
  // The print options took the place of the print dialog: the default printer
  // prints.
  pInfo->m_bDirect = TRUE;
  m_bPreview = pInfo->m_bPreview;
  if (DoPreparePrinting(pInfo)) return TRUE;
  if (m_hWnd) ::LockWindowUpdate(nullptr);
  return FALSE;
}

CRect CVLRView::GetPrintArea() const { return GetPrintAreaIn(m_rcExtent, m_print.nAll); }

CRect CVLRView::GetPrintAreaIn(const CRect& rcExtent, BOOL bAll) const {
  if (bAll) return GetDocument() && GetDocument()->IsVector() ? WithThickness(rcExtent) : rcExtent;
  const CPolyPolygon* selection = GetDocument()->GetRasterSelection();
  if (selection && selection->GetSize() > 0) return selection->GetBounds();
  return m_rcZoom;
}

double CVLRView::DocUnitsPerTrueMm() const {
  CVLRDoc* doc = GetDocument();
  if (!m_pGraph || !doc) return 0;
  const CVlr* set = doc->m_pVlr;
  const double first = set ? set->m_dScaleFirst : 1.0, second = set ? set->m_dScaleSecond : 1.0;
  const int unit = set ? set->m_nScaleUnit : 0;
  const double mmPerBase = doc->IsVector() ? BaseToTrueMm(1.0, first, second, unit)
                                           : BaseToTrueMm(1.0, first, second, unit, AnnRasterDpi(doc));
  if (!(mmPerBase > 0) || !std::isfinite(mmPerBase)) return 0;
  return m_pGraph->GetImageScale() / mmPerBase;
}

std::vector<PrintTiling> CVLRView::PlanPrintSheets(const CViewPrintSettings& p, double dPageWidthMm,
                                                   double dPageHeightMm) {
  std::vector<PrintTiling> sheets;
  CVLRDoc* doc = GetDocument();
  const double perMm = DocUnitsPerTrueMm();
  const double w = TrueScalePageExtent(dPageWidthMm, p.dScale1, p.dScale2, perMm);
  const double h = TrueScalePageExtent(dPageHeightMm, p.dScale1, p.dScale2, perMm);
  CRaster* raster = doc && doc->IsRaster() ? doc->m_pRaster : nullptr;
  const int count = raster && raster->m_nPages > 1 ? raster->m_nPages : 1;
  for (int i = 0; i < count; ++i) {
    CRect extent = m_rcExtent;
    // Fitted, every sheet is one page whatever its size: only true scale reads the others' sizes.
    int width = 0, height = 0, dpi = 0;
    if (count > 1 && !p.nFit && i != raster->m_nCurPage && raster->GetPageSize(i, &width, &height, &dpi))
      extent = RasterExtent(width, height, dpi);
    CRect area = GetPrintAreaIn(extent, p.nAll);
    area.NormalizeRect();
    sheets.push_back(p.nFit ? FitTiling(area) : TrueScaleTiling(area, w, h));
  }
  return sheets;
}

int CVLRView::CountPrintPages(const CViewPrintSettings& choices) {
  CWinApp* app = AfxGetApp();
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  if (!m_pGraph || !app || !app->GetPrinterDeviceDefaults(&pd)) return 1;
  CPrintDialog printer(FALSE);
  printer.m_pd.hDevNames = pd.hDevNames;
  printer.m_pd.hDevMode = pd.hDevMode;
  HDC ic = printer.CreatePrinterDC();
  printer.m_pd.hDevNames = printer.m_pd.hDevMode = nullptr;
  if (!ic) return 1;
  CDC dc;
  dc.Attach(ic);
  dc.m_bPrinting = TRUE;
  const int vertRes = dc.GetDeviceCaps(VERTRES), vertMm = dc.GetDeviceCaps(VERTSIZE);
  const int band = PaperHeadBandOf(&dc, choices);
  const double heightMm = vertRes > 0 ? (double)vertMm * (vertRes - band) / vertRes : vertMm;
  const std::vector<PrintTiling> sheets = PlanPrintSheets(choices, dc.GetDeviceCaps(HORZSIZE), heightMm);
  dc.Detach();
  ::DeleteDC(ic);
  int pages = 0;
  for (const PrintTiling& t : sheets) pages += t.PageCount();
  return pages > 0 ? pages : 1;
}

void CVLRView::TakePrintSheet(int nSheet) {
  CVLRDoc* doc = GetDocument();
  CRaster* raster = doc->IsRaster() ? doc->m_pRaster : nullptr;
  if (nSheet < 0 || nSheet >= (int)m_sheetTilings.size()) return;
  m_nPrintSheet = nSheet;
  if (!raster || raster->m_nPages <= 1 || raster->m_nCurPage == nSheet) return;
  const int shown = raster->m_nCurPage;
  if (!raster->LoadPageKeepingShown(nSheet)) return;
  if (m_nShownRasterPage < 0) m_nShownRasterPage = shown;
  m_pGraph->SetImage(raster->m_nWidth, raster->m_nHeight, RasterUnitsPerPixel(raster->m_nResolution));
  ComputeExtent();
  m_rcPrintArea = GetPrintArea();
  m_rcPrintArea.NormalizeRect();
  // A fitted sheet takes its own size; one at true scale was cut from this size when the print
  // began.
  if (m_print.nFit) m_sheetTilings[nSheet] = FitTiling(m_rcPrintArea);
  m_tiling = m_sheetTilings[nSheet];
}

void CVLRView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  CVLRDoc* doc = GetDocument();
  m_bPrinting = TRUE;
  m_nShownRasterPage = -1;
  if (doc->IsVector()) doc->m_pDwg->ReloadForPrinting();
  EnsureGraph(pDC);
  if (!m_pGraph) return;
  m_pGraph->Push();
  pDC->SetViewportOrg(0, 0);
  pDC->SetWindowOrg(0, 0);
  const int aspectX = pDC->GetDeviceCaps(ASPECTX);
  const double aspect = aspectX == 0 ? 1.0 : (double)pDC->GetDeviceCaps(ASPECTY) / aspectX;
  const int vertRes = pDC->GetDeviceCaps(VERTRES), vertMm = pDC->GetDeviceCaps(VERTSIZE);
  m_nHeadBand = PaperHeadBandOf(pDC, m_print);
  // The drawing goes below the head's band: a page that much shorter.
  const CRect page(0, 0, pDC->GetDeviceCaps(HORZRES), vertRes - m_nHeadBand);
  const double heightMm = vertRes > 0 ? (double)vertMm * page.Height() / vertRes : vertMm;

  ComputeExtent();
  m_sheetTilings = PlanPrintSheets(m_print, pDC->GetDeviceCaps(HORZSIZE), heightMm);
  int pages = 0;
  for (const PrintTiling& t : m_sheetTilings) pages += t.PageCount();
  pInfo->SetMaxPage(pages > 0 ? pages : 1);
  const CRaster* raster = doc->IsRaster() ? doc->m_pRaster : nullptr;
  m_nPrintSheet = raster && m_sheetTilings.size() > 1 ? raster->m_nCurPage : 0;
  m_rcPrintArea = GetPrintArea();
  m_rcPrintArea.NormalizeRect();
  m_tiling = m_sheetTilings[(size_t)m_nPrintSheet];
  m_rcSavedZoom = m_rcZoom;
  m_rcZoom = PrintTileRect(m_tiling, 1);
  m_pGraph->Fit(page, m_rcZoom, aspect);
  m_dPrintAspect = aspect;
}

void CVLRView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  CVLRDoc* doc = GetDocument();
  if (!m_pGraph) return;
  std::vector<int> counts;
  for (const PrintTiling& t : m_sheetTilings) counts.push_back(t.PageCount());
  PrintSheetPage at;
  if (!LocatePrintSheetPage(counts.data(), (int)counts.size(), (int)pInfo->m_nCurPage, &at)) return;
  if (at.nSheet != m_nPrintSheet) TakePrintSheet(at.nSheet);
  // A raster page that could not be read prints as a blank sheet, never as another page.
  const BOOL sheetMissing =
      doc->IsRaster() && m_sheetTilings.size() > 1 && doc->m_pRaster->m_nCurPage != at.nSheet;

  // The drawing's page lies below the paper head's band.
  const CRect page(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES) - m_nHeadBand);
  pDC->OffsetViewportOrg(0, m_nHeadBand);
  m_rcZoom = PrintTileRect(m_tiling, at.nTile);
  m_pGraph->Fit(page, m_rcZoom, m_dPrintAspect);
  m_pGraph->SetDC(pDC);

  // What is printed: the print area's part of this page.
  CRect printable(m_pGraph->DocToClient(m_rcPrintArea.left, m_rcPrintArea.top),
                  m_pGraph->DocToClient(m_rcPrintArea.right, m_rcPrintArea.bottom));
  if (doc->IsVector()) printable = WithThickness(printable);
  printable.NormalizeRect();
  CRect clip;
  pDC->GetClipBox(&clip);
  if (clip.IsRectEmpty()) clip = page;
  clip.IntersectRect(&clip, &page);
  printable.IntersectRect(&printable, &clip);
  if (!printable.IsRectEmpty() && !sheetMissing) {
    const CPoint docA = m_pGraph->ClientToDoc(printable.left, printable.top);
    const CPoint docB = m_pGraph->ClientToDoc(printable.right, printable.bottom);
    if (doc->IsRaster()) {
      CRaster* raster = doc->m_pRaster;
      CRect pixels(m_pGraph->DocToImage(docA.x, docA.y), m_pGraph->DocToImage(docB.x, docB.y));
      pixels.NormalizeRect();
      pixels.IntersectRect(&pixels, CRect(0, 0, raster->m_nWidth, raster->m_nHeight));
      if (!pixels.IsRectEmpty()) {
        const CPoint a = m_pGraph->ImageToDoc(pixels.left, pixels.top);
        const CPoint b = m_pGraph->ImageToDoc(pixels.right, pixels.bottom);
        CRect target(m_pGraph->DocToClient(a.x, a.y), m_pGraph->DocToClient(b.x, b.y));
        target.NormalizeRect();
        if (m_bPreview)
          raster->Draw(pDC, target, pixels);
        else
          raster->Print(pDC, target, pixels);
      }
    }
    if (doc->IsVector()) {
      CRect visible = WithThickness(CRect(docA, docB));
      CRect drawing;
      doc->m_pDwg->GetExtentsRect(&drawing);
      if (visible.IntersectRect(&visible, WithThickness(drawing))) {
        const CRect device = WithThickness(CRect(m_pGraph->DocToClient(visible.left, visible.top),
                                                 m_pGraph->DocToClient(visible.right, visible.bottom)));
        doc->m_pDwg->Draw(pDC, device, visible, this, TRUE);
        // A page printed short is told once the job is over (a preview's once its page shows):
        // never from inside the page loop.
        if (const int how = doc->m_pDwg->TakePrintedInPartNotice()) {
          m_printedInPart.push_back(pInfo->m_nCurPage);
          if (how != CDwg::kPrintStopped) m_bPrintFailedInPart = true;
          if (m_bPreview) PostMessage(kPrintedInPartMessage, 1);
        }
      }
    }
    const CConfig* c = Settings();
    if (doc->m_pVlr && doc->m_pVlr->m_objects.GetCount() > 0 && (!c || c->m_nShowRedline)) {
      CRgn region;
      CRect rgnRect = printable;
      // A clip region is in device pixels: the page's origin lies below the head (and, in the
      // preview, where the preview's context puts the page).
      pDC->LPtoDP(&rgnRect);
      region.CreateRectRgnIndirect(&rgnRect);
      pDC->SelectClipRgn(&region);
      AnnDrawSet(*doc->m_pVlr, this, pDC);
      pDC->SelectClipRgn(nullptr);
    }
  }
  pDC->OffsetViewportOrg(0, -m_nHeadBand);
  if (m_print.nUse) DrawPaperHead(pDC);
}

void CVLRView::OnEndPrinting(CDC*, CPrintInfo*) {
  CVLRDoc* doc = GetDocument();
  const BOOL preview = m_bPreview;
  m_bPreview = FALSE;
  m_bPrinting = FALSE;
  if (m_pGraph) {
    m_pGraph->Pop();
    m_rcZoom = m_rcSavedZoom;
  }
  if (m_hWnd) ::LockWindowUpdate(nullptr);
  if (doc->IsVector()) doc->m_pDwg->RestoreAfterPrinting();
  // A job the user cancelled is thrown away whole by the spooler (AbortDoc): not a page of it
  // reaches the printer, whatever pages were drawn before the Cancel.
  if (!preview && AfxPrintJobCancelled()) {
    CString text = "The print of '%1' was cancelled: nothing of it was printed.";
    text.Replace("%1", doc->GetTitle());
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
  } else if (!preview && !m_printedInPart.empty()) {
    OnPrintedInPart(0, 0);
  }
  m_printedInPart.clear();
  m_bPrintFailedInPart = false;
  // The sheets of a multi-page raster took turns in the document: the page shown before comes
  // back as it was, with what the user did to it.
  const int shown = m_nShownRasterPage;
  m_nShownRasterPage = -1;
  m_sheetTilings.clear();
  if (shown >= 0 && doc->IsRaster() &&
      (doc->m_pRaster->TakeBackShownPage() || doc->m_pRaster->m_nCurPage == shown)) {
    doc->UpdateAllViews(nullptr, -3, nullptr);
    return;
  }
  ComputeExtent();
  doc->UpdateAllViews(nullptr);
}

LRESULT CVLRView::OnPrintedInPart(WPARAM wParam, LPARAM) {
  std::vector<UINT> pages;
  pages.swap(m_printedInPart);
  const bool failed = m_bPrintFailedInPart;
  m_bPrintFailedInPart = false;
  if (pages.empty()) return 0;
  CVLRDoc* doc = GetDocument();
  CString list;
  for (size_t i = 0; i < pages.size(); ++i) {
    CString number;
    number.Format("%u", pages[i]);
    if (i > 0) list += i + 1 == pages.size() ? " and " : ", ";
    list += number;
  }
  // A printed page is stopped only by the printing box, which throws the whole job away (and
  // says so): what is told of a print is a page that could not be drawn. A preview's page is
  // also stopped by Esc; it stays as far as it was drawn until it is drawn again.
  CString text;
  if (wParam && !failed)
    text = "The preview of '%1' shows the drawing only in part: its drawing on page %2 was stopped before its "
           "end. Open the preview again to draw the page whole.";
  else if (wParam)
    text = "The preview of '%1' shows the drawing only in part: on page %2 it could not be drawn to its end "
           "(memory ran out, or a part of it could not be drawn), and the rest is not shown.";
  else
    text = "'%1' was printed only in part: the drawing on page %2 could not be drawn to its end (memory ran "
           "out, or a part of it could not be drawn), and the rest of it was not printed.";
  if (pages.size() > 1) text.Replace("on page %2", "on pages %2");
  text.Replace("%1", doc ? (const char*)doc->GetTitle() : "");
  text.Replace("%2", list);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

// --- paper head
// -------------------------------------------------------------------------------------

namespace {

// The head's text, box and scale bar for the choices, measured in the context's pixels.
struct PaperHeadLayout {
  CString text;
  PaperHeadBox box = {0, 0, 0, 0, 0};
  double barValue = 0;
  double pxX = 1, pxY = 1;  // pixels per millimetre
};

void CreateHeadFont(CDC* pDC, CFont* font) {
  LOGFONTA lf = {};
  lf.lfHeight = -::MulDiv(8, pDC->GetDeviceCaps(LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = FF_SWISS;
  lstrcpyA(lf.lfFaceName, "Arial");
  font->CreateFontIndirect(&lf);
}

PaperHeadLayout LayOutPaperHead(CDC* pDC, CVLRDoc* doc, const CViewPrintSettings& p) {
  PaperHeadLayout layout;
  const CConfig* c = Settings();
  const CVlr* set = doc->m_pVlr;
  const double first = set ? set->m_dScaleFirst : 1.0, second = set ? set->m_dScaleSecond : 1.0;
  const int setUnit = set ? set->m_nScaleUnit : 0;

  PaperHeadParts parts;
  parts.bFileName = p.nFileName;
  parts.bScale = p.nScale;
  parts.bText = p.nText;
  parts.bTime = p.nTime;
  parts.strPath = doc->GetPathName();
  parts.strScale =
      PaperHeadScaleText(p.nFit, FormatScalePair(first * p.dScale1, second * p.dScale2, doc->IsVector(), setUnit));
  parts.strUserText = p.strUserText;
  char date[128] = "", time[64] = "";
  ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, date, sizeof date);
  ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  parts.strDate = date;
  parts.strTime = time;
  layout.text = PaperHeadText(parts);

  const int horzRes = pDC->GetDeviceCaps(HORZRES), vertRes = pDC->GetDeviceCaps(VERTRES);
  const int horzMm = pDC->GetDeviceCaps(HORZSIZE), vertMm = pDC->GetDeviceCaps(VERTSIZE);
  layout.pxX = horzMm > 0 ? (double)horzRes / horzMm : 1.0;
  layout.pxY = vertMm > 0 ? (double)vertRes / vertMm : 1.0;

  CFont font;
  CreateHeadFont(pDC, &font);
  CFont* oldFont = pDC->SelectObject(&font);
  CRect measure(0, 0, horzRes, 0);
  ::DrawTextA(pDC->m_hDC, layout.text, layout.text.GetLength(), &measure, DT_CALCRECT | DT_NOPREFIX);
  pDC->SelectObject(oldFont);
  int lines = 1;
  for (const char* t = layout.text; *t; ++t)
    if (*t == '\n') ++lines;

  // The scale bar: 50 mm of paper in the drawn object's unit, taken down to a round value.
  double barShare = 0;
  if (p.nScale && !p.nFit && p.dScale1 > 0) {
    const double nominalMm = second / first * p.dScale2 / p.dScale1 * 50.0;
    const double nominal = MmToUnit(nominalMm, -1);
    layout.barValue = ScaleBarValue(nominal);
    barShare = nominal > 0 ? layout.barValue / nominal : 0;
  }
  layout.box = LayoutPaperHead(c ? c->m_nPaperLeft : 1, c ? c->m_nPaperTop : 1, measure.Width(), lines, horzRes,
                               barShare, layout.pxX, layout.pxY);
  return layout;
}

}  // namespace

int CVLRView::PaperHeadBandOf(CDC* pDC, const CViewPrintSettings& choices) {
  if (!choices.nUse) return 0;
  const PaperHeadLayout layout = LayOutPaperHead(pDC, GetDocument(), choices);
  return PaperHeadBand(layout.box, pDC->GetDeviceCaps(VERTRES), layout.pxY);
}

void CVLRView::DrawPaperHead(CDC* pDC) {
  const PaperHeadLayout layout = LayOutPaperHead(pDC, GetDocument(), m_print);
  const PaperHeadBox& box = layout.box;
  const CString& text = layout.text;
  const double pxX = layout.pxX, pxY = layout.pxY;
  int lines = 1;
  for (const char* t = text; *t; ++t)
    if (*t == '\n') ++lines;

  CFont font;
  CreateHeadFont(pDC, &font);
  CFont* oldFont = pDC->SelectObject(&font);
  const CRect frame(box.nLeft, box.nTop, box.nLeft + box.nWidth, box.nTop + box.nHeight);
  CBrush white, black;
  white.CreateSolidBrush(RGB(255, 255, 255));
  black.CreateSolidBrush(RGB(0, 0, 0));
  pDC->FillRect(&frame, &white);
  pDC->FrameRect(&frame, &black);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(0, 0, 0));
  const int inset = (int)(pxX + 0.5);
  CRect textRect(frame.left + inset, frame.top + inset, frame.right, frame.bottom);
  ::DrawTextA(pDC->m_hDC, text, text.GetLength(), &textRect, DT_NOPREFIX | DT_NOCLIP);

  if (box.nBarLength > 0) {
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    const int x0 = frame.left + inset;
    const int y = frame.top + (int)(4 * pxY * lines + pxY);
    const int tick = (int)(pxY + 0.5);
    pDC->MoveTo(x0, y);
    pDC->LineTo(x0 + box.nBarLength, y);
    for (int i = 0; i <= 10; ++i) {
      const int x = x0 + box.nBarLength * i / 10;
      const int h = (i == 0 || i == 10) ? 2 * tick : tick;
      pDC->MoveTo(x, y - h);
      pDC->LineTo(x, y + 1);
    }
    pDC->SetTextAlign(TA_LEFT | TA_TOP);
    pDC->TextOut(x0, y + tick / 2, "0");
    const CString label = FormatValue(layout.barValue, TRUE, -1);
    pDC->TextOut(x0 + box.nBarLength + tick, y - tick, label);
    pDC->SelectObject(oldPen);
  }
  pDC->SelectObject(oldFont);
}
