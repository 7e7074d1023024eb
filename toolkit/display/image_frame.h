// Raster images placed in a drawing (IMAGE entities): either the application draws them itself
// (display slots 19 and 27: it loads its picture once, and is handed the placed, clipped outline)
// or the picture is loaded by the application (display slot 15) as the bytes of a bitmap file,
// decoded here, and each pixel row is mapped into device space, clipped to the viewport and the
// image's clip boundary and sent to display slot 16 as spans of pixels in a command buffer; the
// image's frame is drawn as a polyline. OLE pictures go out through slot 17 the same way.
// Not for: reading picture files (the application's), OLE pictures.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/handle.h"
#include "toolkit/display/regen.h"

enum : TkError {
  TK_ERR_IMAGE_CLIP_ALLOC = 245,  // the device clip boundary of an image
};

// Pixel command words (the high byte of the first 32-bit word of each command).
enum : int32_t {
  TK_PIXELS_BEGIN_IMAGE = 0x1000000,  // then width, height, mode (i32 each)
  TK_PIXELS_SPAN = 0x2000000,         // then two end records, count, steps and the pixels
  TK_PIXELS_BEGIN_ROW = 0x3000000,
};
// The span's end records: device x, y, pixel column, row, a position term (f64 each), the
// pixel's red, green, blue and five filler bytes.
constexpr int32_t TK_PIXELS_END_RECORD = 48;
// The command buffer goes to slot 16 once it holds more than this many bytes.
constexpr int32_t TK_PIXELS_FLUSH = 16000;
// A picture whose decoded pixels take more bytes than this is not drawn, nor one that would take
// the pictures a drawing holds decoded past the second bound. A bitonal scan keeps eight pixels a
// byte, so that a sheet of 14,000 x 10,000 pixels takes 17.5 MB; a colour photo three bytes a
// pixel.
constexpr int64_t TK_IMAGE_MAX_BYTES = int64_t(256) << 20;
constexpr int64_t TK_IMAGE_BUDGET = int64_t(768) << 20;

// An IMAGE entity's record, unpacked from the layout its reader stores.
struct TkImageInfo {
  double insertion[3];
  double u[3];        // one pixel along a row
  double v[3];        // one pixel row
  double size[2];     // width, height in pixels
  int16_t display;    // bit 4: the clip boundary is used
  int16_t clipping;   // 0 = clipping off
  int16_t clip_type;  // 1 rectangle
  uint32_t clip_count;
  TkBlob* clip;  // 2D points in pixel coordinates (not owned)
  TkHandle definition;
};

// The bytes of a picture's pixels, from calloc: a vector that grows from empty gets them zeroed by
// the allocator, never written zero after it, so that the system zeroes the pages of a scan's
// hundreds of megabytes as the decode first writes them, and a picture takes memory only as its
// rows are decoded (written zero first, its pixels were all resident beside its file's bytes).
// Grown by resize, a vector keeps what its storage holds: grow one only from empty.
template <typename T>
struct TkZeroedAllocator {
  using value_type = T;
  TkZeroedAllocator() = default;
  template <typename U>
  TkZeroedAllocator(const TkZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    void* p = n ? std::calloc(n, sizeof(T)) : nullptr;
    if (n && !p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const TkZeroedAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const TkZeroedAllocator<U>&) const noexcept {
    return false;
  }
};
using TkPixels = std::vector<uint8_t, TkZeroedAllocator<uint8_t>>;

// What image_read_bmp_header finds.
struct TkBmpInfo {
  int16_t status;  // 0 ok, 1 not a bitmap, 2 a kind not drawn (arrays, icons, pointers)
  int32_t palette_size;
  uint32_t file_size;
  uint32_t data_offset;
  uint32_t header_size;
  int32_t width, height;
  uint16_t planes, bit_count;
  uint32_t compression;
  uint32_t image_size;
  uint32_t palette[256];  // red << 16 | green << 8 | blue
};

bool image_unpack(const TkDrawing* drawing, const TkEntityData* data, TkImageInfo* out);
void image_read_bmp_header(const std::vector<uint8_t>& picture, TkBmpInfo* info);
// The picture's pixels, top row first, image_row_bytes(info) bytes a row: a two-colour picture
// of one bit a pixel keeps its bits (eight pixels a byte, the leftmost in the high bit), other
// palette pictures an index a byte and pictures without a palette red, green, blue bytes.
// Compressed pictures are expanded within width x height; false when nothing can be drawn
// (status not 0, sizes beyond the data or the limits).
// look, when given, is called between bands of rows of a large picture (its context with it): a
// false answer ends the decode there, with false.
using TkDecodeLook = bool (*)(void* context);
bool image_decode(const std::vector<uint8_t>& picture, const TkBmpInfo& info,
                  TkPixels* pixels, TkDecodeLook look = nullptr, void* context = nullptr);
// The same from a picture file's bytes in a blob, read once from its start (info filled from its
// head): the rows of a plain picture go from the blob into the pixels as they are read, and each
// piece read is let go (blob_read_releasing), so that a scan's bitmap is never held twice; other
// layouts are read whole, then decoded. The blob holds only what was not read after it.
bool image_decode_blob(TkBlob* picture, TkBmpInfo* info, TkPixels* pixels,
                       TkDecodeLook look = nullptr, void* context = nullptr);
size_t image_row_bytes(const TkBmpInfo& info);
void image_pixel_to_world(double point[2], const TkImageInfo& image, double out[3]);
// The outline of a picture given by four corners, through each served viewport to the device and
// clipped to the viewport: an OLE picture (slot 17, with its picture bytes and a passed value).
// An outline seen edge-on is drawn as a segment instead.
void regen_draw_picture(TkDrawing* drawing, const double corners[4][3],
                        TkConstViewMatrices matrices, TkBlob* picture, int32_t value);
// The same for an image the application draws itself (slot 18): the record's corners, clipped
// outline and device clip boundary are filled for each viewport; its picture, value and pixel
// clip come from the caller. 1, or 0 when memory ran out.
int16_t regen_draw_image(TkDrawing* drawing, const TkImageInfo& image,
                         TkConstViewMatrices matrices, TkImageRecord* record);
// Draws the IMAGE that the dispatcher holds in the scratch record; 1 drawn, 0 not.
int16_t image_display(TkDrawing* drawing, const TkEntityData* data, TkConstViewMatrices matrices);

// The pictures a drawing's IMAGE entities show, each asked of the application and decoded when a
// pass first draws it (an image on a frozen or off layer, outside every view, or a definition no
// image uses is never read) and kept decoded with the drawing (TkDrawing::pictures) while the
// drawing's budget holds it: a picture a pass needs that does not fit lets go of the halves made
// for quicker drawing and of the pictures the pass has not needed, which are read again at their
// next need; a half takes room only from pictures the last two passes did not need.
struct TkPictureCache;
void image_free_pictures(TkPictureCache* cache);
// Why a picture a pass needed is not drawn (its frame alone shows where it stands).
enum TkPictureLeftOut : int16_t {
  TK_PICTURE_NOT_GIVEN = 1,    // the application gave none (its file missing or not read)
  TK_PICTURE_UNREADABLE = 2,   // its bytes are no picture the display draws, or are damaged
  TK_PICTURE_TOO_LARGE = 3,    // decoded it would take more than TK_IMAGE_MAX_BYTES
  TK_PICTURE_OVER_BUDGET = 4,  // with the pictures shown with it, past TK_IMAGE_BUDGET
};
struct TkPictureNote {
  TkHandle definition;
  int16_t why;  // TkPictureLeftOut
};
// The pictures the passes needed and left out, each once, in the order they were first needed.
std::vector<TkPictureNote> image_pictures_left_out(const TkDrawing* drawing);
// The bytes the drawing's decoded pictures hold.
int64_t image_pictures_bytes(const TkDrawing* drawing);
