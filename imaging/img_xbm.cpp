// X bitmaps (the X11 bitmap file format of the X Window System's Xlib documentation): C source
// with "#define NAME_width W" and "#define NAME_height H" and an array of hexadecimal bytes, the
// leftmost pixel in the least significant bit, 1 the foreground (black). X10's 16-bit words are
// read too. Written as X11 bytes.
#include "img_codec.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The number after "#define <name>_<key>" in the header text (what comes before the array), or -1.
long xbm_define(const std::string& header, const char* key) {
  size_t at = 0;
  while ((at = header.find("#define", at)) != std::string::npos) {
    size_t line_end = header.find('\n', at);
    std::string line = header.substr(at, line_end == std::string::npos ? std::string::npos : line_end - at);
    at += 7;
    size_t k = line.find(key);
    if (k == std::string::npos) continue;
    const char* p = line.c_str() + k + std::strlen(key);
    if (*p != ' ' && *p != '\t') continue;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end != p) return v;
  }
  return -1;
}


}  // namespace

bool xbm_looks_like(const uint8_t* d, size_t n) {
  size_t look = n < 512 ? n : 512;
  std::string head(reinterpret_cast<const char*>(d), look);
  size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  if (head.compare(start, 7, "#define") != 0) return false;
  return head.find("_width") != std::string::npos;
}

int32_t xbm_read(const uint8_t* d, size_t n, ImgImage& img, const ImgProgress* progress) {
  // The defines and the array's type stand before its brace: only that much is looked at as
  // text, as the numbers that follow run to hundreds of megabytes for a large sheet.
  const void* open = std::memchr(d, '{', n);
  if (!open) return IMG_ERR_CORRUPT;
  const size_t brace = size_t(static_cast<const uint8_t*>(open) - d);
  const std::string header(reinterpret_cast<const char*>(d), brace);
  long w = xbm_define(header, "_width"), h = xbm_define(header, "_height");
  if (w <= 0 || h <= 0) return IMG_ERR_CORRUPT;
  if (w > IMG_MAX_DIMENSION || h > IMG_MAX_DIMENSION) return IMG_ERR_TOO_LARGE;
  bool words = header.rfind("short") != std::string::npos;
  int32_t rc = img_create(img, int32_t(w), int32_t(h), 1);
  if (rc != IMG_OK) return rc;
  size_t unit_bits = words ? 16 : 8;
  size_t units_per_row = (size_t(w) + unit_bits - 1) / unit_bits;
  size_t pos = brace + 1;
  ImgProgressSteps steps(progress, h);
  for (int32_t y = 0; y < h; ++y) {
    steps.Advance(y + 1);
    for (size_t u = 0; u < units_per_row; ++u) {
      // The next "0x.." number; anything else between numbers is punctuation. Bytes as this
      // library and X's own program write them ("0xhh" and two characters) are taken at once.
      if (!words && pos + 4 < n && d[pos + 2] == '0' && d[pos + 3] == 'x') {
        const int hi = img_hex_digit(d[pos + 4]), lo = pos + 5 < n ? img_hex_digit(d[pos + 5]) : -1;
        if (hi >= 0 && lo >= 0 && pos + 6 < n && img_hex_digit(d[pos + 6]) < 0 && d[pos] != '}' &&
            d[pos + 1] != '}' && !(d[pos] == '0' && (d[pos + 1] == 'x' || d[pos + 1] == 'X'))) {
          uint8_t b = img_reverse_bits(uint8_t(hi << 4 | lo));
          if (u + 1 == units_per_row && (w & 7)) b &= uint8_t(0xFF << (8 - (w & 7)));
          img.row(y)[u] = b;
          pos += 6;
          continue;
        }
      }
      while (pos + 1 < n && !(d[pos] == '0' && (d[pos + 1] == 'x' || d[pos + 1] == 'X'))) {
        if (d[pos] == '}') goto truncated;
        ++pos;
      }
      if (pos + 2 >= n) goto truncated;
      pos += 2;
      uint32_t v = 0;
      int digits = 0;
      for (int dv; pos < n && (dv = img_hex_digit(d[pos])) >= 0 && digits < 8; ++pos, ++digits) v = v << 4 | uint32_t(dv);
      if (digits == 0) goto truncated;
      if (!words) {
        uint8_t b = img_reverse_bits(uint8_t(v));
        if (u + 1 == units_per_row && (w & 7)) b &= uint8_t(0xFF << (8 - (w & 7)));  // pad bits
        img.row(y)[u] = b;
        continue;
      }
      for (size_t b = 0; b < unit_bits; ++b) {
        size_t x = u * unit_bits + b;
        if (x < size_t(w) && ((v >> b) & 1)) img_set_px(img, int32_t(x), y, 1);
      }
    }
  }
  return IMG_OK;
truncated:
  img = ImgImage();
  return IMG_ERR_CORRUPT;
}

namespace {

// Where the text goes: the output vector, or a file through a buffer, so a large sheet's hundreds
// of megabytes of text need not stand in memory before they reach the disk.
struct VectorSink {
  std::vector<uint8_t>& out;
  void reserve(size_t n) { out.reserve(out.size() + n); }
  void put(const char* p, size_t n) { out.insert(out.end(), p, p + n); }
  bool ok() const { return true; }
};

struct FileSink {
  std::FILE* f;
  std::vector<char> buf;
  bool good = true;
  explicit FileSink(std::FILE* file) : f(file) { buf.reserve(size_t(1) << 20); }
  void reserve(size_t) {}
  void put(const char* p, size_t n) {
    if (buf.size() + n > buf.capacity()) flush();
    if (n > buf.capacity()) {
      good = good && std::fwrite(p, 1, n, f) == n;
      return;
    }
    buf.insert(buf.end(), p, p + n);
  }
  void flush() {
    good = good && std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
    buf.clear();
  }
  bool ok() {
    flush();
    return good;
  }
};

template <class Sink>
int32_t write_xbm(const ImgImage& img, Sink& o) {
  if (img.bpp != 1) return IMG_ERR_DEPTH;
  // Set bits are ink in this format: images whose index 0 is the darker colour are written
  // with their bits turned round, byte by byte, rather than through an inverted copy.
  const bool invert = img.palette.size() >= 2 && img_luma(img.palette[0]) < img_luma(img.palette[1]);
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "#define image_width %d\n", img.width);
  o.put(buf, size_t(len));
  len = std::snprintf(buf, sizeof buf, "#define image_height %d\n", img.height);
  o.put(buf, size_t(len));
  static const char kOpen[] = "static unsigned char image_bits[] = {\n";
  o.put(kOpen, sizeof kOpen - 1);
  // Each byte becomes "0x" and two digits of its bits in reverse order (X bitmaps put the
  // leftmost pixel in the lowest bit), then ", " or, after twelve numbers a line, as X's own
  // bitmap program writes them, ",\n  ". Every number thus takes six characters, and the text
  // is written straight into the output.
  static const struct Numbers {
    char text[256][4];
    Numbers() {
      static const char kHex[] = "0123456789abcdef";
      for (int b = 0; b < 256; ++b) {
        uint8_t v = img_reverse_bits(uint8_t(b));
        text[b][0] = '0';
        text[b][1] = 'x';
        text[b][2] = kHex[v >> 4];
        text[b][3] = kHex[v & 15];
      }
    }
  } kNumbers;
  const size_t row_bytes = (size_t(img.width) + 7) / 8, total = row_bytes * size_t(img.height);
  const int tail = img.width & 7;
  const uint8_t flip = invert ? 0xFF : 0x00;
  const uint8_t last_mask = tail ? uint8_t(0xFF << (8 - tail)) : 0xFF;
  // A row's text is made in a buffer and appended once: the output grows as a file is written,
  // without being filled twice.
  o.reserve(2 * ((total + 11) / 12) + 6 * total + 1);
  std::vector<char> text(2 * (row_bytes / 12 + 2) + 6 * row_bytes + 1);
  size_t count = 0;
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* r = img.row(y);
    char* p = text.data();
    for (size_t i = 0; i < row_bytes; ++i) {
      uint8_t v = uint8_t(r[i] ^ flip);
      if (i + 1 == row_bytes) v &= last_mask;
      if (count % 12 == 0) {
        *p++ = ' ';
        *p++ = ' ';
      }
      std::memcpy(p, kNumbers.text[v], 4);
      p += 4;
      ++count;
      if (count == total) {
        std::memcpy(p, "};\n", 3);
        p += 3;
      } else {
        *p++ = ',';
        *p++ = count % 12 == 0 ? '\n' : ' ';
      }
    }
    o.put(text.data(), size_t(p - text.data()));
  }
  return o.ok() ? IMG_OK : IMG_ERR_WRITE;
}

}  // namespace

int32_t xbm_write(const ImgImage& img, std::vector<uint8_t>& out) {
  out.clear();
  VectorSink sink{out};
  return write_xbm(img, sink);
}

int32_t xbm_write_file(const ImgImage& img, std::FILE* f) {
  FileSink sink(f);
  return write_xbm(img, sink);
}
