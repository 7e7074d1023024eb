// The entity dispatcher: walks one entity list (a space or a block), resolves each entity's
// layer, colour, linetype and lineweight, decides whether it is visible, and hands it to the
// routine of its kind; expands block insertions (arrays included) by calling itself, never
// into a block whose expansion is already in progress. Kinds without a routine in this program
// are counted and skipped.
#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/dim_lookup.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/mtext.h"
#include "toolkit/display/image_frame.h"
#include "toolkit/display/plot_style.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_geom.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/display/regen_solid.h"
#include "toolkit/display/regen_stamp.h"
#include "toolkit/display/regen_stamp_gather.h"
#include "toolkit/display/shx.h"
#include "toolkit/display/text_box.h"
#include "toolkit/display/xclip.h"
#include "toolkit/display/xref.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint8_t kPaperEntity = TK_REGEN_PAPER_ENTITY;

TkEntityHeader& H() { return *tk_display_callbacks->scratch_header; }
TkEntityData& D() { return *tk_display_callbacks->scratch_data; }

template <typename T>
T get(size_t at) {
  return tk_data_get<T>(&D(), at);
}

void point3(size_t at, double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = get<double>(at + 8 * i);
}

bool same(const TkHandle& a, const TkHandle& b) { return tk_handle_compare(&a, &b) == 0; }

// Of count columns (or rows) spacing apart, how many have an offset that is a number: the
// first always (its offset is 0), then those up to where the multiples overflow.
int32_t offsets_placed(int32_t count, double spacing) {
  if (!std::isfinite(spacing)) return count > 0 ? 1 : 0;
  int32_t n = count > 0 ? 1 : 0;
  while (n < count && std::isfinite(n * spacing)) ++n;
  return n;
}

bool matrix_finite(const double m[16]) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

// Reads the next entity. Inside a block, an entity on layer "0" (other than an attribute, which
// follows its own insertion) is drawn on the layer of the insertion that shows the block, so it
// takes that layer's colour, linetype and on, off and frozen state.
int16_t emit_next(TkList* list) { return tk_emit_next_entity(tk_regen.drawing, list, 1); }

void count_kind(std::vector<uint32_t>& counts, uint16_t kind) {
  if (counts.size() <= kind) counts.resize(size_t(kind) + 1);
  ++counts[kind];
}

void count_skip(uint16_t kind) {
  tk_regen.skipped[kind < TK_REGEN_SKIP_SLOTS - 1 ? kind : TK_REGEN_SKIP_SLOTS - 1]++;
  count_kind(tk_regen.kind_passed, kind);
}

// Per-level working storage: the per-viewport transforms and the records an entity resolves.
struct Level {
  double (*vpm)[16] = nullptr;
  TkLayerRecord* layer = nullptr;
  TkLinetypeRecord* linetype = nullptr;
  // Which records the two hold: the next entity on the same layer, or with the same linetype,
  // takes them as they are instead of a copy of a kilobyte or more each.
  bool holds_layer = false;
  TkHandle layer_held{};
  const TkDrawing* linetype_drawing = nullptr;
  TkHandle linetype_held{};
  double transform[16];
  bool ok() const { return vpm && layer && linetype; }
  ~Level() {
    mem_free(vpm);
    mem_free(layer);
    mem_free(linetype);
  }
};

void build_matrices(const double transform[16], double (*vpm)[16]) {
  TkRegenContext& r = tk_regen;
  TkDisplayState* s = r.state;
  double z[3] = {transform[8], transform[9], transform[10]};
  double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  if (zl > 0)
    for (double& c : z) c /= zl;
  double largest = 1e-300;
  r.edge_on_mask = 0;
  for (int v = 0; v < r.viewport_count; ++v) {
    const double* d = s->viewports[v].direction;
    double c[3] = {z[1] * d[2] - z[2] * d[1], z[2] * d[0] - z[0] * d[2], z[0] * d[1] - z[1] * d[0]};
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] < 2e-12) r.edge_on_mask |= uint64_t(1) << v;
    tk_matrix_multiply(transform, s->viewports[v].matrix, vpm[v]);
    r.vp_scale[v] = tk_matrix_scale(vpm[v]);
    if (r.vp_scale[v] > largest) largest = r.vp_scale[v];
  }
  r.thin_width = 3.0 / largest;
  r.arc_resolution_scale = r.curve_factor * vec_unit_size * largest * 0.2;
}

// TEXT, ATTDEF and ATTRIB as read from their record: the string (null when the record is
// damaged), its parameters, insertion and alignment points and style. An ATTDEF shows its tag,
// or with `definition_value` its default value.
struct TextRecord {
  const char* text;
  TkTextParams p;
  double ins[3], align[3];
  TkHandle style;
};

TextRecord read_text(const TkEntityData& d, uint16_t kind, bool definition_value) {
  TextRecord t{};
  size_t attrs = kind == TK_TEXT ? TK_TEXT_ATTRS : TK_ATTDEF_ATTRS;
  size_t align_at = kind == TK_TEXT ? 64 : 72;
  const char* text = kind == TK_TEXT       ? tk_data_text(&d, TK_TEXT_STRING)
                     : definition_value ? tk_data_text(&d, TK_ATTDEF_THIRD)
                                        : tk_data_text(&d, TK_ATTDEF_SECOND);
  // The record's strings end within it; a damaged one is cut at the record's end.
  size_t room = TK_ENTITY_DATA_SIZE - size_t(text - tk_data_text(&d, 0));
  if (strnlen(text, room) == room) return t;
  t.text = text;
  auto at = [&](size_t offset) { return tk_data_get<double>(&d, offset); };
  t.p.height = at(attrs);
  t.p.rotation = at(attrs + 8);
  t.p.width_factor = at(attrs + 16);
  t.p.oblique = at(attrs + 24);
  t.p.generation = tk_data_get<uint8_t>(&d, attrs + 32);
  t.p.halign = tk_data_get<uint8_t>(&d, attrs + 33);
  t.p.valign = tk_data_get<uint8_t>(&d, attrs + 34);
  t.style = tk_data_get<TkHandle>(&d, attrs + 56);
  for (int i = 0; i < 3; ++i) t.ins[i] = at(8 * size_t(i));
  t.align[0] = at(align_at);
  t.align[1] = at(align_at + 8);
  t.align[2] = t.ins[2];
  return t;
}

// The text's style, or Standard, or the default style.
bool read_style(TkDrawing* drawing, const TkHandle& handle, TkTextStyleRecord* out);

void text_style(TkDrawing* drawing, TkHandle handle, TkTextStyleRecord* style) {
  bool have = read_style(drawing, handle, style);
  if (!have) {
    TkHandle standard{};
    have = tk_style_find(drawing, "Standard", &standard) && tk_style_get(drawing, &standard, style);
  }
  if (!have) tk_init_style_record(style);
}

// Moves the insertion point (and for fitted and aligned texts turns and scales the text) as
// the alignment asks.
void align_text(TkDrawing* drawing, const char* text, const TkTextStyleRecord* style,
                TkTextParams& p, double ins[3], const double align[3]) {
  if (!p.halign && !p.valign) return;
  double box[4], descent = 0;
  TkTextParams unit = p;
  unit.height = 1.0;
  unit.rotation = 0;
  uint8_t column = 0;
  if (regen_text_extents(drawing, text, &unit, style, box, &descent, 1, &column) &&
      box[2] >= box[0]) {
    double h = p.height, w = (box[2] - box[0]) * h;
    double dx = 0, dy = 0;
    // Mirrored text keeps each end of the text at its own alignment point: a backwards
    // text runs from its insertion point towards -x, an upside-down one hangs below it.
    bool backwards = p.generation & 2, upside = p.generation & 4;
    if (column && (p.halign == 3 || p.halign == 5)) {
      tk_text_fit_column(box, ins, align, &p, ins);
    } else if (p.halign == 3 || p.halign == 5) {
      double len = std::hypot(align[0] - ins[0], align[1] - ins[1]);
      p.rotation = std::atan2(align[1] - ins[1], align[0] - ins[0]);
      if (w > 0 && p.halign == 5) p.width_factor *= len / w;
      if (w > 0 && p.halign == 3) {
        p.height *= len / w;
      }
      if (backwards) std::memcpy(ins, align, 3 * sizeof(double));
    } else {
      if (p.halign == 1 || p.halign == 4) dx = -w / 2;
      if (p.halign == 2) dx = -w;
      if (p.halign == 4) dy = -h / 2;
      if (p.valign == 1) dy = -descent * h;
      if (p.valign == 2) dy = -h / 2;
      if (p.valign == 3) dy = -h;
      if (backwards) dx = -dx;
      if (upside) dy = -dy;
      double c = std::cos(p.rotation), s = std::sin(p.rotation);
      ins[0] = align[0] + dx * c - dy * s;
      ins[1] = align[1] + dx * s + dy * c;
    }
  }
}

// A pixel of the device in the units of the viewport's transform (the insertions' measure).
double summary_pixel_units() {
  if (!tk_fast_roads.subpixel_cull) return 0;
  return regen_summary_pixel / (vec_unit_size > 0 ? vec_unit_size : 1.0);
}

// Whether a text of this record is surely smaller than a pixel at the view, whatever its font
// draws, from its height, width factor, slant and number of bytes alone: fitted and aligned
// texts, whose size follows their two points, are not.
bool text_under_a_pixel(const TextRecord& t, const double* transform) {
  const TkTextParams& p = t.p;
  if (p.halign == 3 || p.halign == 5) return false;
  // The most the entity's system and the view stretch a length: no more than the root of the
  // sum of the squares of their linear part, whatever its direction.
  TkRegenContext& r = tk_regen;
  double largest = 0;
  for (int v = 0; v < std::max<int>(r.viewport_count, 1); ++v) {
    double m[16], sum = 0;
    tk_matrix_multiply(transform, r.state->viewports[v].matrix, m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum += m[4 * i + j] * m[4 * i + j];
    if (!std::isfinite(sum)) return false;
    largest = std::fmax(largest, std::sqrt(sum));
  }
  const double slant = std::fabs(std::tan(std::fmod(p.oblique, kTwoPi)));
  const double n = double(std::strlen(t.text));
  // Every character, of any font, stays within three heights (widened by the width factor and
  // the slant) of the pen, and the alignment moves the text by no more than its own extent.
  const double reach = (n + 1) * 3 * std::fabs(p.height) *
                       std::fmax(1.0, std::fabs(p.width_factor)) * (1 + slant);
  return std::isfinite(reach) && std::isfinite(largest) && 2 * reach * largest < summary_pixel_units();
}

// A dot at the point of the entity's own system, as a text too small to show anything else.
void text_dot(TkDrawing* drawing, const double at[3], const double* transform) {
  TkRegenContext& r = tk_regen;
  const int count = r.viewport_count ? r.viewport_count : 1;
  std::vector<double> m(16 * size_t(count));
  for (int v = 0; v < count; ++v)
    tk_matrix_multiply(transform, r.state->viewports[v].matrix, &m[16 * size_t(v)]);
  TkEntityHeader& h = H();
  const uint16_t kind = h.kind;
  h.kind = TK_CIRCLE;
  double p[3] = {at[0], at[1], at[2]}, q[3] = {at[0], at[1], at[2]};
  regen_line(drawing, p, q, transform, reinterpret_cast<TkConstViewMatrices>(m.data()), nullptr,
             drawing, nullptr, ++r.run_counter, 0);
  h.kind = kind;
}

void draw_text(TkDrawing* drawing, uint16_t kind, const double* transform,
               bool definition_value = false) {
  TextRecord t = read_text(D(), kind, definition_value);
  if (!t.text) return;
  // A text under a pixel at the view is a dot where it stands: its font is not read.
  if (!text_is_blank(t.text) && text_under_a_pixel(t, transform)) {
    text_dot(drawing, (t.p.halign || t.p.valign) ? t.align : t.ins, transform);
    return;
  }
  // One record for every text: a sheet of texts asked the heap for one and gave it back for
  // each of them. (The toolkit is not re-entrant, and nothing that draws a text draws another
  // inside it.)
  static TkTextStyleRecord kept;
  TkTextStyleRecord* style = &kept;
  text_style(drawing, t.style, style);
  align_text(drawing, t.text, style, t.p, t.ins, t.align);
  double min_height = tk_regen.thin_width / 3;
  regen_text_entity(drawing, t.ins, t.text, style, &t.p, transform, min_height);
}

// The layers and the linetype read last, per drawing walked. Entities of a drawing come on a
// handful of layers taken by turns: the layers are kept by a slot of their handle, so that each
// is looked up in the table once a pass.
constexpr int kLayerSlots = 64;
struct Cache {
  TkDrawing* drawing = nullptr;
  bool has_layer[kLayerSlots] = {};
  TkHandle layer_handle[kLayerSlots] = {};
  bool has_ltype = false;
  TkHandle ltype_handle{};
  // The text style read last: a sheet of texts is written in one or two styles.
  bool has_style = false;
  TkHandle style_handle{};
};
Cache g_cache;
TkLayerRecord g_cached_layer[kLayerSlots];
TkLinetypeRecord g_cached_ltype;
TkTextStyleRecord g_cached_style;


bool read_layer(TkDrawing* drawing, const TkHandle& handle, TkLayerRecord* out) {
  if (g_cache.drawing != drawing) g_cache = Cache{drawing};
  unsigned slot = 0;
  for (uint8_t b : handle.bytes) slot = slot * 31 + b;
  slot %= kLayerSlots;
  if (!g_cache.has_layer[slot] || !same(g_cache.layer_handle[slot], handle)) {
    // A failed read may have written part of the record: the slot no longer holds a layer.
    if (!tk_layer_get(drawing, &handle, &g_cached_layer[slot]))
      return g_cache.has_layer[slot] = false;
    g_cache.has_layer[slot] = true;
    g_cache.layer_handle[slot] = handle;
  }
  std::memcpy(out, &g_cached_layer[slot], sizeof *out);
  return true;
}

// A record of a table read through the one kept of it (has, handle, kept) for the drawing of
// g_cache, read again when another is asked for; a failed read keeps none.
template <typename Record>
bool read_kept(TkDrawing* drawing, const TkHandle& handle, bool& has, TkHandle& kept_handle,
               Record& kept, int16_t (*get)(TkDrawing*, const TkHandle*, Record*), Record* out) {
  if (!has || !same(kept_handle, handle)) {
    if (!get(drawing, &handle, &kept)) return has = false;
    has = true;
    kept_handle = handle;
  }
  std::memcpy(out, &kept, sizeof *out);
  return true;
}

bool read_ltype(TkDrawing* drawing, const TkHandle& handle, TkLinetypeRecord* out) {
  if (g_cache.drawing != drawing) g_cache = Cache{drawing};
  return read_kept(drawing, handle, g_cache.has_ltype, g_cache.ltype_handle, g_cached_ltype,
                   &tk_ltype_get, out);
}

bool read_style(TkDrawing* drawing, const TkHandle& handle, TkTextStyleRecord* out) {
  if (g_cache.drawing != drawing) g_cache = Cache{drawing};
  return read_kept(drawing, handle, g_cache.has_style, g_cache.style_handle, g_cached_style,
                   &tk_style_get, out);
}

void draw_points(TkDrawing* drawing, const double (*pts)[3], int n, bool closed,
                 const double* base, TkConstViewMatrices m, const TkLinetypeRecord* lt,
                 bool one_run) {
  int32_t run = ++tk_regen.run_counter;
  for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    double a[3], b[3];
    std::memcpy(a, pts[i], sizeof a);
    std::memcpy(b, pts[(i + 1) % n], sizeof b);
    if (!one_run) run = ++tk_regen.run_counter;
    regen_line(drawing, a, b, base, m, lt, drawing, nullptr, run, 0.0);
  }
}

void draw_point(TkDrawing* drawing, const TkLayerRecord& layer, const double* transform,
                TkConstViewMatrices m) {
  const TkHeader* hdr = drawing->header;
  int16_t mode = hdr ? hdr->pdmode : 0;
  if (mode == 1) return;
  double p[3];
  point3(0, p);
  // An extruded point's figure lies in the plane of its extrusion: drawn about the origin of a
  // system moved to the point.
  const TkEntityHeader& eh = H();
  std::vector<double> moved;
  if (eh.flags & TK_ENTITY_EXTRUDED) {
    TkRegenContext& r = tk_regen;
    int count = r.viewport_count ? r.viewport_count : 1;
    double n[3] = {eh.extrusion[0], eh.extrusion[1], eh.extrusion[2]};
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l > 0 && std::isfinite(l)) {
      for (double& c : n) c /= l;
      double place[16];
      tk_matrix_from_extrusion(n, place);
      place[12] = p[0];
      place[13] = p[1];
      place[14] = p[2];
      tk_matrix_multiply(place, transform, place);
      moved.resize(size_t(16) * size_t(count));
      for (int v = 0; v < count; ++v)
        tk_matrix_multiply(place, r.state->viewports[v].matrix, &moved[size_t(16) * size_t(v)]);
      m = reinterpret_cast<TkConstViewMatrices>(moved.data());
      p[0] = p[1] = p[2] = 0;
    }
  }
  // The figure turns with the point's angle (the X axis of the system it was made in).
  const double angle = kTwoPi - get<double>(24);
  const double ca = std::isfinite(angle) ? std::cos(angle) : 1.0;
  const double sa = std::isfinite(angle) ? std::sin(angle) : 0.0;
  bool defpoints = tk_name_compare(layer.name, "DEFPOINTS") == 0;
  if (!(mode & 1) || defpoints) {
    double a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
    regen_line(drawing, a, b, transform, m, nullptr, drawing, nullptr, ++tk_regen.run_counter, 0);
  }
  if (defpoints) return;
  double size = hdr ? hdr->pdsize : 0.0;
  const bool relative = size < 0;
  if (size < 0) {
    TkDisplayState* s = tk_regen.state;
    if (!s->paper_space)
      size = -size * 0.005 * s->view.height;
    else if (s->viewport_count == 2)
      size = -size * 0.005 * s->viewports[1].view_height;
    else
      size = 0;
  }
  if (size == 0) return;
  // A mark sized by the view is left out of the extents, which are what the view is found
  // from: its point alone stands for it there (drawn already when the point shows a dot).
  struct SegmentUse {
    uint8_t saved = tk_regen.segment_use;
    ~SegmentUse() { tk_regen.segment_use = saved; }
  } restore;
  if (relative) {
    if (mode & 1) {
      double a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
      tk_regen.segment_use = TK_SEGMENT_EXTENTS_ONLY;
      regen_line(drawing, a, b, transform, m, nullptr, drawing, nullptr, ++tk_regen.run_counter, 0);
    }
    tk_regen.segment_use = TK_SEGMENT_OUTPUT_ONLY;
  }
  double h = size / 2, x = p[0], y = p[1], z = p[2];
  auto stroke = [&](double x0, double y0, double x1, double y1) {
    double a[3] = {x + ca * (x0 - x) - sa * (y0 - y), y + ca * (y0 - y) + sa * (x0 - x), z};
    double b[3] = {x + ca * (x1 - x) - sa * (y1 - y), y + ca * (y1 - y) + sa * (x1 - x), z};
    regen_line(drawing, a, b, transform, m, nullptr, drawing, nullptr, ++tk_regen.run_counter, 0);
  };
  switch (mode & 7) {
    case 2:
      stroke(x, y - size, x, y + size);
      stroke(x - size, y, x + size, y);
      break;
    case 3: {
      double d = size * 0.7071067811865476;
      stroke(x - d, y - d, x + d, y + d);
      stroke(x - d, y + d, x + d, y - d);
      break;
    }
    case 4:
      stroke(x, y, x, y + h);
      break;
    default:
      break;
  }
  if (mode & 32) {
    double c[3] = {x, y, z};
    regen_arc(drawing, c, 0, kTwoPi, h, transform, m, 1, nullptr, drawing, nullptr, nullptr);
  }
  if (mode & 64) {
    stroke(x - h, y + h, x + h, y + h);
    stroke(x + h, y - h, x + h, y + h);
    stroke(x + h, y - h, x - h, y - h);
    stroke(x - h, y - h, x - h, y + h);
  }
}

// The vertices of a light polyline, read from its record's blob as the polyline is drawn: a
// point, then its bulge and its two widths where the flags say the record holds them. A vertex
// the blob ends before is the end (a short record draws what it holds).
class LwVertices : public TkPlineSource {
 public:
  LwVertices(TkBlob* reader, uint32_t count, uint16_t flags, double width, double elevation)
      : m_reader(reader), m_count(count), m_flags(flags), m_width(width),
        m_elevation(elevation) {}
  void restart() override {
    blob_rewind(m_reader);
    m_read = 0;
  }
  bool next(TkPlineVertex* out) override {
    if (m_read >= m_count) return false;
    double xy[2], bulge = 0, w[2] = {m_width, m_width};
    if (!blob_read(m_reader, xy, sizeof xy)) return false;
    if ((m_flags & TK_LWPL_BULGES) && !blob_read(m_reader, &bulge, sizeof bulge)) return false;
    if ((m_flags & TK_LWPL_WIDTHS) && !blob_read(m_reader, w, sizeof w)) return false;
    if (m_flags & TK_LWPL_CONSTANT_WIDTH) w[0] = w[1] = m_width;
    TkPlineVertex v{};
    v.point[0] = xy[0];
    v.point[1] = xy[1];
    v.point[2] = m_elevation;
    v.bulge = std::fabs(bulge) < 5e-05 || !std::isfinite(bulge) ? 0 : bulge;
    v.start_width = w[0];
    v.end_width = w[1];
    *out = v;
    ++m_read;
    return true;
  }
  uint64_t count() const override { return m_count; }

 private:
  TkBlob* m_reader;  // the caller's open read of the record's blob
  uint32_t m_count;
  uint16_t m_flags;
  double m_width, m_elevation;
  uint32_t m_read = 0;
};

// Records of a POLYLINE's sequence read between two units of the pass's pace (regen_prepare_work):
// a record costs about what a light polyline's vertex does, and a polyline of millions of them
// must reach the pass's look at the queue long before the first of its pieces is drawn.
constexpr uint32_t kRecordsPerUnit = 16;

// The part of an old-style polyline's share its read of the vertex records stands for: about
// what the read costs beside the drawing of what was read.
constexpr double kSequenceRead = 0.5;

// What read_vertices keeps of a POLYLINE's sequence: its vertices, the control points of its
// spline's frame (flat and thin, as the frame is drawn), and a polyface's faces with their
// colours.
struct SequenceRead {
  TkPlineVertices vertices;
  std::vector<TkPlineVertex> frame;
  std::vector<int16_t> faces, face_colours;
  // A plain polyline's vertices are only counted: it is drawn from its records (StoredVertices),
  // which the drawing holds anyway. Kept, the vertices of a polyline of millions were a second
  // copy of them beside the records (120 MB for 5,000,000) at the pass's peak.
  bool count_only = false;
  size_t counted = 0;
};

// Where a vertex record of a POLYLINE's sequence goes, by its flags: a polyface's face, a
// control point of a spline's frame, or a vertex the polyline is drawn through.
enum class VertexUse { Face, Frame, Drawn };
VertexUse vertex_use(uint16_t flags) {
  if ((flags & 128) && !(flags & 64)) return VertexUse::Face;
  return flags & 16 ? VertexUse::Frame : VertexUse::Drawn;
}

// A value of a record's data bytes, of which `size` are kept: the bytes past them read as zero,
// as an unpacked record's do.
template <typename T>
T data_at(const uint8_t* bytes, size_t size, size_t offset) {
  T value{};
  if (offset + sizeof value <= size)
    std::memcpy(&value, bytes + offset, sizeof value);
  else if (offset < size)
    std::memcpy(&value, bytes + offset, size - offset);
  return value;
}

// A vertex the polyline is drawn through, from its record's data bytes: a width of 0 takes the
// polyline's default, and a bulge too small to bend the piece is none. Its flags are left 0.
TkPlineVertex drawn_vertex(const uint8_t* bytes, size_t size, double default_start,
                           double default_end) {
  TkPlineVertex v{};
  for (int i = 0; i < 3; ++i) v.point[i] = data_at<double>(bytes, size, 8 * size_t(i));
  const double sw = data_at<double>(bytes, size, 32), ew = data_at<double>(bytes, size, 40);
  v.start_width = sw != 0 ? sw : default_start;
  v.end_width = ew != 0 ? ew : default_end;
  v.bulge = data_at<double>(bytes, size, 56);
  if (std::fabs(v.bulge) < 5e-05 || !std::isfinite(v.bulge)) v.bulge = 0;
  return v;
}

// The vertices of a plain old-style polyline read from its records as the polyline is drawn,
// from the record after the POLYLINE: the same vertices, in the same order, as read_vertices
// would have kept (its count of them bounds the walk, so a record the read stopped at is never
// reached).
class StoredVertices : public TkPlineSource {
 public:
  StoredVertices(TkList* list, TkLink* first, size_t count, double default_start,
                 double default_end)
      : m_list(list), m_first(first), m_count(count), m_default_start(default_start),
        m_default_end(default_end) {}
  void restart() override {
    m_at = m_first;
    m_given = 0;
  }
  bool next(TkPlineVertex* out) override {
    while (m_given < m_count && m_at && m_at->owner == m_list) {
      uint16_t kind = 0;
      size_t size = 0;
      const uint8_t* bytes = tk_stored_entity_data(m_at, &kind, &size);
      if (!bytes) return false;
      m_at = m_at->next;
      if (kind == TK_SEQEND) return false;
      if (kind != TK_VERTEX ||
          vertex_use(data_at<uint16_t>(bytes, size, TK_VERTEX_FLAGS)) != VertexUse::Drawn)
        continue;
      *out = drawn_vertex(bytes, size, m_default_start, m_default_end);
      ++m_given;
      return true;
    }
    return false;
  }
  uint64_t count() const override { return m_count; }

 private:
  TkList* m_list;
  TkLink* m_first;
  size_t m_count;
  double m_default_start, m_default_end;
  TkLink* m_at = nullptr;
  size_t m_given = 0;
};

// Reads the records that follow a POLYLINE up to its SEQEND into `into`, or only reads past
// them where it is null; false where the list ended first or the pass was stopped. Each record
// read is one of the records within the POLYLINE (records_within) and a step of the stage under
// way.
// Each face's colour is BYLAYER as its layer's, BYBLOCK as the block's (block_colour), -1 where
// the layer is not found.
bool read_vertices(TkList* list, SequenceRead* into, double default_start = 0,
                   double default_end = 0, int16_t block_colour = -1) {
  TkRegenContext& r = tk_regen;
  uint32_t read = 0;
  while (emit_next(list)) {
    ++r.records_within;
    if (++read == kRecordsPerUnit) {
      read = 0;
      regen_progress_advance(kRecordsPerUnit);
      regen_prepare_work(r.drawing, 1);
      if (!regen_continue) return false;
    }
    uint16_t kind = H().kind;
    if (kind == TK_SEQEND) return true;
    if (kind != TK_VERTEX || !into) continue;
    const VertexUse use = vertex_use(get<uint16_t>(TK_VERTEX_FLAGS));
    if (use == VertexUse::Drawn && into->count_only) {
      ++into->counted;
      continue;
    }
    if (use == VertexUse::Face) {
      for (size_t at : {size_t(74), size_t(82), size_t(90), size_t(98)})
        into->faces.push_back(get<int16_t>(at));
      int16_t c = H().colour;
      if (c == 0) c = block_colour;
      if (c == 256) {
        TkLayerRecord layer;
        c = tk_layer_get(tk_regen.drawing, &H().layer, &layer) ? layer.color : -1;
        if (c < 0) c = -1;  // a layer that is off shows its face in the entity's colour
      }
      into->face_colours.push_back(c);
      continue;
    }
    if (use == VertexUse::Frame) {
      // The frame is drawn thin and straight through its points.
      TkPlineVertex v{};
      point3(0, v.point);
      v.flags = get<uint16_t>(TK_VERTEX_FLAGS);
      into->frame.push_back(v);
      continue;
    }
    into->vertices.push_back(
        drawn_vertex(D().bytes, sizeof D().bytes, default_start, default_end));
  }
  return false;
}


// ---- what a block covers --------------------------------------------------------------------

// What a block draws, as the cull of insertions under a pixel needs it, in the coordinates its
// insertions place (its base point at the origin), worked out from its entities' records
// without drawing them: the box its shown entities lie in, the colour the last of them leaves
// on the device, and the lineweights they draw with. Entities hidden by their layer (off,
// frozen, frozen in the viewport) or by their own flag count for nothing. Entities on layer "0"
// take the inserting layer, whose state is known only at the insertion: they are kept apart.
// A block holding a kind whose strokes its record does not bound (dimensions, proxies, images,
// an external reference) has no measure, and its insertions are always expanded.
//
// Measures are kept per drawing from pass to pass, and forgotten when the drawing's layers (or
// the header settings that decide what shows) change, or when the block's list does.

// A colour or lineweight as the block knows it: its own value, the insertion's, or the
// inserting layer's.
enum : uint8_t { kByNone, kByValue, kByBlock, kByInsertLayer };
struct Pick {
  uint8_t by = kByNone;
  int16_t value = 0;
};
// The lineweights a part draws with: the heaviest given as a value, and whether any follows
// the insertion or its layer.
struct Weights {
  int16_t heaviest = INT16_MIN;
  bool by_block = false, by_insert_layer = false;
};
struct Part {
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  Weights weights;
};
struct BlockMeasure {
  uint8_t state = 0;  // 0 being worked out, 1 known, 2 none
  // The list as it was measured: a block that gained or lost entities is measured again.
  int32_t count = 0;
  uint32_t changes = 0;
  Part own;   // entities on layers of their own
  Part zero;  // entities on layer "0", shown while the inserting layer is on
  // The box of both parts, for the insertions whose layer shows layer "0"'s entities.
  double both[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  // The colour of the last entity shown: of those on their own layers, and of all.
  Pick last_own, last_all;
  // A text was bounded without its font: the box may be larger than what is drawn.
  bool approximate = false;
  // Some entity is hidden by its layer or its flag, or may be by the inserting layer's.
  bool hides = false;
};

// Measures of a drawing: by block list, viewport (whose frozen layers it leaves out) and kind
// of measure. A quick measure bounds a text by its height and length alone, never reading its
// font: enough to tell that an insertion is larger than a pixel, which most are; the exact one
// is taken only for insertions the quick one finds small.
struct MeasureKey {
  const TkList* list;
  int32_t viewport;
  bool exact;
  bool operator==(const MeasureKey& o) const {
    return list == o.list && viewport == o.viewport && exact == o.exact;
  }
};
struct MeasureKeyHash {
  size_t operator()(const MeasureKey& k) const {
    return std::hash<const void*>()(k.list) ^ (size_t(k.viewport) << 1) ^ size_t(k.exact);
  }
};
// Stamps (regen_stamp.h): what one cell of a block draws, by everything that decides it apart
// from the cell's place: the block, the viewport, the linear part of the cell's device
// matrix, and the colour, layer, linetype, lineweight and freezing the cell inherits.
struct StampKey {
  const TkList* list;
  int v;
  double linear[12];
  int16_t colour, lineweight, depth, xref_depth;
  TkHandle layer, linetype;
  uint64_t freeze_mask, edge_on_mask;
  double ltscale;
  uint8_t inside_paper;
  // How the device takes lines, which a stamp's lines hang on: 1 the lists' recorder takes them
  // (units finer than a pixel), 2 the device turns runs round (regen_runs_joined_at_start).
  uint8_t device;
  bool operator==(const StampKey& o) const {
    return list == o.list && v == o.v && std::memcmp(linear, o.linear, sizeof linear) == 0 &&
           colour == o.colour && lineweight == o.lineweight && depth == o.depth &&
           xref_depth == o.xref_depth && same(layer, o.layer) && same(linetype, o.linetype) &&
           freeze_mask == o.freeze_mask && edge_on_mask == o.edge_on_mask &&
           std::memcmp(&ltscale, &o.ltscale, sizeof ltscale) == 0 && inside_paper == o.inside_paper &&
           device == o.device;
  }
};
struct StampKeyHash {
  size_t operator()(const StampKey& k) const {
    uint64_t h = std::hash<const void*>()(k.list) ^ uint64_t(k.v) << 7;
    for (double d : k.linear) {
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
    return size_t(h ^ uint64_t(uint16_t(k.colour)) << 3 ^ h >> 31);
  }
};
// Stamps kept of a drawing at once; an insertion past them takes its own.
constexpr size_t kStampsKept = 256;
// Reaches of cells kept of a drawing at once; past them a cell's extents are its measure's box.
constexpr size_t kReachesKept = 4096;
// Walks of one cell for what it reaches in the extents under way, one inside another (see
// widen_by_cells in regen_entity).
int g_extents_walks = 0;
// The sides of the extents the walk under way is walked for, bit k for drawn[k] (least x, least y,
// greatest x, greatest y): an array inside it walks only the corner cells where those sides come
// furthest, so that a nest of arrays walks a cell or a few at each level, however deep.
uint8_t g_extents_sides = 0xF;
// Corner cells walked since the outermost walk began. Blocks that each hold several arrays walk a
// corner of each at every level, which grows as their count to the power of the nest's depth: past
// so many corners, the arrays take the reach of one cell (see find_reach).
uint64_t g_corner_walks = 0;
constexpr uint64_t kCornerWalksMost = 256;
// The sides walked for while it lives.
struct Sides {
  uint8_t saved = g_extents_sides;
  explicit Sides(uint8_t sides) { g_extents_sides = sides; }
  ~Sides() { g_extents_sides = saved; }
};
// Single insertions' stamps taken before their finds are weighed against them. Each one taken
// for an insertion whose key never comes again costs a walk of its cell and its placing besides
// the walk the exact road makes, and a drawing whose insertions find each other's stamps shows it
// within a few (finds go on being counted after, and bring the taking back).
constexpr uint64_t kSingleStampsTried = 16;
// An array of one colour and weight whose cells stand closer than a pixel both ways is placed
// cell by cell from its stamp, which draws the exact road's pixels; its area, filled from the
// first cell's middle to the last's, rounds a pixel short of or past the cells' own lines at its
// edges (squares a third of a pixel across, three to a pixel and a half, come out two pixels wide
// where the exact road draws three; arrays of 40 x 40 such squares nested 3 x 3 lost hundreds of
// pixels at every size). Only a caller that bounds a pass's work (a batch check, a fuzzer: see
// regen_work_limit) has such an array drawn as its area once placing it would take more than
// this share of the bound, so that a nest of them or a million cells still draws whole within it:
// there the exact road would end at the bound.
constexpr uint64_t kAreaShareOfBound = 8;
// Of the single insertions passed over, one in so many still takes its stamp at first, and one in
// kSingleStampEveryMost at last.
constexpr uint64_t kSingleStampEvery = 16;
constexpr uint64_t kSingleStampEveryMost = 4096;

// A block's single insertions whose measure found nothing to do but walk them on the exact road
// (each larger than a pixel, in the view, no stamp placed): a site plan of trees each at a turn of
// its own. Past kPlainRun of them in a row in one pass in one viewport, the block's single insertions
// are walked on the exact road unmeasured but for one in kPlainRun, whose measure starts the count
// again should it find otherwise (an insertion under a pixel or outside the view): the measure and
// the search for a stamp cost such a drawing more than the fast road saved it. An insertion walked
// unmeasured draws what the exact road draws; those the count walks before a measure finds
// otherwise cost what the exact road costs. Each pass counts afresh, so that a pass draws what
// the same pass drew before it.
constexpr uint32_t kPlainRun = 64;
struct PlainRun {
  uint32_t pass = 0;  // tk_regen.passes when it was counted
  int viewport = -1;  // the viewport it was counted in
  uint32_t run = 0, unmeasured = 0;
};
// Raised whenever kept measures are dropped: a run held across a walk is counted on only while
// its record stands.
uint64_t g_measures_dropped = 0;
// The run last looked up: the insertions of such a plan are of one block, one after another.
struct LastPlainRun {
  const TkDrawing* drawing = nullptr;
  const TkList* list = nullptr;
  uint64_t dropped = 0;
  PlainRun* run = nullptr;
} g_last_plain_run;

struct DrawingMeasures {
  uint32_t serial = 0;
  uint64_t signature = 0;
  std::unordered_map<MeasureKey, BlockMeasure, MeasureKeyHash> blocks;
  // Kept with the measures from pass to pass, and forgotten with them.
  std::unordered_map<StampKey, RegenStamp, StampKeyHash> stamps;
  // What a cell's lines reach on the device about the cell's place (lowest x and y, highest x
  // and y), for the extents of an array's cells not walked: found by walking one cell.
  std::unordered_map<StampKey, std::array<double, 4>, StampKeyHash> reaches;
  // Single insertions: stamps taken for one, stamps one found already taken, and insertions
  // drawn on the exact road instead of taking theirs (see where a stamp is taken).
  uint64_t single_taken = 0, single_found = 0, single_passed = 0;
  // Single insertions passed over before the next takes its stamp: doubled at each such take
  // while finds stay few.
  uint64_t single_every = kSingleStampEvery;
  // Single insertions of a block measured and then walked on the exact road all the same, one
  // after another in one viewport (see kPlainRun), by block.
  std::unordered_map<const TkList*, PlainRun> plain;
};

std::unordered_map<const TkDrawing*, DrawingMeasures> g_measures;
// The drawing whose layers were last compared with its measures' (after a forget, none).
const TkDrawing* g_measures_checked = nullptr;
// Drawings whose measures are kept at once: the drawing shown and the references it draws.
constexpr size_t kMeasuredDrawings = 16;
// Entities a block's measure walks at most; a block of more is always expanded.
constexpr int32_t kMeasureEntities = 65536;

// What the layers and settings that decide what a block shows are now.
uint64_t measure_signature(TkDrawing* drawing) {
  uint64_t sig = 1469598103934665603ull;
  auto mix = [&sig](uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) sig = (sig ^ (v & 0xFF)) * 1099511628211ull;
  };
  for (TkLink* l = list_first(&drawing->layers); l; l = l->next) {
    const auto* layer = static_cast<const TkLayerRecord*>(tk_link_data(l));
    uint64_t handle = 0;
    for (uint8_t b : layer->handle.bytes) handle = handle << 8 | b;
    mix(handle);
    mix(uint64_t(uint16_t(layer->color)) | uint64_t(layer->flags) << 16 |
        uint64_t(uint16_t(layer->lineweight)) << 32);
    mix(layer->viewport_frozen);
  }
  if (const TkHeader* h = drawing->header)
    mix(uint64_t(uint16_t(h->pdmode)) | uint64_t(uint16_t(h->attmode)) << 16 |
        uint64_t(uint16_t(h->fillmode)) << 32);
  if (const TkDisplayCallbacks* cb = tk_display_callbacks) {
    mix(uint64_t(uint32_t(cb->settings[1])) | uint64_t(uint16_t(cb->curve_resolution)) << 32 |
        uint64_t(uint16_t(cb->curve_resolution_primary)) << 48);
    // A stamp keeps the colours the device was told, through the application's map.
    for (size_t i = 0; i + 3 < TK_COLOUR_MAP_SIZE; i += 4)
      mix(uint64_t(uint16_t(cb->colour_map[i])) | uint64_t(uint16_t(cb->colour_map[i + 1])) << 16 |
          uint64_t(uint16_t(cb->colour_map[i + 2])) << 32 | uint64_t(uint16_t(cb->colour_map[i + 3])) << 48);
  }
  if (tk_regen.state) {
    uint64_t zero = 0;
    for (uint8_t b : tk_regen.state->default_layer.bytes) zero = zero << 8 | b;
    mix(zero);
  }
  return sig;
}

// The measures kept of the drawing, emptied when it is another drawing than the one they were
// taken of, or its layers have changed since.
DrawingMeasures& measures_of(TkDrawing* drawing) {
  auto found = g_measures.find(drawing);
  if (found == g_measures.end()) {
    if (g_measures.size() >= kMeasuredDrawings) {
      g_measures.clear();
      ++g_measures_dropped;
    }
    found = g_measures.emplace(drawing, DrawingMeasures{}).first;
    found->second.serial = drawing->serial;
    found->second.signature = measure_signature(drawing);
    g_measures_checked = drawing;
  }
  DrawingMeasures& m = found->second;
  if (m.serial != drawing->serial) {
    m = DrawingMeasures{};
    ++g_measures_dropped;
    m.serial = drawing->serial;
    g_measures_checked = nullptr;
  }
  if (g_measures_checked != drawing) {
    const uint64_t sig = measure_signature(drawing);
    if (sig != m.signature) {
      m.blocks.clear();
      m.stamps.clear();
    }
    m.signature = sig;
    g_measures_checked = drawing;
  }
  return m;
}

// The run of plain single insertions of blist found again, or counted anew in this pass and
// viewport (see plain_run_of); null where memory ran out, the pass then ended told.
[[gnu::noinline]] PlainRun* plain_run_found(TkDrawing* drawing, const TkList* blist, uint32_t pass, int v) {
  PlainRun* run = nullptr;
  LastPlainRun& last = g_last_plain_run;
  if (last.run && last.drawing == drawing && last.list == blist && last.dropped == g_measures_dropped) {
    run = last.run;
  } else {
    // Memory that runs out here ends the pass told, as it does anywhere in a walk; what is thrown
    // goes no further back through the walk, which would leave the insertions under way holding
    // what they allocated.
    try {
      run = &measures_of(drawing).plain[blist];
      last = LastPlainRun{drawing, blist, g_measures_dropped, run};
    } catch (const std::bad_alloc&) {
      regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
      return nullptr;
    }
  }
  if (run->pass != pass || run->viewport != v) {
    run->pass = pass;
    run->viewport = v;
    run->run = run->unmeasured = 0;
  }
  return run;
}

// The run of plain single insertions of blist counted in this pass and viewport, or null: where
// memory ran out, or where this insertion is one the run lets through unmeasured (*measure is then
// cleared). Only the look at the last run stands in the insertion's walk, which every insertion
// pays for.
inline PlainRun* plain_run_of(TkDrawing* drawing, const TkList* blist, uint32_t pass, int v, bool* measure) {
  const LastPlainRun& last = g_last_plain_run;
  PlainRun* run = last.run;
  if (!run || last.drawing != drawing || last.list != blist || last.dropped != g_measures_dropped ||
      run->pass != pass || run->viewport != v) {
    run = plain_run_found(drawing, blist, pass, v);
    if (!run) return nullptr;
  }
  if (run->run >= kPlainRun && ++run->unmeasured % kPlainRun != 0) {
    *measure = false;
    return nullptr;
  }
  return run;
}

bool box_finite(const double box[6]) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(box[i])) return false;
  return box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
}

// The matrix that places the cell (col, row) of an array insertion (row vectors: scale, turn,
// move), before the entity's own system.
void array_cell(const double ins[3], const double scale[3], double rotation, double col_space,
                double row_space, int32_t row, int32_t col, double cell[16]) {
  const double ox = col ? col * col_space : 0.0, oy = row ? row * row_space : 0.0;
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  double step[16];
  tk_matrix_identity(cell);
  cell[0] = scale[0];
  cell[5] = scale[1];
  cell[10] = scale[2];
  tk_matrix_identity(step);
  step[0] = step[5] = cr;
  step[1] = sr;
  step[4] = -sr;
  tk_matrix_multiply(cell, step, cell);
  cell[12] = ins[0] + ox * cr - oy * sr;
  cell[13] = ins[1] + ox * sr + oy * cr;
  cell[14] = ins[2];
}

// The box of `box` (6 values) through m into out (6 values): the box of its eight corners.
// Every insertion the fast roads draw is measured so, and walking the corners cost several times
// what the rest of an insertion's measure does. The least corner of a coordinate is the sum of
// each term's lesser product, added in the order a point's transform adds them: as rounding
// keeps the order of sums, that is the least corner's coordinate to the last bit (and the
// greatest likewise). A term that is no number (an infinity times zero) is left out by the
// corners' walk, which then takes the box.
void box_through(const double box[6], const double m[16], double out[6]) {
  bool numbers = true;
  for (int j = 0; j < 3 && numbers; ++j) {
    const double terms[3][2] = {{box[0] * m[j], box[3] * m[j]},
                                {box[1] * m[4 + j], box[4] * m[4 + j]},
                                {box[2] * m[8 + j], box[5] * m[8 + j]}};
    double lo = 0, hi = 0;
    for (int k = 0; k < 3; ++k) {
      const double a = terms[k][0], b = terms[k][1];
      numbers = numbers && a == a && b == b;
      const double less = a < b ? a : b, more = a < b ? b : a;
      lo = k ? lo + less : less;
      hi = k ? hi + more : more;
    }
    lo += m[12 + j];
    hi += m[12 + j];
    numbers = numbers && lo == lo && hi == hi;
    out[j] = lo < 1e300 ? lo : 1e300;
    out[j + 3] = hi > -1e300 ? hi : -1e300;
  }
  if (numbers) return;
  out[0] = out[1] = out[2] = 1e300;
  out[3] = out[4] = out[5] = -1e300;
  for (int k = 0; k < 8; ++k) {
    double p[4] = {box[k & 1 ? 3 : 0], box[k & 2 ? 4 : 1], box[k & 4 ? 5 : 2], 1};
    tk_matrix_transform_point4(p, m, p);
    regen_box_add(out, p[0], p[1], p[2]);
  }
}

struct Measuring;
const BlockMeasure* measure_block(Measuring& m, TkList* blist, int depth);

// Keeps the last error as it was across a measurement: a font the measure cannot read leaves
// the block unmeasured and says nothing, as drawing the text says nothing of it.
struct KeepLastError {
  TkError saved = tk_state ? tk_state->last_error : TkError{};
  ~KeepLastError() {
    if (tk_state) tk_state->last_error = saved;
  }
};

// Adds what a TEXT, ATTDEF or ATTRIB of a block draws to box: the box its font measures the
// string to, laid as the drawing lays it, joined with the bar a quick or tiny text is drawn as,
// widened by a fifth of the height for the strokes' curves; false when it cannot be had.
bool text_box(TkDrawing* drawing, const TkEntityData& d, uint16_t kind, double box[6]) {
  // Inside an inserted block a definition shows its default value, and only when constant.
  if (kind == TK_ATTDEF && !(tk_data_get<uint8_t>(&d, 24) & 2)) return true;
  TextRecord t = read_text(d, kind, kind == TK_ATTDEF);
  if (!t.text) return true;
  if (text_is_blank(t.text)) return true;
  // A text fitted between its points may be refitted by the application's hook as it is drawn.
  if (t.p.halign == 5) return false;
  KeepLastError keep;
  auto* style = static_cast<TkTextStyleRecord*>(mem_alloc(sizeof(TkTextStyleRecord)));
  if (!style) return false;
  text_style(drawing, t.style, style);
  align_text(drawing, t.text, style, t.p, t.ins, t.align);
  TkTextParams unit = t.p;
  unit.height = 1.0;
  unit.rotation = 0;
  double ub[4], descent = 0;
  const bool measured = regen_text_extents(drawing, t.text, &unit, style, ub, &descent, 1, nullptr) != 0;
  const bool vertical = (style->flags & 4) != 0;
  mem_free(style);
  if (!measured) return false;
  // The bar: along the string's length in bytes, or down it in a vertical style.
  const TkTextParams& p = t.p;
  const double wf = p.width_factor != 0 ? p.width_factor : 1.0;
  const double length = double(std::strlen(t.text)) * std::fabs(wf);
  double u[4] = {0, 0, 0, 0};
  if (ub[1] <= ub[3]) std::memcpy(u, ub, sizeof u);
  u[0] = std::fmin(u[0], (p.generation & 2) ? -length : 0.0);
  u[2] = std::fmax(u[2], (p.generation & 2) ? 0.0 : length);
  u[1] = std::fmin(u[1], (p.generation & 4) ? -1.0 : 0.0);
  u[3] = std::fmax(u[3], (p.generation & 4) ? 0.0 : 1.0);
  if (vertical) {
    u[0] = std::fmin(u[0], -length);
    u[1] = std::fmin(u[1], -length);
    u[2] = std::fmax(u[2], length);
    u[3] = std::fmax(u[3], length);
  }
  const double h = std::fabs(p.height), pad = 0.2;
  const double c = std::cos(p.rotation), s = std::sin(p.rotation);
  for (int k = 0; k < 4; ++k) {
    const double x = (k & 1 ? u[2] + pad : u[0] - pad) * h, y = (k & 2 ? u[3] + pad : u[1] - pad) * h;
    regen_box_add(box, t.ins[0] + x * c - y * s, t.ins[1] + x * s + y * c, t.ins[2]);
  }
  return true;
}

// Adds what an MTEXT of a block draws to box, for a paragraph of plain characters (line breaks
// its only codes) in the drawing's plane: its reference width or widest line across, its lines
// (as many as its characters when it wraps) down, placed by its attachment, widened by a height
// all round for the capitals above a top line and the descenders below a bottom one.
bool mtext_box(TkDrawing* drawing, const TkEntityData& d, double box[6]) {
  if (tk_data_blob(const_cast<TkEntityData*>(&d), TK_MTEXT_BLOB)) return false;
  const char* s = tk_data_text(&d, TK_MTEXT_STRING);
  const size_t room = TK_ENTITY_DATA_SIZE - TK_MTEXT_STRING;
  const size_t n = strnlen(s, room);
  if (n == room) return true;
  if (text_is_blank(s)) return true;
  double lines = 1;
  for (size_t i = 0; i < n; ++i) {
    // A caret code may break a line too.
    if (s[i] == '\n' || s[i] == '^') ++lines;
    if (s[i] != '\\') continue;
    if (i + 1 >= n || s[++i] != 'P') return false;
    ++lines;
  }
  if (tk_data_get<uint8_t>(&d, 65) == 3) return false;
  KeepLastError keep;
  TkMtextParams p{};
  for (int i = 0; i < 3; ++i) p.insertion[i] = tk_data_get<double>(&d, 8 * size_t(i));
  const double dir[2] = {tk_data_get<double>(&d, 24), tk_data_get<double>(&d, 32)};
  p.rotation = (dir[0] == 0 && dir[1] == 0) ? 0.0 : std::atan2(dir[1], dir[0]);
  p.height = tk_data_get<double>(&d, 48);
  p.ref_width = tk_data_get<double>(&d, 56);
  p.attachment = tk_data_get<uint8_t>(&d, 64);
  p.spacing_style = tk_data_get<int16_t>(&d, 88);
  p.spacing_factor = tk_data_get<double>(&d, 96);
  p.formatting = 1;
  TkHandle style_handle = tk_data_get<TkHandle>(&d, TK_MTEXT_STYLE);
  auto* style = static_cast<TkTextStyleRecord*>(mem_alloc(sizeof(TkTextStyleRecord)));
  if (!style) return false;
  if (!tk_style_get(drawing, &style_handle, style)) tk_init_style_record(style);
  double widest = 0, top = 0;
  const std::string text(s, n);
  const bool measured = mtext_measure(drawing, &p, text.c_str(), style, &widest, &top) != 0;
  mem_free(style);
  if (!measured) return false;
  if (p.ref_width > 0) lines = double(n) + 1;
  const double h = std::fmax(std::fabs(p.height), std::fabs(top));
  const double pitch = h * 5.0 / 3.0 * std::fmax(1.0, std::fabs(p.spacing_factor));
  const double across = std::fmax(std::fabs(widest), std::fabs(p.ref_width)), down = lines * pitch;
  double x0 = -across, x1 = across, y0 = -down, y1 = down;
  if (p.attachment >= 1 && p.attachment <= 9) {
    const int col = (p.attachment - 1) % 3, row = (p.attachment - 1) / 3;
    x0 = -col * across / 2;
    x1 = x0 + across;
    y1 = row * down / 2;
    y0 = y1 - down;
  }
  const double c = std::cos(p.rotation), sn = std::sin(p.rotation);
  for (int k = 0; k < 4; ++k) {
    const double x = k & 1 ? x1 + h : x0 - h, y = k & 2 ? y1 + h : y0 - h;
    regen_box_add(box, p.insertion[0] + x * c - y * sn, p.insertion[1] + x * sn + y * c, p.insertion[2]);
  }
  return std::isfinite(across + down + h);
}

// Adds to box a bound of what a TEXT, ATTDEF or ATTRIB draws from its height, width factor,
// slant and number of bytes alone, as a text under a pixel is told (text_under_a_pixel): every
// character stays within three heights of the pen. False for a text whose size follows its
// two points (aligned or fitted), which only its font can tell.
bool text_reach_box(const TkEntityData& d, uint16_t kind, double box[6], bool* measured) {
  if (kind == TK_ATTDEF && !(tk_data_get<uint8_t>(&d, 24) & 2)) return true;
  TextRecord t = read_text(d, kind, kind == TK_ATTDEF);
  if (!t.text || text_is_blank(t.text)) return true;
  const TkTextParams& p = t.p;
  if (p.halign == 3 || p.halign == 5) return false;
  *measured = false;
  const double slant = std::fabs(std::tan(std::fmod(p.oblique, kTwoPi)));
  const double reach = (double(std::strlen(t.text)) + 1) * 3 * std::fabs(p.height) *
                       std::fmax(1.0, std::fabs(p.width_factor)) * (1 + slant);
  const double* at = (p.halign || p.valign) ? t.align : t.ins;
  if (!std::isfinite(reach)) return false;
  regen_box_add(box, at[0], at[1], at[2], reach);
  regen_box_add(box, at[0], at[1], at[2] - reach);
  regen_box_add(box, at[0], at[1], at[2] + reach);
  return true;
}

// Adds what the entity (of a kind other than an insertion) covers to box; false when its kind
// or its data leave no box to be had. With exact false a text is bounded without its font, and
// measured is cleared.
bool entity_box(TkDrawing* drawing, const TkEntityHeader& h, const TkEntityData& d,
                double box[6], double* base, bool exact, bool* measured) {
  auto at = [&](size_t offset) { return tk_data_get<double>(&d, offset); };
  const bool extruded = (h.flags & TK_ENTITY_EXTRUDED) != 0;
  const uint16_t lw_class = drawing->class_numbers[TK_CLASS_LWPOLYLINE];
  // A thickness stands along z (an extruded one along its extrusion, not bounded here).
  if (h.thickness != 0.0 && (extruded || !std::isfinite(h.thickness))) return false;
  double own[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  bool ok = false;
  switch (h.kind) {
    case TK_BLOCK:
      for (int i = 0; i < 3; ++i) base[i] = at(8 * size_t(i));
      return true;
    case TK_TEXT:
    case TK_ATTDEF:
    case TK_ATTRIB:
      if (extruded) return false;
      ok = (!exact && text_reach_box(d, h.kind, own, measured)) || text_box(drawing, d, h.kind, own);
      break;
    case TK_MTEXT:
      if (extruded) return false;
      ok = mtext_box(drawing, d, own);
      break;
    case TK_LINE:
    case TK_3DLINE:
      regen_box_add(own, at(0), at(8), at(16));
      regen_box_add(own, at(24), at(32), at(40));
      ok = true;
      break;
    case TK_POINT: {
      const TkHeader* hdr = drawing->header;
      if (hdr && hdr->pdmode != 0 && hdr->pdmode != 1) return false;
      if (extruded) return false;
      regen_box_add(own, at(0), at(8), at(16));
      ok = true;
      break;
    }
    case TK_CIRCLE:
    case TK_ARC: {
      if (extruded) return false;
      regen_box_add(own, at(0), at(8), at(16), std::fabs(at(24)));
      ok = true;
      break;
    }
    case TK_ELLIPSE: {
      // Within the parallelogram of its two axes about its centre; the minor axis is the major
      // turned a quarter about the extrusion and scaled by the ratio.
      const double c[3] = {at(0), at(8), at(16)}, a[3] = {at(24), at(32), at(40)};
      const double ratio = std::fabs(at(48)), length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      double minor[3] = {-a[1] * ratio, a[0] * ratio, 0};
      if (extruded)
        for (double& m : minor) m = ratio * length;
      for (int i = 0; i < 3; ++i) {
        const double reach = std::fabs(a[i]) + std::fabs(minor[i]);
        own[i] = c[i] - reach;
        own[i + 3] = c[i] + reach;
      }
      ok = box_finite(own);
      break;
    }
    case TK_SPLINE: {
      if (extruded) return false;
      // The points it is stroked through (its resolution does not follow the view): tighter
      // than its control points, whose hull may stand well off the curve.
      double (*pts)[3] = nullptr;
      int32_t n = 0;
      if (!spline_tessellate(nullptr, &d, &pts, &n, regen_curve_resolution(&h))) return false;
      for (int32_t i = 0; i < n; ++i) regen_box_add(own, pts[i][0], pts[i][1], pts[i][2]);
      mem_free(pts);
      ok = n == 0 || box_finite(own);
      break;
    }
    case TK_SOLID:
    case TK_TRACE:
    case TK_3DFACE:
      if (extruded && h.kind != TK_3DFACE) return false;
      for (int i = 0; i < 4; ++i) regen_box_add(own, at(24 * size_t(i)), at(24 * size_t(i) + 8), at(24 * size_t(i) + 16));
      ok = true;
      break;
    default:
      break;
  }
  if (h.kind == drawing->class_numbers[TK_CLASS_HATCH] && h.kind != 0) {
    if (extruded) return false;
    // With FILLMODE off no hatch is drawn.
    if (!drawing->header || !drawing->header->fillmode) return true;
    ok = hatch_boundary_box(&d, own) != 0;
  } else if (lw_class && h.kind == lw_class) {
    const uint16_t flags = tk_data_get<uint16_t>(&d, TK_LWPOLYLINE_FLAGS);
    if (flags & (TK_LWPL_EXTRUDED | TK_LWPL_THICKNESS)) return false;
    const uint32_t n = tk_data_get<uint32_t>(&d, TK_LWPOLYLINE_COUNT);
    const double z = (flags & TK_LWPL_ELEVATION) ? at(TK_LWPOLYLINE_ELEVATION) : 0;
    double width = (flags & TK_LWPL_CONSTANT_WIDTH) ? std::fabs(at(TK_LWPOLYLINE_WIDTH)) : 0;
    TkBlob* blob = tk_data_blob(const_cast<TkEntityData*>(&d), TK_LWPOLYLINE_VERTICES);
    TkBlob* reader = blob ? blob_open_read(blob) : nullptr;
    if (!reader) return n == 0;
    std::vector<double> xy;
    std::vector<double> bulges;
    ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
      double p[2], bulge = 0, w[2] = {0, 0};
      ok = blob_read(reader, p, sizeof p) != 0;
      if (ok && (flags & TK_LWPL_BULGES)) ok = blob_read(reader, &bulge, sizeof bulge) != 0;
      if (ok && (flags & TK_LWPL_WIDTHS)) ok = blob_read(reader, w, sizeof w) != 0;
      width = std::fmax(width, std::fmax(std::fabs(w[0]), std::fabs(w[1])));
      xy.insert(xy.end(), {p[0], p[1]});
      bulges.push_back(std::isfinite(bulge) ? bulge : 0);
    }
    blob_close(reader);
    if (!ok) return false;
    const size_t count = bulges.size();
    for (size_t i = 0; i < count; ++i) {
      double pad = width / 2;
      const double b = std::fabs(bulges[i]);
      if (b >= 5e-05) {
        const size_t j = (i + 1) % count;
        const double chord = std::hypot(xy[2 * j] - xy[2 * i], xy[2 * j + 1] - xy[2 * i + 1]);
        // An arc of bulge up to 1 stands at most its height off its chord; a larger one within
        // the diameter of its circle.
        pad += b <= 1 ? b * chord / 2 : chord * (1 + b * b) / (2 * b);
      }
      regen_box_add(own, xy[2 * i], xy[2 * i + 1], z, pad);
    }
  }
  if (!ok) return false;
  if (own[0] > own[3]) return true;
  if (h.thickness != 0.0) {
    own[2] = std::fmin(own[2], own[2] + h.thickness);
    own[5] = std::fmax(own[5], own[5] + h.thickness);
  }
  regen_box_add(box, own[0], own[1], own[2]);
  regen_box_add(box, own[3], own[4], own[5]);
  return true;
}

// The state of a layer as the measure sees it in one viewport.
struct LayerLook {
  bool frozen;  // frozen, or frozen in the viewport
  bool off;
  int16_t colour, lineweight;
};

struct Measuring {
  TkDrawing* drawing;
  DrawingMeasures* memo;
  int32_t viewport;
  bool exact;
  TkLayerRecord* layer;  // scratch
};

LayerLook look_of(Measuring& m, const TkHandle& handle) {
  if (!read_layer(m.drawing, handle, m.layer)) {
    // An entity on a layer the drawing does not hold draws on the defaults of layer "0".
    tk_init_layer_record(m.drawing, m.layer);
    m.layer->color = 7;
  }
  LayerLook look;
  look.frozen = (m.layer->flags & TK_LAYER_FROZEN) != 0 ||
                (m.viewport < 64 && ((m.layer->viewport_frozen >> m.viewport) & 1));
  look.off = m.layer->color < 0;
  look.colour = m.layer->color;
  look.lineweight = m.layer->lineweight;
  return look;
}

int16_t default_lineweight() {
  return tk_display_callbacks ? int16_t(tk_display_callbacks->settings[1]) : 25;
}

// The colour of an entity: its own, by block, or by layer (the inserting one's for layer "0").
Pick colour_pick(int16_t colour, bool on_zero, const LayerLook& layer) {
  if (colour == 0) return {kByBlock, 0};
  if (colour == 256) return on_zero ? Pick{kByInsertLayer, 0} : Pick{kByValue, layer.colour};
  return {kByValue, colour};
}

void add_weight(Weights& w, int16_t lineweight, bool on_zero, const LayerLook& layer) {
  if (lineweight == -2) {
    w.by_block = true;
    return;
  }
  if (lineweight == -1) {
    if (on_zero) {
      w.by_insert_layer = true;
      return;
    }
    lineweight = layer.lineweight;
  }
  if (lineweight == -3) lineweight = default_lineweight();
  w.heaviest = std::max(w.heaviest, lineweight);
}

// An insertion in the block being measured, through which its block's parts are seen: what
// "by block" and "the inserting layer" of the inner block become.
struct Through {
  bool on_zero;
  LayerLook layer;
  Pick colour;
  int16_t lineweight;
  Pick map(Pick p) const {
    if (p.by == kByBlock) return colour;
    if (p.by == kByInsertLayer) return on_zero ? p : Pick{kByValue, layer.colour};
    return p;
  }
  void map(const Weights& from, Weights& to) const {
    to.heaviest = std::max(to.heaviest, from.heaviest);
    if (from.by_block) add_weight(to, lineweight, on_zero, layer);
    if (from.by_insert_layer) add_weight(to, int16_t(-1), on_zero, layer);
  }
};

// Adds the box of the inner block's cells (the corner cells of an array hold the others) to
// box; false when one stands at no place.
bool place_cells(const TkEntityData& d, const double inner[6], double box[6]) {
  if (inner[0] > inner[3]) return true;
  auto at = [&](size_t offset) { return tk_data_get<double>(&d, offset); };
  const double ins[3] = {at(8), at(16), at(24)};
  double scale[3] = {at(32), at(40), at(48)};
  if (scale[2] == 0) scale[2] = 1.0;
  const int32_t cols = std::max<int32_t>(tk_data_get<int16_t>(&d, 82), 1);
  const int32_t rows = std::max<int32_t>(tk_data_get<int16_t>(&d, 80), 1);
  for (int32_t row : {int32_t(0), rows - 1})
    for (int32_t col : {int32_t(0), cols - 1}) {
      double cell[16], placed[6];
      array_cell(ins, scale, at(56), at(72), at(64), row, col, cell);
      box_through(inner, cell, placed);
      if (!box_finite(placed)) return false;
      regen_box_add(box, placed[0], placed[1], placed[2]);
      regen_box_add(box, placed[3], placed[4], placed[5]);
    }
  return true;
}

// The measure of the block of blist, from the memo or worked out (its nested blocks too, each
// once); null when it has none.
const BlockMeasure* measure_block(Measuring& m, TkList* blist, int depth) {
  const MeasureKey key{blist, m.viewport, m.exact};
  auto found = m.memo->blocks.find(key);
  if (found != m.memo->blocks.end()) {
    const BlockMeasure& known = found->second;
    // One being worked out is a block that inserts itself.
    if (known.state == 0) return nullptr;
    if (known.count == blist->count && known.changes == blist->changes)
      return known.state == 1 ? &known : nullptr;
  }
  if (depth >= TK_REGEN_MAX_DEPTH || !regen_continue) return nullptr;
  // Elements of the memo stay where they are while others are added.
  BlockMeasure& b = m.memo->blocks[key];
  b = BlockMeasure{};
  b.count = blist->count;
  b.changes = blist->changes;
  auto* h = static_cast<TkEntityHeader*>(mem_alloc(sizeof(TkEntityHeader)));
  auto* d = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
  auto* brec = static_cast<TkBlockRecord*>(mem_alloc(sizeof(TkBlockRecord)));
  const TkHandle zero_layer = tk_regen.state ? tk_regen.state->default_layer : TkHandle{};
  const TkHeader* hdr = m.drawing->header;
  double base[3] = {0, 0, 0};
  bool ok = h && d && brec && entity_list_rewind(blist);
  bool cut = false;
  int32_t left = kMeasureEntities;
  // A polyline's vertices follow it: where they go, or nowhere when it is hidden.
  bool in_polyline = false, polyline_shown = false;
  Part* polyline_part = nullptr;
  double polyline_width = 0;
  // The last insertion read, whose attributes follow it, and whether they are hidden with it.
  Through last_insert{false, {}, {}, 0};
  bool attributes_hidden = false;
  // The measure's walk is the pass's work; a pass that ends keeps nothing of it.
  while (ok && regen_continue && entity_list_next(blist, h, d)) {
    regen_poll(m.drawing);
    if (--left < 0) {
      ok = false;
      break;
    }
    const uint16_t kind = h->kind;
    if (kind == TK_BLOCK) {
      for (int i = 0; i < 3; ++i) base[i] = tk_data_get<double>(d, 8 * size_t(i));
      continue;
    }
    if (kind == TK_ENDBLK) break;
    if (kind == TK_SEQEND) {
      in_polyline = false;
      attributes_hidden = false;
      continue;
    }
    if (kind == TK_VERTEX) {
      if (!in_polyline || !polyline_shown) continue;
      const double bulge = tk_data_get<double>(d, 56);
      if (std::isfinite(bulge) && std::fabs(bulge) >= 5e-05) ok = false;
      const double w = std::fmax(polyline_width, std::fmax(std::fabs(tk_data_get<double>(d, 32)),
                                                           std::fabs(tk_data_get<double>(d, 40))));
      regen_box_add(polyline_part->box, tk_data_get<double>(d, 0), tk_data_get<double>(d, 8),
              tk_data_get<double>(d, 16), w / 2);
      continue;
    }
    // Entities of paper space inside a block: left to the drawing's own walk.
    if (h->flags & kPaperEntity) {
      ok = false;
      break;
    }
    const bool raw_zero = same(h->layer, zero_layer);
    bool on_zero = raw_zero;
    LayerLook layer{};
    // The attributes of a hidden insertion go with it, whatever their layers.
    if (kind == TK_ATTRIB && attributes_hidden) continue;
    if (kind == TK_ATTRIB && raw_zero) {
      // An attribute on "0" follows its insertion's layer.
      on_zero = last_insert.on_zero;
      layer = last_insert.layer;
    } else if (!on_zero) {
      layer = look_of(m, h->layer);
    }
    const bool hidden = (h->flags & TK_ENTITY_INVISIBLE) || (!on_zero && layer.frozen);
    b.hides = b.hides || hidden || on_zero || layer.off;
    if (kind == TK_POLYLINE) {
      const uint16_t flags = tk_data_get<uint16_t>(d, 34);
      in_polyline = true;
      polyline_shown = !hidden && !(!on_zero && layer.off);
      if (!polyline_shown) continue;
      if (h->thickness != 0.0 || (h->flags & TK_ENTITY_EXTRUDED) || (flags & (16 | 64))) {
        ok = false;
        break;
      }
      polyline_width = std::fmax(std::fabs(tk_data_get<double>(d, 8)), std::fabs(tk_data_get<double>(d, 16)));
      polyline_part = on_zero ? &b.zero : &b.own;
      add_weight(polyline_part->weights, h->lineweight, on_zero, layer);
      const Pick colour = colour_pick(h->colour, on_zero, layer);
      if (!on_zero) b.last_own = colour;
      b.last_all = colour;
      continue;
    }
    if (kind == TK_INSERT) {
      attributes_hidden = hidden;
      last_insert = Through{on_zero, layer, colour_pick(h->colour, on_zero, layer), h->lineweight};
      if (hidden) continue;
      if (h->flags & TK_ENTITY_EXTRUDED) {
        ok = false;
        break;
      }
      TkHandle inner = tk_data_get<TkHandle>(d, TK_INSERT_BLOCK);
      // A block being drawn is not walked again (its walk's place would be lost).
      for (int16_t i = 0; ok && i < tk_regen.active_count; ++i)
        if (same(tk_regen.active_blocks[i], inner)) ok = false;
      TkList* list = ok ? tk_block_entity_list(m.drawing, &inner) : nullptr;
      // A block the drawing does not hold, or the block itself, shows nothing there.
      if (!ok || !list || list == blist) continue;
      // An external reference is drawn (and a missing one asked for) by the reference's own
      // pass: the insertion holding it is always expanded.
      if (!tk_block_get(m.drawing, &inner, brec) || (brec->flags & TK_BLOCK_XREF)) {
        ok = false;
        break;
      }
      const BlockMeasure* in = measure_block(m, list, depth + 1);
      if (!in) {
        ok = false;
        break;
      }
      b.approximate = b.approximate || in->approximate;
      b.hides = b.hides || in->hides;
      // What the inner block shows on "0" takes this insertion's layer: shown with it while
      // it is on, or with the inserting layer of this block when it is "0" itself.
      Part& to_zero = on_zero ? b.zero : b.own;
      const bool zero_shown = on_zero || !layer.off;
      if (!place_cells(*d, in->own.box, b.own.box)) ok = false;
      if (zero_shown && !place_cells(*d, in->zero.box, to_zero.box)) ok = false;
      last_insert.map(in->own.weights, b.own.weights);
      if (zero_shown) last_insert.map(in->zero.weights, to_zero.weights);
      if (on_zero) {
        if (in->last_own.by) b.last_own = last_insert.map(in->last_own);
        if (in->last_all.by) b.last_all = last_insert.map(in->last_all);
      } else {
        const Pick last = layer.off ? in->last_own : in->last_all;
        if (last.by) b.last_own = b.last_all = last_insert.map(last);
      }
      continue;
    }
    if (hidden || (!on_zero && layer.off)) continue;
    if (kind == TK_ATTDEF && !((tk_data_get<uint8_t>(d, 24) & 2) && !(tk_data_get<uint8_t>(d, 24) & 1) &&
                               hdr && (hdr->attmode == 1 || hdr->attmode == 2)))
      continue;
    if (kind == TK_ATTRIB && !(hdr && (hdr->attmode == 2 || (hdr->attmode == 1 && !(tk_data_get<uint8_t>(d, 24) & 1)))))
      continue;
    double own[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    bool measured = true;
    if (!entity_box(m.drawing, *h, *d, own, base, m.exact, &measured)) {
      ok = false;
      break;
    }
    if (!measured) b.approximate = true;
    if (own[0] > own[3]) continue;
    Part& part = on_zero ? b.zero : b.own;
    regen_box_add(part.box, own[0], own[1], own[2]);
    regen_box_add(part.box, own[3], own[4], own[5]);
    add_weight(part.weights, h->lineweight, on_zero, layer);
    Pick colour = colour_pick(h->colour, on_zero, layer);
    if (kind == TK_ATTRIB && (h->colour == 0 || (h->colour == 256 && raw_zero))) colour = last_insert.colour;
    if (!on_zero) b.last_own = colour;
    b.last_all = colour;
  }
  if (!regen_continue) {
    cut = true;
    ok = false;
  }
  mem_free(h);
  mem_free(d);
  mem_free(brec);
  for (Part* part : {&b.own, &b.zero}) {
    double* box = part->box;
    // A part that draws nothing has a box of nothing (its minimum above its maximum).
    if (!ok || box[0] > box[3]) continue;
    for (int i = 0; i < 3; ++i) {
      box[i] -= base[i];
      box[i + 3] -= base[i];
    }
    ok = box_finite(box);
  }
  std::memcpy(b.both, b.own.box, sizeof b.both);
  if (b.zero.box[0] <= b.zero.box[3]) {
    regen_box_add(b.both, b.zero.box[0], b.zero.box[1], b.zero.box[2]);
    regen_box_add(b.both, b.zero.box[3], b.zero.box[4], b.zero.box[5]);
  }
  b.state = ok ? 1 : 2;
  // A walk the pass's end cut short is done again in the next pass.
  if (cut) b.count = -1;
  return ok ? &b : nullptr;
}

// What an insertion of a block shows when it is drawn as its measure: the box, colour and
// lineweight of the block's parts its layer shows.
struct Shown {
  double box[6];
  int16_t colour;      // -1: none to set
  int16_t lineweight;  // INT16_MIN: none to set
};

Shown shown_by(const BlockMeasure& b, const TkLayerRecord& insert_layer, int16_t colour,
               int16_t lineweight) {
  Shown s{};
  const bool zero_shown = insert_layer.color >= 0;
  std::memcpy(s.box, zero_shown ? b.both : b.own.box, sizeof s.box);
  const Pick last = zero_shown ? b.last_all : b.last_own;
  s.colour = last.by == kByValue ? last.value : last.by == kByBlock ? colour
             : last.by == kByInsertLayer ? insert_layer.color : int16_t(-1);
  int16_t layer_weight = insert_layer.lineweight == -3 ? default_lineweight() : insert_layer.lineweight;
  s.lineweight = INT16_MIN;
  for (const Part* part : {&b.own, zero_shown ? &b.zero : nullptr}) {
    if (!part) continue;
    const Weights& w = part->weights;
    s.lineweight = std::max(s.lineweight, w.heaviest);
    if (w.by_block) s.lineweight = std::max(s.lineweight, lineweight);
    if (w.by_insert_layer) s.lineweight = std::max(s.lineweight, layer_weight);
  }
  return s;
}

// The block's measure for viewport v (exact or quick), kept with the drawing; null when the
// block has none.
const BlockMeasure* block_measure(TkDrawing* drawing, TkList* blist, int v, bool exact) {
  DrawingMeasures& memo = measures_of(drawing);
  // Most insertions find their block measured: without the record a measure reads layers into.
  auto found = memo.blocks.find(MeasureKey{blist, v, exact});
  if (found != memo.blocks.end()) {
    const BlockMeasure& known = found->second;
    if (known.state != 0 && known.count == blist->count && known.changes == blist->changes)
      return known.state == 1 ? &known : nullptr;
  }
  auto* scratch = static_cast<TkLayerRecord*>(mem_alloc(sizeof(TkLayerRecord)));
  if (!scratch) return nullptr;
  Measuring m{drawing, &memo, v, exact, scratch};
  const BlockMeasure* b = measure_block(m, blist, 0);
  mem_free(scratch);
  return b;
}

}  // namespace

double regen_summary_pixel = 1.0;
uint64_t regen_stamped_lines = uint64_t(8) << 20;

void regen_summary_fill(TkDrawing* drawing, const double corners[4][3], int v) {
  if (v < 0 || v >= TK_MAX_VIEWPORTS) return;
  std::vector<double> matrices(16 * size_t(v + 1), 0.0);
  tk_matrix_identity(&matrices[16 * size_t(v)]);
  // The points are the device's already: no thickness or entity system of the insertion.
  TkEntityHeader& h = H();
  const double thickness = h.thickness;
  const uint8_t flags = h.flags;
  h.thickness = 0;
  h.flags = uint8_t(h.flags & ~TK_ENTITY_EXTRUDED);
  regen_fill_polygon(drawing, corners, 4, reinterpret_cast<TkConstViewMatrices>(matrices.data()));
  h.thickness = thickness;
  h.flags = flags;
}

void regen_forget_cached_records() {
  g_cache = Cache{};
  // The layers may have changed: the measures are checked against them at their next use.
  g_measures_checked = nullptr;
}

void regen_infinite_line(TkDrawing* drawing, uint16_t kind, const double base[3],
                         const double dir[3], const double transform[16], TkConstViewMatrices m,
                         const TkLinetypeRecord* lt) {
  TkRegenContext& r = tk_regen;
  double far0[3], far1[3];
  for (int i = 0; i < 3; ++i) {
    far1[i] = base[i] + 1e10 * dir[i];
    far0[i] = kind == TK_XLINE ? base[i] - 1e10 * dir[i] : base[i];
  }
  int first, end;
  regen_viewport_range(&first, &end);
  if (first == 0 && r.host && !r.host->extents_drawn) {
    // The base point and a unit along the line, kept as a pair or not at all.
    double b4[4] = {base[0], base[1], base[2], 1};
    double u4[4] = {base[0] + dir[0], base[1] + dir[1], base[2] + dir[2], 1};
    tk_matrix_transform_point4(b4, m[0], b4);
    tk_matrix_transform_point4(u4, m[0], u4);
    if (std::isfinite(b4[0]) && std::isfinite(b4[1]) && std::isfinite(u4[0]) && std::isfinite(u4[1]) &&
        r.infinite_points.size() < 2000)
      r.infinite_points.insert(r.infinite_points.end(), {b4[0], b4[1], u4[0], u4[1]});
  }
  uint64_t saved = r.visible_mask;
  for (int v = first; v < end; ++v) {
    if (!regen_viewport_served(v)) continue;
    double a4[4] = {far0[0], far0[1], far0[2], 1}, b4[4] = {far1[0], far1[1], far1[2], 1};
    tk_matrix_transform_point4(a4, m[v], a4);
    tk_matrix_transform_point4(b4, m[v], b4);
    double a[2] = {a4[0], a4[1]}, b[2] = {b4[0], b4[1]};
    const double* rc = r.state->viewports[v].rect;
    double rect[4] = {std::fmin(rc[0], rc[2]), std::fmin(rc[1], rc[3]), std::fmax(rc[0], rc[2]),
                      std::fmax(rc[1], rc[3])};
    if (!clip_segment_to_rect(a, b, rect)) continue;
    double ia[2], ib[2];
    tk_inverse_transform_point_pair(m[v], a, b, ia, ib);
    double p0[3] = {ia[0], ia[1], 0}, p1[3] = {ib[0], ib[1], 0};
    r.visible_mask = uint64_t(1) << v;
    regen_line(drawing, p0, p1, transform, m, lt, drawing, nullptr, ++r.run_counter, 0);
    r.visible_mask = saved;
  }
}

int16_t regen_entity(TkDrawing* drawing, TkList* list, const double transform[16],
                     int16_t colour_in, const TkLinetypeRecord* linetype_in, int16_t lineweight_in,
                     int16_t depth, int16_t xref_depth, uint64_t mask) {
  TkRegenContext& r = tk_regen;
  TkDisplayCallbacks* cb = tk_display_callbacks;
  if (!cb || !r.state || !list) return 0;
  // A block of few records inserted many times costs mostly its set-up: it counts toward the
  // bound as what it costs.
  regen_count_work(drawing, TK_REGEN_LIST_WORK);
  Level lv;
  int count = r.viewport_count ? r.viewport_count : 1;
  lv.vpm = static_cast<double(*)[16]>(mem_alloc(sizeof(double) * 16 * size_t(count)));
  lv.layer = static_cast<TkLayerRecord*>(mem_alloc(sizeof(TkLayerRecord)));
  lv.linetype = static_cast<TkLinetypeRecord*>(mem_alloc(sizeof(TkLinetypeRecord)));
  if (!lv.ok()) return tk_fail_alloc(TK_ERR_REGEN_VIEW_MATRICES);
  std::memcpy(lv.transform, transform, sizeof lv.transform);
  build_matrices(lv.transform, lv.vpm);
  double saved_ltscale = r.ltscale;
  double tscale = tk_matrix_scale(transform);
  r.ltscale = tscale > 0 ? r.ltscale_base / tscale : r.ltscale_base;
  uint64_t saved_mask = r.freeze_mask;
  r.freeze_mask = mask;
  TkUserData user = drawing->user_data;
  const TkHeader* hdr = drawing->header;
  int16_t result = 1;
  // The last insertion of this list, whose attributes follow it: its layer and colour.
  TkHandle insert_layer = r.state->inserting_layer;
  int16_t insert_colour = colour_in;

  // This walk's share of the pass's progress, divided among its records.
  const double list_at = r.progress_at, list_share = r.progress_share;
  const double records = std::max(1.0, double(list_count(list)));
  double record = 0;

  entity_list_rewind(list);
  while (regen_continue) {
    if (r.pattern_dirty) {
      for (TkPatternEntry& e : r.pattern) {
        e.carry = 0;
        e.element = 0;
        e.wide_pending = 0;
      }
      r.pattern_dirty = 0;
    }
    r.pline_3d = 0;
    if (depth == 0) {
      r.entities_done += int32_t(r.records_within);
      r.progress_share = r.entities_total > 0 ? 1.0 / r.entities_total : 0;
      r.progress_at = std::min(r.entities_done * r.progress_share, 1.0);
    } else {
      record += double(r.records_within);
      r.progress_share = list_share / records;
      r.progress_at = list_at + r.progress_share * std::min(record, records - 1);
      ++record;
    }
    r.records_within = 0;
    r.stage_total = 0;
    r.stage_share = 0;
    regen_progress_reach(drawing, r.progress_at);
    if (!emit_next(list)) break;
    // Counted once read: a list that holds no more (paper space, often) counts nothing.
    if (depth == 0) ++r.entities_done;
    // The records after this one: what a POLYLINE's sequence may take of the list at most. Its
    // read is a stage of them, `part` of each one's share told as it is read (the rest is for
    // the drawing of what was read), so that the pass moves through them as through entities.
    const double records_left =
        depth == 0 ? double(r.entities_total - r.entities_done) : records - record;
    auto sequence_stage = [&](double part) {
      if (records_left >= 1)
        regen_progress_stage(0, part * records_left, uint64_t(records_left));
    };
    // Each record read is work, drawn or not: a block of records that draw nothing, inserted
    // in a block inserted many times, must still reach the poll and the bound.
    regen_poll(drawing);
    TkEntityHeader& h = H();
    uint16_t kind = h.kind;
    cb->bounded = (kind == TK_RAY || kind == TK_XLINE) ? 0 : 1;
    bool paper_entity = (h.flags & kPaperEntity) != 0;
    if ((!r.state->paper_space && (paper_entity || r.inside_paper)) ||
        (paper_entity && cb->model_only)) {
      if (kind == TK_POLYLINE) {
        sequence_stage(1);
        read_vertices(list, nullptr);
      }
      continue;
    }
    bool on_layer_zero = same(h.layer, r.state->default_layer);
    if (kind == TK_ATTRIB && on_layer_zero) h.layer = insert_layer;
    if (!lv.holds_layer || !same(lv.layer_held, h.layer)) {
      lv.holds_layer = read_layer(drawing, h.layer, lv.layer);
      lv.layer_held = h.layer;
      if (!lv.holds_layer) {
        // An entity on a layer the drawing does not hold draws on the defaults of layer "0".
        tk_init_layer_record(drawing, lv.layer);
        lv.layer->color = 7;
      }
    }
    const TkLayerRecord& layer = *lv.layer;
    // The viewports this entity's layer is frozen in join those of the layers it is drawn
    // through; the entity's own bits end with it.
    r.freeze_mask = mask | layer.viewport_frozen;
    bool frozen = (layer.flags & TK_LAYER_FROZEN) != 0;
    if ((kind == TK_INSERT || kind == TK_DIMENSION) && frozen) {
      if (kind == TK_INSERT && get<int16_t>(0)) tk_skip_to_seqend(drawing, list);
      continue;
    }
    // Linetype: by block, by layer, or the entity's own.
    const TkLinetypeRecord* lt = nullptr;
    if (same(h.linetype, drawing->byblock_linetype)) {
      lt = linetype_in;
    } else {
      bool bylayer = same(h.linetype, drawing->bylayer_linetype);
      const TkHandle& handle = bylayer ? layer.linetype : h.linetype;
      // A reference drawing's layer may name a linetype of the host that lent it.
      TkDrawing* holder = bylayer ? regen_layer_linetype_drawing(drawing, layer.handle) : drawing;
      if (lv.linetype_drawing == holder && same(lv.linetype_held, handle)) {
        lt = lv.linetype;
      } else if (read_ltype(holder, handle, lv.linetype)) {
        lt = lv.linetype;
        lv.linetype_drawing = holder;
        lv.linetype_held = handle;
      } else {
        lv.linetype_drawing = nullptr;
      }
    }
    if (kind >= 32 && kind < 498 && kind != TK_BODY) {
      count_skip(kind);
      continue;
    }
    // An invisible entity (the hidden states of a block with visibility states among them) is
    // not drawn; what belongs to it goes with it: a polyline's vertices, an insertion's
    // attributes. A block's own first and last entity only frame its list and stay.
    if ((h.flags & TK_ENTITY_INVISIBLE) && kind != TK_BLOCK && kind != TK_ENDBLK) {
      if (kind == TK_POLYLINE) {
        sequence_stage(1);
        read_vertices(list, nullptr);
      } else if (kind == TK_INSERT && get<int16_t>(0)) {
        tk_skip_to_seqend(drawing, list);
      }
      count_kind(r.kind_invisible, kind);
      continue;
    }
    if (frozen && kind != TK_BLOCK && kind != TK_ENDBLK && kind != TK_VIEWPORT) {
      if (kind == TK_POLYLINE) {
        sequence_stage(1);
        read_vertices(list, nullptr);
      }
      continue;
    }
    int16_t colour = h.colour == 0     ? colour_in
                     : h.colour == 256 ? layer.color
                                       : int16_t(h.colour);
    if (kind == TK_ATTRIB && insert_colour >= 0 &&
        (h.colour == 0 || (h.colour == 256 && on_layer_zero)))
      colour = insert_colour;
    int16_t lineweight = h.lineweight;
    if (kind == TK_VIEWPORT) {
      lineweight = int16_t(cb->settings[1]);
    } else {
      if (lineweight == -2) lineweight = lineweight_in;
      if (lineweight == -1) lineweight = layer.lineweight;
      if (lineweight == -3) lineweight = int16_t(cb->settings[1]);
    }
    // The plot style table of the drawing being drawn (a reference uses its host's): the
    // style's lineweight, and its line pattern size as the shortest dash of the entity's
    // linetype.
    const TkPlotStyle* style =
        pstyle_state.table && kind != TK_VIEWPORT && layer.color >= 0
            ? pstyle_for_entity(drawing, &h.plot_style, &layer.plot_style, colour)
            : nullptr;
    lineweight = pstyle_lineweight_of(style, lineweight);
    pstyle_pattern_of(style, &r.min_element, &r.plain_pattern);
    h.lineweight = lineweight;
    if (cb->entity_begin) cb->entity_begin(&h, &D(), colour, lt, style, user);
    regen_set_lineweight(drawing, lineweight);
    if (colour >= 0) regen_set_color(drawing, cb->colour_map[colour & 0xFF]);
    bool layer_on = layer.color >= 0;
    if (!layer_on && kind != TK_BLOCK && kind != TK_ENDBLK && kind != TK_INSERT &&
        kind != TK_POLYLINE)
      continue;
    // The entity coordinate system of an extruded entity, for the routines that build their
    // own placement from it.
    double et[16];
    std::memcpy(et, lv.transform, sizeof et);
    if (kind != TK_LINE && kind != TK_3DLINE && (h.flags & TK_ENTITY_EXTRUDED)) {
      tk_matrix_from_extrusion(h.extrusion, r.ecs);
      tk_matrix_multiply(r.ecs, lv.transform, et);
    }
    uint16_t lw_class = drawing->class_numbers[TK_CLASS_LWPOLYLINE];
    bool drawn = true;
    switch (kind) {
      case TK_LINE:
      case TK_3DLINE: {
        double a[3], b[3];
        point3(0, a);
        point3(24, b);
        regen_line(drawing, a, b, lv.transform, lv.vpm, lt, drawing, nullptr,
                   ++r.run_counter, 0.0);
        break;
      }
      case TK_POINT:
        draw_point(drawing, layer, lv.transform, lv.vpm);
        break;
      case TK_CIRCLE:
      case TK_ARC: {
        double c[3];
        point3(0, c);
        double radius = get<double>(24);
        double start = kind == TK_ARC ? get<double>(32) : 0.0;
        double end = kind == TK_ARC ? get<double>(40) : kTwoPi;
        if (end < start) end += kTwoPi;
        regen_arc(drawing, c, start, end, radius, lv.transform, lv.vpm, 1, lt, drawing, nullptr,
                  nullptr);
        break;
      }
      case TK_ELLIPSE:
        if (!regen_ellipse(drawing, &D(), lv.transform, lt, drawing)) result = 0;
        break;
      case TK_TRACE:
      case TK_SOLID: {
        double c[4][3];
        for (int i = 0; i < 4; ++i) point3(24 * size_t(i), c[i]);
        bool fill = hdr && hdr->fillmode;
        if (kind == TK_SOLID && std::memcmp(c[3], c[0], sizeof c[0]) == 0 && !fill) {
          const double pts[3][3] = {{c[1][0], c[1][1], c[1][2]},
                                    {c[0][0], c[0][1], c[0][2]},
                                    {c[2][0], c[2][1], c[2][2]}};
          draw_points(drawing, pts, 3, false, lv.transform, lv.vpm, nullptr, false);
        } else if (!fill) {
          const double pts[4][3] = {{c[0][0], c[0][1], c[0][2]},
                                    {c[1][0], c[1][1], c[1][2]},
                                    {c[3][0], c[3][1], c[3][2]},
                                    {c[2][0], c[2][1], c[2][2]}};
          draw_points(drawing, pts, 4, true, lv.transform, lv.vpm, nullptr, false);
        } else {
          const double quad[4][3] = {{c[0][0], c[0][1], c[0][2]},
                                     {c[1][0], c[1][1], c[1][2]},
                                     {c[3][0], c[3][1], c[3][2]},
                                     {c[2][0], c[2][1], c[2][2]}};
          regen_fill_polygon(drawing, quad, 4, lv.vpm);
        }
        break;
      }
      case TK_3DFACE: {
        double c[4][3];
        for (int i = 0; i < 4; ++i) point3(24 * size_t(i), c[i]);
        uint16_t hidden = get<uint16_t>(96);
        bool all = hdr && hdr->splframe != 0;
        for (int i = 0; i < 4; ++i) {
          if (!all && (hidden & (1 << i))) continue;
          double a[3], b[3];
          std::memcpy(a, c[i], sizeof a);
          std::memcpy(b, c[(i + 1) % 4], sizeof b);
          regen_line(drawing, a, b, lv.transform, lv.vpm, lt, drawing, nullptr,
                     ++r.run_counter, 0.0);
        }
        break;
      }
      case TK_RAY:
      case TK_XLINE: {
        double base[3], dir[3];
        point3(0, base);
        point3(24, dir);
        regen_infinite_line(drawing, kind, base, dir, lv.transform, lv.vpm, lt);
        break;
      }
      case TK_BLOCK: {
        double base[3];
        point3(0, base);
        if (base[0] != 0 || base[1] != 0 || base[2] != 0) {
          double moved[16];
          tk_matrix_identity(moved);
          moved[12] = -base[0];
          moved[13] = -base[1];
          moved[14] = -base[2];
          tk_matrix_multiply(moved, lv.transform, lv.transform);
          build_matrices(lv.transform, lv.vpm);
        }
        break;
      }
      case TK_VIEWPORT: {
        if (depth == 0 && !r.first_viewport_seen) {
          r.first_viewport_seen = 1;
          break;
        }
        if (get<int16_t>(10) == 0) break;
        double c[3];
        point3(16, c);
        double w = get<double>(40) / 2, ht = get<double>(48) / 2;
        const double pts[4][3] = {{c[0] - w, c[1] - ht, c[2]},
                                  {c[0] + w, c[1] - ht, c[2]},
                                  {c[0] + w, c[1] + ht, c[2]},
                                  {c[0] - w, c[1] + ht, c[2]}};
        draw_points(drawing, pts, 4, true, lv.transform, lv.vpm, nullptr, false);
        break;
      }
      case TK_POLYLINE: {
        TkEntityHeader pheader = h;
        uint16_t flags = get<uint16_t>(34);
        double sw = get<double>(8), ew = get<double>(16);
        int16_t m = get<int16_t>(30), n = get<int16_t>(32);
        // A polyline on a layer that is off is read past, keeping nothing of it.
        SequenceRead seq;
        seq.count_only = !(flags & (16 | 64));
        TkLink* const first_record = list_current(list);
        sequence_stage(kSequenceRead);
        read_vertices(list, layer_on ? &seq : nullptr, sw, ew, colour_in);
        H() = pheader;
        if (!layer_on || !regen_continue) break;
        // The polyline's share is now that of all its records; what its read told of it, the
        // drawing's stages go on from.
        const double within = double(r.records_within);
        r.progress_share *= 1 + within;
        regen_progress_narrow(kSequenceRead * within / (1 + within), 1);
        // The spline's frame (its control points) is drawn as well while SPLFRAME is set, thin
        // and in the default linetype.
        if ((flags & 4) && hdr && hdr->splframe && seq.frame.size() > 1) {
          if (!regen_polyline(drawing, seq.frame.data(), int32_t(seq.frame.size()), flags & 1,
                              false, flags & 8, et, lv.vpm, &r.continuous))
            result = 0;
          regen_progress_narrow(0, 1);  // the curve tells its own stages too
        }
        if (flags & 64) {
          regen_polyface(drawing, seq.vertices,
                         reinterpret_cast<const int16_t(*)[4]>(seq.faces.data()),
                         int32_t(seq.faces.size() / 4), et, lv.vpm, lt, seq.face_colours.data(),
                         colour);
        } else if (flags & 16) {
          regen_mesh(drawing, seq.vertices, m, n, flags & 1, flags & 32,
                     et, lv.vpm, lt);
        } else {
          StoredVertices source(list, first_record, seq.counted, sw, ew);
          if (seq.counted != 0 &&
              !regen_polyline_from(drawing, &source, flags & 1, flags & 128, flags & 8, et,
                                   lv.vpm, lt))
            result = 0;
        }
        break;
      }
      case TK_INSERT:
      case TK_DIMENSION: {
        TkHandle block = get<TkHandle>(kind == TK_INSERT ? TK_INSERT_BLOCK : TK_DIMENSION_BLOCK);
        insert_layer = h.layer;
        insert_colour = colour;
        const bool known = r.block_drawing == drawing && same(r.block_handle, block);
        TkList* blist = known ? r.block_list : tk_block_entity_list(drawing, &block);
        if (known && tk_state) tk_state->last_error = TK_ERR_NONE;
        // A dimension is drawn from its block alone: without it nothing of the dimension shows,
        // which the pass counts and the program tells.
        if (!blist && kind == TK_DIMENSION) {
          ++r.dimensions_unblocked;
          drawn = false;
          break;
        }
        if (!blist || blist == list) break;
        // A block whose expansion is already in progress (it inserts itself, directly or
        // through other blocks) is not expanded again: there is nothing more to show. Nesting
        // deeper than the bound is left out too, but that is a loss, and it is counted.
        bool cycle = false;
        for (int16_t i = 0; !cycle && i < r.active_count; ++i)
          cycle = same(r.active_blocks[i], block);
        if (cycle) {
          ++r.cycles_refused;
          break;
        }
        if (r.active_count >= TK_REGEN_MAX_DEPTH) {
          ++r.too_deep;
          break;
        }
        if (!known) {
          TkBlockRecord* brec = static_cast<TkBlockRecord*>(mem_alloc(sizeof(TkBlockRecord)));
          if (!brec) {
            result = tk_fail_alloc(TK_ERR_REGEN_BLOCK);
            break;
          }
          const bool readable = tk_block_get(drawing, &block, brec) != 0;
          r.block_flags = brec->flags;
          r.block_xref_state = brec->index;
          std::memcpy(r.block_name, brec->name, sizeof r.block_name);
          r.block_name[sizeof r.block_name - 1] = 0;
          mem_free(brec);
          r.block_drawing = nullptr;
          if (!readable) break;
          r.block_drawing = drawing;
          r.block_handle = block;
          r.block_list = blist;
        }
        const uint8_t bflags = r.block_flags;
        const int16_t xref_state = r.block_xref_state;
        char block_name[TK_NAME_SIZE];
        std::memcpy(block_name, r.block_name, sizeof block_name);
        // An external reference: an overlay is not seen through another reference.
        bool xref = (bflags & TK_BLOCK_XREF) != 0;
        if (xref && xref_depth >= 1 && (bflags & 8)) break;
        // A reference its drawing marks as not loaded (state -1) is not drawn; the readers
        // that record the state are the DXF reader's and the AC1015 one's.
        if (xref && xref_state == -1 && (drawing->file_kind != 0 || drawing->version >= 7)) break;
        // A clipped insertion: its filter is pushed under the first cell's transform. For a
        // reference block only the filter node goes on, and the referenced drawing builds the
        // boundary in its own pass.
        TkHandle filter{}, insert_handle = h.handle;
        bool filtered = kind == TK_INSERT && tk_get_spatial_filter(drawing, &h, &filter);
        // The block's own first entity: the path of a reference, and the base point that a
        // clip boundary (given in the block's coordinates) is placed with.
        char xref_path[TK_PATH_MAX] = {};
        double block_base[3] = {0, 0, 0};
        if (xref || filtered) {
          auto* bh = static_cast<TkEntityHeader*>(mem_alloc(sizeof(TkEntityHeader)));
          auto* bd = static_cast<TkEntityData*>(mem_alloc(sizeof(TkEntityData)));
          if (bh && bd && entity_list_rewind(blist) && entity_list_next(blist, bh, bd) &&
              bh->kind == TK_BLOCK) {
            const char* path = tk_data_text(bd, 536);
            size_t n = strnlen(path, TK_PATH_MAX - 1);
            std::memcpy(xref_path, path, n);
            xref_path[n] = 0;
            for (int i = 0; i < 3; ++i) {
              block_base[i] = tk_data_get<double>(bd, 8 * size_t(i));
              if (!std::isfinite(block_base[i])) block_base[i] = 0;
            }
          }
          mem_free(bh);
          mem_free(bd);
          if (xref && !xref_path[0]) break;
        }
        double ins[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
        double rotation = 0, col_space = 0, row_space = 0;
        int32_t cols = 1, rows = 1;
        if (kind == TK_INSERT) {
          point3(8, ins);
          scale[0] = get<double>(32);
          scale[1] = get<double>(40);
          scale[2] = get<double>(48);
          if (scale[2] == 0) scale[2] = 1.0;
          rotation = get<double>(56);
          col_space = get<double>(72);
          row_space = get<double>(64);
          cols = get<int16_t>(82);
          rows = get<int16_t>(80);
          if (cols < 1) cols = 1;
          if (rows < 1) rows = 1;
        } else if (drawing->version <= TK_VERSION_AC1009) {
          // Up to R11/R12 a dimension that was moved or copied keeps its block as it was and
          // records the move as its clone insertion point (DXF group 12): the block is shown
          // there. Its Z is the text's plane, not a move, and stays out. Later releases rebuild
          // the block where the dimension stands and leave the point to baseline and continued
          // dimensions.
          const double cx = get<double>(TK_DIMENSION_CLONE), cy = get<double>(TK_DIMENSION_CLONE + 8);
          if (std::isfinite(cx) && std::isfinite(cy)) {
            ins[0] = cx;
            ins[1] = cy;
          }
        }
        uint64_t saved_edge = r.edge_on_mask;
        uint8_t saved_inside = r.inside_paper;
        if (!r.inside_paper && paper_entity) r.inside_paper = 1;
        int16_t saved_pdmode = hdr ? hdr->pdmode : 0;
        if (kind == TK_DIMENSION && hdr) drawing->header->pdmode = 0;
        TkLink* resume = list_current(list);
        r.active_blocks[r.active_count++] = block;
        TkHandle saved_inserting = r.state->inserting_layer;
        r.state->inserting_layer = insert_layer;
        const double cr = std::cos(rotation), sr = std::sin(rotation);
        TkLinetypeRecord* inherited = static_cast<TkLinetypeRecord*>(
            lt ? mem_alloc(sizeof(TkLinetypeRecord)) : nullptr);
        if (lt && inherited) std::memcpy(inherited, lt, sizeof *inherited);
        bool pushed = false;
        TkDrawing* saved_outer = r.outer_drawing;
        TkHandle saved_outer_handle = r.outer_handle;
        if (xref && !r.outer_drawing) {
          r.outer_drawing = drawing;
          r.outer_handle = insert_handle;
        }
        // Row vectors: scale, then rotate, then move to the cell's place, then the entity's own
        // system. False when the cell stands at no place.
        // The first cell is asked for again and again (its measure, its stamp's key, its
        // walk): it is worked out once.
        double origin[16];
        int origin_known = -1;  // -1 not yet, else whether it stands at a place
        auto place_cell = [&](int32_t row, int32_t col, double cell[16]) {
          if (row == 0 && col == 0 && origin_known >= 0) {
            std::memcpy(cell, origin, sizeof origin);
            return origin_known == 1;
          }
          array_cell(ins, scale, rotation, col_space, row_space, row, col, cell);
          tk_matrix_multiply(cell, et, cell);
          const bool placed = matrix_finite(cell);
          if (row == 0 && col == 0) {
            std::memcpy(origin, cell, sizeof origin);
            origin_known = placed ? 1 : 0;
          }
          return placed;
        };
        // Every cell is work, charged as it is drawn: a grid of millions of cells ends at the
        // pass's bound, and says so. A cell at no place is not drawn but counted. The offsets
        // grow with the column and the row, so those that are numbers run from the first: the
        // cells past either run are counted without being visited, and those inside are
        // checked one by one (their sums may still overflow). When the first cell has no place
        // (its point, scale or rotation is none), no cell has.
        int32_t placed_cols = offsets_placed(cols, col_space);
        int32_t placed_rows = offsets_placed(rows, row_space);
        double cell[16];
        if (!place_cell(0, 0, cell)) placed_cols = placed_rows = 0;
        uint64_t unplaced =
            uint64_t(rows) * uint64_t(cols) - uint64_t(placed_rows) * uint64_t(placed_cols);
        // Columns or rows of no spacing stand on one place: every cell of them draws the same
        // pixels as the first, which is drawn once (an array of a million cells stacked on one
        // place, nested in others so, asked for as many passes over one picture).
        if (col_space == 0 && placed_cols > 1) placed_cols = 1;
        if (row_space == 0 && placed_rows > 1) placed_rows = 1;
        // Along a row the cells' places are a straight progression: those that are numbers
        // form one run, found by halving, and the cells beyond it are counted in one step.
        auto placed_at = [&](int32_t row, int32_t col) {
          double m[16];
          return place_cell(row, col, m);
        };
        auto row_span = [&](int32_t row, int32_t* lo, int32_t* hi) {
          const int32_t last = placed_cols - 1;
          const bool first = placed_at(row, 0), end = last == 0 ? first : placed_at(row, last);
          if (first && end) {
            // The usual row: every cell at a place.
            *lo = 0;
            *hi = last;
            return true;
          }
          int32_t seed = -1;
          if (first) seed = 0;
          else if (end) seed = last;
          else if (placed_at(row, last / 2)) seed = last / 2;
          if (seed < 0) return false;
          int32_t good = seed, bad = -1;
          while (good - bad > 1) {
            const int32_t mid = bad + (good - bad) / 2;
            (placed_at(row, mid) ? good : bad) = mid;
          }
          *lo = good;
          good = seed;
          bad = last + 1;
          while (bad - good > 1) {
            const int32_t mid = good + (bad - good) / 2;
            (placed_at(row, mid) ? good : bad) = mid;
          }
          *hi = good;
          return true;
        };
        // What the cells look like at the view, when the block's box is known and one viewport
        // shows it: the device box of a cell about its own place, and the steps from a cell to
        // the next. A cell's place on the device is worked out from its own matrix, so that an
        // array far away (whose places overflow there) is still measured where it can be.
        int vfirst = 0, vend = 1;
        regen_viewport_range(&vfirst, &vend);
        const int v = vfirst;
        double cell0[6] = {0, 0, 0, 0, 0, 0}, du[2] = {0, 0}, dv[2] = {0, 0};
        Shown shown{};
        bool steps_cut = false;
        bool shaped = tk_fast_roads.subpixel_cull && kind == TK_INSERT && !xref && !filtered && vend - vfirst == 1 &&
                      regen_viewport_served(v) && placed_rows > 0 && placed_cols > 0;
        const double* vm = r.state->viewports[v].matrix;
        // A single insertion of a block whose single insertions the fast road walks as the exact
        // road does (see kPlainRun); a pass past its bound, which draws from the measures, is not
        // counted.
        PlainRun* plain_run = nullptr;
        uint64_t plain_dropped = 0;
        bool walked_plain = false;
        if (shaped && placed_rows == 1 && placed_cols == 1 && !r.measuring) {
          plain_run = plain_run_of(drawing, blist, r.passes, v, &shaped);
          plain_dropped = g_measures_dropped;
        }
        // The first cell's device matrix, once had: its first three rows are the linear part its
        // box, its stamp's key and the cells' shapes share, its last its place on the device.
        double origin_device[16];
        bool origin_device_known = false;
        // The device box of a cell about its place, from the measure's box.
        auto cell_box = [&](const BlockMeasure* measure) {
          shown = shown_by(*measure, layer, colour, lineweight);
          if (shown.box[0] > shown.box[3]) return;
          if (!origin_device_known) {
            double first[16];
            place_cell(0, 0, first);
            tk_matrix_multiply(first, vm, origin_device);
            origin_device_known = true;
          }
          double dev[16];
          std::memcpy(dev, origin_device, sizeof dev);
          dev[12] = dev[13] = dev[14] = 0;
          box_through(shown.box, dev, cell0);
        };
        if (shaped) {
          const BlockMeasure* measure = block_measure(drawing, blist, v, false);
          if (measure) cell_box(measure);
          // A quick measure that bounded texts without their fonts is taken again exactly for
          // an insertion it finds small, and for the cells that widen the drawing's extents.
          const double small = 32 * summary_pixel_units();
          if (measure && measure->approximate &&
              ((cell0[3] - cell0[0] < small && cell0[4] - cell0[1] < small) ||
               (r.host && !r.host->extents_drawn && cb->bounded &&
                (r.measuring || uint64_t(placed_rows) * uint64_t(placed_cols) >= 64)))) {
            measure = block_measure(drawing, blist, v, true);
            if (measure) cell_box(measure);
          }
          shaped = measure != nullptr;
          // A single insertion of a block whose entities are all hidden is walked as it is (it
          // draws nothing); an array of it is not.
          if (shaped && measure->hides && shown.box[0] > shown.box[3] && placed_rows * int64_t(placed_cols) == 1)
            shaped = false;
        }
        const bool empty = shaped && shown.box[0] > shown.box[3];
        if (shaped && !empty) {
          double lin[16];
          if (placed_cols > 1 || placed_rows > 1) tk_matrix_multiply(et, vm, lin);
          if (placed_cols > 1) {
            const double c[2] = {col_space * cr, col_space * sr};
            du[0] = c[0] * lin[0] + c[1] * lin[4];
            du[1] = c[0] * lin[1] + c[1] * lin[5];
          }
          if (placed_rows > 1) {
            const double c[2] = {-row_space * sr, row_space * cr};
            dv[0] = c[0] * lin[0] + c[1] * lin[4];
            dv[1] = c[0] * lin[1] + c[1] * lin[5];
          }
          // A step past what a number holds on the device (spacings near the largest number)
          // is taken as the largest: the cells it leaves in the view are then too many, never
          // too few, and they are walked; nothing is drawn for them as dots.
          for (double* step : {&du[0], &du[1], &dv[0], &dv[1]}) {
            if (std::isfinite(*step)) continue;
            steps_cut = true;
            if (*step == *step) *step = std::copysign(1e300, *step);
          }
          shaped = box_finite(cell0) && du[0] == du[0] && du[1] == du[1] && dv[0] == dv[0] &&
                   dv[1] == dv[1];
        }
        // The device place of the cell (row, col): false when it has none.
        auto device_place = [&](int32_t row, int32_t col, double out[2]) {
          double m[16], dev[16];
          if (row == 0 && col == 0 && origin_device_known) {
            std::memcpy(dev, origin_device, sizeof dev);
          } else {
            if (!place_cell(row, col, m)) return false;
            tk_matrix_multiply(m, vm, dev);
          }
          out[0] = dev[12];
          out[1] = dev[13];
          return std::isfinite(out[0]) && std::isfinite(out[1]);
        };
        // A pixel of the device in the units of the viewport's transform.
        const double px = summary_pixel_units();
        const double cw = cell0[3] - cell0[0], ch = cell0[4] - cell0[1];
        const bool tiny = shaped && !empty && !steps_cut && cw < px && ch < px;
        const double pitch_u = std::hypot(du[0], du[1]), pitch_v = std::hypot(dv[0], dv[1]);
        const bool collects = r.host && !r.host->extents_drawn && cb->bounded;
        // Cells wholly outside the view are not visited, except while the drawing's extents are
        // being found: there an array's cells are skipped only when there are many, and the
        // extents take the boxes of each row's end cells instead.
        const bool skip_unseen =
            shaped && !empty && (!collects || uint64_t(placed_rows) * uint64_t(placed_cols) >= 64);
        // A pass past its bound goes on for the drawing's extents alone, drawing nothing: an
        // insertion's come from its block's measure, placed at each row's end cells, instead of
        // from a walk of every cell's entities (which is what ran the pass out of time).
        const bool measured_only = shaped && !empty && collects && r.measuring;
        const double* vr = r.state->viewports[v].rect;
        const double margin = 2 * px;
        const double view[4] = {std::fmin(vr[0], vr[2]) - margin, std::fmin(vr[1], vr[3]) - margin,
                                std::fmax(vr[0], vr[2]) + margin, std::fmax(vr[1], vr[3]) + margin};
        // The columns of [lo, hi] whose box meets the view, the cell `anchor` standing at `at`.
        auto seen_span = [&](const double at[2], int32_t anchor, int32_t* lo, int32_t* hi) {
          double a = *lo, b = *hi;
          for (int axis = 0; axis < 2; ++axis) {
            const double base0 = at[axis] + cell0[axis] - anchor * du[axis];
            const double base1 = at[axis] + cell0[axis + 3] - anchor * du[axis];
            const double step = du[axis];
            const double low = view[axis], high = view[axis + 2];
            if (step == 0) {
              if (base1 < low || base0 > high) return false;
              continue;
            }
            double c0 = (low - base1) / step, c1 = (high - base0) / step;
            if (step < 0) std::swap(c0, c1);
            if (!(c0 == c0) || !(c1 == c1)) continue;
            a = std::fmax(a, std::ceil(c0));
            b = std::fmin(b, std::floor(c1));
          }
          if (a > b) return false;
          *lo = int32_t(a);
          *hi = int32_t(b);
          return true;
        };
        // The middle of the cell `col` of a row whose cell `anchor` stands at `at`.
        auto centre = [&](const double at[2], int32_t anchor, int32_t col, double out[2]) {
          out[0] = at[0] + (cell0[0] + cell0[3]) / 2 + (col - anchor) * du[0];
          out[1] = at[1] + (cell0[1] + cell0[4]) / 2 + (col - anchor) * du[1];
        };
        auto note = [&](double extent) {
          vec_note_summary(extent * vec_unit_size, 1.0);
        };
        // What a cell's lines reach on the device about its place, for the extents of cells that
        // are not walked: one cell walked as the exact road walks it, its output hushed, kept for
        // the block, its turn and scale and what it inherits. (A box of the block's measure,
        // turned with the cell, reaches further than its lines: the view fitted to extents found
        // from it put crowded symbols a fraction of a pixel off the exact road's.) Insertions
        // inside the cell, measured the same way, draw nothing either.
        // What a cell of the device matrix dev (its linear part) draws hangs on, besides its place.
        auto stamp_key = [&](const double* dev) {
          StampKey key{};
          key.list = blist;
          key.v = v;
          for (int i = 0; i < 12; ++i) key.linear[i] = dev[i];
          key.colour = colour;
          key.lineweight = lineweight;
          key.depth = depth;
          key.xref_depth = xref_depth;
          key.layer = insert_layer;
          if (inherited) key.linetype = inherited->handle;
          key.freeze_mask = r.freeze_mask;
          key.edge_on_mask = r.edge_on_mask;
          key.ltscale = r.ltscale;
          key.inside_paper = r.inside_paper;
          const bool lists = regen_stamp_capture ? regen_stamp_capture->lists : vec_records_lines(cb);
          key.device = uint8_t((lists ? 1 : 0) | (regen_runs_joined_at_start ? 2 : 0));
          return key;
        };
        // Walks the cell (row, col) as the exact road walks it, its output hushed, and joins what
        // its lines reach to the pass's extents; what they reach is also put in `out` (lowest x
        // and y, highest x and y: nothing when the lowest is above the highest). False when the
        // walk could not be had or was cut short.
        auto walk_for_extents = [&](int32_t row, int32_t col, double out[4]) {
          double m[16];
          TkDisplayState* host = r.host;
          if (!host || !place_cell(row, col, m)) return false;
          // The cell's extents are found apart from the pass's, then joined to them.
          struct Apart {
            TkDisplayState* host;
            double outer[4], cell[4];
            explicit Apart(TkDisplayState* h) : host(h) {
              std::memcpy(outer, host->drawn, sizeof outer);
              host->drawn[0] = host->drawn[1] = 1e300;
              host->drawn[2] = host->drawn[3] = -1e300;
            }
            ~Apart() {
              std::memcpy(cell, host->drawn, sizeof cell);
              std::memcpy(host->drawn, outer, sizeof outer);
              if (cell[0] <= cell[2] && cell[1] <= cell[3])
                for (int k = 0; k < 4; ++k) regen_widen_extents(cell[k & 1 ? 2 : 0], cell[k & 2 ? 3 : 1]);
            }
          };
          bool walked = false;
          if (g_extents_walks == 0) g_corner_walks = 0;
          {
            Apart apart(host);
            struct Hush {
              RegenDeviceSlots device = regen_device_slots();
              uint8_t segment_use = tk_regen.segment_use, measuring = tk_regen.measuring;
              double progress_at = tk_regen.progress_at, progress_share = tk_regen.progress_share;
              Hush() {
                ++g_extents_walks;
                vec_silence_output();
                tk_regen.segment_use = TK_SEGMENT_EXTENTS_ONLY;
                tk_regen.measuring = 1;
              }
              ~Hush() {
                --g_extents_walks;
                regen_put_device_slots(device);
                tk_regen.segment_use = segment_use;
                tk_regen.measuring = measuring;
                tk_regen.progress_at = progress_at;
                tk_regen.progress_share = progress_share;
              }
            } hush;
            entity_list_rewind(blist);
            walked = regen_entity(drawing, blist, m, colour, inherited, lineweight, int16_t(depth + 1),
                                  xref_depth, r.freeze_mask) != 0;
            std::memcpy(out, host->drawn, 4 * sizeof(double));
          }
          // A walk cut short (a stop, a record that failed) found no whole cell.
          return walked && regen_continue;
        };
        std::array<double, 4> reach{};
        int reach_known = 0;  // 1 found, -1 not to be had: the measure's box stands for it
        auto find_reach = [&]() {
          reach_known = -1;
          if (!origin_device_known) return;
          DrawingMeasures& measures = measures_of(drawing);
          const StampKey key = stamp_key(origin_device);
          auto found = measures.reaches.find(key);
          if (found != measures.reaches.end()) {
            reach = found->second;
            reach_known = 1;
            return;
          }
          double cell[4];
          // The reach is kept for every cell of its key: the cell is walked for every side.
          Sides all(0xF);
          if (measures.reaches.size() >= kReachesKept || !walk_for_extents(0, 0, cell)) return;
          // A cell that draws nothing reaches nowhere: its extents stay as they were.
          for (int k = 0; k < 4; ++k) reach[size_t(k)] = cell[k] - origin_device[12 + (k & 1)];
          measures.reaches[key] = reach;
          reach_known = 1;
        };
        // Whether every row's cells all stand at a place (-1 not yet known): the cells' places then
        // form a whole lattice, whose cells reach furthest on each axis at one of its corners (2
        // once they were walked).
        int whole_lattice = -1;
        // Widens the extents by the cells lo and hi of a row (where they have a place on the
        // device), nothing drawn. A reach found at one cell and added to another's place rounds
        // otherwise than that cell's own lines where the cell's entities stand in blocks of their
        // own (an array of arrays: each line's place is worked out through the matrices of every
        // level), and extents a rounding apart from the exact road's fit a view a rounding apart,
        // which draws lines that end on a unit's edge a unit off. So the corner cells of a whole
        // lattice are walked themselves, as the exact road walks them, and so are those of the
        // arrays in their blocks, at every level (an array of arrays of any depth is exact).
        //
        // On each axis a row's cells are one block moved along a line, so a side of the extents
        // comes furthest at the row's first or last cell as the step along the row falls or rises
        // on that axis, and the rows likewise at the first or the last. Each place is worked out
        // through the matrices of every level as the exact road works it out, and rounding keeps
        // the order of sums, so the corner's lines reach as far as the furthest of the exact
        // road's to the last bit. Each corner is walked for its own sides alone, and the arrays
        // inside it walk their corners for those: a nest of arrays walks at most four cells at
        // each level, not four times as many as the level above (four to the power of its
        // depth). Steps of no length on an axis take the last cell for the greatest side and the
        // first for the least, so that a straight lattice walks two corners, not four.
        //
        // In a pass that goes on for the extents alone, for single insertions (a nest of blocks
        // each inserting the one below several times would walk each insertion at every level),
        // for rows that are not whole, and past so many corners walked under one walk, the arrays
        // take the reach. Outside a walk, so does an array of fewer cells than a pass leaves
        // unwalked for the extents, drawn as its area or as dots (a nest of small arrays under a
        // pixel in every cell of a larger array would walk each of them down to its last level);
        // one whose every cell is placed from a stamp (`placed_from_stamp`, each cell costing a
        // placing anyway) walks its corners, or else leaves its extents to the placings.
        auto widen_by_cells = [&](int32_t row, int32_t lo, int32_t hi, bool placed_from_stamp) {
          if (whole_lattice < 0) {
            int32_t a = 0, b = 0, c = 0, d = 0;
            const int32_t last = placed_cols - 1;
            const uint64_t few = g_extents_walks > 0 || placed_from_stamp ? 2 : 64;
            const bool corners = (g_extents_walks > 0 || !r.measuring) &&
                                 uint64_t(placed_rows) * uint64_t(placed_cols) >= few &&
                                 (g_extents_walks == 0 || g_corner_walks < kCornerWalksMost);
            whole_lattice = corners && row_span(0, &a, &b) && a == 0 && b == last &&
                            row_span(placed_rows - 1, &c, &d) && c == 0 && d == last;
          }
          if (whole_lattice >= 1 && lo == 0 && hi == placed_cols - 1) {
            if (whole_lattice == 2) return;
            whole_lattice = 2;
            struct Corner {
              int32_t row, col;
              uint8_t sides;
            } corners[4];
            int count = 0;
            for (int k = 0; k < 4; ++k) {
              if (!(g_extents_sides >> k & 1)) continue;
              const int axis = k & 1;
              const bool greatest = k >= 2;
              const bool last_col = du[axis] == 0 ? greatest : (du[axis] > 0) == greatest;
              const bool last_row = dv[axis] == 0 ? greatest : (dv[axis] > 0) == greatest;
              const int32_t at_row = last_row ? placed_rows - 1 : 0, at_col = last_col ? placed_cols - 1 : 0;
              int c = 0;
              while (c < count && !(corners[c].row == at_row && corners[c].col == at_col)) ++c;
              if (c == count) corners[count++] = {at_row, at_col, 0};
              corners[c].sides = uint8_t(corners[c].sides | 1u << k);
            }
            bool walked = true;
            for (int c = 0; c < count && walked; ++c) {
              Sides sides(corners[c].sides);
              ++g_corner_walks;
              double cell[4];
              walked = walk_for_extents(corners[c].row, corners[c].col, cell);
            }
            if (walked || !regen_continue) return;
            // A corner that could not be walked: every row takes the reach.
            whole_lattice = 0;
          }
          if (placed_from_stamp) return;
          if (!reach_known) find_reach();
          struct Use {
            uint8_t saved = tk_regen.segment_use;
            ~Use() { tk_regen.segment_use = saved; }
          } restore;
          tk_regen.segment_use = TK_SEGMENT_EXTENTS_ONLY;
          for (int32_t col : {lo, hi}) {
            double p[2];
            if (!device_place(row, col, p)) continue;
            if (reach_known > 0) {
              // Nothing drawn, nothing reached.
              if (reach[0] <= reach[2]) {
                regen_widen_extents(reach[0] + p[0], reach[1] + p[1]);
                regen_widen_extents(reach[2] + p[0], reach[3] + p[1]);
              }
            } else {
              regen_output_segment(drawing, cell0[0] + p[0], cell0[1] + p[1], cell0[3] + p[0],
                                   cell0[4] + p[1], v);
            }
          }
        };
        // Cells of a pixel or two that meet their neighbours both ways cover their area whole,
        // whatever their block draws inside them.
        const bool abutting = shaped && !empty && !steps_cut && cw <= 2 * px && ch <= 2 * px &&
                              std::fmax(pitch_u, pitch_v) <= std::fmin(cw, ch);
        const bool dense = (abutting || (tiny && pitch_u < px && pitch_v < px)) &&
                           placed_rows * int64_t(placed_cols) > 1;
        // Cells of a pixel or two apart from each other: each the box it covers.
        const bool small = shaped && !empty && !steps_cut && !tiny && !dense && cw <= 2 * px && ch <= 2 * px;
        // Cells of a pixel or two are drawn as the exact road draws one of them: that cell's
        // output, taken once per block, scale and inherited state, placed for each (a cell the
        // view's edge cuts is drawn on the exact road). Cells closer than a pixel both ways are
        // placed so too (see kAreaShareOfBound for where those of one colour fill their area). A
        // single insertion takes the stamp of one like it.
        const RegenStamp* stamp = nullptr;
        std::unique_ptr<RegenStamp> own_stamp;
        // Each cell's walk takes its part of the insertion's share of the pass's progress.
        const double insert_at = r.progress_at, insert_share = r.progress_share;
        const double cells = std::max(1.0, double(placed_rows) * double(placed_cols));
        auto cell_progress = [&](int32_t row, int32_t col) {
          r.progress_share = insert_share / cells;
          r.progress_at = insert_at + r.progress_share * (double(row) * placed_cols + col);
        };
        const bool stamp_tried = (tiny || dense || small) && r.segment_use == TK_SEGMENT_DRAWN &&
                                 !tk_clip_has_loops(r.state, v);
        // The first row's span and its first cell's device place, found for the stamp's key and
        // kept for the first row's walk (a single insertion is nothing but that cell).
        int32_t first_lo = 0, first_hi = 0;
        double at0[2] = {0, 0};
        bool first_known = false;
        if (stamp_tried) {
          double first[16], dev[16];
          // The cell at the array's start was placed above, and its device matrix found for its
          // box.
          if (row_span(0, &first_lo, &first_hi) &&
              (first_lo == 0 ? (std::memcpy(first, cell, sizeof first), true) : place_cell(0, first_lo, first))) {
            if (first_lo == 0 && origin_device_known)
              std::memcpy(dev, origin_device, sizeof dev);
            else
              tk_matrix_multiply(first, vm, dev);
            at0[0] = dev[12];
            at0[1] = dev[13];
            first_known = std::isfinite(at0[0]) && std::isfinite(at0[1]);
          }
          const int32_t lo = first_lo;
          if (first_known) {
            const StampKey key = stamp_key(dev);
            DrawingMeasures& measures = measures_of(drawing);
            auto& stamps = measures.stamps;
            auto found = stamps.find(key);
            // A pass that finds the extents needs what the stamp adds to them.
            if (found != stamps.end() && collects && !found->second.extents_known) {
              stamps.erase(found);
              found = stamps.end();
            }
            const bool single = uint64_t(placed_rows) * uint64_t(placed_cols) == 1;
            if (single && found != stamps.end()) ++measures.single_found;
            // A stamp costs its cell's walk and then its placing: for a cell drawn once, twice the
            // exact road. A single insertion takes one for the insertions like it that follow; a
            // drawing whose single insertions each stand at a turn or scale of their own (the trees
            // of a site plan, each at its own rotation) finds few of them again, and after many
            // stamps taken and few found its single insertions are drawn on the exact road, one now
            // and then still taking its stamp should keys come again (ever more seldom while none
            // does, so that such a drawing costs what the exact road costs). Nor does one take a
            // stamp for itself alone once the drawing keeps as many as it may. Both roads draw the
            // same picture: only the work differs.
            const bool worth_it = measures.single_taken < kSingleStampsTried ||
                                  measures.single_found * 2 >= measures.single_taken;
            if (worth_it) measures.single_every = kSingleStampEvery;
            bool take_single = !single;
            if (single && stamps.size() < kStampsKept) {
              if (worth_it) {
                take_single = true;
              } else if (found == stamps.end() && ++measures.single_passed >= measures.single_every) {
                take_single = true;
                measures.single_passed = 0;
                measures.single_every = std::min(2 * measures.single_every, kSingleStampEveryMost);
              }
            }
            if (found == stamps.end() && take_single) {
              if (single) ++measures.single_taken;
              // A drawing that keeps as many stamps as it may takes this one for this insertion
              // alone: the kept ones may be in use further up (an insertion placing its cells
              // draws those the view's edge cuts, and what they hold, on the exact road).
              const bool kept = stamps.size() < kStampsKept;
              int16_t drew = 0;
              RegenStamp* taken = nullptr;
              // Memory that fails while the stamp is taken (its own records, or the cell's
              // drawing) ends the pass as any failure of memory does, with the device's callbacks
              // given back; an exception of the application's is passed on once they are.
              try {
                if (!kept) own_stamp.reset(new RegenStamp);
                taken = kept ? &stamps[key] : own_stamp.get();
                taken->origin[0] = at0[0] + (cell0[0] + cell0[3]) / 2;
                taken->origin[1] = at0[1] + (cell0[1] + cell0[4]) / 2;
                regen_stamp_begin(taken, v);
                cell_progress(0, lo);
                entity_list_rewind(blist);
                drew = regen_entity(drawing, blist, first, colour, inherited, lineweight,
                                    int16_t(depth + 1), xref_depth, r.freeze_mask);
                regen_stamp_end(taken);
              } catch (const std::bad_alloc&) {
                regen_stamp_give_back(taken);
                drew = 0;
                regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
              } catch (...) {
                regen_stamp_give_back(taken);
                if (kept) stamps.erase(key);
                throw;
              }
              // A cell cut short (the pass stopped, a record failed) is no picture of a cell: it
              // is taken again in the next pass.
              if (!drew) result = 0;
              if (!drew || !regen_continue) {
                if (kept) stamps.erase(key);
                own_stamp.reset();
              } else if (!kept && !own_stamp->failed) {
                stamp = own_stamp.get();
              }
              found = stamps.find(key);
            }
            if (!stamp && found != stamps.end() && !found->second.failed) stamp = &found->second;
          }
        }
        // An array whose cells would hand the device more lines than several redraws of an
        // ordinary drawing (a million cells of circles under a pixel) keeps the summaries, as do
        // passes that only measure and cells under a clip boundary.
        const bool over_budget =
            stamp && uint64_t(placed_rows) * uint64_t(placed_cols) * stamp->live_ops > regen_stamped_lines;
        // A summary has one look, the block's last: cells that mix colours or weights are gathered
        // instead, each line going out once for the pixels it covers (see regen_stamp.h). Not on a
        // device that turns a run round to go on from its start (a printer, see
        // regen_runs_joined_at_start): what a line inks there hangs on the lines beside it as they
        // go out (the same line twice over inks both its ends, once only its first), which a gather
        // that leaves a line out for a later copy of it changes. There each cell is placed from the
        // stamp with every line it takes, as the exact road hands them over.
        const bool mixed = over_budget && !stamp->one_look && !regen_stamp_capture;
        std::unique_ptr<RegenStampGather> gather;
        if (mixed && !regen_runs_joined_at_start) gather.reset(new RegenStampGather);
        const bool summed_up = over_budget && !mixed;
        if (summed_up) stamp = nullptr;
        const bool summarised = (tiny || dense || small) && (!stamp_tried || summed_up);
        const bool many_lines = stamp && r.work_limit != UINT64_MAX &&
                                uint64_t(placed_rows) * uint64_t(placed_cols) * stamp->live_ops >
                                    r.work_limit / kAreaShareOfBound;
        const bool area = dense && (summarised || (many_lines && stamp->one_look));
        // What is drawn for the cells as a summary is drawn as the block's last shown entity
        // leaves the device, at the heaviest lineweight among them.
        if (area || summarised) {
          if (shown.lineweight != INT16_MIN) regen_set_lineweight(drawing, shown.lineweight);
          if (shown.colour >= 0) regen_set_color(drawing, cb->colour_map[shown.colour & 0xFF]);
        }
        bool dense_drawn = false;
        if (area && unplaced == 0) {
          // Cells closer than a pixel both ways: the array is an area, filled and outlined.
          double corners[4][3] = {}, at[4][2];
          const int32_t last_row = placed_rows - 1, last_col = placed_cols - 1;
          if (device_place(0, 0, at[0]) && device_place(0, last_col, at[1]) &&
              device_place(last_row, last_col, at[2]) && device_place(last_row, 0, at[3])) {
            for (int k = 0; k < 4; ++k) {
              corners[k][0] = at[k][0] + (cell0[0] + cell0[3]) / 2;
              corners[k][1] = at[k][1] + (cell0[1] + cell0[4]) / 2;
            }
            // The cells' progression is straight: these hold every cell between them.
            for (int k = 0; k < 4; ++k)
              regen_output_segment(drawing, corners[k][0], corners[k][1], corners[(k + 1) % 4][0],
                                   corners[(k + 1) % 4][1], v);
            regen_summary_fill(drawing, corners, v);
            note(std::fmax(std::fmax(cw, ch), std::fmax(pitch_u, pitch_v)));
            dense_drawn = true;
            // The area reaches the cells' middles; the extents take what the cells draw.
            if (collects)
              for (int32_t row = 0; row < placed_rows && regen_continue; ++row) {
                int32_t lo = 0, hi = 0;
                if (row_span(row, &lo, &hi)) widen_by_cells(row, lo, hi, false);
              }
          }
        }
        for (int32_t row = 0; row < placed_rows && regen_continue && result && !dense_drawn; ++row) {
          regen_poll(drawing);
          int32_t lo = first_lo, hi = first_hi;
          if (!(row == 0 && first_known) && !row_span(row, &lo, &hi)) {
            unplaced += uint64_t(placed_cols);
            continue;
          }
          unplaced += uint64_t(placed_cols) - uint64_t(hi - lo + 1);
          if (empty) continue;
          if (measured_only) {
            widen_by_cells(row, lo, hi, false);
            continue;
          }
          double at[2] = {0, 0};
          int32_t anchor = lo;
          const bool first_at = row == 0 && first_known;
          if (first_at) std::memcpy(at, at0, sizeof at);
          // A row whose ends have no place on the device has nothing that shows there.
          if ((skip_unseen || tiny || small || stamp) && !first_at && !device_place(row, lo, at)) {
            anchor = hi;
            if (!device_place(row, hi, at)) continue;
          }
          if (skip_unseen) {
            if (collects) widen_by_cells(row, lo, hi, false);
            if (!seen_span(at, anchor, &lo, &hi)) continue;
          }
          // The extents of a whole lattice's cells are taken from its corner cells, as the exact
          // road's lines reach: a stamp's reach added to each cell's place rounds otherwise (nests
          // of arrays, turned, fitted a view a rounding apart). Those of an array of few cells,
          // every one of them placed from the stamp, are taken so too.
          if (stamp && collects && !skip_unseen && placed_rows * int64_t(placed_cols) > 1)
            widen_by_cells(row, lo, hi, true);
          struct Taken {
            bool saved = regen_stamp_extents_taken;
            ~Taken() { regen_stamp_extents_taken = saved; }
          } taken;
          regen_stamp_extents_taken = collects && whole_lattice >= 1 && (skip_unseen || stamp);
          if (stamp) {
            // Each cell as the stamp shows it, moved to its place; one the view's edge cuts is
            // drawn on the exact road.
            for (int32_t col = lo; col <= hi && regen_continue && result; ++col) {
              double a[2];
              centre(at, anchor, col, a);
              if (gather ? regen_stamp_gather(drawing, *gather, *stamp, a[0], a[1], v)
                         : regen_stamp_place(drawing, *stamp, a[0], a[1], v))
                continue;
              // What the cells before this one drew goes out before it.
              if (gather) regen_stamp_gather_flush(drawing, *gather);
              if (!place_cell(row, col, cell)) {
                ++unplaced;
                continue;
              }
              cell_progress(row, col);
              entity_list_rewind(blist);
              if (!regen_entity(drawing, blist, cell, colour, inherited, lineweight,
                                int16_t(depth + 1), xref_depth, r.freeze_mask))
                result = 0;
            }
            // Placed to a unit of the recording: a view that makes a unit a pixel draws again.
            note(1.0);
            continue;
          }
          // A pass that finds the drawing's extents takes a summarised cell's whole box in, not
          // only the dot or box drawn for it: the exact road's extents hold the cell's lines, and
          // a view fitted to narrower extents (trees standing past a plan's frame) would have
          // drawn every entity a fraction of a pixel off the exact road's picture.
          if (collects && summarised && !skip_unseen) widen_by_cells(row, lo, hi, false);
          if (tiny && summarised) {
            // Cells under a pixel: each a dot at its middle, a row of them closer than a pixel
            // one line.
            double a[2], b[2];
            centre(at, anchor, lo, a);
            if (pitch_u < px) {
              centre(at, anchor, hi, b);
              regen_output_segment(drawing, a[0], a[1], b[0], b[1], v);
              note(std::fmax(std::fmax(cw, ch), pitch_u));
              continue;
            }
            for (int32_t col = lo; col <= hi && regen_continue; ++col) {
              centre(at, anchor, col, a);
              regen_output_segment(drawing, a[0], a[1], a[0], a[1], v);
            }
            note(std::fmax(cw, ch));
            continue;
          }
          if (small && summarised) {
            for (int32_t col = lo; col <= hi && regen_continue; ++col) {
              double a[2];
              centre(at, anchor, col, a);
              const double x[2] = {a[0] - cw / 2, a[0] + cw / 2}, y[2] = {a[1] - ch / 2, a[1] + ch / 2};
              regen_output_segment(drawing, x[0], y[0], x[1], y[0], v);
              regen_output_segment(drawing, x[1], y[0], x[1], y[1], v);
              regen_output_segment(drawing, x[1], y[1], x[0], y[1], v);
              regen_output_segment(drawing, x[0], y[1], x[0], y[0], v);
            }
            note(std::fmax(cw, ch));
            continue;
          }
          for (int32_t col = lo; col <= hi && regen_continue && result; ++col) {
            if (!place_cell(row, col, cell)) {
              ++unplaced;
              continue;
            }
            if (filtered && row == 0 && col == 0) {
              const TkHandle none{};
              // A reference's boundary is placed against its drawing's base point there;
              // a block's against the base point its BLOCK entity gives.
              double placed[16];
              std::memcpy(placed, cell, sizeof placed);
              if (!xref) {
                const double to_base[3] = {-block_base[0], -block_base[1], -block_base[2]};
                tk_matrix_translate_local(to_base, placed);
              }
              pushed = tk_clip_push_xclip(drawing, r.state, drawing, &filter,
                                          xref ? &insert_handle : &none, placed) != 0;
            }
            if (xref) {
              regen_count_work(drawing, TK_REGEN_XREF_CELL_WORK);
              regen_queue_xref(drawing, xref_path, block_name, layer, cell, colour, inherited,
                               lineweight, xref_depth, r.freeze_mask, r.chain);
              continue;
            }
            cell_progress(row, col);
            entity_list_rewind(blist);
            walked_plain = true;
            if (!regen_entity(drawing, blist, cell, colour, inherited, lineweight,
                              int16_t(depth + 1), xref_depth, r.freeze_mask))
              result = 0;
          }
        }
        if (plain_run && plain_dropped == g_measures_dropped)
          plain_run->run = walked_plain ? plain_run->run + 1 : 0;
        // A pass stopped leaves what it gathered undrawn, as it leaves the cells after them.
        if (gather && regen_continue) regen_stamp_gather_flush(drawing, *gather);
        r.cells_unplaced += unplaced;
        if (pushed) tk_clip_pop_xclip(r.state);
        r.state->inserting_layer = saved_inserting;
        r.outer_drawing = saved_outer;
        r.outer_handle = saved_outer_handle;
        mem_free(inherited);
        --r.active_count;
        if (kind == TK_DIMENSION && hdr) drawing->header->pdmode = saved_pdmode;
        r.inside_paper = saved_inside;
        r.edge_on_mask = saved_edge;
        build_matrices(lv.transform, lv.vpm);
        r.freeze_mask = mask;
        list_next(list, resume);
        H().kind = TK_LINE;
        break;
      }
      case TK_TEXT:
        draw_text(drawing, kind, lv.transform);
        break;
      case TK_SHAPE: {
        TkTextParams p{};
        double at[3];
        point3(0, at);
        p.height = get<double>(24);
        p.rotation = get<double>(40);
        p.width_factor = get<double>(48);
        p.oblique = get<double>(56);
        TkHandle style_handle = get<TkHandle>(TK_SHAPE_STYLE);
        auto* style = static_cast<TkTextStyleRecord*>(mem_alloc(sizeof(TkTextStyleRecord)));
        if (!style) {
          result = tk_fail_alloc(TK_ERR_REGEN_SHAPE_MATRICES);
          break;
        }
        if (tk_style_get(drawing, &style_handle, style) &&
            !regen_shape_entity(drawing, at, get<uint16_t>(TK_SHAPE_NUMBER), style, &p,
                                lv.transform))
          result = 0;
        mem_free(style);
        break;
      }
      case TK_MTEXT:
        // Its point and direction are world coordinates; the extrusion only turns the
        // characters' plane.
        if (!mtext_entity(drawing, &D(), lv.transform, colour, layer.color, colour_in,
                          (h.flags & TK_ENTITY_EXTRUDED) ? h.extrusion : nullptr))
          result = 0;
        break;
      case TK_SPLINE: {
        double (*pts)[3] = nullptr;
        int32_t n = 0;
        if (!spline_tessellate(drawing, &D(), &pts, &n, regen_curve_resolution(&h))) {
          result = 0;
          break;
        }
        int32_t run = ++r.run_counter;
        regen_progress_stage(kSplineEvaluated, 1, uint64_t(n > 1 ? n - 1 : 0));
        for (int32_t i = 0; i + 1 < n && regen_continue; ++i) {
          double a[3], b[3];
          std::memcpy(a, pts[i], sizeof a);
          std::memcpy(b, pts[i + 1], sizeof b);
          regen_progress_advance(1);
          regen_line(drawing, a, b, et, lv.vpm, lt, drawing, nullptr, run, 0.0);
        }
        mem_free(pts);
        break;
      }
      case TK_ATTDEF:
        // Outside any block a definition shows its tag. Inside an inserted block only constant,
        // visible definitions show, with their value, as the insertion prints them.
        if (depth == 0)
          draw_text(drawing, kind, lv.transform);
        else if ((get<uint8_t>(24) & 2) && !(get<uint8_t>(24) & 1) && hdr &&
                 (hdr->attmode == 1 || hdr->attmode == 2))
          draw_text(drawing, kind, lv.transform, true);
        break;
      case TK_ATTRIB:
        if (hdr && (hdr->attmode == 2 || (hdr->attmode == 1 && !(get<uint8_t>(24) & 1))))
          draw_text(drawing, kind, lv.transform);
        break;
      case TK_ENDBLK:
        break;
      case TK_REGION:
      case TK_3DSOLID:
      case TK_BODY:
        drawn = regen_solid_entity(drawing, &D(), lv.transform, lv.vpm, lt, drawing,
                                   regen_curve_resolution(&h)) != 0;
        if (!drawn) count_skip(kind);
        break;
      case TK_SEQEND:
      case TK_VERTEX:
        // The end of an insertion's attributes, or a stray vertex: not entities of their own.
        drawn = false;
        break;
      case TK_MLINE: {
        auto* by_layer = static_cast<TkLinetypeRecord*>(mem_alloc(sizeof(TkLinetypeRecord)));
        if (!by_layer) {
          result = tk_fail_alloc(TK_ERR_MLINE_LINETYPE);
          break;
        }
        TkDrawing* holder = regen_layer_linetype_drawing(drawing, layer.handle);
        const bool read = tk_ltype_get(holder, &layer.linetype, by_layer) != 0;
        if (!regen_mline(drawing, &D(), layer.color, colour_in, read ? by_layer : nullptr,
                         linetype_in, lv.transform, lv.vpm))
          result = 0;
        mem_free(by_layer);
        break;
      }
      case TK_TOLERANCE:
        regen_tolerance(drawing, &h, &D(), lv.transform, colour_in, layer.color);
        break;
      case TK_LEADER: {
        const TkRegenCall call{colour, lineweight, depth, xref_depth, r.freeze_mask};
        if (!regen_leader(drawing, &D(), lv.transform, lv.vpm, lt, call)) result = 0;
        build_matrices(lv.transform, lv.vpm);
        break;
      }
      default:
        if (kind == drawing->class_numbers[TK_CLASS_HATCH] && kind != 0) {
          // Hatches are fills: with FILLMODE off none is drawn, patterned or solid.
          if (hdr && hdr->fillmode && !hatch_fill_display(drawing, &D(), lv.vpm, lt)) result = 0;
          drawn = hdr && hdr->fillmode;
        } else if (kind == drawing->class_numbers[TK_CLASS_IMAGE] && kind != 0) {
          drawn = image_display(drawing, &D(), lv.vpm) != 0;
        } else if (lw_class && kind == lw_class) {
          uint16_t flags = get<uint16_t>(TK_LWPOLYLINE_FLAGS);
          uint32_t n = get<uint32_t>(TK_LWPOLYLINE_COUNT);
          double width = (flags & TK_LWPL_CONSTANT_WIDTH) ? get<double>(TK_LWPOLYLINE_WIDTH) : 0;
          double elevation = (flags & TK_LWPL_ELEVATION) ? get<double>(TK_LWPOLYLINE_ELEVATION) : 0;
          TkBlob* blob = tk_data_blob(&D(), TK_LWPOLYLINE_VERTICES);
          TkBlob* reader = blob ? blob_open_read(blob) : nullptr;
          if (reader) {
            LwVertices source(reader, n, flags, width, elevation);
            if (!regen_polyline_from(drawing, &source, flags & TK_LWPL_CLOSED,
                                     flags & TK_LWPL_PLINEGEN, false, et, lv.vpm, lt))
              result = 0;
            blob_close(reader);
          }
        } else if (kind > TK_LAST_FIXED_KIND && kind == drawing->class_numbers[TK_CLASS_OLE2FRAME]) {
          regen_ole_frame(drawing, &D(), lv.vpm);
        } else if (kind > TK_LAST_FIXED_KIND && kind == drawing->class_numbers[TK_CLASS_RTEXT] &&
                   !(get<int16_t>(40) & 1)) {
          if (!regen_rtext(drawing, &D(), et, colour)) result = 0;
        } else if (TkBlob* graphics = regen_proxy_blob(drawing, &h, &D())) {
          if (!regen_proxy_graphics(drawing, graphics, lv.transform, lv.vpm, lt, drawing,
                                    colour_in, layer.color) &&
              tk_state->last_error == TK_ERR_PROXY_MATRICES)
            result = 0;
        } else {
          count_skip(kind);
          drawn = false;
        }
        break;
    }
    if (drawn && kind != TK_BLOCK && kind != TK_ENDBLK) count_kind(r.kind_drawn, kind);
    if (kind == TK_ENDBLK || !result) break;
  }
  r.ltscale = saved_ltscale;
  r.freeze_mask = saved_mask;
  // A sequence the walk ended in (a stop, a failure) is not the outer walk's to count.
  r.records_within = 0;
  return result;
}
