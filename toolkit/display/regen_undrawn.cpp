// What display generation draws nothing of, counted once a drawing has loaded so that the load
// note can tell the user: solids, regions and bodies whose SAT text the SAT reader does not read
// (a later version, no text at all, or none it can read), and entities of classes without a
// routine of their own that carry no proxy picture (a table, a proxy entity); and hatches whose
// boundary may hold more points than a pass keeps of one, which are drawn only in part then. Each entity the
// drawing holds counts once, in model space, paper space or a block, whoever inserts it; entities
// the drawing marks invisible are not drawn by design and are not counted.
// Not for: drawing them, nor what a view or a pass leaves out (the passes count that).
#include <cstring>
#include <memory>

#include "toolkit/core/class_list.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/solid_outline.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen_kinds.h"

namespace {

// Where a proxy keeps the number of the class it stands for (both readers keep it first).
constexpr size_t kProxyClassNumber = 0;

uint16_t stored_kind(const TkLink* link) {
  if (link->size < TK_STORED_HEAD_SIZE) return 0;
  uint16_t kind;
  std::memcpy(&kind, static_cast<const uint8_t*>(tk_link_data(link)) + TK_STORED_KIND, 2);
  return kind;
}

// Class kinds the dispatcher draws through routines of its own (whatever their proxy pictures).
bool class_has_routine(const TkDrawing* d, uint16_t kind) {
  for (int slot : {TK_CLASS_HATCH, TK_CLASS_LWPOLYLINE, TK_CLASS_IMAGE, TK_CLASS_OLE2FRAME,
                   TK_CLASS_RTEXT})
    if (d->class_numbers[slot] == kind) return true;
  return false;
}

bool solid_kind(uint16_t kind) {
  return kind == TK_REGION || kind == TK_3DSOLID || kind == TK_BODY;
}

// The DXF name of a class kind. A proxy keeps the number of the class it stands for first in its
// data (the DXF reader keeps an entity of a class it has no routine for so, a table among them):
// it goes by that class's name when the drawing has one.
const char* class_kind_name(const TkDrawing* d, uint16_t kind, const TkEntityData* data) {
  if (kind == uint16_t(TK_CLASS_ITEM_ENTITY)) {
    const uint32_t number = tk_data_get<uint32_t>(data, kProxyClassNumber);
    const TkClassRecord* c = number >= TK_FIRST_CLASS_NUMBER && number <= 0xFFFF
                                 ? class_of_number(d, uint16_t(number))
                                 : nullptr;
    return c && c->dxf_name[0] ? c->dxf_name : "ACAD_PROXY_ENTITY";
  }
  const TkClassRecord* c = class_of_number(d, kind);
  return c && c->dxf_name[0] ? c->dxf_name : "(an unnamed class)";
}

void count_list(TkDrawing* d, TkList* list, TkEntityHeader* header, TkEntityData* data) {
  for (TkLink* l = list_first(list); l; l = l->next) {
    const uint16_t kind = stored_kind(l);
    const bool solid = solid_kind(kind);
    if (kind == d->class_numbers[TK_CLASS_HATCH] && kind > TK_LAST_FIXED_KIND) {
      if (entity_unpack(l, header, data, nullptr, nullptr) && !(header->flags & TK_ENTITY_INVISIBLE) &&
          hatch_boundary_over_cap(header, data))
        tk_note(d, TK_NOTE_HATCH_POINTS);
      continue;
    }
    if (!solid && (kind <= TK_LAST_FIXED_KIND || class_has_routine(d, kind))) continue;
    if (!entity_unpack(l, header, data, nullptr, nullptr)) continue;
    if (header->flags & TK_ENTITY_INVISIBLE) continue;
    if (solid) {
      TkBlob* sat = tk_data_blob(data, TK_MODELER_BLOB_1);
      if (!sat) {
        tk_note_undrawn(d, tk_entity_kind_name(kind), TK_UNDRAWN_NO_SOLID_DATA);
        continue;
      }
      int32_t version = 0;
      switch (tk_sat_header(sat, &version)) {
        case TK_SAT_READ:
          break;
        case TK_SAT_VERSION_NOT_READ:
          tk_note_undrawn(d, tk_entity_kind_name(kind), TK_UNDRAWN_SAT_VERSION, version);
          break;
        default:
          tk_note_undrawn(d, tk_entity_kind_name(kind), TK_UNDRAWN_SAT_UNREADABLE);
          break;
      }
    } else if (!regen_proxy_blob(d, header, data)) {
      tk_note_undrawn(d, class_kind_name(d, kind, data), TK_UNDRAWN_NO_PICTURE);
    }
  }
}

}  // namespace

void regen_count_undrawn(TkDrawing* drawing) {
  if (!drawing) return;
  auto header = std::make_unique<TkEntityHeader>();
  auto data = std::make_unique<TkEntityData>();
  // The space block records hold the drawing's own space lists: each list counts once.
  count_list(drawing, &drawing->model_entities, header.get(), data.get());
  count_list(drawing, &drawing->paper_entities, header.get(), data.get());
  for (const TkLink* b = list_first(&drawing->blocks); b; b = b->next) {
    TkList* list = static_cast<const TkBlockRecord*>(tk_link_data(b))->entities;
    if (!list || list == &drawing->model_entities || list == &drawing->paper_entities) continue;
    count_list(drawing, list, header.get(), data.get());
  }
}
