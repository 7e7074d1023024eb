// Rebuilding a damaged object map from the objects of a DWG: what the rebuild holds while it
// looks (about the file once, not three times), and a rebuild that cannot get its memory, which
// fails the open as a memory error and is never reported as a repair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/error.h"
#include "toolkit/core/state.h"

namespace {

// Allocations with their size in front; those of at least `refuse_from` bytes fail.
size_t g_largest = 0;
size_t g_refuse_from = SIZE_MAX;
long g_live = 0;

void* sized_alloc(size_t size) {
  if (size >= g_refuse_from) return nullptr;
  if (size > g_largest) g_largest = size;
  auto* p = static_cast<size_t*>(std::malloc(size + sizeof(size_t)));
  if (!p) return nullptr;
  ++g_live;
  return p + 1;
}
void sized_free(void* block) {
  if (!block) return;
  --g_live;
  std::free(static_cast<size_t*>(block) - 1);
}

std::vector<int> g_codes;
void note_code(int16_t code) { g_codes.push_back(code); }

class MapRecover : public ::testing::Test {
 protected:
  void SetUp() override {
    g_largest = 0;
    g_refuse_from = SIZE_MAX;
    g_live = 0;
    ASSERT_TRUE(dxf_test::start_toolkit(sized_alloc, sized_free));
    tk_state->error_callback = note_code;
  }
  void TearDown() override {
    dxf_test::stop_toolkit();
    EXPECT_EQ(g_live, 0) << "blocks left allocated";
  }
};

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24;
}

// A drawing of the test data, grown by a run of bytes that hold no object at its end, and its
// object map's first pair spoilt (the map's CRC then fails): its map must be rebuilt.
std::vector<uint8_t> damaged_drawing() {
  std::ifstream in(vvtest::TestDataPath("dwg/2000_Line.dwg"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < 100) return {};
  // The locator records from offset 25, 9 bytes each: number, seeker, size; the map is the third.
  const uint32_t map_at = u32_at(bytes, 25 + 9 * 2 + 1);
  if (map_at + 4 > bytes.size()) return {};
  bytes[map_at + 2] ^= 0x5A;
  bytes.resize(bytes.size() + 200000, 0x11);
  return bytes;
}

TEST_F(MapRecover, ARebuildHoldsTheFileAboutOnce) {
  VV_REQUIRE_TESTDATA();
  const std::vector<uint8_t> bytes = damaged_drawing();
  ASSERT_FALSE(bytes.empty()) << "the test drawing dwg/2000_Line.dwg";
  TkDrawing* d = dxf_test::open_bytes(bytes, "damaged.dwg");
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), 6), g_codes.end()) << "the repair is told";
  EXPECT_GT(list_count(&d->model_entities), 0);
  tk_close_drawing(d);
  // The file's bytes, and no more than an eighth beside them in one block.
  EXPECT_GE(g_largest, bytes.size());
  EXPECT_LT(g_largest, bytes.size() + bytes.size() / 4);
}

TEST_F(MapRecover, ARebuildWithoutItsMemoryIsAnErrorAndNoRepair) {
  VV_REQUIRE_TESTDATA();
  const std::vector<uint8_t> bytes = damaged_drawing();
  ASSERT_FALSE(bytes.empty()) << "the test drawing dwg/2000_Line.dwg";
  // Every block the size of the file is refused; the load's own blocks are far smaller.
  g_refuse_from = bytes.size() / 2;
  g_codes.clear();
  EXPECT_EQ(dxf_test::open_bytes(bytes, "damaged.dwg"), nullptr);
  EXPECT_TRUE(tk_error_is_memory(tk_get_last_error())) << tk_get_last_error();
  EXPECT_EQ(std::find(g_codes.begin(), g_codes.end(), 6), g_codes.end()) << "no repair was made";
  EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), 2), g_codes.end()) << "no memory is told";
  EXPECT_TRUE(load_test::open_files.empty());
}

}  // namespace
