// The MO:DCA documents the IOCA writer makes, walked field by field with a walker of this test's
// own (not the library's reader): every structured field well formed and the lengths adding up to
// the file, every begin closed by its end of the same name, the fields in the order a one-page
// document with one image object has them, the descriptors agreeing on the size, and the image
// segment's parameters each as long as it says; then read back by the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "img_codec.h"
#include "img_core.h"
#include "img_fixture.h"

namespace {

struct Field {
  uint32_t id;
  std::vector<uint8_t> data;
};

uint32_t Be(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// "" and the fields, or what is wrong with the file.
std::string WalkFields(const std::vector<uint8_t>& f, std::vector<Field>& fields) {
  struct Open {
    uint8_t type;
    std::vector<uint8_t> name;
  };
  std::vector<Open> open;
  size_t pos = 0;
  while (pos < f.size()) {
    const std::string at = " at " + std::to_string(pos);
    if (f[pos] != 0x5A) return "no introducer" + at;
    if (f.size() - pos < 9) return "field header cut" + at;
    const size_t length = Be(&f[pos + 1], 2);
    if (length < 8 || length > f.size() - pos - 1) return "length " + std::to_string(length) + at;
    Field field{Be(&f[pos + 3], 3), std::vector<uint8_t>(f.begin() + long(pos + 9), f.begin() + long(pos + 1 + length))};
    if (f[pos + 6] != 0 || f[pos + 7] != 0 || f[pos + 8] != 0) return "flags or reserved bytes set" + at;
    if ((field.id >> 16) != 0xD3) return "not a MO:DCA field" + at;
    const uint8_t kind = uint8_t(field.id >> 8), type = uint8_t(field.id);
    const std::vector<uint8_t> name(field.data.begin(), field.data.begin() + long(std::min<size_t>(8, field.data.size())));
    if (kind == 0xA8) open.push_back({type, name});
    if (kind == 0xA9) {
      if (open.empty() || open.back().type != type) return "end without its begin" + at;
      if (open.back().name != name) return "end names another begin" + at;
      open.pop_back();
    }
    fields.push_back(field);
    pos += 1 + length;
  }
  return open.empty() ? "" : "begin left open";
}

// A triplet's data by its code, walking the triplets by their length bytes.
std::vector<uint8_t> Triplet(const std::vector<uint8_t>& data, uint8_t code) {
  for (size_t at = 0; at + 2 <= data.size() && data[at] >= 2 && at + data[at] <= data.size(); at += data[at])
    if (data[at + 1] == code) return std::vector<uint8_t>(data.begin() + long(at + 2), data.begin() + long(at + data[at]));
  return {};
}

struct Segment {
  std::vector<uint8_t> codes;  // 0xFE-prefixed codes as their second byte
  std::vector<uint8_t> size, encoding, ide_size, data;
};

std::string WalkSegment(const std::vector<uint8_t>& s, Segment& seg) {
  size_t pos = 0;
  while (pos < s.size()) {
    const bool extended = s[pos] == 0xFE;
    const size_t head = extended ? 4 : 2;
    if (s.size() - pos < head) return "parameter header cut at " + std::to_string(pos);
    const uint8_t code = extended ? s[pos + 1] : s[pos];
    const size_t length = extended ? Be(&s[pos + 2], 2) : s[pos + 1];
    if (length > s.size() - pos - head) return "parameter overruns at " + std::to_string(pos);
    const std::vector<uint8_t> p(s.begin() + long(pos + head), s.begin() + long(pos + head + length));
    seg.codes.push_back(code);
    if (code == 0x94) seg.size = p;
    if (code == 0x95) seg.encoding = p;
    if (code == 0x96) seg.ide_size = p;
    if (code == 0x92) seg.data.insert(seg.data.end(), p.begin(), p.end());
    pos += head + length;
  }
  return "";
}

// Every row's ink at its own places, nothing a run coder shortens: one bit in two, shifted a row.
ImgImage Halftone(int32_t w, int32_t h) {
  ImgImage img;
  img_create(img, w, h, 1);
  img.palette = {0xFFFFFF, 0x000000};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) imgtest::SetPixel(img, x, y, uint32_t((x + y) & 1));
  return img;
}

TEST(IocaWrite, DocumentStructure) {
  enum Coding { kG4, kUncompressed, kChosen };
  struct Case {
    const char* what;
    ImgImage img;
    Coding coding;
    uint8_t compression;  // what the encoding parameter must say
  } cases[] = {
      {"G4 drawing", imgtest::Drawing(48, 32), kG4, 0x82},
      {"uncompressed drawing, width not a multiple of 8", imgtest::Drawing(37, 21), kUncompressed, 0x03},
      {"G4, more than one picture data field", imgtest::Drawing(1200, 700), kG4, 0x82},
      {"uncompressed over many picture data fields", imgtest::Drawing(1203, 300), kUncompressed, 0x03},
      {"a drawing is G4-coded unasked", imgtest::Drawing(200, 100), kChosen, 0x82},
      {"a halftone is written uncompressed unasked", Halftone(203, 64), kChosen, 0x03},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.img.dpi_x = 400;
    c.img.dpi_y = 200;
    std::vector<uint8_t> file;
    if (c.coding == kChosen)
      ASSERT_EQ(img_save_memory(c.img, IMG_FMT_IOCA, file), IMG_OK);
    else
      ASSERT_EQ(ioca_write_coded(c.img, c.coding == kUncompressed, file), IMG_OK);

    std::vector<Field> fields;
    ASSERT_EQ(WalkFields(file, fields), "");
    std::vector<uint32_t> ids;
    std::vector<uint8_t> segment_bytes;
    for (const Field& f : fields) {
      if (f.id == 0xD3EEFB) {
        EXPECT_LE(f.data.size(), 32759u);  // the most a field's length can carry
        segment_bytes.insert(segment_bytes.end(), f.data.begin(), f.data.end());
        if (!ids.empty() && ids.back() == f.id) continue;
      }
      ids.push_back(f.id);
    }
    const std::vector<uint32_t> expected_ids = {
        0xD3A8A8,  // begin document
        0xD3A8AF,  // begin page
        0xD3A8C9, 0xD3A6AF, 0xD3A9C9,  // active environment group with the page descriptor
        0xD3A8FB,  // begin image object
        0xD3A8C7, 0xD3A66B, 0xD3AC6B, 0xD3ABFB, 0xD3A6FB, 0xD3A9C7,  // object environment group
        0xD3EEFB,  // image picture data
        0xD3A9FB, 0xD3A9AF, 0xD3A9A8,
    };
    ASSERT_EQ(ids, expected_ids);

    const uint32_t w = uint32_t(c.img.width), h = uint32_t(c.img.height);
    auto field = [&](uint32_t id) {
      for (const Field& f : fields)
        if (f.id == id) return f.data;
      return std::vector<uint8_t>();
    };
    // Page descriptor: ten-inch units at the resolution, the page the image's size.
    const std::vector<uint8_t> pgd = field(0xD3A6AF);
    ASSERT_GE(pgd.size(), 12u);
    EXPECT_EQ(pgd[0], 0);
    EXPECT_EQ(Be(&pgd[2], 2), 4000u);
    EXPECT_EQ(Be(&pgd[4], 2), 2000u);
    EXPECT_EQ(Be(&pgd[6], 3), w);
    EXPECT_EQ(Be(&pgd[9], 3), h);
    // Object area: its units and size in triplets; placed at the page's origin.
    const std::vector<uint8_t> obd = field(0xD3A66B);
    const std::vector<uint8_t> units = Triplet(obd, 0x4B), area = Triplet(obd, 0x4C);
    ASSERT_EQ(units.size(), 6u);
    EXPECT_EQ(Be(&units[2], 2), 4000u);
    EXPECT_EQ(Be(&units[4], 2), 2000u);
    ASSERT_EQ(area.size(), 7u);
    EXPECT_EQ(Be(&area[1], 3), w);
    EXPECT_EQ(Be(&area[4], 3), h);
    const std::vector<uint8_t> obp = field(0xD3AC6B);
    ASSERT_EQ(obp.size(), 24u);
    EXPECT_EQ(obp[1], 23);  // the repeating group's length, itself excluded
    EXPECT_EQ(Be(&obp[2], 3), 0u);
    EXPECT_EQ(Be(&obp[5], 3), 0u);
    const std::vector<uint8_t> idd = field(0xD3A6FB);
    ASSERT_GE(idd.size(), 9u);
    EXPECT_EQ(Be(&idd[5], 2), w);
    EXPECT_EQ(Be(&idd[7], 2), h);

    Segment seg;
    ASSERT_EQ(WalkSegment(segment_bytes, seg), "");
    ASSERT_GE(seg.codes.size(), 8u);
    const std::vector<uint8_t> head(seg.codes.begin(), seg.codes.begin() + 5);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x70, 0x91, 0x94, 0x95, 0x96}));
    for (size_t i = 5; i + 2 < seg.codes.size(); ++i) EXPECT_EQ(seg.codes[i], 0x92) << i;
    EXPECT_EQ(seg.codes[seg.codes.size() - 2], 0x93);
    EXPECT_EQ(seg.codes.back(), 0x71);
    ASSERT_EQ(seg.size.size(), 9u);
    EXPECT_EQ(Be(&seg.size[1], 2), 4000u);
    EXPECT_EQ(Be(&seg.size[3], 2), 2000u);
    EXPECT_EQ(Be(&seg.size[5], 2), w);
    EXPECT_EQ(Be(&seg.size[7], 2), h);
    ASSERT_GE(seg.encoding.size(), 2u);
    EXPECT_EQ(seg.encoding[0], c.compression);
    EXPECT_EQ(seg.encoding[1], 0x01);  // RIDIC
    EXPECT_EQ(seg.ide_size, std::vector<uint8_t>{1});
    if (c.compression == 0x03) {
      ASSERT_EQ(seg.data.size(), (w + 7) / 8 * h);
      // The first row as bits, 1 the ink.
      for (uint32_t x = 0; x < w; ++x)
        EXPECT_EQ((seg.data[x / 8] >> (7 - x % 8)) & 1, imgtest::Pixel(c.img, int32_t(x), 0)) << x;
    }

    ImgImage back;
    ASSERT_EQ(img_probe_memory(file.data(), file.size()), IMG_FMT_IOCA);
    ASSERT_EQ(img_load_memory(file.data(), file.size(), 0, back, nullptr), IMG_OK);
    EXPECT_EQ(imgtest::SameColours(c.img, back), "");
    EXPECT_EQ(back.dpi_x, 400);
    EXPECT_EQ(back.dpi_y, 200);
  }
}

// A print file may carry hundreds of resource fields ahead of its first page: the image is still
// found; the same fields with no image are no IOCA file.
TEST(IocaRead, ImageAfterManyFields) {
  const ImgImage img = imgtest::Drawing(40, 24);
  std::vector<uint8_t> written;
  ASSERT_EQ(img_save_memory(img, IMG_FMT_IOCA, written), IMG_OK);
  const std::vector<uint8_t> nop = {0x5A, 0x00, 0x0C, 0xD3, 0xEE, 0xEE, 0, 0, 0, 0x40, 0x40, 0x40, 0x40};
  struct Case {
    const char* what;
    size_t fields;
    bool with_image;
    int32_t probed;
  } const cases[] = {
      {"no fields before", 0, true, IMG_FMT_IOCA},
      {"300 fields before", 300, true, IMG_FMT_IOCA},
      {"300 fields, no image", 300, false, IMG_ERR_UNKNOWN_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file;
    for (size_t i = 0; i < c.fields; ++i) file.insert(file.end(), nop.begin(), nop.end());
    if (c.with_image) file.insert(file.end(), written.begin(), written.end());
    ASSERT_EQ(img_probe_memory(file.data(), file.size()), c.probed);
    if (c.probed != IMG_FMT_IOCA) continue;
    ImgImage back;
    ASSERT_EQ(img_load_memory(file.data(), file.size(), 0, back, nullptr), IMG_OK);
    EXPECT_EQ(imgtest::SameColours(img, back), "");
  }
}

// Images the descriptors cannot hold are refused, nothing written.
TEST(IocaWrite, Refusals) {
  struct Case {
    int32_t w, h, bpp, expected;
  } const cases[] = {
      {32768, 1, 1, IMG_ERR_TOO_LARGE},
      {1, 32768, 1, IMG_ERR_TOO_LARGE},
      {4, 4, 8, IMG_ERR_DEPTH},
      {4, 4, 24, IMG_ERR_DEPTH},
  };
  for (const Case& c : cases) {
    for (bool uncompressed : {false, true}) {
      ImgImage img;
      ASSERT_EQ(img_create(img, c.w, c.h, c.bpp), IMG_OK);
      std::vector<uint8_t> out;
      EXPECT_EQ(ioca_write_coded(img, uncompressed, out), c.expected) << c.w << "x" << c.h << "x" << c.bpp;
      EXPECT_TRUE(out.empty());
    }
  }
}

}  // namespace
