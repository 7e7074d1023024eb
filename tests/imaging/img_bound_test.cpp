// What a file's stated image size may cost: only the bytes that can carry pixels buy image (not
// PNG text chunks, JPEG comments or PCL commands without data), and a file under 1 MB never gets
// an image beyond what a machine of modest memory gives it. Each refusal comes before the image
// is allocated, so the error number is the check: the same files made gigabyte images before.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "img_core.h"
#include "img_fixture.h"

namespace {

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 24);
  out[at + 1] = uint8_t(v >> 16);
  out[at + 2] = uint8_t(v >> 8);
  out[at + 3] = uint8_t(v);
}

// A PNG chunk with its CRC, inserted at byte `at` of the file.
void InsertPngChunk(std::vector<uint8_t>& png, size_t at, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk(12 + data.size());
  PutBe32(chunk, 0, uint32_t(data.size()));
  std::memcpy(chunk.data() + 4, type, 4);
  if (!data.empty()) std::memcpy(chunk.data() + 8, data.data(), data.size());
  uLong crc = crc32(0, chunk.data() + 4, uInt(4 + data.size()));
  PutBe32(chunk, 8 + data.size(), uint32_t(crc));
  png.insert(png.begin() + long(at), chunk.begin(), chunk.end());
}

std::vector<uint8_t> Saved(const ImgImage& img, int32_t format) {
  std::vector<uint8_t> out;
  EXPECT_EQ(img_save_memory(img, format, out), IMG_OK);
  return out;
}

// A PNG of 64 x 64 written by our writer with a text chunk of `filler` bytes after its header;
// `w` and `h` state another size in the header where non-zero.
std::vector<uint8_t> PngWithText(size_t filler, uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = Saved(imgtest::Pattern(64, 64, 24), IMG_FMT_PNG);
  std::vector<uint8_t> text(filler, 'x');
  std::memcpy(text.data(), "Comment", 8);  // keyword and its terminating zero
  if (w && h) {
    PutBe32(png, 16, w);
    PutBe32(png, 20, h);
    PutBe32(png, 29, uint32_t(crc32(0, png.data() + 12, 17)));
  }
  InsertPngChunk(png, 33, "tEXt", text);
  return png;
}

// A JPEG of 64 x 64 written by our writer with comment segments of `filler` bytes in all after
// its start; `w` and `h` state another size in its frame header where non-zero.
std::vector<uint8_t> JpegWithComment(size_t filler, uint16_t w, uint16_t h) {
  std::vector<uint8_t> jpg = Saved(imgtest::Pattern(64, 64, 24), IMG_FMT_JPEG);
  if (w && h) {
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
      if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
        jpg[i + 5] = uint8_t(h >> 8);
        jpg[i + 6] = uint8_t(h);
        jpg[i + 7] = uint8_t(w >> 8);
        jpg[i + 8] = uint8_t(w);
        break;
      }
  }
  std::vector<uint8_t> comments;
  while (filler > 0) {
    size_t part = filler < 65000 ? filler : 65000;
    comments.insert(comments.end(), {0xFF, 0xFE, uint8_t((part + 2) >> 8), uint8_t(part + 2)});
    comments.insert(comments.end(), part, 'x');
    filler -= part;
  }
  jpg.insert(jpg.begin() + 2, comments.begin(), comments.end());
  return jpg;
}

// A PCL raster `width` dots wide: `data_rows` rows of raw data (mode 0), then `repeats` empty
// transfers, which repeat the row before in delta-row mode (3) or leave a blank row in mode 0.
std::vector<uint8_t> PclRows(int width, int data_rows, int repeats, int repeat_mode) {
  std::string s = "\x1b" "E\x1b*t300R\x1b*r" + std::to_string(width) + "S\x1b*r1A\x1b*b0M";
  const size_t row_bytes = (size_t(width) + 7) / 8;
  for (int r = 0; r < data_rows; ++r) {
    s += "\x1b*b" + std::to_string(row_bytes) + "W";
    s += std::string(row_bytes, char(0x81));
  }
  s += "\x1b*b" + std::to_string(repeat_mode) + "M";
  for (int r = 0; r < repeats; ++r) s += "\x1b*b0W";
  s += "\x1b*rC\x1b" "E";
  return std::vector<uint8_t>(s.begin(), s.end());
}

struct Case {
  const char* what;
  std::vector<uint8_t> (*file)();
  int32_t want;
};

const Case kCases[] = {
    // The three files: the stated image is paid for with filler.
    {"png_20000x20000_rgb_of_an_80k_text_chunk", [] { return PngWithText(80000, 20000, 20000); },
     IMG_ERR_SIZE_BEYOND_DATA},
    {"jpeg_16000x16000_of_a_65k_comment", [] { return JpegWithComment(65000, 16000, 16000); },
     IMG_ERR_SIZE_BEYOND_DATA},
    {"pcl_65535_wide_199000_empty_rows", [] { return PclRows(65535, 0, 199000, 0); }, IMG_ERR_SIZE_BEYOND_DATA},
    // One row of data repeated by empty delta rows: within the data's ratio, but a file of 200 KB
    // asking for 327 MB of rows is held to the small file's share.
    {"pcl_one_row_repeated_40000_times", [] { return PclRows(65535, 1, 40000, 3); }, IMG_ERR_SIZE_BEYOND_DATA},
    // Sound files with the same filler load: the filler only buys nothing.
    {"png_64x64_with_an_80k_text_chunk", [] { return PngWithText(80000, 0, 0); }, IMG_OK},
    {"jpeg_64x64_with_a_130k_comment", [] { return JpegWithComment(130000, 0, 0); }, IMG_OK},
    {"pcl_one_row_repeated_1000_times", [] { return PclRows(65535, 1, 1000, 3); }, IMG_OK},
    {"pcl_one_row_then_1000_blank_rows", [] { return PclRows(2000, 1, 1000, 0); }, IMG_OK},
};

TEST(ImgDataBound, OnlyPixelDataBuysImageAndSmallFilesStaySmall) {
  for (const Case& c : kCases) {
    const std::vector<uint8_t> file = c.file();
    ImgImage img;
    EXPECT_EQ(img_load_memory(file.data(), file.size(), 0, img, nullptr), c.want)
        << c.what << " (" << file.size() << " bytes)";
  }
}

}  // namespace
