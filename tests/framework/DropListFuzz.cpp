// libFuzzer target: arbitrary bytes as a dropped-files block; the reader must stay inside the
// block and hand on only names that lie wholly in it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DropList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DropList list;
  if (!DropListRead(data, size, &list)) return 0;
  size_t total = 0;
  for (const std::string& name : list.names) total += name.size() + 1;
  for (const std::u16string& name : list.wideNames) total += 2 * (name.size() + 1);
  if (total > size) __builtin_trap();
  return 0;
}
