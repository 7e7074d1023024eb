// Printing in the real Vellview.exe to the cups-pdf printer, as a user prints from File/Print:
// a drawing switched to paper space and back prints as it prints opened fresh; every page of a
// multi-page scan goes in one job, as the options and the preview say; lineweights print as
// wide as they are; the paper head keeps off the drawing; and what one document's print chose
// to print and at which scale does not carry over to a document opened after it. The PDF that
// CUPS writes is rendered by pdftoppm and its pixels read.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "NestedBlocksDrawing.h"
#include "ProgramDriver.h"
#include "img_core.h"
#include "PdfPrinter.h"

namespace {

const UINT kModelExtents = 21211, kPaperSpace = 21213, kNextPage = 32806, kMirrorY = 32805;
const int kPreviewButton = 1132, kPagesText = 1155;
const int kFitRadio = 1133, kRelationRadio = 1134, kEntireRadio = 1130, kSelectedRadio = 1131;
const int kFirstScale = 1008, kSecondScale = 1006, kTimeCheck = 1019;

// The new PDF of the document whose title starts so (cups-pdf names a job's file after its
// title), once it has stopped growing; other jobs on the machine's printer are not ours.
std::string WaitForOurPdf(const std::set<std::string>& before, const std::string& title) {
  return vvtest::WaitForPdfOf(before, [&title](const std::string& n) { return n.compare(0, title.size(), title) == 0; });
}

int CountOurPdfs(const std::set<std::string>& before, const std::string& title) {
  int n = 0;
  for (const std::string& name : vvtest::ListPdfs())
    n += !before.count(name) && name.compare(0, title.size(), title) == 0;
  return n;
}

// The dark pixels' bounding box on a page (threshold near white: thin lines render light).
struct InkBox {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool Empty() const { return left < 0; }
};

InkBox InkBounds(const vvtest::GreyPage& page, int threshold = 200) {
  InkBox b;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      if (page.pixels[size_t(y) * page.width + x] >= threshold) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      if (b.top < 0) b.top = y;
      if (x > b.right) b.right = x;
      b.bottom = y;
    }
  return b;
}

bool Dark(const vvtest::GreyPage& page, int x, int y, int threshold = 128) {
  return page.pixels[size_t(y) * page.width + x] < threshold;
}

// The runs of dark pixels along a row: (start, length).
std::vector<std::pair<int, int>> DarkRuns(const vvtest::GreyPage& page, int y, int threshold = 160) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < page.width; ++x) {
    if (!Dark(page, x, y, threshold)) continue;
    int end = x;
    while (end < page.width && Dark(page, end, y, threshold)) ++end;
    runs.push_back({x, end - x});
    x = end;
  }
  return runs;
}

// The dark runs along the middle row of the preview's page as the screen shows it, left of the
// page's shadow: (start, length) in screen pixels; the page's width in pageWidth.
std::vector<std::pair<int, int>> PreviewRuns(HWND preview, int* pageWidth) {
  RECT rc;
  GetClientRect(preview, &rc);
  POINT origin = {0, 0};
  ClientToScreen(preview, &origin);
  const int w = rc.right, y = rc.bottom / 2 + 20;
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> row(size_t(w > 0 ? w : 0));
  for (int x = 0; x < w; ++x) row[size_t(x)] = GetPixel(screen, origin.x + x, origin.y + y) & 0xFFFFFF;
  ReleaseDC(nullptr, screen);
  const COLORREF grey = GetSysColor(COLOR_APPWORKSPACE) & 0xFFFFFF;
  int first = -1, last = -1;
  for (int x = 0; x < w; ++x)
    if (row[size_t(x)] != grey) {
      if (first < 0) first = x;
      last = x;
    }
  std::vector<std::pair<int, int>> runs;
  *pageWidth = last - first;
  if (first < 0) return runs;
  auto dark = [&](int x) {
    const COLORREF c = row[size_t(x)];
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 < 160;
  };
  // The shadow along the page's right edge is a few pixels of black.
  for (int x = first + 1; x < last - 8; ++x) {
    if (!dark(x)) continue;
    int end = x;
    while (end < last - 8 && dark(end)) ++end;
    runs.push_back({x, end - x});
    x = end;
  }
  return runs;
}

// Which fifth, from the top, of the sheet the view shows holds the ink: the sheet is what is not
// the view's grey background; -1 when no fifth is mostly dark.
int ShownBand(HWND view, int bands) {
  RECT rc;
  GetClientRect(view, &rc);
  POINT origin = {0, 0};
  ClientToScreen(view, &origin);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, rc.right, rc.bottom, screen, origin.x, origin.y, SRCCOPY);
  std::vector<COLORREF> px(size_t(rc.right) * rc.bottom);
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) px[size_t(y) * rc.right + x] = GetPixel(mem, x, y) & 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  const COLORREF grey = RGB(192, 192, 192);
  int top = -1, bottom = -1, left = rc.right, right = -1;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x)
      if (px[size_t(y) * rc.right + x] != grey) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (top < 0) return -1;
  for (int j = 0; j < bands; ++j) {
    const int y0 = top + (bottom - top) * j / bands, y1 = top + (bottom - top) * (j + 1) / bands;
    int dark = 0, all = 0;
    for (int y = y0 + (y1 - y0) / 4; y < y1 - (y1 - y0) / 4; ++y)
      for (int x = (left + right) / 2 - 5; x < (left + right) / 2 + 5; ++x, ++all)
        dark += GetRValue(px[size_t(y) * rc.right + x]) + GetGValue(px[size_t(y) * rc.right + x]) < 160;
    if (all > 0 && dark * 2 > all) return j;
  }
  return -1;
}

std::string Stem(const char* name) { return name + std::to_string(GetCurrentProcessId()); }

// A drawing of print_drawings.py, written by ezdxf into the host's /tmp: its path as Wine sees
// it, or empty when none was written.
std::string WriteEzdxfDrawing(const char* kind, const std::string& stem) {
  const std::string unixPath = "/tmp/" + stem + ".dxf";
  const std::string path = vvtest::UnixToWine(unixPath);
  const std::string cmd = "start.exe /wait /unix /usr/bin/python3 " + std::string(VV_APP_TEST_DIR) +
                          "/print_drawings.py " + kind + " " + unixPath;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // start.exe may come back before the Unix program has finished writing.
  long long last = -1;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(200)) {
    const long long size = vvtest::FileSize(path);
    if (size > 0 && size == last) return path;
    last = size;
  }
  return {};
}

bool Checked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Click(HWND dialog, int id) {
  DWORD_PTR result;
  SendMessageTimeoutA(GetDlgItem(dialog, id), BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &result);
}

void SetText(HWND dialog, int id, const char* text) {
  DWORD_PTR result;
  SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000,
                      &result);
}

// A field's text replaced as a user types it: all of it selected and deleted, then key by key.
void Type(HWND dialog, int id, const char* text) {
  HWND edit = GetDlgItem(dialog, id);
  DWORD_PTR result;
  SendMessageTimeoutA(edit, EM_SETSEL, 0, -1, SMTO_NORMAL, 30000, &result);
  SendMessageTimeoutA(edit, WM_CHAR, VK_BACK, 1, SMTO_NORMAL, 30000, &result);
  for (const char* c = text; *c; ++c) SendMessageTimeoutA(edit, WM_CHAR, WPARAM(*c), 1, SMTO_NORMAL, 30000, &result);
  vvdrive::Settle(dialog);
}

class PrintShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    const std::string reason = vvtest::PdfPrinterSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    ProgramTest::SetUp();
    QuickViewOff();
    Set("PaperHead", "Fit", "1");
    Set("PaperHead", "All", "1");
    Set("PaperHead", "Use", "0");
    folder_ = vvapptest::MakeTempFolder("vv_print_shell_test");
  }
  void TearDown() override {
    ProgramTest::TearDown();
    for (const std::string& f : files_) DeleteFileA(f.c_str());
  }
  std::string Keep(const std::string& path) {
    files_.push_back(path);
    return path;
  }

  // File/Print; adjust works the options (and may read them); OK; the job's pages.
  std::vector<vvtest::GreyPage> Print(const std::string& title, int dpi,
                                      const std::function<void(HWND)>& adjust = nullptr) {
    const std::set<std::string> before = vvtest::ListPdfs();
    vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
    HWND options = program_.Dialog("Print");
    EXPECT_NE(options, nullptr) << "no print options";
    if (!options) return {};
    if (adjust) adjust(options);
    vvdrive::Press(options, IDOK);
    EXPECT_TRUE(vvdrive::WaitGone(options));
    const std::string pdf = WaitForOurPdf(before, title);
    EXPECT_FALSE(pdf.empty()) << "no PDF of " << title << " appeared in " << vvtest::PdfDirUnix();
    if (pdf.empty()) return {};
    // A job of its own for each page would show as more files.
    vvdrive::Settle(program_.Main());
    Sleep(1500);
    EXPECT_EQ(CountOurPdfs(before, title), 1) << "the print made more than one job";
    std::vector<vvtest::GreyPage> pages = vvtest::RenderPdf(pdf, dpi);
    for (const std::string& n : vvtest::ListPdfs())
      if (!before.count(n) && n.compare(0, title.size(), title) == 0)
        DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + n).c_str());
    return pages;
  }

  std::string folder_;
  std::vector<std::string> files_;
};

// A drawing that opens in model space, shown in paper space and then in model space again,
// prints what it prints opened fresh: the same ink at the same place, the sheet frame's right
// and bottom sides included.
TEST_F(PrintShellTest, PaperAndBackPrintsAsOpenedFresh) {
  const std::string stem = Stem("vvpsw");
  const std::string path = Keep(WriteEzdxfDrawing("layout", stem));
  ASSERT_FALSE(path.empty()) << "ezdxf (python3-ezdxf) wrote no drawing";
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const std::vector<vvtest::GreyPage> fresh = Print(stem, 100);
  ASSERT_EQ(fresh.size(), 1u);
  const InkBox a = InkBounds(fresh[0]);
  ASSERT_FALSE(a.Empty());
  // The frame, whole: ink along all four of its sides.
  const vvtest::GreyPage& page = fresh[0];
  const int midX = (a.left + a.right) / 2, midY = (a.top + a.bottom) / 2;
  for (const POINT p : {POINT{a.left, midY}, POINT{a.right, midY}, POINT{midX, a.top}, POINT{midX, a.bottom}})
    EXPECT_TRUE(Dark(page, p.x, p.y, 200)) << "no frame side at " << p.x << ", " << p.y;

  vvdrive::SendCommand(program_.Main(), kPaperSpace);
  vvdrive::Settle(program_.Main());
  vvdrive::SendCommand(program_.Main(), kModelExtents);
  vvdrive::Settle(program_.Main());
  const std::vector<vvtest::GreyPage> switched = Print(stem, 100);
  ASSERT_EQ(switched.size(), 1u);
  const InkBox b = InkBounds(switched[0]);
  ASSERT_FALSE(b.Empty());
  EXPECT_NEAR(b.left, a.left, 2);
  EXPECT_NEAR(b.top, a.top, 2);
  EXPECT_NEAR(b.right, a.right, 2);
  EXPECT_NEAR(b.bottom, a.bottom, 2);
  const int midX2 = (b.left + b.right) / 2, midY2 = (b.top + b.bottom) / 2;
  for (const POINT p : {POINT{b.right, midY2}, POINT{midX2, b.bottom}})
    EXPECT_TRUE(Dark(switched[0], p.x, p.y, 200)) << "no frame side at " << p.x << ", " << p.y;
}

// A scan of five pages shown at its second: the options count five pages, the preview shows
// "Page 1 of 5", OK sends one job of five pages in the file's order, and the view shows the
// second page again.
TEST_F(PrintShellTest, MultiPageScanIsOneJobOfAllItsPages) {
  const int kPages = 5, w = 800, h = 1100;
  std::vector<ImgImage> pages(kPages);
  std::vector<const ImgImage*> list;
  for (int i = 0; i < kPages; ++i) {
    // Page i is black in band i of five down the sheet.
    ASSERT_EQ(img_create(pages[i], w, h, 1), IMG_OK);
    pages[i].dpi_x = pages[i].dpi_y = 100;
    for (int y = h * i / kPages; y < h * (i + 1) / kPages; ++y)
      for (int x = w / 10; x < w * 9 / 10; ++x) pages[i].row(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
    list.push_back(&pages[i]);
  }
  const std::string stem = Stem("vvpages");
  const std::string path = Keep(folder_ + stem + ".tif");
  ASSERT_EQ(img_save_pages_file(list.data(), kPages, path.c_str(), IMG_FMT_TIFF_G4), IMG_OK);
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  // Shown at its second page.
  const HWND view = program_.ViewOf(program_.FirstChildFrame());
  // What the screen shows, once the document's window has shown and painted: a loaded machine
  // shows a new window late.
  const auto shown = [&] {
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    vvdrive::Settle(view);
    return ShownBand(view, kPages);
  };
  vvdrive::SendCommand(program_.Main(), kNextPage);
  vvdrive::Settle(program_.Main());
  EXPECT_EQ(vvdrive::WaitValue(shown, 1), 1);
  // Mirrored top to bottom by the user, unsaved: what is shown is what prints, and it stays so.
  vvdrive::SendCommand(program_.Main(), kMirrorY);
  vvdrive::Settle(program_.Main());
  const int mirrored = kPages - 1 - 1;
  EXPECT_EQ(vvdrive::WaitValue(shown, mirrored), mirrored);

  // The options and the preview say what will print.
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), "5");
  HWND preview = vvdrive::PreviewFrom(options, kPreviewButton);
  ASSERT_NE(preview, nullptr) << "no preview window";
  vvdrive::Settle(preview);
  std::set<std::string> texts;
  for (HWND c = GetWindow(preview, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.insert(vvdrive::Text(c));
  EXPECT_EQ(texts.count("Page 1 of 5"), 1u);
  PostMessageA(preview, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitGone(preview));

  const std::vector<vvtest::GreyPage> printed = Print(stem, 20);
  // The page shown before comes back as the user left it.
  vvdrive::Settle(program_.Main());
  EXPECT_EQ(vvdrive::WaitValue(shown, mirrored), mirrored);
  ASSERT_EQ(printed.size(), size_t(kPages));
  for (int i = 0; i < kPages; ++i) {
    // Fitted down the portrait page: the band of page i (mirrored on the shown one), and no
    // other, holds its ink.
    const vvtest::GreyPage& p = printed[size_t(i)];
    const double top = 0.5 - 0.5 * (double)h / w * p.width / p.height;  // the sheet's top on the page
    const double band = (1 - 2 * top) / kPages;
    const int inked = i == 1 ? mirrored : i;
    for (int j = 0; j < kPages; ++j) {
      const double ink = p.InkShare(0.3, top + band * (j + 0.25), 0.7, top + band * (j + 0.75));
      if (j == inked)
        EXPECT_GT(ink, 0.8) << "printed page " << i + 1 << ", band " << j;
      else
        EXPECT_LT(ink, 0.05) << "printed page " << i + 1 << ", band " << j;
    }
  }
}

// A drawing with LWDISPLAY on prints its 2.00 mm line 2 mm wide on the paper, and its line of
// no lineweight as a hair line; the preview shows the same difference.
TEST_F(PrintShellTest, LineweightsPrintAndPreviewAsWide) {
  const std::string stem = Stem("vvlw");
  const std::string path = Keep(WriteEzdxfDrawing("lineweights", stem));
  ASSERT_FALSE(path.empty()) << "ezdxf (python3-ezdxf) wrote no drawing";
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const int dpi = 150;
  const std::vector<vvtest::GreyPage> printed = Print(stem, dpi);
  ASSERT_EQ(printed.size(), 1u);
  const vvtest::GreyPage& page = printed[0];
  // Across the middle of the square the page's width holds: the two vertical lines.
  const InkBox box = InkBounds(page);
  ASSERT_FALSE(box.Empty());
  const auto runs = DarkRuns(page, (box.top + box.bottom) / 2);
  ASSERT_EQ(runs.size(), 2u);
  const double heavy = 2.00 * dpi / 25.4;
  EXPECT_NEAR(runs[0].second, heavy, 0.3 * heavy) << "the 2.00 mm line";
  EXPECT_LE(runs[1].second, 3) << "the hair line";

  // The preview of the same: the heavy line some screen pixels wide, the hair line one or two.
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  HWND preview = vvdrive::PreviewFrom(options, kPreviewButton);
  ASSERT_NE(preview, nullptr) << "no preview window";
  MoveWindow(preview, 0, 0, 1200, 1000, TRUE);
  vvdrive::Settle(preview);
  Sleep(500);
  int pageWidth = 0;
  const auto shown = PreviewRuns(preview, &pageWidth);
  PostMessageA(preview, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitGone(preview));
  ASSERT_EQ(shown.size(), 2u);
  // 2 mm of the page's width (at most 216 mm, a Letter sheet).
  const double heavyShown = 2.0 * pageWidth / 216;
  EXPECT_GE(shown[0].second, 0.7 * heavyShown) << "the 2.00 mm line in the preview";
  EXPECT_LE(shown[1].second, 2) << "the hair line in the preview";
}

// A drawing of 400 large solid fills stacked, the largest first, and a title written over them
// last prints whole, however long its fills keep the page: the title is on the paper over the
// innermost fills, and nothing says that the print was cut. The screen's bound of one redraw
// left out the fills after the first two hundred or so, and the title, without a word.
TEST_F(PrintShellTest, ManyLargeFillsPrintWhole) {
  const std::string stem = Stem("vvfills");
  const std::string path = Keep(WriteEzdxfDrawing("stacked_fills", stem));
  ASSERT_FALSE(path.empty()) << "ezdxf (python3-ezdxf) wrote no drawing";
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const std::vector<vvtest::GreyPage> printed = Print(stem, 100);
  ASSERT_EQ(printed.size(), 1u);
  const vvtest::GreyPage& page = printed[0];
  const InkBox box = InkBounds(page, 250);
  ASSERT_FALSE(box.Empty());
  // The fills are light (yellow and cyan); the title's black solid, a tenth of the drawing's
  // width and height, drawn last, is the only dark area.
  int dark = 0;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) dark += Dark(page, x, y, 80);
  const int solid = (box.right - box.left) / 10 * (box.bottom - box.top) * 30 / 280;
  EXPECT_GT(dark, solid / 2) << "the title's solid was not printed";
  // The innermost fill reaches the paper too: the middle of the page is not white.
  EXPECT_LT(page.pixels[size_t((box.top + box.bottom) / 2 + (box.bottom - box.top) / 4) * page.width +
                        size_t(box.left + box.right) / 2],
            250);
  EXPECT_EQ(program_.Dialog("", 2000), nullptr) << "a message after a whole print";
}

// A drawing far thinner than it is long fills no whole unit of the document across, nor a pixel of
// the page: such a page came out blank without a word. Two lines 1,000 long a hundredth apart,
// and seven levels of blocks of four squares side by side at a quarter of their size (16,384
// squares along a line, as a deeper nest of a few kilobytes holds millions), each print as a line
// across the page.
TEST_F(PrintShellTest, ADrawingThinnerThanAUnitPrintsAsALineAcrossThePage) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> write;
  } cases[] = {
      {"vvthin", [](const std::string& path) {
         FILE* f = std::fopen(path.c_str(), "w");
         if (!f) return false;
         std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n1000.0\n21\n0.0\n"
                         "0\nLINE\n8\n0\n10\n0.0\n20\n0.01\n11\n1000.0\n21\n0.01\n0\nENDSEC\n0\nEOF\n");
         return std::fclose(f) == 0;
       }},
      {"vvstrip", [](const std::string& path) { return vvapptest::WriteNestedBlocks(path, 7, 4, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = Stem(c.name);
    const std::string path = Keep(folder_ + stem + ".dxf");
    ASSERT_TRUE(c.write(path));
    ASSERT_TRUE(program_.Start(path + ";/T"));
    ASSERT_EQ(program_.ChildFrameCount(), 1);
    const std::vector<vvtest::GreyPage> printed = Print(stem, 100);
    ASSERT_EQ(printed.size(), 1u);
    const vvtest::GreyPage& page = printed[0];
    const InkBox box = InkBounds(page, 230);
    ASSERT_FALSE(box.Empty()) << "a blank page";
    EXPECT_GT(box.right - box.left, page.width * 8 / 10) << "the line does not cross the page";
    EXPECT_LT(box.bottom - box.top, page.height / 20);
    EXPECT_EQ(program_.Dialog("", 2000), nullptr) << "a message after a whole print";
    EXPECT_TRUE(program_.Close());
    program_.Kill();
  }
}

// Cancel in the printing box stops a page whose drawing takes long: blocks nested six deep, a
// million squares each expanded on its own, drawn whole on paper. The box goes at once, the job
// is thrown away, and the user is told that nothing of it was printed. A bound once cut such a
// page short and printed it without a word.
TEST_F(PrintShellTest, CancelStopsAPageThatWouldNotEnd) {
  const std::string stem = Stem("vvnest");
  const std::string path = Keep(folder_ + stem + ".dxf");
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(path, 6, 10));
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const std::set<std::string> before = vvtest::ListPdfs();
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr) << "no print options";
  vvdrive::Press(options, IDOK);
  HWND printing = nullptr;
  for (const DWORD start = GetTickCount(); !printing; Sleep(2)) {
    ASSERT_LT(GetTickCount() - start, 60000u) << "the job showed no box";
    printing = FindWindowA(nullptr, "Printing");
    if (printing && !IsWindowVisible(printing)) printing = nullptr;
  }
  Sleep(1000);
  ASSERT_TRUE(IsWindow(printing)) << "the page was over within a second: no test";
  vvdrive::Press(printing, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(printing, 30000)) << "Cancel did not stop the page";
  HWND told = program_.Message(30000);
  ASSERT_NE(told, nullptr) << "nothing said of the cancelled print";
  EXPECT_NE(vvdrive::MessageText(told).find("was cancelled: nothing of it was printed"), std::string::npos)
      << vvdrive::MessageText(told);
  vvdrive::Press(told, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(told));
  Sleep(3000);
  EXPECT_EQ(CountOurPdfs(before, stem), 0) << "a cancelled job was printed";
  ASSERT_TRUE(program_.Running());
}

// A page that takes long shows how much of it is drawn in the printing box, also when the whole
// drawing is one insertion of a nest of blocks (six levels of ten, a million insertions, each
// expanded: its blocks hold what no measure bounds), and Cancel stops it there. The drawing's open
// draws it whole as well: it opens as long as the machine takes.
TEST_F(PrintShellTest, ALongPageShowsItsProgressInThePrintingBox) {
  const std::string stem = Stem("vvlong");
  const std::string path = Keep(folder_ + stem + ".dxf");
  ASSERT_TRUE(vvapptest::WriteNestedBlocks(path, 6, 10));
  ASSERT_TRUE(program_.Start(path + ";/T", false));
  ASSERT_TRUE(vvdrive::WaitUntil([this] { return program_.WaitMain(); }, 600000)) << "the drawing did not open";
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const std::set<std::string> before = vvtest::ListPdfs();
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr) << "no print options";
  vvdrive::Press(options, IDOK);
  HWND printing = nullptr;
  for (const DWORD start = GetTickCount(); !printing; Sleep(2)) {
    ASSERT_LT(GetTickCount() - start, 60000u) << "the job showed no box";
    printing = FindWindowA(nullptr, "Printing");
    if (printing && !IsWindowVisible(printing)) printing = nullptr;
  }
  // The box's line of the page, as the user reads it: "Page 1 of 1: 5%" once a twentieth is drawn
  // (before the page, the print copy's pass shows its own progress as the pages are prepared).
  // Read as the window keeps its text, without asking the busy program.
  const HWND pageLine = GetDlgItem(printing, 100);
  auto line = [pageLine] {
    char text[128] = {};
    GetWindowTextA(pageLine, text, sizeof text);
    return std::string(text);
  };
  std::string shown;
  for (const DWORD start = GetTickCount(); IsWindow(printing) && GetTickCount() - start < 600000; Sleep(20)) {
    shown = line();
    if (shown.compare(0, 5, "Page ") == 0 && shown.find('%') != std::string::npos) break;
  }
  ASSERT_TRUE(IsWindow(printing)) << "the page was over before it showed any progress: no test";
  EXPECT_EQ(shown.compare(0, 13, "Page 1 of 1: "), 0) << shown;
  EXPECT_NE(shown.find('%'), std::string::npos) << "no progress shown: " << shown;
  vvdrive::Press(printing, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(printing, 30000)) << "Cancel did not stop the page";
  HWND told = program_.Message(30000);
  ASSERT_NE(told, nullptr) << "nothing said of the cancelled print";
  EXPECT_NE(vvdrive::MessageText(told).find("was cancelled: nothing of it was printed"), std::string::npos)
      << vvdrive::MessageText(told);
  vvdrive::Press(told, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(told));
  Sleep(3000);
  EXPECT_EQ(CountOurPdfs(before, stem), 0) << "a cancelled job was printed";
}

// One polyline of `count` vertices zigzagging over rows of a thousand: a file of some megabytes
// whose read is long, drawn at once.
bool WriteLongPolyline(const std::string& path, int count) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n%d\n70\n0\n", count);
  for (int i = 0; i < count; ++i) std::fprintf(f, "10\n%d\n20\n%d\n", i % 1000, (i / 1000) * 2 + i % 2);
  std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// A print is prepared on a copy of the drawing read anew from its file, a read as long as the
// drawing's own: the printing box shows its share as it goes ("Preparing the pages: 40%"), and
// its Cancel stops it there; the job never starts, and the user is told that nothing of it was
// printed. The box's line stood at "Preparing the pages" through the read, its Cancel unanswered
// until the page began.
TEST_F(PrintShellTest, ThePreparationOfAPrintShowsItsShareAndCancelStopsIt) {
  const std::string stem = Stem("vvprepared");
  const std::string path = Keep(folder_ + stem + ".dxf");
  ASSERT_TRUE(WriteLongPolyline(path, 1500000));
  ASSERT_TRUE(program_.Start(path + ";/T", false));
  ASSERT_TRUE(vvdrive::WaitUntil([this] { return program_.WaitMain(); }, 600000)) << "the drawing did not open";
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  vvdrive::SettleIdle(program_.Main());
  const std::set<std::string> before = vvtest::ListPdfs();
  // The command waits for the first paint, long on a loaded machine.
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print", 600000);
  ASSERT_NE(options, nullptr) << "no print options";
  vvdrive::Press(options, IDOK);
  HWND printing = nullptr;
  for (const DWORD start = GetTickCount(); !printing; Sleep(1)) {
    ASSERT_LT(GetTickCount() - start, 600000u) << "the job showed no box";
    printing = FindWindowA(nullptr, "Printing");
    if (printing && !IsWindowVisible(printing)) printing = nullptr;
  }
  // Read as the window keeps its text, without asking the busy program, until the share shows
  // or the page begins.
  const HWND pageLine = GetDlgItem(printing, 100);
  std::string shown;
  for (; IsWindow(printing); Sleep(1)) {
    char text[128] = {};
    GetWindowTextA(pageLine, text, sizeof text);
    shown = text;
    if (shown.compare(0, 5, "Page ") == 0 || shown.find('%') != std::string::npos) break;
  }
  ASSERT_TRUE(IsWindow(printing)) << "the job was over before its box showed anything";
  EXPECT_EQ(shown.compare(0, 21, "Preparing the pages: "), 0) << "the preparation showed no share: " << shown;
  vvdrive::Press(printing, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(printing, 600000)) << "Cancel did not stop the job";
  HWND told = program_.Message(600000);
  ASSERT_NE(told, nullptr) << "nothing said of the cancelled print";
  EXPECT_NE(vvdrive::MessageText(told).find("was cancelled: nothing of it was printed"), std::string::npos)
      << vvdrive::MessageText(told);
  vvdrive::Press(told, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(told));
  vvdrive::SettleIdle(program_.Main());
  EXPECT_EQ(CountOurPdfs(before, stem), 0) << "a cancelled job was printed";
  EXPECT_EQ(program_.ChildFrameCount(), 1);
}

// The paper head at the top left of a sheet that fills the page's height: the drawing starts
// below the head's box, and fills the rest of the height.
TEST_F(PrintShellTest, PaperHeadKeepsOffTheDrawing) {
  Set("PaperHead", "Use", "1");
  Set("PaperHead", "FileName", "0");
  Set("PaperHead", "Scale", "0");
  Set("PaperHead", "Text", "0");
  Set("PaperHead", "Time", "1");
  // Black all over, taller than the page's shape: fitted, it takes the page's height.
  ImgImage sheet;
  ASSERT_EQ(img_create(sheet, 500, 800, 1), IMG_OK);
  sheet.dpi_x = sheet.dpi_y = 100;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 500; ++x) sheet.row(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
  const std::string stem = Stem("vvhead");
  const std::string path = Keep(folder_ + stem + ".tif");
  ASSERT_EQ(img_save_file(sheet, path.c_str(), IMG_FMT_TIFF_G4), IMG_OK);
  ASSERT_TRUE(program_.Start(path + ";/T"));
  const std::vector<vvtest::GreyPage> printed = Print(stem, 100);
  ASSERT_EQ(printed.size(), 1u);
  const vvtest::GreyPage& page = printed[0];
  // The head's box: left of the drawing, in the top fifth; its lowest ink is its frame's bottom.
  const int headX = page.width / 50;
  int headBottom = -1;
  for (int y = 0; y < page.height / 5; ++y)
    if (Dark(page, headX, y)) headBottom = y;
  ASSERT_GE(headBottom, 0) << "no paper head";
  // The drawing's top at the middle of the page, where the head's text does not reach.
  int drawingTop = -1;
  for (int y = 0; y < page.height && drawingTop < 0; ++y)
    if (Dark(page, page.width / 2, y)) drawingTop = y;
  ASSERT_GE(drawingTop, 0) << "no drawing";
  EXPECT_GT(drawingTop, headBottom) << "the drawing starts under the head";
  // Below the head the sheet is printed whole, down to the page's printable bottom.
  EXPECT_GT(page.InkShare(0.45, (drawingTop + 5.0) / page.height, 0.55, 0.9), 0.98);
  // Nothing of the drawing is left out at the head's level: the head's box is white inside.
  int white = 0;
  for (int y = 0; y < headBottom; ++y) white += !Dark(page, headX + 3, y);
  EXPECT_GT(white, headBottom / 3);
}

// At true scale the page count follows the scale as it is typed, and OK prints as many pages as
// it says: a sheet half a metre wide takes several pages at 1 : 1 and one at 1 : 10.
TEST_F(PrintShellTest, PageCountFollowsATypedScale) {
  const std::string stem = Stem("vvtyped");
  const std::string path = Keep(folder_ + stem + ".tif");
  ASSERT_TRUE(vvapptest::WriteTiff(path, 2000, 1500, 128));  // 508 x 381 mm at 100 dpi
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  const std::vector<vvtest::GreyPage> printed = Print(stem, 10, [](HWND options) {
    EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), "1") << "fitted";
    Click(options, kRelationRadio);
    Type(options, kFirstScale, "1");
    Type(options, kSecondScale, "1");
    const std::string life = vvdrive::Text(GetDlgItem(options, kPagesText));
    EXPECT_GT(atoi(life.c_str()), 1) << "at 1 : 1";
    Type(options, kSecondScale, "10");
    EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), "1") << "at 1 : 10";
    // Half typed, the field leaves the count as it was.
    Type(options, kSecondScale, "");
    EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), "1") << "with the field empty";
    Type(options, kSecondScale, "1");
    EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), life) << "at 1 : 1 again";
    Type(options, kSecondScale, "10");
    EXPECT_EQ(vvdrive::Text(GetDlgItem(options, kPagesText)), "1") << "at 1 : 10 again";
  });
  EXPECT_EQ(printed.size(), 1u);
}

// One document's area and scale stay with it: a document opened after a print of a selected
// area at 1 : 2 offers the whole document fitted again, while the head's parts chosen (no time)
// are the user's and carry over.
TEST_F(PrintShellTest, AreaAndScaleStayWithTheirDocument) {
  Set("PaperHead", "Use", "1");
  Set("PaperHead", "Time", "1");
  const std::string first = Keep(folder_ + Stem("vvfirst") + ".tif");
  const std::string second = Keep(folder_ + Stem("vvsecond") + ".tif");
  ASSERT_TRUE(vvapptest::WriteTiff(first, 300, 400, 0));
  ASSERT_TRUE(vvapptest::WriteTiff(second, 300, 400, 0));
  ASSERT_TRUE(program_.Start(first + ";/T"));

  // The first document: selected area, 1 : 2, no time; the preview takes the choices.
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  HWND options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  Click(options, kSelectedRadio);
  Click(options, kRelationRadio);
  SetText(options, kFirstScale, "1");
  SetText(options, kSecondScale, "2");
  Click(options, kTimeCheck);
  EXPECT_FALSE(Checked(options, kTimeCheck));
  HWND preview = vvdrive::PreviewFrom(options, kPreviewButton);
  ASSERT_NE(preview, nullptr);
  PostMessageA(preview, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitGone(preview));

  // The same document keeps what it chose.
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(Checked(options, kSelectedRadio));
  EXPECT_TRUE(Checked(options, kRelationRadio));
  vvdrive::Press(options, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(options));

  // A document opened after it starts from the stored choices.
  vvdrive::Command(program_.Main(), vvdrive::kFileOpen);
  HWND open = program_.Dialog("Open");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(vvdrive::ChooseFile(open, second));
  for (const DWORD start = GetTickCount(); program_.ChildFrameCount() < 2 && GetTickCount() - start < 30000;)
    Sleep(100);
  ASSERT_EQ(program_.ChildFrameCount(), 2);
  vvdrive::Settle(program_.Main());
  vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
  options = program_.Dialog("Print");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(Checked(options, kEntireRadio)) << "the other document's area";
  EXPECT_TRUE(Checked(options, kFitRadio)) << "the other document's scale";
  EXPECT_FALSE(Checked(options, kTimeCheck)) << "the head's parts are the user's";
  vvdrive::Press(options, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(options));

  // Stored at exit: the head's parts as chosen, the area and the fit as they were.
  ASSERT_TRUE(program_.Close());
  EXPECT_EQ(vvapptest::ReadIni(Profile(), "PaperHead", "Time"), "0");
  EXPECT_EQ(vvapptest::ReadIni(Profile(), "PaperHead", "All"), "1");
  EXPECT_EQ(vvapptest::ReadIni(Profile(), "PaperHead", "Fit"), "1");
}

}  // namespace
