// A large picture's load reports its progress band by band, so that the program can look at its
// user's input throughout the decode, and a callback that answers nonzero stops the load: no image
// is kept and the load says it was stopped. The image a load with its steps gives is the image a
// load without them gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "img_core.h"

namespace {

// A scan of lines, frames and blocks made straight in its bytes: a pixel at a time, a sheet of
// hundreds of millions of pixels would take the sanitised build minutes.
ImgImage Scan(int32_t w, int32_t h) {
  ImgImage img;
  EXPECT_EQ(img_create(img, w, h, 1), IMG_OK);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = img.row(y);
    if (y < 16 || y >= h - 16 || y % 500 == 250) {
      std::memset(row, 0xFF, size_t(w) / 8);
      continue;
    }
    row[0] = 0xFF;
    row[size_t(w) / 8 - 1] = 0xFF;
    for (int32_t x = 250; x + 8 < w; x += 500) row[x / 8] = 0x18;
    const int32_t d = int32_t(int64_t(y) * (w - 8) / h);
    row[d / 8] = uint8_t(row[d / 8] | 0x80 >> (d % 8));
    if (y % 97 < 20)
      for (int32_t x = 64; x + 64 < w; x += 512) std::memset(row + x / 8, 0xAA, 4);
  }
  return img;
}

// A photo of smooth colours and fine texture, which a coder cannot pack into nothing.
ImgImage Photo(int32_t w, int32_t h) {
  ImgImage img;
  EXPECT_EQ(img_create(img, w, h, 24), IMG_OK);
  uint32_t s = 7;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = img.row(y);
    for (int32_t x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      row[3 * x] = uint8_t(x * 255 / w);
      row[3 * x + 1] = uint8_t(y * 255 / h);
      row[3 * x + 2] = uint8_t((x + y) / 4 + (s >> 28));
    }
  }
  return img;
}

struct Steps {
  int calls = 0;
  int32_t total = 0;
  int stop_at = 0;  // the call that answers "stop"; 0: none does
};

int32_t Record(void* record, int32_t total) {
  Steps* s = static_cast<Steps*>(record);
  ++s->calls;
  s->total = total;
  return s->stop_at != 0 && s->calls >= s->stop_at ? 1 : 0;
}

struct LargeCase {
  const char* name;
  int32_t format;
  int32_t width, height;
  bool scan;  // a bitonal scan, else a photo
};

class ImgLargeLoad : public ::testing::TestWithParam<LargeCase> {};

// The load reports all its steps (the application shows calls * 100 / total), as many as it can
// (a step every few rows, so that a stop is never more than a band away), and the image is the
// one a load without a callback gives, byte for byte. A stop answered at any step ends the load
// there: no further call, IMG_ERR_STOPPED, no image; the next load of the same thread is not
// taken for stopped.
TEST_P(ImgLargeLoad, StepsComeBandByBandAndAStopEndsTheLoad) {
  const LargeCase& c = GetParam();
  const ImgImage src = c.scan ? Scan(c.width, c.height) : Photo(c.width, c.height);
  std::vector<uint8_t> file;
  ASSERT_EQ(img_save_memory(src, c.format, file), IMG_OK);

  ImgImage plain;
  ASSERT_EQ(img_load_memory(file.data(), file.size(), 0, plain, nullptr), IMG_OK);
  ASSERT_EQ(plain.width, c.width);
  ASSERT_EQ(plain.height, c.height);
  EXPECT_EQ(plain.bpp, src.bpp) << "a bitonal scan is kept at a bit a pixel";

  Steps steps;
  ImgProgress progress{Record, &steps};
  ImgImage stepped;
  ASSERT_EQ(img_load_memory(file.data(), file.size(), 0, stepped, &progress), IMG_OK);
  EXPECT_EQ(steps.total, IMG_PROGRESS_STEPS);
  EXPECT_EQ(steps.calls, steps.total);
  ASSERT_EQ(stepped.stride, plain.stride);
  EXPECT_TRUE(stepped.pixels == plain.pixels) << "the image read with steps differs";

  for (int stop_at : {1, 10, 500, IMG_PROGRESS_STEPS - 1}) {
    SCOPED_TRACE(stop_at);
    Steps stopping;
    stopping.stop_at = stop_at;
    ImgProgress asks{Record, &stopping};
    ImgImage stopped;
    EXPECT_EQ(img_load_memory(file.data(), file.size(), 0, stopped, &asks), IMG_ERR_STOPPED);
    EXPECT_EQ(stopping.calls, stop_at) << "the load went on calling after the stop";
    EXPECT_TRUE(stopped.pixels.empty());
    EXPECT_EQ(stopped.width, 0);
  }
  ImgImage again;
  EXPECT_EQ(img_load_memory(file.data(), file.size(), 0, again, nullptr), IMG_OK);
}

// A large file is written with steps too, and a stop answered at any of them writes nothing: the
// file that stood under the name stays as it was, and no file of the save is left beside it. A
// bitmap of 200 MB from a bilevel scan of 40,000 x 40,000 is what a drawing's picture becomes.
TEST(ImgLargeSave, StepsComeAsTheFileIsWrittenAndAStopLeavesTheOldFile) {
  const ImgImage src = Scan(12000, 9000);
  const std::string path = ::testing::TempDir() + "img_progress_sheet.bmp",
                    plain = ::testing::TempDir() + "img_progress_plain.bmp";
  ASSERT_EQ(img_save_file(src, plain.c_str(), IMG_FMT_BMP), IMG_OK);
  Steps steps;
  ImgProgress progress{Record, &steps};
  ASSERT_EQ(img_save_file(src, path.c_str(), IMG_FMT_BMP, &progress), IMG_OK);
  EXPECT_GT(steps.total, 1) << "a file of " << src.pixels.size() << " bytes is written in one step";
  EXPECT_EQ(steps.calls, steps.total);
  auto bytes = [](const std::string& p) {
    std::vector<uint8_t> b;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return b;
    uint8_t piece[65536];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) b.insert(b.end(), piece, piece + n);
    std::fclose(f);
    return b;
  };
  const std::vector<uint8_t> written = bytes(path);
  EXPECT_TRUE(written == bytes(plain)) << "the file written with steps differs";

  const ImgImage other = Scan(800, 600);
  for (int stop_at : {1, 2}) {
    SCOPED_TRACE(stop_at);
    Steps stopping;
    stopping.stop_at = stop_at;
    ImgProgress asks{Record, &stopping};
    ASSERT_EQ(img_save_file(other, path.c_str(), IMG_FMT_BMP), IMG_OK);
    EXPECT_EQ(img_save_file(src, path.c_str(), IMG_FMT_BMP, &asks), IMG_ERR_STOPPED);
    ImgImage back;
    ASSERT_EQ(img_load_file(path.c_str(), 0, back, nullptr), IMG_OK);
    EXPECT_EQ(back.width, 800) << "the old file was replaced by a stopped save";
    EXPECT_EQ(std::remove((path + ".vvtmp").c_str()), -1) << "the stopped save left its file behind";
  }
  std::remove(path.c_str());
  std::remove(plain.c_str());
}

// A bitmap file is written row by row straight from the image (a drawing's picture of hundreds of
// megabytes is not made whole in memory first): its bytes are those the bitmap made in memory
// holds, at every depth, with odd widths, a resolution, a palette, and a region saved alone; it
// reports all its steps, and a stop at any of them leaves no file.
TEST(ImgLargeSave, BitmapFilesWrittenRowByRowHoldTheBitmapsBytes) {
  struct Case {
    const char* name;
    int32_t bpp, width, height;
    ImgRect region;  // empty: the whole image
  };
  static const Case kCases[] = {
      {"bitonal, odd width", 1, 13, 7, {}},
      {"bitonal, rows of whole words", 1, 64, 3, {}},
      {"sixteen levels", 4, 7, 5, {}},
      {"palette of bytes", 8, 9, 4, {}},
      {"colour", 24, 5, 6, {}},
      {"colour and alpha", 32, 3, 2, {}},
      {"a region of a colour image", 24, 20, 10, {3, 2, 7, 5}},
      {"a region of a scan", 1, 300, 200, {17, 9, 101, 33}},
      {"a scan of many steps", 1, 12000, 3000, {}},
  };
  const std::string path = ::testing::TempDir() + "img_progress_rows.bmp";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ImgImage img;
    ASSERT_EQ(img_create(img, c.width, c.height, c.bpp), IMG_OK);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 131 + i / 7);
    for (uint32_t k = 0; c.bpp <= 8 && k < (1u << c.bpp); ++k) img.palette.push_back(k * 0x010203u + 0x400000u);
    img.dpi_x = 300;
    img.dpi_y = 200;
    if (c.region.w > 0) {
      ASSERT_EQ(img_set_region(img, c.region), IMG_OK);
    }
    std::vector<uint8_t> memory;
    ASSERT_EQ(img_save_memory(img, IMG_FMT_BMP, memory), IMG_OK);
    Steps steps;
    ImgProgress progress{Record, &steps};
    ASSERT_EQ(img_save_file(img, path.c_str(), IMG_FMT_BMP, &progress), IMG_OK);
    EXPECT_EQ(steps.calls, steps.total);
    std::vector<uint8_t> file;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      uint8_t piece[65536];
      size_t n;
      while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) file.insert(file.end(), piece, piece + n);
      std::fclose(f);
    }
    EXPECT_TRUE(file == memory) << "the file (" << file.size() << " bytes) is not the bitmap made in memory ("
                                << memory.size() << " bytes)";
    for (int stop_at = 1; stop_at <= steps.total; stop_at += std::max(1, steps.total / 3)) {
      SCOPED_TRACE(stop_at);
      std::remove(path.c_str());
      Steps stopping;
      stopping.stop_at = stop_at;
      ImgProgress asks{Record, &stopping};
      EXPECT_EQ(img_save_file(img, path.c_str(), IMG_FMT_BMP, &asks), IMG_ERR_STOPPED);
      EXPECT_EQ(stopping.calls, stop_at);
      EXPECT_EQ(std::remove(path.c_str()), -1) << "a stopped save left the file";
      EXPECT_EQ(std::remove((path + ".vvtmp").c_str()), -1) << "a stopped save left its part";
    }
  }
  std::remove(path.c_str());
}

const LargeCase kLarge[] = {
    {"tiff_g4_scan", IMG_FMT_TIFF_G4, 12000, 9000, true},
    {"cals_scan", IMG_FMT_CALS, 9000, 6000, true},
    {"jpeg_photo", IMG_FMT_JPEG, 3000, 2000, false},
    {"png_photo", IMG_FMT_PNG, 2000, 1500, false},
    {"tiff_photo", IMG_FMT_TIFF, 2000, 1500, false},
};
INSTANTIATE_TEST_SUITE_P(Formats, ImgLargeLoad, ::testing::ValuesIn(kLarge),
                         [](const ::testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

}  // namespace
