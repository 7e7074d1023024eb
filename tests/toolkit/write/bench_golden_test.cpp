// Golden output of the benchmarks' drawings: the generated drawing of the writers' benchmarks and
// the generated drawing of the DXF load benchmark (every common kind, extended data, blocks),
// each at a smaller size, saved through the save road as DWG and as text and binary DXF of
// several releases. The writers' buffering and bit packing are tuned for speed; these sums pin
// every byte they write to what the plain byte-by-byte writers wrote. The sums were taken from
// the writers' own output, so each file is also read by a reader that shares no code with the
// toolkit (golden_read.h), and what it finds must be what the toolkit reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/toolkit/read/dxf_bench_drawing.h"
#include "tests/toolkit/write/generated_drawing.h"
#include "tests/toolkit/write/golden_read.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/write/save.h"

namespace {

struct Output {
  size_t size;
  uint64_t sum;  // FNV-1a, 64 bits
};

Output sum_of_file(const std::string& path) {
  Output out{0, 0xCBF29CE484222325ull};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Output{0, 0};
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < n; ++i) out.sum = (out.sum ^ buffer[i]) * 0x100000001B3ull;
    out.size += n;
  }
  std::fclose(f);
  return out;
}

struct Case {
  const char* name;
  int source;  // 0 the writers' generated drawing, 1 the DXF load benchmark's
  uint8_t kind;
  TkVersion version;
  Output expected;
};

const Case kCases[] = {
    {"generated_dwg_ac1015", 0, TK_FILE_DWG, TK_VERSION_AC1015,
     {1610860, 0x84E66E27C9C87CD3ull}},
    {"generated_dwg_ac1014", 0, TK_FILE_DWG, TK_VERSION_AC1014,
     {1657562, 0xC5E1DB5CD6A1B9E3ull}},
    {"generated_dwg_ac1012", 0, TK_FILE_DWG, TK_VERSION_AC1012,
     {1657632, 0x74FBEAB549C58C8ull}},
    {"generated_dwg_ac1009", 0, TK_FILE_DWG, TK_VERSION_AC1009,
     {1340026, 0x7C4AD6B6E75F352Full}},
    {"generated_text_ac1015", 0, TK_FILE_TEXT_DXF, TK_VERSION_AC1015,
     {3585892, 0xB3B08DB4C3AFC705ull}},
    {"generated_text_ac1009", 0, TK_FILE_TEXT_DXF, TK_VERSION_AC1009,
     {2322995, 0xE94298DD1E648609ull}},
    {"generated_binary_ac1015", 0, TK_FILE_BINARY_DXF, TK_VERSION_AC1015,
     {2609305, 0xD55580E2508276EEull}},
    {"load_bench_dwg_ac1015", 1, TK_FILE_DWG, TK_VERSION_AC1015,
     {1962909, 0xAEC4BF28360CBF45ull}},
    {"load_bench_dwg_ac1014", 1, TK_FILE_DWG, TK_VERSION_AC1014,
     {1965657, 0x1D53F6FEBAA7A98Full}},
    {"load_bench_dwg_ac1012", 1, TK_FILE_DWG, TK_VERSION_AC1012,
     {2210290, 0x6553BCA56C7A2C3Bull}},
    {"load_bench_dwg_ac1009", 1, TK_FILE_DWG, TK_VERSION_AC1009,
     {1137053, 0xC2F8AB44A294023Cull}},
    {"load_bench_text_ac1015", 1, TK_FILE_TEXT_DXF, TK_VERSION_AC1015,
     {6782957, 0xFB5D60DE9B4E2C24ull}},
    {"load_bench_text_ac1009", 1, TK_FILE_TEXT_DXF, TK_VERSION_AC1009,
     {2905895, 0x1F8BBE69715E366Bull}},
    {"load_bench_binary_ac1015", 1, TK_FILE_BINARY_DXF, TK_VERSION_AC1015,
     {4121436, 0xAB96A51E66A9940Bull}},
};

TEST(BenchGoldenTest, SavedBytesStayAsTheyWere) {
  TkDrawing* sources[2] = {make_generated_drawing(TK_VERSION_AC1015, 30000), nullptr};
  ASSERT_NE(sources[0], nullptr);
  sources[1] = dxf_test::open_bytes(dxf_bench::generate(true, 3u << 20), "bench.dxf");
  ASSERT_NE(sources[1], nullptr);
  char tmpl[] = "/tmp/vv-benchgolden-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    ASSERT_EQ(tk_save_drawing(sources[c.source], path.c_str(), c.kind, c.version, 0, 16, 0, 0), 1)
        << "error " << tk_get_last_error();
    Output got = sum_of_file(path);
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The toolkit reads files from memory in this test.
    const std::string back_name = std::string("back.") + (c.kind == TK_FILE_DWG ? "dwg" : "dxf");
    TkDrawing* back = dxf_test::open_bytes(bytes, back_name.c_str());
    load_test::mem_files.erase(back_name);
    EXPECT_NE(back, nullptr) << "the toolkit does not read it back";
    golden_read::Counts found;
    std::string error;
    if (c.kind != TK_FILE_DWG) {
      error = golden_read::ezdxf_entities(path, &found);
      if (back) {
        EXPECT_EQ(found, golden_read::toolkit_entities(back, true));
      }
    } else {
      error = c.version < TK_VERSION_AC1012
                  ? golden_read::dwg12_entities(bytes, &found)
                  : golden_read::dwg13_entities(bytes, c.version, &found);
      if (back) {
        EXPECT_EQ(found, golden_read::toolkit_entities(back));
      }
    }
    EXPECT_EQ(error, "") << "the independent reader";
    EXPECT_FALSE(found.empty()) << "the independent reader found no entity";
    if (back) tk_close_drawing(back);
    std::remove(path.c_str());
    EXPECT_EQ(got.size, c.expected.size);
    EXPECT_EQ(got.sum, c.expected.sum) << std::hex << "0x" << got.sum;
  }
  rmdir(dir.c_str());
  tk_close_drawing(sources[1]);
  tk_close_drawing(sources[0]);
}

}  // namespace
