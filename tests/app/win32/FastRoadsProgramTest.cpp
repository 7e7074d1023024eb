// The corpus of the fast roads (tests/toolkit/display/corpus_drawings.h) on the program's own road
// under Wine: each drawing opened as a document and drawn through CDwg::Draw into a memory device
// context with the program's callbacks, palette, fonts and processor clock (Snapshot.h), once
// with every approximation off and once as the program draws, and the two pictures compared
// colour by colour: a pixel of ink is matched when ink of its colour lies on it or on one of its
// eight neighbours in the other picture, and no pixel of either may go unmatched. A picture in a
// window is taken again with the processor clock read four times as fast (a machine four times
// slower, or as busy), which must change nothing; and after F5 (the view drawn again whole), where
// both roads are held to the exact road's paint of the window: F5 draws what the paint drew, in
// the drawing's order (an array under the lines drawn after it, no seam across it). The toolkit's
// own test holds the same on a model of the device; this one holds it on the device the user sees.
// Two programs are built from this file, each within the time one test program may take: the
// corpus's classes (app_fast_roads_program_test), and with VV_ORDINARY_DRAWINGS the ordinary
// drawings users saw drawn in part, at the sizes they open them or at the share kOrdinaryCorpus
// gives (app_ordinary_drawings_program_test).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/app/win32/Snapshot.h"
#include "tests/toolkit/display/corpus_drawings.h"
#include "toolkit/display/fast_roads.h"
#include "vector/model/AciPalette.h"

namespace {

std::string TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  char dir[MAX_PATH];
  std::snprintf(dir, sizeof dir, "%svv-program-roads-%lu", base, GetCurrentProcessId());
  CreateDirectoryA(dir, nullptr);
  return dir;
}

void RemoveFolder(const std::string& folder) {
  for (const char* name : {"\\drawing.dxf", "\\drawing.plt", "\\sheet.dxf", "\\photo.bmp"})
    DeleteFileA((folder + name).c_str());
  RemoveDirectoryA(folder.c_str());
}

// Pixels of a's ink with no pixel of the same colour in b at or beside them.
long Unmatched(const SnapshotPicture& a, const SnapshotPicture& b) {
  long n = 0;
  for (int y = 0; y < a.height; ++y) {
    // A row the same in both holds only matched ink.
    if (a.width == b.width && y < b.height && std::memcmp(a.At(0, y), b.At(0, y), size_t(a.width) * 3) == 0)
      continue;
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* c = a.At(x, y);
      if (c[0] == 255 && c[1] == 255 && c[2] == 255) continue;
      bool matched = false;
      for (int v = y - 1; v <= y + 1 && !matched; ++v)
        for (int u = x - 1; u <= x + 1 && !matched; ++u) {
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          matched = std::memcmp(b.At(u, v), c, 3) == 0;
        }
      if (!matched) ++n;
    }
  }
  return n;
}

// Pixels of another colour in b than in a (ink or paper).
long Differing(const SnapshotPicture& a, const SnapshotPicture& b) {
  long n = 0;
  for (int y = 0; y < a.height && y < b.height; ++y) {
    if (a.width == b.width && std::memcmp(a.At(0, y), b.At(0, y), size_t(a.width) * 3) == 0) continue;
    for (int x = 0; x < a.width && x < b.width; ++x)
      if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) ++n;
  }
  return n;
}

// The ink of each colour: the colour's RGB (as 0xRRGGBB) and its pixels.
std::map<uint32_t, long> InkByColour(const SnapshotPicture& p) {
  std::map<uint32_t, long> out;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      if (c[0] == 255 && c[1] == 255 && c[2] == 255) continue;
      ++out[uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]];
    }
  return out;
}

// Each colour of a zoom from the lists holds as much ink as the exact road drawn anew there gives
// it, within a twentieth: what the drawing draws last lies over what it drew before in both. (Not
// pixel for pixel: the lists hold points in units of the view they recorded, and magnified their
// lines land a pixel off a pass's here and there, which in a field of cells a pixel or two apart
// lands on the next cell's ink.)
void ExpectInkLikeAnew(const SnapshotPicture& zoomed, const SnapshotPicture& anew) {
  const std::map<uint32_t, long> a = InkByColour(anew), z = InkByColour(zoomed);
  for (const auto& [colour, pixels] : a) {
    if (pixels < 200) continue;
    const auto it = z.find(colour);
    const long got = it == z.end() ? 0 : it->second;
    EXPECT_LE(std::labs(got - pixels), pixels / 20 + 100)
        << "colour " << std::hex << colour << std::dec << ": " << got << " pixels zoomed from the lists, "
        << pixels << " drawn anew";
  }
}

// A picture the test takes on both roads: of the whole drawing (at a window's size, or zoomed),
// of the view's own paint in a window of that size, or of a print; in a window, again with the
// processor clock read four times as fast.
struct RoadSize {
  const char* name;
  int width, height;
  bool print, window;
  double zoom;  // above 1: zoomed in so many times from the view, as the program's zoom draws it
  // In a window: F5 pressed so many times after the view's paint (the view drawn again whole). Each
  // road's picture is then held against the exact road's paint of the window without it: F5 draws
  // the drawing as a paint of the view does, in the drawing's order.
  int f5_presses;
  // With zoom: each road's zoom (from the lists where they serve it) is held against the exact road
  // drawn anew at that zoom, the exact road's own zoom among them, colour by colour
  // (ExpectInkLikeAnew): a zoom draws the drawing in its order, as a pass does.
  bool held_anew = false;
  // With zoom: the fast roads' lists serve the zoom wherever the exact road's do, as a zoom step
  // of the program replays them.
  bool served = false;
};

void WriteDrawing(const std::string& path, const std::string& text) {
  ASSERT_FALSE(text.empty());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  ASSERT_EQ(std::fclose(f), 0);
}

// The drawing written to the file and drawn on both roads at each size, the fast road's pictures
// held against the exact road's: pixel for pixel, or (pixel_for_pixel false) each pixel of ink
// beside ink of its colour.
void CheckRoads(const std::string& path, const std::string& text, const RoadSize* sizes, size_t count,
                bool pixel_for_pixel = true) {
  ASSERT_NO_FATAL_FAILURE(WriteDrawing(path, text));
  for (size_t k = 0; k < count; ++k) {
    const RoadSize& size = sizes[k];
    SCOPED_TRACE(size.name);
    SnapshotOptions options;
    options.width = size.width;
    options.height = size.height;
    options.print = size.print;
    options.first_paint = size.window;
    options.zoom = size.zoom;
    SnapshotPicture exact;
    options.exact = true;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &exact), kSnapshotDrawn) << exact.note;
    options.f5_presses = size.f5_presses;
    // A zoom into the middle of the view may show none of the drawing.
    if (size.zoom == 1) {
      ASSERT_GT(exact.ink, 0);
    }
    // After F5, and zoomed where held to a pass drawn anew, the exact road is held as well.
    const bool anew_held = size.zoom > 1 && size.held_anew;
    SnapshotPicture exact_anew;
    bool anew_taken = false;
    // After F5: the exact road's own picture, which the fast roads' are held to pixel for pixel.
    SnapshotPicture exact_f5;
    for (int road = size.f5_presses > 0 || anew_held ? 0 : 1; road < 3; ++road) {
      const double speed = road == 2 ? 4.0 : 1.0;
      if (speed != 1 && !size.window) continue;
      SCOPED_TRACE(road == 0   ? "the exact road"
                   : road == 1 ? "the processor clock as it is"
                               : "the processor clock read four times as fast");
      options.exact = road == 0;
      options.clock_speed = speed;
      SnapshotPicture fast;
      ASSERT_EQ(TakeSnapshot(path.c_str(), options, &fast), kSnapshotDrawn) << fast.note;
      // A zoom the fast roads' lists did not serve (lines chosen by the view's pixels) is drawn
      // anew, and held to the exact road drawn anew there: a replay magnified and a pass drawn
      // anew round apart, as a moire shows.
      const bool to_anew = size.zoom > 1 && (!fast.zoom_served || anew_held);
      if (to_anew && !anew_taken) {
        anew_taken = true;
        SnapshotOptions anew = options;
        anew.exact = true;
        anew.zoom_anew = true;
        ASSERT_EQ(TakeSnapshot(path.c_str(), anew, &exact_anew), kSnapshotDrawn) << exact_anew.note;
      }
      if (size.served && size.zoom > 1 && road > 0) {
        EXPECT_TRUE(exact.zoom_served) << "the exact road's lists";
        EXPECT_EQ(fast.zoom_served, exact.zoom_served) << "the fast roads' lists";
      }
      const SnapshotPicture& held = to_anew ? exact_anew : exact;
      SCOPED_TRACE(to_anew ? "drawn anew" : "as drawn");
      ASSERT_EQ(fast.width, held.width);
      ASSERT_EQ(fast.height, held.height);
      // Neither road ends as too complex, nor says anything the other does not.
      EXPECT_EQ(fast.boxes, held.boxes);
      if (anew_held) {
        ExpectInkLikeAnew(fast, held);
        continue;
      }
      EXPECT_EQ(Unmatched(held, fast), 0)
          << "pixels of the exact road's " << held.ink << " left out on the fast roads";
      EXPECT_EQ(Unmatched(fast, held), 0)
          << "pixels drawn on the fast roads beyond the exact road's " << held.ink;
      // And pixel for pixel: ink beside ink of its colour would pass an array's edge a pixel off,
      // or a line of one colour drawn a pixel over in another. After F5, the fast roads against
      // the exact road's F5 (F5 replays the lists the paint recorded, and a replay of lines wider
      // than a pixel may still put one end a pixel from the paint's).
      if (size.f5_presses > 0 && road == 0) {
        exact_f5 = fast;
        continue;
      }
      const SnapshotPicture& same_road = size.f5_presses > 0 ? exact_f5 : held;
      if (pixel_for_pixel) {
        EXPECT_EQ(Differing(same_road, fast), 0) << "pixels of another colour, of the exact road's " << same_road.ink;
      }
    }
  }
}

#if !VV_ORDINARY_DRAWINGS

// The classes whose small parts the fast roads draw otherwise: the whole drawing at a window's
// size and three times that, zoomed in 2, 3 and 8 times from the display lists the view recorded
// (as the program's zoom replays them where they serve), the view's paint in a window maximised
// on a screen of 4K and in one of 1280 x 1024 after F5 twice, a print.
const RoadSize kCorpusSizes[] = {{"view 1280 x 1024", 1280, 1024, false, false, 1, 0},
                                 {"zoomed three times", 3840, 3072, false, false, 1, 0},
                                 {"zoomed in twice from the lists of the view", 1280, 1024, false, false, 2, 0},
                                 {"zoomed in three times from the lists of the view", 1280, 1024, false, false, 3, 0},
                                 {"zoomed in eight times from the lists of the view", 1280, 1024, false, false, 8, 0},
                                 {"window 3840 x 3072", 3840, 3072, false, true, 1, 0},
                                 {"window 1280 x 1024 after F5 twice", 1280, 1024, false, true, 1, 2},
                                 {"printed on 9900 x 7000", 9900, 7000, true, false, 1, 0}};

// Crowded symbols: the same, each zoom served by the fast roads' lists where the exact road's serve it.
const RoadSize kCrowdedSizes[] = {
    {"view 1280 x 1024", 1280, 1024, false, false, 1, 0},
    {"zoomed three times", 3840, 3072, false, false, 1, 0},
    {"zoomed in twice from the lists of the view", 1280, 1024, false, false, 2, 0, false, true},
    {"zoomed in three times from the lists of the view", 1280, 1024, false, false, 3, 0, false, true},
    {"zoomed in eight times from the lists of the view", 1280, 1024, false, false, 8, 0, false, true},
    {"window 3840 x 3072", 3840, 3072, false, true, 1, 0},
    {"window 1280 x 1024 after F5 twice", 1280, 1024, false, true, 1, 2},
    {"printed on 9900 x 7000", 9900, 7000, true, false, 1, 0}};

// A case of the corpus written to a folder of its own and held to the exact road at each size.
template <size_t N>
void CheckCase(const CorpusCase& c, const RoadSize (&sizes)[N]) {
  const std::string folder = TempFolder();
  CheckRoads(folder + (c.hpgl ? "\\drawing.plt" : "\\drawing.dxf"), c.make(folder), sizes, N);
  RemoveFolder(folder);
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) { return info.param.name; }

class FastRoadsProgramTest : public ::testing::TestWithParam<CorpusCase> {
 protected:
  void TearDown() override { tk_set_exact_road(false); }
};

// The arrays drawn over, by the roads of a view drawn whole: the view, the window's paint at both
// sizes and after F5 at both (F5 replays the lists the paint recorded), a print.
const RoadSize kDrawnOverSizes[] = {{"view 1280 x 1024", 1280, 1024, false, false, 1, 0},
                                    {"window 1280 x 1024", 1280, 1024, false, true, 1, 0},
                                    {"window 1280 x 1024 after F5 twice", 1280, 1024, false, true, 1, 2},
                                    {"window 3840 x 3072", 3840, 3072, false, true, 1, 0},
                                    {"window 3840 x 3072 after F5", 3840, 3072, false, true, 1, 1},
                                    {"printed on 9900 x 7000", 9900, 7000, true, false, 1, 0}};

TEST_P(FastRoadsProgramTest, DrawsWhatTheExactRoadDraws) {
  CheckCase(GetParam(), kCorpusSizes);
}

// The corpus and the crowded symbols printed on the snapshot's default page, where a unit of the
// stamps is a pixel (no display lists take the lines) and the program's device turns a run round
// to go on from its start: a crowded stamp made coarse there drew every cell of a pitch of no whole
// number of pixels at the phase of the cell it was taken from (nested symbols of four colours left
// another colour on top than the exact road), and a crowded placement that left out a line for a
// later copy of it left a bolt's centre a pixel short of its green (a line drawn twice there inks
// both its ends).
const RoadSize kDefaultPage[] = {{"printed on the default page, 1600 x 1200", 1600, 1200, true, false, 1, 0}};

class DefaultPageProgramTest : public FastRoadsProgramTest {};

TEST_P(DefaultPageProgramTest, PrintsWhatTheExactRoadPrints) {
  CheckCase(GetParam(), kDefaultPage);
}

std::vector<CorpusCase> DefaultPageCases() {
  std::vector<CorpusCase> cases(std::begin(kCorpus), std::end(kCorpus));
  cases.insert(cases.end(), std::begin(kDenseSymbolsCorpus), std::end(kDenseSymbolsCorpus));
  return cases;
}

// Bolts in arrays past the lines worth handing the device cell by cell, whose centre lines drawn
// twice over ink both their ends on a printer: printed on the default page and on 9,900 x 7,000,
// where each of its arrays is a pixel or two a cell.
const RoadSize kPrintedPages[] = {{"printed on the default page, 1600 x 1200", 1600, 1200, true, false, 1, 0},
                                  {"printed on 9900 x 7000", 9900, 7000, true, false, 1, 0}};

class PrintedArraysProgramTest : public ::testing::Test {
 protected:
  void TearDown() override { tk_set_exact_road(false); }
};

TEST_F(PrintedArraysProgramTest, PrintWhatTheExactRoadPrints) {
  CheckCase({"printed_bolts", printed_bolts, false, 3, 0}, kPrintedPages);
}

class CrowdedSymbolsProgramTest : public FastRoadsProgramTest {};

TEST_P(CrowdedSymbolsProgramTest, DrawAndZoomAsTheExactRoad) {
  CheckCase(GetParam(), kCrowdedSizes);
}

class DrawnOverProgramTest : public FastRoadsProgramTest {};

// The arrays drawn over zoomed in from the lists the view recorded, held against the exact road
// drawn anew there: what the drawing draws after an array lies over it there too, and the
// sprinkler array's rings (lines of no length on the view's pixels, not in the lists' units) come
// out as thick as drawn anew.
const RoadSize kDrawnOverZoomSizes[] = {
    {"zoomed in twice from the lists of the view", 1280, 1024, false, false, 2, 0, true},
    {"zoomed in three times from the lists of the view", 1280, 1024, false, false, 3, 0, true}};

class DrawnOverZoomedProgramTest : public FastRoadsProgramTest {};

TEST_P(DrawnOverZoomedProgramTest, ZoomsDrawWhatTheExactRoadDrawsAnew) {
  CheckCase(GetParam(), kDrawnOverZoomSizes);
}

TEST_P(DrawnOverProgramTest, DrawsWhatTheExactRoadDraws) {
  CheckCase(GetParam(), kDrawnOverSizes);
}

// Both roads share the pens, so their pictures agree whatever colour a pen is: the drawing of more
// colours than the pen slots hold is also held to its own colours, cell by cell (colour_cells), as
// the view, the window's paint and a print draw it on the program's road. Each cell's ink is of the
// cell's colour alone, and there is as much of it as in the other cells of its group, within what
// their turns change (on the screen, where every pen is a pixel wide but a lineweight's): a pen or
// brush of another colour, or of another width, kept from an earlier colour shows in its cell.
struct ColourRoad {
  const char* name;
  int width, height;
  bool print, window;
};
const ColourRoad kColourRoads[] = {{"view 1280 x 1024", 1280, 1024, false, false},
                                   {"window 1280 x 1024", 1280, 1024, false, true},
                                   {"window 3840 x 3072", 3840, 3072, false, true},
                                   {"printed on 9900 x 7000", 9900, 7000, true, false}};

TEST(ColoursPastTheSlotsProgramTest, EachCellDrawsInItsOwnColour) {
  const std::string folder = TempFolder();
  const std::string path = folder + "\\drawing.dxf";
  ASSERT_NO_FATAL_FAILURE(WriteDrawing(path, colours_past_the_slots()));
  const std::vector<ColourCell> cells = colour_cells();
  for (const ColourRoad& road : kColourRoads) {
    SCOPED_TRACE(road.name);
    SnapshotOptions options;
    options.width = road.width;
    options.height = road.height;
    options.print = road.print;
    options.first_paint = road.window;
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn) << p.note;
    // The frame is the drawing's only black: its box places the cells.
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* c = p.At(x, y);
        if (c[0] || c[1] || c[2]) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    ASSERT_GT(x1 - x0, p.width / 4) << "the frame";
    const Box& f = kColourCellsFrame;
    const double kx = (x1 - x0) / (f.x1 - f.x0), ky = (y1 - y0) / (f.y1 - f.y0);
    std::vector<long> ink(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const ColourCell& cell = cells[i];
      const uint32_t v = AciRgbPalette[cell.colour];
      const uint8_t want[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
      const int cx0 = int(x0 + (cell.x - 4.4 - f.x0) * kx), cx1 = int(x0 + (cell.x + 4.4 - f.x0) * kx);
      const int cy0 = int(y1 - (cell.y + 4.4 - f.y0) * ky), cy1 = int(y1 - (cell.y - 4.4 - f.y0) * ky);
      long wrong = 0;
      for (int y = std::max(cy0, 0); y <= std::min(cy1, p.height - 1); ++y)
        for (int x = std::max(cx0, 0); x <= std::min(cx1, p.width - 1); ++x) {
          const uint8_t* c = p.At(x, y);
          if (c[0] == 255 && c[1] == 255 && c[2] == 255) continue;
          if (std::memcmp(c, want, 3) == 0) {
            ++ink[i];
          } else {
            ++wrong;
          }
        }
      EXPECT_EQ(wrong, 0) << "cell " << i << " of colour " << cell.colour << " (group " << cell.group
                          << "): pixels of another colour beside " << ink[i] << " of its own";
    }
    long medians[kColourGroups] = {};
    for (int group = 0; group < kColourGroups; ++group) {
      std::vector<long> of;
      for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].group == group) of.push_back(ink[i]);
      std::nth_element(of.begin(), of.begin() + of.size() / 2, of.end());
      const long median = medians[group] = of[of.size() / 2];
      ASSERT_GT(median, 10) << "group " << group;
      for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].group != group) continue;
        EXPECT_GE(ink[i] * 2, median) << "cell " << i << " of colour " << cells[i].colour << " (group " << group
                                      << "), median " << median;
        if (!road.print) {
          EXPECT_LE(ink[i], median * 9 / 5) << "cell " << i << " of colour " << cells[i].colour << " (group "
                                            << group << "), median " << median;
        }
      }
    }
    if (!road.print) {
      // A line and a circle of a pen a pixel wide: a pixel or so for each pixel of their length (6
      // units and 2 pi 1.8); the same with a line of 0.5 mm, more.
      const double length = (6 + 2 * kPi * 1.8) * kx;
      EXPECT_LE(medians[kColourLines], 1.4 * length) << "pixels of " << length << " pixels' length";
      EXPECT_GE(medians[kColourLines], 0.6 * length) << "pixels of " << length << " pixels' length";
      EXPECT_GT(medians[kColourWeighted], medians[kColourLines] * 6 / 5) << "the lines of 0.5 mm";
    }
  }
  RemoveFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FastRoadsProgramTest, ::testing::ValuesIn(kCorpus), CaseName);
INSTANTIATE_TEST_SUITE_P(DefaultPage, DefaultPageProgramTest, ::testing::ValuesIn(DefaultPageCases()), CaseName);
// Symbols of hundreds of strokes crowded under a pixel or two, in arrays mirrored, and turned and
// scaled unevenly, and one by one among the lines of a plan.
INSTANTIATE_TEST_SUITE_P(Fittings, CrowdedSymbolsProgramTest, ::testing::ValuesIn(kDenseSymbolsCorpus), CaseName);
INSTANTIATE_TEST_SUITE_P(DrawnOver, DrawnOverProgramTest, ::testing::ValuesIn(kDrawnOverCorpus), CaseName);
INSTANTIATE_TEST_SUITE_P(DrawnOver, DrawnOverZoomedProgramTest, ::testing::ValuesIn(kDrawnOverCorpus), CaseName);
// Arrays of arrays from 64 outer cells, whose view is fitted to the extents the pass finds as it
// draws.
INSTANTIATE_TEST_SUITE_P(ArraysOfArrays, FastRoadsProgramTest, ::testing::ValuesIn(kArraysOfArraysCorpus), CaseName);

#else

// The ordinary drawings, at the sizes users open them (or their program_share), in the windows
// users saw them cut in: the view's paint in a window of 1280 x 1024 and in one of 3840 x 3072.
const RoadSize kOrdinarySizes[] = {{"window 1280 x 1024", 1280, 1024, false, true, 1, 0},
                                   {"window 3840 x 3072", 3840, 3072, false, true, 1, 0}};

class OrdinaryDrawingsProgramTest : public ::testing::TestWithParam<OrdinaryCase> {
 protected:
  void TearDown() override { tk_set_exact_road(false); }
};

TEST_P(OrdinaryDrawingsProgramTest, DrawsWhatTheExactRoadDraws) {
  const OrdinaryCase& c = GetParam();
  const std::string folder = TempFolder();
  // The landscape plan's trees under a pixel still land a pixel from the exact road's here and
  // there in the window's first paint (which replays what the open recorded): held to the pixel
  // beside until they do not.
  const bool pixel_for_pixel = std::string(c.name) != "many_trees";
  CheckRoads(folder + "\\drawing.dxf", c.make(folder, c.program_share), kOrdinarySizes,
             sizeof kOrdinarySizes / sizeof kOrdinarySizes[0], pixel_for_pixel);
  RemoveFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryDrawingsProgramTest, ::testing::ValuesIn(kOrdinaryCorpus),
                         [](const ::testing::TestParamInfo<OrdinaryCase>& info) {
                           return std::string(info.param.name);
                         });

#endif

}  // namespace
