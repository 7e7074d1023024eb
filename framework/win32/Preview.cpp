// Print preview: the page record against the printer, and the preview window with its toolbar.
#include "Preview.h"

#include <algorithm>

#include "View.h"
#include "WinApp.h"

// --- the page record
// ------------------------------------------------------------------------------

CPreviewDC::~CPreviewDC() { ::DeleteEnhMetaFile(EndPage()); }

// A DC holds one record at a time: while one is open, or without a printer, the call returns FALSE
// and changes nothing. Only a successful call sets the two handles, the record for output and the
// printer for questions.
BOOL CPreviewDC::BeginPage(HDC hPrinter) {
  if (m_hDC || !hPrinter) return FALSE;
  // The record's frame is the printer's page in hundredths of a millimetre, so playing it into a
  // rectangle of the paper's proportions keeps the page's shape.
  const RECT frame = {0, 0, ::GetDeviceCaps(hPrinter, HORZSIZE) * 100, ::GetDeviceCaps(hPrinter, VERTSIZE) * 100};
  // The printer is the reference device and there is no file name, so the record stays in memory.
  // The frame is in hundredths of a millimetre: a page 210 mm wide gives 21000.
  HDC record = ::CreateEnhMetaFileA(hPrinter, nullptr, &frame, nullptr);
  if (!record) return FALSE;
  m_hDC = record;
  m_hAttribDC = hPrinter;
  m_bPrinting = TRUE;
  return TRUE;
}

// Closing turns the record's DC into a metafile handle. Both members are cleared, so a second call
// returns null and the destructor, which drops an unfinished record through this method, can not
// close it twice. The printer's DC is only forgotten here, not deleted.
HENHMETAFILE CPreviewDC::EndPage() {
  if (!m_hDC) return nullptr;
  HENHMETAFILE page = ::CloseEnhMetaFile(m_hDC);
  m_hDC = m_hAttribDC = nullptr;
  return page;
}

// --- the preview window
// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPreviewView, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnPreviewNext)
  ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPreviewPrev)
  ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
  ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
  ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnPreviewNumPage)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnPreviewZoomIn)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnPreviewZoomOut)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

// The standard File/Print command, which the toolbar's Print button hands to the view.
const UINT kFilePrintCommand = 0xE107;

struct ToolbarButton {
  UINT nId;
  LPCSTR lpszText;
};
// The order is both the order on the screen and the index into m_hButtons. The enum below and the
// plain indexes 1 (next) and 2 (previous) in UpdateToolbar depend on it, and m_hButtons has seven
// slots, so adding or moving a button means changing those too.
const ToolbarButton kButtons[] = {{AFX_ID_PREVIEW_PRINT, "&Print..."},   {AFX_ID_PREVIEW_NEXT, "&Next Page"},
                                  {AFX_ID_PREVIEW_PREV, "Pre&v Page"},   {AFX_ID_PREVIEW_NUMPAGE, "&Two Page"},
                                  {AFX_ID_PREVIEW_ZOOMIN, "Zoom &In"},   {AFX_ID_PREVIEW_ZOOMOUT, "Zoom &Out"},
                                  {AFX_ID_PREVIEW_CLOSE, "&Close"}};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];
enum { kNumPageButton = 3, kZoomInButton = 4, kZoomOutButton = 5 };
// The zoom is a shift count, so kMaxZoom 2 means 1 << 2, four times the whole page's size. kMargin
// lies around the pages and also between two of them; kLine is the pixels one scroll arrow click
// moves.
const int kButtonWidth = 76, kButtonHeight = 24, kGap = 4, kMargin = 12, kLine = 16, kMaxZoom = 2;

}  // namespace

// The flag is set before Start calls OnPreparePrinting, so the view can already tell a preview
// from a print job there. pInfo must not be null.
CPreviewView::CPreviewView(CView* pPrintView, CPrintInfo* pInfo) : m_pPrintView(pPrintView), m_pInfo(pInfo) {
  m_pInfo->m_bPreview = TRUE;
}

CPreviewView::~CPreviewView() {
  ::DeleteEnhMetaFile(m_hPage);
  ::DeleteEnhMetaFile(m_hPage2);
  delete m_pInfo;
}

// The steps depend on each other: the view prepares the print info, the printer's DC is then taken
// from it, and the begin step may still change the page range and the current page, which are
// therefore checked after it.
BOOL CPreviewView::Start(CWnd* pOwner) {
  if (!m_pPrintView->OnPreparePrinting(m_pInfo)) return FALSE;
  HDC printer = m_pInfo->m_pPD->GetPrinterDC();
  if (!printer) return FALSE;
  {
    // The begin step gets a DC that measures like the printer. The record is never shown: the
    // destructor discards it at the end of this block, and RecordPage opens a new one for each
    // page.
    CPreviewDC dc;
    // As in the page loop: the end step follows only a begin step.
    if (!dc.BeginPage(printer)) return FALSE;
    m_pPrintView->OnBeginPrinting(&dc, m_pInfo);
  }
  // A view may leave the range empty; minimum 1 and maximum 0 become 1 to 1, so there is at least
  // one page to show.
  if (m_pInfo->GetMaxPage() < m_pInfo->GetMinPage()) m_pInfo->SetMaxPage(m_pInfo->GetMinPage());
  // The first page shown is the one the view chose in its begin step (the page the user sees on
  // the screen, say), else the first.
  if (m_pInfo->m_nCurPage < m_pInfo->GetMinPage() || m_pInfo->m_nCurPage > m_pInfo->GetMaxPage())
    m_pInfo->m_nCurPage = m_pInfo->GetMinPage();

  CRect rect(0, 0, 800, 600);
  HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  if (hOwner) ::GetWindowRect(hOwner, &rect);
  LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
  if (!CreateEx(0, cls, "Print preview", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                rect.left, rect.top,
                rect.Width(), rect.Height(), hOwner, nullptr)) {
    // The begin step has run, so its end step must follow even though no window opened. The flag
    // goes first so that a later ClosePreview does not end the printing twice.
    m_bEnded = TRUE;
    CDC none;
    m_pPrintView->OnEndPrinting(&none, m_pInfo);
    return FALSE;
  }
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  // Buttons start every 80 pixels (76 wide plus a gap of 4): at 4, 84 and so on up to 484. After
  // the loop x is 564, and the page text starts at 568.
  int x = kGap;
  for (int i = 0; i < kButtonCount; ++i) {
    m_hButtons[i] = ::CreateWindowExA(0, "BUTTON", kButtons[i].lpszText, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x,
                                      kGap, kButtonWidth, kButtonHeight, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtons[i].nId)),
                                      AfxGetInstanceHandle(), nullptr);
    ::SendMessageA(m_hButtons[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    x += kButtonWidth + kGap;
  }
  m_hPageText = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, x + kGap, kGap + 5, 150,
                                  kButtonHeight - 5, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_ID_PREVIEW_PAGETEXT)),
                                  AfxGetInstanceHandle(), nullptr);
  ::SendMessageA(m_hPageText, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Set before the first RenderPage, because PageArea subtracts it when the scroll bars are worked
  // out: 24 + 2 * 4 = 32 pixels.
  m_nToolbarHeight = kButtonHeight + 2 * kGap;
  RenderPage();
  return TRUE;
}

CPreviewView* CPreviewView::s_pRecording = nullptr;

// The view learns which page to draw from m_nCurPage, so the number is lent to nPage for the
// drawing and put back afterwards; recording the right page thus leaves the shown page unchanged.
// The caller owns the result, and null means no record could be opened.
HENHMETAFILE CPreviewView::RecordPage(UINT nPage) {
  HDC printer = m_pInfo->m_pPD->GetPrinterDC();
  CPreviewDC dc;
  if (!dc.BeginPage(printer)) return nullptr;
  const UINT shown = m_pInfo->m_nCurPage;
  m_pInfo->m_nCurPage = nPage;
  m_pPrintView->OnPrepareDC(&dc, m_pInfo);
  m_pInfo->m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  // The earlier value is restored rather than null, so a recording started inside another one
  // leaves the outer one registered.
  CPreviewView* const before = s_pRecording;
  s_pRecording = this;
  m_nRecording = nPage;
  m_pPrintView->OnPrint(&dc, m_pInfo);
  s_pRecording = before;
  m_nRecording = 0;
  m_pInfo->m_nCurPage = shown;
  return dc.EndPage();
}

// Works only while RecordPage has m_nRecording set. The percentage appears for 1 to 99; other
// values show the page number alone. The text stays until UpdateToolbar writes the normal page
// line at the end of RenderPage.
void CPreviewView::ShowRecordProgress(int percent) {
  if (!m_hPageText || !m_nRecording) return;
  CString text;
  if (percent > 0 && percent < 100)
    text.Format("Drawing page %u: %d%%", m_nRecording, percent);
  else
    text.Format("Drawing page %u", m_nRecording);
  ::SetWindowTextA(m_hPageText, text);
  ::UpdateWindow(m_hPageText);
}

// Both records are replaced before the toolbar and scroll bars are updated, since GetPagesShown
// looks at m_hPage2 and the page size follows from it.
void CPreviewView::RenderPage() {
  ::DeleteEnhMetaFile(m_hPage);
  ::DeleteEnhMetaFile(m_hPage2);
  m_hPage = RecordPage(m_pInfo->m_nCurPage);
  const UINT next = m_pInfo->m_nCurPage + 1;
  // On page 5 of 5 next is 6, so there is no right page and the last page is shown alone, while
  // m_nPages stays 2 for when the user goes back.
  m_hPage2 = m_nPages == 2 && m_nZoom == 0 && next <= m_pInfo->GetMaxPage() ? RecordPage(next) : nullptr;
  UpdateToolbar();
  UpdateScrollBars();
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPreviewView::UpdateToolbar() {
  const UINT page = m_pInfo->m_nCurPage;
  // With two pages shown, the right one counts: of 5 pages, 3-4 leaves Next enabled (4 < 5) and
  // 4-5 disables it.
  if (m_hButtons[1]) ::EnableWindow(m_hButtons[1], page + (GetPagesShown() == 2 ? 1 : 0) < m_pInfo->GetMaxPage());
  if (m_hButtons[2]) ::EnableWindow(m_hButtons[2], page > m_pInfo->GetMinPage());
  // The one/two page button names the mode it switches to; it waits while a page is zoomed in.
  if (HWND numPage = m_hButtons[kNumPageButton]) {
    ::SetWindowTextA(numPage, m_nPages == 2 ? "&One Page" : "&Two Page");
    ::EnableWindow(numPage, m_nZoom == 0 && (m_nPages == 2 || m_pInfo->GetMaxPage() > m_pInfo->GetMinPage()));
  }
  if (m_hButtons[kZoomInButton]) ::EnableWindow(m_hButtons[kZoomInButton], m_nZoom < kMaxZoom);
  if (m_hButtons[kZoomOutButton]) ::EnableWindow(m_hButtons[kZoomOutButton], m_nZoom > 0);
  if (m_hPageText) {
    CString text;
    if (GetPagesShown() == 2) text.Format("Pages %u-%u of %u", page, page + 1, m_pInfo->GetMaxPage());
    else text.Format("Page %u of %u", page, m_pInfo->GetMaxPage());
    ::SetWindowTextA(m_hPageText, text);
  }
}

// Numbers outside the range are ignored, which OnPreviewNext relies on at the last page. The page
// already shown is not recorded again.
void CPreviewView::GoToPage(UINT nPage) {
  if (m_bEnded || nPage < m_pInfo->GetMinPage() || nPage > m_pInfo->GetMaxPage() || nPage == m_pInfo->m_nCurPage)
    return;
  m_pInfo->m_nCurPage = nPage;
  RenderPage();
}

CRect CPreviewView::PageArea() const {
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  client.top += m_nToolbarHeight;
  client.DeflateRect(kMargin, kMargin);
  return client;
}

// Fits the page to the width first and falls back to the height. For paper of 210 x 297 in an area
// of 800 x 500, the width gives 800 x 1131, too tall, so the height gives 353 x 500; zoom 2 makes
// that 1412 x 2000. A size of 0 x 0 means there is no room.
CSize CPreviewView::PageSize() const {
  const CRect area = PageArea();
  HDC printer = m_pInfo->m_pPD->GetPrinterDC();
  const int w = printer ? ::GetDeviceCaps(printer, HORZSIZE) : 210, h = printer ? ::GetDeviceCaps(printer, VERTSIZE) : 297;
  if (w <= 0 || h <= 0 || area.Width() <= 0 || area.Height() <= 0) return CSize(0, 0);
  const int pages = GetPagesShown();
  const int room = (area.Width() - (pages - 1) * kMargin) / pages;
  if (room <= 0) return CSize(0, 0);
  int pw = room, ph = (int)((long long)pw * h / w);
  if (ph > area.Height()) {
    ph = area.Height();
    pw = (int)((long long)ph * w / h);
  }
  return CSize(pw << m_nZoom, ph << m_nZoom);
}

// Two pages of 353 x 500 in an area 800 wide take 718 with the margin between them, so the left
// one starts 41 pixels in and the right one 365 further. An index not shown gives an empty
// rectangle.
CRect CPreviewView::GetPageRect(int nIndex) const {
  const CRect area = PageArea();
  const CSize size = PageSize();
  if (size.cx <= 0 || size.cy <= 0 || nIndex >= GetPagesShown()) return CRect();
  const int pages = GetPagesShown();
  const int total = pages * size.cx + (pages - 1) * kMargin;
  // Whole pages are centred; a zoomed page starts at the area's corner and moves with the scroll.
  const int x0 = total <= area.Width() ? area.left + (area.Width() - total) / 2 : area.left - m_scroll.x;
  // Each direction decides for itself: a page of 706 x 1000 in 800 x 500 is centred across and
  // scrolls only down.
  const int y0 = size.cy <= area.Height() ? area.top + (area.Height() - size.cy) / 2 : area.top - m_scroll.y;
  const int x = x0 + nIndex * (size.cx + kMargin);
  return CRect(x, y0, x + size.cx, y0 + size.cy);
}

void CPreviewView::UpdateScrollBars() {
  if (!m_hWnd) return;
  const CRect area = PageArea();
  const CSize size = PageSize();
  // How far the page sticks out of the area, which is also the largest offset. Zero or less means
  // it fits, so the bar is hidden and the offset reset.
  const int ranges[2] = {size.cx - area.Width(), size.cy - area.Height()};
  const int bars[2] = {SB_HORZ, SB_VERT};
  LONG* offsets[2] = {&m_scroll.x, &m_scroll.y};
  for (int i = 0; i < 2; ++i) {
    if (m_nZoom == 0 || ranges[i] <= 0) {
      *offsets[i] = 0;
      ::ShowScrollBar(m_hWnd, bars[i], FALSE);
      continue;
    }
    *offsets[i] = std::max(0L, std::min<LONG>(*offsets[i], ranges[i]));
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Windows lets the thumb go up to nMax - nPage + 1. For a page 1000 high in an area of 500
    // that is 999 - 500 + 1 = 500, exactly the overhang.
    si.nMax = (i == 0 ? size.cx : size.cy) - 1;
    si.nPage = UINT(i == 0 ? area.Width() : area.Height());
    si.nPos = *offsets[i];
    ::ShowScrollBar(m_hWnd, bars[i], TRUE);
    ::SetScrollInfo(m_hWnd, bars[i], &si, TRUE);
  }
}

// Serves both bars, as the horizontal codes have the same values as the vertical ones used here.
// Codes without a case, such as the end of a scroll, return without repainting.
void CPreviewView::Scroll(int nBar, UINT nSBCode, int nTrack) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return;
  int pos = si.nPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= kLine; break;
    case SB_LINEDOWN: pos += kLine; break;
    case SB_PAGEUP: pos -= int(si.nPage); break;
    case SB_PAGEDOWN: pos += int(si.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = nTrack; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
  }
  // The limit matches the one in UpdateScrollBars, so SB_BOTTOM, which asks for nMax, ends at the
  // last full view.
  pos = std::max(si.nMin, std::min(pos, si.nMax - int(si.nPage) + 1));
  (nBar == SB_HORZ ? m_scroll.x : m_scroll.y) = pos;
  ::SetScrollPos(m_hWnd, nBar, pos, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPreviewView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) { Scroll(SB_HORZ, nSBCode, int(nPos)); }

void CPreviewView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { Scroll(SB_VERT, nSBCode, int(nPos)); }

void CPreviewView::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  // The pages never paint over the toolbar.
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  ::IntersectClipRect(hdc, client.left, client.top + m_nToolbarHeight, client.right, client.bottom);
  const HENHMETAFILE records[2] = {m_hPage, m_hPage2};
  for (int i = 0; i < GetPagesShown(); ++i) {
    const CRect page = GetPageRect(i);
    if (page.IsRectEmpty()) continue;
    CRect shadow = page;
    shadow.OffsetRect(3, 3);
    ::FillRect(hdc, &shadow, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::FillRect(hdc, &page, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Without a record the page stays blank paper with its shadow.
    if (records[i]) {
      // The clip to this page must be undone before the next one, or the right page would be cut
      // away by the left page's clip.
      const int saved = ::SaveDC(hdc);
      ::IntersectClipRect(hdc, page.left, page.top, page.right, page.bottom);
      ::PlayEnhMetaFile(hdc, records[i], &page);
      ::RestoreDC(hdc, saved);
    }
  }
  ::EndPaint(m_hWnd, &ps);
}

// The records are kept: they are scaled as they are played, so a new window size needs only new
// scroll ranges and a repaint.
void CPreviewView::OnSize(UINT, int, int) {
  UpdateScrollBars();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPreviewView::OnClose() { ClosePreview(); }

// Moves by one page even when two are shown, so 3-4 becomes 4-5.
void CPreviewView::OnPreviewNext() { GoToPage(m_pInfo->m_nCurPage + 1); }

void CPreviewView::OnPreviewPrev() {
  if (m_pInfo->m_nCurPage > 1) GoToPage(m_pInfo->m_nCurPage - 1);
}

void CPreviewView::OnPreviewClose() { ClosePreview(); }

void CPreviewView::OnPreviewNumPage() {
  if (m_bEnded || m_nZoom != 0) return;
  m_nPages = m_nPages == 2 ? 1 : 2;
  RenderPage();
}

// Records again instead of only repainting, because the right page exists only at zoom 0 and must
// go now. Zooming back out brings it back, since m_nPages is kept.
void CPreviewView::OnPreviewZoomIn() {
  if (m_bEnded || m_nZoom >= kMaxZoom) return;
  ++m_nZoom;
  m_scroll = CPoint(0, 0);
  RenderPage();
}

void CPreviewView::OnPreviewZoomOut() {
  if (m_bEnded || m_nZoom <= 0) return;
  --m_nZoom;
  m_scroll = CPoint(0, 0);
  RenderPage();
}

// The view is copied first because ClosePreview may delete this object; no member may be used
// after it.
void CPreviewView::OnPreviewPrint() {
  CView* view = m_pPrintView;
  ClosePreview();
  // The view's own print command, as the menu gives it, once the preview is gone.
  if (view && ::IsWindow(view->m_hWnd)) ::PostMessageA(view->m_hWnd, WM_COMMAND, kFilePrintCommand, 0);
}

void CPreviewView::ClosePreview() {
  if (!m_bEnded) {
    // Set before the view is called, so a close arriving during OnEndPrinting does not run the end
    // step again, and paging and zooming are refused from here on.
    m_bEnded = TRUE;
    CPreviewDC dc;
    dc.BeginPage(m_pInfo->m_pPD->GetPrinterDC());
    m_pPrintView->OnEndPrinting(&dc, m_pInfo);
  }
  if (m_hWnd) DestroyWindow();  // deletes this
}
