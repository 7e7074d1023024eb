// MO:DCA documents and image objects that carry IOCA bilevel images (IBM's Mixed Object Document
// Content Architecture and Image Object Content Architecture references, as the AFP Consortium
// publishes them). A file is a run of structured fields, each a carriage-control byte X'5A', a
// 16-bit big-endian length (counting itself), a three-byte identifier, a flag byte and two
// reserved bytes, then its data. Read: the first image object: its Image Data Descriptor for the
// resolution, and the image segment that its Image Picture Data fields carry between them: the
// size, the encoding and the image data, bilevel (one bit an element, 1 the ink) uncompressed or
// G4 MMR-coded, in either bit order; whatever else the document holds is passed over. Written: a
// document of one page the size of the image, holding one image object with such an image,
// G4-coded or uncompressed. Not for: grey and colour IOCA images, tiled images, other
// compressions (IBM MMR, ABIC, JPEG), or the text and other objects of a page; those are refused
// or passed over.
#include "img_codec.h"

#include <algorithm>

namespace {

constexpr uint8_t kCarriageControl = 0x5A;
constexpr size_t kFieldHeader = 9;  // X'5A', length, identifier, flags, reserved
// Structured-field identifiers.
constexpr uint32_t kBeginImage = 0xD3A8FB, kEndImage = 0xD3A9FB, kImageDescriptor = 0xD3A6FB,
                   kPictureData = 0xD3EEFB, kBeginEnvironment = 0xD3A8C7, kEndEnvironment = 0xD3A9C7,
                   kBeginDocument = 0xD3A8A8, kEndDocument = 0xD3A9A8, kBeginPage = 0xD3A8AF,
                   kEndPage = 0xD3A9AF, kBeginActiveEnvironment = 0xD3A8C9,
                   kEndActiveEnvironment = 0xD3A9C9, kPageDescriptor = 0xD3A6AF,
                   kObjectAreaDescriptor = 0xD3A66B, kObjectAreaPosition = 0xD3AC6B,
                   kMapImage = 0xD3ABFB;
// Image segment codes.
constexpr uint8_t kBeginSegment = 0x70, kEndSegment = 0x71, kBeginContent = 0x91, kEndContent = 0x93,
                  kSize = 0x94, kEncoding = 0x95, kIdeSize = 0x96, kBeginTile = 0x8C;
constexpr uint8_t kExtended = 0xFE, kImageData = 0x92;
// Compression and recording algorithms of the encoding parameter.
constexpr uint8_t kUncompressed = 0x03, kG4Mmr = 0x82, kRidic = 0x01;
// No field is longer than its 16-bit length allows; the writer keeps picture data fields well
// below that.
constexpr size_t kPictureChunk = 8192;

uint32_t id_at(const uint8_t* d) { return uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2]; }

struct Field {
  uint32_t id;
  const uint8_t* data;
  size_t size;
};

// The next structured field at pos, checked against the end of the input; false at the end or
// at anything that is no structured field.
bool next_field(const uint8_t* d, size_t n, size_t& pos, Field& f) {
  if (pos >= n || n - pos < kFieldHeader || d[pos] != kCarriageControl) return false;
  const size_t length = img_be16(d + pos + 1);
  if (length < kFieldHeader - 1 || length > n - pos - 1) return false;
  f.id = id_at(d + pos + 3);
  f.data = d + pos + kFieldHeader;
  f.size = length - (kFieldHeader - 1);
  pos += 1 + length;
  return true;
}

// What the image segment says, and its image data in one piece.
struct Segment {
  int32_t width = 0, height = 0;
  int32_t dpi_x = 0, dpi_y = 0;
  int compression = -1;
  int recording = kRidic;
  bool reversed = false;  // the bits of each byte right to left
  int ide_size = 1;
  std::vector<uint8_t> data;
};

// Resolutions are per ten inches (unit base 0) or per ten centimetres (1).
int32_t dpi_of(int unit_base, uint32_t units) {
  if (unit_base == 0) return int32_t(units / 10);
  if (unit_base == 1) return int32_t(units * 254 / 1000);
  return 0;
}

int32_t parse_segment(const std::vector<uint8_t>& s, Segment& seg) {
  size_t pos = 0;
  bool content = false, ended = false;
  while (pos < s.size() && !ended) {
    uint8_t code = s[pos];
    size_t length, head;
    if (code == kExtended) {
      if (s.size() - pos < 4) return IMG_ERR_CORRUPT;
      code = s[pos + 1];
      length = img_be16(&s[pos + 2]);
      head = 4;
      if (length > s.size() - pos - head) return IMG_ERR_CORRUPT;
      if (code == kImageData) {
        if (seg.data.size() + length > size_t(IMG_MAX_PIXEL_BYTES)) return IMG_ERR_TOO_LARGE;
        seg.data.insert(seg.data.end(), s.begin() + long(pos + head), s.begin() + long(pos + head + length));
      }
      pos += head + length;
      continue;
    }
    if (s.size() - pos < 2) return IMG_ERR_CORRUPT;
    length = s[pos + 1];
    head = 2;
    if (length > s.size() - pos - head) return IMG_ERR_CORRUPT;
    const uint8_t* p = &s[pos + head];
    switch (code) {
      case kBeginSegment: break;
      case kBeginContent: content = true; break;
      case kSize:
        if (length < 9) return IMG_ERR_CORRUPT;
        seg.dpi_x = dpi_of(p[0], img_be16(p + 1));
        seg.dpi_y = dpi_of(p[0], img_be16(p + 3));
        seg.width = img_be16(p + 5);
        seg.height = img_be16(p + 7);
        break;
      case kEncoding:
        if (length < 2) return IMG_ERR_CORRUPT;
        seg.compression = p[0];
        seg.recording = p[1];
        seg.reversed = length >= 3 && p[2] == 1;
        break;
      case kIdeSize:
        if (length < 1) return IMG_ERR_CORRUPT;
        seg.ide_size = p[0];
        break;
      case kBeginTile: return IMG_ERR_UNSUPPORTED;
      case kEndContent: ended = content; break;
      case kEndSegment: ended = true; break;
      default: break;  // parameters a bilevel image does without (look-up tables and the like)
    }
    pos += head + length;
  }
  if (!content || seg.width <= 0 || seg.height <= 0) return IMG_ERR_CORRUPT;
  if (seg.ide_size != 1 || seg.recording != kRidic) return IMG_ERR_UNSUPPORTED;
  if (seg.compression != kUncompressed && seg.compression != kG4Mmr) return IMG_ERR_UNSUPPORTED;
  return IMG_OK;
}

// The image segment of the first image object (or of the picture data of a file without the
// object's begin), and the descriptor's resolution as a fallback.
int32_t first_segment(const uint8_t* d, size_t n, Segment& seg) {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  Field f;
  bool in_image = false, seen_data = false;
  int32_t dpi_x = 0, dpi_y = 0;
  while (next_field(d, n, pos, f)) {
    if (f.id == kBeginImage) {
      if (seen_data) break;
      in_image = true;
    } else if (f.id == kEndImage) {
      if (in_image || seen_data) break;
    } else if (f.id == kImageDescriptor && f.size >= 9) {
      dpi_x = dpi_of(f.data[0], img_be16(f.data + 1));
      dpi_y = dpi_of(f.data[0], img_be16(f.data + 3));
    } else if (f.id == kPictureData) {
      if (bytes.size() + f.size > size_t(IMG_MAX_PIXEL_BYTES)) return IMG_ERR_TOO_LARGE;
      bytes.insert(bytes.end(), f.data, f.data + f.size);
      seen_data = true;
    }
  }
  if (!seen_data) return IMG_ERR_CORRUPT;
  int32_t rc = parse_segment(bytes, seg);
  if (rc != IMG_OK) return rc;
  if (seg.dpi_x <= 0) seg.dpi_x = dpi_x;
  if (seg.dpi_y <= 0) seg.dpi_y = dpi_y;
  return IMG_OK;
}

void field(ImgOut& o, uint32_t id, const uint8_t* data, size_t size) {
  o.u8(kCarriageControl);
  o.be16(uint32_t(size + kFieldHeader - 1));
  o.u8(id >> 16);
  o.u8(id >> 8);
  o.u8(id);
  o.u8(0);
  o.be16(0);
  o.bytes(data, size);
}

}  // namespace

bool ioca_looks_like(const uint8_t* d, size_t n) {
  // Structured fields from the start, one of them picture data, within the first fields. A print
  // file may carry its resources (fonts, overlays, page segments) ahead of the first page: many
  // fields are walked, each a skip over its length.
  size_t pos = 0;
  Field f;
  for (int i = 0; i < 4096 && next_field(d, n, pos, f); ++i) {
    if ((f.id >> 16) != 0xD3) return false;
    if (f.id == kPictureData) return true;
  }
  return false;
}

int32_t ioca_read(const uint8_t* d, size_t n, ImgImage& img, const ImgProgress* progress) {
  Segment seg;
  int32_t rc = first_segment(d, n, seg);
  if (rc != IMG_OK) return rc;
  if (seg.reversed)
    for (uint8_t& b : seg.data) b = img_reverse_bits(b);
  if (seg.compression == kG4Mmr) {
    rc = tiff_decode_g4(seg.data.data(), seg.data.size(), seg.width, seg.height, img, progress);
    // The decoder speaks of CALS sizes; here the data is simply too short.
    if (rc == IMG_ERR_CALS_SIZE) rc = IMG_ERR_CORRUPT;
    if (rc != IMG_OK) return rc;
  } else {
    const size_t row = (size_t(seg.width) + 7) / 8;
    if (seg.data.size() / row < size_t(seg.height)) return IMG_ERR_CORRUPT;
    rc = img_create(img, seg.width, seg.height, 1);
    if (rc != IMG_OK) return rc;
    ImgProgressSteps steps(progress, seg.height);
    for (int32_t y = 0; y < seg.height; ++y) {
      std::memcpy(img.row(y), seg.data.data() + size_t(y) * row, row);
      if (seg.width & 7) img.row(y)[row - 1] &= uint8_t(0xFF << (8 - (seg.width & 7)));
      steps.Advance(y + 1);
    }
  }
  img.dpi_x = seg.dpi_x;
  img.dpi_y = seg.dpi_y > 0 ? seg.dpi_y : seg.dpi_x;
  return IMG_OK;
}

namespace {

// The image's bits as the image data holds them: G4 MMR-coded, or packed rows, each starting on a
// byte, the bits past the last pixel 0.
int32_t code_image(const ImgImage& img, bool uncompressed, std::vector<uint8_t>& coded) {
  ImgImage scratch;
  const ImgImage& ink = img_bitonal_ink_is_one(img, scratch);
  if (!uncompressed) return tiff_encode_g4(ink, coded);
  const size_t row = (size_t(img.width) + 7) / 8;
  coded.clear();
  coded.reserve(row * size_t(img.height));
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* r = ink.row(y);
    coded.insert(coded.end(), r, r + row);
    if (img.width & 7) coded.back() &= uint8_t(0xFF << (8 - (img.width & 7)));
  }
  return IMG_OK;
}

// The document of one page the size of the image, around the coded image data.
void write_document(const ImgImage& img, const std::vector<uint8_t>& coded, bool uncompressed,
                    std::vector<uint8_t>& out) {
  // Resolutions in units per ten inches.
  const uint32_t rx = uint32_t(img.dpi_x > 0 && img.dpi_x <= 3276 ? img.dpi_x : 300) * 10;
  const uint32_t ry = uint32_t(img.dpi_y > 0 && img.dpi_y <= 3276 ? img.dpi_y : rx / 10) * 10;
  const uint32_t w = uint32_t(img.width), h = uint32_t(img.height);

  // The image segment: begin segment, begin image content, image size, image encoding, image
  // data element size, the image data, end image content, end segment.
  std::vector<uint8_t> seg;
  ImgOut s{seg};
  s.u8(kBeginSegment);
  s.u8(0);
  s.u8(kBeginContent);
  s.u8(1);
  s.u8(0xFF);
  s.u8(kSize);
  s.u8(9);
  s.u8(0);
  s.be16(rx);
  s.be16(ry);
  s.be16(w);
  s.be16(h);
  s.u8(kEncoding);
  s.u8(2);
  s.u8(uncompressed ? kUncompressed : kG4Mmr);
  s.u8(kRidic);
  s.u8(kIdeSize);
  s.u8(1);
  s.u8(1);
  for (size_t at = 0; at < coded.size(); at += 0xFFFF) {
    const size_t len = std::min<size_t>(0xFFFF, coded.size() - at);
    s.u8(kExtended);
    s.u8(kImageData);
    s.be16(uint32_t(len));
    s.bytes(coded.data() + at, len);
  }
  s.u8(kEndContent);
  s.u8(0);
  s.u8(kEndSegment);
  s.u8(0);

  // Names of eight EBCDIC characters: "VVDOC001", "VVPAGE01", "VVIMG001".
  static const uint8_t kDocument[8] = {0xE5, 0xE5, 0xC4, 0xD6, 0xC3, 0xF0, 0xF0, 0xF1};
  static const uint8_t kPage[8] = {0xE5, 0xE5, 0xD7, 0xC1, 0xC7, 0xC5, 0xF0, 0xF1};
  static const uint8_t kImage[8] = {0xE5, 0xE5, 0xC9, 0xD4, 0xC7, 0xF0, 0xF0, 0xF1};
  out.clear();
  ImgOut o{out};
  // The document's name and two reserved bytes.
  std::vector<uint8_t> bdt(kDocument, kDocument + 8);
  bdt.insert(bdt.end(), {0, 0});
  field(o, kBeginDocument, bdt.data(), bdt.size());
  field(o, kBeginPage, kPage, sizeof kPage);
  // The page is the image: its units are the image's, its size the image's size.
  field(o, kBeginActiveEnvironment, kPage, sizeof kPage);
  const uint8_t pgd[15] = {0, 0, uint8_t(rx >> 8), uint8_t(rx), uint8_t(ry >> 8), uint8_t(ry),
                           uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                           uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 0, 0, 0};
  field(o, kPageDescriptor, pgd, sizeof pgd);
  field(o, kEndActiveEnvironment, kPage, sizeof kPage);

  field(o, kBeginImage, kImage, sizeof kImage);
  field(o, kBeginEnvironment, kImage, sizeof kImage);
  // Object area descriptor triplets: descriptor position 1; measurement units (ten inches,
  // the image's units); object area size (the image's size).
  const uint8_t obd[20] = {0x03, 0x43, 0x01,
                           0x08, 0x4B, 0x00, 0x00, uint8_t(rx >> 8), uint8_t(rx), uint8_t(ry >> 8), uint8_t(ry),
                           0x09, 0x4C, 0x02, uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                           uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h)};
  field(o, kObjectAreaDescriptor, obd, sizeof obd);
  // Object area position 1: at the page's origin, the area and its content unrotated (x at 0
  // degrees, y at 90), measured in the page's coordinate system.
  const uint8_t obp[24] = {0x01, 0x17, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x2D, 0x00,
                           0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x2D, 0x00, 0x01};
  field(o, kObjectAreaPosition, obp, sizeof obp);
  // Map image object: one repeating group with the mapping option "scale to fit", which leaves
  // an image the size of its area as it is.
  const uint8_t mio[5] = {0x00, 0x05, 0x03, 0x04, 0x20};
  field(o, kMapImage, mio, sizeof mio);
  const uint8_t idd[9] = {0, uint8_t(rx >> 8), uint8_t(rx), uint8_t(ry >> 8), uint8_t(ry),
                          uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
  field(o, kImageDescriptor, idd, sizeof idd);
  field(o, kEndEnvironment, kImage, sizeof kImage);
  for (size_t at = 0; at < seg.size(); at += kPictureChunk)
    field(o, kPictureData, seg.data() + at, std::min(kPictureChunk, seg.size() - at));
  field(o, kEndImage, kImage, sizeof kImage);

  field(o, kEndPage, kPage, sizeof kPage);
  field(o, kEndDocument, kDocument, sizeof kDocument);
}

// Only what the descriptors can hold: one bit a pixel, each side at most 32767 pixels.
int32_t check_writable(const ImgImage& img) {
  if (img.bpp != 1) return IMG_ERR_DEPTH;
  if (img.width > 0x7FFF || img.height > 0x7FFF) return IMG_ERR_TOO_LARGE;
  return IMG_OK;
}

}  // namespace

int32_t ioca_write_coded(const ImgImage& img, bool uncompressed, std::vector<uint8_t>& out) {
  int32_t rc = check_writable(img);
  std::vector<uint8_t> coded;
  if (rc == IMG_OK) rc = code_image(img, uncompressed, coded);
  if (rc != IMG_OK) return rc;
  write_document(img, coded, uncompressed, out);
  return IMG_OK;
}

int32_t ioca_write(const ImgImage& img, std::vector<uint8_t>& out) {
  int32_t rc = check_writable(img);
  std::vector<uint8_t> coded;
  if (rc == IMG_OK) rc = code_image(img, false, coded);
  if (rc != IMG_OK) return rc;
  // Halftones and noisy scans code into more bytes than their bits: those are written as they are.
  const bool uncompressed = coded.size() > (size_t(img.width) + 7) / 8 * size_t(img.height);
  if (uncompressed) code_image(img, true, coded);
  write_document(img, coded, uncompressed, out);
  return IMG_OK;
}
