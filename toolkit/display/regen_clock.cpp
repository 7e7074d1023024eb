// The processor time of a pass on the screen (see regen_clock.h).
#include "toolkit/display/regen_clock.h"

#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/list.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"

double regen_pass_seconds(TkDrawing* drawing) {
  if (!drawing) return TK_PASS_SECONDS;
  int64_t entities = int64_t(drawing->model_entities.count) + drawing->paper_entities.count;
  for (const TkLink* link = drawing->blocks.first; link; link = link->next) {
    const auto* block = static_cast<const TkBlockRecord*>(tk_link_data(link));
    if (block->entities) entities += block->entities->count;
  }
  return TK_PASS_SECONDS + TK_PASS_SECONDS_PER_ENTITY * double(entities);
}

void regen_clock_start(TkDrawing* drawing) {
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  r.clock_polls = 0;
  r.clock_allowed = 0;
  // On paper nothing is left out for time; without a clock the work alone bounds the pass.
  if (regen_on_paper || !cb || !cb->processor_clock || !tk_fast_roads.pass_bound ||
      !tk_fast_roads.pass_clock)
    return;
  r.clock_start = cb->processor_clock();
  r.clock_allowed = regen_pass_seconds(drawing);
}

void regen_clock_check() {
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!(r.clock_allowed > 0) || !cb->regen_busy || !cb->processor_clock) return;
  const double spent = cb->processor_clock() - r.clock_start;
  if (!(spent > r.clock_allowed)) return;
  // As when the work passes its bound: the view opens on the whole drawing however little of
  // it a pass can draw, so a pass that has not yet found the extents goes on to find them.
  if (!r.measuring && r.host && !r.host->extents_drawn && vec_measure_rest()) {
    r.measuring = 1;
    r.too_complex = 1;
    r.clock_allowed = spent + r.clock_allowed / 2;
  } else {
    regen_stop_too_complex();
    r.clock_allowed = 0;
  }
}

void regen_clock_replay_poll() {
  TkRegenContext& r = tk_regen;
  if (++r.clock_polls < TK_POLLS_PER_CLOCK_READING) return;
  r.clock_polls = 0;
  // A replay finds no extents: past its time it ends.
  r.host = nullptr;
  regen_clock_check();
}
