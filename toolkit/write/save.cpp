// The save road: version check, output context, header copy, writer choice, and the counts of
// what was written and left out. Failures leave the old file as it was (the context writes a
// temporary file beside it).
#include "toolkit/write/save.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "framework/KeyedHash.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/dim_lookup.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/write/dwg12_write.h"
#include "toolkit/write/dwg_write.h"
#include "toolkit/write/dxf_write.h"

namespace {

TkSaveReport g_report{};

// What older releases need to shorten the names that depend on an external reference: per
// block name (upper case), the block's number and the length its prefix may keep. A save
// builds it for its own drawing; lookups for another drawing find nothing.
struct XrefPrefix {
  int32_t number;
  int32_t length;  // 0: no dependent name limits it
};
const TkDrawing* g_prefix_drawing = nullptr;
std::unordered_map<std::string, XrefPrefix, CKeyedHasher> g_prefixes;

std::string prefix_key(const char* name, size_t n) {
  std::string key(name, n);
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// A dependent name "xref|name" leaves its reference's prefix room for about 30 characters in
// all, never less than 4; the tightest name of a reference sets its limit.
void limit_prefix_by(const char* name) {
  const char* bar = std::strchr(name, '|');
  if (!bar || bar == name) return;
  int32_t after = int32_t(std::strlen(bar + 1));
  int32_t length = 30 - after > 4 ? 30 - after : 4;
  XrefPrefix& entry = g_prefixes.emplace(prefix_key(name, size_t(bar - name)), XrefPrefix{0, 0})
                          .first->second;
  if (entry.length == 0 || length < entry.length) entry.length = length;
}

template <typename Record>
void limit_prefixes_of(const TkList* list) {
  for (const TkLink* l = list_first(list); l; l = l->next)
    if (tk_link_data(l)) limit_prefix_by(static_cast<const Record*>(tk_link_data(l))->name);
}

// What the shape files gave in this save: a shape's number and style by its name, and its name
// by its style and number ("" when none had it). A drawing of many SHAPEs asks for few shapes,
// and a shape file that is absent is not looked for again at every one.
struct ShapeNumber {
  bool found;
  uint16_t number;
  TkHandle style;
};
std::unordered_map<std::string, ShapeNumber, CKeyedHasher> g_shape_numbers;
std::unordered_map<std::string, std::string, CKeyedHasher> g_shape_names;

bool kept_elsewhere(const TkDrawing* d, int slot, const TkHandle& h) {
  for (int k = 0; k < TK_FIXED_HANDLES; ++k)
    if (k != slot && tk_handle_compare(&d->fixed[k], &h) == 0) return true;
  for (const TkHandle& further : d->further)
    if (tk_handle_compare(&further, &h) == 0) return true;
  return false;
}

// A table's control object is known to the drawing by its handle alone, outside the handle
// index, so its reader could not see that a record of the file (or another control) had the
// same one. The record keeps the handle: references to it by handle (a group's entities,
// extended data, reactors) find it through the index as they did when the drawing was read.
// The control takes a fresh handle, which the writers name wherever they write the control:
// as the owner of its table's records, in the header and among the block-record entries.
int16_t give_controls_their_own_handles(TkDrawing* d) {
  for (int i = 0; i < 10; ++i) {
    TkHandle& control = d->fixed[i];
    if (tk_handle_is_null(&control)) continue;
    if (!hidx_lookup(&d->index, &control) && !kept_elsewhere(d, i, control)) continue;
    do {
      if (!tk_next_handle(d, nullptr, 0, &control)) return 0;
    } while (kept_elsewhere(d, i, control));
  }
  return 1;
}

// Whether the handle names a dictionary of the drawing, and what its record names as its owner.
// The last error stays as it was.
bool dictionary_owner(TkDrawing* d, const TkHandle& handle, TkHandle* owner) {
  if (tk_handle_is_null(&handle)) return false;
  const TkError before = TkError(tk_get_last_error());
  TkObjectHeader h{};
  TkObjectData data;
  const bool found = tk_object_get(d, &handle, &h, &data) == 1 && h.type == TK_OBJ_DICTIONARY;
  tk_fail(before);
  *owner = h.owner;
  return found;
}

// A new empty dictionary of that owner; 0 when it cannot be stored.
int16_t add_empty_dictionary(TkDrawing* d, const TkHandle& owner, TkHandle* handle) {
  TkObjectHeader h{};
  TkObjectData data;
  h.type = TK_OBJ_DICTIONARY;
  tk_init_object(d, &h, &data);
  h.owner = owner;
  if (!tk_next_handle(d, nullptr, 0, &h.handle) || !tk_object_add(d, &h, &data)) {
    tk_object_free_data(d, &h, &data);
    return 0;
  }
  *handle = h.handle;
  return 1;
}

// The dictionary of groups or of multiline styles, which the header of a file of R13 and later
// names and without which its reader refuses the file: the one the drawing keeps, else the one
// the root lists under the name, else a new empty one the root lists. What the drawing has is
// left as it is: the root lists the dictionary kept only when it lists nothing of the name and
// owns it (another owner lists it itself).
int16_t settle_root_entry(TkDrawing* d, const TkHandle& root, const char* name, TkHandle* kept) {
  const TkError before = TkError(tk_get_last_error());
  TkHandle listed{}, owner{};
  const bool has_entry = tk_dict_lookup(d, &root, name, &listed) == 1;
  tk_fail(before);
  if (dictionary_owner(d, *kept, &owner)) {
    if (has_entry || tk_handle_compare(&owner, &root) != 0) return 1;
  } else if (has_entry && dictionary_owner(d, listed, &owner)) {
    *kept = listed;
    return 1;
  } else if (!add_empty_dictionary(d, root, kept)) {
    return 0;
  }
  TkDictEntry e{};
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.object = *kept;
  return tk_dict_put_entries(d, &root, &e, 1);
}

// A drawing saved in a release of objects has its named-object dictionary (the root of the
// object tree) and the dictionaries of groups and multiline styles its readers look for, so
// that what the writer reports written its reader reads: a file whose header names none of
// them is refused. A drawing read from a file that lacked them (a DXF file whose root dictionary
// lists nothing) gets empty ones here, as the load gives a drawing without a root dictionary
// the default ones. Every writer takes the root the drawing names from here on.
int16_t give_the_root_its_dictionaries(TkDrawing* d) {
  TkHandle root;
  if (!tk_root_dictionary(d, &root) && !add_empty_dictionary(d, TkHandle{}, &root)) return 0;
  d->named_objects = root;
  return settle_root_entry(d, root, "ACAD_GROUP", &d->group_dictionary) &&
         settle_root_entry(d, root, "ACAD_MLINESTYLE", &d->mlinestyle_dictionary);
}

}  // namespace

int16_t tk_build_xref_prefix_table(TkDrawing* d) {
  g_prefix_drawing = d;
  g_prefixes.clear();
  if (!d) return 1;
  // Blocks are numbered as the writers number them: the space blocks, and the further paper
  // spaces older releases have no place for, take no number.
  int32_t number = 0;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (!b || tk_handle_compare(&b->handle, &d->fixed[TK_FIXED_MODEL_SPACE]) == 0 ||
        tk_handle_compare(&b->handle, &d->fixed[TK_FIXED_PAPER_SPACE]) == 0 ||
        tk_name_compare_n(b->name, "*PAPER_SPACE", 12) == 0)
      continue;
    g_prefixes.emplace(prefix_key(b->name, std::strlen(b->name)), XrefPrefix{number, 0});
    ++number;
  }
  limit_prefixes_of<TkAppIdRecord>(&d->appids);
  limit_prefixes_of<TkLayerRecord>(&d->layers);
  limit_prefixes_of<TkLinetypeRecord>(&d->linetypes);
  return 1;
}

int32_t tk_xref_prefix_length(TkDrawing* d, const char* name) {
  int32_t fallback = tk_get_max_name_length() > 0 ? tk_get_max_name_length() : 26;
  if (!d || d != g_prefix_drawing || !name) return fallback;
  auto found = g_prefixes.find(prefix_key(name, std::strlen(name)));
  return found != g_prefixes.end() && found->second.length > 0 ? found->second.length : fallback;
}

int32_t tk_xref_block_number(TkDrawing* d, const char* name) {
  if (!d || d != g_prefix_drawing || !name) return 0;
  auto found = g_prefixes.find(prefix_key(name, std::strlen(name)));
  return found != g_prefixes.end() ? found->second.number : 0;
}

const TkSaveReport* tk_last_save_report() { return &g_report; }

void tk_forget_shape_lookups() {
  g_shape_numbers.clear();
  g_shape_names.clear();
}

int16_t tk_complete_shape(TkDrawing* d, TkEntityData* data, bool for_dxf) {
  if (!d || !data) return 0;
  // A file's reader keeps the number in 16 bits of the 32 the place has.
  uint16_t number = tk_data_get<uint16_t>(data, TK_SHAPE_NUMBER);
  char* name = tk_data_text(data, TK_SHAPE_NAME);
  if (!for_dxf) {
    if (number != 255) return 1;
    if (!name[0]) return 0;
    std::string key(name, strnlen(name, 31));
    auto found = g_shape_numbers.find(key);
    if (found == g_shape_numbers.end()) {
      ShapeNumber got{false, 0, TkHandle{}};
      got.found = tk_state && tk_state->shape_lookup &&
                  tk_state->shape_lookup(d, key.c_str(), &got.number, &got.style) == 1 &&
                  got.number != 0 && got.number < 255;
      found = g_shape_numbers.emplace(key, got).first;
    }
    if (!found->second.found) return 0;
    tk_data_put<uint32_t>(data, TK_SHAPE_NUMBER, found->second.number);
    tk_data_put(data, TK_SHAPE_STYLE, found->second.style);
    return 1;
  }
  if (name[0]) return 1;
  if (number == 0 || number >= 255) return 0;
  TkHandle style = tk_data_get<TkHandle>(data, TK_SHAPE_STYLE);
  std::string key(reinterpret_cast<const char*>(style.bytes), sizeof style.bytes);
  key += char(number);
  auto found = g_shape_names.find(key);
  if (found == g_shape_names.end()) {
    char got[32] = {};
    TkShapeNameFn lookup = tk_state ? tk_state->shape_name : nullptr;
    if (!lookup || lookup(d, &style, uint8_t(number), got) != 1) got[0] = 0;
    got[31] = 0;
    found = g_shape_names.emplace(key, got).first;
  }
  if (found->second.empty()) return 0;
  std::memcpy(name, found->second.c_str(), found->second.size() + 1);
  return 1;
}

void tk_report_progress(TkDrawing* drawing, int16_t percent) {
  if (!tk_state || !tk_state->progress) return;
  if (percent > 100) percent = 100;
  tk_state->progress(percent, drawing ? drawing->user_data : 0);
}

void tk_set_name_case_mode(uint16_t mode) {
  if (tk_state && mode <= 2) tk_state->name_case_mode = mode;
}

void tk_set_save_scope(uint16_t scope) {
  if (tk_state && (scope == 0 || scope == 1 || scope == 2 || scope == 4))
    tk_state->save_scope = scope;
}

void tk_handle_add_int(TkHandle* handle, uint32_t value) {
  TkHandle add{};
  for (int i = 0; i < 4; ++i) add.bytes[7 - i] = uint8_t(value >> (8 * i));
  handle_add(handle, &add, handle);
}

bool tk_polyline_is_polyface(const TkEntityHeader* h, const TkEntityData* data) {
  // The polyline flags stand at 34; 64 marks a polyface mesh.
  return h->kind == TK_POLYLINE && data && (tk_data_get<int16_t>(data, 34) & 64) != 0;
}

int16_t tk_entity_kind_writable(const TkEntityHeader* h, const TkEntityData* data,
                                TkDrawing* drawing, TkVersion version) {
  if (h->kind == TK_SHAPE && tk_data_get<uint16_t>(data, TK_SHAPE_NUMBER) == 255) return 0;
  if (version >= TK_VERSION_AC1012) return 1;
  switch (h->kind) {
    case TK_ELLIPSE: case TK_SPLINE: case TK_REGION: case TK_3DSOLID: case TK_BODY: case TK_RAY:
    case TK_XLINE: case TK_MTEXT: case TK_LEADER: case TK_TOLERANCE: case TK_MLINE:
      return 0;
    default: break;
  }
  if (h->kind > TK_LAST_FIXED_KIND) return h->kind == tk_class_lwpolyline(drawing) ? 1 : 0;
  if (version < TK_VERSION_AC1009 && h->kind == TK_VIEWPORT) return 0;
  if (version == TK_VERSION_AC1002 &&
      (h->kind == TK_3DLINE || h->kind == TK_3DFACE || h->kind == TK_DIMENSION))
    return 0;
  if (version < TK_VERSION_AC1009 && tk_polyline_is_polyface(h, data)) return 0;
  return 1;
}

int16_t tk_save_drawing(TkDrawing* d, const char* path, uint8_t kind, TkVersion version,
                        int16_t negative_zero, int16_t decimals, int16_t z_values,
                        int16_t r12_extension) {
  g_report = TkSaveReport{};
  tk_forget_shape_lookups();
  if (!d || !d->header || !path) return tk_fail(TK_ERR_OPEN_FILE);
  bool from_file = d->output_version == 0xFFFF;
  if (from_file && d->version >= 0 && d->version < TK_VERSION_AC1015 &&
      version >= TK_VERSION_AC1015)
    return tk_fail(TK_ERR_INCOMPATIBLE_SAVE);
  bool dxf = kind == TK_FILE_TEXT_DXF || kind == TK_FILE_BINARY_DXF;
  if (dxf ? (version < TK_VERSION_AC1002 || version > TK_VERSION_AC1015)
          : (kind != TK_FILE_DWG || version < TK_VERSION_AC1002 || version > TK_VERSION_AC1015))
    return tk_fail(TK_ERR_GENERAL);
  tk_report_progress(d, 0);
  // Every writer before R2000 shortens an external reference's name and the prefixes of the
  // names depending on it alike.
  bool prefixes = version < TK_VERSION_AC1015;
  if (!tk_build_xref_prefix_table(prefixes ? d : nullptr)) return 0;
  // Only the later layouts name the controls; a drawing saved in an older one keeps its seed.
  if (version >= TK_VERSION_AC1012 &&
      (!give_controls_their_own_handles(d) || !give_the_root_its_dictionaries(d)))
    return 0;
  TkWriter* w = writer_open(path, version, kind);
  if (!w) return 0;
  std::memcpy(w->header, d->header, sizeof *w->header);
  writer_set_version(w, version, w->header);
  w->header->handseed = d->header->handling ? d->seed : TkHandle{};
  if (!d->header->handling) w->header->handseed.bytes[7] = 1;
  // The drawing keeps its own release: saving it as an older one must not bar a later save
  // in its own.
  int16_t ok;
  if (!dxf && version < TK_VERSION_AC1012)
    ok = dwg12_write_file(d, w);
  else if (!dxf)
    ok = dwg_write_file(d, w);
  else if (version < TK_VERSION_AC1012)
    ok = dxf_write_drawing_r12(d, w, uint8_t(r12_extension), negative_zero, decimals, z_values);
  else
    ok = dxf_write_drawing(d, w, negative_zero, decimals, z_values);
  g_report.entities_written = w->written_entities;
  g_report.entities_dropped = w->dropped_entities;
  g_report.objects_written = w->written_objects;
  g_report.objects_dropped = w->dropped_objects;
  g_report.viewports_unlinked = w->unlinked_viewports;
  g_report.dictionaries_unlinked = w->unlinked_dictionaries;
  g_report.xdata_items_dropped = w->dropped_xdata_items;
  g_report.shapes_without_number = w->shapes_without_number;
  g_report.shapes_without_name = w->shapes_without_name;
  if (!ok) {
    TkError error = TkError(tk_get_last_error());
    writer_abandon(w);
    return tk_fail(error ? error : TK_ERR_GENERAL);
  }
  if (!writer_commit(w)) return 0;
  tk_report_progress(d, 100);
  return 1;
}
