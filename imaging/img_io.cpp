// Probing, page counts, loading and saving: the one place that picks a codec for a file's content
// or a format code, and that reads files (mapped where the system can) and writes them whole
// (under a temporary name, renamed into place). The codecs themselves live in img_<format>.cpp.
#include "img_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <memory>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

// Files larger than this are refused before reading: no drawing the viewer opens comes near it.
constexpr long kMaxFileBytes = 1L << 30;

// True when text starts with key, ignoring the case of ASCII letters.
bool strncasecmp_ascii(const char* text, const char* key) {
  for (; *key; ++text, ++key) {
    char c = *text >= 'A' && *text <= 'Z' ? char(*text + 32) : *text;
    if (c != *key) return false;
  }
  return true;
}

bool starts_with(const uint8_t* d, size_t n, const char* sig, size_t len) {
  return n >= len && std::memcmp(d, sig, len) == 0;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A CALS file: a 2048-byte text header whose 128-byte records start with the CALS keys. Two known
// keys make it CALS, so a header that lacks a required field still reaches the CALS reader and
// gets its precise error rather than "unknown format".
bool looks_like_cals(const uint8_t* d, size_t n) {
  static const char* const keys[] = {"srcdocid:", "dstdocid:", "txtfilid:", "figid:", "srcgph:", "doccls:",
                                     "rtype:", "rorient:", "rpelcnt:", "rdensty:", "notes:"};
  if (n < 2048) return false;
  int known = 0;
  for (size_t r = 0; r < 2048; r += 128)
    for (const char* k : keys)
      if (strncasecmp_ascii(reinterpret_cast<const char*>(d + r), k)) ++known;
  return known >= 2;
}

bool looks_like_packed_dib(const uint8_t* d, size_t n) {
  if (n < 40) return false;
  uint32_t hs = le32(d);
  if (hs != 40 && hs != 108 && hs != 124) return false;
  uint16_t planes = uint16_t(d[12] | d[13] << 8), bits = uint16_t(d[14] | d[15] << 8);
  return planes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

int32_t probe_gif(const uint8_t* d, size_t n) {
  // The first image descriptor's interlace flag decides between the two GIF codes.
  size_t pos = 13;
  if (n < pos) return IMG_FMT_GIF;
  if (d[10] & 0x80) pos += size_t(3) << ((d[10] & 7) + 1);
  while (pos < n) {
    if (d[pos] == 0x2C) {
      if (pos + 10 > n) break;
      return (d[pos + 9] & 0x40) ? IMG_FMT_GIF_INTERLACED : IMG_FMT_GIF;
    }
    if (d[pos] != 0x21 || pos + 2 > n) break;
    pos += 2;
    while (pos < n && d[pos] != 0) pos += size_t(d[pos]) + 1;
    ++pos;
  }
  return IMG_FMT_GIF;
}

// The bytes of a file, for as long as the object lives. Mapped into memory where the system can,
// so that a probe reads only the pages its checks look at (a drawing of hundreds of megabytes
// offered to the probe costs a few pages, not a copy of itself); read whole where it cannot. Never
// a zero-filled buffer of the file's size first.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
#ifdef _WIN32
    if (view_) ::UnmapViewOfFile(view_);
#else
    if (view_) ::munmap(view_, size_);
#endif
  }

  int32_t Open(const char* path) {
    if (!path) return IMG_ERR_ARGUMENT;
    FILE* f = std::fopen(path, "rb");
    if (!f) return IMG_ERR_OPEN;
    int32_t rc = IMG_OK;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      rc = IMG_ERR_READ;
    } else if (size > kMaxFileBytes) {
      rc = IMG_ERR_TOO_LARGE;
    } else if (size > 0) {
      size_ = size_t(size);
      if (!Map(f)) rc = ReadAll(f);
    }
    std::fclose(f);
    return rc;
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  // The view outlives the file and mapping handles, which are closed by the caller and here.
  bool Map(FILE* f) {
#ifdef _WIN32
    HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
    if (file == INVALID_HANDLE_VALUE) return false;
    HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return false;
    view_ = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_);
    ::CloseHandle(mapping);
#else
    void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, ::fileno(f), 0);
    view_ = view == MAP_FAILED ? nullptr : view;
#endif
    data_ = static_cast<const uint8_t*>(view_);
    return view_ != nullptr;
  }

  int32_t ReadAll(FILE* f) {
    owned_.reset(new (std::nothrow) uint8_t[size_]);  // left uninitialised: the read fills it
    if (!owned_) return IMG_ERR_TOO_LARGE;
    if (std::fread(owned_.get(), 1, size_, f) != size_) return IMG_ERR_READ;
    data_ = owned_.get();
    return IMG_OK;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* view_ = nullptr;
  std::unique_ptr<uint8_t[]> owned_;
};

// How much image a byte of a format's file can give at most (see ImgDataBound): its codings'
// ratio, and the most generous one for formats whose codings skip or repeat rows (RLE bitmaps
// ending early, GEM and WordPerfect row repeats, PCL's row moves), that hold other images (icons,
// metafiles, PDF, EPS) or whose reader bounds its own data (TIFF and the fax data through it).
uint64_t data_ratio_of(int32_t fmt) {
  switch (fmt) {
    case IMG_FMT_BMP:
    case IMG_FMT_PCX:
    case IMG_FMT_DCX:
    case IMG_FMT_TGA:
    case IMG_FMT_TGA16:
    case IMG_FMT_XBM:
    case IMG_FMT_XPM:
    case IMG_FMT_XWD:
    case IMG_FMT_SUN:
    case IMG_FMT_PSD:
    case IMG_FMT_MACPAINT:
    case IMG_FMT_MSP:
    case IMG_FMT_IFF:
    case IMG_FMT_CUT: return IMG_RATIO_RUNS;
    case IMG_FMT_GIF:
    case IMG_FMT_GIF_INTERLACED: return IMG_RATIO_LZW;
    case IMG_FMT_PNG:  // Deflate, and samples of fewer bits widened to bytes
    case IMG_FMT_JPEG: return IMG_RATIO_JPEG;
  }
  return IMG_RATIO_ANY;
}

}  // namespace

std::vector<uint32_t> img_grey_palette(int bits) {
  int n = 1 << bits;
  std::vector<uint32_t> pal(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    uint32_t v = uint32_t(i * 255 / (n - 1));
    pal[size_t(i)] = v << 16 | v << 8 | v;
  }
  return pal;
}

bool img_palette_is_grey_ramp(const std::vector<uint32_t>& pal) {
  if (pal.size() != 2 && pal.size() != 16 && pal.size() != 256) return false;
  int bits = pal.size() == 2 ? 1 : pal.size() == 16 ? 4 : 8;
  return pal == img_grey_palette(bits);
}

const ImgImage& img_bitonal_ink_is_one(const ImgImage& img, ImgImage& out) {
  bool zero_is_dark = img.palette.size() >= 2 && img_luma(img.palette[0]) < img_luma(img.palette[1]);
  if (!zero_is_dark) return img;
  out = img;
  out.palette = {0xFFFFFFu, 0x000000u};
  size_t row_bytes = (size_t(img.width) + 7) / 8;
  int tail = img.width % 8;
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* r = out.row(y);
    for (size_t i = 0; i < row_bytes; ++i) r[i] = uint8_t(~r[i]);
    if (tail) r[row_bytes - 1] &= uint8_t(0xFF << (8 - tail));
  }
  return out;
}

int32_t img_probe_memory(const uint8_t* d, size_t n) {
  if (!d || n < 4) return IMG_ERR_UNKNOWN_FORMAT;
  if (starts_with(d, n, "II*\0", 4) || starts_with(d, n, "MM\0*", 4)) return tiff_probe(d, n);
  if (starts_with(d, n, "BM", 2) && n >= 34) {
    // The 12-byte OS/2 header has no compression field; there bytes 30 to 33 are colour table.
    uint32_t compression = le32(d + 14) >= 40 ? le32(d + 30) : 0;
    return (compression == 1 || compression == 2) ? IMG_FMT_BMP_RLE : IMG_FMT_BMP;
  }
  if (starts_with(d, n, "\xFF\xD8\xFF", 3)) return IMG_FMT_JPEG;
  if (starts_with(d, n, "\x89PNG\r\n\x1A\n", 8)) return IMG_FMT_PNG;
  if (starts_with(d, n, "GIF87a", 6) || starts_with(d, n, "GIF89a", 6)) return probe_gif(d, n);
  if (looks_like_cals(d, n)) return IMG_FMT_CALS;
  if (ioca_looks_like(d, n)) return IMG_FMT_IOCA;
  if (wpg_looks_like(d, n)) return IMG_FMT_WPG;
  if (pcd_looks_like(d, n)) return IMG_FMT_PCD;
  if (n >= 128 && d[0] == 0x0A && (d[1] <= 5 && d[1] != 1) && d[2] <= 1 &&
      (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8))
    return IMG_FMT_PCX;
  if (dcx_looks_like(d, n)) return IMG_FMT_DCX;
  if (pdf_looks_like(d, n)) return IMG_FMT_PDF;
  if (eps_looks_like(d, n)) return IMG_FMT_EPS;
  if (pcl_looks_like(d, n)) return IMG_FMT_PCL;
  if (clp_looks_like(d, n)) return IMG_FMT_CLP;
  if (iff_looks_like(d, n)) return IMG_FMT_IFF;
  if (wmf_looks_like(d, n)) return IMG_FMT_WMF;
  if (sun_looks_like(d, n)) return IMG_FMT_SUN;
  if (psd_looks_like(d, n)) return IMG_FMT_PSD;
  if (msp_looks_like(d, n)) return IMG_FMT_MSP;
  if (xpm_looks_like(d, n)) return IMG_FMT_XPM;
  if (xbm_looks_like(d, n)) return IMG_FMT_XBM;
  if (xwd_looks_like(d, n)) return IMG_FMT_XWD;
  if (ico_looks_like(d, n)) return IMG_FMT_ICO;
  if (looks_like_packed_dib(d, n)) return IMG_FMT_DIB;
  // Last the formats without a magic number, each after a close look at its header.
  if (pict_looks_like(d, n)) return IMG_FMT_PICT;
  if (macpaint_looks_like(d, n)) return IMG_FMT_MACPAINT;
  if (gem_looks_like(d, n)) return IMG_FMT_GEM;
  if (cut_looks_like(d, n)) return IMG_FMT_CUT;
  if (tga_looks_like(d, n)) return (d[16] == 15 || d[16] == 16) ? IMG_FMT_TGA16 : IMG_FMT_TGA;
  ImgFaxLayout fax;
  if (fax_g3_layout(d, n, &fax)) return fax.reversed ? IMG_FMT_G3_FO : IMG_FMT_G3;
  return IMG_ERR_UNKNOWN_FORMAT;
}

int32_t img_probe_file(const char* path) {
  FileBytes file;
  int32_t rc = file.Open(path);
  return rc < 0 ? rc : img_probe_memory(file.data(), file.size());
}

int32_t img_page_count_memory(const uint8_t* d, size_t n) {
  int32_t fmt = img_probe_memory(d, n);
  if (fmt < 0) return fmt;
  if (starts_with(d, n, "II*\0", 4) || starts_with(d, n, "MM\0*", 4)) return tiff_page_count(d, n);
  if (fmt == IMG_FMT_DCX) return dcx_page_count(d, n);
  if (fmt == IMG_FMT_PDF) return pdf_page_count(d, n);
  return 1;
}

int32_t img_page_count_file(const char* path) {
  FileBytes file;
  int32_t rc = file.Open(path);
  return rc < 0 ? rc : img_page_count_memory(file.data(), file.size());
}

int32_t img_page_loss_memory(const uint8_t* d, size_t n, ImgPageLoss& loss) {
  loss = ImgPageLoss();
  const int32_t pages = img_page_count_memory(d, n);
  if (pages < 0) return pages;
  if (starts_with(d, n, "II*\0", 4) || starts_with(d, n, "MM\0*", 4)) return tiff_page_loss(d, n, loss);
  loss.pages = pages;
  return IMG_OK;
}

int32_t img_page_loss_file(const char* path, ImgPageLoss& loss) {
  loss = ImgPageLoss();
  FileBytes file;
  int32_t rc = file.Open(path);
  return rc < 0 ? rc : img_page_loss_memory(file.data(), file.size(), loss);
}

int32_t img_load_memory(const uint8_t* d, size_t n, int32_t page, ImgImage& img,
                        const ImgProgress* progress) {
  img = ImgImage();
  int32_t fmt = img_probe_memory(d, n);
  if (fmt < 0) return fmt;
  if (page < 0) return IMG_ERR_NO_PAGE;
  // A stop asked during this load ends it, and only it: the flag is this load's from here to its
  // end, and then as it was (the codecs read outside a load, a packed bitmap's, never see a stop).
  bool& stop = img_load_stop_asked();
  const bool outer_stop = stop;
  stop = false;
  bool tiff = starts_with(d, n, "II*\0", 4) || starts_with(d, n, "MM\0*", 4);
  bool paged = tiff || fmt == IMG_FMT_DCX || fmt == IMG_FMT_PDF;
  if (!paged && page != 0) return IMG_ERR_NO_PAGE;
  int32_t rc;
  int32_t pages = 1;
  ImgDataBound bound(img_data_limit(n, data_ratio_of(fmt)));
  ImgSmallFileCap cap(n);
  if (tiff) {
    pages = tiff_page_count(d, n);
    rc = pages < 0 ? pages : tiff_read(d, n, page, img, progress);
  } else if (fmt == IMG_FMT_DCX) {
    pages = dcx_page_count(d, n);
    rc = pages < 0 ? pages : dcx_read(d, n, page, img, progress);
  } else if (fmt == IMG_FMT_PDF) {
    pages = pdf_page_count(d, n);
    rc = pages < 0 ? pages : pdf_read(d, n, page, img, progress);
  } else {
    switch (fmt) {
      case IMG_FMT_BMP:
      case IMG_FMT_BMP_RLE: rc = bmp_read(d, n, false, img, progress); break;
      case IMG_FMT_DIB: rc = bmp_read(d, n, true, img, progress); break;
      case IMG_FMT_CALS: rc = cals_read(d, n, img, progress); break;
      case IMG_FMT_JPEG: rc = jpeg_read(d, n, img, progress); break;
      case IMG_FMT_PNG: rc = png_read(d, n, img, progress); break;
      case IMG_FMT_PCX: rc = pcx_read(d, n, img, progress); break;
      case IMG_FMT_GIF:
      case IMG_FMT_GIF_INTERLACED: rc = gif_read(d, n, img, progress); break;
      case IMG_FMT_TGA:
      case IMG_FMT_TGA16: rc = tga_read(d, n, img, progress); break;
      case IMG_FMT_ICO: rc = ico_read(d, n, img, progress); break;
      case IMG_FMT_XBM: rc = xbm_read(d, n, img, progress); break;
      case IMG_FMT_XPM: rc = xpm_read(d, n, img, progress); break;
      case IMG_FMT_XWD: rc = xwd_read(d, n, img, progress); break;
      case IMG_FMT_SUN: rc = sun_read(d, n, img, progress); break;
      case IMG_FMT_PSD: rc = psd_read(d, n, img, progress); break;
      case IMG_FMT_MACPAINT: rc = macpaint_read(d, n, img, progress); break;
      case IMG_FMT_MSP: rc = msp_read(d, n, img, progress); break;
      case IMG_FMT_WMF: rc = wmf_read(d, n, img, progress); break;
      case IMG_FMT_CLP: rc = clp_read(d, n, img, progress); break;
      case IMG_FMT_EPS: rc = eps_read(d, n, img, progress); break;
      case IMG_FMT_PCL: rc = pcl_read(d, n, img, progress); break;
      case IMG_FMT_IFF: rc = iff_read(d, n, img, progress); break;
      case IMG_FMT_GEM: rc = gem_read(d, n, img, progress); break;
      case IMG_FMT_PICT: rc = pict_read(d, n, img, progress); break;
      case IMG_FMT_WPG: rc = wpg_read(d, n, img, progress); break;
      case IMG_FMT_CUT: rc = cut_read(d, n, img, progress); break;
      case IMG_FMT_PCD: rc = pcd_read(d, n, img, progress); break;
      case IMG_FMT_IOCA: rc = ioca_read(d, n, img, progress); break;
      case IMG_FMT_G3:
      case IMG_FMT_G3_FO: rc = fax_read(d, n, img, progress); break;
      default: rc = IMG_ERR_UNKNOWN_FORMAT; break;
    }
  }
  if (stop) rc = IMG_ERR_STOPPED;
  stop = outer_stop;
  if (rc != IMG_OK) {
    img = ImgImage();
    return rc;
  }
  if (fmt != IMG_FMT_CALS && tiff) fmt = tiff_probe_page(d, n, page);
  img.format = fmt;
  img.page_count = pages;
  img.region = ImgRect{0, 0, img.width, img.height};
  return IMG_OK;
}

namespace {

// A Dr. Halo picture keeps its colours in a palette file of the same name with the extension
// ".PAL" beside it. Where one stands there and reads, its colours replace the grey levels; a
// missing or damaged one leaves the picture grey, as without it.
void apply_cut_palette(const char* path, ImgImage& img) {
  std::string base(path);
  const size_t name = base.find_last_of("/\\");
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && (name == std::string::npos || dot > name)) base.resize(dot);
  for (const char* ext : {".PAL", ".pal", ".Pal"}) {
    FileBytes pal;
    if (pal.Open((base + ext).c_str()) != IMG_OK) continue;
    std::vector<uint32_t> colours;
    if (cut_read_palette(pal.data(), pal.size(), colours) == IMG_OK) img.palette = std::move(colours);
    return;
  }
}

}  // namespace

int32_t img_load_file(const char* path, int32_t page, ImgImage& img, const ImgProgress* progress) {
  img = ImgImage();
  FileBytes file;
  int32_t rc = file.Open(path);
  if (rc < 0) return rc;
  rc = img_load_memory(file.data(), file.size(), page, img, progress);
  if (rc == IMG_OK && img.format == IMG_FMT_CUT) apply_cut_palette(path, img);
  return rc;
}

namespace {

// What a save writes: the image's region, cropped into *cropped when it is not the whole image.
int32_t region_to_save(const ImgImage& img, ImgImage* cropped, const ImgImage** src) {
  if (img.width <= 0 || img.height <= 0 || img.pixels.empty()) return IMG_ERR_NO_IMAGE;
  *src = &img;
  const ImgRect& r = img.region;
  if (r.w > 0 && r.h > 0 && (r.x != 0 || r.y != 0 || r.w != img.width || r.h != img.height)) {
    int32_t rc = img_crop(img, r, *cropped);
    if (rc != IMG_OK) return rc;
    *src = cropped;
  }
  return IMG_OK;
}

}  // namespace

int32_t img_save_memory(const ImgImage& img, int32_t format, std::vector<uint8_t>& out) {
  out.clear();
  const ImgImage* src = nullptr;
  ImgImage cropped;
  int32_t rc = region_to_save(img, &cropped, &src);
  if (rc != IMG_OK) return rc;
  switch (format) {
    case IMG_FMT_BMP: return bmp_write(*src, false, false, out);
    case IMG_FMT_BMP_RLE: return bmp_write(*src, true, false, out);
    case IMG_FMT_DIB: return bmp_write(*src, false, true, out);
    case IMG_FMT_TIFF:
    case IMG_FMT_TIFF_HUFFMAN:
    case IMG_FMT_TIFF_G3:
    case IMG_FMT_TIFF_G4:
    case IMG_FMT_TIFF_PACKBITS:
    case IMG_FMT_TIFF_2D:
    case IMG_FMT_TIFF_JPEG:
    case IMG_FMT_TIFF_G4_FO: return tiff_write(*src, format, out);
    case IMG_FMT_CALS: return cals_write(*src, out);
    case IMG_FMT_JPEG: return jpeg_write(*src, out);
    case IMG_FMT_PNG: return png_write(*src, out);
    case IMG_FMT_PCX: return pcx_write(*src, out);
    case IMG_FMT_DCX: return dcx_write(*src, out);
    case IMG_FMT_TGA: return tga_write(*src, false, out);
    case IMG_FMT_TGA16: return tga_write(*src, true, out);
    case IMG_FMT_ICO: return ico_write(*src, out);
    case IMG_FMT_XBM: return xbm_write(*src, out);
    case IMG_FMT_XPM: return xpm_write(*src, out);
    case IMG_FMT_XWD: return xwd_write(*src, out);
    case IMG_FMT_SUN: return sun_write(*src, out);
    case IMG_FMT_PSD: return psd_write(*src, out);
    case IMG_FMT_MACPAINT: return macpaint_write(*src, out);
    case IMG_FMT_MSP: return msp_write(*src, out);
    case IMG_FMT_WMF: return wmf_write(*src, out);
    case IMG_FMT_CLP: return clp_write(*src, out);
    case IMG_FMT_PDF: return pdf_write(*src, out);
    case IMG_FMT_EPS:
    case IMG_FMT_XEROX_EPS: return eps_write(*src, out);
    case IMG_FMT_PCL: return pcl_write(*src, out);
    case IMG_FMT_IFF: return iff_write(*src, out);
    case IMG_FMT_PICT: return pict_write(*src, out);
    case IMG_FMT_WPG: return wpg_write(*src, out);
    case IMG_FMT_G3:
    case IMG_FMT_G4:
    case IMG_FMT_G3_FO:
    case IMG_FMT_G4_FO: return fax_write(*src, format, out);
    // Formats of the lists whose layout no public document describes.
    case IMG_FMT_LDA:
    case IMG_FMT_KOFAX:
    case IMG_FMT_BROOKTROUT:
    case IMG_FMT_IMNET:
    case IMG_FMT_JEDMICS: return IMG_ERR_UNDOCUMENTED;
    case IMG_FMT_IOCA: return ioca_write(*src, out);
  }
  return IMG_ERR_CANNOT_WRITE;
}

int32_t img_can_save(int32_t format, int32_t bpp) {
  // The writers themselves answer, for an image of one pixel of that depth: the question and the
  // save cannot disagree.
  ImgImage probe;
  int32_t rc = img_create(probe, 1, 1, bpp);
  if (rc != IMG_OK) return IMG_ERR_DEPTH;
  if (bpp <= 8) probe.palette = img_grey_palette(bpp);
  std::vector<uint8_t> out;
  rc = img_save_memory(probe, format, out);
  return rc == IMG_ERR_CANNOT_WRITE || rc == IMG_ERR_DEPTH || rc == IMG_ERR_UNDOCUMENTED ? rc : IMG_OK;
}

namespace {

// Puts the bytes (or, with streamed, the file of format made from *streamed row by row) under a
// temporary name beside the target and renames it over the target in one step.
int32_t write_replacing(const char* path, const std::vector<uint8_t>& bytes, const ImgImage* streamed,
                        int32_t format, const ImgProgress* progress) {
  std::string tmp = std::string(path) + ".vvtmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return IMG_ERR_WRITE;
  // The bytes go out in pieces of four megabytes, a step of progress each: a scan's bitmap is
  // hundreds of megabytes.
  const size_t kPiece = size_t(4) << 20;
  ImgProgressSteps steps(progress, int64_t((bytes.size() + kPiece - 1) / kPiece));
  bool ok = true, stopped = false;
  if (streamed && format == IMG_FMT_BMP) {
    const int32_t rc = bmp_write_file(*streamed, f, progress);
    ok = rc == IMG_OK;
    stopped = rc == IMG_ERR_STOPPED;
  } else if (streamed) {
    ok = xbm_write_file(*streamed, f) == IMG_OK;
  } else {
    for (size_t at = 0; ok && at < bytes.size(); at += kPiece) {
      const size_t n = std::min(kPiece, bytes.size() - at);
      ok = std::fwrite(bytes.data() + at, 1, n, f) == n;
      if (ok && !steps.Advance(int64_t(at / kPiece) + 1)) ok = false, stopped = true;
    }
  }
  ok = (std::fclose(f) == 0) && ok;
  // The old file is replaced in one step, never deleted first: when the replace fails, the old
  // file is still there under its name. (The C runtime's rename does not replace a file on
  // Windows, so there the system call that does is used.)
#ifdef _WIN32
  if (ok) ok = ::MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
#else
  if (ok) ok = std::rename(tmp.c_str(), path) == 0;
#endif
  if (!ok) {
    std::remove(tmp.c_str());
    return stopped ? IMG_ERR_STOPPED : IMG_ERR_WRITE;
  }
  return IMG_OK;
}

}  // namespace

int32_t img_save_file(const ImgImage& img, const char* path, int32_t format, const ImgProgress* progress) {
  if (!path || !*path) return IMG_ERR_ARGUMENT;
  // X bitmaps are text six times the size of the packed pixels, and a plain bitmap is the size of
  // the image (the form a drawing's picture takes for the display, hundreds of megabytes for a
  // scan): both are written straight into the file rather than made whole in memory first, the
  // bitmap with its steps. The rest are made in memory. A failed save leaves nothing behind
  // either way (see write_replacing).
  const bool streamed = format == IMG_FMT_XBM || format == IMG_FMT_BMP;
  std::vector<uint8_t> bytes;
  const ImgImage* src = nullptr;
  ImgImage cropped;
  int32_t rc = streamed ? region_to_save(img, &cropped, &src) : img_save_memory(img, format, bytes);
  if (rc == IMG_OK && format == IMG_FMT_XBM && src->bpp != 1) rc = IMG_ERR_DEPTH;
  if (rc != IMG_OK) return rc;
  // The stop is this save's, as a load's is (see img_load_memory).
  bool& stop = img_load_stop_asked();
  const bool outer_stop = stop;
  stop = false;
  rc = write_replacing(path, bytes, streamed ? src : nullptr, format, progress);
  stop = outer_stop;
  return rc;
}

bool img_format_holds_pages(int32_t format) {
  switch (format) {
    case IMG_FMT_TIFF:
    case IMG_FMT_TIFF_HUFFMAN:
    case IMG_FMT_TIFF_G3:
    case IMG_FMT_TIFF_G4:
    case IMG_FMT_TIFF_PACKBITS:
    case IMG_FMT_TIFF_2D:
    case IMG_FMT_TIFF_JPEG:
    case IMG_FMT_TIFF_G4_FO:
    case IMG_FMT_DCX:
    case IMG_FMT_PDF: return true;
  }
  return false;
}

int32_t img_save_pages_memory(const ImgImage* const* pages, size_t count, int32_t format,
                              std::vector<uint8_t>& out) {
  out.clear();
  if (!pages || count == 0) return IMG_ERR_ARGUMENT;
  if (!img_format_holds_pages(format)) return IMG_ERR_CANNOT_WRITE;
  // Each page is its region, cropped where that is not the whole image.
  std::vector<ImgImage> cropped(count);
  std::vector<const ImgImage*> src(count);
  for (size_t i = 0; i < count; ++i) {
    if (!pages[i]) return IMG_ERR_ARGUMENT;
    int32_t rc = region_to_save(*pages[i], &cropped[i], &src[i]);
    if (rc != IMG_OK) return rc;
  }
  switch (format) {
    case IMG_FMT_DCX: return dcx_write_pages(src.data(), count, out);
    case IMG_FMT_PDF: return pdf_write_pages(src.data(), count, out);
    default: return tiff_write_pages(src.data(), count, format, out);
  }
}

int32_t img_save_pages_file(const ImgImage* const* pages, size_t count, const char* path,
                            int32_t format) {
  if (!path || !*path) return IMG_ERR_ARGUMENT;
  std::vector<uint8_t> bytes;
  int32_t rc = img_save_pages_memory(pages, count, format, bytes);
  return rc != IMG_OK ? rc : write_replacing(path, bytes, nullptr, format, nullptr);
}
