// Test support for drawings whose check values are set as a writer that kept none, or kept them
// only in part, leaves them: the bytes of a sound DWG of the shared test data (as it is, or the
// DWG this toolkit writes of a DXF drawing), an old DWG's check values set section by section,
// a loaded drawing written back to compare two loads, and the count of the repairs the reader
// tells the application of. Shared by the table of writers and the tests of damage told.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/load.h"
#include "toolkit/core/state.h"
#include "toolkit/write/save.h"

namespace dwg_values_test {

// A path for a file of the test's own, removed when it goes.
struct TempPath {
  char name[32] = "/tmp/vv-values-XXXXXX";
  TempPath() {
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
  }
  ~TempPath() { std::remove(name); }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  std::vector<uint8_t> bytes() const {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The little-endian 32-bit word at `at`; 0 where the bytes end before it.
inline uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size()
             ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
             : 0;
}

// The drawing saved as `kind` of `version`: empty where the save fails.
inline std::vector<uint8_t> saved(TkDrawing* d, uint8_t kind, int version) {
  TempPath path;
  if (tk_save_drawing(d, path.name, kind, TkVersion(version), 0, 16, 0, 0) != 1) return {};
  return path.bytes();
}

// The bytes of a drawing of the test data: as it is where `write_as` is 0, else the DWG of that
// release (a TkVersion) that this toolkit writes of it. Empty where it cannot be had.
inline std::vector<uint8_t> sound_dwg(const char* file, int write_as) {
  std::vector<uint8_t> bytes;
  if (!vvtest::ReadWholeFile(vvtest::TestDataPath(file), bytes) || !write_as) return bytes;
  TkDrawing* d = dxf_test::open_bytes(bytes, "writer.dxf");
  if (!d) return {};
  bytes = saved(d, TK_FILE_DWG, write_as);
  tk_close_drawing(d);
  return bytes;
}

// The sections of an R11/R12 DWG whose records end in a check value.
enum OldSection : unsigned {
  kOldEntities = 1,
  kOldBlockEntities = 2,
  kOldTables = 4,
  kOldAll = 7,
};

// The check values of the chosen sections' records of an R11/R12 DWG set, each to what `next()`
// gives. The entity records are found by their lengths from each section's start, as the file's
// header places the sections; the table records by each table's descriptor (record size, count
// and place). How many were set.
template <class Next>
size_t set_old_check_values(std::vector<uint8_t>& b, unsigned sections, Next next) {
  size_t set = 0;
  auto put = [&](size_t end) {
    const uint16_t value = next();
    b[end - 2] = uint8_t(value);
    b[end - 1] = uint8_t(value >> 8);
    ++set;
  };
  auto walk = [&](size_t at, size_t end) {
    while (at + 10 <= end && end <= b.size()) {
      const size_t length = size_t(b[at + 2] | b[at + 3] << 8);
      if (length < 10 || length > end - at) return;
      put(at + length);
      at += length;
    }
  };
  if (sections & kOldEntities) walk(u32_at(b, 20), u32_at(b, 24));
  if (sections & kOldBlockEntities) walk(u32_at(b, 28), u32_at(b, 28) + (u32_at(b, 32) & 0x3FFFFFFF));
  if (!(sections & kOldTables) || b.size() < 1705) return set;
  for (size_t p : {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695}) {
    const size_t size = size_t(b[p] | b[p + 1] << 8), count = u32_at(b, p + 2);
    const size_t position = u32_at(b, p + 6);
    for (size_t i = 0; size > 2 && i < count && position + (i + 1) * size <= b.size(); ++i)
      put(position + (i + 1) * size);
  }
  return set;
}

// The repairs the reader tells the application of (its error callback's code 6), counted while
// one of these lives.
struct CountRepairs {
  static inline int told = 0;
  static void count(int16_t code) {
    if (code == 6) ++told;
  }
  CountRepairs() {
    told = 0;
    tk_set_error_callback(count);
  }
  ~CountRepairs() { tk_set_error_callback(nullptr); }
  CountRepairs(const CountRepairs&) = delete;
  CountRepairs& operator=(const CountRepairs&) = delete;
};

}  // namespace dwg_values_test
