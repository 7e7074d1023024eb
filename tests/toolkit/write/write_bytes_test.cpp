// The bytes the writers give do not depend on the build: the small drawings of the golden files
// are written again here and compared byte for byte. Built natively and for Windows, so the run
// under Wine shows that the Windows build writes what the native one does (number formatting,
// byte order, sizes of the stored layouts). The goldens were taken from the writers' own output:
// each is also read by a reader that shares no code with the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/golden_read.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/dwg12_write.h"
#include "toolkit/write/save.h"

namespace {

std::string golden_path(const std::string& name) {
  std::string path = std::string(VV_GOLDEN_DIR) + "/" + name;
#ifdef _WIN32
  // Wine maps the Unix root to drive Z:.
  if (path[0] == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
#endif
  return path;
}

std::vector<unsigned char> golden(const std::string& name) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(vvtest::ReadWholeFile(golden_path(name), bytes)) << golden_path(name);
  return bytes;
}

class WriteBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1);
    ASSERT_EQ(tk_install_file_readers(), 1);
  }
  void TearDown() override { tk_shutdown_core(); }

  // A new drawing with the given entities in model space: kind and its leading reals.
  TkDrawing* drawing(TkVersion version, bool fixed_dates,
                     std::initializer_list<std::pair<uint16_t, std::vector<double>>> entities) {
    TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, uint16_t(version));
    if (!d) return nullptr;
    if (fixed_dates) {
      d->header->tdcreate = d->header->tdupdate = TkDate{2460000, 1000};
      d->header->tdindwg = d->header->tdusrtimer = TkDate{0, 0};
    }
    for (const auto& e : entities) {
      TkEntityHeader h{};
      h.kind = e.first;
      tk_init_entity(d, &h, &data);
      size_t at = 0;
      for (double r : e.second) tk_data_put(&data, at, r), at += 8;
      if (h.kind == TK_TEXT) std::snprintf(tk_data_text(&data, TK_TEXT_STRING), 64, "Vellview");
      tk_next_handle(d, nullptr, 0, &h.handle);
      EXPECT_EQ(tk_add_entity(d, &d->model_entities, &h, &data), 1);
    }
    return d;
  }
  TkEntityData data;
};

TEST_F(WriteBytesTest, TheSmallDrawingsGiveTheGoldenBytes) {
  const char* const names[5] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009"};
  for (TkVersion v = TK_VERSION_AC1002; v <= TK_VERSION_AC1009; ++v) {
    SCOPED_TRACE(names[v]);
    TkDrawing* d = drawing(TK_VERSION_AC1009, true,
                           {{TK_LINE, {0, 0, 0, 10, 5, 0}},
                            {TK_CIRCLE, {2.5, 2.5, 0, 1.25}},
                            {TK_ARC, {5, 5, 0, 2, 0, 1.5707963267948966}},
                            {TK_TEXT, {1, 2, 0, 0.5}}});
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(dwg12_write_to_memory(d, v, &bytes), 1) << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    std::vector<unsigned char> expected = golden(std::string("small_") + names[v] + ".dwg");
    EXPECT_TRUE(std::vector<unsigned char>(bytes.begin(), bytes.end()) == expected);
    // What the golden holds, read without the toolkit: the four entities of the drawing.
    golden_read::Counts found;
    EXPECT_EQ(golden_read::dwg12_entities(std::vector<uint8_t>(expected.begin(), expected.end()),
                                          &found),
              "");
    EXPECT_EQ(found, (golden_read::Counts{{"ARC", 1}, {"CIRCLE", 1}, {"LINE", 1}, {"TEXT", 1}}));
  }

  struct Case {
    TkVersion version;
    uint8_t kind;
    const char* golden;
  };
  const Case cases[] = {
      {TK_VERSION_AC1009, TK_FILE_TEXT_DXF, "small_ac1009.dxf"},
      {TK_VERSION_AC1015, TK_FILE_TEXT_DXF, "small_ac1015.dxf"},
      {TK_VERSION_AC1009, TK_FILE_BINARY_DXF, "small_ac1009.bin.dxf"},
      {TK_VERSION_AC1015, TK_FILE_BINARY_DXF, "small_ac1015.bin.dxf"},
  };
  std::string path = ::testing::TempDir() + "vv-write-bytes.dxf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TkDrawing* d = drawing(c.version, false,
                           {{TK_LINE, {0, 0, 0, 10, 5, 0}},
                            {TK_CIRCLE, {2.5, 2.5, 0, 1.25}},
                            {TK_ARC, {5, 5, 0, 2, 0, 1.5707963267948966}}});
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_save_drawing(d, path.c_str(), c.kind, c.version, 0, 6, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(vvtest::ReadWholeFile(path, bytes));
    EXPECT_TRUE(bytes == golden(c.golden));
#ifndef _WIN32
    // What the golden holds, read by the independent reader (a program of this machine, so in
    // the native build): the three entities, no error and nothing to repair.
    golden_read::Counts found;
    EXPECT_EQ(golden_read::ezdxf_entities(golden_path(c.golden), &found), "");
    EXPECT_EQ(found, (golden_read::Counts{{"ARC", 1}, {"CIRCLE", 1}, {"LINE", 1}}));
#endif
  }
  std::remove(path.c_str());
}

}  // namespace
