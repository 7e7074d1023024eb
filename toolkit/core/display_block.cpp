// The display callback block's life (tk_init, tk_shutdown) and its setters. What is drawn through
// the slots is display generation's; this file only allocates, fills in start values and frees.
#include "toolkit/core/display_block.h"

#include <cstring>

#include "toolkit/core/display_state.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/mem.h"

// Owns the life of the process's single callback block. tk_init builds it privately and publishes
// it through this pointer once every buffer exists; tk_shutdown frees it and clears the pointer.
// The setters and getters in between all go through the pointer: while it is null a setter drops
// its argument and a getter answers with a default, so callbacks must be installed after tk_init.
// The output hooks are a separate global and outlive the block.
TkDisplayCallbacks* tk_display_callbacks = nullptr;
TkDisplayOutputHooks tk_display_output_hooks = {nullptr, nullptr, nullptr};

namespace {

// The clearing is what lets free_block run on a half-built block: a pointer not reached yet is
// null, not garbage.
void* alloc_zeroed(size_t size) {
  void* p = mem_alloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}

// Takes a partly built block too, since tk_init calls it after a failed allocation. The block goes
// last because its members are read until then.
void free_block(TkDisplayCallbacks* b) {
  if (!b) return;
  mem_free(b->code_table);
  mem_free(b->buffer_b);
  mem_free(b->buffer_a);
  mem_free(b->scratch_data);
  mem_free(b->scratch_header);
  for (TkGrowBuffer& g : b->grow) mem_free(g.data);
  mem_free(b->work_b);
  mem_free(b->work_a);
  mem_free(b);
}

}  // namespace

void tk_noop_callback(int16_t, TkUserData) {}

// With slot 22 empty the polygon is dropped, but the pen position is still reset.
void tk_fill_wrapper(const int16_t range[2], const int32_t* points, TkUserData user) {
  TkDisplayCallbacks* b = tk_display_callbacks;
  if (!b) return;
  if (b->app_fill_polygon) b->app_fill_polygon(range, points, user);
  // Where a device leaves its pen after a fill is its own affair (the program's moves it to the
  // polygon's last point, others leave it where the last line ended): the next line moves to its
  // own start, or it would be drawn from wherever that is.
  b->pen_x = b->pen_y = -2000000000;
}

int16_t tk_init() {
  // The block is cleared so that a slot nobody installed is null rather than whatever the
  // allocator left there: every call site tests its slot.
  auto* b = static_cast<TkDisplayCallbacks*>(alloc_zeroed(sizeof(TkDisplayCallbacks)));
  if (!b) return 0;
  // Each allocation runs only if the one before it succeeded, so testing code_table at the end
  // covers all of them: if buffer_a fails, buffer_b, work_b and code_table stay null. A new buffer
  // has to join this chain and free_block.
  b->work_a = static_cast<uint8_t*>(alloc_zeroed(TK_DISPLAY_WORK_A));
  b->scratch_header = b->work_a ? static_cast<TkEntityHeader*>(
                                      alloc_zeroed(sizeof(TkEntityHeader)))
                                : nullptr;
  b->scratch_data = b->scratch_header ? static_cast<TkEntityData*>(
                                            alloc_zeroed(sizeof(TkEntityData)))
                                      : nullptr;
  b->buffer_a = b->scratch_data
                    ? static_cast<uint8_t*>(alloc_zeroed(TK_DISPLAY_BUFFER_A))
                    : nullptr;
  b->buffer_b = b->buffer_a
                    ? static_cast<uint8_t*>(alloc_zeroed(TK_DISPLAY_BUFFER_B))
                    : nullptr;
  b->work_b = b->buffer_b ? static_cast<uint8_t*>(alloc_zeroed(TK_DISPLAY_WORK_B))
                          : nullptr;
  b->code_table = b->work_b
                      ? static_cast<uint8_t*>(alloc_zeroed(TK_CODE_TABLE_SIZE))
                      : nullptr;
  if (!b->code_table) {
    free_block(b);
    return 0;
  }

  b->draw_enabled = 1;
  // 14 bytes are the 13 characters and the terminator.
  std::memcpy(b->message, "Malloc error\n", 14);
  b->settings[0] = 0;
  b->settings[1] = 25;
  b->settings[2] = 0;
  // The same 10 that the two resolution getters give while there is no block.
  b->curve_resolution_primary = 10;
  b->curve_resolution = 10;
  b->find_file = tk_find_file;
  b->find_xref = tk_find_file;
  // Entries 0 to 16 map to themselves and 17 to 255 to 15: entry 16 gives 16, entry 17 gives 15.
  for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i)
    b->colour_map[i] = static_cast<int16_t>(i <= 16 ? i : 15);
  b->pixel_aspect = 1.0;
  b->detail = 2.0;
  b->poll_interval = 100;
  b->regen_work_limit = 0;
  b->regen_list_limit = TK_REGEN_DEFAULT_LIST_LIMIT;
  b->switches[0] = b->switches[1] = 1;
  b->max_circle_segments = 0;
  b->bounded = 1;
  b->drawing_image = 1;
  // Publishing has to come before the next line: tk_set_color_callback works on the global pointer
  // and would do nothing while it is null.
  tk_display_callbacks = b;
  tk_set_color_callback(tk_noop_callback);
  if (tk_display_output_hooks.init_code_table) tk_display_output_hooks.init_code_table(b->code_table);
  return 1;
}

// Nulling the pointer makes later setters return early and a second shutdown free nothing.
void tk_shutdown() {
  free_block(tk_display_callbacks);
  tk_display_callbacks = nullptr;
}

// The statements arrive as __VA_ARGS__ and rely on the names b and fn declared here. Passing a
// null fn empties the slot.
#define TK_SETTER(name, type, ...)                 \
  void name(type fn) {                             \
    TkDisplayCallbacks* b = tk_display_callbacks; \
    if (!b) return;                                \
    __VA_ARGS__;                                   \
  }

// Where a slot has an app_ twin, both get the application's function. The polygon fill differs:
// slot 2 gets tk_fill_wrapper and only slot 22 the function itself.
TK_SETTER(tk_set_moveto_callback, TkMoveToFn, b->moveto = fn; b->app_moveto = fn)
TK_SETTER(tk_set_lineto_callback, TkLineToFn, b->lineto = fn; b->app_lineto = fn)
TK_SETTER(tk_set_fill_polygon_callback, TkFillPolygonFn, b->app_fill_polygon = fn;
          b->fill_polygon = tk_fill_wrapper)
TK_SETTER(tk_set_fill_loops_callback, TkFillLoopsFn, b->app_fill_loops = fn; b->fill_loops = fn)
TK_SETTER(tk_set_color_callback, TkColorFn, b->color = fn; b->app_color = fn)
TK_SETTER(tk_set_progress_callback, TkProgressCallback, b->progress = fn)
TK_SETTER(tk_set_find_xref_callback, TkFindFileFn, b->find_xref = fn)
TK_SETTER(tk_set_xref_name_callback, TkXrefNameFn, b->xref_name = fn)
TK_SETTER(tk_set_begin_xref_callback, TkXrefDrawingFn, b->begin_xref = fn)
TK_SETTER(tk_set_end_xref_callback, TkXrefDrawingFn, b->end_xref = fn)
TK_SETTER(tk_set_text_hook, TkEntityHookFn, b->text_hook = fn)
TK_SETTER(tk_set_draw_truetype_text_callback, TkTrueTypeTextFn, b->truetype_text = fn)
TK_SETTER(tk_set_lineweight_callback, TkLineweightFn, b->lineweight = fn; b->app_lineweight = fn)
TK_SETTER(tk_set_poll_callback, TkPollFn, b->poll = fn)

void tk_set_regen_limits(uint64_t work_units, uint64_t list_bytes) {
  TkDisplayCallbacks* b = tk_display_callbacks;
  if (!b) return;
  b->regen_work_limit = work_units;
  // A budget of zero would leave no room to record, so it selects the default, 256 << 20 =
  // 268,435,456 bytes.
  b->regen_list_limit = list_bytes ? list_bytes : TK_REGEN_DEFAULT_LIST_LIMIT;
}

TK_SETTER(tk_set_xref_not_opened_callback, TkPathFn, b->xref_not_opened = fn)
TK_SETTER(tk_set_modeler_display_callback, TkModelerFn, b->modeler = fn)
TK_SETTER(tk_set_draw_image_callback, TkLoadPictureFn, b->draw_image = fn)
TK_SETTER(tk_set_draw_pixels_callback, TkDrawPixelsFn, b->draw_pixels = fn; b->app_draw_pixels = fn)
TK_SETTER(tk_set_entity_begin_callback, TkEntityBeginFn, b->entity_begin = fn)
TK_SETTER(tk_set_plot_style_path_callback, TkPlotStylePathFn, b->plot_style_path = fn)

#undef TK_SETTER

void tk_set_draw_enabled(uint8_t enabled) {
  // tk_display_create copies this switch into the new display state; setting it here does not
  // write to displays already open.
  if (tk_display_callbacks) tk_display_callbacks->draw_enabled = enabled;
}

int32_t tk_get_curve_resolution() {
  return tk_display_callbacks ? tk_display_callbacks->curve_resolution_primary : 10;
}

int32_t tk_get_arc_resolution() {
  return tk_display_callbacks ? tk_display_callbacks->curve_resolution : 10;
}
