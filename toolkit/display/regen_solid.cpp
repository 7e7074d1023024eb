// Solids, regions and bodies: the bridge from display generation to the SAT reader. The SAT text
// streams out of the entity's blob (tk_sat_draw); each polyline the renderer draws is
// collected and drawn as lines (mode 1: separate segments, mode 3: a connected strip).
#include "toolkit/display/regen_solid.h"

#include <vector>

#include "toolkit/core/entity.h"
#include "toolkit/core/solid_outline.h"
#include "toolkit/display/regen.h"

namespace {

struct WireState {
  TkModelerRecord* record;
  int32_t mode = 0;
  std::vector<double> points;  // x, y, z of the wire being collected
};

void begin_wire(int32_t mode, void* ctx) {
  auto* s = static_cast<WireState*>(ctx);
  s->mode = mode;
  s->points.clear();
}

void add_point(double x, double y, double z, void* ctx) {
  auto* s = static_cast<WireState*>(ctx);
  s->points.push_back(x);
  s->points.push_back(y);
  s->points.push_back(z);
}

void end_wire(void* ctx) {
  auto* s = static_cast<WireState*>(ctx);
  TkModelerRecord* r = s->record;
  size_t n = s->points.size() / 3;
  if (s->mode != 1 && s->mode != 3) n = 0;
  size_t step = s->mode == 1 ? 2 : 1;
  int32_t run = ++tk_regen.run_counter;
  for (size_t i = 0; i + 1 < n && regen_continue; i += step) {
    double a[3] = {s->points[3 * i], s->points[3 * i + 1], s->points[3 * i + 2]};
    double b[3] = {s->points[3 * i + 3], s->points[3 * i + 4], s->points[3 * i + 5]};
    regen_line(r->drawing, a, b, r->transform, r->viewports, r->linetype, r->linetype_drawing,
               nullptr, s->mode == 1 ? ++tk_regen.run_counter : run, 0.0);
  }
  s->points.clear();
  s->mode = 0;
}

}  // namespace

int16_t regen_solid_wires(TkModelerRecord* record, uint8_t*) {
  if (!record || !record->sat) return 1;
  WireState state{record, 0, {}};
  RenderOutput wires{};
  wires.begin = begin_wire;
  wires.end = end_wire;
  wires.vertex = add_point;
  wires.ctx = &state;
  // The reader answers nothing of what became of the text: a solid that draws nothing is done.
  tk_sat_draw(record->sat, record->points_per_span, wires);
  return 1;
}

int16_t regen_solid_entity(TkDrawing* drawing, TkEntityData* data, const double transform[16],
                           const double (*viewports)[16], const TkLinetypeRecord* linetype,
                           TkDrawing* linetype_drawing, int32_t points_per_span) {
  TkBlob* sat = tk_data_blob(data, TK_MODELER_BLOB_1);
  if (!sat) return 0;
  TkModelerRecord record{sat,      drawing, transform, viewports, linetype, linetype_drawing,
                         tk_regen.run_counter, points_per_span};
  uint8_t reply = 0;
  TkModelerFn draw = tk_display_callbacks ? tk_display_callbacks->modeler : nullptr;
  // The SAT reader draws nothing of a text whose header it does not read; the header alone
  // tells, without the reader's message for each pass.
  if (!draw && tk_sat_header(sat, nullptr) != TK_SAT_READ) return 0;
  (draw ? draw : regen_solid_wires)(&record, &reply);
  return 1;
}
