// The status bar's progress while a drawing that takes a while opens and paints: the program
// reads and draws without giving its message loop a turn, so the bar must be painted as it moves,
// not once everything is over.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Helpers.h"
#include "MainFrm.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "zeri8v98.h"
#include "tests/app/win32/DocAppFixture.h"
#include "toolkit/core/state.h"
#include "toolkit/display/regen.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

class DrawingApp : public CTestDocApp {
 public:
  DrawingApp() : CTestDocApp(900, 700) {}
  BOOL InitInstance() override {
    if (!vvtest::StartToolkit()) return FALSE;
    if (!CTestDocApp::InitInstance()) return FALSE;
    static_cast<CMainFrame*>(m_pMainWnd)->m_bProgressLive = TRUE;
    return TRUE;
  }
};

// A drawing of many long lines and texts, without extents in its header, so that opening it
// reads it and draws it for a noticeable time.
std::string WriteBusyDrawing(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  fprintf(f, "0\nSECTION\n2\nENTITIES\n");
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 8) % 100000) / 10.0;
  };
  for (int i = 0; i < 120000; ++i) {
    fprintf(f, "0\nLINE\n8\nL%d\n62\n%d\n10\n%.1f\n20\n%.1f\n11\n%.1f\n21\n%.1f\n", i % 9, 1 + i % 7, next(),
            next(), next(), next());
    if (i % 6 == 0)
      fprintf(f, "0\nTEXT\n8\nT\n10\n%.1f\n20\n%.1f\n40\n20\n1\nText %d\n", next(), next(), i);
  }
  fprintf(f, "0\nENDSEC\n0\nEOF\n");
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok ? path : "";
}

// The positions the progress bar showed each time it was painted.
std::multiset<int> g_painted;
WNDPROC g_progressProc = nullptr;

LRESULT CALLBACK CountingProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) g_painted.insert(int(CallWindowProcA(g_progressProc, hwnd, PBM_GETPOS, 0, 0)));
  return CallWindowProcA(g_progressProc, hwnd, msg, wParam, lParam);
}

TEST(OpenProgress, TheBarIsPaintedAsItMovesWhileADrawingOpensAndPaints) {
  const std::string path = WriteBusyDrawing(vvtest::TempDir() + "vv_busy_drawing.dxf");
  ASSERT_FALSE(path.empty());
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  HWND bar = static_cast<CMainFrame*>(app->m_pMainWnd)->m_wndProgress.m_hWnd;
  ASSERT_NE(bar, nullptr);
  g_progressProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProgressProc)));
  g_painted.clear();
  const DWORD start = GetTickCount();
  // The open and the first paint, with no turn of the message loop between them.
  CDocument* doc = app->OpenDocumentFile(path.c_str());
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  view->UpdateWindow();
  const DWORD took = GetTickCount() - start;
  const std::multiset<int> painted = g_painted;
  SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
  std::set<int> moving;
  for (int p : painted)
    if (p > 0 && p < 100) moving.insert(p);
  EXPECT_GE(moving.size(), 5u) << "the bar was painted at " << painted.size() << " positions in " << took
                               << " ms";
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
}

// Posts an Esc key press to the thread the first time the bar is painted inside the open in the
// phase asked for: while the file is read (the toolkit's load then reports its progress to the
// program), or while the drawing's passes run.
enum class EscPhase { kBeforeTheOpen, kWhileReading, kWhilePassesRun };
EscPhase g_escPhase = EscPhase::kBeforeTheOpen;
HWND g_escTarget = nullptr;
bool g_escPosted = false;
// Key messages pressed just before the Esc (message, key).
std::vector<std::pair<UINT, WPARAM>> g_keysBefore;

void PostEscAfterTheKeysBefore(HWND target) {
  for (const auto& key : g_keysBefore) PostMessageA(target, key.first, key.second, 0x00010001);
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
}

LRESULT CALLBACK EscPostingProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && g_escTarget && !g_escPosted && g_escPhase != EscPhase::kBeforeTheOpen) {
    const int pos = int(CallWindowProcA(g_progressProc, hwnd, PBM_GETPOS, 0, 0));
    const bool reading = tk_state && tk_state->progress;
    if (pos > 0 && pos < 100 && reading == (g_escPhase == EscPhase::kWhileReading)) {
      PostEscAfterTheKeysBefore(g_escTarget);
      g_escPosted = true;
    }
  }
  return CallWindowProcA(g_progressProc, hwnd, msg, wParam, lParam);
}

int DocumentCount(CWinApp* app) {
  int n = 0;
  POSITION tp = app->GetFirstDocTemplatePosition();
  while (tp) {
    CDocTemplate* t = app->GetNextDocTemplate(tp);
    for (POSITION dp = t->GetFirstDocPosition(); dp; t->GetNextDoc(dp)) ++n;
  }
  return n;
}

// Esc stops a drawing's open, pressed before it, while its file is read or while its passes run,
// and whatever keys were pressed before it (Shift, an arrow). Before the drawing has been read
// whole no document and no window stay, nothing is said (not by the quick viewer's road either)
// and the bar is hidden; once it has been read (its passes run) it is kept, fitted to what the
// pass had found of it, and its load note says that the open was stopped, with no box. Either
// way the Esc is used up, while the keys before it are still there, in their order. The next
// open of the same drawing goes as usual.
TEST(OpenProgress, EscStopsTheOpenOfADrawing) {
  const std::string path = WriteBusyDrawing(vvtest::TempDir() + "vv_busy_stopped.dxf");
  ASSERT_FALSE(path.empty());
  vvtest::MessageBoxes::Install();
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  auto* frame = static_cast<CMainFrame*>(app->m_pMainWnd);
  HWND bar = frame->m_wndProgress.m_hWnd;
  ASSERT_NE(bar, nullptr);
  const std::vector<std::pair<UINT, WPARAM>> none, shiftAndArrow = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, VK_RIGHT}};
  const struct {
    const char* when;
    EscPhase phase;
    const std::vector<std::pair<UINT, WPARAM>>& before;
  } cases[] = {{"Esc pressed before the open", EscPhase::kBeforeTheOpen, none},
               {"Esc pressed while the file is read", EscPhase::kWhileReading, none},
               {"Esc pressed while the passes run", EscPhase::kWhilePassesRun, none},
               {"Shift and an arrow, then Esc, before the open", EscPhase::kBeforeTheOpen, shiftAndArrow},
               {"Shift and an arrow, then Esc, while the file is read", EscPhase::kWhileReading, shiftAndArrow},
               {"Shift and an arrow, then Esc, while the passes run", EscPhase::kWhilePassesRun, shiftAndArrow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    g_escPosted = false;
    g_escPhase = c.phase;
    g_escTarget = frame->m_hWnd;
    g_keysBefore = c.before;
    g_progressProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EscPostingProgressProc)));
    if (c.phase == EscPhase::kBeforeTheOpen) PostEscAfterTheKeysBefore(frame->m_hWnd);
    CDocument* doc = app->OpenDocumentFile(path.c_str());
    // As the shell's and the command line's opens do with a file no document took.
    if (!doc) GetVLRApp()->open_in_quick_view(path.c_str());
    SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
    g_escTarget = nullptr;
    EXPECT_EQ(g_escPosted, c.phase != EscPhase::kBeforeTheOpen);
    const bool kept = c.phase == EscPhase::kWhilePassesRun;
    EXPECT_EQ(doc != nullptr, kept);
    EXPECT_EQ(DocumentCount(app), kept ? 1 : 0);
    EXPECT_EQ(GetWindow(frame->m_hWndMDIClient, GW_CHILD) != nullptr, kept);
    if (!kept) {
      EXPECT_FALSE(IsWindowVisible(bar));
    } else if (doc) {
      const CVLRDoc* drawing = static_cast<CVLRDoc*>(doc);
      ASSERT_TRUE(drawing->IsVector());
      EXPECT_TRUE(drawing->m_pDwg->WasMeasureStopped());
      EXPECT_NE(drawing->m_strLoadNote.Find("open was stopped"), -1) << (const char*)drawing->m_strLoadNote;
    }
    std::vector<std::pair<UINT, WPARAM>> left;
    MSG key;
    while (PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) left.emplace_back(key.message, key.wParam);
    EXPECT_EQ(left, c.before) << "keys were eaten, reordered or left behind";
    EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty())
        << vvtest::MessageBoxes::Get().texts.front();
    if (doc) doc->OnCloseDocument();
    vvtest::Pump(20);
  }
  CDocument* doc = app->OpenDocumentFile(path.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(static_cast<CVLRDoc*>(doc)->IsVector());
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty());
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
}

// An HP-GL plot of concentric filled wedges, each larger than the one before: each is weighed
// against the one before it and covers it, so that the conversion reads and weighs the whole
// file (about 1.5 MB) for the one wedge it keeps.
std::string WriteWedgesPlot(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  fputs("IN;SP1;PA200000,200000;", f);
  for (int i = 0; i < 100000; ++i) fprintf(f, "WG%d,0,360;", 10 + i);
  fputs("\n", f);
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok ? path : "";
}

// A scan of 30,000 x 40,000 pixels, coded TIFF G4 by the imaging library (libtiff's coder): its
// file is small and its decode long. Rows of text-like marks keep the coder and decoder busy.
std::string WriteLargeScan(const std::string& path) {
  const int w = 30000, h = 40000;
  const size_t stride = size_t((w + 31) / 32) * 4;
  std::vector<uint8_t> dib;
  try {
    dib.assign(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + stride * size_t(h), 0);
  } catch (const std::bad_alloc&) {
    return "";
  }
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  head->biSize = sizeof(BITMAPINFOHEADER);
  head->biWidth = w;
  head->biHeight = h;
  head->biPlanes = 1;
  head->biBitCount = 1;
  head->biClrUsed = 2;
  auto* colours = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof(BITMAPINFOHEADER));
  colours[1] = RGBQUAD{255, 255, 255, 0};  // set bits paper, clear ones ink (index 0 black)
  uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bits + size_t(y) * stride;
    std::fill(row, row + stride, 0xFF);
    if (y % 40 < 12)
      for (int x = 200; x + 16 < w; x += 24) row[x / 8] = uint8_t(0xC3 ^ (y * 7 + x) % 251);
    row[0] = 0;
    row[stride - 8] = 0;
  }
  const int32_t image = ImgFromPackedDib(dib.data());
  if (image < 0) return "";
  const int32_t saved = ImgSaveFile(image, path.c_str(), 10);
  ImgFree(image);
  return saved >= 0 ? path : "";
}

// What the conversion of a plot or the decode of a picture shows and answers while it runs: the
// bar's positions painted, and the requests another thread sends the main window, answered while
// the bar stood between its ends. Once the bar has moved and a request was answered, that thread
// presses Esc, as the user would (the bar's position then is kept). Where the step watched is
// the read of a drawing's picture (reading set), the requests counted are those answered while
// the status bar says the picture is read, and the first of them brings the Esc.
struct ConversionWatch {
  std::vector<int> painted;
  int answeredDuring = 0;
  const char* reading = nullptr;
  HWND status = nullptr;
  int answeredReading = 0;
  int escAt = -1;
  HWND frame = nullptr, bar = nullptr;
  WNDPROC frameProc = nullptr;
  bool wantEsc = true;
  volatile LONG pressEsc = 0;
} g_conversion;
constexpr WPARAM kRequestMark = 0x5A17;

int BarPosition() { return int(CallWindowProcA(g_progressProc, g_conversion.bar, PBM_GETPOS, 0, 0)); }

void PostEscOnceTheConversionShows() {
  ConversionWatch& w = g_conversion;
  if (!w.wantEsc || w.escAt >= 0) return;
  if (w.reading) {
    if (w.answeredReading == 0) return;
    w.escAt = BarPosition();
    InterlockedExchange(&w.pressEsc, 1);
    return;
  }
  if (w.answeredDuring == 0) return;
  std::set<int> moving;
  for (int p : w.painted)
    if (p > 0 && p < 100) moving.insert(p);
  const int now = BarPosition();
  if (moving.size() < 2 || now <= 0 || now > 50) return;
  w.escAt = now;
  InterlockedExchange(&w.pressEsc, 1);
}

LRESULT CALLBACK WatchingProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    g_conversion.painted.push_back(int(CallWindowProcA(g_progressProc, hwnd, PBM_GETPOS, 0, 0)));
    PostEscOnceTheConversionShows();
  }
  return CallWindowProcA(g_progressProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK WatchingFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NULL && wParam == kRequestMark) {
    const int pos = BarPosition();
    if (pos > 0 && pos < 100) ++g_conversion.answeredDuring;
    char text[512] = "";
    if (g_conversion.reading && g_conversion.status) GetWindowTextA(g_conversion.status, text, sizeof text);
    if (g_conversion.reading && std::strncmp(text, g_conversion.reading, std::strlen(g_conversion.reading)) == 0)
      ++g_conversion.answeredReading;
    PostEscOnceTheConversionShows();
    return 0;
  }
  return CallWindowProcA(g_conversion.frameProc, hwnd, msg, wParam, lParam);
}

// Another program's requests to the main window, every few milliseconds until told to stop.
struct Requester {
  HWND window;
  volatile LONG stop = 0;
  static DWORD WINAPI Run(LPVOID self) {
    auto* r = static_cast<Requester*>(self);
    bool pressed = false;
    while (!InterlockedCompareExchange(&r->stop, 0, 0)) {
      DWORD_PTR result;
      // Once Esc is pressed the requests stop: what follows is the stop's alone.
      if (!pressed) SendMessageTimeoutA(r->window, WM_NULL, kRequestMark, 0, SMTO_NORMAL, 600000, &result);
      if (!pressed && InterlockedExchange(&g_conversion.pressEsc, 0)) {
        PostMessageA(r->window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        pressed = true;
      }
      Sleep(5);
    }
    return 0;
  }
};

// A drawing of the large scan placed as an IMAGE, with a line over it: its open reads the picture
// for its first view.
std::string WriteSheetOverLargeScan(const std::string& path) {
  const std::string scan = WriteLargeScan(path + ".tif");
  if (scan.empty()) return "";
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  const int w = 30000, h = 40000;
  fprintf(f,
          "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n"
          "9\n$EXTMAX\n10\n%d\n20\n%d\n30\n0.0\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n"
          "0\nCLASS\n1\nIMAGE\n2\nAcDbRasterImage\n3\nVellview test\n90\n127\n280\n0\n281\n1\n"
          "0\nCLASS\n1\nIMAGEDEF\n2\nAcDbRasterImageDef\n3\nVellview test\n90\n0\n280\n0\n281\n0\n"
          "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
          "0\nIMAGE\n5\n100\n100\nAcDbEntity\n8\n0\n100\nAcDbRasterImage\n90\n0\n"
          "10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n12\n0.0\n22\n1.0\n32\n0.0\n"
          "13\n%d\n23\n%d\n340\n200\n70\n7\n280\n0\n281\n50\n282\n50\n283\n0\n"
          "0\nLINE\n5\n101\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n%d\n21\n%d\n31\n0.0\n"
          "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
          "0\nIMAGEDEF\n5\n200\n100\nAcDbRasterImageDef\n90\n0\n1\n%s\n10\n%d\n20\n%d\n11\n1.0\n21\n1.0\n"
          "280\n1\n281\n0\n0\nENDSEC\n0\nEOF\n",
          w, h, w, h, w, h, scan.c_str(), w, h);
  return fclose(f) == 0 ? path : "";
}

struct LongOpenCase {
  const char* name;
  std::string (*write)(const std::string& path);
  const char* file;
  bool drawing;  // opens as a drawing (a plot converted, a sheet), else as a picture
  // The status text while the step runs, for a step inside the open's passes (a drawing's
  // picture read for its first view); null for a step before any pass.
  const char* reading;
  // Stopped inside the open's passes, the drawing (read whole by then) is kept, fitted to what
  // the open had found of it, and its note says the open was stopped.
  bool kept;
};

// The conversion of an HP-GL plot, the decode of a large scan and the read of a drawing's large
// picture answer while they run, as a drawing's open does: their progress moves on the bar (the
// picture's read: its status text stands), another program's requests are answered, and Esc
// stops them before their end (a conversion or a picture alone: the bar never came near its end
// and no pass drew anything; no document and no window stay; a drawing's picture read in the
// open's passes: the drawing stays, as a drawing whose open was stopped there does) and nothing
// is said. The same file then opens whole.
class OpenProgressStopped : public ::testing::TestWithParam<LongOpenCase> {};

TEST_P(OpenProgressStopped, EscStopsTheLongStepOfAnOpen) {
  const LongOpenCase& c = GetParam();
  const std::string path = c.write(vvtest::TempDir() + c.file);
  ASSERT_FALSE(path.empty());
  vvtest::MessageBoxes::Install();
  g_conversion = ConversionWatch();
  g_conversion.reading = c.reading;
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  auto* frame = static_cast<CMainFrame*>(app->m_pMainWnd);
  ConversionWatch& w = g_conversion;
  w.frame = frame->m_hWnd;
  w.bar = frame->m_wndProgress.m_hWnd;
  w.status = frame->m_wndStatusText.m_hWnd;
  ASSERT_NE(w.bar, nullptr);
  g_progressProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w.bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchingProgressProc)));
  w.frameProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w.frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchingFrameProc)));
  Requester requester{w.frame};
  HANDLE thread = CreateThread(nullptr, 0, &Requester::Run, &requester, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  tk_regen.entities_done = -1;  // a pass counts the entities it reads
  CDocument* doc = app->OpenDocumentFile(path.c_str());
  const std::vector<int> painted = w.painted;
  const int answered = w.answeredDuring;
  const int passEntities = tk_regen.entities_done;
  if (c.kept) {
    ASSERT_NE(doc, nullptr);
    const CVLRDoc* drawing = static_cast<CVLRDoc*>(doc);
    EXPECT_TRUE(drawing->IsVector());
    EXPECT_NE(drawing->m_strLoadNote.Find("open was stopped"), -1) << (const char*)drawing->m_strLoadNote;
    EXPECT_EQ(DocumentCount(app), 1);
    doc->OnCloseDocument();
    vvtest::Pump(20);
  } else {
    EXPECT_EQ(doc, nullptr);
  }
  EXPECT_GE(answered, 1) << "no request was answered while the bar moved";
  if (c.reading) {
    EXPECT_GE(w.answeredReading, 1) << "no request was answered while the picture was read";
    ASSERT_GE(w.escAt, 0) << "Esc was not pressed";
  } else {
    ASSERT_GE(w.escAt, 1) << "the bar was painted at " << painted.size() << " positions";
    EXPECT_EQ(passEntities, -1) << "the file became a drawing: the Esc came after its conversion";
    EXPECT_LT(*std::max_element(painted.begin(), painted.end()), 90)
        << "the conversion ran on to its end after the Esc at " << w.escAt << "%";
  }
  EXPECT_EQ(DocumentCount(app), 0);
  EXPECT_EQ(GetWindow(frame->m_hWndMDIClient, GW_CHILD), nullptr);
  EXPECT_FALSE(IsWindowVisible(w.bar));
  MSG key;
  EXPECT_FALSE(PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << "the Esc was left behind";
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty()) << vvtest::MessageBoxes::Get().texts.front();

  // Without an Esc the file opens as its drawing or picture.
  w.wantEsc = false;
  doc = app->OpenDocumentFile(path.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(static_cast<CVLRDoc*>(doc)->IsVector() != FALSE, c.drawing);
  EXPECT_EQ(static_cast<CVLRDoc*>(doc)->IsRaster() != FALSE, !c.drawing);

  InterlockedExchange(&requester.stop, 1);
  // The requester's last request is answered by the loop below, not by an open.
  for (DWORD waited = 0; WaitForSingleObject(thread, 10) == WAIT_TIMEOUT && waited < 600000; waited += 10)
    vvtest::Pump(1);
  CloseHandle(thread);
  SetWindowLongPtrA(w.bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
  SetWindowLongPtrA(w.frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.frameProc));
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty());
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
  DeleteFileA((path + ".tif").c_str());  // a sheet's picture
}

const LongOpenCase kLongOpens[] = {
    {"plot_conversion", WriteWedgesPlot, "vv_wedges_stopped.plt", true, nullptr, false},
    {"scan_decode", WriteLargeScan, "vv_large_scan_stopped.tif", false, nullptr, false},
    {"sheet_picture_read", WriteSheetOverLargeScan, "vv_large_scan_sheet.dxf", true, "Reading raster image", true},
};
INSTANTIATE_TEST_SUITE_P(Files, OpenProgressStopped, ::testing::ValuesIn(kLongOpens),
                         [](const ::testing::TestParamInfo<LongOpenCase>& info) { return std::string(info.param.name); });

// The windows that ask for paint while a drawing opens are painted during the open, as during
// a pass: the toolbar, and the view of a drawing opened before, which shows its last picture and
// starts no pass of its own inside the read. Each is asked for paint once, the first time the bar
// is painted in the open's phase; its paint is seen in that phase, before the open returns.
enum class OpenPhase { kReading, kPassesRunning, kConverting };
struct PaintWatch {
  OpenPhase phase = OpenPhase::kReading;
  bool opening = false, asked = false;
  HWND toolbar = nullptr, view = nullptr;
  WNDPROC toolbarProc = nullptr, viewProc = nullptr;
  int toolbarPaints = 0, viewPaints = 0;
  int passesInViewPaints = 0;
} g_paints;

bool InWatchedPhase() {
  const bool reading = tk_state && tk_state->progress;
  switch (g_paints.phase) {
    case OpenPhase::kReading: return reading;
    case OpenPhase::kPassesRunning: return !reading && CDwg::IsPassRunning();
    case OpenPhase::kConverting: return !reading && !CDwg::IsPassRunning();
  }
  return false;
}

LRESULT CALLBACK AskingProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PaintWatch& w = g_paints;
  if (msg == WM_PAINT && w.opening && !w.asked && InWatchedPhase()) {
    const int pos = int(CallWindowProcA(g_progressProc, hwnd, PBM_GETPOS, 0, 0));
    if (pos > 0 && pos < 100) {
      w.asked = true;
      InvalidateRect(w.toolbar, nullptr, TRUE);
      if (w.view) InvalidateRect(w.view, nullptr, FALSE);
    }
  }
  return CallWindowProcA(g_progressProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CountingToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && g_paints.opening && g_paints.asked && InWatchedPhase()) ++g_paints.toolbarPaints;
  return CallWindowProcA(g_paints.toolbarProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CountingViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT || !g_paints.opening || !g_paints.asked || !InWatchedPhase())
    return CallWindowProcA(g_paints.viewProc, hwnd, msg, wParam, lParam);
  ++g_paints.viewPaints;
  // A pass counts the entities it reads from its start.
  const int32_t before = tk_regen.entities_done;
  tk_regen.entities_done = -7;
  const LRESULT result = CallWindowProcA(g_paints.viewProc, hwnd, msg, wParam, lParam);
  if (tk_regen.entities_done != -7) ++g_paints.passesInViewPaints;
  tk_regen.entities_done = before;
  return result;
}

TEST(OpenProgress, TheWindowsArePaintedWhileADrawingOpens) {
  // Two drawings: a second open of the same file would only show the first one's window.
  const std::string drawing = WriteBusyDrawing(vvtest::TempDir() + "vv_busy_painted.dxf");
  const std::string second = WriteBusyDrawing(vvtest::TempDir() + "vv_busy_painted_2.dxf");
  const std::string plot = WriteWedgesPlot(vvtest::TempDir() + "vv_wedges_painted.plt");
  ASSERT_FALSE(drawing.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_FALSE(plot.empty());
  vvtest::MessageBoxes::Install();
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  auto* frame = static_cast<CMainFrame*>(app->m_pMainWnd);
  HWND bar = frame->m_wndProgress.m_hWnd;
  ASSERT_NE(bar, nullptr);
  PaintWatch& w = g_paints;
  w.toolbar = frame->m_wndToolBar.m_hWnd;
  ASSERT_NE(w.toolbar, nullptr);
  const struct {
    const char* when;
    OpenPhase phase;
    const std::string& file;
  } cases[] = {{"while the file is read", OpenPhase::kReading, drawing},
               {"while the open's passes run", OpenPhase::kPassesRunning, second},
               {"while a plot converts", OpenPhase::kConverting, plot}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // The view of the drawing opened last, shown beside the one that opens now.
    CView* shown = nullptr;
    if (CMDIChildWnd* child = frame->MDIGetActive()) shown = child->GetActiveView();
    w = PaintWatch();
    w.phase = c.phase;
    w.toolbar = frame->m_wndToolBar.m_hWnd;
    w.view = shown ? shown->m_hWnd : nullptr;
    w.toolbarProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w.toolbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingToolbarProc)));
    if (w.view)
      w.viewProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(w.view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingViewProc)));
    g_progressProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AskingProgressProc)));
    w.opening = true;
    CDocument* doc = app->OpenDocumentFile(c.file.c_str());
    w.opening = false;
    SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
    SetWindowLongPtrA(w.toolbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.toolbarProc));
    if (w.view) SetWindowLongPtrA(w.view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.viewProc));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(w.asked) << "the bar was never painted in this phase";
    EXPECT_GE(w.toolbarPaints, 1) << "the toolbar was not painted during the open";
    if (w.view) {
      EXPECT_GE(w.viewPaints, 1) << "the other drawing's view was not painted during the open";
      EXPECT_EQ(w.passesInViewPaints, 0) << "a paint during the open started a pass of its own";
    }
    POSITION vp = doc->GetFirstViewPosition();
    if (CView* view = vp ? doc->GetNextView(vp) : nullptr) view->UpdateWindow();
    vvtest::Pump(20);
  }
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty()) << vvtest::MessageBoxes::Get().texts.front();
  vvtest::DestroyTestDocApp(app);
  for (const std::string& file : {drawing, second, plot}) DeleteFileA(file.c_str());
}

// A nest of `levels` blocks, each of four turned insertions of the one inside it at half its
// size, over a unit square of four lines, and model space one insertion of the outermost, with no
// extents in the header: the open's extents pass walks every square, the whole time in one
// entity of model space.
std::string WriteTurnedNest(const std::string& path, int levels) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  fprintf(f, "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nN0\n70\n0\n10\n0.0\n20\n0.0\n");
  const double square[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  for (const auto& q : square)
    fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", q[0], q[1], q[2], q[3]);
  fprintf(f, "0\nENDBLK\n8\n0\n");
  for (int level = 1; level <= levels; ++level) {
    fprintf(f, "0\nBLOCK\n8\n0\n2\nN%d\n70\n0\n10\n0.0\n20\n0.0\n", level);
    for (int i = 0; i < 4; ++i)
      fprintf(f, "0\nINSERT\n8\n0\n2\nN%d\n10\n%g\n20\n%g\n41\n0.5\n42\n0.5\n50\n%d\n", level - 1,
              0.5 * (i % 2) + 0.25, 0.5 * (i / 2) + 0.25, 15 + 90 * i);
    fprintf(f, "0\nENDBLK\n8\n0\n");
  }
  fprintf(f, "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nN%d\n10\n0.0\n20\n0.0\n"
             "41\n100.0\n42\n100.0\n0\nENDSEC\n0\nEOF\n",
          levels);
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok ? path : "";
}

// The positions the bar was painted at while the open's passes ran (the file read).
std::vector<int> g_passPositions;

LRESULT CALLBACK PassPositionsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && CDwg::IsPassRunning() && !(tk_state && tk_state->progress))
    g_passPositions.push_back(int(CallWindowProcA(g_progressProc, hwnd, PBM_GETPOS, 0, 0)));
  return CallWindowProcA(g_progressProc, hwnd, msg, wParam, lParam);
}

// The open's extents pass over a nest whose whole drawing is one insertion moves the bar as it
// walks the nest, not only between the entities of model space.
TEST(OpenProgress, TheBarMovesDuringTheExtentsPassOfANest) {
  const std::string path = WriteTurnedNest(vvtest::TempDir() + "vv_turned_nest.dxf", 9);
  ASSERT_FALSE(path.empty());
  vvtest::MessageBoxes::Install();
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  HWND bar = static_cast<CMainFrame*>(app->m_pMainWnd)->m_wndProgress.m_hWnd;
  ASSERT_NE(bar, nullptr);
  g_passPositions.clear();
  g_progressProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PassPositionsProc)));
  CDocument* doc = app->OpenDocumentFile(path.c_str());
  SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
  ASSERT_NE(doc, nullptr);
  const std::set<int> moving(g_passPositions.begin(), g_passPositions.end());
  std::string seen;
  for (int p : g_passPositions) seen += " " + std::to_string(p);
  EXPECT_GE(moving.size(), 5u) << "the bar stood during the passes at" << seen;
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty()) << vvtest::MessageBoxes::Get().texts.front();
  vvtest::DestroyTestDocApp(app);
  DeleteFileA(path.c_str());
}

// A sheet of `count` labels of ten letters in a TrueType style (a face the program's fonts have),
// or of as many small houses of lines; its header holds its extents.
std::string WriteLabelSheet(const std::string& path, int count, bool truetype) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  const int rows = (count + 24) / 25;
  fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n"
             "9\n$EXTMAX\n10\n750.0\n20\n%d.0\n0\nENDSEC\n",
          4 * rows);
  fprintf(f, "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nSANS\n70\n0\n40\n0.0\n"
             "41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\nDejaVuSans.ttf\n4\n\n0\nENDTAB\n0\nENDSEC\n");
  fprintf(f, "0\nSECTION\n2\nENTITIES\n");
  for (int i = 0; i < count; ++i) {
    const double x = 30.0 * (i % 25), y = 4.0 * (i / 25);
    if (truetype) {
      fprintf(f, "0\nTEXT\n8\n0\n10\n%g\n20\n%g\n40\n2.5\n1\nQUICKBROWN\n7\nSANS\n", x, y);
      continue;
    }
    const double roof[5][2] = {{0, 0}, {20, 0}, {20, 2}, {10, 3.5}, {0, 2}};
    for (int k = 0; k < 5; ++k)
      fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", x + roof[k][0], y + roof[k][1],
              x + roof[(k + 1) % 5][0], y + roof[(k + 1) % 5][1]);
  }
  fprintf(f, "0\nENDSEC\n0\nEOF\n");
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok ? path : "";
}

// The first paint after an open replays the display lists the open recorded instead of reading
// the drawing a second time, whether the drawing was opened by File Open or by the shell's
// request, and whether it draws lines or TrueType labels; the sheets are much taller than wide,
// so that the square box about them reaches past the space the open's pass recorded. (That the
// replayed first paint is the picture F5 draws anew: vv_snapshot --first-paint against
// --first-paint --f5 1, and the program's fast-roads test.)
TEST(OpenProgress, TheFirstPaintReplaysWhatTheOpenRecorded) {
  vvtest::MessageBoxes::Install();
  auto* app = new DrawingApp;
  char cmdLine[1] = {0};
  ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine, SW_SHOWNORMAL));
  ASSERT_TRUE(app->InitInstance());
  vvtest::Pump(30);
  const struct {
    const char* what;
    bool truetype, shell;
  } cases[] = {{"houses opened by File Open", false, false},
               {"houses opened by the shell", false, true},
               {"labels opened by File Open", true, false},
               {"labels opened by the shell", true, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        WriteLabelSheet(vvtest::TempDir() + "vv_sheet_" + std::to_string(n++) + ".dxf", 20000, c.truetype);
    ASSERT_FALSE(path.empty());
    CDocument* doc = nullptr;
    if (c.shell) {
      std::string request = "#OPENFILE#|" + path;
      ASSERT_TRUE(app->OnDDECommand(&request[0]));
      doc = FindOpenDocument(path.c_str());
    } else {
      doc = app->OpenDocumentFile(path.c_str());
    }
    ASSERT_NE(doc, nullptr);
    POSITION vp = doc->GetFirstViewPosition();
    CView* view = vp ? doc->GetNextView(vp) : nullptr;
    ASSERT_NE(view, nullptr);
    tk_regen.entities_done = -1;  // a pass counts the entities it reads
    view->UpdateWindow();
    vvtest::Pump(20);
    EXPECT_EQ(tk_regen.entities_done, -1) << "the first paint read the drawing again";
    doc->OnCloseDocument();
    vvtest::Pump(20);
    DeleteFileA(path.c_str());
  }
  EXPECT_TRUE(vvtest::MessageBoxes::Get().texts.empty()) << vvtest::MessageBoxes::Get().texts.front();
  vvtest::DestroyTestDocApp(app);
}

}  // namespace
