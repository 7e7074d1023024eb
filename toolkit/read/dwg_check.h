// The DWG file check run before a DWG file is opened: the release from the first bytes and, for
// AC1009 files of header sub-version 205, the header's check value and the section and table
// positions it gives. It reads no further than the header and never past the file.
#pragma once

#include <cstdint>

#include "toolkit/core/error.h"

struct TkFile;

enum : TkError {
  TK_ERR_HEADER_SIZE = 184,
  TK_ERR_HEADER_CHECK = 185,
};

// The value the writers XOR into the header's check value.
constexpr uint16_t DWG_HEADER_CHECK_XOR = 0x6718;
// The values XORed into the check value that ends each AC1009 table record, in the order of the
// file's table descriptors (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE and
// the viewport-entity headers).
constexpr uint16_t DWG_TABLE_RECORD_XOR[10] = {0x91C0, 0xC6AD, 0x79D4, 0xF4D1, 0xAAAD,
                                               0xB4E0, 0x83FF, 0xDDC1, 0x33F8, 0xC2FC};

// -1 when the file is not examined (AC1002 to AC1006, or no known release), 0 when it passes,
// 1 when it fails. The last error is set in every case: the failure's number, else 0. The mode
// is 2 (the light check the open runs). The file is left at an arbitrary position.
int16_t dwg_file_check(TkFile* file, int16_t mode);
// The same check; `past_end` is set when it failed with 186 only because places lie at or past
// the end of the file (none negative): what a file cut short after its header shows.
int16_t dwg_file_check_places(TkFile* file, int16_t mode, bool* past_end);
