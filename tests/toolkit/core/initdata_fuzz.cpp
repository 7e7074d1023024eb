// Fuzzing the init-data reader of start-up. Random bytes rarely get past the banner, so the
// input mostly damages the generated init data instead: the first byte chooses the mode.
//   0        the rest is the whole stream
//   other    the rest is a list of (u32 offset, u8 value) patches, and the patched data is cut
//            at the first patch's offset when the mode byte is odd
// Start-up must then either succeed and shut down, or fail with a status; never crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> stream;
  if (data[0] == 0) {
    stream.assign(data + 1, data + size);
  } else {
    stream = core_test::builtin_init_data();
    size_t cut = stream.size();
    for (size_t i = 1; i + 5 <= size; i += 5) {
      uint32_t at;
      std::memcpy(&at, data + i, 4);
      at %= static_cast<uint32_t>(stream.size());
      if (i == 1) cut = at;
      stream[at] = data[i + 4];
    }
    if (data[0] & 1) stream.resize(cut);
  }
  core_test::serve_init_data(std::move(stream));
  uint16_t status = 0;
  if (tk_init_core(nullptr, 1, &status)) tk_shutdown_core();
  return 0;
}
