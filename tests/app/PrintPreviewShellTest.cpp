// Print preview in the real Vellview.exe, as a user opens it from the print options: a sheet at
// true scale that prints on two pages, shown one page and then two side by side, zoomed in (with
// scroll bars) and out again, paged, and handed to File/Print from its toolbar. The pixels on the
// screen are read back: the white pages on the grey, the ink on each page. A page that takes long
// shows its progress on the preview's page line, and Esc stops it with a word.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "ProgramDriver.h"
#include "img_core.h"

namespace {

const int kPreviewButton = 1132;  // the print options' "Previe&w..."
const UINT kClose = 0xE300, kNumPage = 0xE301, kNext = 0xE302, kPrint = 0xE304, kZoomIn = 0xE305, kZoomOut = 0xE306;

bool HavePrinter() {
  char name[256];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) != 0;
}

// The client area of a window as the screen shows it, row by row.
struct Shot {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  COLORREF At(int x, int y) const { return px[size_t(y) * w + x]; }
};

Shot Capture(HWND window) {
  Shot shot;
  RECT rc;
  GetClientRect(window, &rc);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  shot.w = rc.right;
  shot.h = rc.bottom;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.w, shot.h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, shot.w, shot.h, screen, origin.x, origin.y, SRCCOPY);
  shot.px.resize(size_t(shot.w) * shot.h);
  for (int y = 0; y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x) shot.px[size_t(y) * shot.w + x] = GetPixel(mem, x, y) & 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return shot;
}

// The pages on the window's grey: along the middle row, each run of anything but grey wider than
// a stray pixel; up and down from the run's middle, its height; and the black pixels inside it.
struct Page {
  RECT rc;
  int ink;
};

std::vector<Page> Pages(const Shot& shot) {
  std::vector<Page> pages;
  const COLORREF grey = GetSysColor(COLOR_APPWORKSPACE) & 0xFFFFFF;
  const int y = shot.h / 2 + 20;
  int start = -1;
  for (int x = 0; x <= shot.w; ++x) {
    const bool page = x < shot.w && shot.At(x, y) != grey;
    if (page && start < 0) start = x;
    if (page || start < 0) continue;
    if (x - start > 20) {
      Page p;
      p.rc.left = start;
      p.rc.right = x;
      const int mid = (start + x) / 2;
      int top = y, bottom = y;
      while (top > 0 && shot.At(mid, top - 1) != grey) --top;
      while (bottom + 1 < shot.h && shot.At(mid, bottom + 1) != grey) ++bottom;
      p.rc.top = top;
      p.rc.bottom = bottom + 1;
      p.ink = 0;
      // Inside the black shadow along the right and bottom edges.
      for (int yy = top; yy < bottom - 4; ++yy)
        for (int xx = start; xx < x - 4; ++xx) p.ink += shot.At(xx, yy) == RGB(0, 0, 0);
      pages.push_back(p);
    }
    start = -1;
  }
  return pages;
}

int Width(const Page& p) { return p.rc.right - p.rc.left; }

std::set<std::string> ChildTexts(HWND window) {
  std::set<std::string> texts;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.insert(vvdrive::Text(c));
  return texts;
}

class PrintPreviewShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    QuickViewOff();
    // True scale over the whole sheet, without a paper head.
    Set("PaperHead", "Fit", "0");
    Set("PaperHead", "All", "1");
    Set("PaperHead", "Use", "0");
  }
  // A toolbar command of the preview, sent (none of them opens anything modal); then the repaint.
  void Do(HWND preview, UINT id) {
    DWORD_PTR result;
    SendMessageTimeoutA(preview, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, SMTO_NORMAL, 60000, &result);
    RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vvdrive::Settle(preview);
    Sleep(300);
  }
};

TEST_F(PrintPreviewShellTest, OneAndTwoPagesZoomAndTheToolbar) {
  if (!HavePrinter()) GTEST_SKIP() << "no printer: the preview shows a printer's pages";
  // 340 x 150 mm at 300 dpi: two pages across on A4 or Letter at true scale. Black from 10 % to
  // 90 % of the width and 20 % to 80 % of the height, so both pages hold ink.
  ImgImage sheet;
  ASSERT_EQ(img_create(sheet, 4016, 1772, 1), IMG_OK);
  sheet.dpi_x = sheet.dpi_y = 300;
  for (int y = 1772 / 5; y < 1772 * 4 / 5; ++y)
    for (int x = 4016 / 10; x < 4016 * 9 / 10; ++x) sheet.row(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
  const std::string folder = vvapptest::MakeTempFolder("vv_preview_test");
  const std::string path = folder + "wide.tif";
  ASSERT_EQ(img_save_file(sheet, path.c_str(), IMG_FMT_TIFF_G4), IMG_OK);

  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  HWND preview = vvdrive::PreviewFrom(options, kPreviewButton);
  ASSERT_NE(preview, nullptr) << "no preview window";
  MoveWindow(preview, 0, 0, 1000, 700, TRUE);
  vvdrive::Settle(preview);
  Sleep(300);

  const std::set<std::string> buttons = ChildTexts(preview);
  for (const char* b : {"&Print...", "&Next Page", "Pre&v Page", "&Two Page", "Zoom &In", "Zoom &Out", "&Close"})
    EXPECT_EQ(buttons.count(b), 1u) << b;
  EXPECT_EQ(buttons.count("Page 1 of 2"), 1u);

  // One page: one sheet on the grey, with ink.
  std::vector<Page> pages = Pages(Capture(preview));
  ASSERT_EQ(pages.size(), 1u);
  const int onePageWidth = Width(pages[0]);
  EXPECT_GT(pages[0].ink, 100);

  // Two pages side by side, each no larger than the one alone (in a wide window both keep the
  // height), each with ink.
  Do(preview, kNumPage);
  EXPECT_EQ(ChildTexts(preview).count("&One Page"), 1u);
  EXPECT_EQ(ChildTexts(preview).count("Pages 1-2 of 2"), 1u);
  pages = Pages(Capture(preview));
  ASSERT_EQ(pages.size(), 2u);
  for (const Page& p : pages) {
    EXPECT_LE(Width(p), onePageWidth);
    EXPECT_GT(p.ink, 100) << "a page without ink";
  }
  EXPECT_LT(pages[0].rc.right, pages[1].rc.left);

  // Zoomed in: one page wider than the window, with scroll bars; zoomed out, two pages again.
  Do(preview, kZoomIn);
  EXPECT_NE(GetWindowLongA(preview, GWL_STYLE) & WS_VSCROLL, 0) << "no scroll bar";
  EXPECT_EQ(ChildTexts(preview).count("Page 1 of 2"), 1u);
  pages = Pages(Capture(preview));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(Width(pages[0]), onePageWidth);
  Do(preview, kZoomIn);
  Do(preview, kZoomOut);
  Do(preview, kZoomOut);
  EXPECT_EQ(GetWindowLongA(preview, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(Pages(Capture(preview)).size(), 2u);

  // Back to one page, the next page; then Print closes the preview for the print options.
  Do(preview, kNumPage);
  Do(preview, kNext);
  EXPECT_EQ(ChildTexts(preview).count("Page 2 of 2"), 1u);
  PostMessageA(preview, WM_COMMAND, MAKEWPARAM(kPrint, BN_CLICKED), 0);
  EXPECT_TRUE(vvdrive::WaitGone(preview));
  options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr) << "the toolbar's Print did not lead to printing";
  vvdrive::Press(options, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(options));
  DeleteFileA(path.c_str());
}

// A preview page that takes long (a nest of blocks six deep, a million insertions each expanded)
// shows how much of it is drawn on the preview's page line; Esc typed into the preview stops it,
// and the user is told that the page shows the drawing only in part and how to draw it whole. The
// preview stays open. The drawing's open draws it whole as well: it opens as long as the machine
// takes.
TEST_F(PrintPreviewShellTest, EscStopsALongPageAndThePreviewSaysSo) {
  if (!HavePrinter()) GTEST_SKIP() << "no printer: the preview shows a printer's pages";
  Set("PaperHead", "Fit", "1");
  const std::string folder = vvapptest::MakeTempFolder("vv_preview_test");
  const std::string path = folder + "long.dxf";
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(path, 6, 10));
  ASSERT_TRUE(program_.Start(path + ";/T", false));
  ASSERT_TRUE(vvdrive::WaitUntil([this] { return program_.WaitMain(); }, 600000)) << "the drawing did not open";
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  HWND preview = vvdrive::PreviewFrom(options, kPreviewButton);
  ASSERT_NE(preview, nullptr) << "no preview window";
  // The page line is made just after the window.
  HWND line = nullptr;
  for (const DWORD start = GetTickCount(); !line && GetTickCount() - start < 30000; Sleep(50))
    line = GetDlgItem(preview, 0xE307);
  ASSERT_NE(line, nullptr);
  // Read as the window keeps its text, without asking the busy program.
  auto shown = [line] {
    char text[128] = {};
    GetWindowTextA(line, text, sizeof text);
    return std::string(text);
  };
  std::string text;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 600000; Sleep(20)) {
    text = shown();
    if (text.find('%') != std::string::npos || text.compare(0, 5, "Page ") == 0) break;
  }
  ASSERT_EQ(text.compare(0, 15, "Drawing page 1:"), 0) << "the page's progress: " << text;
  PostMessageA(preview, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(preview, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  HWND told = program_.Message(60000);
  ASSERT_NE(told, nullptr) << "nothing said of the page stopped";
  const std::string message = vvdrive::MessageText(told);
  EXPECT_NE(message.find("shows the drawing only in part"), std::string::npos) << message;
  EXPECT_NE(message.find("was stopped before its end"), std::string::npos) << message;
  vvdrive::Press(told, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(told));
  EXPECT_TRUE(IsWindow(preview)) << "the preview closed";
  EXPECT_EQ(shown(), "Page 1 of 1");
  Do(preview, kClose);
  EXPECT_TRUE(vvdrive::WaitGone(preview));
  DeleteFileA(path.c_str());
}

}  // namespace
