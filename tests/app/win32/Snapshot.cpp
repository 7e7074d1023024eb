// See Snapshot.h.
#include <windows.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Vlr.h"
#include "tests/app/win32/Snapshot.h"
#include "tests/app/win32/DocAppFixture.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/vec_output.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"
#include "vector/model/DwgFit.h"

namespace {

// The toolkit is started before the base class, so a failed toolkit leaves no main frame, and Take
// tells the two failures apart by that. The settings are written only once the base start has
// succeeded, and before a file is opened.
class CSnapshotApp : public CTestDocApp {
 public:
  explicit CSnapshotApp(bool dark) : CTestDocApp(800, 600), m_bDark(dark) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(::GetModuleHandleA(nullptr)) || !CTestDocApp::InitInstance()) return FALSE;
    m_pConfig->m_nDarkDWG = m_bDark ? 1 : 0;
    m_pConfig->m_nXrefMissingWarning = 0;
    return TRUE;
  }

 private:
  bool m_bDark;
};

}  // namespace

// The pixel buffer must hold width x height x 3 bytes. On failure the file may remain on disk, cut
// short.
bool WriteSnapshotPng(const char* path, const SnapshotPicture& picture) {
  const int width = picture.width, height = picture.height;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // No error handlers are given, so libpng reports an error in any later call by jumping back to
  // this setjmp, which then returns non-zero and takes the clean-up branch. The test of info comes
  // first because png_jmpbuf needs a valid png.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<uint8_t*>(picture.At(0, y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only here, so a full disk can first show as a failed close.
  return std::fclose(f) == 0;
}

namespace {

SnapshotResult Take(const char* file, const SnapshotOptions& options, SnapshotPicture* out);

}  // namespace

// The approximation switches and the clock speed outlive a single drawing, so they are set before
// the file is opened and put back after Take, whichever of its returns was taken. The switches get
// their former values back, the clock always 1.0.
SnapshotResult TakeSnapshot(const char* file, const SnapshotOptions& options, SnapshotPicture* out) {
  const TkFastRoads before = tk_fast_roads;
  tk_set_exact_road(options.exact);
  CDwg::SetClockSpeedForTests(options.clock_speed);
  const SnapshotResult result = Take(file, options, out);
  CDwg::SetClockSpeedForTests(1.0);
  tk_fast_roads = before;
  return result;
}

namespace {

// The view's window made `width` x `height` inside (its bars left out), whatever the frames
// around it allow: a child window is not held to the screen's size as a frame is.
void SizeInside(CView* view, int width, int height) {
  // Each round adds what the inside lacks to the outer size: for 800 wanted, outer 420 and inner
  // 400 give 820. The second round is for bars that come or go with the new size: if the inside is
  // then 816, the outer becomes 804.
  for (int i = 0; i < 2; ++i) {
    RECT outer, inner;
    ::GetWindowRect(view->m_hWnd, &outer);
    ::GetClientRect(view->m_hWnd, &inner);
    if (inner.right == width && inner.bottom == height) return;
    view->SetWindowPos(nullptr, 0, 0, outer.right - outer.left + width - inner.right,
                       outer.bottom - outer.top + height - inner.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

CView* FirstView(CDocument* doc) {
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  return pos ? doc->GetNextView(pos) : nullptr;
}

// Opens the file, chooses the space and the copy to draw, draws into a 24-bit bitmap and copies
// its pixels to `out`. Each return destroys the application first, so whatever the caller needs
// from it must be copied before that.
SnapshotResult Take(const char* file, const SnapshotOptions& options, SnapshotPicture* out) {
  *out = SnapshotPicture();
  int width = options.width, height = options.height;
  vvtest::MessageBoxes::Install();
  char cmdLine[1] = {0};
  CSnapshotApp* app = new CSnapshotApp(options.dark);
  if (!AfxWinInit(::GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL) || !app->InitInstance()) {
    // Which step failed and why, for the caller to print: a start that fails is never silent.
    const DWORD error = ::GetLastError();
    if (!GetToolkitSession().IsInitialised())
      out->note = "the toolkit did not start: " + std::string(GetToolkitSession().GetFailureText());
    else if (!app->m_pMainWnd)
      out->note = "the main frame could not be created: " + std::string(AfxSystemErrorText(error));
    vvtest::DestroyTestDocApp(app);
    return kSnapshotNoProgram;
  }
  const DWORD start = ::GetTickCount();
  CDocument* opened = app->OpenDocumentFile(file);
  // The window is of its size before it is first painted, and again once what the open left
  // to do has been done.
  CView* shown = options.first_paint ? FirstView(opened) : nullptr;
  if (shown) SizeInside(shown, width, height);
  vvtest::Pump(20);
  if (shown && ::IsWindow(shown->m_hWnd)) SizeInside(shown, width, height);
  CVLRDoc* doc = opened && opened->IsKindOf(RUNTIME_CLASS(CVLRDoc)) ? static_cast<CVLRDoc*>(opened) : nullptr;
  // A file that opens as another kind of document ends here too. The box texts are kept, as they
  // may tell why.
  if (!doc || !doc->IsVector() || !doc->m_pDwg) {
    out->boxes = vvtest::MessageBoxes::Get().texts;
    vvtest::DestroyTestDocApp(app);
    return kSnapshotNoDrawing;
  }
  CDwg* dwg = doc->m_pDwg;
  if (options.paper) {
    if (dwg->HasViewports())
      dwg->SetViewMode(kDwgPaperSpace);
    else
      out->note = "no paper space: model space shown";
  }
  // The print road's copy of the drawing stands in from here to the end, as from a print's
  // first step to its last.
  const bool print = options.print && !options.first_paint;
  if (print) dwg->ReloadForPrinting();
  const DWORD opened_at = ::GetTickCount();
  CView* view = FirstView(doc);
  // The window may not have reached the size asked for, so the picture takes the size the view
  // really has.
  if (options.first_paint) {
    RECT client = {0, 0, 0, 0};
    if (view) view->GetClientRect(&client);
    if (!view || client.right < 1 || client.bottom < 1) {
      vvtest::DestroyTestDocApp(app);
      return kSnapshotNoBitmap;
    }
    width = client.right;
    height = client.bottom;
  }

  // The whole drawing, fitted into the picture with a margin of 2 pixels, centred.
  RECT extent;
  dwg->GetExtentsRect(&extent);
  const double ew = double(extent.right - extent.left), eh = double(extent.bottom - extent.top);
  // The smaller ratio wins, so both sides fit. An extent of 3000 x 1000 in 1600 x 1200 gives k =
  // 0.532, a drawing of 1596 x 532 and an origin of (2, 334).
  const double k = ew > 0 && eh > 0 ? std::min((width - 4) / ew, (height - 4) / eh) : 1.0;
  int w = ew > 0 ? int(ew * k + 0.5) : width - 4, h = eh > 0 ? int(eh * k + 0.5) : height - 4;
  // The limits matter for a drawing without height or width: at 3000 x 0, k is 1.0, so w is cut
  // from 3000 to 1600 and h is 1196. A very thin drawing keeps at least one pixel.
  w = std::max(1, std::min(w, width));
  h = std::max(1, std::min(h, height));

  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top row first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  CDC memory;
  const bool made = bitmap && memory.Attach(::CreateCompatibleDC(screen));
  ::ReleaseDC(nullptr, screen);
  if (!made) {
    if (bitmap) ::DeleteObject(bitmap);
    if (print) dwg->RestoreAfterPrinting();
    vvtest::DestroyTestDocApp(app);
    return kSnapshotNoBitmap;
  }
  HGDIOBJ old = ::SelectObject(memory.m_hDC, bitmap);
  // This must be the same colour as `paper` below, or the untouched background would count as ink.
  memory.FillSolidRect(0, 0, width, height, options.dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
  if (options.first_paint) {
    view->OnDraw(&memory);
    for (int k = 0; k < options.f5_presses; ++k) {
      // The key as the user presses it, then the paint it asks for into the picture.
      view->SendMessage(WM_KEYDOWN, VK_F5, 0x003F0001);
      memory.FillSolidRect(0, 0, width, height, options.dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
      view->OnDraw(&memory);
    }
  } else {
    dwg->DiscardCachedBitmap(TRUE);
    // The pass draws at (0, 0) of its target: the picture's margin goes through the origin.
    ::SetViewportOrgEx(memory.m_hDC, (width - w) / 2, (height - h) / 2, nullptr);
    memory.m_bPrinting = print ? TRUE : FALSE;
    dwg->Draw(&memory, CRect(0, 0, w, h), extent, view, TRUE);
    if (options.zoom > 1 && !print) {
      // The same drawing rectangle showing the middle of the view, as the program's zoom asks.
      const LONG cx = (extent.left + extent.right) / 2, cy = (extent.top + extent.bottom) / 2;
      // Half of the zoomed width: an extent from 0 to 1000 at zoom 4 gives cx = 500 and hw = 125,
      // so 375 to 625 fills the same w pixels.
      const LONG hw = LONG((extent.right - extent.left) / (2 * options.zoom));
      const LONG hh = LONG((extent.bottom - extent.top) / (2 * options.zoom));
      const RECT zoomed = {cx - hw, cy - hh, cx + hw, cy + hh};
      ::SetViewportOrgEx(memory.m_hDC, 0, 0, nullptr);
      // The origin is back at (0, 0) for this fill; with the margin's origin, strips at the left
      // and top would keep the first drawing.
      memory.FillSolidRect(0, 0, width, height, options.dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
      ::SetViewportOrgEx(memory.m_hDC, (width - w) / 2, (height - h) / 2, nullptr);
      // A view the lists serve leaves the view they were recorded at as it was.
      TkDrawing* drawing = dwg->GetDrawing();
      const TkDisplayState* state = drawing ? drawing->display : nullptr;
      if (options.zoom_anew && drawing) tk_display_invalidate(drawing);
      const double recorded = state && state->vec ? state->vec->recorded_view.width : 0;
      dwg->Draw(&memory, CRect(0, 0, w, h), zoomed, view, TRUE);
      state = drawing ? drawing->display : nullptr;
      // The state is fetched again because the pass may have changed it. An unchanged recorded
      // width means that the lists were replayed, while a new recording would carry the zoomed
      // view's width. Exact equality is meant, as nothing is computed in between.
      out->zoom_served = !options.zoom_anew && state && state->vec && state->lists_valid &&
                         state->vec->recorded_view.width == recorded;
    }
    memory.m_bPrinting = FALSE;
    ::SetViewportOrgEx(memory.m_hDC, 0, 0, nullptr);
    // This replaces an earlier note about missing paper space.
    if (dwg->TakePrintedInPartNotice()) out->note = "printed only in part";
  }
  if (print) dwg->RestoreAfterPrinting();
  ::GdiFlush();
  // GDI may hold calls back in a batch, so the flush comes before both this reading and the direct
  // access to the bitmap's memory.
  const DWORD drawn_at = ::GetTickCount();

  // Bitmap rows are padded to a multiple of 4 bytes: 1250 pixels take 3750 bytes, so the stride is
  // 3752. The rows of `rgb` have no padding.
  const int stride = (width * 3 + 3) / 4 * 4;
  const uint8_t* pixels = static_cast<const uint8_t*>(bits);
  const uint8_t paper = options.dark ? 0 : 255;
  out->width = width;
  out->height = height;
  out->rgb.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + size_t(y) * size_t(stride) + size_t(x) * 3;
      uint8_t* q = &out->rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // The bitmap stores blue, green, red; the picture wants red first.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      if (p[0] != paper || p[1] != paper || p[2] != paper) ++out->ink;
    }
  ::SelectObject(memory.m_hDC, old);
  ::DeleteDC(memory.Detach());
  ::DeleteObject(bitmap);
  out->open_ms = opened_at - start;
  // Includes creating the bitmap and every F5 or zoom pass; the print copy's loading counts in
  // open_ms. Unsigned subtraction stays right when the tick count wraps.
  out->draw_ms = drawn_at - opened_at;
  out->boxes = vvtest::MessageBoxes::Get().texts;
  if (doc->m_pVlr) doc->m_pVlr->m_bModified = FALSE;
  vvtest::DestroyTestDocApp(app);
  return kSnapshotDrawn;
}

}  // namespace
