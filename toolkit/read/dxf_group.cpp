// The DXF group reader: one group (a code and its value) at a time from a text or binary DXF
// file into the drawing's group slot. Every other DXF reader sees the file only through this
// reader and the file layer's position and seek; none parses bytes or lines itself. Lines are
// taken straight from the file cache's block, so a group costs no call per byte.
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit/core/hdr.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dxf_reader.h"

namespace {

enum class Value { Real, Short, Bool, Long, Long64, Handle, Binary, Chunk, Text };

// The value type of a group code, for both layouts. Releases after AC1015 write codes of their
// own (true colours, transparencies, 64-bit sizes, more binary data and handles) even into files
// that name an older release; each has a fixed size in the binary layout, and a code read with
// the wrong size puts every later group out of step.
constexpr Value value_of_code(uint16_t c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return Value::Real;
  // Binary files give the flags 290-299 in one byte; text files as any 16-bit value.
  if (c >= 290 && c <= 299) return Value::Bool;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return Value::Short;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
    return Value::Long;
  if (c >= 160 && c <= 169) return Value::Long64;
  if (c == 5 || c == 105 || (c >= 320 && c <= 369) || c == 1005 || (c >= 390 && c <= 399) ||
      c == 480 || c == 481)
    return Value::Handle;
  if (c >= 310 && c <= 319) return Value::Binary;
  if (c == 1004) return Value::Chunk;
  return Value::Text;
}

// The value type of every code, looked up once per group.
struct ValueTable {
  Value v[1100];
  constexpr ValueTable() : v() {
    for (uint16_t c = 0; c < 1100; ++c) v[c] = value_of_code(c);
  }
};
constexpr ValueTable kValues;

Value value_type(uint16_t code) { return code < 1100 ? kValues.v[code] : Value::Text; }

TkFile* file_of(const DxfState* s) { return s->drawing->file; }

// Little-endian values of a binary file.
uint16_t le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint32_t le32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t le64(const uint8_t* b) { return uint64_t(le32(b + 4)) << 32 | le32(b); }

double real_from(const uint8_t* b) {
  // Zeros, denormals, infinities and NaNs all read as 0.0: none is a coordinate a drawing means.
  unsigned exponent = ((b[7] & 0x7Fu) << 4) | (b[6] >> 4);
  if (exponent == 0 || exponent == 0x7FF) return 0.0;
  uint64_t bits = le64(b);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void advance(TkFile* f, size_t n) {
  f->read_pointer += n;
  f->left -= static_cast<int32_t>(n);
}

void report_line_fault(TkError error) {
  if (tk_state && tk_state->error_callback) tk_state->error_callback(6);
  tk_fail(error);
}

// Where the value of a line in p[0..avail) stops: its first control character other than a
// tab (the line end, usually), or avail. Eight bytes are tested at once; the lowest flagged byte
// of a word is exact (bytes above it may be flagged falsely), and a tab flagged goes on after it.
[[gnu::always_inline]] inline size_t first_control(const uint8_t* p, size_t avail) {
  size_t i = 0;
  while (i + 8 <= avail) {
    uint64_t w = le64(p + i);
    uint64_t flagged = (w - 0x2020202020202020u) & ~w & 0x8080808080808080u;
    if (!flagged) {
      i += 8;
      continue;
    }
    size_t k = i + static_cast<size_t>(__builtin_ctzll(flagged) >> 3);
    if (p[k] != 9) return k;
    i = k + 1;
  }
  while (i < avail && (p[i] >= 32 || p[i] == 9)) ++i;
  return i;
}

#if defined(__SSE2__)
// A bit for each of 16 bytes that is a control character other than the tab (below 32).
[[gnu::always_inline]] inline uint32_t control_bytes(__m128i v) {
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
  const __m128i tab = _mm_cmpeq_epi8(v, _mm_set1_epi8(9));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(tab, below)));
}
#endif

// One line as file_gets gives it (ending at CR, LF or either pair), without its line end, into
// the text buffer; null at the end of the file. Bytes beyond the buffer are left for the next read.
bool read_raw_line(DxfState* s, size_t* length) {
  TkFile* f = file_of(s);
  if (f->end) return false;
  char* out = s->text;
  size_t n = 0;
  int last = 0;
  bool any = false;
  while (n < DXF_TEXT_CAPACITY - 1) {
    if (f->left <= 0) {
      int c = file_getc(f);  // moves to the next block
      if (f->end) break;
      any = true;
      if (c == '\r' || c == '\n') {
        last = c;
        break;
      }
      out[n++] = static_cast<char>(c);
      continue;
    }
    const uint8_t* p = f->read_pointer;
    size_t avail = static_cast<size_t>(f->left);
    size_t room = DXF_TEXT_CAPACITY - 1 - n;
    if (avail > room) avail = room;
    size_t i = 0;
    while (i < avail && p[i] != '\r' && p[i] != '\n') ++i;
    std::memcpy(out + n, p, i);
    n += i;
    any = true;
    if (i < avail) {
      last = p[i];
      f->read_pointer += i + 1;
      f->left -= static_cast<int32_t>(i + 1);
      break;
    }
    f->read_pointer += i;
    f->left -= static_cast<int32_t>(i);
  }
  if (!any) return false;
  if (last) {
    // The other half of a CR LF or LF CR pair belongs to this line end.
    int pair = last == '\r' ? '\n' : '\r';
    if (f->left > 0) {
      if (*f->read_pointer == pair) {
        ++f->read_pointer;
        --f->left;
      }
    } else {
      uint32_t here = file_tell(f);
      int c = file_getc(f);
      if (f->end) {
        f->end = 0;
      } else if (c != pair) {
        file_seek(f, here, 0);
      }
    }
  }
  out[n] = 0;
  *length = n;
  return true;
}

// Exact powers of ten for the quick decimal conversion.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

void set_handle(DxfState* s) {
  // Text that is not a handle leaves the null handle, as for a damaged record.
  tk_handle_from_hex(s->text, &s->group.handle);
}

// A group line with a damaged byte (one no text file holds in a code or a number, or a control
// byte that cut the line short) is read up to it, and counted once for the load's note.
void note_damaged_value(DxfState* s) {
  const uint32_t here = dxf_tell(s);
  if (here <= s->damaged_value_at) return;
  s->damaged_value_at = here;
  tk_note(s->drawing, TK_NOTE_VALUE_DAMAGED);
}

bool has_high_byte(const char* text, size_t length) {
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) any |= static_cast<unsigned char>(text[i]);
  return any >= 0x80;
}

void convert_text_value(DxfState* s) {
  TkDxfGroup& g = s->group;
  const Value type = value_type(g.code);
  if ((type == Value::Real || type == Value::Short || type == Value::Bool || type == Value::Long ||
       type == Value::Long64) &&
      (g.line_length > g.length || has_high_byte(s->text, g.length)))
    note_damaged_value(s);
  switch (type) {
    case Value::Real: g.real = dxf_parse_value_double(s->text); break;
    case Value::Short:
    case Value::Bool: g.i16 = static_cast<int16_t>(dxf_parse_long(s->text)); break;
    case Value::Long: g.i32 = static_cast<int32_t>(dxf_parse_long(s->text)); break;
    case Value::Long64: g.i32 = static_cast<int32_t>(dxf_parse_long_long(s->text)); break;
    case Value::Handle: set_handle(s); break;
    default: break;
  }
}

// The code of a code line of spaces and up to four digits, the usual form; -1 for any other,
// which the full reading takes.
int32_t plain_code(const char* t) {
  while (*t == ' ') ++t;
  int32_t code = 0;
  int digits = 0;
  for (; *t >= '0' && *t <= '9' && digits < 5; ++t, ++digits) code = code * 10 + (*t - '0');
  return *t == 0 && digits > 0 && digits <= 4 ? code : -1;
}

int16_t read_line(DxfState* s);

// Whether a value line is a record's name: capitals (one at least), digits and underscores.
bool is_record_name(const char* t) {
  bool capital = false;
  for (; *t; ++t) {
    const bool upper = *t >= 'A' && *t <= 'Z';
    if (!(upper || (*t >= '0' && *t <= '9') || *t == '_')) return false;
    capital = capital || upper;
  }
  return capital;
}

// A UTF-8 byte-order mark that a text editor put before the file's first line is no part of
// its code: it is taken off, and is no damage. The same bytes before a later line are.
void drop_byte_order_mark(DxfState* s) {
  TkDxfGroup& g = s->group;
  if (g.length < 3 || std::memcmp(s->text, "\xEF\xBB\xBF", 3) != 0 ||
      dxf_tell(s) > g.line_length + 2)
    return;
  std::memmove(s->text, s->text + 3, g.line_length - 3 + 1);
  g.length -= 3;
  g.line_length -= 3;
}

int16_t read_text_group(DxfState* s) {
  if (!read_line(s)) return 0;
  if (static_cast<unsigned char>(s->text[0]) == 0xEF) drop_byte_order_mark(s);
  // A code line that a control byte cut short was damaged: its group is read as the digits
  // before the byte say, and counted.
  const bool code_cut = s->group.line_length > s->group.length;
  const int32_t plain = plain_code(s->text);
  if (plain >= 0) {
    s->group.code = static_cast<uint16_t>(plain);
    if (code_cut) note_damaged_value(s);
    if (!read_line(s)) return 0;
    if (!s->names_only) convert_text_value(s);
    return 1;
  }
  for (const char* p = s->text; *p; ++p) {
    char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      report_line_fault(TK_ERR_DXF_NOT_NUMERIC);
      return 0;
    }
  }
  // A code line without a digit, or with a byte beyond ASCII, comes of damage, and reads as
  // code 0. It stands for the group 0 of a record when the value line after it is a record's
  // name; before any other value it would make a record of that value, which the file does not
  // have: that pair goes as a comment.
  bool digit = false, foreign = false;
  for (const char* p = s->text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    digit = digit || (c >= '0' && c <= '9');
    foreign = foreign || c >= 0x80;
  }
  s->group.code = static_cast<uint16_t>(dxf_parse_long(s->text));
  if (code_cut || foreign) note_damaged_value(s);
  if (!dxf_read_line(s)) return 0;
  if ((!digit || foreign) && s->group.code == 0 && !is_record_name(s->text)) s->group.code = 999;
  if (!s->names_only) convert_text_value(s);
  return 1;
}

void skip_value_bytes(DxfState* s, size_t n) {
  TkFile* f = file_of(s);
  if (f->left >= static_cast<int32_t>(n)) {
    f->read_pointer += n;
    f->left -= static_cast<int32_t>(n);
    return;
  }
  uint8_t b[8];
  file_read(b, 1, n, f);
}

// A zero-terminated string; bytes beyond the buffer are passed over so the next group is found.
void read_binary_string(DxfState* s) {
  TkFile* f = file_of(s);
  // Names and handles are a few bytes: taken eight at a time while they lie in the block (the
  // buffer holds far more than the short run, and nothing reads past a value's zero), else byte
  // by byte.
  constexpr size_t kShort = 64;
  size_t avail = f->left > 0 ? static_cast<size_t>(f->left) : 0;
  const uint8_t* p = f->read_pointer;
  if (avail >= kShort) {
    for (size_t at = 0; at < kShort; at += 8) {
      uint64_t w = le64(p + at);
      std::memcpy(s->text + at, p + at, 8);
      // The lowest flagged byte is the first zero; bytes above a zero may be flagged falsely.
      uint64_t zero = (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
      if (zero) {
        size_t i = at + static_cast<size_t>(__builtin_ctzll(zero) >> 3);
        s->text[i] = 0;
        s->group.length = i;
        advance(f, i + 1);
        return;
      }
    }
  } else {
    size_t i = 0;
    while (i < avail && p[i]) {
      s->text[i] = static_cast<char>(p[i]);
      ++i;
    }
    if (i < avail) {
      s->text[i] = 0;
      s->group.length = i;
      advance(f, i + 1);
      return;
    }
  }
  // A longer string, or one that goes on in the next block.
  size_t n = 0;
  for (;;) {
    if (f->left > 0) {
      const uint8_t* p = f->read_pointer;
      size_t avail = static_cast<size_t>(f->left);
      const void* z = std::memchr(p, 0, avail);
      size_t take = z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : avail;
      size_t room = DXF_TEXT_CAPACITY - 1 - n;
      std::memcpy(s->text + n, p, take < room ? take : room);
      n += take < room ? take : room;
      size_t used = z ? take + 1 : take;
      f->read_pointer += used;
      f->left -= static_cast<int32_t>(used);
      if (z) break;
      continue;
    }
    int c = file_getc(f);
    if (f->end || c == 0) break;
    if (n < DXF_TEXT_CAPACITY - 1) s->text[n++] = static_cast<char>(c);
  }
  s->text[n] = 0;
  s->group.length = n;
}

// A zero-terminated string passed over: a scan looks at the texts of code 0 groups only, so the
// text of the other groups it reads is left as it was.
void skip_binary_string(DxfState* s) {
  TkFile* f = file_of(s);
  for (;;) {
    if (f->left > 0) {
      const uint8_t* p = f->read_pointer;
      size_t avail = static_cast<size_t>(f->left);
      const void* z = std::memchr(p, 0, avail);
      size_t used = z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) + 1 : avail;
      advance(f, used);
      if (z) return;
      continue;
    }
    int c = file_getc(f);
    if (f->end || c == 0) return;
  }
}

// A string value, or a handle written as one, of the group whose code is read.
void read_string_value(DxfState* s, Value type) {
  if (s->names_only && (type == Value::Handle || s->group.code != 0)) {
    skip_binary_string(s);
    return;
  }
  read_binary_string(s);
  if (type == Value::Handle) set_handle(s);
}

void read_value_bytes(DxfState* s, uint8_t* b, size_t n);

// Any group, value by value through the file layer: groups across a block boundary, the one-byte
// codes of older files, binary data and chunks.
int16_t read_binary_group_slowly(DxfState* s);

int16_t read_binary_group(DxfState* s) {
  TkFile* f = file_of(s);
  // A string that starts in the current block is read from it (numbers were taken before).
  if (s->drawing->version >= TK_VERSION_AC1012 && !f->end && f->left >= 2) {
    uint16_t c = le16(f->read_pointer);
    Value type = value_type(c);
    if (type == Value::Text || type == Value::Handle) {
      s->group.code = c;
      advance(f, 2);
      read_string_value(s, type);
      return 1;
    }
  }
  return read_binary_group_slowly(s);
}

int16_t read_binary_group_slowly(DxfState* s) {
  TkFile* f = file_of(s);
  TkDxfGroup& g = s->group;
  uint16_t code;
  if (s->drawing->version < TK_VERSION_AC1012) {
    int c = file_getc(f);
    if (f->end) return 0;
    code = static_cast<uint16_t>(c == 255 ? static_cast<uint16_t>(dxf_read_short(s)) : c);
  } else {
    code = static_cast<uint16_t>(dxf_read_short(s));
  }
  if (f->end) return 0;
  g.code = code;
  switch (value_type(g.code)) {
    case Value::Real:
      if (s->names_only) {
        skip_value_bytes(s, 8);
      } else {
        g.real = dxf_read_double(s);
      }
      break;
    case Value::Short: g.i16 = dxf_read_short(s); break;
    case Value::Bool: {
      int c = file_getc(f);
      g.i16 = static_cast<int16_t>(f->end ? 0 : c);
      break;
    }
    case Value::Long: g.i32 = dxf_read_long(s); break;
    case Value::Long64: {
      // No reader takes more than the low half; the text is the value as a text file gives it,
      // so both layouts hand the same group on.
      uint8_t b[8] = {};
      read_value_bytes(s, b, 8);
      auto v = static_cast<int64_t>(le64(b));
      g.i32 = static_cast<int32_t>(v);
      char* end = std::to_chars(s->text, s->text + 24, v).ptr;
      *end = 0;
      g.length = static_cast<size_t>(end - s->text);
      break;
    }
    case Value::Handle: read_string_value(s, Value::Handle); break;
    case Value::Binary: {
      // The length byte is unsigned: up to 255 bytes, shown as hexadecimal text.
      uint8_t bytes[256];
      size_t n = static_cast<size_t>(file_getc(f));
      if (f->end) n = 0;
      n = file_read(bytes, 1, n, f);
      static const char digits[] = "0123456789ABCDEF";
      for (size_t i = 0; i < n; ++i) {
        s->text[2 * i] = digits[bytes[i] >> 4];
        s->text[2 * i + 1] = digits[bytes[i] & 15];
      }
      s->text[2 * n] = 0;
      g.length = 2 * n;
      break;
    }
    case Value::Chunk: {
      size_t n = static_cast<size_t>(file_getc(f));
      if (f->end) n = 0;
      n = file_read(s->text, 1, n, f);
      s->text[n] = 0;
      g.chunk_length = static_cast<int16_t>(n);
      g.length = n;
      break;
    }
    case Value::Text: read_string_value(s, Value::Text); break;
  }
  return 1;
}

}  // namespace

namespace {

// A line the quick way does not take: longer ones, ones that reach the end of the cache block,
// ones with a control character before their end.
[[gnu::noinline]] int16_t read_line_slowly(DxfState* s) {
  TkFile* f = file_of(s);
  size_t n = 0;
  const uint8_t* p = f->read_pointer;
  size_t avail = f->left > 0 && !f->end ? static_cast<size_t>(f->left) : 0;
  // Usually the line, its end and the byte after it are all in the current block: one pass
  // finds where the value stops and where the line ends.
  size_t cut = first_control(p, avail);
  size_t end = cut;
  while (end < avail && p[end] != '\r' && p[end] != '\n') ++end;
  if (end + 1 < avail) {
    // Most lines are a few bytes: with 16 bytes in the block they are taken in one fixed-size
    // copy (the bytes past the line are cut off below), or two overlapping ones up to 32 bytes,
    // instead of a library call per line.
    static_assert(sizeof(s->text) > 32, "a short line is copied 16 bytes at a time");
    if (end <= 32 && avail >= 16) {
      std::memcpy(s->text, p, 16);
      if (end > 16) std::memcpy(s->text + end - 16, p + end - 16, 16);
    } else {
      std::memcpy(s->text, p, end);
    }
    size_t used = end + 1;
    if (p[used] == (p[end] == '\r' ? '\n' : '\r')) ++used;
    f->read_pointer += used;
    f->left -= static_cast<int32_t>(used);
    s->text[end] = 0;
    s->group.line_length = end;
    n = cut;
    s->text[n] = 0;
  } else {
    if (!read_raw_line(s, &n)) return 0;
    s->group.line_length = n;
    // Anything from the first control character on (tabs excepted) is not part of the value.
    char* t = s->text;
    for (size_t i = 0; i < n; ++i) {
      auto c = static_cast<unsigned char>(t[i]);
      if (c < 32 && c != 9) {
        t[i] = 0;
        n = i;
        break;
      }
    }
  }
  s->group.length = n;
  if (n > DXF_MAX_LINE) {
    report_line_fault(TK_ERR_DXF_LINE_TOO_LONG);
    return 0;
  }
  return 1;
}

[[gnu::always_inline]] inline int16_t read_line(DxfState* s) {
#if defined(__SSE2__)
  // Most lines are shorter than 32 bytes. With the byte after them in the block, one look at 32
  // bytes finds a line's first control character; when that is its end, the line is taken in
  // two fixed-size copies, without a loop or a branch on its length.
  static_assert(sizeof(s->text) > 32, "a short line is copied 32 bytes at a time");
  TkFile* f = file_of(s);
  const uint8_t* p = f->read_pointer;
  if (f->left > 32 && !f->end) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const uint32_t control = control_bytes(low) | control_bytes(high) << 16;
    const size_t cut = control ? static_cast<size_t>(__builtin_ctz(control)) : 32;
    if (cut < 32 && (p[cut] == '\n' || p[cut] == '\r')) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s->text), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s->text + 16), high);
      s->text[cut] = 0;
      size_t used = cut + 1;
      if (p[used] == (p[cut] == '\r' ? '\n' : '\r')) ++used;
      advance(f, used);
      s->group.length = s->group.line_length = cut;
      return 1;
    }
  }
#endif
  return read_line_slowly(s);
}

}  // namespace

int16_t dxf_read_line(DxfState* s) { return read_line(s); }

namespace {

// n bytes of a binary value, straight from the cache block when they are all in it.
void read_value_bytes(DxfState* s, uint8_t* b, size_t n) {
  TkFile* f = file_of(s);
  if (f->left >= static_cast<int32_t>(n)) {
    std::memcpy(b, f->read_pointer, n);
    f->read_pointer += n;
    f->left -= static_cast<int32_t>(n);
    return;
  }
  file_read(b, 1, n, f);
}

}  // namespace

double dxf_read_double(DxfState* s) {
  uint8_t b[8] = {};
  read_value_bytes(s, b, 8);
  return real_from(b);
}

int32_t dxf_read_long(DxfState* s) {
  uint8_t b[4] = {};
  read_value_bytes(s, b, 4);
  return static_cast<int32_t>(le32(b));
}

int16_t dxf_read_short(DxfState* s) {
  uint8_t b[2] = {};
  read_value_bytes(s, b, 2);
  return static_cast<int16_t>(le16(b));
}

namespace {

int16_t read_group_passing_comments(DxfState* s) {
  TkFile* f = file_of(s);
  for (;;) {
    int16_t ok = s->drawing->file_kind == TK_FILE_BINARY_DXF ? read_binary_group(s)
                                                              : read_text_group(s);
    if (!ok) return 0;
    if (s->utf8_text && value_type(s->group.code) == Value::Text) dxf_text_from_utf8(s);
    // A comment that ends the file is what the file ends with.
    if (s->group.code != 999 || f->end || dxf_tell(s) >= s->file_length) return 1;
  }
}

}  // namespace

int16_t dxf_read_group(DxfState* s) {
  const TkDrawing* d = s->drawing;
  TkFile* f = d->file;
  // Numbers in a binary file, most of its groups, are taken here at the least cost; none is a
  // comment.
  constexpr int32_t kLongestNumberGroup = 2 + 8;
  if (d->file_kind == TK_FILE_BINARY_DXF && d->version >= TK_VERSION_AC1012 && !f->end &&
      f->left >= kLongestNumberGroup) {
    const uint8_t* p = f->read_pointer;
    uint16_t c = le16(p);
    TkDxfGroup& g = s->group;
    switch (value_type(c)) {
      case Value::Real:
        g.code = c;
        if (!s->names_only) g.real = real_from(p + 2);
        advance(f, 10);
        return 1;
      case Value::Short:
        g.code = c;
        g.i16 = static_cast<int16_t>(le16(p + 2));
        advance(f, 4);
        return 1;
      case Value::Bool:
        g.code = c;
        g.i16 = p[2];
        advance(f, 3);
        return 1;
      case Value::Long:
        g.code = c;
        g.i32 = static_cast<int32_t>(le32(p + 2));
        advance(f, 6);
        return 1;
      default: break;
    }
  }
  return read_group_passing_comments(s);
}

namespace {

// The bytes of each code's value in a binary file: a fixed size, a zero-terminated string, or
// binary data that the quick pass leaves to the group reader.
constexpr uint8_t kStringValue = 0;
constexpr uint8_t kOtherValue = 255;

constexpr uint8_t value_size_of(Value type) {
  switch (type) {
    case Value::Real: return 8;
    case Value::Short: return 2;
    case Value::Bool: return 1;
    case Value::Long: return 4;
    case Value::Long64: return 8;
    case Value::Text:
    case Value::Handle: return kStringValue;
    default: return kOtherValue;
  }
}

struct SizeTable {
  uint8_t v[1100];
  constexpr SizeTable() : v() {
    for (uint16_t c = 0; c < 1100; ++c) v[c] = value_size_of(kValues.v[c]);
  }
};
constexpr SizeTable kSizes;

}  // namespace

namespace {

// The end of a line that lies whole in p[0..avail) with the byte after its end (the other half
// of a CR LF or LF CR pair is looked for there), as dxf_read_line takes it, and the length of its
// value; null for a line the group reader must take: one that reaches the block's end, holds a
// control character other than a tab, or is too long.
const uint8_t* whole_line(const uint8_t* p, size_t avail, size_t* length) {
  const size_t cut = first_control(p, avail);
  if (cut + 1 >= avail || (p[cut] != '\r' && p[cut] != '\n') || cut > DXF_MAX_LINE)
    return nullptr;
  size_t used = cut + 1;
  if (p[used] == (p[cut] == '\r' ? '\n' : '\r')) ++used;
  *length = cut;
  return p + used;
}

// The text layout of dxf_skip_groups: code lines of spaces and up to four digits, and the value
// lines after them, passed over without being copied.
uint32_t skip_text_groups(DxfState* s, uint32_t limit) {
  TkFile* f = file_of(s);
  if (f->end || f->left <= 0) return 0;
  const uint8_t* p = f->read_pointer;
  const uint8_t* const end = p + f->left;
  uint32_t n = 0;
  while (n < limit) {
    size_t length = 0;
    const uint8_t* value = whole_line(p, static_cast<size_t>(end - p), &length);
    if (!value) break;
    size_t i = 0;
    while (i < length && p[i] == ' ') ++i;
    const size_t first_digit = i;
    int32_t code = 0;
    while (i < length && p[i] >= '0' && p[i] <= '9' && i - first_digit < 5)
      code = code * 10 + (p[i++] - '0');
    if (i != length || i == first_digit || i - first_digit > 4 || code == 0 || code == 999) break;
    const uint8_t* next = whole_line(value, static_cast<size_t>(end - value), &length);
    if (!next) break;
    p = next;
    ++n;
  }
  advance(f, static_cast<size_t>(p - f->read_pointer));
  return n;
}

}  // namespace

uint32_t dxf_skip_groups(DxfState* s, uint32_t limit) {
  TkFile* f = file_of(s);
  if (s->drawing->file_kind == TK_FILE_TEXT_DXF) return skip_text_groups(s, limit);
  if (s->drawing->file_kind != TK_FILE_BINARY_DXF || s->drawing->version < TK_VERSION_AC1012 ||
      f->end || f->left <= 0)
    return 0;
  const uint8_t* p = f->read_pointer;
  const uint8_t* end = p + f->left;
  uint32_t n = 0;
  while (n < limit && end - p > 2) {
    uint16_t c = le16(p);
    if (c == 0 || c == 999) break;
    uint8_t size = c < 1100 ? kSizes.v[c] : kStringValue;
    const uint8_t* value = p + 2;
    size_t avail = static_cast<size_t>(end - value);
    if (size == kStringValue) {
      const void* z = std::memchr(value, 0, avail);
      if (!z) break;
      p = static_cast<const uint8_t*>(z) + 1;
    } else {
      if (size == kOtherValue || size > avail) break;
      p = value + size;
    }
    ++n;
  }
  advance(f, static_cast<size_t>(p - f->read_pointer));
  return n;
}

namespace {

// The code-page byte (or two bytes) of a character, by the page's table; 0 when it has none.
int page_bytes(int16_t page, uint32_t code, uint8_t out[2]) {
  uint16_t c = 0;
  if (code > 0xFFFF || !tk_codepage_code_of(page, static_cast<uint16_t>(code), &c)) return 0;
  out[0] = static_cast<uint8_t>(c >> 8);
  out[1] = static_cast<uint8_t>(c);
  if (out[0]) return 2;
  out[0] = out[1];
  return 1;
}

// The length of a UTF-8 sequence at p and its character; 0 when p starts none.
int utf8_sequence(const unsigned char* p, const unsigned char* end, uint32_t* code) {
  unsigned char c = p[0];
  int n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (n == 0 || end - p < n) return 0;
  uint32_t v = c & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = v << 6 | (p[i] & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *code = v;
  return n;
}

}  // namespace

void dxf_text_from_utf8(DxfState* s) {
  const auto* in = reinterpret_cast<const unsigned char*>(s->text);
  size_t length = std::strlen(s->text);
  const unsigned char* end = in + length;
  bool plain = true;
  for (const unsigned char* p = in; p < end; ++p) plain = plain && *p < 0x80;
  if (plain) return;
  const int16_t page = s->drawing->header ? s->drawing->header->dwgcodepage : 0;
  char out[sizeof s->text];
  size_t n = 0;
  const size_t room = sizeof out - 1;
  for (const unsigned char* p = in; p < end && n < room;) {
    uint32_t code = 0;
    int take = *p < 0x80 ? 0 : utf8_sequence(p, end, &code);
    if (take == 0) {
      out[n++] = static_cast<char>(*p++);
      continue;
    }
    p += take;
    uint8_t bytes[2];
    int k = code <= 0xFFFF ? page_bytes(page, code, bytes) : 0;
    if (k > 0) {
      if (n + size_t(k) > room) break;
      for (int i = 0; i < k; ++i) out[n++] = static_cast<char>(bytes[i]);
    } else if (code <= 0xFFFF) {
      if (n + 7 > room) break;
      std::snprintf(out + n, 8, "\\U+%04X", static_cast<unsigned>(code));
      n += 7;
    } else {
      out[n++] = '?';
    }
  }
  out[n] = 0;
  std::memcpy(s->text, out, n + 1);
  s->group.length = s->group.line_length = n;
}

bool dxf_find_next_record(DxfState* s) {
  if (s->drawing->file_kind != TK_FILE_TEXT_DXF) return false;
  auto is_zero = [](const char* t) {
    while (*t == ' ' || *t == '\t') ++t;
    if (*t != '0') return false;
    ++t;
    while (*t == ' ' || *t == '\t') ++t;
    return *t == 0;
  };
  auto is_name = [](const char* t) {
    if (!*t) return false;
    for (; *t; ++t)
      if (!((*t >= 'A' && *t <= 'Z') || (*t >= '0' && *t <= '9') || *t == '_')) return false;
    return true;
  };
  // Every line read moves on (a line too long is refused after it was passed), so the file's
  // end ends the search.
  for (;;) {
    const uint32_t at = dxf_tell(s);
    const bool read = dxf_read_line(s) != 0;
    if (dxf_at_end(s) || dxf_tell(s) <= at) return false;
    if (!read || !is_zero(s->text)) continue;
    const uint32_t after = dxf_tell(s);
    if (dxf_read_line(s) && is_name(s->text)) {
      dxf_seek(s, at);
      return true;
    }
    if (dxf_at_end(s)) return false;
    dxf_seek(s, after);
  }
}

void dxf_seek(DxfState* s, uint32_t position) { file_seek(s->drawing->file, position, 0); }

namespace {

bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Whether a number that from_chars found out of range is too large rather than too small: where
// its first significant digit stands, moved by its exponent. Such a number lies hundreds of
// places away from 1, so the estimate cannot err.
bool too_large(const char* p, bool hexadecimal) {
  long place = 0;
  bool significant = false;
  auto digit = [&](char c) { return hexadecimal ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : is_digit(c); };
  for (; digit(*p); ++p) {
    if (*p != '0') significant = true;
    if (significant) ++place;
  }
  if (*p == '.')
    for (++p; digit(*p); ++p) {
      if (significant) continue;
      if (*p == '0') --place;
      else significant = true;
    }
  if (hexadecimal) place *= 4;
  long exponent = 0;
  if (*p == (hexadecimal ? 'p' : 'e') || *p == (hexadecimal ? 'P' : 'E')) {
    ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; is_digit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

// A number the quick conversion does not take (more than 2^53 in its digits, an exponent, a
// long fraction, infinities, NaNs, hexadecimal, text after it), read as the C library's strtod
// reads it in the "C" locale: leading blanks and tabs, a sign, the longest number that stands
// there, 0 when none does, the infinity of its sign when it is too large and zero when too
// small. from_chars rounds as correctly and neither allocates nor looks at the locale, which
// would take a decimal comma for the point.
double convert_other_forms(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  const char* end = p + std::strlen(p);
  bool hexadecimal = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (hexadecimal && (p[2] == '-' || p[2] == '+')) hexadecimal = false;  // the number is the "0"
  const char* digits = hexadecimal ? p + 2 : p;
  // from_chars takes a minus of its own, which strtod does not after a sign.
  if (*digits == '-') return hexadecimal ? (negative ? -0.0 : 0.0) : 0.0;
  double v = 0;
  auto [stop, fault] = std::from_chars(
      digits, end, v, hexadecimal ? std::chars_format::hex : std::chars_format::general);
  if (fault == std::errc::invalid_argument) {
    // "0x" with no hexadecimal number after it is the number 0; anything else is no number.
    if (!hexadecimal) return 0.0;
    v = 0;
  } else if (fault == std::errc::result_out_of_range) {
    v = too_large(digits, hexadecimal) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  (void)stop;
  return negative ? -v : v;
}

// The decimal integer at the start of a text as strtol (base 10) reads it: leading blanks and
// tabs, a sign, the digits; 0 when there are none, the type's limit of the sign when the value
// goes beyond it.
template <typename T>
T parse_integer(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  using U = std::make_unsigned_t<T>;
  const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
  U v = 0;
  bool over = false;
  for (; is_digit(*p); ++p) {
    U d = static_cast<U>(*p - '0');
    if (v > (limit - d) / 10) over = true;
    if (!over) v = v * 10 + d;
  }
  if (over) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  return negative ? static_cast<T>(U(0) - v) : static_cast<T>(v);
}

}  // namespace

namespace {

// Whether eight bytes (a little-endian word) are all decimal digits.
inline bool eight_digits(uint64_t w) {
  return ((w & 0xF0F0F0F0F0F0F0F0u) | (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
         0x3333333333333333u;
}

// The value of eight decimal digits, the first the most significant: neighbouring digits are
// joined into pairs, the pairs into fours and the fours into the whole by three multiplications.
inline uint64_t eight_digits_value(uint64_t w) {
  w -= 0x3030303030303030u;
  w = w * 10 + (w >> 8);
  w = ((w & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32)) +
       ((w >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32))) >>
      32;
  return w & 0xFFFFFFFFu;
}

// The decimal conversion of both entries; `wide` takes eight digits at a time, which reads up
// to eight bytes past the text's end.
template <bool wide>
double parse_double(const char* text) {
  // The usual forms (sign, up to 19 digits whose value is at most 2^53, a point, at most 22
  // decimals) convert exactly by one division of exact values; anything else as the C library
  // reads it.
  constexpr uint64_t kExact = uint64_t(1) << 53;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Nineteen digits cannot overflow the mantissa; a longer run (which may have wrapped it) and
  // a mantissa above 2^53 are left to the full conversion.
  uint64_t mantissa = 0;
  auto run = [&mantissa](const char* q) {
    if (wide)
      while (eight_digits(le64(reinterpret_cast<const uint8_t*>(q)))) {
        mantissa = mantissa * 100000000u + eight_digits_value(le64(reinterpret_cast<const uint8_t*>(q)));
        q += 8;
      }
    while (is_digit(*q)) mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
    return q;
  };
  const char* first = p;
  p = run(p);
  ptrdiff_t digits = p - first, fraction = 0;
  if (*p == '.') {
    const char* point = ++p;
    p = run(p);
    fraction = p - point;
    digits += fraction;
  }
  // No digit at all ("-", ".") is no number, which reads as +0.
  if ((*p != 0 && *p != ' ' && *p != '\t') || digits == 0) return convert_other_forms(text);
  if (digits > 19 || fraction > 22 || mantissa > kExact) {
    // Plain digits and a point, as most programs write coordinates: from_chars takes them where
    // they stand (the longer way reads the text again).
    double v = 0;
    auto [stop, fault] = std::from_chars(first, p, v, std::chars_format::general);
    if (fault != std::errc() || stop != p) return convert_other_forms(text);
    return negative ? -v : v;
  }
  double v = static_cast<double>(mantissa) / kPow10[fraction];
  return negative ? -v : v;
}

}  // namespace

double dxf_parse_double(const char* text) { return parse_double<false>(text); }

double dxf_parse_value_double(const char* text) { return parse_double<true>(text); }

long dxf_parse_long(const char* text) {
  // Group codes and integers are short runs of digits: those that cannot overflow convert at
  // once, anything else (no digits, long runs) as strtol reads it.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  long v = 0;
  for (int digits = 1; *p >= '0' && *p <= '9'; ++digits) {
    if (digits > std::numeric_limits<long>::digits10) return parse_integer<long>(text);
    v = v * 10 + (*p++ - '0');
  }
  return negative ? -v : v;
}

long long dxf_parse_long_long(const char* text) { return parse_integer<long long>(text); }
