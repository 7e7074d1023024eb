// libFuzzer target of one reader of the imaging library: the input goes through the library's own
// probing, page count, page loss and loading from memory, as a file the user opens would; a
// loaded image is also drawn once reduced in every display mode. VV_FUZZ_FORMATS lists the format
// codes this target accepts, so each reader's target spends its time in that reader.
#include <cstddef>
#include <cstdint>

#include "img_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t formats[] = {VV_FUZZ_FORMATS};
  // A run may take 512 MB and 2 s (the runs' -rss_limit_mb and -timeout). Codings that skip rows
  // (RLE bitmaps, GEM's replicated rows) let a few hundred bytes state an image as large as the
  // memory bound allows, and in this build merely making and clearing 250 MB takes about 3 s and
  // 90 MB up to 1.7 s on a busy machine. An image may take 64 MB (a 24-bit A3 page at 300 dpi),
  // which a run makes, decodes and draws well within its time, so that a time-out points at work
  // the data does not pay for rather than at the size of the bound.
  static const bool bounded = (img_set_memory_bound(int64_t(64) << 20), true);
  (void)bounded;
  int32_t fmt = img_probe_memory(data, size);
  bool mine = false;
  for (int32_t f : formats) mine = mine || f == fmt;
  if (!mine) return 0;
  int32_t pages = img_page_count_memory(data, size);
  // What the file lost of its pages is asked of every file that opens.
  ImgPageLoss loss;
  img_page_loss_memory(data, size, loss);
  for (int32_t page = 0; page < 2 && page < pages; ++page) {
    ImgImage img;
    if (img_load_memory(data, size, page, img, nullptr) != IMG_OK) continue;
    for (int32_t mode = IMG_VIEW_QUICK; mode <= IMG_VIEW_GREY; ++mode) {
      ImgViewBuffer view;
      img_render_view(img, img.region, 64, 48, ImgRect{0, 0, 64, 48}, mode, view);
    }
  }
  return 0;
}
