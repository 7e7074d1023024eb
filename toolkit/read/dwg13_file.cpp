// The file layout of DWG AC1012 to AC1015: opening (version, file header, locators, preview,
// measurement), the object map and its index (rebuilt from the objects when the map is damaged
// or was cut off), object windows, and the table record counts from the control objects. Every offset, size and count the file gives is checked against the file
// before it is used. The header variables themselves are read in dwg13_header.cpp.
#include "toolkit/read/dwg13_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/dwg13_map_recover.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/crc16.h"

namespace {

constexpr uint32_t kNoLocation = 0xFFFFFFFFu;
constexpr uint32_t kCopyStep = 8192;
// A map section: a big-endian size word (at most 0xFFFF, itself counted), pairs, a CRC.
constexpr size_t kLargestMapSection = 0xFFFF + 2;
constexpr uint16_t kMapCrcSeed = 0xC0C1;
// Objects and the framed sections end in the CRC of their size field and data from this seed.
constexpr uint16_t kObjectCrcSeed = 0xC0C1;
// The file header: 21 bytes, the RL locator count, then 9 bytes per locator and a CRC.
constexpr uint32_t kFileHeaderSize = 25;
constexpr uint32_t kLocatorSize = 9;

void report_bad_length() {
  if (tk_state && tk_state->error_callback) tk_state->error_callback(5);
}

void free_state(void* state) {
  auto* f = static_cast<Dwg13File*>(state);
  if (!f) return;
  if (f->objects && f->objects_free) f->objects_free(f->objects);
  bits_reader_free(f->bits);
  if (f->map_reader) blob_close(f->map_reader);
  blob_free(f->map);
  mem_free(f->check_failed_at);
  blob_free(f->preview.bmp);
  blob_free(f->preview.wmf);
  mem_free(f);
}

}  // namespace

Dwg13File* dwg13_file_attach(TkDrawing* d) {
  if (d->reader_state && d->reader_state_free) d->reader_state_free(d->reader_state);
  d->reader_state = nullptr;
  d->reader_state_free = nullptr;
  auto* f = static_cast<Dwg13File*>(mem_alloc(sizeof(Dwg13File)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->bits = bits_reader_create();
  if (!f->bits) {
    mem_free(f);
    return nullptr;
  }
  f->file_length = file_length(d->file);
  d->reader_state = f;
  d->reader_state_free = free_state;
  return f;
}

namespace {

bool read_exact(TkFile* file, void* out, size_t n) {
  return file_read(out, 1, n, file) == n;
}

void handle_from_u64(uint64_t v, TkHandle* h) {
  for (int i = 7; i >= 0; --i, v >>= 8) h->bytes[i] = uint8_t(v & 0xFF);
}

// Reads the map entry at the reader's position; false at the end or on a bad length byte.
bool read_entry(Dwg13File* f, TkHandle* handle, uint32_t* location) {
  uint8_t n = 0;
  if (!blob_read_byte(f->map_reader, &n)) return false;
  if (n > 8) {
    report_bad_length();
    return false;
  }
  std::memset(handle->bytes, 0, 8);
  uint8_t loc[4];
  if ((n && !blob_read(f->map_reader, handle->bytes + (8 - n), n)) ||
      !blob_read(f->map_reader, loc, 4))
    return false;
  *location = uint32_t(loc[0]) | uint32_t(loc[1]) << 8 | uint32_t(loc[2]) << 16 |
              uint32_t(loc[3]) << 24;
  f->scan_handle = *handle;
  ++f->scan_entry;
  return true;
}

bool write_entry(TkBlob* w, const TkHandle* handle, uint32_t location) {
  uint8_t buf[13];
  int16_t n = tk_handle_length(handle);
  buf[0] = uint8_t(n);
  std::memcpy(buf + 1, handle->bytes + (8 - n), size_t(n));
  for (int i = 0; i < 4; ++i) buf[1 + n + i] = uint8_t(location >> (8 * i));
  return blob_write(w, buf, size_t(1 + n + 4)) == 1;
}

// The pages of the index: the key and offset of every (count / 512 + 1)-th entry.
bool build_pages(Dwg13File* f) {
  for (int i = 0; i < DWG13_MAP_PAGES; ++i) {
    std::memset(f->page_keys[i].bytes, 0xFF, 8);
    f->page_offsets[i] = 2000000000;
    f->page_entries[i] = 0;
  }
  int32_t step = f->map_count / DWG13_MAP_PAGES + 1;
  if (!blob_rewind(f->map_reader)) return false;
  for (int32_t index = 0, page = 0; index < f->map_count && page < DWG13_MAP_PAGES; ++index) {
    int32_t offset = blob_read_pos(f->map_reader);
    TkHandle h;
    uint32_t location;
    if (!read_entry(f, &h, &location)) return false;
    if (index % step == 0) {
      f->page_keys[page] = h;
      f->page_offsets[page] = offset;
      f->page_entries[page] = index;
      ++page;
    }
  }
  return true;
}

// Sets the map reader at the entry of that number, which starts at that offset of the index.
bool seek_map(Dwg13File* f, int32_t offset, int32_t entry) {
  std::memset(f->scan_handle.bytes, 0, 8);
  f->scan_entry = entry;
  return offset == 0 ? blob_rewind(f->map_reader) != 0 : blob_seek(f->map_reader, offset) != 0;
}

// Reads the common start of a control object and its entry count; the stream is left at the
// owner handle. -1 when the object cannot be read.
int32_t read_control_start(TkDrawing* d, Dwg13File* f, const TkHandle* handle, bool extra_byte) {
  if (!dwg_objmap_seek(d, handle) || !dwg13_open_object_window(d)) return -1;
  TkBitReader* r = f->bits;
  bits_read_short(r);  // type
  if (d->version >= TK_VERSION_AC1015) r->size_in_bits = bits_read_raw_long(r);
  TkHandle own;
  bits_read_handle(r, &own);
  // Extended data is not wanted here: each block is passed over by its size.
  for (uint16_t n = uint16_t(bits_read_short(r)); n != 0; n = uint16_t(bits_read_short(r))) {
    TkHandle app;
    bits_read_handle(r, &app);
    if (uint32_t(n) * 8 > bits_remaining(r)) return -1;
    bits_skip(r, uint32_t(n) * 8);
  }
  if (d->version < TK_VERSION_AC1015) r->size_in_bits = bits_read_raw_long(r);
  r->reactor_count = bits_read_long(r);
  int32_t count = bits_read_long(r);
  if (extra_byte) bits_read_char(r);
  // Every entry handle takes at least a byte: a count beyond the object is damage.
  if (count < 0 || r->reactor_count < 0 ||
      uint64_t(count) + uint64_t(r->reactor_count) > bits_remaining(r) / 8 || r->past_end)
    return -1;
  return count;
}

}  // namespace

Dwg13File* dwg13_file(TkDrawing* drawing) {
  if (!drawing || drawing->reader_state_free != free_state) return nullptr;
  return static_cast<Dwg13File*>(drawing->reader_state);
}

TkBitReader* dwg13_bits(TkDrawing* drawing) {
  Dwg13File* f = dwg13_file(drawing);
  return f ? f->bits : nullptr;
}

int16_t dwg_file_rs(TkFile* file, int16_t* out) {
  uint8_t b[2];
  if (!read_exact(file, b, 2)) return 0;
  *out = int16_t(uint16_t(b[0] | b[1] << 8));
  return 1;
}

int16_t dwg_file_rl(TkFile* file, int32_t* out) {
  uint8_t b[4];
  if (!read_exact(file, b, 4)) return 0;
  *out = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return 1;
}

int16_t dwg_file_byte(TkFile* file, uint8_t* out) { return read_exact(file, out, 1) ? 1 : 0; }

TkBlob* dwg_file_copy_to_blob(TkFile* file, uint32_t offset, uint32_t n) {
  uint32_t length = file_length(file);
  if (offset > length || n > length - offset) return nullptr;
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  if (!stored) return nullptr;
  TkBlob* w = blob_create(stored);
  if (!w) {
    blob_free(stored);
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(mem_alloc(kCopyStep));
  bool ok = buffer && file_seek(file, offset, 0) == 0;
  for (uint32_t done = 0; ok && done < n;) {
    uint32_t step = n - done < kCopyStep ? n - done : kCopyStep;
    ok = read_exact(file, buffer, step) && blob_write(w, buffer, step) == 1;
    done += step;
  }
  mem_free(buffer);
  if (!blob_close_write(w) || !ok) {
    blob_free(stored);
    return nullptr;
  }
  return stored;
}

int16_t dwg_file_modular_char(TkFile* file, uint32_t limit, TkHandle* out, uint32_t* used) {
  uint64_t value = 0;
  *used = 0;
  for (int i = 0; i < 10; ++i) {
    uint8_t b;
    if (*used >= limit || !dwg_file_byte(file, &b)) return 0;
    ++*used;
    if (i < 10) value |= uint64_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) {
      handle_from_u64(value, out);
      return 1;
    }
  }
  report_bad_length();
  return 0;
}

int16_t dwg_file_modular_char_signed(TkFile* file, uint32_t limit, int32_t* out, uint32_t* used) {
  int64_t value = 0;
  *used = 0;
  *out = 0;
  for (int i = 0; i < 6; ++i) {
    uint8_t b;
    if (*used >= limit || !dwg_file_byte(file, &b)) return 0;
    ++*used;
    if (b & 0x80) {
      value |= int64_t(b & 0x7F) << (7 * i);
      continue;
    }
    value |= int64_t(b & 0x3F) << (7 * i);
    if (b & 0x40) value = -value;
    // Six groups reach beyond 32 bits; such a delta cannot be a file offset.
    if (value > INT32_MAX || value < -int64_t(INT32_MAX)) return 0;
    *out = int32_t(value);
    return 1;
  }
  report_bad_length();
  return 0;
}

namespace {

// One entry of the map while it is read, before it goes into the index.
struct MapEntry {
  TkHandle handle;
  uint32_t location;
  uint32_t order;  // the entry's place in the map; for an object found, its file position
  uint8_t rank;    // of two entries of one handle, the one of the lower rank is kept
};

enum : uint8_t {
  kVouched,    // in a section whose CRC holds
  kFound,      // an object found where an entry of a damaged section put it, or by the scan
  kUnchecked,  // in a damaged section, not looked at yet
  kDropped,    // in a damaged section, and no object stands where it says
};

struct MapEntries {
  MapEntry* items;  // owned (mem_alloc)
  size_t count, capacity;
};

bool push_entry(MapEntries* e, const TkHandle& handle, uint32_t location, uint32_t order,
                uint8_t rank) {
  if (e->count == e->capacity) {
    if (e->capacity > SIZE_MAX / 2 / sizeof(MapEntry)) return false;
    size_t capacity = e->capacity ? e->capacity * 2 : 256;
    auto* items = static_cast<MapEntry*>(mem_alloc(sizeof(MapEntry) * capacity));
    if (!items) return false;
    if (e->count) std::memcpy(items, e->items, sizeof(MapEntry) * e->count);
    mem_free(e->items);
    e->items = items;
    e->capacity = capacity;
  }
  e->items[e->count++] = MapEntry{handle, location, order, rank};
  return true;
}

// `unchecked`: every section whole, its pairs read to its end, and none holding its check
// value: a writer that stored none (or damage to each of them), told apart by the objects.
enum class MapRead { sound, damaged, unchecked, missing, no_memory };

// Room at once for as many entries as the map's place can hold (each takes two bytes at the
// least), but no more memory than the file's own size: a damaged map is rebuilt holding the
// file about once. Memory is only touched as entries are pushed, so the room costs a large map
// nothing, where doubling wrote the list anew at every step. Without the memory, or for a place
// beyond any map of a sound file, the list grows as it needs.
void reserve_entries(const Dwg13File* f, MapEntries* e) {
  constexpr size_t kMostReserved = size_t(1) << 22;
  const size_t place =
      f->file_length > f->objmap_seeker ? (f->file_length - f->objmap_seeker) / 2 : 0;
  const size_t room = std::min(place, size_t(f->file_length) / sizeof(MapEntry));
  if (room <= 256 || room > kMostReserved) return;
  if (auto* items = static_cast<MapEntry*>(mem_alloc(sizeof(MapEntry) * room))) {
    e->items = items;
    e->capacity = room;
  }
}

// The map's sections into entries. Each section's CRC is checked: the entries of one whose CRC
// holds are vouched for; those of a damaged one are kept to be looked at. A map that begins
// beyond the file is missing (the file was cut before it).
MapRead read_map_sections(TkDrawing* d, Dwg13File* f, MapEntries* out) {
  const uint32_t length = f->file_length;
  if (f->objmap_seeker >= length || length - f->objmap_seeker < 2) return MapRead::missing;
  auto* section = static_cast<uint8_t*>(mem_alloc(kLargestMapSection));
  if (!section) return MapRead::no_memory;
  MapRead result = MapRead::sound;
  bool any_held = false, broken = false;
  uint32_t at = f->objmap_seeker;
  for (;;) {
    // A map without its closing section was cut short.
    if (at >= length || length - at < 2 || file_seek(d->file, at, 0) != 0 ||
        !read_exact(d->file, section, 2)) {
      result = MapRead::damaged;
      broken = true;
      break;
    }
    const uint32_t size = uint32_t(section[0]) << 8 | section[1];
    if (size <= 2) break;
    // Size word and pairs, then the CRC; a section that runs beyond the file was cut.
    const bool whole = size + 2 <= length - at;
    const uint32_t have = whole ? size + 2 : length - at;
    if (file_seek(d->file, at, 0) != 0 || !read_exact(d->file, section, have)) {
      result = MapRead::damaged;
      broken = true;
      break;
    }
    const bool crc_holds =
        whole && crc16(kMapCrcSeed, section, size) == (uint32_t(section[size]) << 8 | section[size + 1]);
    if (file_seek(d->file, int64_t(at) + 2, 0) != 0) {
      result = MapRead::damaged;
      broken = true;
      break;
    }
    uint32_t left = (whole ? size : have) - 2;
    TkHandle handle{};
    int64_t location = 0;
    int32_t pairs = 0, last_delta = 0;
    const size_t first = out->count;
    bool parsed = true;
    while (left > 0) {
      TkHandle delta;
      uint32_t used = 0;
      if (!dwg_file_modular_char(d->file, left, &delta, &used)) {
        parsed = false;
        break;
      }
      left -= used;
      if (!dwg_file_modular_char_signed(d->file, left, &last_delta, &used)) {
        parsed = false;
        break;
      }
      left -= used;
      handle_add(&handle, &delta, &handle);
      location += last_delta;
      uint32_t stored = location >= 0 && location < int64_t(length) ? uint32_t(location) : kNoLocation;
      if (!push_entry(out, handle, stored, uint32_t(out->count), kUnchecked)) {
        mem_free(section);
        return MapRead::no_memory;
      }
      ++pairs;
    }
    if (crc_holds && parsed) {
      for (size_t i = first; i < out->count; ++i) out->items[i].rank = kVouched;
      any_held = true;
    } else {
      result = MapRead::damaged;
      if (!whole || !parsed) broken = true;
    }
    if (!whole || pairs == 0 || last_delta == 0) break;
    at += size + 2;
  }
  mem_free(section);
  return result == MapRead::damaged && !broken && !any_held ? MapRead::unchecked : result;
}

// Whether the object at `at` holds its check value: 1 or 0, or -1 where it is not looked at (a
// large object, whose value lies beyond its first page, or one the file does not hold). The
// buffer has room for the largest object that is looked at and its value.
constexpr uint32_t kLargestChecked = 0x7FFF;
int object_holds(TkFile* file, uint32_t file_length, uint32_t at, uint8_t* buffer) {
  uint8_t head[2];
  if (at >= file_length || file_length - at < 4 || file_seek(file, at, 0) != 0 ||
      !read_exact(file, head, sizeof head))
    return -1;
  const uint32_t size = uint32_t(head[0] | head[1] << 8);
  if (size > kLargestChecked || size + 2 > file_length - at - 2 || !read_exact(file, buffer, size + 2))
    return -1;
  const uint16_t crc = crc16(crc16(kObjectCrcSeed, head, sizeof head), buffer, size);
  return crc == (buffer[size] | buffer[size + 1] << 8) ? 1 : 0;
}

// Whether the writer keeps the objects' check values, from every object the map places (`next`
// gives their positions one after another, false after the last): where it does, nearly every
// one holds, where it stored none about one in 65,536. Objects read in pages are not looked at.
// The file is left where it was.
template <typename Next>
bool objects_keep_checks(TkFile* file, uint32_t file_length, Next next) {
  auto* buffer = static_cast<uint8_t*>(mem_alloc(kLargestChecked + 2));
  if (!buffer) return true;
  const uint32_t was_at = file_tell(file);
  uint32_t held = 0, failed = 0, at = 0;
  while (next(&at)) {
    const int verdict = object_holds(file, file_length, at, buffer);
    if (verdict > 0) ++held;
    if (verdict == 0) ++failed;
  }
  file_seek(file, was_at, 0);
  mem_free(buffer);
  return held >= failed;
}

void judge_checks(TkDrawing* d, Dwg13File* f, bool kept) {
  f->checks_judged = 1;
  f->checks_kept = kept ? 1 : 0;
  if (!kept) tk_note(d, TK_NOTE_NO_CHECK_VALUES);
}

struct Range {
  uint32_t begin, end;
};

// The parts of the file that hold no objects: the file header with its locators, the header
// variables, the classes, the preview (as far as its directory was read) and the map.
size_t sections_of(const Dwg13File* f, Range out[5]) {
  size_t n = 0;
  auto add = [&](uint32_t begin, uint64_t end) {
    if (begin >= f->file_length) return;
    out[n++] = Range{begin, uint32_t(end < f->file_length ? end : f->file_length)};
  };
  add(0, kFileHeaderSize + uint64_t(kLocatorSize) * f->locator_count + 2);
  add(f->header_seeker, uint64_t(f->header_seeker) + f->header_size);
  add(f->classes_seeker, uint64_t(f->classes_seeker) + f->classes_size);
  const Dwg13Preview& p = f->preview;
  if (f->preview_address) {
    uint64_t end = uint64_t(f->preview_address) + 16 + 5;
    const uint64_t ends[3] = {uint64_t(p.header_start) + p.header_size,
                              uint64_t(p.bmp_start) + p.bmp_size, uint64_t(p.wmf_start) + p.wmf_size};
    for (uint64_t e : ends)
      if (e > end && e <= f->file_length) end = e;
    add(f->preview_address, end);
  }
  add(f->objmap_seeker, uint64_t(f->objmap_seeker) + f->objmap_size);
  // In file order.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && out[j].begin < out[j - 1].begin; --j) {
      Range t = out[j];
      out[j] = out[j - 1];
      out[j - 1] = t;
    }
  return n;
}

bool add_found(void* context, const TkHandle* handle, uint32_t at) {
  return push_entry(static_cast<MapEntries*>(context), *handle, at, at, kFound);
}

// A damaged or missing map is made whole again from the objects: an entry of a damaged section
// stands when an object stands at its position, with the object's own handle (a damaged handle
// delta shifts the handles of the entries after it, not their positions); every object found
// between the sections is added. Of two objects of one handle the map's is kept, else the one
// further on in the file (an object saved again is written after its old copy). A map that
// cannot be checked is no map to read by: without the memory to look, or with a file that cannot
// be read or held, the open fails with the error given back.
TkError recover_map(TkDrawing* d, Dwg13File* f, MapEntries* e) {
  const bool r15 = d->version >= TK_VERSION_AC1015;
  Dwg13ObjectArea* area = nullptr;
  switch (dwg13_area_open(d->file, 0, f->file_length, &area)) {
    case Dwg13AreaOpen::open: break;
    case Dwg13AreaOpen::no_memory: return TK_ERR_ALLOC_BLOB_BUFFER;
    case Dwg13AreaOpen::unreadable:
    case Dwg13AreaOpen::too_large: return TK_ERR_BAD_DWG_INFO;
  }
  for (size_t i = 0; i < e->count; ++i) {
    MapEntry& m = e->items[i];
    if (m.rank != kUnchecked) continue;
    Dwg13AreaObject object;
    if (m.location != kNoLocation && dwg13_area_object(area, f->bits, r15, m.location, &object) &&
        object.type != 0) {
      m.handle = object.handle;
      m.rank = kFound;
      m.order = m.location;
    } else {
      m.rank = kDropped;
    }
  }
  Range sections[5];
  const size_t n = sections_of(f, sections);
  uint32_t from = 0;
  bool ok = true;
  for (size_t i = 0; ok && i <= n; ++i) {
    const uint32_t to = i < n ? sections[i].begin : f->file_length;
    if (to > from) ok = dwg13_area_scan(area, f->bits, r15, from, to, add_found, e);
    if (i < n && sections[i].end > from) from = sections[i].end;
  }
  dwg13_area_free(area);
  // An object found is kept only when memory for its entry was had.
  return ok ? TkError(TK_ERR_NONE) : TkError(TK_ERR_ALLOC_BLOB_BUFFER);
}

bool entry_before(const MapEntry& a, const MapEntry& b) {
  int c = tk_handle_compare(&a.handle, &b.handle);
  if (c != 0) return c < 0;
  if (a.rank != b.rank) return a.rank < b.rank;
  return a.rank == kFound ? a.order > b.order : a.order < b.order;
}

// The entries into the index blob in ascending handle order, one per handle.
bool store_map(Dwg13File* f, MapEntries* e) {
  if (!std::is_sorted(e->items, e->items + e->count, entry_before))
    std::sort(e->items, e->items + e->count, entry_before);
  f->map = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = f->map ? blob_create(f->map) : nullptr;
  if (!w) return false;
  bool ok = true;
  const MapEntry* last = nullptr;
  for (size_t i = 0; ok && i < e->count; ++i) {
    const MapEntry& m = e->items[i];
    if (m.rank == kDropped || (last && tk_handle_compare(&last->handle, &m.handle) == 0)) continue;
    ok = write_entry(w, &m.handle, m.location);
    last = &m;
    ++f->map_count;
  }
  return blob_close_write(w) && ok;
}

}  // namespace

int16_t dwg_objmap_load(TkDrawing* d) {
  Dwg13File* f = dwg13_file(d);
  if (!f) return 0;
  if (f->map_reader) blob_close(f->map_reader);
  blob_free(f->map);
  f->map_reader = nullptr;
  f->map_count = 0;
  MapEntries entries{};
  reserve_entries(f, &entries);
  MapRead read = read_map_sections(d, f, &entries);
  bool ok = read != MapRead::no_memory;
  if (ok && read != MapRead::sound) {
    // No section of the map holds its value, though each reads whole: a writer that stored none
    // stored none in its objects either, and the map is read as it stands (its sizes and pairs
    // were still looked at as they were read). Where the objects are found by theirs, at least
    // half as many as the map places, the map was damaged and is what they make it; unless each
    // object stands where the map puts it, under the handle the map gives: that writer kept the
    // objects' values and not the map's, and the map is read as it stands, nothing mended.
    MapEntries as_read{};
    if (read == MapRead::unchecked && entries.count) {
      as_read.items = static_cast<MapEntry*>(mem_alloc(sizeof(MapEntry) * entries.count));
      if (!as_read.items) {
        mem_free(entries.items);
        return tk_fail_alloc(TK_ERR_ALLOC_BLOB_BUFFER);
      }
      std::memcpy(as_read.items, entries.items, sizeof(MapEntry) * entries.count);
      as_read.count = as_read.capacity = entries.count;
    }
    const TkError error = recover_map(d, f, &entries);
    if (error != TK_ERR_NONE) {
      mem_free(entries.items);
      mem_free(as_read.items);
      return tk_error_is_memory(error) ? tk_fail_alloc(error) : tk_fail(error);
    }
    if (as_read.items) {
      size_t found = 0;
      for (size_t i = 0; i < entries.count; ++i) found += entries.items[i].rank == kFound;
      // The entries of the map keep their places before those the scan adds.
      bool agrees = entries.count >= as_read.count;
      for (size_t i = 0; agrees && i < as_read.count; ++i) {
        const MapEntry& m = entries.items[i];
        agrees = m.rank == kFound && m.location == as_read.items[i].location &&
                 tk_handle_compare(&m.handle, &as_read.items[i].handle) == 0;
      }
      if (found * 2 < as_read.count || agrees) {
        for (size_t i = 0; i < as_read.count; ++i) as_read.items[i].rank = kVouched;
        std::swap(entries, as_read);
        if (!agrees) judge_checks(d, f, false);
        read = MapRead::sound;
      }
      mem_free(as_read.items);
    }
  }
  if (ok && read != MapRead::sound) {
    f->map_rebuilt = 1;
    // The drawing is read through a map rebuilt from its objects: the caller hears of the
    // repair; objects that could not be found are counted where they are missed.
    if (tk_state && tk_state->error_callback) tk_state->error_callback(6);
  }
  ok = ok && store_map(f, &entries);
  mem_free(entries.items);
  if (!ok) return tk_fail_alloc(TK_ERR_ALLOC_BLOB_BUFFER);
  f->map_reader = blob_open_read(f->map);
  if (!f->map_reader) return tk_fail_alloc(TK_ERR_ALLOC_BLOB_BUFFER);
  if (!build_pages(f) || !seek_map(f, 0, 0)) return 0;
  std::memset(f->cache_handle.bytes, 0, 8);
  f->cache_location = kNoLocation;
  f->cache_entry = -1;
  if (f->map_count > 0) {
    TkHandle h;
    uint32_t location;
    if (read_entry(f, &h, &location)) {
      f->cache_handle = h;
      f->cache_location = location;
      f->cache_entry = 0;
    }
    seek_map(f, 0, 0);
  }
  return 1;
}

int32_t dwg13_object_count(TkDrawing* d) {
  Dwg13File* f = dwg13_file(d);
  return f ? f->map_count : 0;
}

int32_t dwg13_map_handles(TkDrawing* d, TkHandle* out, int32_t max) {
  Dwg13File* f = dwg13_file(d);
  if (!f || !f->map_reader || !seek_map(f, 0, 0)) return 0;
  int32_t n = 0;
  TkHandle h;
  uint32_t location;
  while (n < max && read_entry(f, &h, &location)) out[n++] = h;
  seek_map(f, 0, 0);
  return n;
}

namespace {

// Reads the entries after the reader up to the handle's, which becomes the entry found last;
// false at an entry above it or at the end.
bool read_on_to(Dwg13File* f, const TkHandle* handle) {
  TkHandle h;
  uint32_t at;
  while (read_entry(f, &h, &at)) {
    int c = tk_handle_compare(&h, handle);
    if (c == 0) {
      f->cache_handle = h;
      f->cache_location = at;
      f->cache_entry = f->scan_entry - 1;
      return true;
    }
    if (c > 0) break;
  }
  return false;
}

// The handle's entry in the index, which then becomes the entry found last; false when the index
// has none.
bool find_entry(Dwg13File* f, const TkHandle* handle) {
  if (tk_handle_compare(handle, &f->cache_handle) == 0) return f->cache_entry >= 0;
  // A walk asks mostly for the entry just after the one found last: when the handle lies
  // between the reader and the next page's first key, reading on finds it without a search.
  if (!tk_handle_is_null(&f->scan_handle) && tk_handle_compare(handle, &f->scan_handle) > 0) {
    const int32_t next_page = f->scan_entry / (f->map_count / DWG13_MAP_PAGES + 1) + 1;
    if (next_page >= DWG13_MAP_PAGES || tk_handle_compare(handle, &f->page_keys[next_page]) < 0)
      return read_on_to(f, handle);
  }
  // The last page whose first key is not above the handle.
  int lo = 0, hi = DWG13_MAP_PAGES - 1, page = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (tk_handle_compare(&f->page_keys[mid], handle) <= 0) {
      page = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (page < 0) return false;
  // Reading on from where the reader stands is only right while it stands below the handle.
  int32_t here = blob_read_pos(f->map_reader);
  bool read_on = !tk_handle_is_null(&f->scan_handle) &&
                 tk_handle_compare(handle, &f->scan_handle) > 0 && f->page_offsets[page] <= here;
  if (!read_on && !seek_map(f, f->page_offsets[page], f->page_entries[page])) return false;
  return read_on_to(f, handle);
}

}  // namespace

int32_t dwg13_map_entry(TkDrawing* d, const TkHandle* handle) {
  Dwg13File* f = dwg13_file(d);
  if (!f || !f->map_reader || !handle || tk_handle_is_null(handle)) return -1;
  return find_entry(f, handle) ? f->cache_entry : -1;
}

int16_t dwg_objmap_seek(TkDrawing* d, const TkHandle* handle) {
  Dwg13File* f = dwg13_file(d);
  if (!f || !f->map_reader || !handle || tk_handle_is_null(handle)) return 0;
  if (!find_entry(f, handle)) return 0;
  const uint32_t location = f->cache_location;
  if (location == kNoLocation || location >= f->file_length) return 0;
  return file_seek(d->file, location, 0) == 0 ? 1 : 0;
}

bool dwg13_window_check_holds(const TkBitReader* r, const uint8_t* head, size_t head_size,
                              uint32_t size) {
  if (!r || !r->window || r->window_base != 0 || r->window_fill < size + 2u) return true;
  const uint16_t crc = crc16(crc16(kObjectCrcSeed, head, head_size), r->window, size);
  return crc == (r->window[size] | r->window[size + 1] << 8);
}

namespace {

// Whether the writer keeps the objects' check values, judged once from every object the map
// places.
bool checks_kept(TkDrawing* d, Dwg13File* f) {
  if (f->checks_judged) return f->checks_kept;
  TkBlob* reader = f->map ? blob_open_read(f->map) : nullptr;
  const bool kept = objects_keep_checks(d->file, f->file_length, [&](uint32_t* at) {
    uint8_t n = 0, bytes[8 + 4];
    if (!reader || !blob_read_byte(reader, &n) || n > 8 || !blob_read(reader, bytes, n + 4u))
      return false;
    *at = uint32_t(bytes[n]) | uint32_t(bytes[n + 1]) << 8 | uint32_t(bytes[n + 2]) << 16 |
          uint32_t(bytes[n + 3]) << 24;
    return true;
  });
  if (reader) blob_close(reader);
  judge_checks(d, f, kept);
  return kept;
}

// Adds the position to the set of objects counted as failing; false when it was in it already,
// or when no memory for it was had (the object is then not counted again).
bool remember_failed(Dwg13File* f, uint32_t at) {
  if (f->check_failed_count + 1 > f->check_failed_room / 2) {
    const uint32_t room = f->check_failed_room ? f->check_failed_room * 2 : 64;
    if (room < f->check_failed_room) return false;
    auto* slots = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * room));
    if (!slots) return false;
    std::memset(slots, 0, sizeof(uint32_t) * room);
    for (uint32_t i = 0; i < f->check_failed_room; ++i) {
      const uint32_t key = f->check_failed_at[i];
      if (!key) continue;
      uint32_t k = (key * 2654435761u) & (room - 1);
      while (slots[k]) k = (k + 1) & (room - 1);
      slots[k] = key;
    }
    mem_free(f->check_failed_at);
    f->check_failed_at = slots;
    f->check_failed_room = room;
  }
  const uint32_t key = at + 1;  // 0 marks a free slot; no object begins at the file's last byte
  uint32_t k = (key * 2654435761u) & (f->check_failed_room - 1);
  while (f->check_failed_at[k]) {
    if (f->check_failed_at[k] == key) return false;
    k = (k + 1) & (f->check_failed_room - 1);
  }
  f->check_failed_at[k] = key;
  ++f->check_failed_count;
  return true;
}

// An object whose check value fails was damaged after it was written, where the writer keeps
// them: what it holds is read as it stands (its fields may still make sense, or the walk may
// lose what it points at), and the load note counts it, once however often it is read.
void check_object(TkDrawing* d, Dwg13File* f, uint32_t at, uint16_t size_word, bool large) {
  if (large) return;  // read in pages: its check value is not in the first window
  uint8_t head[2] = {uint8_t(size_word), uint8_t(size_word >> 8)};
  if (dwg13_window_check_holds(f->bits, head, sizeof head, size_word)) return;
  if (!checks_kept(d, f) || !remember_failed(f, at)) return;
  tk_note(d, TK_NOTE_CHECK_FAILED);
}

}  // namespace

int16_t dwg13_open_object_window(TkDrawing* d) {
  Dwg13File* f = dwg13_file(d);
  if (!f) return 0;
  uint32_t at = file_tell(d->file);
  // The objects come before the map.
  if (f->objmap_seeker && at >= f->objmap_seeker) return 0;
  int16_t word = 0, pages = 1;
  if (!dwg_file_rs(d->file, &word)) return 0;
  uint16_t size_word = uint16_t(word);
  bool large = (size_word & 0x8000) != 0;
  if (large && (!dwg_file_rs(d->file, &pages) || pages < 1)) return 0;
  uint32_t data_start = at + (large ? 4 : 2);
  uint32_t data_size = large ? (size_word & 0x7FFFu) + TK_BITS_PAGE * uint32_t(pages) : size_word;
  if (data_start > f->file_length || data_size > f->file_length - data_start) return 0;
  uint32_t first = size_word + (pages == 1 ? 2u : 0u);
  uint32_t end = data_start + data_size + 2;
  if (end > f->file_length) end = f->file_length;
  if (first > end - data_start) first = end - data_start;
  TkBitReader* r = f->bits;
  if (!bits_open_file(r, d->file, at, data_start, first, pages, end)) return 0;
  r->size_word = size_word;
  r->large_object = large ? 1 : 0;
  r->data_size = data_size;
  r->size_in_bits = 0;
  r->reactor_count = 0;
  check_object(d, f, at, size_word, large);
  return 1;
}

int16_t dwg13_skip_object(TkDrawing* d) {
  Dwg13File* f = dwg13_file(d);
  if (!f) return 0;
  uint32_t next = uint32_t(f->bits->data_start) + f->bits->data_size + 2;
  if (next >= f->file_length) return 0;
  return file_seek(d->file, next, 0) == 0 ? 1 : 0;
}

int32_t dwg_skip_control_entries(TkDrawing* d, int32_t count) {
  Dwg13File* f = dwg13_file(d);
  if (!f) return 0;
  TkBitReader* r = f->bits;
  TkHandle h;
  bits_read_handle(r, &h);  // owner: none
  for (int32_t i = 0; i < r->reactor_count && !r->past_end; ++i) bits_read_handle(r, &h);
  bits_read_handle(r, &h);  // extension dictionary
  int32_t kept = 0;
  for (int32_t i = 0; i < count && !r->past_end; ++i) {
    bits_read_handle(r, &h);
    if (!tk_handle_is_null(&h)) ++kept;
  }
  return kept;
}

namespace {

// Reads the file header: locators, preview address, code page and maintenance version.
int16_t read_file_header(TkDrawing* d, Dwg13File* f, TkHeader* header) {
  uint8_t head[25];
  if (file_seek(d->file, 0, 0) != 0 || !read_exact(d->file, head, sizeof head))
    return tk_fail(TK_ERR_BAD_DWG_INFO);
  header->acadmaintver = head[11] & 1;
  f->preview_address = uint32_t(head[13]) | uint32_t(head[14]) << 8 | uint32_t(head[15]) << 16 |
                       uint32_t(head[16]) << 24;
  header->dwgcodepage = int16_t(uint16_t(head[19] | head[20] << 8));
  int records = head[21];
  f->locator_count = uint8_t(records);
  for (int i = 0; i < records; ++i) {
    uint8_t rec[9];
    if (!read_exact(d->file, rec, sizeof rec)) return tk_fail(TK_ERR_BAD_DWG_INFO);
    uint32_t seeker = uint32_t(rec[1]) | uint32_t(rec[2]) << 8 | uint32_t(rec[3]) << 16 |
                      uint32_t(rec[4]) << 24;
    uint32_t size = uint32_t(rec[5]) | uint32_t(rec[6]) << 8 | uint32_t(rec[7]) << 16 |
                    uint32_t(rec[8]) << 24;
    // A file cut short keeps its header variables (they stand near the start) and loses the
    // sections that follow its objects: a map beyond the end is rebuilt from the objects, the
    // classes and the measurement keep their defaults. Without its header variables a drawing
    // names none of its tables.
    if (seeker > f->file_length && i == DWG13_LOCATOR_HEADER) return tk_fail(TK_ERR_BAD_DWG_INFO);
    switch (i) {
      case DWG13_LOCATOR_HEADER: f->header_seeker = seeker, f->header_size = size; break;
      case DWG13_LOCATOR_CLASSES: f->classes_seeker = seeker, f->classes_size = size; break;
      case DWG13_LOCATOR_OBJECT_MAP: f->objmap_seeker = seeker, f->objmap_size = size; break;
      case DWG13_LOCATOR_MEASUREMENT: f->measurement_seeker = seeker; break;
      default: break;
    }
  }
  // The header, classes and map sections must all be there.
  if (records < 3) return tk_fail(TK_ERR_BAD_DWG_INFO);
  return 1;
}

// MEASUREMENT: an RS n at the seeker, the byte n bytes further on. A position beyond the file
// keeps the default.
void read_measurement(TkDrawing* d, Dwg13File* f, TkHeader* header) {
  int16_t n = 0;
  uint8_t value = 0;
  if (!f->measurement_seeker || file_seek(d->file, f->measurement_seeker, 0) != 0 ||
      !dwg_file_rs(d->file, &n))
    return;
  uint32_t at = f->measurement_seeker + 2 + uint16_t(n);
  if (at >= f->file_length || file_seek(d->file, at, 0) != 0 || !dwg_file_byte(d->file, &value))
    return;
  header->measurement = value;
}

// The preview directory and its images. A directory or image outside the file is passed over.
int16_t read_preview(TkDrawing* d, Dwg13File* f) {
  Dwg13Preview& p = f->preview;
  uint32_t at = f->preview_address;
  if (at == 0 || at > f->file_length || f->file_length - at < 16 + 5 ||
      file_seek(d->file, at + 16, 0) != 0)
    return 1;
  int32_t overall;
  uint8_t count;
  if (!dwg_file_rl(d->file, &overall) || !dwg_file_byte(d->file, &count)) return 1;
  for (int i = 0; i < count; ++i) {
    uint8_t code;
    int32_t start = 0, size = 0;
    if (!dwg_file_byte(d->file, &code)) return 1;
    if (code < 1 || code > 3) continue;
    if (!dwg_file_rl(d->file, &start) || !dwg_file_rl(d->file, &size)) return 1;
    uint32_t s = uint32_t(start), n = uint32_t(size);
    if (code == 1) p.header_start = s, p.header_size = n;
    if (code == 2) p.bmp_start = s, p.bmp_size = n, p.flags |= DWG13_PREVIEW_BMP;
    if (code == 3) p.wmf_start = s, p.wmf_size = n, p.flags |= DWG13_PREVIEW_WMF;
  }
  for (int kind = 0; kind < 2; ++kind) {
    uint8_t flag = kind == 0 ? DWG13_PREVIEW_BMP : DWG13_PREVIEW_WMF;
    uint32_t start = kind == 0 ? p.bmp_start : p.wmf_start;
    uint32_t size = kind == 0 ? p.bmp_size : p.wmf_size;
    TkBlob*& image = kind == 0 ? p.bmp : p.wmf;
    if (!(p.flags & flag)) continue;
    if (start > f->file_length || size > f->file_length - start) {
      p.flags &= uint8_t(~flag);
      continue;
    }
    image = dwg_file_copy_to_blob(d->file, start, size);
    if (!image) return tk_fail_alloc(TK_ERR_ALLOC_BLOB_BUFFER);
  }
  return 1;
}

// Record counts of the ten tables from their control objects.
int16_t read_control_counts(TkDrawing* d, Dwg13File* f) {
  static const int table_of_control[DWG13_CONTROL_COUNT] = {
      TK_COUNT_BLOCK, TK_COUNT_LAYER, TK_COUNT_STYLE,    TK_COUNT_LTYPE, TK_COUNT_VIEW,
      TK_COUNT_UCS,   TK_COUNT_VPORT, TK_COUNT_APPID, TK_COUNT_DIMSTYLE, -1};
  for (int c = 0; c < DWG13_CONTROL_COUNT; ++c) {
    if (c == DWG13_CONTROL_BLOCK) f->block_control_position = 0;
    bool extra = c == DWG13_CONTROL_DIMSTYLE && d->version >= TK_VERSION_AC1015;
    int32_t count = read_control_start(d, f, &f->controls[c], extra);
    if (count < 0) return tk_fail(TK_ERR_BAD_DWG_INFO);
    if (c == DWG13_CONTROL_BLOCK) f->block_control_position = uint32_t(f->bits->object_start);
    int32_t kept = dwg_skip_control_entries(d, count);
    if (table_of_control[c] >= 0)
      d->record_counts[table_of_control[c]] = kept;
    else
      f->vpent_header_count = d->record_counts[TK_COUNT_VPENT_HEADER] = kept;
  }
  return 1;
}

}  // namespace

void dwg13_section_check_failed(TkDrawing* d, uint8_t section) {
  Dwg13File* f = dwg13_file(d);
  if (!f) return;
  f->sections_failed |= section;
  if (f->map) dwg13_judge_sections(d);
}

void dwg13_judge_sections(TkDrawing* d) {
  Dwg13File* f = dwg13_file(d);
  if (!f || !f->map) return;
  const uint8_t unjudged = uint8_t(f->sections_failed & ~f->sections_told);
  if (!unjudged) return;
  f->sections_told |= unjudged;
  if (!checks_kept(d, f)) return;
  for (uint8_t bit : {DWG13_SECTION_HEADER, DWG13_SECTION_CLASSES})
    if (unjudged & bit) tk_note(d, TK_NOTE_SECTION_CHECK);
}

int16_t dwg_open_check(TkDrawing* d) {
  if (!d || !d->file || !d->header) return tk_fail(TK_ERR_READ_HEADER);
  header_set_defaults(d->header);
  // The table positions an older drawing's header gave mean nothing for this one.
  tk_state->header_indexes.dimstyle = 65535;
  tk_state->header_indexes.pucsname = 65535;
  tk_state->header_indexes.ucsname = 65535;
  tk_state->header_indexes.first_vpent_header = 0;
  char version[7] = {0};
  if (file_seek(d->file, 0, 0) != 0 || !read_exact(d->file, version, 6))
    return tk_fail(TK_ERR_FILE_VERSION);
  std::memcpy(d->header->acadver, version, sizeof version);
  int16_t v = tk_version_from_string(version);
  if (v < 0) return tk_fail(std::strcmp(version, "AC1013") == 0 ? TK_ERR_BETA_FORMAT
                                                                 : TK_ERR_FILE_VERSION);
  d->version = v;
  if (v < TK_VERSION_AC1012) {
    const TkReaderOps* older = dwg_old_reader_ops();
    return older && older->open ? older->open(d) : tk_fail(TK_ERR_FILE_VERSION);
  }
  Dwg13File* f = dwg13_file_attach(d);
  if (!f) return tk_fail_alloc(TK_ERR_READ_BUFFER);
  std::memset(d->record_counts, 0, sizeof d->record_counts);
  if (!read_file_header(d, f, d->header)) return 0;
  if (!dwg_read_header_vars(d, d->header)) return 0;
  if (v <= TK_VERSION_AC1014) {
    // The older single unit setting carries the fraction format in its upper values.
    TkHeader* h = d->header;
    switch (h->dimlunit) {
      case 4: case 5: h->dimfrac = 0; break;
      case 6: case 7: h->dimlunit = int16_t(h->dimlunit - 2), h->dimfrac = 2; break;
      case 8: h->dimlunit = 6, h->dimfrac = 0; break;
      default: break;
    }
  }
  if (v >= TK_VERSION_AC1014) read_measurement(d, f, d->header);
  if (!read_preview(d, f)) return 0;
  if (!dwg_objmap_load(d)) return 0;
  dwg13_judge_sections(d);
  if (!read_control_counts(d, f)) return 0;
  d->record_counts[TK_COUNT_LTYPE] += 2;
  f->after_header_position = file_tell(d->file);
  return 1;
}
