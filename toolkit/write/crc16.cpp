// CRC-16/ARC. Where the processor multiplies without carries (x86-64 with PCLMULQDQ), runs of
// 16 bytes and more are folded 16 bytes a step and the 128 bits left reduced by Barrett's
// method: an old DWG file checks every record it reads, and the load of a large one spends a
// large part of its time here. Else, and for short runs, eight bytes a step through tables built
// at compile time from the polynomial.
#include "toolkit/write/crc16.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VV_CRC16_FOLDED 1
#endif

namespace {

// Eight tables: the first is the byte-at-a-time table; table k gives the effect of a byte that
// has k more bytes behind it, so eight bytes are taken per step.
constexpr std::array<std::array<uint16_t, 256>, 8> make_tables() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[0][i] = uint16_t(c);
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}

constexpr std::array<std::array<uint16_t, 256>, 8> crc_tables = make_tables();

#ifdef VV_CRC16_FOLDED

// The register holds a message's polynomial reflected: bit b of 16 bytes loaded little-endian is
// the coefficient of x^(127-b), so its low half is the upper 64 coefficients. A carry-less
// product of two such halves comes out one place low, which the constants take up: each is
// x^(e-1) mod P reflected in 64 bits where x^e is what it stands for. P is x^16+x^15+x^2+1.
// Pairs as the multiplications take them, low half first.
alignas(16) constexpr uint64_t fold_by[2] = {
    0xCCD0000000000000u,   // x^191 mod P: the lower half moved 128 bits on
    0xC100000000000000u};  // x^127 mod P: the upper half
alignas(16) constexpr uint64_t down_by[2] = {
    0xCCC1000000000000u,   // x^79 mod P: 128 bits times x^16 down to 80
    0xD101000000000000u};  // x^63 mod P: 80 bits down to 64
alignas(16) constexpr uint64_t barrett_by[2] = {
    0xF5FFE7FFDFFF8000u,   // x^64 div P (Barrett's quotient)
    0xA001800000000000u};  // P
alignas(16) constexpr uint64_t low_63[2] = {0x7FFFFFFFFFFFFFFFu, 0};

// Byte i of a mask loaded from `shift_masks + r` takes byte i - (16 - r) and puts zeros before:
// the first r bytes of a run moved to the end of the register, as zeros before a message leave
// its CRC as it is.
alignas(16) constexpr uint8_t shift_masks[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

__attribute__((target("pclmul,ssse3"))) uint16_t crc16_folded(uint16_t seed, const uint8_t* p,
                                                             size_t length) {
  // The first block takes what is over whole blocks (1 to 16 bytes), so that every load lies
  // within the run; a single byte over them goes through the table, since the seed must lie on
  // the run's first two bytes.
  size_t first = ((length - 1) & 15) + 1;
  if (first == 1) {
    seed = uint16_t((seed >> 8) ^ crc_tables[0][(seed ^ *p) & 0xFF]);
    ++p;
    --length;
    first = 16;
  }
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift_masks + first));
  __m128i x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
  x = _mm_xor_si128(x, _mm_shuffle_epi8(_mm_cvtsi32_si128(seed), mask));
  p += first;
  length -= first;
  const __m128i fold = _mm_load_si128(reinterpret_cast<const __m128i*>(fold_by));
  for (; length > 0; length -= 16, p += 16) {
    const __m128i lower = _mm_clmulepi64_si128(x, fold, 0x00);
    const __m128i upper = _mm_clmulepi64_si128(x, fold, 0x11);
    x = _mm_xor_si128(_mm_xor_si128(lower, upper),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // The CRC is the remainder of the polynomial times x^16: the upper half's product and the
  // lower half moved 16 places make 80 bits, the top 16 of which are then folded into 64.
  const __m128i down = _mm_load_si128(reinterpret_cast<const __m128i*>(down_by));
  const __m128i t = _mm_xor_si128(_mm_clmulepi64_si128(x, down, 0x00),
                                  _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), x), 2));
  const __m128i u = _mm_xor_si128(_mm_clmulepi64_si128(t, down, 0x10), t);
  // Barrett: the quotient from the 48 bits above the lowest 16 times x^64 div P (one place low,
  // its stray lowest bit cleared), and the remainder as those bits minus the quotient times P.
  const __m128i barrett = _mm_load_si128(reinterpret_cast<const __m128i*>(barrett_by));
  const __m128i quotient = _mm_and_si128(
      _mm_srli_si128(_mm_clmulepi64_si128(_mm_slli_epi64(u, 16), barrett, 0x01), 2),
      _mm_load_si128(reinterpret_cast<const __m128i*>(low_63)));
  const __m128i rest =
      _mm_xor_si128(_mm_slli_epi64(_mm_clmulepi64_si128(quotient, barrett, 0x10), 2), u);
  return static_cast<uint16_t>(_mm_extract_epi16(rest, 7));
}

bool folding_usable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

// Asked once. A CRC taken before this is set (by another file's static initialiser) goes through
// the tables, which give the same values.
const bool folding = folding_usable();

#endif

}  // namespace

uint16_t crc16_by_table(uint16_t seed, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const auto& t = crc_tables;
  uint32_t crc = seed;
  for (; length >= 8; length -= 8, p += 8) {
    uint32_t x = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8);
    crc = uint32_t(t[7][x & 0xFF] ^ t[6][x >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                   t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; length > 0; --length, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return uint16_t(crc);
}

uint16_t crc16(uint16_t seed, const void* data, size_t length) {
#ifdef VV_CRC16_FOLDED
  if (length >= 16 && folding) return crc16_folded(seed, static_cast<const uint8_t*>(data), length);
#endif
  return crc16_by_table(seed, data, length);
}

bool crc16_folds() {
#ifdef VV_CRC16_FOLDED
  return folding;
#else
  return false;
#endif
}

void crc_stamp_record(uint8_t* record, size_t length, uint16_t xor_value) {
  if (length < 2) return;
  uint16_t v = uint16_t(crc16(0, record, length - 2) ^ xor_value);
  record[length - 2] = uint8_t(v & 0xFF);
  record[length - 1] = uint8_t(v >> 8);
}
