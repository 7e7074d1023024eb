// The list of file names a dropped-files block carries (the shell's DROPFILES layout: a 20-byte
// head whose first field is the offset of the names, then names each ended by a zero, the list
// ended by an empty name; single-byte or UTF-16 names as the head's last field says). Read
// from bytes the sender wrote, so every offset and length is checked against the block.
// Not for: asking the system for the block or freeing it (the frame's drop handling does that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DropList {
  bool wide = false;
  // Single-byte names as they stand, or UTF-16 names as little-endian code units.
  std::vector<std::string> names;
  std::vector<std::u16string> wideNames;
};

// Reads the names of a block of size bytes; false, with no names, when the head is short, the
// names' offset lies outside the block, or the list runs to the block's end without its ending
// empty name (a name cut by the end of the block is never handed on as a shorter one).
bool DropListRead(const uint8_t* data, size_t size, DropList* out);
