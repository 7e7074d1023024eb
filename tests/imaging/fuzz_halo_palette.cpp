// libFuzzer target of the Dr. Halo palette reader, the file a CUT picture takes its colours from:
// arbitrary bytes give a palette of 256 entries or an error, never a read past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "img_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> palette;
  if (cut_read_palette(data, size, palette) == IMG_OK && palette.size() != 256) std::abort();
  return 0;
}
