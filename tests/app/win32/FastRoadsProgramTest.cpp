// The corpus of the fast roads (tests/toolkit/display/corpus_drawings.h) on the program's own road
// under Wine: each drawing opened as a document and drawn through CDwg::Draw into a memory device
// context with the program's callbacks, palette and fonts (Snapshot.h), once with every
// approximation off and once as the program draws, at the size of a window, at three times that
// (as a zoom of three shows it) and as a print of A3 at 600 dpi draws it, and the two pictures
// compared colour by colour: a pixel of
// ink is matched when ink of its colour lies on it or on one of its eight neighbours in the other
// picture, and no pixel of either may go unmatched. The toolkit's own test holds the same on a
// model of the device; this one holds it on the device the user sees.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/app/win32/Snapshot.h"
#include "tests/toolkit/display/corpus_drawings.h"
#include "toolkit/display/fast_roads.h"

namespace {

std::string TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  char dir[MAX_PATH];
  std::snprintf(dir, sizeof dir, "%svv-program-roads-%lu", base, GetCurrentProcessId());
  CreateDirectoryA(dir, nullptr);
  return dir;
}

// Pixels of a's ink with no pixel of the same colour in b at or beside them.
long Unmatched(const SnapshotPicture& a, const SnapshotPicture& b) {
  long n = 0;
  for (int y = 0; y < a.height; ++y)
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
  return n;
}

class FastRoadsProgramTest : public ::testing::TestWithParam<CorpusCase> {
 protected:
  void TearDown() override { tk_set_exact_road(false); }
};

TEST_P(FastRoadsProgramTest, DrawsWhatTheExactRoadDraws) {
  const CorpusCase& c = GetParam();
  const std::string folder = TempFolder();
  const std::string path = folder + (c.hpgl ? "\\drawing.plt" : "\\drawing.dxf");
  {
    const std::string text = c.make(folder);
    ASSERT_FALSE(text.empty());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  const struct {
    const char* name;
    int width, height;
    bool print;
  } sizes[] = {{"view 1280 x 1024", 1280, 1024, false},
               {"zoomed three times", 3840, 3072, false},
               {"printed on 9900 x 7000", 9900, 7000, true}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    SnapshotOptions options;
    options.width = size.width;
    options.height = size.height;
    options.print = size.print;
    SnapshotPicture exact, fast;
    options.exact = true;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &exact), kSnapshotDrawn) << exact.note;
    options.exact = false;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &fast), kSnapshotDrawn) << fast.note;
    // Neither road ends as too complex, nor says anything the other does not.
    EXPECT_EQ(fast.boxes, exact.boxes);
    ASSERT_GT(exact.ink, 0);
    EXPECT_EQ(Unmatched(exact, fast), 0) << "pixels of the exact road's " << exact.ink << " left out on the fast roads";
    EXPECT_EQ(Unmatched(fast, exact), 0) << "pixels drawn on the fast roads beyond the exact road's " << exact.ink;
  }
  for (const char* name : {"\\drawing.dxf", "\\drawing.plt", "\\sheet.dxf"}) DeleteFileA((folder + name).c_str());
  RemoveDirectoryA(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Corpus, FastRoadsProgramTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
