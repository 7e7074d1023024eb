// Dimension settings, arrow kinds, dictionary lookups and the small helpers beside them.
#include "toolkit/core/dim_lookup.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/dict_index.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The pairs of a "DSTYLE" list: the dimension variable's group code, then its value.
struct Overrides {
  // The arrow and its switch are collected here, not applied at once, because the list may give
  // them in either order. The given flags tell a value that is absent from one that is present and
  // zero.
  bool dimsah_given = false;
  uint8_t dimsah = 0;
  bool arrow_given = false;
  TkHandle arrow{};
  uint16_t arrow_kind = TK_ARROW_DEFAULT;
};

// A block that cannot be read counts as a user block. One that can is judged by its name, so a
// block called "_DOT" gives TK_ARROW_DOT.
uint16_t kind_of_block(TkDrawing* d, const TkHandle* block) {
  TkBlockRecord record;
  uint16_t kind = TK_ARROW_USER_BLOCK;
  if (tk_block_get(d, block, &record)) tk_arrow_kind(record.name, &kind);
  return kind;
}

// A pair takes effect only when its value has the group code expected for that variable; otherwise
// the setting from the style stands. Variable 40 with a 1040 value of 2.5 sets the scale to 2.5,
// while 40 with a 1070 value changes nothing.
void apply_pair(TkDrawing* d, int16_t variable, const TkXdataItem& v, TkDimSettings* s,
                Overrides* o) {
  double real;
  int16_t word;
  TkHandle handle;
  const char* text = reinterpret_cast<const char*>(v.value);
  // The bytes are read in all three forms up front, by memcpy since they need not be aligned. Only
  // the form that matches v.code means anything, so each case must test the code before using one.
  std::memcpy(&real, v.value, sizeof real);
  std::memcpy(&word, v.value, sizeof word);
  std::memcpy(handle.bytes, v.value, sizeof handle.bytes);
  switch (variable) {
    case 40: if (v.code == 1040) s->scale = real; break;
    case 41: if (v.code == 1040) s->arrow_size = real; break;
    case 147: if (v.code == 1040) s->gap = real; break;
    case 77: if (v.code == 1070) s->text_position = static_cast<uint16_t>(word); break;
    case 176: if (v.code == 1070) s->line_colour = static_cast<uint16_t>(word); break;
    case 140: if (v.code == 1040) s->text_height = real; break;
    case 178: if (v.code == 1070) s->text_colour = static_cast<uint16_t>(word); break;
    case 340: if (v.code == 1005) s->text_style = handle; break;
    case 173:
      if (v.code == 1070) {
        o->dimsah_given = true;
        o->dimsah = word != 0;
      }
      break;
    // A name that is not found clears the block, so the style's own arrow does not show through an
    // override.
    case 5:
      if (v.code == 1000 && !tk_find_record_by_name(d, text, &s->arrow_block))
        s->arrow_block = TkHandle{};
      break;
    case 7:
      if (v.code == 1000) {
        o->arrow_given = true;
        if (!tk_find_record_by_name(d, text, &o->arrow)) o->arrow = TkHandle{};
        // The kind comes from the name itself, so "_DOT" gives TK_ARROW_DOT even when the drawing
        // has no such block and the handle is null.
        tk_arrow_kind(text, &o->arrow_kind);
      }
      break;
    case 341:
    case 342:
      if (v.code == 1005) s->arrow_block = handle;
      break;
    case 343:
    case 344:
      if (v.code == 1005) {
        o->arrow_given = true;
        o->arrow = handle;
        // Here only a handle is given, so the kind has to be found through the name of its block.
        o->arrow_kind = kind_of_block(d, &handle);
      }
      break;
    default: break;
  }
}

// A brace is accepted as the byte 0 or 1 or as the character itself.
bool is_brace(const TkXdataItem& item, bool open) {
  uint8_t c = item.value[0];
  return item.code == 1002 && (open ? (c == 0 || c == '{') : (c == 1 || c == '}'));
}

// Walks the "DSTYLE" list of the ACAD application's extended data. The walk is bounded by the
// blob: every item read moves on, and the end of the data ends it.
void read_overrides(TkDrawing* d, TkBlob* xdata, const TkHandle* acad, TkDimSettings* s,
                    Overrides* o) {
  TkBlob* r = blob_open_read(xdata);
  if (!r) return;
  TkXdataItem item;
  bool in_acad = false, after_dstyle = false, in_list = false;
  while (xdata_read_item(r, &item)) {
    // Each 1001 item starts the data of another application, so the search for "DSTYLE" begins
    // anew. Only items under the ACAD handle get past the next test.
    if (item.code == 1001) {
      in_acad = std::memcmp(item.value, acad->bytes, 8) == 0;
      after_dstyle = in_list = false;
    } else if (!in_acad) {
      continue;
    } else if (!after_dstyle) {
      after_dstyle = item.code == 1000 && std::strcmp(reinterpret_cast<char*>(item.value),
                                                      "DSTYLE") == 0;
    } else if (!in_list) {
      in_list = is_brace(item, true);
    } else if (is_brace(item, false)) {
      break;
    } else if (item.code == 1070) {
      // The value is read at once, so each pair uses up two items. Otherwise an integer value,
      // itself of code 1070, would be taken for the next variable: 1070 with 176 followed by 1070
      // with 1 sets the line colour to 1.
      int16_t variable;
      std::memcpy(&variable, item.value, sizeof variable);
      TkXdataItem value;
      if (!xdata_read_item(r, &value)) break;
      apply_pair(d, variable, value, s, o);
    }
  }
  blob_close(r);
}

// The type is tested before the dictionary part of the data is read, as that part has meaning only
// for a dictionary. An empty dictionary counts as none.
bool get_dictionary(TkDrawing* d, const TkHandle* handle, TkObjectHeader* h, TkObjectData* data) {
  return !tk_handle_is_null(handle) && tk_object_get(d, handle, h, data) &&
         h->type == TK_OBJ_DICTIONARY && data->dictionary.entry_count > 0;
}

}  // namespace

// Settings are layered: fixed defaults, then the style, then the entity's overrides. When the
// style is missing the result is 0 and the defaults remain.
int16_t tk_read_dimstyle_overrides(TkDrawing* drawing, const TkEntityHeader* header,
                                   TkDimSettings* settings, const TkHandle* dimstyle) {
  *settings = TkDimSettings{1.0, 0.09, 0.09, 0, TK_ARROW_DEFAULT, TkHandle{}, 0, 0.18, 0, TkHandle{}};
  TkDimStyleRecord style;
  if (!tk_dimstyle_get(drawing, dimstyle, &style)) return 0;
  settings->arrow_size = style.dimasz;
  settings->text_position = style.dimtad;
  settings->scale = style.dimscale;
  settings->gap = style.dimgap;
  settings->line_colour = static_cast<uint16_t>(style.dimclrd);
  settings->text_height = style.dimtxt;
  settings->text_colour = static_cast<uint16_t>(style.dimclrt);
  settings->text_style = style.dimtxsty;
  settings->arrow_block = style.dimsah ? style.dimblk1 : style.dimblk;

  TkHandle acad;
  // An entity without overrides is no failure: the style's values stand.
  if (!header->xdata || !tk_appid_find(drawing, "ACAD", &acad)) return 1;
  Overrides o;
  read_overrides(drawing, header->xdata, &acad, settings, &o);
  if (o.arrow_given) {
    settings->arrow_block = o.arrow;
    // An override of the switch beats the style's: with 1 in the style and 0 in the list, the
    // result is false.
    bool dimsah = o.dimsah_given ? o.dimsah != 0 : style.dimsah != 0;
    if (dimsah) settings->arrow_kind = o.arrow_kind;
  }
  return 1;
}

// A null out serves to ask only whether the entry exists. Otherwise it is cleared first, so a miss
// leaves a null handle.
int16_t tk_dict_find_entry(TkDrawing* drawing, const TkDictionaryData* dictionary,
                           const char* name, TkHandle* out) {
  if (out) *out = TkHandle{};
  TkHandle indexed;
  int16_t found_in_index = 0;
  // A nonzero return means the index answered, and its miss is final. Only a return of 0 leads to
  // the walk below.
  if (tk_dict_index_find(drawing, dictionary, name, false, &indexed, &found_in_index)) {
    if (found_in_index && out) *out = indexed;
    return found_in_index;
  }
  TkBlob* r = dictionary->entries ? blob_open_read(dictionary->entries) : nullptr;
  if (!r) return 0;
  TkDictEntry entry;
  int16_t found = 0;
  // Both bounds are needed: a count of 5000 over a blob of three entries stops after the third.
  for (uint32_t i = 0; i < dictionary->entry_count && tk_dict_entry_read(r, &entry); ++i) {
    if (std::strcmp(entry.name, name) == 0) {
      if (out) *out = entry.object;
      found = 1;
      break;
    }
  }
  blob_close(r);
  return found;
}

// Follows the entity's extension dictionary to "ACAD_FILTER", then to "SPATIAL", then to the
// object. One header and data pair is reused throughout, so each look-up must finish before the
// next object is fetched over it.
int16_t tk_get_spatial_filter(TkDrawing* drawing, const TkEntityHeader* header, TkHandle* out) {
  *out = TkHandle{};
  TkObjectHeader h;
  TkObjectData data;
  TkHandle filters, spatial;
  if (!get_dictionary(drawing, &header->xdictionary, &h, &data) ||
      !tk_dict_find_entry(drawing, &data.dictionary, "ACAD_FILTER", &filters) ||
      !get_dictionary(drawing, &filters, &h, &data) ||
      !tk_dict_find_entry(drawing, &data.dictionary, "SPATIAL", &spatial) ||
      !tk_object_get(drawing, &spatial, &h, &data))
    return 0;
  uint16_t filter_class = tk_class_spatial_filter(drawing);
  // Zero means the drawing has no such class, and must not be compared as if it were a type.
  if (filter_class == 0 || h.type != filter_class) return 0;
  *out = spatial;
  return 1;
}

// Starts from the user block, which stays when no known name matches; an empty name gives the
// default arrow. The result is 1 in either case.
int16_t tk_arrow_kind(const char* name, uint16_t* kind) {
  static const struct {
    const char* name;
    uint16_t kind;
  } known[] = {
      {"", TK_ARROW_DEFAULT},         {"_CLOSED", TK_ARROW_CLOSED}, {"_OPEN", TK_ARROW_OPEN},
      {"_DOT", TK_ARROW_DOT},         {"_ORIGIN", TK_ARROW_ORIGIN}, {"_OPEN90", TK_ARROW_OPEN90},
      {"_NONE", TK_ARROW_NONE},       {"_OBLIQUE", TK_ARROW_OBLIQUE},
  };
  *kind = TK_ARROW_USER_BLOCK;
  for (const auto& k : known)
    if (tk_name_compare(name, k.name) == 0) *kind = k.kind;
  return 1;
}

// Searches the dictionaries in object order and stops at the first entry of that name whose object
// has the variable class. If that value is empty or unusable the default is returned, without
// trying later dictionaries.
int32_t tk_get_dictionary_var(TkDrawing* drawing, const char* name, int32_t default_value) {
  uint16_t var_type = drawing->class_numbers[TK_CLASS_DICTIONARYVAR];
  if (var_type == 0) return default_value;
  for (const TkLink* l = list_first(&drawing->objects); l; l = l->next) {
    const auto* h = static_cast<const TkObjectHeader*>(tk_link_data(l));
    if (h->type != TK_OBJ_DICTIONARY) continue;
    TkHandle object;
    if (!tk_dict_lookup(drawing, &h->handle, name, &object)) continue;
    TkObjectHeader vh;
    TkObjectData vd;
    // The walk's list position is not the object list's current record: look the entry up
    // through the index, which leaves this walk alone.
    if (!tk_object_get(drawing, &object, &vh, &vd) || vh.type != var_type) continue;
    char text[64];
    std::memcpy(text, vd.dictionaryvar.value, sizeof text - 1);
    text[sizeof text - 1] = 0;
    if (!text[0]) return default_value;
    // strtoll sets errno only on failure, so an old ERANGE would make a good value look out of
    // range.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // Text after the digits is allowed: "12abc" gives 12. "3000000000" is above INT32_MAX and
    // gives the default.
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
      return default_value;
    return static_cast<int32_t>(value);
  }
  return default_value;
}

uint16_t tk_get_max_name_length() { return tk_state ? tk_state->max_symbol_name : 0; }

// 1 selects model space and 0 paper space; for a larger value the output is left untouched.
int16_t tk_get_space_block_handle(const TkDrawing* drawing, TkHandle* out, uint16_t which) {
  if (which > 1) return 0;
  *out = drawing->fixed[which == 1 ? TK_FIXED_MODEL_SPACE : TK_FIXED_PAPER_SPACE];
  return tk_handle_is_null(out) ? 0 : 1;
}

// atan2 takes sine and cosine apart, so a positive k keeps the quadrant and a zero cosine needs no
// special case. An angle of pi/4 with k = 2 gives about 1.107.
double tk_angle_from_sin_scaled(double angle, double k) {
  return std::atan2(std::sin(angle) * k, std::cos(angle));
}

double tk_angle_from_cos_scaled(double angle, double k) {
  return std::atan2(std::sin(angle), std::cos(angle) * k);
}

// A vertical line is handled first, to avoid dividing by zero; equal points also give pi/2.
// Results run from -pi/2 to below 3*pi/2: from (0,0) to (-1,-1), atan gives pi/4 and the added pi
// makes 5*pi/4.
double tk_angle_of_line(const double p0[2], const double p1[2]) {
  if (p0[0] == p1[0]) return p0[1] <= p1[1] ? pi / 2 : -pi / 2;
  double a = std::atan((p1[1] - p0[1]) / (p1[0] - p0[0]));
  return p1[0] < p0[0] ? a + pi : a;
}

double tk_angle_at_vertex(const double p0[2], const double p1[2], const double p2[2]) {
  double a = std::fabs(tk_angle_of_line(p1, p0) - tk_angle_of_line(p1, p2));
  a = std::fmod(a, 2 * pi);
  // The two directions may differ by more than half a turn, so the smaller side is taken.
  // Directions of 5*pi/4 and -pi/2 differ by 7*pi/4, which gives pi/4.
  return a > pi ? 2 * pi - a : a;
}
