// The vector drawing object under Wine, in-process with the program's toolkit resources: opening
// and fitting shared drawings, refusing a file of a release outside the readers, one regeneration
// for two paints of the same rectangles, black-and-white drawing, snap geometry gathered by a
// pass, and the print copy (a copy that cannot be opened leaves the shown drawing whole); the
// pass's reference locator and text hook on drawings of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TestData.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/load.h"
#include "toolkit/core/symtab.h"
#include "vector/Dwg.h"
#include "vector/DwgDrawContext.h"
#include "vector/PenTable.h"
#include "vector/model/LocatorPaths.h"
#include "DiagonalDrawing.h"
#include "toolkit/display/regen.h"
#include "vector/Dwg.h"
#include "vector/DwgDrawContext.h"
#include "vector/ToolkitSession.h"

namespace {

class CCountingHost : public DwgHost {
 public:
  DwgSettings settings;
  int passes = 0;  // every pass clears the status text once at its end
  DwgSettings Settings() override { return settings; }
  void SetProgress(int) override {}
  void SetStatusText(const char*) override { ++passes; }
  CString ProgramFile(const char* name) override { return GetModuleRelativePath(name); }
  CStringArray* FontSubstitutions() override { return &fonts; }
  CStringArray fonts;
};

// A screen-compatible canvas the drawing paints into.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    screen_ = ::GetDC(nullptr);
    dc_.Attach(::CreateCompatibleDC(screen_));
    bitmap_ = ::CreateCompatibleBitmap(screen_, w, h);
    old_ = ::SelectObject(dc_.m_hDC, bitmap_);
    RECT all = {0, 0, w, h};
    ::FillRect(dc_.m_hDC, &all, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
  }
  ~Canvas() {
    ::SelectObject(dc_.m_hDC, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_.Detach());
    ::ReleaseDC(nullptr, screen_);
  }
  CDC* dc() { return &dc_; }
  std::set<COLORREF> Colours() {
    std::set<COLORREF> c;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) c.insert(::GetPixel(dc_.m_hDC, x, y) & 0xFFFFFF);
    return c;
  }

 private:
  int w_, h_;
  HDC screen_;
  CDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class DwgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VV_REQUIRE_TESTDATA();
    ASSERT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr)));
    SetDwgHost(&host_);
  }
  void TearDown() override { SetDwgHost(nullptr); }

  // Paints the whole drawing into the canvas at its proportions.
  void Paint(CDwg& dwg, Canvas& canvas, int w, BOOL direct = FALSE) {
    RECT extent;
    dwg.GetExtentsRect(&extent);
    RECT device = {0, 0, w, int(double(w) * extent.bottom / extent.right)};
    dwg.Draw(canvas.dc(), device, extent, nullptr, direct);
  }

  CCountingHost host_;
};

TEST_F(DwgTest, OpensAndFitsTheLargerSideToTenMillionUnits) {
  for (const char* file : {"dxf/r11_entities-2d.dxf", "dwg/2000_entities-2d.dwg", "dwg/r2.6_entities.dwg"}) {
    SCOPED_TRACE(file);
    CDwg dwg(vvtest::TestDataPath(file).c_str(), nullptr);
    ASSERT_NE(dwg.GetDrawing(), nullptr);
    RECT extent;
    dwg.GetExtentsRect(&extent);
    EXPECT_EQ(extent.left, 0);
    EXPECT_EQ(extent.top, 0);
    EXPECT_GE(std::max(extent.right, extent.bottom), 9999999);
    EXPECT_LE(std::max(extent.right, extent.bottom), 10000000);
    EXPECT_GT(std::min(extent.right, extent.bottom), 0);
    EXPECT_NEAR(dwg.m_dScale, 1e7 / std::max(dwg.m_dWindowWidth, dwg.m_dWindowHeight), 1e-6 * dwg.m_dScale);
  }
  CDwg r12(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), nullptr);
  EXPECT_EQ(std::string(r12.GetVersionText()), "AutoCAD R11/R12");
  CDwg r26(vvtest::TestDataPath("dwg/r2.6_entities.dwg").c_str(), nullptr);
  EXPECT_EQ(std::string(r26.GetVersionText()), "AutoCAD 2.6");
  EXPECT_EQ(r26.m_nViewMode, 0);  // older than AC1009: model space whatever its TILEMODE
}

TEST_F(DwgTest, RefusedReleasesLeaveNoDrawing) {
  for (const std::string& name : vvtest::TestDataFiles("refused")) {
    CDwg dwg(vvtest::TestDataPath("refused/" + name).c_str(), nullptr);
    EXPECT_EQ(dwg.GetDrawing(), nullptr) << name;
    EXPECT_EQ(std::string(dwg.GetVersionText()), "");
  }
}

TEST_F(DwgTest, SamePaintTwiceRegeneratesOnceAndGathersSnapGeometry) {
  CDwg dwg(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), nullptr);
  ASSERT_NE(dwg.GetDrawing(), nullptr);
  Canvas canvas(400, 400);
  const int before = host_.passes;
  Paint(dwg, canvas, 300);
  Paint(dwg, canvas, 300);
  EXPECT_EQ(host_.passes - before, 1);
  Paint(dwg, canvas, 200);  // other rectangles: drawn anew
  EXPECT_EQ(host_.passes - before, 2);
  Paint(dwg, canvas, 200, TRUE);  // straight into the context, never from the cache
  EXPECT_EQ(host_.passes - before, 3);

  const DwgSnapGeometry& snap = dwg.GetSnapGeometry();
  ASSERT_FALSE(snap.points.empty());
  EXPECT_EQ(snap.points.size() % 2, 0u);
  // Lines of block definitions come in their block's own coordinates; the drawing's own lie in
  // the device space.
  RECT extent;
  dwg.GetExtentsRect(&extent);
  EXPECT_TRUE(std::any_of(snap.points.begin(), snap.points.end(), [&](const CPoint& p) {
    return p.x >= 0 && p.x <= extent.right && p.y >= 0 && p.y <= extent.bottom;
  }));
  CPoint snapped;
  const CPoint first = snap.points.front();
  ASSERT_TRUE(dwg.SnapToNearestPoint(first.x + 3, first.y - 2, &snapped));
  EXPECT_EQ(snapped, first);
}

TEST_F(DwgTest, ColoursByNumberAndBlackAndWhite) {
  const std::string path = vvtest::TestDataPath("dwg/example_2000.dwg");
  {
    CDwg dwg(path.c_str(), nullptr);
    ASSERT_NE(dwg.GetDrawing(), nullptr);
    Canvas canvas(300, 300);
    Paint(dwg, canvas, 300);
    std::set<COLORREF> colours = canvas.Colours();
    EXPECT_TRUE(colours.count(RGB(0, 255, 255)));  // colour 4
    EXPECT_TRUE(colours.count(RGB(255, 255, 0)));  // colour 2
  }
  host_.settings.black_white = 1;
  CDwg dwg(path.c_str(), nullptr);
  Canvas canvas(300, 300);
  Paint(dwg, canvas, 300);
  std::set<COLORREF> colours = canvas.Colours();
  EXPECT_TRUE(colours.count(RGB(0, 0, 0)));
  EXPECT_FALSE(colours.count(RGB(0, 255, 255)));
  EXPECT_FALSE(colours.count(RGB(255, 255, 0)));
  // A dark screen draws colour 7 white on black.
  host_.settings.dark = 1;
  dwg.DiscardCachedBitmap(TRUE);
  Canvas dark(300, 300);
  Paint(dwg, dark, 300);
  colours = dark.Colours();
  EXPECT_TRUE(colours.count(RGB(255, 255, 255)));
  EXPECT_TRUE(colours.count(RGB(0, 0, 0)));
}

TEST_F(DwgTest, ViewModesKeepTheDisplayFlagTrue) {
  CDwg dwg(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), nullptr);
  ASSERT_NE(dwg.GetDrawing(), nullptr);
  const int32_t mode = dwg.m_nViewMode;
  dwg.SetViewMode(7);  // no such mode: nothing changes
  EXPECT_EQ(dwg.m_nViewMode, mode);
  EXPECT_EQ(dwg.m_bDisplayOpen, 1);
  for (int m : {1, 0, 1, 0}) {
    dwg.SetViewMode(m);
    EXPECT_EQ(dwg.m_nViewMode, m);
    EXPECT_EQ(dwg.m_bDisplayOpen != 0, dwg.GetDrawing()->display != nullptr) << m;
  }
  Canvas canvas(200, 200);
  Paint(dwg, canvas, 200);
  EXPECT_GT(canvas.Colours().size(), 1u);
}

// The document points of the diagonal's ends, (0, 0) and (1000, 500) of the model, as the
// drawing object maps the shown space's units: on the sheet, where its viewport shows them.
void DiagonalEnds(const CDwg& dwg, double a[2], double b[2]) {
  double p[2] = {0, 0}, q[2] = {1000, 500};
  if (dwg.m_nViewMode == 2) {
    vvdiagonal::ModelOnSheet(0, 0, p);
    vvdiagonal::ModelOnSheet(1000, 500, q);
  }
  auto doc = [&](const double in[2], double out[2]) {
    out[0] = (in[0] - dwg.m_dWindowX) * dwg.m_dScale;
    out[1] = (dwg.m_dWindowY + dwg.m_nDeviceHeight / dwg.m_dScale - in[1]) * dwg.m_dScale;
  };
  doc(p, a);
  doc(q, b);
}

// Every view mode shows the places of the drawing at the document points the drawing opened
// with, so that red-lines kept in them stay on what they mark: the model's in its extents and
// limits, and where the sheet's viewport shows them on the sheet. Whatever the setting "View DWG
// files" opens, the document units are those of the view the drawing's TILEMODE names.
TEST_F(DwgTest, ViewModesKeepTheDocumentPointOfEveryPlace) {
  char dir[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  const std::string path = std::string(dir) + "vv_dwg_modes.dxf";
  for (int tilemode : {1, 0})
    for (int setting : {0, 1, 2}) {
      SCOPED_TRACE("TILEMODE " + std::to_string(tilemode) + ", ViewDwg " + std::to_string(setting));
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      const std::string text = vvdiagonal::Drawing(tilemode);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      host_.settings.view_dwg = setting;
      CDwg dwg(path.c_str(), nullptr);
      ASSERT_NE(dwg.GetDrawing(), nullptr);
      const int own = tilemode == 0 ? 2 : 0;
      EXPECT_EQ(dwg.m_nViewMode, tilemode == 0 ? 2 : setting);
      // The frame: the own mode's window at ten million units its larger side, from (0, 0).
      dwg.SetViewMode(own);
      RECT r;
      dwg.GetExtentsRect(&r);
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(std::max(r.right, r.bottom), 10000000);
      double start[2], end[2];
      DiagonalEnds(dwg, start, end);
      for (int m : {0, 1, 2, 1, 0, 2}) {
        SCOPED_TRACE("mode " + std::to_string(m));
        dwg.SetViewMode(m);
        double a[2], b[2];
        DiagonalEnds(dwg, a, b);
        // A thousandth of the frame: the viewport is drawn one device unit inside its edges.
        const double slack = 1e4;
        EXPECT_NEAR(a[0], start[0], slack);
        EXPECT_NEAR(a[1], start[1], slack);
        EXPECT_NEAR(b[0], end[0], slack);
        EXPECT_NEAR(b[1], end[1], slack);
        // The mode's window lies about the diagonal in the same units.
        dwg.GetExtentsRect(&r);
        EXPECT_LE(r.left, std::min(a[0], b[0]) + slack);
        EXPECT_GE(r.right, std::max(a[0], b[0]) - slack);
        EXPECT_LE(r.top, std::min(a[1], b[1]) + slack);
        EXPECT_GE(r.bottom, std::max(a[1], b[1]) - slack);
      }
    }
  ::DeleteFileA(path.c_str());
  host_.settings.view_dwg = 0;
}

TEST_F(DwgTest, PrintCopyThatCannotOpenLeavesTheShownDrawingWhole) {
  char dir[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  const std::string copy = std::string(dir) + "vv_print_copy.dxf";
  ASSERT_TRUE(::CopyFileA(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), copy.c_str(), FALSE));
  CDwg dwg(copy.c_str(), nullptr);
  TkDrawing* shown = dwg.GetDrawing();
  ASSERT_NE(shown, nullptr);

  // The file is there: the copy is drawn while printing, the shown drawing comes back after.
  dwg.ReloadForPrinting();
  EXPECT_NE(dwg.GetDrawing(), shown);
  EXPECT_EQ(dwg.GetKeptDrawing(), shown);
  dwg.RestoreAfterPrinting();
  EXPECT_EQ(dwg.GetDrawing(), shown);
  EXPECT_EQ(dwg.GetKeptDrawing(), nullptr);

  // The file cannot be opened again (the open drawing holds it; its path now names nothing):
  // printing goes on with the shown drawing, and giving it back frees nothing.
  dwg.m_strPath = std::string(dir).append("vv_print_copy_gone.dxf").c_str();
  dwg.ReloadForPrinting();
  EXPECT_EQ(dwg.GetDrawing(), shown);
  EXPECT_EQ(dwg.GetKeptDrawing(), nullptr);
  dwg.RestoreAfterPrinting();
  EXPECT_EQ(dwg.GetDrawing(), shown);
  Canvas canvas(300, 300);
  Paint(dwg, canvas, 300);
  EXPECT_TRUE(canvas.Colours().count(RGB(0, 0, 0)));
  dwg.CloseDrawing();
  ::DeleteFileA(copy.c_str());
}

}  // namespace

// A page drawn for paper says whether its pass drew the whole drawing: one that a callback's
// exception ended, or that the user stopped, is told as drawn in part (never as printed whole),
// and a pass after one that threw runs again (the throw left the toolkit's walk marked busy, and
// every later pass refused to run).
class CPaperHost : public CCountingHost {
 public:
  bool throwMidway = false, stop = false;
  void SetProgress(int percent) override {
    if (throwMidway && percent > 0 && percent < 100) AfxThrowMemoryException();
  }
  bool StopRequested() override { return stop; }
};

TEST(DwgPaperPass, APageEndedByAnExceptionOrAStopIsToldAsDrawnInPart) {
  ASSERT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr)));
  CPaperHost host;
  SetDwgHost(&host);
  char dir[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  const std::string lines = std::string(dir) + "vv_paper_lines.dxf";
  {
    FILE* f = std::fopen(lines.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "0\nSECTION\n2\nENTITIES\n");
    for (int i = 0; i < 100; ++i) std::fprintf(f, "0\nLINE\n8\n0\n10\n0.0\n20\n%d.0\n11\n100.0\n21\n%d.0\n", i, i);
    std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(std::fclose(f), 0);
  }
  auto print = [](CDwg& dwg, Canvas& canvas) {
    RECT extent;
    dwg.GetExtentsRect(&extent);
    const RECT device = {0, 0, 300, 300};
    canvas.dc()->m_bPrinting = TRUE;
    dwg.Draw(canvas.dc(), device, extent, nullptr, TRUE);
    canvas.dc()->m_bPrinting = FALSE;
    return dwg.TakePrintedInPartNotice();
  };
  {
    CDwg dwg(lines.c_str(), nullptr);
    ASSERT_NE(dwg.GetDrawing(), nullptr);
    Canvas thrown(300, 300);
    host.throwMidway = true;
    EXPECT_EQ(print(dwg, thrown), int(CDwg::kPrintFailed)) << "a page a throw ended, told as whole";
    host.throwMidway = false;
    Canvas whole(300, 300);
    EXPECT_EQ(print(dwg, whole), 0) << "the pass after the throw did not draw the page whole";
    EXPECT_TRUE(whole.Colours().count(RGB(0, 0, 0))) << "the pass after the throw drew nothing";
    // The user's queue is looked at some dozens of times a second at most: the pass's first
    // look comes at once only after a while.
    ::Sleep(100);
    Canvas stopped(300, 300);
    host.stop = true;
    EXPECT_EQ(print(dwg, stopped), int(CDwg::kPrintStopped));
    host.stop = false;
  }
  SetDwgHost(nullptr);
  std::remove(lines.c_str());
}

// The pass's locators and text hook called as the toolkit calls them, on a drawing of their own.
class DwgHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr)));
    SetDwgHost(&host_);
    g_dwgContext = DwgDrawContext();
  }
  void TearDown() override {
    g_dwgContext = DwgDrawContext();
    SetDwgHost(nullptr);
  }
  CCountingHost host_;
};

// A missing reference, with no question to ask, is given the empty substitute drawing in the
// temporary folder, made on first need and opened like any drawing.
TEST_F(DwgHookTest, MissingReferenceGetsTheEmptySubstituteMadeOnFirstNeed) {
  char dir[MAX_PATH];
  ASSERT_NE(0u, ::GetTempPathA(sizeof dir, dir));
  const std::string substitute = std::string(dir) + "EMPTXREF.DWG";
  ::DeleteFileA(substitute.c_str());
  g_dwgContext.thumbnail = true;
  char result[kXrefPathSize] = "";
  DwgFindXrefCallback("C:\\nowhere\\vv_missing_reference.dwg", result, 0);
  EXPECT_STREQ(substitute.c_str(), result);
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(substitute.c_str()));
  CDwg empty(substitute.c_str(), nullptr);
  EXPECT_NE(empty.GetDrawing(), nullptr);
}

// A fit TEXT gets the width factor that spans its two points; a ratio outside 0.1 to 10 leaves
// it alone, and a second pass over the mended text changes nothing.
TEST_F(DwgHookTest, FitTextWidthFactorSpansItsTwoPoints) {
  TkDrawing* drawing = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(drawing, nullptr);
  TkHandle standard{};
  ASSERT_TRUE(tk_style_find(drawing, "Standard", &standard));
  DwgSnapGeometry snap;
  g_dwgContext.snap = &snap;
  g_dwgContext.drawing = drawing;
  auto text = [&](double second_x, double width_factor) {
    static TkEntityData data;
    std::memset(&data, 0, sizeof data);
    tk_data_put<double>(&data, TK_TEXT_ATTRS, 10.0);
    tk_data_put<double>(&data, TK_TEXT_ATTRS + 16, width_factor);
    tk_data_put<uint8_t>(&data, TK_TEXT_ATTRS + 33, 5);
    tk_data_put<TkHandle>(&data, TK_TEXT_ATTRS + 56, standard);
    tk_data_put<double>(&data, 64, second_x);
    std::strcpy(tk_data_text(&data, TK_TEXT_STRING), "FIT TEXT");
    TkEntityHeader header{};
    header.kind = TK_TEXT;
    DwgTextEntityHook(&header, &data, 0);
    return tk_data_get<double>(&data, TK_TEXT_ATTRS + 16);
  };
  const double factor = text(100.0, 1.0);
  ASSERT_GT(factor, 0.1);
  ASSERT_LT(factor, 10.0);
  EXPECT_NE(factor, 1.0);
  const double natural = 100.0 / factor;  // the text's width at width factor 1
  EXPECT_NEAR(factor, text(100.0, factor), 1e-9);
  EXPECT_NEAR(2.0, text(2 * natural, 1.0), 1e-6);
  EXPECT_EQ(1.0, text(12 * natural, 1.0));
  EXPECT_EQ(1.0, text(0.05 * natural, 1.0));
  tk_close_drawing(drawing);
}

// In the extents pass the text hook rewrites nothing: it notes the texts it would rewrite (fit
// TEXT, MTEXT with a height group), whose lists then differ from a paint's. A paragraph break is
// kept by a paint too.
TEST_F(DwgHookTest, ExtentsPassNotesTheTextsAPaintRewrites) {
  struct Case {
    uint16_t kind;
    uint8_t alignment;
    const char* text;
    bool unlike;
  } cases[] = {
      {TK_TEXT, 5, "FIT TEXT", true},        {TK_TEXT, 0, "PLAIN TEXT", false},
      {TK_TEXT, 2, "RIGHT TEXT", false},     {TK_MTEXT, 0, "ONE\\PTWO", false},
      {TK_MTEXT, 0, "{\\H2x;BIG}", true},  {TK_MTEXT, 0, "ONE LINE", false},
  };
  DwgSnapGeometry snap;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    g_dwgContext = DwgDrawContext();
    g_dwgContext.snap = &snap;
    g_dwgContext.watch_only = true;
    static TkEntityData data;
    std::memset(&data, 0, sizeof data);
    TkEntityHeader header{};
    header.kind = k.kind;
    if (k.kind == TK_TEXT) {
      tk_data_put<double>(&data, TK_TEXT_ATTRS + 16, 1.0);
      tk_data_put<uint8_t>(&data, TK_TEXT_ATTRS + 33, k.alignment);
      std::strcpy(tk_data_text(&data, TK_TEXT_STRING), k.text);
    } else {
      std::strcpy(tk_data_text(&data, TK_MTEXT_STRING), k.text);
    }
    static TkEntityData before;
    std::memcpy(&before, &data, sizeof data);
    DwgTextEntityHook(&header, &data, 0);
    EXPECT_EQ(g_dwgContext.lists_unlike_paint, k.unlike);
    EXPECT_EQ(std::memcmp(&before, &data, sizeof data), 0) << "the record was rewritten";
  }
  g_dwgContext = DwgDrawContext();
  DwgNoteXrefSeenCallback("C:\\refs\\child.dwg", nullptr, 0);
  EXPECT_TRUE(g_dwgContext.lists_unlike_paint) << "a reference takes the user's layer states";
}

// The screen view records display lists: a pan or a zoom inside what was recorded is redrawn
// from them (no entity is read), a zoom past their resolution regenerates.
TEST_F(DwgTest, PansByReplayAndZoomsPastTheRecordingByRegenerating) {
  CDwg dwg(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), nullptr);
  ASSERT_NE(dwg.GetDrawing(), nullptr);
  ASSERT_EQ(dwg.GetDrawing()->display->recording, 1);
  Canvas canvas(400, 400);
  RECT extent;
  dwg.GetExtentsRect(&extent);
  const RECT device = {0, 0, 300, int(300.0 * extent.bottom / extent.right)};
  dwg.Draw(canvas.dc(), device, extent, nullptr, TRUE);
  ASSERT_EQ(dwg.GetDrawing()->display->lists_valid, 1);
  const size_t colours = canvas.Colours().size();

  // Half the drawing's size, moved off its centre: the same device, inside the recorded space.
  const RECT panned = {extent.right / 8, extent.bottom / 3, extent.right / 8 + extent.right / 2,
                       extent.bottom / 3 + extent.bottom / 2};
  Canvas second(400, 400);
  tk_regen.entities_done = -12345;
  dwg.Draw(second.dc(), device, panned, nullptr, TRUE);
  EXPECT_EQ(tk_regen.entities_done, -12345) << "redrawn without reading the drawing";
  EXPECT_EQ(dwg.GetDrawing()->display->lists_valid, 1);
  EXPECT_GT(second.Colours().size(), 1u);
  EXPECT_GT(colours, 1u);

  // The snap geometry (in document units, which pans keep) stands where the regeneration put it
  // after any number of replays: no point drifts by a rounding per pass.
  const std::vector<CPoint> gathered = dwg.GetSnapGeometry().points;
  ASSERT_FALSE(gathered.empty());
  dwg.Draw(second.dc(), device, extent, nullptr, TRUE);
  dwg.Draw(second.dc(), device, panned, nullptr, TRUE);
  dwg.Draw(second.dc(), device, extent, nullptr, TRUE);
  EXPECT_EQ(tk_regen.entities_done, -12345);
  EXPECT_EQ(dwg.GetSnapGeometry().points, gathered);
  dwg.Draw(second.dc(), device, panned, nullptr, TRUE);
  CPoint snapped;
  ASSERT_TRUE(dwg.SnapToNearestPoint(gathered[2].x + 1, gathered[2].y + 1, &snapped));
  EXPECT_EQ(snapped, gathered[2]);

  // A two-hundredth of the width: past the recorded resolution (32,000 / 300 device units).
  const RECT deep = {extent.right / 2, extent.bottom / 2, extent.right / 2 + extent.right / 200,
                     extent.bottom / 2 + extent.bottom / 200};
  Canvas third(400, 400);
  dwg.Draw(third.dc(), device, deep, nullptr, TRUE);
  EXPECT_NE(tk_regen.entities_done, -12345);
  EXPECT_EQ(dwg.GetDrawing()->display->lists_valid, 1);
}

// The pass that finds the extents on opening records the display lists, so the first paint
// replays them instead of reading the drawing again: no pixel lies further than one from the
// same colour in a regenerated paint, and the snap geometry gathered by that pass stands where
// a regeneration puts it (within the rounding of the pass's coarser units).
TEST_F(DwgTest, FirstPaintReplaysTheExtentsPassLikeARegeneration) {
  CDwg dwg(vvtest::TestDataPath("dxf/r11_entities-2d.dxf").c_str(), nullptr);
  ASSERT_NE(dwg.GetDrawing(), nullptr);
  ASSERT_EQ(dwg.GetDrawing()->display->lists_valid, 1);
  Canvas replayed(320, 320), regenerated(320, 320);
  tk_regen.entities_done = -12345;
  Paint(dwg, replayed, 300);
  EXPECT_EQ(tk_regen.entities_done, -12345) << "the first paint read the drawing";
  std::vector<CPoint> carried = dwg.GetSnapGeometry().points;
  ASSERT_FALSE(carried.empty());

  dwg.DiscardCachedBitmap(TRUE);  // the lists go: the next paint regenerates
  Paint(dwg, regenerated, 300);
  EXPECT_NE(tk_regen.entities_done, -12345);
  std::vector<CPoint> gathered = dwg.GetSnapGeometry().points;

  auto pixels_apart = [](Canvas& a, Canvas& b) {
    int apart = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 320; ++x) {
        const COLORREF c = ::GetPixel(a.dc()->m_hDC, x, y);
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
          for (int dx = -1; dx <= 1 && !found; ++dx)
            found = ::GetPixel(b.dc()->m_hDC, x + dx, y + dy) == c;
        if (!found) ++apart;
      }
    return apart;
  };
  EXPECT_EQ(pixels_apart(replayed, regenerated), 0);
  EXPECT_EQ(pixels_apart(regenerated, replayed), 0);

  ASSERT_EQ(carried.size(), gathered.size());
  RECT extent;
  dwg.GetExtentsRect(&extent);
  const long unit = std::max(extent.right, extent.bottom) / 1000;  // a thousandth of the view
  for (size_t i = 0; i < gathered.size(); ++i) {
    EXPECT_LE(std::abs(carried[i].x - gathered[i].x), unit) << i;
    EXPECT_LE(std::abs(carried[i].y - gathered[i].y), unit) << i;
  }
}

// A host that gives each raster image's picture as a small bitmap of its own colour, and
// notes every file asked for; a file named "huge" is refused as the imaging library refuses an
// image larger than the program opens.
class CPictureHost : public CCountingHost {
 public:
  std::set<std::string> asked;  // file names
  static constexpr int kTooLarge = -31;
  int ResaveRasterAsBitmap(const char* path, const char* target) override {
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    asked.insert(name);
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return -2;
    if (name.find("huge") != std::string::npos) return kTooLarge;
    // A bitmap of 4 x 3 pixels of 24 bits, all of one colour: red for the sheet's visible
    // photo, green for the others.
    const bool visible = name == "visible.tif";
    std::vector<uint8_t> b = {'B', 'M', 90, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 3, 0,
                              0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 36, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) b.insert(b.end(), {0, uint8_t(visible ? 0 : 200), uint8_t(visible ? 220 : 0)});
    FILE* f = std::fopen(target, "wb");
    if (!f) return -1;
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return 1;
  }
  CString RasterErrorText(int error) override {
    return error == kTooLarge ? "The image is larger than the program opens" : "";
  }
};

// A sheet whose raster images are read only when a view shows them: its visible photo at the
// open and shown, none of the three on a frozen layer and not the definition no image uses;
// thawed, the frozen ones are read by the next paint. An image whose file is missing or that is
// too large for the program is named in the load note with why.
TEST(DwgPictures, RastersAreReadWhenShownAndThoseLeftOutAreNamedInTheLoadNote) {
  ASSERT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr)));
  CPictureHost host;
  SetDwgHost(&host);
  char dir[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  const std::string folder = std::string(dir) + "vv_dwg_pictures\\";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  for (const char* name : {"visible.tif", "frozen1.tif", "frozen2.tif", "frozen3.tif", "unused.tif", "huge.tif"}) {
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("a picture", f);
    std::fclose(f);
  }
  ::DeleteFileA((folder + "missing.tif").c_str());
  const struct {
    const char* file;
    const char* layer;  // "": no IMAGE uses the definition
  } images[] = {{"visible.tif", "0"},  {"frozen1.tif", "F"}, {"frozen2.tif", "F"}, {"frozen3.tif", "F"},
                {"unused.tif", ""},    {"missing.tif", "0"}, {"huge.tif", "0"}};
  const std::string path = folder + "sheet.dxf";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n"
               "9\n$EXTMAX\n10\n40.0\n20\n3.0\n30\n0.0\n0\nENDSEC\n"
               "0\nSECTION\n2\nCLASSES\n"
               "0\nCLASS\n1\nIMAGE\n2\nAcDbRasterImage\n3\nVellview test\n90\n127\n280\n0\n281\n1\n"
               "0\nCLASS\n1\nIMAGEDEF\n2\nAcDbRasterImageDef\n3\nVellview test\n90\n0\n280\n0\n281\n0\n"
               "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n5\n2\n100\nAcDbSymbolTable\n70\n2\n"
               "0\nLAYER\n5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
               "0\nLAYER\n5\n11\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nF\n70\n1\n62\n7\n6\nCONTINUOUS\n"
               "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
  int n = 0;
  for (const auto& image : images) {
    ++n;
    if (!image.layer[0]) continue;
    std::fprintf(f,
                 "0\nIMAGE\n5\n%X\n100\nAcDbEntity\n8\n%s\n100\nAcDbRasterImage\n90\n0\n"
                 "10\n%d.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n12\n0.0\n22\n1.0\n32\n0.0\n"
                 "13\n4\n23\n3\n340\n%X\n70\n7\n280\n0\n281\n50\n282\n50\n283\n0\n",
                 0x100 + n, image.layer, 6 * (n - 1), 0x200 + n);
  }
  std::fprintf(f, "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n");
  n = 0;
  for (const auto& image : images) {
    ++n;
    std::fprintf(f, "0\nIMAGEDEF\n5\n%X\n100\nAcDbRasterImageDef\n90\n0\n1\n%s\n10\n4\n20\n3\n11\n1.0\n21\n1.0\n"
                 "280\n1\n281\n0\n", 0x200 + n, (folder + image.file).c_str());
  }
  std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
  std::fclose(f);

  {
    CDwg dwg(path.c_str(), nullptr);
    ASSERT_NE(dwg.GetDrawing(), nullptr);
    EXPECT_EQ(host.asked, (std::set<std::string>{"visible.tif", "missing.tif", "huge.tif"}));
    Canvas canvas(400, 60);
    RECT extent;
    dwg.GetExtentsRect(&extent);
    dwg.Draw(canvas.dc(), RECT{0, 0, 400, int(400.0 * extent.bottom / extent.right)}, extent, nullptr, FALSE);
    std::set<COLORREF> colours = canvas.Colours();
    EXPECT_TRUE(colours.count(RGB(220, 0, 0))) << "the visible photo is not shown";
    EXPECT_FALSE(colours.count(RGB(0, 200, 0))) << "a frozen photo is shown";
    EXPECT_EQ(host.asked, (std::set<std::string>{"visible.tif", "missing.tif", "huge.tif"}));
    const std::string note = (const char*)dwg.GetLoadNote();
    EXPECT_NE(note.find("missing.tif' (the file was not found)"), std::string::npos) << note;
    EXPECT_NE(note.find("huge.tif' (The image is larger than the program opens)"), std::string::npos) << note;
    EXPECT_EQ(note.find("frozen"), std::string::npos) << note;
    EXPECT_EQ(note.find("visible"), std::string::npos) << note;
    EXPECT_TRUE(dwg.TakePicturesLeftOutNotice());
    EXPECT_FALSE(dwg.TakePicturesLeftOutNotice()) << "told once";

    // Thawed, the frozen photos are read by the next paint, and shown.
    TkHandle layer;
    ASSERT_TRUE(tk_layer_find(dwg.GetDrawing(), "F", &layer));
    ASSERT_EQ(tk_layer_set_state(dwg.GetDrawing(), &layer, 1, 0, 0, 0), 1);
    dwg.DiscardCachedBitmap(TRUE);
    Canvas again(400, 60);
    dwg.Draw(again.dc(), RECT{0, 0, 400, int(400.0 * extent.bottom / extent.right)}, extent, nullptr, FALSE);
    EXPECT_TRUE(again.Colours().count(RGB(0, 200, 0)));
    EXPECT_EQ(host.asked, (std::set<std::string>{"visible.tif", "missing.tif", "huge.tif", "frozen1.tif",
                                                 "frozen2.tif", "frozen3.tif"}));
    EXPECT_FALSE(dwg.TakePicturesLeftOutNotice());
  }
  SetDwgHost(nullptr);
}

// Device coordinates reach ten million at deep zooms while GDI may carry 16 bits: segments are
// cut to what it holds before they are narrowed, so no line wraps across the window.
TEST(DwgDeviceClip, SegmentsAreCutToSixteenBitCoordinates) {
  const struct {
    int64_t in[4];
    bool kept;
    int64_t out[4];
  } cases[] = {
      {{10, 20, 300, 400}, true, {10, 20, 300, 400}},
      {{0, 100, 10000000, 100}, true, {0, 100, 32000, 100}},
      {{-10000000, -10000000, 10000000, 10000000}, true, {-32000, -32000, 32000, 32000}},
      {{40000, 0, 10000000, 5}, false, {}},
      {{100, -10000000, 100, 50}, true, {100, -32000, 100, 50}},
  };
  for (const auto& c : cases) {
    int64_t x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    EXPECT_EQ(DwgClipToDevice(&x0, &y0, &x1, &y1), c.kept) << c.in[2];
    if (!c.kept) continue;
    EXPECT_EQ(x0, c.out[0]);
    EXPECT_EQ(y0, c.out[1]);
    EXPECT_EQ(x1, c.out[2]);
    EXPECT_EQ(y1, c.out[3]);
  }
}

// What a pass gives the device: the records of an enhanced metafile it drew into, by kind.
struct PassRecords {
  int selects = 0;       // objects selected
  int polylines = 0;     // polyline calls of any kind
  int runs = 0;          // polylines they hold
  int points = 0;
  int line_tos = 0;
};

int CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM out) {
  PassRecords& p = *reinterpret_cast<PassRecords*>(out);
  switch (r->iType) {
    case EMR_SELECTOBJECT:
      ++p.selects;
      break;
    case EMR_POLYPOLYLINE16: {
      const auto* pp = reinterpret_cast<const EMRPOLYPOLYLINE16*>(r);
      ++p.polylines;
      p.runs += int(pp->nPolys);
      p.points += int(pp->cpts);
      break;
    }
    case EMR_POLYPOLYLINE: {
      const auto* pp = reinterpret_cast<const EMRPOLYPOLYLINE*>(r);
      ++p.polylines;
      p.runs += int(pp->nPolys);
      p.points += int(pp->cptl);
      break;
    }
    case EMR_LINETO:
      ++p.line_tos;
      break;
  }
  return 1;
}

// The pass's context on `target`, `height` device units high, with cosmetic pens and brushes of
// `palette` for the slots below `slots_with_pens`, as a pass sets it up; the context is emptied
// and the pens freed when it goes.
class CallbackPass {
 public:
  CallbackPass(CDC* target, int32_t height, const uint32_t (&palette)[256], int slots_with_pens)
      : target_(target) {
    std::copy(palette, palette + 256, palette_);
    for (int i = 0; i < slots_with_pens && i < DwgPenSlots::kSlots; ++i) {
      pens_[i] = new CPen(PS_SOLID, 0, palette_[i]);
      brushes_[i] = new CBrush(palette_[i]);
    }
    slots_.Reset();
    DwgDrawContext& c = g_dwgContext;
    c = DwgDrawContext();
    c.target = target;
    c.device_height = height;
    c.pens = pens_;
    c.brushes = brushes_;
    c.slots = &slots_;
    c.palette = palette_;
    c.kept_pens = &kept_;
  }
  ~CallbackPass() {
    // The pass's pen goes out of the context before it is freed (a fill puts its brush back).
    ::SelectObject(target_->m_hDC, ::GetStockObject(BLACK_PEN));
    g_dwgContext = DwgDrawContext();
    for (int i = 0; i < DwgPenSlots::kSlots; ++i) {
      delete pens_[i];
      delete brushes_[i];
    }
  }
  // A stroke in the colour, its points y up.
  void Stroke(int16_t colour, const std::vector<POINT>& chain) {
    const int64_t height = g_dwgContext.device_height;
    DwgSetColorCallback(colour, 0);
    if (chain.empty()) return;
    DwgMoveToCallback(chain[0].x, int32_t(height - chain[0].y), 0);
    for (size_t i = 1; i < chain.size(); ++i) DwgLineToCallback(chain[i].x, int32_t(height - chain[i].y), 0);
  }

 private:
  CDC* target_;
  CPen* pens_[DwgPenSlots::kSlots] = {};
  CBrush* brushes_[DwgPenSlots::kSlots] = {};
  uint32_t palette_[256] = {};
  DwgPenSlots slots_;
  DwgKeptPens kept_;
};

// Drives the pass's callbacks as the toolkit does for a list of entities, each a colour and a
// chain of points, into a metafile; the records that came out.
struct CallbackEntity {
  int16_t colour;
  std::vector<POINT> chain;
};

PassRecords RunCallbacks(const std::vector<CallbackEntity>& entities, bool printer,
                         bool dots_unseen = false) {
  HDC meta = ::CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  CDC dc;
  dc.Attach(meta);
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = RGB(i, 255 - i, i / 2);
  {
    CallbackPass pass(&dc, 1000, palette, DwgPenSlots::kSlots);
    g_dwgContext.join_at_start = printer;
    g_dwgContext.dots_unseen = dots_unseen;
    for (const CallbackEntity& e : entities) pass.Stroke(e.colour, e.chain);
    DwgFlushLines();
  }
  HENHMETAFILE done = ::CloseEnhMetaFile(dc.Detach());
  PassRecords records;
  ::EnumEnhMetaFile(nullptr, done, &CountRecord, &records, nullptr);
  ::DeleteEnhMetaFile(done);
  return records;
}

// The toolkit sets the colour before every entity: a pen that stays the same neither is selected
// again nor ends the run, so a printer gets one call (one stroke) for a drawing of one colour;
// segments that end where the run already stands, or go on straight ahead (curves and text
// rounded to the device), add no points.
TEST(DwgPassCallbacks, OneCallPerColourAndNoEmptySegments) {
  auto many = [](int n, int16_t colour, int16_t other) {
    std::vector<CallbackEntity> list;
    for (int i = 0; i < n; ++i)
      list.push_back({int16_t(i % 2 ? other : colour), {{10 * i, 5}, {10 * i + 4, 9}, {10 * i + 8, 5}}});
    return list;
  };
  const std::vector<CallbackEntity> dots = {
      {7, {{50, 50}, {50, 50}, {50, 50}, {60, 50}, {60, 50}}},  // a dot that moves on, a rest
      {7, {{80, 80}, {80, 80}}},                                // a dot stays a dot
  };
  const std::vector<CallbackEntity> back = {{7, {{10, 10}, {10, 20}}}, {7, {{10, 10}, {20, 10}}}};
  const struct {
    const char* what;
    std::vector<CallbackEntity> entities;
    bool printer;
    int polylines, runs, points, selects;  // the last select puts the stock pen back
  } cases[] = {
      {"a hundred entities of colour 7", many(100, 7, 7), false, 1, 100, 300, 2},
      {"colours 1 and 2 in turn", many(10, 1, 2), false, 10, 10, 30, 11},
      // a slot taken for a new colour first puts the stock pen in (its pen may be selected)
      {"colours past the fixed slots in turn", many(6, 20, 30), false, 6, 6, 18, 9},
      {"dots and repeated points", dots, false, 1, 2, 4, 2},
      // straight on along a row, then a column, a turn and a turn back that must stay
      {"steps", {{7, {{100, 10}, {101, 10}, {103, 10}, {103, 12}, {103, 13}, {102, 13}, {103, 13}}}},
       false, 1, 1, 5, 2},
      // a stroke from where the last began: a printer's run turns round and goes on
      {"back to the start on a screen", back, false, 1, 2, 4, 2},
      {"back to the start on a printer", back, true, 1, 1, 3, 2},
      {"a hundred entities on a printer", many(100, 7, 7), true, 1, 100, 300, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const PassRecords r = RunCallbacks(k.entities, k.printer);
    EXPECT_EQ(r.line_tos, 0);
    EXPECT_EQ(r.polylines, k.polylines);
    EXPECT_EQ(r.runs, k.runs);
    EXPECT_EQ(r.points, k.points);
    EXPECT_EQ(r.selects, k.selects);
  }

  // On the screen's bitmap a dot is no ink as the toolkit gives it: the one that goes on to a
  // line is left out, the one that is all its stroke becomes a run one pixel long.
  const PassRecords screen = RunCallbacks(dots, false, true);
  EXPECT_EQ(screen.polylines, 1);
  EXPECT_EQ(screen.runs, 2);
  EXPECT_EQ(screen.points, 4);
  Canvas canvas(20, 20);
  const std::set<COLORREF> before = canvas.Colours();
  CPen pen(PS_SOLID, 0, RGB(255, 0, 0));
  CPen* old = canvas.dc()->SelectObject(&pen);
  const POINT dot[2] = {{10, 10}, {10, 10}};
  ::Polyline(canvas.dc()->m_hDC, dot, 2);
  canvas.dc()->SelectObject(old);
  EXPECT_EQ(canvas.Colours(), before) << "a cosmetic pen drew a dot";
}

// What the screen's bitmap shows of strokes of no length: a stroke that is only a dot (a POINT
// entity, or small text at a distant view) shows its pixel, once however often it comes; a dot
// on the way of a longer stroke adds nothing beyond the stroke, whose last pixel stays clear.
TEST(DwgPassCallbacks, ScreenShowsStrokesThatAreDots) {
  struct Pixel {
    int x, y;
    bool ink;
  };
  const struct {
    const char* what;
    std::vector<std::vector<POINT>> strokes;
    int runs;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"a point", {{{5, 5}, {5, 5}}}, 1, {{5, 5, true}, {6, 5, false}, {4, 5, false}}},
      {"a dot of three segments", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, 1, {{5, 5, true}}},
      {"strokes of small text on one pixel", {{{9, 9}, {9, 9}}, {{9, 9}, {9, 9}}, {{9, 9}, {9, 9}}}, 1,
       {{9, 9, true}}},
      {"points apart", {{{2, 2}, {2, 2}}, {{15, 15}, {15, 15}}}, 2, {{2, 2, true}, {15, 15, true}}},
      {"a dot that goes on", {{{3, 5}, {3, 5}, {10, 5}}}, 1, {{3, 5, true}, {9, 5, true}, {10, 5, false}}},
      {"a dot at a stroke's end", {{{3, 8}, {10, 8}, {10, 8}}}, 1, {{3, 8, true}, {10, 8, false}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<CallbackEntity> entities;
    for (const std::vector<POINT>& s : k.strokes) entities.push_back({1, s});
    EXPECT_EQ(RunCallbacks(entities, false, true).runs, k.runs);

    Canvas canvas(20, 20);
    uint32_t palette[256] = {};
    palette[1] = RGB(255, 0, 0);
    {
      CallbackPass pass(canvas.dc(), 20, palette, 2);
      g_dwgContext.dots_unseen = true;
      for (const std::vector<POINT>& s : k.strokes) pass.Stroke(1, s);
      DwgFlushLines();
    }
    for (const Pixel& p : k.pixels)
      EXPECT_EQ((::GetPixel(canvas.dc()->m_hDC, p.x, p.y) & 0xFFFFFF) == RGB(255, 0, 0), p.ink)
          << p.x << ", " << p.y;
  }
}

// The pen each polyline of a metafile is drawn with, and how many pens were made for it.
struct PenTrace {
  struct Stroke {
    COLORREF colour;
    LONG width;
    bool operator==(const Stroke& o) const { return colour == o.colour && width == o.width; }
  };
  std::vector<Stroke> strokes;
  int pens_made = 0;
  Stroke current = {CLR_INVALID, -1};
  std::vector<std::pair<DWORD, Stroke>> table;
};

void PrintTo(const PenTrace::Stroke& s, std::ostream* os) {
  *os << "colour " << std::hex << s.colour << std::dec << " width " << s.width;
}

int TracePens(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM out) {
  PenTrace& t = *reinterpret_cast<PenTrace*>(out);
  if (r->iType == EMR_CREATEPEN) {
    const auto* p = reinterpret_cast<const EMRCREATEPEN*>(r);
    ++t.pens_made;
    t.table.push_back({p->ihPen, {p->lopn.lopnColor, p->lopn.lopnWidth.x}});
  } else if (r->iType == EMR_SELECTOBJECT) {
    const DWORD object = reinterpret_cast<const EMRSELECTOBJECT*>(r)->ihObject;
    for (auto it = t.table.rbegin(); it != t.table.rend(); ++it)
      if (it->first == object) {
        t.current = it->second;
        break;
      }
  } else if (r->iType == EMR_POLYPOLYLINE16 || r->iType == EMR_POLYPOLYLINE || r->iType == EMR_POLYLINE16 ||
             r->iType == EMR_POLYLINE) {
    t.strokes.push_back(t.current);
  }
  return 1;
}

// A drawing whose entities run through more colours than the slots hold, again and again (a
// layer of each colour): each stroke is drawn with its own colour (and, printed with the pen
// table's widths, its colour's width), and the pens the slots give up are kept, one pen made a
// colour, not one a stroke.
TEST(DwgPassCallbacks, ColoursBeyondTheSlotsDrawInTheirOwnColours) {
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = RGB(i, 255 - i, (i * 7) & 0xFF);
  const struct {
    const char* what;
    int first, colours, rounds;
    bool pen_widths;
  } cases[] = {
      {"forty colours above the fixed ones, five times", 16, 40, 5, false},
      {"every colour, three times", 1, 255, 3, false},
      {"the cached slots' count exactly", 8, 8, 4, false},
      {"every colour above the slots' own printed with the pen table's widths", 16, 240, 3, true},
      {"forty colours printed in black with the widths", 16, 40, 5, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The printed cases start above the colours whose pens the pass starts with (made here
    // without the table's widths).
    const bool black = k.pen_widths && k.colours == 40;
    PenTrace trace;
    std::vector<PenTrace::Stroke> wanted;
    HDC meta = ::CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    CDC dc;
    dc.Attach(meta);
    {
      CallbackPass pass(&dc, 1000, palette, DwgPenSlots::kSlots);
      // Widths that differ for every colour number, so that a pen kept for one number and given
      // to another shows.
      g_dwgContext.pen_widths = k.pen_widths;
      g_dwgContext.black_pens = black;
      for (int i = 0; i < CPenTable::PenCount; ++i) g_dwgContext.widths[i] = 2 + i % 97;
      for (int round = 0; round < k.rounds; ++round)
        for (int i = 0; i < k.colours; ++i) {
          const int16_t colour = int16_t(k.first + i);
          const LONG x = 3 * i, y = 10 * round;
          pass.Stroke(colour, {{x, y}, {x + 2, y + 5}});
          const LONG width = k.pen_widths ? g_dwgContext.widths[(colour - 1) % CPenTable::PenCount] : 0;
          wanted.push_back({black ? RGB(0, 0, 0) : palette[colour], width});
        }
      DwgFlushLines();
    }
    HENHMETAFILE done = ::CloseEnhMetaFile(dc.Detach());
    ::EnumEnhMetaFile(nullptr, done, &TracePens, &trace, nullptr);
    ::DeleteEnhMetaFile(done);
    EXPECT_EQ(trace.strokes, wanted);
    EXPECT_LE(trace.pens_made, DwgPenSlots::kSlots + k.colours);
  }
}

// On the screen's bitmap a run of one-pixel steps that would ink only pixels its pen has inked
// since the pen last changed, or anything else was drawn, is left out: small text at the view of
// a whole drawing (strokes of a pixel or none, over and over the same few pixels) paints what it
// paints with every run handed over, in one colour or colours in turn, with fills between, with
// longer segments among them and with more runs than one call to GDI takes.
TEST(DwgPassCallbacks, RunsOverInkedPixelsAreLeftOutWithoutChangingThePicture) {
  struct Stroke {
    int16_t colour;  // 0: a filled square in colour 3 instead
    std::vector<POINT> chain;
  };
  // Strokes of 2 to 6 points each a step of -1 to 1 (or, one in `long_every`, up to `reach`) from
  // the last, inside a canvas of 96 x 64, in runs of `same` strokes of one colour; one in
  // `fill_every` a filled square instead.
  auto strokes = [](int count, int same, int colours, int long_every, int reach, int fill_every) {
    std::vector<Stroke> out;
    uint32_t seed = 12345;
    auto next = [&](int n) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 16) % uint32_t(n));
    };
    for (int i = 0; i < count; ++i) {
      if (fill_every && i % fill_every == fill_every - 1) {
        const LONG x = 4 + next(80), y = 4 + next(50);
        out.push_back({0, {{x, y}, {x + 9, y}, {x + 9, y + 7}, {x, y + 7}}});
        continue;
      }
      Stroke s{int16_t(1 + (i / same) % colours), {}};
      POINT p = {2 + next(92), 2 + next(60)};
      s.chain.push_back(p);
      for (int k = 1 + next(5); k > 0; --k) {
        const int step = long_every && next(long_every) == 0 ? reach : 1;
        p.x = std::max<LONG>(0, std::min<LONG>(95, p.x + next(2 * step + 1) - step));
        p.y = std::max<LONG>(0, std::min<LONG>(63, p.y + next(2 * step + 1) - step));
        s.chain.push_back(p);
      }
      out.push_back(s);
    }
    return out;
  };
  const struct {
    const char* what;
    std::vector<Stroke> strokes;
  } cases[] = {
      {"small text in one colour", strokes(1500, 1500, 1, 0, 0, 0)},
      {"colours in turn", strokes(1500, 7, 2, 0, 0, 0)},
      {"fills between", strokes(1500, 1500, 1, 0, 0, 200)},
      {"longer segments among them", strokes(1500, 50, 2, 6, 9, 0)},
      {"steps of two pixels among them", strokes(1500, 1500, 1, 3, 2, 0)},
      {"more runs than one call takes", strokes(6000, 6000, 1, 0, 0, 0)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<COLORREF> picture[2];
    int8_t kept = -1;
    for (int leave_out = 0; leave_out < 2; ++leave_out) {
      Canvas canvas(96, 64);
      uint32_t palette[256] = {};
      palette[1] = RGB(255, 0, 0);
      palette[2] = RGB(0, 0, 255);
      palette[3] = RGB(0, 160, 0);
      {
        CallbackPass pass(canvas.dc(), 64, palette, 4);
        DwgDrawContext& c = g_dwgContext;
        c.dots_unseen = true;
        c.own_bitmap = true;
        if (!leave_out) c.inked_state = 0;  // every run handed over
        for (const Stroke& s : k.strokes) {
          if (s.colour != 0) {
            pass.Stroke(s.colour, s.chain);
            continue;
          }
          DwgSetColorCallback(3, 0);
          std::vector<int32_t> corners;
          for (const POINT& p : s.chain) corners.insert(corners.end(), {p.x, 64 - p.y});
          const int16_t range[2] = {0, int16_t(s.chain.size() - 1)};
          DwgFillPolygonCallback(range, corners.data(), 0);
        }
        DwgFlushLines();
        if (leave_out) kept = c.inked_state;
      }
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) picture[leave_out].push_back(::GetPixel(canvas.dc()->m_hDC, x, y));
    }
    EXPECT_EQ(kept, 1) << "the bitmap's inked pixels were not kept";
    size_t differ = 0;
    for (size_t i = 0; i < picture[0].size(); ++i) differ += picture[0][i] != picture[1][i];
    EXPECT_EQ(differ, 0u);
    // Ink on the grey, not all over it.
    EXPECT_GE(std::set<COLORREF>(picture[0].begin(), picture[0].end()).size(), 2u);
  }
}

// Pixel rows of a raster image as the display sends them: one row of 48 pixels on device row 50
// (window row 14) of a 64 x 64 canvas whose drawing rectangle is its left half. Paper is never
// drawn; bitonal ink takes the view's ink colour (white on a dark screen); with "Dlp" nothing
// goes right of the drawing rectangle.
struct PixelRowCase {
  const char* what;
  bool dark;
  int dlp;
  int32_t kind;         // 2 bitonal, else RGB
  uint8_t first_rgb[3]; // the colour the display gives the row's first pixel
  COLORREF at[4];       // expected at window x 2 (first byte), 10 (second byte), 26 and 42
};

std::vector<uint8_t> PixelRow(const PixelRowCase& k) {
  std::vector<uint8_t> s;
  auto put32 = [&](int32_t v) { s.insert(s.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  auto putd = [&](double v) { s.insert(s.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 8); };
  put32(0x01000000);
  put32(0);
  put32(0);
  put32(k.kind);
  put32(0x02000000);
  for (double v : {0.0, 50.0, 0.0, 0.0, 0.0}) putd(v);
  s.insert(s.end(), k.first_rgb, k.first_rgb + 3);
  s.insert(s.end(), 5, 0);
  for (double v : {48.0, 50.0, 47.0, 0.0, 0.0, 0.0}) putd(v);
  put32(48);
  putd(1.0);
  putd(0.0);
  // Bytes of 8 pixels: set, clear, set, clear, set, clear (bitonal); white, black, white, black,
  // white, black blocks (RGB).
  for (int b = 0; b < 6; ++b) {
    if (k.kind == 2) {
      s.push_back(b % 2 == 0 ? 0xFF : 0x00);
    } else {
      for (int i = 0; i < 8; ++i) s.insert(s.end(), 3, b % 2 == 0 ? 0xFF : 0x00);
    }
  }
  return s;
}

TEST(DwgPixels, PaperIsNotDrawnInkTakesTheViewsColourDlpKeepsToTheRectangle) {
  const COLORREF grey = RGB(128, 128, 128), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  const PixelRowCase cases[] = {
      {"light, set bits are paper", false, 1, 2, {255, 255, 255}, {grey, black, black, grey}},
      {"dark: ink is white", true, 1, 2, {255, 255, 255}, {grey, white, white, grey}},
      {"palette the other way round", false, 1, 2, {0, 0, 0}, {black, grey, grey, grey}},
      {"without Dlp past the rectangle", false, 0, 2, {255, 255, 255}, {grey, black, black, black}},
      {"colour: white is light paper", false, 1, 0, {255, 255, 255}, {grey, black, black, grey}},
      {"colour: black is dark paper", true, 1, 0, {255, 255, 255}, {white, grey, grey, grey}},
  };
  for (const PixelRowCase& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas canvas(64, 64);
    g_dwgContext = DwgDrawContext();
    g_dwgContext.target = canvas.dc();
    g_dwgContext.device_height = 64;
    g_dwgContext.display = {0, 0, 32, 64};
    g_dwgContext.dlp = k.dlp;
    g_dwgContext.dark = k.dark;
    const std::vector<uint8_t> stream = PixelRow(k);
    CDwg::DrawPixelsCallback(stream.data(), int32_t(stream.size()), 0);
    const int xs[4] = {2, 10, 26, 42};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(::GetPixel(canvas.dc()->m_hDC, xs[i], 14) & 0xFFFFFF, k.at[i]) << "x " << xs[i];
    // A long image comes in several calls, only the first with the image's record: the rows of
    // the next call are of the same kind.
    Canvas next(64, 64);
    g_dwgContext.target = next.dc();
    CDwg::DrawPixelsCallback(stream.data() + 16, int32_t(stream.size()) - 16, 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(::GetPixel(next.dc()->m_hDC, xs[i], 14) & 0xFFFFFF, k.at[i]) << "next call, x " << xs[i];
    g_dwgContext = DwgDrawContext();
  }
}
