// Finding objects by their CRC. The CRC-16 of the object records is linear: the CRC of a run from
// any seed is the seed carried over the run's length in zero bytes, XORed with the CRC of the run
// from seed 0. With the CRC of every prefix of the area kept, the CRC of a run [a, b) is
//   carry(seed ^ prefix[a], b - a) ^ prefix[b],
// and carrying a value over n zero bytes takes one 16 x 16 bit-matrix step per set bit of n
// (the matrices for 1, 2, 4, ... zero bytes are built once from the CRC function itself, and each
// is kept as two tables of its effect on the low and the high byte of a value, so a step is two
// look-ups). The prefix CRCs are kept at every 16th byte and completed from the bytes. So every
// position of a file can be tried as an object's start in constant time, and a hostile file whose
// every byte claims a large object costs no more than a sound one.
#include "toolkit/read/dwg13_map_recover.h"

#include <cstring>

#include "toolkit/core/mem.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/write/crc16.h"

namespace {

constexpr uint16_t kObjectCrcSeed = 0xC0C1;
// The CRC of the area's prefixes is kept at every 16th byte, an eighth of the area beside its
// bytes; a prefix between two marks costs at most 15 bytes of CRC from the mark before it.
constexpr uint32_t kMarkStep = 16;
// An area is the file or most of it. Beyond this the map is not rebuilt rather than the memory
// of the machine taken.
constexpr uint32_t kLargestArea = 512u * 1024u * 1024u;
// The type, (AC1015) the size in bits and the handle take at most 2 + 2 + 4 + 1 + 8 bytes.
constexpr uint32_t kLeadingBytes = 18;

}  // namespace

struct Dwg13ObjectArea {
  uint32_t begin, end;
  uint8_t* bytes;   // end - begin bytes of the file, owned
  uint16_t* marks;  // marks[k]: CRC from seed 0 of the first k * kMarkStep bytes, owned
  // carry[j][0][v] and carry[j][1][v]: what a CRC value whose low (high) byte is v and whose
  // other byte is 0 becomes after 2^j zero bytes.
  uint16_t carry[32][2][256];
};

namespace {

uint16_t carry_step(const uint16_t table[2][256], uint16_t value) {
  return uint16_t(table[0][value & 0xFF] ^ table[1][value >> 8]);
}

// The tables of a step from what it makes of each single bit.
void fill_step(uint16_t table[2][256], const uint16_t bits[16]) {
  for (int half = 0; half < 2; ++half) {
    table[half][0] = 0;
    for (uint32_t v = 1; v < 256; ++v) {
      int low = 0;
      while (!(v & (1u << low))) ++low;
      table[half][v] = uint16_t(table[half][v & (v - 1)] ^ bits[8 * half + low]);
    }
  }
}

void build_carry(Dwg13ObjectArea* a) {
  const uint8_t zero = 0;
  uint16_t bits[16];
  for (int b = 0; b < 16; ++b) bits[b] = crc16(uint16_t(1u << b), &zero, 1);
  fill_step(a->carry[0], bits);
  // Twice 2^j zero bytes are 2^(j+1).
  for (int j = 1; j < 32; ++j) {
    for (int b = 0; b < 16; ++b)
      bits[b] = carry_step(a->carry[j - 1], carry_step(a->carry[j - 1], uint16_t(1u << b)));
    fill_step(a->carry[j], bits);
  }
}

// The CRC from seed 0 of the area's first i bytes.
uint16_t prefix_crc(const Dwg13ObjectArea* a, uint32_t i) {
  const uint32_t mark = i / kMarkStep;
  return crc16(a->marks[mark], a->bytes + mark * kMarkStep, i - mark * kMarkStep);
}

// The CRC from `seed` of the area's bytes at indexes [from, to).
uint16_t run_crc(const Dwg13ObjectArea* a, uint16_t seed, uint32_t from, uint32_t to) {
  uint16_t value = uint16_t(seed ^ prefix_crc(a, from));
  uint32_t n = to - from;
  for (int j = 0; n; ++j, n >>= 1)
    if (n & 1) value = carry_step(a->carry[j], value);
  return uint16_t(value ^ prefix_crc(a, to));
}

uint16_t u16_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

Dwg13AreaOpen dwg13_area_open(TkFile* file, uint32_t begin, uint32_t end, Dwg13ObjectArea** out) {
  *out = nullptr;
  if (end <= begin || end > file_length(file)) return Dwg13AreaOpen::unreadable;
  if (end - begin > kLargestArea) return Dwg13AreaOpen::too_large;
  const uint32_t n = end - begin;
  auto* a = static_cast<Dwg13ObjectArea*>(mem_alloc(sizeof(Dwg13ObjectArea)));
  if (!a) return Dwg13AreaOpen::no_memory;
  std::memset(a, 0, sizeof *a);
  a->begin = begin;
  a->end = end;
  a->bytes = static_cast<uint8_t*>(mem_alloc(n));
  a->marks = static_cast<uint16_t*>(mem_alloc(sizeof(uint16_t) * (size_t(n) / kMarkStep + 1)));
  if (!a->bytes || !a->marks) {
    dwg13_area_free(a);
    return Dwg13AreaOpen::no_memory;
  }
  if (file_seek(file, begin, 0) != 0 || file_read(a->bytes, 1, n, file) != n) {
    dwg13_area_free(a);
    return Dwg13AreaOpen::unreadable;
  }
  a->marks[0] = 0;
  for (uint32_t k = 1; k <= n / kMarkStep; ++k)
    a->marks[k] = crc16(a->marks[k - 1], a->bytes + (k - 1) * kMarkStep, kMarkStep);
  build_carry(a);
  *out = a;
  return Dwg13AreaOpen::open;
}

void dwg13_area_free(Dwg13ObjectArea* a) {
  if (!a) return;
  mem_free(a->bytes);
  mem_free(a->marks);
  mem_free(a);
}

bool dwg13_area_object(const Dwg13ObjectArea* a, TkBitReader* r, bool r15, uint32_t at,
                       Dwg13AreaObject* out) {
  if (!a || at < a->begin || at >= a->end) return false;
  const uint32_t i = at - a->begin, left = a->end - at;
  if (left < 2) return false;
  const uint16_t word = u16_at(a->bytes + i);
  uint32_t head = 2, size = word;
  if (word & 0x8000) {
    // Larger objects give the number of 32 KB pages in a second word.
    if (left < 4) return false;
    const uint16_t pages = u16_at(a->bytes + i + 2);
    if (pages == 0 || (pages & 0x8000)) return false;
    head = 4;
    size = (word & 0x7FFFu) + uint32_t(TK_BITS_PAGE) * pages;
  }
  // A type and a handle take two bytes at least; the CRC follows the data.
  if (size < 2 || size > left - head || left - head - size < 2) return false;
  const uint32_t data = i + head, crc_at = data + size;
  if (run_crc(a, kObjectCrcSeed, i, crc_at) != u16_at(a->bytes + crc_at)) return false;
  const uint32_t leading = size < kLeadingBytes ? size : kLeadingBytes;
  if (!bits_open_memory(r, a->bytes + data, leading)) return false;
  out->type = uint16_t(bits_read_short(r));
  if (r15) bits_read_raw_long(r);
  // The handle's code and length, then its bytes; a length above 8 is no handle.
  const uint8_t code = bits_read_char(r);
  const int counter = code & 0x0F;
  if (counter > 8) return false;
  std::memset(out->handle.bytes, 0, 8);
  bits_read_bytes(r, out->handle.bytes + (8 - counter), size_t(counter));
  if (r->past_end || tk_handle_is_null(&out->handle)) return false;
  out->after = a->begin + crc_at + 2;
  return true;
}

bool dwg13_area_scan(const Dwg13ObjectArea* a, TkBitReader* r, bool r15, uint32_t from,
                     uint32_t to, bool (*found)(void* context, const TkHandle* handle, uint32_t at),
                     void* context) {
  if (!a) return true;
  if (from < a->begin) from = a->begin;
  if (to > a->end) to = a->end;
  for (uint32_t at = from; at < to;) {
    Dwg13AreaObject object;
    if (!dwg13_area_object(a, r, r15, at, &object) || object.after > to) {
      ++at;
      continue;
    }
    if (object.type != 0 && !found(context, &object.handle, at)) return false;
    at = object.after;
  }
  return true;
}
