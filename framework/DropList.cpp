// Reading the names of a dropped-files block.
#include "DropList.h"

#include <cstring>

namespace {

const size_t kHeadBytes = 20;  // names offset, drop point (two 32-bit values), non-client flag, wide flag

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// The result is emptied before any check and filled only from a finished local list, so a block
// that fails halfway leaves no names behind.
bool DropListRead(const uint8_t* data, size_t size, DropList* out) {
  *out = DropList();
  if (!data || size < kHeadBytes) return false;
  const uint32_t offset = Read32(data);
  // An offset equal to size is refused too, since even an empty list needs its ending zero.
  if (offset < kHeadBytes || offset >= size) return false;
  DropList list;
  list.wide = Read32(data + 16) != 0;
  size_t at = offset;
  if (!list.wide) {
    for (;;) {
      const void* end = std::memchr(data + at, 0, size - at);
      if (!end) return false;
      const size_t length = static_cast<const uint8_t*>(end) - (data + at);
      if (length == 0) break;
      list.names.emplace_back(reinterpret_cast<const char*>(data + at), length);
      at += length + 1;
      // With names at 20 and the bytes 'a', 0, 0, size is 23: at moves to 22 and the zero there
      // ends the list.
      if (at >= size) return false;
    }
  } else {
    for (;;) {
      std::u16string name;
      for (;;) {
        // at never passes size, so the subtraction cannot wrap; a single leftover byte fails here.
        if (size - at < 2) return false;
        const char16_t unit = char16_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (unit == 0) break;
        name.push_back(unit);
      }
      if (name.empty()) break;
      list.wideNames.push_back(std::move(name));
    }
  }
  *out = std::move(list);
  return true;
}
