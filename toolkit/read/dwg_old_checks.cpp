// Whether the writer of an AC1009 drawing keeps the check values that end its records, judged
// for each section by its own records: the tables, the entity section and the block-entity
// section. The reader mends a record whose value fails by the value alone (the one byte of its
// head whose change makes it hold), and counts a failing record as damaged; that is sound only
// where the values are kept. Some writers store none (every value 0), or one wrong value in
// every record, and some keep those of the tables but not those of the entities: there about
// one record in a few thousand has such a byte by chance, and a sound record would be changed.
// So the first value of a section that fails has every record of the section looked at once:
// damage of a byte or a few fails a record or two of them, a writer that stores no values
// fails nearly all, and a value that holds by chance is one in 65,536.
// Not for the records' reading itself, which is the entity and table readers' business.
#include <cstring>

#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dwg_check.h"
#include "toolkit/read/dwg_old_entity.h"
#include "toolkit/read/dwg_old_file.h"
#include "toolkit/write/crc16.h"

namespace {

// A record of the entity sections: kind, flags, length and four more bytes; one that carries a
// check value has two bytes more.
constexpr uint32_t min_record = 8;
constexpr uint32_t min_checked = 10;
constexpr uint8_t erased_bit = 0x80;
constexpr uint8_t kind_mask = 0x7F;
// An entity record's value is the CRC of the bytes before it from this seed; a table record's
// is that from 0, XORed with the table's own value.
constexpr uint16_t entity_seed = 0xC0C1;
// A section of fewer records looked at is judged with the rest of the drawing.
constexpr uint32_t few_records = 4;

struct Tally {
  uint32_t held = 0;
  uint32_t failed = 0;
};

// The bytes of the file from `base` on, read a piece at a time: a record (at most 65,535 bytes)
// always lies whole in it once asked for.
struct Window {
  static constexpr uint32_t kPiece = 64u << 10;
  static constexpr uint32_t kRoom = kPiece + 0x10000u;
  TkFile* f;
  uint8_t* bytes;  // kRoom, owned
  uint32_t base = 0, fill = 0;

  explicit Window(TkFile* file)
      : f(file), bytes(static_cast<uint8_t*>(mem_alloc(kRoom))) {}
  ~Window() { mem_free(bytes); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The n bytes at `where` (n at most kRoom), or null where the file does not hold them.
  const uint8_t* at(uint32_t where, uint32_t n) {
    if (!bytes || n > kRoom) return nullptr;
    if (where >= base && uint64_t{where} + n <= uint64_t{base} + fill) return bytes + (where - base);
    if (file_seek(f, where, 0) != 0) return nullptr;
    base = where;
    const uint32_t want = n > kPiece ? n : kPiece;
    fill = static_cast<uint32_t>(file_read(bytes, 1, want, f));
    return fill >= n ? bytes : nullptr;
  }
};

bool holds(const uint8_t* record, uint32_t length, uint16_t seed, uint16_t xor_value) {
  const uint16_t crc = crc16(seed, record, length - 2u);
  return (crc ^ xor_value) == (record[length - 2] | record[length - 1] << 8);
}

// Every record of every table.
void tally_tables(Window* w, const DwgOldState* s, Tally* t) {
  for (int table = 0; table < DWG_OLD_TABLE_COUNT; ++table) {
    const DwgOldTableDesc& desc = s->tables[table];
    if (desc.count <= 0 || desc.position < 0 || desc.record_size < min_checked) continue;
    for (int32_t k = 0; k < desc.count; ++k) {
      const int64_t at = desc.position + int64_t{k} * desc.record_size;
      if (at + desc.record_size > s->file_length) break;
      const uint8_t* record = w->at(uint32_t(at), desc.record_size);
      if (!record) break;
      ++(holds(record, desc.record_size, 0, DWG_TABLE_RECORD_XOR[table]) ? t->held : t->failed);
    }
  }
}

// The records of an entity section [start, end) that are in step: those the walk reaches from
// the section's start by their lengths, and where damage put it out of step (a length that
// cannot be right, or two failing values in a row, since what a wrong length leads to is no
// record and fails), those from the first place after it from which records of the kinds the
// release writes run exactly to the end, as a sound section's do (or to zeros that fill it out).
// Those places are found by one pass from the end, one bit a byte.
void tally_section(Window* w, int16_t version, uint32_t start, uint32_t end, Tally* t) {
  if (end <= start || end - start < min_record) return;
  const uint32_t n = end - start;
  auto* reach = static_cast<uint8_t*>(mem_alloc(n / 8 + 1));
  if (!reach) return;
  std::memset(reach, 0, n / 8 + 1);
  // Where the zeros that fill the section out begin (n: none): a record that ends among them
  // ends the records, its own last bytes (a check value of 0) being zeros too.
  uint32_t zeros_from = n;
  auto reaches = [&](uint32_t i) { return i >= zeros_from || (reach[i >> 3] >> (i & 7) & 1) != 0; };
  bool zeros = true;
  for (uint32_t piece_end = n; piece_end > 0;) {
    const uint32_t piece_start = piece_end > Window::kPiece ? piece_end - Window::kPiece : 0;
    const uint32_t span = (n - piece_start < piece_end - piece_start + 3) ? n - piece_start
                                                                          : piece_end - piece_start + 3;
    const uint8_t* b = w->at(start + piece_start, span);
    if (!b) {
      mem_free(reach);
      return;
    }
    for (uint32_t i = piece_end; i-- > piece_start;) {
      const uint8_t* p = b + (i - piece_start);
      if (zeros && p[0] == 0) {
        zeros_from = i;
        continue;
      }
      zeros = false;
      if (n - i < 4) continue;
      const uint32_t length = uint32_t(p[2] | p[3] << 8);
      if (length >= min_record && length <= n - i && dwg_old_kind_accepted(p[0] & kind_mask, version) &&
          reaches(i + length))
        reach[i >> 3] = uint8_t(reach[i >> 3] | 1u << (i & 7));
    }
    piece_end = piece_start;
  }
  auto next_in_step = [&](uint32_t from) {
    while (from < zeros_from && !reaches(from)) ++from;
    return from;
  };
  int failed_in_a_row = 0;
  for (uint32_t i = 0; i < zeros_from && zeros_from - i >= 4;) {
    const uint8_t* head = w->at(start + i, 4);
    if (!head) break;
    const uint8_t kind = head[0];
    const uint32_t length = uint32_t(head[2] | head[3] << 8);
    if (length < min_record || length > n - i || !dwg_old_kind_accepted(kind & kind_mask, version)) {
      failed_in_a_row = 0;
      i = next_in_step(i + 1);
      continue;
    }
    if (!(kind & erased_bit) && length >= min_checked) {
      const uint8_t* record = w->at(start + i, length);
      if (!record) break;
      if (holds(record, length, entity_seed, 0)) {
        ++t->held;
        failed_in_a_row = 0;
      } else {
        ++t->failed;
        if (!reaches(i) && ++failed_in_a_row == 2) {
          failed_in_a_row = 0;
          i = next_in_step(i + 1);
          continue;
        }
      }
    }
    i += length;
  }
  mem_free(reach);
}

// The records of one section looked at.
Tally tally_of(TkDrawing* d, const DwgOldState* s, DwgOldCheckSection section) {
  Tally t;
  Window w(d->file);
  switch (section) {
    case DWG_OLD_CHECK_TABLES: tally_tables(&w, s, &t); break;
    case DWG_OLD_CHECK_ENTITIES: {
      const uint32_t end = s->entities_end < s->file_length ? s->entities_end : s->file_length;
      tally_section(&w, d->version, s->entities_start, end, &t);
      break;
    }
    case DWG_OLD_CHECK_BLOCKS: {
      const uint64_t end = uint64_t{s->blocks_start} + s->blocks_size;
      tally_section(&w, d->version, s->blocks_start,
                    uint32_t(end < s->file_length ? end : s->file_length), &t);
      break;
    }
    case DWG_OLD_CHECK_SECTIONS: break;
  }
  return t;
}

}  // namespace

bool dwg_old_checks_kept(TkDrawing* d, DwgOldState* s, DwgOldCheckSection section) {
  if (s->checks_judged[section]) return s->checks_kept[section];
  s->checks_judged[section] = 1;
  s->checks_kept[section] = 1;
  TkFile* f = d->file;
  if (!f) return true;
  const uint32_t was_at = file_tell(f);
  Tally t = tally_of(d, s, section);
  // A section of a record or a few (a drawing of one line) tells too little by itself: one
  // damaged record would make it a writer's that keeps no values. It is judged with the rest
  // of the drawing.
  if (t.held + t.failed < few_records) {
    for (int other = 0; other < DWG_OLD_CHECK_SECTIONS; ++other) {
      if (other == section) continue;
      const Tally more = tally_of(d, s, DwgOldCheckSection(other));
      t.held += more.held;
      t.failed += more.failed;
    }
  }
  file_seek(f, was_at, 0);
  // A section of sound records whose writer keeps the values holds in nearly every record;
  // one whose writer keeps none holds in about one record in 65,536.
  s->checks_kept[section] = t.held >= t.failed;
  if (!s->checks_kept[section] && !s->no_checks_told) {
    s->no_checks_told = 1;
    tk_note(d, TK_NOTE_NO_CHECK_VALUES);
  }
  return s->checks_kept[section];
}
