// Symbol-table records: the shared list operations, linetype placement in front of the
// BYBLOCK/BYLAYER run, layer state, and the record defaults. Lookups by handle check that the
// record found belongs to the table asked for, so a handle of another table never reads one
// record type as another.
#include "toolkit/core/symtab.h"

#include <cstddef>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/mem.h"

namespace {

// Reads the record at the list's own position, which every caller shares. Rewind before a walk; a
// get by handle in the middle of it moves the position, so the walk then goes on after the record
// that was fetched.
int16_t table_next(TkList* list, void* record, size_t size) { return record_read(list, record, size); }

// Lets one routine serve every record type: the pointer to member picks the list out of a drawing,
// and the two byte offsets find the name and the handle inside a record whose type the routine
// doesn't know.
struct NameTable {
  TkList TkDrawing::*list;
  size_t name;
  size_t handle;
};

// The offsets come from the record type given beside the list, so the two must belong together. A
// wrong pairing compiles, but reads names from the wrong bytes.
#define NAME_TABLE(Record, list) {&TkDrawing::list, offsetof(Record, name), offsetof(Record, handle)}
// In TkNameTable order.
const NameTable kNameTables[TK_NAME_TABLE_COUNT] = {
    NAME_TABLE(TkLayerRecord, layers),    NAME_TABLE(TkLinetypeRecord, linetypes),
    NAME_TABLE(TkTextStyleRecord, styles), NAME_TABLE(TkViewRecord, views),
    NAME_TABLE(TkVportRecord, vports),    NAME_TABLE(TkUcsRecord, ucss),
    NAME_TABLE(TkAppIdRecord, appids),    NAME_TABLE(TkDimStyleRecord, dimstyles),
    NAME_TABLE(TkBlockRecord, blocks),
};
#undef NAME_TABLE

// Tells the table by the address of its list, so the list must be a member of this same drawing.
// The result also indexes drawing->name_indexes and is compared with the TK_NAMES_ constants,
// which is why kNameTables has to keep its order.
int table_of(const TkDrawing* drawing, const TkList* list) {
  for (int t = 0; t < TK_NAME_TABLE_COUNT; ++t)
    if (&(drawing->*kNameTables[t].list) == list) return t;
  return -1;
}

// The stored record of a handle in the given table, or null with error 303 or 304.
TkLink* table_link(TkDrawing* drawing, TkList* list, const TkHandle* handle) {
  // One index holds the handles of the whole drawing, so a hit here doesn't yet say which table
  // the record is in; the owner comparison below settles that.
  TkLink* link = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  if (!link) {
    tk_fail(TK_ERR_HANDLE_NOT_IN_BTREE);
    return nullptr;
  }
  if (link->owner != list) {
    tk_fail(TK_ERR_SET_CURRENT_NODE);
    return nullptr;
  }
  return link;
}

// Copies the record of a handle out and leaves the list behind it.
int16_t table_get(TkDrawing* drawing, TkList* list, const TkHandle* handle, void* record,
                  size_t size) {
  TkLink* link = table_link(drawing, list, handle);
  if (!link) return 0;
  // record_read takes no link and reads at the list's position, so the position is put on the
  // found record first. Here 0 is the good result of list_next, unlike the 1 of the functions in
  // this file.
  if (list_next(list, link) != 0) return tk_fail(TK_ERR_SET_CURRENT_NODE);
  if (!record_read(list, record, size)) return tk_fail(TK_ERR_GET_ITEM);
  return 1;
}

// Overwrites the stored record in place, so its link and its position in the list stay the same.
// The public put functions pass the handle inside the record as the key, so changing that handle
// before a put addresses another record, or none. The bytes are copied as they stand, pointers
// included.
int16_t table_put(TkDrawing* drawing, TkList* list, const TkHandle* handle, const void* record,
                  size_t size) {
  TkLink* link = table_link(drawing, list, handle);
  if (!link) return 0;
  // The copy below writes size bytes into the link, so a link with less room is refused before
  // anything changes.
  if (link->size < size) return tk_fail(TK_ERR_GET_ITEM);
  // A record put back under another name moves in its table's name index.
  const int t = table_of(drawing, list);
  // This has to come before the copy, while the old name can still be read. Recolouring a layer
  // leaves its name equal and the index alone; renaming WALLS to DOORS reports a change. When
  // either record is too short to reach the name, nothing can be compared and a change is reported
  // too.
  if (t >= 0) {
    const size_t at = kNameTables[t].name;
    if (size <= at || link->size <= at ||
        tk_name_compare(static_cast<const char*>(tk_link_data(link)) + at,
                        static_cast<const char*>(record) + at) != 0)
      list_note_change(list);
  }
  memcpy(tk_link_data(link), record, size);
  return 1;
}

// Finds without moving the list's position.
int16_t table_find(TkDrawing* drawing, TkList* list, const char* name, TkHandle* handle) {
  // A miss gives 0 and a zeroed handle, so the caller's variable never keeps an earlier handle. No
  // error code is set in this function, since a name that isn't there is an ordinary answer.
  TkLink* l = tk_table_find_name(drawing, list, name);
  if (!l) {
    memset(handle, 0, sizeof *handle);
    return 0;
  }
  // table_of can't give -1 here: tk_table_find_name returns null for a list that is no table, and
  // that case has already left.
  const size_t at = kNameTables[table_of(drawing, list)].handle;
  memcpy(handle, static_cast<const uint8_t*>(tk_link_data(l)) + at, sizeof *handle);
  return 1;
}

// Appends the record and enters its handle in the drawing's index in one call. Nothing here looks
// for a record of the same name, so a caller that needs unique names runs the find function first.
int16_t table_add(TkDrawing* drawing, TkList* list, const TkHandle* handle, const void* record,
                  size_t size) {
  return record_store_indexed(handle, &drawing->index, record, size, list, TK_POS_END, nullptr)
             ? 1
             : 0;
}

bool is_by_linetype(const TkLink* link) {
  const auto* r = static_cast<const TkLinetypeRecord*>(tk_link_data(link));
  return tk_name_compare(r->name, "BYBLOCK") == 0 || tk_name_compare(r->name, "BYLAYER") == 0;
}

}  // namespace

// Finds a record through the name index of its table without touching the list's position. A list
// that isn't one of this drawing's name tables gives null, the same answer as an unknown name.
TkLink* tk_table_find_name(TkDrawing* drawing, TkList* list, const char* name) {
  const int t = table_of(drawing, list);
  if (t < 0) return nullptr;
  return name_index_find(&drawing->name_indexes[t], list, kNameTables[t].name, name,
                         &drawing->name_steps);
}

namespace {

// Older files number their linetypes without the by-linetypes, and their blocks without the
// two space blocks that lead the list.
bool counted_linetype(const char* name) {
  return tk_name_compare(name, "BYBLOCK") != 0 && tk_name_compare(name, "BYLAYER") != 0;
}
bool counted_block(const char* name) {
  return tk_name_compare(name, "*MODEL_SPACE") != 0 && tk_name_compare(name, "*PAPER_SPACE") != 0;
}

}  // namespace

// Turns a position from an older file into a record, skipping those that such files don't number.
// With blocks *MODEL_SPACE, *PAPER_SPACE and DOOR, the first numbered record is DOOR, although it
// stands third in the list.
TkLink* tk_table_record_at(TkDrawing* drawing, TkList* list, int32_t position) {
  const int t = table_of(drawing, list);
  if (t < 0) return nullptr;
  // Only linetypes and blocks have unnumbered records. For the other tables the filter is null,
  // and positions follow the list as it stands.
  bool (*counted)(const char*) = t == TK_NAMES_LTYPE   ? counted_linetype
                                 : t == TK_NAMES_BLOCK ? counted_block
                                                       : nullptr;
  return name_index_at(&drawing->name_indexes[t], list, kNameTables[t].name, position, counted,
                       &drawing->name_steps);
}

// Layers.
int16_t tk_layer_list_rewind(TkDrawing* drawing) {
  // Starts a walk that tk_layer_list_next carries on. The position lives in the list and not with
  // the caller, so two walks over the same table can't be nested.
  list_rewind(&drawing->layers);
  return 1;
}
int16_t tk_layer_list_next(TkDrawing* drawing, TkLayerRecord* record) {
  return table_next(&drawing->layers, record, sizeof *record);
}
int32_t tk_layer_list_count(const TkDrawing* drawing) { return list_count(&drawing->layers); }
int16_t tk_layer_get(TkDrawing* drawing, const TkHandle* handle, TkLayerRecord* record) {
  return table_get(drawing, &drawing->layers, handle, record, sizeof *record);
}
int16_t tk_layer_put(TkDrawing* drawing, const TkLayerRecord* record) {
  return table_put(drawing, &drawing->layers, &record->handle, record, sizeof *record);
}
int16_t tk_layer_find(TkDrawing* drawing, const char* name, TkHandle* handle) {
  return table_find(drawing, &drawing->layers, name, handle);
}
int16_t tk_layer_add(TkDrawing* drawing, const TkLayerRecord* record) {
  return table_add(drawing, &drawing->layers, &record->handle, record, sizeof *record);
}

// Reads the stored record directly, so unlike tk_layer_get it leaves the list's position alone and
// may be called during a walk. On and off is the sign of the colour: 7 is a layer that is on, -7
// the same layer switched off, and 0 counts as on. When the handle isn't a layer, the four outputs
// aren't written.
int16_t tk_layer_get_state(TkDrawing* drawing, const TkHandle* handle, int16_t* on,
                           int16_t* frozen, int16_t* vp_frozen, int16_t* locked) {
  TkLink* link = table_link(drawing, &drawing->layers, handle);
  if (!link) return 0;
  const auto* r = static_cast<const TkLayerRecord*>(tk_link_data(link));
  *on = r->color >= 0;
  *frozen = (r->flags & TK_LAYER_FROZEN) != 0;
  *vp_frozen = (r->flags & TK_LAYER_FROZEN_NEW_VIEWPORTS) != 0;
  *locked = (r->flags & TK_LAYER_LOCKED) != 0;
  return 1;
}

// Changes the stored record in place. The name isn't touched, so the name index needs no notice,
// as it may in table_put.
int16_t tk_layer_set_state(TkDrawing* drawing, const TkHandle* handle, int16_t on, int16_t frozen,
                           int16_t vp_frozen, int16_t locked) {
  TkLink* link = table_link(drawing, &drawing->layers, handle);
  if (!link) return 0;
  auto* r = static_cast<TkLayerRecord*>(tk_link_data(link));
  // Switching a layer off must not lose its colour, so the magnitude is taken first and only the
  // sign is chosen anew. Colour -3 with on set becomes 3, and 3 with on at 0 becomes -3; repeating
  // either call changes nothing more.
  int16_t magnitude = int16_t(r->color < 0 ? -r->color : r->color);
  r->color = on != 0 ? magnitude : int16_t(-magnitude);
  // Both 0 and -1 clear the bit and any other value sets it. The remaining bits of the flags keep
  // their values.
  auto apply = [r](int16_t value, uint8_t bit) {
    if (value == 0 || value == -1)
      r->flags = uint8_t(r->flags & ~bit);
    else
      r->flags = uint8_t(r->flags | bit);
  };
  apply(frozen, TK_LAYER_FROZEN);
  apply(vp_frozen, TK_LAYER_FROZEN_NEW_VIEWPORTS);
  apply(locked, TK_LAYER_LOCKED);
  return 1;
}

// Text styles.
int16_t tk_style_list_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->styles);
  return 1;
}
int16_t tk_style_list_next(TkDrawing* drawing, TkTextStyleRecord* record) {
  return table_next(&drawing->styles, record, sizeof *record);
}
int32_t tk_style_list_count(const TkDrawing* drawing) { return list_count(&drawing->styles); }
int16_t tk_style_get(TkDrawing* drawing, const TkHandle* handle, TkTextStyleRecord* record) {
  return table_get(drawing, &drawing->styles, handle, record, sizeof *record);
}
int16_t tk_style_find(TkDrawing* drawing, const char* name, TkHandle* handle) {
  return table_find(drawing, &drawing->styles, name, handle);
}
int16_t tk_style_add(TkDrawing* drawing, const TkTextStyleRecord* record) {
  return table_add(drawing, &drawing->styles, &record->handle, record, sizeof *record);
}

// Linetypes.
int16_t tk_ltype_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->linetypes);
  return 1;
}
int16_t tk_ltype_next(TkDrawing* drawing, TkLinetypeRecord* record) {
  return table_next(&drawing->linetypes, record, sizeof *record);
}
int32_t tk_ltype_count(const TkDrawing* drawing) { return list_count(&drawing->linetypes); }
int16_t tk_ltype_get(TkDrawing* drawing, const TkHandle* handle, TkLinetypeRecord* record) {
  return table_get(drawing, &drawing->linetypes, handle, record, sizeof *record);
}
int16_t tk_ltype_find(TkDrawing* drawing, const char* name, TkHandle* handle) {
  return table_find(drawing, &drawing->linetypes, name, handle);
}

// BYBLOCK and BYLAYER themselves are appended at the end, while any other linetype is placed in
// front of them. The order matters beyond display: tk_init_layer_record takes the first linetype
// of the list as a new layer's default.
int16_t tk_ltype_add(TkDrawing* drawing, const TkLinetypeRecord* record) {
  TkList* list = &drawing->linetypes;
  uint16_t position = TK_POS_END;
  TkLink* before = nullptr;
  if (tk_name_compare(record->name, "BYBLOCK") != 0 && tk_name_compare(record->name, "BYLAYER") != 0) {
    // Other linetypes go in front of the BYBLOCK/BYLAYER run that ends the list (at most three
    // records back), so the run stays last.
    int walked = 0;
    // Walks back from the end and remembers the earliest record of the run. With CONTINUOUS,
    // BYBLOCK, BYLAYER it passes BYLAYER, then BYBLOCK, and stops at CONTINUOUS, so DASHED goes in
    // before BYBLOCK. If the last record isn't one of the two, or the list is empty, before stays
    // null and the new record is appended.
    for (TkLink* l = list_last(list); l && walked < 3 && is_by_linetype(l); l = l->prev, ++walked)
      before = l;
    if (before) position = TK_POS_BEFORE;
  }
  if (record_store_indexed(&record->handle, &drawing->index, record, sizeof *record, list,
                           position, before))
    return 1;
  // Turns the general allocation error into the one for linetypes; any other error from the store
  // is left as it was set.
  if (tk_get_last_error() == TK_ERR_ALLOC_STRUCTURE) tk_fail(TK_ERR_ALLOC_VM_LINETYPE);
  return 0;
}

int16_t tk_ltype_delete(TkDrawing* drawing, const TkHandle* handle) {
  // Clears the last error first, so a code found after this call belongs to the call and not to
  // earlier work.
  tk_fail(TK_ERR_NONE);
  TkList* list = &drawing->linetypes;
  if (list_count(list) == 0) return tk_fail(TK_ERR_NO_LINETYPES);
  // Looks the handle up itself instead of through table_link, because an unknown handle and a
  // handle of another table both report the linetype's own error here.
  auto* link = static_cast<TkLink*>(hidx_lookup(&drawing->index, handle));
  if (!link || link->owner != list) return tk_fail(TK_ERR_LINETYPE_NOT_FOUND);
  // The record leaves the list first, and a failure there returns with the index and the memory
  // untouched. The index entry goes next, so no lookup can reach the link once it is freed. The
  // two blobs are freed before the link, because their pointers are stored inside it.
  if (!list_remove(list, link)) return tk_fail(TK_ERR_DELETE_LINETYPE);
  hidx_remove(&drawing->index, handle);
  auto* r = static_cast<TkLinetypeRecord*>(tk_link_data(link));
  blob_free(r->xdata);
  blob_free(r->reactors);
  mem_free(link);
  return 1;
}

// Dimension styles.
int16_t tk_dimstyle_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->dimstyles);
  return 1;
}
int16_t tk_dimstyle_next(TkDrawing* drawing, TkDimStyleRecord* record) {
  return table_next(&drawing->dimstyles, record, sizeof *record);
}
int32_t tk_dimstyle_count(const TkDrawing* drawing) { return list_count(&drawing->dimstyles); }
int16_t tk_dimstyle_get(TkDrawing* drawing, const TkHandle* handle, TkDimStyleRecord* record) {
  return table_get(drawing, &drawing->dimstyles, handle, record, sizeof *record);
}
int16_t tk_dimstyle_put(TkDrawing* drawing, const TkDimStyleRecord* record) {
  return table_put(drawing, &drawing->dimstyles, &record->handle, record, sizeof *record);
}

// Application ids, viewports, views and UCSs.
int16_t tk_appid_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->appids);
  return 1;
}
int16_t tk_appid_next(TkDrawing* drawing, TkAppIdRecord* record) {
  return table_next(&drawing->appids, record, sizeof *record);
}
int32_t tk_appid_count(const TkDrawing* drawing) { return list_count(&drawing->appids); }
// Doesn't move the list's position, so it may be called in the middle of a walk over the
// application ids.
int16_t tk_appid_find(TkDrawing* drawing, const char* name, TkHandle* handle) {
  return table_find(drawing, &drawing->appids, name, handle);
}
int16_t tk_vport_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->vports);
  return 1;
}
int16_t tk_vport_next(TkDrawing* drawing, TkVportRecord* record) {
  return table_next(&drawing->vports, record, sizeof *record);
}
int32_t tk_vport_count(const TkDrawing* drawing) { return list_count(&drawing->vports); }
int16_t tk_view_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->views);
  return 1;
}
int16_t tk_view_next(TkDrawing* drawing, TkViewRecord* record) {
  return table_next(&drawing->views, record, sizeof *record);
}
int32_t tk_view_count(const TkDrawing* drawing) { return list_count(&drawing->views); }
int16_t tk_ucs_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->ucss);
  return 1;
}
int16_t tk_ucs_next(TkDrawing* drawing, TkUcsRecord* record) {
  return table_next(&drawing->ucss, record, sizeof *record);
}
int32_t tk_ucs_count(const TkDrawing* drawing) { return list_count(&drawing->ucss); }

// Block records.
int16_t block_list_rewind(TkDrawing* drawing) {
  list_rewind(&drawing->blocks);
  return 1;
}
int16_t block_list_next(TkDrawing* drawing, TkBlockRecord* record) {
  return table_next(&drawing->blocks, record, sizeof *record);
}
int32_t block_list_count(const TkDrawing* drawing) { return list_count(&drawing->blocks); }
// Searches the block table alone, despite the general name. A layer or style of the given name
// isn't found here.
int16_t tk_find_record_by_name(TkDrawing* drawing, const char* name, TkHandle* handle) {
  return table_find(drawing, &drawing->blocks, name, handle);
}
int16_t tk_block_get(TkDrawing* drawing, const TkHandle* handle, TkBlockRecord* record) {
  return table_get(drawing, &drawing->blocks, handle, record, sizeof *record);
}
int16_t tk_block_put(TkDrawing* drawing, const TkBlockRecord* record) {
  return table_put(drawing, &drawing->blocks, &record->handle, record, sizeof *record);
}

// Record defaults.
void tk_init_layer_record(TkDrawing* drawing, TkLayerRecord* record) {
  memset(record, 0, sizeof *record);
  record->xref_index = -1;
  // The positive sign also makes the new layer start switched on.
  record->color = 7;
  // The default linetype is whatever stands first in the table. With no linetypes loaded the
  // handle stays zero from the memset, so the linetypes have to be there before layers are
  // initialised.
  TkLink* first = list_first(&drawing->linetypes);
  if (first) record->linetype = static_cast<const TkLinetypeRecord*>(tk_link_data(first))->handle;
  record->plot = 1;
  record->lineweight = -3;
  record->plot_style = drawing->default_plot_style;
}

// Name and handle are left empty. Both must be filled in before tk_ltype_add, which files the
// record by its handle and chooses its place by its name.
void tk_init_ltype_record(TkLinetypeRecord* record) {
  memset(record, 0, sizeof *record);
  record->xref_index = -1;
  record->alignment = 'A';
  record->flags = 64;
}

void tk_init_style_record(TkTextStyleRecord* record) {
  memset(record, 0, sizeof *record);
  record->xref_index = -1;
  // Zero from the memset would give text no width, so the neutral factor is set explicitly.
  record->width_factor = 1.0;
}

void tk_init_appid_record(TkAppIdRecord* record) {
  memset(record, 0, sizeof *record);
  record->xref_index = -1;
}

void tk_init_ucs_record(TkUcsRecord* record) {
  memset(record, 0, sizeof *record);
  record->xref_index = -1;
  // Gives the axes (1, 0, 0) and (0, 1, 0); zeroed vectors would have no direction.
  record->x_axis[0] = 1.0;
  record->y_axis[1] = 1.0;
}

namespace {

// Decides how many bytes tk_dimstyle_from_header copies: one, two, eight, or a text of up to
// TK_NAME_SIZE - 1 characters.
enum DimKind : uint8_t { kByte, kShort, kDouble, kText };

// One row ties a header variable, looked up by name at run time, to a byte offset in the dimension
// style record. A new variable needs only a new row, unless its type is none of the four kinds.
struct DimVar {
  const char* name;  // the header variable of the same name
  uint16_t offset;
  DimKind kind;
};

// The kind is written by hand and the compiler doesn't check it. It must fit both the record's
// field and the header's value: kShort on a one-byte field would also overwrite the byte after it.
#define DV(field, NAME, kind) {NAME, uint16_t(offsetof(TkDimStyleRecord, field)), kind}
// The dimension variables that have a header variable; the block names (DIMBLK, DIMBLK1,
// DIMBLK2, DIMLDRBLK) are handles here and names there, so they start null.
const DimVar kDimVars[] = {
    DV(dimadec, "DIMADEC", kShort),    DV(dimalt, "DIMALT", kByte),
    DV(dimaltd, "DIMALTD", kByte),     DV(dimaltf, "DIMALTF", kDouble),
    DV(dimaltrnd, "DIMALTRND", kDouble), DV(dimapost, "DIMAPOST", kText),
    DV(dimasz, "DIMASZ", kDouble),     DV(dimazin, "DIMAZIN", kShort),
    DV(dimcen, "DIMCEN", kDouble),     DV(dimclrd, "DIMCLRD", kShort),
    DV(dimclre, "DIMCLRE", kShort),    DV(dimclrt, "DIMCLRT", kShort),
    DV(dimdle, "DIMDLE", kDouble),     DV(dimdli, "DIMDLI", kDouble),
    DV(dimexe, "DIMEXE", kDouble),     DV(dimexo, "DIMEXO", kDouble),
    DV(dimgap, "DIMGAP", kDouble),     DV(dimlfac, "DIMLFAC", kDouble),
    DV(dimlim, "DIMLIM", kByte),       DV(dimpost, "DIMPOST", kText),
    DV(dimrnd, "DIMRND", kDouble),     DV(dimsah, "DIMSAH", kByte),
    DV(dimscale, "DIMSCALE", kDouble), DV(dimse1, "DIMSE1", kByte),
    DV(dimse2, "DIMSE2", kByte),       DV(dimtfac, "DIMTFAC", kDouble),
    DV(dimtih, "DIMTIH", kByte),       DV(dimtm, "DIMTM", kDouble),
    DV(dimtoh, "DIMTOH", kByte),       DV(dimtofl, "DIMTOFL", kByte),
    DV(dimtol, "DIMTOL", kByte),       DV(dimtp, "DIMTP", kDouble),
    DV(dimtsz, "DIMTSZ", kDouble),     DV(dimtxt, "DIMTXT", kDouble),
    DV(dimtvp, "DIMTVP", kDouble),     DV(dimsoxd, "DIMSOXD", kByte),
    DV(dimtad, "DIMTAD", kByte),       DV(dimtix, "DIMTIX", kByte),
    DV(dimzin, "DIMZIN", kByte),       DV(dimalttd, "DIMALTTD", kShort),
    DV(dimalttz, "DIMALTTZ", kByte),   DV(dimaltu, "DIMALTU", kShort),
    DV(dimaltz, "DIMALTZ", kByte),     DV(dimaunit, "DIMAUNIT", kShort),
    DV(dimdec, "DIMDEC", kShort),      DV(dimfit, "DIMFIT", kByte),
    DV(dimjust, "DIMJUST", kByte),     DV(dimsd1, "DIMSD1", kByte),
    DV(dimsd2, "DIMSD2", kByte),       DV(dimtdec, "DIMTDEC", kShort),
    DV(dimtolj, "DIMTOLJ", kByte),     DV(dimtzin, "DIMTZIN", kByte),
    DV(dimlunit, "DIMLUNIT", kShort),  DV(dimupt, "DIMUPT", kByte),
    DV(dimfrac, "DIMFRAC", kShort),    DV(dimdsep, "DIMDSEP", kShort),
    DV(dimtmove, "DIMTMOVE", kShort),  DV(dimlwd, "DIMLWD", kShort),
    DV(dimlwe, "DIMLWE", kShort),
};
#undef DV

}  // namespace

// Overwrites only the fields listed in kDimVars, so the record's name, handle, text style and
// arrow block handles keep what they had. The record must therefore be initialised beforehand.
void tk_dimstyle_from_header(TkDimStyleRecord* record, const TkHeader* header) {
  for (const DimVar& v : kDimVars) {
    const TkHeaderVarDesc* d = hdr_find(v.name);
    // A name the header doesn't know is passed over, and the field keeps its earlier value.
    if (!d) continue;
    const void* from = hdr_value(header, d);
    uint8_t* to = reinterpret_cast<uint8_t*>(record) + v.offset;
    switch (v.kind) {
      case kByte: *to = *static_cast<const uint8_t*>(from); break;
      case kShort: memcpy(to, from, sizeof(int16_t)); break;
      case kDouble: memcpy(to, from, sizeof(double)); break;
      case kText:
        // strncpy writes no terminator when the source fills the whole count, so the last byte of
        // the field must already be 0, as it is after a memset. Shorter texts are padded with
        // zeros, which wipes out the rest of a longer earlier text.
        strncpy(reinterpret_cast<char*>(to), static_cast<const char*>(from), TK_NAME_SIZE - 1);
        break;
    }
  }
}

void tk_init_dimstyle_record(TkDrawing* drawing, TkDimStyleRecord* record) {
  // Must run before the header values are copied: it supplies the zero byte that ends a
  // full-length text and the null block handles.
  memset(record, 0, sizeof *record);
  TkHeader defaults;
  header_set_defaults(&defaults);
  tk_dimstyle_from_header(record, &defaults);
  // The header defaults carry no text style across, so the first style in the table is used. With
  // an empty table the handle stays null.
  TkLink* first = list_first(&drawing->styles);
  if (first) record->dimtxsty = static_cast<const TkTextStyleRecord*>(tk_link_data(first))->handle;
}

void tk_copy_vport_defaults(TkVportRecord* record) {
  // The view and drawing aids of a new drawing's header, so the viewport and the header agree.
  TkHeader h;
  header_set_defaults(&h);
  // Clears the whole record, name and handle included, so the caller fills those in afterwards.
  memset(record, 0, sizeof *record);
  // Together with an opposite corner left at zero, this makes the viewport fill the unit square.
  record->upper_right[0] = record->upper_right[1] = 1.0;
  // The sizes are taken from the record's fields, so each header array must have the same element
  // type and at least as many elements.
  memcpy(record->snap_base, h.snapbase, sizeof record->snap_base);
  memcpy(record->snap_spacing, h.snapunit, sizeof record->snap_spacing);
  memcpy(record->grid_spacing, h.gridunit, sizeof record->grid_spacing);
  memcpy(record->center, h.viewctr, sizeof record->center);
  memcpy(record->direction, h.viewdir, sizeof record->direction);
  record->twist = h.viewtwist;
  record->height = h.viewsize;
  record->circle_zoom = 100;
  record->fast_zoom = h.fastzoom;
  record->ucs_icon = 3;
  record->aspect_ratio = 1.0;
  record->grid_on = h.gridmode;
  record->lens_length = 50.0;
  record->snap_isopair = h.snapisopair;
  record->snap_on = h.snapmode;
  record->snap_angle = h.snapang;
  record->snap_style = h.snapstyle;
  record->ucs_x_axis[0] = 1.0;
  record->ucs_y_axis[1] = 1.0;
}

// Uses fixed values and reads no header, unlike the viewport defaults. The direction (0, 0, 1) is
// a plan view, looking straight down on the XY plane.
void tk_copy_view_defaults(TkViewRecord* record) {
  memset(record, 0, sizeof *record);
  record->direction[2] = 1.0;
  record->lens_length = 50.0;
  record->ucs_x_axis[0] = 1.0;
  record->ucs_y_axis[1] = 1.0;
}

void tk_init_block_record(TkBlockRecord* record) {
  memset(record, 0, sizeof *record);
  // Set after the memset, which would otherwise leave the index at 0. The name and handle stay
  // empty for the caller to fill in.
  record->index = -1;
  record->set_byte = 1;
}
