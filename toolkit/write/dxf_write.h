// The DXF writer, text and binary, for every output release from AC1002 to
// AC1015: the two drivers that lay out the file (the older layout before
// AC1012, with CLASSES and OBJECTS from AC1012), the group primitives every DXF
// record goes through, and the name fix-ups that turn the database's handles
// into the names DXF records carry. The records of entities, tables and objects
// are written in the files beside this one. The drawing is only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/KeyedHash.h"
#include "toolkit/core/handle.h"
#include "toolkit/write/writer.h"

struct TkBitReader;
struct TkDrawing;
struct TkEntityHeader;
struct TkEntityData;
struct TkBlob;
struct TkHeader;

enum : TkError {
  TK_ERR_HEADER_LAYER = 59,
  TK_ERR_HEADER_LTYPE = 60,
  TK_ERR_HEADER_DIMSTYLE = 61,
  TK_ERR_HEADER_UCS = 62,
  TK_ERR_HEADER_PUCS = 63,
  TK_ERR_HEADER_STYLE = 64,
  TK_ERR_HEADER_DIMTXSTY = 65,
  TK_ERR_RESOLVE_LAYER = 66,
  TK_ERR_RESOLVE_LTYPE = 67,
  TK_ERR_RESOLVE_STYLE = 68,
  TK_ERR_RESOLVE_DIMSTYLE = 69,
  TK_ERR_RESOLVE_APPID = 71,
  TK_ERR_RESOLVE_BLOCK = 75,
  TK_ERR_HEADER_MLSTYLE = 128,
  TK_ERR_WRITE_DICTIONARY = 158,
};

// The number settings of one write.
struct DxfNumbers {
  int16_t negative_zero;
  int16_t decimals;  // 0 to 16
  int16_t z_flag;
  double tolerance;
};

// A record name and its place in its list, found by handle.
struct DxfName {
  std::string name;
  int32_t index;
};

// The state of one DXF write, shared by the record writers.
struct DxfOut {
  TkDrawing* d;
  TkWriter* w;                   // null when writing to memory
  std::vector<uint8_t>* memory;  // borrowed; the bytes go here when set
  int16_t version;               // 0 to 7
  bool binary;
  bool ok;  // false after the first failed write: every later primitive does
            // nothing
  DxfNumbers numbers;
  // Output buffer in front of the file: its first block_used bytes are the output not yet sent,
  // flushed when past 64 KB and at the end (the vector grows only for a longer single group).
  std::vector<uint8_t> block;
  size_t block_used;
  // Handle-to-name tables of the source drawing, built once per write.
  std::unordered_map<uint64_t, DxfName, CKeyedHasher> layers, linetypes, styles, blocks, dimstyles, ucss, appids,
      mlinestyles;
  TkHandle bylayer, byblock, continuous;
  TkHandle model_record, paper_record;
  TkHandle acad_appid;  // the APPID record named ACAD; null when the drawing has none
  // Set when the drawing lacks it but a viewport needs it before AC1015: the record is written
  // with acad_appid as its handle after the drawing's own.
  bool add_acad_appid;
  TkHandle largest;          // the largest handle of a record the file names, for the seed after it
  TkHandle space_bounds[4];  // BLOCK and ENDBLK of model space, then of paper space
  TkHandle next_expansion;   // handles of the records made while writing
                             // (LWPOLYLINE expansion)
  int16_t handling;          // the output header's HANDLING
  // The block being written (BLOCKS section).
  bool in_blocks;
  std::string block_name;
  int32_t block_index;
  uint8_t block_flags;
  bool block_xref;
  // Owners the file names for its records (group 330): the block record whose entities are
  // being written, the POLYLINE or INSERT whose sub-entities follow, the control object of the
  // table being written, and, for objects whose own record has no owner, the dictionary that
  // lists them (by handle key) and the objects that will be written at all.
  TkHandle entity_owner, sub_owner, table_control;
  std::unordered_map<uint64_t, TkHandle, CKeyedHasher> dictionary_owners;
  std::unordered_map<uint64_t, bool, CKeyedHasher> objects_written;
  // Entity elevation of the entity being written.
  double elevation;
  uint32_t written_entities, dropped_entities, written_objects, dropped_objects;
  bool dropping_vertices;  // the polyline before was left out: its VERTEX and SEQEND records too
  uint32_t dropped_xdata_items;
  uint32_t shapes_without_name;  // among the dropped: SHAPEs no shape file gave a name
  // Progress through the ENTITIES section, in steps of 5 percent of its entities: the total,
  // those written, a countdown to the next look and the percentage reached.
  uint32_t section_total, section_written, progress_countdown;
  int16_t section_percent;
  bool in_entities;
  // Scratch records for entities made while writing.
  TkEntityHeader* scratch_header;
  TkEntityData* scratch_data;
  // The groups of a DXF-read class entity, opened once when its name is looked up and read
  // on when its groups are written; the blob they come from.
  TkBitReader* class_groups;
  const TkBlob* class_groups_of;
};
// False for an object of the drawing that the OBJECTS section being written leaves out.
bool dxf_object_will_be_written(const DxfOut& o, const TkHandle& handle);
// Lets go of the class entity's groups left open.
void dxf_close_class_groups(DxfOut& o);

// The two drivers. They write the whole file through the writer's stream; 1, or
// 0 with the error number set. The writer's file stays open either way (the
// save road commits it).
int16_t dxf_write_drawing_r12(TkDrawing* src, TkWriter* out, uint8_t r12_header_extension,
                              int16_t negative_zero, int16_t decimals, int16_t z_flag);
int16_t dxf_write_drawing(TkDrawing* src, TkWriter* out, int16_t negative_zero, int16_t decimals,
                          int16_t z_flag);
// The same into memory, for the fuzz target and the benchmark: kind
// TK_FILE_TEXT_DXF or TK_FILE_BINARY_DXF, any version 0-7.
int16_t dxf_write_to_memory(TkDrawing* src, uint8_t kind, int16_t version,
                            std::vector<uint8_t>* bytes, int16_t decimals = 16);

// Number settings: decimals of the 6-decimal family and the tolerance that
// follows from it.
void dxf_set_number_format(DxfOut& o, int16_t negative_zero, int16_t decimals, int16_t z_flag);

// Formatting of reals in text files (exposed for tests): the 6-decimal family,
// the 16-decimal family. out holds at least 64 bytes; the result has no line
// end.
void dxf_format_real(const DxfNumbers& numbers, double value, char* out);
void dxf_format_real16(double value, char* out);

// Group primitives. Each returns o.ok after the write.
bool dxf_write_code(DxfOut& o, int16_t code);
bool dxf_write_string_group(DxfOut& o, int16_t code, const char* text);
bool dxf_write_char_group(DxfOut& o, int16_t code, char c);
bool dxf_write_byte_group(DxfOut& o, int16_t code, int8_t value);
bool dxf_write_short_group(DxfOut& o, int16_t code, int16_t value);
bool dxf_write_long_group(DxfOut& o, int16_t code, int32_t value);
// Groups 160 to 169: eight bytes in the binary layout, the plain decimal value in text.
bool dxf_write_long64_group(DxfOut& o, int16_t code, int64_t value);
bool dxf_write_real_group(DxfOut& o, int16_t code, double value);
bool dxf_write_real16_group(DxfOut& o, int16_t code, double value);
bool dxf_write_angle_group(DxfOut& o, int16_t code, double radians);
bool dxf_write_caret_string_group(DxfOut& o, int16_t code, const char* text);
bool dxf_write_name_group(DxfOut& o, int16_t code, const char* name, int32_t index);
// A block's name: an external reference's (xref) before R2000 shortened to the length its
// dependent names leave it, any other as a name group.
bool dxf_write_block_name_group(DxfOut& o, int16_t code, const char* name, int32_t index,
                                bool xref);
bool dxf_write_handle_group(DxfOut& o, int16_t code, const TkHandle& handle);
// 9-byte handle references (handle, TK_REF_ kind) as the handle groups that name their kinds.
void dxf_write_references(DxfOut& o, TkBlob* blob);
// One group of the stream the DXF reader keeps of a record of a class it does not read, its code
// read already: the value in the form the code's range gives, written under the code (the
// handles 330 to 369 stand in a list of their own and are the caller's). False when the code is
// none the reader stores or the data ran out. `text` is the caller's buffer of
// TK_PROXY_TEXT_MAX + 1 characters.
bool dxf_write_stored_group(DxfOut& o, TkBitReader& r, int16_t code, std::vector<char>* text);
// A binary chunk: text files write two hex digits per byte, binary files a
// length byte and the bytes (at most 127 per group: longer data is the caller's
// to split).
bool dxf_write_binary_group(DxfOut& o, int16_t code, const uint8_t* bytes, size_t count);
// A blob's bytes in chunks of at most `chunk` bytes.
bool dxf_write_blob_chunks(DxfOut& o, TkBlob* blob, int16_t code, size_t chunk);

// Point writers: groups c, c+10, c+20.
bool dxf_write_point(DxfOut& o, int16_t code,
                     const double p[3]);  // Z when useful
bool dxf_write_point2(DxfOut& o, int16_t code, const double p[2]);
bool dxf_write_point3(DxfOut& o, int16_t code, const double p[3]);
bool dxf_write_point3_z_opt(DxfOut& o, int16_t code, const double p[3]);
bool dxf_write_point3_16(DxfOut& o, int16_t code, const double p[3]);
bool dxf_write_point2_16(DxfOut& o, int16_t code, const double p[2]);

// Sends what the buffer holds to the stream.
bool dxf_flush(DxfOut& o);
// Bytes as they stand (the binary file's sentinel), into the buffer.
void dxf_write_raw(DxfOut& o, const void* bytes, size_t count);

// Name fix-ups: the name of the record a handle names; null when none does.
const DxfName* dxf_name_of(const std::unordered_map<uint64_t, DxfName, CKeyedHasher>& table,
                           const TkHandle& handle);
uint64_t dxf_handle_key(const TkHandle& handle);
// The linetype name of a handle: "ByLayer", "ByBlock" or the record's name.
const char* dxf_ltype_name(DxfOut& o, const TkHandle& handle, int32_t* index);
// A block name as written: anonymous names are renumbered by their list place.
std::string dxf_block_written_name(DxfOut& o, const std::string& name, int32_t index);

// Entity records (dxf_write_entity.cpp): one entity, with LWPOLYLINE expanded
// to POLYLINE before AC1014. 1 written, 0 failed (error set).
int16_t dxf_write_entity_expanded(DxfOut& o, TkEntityHeader* header, TkEntityData* data);
int16_t dxf_write_entity(DxfOut& o, TkEntityHeader* header, TkEntityData* data);
// Whether the writer can hold the entity in this release.
bool dxf_entity_writable(DxfOut& o, const TkEntityHeader& header, const TkEntityData& data);
// Extended data of an entity, table record or object.
bool dxf_write_xdata(DxfOut& o, TkBlob* xdata);

// Kinds without a fixed row (dxf_write_class.cpp): modeler solids, multilines, viewports and
// the class entities other than LWPOLYLINE and HATCH. `xdata_written` is set when the record
// already carried the entity's extended data (a viewport's settings before AC1015).
bool dxf_write_kind_extra(DxfOut& o, TkEntityHeader* header, TkEntityData* data,
                          bool* xdata_written);
// The type name of a class entity: its class's, a proxy's or a zombie's.
const char* dxf_class_entity_name(DxfOut& o, const TkEntityHeader& header,
                                  const TkEntityData& data);
// Whether a class entity other than LWPOLYLINE and HATCH can be written in this release.
bool dxf_class_entity_writable(DxfOut& o, const TkEntityHeader& header);
// Stored class data given back group for group (the DXF reader's form of an entity or object
// of a class it has no record for), after `skip_longs` leading 32-bit words.
bool dxf_write_class_data(DxfOut& o, TkBlob* data, int32_t skip_longs, TkBlob* handles);

// Tables, blocks, classes and objects (dxf_write_table.cpp).
bool dxf_write_tables_section(DxfOut& o);
bool dxf_write_classes_section(DxfOut& o);
bool dxf_write_objects_section(DxfOut& o);
// The HEADER section (dxf_write_header.cpp).
bool dxf_write_header_section(DxfOut& o, const TkHeader* header, bool r12_extension);
// The 22 bytes a binary DXF file begins with.
void dxf_write_binary_sentinel(DxfOut& o);
