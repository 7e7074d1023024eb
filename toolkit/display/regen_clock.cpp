// The processor time of a pass on the screen (see regen_clock.h).
#include "toolkit/display/regen_clock.h"

#include <algorithm>

#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/list.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"

namespace {

// The drawing of the pass whose clock runs, for the time it may take, which is worked out at the
// first reading: by then the pass has set up the device its pixels are counted on.
TkDrawing* g_drawing = nullptr;

// How many windows of TK_PASS_VIEW_PIXELS the pass's device shows: a larger window shows more of the
// drawing's fills and lines, and its passes are longer for that alone.
double windows_shown(TkDrawing* drawing) {
  const TkDisplayState* s = drawing ? drawing->display : nullptr;
  // The pass that finds the extents at an open draws on a device finer than the window it
  // stands for: it is a window's pass.
  if (!s || (s->vec && s->vec->extents_pass)) return 1;
  const double pixel = regen_device_pixels_per_unit();
  const double width = double(s->device_rect[2] - s->device_rect[0]) * pixel;
  const double height = double(s->device_rect[3] - s->device_rect[1]) * pixel;
  const double windows = width * height / TK_PASS_VIEW_PIXELS;
  return windows > 1 ? (windows < TK_PASS_MOST_WINDOWS ? windows : TK_PASS_MOST_WINDOWS) : 1;
}

// The entities of the drawing's model and paper space, which a pass reads one by one.
int64_t entities_in_spaces(const TkDrawing* drawing) {
  return int64_t(drawing->model_entities.count) + drawing->paper_entities.count;
}

// The entities of every block's definition, each once.
int64_t entities_in_blocks(const TkDrawing* drawing) {
  int64_t entities = 0;
  for (const TkLink* link = drawing->blocks.first; link; link = link->next) {
    const auto* block = static_cast<const TkBlockRecord*>(tk_link_data(link));
    // The blocks of model and paper space hold the lists counted above.
    if (block->entities && block->entities != &drawing->model_entities &&
        block->entities != &drawing->paper_entities)
      entities += block->entities->count;
  }
  return entities;
}

int64_t entities_held(const TkDrawing* drawing) {
  return entities_in_spaces(drawing) + entities_in_blocks(drawing);
}

// The drawing whose pass runs, or its host when it is a reference drawn on its own: the host's
// drawings are the pass's.
TkDrawing* host_of(TkDrawing* drawing) {
  return drawing->display && drawing->display->owner ? drawing->display->owner : drawing;
}

// Entities of the pass's model and paper space (what the time of those it has read is counted
// up to), and whether the pass replays lists instead of reading them.
int64_t g_spaces = 0;
bool g_replay = false;

// The time the entities of model and paper space the pass has read add to its time: a replay
// draws what a pass that read them all recorded.
double time_of_entities_read() {
  const TkRegenContext& r = tk_regen;
  const int64_t read = g_replay ? g_spaces : std::min<int64_t>(std::max(r.entities_done, 0), g_spaces);
  return TK_PASS_SECONDS_PER_ENTITY * double(read);
}

// The rest of the pass's time, which does not wait for its reading: its windows, the entities
// of the blocks it may insert, and of the references already open.
double time_before_reading(TkDrawing* drawing, int64_t* spaces) {
  TkDrawing* host = host_of(drawing);
  *spaces = entities_in_spaces(host);
  int64_t entities = entities_in_blocks(host);
  for (int16_t i = 0; i < host->child_count && i < TK_MAX_CHILD_DRAWINGS; ++i)
    if (host->children[i]) entities += entities_held(host->children[i]);
  return TK_PASS_SECONDS * windows_shown(drawing) + TK_PASS_SECONDS_PER_ENTITY * double(entities);
}

}  // namespace

double regen_pass_seconds(TkDrawing* drawing) {
  if (!drawing) return TK_PASS_SECONDS;
  int64_t spaces = 0;
  const double before = time_before_reading(drawing, &spaces);
  return before + TK_PASS_SECONDS_PER_ENTITY * double(spaces);
}

void regen_clock_opened(TkDrawing* opened, double seconds) {
  TkRegenContext& r = tk_regen;
  if (r.clock_allowed == 0) return;
  r.clock_start += seconds;
  if (r.clock_allowed > 0 && opened)
    r.clock_allowed += TK_PASS_SECONDS_PER_ENTITY * double(entities_held(opened));
}

void regen_clock_start(TkDrawing* drawing) {
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  r.clock_allowed = 0;
  g_drawing = nullptr;
  g_spaces = 0;
  g_replay = false;
  if (cb && cb->processor_clock) r.clock_start = cb->processor_clock();
  // On paper nothing is left out for time; without a clock the work alone bounds the pass.
  if (regen_on_paper || !cb || !cb->processor_clock || !tk_fast_roads.pass_bound ||
      !tk_fast_roads.pass_clock)
    return;
  g_drawing = drawing;
  r.clock_allowed = -1;  // worked out at the first reading
}

void regen_clock_check() {
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (r.clock_allowed == 0 || !cb->regen_busy || !cb->processor_clock) return;
  if (r.clock_allowed < 0)
    r.clock_allowed = g_drawing ? time_before_reading(g_drawing, &g_spaces) : TK_PASS_SECONDS;
  const double spent = cb->processor_clock() - r.clock_start;
  const double read = time_of_entities_read();
  if (!(spent > r.clock_allowed + read)) return;
  // As when the work passes its bound: the view opens on the whole drawing however little of
  // it a pass can draw, so a pass that has not yet found the extents goes on to find them.
  if (!r.measuring && r.host && !r.host->extents_drawn && vec_measure_rest()) {
    r.measuring = 1;
    r.too_complex = 1;
    r.clock_allowed = spent + (r.clock_allowed + read) / 4 - read;
  } else {
    regen_stop_too_complex();
    r.clock_allowed = 0;
  }
}

void regen_clock_replay_check() {
  // A replay finds no extents: past its time it ends.
  tk_regen.host = nullptr;
  g_replay = true;
  regen_clock_check();
}
