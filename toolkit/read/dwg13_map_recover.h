// Finding the objects of a DWG of releases AC1012 to AC1015 by their own bytes, for an open
// whose object map is damaged or missing (a file cut short loses its map first: it stands near
// the end). Every object is a size, its data (type and handle first) and a CRC over both, so a
// run of bytes is taken for an object only when its CRC holds. This is the map loader's
// fallback; the objects themselves are read as ever, through the map it rebuilds.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"

struct TkBitReader;
struct TkFile;
struct Dwg13ObjectArea;

enum class Dwg13AreaOpen { open, no_memory, unreadable, too_large };

// The bytes [begin, end) of the file in memory, with the CRC of their prefixes at every 16th byte,
// so that the CRC of any run is had in a constant number of steps: looking for objects at every
// position costs a constant per byte, whatever sizes the bytes claim. The area takes about 1.13
// times its bytes. `out` is null unless the result is `open`.
Dwg13AreaOpen dwg13_area_open(TkFile* file, uint32_t begin, uint32_t end, Dwg13ObjectArea** out);
void dwg13_area_free(Dwg13ObjectArea* area);

// What an object found in the area gives: its type (0 included), its handle and the file position
// right after its CRC.
struct Dwg13AreaObject {
  uint16_t type;
  TkHandle handle;
  uint32_t after;
};

// Whether the bytes at file position `at` are an object: a size that keeps it inside the area,
// a CRC that holds over size and data, and data that begins with a type and a handle that is not
// null. `r` decodes the first bytes of the data; `r15` says that the data size in bits follows
// the type (AC1015).
bool dwg13_area_object(const Dwg13ObjectArea* area, TkBitReader* r, bool r15, uint32_t at,
                       Dwg13AreaObject* out);

// Goes over the file positions [from, to) for objects: behind each object found the next one is
// looked for, anywhere else every position is tried, so a false start costs one position and an
// object once found is never read into. `found` hears of every object of a type other than 0
// (those are passed over, as the reader passes them) and may stop the scan by returning false
// (memory ran out). False when it did.
bool dwg13_area_scan(const Dwg13ObjectArea* area, TkBitReader* r, bool r15, uint32_t from,
                     uint32_t to, bool (*found)(void* context, const TkHandle* handle, uint32_t at),
                     void* context);
