// The default content of a drawing: the records it must always hold and the classes the
// toolkit knows. Each record starts from its table's defaults, takes its handle from the
// caller's template or the drawing's seed, and is stored at the end of its list under that
// handle. What a file brings is the loaders' business.
#include "toolkit/core/defaults.h"

#include <cstring>

#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/list.h"
#include "toolkit/core/symtab.h"

namespace {

template <typename Record>
int16_t store(TkDrawing* drawing, const Record& record, TkList* list) {
  return record_store_indexed(&record.handle, &drawing->index, &record, sizeof record, list,
                              TK_POS_END, nullptr) != nullptr;
}

// The field must have room for TK_NAME_SIZE bytes. A longer name is cut to TK_NAME_SIZE - 1
// characters, and a shorter one is padded with zeros by strncpy, so no stale bytes stay behind it
// in the record.
void set_name(char* field, const char* name) {
  std::strncpy(field, name, TK_NAME_SIZE - 1);
  field[TK_NAME_SIZE - 1] = 0;
}

// The express-tool classes name their application with a contact address.
#define VV_EXPRESS(tool) tool "|AutoCAD Express Tool|expresstools@vellview.invalid"

// A row holds no class number, since that depends on the drawing and is taken when the class is
// added. The flags are unsigned here so that 0x8000 fits without narrowing, and are cast to the
// record's signed field on the way in.
struct DefaultClass {
  const char* dxf_name;
  const char* class_name;
  const char* application;
  uint16_t proxy_flags;
  int16_t item_class;
};

// Row order matters twice: the first basic_class_count rows go into a drawing whatever the switch
// says, and numbers are handed out in this order. In an empty list with no higher kind noted,
// LWPOLYLINE gets 500, IMAGE 501 and VBA_PROJECT 519. A look-up by name in tk_ensure_default_class
// searches all rows, whatever the switch.
const DefaultClass default_classes[] = {
    {"LWPOLYLINE", "AcDbPolyline", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_ENTITY},
    {"IMAGE", "AcDbRasterImage", "ISM", 0x807F, TK_CLASS_ITEM_ENTITY},
    {"OLE2FRAME", "AcDbOle2Frame", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_ENTITY},
    {"HATCH", "AcDbHatch", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_ENTITY},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 0x8001, TK_CLASS_ITEM_OBJECT},
    {"IDBUFFER", "AcDbIdBuffer", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"XRECORD", "AcDbXrecord", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"SORTENTSTABLE", "AcDbSortentsTable", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"LAYER_INDEX", "AcDbLayerIndex", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"SPATIAL_INDEX", "AcDbSpatialIndex", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"OBJECT_PTR", "CAseDLPNTableRecord", "\"ASE-LPNTableRecord\"", 0x8001, TK_CLASS_ITEM_OBJECT},
    {"LAYOUT", "AcDbLayout", "AutoCAD 2000", 0, TK_CLASS_ITEM_OBJECT},
    {"PLOTSETTINGS", "AcDbPlotSettings", "AutoCAD 2000", 0x8000, TK_CLASS_ITEM_OBJECT},
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "AutoCAD 2000", 0, TK_CLASS_ITEM_OBJECT},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "AutoCAD 2000", 0, TK_CLASS_ITEM_OBJECT},
    {"VBA_PROJECT", "AcDbVbaProject", "acadvba", 0x8000, TK_CLASS_ITEM_OBJECT},
    // Only while the state's extended-classes switch is on:
    {"WIPEOUT", "AcDbWipeout", VV_EXPRESS("WipeOut"), 0x807F, TK_CLASS_ITEM_ENTITY},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", VV_EXPRESS("WipeOut"), 0x8000, TK_CLASS_ITEM_OBJECT},
    {"RTEXT", "RText", VV_EXPRESS("RText"), 0x8000, TK_CLASS_ITEM_ENTITY},
    {"ARCALIGNEDTEXT", "AcDbArcAlignedText", VV_EXPRESS("ATEXT"), 0x8000, TK_CLASS_ITEM_ENTITY},
};
// Must equal the number of rows before WIPEOUT. A basic class added to the table without raising
// this would push VBA_PROJECT out of the basic set.
constexpr size_t basic_class_count = 20;

}  // namespace

// Takes no handle from the template or the seed: the caller must have obtained one already, as
// tk_add_default_linetypes does.
int16_t tk_add_linetype(TkDrawing* drawing, const char* name, const TkHandle* handle) {
  TkLinetypeRecord record;
  tk_init_ltype_record(&record);
  set_name(record.name, name);
  record.handle = *handle;
  return store(drawing, record, &drawing->linetypes);
}

// The new handles are written straight into the drawing's own fields, and the records are then
// stored under them, so field and record agree.
int16_t tk_add_default_linetypes(TkDrawing* drawing, const TkHandle* handle_template) {
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_BYBLOCK, &drawing->byblock_linetype))
    return 0;
  int16_t byblock = tk_add_linetype(drawing, "ByBlock", &drawing->byblock_linetype);
  // The BYLAYER handle is set even when ByBlock could not be stored, as callers expect both.
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_BYLAYER, &drawing->bylayer_linetype))
    return 0;
  // The ByBlock failure held back above is reported here, before ByLayer is stored.
  if (!byblock) return 0;
  return tk_add_linetype(drawing, "ByLayer", &drawing->bylayer_linetype);
}

int16_t tk_add_continuous_linetype(TkDrawing* drawing, const TkHandle* handle_template) {
  TkLinetypeRecord record;
  tk_init_ltype_record(&record);
  set_name(record.name, "Continuous");
  set_name(record.description, "Solid line");
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_CONTINUOUS, &record.handle)) return 0;
  return store(drawing, record, &drawing->linetypes);
}

// Continuous should be in the linetype list before this runs, as the layer is tied to it by
// handle.
int16_t tk_add_layer0(TkDrawing* drawing, const TkHandle* handle_template) {
  TkLayerRecord record;
  tk_init_layer_record(drawing, &record);
  set_name(record.name, "0");
  TkHandle continuous;
  // The search fills a local handle, so a miss leaves the linetype that tk_init_layer_record
  // chose.
  if (tk_ltype_find(drawing, "Continuous", &continuous)) record.linetype = continuous;
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_LAYER0, &record.handle)) return 0;
  return store(drawing, record, &drawing->layers);
}

// The view comes from the header variables, so the header must exist and hold its final values
// before this is called. Later changes to it do not reach the stored viewport through this code.
int16_t tk_add_active_vport(TkDrawing* drawing, const TkHandle* handle_template) {
  TkVportRecord record;
  tk_copy_vport_defaults(&record);
  set_name(record.name, "*ACTIVE");
  const TkHeader* header = drawing->header;
  std::memcpy(record.direction, header->viewdir, sizeof record.direction);
  record.center[0] = header->viewctr[0];
  record.center[1] = header->viewctr[1];
  record.height = header->viewsize;
  record.twist = header->viewtwist;
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_ACTIVE_VPORT, &record.handle)) return 0;
  return store(drawing, record, &drawing->vports);
}

int16_t tk_add_acad_appid(TkDrawing* drawing, const TkHandle* handle_template) {
  TkAppIdRecord record;
  tk_init_appid_record(&record);
  set_name(record.name, "ACAD");
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_ACAD, &record.handle)) return 0;
  return store(drawing, record, &drawing->appids);
}

int16_t tk_add_standard_style(TkDrawing* drawing, const TkHandle* handle_template) {
  TkTextStyleRecord record;
  tk_init_style_record(&record);
  set_name(record.name, "Standard");
  std::strcpy(record.font_file, "txt");
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_STANDARD_STYLE, &record.handle))
    return 0;
  return store(drawing, record, &drawing->styles);
}

int16_t tk_add_standard_dimstyle(TkDrawing* drawing, const TkHandle* handle_template) {
  TkDimStyleRecord record;
  tk_init_dimstyle_record(drawing, &record);
  tk_dimstyle_from_header(&record, drawing->header);
  // The name is set after both fills, so neither of them can replace it.
  set_name(record.name, "Standard");
  if (!tk_next_handle(drawing, handle_template, TK_TEMPLATE_STANDARD_DIMSTYLE, &record.handle))
    return 0;
  return store(drawing, record, &drawing->dimstyles);
}

// These handles come from the drawing's fixed handles and not from a template, so those must be
// set first. If the paper-space block fails, the model-space block stays stored.
int16_t tk_add_space_blocks(TkDrawing* drawing) {
  struct Space {
    const char* name;
    int fixed;
    TkList* entities;  // the drawing's own list, not owned by the block record
  } const spaces[] = {
      {"*MODEL_SPACE", TK_FIXED_MODEL_SPACE, &drawing->model_entities},
      {"*PAPER_SPACE", TK_FIXED_PAPER_SPACE, &drawing->paper_entities},
  };
  for (const Space& space : spaces) {
    TkBlockRecord record;
    tk_init_block_record(&record);
    set_name(record.name, space.name);
    record.handle = drawing->fixed[space.fixed];
    record.entities = space.entities;
    if (!store(drawing, record, &drawing->blocks)) return 0;
  }
  return 1;
}

// A class the drawing already has keeps its own number and definition; the table is used only for
// a missing one. With classes 500 to 504 present, no higher kind noted and HATCH absent, asking
// for HATCH adds it as 505 and returns 505.
uint16_t tk_ensure_default_class(TkDrawing* drawing, const char* dxf_name) {
  TkClassRecord present;
  if (class_find(drawing, dxf_name, &present)) return present.number;
  for (const DefaultClass& c : default_classes) {
    if (tk_name_compare(c.dxf_name, dxf_name) != 0) continue;
    TkClassRecord record{};
    record.number = class_next_number(drawing);
    // Zero means that no number is left. Stopping here keeps a class without a valid number out of
    // the list, and callers read the 0 as failure.
    if (record.number == 0) return 0;
    set_name(record.dxf_name, c.dxf_name);
    set_name(record.class_name, c.class_name);
    set_name(record.application, c.application);
    // The cast keeps the bits: 0x8000 becomes -32768, which still has the TK_CLASS_UNUSED bit set.
    record.proxy_flags = static_cast<int16_t>(c.proxy_flags);
    record.item_class = c.item_class;
    return class_add(drawing, &record) ? record.number : 0;
  }
  return 0;
}

// Does not look for classes already present, so it belongs on a drawing whose list lacks them; a
// second call would append the same names again. A failure part way leaves the classes added so
// far.
int16_t tk_add_default_classes(TkDrawing* drawing) {
  // Without a toolkit state the extended classes count as switched off.
  size_t count = tk_state && tk_state->extended_classes
                     ? sizeof default_classes / sizeof *default_classes
                     : basic_class_count;
  for (size_t i = 0; i < count; ++i) {
    const DefaultClass& c = default_classes[i];
    TkClassRecord record{};
    // Asked afresh on each pass, because the class added in the pass before has raised the largest
    // number.
    record.number = class_next_number(drawing);
    set_name(record.dxf_name, c.dxf_name);
    set_name(record.class_name, c.class_name);
    set_name(record.application, c.application);
    record.proxy_flags = static_cast<int16_t>(c.proxy_flags);
    record.was_proxy = 0;
    record.item_class = c.item_class;
    if (!class_add(drawing, &record)) return 0;
  }
  return 1;
}
