// What the codecs of the imaging core share among themselves: the per-format entry points the
// dispatcher in img_io.cpp calls, and small helpers for progress and palettes. Not for callers of
// the library; they use img_core.h.
#pragma once

#include "img_core.h"

#include <cstdio>
#include <cstring>

// The bound on what a file's stated image size may cost. A header can state any size; the data
// behind it can decode to only so much: all of it when stored plainly, a generous but finite
// multiple when coded (the ratios below, each well above what its coding can give). While a
// bound is in force, img_create refuses (IMG_ERR_SIZE_BEYOND_DATA) an image of more pixel bytes,
// before anything is allocated. The dispatcher puts one around every codec, from the file's size
// and the format's codings; a codec that knows its data better (TIFF, and the fax data of CALS,
// IOCA and PDF that goes through it) checks the exact data of its page and puts a bound of its
// own for the image it then makes.
enum ImgDataRatio : uint64_t {
  IMG_RATIO_PLAIN = 1,             // the bytes must be there
  IMG_RATIO_RUNS = 256,            // PackBits and the other byte-run codings (2 bytes, 128 out)
  IMG_RATIO_LZW = 4096,            // LZW: one 12-bit code gives at most 4096 bytes
  IMG_RATIO_DEFLATE = 1100,        // Deflate's own limit is 1032 to 1
  IMG_RATIO_JPEG = 16384,          // a 64-pixel block takes a bit or two in Huffman coding
  IMG_RATIO_ANY = 65536,           // codings that skip rows or repeat them, and formats of several
};
// The most pixel bytes data_bytes of data can give at that ratio, saturating.
inline uint64_t img_data_limit(uint64_t data_bytes, uint64_t ratio) {
  return data_bytes > UINT64_MAX / ratio ? UINT64_MAX : data_bytes * ratio;
}
// Pixel bytes of an image without row padding (what rotating it keeps).
inline uint64_t img_pixel_bytes(int64_t width, int64_t height, int32_t bpp) {
  return (uint64_t(width) * uint64_t(height) * uint64_t(bpp) + 7) / 8;
}
// A bound in force for as long as the object lives; the one before it comes back after.
class ImgDataBound {
 public:
  explicit ImgDataBound(uint64_t max_pixel_bytes);
  ~ImgDataBound();
  ImgDataBound(const ImgDataBound&) = delete;
  ImgDataBound& operator=(const ImgDataBound&) = delete;

 private:
  uint64_t outer_;
};
// The bound in force, 0 for none (an image made in memory, not from a file).
uint64_t img_data_bound();
// The bound in force narrowed to what data_bytes of the bytes that can carry pixels give at the
// ratio: a codec that can tell its pixel data from the rest of its file (comments, text chunks,
// printer commands) puts it around the image it makes, so that filler bytes buy no image.
inline uint64_t img_narrowed_bound(uint64_t data_bytes, uint64_t ratio) {
  const uint64_t limit = img_data_limit(data_bytes, ratio), outer = img_data_bound();
  return outer != 0 && outer < limit ? outer : limit;
}

// A small file is held to what a machine of modest memory gives it whatever its codings allow:
// under IMG_SMALL_FILE_BYTES, no image of more than IMG_SMALL_FILE_IMAGE_BYTES (rows as stored),
// which leaves the rest of 512 MB to the program that shows it. Unlike ImgDataBound, a codec's
// own bound does not lift it.
constexpr uint64_t IMG_SMALL_FILE_BYTES = uint64_t(1) << 20;
constexpr uint64_t IMG_SMALL_FILE_IMAGE_BYTES = uint64_t(256) << 20;
class ImgSmallFileCap {
 public:
  explicit ImgSmallFileCap(uint64_t file_bytes);
  ~ImgSmallFileCap();
  ImgSmallFileCap(const ImgSmallFileCap&) = delete;
  ImgSmallFileCap& operator=(const ImgSmallFileCap&) = delete;

 private:
  uint64_t outer_;
};
// Whether a codec may keep bytes of decoded rows of its own before it makes the image: at most
// what the image itself may take.
bool img_may_hold(uint64_t bytes);

// Set when a progress callback of this thread asked the load under way to stop; the load then
// gives IMG_ERR_STOPPED whatever the codec made of the rest (see img_load_memory).
bool& img_load_stop_asked();

// Reports load progress in a step a unit, at most IMG_PROGRESS_STEPS steps, of a count of units
// (rows, usually).
// Advance is cheap between steps: a codec calls it every few rows. It gives false once the
// callback asked the load to stop; the codec then ends its loop (any result does: the load's is
// IMG_ERR_STOPPED), and the callback is not called again.
class ImgProgressSteps {
 public:
  ImgProgressSteps(const ImgProgress* p, int64_t units)
      : p_(p), units_(units > 0 ? units : 1), total_(units_ < IMG_PROGRESS_STEPS ? int32_t(units_) : IMG_PROGRESS_STEPS) {}
  bool Advance(int64_t done) {
    if (img_load_stop_asked()) return false;
    if (!p_ || !p_->fn) return true;
    const int64_t step = done >= units_ ? total_ : done * total_ / units_;
    while (reported_ < step) {
      ++reported_;
      if (p_->fn(p_->record, total_) != 0) {
        img_load_stop_asked() = true;
        return false;
      }
    }
    return true;
  }

 private:
  const ImgProgress* p_;
  int64_t units_;
  int32_t total_;  // the calls a whole load makes: a step a unit, at most IMG_PROGRESS_STEPS
  int64_t reported_ = 0;
};

// One pixel as the store holds it: an index for 1, 4 and 8 bpp, 0x00BBGGRR byte order as stored
// (blue lowest) for 24 bpp and the four stored bytes for 32 bpp.
inline uint32_t img_get_px(const ImgImage& img, int32_t x, int32_t y) {
  const uint8_t* r = img.row(y);
  switch (img.bpp) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? r[x >> 1] & 15 : r[x >> 1] >> 4;
    case 8: return r[x];
    case 24: return uint32_t(r[3 * x]) | uint32_t(r[3 * x + 1]) << 8 | uint32_t(r[3 * x + 2]) << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, r + 4 * size_t(x), 4);
      return v;
    }
  }
}

inline void img_set_px(ImgImage& img, int32_t x, int32_t y, uint32_t v) {
  uint8_t* r = img.row(y);
  switch (img.bpp) {
    case 1: {
      uint8_t m = uint8_t(0x80 >> (x & 7));
      r[x >> 3] = v ? uint8_t(r[x >> 3] | m) : uint8_t(r[x >> 3] & ~m);
      break;
    }
    case 4:
      r[x >> 1] = (x & 1) ? uint8_t((r[x >> 1] & 0xF0) | v) : uint8_t((r[x >> 1] & 0x0F) | v << 4);
      break;
    case 8: r[x] = uint8_t(v); break;
    case 24:
      r[3 * x] = uint8_t(v);
      r[3 * x + 1] = uint8_t(v >> 8);
      r[3 * x + 2] = uint8_t(v >> 16);
      break;
    default: std::memcpy(r + 4 * size_t(x), &v, 4); break;
  }
}

// The colour of a pixel as 0x00RRGGBB, through the palette where there is one.
inline uint32_t img_rgb_at(const ImgImage& img, int32_t x, int32_t y) {
  uint32_t v = img_get_px(img, x, y);
  if (img.bpp <= 8) return v < img.palette.size() ? img.palette[v] & 0xFFFFFFu : 0;
  return v & 0xFFFFFFu;  // stored blue-green-red is already red in the high byte as a number
}

inline uint8_t img_reverse_bits(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Bytes of a file being written, in either byte order.
// A character's value as a hexadecimal digit, -1 for any other: the text formats read tens of
// megabytes of digits, so by table.
struct ImgHexDigits {
  int8_t value[256];
  ImgHexDigits() {
    for (int c = 0; c < 256; ++c)
      value[c] = int8_t(c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1);
  }
};
inline int img_hex_digit(uint8_t c) {
  static const ImgHexDigits digits;
  return digits.value[c];
}

struct ImgOut {
  std::vector<uint8_t>& o;
  void u8(uint32_t v) { o.push_back(uint8_t(v)); }
  void le16(uint32_t v) { u8(v); u8(v >> 8); }
  void le32(uint32_t v) { le16(v); le16(v >> 16); }
  void be16(uint32_t v) { u8(v >> 8); u8(v); }
  void be32(uint32_t v) { be16(v >> 16); be16(v); }
  void bytes(const void* p, size_t n) {
    if (n == 0) return;
    size_t at = o.size();
    o.resize(at + n);
    std::memcpy(o.data() + at, p, n);
  }
  void text(const char* s) { bytes(s, std::strlen(s)); }
  void fill(uint8_t v, size_t n) { o.insert(o.end(), n, v); }
};

inline uint16_t img_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t img_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t img_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t img_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// PackBits (Apple's run-length coding, used by MacPaint, PICT, Photoshop and IFF): encodes one
// row; decodes exactly len bytes from data at pos, false when the data ends first.
void img_packbits_encode(const uint8_t* row, size_t len, std::vector<uint8_t>& out);
bool img_packbits_decode(const uint8_t* data, size_t size, size_t& pos, uint8_t* out, size_t len);

// Grey ramp of 2^bits entries from black to white.
std::vector<uint32_t> img_grey_palette(int bits);
// True when the palette is the black-to-white ramp of its size (so the image is plain grey).
bool img_palette_is_grey_ramp(const std::vector<uint32_t>& pal);
// Luminance 0..255 of a palette colour.
inline int img_luma(uint32_t c) {
  return int((((c >> 16) & 255) * 77 + ((c >> 8) & 255) * 151 + (c & 255) * 28) >> 8);
}

// Whether the ink of a bitonal image is index 0: the darker palette entry is the ink, or the
// lighter one while the image is shown inverted (its lines then show light on dark, and stay its
// lines for every reduction).
inline bool img_ink_is_zero(const ImgImage& img) {
  const uint32_t pal0 = img.palette.size() > 0 ? img.palette[0] : 0xFFFFFFu;
  const uint32_t pal1 = img.palette.size() > 1 ? img.palette[1] : 0;
  return (img_luma(pal0) < img_luma(pal1)) != img.inverted;
}

// Readers: each fills img (page given where the format has pages) or returns a negative error.
int32_t bmp_read(const uint8_t* data, size_t size, bool packed_dib, ImgImage& img, const ImgProgress* progress);
int32_t tiff_probe(const uint8_t* data, size_t size);  // format code of the first page
int32_t tiff_page_count(const uint8_t* data, size_t size);
int32_t tiff_probe_page(const uint8_t* data, size_t size, int32_t page);  // code of one page
int32_t tiff_page_loss(const uint8_t* data, size_t size, ImgPageLoss& loss);
int32_t tiff_read(const uint8_t* data, size_t size, int32_t page, ImgImage& img,
                  const ImgProgress* progress);
int32_t cals_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t jpeg_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t png_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t pcx_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t gif_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);

// Writers: the whole image (the dispatcher crops to the region first) into out.
int32_t bmp_write(const ImgImage& img, bool rle, bool packed_dib, std::vector<uint8_t>& out);
// The plain (uncompressed) BMP file of the image, bmp_write's bytes, written straight into f row
// by row with its steps: IMG_ERR_STOPPED when a step asked to stop.
int32_t bmp_write_file(const ImgImage& img, std::FILE* f, const ImgProgress* progress);
int32_t tiff_write(const ImgImage& img, int32_t format, std::vector<uint8_t>& out);
// Several images as the pages of one file (the multi-page writers; one page is the same file as
// the single-image writer makes).
int32_t tiff_write_pages(const ImgImage* const* pages, size_t count, int32_t format,
                         std::vector<uint8_t>& out);
int32_t cals_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t jpeg_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t png_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t pcx_write(const ImgImage& img, std::vector<uint8_t>& out);

// Formats without a magic number of their own decide by a look at the header (looks_like); the
// dispatcher asks them only after every format that has one.
bool tga_looks_like(const uint8_t* data, size_t size);
int32_t tga_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t tga_write(const ImgImage& img, bool sixteen, std::vector<uint8_t>& out);
bool dcx_looks_like(const uint8_t* data, size_t size);
int32_t dcx_page_count(const uint8_t* data, size_t size);
int32_t dcx_read(const uint8_t* data, size_t size, int32_t page, ImgImage& img, const ImgProgress* progress);
int32_t dcx_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t dcx_write_pages(const ImgImage* const* pages, size_t count, std::vector<uint8_t>& out);
bool ico_looks_like(const uint8_t* data, size_t size);
int32_t ico_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t ico_write(const ImgImage& img, std::vector<uint8_t>& out);
bool xbm_looks_like(const uint8_t* data, size_t size);
int32_t xbm_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t xbm_write(const ImgImage& img, std::vector<uint8_t>& out);
// The same text straight into an open file (a large sheet's text is never held whole):
// IMG_ERR_WRITE when the file takes less than all of it.
int32_t xbm_write_file(const ImgImage& img, std::FILE* f);
bool xpm_looks_like(const uint8_t* data, size_t size);
int32_t xpm_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t xpm_write(const ImgImage& img, std::vector<uint8_t>& out);
bool xwd_looks_like(const uint8_t* data, size_t size);
int32_t xwd_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t xwd_write(const ImgImage& img, std::vector<uint8_t>& out);
bool sun_looks_like(const uint8_t* data, size_t size);
int32_t sun_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t sun_write(const ImgImage& img, std::vector<uint8_t>& out);
bool psd_looks_like(const uint8_t* data, size_t size);
int32_t psd_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t psd_write(const ImgImage& img, std::vector<uint8_t>& out);
bool macpaint_looks_like(const uint8_t* data, size_t size);
int32_t macpaint_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t macpaint_write(const ImgImage& img, std::vector<uint8_t>& out);
bool msp_looks_like(const uint8_t* data, size_t size);
int32_t msp_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t msp_write(const ImgImage& img, std::vector<uint8_t>& out);
bool wmf_looks_like(const uint8_t* data, size_t size);
int32_t wmf_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t wmf_write(const ImgImage& img, std::vector<uint8_t>& out);
bool clp_looks_like(const uint8_t* data, size_t size);
int32_t clp_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t clp_write(const ImgImage& img, std::vector<uint8_t>& out);
bool pdf_looks_like(const uint8_t* data, size_t size);
int32_t pdf_page_count(const uint8_t* data, size_t size);
int32_t pdf_read(const uint8_t* data, size_t size, int32_t page, ImgImage& img, const ImgProgress* progress);
int32_t pdf_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t pdf_write_pages(const ImgImage* const* pages, size_t count, std::vector<uint8_t>& out);
bool eps_looks_like(const uint8_t* data, size_t size);
int32_t eps_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t eps_write(const ImgImage& img, std::vector<uint8_t>& out);
bool pcl_looks_like(const uint8_t* data, size_t size);
int32_t pcl_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t pcl_write(const ImgImage& img, std::vector<uint8_t>& out);
bool iff_looks_like(const uint8_t* data, size_t size);
int32_t iff_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t iff_write(const ImgImage& img, std::vector<uint8_t>& out);
bool gem_looks_like(const uint8_t* data, size_t size);
int32_t gem_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
bool pict_looks_like(const uint8_t* data, size_t size);
int32_t pict_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t pict_write(const ImgImage& img, std::vector<uint8_t>& out);
int32_t fax_write(const ImgImage& img, int32_t format, std::vector<uint8_t>& out);
bool wpg_looks_like(const uint8_t* data, size_t size);
int32_t wpg_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
int32_t wpg_write(const ImgImage& img, std::vector<uint8_t>& out);
bool cut_looks_like(const uint8_t* data, size_t size);
int32_t cut_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
// A Dr. Halo palette file: 256 entries (0x00RRGGBB, black past its last index), or
// IMG_ERR_CORRUPT for anything else.
int32_t cut_read_palette(const uint8_t* data, size_t size, std::vector<uint32_t>& palette);
bool ioca_looks_like(const uint8_t* data, size_t size);
int32_t ioca_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);
// A one-page MO:DCA document holding the bilevel image: G4 MMR-coded, or uncompressed where the
// coding comes out larger than the bits themselves (halftones, noisy scans).
int32_t ioca_write(const ImgImage& img, std::vector<uint8_t>& out);
// The same with the coding fixed.
int32_t ioca_write_coded(const ImgImage& img, bool uncompressed, std::vector<uint8_t>& out);
bool pcd_looks_like(const uint8_t* data, size_t size);
int32_t pcd_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);

// How raw fax data is coded: its size (the data states neither), G4 or G3, G3's two-dimensional
// rows, and the bits of each byte in reversed fill order.
struct ImgFaxLayout {
  int32_t width = 0;
  int32_t height = 0;
  bool g4 = false;
  bool two_d = false;
  bool reversed = false;
};
// Decodes raw fax data of that layout through libtiff's codec into a 1-bit image whose index 1 is
// black; IMG_ERR_CORRUPT when the data ends before the last row or a row's runs miss the width.
int32_t tiff_decode_fax(const uint8_t* data, size_t size, const ImgFaxLayout& layout, ImgImage& img,
                        const ImgProgress* progress);
// Raw CCITT G3 data (T.4, one- or two-dimensional, either fill order): recognised by the
// end-of-line code it starts with and a first row that decodes to a width; *layout gets what
// decoding needs. Raw G4 data has nothing to recognise and is not read.
bool fax_g3_layout(const uint8_t* data, size_t size, ImgFaxLayout* layout);
int32_t fax_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress);

// Bitonal CCITT G4 data without a container, through libtiff's codec (for CALS). The decoder
// fills a 1-bit image of width x height whose index 1 is black; IMG_ERR_CALS_SIZE when the data
// ends before height rows.
int32_t tiff_decode_g4(const uint8_t* data, size_t size, int32_t width, int32_t height,
                       ImgImage& img, const ImgProgress* progress);
// Encodes a 1-bit image as G4 data with index 1 black (the caller makes sure of that).
int32_t tiff_encode_g4(const ImgImage& img, std::vector<uint8_t>& out);
// The coded data of the one strip a TIFF of that format code gets, without the container.
int32_t tiff_encode_strip(const ImgImage& img, int32_t format, std::vector<uint8_t>& out);

// img itself when its index 1 is the darker colour, else an inverted copy made in scratch (palette
// white, black), for writers whose formats fix black to 1. Saving a sheet as it came needs no copy.
const ImgImage& img_bitonal_ink_is_one(const ImgImage& img, ImgImage& scratch);
