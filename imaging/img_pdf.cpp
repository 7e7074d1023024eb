// PDF files of scanned pages (ISO 32000-1): written with one page per image at the image's
// resolution, bitonal images CCITT G4-coded, palette, grey and colour images Flate-coded. Read:
// the image objects of a file in file order, one page each, as scanners and this writer make them
// (Flate, DCT, CCITT G4 and uncompressed streams; DeviceGray, DeviceRGB and Indexed colours).
// Not a PDF renderer: text and vector pages, object streams and encrypted files are refused.
#include "img_codec.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <zlib.h>

namespace {

// Control characters and NUL count as blanks here. The callers use this to tell where a name ends,
// so that a longer name is not taken for a shorter one.
bool is_delim(uint8_t c) { return c <= ' ' || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')'; }

// Positions of "/Subtype /Image" (blanks optional) in file order.
std::vector<size_t> image_objects(const uint8_t* d, size_t n) {
  std::vector<size_t> found;
  static const char kKey[] = "/Subtype";
  for (size_t i = 0; i + 8 < n; ++i) {
    if (d[i] != '/' || std::memcmp(d + i, kKey, 8) != 0) continue;
    size_t j = i + 8;
    while (j < n && d[j] <= ' ') ++j;
    // The delimiter test refuses longer names such as /ImageMask. The order of the hits is the
    // page numbering used by pdf_page_count and find_image.
    if (j + 6 <= n && std::memcmp(d + j, "/Image", 6) == 0 && (j + 6 == n || is_delim(d[j + 6]))) found.push_back(i);
  }
  return found;
}

// The dictionary around position at: from its "<<" to the matching ">>".
bool enclosing_dict(const uint8_t* d, size_t n, size_t at, size_t& begin, size_t& end) {
  int depth = 0;
  size_t i = at;
  while (i > 0) {
    --i;
    // Going backwards, a ">>" opens a nested dictionary to be skipped. In "<< /DecodeParms << /K
    // -1 >> /Subtype", the inner pair raises depth to 1 and returns it to 0, so the outer "<<" is
    // the one taken.
    if (d[i] == '>' && i > 0 && d[i - 1] == '>') {
      ++depth;
      --i;
    } else if (d[i] == '<' && i > 0 && d[i - 1] == '<') {
      if (depth == 0) {
        begin = i - 1;
        break;
      }
      --depth;
      --i;
    }
    if (i == 0) return false;
  }
  depth = 0;
  // Counts forward from the "<<" just found, so depth is 1 after the first step and the ">>" that
  // brings it back to 0 is the match. end lies one past it, where find_image looks for the stream.
  for (size_t k = begin; k + 1 < n; ++k) {
    if (d[k] == '<' && d[k + 1] == '<') {
      ++depth;
      // Steps over the second character, so that three brackets in a row are not counted as two
      // pairs.
      ++k;
    } else if (d[k] == '>' && d[k + 1] == '>') {
      if (--depth == 0) {
        end = k + 2;
        return true;
      }
      ++k;
    }
  }
  return false;
}

// The text after "/Key" inside [b, e): empty when the key is absent.
std::string value_of(const uint8_t* d, size_t b, size_t e, const char* key) {
  std::string s(reinterpret_cast<const char*>(d + b), e - b), k = std::string("/") + key;
  size_t at = 0;
  while ((at = s.find(k, at)) != std::string::npos) {
    size_t after = at + k.size();
    // A longer key that merely starts with this one is passed over: looking for Length does not
    // stop at /Length1.
    if (after < s.size() && !is_delim(uint8_t(s[after]))) {
      at = after;
      continue;
    }
    while (after < s.size() && s[after] <= ' ') ++after;
    size_t stop = after;
    if (stop < s.size() && s[stop] == '[') {
      // An array is returned with its brackets, up to the first "]". This keeps the hex colour
      // table of an Indexed space in the text for pdf_read.
      stop = s.find(']', stop);
      return stop == std::string::npos ? std::string() : s.substr(after, stop - after + 1);
    }
    // The slash of a name value is itself a delimiter, so it is stepped over before looking for
    // the end. A value starting with "<" stops at once and comes back empty.
    if (stop < s.size() && s[stop] == '/') ++stop;
    while (stop < s.size() && !is_delim(uint8_t(s[stop]))) ++stop;
    // "n 0 R": an indirect reference.
    std::string v = s.substr(after, stop - after);
    size_t more = stop;
    while (more < s.size() && s[more] == ' ') ++more;
    // A reference is shortened: "12 0 R" becomes "12 R". find_image recognises it by the " R"
    // ending, and number() still reads 12 from it.
    if (more + 3 <= s.size() && s.compare(more, 3, "0 R") == 0) v += " R";
    return v;
  }
  return std::string();
}

// An absent key gives -1, which the size and length checks in find_image refuse. Text that does
// not start with a number gives 0.
long number(const std::string& v) { return v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10); }

// The integer value of an object ("n 0 obj 1234 endobj"), for a length given by reference.
long indirect_number(const uint8_t* d, size_t n, long obj) {
  char key[32];
  int len = std::snprintf(key, sizeof key, "%ld 0 obj", obj);
  std::string s(reinterpret_cast<const char*>(d), n);
  size_t at = 0;
  while ((at = s.find(key, at)) != std::string::npos) {
    // The character before must be blank, or the search for object 12 would also match "112 0
    // obj".
    if (at == 0 || s[at - 1] <= ' ') return std::strtol(s.c_str() + at + len, nullptr, 10);
    at += size_t(len);
  }
  return -1;
}

// Inflates in a single call into a buffer of exactly the expected size, which the caller works out
// from the image's dimensions.
int32_t inflate_all(const uint8_t* src, size_t n, size_t expected, std::vector<uint8_t>& out) {
  if (expected > size_t(IMG_MAX_PIXEL_BYTES)) return IMG_ERR_TOO_LARGE;
  // The samples are allocated before they are inflated: no more than the stream can give.
  if (expected > img_data_limit(n, IMG_RATIO_DEFLATE)) return IMG_ERR_SIZE_BEYOND_DATA;
  // The zero fill stands in for samples that a short but properly ended stream does not supply.
  out.assign(expected, 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return IMG_ERR_TOO_LARGE;
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = uInt(n);
  z.next_out = out.data();
  z.avail_out = uInt(expected);
  int rc = inflate(&z, Z_FINISH);
  size_t got = expected - z.avail_out;
  inflateEnd(&z);
  // Fails only when the stream neither ended properly nor filled the buffer. Data beyond the
  // expected size is ignored, and a stream without its end passes if all samples arrived.
  if (rc != Z_STREAM_END && got < expected) return IMG_ERR_CORRUPT;
  return IMG_OK;
}

// One image's dictionary values as value_of returned them, with data pointing into the caller's
// file buffer. It owns no pixel data, so the file must outlive it.
struct PdfImage {
  long w = 0, h = 0, bits = 0;
  std::string space, filter, parms;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

int32_t find_image(const uint8_t* d, size_t n, int32_t page, PdfImage& im) {
  std::vector<size_t> objs = image_objects(d, n);
  // A file without images is unsupported, while a page number outside an existing list is a
  // missing page.
  if (page < 0 || size_t(page) >= objs.size()) return objs.empty() ? IMG_ERR_UNSUPPORTED : IMG_ERR_NO_PAGE;
  size_t b = 0, e = 0;
  if (!enclosing_dict(d, n, objs[size_t(page)], b, e)) return IMG_ERR_CORRUPT;
  im.w = number(value_of(d, b, e, "Width"));
  im.h = number(value_of(d, b, e, "Height"));
  im.bits = number(value_of(d, b, e, "BitsPerComponent"));
  im.space = value_of(d, b, e, "ColorSpace");
  im.filter = value_of(d, b, e, "Filter");
  im.parms = value_of(d, b, e, "DecodeParms");
  // value_of gives an empty string for a dictionary value, so the text from "<<" to the next ">>"
  // is cut out here. If the key is absent, parms stays empty.
  if (im.parms.empty() || im.parms[0] == '<') {
    // A dictionary value: take it whole.
    std::string s(reinterpret_cast<const char*>(d + b), e - b);
    size_t at = s.find("/DecodeParms");
    size_t open = at == std::string::npos ? std::string::npos : s.find("<<", at);
    size_t close = open == std::string::npos ? std::string::npos : s.find(">>", open);
    if (close != std::string::npos) im.parms = s.substr(open, close - open + 2);
  }
  std::string lv = value_of(d, b, e, "Length");
  // The length may be a number or a reference. For "12 R", number() yields the object number and
  // indirect_number the value stored there.
  long length = lv.size() > 2 && lv.compare(lv.size() - 2, 2, " R") == 0 ? indirect_number(d, n, number(lv)) : number(lv);
  size_t s = e;
  while (s < n && d[s] <= ' ') ++s;
  if (s + 6 > n || std::memcmp(d + s, "stream", 6) != 0) return IMG_ERR_CORRUPT;
  s += 6;
  // Skips one line end after the keyword, CR LF or either alone. Skipping more blanks could eat
  // the first bytes of the coded data.
  if (s < n && d[s] == '\r') ++s;
  if (s < n && d[s] == '\n') ++s;
  // Compares with the bytes left instead of adding length to s, so a huge length cannot overflow
  // the sum. s is at most n here.
  if (length < 0 || size_t(length) > n - s) return IMG_ERR_CORRUPT;
  im.data = d + s;
  im.size = size_t(length);
  if (im.w <= 0 || im.h <= 0) return IMG_ERR_CORRUPT;
  // Checked while the sizes are still long, before pdf_read narrows them to int32_t.
  if (im.w > IMG_MAX_DIMENSION || im.h > IMG_MAX_DIMENSION) return IMG_ERR_TOO_LARGE;
  return IMG_OK;
}

}  // namespace

bool pdf_looks_like(const uint8_t* d, size_t n) { return n >= 8 && std::memcmp(d, "%PDF-", 5) == 0; }

// Counts by the same search that find_image indexes, so page numbers from 0 to count - 1 are the
// ones it accepts.
int32_t pdf_page_count(const uint8_t* d, size_t n) {
  size_t count = image_objects(d, n).size();
  return count ? int32_t(count) : IMG_ERR_UNSUPPORTED;
}

int32_t pdf_read(const uint8_t* d, size_t n, int32_t page, ImgImage& img, const ImgProgress* progress) {
  PdfImage im;
  int32_t rc = find_image(d, n, page, im);
  if (rc != IMG_OK) return rc;
  // The JPEG decoder takes the size and colours from its own stream, so the dictionary's values
  // are not passed on. Searching for the name inside the filter text also accepts the array form.
  if (im.filter.find("DCTDecode") != std::string::npos) return jpeg_read(im.data, im.size, img, progress);
  bool indexed = im.space.find("Indexed") != std::string::npos;
  bool rgb = !indexed && im.space.find("RGB") != std::string::npos;
  bool grey = !indexed && im.space.find("Gray") != std::string::npos;
  if (im.filter.find("CCITTFaxDecode") != std::string::npos) {
    long k = 0;
    size_t at = im.parms.find("/K");
    // Reads the number right after "/K". Without the key k stays 0, which counts as G3 and is
    // refused; only a negative value means G4.
    if (at != std::string::npos) k = std::strtol(im.parms.c_str() + at + 2, nullptr, 10);
    if (k >= 0) return IMG_ERR_UNSUPPORTED;  // G3 inside PDF
    rc = tiff_decode_g4(im.data, im.size, int32_t(im.w), int32_t(im.h), img, progress);
    if (rc != IMG_OK) return rc;
    // The decoder gives 1 for black; BlackIs1 false (the default) is the same picture.
    return IMG_OK;
  }
  if (!(indexed || rgb || grey) || (im.bits != 1 && im.bits != 8)) return IMG_ERR_UNSUPPORTED;
  int comps = rgb ? 3 : 1;
  // Rows are padded to whole bytes: 10 one-bit grey samples take 2 bytes, 5 RGB pixels at 8 bits
  // take 15.
  size_t row = (size_t(im.w) * size_t(comps) * size_t(im.bits) + 7) / 8;
  size_t expected = row * size_t(im.h);
  std::vector<uint8_t> raw;
  if (im.filter.find("FlateDecode") != std::string::npos) {
    rc = inflate_all(im.data, im.size, expected, raw);
    if (rc != IMG_OK) return rc;
  } else if (im.filter.empty()) {
    // Uncompressed data must cover all rows; bytes beyond them are ignored.
    if (im.size < expected) return IMG_ERR_CORRUPT;
    raw.assign(im.data, im.data + expected);
  } else {
    return IMG_ERR_UNSUPPORTED;
  }
  int32_t bpp = im.bits == 1 ? 1 : rgb ? 24 : 8;
  rc = img_create(img, int32_t(im.w), int32_t(im.h), bpp);
  if (rc != IMG_OK) return rc;
  if (bpp == 1) img.palette = {0x000000u, 0xFFFFFFu};  // grey samples: 0 black
  else if (grey) img.palette = img_grey_palette(8);
  if (indexed) {
    // Replaces the grey palette set above. Entries the file's table does not fill stay black.
    img.palette.assign(256, 0);
    size_t open = im.space.find('<');
    size_t close = open == std::string::npos ? std::string::npos : im.space.find('>', open);
    if (close == std::string::npos) return IMG_ERR_UNSUPPORTED;  // a palette held elsewhere
    std::vector<uint8_t> bytes;
    // Holds the first hex digit of a pair until the second arrives, with -1 for none pending.
    // Blanks between digits are skipped, so "FF 80 00" gives the same three bytes as "FF8000".
    int hi = -1;
    for (size_t i = open + 1; i < close; ++i) {
      int v = img_hex_digit(uint8_t(im.space[i]));
      if (v < 0) continue;
      if (hi < 0) hi = v;
      else {
        bytes.push_back(uint8_t(hi << 4 | v));
        hi = -1;
      }
    }
    // Takes whole triples only: 8 bytes give two colours and the last two bytes are dropped.
    // Entries past 256 are ignored.
    for (size_t i = 0; i + 2 < bytes.size() + 0 && i / 3 < 256; i += 3)
      img.palette[i / 3] = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
  }
  ImgProgressSteps steps(progress, im.h);
  for (long y = 0; y < im.h; ++y) {
    steps.Advance(y + 1);
    const uint8_t* r = raw.data() + size_t(y) * row;
    uint8_t* o = img.row(int32_t(y));
    if (bpp == 24) {
      for (long x = 0; x < im.w; ++x) {
        // PDF samples come red first, while image rows hold blue first.
        o[3 * x] = r[3 * x + 2];
        o[3 * x + 1] = r[3 * x + 1];
        o[3 * x + 2] = r[3 * x];
      }
    } else {
      std::memcpy(o, r, row);
    }
  }
  return IMG_OK;
}

namespace {

// The image object's dictionary entries and its coded data, for one page.
int32_t encode_image(const ImgImage& img, std::string& dict, std::vector<uint8_t>& stream) {
  char buf[256];
  if (img.bpp == 1) {
    ImgImage scratch;
    int32_t rc = tiff_encode_g4(img_bitonal_ink_is_one(img, scratch), stream);
    if (rc != IMG_OK) return rc;
    std::snprintf(buf, sizeof buf,
                  "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                  "/DecodeParms << /K -1 /Columns %d /Rows %d >>",
                  img.width, img.height);
    dict = buf;
    return IMG_OK;
  }
  // A grey ramp needs no colour table, so such images are written as DeviceGray. Other palettes
  // are written out as an Indexed space.
  bool grey = img.bpp == 8 && img_palette_is_grey_ramp(img.palette);
  // 32-bit images are written as RGB too: the three bytes pushed below leave out the top one.
  bool rgb = img.bpp >= 24;
  std::vector<uint8_t> raw;
  raw.reserve(size_t(img.width) * size_t(img.height) * (rgb ? 3 : 1));
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) {
      uint32_t v = img_get_px(img, x, y);
      if (rgb) {
        raw.push_back(uint8_t(v >> 16));
        raw.push_back(uint8_t(v >> 8));
        raw.push_back(uint8_t(v));
      } else {
        // A 4-bit image also takes a whole byte per pixel here, which is why BitsPerComponent is 8
        // for everything but bitonal images.
        raw.push_back(uint8_t(v));
      }
    }
  // compress2 needs room for the worst case and returns the true size in len. The second resize
  // matters because /Length is taken from stream.size().
  uLongf len = compressBound(uLong(raw.size()));
  stream.resize(len);
  if (compress2(stream.data(), &len, raw.data(), uLong(raw.size()), 6) != Z_OK) return IMG_ERR_TOO_LARGE;
  stream.resize(len);
  if (rgb || grey) {
    dict = rgb ? "/ColorSpace /DeviceRGB" : "/ColorSpace /DeviceGray";
  } else {
    dict = "/ColorSpace [/Indexed /DeviceRGB 255 <";
    for (size_t i = 0; i < 256; ++i) {
      // The table has 256 entries to match the 255 given as highest index, with black for missing
      // ones. Colour 0xFF8000 is written as "FF8000", the hex form pdf_read parses.
      uint32_t c = i < img.palette.size() ? img.palette[i] : 0;
      std::snprintf(buf, sizeof buf, "%06X", c & 0xFFFFFFu);
      dict += buf;
    }
    dict += ">]";
  }
  dict += " /BitsPerComponent 8 /Filter /FlateDecode";
  return IMG_OK;
}

}  // namespace

// Objects: 1 the catalog, 2 the page tree, then three for each page: the page, its image and its
// content stream.
int32_t pdf_write_pages(const ImgImage* const* pages, size_t count, std::vector<uint8_t>& out) {
  if (count == 0 || count > 100000) return IMG_ERR_ARGUMENT;
  char buf[256];
  out.clear();
  ImgOut o{out};
  // Entry k is the byte offset of object k + 1. Each push must come right before its object's
  // heading is written, and objects must be written in number order, or the cross-reference table
  // points to the wrong places.
  std::vector<size_t> offsets;
  // The four bytes above 127 in the second line are the usual sign to other programs that the file
  // is binary.
  o.text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  offsets.push_back(out.size());
  o.text("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  offsets.push_back(out.size());
  o.text("2 0 obj\n<< /Type /Pages /Kids [");
  for (size_t i = 0; i < count; ++i) {
    // Page objects are numbered ahead of being written: page 0 is object 3, page 1 is object 6.
    // This must agree with the numbering in the loop below.
    std::snprintf(buf, sizeof buf, "%s%zu 0 R", i ? " " : "", 3 + 3 * i);
    o.text(buf);
  }
  std::snprintf(buf, sizeof buf, "] /Count %zu >>\nendobj\n", count);
  o.text(buf);
  for (size_t i = 0; i < count; ++i) {
    const ImgImage& img = *pages[i];
    std::string dict;
    std::vector<uint8_t> stream;
    int32_t rc = encode_image(img, dict, stream);
    // Returns with out holding the objects written so far, so its content is of use only after
    // IMG_OK.
    if (rc != IMG_OK) return rc;
    const size_t page = 3 + 3 * i, image = page + 1, content = page + 2;
    // The page has the image's size at its resolution (72 points an inch).
    double sx = img.dpi_x > 0 ? 72.0 / img.dpi_x : 1.0, sy = img.dpi_y > 0 ? 72.0 / img.dpi_y : sx;
    double pw = img.width * sx, ph = img.height * sy;
    offsets.push_back(out.size());
    std::snprintf(buf, sizeof buf,
                  "%zu 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.4f %.4f] "
                  "/Resources << /XObject << /Im0 %zu 0 R >> >> /Contents %zu 0 R >>\nendobj\n",
                  page, pw, ph, image, content);
    o.text(buf);
    offsets.push_back(out.size());
    // The "/Subtype /Image" written here is what image_objects searches for, so files from this
    // writer can be read back by pdf_read.
    std::snprintf(buf, sizeof buf, "%zu 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d ", image,
                  img.width, img.height);
    o.text(buf);
    o.text(dict.c_str());
    std::snprintf(buf, sizeof buf, " /Length %zu >>\nstream\n", stream.size());
    o.text(buf);
    o.bytes(stream.data(), stream.size());
    // The line end before endstream is not counted in /Length.
    o.text("\nendstream\nendobj\n");
    offsets.push_back(out.size());
    char text[128];
    // Formatted first because its length goes into the dictionary before it. The matrix stretches
    // the image, which PDF draws as a unit square, over the whole page.
    int clen = std::snprintf(text, sizeof text, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q\n", pw, ph);
    std::snprintf(buf, sizeof buf, "%zu 0 obj\n<< /Length %d >>\nstream\n", content, clen);
    o.text(buf);
    o.text(text);
    o.text("endstream\nendobj\n");
  }
  size_t xref = out.size();
  // One more than the objects written, for the free entry 0: a single page has five objects, so
  // the count is 6.
  std::snprintf(buf, sizeof buf, "xref\n0 %zu\n0000000000 65535 f \n", offsets.size() + 1);
  o.text(buf);
  for (size_t off : offsets) {
    // Each entry must be exactly 20 bytes, which the ten-digit offset and the blank before the
    // line end provide. Readers find entries by multiplying.
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
    o.text(buf);
  }
  // startxref gives the offset of the word "xref", noted before the table was written. The doubled
  // percent signs come out as "%%EOF".
  std::snprintf(buf, sizeof buf, "trailer\n<< /Size %zu /Root 1 0 R >>\nstartxref\n%zu\n%%%%EOF\n",
                offsets.size() + 1, xref);
  o.text(buf);
  return IMG_OK;
}

int32_t pdf_write(const ImgImage& img, std::vector<uint8_t>& out) {
  const ImgImage* page = &img;
  return pdf_write_pages(&page, 1, out);
}
