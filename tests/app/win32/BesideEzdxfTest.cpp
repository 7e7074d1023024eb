// Small drawings written with ezdxf (drawings_beside_ezdxf.py, a Unix program started through
// Wine), drawn by the program's own road (Snapshot.h) and set beside the pictures of ezdxf's
// drawing add-on, measured as the picture study measures them; where the add-on does not draw a
// feature as the data say (vertical styles, constant attribute definitions, marks sized by the
// view), the program's picture is checked where the entity data place the ink.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/win32/Snapshot.h"
#include "tests/framework/win32/PdfPrinter.h"
#include "tests/framework/win32/WinTestSupport.h"

namespace {

std::string g_unix;  // the drawings' folder, as a Unix path and as Wine sees it
std::string g_dir;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs the helper with the verb over the folder and waits for the marker it writes last.
bool RunHelper(const char* verb, const char* marker) {
  const std::string done = g_dir + "\\" + marker;
  DeleteFileA(done.c_str());
  const std::string cmd = "start.exe /wait /unix /usr/bin/python3 " + std::string(VV_APP_WIN_TEST_DIR) +
                          "/drawings_beside_ezdxf.py " + verb + " " + g_unix;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  WaitForSingleObject(pi.hProcess, 300000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // start.exe may come back before the Unix program has finished.
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 300000; Sleep(200))
    if (Exists(done)) return true;
  return false;
}

class BesideEzdxf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/vv_beside_ezdxf_%lu", GetCurrentProcessId());
    g_unix = name;
    g_dir = vvtest::UnixToWine(g_unix);
    CreateDirectoryA(g_dir.c_str(), nullptr);
    written_ = RunHelper("write", "written");
  }
  void SetUp() override { ASSERT_TRUE(written_) << "ezdxf (python3-ezdxf, python3-matplotlib) wrote no drawings"; }

  // The drawing as the program shows it, also kept as NAME.ours.png beside the reference.
  static SnapshotPicture Draw(const std::string& name) {
    SnapshotOptions options;
    options.width = 800;
    options.height = 600;
    SnapshotPicture p;
    EXPECT_EQ(TakeSnapshot((g_dir + "\\" + name + ".dxf").c_str(), options, &p), kSnapshotDrawn) << name;
    if (p.width > 0) WriteSnapshotPng((g_dir + "\\" + name + ".ours.png").c_str(), p);
    return p;
  }
  static bool written_;
};
bool BesideEzdxf::written_ = false;

bool Ink(const SnapshotPicture& p, int x, int y) {
  const uint8_t* c = p.At(x, y);
  return c[0] < 200 || c[1] < 200 || c[2] < 200;
}

// The box of the ink in the picture's rectangle (x0, y0)-(x1, y1), ends included.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};
InkBox BoxOf(const SnapshotPicture& p, int x0, int y0, int x1, int y1) {
  InkBox b;
  for (int y = std::max(0, y0); y <= std::min(p.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(p.width - 1, x1); ++x)
      if (Ink(p, x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Drawing coordinates onto the picture, from a known rectangle of the drawing and where its ink
// lies in the picture.
struct Map {
  InkBox at;
  double x0, y0, x1, y1;
  int X(double x) const { return at.left + int((x - x0) / (x1 - x0) * (at.right - at.left) + 0.5); }
  int Y(double y) const { return at.bottom - int((y - y0) / (y1 - y0) * (at.bottom - at.top) + 0.5); }
};

// Drawings that ezdxf's add-on draws as their data say: the program's picture differs from it
// by less than the study's SAME class (8 % of either picture's ink farther than 3 pixels from
// the other's). Before: the proxy graphics after a 160 count were lost, the hatch whose spline
// side was followed by "97 0" and a line edge filled a sliver, and TrueType text in a vertical
// style stood in a column.
TEST_F(BesideEzdxf, DrawingsDrawAsEzdxfDrawsThem) {
  const char* names[] = {"proxy_92",           "proxy_160",
                         "hatch_spline_second", "hatch_spline_last",
                         "hatch_ellipse_edge", "vertical_truetype_text",
                         "dimension_without_graphics"};
  for (const char* name : names) Draw(name);
  ASSERT_TRUE(RunHelper("measure", "measured"));
  std::ifstream in(g_dir + "\\measures.txt");
  std::map<std::string, std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string name;
    double diff = 0, missed = 0, extra = 0;
    if (s >> name >> diff >> missed >> extra) rows[name] = {diff, missed, extra};
  }
  for (const char* name : names) {
    ASSERT_TRUE(rows.count(name)) << name << ": not measured (pictures in " << g_unix << ")";
    EXPECT_LT(rows[name][0], 8.0) << name << ": missed " << rows[name][1] << " %, extra " << rows[name][2]
                                  << " % (" << g_unix << "/" << name << ".side.png)";
  }
}

// Two metric slabs hatched at scale 1 with the standard concrete and sand patterns (the sand all
// dots), and squares hatched with sand and bricks whose tens of thousands of dots and dashes lie
// far closer than a pixel, viewed and printed: every region that ezdxf's add-on inks has ink in
// the program's picture, and no region it leaves bare has any (counted by the helper on a grid
// over the ink, the two renderers' lines and dots being of other widths). Before, the printed
// sand slab was bare: its dots, lines of no length, left no pixel on a page drawn through the
// system.
TEST_F(BesideEzdxf, DensePatternsInkWhereEzdxfInks) {
  const char* const names[] = {"hatched_slabs", "fine_patterns"};
  for (const char* name : names) {
    Draw(name);
    SnapshotOptions options;
    options.width = 800;
    options.height = 600;
    options.print = true;
    SnapshotPicture printed;
    ASSERT_EQ(TakeSnapshot((g_dir + "\\" + name + ".dxf").c_str(), options, &printed), kSnapshotDrawn) << printed.note;
    ASSERT_TRUE(WriteSnapshotPng((g_dir + "\\" + name + ".print.png").c_str(), printed));
  }
  ASSERT_TRUE(RunHelper("cover", "covered"));
  std::ifstream in(g_dir + "\\covers.txt");
  std::map<std::string, int> cells;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string drawing, kind;
    int n = -1;
    if (s >> drawing >> kind >> n) cells[drawing + " " + kind] = n;
  }
  for (const char* name : names)
    for (const char* kind : {"ours", "print"}) {
      const std::string row = std::string(name) + " " + kind;
      ASSERT_TRUE(cells.count(row)) << row << ": not measured (pictures in " << g_unix << ")";
      EXPECT_EQ(cells[row], 0) << row << ": regions inked in one picture only (" << g_unix << "/" << name << ")";
    }
}

// The arch of a flat ellipse over a rectangle (frame (-12, -8)-(12, 6)): the elliptic edge's
// angles of 30 and 150 degrees put its ends at x 4.6 on either side, where the rectangle's
// sides stand. Taken for ellipse parameters, they put them at x 8.7, and the fill grew wings
// (a few percent of its ink, below what the comparison above tells apart).
TEST_F(BesideEzdxf, EllipticHatchEdgeEndsWhereItsAnglesSay) {
  const SnapshotPicture p = Draw("hatch_ellipse_edge");
  const Map m{BoxOf(p, 0, 0, p.width - 1, p.height - 1), -12, -8, 12, 6};
  ASSERT_FALSE(m.at.empty());
  int left = p.width, right = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      if (c[2] > 150 && c[0] < 100 && c[1] < 100) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  ASSERT_GE(right, 0) << "no fill";
  const double end = 10 * 0.3 / std::hypot(0.3, std::tan(30 * 3.14159265358979 / 180));  // 4.6
  EXPECT_NEAR(left, m.X(-end), 3);
  EXPECT_NEAR(right, m.X(end), 3);
}

// Inside an inserted block a constant attribute definition shows its value ("CONSTANT", across
// most of the block's 40 x 10 frame), not its tag ("T", a letter's width).
TEST_F(BesideEzdxf, ConstantAttributeShowsItsValue) {
  const SnapshotPicture p = Draw("constant_attribute");
  const InkBox frame = BoxOf(p, 0, 0, p.width - 1, p.height - 1);
  ASSERT_FALSE(frame.empty());
  const InkBox text = BoxOf(p, frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 3);
  ASSERT_FALSE(text.empty());
  EXPECT_GT(text.right - text.left, (frame.right - frame.left) / 2);
}

// In a vertical style with a shape font, an aligned text and a fit text of height 4 run down
// their columns from y 100 to y 0 at x -30 and x 5, inside the frame (-50, -10)-(50, 110); the
// fit text's characters keep their width across the column. An MTEXT in the vertical TrueType
// style stands in a column from (30, 100). Before, the aligned text was
// sized from one character's width, some eight times too tall, and ran out of the frame.
TEST_F(BesideEzdxf, VerticalTextsStandInTheirColumns) {
  const SnapshotPicture p = Draw("vertical_texts");
  const Map m{BoxOf(p, 0, 0, p.width - 1, p.height - 1), -50, -10, 50, 110};
  ASSERT_FALSE(m.at.empty());
  // The frame is the outermost ink: its sides are lines of ink.
  int left_side = 0;
  for (int y = m.at.top; y <= m.at.bottom; ++y) left_side += Ink(p, m.at.left, y) || Ink(p, m.at.left + 1, y);
  EXPECT_GT(left_side, (m.at.bottom - m.at.top) * 9 / 10);
  const int slack = 4;
  struct Column {
    const char* name;
    double x0, x1, y0, y1;  // where the ink stands, in drawing units
  };
  const Column columns[] = {{"aligned", -42, -10, 0, 100}, {"fit", 0, 10, 0, 100}, {"paragraph", 28, 38, 70, 100}};
  for (const Column& c : columns) {
    SCOPED_TRACE(c.name);
    // The ink between the frame's sides in the column's band, a little wider than its place.
    const InkBox b = BoxOf(p, m.X(c.x0 - 2), m.Y(c.y1 + 5), m.X(c.x1 + 2), m.Y(c.y0 - 5));
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.left, m.X(c.x0) - slack);
    EXPECT_LE(b.right, m.X(c.x1) + slack);
    EXPECT_LE(b.top, m.Y(c.y1) + slack + (c.name[0] == 'p' ? 0 : 4));
    EXPECT_GE(b.bottom, m.Y(c.y0 + (c.name[0] == 'p' ? 10 : 0)) - slack);
    EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left));  // a column, not a line
  }
}

// Two lines 100 units long and four points whose marks (crosses) are sized by the view, without
// extents in the header: the lines span the picture (less its margin), the marks stand at the
// points. Before, the marks were sized by the guessed window of the extents pass, widened the
// extents, and the lines filled about half the picture.
TEST_F(BesideEzdxf, MarksSizedByTheViewLeaveTheDrawingItsSize) {
  const SnapshotPicture p = Draw("relative_points");
  const InkBox all = BoxOf(p, 0, 0, p.width - 1, p.height - 1);
  ASSERT_FALSE(all.empty());
  EXPECT_GT(all.right - all.left, p.width * 9 / 10);
  // The lines are the ink's top and bottom rows, from its left to its right.
  const Map m{all, 0, 0, 100, 60};
  EXPECT_TRUE(Ink(p, m.X(50), m.at.top));
  EXPECT_TRUE(Ink(p, m.X(50), m.at.bottom));
  for (double x : {10.0, 40.0, 60.0, 90.0}) {
    const InkBox mark = BoxOf(p, m.X(x) - 30, m.Y(30) - 30, m.X(x) + 30, m.Y(30) + 30);
    ASSERT_FALSE(mark.empty()) << x;
    EXPECT_NEAR((mark.left + mark.right) / 2.0, m.X(x), 3) << x;
    EXPECT_NEAR((mark.top + mark.bottom) / 2.0, m.Y(30), 3) << x;
  }
}

// A frame (1000, 1000)-(1200, 1100) far from the origin and a dimension inside it whose
// definition point is the origin and whose block draws nothing (empty, only its definition points
// on DEFPOINTS, not named, named but missing), in a release 12 and a release 2000 file: the
// frame is all the drawing covers and spans the picture less its margin, and nothing is drawn
// outside it.
TEST_F(BesideEzdxf, DimensionWithoutGraphicsAddsNothing) {
  const char* forms[] = {"empty", "points", "unnamed", "missing"};
  for (const char* version : {"R12", "R2000"})
    for (const char* form : forms) {
      const std::string name = std::string("empty_dimension_") + version + "_" + form;
      SCOPED_TRACE(name);
      const SnapshotPicture p = Draw(name);
      const InkBox all = BoxOf(p, 0, 0, p.width - 1, p.height - 1);
      ASSERT_FALSE(all.empty());
      EXPECT_GT(all.right - all.left, p.width * 9 / 10);
      // The frame's sides are the ink's outermost rows and columns.
      int top = 0, left = 0;
      for (int x = all.left; x <= all.right; ++x) top += Ink(p, x, all.top) || Ink(p, x, all.top + 1);
      for (int y = all.top; y <= all.bottom; ++y) left += Ink(p, all.left, y) || Ink(p, all.left + 1, y);
      EXPECT_GT(top, (all.right - all.left) * 9 / 10);
      EXPECT_GT(left, (all.bottom - all.top) * 9 / 10);
    }
}

}  // namespace
