// The DWG file check: an AC1009 header of sub-version 205 must carry its own check value and
// give section and table positions inside the file. Older releases are not examined, newer ones
// pass. Everything is read into the state's read buffer, never past the file or the buffer.
#include "toolkit/read/dwg_check.h"

#include <cstring>
#include <initializer_list>

#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/write/crc16.h"

namespace {

constexpr size_t sniff_bytes = 24;
constexpr int32_t max_header = 2048;
// The last table descriptor ends at 1705 and the check value lies below the 16 bytes before
// the entity section: a shorter header would have the check read fields that are not there.
constexpr int32_t min_header = 1705 + 18;
constexpr uint16_t checked_subversion = 205;

int32_t i32_at(const uint8_t* b, size_t p) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[p]) | static_cast<uint32_t>(b[p + 1]) << 8 |
                              static_cast<uint32_t>(b[p + 2]) << 16 |
                              static_cast<uint32_t>(b[p + 3]) << 24);
}
int16_t i16_at(const uint8_t* b, size_t p) {
  return static_cast<int16_t>(b[p] | b[p + 1] << 8);
}

// The section and table places of the header. A negative value no file can have. A place at or
// past the end is what a file cut short after its header shows, when something the header
// places inside the file runs on to its end (the part the cut went through); in a file that
// holds all it places, such a place is a header that lies. `past_end` tells the cut file.
TkError locators(const uint8_t* b, uint32_t file_length, bool* past_end) {
  bool negative = false, beyond = false, cut_through = false;
  const int64_t length = file_length;
  // A place from `start` to `end`; `start_may_be_length` for a table, which may stand at the end.
  auto place = [&](int64_t start, int64_t end, bool start_may_be_length) {
    if (start < 0 || end < start) {
      negative = true;
    } else if (start > length || (start == length && !start_may_be_length)) {
      beyond = true;
    }
    if (start >= 0 && start < length && end >= length) cut_through = true;
  };
  const int32_t entities = i32_at(b, 20), entities_end = i32_at(b, 24);
  place(entities, entities, false);
  place(entities_end, entities_end, false);
  // The entity section runs to the end, or the file ends with its header.
  if (entities >= 0 && entities <= length && entities_end >= length) cut_through = true;
  for (size_t p : {28u, 36u}) {
    const int32_t start = i32_at(b, p);
    const uint32_t size = static_cast<uint32_t>(i32_at(b, p + 4)) & 0x3FFFFFFFu;
    place(start, static_cast<int64_t>(start) + size, false);
  }
  static const size_t descriptors[] = {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695};
  for (size_t p : descriptors) {
    const int16_t size = i16_at(b, p);
    const int32_t count = i32_at(b, p + 2), position = i32_at(b, p + 6);
    if (size < 0 || count < 0) negative = true;
    place(position, static_cast<int64_t>(position) + int64_t{size} * count, true);
  }
  *past_end = beyond && !negative && cut_through;
  if (negative || beyond) return TK_ERR_BAD_DWG_INFO;
  return TK_ERR_NONE;
}

TkError check_ac1009(TkFile* file, const uint8_t* head, uint8_t* buffer, bool* past_end) {
  if (static_cast<uint16_t>(i16_at(head, 17)) != checked_subversion) return TK_ERR_NONE;
  int32_t length = static_cast<int16_t>(i32_at(head, 20));
  uint32_t file_length = ::file_length(file);
  if (length > max_header || length < min_header ||
      static_cast<uint32_t>(length) > file_length)
    return TK_ERR_HEADER_SIZE;
  file_seek(file, 0, 0);
  if (file_read(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length))
    return TK_ERR_HEADER_SIZE;
  size_t at = static_cast<size_t>(length) - 18;
  uint16_t stored = static_cast<uint16_t>(buffer[at] | buffer[at + 1] << 8);
  if (stored != (crc16(0, buffer, at) ^ DWG_HEADER_CHECK_XOR)) return TK_ERR_HEADER_CHECK;
  return locators(buffer, file_length, past_end);
}

}  // namespace

int16_t dwg_file_check(TkFile* file, int16_t mode) {
  return dwg_file_check_places(file, mode, nullptr);
}

int16_t dwg_file_check_places(TkFile* file, int16_t mode, bool* past_end) {
  (void)mode;
  bool only_past_end = false;
  if (past_end) *past_end = false;
  if (!tk_state) return 1;
  uint8_t head[sniff_bytes] = {};
  file_seek(file, 0, 0);
  size_t got = file_read(head, 1, sizeof head, file);
  int16_t version = -1;
  if (got == sizeof head) {
    char text[8];
    std::memcpy(text, head, 7);
    text[7] = 0;
    version = tk_version_from_string(text);
  }
  if (version < TK_VERSION_AC1009) {
    tk_fail(TK_ERR_NONE);
    return -1;
  }
  TkError error = TK_ERR_NONE;
  if (version == TK_VERSION_AC1009) {
    if (!tk_state->read_buffer) {
      error = TK_ERR_READ_BUFFER;
    } else {
      error = check_ac1009(file, head, tk_state->read_buffer, &only_past_end);
    }
  }
  if (past_end) *past_end = error == TK_ERR_BAD_DWG_INFO && only_past_end;
  tk_fail(error);
  return error ? 1 : 0;
}
