// SipHash-2-4 as Aumasson and Bernstein publish it (two rounds per message word, four at the
// end), and the process's key.
#include "KeyedHash.h"

#include <chrono>
#include <cstring>

namespace {

inline uint64_t Rotl(uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

inline void SipRound(uint64_t v[4]) {
  v[0] += v[1];
  v[1] = Rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = Rotl(v[0], 32);
  v[2] += v[3];
  v[3] = Rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = Rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = Rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = Rotl(v[2], 32);
}

inline void Compress(uint64_t v[4], uint64_t m) {
  v[3] ^= m;
  SipRound(v);
  SipRound(v);
  v[0] ^= m;
}

inline uint64_t ReadLittle64(const unsigned char* p) {
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i)
    m = (m << 8) | p[i];
  return m;
}

struct ProcessKey {
  uint64_t k[2];
  ProcessKey() {
    if (!PlatformRandomBytes(k, sizeof k)) {
      // Without the random source the key still differs from run to run and from process to
      // process: the clock and where this process's stack lies.
      const uint64_t fixed[2] = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
      const uint64_t seeds[2] = {
          (uint64_t)std::chrono::high_resolution_clock::now().time_since_epoch().count(),
          (uint64_t)(uintptr_t)this};
      k[0] = SipHash24(fixed, seeds, sizeof seeds);
      k[1] = SipHash24(fixed, &k[0], sizeof k[0]) ^ seeds[1];
    }
  }
};

}  // namespace

CSipHasher::CSipHasher(const uint64_t key[2]) {
  m_v[0] = key[0] ^ 0x736f6d6570736575ull;
  m_v[1] = key[1] ^ 0x646f72616e646f6dull;
  m_v[2] = key[0] ^ 0x6c7967656e657261ull;
  m_v[3] = key[1] ^ 0x7465646279746573ull;
}

CSipHasher::CSipHasher() : CSipHasher(KeyedHashKey()) {}

void CSipHasher::Add(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Complete a partly filled word first.
  while (size > 0 && (m_length & 7) != 0) {
    m_tail |= (uint64_t)*p++ << (8 * (m_length & 7));
    ++m_length;
    --size;
    if ((m_length & 7) == 0) {
      Compress(m_v, m_tail);
      m_tail = 0;
    }
  }
  for (; size >= 8; p += 8, size -= 8, m_length += 8)
    Compress(m_v, ReadLittle64(p));
  for (; size > 0; --size, ++m_length)
    m_tail |= (uint64_t)*p++ << (8 * (m_length & 7));
}

uint64_t CSipHasher::Finish() const {
  uint64_t v[4] = {m_v[0], m_v[1], m_v[2], m_v[3]};
  Compress(v, m_tail | (m_length << 56));
  v[2] ^= 0xff;
  for (int i = 0; i < 4; ++i)
    SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

uint64_t SipHash24(const uint64_t key[2], const void* data, size_t size) {
  CSipHasher hasher(key);
  hasher.Add(data, size);
  return hasher.Finish();
}

uint64_t KeyedHash(const void* data, size_t size) {
  return SipHash24(KeyedHashKey(), data, size);
}

const uint64_t* KeyedHashKey() {
  static const ProcessKey key;
  return key.k;
}
