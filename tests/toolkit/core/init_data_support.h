// The init-data hooks every test, fuzz target and benchmark starts the toolkit with: they serve a
// byte vector (by default the init data compiled into the toolkit) from memory, and can be told
// to refuse the open or to hand out short reads, so start-up can be driven through every failure
// it can meet. Free of gtest, so fuzz targets and benchmarks take it as the tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/core/initdata.h"
#include "toolkit/core/state.h"

namespace core_test {

// The stream the init-data hooks serve.
inline std::vector<uint8_t> init_bytes;
inline size_t init_pos = 0;
inline bool init_opens = true;
inline size_t init_piece = 0;  // when not 0, the read hook hands out at most this many bytes

inline int16_t init_open() {
  init_pos = 0;
  return init_opens ? 1 : 0;
}
inline int init_getc() { return init_pos < init_bytes.size() ? init_bytes[init_pos++] : -1; }
inline size_t init_read(void* buffer, size_t n) {
  size_t left = init_bytes.size() - init_pos;
  if (n > left) n = left;
  if (init_piece && n > init_piece) n = init_piece;
  if (n) std::memcpy(buffer, init_bytes.data() + init_pos, n);
  init_pos += n;
  return n;
}
inline void init_close() {}

inline void serve_init_data(std::vector<uint8_t> bytes) {
  init_bytes = std::move(bytes);
  init_opens = true;
  init_piece = 0;
  tk_set_initdata_open_callback(init_open);
  tk_set_initdata_getc_callback(init_getc);
  tk_set_initdata_read_callback(init_read);
  tk_set_initdata_close_callback(init_close);
}

inline std::vector<uint8_t> builtin_init_data() {
  return std::vector<uint8_t>(tk_initdata_builtin, tk_initdata_builtin + tk_initdata_builtin_size);
}

}  // namespace core_test
