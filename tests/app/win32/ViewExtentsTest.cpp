// The view's "zoom entire" under Wine: a drawing whose only content is the frame of its extents
// shows all four sides of the frame, whether the frame is wider, taller or as wide as the window;
// geometry on the extents' maximum x and y must not fall one pixel outside the picture.
// The view lost the top and bottom sides of a wide frame and the right side of a tall one: the
// drawing was painted into exactly the extents' rectangle, whose edges the sides fall on or half a
// pixel past.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "VLRDoc.h"
#include "VLRView.h"
#include "tests/app/win32/DocViewFixture.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

class CExtentsApp : public CTestDocApp {
 public:
  CExtentsApp() : CTestDocApp(700, 500) {}
  BOOL InitInstance() override {
    return InitDwgToolkitOnce(::GetModuleHandleA(nullptr)) && CTestDocApp::InitInstance();
  }
};

// A release 12 DXF of the rectangle (0, 0)-(w, h) as four lines, with those extents.
std::string WriteFrame(const char* name, double w, double h) {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n"
               "9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n9\n$EXTMAX\n10\n%g\n20\n%g\n30\n0.0\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n",
               w, h);
  const double pts[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n30\n0.0\n11\n%g\n21\n%g\n31\n0.0\n", pts[i][0], pts[i][1],
                 pts[i + 1][0], pts[i + 1][1]);
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  return path;
}

// A release 2000 DXF without header extents: the frame (0, 0)-(1000, 700) as four lines, then
// 7,000 small solid triangles (3 wide at a pitch of 5, from (10, 10)) and 40 solid hatches of
// 1,000 random points over (10, 10)-(210, 210), each crossing itself everywhere. The triangles
// are cheap for the device, the tangles together cost it more than the pass's bound at the
// window the program first looks through: the pass that finds the extents ends its drawing
// among them.
std::string WriteCostlyFills(const char* name) {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFFF\n0\nENDSEC\n"
             "0\nSECTION\n2\nENTITIES\n", f);
  int handle = 0x100;
  const double frame[5][2] = {{0, 0}, {1000, 0}, {1000, 700}, {0, 700}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    std::fprintf(f, "0\nLINE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n%g\n20\n%g\n30\n0\n11\n%g\n21\n%g\n31\n0\n",
                 handle++, frame[i][0], frame[i][1], frame[i + 1][0], frame[i + 1][1]);
  auto hatch = [&](const std::vector<std::pair<double, double>>& points) {
    std::fprintf(f, "0\nHATCH\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n"
                 "210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n%d\n",
                 handle++, int(points.size()));
    for (const auto& p : points) std::fprintf(f, "10\n%.3f\n20\n%.3f\n", p.first, p.second);
    std::fputs("97\n0\n75\n0\n76\n1\n98\n0\n", f);
  };
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 70; ++j) {
      const double x = 10 + 5.0 * i, y = 10 + 5.0 * j;
      hatch({{x, y}, {x + 3, y}, {x + 1.5, y + 3}});
    }
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  for (int k = 0; k < 40; ++k) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 1000; ++i) {
      const double x = 10 + 200 * next();
      points.push_back({x, 10 + 200 * next()});
    }
    hatch(points);
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  return path;
}

// A release 2000 DXF without header extents: 30,000 insertions, nearly on one another, of a block
// of 400 lines 1,000 units long fanning over (0, 0)-(1000, 1000), then one more insertion at
// (3000, 2000): the drawing covers (0, 0)-(4000, 3000). The lines, each crossing the window the
// program first looks through, cost the pass its bound long before the last insertion.
std::string WriteOverlappingFans(const char* name) {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFFF\n0\nENDSEC\n"
             "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n"
             "2\nFAN\n70\n0\n10\n0\n20\n0\n30\n0\n3\nFAN\n", f);
  int handle = 0x100;
  for (int i = 0; i < 400; ++i)
    std::fprintf(f, "0\nLINE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n%g\n30\n0\n"
                 "11\n1000\n21\n%g\n31\n0\n", handle++, 2.5 * i, 1000 - 2.5 * i);
  std::fputs("0\nENDBLK\n5\n21\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n0\nENDSEC\n"
             "0\nSECTION\n2\nENTITIES\n", f);
  auto insert = [&](double x, double y) {
    std::fprintf(f, "0\nINSERT\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\nFAN\n"
                 "10\n%g\n20\n%g\n30\n0\n", handle++, x, y);
  };
  for (int i = 0; i < 30000; ++i) insert(0.01 * (i % 100), 0.01 * (i / 100));
  insert(3000, 2000);
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  return path;
}

class ViewExtentsTest : public DocViewFixture {
 protected:
  // The dark pixels of the view (the frame on the white sheet; what lies beside the sheet is
  // grey) and the box they span.
  struct Ink {
    std::vector<std::vector<bool>> at;
    int left, right, top, bottom;
  };
  Ink ReadInk() {
    RECT rc;
    ::GetClientRect(m_view->m_hWnd, &rc);
    CClientDC dc(m_view);
    Ink ink{std::vector<std::vector<bool>>(rc.bottom, std::vector<bool>(rc.right)), int(rc.right), -1,
            int(rc.bottom), -1};
    for (int y = 0; y < rc.bottom; ++y)
      for (int x = 0; x < rc.right; ++x) {
        const COLORREF px = ::GetPixel(dc.m_hDC, x, y);
        if (GetRValue(px) + GetGValue(px) + GetBValue(px) > 3 * 100) continue;
        ink.at[y][x] = true;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  }
  // Each side of the box the ink spans is a side of the frame, drawn nearly whole.
  static void ExpectFrameSides(const Ink& ink) {
    int n[4] = {0, 0, 0, 0};
    for (int x = ink.left; x <= ink.right; ++x) n[0] += ink.at[ink.top][x], n[1] += ink.at[ink.bottom][x];
    for (int y = ink.top; y <= ink.bottom; ++y) n[2] += ink.at[y][ink.left], n[3] += ink.at[y][ink.right];
    const int w = ink.right - ink.left + 1, h = ink.bottom - ink.top + 1;
    EXPECT_GE(n[0] * 10, w * 9) << "top side";
    EXPECT_GE(n[1] * 10, w * 9) << "bottom side";
    EXPECT_GE(n[2] * 10, h * 9) << "left side";
    EXPECT_GE(n[3] * 10, h * 9) << "right side";
  }
};

struct FrameCase {
  const char* file;
  double w, h;
};

TEST_F(ViewExtentsTest, ZoomEntireShowsEverySideOfTheExtentsFrame) {
  static const FrameCase cases[] = {
      {"vv_extents_wide.dxf", 1000, 100},
      {"vv_extents_tall.dxf", 100, 1000},
      {"vv_extents_square.dxf", 500, 500},
  };
  OpenDrawing(new CExtentsApp, WriteFrame(cases[0].file, cases[0].w, cases[0].h));
  ASSERT_FALSE(HasFatalFailure());
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.file);
    if (&c != &cases[0]) {
      m_doc->OnCloseDocument();
      const std::string path = WriteFrame(c.file, c.w, c.h);
      m_view = vvtest::OpenPainted(m_app, path);
      DeleteFileA(m_drawing.c_str());
      m_drawing = path;
      ASSERT_NE(nullptr, m_view);
      m_doc = m_view->GetDocument();
    }
    ASSERT_TRUE(m_doc->IsVector());
    m_view->ZoomEntire();
    vvtest::Pump(30);

    const Ink ink = ReadInk();
    ASSERT_GT(ink.right - ink.left, 20);
    ASSERT_GT(ink.bottom - ink.top, 20);
    ExpectFrameSides(ink);
  }
}

// A drawing of costly fills, whose pass that finds its extents a bound of time once cut, opens on
// all of it, drawn whole, and "zoom entire" shows all of it: the frame round the drawing is whole
// in the window, its four sides drawn, the paper inside it clear beyond the fills. (The extents
// come from what the drawing holds, not from a header that holds none.)
TEST_F(ViewExtentsTest, ADrawingOfCostlyFillsOpensOnAllOfIt) {
  OpenDrawing(new CExtentsApp, WriteCostlyFills("vv_extents_costly_fills.dxf"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_doc->IsVector());
  vvtest::Pump(30);
  EXPECT_FALSE(m_doc->m_pDwg->WasTooComplex());
  for (int entire = 0; entire < 2; ++entire) {
    SCOPED_TRACE(entire ? "zoom entire" : "as opened");
    if (entire) m_view->ZoomEntire();
    vvtest::Pump(30);
    const Ink ink = ReadInk();
    ASSERT_GT(ink.right - ink.left, 100);
    ASSERT_GT(ink.bottom - ink.top, 70);
    ExpectFrameSides(ink);
    const int left = ink.left, right = ink.right, top = ink.top;
    const int w = ink.right - ink.left + 1, h = ink.bottom - ink.top + 1;
    // The frame is 1000 by 700, and its upper right beyond the fills is paper.
    EXPECT_NEAR(double(w) / h, 1000.0 / 700.0, 0.05);
    int paper = 0, looked = 0;
    for (int y = top + h / 10; y < top + h / 3; ++y)
      for (int x = left + w * 6 / 10; x < right - w / 10; ++x, ++looked) paper += !ink.at[y][x];
    EXPECT_GT(paper * 10, looked * 9);
  }
}

// A drawing of many insertions of a block of long lines, whose header holds no extents, opens on
// all of it (its open was once cut among the insertions, and it opened on a guess of the
// program's, a corner of it or nothing).
TEST_F(ViewExtentsTest, ADrawingOfOverlappingInsertionsOpensOnAllOfIt) {
  OpenDrawing(new CExtentsApp, WriteOverlappingFans("vv_extents_fans.dxf"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_doc->IsVector());
  vvtest::Pump(30);
  EXPECT_FALSE(m_doc->m_pDwg->WasTooComplex());
  // The window the drawing opened in: what it covers and a margin of a hundredth.
  EXPECT_NEAR(m_doc->m_pDwg->m_dWindowWidth, 4040, 40);
  EXPECT_NEAR(m_doc->m_pDwg->m_dWindowHeight, 3030, 30);
}

}  // namespace
