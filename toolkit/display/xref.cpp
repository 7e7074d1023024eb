// External references: the insertions of reference blocks met while a pass draws are queued;
// after the host's list the queue is drawn one reference after the other: the referenced drawing
// is found among the host's children or opened as a new child, given a display state that looks
// through the host's viewports, and its model space is drawn with the insertion's transform.
// References met inside a referenced drawing join the same queue, so nesting needs no recursion;
// a path already on the way from the host is not queued again.
#include "toolkit/display/xref.h"

#include <cctype>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/plot_style.h"
#include "toolkit/display/xclip.h"

namespace {

// The queue of the pass: the one of the display state that owns the display (a reference met
// inside a referenced drawing joins its host's queue).
TkList* pass_queue(TkDrawing* drawing) {
  TkDisplayState* s = drawing ? drawing->display : nullptr;
  if (s && s->owner && s->owner != drawing && s->owner->display) s = s->owner->display;
  return s ? s->xref_queue : nullptr;
}

TkBlob* chain_blob(const std::vector<std::string>& chain) {
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  bool ok = w != nullptr;
  for (const std::string& path : chain)
    ok = ok && blob_write(w, path.c_str(), path.size() + 1);
  if (w) ok = blob_close_write(w) && ok;
  if (!ok && blob) {
    blob_free(blob);
    return nullptr;
  }
  return blob;
}

std::vector<std::string> chain_paths(TkBlob* blob) {
  std::vector<std::string> out;
  const int32_t length = blob ? blob_length(blob) : 0;
  TkBlob* in = length > 0 ? blob_open_read(blob) : nullptr;
  if (!in) return out;
  std::string bytes(size_t(length), '\0');
  if (blob_read(in, &bytes[0], bytes.size()) == 1) {
    for (size_t at = 0; at < bytes.size();) {
      size_t end = bytes.find('\0', at);
      if (end == std::string::npos) end = bytes.size();
      out.emplace_back(bytes, at, end - at);
      at = end + 1;
    }
  }
  blob_close(in);
  return out;
}

bool exists(const char* path) {
  TkFile* f = file_open(path);
  if (!f) return false;
  file_close(f);
  return true;
}

bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Paths name the same file whatever the case of their letters and the kind of their slashes
// (the locator writes backslashes).
bool same_path(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(*a)));
    char y = *b == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(*b)));
    if (x != y) return false;
    if (!x) return true;
  }
}

std::vector<TkLayerRecord> layers_of(TkDrawing* drawing) {
  std::vector<TkLayerRecord> out;
  TkLayerRecord layer;
  tk_layer_list_rewind(drawing);
  while (tk_layer_list_next(drawing, &layer)) out.push_back(layer);
  return out;
}

// Notes that a layer of the reference being drawn looks its linetype up in the host (holder),
// or no longer does (null).
void borrow_linetype(const TkHandle& layer, TkDrawing* holder) {
  auto& list = tk_regen.borrowed_linetypes;
  for (size_t i = 0; i < list.size(); ++i)
    if (tk_handle_compare(&list[i].first, &layer) == 0) list.erase(list.begin() + long(i--));
  if (holder) list.emplace_back(layer, holder);
}

TkDrawing* find_child(TkDrawing* host, const std::string& path) {
  for (int16_t i = 0; i < host->child_count && i < TK_MAX_CHILD_DRAWINGS; ++i)
    if (host->children[i] && same_path(host->children[i]->path, path.c_str()))
      return host->children[i];
  return nullptr;
}

}  // namespace

void regen_queue_xref(TkDrawing* drawing, const char* block_path, const char* block_name,
                      const TkLayerRecord& layer, const double transform[16], int16_t colour,
                      const TkLinetypeRecord* linetype, int16_t lineweight, int16_t xref_depth,
                      uint64_t mask, const std::vector<std::string>& chain) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkList* queue = pass_queue(drawing);
  std::string path(block_path, strnlen(block_path, TK_PATH_MAX - 1));
  if (path.empty() || !queue) return;
  if (!ends_with(path, ".DWG") && !ends_with(path, ".dwg") && !ends_with(path, ".DXF") &&
      !ends_with(path, ".dxf"))
    path += drawing->file_kind == 0 ? ".dwg" : ".dxf";
  if (cb && cb->find_xref) {
    char found[512] = {};
    cb->find_xref(path.c_str(), found, drawing->user_data);
    found[sizeof found - 1] = 0;
    if (found[0]) path = found;
  }
  if (path.size() >= TK_PATH_MAX || !exists(path.c_str())) {
    tk_fail(TK_ERR_XREF_OPEN);
    if (cb && cb->xref_not_opened) cb->xref_not_opened(path.c_str(), drawing->user_data);
    return;
  }
  for (const std::string& on_way : chain)
    if (same_path(on_way.c_str(), path.c_str())) return;  // a circular reference
  auto* rec = static_cast<TkXrefRecord*>(mem_alloc(sizeof(TkXrefRecord)));
  if (!rec) {
    tk_fail_alloc(TK_ERR_DRAW_TEMPS);
    return;
  }
  std::memset(rec, 0, sizeof *rec);
  std::memcpy(rec->path, path.c_str(), path.size() + 1);
  std::memcpy(rec->transform, transform, sizeof rec->transform);
  rec->colour = colour;
  rec->lineweight = lineweight;
  if (linetype) {
    rec->has_linetype = 1;
    rec->linetype = *linetype;
  }
  rec->xref_depth = xref_depth;
  rec->mask = mask;
  std::vector<std::string> on_way = chain;
  on_way.push_back(path);
  rec->chain = chain_blob(on_way);
  const TkRegenContext& r = tk_regen;
  TkFilterNode** tail = &rec->filters;
  bool ok = rec->chain != nullptr;
  for (const TkFilterNode* f = r.state ? r.state->filters : nullptr; f && ok; f = f->next) {
    auto* copy = static_cast<TkFilterNode*>(mem_alloc(sizeof(TkFilterNode)));
    ok = copy != nullptr;
    if (!copy) break;
    *copy = *f;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  rec->outer_drawing = r.outer_drawing;
  rec->outer_handle = r.outer_handle;
  std::snprintf(rec->block_name, sizeof rec->block_name, "%s", block_name);
  rec->layer_colour = layer.color;
  rec->layer_lineweight = layer.lineweight;
  rec->layer_plot_style = layer.plot_style;
  rec->layer_linetype = layer.linetype;
  rec->linetype_drawing = regen_layer_linetype_drawing(drawing, layer.handle);
  if (!ok || !record_store_sized(rec, sizeof *rec, queue, TK_POS_END, nullptr)) {
    tk_xref_record_free(rec);
    tk_fail_alloc(TK_ERR_DRAW_TEMPS);
  }
  mem_free(rec);
}

int16_t tk_xref_queue_pop(TkList* queue, TkXrefRecord* out) {
  if (!queue || list_count(queue) == 0) return 0;
  list_rewind(queue);
  TkLink* first = list_first(queue);
  if (!record_read(queue, out, sizeof *out)) return 0;
  mem_free(list_remove(queue, first));
  list_rewind(queue);
  return 1;
}

void tk_xref_record_free(TkXrefRecord* record) {
  if (record->chain) blob_free(record->chain);
  record->chain = nullptr;
  while (TkFilterNode* f = record->filters) {
    record->filters = f->next;
    mem_free(f);
  }
}

int16_t tk_save_layers(TkDrawing* drawing, TkBlob** out) {
  *out = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = *out ? blob_create(*out) : nullptr;
  if (!w) return 0;
  TkLayerRecord layer;
  bool ok = true;
  tk_layer_list_rewind(drawing);
  while (ok && tk_layer_list_next(drawing, &layer)) ok = blob_write(w, &layer, sizeof layer) == 1;
  return blob_close_write(w) && ok ? 1 : 0;
}

int16_t tk_restore_layers(TkDrawing* drawing, TkBlob** blob) {
  if (!*blob) return 0;
  TkBlob* in = blob_open_read(*blob);
  if (in) {
    const int32_t count = tk_layer_list_count(drawing);
    TkLayerRecord layer;
    for (int32_t i = 0; i < count && blob_read(in, &layer, sizeof layer) == 1; ++i)
      tk_layer_put(drawing, &layer);
    blob_close(in);
  }
  const int16_t freed = blob_free(*blob);
  *blob = nullptr;
  return in ? freed : 0;
}

TkDrawing* regen_layer_linetype_drawing(TkDrawing* drawing, const TkHandle& layer) {
  for (const auto& [handle, holder] : tk_regen.borrowed_linetypes)
    if (tk_handle_compare(&handle, &layer) == 0 && holder != drawing) return holder;
  return drawing;
}

int16_t regen_sync_xref_layers(TkDrawing* drawing) {
  TkRegenContext& r = tk_regen;
  TkDrawing* host = drawing && drawing->display ? drawing->display->owner : nullptr;
  if (!host || host == drawing || !host->header || host->header->visretain == 0) return 1;
  std::vector<TkLayerRecord> mine = layers_of(drawing);
  for (const TkLayerRecord& lent : layers_of(host)) {
    const char* bar = std::strchr(lent.name, '|');
    if (!bar || r.xref_name.compare(0, std::string::npos, lent.name, size_t(bar - lent.name)) != 0)
      continue;
    for (TkLayerRecord& layer : mine) {
      if (std::strcmp(layer.name, bar + 1) != 0) continue;
      layer.color = lent.color;
      layer.flags = uint8_t((layer.flags & ~TK_LAYER_FROZEN) | (lent.flags & TK_LAYER_FROZEN));
      layer.plot_style = lent.plot_style;
      layer.lineweight = lent.lineweight;
      // The host's own linetype is lent with the host as its holder; a linetype the host itself
      // took from a reference stays the layer's own.
      TkLinetypeRecord lt;
      bool host_own = tk_ltype_get(host, &lent.linetype, &lt) && !std::strchr(lt.name, '|');
      if (host_own) layer.linetype = lent.linetype;
      borrow_linetype(layer.handle, host_own ? host : nullptr);
      tk_layer_put(drawing, &layer);
      break;
    }
  }
  return 1;
}

namespace {

// Draws the reference of a record taken from the queue through the host's viewports; by-block
// entities of the reference take the insertion's linetype, copied into linetype.
int16_t draw_reference(TkDrawing* host, TkXrefRecord& req, TkLinetypeRecord* linetype) {
  TkDisplayCallbacks* cb = tk_display_callbacks;
  TkRegenContext& r = tk_regen;
  TkUserData user = host->user_data;
  TkDisplayState* hs = host->display;
  if (cb->xref_name) {
    TkXrefOrigin origin{req.outer_drawing, {}};
    std::memcpy(origin.insert_handle, req.outer_handle.bytes, sizeof origin.insert_handle);
    cb->xref_name(req.path, &origin, user);
  }
  TkDrawing* child = find_child(host, req.path);
  if (!child) {
    // The host keeps room for a fixed number of children; a reference beyond them is reported
    // as not opened and dropped rather than written past the table.
    if (host->child_count >= TK_MAX_CHILD_DRAWINGS) {
      if (cb->xref_not_opened) cb->xref_not_opened(req.path, user);
      return 1;
    }
    // Opened as an upgraded drawing, so an older reference has the layout objects a newer
    // host looks for.
    child = tk_open_drawing(req.path, 1, 1);
    if (!child) {
      if (cb->xref_not_opened) cb->xref_not_opened(req.path, user);
      return 1;
    }
    host->children[host->child_count++] = child;
  }
  if (cb->begin_xref) cb->begin_xref(child, user);
  if (!tk_display_create(child, &hs->view, 1, 1, host, nullptr)) {
    if (cb->xref_not_opened) cb->xref_not_opened(req.path, user);
    if (cb->end_xref) cb->end_xref(child, user);
    return 1;
  }
  // Loans undone after the reference is drawn: the host's layers, the child's header with the
  // host's display settings, and the child's user data.
  TkBlob* host_layers = nullptr;
  tk_save_layers(host, &host_layers);
  // The child looks through the host's viewports.
  TkDisplayState* cs = child->display;
  cs->viewport_count = hs->viewport_count;
  cs->paper_space = hs->paper_space;
  std::memcpy(cs->viewports, hs->viewports, sizeof cs->viewports);
  while (cs->clip) tk_clip_pop_polygon(cs);
  tk_clip_push_polygon(cs, nullptr, 0, nullptr);
  cs->xclipframe = hs->xclipframe;
  cs->image_frame = hs->image_frame;
  // The reference's base point moves to the insertion point.
  const double* insbase = child->header ? child->header->insbase : nullptr;
  double to_base[3] = {insbase ? -insbase[0] : 0.0, insbase ? -insbase[1] : 0.0,
                       insbase ? -insbase[2] : 0.0};
  tk_matrix_translate_local(to_base, req.transform);
  // The filters in force where the reference was met clip it too; the one of the reference
  // insertion itself is built here, against the reference's base point.
  for (const TkFilterNode* f = req.filters; f; f = f->next) {
    double m[16];
    std::memcpy(m, f->matrix, sizeof m);
    TkHandle value = f->value;
    if (f->drawing == req.outer_drawing && tk_handle_compare(&f->value, &req.outer_handle) == 0) {
      tk_matrix_translate_local(to_base, m);
      value = TkHandle{};
    }
    tk_clip_push_xclip(child, cs, f->drawing, &f->filter, &value, m);
  }
  if (cb->progress) cb->progress(0, user);
  TkHeader* ch = child->header;
  const TkHeader* hh = host->header;
  TkHeader saved_header;
  if (ch) {
    saved_header = *ch;
    if (hh) {
      ch->attmode = hh->attmode;
      ch->qtextmode = hh->qtextmode;
      ch->fillmode = hh->fillmode;
      ch->pdmode = hh->pdmode;
      ch->pdsize = hh->pdsize;
      ch->psltscale = hh->psltscale;
      ch->splframe = hh->splframe;
      ch->ltscale = hh->ltscale;
    }
  }
  // Plot styles: a host that styles by colour lends its table; otherwise the reference's own
  // layout names its table, and without one (or when it cannot be read) the host's serves.
  TkPlotStyleState saved_styles = pstyle_state;
  TkPlotStyleTable* host_table = pstyle_state.table;
  if (ch && hh && hh->pstylemode == 1) {
    ch->pstylemode = 1;
  } else if (ch && hh && host_table) {
    const uint8_t paper = cs->paper_space;
    cs->paper_space = 0;
    bool own = pstyle_load_layout_settings(child) != 0;
    cs->paper_space = paper;
    if (own) {
      pstyle_state.layout.plot.layout_flags |= 0x20;
      pstyle_state.table = nullptr;
      own = pstyle_load(child) != 0;
    }
    if (!own) {
      pstyle_state.table = host_table;
      ch->pstylemode = hh->pstylemode;
    }
  }
  TkUserData child_user = child->user_data;
  child->user_data = host->user_data;
  TkRegenContext saved = r;
  regen_begin_pass(child);
  // The child's first layer (its "0") shows the inserting layer's properties; the host's
  // "<name>|<layer>" layers lend theirs when the host keeps them.
  r.xref_name = req.block_name;
  std::vector<TkLayerRecord> layers = layers_of(child);
  // The child's layers are frozen in no viewport of their own: only the host decides below.
  for (TkLayerRecord& layer : layers) {
    if (layer.viewport_frozen == 0 && &layer != &layers.front()) continue;
    layer.viewport_frozen = 0;
    if (&layer == &layers.front()) {
      layer.color = req.layer_colour;
      layer.lineweight = req.layer_lineweight;
      layer.plot_style = req.layer_plot_style;
      layer.linetype = req.layer_linetype;
    }
    tk_layer_put(child, &layer);
  }
  if (!layers.empty())
    borrow_linetype(layers.front().handle,
                    req.linetype_drawing == child ? nullptr : req.linetype_drawing);
  regen_sync_xref_layers(child);
  // Per-viewport freezing: a host layer "<reference>|<layer>" frozen in some viewports
  // freezes the reference's layer of that name in those viewports only.
  const std::string block_name = req.block_name;
  for (const TkLayerRecord& lent : layers_of(host)) {
    const char* bar = std::strchr(lent.name, '|');
    if (!bar || lent.viewport_frozen == 0 ||
        block_name.compare(0, std::string::npos, lent.name, size_t(bar - lent.name)) != 0)
      continue;
    for (TkLayerRecord& layer : layers_of(child))
      if (std::strcmp(layer.name, bar + 1) == 0) {
        layer.viewport_frozen = lent.viewport_frozen;
        tk_layer_put(child, &layer);
        break;
      }
  }
  regen_forget_cached_records();
  r.host = saved.host;
  r.viewport_count = saved.viewport_count;
  r.visible_mask = saved.visible_mask;
  r.ltscale_base = saved.ltscale_base;
  r.ltscale = saved.ltscale;
  r.inside_paper = 0;
  r.chain = chain_paths(req.chain);
  r.xref_depth = int16_t(req.xref_depth + 1);
  r.outer_drawing = req.outer_drawing;
  r.outer_handle = req.outer_handle;
  r.last_colour = saved.last_colour;
  r.last_lineweight = saved.last_lineweight;
  if (req.has_linetype) *linetype = req.linetype;
  uint8_t model_only = cb->model_only;
  cb->model_only = 1;
  cb->in_xref = 1;
  const int16_t ok =
      regen_entity(child, &child->model_entities, req.transform, req.colour,
                   req.has_linetype ? linetype : nullptr, req.lineweight, 0, r.xref_depth,
                   req.mask);
  cb->in_xref = 0;
  cb->model_only = model_only;
  int16_t last_colour = r.last_colour, last_lineweight = r.last_lineweight;
  if (pstyle_state.table != host_table) pstyle_free(pstyle_state.table);
  pstyle_state = saved_styles;
  tk_restore_layers(host, &host_layers);
  if (ch) *ch = saved_header;
  child->user_data = child_user;
  regen_forget_cached_records();
  r = saved;
  r.last_colour = last_colour;
  r.last_lineweight = last_lineweight;
  tk_display_close(child);
  if (cb->end_xref) cb->end_xref(child, user);
  return ok;
}

}  // namespace

int16_t tk_draw_xrefs(TkDrawing* host, TkList* list) {
  TkRegenContext& r = tk_regen;
  TkDisplayState* hs = host->display;
  auto* req = static_cast<TkXrefRecord*>(mem_alloc(sizeof(TkXrefRecord)));
  if (!req) return 0;
  // Room for a linetype record: without it the pass cannot start.
  auto* scratch = static_cast<TkLinetypeRecord*>(mem_alloc(sizeof(TkLinetypeRecord)));
  if (!scratch) {
    mem_free(req);
    return tk_fail_alloc(TK_ERR_DRAW_TEMPS);
  }
  if (hs->xref_queue) list_free(hs->xref_queue);
  hs->xref_queue = list_new();
  if (!hs->xref_queue) {
    mem_free(scratch);
    mem_free(req);
    return 0;
  }
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  r.chain.assign(1, std::string(host->path));
  r.xref_depth = 0;
  int16_t ok = regen_entity(host, list, identity, 7, nullptr, 25, 0, 0, 0);
  while (tk_xref_queue_pop(hs->xref_queue, req)) {
    if (ok && regen_continue) ok = draw_reference(host, *req, scratch);
    tk_xref_record_free(req);
  }
  list_free(hs->xref_queue);
  hs->xref_queue = nullptr;
  mem_free(scratch);
  mem_free(req);
  return ok;
}
