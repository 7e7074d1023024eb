// Raster images: IMAGE entities whose pictures (1-, 4-, 8- and 24-bit and run-length bitmaps
// made here) come through a loading slot, drawn through a recording pixel slot; clipped and
// rotated images, missing and foreign pictures, and images replayed from display lists.
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "display_support.h"
#include "toolkit/display/image_frame.h"
#include "toolkit/display/vec_output.h"

using namespace display_test;

namespace {

std::map<std::string, std::vector<uint8_t>> g_files;
std::map<std::string, int> g_loads;  // the picture slot's calls, by file

void load_picture(const TkImageDefData* def, TkBlob** picture, TkUserData) {
  ++g_loads[def->path];
  auto it = g_files.find(def->path);
  if (it == g_files.end()) return;
  *picture = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(*picture);
  blob_write(w, it->second.data(), it->second.size());
  blob_close_write(w);
}

// What the pixel slot received: the colour of every (row, column) and where its span began.
struct Span {
  int32_t row, first, count;
  double x, y, step_x, step_y;
};
std::map<std::pair<int32_t, int32_t>, uint32_t> g_pixels;
std::vector<Span> g_spans;
int g_begin_images = 0;
int g_pixel_records = 0;
// A long picture comes in several records, only the first of which begins it with its kind: the
// kind holds for the records after it, as it does for the program's own device.
int32_t g_mode = 0;

uint32_t pixel_at(int32_t row, int32_t column) { return g_pixels[{row, column}]; }

void on_pixels(const uint8_t* p, int32_t length, TkUserData) {
  int32_t at = 0;
  int32_t& mode = g_mode;
  ++g_pixel_records;
  auto i32 = [&](int32_t pos) {
    int32_t v;
    std::memcpy(&v, p + pos, 4);
    return v;
  };
  auto f64 = [&](int32_t pos) {
    double v;
    std::memcpy(&v, p + pos, 8);
    return v;
  };
  while (at + 4 <= length) {
    const int32_t kind = i32(at) >> 24;
    if (kind == 1) {
      ASSERT_LE(at + 16, length);
      mode = i32(at + 12);
      ++g_begin_images;
      at += 16;
    } else if (kind == 3) {
      at += 4;
    } else {
      ASSERT_EQ(kind, 2);
      ASSERT_LE(at + 120, length);
      Span s{};
      s.x = f64(at + 4);
      s.y = f64(at + 12);
      s.first = int32_t(f64(at + 20));
      s.row = int32_t(f64(at + 28));
      s.count = i32(at + 100);
      s.step_x = f64(at + 104);
      s.step_y = f64(at + 112);
      at += 120;
      for (int32_t i = 0; i < s.count; ++i) {
        uint32_t rgb;
        if (mode == 2) {
          ASSERT_LT(at + i / 8, length);
          rgb = (p[at + i / 8] >> (7 - i % 8)) & 1;
        } else {
          ASSERT_LE(at + 3 * i + 3, length);
          rgb =
              uint32_t(p[at + 3 * i]) << 16 | uint32_t(p[at + 3 * i + 1]) << 8 | p[at + 3 * i + 2];
        }
        g_pixels[std::make_pair(s.row, s.first + i)] = rgb;
      }
      at += mode == 2 ? (s.count + 7) / 8 : 3 * s.count;
      g_spans.push_back(s);
    }
  }
  EXPECT_EQ(at, length);
}

// A bitmap file: rows bottom-up, each rounded to 4 bytes; pixel(c, r) with r from the top
// gives a palette index or, for 24 bits, red << 16 | green << 8 | blue.
std::vector<uint8_t> bmp(int w, int h, int bits, const std::vector<uint32_t>& palette,
                         const std::function<uint32_t(int, int)>& pixel, uint32_t compression = 0,
                         const std::vector<uint8_t>& rle = {}) {
  std::vector<uint8_t> data;
  if (compression) {
    data = rle;
  } else {
    const int stride = (w * bits + 31) / 32 * 4;
    data.assign(size_t(stride * h), 0);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data.data() + size_t((h - 1 - y) * stride);
      for (int x = 0; x < w; ++x) {
        const uint32_t v = pixel(x, y);
        if (bits == 1) row[x / 8] = uint8_t(row[x / 8] | (v & 1) << (7 - x % 8));
        if (bits == 4) row[x / 2] = uint8_t(row[x / 2] | (v & 15) << (x % 2 ? 0 : 4));
        if (bits == 8) row[x] = uint8_t(v);
        if (bits == 24) {
          row[3 * x] = uint8_t(v);
          row[3 * x + 1] = uint8_t(v >> 8);
          row[3 * x + 2] = uint8_t(v >> 16);
        }
      }
    }
  }
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
  put16(0x4D42);
  put32(offset + uint32_t(data.size()));
  put32(0);
  put32(offset);
  put32(40);
  put32(uint32_t(w));
  put32(uint32_t(h));
  put16(1);
  put16(uint32_t(bits));
  put32(compression);
  put32(uint32_t(data.size()));
  put32(2835);
  put32(2835);
  put32(uint32_t(palette.size()));
  put32(0);
  for (uint32_t c : palette) put32(c & 0xFFFFFF);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint32_t> grey_palette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) {
    const uint32_t g = uint32_t(i * 255 / std::max(n - 1, 1));
    p.push_back(g << 16 | (255 - g) << 8 | uint32_t(i));
  }
  return p;
}

// A picture `side` pixels square of a byte a pixel (the largest a picture may be at 16,384) in a
// run-length file of a few kilobytes: the 50 rows at its foot (the first stored) run 50 pixels of
// index 1, the rest is index 0 and never written, so that its pixels take memory only there.
std::vector<uint8_t> corner_picture(int side, const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> runs;
  for (int y = 0; y < 50; ++y) runs.insert(runs.end(), {50, 1, 0, 0});
  runs.insert(runs.end(), {0, 1});
  runs.resize(9000, 0);  // a run-length file holds at least a byte for 127 x 256 of its pixels
  std::vector<uint8_t> file = bmp(4, 2, 8, palette, nullptr, 1, runs);
  for (size_t at : {size_t(18), size_t(22)})
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(side >> (8 * i));
  return file;
}

class ImageTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_NE(d->class_numbers[TK_CLASS_IMAGE], 0);
    ASSERT_NE(d->class_numbers[TK_CLASS_IMAGEDEF], 0);
    // Records as the R2000 DWG reader stores them.
    d->version = 6;
    g_files.clear();
    g_pixels.clear();
    g_spans.clear();
    g_begin_images = 0;
    g_pixel_records = 0;
    g_mode = 0;
    g_loads.clear();
    tk_set_draw_image_callback(load_picture);
    tk_set_draw_pixels_callback(on_pixels);
  }
  TkHandle add_definition(const std::string& path, int w, int h) {
    const TkHandle handle = H(0x8000 + next_definition++);
    add_object(d, d->class_numbers[TK_CLASS_IMAGEDEF], handle, [&](TkObjectData& od) {
      std::snprintf(od.imagedef.path, sizeof od.imagedef.path, "%s", path.c_str());
      od.imagedef.image_size[0] = w;
      od.imagedef.image_size[1] = h;
    });
    return handle;
  }
  // An IMAGE of w x h pixels at (x, y), each pixel 2 x 2 drawing units turned by the angle
  // (quarter turns), clipped to the pixel rectangle when clip has four values.
  void add_image(const TkHandle& definition, int width, int height, double x, double y,
                 int quarter = 0, std::vector<double> clip = {}, TkList* list = nullptr) {
    start(uint16_t(d->class_numbers[TK_CLASS_IMAGE]));
    put3(8, x, y);
    const double u[4][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
    put3(32, u[quarter][0], u[quarter][1]);
    put3(56, -u[quarter][1], u[quarter][0]);
    put<double>(80, width);
    put<double>(88, height);
    put<int16_t>(96, int16_t(clip.empty() ? 1 : 5));
    put<uint8_t>(98, uint8_t(clip.empty() ? 0 : 1));
    put<int16_t>(102, 1);
    if (!clip.empty()) {
      put<uint32_t>(104, 2);
      TkBlob* b = blob_alloc(TK_BLOB_CHUNK_SIZE);
      TkBlob* wr = blob_create(b);
      blob_write(wr, clip.data(), clip.size() * sizeof(double));
      blob_close_write(wr);
      tk_data_put(&data, 144, b);
    }
    put(112, definition);
    if (!tk_handle_is_null(&image_layer)) h.layer = image_layer;
    add(list);
    last_image = h.handle;
  }
  void remove_image() { ASSERT_EQ(tk_delete_entity(d, model(), &last_image, 1), 1); }
  TkHandle last_image{};
  TkHandle image_layer{};  // the layer of the images added next; none: layer "0"
  int next_definition = 0;
};

struct PictureCase {
  const char* name;
  int bits, w, h;
};

TEST_F(ImageTest, PicturesOfEveryDepthReachThePixelSlotPixelForPixel) {
  const PictureCase cases[] = {
      {"1-bit, width 13", 1, 13, 4}, {"4-bit, odd width", 4, 5, 3},
      {"4-bit, width 9", 4, 9, 2},   {"8-bit", 8, 7, 5},
      {"24-bit", 24, 6, 3},
  };
  for (const PictureCase& c : cases) {
    g_files.clear();
    g_pixels.clear();
    const int colours = c.bits == 24 ? 0 : 1 << c.bits;
    const std::vector<uint32_t> palette = grey_palette(std::min(colours, 16));
    auto pixel = [&](int x, int y) -> uint32_t {
      if (c.bits == 24) return uint32_t(x * 40) << 16 | uint32_t(y * 70) << 8 | uint32_t(x + y);
      return uint32_t((x * 3 + y * 5) % int(palette.size()));
    };
    g_files["pic.bmp"] = bmp(c.w, c.h, c.bits, palette, pixel);
    if (&c != cases) remove_image();
    add_image(add_definition("pic.bmp", c.w, c.h), c.w, c.h, 10, 10);
    ASSERT_EQ(regen(), 1) << c.name;
    ASSERT_EQ(g_pixels.size(), size_t(c.w * c.h)) << c.name;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint32_t v = pixel(x, y);
        const uint32_t expected = c.bits == 1 ? v : c.bits == 24 ? v : palette[v] & 0xFFFFFF;
        EXPECT_EQ(pixel_at(y, x), expected) << c.name << " at " << x << "," << y;
      }
    // The top row lies at the top of the picture: device y of row 0 above that of the last.
    EXPECT_GT(g_spans.front().y, g_spans.back().y) << c.name;
  }
}

// Every pixel sent is work for the pass: a picture of 400 x 400 pixels is 10,000 units and more,
// so under a bound of 2,000 its rows stop part of the way and the pass says it was too complex;
// under no bound every pixel goes out.
TEST_F(ImageTest, PixelsAreWorkForThePass) {
  g_files["big.bmp"] = bmp(400, 400, 8, grey_palette(16), [](int x, int y) { return uint32_t((x + y) % 16); });
  add_image(add_definition("big.bmp", 400, 400), 400, 400, 0, 0);
  set_view(400, 400, 800);
  const struct {
    uint64_t bound;
    uint8_t too_complex;
  } cases[] = {{0, 0}, {2000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    g_pixels.clear();
    tk_set_regen_limits(c.bound, 0);
    ASSERT_EQ(regen(), 1);
    tk_set_regen_limits(0, 0);
    EXPECT_EQ(regen_too_complex(), c.too_complex);
    if (c.too_complex) {
      EXPECT_LT(g_pixels.size(), 400u * 400u / 2);
      EXPECT_LE(regen_work_done(), c.bound + 400 / 16 + 2);
    } else {
      EXPECT_EQ(g_pixels.size(), 400u * 400u);
      EXPECT_GE(regen_work_done(), 400u * 400u / 16);
    }
  }
}

TEST_F(ImageTest, RunLengthPicturesStayInsideTheirPixels) {
  // RLE8 of 5 x 3: a run of 3, a literal of 3 (with its pad byte), end of line; a run far longer
  // than the line, a move past the picture, and no end-of-picture mark.
  const std::vector<uint8_t> rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 255, 5, 0, 2, 200, 200};
  g_files["rle8.bmp"] = bmp(5, 3, 8, grey_palette(8), nullptr, 1, rle8);
  const std::vector<uint8_t> rle4 = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
  g_files["rle4.bmp"] = bmp(5, 2, 4, grey_palette(8), nullptr, 2, rle4);
  add_image(add_definition("rle8.bmp", 5, 3), 5, 3, 10, 10);
  ASSERT_EQ(regen(), 1);
  const auto palette = grey_palette(8);
  ASSERT_EQ(g_pixels.size(), 15u);
  // Stored rows are bottom-up: the first stored row is the picture's last.
  const uint32_t bottom[5] = {1, 1, 1, 2, 3};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(2, x), palette[bottom[x]] & 0xFFFFFF) << x;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(1, x), palette[5] & 0xFFFFFF) << x;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(0, x), palette[0] & 0xFFFFFF) << x;

  g_pixels.clear();
  remove_image();
  add_image(add_definition("rle4.bmp", 5, 2), 5, 2, 10, 10);
  ASSERT_EQ(regen(), 1);
  const uint32_t row1[5] = {1, 2, 1, 2, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(1, x), palette[row1[x]] & 0xFFFFFF) << x;
  const uint32_t row0[5] = {3, 4, 5, 0, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel_at(0, x), palette[row0[x]] & 0xFFFFFF) << x;
}

TEST_F(ImageTest, ClippedImageDrawsInsideItsOutlineAndFramesIt) {
  g_files["pic.bmp"] = bmp(6, 4, 8, grey_palette(16), [](int x, int y) { return uint32_t(x + y); });
  // Pixel coordinates: columns 1 to 3, rows 1 to 2 (centres inside).
  add_image(add_definition("pic.bmp", 6, 4), 6, 4, 10, 10, 0, {0.5, 0.5, 3.5, 2.5});
  ASSERT_EQ(regen(), 1);
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const auto& [rc, rgb] : g_pixels) seen.insert(rc);
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int y = 1; y <= 2; ++y)
    for (int x = 1; x <= 3; ++x) expected.insert({y, x});
  EXPECT_EQ(seen, expected);
  // The frame follows the clip outline: x from 10 + 2 x 1 to 10 + 2 x 4 drawing units.
  int32_t xmin = 1 << 30, xmax = -(1 << 30);
  for (const Call& c : calls)
    if (c.slot == 0 || c.slot == 1) {
      xmin = std::min(xmin, c.a);
      xmax = std::max(xmax, c.a);
    }
  EXPECT_NEAR(xmin, 120, 1);
  EXPECT_NEAR(xmax, 180, 1);
}

// An image inside a clipped insertion sends only the pixels inside the insertion's boundary, and
// only while its pixels go out is the drawing-image flag down. A 20 x 20 picture of 2-unit
// pixels in a block, inserted at (10, 10); boundaries in the block's units.
uint8_t g_flag_in_pixels = 1;
void on_pixels_flag(const uint8_t* p, int32_t length, TkUserData user) {
  g_flag_in_pixels = tk_display_callbacks->drawing_image;
  on_pixels(p, length, user);
}

TEST_F(ImageTest, ClippedInsertionCutsThePixelRows) {
  const double up[3] = {0, 0, 1};
  const struct {
    const char* name;
    std::vector<double> xy;
    int16_t count;
    std::function<bool(double, double)> inside;  // a pixel centre in block units (or on the edge)
  } cases[] = {
      {"left half", {0, 0, 20, 40}, 2, [](double x, double) { return x < 20; }},
      {"triangle", {0, 0, 40, 0, 0, 40}, 3, [](double x, double y) { return x + y <= 40; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 6);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    g_files["pic.bmp"] = bmp(20, 20, 8, grey_palette(16), [](int x, int y) { return uint32_t((x + y) % 16); });
    g_pixels.clear();
    TkBlockRecord b;
    tk_init_block_record(&b);
    std::strcpy(b.name, "PICTURE");
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &b.handle), 1);
    ASSERT_EQ(tk_add_block(d, &b), 1);
    const TkHandle def = add_definition("pic.bmp", 20, 20);
    add_image(def, 20, 20, 0, 0, 0, {}, tk_block_entity_list(d, &b.handle));
    start(TK_INSERT);
    put3(8, 10, 10);
    put(TK_INSERT_BLOCK, b.handle);
    h.xdictionary = add_filter(d, filter_record(c.xy, c.count, 1, up));
    add();
    tk_set_draw_pixels_callback(on_pixels_flag);
    g_flag_in_pixels = 1;
    ASSERT_EQ(regen(), 1);
    tk_set_draw_pixels_callback(on_pixels);
    EXPECT_EQ(g_flag_in_pixels, 0);
    EXPECT_EQ(tk_display_callbacks->drawing_image, 1);
    size_t expected = 0;
    for (int r = 0; r < 20; ++r)
      for (int col = 0; col < 20; ++col) {
        const double x = 2 * col + 1, y = 2 * (20 - r) - 1;
        const bool in = c.inside(x, y);
        expected += in;
        if (!in) {
          EXPECT_EQ(g_pixels.count({r, col}), 0u) << r << "," << col;
        }
      }
    // Pixels whose centres lie on the boundary's slant may fall either way.
    EXPECT_NEAR(double(g_pixels.size()), double(expected), 20);
  }
}

TEST_F(ImageTest, RotatedImageStepsAlongItsRows) {
  g_files["pic.bmp"] =
      bmp(4, 3, 8, grey_palette(16), [](int x, int y) { return uint32_t(x * 3 + y); });
  add_image(add_definition("pic.bmp", 4, 3), 4, 3, 50, 20, 1);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(g_pixels.size(), 12u);
  const auto palette = grey_palette(16);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(y, x), palette[size_t(x * 3 + y)] & 0xFFFFFF);
  for (const Span& s : g_spans) {
    EXPECT_NEAR(s.step_x, 0, 1e-9);
    EXPECT_NEAR(s.step_y, 20, 1e-9);
  }
}

TEST_F(ImageTest, MissingAndForeignPicturesDrawTheFrameOnly) {
  std::vector<uint8_t> foreign = bmp(4, 3, 8, grey_palette(16), [](int, int) { return 1u; });
  foreign[0] = 'B';
  foreign[1] = 'A';
  g_files["array.bmp"] = foreign;
  add_image(add_definition("missing.bmp", 4, 3), 4, 3, 10, 10);
  add_image(add_definition("array.bmp", 4, 3), 4, 3, 40, 10);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(g_pixels.empty());
  EXPECT_EQ(of(1).size(), 8u) << "two frames of four sides";
}

TEST_F(ImageTest, DefinitionOfAnotherKindIsNotDrawn) {
  add_dictionary(d, H(0x8800), "NOT_AN_IMAGE", H(0x8801));
  add_image(H(0x8800), 4, 3, 10, 10);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(of(1).empty());
  EXPECT_EQ(g_begin_images, 0);
}

TEST_F(ImageTest, ImagesReplayFromTheDisplayLists) {
  g_files["pic.bmp"] = bmp(5, 3, 24, {}, [](int x, int y) { return uint32_t(x * 50 + y); });
  add_image(add_definition("pic.bmp", 5, 3), 5, 3, 10, 10);
  tk_display_set_recording(d, 1);
  ASSERT_EQ(regen(), 1);
  const auto recorded = g_pixels;
  ASSERT_EQ(recorded.size(), 15u);
  const Span first = g_spans.front();
  g_pixels.clear();
  g_spans.clear();
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(g_pixels, recorded);
  ASSERT_FALSE(g_spans.empty());
  EXPECT_NEAR(g_spans.front().x, first.x, 1.0);
  EXPECT_NEAR(g_spans.front().y, first.y, 1.0);
  EXPECT_NEAR(g_spans.front().step_x, first.step_x, 0.01);
}

// A bitonal scan's rows fill several pixel records, and only the first says that the picture is
// bitonal: recorded into the display lists and replayed from them, every record is read as the
// rows of that picture, and both passes give the device the scan's pixels. (Read as colour rows,
// the records after the first were drawn as blocks of ink and streaks.)
TEST_F(ImageTest, BitonalScansOfManyRecordsReachTheDevicePixelForPixel) {
  const int w = 700, h = 300;
  auto ink = [](int x, int y) -> uint32_t { return (x * 7 + y * 3) % 11 == 0 || x == y ? 1 : 0; };
  g_files["scan.bmp"] = bmp(w, h, 1, {0xFFFFFF, 0}, [&](int x, int y) { return ink(x, y); });
  add_image(add_definition("scan.bmp", w, h), w, h, 0, 0);
  tk_display_set_recording(d, 1);
  // A replay at the recording's own view maps every point onto itself: a pan shows the mapping,
  // which moves every span by the same amount, 25 units at 1000 / 1600 device units a unit.
  const struct {
    const char* pass;
    double pan;
  } passes[] = {{"recorded", 0}, {"replayed", 0}, {"replayed, panned", 25}};
  std::map<std::pair<int32_t, int32_t>, std::pair<double, double>> recorded;
  for (const auto& p : passes) {
    SCOPED_TRACE(p.pass);
    set_view(w + p.pan, h + p.pan, 2 * w + 200);
    g_pixels.clear();
    g_spans.clear();
    g_pixel_records = 0;
    ASSERT_EQ(regen(), 1);
    int moved_wrong = 0;
    for (const Span& span : g_spans) {
      const std::pair<int32_t, int32_t> key{span.row, span.first};
      if (recorded.size() < g_spans.size()) {
        recorded[key] = {span.x, span.y};
      } else if (std::fabs(span.x - recorded[key].first + p.pan * 1000 / 1600) > 0.01 ||
                 std::fabs(span.y - recorded[key].second + p.pan * 1000 / 1600) > 0.01) {
        ++moved_wrong;
      }
    }
    EXPECT_EQ(moved_wrong, 0) << "spans not where the view puts them";
    EXPECT_GT(g_pixel_records, 2) << "the picture fits one record: the case is not made";
    ASSERT_EQ(g_pixels.size(), size_t(w) * h);
    int wrong = 0, first_row = -1, first_column = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (pixel_at(y, x) != ink(x, y) && wrong++ == 0) {
          first_row = y;
          first_column = x;
        }
    EXPECT_EQ(wrong, 0) << "first at row " << first_row << ", column " << first_column;
  }
  tk_display_set_recording(d, 0);
}

// A picture is read from its file and decoded once in the drawing's life, at the first pass that
// shows it: other views, passes recorded and replayed, and the display closed and opened again
// (as a change of space does) draw from the decoded picture, and so does every image of the same
// definition. A scan of one bit a pixel stays at a bit a pixel.
TEST_F(ImageTest, APictureIsReadOnceForTheDrawingsLife) {
  g_files["scan.bmp"] = bmp(40, 20, 1, {0xFFFFFF, 0}, [](int x, int y) { return uint32_t(x == y); });
  g_files["photo.bmp"] = bmp(6, 4, 24, {}, [](int x, int y) { return uint32_t(x * 40 + y); });
  const TkHandle scan = add_definition("scan.bmp", 40, 20);
  add_image(scan, 40, 20, 0, 0);
  add_image(scan, 40, 20, 100, 0);
  add_image(add_definition("photo.bmp", 6, 4), 6, 4, 0, 60);
  add_image(add_definition("missing.bmp", 6, 4), 6, 4, 20, 60);
  set_view(90, 40, 240);
  const std::function<void()> steps[] = {
      [] {},
      [&] { set_view(80, 40, 260); },
      [&] { tk_display_set_recording(d, 1); },
      [] {},
      [&] {
        tk_display_close(d);
        ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
        set_view(90, 40, 300);
      },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i]();
    g_spans.clear();
    ASSERT_EQ(regen(), 1);
    int32_t sent = 0;
    for (const Span& span : g_spans) sent += span.count;
    EXPECT_EQ(sent, 2 * 40 * 20 + 6 * 4) << "each pixel of the three images";
  }
  EXPECT_EQ(g_loads, (std::map<std::string, int>{{"missing.bmp", 1}, {"photo.bmp", 1}, {"scan.bmp", 1}}));
  EXPECT_EQ(image_pictures_bytes(d), 5 * 20 + 6 * 4 * 3);
}

// A view that shows a picture's pixels smaller than the device's draws the picture halved as
// often as its pixels stay within a device unit, as the raster viewer reduces a picture: a bitonal
// pixel is ink when any pixel under it is, a colour pixel the average under it. Recorded so, the
// lists do not serve a view that shows the picture larger: it is drawn again at its own halving.
TEST_F(ImageTest, PicturesSmallerThanTheDevicesPixelsAreHalved) {
  // Scans whose ink is their set bits and scans whose ink is their clear bits (index 0 black, as
  // many scanners write them), of sizes in whole bytes of pixel pairs and of odd sizes whose last
  // columns and row stand alone under their halved pixel.
  const struct {
    int w, h;
    uint32_t paper, ink;  // the colours of indices 0 and 1 are {paper, ink} or {ink, paper}
    bool ink_set;
  } scans[] = {{400, 300, 0xFFFFFF, 0, true}, {403, 301, 0xFFFFFF, 0, false}, {403, 301, 0xFFFFFF, 0x000080, true}};
  for (const auto& scan : scans) {
    SCOPED_TRACE(scan.w);
    SCOPED_TRACE(scan.ink_set);
    const int w = scan.w, h = scan.h;
    auto ink = [](int x, int y) { return (x * 5 + y * 3) % 17 == 0 || x == 2 * y + 1 || (x >= 384 && y % 7 == 0); };
    const uint32_t ink_index = scan.ink_set ? 1 : 0;
    const std::vector<uint32_t> palette =
        scan.ink_set ? std::vector<uint32_t>{scan.paper, scan.ink} : std::vector<uint32_t>{scan.ink, scan.paper};
    g_files["scan.bmp"] = bmp(w, h, 1, palette, [&](int x, int y) { return ink(x, y) ? ink_index : 1 - ink_index; });
    add_image(add_definition("scan.bmp", w, h), w, h, 0, 0);
    tk_display_set_recording(d, 1);
    // Pixels of 2 units: 0.3 device units at a view of 6,667 units (halved once: 0.6), 2 at 1,000.
    const struct {
      double side;
      int halves;
    } views[] = {{6667, 1}, {1000, 0}, {6667, 1}};
    for (const auto& view : views) {
      SCOPED_TRACE(view.side);
      set_view(w, h, view.side);
      g_pixels.clear();
      ASSERT_EQ(regen(), 1);
      const int k = 1 << view.halves, hw = (w + k - 1) / k, hh = (h + k - 1) / k;
      ASSERT_EQ(g_pixels.size(), size_t(hw) * hh);
      int wrong = 0;
      for (int r = 0; r < hh; ++r)
        for (int c = 0; c < hw; ++c) {
          bool any = false;
          for (int y = k * r; y < std::min(k * r + k, h); ++y)
            for (int x = k * c; x < std::min(k * c + k, w); ++x) any = any || ink(x, y);
          wrong += pixel_at(r, c) != (any ? ink_index : 1 - ink_index);
        }
      EXPECT_EQ(wrong, 0);
    }
    tk_display_set_recording(d, 0);
    remove_image();
  }
  // A photo of 5 x 3 halved: the average colour of the two by two (of what there is at its edges).
  auto colour = [](int x, int y) { return uint32_t(x * 50) << 16 | uint32_t(y * 100) << 8 | uint32_t(x * y * 20); };
  g_files["photo.bmp"] = bmp(5, 3, 24, {}, colour);
  add_image(add_definition("photo.bmp", 5, 3), 5, 3, 0, 0);
  set_view(5, 3, 6667);
  g_pixels.clear();
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(g_pixels.size(), 6u);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      int n = 0, sum[3] = {0, 0, 0};
      for (int y = 2 * r; y < std::min(2 * r + 2, 3); ++y)
        for (int x = 2 * c; x < std::min(2 * c + 2, 5); ++x, ++n)
          for (int i = 0; i < 3; ++i) sum[i] += int(colour(x, y) >> (16 - 8 * i) & 255);
      uint32_t expected = 0;
      for (int i = 0; i < 3; ++i) expected = expected << 8 | uint32_t((sum[i] + n / 2) / n);
      EXPECT_EQ(pixel_at(r, c), expected) << "row " << r << ", column " << c;
    }
}

// A picture is read when a pass first shows its image, never ahead of it: an image on a frozen
// or an off layer, and a definition no image uses, are not read (not at the open either, which
// reads nothing of its own); thawed, the image is read by the next pass. A picture a pass needed
// and could not show is noted once, with why: its file missing, its bytes no picture, or larger
// than the program holds (a header stating 100,000 x 100,000 pixels of 24 bits over a few bytes).
TEST_F(ImageTest, PicturesAreReadWhenAPassShowsThemAndThoseLeftOutAreNoted) {
  const auto layer = [&](const char* name) {
    TkLayerRecord l;
    tk_init_layer_record(d, &l);
    std::strcpy(l.name, name);
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &l.handle), 1);
    EXPECT_EQ(tk_layer_add(d, &l), 1);
    return l.handle;
  };
  const TkHandle frozen = layer("FROZEN"), off = layer("OFF"), shown = layer("SHOWN");
  ASSERT_EQ(tk_layer_set_state(d, &frozen, 1, 1, 0, 0), 1);
  ASSERT_EQ(tk_layer_set_state(d, &off, 0, 0, 0, 0), 1);
  std::vector<uint8_t> huge = bmp(4, 3, 24, {}, [](int, int) { return 0u; });
  for (int i = 0; i < 4; ++i) {
    huge[18 + i] = uint8_t(100000 >> (8 * i));
    huge[22 + i] = uint8_t(100000 >> (8 * i));
  }
  g_files["visible.bmp"] = bmp(4, 3, 24, {}, [](int x, int y) { return uint32_t(x + 10 * y + 1); });
  g_files["frozen.bmp"] = bmp(4, 3, 24, {}, [](int, int) { return 7u; });
  g_files["off.bmp"] = bmp(4, 3, 24, {}, [](int, int) { return 8u; });
  g_files["unused.bmp"] = bmp(4, 3, 24, {}, [](int, int) { return 9u; });
  g_files["huge.bmp"] = huge;
  g_files["damaged.bmp"] = {'B', 'M', 1, 2, 3};
  const struct {
    const char* file;
    TkHandle layer;
    bool placed;      // an IMAGE uses the definition
    int reads;        // the picture slot's calls over the passes
    int16_t why;      // noted as left out, else 0
  } images[] = {
      {"visible.bmp", shown, true, 1, 0},
      {"frozen.bmp", frozen, true, 0, 0},
      {"off.bmp", off, true, 0, 0},
      {"unused.bmp", shown, false, 0, 0},
      {"missing.bmp", shown, true, 1, TK_PICTURE_NOT_GIVEN},
      {"huge.bmp", shown, true, 1, TK_PICTURE_TOO_LARGE},
      {"damaged.bmp", shown, true, 1, TK_PICTURE_UNREADABLE},
  };
  std::map<std::string, TkHandle> definitions;
  double x = 0;
  for (const auto& image : images) {
    definitions[image.file] = add_definition(image.file, 4, 3);
    if (!image.placed) continue;
    image_layer = image.layer;
    add_image(definitions[image.file], 4, 3, x, 0);
    x += 20;
  }
  image_layer = TkHandle{};
  set_view(70, 3, 160);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    g_pixels.clear();
    ASSERT_EQ(regen(), 1);
    // The visible picture's twelve pixels and nothing else.
    ASSERT_EQ(g_pixels.size(), 12u);
    EXPECT_EQ(pixel_at(2, 3), uint32_t(3 + 20 + 1));
  }
  std::map<std::string, int> reads, expected;
  for (const auto& image : images)
    if (image.reads) expected[image.file] = image.reads;
  for (const auto& load : g_loads) reads[load.first] = load.second;
  EXPECT_EQ(reads, expected);
  std::vector<std::pair<std::string, int16_t>> noted, told;
  for (const auto& image : images)
    if (image.why) told.emplace_back(image.file, image.why);
  for (const TkPictureNote& n : image_pictures_left_out(d))
    for (const auto& def : definitions)
      if (std::memcmp(&def.second, &n.definition, sizeof n.definition) == 0) noted.emplace_back(def.first, n.why);
  EXPECT_EQ(noted, told);
  EXPECT_EQ(image_pictures_bytes(d), 4 * 3 * 3);

  // Thawed, the frozen layer's image is read by the next pass, once.
  ASSERT_EQ(tk_layer_set_state(d, &frozen, 1, 0, 0, 0), 1);
  g_loads.clear();
  g_spans.clear();
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(g_loads, (std::map<std::string, int>{{"frozen.bmp", 1}}));
  int32_t sent = 0;
  for (const Span& span : g_spans) sent += span.count;
  EXPECT_EQ(sent, 2 * 12) << "the pixels of both images";
  EXPECT_EQ(image_pictures_left_out(d).size(), told.size()) << "each noted once";
}

// The drawing's pictures are held within its budget (three of the largest a picture may be): a
// picture a view shows displaces one it does not show, a picture let go is read again when a view
// shows it again, and one that does not fit beside those a view shows is left out (its frame
// drawn) and noted, and read again once a view leaves it room. Each picture is 16,384 pixels
// square of a byte a pixel (256 MB) in a run-length file of a few kilobytes that paints only the
// corner the view shows: its pixels take memory only there. The pictures lie on one another, each
// on a layer of its own, and the steps freeze and thaw the layers.
TEST_F(ImageTest, APictureAViewShowsDisplacesOneItDoesNotShow) {
  const int side = 16384;
  ASSERT_EQ(int64_t(side) * side, TK_IMAGE_MAX_BYTES);
  ASSERT_EQ(3 * TK_IMAGE_MAX_BYTES, TK_IMAGE_BUDGET);
  // Three colours: a picture of two is sent as bits, not colours.
  const auto corner = [](uint32_t colour) { return corner_picture(side, {0xFFFFFF, colour, 0}); };
  // In drawing order.
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{"b", 0x00FF00}, {"c", 0x0000FF}, {"d", 0x00FFFF}, {"a", 0xFF0000}, {"e", 0xFFFF00}};
  std::map<std::string, TkHandle> layers, definitions;
  for (const auto& p : pictures) {
    TkLayerRecord l;
    tk_init_layer_record(d, &l);
    std::snprintf(l.name, sizeof l.name, "L%s", p.name);
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &l.handle), 1);
    ASSERT_EQ(tk_layer_add(d, &l), 1);
    layers[p.name] = l.handle;
    const std::string file = std::string(p.name) + ".bmp";
    g_files[file] = corner(p.colour);
    definitions[p.name] = add_definition(file, side, side);
    image_layer = l.handle;
    add_image(definitions[p.name], side, side, 0, 0);
  }
  image_layer = TkHandle{};
  // A view of the corner: 20 device units a pixel, so that no picture is halved.
  set_view(50, 50, 100);
  struct Step {
    const char* shown;   // the pictures whose layers are thawed
    const char* drawn;   // the pictures whose pixels go to the device, in order
    std::map<std::string, int> loads;  // the picture slot's calls so far
  };
  const Step steps[] = {
      {"bca", "bca", {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}}},
      // d displaces a, the one picture the view does not show.
      {"bcd", "bcd", {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}}},
      // a is read again and displaces d.
      {"bca", "bca", {{"a.bmp", 2}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}}},
      // No room for e beside the three the view shows: left out.
      {"bcae", "bca", {{"a.bmp", 2}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}, {"e.bmp", 1}}},
      // b hidden leaves e room: e is read again and displaces b.
      {"cae", "cae", {{"a.bmp", 2}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}, {"e.bmp", 2}}},
      {"cae", "cae", {{"a.bmp", 2}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}, {"e.bmp", 2}}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    for (const auto& p : pictures)
      ASSERT_EQ(tk_layer_set_state(d, &layers[p.name], 1, std::strchr(step.shown, p.name[0]) ? 0 : 1, 0, 0), 1);
    g_pixels.clear();
    g_begin_images = 0;
    ASSERT_EQ(regen(), 1);
    const std::string drawn = step.drawn;
    EXPECT_EQ(g_begin_images, int(drawn.size()));
    uint32_t on_top = 0;
    for (const auto& p : pictures)
      if (p.name[0] == drawn.back()) on_top = p.colour;
    EXPECT_EQ(pixel_at(side - 1, 0), on_top) << "the last picture drawn";
    EXPECT_EQ(g_loads, step.loads);
    EXPECT_EQ(image_pictures_bytes(d), TK_IMAGE_BUDGET);
  }
  const std::vector<TkPictureNote> left_out = image_pictures_left_out(d);
  ASSERT_EQ(left_out.size(), 1u);
  EXPECT_EQ(std::memcmp(&left_out[0].definition, &definitions["e"], sizeof(TkHandle)), 0);
  EXPECT_EQ(left_out[0].why, TK_PICTURE_OVER_BUDGET);
}

// Within one pass, a picture the pass draws later keeps its room: three of the largest pictures
// fill the budget together, and a view that halves them draws all three, the one a view showed
// before kept and not read again, pass after pass (the halves give way: a half taking the room
// a picture needed pushed that picture out, to be read again and left out, though the pictures
// fit). A fourth shown with them, drawn first, takes the room of one held from before, which is
// left out unread, named in the note, and read again once a view leaves it room. The pictures
// are of two colours, so that a half keeps a bit a pixel, and lie on one another, each on a
// layer of its own, in drawing order d, a, b, c.
TEST_F(ImageTest, APictureAPassDrawsLaterKeepsItsRoom) {
  const int side = 16384;
  ASSERT_EQ(3 * int64_t(side) * side, TK_IMAGE_BUDGET);
  const char* const names[] = {"d", "a", "b", "c"};
  std::map<std::string, TkHandle> layers, definitions;
  for (const char* name : names) {
    TkLayerRecord l;
    tk_init_layer_record(d, &l);
    std::snprintf(l.name, sizeof l.name, "L%s", name);
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &l.handle), 1);
    ASSERT_EQ(tk_layer_add(d, &l), 1);
    layers[name] = l.handle;
    const std::string file = std::string(name) + ".bmp";
    g_files[file] = corner_picture(side, {0xFFFFFF, 0x0000FF});
    image_layer = l.handle;
    definitions[name] = add_definition(file, side, side);
    add_image(definitions[name], side, side, 0, 0);
  }
  image_layer = TkHandle{};
  // Pixels of 2 units at 0.3 device units: each picture drawn halved once where it can be.
  set_view(33, 33, 67, 10);
  const struct {
    const char* shown;  // the layers thawed
    int drawn;          // the pictures whose pixels go to the device
    std::map<std::string, int> loads;  // the picture slot's calls so far
  } steps[] = {
      {"c", 1, {{"c.bmp", 1}}},
      {"abc", 3, {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}}},
      {"abc", 3, {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}}},
      // d takes c's room (held longest); c is left out without a read.
      {"dabc", 3, {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}}},
      {"dabc", 3, {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 1}, {"d.bmp", 1}}},
      // d hidden leaves c room.
      {"abc", 3, {{"a.bmp", 1}, {"b.bmp", 1}, {"c.bmp", 2}, {"d.bmp", 1}}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    for (const char* name : names)
      ASSERT_EQ(tk_layer_set_state(d, &layers[name], 1, std::strchr(steps[i].shown, name[0]) ? 0 : 1, 0, 0), 1);
    g_begin_images = 0;
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(g_begin_images, steps[i].drawn);
    EXPECT_EQ(g_loads, steps[i].loads);
    EXPECT_LE(image_pictures_bytes(d), TK_IMAGE_BUDGET);
  }
  const std::vector<TkPictureNote> left_out = image_pictures_left_out(d);
  ASSERT_EQ(left_out.size(), 1u);
  EXPECT_EQ(std::memcmp(&left_out[0].definition, &definitions["c"], sizeof(TkHandle)), 0);
  EXPECT_EQ(left_out[0].why, TK_PICTURE_OVER_BUDGET);
}

// A bitonal sheet of more than 64 million pixels (9,000 x 8,000, 9 MB at a bit a pixel) is
// drawn whole: a view of its top right corner shows the pixels there.
TEST_F(ImageTest, LargeBitonalSheetsAreDrawnToTheirFarCorner) {
  const int w = 9000, h = 8000;
  auto ink = [](int x, int y) { return (x + 2 * y) % 7 == 0; };
  std::vector<uint8_t> file = bmp(8, 1, 1, {0xFFFFFF, 0}, [](int, int) { return 0u; });
  const size_t stride = (w + 31) / 32 * 4, offset = file.size() - 4;
  file.resize(offset);
  file.resize(offset + stride * h, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = file.data() + offset + size_t(h - 1 - y) * stride;
    for (int x = (7 - (2 * y) % 7) % 7; x < w; x += 7) row[x / 8] = uint8_t(row[x / 8] | 0x80 >> (x % 8));
  }
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(2, uint32_t(file.size()));
  put32(18, w);
  put32(22, h);
  put32(34, uint32_t(stride * h));
  g_files["sheet.bmp"] = file;
  add_image(add_definition("sheet.bmp", w, h), w, h, 0, 0);
  // The sheet covers (0, 0) to (18000, 16000); the view 40 x 40 units round its top right
  // corner: 20 x 20 pixels.
  set_view(2 * w - 20, 2 * h - 20, 40);
  ASSERT_EQ(regen(), 1);
  ASSERT_GE(g_pixels.size(), 400u);
  int wrong = 0;
  for (const auto& p : g_pixels) {
    EXPECT_GE(p.first.second, w - 22);
    EXPECT_LE(p.first.first, 21);
    if (p.second != uint32_t(ink(p.first.second, p.first.first))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixel_at(0, w - 1), uint32_t(ink(w - 1, 0)));
  EXPECT_EQ(image_pictures_bytes(d), int64_t((w + 7) / 8) * h);
}

// The application's own image drawing: what its picture slot gave and what the image slot saw.
struct Quad {
  std::vector<int32_t> corners, outline, clip;
  std::vector<double> pixel_clip;
  void* picture;
};
std::vector<Quad> g_quads;
int g_app_loads = 0;
int g_app_picture_tag = 0;

void app_load(const TkImageDefData* def, void** picture, TkUserData) {
  ++g_app_loads;
  if (g_files.count(def->path)) *picture = &g_app_picture_tag;
}

void on_quad(const TkImageRecord* r, TkUserData) {
  Quad q;
  q.corners.assign(r->corners, r->corners + 8);
  q.outline.assign(r->outline, r->outline + 2 * r->outline_count);
  if (r->clip) q.clip.assign(r->clip, r->clip + 2 * r->clip_count);
  if (r->pixel_clip) q.pixel_clip.assign(r->pixel_clip, r->pixel_clip + 2 * r->clip_count);
  q.picture = r->picture;
  g_quads.push_back(q);
}

class AppImageTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    g_quads.clear();
    g_app_loads = 0;
    TkDisplayCallbacks* cb = tk_display_callbacks;
    cb->load_picture = app_load;
    cb->app_image_quad = on_quad;
    cb->image_quad = on_quad;
  }
  void TearDown() override {
    TkDisplayCallbacks* cb = tk_display_callbacks;
    cb->load_picture = nullptr;
    cb->app_image_quad = nullptr;
    cb->image_quad = nullptr;
    ImageTest::TearDown();
  }
};

// The view shows 10 device units a drawing unit from 0.5 on; a 4 x 3 picture of 2-unit pixels
// at (10, 10) covers (100.5, 100.5) to (180.5, 160.5) on the device, its corners rounded.
TEST_F(AppImageTest, TheApplicationDrawsItsPictureIntoThePlacedOutline) {
  g_files["pic.bmp"] = {1};
  const TkHandle def = add_definition("pic.bmp", 4, 3);
  add_image(def, 4, 3, 10, 10);
  add_image(def, 4, 3, 10, 10, 0, {0.5, 0.5, 2.5, 1.5});
  add_image(add_definition("missing.bmp", 4, 3), 4, 3, 60, 10);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(g_app_loads, 2) << "once per definition";
  EXPECT_EQ(g_begin_images, 0) << "no pixels of the toolkit's own";
  ASSERT_EQ(g_quads.size(), 2u) << "a missing picture is not drawn";
  const std::vector<int32_t> corners = {101, 101, 181, 101, 181, 161, 101, 161};
  for (const Quad& q : g_quads) {
    EXPECT_EQ(q.corners, corners);
    EXPECT_EQ(q.picture, &g_app_picture_tag);
    ASSERT_EQ(q.outline.size(), 8u);
  }
  EXPECT_TRUE(g_quads[0].clip.empty());
  // The clip rectangle as five pixel points, closed, and the same points on the device: pixel
  // (0.5, 0.5) is the edge between the first two columns and the second and third rows from the
  // top, 2 and 4 units into the picture.
  EXPECT_EQ(g_quads[1].pixel_clip,
            (std::vector<double>{0.5, 0.5, 0.5, 1.5, 2.5, 1.5, 2.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(g_quads[1].clip,
            (std::vector<int32_t>{120, 140, 120, 120, 160, 120, 160, 140, 120, 140}));
  EXPECT_EQ(of(1).size(), 12u) << "every image keeps its frame";
}

// Seen edge-on (its rows stand upright out of the plan), the picture is a segment and no image
// call is made; a view inside what was recorded replays the picture with the same outline.
TEST_F(AppImageTest, EdgeOnIsASegmentAndReplaysKeepTheOutline) {
  g_files["pic.bmp"] = {1};
  start(uint16_t(d->class_numbers[TK_CLASS_IMAGE]));
  put3(8, 10, 10);
  put3(32, 2, 0);
  put3(56, 0, 0, 2);
  put<double>(80, 4);
  put<double>(88, 3);
  put<int16_t>(96, 1);
  put<int16_t>(102, 1);
  put(112, add_definition("pic.bmp", 4, 3));
  add();
  d->display->image_frame = 0;
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(g_quads.empty());
  ASSERT_EQ(of(1).size(), 1u);
  add_image(add_definition("pic.bmp", 4, 3), 4, 3, 10, 20);
  tk_display_set_recording(d, 1);
  g_quads.clear();
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(g_quads.size(), 1u);
  const Quad recorded = g_quads[0];
  g_quads.clear();
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(g_quads.size(), 1u) << "replayed";
  EXPECT_EQ(g_quads[0].picture, recorded.picture);
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(g_quads[0].corners[i], recorded.corners[i], 1);
  ASSERT_EQ(g_quads[0].outline.size(), recorded.outline.size());
  tk_display_set_recording(d, 0);
}

// An OLE frame whose data the application turns into a picture: the picture goes to the picture
// slot with the outline of the four corners the data's header gives; without a picture (or with
// data too short for its header) the frame is drawn instead.
std::vector<std::vector<int32_t>> g_picture_outlines;
std::vector<size_t> g_picture_sizes;
size_t g_ole_bytes = 0;

void ole_convert(TkBlob* data, TkBlob** picture, TkUserData) {
  g_ole_bytes = size_t(blob_length(data));
  if (g_ole_bytes == 3) return;  // "no picture for this one"
  *picture = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(*picture);
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  blob_write(w, bytes, sizeof bytes);
  blob_close_write(w);
}

void on_picture(const TkPictureRect* r, TkUserData) {
  g_picture_outlines.emplace_back(r->points, r->points + 2 * r->count);
  g_picture_sizes.push_back(r->picture ? size_t(blob_length(r->picture)) : 0);
}

TEST_F(ImageTest, OlePicturesGoToThePictureSlotInTheirCorners) {
  ASSERT_NE(d->class_numbers[TK_CLASS_OLE2FRAME], 0);
  TkDisplayCallbacks* cb = tk_display_callbacks;
  cb->picture_rect = on_picture;
  cb->ole_convert = ole_convert;
  g_picture_outlines.clear();
  g_picture_sizes.clear();
  auto add_frame = [&](size_t extra, double x) {
    std::vector<uint8_t> bytes(128 + extra, 0);
    const double corners[4][3] = {{x, 40, 0}, {x + 20, 40, 0}, {x + 20, 30, 0}, {x, 30, 0}};
    std::memcpy(bytes.data() + 2, corners, sizeof corners);
    TkBlob* b = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(b);
    blob_write(w, bytes.data(), bytes.size());
    blob_close_write(w);
    start(uint16_t(d->class_numbers[TK_CLASS_OLE2FRAME]));
    put<uint32_t>(4, uint32_t(bytes.size()));
    put3(8, x, 40);
    put3(32, x + 20, 30);
    tk_data_put(&data, 64, b);
    add();
  };
  add_frame(7, 10);   // a picture
  add_frame(3, 40);   // the application has none: a frame
  add_frame(0, 70);   // nothing after the header: a frame
  ASSERT_EQ(regen(), 1);
  cb->picture_rect = nullptr;
  cb->ole_convert = nullptr;
  ASSERT_EQ(g_picture_outlines.size(), 1u);
  EXPECT_EQ(g_picture_sizes[0], 5u);
  ASSERT_EQ(g_picture_outlines[0].size(), 8u);
  int32_t lo = 1 << 30, hi = -(1 << 30);
  for (size_t i = 0; i < 8; i += 2) {
    lo = std::min(lo, g_picture_outlines[0][i]);
    hi = std::max(hi, g_picture_outlines[0][i]);
  }
  EXPECT_NEAR(lo, 100, 1);
  EXPECT_NEAR(hi, 300, 1);
  EXPECT_EQ(of(1).size(), 8u) << "two frames of four sides";
}

// A picture file handed over in a blob decodes to what its bytes decode to (the header and the
// pixels, drawn or refused alike), plain rows straight from the blob and other layouts read whole
// first; the blob's chunks go as they are read, so that a decoded picture leaves none of them
// (a scan's bitmap was held twice, in the blob and in a copy of its bytes, before its pixels).
// A look that answers "stop" between bands of rows ends the decode with nothing drawn.
TEST_F(ImageTest, PicturesDecodeFromTheirBlobAsFromTheirBytes) {
  const auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
  };
  const auto dots = [](int x, int y) { return uint32_t((x * 3 + y * 5) % 7 == 0); };
  const auto levels = [](int x, int y) { return uint32_t((x + 2 * y) % 4); };
  const auto colours = [](int x, int y) { return uint32_t(x * 40 << 16 | y * 30 << 8 | (x ^ y) * 9); };
  const std::vector<uint8_t> eight = bmp(9, 4, 8, grey_palette(4), levels);
  // The same rows top row first (a negative height), and behind a gap of 2,000 bytes after the
  // palette (a data offset past any head).
  std::vector<uint8_t> top_down = put32(eight, 22, uint32_t(-4));
  for (int y = 0; y < 2; ++y)
    for (size_t i = 0; i < 12; ++i) std::swap(top_down[70 + 12 * size_t(y) + i], top_down[70 + 12 * size_t(3 - y) + i]);
  std::vector<uint8_t> gap = eight;
  gap.insert(gap.begin() + 70, 2000, 0xEE);
  gap = put32(put32(gap, 10, 2070), 2, uint32_t(gap.size()));
  std::vector<uint8_t> cut = bmp(13, 7, 1, {0xFFFFFF, 0}, dots);
  cut.resize(cut.size() - 3);
  const std::vector<uint8_t> rle = bmp(4, 2, 8, grey_palette(4), nullptr, 1, {4, 2, 0, 0, 2, 1, 2, 3, 0, 1});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool decodes;
  };
  const Case cases[] = {
      {"bitonal, odd width", bmp(13, 7, 1, {0xFFFFFF, 0}, dots), true},
      {"bitonal, rows across many chunks", bmp(3001, 40, 1, {0, 0xFFFFFF}, dots), true},
      {"sixteen levels", bmp(5, 3, 4, grey_palette(16), levels), true},
      {"palette of bytes", eight, true},
      {"top row first", top_down, true},
      {"a gap before the rows", gap, true},
      {"colour, rows across many chunks", bmp(701, 30, 24, {}, colours), true},
      {"run-length rows", rle, true},
      {"rows cut short", cut, false},
      {"header larger than the head", put32(eight, 14, 64), false},
      {"no bitmap", {'X', 'Y', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, false},
      {"ten bytes", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkBmpInfo want;
    image_read_bmp_header(c.file, &want);
    TkPixels want_pixels;
    ASSERT_EQ(image_decode(c.file, want, &want_pixels), c.decodes);
    TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(blob);
    ASSERT_EQ(blob_write(w, c.file.data(), c.file.size()), 1);
    ASSERT_EQ(blob_close_write(w), 1);
    TkBmpInfo got;
    TkPixels pixels;
    EXPECT_EQ(image_decode_blob(blob, &got, &pixels), c.decodes);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.bit_count, want.bit_count);
    EXPECT_EQ(got.compression, want.compression);
    ASSERT_EQ(got.palette_size, want.palette_size);
    EXPECT_TRUE(std::equal(got.palette, got.palette + got.palette_size, want.palette));
    if (c.decodes) {
      EXPECT_TRUE(pixels == want_pixels) << "the pixels differ from those of the bytes";
      EXPECT_EQ(blob_stored_size(blob), 0) << "the picture's bytes are still held";
    }
    blob_free(blob);
  }

  // A stop at the first look: a bitonal sheet of more than one band of four megabytes.
  std::vector<uint8_t> sheet = bmp(8, 1, 1, {0xFFFFFF, 0}, [](int, int) { return 0u; });
  const size_t offset = sheet.size() - 4, stride = 1024;
  sheet.resize(offset + stride * 4200, 0x5A);
  sheet = put32(put32(put32(sheet, 18, 8192), 22, 4200), 2, uint32_t(sheet.size()));
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(blob);
  ASSERT_EQ(blob_write(w, sheet.data(), sheet.size()), 1);
  ASSERT_EQ(blob_close_write(w), 1);
  int looks = 0;
  const TkDecodeLook stop = [](void* n) {
    ++*static_cast<int*>(n);
    return false;
  };
  TkBmpInfo info;
  TkPixels pixels;
  EXPECT_FALSE(image_decode_blob(blob, &info, &pixels, stop, &looks));
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(info.width, 8192);
  blob_free(blob);
}

TEST(ImageHeader, ShortAndForeignHeadersGiveTheirStatus) {
  TkBmpInfo info;
  image_read_bmp_header({}, &info);
  EXPECT_EQ(info.status, 1);
  std::vector<uint8_t> b(64, 0);
  const char* twos[] = {"BA", "CI", "CP", "IC", "PT"};
  for (const char* m : twos) {
    b[0] = uint8_t(m[0]);
    b[1] = uint8_t(m[1]);
    image_read_bmp_header(b, &info);
    EXPECT_EQ(info.status, 2) << m;
    TkPixels pixels;
    EXPECT_FALSE(image_decode(b, info, &pixels));
  }
  b[0] = 'X';
  image_read_bmp_header(b, &info);
  EXPECT_EQ(info.status, 1);
  // A picture whose rows run past the data is not drawn.
  std::vector<uint8_t> good = bmp(8, 8, 8, grey_palette(4), [](int, int) { return 1u; });
  good.resize(good.size() - 10);
  image_read_bmp_header(good, &info);
  EXPECT_EQ(info.status, 0);
  TkPixels pixels;
  EXPECT_FALSE(image_decode(good, info, &pixels));
}

// A picture of a few hundred bytes may state millions of rows: stored rows must all be in the
// data, and run-length rows at least roughly, before the picture's pixels are allocated (the
// mere clearing of 64 million took seconds). Run-length pictures of a size their data can carry
// still decode. A depth the decoder does not draw is refused before its pixels are allocated too:
// stored rows of 0 bits take no data at all.
TEST(ImageDecode, StatedSizesBeyondTheDataAreRefusedBeforeAllocating) {
  const std::vector<uint8_t> small = bmp(8, 8, 8, grey_palette(4), [](int, int) { return 1u; });
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  struct Case {
    const char* what;
    uint32_t width, height, compression;
    uint16_t bits;
    bool decodes;
  };
  const Case cases[] = {
      {"stored rows, 22 million of them", 3, 22216449, 0, 8, false},
      {"run-length rows, 22 million of them", 3, 22216449, 1, 8, false},
      {"run-length rows, 64 million pixels", 4096, 16384, 1, 8, false},
      {"run-length rows the data can carry", 256, 256, 1, 8, true},
      {"stored rows of 0 bits, 17920 x 10240", 17920, 10240, 0, 0, false},
      {"stored rows of 2 bits", 8, 8, 0, 2, false},
      {"stored rows of 16 bits", 8, 2, 0, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = small;
    put32(b, 18, c.width);
    put32(b, 22, c.height);
    put32(b, 30, c.compression);
    b[28] = uint8_t(c.bits);
    TkBmpInfo info;
    image_read_bmp_header(b, &info);
    ASSERT_EQ(info.status, 0);
    TkPixels pixels;
    EXPECT_EQ(image_decode(b, info, &pixels), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(pixels.size(), size_t(c.width) * c.height);
    } else {
      EXPECT_EQ(pixels.capacity(), 0u) << "the stated size was allocated";
    }
  }
  // Colour rows of the largest width and height: their product of bytes is past 64 bits.
  std::vector<uint8_t> b = small;
  put32(b, 18, 0x7fffffffu);
  put32(b, 22, 0x7fffffffu);
  b[28] = 24;
  TkBmpInfo info;
  image_read_bmp_header(b, &info);
  TkPixels pixels;
  EXPECT_FALSE(image_decode(b, info, &pixels));
}

}  // namespace
