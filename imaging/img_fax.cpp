// Raw CCITT fax data without a container (ITU-T T.4 one-dimensional coding with its end-of-line
// codes, and T.6, Group 4), in either bit fill order, coded through libtiff's fax codec.
//
// Reading: such a file states neither its width nor its height. G3 data begins with an
// end-of-line code (eleven or more 0 bits and a 1) and each row is one; the first row is always
// coded one-dimensionally (modified Huffman), so decoding its runs with the code tables of T.4
// gives the width, and the rows are the end-of-line codes followed by row data. libtiff then
// decodes the whole. G4 data has no end-of-line codes and its rows end at a width it never
// states: a raw G4 file cannot be recognised or sized from its content, and is not read.
#include "img_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

// The modified Huffman codes of T.4 (its tables 2 and 3): white and black terminating codes for
// runs 0 to 63, make-up codes for multiples of 64 to 1728, and the make-up codes both colours
// share for 1792 to 2560.
struct Code {
  const char* bits;
  int16_t run;
};

const Code kWhite[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},        {"1011", 4},
    {"1100", 5},        {"1110", 6},        {"1111", 7},        {"10011", 8},       {"10100", 9},
    {"00111", 10},      {"01000", 11},      {"001000", 12},     {"000011", 13},     {"110100", 14},
    {"110101", 15},     {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},    {"0101000", 24},
    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},    {"0011000", 28},    {"00000010", 29},
    {"00000011", 30},   {"00011010", 31},   {"00011011", 32},   {"00010010", 33},   {"00010011", 34},
    {"00010100", 35},   {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},   {"00101101", 44},
    {"00000100", 45},   {"00000101", 46},   {"00001010", 47},   {"00001011", 48},   {"01010010", 49},
    {"01010011", 50},   {"01010100", 51},   {"01010101", 52},   {"00100100", 53},   {"00100101", 54},
    {"01011000", 55},   {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},   {"11011", 64},
    {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},  {"00110111", 384},
    {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},  {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

const Code kBlack[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600},
    {"0000001100100", 1664}, {"0000001100101", 1728},
};

const Code kSharedMakeUp[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr int kMaxCodeBits = 13;

// Run lengths by code length and value: entry (len << 13 | value) holds run + 1, 0 for no code.
struct CodeTable {
  std::vector<int16_t> runs = std::vector<int16_t>(size_t(kMaxCodeBits + 1) << kMaxCodeBits, 0);
  void add(const Code& c) {
    int len = 0, value = 0;
    for (const char* b = c.bits; *b; ++b, ++len) value = value << 1 | (*b - '0');
    runs[size_t(len) << kMaxCodeBits | size_t(value)] = int16_t(c.run + 1);
  }
  int run(int len, int value) const { return runs[size_t(len) << kMaxCodeBits | size_t(value)] - 1; }
};

const std::array<CodeTable, 2>& code_tables() {
  static const std::array<CodeTable, 2> tables = [] {
    std::array<CodeTable, 2> t;
    for (const Code& c : kWhite) t[0].add(c);
    for (const Code& c : kBlack) t[1].add(c);
    for (const Code& c : kSharedMakeUp) {
      t[0].add(c);
      t[1].add(c);
    }
    return t;
  }();
  return tables;
}

// The data's bits in transmission order.
struct Bits {
  const uint8_t* d;
  size_t n;
  bool reversed;
  size_t count() const { return n * 8; }
  int at(size_t i) const {
    const int shift = reversed ? int(i & 7) : 7 - int(i & 7);
    return d[i >> 3] >> shift & 1;
  }
  // True when eight 0 bits start at i: no code of a row does, so the row has ended there (fill
  // bits or an end-of-line code follow).
  bool row_ends(size_t i) const {
    if (i + 8 > count()) return true;
    for (size_t k = 0; k < 8; ++k)
      if (at(i + k)) return false;
    return true;
  }
  // True when the page ends at i: another end-of-line code follows (the six that close a page),
  // or nothing but fill bits.
  bool page_ends(size_t i) const {
    if (after_eol(i) != SIZE_MAX) return true;
    for (; i < count(); ++i)
      if (at(i)) return false;
    return true;
  }
  // The bit after the end-of-line code whose zeros start at i; npos when there is none there.
  size_t after_eol(size_t i) const {
    size_t zeros = 0;
    while (i < count() && !at(i)) ++i, ++zeros;
    return zeros >= 11 && i < count() ? i + 1 : SIZE_MAX;
  }
};

// Decodes one modified Huffman row from bit i: its width, or -1 when the runs do not decode or
// the row does not end at an end-of-line code or the data's end. *end gets the bit after it.
int32_t decode_mh_row(const Bits& bits, size_t i, size_t* end) {
  const auto& tables = code_tables();
  int64_t width = 0;
  int colour = 0;
  while (!bits.row_ends(i)) {
    int64_t run = 0;
    for (;;) {  // make-up codes, then the colour's terminating code
      int len = 0, value = 0, r = -1;
      while (len < kMaxCodeBits && i < bits.count()) {
        value = value << 1 | bits.at(i++);
        ++len;
        r = tables[size_t(colour)].run(len, value);
        if (r >= 0) break;
      }
      if (r < 0) return -1;
      run += r;
      if (r < 64) break;
    }
    width += run;
    if (width > 0xFFFF) return -1;
    colour ^= 1;
  }
  *end = i;
  return int32_t(width);
}

// Where the first end-of-line code ends: at most this many bytes of fill may come before it.
constexpr size_t kMaxLeadingFill = 64;

// The rows a layout is first checked by; enough to tell a fax page from another format's header.
constexpr int kRowsChecked = 8;

bool layout_in_order(const uint8_t* d, size_t n, bool reversed, int rows_checked, ImgFaxLayout* layout) {
  const Bits bits{d, n, reversed};
  const size_t limit = std::min(bits.count(), kMaxLeadingFill * 8 + 12);
  size_t first = 0;
  while (first < limit && !bits.at(first)) ++first;
  if (first < 11 || first >= limit) return false;
  size_t start = first + 1;
  // One-dimensional data goes straight into the runs; two-dimensional data puts a tag bit after
  // each end-of-line code, 1 before a row coded in one dimension, as the first always is. The
  // first rows coded in one dimension must all have the first one's width and end at an
  // end-of-line code: a header of another format that happens to begin with zeros does not.
  for (int two_d = 0; two_d < 2; ++two_d) {
    size_t at = start;
    int32_t width = -1;
    bool ok = true;
    for (int row = 0; row < rows_checked && ok; ++row) {
      if (two_d) {
        if (at >= bits.count()) break;
        if (!bits.at(at++)) {
          if (row == 0) ok = false;
          break;  // a row coded against the one above: nothing to check it by here
        }
      }
      if (at >= bits.count() || bits.row_ends(at)) {
        ok = row > 0 && bits.page_ends(at);
        break;
      }
      size_t end = 0;
      const int32_t w = decode_mh_row(bits, at, &end);
      if (w <= 0 || (width >= 0 && w != width)) ok = false;
      width = w;
      at = ok ? bits.after_eol(end) : SIZE_MAX;
      if (at == SIZE_MAX) ok = false;
    }
    if (!ok || width <= 0) continue;
    layout->width = width;
    layout->two_d = two_d != 0;
    layout->reversed = reversed;
    layout->g4 = false;
    return true;
  }
  return false;
}

// The rows: end-of-line codes followed by row data (the six that close a page, and fill, are
// none). Counted over whole zero bytes at once, as most of a page is short codes and long zeros.
int32_t count_rows(const ImgFaxLayout& layout, const uint8_t* d, size_t n) {
  const Bits bits{d, n, layout.reversed};
  int64_t rows = 0;
  size_t zeros = 0;
  const size_t total = bits.count();
  for (size_t i = 0; i < total;) {
    if ((i & 7) == 0 && d[i >> 3] == 0) {
      zeros += 8;
      i += 8;
      continue;
    }
    const int bit = bits.at(i++);
    if (!bit) {
      ++zeros;
      continue;
    }
    if (zeros >= 11) {
      // An end-of-line code ends at i; a row follows unless another code or the end does (a
      // two-dimensional file's tag bit comes first).
      size_t row = i + (layout.two_d ? 1 : 0);
      if (row < total && !bits.row_ends(row)) ++rows;
      if (rows > 0x7FFFFFFF) return -1;
    }
    zeros = 0;
  }
  return int32_t(rows);
}

}  // namespace

namespace {

// A WAP bitmap (WBMP type 0, WAP-237 Wireless Application Environment): two zero bytes (type and
// fixed header), the width and the height as multi-byte integers (seven bits a byte, the high bit
// saying another follows), then exactly the packed rows. Its zero bytes read like a fax page's
// end-of-line code, and its rows then decode to something, so without this look it was taken for
// raw G3 and drawn as noise.
bool looks_like_wbmp(const uint8_t* d, size_t n) {
  if (n < 4 || d[0] != 0 || d[1] != 0) return false;
  size_t pos = 2;
  uint64_t dims[2] = {0, 0};
  for (uint64_t& v : dims) {
    for (int k = 0;; ++k) {
      if (pos >= n || k == 4) return false;
      const uint8_t b = d[pos++];
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    if (v == 0) return false;
  }
  return (dims[0] + 7) / 8 * dims[1] == n - pos;
}

}  // namespace

bool fax_g3_layout(const uint8_t* data, size_t size, ImgFaxLayout* layout) {
  if (!data || size < 3 || looks_like_wbmp(data, size)) return false;
  ImgFaxLayout ahead, reversed;
  const bool as_sent = layout_in_order(data, size, false, kRowsChecked, &ahead);
  const bool as_reversed = layout_in_order(data, size, true, kRowsChecked, &reversed);
  if (as_sent && as_reversed) {
    // Rows alike in both bit orders: blank rows, which a scanned sheet begins with, code the
    // same run both ways round. The rows that follow, each decoded at the first one's width,
    // tell the order the page was written in; a page that never tells is read as sent.
    const int all = std::numeric_limits<int>::max();
    if (!layout_in_order(data, size, false, all, &ahead) && layout_in_order(data, size, true, all, &reversed)) {
      *layout = reversed;
      return true;
    }
  }
  if (as_sent || as_reversed) *layout = as_sent ? ahead : reversed;
  return as_sent || as_reversed;
}

int32_t fax_read(const uint8_t* data, size_t size, ImgImage& img, const ImgProgress* progress) {
  ImgFaxLayout layout;
  if (!fax_g3_layout(data, size, &layout)) return IMG_ERR_CORRUPT;
  const int32_t rows = count_rows(layout, data, size);
  if (rows <= 0) return IMG_ERR_CORRUPT;
  layout.height = rows;
  // A row of the widest fax page takes at least a bit per run pair; far more rows than bits
  // would be a lie the decoder need not allocate for.
  if (uint64_t(layout.width) * uint64_t(rows) > uint64_t(1) << 34) return IMG_ERR_TOO_LARGE;
  return tiff_decode_fax(data, size, layout, img, progress);
}

int32_t fax_write(const ImgImage& img, int32_t format, std::vector<uint8_t>& out) {
  if (img.bpp != 1) return IMG_ERR_DEPTH;
  ImgImage scratch;
  bool g4 = format == IMG_FMT_G4 || format == IMG_FMT_G4_FO;
  int32_t rc = tiff_encode_strip(img_bitonal_ink_is_one(img, scratch), g4 ? IMG_FMT_TIFF_G4 : IMG_FMT_TIFF_G3, out);
  if (rc != IMG_OK) return rc;
  // A G3 page ends with six end-of-line codes (the return to control of T.4), which fax programs
  // wait for; the bits before them pad the last row's byte, as fill before an end-of-line may.
  if (!g4) {
    static const uint8_t kRtc[9] = {0x00, 0x10, 0x01, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
    out.insert(out.end(), kRtc, kRtc + sizeof kRtc);
  }
  if (format == IMG_FMT_G4_FO || format == IMG_FMT_G3_FO)
    for (uint8_t& b : out) b = img_reverse_bits(b);
  return IMG_OK;
}
