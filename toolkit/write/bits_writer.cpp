// The bit-stream writer: bit packing, the bit-coded types, handle references, the object record
// and the object map's modular numbers. Whole bytes take a shifted-pair path; everything else
// goes bit by bit through bits_write_bit, so both paths give the same stream.
#include "toolkit/write/bits_writer.h"

#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/error.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/core/object.h"
#include "toolkit/write/crc16.h"
#include "toolkit/write/xdata_write.h"

namespace {

constexpr uint16_t kCrcSeedObject = 0xC0C1;
// Unit of the high word of a record's size, and the length of each piece after the first when
// bits_end_object copies a long object out.
constexpr uint32_t kPage = 32768;

// Bits already written into the current byte: 0 for a fresh byte, 1 after the top bit, ...
// (the mask is a single bit, 256 down to 1).
int bits_in_current(uint16_t mask) {
  // Each halving of the mask down to 1 stands for one bit still free: 256 gives 0 used bits, 64
  // gives 2 and 1 gives 8.
  int n = 8;
  for (uint16_t m = mask; m > 1; m >>= 1) --n;
  return n;
}

uint32_t bit_position(const TkBitWriter* w) {
  // bytes_left still counts the current byte, so the difference is that byte's index. With two
  // bits used in the third byte the index is 2 and the position 8 * 2 + 2 = 18.
  uint32_t index = TK_BITS_BUFFER_SIZE - w->bytes_left;
  return 8u * (uint32_t(w->spill_count) * TK_BITS_BUFFER_SIZE + index) +
         uint32_t(bits_in_current(w->mask));
}

// Moves the full buffer to the target blob, or to the spill blob of the open object.
int16_t move_buffer_out(TkBitWriter* w) {
  TkBlob* writer = w->target ? w->target_writer : w->spill_writer;
  // The spill blob is made on the first overflow only, so an object that fits the buffer needs
  // none. The later overflows find its writer already open.
  if (!writer) {
    w->spill = blob_alloc(TK_BLOB_CHUNK_SIZE);
    if (!w->spill) return -1;
    w->spill_writer = blob_create(w->spill);
    if (!w->spill_writer) {
      blob_free(w->spill);
      w->spill = nullptr;
      return -1;
    }
    writer = w->spill_writer;
  }
  if (blob_write(writer, w->buffer, TK_BITS_BUFFER_SIZE) != 1) return -1;
  // Counted for the target blob as well as for the spill, because bit_position and
  // bits_written_bytes build their totals on it.
  ++w->spill_count;
  return 1;
}

// Begins the next byte (cleared), moving the buffer out when it is full.
int16_t next_byte(TkBitWriter* w) {
  // Reaching 0 means the byte just finished was the buffer's last. On failure the count is put
  // back, so the writer still describes a full buffer. The mask is left to the caller, who knows
  // how many bits the new byte gets.
  if (--w->bytes_left == 0) {
    if (move_buffer_out(w) != 1) {
      ++w->bytes_left;
      return -1;
    }
    w->bytes_left = TK_BITS_BUFFER_SIZE;
    w->current = w->buffer;
  } else {
    ++w->current;
  }
  *w->current = 0;
  return 1;
}

void free_spill(TkBitWriter* w) {
  if (w->spill_writer) blob_close(w->spill_writer);
  if (w->spill) blob_free(w->spill);
  w->spill_writer = nullptr;
  w->spill = nullptr;
}

// Sets the 32 bits of the data-size field that fall inside the piece [start, start + n). The
// field is an RL: its four bytes, least significant first, each most significant bit first; it
// spans five bytes when it does not begin on a byte.
void patch_size_field(const TkBitWriter* w, uint8_t* piece, uint32_t start, uint32_t n) {
  // Sections and blobs reserve no such field, and their bytes must pass unchanged.
  if (!w->size_field_reserved) return;
  uint32_t v = w->data_bits;
  uint64_t stream = (uint64_t(v & 0xFF) << 24) | (uint64_t((v >> 8) & 0xFF) << 16) |
                    (uint64_t((v >> 16) & 0xFF) << 8) | uint64_t(v >> 24);
  uint32_t first = w->size_field_bit >> 3;
  // The 32 bits are laid in a 40-bit window over the five bytes. With the field at bit 10 and a
  // size of 0x123, first is 1 and shift 6: the first byte's mask is 0x3F, keeping its two earlier
  // bits, and it takes 0x08, the top six bits of 0x23. On a byte boundary the fifth mask is 0 and
  // that byte stays as it is.
  int shift = 8 - int(w->size_field_bit & 7);
  uint64_t value = stream << shift, field = uint64_t(0xFFFFFFFFu) << shift;
  for (uint32_t k = 0; k < 5; ++k) {
    uint32_t byte = first + k;
    // The field can straddle two pieces of a spilled object; each call fills the bytes that lie in
    // its own piece.
    if (byte < start || byte >= start + n) continue;
    int at = 32 - 8 * int(k);
    uint8_t m = uint8_t(field >> at), b = uint8_t(value >> at);
    piece[byte - start] = uint8_t((piece[byte - start] & ~m) | b);
  }
}

int16_t write_out(TkBitWriter* w, const void* data, size_t n, uint16_t* crc) {
  if (n == 0) return 1;
  if (w->sink) {
    if (w->sink(w->sink_context, data, n) != 1) return 0;
  } else if (!w->out || stdio_write(data, 1, n, w->out) != n) {
    return tk_fail(TK_ERR_WRITE_FILE);
  }
  *crc = crc16(*crc, data, n);
  return 1;
}

// The stored 8-byte header is not copied: the length is written once as the size of the graphics,
// then length and count again in the header's place, then the bytes from offset 8. A blob holding
// primitives of 12 and 20 bytes has length 40 and gives 40, 40, 2 and 32 bytes.
int16_t write_graphics(TkBitWriter* w, TkBlob* graphics) {
  TkBlob* r = blob_open_read(graphics);
  if (!r) return -1;
  int32_t length = blob_length(r);
  // Count the primitives by walking their lengths; the walk stops at a length that does not fit.
  int32_t count = 0;
  int32_t pos = 8;
  while (pos + 4 <= length) {
    int32_t size = 0;
    // A size below 4 could not even cover its own length field, and a size of 0 would keep the
    // walk in place for ever.
    if (!blob_seek(r, pos) || !blob_read_long_raw(r, &size) || size < 4 || size > length - pos) break;
    pos += size;
    ++count;
  }
  int16_t ok = 1;
  if (bits_write_rl(w, uint32_t(length)) != 1 || bits_write_rl(w, uint32_t(length)) != 1 ||
      bits_write_rl(w, uint32_t(count)) != 1)
    ok = -1;
  uint8_t chunk[512];
  if (ok == 1 && length > 8 && blob_seek(r, 8)) {
    int32_t left = length - 8;
    while (left > 0 && ok == 1) {
      int32_t n = left < int32_t(sizeof chunk) ? left : int32_t(sizeof chunk);
      if (!blob_read(r, chunk, size_t(n)) || bits_write_bytes(w, chunk, size_t(n)) != 1) ok = -1;
      left -= n;
    }
  }
  blob_close(r);
  return ok;
}

}  // namespace

void bits_init(TkBitWriter* w, uint32_t start_offset) {
  // Frees what an earlier object left, which is why the writer must be zero-initialised before its
  // first use: stray pointers would be freed here. The output, sink, version and application
  // callback are not touched and carry over from object to object.
  bits_discard(w);
  w->bytes_left = TK_BITS_BUFFER_SIZE;
  w->mask = TK_BITS_NO_BIT;
  w->spill_count = 0;
  w->object_start = start_offset;
  w->current = w->buffer;
  w->buffer[0] = 0;
  w->size_field_reserved = 0;
  w->data_bits = 0;
  w->target = nullptr;
  w->target_writer = nullptr;
}

void bits_start_object(TkBitWriter* w, FILE* out) {
  w->out = out;
  long at = out ? stdio_tell(out) : 0;
  // A position that cannot be told comes back negative and counts as 0.
  bits_init(w, at > 0 ? uint32_t(at) : 0);
}

// Each pointer is nulled once freed, so a repeated call does nothing more.
void bits_discard(TkBitWriter* w) {
  free_spill(w);
  if (w->target_writer) blob_close(w->target_writer);
  if (w->target) blob_free(w->target);
  w->target = nullptr;
  w->target_writer = nullptr;
}

uint32_t bits_written_bytes(const TkBitWriter* w) {
  // A byte that has been begun counts whole, so 10 bits give 2 bytes.
  return uint32_t(w->spill_count) * TK_BITS_BUFFER_SIZE + (TK_BITS_BUFFER_SIZE - w->bytes_left) +
         (w->mask != TK_BITS_NO_BIT ? 1u : 0u);
}

int16_t bits_write_bit(TkBitWriter* w, int bit) {
  // The mask marks the bit written last, so it moves before the write; falling to 0 means the
  // current byte was full.
  w->mask >>= 1;
  if (w->mask == 0) {
    if (next_byte(w) != 1) {
      // Back to the full-byte state, matching the count that next_byte restored.
      w->mask = 1;
      return -1;
    }
    w->mask = 128;
    if (bit) *w->current = 128;
  } else if (bit) {
    *w->current |= uint8_t(w->mask);
  }
  return 1;
}

int16_t bits_write_bb(TkBitWriter* w, unsigned code) {
  // Both bits in the current byte when it has room for them (a fresh byte is cleared).
  if (w->mask >= 4) {
    // After the shift the mask stands on the lower of the two bits, so multiplying by it puts the
    // code in place: from 256 it becomes 64, and code 2 sets 128.
    w->mask = uint16_t(w->mask >> 2);
    *w->current = uint8_t(*w->current | (code & 3) * w->mask);
    return 1;
  }
  if (bits_write_bit(w, (code >> 1) & 1) != 1) return -1;
  return bits_write_bit(w, code & 1);
}

// Whole bytes leave the number of used bits in the current byte unchanged, apart from a fresh
// byte, which becomes full. With two bits used, the value's top six bits fill this byte and its
// low two open the next, so the mask stays at 64.
int16_t bits_write_rc(TkBitWriter* w, uint8_t value) {
  if (w->mask == TK_BITS_NO_BIT) {
    *w->current = value;
    w->mask = 1;
    return 1;
  }
  if (w->mask == 1) {
    if (next_byte(w) != 1) return -1;
    *w->current = value;
    return 1;
  }
  // The free bits of the current byte take the high part, the next byte begins with the rest.
  int free_bits = 8 - bits_in_current(w->mask);
  *w->current |= uint8_t(value >> (8 - free_bits));
  if (next_byte(w) != 1) return -1;
  *w->current = uint8_t(value << free_bits);
  return 1;
}

int16_t bits_write_rs(TkBitWriter* w, uint16_t value) {
  // Low byte first, whatever the byte order of the host; bits_write_rl does the same.
  uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  return bits_write_bytes(w, b, 2);
}

int16_t bits_write_rl(TkBitWriter* w, uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                  uint8_t(value >> 24)};
  return bits_write_bytes(w, b, 4);
}

int16_t bits_write_rd(TkBitWriter* w, double value) {
  uint8_t b[8];
  // Takes the bytes in memory order, so the low byte comes first only on a little-endian host.
  std::memcpy(b, &value, 8);
  return bits_write_bytes(w, b, 8);
}

// Picks the shortest form: 0 and 256 take two bits, 1 to 255 take ten, the rest eighteen. Negative
// values have their high byte set and so take the full form.
int16_t bits_write_bs(TkBitWriter* w, int16_t value) {
  uint16_t v = uint16_t(value);
  if (v == 0) return bits_write_bb(w, 2);
  if (v == 256) return bits_write_bb(w, 3);
  if ((v & 0xFF00) == 0) {
    if (bits_write_bb(w, 1) != 1) return -1;
    return bits_write_rc(w, uint8_t(v));
  }
  if (bits_write_bb(w, 0) != 1) return -1;
  return bits_write_rs(w, v);
}

int16_t bits_write_bl(TkBitWriter* w, int32_t value) {
  uint32_t v = uint32_t(value);
  if (v == 0) return bits_write_bb(w, 2);
  // Any bit above the low byte, as in every negative value, needs the full 34 bits; 1 to 255 take
  // ten.
  if (v & 0xFFFFFF00u) {
    if (bits_write_bb(w, 0) != 1) return -1;
    return bits_write_rl(w, v);
  }
  if (bits_write_bb(w, 1) != 1) return -1;
  return bits_write_rc(w, uint8_t(v));
}

int16_t bits_write_bd(TkBitWriter* w, double value) {
  static const double zero = 0.0, one = 1.0;
  // Comparing bytes rather than values keeps negative zero apart from zero, so its sign is written
  // out in full.
  if (std::memcmp(&value, &zero, 8) == 0) return bits_write_bb(w, 2);
  if (std::memcmp(&value, &one, 8) == 0) return bits_write_bb(w, 1);
  if (bits_write_bb(w, 0) != 1) return -1;
  return bits_write_rd(w, value);
}

int16_t bits_write_2bd(TkBitWriter* w, const double value[2]) {
  return bits_write_bd(w, value[0]) == 1 ? bits_write_bd(w, value[1]) : -1;
}

int16_t bits_write_3bd(TkBitWriter* w, const double value[3]) {
  for (int i = 0; i < 3; ++i)
    if (bits_write_bd(w, value[i]) != 1) return -1;
  return 1;
}

int16_t bits_write_2rd(TkBitWriter* w, const double value[2]) {
  return bits_write_rd(w, value[0]) == 1 ? bits_write_rd(w, value[1]) : -1;
}

// Writes either the default code or the whole double, with no partial form. The comparison is by
// value, so negative zero counts as equal to a default of zero.
int16_t bits_write_dd(TkBitWriter* w, double value, double default_value) {
  if (value == default_value) return bits_write_bb(w, 0);
  if (bits_write_bb(w, 3) != 1) return -1;
  return bits_write_rd(w, value);
}

int16_t bits_write_3dd(TkBitWriter* w, const double value[3], const double default_value[3]) {
  for (int i = 0; i < 3; ++i)
    if (bits_write_dd(w, value[i], default_value[i]) != 1) return -1;
  return 1;
}

int16_t bits_write_bt(TkBitWriter* w, double thickness) {
  if (thickness == 0.0) return bits_write_bit(w, 1);
  if (bits_write_bit(w, 0) != 1) return -1;
  return bits_write_bd(w, thickness);
}

int16_t bits_write_be(TkBitWriter* w, const double extrusion[3]) {
  // The test is exact: a direction that is off by rounding is written as three values.
  if (extrusion[0] == 0.0 && extrusion[1] == 0.0 && extrusion[2] == 1.0) return bits_write_bit(w, 1);
  if (bits_write_bit(w, 0) != 1) return -1;
  return bits_write_3bd(w, extrusion);
}

int16_t bits_write_point_zflag(TkBitWriter* w, const double point[3]) {
  // The flag comes first because it tells the reader whether a third coordinate follows.
  int flat = point[2] == 0.0;
  if (bits_write_bit(w, flat) != 1 || bits_write_rd(w, point[0]) != 1 ||
      bits_write_rd(w, point[1]) != 1)
    return -1;
  return flat ? 1 : bits_write_rd(w, point[2]);
}

// Start and end alternate axis by axis, each end value coded against the start value just written,
// so an axis on which they agree costs two bits for the end. Z is left out only when both ends
// have it at 0.
int16_t bits_write_line_points(TkBitWriter* w, const double start[3], const double end[3]) {
  int flat = start[2] == 0.0 && end[2] == 0.0;
  if (bits_write_bit(w, flat) != 1) return -1;
  for (int i = 0; i < (flat ? 2 : 3); ++i)
    if (bits_write_rd(w, start[i]) != 1 || bits_write_dd(w, end[i], start[i]) != 1) return -1;
  return 1;
}

int16_t bits_write_text(TkBitWriter* w, const char* text) {
  // A null text is written like an empty one: the count 0 and no characters, the pointer never
  // being read.
  size_t n = text ? std::strlen(text) : 0;
  if (n > 0x7FFF) n = 0x7FFF;  // the length is a signed 16-bit count
  if (bits_write_bs(w, int16_t(n)) != 1) return -1;
  return bits_write_bytes(w, text, n);
}

int16_t bits_write_bytes(TkBitWriter* w, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes that all fit in the buffer are packed in one pass; the state they leave is the one
  // byte-by-byte writes leave. Near the buffer's end the bytes go one by one, which moves it out.
  if (n > 0 && n < w->bytes_left) {
    uint8_t* out = w->current;
    if (w->mask == TK_BITS_NO_BIT) {
      std::memcpy(out, p, n);
      // From a fresh byte the data begin in the current byte itself, so the position moves n - 1
      // bytes and ends on a full byte. In the other cases it moves n.
      w->current = out + n - 1;
      w->bytes_left = uint16_t(w->bytes_left - (n - 1));
      w->mask = 1;
      return 1;
    }
    if (w->mask == 1) {
      std::memcpy(out + 1, p, n);
    } else if (n == 8) {
      // A raw double: the eight bytes as one big-endian number, shifted past the used bits.
      int used = bits_in_current(w->mask);
      uint64_t stream = 0;
      for (int i = 0; i < 8; ++i) stream = stream << 8 | p[i];
      // With used at 3, the top five bits complete the current byte, and the remaining 59, shifted
      // left by 5, fill eight more bytes whose last three bits are zero.
      out[0] = uint8_t(out[0] | (stream >> (56 + used)));
      uint64_t rest = stream << (8 - used);
      for (int i = 0; i < 8; ++i) out[1 + i] = uint8_t(rest >> (56 - 8 * i));
    } else {
      int used = bits_in_current(w->mask);
      // The carry holds the byte being put together: the low bits of one input byte above the high
      // bits of the next. The last carry becomes the new current byte, its free bits zero as later
      // writes need.
      uint8_t carry = uint8_t(*out | (p[0] >> used));
      for (size_t i = 0; i < n; ++i) {
        out[i] = carry;
        carry = uint8_t(p[i] << (8 - used));
        if (i + 1 < n) carry = uint8_t(carry | (p[i + 1] >> used));
      }
      out[n] = carry;
    }
    w->current = out + n;
    w->bytes_left = uint16_t(w->bytes_left - n);
    return 1;
  }
  for (size_t i = 0; i < n; ++i)
    if (bits_write_rc(w, p[i]) != 1) return -1;
  return 1;
}

int16_t bits_write_handle(TkBitWriter* w, const TkHandle* handle, uint8_t code) {
  int n = tk_handle_length(handle);
  // The low nibble of the code is dropped to make room for the count. Handle 0x1A2 with code 0x50
  // gives 52 01 A2.
  if (bits_write_rc(w, uint8_t((code & 0xF0) | n)) != 1) return -1;
  return bits_write_bytes(w, handle->bytes + (8 - n), size_t(n));
}

int16_t bits_write_handle_kind(TkBitWriter* w, const uint8_t record[9]) {
  static const uint8_t codes[5] = {0x20, 0x40, 0x50, 0x60, 0x30};
  TkHandle h;
  std::memcpy(h.bytes, record, 8);
  // A kind above 4 is written with code 0.
  return bits_write_handle(w, &h, record[8] < 5 ? codes[record[8]] : 0);
}

int16_t bits_write_handle_ref(TkBitWriter* w, const TkHandle* handle, const TkHandle* base,
                              uint8_t code) {
  // The smaller handle is taken from the larger, so the difference stays unsigned and its
  // direction goes into the code.
  bool below = tk_handle_compare(handle, base) < 0;
  TkHandle d;
  if (below)
    handle_sub(base, handle, &d);
  else
    handle_sub(handle, base, &d);
  if (tk_handle_is_null(&d)) return bits_write_handle(w, &d, code);
  static const TkHandle one = {{0, 0, 0, 0, 0, 0, 0, 1}};
  // A neighbouring handle needs the code byte alone: 0x60 for one above the base, 0x80 for one
  // below.
  if (tk_handle_compare(&d, &one) == 0) return bits_write_rc(w, below ? 0x80 : 0x60);
  if (!below) {
    if (tk_handle_length(&d) > tk_handle_length(handle)) return bits_write_handle(w, handle, 0x40);
    return bits_write_handle(w, &d, 0xA0);
  }
  // From base 0x2F0, handle 0x2E0 is 0x10 below and becomes C1 10, while handle 0x30 is 0x2C0
  // below, more than its own value, and is written absolute as 41 30.
  if (tk_handle_compare(&d, handle) >= 0) return bits_write_handle(w, handle, 0x40);
  return bits_write_handle(w, &d, 0xC0);
}

size_t modular_char_encode(const TkHandle* value, uint8_t out[10]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | value->bytes[i];
  size_t n = 0;
  // Ten groups of seven bits cover all 64, lowest group first, each with the continue bit set.
  // Empty high groups are then trimmed and the last byte loses that bit: 300 gives AC 02, and 0
  // keeps one byte.
  for (int i = 0; i < 10; ++i) out[i] = uint8_t(0x80 | ((v >> (7 * i)) & 0x7F));
  n = 10;
  while (n > 1 && out[n - 1] == 0x80) --n;
  out[n - 1] &= 0x7F;
  return n;
}

size_t modular_char_encode_signed(int32_t value, uint8_t out[6]) {
  bool negative = value < 0;
  // Negating as unsigned gives the right magnitude for the lowest 32-bit value too, where a signed
  // negation would overflow.
  uint32_t mag = negative ? 0u - uint32_t(value) : uint32_t(value);
  uint8_t sign = negative ? 0x40 : 0x00;
  size_t n = 0;
  for (;;) {
    uint8_t g = uint8_t(mag & 0x7F);
    mag >>= 7;
    if (mag != 0) {
      out[n++] = uint8_t(g | 0x80);
      continue;
    }
    // The last byte has room for six value bits beside the sign bit 0x40, so a final group of 64
    // or more needs another byte for the sign: -5 is 45, but -100 is E4 40.
    if (g >= 64) {
      out[n++] = uint8_t(g | 0x80);
      out[n++] = sign;
    } else {
      out[n++] = uint8_t(g | sign);
    }
    return n;
  }
}

// Reverses the byte order in place; a second call restores it.
void handle_swap_bytes(TkHandle* handle) {
  for (int i = 0; i < 4; ++i) {
    uint8_t t = handle->bytes[i];
    handle->bytes[i] = handle->bytes[7 - i];
    handle->bytes[7 - i] = t;
  }
}

int16_t bits_begin_object(TkBitWriter* w, FILE* out, uint16_t type, const TkHandle* handle,
                          uint8_t code, TkBlob* graphics, uint8_t is_entity) {
  return bits_begin_object_eed(w, out, type, handle, code, nullptr, graphics, is_entity);
}

int16_t bits_write_eed(TkBitWriter* w, TkBlob* xdata) {
  if (xdata) {
    // The items are encoded in a buffer shared through the toolkit state, because the size of an
    // application's data must be written before the data.
    uint8_t* space = tk_state ? tk_state->xdata_write_buffer : nullptr;
    if (!space) return -1;
    TkXdataBuffer buffer{space, TK_XDATA_WRITE_BUFFER_SIZE, 0};
    TkXdataTarget target{};
    target.version = w->output_version;
    TkBlob* r = blob_open_read(xdata);
    if (!r) return -1;
    TkXdataItem item;
    TkHandle app{};
    bool have_app = false;
    int16_t ok = 1;
    auto flush = [&]() -> int16_t {
      // An application without items is left out, and so are items that come before the first
      // application.
      if (!have_app || buffer.used == 0) return 1;
      if (bits_write_bs(w, int16_t(buffer.used)) != 1 || bits_write_handle(w, &app, 0x50) != 1 ||
          bits_write_bytes(w, buffer.data, buffer.used) != 1)
        return -1;
      return 1;
    };
    bool unknown = false;
    while (ok == 1 && xdata_read_item(r, &item)) {
      if (item.code == 1001) {
        // A new application closes the one before it, so flush must run while app still holds the
        // old handle.
        ok = flush();
        std::memcpy(app.bytes, item.value, 8);
        unknown = w->app_known && !w->app_known(w->app_context, &app);
        have_app = !unknown;
        // The application item itself counts as dropped, along with each item under it.
        if (unknown) ++w->xdata_items_dropped;
        xdata_buffer_reset(&buffer);
      } else if (unknown) {
        ++w->xdata_items_dropped;
      } else if (have_app && !xdata_serialize(&buffer, &target, &item)) {
        ok = -1;
      }
    }
    // No application item follows the last group, so it is flushed here.
    if (ok == 1) ok = flush();
    blob_close(r);
    if (ok != 1) return -1;
  }
  return bits_write_bs(w, 0);
}

int16_t bits_begin_object_eed(TkBitWriter* w, FILE* out, uint16_t type, const TkHandle* handle,
                              uint8_t code, TkBlob* xdata, TkBlob* graphics, uint8_t is_entity) {
  bits_start_object(w, out);
  if (bits_write_bs(w, int16_t(type)) != 1) return -1;
  auto reserve = [w]() {
    // The position is noted before the placeholder goes out, since bits_end_object must find the
    // field's first bit. The zero keeps its 32 bits until the size is known.
    w->size_field_bit = bit_position(w);
    w->size_field_mask = w->mask;
    w->size_field_reserved = 1;
    return bits_write_rl(w, 0);
  };
  if (w->output_version >= 7 && reserve() != 1) return -1;
  if (bits_write_handle(w, handle, code) != 1) return -1;
  if (bits_write_eed(w, xdata) != 1) return -1;
  if (is_entity) {
    if (bits_write_bit(w, graphics ? 1 : 0) != 1) return -1;
    if (graphics && write_graphics(w, graphics) != 1) return -1;
  }
  if (w->output_version < 7 && reserve() != 1) return -1;
  return 1;
}

// The position counts from the first bit of the object's type. It must be marked before
// bits_end_object, which stores it; otherwise the field gets the 0 set by bits_init.
void bits_mark_data_end(TkBitWriter* w) { w->data_bits = bit_position(w); }

int16_t bits_end_object(TkBitWriter* w) {
  uint32_t size = bits_written_bytes(w);
  uint32_t buffered = size - uint32_t(w->spill_count) * TK_BITS_BUFFER_SIZE;
  TkBlob* reader = nullptr;
  if (w->spill) {
    // The tail still in the buffer joins the spilled part, so that the whole object can be read
    // back in order.
    if (blob_write(w->spill_writer, w->buffer, buffered) != 1 ||
        blob_close_write(w->spill_writer) != 1) {
      blob_free(w->spill);
      w->spill = nullptr;
      w->spill_writer = nullptr;
      return tk_fail(TK_ERR_FLUSH_OBJECT);
    }
    w->spill_writer = nullptr;
    reader = blob_open_read(w->spill);
    if (!reader || !tk_state || !tk_state->write_buffer) {
      if (reader) blob_close(reader);
      free_spill(w);
      return tk_fail(TK_ERR_FLUSH_OBJECT);
    }
  }
  uint16_t crc = kCrcSeedObject;
  uint8_t ms[4];
  size_t ms_len = 2;
  if (size <= 0x7FFF) {
    ms[0] = uint8_t(size);
    ms[1] = uint8_t(size >> 8);
  } else {
    // The low word carries the size modulo 32768 with its top bit set to announce a second word.
    // 70000 gives 4464 + 32768 = 37232 and 2, hence 70 91 02 00.
    uint16_t lo = uint16_t(size % kPage + kPage), hi = uint16_t(size / kPage);
    ms[0] = uint8_t(lo);
    ms[1] = uint8_t(lo >> 8);
    ms[2] = uint8_t(hi);
    ms[3] = uint8_t(hi >> 8);
    ms_len = 4;
  }
  int16_t ok = write_out(w, ms, ms_len, &crc);
  uint32_t done = 0;
  while (ok == 1 && done < size) {
    // A long object's first piece takes the remainder and one page, leaving whole pages: 70000
    // goes out as 37232 and 32768. The shared write buffer must hold a first piece of up to 65535
    // bytes.
    uint32_t piece = done == 0 ? (size <= 0x7FFF ? size : size % kPage + kPage) : kPage;
    if (piece > size - done) piece = size - done;
    // Without a spill the object is at most 16384 bytes, so a single piece covers it and the
    // buffer needs no offset.
    uint8_t* bytes = w->buffer;
    if (reader) {
      bytes = tk_state->write_buffer;
      if (!blob_read(reader, bytes, piece)) ok = tk_fail(TK_ERR_FLUSH_OBJECT);
    }
    if (ok == 1) {
      // The size field has to be filled before the piece goes out, or the CRC would cover the
      // placeholder.
      patch_size_field(w, bytes, done, piece);
      ok = write_out(w, bytes, piece, &crc);
    }
    done += piece;
  }
  if (reader) blob_close(reader);
  free_spill(w);
  if (ok != 1) return 0;
  // Copied out first, because write_out changes crc while writing these two bytes.
  uint8_t c[2] = {uint8_t(crc), uint8_t(crc >> 8)};
  return write_out(w, c, 2, &crc) == 1 ? 1 : 0;
}

int16_t bits_blob_begin(TkBitWriter* w) {
  // Must come before the target is set, since it discards and nulls any target.
  bits_init(w, 0);
  w->target = blob_alloc(TK_BLOB_CHUNK_SIZE);
  if (!w->target) return 0;
  w->target_writer = blob_create(w->target);
  if (!w->target_writer) {
    blob_free(w->target);
    w->target = nullptr;
    return 0;
  }
  return 1;
}

TkBlob* bits_blob_end(TkBitWriter* w, uint32_t* bit_count) {
  // Both lengths are taken before the blob is closed. The last byte is stored whole, so the bit
  // count alone tells where the data end: 10 bits make 2 bytes.
  uint32_t bits = bit_position(w);
  uint32_t buffered = bits_written_bytes(w) - uint32_t(w->spill_count) * TK_BITS_BUFFER_SIZE;
  TkBlob* result = w->target;
  if (!result || blob_write(w->target_writer, w->buffer, buffered) != 1 ||
      blob_close_write(w->target_writer) != 1) {
    bits_discard(w);
    if (bit_count) *bit_count = 0;
    return nullptr;
  }
  // The caller owns the blob from here; a pointer left behind would let the next bits_init free
  // it.
  w->target = nullptr;
  w->target_writer = nullptr;
  if (bit_count) *bit_count = bits;
  return result;
}

int16_t bits_blob_put_text(TkBitWriter* w, const char* text) { return bits_write_text(w, text); }
// The reference code is fixed at 4, so whatever kind of reference it was is not kept in the blob.
int16_t bits_blob_put_handle(TkBitWriter* w, const TkHandle* handle) {
  return bits_write_handle(w, handle, 0x40);
}
int16_t bits_blob_put_bl(TkBitWriter* w, int32_t value) { return bits_write_bl(w, value); }
int16_t bits_blob_put_bs(TkBitWriter* w, int16_t value) { return bits_write_bs(w, value); }
int16_t bits_blob_put_bd(TkBitWriter* w, double value) { return bits_write_bd(w, value); }
int16_t bits_blob_put_3bd(TkBitWriter* w, const double value[3]) {
  return bits_write_3bd(w, value);
}
