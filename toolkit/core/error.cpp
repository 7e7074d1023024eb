// Texts of the toolkit's error numbers. Many texts share a leading phrase, so the table keeps
// each shared phrase once and joins it to the text's tail on request. Not a place for reporting
// errors to the user: that is the application's business.
#include "toolkit/core/error.h"

#include <cstring>

#include "toolkit/core/state.h"

namespace {

// Each phrase ends in a space, so a tail can be joined directly behind it. The order is part of
// the data: the table below refers to the phrases by index, and tk_error_is_memory tests for 0 and
// 4, so a new phrase belongs at the end.
const char* const prefixes[] = {
    "Can't allocate ",
    "Error loading ",
    "Error deleting ",
    "Error freeing ",
    "Error allocating ",
    "Can't resolve ",
    "Can't ",
    "Error in ",
    "Error ",
    "Attempt to ",
};

// One text in two parts. {6, "open file"} reads "Can't open file", as index 6 is "Can't "; {-1,
// "Disk full"} is used as it stands.
struct ErrorEntry {
  // Any negative value counts as no prefix; other values must stay below the number of phrases,
  // since the index is not checked when the text is joined.
  int8_t prefix;  // index into prefixes, -1 when the text stands alone
  // Must not be null, because it is measured and searched without a test. It also takes part in
  // tk_error_is_memory, so rewording it can change how the error is classed.
  const char* tail;
};

// An error number is the position in this table, so a row must not be inserted, removed or moved
// without renumbering the constants that refer to it. Each number up to TK_ERR_LAST needs its own
// row: C++ would fill missing ones at the end with prefix 0 and a null tail.
const ErrorEntry entries[TK_ERR_LAST + 1] = {
    {-1, "No error"},  // 0
    {0, "control block"},  // 1
    {-1, "General failure"},  // 2
    {6, "open file"},  // 3
    {8, "reading header"},  // 4
    {6, "determine file type"},  // 5
    {6, "init file system"},  // 6
    {0, "fcb"},  // 7
    {-1, "Unsupported file version"},  // 8
    {7, "xdata read malloc"},  // 9
    {7, "xdata write malloc"},  // 10
    {0, "read buffer"},  // 11
    {0, "write buffer"},  // 12
    {6, "set write buffer"},  // 13
    {6, "create dxf temp data list"},  // 14
    {0, "write blocks"},  // 15
    {-1, "Character not in font"},  // 16
    {-1, "Font not in table"},  // 17
    {0, "temp string"},  // 18
    {6, "open xref temp file"},  // 19
    {6, "open external reference"},  // 20
    {-1, "Unsupported file write version"},  // 21
    {-1, "Unsupported DXF version"},  // 22
    {-1, "No BMP present in this file"},  // 23
    {6, "open BMP output file"},  // 24
    {-1, "No WMF present in this file"},  // 25
    {6, "open WMF output file"},  // 26
    {-1, "Disk full"},  // 27
    {-1, "Not enough memory to draw leader"},  // 28
    {-1, "Not enough memory to draw spline"},  // 29
    {-1, "Unexpected end of file"},  // 30
    {7, "DXF header"},  // 31
    {7, "DXF entity"},  // 32
    {7, "DXF table"},  // 33
    {7, "DXF block"},  // 34
    {7, "DXF object"},  // 35
    {-1, "Too many VM page frames"},  // 36
    {-1, "Too many VM pages"},  // 37
    {9, "allocate 0 bytes"},  // 38
    {-1, "Bad vmmalloc magic number"},  // 39
    {9, "free a null VM pointer"},  // 40
    {9, "free a free VM pointer"},  // 41
    {9, "free a non-malloced VM pointer"},  // 42
    {-1, "Not enough memory to start VM"},  // 43
    {-1, "VM file write failed"},  // 44
    {1, "linetypes"},  // 45
    {1, "layers"},  // 46
    {1, "classes"},  // 47
    {1, "vports"},  // 48
    {1, "ucses"},  // 49
    {1, "regapps"},  // 50
    {1, "views"},  // 51
    {1, "shape files"},  // 52
    {1, "dimstyles"},  // 53
    {1, "block headers"},  // 54
    {1, "entities"},  // 55
    {1, "objects"},  // 56
    {0, "memory for file save"},  // 57
    {8, "writing header"},  // 58
    {5, "header layer"},  // 59
    {5, "header linetype"},  // 60
    {5, "header dimstyle"},  // 61
    {5, "header ucs"},  // 62
    {5, "header pspace ucs"},  // 63
    {5, "header text style"},  // 64
    {5, "header dim text style"},  // 65
    {5, "layer"},  // 66
    {5, "linetype"},  // 67
    {5, "text style/shape file"},  // 68
    {5, "dimension style"},  // 69
    {8, "resolving viewport entities"},  // 70
    {5, "extended data application index"},  // 71
    {5, "extended entity layer index"},  // 72
    {6, "find block for entity read"},  // 73
    {-1, "No entities found for block"},  // 74
    {5, "block header"},  // 75
    {-1, "No linetypes in list"},  // 76
    {-1, "Linetype not found"},  // 77
    {-1, "No registered apps in list"},  // 78
    {-1, "Regapp not found"},  // 79
    {-1, "No shapefiles in list"},  // 80
    {-1, "Shapefile not found"},  // 81
    {-1, "No dimstyles in list"},  // 82
    {-1, "Dimstyle not found"},  // 83
    {-1, "No views in list"},  // 84
    {-1, "View not found"},  // 85
    {-1, "No viewports in list"},  // 86
    {-1, "Viewport not found"},  // 87
    {-1, "No ucss in list"},  // 88
    {-1, "Ucs not found"},  // 89
    {-1, "No layers in list"},  // 90
    {-1, "Layer not found"},  // 91
    {-1, "No blockheaders in list"},  // 92
    {-1, "Block header not found"},  // 93
    {8, "removing purged items"},  // 94
    {-1, "Dropped shape entity from file"},  // 95
    {6, "read header block"},  // 96
    {2, "entity xdata"},  // 97
    {2, "entity longdata"},  // 98
    {2, "entity"},  // 99
    {2, "regapp xdata"},  // 100
    {2, "regapp"},  // 101
    {3, "regapp"},  // 102
    {2, "layer xdata"},  // 103
    {2, "layer"},  // 104
    {3, "layer"},  // 105
    {2, "linetype xdata"},  // 106
    {2, "linetype"},  // 107
    {3, "linetype"},  // 108
    {2, "shapefile xdata"},  // 109
    {2, "shapefile"},  // 110
    {3, "shapefile"},  // 111
    {2, "view xdata"},  // 112
    {2, "view"},  // 113
    {3, "view"},  // 114
    {2, "vport xdata"},  // 115
    {2, "vport"},  // 116
    {3, "vport"},  // 117
    {2, "dimstyle xdata"},  // 118
    {2, "dimstyle"},  // 119
    {3, "dimstyle"},  // 120
    {2, "ucs xdata"},  // 121
    {2, "ucs"},  // 122
    {3, "ucs"},  // 123
    {2, "blockheader xdata"},  // 124
    {2, "blockheader preview"},  // 125
    {2, "blockheader"},  // 126
    {3, "blockheader"},  // 127
    {5, "header mlstyle"},  // 128
    {1, "entity list"},  // 129
    {1, "block entities"},  // 130
    {8, "resolving header"},  // 131
    {6, "get current mlstyle"},  // 132
    {6, "add default objects"},  // 133
    {6, "malloc for raster file write"},  // 134
    {7, "raster data"},  // 135
    {-1, "Unable to allocate VM memory"},  // 136
    {-1, "Maximum VM memory blocks exceeded"},  // 137
    {9, "read from non-existent VM block"},  // 138
    {-1, "File has no BMP"},  // 139
    {-1, "File has no WMF"},  // 140
    {-1, "File already has BMP"},  // 141
    {-1, "File already has WMF"},  // 142
    {1, "BMP"},  // 143
    {1, "WMF"},  // 144
    {8, "on block entity read"},  // 145
    {8, "flushing object to VM"},  // 146
    {8, "on layer read start"},  // 147
    {8, "reading layer"},  // 148
    {-1, "Couldn't find vpentheader handle"},  // 149
    {8, "closing file"},  // 150
    {9, "delete from null list"},  // 151
    {-1, "Entity not found in list"},  // 152
    {-1, "Duplicate handle in file"},  // 153
    {-1, "Incomplete ACIS entry (no image)"},  // 154
    {-1, "Unexpected end of file in DXF"},  // 155
    {-1, "Invalid DXF version"},  // 156
    {0, "blob buffer"},  // 157
    {8, "writing dictionary object"},  // 158
    {2, "proxy data"},  // 159
    {2, "proxy obj IDs"},  // 160
    {8, "writing proxy object"},  // 161
    {9, "read from null blob"},  // 162
    {9, "write to null blob"},  // 163
    {-1, "No objects in list"},  // 164
    {-1, "Unknown Xrecord type read"},  // 165
    {9, "write unknown Xrecord type"},  // 166
    {-1, "Cannot process large proxy entity"},  // 167
    {-1, "Did not find object to delete"},  // 168
    {3, "object"},  // 169
    {2, "object"},  // 170
    {6, "find leader dimstyle"},  // 171
    {9, "add duplicate handle"},  // 172
    {-1, "Btree error"},  // 173
    {6, "find tolerance dimstyle"},  // 174
    {2, "during replace"},  // 175
    {-1, "No classes in list"},  // 176
    {2, "class xdata"},  // 177
    {2, "class"},  // 178
    {3, "class"},  // 179
    {-1, "Did not find class to delete"},  // 180
    {4, "temporary header"},  // 181
    {-1, "Unable to open init file"},  // 182
    {-1, "Incorrect init file version"},  // 183
    {-1, "Header size invalid"},  // 184
    {7, "header"},  // 185
    {-1, "Bad DWG info"},  // 186
    {-1, "Entity invalid"},  // 187
    {-1, "Block header invalid"},  // 188
    {-1, "Layer invalid"},  // 189
    {-1, "Shape file invalid"},  // 190
    {-1, "Linetype invalid"},  // 191
    {-1, "View invalid"},  // 192
    {-1, "UCS invalid"},  // 193
    {-1, "Viewport invalid"},  // 194
    {-1, "Registered application invalid"},  // 195
    {-1, "Dimstyle invalid"},  // 196
    {-1, "Viewport entity header invalid"},  // 197
    {-1, "Block entity invalid"},  // 198
    {-1, "Bad entity"},  // 199
    {-1, "Bad second header"},  // 200
    {-1, "Bad object"},  // 201
    {-1, "Bad class definition"},  // 202
    {-1, "Object map write error"},  // 203
    {-1, "No pspace vport (id 1) found"},  // 204
    {6, "replace objects of different types"},  // 205
    {4, "parent buffer"},  // 206
    {4, "codepage buffer"},  // 207
    {4, "zombie buffer"},  // 208
    {4, "btree buffer"},  // 209
    {4, "blob buffer"},  // 210
    {4, "objhandle buffer"},  // 211
    {4, "bestentry buffer"},  // 212
    {4, "vp pointer"},  // 213
    {0, "vm btnode"},  // 214
    {0, "vm blob"},  // 215
    {0, "vm temp memory"},  // 216
    {0, "vm header"},  // 217
    {0, "vm llist"},  // 218
    {0, "vm llalloc"},  // 219
    {0, "vm linetype"},  // 220
    {0, "vm blockheader"},  // 221
    {0, "vm bindata"},  // 222
    {0, "vm structure"},  // 223
    {0, "LWPLINE temp storage"},  // 224
    {0, "hatch data storage"},  // 225
    {6, "find entity to replace"},  // 226
    {6, "set current node"},  // 227
    {8, "on entity add during replace"},  // 228
    {8, "on vpent list update"},  // 229
    {6, "create idbuffer class"},  // 230
    {9, "add NULL objhandle"},  // 231
    {9, "insert non-existent block"},  // 232
    {0, "vertex"},  // 233
    {0, "linetype"},  // 234
    {0, "shptb"},  // 235
    {0, "view matrices"},  // 236
    {0, "skip vertex"},  // 237
    {0, "point matrix"},  // 238
    {0, "shape matrices"},  // 239
    {0, "polyline"},  // 240
    {0, "pl storage"},  // 241
    {0, "vert"},  // 242
    {0, "block"},  // 243
    {0, "mline type"},  // 244
    {0, "solmat"},  // 245
    {0, "ellipse viewmat"},  // 246
    {0, "mline arcs viewmat"},  // 247
    {0, "mline arc caps"},  // 248
    {0, "segltypes"},  // 249
    {0, "mesh verts"},  // 250
    {0, "grdata storage"},  // 251
    {0, "shell verts"},  // 252
    {0, "shell faces"},  // 253
    {0, "grshell prims"},  // 254
    {0, "proxy img viewmat"},  // 255
    {0, "mline ltype"},  // 256
    {0, "mline segltypes"},  // 257
    {0, "text shmat"},  // 258
    {0, "mtext storage"},  // 259
    {0, "mtext shma"},  // 260
    {0, "second vert"},  // 261
    {0, "vert tempptr"},  // 262
    {0, "polyarc vert"},  // 263
    {0, "polymesh vert"},  // 264
    {0, "polymesh points"},  // 265
    {0, "polymesh vptr"},  // 266
    {0, "shp smallindex"},  // 267
    {0, "shp temp"},  // 268
    {0, "bigindex temp"},  // 269
    {0, "bigindex"},  // 270
    {0, "shp datablock"},  // 271
    {0, "temp adhd"},  // 272
    {0, "draw temps"},  // 273
    {0, "spline stuff"},  // 274
    {0, "ad3 ctrl blocks"},  // 275
    {0, "lt shape shmat"},  // 276
    {6, "find group dictionary"},  // 277
    {6, "seek group dictionary"},  // 278
    {6, "add group"},  // 279
    {6, "read dicitem blob"},  // 280
    {6, "replace dictionary object"},  // 281
    {6, "replace entity"},  // 282
    {6, "seek entity"},  // 283
    {0, "TL internal data"},  // 284
    {6, "malloc for raster add"},  // 285
    {-1, "R14 beta format files are not supported"},  // 286
    {-1, "Viewport entity with no extended data -- invalid"},  // 287
    {5, "entity extended data"},  // 288
    {6, "add entity"},  // 289
    {6, "add entity handle to index"},  // 290
    {6, "add viewport entity to list"},  // 291
    {-1, "Duplicate handle"},  // 292
    {4, "shapefile"},  // 293
    {6, "init shfile system"},  // 294
    {-1, "TL init data must be loaded"},  // 295
    {-1, "Unable to open font"},  // 296
    {-1, "Unable to open bigfont"},  // 297
    {-1, "DXF line too long"},  // 298
    {-1, "DXF line contains non-numbers"},  // 299
    {-1, "Bad object handle in header -- possible beta format file"},  // 300
    {-1, "Probable bad viewport entity header data"},  // 301
    {7, "viewport entity header"},  // 302
    {-1, "Handle not found in btree"},  // 303
    {-1, "Unable to set current node in list"},  // 304
    {-1, "Unable to get requested item"},  // 305
    {-1, "Save attempted to incompatible version"},  // 306
    {8, "reading ACIS object"},  // 307
};

// Long enough for the longest prefix and tail together.
char joined[96];

}  // namespace

// The caller must not free or change the result. It is either a constant from the table or the
// shared joined buffer, and the next call that joins a text overwrites the buffer. Whoever needs
// two texts at once has to copy the first.
const char* tk_error_text(TkError number) {
  // Tested before the table is touched, so numbers below 0 and above TK_ERR_LAST get a fixed text
  // instead of an entry.
  if (number < 0 || number > TK_ERR_LAST) return "Error number out of range";
  const ErrorEntry& e = entries[number];
  // Complete texts are returned straight from the table and leave the joined buffer alone, so an
  // earlier joined text survives such a call.
  if (e.prefix < 0) return e.tail;
  const char* prefix = prefixes[e.prefix];
  size_t a = std::strlen(prefix);
  size_t b = std::strlen(e.tail);
  // The length is not checked here, so a new phrase and tail must fit the buffer together with the
  // closing zero: at most 95 characters.
  std::memcpy(joined, prefix, a);
  // The extra byte is the tail's closing zero, which ends the joined text. For number 4, "Error "
  // gives 6 bytes and "reading header" 14 plus the zero, 21 in all.
  std::memcpy(joined + a, e.tail, b + 1);
  return joined;
}

// The result is always 0, the failure value of the int16_t operations, so a caller can record the
// error and leave with one "return tk_fail(...)".
int16_t tk_fail(TkError number) {
  // Overwrites whatever error stood there. A caller that wants to keep a more exact one from a
  // deeper call has to look at it first, as tk_replace_entity does. Without toolkit state the
  // number is lost, but the caller still gets its 0.
  if (tk_state) tk_state->last_error = number;
  return 0;
}

// Classes an error by its text instead of a separate list: first by the prefix, then by words in
// the tail. A new entry is therefore classed by how it is worded.
bool tk_error_is_memory(TkError number) {
  if (number > TK_ERR_LAST) return false;
  const ErrorEntry& e = entries[number];
  // 0 is "Can't allocate " and 4 is "Error allocating ", so every text built on them counts,
  // whatever the tail says: number 7, "Can't allocate fcb", is one.
  if (e.prefix == 0 || e.prefix == 4) return true;
  // Catches texts that have another prefix or none. Number 9 matches through "malloc" and number
  // 28 through "memory", while number 27, "Disk full", matches neither. The search respects upper
  // and lower case.
  return std::strstr(e.tail, "malloc") || std::strstr(e.tail, "memory");
}

// Like tk_fail, but it also tells the application at once through the callback, if one is set.
// Meant for the place where an allocation fails, such as tk_add_block.
int16_t tk_fail_alloc(TkError number) {
  if (tk_state) {
    tk_state->last_error = number;
    // The callback receives a fixed 2 and not the error number. The number is stored before the
    // call, so the callback can fetch it with tk_get_last_error.
    if (tk_state->error_callback) tk_state->error_callback(2);
  }
  return 0;
}

// Like tk_fail, and also keeps the handle the error is about, so that a duplicate can be named
// later. The callback is not called.
int16_t tk_fail_handle(TkError number, const uint8_t handle[8]) {
  if (tk_state) {
    tk_state->last_error = number;
    // The 8 bytes are copied, so the caller's handle may disappear afterwards. The other two
    // failure functions leave this field alone, so it belongs to the last error only when that
    // error was set here.
    std::memcpy(tk_state->failing_handle, handle, 8);
  }
  return 0;
}

// Reading does not clear the error, so an old number stays until an operation sets a new one or
// resets it. Look at it only after a call reported failure, unless that operation resets it at its
// start.
int16_t tk_get_last_error() {
  // Keeps the low 16 bits, which leaves the table's numbers unchanged, as they end at 307. 0 is
  // returned both for no error and for no toolkit state.
  return tk_state ? static_cast<int16_t>(tk_state->last_error & 0xFFFF) : 0;
}
