// Whether the writer of an AC1009 drawing keeps the check values that end its records. The
// reader mends a record whose value fails by the value alone (the one byte of its head whose
// change makes it hold), and counts a failing record as damaged; that is sound only where the
// values are kept. Some writers store none (every value 0) or one wrong value in every record:
// there about one record in a few thousand has such a byte by chance, and a sound record would
// be changed. So the first value that fails has the drawing's records looked at once: a sample
// of each table and of the records each entity section begins with. Damage of a byte or a few
// fails a record or two of them; a writer that stores no values fails nearly all.
// Not for the records' reading itself, which is the entity and table readers' business.
#include <cstring>

#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dwg_check.h"
#include "toolkit/read/dwg_old_file.h"
#include "toolkit/write/crc16.h"

namespace {

constexpr int32_t table_sample = 16;  // records of each table, spread over it
constexpr int walk_sample = 64;       // live records each entity section begins with
// A record of the entity sections that carries a check value: kind, flags, length, four more
// bytes and the value.
constexpr uint32_t min_checked = 10;
constexpr uint8_t erased_bit = 0x80;
// An entity record's value is the CRC of the bytes before it from this seed; a table record's
// is that from 0, XORed with the table's own value.
constexpr uint16_t entity_seed = 0xC0C1;

struct Tally {
  uint32_t held = 0;
  uint32_t failed = 0;
};

// Whether the check value that ends the `length` bytes at `at` holds, or -1 when the file does
// not hold them. Read in pieces: the read buffer holds the record the reader is at, and a record
// may be longer than a piece.
int holds_at(TkFile* f, uint32_t at, uint32_t length, uint16_t seed, uint16_t xor_value) {
  uint8_t piece[512];
  if (length < 3 || file_seek(f, at, 0) != 0) return -1;
  const uint32_t covered = length - 2;
  uint16_t crc = seed;
  uint8_t stored[2] = {};
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = length - done < sizeof piece ? length - done : uint32_t{sizeof piece};
    if (file_read(piece, 1, n, f) != n) return -1;
    if (done < covered) crc = crc16(crc, piece, covered - done < n ? covered - done : n);
    for (uint32_t i = done < covered ? covered - done : 0; i < n; ++i) stored[done + i - covered] = piece[i];
    done += n;
  }
  return (crc ^ xor_value) == (stored[0] | stored[1] << 8) ? 1 : 0;
}

// The records an entity section begins with, as far as their lengths lead. Two failing values
// in a row end it: a damaged length puts what follows out of step, and what is read there would
// count as failures of records that are not there.
void sample_walk(TkFile* f, uint32_t at, uint32_t end, Tally* t) {
  int records = 0, failed_in_a_row = 0;
  while (records < walk_sample && at < end && end - at >= min_checked) {
    uint8_t head[4];
    if (file_seek(f, at, 0) != 0 || file_read(head, 1, sizeof head, f) != sizeof head) return;
    const uint32_t length = uint32_t(head[2] | head[3] << 8);
    if (length < min_checked || length > end - at) return;
    if (!(head[0] & erased_bit)) {
      const int holds = holds_at(f, at, length, entity_seed, 0);
      if (holds < 0) return;
      ++records;
      if (holds) {
        ++t->held;
        failed_in_a_row = 0;
      } else {
        ++t->failed;
        if (++failed_in_a_row == 2) return;
      }
    }
    at += length;
  }
}

void sample_table(TkFile* f, const DwgOldTableDesc& table, uint16_t xor_value, Tally* t) {
  if (table.count <= 0 || table.position < 0 || table.record_size < min_checked) return;
  const int32_t n = table.count < table_sample ? table.count : table_sample;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t index = int64_t{k} * table.count / n;
    const int64_t at = table.position + index * table.record_size;
    if (at > UINT32_MAX) return;
    const int holds = holds_at(f, uint32_t(at), table.record_size, 0, xor_value);
    if (holds < 0) return;
    ++(holds ? t->held : t->failed);
  }
}

}  // namespace

bool dwg_old_checks_kept(TkDrawing* d, DwgOldState* s) {
  if (s->checks_judged) return s->checks_kept;
  s->checks_judged = 1;
  TkFile* f = d->file;
  if (!f) return false;
  const uint32_t was_at = file_tell(f);
  Tally t;
  for (int table = 0; table < DWG_OLD_TABLE_COUNT; ++table)
    sample_table(f, s->tables[table], DWG_TABLE_RECORD_XOR[table], &t);
  sample_walk(f, s->entities_start, s->entities_end, &t);
  const uint64_t blocks_end = uint64_t{s->blocks_start} + s->blocks_size;
  sample_walk(f, s->blocks_start,
              uint32_t(blocks_end < s->file_length ? blocks_end : s->file_length), &t);
  file_seek(f, was_at, 0);
  s->checks_kept = t.held > t.failed;
  if (!s->checks_kept) tk_note(d, TK_NOTE_NO_CHECK_VALUES);
  return s->checks_kept;
}
