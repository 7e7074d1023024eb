// The one entry to saving a drawing: the target release is checked against the drawing, the
// output context is made and filled, and the writer of the kind and release writes the file,
// which replaces the target only when complete. Also the small database services the writers
// share: progress, which entities a release can hold, handle arithmetic.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"
#include "toolkit/write/writer.h"

struct TkDrawing;
struct TkEntityHeader;
struct TkEntityData;

// What one save wrote and left out, for the caller to report.
struct TkSaveReport {
  uint32_t entities_written;
  uint32_t entities_dropped;
  uint32_t objects_written;
  uint32_t objects_dropped;
  uint32_t viewports_unlinked;
  // Entities and records whose extension dictionary the file writes but they do not name, since
  // the layout has no place for it (a DWG of R13): a reader finds the dictionary only by its
  // owner.
  uint32_t dictionaries_unlinked;
  // Extended-data items left out because their application has no APPID record to name it.
  uint32_t xdata_items_dropped;
  // SHAPEs left out (among entities_dropped) because the file names a shape by what the drawing
  // did not have and no shape file at hand could give: a DWG file by its number, which a DXF
  // file does not give; a DXF file by its name, which a DWG file does not give. Their style's
  // shape file was not found, or it holds no shape of that name or number.
  uint32_t shapes_without_number;
  uint32_t shapes_without_name;
};

// kind: TK_FILE_DWG, TK_FILE_TEXT_DXF or TK_FILE_BINARY_DXF; version: TkVersion 0-7. The four
// DXF settings (negative zero, decimals, Z values, R12 header extension) go to the DXF writers.
// 1 saved; 0 with the error number set (306: a drawing read from a release before R2000 is not
// saved as R2000; 2: no writer for that kind and release in this build).
int16_t tk_save_drawing(TkDrawing* drawing, const char* path, uint8_t kind, TkVersion version,
                        int16_t negative_zero, int16_t decimals, int16_t z_values,
                        int16_t r12_extension);
// The counts of the last save.
const TkSaveReport* tk_last_save_report();

// Calls the application's progress callback with the percentage capped at 100.
void tk_report_progress(TkDrawing* drawing, int16_t percent);
// How names shortened for releases before R2000 are cased: 0 upper (after start-up), 1 lower,
// 2 unchanged. Other values leave the mode as it is.
void tk_set_name_case_mode(uint16_t mode);
// How much of a DXF file a save writes: 0 everything (after start-up); 1 a HEADER section of
// $ACADVER, $ACADMAINTVER, $EXTMIN and $EXTMAX and the rest as usual; 2 the same without the
// version; 4 no HEADER, CLASSES, TABLES or BLOCKS section. Other values leave it as it is.
void tk_set_save_scope(uint16_t scope);
// 1 when the entity may be written in the output version.
// A polyface mesh (a POLYLINE with flag 64) came with AC1009: before it the faces would go out
// as vertices without their indices, a mesh no reader can draw. It is left out and counted,
// with its vertices and SEQEND.
bool tk_polyline_is_polyface(const TkEntityHeader* header, const TkEntityData* data);
int16_t tk_entity_kind_writable(const TkEntityHeader* header, const TkEntityData* data,
                                TkDrawing* drawing, TkVersion version);
// Gives a SHAPE's data what the file being written names the shape by, from the shape file of
// its style: a DWG file its number and that style (a SHAPE read from DXF has its name only, and
// the number 255 when its shape file was not at hand then), a DXF file its name (a SHAPE read
// from DWG has its number only). 1 when the data holds it; 0 when no shape file at hand could
// give it. Looked up once per shape and save.
int16_t tk_complete_shape(TkDrawing* drawing, TkEntityData* data, bool for_dxf);
// Forgets what the shape files gave: every write of a drawing begins with it.
void tk_forget_shape_lookups();
// Adds a 32-bit number to an 8-byte big-endian handle.
void tk_handle_add_int(TkHandle* handle, uint32_t value);

// The prefix table of external references for output before R2000: built by every save and
// by the writers' own entries. The length a reference's prefix before "|" may keep (the
// symbol-name limit when no dependent name limits it), and the number of the block of that
// name the shortener numbers it with (0 when there is none).
int16_t tk_build_xref_prefix_table(TkDrawing* drawing);
int32_t tk_xref_prefix_length(TkDrawing* drawing, const char* name);
int32_t tk_xref_block_number(TkDrawing* drawing, const char* name);
