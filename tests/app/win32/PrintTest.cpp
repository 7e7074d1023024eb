// Printing through a real print system under Wine: the view prints a raster
// fitted with its paper head, a raster at true scale over two sheets, a vector
// drawing, and the shell's "#PRINT#"; each job lands as a PDF from the cups-pdf
// printer, and its pages, rendered by pdftoppm, hold ink where the document has
// it. The lines a drawing sends a PostScript printer as PostScript of its own
// ink the page as the driver's own polylines do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Helpers.h"
#include "tests/app/win32/DocViewFixture.h"
#include "tests/framework/win32/PdfPrinter.h"
#include "tests/support/DxfFile.h"
#include "tests/support/SlowInputs.h"
#include "vector/DwgPostScript.h"
#include "vector/ToolkitSession.h"

namespace {

// A 24-bit BMP at dpi whose pixels are black inside the given rectangles
// (fractions of its size, from the top left) and white elsewhere.
struct Block {
  double x0, y0, x1, y1;
};
std::string WriteBlocksBmp(const char* name, int w, int h, int dpi, const std::vector<Block>& blocks) {
  const int row = (w * 3 + 3) / 4 * 4;
  const uint32_t ppm = (uint32_t)(dpi * 10000 / 254);
  std::vector<uint8_t> f;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back((uint8_t)(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  for (uint32_t v : {54u + row * h, 0u, 54u, 40u, (uint32_t)w, (uint32_t)h}) le(v, 4);
  le(1, 2);
  le(24, 2);
  for (uint32_t v : {0u, (uint32_t)(row * h), ppm, ppm, 0u, 0u}) le(v, 4);
  for (int y = h - 1; y >= 0; --y) {  // bottom-up rows
    for (int x = 0; x < w; ++x) {
      bool black = false;
      for (const Block& b : blocks) black = black || (x >= b.x0 * w && x < b.x1 * w && y >= b.y0 * h && y < b.y1 * h);
      for (int c = 0; c < 3; ++c) f.push_back(black ? 0 : 0xFF);
    }
    for (int pad = w * 3; pad < row; ++pad) f.push_back(0);
  }
  const std::string path = vvtest::TempDir() + name + std::to_string(GetCurrentProcessId()) + ".bmp";
  FILE* out = fopen(path.c_str(), "wb");
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  return path;
}

// The default printer's printable size in millimetres.
bool PrinterSizeMm(int* w, int* h) {
  char name[256] = "";
  DWORD size = sizeof name;
  if (!GetDefaultPrinterA(name, &size)) return false;
  HDC ic = CreateICA(nullptr, name, nullptr, nullptr);
  if (!ic) return false;
  *w = GetDeviceCaps(ic, HORZSIZE);
  *h = GetDeviceCaps(ic, VERTSIZE);
  DeleteDC(ic);
  return *w > 0 && *h > 0;
}

class PrintTest : public DocViewFixture {
 protected:
  void SetUp() override {
    const std::string reason = vvtest::PdfPrinterSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  void HeadOff() {
    m_view->LoadPrintSettingsOnce();
    m_view->m_print.nUse = 0;
  }
  // A raster one and a half sheets wide and half a sheet high at 50 dpi, with black stripes at
  // both ends, to be printed whole at true scale without a head: two sheets.
  void OpenRasterOverTwoSheets(const char* name) {
    int wMm = 0, hMm = 0;
    ASSERT_TRUE(PrinterSizeMm(&wMm, &hMm));
    const int w = (int)(1.5 * wMm / 25.4 * 50), h = (int)(0.5 * hMm / 25.4 * 50);
    OpenDrawing(new CTestDocApp(900, 700),
                WriteBlocksBmp(name, w, h, 50, {{0.0, 0.0, 0.1, 1.0}, {0.9, 0.0, 1.0, 1.0}}));
    HeadOff();
    CViewPrintSettings& p = m_view->m_print;
    p.nFit = 0;
    p.nAll = 1;
    p.dScale1 = p.dScale2 = 1.0;
  }
  // Prints with the view's settings and renders the job's pages.
  // The open document's title up to its extension, which cups-pdf begins the name of its job's
  // file with (the rest of the name it makes as it likes: "a.dxf" may come out as "a-job_7.pdf").
  std::string Title() const {
    const std::string title = m_doc ? std::string(m_doc->GetTitle()) : std::string();
    return title.substr(0, title.find('.'));
  }
  // The new PDFs whose name begins with the title: the other lanes' print jobs are not ours.
  static std::set<std::string> NewPdfsOf(const std::set<std::string>& before, const std::string& title) {
    std::set<std::string> ours;
    for (const std::string& n : vvtest::ListPdfs())
      if (!before.count(n) && n.compare(0, title.size(), title) == 0) ours.insert(n);
    return ours;
  }
  std::vector<vvtest::GreyPage> PrintAndRender(const std::function<void()>& print) {
    const std::set<std::string> before = vvtest::ListPdfs();
    const std::string title = Title();
    print();
    const std::string pdf = vvtest::WaitForPdfTitled(before, title);
    EXPECT_FALSE(pdf.empty()) << "no PDF appeared in " << vvtest::PdfDirUnix();
    if (pdf.empty()) return {};
    std::vector<vvtest::GreyPage> pages = vvtest::RenderPdf(pdf, 40);
    EXPECT_FALSE(pages.empty()) << "pdftoppm gave no page of " << pdf;
    DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + pdf).c_str());
    return pages;
  }
};

TEST_F(PrintTest, RasterFittedWithPaperHead) {
  // Landscape, black in its lower right quarter.
  OpenDrawing(new CTestDocApp(900, 700), WriteBlocksBmp("vvprfit", 400, 300, 100, {{0.5, 0.5, 1.0, 1.0}}));
  m_view->LoadPrintSettingsOnce();
  CViewPrintSettings& p = m_view->m_print;
  p.nFit = 1;
  p.nAll = 1;
  p.nUse = 1;
  p.nFileName = 1;
  p.nScale = p.nTime = p.nText = 0;
  const CRect shown = m_view->GetZoomRect();
  const auto pages = PrintAndRender([&] { m_view->DirectPrint(FALSE); });
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(1, m_view->GetPrintTiling().PageCount());
  const vvtest::GreyPage& page = pages[0];
  // Fitted across the portrait page and centred down it: the quarter lies right
  // of the middle, just below the centre line; the upper left quarter is white.
  const double hw = 0.75 * page.width / page.height / 2;  // half the image's height, in page heights
  EXPECT_GT(page.InkShare(0.6, 0.5 + 0.2 * hw, 0.9, 0.5 + 0.8 * hw), 0.9);
  EXPECT_LT(page.InkShare(0.1, 0.5 - 0.8 * hw, 0.4, 0.5 - 0.2 * hw), 0.02);
  // The paper head: framed text at the top left, nothing like it at the top
  // right.
  EXPECT_GT(page.InkShare(0.0, 0.0, 0.5, 0.06), 0.01);
  EXPECT_LT(page.InkShare(0.7, 0.0, 1.0, 0.06), 0.001);
  // The view shows what it showed before.
  EXPECT_TRUE(shown == m_view->GetZoomRect());
}

TEST_F(PrintTest, RasterAtTrueScaleOverTwoSheets) {
  OpenRasterOverTwoSheets("vvprtrue");
  ASSERT_FALSE(HasFatalFailure());
  const auto pages = PrintAndRender([&] { m_view->DirectPrint(FALSE); });
  EXPECT_EQ(2, m_view->GetPrintTiling().nColumns);
  EXPECT_EQ(1, m_view->GetPrintTiling().nRows);
  ASSERT_EQ(2u, pages.size());
  // Sheet 1 holds the image's first two thirds: the left stripe at 0 .. 0.15 of
  // its width.
  EXPECT_GT(pages[0].InkShare(0.02, 0.1, 0.12, 0.4), 0.9);
  EXPECT_LT(pages[0].InkShare(0.2, 0.1, 0.9, 0.4), 0.02);
  // Sheet 2 the last third: the right stripe at 0.35 .. 0.5 of its width, white
  // after it.
  EXPECT_GT(pages[1].InkShare(0.37, 0.1, 0.48, 0.4), 0.9);
  EXPECT_LT(pages[1].InkShare(0.55, 0.1, 0.95, 0.9), 0.02);
  // Nothing below the image's half sheet.
  EXPECT_LT(pages[0].InkShare(0.02, 0.55, 0.95, 0.95), 0.02);
}

// The main frame's messages, watched for the close of a document: whether a job's abort dialog
// stood when it came.
WNDPROC g_frameProc = nullptr;
bool g_closeCame = false, g_closeCameWhilePrinting = false;
LRESULT CALLBACK CloseWatchingFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == ID_FILE_CLOSE && !g_closeCame) {
    g_closeCame = true;
    HWND abortDialog = FindWindowA(nullptr, "Printing");
    DWORD process = 0;
    if (abortDialog) GetWindowThreadProcessId(abortDialog, &process);
    g_closeCameWhilePrinting = abortDialog && process == GetCurrentProcessId();
  }
  return CallWindowProcA(g_frameProc, hwnd, msg, wParam, lParam);
}

// A close that another program asks for while a document prints (the job's loop hands it in
// between two pages) waits until the job is over and then closes the document: the job prints
// both pages whole. Carried out there, it took the document and its view from under the job.
TEST_F(PrintTest, CloseThatComesBetweenPagesWaitsForTheJob) {
  OpenRasterOverTwoSheets("vvprclose");
  ASSERT_FALSE(HasFatalFailure());
  HWND frame = AfxGetMainWnd()->m_hWnd;
  g_closeCame = g_closeCameWhilePrinting = false;
  g_frameProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CloseWatchingFrameProc)));
  // Nothing reads the queue before the job's loop after its first page.
  PostMessageA(frame, WM_COMMAND, ID_FILE_CLOSE, 0);
  const std::string path = m_drawing;
  const auto pages = PrintAndRender([&] { m_view->DirectPrint(FALSE); });
  EXPECT_TRUE(g_closeCameWhilePrinting) << "the close did not come inside the job";
  EXPECT_EQ(2u, pages.size());
  EXPECT_TRUE(vvtest::PumpUntil([&] { return FindOpenDocument(path.c_str()) == nullptr; }, 5000))
      << "the close never ran";
  SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
  m_doc = nullptr;
  m_view = nullptr;
}

TEST_F(PrintTest, ShellPrintCommandPrintsWithTheHeadItAsks) {
  const std::string path = WriteBlocksBmp("vvprdde", 300, 400, 100, {{0.4, 0.4, 0.6, 0.6}});
  OpenDrawing(new CTestDocApp(900, 700), path);
  // Mode 1 with the file name only.
  const std::string command = "#PRINT#|" + path + ";1;0;1;0;0";
  const auto pages = PrintAndRender([&] {
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    EXPECT_TRUE(m_app->OnDDECommand(text.data()));
  });
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(1, m_view->m_print.nUse);
  EXPECT_EQ(1, m_view->m_print.nFileName);
  EXPECT_EQ(0, m_view->m_print.nTime);
  EXPECT_GT(pages[0].InkShare(0.45, 0.45, 0.55, 0.55), 0.9);
  EXPECT_GT(pages[0].InkShare(0.0, 0.0, 0.5, 0.05), 0.01);
  // A path of no open document prints nothing and is still taken.
  const std::set<std::string> before = vvtest::ListPdfs();
  char other[] = "#PRINT#|C:\\no\\such.tif;1;1;1;1;0";
  EXPECT_TRUE(m_app->OnDDECommand(other));
  vvtest::Pump(3000);
  EXPECT_EQ(NewPdfsOf(before, Title()), std::set<std::string>());
  EXPECT_EQ(NewPdfsOf(before, "such"), std::set<std::string>());
}

// The print options dialog as File/Print opens it: the head's parts follow "Use
// paper head", and a head with none of its parts checked is stored as no head;
// OK prints.
HWND g_options = nullptr;
int g_step = 0;
bool g_partsFollowed = false;

void CALLBACK OptionsTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  char caption[64] = "";
  if (active) GetWindowTextA(active, caption, sizeof caption);
  if (!active || std::string(caption) != "Print" || !GetDlgItem(active, IDC_DOPRINT_USEHEAD)) return;
  g_options = active;
  auto item = [active](int id) { return GetDlgItem(active, id); };
  switch (g_step++) {
    case 0:
      SendMessageA(item(IDC_DOPRINT_USEHEAD), BM_CLICK, 0, 0);
      break;
    case 1:
      g_partsFollowed = !IsWindowEnabled(item(IDC_DOPRINT_FILENAME)) && !IsWindowEnabled(item(IDC_DOPRINT_TEXT));
      SendMessageA(item(IDC_DOPRINT_USEHEAD), BM_CLICK, 0, 0);
      break;
    case 2:
      g_partsFollowed = g_partsFollowed && IsWindowEnabled(item(IDC_DOPRINT_FILENAME));
      for (int id : {IDC_DOPRINT_FILENAME, IDC_DOPRINT_SCALEINFO, IDC_DOPRINT_TIME, IDC_DOPRINT_OPTTEXT})
        SendMessageA(item(id), BM_SETCHECK, BST_UNCHECKED, 0);
      PostMessageA(active, WM_COMMAND, IDOK, 0);
      break;
    default:
      break;
  }
}

// Without a printer, the options dialog's OK and its Preview button say so with the framework's
// message, instead of ending without a word (and showing no preview). Where the prefix has a
// default printer, the system is told of none for the test (the user's "Device" value, put back
// after it).
class NoPrinterTest : public DocViewFixture {
 protected:
  void SetUp() override {
    std::string still;
    ASSERT_TRUE(m_noPrinter.Set(&still)) << "the default printer cannot be set aside (" << still << ")";
    OpenDrawing(new CTestDocApp(900, 700), WriteBlocksBmp("vvnoprinter", 300, 400, 100, {{0.4, 0.4, 0.6, 0.6}}));
  }
  void TearDown() override {
    DocViewFixture::TearDown();
    m_noPrinter.Restore();
  }
  vvtest::DefaultPrinterSetAside m_noPrinter;
};

int g_optionsButton = IDOK;
void CALLBACK PressInOptions(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  char caption[64] = "";
  if (active) GetWindowTextA(active, caption, sizeof caption);
  if (!active || std::string(caption) != "Print" || !GetDlgItem(active, IDC_DOPRINT_USEHEAD)) return;
  ++g_step;
  PostMessageA(active, WM_COMMAND, MAKEWPARAM(g_optionsButton, BN_CLICKED), (LPARAM)GetDlgItem(active, g_optionsButton));
}

TEST_F(NoPrinterTest, PrintAndPreviewSaySoWithTheFrameworksMessage) {
  for (int button : {IDOK, IDC_DOPRINT_PREVIEW}) {
    SCOPED_TRACE(button);
    vvtest::MessageBoxes::Get().texts.clear();
    g_optionsButton = button;
    g_step = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &PressInOptions);
    m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_step, 1) << "the print options dialog was not reached";
    EXPECT_EQ(vvtest::MessageBoxes::Get().texts, std::vector<std::string>{kNoPrinterMessage});
    // Nothing was left disabled or locked behind the message.
    EXPECT_TRUE(IsWindowEnabled(m_app->m_pMainWnd->m_hWnd));
  }
}

// The options dialog's "Properties..." opens the printer set-up as its own modal child: owned by
// the options dialog, which is disabled beneath it and active again after it, while the main
// window stays disabled throughout. Needs a printer the system knows (no print job is made).
class PrinterPropertiesTest : public DocViewFixture {
 protected:
  void SetUp() override {
    char name[256] = "";
    DWORD size = sizeof name;
    if (!GetDefaultPrinterA(name, &size)) GTEST_SKIP() << "no printer is installed";
    OpenDrawing(new CTestDocApp(900, 700), WriteBlocksBmp("vvprprops", 300, 400, 100, {{0.4, 0.4, 0.6, 0.6}}));
  }
};

struct PropertiesSeen {
  HWND options = nullptr, setup = nullptr, setupOwner = nullptr, activeAfter = nullptr;
  bool optionsEnabledUnder = true, mainEnabled = true;
} g_props;

void CALLBACK PropertiesTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  if (!active || !IsWindowVisible(active)) return;
  char caption[64] = "";
  GetWindowTextA(active, caption, sizeof caption);
  const bool options = std::string(caption) == "Print" && GetDlgItem(active, IDC_DOPRINT_USEHEAD);
  HWND main = AfxGetMainWnd()->m_hWnd;
  if (options && !g_props.options) {
    g_props.options = active;
    PostMessageA(active, WM_COMMAND, MAKEWPARAM(IDC_DOPRINT_PROPERTIES, BN_CLICKED),
                 (LPARAM)GetDlgItem(active, IDC_DOPRINT_PROPERTIES));
  } else if (!options && g_props.options && !g_props.setup && active != main) {
    g_props.setup = active;
    g_props.setupOwner = GetWindow(active, GW_OWNER);
    g_props.optionsEnabledUnder = IsWindowEnabled(g_props.options) != FALSE;
    g_props.mainEnabled = IsWindowEnabled(main) != FALSE;
    PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
  } else if (g_props.setup && !g_props.activeAfter && !IsWindow(g_props.setup)) {
    g_props.activeAfter = active;
    g_props.mainEnabled = g_props.mainEnabled || IsWindowEnabled(main);
    PostMessageA(g_props.options, WM_COMMAND, IDCANCEL, 0);
  }
}

TEST_F(PrinterPropertiesTest, SetUpDialogIsTheOptionsDialogsModalChild) {
  g_props = PropertiesSeen();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &PropertiesTimer);
  m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  KillTimer(nullptr, timer);
  ASSERT_NE(g_props.options, nullptr) << "the print options dialog was not reached";
  ASSERT_NE(g_props.setup, nullptr) << "Properties opened no dialog";
  EXPECT_EQ(g_props.setupOwner, g_props.options);
  EXPECT_FALSE(g_props.optionsEnabledUnder);
  EXPECT_FALSE(g_props.mainEnabled) << "the main window was usable while a modal dialog was open";
  EXPECT_EQ(g_props.activeAfter, g_props.options);
}

TEST_F(PrintTest, OptionsDialogStoresAHeadWithoutPartsAsNoHeadAndPrints) {
  OpenDrawing(new CTestDocApp(900, 700), WriteBlocksBmp("vvpropt", 300, 400, 100, {{0.4, 0.4, 0.6, 0.6}}));
  m_view->LoadPrintSettingsOnce();
  m_view->m_print.nUse = 1;
  g_step = 0;
  g_partsFollowed = false;
  const auto pages = PrintAndRender([&] {
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &OptionsTimer);
    m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    KillTimer(nullptr, timer);
  });
  EXPECT_GE(g_step, 3) << "the print options dialog was not reached";
  EXPECT_TRUE(g_partsFollowed);
  EXPECT_EQ(0, m_view->m_print.nUse);
  EXPECT_EQ(0, GetVLRApp()->m_pConfig->m_nHeadUse);
  ASSERT_EQ(1u, pages.size());
  EXPECT_GT(pages[0].InkShare(0.45, 0.45, 0.55, 0.55), 0.9);
  EXPECT_LT(pages[0].InkShare(0.0, 0.0, 1.0, 0.05), 0.001);
}

// The options dialog's preview button: the preview window opens over the
// program with the page the print would give, the view's zoom waits for it to
// close, and nothing reaches the printer.
void CALLBACK PreviewButtonTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  char caption[64] = "";
  if (active) GetWindowTextA(active, caption, sizeof caption);
  if (!active || std::string(caption) != "Print" || !GetDlgItem(active, IDC_DOPRINT_PREVIEW)) return;
  ++g_step;
  SendMessageA(GetDlgItem(active, IDC_DOPRINT_PREVIEW), BM_CLICK, 0, 0);
}

// A page record played into a page 200 pixels wide, as grey levels.
vvtest::GreyPage RecordToGreyPage(HENHMETAFILE record) {
  vvtest::GreyPage page;
  ENHMETAHEADER header;
  if (!record || !GetEnhMetaFileHeader(record, sizeof header, &header)) return page;
  page.width = 200;
  page.height = (int)((long long)page.width * (header.rclFrame.bottom - header.rclFrame.top) /
                      (header.rclFrame.right - header.rclFrame.left));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, page.width, page.height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all = {0, 0, page.width, page.height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PlayEnhMetaFile(mem, record, &all);
  page.pixels.resize((size_t)page.width * page.height);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      page.pixels[(size_t)y * page.width + x] = (unsigned char)((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3);
    }
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  return page;
}

TEST_F(PrintTest, OptionsPreviewButtonShowsThePageAndPrintsNothing) {
  // Portrait, black in its middle.
  OpenDrawing(new CTestDocApp(900, 700), WriteBlocksBmp("vvprprev", 300, 400, 100, {{0.4, 0.4, 0.6, 0.6}}));
  HeadOff();
  m_view->m_print.nFit = 1;
  m_view->m_print.nAll = 1;
  const CRect shown = m_view->GetZoomRect();
  const std::set<std::string> before = vvtest::ListPdfs();
  g_step = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &PreviewButtonTimer);
  m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(1, g_step) << "the print options dialog was not reached";
  HWND window = FindWindowA(nullptr, "Print preview");
  ASSERT_NE(nullptr, window);
  CPreviewView* preview = static_cast<CPreviewView*>(CWnd::FromHandlePermanent(window));
  ASSERT_NE(nullptr, preview);
  EXPECT_EQ(1u, preview->GetPageCount());
  const vvtest::GreyPage page = RecordToGreyPage(preview->GetPageRecord());
  ASSERT_GT(page.height, 0);
  EXPECT_GT(page.InkShare(0.47, 0.47, 0.53, 0.53), 0.9);
  EXPECT_LT(page.InkShare(0.05, 0.05, 0.3, 0.3), 0.02);
  SendMessageA(window, WM_CLOSE, 0, 0);
  vvtest::Pump(50);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(shown == m_view->GetZoomRect());
  vvtest::Pump(2000);
  EXPECT_EQ(before, vvtest::ListPdfs());
}

// A drawing: the two diagonals of its 100 x 100 units of extents.
std::string WriteCrossDxf() {
  const std::string path = vvtest::TempDir() + "vvprdxf" + std::to_string(GetCurrentProcessId()) + ".dxf";
  vvtest::DxfFile f(path);
  f.HeaderR12(100.0, 100.0).EndSection();
  f.Section("ENTITIES").Line(0.0, 0.0, 100.0, 100.0).Line(0.0, 100.0, 100.0, 0.0).EndSection();
  f.Close();
  return path;
}

class VectorPrintApp : public CTestDocApp {
 public:
  VectorPrintApp() : CTestDocApp(900, 700) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(GetModuleHandleA(nullptr))) return FALSE;
    return CTestDocApp::InitInstance();
  }
};

TEST_F(PrintTest, VectorDrawingFitted) {
  OpenDrawing(new VectorPrintApp, WriteCrossDxf());
  HeadOff();
  m_view->m_print.nFit = 1;
  m_view->m_print.nAll = 1;
  const auto pages = PrintAndRender([&] { m_view->DirectPrint(FALSE); });
  ASSERT_EQ(1u, pages.size());
  const vvtest::GreyPage& page = pages[0];
  // The diagonals cross at the page's centre: ink there, and along the way to
  // the corners of the square the drawing fills across the page; none in the
  // page's top and bottom bands.
  const int kAnyInk = 250;
  const double across = (double)page.width / page.height;
  EXPECT_GT(page.InkShare(0.47, 0.5 - 0.03 * across, 0.53, 0.5 + 0.03 * across, kAnyInk), 0.02);
  EXPECT_GT(page.InkShare(0.2, 0.5 - 0.3 * across, 0.3, 0.5 - 0.2 * across, kAnyInk), 0.005);
  EXPECT_LT(page.InkShare(0.0, 0.0, 1.0, 0.1, kAnyInk), 0.001);
  EXPECT_LT(page.InkShare(0.0, 0.9, 1.0, 1.0, kAnyInk), 0.001);
}

// A survey trace: one polyline of `count` vertices zigzagging over rows of a thousand.
std::string WriteTraceDxf(int count) {
  const std::string path = vvtest::TempDir() + "vvprtrace" + std::to_string(GetCurrentProcessId()) + ".dxf";
  vvtest::DxfFile f(path);
  f.Section("ENTITIES").g(0, "LWPOLYLINE").g(8, "0").g(90, count).g(70, 0);
  for (int i = 0; i < count; ++i) f.g(10, double(i % 1000)).g(20, double((i / 1000) * 2 + i % 2));
  f.EndSection().g(0, "EOF");
  f.Close();
  return path;
}

// One solid hatch: a plate of 100 x 100 round holes (the benchmarks' input of that name).
std::string WritePlateDxf() {
  for (const vvtest::SlowInput& input : vvtest::SlowInputs())
    if (input.name == "plate_100_style0.dxf") return vvtest::WriteSlowInput(input, vvtest::TempDir());
  return "";
}

// The printing box's page line as the job set it, in order: a hook on the thread's sent messages
// sees each text as it is set, while the page is drawn. Once the page's share reaches
// g_cancelAt (0: never) the hook presses Cancel, as the user would.
std::vector<std::string> g_pageLines;
int g_cancelAt = 0;

// The share a page line shows ("Page 1 of 1: 35%"), -1 for none.
int PageShare(const std::string& line) {
  int page = 0, pages = 0, percent = -1;
  return std::sscanf(line.c_str(), "Page %d of %d: %d%%", &page, &pages, &percent) == 3 ? percent : -1;
}

LRESULT CALLBACK PageLineHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && m->message == WM_SETTEXT && m->lParam && GetDlgCtrlID(m->hwnd) == 100) {
    const HWND box = GetParent(m->hwnd);
    char title[32] = "";
    if (box) GetWindowTextA(box, title, sizeof title);
    if (std::string(title) == "Printing") {
      g_pageLines.push_back(reinterpret_cast<const char*>(m->lParam));
      if (g_cancelAt > 0 && PageShare(g_pageLines.back()) >= g_cancelAt) {
        g_cancelAt = 0;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A page of one large entity (a survey trace of 300,000 vertices, a plate of 10,000 holes filled
// in bands) shows its share in the printing box as the entity is drawn, in steps up to its end:
// it stood at "Page 1 of 1" until the page was over. The page is printed whole, and nothing is
// said. Cancelled amid the plate's bands, the page is drawn in part and the job is thrown away
// and told as such, never printed.
struct OneEntityPage {
  const char* what;
  std::string (*write)();
  int cancelAt;
  int leastShares;  // distinct shares the page line shows
  int highest;      // the share it reaches at least
};

class OneEntityPrintTest : public PrintTest, public ::testing::WithParamInterface<OneEntityPage> {};

TEST_P(OneEntityPrintTest, ThePrintingBoxShowsTheShareMoveWithinTheEntity) {
  const OneEntityPage& c = GetParam();
  const std::string path = c.write();
  ASSERT_FALSE(path.empty());
  OpenDrawing(new VectorPrintApp, path);
  HeadOff();
  m_view->m_print.nFit = 1;
  m_view->m_print.nAll = 1;
  vvtest::MessageBoxes::Get().texts.clear();
  g_pageLines.clear();
  g_cancelAt = c.cancelAt;
  const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &PageLineHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  std::vector<vvtest::GreyPage> pages;
  if (c.cancelAt)
    m_view->DirectPrint(FALSE);
  else
    pages = PrintAndRender([&] { m_view->DirectPrint(FALSE); });
  UnhookWindowsHookEx(hook);
  std::set<int> shares;
  std::string seen;
  for (const std::string& line : g_pageLines) {
    seen += " [" + line + "]";
    const int share = PageShare(line);
    if (share < 0) continue;
    EXPECT_TRUE(shares.empty() || share > *shares.rbegin()) << "the share went back:" << seen;
    shares.insert(share);
  }
  EXPECT_GE(int(shares.size()), c.leastShares) << "the page line showed" << seen;
  EXPECT_GE(shares.empty() ? -1 : *shares.rbegin(), c.highest) << seen;
  const std::vector<std::string>& told = vvtest::MessageBoxes::Get().texts;
  if (c.cancelAt) {
    ASSERT_EQ(told.size(), 1u) << "the cancelled job was not told";
    EXPECT_NE(told[0].find("was cancelled: nothing of it was printed"), std::string::npos) << told[0];
  } else {
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_TRUE(told.empty()) << told.front();
  }
}

const OneEntityPage kOneEntityPages[] = {
    {"trace", [] { return WriteTraceDxf(300000); }, 0, 10, 90},
    // The toolkit's part of the fill ends at 35%; the rest is the printer's bands'.
    {"plate", WritePlateDxf, 0, 8, 60},
    {"plate_cancelled_amid_its_bands", WritePlateDxf, 40, 3, 40},
};

INSTANTIATE_TEST_SUITE_P(Pages, OneEntityPrintTest, ::testing::ValuesIn(kOneEntityPages),
                         [](const ::testing::TestParamInfo<OneEntityPage>& info) { return std::string(info.param.what); });

// Polylines of the kinds a drawing's pass gives a printer: rays of a star, a
// circle of short steps, a staircase of one-unit steps, a run that turns back on
// itself and a segment of no length; in device units of a 300 dpi page.
struct TestPolylines {
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  void Add(std::vector<POINT> run) {
    points.insert(points.end(), run.begin(), run.end());
    counts.push_back((DWORD)run.size());
  }
};

TestPolylines LinesOfAPass(int cx, int cy) {
  TestPolylines lines;
  for (int i = 0; i < 36; ++i) {
    const double a = i * 3.14159265358979 / 18;
    lines.Add({{cx, cy}, {cx + (LONG)(300 * cos(a)), cy + (LONG)(300 * sin(a))}});
  }
  std::vector<POINT> circle;
  for (int i = 0; i <= 200; ++i) {
    const double a = i * 3.14159265358979 / 100;
    circle.push_back({cx + (LONG)lround(180 * cos(a)), cy + (LONG)lround(180 * sin(a))});
  }
  lines.Add(circle);
  std::vector<POINT> stairs;
  for (int i = 0; i < 120; ++i) {
    stairs.push_back({cx - 350 + i, cy + 350 + i});
    stairs.push_back({cx - 350 + i + 1, cy + 350 + i});
  }
  lines.Add(stairs);
  lines.Add({{cx + 350, cy - 350}, {cx + 200, cy - 350}, {cx + 350, cy - 350}, {cx + 350, cy - 200}});
  lines.Add({{cx - 250, cy - 300}, {cx - 250, cy - 300}});
  return lines;
}

TEST(PostScriptLines, InkThePageAsTheDriversOwnPolylines) {
  const std::string reason = vvtest::PdfPrinterSkipReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
  ASSERT_TRUE(dc != nullptr);
  const std::set<std::string> before = vvtest::ListPdfs();
  const std::string job = vvtest::LaneJobName("vvPostScriptLines");
  DOCINFOA doc = {sizeof doc, job.c_str(), nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  // The same lines on two pages, by GDI and then as our PostScript, with logical
  // units moved from the device's and a clip that cuts through them.
  struct PenCase {
    int width;
    COLORREF colour;
  };
  const PenCase pens[] = {{0, RGB(0, 0, 0)}, {2, RGB(200, 30, 30)}, {9, RGB(30, 30, 200)}, {25, RGB(90, 90, 90)}};
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    SetViewportOrgEx(dc, 31, -17, nullptr);
    HRGN clip = CreateRectRgn(400, 300, 2300, 3000);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    POINT offset = {0, 0};
    if (page == 1) {
      ASSERT_TRUE(DwgPostScriptTarget(dc, &offset));
      EXPECT_EQ(31, offset.x);
      EXPECT_EQ(-17, offset.y);
    }
    for (int i = 0; i < 4; ++i) {
      HPEN pen = CreatePen(PS_SOLID, pens[i].width, pens[i].colour);
      HGDIOBJ old = SelectObject(dc, pen);
      const TestPolylines lines = LinesOfAPass(500 + 1200 * (i % 2), 600 + 1500 * (i / 2));
      if (page == 0)
        PolyPolyline(dc, lines.points.data(), lines.counts.data(), (DWORD)lines.counts.size());
      else
        EXPECT_TRUE(DwgStrokePostScript(dc, lines.points.data(), lines.counts.data(), lines.counts.size(), offset,
                                        i == 0));
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::string pdf = vvtest::WaitForPdfTitled(before, job);
  ASSERT_FALSE(pdf.empty()) << "no PDF appeared in " << vvtest::PdfDirUnix();
  const std::vector<vvtest::GreyPage> pages = vvtest::RenderPdf(pdf, 300);
  DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + pdf).c_str());
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(pages[0].width, pages[1].width);
  ASSERT_EQ(pages[0].height, pages[1].height);
  size_t ink = 0, differ = 0;
  for (size_t i = 0; i < pages[0].pixels.size(); ++i) {
    if (pages[0].pixels[i] < 250) ++ink;
    if (std::abs(pages[0].pixels[i] - pages[1].pixels[i]) > 24) ++differ;
  }
  EXPECT_GT(ink, 100000u);
  EXPECT_LE(differ, ink / 2000) << differ << " of " << ink << " inked pixels differ";
  // The clip holds: no ink left of it or above it.
  EXPECT_LT(pages[1].InkShare(0.0, 0.0, 0.155, 1.0, 250), 0.0001);
  EXPECT_LT(pages[1].InkShare(0.0, 0.0, 1.0, 0.08, 250), 0.0001);
}

TEST(PostScriptLines, OnlyAPostScriptPrinterWithUnscaledUnitsTakesThem) {
  const std::string reason = vvtest::PdfPrinterSkipReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  HDC printer = CreateDCA(nullptr, "PDF", nullptr, nullptr);
  ASSERT_TRUE(printer != nullptr);
  POINT offset = {0, 0};
  SetWindowOrgEx(printer, 5, 6, nullptr);
  EXPECT_TRUE(DwgPostScriptTarget(printer, &offset));
  EXPECT_EQ(-5, offset.x);
  EXPECT_EQ(-6, offset.y);
  // Scaled units would need scaled pens and steps: GDI draws them.
  SetMapMode(printer, MM_LOMETRIC);
  EXPECT_FALSE(DwgPostScriptTarget(printer, &offset));
  SetMapMode(printer, MM_TEXT);
  SetGraphicsMode(printer, GM_ADVANCED);
  EXPECT_FALSE(DwgPostScriptTarget(printer, &offset));
  // A record made for the printer is shown on the screen.
  SetGraphicsMode(printer, GM_COMPATIBLE);
  HDC record = CreateEnhMetaFileA(printer, nullptr, nullptr, nullptr);
  ASSERT_TRUE(record != nullptr);
  EXPECT_FALSE(DwgPostScriptTarget(record, &offset));
  DeleteEnhMetaFile(CloseEnhMetaFile(record));
  DeleteDC(printer);
  // A print preview draws on the screen.
  HDC screen = GetDC(nullptr);
  EXPECT_FALSE(DwgPostScriptTarget(screen, &offset));
  ReleaseDC(nullptr, screen);
}

}  // namespace
