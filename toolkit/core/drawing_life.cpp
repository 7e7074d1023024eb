// Creating a new drawing with its default content, closing a drawing with everything it owns,
// and handing out new handles from a drawing's seed. Loading from files is the loader's.
#include "toolkit/core/drawing_life.h"

#include <cstring>
#include <initializer_list>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/defaults.h"
#include "toolkit/core/dict_index.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/font.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/free.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/layout.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_complete.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/pool.h"
#include "toolkit/core/symtab.h"

namespace {

// Everything a drawing owns, children first; safe on a partly built drawing.
void free_drawing(TkDrawing* d) {
  // Closing a child runs this function on it in turn, so drawings nested to any depth go before
  // their parent. The second bound keeps the walk inside the array should the count ever exceed
  // 512.
  for (int16_t i = 0; i < d->child_count && i < TK_MAX_CHILD_DRAWINGS; ++i) {
    tk_close_drawing(d->children[i]);
    d->children[i] = nullptr;
  }
  d->child_count = 0;
  tk_display_close(d);
  font_cache_free(d);
  tk_free_load_lists(d);
  tk_free_drawing_buffers(d);
  if (d->reader_state && d->reader_state_free) d->reader_state_free(d->reader_state);
  d->reader_state = nullptr;
  if (d->pictures && d->pictures_free) d->pictures_free(d->pictures);
  d->pictures = nullptr;
  tk_free_object_list(d);
  tk_dict_index_free(d);
  tk_free_block_list(d);
  tk_free_entity_list(d, &d->model_entities);
  tk_free_entity_list(d, &d->paper_entities);
  tk_free_pspace_viewport_list(d);
  tk_free_class_list(d);
  tk_free_dimstyle_list(d);
  tk_free_style_list(d);
  tk_free_view_list(d);
  tk_free_appid_list(d);
  tk_free_ucs_list(d);
  tk_free_vport_list(d);
  tk_free_layer_list(d);
  tk_free_ltype_list(d);
  // Records stored during a load lie in this pool, and the list functions above still read them to
  // find their blobs, so the pool may go only after the last list.
  pool_free_all(&d->entity_pool);
  hidx_free_all(&d->index);
  for (TkNameIndex& names : d->name_indexes) name_index_free(&names);
  class_index_free(d);
  mem_free(d->header);
  // The record itself goes last because the calls above reach what they free through it.
  mem_free(d);
}

// The order in which a new drawing draws its fixed handles from the seed.
const int fixed_handle_order[TK_FIXED_HANDLES] = {0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                  TK_FIXED_MODEL_SPACE, TK_FIXED_PAPER_SPACE, 9};

}  // namespace

// With a template the seed is neither read nor moved, so tk_new_drawing has to set it afterwards.
// Without one, a seed of 5 with handles 5 and 6 in the index gives out 7 and leaves 8. The handle
// is not entered in the index here; the advanced seed alone keeps the next call from repeating it.
int16_t tk_next_handle(TkDrawing* drawing, const TkHandle* handle_template, int position,
                       TkHandle* out) {
  if (handle_template) {
    *out = handle_template[position];
    return 1;
  }
  // A file without a seed of its own (or with one that lags behind its handles) must not have
  // its handles given out again: handles already in the index are passed over.
  while (!tk_handle_is_null(&drawing->seed) && hidx_lookup(&drawing->index, &drawing->seed))
    tk_handle_increment(&drawing->seed);
  if (tk_handle_is_null(&drawing->seed)) return tk_fail(TK_ERR_NULL_OBJHANDLE);
  *out = drawing->seed;
  // A seed that wraps past the largest handle is null afterwards and hands out nothing more.
  tk_handle_increment(&drawing->seed);
  return 1;
}

// The count starts at 1, so the 0 of a freshly cleared record matches no drawing numbered here.
uint32_t tk_drawing_serial() {
  static uint32_t last = 0;
  return ++last;
}

TkDrawing* tk_new_drawing(const TkHandle* handle_template, const TkClassRecord* classes,
                          int16_t class_count, uint16_t output_version) {
  tk_fail(TK_ERR_NONE);
  auto* d = static_cast<TkDrawing*>(mem_alloc(sizeof(TkDrawing)));
  if (!d) {
    tk_fail_alloc(TK_ERR_CONTROL_BLOCK);
    return nullptr;
  }
  // Null pointers and zero counts are what let free_drawing run at any later point of the
  // building, so this must come before the first step that can fail.
  std::memset(d, 0, sizeof *d);
  d->serial = tk_drawing_serial();
  d->header = static_cast<TkHeader*>(mem_alloc(sizeof(TkHeader)));
  if (!d->header) {
    tk_fail_alloc(TK_ERR_TEMP_HEADER);
    mem_free(d);
    return nullptr;
  }
  header_set_defaults(d->header);
  d->load_mode = 1;
  d->output_version = output_version;
  // Handles keep their lowest byte last, so this makes the seed 1.
  d->seed.bytes[7] = 1;

  bool ok = true;
  // Without a template slots 0 to 8 get handles 1 to 9, model space gets A, paper space B and slot
  // 9 gets C; the further handles follow as D to 10 (hexadecimal). Changing the order changes the
  // handles of every new drawing made without a template.
  for (int i : fixed_handle_order)
    ok = ok && tk_next_handle(d, handle_template, TK_TEMPLATE_FIXED + i, &d->fixed[i]);
  for (int i = 0; i < TK_FURTHER_HANDLES; ++i)
    ok = ok && tk_next_handle(d, handle_template, TK_TEMPLATE_FURTHER + i, &d->further[i]);

  if (ok) {
    if (classes) {
      // A class array that is given but has a count of 0 adds no class at all; the defaults come
      // in for a null array alone.
      for (int16_t i = 0; i < class_count && ok; ++i) ok = class_add(d, &classes[i]) != 0;
    } else {
      ok = tk_add_default_classes(d) != 0;
    }
  }
  // The chain stops at the first step that fails, leaving that step's error as the last one. The
  // default objects count template positions from their own start, so they get the template moved
  // on by 24 entries.
  ok = ok && tk_add_default_linetypes(d, handle_template) &&
       tk_add_continuous_linetype(d, handle_template) && tk_add_layer0(d, handle_template) &&
       tk_add_active_vport(d, handle_template) && tk_add_acad_appid(d, handle_template) &&
       tk_add_standard_style(d, handle_template) &&
       tk_add_standard_dimstyle(d, handle_template) &&
       tk_create_default_objects(
           d, handle_template ? handle_template + TK_TEMPLATE_DEFAULT_OBJECTS : nullptr) &&
       tk_add_space_blocks(d);
  if (ok && output_version >= TK_VERSION_AC1015)
    ok = tk_add_layout_objects(d, handle_template) != 0;
  if (ok) ok = tk_resolve_header_references(d, d->header) != 0;
  if (!ok) {
    // The error is saved first because closing the half-built drawing calls functions that may set
    // an error of their own.
    TkError error = tk_state ? tk_state->last_error : TK_ERR_GENERAL;
    free_drawing(d);
    tk_fail(error);
    return nullptr;
  }

  if (handle_template) {
    // Go on after the largest handle the template named.
    TkHandle largest{};
    // Handles copied from a template never moved the seed, which could still be 1. If the largest
    // of the 35 is 2F, the seed becomes 30.
    for (int i = 0; i < TK_TEMPLATE_HANDLES; ++i)
      if (tk_handle_compare(&handle_template[i], &largest) > 0) largest = handle_template[i];
    d->seed = largest;
    tk_handle_increment(&d->seed);
  }
  // The header's copy is taken at the very end, since any handle given out later would leave it
  // behind the seed.
  d->header->handseed = d->seed;
  return d;
}

int16_t tk_close_drawing(TkDrawing* drawing) {
  if (!drawing) return 0;
  free_drawing(drawing);
  return 1;
}

int16_t tk_get_file_kind(const TkDrawing* drawing) { return drawing->file_kind; }
int16_t tk_get_version(const TkDrawing* drawing) { return drawing->version; }

// A nonzero flag gives 1 whatever the version. With flag 0, version index 3 gives 1 and index 4
// gives 0.
int16_t tk_is_pre_ac1009(const TkDrawing* drawing, int16_t flag) {
  return drawing->version < 4 || flag != 0;
}

// A set viewport_stored does not settle the answer, as entity_pack sets it for whichever list
// receives the record, a block's included. It only makes the walk over the two spaces worthwhile.
int16_t tk_has_viewport_entities(const TkDrawing* drawing) {
  if (!drawing || drawing->version < TK_VERSION_AC1009 || !drawing->viewport_stored) return 0;
  for (const TkList* list : {&drawing->model_entities, &drawing->paper_entities})
    for (const TkLink* l = list_first(list); l; l = l->next) {
      uint16_t kind;
      if (l->size < sizeof kind) continue;
      // The kind is copied straight out of the packed record, which spares unpacking each entity
      // of the drawing.
      std::memcpy(&kind, static_cast<const uint8_t*>(tk_link_data(l)) + TK_STORED_KIND,
                  sizeof kind);
      if (kind == TK_VIEWPORT) return 1;
    }
  return 0;
}

TkHeader* tk_get_header(TkDrawing* drawing) { return drawing ? drawing->header : nullptr; }

TkUserData tk_set_user_data(TkDrawing* drawing, TkUserData value) {
  drawing->user_data = value;
  return value;
}
