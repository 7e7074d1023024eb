// Write, read back, compare: every writable format at every depth it holds, the format code the
// probe finds in what was written, refusals of depths and formats, and truncated files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "img_core.h"
#include "img_fixture.h"
#include "TestData.h"

namespace {

struct RoundTrip {
  int32_t format;
  int32_t bpp;
  bool grey;
  int tolerance;   // 0: pixels identical
  int32_t probed;  // the code the probe gives the written file
  // Bitonal with black at index 0, as BMP and PCX files often have it: the fax and CALS writers
  // must turn the bits round, not save a negative.
  bool ink_at_zero = false;
  bool keeps_dpi = true;    // formats without a resolution field read back 0
  bool keeps_depth = true;  // 4-bit images of formats that store 8 come back as 8
  // Raw fax data states no height: a prefix that ends between rows is a shorter picture.
  bool sized_by_data = false;
};

const RoundTrip kRoundTrips[] = {
    {IMG_FMT_BMP, 1, false, 0, IMG_FMT_BMP},
    {IMG_FMT_BMP, 4, false, 0, IMG_FMT_BMP},
    {IMG_FMT_BMP, 8, false, 0, IMG_FMT_BMP},
    {IMG_FMT_BMP, 24, false, 0, IMG_FMT_BMP},
    {IMG_FMT_BMP, 32, false, 0, IMG_FMT_BMP},
    {IMG_FMT_BMP_RLE, 4, false, 0, IMG_FMT_BMP_RLE},
    {IMG_FMT_BMP_RLE, 8, false, 0, IMG_FMT_BMP_RLE},
    {IMG_FMT_DIB, 1, false, 0, IMG_FMT_DIB},
    {IMG_FMT_DIB, 4, false, 0, IMG_FMT_DIB},
    {IMG_FMT_DIB, 8, false, 0, IMG_FMT_DIB},
    {IMG_FMT_DIB, 24, false, 0, IMG_FMT_DIB},
    {IMG_FMT_DIB, 32, false, 0, IMG_FMT_DIB},
    {IMG_FMT_TIFF, 1, false, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF, 4, false, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF, 8, false, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF, 8, true, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF, 24, false, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF, 32, false, 0, IMG_FMT_TIFF},
    {IMG_FMT_TIFF_HUFFMAN, 1, false, 0, IMG_FMT_TIFF_HUFFMAN},
    {IMG_FMT_TIFF_G3, 1, false, 0, IMG_FMT_TIFF_G3},
    {IMG_FMT_TIFF_G4, 1, false, 0, IMG_FMT_TIFF_G4},
    {IMG_FMT_TIFF_PACKBITS, 1, false, 0, IMG_FMT_TIFF_PACKBITS},
    {IMG_FMT_TIFF_2D, 1, false, 0, IMG_FMT_TIFF_2D},
    {IMG_FMT_TIFF_G4_FO, 1, false, 0, IMG_FMT_TIFF_G4_FO},
    {IMG_FMT_TIFF_JPEG, 24, false, 12, IMG_FMT_TIFF_JPEG},
    {IMG_FMT_TIFF_JPEG, 8, true, 12, IMG_FMT_TIFF_JPEG},
    {IMG_FMT_CALS, 1, false, 0, IMG_FMT_CALS},
    {IMG_FMT_IOCA, 1, false, 0, IMG_FMT_IOCA},
    {IMG_FMT_IOCA, 1, false, 0, IMG_FMT_IOCA, true},
    {IMG_FMT_TIFF_G4, 1, false, 0, IMG_FMT_TIFF_G4, true},
    {IMG_FMT_TIFF_G4_FO, 1, false, 0, IMG_FMT_TIFF_G4_FO, true},
    {IMG_FMT_TIFF_G3, 1, false, 0, IMG_FMT_TIFF_G3, true},
    {IMG_FMT_CALS, 1, false, 0, IMG_FMT_CALS, true},
    {IMG_FMT_TIFF, 1, false, 0, IMG_FMT_TIFF, true},
    {IMG_FMT_JPEG, 24, false, 12, IMG_FMT_JPEG},
    {IMG_FMT_JPEG, 8, true, 12, IMG_FMT_JPEG},
    {IMG_FMT_PNG, 1, false, 0, IMG_FMT_PNG},
    {IMG_FMT_PNG, 4, false, 0, IMG_FMT_PNG},
    {IMG_FMT_PNG, 8, false, 0, IMG_FMT_PNG},
    {IMG_FMT_PNG, 8, true, 0, IMG_FMT_PNG},
    {IMG_FMT_PNG, 24, false, 0, IMG_FMT_PNG},
    {IMG_FMT_PNG, 32, false, 0, IMG_FMT_PNG},
    {IMG_FMT_PCX, 1, false, 0, IMG_FMT_PCX},
    {IMG_FMT_PCX, 4, false, 0, IMG_FMT_PCX},
    {IMG_FMT_PCX, 8, false, 0, IMG_FMT_PCX},
    {IMG_FMT_PCX, 24, false, 0, IMG_FMT_PCX},
    {IMG_FMT_DCX, 1, false, 0, IMG_FMT_DCX},
    {IMG_FMT_DCX, 4, false, 0, IMG_FMT_DCX},
    {IMG_FMT_DCX, 8, false, 0, IMG_FMT_DCX},
    {IMG_FMT_DCX, 24, false, 0, IMG_FMT_DCX},
    {IMG_FMT_TGA, 8, false, 0, IMG_FMT_TGA, false, false},
    {IMG_FMT_TGA, 8, true, 0, IMG_FMT_TGA, false, false},
    {IMG_FMT_TGA, 24, false, 0, IMG_FMT_TGA, false, false},
    {IMG_FMT_TGA, 32, false, 0, IMG_FMT_TGA, false, false},
    {IMG_FMT_TGA16, 24, false, 8, IMG_FMT_TGA16, false, false},
    {IMG_FMT_ICO, 1, false, 0, IMG_FMT_ICO, false, false},
    {IMG_FMT_ICO, 4, false, 0, IMG_FMT_ICO, false, false},
    {IMG_FMT_XBM, 1, false, 0, IMG_FMT_XBM, false, false},
    {IMG_FMT_XBM, 1, false, 0, IMG_FMT_XBM, true, false},
    {IMG_FMT_XPM, 8, false, 0, IMG_FMT_XPM, false, false},
    {IMG_FMT_XPM, 8, true, 0, IMG_FMT_XPM, false, false},
    {IMG_FMT_XWD, 8, false, 0, IMG_FMT_XWD, false, false},
    {IMG_FMT_SUN, 1, false, 0, IMG_FMT_SUN, false, false},
    {IMG_FMT_SUN, 1, false, 0, IMG_FMT_SUN, true, false},
    {IMG_FMT_SUN, 8, false, 0, IMG_FMT_SUN, false, false},
    {IMG_FMT_SUN, 24, false, 0, IMG_FMT_SUN, false, false},
    {IMG_FMT_PSD, 1, false, 0, IMG_FMT_PSD, false, false},
    {IMG_FMT_PSD, 1, false, 0, IMG_FMT_PSD, true, false},
    {IMG_FMT_PSD, 4, false, 0, IMG_FMT_PSD, false, false, false},
    {IMG_FMT_PSD, 8, false, 0, IMG_FMT_PSD, false, false},
    {IMG_FMT_PSD, 24, false, 0, IMG_FMT_PSD, false, false},
    {IMG_FMT_MSP, 1, false, 0, IMG_FMT_MSP, false, false},
    {IMG_FMT_MSP, 1, false, 0, IMG_FMT_MSP, true, false},
    {IMG_FMT_WMF, 1, false, 0, IMG_FMT_WMF, false, false},
    {IMG_FMT_WMF, 4, false, 0, IMG_FMT_WMF, false, false},
    {IMG_FMT_WMF, 8, false, 0, IMG_FMT_WMF, false, false},
    {IMG_FMT_WMF, 24, false, 0, IMG_FMT_WMF, false, false},
    {IMG_FMT_CLP, 1, false, 0, IMG_FMT_CLP},
    {IMG_FMT_CLP, 8, false, 0, IMG_FMT_CLP},
    {IMG_FMT_CLP, 24, false, 0, IMG_FMT_CLP},
    {IMG_FMT_PDF, 1, false, 0, IMG_FMT_PDF, false, false},
    {IMG_FMT_PDF, 1, false, 0, IMG_FMT_PDF, true, false},
    {IMG_FMT_PDF, 8, false, 0, IMG_FMT_PDF, false, false},
    {IMG_FMT_PDF, 8, true, 0, IMG_FMT_PDF, false, false},
    {IMG_FMT_PDF, 24, false, 0, IMG_FMT_PDF, false, false},
    {IMG_FMT_EPS, 1, false, 0, IMG_FMT_EPS, false, false},
    {IMG_FMT_EPS, 1, false, 0, IMG_FMT_EPS, true, false},
    {IMG_FMT_EPS, 8, true, 0, IMG_FMT_EPS, false, false},
    {IMG_FMT_EPS, 24, false, 0, IMG_FMT_EPS, false, false},
    {IMG_FMT_PCL, 1, false, 0, IMG_FMT_PCL},
    {IMG_FMT_PCL, 1, false, 0, IMG_FMT_PCL, true},
    {IMG_FMT_IFF, 1, false, 0, IMG_FMT_IFF, false, false},
    {IMG_FMT_IFF, 4, false, 0, IMG_FMT_IFF, false, false},
    {IMG_FMT_IFF, 8, false, 0, IMG_FMT_IFF, false, false},
    {IMG_FMT_IFF, 24, false, 0, IMG_FMT_IFF, false, false},
    {IMG_FMT_PICT, 1, false, 0, IMG_FMT_PICT, false, false},
    {IMG_FMT_PICT, 1, false, 0, IMG_FMT_PICT, true, false},
    {IMG_FMT_PICT, 4, false, 0, IMG_FMT_PICT, false, false},
    {IMG_FMT_PICT, 8, false, 0, IMG_FMT_PICT, false, false},
    {IMG_FMT_PICT, 24, false, 0, IMG_FMT_PICT, false, false},
    {IMG_FMT_WPG, 1, false, 0, IMG_FMT_WPG, false, false},
    {IMG_FMT_WPG, 1, false, 0, IMG_FMT_WPG, true, false},
    {IMG_FMT_WPG, 4, false, 0, IMG_FMT_WPG, false, false},
    {IMG_FMT_WPG, 8, false, 0, IMG_FMT_WPG, false, false},
    {IMG_FMT_WPG, 8, true, 0, IMG_FMT_WPG, false, false},
    {IMG_FMT_G3, 1, false, 0, IMG_FMT_G3, false, false, true, true},
    {IMG_FMT_G3, 1, false, 0, IMG_FMT_G3, true, false, true, true},
    {IMG_FMT_G3_FO, 1, false, 0, IMG_FMT_G3_FO, false, false, true, true},
};

class ImgRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The drawing as a BMP of another program gives it: black at index 0, the bits the other way.
ImgImage InkAtZero(const ImgImage& drawing) {
  ImgImage flipped = drawing;
  flipped.palette = {0x000000u, 0xFFFFFFu};
  for (int32_t y = 0; y < flipped.height; ++y)
    for (int32_t x = 0; x < flipped.width; ++x) imgtest::SetPixel(flipped, x, y, !imgtest::Pixel(drawing, x, y));
  std::vector<uint8_t> bmp;
  ImgImage loaded;
  EXPECT_EQ(img_save_memory(flipped, IMG_FMT_BMP, bmp), IMG_OK);
  EXPECT_EQ(img_load_memory(bmp.data(), bmp.size(), 0, loaded, nullptr), IMG_OK);
  EXPECT_EQ(loaded.palette, flipped.palette);
  return loaded;
}

ImgImage Source(const RoundTrip& c) {
  // Odd sizes so every row has pad bits; the bitonal image is a drawing, the rest patterns.
  if (c.bpp != 1) return imgtest::Pattern(37, 23, c.bpp, c.grey);
  ImgImage drawing = imgtest::Drawing(101, 67);
  return c.ink_at_zero ? InkAtZero(drawing) : drawing;
}

TEST_P(ImgRoundTrip, ReadsBackWhatItWrote) {
  const RoundTrip& c = GetParam();
  ImgImage src = Source(c);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(src, c.format, bytes), IMG_OK);
  EXPECT_EQ(img_probe_memory(bytes.data(), bytes.size()), c.probed);
  EXPECT_EQ(img_page_count_memory(bytes.data(), bytes.size()), 1);
  ImgImage back;
  imgtest::ProgressLog log;
  ImgProgress progress = log.Callback();
  ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, back, &progress), IMG_OK);
  EXPECT_EQ(back.format, c.probed);
  // The application shows calls * 100 / total: a load reports all the steps of its total, a step
  // a row of so small an image.
  EXPECT_EQ(log.calls, log.last_total);
  EXPECT_GT(log.calls, 0);
  EXPECT_LE(log.last_total, IMG_PROGRESS_STEPS);
  if (c.tolerance == 0) {
    if (c.keeps_depth) {
      EXPECT_EQ(back.bpp, src.bpp);
    }
    EXPECT_EQ(imgtest::SameColours(src, back), "");
  } else {
    EXPECT_LE(imgtest::MaxChannelDifference(src, back), c.tolerance);
  }
  if (!c.keeps_dpi) return;
  EXPECT_EQ(back.dpi_x, src.dpi_x);
  if (c.format != IMG_FMT_CALS) {
    EXPECT_EQ(back.dpi_y, src.dpi_y);  // CALS has one density
  }
}

TEST_P(ImgRoundTrip, TruncatedFilesFailCleanly) {
  const RoundTrip& c = GetParam();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(Source(c), c.format, bytes), IMG_OK);
  // Every prefix up to a few hundred bytes, then a sample: none may crash or read past the end
  // (the sanitizers watch); prefixes of half the file or less must fail.
  for (size_t len = 0; len < bytes.size(); len += len < 400 ? 1 : 13) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(len));
    ImgImage img;
    int32_t rc = img_load_memory(part.data(), part.size(), 0, img, nullptr);
    if (c.sized_by_data && rc == IMG_OK) {
      EXPECT_EQ(img.width, Source(c).width) << "prefix of " << len;
      EXPECT_LE(img.height, Source(c).height) << "prefix of " << len;
    } else if (len <= bytes.size() / 2) {
      EXPECT_LT(rc, 0) << "prefix of " << len << " of " << bytes.size() << " bytes";
    }
    if (rc < 0) {
      EXPECT_TRUE(img.pixels.empty());
    }
  }
}

// The file road maps the file (or reads it) instead of holding a copy: it must give what the
// memory road gives for the same bytes.
TEST_P(ImgRoundTrip, FileGivesWhatMemoryGives) {
  const RoundTrip& c = GetParam();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(Source(c), c.format, bytes), IMG_OK);
  std::string path = ::testing::TempDir() + "img_file_road.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(img_probe_file(path.c_str()), c.probed);
  EXPECT_EQ(img_page_count_file(path.c_str()), 1);
  ImgImage from_file, from_memory;
  ASSERT_EQ(img_load_file(path.c_str(), 0, from_file, nullptr), IMG_OK);
  ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, from_memory, nullptr), IMG_OK);
  EXPECT_EQ(from_file.format, from_memory.format);
  EXPECT_EQ(imgtest::SameColours(from_memory, from_file), "");
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImgRoundTrip, ::testing::ValuesIn(kRoundTrips));

TEST(ImgSave, RefusesDepthsAndFormatsItCannotWrite) {
  struct Case {
    int32_t format, bpp, expected;
  } cases[] = {
      {IMG_FMT_TIFF_G4, 24, IMG_ERR_DEPTH},   {IMG_FMT_TIFF_G4, 8, IMG_ERR_DEPTH},
      {IMG_FMT_CALS, 8, IMG_ERR_DEPTH},       {IMG_FMT_JPEG, 1, IMG_ERR_DEPTH},
      {IMG_FMT_JPEG, 4, IMG_ERR_DEPTH},       {IMG_FMT_TIFF_JPEG, 1, IMG_ERR_DEPTH},
      {IMG_FMT_BMP_RLE, 24, IMG_ERR_DEPTH},   {IMG_FMT_BMP_RLE, 1, IMG_ERR_DEPTH},
      {IMG_FMT_PCX, 32, IMG_ERR_DEPTH},       {IMG_FMT_TGA, 1, IMG_ERR_DEPTH},
      {IMG_FMT_ICO, 8, IMG_ERR_DEPTH},        {IMG_FMT_XPM, 24, IMG_ERR_DEPTH},
      {IMG_FMT_MACPAINT, 8, IMG_ERR_DEPTH},   {IMG_FMT_WPG, 24, IMG_ERR_DEPTH},
      {IMG_FMT_IOCA, 8, IMG_ERR_DEPTH},        {IMG_FMT_IOCA, 24, IMG_ERR_DEPTH},
      {IMG_FMT_KOFAX, 1, IMG_ERR_UNDOCUMENTED},
      {IMG_FMT_JEDMICS, 1, IMG_ERR_UNDOCUMENTED},
      {IMG_FMT_GIF, 8, IMG_ERR_CANNOT_WRITE}, {99, 1, IMG_ERR_CANNOT_WRITE},
  };
  for (const Case& c : cases) {
    ImgImage img = imgtest::Pattern(9, 5, c.bpp);
    std::vector<uint8_t> out;
    EXPECT_EQ(img_save_memory(img, c.format, out), c.expected) << "format " << c.format << " bpp " << c.bpp;
    // The question asked before the file dialog gives the same answer as the save.
    EXPECT_EQ(img_can_save(c.format, c.bpp), c.expected) << "format " << c.format << " bpp " << c.bpp;
    EXPECT_NE(std::string(img_error_text(c.expected)), img_error_text(12345));
  }
}

TEST(ImgSave, FixedSizeFormatsRefuseLargerImagesAndPadSmallerOnes) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(img_save_memory(imgtest::Drawing(577, 20), IMG_FMT_MACPAINT, bytes), IMG_ERR_TOO_LARGE);
  EXPECT_EQ(img_save_memory(imgtest::Drawing(20, 721), IMG_FMT_MACPAINT, bytes), IMG_ERR_TOO_LARGE);
  EXPECT_EQ(img_save_memory(imgtest::Drawing(257, 20), IMG_FMT_ICO, bytes), IMG_ERR_TOO_LARGE);
  ImgImage sheet = imgtest::Drawing(101, 67), back, part;
  ASSERT_EQ(img_save_memory(sheet, IMG_FMT_MACPAINT, bytes), IMG_OK);
  EXPECT_EQ(img_probe_memory(bytes.data(), bytes.size()), IMG_FMT_MACPAINT);
  ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, back, nullptr), IMG_OK);
  ASSERT_EQ(back.width, 576);
  ASSERT_EQ(back.height, 720);
  ASSERT_EQ(img_crop(back, ImgRect{0, 0, 101, 67}, part), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(sheet, part), "");
  for (int32_t y = 0; y < 720; y += 7)
    for (int32_t x = 0; x < 576; x += 5)
      if (x >= 101 || y >= 67) {
        ASSERT_EQ(imgtest::Pixel(back, x, y), 0u) << x << "," << y;
      }
  // Behind a MacBinary header, as files copied from a Macintosh come.
  std::vector<uint8_t> wrapped(128, 0);
  wrapped[1] = 5;
  std::memcpy(wrapped.data() + 65, "PNTGMPNT", 8);
  wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
  ASSERT_EQ(img_load_memory(wrapped.data(), wrapped.size(), 0, back, nullptr), IMG_OK);
  ASSERT_EQ(img_crop(back, ImgRect{0, 0, 101, 67}, part), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(sheet, part), "");
}

// Headers that lie, each as a fuzzer found it: an error, never a read past the data.
TEST(ImgLoad, LyingHeadersOfTheNewFormatsFail) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t expected;
  } cases[] = {
      // TARGA whose image id claims 255 bytes of a 30-byte file.
      {"tga id", {255, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0x20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       IMG_ERR_CORRUPT},
      // PCL whose only row is a "y offset" of two white rows, then a row, then the end of the raster.
      {"pcl offset", {0x1B, 'E', 0x1B, '*', 'r', '8', 'S', 0x1B, '*', 'b', '2', 'Y', 0x1B, '*', 'b', '1', 'W', 0xFF,
                      0x1B, '*', 'r', 'C'},
       IMG_OK},
      // PCL whose data count runs past the end.
      {"pcl count", {0x1B, 'E', 0x1B, '*', 'b', '9', '9', 'W', 1, 2}, IMG_ERR_CORRUPT},
      // PSD claiming more channels' row tables than the file holds.
      {"psd table", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 9, 0, 8, 0, 3,
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9},
       IMG_ERR_CORRUPT},
  };
  for (const Case& c : cases) {
    ImgImage img;
    EXPECT_EQ(img_load_memory(c.bytes.data(), c.bytes.size(), 0, img, nullptr), c.expected) << c.what;
  }
}

// Colour PCL rasters as printer drivers write them: three planes a row (RGB or CMY "simple
// colour", each but the last plane sent with "by plane"), and 24-bit pixels set up by "configure
// image data". Read as one black plane they drew stripes; they are refused. A monochrome job that
// states its one plane, or configures one-bit indices, still reads.
TEST(ImgLoad, ColourPclIsRefusedNotDrawnAsStripes) {
  const std::string esc = "\x1b";
  const std::string row = esc + "*b1V\xF0" + esc + "*b1V\x0F" + esc + "*b1W\xFF";
  struct Case {
    const char* what;
    std::string job;
    int32_t expected;
  } const cases[] = {
      {"RGB planes", esc + "E" + esc + "*r3U" + esc + "*r8S" + esc + "*r1A" + row + row + esc + "*rC", IMG_ERR_UNSUPPORTED},
      {"CMY planes", esc + "E" + esc + "*r-3U" + esc + "*r8S" + esc + "*r1A" + row + esc + "*rC", IMG_ERR_UNSUPPORTED},
      {"planes without a colour command", esc + "E" + esc + "*r8S" + esc + "*r1A" + row + esc + "*rC", IMG_ERR_UNSUPPORTED},
      {"24-bit pixels", esc + "E" + esc + "*v6W" + std::string("\x00\x03\x00\x08\x08\x08", 6) + esc + "*r1S" +
                            esc + "*r1A" + esc + std::string("*b3W\xFF\x00\x00", 7) + esc + "*rC",
       IMG_ERR_UNSUPPORTED},
      {"one black plane", esc + "E" + esc + "*r1U" + esc + "*r8S" + esc + "*r1A" + esc + "*b1W\xAA" + esc + "*rC", IMG_OK},
      {"one-bit indices", esc + "E" + esc + "*v6W" + std::string("\x00\x01\x01\x08\x08\x08", 6) + esc + "*r8S" +
                              esc + "*r1A" + esc + "*b1W\xAA" + esc + "*rC",
       IMG_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* d = reinterpret_cast<const uint8_t*>(c.job.data());
    ASSERT_EQ(img_probe_memory(d, c.job.size()), IMG_FMT_PCL);
    ImgImage img;
    ASSERT_EQ(img_load_memory(d, c.job.size(), 0, img, nullptr), c.expected);
    if (c.expected != IMG_OK) continue;
    ASSERT_EQ(img.width, 8);
    ASSERT_EQ(img.height, 1);
    EXPECT_EQ(img.row(0)[0], 0xAA);
  }
}

// WAP bitmaps start with zero bytes that read like a fax end-of-line code, and black rows are
// zero bytes too; such a bitmap is no raw G3 page (it was drawn as noise). Made by hand (black
// strips at a fax page's width and at 128 pixels), and by ImageMagick's convert where it is
// installed. Raw G3 written by the library is still recognised.
TEST(ImgProbe, WapBitmapIsNotTakenForRawG3) {
  std::vector<std::vector<uint8_t>> files;
  std::vector<uint8_t> strip = {0, 0, 0x8D, 0x40, 2};  // 1728 x 2, black
  strip.resize(strip.size() + 216 * 2, 0);
  files.push_back(strip);
  std::vector<uint8_t> narrow = {0, 0, 0x81, 0x00, 4};  // 128 x 4, black
  narrow.resize(narrow.size() + 16 * 4, 0);
  files.push_back(narrow);
  if (std::system("convert -version >/dev/null 2>&1") == 0) {
    const std::string png = ::testing::TempDir() + "wbmp_source.png", out = ::testing::TempDir() + "sheet.wbmp";
    ASSERT_EQ(img_save_file(imgtest::Drawing(640, 200), png.c_str(), IMG_FMT_PNG), IMG_OK);
    const std::string cmd = "convert '" + png + "' 'wbmp:" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    files.push_back(bytes);
    std::remove(png.c_str());
    std::remove(out.c_str());
  }
  for (const std::vector<uint8_t>& file : files) {
    EXPECT_EQ(img_probe_memory(file.data(), file.size()), IMG_ERR_UNKNOWN_FORMAT) << file.size() << " bytes";
    ImgImage img;
    EXPECT_EQ(img_load_memory(file.data(), file.size(), 0, img, nullptr), IMG_ERR_UNKNOWN_FORMAT);
  }
  std::vector<uint8_t> g3;
  ASSERT_EQ(img_save_memory(imgtest::Drawing(1728, 40), IMG_FMT_G3, g3), IMG_OK);
  EXPECT_EQ(img_probe_memory(g3.data(), g3.size()), IMG_FMT_G3);
}

// A Dr. Halo CUT picture made by hand (4 x 2: a literal row of indices 0 to 3, a run of index 2)
// with its palette file beside it: the colours come from the palette, scaled from the largest
// value it states; without the palette, or with a damaged one, the indices show as grey. A
// palette of 256 entries fills its first 512-byte block and goes on in the next.
TEST(ImgLoad, HaloCutTakesThePaletteBesideIt) {
  const std::vector<uint8_t> cut = {4, 0, 2, 0, 0, 0,           // width, height, reserved
                                    6, 0, 0x04, 0, 1, 2, 3, 0,  // row 0: four literal indices
                                    3, 0, 0x84, 2, 0};          // row 1: index 2 four times
  auto palette = [](int entries, uint16_t max, uint32_t (*colour)(int)) {
    std::vector<uint8_t> pal(40, 0);
    pal[0] = 'A';
    pal[1] = 'H';
    pal[6] = 0x0A;
    pal[12] = uint8_t(entries - 1);
    for (int c = 0; c < 3; ++c) pal[size_t(14 + 2 * c)] = uint8_t(max), pal[size_t(15 + 2 * c)] = uint8_t(max >> 8);
    std::memcpy(pal.data() + 20, "Dr. Halo", 8);
    for (int i = 0; i < entries; ++i) {
      if (pal.size() % 512 + 6 > 512) pal.resize((pal.size() / 512 + 1) * 512, 0);
      const uint32_t rgb = colour(i);
      for (int c = 0; c < 3; ++c) {
        pal.push_back(uint8_t(rgb >> (16 - 8 * c)));
        pal.push_back(0);
      }
    }
    return pal;
  };
  auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  const std::string dir = ::testing::TempDir(), picture = dir + "halo.cut", pal = dir + "halo.PAL";
  write(picture, cut);
  struct Case {
    const char* what;
    std::vector<uint8_t> pal;  // empty: no palette file
    uint32_t colours[4];       // of indices 0 to 3
  } const cases[] = {
      {"no palette", {}, {0x000000, 0x010101, 0x020202, 0x030303}},
      {"six-bit palette",
       palette(4, 63, [](int i) -> uint32_t { return i == 0 ? 0x3F0000 : i == 1 ? 0x003F00 : i == 2 ? 0x00003F : 0x3F3F3F; }),
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {"256 entries over two blocks",
       palette(256, 255, [](int i) -> uint32_t { return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2); }),
       {0x00FF00, 0x01FE00, 0x02FD01, 0x03FC01}},
      {"damaged palette", {'A', 'H', 0, 0, 0, 0, 0x0A, 0, 0, 0}, {0x000000, 0x010101, 0x020202, 0x030303}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pal.c_str());
    if (!c.pal.empty()) write(pal, c.pal);
    ImgImage img;
    ASSERT_EQ(img_load_file(picture.c_str(), 0, img, nullptr), IMG_OK);
    ASSERT_EQ(img.format, IMG_FMT_CUT);
    for (int32_t x = 0; x < 4; ++x) {
      const uint32_t index = imgtest::Pixel(img, x, 0);
      ASSERT_LT(index, img.palette.size());
      EXPECT_EQ(img.palette[index], c.colours[x]) << "index " << x;
    }
    EXPECT_EQ(img.palette[imgtest::Pixel(img, 3, 1)], c.colours[2]);
  }
  // Entry 100 lies in the second block: its place follows the block rule.
  write(pal, palette(256, 255, [](int i) -> uint32_t { return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2); }));
  ImgImage img;
  ASSERT_EQ(img_load_file(picture.c_str(), 0, img, nullptr), IMG_OK);
  ASSERT_EQ(img.palette.size(), 256u);
  EXPECT_EQ(img.palette[100], 0x649B32u);
  std::remove(pal.c_str());
  std::remove(picture.c_str());
}

// MO:DCA files made by hand from the architecture's structured fields: a document (begin
// document, begin page, the image object, end page, end document) whose image segment is split
// over two picture data fields, bilevel and uncompressed (1 the ink), 12 x 2 pixels at 240 dpi;
// the same G4-coded with the bits of each byte right to left; and images the reader refuses as
// such: 8-bit grey elements, a compression it does not decode, a tiled image.
TEST(ImgLoad, MoDcaImageObjectsMadeByHand) {
  auto sf = [](std::vector<uint8_t>& f, uint32_t id, const std::vector<uint8_t>& data) {
    const size_t len = data.size() + 8;
    f.insert(f.end(), {0x5A, uint8_t(len >> 8), uint8_t(len), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), 0, 0, 0});
    f.insert(f.end(), data.begin(), data.end());
  };
  const std::vector<uint8_t> name = {0xC4, 0xD6, 0xC3, 0xF1, 0x40, 0x40, 0x40, 0x40};
  auto document = [&](const std::vector<uint8_t>& segment) {
    std::vector<uint8_t> f;
    sf(f, 0xD3A8A8, name);  // begin document
    sf(f, 0xD3A8AF, name);  // begin page
    sf(f, 0xD3A8FB, name);  // begin image object
    sf(f, 0xD3A8C7, name);  // begin object environment group
    sf(f, 0xD3A6FB, {0x00, 0x09, 0x60, 0x09, 0x60, 0x00, 12, 0x00, 2});  // 2400 per 10 inches
    sf(f, 0xD3A9C7, name);
    const size_t half = segment.size() / 2;
    sf(f, 0xD3EEFB, std::vector<uint8_t>(segment.begin(), segment.begin() + long(half)));
    sf(f, 0xD3EEFB, std::vector<uint8_t>(segment.begin() + long(half), segment.end()));
    sf(f, 0xD3A9FB, name);  // end image object
    sf(f, 0xD3A9AF, name);
    sf(f, 0xD3A9A8, name);
    return f;
  };
  auto segment = [](uint8_t compression, std::vector<uint8_t> extra, uint8_t ide, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> s = {0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00, 0x09, 0x60, 0x09, 0x60, 0x00, 12, 0x00, 2,
                              0x95, uint8_t(2 + extra.size()), compression, 0x01};
    for (uint8_t b : extra) s.push_back(b);
    s.insert(s.end(), {0x96, 0x01, ide, 0xFE, 0x92, uint8_t(data.size() >> 8), uint8_t(data.size())});
    for (uint8_t b : data) s.push_back(b);
    s.insert(s.end(), {0x93, 0x00, 0x71, 0x00});
    return s;
  };
  // Rows: ink at the first and last pixel of row 0; the middle four of row 1.
  const std::vector<uint8_t> rows = {0x80, 0x10, 0x0F, 0x00};
  ImgImage expected;
  ASSERT_EQ(img_create(expected, 12, 2, 1), IMG_OK);
  std::memcpy(expected.row(0), rows.data(), 2);
  std::memcpy(expected.row(1), rows.data() + 2, 2);
  std::vector<uint8_t> g4;
  ASSERT_EQ(img_save_memory(expected, IMG_FMT_G4, g4), IMG_OK);
  std::vector<uint8_t> reversed = g4;
  for (uint8_t& b : reversed) b = uint8_t(((b * 0x0802u & 0x22110u) | (b * 0x8020u & 0x88440u)) * 0x10101u >> 16);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t expected;
  } const cases[] = {
      {"uncompressed", document(segment(0x03, {}, 1, rows)), IMG_OK},
      {"G4, bits right to left", document(segment(0x82, {0x01}, 1, reversed)), IMG_OK},
      {"grey elements", document(segment(0x03, {}, 8, std::vector<uint8_t>(24, 0x80))), IMG_ERR_UNSUPPORTED},
      {"ABIC", document(segment(0x08, {}, 1, rows)), IMG_ERR_UNSUPPORTED},
      {"tiled", document({0x70, 0x00, 0x91, 0x01, 0xFF, 0x8C, 0x00}), IMG_ERR_UNSUPPORTED},
      {"rows missing", document(segment(0x03, {}, 1, {0x80, 0x10})), IMG_ERR_CORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(img_probe_memory(c.file.data(), c.file.size()), IMG_FMT_IOCA);
    ImgImage img;
    ASSERT_EQ(img_load_memory(c.file.data(), c.file.size(), 0, img, nullptr), c.expected);
    if (c.expected != IMG_OK) continue;
    EXPECT_EQ(imgtest::SameColours(expected, img), "");
    EXPECT_EQ(img.dpi_x, 240);
    EXPECT_EQ(img.dpi_y, 240);
  }
}

// A GEM image made by hand from the format's codes: a pattern run, a solid run, a literal string
// and a vertical replication, 16 pixels wide, 4 rows (the last two a repeat), 85 microns a pixel.
TEST(ImgLoad, GemImageCodes) {
  const std::vector<uint8_t> file = {
      0, 1, 0, 8, 0, 1, 0, 2, 0, 85, 0, 85, 0, 16, 0, 4,  // header: 8 words
      0, 1, 0xAA, 0x55,                                    // row 0: one pattern run of AA 55
      0x81, 0x80, 1, 0x0F,                                 // row 1: one set byte, a literal 0F
      0, 0, 0xFF, 2, 0x82,                                 // rows 2 and 3: two set bytes, twice
  };
  ImgImage img;
  ASSERT_EQ(img_probe_memory(file.data(), file.size()), IMG_FMT_GEM);
  ASSERT_EQ(img_load_memory(file.data(), file.size(), 0, img, nullptr), IMG_OK);
  ASSERT_EQ(img.width, 16);
  ASSERT_EQ(img.height, 4);
  EXPECT_EQ(img.dpi_x, 298);
  const uint8_t rows[4][2] = {{0xAA, 0x55}, {0xFF, 0x0F}, {0xFF, 0xFF}, {0xFF, 0xFF}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(imgtest::Pixel(img, x, y), uint32_t((rows[y][x / 8] >> (7 - x % 8)) & 1)) << x << "," << y;
  EXPECT_EQ(img.palette[1], 0x000000u);  // set bits black
  for (size_t cut = 16; cut < file.size(); ++cut)
    EXPECT_EQ(img_load_memory(file.data(), cut, 0, img, nullptr), IMG_ERR_CORRUPT) << cut;
}

// The document offers every file to the imaging library first: a drawing or plot file that a
// loose probe took for a raster would never reach the vector readers.
TEST(ImgLoad, DrawingsAndPlotFilesAreNoRasters) {
  VV_REQUIRE_TESTDATA();
  int seen = 0;
  for (const char* folder : {"dwg", "dxf", "dxf-binary", "hpgl"})
    for (const std::string& name : vvtest::TestDataFiles(folder)) {
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) continue;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0) continue;
      ++seen;
      const std::string file = vvtest::TestDataPath(std::string(folder) + "/" + name);
      EXPECT_EQ(img_probe_file(file.c_str()), IMG_ERR_UNKNOWN_FORMAT) << file;
    }
  EXPECT_GT(seen, 0) << "no drawing or plot file in the shared test data";
}

TEST(ImgSave, PaletteImagesGoIntoJpegAsTheirColours) {
  // Blocks of one colour each, aligned to JPEG's 16 x 16 blocks of subsampled colour, so the codec
  // loses next to nothing.
  ImgImage img = imgtest::Pattern(64, 32, 8);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) imgtest::SetPixel(img, x, y, uint32_t((x / 16) * 60 + (y / 16) * 20));
  for (int32_t format : {IMG_FMT_JPEG, IMG_FMT_TIFF_JPEG}) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(img_save_memory(img, format, bytes), IMG_OK) << format;
    ImgImage back;
    ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, back, nullptr), IMG_OK);
    EXPECT_EQ(back.bpp, 24);
    // Block centres: libjpeg blends the subsampled colour across block edges when it decodes.
    for (int32_t y = 8; y < 32; y += 16)
      for (int32_t x = 8; x < 64; x += 16) {
        uint32_t a = img.palette[imgtest::Pixel(img, x, y)], b = imgtest::Pixel(back, x, y);
        for (int sh = 0; sh <= 16; sh += 8)
          EXPECT_NEAR(int((a >> sh) & 255), int((b >> sh) & 255), 4) << format << " at " << x << "," << y;
      }
  }
}

TEST(ImgSave, WritesOnlyTheRegion) {
  ImgImage src = imgtest::Drawing(64, 40);
  ASSERT_EQ(img_set_region(src, ImgRect{3, 5, 30, 20}), IMG_OK);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(src, IMG_FMT_TIFF_G4, bytes), IMG_OK);
  ImgImage back, expected;
  ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, back, nullptr), IMG_OK);
  ASSERT_EQ(img_crop(src, src.region, expected), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(expected, back), "");
}

// X bitmaps go into the file as they are made, not through memory: the file holds the same bytes
// as a save to memory, of the region only, and a depth the format cannot hold is refused before
// anything is written.
TEST(ImgSave, StreamedTextFileHoldsWhatMemoryWouldOfTheRegion) {
  const std::string path = ::testing::TempDir() + "img_save_streamed.xbm";
  ImgImage src = imgtest::Drawing(300, 90);
  src.palette = {0x000000u, 0xFFFFFFu};  // ink at index 0: the bits are turned round
  for (const ImgRect& region : {ImgRect{0, 0, 300, 90}, ImgRect{7, 3, 250, 61}}) {
    ASSERT_EQ(img_set_region(src, region), IMG_OK);
    std::vector<uint8_t> memory;
    ASSERT_EQ(img_save_memory(src, IMG_FMT_XBM, memory), IMG_OK);
    ASSERT_EQ(img_save_file(src, path.c_str(), IMG_FMT_XBM), IMG_OK);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> file(memory.size() + 16);
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    EXPECT_EQ(file, memory) << region.x;
  }
  EXPECT_EQ(img_save_file(imgtest::Pattern(8, 8, 8), path.c_str(), IMG_FMT_XBM), IMG_ERR_DEPTH);
  EXPECT_EQ(std::fopen((path + ".vvtmp").c_str(), "rb"), nullptr);
  std::remove(path.c_str());
}

TEST(ImgSave, FailedSaveLeavesTheOldFileAndNoTemporary) {
  std::string path = ::testing::TempDir() + "img_save_test.tif";
  ImgImage colour = imgtest::Pattern(8, 8, 24), sheet = imgtest::Drawing(40, 30);
  ASSERT_EQ(img_save_file(colour, path.c_str(), IMG_FMT_TIFF), IMG_OK);
  EXPECT_EQ(img_save_file(colour, path.c_str(), IMG_FMT_TIFF_G4), IMG_ERR_DEPTH);
  ImgImage back;
  ASSERT_EQ(img_load_file(path.c_str(), 0, back, nullptr), IMG_OK);
  EXPECT_EQ(back.bpp, 24);
  // A save over an existing file replaces it.
  ASSERT_EQ(img_save_file(sheet, path.c_str(), IMG_FMT_TIFF_G4), IMG_OK);
  ASSERT_EQ(img_load_file(path.c_str(), 0, back, nullptr), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(sheet, back), "");
  EXPECT_EQ(std::fopen((path + ".vvtmp").c_str(), "rb"), nullptr);
  // A folder that does not exist: an error, nothing written.
  EXPECT_EQ(img_save_file(sheet, (::testing::TempDir() + "no-such-dir/x.tif").c_str(), IMG_FMT_TIFF_G4),
            IMG_ERR_WRITE);
  std::remove(path.c_str());
}

TEST(ImgLoad, UnknownContentAndMissingPagesAreErrors) {
  const uint8_t text[] = "SECTION\n  2\nHEADER\n";
  ImgImage img;
  EXPECT_EQ(img_probe_memory(text, sizeof text), IMG_ERR_UNKNOWN_FORMAT);
  EXPECT_EQ(img_load_memory(text, sizeof text, 0, img, nullptr), IMG_ERR_UNKNOWN_FORMAT);
  EXPECT_EQ(img_load_file("/no/such/file.tif", 0, img, nullptr), IMG_ERR_OPEN);
  EXPECT_EQ(img_probe_file("/no/such/file.tif"), IMG_ERR_OPEN);
  std::string empty = ::testing::TempDir() + "img_empty_file.bin";
  FILE* f = std::fopen(empty.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(img_probe_file(empty.c_str()), IMG_ERR_UNKNOWN_FORMAT);
  EXPECT_EQ(img_load_file(empty.c_str(), 0, img, nullptr), IMG_ERR_UNKNOWN_FORMAT);
  std::remove(empty.c_str());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(imgtest::Pattern(9, 5, 8), IMG_FMT_PNG, bytes), IMG_OK);
  EXPECT_EQ(img_load_memory(bytes.data(), bytes.size(), 1, img, nullptr), IMG_ERR_NO_PAGE);
  ASSERT_EQ(img_save_memory(imgtest::Drawing(9, 5), IMG_FMT_TIFF_G4, bytes), IMG_OK);
  EXPECT_EQ(img_load_memory(bytes.data(), bytes.size(), 1, img, nullptr), IMG_ERR_NO_PAGE);
}

// Readers other than TIFF: a 437-byte file that states an image of hundreds of megabytes or more
// (within the caps) over a few bytes of run-coded data is refused for what the data can hold,
// before the image or a buffer of its size is allocated.
TEST(ImgReaders, StatedSizeBeyondTheDataIsRefusedBeforeAllocating) {
  std::vector<uint8_t> pcx(437, 0);  // 65535 x 30000, 8 bits, run-coded: 1.9 GB
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  pcx[8] = 0xFE, pcx[9] = 0xFF, pcx[10] = 0x2F, pcx[11] = 0x75;  // last column 65534, last row 29999
  pcx[65] = 1, pcx[66] = 0xFF, pcx[67] = 0xFF;
  std::vector<uint8_t> sun(437, 0);  // 20000 x 20000, 8 bits, byte-run coded: 400 MB of runs
  const uint8_t sun_head[] = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 0, 0, 0, 8,
                              0, 0, 0, 0, 0, 0, 0, 2};
  std::copy(std::begin(sun_head), std::end(sun_head), sun.begin());
  struct Case {
    const char* what;
    const std::vector<uint8_t>& file;
  } const cases[] = {{"PCX", pcx}, {"Sun raster", sun}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = imgtest::PeakRssMb();
    ImgImage img;
    EXPECT_EQ(IMG_ERR_SIZE_BEYOND_DATA, img_load_memory(c.file.data(), c.file.size(), 0, img, nullptr));
    EXPECT_LT(imgtest::PeakRssMb() - before, 256) << "memory for the stated size was taken";
  }
}

}  // namespace

// A scanned sheet begins with blank rows, whose one-dimensional code reads as rows of one width
// in either bit order: raw G3 in both orders, and two widths, is still read in the order it was
// written, pixel for pixel.
TEST(ImgRoundTrip, RawG3WithBlankRowsFirstKeepsItsBitOrder) {
  for (const int32_t width : {2480, 1728, 301}) {
    const ImgImage drawing = imgtest::Drawing(width, 60);
    ImgImage sheet;
    ASSERT_EQ(img_create(sheet, width, 100, 1), IMG_OK);
    for (int32_t y = 0; y < drawing.height; ++y)
      std::memcpy(sheet.row(40 + y), drawing.row(y), drawing.stride);
    for (const int32_t format : {IMG_FMT_G3, IMG_FMT_G3_FO}) {
      SCOPED_TRACE(std::to_string(width) + " pixels, format " + std::to_string(format));
      std::vector<uint8_t> bytes;
      ASSERT_EQ(img_save_memory(sheet, format, bytes), IMG_OK);
      EXPECT_EQ(img_probe_memory(bytes.data(), bytes.size()), format);
      ImgImage back;
      ASSERT_EQ(img_load_memory(bytes.data(), bytes.size(), 0, back, nullptr), IMG_OK);
      EXPECT_EQ(imgtest::SameColours(sheet, back), "");
    }
  }
}
