// Raster image frames and their pixels. See image_frame.h.
//
// Pixel coordinates put pixel (c, r) of the picture (r counted from the top) with its centre at
// (c, r); the picture covers -0.5 to width - 0.5 and -0.5 to height - 0.5, which is how clip
// boundaries of images are given.
#include "toolkit/display/image_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/list.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/display/xclip.h"

namespace {

// Where the readers put the IMAGE fields (the DXF reader fills the DWG reader's record).
struct ImageLayout {
  size_t insertion, size, display, clipping, clip_type, clip_count, definition;
};
// Class version first, the points after it.
constexpr ImageLayout kLayout{8, 80, 96, 98, 102, 104, 112};
constexpr size_t kClipBlob = 144;
constexpr uint32_t kMaxClipPoints = 100000;
// Pixels sent for one unit of work (about the cost of a segment).
constexpr uint64_t kPixelsPerUnit = 16;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

std::vector<uint8_t> g_commands;

void flush(TkDrawing* drawing) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!g_commands.empty() && cb->draw_pixels)
    cb->draw_pixels(g_commands.data(), int32_t(g_commands.size()), drawing->user_data);
  g_commands.clear();
}

template <typename T>
void put(T v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  g_commands.insert(g_commands.end(), p, p + sizeof v);
}

void put_end_record(const double device[2], double column, double row, uint32_t rgb) {
  put(device[0]);
  put(device[1]);
  put(column);
  put(row);
  put(0.0);
  g_commands.push_back(uint8_t(rgb >> 16));
  g_commands.push_back(uint8_t(rgb >> 8));
  g_commands.push_back(uint8_t(rgb));
  for (int i = 0; i < 5; ++i) g_commands.push_back(0);
}

// A picture decoded once, kept with the drawing (TkPictureCache).
struct Picture {
  TkBmpInfo info;  // height made positive
  size_t stride;   // bytes a row (image_row_bytes)
  bool bits;       // one bit a pixel, eight a byte
  bool mono;       // two colours: sent as bits, ink and paper
  TkPixels pixels;  // top row first
  // The picture halved once, twice, ...: made as a view first needs it, kept with it (owned).
  std::vector<std::unique_ptr<Picture>> halves;
  uint8_t index(int32_t c, int32_t r) const {
    const uint8_t* row = pixels.data() + size_t(r) * stride;
    return bits ? uint8_t(row[c >> 3] >> (7 - (c & 7)) & 1) : row[c];
  }
  uint32_t rgb(int32_t c, int32_t r) const {
    if (info.palette_size == 0) {
      const uint8_t* p = pixels.data() + size_t(r) * stride + 3 * size_t(c);
      return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    const uint8_t i = index(c, r);
    return i < info.palette_size ? info.palette[i] : 0;
  }
};

int luminance(uint32_t rgb) { return int(rgb >> 16 & 255) * 3 + int(rgb >> 8 & 255) * 6 + int(rgb & 255); }

// The pass's look at its user during a long step of a picture (its read, its decode, its
// halving): the poll slot, then whether the pass goes on. Outside a pass (a routine called on
// its own) there is nothing to look at.
bool pass_goes_on(void* drawing) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb || !cb->regen_busy) return true;
  if (cb->poll) cb->poll(static_cast<TkDrawing*>(drawing)->user_data);
  return regen_continue != 0;
}

// The four pairs of bits of a byte as four bits, the first pair highest: a pair's bit is set where
// either of its bits is (any) or where both are (all).
struct PairTables {
  uint8_t any[256], all[256];
  PairTables() {
    for (int b = 0; b < 256; ++b) {
      any[b] = all[b] = 0;
      for (int k = 0; k < 4; ++k) {
        const int pair = b >> (6 - 2 * k) & 3;
        if (pair != 0) any[b] = uint8_t(any[b] | 8 >> k);
        if (pair == 3) all[b] = uint8_t(all[b] | 8 >> k);
      }
    }
  }
};

// Output bytes of a halved row of a picture of a bit a pixel, eight output pixels from two bytes
// of each of its two rows (the same row twice for a last odd one): the rows are joined bytewise,
// then each pair of columns. Ink is the set bits (ink_set) or the clear ones, and an output pixel
// is ink when any of its two by two is, as the pixel-by-pixel halving makes it. Only whole
// output bytes whose sixteen pixels all lie in the picture: the rest of the row is the caller's.
void halve_bits_row(const uint8_t* a, const uint8_t* b, size_t whole_bytes, bool ink_set, uint8_t* out) {
  static const PairTables tables;
  const uint8_t* table = ink_set ? tables.any : tables.all;
  for (size_t o = 0; o < whole_bytes; ++o) {
    const uint8_t hi = uint8_t(ink_set ? a[2 * o] | b[2 * o] : a[2 * o] & b[2 * o]);
    const uint8_t lo = uint8_t(ink_set ? a[2 * o + 1] | b[2 * o + 1] : a[2 * o + 1] & b[2 * o + 1]);
    out[o] = uint8_t(table[hi] << 4 | table[lo]);
  }
}

// The layout of the picture's half: a two-colour picture's keeps a bit a pixel, any other's
// is of 24 bits.
TkBmpInfo half_info(const Picture& from) {
  TkBmpInfo info = from.info;
  info.width = (from.info.width + 1) / 2;
  info.height = (from.info.height + 1) / 2;
  if (from.mono) {
    info.bit_count = 1;
  } else {
    info.bit_count = 24;
    info.palette_size = 0;
  }
  return info;
}

int64_t half_bytes(const Picture& from) {
  const TkBmpInfo info = half_info(from);
  return int64_t(image_row_bytes(info)) * info.height;
}

// The picture at half its width and height (odd sizes rounded up), each pixel standing for the
// two by two under it, as the raster viewer reduces a picture: a two-colour picture's pixel is ink
// (its darker colour) when any pixel under it is, and keeps a bit a pixel; any other picture's is
// the average colour under it. Null when memory ran out, or when the user stopped the pass.
std::unique_ptr<Picture> halve(TkDrawing* drawing, const Picture& from) {
  std::unique_ptr<Picture> to(new (std::nothrow) Picture);
  if (!to) return nullptr;
  const int32_t w = from.info.width, h = from.info.height;
  to->info = half_info(from);
  const int32_t hw = to->info.width, hh = to->info.height;
  to->mono = from.mono;
  to->bits = from.mono;
  to->stride = image_row_bytes(to->info);
  try {
    to->pixels.resize(to->stride * size_t(hh));  // zero from the allocator (TkPixels)
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const uint8_t ink = from.mono && luminance(from.info.palette[1]) < luminance(from.info.palette[0]) ? 1 : 0;
  // A picture of a bit a pixel is halved a byte at a time but for the last pixels of a row.
  const bool bytewise = from.mono && from.bits;
  const int32_t whole = bytewise ? w / 16 : 0;
  // A scan of 40,000 pixels square takes seconds: the pass looks at its user as it goes, about
  // every million pixels, and a stop ends the halving (nothing of it is kept).
  const int64_t kPollPixels = int64_t(1) << 20;
  int64_t since_poll = 0;
  for (int32_t r = 0; r < hh; ++r) {
    since_poll += int64_t(hw) * 4;
    if (since_poll >= kPollPixels) {
      since_poll = 0;
      if (!pass_goes_on(drawing)) return nullptr;
    }
    uint8_t* out = to->pixels.data() + size_t(r) * to->stride;
    if (bytewise) {
      const uint8_t* a = from.pixels.data() + size_t(2 * r) * from.stride;
      const uint8_t* b = 2 * r + 1 < h ? a + from.stride : a;
      halve_bits_row(a, b, size_t(whole), ink == 1, out);
    }
    for (int32_t c = 8 * whole; c < hw; ++c) {
      int32_t n = 0, sum[3] = {0, 0, 0};
      bool inked = false;
      for (int32_t y = 2 * r; y < std::min(2 * r + 2, h); ++y)
        for (int32_t x = 2 * c; x < std::min(2 * c + 2, w); ++x) {
          if (from.mono) {
            inked = inked || (from.index(x, y) & 1) == ink;
            continue;
          }
          const uint32_t rgb = from.rgb(x, y);
          sum[0] += int32_t(rgb >> 16 & 255);
          sum[1] += int32_t(rgb >> 8 & 255);
          sum[2] += int32_t(rgb & 255);
          ++n;
        }
      if (from.mono) {
        if ((inked ? ink : 1 - ink) == 1) out[c >> 3] = uint8_t(out[c >> 3] | 0x80 >> (c & 7));
      } else {
        for (int k = 0; k < 3; ++k) out[3 * c + k] = uint8_t((sum[k] + n / 2) / n);
      }
    }
  }
  return to;
}

void to_device(const double world[3], const double m[16], double out[2]) {
  double p[4] = {world[0], world[1], world[2], 1.0};
  tk_matrix_transform_point4(p, m, p);
  out[0] = p[0];
  out[1] = p[1];
}

// The pixel columns of row r inside the clip outline (pixel coordinates): intervals of x.
void clip_intervals(const std::vector<double>& outline, double y, double x_min, double x_max,
                    std::vector<double>* out) {
  out->clear();
  if (outline.empty()) {
    out->push_back(x_min);
    out->push_back(x_max);
    return;
  }
  std::vector<double> xs;
  const size_t n = outline.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const double* a = &outline[2 * i];
    const double* b = &outline[2 * ((i + 1) % n)];
    if ((a[1] <= y) != (b[1] <= y)) xs.push_back(a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
  }
  std::sort(xs.begin(), xs.end());
  for (size_t i = 0; i + 1 < xs.size(); i += 2) {
    const double lo = std::max(xs[i], x_min), hi = std::min(xs[i + 1], x_max);
    if (lo < hi) {
      out->push_back(lo);
      out->push_back(hi);
    }
  }
}

// One visible piece a-b (device) of the row's part p0-p1 (pixel coordinates, device d0-d1): the
// whole pixels it covers, by the ratio of lengths along the row, as spans.
void draw_piece(TkDrawing* drawing, const Picture& pic, const TkImageInfo& image, int32_t row,
                const double p0[2], const double p1[2], const double d0[2], const double d1[2],
                const double a[2], const double b[2], const double m[16]) {
  const int32_t w = pic.info.width;
  const double len = std::hypot(d1[0] - d0[0], d1[1] - d0[1]);
  double t0 = 0, t1 = 1;
  if (len > 0) {
    t0 = std::hypot(a[0] - d0[0], a[1] - d0[1]) / len;
    t1 = std::hypot(b[0] - d0[0], b[1] - d0[1]) / len;
    if (t0 > t1) std::swap(t0, t1);
  }
  const double x0 = p0[0] + t0 * (p1[0] - p0[0]), x1 = p0[0] + t1 * (p1[0] - p0[0]);
  int32_t first = int32_t(std::ceil(x0)), last = int32_t(std::floor(x1));
  first = std::max(first, 0);
  last = std::min(last, w - 1);
  // Long rows go out in pieces, so that no span alone outgrows the buffer. Every pixel sent is
  // work for the pass: a picture of a hundred million pixels, seen through many viewports, is
  // ended by the pass's bound and its poll like any other drawing.
  for (int32_t start = first; start <= last && regen_continue; start += 4096) {
    const int32_t end = std::min(last, start + 4095);
    const int32_t count = end - start + 1;
    regen_count_work(drawing, 1 + uint64_t(count) / kPixelsPerUnit);
    double e0[2] = {start - 0.5, double(row)}, e1[2] = {end + 0.5, double(row)};
    double we0[3], we1[3], de0[2], de1[2];
    image_pixel_to_world(e0, image, we0);
    image_pixel_to_world(e1, image, we1);
    to_device(we0, m, de0);
    to_device(we1, m, de1);
    put(TK_PIXELS_SPAN);
    put_end_record(de0, start, row, pic.rgb(start, row));
    put_end_record(de1, end, row, pic.rgb(end, row));
    put(count);
    put((de1[0] - de0[0]) / count);
    put((de1[1] - de0[1]) / count);
    if (pic.mono && pic.bits && (start & 7) == 0) {
      // The picture's own bits, whole bytes from the row.
      const uint8_t* from = pic.pixels.data() + size_t(row) * pic.stride + size_t(start >> 3);
      g_commands.insert(g_commands.end(), from, from + (count + 7) / 8);
    } else if (pic.mono) {
      uint8_t byte = 0;
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t bit = pic.index(start + i, row) & 1;
        byte = uint8_t(byte | bit << (7 - (i & 7)));
        if ((i & 7) == 7 || i == count - 1) {
          g_commands.push_back(byte);
          byte = 0;
        }
      }
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = pic.rgb(start + i, row);
        g_commands.push_back(uint8_t(c >> 16));
        g_commands.push_back(uint8_t(c >> 8));
        g_commands.push_back(uint8_t(c));
      }
    }
    if (int32_t(g_commands.size()) > TK_PIXELS_FLUSH) flush(drawing);
  }
}

// One row's visible pieces through viewport v: spans of whole pixels. The row is cut to the
// image's own clip outline in pixel space, then on the device to the viewport and every
// boundary pushed around the image (a clipped insertion, a polygonal viewport, a proxy's clip).
void draw_row(TkDrawing* drawing, const Picture& pic, const TkImageInfo& image, int32_t row,
              const std::vector<double>& outline, const double m[16], int v) {
  static std::vector<double> pieces, visible;
  const int32_t w = pic.info.width;
  clip_intervals(outline, row, -0.5, w - 0.5, &pieces);
  for (size_t k = 0; k + 1 < pieces.size(); k += 2) {
    double p0[2] = {pieces[k], double(row)}, p1[2] = {pieces[k + 1], double(row)};
    double w0[3], w1[3], d0[2], d1[2];
    image_pixel_to_world(p0, image, w0);
    image_pixel_to_world(p1, image, w1);
    to_device(w0, m, d0);
    to_device(w1, m, d1);
    const int32_t n = regen_clip_segment(d0, d1, v, &visible);
    for (int32_t q = 0; q < n; ++q) {
      const double* a = &visible[4 * size_t(q)];
      const double* b = a + 2;
      draw_piece(drawing, pic, image, row, p0, p1, d0, d1, a, b, m);
    }
  }
}

// The clip outline in pixel coordinates, or empty when the image is not clipped.
std::vector<double> clip_outline(const TkImageInfo& image) {
  std::vector<double> out;
  if (!image.clipping || !(image.display & 4) || !image.clip || image.clip_count < 2 ||
      image.clip_count > kMaxClipPoints)
    return out;
  TkBlob* in = blob_open_read(image.clip);
  if (!in) return out;
  std::vector<double> points;
  for (uint32_t i = 0; i < image.clip_count; ++i) {
    double p[2];
    if (!blob_read(in, p, sizeof p)) break;
    points.push_back(p[0]);
    points.push_back(p[1]);
  }
  blob_close(in);
  if (image.clip_type == 1 && points.size() >= 4) {
    const double x1 = points[0], y1 = points[1], x2 = points[2], y2 = points[3];
    out = {x1, y1, x2, y1, x2, y2, x1, y2};
  } else if (points.size() >= 6) {
    out = points;
  }
  return out;
}

}  // namespace

struct TkPictureCache {
  struct Entry {
    TkHandle definition;
    Picture* picture;  // owned; null when there is none to draw, or when it was let go for room
    uint32_t pass;     // the last pass that needed it (tk_regen.passes)
    int16_t why;       // a TkPictureLeftOut when there is no picture; 0 held, or let go for room
    int64_t bytes;     // of its pixels and halves; for one left out over the budget or let go,
                       // those its pixels need
  };
  std::vector<Entry> entries;
  // The application's own pictures (slot 19), by definition: its handles, never freed here.
  struct Handle {
    TkHandle definition;
    void* picture;
  };
  std::vector<Handle> handles;
  int64_t bytes = 0;  // held by the decoded pictures
  // The pictures left out, each once, in the order passes first needed them.
  std::vector<TkPictureNote> left_out;
};

namespace {

// The largest picture file read: one larger holds more than a picture the display keeps.
constexpr int32_t kMaxPictureFile = 256 << 20;

TkPictureCache* picture_cache(TkDrawing* drawing) {
  if (!drawing->pictures) {
    drawing->pictures = new (std::nothrow) TkPictureCache;
    drawing->pictures_free = image_free_pictures;
  }
  return drawing->pictures;
}

// What room for a picture may be taken from. A half only saves time, so it gives way to any
// picture a view shows; and a picture held for the passes before this one may still be shown by
// this pass further on, so a half takes no picture that this pass or the one before it needed:
// otherwise a half made for a picture early in a pass pushes out one the same pass draws later,
// which is then read again, or left out though the pictures shown fit the budget together.
enum class Room {
  kForHalf,     // free room, and the pictures neither this pass nor the one before it needed
  kForPicture,  // those, the halves of every picture held, then what this pass has not needed
                // yet (those needed longest ago first)
};

// A picture no pass needed since the one before this one.
bool stale(const TkPictureCache::Entry& e) {
  return e.pass != tk_regen.passes && e.pass + 1 != tk_regen.passes;
}

int64_t halves_bytes(const Picture& pic) {
  int64_t n = 0;
  for (const std::unique_ptr<Picture>& h : pic.halves) n += int64_t(h->pixels.size());
  return n;
}

// The bytes that room of the kind may be made from.
int64_t bytes_to_spare(const TkPictureCache& cache, Room room) {
  int64_t n = 0;
  for (const TkPictureCache::Entry& e : cache.entries) {
    if (!e.picture) continue;
    if (room == Room::kForHalf ? stale(e) : e.pass != tk_regen.passes)
      n += e.bytes;
    else if (room == Room::kForPicture)
      n += halves_bytes(*e.picture);
  }
  return n;
}

// Lets go the oldest held picture that `may_go` allows; false when there is none.
template <typename MayGo>
bool let_oldest_go(TkPictureCache* cache, MayGo may_go) {
  auto oldest = cache->entries.end();
  for (auto e = cache->entries.begin(); e != cache->entries.end(); ++e)
    if (e->picture && may_go(*e) && (oldest == cache->entries.end() || e->pass < oldest->pass)) oldest = e;
  if (oldest == cache->entries.end()) return false;
  cache->bytes -= oldest->bytes;
  oldest->bytes -= halves_bytes(*oldest->picture);
  delete oldest->picture;
  oldest->picture = nullptr;
  return true;
}

// Makes room for `needed` bytes within the drawing's budget from what the kind of room allows; a
// picture let go is read again at its next need, a half made again. False when that does not
// free enough (nothing is let go then). Room for a picture is made before the pass draws it, so
// that no half let go is one the pass is drawing from.
bool make_room(TkPictureCache* cache, int64_t needed, Room room) {
  const auto fits = [&] { return cache->bytes + needed <= TK_IMAGE_BUDGET; };
  if (fits()) return true;
  if (cache->bytes - bytes_to_spare(*cache, room) + needed > TK_IMAGE_BUDGET) return false;
  const auto unneeded = [](const TkPictureCache::Entry& e) { return stale(e); };
  while (!fits() && let_oldest_go(cache, unneeded)) continue;
  if (room == Room::kForHalf) return fits();
  // The halves of the pictures held, before any picture held: the last picture read, first.
  for (auto e = cache->entries.rbegin(); e != cache->entries.rend() && !fits(); ++e) {
    if (!e->picture) continue;
    const int64_t freed = halves_bytes(*e->picture);
    e->picture->halves.clear();
    e->bytes -= freed;
    cache->bytes -= freed;
  }
  const auto not_yet_needed = [](const TkPictureCache::Entry& e) { return e.pass != tk_regen.passes; };
  while (!fits() && let_oldest_go(cache, not_yet_needed)) continue;
  return fits();
}

void note_left_out(TkPictureCache* cache, const TkHandle& definition, int16_t why) {
  for (const TkPictureNote& n : cache->left_out)
    if (std::memcmp(&n.definition, &definition, sizeof definition) == 0) return;
  cache->left_out.push_back({definition, why});
}

// The application's picture file for a definition, decoded: asked for and decoded at the first
// pass that draws the image, and kept for the passes after it while the drawing's budget holds
// it; the file's bytes go once decoded. A picture no view shows is never read.
Picture* cached_picture(TkDrawing* drawing, const TkImageInfo& image, const TkImageDefData& def) {
  TkPictureCache* cache = picture_cache(drawing);
  if (!cache) return nullptr;
  for (auto e = cache->entries.begin(); e != cache->entries.end(); ++e) {
    if (std::memcmp(&e->definition, &image.definition, sizeof e->definition) != 0) continue;
    // One let go for room, or left out for the budget by an earlier pass, is read again once
    // the pictures shown leave it room. Else it is left out unread, its size known: a picture
    // that cannot be held is not read only to be let go (nor lets go one this pass has drawn).
    const bool let_go = !e->picture && e->why == 0;
    if (let_go || (e->why == TK_PICTURE_OVER_BUDGET && e->pass != tk_regen.passes)) {
      if (cache->bytes - bytes_to_spare(*cache, Room::kForPicture) + e->bytes <= TK_IMAGE_BUDGET) {
        cache->entries.erase(e);
        break;
      }
      if (let_go) {
        e->why = TK_PICTURE_OVER_BUDGET;
        note_left_out(cache, e->definition, e->why);
      }
    }
    e->pass = tk_regen.passes;
    return e->picture;
  }
  TkBlob* blob = nullptr;
  tk_display_callbacks->draw_image(&def, &blob, drawing->user_data);
  // The user stopped the pass while the application read the picture: nothing is known of it yet,
  // and the next pass that shows it asks for it again.
  if (!blob && regen_continue == 0) return nullptr;
  Picture* pic = nullptr;
  int16_t why = TK_PICTURE_NOT_GIVEN;
  int64_t size = 0;
  if (blob && blob_length(blob) > kMaxPictureFile) {
    why = TK_PICTURE_TOO_LARGE;
  } else if (blob) {
    why = TK_PICTURE_UNREADABLE;
    pic = new (std::nothrow) Picture;
    if (pic) {
      // The file's bytes go as they are decoded (a scan's bitmap is hundreds of megabytes, never
      // held twice), and what is left of them goes after.
      bool ok = false;
      try {
        ok = image_decode_blob(blob, &pic->info, &pic->pixels, pass_goes_on, drawing);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      blob_free(blob);
      blob = nullptr;
      // Too large for the program: told as such, not as damaged.
      const int64_t rows = std::abs(int64_t(pic->info.height));
      const int64_t row_bytes = pic->info.status == 0 && pic->info.width > 0 ? int64_t(image_row_bytes(pic->info)) : 0;
      const bool too_large = row_bytes > 0 && rows > TK_IMAGE_MAX_BYTES / row_bytes;
      if (too_large) why = TK_PICTURE_TOO_LARGE;
      pic->info.height = std::abs(pic->info.height);
      pic->stride = ok ? image_row_bytes(pic->info) : 0;
      pic->bits = pic->info.bit_count == 1;
      pic->mono = pic->info.palette_size == 2;
      size = int64_t(pic->pixels.size());
      // Past the drawing's budget, with the pictures this pass shows, a picture is not kept:
      // its frame shows where it stands.
      if (ok && !make_room(cache, size, Room::kForPicture)) why = TK_PICTURE_OVER_BUDGET;
      if (!ok || why == TK_PICTURE_OVER_BUDGET) {
        delete pic;
        pic = nullptr;
      } else {
        why = 0;
        cache->bytes += size;
      }
    }
  }
  blob_free(blob);
  // Stopped during its read or decode: as a stop during the application's read, nothing is kept
  // or noted.
  if (!pic && regen_continue == 0) return nullptr;
  if (why) note_left_out(cache, image.definition, why);
  cache->entries.push_back({image.definition, pic, tk_regen.passes, why, size});
  return pic;
}

// The picture halved `times` times, each half made when a view first needs it and kept; fewer
// times (*done) when memory or the drawing's budget holds no more.
const Picture* halved(TkDrawing* drawing, Picture* pic, int times, int* done) {
  const Picture* p = pic;
  *done = 0;
  for (int i = 0; i < times; ++i) {
    if (size_t(i) >= pic->halves.size()) {
      // The room first: a half the budget cannot hold is not made (a scan's takes seconds).
      TkPictureCache* cache = drawing->pictures;
      if (!cache || !make_room(cache, half_bytes(*p), Room::kForHalf)) break;
      std::unique_ptr<Picture> half = halve(drawing, *p);
      if (!half) break;
      const int64_t size = int64_t(half->pixels.size());
      cache->bytes += size;
      for (TkPictureCache::Entry& e : cache->entries)
        if (e.picture == pic) e.bytes += size;
      pic->halves.push_back(std::move(half));
    }
    p = pic->halves[size_t(i)].get();
    *done = i + 1;
  }
  return p;
}

// How often the picture may be halved at the view of matrix m: while its pixels stay within one
// device unit, so that what the device shows of it is all still there. *size: a pixel's size
// on the device.
int halvings(const TkImageInfo& image, const double m[16], double* size) {
  double wu[3], wv[3], o[2], a[2], b[2];
  for (int i = 0; i < 3; ++i) {
    wu[i] = image.insertion[i] + image.u[i];
    wv[i] = image.insertion[i] + image.v[i];
  }
  to_device(image.insertion, m, o);
  to_device(wu, m, a);
  to_device(wv, m, b);
  *size = std::max(std::hypot(a[0] - o[0], a[1] - o[1]), std::hypot(b[0] - o[0], b[1] - o[1])) *
          vec_unit_size;
  int times = 0;
  if (!std::isfinite(*size) || !(*size > 0)) return 0;
  while (times < 16 && *size * double(2 << times) <= 1.0) ++times;
  return times;
}

// The image and its clip outline (pixel coordinates) for its picture halved into pixels of k x k:
// the halved picture's top row stays at the picture's top, and a last row or column that stands
// for fewer pixels reaches past the picture by less than a device unit.
void place_halved(const TkImageInfo& image, const std::vector<double>& outline, int32_t k,
                  const Picture& half, TkImageInfo* placed, std::vector<double>* placed_outline) {
  *placed = image;
  placed->size[0] = half.info.width;
  placed->size[1] = half.info.height;
  for (int i = 0; i < 3; ++i) {
    placed->u[i] = k * image.u[i];
    placed->v[i] = k * image.v[i];
    placed->insertion[i] = image.insertion[i] + (image.size[1] - double(half.info.height) * k) * image.v[i];
  }
  placed_outline->resize(outline.size());
  for (size_t i = 0; i < outline.size(); ++i) (*placed_outline)[i] = (outline[i] + 0.5) / k - 0.5;
}

// The application's own picture of a definition, asked for once in the drawing's life (slot 19).
void* cached_app_picture(TkDrawing* drawing, const TkImageInfo& image, const TkImageDefData& def) {
  TkPictureCache* cache = picture_cache(drawing);
  if (!cache) return nullptr;
  for (const TkPictureCache::Handle& e : cache->handles)
    if (std::memcmp(&e.definition, &image.definition, sizeof e.definition) == 0) return e.picture;
  void* picture = nullptr;
  tk_display_callbacks->load_picture(&def, &picture, drawing->user_data);
  cache->handles.push_back({image.definition, picture});
  return picture;
}

// Four corners through viewport v: device points (each coordinate + 0.5 for an image) without
// repeats, the extents widened as a fill's; the clipped outline into out. 0 nothing to draw, 1 a
// segment was drawn instead, 2 an outline of some area is in out.
int place_outline(TkDrawing* drawing, const double corners[4][3], const double m[16], int v,
                  bool image, double device[8], std::vector<int32_t>* out, int32_t* out_count) {
  double pts[8];
  for (int i = 0; i < 4; ++i) {
    double p[2];
    to_device(corners[i], m, p);
    pts[2 * i] = p[0] + (image ? 0.5 : 0.0);
    pts[2 * i + 1] = p[1] + (image ? 0.5 : 0.0);
  }
  for (double d : pts)
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return 0;
  std::memcpy(device, pts, sizeof pts);
  const int32_t n = polygon_drop_duplicates(pts, 4);
  if (v == 0 && tk_regen.host && !tk_regen.host->extents_drawn)
    for (int32_t i = 0; i < n; ++i) regen_widen_extents(pts[2 * i], pts[2 * i + 1]);
  if (n < 2) return 0;
  if (n == 2) {
    regen_output_segment(drawing, pts[0], pts[1], pts[2], pts[3], v);
    return 1;
  }
  const double* r = tk_regen.state->viewports[v].rect;
  const double window[4] = {std::fmin(r[0], r[2]), std::fmin(r[1], r[3]),
                            std::fmax(r[0], r[2]) - 0.5, std::fmax(r[1], r[3]) - 0.5};
  out->resize(2 * (size_t(n) * 2 + 8));
  if (!clip_polygon_to_window(n, pts, window, out_count, out->data())) return 0;
  if (v != 0 && tk_regen.host && !tk_regen.host->extents_drawn)
    for (int32_t i = 0; i < *out_count; ++i)
      regen_widen_extents((*out)[2 * size_t(i)], (*out)[2 * size_t(i) + 1]);
  // An outline of one column or one row of device points covers nothing.
  int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
  for (int32_t i = 0; i < *out_count; ++i)
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], (*out)[2 * size_t(i) + size_t(k)]);
      hi[k] = std::max(hi[k], (*out)[2 * size_t(i) + size_t(k)]);
    }
  return hi[0] > lo[0] && hi[1] > lo[1] ? 2 : 0;
}

}  // namespace

void image_free_pictures(TkPictureCache* cache) {
  if (!cache) return;
  for (TkPictureCache::Entry& e : cache->entries) delete e.picture;
  delete cache;
}

std::vector<TkPictureNote> image_pictures_left_out(const TkDrawing* drawing) {
  return drawing && drawing->pictures ? drawing->pictures->left_out : std::vector<TkPictureNote>();
}

int64_t image_pictures_bytes(const TkDrawing* drawing) {
  return drawing && drawing->pictures ? drawing->pictures->bytes : 0;
}

bool image_unpack(const TkDrawing* drawing, const TkEntityData* data, TkImageInfo* out) {
  std::memset(out, 0, sizeof *out);
  (void)drawing;
  const ImageLayout& l = kLayout;
  for (int i = 0; i < 3; ++i) {
    out->insertion[i] = tk_data_get<double>(data, l.insertion + 8 * size_t(i));
    out->u[i] = tk_data_get<double>(data, l.insertion + 24 + 8 * size_t(i));
    out->v[i] = tk_data_get<double>(data, l.insertion + 48 + 8 * size_t(i));
  }
  out->size[0] = tk_data_get<double>(data, l.size);
  out->size[1] = tk_data_get<double>(data, l.size + 8);
  out->display = tk_data_get<int16_t>(data, l.display);
  out->clipping = tk_data_get<uint8_t>(data, l.clipping);
  out->clip_type = tk_data_get<int16_t>(data, l.clip_type);
  out->clip_count = tk_data_get<uint32_t>(data, l.clip_count);
  out->clip = tk_data_blob(data, kClipBlob);
  out->definition = tk_data_get<TkHandle>(data, l.definition);
  for (double v : {out->size[0], out->size[1]})
    if (!std::isfinite(v)) return false;
  return true;
}

void image_read_bmp_header(const std::vector<uint8_t>& b, TkBmpInfo* info) {
  std::memset(info, 0, sizeof *info);
  if (b.size() < 26) {
    info->status = 1;
    return;
  }
  const uint16_t magic = le16(b, 0);
  if (magic != 0x4D42) {
    const char* other[] = {"BA", "CI", "CP", "IC", "PT"};
    info->status = 1;
    for (const char* o : other)
      if (b[0] == uint8_t(o[0]) && b[1] == uint8_t(o[1])) info->status = 2;
    return;
  }
  info->file_size = le32(b, 2);
  info->data_offset = le32(b, 10);
  info->header_size = le32(b, 14);
  const uint32_t hs = info->header_size;
  if (hs < 12 || hs > 64 || 14 + size_t(hs) > b.size()) {
    info->status = 1;
    return;
  }
  size_t palette_at = 14 + hs;
  int entry = 4;
  if (hs == 12) {
    info->width = int16_t(le16(b, 18));
    info->height = int16_t(le16(b, 20));
    info->planes = le16(b, 22);
    info->bit_count = le16(b, 24);
    info->image_size =
        uint32_t((int64_t(info->bit_count) * info->planes * std::max(info->width, 0) + 31) / 32 *
                 std::max(info->height, 0) * 4);
    entry = 3;
  } else {
    if (hs < 16) {
      info->status = 1;
      return;
    }
    info->width = int32_t(le32(b, 18));
    info->height = int32_t(le32(b, 22));
    info->planes = hs >= 16 ? le16(b, 26) : 1;
    info->bit_count = hs >= 16 ? le16(b, 28) : 0;
    if (hs >= 24) info->compression = le32(b, 30);
    if (hs >= 28) info->image_size = le32(b, 34);
  }
  // The palette fills the room between the header and the pixels.
  int64_t entries = info->data_offset > palette_at
                        ? (int64_t(info->data_offset) - int64_t(palette_at)) / entry
                        : 0;
  if (info->bit_count <= 8)
    entries = std::min<int64_t>(entries, int64_t(1) << info->bit_count);
  else
    entries = 0;
  entries = std::min<int64_t>(entries, 256);
  for (int64_t i = 0; i < entries; ++i) {
    const size_t at = palette_at + size_t(i) * size_t(entry);
    if (at + 3 > b.size()) break;
    info->palette[i] = uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
    info->palette_size = int32_t(i + 1);
  }
}

size_t image_row_bytes(const TkBmpInfo& info) {
  const size_t w = size_t(std::max(info.width, 0));
  if (info.bit_count == 1) return (w + 7) / 8;
  return info.bit_count <= 8 ? w : 3 * w;
}

namespace {

// Whether the picture the header describes is one drawn, with `avail` bytes of data after the
// data offset: nothing of the picture's size is allocated before this holds.
bool decodable(const TkBmpInfo& info, int64_t avail) {
  // Status 1 and 2 pictures are never drawn, whatever their sizes say.
  if (info.status != 0) return false;
  const int64_t w = info.width, h = std::abs(int64_t(info.height));
  if (w <= 0 || h <= 0) return false;
  const size_t row_bytes = image_row_bytes(info);
  // Divided, not multiplied: a width and a height of 2^31 each would overflow the product.
  if (h > TK_IMAGE_MAX_BYTES / int64_t(row_bytes)) return false;
  const int bits = info.bit_count;
  if (avail <= 0) return false;
  // The depths drawn; any other (0 bits a pixel takes no data at all) is refused before the
  // picture's size is allocated.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (bits <= 8 && info.palette_size == 0) return false;
  // Stored rows are rounded up to whole 4-byte groups, at every depth. Run-length rows may leave
  // any part out (end-of-line, delta and end codes), so there the data only bounds the picture
  // loosely: a byte of runs paints at most 127 pixels, and 256 times that covers every drawing's
  // picture while keeping a few hundred bytes from stating 64 million pixels, whose mere clearing
  // took seconds.
  const int64_t stride = (w * bits + 31) / 32 * 4;
  if (info.compression == 0 && stride * h > avail) return false;
  if ((info.compression == 1 || info.compression == 2) && w * h > avail * 127 * 256) return false;
  if (info.compression == 1 && bits != 8) return false;
  if (info.compression == 2 && bits != 4) return false;
  return info.compression <= 2;
}

// The rows of a plain (uncompressed) picture into its pixels, pixels already of its size: each
// stored row, in the file's order, from stored(y) (null: the data ended), with a look between
// bands of about four megabytes.
template <typename StoredRow>
bool decode_plain(const TkBmpInfo& info, TkPixels* pixels, StoredRow stored, TkDecodeLook look,
                  void* context) {
  const int64_t w = info.width, h = std::abs(int64_t(info.height));
  const bool bottom_up = info.height > 0;
  const int bits = info.bit_count;
  const size_t row_bytes = image_row_bytes(info);
  const int64_t band = std::max<int64_t>(1, (int64_t(4) << 20) / int64_t(row_bytes));
  for (int64_t y = 0; y < h; ++y) {
    if (look && y % band == band - 1 && !look(context)) return false;
    const uint8_t* row = stored(y);
    if (!row) return false;
    uint8_t* out = pixels->data() + size_t(bottom_up ? h - 1 - y : y) * row_bytes;
    if (bits == 1) {
      std::memcpy(out, row, row_bytes);
      continue;
    }
    for (int64_t x = 0; x < w; ++x) {
      switch (bits) {
        case 4:
          out[x] = uint8_t(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
          break;
        case 8:
          out[x] = row[x];
          break;
        case 24:
          out[3 * x] = row[3 * x + 2];
          out[3 * x + 1] = row[3 * x + 1];
          out[3 * x + 2] = row[3 * x];
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

bool image_decode(const std::vector<uint8_t>& b, const TkBmpInfo& info,
                  TkPixels* pixels, TkDecodeLook look, void* context) {
  pixels->clear();
  const int64_t avail = info.data_offset < b.size() ? int64_t(b.size() - info.data_offset) : 0;
  if (!decodable(info, avail)) return false;
  const int64_t w = info.width, h = std::abs(int64_t(info.height));
  const uint8_t* data = b.data() + info.data_offset;
  TkPixels().swap(*pixels);
  pixels->resize(image_row_bytes(info) * size_t(h));  // zero from the allocator (TkPixels)
  if (info.compression == 0) {
    const int64_t stride = (w * info.bit_count + 31) / 32 * 4;
    return decode_plain(info, pixels, [&](int64_t y) { return data + size_t(y * stride); }, look, context);
  }
  // RLE8 and RLE4: every write stays within width x height; what the stream leaves out is 0.
  const bool bottom_up = info.height > 0;
  auto row_of = [&](int64_t stored) { return bottom_up ? h - 1 - stored : stored; };
  const bool four = info.compression == 2;
  int64_t x = 0, y = 0;
  size_t at = 0;
  const size_t n_data = size_t(avail);
  auto set = [&](uint8_t v) {
    if (x < w && y < h) (*pixels)[size_t(row_of(y) * w + x)] = v;
    ++x;
  };
  while (at + 1 < n_data && y < h) {
    const uint8_t n = data[at], v = data[at + 1];
    at += 2;
    if (n > 0) {
      for (int i = 0; i < n; ++i) set(four ? uint8_t((i & 1) ? v & 15 : v >> 4) : v);
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (at + 1 >= n_data) break;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {
      const size_t bytes = four ? size_t((v + 3) / 4 * 2) : size_t((v + 1) / 2 * 2);
      if (at + bytes > n_data) break;
      for (int i = 0; i < v; ++i) {
        const uint8_t byte = data[at + (four ? size_t(i / 2) : size_t(i))];
        set(four ? uint8_t((i & 1) ? byte & 15 : byte >> 4) : byte);
      }
      at += bytes;
    }
  }
  return true;
}

bool image_decode_blob(TkBlob* picture, TkBmpInfo* info, TkPixels* pixels, TkDecodeLook look,
                       void* context) {
  std::memset(info, 0, sizeof *info);
  info->status = 1;
  pixels->clear();
  const int32_t length = picture ? blob_length(picture) : 0;
  if (length <= 0) return false;
  TkBlob* in = blob_open_read(picture);
  if (!in) return false;
  struct Closer {
    TkBlob* in;
    ~Closer() { blob_close(in); }
  } closer{in};
  // The head of a bitmap file and its palette: a plain picture's rows follow them, and go from the
  // blob into the pixels a row at a time. Any other layout (run-length rows, a header or gap the
  // head does not hold) is read whole first, as image_decode takes it.
  constexpr uint32_t kHeadMax = 14 + 64 + 256 * 4;
  std::vector<uint8_t> head(size_t(std::min<int32_t>(length, 26)));
  if (!blob_read_releasing(in, head.data(), head.size())) return false;
  const uint32_t offset = head.size() >= 26 && le16(head, 0) == 0x4D42 ? le32(head, 10) : 0;
  const uint32_t header_size = offset ? le32(head, 14) : 0;
  bool plain = offset >= 26 && offset <= kHeadMax && offset <= uint32_t(length) && 14 + uint64_t(header_size) <= offset;
  if (plain) {
    head.resize(offset);
    if (!blob_read_releasing(in, head.data() + 26, head.size() - 26)) return false;
    image_read_bmp_header(head, info);
    plain = info->compression == 0;
  }
  if (!plain) {
    // The rest in pieces of four megabytes, with the look between them.
    const size_t kPiece = size_t(4) << 20;
    const size_t had = head.size();
    head.resize(size_t(length));
    for (size_t at = had; at < head.size(); at += kPiece) {
      if (!blob_read_releasing(in, head.data() + at, std::min(kPiece, head.size() - at))) return false;
      if (look && !look(context)) return false;
    }
    image_read_bmp_header(head, info);
    return image_decode(head, *info, pixels, look, context);
  }
  if (!decodable(*info, int64_t(length) - int64_t(offset))) return false;
  const int64_t w = info->width, h = std::abs(int64_t(info->height));
  const size_t stride = size_t((w * info->bit_count + 31) / 32 * 4);
  // Zero from the allocator, not written (TkPixels): the pixels take memory as their rows come,
  // while the blob gives its own back.
  TkPixels().swap(*pixels);
  pixels->resize(image_row_bytes(*info) * size_t(h));
  std::vector<uint8_t> row(stride);
  return decode_plain(*info, pixels,
                      [&](int64_t) { return blob_read_releasing(in, row.data(), stride) ? row.data() : nullptr; },
                      look, context);
}

void image_pixel_to_world(double point[2], const TkImageInfo& image, double out[3]) {
  const double c = point[0] + 0.5, r = image.size[1] - 0.5 - point[1];
  for (int i = 0; i < 3; ++i) out[i] = image.insertion[i] + c * image.u[i] + r * image.v[i];
}

void regen_draw_picture(TkDrawing* drawing, const double corners[4][3],
                        TkConstViewMatrices matrices, TkBlob* picture, int32_t value) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb || !tk_regen.state) return;
  int first = 0, end = 1;
  regen_viewport_range(&first, &end);
  static std::vector<int32_t> outline;
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    double device[8];
    int32_t count = 0;
    if (place_outline(drawing, corners, matrices[v], v, false, device, &outline, &count) != 2 ||
        !cb->picture_rect)
      continue;
    TkPictureRect r{};
    r.picture = picture;
    r.value = value;
    for (int i = 0; i < 4; ++i) r.corners[i] = int32_t(device[i]);
    r.count = count;
    r.points = outline.data();
    cb->picture_rect(&r, drawing->user_data);
  }
}

int16_t regen_draw_image(TkDrawing* drawing, const TkImageInfo& image,
                         TkConstViewMatrices matrices, TkImageRecord* record) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb || !tk_regen.state || !record) return 1;
  double corners[4][3];
  for (int i = 0; i < 3; ++i) {
    const double wu = image.size[0] * image.u[i], hv = image.size[1] * image.v[i];
    corners[0][i] = image.insertion[i];
    corners[1][i] = image.insertion[i] + wu;
    corners[2][i] = image.insertion[i] + wu + hv;
    corners[3][i] = image.insertion[i] + hv;
  }
  int first = 0, end = 1;
  regen_viewport_range(&first, &end);
  static std::vector<int32_t> outline;
  const int32_t clip_count = record->pixel_clip ? record->clip_count : 0;
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    double device[8];
    int32_t count = 0;
    if (place_outline(drawing, corners, matrices[v], v, true, device, &outline, &count) != 2 ||
        !cb->image_quad)
      continue;
    for (int i = 0; i < 8; ++i) record->corners[i] = int32_t(device[i]);
    record->outline_count = count;
    record->outline = outline.data();
    record->clip = nullptr;
    if (clip_count > 0) {
      record->clip = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * 2 * size_t(clip_count)));
      if (!record->clip) {
        record->outline = nullptr;
        return tk_fail_alloc(TK_ERR_IMAGE_CLIP_ALLOC);
      }
      for (int32_t i = 0; i < clip_count; ++i) {
        double p[2] = {record->pixel_clip[2 * i], record->pixel_clip[2 * i + 1]}, w[3], d[2];
        image_pixel_to_world(p, image, w);
        to_device(w, matrices[v], d);
        for (int k = 0; k < 2; ++k)
          record->clip[2 * i + k] =
              std::isfinite(d[k]) ? int32_t(std::fmax(-2e9, std::fmin(2e9, d[k]))) : 0;
      }
    }
    cb->image_quad(record, drawing->user_data);
    mem_free(record->clip);
    record->clip = nullptr;
  }
  record->outline = nullptr;
  return 1;
}

int16_t image_display(TkDrawing* drawing, const TkEntityData* data, TkConstViewMatrices matrices) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkDisplayState* s = drawing->display;
  if (!cb || !s) return 0;
  TkImageInfo image;
  if (!image_unpack(drawing, data, &image)) return 0;
  // The definition must be an IMAGEDEF.
  TkObjectHeader oh;
  TkObjectData od;
  const uint16_t def_class = drawing->class_numbers[TK_CLASS_IMAGEDEF];
  if (!def_class || !tk_object_get(drawing, &image.definition, &oh, &od) || oh.type != def_class)
    return 0;
  const std::vector<double> outline = clip_outline(image);
  int first = 0, end = 1;
  regen_viewport_range(&first, &end);
  int16_t drawn = 0;
  if (cb->app_image_quad && cb->load_picture) {
    // The application draws the picture itself: it is asked for it once and handed the placed,
    // clipped outline with the clip boundary.
    TkImageRecord record{};
    record.picture = cached_app_picture(drawing, image, od.imagedef);
    std::vector<double> pixel_clip;
    if (!outline.empty()) {
      if (image.clip_type == 1) {
        const double x1 = outline[0], y1 = outline[1], x2 = outline[4], y2 = outline[5];
        pixel_clip = {x1, y1, x1, y2, x2, y2, x2, y1, x1, y1};
      } else {
        pixel_clip = outline;
      }
      record.pixel_clip = pixel_clip.data();
      record.clip_count = int32_t(pixel_clip.size() / 2);
    }
    if (record.picture) {
      regen_draw_image(drawing, image, matrices, &record);
      drawn = 1;
    }
  } else if (cb->draw_image && cb->draw_pixels) {
    Picture* found = cached_picture(drawing, image, od.imagedef);
    // A pass that draws nothing draws no pixels either; its lists then cannot serve the first
    // paint, which draws the picture at the window's scale.
    if (found && vec_leave_out_of_lists()) {
      drawn = 1;
    } else if (found && int64_t(found->info.width) == int64_t(image.size[0]) &&
               int64_t(found->info.height) == int64_t(image.size[1])) {
      g_commands.clear();
      cb->drawing_image = 0;
      TkImageInfo placed;
      std::vector<double> placed_outline;
      for (int v = first; v < end && regen_continue; ++v) {
        if (!regen_viewport_served(v)) continue;
        // Where the view shows the picture's pixels smaller than the device's, it draws the
        // picture halved as often as they stay within a device unit: every device unit the
        // image covers still gets what lies under it, and a pass sends about as many pixels as
        // the device shows instead of all the picture's.
        double size = 0;
        int done = 0;
        const int times = halvings(image, matrices[v], &size);
        const Picture& pic = times ? *halved(drawing, found, times, &done) : *found;
        if (done) {
          place_halved(image, outline, int32_t(1) << done, pic, &placed, &placed_outline);
          // Lists recorded so hold while a halved pixel stays within a device unit.
          vec_note_summary(size * double(int32_t(1) << done), 1.0);
        } else {
          placed = image;
          placed_outline = outline;
        }
        put(TK_PIXELS_BEGIN_IMAGE);
        put(pic.info.width);
        put(pic.info.height);
        put(int32_t(pic.mono ? 2 : 0));
        for (int32_t row = 0; row < pic.info.height && regen_continue; ++row) {
          regen_poll(drawing);
          put(TK_PIXELS_BEGIN_ROW);
          draw_row(drawing, pic, placed, row, placed_outline, matrices[v], v);
          if (int32_t(g_commands.size()) > TK_PIXELS_FLUSH) flush(drawing);
        }
      }
      flush(drawing);
      cb->drawing_image = 1;
      drawn = 1;
    }
  }
  // The frame: the clip outline when the image is clipped, else the picture's edge; a picture
  // the application could not give leaves its frame alone to show where it stands.
  if (s->image_frame) {
    std::vector<double> corners = outline;
    if (corners.empty()) {
      const double wd = image.size[0], ht = image.size[1];
      corners = {-0.5, -0.5, wd - 0.5, -0.5, wd - 0.5, ht - 0.5, -0.5, ht - 0.5};
    }
    std::vector<double> boundary;
    for (size_t i = 0; i + 1 < corners.size(); i += 2) {
      double p[2] = {corners[i], corners[i + 1]}, wpt[3];
      image_pixel_to_world(p, image, wpt);
      boundary.insert(boundary.end(), wpt, wpt + 3);
    }
    vport_draw_border(drawing, boundary, matrices);
    drawn = 1;
  }
  return drawn;
}
