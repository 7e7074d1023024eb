// The view's pixels as its window shows them: a scan and a drawing scrolled with the scroll-bar
// arrows show what a full redraw at the same place shows; an inverted scan keeps its thin lines at
// fit-to-window zoom; a free turn's corners are paper again once the scan is inverted back; a
// measurement leaves no band or old lines behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Raster.h"
#include "Tool.h"
#include "tests/app/win32/DocViewFixture.h"
#include "tests/support/DxfFile.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

// Menu commands of the program, as its resources number them.
constexpr WPARAM kViewInvert = 32800;
constexpr uint32_t kBackground = 0xC0C0C0;  // the view's colour about the sheet

// A bitonal scan of w x h pixels at 200 dpi, as a 1-bit BMP (index 1 black): one-pixel lines
// across and down at odd spacings, and a diagonal.
std::string WriteScan(const std::string& path, int w, int h) {
  const int row = (w + 31) / 32 * 4;
  std::vector<uint8_t> bits(size_t(row) * h, 0);
  auto ink = [&](int x, int y) { bits[size_t(h - 1 - y) * row + x / 8] |= uint8_t(0x80 >> (x % 8)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x % 37 == 5 || y % 29 == 3 || x == y || x == 0 || y == 0 || x == w - 1 || y == h - 1) ink(x, y);
  std::vector<uint8_t> f;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  for (uint32_t v : {62u + uint32_t(bits.size()), 0u, 62u, 40u, uint32_t(w), uint32_t(h)}) le(v, 4);
  le(1, 2);
  le(1, 2);
  for (uint32_t v : {0u, uint32_t(bits.size()), 7874u, 7874u, 2u, 2u, 0x00FFFFFFu, 0u}) le(v, 4);
  f.insert(f.end(), bits.begin(), bits.end());
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return "";
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  return path;
}

// A drawing of circles and arcs of many sizes, which a zoomed view cuts at its edges.
std::string WriteCircles(const std::string& path) {
  vvtest::DxfFile f(path);
  if (!f.IsOpen()) return "";
  f.HeaderR12(100.0, 80.0).EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < 24; ++i) {
    f.g(0, i % 3 ? "CIRCLE" : "ARC").g(8, "0");
    f.Point(10, 8 + (i % 6) * 17, 8 + (i / 6) * 19).g(40, 3 + (i % 5) * 2.7);
    if (i % 3 == 0) f.g(50, i * 11.0).g(51, i * 11.0 + 250);
  }
  f.Line(0.0, 0.0, 100.0, 80.0).EndSection();
  return f.Close() ? path : "";
}

// A drawing of boxes, frames and crossing lines on whole and half units, whose straight edges
// show any pixel the picture is moved by against what is drawn beside it.
std::string WriteBoxes(const std::string& path) {
  vvtest::DxfFile f(path);
  if (!f.IsOpen()) return "";
  f.HeaderR12(420.0, 297.0).EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 8; ++j) {
      const double x = 5 + i * 34.5, y = 5 + j * 36, w = 20 + (i % 3) * 3.5, h = 15 + (j % 4) * 4;
      f.Line(x, y, x + w, y).Line(x + w, y, x + w, y + h).Line(x + w, y + h, x, y + h).Line(x, y + h, x, y);
    }
  for (int k = 0; k <= 42; ++k) f.Line(k * 10.0, 0, k * 10.0, 297);
  for (int k = 0; k <= 29; ++k) f.Line(0, k * 10.25, 420, k * 10.25);
  f.Line(0, 0, 420, 297).EndSection();
  return f.Close() ? path : "";
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, top-down
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x]; }
};

// A document open in the view of the program's own document classes, in a main frame of a
// fixed size, its child window maximised.
class DrawingApp : public CTestDocApp {
 public:
  DrawingApp() : CTestDocApp(900, 700) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(GetModuleHandleA(nullptr))) return FALSE;
    return CTestDocApp::InitInstance();
  }
};

class ViewPixelsTest : public DocViewFixture {
 protected:
  void Open(const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(OpenDrawing(new DrawingApp, path));
    CMDIChildWnd* child = static_cast<CMDIChildWnd*>(m_view->GetParentFrame());
    child->MDIMaximize();
    Settle();
  }
  void Settle() {
    m_view->UpdateWindow();
    vvtest::Pump(30);
  }
  void Redraw() {
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Settle();
  }
  void Drag(int x0, int y0, int x1, int y1) {
    vvtest::DragMouse(m_view, x0, y0, x1, y1, 0);
    Settle();
  }
  void Command(WPARAM id) {
    m_app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
    Settle();
  }

  Pixels Capture() const {
    Pixels p;
    RECT rc;
    ::GetClientRect(m_view->m_hWnd, &rc);
    p.w = rc.right;
    p.h = rc.bottom;
    HDC screen = ::GetDC(m_view->m_hWnd);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.w;
    bi.bmiHeader.biHeight = -p.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, p.w, p.h, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    p.px.assign(src, src + size_t(p.w) * p.h);
    for (uint32_t& v : p.px) v &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ::ReleaseDC(m_view->m_hWnd, screen);
    return p;
  }
};

// Where two pictures of the view differ: the count and the first place, for the message.
std::string Differences(const Pixels& a, const Pixels& b) {
  if (a.w != b.w || a.h != b.h) return "sizes differ";
  int count = 0, fx = -1, fy = -1;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.At(x, y) != b.At(x, y) && count++ == 0) {
        fx = x;
        fy = y;
      }
  if (count == 0) return "";
  char text[160];
  snprintf(text, sizeof text, "%d pixels differ, the first at %d,%d: %06X shown, %06X redrawn", count, fx,
           fy, a.At(fx, fy), b.At(fx, fy));
  return text;
}

// Down and right by the scroll-bar arrows, then back up by one, as a user reads along a sheet:
// after every step the window shows what a full redraw at that place shows.
enum Sheet { kScan, kCircles, kBoxes };
struct ScrollCase {
  const char* name;
  Sheet sheet;
  int zoom[4];  // the band the zoom glass is dragged over
};

class ViewScrollTest : public ViewPixelsTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ViewScrollTest, ArrowScrollsShowWhatAFullRedrawShows) {
  const ScrollCase& c = GetParam();
  const bool scan = c.sheet == kScan;
  Open(scan                  ? WriteScan(vvtest::TempDir() + "vv_scroll_scan.bmp", 2400, 1700)
       : c.sheet == kCircles ? WriteCircles(vvtest::TempDir() + "vv_scroll_circles.dxf")
                             : WriteBoxes(vvtest::TempDir() + "vv_scroll_boxes.dxf"));
  Drag(c.zoom[0], c.zoom[1], c.zoom[2], c.zoom[3]);
  struct Scroll {
    UINT msg;
    WPARAM code;
    int times;
  } scrolls[] = {{WM_VSCROLL, SB_LINEDOWN, 3}, {WM_HSCROLL, SB_LINEDOWN, 4}, {WM_VSCROLL, SB_LINEUP, 1}};
  for (const Scroll& s : scrolls)
    for (int i = 0; i < s.times; ++i) {
      m_view->SendMessage(s.msg, s.code, 0);
      Settle();
      const Pixels scrolled = Capture();
      // The picture a paint of the same view would blit is the moved one: the redraw must
      // draw the drawing afresh.
      if (m_doc->m_pDwg) m_doc->m_pDwg->DiscardCachedBitmap(FALSE);
      Redraw();
      const Pixels redrawn = Capture();
      // Not a pixel off: a line kept by the scroll meets its part drawn in the uncovered strip
      // without a jog.
      ASSERT_EQ(Differences(scrolled, redrawn), "") << c.name << ", scroll " << s.msg << "/" << s.code << " #" << i;
    }
  if (scan) return;
  // Scrolls one after another, by arrows and pages, with a part of the window asked to be
  // painted on the way: each paint moves the last one's picture on and draws what it lacks.
  struct Step {
    UINT msg;
    WPARAM code;
  } steps[] = {{WM_HSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_LINEDOWN},
               {WM_VSCROLL, SB_LINEUP},   {WM_HSCROLL, SB_PAGEUP},   {WM_VSCROLL, SB_LINEDOWN},
               {WM_HSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_PAGEUP}};
  int n = 0;
  for (const Step& s : steps) {
    if (++n == 4) {
      const RECT asked = {40, 40, 120, 90};
      m_view->InvalidateRect(&asked, FALSE);
    }
    m_view->SendMessage(s.msg, s.code, 0);
    Settle();
  }
  const Pixels scrolled = Capture();
  m_doc->m_pDwg->DiscardCachedBitmap(FALSE);
  Redraw();
  const Pixels redrawn = Capture();
  EXPECT_EQ(Differences(scrolled, redrawn), "") << c.name << ", after scrolls one after another";
}

INSTANTIATE_TEST_SUITE_P(View, ViewScrollTest,
                         ::testing::Values(ScrollCase{"zoomed_scan", kScan, {200, 150, 517, 391}},
                                           ScrollCase{"reduced_scan", kScan, {100, 80, 700, 530}},
                                           ScrollCase{"zoomed_drawing", kCircles, {250, 180, 431, 333}},
                                           ScrollCase{"zoomed_boxes", kBoxes, {250, 180, 431, 333}},
                                           ScrollCase{"boxes_close_up", kBoxes, {300, 200, 347, 239}}),
                         [](const ::testing::TestParamInfo<ScrollCase>& i) { return std::string(i.param.name); });

TEST_F(ViewPixelsTest, AnInvertedScanKeepsItsThinLinesFittedToTheWindow) {
  Open(WriteScan(vvtest::TempDir() + "vv_invert_scan.bmp", 2400, 1700));
  const Pixels plain = Capture();
  Command(kViewInvert);
  const Pixels inverted = Capture();
  // Every pixel of the sheet shows its colour inverted: the lines light on dark paper.
  int sheet = 0, wrong = 0;
  for (size_t i = 0; i < plain.px.size(); ++i) {
    if (plain.px[i] == kBackground) continue;
    ++sheet;
    wrong += inverted.px[i] != (~plain.px[i] & 0xFFFFFF);
  }
  EXPECT_GT(sheet, 10000);
  EXPECT_EQ(wrong, 0) << "of " << sheet << " pixels of the sheet";
}

TEST_F(ViewPixelsTest, AFreeTurnsCornersArePaperOnceInvertedBack) {
  Open(WriteScan(vvtest::TempDir() + "vv_turn_scan.bmp", 2400, 1700));
  Command(kViewInvert);
  m_doc->m_pRaster->Rotate(3000);
  m_doc->UpdateAllViews(nullptr);
  Command(kViewInvert);
  Redraw();
  const Pixels p = Capture();
  // The turned sheet's bounding box in the view; its corners lie outside the sheet itself.
  int left = p.w, top = p.h, right = -1, bottom = -1;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (p.At(x, y) != kBackground) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(right - left, 100);
  ASSERT_GT(bottom - top, 100);
  const int d = 4;
  for (const POINT& at : {POINT{left + d, top + d}, POINT{right - d, top + d}, POINT{left + d, bottom - d},
                          POINT{right - d, bottom - d}})
    EXPECT_EQ(p.At(at.x, at.y), 0xFFFFFFu) << "corner at " << at.x << "," << at.y;
}

// A length measurement on a zoomed scan whose view shows the grey beyond the sheet's edge: after
// each way of going on, the window shows what a full redraw shows (the measurement's lines and
// band drawn again by the tool), so no band or old measurement is left behind.
TEST_F(ViewPixelsTest, AMeasurementLeavesNoLinesBehind) {
  enum Then { kClickAwayFromTheBand, kScroll, kOtherTool, kSecondMeasurement };
  const struct {
    const char* name;
    Then then;
  } cases[] = {
      {"a click outside the sheet away from the band's end", kClickAwayFromTheBand},
      {"a scroll while measuring", kScroll},
      {"another tool", kOtherTool},
      {"a second measurement", kSecondMeasurement},
  };
  Open(WriteScan(vvtest::TempDir() + "vv_measure_scan.bmp", 2400, 1700));
  Drag(0, 100, 400, 370);
  for (const auto& c : cases) {
    m_view->SwitchTool(CTool::idLength);
    auto click = [&](int x, int y) {
      Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
      Send(WM_LBUTTONUP, 0, x, y);
    };
    click(300, 300);
    Send(WM_MOUSEMOVE, 0, 60, 200);
    switch (c.then) {
      case kClickAwayFromTheBand:
        click(4, 150);  // no move to it first: the band ended at 60,200
        Send(WM_MOUSEMOVE, 0, 200, 100);
        break;
      case kScroll:
        m_view->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        Settle();
        Send(WM_MOUSEMOVE, 0, 4, 120);
        break;
      case kOtherTool:
        click(4, 200);
        m_view->SwitchTool(CTool::idRasterRect);
        break;
      case kSecondMeasurement:
        click(4, 200);
        m_view->SwitchTool(CTool::idLength);
        click(500, 100);
        Send(WM_MOUSEMOVE, 0, 450, 400);
        break;
    }
    Settle();
    const Pixels shown = Capture();
    Redraw();
    const Pixels redrawn = Capture();
    EXPECT_EQ(Differences(shown, redrawn), "") << c.name;
    m_view->SwitchTool(CTool::idZoomGlass);
    Redraw();
  }
}

}  // namespace
