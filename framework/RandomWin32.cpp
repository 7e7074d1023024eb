// The platform's random source for the Windows build (the native build uses RandomPosix.cpp):
// the C library's rand_s, which draws from the system's generator (RtlGenRandom) and needs no
// Windows header here.
#define _CRT_RAND_S
#include <stdlib.h>

#include "KeyedHash.h"

#include <cstring>

bool PlatformRandomBytes(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    unsigned int word = 0;
    if (rand_s(&word) != 0)
      return false;
    const size_t n = size < sizeof word ? size : sizeof word;
    std::memcpy(p, &word, n);
    p += n;
    size -= n;
  }
  return true;
}
