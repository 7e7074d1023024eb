// Opening a DWG file of AC1002 to AC1009: the file check, the release, the reader state of the
// drawing and the header; then every section and table position the header gave is held
// against the file, so the later reads never start outside it. Also the byte cursor's helpers.
#include "toolkit/read/dwg_old_file.h"

#include <cstdio>
#include <cstring>

#include "toolkit/core/drawing.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dwg_check.h"
#include "toolkit/read/readers.h"

double dwg_old_double(const uint8_t* bytes) {
  uint16_t exponent = static_cast<uint16_t>(((bytes[7] & 0x7F) << 4) | (bytes[6] >> 4));
  if (exponent == 0 || exponent == 0x7FF) return 0.0;
  double v;
  std::memcpy(&v, bytes, 8);
  return v;
}

double DwgOldCursor::rd() {
  uint8_t b[8];
  bytes(b, 8);
  return dwg_old_double(b);
}

void DwgOldCursor::text_field(char* out, size_t room, size_t n) {
  if (room == 0) return;
  size_t keep = n < room - 1 ? n : room - 1;
  if (!take(n)) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, data + pos, keep);
  out[keep] = 0;
  pos += n;
}

DwgOldCursor dwg_old_cursor(const uint8_t* data, size_t size) {
  return DwgOldCursor{data, size, 0, false};
}

DwgOldState* dwg_old_state(TkDrawing* drawing) {
  return static_cast<DwgOldState*>(drawing->reader_state);
}

namespace {

// The positions of the set (one bit each, 0 to 32767) below the index: the count below its run
// of 512, and the bits of at most eight words of that run.
int32_t set_below(const uint8_t bits[4096], int32_t count, DwgOldState::BelowCounts& counts,
                  int32_t index) {
  auto word = [&](int32_t w) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = v << 8 | bits[8 * w + b];
    return v;
  };
  if (counts.made_for != count) {
    int32_t running = 0;
    for (int32_t w = 0; w < 512; ++w) {
      if (w % 8 == 0) counts.below[w / 8] = static_cast<uint16_t>(running);
      running += __builtin_popcountll(word(w));
    }
    counts.made_for = count;
  }
  const int32_t w = (index >> 6) & 511;  // positions are 0 to 32767
  int32_t below = counts.below[w / 8];
  for (int32_t v = w & ~7; v < w; ++v) below += __builtin_popcountll(word(v));
  return below + __builtin_popcountll(word(w) & ((uint64_t{1} << (index & 63)) - 1));
}

}  // namespace

int16_t dwg_old_kept_block_index(const DwgOldState* s, int16_t index) {
  if (!s || s->deleted_block_count == 0 || index <= 0) return index;
  const int32_t below =
      set_below(s->deleted_blocks, s->deleted_block_count, s->deleted_blocks_below, index);
  return static_cast<int16_t>(index - below);
}

int16_t dwg_old_kept_layer_index(const DwgOldState* s, int16_t index, char* name, size_t room) {
  if (!s || s->deleted_layer_count == 0 || index < 0) return index;
  if (s->deleted_layers[index >> 3] & (1u << (index & 7))) {
    std::snprintf(name, room, "LAYER%d", static_cast<int>(index));
    for (int i = 0; i < DwgOldState::kDeletedLayerNames && i < s->deleted_layer_count; ++i) {
      if (s->deleted_layer_at[i] != index || !s->deleted_layer_name[i][0]) continue;
      std::snprintf(name, room, "%s", s->deleted_layer_name[i]);
      break;
    }
    return -1;
  }
  const int32_t below =
      set_below(s->deleted_layers, s->deleted_layer_count, s->deleted_layers_below, index);
  return static_cast<int16_t>(index - below);
}

bool dwg_old_read_at(TkDrawing* d, uint32_t position, size_t n) {
  if (!d->file || !tk_state->read_buffer || n > TK_READ_BUFFER_SIZE) return false;
  // The length the open found: asking the system for it on every record cost more than the
  // records' reading. A file that shrank since then still fails the read itself.
  const DwgOldState* s = dwg_old_state(d);
  const uint64_t length = s ? s->file_length : file_length(d->file);
  if (static_cast<uint64_t>(position) + n > length) return false;
  // Records are read one after another: the file mostly stands where the next one begins.
  TkFile* f = d->file;
  if (f->slot < 0 || f->end || file_tell(f) != position) file_seek(f, position, 0);
  return file_read(tk_state->read_buffer, 1, n, f) == n;
}

namespace {

void free_state(void* state) {
  if (state) mem_free(static_cast<DwgOldState*>(state)->block_starts);
  mem_free(state);
}

// The sections and tables the header places: a position before the file's start, an entity
// section that ends before it begins or a file that ends inside its header is a damaged
// header, and the file is refused. What runs
// past the file's end was cut off: the entity section and each table are taken as far as the
// file holds them (whole records only), and the load is told where the file ended.
bool fit_sections(TkDrawing* d, DwgOldState* s) {
  // The header itself runs up to the entity section: cut inside it, the file is no drawing.
  if (s->entities_start > s->entities_end || s->entities_start > s->file_length) return false;
  bool cut = false;
  if (s->entities_end > s->file_length) {
    s->entities_end = s->file_length > s->entities_start ? s->file_length : s->entities_start;
    s->entities_cut = 1;
    cut = true;
  }
  for (int table = 0; table < DWG_OLD_TABLE_COUNT; ++table) {
    DwgOldTableDesc& t = s->tables[table];
    if (t.count <= 0) continue;
    if (t.position < 0 || t.record_size == 0) return false;
    uint64_t end = static_cast<uint64_t>(t.position) +
                   static_cast<uint64_t>(t.record_size) * static_cast<uint64_t>(t.count);
    if (end <= s->file_length) continue;
    const uint32_t position = static_cast<uint32_t>(t.position);
    t.count = position < s->file_length
                  ? static_cast<int32_t>((s->file_length - position) / t.record_size)
                  : 0;
    d->record_counts[dwg_old_count_slot(table)] = t.count;
    cut = true;
  }
  const uint64_t blocks_end = static_cast<uint64_t>(s->blocks_start) + s->blocks_size;
  const uint64_t extras_end = static_cast<uint64_t>(s->extras_start) + s->extras_size;
  if (blocks_end > s->file_length || extras_end > s->file_length) cut = true;
  if (cut) tk_note_damage(d, TK_ERR_UNEXPECTED_EOF, s->file_length);
  return true;
}

}  // namespace

int16_t dwg_old_open(TkDrawing* d) {
  if (!d->file) return tk_fail(TK_ERR_READ_HEADER);
  // A header whose check value holds but that places sections or tables past the file's end
  // belongs to a file cut short: the open reads what is left (the places are held against the
  // file below). A negative place or count is no cut but a header no file can have: refused.
  bool cut_short = false;
  if (dwg_file_check_places(d->file, 2, &cut_short) == 1 && !cut_short) return 0;

  header_set_defaults(d->header);
  TkHeaderIndexes& ix = tk_state->header_indexes;
  std::memset(&ix, 0, sizeof ix);
  ix.dimstyle = ix.pucsname = ix.ucsname = 65535;

  char text[7] = {};
  file_seek(d->file, 0, 0);
  if (file_read(text, 1, 6, d->file) != 6) return tk_fail(TK_ERR_FILE_VERSION);
  int16_t version = tk_version_from_string(text);
  if (version < 0) return tk_fail(TK_ERR_FILE_VERSION);
  d->version = version;
  // A newer file whose first bytes also hold an older release's text was sent here by mistake.
  if (version >= TK_VERSION_AC1012) {
    const TkReaderOps* newer = dwg13_reader_ops();
    return newer && newer->open ? newer->open(d) : tk_fail(TK_ERR_FILE_VERSION);
  }

  if (d->reader_state && d->reader_state_free) d->reader_state_free(d->reader_state);
  auto* s = static_cast<DwgOldState*>(mem_alloc(sizeof(DwgOldState)));
  d->reader_state = s;
  d->reader_state_free = free_state;
  if (!s) return tk_fail_alloc(TK_ERR_READ_BUFFER);
  std::memset(s, 0, sizeof *s);
  s->file_length = file_length(d->file);
  s->bylayer_ltype = version < TK_VERSION_AC1009 ? 256 : 32767;
  s->byblock_ltype = version < TK_VERSION_AC1009 ? 255 : 32766;
  for (int32_t& c : d->record_counts) c = 0;

  if (!dwg_old_read_header(d, s)) return 0;
  if (!fit_sections(d, s)) return tk_fail(TK_ERR_BAD_DWG_INFO);
  d->progress_start = s->entities_start;
  d->progress_end = s->entities_end;
  return 1;
}
