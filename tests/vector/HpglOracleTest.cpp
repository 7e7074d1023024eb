// The shared plot files against an independent renderer: hp2xx draws each file into a bitmap and
// the converter's entities are drawn into another; both are cut to their ink and laid on a grid
// of 24 by 24 cells, and the cells that hold ink must mostly agree. Line widths, fonts and fill
// styles differ between the two, so the comparison is on where ink lies, not how much.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/TestData.h"
#include "vector/model/Hpgl.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr int kCells = 24;
// Share of the inked cells (of either) that both must ink: the lowest that a plot outside the
// known ones below reaches (fill.plt, 279 of 464 cells: its hatch fills and the input window
// that it draws them in), so that any plot that loses a cell more shows.
constexpr double kMinAgreement = 0.6012;

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> ink;
  bool At(int x, int y) const { return ink[size_t(y) * w + x] != 0; }
};

// hp2xx's picture: a bitmap (P4) of a plot in one colour, a colour picture (P6) of one that
// selects pen colours; ink is every pixel that is not the white of the paper.
bool ReadPicture(const std::string& path, Bitmap* bmp) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P4" && magic != "P6") return false;
  int maxval = 1;
  in >> bmp->w >> bmp->h;
  if (magic == "P6") in >> maxval;
  in.get();
  if (!in || bmp->w <= 0 || bmp->h <= 0 || maxval <= 0 || maxval > 255) return false;
  const size_t row = magic == "P4" ? size_t(bmp->w + 7) / 8 : size_t(bmp->w) * 3;
  std::vector<uint8_t> bytes(row * size_t(bmp->h));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!in) return false;
  bmp->ink.assign(size_t(bmp->w) * bmp->h, 0);
  for (int y = 0; y < bmp->h; ++y)
    for (int x = 0; x < bmp->w; ++x) {
      const uint8_t* r = bytes.data() + size_t(y) * row;
      bmp->ink[size_t(y) * bmp->w + x] =
          magic == "P4" ? (r[x / 8] >> (7 - x % 8)) & 1
                        : r[3 * x] != maxval || r[3 * x + 1] != maxval || r[3 * x + 2] != maxval;
    }
  return true;
}

// Inked cells of a set of points given in any unit, cut to their extents (y up).
std::set<int> CellsOfPoints(const std::vector<std::pair<double, double>>& pts) {
  std::set<int> cells;
  if (pts.empty()) return cells;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto& p : pts) {
    x0 = std::min(x0, p.first);
    x1 = std::max(x1, p.first);
    y0 = std::min(y0, p.second);
    y1 = std::max(y1, p.second);
  }
  double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
  // Each axis spans the grid: the two renderers' default plotter windows differ in aspect.
  for (auto& p : pts) {
    int cx = std::min(kCells - 1, int((p.first - x0) / w * kCells));
    int cy = std::min(kCells - 1, int((p.second - y0) / h * kCells));
    cells.insert(cy * kCells + cx);
  }
  return cells;
}

std::set<int> CellsOfBitmap(const Bitmap& b) {
  std::vector<std::pair<double, double>> pts;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.At(x, y)) pts.push_back({x + 0.5, double(b.h - y) - 0.5});
  return CellsOfPoints(pts);
}

// The converter's entities as points sampled densely along every stroke.
class Sampler : public HpglOutput {
 public:
  std::vector<std::pair<double, double>> pts;
  std::vector<std::vector<std::pair<double, double>>> segments;

  void Segment(double ax, double ay, double bx, double by) { segments.push_back({{ax, ay}, {bx, by}}); }
  uint64_t AddLayer(const char*, uint32_t) override { return 1; }
  void AddLine(const HpglPoint& s, const HpglPoint& e, uint64_t, uint32_t) override {
    Segment(s.x, s.y, e.x, e.y);
  }
  void Arc(double cx, double cy, double r, double s, double e) {
    if (e < s) e += 2 * kPi;
    int n = 64;
    for (int i = 0; i < n; ++i) {
      double a = s + (e - s) * i / n, b = s + (e - s) * (i + 1) / n;
      Segment(cx + r * cos(a), cy + r * sin(a), cx + r * cos(b), cy + r * sin(b));
    }
  }
  void AddArc(const HpglPoint& c, double s, double e, double r, uint64_t, uint32_t) override {
    Arc(c.x, c.y, r, s, e);
  }
  void AddCircle(const HpglPoint& c, double r, uint64_t, uint32_t) override {
    Arc(c.x, c.y, r, 0, 2 * kPi);
  }
  void AddText(const HpglPoint& at, const std::string& text, double height, const char*,
               double rot, int, int, uint64_t, uint32_t) override {
    // The label's box: as wide as its characters advance, as high as they stand.
    double len = double(text.size()) * height * 0.6;
    double c = cos(rot), s = sin(rot);
    double ux = c * len, uy = s * len, vx = -s * height, vy = c * height;
    // Glyph strokes cover the box about as densely as the grid sees them: the box is filled.
    for (int i = 0; i <= 16; ++i)
      Segment(at.x + vx * i / 16, at.y + vy * i / 16, at.x + ux + vx * i / 16,
              at.y + uy + vy * i / 16);
  }
  void AddHatch(const std::vector<HpglPoint>& buf, uint64_t, uint32_t) override {
    size_t first = segments.size();
    for (size_t i = 0; i + 1 < buf.size(); i += 2) {
      if (HpglIsMarker(buf[i + 1])) continue;
      if (HpglIsArcCentre(buf[i])) Arc(buf[i].x, buf[i].y, buf[i].z, buf[i + 1].x, buf[i + 1].y);
      else Segment(buf[i].x, buf[i].y, buf[i + 1].x, buf[i + 1].y);
    }
    // A solid fill: its inside, by the even-odd rule over the boundary, filled on scan lines.
    double y0 = 1e300, y1 = -1e300;
    for (size_t k = first; k < segments.size(); ++k)
      for (auto& p : segments[k]) {
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
      }
    size_t last = segments.size();
    for (int i = 1; i < 48 && y1 > y0; ++i) {
      double y = y0 + (y1 - y0) * i / 48;
      std::vector<double> xs;
      for (size_t k = first; k < last; ++k) {
        auto a = segments[k][0], b = segments[k][1];
        if ((a.second <= y) != (b.second <= y))
          xs.push_back(a.first + (y - a.second) / (b.second - a.second) * (b.first - a.first));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t j = 0; j + 1 < xs.size(); j += 2) Segment(xs[j], y, xs[j + 1], y);
    }
  }
  void Error(const char*) override {}

  std::set<int> Cells() {
    // Sample each segment finely against the overall extents.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto& s : segments)
      for (auto& p : s) {
        x0 = std::min(x0, p.first);
        x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
      }
    double side = std::max(std::max(x1 - x0, y1 - y0), 1e-9);
    for (auto& s : segments) {
      double dx = s[1].first - s[0].first, dy = s[1].second - s[0].second;
      int n = 1 + int(std::hypot(dx, dy) / side * kCells * 4);
      for (int i = 0; i <= n; ++i)
        pts.push_back({s[0].first + dx * i / n, s[0].second + dy * i / n});
    }
    return CellsOfPoints(pts);
  }
};

// hp2xx's picture of a plot file, or false when hp2xx fails on it.
bool RenderWithHp2xx(const fs::path& plot, const fs::path& tmp, Bitmap* out) {
  fs::path pbm = tmp / (plot.filename().string() + ".pbm");
  std::string cmd = "hp2xx -q -m pbm -d 75 -f '" + pbm.string() + "' '" + plot.string() +
                    "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && ReadPicture(pbm.string(), out);
}

bool HaveHp2xx() { return std::system("command -v hp2xx >/dev/null 2>&1") == 0; }

// Plot files on which the two renderers part, each for the instruction named: the converter
// does what it is built to do with it, hp2xx does more. Each stays below the floor; one that
// reaches it needs its place here no more. Each keeps a floor of its own, the agreement it
// reached when it was put here less a hundredth, so that the part the two still share cannot go
// wrong unseen behind the instruction that parts them.
struct Known {
  const char* file;
  const char* instruction;
  const char* reason;
  double floor;
};
const Known kKnown[] = {
    {"pages.hp", "PG", "hp2xx draws only the first page; every page stays in the drawing here", 0.2486},
    {"miter.hp", "LA, PW", "hp2xx inks the pen width with its joins and ends; the drawing keeps hairlines", 0.4567},
    {"la.hp", "LA, PW", "hp2xx inks the pen width with its joins and ends; the drawing keeps hairlines", 0.3646},
    {"ci.hp", "PW", "hp2xx inks the thick pens' width, twice the cells of the hairlines here", 0.4963},
    {"di.hp", "LB, DI", "labels turned by DI: hp2xx strokes its own font, here a label is a text entity", 0.5749},
    {"charsets.hp", "SR", "relative character sizes and slants (SR is skipped here)", 0.5805},
    {"dv.hpg", "DV", "labels stacked vertically: DV is not an instruction of this converter", 0.1415},
    {"cp.hp", "CP", "labels moved by character plots (CP is skipped here)", 0.2547},
    {"lo.hp", "LO", "labels placed by their origin: LO is not an instruction of this converter", 0.2939},
    {"charsize.hp", "SR", "relative character sizes (SR is skipped here)", 0.4329},
    {"spectrum.plt", "SR, CP", "labels sized relatively and moved by character plots, both skipped here", 0.3674},
    {"iw.hp", "IW", "hp2xx clips to the input window; the window is accepted and not applied here", 0.1582},
    {"symbols.hp", "SM", "hp2xx draws the symbol at every point; the symbol draws nothing here", 0.1829},
    {"arcs.hp", "SC", "unequal user scales: hp2xx's default plotter window has another aspect, and "
                      "an arc here stays circular", 0.3506},
    {"at.hpg", "AT", "arcs through three points: AT is not an instruction of this converter, "
                     "the plot's lines stand without them", 0.5770},
    {"bz.hp", "BZ", "Bezier curves, the plot's only strokes: BZ is not an instruction of this "
                    "converter, which says so and draws nothing",
     0.0},  // nothing to compare: its message is checked instead
};

const Known* KnownPart(const std::string& name) {
  for (const Known& k : kKnown)
    if (name == k.file) return &k;
  return nullptr;
}

// Records the converter's error messages besides the strokes.
struct SamplerWithErrors : Sampler {
  std::vector<std::string> errors;
  void Error(const char* text) override { errors.push_back(text); }
};

TEST(HpglOracle, InkLiesWhereHp2xxPutsIt) {
  VV_REQUIRE_TESTDATA();
  const fs::path dir = vvtest::TestDataPath("hpgl");
  ASSERT_TRUE(fs::is_directory(dir)) << "no shared plot files at " << dir;
  if (!HaveHp2xx()) GTEST_SKIP() << "hp2xx is missing";
  fs::path tmp = fs::temp_directory_path() / ("vv_hpgl_oracle_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  int plots = 0, compared = 0;
  double lowest = 1;
  std::string lowest_name;
  std::set<std::string> seen;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    if (ext != ".hp" && ext != ".hpg" && ext != ".plt") continue;
    SCOPED_TRACE(name);
    ++plots;
    seen.insert(name);
    const Known* known = KnownPart(name);
    Bitmap oracle;
    // hp2xx converts every shared plot file: they come from its own test set.
    if (!RenderWithHp2xx(entry.path(), tmp, &oracle)) {
      ADD_FAILURE() << "hp2xx did not convert it";
      continue;
    }
    std::set<int> theirs = CellsOfBitmap(oracle);
    SamplerWithErrors ours;
    // Every shared plot file is taken for one.
    EXPECT_EQ(ConvertHpglPath(entry.path().string().c_str(), ours), kHpglConverted);
    std::set<int> mine = ours.Cells();
    if (theirs.empty()) {
      ADD_FAILURE() << "hp2xx drew nothing: nothing to compare";
      continue;
    }
    if (mine.empty()) {
      if (known && std::string(known->instruction) == "BZ") {
        // The plot's strokes are all of the one instruction the converter does not know.
        EXPECT_NE(std::find(ours.errors.begin(), ours.errors.end(), "Illegal HPGL command."),
                  ours.errors.end())
            << "the converter drew nothing and did not say why";
        continue;
      }
      ADD_FAILURE() << "hp2xx inks " << theirs.size() << " cells, the converter draws nothing";
      continue;
    }
    size_t both = 0;
    for (int c : mine) both += theirs.count(c);
    size_t either = mine.size() + theirs.size() - both;
    double agreement = double(both) / double(either);
    std::printf("%-22s agreement %.4f (%zu and %zu cells)%s%s\n", name.c_str(), agreement,
                mine.size(), theirs.size(), known ? "  known: " : "",
                known ? known->instruction : "");
    ++compared;
    if (known) {
      EXPECT_LT(agreement, kMinAgreement)
          << "reaches the floor: " << known->instruction << " (" << known->reason
          << ") parts the two renderers no more";
      EXPECT_GE(agreement, known->floor) << "below what it reached beside " << known->instruction;
      continue;
    }
    EXPECT_GE(agreement, kMinAgreement);
    if (agreement < lowest) lowest = agreement, lowest_name = name;
  }
  fs::remove_all(tmp);
  for (const Known& k : kKnown) EXPECT_TRUE(seen.count(k.file)) << k.file << " is not a shared plot file";
  std::printf("%d plot files, %d compared; the lowest agreement outside the known ones %.4f (%s), "
              "the floor %.4f\n",
              plots, compared, lowest, lowest_name.c_str(), kMinAgreement);
  EXPECT_GT(plots, 0);
}

// Width over height of what was drawn: hp2xx's ink, and the extents of the converter's strokes.
double InkAspect(const Bitmap& b) {
  int x0 = b.w, y0 = b.h, x1 = -1, y1 = -1;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.At(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? 0 : double(x1 - x0 + 1) / double(y1 - y0 + 1);
}

double StrokeAspect(const Sampler& s) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto& seg : s.segments)
    for (auto& p : seg) {
      x0 = std::min(x0, p.first);
      x1 = std::max(x1, p.first);
      y0 = std::min(y0, p.second);
      y1 = std::max(y1, p.second);
    }
  return y1 > y0 ? (x1 - x0) / (y1 - y0) : 0;
}

// However a plot starts, its first instruction is read: a plot whose first line is a move must
// not draw from the origin. A preamble before the plot (a printer job's escapes, a line of some
// program) is still passed over. The drawn L is twice as high as wide; a stray line from (0, 0)
// makes the picture wider than high.
TEST(HpglOracle, APlotIsReadFromItsFirstInstruction) {
  if (!HaveHp2xx()) GTEST_SKIP() << "hp2xx is missing";
  fs::path tmp = fs::temp_directory_path() / ("vv_hpgl_start_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  const std::string plot = "PA4000,3000;PD4000,1000,5000,1000;PU;";
  const struct {
    const char* name;
    std::string start;
  } kStarts[] = {
      {"first_instruction", ""},
      {"leading_blanks", "  \r\n\t"},
      {"in_first", "IN;"},
      {"escape_preamble", "\x1b" "E\x1b%-1BIN;"},
      {"leading_terminator", ";"},
  };
  for (const auto& c : kStarts) {
    SCOPED_TRACE(c.name);
    fs::path file = tmp / (std::string(c.name) + ".hp");
    std::string bytes = c.start + plot;
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    Bitmap oracle;
    ASSERT_TRUE(RenderWithHp2xx(file, tmp, &oracle));
    Sampler ours;
    EXPECT_EQ(ConvertHpglPath(file.string().c_str(), ours), kHpglConverted);
    EXPECT_EQ(ours.segments.size(), 2u);
    EXPECT_NEAR(StrokeAspect(ours), InkAspect(oracle), 0.05);
    EXPECT_NEAR(StrokeAspect(ours), 0.5, 1e-9);
  }
  fs::remove_all(tmp);
}

// hp2xx's own test plot of line joins opens with "PA4000,3000;": its picture has the shape of
// hp2xx's, with no line from the origin.
TEST(HpglOracle, MiterPlotHasHp2xxsShape) {
  VV_REQUIRE_TESTDATA();
  const fs::path file = vvtest::TestDataPath("hpgl/miter.hp");
  ASSERT_TRUE(fs::exists(file)) << "no shared plot file " << file;
  if (!HaveHp2xx()) GTEST_SKIP() << "hp2xx is missing";
  fs::path tmp = fs::temp_directory_path() / ("vv_hpgl_miter_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  Bitmap oracle;
  ASSERT_TRUE(RenderWithHp2xx(file, tmp, &oracle));
  Sampler ours;
  EXPECT_EQ(ConvertHpglPath(file.string().c_str(), ours), kHpglConverted);
  // hp2xx inks the pens' width around the strokes, which widens its picture a little.
  EXPECT_NEAR(StrokeAspect(ours), InkAspect(oracle), 0.1 * InkAspect(oracle));
  for (auto& seg : ours.segments)
    for (auto& p : seg) EXPECT_FALSE(p.first == 0 && p.second == 0) << "a line from the origin";
  fs::remove_all(tmp);
}

// The runs of rows that hold ink, top down: (first row, last row).
std::vector<std::pair<int, int>> InkRows(const Bitmap& b) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < b.h; ++y) {
    bool inked = false;
    for (int x = 0; x < b.w && !inked; ++x) inked = b.At(x, y);
    if (!inked) continue;
    if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
    else runs.push_back({y, y});
  }
  return runs;
}

// A label of three lines broken by carriage returns and line feeds: hp2xx puts each line under
// the last, one line pitch (twice the character height) apart; the converter makes one text a
// line, each where hp2xx begins it.
TEST(HpglOracle, LabelLinesStandWhereHp2xxPutsThem) {
  if (!HaveHp2xx()) GTEST_SKIP() << "hp2xx is missing";
  fs::path tmp = fs::temp_directory_path() / ("vv_hpgl_lines_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  fs::path file = tmp / "lines.hp";
  const std::string bytes = "IN;SP1;PA1000,5000;SI0.5,1;LBHH\r\nHH\r\nHH\x03;";
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  Bitmap oracle;
  ASSERT_TRUE(RenderWithHp2xx(file, tmp, &oracle));
  const std::vector<std::pair<int, int>> rows = InkRows(oracle);
  ASSERT_EQ(rows.size(), 3u);
  const double theirHeight = rows[0].second - rows[0].first + 1;
  const double theirPitch = rows[1].first - rows[0].first;

  struct Texts : Sampler {
    std::vector<HpglPoint> at;
    std::vector<std::string> text;
    double height = 0;
    void AddText(const HpglPoint& p, const std::string& t, double h, const char*, double, int,
                 int, uint64_t, uint32_t) override {
      at.push_back(p);
      text.push_back(t);
      height = h;
    }
  } ours;
  EXPECT_EQ(ConvertHpglPath(file.string().c_str(), ours), kHpglConverted);
  ASSERT_EQ(ours.text, (std::vector<std::string>{"HH", "HH", "HH"}));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(ours.at[i].x, ours.at[0].x) << "a carriage return goes back";
    EXPECT_NEAR((ours.at[i - 1].y - ours.at[i].y) / ours.height, theirPitch / theirHeight, 0.1);
  }
  fs::remove_all(tmp);
}

}  // namespace
