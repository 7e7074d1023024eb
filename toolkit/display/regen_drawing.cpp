// Whole-drawing regeneration: sets up the pass, walks paper space and model space through the
// entity dispatcher, reports progress, and keeps the colour and lineweight filters that stand
// in front of the display callbacks.
#include <cmath>
#include <cstring>
#include <new>

#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/display/plot_style.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_stamp.h"
#include "toolkit/display/shx.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/display/xref.h"

TkRegenContext tk_regen;
int16_t regen_continue = 1;

void regen_set_color(TkDrawing* drawing, int16_t colour) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (colour != -1 && colour != tk_regen.last_colour && cb && cb->color)
    cb->color(colour, drawing->user_data);
  tk_regen.last_colour = colour;
}

void regen_set_lineweight(TkDrawing* drawing, int16_t lineweight) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (lineweight != tk_regen.last_lineweight && cb && cb->lineweight)
    cb->lineweight(lineweight, drawing->user_data);
  tk_regen.last_lineweight = lineweight;
}

void regen_progress_reach(TkDrawing* drawing, double at) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  if (!cb || !cb->progress) return;
  const int32_t percent = static_cast<int32_t>(std::fmin(at, 1.0) * 100);
  const int16_t before = r.reported_percent;
  while (r.reported_percent + 5 <= percent && r.reported_percent + 5 <= 100)
    r.reported_percent = int16_t(r.reported_percent + 5);
  if (r.reported_percent != before) cb->progress(r.reported_percent, drawing->user_data);
}

void regen_progress_stage(double from, double to, uint64_t total) {
  TkRegenContext& r = tk_regen;
  r.stage_at = r.progress_at + r.progress_share * from;
  r.stage_share = r.progress_share * (to - from);
  r.stage_done = 0;
  r.stage_total = total;
}

void regen_progress_look(TkDrawing* drawing) {
  const TkRegenContext& r = tk_regen;
  // Only a pass reports (a routine called on its own, as in a test, has none under way).
  if (r.stage_total == 0 || !r.drawing) return;
  const double done =
      r.stage_done < r.stage_total ? double(r.stage_done) / double(r.stage_total) : 1.0;
  // The whole pass is told done at its end alone.
  regen_progress_reach(drawing, std::fmin(r.stage_at + r.stage_share * done, 0.99));
}

void regen_progress_to_device() {
  TkRegenContext& r = tk_regen;
  if (r.stage_share <= 0) return;
  r.stage_at += r.stage_share;
  r.stage_share = r.progress_at + r.progress_share - r.stage_at;
  r.stage_done = 0;
  r.stage_total = 0;
}

void regen_progress_narrow(double from, double to) {
  TkRegenContext& r = tk_regen;
  r.progress_at += r.progress_share * from;
  r.progress_share *= to - from;
  r.stage_at = r.progress_at;
  r.stage_share = 0;
  r.stage_done = 0;
  r.stage_total = 0;
}

void regen_progress_tell(uint64_t done, uint64_t total) {
  TkRegenContext& r = tk_regen;
  // A replay of the display lists reckons its progress in their bytes.
  if (!r.drawing) return vec_replay_progress_tell(done, total);
  if (!tk_display_callbacks->regen_busy || r.stage_share <= 0) return;
  r.stage_done = done;
  r.stage_total = total;
  regen_progress_look(r.drawing);
}

void regen_set_paper_space(TkDrawing* drawing, uint8_t flag) {
  TkDisplayState* s = drawing ? drawing->display : nullptr;
  if (!s) return;
  s->paper_space = flag;
}

void regen_begin_pass(TkDrawing* drawing) {
  // Layers and linetypes may have changed since the last pass (the application switches layers
  // on and off between passes): a record read then is read again.
  regen_forget_cached_records();
  shx_forget_text_bounds();
  TkRegenContext& r = tk_regen;
  TkDisplayState* s = drawing->display;
  r.drawing = drawing;
  r.state = s;
  r.host = s && s->owner && s->owner->display ? s->owner->display : s;
  r.viewport_count = s ? (s->paper_space ? s->viewport_count : 1) : 1;
  if (r.viewport_count < 1) r.viewport_count = 1;
  if (r.viewport_count > TK_MAX_VIEWPORTS) r.viewport_count = TK_MAX_VIEWPORTS;
  r.visible_mask = 0;
  // A paper-space viewport whose status is 0 is off: nothing is drawn in it.
  for (int v = 0; v < r.viewport_count; ++v)
    if (v == 0 || !s || s->viewports[v].status != 0) r.visible_mask |= uint64_t(1) << v;
  r.freeze_mask = 0;
  r.segment_use = TK_SEGMENT_DRAWN;
  // Layer "0" (else the first layer) is the one whose entities in a block take the inserting
  // layer; outside any block they keep it.
  if (s) {
    s->default_layer = TkHandle{};
    if (!tk_layer_find(drawing, "0", &s->default_layer)) {
      TkLayerRecord* first = static_cast<TkLayerRecord*>(mem_alloc(sizeof(TkLayerRecord)));
      if (first && tk_layer_list_rewind(drawing) && tk_layer_list_next(drawing, first))
        s->default_layer = first->handle;
      mem_free(first);
    }
    s->inserting_layer = s->default_layer;
  }
  const TkHeader* h = drawing->header;
  r.ltscale_base = h && h->ltscale > 0 ? h->ltscale : 1.0;
  r.ltscale = r.ltscale_base;
  r.psltscale = h ? uint8_t(h->psltscale != 0) : 0;
  // The application's detail (finer on the screen than on paper) sets how finely curves are cut.
  r.curve_factor = tk_display_callbacks && tk_display_callbacks->detail > 0
                       ? tk_display_callbacks->detail
                       : 2.0;
  r.ltype_switch = 1;
  r.plain_pattern = 1;
  r.min_element = 0.0;
  r.restart_at_vertices = 1;
  r.pline_active = r.pline_3d = 0;
  r.first_viewport_seen = 0;
  r.inside_paper = 0;
  r.active_count = 0;
  r.block_drawing = nullptr;
  r.outer_drawing = nullptr;
  r.outer_handle = TkHandle{};
  r.borrowed_linetypes.clear();
  r.xref_name.clear();
  r.last_run = 0;
  r.poll_counter = 0;
  std::memset(&r.continuous, 0, sizeof r.continuous);
  std::memset(&r.continuous_handle, 0xFF, sizeof r.continuous_handle);
  if (tk_ltype_find(drawing, "CONTINUOUS", &r.continuous_handle)) {
    if (!tk_ltype_get(drawing, &r.continuous_handle, &r.continuous))
      std::memset(&r.continuous, 0, sizeof r.continuous);
  }
  r.continuous.element_count = 0;
  r.continuous.handle = r.continuous_handle;
  for (TkPatternEntry& e : r.pattern) {
    std::memset(&e, 0, sizeof e);
    e.lead_in = -1.0;
    e.setup = e.first_piece = e.join = 1;
  }
  r.recompute = 1;
  r.pattern_dirty = 1;
}

namespace {

// A pass that an exception ends leaves the toolkit as a pass that ends does: the device's own
// callbacks (none of a stamp's capture), no half-recorded lists taken for valid (the next paint
// draws anew; a replay's lists stay as they were), no plot style table, and the next pass free
// to start.
void end_cut_pass(TkDrawing* drawing, bool replaying) {
  regen_stamp_give_back_all();
  TkDisplayState* state = drawing->display;
  if (state && state->recording && !replaying) {
    state->lists_valid = 0;
    if (TkVecOutput* o = state->vec) {
      o->overran = 0;
      o->watching = 0;
    }
    vec_install_direct_output(drawing);
  }
  pstyle_free(pstyle_state.table);
  pstyle_state.table = nullptr;
  regen_continue = 0;
  TkRegenContext& r = tk_regen;
  r.drawing = nullptr;
  r.state = nullptr;
  r.host = nullptr;
  if (tk_display_callbacks) tk_display_callbacks->regen_busy = 0;
}

int16_t draw_pass(TkDrawing* drawing, bool* replaying);

}  // namespace

int16_t regen_drawing(TkDrawing* drawing) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!drawing || !cb) return 0;
  if (!drawing->display) return tk_fail(TK_ERR_GENERAL);
  if (cb->regen_busy) return tk_fail(TK_ERR_GENERAL);
  // Memory that runs out anywhere in the pass ends it as drawn in part, told; an exception of the
  // application's callbacks goes on to the application once the toolkit is as after a pass.
  bool replaying = false;
  try {
    return draw_pass(drawing, &replaying);
  } catch (const std::bad_alloc&) {
    end_cut_pass(drawing, replaying);
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
    return 0;
  } catch (...) {
    end_cut_pass(drawing, replaying);
    throw;
  }
}

namespace {

int16_t draw_pass(TkDrawing* drawing, bool* replaying) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  cb->regen_busy = 1;
  regen_continue = 1;
  cb->pen_x = cb->pen_y = -2000000000;
  TkRegenContext& r = tk_regen;
  r.work_done = 0;
  r.line_length = 0;
  // Only a caller that asks for it (a fuzzer, a batch check) stops a pass after some work; the
  // program's passes end when they are done or when the user stops them.
  r.work_limit = regen_on_paper || !cb->regen_work_limit ? UINT64_MAX : cb->regen_work_limit;
  r.too_complex = 0;
  r.out_of_memory = 0;
  r.measuring = 0;
  // A replay reads no entity and leaves nothing out: what earlier passes left out was told then.
  r.too_deep = 0;
  r.cells_unplaced = 0;
  r.dimensions_unblocked = 0;
  TkDisplayState* state = drawing->display;
  if (state->recording && state->lists_valid && state->vec) {
    // The view lies inside what was recorded: redrawn from the display lists alone.
    *replaying = true;
    const int16_t replayed = vec_replay(drawing);
    cb->regen_busy = 0;
    return replayed;
  }
  ++r.passes;
  std::memset(r.skipped, 0, sizeof r.skipped);
  r.kind_drawn.clear();
  r.kind_passed.clear();
  r.kind_invisible.clear();
  r.hatch_gaps_joined = 0;
  r.fills_by_rows = 0;
  r.infinite_points.clear();
  r.cycles_refused = 0;
  r.last_colour = -1;
  r.last_lineweight = -1;
  regen_begin_pass(drawing);
  TkDisplayState* s = drawing->display;
  TkHandle model = drawing->fixed[10], paper = drawing->fixed[11];
  TkList* model_list = tk_block_entity_list(drawing, &model);
  // A display opened on a layout block shows that layout as paper space.
  if (!tk_handle_is_null(&s->layout)) paper = s->layout;
  TkList* paper_list = tk_block_entity_list(drawing, &paper);
  if (!model_list) model_list = &drawing->model_entities;
  if (!paper_list) paper_list = &drawing->paper_entities;
  r.entities_total = list_count(model_list) + list_count(paper_list);
  r.entities_done = 0;
  r.reported_percent = 0;
  r.progress_at = 0;
  r.progress_share = 0;
  r.stage_total = 0;
  r.stage_share = 0;
  r.records_within = 0;
  TkUserData user = drawing->user_data;
  if (cb->progress) cb->progress(0, user);
  if (state->recording) {
    vec_install_default_output(drawing);
    vec_discard_display_lists_to_record(drawing);
    vec_begin_recording(drawing);
  }
  // The layout's plot settings, and its plot style table when they name one; a table that
  // does not load leaves the drawing drawn without plot styles.
  pstyle_free(pstyle_state.table);
  pstyle_state.table = nullptr;
  if (pstyle_load_layout_settings(drawing)) pstyle_load(drawing);
  const bool viewports_first =
      pstyle_state.layout_loaded && (pstyle_state.layout.plot.layout_flags & 512) != 0;
  int16_t ok = 1;
  if (!viewports_first) {
    // Paper space first (its viewports then show model space), model space after.
    r.inside_paper = 1;
    if (ok && regen_continue) ok = tk_draw_xrefs(drawing, paper_list);
    r.inside_paper = 0;
    if (ok && regen_continue) ok = tk_draw_xrefs(drawing, model_list);
  } else {
    if (ok && regen_continue) ok = tk_draw_xrefs(drawing, model_list);
    r.inside_paper = 1;
    if (ok && regen_continue) ok = tk_draw_xrefs(drawing, paper_list);
    r.inside_paper = 0;
  }
  bool drawn = s->drawn[0] != 1e300 || s->drawn[1] != 1e300 || s->drawn[2] != -1e300 ||
               s->drawn[3] != -1e300;
  // Construction lines widen no extents; a drawing of nothing else is shown around their base
  // points, so that they show at all: a square of a unit's size about each base point, since a
  // line's own points would give a view of no width (vertical) or no height (horizontal), in
  // which the window shows nothing of it.
  if (!drawn && r.infinite_points.size() >= 4 && !s->extents_drawn) {
    for (size_t i = 0; i + 3 < r.infinite_points.size(); i += 4) {
      const double bx = r.infinite_points[i], by = r.infinite_points[i + 1];
      const double size = std::hypot(r.infinite_points[i + 2] - bx, r.infinite_points[i + 3] - by);
      regen_widen_extents(bx - size, by - size);
      regen_widen_extents(bx + size, by + size);
    }
    drawn = true;
  }
  if (ok && regen_continue && drawn) s->extents_drawn = 1;
  tk_clip_push_view(drawing, &s->view);
  if (state->recording) {
    vec_close_display_lists(drawing);
    // An aborted or failed pass leaves the lists invalid, so the next call regenerates; so does
    // a pass that gave its recording up.
    TkVecOutput* o = state->vec;
    const bool complete = ok && regen_continue && o && !o->failed;
    if (complete && !o->overran) state->lists_valid = 1;
    // A pass ended by its bound recorded what a pass at this view draws: its lists serve the
    // views they can, as a complete pass's do, so that the next paint does not run to the bound
    // again; a view that magnifies past what they hold draws anew and shows more detail.
    if (!complete && ok && r.too_complex && o && !o->failed && !o->overran) state->lists_valid = 1;
    if (o && !complete) o->overran = 0;
    if (o) o->watching = 0;
    vec_install_direct_output(drawing);
  }
  if (cb->progress) cb->progress(100, user);
  pstyle_free(pstyle_state.table);
  pstyle_state.table = nullptr;
  cb->regen_busy = 0;
  r.drawing = nullptr;
  r.state = nullptr;
  r.host = nullptr;
  return r.out_of_memory ? 0 : ok;
}

}  // namespace
