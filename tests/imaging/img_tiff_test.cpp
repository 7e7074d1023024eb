// TIFF files made by other programs: libtiff's own tools recompress a file we wrote into every
// codec and layout the viewer meets, and libtiff's API writes the depths our writer never makes
// (16-bit grey and colour, 2-bit, separate planes, colour maps). Pixels must match the source.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


#include "img_core.h"
#include "img_fixture.h"
#include "TestData.h"

namespace {

std::string Temp(const std::string& name) { return ::testing::TempDir() + "img_tiff_test_" + name; }

#ifndef _WIN32  // host programs (ImageMagick, poppler, libtiff's tools): the native build runs these
bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

struct ToolCase {
  const char* name;
  const char* options;  // tiffcp options
  int32_t format;       // what the probe must say of the result
};

const ToolCase kToolCases[] = {
    {"g4", "-c g4", IMG_FMT_TIFF_G4},
    {"g3", "-c g3", IMG_FMT_TIFF_G3},
    {"g3_2d", "-c g3:2d", IMG_FMT_TIFF_2D},
    {"lzw", "-c lzw", IMG_FMT_TIFF_LZW},
    {"packbits", "-c packbits", IMG_FMT_TIFF_PACKBITS},
    {"zip", "-c zip", IMG_FMT_TIFF_OTHER},
    {"g4_lsb", "-f lsb2msb -c g4", IMG_FMT_TIFF_G4_FO},
    {"g4_strips", "-c g4 -r 7", IMG_FMT_TIFF_G4},
    {"tiles_lzw", "-c lzw -t -w 32 -l 16", IMG_FMT_TIFF_LZW},
};

class ImgTiffTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ImgTiffTool, ReadsWhatTiffcpWrote) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp (libtiff-tools) not installed";
  const ToolCase& c = GetParam();
  ImgImage sheet = imgtest::Drawing(203, 141);
  std::string in = Temp(std::string(c.name) + "_in.tif"), out = Temp(std::string(c.name) + "_out.tif");
  ASSERT_EQ(img_save_file(sheet, in.c_str(), IMG_FMT_TIFF), IMG_OK);
  std::string cmd = std::string("tiffcp ") + c.options + " " + in + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(img_probe_file(out.c_str()), c.format);
  ImgImage back;
  ASSERT_EQ(img_load_file(out.c_str(), 0, back, nullptr), IMG_OK);
  EXPECT_EQ(back.bpp, 1);
  EXPECT_EQ(imgtest::SameColours(sheet, back), "");
  EXPECT_EQ(back.dpi_x, 400);
  std::remove(in.c_str());
  std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Codecs, ImgTiffTool, ::testing::ValuesIn(kToolCases),
                         [](const ::testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.name); });

TEST(ImgTiff, EveryPageOfAMultiPageFile) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp (libtiff-tools) not installed";
  ImgImage sheet = imgtest::Drawing(120, 90), colour = imgtest::Pattern(31, 17, 24);
  std::string a = Temp("page_a.tif"), b = Temp("page_b.tif"), all = Temp("pages.tif");
  ASSERT_EQ(img_save_file(sheet, a.c_str(), IMG_FMT_TIFF_G4), IMG_OK);
  ASSERT_EQ(img_save_file(colour, b.c_str(), IMG_FMT_TIFF), IMG_OK);
  std::string cmd = "tiffcp " + a + " " + b + " " + a + " " + all;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(img_page_count_file(all.c_str()), 3);
  const ImgImage* expected[] = {&sheet, &colour, &sheet};
  for (int32_t page = 0; page < 3; ++page) {
    ImgImage img;
    ASSERT_EQ(img_load_file(all.c_str(), page, img, nullptr), IMG_OK) << page;
    EXPECT_EQ(img.page_count, 3);
    EXPECT_EQ(imgtest::SameColours(*expected[page], img), "") << "page " << page;
  }
  ImgImage none;
  EXPECT_EQ(img_load_file(all.c_str(), 3, none, nullptr), IMG_ERR_NO_PAGE);
  for (const std::string& p : {a, b, all}) std::remove(p.c_str());
}
#endif

// A TIFF written through libtiff's API with the given layout; pixel (x, y) of sample s is
// value(x, y, s) scaled to the sample size.
struct LayoutCase {
  const char* name;
  uint16_t bps, spp, photometric, planar;
  bool tiled;
  int32_t bpp;  // depth in the store
};

uint32_t SampleValue(int x, int y, int s, int bps) {
  uint32_t max = (1u << bps) - 1;
  return uint32_t((x * 5 + y * 3 + s * 40) % 64) * max / 63;
}

std::vector<uint8_t> WriteLayout(const LayoutCase& c, int w, int h) {
  std::string path = Temp(std::string("layout_") + c.name + ".tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (c.photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> r(size_t(1) << c.bps), g(r.size()), b(r.size());
    for (size_t i = 0; i < r.size(); ++i) {
      r[i] = uint16_t(i * 257);
      g[i] = uint16_t(65535 - i * 257);
      b[i] = uint16_t((i * 97 % 256) * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  int planes = c.planar == PLANARCONFIG_SEPARATE ? c.spp : 1;
  int per = c.planar == PLANARCONFIG_SEPARATE ? 1 : c.spp;
  auto fill_row = [&](std::vector<uint8_t>& buf, int y, int x0, int n, int plane) {
    std::fill(buf.begin(), buf.end(), 0);
    for (int x = 0; x < n; ++x)
      for (int s = 0; s < per; ++s) {
        uint32_t v = SampleValue(x0 + x, y, plane + s, c.bps);
        size_t bit = size_t(x * per + s) * c.bps;
        if (c.bps == 16) {
          uint16_t v16 = uint16_t(v);
          std::memcpy(&buf[bit / 8], &v16, 2);
        } else if (c.bps == 8) {
          buf[bit / 8] = uint8_t(v);
        } else {
          buf[bit / 8] |= uint8_t(v << (8 - c.bps - bit % 8));
        }
      }
  };
  if (c.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(size_t(TIFFTileSize(t)));
    size_t row_bytes = size_t(TIFFTileRowSize(t));
    std::vector<uint8_t> row(row_bytes);
    for (int p = 0; p < planes; ++p)
      for (int ty = 0; ty < h; ty += 16)
        for (int tx = 0; tx < w; tx += 16) {
          for (int r = 0; r < 16; ++r) {
            fill_row(row, ty + r, tx, 16, p);
            std::memcpy(&tile[size_t(r) * row_bytes], row.data(), row_bytes);
          }
          TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p));
        }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < h; ++y) {
        fill_row(row, y, 0, w, p);
        TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p));
      }
  }
  TIFFClose(t);
  std::vector<uint8_t> bytes;
  vvtest::ReadWholeFile(path, bytes);
  std::remove(path.c_str());
  return bytes;
}

const LayoutCase kLayouts[] = {
    {"grey16", 16, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, false, 8},
    {"grey2", 2, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, false, 8},
    {"grey4_white", 4, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, false, 4},
    {"palette8", 8, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, false, 8},
    {"palette4_tiled", 4, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, true, 4},
    {"rgb8_tiled", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true, 24},
    {"rgb16", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false, 24},
    {"rgba8", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false, 32},
    {"rgb8_planes", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, false, 24},
};

class ImgTiffLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ImgTiffLayout, DecodesToTheExpectedColours) {
  const LayoutCase& c = GetParam();
  const int w = 37, h = 21;
  std::vector<uint8_t> bytes = WriteLayout(c, w, h);
  ASSERT_FALSE(bytes.empty());
  ImgImage img;
  ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, img, nullptr), IMG_OK);
  EXPECT_EQ(img.bpp, c.bpp);
  uint32_t max = (1u << c.bps) - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t px = imgtest::Pixel(img, x, y);
      uint32_t colour = img.bpp <= 8 ? img.palette[px] : px;
      uint32_t expected;
      if (c.photometric == PHOTOMETRIC_PALETTE) {
        uint32_t i = SampleValue(x, y, 0, c.bps);
        expected = i << 16 | (255 - i) << 8 | (i * 97 % 256);
      } else if (c.spp == 1) {
        uint32_t v = SampleValue(x, y, 0, c.bps);
        if (c.photometric == PHOTOMETRIC_MINISWHITE) v = max - v;
        uint32_t g = c.bps == 16 ? v >> 8 : v * 255 / max;
        expected = g << 16 | g << 8 | g;
      } else {
        auto s = [&](int k) { return c.bps == 16 ? SampleValue(x, y, k, 16) >> 8 : SampleValue(x, y, k, 8); };
        expected = s(0) << 16 | s(1) << 8 | s(2);
      }
      ASSERT_EQ(colour, expected) << c.name << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImgTiffLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(ImgTiff, OrientationTagTurnsTheSheetUpright) {
  // Stored rows of a W x H drawing, and where the tag says row 0 and column 0 belong; the
  // expected upright pixel (x, y) in stored coordinates.
  const ImgImage stored = imgtest::Drawing(45, 29);
  const int32_t W = stored.width, H = stored.height;
  struct Case {
    uint16_t orientation;
    bool side;
    int32_t (*sx)(int32_t x, int32_t y, int32_t W, int32_t H);
    int32_t (*sy)(int32_t x, int32_t y, int32_t W, int32_t H);
  } cases[] = {
      {1, false, [](int32_t x, int32_t, int32_t, int32_t) { return x; }, [](int32_t, int32_t y, int32_t, int32_t) { return y; }},
      {2, false, [](int32_t x, int32_t, int32_t W, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y, int32_t, int32_t) { return y; }},
      {3, false, [](int32_t x, int32_t, int32_t W, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y, int32_t, int32_t H) { return H - 1 - y; }},
      {4, false, [](int32_t x, int32_t, int32_t, int32_t) { return x; }, [](int32_t, int32_t y, int32_t, int32_t H) { return H - 1 - y; }},
      {5, true, [](int32_t, int32_t y, int32_t, int32_t) { return y; }, [](int32_t x, int32_t, int32_t, int32_t) { return x; }},
      {6, true, [](int32_t, int32_t y, int32_t, int32_t) { return y; }, [](int32_t x, int32_t, int32_t, int32_t H) { return H - 1 - x; }},
      {7, true, [](int32_t, int32_t y, int32_t W, int32_t) { return W - 1 - y; }, [](int32_t x, int32_t, int32_t, int32_t H) { return H - 1 - x; }},
      {8, true, [](int32_t, int32_t y, int32_t W, int32_t) { return W - 1 - y; }, [](int32_t x, int32_t, int32_t, int32_t) { return x; }},
  };
  for (const Case& c : cases) {
    std::string path = Temp("orientation.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ORIENTATION, c.orientation);
    std::vector<uint8_t> row(stored.stride);
    for (int32_t y = 0; y < H; ++y) {
      std::memcpy(row.data(), stored.row(y), stored.stride);
      TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    ImgImage img;
    ASSERT_EQ(img_load_file(path.c_str(), 0, img, nullptr), IMG_OK);
    std::remove(path.c_str());
    ASSERT_EQ(img.width, c.side ? H : W) << c.orientation;
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x)
        ASSERT_EQ(imgtest::Pixel(img, x, y), imgtest::Pixel(stored, c.sx(x, y, W, H), c.sy(x, y, W, H)))
            << "orientation " << c.orientation << " at " << x << "," << y;
  }
}

// The shared rasters, written by ImageMagick and libtiff's tools, against what ImageMagick
// found in them (size, depth class, resolution, pages).
TEST(ImgTestData, ReadsEveryRasterAsIdentifySawIt) {
  VV_REQUIRE_TESTDATA();
  int checked = 0;
  for (const std::string& name : vvtest::TestDataFiles("raster")) {
    if (name.size() < 14 || name.substr(name.size() - 14) != ".expected.json") continue;
    std::vector<uint8_t> json;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath("raster/" + name), json));
    std::string text(json.begin(), json.end());
    std::string raster = vvtest::TestDataPath("raster/" + name.substr(0, name.size() - 14));
    auto field = [&](size_t from, const char* key) {
      size_t k = text.find(std::string("\"") + key + "\"", from);
      return k == std::string::npos ? -1L : std::strtol(text.c_str() + text.find(':', k) + 1, nullptr, 10);
    };
    int32_t pages = 0;
    for (size_t at = text.find("\"page\""); at != std::string::npos; at = text.find("\"page\"", at + 1)) ++pages;
    EXPECT_EQ(img_page_count_file(raster.c_str()), pages) << name;
    size_t at = text.find("\"page\"");
    for (int32_t page = 0; page < pages; ++page, at = text.find("\"page\"", at + 1)) {
      ImgImage img;
      ASSERT_EQ(img_load_file(raster.c_str(), page, img, nullptr), IMG_OK) << name << " page " << page;
      EXPECT_EQ(img.width, field(at, "width")) << name;
      EXPECT_EQ(img.height, field(at, "height")) << name;
      bool grey = text.find("\"Gray\"", at) < text.find("}", at);
      if (field(at, "depth") == 1) {
        EXPECT_EQ(img.bpp, 1) << name;
      } else if (grey) {
        EXPECT_TRUE(img.bpp == 8 || img.bpp == 32) << name << ": grey, or grey with alpha";
      } else {
        EXPECT_GE(img.bpp, 8) << name;
      }
      // identify shows 72 where the file states no resolution; ours says 0 then.
      if (img.dpi_x != 0) {
        EXPECT_EQ(img.dpi_x, field(at, "xdpi")) << name;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 15);
}

TEST(ImgTestData, TheSameSheetInEveryBitonalCodecDecodesAlike) {
  VV_REQUIRE_TESTDATA();
  ImgImage reference;
  ASSERT_EQ(img_load_file(vvtest::TestDataPath("raster/sheet_a4_lzw.tif").c_str(), 0, reference, nullptr), IMG_OK);
  for (const char* name : {"sheet_a4_300dpi_g4.tif", "sheet_a4_g3.tif", "sheet_a4_packbits.tif", "sheet_a4_300dpi.cal"}) {
    ImgImage img;
    ASSERT_EQ(img_load_file(vvtest::TestDataPath(std::string("raster/") + name).c_str(), 0, img, nullptr), IMG_OK);
    EXPECT_EQ(imgtest::SameColours(reference, img), "") << name;
  }
}

}  // namespace

namespace {

// A little-endian TIFF of one page: the tags given (each value fits its entry), then its data,
// whose offset the strip or tile offset tag (273 or 324) is given, padded to 437 bytes.
std::vector<uint8_t> TinyTiff(std::vector<std::pair<uint16_t, uint32_t>> tags, size_t data_bytes,
                              size_t file_bytes = 437) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t data_at = uint32_t(8 + 2 + 12 * tags.size() + 4);
  put(uint32_t(tags.size()), 2);
  for (auto& [tag, value] : tags) {
    const bool is_short = tag == 258 || tag == 259 || tag == 262 || tag == 277;
    put(tag, 2);
    put(is_short ? 3 : 4, 2);
    put(1, 4);
    put(tag == 273 || tag == 324 ? data_at : value, 4);
  }
  put(0, 4);
  b.resize(b.size() + data_bytes, 0);
  b.resize(file_bytes, 0);
  return b;
}

}  // namespace

// A blank sheet of 60000 x 60000 pixels in G4 is a bit a row: 7.5 KB of data can hold it, but its
// 450 MB of pixels are more than the program opens from a file that small. The refusal says that,
// not that the data falls short.
TEST(ImgTiff, SheetLargerThanTheProgramOpensIsRefusedAsSuch) {
  const uint32_t kSide = 60000, kData = kSide / 8 + 3;
  std::vector<uint8_t> file = TinyTiff(
      {{256, kSide}, {257, kSide}, {258, 1}, {259, 4}, {262, 0}, {273, 0}, {278, kSide}, {279, kData}}, kData,
      8 + 2 + 12 * 8 + 4 + kData);
  // Each row is V0 against the white row above it (the bit 1); then the end of the block.
  const size_t at = file.size() - kData;
  std::fill(file.begin() + at, file.begin() + at + kSide / 8, 0xFF);
  file[at + kSide / 8] = 0x00, file[at + kSide / 8 + 1] = 0x10, file[at + kSide / 8 + 2] = 0x01;
  ASSERT_LT(file.size(), 8000u);
  ImgImage img;
  EXPECT_EQ(IMG_ERR_TOO_LARGE, img_load_memory(file.data(), file.size(), 0, img, nullptr));
  EXPECT_EQ(0, img.width);
  EXPECT_STREQ("The image is larger than the program opens", img_error_text(IMG_ERR_TOO_LARGE));
}

// A 437-byte file that states a sheet of gigabytes (200000 x 200000 grey is 37 GB, 200000 x
// 80000 bitonal 2 GB, within the library's caps) is refused for what its data can hold, before
// anything of that size is allocated; the same for its tiles. Honest sheets whose coding packs
// them far tighter (a blank A0 sheet in G4 is a bit a row) still load.
TEST(ImgTiff, StatedSizeBeyondTheDataIsRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint32_t>> tags;
  };
  const uint32_t kHuge = 200000;
  const Case cases[] = {
      {"grey in one strip", {{256, kHuge}, {257, kHuge}, {258, 8}, {259, 1}, {262, 1}, {273, 0}, {278, kHuge}, {279, 64}}},
      {"grey in one tile", {{256, kHuge}, {257, kHuge}, {258, 8}, {259, 1}, {262, 1}, {322, kHuge}, {323, kHuge}, {324, 0}, {325, 64}}},
      {"bitonal in one strip", {{256, kHuge}, {257, 80000}, {258, 1}, {259, 1}, {262, 0}, {273, 0}, {278, 80000}, {279, 64}}},
      {"bitonal Deflate", {{256, kHuge}, {257, 80000}, {258, 1}, {259, 8}, {262, 0}, {273, 0}, {278, 80000}, {279, 64}}},
      {"bitonal G4", {{256, kHuge}, {257, 80000}, {258, 1}, {259, 4}, {262, 0}, {273, 0}, {278, 80000}, {279, 64}}},
      {"bitonal PackBits", {{256, kHuge}, {257, 80000}, {258, 1}, {259, 32773}, {262, 0}, {273, 0}, {278, 80000}, {279, 64}}},
      // A small image whose one tile would be 8000 x 8000 CMYK samples (256 MB).
      {"a tile far larger than its image", {{256, 16}, {257, 16}, {258, 8}, {259, 1}, {262, 5}, {277, 4}, {322, 8000}, {323, 8000}, {324, 0}, {325, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = TinyTiff(c.tags, 64);
    ASSERT_EQ(437u, file.size());
    const long before = imgtest::PeakRssMb();
    ImgImage img;
    EXPECT_EQ(IMG_ERR_SIZE_BEYOND_DATA, img_load_memory(file.data(), file.size(), 0, img, nullptr));
    EXPECT_EQ(0, img.width);
    EXPECT_LT(imgtest::PeakRssMb() - before, 256) << "memory for the stated size was taken";
  }
  EXPECT_STRNE(img_error_text(IMG_ERR_SIZE_BEYOND_DATA), img_error_text(12345));

  // A blank bitonal A0 sheet at 400 dpi, and blank grey, in the tightest codings the library writes.
  struct Honest {
    int32_t format;
    int32_t w, h, bpp;
  };
  const Honest honest[] = {
      {IMG_FMT_TIFF_G4, 13250, 18700, 1}, {IMG_FMT_TIFF_2D, 13250, 18700, 1}, {IMG_FMT_TIFF_G3, 13250, 18700, 1},
      {IMG_FMT_TIFF_HUFFMAN, 13250, 18700, 1}, {IMG_FMT_TIFF_PACKBITS, 13250, 18700, 1},
      {IMG_FMT_TIFF_JPEG, 3000, 3000, 8},
  };
  for (const Honest& h : honest) {
    SCOPED_TRACE(h.format);
    ImgImage blank;
    ASSERT_EQ(IMG_OK, img_create(blank, h.w, h.h, h.bpp));
    if (h.bpp == 8) {
      blank.palette.resize(256);
      for (uint32_t i = 0; i < 256; ++i) blank.palette[i] = i * 0x010101u;
      std::fill(blank.pixels.begin(), blank.pixels.end(), 255);
    }
    std::vector<uint8_t> file;
    ASSERT_EQ(IMG_OK, img_save_memory(blank, h.format, file));
    ImgImage back;
    EXPECT_EQ(IMG_OK, img_load_memory(file.data(), file.size(), 0, back, nullptr)) << file.size() << " bytes";
    EXPECT_EQ(h.w, back.width);
  }
}

namespace {

// A little-endian TIFF of one 8 x 8 grey page whose directory also holds `extra` private tags
// (numbers from 40000 up, a SHORT each), as a tool that stores its own settings in tags would
// write it.
std::vector<uint8_t> PageWithPrivateTags(int extra) {
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t entries = 8 + uint32_t(extra);
  const uint32_t data_at = 8 + 2 + entries * 12 + 4;
  put('I', 1), put('I', 1), put(42, 2), put(8, 4), put(entries, 2);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) { put(tag, 2), put(type, 2), put(1, 4), put(value, 4); };
  entry(256, 3, 8), entry(257, 3, 8), entry(258, 3, 8), entry(259, 3, 1), entry(262, 3, 1);
  entry(273, 4, data_at), entry(278, 3, 8), entry(279, 4, 64);
  for (int i = 0; i < extra; ++i) entry(40000 + uint32_t(i), 3, uint32_t(i));
  put(0, 4);
  for (int i = 0; i < 64; ++i) put(uint32_t(i * 4), 1);
  return b;
}

}  // namespace

// libtiff takes each tag it does not know into a table it sorts again for each one: a directory
// of more than 128 of them is refused before libtiff reads it, where thousands cost seconds at
// every open under the fuzzing build. Pages with as many private tags as other programs write
// open.
TEST(ImgTiff, DirectoryOfThousandsOfUnknownTagsIsRefusedAtOnce) {
  for (const int extra : {0, 60, 128}) {
    SCOPED_TRACE(extra);
    const std::vector<uint8_t> file = PageWithPrivateTags(extra);
    EXPECT_EQ(1, img_page_count_memory(file.data(), file.size()));
    ImgImage img;
    ASSERT_EQ(IMG_OK, img_load_memory(file.data(), file.size(), 0, img, nullptr));
    EXPECT_EQ(8, img.width);
  }
  for (const int extra : {129, 3400}) {
    SCOPED_TRACE(extra);
    const std::vector<uint8_t> file = PageWithPrivateTags(extra);
    ImgImage img;
    EXPECT_EQ(IMG_ERR_CORRUPT, img_load_memory(file.data(), file.size(), 0, img, nullptr));
    EXPECT_GT(0, img_page_count_memory(file.data(), file.size()));
  }
}

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

// The offsets of the directories of a little-endian TIFF, in chain order.
std::vector<uint32_t> DirectoryOffsets(const std::vector<uint8_t>& b) {
  std::vector<uint32_t> at;
  for (uint32_t offset = Le32(b, 4); offset != 0 && at.size() < 100;) {
    at.push_back(offset);
    const uint32_t entries = uint32_t(b[offset] | b[offset + 1] << 8);
    offset = Le32(b, offset + 2 + 12 * entries);
  }
  return at;
}

// The entry of a tag in the directory at the offset: the position of its value field.
size_t TagValueAt(const std::vector<uint8_t>& b, uint32_t dir, uint16_t tag) {
  const uint32_t entries = uint32_t(b[dir] | b[dir + 1] << 8);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t e = dir + 2 + 12 * i;
    if (uint16_t(b[e] | b[e + 1] << 8) == tag) return e + 8;
  }
  return 0;
}

}  // namespace

// A file of pages cut short keeps the pages before the cut; what it lost is told: the chain of
// pages breaking off (the number after the cut is gone with it), or a page whose directory is
// there but whose data is not. An intact file and a one-page format lose nothing.
TEST(ImgTiff, PageLossOfDamagedFiles) {
  const ImgImage pages[3] = {imgtest::Drawing(40, 24), imgtest::Drawing(48, 20), imgtest::Drawing(32, 28)};
  const ImgImage* list[] = {&pages[0], &pages[1], &pages[2]};
  std::vector<uint8_t> whole;
  ASSERT_EQ(IMG_OK, img_save_pages_memory(list, 3, IMG_FMT_TIFF_G4, whole));
  const std::vector<uint32_t> dirs = DirectoryOffsets(whole);
  ASSERT_EQ(3u, dirs.size());
  const uint32_t last_dir = *std::max_element(dirs.begin(), dirs.end());

  // The second page's one strip said to run far past the end of the file (libtiff mends such a
  // count only for uncompressed strips).
  std::vector<uint8_t> long_strip = whole;
  const size_t count_at = TagValueAt(long_strip, dirs[1], 279);
  ASSERT_NE(0u, count_at);
  ASSERT_EQ(4, long_strip[count_at - 6]) << "the count is no LONG";
  long_strip[count_at + 2] = 0x7F;

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t pages, damaged;
    bool cut;
  };
  const Case cases[] = {
      {"intact", whole, 3, 0, false},
      {"cut inside the last directory", std::vector<uint8_t>(whole.begin(), whole.begin() + last_dir + 6), 2, 0, true},
      {"cut just before the last directory", std::vector<uint8_t>(whole.begin(), whole.begin() + last_dir), 2, 0, true},
      {"a strip past the end", long_strip, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImgPageLoss loss;
    ASSERT_EQ(IMG_OK, img_page_loss_memory(c.file.data(), c.file.size(), loss));
    EXPECT_EQ(c.pages, loss.pages);
    EXPECT_EQ(c.damaged, loss.damaged);
    EXPECT_EQ(c.cut, loss.cut);
    EXPECT_EQ(c.pages, img_page_count_memory(c.file.data(), c.file.size()));
    // The pages kept still read.
    ImgImage first;
    EXPECT_EQ(IMG_OK, img_load_memory(c.file.data(), c.file.size(), 0, first, nullptr));
  }

  std::vector<uint8_t> png;
  ASSERT_EQ(IMG_OK, img_save_memory(imgtest::Pattern(8, 8, 24), IMG_FMT_PNG, png));
  ImgPageLoss loss;
  ASSERT_EQ(IMG_OK, img_page_loss_memory(png.data(), png.size(), loss));
  EXPECT_EQ(1, loss.pages);
  EXPECT_EQ(0, loss.damaged);
  EXPECT_FALSE(loss.cut);
  const uint8_t noise[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(IMG_ERR_UNKNOWN_FORMAT, img_page_loss_memory(noise, sizeof noise, loss));
}
